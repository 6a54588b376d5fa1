#!/usr/bin/env bash
# Runs tools/test_names.sh on a build folder of stand-in tests: it passes on
# tests named by their case, fails on a name that prints the parameter or ends
# in a bare index, and leaves the folder's test log as it was (make test reads
# the reasons of skipped tests from it after the run this check is part of).
# Usage: tools/test_names_test.sh [CTEST]
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/test_names.sh
ctest=${1:-ctest}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; cat "$dir/out"; exit 1; }
build() {
  rm -rf "$dir/build" && mkdir -p "$dir/build/Testing/Temporary"
  for name in "$@"; do echo "add_test([=[$name]=] true)"; done >"$dir/build/CTestTestfile.cmake"
  printf '1/1 Test: Disk.Writes\n/src/disk_test.cpp:12: Skipped\nneeds a loop device\n' \
    >"$dir/build/Testing/Temporary/LastTest.log"
  cp "$dir/build/Testing/Temporary/LastTest.log" "$dir/log.before"
}
build "Disk.Writes" "Cases/Name.Works/short_line"
"$check" "$dir/build" "$ctest" >"$dir/out" 2>&1 || fail "tests named by their case refused"
cmp -s "$dir/log.before" "$dir/build/Testing/Temporary/LastTest.log" ||
  fail "the build's test log was rewritten"
for bad in "Cases/Name.Works/3" "Cases/Name.Works/GetParam() = 16-byte object <40-4D>"; do
  build "Disk.Writes" "$bad"
  if "$check" "$dir/build" "$ctest" >"$dir/out" 2>&1; then fail "passed with: $bad"; fi
  grep -qF "$bad" "$dir/out" || fail "does not name: $bad"
done
echo "test_names.sh refuses tests not named by their case and leaves the test log alone"
