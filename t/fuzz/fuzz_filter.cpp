// The source-filter driver under a fake filter: a native sub that hands
// out random chunks (with and without newlines, empty with a positive
// status) and then the end, read through the lexer's filter list with
// random maxlen sequences.  The bytes delivered must be the chunks'
// concatenation.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "zarn.h"
#include "ext/Filter-Util-Call/Call.cpp"

namespace {

struct Input {
    const uint8_t *p, *end;
    unsigned byte() { return p < end ? *p++ : 0; }
};

Input g_in;
SV *g_expected;         // what the chunks add up to
int g_chunks;

// the fake filter: the next chunk into $_, status 1; the end after the
// chunks run out
extern "C" void XS_Fake_filter(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)items;
    (void)sp;
    I32 status = 0;
    if (g_chunks-- > 0 && g_in.p < g_in.end) {
        const unsigned len = g_in.byte() % 24;
        SV *const text = GvSVn(ZN_defgv);
        for (unsigned i = 0; i < len; i++) {
            const unsigned b = g_in.byte();
            const char c = b % 5 == 0 ? '\n' : (char)('a' + b % 26);
            Zarn_sv_catpvn(text, &c, 1);
            Zarn_sv_catpvn(g_expected, &c, 1);
        }
        status = 1;
    }
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(status));
    XSRETURN(1);
}

void fz_xs_init(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, "fuzz_filter");
    Zarn_newXS("Fake::filter", XS_Fake_filter, "fuzz_filter");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool booted;
    if (!booted) {
        static char a0[] = "zarn", a1[] = "-e", a2[] = "1";
        static char *argv[] = {a0, a1, a2, nullptr};
        ZarnInterpreter *const z = zarn_alloc();
        zarn_construct(z);
        if (zarn_parse(z, fz_xs_init, 3, argv, nullptr))
            abort();
        ENTER;
        Zarn_lex_start(Zarn_newSVpvn("", 0), NULL, false);
        booted = true;
    }
    g_in = {data, data + size};
    g_chunks = (int)(g_in.byte() % 40);
    ENTER;
    SAVETMPS;
    g_expected = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    SV *const data_sv = Zarn_newSVpvn("", 0);
    if (!Zarn_filter_add(filter_call, data_sv))
        abort();
    MODULE_NAME(data_sv) = Zarn_savepvn("Fake", 4);
    SV *const code = Zarn_newRV((SV *)Zarn_get_cv("Fake::filter", 0));
    Zarn_sv_magicext(data_sv, code, ZARN_MAGIC_ext, NULL, NULL, 0);
    SvREFCNT_dec(code);
    FILTER_ACTIVE(data_sv) = 1;
    CODE_REF(data_sv) = 1;

    SV *const got = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    for (int reads = 0; reads < 10000; reads++) {
        const unsigned m = g_in.byte();
        const int maxlen = m % 3 == 0 ? 0 : (int)(m % 17);
        const STRLEN before = SvCUR(got);
        const I32 r = Zarn_filter_read(0, got, maxlen);
        if (r < 0)
            abort();
        if (r == 0)
            break;
        if (maxlen > 0 && SvCUR(got) - before > (STRLEN)maxlen)
            abort();                // block mode gave more than asked
        if (r != (I32)SvCUR(got))
            abort();
    }
    // the filter removed itself at the end of its input
    AV *const list = ZN_parser->source_filters;
    if (list && AvFILLp(list) >= 0) {
        Zarn_filter_del(filter_call);
    } else if (SvCUR(got) != SvCUR(g_expected)
               || memcmp(SvPVX(got), SvPVX(g_expected), SvCUR(got)) != 0) {
        abort();
    }
    FREETMPS;
    LEAVE;
    return 0;
}
