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

/* where an element operand's array and subscript come from */
enum { ZN_ELEM_PADSV_CONST, ZN_ELEM_PADSV_PAD, ZN_ELEM_PAD_CONST, ZN_ELEM_PAD_PAD };

ZN_START_EXTERN_C
/* the first op of an element fetch that only reads a lexical array or an
 * array through a lexical reference, under a constant or lexical
 * subscript, with its kind; NULL for any other */
OP *Zarn_elem_operand(const OP *elem, int *kind);
ZN_END_EXTERN_C

#endif
