#!/usr/bin/env python3
"""Writes the benchmark input: about SIZE_MB megabytes (default 100) of
lines of six blank-separated fields, the same bytes on every run."""
import random
import sys

size = int(sys.argv[1]) if len(sys.argv) > 1 else 100
out = sys.argv[2] if len(sys.argv) > 2 else "input.txt"
rng = random.Random(12345)
words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta"]
limit = size * 1000 * 1000
written = 0
with open(out, "w") as f:
    while written < limit:
        lines = []
        for _ in range(10000):
            lines.append("%s %d %d %s %d %d\n" % (
                rng.choice(words), rng.randrange(1000000), rng.randrange(1000),
                rng.choice(words), rng.randrange(100), rng.randrange(10)))
        chunk = "".join(lines)
        f.write(chunk)
        written += len(chunk)
