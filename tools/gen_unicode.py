#!/usr/bin/env python3
"""Generate the Unicode property and case-mapping tables of the core.

usage: gen_unicode.py UCD_DIR OUTPUT.cpp

Reads the UCD text files and keeps only characters assigned in Unicode 5.2
or earlier.  Writes range tables keyed by loose property names (lower case,
without blanks, "_" and "-"), the simple case mappings, and the special
(multi-character) mappings.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ucd import MAXCP, AGE_LIMIT, read_ranges, old_mask  # noqa: E402


def loose(s):
    return re.sub(r'[\s_\-]', '', s).lower()


def main():
    ucd, out = sys.argv[1], sys.argv[2]
    P = lambda n: os.path.join(ucd, n)

    old = old_mask(ucd)

    gc = ['Cn'] * MAXCP
    upper, lower, title = {}, {}, {}
    with open(P('UnicodeData.txt'), encoding='utf-8') as f:
        first = None
        for line in f:
            fl = line.rstrip('\n').split(';')
            c = int(fl[0], 16)
            if fl[1].endswith(', First>'):
                first = c
                continue
            lo = first if fl[1].endswith(', Last>') else c
            first = None
            for x in range(lo, c + 1):
                if old[x]:
                    gc[x] = fl[2]
            if not old[c]:
                continue
            for fld, tab in ((12, upper), (13, lower), (14, title)):
                if fl[fld]:
                    t = int(fl[fld], 16)
                    if old[t]:
                        tab[c] = t
    # a character without its own title case titles as its upper case
    for c, u in upper.items():
        title.setdefault(c, u)

    props = {}          # canonical key -> set of code points
    names = {}          # loose name -> canonical key

    def add(key, cps, *aliases):
        props[key] = cps
        for a in (key,) + aliases:
            names.setdefault(loose(a), key)

    def cps_of(pred):
        return {c for c in range(MAXCP) if old[c] and pred(c)}

    # general categories with their long names, bare and as gc=...
    gc_alias = {}
    vals = {}
    with open(P('PropertyValueAliases.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            fl = [x.strip() for x in line.split(';')]
            vals.setdefault(fl[0].lower(), []).append(fl[1:])
    by_gc = {}
    for c in range(MAXCP):
        if old[c]:
            by_gc.setdefault(gc[c], set()).add(c)
    for al in vals['gc']:
        short = al[0]
        if len(short) == 2:
            s = set(by_gc.get(short, ()))
        elif short == 'LC':
            s = by_gc.get('Ll', set()) | by_gc.get('Lu', set()) | by_gc.get('Lt', set())
        else:
            s = set()
            for k, v in by_gc.items():
                if k[0] == short:
                    s |= v
        if short == 'Cn':
            s = {c for c in range(MAXCP) if not old[c]}
        key = 'gc=' + short
        spell = []
        for a in al:
            for p in ('', 'gc=', 'generalcategory=', 'category='):
                spell.append(p + a)
        if short == 'LC':
            spell.append('L&')
        add(key, s, *spell)
        gc_alias[short] = s

    def gcs(*cats):
        s = set()
        for k in cats:
            s |= gc_alias[k]
        return s

    # binary properties
    prop_alias = {}
    with open(P('PropertyAliases.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                fl = [x.strip() for x in line.split(';')]
                for a in fl:
                    prop_alias[loose(a)] = fl
    binary = {}
    for fn in ('PropList.txt', 'DerivedCoreProperties.txt'):
        for lo, hi, f in read_ranges(P(fn)):
            if len(f) != 1:
                continue
            s = binary.setdefault(f[0], set())
            for c in range(lo, hi + 1):
                if old[c]:
                    s.add(c)
    for name, s in binary.items():
        add(name, s, *prop_alias.get(loose(name), ()))

    # scripts and blocks
    sc_alias = {loose(a[1]): a for a in vals['sc']}
    scripts = {}
    for lo, hi, f in read_ranges(P('Scripts.txt')):
        s = scripts.setdefault(f[0], set())
        for c in range(lo, hi + 1):
            if old[c]:
                s.add(c)
    for name, s in scripts.items():
        if not s:
            continue
        al = sc_alias.get(loose(name), [name])
        spell = []
        for a in al:
            spell += [a, 'sc=' + a, 'script=' + a]
        add('sc=' + name, s, *spell)
    blk_alias = {loose(a[1]): a for a in vals['blk']}
    for lo, hi, f in read_ranges(P('Blocks.txt')):
        if not old[lo]:
            continue
        s = set(range(lo, hi + 1))
        n = f[0]
        spell = ['in' + n, 'block=' + n]
        # the short names too: InGreek for the Greek and Coptic block
        for a in blk_alias.get(loose(n), []):
            spell += ['in' + a, 'blk=' + a, 'block=' + a]
        add('blk=' + n, s, *spell)

    # grapheme clusters and Hangul syllables
    gcb = {}
    for lo, hi, f in read_ranges(P('auxiliary/GraphemeBreakProperty.txt')):
        v = {'ZWJ': 'Extend'}.get(f[0], f[0])
        s = gcb.setdefault(v, set())
        for c in range(lo, hi + 1):
            if old[c]:
                s.add(c)
    gcb_alias = {loose(a[1]): a for a in vals['gcb']}
    for v, s in gcb.items():
        spell = []
        for a in gcb_alias.get(loose(v), [v]):
            spell += ['gcb=' + a, 'graphemeclusterbreak=' + a]
        add('gcb=' + v, s, *spell)
    hst = {}
    for lo, hi, f in read_ranges(P('HangulSyllableType.txt')):
        s = hst.setdefault(f[0], set())
        for c in range(lo, hi + 1):
            if old[c]:
                s.add(c)
    hangul = set()
    for s in hst.values():
        hangul |= s
    hst['NA'] = set(range(MAXCP)) - hangul
    for al in vals['hst']:
        s = hst.get(al[0], set())
        spell = []
        for a in al:
            spell += ['hst=' + a, 'hangulsyllabletype=' + a]
        add('hst=' + al[0], s, *spell)

    # the classes the core and the pattern compiler ask for by name
    alpha = binary['Alphabetic']
    white = binary['White_Space']
    nd = gc_alias['Nd']
    word = alpha | gcs('M') | nd | gc_alias['Pc']
    zs_tab = gc_alias['Zs'] | {9}
    cntrl = gc_alias['Cc']
    graph = {c for c in range(MAXCP) if old[c]} - white - cntrl - gc_alias['Cs'] - gc_alias['Cn']
    add('Any', set(range(MAXCP)), 'All')
    add('Assigned', {c for c in range(MAXCP) if old[c]})
    add('Word', word, 'w')
    add('Alnum', alpha | nd)
    add('Alpha', alpha)
    add('Digit', nd, 'd')
    add('Space', white)
    add('SpaceZarn', white - {0x0B}, 's')
    add('ZarnSpace', {9, 10, 12, 13, 32})
    add('ZarnWord', set(range(48, 58)) | set(range(65, 91)) | set(range(97, 123)) | {95})
    add('PosixDigit', set(range(48, 58)))
    add('Blank', zs_tab, 'HorizSpace', 'h')
    add('VertSpace', set(range(10, 14)) | {0x85, 0x2028, 0x2029}, 'v')
    add('Cntrl', cntrl)
    add('Graph', graph)
    add('Print', graph | gc_alias['Zs'])
    add('Punct', gcs('P'))
    add('Upper', binary['Uppercase'])
    add('Lower', binary['Lowercase'])
    add('Title', gc_alias['Lt'], 'Titlecase')
    add('XDigit', binary['Hex_Digit'])
    add('ASCII', set(range(128)))
    add('IdStart', binary['ID_Start'])
    add('IdContinue', binary['ID_Continue'])
    ext = gcb.get('Extend', set()) | gcb.get('SpacingMark', set())
    add('_X_Extend', ext)
    notbegin = ext | gcb.get('Control', set()) | gcb.get('CR', set()) | gcb.get('LF', set())
    add('_X_Begin', set(range(MAXCP)) - notbegin)
    add('_X_LV_LVT_V', gcb.get('LV', set()) | gcb.get('LVT', set()) | gcb.get('V', set()))

    # full case mappings and folding
    fold = {}
    special = {'Upper': {}, 'Lower': {}, 'Title': {}, 'Fold': {}}
    for lo, hi, f in read_ranges(P('CaseFolding.txt')):
        if not old[lo]:
            continue
        t = [int(x, 16) for x in f[1].split()]
        if not all(old[x] for x in t):
            continue
        if f[0] in ('C', 'S'):
            fold[lo] = t[0]
        elif f[0] == 'F':
            special['Fold'][lo] = t
    for lo, hi, f in read_ranges(P('SpecialCasing.txt')):
        if len(f) > 4 and f[3]:
            continue          # conditional mappings are left out
        if not old[lo]:
            continue
        for i, (kind, simple) in enumerate((('Lower', lower), ('Title', title), ('Upper', upper))):
            t = [int(x, 16) for x in f[i].split()]
            if not all(old[x] for x in t):
                continue
            if t != [simple.get(lo, lo)]:
                special[kind][lo] = t

    def ranges(s):
        r = []
        for c in sorted(s):
            if r and r[-1][1] == c - 1:
                r[-1][1] = c
            else:
                r.append([c, c])
        return r

    def mapranges(m):
        r = []
        for c in sorted(m):
            v = m[c]
            if r and r[-1][1] == c - 1 and r[-1][2] + (c - r[-1][0]) == v:
                r[-1][1] = c
            else:
                r.append([c, c, v])
        return r

    o = []
    o.append('/* generated by tools/gen_unicode.py: do not edit */')
    o.append('#include <stddef.h>')
    o.append('#include <stdint.h>')
    o.append('struct zn_uni_prop { const char *name; const uint32_t *r; uint32_t n; };')
    o.append('struct zn_uni_map { const char *name; const uint32_t *r; uint32_t n; };')
    o.append('struct zn_uni_special { uint32_t cp; const char *to; };')
    o.append('extern "C" {')
    keys = sorted(props)
    kidx = {}
    for i, k in enumerate(keys):
        kidx[k] = i
        rr = ranges(props[k])
        flat = ','.join('0x%x,0x%x' % (a, b) for a, b in rr) or '0'
        o.append('static const uint32_t R%d[] = {%s};' % (i, flat))
    o.append('extern const struct zn_uni_prop ZN_uni_props[] = {')
    for n in sorted(names):
        k = names[n]
        o.append('  {"%s", R%d, %d},' % (n.replace('\\', '\\\\').replace('"', '\\"'),
                                        kidx[k], len(ranges(props[k]))))
    o.append('};')
    o.append('extern const uint32_t ZN_uni_nprops = %d;' % len(names))
    maps = (('ToUpper', upper), ('ToLower', lower), ('ToTitle', title), ('ToFold', fold))
    for i, (n, m) in enumerate(maps):
        mr = mapranges(m)
        o.append('static const uint32_t M%d[] = {%s};' % (
            i, ','.join('0x%x,0x%x,0x%x' % tuple(x) for x in mr)))
    o.append('extern const struct zn_uni_map ZN_uni_maps[] = {')
    for i, (n, m) in enumerate(maps):
        o.append('  {"%s", M%d, %d},' % (n, i, len(mapranges(m))))
    o.append('  {NULL, NULL, 0}};')

    def cstr(cps):
        b = ''.join(chr(c) for c in cps).encode('utf-8')
        return '"' + ''.join('\\x%02x' % x for x in b) + '"'
    for kind in ('Upper', 'Lower', 'Title', 'Fold'):
        o.append('extern const struct zn_uni_special ZN_uni_special%s[] = {' % kind)
        for c in sorted(special[kind]):
            o.append('  {0x%x, %s},' % (c, cstr(special[kind][c])))
        o.append('  {0, NULL}};')
    o.append('}')
    tmp = out + '.tmp'
    with open(tmp, 'w') as f:
        f.write('\n'.join(o) + '\n')
    os.replace(tmp, out)


if __name__ == '__main__':
    main()
