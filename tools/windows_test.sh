#!/usr/bin/env bash
# Runs the Windows programs' tests under wine: the unit tests cross-built for
# Windows (ctest in the Windows build, each test binary one start of wine),
# then the black-box tests of the Linux build that start hexweld.exe and
# debug.exe under wine and compare them with the Linux programs.
# Usage: tools/windows_test.sh LINUX_BUILD WINDOWS_BUILD WINDOWS_ZIP
# The wine prefix is made fresh in WINDOWS_BUILD/wineprefix, with no display;
# one wine server serves every start and is ended at the end.
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
zip=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
start=$SECONDS

export WINEPREFIX=$windows/wineprefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p
wineboot -i >/dev/null 2>&1
echo "wine prefix made in $((SECONDS - start)) s"

ctest --test-dir "$windows" --output-on-failure --timeout 900
HEXWELD_WINDOWS_BIN=$windows/bin HEXWELD_WINDOWS_ZIP=$zip WINE=$(command -v wine) \
  "$linux/bin/windows_blackbox_tests" --gtest_brief=1
echo "Windows tests: $((SECONDS - start)) s"
