# Counts the lines of a file: the Python equivalent of `while (<F>) { $n++ }`.
import sys

n = 0
with open(sys.argv[1], "rb") as f:
    for line in f:
        n += 1
print(n)
