# Writes about 100 MB of UTF-8 text in lines mixing Latin, Greek,
# Cyrillic, CJK and emoji: the input of the layer benchmarks.
import sys

words = ["plain", "caf\u00e9", "na\u00efve", "\u03b1\u03b2\u03b3\u03b4",
         "\u043f\u0440\u0438\u0432\u0435\u0442", "\u65e5\u672c\u8a9e",
         "\u4e2d\u6587", "\U0001f600", "ascii-only", "\u00fcber"]
path = sys.argv[1]
target = 100 * 1024 * 1024
with open(path, "w", encoding="utf-8") as f:
    size, i = 0, 0
    while size < target:
        line = " ".join(words[(i + k) % len(words)] for k in range(i % 9 + 3)) + " %d\n" % i
        f.write(line)
        size += len(line.encode("utf-8"))
        i += 1
