// Random bytes flagged as UTF-8 (malformed and cut sequences included)
// through Text::Soundex::soundex_xs.  The string's buffer is exactly the
// input bytes, not NUL-terminated, so ASan sees any read past its end.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "zarn.h"
#include "ext/Text-Soundex/Soundex.cpp"

static void fz_xs_init(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, "fuzz_soundex");
    Zarn_newXS("Text::Soundex::soundex_xs", XS_Text__Soundex_soundex_xs, "fuzz_soundex");
}

// a string value over a buffer it does not own
static SV *S_view(const char *p, STRLEN len, bool utf8)
{
    SV *const sv = Zarn_sv_newmortal();
    Zarn_sv_upgrade(sv, SVt_PV);
    SvPV_set(sv, (char *)p);
    SvCUR_set(sv, len);
    SvLEN_set(sv, 0);
    SvPOK_only(sv);
    if (utf8)
        SvUTF8_on(sv);
    return sv;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool booted;
    if (!booted) {
        static char a0[] = "zarn", a1[] = "-e", a2[] = "$SIG{__WARN__} = sub {}";
        static char *argv[] = {a0, a1, a2, nullptr};
        ZarnInterpreter *const z = zarn_alloc();
        zarn_construct(z);
        if (zarn_parse(z, fz_xs_init, 3, argv, nullptr) || zarn_run(z))
            abort();
        booted = true;
    }
    char *const buf = (char *)malloc(size ? size : 1);
    memcpy(buf, data, size);
    ENTER;
    SAVETMPS;
    dSP;
    PUSHMARK(SP);
    // the whole input as characters and as bytes, and each suffix start
    // that cuts a sequence
    XPUSHs(S_view(buf, size, true));
    XPUSHs(S_view(buf, size, false));
    for (size_t i = 1; i < size && i < 8; i++)
        XPUSHs(S_view(buf + i, size - i, true));
    PUTBACK;
    const I32 n = Zarn_call_pv("Text::Soundex::soundex_xs", G_ARRAY);
    SPAGAIN;
    for (I32 i = 0; i < n; i++) {
        SV *const r = POPs;
        if (SvOK(r) && SvCUR(r) != 4)
            abort();
    }
    PUTBACK;
    FREETMPS;
    LEAVE;
    free(buf);
    return 0;
}
