#!/usr/bin/env bash
# Tests the Windows build under Wine (kept out of scripts/test.sh: a cold
# build of the libraries takes far longer than the normal test run):
#   - the unit-test programs of the platform, text, pattern, parsers,
#     analyzers and scanner units (the scanner's include the reader-process
#     table of hostile files, under job objects),
#   - quorvane_dump.exe against the Linux quorvane_dump on one fixture folder
#     (its workbooks also opened in LibreOffice),
#   - the report of the Windows build in Chromium (the browser test),
#   - quorvane.exe starting on an Xvfb display: title, size, screenshot,
#   - a folder dropped on quorvane.exe through the system's drag and drop,
#   - the installer: a silent per-user install and uninstall.
# Builds what is missing first (scripts/build_windows.sh --tests).
#
# Usage: scripts/test_windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build_windows.sh --tests
version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
package=dist/Quorvane-$version-win64
cache=${QUORVANE_WINDOWS_CACHE:-$HOME/.cache/quorvane-windows}

# A Wine prefix of the tests' own, made once; no Mono or Gecko prompts.
export WINEPREFIX=$cache/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
wine=$(command -v wine)

# A private display for Wine: the window program, and the Tk the test
# programs load.
display=":$((190 + RANDOM % 100))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display

# A new prefix is set up on the display and to the end (its desktop, fonts
# and registry) before the first test: a window asked for while Wine still
# sets up is refused.
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi

passed=0
failed=0
check() { # check NAME COMMAND...
  local name=$1
  shift
  echo "== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "失败：$name"
    failed=$((failed + 1))
  fi
}

for unit in platform text pattern parsers analyzers scanner; do
  check "${unit}_tests.exe" timeout 900 "$wine" "build-windows/${unit}_tests.exe" --gtest_brief=1
done

# The Linux program to compare with.
cmake -S . -B build -G Ninja -DQUORVANE_WERROR=ON >/dev/null
cmake --build build -j"${QUORVANE_JOBS:-2}" --target quorvane_dump quorvane_reader >/dev/null
check "quorvane_dump.exe 与 Linux 版相同" /usr/bin/python3 tests/windows/compare_dump.py build/quorvane_dump \
  build-windows/quorvane_dump.exe "$wine"

# The report the Windows program writes, in Chromium: the browser test with
# its fixture writer run under Wine. Its driver comes from the npm registry,
# as in scripts/test.sh; no browser is downloaded.
if [[ ! -d tests/browser/node_modules ]]; then
  (cd tests/browser && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
check "Windows 版写出的报告在 Chromium 中" env QUORVANE_WINE="$wine" node \
  tests/browser/report_browser_test.mjs tests/windows/report_fixture_wine.sh \
  build-windows/browser-work

check "quorvane.exe 在 Wine 下启动" bash tests/windows/window_start.sh "$wine" "$package" \
  build-windows/window_idle.png
check "把文件夹拖到 quorvane.exe 上" bash tests/windows/window_drop.sh "$wine" "$package" \
  build-windows/drop_files.exe build-windows/window_drop.png
check "安装程序安装与卸载" bash tests/windows/installer_test.sh "$wine" \
  "dist/Quorvane-$version-setup.exe" "$package"

echo "$passed passed, $failed failed"
((failed == 0))
