#!/usr/bin/env python3
"""The field sum of sum.awk, for comparison."""
import sys

n = s = t = 0
for name in sys.argv[1:] or ["-"]:
    f = sys.stdin if name == "-" else open(name)
    for line in f:
        fld = line.split()
        n += 1
        s += int(fld[2]) if len(fld) > 2 else 0
        t += int(fld[4]) if len(fld) > 4 else 0
print("%d %d %d" % (n, s, t))
