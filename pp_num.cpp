/* pp_num.cpp: the numeric ops (arithmetic, numeric comparison, shifts,
 * bitwise operators, the math functions and number conversion) and the
 * overload step they share with the other operators.
 *
 * Integers stay exact while a result fits the 32-bit IV or UV range; the
 * integer paths work on a (magnitude, sign) pair per operand so that a UV
 * and a negative IV meet without a wider type, and fall back to doubles
 * only when the exact result does not fit.
 */
#include "zarn.h"
#include "op_int.h"
#include "pp_elem.h"
#include <assert.h>
#include <emmintrin.h>
#include <math.h>
#include <stdlib.h>

ZN_START_EXTERN_C

/* set by srand and by the first rand that seeds; the list utilities read
 * it too */
bool ZN_srand_called = FALSE;

#define S_IV_MIN_MAG ((UV)IV_MAX + 1)   /* magnitude of IV_MIN */

static inline __attribute__((always_inline)) void S_setmagic(SV *sv)
{
    if (SvSMAGICAL(sv))
        Zarn_mg_set(sv);
}

static inline bool S_overloaded(SV *sv)
{
    return SvROK(sv) && (SvFLAGS(SvRV(sv)) & SVf_AMAGIC);
}

/* defined: any of the OK bits; a BIND value answers for its bound value */
static inline bool S_defined(SV *sv)
{
    if (SvTYPE(sv) == SVt_BIND && SvRV(sv))
        sv = SvRV(sv);
    return (SvFLAGS(sv) & SVf_OK) != 0;
}

/* Storing a number in a plain scalar that already has the slot: the
 * common case of a reused target, kept inline; anything else (upgrades,
 * read-only or shared values, offset buffers, taint) goes to the value
 * layer. */
#define S_NOSTORE_FAST (SVf_THINKFIRST | SVf_OOK)

/* the body kinds with an integer or a double slot, as bit sets: one test
 * in place of a compare for each kind (kinds run below 16; a freed head's
 * 0xff lands on bit 31, in neither set) */
#define S_HAS_IV ((1u << SVt_IV) | (1u << SVt_PVIV) | (1u << SVt_PVNV) | (1u << SVt_PVMG))
#define S_HAS_NV ((1u << SVt_NV) | (1u << SVt_PVNV) | (1u << SVt_PVMG))

static inline bool S_type_in(svtype t, U32 set)
{
    return (set >> ((unsigned)t & 31)) & 1;
}

static inline __attribute__((always_inline)) void S_setiv(SV *sv, IV i)
{
    const U32 f = SvFLAGS(sv);
    const svtype t = SvTYPE(sv);
    if (!(f & S_NOSTORE_FAST) && !ZN_tainting && S_type_in(t, S_HAS_IV)) {
        /* the slot first: a set-magic test after this reads the flags
         * as stored here, not back from memory */
        ZN_IV_SET_F(sv, f, i);
        SvFLAGS(sv) = (f & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVf_IOK | SVp_IOK;
        return;
    }
    Zarn_sv_setiv(sv, i);
}

static inline __attribute__((always_inline)) void S_setuv(SV *sv, UV u)
{
    if (u <= (UV)IV_MAX)
        S_setiv(sv, (IV)u);
    else
        Zarn_sv_setuv(sv, u);
}

static inline __attribute__((always_inline)) void S_setnv(SV *sv, NV n)
{
    const U32 f = SvFLAGS(sv);
    const svtype t = SvTYPE(sv);
    if (!(f & S_NOSTORE_FAST) && !ZN_tainting && S_type_in(t, S_HAS_NV)) {
        SvNV_set(sv, n);
        SvFLAGS(sv) = (f & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVf_NOK | SVp_NOK;
        return;
    }
    Zarn_sv_setnv(sv, n);
}

/* the integer of a value: its IV when exact, else the converted one */
static inline IV S_iv(SV *sv)
{
    return SvIOK(sv) ? SvIVX(sv) : Zarn_sv_2iv_flags(sv, SV_GMAGIC);
}

static inline UV S_uv(SV *sv)
{
    return SvIOK(sv) ? SvUVX(sv) : Zarn_sv_2uv_flags(sv, SV_GMAGIC);
}

static inline __attribute__((always_inline)) NV S_nv(SV *sv)
{
    if (SvNOK(sv))
        return SvNVX(sv);
    /* an exact integer converts without caching a double in it, which
     * would keep it off the increment fast path */
    if ((SvFLAGS(sv) & (SVf_IOK | SVs_GMG)) == SVf_IOK)
        return SvIsUV(sv) ? (NV)SvUVX(sv) : (NV)SvIVX(sv);
    return Zarn_sv_2nv(sv);
}

/* Whether a non-negative finite double is a whole number.  Adding 2**52
 * rounds to an integer in SSE arithmetic, so no x87 conversion (and its
 * control-word switches) is needed. */
static inline bool S_whole(NV d)
{
    if (d >= 4503599627370496.0)
        return TRUE;
    return (d + 4503599627370496.0) - 4503599627370496.0 == d;
}

/* a whole double in [0, 2**53) as an integer, by 32-bit halves */
static inline U64 S_whole_to_u64(NV d)
{
    const I32 hi = (I32)(d * (1.0 / 4294967296.0));
    const NV lo = d - (NV)hi * 4294967296.0;
    const U32 low = lo >= 2147483648.0 ? (U32)(I32)(lo - 2147483648.0) + 0x80000000U
                                       : (U32)(I32)lo;
    return ((U64)(U32)hi << 32) | low;
}

/* The integer preference step: a value with no integer form yet gets one
 * cached when its double or string is exactly an integer; afterwards IOK
 * tells whether it may take part in integer arithmetic. */
static inline void S_iv_please(SV *sv)
{
    const U32 f = SvFLAGS(sv);
    if ((f & (SVf_IOK | SVp_IOK)) || !(f & (SVf_NOK | SVf_POK)))
        return;
    /* a plain double outside the integer range or with a fraction would
     * gain no IOK: skip the conversion in the hot loops */
    if ((f & (SVf_NOK | SVf_POK | SVs_GMG)) == SVf_NOK) {
        const NV nv = SvNVX(sv);
        if (!(nv >= -2147483648.0 && nv <= 4294967295.0) || !S_whole(fabs(nv)))
            return;
        /* a whole double in a scalar with an integer slot: cache the
         * integer as the conversion would, without the call */
        if (SvTYPE(sv) == SVt_PVNV || SvTYPE(sv) == SVt_PVMG) {
            if (nv <= 2147483647.0) {
                SvIV_set(sv, (IV)(I32)nv);
                SvFLAGS(sv) = (f & ~SVf_IVisUV) | SVf_IOK | SVp_IOK;
            } else {
                SvUV_set(sv, (UV)(I32)(nv - 2147483648.0) + 0x80000000U);
                SvFLAGS(sv) = f | SVf_IVisUV | SVf_IOK | SVp_IOK;
            }
            return;
        }
    }
    (void)Zarn_sv_2iv_flags(sv, SV_GMAGIC);
}

/* magnitude of an integer-valued operand; true when it is non-negative */
static inline bool S_mag(SV *sv, UV *m)
{
    if (SvIsUV(sv)) {
        *m = SvUVX(sv);
        return TRUE;
    }
    const IV iv = SvIVX(sv);
    if (iv >= 0) {
        *m = (UV)iv;
        return TRUE;
    }
    *m = (UV)0 - (UV)iv;
    return FALSE;
}

/* a signed result of the integer paths: exact when it fits, else a double */
static inline void S_set_signed(SV *targ, UV mag, bool nonneg)
{
    if (nonneg)
        S_setuv(targ, mag);
    else if (mag <= S_IV_MIN_MAG)
        S_setiv(targ, (IV)((UV)0 - mag));
    else
        S_setnv(targ, -(NV)mag);
}

/* the target of a two-operand op: the left operand for an assignment
 * form, else the op's pad slot */
static inline SV *S_bin_target(SV *left)
{
    return (ZN_op->op_flags & OPf_STACKED) ? left : ZN_curpad[ZN_op->op_targ];
}

/* The left operand of + - | ^ counts as 0, unread, when the assignment
 * form meets an undefined variable: `$x += 5` does not warn. */
static inline bool S_use_left(SV *left)
{
    return S_defined(left) || SvGMAGICAL(left) || !(ZN_op->op_flags & OPf_STACKED);
}

/* ---- the overload step ---- */

/* The two-operand form: true when an overloaded method gave the result.
 * The result is assigned to the target for an assignment form or a
 * lexical target; ops without a target (the truth-valued comparisons)
 * get the result itself. */
bool Zarn_try_amagic_bin(int slot, int flags)
{
    SV **sp = ZN_stack_sp;
    SV *const right = TOPs;
    SV *const left = TOPm1s;
    if (!(S_overloaded(left) || S_overloaded(right)))
        return FALSE;
    const bool stacked = (ZN_op->op_flags & OPf_STACKED) != 0;
    SV *const r = Zarn_amagic_call(left, right, slot, (stacked ? AMGf_assign : 0) | flags);
    if (!r)
        return FALSE;
    sp = ZN_stack_sp - 1;
    SV *const targ = stacked ? left : ZN_curpad[ZN_op->op_targ];
    if (stacked || (ZN_op->op_targ && SvPADMY(targ))) {
        Zarn_sv_setsv_flags(targ, r, SV_INTERNAL_ASSIGN);
        S_setmagic(targ);
        SETs(targ);
    } else {
        SETs(r);
    }
    ZN_stack_sp = sp;
    return TRUE;
}

/* The one-operand form, on the top value. */
bool Zarn_try_amagic_un(int slot, int flags)
{
    SV **sp = ZN_stack_sp;
    SV *const arg = TOPs;
    if (!S_overloaded(arg))
        return FALSE;
    SV *const r = Zarn_amagic_call(arg, &ZN_sv_undef, slot, flags | AMGf_noright | AMGf_unary);
    if (!r)
        return FALSE;
    sp = ZN_stack_sp;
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

/* Only references can be overloaded: the plain-value case stays inline. */
static inline bool S_amagic_bin(int slot, int flags)
{
    SV **const sp = ZN_stack_sp;
    if (!((SvFLAGS(TOPs) | SvFLAGS(TOPm1s)) & SVf_ROK))
        return FALSE;
    return Zarn_try_amagic_bin(slot, flags);
}

static inline bool S_amagic_un(int slot, int flags)
{
    if (!SvROK(*ZN_stack_sp))
        return FALSE;
    return Zarn_try_amagic_un(slot, flags);
}

static inline SV *S_2num(SV *sv)
{
    return SvROK(sv) ? Zarn_sv_2num(sv) : sv;
}

/* the result replaces the two operands */
#define S_SET_BIN_RESULT(targ) do { S_setmagic(targ); *--sp = (targ); ZN_stack_sp = sp; } while (0)

enum { S_LT, S_GT, S_LE, S_GE, S_EQ, S_NE, S_NCMP };


static inline bool S_truth(int kind, int c)
{
    switch (kind) {
    case S_LT: return c < 0;
    case S_GT: return c > 0;
    case S_LE: return c <= 0;
    case S_GE: return c >= 0;
    case S_EQ: return c == 0;
    default:   return c != 0;
    }
}

/* direct double comparisons: a NaN operand makes all but != false */
static inline bool S_nv_truth(int kind, NV l, NV r)
{
    switch (kind) {
    case S_LT: return l < r;
    case S_GT: return l > r;
    case S_LE: return l <= r;
    case S_GE: return l >= r;
    case S_EQ: return l == r;
    default:   return l != r;
    }
}

enum { S_F_ADD = 16, S_F_SUB, S_F_MUL, S_F_DIV, S_F_MOD };


ZN_END_EXTERN_C

/* a double the integer preference step leaves alone: outside the integer
 * range, with a fraction, or not a number; the common range is decided by
 * one conversion each way */
static inline bool S_never_int(NV nv)
{
    /* the truncating conversion gives INT32_MIN for anything out of its
     * range and for NaN, which then compares unequal */
    if ((NV)_mm_cvttsd_si32(_mm_set_sd(nv)) == nv)
        return FALSE;
    if (nv < 2147483648.0)
        return TRUE;
    return !(nv <= 4294967295.0) || !S_whole(nv);
}

/* two plain signed integers whose product has a 32-bit magnitude, into
 * targ: the multiply body's split product gives the same, unsigned unless
 * negative */
static SV *__attribute__((noinline)) S_multiply_ivs(SV *l, SV *r, SV *targ)
{
    if (SvTYPE(l) == SVt_BIND || SvTYPE(r) == SVt_BIND)
        return NULL;
    const int64_t p = (int64_t)SvIVX(l) * (int64_t)SvIVX(r);
    if (p < -(int64_t)S_IV_MIN_MAG || p > (int64_t)UV_MAX)
        return NULL;
    if (p >= 0)
        S_setuv(targ, (UV)p);
    else
        S_setiv(targ, (IV)p);
    S_setmagic(targ);
    return targ;
}

/* a number with no reference, get-magic or overloading to honour */
static inline bool S_plain_num_pair(SV *l, SV *r)
{
    const U32 fl = SvFLAGS(l), fr = SvFLAGS(r);
    return !((fl | fr) & (SVf_ROK | SVs_GMG)) && (fl & (SVf_IOK | SVf_NOK))
        && (fr & (SVf_IOK | SVf_NOK));
}

/* a + b or a - b of two signed integers into targ: a sum past the
 * signed range is unsigned when positive, else a double */
template <int K> static inline __attribute__((always_inline)) SV *S_int_sum(SV *targ, IV a, IV b)
{
    IV sum;
    if (!(K == S_F_SUB ? __builtin_sub_overflow(a, b, &sum) : __builtin_add_overflow(a, b, &sum))) {
        S_setiv(targ, sum);
    } else {
        const int64_t res = K == S_F_SUB ? (int64_t)a - b : (int64_t)a + b;
        if (res > 0)
            S_setuv(targ, (UV)res);
        else
            S_setnv(targ, (NV)res);
    }
    S_setmagic(targ);
    return targ;
}

/* where a quick case's result goes: the new lexical given, the left
 * operand of an assigning form, else the op's own target */
static inline __attribute__((always_inline)) SV *S_quick_targ(SV *l, const OP *bin, SV *into)
{
    return into ? into : (bin->op_flags & OPf_STACKED) ? l : ZN_curpad[bin->op_targ];
}

/* + or - of a double with no integer form yet and a plain signed
 * integer, as the body does it: the integer step caches a whole double's
 * integer in it (here only in a scalar with the slot) and the two add as
 * integers; any other double adds as a double. */
template <int K> static inline SV *S_add_nv_iv(SV *l, SV *r, const OP *bin)
{
    const NV nv = SvNVX(l);
    const IV b = SvIVX(r);
    SV *const targ = S_quick_targ(l, bin, NULL);
    if (S_never_int(nv)) {
        S_setnv(targ, K == S_F_ADD ? nv + (NV)b : nv - (NV)b);
        S_setmagic(targ);
        return targ;
    }
    const svtype t = SvTYPE(l);
    if (!(nv <= 2147483647.0) || (t != SVt_PVNV && t != SVt_PVMG))
        return NULL;
    const IV a = (IV)(I32)nv;
    SvIV_set(l, a);
    SvFLAGS(l) = (SvFLAGS(l) & ~SVf_IVisUV) | SVf_IOK | SVp_IOK;
    return S_int_sum<K>(targ, a, b);
}

/* The common cases of the op bodies below, decided as they decide them:
 * two plain signed integers for + - % and the comparisons, and a right
 * operand that is a double with no integer form to take (so the integer
 * step changes nothing) for all but %.  NULL leaves the case to the body;
 * no case here involves a reference, so none is overloaded.  The result
 * goes to the op's target, or to `into` when given (the new lexical it is
 * assigned to next, see S_intro_target). */
template <int K> static inline __attribute__((always_inline)) SV *S_quick_vals(SV *l, SV *r, const OP *bin,
                                                                            SV *into = NULL)
{
    const U32 fl = SvFLAGS(l), fr = SvFLAGS(r);
    const bool cmp = K < S_F_ADD && K != S_NCMP;
    if (K == S_NCMP)
        return NULL;
    if (K == S_F_DIV) {
        /* the body only reads both as doubles: any two plain numbers,
         * the divisor's zero left to it */
        if (((fl | fr) & (SVf_ROK | SVs_GMG)) || !(fl & (SVf_IOK | SVf_NOK))
            || !(fr & (SVf_IOK | SVf_NOK)))
            return NULL;
        const NV dr = S_nv(r);
        if (dr == 0.0)
            return NULL;
        const NV dl = S_nv(l);
        SV *const targ = S_quick_targ(l, bin, into);
        S_setnv(targ, dl / dr);
        S_setmagic(targ);
        return targ;
    }
    if (K == S_F_MOD) {
        if ((fl & (SVf_IOK | SVf_IVisUV | SVf_ROK | SVs_GMG)) != SVf_IOK
            || (fr & (SVf_IOK | SVf_IVisUV | SVf_ROK | SVs_GMG)) != SVf_IOK || !SvIVX(r))
            return NULL;
        /* floored, on magnitudes as the body computes it */
        const IV a = SvIVX(l), b = SvIVX(r);
        const UV left = a < 0 ? (UV)0 - (UV)a : (UV)a, right = b < 0 ? (UV)0 - (UV)b : (UV)b;
        UV ans = left % right;
        if ((a < 0) != (b < 0) && ans)
            ans = right - ans;
        SV *const targ = S_quick_targ(l, bin, into);
        if (b >= 0)
            S_setuv(targ, ans);
        else if (ans <= S_IV_MIN_MAG)
            S_setiv(targ, (IV)((UV)0 - ans));
        else
            S_setnv(targ, -(NV)ans);
        S_setmagic(targ);
        return targ;
    }
    /* (a bound value answers for its definedness by another, so + and -
     * leave it to the body) */
    if ((K == S_F_ADD || K == S_F_SUB || cmp) && (cmp || SvTYPE(l) != SVt_BIND)
        && (fl & (SVf_IOK | SVf_IVisUV | SVf_ROK | SVs_GMG)) == SVf_IOK
        && (fr & (SVf_IOK | SVf_IVisUV | SVf_ROK | SVs_GMG)) == SVf_IOK) {
        const IV a = SvIVX(l), b = SvIVX(r);
        if (cmp)
            return boolSV(S_truth(K, (a > b) - (a < b)));
        SV *const targ = S_quick_targ(l, bin, into);
        return S_int_sum<K>(targ, a, b);
    }
    if ((fr & (SVf_NOK | SVf_POK | SVf_IOK | SVp_IOK | SVf_ROK | SVs_GMG)) == SVf_NOK
        && (fl & (SVf_IOK | SVf_NOK)) && !(fl & (SVf_ROK | SVs_GMG))
        && SvTYPE(l) != SVt_BIND && S_never_int(SvNVX(r))) {
        const NV dr = SvNVX(r);
        const NV dl = S_nv(l);
        if (cmp)
            return boolSV(S_nv_truth(K, dl, dr));
        SV *const targ = S_quick_targ(l, bin, into);
        S_setnv(targ, K == S_F_ADD ? dl + dr : K == S_F_SUB ? dl - dr
                      : K == S_F_MUL ? dl * dr : dl / dr);
        S_setmagic(targ);
        return targ;
    }
    /* (out of line: the double cases above keep their registers) */
    if (K == S_F_MUL && (fl & (SVf_IOK | SVf_IVisUV | SVf_ROK | SVs_GMG)) == SVf_IOK
        && (fr & (SVf_IOK | SVf_IVisUV | SVf_ROK | SVs_GMG)) == SVf_IOK)
        return S_multiply_ivs(l, r, S_quick_targ(l, bin, into));
    /* a comparison of a double with no integer form and a number that has
     * its integer form already (a loop bound): the integer step changes
     * neither, and the doubles decide */
    if (cmp && (fl & (SVf_NOK | SVf_POK | SVf_IOK | SVp_IOK | SVf_ROK | SVs_GMG)) == SVf_NOK
        && (fr & (SVf_IOK | SVf_POK | SVf_ROK | SVs_GMG)) == SVf_IOK
        && S_never_int(SvNVX(l)))
        return boolSV(S_nv_truth(K, SvNVX(l), S_nv(r)));
    return NULL;
}

ZN_START_EXTERN_C

/* ---- add, subtract ---- */

/* The body of the two-operand ops once overloading is ruled out: the
 * operands come in, the result (the target) goes out, and the caller puts
 * it on the stack in the operands' place. */
static inline __attribute__((always_inline)) SV *S_add_sub_vals(bool subtract, SV *left, SV *right)
{
    SV *const targ = S_bin_target(left);
    SV *const r = S_2num(right);
    SV *const l = S_2num(left);
    const bool useleft = S_use_left(l);

    /* plain signed integers: the common case, exact in 64 bits */
    if ((SvFLAGS(l) & (SVf_IOK | SVf_IVisUV)) == SVf_IOK
        && (SvFLAGS(r) & (SVf_IOK | SVf_IVisUV)) == SVf_IOK) {
        const int64_t a = useleft ? (int64_t)SvIVX(l) : 0;
        const int64_t res = subtract ? a - (int64_t)SvIVX(r) : a + (int64_t)SvIVX(r);
        if (res >= (int64_t)IV_MIN && res <= (int64_t)IV_MAX)
            S_setiv(targ, (IV)res);
        else if (res > 0)
            S_setuv(targ, (UV)res);
        else
            S_setnv(targ, (NV)res);
        S_setmagic(targ);
        return targ;
    }

    S_iv_please(r);
    if (SvIOK(r)) {
        UV la = 0, ra;
        bool lpos = TRUE;
        bool ok = TRUE;
        if (useleft) {
            S_iv_please(l);
            if (SvIOK(l))
                lpos = S_mag(l, &la);
            else
                ok = FALSE;
        }
        if (ok) {
            bool rpos = S_mag(r, &ra);
            if (subtract)
                rpos = !rpos;
            UV res;
            bool respos;
            bool valid = TRUE;
            if (lpos == rpos) {
                res = la + ra;
                valid = res >= la;
                respos = lpos;
            } else if (la >= ra) {
                res = la - ra;
                respos = lpos;
            } else {
                res = ra - la;
                respos = rpos;
            }
            if (valid) {
                S_set_signed(targ, res, respos);
                S_setmagic(targ);
                return targ;
            }
        }
    }

    const NV dr = S_nv(r);
    NV res;
    if (useleft) {
        const NV dl = S_nv(l);
        res = subtract ? dl - dr : dl + dr;
    } else {
        res = subtract ? -dr : dr;
    }
    S_setnv(targ, res);
    S_setmagic(targ);
    return targ;
}

/* the result replaces the two operands */
#define S_BIN_VALS(call) do {                                          \
        SV **sp = ZN_stack_sp;                                          \
        SV *const res_ = (call);                                        \
        *--sp = res_;                                                   \
        ZN_stack_sp = sp;                                               \
    } while (0)

/* the quick cases first: their result replaces the two operands */
#define S_QUICK(k) do {                                                 \
        SV **const sp_ = ZN_stack_sp;                                   \
        SV *const res_ = S_quick_vals<k>(sp_[-1], sp_[0], ZN_op);       \
        if (res_) {                                                     \
            sp_[-1] = res_;                                             \
            ZN_stack_sp = sp_ - 1;                                      \
            return NORMAL;                                              \
        }                                                               \
    } while (0)

/* The ops below try the quick cases in a frame of their own; the rest
 * of their work, with the registers it needs, is out of line. */
static inline __attribute__((always_inline)) OP *S_add_sub_rest(bool subtract)
{
    if (S_amagic_bin(subtract ? ZN_subtr_amg : ZN_add_amg, 0))
        return NORMAL;
    S_BIN_VALS(S_add_sub_vals(subtract, TOPm1s, TOPs));
    return NORMAL;
}

static __attribute__((noinline)) OP *S_add_rest(void)
{
    return S_add_sub_rest(FALSE);
}

static __attribute__((noinline)) OP *S_subtract_rest(void)
{
    return S_add_sub_rest(TRUE);
}

OP *Zarn_pp_add(void)
{
    S_QUICK(S_F_ADD);
    return S_add_rest();
}

OP *Zarn_pp_subtract(void)
{
    S_QUICK(S_F_SUB);
    return S_subtract_rest();
}

/* ---- multiply ---- */

static inline __attribute__((always_inline)) SV *S_multiply_vals(SV *left, SV *right)
{
    SV *const targ = S_bin_target(left);
    SV *const r = S_2num(right);
    SV *const l = S_2num(left);

    S_iv_please(r);
    if (SvIOK(r)) {
        S_iv_please(l);
        if (SvIOK(l)) {
            UV a, b;
            const bool apos = S_mag(l, &a);
            const bool bpos = S_mag(r, &b);
            const UV ah = a >> 16, al = a & 0xffff;
            const UV bh = b >> 16, bl = b & 0xffff;
            bool fits = FALSE;
            UV product = 0;
            if (!ah && !bh) {
                product = al * bl;
                fits = TRUE;
            } else if (!ah || !bh) {
                /* one high half: the large operand's halves times the
                 * small one's low half */
                const UV h = ah ? ah : bh;
                const UV lo = ah ? al : bl;
                const UV s = ah ? bl : al;
                UV middle = h * s;
                if (!(middle & 0xffff0000U)) {
                    middle <<= 16;
                    product = lo * s + middle;
                    fits = product >= middle;
                }
            }
            if (fits) {
                if (apos == bpos) {
                    S_setuv(targ, product);
                    S_setmagic(targ);
                    return targ;
                }
                if (product <= S_IV_MIN_MAG) {
                    S_setiv(targ, (IV)((UV)0 - product));
                    S_setmagic(targ);
                    return targ;
                }
            }
        }
    }
    const NV dr = S_nv(r);
    const NV dl = S_nv(l);
    S_setnv(targ, dl * dr);
    S_setmagic(targ);
    return targ;
}

OP *Zarn_pp_multiply(void)
{
    S_QUICK(S_F_MUL);
    if (S_amagic_bin(ZN_mult_amg, 0))
        return NORMAL;
    S_BIN_VALS(S_multiply_vals(TOPm1s, TOPs));
    return NORMAL;
}

/* ---- divide, modulo ---- */

static inline __attribute__((always_inline)) SV *S_divide_vals(SV *left, SV *right)
{
    SV *const targ = S_bin_target(left);
    SV *const r = S_2num(right);
    SV *const l = S_2num(left);
    const NV dr = S_nv(r);
    const NV dl = S_nv(l);
    if (dr == 0.0)
        Zarn_die("Illegal division by zero");
    S_setnv(targ, dl / dr);
    S_setmagic(targ);
    return targ;
}

OP *Zarn_pp_divide(void)
{
    S_QUICK(S_F_DIV);
    if (S_amagic_bin(ZN_div_amg, 0))
        return NORMAL;
    S_BIN_VALS(S_divide_vals(TOPm1s, TOPs));
    return NORMAL;
}

/* floored modulus: the result takes the right operand's sign */
static inline __attribute__((always_inline)) SV *S_modulo_vals(SV *lsv, SV *rsv)
{
    SV *const targ = S_bin_target(lsv);
    UV left = 0, right = 0;
    bool left_neg = FALSE, right_neg = FALSE;
    bool use_double = FALSE, dright_valid = FALSE;
    NV dright = 0.0, dleft = 0.0;

    SV *const r = S_2num(rsv);
    S_iv_please(r);
    if (SvIOK(r)) {
        right_neg = !S_mag(r, &right);
    } else {
        dright = S_nv(r);
        right_neg = dright < 0.0;
        if (right_neg)
            dright = -dright;
        if (dright < 4294967296.0) {
            right = Zarn_cast_uv(dright);
            dright_valid = TRUE;
        } else {
            use_double = TRUE;      /* from 2**32 up, and NaN */
        }
    }

    SV *const l = S_2num(lsv);
    S_iv_please(l);
    if (!use_double && SvIOK(l)) {
        left_neg = !S_mag(l, &left);
    } else {
        dleft = S_nv(l);
        left_neg = dleft < 0.0;
        if (left_neg)
            dleft = -dleft;
        if (!use_double) {
            if (dleft < 4294967296.0) {
                left = Zarn_cast_uv(dleft);
            } else {
                dleft = floor(dleft + 0.5);
                use_double = TRUE;
                if (dright_valid)
                    dright = floor(dright + 0.5);
                else
                    dright = (NV)right;
            }
        }
    }

    if (use_double) {
        if (dright == 0.0)
            Zarn_die("Illegal modulus zero");
        NV ans;
        /* whole operands below 2**53: the same remainder in integers */
        if (dleft < 9007199254740992.0 && dright < 9007199254740992.0
            && S_whole(dleft) && S_whole(dright)) {
            const U64 rem = S_whole_to_u64(dleft) % S_whole_to_u64(dright);
            ans = (NV)(U32)(rem >> 32) * 4294967296.0 + (NV)(U32)rem;
        } else
            ans = fmod(dleft, dright);
        if (left_neg != right_neg && ans != 0.0)
            ans = dright - ans;
        if (right_neg)
            ans = -ans;
        S_setnv(targ, ans);
    } else {
        if (!right)
            Zarn_die("Illegal modulus zero");
        UV ans = left % right;
        if (left_neg != right_neg && ans)
            ans = right - ans;
        if (right_neg) {
            if (ans <= S_IV_MIN_MAG)
                S_setiv(targ, (IV)((UV)0 - ans));
            else
                S_setnv(targ, -(NV)ans);
        } else {
            S_setuv(targ, ans);
        }
    }
    S_setmagic(targ);
    return targ;
}

OP *Zarn_pp_modulo(void)
{
    S_QUICK(S_F_MOD);
    if (S_amagic_bin(ZN_modulo_amg, 0))
        return NORMAL;
    S_BIN_VALS(S_modulo_vals(TOPm1s, TOPs));
    return NORMAL;
}

/* ---- pow ---- */

OP *Zarn_pp_pow(void)
{
    if (S_amagic_bin(ZN_pow_amg, 0))
        return NORMAL;
    SV **sp = ZN_stack_sp;
    SV *const targ = S_bin_target(TOPm1s);
    SV *const r = S_2num(TOPs);
    SV *const l = S_2num(TOPm1s);

    S_iv_please(r);
    if (SvIOK(r)) {
        S_iv_please(l);
        if (SvIOK(l)) {
            UV power;
            bool ok = TRUE;
            if (SvIsUV(r))
                power = SvUVX(r);
            else if (SvIVX(r) >= 0)
                power = (UV)SvIVX(r);
            else
                ok = FALSE;
            if (ok) {
                UV base;
                const bool base_pos = S_mag(l, &base);
                if (!(base & (base - 1))) {
                    /* zero or a power of two: exact in doubles */
                    NV result = 1.0;
                    NV factor = base_pos ? (NV)base : -(NV)base;
                    for (UV bit = power; bit; bit >>= 1) {
                        if (bit & 1)
                            result *= factor;
                        factor *= factor;
                    }
                    S_setnv(targ, result);
                    S_SET_BIN_RESULT(targ);
                    return NORMAL;
                }
                /* bit length by halving search */
                unsigned bits = 0;
                for (unsigned diff = 16; diff; diff >>= 1) {
                    if (base >> (bits + diff))
                        bits += diff;
                }
                bits++;
                if ((uint64_t)power * bits <= 32) {
                    UV result = 1, factor = base;
                    for (UV bit = power; bit; bit >>= 1) {
                        if (bit & 1)
                            result *= factor;
                        if (bit > 1)
                            factor *= factor;
                    }
                    if (base_pos || !(power & 1))
                        S_setuv(targ, result);
                    else if (result <= (UV)IV_MAX)
                        S_setiv(targ, -(IV)result);
                    else if (result == S_IV_MIN_MAG)
                        S_setiv(targ, IV_MIN);
                    else
                        S_setnv(targ, -(NV)result);
                    S_SET_BIN_RESULT(targ);
                    return NORMAL;
                }
            }
        }
    }
    const NV dr = S_nv(r);
    const NV dl = S_nv(l);
    S_setnv(targ, pow(dl, dr));
    S_SET_BIN_RESULT(targ);
    return NORMAL;
}

/* ---- negate ---- */

OP *Zarn_pp_negate(void)
{
    if (S_amagic_un(ZN_neg_amg, 0))
        return NORMAL;
    SV **sp = ZN_stack_sp;
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    SV *const v = S_2num(TOPs);
    if (SvGMAGICAL(v))
        Zarn_mg_get(v);

    for (int pass = 0; pass < 2; pass++) {
        const U32 f = SvFLAGS(v);
        if ((f & SVf_IOK) || ((f & SVp_IOK) && !(f & SVp_NOK))) {
            if (f & SVf_IVisUV) {
                const UV u = SvUVX(v);
                if (u == S_IV_MIN_MAG) {
                    S_setiv(targ, IV_MIN);
                    goto done;
                }
                if (u <= (UV)IV_MAX) {
                    S_setiv(targ, -(IV)u);
                    goto done;
                }
            } else {
                const IV iv = SvIVX(v);
                if (iv != IV_MIN)
                    S_setiv(targ, -iv);
                else
                    S_setuv(targ, S_IV_MIN_MAG);
                goto done;
            }
        }
        if (f & (SVp_IOK | SVp_NOK)) {
            S_setnv(targ, -S_nv(v));
            goto done;
        }
        if (pass == 1 || !(f & SVp_POK))
            break;
        STRLEN len;
        const char *s = SvPOK(v) ? SvPVX(v) : Zarn_sv_2pv_flags(v, &len, SV_GMAGIC);
        const char c = *s;
        if (isALPHA(c) || c == '_') {
            Zarn_sv_setpvn(targ, "-", 1);
            Zarn_sv_catsv_flags(targ, v, SV_GMAGIC);
            goto done;
        }
        if (c == '+' || c == '-') {
            Zarn_sv_setsv_flags(targ, v, SV_INTERNAL_ASSIGN);
            STRLEN tlen;
            char *t = SvPV_force_flags(targ, tlen, 0);
            (void)tlen;
            *t = c == '-' ? '+' : '-';
            goto done;
        }
        if (SvUTF8(v) && !Zarn_in_bytes_scope()) {
            S_iv_please(v);
            if (SvIOK(v))
                continue;           /* the integer case */
            if (SvNOK(v)) {
                S_setnv(targ, -SvNVX(v));
                goto done;
            }
            Zarn_sv_setpvn(targ, "-", 1);
            Zarn_sv_catsv_flags(targ, v, SV_GMAGIC);
            goto done;
        }
        S_iv_please(v);
        if (SvIOK(v))
            continue;
        S_setnv(targ, -S_nv(v));
        goto done;
    }
    S_setnv(targ, -S_nv(v));
done:
    S_setmagic(targ);
    SETs(targ);
    return NORMAL;
}

/* ---- increment and decrement ---- */

static inline __attribute__((always_inline)) void S_check_modifiable(SV *sv)
{
    if (SvTYPE(sv) >= SVt_PVAV || isGV_with_GP(sv))
        Zarn_die("%s", "Modification of a read-only value attempted");
}

#define S_PLAIN_IV(sv) \
    ((SvFLAGS(sv) & (SVf_IVisUV | SVf_READONLY | SVf_POK | SVf_NOK | SVf_IOK)) == SVf_IOK)

static inline __attribute__((always_inline)) void S_incdec(SV *sv, bool inc)
{
    if (S_PLAIN_IV(sv) && SvIVX(sv) != (inc ? IV_MAX : IV_MIN)) {
        SvIV_set(sv, SvIVX(sv) + (inc ? 1 : -1));
        SvFLAGS(sv) &= ~(SVp_NOK | SVp_POK);
    } else if (inc) {
        Zarn_sv_inc(sv);
    } else {
        Zarn_sv_dec(sv);
    }
    S_setmagic(sv);
}

OP *Zarn_pp_preinc(void)
{
    SV *const sv = *ZN_stack_sp;
    S_check_modifiable(sv);
    S_incdec(sv, TRUE);
    return NORMAL;
}

OP *Zarn_pp_predec(void)
{
    SV *const sv = *ZN_stack_sp;
    S_check_modifiable(sv);
    S_incdec(sv, FALSE);
    return NORMAL;
}

static inline __attribute__((always_inline)) OP *S_post(bool inc)
{
    SV **sp = ZN_stack_sp;
    SV *const sv = TOPs;
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    S_check_modifiable(sv);
    Zarn_sv_setsv_flags(targ, sv, SV_INTERNAL_ASSIGN);
    S_incdec(sv, inc);
    /* `$undef++` yields 0, `$undef--` yields undef */
    if (inc && !S_defined(targ))
        S_setiv(targ, 0);
    SETs(targ);
    return NORMAL;
}

OP *Zarn_pp_postinc(void)
{
    return S_post(TRUE);
}

OP *Zarn_pp_postdec(void)
{
    return S_post(FALSE);
}

/* ---- the integer variants ---- */

#define S_I_BIN_START(slot)                                      \
    if (S_amagic_bin(slot, 0))                            \
        return NORMAL;                                           \
    SV **sp = ZN_stack_sp;                                       \
    SV *const targ = S_bin_target(TOPm1s)

#define S_I_SET(targ, v) do { S_setiv(targ, (IV)(v)); S_SET_BIN_RESULT(targ); } while (0)

OP *Zarn_pp_i_add(void)
{
    S_I_BIN_START(ZN_add_amg);
    const IV r = S_iv(TOPs);
    SV *const lsv = TOPm1s;
    const IV l = S_use_left(lsv) ? S_iv(lsv) : 0;
    S_I_SET(targ, (UV)l + (UV)r);
    return NORMAL;
}

OP *Zarn_pp_i_subtract(void)
{
    S_I_BIN_START(ZN_subtr_amg);
    const IV r = S_iv(TOPs);
    SV *const lsv = TOPm1s;
    const IV l = S_use_left(lsv) ? S_iv(lsv) : 0;
    S_I_SET(targ, (UV)l - (UV)r);
    return NORMAL;
}

OP *Zarn_pp_i_multiply(void)
{
    S_I_BIN_START(ZN_mult_amg);
    const IV r = S_iv(TOPs);
    const IV l = S_iv(TOPm1s);
    S_I_SET(targ, (UV)l * (UV)r);
    return NORMAL;
}

OP *Zarn_pp_i_divide(void)
{
    S_I_BIN_START(ZN_div_amg);
    const IV r = S_iv(TOPs);
    if (r == 0)
        Zarn_die("Illegal division by zero");
    const IV l = S_iv(TOPm1s);
    /* -1 apart: IV_MIN / -1 traps in the hardware */
    if (r == -1)
        S_I_SET(targ, (UV)0 - (UV)l);
    else
        S_I_SET(targ, l / r);
    return NORMAL;
}

OP *Zarn_pp_i_modulo(void)
{
    S_I_BIN_START(ZN_modulo_amg);
    const IV r = S_iv(TOPs);
    const IV l = S_iv(TOPm1s);
    if (r == 0)
        Zarn_die("Illegal modulus zero");
    if (r == -1)
        S_I_SET(targ, 0);
    else
        S_I_SET(targ, l % r);
    return NORMAL;
}

OP *Zarn_pp_i_negate(void)
{
    if (S_amagic_un(ZN_neg_amg, 0))
        return NORMAL;
    SV **sp = ZN_stack_sp;
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    const IV v = S_iv(TOPs);
    S_setiv(targ, (IV)((UV)0 - (UV)v));
    S_setmagic(targ);
    SETs(targ);
    return NORMAL;
}

/* ---- numeric comparison ---- */

/* -1, 0 or 1 for two integer-valued operands, any mix of IV and UV */
static inline int S_cmp_int(SV *l, SV *r)
{
    const bool luv = SvIsUV(l) != 0, ruv = SvIsUV(r) != 0;
    if (!luv && !ruv) {
        const IV a = SvIVX(l), b = SvIVX(r);
        return (a > b) - (a < b);
    }
    if (luv && !ruv && SvIVX(r) < 0)
        return 1;
    if (!luv && ruv && SvIVX(l) < 0)
        return -1;
    const UV a = SvUVX(l), b = SvUVX(r);
    return (a > b) - (a < b);
}

static inline bool S_is_nan_bits(NV d)
{
    U64 bits;
    memcpy(&bits, &d, sizeof bits);
    return (bits & 0x7ff0000000000000ULL) == 0x7ff0000000000000ULL
           && (bits & 0x000fffffffffffffULL) != 0;
}

/* two plain signed integers: what the integer path below decides,
 * without the overload and integer-preference steps (neither applies) */
static inline bool S_plain_iv_pair(SV *l, SV *r)
{
    return (SvFLAGS(l) & (SVf_IOK | SVf_IVisUV | SVf_ROK)) == SVf_IOK
        && (SvFLAGS(r) & (SVf_IOK | SVf_IVisUV | SVf_ROK)) == SVf_IOK;
}

static inline __attribute__((always_inline)) SV *S_ncompare_vals(int kind, SV *l, SV *r, bool pair_tried)
{
    int c;
    bool nan = FALSE;

    if (!pair_tried && kind != S_NCMP && S_plain_iv_pair(l, r)) {
        const IV a = SvIVX(l), b = SvIVX(r);
        return boolSV(S_truth(kind, (a > b) - (a < b)));
    }
    S_iv_please(r);
    if (SvIOK(r)) {
        S_iv_please(l);
    }
    if (SvIOK(r) && SvIOK(l)) {
        c = S_cmp_int(l, r);
    } else {
        const NV dr = S_nv(r);
        const NV dl = S_nv(l);
        if (kind == S_NCMP) {
            nan = S_is_nan_bits(dl) || S_is_nan_bits(dr);
            c = (dl > dr) - (dl < dr);
        } else {
            return boolSV(S_nv_truth(kind, dl, dr));
        }
    }
    if (kind != S_NCMP)
        return boolSV(S_truth(kind, c));
    if (nan)
        return &ZN_sv_undef;
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    S_setiv(targ, c);
    S_setmagic(targ);
    return targ;
}

ZN_END_EXTERN_C

template <int KIND> static __attribute__((noinline)) OP *S_ncompare_rest(int slot)
{
    if (S_amagic_bin(slot, 0))
        return NORMAL;
    S_BIN_VALS(S_ncompare_vals(KIND, TOPm1s, TOPs, KIND != S_NCMP));
    return NORMAL;
}

template <int KIND> static inline __attribute__((always_inline)) OP *S_ncompare(int slot)
{
    if (KIND != S_NCMP)
        S_QUICK(KIND);
    return S_ncompare_rest<KIND>(slot);
}

ZN_START_EXTERN_C

OP *Zarn_pp_lt(void) { return S_ncompare<S_LT>(ZN_lt_amg); }
OP *Zarn_pp_gt(void) { return S_ncompare<S_GT>(ZN_gt_amg); }
OP *Zarn_pp_le(void) { return S_ncompare<S_LE>(ZN_le_amg); }
OP *Zarn_pp_ge(void) { return S_ncompare<S_GE>(ZN_ge_amg); }
OP *Zarn_pp_eq(void) { return S_ncompare<S_EQ>(ZN_eq_amg); }
OP *Zarn_pp_ne(void) { return S_ncompare<S_NE>(ZN_ne_amg); }
OP *Zarn_pp_ncmp(void) { return S_ncompare<S_NCMP>(ZN_ncmp_amg); }

/* ---- operands handed over directly ----
 *
 * When both operands of an arithmetic or comparison op are plain leaves
 * (lexical scalars or constants), the peephole pass points the first
 * leaf at a runner that fetches both values and runs the op's body on
 * them; when only the right one is, that leaf gets a runner that takes
 * the left value from the stack.  A comparison that only feeds an `and`
 * (a loop condition) takes the branch itself.  The ops keep their types
 * and links, so a walk of the tree sees no difference, and the result is
 * the one the ops would give: operands that could be overloaded or run
 * magic are pushed and the ops run as ever. */

/* where the operands come from: both leaves (pad or constant each), or
 * the stack and a leaf */
enum { S_SH_PP, S_SH_PC, S_SH_CP, S_SH_SP, S_SH_SC };

ZN_END_EXTERN_C

template <int SH> static inline bool S_two_leaves()
{
    return SH == S_SH_PP || SH == S_SH_PC || SH == S_SH_CP;
}

/* the operands of the op after the leaf ops now running (the op becomes
 * the one running); returns that op */
template <int SH> static inline __attribute__((always_inline)) OP *S_fused_operands(SV **sp, SV **l, SV **r)
{
    OP *const leaf = ZN_op;
    OP *bin;
    if (S_two_leaves<SH>()) {
        OP *const second = leaf->op_next;
        bin = second->op_next;
        *l = SH == S_SH_CP ? cSVOPx_sv(leaf) : ZN_curpad[leaf->op_targ];
        *r = SH == S_SH_PC ? cSVOPx_sv(second) : ZN_curpad[second->op_targ];
    } else {
        bin = leaf->op_next;
        *l = *sp;
        *r = SH == S_SH_SP ? ZN_curpad[leaf->op_targ] : cSVOPx_sv(leaf);
    }
    ZN_op = bin;
    return bin;
}

/* an operand the quick steps do not take: the operands go where the op
 * expects them and the op runs as ever */
template <int SH> static inline OP *S_run_fused_op(SV **sp, SV *l, SV *r, OP *bin)
{
    EXTEND(sp, 2);
    if (S_two_leaves<SH>())
        *++sp = l;
    *++sp = r;
    ZN_stack_sp = sp;
    return bin->op_ppaddr();
}

/* the result where the op would leave it: pushed over two leaves, over
 * the stacked operand otherwise */
template <int SH> static inline __attribute__((always_inline)) void S_push_fused(SV **sp, SV *res)
{
    if (S_two_leaves<SH>()) {
        EXTEND(sp, 1);
        *++sp = res;
    } else {
        *sp = res;
    }
    ZN_stack_sp = sp;
}

template <int K> static SV *__attribute__((noinline)) S_general_vals(SV *l, SV *r)
{
    if ((K == S_F_ADD || K == S_F_SUB)
        && (SvFLAGS(l) & (SVf_NOK | SVf_POK | SVf_IOK | SVp_IOK | SVf_ROK | SVs_GMG)) == SVf_NOK
        && (SvFLAGS(r) & (SVf_IOK | SVf_IVisUV | SVf_ROK | SVs_GMG)) == SVf_IOK
        && SvTYPE(l) != SVt_BIND) {
        SV *const res = S_add_nv_iv<K>(l, r, ZN_op);
        if (res)
            return res;
    }
    switch (K) {
    case S_F_ADD: return S_add_sub_vals(FALSE, l, r);
    case S_F_SUB: return S_add_sub_vals(TRUE, l, r);
    case S_F_MUL: return S_multiply_vals(l, r);
    case S_F_DIV: return S_divide_vals(l, r);
    case S_F_MOD: return S_modulo_vals(l, r);
    default:      return S_ncompare_vals(K, l, r, FALSE);
    }
}

/* what follows a comparison whose value only decides a branch; or the
 * next statement's start, after a statement that is the op alone
 * (S_THEN_FLOOR: the stack's floor is then known from the operands); or
 * a new lexical that may take the result (S_THEN_INTRO) */
enum { S_THEN_NONE, S_THEN_AND, S_THEN_OR, S_THEN_COND, S_THEN_STATE, S_THEN_FLOOR, S_THEN_INTRO };

/* The op's statement is this op alone, entered at its first operand from
 * the statement start before it: marked on the op when the walk meets
 * that start, read when it fuses the op. */
#define S_OPs_ALONE 1

/* where the operand ops start running */
static OP *S_exec_start(OP *o)
{
    while (o->op_flags & OPf_KIDS)
        o = cUNOPx(o)->op_first;
    return o;
}

/* The statement start after a statement that is a single op: the stack
 * floor is where its first operand was pushed, as nextstate would find
 * it from the context stack. */
static inline __attribute__((always_inline)) OP *S_enter_statement_at(OP *o, SV **floor)
{
    if (!Zarn_statement_enterable(o))
        return o;
    assert(floor == Zarn_statement_floor());
    return Zarn_statement_entered(o, floor);
}

/* The new lexical that a plain assignment next stores the op's result
 * into (its runner set), when the result can be made in it at once: a
 * scalar with nothing to think about, magic or tainting to honour, which
 * the op's own target would only be copied to (never an operand: the
 * new lexical is not in scope in its own initialiser).  NULL otherwise. */
static inline __attribute__((always_inline)) SV *S_intro_target(const OP *bin)
{
    const OP *const next = bin->op_next;
    if (next->op_ppaddr != Zarn_padsv_assign_intro || (bin->op_flags & OPf_STACKED)
        || (bin->op_private & OPpTARGET_MY) || ZN_tainting)
        return NULL;
    SV *const t = ZN_curpad[next->op_targ];
    if (SvFLAGS(t) & (SVf_THINKFIRST | SVf_OOK | SVs_GMG | SVs_SMG | SVs_RMG))
        return NULL;
    return t;
}

/* The new lexical's op and its assignment done for a result already made
 * in it (S_intro_target): the lexical introduced, the op after them next
 * (a statement start done in place). */
static inline __attribute__((always_inline)) OP *S_introduced(OP *pad)
{
    SAVECLEARSV(ZN_curpad[pad->op_targ]);
    return Zarn_enter_statement(pad->op_next->op_next);
}

template <int K, int SH, int THEN> static OP *S_fused_bin(void)
{
    SV **sp = ZN_stack_sp;
    SV *l, *r;
    OP *const bin = S_fused_operands<SH>(sp, &l, &r);
    SV *const into = THEN == S_THEN_INTRO ? S_intro_target(bin) : NULL;
    SV *res = S_quick_vals<K>(l, r, bin, into);
    if (THEN == S_THEN_INTRO && into && res == into) {
        S_push_fused<SH>(sp, into);
        return S_introduced(bin->op_next);
    }
    /* a double from the stack (a quotient, say) plus or minus an
     * integer: the integer step in line */
    if (!res && (K == S_F_ADD || K == S_F_SUB) && !S_two_leaves<SH>()
        && (SvFLAGS(l) & (SVf_NOK | SVf_POK | SVf_IOK | SVp_IOK | SVf_ROK | SVs_GMG)) == SVf_NOK
        && (SvFLAGS(r) & (SVf_IOK | SVf_IVisUV | SVf_ROK | SVs_GMG)) == SVf_IOK
        && SvTYPE(l) != SVt_BIND)
        res = S_add_nv_iv<K>(l, r, bin);
    if (!res) {
        if (!S_plain_num_pair(l, r)) {
            return S_run_fused_op<SH>(sp, l, r, bin);
        }
        res = S_general_vals<K>(l, r);
    }
    if (THEN == S_THEN_STATE || THEN == S_THEN_FLOOR) {
        /* the value of a statement's last op: the next statement's start
         * drops it */
        OP *const next = THEN == S_THEN_FLOOR
                         ? S_enter_statement_at(bin->op_next, S_two_leaves<SH>() ? sp : sp - 1)
                         : Zarn_enter_statement(bin->op_next);
        if (next != bin->op_next)
            return next;
    } else if (THEN == S_THEN_AND || THEN == S_THEN_OR || THEN == S_THEN_COND) {
        /* as the branch op would: and keeps a false value as its result
         * and drops a true one for the other branch, or the reverse; the
         * conditional drops it either way (a dropped value is never
         * stored) */
        OP *const next = bin->op_next;
        const bool yes = res == &ZN_sv_yes;
        if (THEN == S_THEN_COND || yes == (THEN == S_THEN_AND)) {
            ZN_stack_sp = S_two_leaves<SH>() ? sp : sp - 1;
            return THEN == S_THEN_COND && !yes ? next->op_next
                 : Zarn_enter_statement(cLOGOPx(next)->op_other);
        }
    }
    S_push_fused<SH>(sp, res);
    OP *const next = bin->op_next;
    return THEN == S_THEN_AND || THEN == S_THEN_OR || THEN == S_THEN_COND ? next->op_next : next;
}

/* A result that a plain assignment stores into a new lexical next: the
 * lexical's step done here as its runner does it (a result already made
 * in the lexical, `into`, is only introduced); else the result replaces
 * the operands.  sp is the result's slot. */
template <bool ASSIGN> static inline __attribute__((always_inline)) OP *S_result_to(OP *next, SV **sp, SV *res,
                                                                                 SV *into = NULL)
{
    if (ASSIGN && into && res == into) {
        *sp = into;
        ZN_stack_sp = sp;
        return S_introduced(next);
    }
    if (!ASSIGN || next->op_ppaddr != Zarn_padsv_assign_intro) {
        *sp = res;
        ZN_stack_sp = sp;
        return next;
    }
    const PADOFFSET po = next->op_targ;
    SAVECLEARSV(ZN_curpad[po]);
    SV *const target = ZN_curpad[po];
    if (Zarn_store_plain(target, res)) {
        *sp = target;
        ZN_stack_sp = sp;
        return next->op_next->op_next;
    }
    *sp = res;
    EXTEND(sp, 1);
    *++sp = target;
    ZN_stack_sp = sp;
    return next->op_next;
}

/* The existing element of a plain array that an element operand's ops
 * would fetch, or NULL; *elop gets the element op. */
template <int KIND> static inline __attribute__((always_inline)) SV *S_operand_elem(const OP *head, OP **elop)
{
    const bool viaref = KIND == ZN_ELEM_PADSV_CONST || KIND == ZN_ELEM_PADSV_PAD;
    AV *const av = viaref ? Zarn_plain_ref_av(ZN_curpad[head->op_targ])
                          : (AV *)ZN_curpad[head->op_targ];
    OP *const ixop = viaref ? head->op_next->op_next : head->op_next;
    SV *const esv = KIND == ZN_ELEM_PADSV_CONST || KIND == ZN_ELEM_PAD_CONST
                    ? cSVOPx_sv(ixop) : ZN_curpad[ixop->op_targ];
    SV *sv;
    if (!av || !(sv = viaref ? Zarn_plain_av_elem(av, esv) : Zarn_plain_array_elem(av, esv))
        || sv == &ZN_sv_undef || SvIS_FREED(sv) || SvGMAGICAL(sv))
        return NULL;
    *elop = ixop->op_next;
    return sv;
}

/* An element fetch as the right operand of + - * /, the left one on the
 * stack: an existing element of a plain array is the operand as it is,
 * and the op's quick cases run on it; anything else fetches as ever, or
 * pushes the element for the op. */
template <int K, int KIND, bool ASSIGN> static OP *S_elem_bin(void)
{
    OP *const head = ZN_op;
    SV **sp = ZN_stack_sp;
    OP *elop;
    SV *const sv = S_operand_elem<KIND>(head, &elop);
    if (!sv)
        return ZN_ppaddr[head->op_type]();
    OP *const bin = elop->op_next;
    ZN_op = bin;
    SV *const into = ASSIGN ? S_intro_target(bin) : NULL;
    SV *const res = S_quick_vals<K>(*sp, sv, bin, into);
    if (!res) {
        EXTEND(sp, 1);
        *++sp = sv;
        ZN_stack_sp = sp;
        return bin->op_ppaddr();
    }
    return S_result_to<ASSIGN>(bin->op_next, sp, res, into);
}

/* An element fetch as the left operand of + - * / whose right one is a
 * lexical or a constant: the op's quick cases on the existing element of
 * a plain array and the right value; anything else pushes the element
 * (or fetches as ever) and runs the right operand's op. */
template <int K, int KIND, bool RCONST, bool ASSIGN> static OP *S_elem_left_bin(void)
{
    OP *const head = ZN_op;
    SV **sp = ZN_stack_sp;
    OP *elop;
    SV *const sv = S_operand_elem<KIND>(head, &elop);
    if (!sv)
        return ZN_ppaddr[head->op_type]();
    OP *const leaf = elop->op_next;
    OP *const bin = leaf->op_next;
    SV *const r = RCONST ? cSVOPx_sv(leaf) : ZN_curpad[leaf->op_targ];
    ZN_op = bin;
    SV *const into = ASSIGN ? S_intro_target(bin) : NULL;
    SV *const res = S_quick_vals<K>(sv, r, bin, into);
    EXTEND(sp, 1);
    if (!res) {
        *++sp = sv;
        ZN_stack_sp = sp;
        return leaf;
    }
    return S_result_to<ASSIGN>(bin->op_next, sp + 1, res, into);
}

/* Two element fetches of the same shape as the operands of + - * /: the
 * op's quick cases on both existing elements; otherwise the left one is
 * pushed (or fetched as ever) and the right one's ops run. */
template <int K, int KIND, bool ASSIGN> static OP *S_elem_pair_bin(void)
{
    OP *const head = ZN_op;
    SV **sp = ZN_stack_sp;
    OP *elop;
    SV *const l = S_operand_elem<KIND>(head, &elop);
    if (!l)
        return ZN_ppaddr[head->op_type]();
    OP *const head2 = elop->op_next;
    EXTEND(sp, 1);
    SV *const r = S_operand_elem<KIND>(head2, &elop);
    if (r) {
        OP *const bin = elop->op_next;
        ZN_op = bin;
        SV *const into = ASSIGN ? S_intro_target(bin) : NULL;
        SV *const res = S_quick_vals<K>(l, r, bin, into);
        if (res)
            return S_result_to<ASSIGN>(bin->op_next, sp + 1, res, into);
    }
    *++sp = l;
    ZN_stack_sp = sp;
    return head2;
}

/* ++ and -- on a lexical, as the lexical and the op would run; as the
 * last statement of a loop body, the loop's end of pass too when it has
 * nothing to free or restore (no temporaries, no scope entries) and no
 * signal waits to be delivered before it */
template <bool INC> static OP *S_fused_incdec(void)
{
    OP *const leaf = ZN_op;
    OP *const o = leaf->op_next;
    SV *const sv = ZN_curpad[leaf->op_targ];
    OP *const next = o->op_next;
    /* a plain integer in a scalar body is modifiable: the check is the
     * body kind the flag test already needs */
    if (S_PLAIN_IV(sv) && SvTYPE(sv) <= SVt_PVMG && SvIVX(sv) != (INC ? IV_MAX : IV_MIN)
        && !SvSMAGICAL(sv)) {
        SvIV_set(sv, SvIVX(sv) + (INC ? 1 : -1));
        SvFLAGS(sv) &= ~(SVp_NOK | SVp_POK);
        if (next->op_ppaddr == Zarn_pp_unstack && !ZN_sig_pending && ZN_tmps_ix <= ZN_tmps_floor
            && !(ZN_scopestack_ix > 0 && ZN_savestack_ix > ZN_scopestack[ZN_scopestack_ix - 1])) {
            /* the statement floor, as unstack finds it */
            ZN_stack_sp = Zarn_statement_floor();
            ZN_tainted = FALSE;
            return next->op_next;
        }
        OP *const after = Zarn_enter_statement(next);
        if (after != next)
            return after;
        SV **sp = ZN_stack_sp;
        EXTEND(sp, 1);
        *++sp = sv;
        ZN_stack_sp = sp;
        return next;
    }
    SV **sp = ZN_stack_sp;
    EXTEND(sp, 1);
    *++sp = sv;
    ZN_stack_sp = sp;
    ZN_op = o;
    S_check_modifiable(sv);
    S_incdec(sv, INC);
    return o->op_next;
}

/* a lexical scalar's value onto the stack, as its op gives it when there
 * is no introduction or vivification to do */
static OP *S_push_lexical(void)
{
    OP *const o = ZN_op;
    SV **sp = ZN_stack_sp;
    EXTEND(sp, 1);
    *++sp = ZN_curpad[o->op_targ];
    ZN_stack_sp = sp;
    return o->op_next;
}

/* `+` of two values the stack holds (call results, say) that are plain
 * integers, into a target that takes an integer as it is: the sum stored
 * in a frame of its own.  Anything else (overflow, magic, tainting, other
 * kinds of value) is the op as ever, with nothing done yet. */
template <int K> static OP *S_bin_quick(void);

static OP *S_add_stacked(void)
{
    SV **const sp = ZN_stack_sp;
    SV *const l = sp[-1], *const r = sp[0];
    const U32 fl = SvFLAGS(l), fr = SvFLAGS(r);
    IV sum;
    if (((fl | fr) & (SVf_IVisUV | SVf_ROK | SVs_GMG)) || !(fl & fr & SVf_IOK)
        || (fl & SVTYPEMASK) == SVt_BIND
        || __builtin_add_overflow(ZN_IVX_F(l, fl), ZN_IVX_F(r, fr), &sum))
        return S_bin_quick<S_F_ADD>();
    OP *const o = ZN_op;
    SV *const targ = ZN_curpad[o->op_targ];
    const U32 tf = SvFLAGS(targ);
    if ((tf & (S_NOSTORE_FAST | SVs_SMG)) || ZN_tainting || !S_type_in(SvTYPE(targ), S_HAS_IV))
        return Zarn_pp_add();
    ZN_IV_SET_F(targ, tf, sum);
    SvFLAGS(targ) = (tf & ~(U32)(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVf_IOK | SVp_IOK;
    sp[-1] = targ;
    ZN_stack_sp = sp - 1;
    return o->op_next;
}

/* the op of kind K as ever, for the cases the runners below leave */
template <int K> static OP *S_bin_general(void)
{
    switch (K) {
    case S_F_ADD: return Zarn_pp_add();
    case S_F_SUB: return Zarn_pp_subtract();
    case S_F_MUL: return Zarn_pp_multiply();
    case S_F_DIV: return Zarn_pp_divide();
    default:      return Zarn_pp_modulo();
    }
}

/* A two-operand op over operands from the stack (call results, products):
 * its quick cases in line, the rest the op as ever. */
template <int K> static OP *S_bin_quick(void)
{
    SV **const sp = ZN_stack_sp;
    SV *const res = S_quick_vals<K>(sp[-1], sp[0], ZN_op);
    if (!res)
        return S_bin_general<K>();
    sp[-1] = res;
    ZN_stack_sp = sp - 1;
    return ZN_op->op_next;
}

/* A two-operand op that ends its statement, over operands from the
 * stack: its quick cases start the next statement themselves; the rest is
 * the op as ever. */
template <int K> static OP *S_bin_ending(void)
{
    SV **const sp = ZN_stack_sp;
    SV *const res = S_quick_vals<K>(sp[-1], sp[0], ZN_op);
    if (!res)
        return S_bin_general<K>();
    OP *const next = ZN_op->op_next;
    OP *const after = Zarn_enter_statement(next);
    if (after != next)
        return after;
    sp[-1] = res;
    ZN_stack_sp = sp - 1;
    return next;
}

/* The same over operands from the stack, for a result a new lexical
 * takes next */
template <int K> static OP *S_bin_assign(void)
{
    SV **const sp = ZN_stack_sp;
    SV *const into = S_intro_target(ZN_op);
    SV *const res = S_quick_vals<K>(sp[-1], sp[0], ZN_op, into);
    if (!res)
        return S_bin_general<K>();
    return S_result_to<true>(ZN_op->op_next, sp - 1, res, into);
}

enum { S_B_AND, S_B_OR, S_B_XOR, S_B_SHL, S_B_SHR };

/* & | ^ << >> over operands handed over as for the arithmetic ops above:
 * two integers (no reference, no get-magic) are read as the op body reads
 * them, unsigned or under `use integer` signed; anything else (strings,
 * doubles, undef, overloading, magic) is pushed for the op itself. */
template <int B, int SH> static OP *S_fused_bitop(void)
{
    SV **sp = ZN_stack_sp;
    SV *l, *r;
    OP *const bin = S_fused_operands<SH>(sp, &l, &r);
    const U32 want = SVf_IOK | SVp_IOK, mask = want | SVf_ROK | SVs_GMG;
    const U32 lf = SvFLAGS(l), rf = SvFLAGS(r);
    if ((lf & mask) != want || (rf & mask) != want) {
        return S_run_fused_op<SH>(sp, l, r, bin);
    }
    SV *const targ = ZN_curpad[bin->op_targ];
    const UV a = (UV)ZN_IVX_F(l, lf), b = (UV)ZN_IVX_F(r, rf);
    if (B == S_B_SHL || B == S_B_SHR) {
        const unsigned shift = (unsigned)b & 31;
        if (bin->op_private & HINT_INTEGER)
            S_setiv(targ, B == S_B_SHL ? (IV)(a << shift) : (IV)a >> shift);
        else
            S_setuv(targ, B == S_B_SHL ? a << shift : a >> shift);
    } else {
        const UV v = B == S_B_AND ? a & b : B == S_B_OR ? a | b : a ^ b;
        if (bin->op_private & HINT_INTEGER)
            S_setiv(targ, (IV)v);
        else
            S_setuv(targ, v);
    }
    S_setmagic(targ);
    S_push_fused<SH>(sp, targ);
    return bin->op_next;
}

/* The integer cases of a lexical and a constant or another lexical
 * ($n - 1 as an argument, $n < 2 choosing a branch, $a + $b), each in a
 * frame with few registers to save:
 * the general runners hold every case's registers even when the first
 * test decides.  Anything not plainly an integer, a target that needs
 * more than its flags and slot set, and an overflow go to the general
 * runner, which decides from the start. */

#define S_PLAIN_INT(f) (((f) & (SVf_IOK | SVf_IVisUV | SVf_ROK | SVs_GMG)) == SVf_IOK)

/* sum into a reused target with an integer slot, no set-magic and
 * nothing to think about first; FALSE leaves everything untouched */
template <int K> static inline __attribute__((always_inline)) bool S_int_sum_into(SV *targ, IV a, IV b)
{
    IV sum;
    const U32 ft = SvFLAGS(targ);
    if ((K == S_F_SUB ? __builtin_sub_overflow(a, b, &sum) : __builtin_add_overflow(a, b, &sum))
        || (ft & (S_NOSTORE_FAST | SVs_SMG)) || !S_type_in((svtype)(ft & SVTYPEMASK), S_HAS_IV)
        || ZN_tainting)
        return FALSE;
    ZN_IV_SET_F(targ, ft, sum);
    SvFLAGS(targ) = (ft & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVf_IOK | SVp_IOK;
    return TRUE;
}

/* two lexicals can as well be doubles: both with no integer form to
 * take, a double sum, as the op's double case gives it (out of line: the
 * integer case keeps its small frame); NULL for anything else */
template <int K> static inline __attribute__((always_inline)) OP *S_lex_pair_nv_try(OP *leaf)
{
    SV *const l = ZN_curpad[leaf->op_targ];
    OP *const second = leaf->op_next;
    SV *const r = ZN_curpad[second->op_targ];
    const U32 dmask = SVf_NOK | SVf_POK | SVf_IOK | SVp_IOK | SVf_ROK | SVs_GMG;
    if ((SvFLAGS(l) & dmask) == SVf_NOK && (SvFLAGS(r) & dmask) == SVf_NOK
        && SvTYPE(l) != SVt_BIND && S_never_int(SvNVX(r))) {
        OP *const bin = second->op_next;
        SV *const targ = ZN_curpad[bin->op_targ];
        const U32 ft = SvFLAGS(targ);
        if (!(ft & (S_NOSTORE_FAST | SVs_SMG)) && S_type_in((svtype)(ft & SVTYPEMASK), S_HAS_NV)
            && !ZN_tainting) {
            SvNV_set(targ, K == S_F_ADD ? SvNVX(l) + SvNVX(r) : SvNVX(l) - SvNVX(r));
            SvFLAGS(targ) = (ft & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVf_NOK | SVp_NOK;
            SV **sp = ZN_stack_sp;
            EXTEND(sp, 1);
            *++sp = targ;
            ZN_stack_sp = sp;
            return bin->op_next;
        }
    }
    return NULL;
}

template <int K, int SH, bool INTRO = false> static OP *S_lex_leaf_sum(void);
template <int K> static OP *S_lex_nv_pair_sum(void);

/* The integer runner's fallback.  A sum that turns out to be of doubles
 * switches its leaf to the runner that tries doubles first, so a float
 * loop no longer pays for the integer test and a second frame on each
 * pass; that runner switches back on the first operands it leaves. */
template <int K> static __attribute__((noinline)) OP *S_lex_pair_nv_sum(void)
{
    OP *const leaf = ZN_op;
    OP *const next = S_lex_pair_nv_try<K>(leaf);
    if (next) {
        if (leaf->op_ppaddr == S_lex_leaf_sum<K, S_SH_PP>)
            leaf->op_ppaddr = S_lex_nv_pair_sum<K>;
        return next;
    }
    return S_fused_bin<K, S_SH_PP, S_THEN_NONE>();
}

template <int K> static OP *S_lex_nv_pair_sum(void)
{
    OP *const leaf = ZN_op;
    OP *const next = S_lex_pair_nv_try<K>(leaf);
    if (next)
        return next;
    leaf->op_ppaddr = S_lex_leaf_sum<K, S_SH_PP>;
    return S_lex_leaf_sum<K, S_SH_PP>();
}

/* lexical + or - constant (SH_PC) or lexical (SH_PP) into the op's own
 * target, or (INTRO) into the new lexical a plain assignment takes it to */
template <int K, int SH, bool INTRO> static OP *S_lex_leaf_sum(void)
{
    OP *const leaf = ZN_op;
    SV *const l = ZN_curpad[leaf->op_targ];
    OP *const second = leaf->op_next;
    SV *const r = SH == S_SH_PC ? cSVOPx_sv(second) : ZN_curpad[second->op_targ];
    const U32 lf = SvFLAGS(l), rf = SvFLAGS(r);
    if (S_PLAIN_INT(lf) && (lf & SVTYPEMASK) != SVt_BIND && S_PLAIN_INT(rf)) {
        OP *const bin = second->op_next;
        SV *const into = INTRO ? S_intro_target(bin) : NULL;
        SV *const targ = into ? into : ZN_curpad[bin->op_targ];
        if (S_int_sum_into<K>(targ, ZN_IVX_F(l, lf), ZN_IVX_F(r, rf))) {
            SV **sp = ZN_stack_sp;
            EXTEND(sp, 1);
            *++sp = targ;
            ZN_stack_sp = sp;
            if (INTRO && into)
                return S_introduced(bin->op_next);
            return bin->op_next;
        }
    }
    if (INTRO)
        return S_fused_bin<K, SH, S_THEN_INTRO>();
    return SH == S_SH_PP ? S_lex_pair_nv_sum<K>() : S_fused_bin<K, SH, S_THEN_NONE>();
}

/* lexical compared with a constant or lexical, the branch op next taking the
 * branch as S_fused_bin does */
template <int K, int SH, int THEN> static OP *S_lex_leaf_branch(void)
{
    OP *const leaf = ZN_op;
    SV *const l = ZN_curpad[leaf->op_targ];
    OP *const second = leaf->op_next;
    SV *const r = SH == S_SH_PC ? cSVOPx_sv(second) : ZN_curpad[second->op_targ];
    const U32 lf = SvFLAGS(l), rf = SvFLAGS(r);
    if (S_PLAIN_INT(lf) && S_PLAIN_INT(rf)) {
        const IV a = ZN_IVX_F(l, lf), b = ZN_IVX_F(r, rf);
        const bool yes = K == S_LT ? a < b : K == S_GT ? a > b : K == S_LE ? a <= b
                       : K == S_GE ? a >= b : K == S_EQ ? a == b : a != b;
        OP *const next = second->op_next->op_next;
        if (THEN == S_THEN_COND && !yes)
            return next->op_next;
        if (THEN == S_THEN_COND) {
            /* a chosen value that is a plain lexical is pushed here */
            OP *const other = cLOGOPx(next)->op_other;
            if (other->op_ppaddr == Zarn_pp_padsv
                && !((other->op_flags & OPf_MOD) && (other->op_private & (OPpLVAL_INTRO | OPpDEREF)))) {
                SV **sp = ZN_stack_sp;
                EXTEND(sp, 1);
                *++sp = ZN_curpad[other->op_targ];
                ZN_stack_sp = sp;
                return other->op_next;
            }
            return Zarn_enter_statement(other);
        }
        if (yes == (THEN == S_THEN_AND))
            return Zarn_enter_statement(cLOGOPx(next)->op_other);
        SV **sp = ZN_stack_sp;
        EXTEND(sp, 1);
        *++sp = yes ? &ZN_sv_yes : &ZN_sv_no;
        ZN_stack_sp = sp;
        return next->op_next;
    }
    return S_fused_bin<K, SH, THEN>();
}

/* A comparison's truth that only decides the branch op next, as the
 * comparison's runner takes it when nothing of the comparison was
 * stacked: the branch taken, or the truth pushed for the other one. */
template <int THEN> static inline __attribute__((always_inline)) OP *S_branch_on(OP *next, bool yes)
{
    if (THEN == S_THEN_COND || yes == (THEN == S_THEN_AND))
        return THEN == S_THEN_COND && !yes ? next->op_next
             : Zarn_enter_statement(cLOGOPx(next)->op_other);
    SV **sp = ZN_stack_sp;
    EXTEND(sp, 1);
    *++sp = yes ? &ZN_sv_yes : &ZN_sv_no;
    ZN_stack_sp = sp;
    return next->op_next;
}

/* Two lexicals added or subtracted and the sum compared with a constant,
 * the branch op next ($x + $y <= 4.0 as a loop's test): two doubles or
 * two integers summed into the sum's target and compared in one step.
 * For plain numbers the comparison's truth is that of their doubles
 * (every integer is exact as a double), whichever way the op would take.
 * Anything else runs the sum's own runner, and the comparison's after it. */
template <int KS, int KC, int THEN> static OP *S_lex_sum_branch(void)
{
    OP *const leaf = ZN_op;
    OP *const second = leaf->op_next;
    OP *const bin = second->op_next;
    OP *const cst = bin->op_next;
    SV *const l = ZN_curpad[leaf->op_targ];
    SV *const r = ZN_curpad[second->op_targ];
    SV *const c = cSVOPx_sv(cst);
    SV *const targ = ZN_curpad[bin->op_targ];
    const U32 lf = SvFLAGS(l), rf = SvFLAGS(r), cf = SvFLAGS(c), ft = SvFLAGS(targ);
    const U32 dmask = SVf_NOK | SVf_POK | SVf_IOK | SVp_IOK | SVf_ROK | SVs_GMG;
    if ((cf & (SVf_ROK | SVs_GMG)) || !(cf & (SVf_IOK | SVf_NOK)) || (lf & SVTYPEMASK) == SVt_BIND)
        return S_lex_leaf_sum<KS, S_SH_PP>();
    bool yes;
    if ((lf & dmask) == SVf_NOK && (rf & dmask) == SVf_NOK && S_never_int(SvNVX(r))
        && !(ft & (S_NOSTORE_FAST | SVs_SMG)) && S_type_in((svtype)(ft & SVTYPEMASK), S_HAS_NV)
        && !ZN_tainting) {
        const NV sum = KS == S_F_ADD ? SvNVX(l) + SvNVX(r) : SvNVX(l) - SvNVX(r);
        SvNV_set(targ, sum);
        SvFLAGS(targ) = (ft & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVf_NOK | SVp_NOK;
        yes = S_nv_truth(KC, sum, S_nv(c));
    } else if (S_PLAIN_INT(lf) && S_PLAIN_INT(rf)
               && S_int_sum_into<KS>(targ, ZN_IVX_F(l, lf), ZN_IVX_F(r, rf))) {
        const IV sum = SvIVX(targ);
        if ((cf & (SVf_IOK | SVf_IVisUV)) == SVf_IOK) {
            const IV b = SvIVX(c);
            yes = S_truth(KC, (sum > b) - (sum < b));
        } else {
            yes = S_nv_truth(KC, (NV)sum, S_nv(c));
        }
    } else {
        return S_lex_leaf_sum<KS, S_SH_PP>();
    }
    OP *const cmp = cst->op_next;
    ZN_op = cmp;
    return S_branch_on<THEN>(cmp->op_next, yes);
}

ZN_START_EXTERN_C

/* a constant, or a lexical scalar that needs no introduction or
 * vivification: pushing its value is all its op does */
static bool S_plain_leaf(const OP *o)
{
    if (!o || o->op_ppaddr != ZN_ppaddr[o->op_type] || !o->op_next)
        return FALSE;
    if (o->op_type == OP_CONST)
        return TRUE;
    return o->op_type == OP_PADSV && !(o->op_private & (OPpLVAL_INTRO | OPpDEREF));
}

/* a table of branch runners by branch kind, then comparison: M(cmp, a, then)
 * names each */
#define S_EACH_CMP(M, a, t) { M(S_LT, a, t), M(S_GT, a, t), M(S_LE, a, t), \
        M(S_GE, a, t), M(S_EQ, a, t), M(S_NE, a, t) }
#define S_EACH_THEN(M, a) { S_EACH_CMP(M, a, S_THEN_AND), S_EACH_CMP(M, a, S_THEN_OR), \
        S_EACH_CMP(M, a, S_THEN_COND) }

#define S_RUNNERS(k, a) { S_fused_bin<k, S_SH_PP, a>, S_fused_bin<k, S_SH_PC, a>, \
        S_fused_bin<k, S_SH_CP, a>, S_fused_bin<k, S_SH_SP, a>, S_fused_bin<k, S_SH_SC, a> }

void Zarn_fuse_operands(OP *o)
{
    static const Zarn_ppaddr_t runners[][5] = {
        S_RUNNERS(S_LT, S_THEN_NONE), S_RUNNERS(S_GT, S_THEN_NONE), S_RUNNERS(S_LE, S_THEN_NONE),
        S_RUNNERS(S_GE, S_THEN_NONE), S_RUNNERS(S_EQ, S_THEN_NONE), S_RUNNERS(S_NE, S_THEN_NONE),
        S_RUNNERS(S_NCMP, S_THEN_NONE),
        S_RUNNERS(S_F_ADD, S_THEN_NONE), S_RUNNERS(S_F_SUB, S_THEN_NONE),
        S_RUNNERS(S_F_MUL, S_THEN_NONE), S_RUNNERS(S_F_DIV, S_THEN_NONE),
        S_RUNNERS(S_F_MOD, S_THEN_NONE),
    };
#define S_BRANCH_RUNNERS(t) {                                              \
        S_RUNNERS(S_LT, t), S_RUNNERS(S_GT, t), S_RUNNERS(S_LE, t),     \
        S_RUNNERS(S_GE, t), S_RUNNERS(S_EQ, t), S_RUNNERS(S_NE, t) }
    static const Zarn_ppaddr_t branch_runners[3][6][5] = {
        S_BRANCH_RUNNERS(S_THEN_AND), S_BRANCH_RUNNERS(S_THEN_OR), S_BRANCH_RUNNERS(S_THEN_COND),
    };
    static const Zarn_ppaddr_t intro_runners[][5] = {
        S_RUNNERS(S_F_ADD, S_THEN_INTRO), S_RUNNERS(S_F_SUB, S_THEN_INTRO),
        S_RUNNERS(S_F_MUL, S_THEN_INTRO), S_RUNNERS(S_F_DIV, S_THEN_INTRO),
        S_RUNNERS(S_F_MOD, S_THEN_INTRO),
    };
    static const Zarn_ppaddr_t statement_runners[2][5][5] = {
        { S_RUNNERS(S_F_ADD, S_THEN_STATE), S_RUNNERS(S_F_SUB, S_THEN_STATE),
          S_RUNNERS(S_F_MUL, S_THEN_STATE), S_RUNNERS(S_F_DIV, S_THEN_STATE),
          S_RUNNERS(S_F_MOD, S_THEN_STATE) },
        { S_RUNNERS(S_F_ADD, S_THEN_FLOOR), S_RUNNERS(S_F_SUB, S_THEN_FLOOR),
          S_RUNNERS(S_F_MUL, S_THEN_FLOOR), S_RUNNERS(S_F_DIV, S_THEN_FLOOR),
          S_RUNNERS(S_F_MOD, S_THEN_FLOOR) },
    };
    int k;
    switch (o->op_type) {
    case OP_LT: k = 0; break;
    case OP_GT: k = 1; break;
    case OP_LE: k = 2; break;
    case OP_GE: k = 3; break;
    case OP_EQ: k = 4; break;
    case OP_NE: k = 5; break;
    case OP_NCMP: k = 6; break;
    case OP_ADD: k = 7; break;
    case OP_SUBTRACT: k = 8; break;
    case OP_MULTIPLY: k = 9; break;
    case OP_DIVIDE: k = 10; break;
    case OP_MODULO: k = 11; break;
    case OP_BIT_AND: case OP_BIT_OR: case OP_BIT_XOR: case OP_LEFT_SHIFT: case OP_RIGHT_SHIFT: {
#define S_BIT_RUNNERS(b) { S_fused_bitop<b, S_SH_PP>, S_fused_bitop<b, S_SH_PC>, \
        S_fused_bitop<b, S_SH_CP>, S_fused_bitop<b, S_SH_SP>, S_fused_bitop<b, S_SH_SC> }
        static const Zarn_ppaddr_t bit_runners[][5] = {
            S_BIT_RUNNERS(S_B_AND), S_BIT_RUNNERS(S_B_OR), S_BIT_RUNNERS(S_B_XOR),
            S_BIT_RUNNERS(S_B_SHL), S_BIT_RUNNERS(S_B_SHR),
        };
        const int b = o->op_type == OP_BIT_AND ? S_B_AND : o->op_type == OP_BIT_OR ? S_B_OR
                    : o->op_type == OP_BIT_XOR ? S_B_XOR : o->op_type == OP_LEFT_SHIFT ? S_B_SHL : S_B_SHR;
        /* the assignment forms keep their op */
        if (o->op_ppaddr != ZN_ppaddr[o->op_type] || !(o->op_flags & OPf_KIDS) || !o->op_next
            || (o->op_flags & OPf_STACKED) || !o->op_targ)
            return;
        OP *const first = cBINOPx(o)->op_first;
        OP *const last = cBINOPx(o)->op_last;
        if (!first || first->op_sibling != last || !S_plain_leaf(last) || last->op_next != o)
            return;
        const bool rconst = last->op_type == OP_CONST;
        if (S_plain_leaf(first) && first->op_next == last && !(rconst && first->op_type == OP_CONST))
            first->op_ppaddr = bit_runners[b][first->op_type == OP_CONST ? S_SH_CP
                                              : rconst ? S_SH_PC : S_SH_PP];
        else
            last->op_ppaddr = bit_runners[b][rconst ? S_SH_SC : S_SH_SP];
        return;
    }
    case OP_ENTERITER: {
        /* a loop over a range (its two ends stacked, the list of them
         * nulled): its step gets the counting runner */
        OP *const iter = o->op_next;
        OP *const kids = (o->op_flags & OPf_STACKED) && (o->op_flags & OPf_KIDS)
                         ? cLISTOPx(o)->op_first : NULL;
        OP *const list = kids ? kids->op_sibling : NULL;
        int n = 0;
        if (list && list->op_type == OP_NULL && list->op_targ == OP_LIST && (list->op_flags & OPf_KIDS))
            for (OP *k = cUNOPx(list)->op_first; k; k = k->op_sibling)
                n++;
        OP *const next = iter ? iter->op_next : NULL;
        if (n == 3 && iter->op_type == OP_ITER && iter->op_ppaddr == ZN_ppaddr[OP_ITER] && next
            && next->op_type == OP_AND && next->op_ppaddr == ZN_ppaddr[OP_AND]
            && cLOGOPx(next)->op_first == iter)
            iter->op_ppaddr = Zarn_pp_iter_range_and;
        return;
    }
    case OP_NEXTSTATE: {
        /* a statement that is one arithmetic op whose operands start
         * right here: nothing else is stacked when it runs */
        OP *const st = o->op_sibling;
        if (st && (st->op_type == OP_ADD || st->op_type == OP_SUBTRACT || st->op_type == OP_MULTIPLY
                   || st->op_type == OP_DIVIDE || st->op_type == OP_MODULO)
            && (st->op_flags & OPf_KIDS) && st->op_next && st->op_next->op_type == OP_NEXTSTATE) {
            OP *first = o->op_next;
            while (first && first->op_type == OP_NULL && first->op_next)
                first = first->op_next;
            if (first && first == S_exec_start(st))
                st->op_spare |= S_OPs_ALONE;
        }
        return;
    }
    case OP_ITER: {
        OP *const next = o->op_next;
        if (o->op_ppaddr == ZN_ppaddr[OP_ITER] && next && next->op_type == OP_AND
            && next->op_ppaddr == ZN_ppaddr[OP_AND] && cLOGOPx(next)->op_first == o)
            o->op_ppaddr = Zarn_pp_iter_and;
        return;
    }
    case OP_PREINC:
    case OP_PREDEC: {
        OP *const kid = (o->op_flags & OPf_KIDS) ? cUNOPx(o)->op_first : NULL;
        if (o->op_ppaddr == ZN_ppaddr[o->op_type] && S_plain_leaf(kid)
            && kid->op_type == OP_PADSV && kid->op_next == o && !kid->op_sibling)
            kid->op_ppaddr = o->op_type == OP_PREINC ? S_fused_incdec<true> : S_fused_incdec<false>;
        return;
    }
    case OP_AELEM:
    case OP_HELEM:
    case OP_SASSIGN:
    case OP_RV2AV:
    case OP_PADAV:
        Zarn_fuse_elements(o);
        return;
    default:
        return;
    }
    if (o->op_ppaddr != ZN_ppaddr[o->op_type] || !(o->op_flags & OPf_KIDS) || !o->op_next)
        return;
    OP *const first = cBINOPx(o)->op_first;
    OP *const last = cBINOPx(o)->op_last;
    if (!first || first->op_sibling != last)
        return;
    if (!S_plain_leaf(last) || last->op_next != o) {
        /* `$s += expr`: the lexical is only pushed, with none of the
         * lvalue steps its op would check for */
        if (S_plain_leaf(first) && first->op_type == OP_PADSV)
            first->op_ppaddr = S_push_lexical;
        /* an element as the right operand */
#define S_ELEM_BINS(k, a) { S_elem_bin<k, ZN_ELEM_PADSV_CONST, a>, S_elem_bin<k, ZN_ELEM_PADSV_PAD, a>, \
            S_elem_bin<k, ZN_ELEM_PAD_CONST, a>, S_elem_bin<k, ZN_ELEM_PAD_PAD, a> }
#define S_ELEM_BIN_OPS(a) { S_ELEM_BINS(S_F_ADD, a), S_ELEM_BINS(S_F_SUB, a), \
            S_ELEM_BINS(S_F_MUL, a), S_ELEM_BINS(S_F_DIV, a) }
        static const Zarn_ppaddr_t elem_bins[2][4][4] = { S_ELEM_BIN_OPS(false), S_ELEM_BIN_OPS(true) };
        int kind;
        OP *const head = k >= 7 && k <= 10 && last->op_next == o ? Zarn_elem_operand(last, &kind) : NULL;
        const bool assign = head && Zarn_may_assign_intro(o->op_next);
        if (head)
            head->op_ppaddr = elem_bins[assign][k - 7][kind];
        /* and one of the same shape as the left operand too */
#define S_ELEM_PAIRS(k, a) { S_elem_pair_bin<k, ZN_ELEM_PADSV_CONST, a>, S_elem_pair_bin<k, ZN_ELEM_PADSV_PAD, a>, \
            S_elem_pair_bin<k, ZN_ELEM_PAD_CONST, a>, S_elem_pair_bin<k, ZN_ELEM_PAD_PAD, a> }
#define S_ELEM_PAIR_OPS(a) { S_ELEM_PAIRS(S_F_ADD, a), S_ELEM_PAIRS(S_F_SUB, a), \
            S_ELEM_PAIRS(S_F_MUL, a), S_ELEM_PAIRS(S_F_DIV, a) }
        static const Zarn_ppaddr_t elem_pairs[2][4][4] = { S_ELEM_PAIR_OPS(false), S_ELEM_PAIR_OPS(true) };
        int lkind;
        OP *const lhead = head && first->op_next == head ? Zarn_elem_operand(first, &lkind) : NULL;
        if (lhead && lkind == kind)
            lhead->op_ppaddr = elem_pairs[assign][k - 7][kind];
        static const Zarn_ppaddr_t ending[] = {
            S_bin_ending<S_F_ADD>, S_bin_ending<S_F_SUB>, S_bin_ending<S_F_MUL>,
            S_bin_ending<S_F_DIV>, S_bin_ending<S_F_MOD>,
        };
        static const Zarn_ppaddr_t assigning[] = {
            S_bin_assign<S_F_ADD>, S_bin_assign<S_F_SUB>, S_bin_assign<S_F_MUL>,
            S_bin_assign<S_F_DIV>, S_bin_assign<S_F_MOD>,
        };
        if (k >= 7 && o->op_next->op_type == OP_NEXTSTATE
            && o->op_next->op_ppaddr == Zarn_pp_nextstate)
            o->op_ppaddr = ending[k - 7];
        else if (k >= 7 && Zarn_may_assign_intro(o->op_next))
            o->op_ppaddr = assigning[k - 7];
        else if (k == 7 && !head && !(o->op_flags & OPf_STACKED))
            o->op_ppaddr = S_add_stacked;
        else if (k >= 8 && k <= 10 && !head && !(o->op_flags & OPf_STACKED)) {
            static const Zarn_ppaddr_t quick[] = {
                S_bin_quick<S_F_SUB>, S_bin_quick<S_F_MUL>, S_bin_quick<S_F_DIV>,
            };
            o->op_ppaddr = quick[k - 8];
        }
        return;
    }
    const bool rconst = last->op_type == OP_CONST;
    /* a comparison followed by a branch on its value: the branch op
     * tests only the top of the stack, whatever its operand was */
    OP *next = o->op_next;
    while (next->op_type == OP_NULL && next->op_next && next->op_targ != OP_NEXTSTATE
           && next->op_targ != OP_DBSTATE)
        next = next->op_next;
    int then = 0;
    if (k < 6 && next->op_ppaddr == ZN_ppaddr[next->op_type])
        then = next->op_type == OP_AND ? S_THEN_AND : next->op_type == OP_OR ? S_THEN_OR
             : next->op_type == OP_COND_EXPR ? S_THEN_COND : 0;
    /* the walk would link past the nulls next anyway */
    if (then)
        o->op_next = next;
    /* an arithmetic op ending a statement: the next one starts from its
     * runner */
    const bool ends = !then && k >= 7 && o->op_next->op_type == OP_NEXTSTATE
                      && o->op_next->op_ppaddr == Zarn_pp_nextstate;
    const bool intro = !then && !ends && k >= 7 && Zarn_may_assign_intro(o->op_next);
    const Zarn_ppaddr_t *const set = then ? branch_runners[then - 1][k]
                                     : ends ? statement_runners[(o->op_spare & S_OPs_ALONE) != 0][k - 7]
                                     : intro ? intro_runners[k - 7] : runners[k];
    if (S_plain_leaf(first) && first->op_next == last
        && !(rconst && first->op_type == OP_CONST)) {
        first->op_ppaddr = first->op_type == OP_CONST ? set[S_SH_CP]
                           : set[rconst ? S_SH_PC : S_SH_PP];
        /* a lexical and an integer constant or another lexical: the
         * integer case first, in a small frame */
        if (first->op_type == OP_PADSV && (!rconst || S_PLAIN_INT(SvFLAGS(cSVOPx_sv(last))))) {
#define S_LEX_BRANCH(c, sh, t) S_lex_leaf_branch<c, sh, t>
            static const Zarn_ppaddr_t lex_branches[2][3][6] = {
                S_EACH_THEN(S_LEX_BRANCH, S_SH_PP), S_EACH_THEN(S_LEX_BRANCH, S_SH_PC)
            };
            static const Zarn_ppaddr_t lex_sums[2][2][2] = {
                { { S_lex_leaf_sum<S_F_ADD, S_SH_PP>, S_lex_leaf_sum<S_F_SUB, S_SH_PP> },
                  { S_lex_leaf_sum<S_F_ADD, S_SH_PC>, S_lex_leaf_sum<S_F_SUB, S_SH_PC> } },
                { { S_lex_leaf_sum<S_F_ADD, S_SH_PP, true>, S_lex_leaf_sum<S_F_SUB, S_SH_PP, true> },
                  { S_lex_leaf_sum<S_F_ADD, S_SH_PC, true>, S_lex_leaf_sum<S_F_SUB, S_SH_PC, true> } },
            };
            if (then)
                first->op_ppaddr = lex_branches[rconst][then - 1][k];
            else if (!ends && (k == 7 || k == 8) && !(o->op_flags & OPf_STACKED))
                first->op_ppaddr = lex_sums[intro][rconst][k - 7];
        }
        return;
    }
    last->op_ppaddr = set[rconst ? S_SH_SC : S_SH_SP];
    /* a sum of two lexicals compared with a constant for a branch */
    if (then && rconst && (first->op_type == OP_ADD || first->op_type == OP_SUBTRACT)
        && first->op_next == last && (first->op_flags & OPf_KIDS)) {
#define S_SUM_BRANCH(c, ks, t) S_lex_sum_branch<ks, c, t>
        static const Zarn_ppaddr_t sum_branches[2][3][6] = {
            S_EACH_THEN(S_SUM_BRANCH, S_F_ADD), S_EACH_THEN(S_SUM_BRANCH, S_F_SUB)
        };
        OP *const sleaf = cBINOPx(first)->op_first;
        const int ks = first->op_type == OP_ADD ? 0 : 1;
        if (sleaf->op_ppaddr == (ks ? S_lex_leaf_sum<S_F_SUB, S_SH_PP> : S_lex_leaf_sum<S_F_ADD, S_SH_PP>))
            sleaf->op_ppaddr = sum_branches[ks][then - 1][k];
        return;
    }
    /* an element as the left operand: the right one's runner stays for
     * the cases it leaves */
#define S_ELEM_LEFT(k, e, a) { S_elem_left_bin<k, e, false, a>, S_elem_left_bin<k, e, true, a> }
#define S_ELEM_LEFTS(k, a) { S_ELEM_LEFT(k, ZN_ELEM_PADSV_CONST, a), S_ELEM_LEFT(k, ZN_ELEM_PADSV_PAD, a), \
        S_ELEM_LEFT(k, ZN_ELEM_PAD_CONST, a), S_ELEM_LEFT(k, ZN_ELEM_PAD_PAD, a) }
#define S_ELEM_LEFT_OPS(a) { S_ELEM_LEFTS(S_F_ADD, a), S_ELEM_LEFTS(S_F_SUB, a), \
        S_ELEM_LEFTS(S_F_MUL, a), S_ELEM_LEFTS(S_F_DIV, a) }
    static const Zarn_ppaddr_t elem_lefts[2][4][4][2] = { S_ELEM_LEFT_OPS(false), S_ELEM_LEFT_OPS(true) };
    int kind;
    OP *const head = k >= 7 && k <= 10 && first->op_next == last ? Zarn_elem_operand(first, &kind) : NULL;
    if (head)
        head->op_ppaddr = elem_lefts[Zarn_may_assign_intro(o->op_next)][k - 7][kind][rconst];
}

static inline __attribute__((always_inline)) OP *S_i_compare(int kind, int slot)
{
    if (S_amagic_bin(slot, 0))
        return NORMAL;
    SV **sp = ZN_stack_sp;
    const IV r = S_iv(TOPs);
    const IV l = S_iv(TOPm1s);
    const int c = (l > r) - (l < r);
    if (kind != S_NCMP) {
        *--sp = boolSV(S_truth(kind, c));
        ZN_stack_sp = sp;
        return NORMAL;
    }
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    S_setiv(targ, c);
    S_SET_BIN_RESULT(targ);
    return NORMAL;
}

OP *Zarn_pp_i_lt(void) { return S_i_compare(S_LT, ZN_lt_amg); }
OP *Zarn_pp_i_gt(void) { return S_i_compare(S_GT, ZN_gt_amg); }
OP *Zarn_pp_i_le(void) { return S_i_compare(S_LE, ZN_le_amg); }
OP *Zarn_pp_i_ge(void) { return S_i_compare(S_GE, ZN_ge_amg); }
OP *Zarn_pp_i_eq(void) { return S_i_compare(S_EQ, ZN_eq_amg); }
OP *Zarn_pp_i_ne(void) { return S_i_compare(S_NE, ZN_ne_amg); }
OP *Zarn_pp_i_ncmp(void) { return S_i_compare(S_NCMP, ZN_ncmp_amg); }

/* ---- shifts and not ---- */

static inline __attribute__((always_inline)) OP *S_shift(bool left_shift)
{
    if (S_amagic_bin(left_shift ? ZN_lshift_amg : ZN_rshift_amg, 0))
        return NORMAL;
    SV **sp = ZN_stack_sp;
    SV *const targ = S_bin_target(TOPm1s);
    /* only the low five bits count: the count is taken modulo 32 */
    const unsigned shift = (unsigned)S_iv(TOPs) & 31;
    SV *const l = TOPm1s;
    if (ZN_op->op_private & HINT_INTEGER) {
        const IV v = S_iv(l);
        S_setiv(targ, left_shift ? (IV)((UV)v << shift) : v >> shift);
    } else {
        const UV v = S_uv(l);
        S_setuv(targ, left_shift ? v << shift : v >> shift);
    }
    S_SET_BIN_RESULT(targ);
    return NORMAL;
}

OP *Zarn_pp_left_shift(void)
{
    return S_shift(TRUE);
}

OP *Zarn_pp_right_shift(void)
{
    return S_shift(FALSE);
}

OP *Zarn_pp_not(void)
{
    if (S_amagic_un(ZN_not_amg, 0))
        return NORMAL;
    SV **sp = ZN_stack_sp;
    SETs(boolSV(!SvTRUE(TOPs)));
    return NORMAL;
}

/* ---- bitwise operators ---- */

/* an operand counts as a number once it has been used as one */
#define S_NUMERIC(sv) (SvFLAGS(sv) & (SVp_IOK | SVp_NOK))

static inline IV S_iv_nomg(SV *sv)
{
    return SvIOK(sv) ? SvIVX(sv) : Zarn_sv_2iv_flags(sv, 0);
}

static inline UV S_uv_nomg(SV *sv)
{
    return SvIOK(sv) ? SvUVX(sv) : Zarn_sv_2uv_flags(sv, 0);
}

static inline UV S_bitop(I32 type, UV a, UV b)
{
    return type == OP_BIT_AND ? (a & b) : type == OP_BIT_XOR ? (a ^ b) : (a | b);
}

/* a plain writable string buffer of sv */
static inline char *S_force_pv(SV *sv, STRLEN *lenp)
{
    if ((SvFLAGS(sv) & (SVf_POK | SVf_THINKFIRST)) == SVf_POK) {
        *lenp = SvCUR(sv);
        return SvPVX(sv);
    }
    return Zarn_sv_pvn_force_flags(sv, lenp, 0);
}

static inline const char *S_read_pv(SV *sv, STRLEN *lenp)
{
    if (SvPOK(sv)) {
        *lenp = SvCUR(sv);
        return SvPVX(sv);
    }
    return Zarn_sv_2pv_flags(sv, lenp, SV_CONST_RESULT);
}

/* the code point at p and the bytes it takes; a malformed sequence
 * (reported by the decoder) still advances, and never past end */
static inline STRLEN S_next_cp(const U8 *p, const U8 *end, UV *cp)
{
    STRLEN len;
    *cp = Zarn_utf8n_to_uvuni(p, (STRLEN)(end - p), &len, 0x69);
    return (len && len <= (STRLEN)(end - p)) ? len : 1;
}

/* The string form of & | ^: byte by byte, or code point by code point
 * when a side holds UTF-8 text.  sv is left itself (the assignment
 * forms) or a value that is neither operand. */
void Zarn_do_vop(I32 optype, SV *sv, SV *left, SV *right)
{
    STRLEN leftlen, rightlen, junk;
    const bool is_and = optype == OP_BIT_AND;

    if (sv != left || (!is_and && !S_defined(sv) && !SvGMAGICAL(sv)))
        Zarn_sv_setpvn(sv, "", 0);

    const char *lc;
    if (sv == left) {
        lc = S_force_pv(left, &leftlen);
    } else {
        lc = S_read_pv(left, &leftlen);
        (void)S_force_pv(sv, &junk);
    }
    const char *rc = S_read_pv(right, &rightlen);

    const bool bytes = Zarn_in_bytes_scope();
    bool left_utf8 = SvUTF8(left) && !bytes;
    bool right_utf8 = SvUTF8(right) && !bytes;
    if (left_utf8 != right_utf8) {
        /* the byte side is upgraded so both count as UTF-8 */
        SV *copy;
        if (left_utf8) {
            copy = Zarn_newSVpvn_flags(rc, rightlen, SVs_TEMP);
            Zarn_sv_utf8_upgrade_flags_grow(copy, SV_GMAGIC, 0);
            rc = SvPV_nomg(copy, rightlen);
        } else {
            copy = Zarn_newSVpvn_flags(lc, leftlen, SVs_TEMP);
            Zarn_sv_utf8_upgrade_flags_grow(copy, SV_GMAGIC, 0);
            lc = SvPV_nomg(copy, leftlen);
        }
        left_utf8 = right_utf8 = TRUE;
    }
    const bool utf8 = left_utf8;
    const STRLEN len = leftlen < rightlen ? leftlen : rightlen;
    SvCUR_set(sv, len);
    SvPOK_only(sv);

    char *dc;
    char *fresh = NULL;
    STRLEN fresh_size = 0;
    if (utf8 && sv == left) {
        fresh_size = is_and ? len : leftlen + rightlen;
        fresh = (char *)Zarn_safesyscalloc(fresh_size + 1, 1);
        dc = fresh;
    } else {
        dc = SvPVX(sv);
        if (SvLEN(sv) < len + 1) {
            dc = SvGROW(sv, len + 1);
            dc[len] = '\0';
            if (sv == left)
                lc = dc;
        }
        if (utf8 && !is_and)
            dc = SvGROW(sv, leftlen + rightlen + 1);
    }

    if (utf8) {
        const U8 *l = (const U8 *)lc, *const lend = l + leftlen;
        const U8 *r = (const U8 *)rc, *const rend = r + rightlen;
        U8 *d = (U8 *)dc;
        STRLEN cap = fresh ? fresh_size : SvLEN(sv) - 1;
        while (l < lend && r < rend) {
            UV a, b;
            l += S_next_cp(l, lend, &a);
            r += S_next_cp(r, rend, &b);
            const UV c = S_bitop(optype, a, b);
            /* well-formed input always fits; a malformed sequence may be
             * re-encoded longer than it was read */
            const STRLEN off = (STRLEN)((char *)d - dc);
            if (cap - off < (STRLEN)UNISKIP(c)) {
                cap += UTF8_MAXBYTES * 4;
                if (fresh) {
                    fresh = (char *)Zarn_safesysrealloc(fresh, cap + 1);
                    fresh_size = cap;
                    dc = fresh;
                } else {
                    dc = Zarn_sv_grow(sv, cap + 1);
                }
                d = (U8 *)dc + off;
            }
            d = Zarn_uvuni_to_utf8_flags(d, c, 0);
        }
        const STRLEN written = (STRLEN)((char *)d - dc);
        if (is_and) {
            if (fresh)
                Zarn_sv_usepvn_flags(sv, fresh, fresh_size, 0);
            SvCUR_set(sv, written);
            SvPVX(sv)[written] = '\0';
        } else if (optype == OP_BIT_OR || optype == OP_BIT_XOR) {
            const char *rest = r < rend ? (const char *)r : (const char *)l;
            const STRLEN restlen = r < rend ? (STRLEN)(rend - r) : (STRLEN)(lend - l);
            char *saved = restlen ? Zarn_savepvn(rest, (I32)restlen) : NULL;
            if (fresh)
                Zarn_sv_usepvn_flags(sv, fresh, fresh_size, 0);
            SvCUR_set(sv, written);
            if (saved) {
                Zarn_sv_catpvn_flags(sv, saved, restlen, SV_GMAGIC);
                Zarn_safesysfree(saved);
            } else {
                SvPVX(sv)[written] = '\0';
            }
        } else {
            if (fresh)
                Zarn_safesysfree(fresh);
            Zarn_croak("panic: do_vop called for op %u (%s)", (unsigned)optype, ZN_op_name[optype]);
        }
        SvUTF8_on(sv);
    } else {
        U8 *d = (U8 *)dc;
        const U8 *l = (const U8 *)lc, *r = (const U8 *)rc;
        switch (optype) {
        case OP_BIT_AND:
            for (STRLEN i = 0; i < len; i++)
                d[i] = l[i] & r[i];
            break;
        case OP_BIT_XOR:
            for (STRLEN i = 0; i < len; i++)
                d[i] = l[i] ^ r[i];
            break;
        case OP_BIT_OR:
            for (STRLEN i = 0; i < len; i++)
                d[i] = l[i] | r[i];
            break;
        default:
            break;
        }
        if (is_and) {
            SvPVX(sv)[len] = '\0';
        } else if (rightlen > len) {
            Zarn_sv_catpvn_flags(sv, rc + len, rightlen - len, SV_GMAGIC);
        } else if (leftlen > len) {
            if (sv == left) {
                /* the rest already stands in place in the buffer */
                SvCUR_set(sv, leftlen);
                SvPVX(sv)[leftlen] = '\0';
            } else {
                Zarn_sv_catpvn_flags(sv, lc + len, leftlen - len, SV_GMAGIC);
            }
        } else {
            SvPVX(sv)[len] = '\0';
        }
    }
    if (ZN_tainting && ZN_tainted)
        Zarn_sv_magic(sv, NULL, 't', NULL, 0);
}

static inline __attribute__((always_inline)) OP *S_bitop_pp(int slot)
{
    if (S_amagic_bin(slot, 0))
        return NORMAL;
    SV **sp = ZN_stack_sp;
    SV *const right = TOPs;
    SV *const left = TOPm1s;
    SV *const targ = S_bin_target(left);
    const I32 type = ZN_op->op_type;
    if (SvGMAGICAL(left))
        Zarn_mg_get(left);
    if (SvGMAGICAL(right))
        Zarn_mg_get(right);
    if (S_NUMERIC(left) || S_NUMERIC(right)) {
        const bool useleft = type == OP_BIT_AND || S_use_left(left);
        if (ZN_op->op_private & HINT_INTEGER) {
            const IV l = useleft ? S_iv_nomg(left) : 0;
            const IV r = S_iv_nomg(right);
            S_setiv(targ, (IV)S_bitop(type, (UV)l, (UV)r));
        } else {
            const UV l = useleft ? S_uv_nomg(left) : 0;
            const UV r = S_uv_nomg(right);
            S_setuv(targ, S_bitop(type, l, r));
        }
    } else {
        Zarn_do_vop(type, targ, left, right);
    }
    S_SET_BIN_RESULT(targ);
    return NORMAL;
}

OP *Zarn_pp_bit_and(void)
{
    return S_bitop_pp(ZN_band_amg);
}

OP *Zarn_pp_bit_or(void)
{
    return S_bitop_pp(ZN_op->op_type == OP_BIT_OR ? ZN_bor_amg : ZN_bxor_amg);
}

OP *Zarn_pp_bit_xor(void)
{
    return Zarn_pp_bit_or();
}

OP *Zarn_pp_complement(void)
{
    if (S_amagic_un(ZN_compl_amg, 0))
        return NORMAL;
    SV **sp = ZN_stack_sp;
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    SV *const v = TOPs;
    if (SvGMAGICAL(v))
        Zarn_mg_get(v);
    if (S_NUMERIC(v)) {
        if (ZN_op->op_private & HINT_INTEGER)
            S_setiv(targ, ~S_iv_nomg(v));
        else
            S_setuv(targ, ~S_uv_nomg(v));
    } else {
        STRLEN len;
        (void)S_read_pv(v, &len);
        Zarn_sv_setsv_flags(targ, v, SV_SHARE_KEYS | SV_SHARE_OTHER);
        U8 *s = (U8 *)S_force_pv(targ, &len);
        if (!SvUTF8(targ)) {
            for (STRLEN i = 0; i < len; i++)
                s[i] = (U8)~s[i];
        } else {
            const U8 *p = s, *const end = s + len;
            STRLEN need = 0, chars = 0;
            bool wide = FALSE;
            while (p < end) {
                UV c;
                p += S_next_cp(p, end, &c);
                need += UNISKIP((UV)~c);
                chars++;
                if (c > 0xff)
                    wide = TRUE;
            }
            if (wide) {
                U8 *buf = (U8 *)Zarn_safesysmalloc(need + 1 + UTF8_MAXBYTES);
                U8 *d = buf;
                for (p = s; p < end;) {
                    UV c;
                    p += S_next_cp(p, end, &c);
                    d = Zarn_uvchr_to_utf8_flags(d, (UV)~c, 0xF);
                }
                *d = '\0';
                Zarn_sv_usepvn_flags(targ, (char *)buf, (STRLEN)(d - buf), SV_HAS_TRAILING_NUL);
                SvUTF8_on(targ);
            } else {
                U8 *buf = (U8 *)Zarn_safesysmalloc(chars + 1);
                U8 *d = buf;
                for (p = s; p < end;) {
                    UV c;
                    p += S_next_cp(p, end, &c);
                    *d++ = (U8)~c;
                }
                *d = '\0';
                Zarn_sv_usepvn_flags(targ, (char *)buf, chars, SV_HAS_TRAILING_NUL);
                SvUTF8_off(targ);
            }
        }
    }
    S_setmagic(targ);
    SETs(targ);
    return NORMAL;
}

/* ---- math functions ---- */

OP *Zarn_pp_atan2(void)
{
    if (S_amagic_bin(ZN_atan2_amg, 0))
        return NORMAL;
    SV **sp = ZN_stack_sp;
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    const NV x = S_nv(TOPs);
    const NV y = S_nv(TOPm1s);
    S_setnv(targ, atan2(y, x));
    S_SET_BIN_RESULT(targ);
    return NORMAL;
}

OP *Zarn_pp_sin(void)
{
    const I32 type = ZN_op->op_type;
    const int slot = type == OP_COS ? ZN_cos_amg : type == OP_EXP ? ZN_exp_amg
                   : type == OP_LOG ? ZN_log_amg : type == OP_SQRT ? ZN_sqrt_amg : ZN_sin_amg;
    if (S_amagic_un(slot, 0))
        return NORMAL;
    SV **sp = ZN_stack_sp;
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    const NV value = S_nv(TOPs);
    /* a NaN passes both domain checks */
    if ((type == OP_LOG && value <= 0.0) || (type == OP_SQRT && value < 0.0)) {
        Zarn_set_numeric_standard();
        Zarn_die("Can't take %s of %g", type == OP_LOG ? "log" : "sqrt", value);
    }
    NV result;
    switch (type) {
    case OP_COS:  result = cos(value); break;
    case OP_EXP:  result = exp(value); break;
    case OP_LOG:  result = log(value); break;
    case OP_SQRT: result = sqrt(value); break;
    default:      result = sin(value); break;
    }
    S_setnv(targ, result);
    S_setmagic(targ);
    SETs(targ);
    return NORMAL;
}

OP *Zarn_pp_cos(void) { return Zarn_pp_sin(); }
OP *Zarn_pp_exp(void) { return Zarn_pp_sin(); }
OP *Zarn_pp_log(void) { return Zarn_pp_sin(); }
OP *Zarn_pp_sqrt(void) { return Zarn_pp_sin(); }

OP *Zarn_pp_rand(void)
{
    SV **sp = ZN_stack_sp;
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    const bool has_arg = (ZN_op->op_private & 15) != 0;
    NV range = has_arg ? S_nv(TOPs) : 1.0;
    if (range == 0.0)
        range = 1.0;
    if (!ZN_srand_called) {
        srand48((long)Zarn_seed());
        ZN_srand_called = TRUE;
    }
    S_setnv(targ, range * drand48());
    S_setmagic(targ);
    if (has_arg) {
        SETs(targ);
    } else {
        EXTEND(sp, 1);
        PUSHs(targ);
    }
    ZN_stack_sp = sp;
    return NORMAL;
}

OP *Zarn_pp_srand(void)
{
    SV **sp = ZN_stack_sp;
    const bool has_arg = (ZN_op->op_private & 15) != 0;
    const UV seed = has_arg ? S_uv(TOPs) : (UV)Zarn_seed();
    srand48((long)seed);
    ZN_srand_called = TRUE;
    if (has_arg) {
        SETs(&ZN_sv_yes);
    } else {
        EXTEND(sp, 1);
        PUSHs(&ZN_sv_yes);
    }
    ZN_stack_sp = sp;
    return NORMAL;
}

OP *Zarn_pp_int(void)
{
    if (S_amagic_un(ZN_int_amg, 0))
        return NORMAL;
    SV **sp = ZN_stack_sp;
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    SV *const v = S_2num(TOPs);
    const IV iv = S_iv(v);
    if (!S_defined(v)) {
        S_setuv(targ, 0);
    } else if (SvIOK(v)) {
        if (SvIsUV(v))
            S_setuv(targ, SvUVX(v));
        else
            S_setiv(targ, iv);
    } else {
        const NV d = S_nv(v);
        if (d >= 0.0) {
            if (d < 4294967295.5)
                S_setuv(targ, Zarn_cast_uv(d));
            else
                S_setnv(targ, floor(d));
        } else {
            if (d > -2147483648.5)
                S_setiv(targ, Zarn_cast_iv(d));
            else
                S_setnv(targ, ceil(d));
        }
    }
    S_setmagic(targ);
    SETs(targ);
    return NORMAL;
}

OP *Zarn_pp_abs(void)
{
    if (S_amagic_un(ZN_abs_amg, 0))
        return NORMAL;
    SV **sp = ZN_stack_sp;
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    SV *const v = S_2num(TOPs);
    const IV iv = S_iv(v);
    if (!S_defined(v)) {
        S_setuv(targ, 0);
    } else if (SvIOK(v)) {
        if (SvIsUV(v))
            S_setuv(targ, SvUVX(v));
        else if (iv >= 0)
            S_setiv(targ, iv);
        else if (iv == IV_MIN)
            S_setuv(targ, S_IV_MIN_MAG);
        else
            S_setiv(targ, -iv);
    } else {
        const NV d = S_nv(v);
        S_setnv(targ, d < 0.0 ? -d : d);
    }
    S_setmagic(targ);
    SETs(targ);
    return NORMAL;
}

OP *Zarn_pp_oct(void)
{
    SV **sp = ZN_stack_sp;
    SV *const targ = ZN_curpad[ZN_op->op_targ];
    SV *const sv = TOPs;
    STRLEN len;
    const char *tmps = SvPOK(sv) ? (len = SvCUR(sv), SvPVX(sv))
                                 : Zarn_sv_2pv_flags(sv, &len, SV_GMAGIC);
    if (SvUTF8(sv) && !Zarn_in_bytes_scope()) {
        SV *const copy = Zarn_sv_2mortal(Zarn_newSVsv(sv));
        SvUTF8_on(copy);
        Zarn_sv_utf8_downgrade(copy, FALSE);
        tmps = SvPV_nomg(copy, len);
    }
    I32 flags = SCAN_UNDERSCORES;
    NV result_nv = 0.0;
    UV result_uv;
    if (ZN_op->op_type == OP_HEX) {
        result_uv = Zarn_grok_hex(tmps, &len, &flags, &result_nv);
    } else {
        while (len && *tmps && (*tmps == ' ' || *tmps == '\t' || *tmps == '\n'
                                || *tmps == '\f' || *tmps == '\r')) {
            tmps++;
            len--;
        }
        if (len && *tmps == '0') {
            tmps++;
            len--;
        }
        if (len && *tmps == 'x')
            result_uv = Zarn_grok_hex(tmps, &len, &flags, &result_nv);
        else if (len && *tmps == 'b')
            result_uv = Zarn_grok_bin(tmps, &len, &flags, &result_nv);
        else
            result_uv = Zarn_grok_oct(tmps, &len, &flags, &result_nv);
    }
    if (flags & SCAN_ABOVE_UV_MAX)
        S_setnv(targ, result_nv);
    else
        S_setuv(targ, result_uv);
    S_setmagic(targ);
    SETs(targ);
    return NORMAL;
}

OP *Zarn_pp_hex(void)
{
    return Zarn_pp_oct();
}

ZN_END_EXTERN_C
