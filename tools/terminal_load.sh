#!/bin/sh
# Runs the terminal and signal tests 50 times each, in parallel, while every
# core is kept busy by another load: they wait on events, never on lengths of
# time, so they pass however slow the machine is.
#   tools/terminal_load.sh [BUILD_DIR] [REPEATS]     (default build, 50)
set -eu
build=${1:-build}
repeats=${2:-50}
tests='OnTerminal|CtrlC|LockWait|EndingSignal|FolderLock'
cores=$(nproc)
pids=
for _ in $(seq "$cores"); do
  sh -c 'while :; do :; done' &
  pids="$pids $!"
done
stop() { for p in $pids; do kill "$p" 2>/dev/null || true; done; }
trap stop EXIT INT TERM
echo "$cores busy loops; each test $repeats times, $cores at a time"
ctest --test-dir "$build" -R "$tests" -j "$cores" --repeat until-fail:"$repeats" \
  --timeout 300 --output-on-failure
