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

With --instructions it also counts, under valgrind's callgrind, the machine
instructions each build's programs execute for the same work, which the
machine's load does not change: debug assembling and listing a script of
5,000 lines (per line), debug's engine under "g" (per 8086 instruction) and
hexweld end to end on 4,000 lines (with the debug it starts).

Usage: bench/compare_builds.py BEFORE_BUILD AFTER_BUILD [--rounds N] [--runs N]
                               [--instructions]
"""

import argparse
import os
import re
import shutil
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


# debug_bench's lines, for the script the instruction count assembles.
SCRIPT_LINES = [
    "mov ax,1234", "add bx,+5", "nop", "jmp 0", "int 21", "mov [bx+si+2],al", "push ax",
    "pop ax", "rep movsb", "db 1,2", "in al,dx", "shl ax,1", "inc si", "xor ax,ax",
    "mov ax,es:[bx]", "cmp al,41", "lodsb", "call 0", "test al,80", "dec cx", "mov dl,[bp+di]",
    "out dx,al", "cld", "xchg ax,bx", "les di,[bx]", "sub sp,8", "ret", "lea si,[bx+4]",
    "adc cl,dh", "cbw",
]
ASSEMBLED_LINES = 5000
# MOV CX,FFFF, then INC AX / ADD BX,AX / XOR DX,BX / LOOP 65,535 times, then INT 3.
ENGINE_SCRIPT = "a100\nmov cx,ffff\ninc ax\nadd bx,ax\nxor dx,bx\nloop 103\nint 3\n\ng\nq\n"
ENGINE_STEPS = 1 + 4 * 0xFFFF + 1
HEXWELD_LINES = 4000


def callgrind(argv, stdin_text, cwd, children=False):
    """The machine instructions `argv` (and with `children` the programs it
    starts) executed, as callgrind counts them."""
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]
    if children:
        command.append("--trace-children=yes")
    p = subprocess.run(command + argv, input=stdin_text, capture_output=True, text=True,
                       cwd=cwd, env=hexweld_bench.clean_env())
    counts = [int(n.replace(",", "")) for n in re.findall(r"Collected : ([\d,]+)", p.stderr)]
    if not counts:
        sys.exit(f"callgrind counted nothing for {argv}:\n{p.stderr}")
    return sum(counts)


def instruction_figures(build, work):
    debug = binary(build, "debug")
    script = "a0\n" + "".join(SCRIPT_LINES[i % len(SCRIPT_LINES)] + "\n"
                              for i in range(ASSEMBLED_LINES))
    script += "\nu0\n" + "u\n" * (ASSEMBLED_LINES // 31) + "q\n"
    idle = callgrind([debug], "q\n", work)
    folder = os.path.join(work, str(HEXWELD_LINES))
    if os.path.exists(os.path.join(folder, "out.bas")):
        os.remove(os.path.join(folder, "out.bas"))
    return {
        "debug a/u, instructions per line":
            (callgrind([debug], script, work) - idle) / ASSEMBLED_LINES,
        "debug g, instructions per 8086 instruction":
            (callgrind([debug], ENGINE_SCRIPT, work) - idle) / ENGINE_STEPS,
        f"hexweld end to end {HEXWELD_LINES} lines, million instructions":
            callgrind([binary(build, "hexweld"), "prog", "out"], "", folder, children=True) / 1e6,
    }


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
    parser.add_argument("--instructions", action="store_true",
                        help="also count the instructions executed, under callgrind")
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
        counted = {}
        if args.instructions:
            if not shutil.which("valgrind"):
                sys.exit("--instructions needs valgrind (Debian package: valgrind)")
            for build in builds:
                counted[build] = instruction_figures(build, works[build])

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
    if counted:
        print(f"\ninstructions executed (callgrind; one run, the same on any load)\n")
        names = list(counted[args.before])
        width = max(len(n) for n in names)
        print(f"{'figure':<{width}}  {'before':>10}  {'after':>10}  {'change':>8}")
        for name in names:
            before, after = counted[args.before][name], counted[args.after][name]
            change = (after - before) / before
            mark = "  WORSE" if change > WORSE_LIMIT else ""
            if mark:
                worse.append(name)
            print(f"{name:<{width}}  {before:>10.1f}  {after:>10.1f}  {change * 100:>+7.1f}%{mark}")
    print()
    if worse:
        print(f"{len(worse)} figure(s) more than {WORSE_LIMIT * 100:.0f}% worse than before")
    else:
        print(f"no figure more than {WORSE_LIMIT * 100:.0f}% worse than before")


if __name__ == "__main__":
    main()
