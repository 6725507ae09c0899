# The hardening every optimised build takes, the shipped ones among them:
# Debian's own build flags (dpkg-buildflags with hardening=+all), added to the
# build type's optimisation rather than in place of it. Debug builds, which
# _FORTIFY_SOURCE would refuse unoptimised, and the sanitizer builds
# (BW_HARDENING=OFF), which check more than it does, go without.
option(BW_HARDENING "Build optimised configurations with Debian's hardening flags" ON)
if(NOT BW_HARDENING OR EMSCRIPTEN)
    return()
endif()

# Debian 12's answer, for a machine without dpkg-dev.
set(bw_fallback_CPPFLAGS -Wdate-time -D_FORTIFY_SOURCE=2)
set(bw_fallback_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
set(bw_fallback_LDFLAGS -Wl,-z,relro -Wl,-z,now)

find_program(BW_DPKG_BUILDFLAGS dpkg-buildflags)
set(bw_source "dpkg-buildflags")
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    set(bw_${kind} ${bw_fallback_${kind}})
    set(bw_status 1)
    if(BW_DPKG_BUILDFLAGS)
        execute_process(COMMAND env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${BW_DPKG_BUILDFLAGS} --get ${kind}
                        OUTPUT_VARIABLE bw_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE bw_status)
    endif()
    if(bw_status EQUAL 0)
        separate_arguments(bw_${kind} UNIX_COMMAND "${bw_flags}")
    else()
        set(bw_source "Debian 12's flags: no dpkg-buildflags (dpkg-dev) to ask")
    endif()
    # The build type chooses optimisation and debug information; the path
    # prefix map is the project's own (tools/reproducible.cmake).
    list(FILTER bw_${kind} EXCLUDE REGEX "^(-O.*|-g.*|-f(file|debug|macro)-prefix-map=.*)$")
endforeach()
message(STATUS "Hardening: ${bw_source}")

set(bw_compile ${bw_CPPFLAGS} ${bw_CXXFLAGS})
if(WIN32)
    # The ELF linker's relro and now have no PE counterpart; mingw-w64 takes
    # the stack protector's and _FORTIFY_SOURCE's checks from libssp, linked in
    # statically with the rest. Address space randomisation over the whole
    # 64-bit range and no execution from data pages, said rather than left to
    # the linker's defaults.
    set(bw_link ${bw_compile})
    list(FILTER bw_link INCLUDE REGEX "^-fstack-protector")
    list(APPEND bw_link -Wl,--dynamicbase,--nxcompat,--high-entropy-va)
else()
    # What later dpkg-buildflags add on amd64 besides, at no measurable cost:
    # probes for stack allocations larger than a guard page. Not their
    # -fcf-protection: Debian 12's C start-up files carry no IBT or shadow
    # stack marks, so the linker drops them from every program.
    include(CheckCXXCompilerFlag)
    check_cxx_compiler_flag(-fstack-clash-protection BW_HAS_STACK_CLASH_PROTECTION)
    if(BW_HAS_STACK_CLASH_PROTECTION)
        list(APPEND bw_compile -fstack-clash-protection)
    endif()
    set(bw_link ${bw_LDFLAGS})
endif()

set(bw_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
add_compile_options("$<${bw_optimised}:${bw_compile}>")
add_link_options("$<${bw_optimised}:${bw_link}>")
