#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: in a
# normal build, under AddressSanitizer + UBSan, and under ThreadSanitizer;
# then the Windows build and its tests under Wine (scripts/test_windows.sh)
# when the Windows library cache is complete. A cold cache takes long to
# build and is built by `bash scripts/build_windows.sh`, never here; without
# it the Windows checks are skipped and the output says so.
# Tests that need a display run under an Xvfb server started here.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --test

# The report's browser test drives Debian's Chromium with playwright-core
# from the npm registry; it never downloads a browser of its own.
if [[ ! -d tests/browser/node_modules ]]; then
  (cd tests/browser && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi

jobs=$(nproc 2>/dev/null || echo 2)

# The window program and quorvane_dump keep a scan cache in the user's cache
# folder; the tests that run them keep theirs here, so a test run never
# touches the user's own.
QUORVANE_CACHE_DIR=$(mktemp -d)
export QUORVANE_CACHE_DIR

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DQUORVANE_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# A private display for the window tests.
if [[ -z "${DISPLAY:-}" ]]; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$QUORVANE_CACHE_DIR"' EXIT
  export DISPLAY=$display
else
  trap 'rm -rf "$QUORVANE_CACHE_DIR"' EXIT
fi

echo "== 常规构建 =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== AddressSanitizer + UBSan 构建 =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON
echo "== ThreadSanitizer 构建 =="
# Optimised, so the suite stays quick; the browser and Windows checks run
# nothing on several threads and are left out of this build (CMakeLists.txt).
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp second_deadlock_stack=1"
run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_TSAN=ON
echo "== Windows 构建与 Wine 测试 =="
if missing=$(bash packaging/windows/build_deps.sh --check); then
  bash scripts/test_windows.sh
else
  echo "跳过 Windows 构建与 Wine 测试：Windows 库缓存不完整（缺少：$missing）。" \
    "先运行 bash scripts/build_windows.sh 建好缓存，之后每次测试都会包括 Windows 部分。"
fi
