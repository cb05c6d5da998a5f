# Reads a UTF-8 file line by line as characters.
import sys
n = length = 0
with open(sys.argv[1], encoding="utf-8") as f:
    for line in f:
        n += 1
        length += len(line)
print(n, length)
