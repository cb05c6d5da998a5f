#!/usr/bin/env python3
"""Bit-level SHA-1/224/256/384/512 reference (FIPS 180-2 padding on a bit
string), independent of hashlib, which only takes whole bytes.

   shabits.py            prints the expected output of ../sha_bits.t

The messages are the ones sha_bits.t builds: byte i of the pattern is
(i * 37 + 11) & 255, and a message is its first NBITS bits.
"""
import sys

def rotr(x, n, w): return ((x >> n) | (x << (w - n))) & ((1 << w) - 1)
def rotl(x, n, w): return ((x << n) | (x >> (w - n))) & ((1 << w) - 1)

K256 = [int(x, 16) for x in """
428a2f98 71374491 b5c0fbcf e9b5dba5 3956c25b 59f111f1 923f82a4 ab1c5ed5 d807aa98 12835b01 243185be 550c7dc3
72be5d74 80deb1fe 9bdc06a7 c19bf174 e49b69c1 efbe4786 0fc19dc6 240ca1cc 2de92c6f 4a7484aa 5cb0a9dc 76f988da
983e5152 a831c66d b00327c8 bf597fc7 c6e00bf3 d5a79147 06ca6351 14292967 27b70a85 2e1b2138 4d2c6dfc 53380d13
650a7354 766a0abb 81c2c92e 92722c85 a2bfe8a1 a81a664b c24b8b70 c76c51a3 d192e819 d6990624 f40e3585 106aa070
19a4c116 1e376c08 2748774c 34b0bcb5 391c0cb3 4ed8aa4a 5b9cca4f 682e6ff3 748f82ee 78a5636f 84c87814 8cc70208
90befffa a4506ceb bef9a3f7 c67178f2""".split()]

def primes(n):
    out, c = [], 2
    while len(out) < n:
        if all(c % p for p in out): out.append(c)
        c += 1
    return out

def iroot(x, k):   # floor(x ** (1/k)) for big integers
    lo, hi = 0, 1 << (x.bit_length() // k + 1)
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if mid ** k <= x: lo = mid
        else: hi = mid - 1
    return lo

def frac_root(p, k, bits):  # first BITS bits of the fractional part of p ** (1/k)
    return iroot(p << (k * bits), k) & ((1 << bits) - 1)

K512 = [frac_root(p, 3, 64) for p in primes(80)]
assert [k >> 32 for k in K512[:64]] == K256
H0 = {
    1: [0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0],
    224: [0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939, 0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4],
    256: [frac_root(p, 2, 32) for p in primes(8)],
    384: [frac_root(p, 2, 64) for p in primes(16)[8:]],
    512: [frac_root(p, 2, 64) for p in primes(8)],
}

def pad(bits, bsize, lenbits):
    n = len(bits)
    bits = bits + [1]
    while len(bits) % bsize != bsize - lenbits:
        bits.append(0)
    return bits + [int(c) for c in format(n, "0%db" % lenbits)]

def words(bits, w):
    return [int("".join(map(str, bits[i:i + w])), 2) for i in range(0, len(bits), w)]

def sha1(bits):
    H = list(H0[1])
    m = pad(bits, 512, 64)
    for b in range(0, len(m), 512):
        W = words(m[b:b + 512], 32)
        for t in range(16, 80):
            W.append(rotl(W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16], 1, 32))
        a, b_, c, d, e = H
        for t in range(80):
            if t < 20: f, k = (b_ & c) | (~b_ & d), 0x5a827999
            elif t < 40: f, k = b_ ^ c ^ d, 0x6ed9eba1
            elif t < 60: f, k = (b_ & c) | (b_ & d) | (c & d), 0x8f1bbcdc
            else: f, k = b_ ^ c ^ d, 0xca62c1d6
            tmp = (rotl(a, 5, 32) + (f & 0xffffffff) + e + k + W[t]) & 0xffffffff
            a, b_, c, d, e = tmp, a, rotl(b_, 30, 32), c, d
        H = [(x + y) & 0xffffffff for x, y in zip(H, [a, b_, c, d, e])]
    return "".join("%08x" % h for h in H)

def sha2(bits, alg):
    big = alg > 256
    w, rounds, K = (64, 80, K512) if big else (32, 64, K256)
    mask = (1 << w) - 1
    S = (28, 34, 39, 14, 18, 41, 1, 8, 7, 19, 61, 6) if big else (2, 13, 22, 6, 11, 25, 7, 18, 3, 17, 19, 10)
    H = list(H0[alg])
    m = pad(bits, 16 * w, 2 * w)
    for b in range(0, len(m), 16 * w):
        W = words(m[b:b + 16 * w], w)
        for t in range(16, rounds):
            s0 = rotr(W[t - 15], S[6], w) ^ rotr(W[t - 15], S[7], w) ^ (W[t - 15] >> S[8])
            s1 = rotr(W[t - 2], S[9], w) ^ rotr(W[t - 2], S[10], w) ^ (W[t - 2] >> S[11])
            W.append((W[t - 16] + s0 + W[t - 7] + s1) & mask)
        a, b_, c, d, e, f, g, h = H
        for t in range(rounds):
            t1 = (h + (rotr(e, S[3], w) ^ rotr(e, S[4], w) ^ rotr(e, S[5], w))
                  + ((e & f) ^ (~e & g & mask)) + K[t] + W[t]) & mask
            t2 = ((rotr(a, S[0], w) ^ rotr(a, S[1], w) ^ rotr(a, S[2], w))
                  + ((a & b_) ^ (a & c) ^ (b_ & c))) & mask
            a, b_, c, d, e, f, g, h = (t1 + t2) & mask, a, b_, c, (d + t1) & mask, e, f, g
        H = [(x + y) & mask for x, y in zip(H, [a, b_, c, d, e, f, g, h])]
    hexd = "".join(("%016x" if big else "%08x") % x for x in H)
    return hexd[:{224: 56, 256: 64, 384: 96, 512: 128}[alg]]

def sha(alg, bits):
    return sha1(bits) if alg == 1 else sha2(bits, alg)

def msgbits(nbits):
    data = bytes((i * 37 + 11) & 255 for i in range((nbits + 7) // 8))
    return [(data[i // 8] >> (7 - i % 8)) & 1 for i in range(nbits)]

# message lengths of sha_bits.t: around the padding boundaries of both
# block sizes, and over 4,096 bits
LENGTHS = [1, 5, 447, 448, 449, 511, 895, 896, 1023, 1017, 4999]

if __name__ == "__main__":
    import hashlib
    assert sha(256, msgbits(24)) == hashlib.sha256(bytes((i * 37 + 11) & 255 for i in range(3))).hexdigest()
    for alg in (1, 224, 256, 384, 512):
        for n in LENGTHS:
            sys.stdout.write("%d %d %s\n" % (alg, n, sha(alg, msgbits(n))))
