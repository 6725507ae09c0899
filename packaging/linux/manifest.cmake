# Part of the install (CMakeLists.txt runs it first and last, with
# BW_MANIFEST_STEP begin and end): first it notes which of the install's
# folders do not exist yet, last it writes them, with the files installed, to
# the manifest of this destination (DESTDIR and prefix), which
# ../uninstall.cmake reads. One manifest per destination, so that an install
# elsewhere (the tests' into scratch folders) does not replace it.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
set(bw_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
string(MD5 bw_tag "${bw_root}")
# The tests keep theirs in their own folders.
if(DEFINED ENV{BW_MANIFEST_DIR})
    set(BW_MANIFEST_DIR "$ENV{BW_MANIFEST_DIR}")
endif()
set(bw_manifest "${BW_MANIFEST_DIR}/${bw_tag}.cmake")
if(BW_MANIFEST_STEP STREQUAL "begin")
    # An install over an earlier one keeps the folders that one made.
    set(BW_CREATED_DIRS "")
    if(EXISTS "${bw_manifest}")
        include("${bw_manifest}")
    endif()
    foreach(bw_dir IN LISTS BW_INSTALL_DIRS)
        set(bw_dir "${bw_root}/${bw_dir}")
        while(NOT EXISTS "${bw_dir}" AND NOT bw_dir IN_LIST BW_CREATED_DIRS)
            list(APPEND BW_CREATED_DIRS "${bw_dir}")
            get_filename_component(bw_dir "${bw_dir}" DIRECTORY)
        endwhile()
    endforeach()
else()
    # CMake lists the files without DESTDIR.
    set(bw_files "")
    foreach(bw_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        string(FIND "${bw_file}" "${bw_root}/" bw_at)
        if(NOT bw_at EQUAL 0)
            set(bw_file "$ENV{DESTDIR}${bw_file}")
        endif()
        list(APPEND bw_files "${bw_file}")
    endforeach()
    file(WRITE "${bw_manifest}" "set(BW_INSTALLED_FILES [==[${bw_files}]==])\n"
                                "set(BW_CREATED_DIRS [==[${BW_CREATED_DIRS}]==])\n")
endif()
cmake_policy(POP)
