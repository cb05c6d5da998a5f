#!/usr/bin/env python3
"""Write the encoding maps of XML::Parser::Expat from the C library's
character maps.

usage: gen_xml_encodings.py CHARMAP_DIR OUTPUT_DIR

Each map is the binary format XML::Parser::Expat::LoadEncoding reads: a
1072-byte header (magic 0xFEEBFACE, 40-byte name, prefix and bytemap
counts, 256 signed 32-bit values for single bytes: a code point, -1 for a
byte that begins nothing, -2 for the first byte of a two-byte sequence),
then 68-byte prefix entries and 16-bit bytemap values, all big-endian.
"""
import gzip
import os
import re
import struct
import sys

SINGLE = ['KOI8-R'] + ['CP%d' % n for n in range(1250, 1259)] + \
         ['ISO-8859-%d' % n for n in (2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16)]
# the names documents use for them
NAME = {'CP%d' % n: 'WINDOWS-%d' % n for n in range(1250, 1259)}
MULTI = {'SHIFT_JIS': 'SHIFT_JIS'}

LINE = re.compile(r'^<U([0-9A-Fa-f]{4,8})>\s+((?:/x[0-9A-Fa-f]{2})+)')


def read_charmap(path):
    """{byte sequence: code point}, first mapping of a sequence wins"""
    out = {}
    with gzip.open(path, 'rt', encoding='latin-1') as f:
        inmap = False
        for line in f:
            if line.startswith('CHARMAP'):
                inmap = True
                continue
            if line.startswith('END CHARMAP'):
                break
            m = inmap and LINE.match(line)
            if not m:
                continue
            cp = int(m.group(1), 16)
            seq = bytes(int(x, 16) for x in m.group(2).split('/x')[1:])
            out.setdefault(seq, cp)
    return out


def header(name, firstmap, npfx, nbm):
    return (struct.pack('>I', 0xFEEBFACE) + struct.pack('40s', name.encode('ascii'))
            + struct.pack('>HH', npfx, nbm) + struct.pack('>256i', *firstmap))


def single(cmap, name):
    firstmap = [-1] * 256
    for seq, cp in cmap.items():
        if len(seq) == 1 and cp <= 0x10FFFF:
            firstmap[seq[0]] = cp
    return header(name, firstmap, 0, 0)


def bits(vals):
    b = bytearray(32)
    for v in vals:
        b[v >> 3] |= 1 << (v & 7)
    return bytes(b)


def double(cmap, name):
    firstmap = [-1] * 256
    leads = {}
    for seq, cp in cmap.items():
        if len(seq) == 1:
            firstmap[seq[0]] = cp
        elif len(seq) == 2 and cp <= 0xFFFF:
            leads.setdefault(seq[0], {})[seq[1]] = cp
    for b in leads:
        firstmap[b] = -2
    order = sorted(leads)
    lo, hi = order[0], order[-1]
    bytemap = [0] * (hi - lo + 1)
    prefixes = []
    # entry 0: every lead byte, pointing at its own entry of trail bytes
    for i, b in enumerate(order):
        bytemap[b - lo] = i + 1
    prefixes.append(struct.pack('>BBH', lo, (hi - lo + 1) & 0xFF, 0) + bits(order) + bits([]))
    for b in order:
        trails = leads[b]
        tlo, thi = min(trails), max(trails)
        start = len(bytemap)
        bytemap += [trails.get(t, 0) for t in range(tlo, thi + 1)]
        prefixes.append(struct.pack('>BBH', tlo, (thi - tlo + 1) & 0xFF, start)
                        + bits([]) + bits(trails))
    assert len(bytemap) < 65536 and len(prefixes) < 65536
    return (header(name, firstmap, len(prefixes), len(bytemap)) + b''.join(prefixes)
            + struct.pack('>%dH' % len(bytemap), *bytemap))


def main():
    src, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for cs in SINGLE:
        name = NAME.get(cs, cs)
        data = single(read_charmap(os.path.join(src, cs + '.gz')), name)
        with open(os.path.join(out, name.lower() + '.enc'), 'wb') as f:
            f.write(data)
    for cs, name in MULTI.items():
        data = double(read_charmap(os.path.join(src, cs + '.gz')), name)
        with open(os.path.join(out, name.lower() + '.enc'), 'wb') as f:
            f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
