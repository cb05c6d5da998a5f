# The Python equivalent of array.z: fill a million-element list, sum it,
# reverse it in place.
a = []
for i in range(1, 1_000_001):
    a.append(i)
s = 0
for v in a:
    s += v
a.reverse()
print(s, a[0])
