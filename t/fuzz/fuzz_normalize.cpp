// Random bytes, taken as text in the UTF-8 state, through every string
// operation of the normalization engine: malformed and cut-off sequences,
// surrogates, values past U+10FFFF and long runs of marks.  No crash and no
// croak; for well-formed text the forms are idempotent.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "../unit/test_foundation_support.h"
#include "xmods/Unicode-Normalize/unf.h"

static SV *S_buf(STRLEN n)
{
    SV *const sv = Zarn_sv_2mortal(Zarn_newSV(n + 1));
    return sv;
}

static SV *S_reorder(const U8 *p, STRLEN len)
{
    SV *const d = S_buf(len + UNF_MAXSEQ);
    U8 *const e = unf_reorder(p, len, (U8 *)SvPVX(d), len + UNF_MAXSEQ);
    SvCUR_set(d, (STRLEN)(e - (U8 *)SvPVX(d)));
    return d;
}

static SV *S_compose(const U8 *p, STRLEN len, bool contiguous)
{
    SV *const d = S_buf(len + UNF_MAXSEQ);
    U8 *const e = unf_compose(p, len, (U8 *)SvPVX(d), len + UNF_MAXSEQ, contiguous);
    SvCUR_set(d, (STRLEN)(e - (U8 *)SvPVX(d)));
    return d;
}

static SV *S_nfd(const U8 *p, STRLEN len, bool compat)
{
    SV *const t = S_buf(len);
    const STRLEN l = unf_decompose(p, len, t, compat, NULL);
    return S_reorder((const U8 *)SvPVX(t), l);
}

static SV *S_nfc(const U8 *p, STRLEN len)
{
    SV *const d = S_nfd(p, len, false);
    return S_compose((const U8 *)SvPVX(d), SvCUR(d), false);
}

static bool S_eq(SV *a, SV *b)
{
    return SvCUR(a) == SvCUR(b) && !memcmp(SvPVX(a), SvPVX(b), SvCUR(a));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready;
    if (!ready) {
        zn_boot();
        ready = true;
    }
    if (size > 65536)
        return 0;
    /* exactly the input's bytes, so ASan sees any read past them */
    U8 *const in = (U8 *)malloc(size ? size : 1);
    memcpy(in, data, size);
    const STRLEN len = (STRLEN)size;
    bool croaked;
    ENTER;
    SAVETMPS;
    croaked = zn_catch([&] {
        S_nfd(in, len, false);
        S_nfd(in, len, true);
        S_nfc(in, len);
        S_reorder(in, len);
        S_compose(in, len, false);
        S_compose(in, len, true);
        for (int k = UNF_CHECK_NFD; k <= UNF_CHECK_FCC; k++)
            unf_check(k, in, len);
        if (unf_last_starter(in, len) > len)
            abort();
        if (len && Zarn_is_utf8_string(in, len)) {
            SV *const c = S_nfc(in, len);
            SV *const cc = S_nfc((const U8 *)SvPVX(c), SvCUR(c));
            SV *const dc = S_nfd((const U8 *)SvPVX(c), SvCUR(c), false);
            SV *const d = S_nfd(in, len, false);
            if (!S_eq(c, cc) || !S_eq(dc, d))
                abort();
        }
    }) != 0;
    FREETMPS;
    LEAVE;
    free(in);
    if (croaked)
        abort();
    return 0;
}
