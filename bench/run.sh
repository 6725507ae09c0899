#!/usr/bin/env bash
# Runs every benchmark of a build directory and prints their figures.
set -euo pipefail
build=${1:-build}
ran=0
for b in "$build"/bench/bench_*; do
    [[ -x "$b" ]] || continue
    echo "== $(basename "$b")"
    "$b"
    ran=1
done
for s in "$(dirname "$0")"/*.sh; do
    [[ "$(basename "$s")" == run.sh ]] && continue
    echo "== $(basename "$s")"
    "$s" "$build"
    ran=1
done
[[ $ran -eq 1 ]] || echo "no benchmarks yet"
