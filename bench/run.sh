#!/usr/bin/env bash
# Runs every benchmark of a build directory and prints their figures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)

"$build/bench/bench_render"
echo
"$build/bench/bench_present"
echo
"$build/bench/bench_window" "$build/brindlewick" "$here/../assets" "$build/bench/bench_bare_window"
echo
"$build/bench/bench_web" "$here/../build-web/site" "$build/tests/web/driver.mjs"
