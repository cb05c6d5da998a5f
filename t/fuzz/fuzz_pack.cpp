// Random templates and data through both pack engines: any outcome but a
// crash or a sanitizer report is fine (croaks are caught).
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>
#include <fcntl.h>

#include "../unit/test_foundation_support.h"

extern "C" {
void Zarn_packlist(SV *cat, const char *pat, const char *patend, SV **beglist, SV **endlist);
I32 Zarn_unpackstring(const char *pat, const char *patend, const char *s, const char *strend, U32 flags);
}

static SV *S_args[6];
static SV **S_stack_floor;

static void S_setup()
{
    zn_boot();
    // croak texts are noise here
    int fd = open("/dev/null", O_WRONLY);
    if (fd >= 0)
        dup2(fd, 2);
    S_args[0] = Zarn_newSViv(-7);
    S_args[1] = Zarn_newSVpvn("hello", 5);
    S_args[2] = Zarn_newSVnv(3.25);
    S_args[3] = Zarn_newSVpvn("\xE2\x98\xBA", 3);
    SvUTF8_on(S_args[3]);
    S_args[4] = Zarn_newSViv(300);
    S_args[5] = Zarn_newSVpvn("0110", 4);
    S_stack_floor = ZN_stack_sp;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        S_setup();
        ready = true;
    }
    if (size < 2)
        return 0;
    const size_t split = 1 + data[0] % (size - 1);
    const char *pat = (const char *)data + 1;
    const size_t patlen = split > size - 1 ? size - 1 : split;
    const char *str = pat + patlen;
    const size_t strlen_ = size - 1 - patlen;
    const U32 flags = data[0] & 0x80 ? 0x10 : 0;

    SV *cat = Zarn_newSVpvn("", 0);
    zn_catch([&] { Zarn_packlist(cat, pat, pat + patlen, S_args, S_args + (data[0] % 7)); });
    SvREFCNT_dec(cat);

    zn_catch([&] { Zarn_unpackstring(pat, pat + patlen, str, str + strlen_, flags); });
    ZN_stack_sp = S_stack_floor;
    if (ZN_tmps_ix > ZN_tmps_floor + 1000)
        FREETMPS;
    return 0;
}
