// Base64 and quoted-printable decoding of random bytes into buffers of
// exactly the bound computed first (ASan catches a write past it, and a
// read past the input), then the round trips through both encoders.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "xmods/MIME-Base64/mimecode.h"

static char *grow(void *ud, size_t cap)
{
    char **p = (char **)ud;
    *p = (char *)realloc(*p, cap);
    return *p;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char *in = (unsigned char *)malloc(size ? size : 1);
    memcpy(in, data, size);

    const size_t bound = b64_decoded_bound(size);
    unsigned char *out = (unsigned char *)malloc(bound ? bound : 1);
    int warn = 0;
    if (b64_decode(in, size, out, &warn) > bound)
        abort();
    free(out);

    out = (unsigned char *)malloc(size ? size : 1);
    if (qp_decode(in, size, out) > size)
        abort();
    free(out);

    const size_t elen = b64_encoded_len(size, 2);
    char *enc = (char *)malloc(elen ? elen : 1);
    if (b64_encode(in, size, "\r\n", 2, enc) != elen)
        abort();
    out = (unsigned char *)malloc(b64_decoded_bound(elen) + 1);
    if (b64_decode((unsigned char *)enc, elen, out, &warn) != size || memcmp(out, in, size))
        abort();
    free(out);
    free(enc);

    for (int bin = 0; bin < 2; bin++) {
        char *buf = (char *)malloc(size + 1);
        QPOut q = { buf, 0, size + 1, &buf, grow };
        qp_encode(in, size, "\n", 1, bin, &q);
        out = (unsigned char *)malloc(q.len ? q.len : 1);
        if (qp_decode((unsigned char *)q.buf, q.len, out) != size || memcmp(out, in, size))
            abort();
        free(out);
        free(q.buf);
    }
    free(in);
    return 0;
}
