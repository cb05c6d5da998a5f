/* mimecode.h: Base64 and quoted-printable coding of byte strings. */
#ifndef ZARN_MIME_CODE_H
#define ZARN_MIME_CODE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define B64_WARN_END     1   /* input ended inside a group */
#define B64_WARN_PADDING 2   /* "=" as the first or second value of a group */

/* exact length of encode_base64's output */
size_t b64_encoded_len(size_t n, size_t eollen);
/* writes b64_encoded_len(n, eollen) bytes; lines of 76 characters, each
 * ended by EOL, unbroken when EOL is empty */
size_t b64_encode(const unsigned char *in, size_t n, const char *eol, size_t eollen, char *out);
/* bound of decode's output */
size_t b64_decoded_bound(size_t n);
/* decodes up to the first padded group; returns the output length and
 * sets B64_WARN_* bits in *warn */
size_t b64_decode(const unsigned char *in, size_t n, unsigned char *out, int *warn);

/* the quoted-printable encoder appends to a buffer it grows through GROW,
 * which returns the buffer (at least NEWCAP bytes) with its contents kept */
typedef struct {
    char *buf;
    size_t len, cap;
    void *ud;
    char *(*grow)(void *ud, size_t newcap);
} QPOut;

void qp_encode(const unsigned char *in, size_t n, const char *eol, size_t eollen,
               int binmode, QPOut *out);
/* output is never longer than the input */
size_t qp_decode(const unsigned char *in, size_t n, unsigned char *out);

#ifdef __cplusplus
}
#endif

#endif
