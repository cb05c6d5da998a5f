/* sha.h: the SHA-1/224/256/384/512 engine over bit strings.
 *
 * Plain memory only: no interpreter values.  A message is a bit string
 * given as bytes and a bit count, most significant bit of each byte first.
 */
#ifndef ZARN_DIGEST_SHA_H
#define ZARN_DIGEST_SHA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ShaState ShaState;
/* compresses NBLOCKS consecutive blocks into the chaining value */
typedef void (*sha_compress_t)(ShaState *s, const unsigned char *blocks, size_t nblocks);

struct ShaState {
    int alg;
    sha_compress_t compress;
    union {                         /* host order */
        uint32_t w32[16];
        uint64_t w64[8];
    } H;
    unsigned char block[128];       /* pending bits, message order */
    uint32_t blockcnt;              /* bits in block, < blocksize */
    uint32_t blocksize;             /* 512 or 1024 */
    uint32_t lenhh, lenhl, lenlh, lenll;
    unsigned char digest[64];
    int digestlen;
    char hex[129];
    char base64[87];
};

ShaState *shaopen(int alg);
void sharewind(ShaState *s);
uint32_t shawrite(const unsigned char *bitstr, uint32_t bitcnt, ShaState *s);
void shafinish(ShaState *s);
unsigned char *shadigest(ShaState *s);
char *shahex(ShaState *s);
char *shabase64(ShaState *s);
int shadsize(ShaState *s);
ShaState *shadup(ShaState *s);
int shaclose(ShaState *s);
/* writes H big-endian into digest */
void digcpy(ShaState *s);
/* which compression the SHA-1 and SHA-256 records use: 1 with the CPU's
 * SHA instructions, 0 portable; sha_force_portable(1) turns them off */
int sha_accelerated(void);
void sha_force_portable(int on);

typedef struct {
    ShaState *keyhash;
    ShaState *inner;
    ShaState *outer;
    unsigned char keyblock[128];
} HmacState;

HmacState *hmacopen(int alg, const unsigned char *key, uint32_t keylen);
uint32_t hmacwrite(const unsigned char *bitstr, uint32_t bitcnt, HmacState *h);
void hmacfinish(HmacState *h);
unsigned char *hmacdigest(HmacState *h);
char *hmachex(HmacState *h);
char *hmacbase64(HmacState *h);
int hmacclose(HmacState *h);

#ifdef __cplusplus
}
#endif

#endif
