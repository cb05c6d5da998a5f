import sys
def bottom_up(depth):
    if not depth:
        return []
    depth -= 1
    return [bottom_up(depth), bottom_up(depth)]

def check(t):
    if not t:
        return 1
    return 1 + check(t[0]) + check(t[1])

mx = int(sys.argv[1]) if len(sys.argv) > 1 else 14
stretch = mx + 1
print("stretch tree of depth %d\t check: %d" % (stretch, check(bottom_up(stretch))))
long = bottom_up(mx)
for d in range(4, mx + 1, 2):
    iters = 1 << (mx - d + 4)
    s = 0
    for i in range(iters):
        s += check(bottom_up(d))
    print("%d\t trees of depth %d\t check: %d" % (iters, d, s))
print("long lived tree of depth %d\t check: %d" % (mx, check(long)))
