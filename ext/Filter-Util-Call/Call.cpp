/* Call.cpp: the driver that lets a filter written in the language (an
 * object with a "filter" method, or a closure) sit in the lexer's list of
 * source filters, and the natives the filters use.
 *
 * Each filter's data value is an I/O-handle value: its own string holds
 * text the filter produced and has not handed on yet, the spare fields
 * hold the read offset, the active and closure flags and the installing
 * package's name, and extension magic holds the filter object (released
 * with the value).
 */
#include "zarn.h"

#include <string.h>

ZN_START_EXTERN_C

static const char S_file[] = "Call.cpp";

#define BUF_OFFSET(sv)    IoPAGE_LEN(sv)
#define FILTER_ACTIVE(sv) IoLINES_LEFT(sv)
#define CODE_REF(sv)      IoPAGE(sv)
#define MODULE_NAME(sv)   IoFMT_NAME(sv)

/* the filter whose sub is running */
static int current_idx;

static SV *S_data(int idx)
{
    AV *const av = ZN_parser ? ZN_parser->source_filters : NULL;
    if (!av || idx < 0 || idx > AvFILLp(av))
        return NULL;
    return AvARRAY(av)[idx];
}

static SV *S_object(SV *data)
{
    MAGIC *const mg = Zarn_mg_find(data, ZARN_MAGIC_ext);
    return mg ? mg->mg_obj : &ZN_sv_undef;
}

static void S_pending_clear(SV *data)
{
    SvCUR_set(data, 0);
    BUF_OFFSET(data) = 0;
    if (SvPVX(data))
        *SvPVX(data) = '\0';
}

/* one refill from the filter sub: its status; its $_ becomes the
 * pending text */
static I32 S_run_filter(int idx, SV *data)
{
    dSP;
    ENTER;
    SAVETMPS;
    SAVEINT(current_idx);
    current_idx = idx;
    SAVESPTR(GvSV(ZN_defgv));
    SV *const text = Zarn_newSVpvn("", 0);
    GvSV(ZN_defgv) = text;
    /* released when the scope closes, also when the sub dies */
    Zarn_sv_2mortal(text);
    PUSHMARK(sp);
    I32 count;
    if (CODE_REF(data)) {
        PUTBACK;
        count = Zarn_call_sv(S_object(data), G_SCALAR);
    } else {
        XPUSHs(S_object(data));
        PUTBACK;
        count = Zarn_call_method("filter", G_SCALAR);
    }
    SPAGAIN;
    if (count != 1)
        Zarn_croak("Filter::Util::Call - %s::filter returned %d values, 1 was expected \n",
                   MODULE_NAME(data) ? MODULE_NAME(data) : "", (int)count);
    SV *const r = POPs;
    const I32 status = (I32)SvIV(r);
    SV *const now = GvSV(ZN_defgv);
    if (now && SvPOK(now) && SvCUR(now))
        Zarn_sv_setpvn(data, SvPVX_const(now), SvCUR(now));
    PUTBACK;
    FREETMPS;
    LEAVE;
    return status;
}

static I32 filter_call(int idx, SV *buf_sv, int maxlen)
{
    SV *const data = S_data(idx);
    if (!data)
        return -1;
    for (;;) {
        const STRLEN n = SvPOK(data) ? SvCUR(data) : 0;
        if (n) {
            const char *const out = SvPVX_const(data) + BUF_OFFSET(data);
            if (maxlen > 0) {
                const STRLEN take = (STRLEN)maxlen < n ? (STRLEN)maxlen : n;
                Zarn_sv_catpvn(buf_sv, out, take);
                if (n <= (STRLEN)maxlen) {
                    S_pending_clear(data);
                } else {
                    BUF_OFFSET(data) += maxlen;
                    SvCUR_set(data, n - (STRLEN)maxlen);
                }
                return (I32)SvCUR(buf_sv);
            }
            const char *const nl = (const char *)memchr(out, '\n', n);
            if (nl) {
                const STRLEN take = (STRLEN)(nl - out) + 1;
                Zarn_sv_catpvn(buf_sv, out, take);
                BUF_OFFSET(data) += take;
                SvCUR_set(data, n - take);
                return (I32)SvCUR(buf_sv);
            }
            /* no end of line: the line is completed from the next refill */
            Zarn_sv_catpvn(buf_sv, out, n);
        }
        if (!SvPOK(data))
            Zarn_sv_setpvn(data, "", 0);
        S_pending_clear(data);
        const I32 status = FILTER_ACTIVE(data) ? S_run_filter(idx, data)
                                               : Zarn_filter_read(idx + 1, data, maxlen);
        if (status <= 0) {
            Zarn_filter_del(filter_call);
            if (status < 0)
                return status;
            return SvCUR(buf_sv) > 0 ? (I32)SvCUR(buf_sv) : status;
        }
    }
}

static void XS_Filter__Util__Call_real_import(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "object, zarnmodule, coderef");
    SV *const object = ST(0);
    SV *const module = ST(1);
    const IV coderef = SvIV(ST(2));
    SV *const data = Zarn_newSVpvn("", 0);
    if (!Zarn_filter_add(filter_call, data)) {
        SvREFCNT_dec(data);
        XSRETURN_EMPTY;
    }
    STRLEN mlen;
    const char *const m = SvPV_const(module, mlen);
    MODULE_NAME(data) = Zarn_savepvn(m, mlen);
    SV *const copy = Zarn_newSVsv(object);
    Zarn_sv_magicext(data, copy, ZARN_MAGIC_ext, NULL, NULL, 0);
    SvREFCNT_dec(copy);         /* the magic holds it now */
    FILTER_ACTIVE(data) = 1;
    BUF_OFFSET(data) = 0;
    CODE_REF(data) = coderef;
    S_pending_clear(data);
    XSRETURN_EMPTY;
}

static void XS_Filter__Util__Call_filter_read(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items > 1)
        Zarn_croak_xs_usage(cv, "size=0");
    const int size = items > 0 ? (int)SvIV(ST(0)) : 0;
    SV *const buf = GvSVn(ZN_defgv);
    const I32 r = Zarn_filter_read(current_idx + 1, buf, size);
    XSRETURN_IV(r);
}

static void XS_Filter__Util__Call_filter_del(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    SV *const data = S_data(current_idx);
    if (data && data != &ZN_sv_undef && SvTYPE(data) == SVt_PVIO && FILTER_ACTIVE(data))
        FILTER_ACTIVE(data) = 0;
    XSRETURN_EMPTY;
}

static void XS_Filter__Util__Call_unimport(CV *cv)
{
    dXSARGS;
    (void)sp;
    (void)cv;
    if (items > 0)
        (void)SvPV_nolen_const(ST(0));
    Zarn_filter_del(filter_call);
    XSRETURN_EMPTY;
}

void boot_Filter__Util__Call(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    Zarn_xs_version_bootcheck(items, ax, "1.08", 4);
    Zarn_newXS_flags("Filter::Util::Call::real_import", XS_Filter__Util__Call_real_import,
                     S_file, "$$$", 0);
    Zarn_newXS_flags("Filter::Util::Call::filter_read", XS_Filter__Util__Call_filter_read,
                     S_file, ";$", 0);
    Zarn_newXS_flags("Filter::Util::Call::filter_del", XS_Filter__Util__Call_filter_del,
                     S_file, "", 0);
    Zarn_newXS_flags("Filter::Util::Call::unimport", XS_Filter__Util__Call_unimport, S_file,
                     ";$@", 0);
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
