#!/usr/bin/env bash
# make soak: what takes minutes. The game's resident memory over ten minutes
# idle and ten minutes of a click every 50 ms (each prints soak-rss-growth-kb),
# alongside runs that must all end with exit code 0: under twm, 100 of the
# warning box's button then Escape, 10 of the pointer leaving and coming back
# then Escape, 10 of the resize storm then Escape; without a window manager,
# 140 more of the warning box. Usage: tools/soak.sh BUILD_DIR
set -uo pipefail
tests="$1/tests/window/window_tests"
seconds="${BW_SOAK_SECONDS:-600}"
logs=$(mktemp -d /tmp/bw-soak-XXXXXX)

run() {  # name, gtest filter, repeat count
    echo "$1: $3 runs"
    "$tests" --gtest_filter="$2" --gtest_repeat="$3" --gtest_brief=1 > "$logs/$1.log" 2>&1
    local status=$?
    echo "$1: $(grep -c '^\[  FAILED  \] .*(' "$logs/$1.log") of $3 failed"
    [[ $status -eq 0 ]] || { grep -B2 -A12 'Failure' "$logs/$1.log" | head -60; return 1; }
}

failed=0
for soak in IdleTheResidentSetStaysFlat ClickedEvery50MsTheResidentSetStaysFlat; do
    BW_SOAK_SECONDS="$seconds" "$tests" --gtest_filter="GameWindow.$soak" > "$logs/$soak.log" 2>&1 &
done
run box-under-twm 'GameUnderTwm.TheWarningBoxsButtonThenEscapeEndWithExitCodeZero' 100 || failed=1
run pointer-out-and-in 'GameUnderTwm.EscapeStillEndsTheGameAfterThePointerLeavesAndComesBack' 10 || failed=1
run resize-storm 'GameUnderTwm.AfterTwoHundredResizesClicksHitTheirLampAndEscapeWorks' 10 || failed=1
run box-without-wm 'GameWindow.AWrongSizedBackgroundWarnsFirstThenTheGameGoesOn' 140 || failed=1
for job in $(jobs -p); do
    wait "$job" || failed=1
done
for soak in IdleTheResidentSetStaysFlat ClickedEvery50MsTheResidentSetStaysFlat; do
    grep -E '^(idle|click) soak|^soak-rss-growth-kb|Failure|FAILED' "$logs/$soak.log"
done
if [[ $failed -eq 0 ]]; then
    rm -rf "$logs"
    echo "soak: every run passed"
else
    echo "soak: failures; logs in $logs"
fi
exit $failed
