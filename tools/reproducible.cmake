# Two builds of one commit give the same files, wherever and whenever they
# run: every time an artefact records is BW_SOURCE_DATE_EPOCH, and no build
# folder's path reaches what is compiled.
#
# SOURCE_DATE_EPOCH when it is set, as Debian's tools read it; else the last
# commit's time; outside a git work tree (a source tarball), the release date.
set(bw_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(bw_epoch STREQUAL "")
    execute_process(COMMAND git rev-parse --show-toplevel WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE bw_top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(bw_top AND bw_top STREQUAL PROJECT_SOURCE_DIR)
        execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE bw_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
endif()
if(bw_epoch STREQUAL "")
    execute_process(COMMAND date -u -d ${BW_RELEASE_DATE} +%s OUTPUT_VARIABLE bw_epoch
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT bw_epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${bw_epoch}', not a count of seconds")
endif()
set(BW_SOURCE_DATE_EPOCH ${bw_epoch})

# __FILE__ and debug information name sources from the tree's root.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
endif()
# PE files carry their link time unless told not to: 0 there instead.
if(WIN32)
    add_link_options(-Wl,--no-insert-timestamp)
endif()

# A command for add_custom_command that zips a folder the same way every time:
#   COMMAND ${BW_ZIP_TREE} ARCHIVE FOLDER
# (tools/zip_tree.py says how). Not cmake -E tar: it records each file's
# owner, and so the builder's account. python3 is found on PATH when the
# rule runs, like the other packaging tools.
set(BW_ZIP_TREE python3 ${CMAKE_CURRENT_LIST_DIR}/zip_tree.py --epoch ${BW_SOURCE_DATE_EPOCH})
