/* re.cpp: the bootstrap of the re module and its two native subs.  The
 * module carries a second build of the whole pattern engine, compiled
 * with ZARN_RE_DEBUG so that it prints what it does; re::install hands
 * its engine record to the pragma, which stores it in the hints. */
#ifndef ZARN_RE_DEBUG
#define ZARN_RE_DEBUG 1
#endif
#include "re_debug.h"
#include "zarn.h"
#include "regexec.h"
#include "re_trace.h"

ZN_START_EXTERN_C

static const char S_file[] = "re.cpp";

U32 my_re_debug_cur;

/* held, so that a match need not look the name up each time */
static GV *S_flags_gv;

U32 my_re_debug_flags(void)
{
    SV *sv;
    /* the final sweep may have taken the glob before a pattern goes */
    if (S_flags_gv && SvTYPE(S_flags_gv) == SVt_PVGV && GvGP(S_flags_gv) && GvSV(S_flags_gv))
        sv = GvSV(S_flags_gv);
    else {
        sv = Zarn_get_sv("\022E_DEBUG_FLAGS", GV_ADD);
        if (!S_flags_gv && !ZN_dirty) {
            S_flags_gv = Zarn_gv_fetchpv("\022E_DEBUG_FLAGS", GV_ADD, SVt_PV);
            SvREFCNT_inc_simple_void(S_flags_gv);
        }
    }
    if (!SvIOK(sv))
        Zarn_sv_setuv(sv, RE_DEBUG_DEFAULT);
    return (U32)SvUV(sv);
}

static void XS_re_install(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    ZN_colorset = 0;    /* the colours are read again at the next trace */
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(PTR2IV(&my_reg_engine)));
    XSRETURN(1);
}

static SV *S_must_copy(SV *bytes, SV *utf8)
{
    SV *const s = bytes ? bytes : utf8;
    return s ? Zarn_sv_2mortal(Zarn_newSVsv(s)) : &ZN_sv_no;
}

static void XS_re_regmust(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    REGEXP *const rx = Zarn_get_re_arg(ST(0));
    if (!rx) {
        ST(0) = &ZN_sv_undef;
        XSRETURN(1);
    }
    regexp *const r = ReANY(rx);
    SV *an = &ZN_sv_no, *fl = &ZN_sv_no;
    if (r->substrs) {
        an = S_must_copy(RX_anchored_substr(r), RX_anchored_utf8(r));
        fl = S_must_copy(RX_float_substr(r), RX_float_utf8(r));
    }
    sp -= items;
    EXTEND(sp, 2);
    *++sp = an;
    *++sp = fl;
    PUTBACK;
}

__attribute__((visibility("default"))) void boot_re(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    Zarn_xs_version_bootcheck(items, ax, "0.11", 4);
    Zarn_newXS("re::install", XS_re_install, S_file);
    Zarn_newXS_flags("re::regmust", XS_re_regmust, S_file, "$", 0);
    Zarn_reg_engine_register(&my_reg_engine);
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
