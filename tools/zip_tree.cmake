# Zips a folder the same way at every build, as BW_ZIP_TREE (tools/reproducible.cmake):
#   cmake -DBW_EPOCH=SECONDS -P tools/zip_tree.cmake ARCHIVE FOLDER
# The archive holds FOLDER's files under FOLDER's own name, in byte order of
# their paths, each stamped BW_EPOCH and given 0755 when anyone may run it,
# else 0644: neither the file system's listing order, nor the build's time
# and time zone, nor the umask it ran under shows. FOLDER is a staging copy
# (its files' modes are set in place). Folders are not entries of their own,
# so an empty one is left out.
foreach(i RANGE ${CMAKE_ARGC})
    if(CMAKE_ARGV${i} STREQUAL "-P")
        math(EXPR bw_first "${i} + 2")
        break()
    endif()
endforeach()
math(EXPR bw_second "${bw_first} + 1")
set(bw_archive "${CMAKE_ARGV${bw_first}}")
set(bw_folder "${CMAKE_ARGV${bw_second}}")
if(NOT BW_EPOCH MATCHES "^[0-9]+$" OR bw_archive STREQUAL "" OR NOT IS_DIRECTORY "${bw_folder}")
    message(FATAL_ERROR "usage: cmake -DBW_EPOCH=SECONDS -P zip_tree.cmake ARCHIVE FOLDER")
endif()

get_filename_component(bw_folder "${bw_folder}" ABSOLUTE)
get_filename_component(bw_parent "${bw_folder}" DIRECTORY)
get_filename_component(bw_name "${bw_folder}" NAME)
file(GLOB_RECURSE bw_files LIST_DIRECTORIES false RELATIVE "${bw_parent}" "${bw_folder}/*")
list(SORT bw_files)
foreach(file IN LISTS bw_files)
    execute_process(COMMAND test -x "${bw_parent}/${file}" RESULT_VARIABLE bw_not_executable)
    if(bw_not_executable)
        file(CHMOD "${bw_parent}/${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    else()
        file(CHMOD "${bw_parent}/${file}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                       WORLD_READ WORLD_EXECUTE)
    endif()
endforeach()
list(JOIN bw_files "\n" bw_list)
get_filename_component(bw_archive "${bw_archive}" ABSOLUTE)
file(WRITE "${bw_archive}.files" "${bw_list}\n")
file(REMOVE "${bw_archive}")

# A zip entry's own time is local time: read in UTC, it is the same everywhere.
set(ENV{TZ} UTC)
# With it, cmake -E tar stamps the access and change times too, which its
# --mtime leaves as the files have them.
set(ENV{SOURCE_DATE_EPOCH} ${BW_EPOCH})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${bw_archive}" --format=zip
                        "--files-from=${bw_archive}.files"
                WORKING_DIRECTORY "${bw_parent}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${bw_archive}.files")
