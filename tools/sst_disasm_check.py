#!/usr/bin/python3
"""debug's disassembler against the 8086 single-step tests captured from real hardware.

    tools/sst_disasm_check.py --tests DIR --debug build/bin/debug

DIR holds the suite's sample (8086/metadata.json and 8086/XX[.R].json.gz). For every test of
an opcode (and reg field) the metadata calls normal, debug lists the test's bytes with `u`:
the first item must take the whole instruction (prefixes included) and carry its mnemonic.
Prints each difference and `N tests, M differ`; exits 1 when any differ.
"""
import argparse
import gzip
import json
import os
import re
import subprocess
import sys

# The suite's names (NASM's) where DEBUG names the instruction otherwise.
SAME = {'JB': 'JC', 'JNB': 'JNC', 'JZ': 'JE', 'JNZ': 'JNE', 'JPE': 'JP', 'JPO': 'JNP',
        'JNBE': 'JA', 'JGE': 'JNL', 'JG': 'JNLE', 'LOOPNZ': 'LOOPNE', 'LOOPZ': 'LOOPE',
        'SAL': 'SHL', 'CALLF': 'CALL', 'JMPF': 'JMP', 'RETN': 'RET', 'INT3': 'INT'}
PREFIXES = {'LOCK', 'REP', 'REPE', 'REPNE', 'REPZ', 'REPNZ', 'ES', 'CS', 'SS', 'DS'}


def normal_files(tests_dir):
    meta = json.load(open(os.path.join(tests_dir, 'metadata.json')))['opcodes']
    for op, m in meta.items():
        if 'reg' in m:
            for r, mm in m['reg'].items():
                if mm.get('status') == 'normal':
                    yield '%s.%s.json.gz' % (op, r)
        elif m.get('status') == 'normal':
            yield '%s.json.gz' % op


def mnemonic(words):
    words = [w for w in words if w not in PREFIXES and not w.endswith(':')]
    return SAME.get(words[0], words[0]) if words else ''


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--tests', required=True, help='the folder holding 8086/')
    ap.add_argument('--debug', required=True, help="debug's program")
    a = ap.parse_args()
    d = os.path.join(a.tests, '8086')
    tests = []
    for f in normal_files(d):
        if os.path.exists(os.path.join(d, f)):
            tests += json.load(gzip.open(os.path.join(d, f)))
    # Bytes after the instruction are 90 (NOP), as in the suite.
    script = ''.join('e 100 %s\r\nu100 l1\r\n' % ' '.join('%02x' % x for x in t['bytes'] + [0x90] * 8)
                     for t in tests) + 'q\r\n'
    out = subprocess.run([a.debug], input=script.encode(), capture_output=True).stdout
    rows = [l for l in out.decode('latin-1').split('\r\n') if re.match(r'^[0-9A-F]{4}:0100 ', l)]
    if len(rows) != len(tests):
        sys.exit('%d listing lines for %d tests' % (len(rows), len(tests)))
    differ = 0
    for t, row in zip(tests, rows):
        length = len(row[10:24].strip()) // 2
        want = mnemonic(t['name'].upper().replace(',', ' ').split())
        got = mnemonic(row[24:].split())
        if length != len(t['bytes']) or got != want:
            differ += 1
            print('%s | %s | debug: %s' % (' '.join('%02X' % x for x in t['bytes']), t['name'],
                                           row[10:]))
    print('%d tests, %d differ' % (len(tests), differ))
    return 1 if differ else 0


if __name__ == '__main__':
    sys.exit(main())
