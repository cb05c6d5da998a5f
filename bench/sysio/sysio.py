# the same two copies as sysio.z
import os, sys
src, dst = sys.argv[1], sys.argv[2]
fi = os.open(src, os.O_RDONLY)
fo = os.open(dst, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
while True:
    b = os.read(fi, 65536)
    if not b:
        break
    os.write(fo, b)
os.close(fi)
os.close(fo)
with open(src, "rb") as i, open(dst, "wb") as o:
    while True:
        b = i.read(4096)
        if not b:
            break
        o.write(b)
