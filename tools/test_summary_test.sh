#!/usr/bin/env bash
# Runs tools/test_summary.py over a stand-in for ctest that prints a run's
# report and leaves its log as ctest does: the lines of passing and skipped
# tests go, a failing test's lines and the closing summary stay, each skipped
# test gets the reason from the log, and the exit status is ctest's.
set -euo pipefail
summary=$(cd "$(dirname "$0")" && pwd)/test_summary.py
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/build/Testing/Temporary"
cat >"$dir/build/Testing/Temporary/LastTest.log" <<'X'
1/3 Testing: Disk.Writes
1/3 Test: Disk.Writes
Output:
----------------------------------------------------------
[ RUN      ] Disk.Writes
/src/disk_test.cpp:12: Skipped
needs a loop device
[  SKIPPED ] Disk.Writes (0 ms)
<end of output>
X
cat >"$dir/ctest" <<'X'
#!/bin/sh
echo "Test project /tmp/build"
echo "    Start 1: Disk.Writes"
echo "1/3 Test #1: Disk.Writes .......................***Skipped   0.00 sec"
echo "2/3 Test #2: Cases/Name.Works/short_0 ..........   Passed    0.01 sec"
echo "3/3 Test #3: Name.Fails ........................***Failed    0.01 sec"
echo "expected 1, got 2"
echo ""
echo "67% tests passed, 1 tests failed out of 3"
echo ""
echo "The following tests did not run:"
printf '\t  1 - Disk.Writes (Skipped)\n'
echo ""
echo "The following tests FAILED:"
printf '\t  3 - Name.Fails (Failed)\n'
exit 8
X
chmod +x "$dir/ctest"
fail() { echo "FAIL: $*"; cat "$dir/out"; exit 1; }
status=0
python3 "$summary" "$dir/ctest" --test-dir "$dir/build" >"$dir/out" || status=$?
[ "$status" = 8 ] || fail "exit status $status, not ctest's 8"
expected=$(printf '%s\n' "Test project /tmp/build" \
  "3/3 Test #3: Name.Fails ........................***Failed    0.01 sec" \
  "expected 1, got 2" "" "67% tests passed, 1 tests failed out of 3" "" \
  "The following tests did not run:" \
  "$(printf '\t  1 - Disk.Writes (Skipped: needs a loop device)')" "" \
  "The following tests FAILED:" "$(printf '\t  3 - Name.Fails (Failed)')")
[ "$(cat "$dir/out")" = "$expected" ] || fail "the report differs"
echo "test_summary.py keeps failures and the summary, with each skipped test's reason"
