import sys
def fannkuch(n):
    perm1 = list(range(n))
    count = [0] * n
    r, nperm, checksum, maxflips = n, 0, 0, 0
    while True:
        while r != 1:
            count[r - 1] = r
            r -= 1
        perm = perm1[:]
        flips = 0
        k = perm[0]
        while k != 0:
            perm[:k + 1] = perm[k::-1]
            flips += 1
            k = perm[0]
        if flips > maxflips:
            maxflips = flips
        checksum += -flips if nperm % 2 else flips
        while True:
            if r == n:
                return checksum, maxflips
            p0 = perm1[0]
            for i in range(r):
                perm1[i] = perm1[i + 1]
            perm1[r] = p0
            count[r] -= 1
            if count[r] > 0:
                break
            r += 1
        nperm += 1

n = int(sys.argv[1]) if len(sys.argv) > 1 else 9
s, f = fannkuch(n)
print("%d\nPfannkuchen(%d) = %d" % (s, n, f))
