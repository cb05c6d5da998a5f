// The Math::BigInt::FastCalc subs on group arrays and strings built from
// random bytes: integers, floats, digit strings, undef, holes, empty
// arrays and non-arrays, after a random base (or none).  The natives are
// called directly; their croaks are caught, crashes are not.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz_native.h"
#include "../../ext/Math-BigInt-FastCalc/FastCalc.cpp"

namespace {

SV *group(FzInput &in)
{
    switch (in.byte() % 6) {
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
SV *number(FzInput &in)
{
    const unsigned k = in.byte();
    if (k % 9 == 0)
        return Zarn_newSVpvn("12", 2);
    if (k % 9 == 1)
        return Zarn_newRV_noinc((SV *)Zarn_newHV());
    AV *const av = Zarn_newAV();
    const unsigned n = in.byte() % 12;
    for (unsigned i = 0; i < n; i++) {
        if (in.byte() % 10 == 0)
            continue;                                   // a hole
        Zarn_av_store(av, (I32)i, group(in));
    }
    return Zarn_newRV_noinc((SV *)av);
}

SV *digits(FzInput &in)
{
    const unsigned len = in.byte() % 40;
    SV *const s = Zarn_newSVpvn("", 0);
    for (unsigned i = 0; i < len; i++) {
        const char c = (char)('0' + in.byte() % 10);
        Zarn_sv_catpvn(s, &c, 1);
    }
    if (in.byte() % 4 == 0)
        Zarn_sv_setuv(s, in.byte());
    return s;
}

enum Args { NONE, X, XY, NEW, STRIP };
struct Sub {
    XSUBADDR_t fn;
    I32 ix;
    Args args;
};
const Sub subs[] = {
    {XS_FastCalc__new, 0, NEW},          {XS_FastCalc__copy, 0, X},
    {XS_FastCalc___strip_zeros, 0, STRIP}, {XS_FastCalc__dec, 0, X},
    {XS_FastCalc__inc, 0, X},            {XS_FastCalc__num, 0, X},
    {XS_FastCalc__zero, 10, NONE},       {XS_FastCalc__is_even, 1, X},
    {XS_FastCalc__is_zero, 2, X},        {XS_FastCalc__len, 0, X},
    {XS_FastCalc__acmp, 0, XY},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fz_native_boot();
    if (!S_zero)
        S_zero = Zarn_newSViv(0);
    FzInput in = {data, data + size};
    // the base: none, or 10**w for w in 1..5, now and then a strange one
    const unsigned b = in.byte();
    if (b % 8) {
        const int w = (int)(b % 5) + 1;
        XS_BASE = 1;
        for (int i = 0; i < w; i++)
            XS_BASE *= 10;
        if (b % 16 == 15)
            XS_BASE = (NV)(in.byte() + 2);
        XS_BASE_LEN = (NV)w;
    } else {
        XS_BASE = XS_BASE_LEN = 0;
    }
    for (int calls = 0; calls < 16 && in.p < in.end; calls++) {
        const Sub &s = subs[in.byte() % (sizeof subs / sizeof *subs)];
        SV *a[3];
        int n = 0;
        if (s.args != STRIP)
            a[n++] = Zarn_newSVpvn("Math::BigInt::FastCalc", 22);
        if (s.args == NEW)
            a[n++] = digits(in);
        else if (s.args != NONE)
            a[n++] = number(in);
        if (s.args == XY)
            a[n++] = number(in);
        // a wrong count now and then
        if (in.byte() % 13 == 0 && n > 0)
            SvREFCNT_dec(a[--n]);
        fz_call(s.fn, s.ix, a, n);
    }
    return 0;
}
