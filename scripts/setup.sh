#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those already
# present. Safe to run any number of times.
set -euo pipefail

BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev
  tcl-dev tk-dev
  libpoppler-cpp-dev libpoppler-private-dev libzip-dev libexpat1-dev libxlsxwriter-dev
  libpcre2-dev libicu-dev libssl-dev libsqlite3-dev
  libfuse3-dev
)
# poppler-data lets PDFs whose Chinese, Japanese or Korean fonts are not
# embedded be read.
RUN_PACKAGES=(tkdnd fonts-noto-cjk poppler-data)
TEST_PACKAGES=(xvfb xauth python3 python3-openpyxl zip unzip poppler-utils qpdf tzdata chromium
  g++-mingw-w64-x86-64-posix
  xdotool imagemagick locales-all
  libreoffice-calc-nogui
  fuse3 strace)
# The Windows build (packaging/windows/build_deps.sh, scripts/build_windows.sh)
# and its tests under Wine.
# The Windows outputs are opened in LibreOffice and Chromium as on Linux.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix dpkg-dev curl nsis wine64 wine zip imagemagick
  xvfb xauth xdotool python3 python3-openpyxl fonts-noto-cjk chromium libreoffice-calc-nogui)

want=("${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}")
if [[ "${1:-}" == "--test" ]]; then
  want+=("${TEST_PACKAGES[@]}")
elif [[ "${1:-}" == "--windows" ]]; then
  want+=("${WINDOWS_PACKAGES[@]}")
fi
# The browser test needs Node.js with npm; a machine that already has them
# (from any source) keeps its own.
if [[ "${1:-}" == "--test" || "${1:-}" == "--windows" ]]; then
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    want+=(nodejs npm)
  fi
fi

missing=()
for pkg in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  SUDO="sudo"
fi
echo "安装缺少的软件包：${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
