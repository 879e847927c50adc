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
source "$(dirname "${BASH_SOURCE[0]}")/start_window.sh"
start_window "$wine" "$package"
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "窗口：$title，${WIDTH}×${HEIGHT}"
if [[ "$WIDTH" != 900 ]]; then
  echo "窗口宽度应为 900，实为 $WIDTH"
  exit 1
fi
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
echo "截图：$screenshot"
