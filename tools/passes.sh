#!/usr/bin/env bash
# Runs the passes of `make test` in turn, each to its end even after one
# before it failed, and says where the run stands: one line as each pass
# ends, and a summary of them all at the end. Exits 1 when any pass failed.
#   tools/passes.sh NAME COMMAND [NAME COMMAND]...
# A NAME ending in '!' is a pass the ones after it need: when it fails, they
# are not run.
set -u
names=()
results=()
failed=""
blocker=""
while (($# >= 2)); do
    name=$1 command=$2
    shift 2
    needed=""
    if [[ $name == *'!' ]]; then
        needed=1
        name=${name%'!'}
    fi
    names+=("$name")
    if [[ -n $blocker ]]; then
        result="not run: $blocker failed"
    else
        echo "== $name: $command"
        start=$SECONDS
        if bash -c "$command"; then
            result="passed"
        else
            result="FAILED (exit $?)"
            failed=1
            [[ -z $needed ]] || blocker=$name
        fi
        result+=" in $((SECONDS - start)) s"
    fi
    results+=("$result")
    echo "== $name: $result"
done
echo "== make test:"
for i in "${!names[@]}"; do
    printf '==   %-10s %s\n' "${names[$i]}" "${results[$i]}"
done
[[ -z $failed ]]
