#!/usr/bin/env python3
"""usage: compress.py OP LEVEL PIECE FILE (the same work as compress.z)"""
import bz2, sys, zlib

op, level, piece, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
data = open(path, "rb").read()
piece = piece or len(data) or 1
parts = []
if op == "deflate":
    o = zlib.compressobj(level)
elif op == "inflate":
    o = zlib.decompressobj()
elif op == "bzip2":
    o = bz2.BZ2Compressor(level)
else:
    o = bz2.BZ2Decompressor()
step = o.compress if op in ("deflate", "bzip2") else o.decompress
for p in range(0, len(data), piece):
    parts.append(step(data[p:p + piece]))
if op in ("deflate", "bzip2"):
    parts.append(o.flush())
print(sum(map(len, parts)))
