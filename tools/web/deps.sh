#!/usr/bin/env bash
# Builds the libraries of the browser build from Debian's source packages into
# a prefix under the build folder, keyed by the source versions and this
# recipe, so that a second run rebuilds nothing. Each is built with its own
# build system, with only what the page needs, on all cores.
#   tools/web/deps.sh BUILD_DIR   the prefix is BUILD_DIR/deps/current, and its
#                                 path the last line printed
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export NODE_PATH=/usr/share/nodejs   # emcc's own JavaScript needs Debian's node modules
export EMSDK_PYTHON=/usr/bin/python3  # not a version manager's shim: emcc starts hundreds of times
export EMCC_SKIP_SANITY_CHECK=1

key=$( { cat "$here/sources.txt" "$here/deps.sh" "$here/toolchain.cmake"; emcc --version | head -1; } | sha256sum | cut -c1-16)
prefix=$build/deps/$key
if [[ -f $prefix/.complete ]]; then
    ln -sfn "$key" "$build/deps/current"
    echo "$prefix"
    exit 0
fi

work=$build/deps/work
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/src" "$prefix"
log=$work/log
: >"$log"

# A private apt state with Debian's deb-src lines: the machine's own apt
# configuration is neither read nor changed.
cat >"$work/apt/sources.list" <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
apt_opts=(-o "Dir::Etc::sourcelist=$work/apt/sources.list" -o "Dir::Etc::sourceparts=-"
          -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
          -o "APT::Sandbox::User=$(id -un)" -o "Debug::NoLocking=1")

step() { printf '  %-14s %s\n' "$1" "$2" >&2; }
run() { "$@" >>"$log" 2>&1 || { echo "failed: $*; the last lines of $log:" >&2; tail -30 "$log" >&2; exit 1; }; }

step sources "fetching from Debian"
run apt-get "${apt_opts[@]}" update

# name -> source directory
declare -A dir
fetch() {
    local name=$1 wanted=$2 version
    cd "$work/src"
    for version in "$wanted" $(apt-cache "${apt_opts[@]}" showsrc "$name" 2>/dev/null |
                               sed -n 's/^Version: //p' | sort -u -r -V); do
        if apt-get "${apt_opts[@]}" source --download-only "$name=$version" >>"$log" 2>&1; then
            [[ $version == "$wanted" ]] || step "$name" "$wanted is gone from the archive; using $version"
            local dsc
            dsc=$(ls "${name}_${version#*:}.dsc")
            run dpkg-source --no-check -x "$dsc" "$name"   # Debian's patches applied
            dir[$name]=$work/src/$name
            echo "$name $version" >>"$prefix/sources.txt"
            return 0
        fi
    done
    echo "no version of the source package $name can be fetched; see $log" >&2
    exit 1
}
while read -r name version; do
    fetch "$name" "$version"
done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/sources.txt")

# For size: the page downloads every byte of the module before its first frame.
cflags="-Oz -flto"
cmake_common=(-G Ninja "-DCMAKE_TOOLCHAIN_FILE=$here/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release
              "-DCMAKE_C_FLAGS_RELEASE=$cflags -DNDEBUG" "-DCMAKE_INSTALL_PREFIX=$prefix"
              "-DCMAKE_FIND_ROOT_PATH=$prefix" "-DCMAKE_PREFIX_PATH=$prefix" -DBUILD_SHARED_LIBS=OFF)
cmake_build() {
    local name=$1
    shift
    run cmake -S "${dir[$name]}" -B "$work/build/$name" "${cmake_common[@]}" "$@"
    run cmake --build "$work/build/$name" -j "$jobs"
    run cmake --install "$work/build/$name"
}
timed() {
    local t0=$SECONDS log=$work/log.$1
    step "$1" "building"
    "$@"
    step "$1" "$((SECONDS - t0)) s"
}

# zlib: a handful of files, compiled directly (its configure script does not know emcc).
zlib() {
    local src=${dir[zlib]} obj=$work/build/zlib
    mkdir -p "$obj" "$prefix/include" "$prefix/lib"
    printf '%s\n' adler32 crc32 deflate inffast inflate inftrees trees zutil compress uncompr |
        run xargs -P "$jobs" -I{} emcc $cflags -DZ_HAVE_UNISTD_H -c "$src/{}.c" -o "$obj/{}.o"
    run emar rcs "$prefix/lib/libz.a" "$obj"/*.o
    cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
}
libpng1.6() {
    cmake_build libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_BUILD_ZLIB=OFF -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
        -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
}
libjpeg-turbo() {
    # Its size checks run test programs, which a cross build cannot.
    cmake_build libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
        -DWITH_ARITH_ENC=OFF -DWITH_ARITH_DEC=OFF -DSIZE_T=4 -DUNSIGNED_LONG=4
}
freetype() {
    # TrueType outlines alone, through the drivers and options the layer
    # reaches: the page carries its own TrueType fonts, rasterised in grey as
    # on the desktop. The hinting, the auto-hinter and embedded bitmaps stay,
    # so that glyphs come out as they do there; compressed files, variations
    # and the Type 1, CFF, bitmap and Mac formats go.
    local src=${dir[freetype]}
    printf 'FT_USE_MODULE( %s )\n' "FT_Module_Class, autofit_module_class" "FT_Driver_ClassRec, tt_driver_class" \
        "FT_Module_Class, sfnt_module_class" "FT_Renderer_Class, ft_smooth_renderer_class" \
        >"$src/include/freetype/config/ftmodule.h"
    sed -i -E 's@^#define ((FT|TT)_CONFIG_OPTION_(USE_LZW|USE_ZLIB|INCREMENTAL|MAC_FONTS|POSTSCRIPT_NAMES|ADOBE_GLYPH_LIST|GUESSING_EMBEDDED_RFORK|GX_VAR_SUPPORT|BDF))\b@/* #undef \1 */@' \
        "$src/include/freetype/config/ftoption.h"
    cmake_build freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
libsdl2() {
    # Checks are compiled, not linked (toolchain.cmake), so a library check
    # cannot fail: emscripten's iconv is in its C library, and there is no libiconv.
    # Of SDL only its emscripten video and events, timers and window surfaces.
    cmake_build libsdl2 -DHAVE_LIBICONV=OFF -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
        -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
        -DSDL_FILESYSTEM=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_THREADS=OFF -DSDL_ATOMIC=OFF \
        -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF -DSDL_DISKAUDIO=OFF \
        -DSDL_DUMMYAUDIO=OFF -DSDL_LOADSO=OFF -DSDL_RENDER=OFF
}
# Two lanes, so that one library's configure checks (one at a time) overlap
# another's compiling.
t0=$SECONDS
timed libsdl2 &
sdl=$!
trap 'kill "$sdl" 2>/dev/null || true' EXIT
for name in zlib libpng1.6 libjpeg-turbo freetype; do
    timed "$name"
done
wait "$sdl"
step all "$((SECONDS - t0)) s"

rm -rf "$work"
find "$build/deps" -mindepth 1 -maxdepth 1 -type d ! -name "$key" ! -name current -exec rm -rf {} +
touch "$prefix/.complete"
ln -sfn "$key" "$build/deps/current"
echo "$prefix"
