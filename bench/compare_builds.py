#!/usr/bin/env python3
"""Benchmark: two builds side by side, in one run, from their build folders.

Runs debug's command-loop benchmark (debug_bench, with the build's debug for
whole runs), the engine's instructions per second (cpu_bench) and hexweld end
to end (the routines of hexweld_bench.py, converted with the build's hexweld
and debug) for each build in turn, for several rounds, alternating which build
goes first, so that a change in the machine's load falls on both. It prints
the median of the rounds for every figure, the change from the first build to
the second, and marks a figure that is more than 5% worse. It builds nothing:
build both folders first (for example one of an older commit in a worktree of
its own, `cmake -S . -B build && cmake --build build`).

Usage: bench/compare_builds.py BEFORE_BUILD AFTER_BUILD [--rounds N] [--runs N]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hexweld_bench  # noqa: E402  (the routines and the clean environment)

WORSE_LIMIT = 0.05


def binary(build, name):
    path = os.path.abspath(os.path.join(build, "bin", name))
    if not os.access(path, os.X_OK):
        sys.exit(f"not built: {path}")
    return path


def debug_figures(build):
    """debug_bench's median times in the process and whole-run times, in ms (lower is better)."""
    out = subprocess.run([binary(build, "debug_bench"), binary(build, "debug")],
                         capture_output=True, text=True, check=True).stdout
    figures = {}
    table = None
    for line in out.splitlines():
        if line.startswith("with "):
            table = "labels" if "labels" in line else "offsets"
            continue
        cells = line.split()
        if table and len(cells) == 7 and cells[0].isdigit():
            figures[f"debug_bench {table} {cells[0]} lines, median ms"] = float(cells[2])
            figures[f"debug_bench {table} {cells[0]} lines, program ms"] = float(cells[5])
    if not figures:
        sys.exit(f"no figures in debug_bench's output:\n{out}")
    return figures


def cpu_figures(build):
    """cpu_bench's millions of instructions per second (higher is better)."""
    out = subprocess.run([binary(build, "cpu_bench")], capture_output=True, text=True,
                         check=True).stdout
    figures = {}
    for line in out.splitlines()[1:]:
        cells = line.rsplit(None, 2)
        if len(cells) == 3:
            figures[f"cpu_bench {cells[0].strip()}, engine Mi/s"] = float(cells[1])
            figures[f"cpu_bench {cells[0].strip()}, under g Mi/s"] = float(cells[2])
    if not figures:
        sys.exit(f"no figures in cpu_bench's output:\n{out}")
    return figures


def hexweld_figures(build, work, runs):
    """The median time of `hexweld prog out` for each size of routine, in ms."""
    hexweld = binary(build, "hexweld")
    binary(build, "debug")  # hexweld runs the debug beside it
    env = hexweld_bench.clean_env()
    figures = {}
    for lines in hexweld_bench.SIZES:
        folder = os.path.join(work, str(lines))
        dest = os.path.join(folder, "out.bas")
        times = []
        for _ in range(runs):
            if os.path.exists(dest):
                os.remove(dest)
            t, status = hexweld_bench.run_timed([hexweld, "prog", "out"], folder, env)
            if status != 0 or not os.path.exists(dest):
                sys.exit(f"{hexweld} failed on {lines} lines (exit {status})")
            times.append(t)
        figures[f"hexweld end to end {lines} lines, ms"] = statistics.median(times) * 1e3
    return figures


def write_sources(work):
    for lines in hexweld_bench.SIZES:
        folder = os.path.join(work, str(lines))
        os.mkdir(folder)
        debug_src, _ = hexweld_bench.sources(lines)
        with open(os.path.join(folder, "prog.asm"), "w", newline="") as f:
            f.write(debug_src)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--rounds", type=int, default=7, help="rounds of every benchmark")
    parser.add_argument("--runs", type=int, default=5,
                        help="hexweld runs per size in a round (their median counts)")
    args = parser.parse_args()
    builds = [args.before, args.after]
    for build in builds:
        for name in ("debug_bench", "cpu_bench", "hexweld", "debug"):
            binary(build, name)

    rounds = {build: [] for build in builds}
    with tempfile.TemporaryDirectory(prefix="hexweld-compare-") as tmp:
        works = {}
        for k, build in enumerate(builds):
            works[build] = os.path.join(tmp, str(k))
            os.mkdir(works[build])
            write_sources(works[build])
        for r in range(args.rounds):
            order = builds if r % 2 == 0 else builds[::-1]
            for build in order:
                figures = debug_figures(build)
                figures.update(cpu_figures(build))
                figures.update(hexweld_figures(build, works[build], args.runs))
                rounds[build].append(figures)
            print(f"round {r + 1} of {args.rounds} done", file=sys.stderr)

    names = list(rounds[args.before][0])
    width = max(len(n) for n in names)
    print(f"median of {args.rounds} rounds; before: {args.before}, after: {args.after}\n")
    print(f"{'figure':<{width}}  {'before':>10}  {'after':>10}  {'change':>8}")
    worse = []
    for name in names:
        before = statistics.median(f[name] for f in rounds[args.before])
        after = statistics.median(f[name] for f in rounds[args.after])
        change = (after - before) / before if before else 0.0
        # Times are better lower, rates (Mi/s) higher.
        slower = -change if name.endswith("Mi/s") else change
        mark = "  WORSE" if slower > WORSE_LIMIT else ""
        if mark:
            worse.append(name)
        print(f"{name:<{width}}  {before:>10.2f}  {after:>10.2f}  {change * 100:>+7.1f}%{mark}")
    print()
    if worse:
        print(f"{len(worse)} figure(s) more than {WORSE_LIMIT * 100:.0f}% worse than before")
    else:
        print(f"no figure more than {WORSE_LIMIT * 100:.0f}% worse than before")


if __name__ == "__main__":
    main()
