#!/usr/bin/env bash
# Builds the packages of HEAD twice and compares them: two clean clones in
# unrelated folders, built one after the other with `make package`, the second
# under another umask and time zone (and, run as root, another account),
# without SOURCE_DATE_EPOCH (so the date is the commit's). Prints each
# artefact's sha256; on a difference, what differs (diffoscope when installed,
# else cmp), keeps both trees and fails.
#   tools/reproducible.sh        (make reproducible; NPROC=... jobs per build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${NPROC:-$(nproc)}
commit=$(git -C "$root" rev-parse HEAD)
if [[ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]]; then
    echo "reproducible: uncommitted changes are not built; this checks $commit" >&2
fi

work=$(mktemp -d /tmp/bw-reproducible.XXXXXX)
keep=0
trap '[[ $keep -eq 1 ]] || rm -rf "$work"' EXIT
trees=("$work/first" "$work/elsewhere/second-clone")

# The second build's account: nobody's, when there is a choice.
as=()
if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="$work/home")
fi

build() {  # TREE UMASK TZ [COMMAND PREFIX...]
    local tree=$1 mask=$2 zone=$3
    shift 3
    mkdir -p "$tree"
    git -C "$tree" init -q
    git -C "$tree" fetch -q "$root" HEAD
    git -C "$tree" checkout -q --detach FETCH_HEAD
    if [[ $# -gt 0 ]]; then
        mkdir -p "$work/home"
        chown -R nobody "$tree" "$work/home"
        chmod 755 "$work" "$(dirname "$tree")"
    fi
    echo "reproducible: building $commit in $tree (umask $mask, TZ=$zone${1:+, as nobody})"
    if ! (umask "$mask" && "$@" env -u SOURCE_DATE_EPOCH TZ="$zone" make -C "$tree" package NPROC="$jobs") \
            >"$tree.log" 2>&1; then
        keep=1
        tail -n 30 "$tree.log" >&2
        echo "reproducible: the build in $tree failed; its log is $tree.log" >&2
        exit 1
    fi
}

build "${trees[0]}" 0022 UTC
sleep 2  # the second build's clock is past every time the first one saw
build "${trees[1]}" 0002 KST-9 "${as[@]}"

status=0
mapfile -t names < <(cd "${trees[0]}/dist" && ls; cd "${trees[1]}/dist" && ls)
mapfile -t names < <(printf '%s\n' "${names[@]}" | sort -u)
for name in "${names[@]}"; do
    a=${trees[0]}/dist/$name
    b=${trees[1]}/dist/$name
    if [[ ! -f "$a" || ! -f "$b" ]]; then
        echo "DIFFERS  $name: made by one build only"
        status=1
        continue
    fi
    sum_a=$(sha256sum "$a" | cut -d' ' -f1)
    sum_b=$(sha256sum "$b" | cut -d' ' -f1)
    if [[ "$sum_a" == "$sum_b" ]]; then
        echo "same     $sum_a  $name"
        continue
    fi
    status=1
    echo "DIFFERS  $name: $sum_a and $sum_b"
    if command -v diffoscope >/dev/null; then
        diffoscope "$a" "$b" | head -n 200 || true
    else
        echo "  $(cmp "$a" "$b" || true); $(cmp -l "$a" "$b" | wc -l) bytes differ (diffoscope would say more)"
    fi
done

if [[ $status -ne 0 ]]; then
    keep=1
    echo "reproducible: the builds differ; both trees are kept in $work" >&2
    exit 1
fi
echo "reproducible: ${#names[@]} artefacts, the same from both builds"
