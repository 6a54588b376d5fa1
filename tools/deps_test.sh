#!/usr/bin/env bash
# Runs tools/deps.sh against stand-ins for dpkg-query, sudo and apt-get: every
# package counts as missing, and apt-get fails as it does while another
# program holds the package manager's lock. deps.sh must pass the lock
# timeout to apt-get, try again over a held lock, and give up on other errors.
set -euo pipefail
deps=$(cd "$(dirname "$0")" && pwd)/deps.sh
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin"
cat >"$dir/bin/dpkg-query" <<'X'
#!/bin/sh
echo "unknown ok not-installed"
X
cat >"$dir/bin/sudo" <<'X'
#!/bin/sh
exec "$@"
X
# apt-get: logs its arguments and talks as apt-get does; fails over the lock
# while $dir/held-N exists for its N-th run, with another error when
# $dir/broken exists.
cat >"$dir/bin/apt-get" <<X
#!/bin/sh
n=\$(( \$(cat "$dir/runs" 2>/dev/null || echo 0) + 1 ))
echo \$n >"$dir/runs"
echo "\$*" >>"$dir/log"
echo "Reading package lists..."
if [ -e "$dir/held-\$n" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
if [ -e "$dir/broken" ]; then echo "E: Unable to locate package" >&2; exit 100; fi
exit 0
X
chmod +x "$dir/bin/"*
run() { PATH="$dir/bin:$PATH" DEPS_LOCK_POLL=0 "$deps" build >"$dir/out" 2>&1; }
fail() { echo "FAIL: $*"; cat "$dir/log" "$dir/out" 2>/dev/null; exit 1; }

# The lock is held for the first update and the first install.
touch "$dir/held-1" "$dir/held-3"
run || fail "deps.sh gave up over a held lock"
[ "$(cat "$dir/runs")" = 4 ] || fail "expected two tries each of update and install"
while read -r line; do
  case "$line" in
    "-o DPkg::Lock::Timeout=600 update" | \
      "-o DPkg::Lock::Timeout=600 install -y --no-install-recommends cmake make g++ libgtest-dev libgmock-dev pkg-config libedit-dev zlib1g-dev") ;;
    *) fail "unexpected apt-get call: $line" ;;
  esac
done <"$dir/log"
grep -q "Waiting for the package manager's lock..." "$dir/out" || fail "no waiting message"
# What apt-get says is shown only when it fails.
if grep -q "Reading package lists" "$dir/out"; then fail "apt-get's talk shown although it worked"; fi

# Another error ends the run at once, with apt-get's message.
rm -f "$dir/runs" "$dir/log" "$dir/held-"*
touch "$dir/broken"
if run; then fail "deps.sh succeeded although apt-get failed"; fi
[ "$(cat "$dir/runs")" = 1 ] || fail "an error that is not the lock was tried again"
grep -q "Unable to locate package" "$dir/out" || fail "apt-get's message is not shown"
grep -q "Reading package lists" "$dir/out" || fail "apt-get's output is not shown on failure"

# A lock held past the time allowed ends the run.
rm -f "$dir/runs" "$dir/log" "$dir/broken"
touch "$dir/held-1" "$dir/held-2" "$dir/held-3"
if PATH="$dir/bin:$PATH" DEPS_LOCK_POLL=0 DEPS_LOCK_WAIT=0 "$deps" build >"$dir/out" 2>&1; then
  fail "deps.sh succeeded although the lock stayed held"
fi
[ "$(cat "$dir/runs")" = 1 ] || fail "tried again after the time allowed"
echo "deps.sh waits for the lock and stops on other errors"
