/* md5.cpp: the MD5 engine.  Whole blocks are compressed straight from the
 * caller's memory; only an incomplete block is copied into the context.
 */
#include "md5.h"

#include <string.h>

// Computes MD5 digests incrementally and turns them into hex or base64 text. MD5Init sets the
// start state, MD5Update may then run any number of times, and MD5Final pads the message and
// writes the digest; another message needs MD5Init again. The byte count in the context also tells
// how full its buffer is, as its low six bits are the number of pending bytes. MD5Transform
// changes only the four state words, so counting and buffering are left to its callers. F1 picks
// bits of y where x is set and of z elsewhere, without needing a complement.
#define F1(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// The same selection as F1 with z as the selector: x where z is set, y elsewhere.
#define F2(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define F3(x, y, z) ((x) ^ (y) ^ (z))
#define F4(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements that use a several times, so it needs a plain variable and must not be
// the unbraced body of an if. The shift s must stay within 1 to 31, because a 32-bit shift by 32
// is undefined.
#define STEP(f, a, b, c, d, x, t, s) \
    (a) += f((b), (c), (d)) + (x) + (uint32_t)(t); \
    (a) = (((a) << (s)) | ((a) >> (32 - (s)))) + (b)

// memcpy lets p have any alignment, which matters because blocks are read directly from caller
// memory.
static inline uint32_t le32(const unsigned char *p)
{
    uint32_t v;
    memcpy(&v, p, 4);   /* the host is little-endian */
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

// Writing byte by byte gives the same result on any host: 0x67452301 is stored as 01 23 45 67.
static inline void put_le32(unsigned char *p, uint32_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

// The signature and buffer are left alone: an object remains valid across a restart, and old
// buffer bytes are ignored because a zero count means nothing is pending.
void MD5Init(MD5Context *ctx)
{
    ctx->A = 0x67452301;
    ctx->B = 0xefcdab89;
    ctx->C = 0x98badcfe;
    ctx->D = 0x10325476;
    ctx->count_low = ctx->count_high = 0;
}

// Reads n blocks, that is 64 * n bytes, from p. The state is kept in locals and written back once
// after the last block.
void MD5Transform(MD5Context *ctx, const unsigned char *p, size_t n)
{
    uint32_t A = ctx->A, B = ctx->B, C = ctx->C, D = ctx->D;
    for (; n; n--, p += 64) {
        const uint32_t a0 = A, b0 = B, c0 = C, d0 = D;
        uint32_t X[16];
        int i;
        for (i = 0; i < 16; i++)
            X[i] = le32(p + 4 * i);

        // Instead of moving values between registers, each step names them rotated by one place,
        // so after four steps the names line up again. This round takes the words in order.
        STEP(F1, A, B, C, D, X[0], 0xd76aa478, 7);
        STEP(F1, D, A, B, C, X[1], 0xe8c7b756, 12);
        STEP(F1, C, D, A, B, X[2], 0x242070db, 17);
        STEP(F1, B, C, D, A, X[3], 0xc1bdceee, 22);
        STEP(F1, A, B, C, D, X[4], 0xf57c0faf, 7);
        STEP(F1, D, A, B, C, X[5], 0x4787c62a, 12);
        STEP(F1, C, D, A, B, X[6], 0xa8304613, 17);
        STEP(F1, B, C, D, A, X[7], 0xfd469501, 22);
        STEP(F1, A, B, C, D, X[8], 0x698098d8, 7);
        STEP(F1, D, A, B, C, X[9], 0x8b44f7af, 12);
        STEP(F1, C, D, A, B, X[10], 0xffff5bb1, 17);
        STEP(F1, B, C, D, A, X[11], 0x895cd7be, 22);
        STEP(F1, A, B, C, D, X[12], 0x6b901122, 7);
        STEP(F1, D, A, B, C, X[13], 0xfd987193, 12);
        STEP(F1, C, D, A, B, X[14], 0xa679438e, 17);
        STEP(F1, B, C, D, A, X[15], 0x49b40821, 22);

        // From here the word index advances by 5 modulo 16, starting at 1: 1, 6, 11, 0 and so on.
        STEP(F2, A, B, C, D, X[1], 0xf61e2562, 5);
        STEP(F2, D, A, B, C, X[6], 0xc040b340, 9);
        STEP(F2, C, D, A, B, X[11], 0x265e5a51, 14);
        STEP(F2, B, C, D, A, X[0], 0xe9b6c7aa, 20);
        STEP(F2, A, B, C, D, X[5], 0xd62f105d, 5);
        STEP(F2, D, A, B, C, X[10], 0x02441453, 9);
        STEP(F2, C, D, A, B, X[15], 0xd8a1e681, 14);
        STEP(F2, B, C, D, A, X[4], 0xe7d3fbc8, 20);
        STEP(F2, A, B, C, D, X[9], 0x21e1cde6, 5);
        STEP(F2, D, A, B, C, X[14], 0xc33707d6, 9);
        STEP(F2, C, D, A, B, X[3], 0xf4d50d87, 14);
        STEP(F2, B, C, D, A, X[8], 0x455a14ed, 20);
        STEP(F2, A, B, C, D, X[13], 0xa9e3e905, 5);
        STEP(F2, D, A, B, C, X[2], 0xfcefa3f8, 9);
        STEP(F2, C, D, A, B, X[7], 0x676f02d9, 14);
        STEP(F2, B, C, D, A, X[12], 0x8d2a4c8a, 20);

        // The index now starts at 5 and advances by 3 modulo 16.
        STEP(F3, A, B, C, D, X[5], 0xfffa3942, 4);
        STEP(F3, D, A, B, C, X[8], 0x8771f681, 11);
        STEP(F3, C, D, A, B, X[11], 0x6d9d6122, 16);
        STEP(F3, B, C, D, A, X[14], 0xfde5380c, 23);
        STEP(F3, A, B, C, D, X[1], 0xa4beea44, 4);
        STEP(F3, D, A, B, C, X[4], 0x4bdecfa9, 11);
        STEP(F3, C, D, A, B, X[7], 0xf6bb4b60, 16);
        STEP(F3, B, C, D, A, X[10], 0xbebfbc70, 23);
        STEP(F3, A, B, C, D, X[13], 0x289b7ec6, 4);
        STEP(F3, D, A, B, C, X[0], 0xeaa127fa, 11);
        STEP(F3, C, D, A, B, X[3], 0xd4ef3085, 16);
        STEP(F3, B, C, D, A, X[6], 0x04881d05, 23);
        STEP(F3, A, B, C, D, X[9], 0xd9d4d039, 4);
        STEP(F3, D, A, B, C, X[12], 0xe6db99e5, 11);
        STEP(F3, C, D, A, B, X[15], 0x1fa27cf8, 16);
        STEP(F3, B, C, D, A, X[2], 0xc4ac5665, 23);

        // The index now starts at 0 and advances by 7 modulo 16.
        STEP(F4, A, B, C, D, X[0], 0xf4292244, 6);
        STEP(F4, D, A, B, C, X[7], 0x432aff97, 10);
        STEP(F4, C, D, A, B, X[14], 0xab9423a7, 15);
        STEP(F4, B, C, D, A, X[5], 0xfc93a039, 21);
        STEP(F4, A, B, C, D, X[12], 0x655b59c3, 6);
        STEP(F4, D, A, B, C, X[3], 0x8f0ccc92, 10);
        STEP(F4, C, D, A, B, X[10], 0xffeff47d, 15);
        STEP(F4, B, C, D, A, X[1], 0x85845dd1, 21);
        STEP(F4, A, B, C, D, X[8], 0x6fa87e4f, 6);
        STEP(F4, D, A, B, C, X[15], 0xfe2ce6e0, 10);
        STEP(F4, C, D, A, B, X[6], 0xa3014314, 15);
        STEP(F4, B, C, D, A, X[13], 0x4e0811a1, 21);
        STEP(F4, A, B, C, D, X[4], 0xf7537e82, 6);
        STEP(F4, D, A, B, C, X[11], 0xbd3af235, 10);
        STEP(F4, C, D, A, B, X[2], 0x2ad7d2bb, 15);
        STEP(F4, B, C, D, A, X[9], 0xeb86d391, 21);

        // Adding the state from before the block chains it to the earlier ones; the sums wrap
        // modulo 2^32 as MD5 requires.
        A += a0; B += b0; C += c0; D += d0;
    }
    ctx->A = A; ctx->B = B; ctx->C = C; ctx->D = D;
}

void MD5Update(MD5Context *ctx, const unsigned char *buf, size_t len)
{
    // Must be taken before the count is advanced, since it says where the pending bytes end.
    const uint32_t fill = ctx->count_low & 63;
    const uint32_t old = ctx->count_low;
    ctx->count_low += (uint32_t)len;
    // An unsigned sum below the old value means the addition wrapped: 0xfffffff0 plus 0x20 gives
    // 0x10, so one is carried.
    if (ctx->count_low < old)
        ctx->count_high++;
    if (fill) {
        const size_t missing = 64 - fill;
        // Too little to complete the block, so the bytes are only stored. With 60 pending and 200
        // new bytes, 4 complete the block, 192 are compressed in place and the last 4 are
        // buffered.
        if (len < missing) {
            memcpy(ctx->buffer + fill, buf, len);
            return;
        }
        memcpy(ctx->buffer + fill, buf, missing);
        MD5Transform(ctx, ctx->buffer, 1);
        buf += missing;
        len -= missing;
    }
    if (len >= 64) {
        MD5Transform(ctx, buf, len / 64);
        buf += len & ~(size_t)63;
        len &= 63;
    }
    if (len)
        memcpy(ctx->buffer, buf, len);
}

void MD5Final(unsigned char digest[16], MD5Context *ctx)
{
    const uint32_t fill = ctx->count_low & 63;
    // Padding runs from 1 to 64 bytes and leaves 8 for the length. A fill of 55 needs 1 byte and
    // ends at 64; a fill of 56 needs 64 and ends at 128, so the buffer must have room for two
    // blocks.
    const uint32_t padlen = fill < 56 ? 56 - fill : 120 - fill;
    unsigned char *const end = ctx->buffer + fill;
    end[0] = 0x80;
    memset(end + 1, 0, padlen - 1);
    // The length is stored in bits, low word first. The three bits shifted out of the low word
    // move into the high one: a count_low of 0x20000000 gives low 0 and adds 1 to high.
    put_le32(end + padlen, ctx->count_low << 3);
    put_le32(end + padlen + 4, (ctx->count_high << 3) | (ctx->count_low >> 29));
    // Called directly rather than through MD5Update, so the padding is not added to the count.
    MD5Transform(ctx, ctx->buffer, fill < 56 ? 1 : 2);
    put_le32(digest, ctx->A);
    put_le32(digest + 4, ctx->B);
    put_le32(digest + 8, ctx->C);
    put_le32(digest + 12, ctx->D);
}

void md5_hex_16(const unsigned char d[16], char out[33])
{
    static const char xd[] = "0123456789abcdef";
    int i;
    for (i = 0; i < 16; i++) {
        // The high half of the byte comes first, so 0xa7 becomes "a7".
        out[2 * i] = xd[d[i] >> 4];
        out[2 * i + 1] = xd[d[i] & 15];
    }
    out[32] = '\0';
}

void md5_base64_16(const unsigned char d[16], char out[23])
{
    static const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char *o = out;
    int i;
    // Fifteen bytes give 20 characters in groups of four. The sixteenth gives two more, the second
    // holding its low two bits followed by four zero bits: 0xff ends as "/w". With the NUL that
    // fills all 23 places of out.
    for (i = 0; i < 15; i += 3) {
        *o++ = b64[d[i] >> 2];
        *o++ = b64[((d[i] & 3) << 4) | (d[i + 1] >> 4)];
        *o++ = b64[((d[i + 1] & 15) << 2) | (d[i + 2] >> 6)];
        *o++ = b64[d[i + 2] & 63];
    }
    *o++ = b64[d[15] >> 2];
    *o++ = b64[(d[15] & 3) << 4];
    *o = '\0';
}
