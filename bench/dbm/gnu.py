#!/usr/bin/env python3
"""usage: gnu.py DIR -- the work of dbm.z through dbm.gnu."""
import dbm.gnu, os, sys

name = os.path.join(sys.argv[1], "bench-gnu")
n = 200_000
with dbm.gnu.open(name, "nf") as db:
    for i in range(1, n + 1):
        db[b"%08d" % i] = b"value%011d" % i
    bad = sum(1 for i in range(1, n + 1) if db[b"%08d" % i] != b"value%011d" % i)
os.unlink(name)
print(bad, "bad")
