// Random bit counts and split points for shawrite, compared with one
// write of the same bits.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "xmods/Digest-SHA/sha.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int algs[] = { 1, 224, 256, 384, 512 };
    if (size < 2)
        return 0;
    const int alg = algs[data[0] % 5];
    const uint8_t *p = data + 1, *end = data + size;
    // the message: pieces of (count byte, then that many bits of data)
    unsigned char *all = (unsigned char *)calloc(size * 2 + 8, 1);
    uint32_t total = 0;
    ShaState *pieces = shaopen(alg), *whole = shaopen(alg);
    while (p < end) {
        uint32_t nbits = (uint32_t)*p++ * 13 % 2049;
        const uint32_t avail = (uint32_t)(end - p) * 8;
        if (nbits > avail)
            nbits = avail;
        const uint32_t nbytes = (nbits + 7) / 8;
        // a private copy of exactly the bytes the count covers
        unsigned char *piece = (unsigned char *)malloc(nbytes ? nbytes : 1);
        memcpy(piece, p, nbytes);
        if (shawrite(piece, nbits, pieces) != nbits)
            abort();
        for (uint32_t i = 0; i < nbits; i++)
            if ((piece[i / 8] >> (7 - i % 8)) & 1)
                all[(total + i) / 8] |= (unsigned char)(0x80 >> ((total + i) % 8));
        total += nbits;
        free(piece);
        p += nbytes ? nbytes : 1;
        if (pieces->blockcnt >= pieces->blocksize)
            abort();
    }
    shawrite(all, total, whole);
    shafinish(pieces);
    shafinish(whole);
    if (memcmp(shadigest(pieces), shadigest(whole), (size_t)shadsize(whole)) != 0)
        abort();
    shaclose(pieces);
    shaclose(whole);
    free(all);
    return 0;
}
