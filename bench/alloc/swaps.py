# Permutation flips in the style of fannkuch: slices, reverse, swaps.
def flips(perm):
    p = list(perm)
    f = 0
    while p[0] != 0:
        k = p[0]
        p[0:k + 1] = p[k::-1]
        f += 1
    return f
perm = list(range(8))
mx = sm = 0
for r in range(1, 8001):
    i = r % 7 + 1
    perm[i], perm[0] = perm[0], perm[i]
    f = flips(perm)
    sm += f
    if f > mx:
        mx = f
print(sm, mx)
