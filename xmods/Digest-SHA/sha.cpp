/* sha.cpp: the SHA engine (SHA-1, SHA-224, SHA-256, SHA-384, SHA-512) over
 * bit strings, and HMAC on top of it.
 *
 * Whole blocks of the caller's data are compressed where they lie; only an
 * incomplete block is copied.  Writes that start inside a byte are
 * re-aligned through one 512-byte local buffer.  SHA-1 and SHA-256 use the
 * CPU's SHA instructions when it has them (checked once at run time).
 */
#include "sha.h"

#include <string.h>
#include <stdlib.h>

#include "zarn.h"

#if defined(__i386__) || defined(__x86_64__)
#  include <immintrin.h>
#  include <cpuid.h>
// Computes SHA digests and HMACs over messages counted in bits. sharewind loads the start values
// for an algorithm and picks a compression function, which the later steps call through the
// record's pointer. shawrite adds to a 128-bit length and routes the input by how full the pending
// block is; shafinish then pads and compresses the last block or two, and the output functions
// turn the chaining words into bytes, hex or Base64. shafinish must run once, after the last write
// and before output, and sharewind makes the record usable for a new message. HMAC is built from
// two such records, an inner and an outer one.
#  define SHA_X86 1
#endif

// The count must lie strictly between 0 and the word width, since a shift by the full width is
// undefined in C. The calls here use constants in that range.
#define ROTL32(x, n) (((x) << (n)) | ((x) >> (32 - (n))))
#define ROTR32(x, n) (((x) >> (n)) | ((x) << (32 - (n))))
#define ROTR64(x, n) (((x) >> (n)) | ((x) << (64 - (n))))

static inline uint32_t load32be(const unsigned char *p)
{
    // The first bytes are widened before shifting: a plain int shifted left by 24 could run into
    // the sign bit. Working byte by byte also lets P have any alignment and the host any byte
    // order.
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static inline uint64_t load64be(const unsigned char *p)
{
    return ((uint64_t)load32be(p) << 32) | load32be(p + 4);
}

static inline void w32mem(unsigned char *p, uint32_t w)
{
    p[0] = (unsigned char)(w >> 24);
    p[1] = (unsigned char)(w >> 16);
    p[2] = (unsigned char)(w >> 8);
    p[3] = (unsigned char)w;
}

static const uint32_t H01[5] = {
    0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0
};
// SHA-224 runs the SHA-256 rounds unchanged; these start values and the shorter digest length are
// what set it apart. SHA-384 stands in the same relation to SHA-512.
static const uint32_t H0224[8] = {
    0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
    0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4
};
static const uint32_t H0256[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19
};
static const uint64_t H0384[8] = {
    0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL, 0x152fecd8f70e5939ULL,
    0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL, 0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL
};
static const uint64_t H0512[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL
};

static const uint32_t K256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2
};

static const uint64_t K512[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL
};

/* ---- portable compression functions ---- */

static void sha1(ShaState *s, const unsigned char *blk, size_t n)
{
    uint32_t *H = s->H.w32;
    // Sixteen words are enough because the schedule looks back at most 16 steps. Indices are taken
    // modulo 16, so (i + 13) & 15 is the word three steps back and (i + 2) & 15 the one fourteen
    // back.
    uint32_t W[16];
    for (; n; n--, blk += 64) {
        uint32_t a = H[0], b = H[1], c = H[2], d = H[3], e = H[4], t;
        int i;
        for (i = 0; i < 16; i++)
            W[i] = load32be(blk + 4 * i);
#define SHA1_W(i) (W[(i) & 15] = ROTL32(W[((i) + 13) & 15] ^ W[((i) + 8) & 15] ^ \
                                        W[((i) + 2) & 15] ^ W[(i) & 15], 1))
#define SHA1_STEP(f, k, w) \
        t = ROTL32(a, 5) + (f) + e + (k) + (w); e = d; d = c; c = ROTL32(b, 30); b = a; a = t
        // These sixteen rounds use the loaded words as they are. From round 16 SHA1_W both
        // computes a word and overwrites the oldest one, so it must be evaluated exactly once per
        // round and in order.
        for (i = 0; i < 16; i++) { SHA1_STEP((b & c) | (~b & d), 0x5a827999, W[i]); }
        for (; i < 20; i++) { SHA1_STEP((b & c) | (~b & d), 0x5a827999, SHA1_W(i)); }
        for (; i < 40; i++) { SHA1_STEP(b ^ c ^ d, 0x6ed9eba1, SHA1_W(i)); }
        for (; i < 60; i++) { SHA1_STEP((b & c) | (d & (b | c)), 0x8f1bbcdc, SHA1_W(i)); }
        for (; i < 80; i++) { SHA1_STEP(b ^ c ^ d, 0xca62c1d6, SHA1_W(i)); }
#undef SHA1_STEP
#undef SHA1_W
        // The block's result is added to the previous chaining value, which links each block to
        // the ones before it.
        H[0] += a; H[1] += b; H[2] += c; H[3] += d; H[4] += e;
    }
}

static void sha256(ShaState *s, const unsigned char *blk, size_t n)
{
    uint32_t *H = s->H.w32;
    // The whole schedule is expanded before the rounds start, unlike sha1 and sha512, which keep a
    // 16-word ring.
    uint32_t W[64];
    for (; n; n--, blk += 64) {
        uint32_t a = H[0], b = H[1], c = H[2], d = H[3], e = H[4], f = H[5], g = H[6], h = H[7];
        int i;
        for (i = 0; i < 16; i++)
            W[i] = load32be(blk + 4 * i);
        for (; i < 64; i++) {
            const uint32_t s0 = ROTR32(W[i - 15], 7) ^ ROTR32(W[i - 15], 18) ^ (W[i - 15] >> 3);
            const uint32_t s1 = ROTR32(W[i - 2], 17) ^ ROTR32(W[i - 2], 19) ^ (W[i - 2] >> 10);
            W[i] = W[i - 16] + s0 + W[i - 7] + s1;
        }
        for (i = 0; i < 64; i++) {
            const uint32_t t1 = h + (ROTR32(e, 6) ^ ROTR32(e, 11) ^ ROTR32(e, 25))
                              + ((e & f) ^ (~e & g)) + K256[i] + W[i];
            const uint32_t t2 = (ROTR32(a, 2) ^ ROTR32(a, 13) ^ ROTR32(a, 22))
                              + ((a & b) ^ (a & c) ^ (b & c));
            // The assignments run from h down to a so that each variable is read before it is
            // overwritten; e takes d + t1 while d still holds its old value.
            h = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
        }
        H[0] += a; H[1] += b; H[2] += c; H[3] += d; H[4] += e; H[5] += f; H[6] += g; H[7] += h;
    }
}

static void sha512(ShaState *s, const unsigned char *blk, size_t n)
{
    uint64_t *H = s->H.w64;
    uint64_t W[16];
    for (; n; n--, blk += 128) {
        uint64_t a = H[0], b = H[1], c = H[2], d = H[3], e = H[4], f = H[5], g = H[6], h = H[7];
        int i;
        for (i = 0; i < 80; i++) {
            uint64_t w, t1, t2;
            if (i < 16)
                w = W[i] = load64be(blk + 8 * i);
            else {
                // In the 16-word ring, i + 1 stands for the word 15 steps back, i + 14 for 2 back
                // and i + 9 for 7 back. W[i & 15] still holds the word 16 back until this
                // statement replaces it. At i = 16 these are words 1, 14, 9 and 0.
                const uint64_t x = W[(i + 1) & 15], y = W[(i + 14) & 15];
                const uint64_t s0 = ROTR64(x, 1) ^ ROTR64(x, 8) ^ (x >> 7);
                const uint64_t s1 = ROTR64(y, 19) ^ ROTR64(y, 61) ^ (y >> 6);
                w = W[i & 15] = W[i & 15] + s0 + W[(i + 9) & 15] + s1;
            }
            t1 = h + (ROTR64(e, 14) ^ ROTR64(e, 18) ^ ROTR64(e, 41))
               + ((e & f) ^ (~e & g)) + K512[i] + w;
            t2 = (ROTR64(a, 28) ^ ROTR64(a, 34) ^ ROTR64(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
        }
        H[0] += a; H[1] += b; H[2] += c; H[3] += d; H[4] += e; H[5] += f; H[6] += g; H[7] += h;
    }
}

/* SHA-512 with its 64-bit words in SSE2 registers: a 32-bit build has
 * too few general registers for them, and pairs of 32-bit rotates cost
 * about three times as much. */
#if defined(__i386__) && defined(__SSE2__)
#  include <emmintrin.h>
#  define SHA512_SSE2 1

// SSE2 has no 64-bit rotate, so one is put together from two shifts and an OR.
#define V_ROR(x, n) _mm_or_si128(_mm_srli_epi64(x, n), _mm_slli_epi64(x, 64 - (n)))
#define V_ADD _mm_add_epi64
#define V_XOR _mm_xor_si128

static void sha512_sse2(ShaState *s, const unsigned char *blk, size_t n)
{
    uint64_t *H = s->H.w64;
    __m128i W[80];
    for (; n; n--, blk += 128) {
        // Each register carries one 64-bit word in its low half; the load clears the high half,
        // and the final store writes just the low one.
        __m128i a = _mm_loadl_epi64((const __m128i *)&H[0]), b = _mm_loadl_epi64((const __m128i *)&H[1]),
                c = _mm_loadl_epi64((const __m128i *)&H[2]), d = _mm_loadl_epi64((const __m128i *)&H[3]),
                e = _mm_loadl_epi64((const __m128i *)&H[4]), f = _mm_loadl_epi64((const __m128i *)&H[5]),
                g = _mm_loadl_epi64((const __m128i *)&H[6]), h = _mm_loadl_epi64((const __m128i *)&H[7]);
        int i;
        for (i = 0; i < 16; i++) {
            const uint64_t w = load64be(blk + 8 * i);
            W[i] = _mm_loadl_epi64((const __m128i *)&w);
        }
        for (; i < 80; i++) {
            const __m128i x = W[i - 15], y = W[i - 2];
            const __m128i s0 = V_XOR(V_XOR(V_ROR(x, 1), V_ROR(x, 8)), _mm_srli_epi64(x, 7));
            const __m128i s1 = V_XOR(V_XOR(V_ROR(y, 19), V_ROR(y, 61)), _mm_srli_epi64(y, 6));
            W[i] = V_ADD(V_ADD(W[i - 16], s0), V_ADD(W[i - 7], s1));
        }
#define SHA512_R(a, b, c, d, e, f, g, h, i) do { \
            const __m128i t1 = V_ADD(V_ADD(h, V_XOR(V_XOR(V_ROR(e, 14), V_ROR(e, 18)), V_ROR(e, 41))), \
                V_ADD(V_XOR(_mm_and_si128(e, f), _mm_andnot_si128(e, g)), \
                      V_ADD(_mm_loadl_epi64((const __m128i *)&K512[i]), W[i]))); \
            const __m128i t2 = V_ADD(V_XOR(V_XOR(V_ROR(a, 28), V_ROR(a, 34)), V_ROR(a, 39)), \
                V_XOR(_mm_and_si128(a, V_XOR(b, c)), _mm_and_si128(b, c))); \
            d = V_ADD(d, t1); \
            h = V_ADD(t1, t2); \
        } while (0)
        // A round changes two of its eight parameters, d and h. Instead of moving values along,
        // each call shifts the argument names by one place, and after eight rounds every name is
        // back where it began. That is why the loop steps by 8.
        for (i = 0; i < 80; i += 8) {
            SHA512_R(a, b, c, d, e, f, g, h, i);
            SHA512_R(h, a, b, c, d, e, f, g, i + 1);
            SHA512_R(g, h, a, b, c, d, e, f, i + 2);
            SHA512_R(f, g, h, a, b, c, d, e, i + 3);
            SHA512_R(e, f, g, h, a, b, c, d, i + 4);
            SHA512_R(d, e, f, g, h, a, b, c, i + 5);
            SHA512_R(c, d, e, f, g, h, a, b, i + 6);
            SHA512_R(b, c, d, e, f, g, h, a, i + 7);
        }
#undef SHA512_R
#define SHA512_ST(k, v) do { \
            const __m128i sum = V_ADD(_mm_loadl_epi64((const __m128i *)&H[k]), v); \
            _mm_storel_epi64((__m128i *)&H[k], sum); \
        } while (0)
        SHA512_ST(0, a); SHA512_ST(1, b); SHA512_ST(2, c); SHA512_ST(3, d);
        SHA512_ST(4, e); SHA512_ST(5, f); SHA512_ST(6, g); SHA512_ST(7, h);
#undef SHA512_ST
    }
}
#endif

/* ---- SHA instructions ---- */

#ifdef SHA_X86

__attribute__((target("sha,sse4.1")))
static void sha1_ni(ShaState *s, const unsigned char *blk, size_t n)
{
    uint32_t *H = s->H.w32;
    // Reverses all 16 bytes of a load, which turns the big-endian words into native ones and also
    // puts the first word in the top lane, where the SHA-1 instructions expect it.
    const __m128i MASK = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
    // 0x1B reverses the four lanes, so A ends up in the top lane. The same shuffle undoes this
    // before the state is stored.
    __m128i ABCD = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)H), 0x1B);
    // E travels alone in the top lane, and the lanes below it are zero so that adding message
    // words leaves those words intact.
    __m128i E0 = _mm_set_epi32((int)H[4], 0, 0, 0);
    for (; n; n--, blk += 64) {
        const __m128i ABCD_SAVE = ABCD, E0_SAVE = E0;
        __m128i M0, M1, M2, M3, E1;
        M0 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(blk + 0)), MASK);
        M1 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(blk + 16)), MASK);
        M2 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(blk + 32)), MASK);
        M3 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(blk + 48)), MASK);

        /* rounds 0-3 */
        E0 = _mm_add_epi32(E0, M0);
        // The state is saved before the rounds because sha1nexte derives the next E from the A of
        // four rounds earlier. E0 and E1 take turns in holding that saved copy.
        E1 = ABCD;
        ABCD = _mm_sha1rnds4_epu32(ABCD, E0, 0);
        /* rounds 4-7 */
        E1 = _mm_sha1nexte_epu32(E1, M1);
        E0 = ABCD;
        ABCD = _mm_sha1rnds4_epu32(ABCD, E1, 0);
        M0 = _mm_sha1msg1_epu32(M0, M1);
        /* rounds 8-11 */
        E0 = _mm_sha1nexte_epu32(E0, M2);
        E1 = ABCD;
        ABCD = _mm_sha1rnds4_epu32(ABCD, E0, 0);
        M1 = _mm_sha1msg1_epu32(M1, M2);
        M0 = _mm_xor_si128(M0, M2);
/* one group of four rounds: Mc is the new schedule word (completed here
 * from Mb), Md and Ma move one step on */
#define SHA1_G(Ea, Eb, Ma, Mb, Mc, Md, F) \
        Ea = _mm_sha1nexte_epu32(Ea, Mc); \
        Eb = ABCD; \
        Ma = _mm_sha1msg2_epu32(Ma, Mc); \
        ABCD = _mm_sha1rnds4_epu32(ABCD, Ea, F); \
        Md = _mm_sha1msg1_epu32(Md, Mc); \
        Mb = _mm_xor_si128(Mb, Mc)
        /* rounds 12-15 */
        E1 = _mm_sha1nexte_epu32(E1, M3);
        E0 = ABCD;
        M0 = _mm_sha1msg2_epu32(M0, M3);
        ABCD = _mm_sha1rnds4_epu32(ABCD, E1, 0);
        M2 = _mm_sha1msg1_epu32(M2, M3);
        M1 = _mm_xor_si128(M1, M3);
        // The message registers rotate by one place per group, so a register's role changes from
        // line to line. The last argument selects the round function and constant: 0 up to round
        // 19, 1 up to 39, 2 up to 59, 3 up to 79.
        SHA1_G(E0, E1, M1, M2, M0, M3, 0);   /* 16-19 */
        SHA1_G(E1, E0, M2, M3, M1, M0, 1);   /* 20-23 */
        SHA1_G(E0, E1, M3, M0, M2, M1, 1);   /* 24-27 */
        SHA1_G(E1, E0, M0, M1, M3, M2, 1);   /* 28-31 */
        SHA1_G(E0, E1, M1, M2, M0, M3, 1);   /* 32-35 */
        SHA1_G(E1, E0, M2, M3, M1, M0, 1);   /* 36-39 */
        SHA1_G(E0, E1, M3, M0, M2, M1, 2);   /* 40-43 */
        SHA1_G(E1, E0, M0, M1, M3, M2, 2);   /* 44-47 */
        SHA1_G(E0, E1, M1, M2, M0, M3, 2);   /* 48-51 */
        SHA1_G(E1, E0, M2, M3, M1, M0, 2);   /* 52-55 */
        SHA1_G(E0, E1, M3, M0, M2, M1, 2);   /* 56-59 */
        SHA1_G(E1, E0, M0, M1, M3, M2, 3);   /* 60-63 */
        SHA1_G(E0, E1, M1, M2, M0, M3, 3);   /* 64-67 */
#undef SHA1_G
        /* rounds 68-71 */
        E1 = _mm_sha1nexte_epu32(E1, M1);
        E0 = ABCD;
        M2 = _mm_sha1msg2_epu32(M2, M1);
        ABCD = _mm_sha1rnds4_epu32(ABCD, E1, 3);
        M3 = _mm_xor_si128(M3, M1);
        /* rounds 72-75 */
        E0 = _mm_sha1nexte_epu32(E0, M2);
        E1 = ABCD;
        M3 = _mm_sha1msg2_epu32(M3, M2);
        ABCD = _mm_sha1rnds4_epu32(ABCD, E0, 3);
        /* rounds 76-79 */
        E1 = _mm_sha1nexte_epu32(E1, M3);
        E0 = ABCD;
        ABCD = _mm_sha1rnds4_epu32(ABCD, E1, 3);

        // sha1nexte rotates the saved A into the final E and adds the E from the start of the
        // block in one step, so E needs no separate addition.
        E0 = _mm_sha1nexte_epu32(E0, E0_SAVE);
        ABCD = _mm_add_epi32(ABCD, ABCD_SAVE);
    }
    _mm_storeu_si128((__m128i *)H, _mm_shuffle_epi32(ABCD, 0x1B));
    H[4] = (uint32_t)_mm_extract_epi32(E0, 3);
}

__attribute__((target("sha,sse4.1")))
static void sha256_ni(ShaState *s, const unsigned char *blk, size_t n)
{
    uint32_t *H = s->H.w32;
    // Swaps the bytes within each 32-bit word but leaves the words in order, unlike the mask in
    // sha1_ni.
    const __m128i MASK = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The SHA-256 instructions want the state split as ABEF and CDGH, not ABCD and EFGH. The
    // shuffles here convert once before the loop, and those after it convert back, so the blocks
    // in between pay nothing for it.
    __m128i TMP = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)&H[0]), 0xB1);  /* CDAB */
    __m128i S1 = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i *)&H[4]), 0x1B);   /* EFGH */
    __m128i S0 = _mm_alignr_epi8(TMP, S1, 8);                                         /* ABEF */
    S1 = _mm_blend_epi16(S1, TMP, 0xF0);                                              /* CDGH */
    for (; n; n--, blk += 64) {
        const __m128i S0_SAVE = S0, S1_SAVE = S1;
        __m128i M[4], MSG;
        int g;
// One use does four rounds, two per instruction. The instruction takes its two words from the low
// half of MSG, so 0x0E moves the upper pair down for the second call. S0 and S1 swap roles between
// the calls.
#define SHA256_RNDS(W, gi) \
        MSG = _mm_add_epi32(W, _mm_loadu_si128((const __m128i *)&K256[4 * (gi)])); \
        S1 = _mm_sha256rnds2_epu32(S1, S0, MSG); \
        MSG = _mm_shuffle_epi32(MSG, 0x0E); \
        S0 = _mm_sha256rnds2_epu32(S0, S1, MSG)
        for (g = 0; g < 4; g++) {
            M[g] = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i *)(blk + 16 * g)), MASK);
            SHA256_RNDS(M[g], g);
        }
#pragma GCC unroll 12
        for (g = 4; g < 16; g++) {
            // Makes four new schedule words in place of the oldest four. msg1 adds the s0 terms,
            // the alignr picks the words seven steps back across two registers, and msg2 adds the
            // s1 terms, which partly depend on words made in the same step. At g = 4 this reads
            // M[0] to M[3] and rewrites M[0].
            __m128i t = _mm_sha256msg1_epu32(M[g & 3], M[(g + 1) & 3]);
            t = _mm_add_epi32(t, _mm_alignr_epi8(M[(g + 3) & 3], M[(g + 2) & 3], 4));
            M[g & 3] = _mm_sha256msg2_epu32(t, M[(g + 3) & 3]);
            SHA256_RNDS(M[g & 3], g);
        }
#undef SHA256_RNDS
        S0 = _mm_add_epi32(S0, S0_SAVE);
        S1 = _mm_add_epi32(S1, S1_SAVE);
    }
    TMP = _mm_shuffle_epi32(S0, 0x1B);          /* FEBA */
    S1 = _mm_shuffle_epi32(S1, 0xB1);           /* DCHG */
    S0 = _mm_blend_epi16(TMP, S1, 0xF0);        /* DCBA */
    S1 = _mm_alignr_epi8(S1, TMP, 8);           /* HGFE */
    _mm_storeu_si128((__m128i *)&H[0], S0);
    _mm_storeu_si128((__m128i *)&H[4], S1);
}

static int S_cpu_has_sha(void)
{
    unsigned a, b, c, d;
    // Leaf 7 may be read only if the CPU reports it. SSSE3 and SSE4.1 are checked as well because
    // the routines use byte shuffles, blends and lane extraction besides the SHA instructions.
    if (__get_cpuid_max(0, NULL) < 7)
        return 0;
    __cpuid_count(1, 0, a, b, c, d);
    if (!(c & bit_SSE4_1) || !(c & bit_SSSE3))
        return 0;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_SHA) != 0;
}

#endif /* SHA_X86 */

static int S_accel = -1;    /* -1 not yet probed */
static int S_portable;      /* the tests' switch to the plain C code */

static int S_use_accel(void)
{
    // The probe runs on first use and its answer is kept, since sharewind asks again for every new
    // record.
    if (S_accel < 0) {
#ifdef SHA_X86
        S_accel = S_cpu_has_sha();
#else
        S_accel = 0;
#endif
    }
    return S_accel;
}

int sha_accelerated(void) { return S_use_accel(); }

void sha_force_portable(int on)
{
    // Turning the switch off sets -1, so the CPU is probed again at the next use. Records already
    // set up keep the function they have until they are rewound.
    S_accel = on ? 0 : -1;
    S_portable = on;
}

static sha_compress_t S_sha1_fn(void)
{
#ifdef SHA_X86
    if (S_use_accel())
        return sha1_ni;
#endif
    return sha1;
}

static sha_compress_t S_sha256_fn(void)
{
#ifdef SHA_X86
    if (S_use_accel())
        return sha256_ni;
#endif
    return sha256;
}

static sha_compress_t S_sha512_fn(void)
{
#ifdef SHA512_SSE2
    // This choice tests S_portable rather than the CPU probe: the SSE2 version needs no SHA
    // instructions, and it is compiled in only where the build already assumes SSE2.
    if (!S_portable)
        return sha512_sse2;
#endif
    return sha512;
}

/* ---- record life cycle ---- */

static int S_alg_ok(int alg)
{
    return alg == 1 || alg == 224 || alg == 256 || alg == 384 || alg == 512;
}

void sharewind(ShaState *s)
{
    // The algorithm number is carried across the wipe, which clears pending bits, the length, and
    // digest text from an earlier message. The caller must have set alg beforehand.
    const int alg = s->alg;
    memset(s, 0, sizeof(*s));
    s->alg = alg;
    switch (alg) {
    case 1:
        s->compress = S_sha1_fn();
        memcpy(s->H.w32, H01, sizeof(H01));
        // blocksize counts bits while digestlen counts bytes, so code that needs the block in
        // bytes shifts right by 3.
        s->blocksize = 512;
        s->digestlen = 20;
        break;
    case 224:
        s->compress = S_sha256_fn();
        memcpy(s->H.w32, H0224, sizeof(H0224));
        s->blocksize = 512;
        s->digestlen = 28;
        break;
    case 256:
        s->compress = S_sha256_fn();
        memcpy(s->H.w32, H0256, sizeof(H0256));
        s->blocksize = 512;
        s->digestlen = 32;
        break;
    case 384:
        s->compress = S_sha512_fn();
        memcpy(s->H.w64, H0384, sizeof(H0384));
        s->blocksize = 1024;
        s->digestlen = 48;
        break;
    // Stands for 512, the one number left among those S_alg_ok admits.
    default:
        s->compress = S_sha512_fn();
        memcpy(s->H.w64, H0512, sizeof(H0512));
        s->blocksize = 1024;
        s->digestlen = 64;
        break;
    }
}

ShaState *shaopen(int alg)
{
    ShaState *s;
    if (!S_alg_ok(alg))
        return NULL;
    Newxz(s, 1, ShaState);
    // alg has to be set first, because sharewind reads it to choose everything else.
    s->alg = alg;
    sharewind(s);
    return s;
}

ShaState *shadup(ShaState *s)
{
    ShaState *p;
    Newx(p, 1, ShaState);
    // The copy includes the half-filled block, the length and the compression pointer, so both
    // records can go on from the same prefix independently.
    memcpy(p, s, sizeof(*s));
    return p;
}

int shaclose(ShaState *s)
{
    // NULL is accepted, and the HMAC code relies on that when an open fails or the inner record is
    // already gone. The wipe takes message remnants and digests out of the memory before it is
    // released.
    if (s) {
        memset(s, 0, sizeof(*s));
        Safefree(s);
    }
    return 0;
}

int shadsize(ShaState *s) { return s->digestlen; }

/* ---- appending bits ---- */

#define NBYTES(bits) (((bits) >> 3) + (((bits) & 7) != 0))

static void shadirect(const unsigned char *bitstr, uint32_t bitcnt, ShaState *s)
{
    // Requires an empty pending block. With 512-bit blocks, 1200 bits give nblk = 2: 128 bytes are
    // compressed in place, and the remaining 176 bits are copied to the block as 22 bytes.
    const uint32_t nblk = bitcnt / s->blocksize;
    if (nblk) {
        s->compress(s, bitstr, nblk);
        bitstr += (size_t)nblk * (s->blocksize >> 3);
        bitcnt -= nblk * s->blocksize;
    }
    // When the input ends on a block boundary nothing is copied, and blockcnt keeps the zero it
    // had on entry.
    if (bitcnt) {
        memcpy(s->block, bitstr, NBYTES(bitcnt));
        s->blockcnt = bitcnt;
    }
}

static void shabytes(const unsigned char *bitstr, uint32_t bitcnt, ShaState *s)
{
    // The pending count must be a multiple of 8 here; the new input may still end inside a byte.
    const uint32_t off = s->blockcnt >> 3;
    // The sum is taken in 64 bits because bitcnt may be close to the 32-bit limit. An exactly
    // filled block fails this test and is compressed at once, so blockcnt stays below blocksize
    // between calls.
    if ((uint64_t)s->blockcnt + bitcnt < s->blocksize) {
        memcpy(s->block + off, bitstr, NBYTES(bitcnt));
        s->blockcnt += bitcnt;
        return;
    }
    {
        // With 480 of 512 bits pending and 100 arriving, take is 4 bytes. They complete the block,
        // and the other 68 bits go to shadirect, which stores them as 9 bytes.
        const uint32_t take = (s->blocksize - s->blockcnt) >> 3;
        memcpy(s->block + off, bitstr, take);
        s->compress(s, s->block, 1);
        s->blockcnt = 0;
        shadirect(bitstr + take, bitcnt - take * 8, s);
    }
}

static void shabits(const unsigned char *bitstr, uint32_t bitcnt, ShaState *s)
{
    // GAP is the number of free bits in the last partial byte, 1 to 7 here. With 3 bits pending
    // gap is 5: the top 3 bits of that byte are kept and the top 5 of the first input byte fill
    // the rest.
    const unsigned gap = 8 - (s->blockcnt & 7);
    unsigned char *const p = s->block + (s->blockcnt >> 3);
    uint32_t nbytes = NBYTES(bitcnt);
    unsigned char buf[512];

    *p = (unsigned char)((*p & (0xff << gap)) | (bitstr[0] >> (8 - gap)));
    // The input ends inside the same byte. Bits below the new count may be leftovers from the
    // input, which does no harm: the next write or shafinish masks them off.
    if (bitcnt < gap) {
        s->blockcnt += bitcnt;
        return;
    }
    s->blockcnt += gap;
    // Filling the byte may also have filled the block. It must be compressed now, as shabytes
    // would otherwise start with no room left.
    if (s->blockcnt == s->blocksize) {
        s->compress(s, s->block, 1);
        s->blockcnt = 0;
    }
    bitcnt -= gap;
    /* the remaining bits begin GAP bits into the input: staged byte i
     * takes the low bits of input byte i and the high bits of byte i+1 */
    while (bitcnt) {
        // 4096 bits fill the 512-byte buffer exactly. Full pieces are whole bytes, so the state
        // stays byte-aligned for the next one and only the last piece can end inside a byte.
        const uint32_t piece = bitcnt < 4096 ? bitcnt : 4096;
        const uint32_t nb = NBYTES(piece);
        uint32_t i;
        for (i = 0; i < nb; i++) {
            // The test on nbytes keeps the look-ahead inside the input: for the last input byte
            // there is no byte i + 1, and zeros are shifted in.
            unsigned v = (unsigned)bitstr[i] << gap;
            if (i + 1 < nbytes)
                v |= bitstr[i + 1] >> (8 - gap);
            buf[i] = (unsigned char)v;
        }
        shabytes(buf, piece, s);
        bitcnt -= piece;
        bitstr += 512;
        // nbytes follows the advance of bitstr, counting the input bytes left from there, and
        // stops at zero instead of wrapping.
        nbytes -= nbytes > 512 ? 512 : nbytes;
    }
}

uint32_t shawrite(const unsigned char *bitstr, uint32_t bitcnt, ShaState *s)
{
    if (!bitcnt)
        return 0;
    // The length is one 128-bit number in four words. A sum smaller than the amount added means
    // the word wrapped: 0xfffffff8 plus 16 gives 8, so a carry goes into lenlh, and onwards if
    // that wraps to zero.
    if ((s->lenll += bitcnt) < bitcnt)
        if (++s->lenlh == 0)
            if (++s->lenhl == 0)
                ++s->lenhh;
    if (s->blockcnt == 0)
        shadirect(bitstr, bitcnt, s);
    else if ((s->blockcnt & 7) == 0)
        shabytes(bitstr, bitcnt, s);
    else
        shabits(bitstr, bitcnt, s);
    return bitcnt;
}

void shafinish(ShaState *s)
{
    // The bit position where the length field starts: 64 bits before the end of a 512-bit block,
    // 128 before the end of a 1024-bit one.
    const uint32_t lenpos = s->blocksize == 512 ? 448 : 896;
    const uint32_t bsize = s->blocksize >> 3;
    const uint32_t byte = s->blockcnt >> 3, bit = s->blockcnt & 7;

    // Keeps the valid bits of the last byte and sets the next bit to 1. With 5 bits in the byte
    // the mask keeps the top five and 0x04 is added; with none, the byte becomes 0x80.
    s->block[byte] = (unsigned char)((s->block[byte] & (0xff00 >> bit)) | (0x80 >> bit));
    memset(s->block + byte + 1, 0, bsize - byte - 1);
    // If the marker bit does not fit below the length field, the padding takes a second block. For
    // 512-bit blocks, 447 pending bits still fit in one, while 448 force this extra compression.
    if (s->blockcnt + 1 > lenpos) {
        s->compress(s, s->block, 1);
        memset(s->block, 0, bsize);
    }
    s->blockcnt = lenpos;
    // Just the larger block has room for the upper 64 bits of the length; for the smaller one
    // lenhh and lenhl are left out.
    if (s->blocksize == 1024) {
        w32mem(s->block + 112, s->lenhh);
        w32mem(s->block + 116, s->lenhl);
    }
    w32mem(s->block + bsize - 8, s->lenlh);
    w32mem(s->block + bsize - 4, s->lenll);
    s->compress(s, s->block, 1);
}

/* ---- output forms ---- */

void digcpy(ShaState *s)
{
    int i;
    // The numbers 1, 224 and 256 use 32-bit words, 384 and 512 use 64-bit ones. All eight words
    // are written even if the digest is shorter, and digestlen decides how much is used. For SHA-1
    // the last three words are the zeros left by sharewind.
    if (s->alg <= 256) {
        for (i = 0; i < 8; i++)
            w32mem(s->digest + 4 * i, s->H.w32[i]);
    }
    else {
        for (i = 0; i < 8; i++) {
            w32mem(s->digest + 8 * i, (uint32_t)(s->H.w64[i] >> 32));
            w32mem(s->digest + 8 * i + 4, (uint32_t)s->H.w64[i]);
        }
    }
}

unsigned char *shadigest(ShaState *s)
{
    // The returned pointer is into the record, so it is good until the record is rewound or
    // closed.
    digcpy(s);
    return s->digest;
}

char *shahex(ShaState *s)
{
    static const char xd[] = "0123456789abcdef";
    int i;
    digcpy(s);
    for (i = 0; i < s->digestlen; i++) {
        s->hex[2 * i] = xd[s->digest[i] >> 4];
        s->hex[2 * i + 1] = xd[s->digest[i] & 15];
    }
    s->hex[2 * s->digestlen] = '\0';
    return s->hex;
}

static const char map[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/* one Base64 group of N (1 to 3) bytes: N + 1 characters, no padding */
static char *encbase64(const unsigned char *in, int n, char *out)
{
    // Missing bytes count as zero, so the last character of a short group has zero low bits. One
    // byte 0xff gives indices 63 and 48, that is "/w".
    const unsigned b0 = in[0], b1 = n > 1 ? in[1] : 0, b2 = n > 2 ? in[2] : 0;
    *out++ = map[b0 >> 2];
    *out++ = map[((b0 & 3) << 4) | (b1 >> 4)];
    if (n > 1)
        *out++ = map[((b1 & 15) << 2) | (b2 >> 6)];
    if (n > 2)
        *out++ = map[b2 & 63];
    return out;
}

char *shabase64(ShaState *s)
{
    char *o = s->base64;
    int i;
    digcpy(s);
    // A 20-byte digest takes six full groups and one of 2 bytes: 24 + 3 = 27 characters. Padding
    // signs are not added.
    for (i = 0; i < s->digestlen; i += 3)
        o = encbase64(s->digest + i, s->digestlen - i < 3 ? s->digestlen - i : 3, o);
    *o = '\0';
    return s->base64;
}

/* ---- HMAC ---- */

HmacState *hmacopen(int alg, const unsigned char *key, uint32_t keylen)
{
    HmacState *h;
    uint32_t i, bsize;
    Newxz(h, 1, HmacState);
    h->inner = shaopen(alg);
    h->outer = shaopen(alg);
    // The number is refused by both opens or by neither, but both pointers go through shaclose
    // anyway, which ignores NULL.
    if (!h->inner || !h->outer) {
        shaclose(h->inner);
        shaclose(h->outer);
        Safefree(h);
        return NULL;
    }
    bsize = h->inner->blocksize >> 3;
    // A key longer than a block is replaced by its digest; one of exactly a block is used as it
    // is. Shorter material is padded with the zeros that Newxz put in keyblock.
    if (keylen > bsize) {
        h->keyhash = shaopen(alg);
        /* keys of 512 MiB and more go in pieces: the bit count is 32 bits */
        while (keylen) {
            const uint32_t piece = keylen > 0x10000000 ? 0x10000000 : keylen;
            shawrite(key, piece * 8, h->keyhash);
            key += piece;
            keylen -= piece;
        }
        shafinish(h->keyhash);
        memcpy(h->keyblock, shadigest(h->keyhash), h->keyhash->digestlen);
        shaclose(h->keyhash);
        h->keyhash = NULL;
    }
    else if (keylen)
        memcpy(h->keyblock, key, keylen);
    for (i = 0; i < bsize; i++)
        h->keyblock[i] ^= 0x5c;
    shawrite(h->keyblock, bsize * 8, h->outer);
    // The block already carries 0x5c, so XOR with 0x5c ^ 0x36 = 0x6a removes that and applies 0x36
    // in one pass, with no second copy of the key.
    for (i = 0; i < bsize; i++)
        h->keyblock[i] ^= (0x5c ^ 0x36);
    // A full block is compressed straight away, so both records now hold a keyed state with
    // nothing pending, and the key block can be wiped.
    shawrite(h->keyblock, bsize * 8, h->inner);
    memset(h->keyblock, 0, sizeof(h->keyblock));
    return h;
}

uint32_t hmacwrite(const unsigned char *bitstr, uint32_t bitcnt, HmacState *h)
{
    return shawrite(bitstr, bitcnt, h->inner);
}

void hmacfinish(HmacState *h)
{
    // The inner digest becomes the message of the outer record. The inner record is finished and
    // read before it is closed, as shadigest points into it. Its pointer is then NULL, so
    // hmacwrite must not follow, while hmacclose still works.
    shafinish(h->inner);
    shawrite(shadigest(h->inner), (uint32_t)h->inner->digestlen * 8, h->outer);
    shaclose(h->inner);
    h->inner = NULL;
    shafinish(h->outer);
}

unsigned char *hmacdigest(HmacState *h) { return shadigest(h->outer); }
char *hmachex(HmacState *h) { return shahex(h->outer); }
char *hmacbase64(HmacState *h) { return shabase64(h->outer); }

int hmacclose(HmacState *h)
{
    if (h) {
        shaclose(h->inner);
        shaclose(h->outer);
        memset(h, 0, sizeof(*h));
        Safefree(h);
    }
    return 0;
}
