/* pp_data_int.h: what the run functions of variables, references,
 * assignment, elements and lists share between pp_hot.cpp, pp.cpp and
 * pp_data.cpp.
 */
#ifndef ZARN_PP_DATA_INT_H
#define ZARN_PP_DATA_INT_H

#include "zarn.h"

ZN_START_EXTERN_C

/* exported to the other op files and extensions */
void Zarn_vivify_ref(SV *sv, U32 to_what);
GV *Zarn_softref2xv(SV *sv, const char *what, svtype type, SV ***spp);
OP *Zarn_do_kv(void);

/* shared between the files of this area */
SV *Zarn_refto(SV *sv);
bool Zarn_elem_can_preserve(SV *container, bool env_too);
I32 Zarn_data_gimme(void);         /* list or not: void counts as scalar */
bool Zarn_data_lvsub(void);        /* an lvalue sub is running */
/* overloaded dereference: the operand whose referent is to be used */
SV *Zarn_data_amagic_deref(SV *sv, int slot);

/* ---- provided by another area ---- */
void Zarn_report_uninit(const SV *uninit_sv);
SV *Zarn_cv_const_sv(const CV *cv);
GV *Zarn_gv_fetchmethod_autoload(HV *stash, const char *name, I32 autoload);
SV *Zarn_amagic_call(SV *left, SV *right, int method, int flags);
GV *Zarn_gv_autoload4(HV *stash, const char *name, STRLEN len, I32 method);
void Zarn_do_join(SV *sv, SV *delim, SV **mark, SV **sp);

/* the array base ($[) of the running statement */
static inline I32 Zarn_data_arybase(void)
{
    if (ZN_curcop && (CopHINTS_get(ZN_curcop) & HINT_ARYBASE_USED)) {
        SV *const b = Zarn_refcounted_he_fetch(ZN_curcop->cop_hints_hash, NULL, "$[", 2, 0, 0);
        if (b && SvOK(b))
            return (I32)SvIV_nomg(b);
    }
    return 0;
}

/* a value that is a glob with its slots, not a string that was one */
#define DATA_isGV(sv) isGV_with_GP(sv)

ZN_END_EXTERN_C

#endif /* ZARN_PP_DATA_INT_H */
