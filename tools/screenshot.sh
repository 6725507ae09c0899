#!/usr/bin/env bash
# Takes the README's screenshot from the real game: build/brindlewick in a
# private Xvfb, its client area made 640 x 480 so the frame is shown 1:1, the
# calendar clock fixed so the board is the same every time.
#   tools/screenshot.sh [OUT.png]   (default docs/screenshot.png; after `make build`,
#                                    with the test set installed: tools/setup.sh test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/screenshot.png}")
game=$root/build/brindlewick
[[ -x "$game" ]] || { echo "screenshot.sh: $game is missing: run make build" >&2; exit 1; }

tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
    # libfaketime leaves its shared memory behind, named after the game's pid.
    [[ -z "${game_pid:-}" ]] || rm -f "/dev/shm/faketime_shm_$game_pid" "/dev/shm/sem.faketime_sem_$game_pid"
}
trap cleanup EXIT

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tries=$1
    shift
    until "$@" >/dev/null 2>&1; do
        ((tries-- > 0)) || return 1
        sleep 0.1
    done
}

for n in $(seq 90 150); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] || break
done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
wait_for 100 test -S "/tmp/.X11-unix/X$n" || { echo "screenshot.sh: Xvfb did not start" >&2; exit 1; }

(cd "$root/assets" && exec env LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
    FAKETIME='@2001-09-09 01:46:40' FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC "$game") >"$tmp/game.log" 2>&1 &
game_pid=$!
pids+=($game_pid)
wait_for 300 xdotool search --name '^Brindlewick$' || { echo "screenshot.sh: no game window" >&2; exit 1; }
window=$(xdotool search --name '^Brindlewick$' | head -1)
xdotool windowsize "$window" 640 480
wait_for 100 sh -c "xwininfo -id $window | grep -q 'Width: 640'"

# The first frames come once the window has its size; take the shot when two
# captures a moment apart agree.
previous=
for _ in $(seq 50); do
    sleep 0.2
    xwd -id "$window" -silent >"$tmp/shot.xwd"
    sum=$(md5sum <"$tmp/shot.xwd")
    [[ "$sum" == "$previous" ]] && break
    previous=$sum
done
xdotool key --window "$window" Escape 2>/dev/null || true  # the game may be gone before the release
mkdir -p "$(dirname "$out")"
convert "xwd:$tmp/shot.xwd" -strip "png:$out"
echo "wrote $out"
