#!/usr/bin/python3
"""Records whole sessions of the real DEBUG (MS-DOS 2, MIT licence) as golden data for debug's tests.

    tools/realdebug_sessions.py --oracle DIR

DIR holds DEBUG.COM with minidos.py (a small DOS on Unicorn that runs it, python3-unicorn).
Each session below is run with its input redirected from a file of CR LF lines, as
`debug < script` under DOS, and its output is written to

  debug/testdata/realdebug_sessions.txt

as "< input" and "> output" lines in C escapes (\\r \\n \\b \\t \\xHH), one pair per session.
The sessions try `e` without a list: the old value, hex digits (a third one refused), Space
to the next byte (a new line every 8 bytes), "-" back one byte, Enter to end, Backspace and
Rubout, characters that are refused, and the offsets wrapping at the segment's ends.
"""
import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, 'debug', 'testdata', 'realdebug_sessions.txt')

# The lines of each session, without their line ends; each ends with "q".
SESSIONS = [
    ['e 200', '12 34-56 ', 'd 200 l8'],
    ['e 205', '          ', 'e 203', '-- ', 'd 200 l8'],
    ['e 200', '4f', 'e 201', '123 ', 'd 200 l3'],
    ['e 200', 'zx1yq2w', 'e 201', '1+2.3', 'd 200 l3'],
    ['e 200', '\b1\b\b2 \b3\b4', 'd 200 l3'],
    ['e 200', '4\x7f5 \x7f\x7f', 'd 200 l2'],
    ['e 200', '\t1', 'e 201', '7\t', 'd 200 l2'],
    ['e 1000:0', '-1', 'e 1000:ffff', ' 2  ', 'd 1000:0 l2', 'd 1000:fff0 l8'],
    ['e 1000:7', '99 88', 'e es:300', '', 'e cs:301', '3 -', 'd 1000:0 l10', 'd 300 l2'],
    ['e 200', '1 2 3 4 5 6 7 8 9 a b', 'd 200 l10'],
]


def escape(data):
    out = []
    for b in data:
        c = chr(b)
        if c == '\\':
            out.append('\\\\')
        elif c == '\r':
            out.append('\\r')
        elif c == '\n':
            out.append('\\n')
        elif c == '\b':
            out.append('\\b')
        elif c == '\t':
            out.append('\\t')
        elif 0x20 <= b < 0x7F:
            out.append(c)
        else:
            out.append('\\x%02X' % b)
    return ''.join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--oracle', required=True, help='folder of DEBUG.COM and minidos.py')
    args = ap.parse_args()
    sys.path.insert(0, os.path.abspath(args.oracle))
    import minidos  # noqa: E402 (found only through --oracle)

    image = os.path.join(os.path.abspath(args.oracle), 'DEBUG.COM')
    lines = [
        '# Sessions of the real DEBUG (MS-DOS 2.10; LICENSE.realdebug) with redirected input of',
        '# CR LF lines: "<" the input, ">" everything DEBUG wrote, in C escapes. Recorded by',
        '# tools/realdebug_sessions.py; DEBUG ran with its DS at 0DF0.',
    ]
    for session in SESSIONS:
        script = ''.join(line + '\r\n' for line in session + ['q']).encode('latin-1')
        output = minidos.run_debug(script, image=image)
        lines.append('< ' + escape(script))
        lines.append('> ' + escape(output))
    with open(OUTPUT, 'w', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')
    print('wrote %d sessions to %s' % (len(SESSIONS), os.path.relpath(OUTPUT, ROOT)))


if __name__ == '__main__':
    main()
