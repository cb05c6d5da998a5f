# Prints a short line ten million times: the Python equivalent of
# `print $line for 1..10_000_000` with output to /dev/null.
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 10_000_000
line = "a short line of text\n"
with open("/dev/null", "w") as out:
    w = out.write
    for _ in range(n):
        w(line)
