#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine, quietly and without a
# display: ctest and GoogleTest's discovery start the Windows tests through it.
# tools/windows_test.sh sets WINEPREFIX to the fresh prefix it made.
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/hexweld-wineprefix}"
unset DISPLAY WAYLAND_DISPLAY
exec wine "$@"
