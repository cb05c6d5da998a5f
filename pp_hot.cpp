/* pp_hot.cpp: the run functions of the ops every program runs most:
 * constants, marks, lexical and package scalars and scalar assignment.
 */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

static void S_setmagic(SV *sv)
{
    if (SvSMAGICAL(sv))
        Zarn_mg_set(sv);
}

OP *Zarn_pp_null(void)
{
    return NORMAL;
}

OP *Zarn_pp_stub(void)
{
    dSP;
    if ((ZN_op->op_flags & OPf_WANT) != OPf_WANT_LIST)
        XPUSHs(&ZN_sv_undef);
    RETURN;
}

OP *Zarn_pp_const(void)
{
    dSP;
    XPUSHs(cSVOP_sv);
    RETURN;
}

OP *Zarn_pp_pushmark(void)
{
    PUSHMARK(ZN_stack_sp);
    return NORMAL;
}

OP *Zarn_pp_padsv(void)
{
    dSP;
    const PADOFFSET po = ZN_op->op_targ;
    XPUSHs(ZN_curpad[po]);
    if ((ZN_op->op_flags & OPf_MOD) && (ZN_op->op_private & OPpLVAL_INTRO)
        && !(ZN_op->op_private & OPpPAD_STATE))
        SAVECLEARSV(ZN_curpad[po]);
    RETURN;
}

OP *Zarn_pp_gv(void)
{
    dSP;
    XPUSHs((SV *)cGVOP_gv);
    RETURN;
}

OP *Zarn_pp_gvsv(void)
{
    dSP;
    EXTEND(sp, 1);
    if (ZN_op->op_private & OPpLVAL_INTRO)
        PUSHs(Zarn_save_scalar(cGVOP_gv));
    else
        PUSHs(GvSVn(cGVOP_gv));
    RETURN;
}

/* ---- assignment ---- */

OP *Zarn_pp_sassign(void)
{
    dSP;
    SV *value = TOPm1s;
    SV *target = TOPs;
    if (ZN_op->op_private & OPpASSIGN_BACKWARDS) {
        SV *const t = value;
        value = target;
        target = t;
    }
    if (target != value) {
        Zarn_sv_setsv_flags(target, value, SV_INTERNAL_ASSIGN);
        S_setmagic(target);
    }
    --sp;
    SETs(target);
    RETURN;
}

ZN_END_EXTERN_C
