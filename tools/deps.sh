#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Usage: tools/deps.sh build|windows|test (test: everything)
set -euo pipefail
build=(cmake make g++ libgtest-dev libgmock-dev pkg-config libedit-dev zlib1g-dev)
test=(binutils nasm libunicorn-dev python3 clang libclang-rt-14-dev util-linux tmux time libc-bin)
# The Windows programs: the cross compiler (posix threads), zlib and
# GoogleTest's sources for it, wine to run them, zip and groff for the
# release archives, unzip for the test that unpacks the Windows one.
windows=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 zip groff unzip)
want=("${build[@]}")
case "${1:-build}" in
  windows) want+=("${windows[@]}") ;;
  test) want+=("${test[@]}" "${windows[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive

# Another program may hold the package manager's lock (an apt-get or dpkg
# started elsewhere, the daily unattended upgrades): apt-get then waits for it
# up to DEPS_LOCK_WAIT seconds instead of failing at once, and a run that
# still fails over a lock (apt-get update's lock is not waited for by every
# apt) is tried again every DEPS_LOCK_POLL seconds until that time is up.
lock_wait=${DEPS_LOCK_WAIT:-600}
lock_poll=${DEPS_LOCK_POLL:-10}
# apt-get's output goes to a log that is shown only when it fails.
apt_get() {
  local deadline=$((SECONDS + lock_wait)) log
  log=$(mktemp)
  while :; do
    if "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" >"$log" 2>&1; then
      rm -f "$log"
      return 0
    fi
    if ! grep -qi 'lock' "$log" || [ "$SECONDS" -ge "$deadline" ]; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    echo "Waiting for the package manager's lock..."
    sleep "$lock_poll"
  done
}
apt_get update
apt_get install -y --no-install-recommends "${missing[@]}"
