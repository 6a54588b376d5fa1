#!/usr/bin/env bash
# Runs make's Windows build as make test runs it (QUIET=1) against stand-ins
# for cmake and dpkg-query: a step that succeeds prints nothing, its output
# kept in the build folder's log; a step that fails prints its output and
# says where the log is, and make fails. Without QUIET the steps print.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/bin" "$dir/build"
cat >"$dir/bin/dpkg-query" <<'X'
#!/bin/sh
echo "install ok installed"
X
cat >"$dir/bin/cmake" <<'X'
#!/bin/sh
echo "[ 50%] Building CXX object $*"
exit "${CMAKE_STATUS:-0}"
X
chmod +x "$dir/bin/dpkg-query" "$dir/bin/cmake"
fail() { echo "FAIL: $*"; cat "$dir/out"; exit 1; }
# make as a user runs it, not as a part of the make that may run this test.
run() {
  (cd "$repo" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL PATH="$dir/bin:$PATH" \
    make windows BUILD="$dir/build" WIN_BUILD="$dir/win" "$@") >"$dir/out" 2>&1
}

run QUIET=1 || fail "the quiet build failed"
[ ! -s "$dir/out" ] || fail "the quiet build printed"
grep -q "Building CXX object --build $dir/win" "$dir/build/windows-build.log" ||
  fail "no log of the build step"

status=0
CMAKE_STATUS=2 run QUIET=1 || status=$?
[ "$status" -ne 0 ] || fail "a failing step did not fail make"
grep -q "Building CXX object -S . -B $dir/win" "$dir/out" || fail "the failing step's output is not shown"
grep -q "failed with status 2; its output is in $dir/build/windows-configure.log" "$dir/out" ||
  fail "the log is not named"

run || fail "the build without QUIET failed"
grep -q "Building CXX object --build $dir/win" "$dir/out" || fail "the build without QUIET is silent"
echo "make's Windows steps print only when they fail under QUIET, and as usual without it"
