# emscripten's own toolchain file, with two changes that make the libraries'
# configure checks cheap: each check is compiled only (a cross build cannot
# run its programs anyway), and the compiler's version, measured once, is
# passed on rather than asked of emcc again in every check.
set(CMAKE_C_COMPILER emcc)
set(CMAKE_CXX_COMPILER em++)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CMAKE_C_COMPILER_VERSION CMAKE_CXX_COMPILER_VERSION
     EMSCRIPTEN_VERSION)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
