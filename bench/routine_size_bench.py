#!/usr/bin/env python3
"""Benchmark: hexweld against nasm at the sizes of real routines.

For generated routines of 1, 30, 500 and 7,000 lines (straight-line
instructions, as hexweld_bench.py makes them; 7,000 lines come near the 16 KiB
of code a loader holds) it times, side by side in one run and in the system's
temporary folder, `hexweld prog out` end to end (script, debug, listing,
loader) with out.bas a link to /dev/null (a device: no question, no rename), `nasm -f bin` on the same routine, debug
alone on the script hexweld writes for it, and a static program that does
nothing (the floor of starting a program here). Each figure is the median wall
time of RUNS runs; the timer (spawn_timer) starts every command once per run,
in turn.

Usage: bench/routine_size_bench.py [BUILD_DIR] [--runs N]    (default build/)
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hexweld_bench import clean_env, write_routine  # noqa: E402

SIZES = (1, 30, 500, 7000)
# hexweld / nasm at most, per size.
TARGETS = {1: 1.0, 30: 0.9, 7000: 0.35}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=41)
    args = parser.parse_args()
    binary = lambda name: os.path.abspath(os.path.join(args.build, "bin", name))
    hexweld, debug, timer, floor = (binary(n) for n in ("hexweld", "debug", "spawn_timer",
                                                        "do_nothing"))
    nasm = shutil.which("nasm")
    for path in (hexweld, debug, timer, floor):
        if not os.access(path, os.X_OK):
            sys.exit(f"not built: {path} (build first: make build)")
    if not nasm:
        sys.exit("nasm not found")
    env = clean_env()

    rows = []
    with tempfile.TemporaryDirectory(prefix="hexweld-sizes-") as tmp:
        for lines in SIZES:
            work = os.path.join(tmp, str(lines))
            os.mkdir(work)
            write_routine(work, lines)
            os.symlink("/dev/null", os.path.join(work, "out.bas"))
            argv = [timer, str(args.runs),
                    hexweld, "prog", "out", ";",
                    nasm, "-f", "bin", "-o", "prog.bin", "prog.nasm", ";",
                    "<script.txt", debug, ";",
                    floor]
            out = subprocess.run(argv, cwd=work, env=env, check=True, capture_output=True,
                                 text=True).stdout.split()
            hw, ns, dbg, nothing = (float(x) / 1000 for x in out)
            rows.append((lines, hw, ns, dbg, nothing))

    print(f"hexweld end to end (to /dev/null) against nasm -f bin, median of {args.runs} "
          "runs side by side\n")
    head = ("lines", "hexweld ms", "nasm ms", "ratio", "debug ms", "floor ms")
    print("  ".join(f"{h:>10}" for h in head))
    for lines, hw, ns, dbg, nothing in rows:
        cells = (lines, f"{hw:.2f}", f"{ns:.2f}", f"{hw / ns:.2f}", f"{dbg:.2f}", f"{nothing:.2f}")
        print("  ".join(f"{c:>10}" for c in cells))
    print("\ndebug ms: debug alone on the script hexweld writes; floor ms: a static program that "
          "does nothing.")
    print("\ntargets:")
    for lines, hw, ns, _, _ in rows:
        if lines in TARGETS:
            ok = hw / ns <= TARGETS[lines]
            print(f"  {'met ' if ok else 'MISS'}  hexweld/nasm at {lines} lines <= "
                  f"{TARGETS[lines]}: {hw / ns:.2f}")


if __name__ == "__main__":
    main()
