#!/usr/bin/env bash
# Compiles every source of the program for Windows, syntax only, with the
# MinGW cross compiler: the Windows implementation of the platform layer and
# every portable unit must at least compile there. Library headers come from
# this machine's include folders, after the Windows ones.
#
# Usage: syntax_check.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
compiler=x86_64-w64-mingw32-g++-posix
if ! command -v "$compiler" >/dev/null 2>&1; then
  echo "跳过：未安装 $compiler"
  exit 77
fi
cd "$source_dir"
status=0
while IFS= read -r file; do
  if ! "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I. \
      -idirafter /usr/include -idirafter /usr/include/x86_64-linux-gnu \
      -idirafter /usr/include/poppler/cpp -idirafter /usr/include/poppler -idirafter /usr/include/tcl8.6 \
      -DUNICODE -D_UNICODE -DQUORVANE_VERSION=\"0\" "$file"; then
    echo "Windows 编译失败：$file"
    status=1
  fi
done < <(git ls-files 'quorvane/*.cpp' launcher.cpp | grep -v '_posix\.cpp$' || find quorvane -name '*.cpp' ! -name '*_posix.cpp')
exit $status
