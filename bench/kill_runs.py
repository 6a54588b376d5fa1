#!/usr/bin/env python3
"""Kills hexweld with SIGKILL at random moments and says what each kill left.

Every run converts the same routine of 16,000 NOP lines (a loader of some
40 KB, so that writing it takes a while) and replaces an existing
destination after answering Y. Each run is killed after a random delay spread
over the whole length of a run, the phase it had reached is taken from its
output, and the folder is looked at:

  - the destination: the old file, the complete loader, or anything else
    (a partial destination: must never happen);
  - replacements left beside it (".out.bas.hexweld-XXXXXX");
  - temporary files left (a kill -9 leaves those; the next run replaces them).

The next run to that destination must remove a left-over replacement: after
every kill the following run checks it, and one more full run at the end
checks that nothing is left beside the destination.

With --at-loader the kills aim at the loader instead: each comes a random
time (up to as long as writing the loader takes) after the overwrite question
has appeared, so nearly every kill falls while the replacement is written,
completed or renamed.

Usage: bench/kill_runs.py [BUILD_DIR] [--kills N] [--at-loader]
       (default build/, 500 kills spread over the whole run)
"""

import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

LINES = 16000
PHASES = ("Creating temporary file", "Running DEBUG", "Getting HEX codes", "Creating .BAS file",
          "exists! Overwrite", "Deleting temporary files", "Done!")
TEMP_FILES = ("whoops.tmp", "$!temp!$.a2h", "!$temp$!.a2h", "hey!.tmp")
OLD = b"an older destination\r\n"


def left_beside(folder):
    return sorted(n for n in os.listdir(folder) if n.startswith(".out.bas.hexweld-"))


def start_run(hexweld, folder):
    """Starts hexweld prog out with Y waiting on its standard input."""
    with open(os.path.join(folder, "answer"), "wb") as f:
        f.write(b"y")
    with open(os.path.join(folder, "answer"), "rb") as answer:
        return subprocess.Popen([hexweld, "prog", "out"], cwd=folder, stdin=answer,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                env={"PATH": "/usr/bin:/bin"})


def read_to_question(p):
    """What hexweld printed up to and with the overwrite question."""
    seen = b""
    while b"Overwrite" not in seen:
        chunk = os.read(p.stdout.fileno(), 4096)
        if not chunk:
            break
        seen += chunk
    return seen


def run(hexweld, folder, kill_after=None, after_question=False):
    """Runs hexweld prog out, answering Y; kills it after `kill_after` seconds
    (counted from the overwrite question with `after_question`)."""
    p = start_run(hexweld, folder)
    early = read_to_question(p) if after_question else b""
    if kill_after is not None:
        time.sleep(kill_after)
        p.send_signal(signal.SIGKILL)
    out, _ = p.communicate()
    return p.returncode, (early + out).decode("latin-1")


def time_loader(hexweld, folder):
    """How long a run takes from the question to its end."""
    p = start_run(hexweld, folder)
    read_to_question(p)
    start = time.monotonic()
    p.communicate()
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--kills", type=int, default=500)
    parser.add_argument("--at-loader", action="store_true")
    args = parser.parse_args()
    hexweld = os.path.abspath(os.path.join(args.build, "bin", "hexweld"))

    with tempfile.TemporaryDirectory(prefix="hexweld-kills-") as folder:
        with open(os.path.join(folder, "prog.asm"), "wb") as f:
            f.write(b"nop\r\n" * LINES)
        dest = os.path.join(folder, "out.bas")
        with open(dest, "wb") as f:
            f.write(OLD)
        status, out = run(hexweld, folder)
        if status != 0:
            sys.exit("the conversion itself fails:\n" + out)
        with open(dest, "rb") as f:
            loader = f.read()
        durations = []
        for _ in range(5):
            start = time.monotonic()
            run(hexweld, folder)
            durations.append(time.monotonic() - start)
        span = max(durations) * 1.1
        if args.at_loader:
            span = max(time_loader(hexweld, folder) for _ in range(5))

        phases = {}
        results = {"old destination": 0, "complete loader": 0, "partial destination": 0}
        beside_after_kill = 0
        not_removed_by_next = 0
        temp_left = 0
        ended_before_kill = 0
        for _ in range(args.kills):
            with open(dest, "wb") as f:
                f.write(OLD)
            status, out = run(hexweld, folder, random.uniform(0, span), args.at_loader)
            if status != -signal.SIGKILL:
                ended_before_kill += 1
            reached = "started"
            for phase in PHASES:
                if phase in out:
                    reached = phase
            phases[reached] = phases.get(reached, 0) + 1
            with open(dest, "rb") as f:
                got = f.read()
            results["old destination" if got == OLD else
                    "complete loader" if got == loader else "partial destination"] += 1
            if left_beside(folder):
                beside_after_kill += 1
                # The next run to this destination removes it.
                with open(dest, "wb") as f:
                    f.write(OLD)
                run(hexweld, folder)
                if left_beside(folder):
                    not_removed_by_next += 1
            if any(os.path.exists(os.path.join(folder, t)) for t in TEMP_FILES):
                temp_left += 1
        run(hexweld, folder)
        final_beside = left_beside(folder)

    print(f"{args.kills} kills spread over {span * 1000:.1f} ms "
          f"{'after the question' if args.at_loader else 'from the start'} (a run takes "
          f"{min(durations) * 1000:.0f}-{max(durations) * 1000:.0f} ms); "
          f"{ended_before_kill} runs had ended before their kill")
    print("last phase shown before the kill:")
    for phase in ("started",) + PHASES:
        if phase in phases:
            print(f"  {phases[phase]:5d}  {phase}")
    for name, count in results.items():
        print(f"destination: {name:20s} {count:5d}")
    print(f"a replacement left beside the destination: {beside_after_kill}")
    print(f"  of those not removed by the next run:    {not_removed_by_next}")
    print(f"temporary files left in the folder (kill -9 cannot clean up): {temp_left}")
    print(f"left beside the destination after a final run: {len(final_beside)}")
    return 1 if results["partial destination"] or not_removed_by_next or final_beside else 0


if __name__ == "__main__":
    sys.exit(main())
