# Reads a 100 MB string line by line through io.BytesIO.
import io
s = b"a line of text in memory, number 0123456789\n" * (100 * 1024 * 1024 // 44)
n = length = 0
for line in io.BytesIO(s):
    n += 1
    length += len(line)
print(n, length)
