/* pp_ctl.cpp: statements, control flow and eval frames. */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

OP *Zarn_pp_nextstate(void)
{
    ZN_curcop = (COP *)ZN_op;
    ZN_tainted = FALSE;
    ZN_stack_sp = ZN_stack_base + (ZN_curstackinfo && cxstack_ix >= 0
                                       ? cxstack[cxstack_ix].blk_oldsp : 0);
    FREETMPS;
    return NORMAL;
}

/* ---- logical ops ---- */

/* the inline truth test: strings by their bytes, then integers, doubles */
static bool S_true(SV *sv)
{
    if (!sv)
        return FALSE;
    if (SvPOK(sv)) {
        const char *const pv = SvPVX(sv);
        const STRLEN len = SvCUR(sv);
        return pv && len && !(len == 1 && pv[0] == '0');
    }
    if (SvIOK(sv))
        return SvIVX(sv) != 0;
    if (SvNOK(sv))
        return SvNVX(sv) != 0.0;
    return Zarn_sv_2bool(sv);
}

OP *Zarn_pp_and(void)
{
    dSP;
    if (!S_true(TOPs))
        RETURN;
    if (ZN_op->op_type == OP_AND)
        --sp;
    PUTBACK;
    return cLOGOP->op_other;
}

OP *Zarn_pp_or(void)
{
    dSP;
    if (S_true(TOPs))
        RETURN;
    if (ZN_op->op_type == OP_OR)
        --sp;
    PUTBACK;
    return cLOGOP->op_other;
}

OP *Zarn_pp_cond_expr(void)
{
    dSP;
    SV *const cond = POPs;
    PUTBACK;
    return S_true(cond) ? cLOGOP->op_other : cLOGOP->op_next;
}

OP *Zarn_pp_once(void)
{
    SV *const sv = ZN_curpad[ZN_op->op_targ];
    if (SvPADSTALE(sv)) {
        SvPADSTALE_off(sv);
        return cLOGOP->op_other;    /* the initialisation */
    }
    return cLOGOP->op_next;
}

ZN_END_EXTERN_C
