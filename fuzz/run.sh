#!/usr/bin/env bash
# Builds the fuzz targets and runs each one for a bounded time, all at once.
#   fuzz/run.sh BUILD_DIR SECONDS
# Each target starts from its kept corpus (fuzz/corpus/<target>/: seeds and
# the inputs of faults found before, which must all pass) and saves what it
# finds to BUILD_DIR/corpus/<target>/, never to the repository. A crash,
# leak, sanitizer report or failed check leaves its input in
# BUILD_DIR/artifacts/<target>/ and makes the script fail; the last lines of
# each log show runs and coverage.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build folder}"
mkdir -p "$build" && build="$(cd "$build" && pwd)"
seconds="${2:?seconds per target}"
cxx="${FUZZ_CXX:-$(command -v clang++ || command -v clang++-14 || echo clang++)}"

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

# Longest input per target: readLine and the listing scan need lines past the
# 32,767-character limit.
declare -A maxLen=([read_line]=70000 [listing]=70000 [command_tail]=40000)

targets=()
for exe in "$build"/bin/*_fuzz; do targets+=("$(basename "$exe" _fuzz)"); done
declare -A pids
for t in "${targets[@]}"; do
  rm -rf "$build/artifacts/$t"
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t" "$here/corpus/$t"
  "$build/bin/${t}_fuzz" -max_total_time="$seconds" -max_len="${maxLen[$t]:-4096}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t/" \
    "$build/corpus/$t" "$here/corpus/$t" >"$build/$t.log" 2>&1 &
  pids[$t]=$!
done

failed=0
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then status=ok; else status=FAILED; failed=1; fi
  runs=$(grep -o 'Done [0-9]* runs' "$build/$t.log" | tail -1 || true)
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$build/$t.log" | tail -1 || true)
  echo "$t: $status; ${runs:-no runs}; ${cov:-no coverage}"
  if [ "$status" = FAILED ]; then
    tail -n 40 "$build/$t.log"
    ls "$build/artifacts/$t"
  fi
done
exit $failed
