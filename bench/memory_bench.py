#!/usr/bin/env python3
"""Peak memory and time of hexweld on very large sources.

Sources of 100 MB and 1 GB, one made of `nop` lines and one of comment lines,
are generated in a temporary folder (and deleted after each run). Each is
converted with `/usr/bin/time -v hexweld prog out`, and the peak resident
set size and the elapsed time are printed with the time per megabyte. A source
of more than 16,383 kept lines ends in error 5 as soon as the next kept line
is read, so a `nop` source stops early; a comment source is read to its end
(nothing of it is kept), so its time grows with its size. A third source of
16,000 lines of 30,000 characters each, every one rejected by DEBUG (`nop`,
blanks, then an operand NOP takes none), makes the rejection report name every
line with its text and a caret under its end: about 960 MB of report, which is
printed as it is made. Then debug itself reads one input line of each size
(NUL bytes with no line end until the last, then `q`): it keeps no more than
its line limit of that line, drops it with a message and quits. The bound
checked is 16 MiB of peak RSS for every run.

Usage: bench/memory_bench.py [BUILD_DIR] [--sizes MB,MB]   (default build/, 100,1000)
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

GNU_TIME = "/usr/bin/time"  # Debian package "time"
LIMIT_KIB = 16 * 1024
KINDS = {"nop lines": b"nop\r\n", "comment lines": b"; a comment line\r\n"}
# Every line kept and rejected, each as long as 30,000 characters.
REJECTED_LINE = b"nop" + b" " * 29996 + b"x\r\n"
REJECTED_LINES = 16000


def generate(path, line, megabytes):
    block = line * (1024 * 1024 // len(line))
    with open(path, "wb") as f:
        written = 0
        while written < megabytes * 1000 * 1000:
            f.write(block)
            written += len(block)
    return os.path.getsize(path)


def measure(hexweld, folder):
    """Peak RSS in KiB, seconds, and what the run ended in. The console output
    goes to a file (a rejection report can be far larger than memory should
    hold) and is read back a line at a time."""
    console = os.path.join(folder, "console.txt")
    with open(console, "wb") as out:
        p = subprocess.run([GNU_TIME, "-v", hexweld, "prog", "out"], cwd=folder,
                           stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE,
                           text=True, env={"PATH": os.path.dirname(hexweld) + ":/usr/bin:/bin"})
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr).group(1))
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): ([\d:.]+)", p.stderr).group(1)
    seconds = 0.0
    for part in wall.split(":"):
        seconds = seconds * 60 + float(part)
    code, rejected = None, 0
    with open(console, "rb") as f:
        for line in f:
            if line.startswith(b"Line ") and b" rejected by DEBUG: " in line:
                rejected += 1
            found = re.search(rb"QB error # (\d+)", line)
            code = code or (found and found.group(1).decode())
    if code:
        outcome = f"error {code}"
    elif rejected:
        outcome = f"{rejected:,d} lines rejected"
    else:
        outcome = "converted" if p.returncode == 0 else "failed"
    return rss, seconds, outcome


def measure_debug(debug, folder, megabytes):
    """Peak RSS in KiB and seconds of debug reading one line of `megabytes`."""
    path = os.path.join(folder, "input.txt")
    generate(path, b"\0" * 4096, megabytes)
    with open(path, "ab") as f:
        f.write(b"\nq\n")
    size = os.path.getsize(path)
    with open(path, "rb") as given:
        p = subprocess.run([GNU_TIME, "-v", debug], cwd=folder, stdin=given,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    stderr = p.stderr.decode()
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", stderr).group(1))
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): ([\d:.]+)", stderr).group(1)
    seconds = 0.0
    for part in wall.split(":"):
        seconds = seconds * 60 + float(part)
    outcome = "dropped" if b"Line too long (" in p.stdout else "kept?"
    return size, rss, seconds, outcome


def row(name, size, rss, seconds, outcome):
    print(f"{name:28s} {size:14,d} {rss / 1024:7.1f} MiB "
          f"{seconds:8.2f}s {seconds * 1000 / (size / 1e6):8.3f}  {outcome}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--sizes", default="100,1000")
    args = parser.parse_args()
    hexweld = os.path.abspath(os.path.join(args.build, "bin", "hexweld"))
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit(f"{GNU_TIME} is missing (Debian package 'time')")
    sizes = [int(s) for s in args.sizes.split(",")]

    print(f"{'source':28s} {'bytes':>14s} {'peak RSS':>10s} {'time':>9s} {'ms/MB':>8s}  outcome")
    over = False
    for kind, line in KINDS.items():
        for mb in sizes:
            with tempfile.TemporaryDirectory(prefix="hexweld-memory-") as folder:
                size = generate(os.path.join(folder, "prog.asm"), line, mb)
                rss, seconds, outcome = measure(hexweld, folder)
            over = over or rss > LIMIT_KIB
            row(f"{kind}, {mb} MB", size, rss, seconds, outcome)
    with tempfile.TemporaryDirectory(prefix="hexweld-memory-") as folder:
        with open(os.path.join(folder, "prog.asm"), "wb") as f:
            for _ in range(REJECTED_LINES):
                f.write(REJECTED_LINE)
        size = os.path.getsize(os.path.join(folder, "prog.asm"))
        rss, seconds, outcome = measure(hexweld, folder)
    over = over or rss > LIMIT_KIB
    row("rejected 30,000-char lines", size, rss, seconds, outcome)
    debug = os.path.join(os.path.dirname(hexweld), "debug")
    for mb in sizes:
        with tempfile.TemporaryDirectory(prefix="hexweld-memory-") as folder:
            size, rss, seconds, outcome = measure_debug(debug, folder, mb)
        over = over or rss > LIMIT_KIB
        row(f"debug, one line of {mb} MB", size, rss, seconds, outcome)
    print(f"bound: {LIMIT_KIB // 1024} MiB peak RSS: {'exceeded' if over else 'kept'}")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
