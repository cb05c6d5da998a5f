// The Math::BigInt::FastCalc subs on group arrays and strings built from
// random bytes: integers, floats, digit strings, undef, holes, empty
// arrays and non-arrays, after a random base.  Every call runs under an
// eval: croaks are fine, crashes are not.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "zarn.h"
#include "ext/Math-BigInt-FastCalc/FastCalc.cpp"

static void fz_xs_init(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, "fuzz_fastcalc");
    Zarn_newXS("Math::BigInt::FastCalc::bootstrap_for_fuzz", boot_Math__BigInt__FastCalc,
               "fuzz_fastcalc");
}

static const char *const S_subs[] = {
    "_new", "_copy", "__strip_zeros", "_dec", "_inc", "_num", "_zero", "_one", "_two", "_ten",
    "_is_even", "_is_odd", "_is_one", "_is_two", "_is_ten", "_is_zero", "_len", "_acmp",
};

struct Input {
    const uint8_t *p, *end;
    unsigned byte() { return p < end ? *p++ : 0; }
};

static SV *S_group(Input &in)
{
    const unsigned k = in.byte();
    switch (k % 6) {
    case 0: return Zarn_newSViv((IV)(in.byte() * 7) - 100);
    case 1: return Zarn_newSVnv((NV)in.byte() / 3.0);
    case 2: {
        const unsigned len = in.byte() % 9;
        char digits[16];
        for (unsigned i = 0; i < len; i++)
            digits[i] = (char)('0' + in.byte() % 11);   // a stray ':' now and then
        return Zarn_newSVpvn(digits, len);
    }
    case 3: return Zarn_newSV(0);
    default: return Zarn_newSVuv(in.byte());
    }
}

// a number argument: usually an array reference, sometimes not
static SV *S_number(Input &in)
{
    const unsigned k = in.byte();
    if (k % 9 == 0)
        return Zarn_sv_2mortal(Zarn_newSVpvn("12", 2));
    if (k % 9 == 1)
        return Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)Zarn_newHV()));
    AV *const av = Zarn_newAV();
    const unsigned n = in.byte() % 12;
    for (unsigned i = 0; i < n; i++) {
        if (in.byte() % 10 == 0)
            continue;                                   // a hole
        Zarn_av_store(av, (I32)i, S_group(in));
    }
    return Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)av));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool booted;
    if (!booted) {
        static char a0[] = "zarn", a1[] = "-e", a2[] = "1";
        static char *argv[] = {a0, a1, a2, nullptr};
        ZarnInterpreter *const z = zarn_alloc();
        zarn_construct(z);
        if (zarn_parse(z, fz_xs_init, 3, argv, nullptr) || zarn_run(z))
            abort();
        Zarn_eval_pv("Math::BigInt::FastCalc::bootstrap_for_fuzz('Math::BigInt::FastCalc')", TRUE);
        booted = true;
    }
    Input in = {data, data + size};
    // the base: unset, or 10**w for w in 1..5, now and then a strange one
    const unsigned b = in.byte();
    if (b % 8) {
        const int w = (int)(b % 5) + 1;
        XS_BASE = b % 16 == 15 ? (NV)(in.byte() + 1) : (NV)1;
        if (b % 16 != 15)
            for (int i = 0; i < w; i++)
                XS_BASE *= 10;
        XS_BASE_LEN = (NV)w;
    } else {
        XS_BASE = XS_BASE_LEN = 0;
    }
    for (int calls = 0; calls < 16 && in.p < in.end; calls++) {
        const char *const sub = S_subs[in.byte() % (sizeof S_subs / sizeof *S_subs)];
        char name[64];
        strcpy(name, "Math::BigInt::FastCalc::");
        strcat(name, sub);
        ENTER;
        SAVETMPS;
        dSP;
        PUSHMARK(SP);
        if (strcmp(sub, "__strip_zeros"))
            XPUSHs(Zarn_sv_2mortal(Zarn_newSVpvn("Math::BigInt::FastCalc", 22)));
        if (!strcmp(sub, "_new")) {
            const unsigned len = in.byte() % 40;
            SV *const s = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
            for (unsigned i = 0; i < len; i++) {
                const char c = (char)('0' + in.byte() % 10);
                Zarn_sv_catpvn(s, &c, 1);
            }
            XPUSHs(in.byte() % 4 ? s : Zarn_sv_2mortal(Zarn_newSVuv(in.byte())));
        } else if (strcmp(sub, "_zero") && strcmp(sub, "_one") && strcmp(sub, "_two")
                   && strcmp(sub, "_ten")) {
            XPUSHs(S_number(in));
            if (!strcmp(sub, "_acmp"))
                XPUSHs(S_number(in));
        }
        PUTBACK;
        (void)Zarn_call_pv(name, G_ARRAY | G_EVAL | G_DISCARD);
        FREETMPS;
        LEAVE;
    }
    return 0;
}
