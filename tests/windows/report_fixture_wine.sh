#!/usr/bin/env bash
# Stands in for write_report_fixture in the browser test: runs the Windows
# build of it under Wine ($QUORVANE_WINE) and answers with the Linux path of
# the report it wrote, so Chromium opens the report the Windows program made.
#
# Usage: report_fixture_wine.sh FOLDER
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$here/../../build-windows/tests/browser/write_report_fixture.exe
mkdir -p "$1"
written=$("$QUORVANE_WINE" "$program" "$(winepath -w "$1")")
winepath -u "${written%$'\r'}"
