#!/usr/bin/env bash
# Starts the packaged quorvane.exe under Wine on the current X display and
# checks its idle window: the title "Quorvane工具 v<version>", the width of
# 900 pixels, and a screenshot (with its Chinese text) saved for a person to
# look at. What Wine cannot show: the "vista" theme (Wine's uxtheme offers no
# Windows visual style by default, so Tk falls back), per-monitor DPI changes
# and the real Explorer icon.
#
# Usage: window_start.sh WINE PACKAGE_FOLDER SCREENSHOT
set -euo pipefail
wine=$1
package=$2
screenshot=$3
version=$(basename "$package" | sed -n 's/^Quorvane-\([0-9.]*\)-win64$/\1/p')
title="Quorvane工具 v$version"

"$wine" "$package/quorvane.exe" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

window=""
for _ in $(seq 1 120); do
  window=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1 || true)
  [[ -n "$window" ]] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "quorvane.exe 已退出，窗口未出现"
    exit 1
  fi
  sleep 0.5
done
if [[ -z "$window" ]]; then
  echo "60 秒内没有标题为「$title」的窗口"
  exit 1
fi
# Let the first layout and the bring-to-front sequence finish.
sleep 3
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "窗口：$title，${WIDTH}×${HEIGHT}"
if [[ "$WIDTH" != 900 ]]; then
  echo "窗口宽度应为 900，实为 $WIDTH"
  exit 1
fi
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
echo "截图：$screenshot"
