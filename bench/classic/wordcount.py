import sys
count = {}
total = 0
with open(sys.argv[1]) as f:
    for line in f:
        for w in line.split():
            count[w] = count.get(w, 0) + 1
            total += 1
top = sorted(count, key=lambda w: (-count[w], w))
print("%d words, %d distinct" % (total, len(top)))
for w in top[:20]:
    print("%d %s" % (count[w], w))
