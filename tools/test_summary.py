#!/usr/bin/env python3
"""Runs ctest and prints its report without the line per passing test.

Usage: tools/test_summary.py ctest ARGS...

What stays: ctest's first line, every failing test with its output (given
--output-on-failure), and the closing summary; in the summary's list of tests
that did not run, each skipped test carries the reason it gave (the text after
GoogleTest's "Skipped", read from ctest's log of the run). The exit status is
ctest's.
"""

import os
import re
import subprocess
import sys

PROGRESS = [
    re.compile(r"^\s*Start\s+\d+: "),
    re.compile(r"^\s*\d+/\d+ Test\s+#\d+: .*[\s.](Passed|\*\*\*Skipped)\s+[\d.]+ sec$"),
    re.compile(r"^Internal ctest changing into directory: "),
]
NOT_RUN = "The following tests did not run:"
NOT_RUN_LINE = re.compile(r"^(\s*\d+ - )(.+) \(Skipped\)$")


def test_dir(args):
    for i, arg in enumerate(args):
        if arg == "--test-dir" and i + 1 < len(args):
            return args[i + 1]
        if arg.startswith("--test-dir="):
            return arg.split("=", 1)[1]
    return "."


def skip_reasons(log_path):
    """Each skipped test's reason, by its ctest name, from ctest's LastTest.log."""
    reasons = {}
    try:
        with open(log_path, errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return reasons
    name = None
    for i, line in enumerate(lines):
        m = re.match(r"^\d+/\d+ Test: (.+)$", line)
        if m:
            name = m.group(1)
            continue
        if name and line.endswith(": Skipped"):
            reason = []
            for follow in lines[i + 1:]:
                if follow.startswith("[  SKIPPED ]") or follow == "<end of output>":
                    break
                reason.append(follow.strip())
            reasons.setdefault(name, " ".join(r for r in reason if r))
    return reasons


def main():
    command = sys.argv[1:]
    if not command:
        sys.exit(__doc__)
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            errors="replace")
    held = []  # the list of tests that did not run, printed once their reasons are known
    for raw in proc.stdout:
        line = raw.rstrip("\n")
        if held or line.startswith(NOT_RUN):
            held.append(line)
            continue
        if any(p.match(line) for p in PROGRESS):
            continue
        print(line, flush=True)
    status = proc.wait()
    if held:
        reasons = skip_reasons(os.path.join(test_dir(command[1:]), "Testing", "Temporary",
                                            "LastTest.log"))
        for line in held:
            m = NOT_RUN_LINE.match(line)
            if m and reasons.get(m.group(2)):
                line = f"{m.group(1)}{m.group(2)} (Skipped: {reasons[m.group(2)]})"
            print(line)
    sys.exit(status)


if __name__ == "__main__":
    main()
