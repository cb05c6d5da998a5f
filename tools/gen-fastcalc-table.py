#!/usr/bin/env python3
"""Writes t/ext/fastcalc_table.out: what Math::BigInt::FastCalc must give
at width 2 (base 100) for the number pairs after __DATA__ in
t/ext/fastcalc_table.t, computed with Python ints.

usage: gen-fastcalc-table.py [--random N]   (--random appends N new pairs)
"""
import os, random, sys

here = os.path.dirname(os.path.abspath(__file__))
test = os.path.join(here, "..", "t", "ext", "fastcalc_table.t")

def groups(n):
    s = str(n)
    out = []
    while s:
        out.append(s[-2:])
        s = s[:-2]
    return out

def num_groups(n):
    g = []
    while True:
        g.append(n % 100)
        n //= 100
        if not n:
            return g

def cmp(a, b):
    return (a > b) - (a < b)

def main():
    src = open(test).read()
    head, _, data = src.partition("__DATA__\n")
    pairs = [tuple(int(x) for x in line.split()) for line in data.split("\n") if line.strip()]
    if len(sys.argv) > 2 and sys.argv[1] == "--random":
        rnd = random.Random(7)
        for _ in range(int(sys.argv[2])):
            pairs.append((rnd.randrange(10 ** rnd.randrange(1, 40)),
                          rnd.randrange(10 ** rnd.randrange(1, 40))))
        with open(test, "w") as f:
            f.write(head + "__DATA__\n" + "".join("%d %d\n" % p for p in pairs))
    lines = []
    for a, b in pairs:
        inc = ",".join(str(g) for g in num_groups(a + 1))
        dec = ",".join(str(g) for g in num_groups(a - 1)) if a else "99"
        lines.append("%d: [%s] len %d inc [%s] dec [%s] acmp %d" %
                     (a, ",".join(groups(a)), len(str(a)), inc, dec, cmp(a, b)))
    with open(test[:-2] + ".out", "w") as f:
        f.write("\n".join(lines) + "\n")

main()
