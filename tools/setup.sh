#!/usr/bin/env bash
# Installs the Debian packages of the named sets that are missing.
#   tools/setup.sh SET...   each SET is tools/packages/SET.txt; "all" is every set
# Touches apt only when something is missing; uses sudo when not root.
set -euo pipefail
cd "$(dirname "$0")/packages"

lists=()
for set in "$@"; do
    if [[ "$set" == all ]]; then
        lists+=(*.txt)
    elif [[ -f "$set.txt" ]]; then
        lists+=("$set.txt")
    else
        echo "setup.sh: no package set '$set' (tools/packages/$set.txt)" >&2
        exit 2
    fi
done
[[ ${#lists[@]} -gt 0 ]] || { echo "usage: tools/setup.sh SET... (or all)" >&2; exit 2; }

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "${lists[@]}" | grep -v '^$' | sort -u)
# What an installed package provides counts as installed: some builds of
# Node.js carry npm and conflict with Debian's own.
provided=" $(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null | sed -n 's/^ii *|//p' |
             sed -e 's/([^)]*)//g' -e 's/,/ /g' | tr -s ' \n' '  ') "
missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" || "$provided" == *" $pkg "* ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Waits for another apt (an unattended upgrade, say) instead of failing at once.
lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${lock[@]}" update -qq
"${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
