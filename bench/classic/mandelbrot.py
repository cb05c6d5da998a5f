import sys
size = int(sys.argv[1]) if len(sys.argv) > 1 else 400
sm = inside = nbytes = 0
for y in range(size):
    bits = nbits = 0
    ci = 2.0 * y / size - 1.0
    for x in range(size):
        zr = zi = tr = ti = 0.0
        cr = 2.0 * x / size - 1.5
        i = 0
        while i < 50 and tr + ti <= 4.0:
            zi = 2.0 * zr * zi + ci
            zr = tr - ti + cr
            tr = zr * zr
            ti = zi * zi
            i += 1
        bits <<= 1
        if tr + ti <= 4.0:
            bits |= 1
            inside += 1
        nbits += 1
        if nbits == 8:
            sm = (sm * 31 + bits) % 65521
            nbytes += 1
            bits = nbits = 0
    if nbits:
        sm = (sm * 31 + (bits << (8 - nbits))) % 65521
        nbytes += 1
print("P4 %d %d: %d bytes, %d inside, checksum %d" % (size, size, nbytes, inside, sm))
