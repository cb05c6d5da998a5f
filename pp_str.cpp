/* pp_str.cpp: the string ops.
 */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

static void S_setmagic(SV *sv)
{
    if (SvSMAGICAL(sv))
        Zarn_mg_set(sv);
}

/* the target of a two-operand op: the left operand for an assignment
 * operator, else the op's pad slot */
static SV *S_bin_target(SV *left)
{
    return (ZN_op->op_flags & OPf_STACKED) ? left : ZN_curpad[ZN_op->op_targ];
}

/* ---- strings ---- */

OP *Zarn_pp_stringify(void)
{
    dSP;
    dTARGET;
    Zarn_sv_copypv(targ, TOPs);
    S_setmagic(targ);
    SETs(targ);
    RETURN;
}

OP *Zarn_pp_concat(void)
{
    if (Zarn_try_amagic_bin(ZN_concat_amg, 0))
        return NORMAL;
    dSP;
    SV *right = TOPs;
    SV *const left = TOPm1s;
    SV *const targ = S_bin_target(left);

    if (targ == right && targ != left)
        right = Zarn_sv_mortalcopy(right);   /* $x = $y . $x */
    if (targ != left) {
        Zarn_sv_copypv(targ, left);
    } else if (!SvOK(targ)) {
        Zarn_sv_setpvn(targ, "", 0);
    } else {
        STRLEN len;
        (void)SvPV_force_nomg(targ, len);
    }
    Zarn_sv_catsv_flags(targ, right, SV_DO_GET_MAGIC);
    S_setmagic(targ);
    --sp;
    SETs(targ);
    RETURN;
}

ZN_END_EXTERN_C
