// Arbitrary command lines: the input split at NUL bytes and newlines into
// at most 16 arguments, parsed as switches by a fresh interpreter, whose
// program (-e, a file named after the switches, or the empty standard
// input) then runs under the sandbox and bounds of interp_support.h.
#include "interp_support.h"

#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    static char text[4097];
    memcpy(text, data, size);
    text[size] = '\0';
    const char *args[16];
    int n = 0;
    char *s = text;
    for (size_t i = 0; i <= size && n < 16; i++)
        if (text[i] == '\0' || text[i] == '\n') {
            text[i] = '\0';
            args[n++] = s;
            s = text + i + 1;
        }
    fz_interp(n, args, true);
    return 0;
}
