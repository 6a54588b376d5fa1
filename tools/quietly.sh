#!/usr/bin/env bash
# Runs a command with its output in a log, and prints the log only when the
# command fails; the exit status is the command's.
# Usage: tools/quietly.sh LOG COMMAND [ARGS...]
set -uo pipefail
log=$1
shift
"$@" >"$log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  cat "$log"
  echo "($* failed with status $status; its output is in $log)"
fi
exit "$status"
