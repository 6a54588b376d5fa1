#!/usr/bin/python3
"""Records what the real DEBUG (MS-DOS 2, MIT licence) does, as vector tables for debug's tests.

    tools/realdebug_vectors.py --oracle DIR --debug build/bin/debug

DIR holds DEBUG.COM with minidos.py (a small DOS on Unicorn that runs it) and compare.py (its
sweep of DEBUG lines and the lines where debug must not copy DEBUG). Writes:

  debug/testdata/realdebug_lines.txt    every sweep line: where it is assembled, the line, the
                                        real DEBUG's bytes, and debug's bytes where they differ
  debug/testdata/realdebug_listing.txt  the real DEBUG's `u` text of every 8087 encoding class,
                                        and the bytes it assembles that text to

The tables are facts about DEBUG's behaviour, read off its output; `make test` reads only them.
The debug column for a line DEBUG rejects is debug's output when the tables were made: review
its diff when regenerating.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TESTDATA = os.path.join(ROOT, 'debug', 'testdata')

# Lines beyond the sweep: spellings found in real DEBUG scripts, and forms the tests lean on.
EXTRA = [('100', l) for l in (
    'retf 0008h', 'retf 8h', 'push ax,', 'pop ds,', 'int 21h,', 'mov ax,bx,',
    'mov [word bp-04],0001', 'mov [byte bx],1', 'mov ax,[word bx+si]', 'inc [byte bx]',
    'mov [word 1234],5', 'mov word ptr [bp-04],0001', 'mov ax,[bp+00]', 'mov ax,[bx+0000]',
    'mov ax,[bx+si+0000]', 'mov ax,[si+00]', 'mov al,[di+0]', 'lea bx,[bp+di+0]',
    'xor cx,0003', 'xor cx,3', 'or ax,1', 'and bx,ff', 'add cx,3', 'sub cx,3', 'cmp cx,-1',
    'adc cx,7f', 'sbb cx,ff80', 'and byte ptr [bx],3', 'xor word ptr [bx+si+00],1',
    'es: cs: ss: ds: nop', 'es: es:', 'cs: lock rep movsb', 'lock es: inc word ptr [bx]',
    'rep es: cmpsb', 'cs: rep stosw', 'es: mov ax,[bx]', 'pop cs', 'push cs',
    "dw 'a'", "dw 'abc'", 'dw "ab","cd"', "db 'Hello',0d,0a,'$'", 'db 1,2,3,4,5,6,7',
    'db 1,2,3,4,5,6,7,8', "dw 1234,'x'", 'mov al,0ah', 'mov ax,0ffffh', 'mov ax,[12h]',
    'int3 ', 'INT3', 'RETN', 'retf 0', 'ret 2h', 'mov al,41h', 'cmp al,0dh', 'jmp 0182h',
    'fld st', 'fld st(0)', 'fxch st', 'fstp st(1)', 'fld dword ptr [bp-04]',
    'fstp qword ptr [bx+si+08]', 'fild word ptr [bx]', 'fistp dword ptr [di]',
    'fild qword ptr [bp+10]', 'fbld tbyte ptr [1234]', 'fld tbyte ptr [bp+di+7f]',
    'fmul st,st(7)', 'fdivr st(2),st', 'fsubrp st(3),st', 'fcompp', 'fnop', 'fldcw [1234]',
    'fstsw [bp+02]', 'fstcw word ptr [bx]', 'fldcw word ptr [bx]', 'fldenv [bp+si]',
    'fcompp st(1)', 'fadd st(1),st(0)', 'fadd st(0),st(1)', 'fxch st(0)', 'faddp st,st(1)',
    'fld word ptr [bx]', 'fild [bx]', 'fstsw ax', 'fsave word ptr [bx]')]
# A size word before an immediate or a displacement: DEBUG takes it and assembles the short form.
EXTRA += [('100', l) for l in ('add bx,word 5', 'cmp di,word ffff', 'add word ptr [bx],word 5')]
# Encodings the assembler would write shorter, as debug lists them: LONG before the long part.
LONG_FORMS = {
    'add bx,long 0005': '81C30500', 'cmp di,long ffff': '81FFFFFF',
    'add word ptr [bx+long 0005],long fffb': '81870500FBFF', 'mov ax,[bx+long 0005]': '8B870500',
    'mov ax,[bx+si+long 0000]': '8B800000', 'mov ax,[bp+long fffb]': '8B86FBFF',
    'mov ax,[long 1234]': '8B063412', 'mov [long 1234],al': '88063412',
    'mov al,cs:[long 1234]': '2E8A063412', 'add long al,05': '80C005',
    'add long ax,1234': '81C03412', 'add long ax,long 0005': '81C00500',
    'or long ax,0005': '81C80500', 'test long al,05': 'F6C005', 'test long ax,1234': 'F7C03412',
    'mov long bl,12': 'C6C312', 'mov long cx,1234': 'C7C13412', 'inc long ax': 'FFC0',
    'dec long di': 'FFCF', 'push long dx': 'FFF2', 'pop long bx': '8FC3',
    'xchg long cx,ax': '87C1', 'xchg long ax,cx': '87C8', 'int long 03': 'CD03',
    'fld dword ptr [bx+long 0005]': 'D9870500', 'mov ax,long [bx+5]': '8B870500',
    'mov ax,long [bx]': '8B870000',
}
EXTRA += [('100', l) for l in LONG_FORMS]
# Jumps and calls in the segment a SEG:OFF address names.
EXTRA += [('1000:100', l) for l in (
    'jmp 1000:181', 'jmp 1000:100', 'jmp 1000:8000', 'call 1000:100', 'call far 1000:182',
    'jz 1000:120', 'loop 1000:110', 'jmp near 1000:182', 'jmp 1001:172', 'jmp short 1000:120',
    'jmp far 1000:102', 'call 2000:100', 'jz 2000:120', 'call near 1000:182')]

# Lines the real DEBUG rejects that debug takes, with the bytes they say: numbers with an H
# suffix wherever a number stands, the no-wait spellings of the 8087 control instructions
# (DEBUG adds no WAIT to any), ST for the register ST(0), the operand DEBUG's listing writes
# after FCOMPP, a NEAR jump to an address in the current segment.
EXTENDED = {
    'mov ax,1234h': 'B83412', 'out 43h,al': 'E643', 'jmp 181h': 'EB7F', 'call 181h': 'E87E00',
    'db 12h': '12', 'mov ax,[1234h]': 'A13412', 'mov al,0ah': 'B00A', 'mov ax,0ffffh': 'B8FFFF',
    'mov ax,[12h]': 'A11200', 'mov al,41h': 'B041', 'cmp al,0dh': '3C0D', 'jmp 0182h': 'E97F00',
    'fninit': 'DBE3', 'fnclex': 'DBE2', 'fneni': 'DBE0', 'fndisi': 'DBE1',
    'fnstcw word ptr [bx]': 'D93F', 'fnstsw word ptr [bx]': 'DD3F', 'fnstenv [bx]': 'D937',
    'fnsave [bx]': 'DD37', 'fld st': 'D9C0', 'fxch st': 'D9C8', 'fcompp st(1)': 'DED9',
    'jmp near 1000:182': 'E97F00', 'call near 1000:182': 'E87F00',
}
EXTENDED.update(LONG_FORMS)


def cases_of(compare):
    return [('sweep', at, l) for at, l in compare.sweep()] + [('extra', at, l) for at, l in EXTRA]


def outcome_text(o):
    kind, b = o
    if kind == 'ok':
        return ''.join('%02X' % x for x in b) if b else 'none'
    if kind == 'reject':
        return 'reject'
    raise SystemExit('no result: %r' % (o,))


def run_lines(compare, cases, debug):
    real, ours = [], []
    for i in range(0, len(cases), compare.BATCH):
        batch = cases[i:i + compare.BATCH]
        rt, rerr = compare.real_batch(batch, None, '2.0')
        ot, oerr = compare.ours_batch(batch, debug)
        if rerr or oerr:
            raise SystemExit('run failed: %s %s' % (rerr, oerr))
        real += compare.outcomes(rt, batch)
        ours += compare.outcomes(ot, batch)
    return real, ours


def write_lines(compare, cases, real, ours):
    out = ['# The real DEBUG (MS-DOS 2.10) assembling one line: address | line | its bytes',
           '# ("reject": "^ Error"; "none": no bytes) [| what debug does instead | why].',
           '# Without a fourth field debug must do what DEBUG does. A fourth field "reject"',
           '# or bytes: DEBUG assembles something the line does not say, or two items on one',
           '# line, or rejects a line debug takes (an extension); debug does the fourth field.',
           '# Recorded by tools/realdebug_vectors.py; the lines are its sweep of DEBUG syntax.']
    seen = set()
    for (_, at, line), r, o in zip(cases, real, ours):
        if (at, line) in seen:
            continue
        seen.add((at, line))
        key = compare.policy_key(line)
        fields = [at.upper().rjust(8), line, outcome_text(r)]
        if key in compare.MAY_REJECT and r[0] == 'ok':
            fields += ['reject', compare.MAY_REJECT[key]]
        elif key in compare.DIFFERENT and r[0] == 'ok':
            fields += [outcome_text(o), compare.DIFFERENT[key]]
        elif r[0] == 'reject' and key in EXTENDED:
            fields += [EXTENDED[key], 'extension']
        elif r[0] == 'reject' and o[0] == 'ok':
            fields += [outcome_text(o), 'extension']
        if '|' in line:
            raise SystemExit('a line holds "|": %r' % line)
        out.append(' | '.join(fields))
    with open(os.path.join(TESTDATA, 'realdebug_lines.txt'), 'w', newline='\n') as f:
        f.write('\n'.join(out) + '\n')


def fpu_encodings():
    """Every 8087 opcode with each register operand, each memory class at [BX], and a few
    other addressing forms."""
    enc = []
    for op in range(0xD8, 0xE0):
        enc += [bytes([op, reg << 3 | 7]) for reg in range(8)]
        enc += [bytes([op, m]) for m in range(0xC0, 0x100)]
    enc += [bytes.fromhex(h) for h in ('D9467F', 'DD863412', 'D9063412', 'DF6EFE', 'DB2E3412',
                                       'DA4001', 'DE0E3412', 'D93C', 'DD7E02')]
    return enc


LISTED = re.compile(r'^[0-9A-F]{4}:0200 ([0-9A-F]+)(?: +(.*?))?\s*$')


def listing_of(minidos, encodings):
    script = ''.join('e 200 %s\r\nu200 l%x\r\n' % (' '.join('%02x' % b for b in e), len(e))
                     for e in encodings) + 'q\r\n'
    text = minidos.run_debug(script.encode(), '2.0', None, max_insns=200_000_000).decode('latin-1')
    rows = [LISTED.match(l.rstrip('\r')) for l in text.split('\n')]
    rows = [m for m in rows if m]
    if len(rows) != len(encodings):
        raise SystemExit('listing: %d rows for %d encodings' % (len(rows), len(encodings)))
    result = []
    for e, m in zip(encodings, rows):
        if bytes.fromhex(m.group(1)) != e:
            raise SystemExit('listing out of step at %s' % e.hex())
        words = (m.group(2) or '').split(None, 1)
        result.append((e, words[0] if words else '', words[1] if len(words) > 1 else ''))
    return result


R16 = 'AX CX DX BX SP BP SI DI'.split()
DOUBLED = re.compile(r'^([0-9A-F]{2},\[[^\]]*\]).+$')


def esc_text(e, mn, ops):
    """debug's text where DEBUG lists nothing (undefined register forms) or an ESC operand
    with a second one run into it: the ESC form, which assembles to the same bytes."""
    if not mn:
        return 'ESC %02X,%s' % ((e[0] & 7) << 3 | (e[1] >> 3 & 7), R16[e[1] & 7])
    m = DOUBLED.match(ops)
    if mn == 'ESC' and m:
        return 'ESC ' + m.group(1)
    return None


def write_listing(compare, minidos, listed):
    texts = [(mn + ' ' + ops).strip() for _, mn, ops in listed]
    cases = [('listing', '100', t) for t in texts]
    real = []
    for i in range(0, len(cases), compare.BATCH):
        batch = cases[i:i + compare.BATCH]
        rt, rerr = compare.real_batch(batch, None, '2.0')
        if rerr:
            raise SystemExit(rerr)
        real += compare.outcomes(rt, batch)
    out = ['# The real DEBUG (MS-DOS 2.10) listing 8087 code with `u`: bytes | mnemonic |',
           '# operands | the bytes DEBUG assembles that text to ("reject": it does not)',
           "# [| debug's text instead, where DEBUG lists no mnemonic or a malformed operand].",
           '# Recorded by tools/realdebug_vectors.py.']
    for (e, mn, ops), r in zip(listed, real):
        fields = [e.hex().upper(), mn, ops, outcome_text(r) if mn else 'reject']
        own = esc_text(e, mn, ops)
        if own:
            fields.append(own)
        out.append(' | '.join(fields))
    with open(os.path.join(TESTDATA, 'realdebug_listing.txt'), 'w', newline='\n') as f:
        f.write('\n'.join(out) + '\n')


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--oracle', required=True, help='folder of DEBUG.COM, minidos.py, compare.py')
    ap.add_argument('--debug', required=True, help="debug's program, for its column")
    a = ap.parse_args()
    sys.path.insert(0, a.oracle)
    import compare
    import minidos
    cases = cases_of(compare)
    real, ours = run_lines(compare, cases, a.debug)
    write_lines(compare, cases, real, ours)
    write_listing(compare, minidos, listing_of(minidos, fpu_encodings()))


if __name__ == '__main__':
    main()
