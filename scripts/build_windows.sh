#!/usr/bin/env bash
# Builds the Windows programs from this clone on Debian 12 and packages them:
#   1. the libraries, from Debian's source packages, into a cached prefix
#      (packaging/windows/build_deps.sh; the first run takes long, later
#      runs skip what is built),
#   2. the programs, cross-compiled with MinGW-w64 into build-windows/,
#   3. the portable folder, Quorvane-<version>-win64.zip and the installer
#      Quorvane-<version>-setup.exe in dist/ (packaging/windows/package.sh).
# Runs as root or through sudo (it installs Debian packages).
#
# Usage: scripts/build_windows.sh [--tests]   (--tests also builds the unit-test programs)
set -euo pipefail
cd "$(dirname "$0")/.."

with_tests=OFF
if [[ "${1:-}" == "--tests" ]]; then
  with_tests=ON
fi

bash packaging/windows/build_deps.sh
prefix=$(bash packaging/windows/build_deps.sh --print-prefix)
jobs=${QUORVANE_JOBS:-2}

# -O2 as in the native build: at -O3 GCC 12 warns falsely (-Wrestrict) inside
# libstdc++'s string code, which -Werror turns into errors.
cmake -S . -B build-windows -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/packaging/windows/toolchain-mingw64.cmake" \
  -DQUORVANE_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DQUORVANE_WERROR=ON -DQUORVANE_TESTS="$with_tests" >/dev/null
targets=(quorvane quorvane_reader quorvane_dump)
if [[ "$with_tests" == ON ]]; then
  targets+=(quorvane_reader_testing platform_tests text_tests pattern_tests parsers_tests
    analyzers_tests scanner_tests write_report_fixture drop_files)
fi
cmake --build build-windows -j"$jobs" --target "${targets[@]}"
# poppler looks for its data in share/poppler beside the program, in the
# build folder as in the package.
mkdir -p build-windows/share
ln -sfn "$prefix/share/poppler" build-windows/share/poppler

bash packaging/windows/package.sh build-windows "$prefix" dist
