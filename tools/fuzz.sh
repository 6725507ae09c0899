#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build in turn for SECONDS (default:
# FUZZ_SECONDS, else 60), from its seeds and the corpus it has grown in earlier
# runs, under a memory limit of 512 MB. Prints each target's executions, then
#   fuzz-execs: N       (all targets together)
#   fuzz-findings: K    (inputs that crashed, leaked, ran out of memory or time)
# and fails when K > 0. Findings are kept in BUILD/fuzz/findings/TARGET/.
#   tools/fuzz.sh BUILD [SECONDS]
set -uo pipefail

build=$(cd "${1:?usage: tools/fuzz.sh BUILD [SECONDS]}" && pwd)
seconds=${2:-${FUZZ_SECONDS:-60}}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$build/tests/fuzz
work=$build/fuzz

# A small quarantine keeps AddressSanitizer's own memory well under the limit,
# which would otherwise report a false finding.
export ASAN_OPTIONS=quarantine_size_mb=64:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
export SDL_VIDEODRIVER=dummy

# The texture target reads four bytes of parameters before the file (see
# tests/fuzz/fuzz_texture.cpp): its seeds are the pictures with two sets in
# turn, the game's lamp sheet (46 x 23, keyed, with alpha) and a picture at
# its own format fitted to 256 x 240.
pictures=("$root"/assets/*.png "$root"/assets/*.jpg "$root"/tests/data/pngsuite/png/*.png "$bin"/seeds/jpeg/*.jpg)
rm -rf "$work/seeds"
mkdir -p "$work/seeds/texture"
n=0
for picture in "${pictures[@]}"; do
    if (( n++ % 2 )); then prefix='\x2d\x16\x01\x00'; else prefix='\xff\xef\x00\x02'; fi
    { printf "$prefix"; cat "$picture"; } > "$work/seeds/texture/$n-$(basename "$picture")"
done

total=0
findings=0
run() {
    local target=$1
    shift
    local corpus=$work/corpus/$target findings_dir=$work/findings/$target/ log=$work/$target.log
    mkdir -p "$corpus" "$findings_dir"
    "$bin/$target" -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=512 -timeout=10 \
        -max_len=16384 -print_final_stats=1 -artifact_prefix="$findings_dir" "$corpus" "$@" > "$log" 2>&1
    local status=$?
    local execs
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    execs=${execs:-0}
    total=$((total + execs))
    echo "$target: $execs executions in ${seconds} s"
    if (( status != 0 )); then
        findings=$((findings + 1))
        echo "$target: a finding (exit status $status); its input is in $findings_dir, the end of its log:" >&2
        tail -n 40 "$log" >&2
    fi
}

run fuzz_image "$root/assets" "$root/tests/data/pngsuite/png" "$bin/seeds/jpeg"
run fuzz_texture "$work/seeds/texture"
run fuzz_text "$bin/seeds/text"

echo "fuzz-execs: $total"
echo "fuzz-findings: $findings"
(( findings == 0 ))
