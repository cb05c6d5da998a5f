# Copies a UTF-8 file line by line, decoding and encoding each way.
import sys
with open(sys.argv[1], encoding="utf-8") as f, open(sys.argv[2], "w", encoding="utf-8") as o:
    for line in f:
        o.write(line)
