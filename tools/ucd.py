"""Reading the Unicode Character Database text files, shared by the table
generators.  Only characters assigned in Unicode 5.2 or earlier are kept."""
import os

MAXCP = 0x110000
AGE_LIMIT = (5, 2)


def read_ranges(path):
    """yield (lo, hi, fields) for each data line of a UCD file"""
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(';')]
            cps = fields[0]
            if '..' in cps:
                a, b = cps.split('..')
                yield int(a, 16), int(b, 16), fields[1:]
            else:
                c = int(cps, 16)
                yield c, c, fields[1:]


def old_mask(ucd):
    """a bytearray over all code points: 1 where the character's age is
    AGE_LIMIT or older"""
    old = bytearray(MAXCP)
    for lo, hi, f in read_ranges(os.path.join(ucd, 'DerivedAge.txt')):
        maj, mi = (int(x) for x in f[0].split('.')[:2])
        if (maj, mi) <= AGE_LIMIT:
            for c in range(lo, hi + 1):
                old[c] = 1
    return old
