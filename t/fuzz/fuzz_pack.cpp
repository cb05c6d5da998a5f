// Random templates and data through both pack engines: any outcome but a
// crash or a sanitizer report is fine (croaks are caught).
#include <stddef.h>
#include <stdint.h>

#include "../unit/test_foundation_support.h"

extern "C" {
void Zarn_packlist(SV *cat, const char *pat, const char *patend, SV **beglist, SV **endlist);
I32 Zarn_unpackstring(const char *pat, const char *patend, const char *s, const char *strend, U32 flags);
}

static SV *S_args[6];
static I32 S_stack_floor;  // an offset: the stack moves when it grows

static void S_setup()
{
    // run with -close_fd_mask=2: croak texts are noise here
    zn_boot();
    S_args[0] = Zarn_newSViv(-7);
    S_args[1] = Zarn_newSVpvn("hello", 5);
    S_args[2] = Zarn_newSVnv(3.25);
    S_args[3] = Zarn_newSVpvn("\xE2\x98\xBA", 3);
    SvUTF8_on(S_args[3]);
    S_args[4] = Zarn_newSViv(300);
    S_args[5] = Zarn_newSVpvn("0110", 4);
    S_stack_floor = (I32)(ZN_stack_sp - ZN_stack_base);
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
    const size_t patlen = split > size - 1 ? size - 1 : split;
    const size_t strlen_ = size - 1 - patlen;
    // both live in NUL-terminated buffers, as scalar strings do
    static char patbuf[4096], strbuf[4096];
    if (patlen >= sizeof patbuf || strlen_ >= sizeof strbuf)
        return 0;
    memcpy(patbuf, data + 1, patlen);
    patbuf[patlen] = '\0';
    memcpy(strbuf, data + 1 + patlen, strlen_);
    strbuf[strlen_] = '\0';
    const char *pat = patbuf, *str = strbuf;
    // large counts, nested or taken from the data by '/' before a group, only
    // make the run slow: the engines do the work they are asked for, and
    // under the sanitizer each growth of the temporaries stack is a copy
    size_t groups = 0;
    for (size_t i = 0; i < patlen; i++) {
        if (patbuf[i] == '(' && ++groups > 2)
            return 0;
        if (patbuf[i] == '/' && i + 1 < patlen
            && (patbuf[i + 1] == '(' || patbuf[i + 1] == ' ' || patbuf[i + 1] == '#'))
            return 0;
    }
    for (size_t i = 0, run = 0; i < patlen; i++) {
        run = (patbuf[i] >= '0' && patbuf[i] <= '9') ? run + 1 : 0;
        if (run > 2)
            return 0;
    }
    const U32 flags = data[0] & 0x80 ? 0x10 : 0;

    SV *cat = Zarn_newSVpvn("", 0);
    zn_catch([&] { Zarn_packlist(cat, pat, pat + patlen, S_args, S_args + (data[0] % 7)); });
    SvREFCNT_dec(cat);

    zn_catch([&] { Zarn_unpackstring(pat, pat + patlen, str, str + strlen_, flags); });
    ZN_stack_sp = ZN_stack_base + S_stack_floor;
    if (ZN_tmps_ix > ZN_tmps_floor + 1000)
        FREETMPS;
    return 0;
}
