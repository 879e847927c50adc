#!/usr/bin/env bash
# Lays out the Windows package from a cross build and the library prefix:
# the portable folder, its zip and the NSIS installer.
#
#   Quorvane-<version>-win64/
#     quorvane.exe quorvane_reader.exe  the programs (the reader beside the
#                                       window program, which starts it)
#     tcl86t.dll tk86t.dll ...          DLLs the programs load
#     lib/tcl8.6 lib/tk8.6 [lib/tkdnd2.6]  Tcl, Tk (and tkdnd) library scripts
#     share/poppler                     poppler-data: CJK PDFs without fonts
#     assets/app.ico                    resources found by application_asset_path
#     licenses/                         the licence of every library inside
#
# Usage: package.sh BUILD_DIR PREFIX OUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
prefix=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ -n "$version" ]] || { echo "无法从 CMakeLists.txt 读出版本" >&2; exit 1; }
name=Quorvane-$version-win64
folder=$out/$name
strip=x86_64-w64-mingw32-strip

rm -rf "$folder" "$out/$name.zip" "$out/Quorvane-$version-setup.exe"
mkdir -p "$folder/lib" "$folder/share" "$folder/assets"
for program in quorvane quorvane_reader; do
  "$strip" -o "$folder/$program.exe" "$build/$program.exe"
done
# The Tcl and Tk DLLs (and their library scripts); everything else is linked
# into the programs.
for dll in "$prefix"/bin/tcl86*.dll "$prefix"/bin/tk86*.dll; do
  "$strip" -o "$folder/$(basename "$dll")" "$dll"
done
cp -r "$prefix/lib/tcl8.6" "$prefix/lib/tk8.6" "$folder/lib/"
if [[ -d "$prefix/lib/tkdnd2.6" ]]; then
  cp -r "$prefix/lib/tkdnd2.6" "$folder/lib/"
fi
# Tk's demo programs are no part of the program.
rm -rf "$folder/lib/tk8.6/demos"
cp -r "$prefix/share/poppler" "$folder/share/"
cp "$root/packaging/windows/assets/app.ico" "$folder/assets/"

# The licence of each library built into the package, from its Debian source
# package (debian/copyright, or the upstream licence files where the Debian
# part is a plain diff or absent), and of the MinGW runtime linked into the
# programs. The test framework and the project's own iconv are not shipped.
cache=$(dirname "$prefix")
mkdir -p "$folder/licenses"
for stamp in "$cache"/stamps/*; do
  lib=$(basename "$stamp")
  [[ "$lib" == googletest || "$lib" == iconv ]] && continue
  debian=$(find "$cache/downloads/$lib" -maxdepth 1 -name '*.debian.tar.*' | head -n 1)
  if [[ -n "$debian" ]]; then
    tar -xOf "$debian" debian/copyright >"$folder/licenses/$lib.txt"
  else
    orig=$(find "$cache/downloads/$lib" -maxdepth 1 -name '*.orig.tar.*' | head -n 1)
    [[ -n "$orig" ]] || { echo "找不到 $lib 的源码包，无法取得许可证" >&2; exit 1; }
    mapfile -t files < <(tar -tf "$orig" | grep -E '^[^/]+/(LICEN[CS]E|COPYING)[^/]*$')
    ((${#files[@]})) || { echo "$lib 的源码包中没有许可证文件" >&2; exit 1; }
    tar -xOf "$orig" "${files[@]}" >"$folder/licenses/$lib.txt"
  fi
  [[ -s "$folder/licenses/$lib.txt" ]] || { echo "$lib 的许可证为空" >&2; exit 1; }
done
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$folder/licenses/mingw-w64-gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$folder/licenses/mingw-w64-runtime.txt"

# Every DLL a program or DLL imports must be a system DLL or in the folder.
missing=$(for file in "$folder"/*.exe "$folder"/*.dll; do
  x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'
done | sort -u | while read -r dll; do
  if [[ ! -f "$folder/$dll" ]] && ! [[ "${dll,,}" =~ ^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|imm32|uxtheme|bcrypt|ws2_32|msvcrt|netapi32|userenv|winmm|shlwapi|version|api-ms-win-.*)\.dll$ ]]; then
    echo "$dll"
  fi
done)
if [[ -n "$missing" ]]; then
  echo "包内缺少 DLL：$missing" >&2
  exit 1
fi

(cd "$out" && rm -f "$name.zip" && zip -qr -X "$name.zip" "$name")

# The installer's file list: install each folder's files, and on uninstall
# delete exactly those files, then the folders, deepest first, when empty.
nsh=$out/installer_files.nsh
{
  echo '!macro QUORVANE_INSTALL_FILES'
  (cd "$folder" && find . -type d | sort) | while read -r dir; do
    rel=${dir#./}
    win=${rel//\//\\}
    if [[ "$dir" == "." ]]; then
      echo '  SetOutPath "$INSTDIR"'
    else
      echo "  SetOutPath \"\$INSTDIR\\$win\""
    fi
    (cd "$folder/$dir" && find . -maxdepth 1 -type f | sort) | while read -r file; do
      echo "  File \"$folder/$rel/${file#./}\""
    done
  done
  echo '!macroend'
  echo '!macro QUORVANE_UNINSTALL_FILES'
  (cd "$folder" && find . -type f | sort) | while read -r file; do
    rel=${file#./}
    echo "  Delete \"\$INSTDIR\\${rel//\//\\}\""
  done
  (cd "$folder" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
    rel=${dir#./}
    echo "  RMDir \"\$INSTDIR\\${rel//\//\\}\""
  done
  echo '!macroend'
} >"$nsh"
# The product's name and its maker, as the window and the report show them,
# and the installed size in KiB for the list of installed apps.
header_string() { sed -n "s/.*constexpr const char\* $2 = \"\([^\"]*\)\".*/\1/p" "$root/$1"; }
product=$(header_string quorvane/gui/window_constants.h APP_TITLE)
publisher=$(header_string quorvane/contact_assets/branding.h BRAND_NAME)
[[ -n "$product" && -n "$publisher" ]] || { echo "无法读出产品名称或出品方" >&2; exit 1; }
size_kb=$(du -sk "$folder" | cut -f1)
makensis -INPUTCHARSET UTF8 -V2 -DVERSION="$version" -DPRODUCT="$product" -DPUBLISHER="$publisher" \
  -DSIZE_KB="$size_kb" -DPAYLOAD="$folder" -DFILES_NSH="$nsh" \
  -DOUTFILE="$out/Quorvane-$version-setup.exe" "$here/installer.nsi"
rm -f "$nsh"

echo "$folder"
echo "$out/$name.zip ($(du -h "$out/$name.zip" | cut -f1))"
echo "$out/Quorvane-$version-setup.exe ($(du -h "$out/Quorvane-$version-setup.exe" | cut -f1))"
