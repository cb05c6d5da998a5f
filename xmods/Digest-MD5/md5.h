/* md5.h: the MD5 engine (RFC 1321) over byte strings. */
#ifndef ZARN_DIGEST_MD5_H
#define ZARN_DIGEST_MD5_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MD5_SIGNATURE 0x4d443531u   /* marks a live context */

typedef struct {
    uint32_t signature;
    uint32_t A, B, C, D;
    uint32_t count_low, count_high;   /* bytes so far, 64 bits */
    unsigned char buffer[128];
} MD5Context;

void MD5Init(MD5Context *ctx);
void MD5Update(MD5Context *ctx, const unsigned char *buf, size_t len);
/* leaves the context as it is: callers re-initialise */
void MD5Final(unsigned char digest[16], MD5Context *ctx);
void MD5Transform(MD5Context *ctx, const unsigned char *blocks, size_t nblocks);
/* 32 lowercase hex digits and a NUL */
void md5_hex_16(const unsigned char digest[16], char out[33]);
/* 22 Base64 characters without padding, and a NUL */
void md5_base64_16(const unsigned char digest[16], char out[23]);

#ifdef __cplusplus
}
#endif

#endif
