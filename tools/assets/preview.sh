#!/usr/bin/env bash
# Composes a frame as the game draws it (background, a 20 x 10 board, hints and
# count line) to judge the pictures at 1:1, plus the lamp sheet enlarged 8x.
#   tools/assets/preview.sh [ASSETS_DIR] [OUT_DIR]   (needs ImageMagick)
set -euo pipefail
assets=${1:-assets}
out=${2:-/tmp}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The loader turns texels of exactly opaque magenta into transparent black.
convert "$assets/lamp.png" -channel RGBA -fill '#00000000' -opaque '#FF00FFFF' "$tmp/keyed.png"
convert "$tmp/keyed.png" -crop 23x23+0+0 +repage "$tmp/off.png"
convert "$tmp/keyed.png" -crop 23x23+23+0 +repage "$tmp/on.png"

args=()
for i in $(seq 0 19); do
    for j in $(seq 0 9); do
        # A fixed, irregular on/off mix.
        if (( (i * 7 + j * 3 + i * j) % 5 < 2 )); then cell=on; else cell=off; fi
        args+=("$tmp/$cell.png" -geometry "+$((80 + 24 * i))+$((120 + 24 * j))" -composite)
    done
done

texts=()
for k in $(seq 0 15); do
    texts+=(-fill '#00FF00' -annotate "+$((40 * k))+400" "[$(( (k * 7) % 20 ))/$(( (k * 3) % 10 ))]")
done

convert "$assets/background.jpg" "${args[@]}" \
    -font DejaVu-Sans-Bold -pointsize 10 -gravity NorthWest \
    "${texts[@]}" -fill '#FF00FF' -annotate +40+380 'Count > 0 < MAX = 18' \
    "$out/preview.png"
convert "$assets/lamp.png" -filter point -resize 800% "$out/lamp8x.png"
echo "wrote $out/preview.png and $out/lamp8x.png"
