# Writes a million three-field records laid out in fixed-width columns:
# the Python equivalent of format.z, with output to /dev/null.
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
with open("/dev/null", "w") as out:
    w = out.write
    for i in range(1, n + 1):
        w("{:<10.10} {:>5} {:8.2f}\n".format("item", i % 1000, (i % 10000) / 7))
