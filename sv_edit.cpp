/* sv_edit.cpp: assignment between scalars, the string writers (set,
 * append, insert, remove from the front, hand over a buffer), making a
 * value plain before a change, string comparison and collation, and the
 * increment and decrement operators.
 *
 * Assignment avoids copying where it can: a mortal source with one
 * reference hands over its buffer, and shared keys stay shared.
 */
#include "zarn.h"
#include "op_int.h"

#define SE_OP_AASSIGN 37
#define SE_to_cv_amg 5
#define SE_inc_amg 6
#define SE_dec_amg 7
#define SE_AMGf_noright 0x1
#define SE_AMGf_unary 0x8
#define SE_HINT_BYTES 0x8

static const char S_no_modify[] = "Modification of a read-only value attempted";

static bool S_in_bytes(void)
{
    return ZN_curcop && (CopHINTS_get(ZN_curcop) & SE_HINT_BYTES);
}

static bool S_compiling(void)
{
    return ZN_curcop == &ZN_compiling;
}

static const char *S_cur_op_name(void)
{
    if (ZN_op)
        return ZN_op_name[ZN_op->op_type];
    return NULL;
}

static MAGIC *S_vstring_mg(SV *sv)
{
    return (SvMAGICAL(sv) && SvMAGIC(sv)) ? Zarn_mg_find(sv, ZARN_MAGIC_vstring) : NULL;
}

static void S_taint_from(SV *dstr, SV *sstr)
{
    if (SvMAGICAL(sstr) && Zarn_sv_tainted(sstr) && ZN_tainting && ZN_tainted)
        Zarn_sv_taint(dstr);
}

static void S_taint_if(SV *sv)
{
    if (ZN_tainting && ZN_tainted)
        Zarn_sv_taint(sv);
}

/* ---- making a value plain ---- */

extern "C" void Zarn_sv_force_normal_flags(SV *sv, U32 flags)
{
    if (SvREADONLY(sv)) {
        if (SvFAKE(sv) && SvTYPE(sv) < SVt_PVAV && SvPOKp(sv) && SvLEN(sv) == 0 &&
            SvPVX(sv)) {
            /* a shared key: take an own copy of the bytes */
            const char *const pvx = SvPVX_const(sv);
            const STRLEN len = SvCUR(sv);
            SvFAKE_off(sv);
            SvREADONLY_off(sv);
            SvPV_set(sv, NULL);
            SvLEN_set(sv, 0);
            Zarn_sv_grow(sv, len + 1);
            Move(pvx, SvPVX(sv), len, char);
            SvPVX(sv)[len] = '\0';
            SvCUR_set(sv, len);
            Zarn_unshare_hek(SvSHARED_HEK_FROM_PV(pvx));
        } else if (!S_compiling()) {
            Zarn_croak("%s", S_no_modify);
        }
    }
    if (SvROK(sv))
        Zarn_sv_unref_flags(sv, flags);
    else if (SvFAKE(sv) && SvTYPE(sv) == SVt_PVGV)
        Zarn_sv_unglob(sv);
    else if (SvFAKE(sv) && SvTYPE(sv) == SVt_REGEXP) {
        /* a light copy of a pattern becomes a plain string of its text */
        struct regexp *const body = (struct regexp *)SvANY(sv);
        SV *const temp = Zarn_newSV_type(SVt_REGEXP);
        const STRLEN len = SvCUR(sv);
        const char *const text = SvPVX_const(sv);
        char *copy;
        const U32 keep = SvFLAGS(sv) & (SVf_UTF8);
        const bool has_mg = SvMAGIC(sv) || SvSTASH(sv);
        MAGIC *const mg = SvMAGIC(sv);
        HV *const stash = SvSTASH(sv);
        const U32 magicflags = SvFLAGS(sv) & (SVs_MAGICAL | SVs_OBJECT);

        Newx(copy, len + 1, char);
        Copy(text, copy, len, char);
        copy[len] = '\0';

        /* hand the pattern body to a temporary that is then released */
        Zarn_del_body(SVt_REGEXP, (char *)SvANY(temp) + ZN_bodies_by_type[SVt_REGEXP].offset);
        SvANY(temp) = body;
        SvFLAGS(temp) = (SvFLAGS(sv) & ~(SVTYPEMASK | SVs_MAGICAL | SVs_OBJECT)) | SVt_REGEXP | SVf_FAKE;
        temp->sv_u = sv->sv_u;
        body->xmg_u.xmg_magic = NULL;
        body->xmg_stash = NULL;

        SvANY(sv) = NULL;
        SvFLAGS(sv) = (SvFLAGS(sv) & SVs_TEMP) | SVt_NULL;
        SvPV_set(sv, NULL);
        Zarn_sv_upgrade(sv, has_mg ? SVt_PVMG : SVt_PV);
        if (has_mg) {
            SvMAGIC_set(sv, mg);
            SvSTASH_set(sv, stash);
            SvFLAGS(sv) |= magicflags;
        }
        SvPV_set(sv, copy);
        SvCUR_set(sv, len);
        SvLEN_set(sv, len + 1);
        SvFLAGS(sv) |= SVf_POK | SVp_POK | keep;
        SvREFCNT_dec(temp);
    }
}

extern "C" void Zarn_sv_force_normal(SV *sv)
{
    Zarn_sv_force_normal_flags(sv, 0);
}

#define SV_CHECK_THINKFIRST(sv, f) \
    do { if (SvTHINKFIRST(sv)) Zarn_sv_force_normal_flags(sv, f); } while (0)

/* ---- assignment ---- */

ZN_NORETURN static void S_bizarre(const char *fmt_op, const char *fmt, SV *sv)
{
    const char *const type = Zarn_sv_reftype(sv, 0);
    const char *const opname = S_cur_op_name();
    if (opname)
        Zarn_croak(fmt_op, type, opname);
    Zarn_croak(fmt, type);
}

static void S_setsv_general(SV *dstr, SV *sstr, I32 flags);

/* A plain string (no magic, no reference) into a plain scalar whose bytes
 * are copied: the outcome of the general path when neither sharing a key
 * nor taking over the buffer applies.  False when the case is not this. */
static inline bool S_setsv_string(SV *dstr, SV *sstr, I32 flags)
{
    const U32 sf = SvFLAGS(sstr);
    const U32 df = SvFLAGS(dstr);
    const svtype st = (svtype)(sf & SVTYPEMASK);
    const svtype dt = (svtype)(df & SVTYPEMASK);
    if (st < SVt_PV || st > SVt_PVNV || dt > SVt_PVNV || dt == SVt_BIND
        || (sf & (SVp_POK | SVf_ROK)) != SVp_POK || (df & (SVf_THINKFIRST | SVf_OOK)))
        return false;
    if ((sf & SVs_TEMP) && !(flags & SV_NO_STEALING))
        return false;   /* the buffer may be taken over */
    if ((flags & SV_SHARE_KEYS) && (sf & (SVf_FAKE | SVf_READONLY)) == (SVf_FAKE | SVf_READONLY))
        return false;   /* a key may stay shared */
    if (dt < st)
        Zarn_sv_upgrade(dstr, st);
    (void)SvPOK_only(dstr);
    const STRLEN len = SvCUR(sstr);
    SvGROW(dstr, len + 1);
    Move(SvPVX_const(sstr), SvPVX(dstr), len, char);
    SvCUR_set(dstr, len);
    *SvEND(dstr) = '\0';
    if (sf & SVp_NOK)
        SvNV_set(dstr, SvNVX(sstr));
    if (sf & SVp_IOK) {
        SvIV_set(dstr, SvIVX(sstr));
        if (sf & SVf_IVisUV)
            SvIsUV_on(dstr);
    }
    SvFLAGS(dstr) |= sf & (SVf_IOK | SVp_IOK | SVf_NOK | SVp_NOK | SVf_UTF8);
    return true;
}

/* A number with no string or reference (a body-holding one: the bodyless
 * integer was handled before) into a plain scalar: what the general path
 * does for it, without its switches.  False when the case is not this. */
static inline bool S_setsv_number(SV *dstr, SV *sstr)
{
    const U32 sf = SvFLAGS(sstr);
    const U32 df = SvFLAGS(dstr);
    const svtype st = (svtype)(sf & SVTYPEMASK);
    const svtype dt = (svtype)(df & SVTYPEMASK);
    if (st < SVt_NV || st > SVt_PVNV || st == SVt_PV || dt > SVt_PVNV || dt == SVt_BIND
        || (sf & (SVp_POK | SVf_ROK)) || !(sf & (SVp_IOK | SVp_NOK))
        || (df & (SVf_THINKFIRST | SVf_OOK)))
        return false;
    if (st == SVt_NV) {
        if (!(sf & SVf_NOK))
            return false;
        if (dt == SVt_NULL || dt == SVt_IV)
            Zarn_sv_upgrade(dstr, SVt_NV);
        else if (dt == SVt_PV || dt == SVt_PVIV)
            Zarn_sv_upgrade(dstr, SVt_PVNV);
        SvNV_set(dstr, SvNVX(sstr));
        (void)SvNOK_only(dstr);
        return true;
    }
    if (dt < st)
        Zarn_sv_upgrade(dstr, st);
    (void)SvOK_off(dstr);
    SvFLAGS(dstr) |= sf & (SVf_IOK | SVp_IOK | SVf_IVisUV | SVf_NOK | SVp_NOK);
    if (sf & SVp_IOK)
        SvIV_set(dstr, SvIVX(sstr));
    if (sf & SVp_NOK)
        SvNV_set(dstr, SvNVX(sstr));
    return true;
}

/* the simple copies first, in a frame that saves nothing */
extern "C" void Zarn_sv_setsv_flags(SV *dstr, SV *sstr, I32 flags)
{
    if (sstr == dstr)
        return;
    /* a number in a body of its own (one read as a string keeps the body)
     * is as common as a bodyless one: neither needs the general frame */
    if (sstr && (Zarn_sv_setsv_bodyless(dstr, sstr) || S_setsv_number(dstr, sstr)
                 || (!SvFLAGS(dstr) && Zarn_sv_setsv_fresh_string(dstr, sstr))))
        return;
    S_setsv_general(dstr, sstr, flags);
}

__attribute__((noinline)) static void S_setsv_general(SV *dstr, SV *sstr, I32 flags)
{
    U32 sflags;
    int dtype;
    svtype stype;

    if (sstr && (S_setsv_string(dstr, sstr, flags) || S_setsv_number(dstr, sstr)))
        return;
    if (SvIS_FREED(dstr))
        Zarn_croak("panic: attempt to copy value %-p to a freed scalar %p", sstr, (void *)dstr);
    SV_CHECK_THINKFIRST(dstr, SV_DROP_SHARED_PV);
    if (!sstr)
        sstr = &ZN_sv_undef;
    if (SvIS_FREED(sstr))
        Zarn_croak("panic: attempt to copy freed scalar %p to %p", (void *)sstr, (void *)dstr);
    stype = SvTYPE(sstr);
    dtype = SvTYPE(dstr);

    if (SvMAGICAL(dstr) && S_vstring_mg(dstr))
        Zarn_mg_free(dstr);

    switch (stype) {
    case SVt_NULL:
    undef_sstr:
        if (dtype != SVt_PVGV) {
            (void)SvOK_off(dstr);
            return;
        }
        break;
    case SVt_IV:
        if (SvIOK(sstr)) {
            switch (dtype) {
            case SVt_NULL:
                Zarn_sv_upgrade(dstr, SVt_IV);
                break;
            case SVt_NV:
            case SVt_PV:
                Zarn_sv_upgrade(dstr, SVt_PVIV);
                break;
            case SVt_PVGV:
            /* aggregates and code: the second stage refuses them or sets
             * a prototype, instead of overwriting their bodies */
            case SVt_PVAV:
            case SVt_PVHV:
            case SVt_PVCV:
            case SVt_PVFM:
                goto end_of_first_switch;
            default:
                break;
            }
            (void)SvIOK_only(dstr);
            SvIV_set(dstr, SvIVX(sstr));
            if (SvIsUV(sstr))
                SvIsUV_on(dstr);
            return;
        }
        if (!SvROK(sstr))
            goto undef_sstr;
        if (dtype < SVt_PV && dtype != SVt_IV)
            Zarn_sv_upgrade(dstr, SVt_IV);
        break;
    case SVt_NV:
        if (SvNOK(sstr)) {
            switch (dtype) {
            case SVt_NULL:
            case SVt_IV:
                Zarn_sv_upgrade(dstr, SVt_NV);
                break;
            case SVt_PV:
            case SVt_PVIV:
                Zarn_sv_upgrade(dstr, SVt_PVNV);
                break;
            case SVt_PVGV:
            case SVt_PVAV:
            case SVt_PVHV:
            case SVt_PVCV:
            case SVt_PVFM:
                goto end_of_first_switch;
            default:
                break;
            }
            SvNV_set(dstr, SvNVX(sstr));
            (void)SvNOK_only(dstr);
            return;
        }
        goto undef_sstr;
    case SVt_PVFM:
    case SVt_PV:
        if (dtype < SVt_PV)
            Zarn_sv_upgrade(dstr, SVt_PV);
        break;
    case SVt_PVIV:
        if (dtype < SVt_PVIV)
            Zarn_sv_upgrade(dstr, SVt_PVIV);
        break;
    case SVt_PVNV:
        if (dtype < SVt_PVNV)
            Zarn_sv_upgrade(dstr, SVt_PVNV);
        break;
    case SVt_REGEXP:
        if (dtype < SVt_REGEXP)
            Zarn_sv_upgrade(dstr, SVt_REGEXP);
        break;
    case SVt_PVLV:
    case SVt_PVGV:
        if (isGV_with_GP(sstr) && dtype <= SVt_PVGV) {
            Zarn_sv_glob_assign_glob(dstr, sstr, dtype);
            return;
        }
        /* FALLTHROUGH */
    case SVt_PVMG:
        if (SvGMAGICAL(sstr) && (flags & SV_DO_GET_MAGIC)) {
            Zarn_mg_get(sstr);
            if (SvTYPE(sstr) != stype) {
                stype = SvTYPE(sstr);
                if (isGV_with_GP(sstr) && stype == SVt_PVGV && dtype <= SVt_PVGV) {
                    Zarn_sv_glob_assign_glob(dstr, sstr, dtype);
                    return;
                }
            }
        }
        if (stype == SVt_PVLV) {
            if (SvTYPE(dstr) < SVt_PVNV)
                Zarn_sv_upgrade(dstr, SVt_PVNV);
        } else if (SvTYPE(dstr) < stype)
            Zarn_sv_upgrade(dstr, stype);
        break;
    default:
        S_bizarre("Bizarre copy of %s in %s", "Bizarre copy of %s", sstr);
    }
end_of_first_switch:

    dtype = SvTYPE(dstr);
    sflags = SvFLAGS(sstr);

    if (dtype == SVt_PVCV || dtype == SVt_PVFM) {
        /* assigning to a sub sets its prototype */
        if (SvOK(sstr)) {
            STRLEN len;
            const char *const ptr = SvPOK(sstr)
                ? (len = SvCUR(sstr), SvPVX_const(sstr))
                : Zarn_sv_2pv_flags(sstr, &len, SV_CONST_RESULT | SV_DO_GET_MAGIC);
            SvGROW(dstr, len + 1);
            Copy(ptr, SvPVX(dstr), len + 1, char);
            SvCUR_set(dstr, len);
            SvPOK_only(dstr);
            SvFLAGS(dstr) |= sflags & SVf_UTF8;
        } else {
            SvOK_off(dstr);
        }
    } else if (dtype == SVt_PVAV || dtype == SVt_PVHV) {
        S_bizarre("Cannot copy to %s in %s", "Cannot copy to %s", dstr);
    } else if (sflags & SVf_ROK) {
        if (isGV_with_GP(dstr) && dtype == SVt_PVGV &&
            SvTYPE(SvRV(sstr)) == SVt_PVGV && isGV_with_GP(SvRV(sstr))) {
            sstr = SvRV(sstr);
            if (sstr == dstr) {
                if (GvIMPORTED(dstr) != GVf_IMPORTED &&
                    !(ZN_curcop && CopSTASH(ZN_curcop) == GvSTASH(dstr)))
                    GvIMPORTED_on(dstr);
                GvMULTI_on(dstr);
                return;
            }
            Zarn_sv_glob_assign_glob(dstr, sstr, dtype);
            return;
        }
        if (dtype >= SVt_PV) {
            if (dtype == SVt_PVGV && isGV_with_GP(dstr)) {
                Zarn_sv_glob_assign_ref(dstr, sstr);
                return;
            }
            if (SvPVX_const(dstr)) {
                SvPV_free(dstr);
                SvLEN_set(dstr, 0);
                SvCUR_set(dstr, 0);
            }
        }
        (void)SvOK_off(dstr);
        SvRV_set(dstr, SvREFCNT_inc(SvRV(sstr)));
        /* only ROK: a weak source gives a strong copy */
        SvFLAGS(dstr) |= SVf_ROK;
    } else if (dtype == SVt_PVGV && isGV_with_GP(dstr)) {
        if (!(sflags & SVf_OK)) {
            Zarn_ck_warner(packWARN(WARN_MISC), "Undefined value assigned to typeglob");
        } else {
            GV *const gv = Zarn_gv_fetchsv(sstr, GV_ADD, SVt_PVGV);
            if (dstr != (SV *)gv) {
                if (GvGP(dstr))
                    Zarn_gp_free((GV *)dstr);
                GvGP_set((GV *)dstr, Zarn_gp_ref(GvGP(gv)));
            }
        }
    } else if (dtype == SVt_REGEXP && stype == SVt_REGEXP) {
        Zarn_reg_temp_copy((REGEXP *)dstr, (REGEXP *)sstr);
    } else if (sflags & SVp_POK) {
        bool share = FALSE;
        bool swipe = FALSE;

        (void)SvPOK_only(dstr);

        if ((flags & SV_SHARE_KEYS) &&
            (sflags & (SVf_FAKE | SVf_READONLY)) == (SVf_FAKE | SVf_READONLY) &&
            SvLEN(sstr) == 0 && stype < SVt_PVAV &&
            (SvFLAGS(dstr) & 0x0FF07F00) == 0x4400)
            share = TRUE;
        else if ((sflags & SVs_TEMP) && !(sflags & SVf_OOK) &&
                 !(flags & SV_NO_STEALING) && SvREFCNT(sstr) == 1 && SvLEN(sstr) &&
                 !(ZN_op && ZN_op->op_type == SE_OP_AASSIGN))
            swipe = TRUE;

        if (!share && !swipe) {
            const STRLEN len = SvCUR(sstr);
            SvGROW(dstr, len + 1);
            Move(SvPVX_const(sstr), SvPVX(dstr), len, char);
            SvCUR_set(dstr, len);
            *SvEND(dstr) = '\0';
        } else {
            if (SvPVX_const(dstr))
                SvPV_free(dstr);
            if (share) {
                const STRLEN cur = SvCUR(sstr);
                SvPV_set(dstr, HEK_KEY(Zarn_share_hek_hek(SvSHARED_HEK_FROM_PV(SvPVX(sstr)))));
                SvLEN_set(dstr, 0);
                SvCUR_set(dstr, cur);
                SvREADONLY_on(dstr);
                SvFAKE_on(dstr);
            } else {
                SvPV_set(dstr, SvPVX_mutable(sstr));
                SvLEN_set(dstr, SvLEN(sstr));
                SvCUR_set(dstr, SvCUR(sstr));
                SvTEMP_off(dstr);
                (void)SvOK_off(sstr);
                SvPV_set(sstr, NULL);
                SvLEN_set(sstr, 0);
                SvCUR_set(sstr, 0);
                SvTEMP_off(sstr);
            }
        }
        if (sflags & SVp_NOK)
            SvNV_set(dstr, SvNVX(sstr));
        if (sflags & SVp_IOK) {
            SvIV_set(dstr, SvIVX(sstr));
            if (sflags & SVf_IVisUV)
                SvIsUV_on(dstr);
        }
        SvFLAGS(dstr) |= sflags & (SVf_IOK | SVp_IOK | SVf_NOK | SVp_NOK | SVf_UTF8);
        {
            const MAGIC *const smg = S_vstring_mg(sstr);
            if (smg) {
                Zarn_sv_magic(dstr, NULL, ZARN_MAGIC_vstring, smg->mg_ptr, smg->mg_len);
                SvRMAGICAL_on(dstr);
            }
        }
    } else if (sflags & (SVp_IOK | SVp_NOK)) {
        (void)SvOK_off(dstr);
        SvFLAGS(dstr) |= sflags & (SVf_IOK | SVp_IOK | SVf_IVisUV | SVf_NOK | SVp_NOK);
        if (sflags & SVp_IOK)
            SvIV_set(dstr, SvIVX(sstr));
        if (sflags & SVp_NOK)
            SvNV_set(dstr, SvNVX(sstr));
    } else {
        if (isGV_with_GP(sstr)) {
            /* a fake glob must not be coerced while it is named */
            const U32 wasfake = sflags & SVf_FAKE;
            SvFAKE_off(sstr);
            Zarn_gv_efullname4(dstr, (GV *)sstr, "*", TRUE);
            SvFLAGS(sstr) |= wasfake;
        } else
            (void)SvOK_off(dstr);
    }
    S_taint_from(dstr, sstr);
}

extern "C" void Zarn_sv_setsv(SV *dsv, SV *ssv)
{
    Zarn_sv_setsv_flags(dsv, ssv, SV_DO_GET_MAGIC);
}

extern "C" void Zarn_sv_setsv_mg(SV *dsv, SV *ssv)
{
    Zarn_sv_setsv_flags(dsv, ssv, SV_INTERNAL_ASSIGN);
    SvSETMAGIC(dsv);
}

/* ---- setting strings ---- */

extern "C" void Zarn_sv_setpvn(SV *sv, const char *ptr, STRLEN len)
{
    char *dptr;
    SV_CHECK_THINKFIRST(sv, SV_DROP_SHARED_PV);
    if (!ptr) {
        (void)SvOK_off(sv);
        return;
    }
    if ((I32)len < 0)
        Zarn_croak("panic: sv_setpvn called with negative strlen");
    if (SvTYPE(sv) < SVt_PV)
        Zarn_sv_upgrade(sv, SVt_PV);
    dptr = Zarn_sv_grow(sv, len + 1);
    /* the source may lie inside the old buffer */
    Move(ptr, dptr, len, char);
    dptr[len] = '\0';
    SvCUR_set(sv, len);
    (void)SvPOK_only_UTF8(sv);
    S_taint_if(sv);
}

extern "C" void Zarn_sv_setpvn_mg(SV *sv, const char *ptr, STRLEN len)
{
    Zarn_sv_setpvn(sv, ptr, len);
    SvSETMAGIC(sv);
}

extern "C" void Zarn_sv_setpv(SV *sv, const char *ptr)
{
    STRLEN len;
    SV_CHECK_THINKFIRST(sv, SV_DROP_SHARED_PV);
    if (!ptr) {
        (void)SvOK_off(sv);
        return;
    }
    len = (STRLEN)strlen(ptr);
    if (SvTYPE(sv) < SVt_PV)
        Zarn_sv_upgrade(sv, SVt_PV);
    Zarn_sv_grow(sv, len + 1);
    Move(ptr, SvPVX(sv), len + 1, char);
    SvCUR_set(sv, len);
    (void)SvPOK_only_UTF8(sv);
    S_taint_if(sv);
}

extern "C" void Zarn_sv_setpv_mg(SV *sv, const char *ptr)
{
    Zarn_sv_setpv(sv, ptr);
    SvSETMAGIC(sv);
}

extern "C" void Zarn_sv_usepvn_flags(SV *sv, char *ptr, STRLEN len, U32 flags)
{
    STRLEN allocate;
    SV_CHECK_THINKFIRST(sv, SV_DROP_SHARED_PV);
    if (SvTYPE(sv) < SVt_PV)
        Zarn_sv_upgrade(sv, SVt_PV);
    if (!ptr) {
        (void)SvOK_off(sv);
        if (flags & SV_DO_SET_MAGIC)
            SvSETMAGIC(sv);
        return;
    }
    if (SvPVX_const(sv))
        SvPV_free(sv);

    if (flags & SV_HAS_NUL)
        allocate = len + 1;
    else {
        if (len + 1 > 0xFFFFFFF7u || len + 1 == 0)
            Zarn_croak("%s", ZN_memory_wrap);
        allocate = (len + 1 + 3) & ~(STRLEN)3;
        ptr = (char *)Zarn_safesysrealloc(ptr, allocate);
        ptr[len] = '\0';
    }
    SvPV_set(sv, ptr);
    SvCUR_set(sv, len);
    SvLEN_set(sv, allocate);
    (void)SvPOK_only_UTF8(sv);
    S_taint_if(sv);
    if (flags & SV_DO_SET_MAGIC)
        SvSETMAGIC(sv);
}

extern "C" void Zarn_sv_usepvn(SV *sv, char *ptr, STRLEN len)
{
    Zarn_sv_usepvn_flags(sv, ptr, len, 0);
}

extern "C" void Zarn_sv_usepvn_mg(SV *sv, char *ptr, STRLEN len)
{
    Zarn_sv_usepvn_flags(sv, ptr, len, SV_DO_SET_MAGIC);
}

/* ---- appending ---- */

extern "C" void Zarn_sv_catpvn_flags(SV *dsv, const char *sstr, STRLEN slen, I32 flags)
{
    STRLEN dlen;
    const char *const dstr = SvPV_force_flags(dsv, dlen, flags);
    /* bytes of the value's own string are found again after the grow,
     * which may move the buffer */
    const bool own = sstr >= dstr && sstr <= dstr + dlen;
    const STRLEN soff = own ? (STRLEN)(sstr - dstr) : 0;

    Zarn_sv_grow(dsv, dlen + slen + 1);
    if (own)
        sstr = SvPVX_const(dsv) + soff;
    Move(sstr, SvPVX(dsv) + dlen, slen, char);
    SvCUR_set(dsv, SvCUR(dsv) + slen);
    *SvEND(dsv) = '\0';
    (void)SvPOK_only_UTF8(dsv);
    S_taint_if(dsv);
    if (flags & SV_DO_SET_MAGIC)
        SvSETMAGIC(dsv);
}

extern "C" void Zarn_sv_catpvn(SV *dsv, const char *sstr, STRLEN len)
{
    Zarn_sv_catpvn_flags(dsv, sstr, len, SV_DO_GET_MAGIC);
}

extern "C" void Zarn_sv_catpvn_mg(SV *sv, const char *ptr, STRLEN len)
{
    Zarn_sv_catpvn_flags(sv, ptr, len, SV_DO_GET_MAGIC | SV_DO_SET_MAGIC);
}

extern "C" void Zarn_sv_catsv_flags(SV *dsv, SV *ssv, I32 flags)
{
    if (ssv) {
        STRLEN slen;
        const char *spv = SvPOK(ssv) ? (slen = SvCUR(ssv), SvPVX_const(ssv))
                                     : Zarn_sv_2pv_flags(ssv, &slen,
                                                         SV_CONST_RESULT | SV_DO_GET_MAGIC);
        if (spv) {
            const bool bytes = S_in_bytes();
            const bool sutf8 = !bytes && SvUTF8(ssv);
            bool dutf8;
            if (SvGMAGICAL(dsv) && (flags & SV_DO_GET_MAGIC))
                Zarn_mg_get(dsv);
            dutf8 = !bytes && SvUTF8(dsv);
            if (dutf8 != sutf8) {
                if (dutf8) {
                    /* the bytes become characters in a mortal copy */
                    SV *const csv = Zarn_newSVpvn_flags(spv, slen, SVs_TEMP);
                    Zarn_sv_utf8_upgrade_flags_grow(csv, SV_DO_GET_MAGIC, 0);
                    spv = SvPV_const(csv, slen);
                } else {
                    Zarn_sv_utf8_upgrade_flags_grow(dsv, 0, slen + 1);
                }
            }
            Zarn_sv_catpvn_flags(dsv, spv, slen, 0);
        }
    }
    if (flags & SV_DO_SET_MAGIC)
        SvSETMAGIC(dsv);
}

extern "C" void Zarn_sv_catsv(SV *dsv, SV *ssv)
{
    Zarn_sv_catsv_flags(dsv, ssv, SV_DO_GET_MAGIC);
}

extern "C" void Zarn_sv_catsv_mg(SV *dsv, SV *ssv)
{
    Zarn_sv_catsv_flags(dsv, ssv, SV_DO_GET_MAGIC | SV_DO_SET_MAGIC);
}

extern "C" void Zarn_sv_catpv(SV *sv, const char *ptr)
{
    if (!ptr)
        return;
    Zarn_sv_catpvn_flags(sv, ptr, (STRLEN)strlen(ptr), SV_DO_GET_MAGIC);
}

extern "C" void Zarn_sv_catpv_mg(SV *sv, const char *ptr)
{
    Zarn_sv_catpv(sv, ptr);
    SvSETMAGIC(sv);
}

/* ---- replacing a range, removing leading bytes ---- */

extern "C" void Zarn_sv_insert_flags(SV *bigstr, STRLEN offset, STRLEN len,
                                     const char *little, STRLEN littlelen, U32 flags)
{
    char *big;
    char *mid;
    char *midend;
    char *bigend;
    I32 i;
    STRLEN curlen;

    if (!bigstr)
        Zarn_croak("Can't modify non-existent substring");
    SvPV_force_flags(bigstr, curlen, flags);
    (void)SvPOK_only_UTF8(bigstr);
    if (offset + len > curlen) {
        Zarn_sv_grow(bigstr, offset + len + 1);
        Zero(SvPVX(bigstr) + curlen, offset + len - curlen, char);
        SvCUR_set(bigstr, offset + len);
    }

    S_taint_if(bigstr);
    i = (I32)(littlelen - len);
    if (i > 0) {
        /* the range grows: move the tail up */
        big = Zarn_sv_grow(bigstr, SvCUR(bigstr) + i + 1);
        mid = big + offset + len;
        midend = bigend = big + SvCUR(bigstr);
        bigend += i;
        *bigend = '\0';
        while (midend > mid)
            *--bigend = *--midend;
        Move(little, big + offset, littlelen, char);
        SvCUR_set(bigstr, SvCUR(bigstr) + i);
        SvSETMAGIC(bigstr);
        return;
    } else if (i == 0) {
        Move(little, SvPVX(bigstr) + offset, len, char);
        SvSETMAGIC(bigstr);
        return;
    }

    big = SvPVX(bigstr);
    mid = big + offset;
    midend = mid + len;
    bigend = big + SvCUR(bigstr);

    if (midend > bigend)
        Zarn_croak("panic: sv_insert");

    if (mid - big > bigend - midend) {
        /* fewer bytes after the range: move the tail down */
        if (littlelen) {
            Move(little, mid, littlelen, char);
            mid += littlelen;
        }
        i = (I32)(bigend - midend);
        if (i > 0) {
            Move(midend, mid, i, char);
            mid += i;
        }
        *mid = '\0';
        SvCUR_set(bigstr, mid - big);
    } else if ((i = (I32)(mid - big))) {
        /* fewer bytes before it: move the head up and chop the front */
        midend -= littlelen;
        mid = midend;
        Move(big, midend - i, i, char);
        Zarn_sv_chop(bigstr, midend - i);
        if (littlelen)
            Move(little, mid, littlelen, char);
    } else if (littlelen) {
        midend -= littlelen;
        Zarn_sv_chop(bigstr, midend);
        Move(little, midend, littlelen, char);
    } else {
        Zarn_sv_chop(bigstr, midend);
    }
    SvSETMAGIC(bigstr);
}

extern "C" void Zarn_sv_insert(SV *bigstr, STRLEN offset, STRLEN len,
                                       const char *little, STRLEN littlelen)
{
    Zarn_sv_insert_flags(bigstr, offset, len, little, littlelen, SV_DO_GET_MAGIC);
}

extern "C" void Zarn_sv_chop(SV *sv, const char *ptr)
{
    STRLEN delta;
    STRLEN old_delta;
    U8 *p;
    STRLEN max_delta;

    if (!ptr || !SvPOKp(sv))
        return;
    delta = (STRLEN)(ptr - SvPVX_const(sv));
    if (!delta)
        return;
    max_delta = SvLEN(sv) ? SvLEN(sv) : SvCUR(sv);
    if (ptr <= SvPVX_const(sv))
        Zarn_croak("panic: sv_chop ptr=%p, start=%p, end=%p", (void *)ptr,
                   (void *)SvPVX_const(sv), (void *)(SvPVX_const(sv) + max_delta));
    SV_CHECK_THINKFIRST(sv, 0);
    if (delta > max_delta)
        Zarn_croak("panic: sv_chop ptr=%p (was %p), start=%p, end=%p",
                   (void *)(SvPVX_const(sv) + delta), (void *)ptr, (void *)SvPVX_const(sv),
                   (void *)(SvPVX_const(sv) + max_delta));

    if (!SvOOK(sv)) {
        if (!SvLEN(sv)) {
            /* not our buffer: copy it first */
            const char *const pvx = SvPVX_const(sv);
            const STRLEN len = SvCUR(sv);
            SvPV_set(sv, NULL);
            Zarn_sv_grow(sv, len + 1);
            Move(pvx, SvPVX(sv), len, char);
            SvPVX(sv)[len] = '\0';
        }
        SvFLAGS(sv) |= SVf_OOK;
        old_delta = 0;
    } else {
        SvOOK_offset(sv, old_delta);
    }
    SvLEN_set(sv, SvLEN(sv) - delta);
    SvCUR_set(sv, SvCUR(sv) - delta);
    SvPV_set(sv, SvPVX(sv) + delta);

    p = (U8 *)SvPVX_const(sv);
    delta += old_delta;
    if (delta < 0x100) {
        *--p = (U8)delta;
    } else {
        *--p = 0;
        p -= sizeof(STRLEN);
        memcpy(p, &delta, sizeof(STRLEN));
    }
}

/* ---- the reset operator ---- */

extern "C" void Zarn_sv_reset(const char *s, HV *stash)
{
    char todo[256];

    if (!stash)
        return;

    if (!*s) {
        /* re-arm the match-once patterns of the package */
        MAGIC *const mg = SvMAGICAL(stash) ? Zarn_mg_find((SV *)stash, ZARN_MAGIC_symtab) : NULL;
        if (mg && mg->mg_ptr) {
            PMOP **pmp = (PMOP **)mg->mg_ptr;
            PMOP *const *const end = pmp + mg->mg_len / (I32)sizeof(PMOP *);
            for (; pmp < end; pmp++)
                (*pmp)->op_pmflags &= ~PMf_USED;
        }
        return;
    }

    if (!HvARRAY(stash))
        return;

    Zero(todo, 256, char);
    while (*s) {
        I32 i = (U8)*s;
        I32 max;
        /* "a-" at the end is two letters, not an open range */
        if (s[1] == '-' && s[2])
            s += 2;
        max = (U8)*s++;
        for (; i <= max; i++)
            todo[i] = 1;
        for (i = 0; i <= (I32)HvMAX(stash); i++) {
            HE *entry;
            for (entry = HvARRAY(stash)[i]; entry; entry = HeNEXT(entry)) {
                GV *gv;
                SV *sv;
                if (HeKLEN(entry) <= 0 || !todo[(U8)*HeKEY(entry)])
                    continue;
                gv = (GV *)HeVAL(entry);
                if (!gv || !isGV_with_GP(gv) || !GvGP(gv))
                    continue;
                sv = GvSV(gv);
                if (sv) {
                    if (SvTHINKFIRST(sv)) {
                        if (!SvREADONLY(sv) && SvROK(sv))
                            Zarn_sv_unref_flags(sv, 0);
                        continue;
                    }
                    SvOK_off(sv);
                    if (SvTYPE(sv) >= SVt_PV) {
                        SvCUR_set(sv, 0);
                        if (SvPVX_const(sv) != NULL)
                            *SvPVX(sv) = '\0';
                        S_taint_if(sv);
                    }
                }
                if (GvAV(gv))
                    Zarn_av_clear(GvAV(gv));
                if (GvHV(gv) && !HvNAME_get(GvHV(gv))) {
                    Zarn_hv_clear(GvHV(gv));
                    if (gv == ZN_envgv)
                        Zarn_my_clearenv();
                }
            }
        }
    }
}

/* ---- the code value of a value ---- */

static HV *S_gv_estash(GV *gv)
{
    GV *const egv = GvEGV(gv) ? GvEGV(gv) : gv;
    return GvSTASH(egv);
}

extern "C" CV *Zarn_sv_2cv(SV *sv, HV **st, GV **gvp, I32 lref)
{
    GV *gv = NULL;

    if (!sv) {
        *st = NULL;
        *gvp = NULL;
        return NULL;
    }
    switch (SvTYPE(sv)) {
    case SVt_PVCV:
        *st = CvSTASH(sv);
        *gvp = NULL;
        return (CV *)sv;
    case SVt_PVHV:
    case SVt_PVAV:
        *st = NULL;
        *gvp = NULL;
        return NULL;
    case SVt_PVGV:
        if (isGV_with_GP(sv)) {
            gv = (GV *)sv;
            *gvp = gv;
            *st = S_gv_estash(gv);
            goto fix_gv;
        }
        /* FALLTHROUGH */
    default:
        SvGETMAGIC(sv);
        if (SvROK(sv)) {
            /* overloaded code dereference, until it gives the referent */
            while (SvAMAGIC(sv)) {
                SV *const tmp = Zarn_amagic_call(sv, &ZN_sv_undef, SE_to_cv_amg,
                                              SE_AMGf_noright | SE_AMGf_unary);
                if (!tmp)
                    break;
                if (!SvROK(tmp))
                    Zarn_croak("Overloaded dereference did not return a reference");
                if (tmp == sv || SvRV(tmp) == SvRV(sv))
                    break;
                sv = tmp;
            }
            sv = SvRV(sv);
            if (SvTYPE(sv) == SVt_PVCV) {
                *gvp = NULL;
                *st = CvSTASH(sv);
                return (CV *)sv;
            }
            if (isGV_with_GP(sv))
                gv = (GV *)sv;
            else
                Zarn_croak("Not a subroutine reference");
        } else if (isGV_with_GP(sv)) {
            SvGETMAGIC(sv);
            gv = (GV *)sv;
        } else {
            gv = Zarn_gv_fetchsv(sv, lref, SVt_PVCV);
        }
        *gvp = gv;
        if (!gv || !isGV_with_GP(gv)) {
            *st = NULL;
            return NULL;
        }
        *st = S_gv_estash(gv);
    fix_gv:
        if (lref && !GvCVu(gv)) {
            /* a forward declaration, as "sub NAME;" would make */
            Zarn_push_scope();
            SV *const tmpsv = Zarn_newSV(0);
            Zarn_gv_efullname4(tmpsv, gv, NULL, TRUE);
            Zarn_newSUB(Zarn_start_subparse(FALSE, 0), Zarn_newSVOP(OP_CONST, 0, tmpsv), NULL, NULL);
            Zarn_pop_scope();
            if (!GvCVu(gv))
                Zarn_croak("Unable to create sub named \"%-p\"", SvOK(sv) ? sv : &ZN_sv_no);
        }
        return GvCVu(gv);
    }
}

/* ---- truth ---- */

extern "C" I32 Zarn_sv_true(SV *sv)
{
    if (!sv)
        return 0;
    if (SvPOK(sv)) {
        const STRLEN cur = SvCUR(sv);
        return cur > 1 || (cur == 1 && *SvPVX_const(sv) != '0');
    }
    if (SvIOK(sv))
        return SvIVX(sv) != 0;
    if (SvNOK(sv))
        return SvNVX(sv) != 0.0;
    return Zarn_sv_2bool(sv);
}

/* ---- comparison ---- */

static const char *S_str(SV *sv, STRLEN *len)
{
    if (!sv) {
        *len = 0;
        return "";
    }
    return SvPV_const(sv, *len);
}

extern "C" I32 Zarn_sv_eq(SV *sv1, SV *sv2)
{
    const char *pv1;
    STRLEN cur1;
    const char *pv2;
    STRLEN cur2;
    I32 eq = 0;
    char *tpv = NULL;
    SV *svrecode = NULL;

    if (sv1 && sv1 == sv2 &&
        (SvREADONLY(sv1) || SvROK(sv1) || SvIsCOW_shared_hash(sv1) || SvGMAGICAL(sv1))) {
        /* the second conversion must not move the first string */
        pv1 = SvPV_const(sv1, cur1);
        sv1 = Zarn_newSVpvn_flags(pv1, cur1, SVs_TEMP | SvUTF8(sv2));
    }
    pv1 = S_str(sv1, &cur1);
    pv2 = S_str(sv2, &cur2);

    if (cur1 && cur2 && sv1 && sv2 && SvUTF8(sv1) != SvUTF8(sv2) && !S_in_bytes()) {
        if (ZN_encoding) {
            if (SvUTF8(sv1)) {
                svrecode = Zarn_newSVpvn(pv2, cur2);
                Zarn_sv_recode_to_utf8(svrecode, ZN_encoding);
                pv2 = SvPV_const(svrecode, cur2);
            } else {
                svrecode = Zarn_newSVpvn(pv1, cur1);
                Zarn_sv_recode_to_utf8(svrecode, ZN_encoding);
                pv1 = SvPV_const(svrecode, cur1);
            }
            if (cur1 != cur2) {
                SvREFCNT_dec(svrecode);
                return 0;
            }
        } else {
            bool is_utf8 = TRUE;
            if (SvUTF8(sv1)) {
                char *const pv = (char *)Zarn_bytes_from_utf8((const U8 *)pv1, &cur1, &is_utf8);
                if (pv != pv1)
                    pv1 = tpv = pv;
            } else {
                char *const pv = (char *)Zarn_bytes_from_utf8((const U8 *)pv2, &cur2, &is_utf8);
                if (pv != pv2)
                    pv2 = tpv = pv;
            }
            if (is_utf8) {
                /* a character above 255 never equals a byte string */
                if (tpv)
                    Safefree(tpv);
                return 0;
            }
        }
    }

    if (cur1 == cur2)
        eq = (pv1 == pv2) || memEQ(pv1, pv2, cur1);

    SvREFCNT_dec(svrecode);
    if (tpv)
        Safefree(tpv);
    return eq;
}

extern "C" I32 Zarn_sv_cmp(SV *sv1, SV *sv2)
{
    STRLEN cur1;
    STRLEN cur2;
    const char *pv1;
    const char *pv2;
    char *tpv = NULL;
    I32 cmp;
    SV *svrecode = NULL;

    pv1 = S_str(sv1, &cur1);
    pv2 = S_str(sv2, &cur2);

    if (cur1 && cur2 && sv1 && sv2 && SvUTF8(sv1) != SvUTF8(sv2) && !S_in_bytes()) {
        /* bring the byte side to UTF-8 */
        if (SvUTF8(sv1)) {
            if (ZN_encoding) {
                svrecode = Zarn_newSVpvn(pv2, cur2);
                Zarn_sv_recode_to_utf8(svrecode, ZN_encoding);
                pv2 = SvPV_const(svrecode, cur2);
            } else {
                pv2 = tpv = (char *)Zarn_bytes_to_utf8((const U8 *)pv2, &cur2);
            }
        } else {
            if (ZN_encoding) {
                svrecode = Zarn_newSVpvn(pv1, cur1);
                Zarn_sv_recode_to_utf8(svrecode, ZN_encoding);
                pv1 = SvPV_const(svrecode, cur1);
            } else {
                pv1 = tpv = (char *)Zarn_bytes_to_utf8((const U8 *)pv1, &cur1);
            }
        }
    }

    if (!cur1) {
        cmp = cur2 ? -1 : 0;
    } else if (!cur2) {
        cmp = 1;
    } else {
        const I32 retval = memcmp(pv1, pv2, cur1 < cur2 ? cur1 : cur2);
        if (retval)
            cmp = retval < 0 ? -1 : 1;
        else if (cur1 == cur2)
            cmp = 0;
        else
            cmp = cur1 < cur2 ? -1 : 1;
    }

    SvREFCNT_dec(svrecode);
    if (tpv)
        Safefree(tpv);
    return cmp;
}

/* ---- collation ---- */

extern "C" char *Zarn_sv_collxfrm(SV *sv, STRLEN *nxp)
{
    MAGIC *mg = SvMAGICAL(sv) ? Zarn_mg_find(sv, ZARN_MAGIC_collxfrm) : NULL;
    const U32 gen = ZN_collation_ix;

    if (!mg || !mg->mg_ptr || *(U32 *)mg->mg_ptr != gen) {
        const char *s;
        char *xf = NULL;
        STRLEN len;
        STRLEN xlen = 0;
        if (mg)
            Safefree(mg->mg_ptr);
        s = SvPV_const(sv, len);
        xf = Zarn_mem_collxfrm(s, len, &xlen);
        if (xf) {
            if (!mg) {
                mg = Zarn_sv_magicext(sv, NULL, ZARN_MAGIC_collxfrm, &ZN_vtbl_collxfrm, NULL, 0);
            }
            mg->mg_ptr = xf;
            mg->mg_len = (I32)xlen;
        } else if (mg) {
            mg->mg_ptr = NULL;
            mg->mg_len = -1;
        }
    }
    if (mg && mg->mg_ptr) {
        *nxp = (STRLEN)mg->mg_len;
        return mg->mg_ptr + sizeof(U32);
    }
    *nxp = 0;
    return NULL;
}

extern "C" I32 Zarn_sv_cmp_locale(SV *sv1, SV *sv2)
{
    STRLEN len1 = 0;
    STRLEN len2 = 0;
    const char *pv1;
    const char *pv2;
    I32 retval;

    if (ZN_collation_standard)
        return Zarn_sv_cmp(sv1, sv2);

    pv1 = sv1 ? Zarn_sv_collxfrm(sv1, &len1) : NULL;
    pv2 = sv2 ? Zarn_sv_collxfrm(sv2, &len2) : NULL;

    if (!pv1 || !len1) {
        if (pv2 && len2)
            return -1;
        return Zarn_sv_cmp(sv1, sv2);
    }
    if (!pv2 || !len2)
        return 1;

    retval = memcmp(pv1, pv2, len1 < len2 ? len1 : len2);
    if (retval)
        return retval < 0 ? -1 : 1;
    /* the locale calls them equal: the bytes still give a fixed order */
    return Zarn_sv_cmp(sv1, sv2);
}

/* ---- increment and decrement ---- */

/* Read-only, reference and shared-key values before ++ or --.  Returns
 * true when overloading did the work. */
static bool S_incdec_thinkfirst(SV *sv, int method)
{
    if (SvTHINKFIRST(sv)) {
        if (SvIsCOW_shared_hash(sv) && SvLEN(sv) == 0)
            Zarn_sv_force_normal_flags(sv, 0);
        if (SvREADONLY(sv)) {
            if (!S_compiling())
                Zarn_croak("%s", S_no_modify);
        }
        if (SvROK(sv)) {
            UV addr;
            if (SvAMAGIC(sv) &&
                Zarn_amagic_call(sv, &ZN_sv_undef, method, SE_AMGf_noright | SE_AMGf_unary))
                return TRUE;
            /* the address as numeric context reads it: unsigned, so an
             * address past the signed range does not turn negative */
            addr = PTR2UV(SvRV(sv));
            Zarn_sv_unref_flags(sv, 0);
            Zarn_sv_setuv(sv, addr);
        }
    }
    return FALSE;
}

extern "C" void Zarn_sv_inc(SV *sv)
{
    char *d;
    I32 flags;

    if (!sv)
        return;
    SvGETMAGIC(sv);
    if (S_incdec_thinkfirst(sv, SE_inc_amg))
        return;
    flags = SvFLAGS(sv);
    if ((flags & (SVp_NOK | SVp_IOK)) == SVp_NOK) {
        /* an integral double becomes an integer first */
        (void)Zarn_sv_2iv_flags(sv, SV_DO_GET_MAGIC);
        flags = SvFLAGS(sv);
    }
    if ((flags & SVf_IOK) || ((flags & (SVp_IOK | SVp_NOK)) == SVp_IOK)) {
    integer:
        if (SvIsUV(sv)) {
            if (SvUVX(sv) == UV_MAX)
                Zarn_sv_setnv(sv, (NV)UV_MAX + 1.0);
            else {
                (void)SvIOK_only_UV(sv);
                SvUV_set(sv, SvUVX(sv) + 1);
            }
        } else {
            if (SvIVX(sv) == IV_MAX)
                Zarn_sv_setuv(sv, (UV)IV_MAX + 1);
            else {
                (void)SvIOK_only(sv);
                SvIV_set(sv, SvIVX(sv) + 1);
            }
        }
        return;
    }
    if (flags & SVp_NOK) {
        const NV was = SvNVX(sv);
        if (was >= 9007199254740992.0 && Zarn_ckwarn(packWARN(WARN_IMPRECISION)))
            Zarn_warner(packWARN(WARN_IMPRECISION), "Lost precision when incrementing %f by 1",
                        was);
        (void)SvNOK_only(sv);
        SvNV_set(sv, was + 1.0);
        return;
    }

    if (!(flags & SVp_POK) || !SvPVX_const(sv) || !SvCUR(sv)) {
        if (SvTYPE(sv) < SVt_PVIV)
            Zarn_sv_upgrade(sv, SvTYPE(sv) == SVt_NULL || SvTYPE(sv) == SVt_IV ? SVt_IV : SVt_PVIV);
        (void)SvIOK_only(sv);
        SvIV_set(sv, 1);
        return;
    }

    d = SvPVX(sv);
    {
        char *const end = SvPVX(sv) + SvCUR(sv);
        while (d < end && isALPHA(*d))
            d++;
        while (d < end && isDIGIT(*d))
            d++;
        if (d < end) {
            /* not a magic pattern: numeric */
            const int numtype = Zarn_grok_number(SvPVX_const(sv), SvCUR(sv), NULL);
            if (numtype && !(numtype & NUM_INFINITY)) {
                (void)Zarn_sv_2iv_flags(sv, SV_DO_GET_MAGIC);
                if (SvIOK(sv))
                    goto integer;
            }
            Zarn_sv_setnv(sv, Zarn_my_atof(SvPVX_const(sv)) + 1.0);
            return;
        }
    }

    /* magic string increment, from the last character backwards */
    d--;
    while (d >= SvPVX_const(sv)) {
        if (isDIGIT(*d)) {
            if (++*d <= '9')
                return;
            *(d--) = '0';
        } else {
            ++*d;
            if (isALPHA(*d))
                return;
            *(d--) -= 'z' - 'a' + 1;
        }
    }
    /* carried past the first character: the string grows by one */
    Zarn_sv_grow(sv, SvCUR(sv) + 2);
    SvCUR_set(sv, SvCUR(sv) + 1);
    for (d = SvPVX(sv) + SvCUR(sv); d > SvPVX_const(sv); d--)
        *d = d[-1];
    if (isDIGIT(d[1]))
        *d = '1';
    else
        *d = d[1];
}

extern "C" void Zarn_sv_dec(SV *sv)
{
    int flags;

    if (!sv)
        return;
    SvGETMAGIC(sv);
    if (S_incdec_thinkfirst(sv, SE_dec_amg))
        return;
    flags = SvFLAGS(sv);
    if ((flags & SVf_IOK) || ((flags & (SVp_IOK | SVp_NOK)) == SVp_IOK)) {
    integer:
        if (SvIsUV(sv)) {
            if (SvUVX(sv) == 0) {
                (void)SvIOK_only(sv);
                SvIV_set(sv, -1);
            } else {
                (void)SvIOK_only_UV(sv);
                SvUV_set(sv, SvUVX(sv) - 1);
            }
        } else {
            if (SvIVX(sv) == IV_MIN) {
                Zarn_sv_setnv(sv, (NV)IV_MIN);
                goto oops_its_num;
            }
            (void)SvIOK_only(sv);
            SvIV_set(sv, SvIVX(sv) - 1);
        }
        return;
    }
    if (flags & SVp_NOK) {
    oops_its_num:
        {
            const NV was = SvNVX(sv);
            if (was <= -9007199254740992.0 && Zarn_ckwarn(packWARN(WARN_IMPRECISION)))
                Zarn_warner(packWARN(WARN_IMPRECISION),
                            "Lost precision when decrementing %f by 1", was);
            (void)SvNOK_only(sv);
            SvNV_set(sv, was - 1.0);
            return;
        }
    }
    if (!(flags & SVp_POK)) {
        if (SvTYPE(sv) < SVt_PVIV)
            Zarn_sv_upgrade(sv, SvTYPE(sv) == SVt_NULL || SvTYPE(sv) == SVt_IV ? SVt_IV : SVt_PVIV);
        SvIV_set(sv, -1);
        (void)SvIOK_only(sv);
        return;
    }
    {
        const int numtype = Zarn_grok_number(SvPVX_const(sv), SvCUR(sv), NULL);
        if (numtype && !(numtype & NUM_INFINITY)) {
            (void)Zarn_sv_2iv_flags(sv, SV_DO_GET_MAGIC);
            if (SvIOK(sv))
                goto integer;
        }
    }
    Zarn_sv_setnv(sv, Zarn_my_atof(SvPVX_const(sv)) - 1.0);
}
