// Arbitrary bytes as the text of a program, compiled by a fresh
// interpreter and destroyed again, as "zarn -c" does: the tokenizer and
// the parser must report, never crash, and what they build is all freed.
// BEGIN blocks, use and no run as they would, inside the sandbox and the
// bounds of interp_support.h.
#include "interp_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16384)
        return 0;
    const char *const args[] = { fz_program_path(data, size) };
    fz_interp(1, args, false);
    return 0;
}
