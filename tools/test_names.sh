#!/usr/bin/env bash
# Every parameterised test of BUILD is named by its case: no print of the
# parameter (GetParam), no bare index. Usage: tools/test_names.sh BUILD [CTEST]
#
# ctest -N rewrites the test log of the folder it lists (Testing/Temporary),
# and this check runs inside the suite, whose own log make test reads for the
# reasons of skipped tests. So the tests are listed from a folder of the
# check's own that takes BUILD's tests in.
set -euo pipefail
build=$(cd "$1" && pwd)
ctest=${2:-ctest}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'subdirs("%s")\n' "$build" >"$dir/CTestTestfile.cmake"
"$ctest" --test-dir "$dir" -N >"$dir/list"
grep -q '^Total Tests: [1-9]' "$dir/list" || { echo "no tests listed in $build"; exit 1; }
if grep -E 'GetParam|/[0-9]+$' "$dir/list"; then
  echo "tests above are not named by their case"
  exit 1
fi
