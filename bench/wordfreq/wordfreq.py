import sys
c = {}
for line in open(sys.argv[1]):
    for w in line.split():
        c[w] = c.get(w, 0) + 1
for w in sorted(c, key=lambda w: (-c[w], w))[:5]:
    print(w, c[w])
