# The Python equivalent of dbfile.z with dbm.ndbm (Berkeley DB 5.3's own
# ndbm interface here); the walk uses the same library's keys().
import dbm.ndbm, os, sys
d = sys.argv[1]
for f in ("h.db", "b.db"):
    try:
        os.unlink(os.path.join(d, f))
    except FileNotFoundError:
        pass
h = dbm.ndbm.open(os.path.join(d, "h"), "c")
for i in range(1, 200_001):
    h[b"key%d" % i] = b"value%d" % i
n = 0
for i in range(1, 200_001):
    n += len(h[b"key%d" % i])
h.close()
b = dbm.ndbm.open(os.path.join(d, "b"), "c")
for i in range(1, 200_001):
    b[b"key%d" % i] = b"%d" % i
walk = sum(1 for _ in b.keys())
b.close()
print(n, walk)
