// Mutated SHA state files: loading never crashes and never yields a
// blockcnt of a whole block or more; what loads can be continued.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "../unit/test_foundation_support.h"
#include "xmods/Digest-SHA/sha.h"
#include "xmods/Digest-SHA/shafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static char path[64];
    if (!path[0]) {
        zn_boot();
        snprintf(path, sizeof path, "/tmp/fuzz-shaload-%d.txt", (int)getpid());
    }
    FILE *f = fopen(path, "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    ShaState *s = shaload(path);
    if (s) {
        if (s->blockcnt >= s->blocksize)
            __builtin_trap();
        shawrite((const unsigned char *)"0123456789", 77, s);
        shafinish(s);
        (void)shahex(s);
        shaclose(s);
    }
    return 0;
}
