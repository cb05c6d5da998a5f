#!/usr/bin/env python3
"""Writes the mixed benchmark corpus: text lines, tables of numbers, runs,
and stretches of random bytes, deterministic, SIZE bytes (default 100 MB).
usage: corpus.py OUT [SIZE]"""
import random, sys

out, size = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 100 * 1024 * 1024
rng = random.Random(20261227)
words = ("the of and stream block window deflate inflate buffer output input data "
         "compress level strategy bits bytes header trailer checksum table value").split()
parts, total = [], 0
while total < size:
    kind = rng.randrange(10)
    if kind < 5:
        chunk = "".join(" ".join(rng.choice(words) for _ in range(rng.randrange(4, 14))) + "\n"
                        for _ in range(200)).encode()
    elif kind < 7:
        chunk = "".join("%d\t%d\t%.3f\n" % (rng.randrange(10**6), rng.randrange(100), rng.random())
                        for _ in range(300)).encode()
    elif kind < 8:
        chunk = bytes([rng.randrange(256)]) * rng.randrange(100, 5000)
    else:
        chunk = rng.randbytes(rng.randrange(1000, 20000))
    parts.append(chunk)
    total += len(chunk)
with open(out, "wb") as f:
    f.write(b"".join(parts)[:size])
