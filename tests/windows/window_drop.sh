#!/usr/bin/env bash
# Drops a folder with a Chinese name and a space onto the packaged
# quorvane.exe under Wine, through the system's drag and drop from another
# program (drop_files.exe), as Explorer would: some point of the window, the
# folder button, must take it as a copy, and the rest refuse it. A screenshot
# of the window after the drop (the folder chosen) is saved for a person to
# look at.
#
# Usage: window_drop.sh WINE PACKAGE_FOLDER DROP_FILES_EXE SCREENSHOT
set -euo pipefail
wine=$1
package=$2
drop_files=$3
screenshot=$4
# Wine reads the command line's Chinese text in the locale's encoding.
export LC_ALL=C.UTF-8

# The folder, on Wine's drive C:.
folder_name="体检 资料"
drive_c=${WINEPREFIX:?}/drive_c
rm -rf "$drive_c/users/Public/$folder_name"
mkdir -p "$drive_c/users/Public/$folder_name"
printf '制度说明\n' >"$drive_c/users/Public/$folder_name/说明.txt"

source "$(dirname "${BASH_SOURCE[0]}")/start_window.sh"
start_window "$wine" "$package"

timeout 300 "$wine" "$drop_files" "$title" "C:\\users\\Public\\$folder_name"
# The folder is checked off the window thread, then shown.
sleep 3
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
echo "截图：$screenshot"
