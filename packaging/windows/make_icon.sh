#!/usr/bin/env bash
# Draws the application icon packaging/windows/assets/app.ico: a blue tile
# with a white document whose lines are checked by a dark-blue tick. Each
# size (16, 32, 48 and 256 pixels) is drawn large and scaled down; the file
# carries no time stamps, so the same ImageMagick draws the same bytes.
# The 256-pixel image is also written as app.png beside it: the window icon
# on Linux and macOS, where Tk reads PNG but not ICO.
#
# Usage: make_icon.sh [OUTPUT]   (Debian package: imagemagick)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
output=${1:-$here/assets/app.ico}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

blue="#0B66D6"
navy="#102A43"
# One 1024-pixel master.
convert -size 1024x1024 xc:none \
  -fill "$blue" -draw "roundrectangle 32,32 991,991 180,180" \
  -fill white -draw "polygon 262,170 622,170 782,330 782,854 262,854" \
  -fill "#CFE2F8" -draw "polygon 622,170 622,330 782,330" \
  -fill "$blue" -draw "roundrectangle 342,410 702,458 24,24" \
  -draw "roundrectangle 342,520 702,568 24,24" \
  -draw "roundrectangle 342,630 562,678 24,24" \
  -fill "$navy" -draw "circle 700,760 700,590" \
  -stroke white -strokewidth 48 -fill none -draw "polyline 618,762 680,824 790,700" \
  "$work/master.png"

sizes=()
for size in 256 48 32 16; do
  convert "$work/master.png" -filter Lanczos -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "PNG32:$work/$size.png"
  sizes+=("$work/$size.png")
done
mkdir -p "$(dirname "$output")"
convert "${sizes[@]}" -strip "$output"
cp "$work/256.png" "$(dirname "$output")/app.png"
