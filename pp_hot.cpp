/* pp_hot.cpp: the run functions of the ops every program runs most:
 * constants, marks, statements, lexical and package scalars, the logical
 * ops, scalar assignment, arithmetic and string concatenation.
 */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

/* overload dispatch belongs to the overloading code: bound weakly, so the
 * built-in operations run alone until it is linked */
SV *Zarn_amagic_call(SV *left, SV *right, int method, int flags);
#pragma weak Zarn_amagic_call

/* slots of the overload table */
enum { S_add_amg = 30, S_subtr_amg = 32, S_mult_amg = 34, S_div_amg = 36, S_concat_amg = 63 };
#define S_AMGf_assign 4

#define dTARGET SV *targ = ZN_curpad[ZN_op->op_targ]

/* the target of a two-operand op: the left operand for an assignment
 * operator, else the op's pad slot */
static SV *S_bin_target(SV *left)
{
    return (ZN_op->op_flags & OPf_STACKED) ? left : ZN_curpad[ZN_op->op_targ];
}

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

OP *Zarn_pp_nextstate(void)
{
    ZN_curcop = (COP *)ZN_op;
    ZN_tainted = FALSE;
    ZN_stack_sp = ZN_stack_base + (ZN_curstackinfo && cxstack_ix >= 0
                                       ? cxstack[cxstack_ix].blk_oldsp : 0);
    FREETMPS;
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

/* The two-operand overload step: true when an overloaded method gave the
 * result, which then replaces the operands. */
static bool S_try_amagic_bin(int slot)
{
    SV **sp = ZN_stack_sp;
    SV *const right = TOPs;
    SV *const left = TOPm1s;
    const bool ov = (SvROK(left) && SvAMAGIC(SvRV(left)))
                    || (SvROK(right) && SvAMAGIC(SvRV(right)));
    if (!ov || !Zarn_amagic_call)
        return FALSE;
    const bool stacked = (ZN_op->op_flags & OPf_STACKED) != 0;
    SV *const r = Zarn_amagic_call(left, right, slot, stacked ? S_AMGf_assign : 0);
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
    if (S_try_amagic_bin(kind == S_ADD ? S_add_amg : kind == S_SUB ? S_subtr_amg : S_mult_amg))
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
    if (S_try_amagic_bin(S_div_amg))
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
    if (S_try_amagic_bin(S_concat_amg))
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
