#!/usr/bin/env python3
"""Generate the character-name list the charnames module searches.

usage: gen_charnames.py UCD_DIR OUTPUT

One line per named character assigned in Unicode 5.2 or earlier:
"HEX<TAB>NAME".  Control characters get their aliases as names; the
algorithmic names (CJK ideographs, Hangul syllables) are left to the module.
"""
import os
import sys


def main():
    ucd, out = sys.argv[1], sys.argv[2]
    old = set()
    with open(os.path.join(ucd, 'DerivedAge.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            cps, age = (x.strip() for x in line.split(';'))
            if tuple(int(x) for x in age.split('.')[:2]) > (5, 2):
                continue
            a, _, b = cps.partition('..')
            old.update(range(int(a, 16), int(b or a, 16) + 1))
    lines = []
    with open(os.path.join(ucd, 'UnicodeData.txt'), encoding='utf-8') as f:
        for line in f:
            fl = line.split(';')
            c = int(fl[0], 16)
            if c in old and not fl[1].startswith('<'):
                lines.append((c, fl[1]))
    with open(os.path.join(ucd, 'NameAliases.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            fl = [x.strip() for x in line.split(';')]
            if int(fl[0], 16) in old and (len(fl) < 3 or fl[2] in ('control', 'abbreviation', 'figment')):
                lines.append((int(fl[0], 16), fl[1]))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    tmp = out + '.tmp'
    with open(tmp, 'w', encoding='ascii') as f:
        for c, n in lines:
            f.write('%04X\t%s\n' % (c, n))
    os.replace(tmp, out)


if __name__ == '__main__':
    main()
