#!/usr/bin/env python3
"""Benchmark: hexweld end to end (with the project's debug) against nasm.

For generated routines of 1,000, 4,000 and 6,000 instructions it times
`hexweld prog out` (script, debug run, listing scan, loader) and `nasm -f bin`
of the same routine, several runs each, and prints the median times, their
ratio, the time per line, and the peak resident memory of hexweld, debug and
nasm. Then it measures the CPU that hexweld uses while the overwrite question
waits for 5 seconds on a pseudo-terminal.

Usage: bench/hexweld_bench.py [BUILD_DIR] [--runs N]    (default build/)
"""

import argparse
import os
import pty
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = (1000, 4000, 6000)
WAIT_SECONDS = 5.0
GNU_TIME = "/usr/bin/time"  # Debian package "time"

# One cycle of instructions in both syntaxes; 18 bytes for 8 lines, so 6,000
# lines stay under the 32,767 digits that the loader's string can hold.
CYCLE = [
    ("MOV AX,1234", "mov ax,0x1234"),
    ("ADD AX,BX", "add ax,bx"),
    ("INC CX", "inc cx"),
    ("MOV [0200],AX", "mov [0x200],ax"),
    ("SUB AX,5", "sub ax,5"),
    ("XOR DX,DX", "xor dx,dx"),
    ("SHL AX,1", "shl ax,1"),
    ("MOV BX,AX", "mov bx,ax"),
]


def sources(lines):
    """The DEBUG-syntax source (CR LF) and the NASM twin of `lines` instructions."""
    body = [CYCLE[k % len(CYCLE)] for k in range(lines - 1)]
    debug_src = "; generated benchmark routine\r\n"
    debug_src += "".join(d + "\r\n" for d, _ in body) + "RETF\r\n"
    nasm_src = "bits 16\ncpu 8086\norg 0\n" + "".join(n + "\n" for _, n in body) + "retf\n"
    return debug_src, nasm_src


def debug_script(lines):
    """The script hexweld hands debug for a source of `lines` kept lines."""
    body = [CYCLE[k % len(CYCLE)][0] for k in range(lines - 1)] + ["RETF"]
    script = ["a0"] + body + ["", "u0"] + ["u"] * (lines // 31) + ["q"]
    return "".join(s + "\r\n" for s in script)


def write_routine(work, lines):
    """Writes the routine of `lines` lines into `work`: prog.asm for hexweld,
    prog.nasm for nasm, script.txt for debug alone."""
    debug_src, nasm_src = sources(lines)
    with open(os.path.join(work, "prog.asm"), "w", newline="") as f:
        f.write(debug_src)
    with open(os.path.join(work, "prog.nasm"), "w") as f:
        f.write(nasm_src)
    with open(os.path.join(work, "script.txt"), "w", newline="") as f:
        f.write(debug_script(lines))


def run_timed(argv, cwd, env, stdin=subprocess.DEVNULL):
    """Runs argv; returns (wall seconds, exit status)."""
    start = time.perf_counter()
    status = subprocess.run(argv, cwd=cwd, env=env, stdin=stdin, stdout=subprocess.DEVNULL,
                            stderr=subprocess.STDOUT).returncode
    return time.perf_counter() - start, status


def peak_rss_kib(argv, cwd, env, stdin=subprocess.DEVNULL):
    """Peak resident memory of argv and the children it waits for, in KiB.

    Measured by GNU time, which starts the program from its own small process:
    a child forked from this Python process would count Python's pages too.
    """
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as report:
        subprocess.run([GNU_TIME, "-f", "%M", "-o", report.name] + argv, cwd=cwd, env=env,
                       stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT,
                       check=True)
        return int(report.read().split()[-1])


def clean_env():
    env = dict(os.environ)
    env.pop("COMSPEC", None)
    # No debug along PATH: hexweld finds the one beside itself.
    env["PATH"] = "/usr/bin:/bin"
    return env


def cpu_seconds(pid):
    """CPU time used so far by pid: from schedstat (nanoseconds) where the kernel
    has it, else from the utime and stime ticks of stat."""
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def proc_hwm_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def question_run(hexweld, workdir, env):
    """hexweld with an existing destination on a pseudo-terminal: returns
    (CPU share of one core while the question waits, hexweld's own peak RSS in
    KiB at the question, output)."""
    with open(os.path.join(workdir, "out.bas"), "w") as f:
        f.write("old\r\n")
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(workdir)
        os.execve(hexweld, [hexweld, "prog", "out"], env)
    out = b""
    deadline = time.monotonic() + 60
    while b"Overwrite (Y/N)? " not in out:
        if time.monotonic() > deadline:
            os.kill(pid, 9)
            raise RuntimeError("no overwrite question:\n" + out.decode(errors="replace"))
        ready, _, _ = select.select([master], [], [], 1.0)
        if ready:
            try:
                out += os.read(master, 4096)
            except OSError:
                break
    time.sleep(0.2)  # let it settle into its wait
    hwm = proc_hwm_kib(pid)
    t0, c0 = time.monotonic(), cpu_seconds(pid)
    time.sleep(WAIT_SECONDS)
    t1, c1 = time.monotonic(), cpu_seconds(pid)
    os.write(master, b"y")
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    os.waitpid(pid, 0)
    os.close(master)
    share = (c1 - c0) / (t1 - t0)
    return share, hwm, out.decode(errors="replace")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    hexweld = os.path.abspath(os.path.join(args.build, "bin", "hexweld"))
    debug = os.path.abspath(os.path.join(args.build, "bin", "debug"))
    nasm = shutil.which("nasm")
    for path in (hexweld, debug):
        if not os.access(path, os.X_OK):
            sys.exit(f"not built: {path} (build first: make build)")
    if not nasm:
        sys.exit("nasm not found")
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit(f"{GNU_TIME} not found (Debian package: time)")
    env = clean_env()

    rows = []
    with tempfile.TemporaryDirectory(prefix="hexweld-bench-") as tmp:
        for lines in SIZES:
            work = os.path.join(tmp, str(lines))
            os.mkdir(work)
            write_routine(work, lines)

            dest = os.path.join(work, "out.bas")
            script = os.path.join(work, "script.txt")
            hw_times, nasm_times, dbg_times = [], [], []
            for _ in range(args.runs):
                if os.path.exists(dest):
                    os.remove(dest)
                t, status = run_timed([hexweld, "prog", "out"], work, env)
                if status != 0 or not os.path.exists(dest):
                    sys.exit(f"hexweld failed on {lines} lines (exit {status})")
                hw_times.append(t)
                t, status = run_timed([nasm, "-f", "bin", "-o", "prog.bin", "prog.nasm"], work, env)
                if status != 0:
                    sys.exit(f"nasm failed on {lines} lines")
                nasm_times.append(t)
                with open(script, "rb") as f:
                    t, _ = run_timed([debug], work, env, stdin=f)
                dbg_times.append(t)
            os.remove(dest)
            tree_rss = peak_rss_kib([hexweld, "prog", "out"], work, env)
            nasm_rss = peak_rss_kib([nasm, "-f", "bin", "-o", "prog.bin", "prog.nasm"], work, env)
            with open(script, "rb") as f:
                debug_rss = peak_rss_kib([debug], work, env, stdin=f)
            with open(os.path.join(work, "out.bas"), "rb") as f:
                loader = f.read()
            digits = sum(len(l.split('"')[1]) for l in loader.decode("latin-1").split("\r\n")
                         if l.startswith(('asm$ = "', 'asm$ = asm$ + "')))
            share, hwm, _ = question_run(hexweld, work, env)
            rows.append({
                "lines": lines,
                "hexweld": statistics.median(hw_times),
                "nasm": statistics.median(nasm_times),
                "debug": statistics.median(dbg_times),
                "tree_rss": tree_rss,
                "hexweld_rss": hwm,
                "debug_rss": debug_rss,
                "nasm_rss": nasm_rss,
                "cpu": share,
                "digits": digits,
            })

    print(f"hexweld end to end against nasm -f bin, median of {args.runs} runs\n")
    head = ("lines", "digits", "hexweld ms", "nasm ms", "ratio", "us/line",
            "debug ms", "hexweld KiB", "debug KiB", "tree KiB", "nasm KiB", "idle CPU")
    print("  ".join(f"{h:>11}" for h in head))
    for r in rows:
        cells = (r["lines"], r["digits"], f"{r['hexweld'] * 1e3:.2f}", f"{r['nasm'] * 1e3:.2f}",
                 f"{r['hexweld'] / r['nasm']:.2f}", f"{r['hexweld'] / r['lines'] * 1e6:.2f}",
                 f"{r['debug'] * 1e3:.2f}", r["hexweld_rss"], r["debug_rss"], r["tree_rss"],
                 r["nasm_rss"], f"{r['cpu'] * 100:.3f}%")
        print("  ".join(f"{c:>11}" for c in cells))
    print()
    print("hexweld KiB: its own peak (VmHWM) while the overwrite question waits, after debug ran;")
    print("debug KiB: debug run alone on the same script; tree KiB: hexweld and debug together (GNU time);")
    print(f"idle CPU: share of one core used by hexweld during {WAIT_SECONDS:.0f} s of the question.")
    big = rows[-1]
    first = rows[0]
    mid = rows[1]
    # Linear growth: the added time per added line stays the same between sizes.
    slope_low = (mid["hexweld"] - first["hexweld"]) / (mid["lines"] - first["lines"])
    slope_high = (big["hexweld"] - mid["hexweld"]) / (big["lines"] - mid["lines"])
    growth = slope_high / slope_low if slope_low > 0 else float("inf")
    print(f"added time per added line: {slope_low * 1e6:.2f} us ({first['lines']} to "
          f"{mid['lines']}), {slope_high * 1e6:.2f} us ({mid['lines']} to {big['lines']}); "
          f"fixed cost of a run, extrapolated to 0 lines: "
          f"{(first['hexweld'] - slope_low * first['lines']) * 1e3:.2f} ms")
    checks = [
        (f"time at {big['lines']} lines <= 0.5 x nasm", big["hexweld"] / big["nasm"] <= 0.5,
         f"{big['hexweld'] / big['nasm']:.3f} x"),
        ("time grows linearly with the lines", 0.5 <= growth <= 1.5,
         f"added time per line {growth:.2f} x that of the smaller sizes"),
        ("hexweld peak RSS <= 5 MiB", max(r["hexweld_rss"] for r in rows) <= 5120,
         f"{max(r['hexweld_rss'] for r in rows)} KiB"),
        ("debug peak RSS <= 5 MiB", max(r["debug_rss"] for r in rows) <= 5120,
         f"{max(r['debug_rss'] for r in rows)} KiB"),
        ("idle CPU while waiting <= 1% of a core", max(r["cpu"] for r in rows) <= 0.01,
         f"{max(r['cpu'] for r in rows) * 100:.2f}%"),
    ]
    print("\ntargets:")
    for what, ok, value in checks:
        print(f"  {'met ' if ok else 'MISS'}  {what}: {value}")


if __name__ == "__main__":
    main()
