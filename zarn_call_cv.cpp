/* zarn_call_cv.cpp: subs by name for the call-in interface (lookup with
 * forward declaration, calls by name).
 */
#include "zarn.h"
#include "op_int.h"

// Every call ends in Zarn_call_sv: Zarn_call_argv pushes its strings and uses Zarn_call_pv, which
// turns the name into a CV.
ZN_START_EXTERN_C

CV *Zarn_newSUB(I32 floor, OP *o, OP *proto, OP *block);

CV *Zarn_get_cvn_flags(const char *name, STRLEN len, I32 flags)
{
    GV *const gv = Zarn_gv_fetchpvn_flags(name, len, flags, SVt_PVCV);
    if ((flags & ~GV_NOADD_MASK) && !GvCVu(gv)) {
        /* a forward declaration of the sub */
        SV *const sv = Zarn_newSVpvn_flags(name, len, flags & SVf_UTF8);
        return Zarn_newSUB(Zarn_start_subparse(FALSE, 0),
                           Zarn_newSVOP(OP_CONST, 0, sv), NULL, NULL);
    }
    return gv ? GvCVu(gv) : NULL;
}

CV *Zarn_get_cv(const char *name, I32 flags)
{
    return Zarn_get_cvn_flags(name, strlen(name), flags);
}

I32 Zarn_call_pv(const char *sub_name, I32 flags)
{
    // GV_ADD has an unknown name declared as a forward sub, so a CV is passed rather than NULL.
    return Zarn_call_sv((SV *)Zarn_get_cv(sub_name, GV_ADD), flags);
}

I32 Zarn_call_argv(const char *sub_name, I32 flags, char **argv)
{
    dSP;
    // The mark is needed even without arguments, because Zarn_call_sv counts its results from it.
    PUSHMARK(SP);
    if (argv) {
        while (*argv) {
            XPUSHs(Zarn_sv_2mortal(Zarn_newSVpv(*argv, 0)));
            argv++;
        }
        PUTBACK;
    }
    return Zarn_call_pv(sub_name, flags);
}

ZN_END_EXTERN_C
