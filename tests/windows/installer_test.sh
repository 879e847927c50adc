#!/usr/bin/env bash
# Installs the package silently for the current Wine user, checks the
# installed files (the same as the portable folder), the Start-menu entry and
# the uninstall entry, then uninstalls and checks that nothing it installed
# is left, while a file the user put into the folder stays.
#
# Usage: installer_test.sh WINE SETUP_EXE PACKAGE_FOLDER
set -euo pipefail
wine=$1
setup=$2
package=$3
# No spaces: Wine quotes an argument that has them, and the installer takes
# /D= (and the uninstaller _?=) only unquoted.
target_win='C:\users\Public\Quorvane测试安装'
target_unix="$WINEPREFIX/drive_c/users/Public/Quorvane测试安装"
rm -rf "$target_unix"

"$wine" "$setup" /S "/D=$target_win"
if ! diff <(cd "$package" && find . -type f | sort) \
  <(cd "$target_unix" && find . -type f ! -name uninstall.exe | sort) | head -n 20; then
  echo "安装的文件与便携文件夹不同"
  exit 1
fi
link=$(find "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/Quorvane工具.lnk' | head -n 1)
[[ -n "$link" ]] || { echo "开始菜单中没有「Quorvane工具」"; exit 1; }
# The entry in the list of installed apps: name, version, publisher, size
# and icon.
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
for value in DisplayName Publisher DisplayIcon UninstallString; do
  "$wine" reg query "$key" /v "$value" >/dev/null 2>&1 || { echo "卸载项缺少 $value"; exit 1; }
done
version=$(basename "$package" | sed -n 's/^Quorvane-\([0-9.]*\)-win64$/\1/p')
"$wine" reg query "$key" /v DisplayVersion 2>/dev/null | grep -q "$version" ||
  { echo "卸载项的版本不是 $version"; exit 1; }
size=$("$wine" reg query "$key" /v EstimatedSize 2>/dev/null | sed -n 's/.*REG_DWORD[[:space:]]*\(0x[0-9a-f]*\).*/\1/p')
[[ -n "$size" ]] && (( size > 1024 )) || { echo "卸载项的大小不对：$size"; exit 1; }

echo "用户自己的文件" >"$target_unix/notes.txt"
# The uninstaller copies itself away and returns at once; _? keeps it in place.
"$wine" "$target_unix/uninstall.exe" /S "_?=$target_win"
rm -f "$target_unix/uninstall.exe"
left=$(cd "$target_unix" && find . -mindepth 1 | sort)
if [[ "$left" != "./notes.txt" ]]; then
  echo "卸载后留下：$left"
  exit 1
fi
[[ ! -e "$link" ]] || { echo "卸载后开始菜单项仍在"; exit 1; }
! "$wine" reg query "$key" >/dev/null 2>&1 || { echo "卸载后卸载项仍在"; exit 1; }
rm -rf "$target_unix"
echo "安装与卸载正确"
