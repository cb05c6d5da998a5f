/* pp_num.cpp: the numeric ops and the overload step they share with the
 * other operators.
 */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

/* overload dispatch belongs to the overloading code: bound weakly, so the
 * built-in operations run alone until it is linked */
SV *Zarn_amagic_call(SV *left, SV *right, int method, int flags);
#pragma weak Zarn_amagic_call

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

/* The two-operand overload step: true when an overloaded method gave the
 * result, which then replaces the operands. */
bool Zarn_try_amagic_bin(int slot, int flags)
{
    SV **sp = ZN_stack_sp;
    SV *const right = TOPs;
    SV *const left = TOPm1s;
    const bool ov = (SvROK(left) && SvAMAGIC(SvRV(left)))
                    || (SvROK(right) && SvAMAGIC(SvRV(right)));
    if (!ov || !Zarn_amagic_call)
        return FALSE;
    const bool stacked = (ZN_op->op_flags & OPf_STACKED) != 0;
    SV *const r = Zarn_amagic_call(left, right, slot, (stacked ? AMGf_assign : 0) | flags);
    if (!r)
        return FALSE;
    SV *const targ = stacked ? left : ZN_curpad[ZN_op->op_targ];
    --sp;
    if (stacked || SvPADMY(targ)) {
        Zarn_sv_setsv_flags(targ, r, SV_INTERNAL_ASSIGN);
        S_setmagic(targ);
        SETs(targ);
    } else {
        SETs(r);
    }
    ZN_stack_sp = sp;
    return TRUE;
}

bool Zarn_try_amagic_un(int slot, int flags)
{
    SV **sp = ZN_stack_sp;
    SV *const arg = TOPs;
    if (!(SvROK(arg) && SvAMAGIC(SvRV(arg))) || !Zarn_amagic_call)
        return FALSE;
    SV *const r = Zarn_amagic_call(arg, &ZN_sv_undef, slot, flags | AMGf_noright | AMGf_unary);
    if (!r)
        return FALSE;
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    if (ZN_op->op_targ && SvPADMY(targ)) {
        Zarn_sv_setsv_flags(targ, r, SV_INTERNAL_ASSIGN);
        S_setmagic(targ);
        SETs(targ);
    } else {
        SETs(r);
    }
    return TRUE;
}

/* ---- arithmetic ---- */

/* an operand's integer value when it has an exact one (numeric
 * conversion sets IOK only when exact) */
static bool S_int_value(SV *sv, int64_t *out)
{
    if (!SvIOK(sv) && (SvNOK(sv) || SvPOK(sv)))
        (void)SvIV_nomg(sv);
    if (!SvIOK(sv))
        return FALSE;
    *out = SvIsUV(sv) ? (int64_t)SvUVX(sv) : (int64_t)SvIVX(sv);
    return TRUE;
}

/* exact integers while the result fits the 32-bit types, else a double */
static void S_set_num(SV *targ, bool exact, int64_t i, NV nv)
{
    if (exact && i >= (int64_t)IV_MIN && i <= (int64_t)IV_MAX)
        Zarn_sv_setiv(targ, (IV)i);
    else if (exact && i > (int64_t)IV_MAX && i <= (int64_t)UV_MAX)
        Zarn_sv_setuv(targ, (UV)i);
    else
        Zarn_sv_setnv(targ, exact ? (NV)i : nv);
    S_setmagic(targ);
}

enum { S_ADD, S_SUB, S_MUL };

static OP *S_arith(int kind)
{
    if (Zarn_try_amagic_bin(kind == S_ADD ? ZN_add_amg : kind == S_SUB ? ZN_subtr_amg : ZN_mult_amg, 0))
        return NORMAL;
    dSP;
    SV *const right = TOPs;
    SV *const left = TOPm1s;
    SV *const targ = S_bin_target(left);
    if (SvGMAGICAL(left))
        Zarn_mg_get(left);
    if (SvGMAGICAL(right) && right != left)
        Zarn_mg_get(right);

    int64_t il, ir;
    if (S_int_value(left, &il) && S_int_value(right, &ir)) {
        /* 32-bit operands cannot overflow 64 bits in + - * */
        const int64_t r = kind == S_ADD ? il + ir : kind == S_SUB ? il - ir : il * ir;
        S_set_num(targ, TRUE, r, 0);
    } else {
        const NV l = SvNV(left);
        const NV r = SvNV(right);
        S_set_num(targ, FALSE, 0, kind == S_ADD ? l + r : kind == S_SUB ? l - r : l * r);
    }
    --sp;
    SETs(targ);
    RETURN;
}

OP *Zarn_pp_add(void)
{
    return S_arith(S_ADD);
}

OP *Zarn_pp_subtract(void)
{
    return S_arith(S_SUB);
}

OP *Zarn_pp_multiply(void)
{
    return S_arith(S_MUL);
}

OP *Zarn_pp_divide(void)
{
    if (Zarn_try_amagic_bin(ZN_div_amg, 0))
        return NORMAL;
    dSP;
    SV *const right = TOPs;
    SV *const left = TOPm1s;
    SV *const targ = S_bin_target(left);
    if (SvGMAGICAL(left))
        Zarn_mg_get(left);
    if (SvGMAGICAL(right) && right != left)
        Zarn_mg_get(right);
    int64_t il, ir;
    if (S_int_value(left, &il) && S_int_value(right, &ir)) {
        if (ir == 0)
            Zarn_die("Illegal division by zero");
        if (il % ir == 0) {
            S_set_num(targ, TRUE, il / ir, 0);
            --sp;
            SETs(targ);
            RETURN;
        }
    }
    const NV r = SvNV(right);
    if (r == 0.0)
        Zarn_die("Illegal division by zero");
    S_set_num(targ, FALSE, 0, SvNV(left) / r);
    --sp;
    SETs(targ);
    RETURN;
}

ZN_END_EXTERN_C
