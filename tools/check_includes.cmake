# The program's include rule: model/ sees the C++ standard library and its own
# headers; graphics/ sees those, model/'s and the Win32, Direct3D 9 and D3DX 9
# headers; app/ sees all of that and graphics/'s. Nothing of SDL or of the
# layer's own headers, so the same sources build against a real Windows SDK.
#
#   cmake -DBW_ROOT=<tree holding app/ model/ graphics/> -P check_includes.cmake
#
# Prints each include that breaks the rule and fails when there is one.
cmake_minimum_required(VERSION 3.25)

if(NOT BW_ROOT)
    message(FATAL_ERROR "BW_ROOT is not set")
endif()

# C++20's library headers and the C headers it keeps, in both spellings.
set(bw_std_headers
    algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
    condition_variable coroutine deque exception execution filesystem format forward_list fstream functional
    future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
    memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
    semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
    string_view syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
    utility valarray variant vector version)
foreach(c assert ctype errno fenv float inttypes limits locale math setjmp signal stdarg stddef stdint stdio
          stdlib string time uchar wchar wctype)
    list(APPEND bw_std_headers c${c} ${c}.h)
endforeach()
set(bw_api_headers windows.h d3d9.h d3dx9.h)

# Each folder and the folders whose headers it may include.
set(bw_sees_model model)
set(bw_sees_graphics graphics model)
set(bw_sees_app app graphics model)

set(bw_stray 0)
foreach(dir model graphics app)
    file(GLOB_RECURSE bw_files RELATIVE ${BW_ROOT} ${BW_ROOT}/${dir}/*.cpp ${BW_ROOT}/${dir}/*.h)
    list(SORT bw_files)
    foreach(file ${bw_files})
        file(STRINGS ${BW_ROOT}/${file} bw_lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line ${bw_lines})
            set(bw_ok FALSE)
            if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
                set(bw_name ${CMAKE_MATCH_1})
                if(bw_name IN_LIST bw_std_headers)
                    set(bw_ok TRUE)
                elseif(bw_name IN_LIST bw_api_headers AND NOT dir STREQUAL "model")
                    set(bw_ok TRUE)
                endif()
            elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"/]+)\"")
                # A program header: a file of its own folder or one it may see.
                foreach(seen ${bw_sees_${dir}})
                    if(EXISTS ${BW_ROOT}/${seen}/${CMAKE_MATCH_1})
                        set(bw_ok TRUE)
                    endif()
                endforeach()
            endif()
            if(NOT bw_ok)
                string(STRIP "${line}" line)
                message("${file}: ${line}")
                math(EXPR bw_stray "${bw_stray} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

if(bw_stray GREATER 0)
    message(FATAL_ERROR "${bw_stray} includes outside the program's rule")
endif()
