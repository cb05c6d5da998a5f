/* ListUtil.cpp: the native subs of List::Util (reductions, searches,
 * shuffling) and Scalar::Util (class, type, address, weakness, taint and
 * numeric look of single values).
 *
 * first and reduce run the caller's block through the callback driver, so
 * a run of the block costs no argument list and no full sub call.
 */
#include "zarn.h"

#include <stdlib.h>

ZN_START_EXTERN_C

static const char S_file[] = "ListUtil.cpp";

/* the numeric value min, max and sum compare, without get-magic */
static inline NV S_value(SV *sv)
{
    if (SvIOK(sv))
        return SvIsUV(sv) ? (NV)SvUVX(sv) : (NV)SvIVX(sv);
    if (SvNOK(sv))
        return SvNVX(sv);
    return Zarn_sv_2nv(sv);
}

/* min (0) and max (1) */
static void XS_List__Util_min(CV *cv)
{
    dXSARGS;
    dXSI32;
    (void)sp;
    if (!items)
        XSRETURN_UNDEF;
    SV *pick = ST(0);
    bool magic = SvAMAGIC(pick);
    NV pickval = magic ? 0 : S_value(pick);
    for (I32 i = 1; i < items; i++) {
        SV *const arg = ST(i);
        SV *res;
        if ((magic || SvAMAGIC(arg))
            && (res = Zarn_amagic_call(pick, arg, ZN_gt_amg, 0)) != NULL) {
            if (SvTRUE(res) ? !ix : ix) {
                pick = arg;
                magic = SvAMAGIC(pick);
                if (!magic)
                    pickval = S_value(pick);
            }
        } else {
            const NV val = S_value(arg);
            if (magic) {
                pickval = S_value(pick);
                magic = FALSE;
            }
            if (val < pickval ? !ix : ix) {
                pick = arg;
                pickval = val;
            }
        }
    }
    ST(0) = pick;
    XSRETURN(1);
}

static void XS_List__Util_sum(CV *cv)
{
    dXSARGS;
    (void)cv;
    if (!items)
        XSRETURN_UNDEF;
    SV *accum = NULL;
    NV total = 0;
    SV *sv = ST(0);
    if (SvAMAGIC(sv)) {
        accum = Zarn_sv_newmortal();
        Zarn_sv_setsv(accum, sv);
    } else {
        total = S_value(sv);
    }
    for (I32 i = 1; i < items; i++) {
        sv = ST(i);
        if (!accum && SvAMAGIC(sv)) {
            accum = Zarn_sv_newmortal();
            Zarn_sv_setnv(accum, total);
        }
        if (accum) {
            SV *const res = Zarn_amagic_call(accum, sv, ZN_add_amg, AMGf_assign);
            if (res)
                Zarn_sv_setsv(accum, res);
            else
                Zarn_sv_setnv(accum, SvNV(accum) + SvNV(sv));
        } else {
            total += S_value(sv);
        }
    }
    if (accum) {
        ST(0) = accum;
        XSRETURN(1);
    }
    dXSTARG;
    XSprePUSH;
    PUSHn(total);
    XSRETURN(1);
}

/* minstr (2) and maxstr (0): the pick moves when the comparison gives
 * the alias number minus one */
static void XS_List__Util_minstr(CV *cv)
{
    dXSARGS;
    dXSI32;
    (void)sp;
    if (!items)
        XSRETURN_UNDEF;
    SV *pick = ST(0);
    for (I32 i = 1; i < items; i++) {
        SV *const arg = ST(i);
        if (Zarn_sv_cmp(pick, arg) == ix - 1)
            pick = arg;
    }
    ST(0) = pick;
    XSRETURN(1);
}

/* The block of first or reduce; null when there are no values.  A native
 * or undefined sub cannot be driven op by op: *plain is set and the block
 * is called the ordinary way. */
static CV *S_block(CV *cv, I32 items, SV *block, bool *plain)
{
    if (items < 1)
        Zarn_croak_xs_usage(cv, "block, ...");
    HV *stash;
    GV *gv;
    CV *const bcv = Zarn_sv_2cv(block, &stash, &gv, 0);
    if (!bcv)
        Zarn_croak("Not a subroutine reference");
    *plain = CvISXSUB(bcv) || !CvSTART(bcv);
    return bcv;
}

/* one ordinary call of the block in scalar context; the value it gave */
static SV *S_plain_call(CV *bcv)
{
    dSP;
    PUSHMARK(SP);
    PUTBACK;
    const I32 n = Zarn_call_sv((SV *)bcv, G_SCALAR);
    SPAGAIN;
    SV *const r = n > 0 ? POPs : NULL;
    PUTBACK;
    return r;
}

static GV *S_sortvar(const char *name)
{
    return Zarn_gv_fetchpvn_flags(name, 1, GV_ADD | GV_NOTQUAL, SVt_PV);
}

static void XS_List__Util_reduce(CV *cv)
{
    dXSARGS;
    (void)sp;
    bool plain;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "block, ...");
    if (items < 2)
        XSRETURN_UNDEF;
    CV *const bcv = S_block(cv, items, ST(0), &plain);
    SV **const args = &ST(0);
    SV *const ret = Zarn_sv_newmortal();
    Zarn_sv_setsv(ret, args[1]);
    if (items > 2) {
        GV *const agv = S_sortvar("a");
        GV *const bgv = S_sortvar("b");
        ENTER;
        SAVESPTR(GvSV(agv));
        SAVESPTR(GvSV(bgv));
        GvSV(agv) = ret;
        if (plain) {
            for (I32 i = 2; i < items; i++) {
                GvSV(bgv) = args[i];
                SV *const r = S_plain_call(bcv);
                if (r != ret)
                    Zarn_sv_setsv(ret, r ? r : &ZN_sv_undef);
            }
        } else {
            ZN_MULTICALL mc;
            Zarn_multicall_enter(&mc, bcv, 0);
            for (I32 i = 2; i < items; i++) {
                GvSV(bgv) = args[i];
                SV *const r = Zarn_multicall_call(&mc);
                if (r != ret)
                    Zarn_sv_setsv(ret, r ? r : &ZN_sv_undef);
            }
            Zarn_multicall_leave(&mc);
        }
        LEAVE;
    }
    ST(0) = ret;
    XSRETURN(1);
}

static void XS_List__Util_first(CV *cv)
{
    dXSARGS;
    (void)sp;
    bool plain;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "block, ...");
    if (items < 2)
        XSRETURN_UNDEF;
    CV *const bcv = S_block(cv, items, ST(0), &plain);
    SV **const args = &ST(0);
    SV *found = &ZN_sv_undef;
    ENTER;
    SAVESPTR(GvSV(ZN_defgv));
    if (plain) {
        for (I32 i = 1; i < items; i++) {
            GvSV(ZN_defgv) = args[i];
            SV *const r = S_plain_call(bcv);
            if (r && SvTRUE(r)) {
                found = args[i];
                break;
            }
        }
    } else {
        ZN_MULTICALL mc;
        Zarn_multicall_enter(&mc, bcv, 0);
        for (I32 i = 1; i < items; i++) {
            GvSV(ZN_defgv) = args[i];
            SV *const r = Zarn_multicall_call(&mc);
            if (r && SvTRUE(r)) {
                found = args[i];
                break;
            }
        }
        Zarn_multicall_leave(&mc);
    }
    LEAVE;
    ST(0) = found;
    XSRETURN(1);
}

static void XS_List__Util_shuffle(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    if (!ZN_srand_called) {
        srand48((long)Zarn_seed());
        ZN_srand_called = TRUE;
    }
    for (I32 i = items; i > 1;) {
        const I32 j = (I32)(drand48() * (double)i--);
        SV *const tmp = ST(j);
        ST(j) = ST(i);
        ST(i) = tmp;
    }
    XSRETURN(items);
}

/* ---- Scalar::Util ---- */

static void XS_Scalar__Util_dualvar(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "num, str");
    SV *const num = ST(0);
    SV *const str = ST(1);
    STRLEN len;
    const char *const ptr = SvPV_const(str, len);
    SV *const r = Zarn_sv_newmortal();
    Zarn_sv_upgrade(r, SVt_PVNV);
    Zarn_sv_setpvn(r, ptr, len);
    if (SvUTF8(str))
        SvUTF8_on(r);
    if (SvNOK(num) || SvPOK(num) || SvMAGICAL(num)) {
        SvNV_set(r, SvNV(num));
        SvNOK_on(r);
    } else if (SvUOK(num)) {
        SvUV_set(r, SvUV(num));
        SvIOK_on(r);
        SvIsUV_on(r);
    } else {
        SvIV_set(r, SvIV(num));
        SvIOK_on(r);
    }
    if (ZN_tainting && ((SvMAGICAL(num) && Zarn_sv_tainted(num))
                        || (SvMAGICAL(str) && Zarn_sv_tainted(str))))
        Zarn_sv_magic(r, NULL, 't', NULL, 0);
    ST(0) = r;
    XSRETURN(1);
}

/* the one argument, with get-magic when it has any magic */
static SV *S_one(CV *cv, I32 items, SV *sv)
{
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    if (SvMAGICAL(sv))
        SvGETMAGIC(sv);
    return sv;
}

static void XS_Scalar__Util_blessed(CV *cv)
{
    dXSARGS;
    SV *const sv = S_one(cv, items, ST(0));
    if (!Zarn_sv_isobject(sv))
        XSRETURN_UNDEF;
    dXSTARG;
    XSprePUSH;
    Zarn_sv_ref(targ, SvRV(sv), TRUE);
    PUSHTARG;
    XSRETURN(1);
}

static void XS_Scalar__Util_reftype(CV *cv)
{
    dXSARGS;
    SV *const sv = S_one(cv, items, ST(0));
    if (!SvROK(sv))
        XSRETURN_UNDEF;
    dXSTARG;
    XSprePUSH;
    const char *const name = Zarn_sv_reftype(SvRV(sv), FALSE);
    PUSHp(name, strlen(name));
    XSRETURN(1);
}

static void XS_Scalar__Util_refaddr(CV *cv)
{
    dXSARGS;
    SV *const sv = S_one(cv, items, ST(0));
    if (!SvROK(sv))
        XSRETURN_UNDEF;
    dXSTARG;
    XSprePUSH;
    PUSHu((UV)(size_t)SvRV(sv));
    XSRETURN(1);
}

static void XS_Scalar__Util_weaken(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    Zarn_sv_rvweaken(ST(0));
    XSRETURN_EMPTY;
}

static void XS_Scalar__Util_isweak(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = ST(0);
    ST(0) = boolSV(SvROK(sv) && SvWEAKREF(sv));
    XSRETURN(1);
}

static void XS_Scalar__Util_readonly(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    const IV flag = (IV)(SvFLAGS(ST(0)) & SVf_READONLY);
    dXSTARG;
    XSprePUSH;
    PUSHi(flag);
    XSRETURN(1);
}

static void XS_Scalar__Util_tainted(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = ST(0);
    const IV t = (SvMAGICAL(sv) && Zarn_sv_tainted(sv)) ? 1 : 0;
    dXSTARG;
    XSprePUSH;
    PUSHi(t);
    XSRETURN(1);
}

static void XS_Scalar__Util_isvstring(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = ST(0);
    ST(0) = boolSV(SvMAGICAL(sv) && Zarn_mg_find(sv, 'V'));
    XSRETURN(1);
}

static void XS_Scalar__Util_looks_like_number(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *sv = ST(0);
    SV *num;
    if (SvAMAGIC(sv) && (num = Zarn_amagic_call(sv, &ZN_sv_undef, 9 /* 0+ */,
                                                AMGf_noright | AMGf_unary)) != NULL)
        sv = num;
    else if (SvGMAGICAL(sv))
        SvGETMAGIC(sv);
    const IV r = Zarn_looks_like_number(sv);
    dXSTARG;
    XSprePUSH;
    PUSHi(r);
    XSRETURN(1);
}

static void XS_Scalar__Util_set_prototype(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "subref, proto");
    SV *const code = ST(0);
    SV *const proto = ST(1);
    if (!SvROK(code))
        Zarn_croak("set_prototype: not a reference");
    SV *const target = SvRV(code);
    if (SvTYPE(target) != SVt_PVCV)
        Zarn_croak("set_prototype: not a subroutine reference");
    if (SvPOK(proto))
        Zarn_sv_setpvn(target, SvPVX_const(proto), SvCUR(proto));
    else
        SvPOK_off(target);
    ST(0) = code;
    XSRETURN(1);
}

void boot_List__Util(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    Zarn_xs_version_bootcheck(items, ax, "1.22", 4);
    Zarn_newXS_alias("List::Util::max", XS_List__Util_min, S_file, "@", 1);
    Zarn_newXS_alias("List::Util::min", XS_List__Util_min, S_file, "@", 0);
    Zarn_newXS_flags("List::Util::sum", XS_List__Util_sum, S_file, "@", 0);
    Zarn_newXS_alias("List::Util::minstr", XS_List__Util_minstr, S_file, "@", 2);
    Zarn_newXS_alias("List::Util::maxstr", XS_List__Util_minstr, S_file, "@", 0);
    Zarn_newXS_flags("List::Util::reduce", XS_List__Util_reduce, S_file, "&@", 0);
    Zarn_newXS_flags("List::Util::first", XS_List__Util_first, S_file, "&@", 0);
    Zarn_newXS_flags("List::Util::shuffle", XS_List__Util_shuffle, S_file, "@", 0);
    Zarn_newXS_flags("Scalar::Util::dualvar", XS_Scalar__Util_dualvar, S_file, "$$", 0);
    Zarn_newXS_flags("Scalar::Util::blessed", XS_Scalar__Util_blessed, S_file, "$", 0);
    Zarn_newXS_flags("Scalar::Util::reftype", XS_Scalar__Util_reftype, S_file, "$", 0);
    Zarn_newXS_flags("Scalar::Util::refaddr", XS_Scalar__Util_refaddr, S_file, "$", 0);
    Zarn_newXS_flags("Scalar::Util::weaken", XS_Scalar__Util_weaken, S_file, "$", 0);
    Zarn_newXS_flags("Scalar::Util::isweak", XS_Scalar__Util_isweak, S_file, "$", 0);
    Zarn_newXS_flags("Scalar::Util::readonly", XS_Scalar__Util_readonly, S_file, "$", 0);
    Zarn_newXS_flags("Scalar::Util::tainted", XS_Scalar__Util_tainted, S_file, "$", 0);
    Zarn_newXS_flags("Scalar::Util::isvstring", XS_Scalar__Util_isvstring, S_file, "$", 0);
    Zarn_newXS_flags("Scalar::Util::looks_like_number", XS_Scalar__Util_looks_like_number,
                     S_file, "$", 0);
    Zarn_newXS_flags("Scalar::Util::set_prototype", XS_Scalar__Util_set_prototype,
                     S_file, "&$", 0);
    Zarn_sv_setsv(Zarn_get_sv("List::Util::REAL_MULTICALL", GV_ADD), &ZN_sv_yes);
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
