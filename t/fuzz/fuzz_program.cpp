// Arbitrary bytes as a whole program: compiled and run by a fresh
// interpreter (sandboxed and bounded, see interp_support.h), then
// destroyed.  It must end in output, a die or an exit, never a crash.
#include "interp_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16384)
        return 0;
    const char *const args[] = { fz_program_path(data, size) };
    fz_interp(1, args, true);
    return 0;
}
