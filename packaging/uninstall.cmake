# `make uninstall`: takes away what `make install` wrote into PREFIX (with
# DESTDIR in front when it is set), as its manifest in MANIFEST_DIR lists it:
# the files, then the folders the install made, each only if it is empty, so
# that whatever else is there stays.
#   DESTDIR=... cmake -DPREFIX=/usr/local -DMANIFEST_DIR=build/installed -P packaging/uninstall.cmake
cmake_minimum_required(VERSION 3.25)
string(MD5 bw_tag "$ENV{DESTDIR}${PREFIX}")
set(bw_manifest "${MANIFEST_DIR}/${bw_tag}.cmake")
if(NOT EXISTS "${bw_manifest}")
    message(FATAL_ERROR "Nothing is recorded as installed into $ENV{DESTDIR}${PREFIX} by this build.")
endif()
include("${bw_manifest}")
foreach(bw_file IN LISTS BW_INSTALLED_FILES)
    if(EXISTS "${bw_file}" OR IS_SYMLINK "${bw_file}")
        message(STATUS "Removing ${bw_file}")
        file(REMOVE "${bw_file}")
    endif()
endforeach()
# Deepest first: the list goes from each folder up to its parents.
list(SORT BW_CREATED_DIRS ORDER DESCENDING)
foreach(bw_dir IN LISTS BW_CREATED_DIRS)
    file(GLOB bw_left LIST_DIRECTORIES true "${bw_dir}/*" "${bw_dir}/.*")
    if(IS_DIRECTORY "${bw_dir}" AND NOT bw_left)
        file(REMOVE_RECURSE "${bw_dir}")
    endif()
endforeach()
file(REMOVE "${bw_manifest}")
