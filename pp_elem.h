/* pp_elem.h: the element lookups the fused element and operand runners
 * share between pp_elem.cpp and pp_num.cpp.
 */
#ifndef ZARN_PP_ELEM_H
#define ZARN_PP_ELEM_H

#include "zarn.h"

/* the container a plain reference points to, an object's without
 * overloading too; none when the reference could vivify or run magic */
static inline SV *Zarn_plain_ref(SV *sv, U32 type)
{
    if ((SvFLAGS(sv) & (SVf_ROK | SVs_GMG)) != SVf_ROK)
        return NULL;
    SV *const c = SvRV(sv);
    /* (overloading flags on a container that is no object send it the
     * long way too: one test) */
    if ((SvFLAGS(c) & (SVTYPEMASK | SVf_AMAGIC)) != type)
        return NULL;
    return c;
}

/* what makes an array other than plain for the element lookups */
#define ZN_AV_NOT_PLAIN (SVs_GMG | SVs_SMG | SVs_RMG | SVpav_REIFY)

/* the array a plain reference points to when the array is plain too, in
 * one test of each */
static inline AV *Zarn_plain_ref_av(SV *sv)
{
    if ((SvFLAGS(sv) & (SVf_ROK | SVs_GMG)) != SVf_ROK)
        return NULL;
    SV *const c = SvRV(sv);
    if ((SvFLAGS(c) & (SVTYPEMASK | SVf_AMAGIC | ZN_AV_NOT_PLAIN)) != SVt_PVAV)
        return NULL;
    return (AV *)c;
}

/* An existing element of an array known plain under a plain integer
 * subscript */
static inline SV *Zarn_plain_av_elem(AV *av, SV *esv)
{
    if ((SvFLAGS(esv) & (SVf_IOK | SVs_GMG)) != SVf_IOK)
        return NULL;
    /* a negative subscript is past the end as an unsigned one */
    const UV i = (UV)SvIVX(esv);
    if (i >= (UV)(AvFILLp(av) + 1) || (ZN_curcop && (CopHINTS_get(ZN_curcop) & HINT_ARYBASE_USED)))
        return NULL;
    return AvARRAY(av)[i];
}

/* An existing element of a plain array under a plain integer subscript */
static inline SV *Zarn_plain_array_elem(AV *av, SV *esv)
{
    if ((SvFLAGS(av) & (SVs_GMG | SVs_SMG | SVs_RMG)) || AvREIFY(av)
        || (SvFLAGS(esv) & (SVf_IOK | SVs_GMG)) != SVf_IOK)
        return NULL;
    /* a negative subscript is past the end as an unsigned one */
    const UV i = (UV)SvIVX(esv);
    if (i >= (UV)(AvFILLp(av) + 1) || (ZN_curcop && (CopHINTS_get(ZN_curcop) & HINT_ARYBASE_USED)))
        return NULL;
    return AvARRAY(av)[i];
}

/* The copy sv_setsv makes of a plain number (or of a bodyless integer,
 * reference or undef) into a plain scalar that already has room for it,
 * and the assignment's work around it: nothing to taint, no magic to run
 * on either side, no value to release.  False when the case is not this. */
static inline __attribute__((always_inline)) bool Zarn_store_plain(SV *target, SV *value)
{
    if (target == value)
        return true;    /* the assignment copies nothing then */
    if (ZN_tainting)
        return false;
    const U32 tf = SvFLAGS(target), vf = SvFLAGS(value);
    if (tf & (SVf_THINKFIRST | SVf_OOK | SVs_GMG | SVs_SMG | SVs_RMG))
        return false;
    const U32 tt = tf & SVTYPEMASK, vt = vf & SVTYPEMASK;
    if (vt == SVt_IV)
        return Zarn_sv_setsv_bodyless(target, value);
    if (vf & (SVp_POK | SVf_ROK | SVs_GMG | SVs_SMG | SVs_RMG))
        return false;
    const U32 kept = tf & ~(U32)(SVf_OK | SVf_IVisUV | SVf_UTF8);
    if (vt == SVt_NV) {
        if (!(vf & SVf_NOK) || (tt != SVt_NV && tt != SVt_PVNV))
            return false;
        SvNV_set(target, SvNVX(value));
        SvFLAGS(target) = kept | SVf_NOK | SVp_NOK;
        return true;
    }
    if ((vt != SVt_PVIV && vt != SVt_PVNV) || !(vf & (SVp_IOK | SVp_NOK))
        || (tt != SVt_PVIV && tt != SVt_PVNV) || tt < vt)
        return false;
    SvFLAGS(target) = kept | (vf & (SVf_IOK | SVp_IOK | SVf_IVisUV | SVf_NOK | SVp_NOK));
    if (vf & SVp_IOK)
        SvIV_set(target, SvIVX(value));
    if (vf & SVp_NOK)
        SvNV_set(target, SvNVX(value));
    return true;
}

/* where an element operand's array and subscript come from */
enum { ZN_ELEM_PADSV_CONST, ZN_ELEM_PADSV_PAD, ZN_ELEM_PAD_CONST, ZN_ELEM_PAD_PAD };

ZN_START_EXTERN_C
/* the first op of an element fetch that only reads a lexical array or an
 * array through a lexical reference, under a constant or lexical
 * subscript, with its kind; NULL for any other */
OP *Zarn_elem_operand(const OP *elem, int *kind);
/* the runner of a new lexical a plain scalar assignment stores into */
OP *Zarn_padsv_assign_intro(void);
/* whether the lexical op is one that runner may get (its op then tells) */
bool Zarn_may_assign_intro(const OP *pad);
ZN_END_EXTERN_C

#endif
