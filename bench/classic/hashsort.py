# A large hash built, walked with each and keys, its keys sorted by value
# (ties by key), then plain sorts of its values as numbers and keys as strings.
import sys
n = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
h = {}
for i in range(1, n + 1):
    h["w%d" % (i * 7919 % 1000003)] = i % 1000
s = 0
for k, v in h.items():
    s += v
for k in h:
    s += len(k)
by = sorted(h, key=lambda k: (-h[k], k))
nums = sorted(h.values())
strs = sorted(h)
print(s, by[0], by[-1], nums[100], nums[-1], strs[0], strs[-1])
