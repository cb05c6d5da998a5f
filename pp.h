/* pp.h: what the run functions of the ops share beyond the stack macros
 * of scope.h: the pad target, typed pushes, the call context and the
 * overload step.
 */
#ifndef ZARN_PP_H
#define ZARN_PP_H

ZN_START_EXTERN_C

#define dTARGET SV *targ = ZN_curpad[ZN_op->op_targ]
#define dTARG   SV *targ
#define GETTARGET (targ = ZN_curpad[ZN_op->op_targ])

/* the target of a two-operand op: the left operand for an assignment
 * operator, else the op's pad slot */
#define dATARGET SV *targ = (ZN_op->op_flags & OPf_STACKED) ? sp[-1] : ZN_curpad[ZN_op->op_targ]

#ifndef SvSETMAGIC
#  define SvSETMAGIC(sv) ((void)(SvSMAGICAL(sv) && Zarn_mg_set(sv)))
#endif

#define SETTARG   do { SvSETMAGIC(targ); SETs(targ); } while (0)
#define PUSHTARG  do { SvSETMAGIC(targ); PUSHs(targ); } while (0)
#define XPUSHTARG do { SvSETMAGIC(targ); XPUSHs(targ); } while (0)

#define SETi(i)  do { Zarn_sv_setiv(targ, (IV)(i)); SETTARG; } while (0)
#define SETu(u)  do { Zarn_sv_setuv(targ, (UV)(u)); SETTARG; } while (0)
#define SETn(n)  do { Zarn_sv_setnv(targ, (NV)(n)); SETTARG; } while (0)
#define SETp(p, l) do { Zarn_sv_setpvn(targ, (p), (l)); SETTARG; } while (0)
#define PUSHi(i) do { Zarn_sv_setiv(targ, (IV)(i)); PUSHTARG; } while (0)
#define PUSHu(u) do { Zarn_sv_setuv(targ, (UV)(u)); PUSHTARG; } while (0)
#define PUSHn(n) do { Zarn_sv_setnv(targ, (NV)(n)); PUSHTARG; } while (0)
#define PUSHp(p, l) do { Zarn_sv_setpvn(targ, (p), (l)); PUSHTARG; } while (0)
#define XPUSHi(i) do { EXTEND(sp, 1); PUSHi(i); } while (0)
#define XPUSHu(u) do { EXTEND(sp, 1); PUSHu(u); } while (0)
#define XPUSHn(n) do { EXTEND(sp, 1); PUSHn(n); } while (0)
#define XPUSHp(p, l) do { EXTEND(sp, 1); PUSHp(p, l); } while (0)
#define mPUSHi(i) PUSHs(Zarn_sv_2mortal(Zarn_newSViv((IV)(i))))
#define mXPUSHi(i) XPUSHs(Zarn_sv_2mortal(Zarn_newSViv((IV)(i))))

#define PUSHyes  PUSHs(&ZN_sv_yes)
#define PUSHno   PUSHs(&ZN_sv_no)
#define SETyes   SETs(&ZN_sv_yes)
#define SETno    SETs(&ZN_sv_no)
#define boolSV(b) ((b) ? &ZN_sv_yes : &ZN_sv_no)

/* The call context of the current op: its own want bits, else the
 * innermost sub's (Zarn_block_gimme). */
#define GIMME_V  ((ZN_op->op_flags & OPf_WANT)                           \
                  ? (I32)(ZN_op->op_flags & OPf_WANT) : Zarn_block_gimme())
#define GIMME    ((ZN_op->op_flags & OPf_WANT)                           \
                  ? (I32)(ZN_op->op_flags & OPf_WANT) : Zarn_dowantarray())

/* The die engine: unwinds to the innermost eval, or ends the program. */
OP *Zarn_die_where(SV *msv);

I32 Zarn_block_gimme(void);
I32 Zarn_dowantarray(void);
I32 Zarn_is_lvalue_sub(void);

/* Overload slots, numbered as in ZN_AMG_names. */
enum {
    ZN_to_sv_amg = 1, ZN_to_av_amg = 2, ZN_to_hv_amg = 3, ZN_to_gv_amg = 4, ZN_to_cv_amg = 5,
    ZN_not_amg = 11, ZN_abs_amg = 13, ZN_neg_amg = 14, ZN_iter_amg = 15, ZN_int_amg = 16,
    ZN_lt_amg = 17, ZN_le_amg = 18, ZN_gt_amg = 19, ZN_ge_amg = 20, ZN_eq_amg = 21, ZN_ne_amg = 22,
    ZN_slt_amg = 23, ZN_sle_amg = 24, ZN_sgt_amg = 25, ZN_sge_amg = 26, ZN_seq_amg = 27, ZN_sne_amg = 28,
    ZN_add_amg = 30, ZN_subtr_amg = 32, ZN_mult_amg = 34, ZN_div_amg = 36, ZN_modulo_amg = 38,
    ZN_pow_amg = 40, ZN_lshift_amg = 42, ZN_rshift_amg = 44, ZN_band_amg = 46, ZN_bor_amg = 48,
    ZN_bxor_amg = 50, ZN_ncmp_amg = 52, ZN_scmp_amg = 53, ZN_compl_amg = 54,
    ZN_atan2_amg = 55, ZN_cos_amg = 56, ZN_sin_amg = 57, ZN_exp_amg = 58, ZN_log_amg = 59,
    ZN_sqrt_amg = 60, ZN_repeat_amg = 61, ZN_concat_amg = 63, ZN_smart_amg = 65
};
#define AMGf_noright  1
#define AMGf_noleft   2
#define AMGf_assign   4
#define AMGf_unary    8

/* the overloaded method for slot METHOD, or NULL (amagic.cpp) */
SV *Zarn_amagic_call(SV *left, SV *right, int method, int flags);

/* The two-operand overload step on the top two stack values: true when an
 * overloaded method gave the result, which then replaces them (assigned to
 * the target for an assignment form or a PADMY target). */
bool Zarn_try_amagic_bin(int slot, int flags);
/* The one-operand form on the top value. */
bool Zarn_try_amagic_un(int slot, int flags);

/* Services of the data ops other areas call. */
void Zarn_vivify_ref(SV *sv, U32 to_what);
GV *Zarn_softref2xv(SV *sv, const char *what, svtype type, SV ***spp);
OP *Zarn_do_kv(void);

/* The sort engine. */
typedef I32 (*SVCOMPARE_t)(SV *, SV *);
#define SORT_FLAG_DESCENDING 1
#define SORT_FLAG_STABLE     2
#define SORT_FLAG_QUICKSORT  4
void Zarn_sortsv(SV **array, size_t nmemb, SVCOMPARE_t cmp);
void Zarn_sortsv_flags(SV **array, size_t nmemb, SVCOMPARE_t cmp, U32 flags);
extern SVCOMPARE_t ZN_sort_RealCmp;
extern OP *ZN_sortcop;          /* first op of the comparison, or the native sub */
extern GV *ZN_firstgv, *ZN_secondgv;
extern HV *ZN_sortstash;

/* the pattern op of the last successful match in scope */
extern PMOP *ZN_curpm;
/* the characters a format's ^ field may break after ($:) */
extern const char *ZN_chopset;
/* embedded-code groups a run-time pattern may hold (set by the pattern ops) */
extern I32 ZN_reginterp_cnt;
/* list assignment and push delay the setters of some magic variables */
extern U16 ZN_delaymagic;
#define DM_UID    0x003
#define DM_RUID   0x001
#define DM_EUID   0x002
#define DM_GID    0x030
#define DM_RGID   0x010
#define DM_EGID   0x020
#define DM_ARRAY  0x004
#define DM_DELAY  0x100
/* srand has been called, explicitly or by the first rand */
extern bool ZN_srand_called;

ZN_END_EXTERN_C

#endif /* ZARN_PP_H */
