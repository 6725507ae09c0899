#!/bin/sh
# Runs a test program with HOME at a fresh, empty folder and fails when the
# program leaves anything in it: the tests write only into folders of their
# own, never into the home of whoever runs them.
#   home_guard.sh PROGRAM [ARG...]
set -u
home=$(mktemp -d /tmp/bw-home-XXXXXX) || exit 1
# The XDG folders follow HOME, as on a machine where nobody set them.
env -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME HOME="$home" "$@"
status=$?
left=$(cd "$home" && find . -mindepth 1 | sort)
if [ -n "$left" ]; then
    echo "home_guard: $1 left these in HOME:" >&2
    printf '%s\n' "$left" | head -n 20 >&2
    [ "$status" -ne 0 ] || status=1
fi
rm -rf "$home"
exit "$status"
