#!/usr/bin/env python3
"""Generate the normalization tables of Unicode::Normalize.

usage: gen_normalize.py UCD_DIR OUTPUT.cpp [FIXTURE_DIR]
       gen_normalize.py --check UCD_DIR

Writes four sparse three-level tables (plane, row, cell; rows only where
entries exist): combining classes, full canonical and full compatibility
decompositions (UTF-8, canonically ordered), and composition lists; and a
table of property bits for the predicates.  Hangul syllables are left to
arithmetic.  Only characters of Unicode 5.2 or earlier are kept; the run
fails when a count differs from the one the module was designed against.

With FIXTURE_DIR it also writes the conformance fixtures made from
NormalizationTest.txt.bz2: normtest.txt (the test lines whose characters
all date from 5.2 or earlier, five hex columns separated by ";") and
normkeep.txt (ranges "lo hi" of the 5.2 characters that no form may
change: those absent from the file's part 1, surrogates excluded).

--check runs a plain transcription of the module's algorithms over the
same data against the whole conformance file.
"""
import bz2
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ucd import MAXCP, read_ranges, old_mask  # noqa: E402

SBASE, LBASE, VBASE, TBASE = 0xAC00, 0x1100, 0x1161, 0x11A7
LCOUNT, VCOUNT, TCOUNT = 19, 21, 28
NCOUNT = VCOUNT * TCOUNT
SCOUNT = LCOUNT * NCOUNT

# the explicit exclusions of CompositionExclusions.txt in Unicode 5.2
EXCLUSIONS_52 = set()
for a, b in ((0x958, 0x95F), (0x9DC, 0x9DD), (0x9DF, 0x9DF), (0xA33, 0xA33),
             (0xA36, 0xA36), (0xA59, 0xA5B), (0xA5E, 0xA5E), (0xB5C, 0xB5D),
             (0xF43, 0xF43), (0xF4D, 0xF4D), (0xF52, 0xF52), (0xF57, 0xF57),
             (0xF5C, 0xF5C), (0xF69, 0xF69), (0xF76, 0xF76), (0xF78, 0xF78),
             (0xF93, 0xF93), (0xF9D, 0xF9D), (0xFA2, 0xFA2), (0xFA7, 0xFA7),
             (0xFAC, 0xFAC), (0xFB9, 0xFB9), (0x2ADC, 0x2ADC), (0xFB1D, 0xFB1D),
             (0xFB1F, 0xFB1F), (0xFB2A, 0xFB36), (0xFB38, 0xFB3C), (0xFB3E, 0xFB3E),
             (0xFB40, 0xFB41), (0xFB43, 0xFB44), (0xFB46, 0xFB4E),
             (0x1D15E, 0x1D164), (0x1D1BB, 0x1D1C0)):
    EXCLUSIONS_52.update(range(a, b + 1))

F_EXCL, F_SINGLE, F_NONST, F_COMP2ND, F_KCNO = 1, 2, 4, 8, 16

EXPECT = {
    'nonzero classes': 594, 'class rows': 38,
    'canonical': 2049, 'compatibility': 5516,
    'first characters': 435, 'pairs': 1012, 'singletons': 1033,
    'exclusions': 81,
    'longest canonical': (4, 12), 'longest compatibility': (18, 33),
}


def is_hangul(c):
    return SBASE <= c < SBASE + SCOUNT


class Data:
    def __init__(self, ucd):
        self.old = old = old_mask(ucd)
        self.cc = {}
        self.canon1 = {}      # one level, canonical mappings
        self.any1 = {}        # one level, every mapping
        with open(os.path.join(ucd, 'UnicodeData.txt'), encoding='utf-8') as f:
            for line in f:
                fl = line.rstrip('\n').split(';')
                c = int(fl[0], 16)
                if not old[c]:
                    continue
                if int(fl[3]):
                    self.cc[c] = int(fl[3])
                dm = fl[5]
                if dm:
                    compat = dm.startswith('<')
                    if compat:
                        dm = dm.split('>', 1)[1]
                    seq = [int(x, 16) for x in dm.split()]
                    assert all(old[x] for x in seq), hex(c)
                    self.any1[c] = seq
                    if not compat:
                        self.canon1[c] = seq
        self.excl_file = {lo for lo, hi, _ in
                          read_ranges(os.path.join(ucd, 'CompositionExclusions.txt'))
                          for lo in range(lo, hi + 1) if old[lo]}
        self.canon = {c: self.order(self.full(c, self.canon1)) for c in self.canon1}
        self.compat = {c: self.order(self.full(c, self.any1)) for c in self.any1}
        self.singletons = {c for c, s in self.canon1.items() if len(s) == 1}
        self.nonst = {c for c, s in self.canon1.items() if len(s) > 1 and self.cc.get(s[0], 0)}
        self.compos = {}
        for c, s in self.canon1.items():
            if len(s) == 2 and not self.cc.get(s[0], 0):
                self.compos.setdefault(s[0], []).append((s[1], c))
        for f in self.compos.values():
            f.sort()
        self.comp2nd = {s for f in self.compos.values() for s, c in f
                        if c not in EXCLUSIONS_52}
        self.comp2nd.update(range(VBASE, VBASE + VCOUNT))
        self.comp2nd.update(range(TBASE + 1, 0x11C3))

    def full(self, c, maps):
        out = []
        for x in maps[c]:
            if x in maps:
                out.extend(self.full(x, maps))
            else:
                out.append(x)
        return out

    def order(self, seq):
        seq = list(seq)
        i = 0
        while i < len(seq):
            if self.cc.get(seq[i], 0):
                j = i
                while j < len(seq) and self.cc.get(seq[j], 0):
                    j += 1
                seq[i:j] = sorted(seq[i:j], key=lambda x: self.cc[x])
                i = j
            else:
                i += 1
        return seq

    def counts(self):
        rows = {c >> 8 for c in self.cc}
        lc = max(self.canon.values(), key=len)
        lk = max(self.compat.values(), key=lambda s: len(utf8(s)))
        got = {
            'nonzero classes': len(self.cc), 'class rows': len(rows),
            'canonical': len(self.canon), 'compatibility': len(self.compat),
            'first characters': len(self.compos),
            'pairs': sum(len(v) for v in self.compos.values()),
            'singletons': len(self.singletons),
            'exclusions': len(self.excl_file),
            'longest canonical': (max(len(s) for s in self.canon.values()),
                                  max(len(utf8(s)) for s in self.canon.values())),
            'longest compatibility': (max(len(s) for s in self.compat.values()),
                                      max(len(utf8(s)) for s in self.compat.values())),
        }
        bad = [f'{k}: {got[k]} (expected {v})' for k, v in EXPECT.items() if got[k] != v]
        if self.excl_file != EXCLUSIONS_52:
            bad.append('exclusions differ from the 5.2 list')
        if self.nonst != {0x344, 0xF73, 0xF75, 0xF81}:
            bad.append('non-starter decompositions: ' + ' '.join('%04X' % c for c in sorted(self.nonst)))
        if max(len(utf8(s)) for s in self.compat.values()) != len(utf8(self.compat[0xFDFA])):
            bad.append('U+FDFA is not the longest compatibility decomposition')
        del lc, lk
        return bad

    def flags(self, c):
        f = 0
        if c in EXCLUSIONS_52:
            f |= F_EXCL
        if c in self.singletons:
            f |= F_SINGLE
        if c in self.nonst:
            f |= F_NONST
        if c in self.comp2nd:
            f |= F_COMP2ND
        if c in self.compat and (c not in self.canon or self.canon[c] != self.compat[c]):
            f |= F_KCNO
        return f


def utf8(seq):
    return ''.join(chr(c) for c in seq).encode('utf-8', 'surrogatepass')


def cstr(b):
    return '"' + ''.join('\\%03o' % x for x in b) + '"'


def emit(d, out):
    lines = ['/* generated by tools/gen_normalize.py: do not edit */',
             '#include "unf.h"', '', 'ZN_START_EXTERN_C', '']

    def table(name, ctype, cells, zero, fmt):
        """cells: dict code point -> C initializer"""
        rows = {}
        for c, v in cells.items():
            rows.setdefault(c >> 8, {})[c & 0xFF] = v
        planes = {}
        for r in sorted(rows):
            cell = rows[r]
            lines.append(f'static const {ctype} {name}_r{r:04x}[256] = {{')
            vals = [fmt(cell[i]) if i in cell else zero for i in range(256)]
            for i in range(0, 256, 8):
                lines.append('    ' + ', '.join(vals[i:i + 8]) + ',')
            lines.append('};')
            planes.setdefault(r >> 8, []).append(r)
        for p in sorted(planes):
            lines.append(f'static const {ctype} *const {name}_p{p}[256] = {{')
            have = set(planes[p])
            vals = [f'{name}_r{(p << 8) | i:04x}' if (p << 8) | i in have else 'NULL'
                    for i in range(256)]
            for i in range(0, 256, 4):
                lines.append('    ' + ', '.join(vals[i:i + 4]) + ',')
            lines.append('};')
        lines.append(f'const {ctype} *const *const {name}[17] = {{')
        lines.append('    ' + ', '.join(f'{name}_p{p}' if p in planes else 'NULL'
                                         for p in range(17)))
        lines.append('};')
        lines.append('')

    table('UNF_combin', 'U8', d.cc, '0', str)
    table('UNF_canon', 'char *const', {c: utf8(s) for c, s in d.canon.items()}, 'NULL', cstr)
    table('UNF_compat', 'char *const', {c: utf8(s) for c, s in d.compat.items()}, 'NULL', cstr)
    for f, pairs in sorted(d.compos.items()):
        body = ', '.join(f'{{0x{s:X}, 0x{c:X}}}' for s, c in pairs)
        lines.append(f'static const UNF_complist UNF_cl_{f:X}[] = {{{body}, {{0, 0}}}};')
    table('UNF_compos', 'UNF_complist *const', {f: f'UNF_cl_{f:X}' for f in d.compos},
          'NULL', str)
    fl = {}
    for c in set(EXCLUSIONS_52) | d.singletons | d.nonst | d.comp2nd | set(d.compat):
        v = d.flags(c)
        if v:
            fl[c] = v
    table('UNF_flags', 'U8', fl, '0', str)
    lines.append('ZN_END_EXTERN_C')
    with open(out, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def read_tests(ucd, old):
    """(kept lines, part-1 code points) of the conformance file"""
    kept, part1, part = [], set(), None
    with bz2.open(os.path.join(ucd, 'NormalizationTest.txt.bz2'), 'rt', encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            if line.startswith('@'):
                part = line.split()[0]
                continue
            cols = [[int(x, 16) for x in col.split()] for col in line.split(';')[:5]]
            if part == '@Part1':
                part1.add(cols[0][0])
            if all(old[c] for col in cols for c in col):
                kept.append(cols)
    return kept, part1


def keep_ranges(d, part1):
    out, lo = [], None
    for c in range(MAXCP + 1):
        ok = c < MAXCP and d.old[c] and not (0xD800 <= c <= 0xDFFF) and c not in part1
        if ok and lo is None:
            lo = c
        elif not ok and lo is not None:
            out.append((lo, c - 1))
            lo = None
    return out


# ---- a plain transcription of the module's algorithms, for --check ----

def composite(d, f, s):
    if not s or f >= MAXCP or s >= MAXCP:
        return 0
    if LBASE <= f < LBASE + LCOUNT and VBASE <= s < VBASE + VCOUNT:
        return SBASE + ((f - LBASE) * VCOUNT + (s - VBASE)) * TCOUNT
    if is_hangul(f) and (f - SBASE) % TCOUNT == 0 and TBASE < s <= 0x11C2:
        return f + (s - TBASE)
    for second, c in d.compos.get(f, ()):
        if second == s:
            return c
    return 0


def decompose(d, text, compat):
    out = []
    for c in text:
        if is_hangul(c):
            si = c - SBASE
            out += [LBASE + si // NCOUNT, VBASE + (si % NCOUNT) // TCOUNT]
            if si % TCOUNT:
                out.append(TBASE + si % TCOUNT)
        else:
            m = (d.compat if compat else d.canon).get(c)
            out += m if m else [c]
    return out


def reorder(d, text):
    out, pend = [], []
    for i, c in enumerate(text):
        k = d.cc.get(c, 0)
        if k:
            pend.append((k, len(pend), c))
            if i + 1 < len(text):
                continue
        out += [c for _, _, c in sorted(pend)]
        pend = []
        if not k:
            out.append(c)
    return out


def compose(d, text, contiguous):
    out, s, pre, pend = [], None, 0, []
    for i, c in enumerate(text):
        last = i + 1 == len(text)
        k = d.cc.get(c, 0)
        if s is None:
            if k:
                out.append(c)
                continue
            s = c
            if not last:
                continue
        else:
            blocked = (contiguous and pend) or (k and k == pre) or pre > k
            comp = 0 if blocked else composite(d, s, c)
            if comp and comp not in EXCLUSIONS_52:
                s = comp
                if not last:
                    continue
            else:
                pre = k
                if k or last:
                    pend.append(c)
                if k and not last:
                    continue
                if not last:
                    out.append(s)
                    out += pend
                    pend = []
                    s = c
                    continue
        out.append(s)
        out += pend
        pend = []
    return out


def nfd(d, t):
    return reorder(d, decompose(d, t, False))


def nfkd(d, t):
    return reorder(d, decompose(d, t, True))


def nfc(d, t):
    return compose(d, nfd(d, t), False)


def nfkc(d, t):
    return compose(d, nfkd(d, t), False)


def check(ucd):
    d = Data(ucd)
    tests, part1 = read_tests(ucd, d.old)
    bad = 0
    for c1, c2, c3, c4, c5 in tests:
        want = [(c2, nfc, (c1, c2, c3)), (c4, nfc, (c4, c5)), (c3, nfd, (c1, c2, c3)),
                (c5, nfd, (c4, c5)), (c4, nfkc, (c1, c2, c3, c4, c5)),
                (c5, nfkd, (c1, c2, c3, c4, c5))]
        for res, fn, srcs in want:
            for s in srcs:
                if fn(d, s) != res:
                    bad += 1
                    if bad < 10:
                        print('FAIL', fn.__name__, ' '.join('%04X' % x for x in s), file=sys.stderr)
    changed = 0
    for lo, hi in keep_ranges(d, part1):
        for c in range(lo, hi + 1):
            t = [c]
            if nfd(d, t) != t or nfc(d, t) != t or nfkd(d, t) != t or nfkc(d, t) != t:
                changed += 1
    print(f'{len(tests)} lines, {bad} failures; {changed} unchanged-set characters changed')
    return 0 if bad == 0 and changed == 0 else 1


def main():
    if sys.argv[1] == '--check':
        return check(sys.argv[2])
    ucd, out = sys.argv[1], sys.argv[2]
    d = Data(ucd)
    bad = d.counts()
    if bad:
        for b in bad:
            print('gen_normalize.py: ' + b, file=sys.stderr)
        return 1
    emit(d, out)
    if len(sys.argv) > 3:
        fix = sys.argv[3]
        os.makedirs(fix, exist_ok=True)
        tests, part1 = read_tests(ucd, d.old)
        keep = keep_ranges(d, part1)
        nkeep = sum(hi - lo + 1 for lo, hi in keep)
        if len(tests) != 17739 or nkeep != 228207:
            print(f'gen_normalize.py: {len(tests)} test lines (expected 17739), '
                  f'{nkeep} unchanged characters (expected 228207)', file=sys.stderr)
            return 1
        with open(os.path.join(fix, 'normtest.txt'), 'w') as f:
            for cols in tests:
                f.write(';'.join(' '.join('%04X' % c for c in col) for col in cols) + '\n')
        with open(os.path.join(fix, 'normkeep.txt'), 'w') as f:
            for lo, hi in keep:
                f.write('%X %X\n' % (lo, hi))
    return 0


if __name__ == '__main__':
    sys.exit(main())
