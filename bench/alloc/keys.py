# Hashes of arrays walked with a key list in nested loops.
h = {}
for i in range(200):
    h["k%d" % i] = [x * i for x in range(10)]
total = 0
for rnd in range(300):
    k = list(h.keys())
    for kk in k:
        v = list(h[kk])
        a, b = v[1], v[2]
        total += a + b
    vals = list(h.values())
    total += len(vals)
print(total)
