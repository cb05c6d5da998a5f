/* pp_sub.cpp: sub calls, returns and method calls. */
#include "zarn.h"
#include "op_int.h"
#include "cx.h"
#include "mro.h"

ZN_START_EXTERN_C


#define EXTEND_MORTAL(n) do {                                           \
        if (ZN_tmps_ix + (I32)(n) >= ZN_tmps_max)                       \
            Zarn_tmps_grow((I32)(n));                                   \
    } while (0)

/* the statement a native sub called through the debugger reports */
COP *ZN_curcopdb;

void Zarn_sub_crush_depth(CV *cv)
{
    if (CvANON(cv) || !CvGV(cv)) {
        Zarn_warner(packWARN(WARN_RECURSION), "Deep recursion on anonymous subroutine");
    } else {
        SV *const tmp = Zarn_sv_2mortal(Zarn_newSV(0));
        Zarn_gv_efullname4(tmp, CvGV(cv), NULL, TRUE);
        Zarn_warner(packWARN(WARN_RECURSION), "Deep recursion on subroutine \"%-p\"", tmp);
    }
}

static ZN_NORETURN void S_undefined_sub(GV *gv)
{
    SV *const tmp = Zarn_sv_2mortal(Zarn_newSV(0));
    Zarn_gv_efullname4(tmp, gv, NULL, TRUE);
    Zarn_die("Undefined subroutine &%-p called", tmp);
}

/* A code value from a reference, following overloaded dereference. */
static CV *S_deref_cv(SV *sv)
{
    while (SvAMAGIC(sv)) {
        SV *const tmp = Zarn_amagic_call(sv, &ZN_sv_undef, ZN_to_cv_amg, 9);
        if (!tmp)
            break;
        if (!SvROK(tmp))
            Zarn_croak("Overloaded dereference did not return a reference");
        if (tmp == sv || SvRV(tmp) == SvRV(sv))
            break;
        sv = tmp;
    }
    SV *const rv = SvRV(sv);
    if (!rv || SvTYPE(rv) != SVt_PVCV)
        Zarn_die("Not a CODE reference");
    return (CV *)rv;
}

/* Resolves a sub without a body: a replaced stub, else AUTOLOAD.  Dies
 * when neither gives one. */
static CV *S_resolve_body(CV *cv, GV *gv)
{
    for (;;) {
        if (cv) {
            if (CvROOT(cv))
                return cv;
            if (CvANON(cv) || !(gv = CvGV(cv)))
                Zarn_die("Undefined subroutine called");
            if (GvCV(gv) && GvCV(gv) != cv) {
                cv = GvCV(gv);
                continue;
            }
        }
        GV *const autogv = Zarn_gv_autoload4(GvSTASH(gv), GvNAME(gv), GvNAMELEN(gv), FALSE);
        if (!autogv)
            S_undefined_sub(gv);
        cv = GvCV(autogv);
        if (!cv)
            Zarn_die("Not a CODE reference");
    }
}

static OP *S_pp_shift_to_lexical(void);
static OP *S_pp_return_one(void);
static OP *S_pp_mark_none(void);
static inline void S_intro_copy(SV *dstr, SV *sstr, bool bare);
static inline void S_shift_copy(SV *t, SV *sv, bool tainting);
ZN_END_EXTERN_C
template <int N> static OP *S_pp_args_to_scalars(void);
static inline OP *S_shift_into(OP *gvop, AV *av);

/* A call into a sub with a body, once its scope is open: the frame,
 * the pad of the new depth and @_.  The call's frame and save entries
 * are written once each, from locals: stores through the stacks would
 * make the compiler reload the op, the sub's body and its depth after
 * each one.  SHIFT: a body starting `my $x = shift;` takes its value
 * here. */
template <bool SHIFT = false>
static inline __attribute__((always_inline)) OP *S_enter_body(OP *op, CV *cv, SV **sp, I32 gimme,
                                                              bool hasargs, bool open_scope = false,
                                                              SV **given_mark = NULL)
{
    /* the mark popped by hand: its index is the frame's stack floor; a
     * call whose argument count is fixed was given it and pushed none */
    I32 *markp;
    I32 markix;
    SV **mark;
    if (given_mark) {
        markp = ZN_markstack_ptr;
        mark = given_mark;
        markix = (I32)(mark - ZN_stack_base);
    } else {
        markp = ZN_markstack_ptr - 1;
        markix = markp[1];
        ZN_markstack_ptr = markp;
        mark = ZN_stack_base + markix;
    }
    /* open_scope: the call's scope and temporaries' floor are opened here,
     * their save entries written with the frame's below in one go */
    I32 scopeix = ZN_scopestack_ix;
    if (open_scope) {
        if (scopeix == ZN_scopestack_max) {
            Zarn_push_scope();
            scopeix = ZN_scopestack_ix;
        } else {
            ZN_scopestack[scopeix++] = ZN_savestack_ix;
            ZN_scopestack_ix = scopeix;
        }
    }
    const I32 items = (I32)(sp - mark);
    XPVCV *const body = (XPVCV *)SvANY(cv);
    PADLIST *const padlist = body->xcv_padlist;
    const I32 olddepth = body->xiv_u.xivu_i32;
    STACKINFO *const si = ZN_curstackinfo;
    I32 cxix = si->si_cxix;
    if (cxix < si->si_cxmax)
        si->si_cxix = ++cxix;
    else
        si->si_cxix = cxix = Zarn_cxinc();
    CONTEXT *const cx = &si->si_cxstack[cxix];
    cx->cx_type = hasargs ? CXt_SUB | CXp_HASARGS : CXt_SUB;
    cx->blk_gimme = (U8)gimme;
    cx->blk_u16 = (U16)(op->op_private & (OPpLVAL_INTRO | OPpENTERSUB_INARGS));
    cx->blk_oldsp = markix;
    cx->blk_oldcop = ZN_curcop;
    cx->blk_oldmarksp = (I32)(markp - ZN_markstack);
    cx->blk_oldscopesp = scopeix;
    cx->blk_oldpm = ZN_curpm;
    cx->blk_sub.retop = op->op_next;
    cx->blk_sub.cv = cv;
    cx->blk_sub.olddepth = olddepth;
    SV **const oldcurpad = ZN_curpad;
    cx->blk_sub.rettarg = gimme == G_SCALAR && (op->op_private & OPpENTERSUB_HASTARG) && op->op_targ
                          && oldcurpad ? oldcurpad[op->op_targ] : NULL;
    cx->blk_sub.hasargs = hasargs;
    const I32 depth = olddepth + 1;
    body->xiv_u.xivu_i32 = depth;
    /* a depth reached before keeps its pad */
    /* with the scope opened here, no temporary is made before the body's
     * first statement unless a new pad, a cleared @_ or a warning makes one */
    bool no_tmps = open_scope;
    if (depth >= 2 && depth > AvFILLp(padlist)) {
        Zarn_pad_push(padlist, depth);
        no_tmps = false;
    }
    {
        SSCHECK(open_scope ? 7 : 4);
        ANY *ss = ZN_savestack + ZN_savestack_ix;
        if (open_scope) {
            ss[0].any_i32 = ZN_tmps_floor;
            ss[1].any_ptr = &ZN_tmps_floor;
            ss[2].any_i32 = SAVEt_INT;
            ss += 3;
            ZN_tmps_floor = ZN_tmps_ix;
        }
        if (!olddepth) {
            /* one for the scope, one for call_frame_release */
            SvREFCNT(cv) += 2;
            ss[0].any_ptr = (void *)cv;
            ss[1].any_i32 = SAVEt_FREESV;
            ss += 2;
        }
        ss[0].any_ptr = ZN_comppad;
        ss[1].any_i32 = SAVEt_COMPPAD;
        ZN_savestack_ix = (I32)(ss + 2 - ZN_savestack);
    }
    PAD *const pad = (PAD *)AvARRAY(padlist)[depth];
    SV **const curpad = AvARRAY(pad);
    ZN_comppad = pad;
    ZN_curpad = curpad;
    if (hasargs) {
        AV *av = (AV *)curpad[0];
        if (!av) {
            /* a body compiled without an @_ slot still gets one */
            av = Zarn_newAV();
            AvREIFY_only(av);
            curpad[0] = (SV *)av;
        }
        if (AvREAL(av)) {
            Zarn_av_clear(av);
            AvREIFY_only(av);
            no_tmps = false;
        }
        GP *const defgp = GvGP(ZN_defgv);
        cx->blk_sub.savearray = defgp->gp_av;
        defgp->gp_av = av;
        SvREFCNT_inc_simple_void_NN((SV *)av);
        cx->blk_sub.argarray = av;
        cx->blk_sub.oldcomppad = pad;
        S_fill_argarray(av, mark, items);
    } else {
        cx->blk_sub.savearray = NULL;
        cx->blk_sub.argarray = NULL;
        cx->blk_sub.oldcomppad = NULL;
    }
    if (depth == 100 && ckWARN(WARN_RECURSION)
        && !((ZN_zarndb & 1) && ZN_DBsub && GvGP(ZN_DBsub) && cv == GvCV(ZN_DBsub))) {
        Zarn_sub_crush_depth(cv);
        no_tmps = false;
    }
    OP *const start = CvSTART(cv);
    /* the body's first statement starts here, as its op would: the
     * stack at the frame's floor, no temporaries to free yet */
    if (start->op_ppaddr == Zarn_pp_nextstate
        && (no_tmps || ZN_tmps_ix <= ZN_tmps_floor)) {
        ZN_stack_sp = mark;
        ZN_tainted = FALSE;
        ZN_curcop = (COP *)start;
        /* a body that starts by taking its arguments takes them in this
         * step (a pending signal waits for the next) */
        OP *const first = start->op_next;
        OP *(*const run)(void) = first->op_ppaddr;
        if (run == S_pp_shift_to_lexical) {
            ZN_op = first;
            /* @_ as just filled: its runner would look it up again */
            if (SHIFT && hasargs)
                return S_shift_into(first, cx->blk_sub.argarray);
            return run();
        }
        if (run == S_pp_args_to_scalars<1> || run == S_pp_args_to_scalars<2>
            || run == S_pp_args_to_scalars<3>) {
            ZN_op = first;
            return run();
        }
        return first;
    }
    ZN_stack_sp = sp;
    return start;
}

ZN_START_EXTERN_C
static inline void S_leave_call_scope(void);

/* A call of a native sub, once its scope is open: the sub takes its
 * arguments from the stack and leaves its results there. */
static inline __attribute__((always_inline)) OP *S_enter_native(CV *cv, SV **sp, I32 gimme,
                                                                bool hasargs)
{
    I32 markix = TOPMARK;
    if (!hasargs) {
        /* &name; hands the native sub the current @_ */
        AV *const av = GvAV(ZN_defgv);
        if (av) {
            const I32 items = (I32)AvFILLp(av) + 1;
            if (items > 0) {
                EXTEND(sp, items);
                Copy(AvARRAY(av), sp + 1, items, SV *);
                sp += items;
            }
        }
    }
    PUTBACK;
    if (ZN_curcopdb) {
        SAVEVPTR(ZN_curcop);
        ZN_curcop = ZN_curcopdb;
        ZN_curcopdb = NULL;
    }
    CvXSUB(cv)(cv);
    if (gimme == G_SCALAR && ++markix != (I32)(ZN_stack_sp - ZN_stack_base)) {
        if (markix > (I32)(ZN_stack_sp - ZN_stack_base))
            ZN_stack_base[markix] = &ZN_sv_undef;
        else
            ZN_stack_base[markix] = *ZN_stack_sp;
        ZN_stack_sp = ZN_stack_base + markix;
    }
    S_leave_call_scope();
    return NORMAL;
}


OP *Zarn_pp_entersub(void)
{
    dSP;
    GV *gv = NULL;
    CV *cv = NULL;
    const bool hasargs = (ZN_op->op_flags & OPf_STACKED) != 0;
    SV *sv = POPs;

    if (!sv)
        Zarn_die("Not a CODE reference");
    switch (SvTYPE(sv)) {
    case SVt_PVGV:
        if (!isGV_with_GP(sv))
            Zarn_die("Not a CODE reference");
        gv = (GV *)sv;
        cv = GvCVGEN(gv) ? NULL : GvCV(gv);
        if (!cv) {
            HV *stash;
            cv = Zarn_sv_2cv(sv, &stash, &gv, 0);
        }
        break;
    case SVt_PVAV:
    case SVt_PVHV:
        Zarn_die("Not a CODE reference");
    case SVt_PVCV:
        cv = (CV *)sv;
        break;
    default:
        if (SvROK(sv)) {
            cv = S_deref_cv(sv);
            break;
        }
        if (sv == &ZN_sv_yes) {
            /* what an import that was not found leaves behind */
            if (hasargs)
                sp = ZN_stack_base + POPMARK;
            RETURN;
        }
        {
            const char *sym = NULL;
            STRLEN len = 0;
            if (SvGMAGICAL(sv)) {
                Zarn_mg_get(sv);
                if (SvROK(sv)) {
                    cv = S_deref_cv(sv);
                    break;
                }
                if (SvPOKp(sv)) {
                    sym = SvPVX(sv);
                    len = SvCUR(sv);
                }
            } else if (SvOK(sv)) {
                sym = SvPV_nomg(sv, len);
            }
            if (!sym)
                Zarn_die("Can't use an undefined value as %s reference", "a subroutine");
            if (ZN_op->op_private & 0x02)
                Zarn_die("Can't use string (\"%.32s\"%s) as a subroutine ref while \"strict refs\" in use",
                         sym, len > 32 ? "..." : "");
            cv = Zarn_get_cvn_flags(sym, len, 1 | (SvUTF8(sv) ? SVf_UTF8 : 0));
        }
        break;
    }

    ENTER;
    SAVETMPS;
    if (!cv && !gv)
        Zarn_die("Not a CODE reference");
    if (!cv || !CvROOT(cv))
        cv = S_resolve_body(cv, gv);

    const I32 gimme = OP_WANT(ZN_op) ? OP_WANT(ZN_op) : Zarn_block_gimme();

    if ((ZN_op->op_private & OPpENTERSUB_DB) && ZN_DBsub && GvGP(ZN_DBsub)
        && GvCV(ZN_DBsub) && !CvNODEBUG(cv)) {
        Zarn_get_db_sub(&sv, cv);
        if (CvISXSUB(cv))
            ZN_curcopdb = ZN_curcop;
        CV *hook = NULL;
        if (CvLVALUE(cv)) {
            GV *const lsub = Zarn_gv_fetchpvn_flags("DB::lsub", 8, 2, SVt_PVCV);
            if (lsub && GvGP(lsub))
                hook = GvCV(lsub);
        }
        if (!hook)
            hook = GvCV(ZN_DBsub);
        if (!hook || (!CvISXSUB(hook) && !CvSTART(hook)))
            Zarn_die("No DB::sub routine defined");
        cv = hook;
    }

    if (CvISXSUB(cv))
        return S_enter_native(cv, sp, gimme, hasargs);

    return S_enter_body(ZN_op, cv, sp, gimme, hasargs);
}

/* The argument count of a body the compiler marked as a leaf
 * (Zarn_mark_leaf_body), kept in its argument runner; 0 for any other */
static inline int S_leaf_args(CV *cv)
{
    return CvSTART(cv)->op_next->op_spare >> 1;
}

static __attribute__((noinline, regparm(2))) OP *S_leaf_call_marked(OP *op, CV *cv);

/* Enters the call `op` of a sub its lookup op found and checked (a body
 * or a native sub, no debugger hook): the sub is never pushed, as the
 * call would pop it at once. */
static inline __attribute__((always_inline)) OP *S_enter_looked_up(OP *op, CV *cv, bool scalar_copy = false,
                                                                   SV **given_mark = NULL,
                                                                   bool void_copy = false)
{
    ZN_op = op;
    const U8 flags = op->op_flags;
    if (scalar_copy && !given_mark && !CvISXSUB(cv) && !CvDEPTH(cv) && S_leaf_args(cv)
        && ((flags & (OPf_WANT | OPf_STACKED)) == (OPf_WANT_SCALAR | OPf_STACKED)
            || (flags & (OPf_WANT | OPf_STACKED)) == (OPf_WANT_LIST | OPf_STACKED))) {
        OP *const next = S_leaf_call_marked(op, cv);
        if (next)
            return next;
    }
    if (scalar_copy && !CvISXSUB(cv)
        && (flags & (OPf_WANT | OPf_STACKED)) == (OPf_WANT_SCALAR | OPf_STACKED)) {
        /* the commonest call, `f(...)` for its value: a copy of the entry
         * with the context and @_ known */
        return S_enter_body(op, cv, ZN_stack_sp, G_SCALAR, true, true, given_mark);
    }
    if (given_mark)
        PUSHMARK(given_mark);
    if (void_copy && !CvISXSUB(cv)
        && (flags & (OPf_WANT | OPf_STACKED)) == (OPf_WANT_VOID | OPf_STACKED))
        return S_enter_body(op, cv, ZN_stack_sp, G_VOID, true, true);
    const I32 gimme = (flags & OPf_WANT) ? (flags & OPf_WANT) : Zarn_block_gimme();
    const bool hasargs = (flags & OPf_STACKED) != 0;
    if (CvISXSUB(cv)) {
        ENTER;
        SAVETMPS;
        return S_enter_native(cv, ZN_stack_sp, gimme, hasargs);
    }
    return S_enter_body(op, cv, ZN_stack_sp, gimme, hasargs, true);
}

/* The glob op of `name(...)` runs the call itself when the glob holds a
 * sub with a body or a native sub and nothing (a debugger hook, a stub to
 * resolve, a cache entry to check) needs the general entry: the glob is
 * never pushed, as the call would pop it at once. */
static OP *S_pp_gv_entersub(void)
{
    OP *const op = ZN_op->op_next;
    GV *const gv = cGVOP_gv;
    CV *cv;
    if (op->op_ppaddr != Zarn_pp_entersub || SvTYPE(gv) != SVt_PVGV || !isGV_with_GP(gv)
        || GvCVGEN(gv) || !(cv = GvCV(gv)) || !CvROOT(cv) || (op->op_private & OPpENTERSUB_DB))
        return Zarn_pp_gv();
    return S_enter_looked_up(op, cv, true);
}

/* A call for a list whose mark is given, out of line: beside the scalar
 * entry it would cost that one more than it saves. */
static __attribute__((noinline, regparm(3))) OP *S_enter_list_call(OP *op, CV *cv, SV **mark)
{
    ZN_op = op;
    return S_enter_body(op, cv, ZN_stack_sp, G_ARRAY, true, true, mark);
}

ZN_END_EXTERN_C
template <int N, bool LIST>
static __attribute__((noinline, regparm(3))) OP *S_leaf_call(OP *op, CV *cv, OP *first);

/* A leaf body taking N arguments, not running: see S_leaf_call. */
template <int N> static inline bool S_leaf_ready(CV *cv)
{
    return !CvDEPTH(cv) && S_leaf_args(cv) == N;
}

/* A leaf's first lexical, from its argument runner: that of
 * `my $x = shift;` (shift) or of `my (...) = @_;` */
static inline OP *S_leaf_first_target(OP *first, bool shift)
{
    OP *const afterlist = first->op_next->op_next->op_next;
    return shift ? afterlist : afterlist->op_next;
}

/* The same for a call of N arguments each giving one value: its mark
 * was never pushed, it is N below the stack's top. */
template <int N>
static OP *S_pp_gv_entersub_n(void)
{
    OP *const op = ZN_op->op_next;
    GV *const gv = cGVOP_gv;
    CV *cv;
    if (op->op_ppaddr != Zarn_pp_entersub || SvTYPE(gv) != SVt_PVGV || !isGV_with_GP(gv)
        || GvCVGEN(gv) || !(cv = GvCV(gv)) || !CvROOT(cv) || (op->op_private & OPpENTERSUB_DB)) {
        PUSHMARK(ZN_stack_sp - N);
        return Zarn_pp_gv();
    }
    if (!CvISXSUB(cv)) {
        const U8 want = op->op_flags & (OPf_WANT | OPf_STACKED);
        if (want == (OPf_WANT_SCALAR | OPf_STACKED)) {
            if (S_leaf_ready<N>(cv)) {
                OP *const next = S_leaf_call<N, false>(op, cv, CvSTART(cv)->op_next);
                if (next)
                    return next;
            }
            ZN_op = op;
            return S_enter_body<N == 1>(op, cv, ZN_stack_sp, G_SCALAR, true, true, ZN_stack_sp - N);
        }
        if (want == (OPf_WANT_LIST | OPf_STACKED)) {
            if (S_leaf_ready<N>(cv)) {
                OP *const next = S_leaf_call<N, true>(op, cv, CvSTART(cv)->op_next);
                if (next)
                    return next;
            }
            return S_enter_list_call(op, cv, ZN_stack_sp - N);
        }
    }
    return S_enter_looked_up(op, cv, false, ZN_stack_sp - N);
}
ZN_START_EXTERN_C

/* `$code->(...)`, `&$code(...)`: the lexical op runs the call itself
 * when the lexical plainly refers to an unblessed sub with a body or a
 * native sub, as the glob op of a named call does; anything else pushes
 * the lexical. */
static OP *S_pp_padsv_entersub(void)
{
    OP *const op = ZN_op->op_next;
    SV *const sv = ZN_curpad[ZN_op->op_targ];
    const U32 flags = SvFLAGS(sv);
    CV *cv;
    if (op->op_ppaddr != Zarn_pp_entersub || (flags & (SVf_ROK | SVs_GMG)) != SVf_ROK
        || (flags & SVTYPEMASK) > SVt_PVMG || !(cv = (CV *)SvRV(sv)) || SvTYPE(cv) != SVt_PVCV
        || SvOBJECT(cv) || !CvROOT(cv) || (op->op_private & OPpENTERSUB_DB))
        return Zarn_pp_padsv();
    return S_enter_looked_up(op, cv, true);
}

/* sv_2mortal of a value just made */
static inline SV *S_new_mortal(SV *sv)
{
    if (ZN_tmps_ix + 1 >= ZN_tmps_max)
        Zarn_tmps_grow(1);
    ZN_tmps_stack[++ZN_tmps_ix] = sv;
    SvTEMP_on(sv);
    return sv;
}

/* A temporary copy of a returned value.  Most results are plain numbers
 * (a count, a sum, a lexical): those are copied here field by field, as
 * the general copy would, without its dispatch on both types. */
static inline __attribute__((always_inline)) SV *S_result_copy(SV *top)
{
    const U32 flags = SvFLAGS(top);
    if ((flags & (SVTYPEMASK | SVf_IOK)) == (SVt_IV | SVf_IOK)) {
        SV *const sv = Zarn_newSV(0);
        SvANY(sv) = ZN_BODYLESS_IV(sv);
        SvFLAGS(sv) = SVt_IV | SVf_IOK | SVp_IOK | (flags & SVf_IVisUV);
        SvIV_set(sv, SvIVX(top));
        return S_new_mortal(sv);
    }
    if ((flags & (SVTYPEMASK | SVf_NOK)) == (SVt_NV | SVf_NOK)) {
        SV *const sv = Zarn_newSV_type(SVt_NV);
        SvNV_set(sv, SvNVX(top));
        SvFLAGS(sv) |= SVf_NOK | SVp_NOK;
        return S_new_mortal(sv);
    }
    return Zarn_sv_mortalcopy(top);
}

/* A plain number returned in scalar context goes into the calling op's
 * target, as a native sub's result does, instead of a new temporary.
 * Strings and references never do: the target would keep the buffer, or
 * the referent alive, until the op runs again.  Nor does a target some
 * array still holds (an @_ that was kept): that holder keeps the value
 * it saw.  Null when either side is not plain. */
static inline SV *S_number_to_targ(SV *targ, SV *top)
{
    const U32 flags = SvFLAGS(top);
    const U32 tflags = SvFLAGS(targ);
    if (targ == top || SvREFCNT(targ) != 1)
        return NULL;
    if ((flags & (SVTYPEMASK | SVf_IOK)) == (SVt_IV | SVf_IOK)) {
        const U32 rest = tflags & ~(SVs_PADTMP | SVf_IOK | SVp_IOK | SVf_IVisUV);
        if (!(tflags & SVs_PADTMP) || (rest != SVt_IV && rest != SVt_NULL))
            return NULL;
        if (rest == SVt_NULL)
            SvANY(targ) = ZN_BODYLESS_IV(targ);
        /* both bodyless: the values sit in the heads */
        targ->sv_u.svu_iv = top->sv_u.svu_iv;
        SvFLAGS(targ) = SVs_PADTMP | SVt_IV | SVf_IOK | SVp_IOK | (flags & SVf_IVisUV);
        return targ;
    }
    if ((flags & (SVTYPEMASK | SVf_NOK)) == (SVt_NV | SVf_NOK)) {
        const U32 rest = tflags & ~(SVs_PADTMP | SVf_NOK | SVp_NOK);
        if (!(tflags & SVs_PADTMP))
            return NULL;
        if (rest == SVt_NULL) {
            Zarn_sv_upgrade(targ, SVt_NV);
        } else if (rest != SVt_NV) {
            /* an op that read an earlier integral result cached its
             * integer here: the target goes back to a float's body, as a
             * new temporary would have */
            if ((rest & ~(U32)(SVf_IOK | SVp_IOK | SVf_IVisUV)) != SVt_PVNV || targ->sv_u.svu_pv)
                return NULL;
            Zarn_del_body(SVt_PVNV, SvANY(targ));
            SvANY(targ) = Zarn_new_body(SVt_NV);
        }
        SvFLAGS(targ) = SVs_PADTMP | SVt_NV | SVf_NOK | SVp_NOK;
        SvNV_set(targ, SvNVX(top));
        return targ;
    }
    return NULL;
}

/* The scalar result of a sub: a recursive call's pad values are still the
 * outer level's, so they are copied after the temporaries go. */
static inline __attribute__((always_inline)) SV *S_sub_scalar_result(CV *cv, SV *top, SV *targ)
{
    if (CvDEPTH(cv) > 1) {
        SvREFCNT_inc_simple_void_NN(top);
        FREETMPS;
        if (SvTEMP(top))
            return Zarn_sv_2mortal(top);
        SV *copy = targ ? S_number_to_targ(targ, top) : NULL;
        if (!copy)
            copy = S_result_copy(top);
        SvREFCNT_dec(top);
        return copy;
    }
    if (SvTEMP(top))
        return top;
    SV *const copy = targ ? S_number_to_targ(targ, top) : NULL;
    return copy ? copy : S_result_copy(top);
}

/* The ops of a leaf body from p to its return */
static inline __attribute__((always_inline)) OP *S_leaf_run(OP *p)
{
    do {
        ZN_op = p;
        p = p->op_ppaddr();
    } while (p->op_ppaddr != S_pp_return_one && p->op_ppaddr != Zarn_pp_leavesub);
    return p;
}

/* The same where an op may die or warn: null, with the die or warning not
 * made, if one does */
static __attribute__((noinline)) OP *S_leaf_run_escaping(OP *p)
{
    sigjmp_buf escape;
    if (sigsetjmp(escape, 0))
        return NULL;
    ZN_leaf_escape = &escape;
    p = S_leaf_run(p);
    ZN_leaf_escape = NULL;
    return p;
}

ZN_END_EXTERN_C
/* A call of a leaf body (Zarn_mark_leaf_body) whose arguments are plain
 * numbers or strings of numbers, the sub not running: its lexicals take them, its ops run and
 * its value is the call's, as the frame would make them, but without
 * one.  Nothing the body runs can call code on those, and it runs in
 * this one step, so no one can see the frame missing: not caller, not a
 * handler, not a signal (taken at once, signals could: then every call
 * takes its frame).  Where the body may die or warn (Zarn_mark_leaf_body),
 * or takes strings, a die or a warning goes back here before it is made,
 * and the call is made again with its frame.  Its pad and lexicals
 * end as a return leaves them.  Null, with nothing done, for anything
 * else (a string that does not look like a number, undef, a reference
 * or magic among the arguments, a lexical held elsewhere), which takes
 * the frame. */
template <int N, bool LIST>
static __attribute__((noinline, regparm(3))) OP *S_leaf_call(OP *op, CV *cv, OP *first)
{
    if (ZN_tainting || (ZN_signals & ZARN_SIGNALS_UNSAFE_FLAG))
        return NULL;
    SV **const mark = ZN_stack_sp - N;
    PAD *const pad = (PAD *)AvARRAY(CvPADLIST(cv))[1];
    SV **const curpad = AvARRAY(pad);
    /* `my $x = shift;` (one argument) or `my (...) = @_;`: the first target */
    const bool shift = N == 1 && first->op_ppaddr == S_pp_shift_to_lexical;
    OP *o = S_leaf_first_target(first, shift);
    SV *t[N];
    U32 tor = 0, vor = 0;
    bool bad = false, strings = false;
    for (int k = 0; k < N; k++, o = o->op_next) {
        t[k] = curpad[o->op_targ];
        const U32 tf = SvFLAGS(t[k]);
        const U32 vf = SvFLAGS(mark[k + 1]);
        tor |= tf;
        vor |= vf;
        bad |= SvREFCNT(t[k]) != 1 || (tf & SVTYPEMASK) > SVt_PVMG || (vf & SVTYPEMASK) > SVt_PVMG
               || !(vf & (SVf_IOK | SVf_NOK | SVf_POK));
        strings |= !(vf & (SVf_IOK | SVf_NOK));
    }
    if (bad || (tor & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_ROK | SVf_READONLY | SVf_FAKE | SVf_OOK | SVs_OBJECT))
        || (vor & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_ROK | SVs_OBJECT)))
        return NULL;
    /* a string is taken as its number without a warning only if it looks
     * like one */
    for (int k = 0; strings && k < N; k++) {
        SV *const v = mark[k + 1];
        if (!(SvFLAGS(v) & (SVf_IOK | SVf_NOK)) && !Zarn_grok_number(SvPVX(v), SvCUR(v), NULL))
            return NULL;
    }
    /* the steps of the call's entry that leave a trace: @_ takes its
     * values out of the temporaries, the lexicals take their values */
    for (int k = 0; k < N; k++)
        SvTEMP_off(mark[k + 1]);
    if (shift) {
        S_shift_copy(t[0], mark[1], false);
    } else {
        ZN_delaymagic = 0;
        const bool bare = !((tor | vor) & (SVTYPEMASK & ~(U32)SVt_IV)) && !(tor & SVf_THINKFIRST);
        for (int k = 0; k < N; k++)
            S_intro_copy(t[k], mark[k + 1], bare);
    }
    /* o: the assignment; the body's second statement follows */
    COP *const oldcop = ZN_curcop;
    PAD *const oldcomppad = ZN_comppad;
    SV **const oldcurpad = ZN_curpad;
    ZN_curcop = (COP *)o->op_next;
    ZN_comppad = pad;
    ZN_curpad = curpad;
    ZN_stack_sp = mark;
    ZN_tainted = FALSE;
    const I32 markix = (I32)(mark - ZN_stack_base);
    OP *p = o->op_next->op_next;
    if (p->op_ppaddr == S_pp_mark_none)
        p = p->op_next;
    if ((first->op_spare & 1) || strings) {
        /* it may die or warn: then the call takes its frame after all */
        SV *args[N];
        for (int k = 0; k < N; k++)
            args[k] = mark[k + 1];
        p = S_leaf_run_escaping(p);
        if (!p) {
            ZN_curpad = oldcurpad;
            ZN_comppad = oldcomppad;
            ZN_curcop = oldcop;
            SV **const base = ZN_stack_base + markix;
            for (int k = 0; k < N; k++)
                base[k + 1] = args[k];
            ZN_stack_sp = base + N;
            return NULL;
        }
    } else {
        p = S_leaf_run(p);
    }
    SV *const top = *ZN_stack_sp;
    SV *res = NULL;
    if (!LIST && !SvTEMP(top) && (op->op_private & OPpENTERSUB_HASTARG) && op->op_targ)
        res = S_number_to_targ(oldcurpad[op->op_targ], top);
    if (!res)
        res = SvTEMP(top) ? top : S_result_copy(top);
    for (int k = N - 1; k >= 0; k--)
        SvFLAGS(t[k]) = (SvFLAGS(t[k]) & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVs_PADSTALE;
    ZN_curpad = oldcurpad;
    ZN_comppad = oldcomppad;
    ZN_curcop = oldcop;
    ZN_tainted = FALSE;
    /* the body's ops may have moved the stack */
    SV **const base = ZN_stack_base + markix;
    base[1] = res;
    ZN_stack_sp = base + 1;
    ZN_op = op;
    return op->op_next;
}

/* The same for a call whose mark was pushed (`$code->(...)`, arguments
 * not each one value), in scalar or list context: the count of the
 * arguments must be the body's, and the mark goes with the call. */
static __attribute__((noinline, regparm(2))) OP *S_leaf_call_marked(OP *op, CV *cv)
{
    const I32 items = (I32)(ZN_stack_sp - (ZN_stack_base + *ZN_markstack_ptr));
    if (items != S_leaf_args(cv))
        return NULL;
    OP *const first = CvSTART(cv)->op_next;
    const bool list = (op->op_flags & OPf_WANT) == OPf_WANT_LIST;
    OP *next;
    if (items == 1)
        next = list ? S_leaf_call<1, true>(op, cv, first) : S_leaf_call<1, false>(op, cv, first);
    else if (items == 2)
        next = list ? S_leaf_call<2, true>(op, cv, first) : S_leaf_call<2, false>(op, cv, first);
    else
        next = list ? S_leaf_call<3, true>(op, cv, first) : S_leaf_call<3, false>(op, cv, first);
    if (next)
        ZN_markstack_ptr--;
    return next;
}
ZN_START_EXTERN_C

/* The scope exit of a call.  The entries every call leaves (the sub's new
 * lexicals, the caller's pad, the temporaries' floor, the sub's own
 * reference) are undone here, top down as the general exit does; the
 * first other entry hands the rest to it.  An entry that may run code
 * (a reference released) is popped before it acts. */
static inline void S_leave_call_scope(void)
{
    const I32 base = ZN_scopestack[--ZN_scopestack_ix];
    const bool was_tainted = ZN_tainted;
    I32 ix = ZN_savestack_ix;
    while (ix > base) {
        ANY *const ss = ZN_savestack;
        const I32 kind = ss[ix - 1].any_i32;
        if (kind == SAVEt_CLEARSV) {
            if (ix < 2)
                break;
            SV *const sv = ZN_curpad[ss[ix - 2].any_long];
            const U32 flags = SvFLAGS(sv);
            if (SvREFCNT(sv) > 1
                || (flags & (SVs_OBJECT | SVf_READONLY | SVf_FAKE | SVs_MAGICAL | SVf_OOK))
                || (flags & SVTYPEMASK) - SVt_IV > (U32)(SVt_PVMG - SVt_IV))
                break;
            if (!(flags & SVf_ROK)) {
                SvFLAGS(sv) = (flags & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVs_PADSTALE;
                ix -= 2;
                continue;
            }
            if (flags & SVprv_WEAKREF)
                break;
            ZN_savestack_ix = ix - 2;
            ZN_tainted = FALSE;
            SV *const target = SvRV(sv);
            SvRV_set(sv, NULL);
            SvFLAGS(sv) = flags & ~SVf_ROK;
            SvREFCNT_dec(target);
            SvFLAGS(sv) = (SvFLAGS(sv) & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVs_PADSTALE;
            ix = ZN_savestack_ix;
        } else if (kind == SAVEt_COMPPAD) {
            if (ix < 2)
                break;
            PAD *const pad = (PAD *)ss[ix - 2].any_ptr;
            ZN_comppad = pad;
            ZN_curpad = pad ? AvARRAY(pad) : NULL;
            ix -= 2;
            /* what the call pushed before: its sub's reference on a first
             * entry, then the temporaries' floor, straight through */
            if (ix - 2 > base && ss[ix - 1].any_i32 == SAVEt_FREESV) {
                ZN_savestack_ix = ix - 2;
                ZN_tainted = FALSE;
                SvREFCNT_dec((SV *)ss[ix - 2].any_ptr);
                ix = ZN_savestack_ix;
                if (ix - 3 == base && ZN_savestack[ix - 1].any_i32 == SAVEt_INT) {
                    *(int *)ZN_savestack[ix - 2].any_ptr = (int)ZN_savestack[ix - 3].any_i32;
                    ix = base;
                    break;
                }
            } else if (ix - 3 == base && ss[ix - 1].any_i32 == SAVEt_INT) {
                *(int *)ss[ix - 2].any_ptr = (int)ss[ix - 3].any_i32;
                ix = base;
                break;
            }
        } else if (kind == SAVEt_INT) {
            if (ix < 3)
                break;
            *(int *)ss[ix - 2].any_ptr = (int)ss[ix - 3].any_i32;
            ix -= 3;
        } else if (kind == SAVEt_FREESV) {
            if (ix < 2)
                break;
            ZN_savestack_ix = ix - 2;
            ZN_tainted = FALSE;
            SvREFCNT_dec((SV *)ss[ix - 2].any_ptr);
            ix = ZN_savestack_ix;
        } else {
            break;
        }
    }
    ZN_savestack_ix = ix;
    ZN_tainted = was_tainted;
    if (ix > base)
        Zarn_leave_scope(base);
}

/* Leaves the scope and undoes the sub frame at cxix (already popped and
 * protected); returns the op to continue at. */
static inline __attribute__((always_inline)) OP *S_finish_sub_inline(I32 cxix)
{
    S_leave_call_scope();
    CONTEXT *const cx = &cxstack[cxix];
    cxstack_ix--;
    CV *const rel = S_call_frame_pop(cx);
    OP *const retop = cx->blk_sub.retop;
    ZN_curpm = cx->blk_oldpm;
    S_call_frame_release(rel);
    return retop;
}

/* the same out of line, for the rarer exits */
static __attribute__((noinline)) OP *S_finish_sub(I32 cxix)
{
    return S_finish_sub_inline(cxix);
}

/* The result and the exit of a call of the commonest shape (a sub frame
 * with a plain @_ returning top in scalar context, or top alone in list
 * context), as
 * the general exit makes them, step by step in the same order, from
 * locals: the call's own save entries sit at known places, its lexicals
 * are plain, the references it releases are held elsewhere, so no code
 * can run in between.  The first entry of another shape hands the rest
 * to the general scope exit. */
enum { ZN_LEAVE_VOID, ZN_LEAVE_SCALAR, ZN_LEAVE_LIST1 };

static inline __attribute__((always_inline)) OP *S_leave_call_one(STACKINFO *si, I32 cxix,
                                                                  CONTEXT *cx, SV **sp, int want)
{
    ZN_curcop = cx->blk_oldcop;
    ZN_markstack_ptr = ZN_markstack + cx->blk_oldmarksp;
    const I32 scopeix = cx->blk_oldscopesp;
    ZN_scopestack_ix = scopeix;
    ZN_tainted = FALSE;
    CV *const cv = cx->blk_sub.cv;
    if (want == ZN_LEAVE_VOID) {
        /* sp: where the stack is left, as the general exit leaves it */
        ZN_stack_sp = sp;
    } else {
        SV **const newsp = ZN_stack_base + cx->blk_oldsp + 1;
        SV *const top = *sp;
        SV *const targ = cx->blk_sub.rettarg;
        SV *res = NULL;
        if (want == ZN_LEAVE_LIST1) {
            /* the one value of a list: no temporaries are freed for it */
            if (SvTEMP(top)) {
                res = top;
            } else {
                res = S_result_copy(top);
                ZN_tainted = FALSE;
                si = ZN_curstackinfo;
                cx = &si->si_cxstack[cxix];
            }
        } else if (targ && !SvTEMP(top) && ZN_tmps_ix <= ZN_tmps_floor) {
            /* with no temporaries to free a recursive call's value needs no hold */
            res = S_number_to_targ(targ, top);
        }
        if (!res) {
            res = S_sub_scalar_result(cv, top, targ);
            /* freeing temporaries may have run code */
            si = ZN_curstackinfo;
            cx = &si->si_cxstack[cxix];
        }
        *newsp = res;
        ZN_stack_sp = newsp;
    }

    const I32 base = ZN_scopestack[scopeix - 1];
    const I32 olddepth = cx->blk_sub.olddepth;
    const I32 own = base + (olddepth ? 5 : 7);
    ANY *const ss = ZN_savestack;
    I32 ix = ZN_savestack_ix;
    SV **const curpad = ZN_curpad;
    /* the body's lexicals, top down */
    while (ix > own && ss[ix - 1].any_i32 == SAVEt_CLEARSV) {
        SV *const sv = curpad[ss[ix - 2].any_long];
        const U32 flags = SvFLAGS(sv);
        if (SvREFCNT(sv) > 1
            || (flags & (SVs_OBJECT | SVf_READONLY | SVf_FAKE | SVs_MAGICAL | SVf_OOK))
            || (flags & SVTYPEMASK) - SVt_IV > (U32)(SVt_PVMG - SVt_IV))
            break;
        if (flags & SVf_ROK) {
            SV *const target = SvRV(sv);
            if ((flags & SVprv_WEAKREF) || SvREFCNT(target) < 2)
                break;
            SvREFCNT(target)--;
            SvRV_set(sv, NULL);
        }
        SvFLAGS(sv) = (flags & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVs_PADSTALE;
        ix -= 2;
    }
    if (ix != own || ss[own - 1].any_i32 != SAVEt_COMPPAD || ss[base + 2].any_i32 != SAVEt_INT
        || ss[base + 1].any_ptr != (void *)&ZN_tmps_floor
        || (!olddepth && (ss[base + 4].any_i32 != SAVEt_FREESV || ss[base + 3].any_ptr != (void *)cv
                          || SvREFCNT(cv) < 2))) {
        ZN_savestack_ix = ix;
        S_leave_call_scope();
        si->si_cxix = cxix - 1;
        CV *const rel = S_call_frame_pop(cx);
        OP *const retop = cx->blk_sub.retop;
        ZN_curpm = cx->blk_oldpm;
        S_call_frame_release(rel);
        return retop;
    }
    PAD *const pad = (PAD *)ss[own - 2].any_ptr;
    ZN_comppad = pad;
    ZN_curpad = pad ? AvARRAY(pad) : NULL;
    if (!olddepth)
        SvREFCNT(cv)--;
    ZN_tmps_floor = ss[base].any_i32;
    ZN_savestack_ix = base;
    ZN_scopestack_ix = scopeix - 1;

    si->si_cxix = cxix - 1;
    AV *const av = cx->blk_sub.argarray;
    GP *const defgp = GvGP(ZN_defgv);
    CV *rel;
    if (av && defgp->gp_av == av && !AvREAL(av) && SvREFCNT(av) > 1) {
        SvREFCNT(av)--;
        defgp->gp_av = cx->blk_sub.savearray;
        S_clear_argarray(av);
        CvDEPTH(cv) = olddepth;
        rel = olddepth ? NULL : cv;
    } else {
        rel = S_call_frame_pop(cx);
    }
    OP *const retop = cx->blk_sub.retop;
    ZN_curpm = cx->blk_oldpm;
    S_call_frame_release(rel);
    return retop;
}

/* The exits out of line, their arguments in registers: the run functions
 * in front of them stay small enough to need no saved registers, so the
 * shapes they pass on pay nothing for them. */
#define ZN_REGARGS __attribute__((noinline, regparm(3)))
static ZN_REGARGS OP *S_leave_call_scalar(I32 cxix, CONTEXT *cx, SV **sp)
{
    return S_leave_call_one(ZN_curstackinfo, cxix, cx, sp, ZN_LEAVE_SCALAR);
}

static ZN_REGARGS OP *S_leave_call_list1(I32 cxix, CONTEXT *cx, SV **sp)
{
    return S_leave_call_one(ZN_curstackinfo, cxix, cx, sp, ZN_LEAVE_LIST1);
}

static ZN_REGARGS OP *S_leave_call_void(I32 cxix, CONTEXT *cx, SV **sp)
{
    return S_leave_call_one(ZN_curstackinfo, cxix, cx, sp, ZN_LEAVE_VOID);
}

static __attribute__((noinline)) OP *S_leavesub_general(void)
{
    if (CxMULTICALL(CX_CUR()))
        return NULL;
    CONTEXT *const cx = S_frame_pop();
    const I32 cxix = ++cxstack_ix;
    ZN_tainted = FALSE;
    dSP;
    SV **const newsp = ZN_stack_base + cx->blk_oldsp;
    const I32 gimme = cx->blk_gimme;
    if (gimme == G_SCALAR) {
        SV **mark = newsp + 1;
        if (mark <= sp) {
            *mark = S_sub_scalar_result(cx->blk_sub.cv, *sp, cx->blk_sub.rettarg);
        } else {
            MEXTEND(mark, 0);
            *mark = &ZN_sv_undef;
        }
        sp = mark;
    } else if (gimme == G_ARRAY) {
        for (SV **mark = newsp + 1; mark <= sp; mark++) {
            if (!SvTEMP(*mark)) {
                *mark = S_result_copy(*mark);
                ZN_tainted = FALSE;
            }
        }
    }
    PUTBACK;
    return S_finish_sub_inline(cxix);
}

/* the sub's end: the commonest shapes take the straight exit, from a
 * run function of their own; everything else the general one */
OP *Zarn_pp_leavesub(void)
{
    STACKINFO *const si = ZN_curstackinfo;
    const I32 cxix = si->si_cxix;
    if (cxix >= 0) {
        CONTEXT *const cx = &si->si_cxstack[cxix];
        SV **const sp = ZN_stack_sp;
        if (cx->cx_type == (CXt_SUB | CXp_HASARGS)) {
            SV **const newsp = ZN_stack_base + cx->blk_oldsp;
            if (cx->blk_gimme == G_SCALAR && sp > newsp)
                return S_leave_call_scalar(cxix, cx, sp);
            if (cx->blk_gimme == G_ARRAY && sp == newsp + 1)
                return S_leave_call_list1(cxix, cx, sp);
            if (cx->blk_gimme == G_VOID)
                return S_leave_call_void(cxix, cx, sp);
        }
    }
    return S_leavesub_general();
}

/* An lvalue sub refused its results: pop the frame fully, then die. */
static ZN_NORETURN void S_lv_refuse(I32 cxix, const char *pat, const char *what)
{
    S_finish_sub(cxix);
    Zarn_die(pat, what);
}

OP *Zarn_pp_leavesublv(void)
{
    if (CxMULTICALL(CX_CUR()))
        return NULL;
    CONTEXT *const cx = S_frame_pop();
    const I32 cxix = ++cxstack_ix;
    ZN_tainted = FALSE;
    dSP;
    SV **const newsp = ZN_stack_base + cx->blk_oldsp;
    const I32 gimme = cx->blk_gimme;
    CV *const cv = cx->blk_sub.cv;
    const U16 aux = cx->blk_u16;

    if (aux & OPpENTERSUB_INARGS) {
        if (gimme == G_ARRAY && CvLVALUE(cv)) {
            EXTEND_MORTAL(sp - newsp);
            for (SV **mark = newsp + 1; mark <= sp; mark++) {
                if (SvTEMP(*mark))
                    continue;
                if (SvFLAGS(*mark) & (SVs_PADTMP | SVf_READONLY))
                    *mark = Zarn_sv_mortalcopy(*mark);
                else {
                    SvREFCNT_inc_simple_void_NN(*mark);
                    ZN_tmps_stack[++ZN_tmps_ix] = *mark;
                }
            }
            PUTBACK;
            return S_finish_sub(cxix);
        }
    } else if (aux) {
        if (!CvLVALUE(cv)) {
            PUTBACK;
            S_lv_refuse(cxix, "%s", "Can't modify non-lvalue subroutine call");
        }
        if (gimme == G_SCALAR) {
            EXTEND_MORTAL(1);
            SV **const mark = newsp + 1;
            if (mark != sp) {
                ZN_stack_sp = newsp;
                S_lv_refuse(cxix, "%s returned from lvalue subroutine in scalar context",
                            mark > sp ? "Empty array" : "Array");
            }
            SV *const val = *sp;
            if ((SvFLAGS(val) & (SVs_TEMP | SVs_PADTMP | SVf_READONLY))
                && !(SvRMAGICAL(val) && Zarn_mg_find(val, 'p'))) {
                ZN_stack_sp = newsp;
                S_lv_refuse(cxix, "Can't return %s from lvalue subroutine",
                            val == &ZN_sv_undef ? "undef"
                            : SvREADONLY(val) ? "a readonly value" : "a temporary");
            }
            SvREFCNT_inc_simple_void_NN(val);
            ZN_tmps_stack[++ZN_tmps_ix] = val;
        } else if (gimme == G_ARRAY) {
            EXTEND_MORTAL(sp - newsp);
            for (SV **mark = newsp + 1; mark <= sp; mark++) {
                SV *const val = *mark;
                if (val != &ZN_sv_undef
                    && (SvFLAGS(val) & (SVs_TEMP | SVs_PADTMP | SVf_READONLY))) {
                    ZN_stack_sp = newsp;
                    S_lv_refuse(cxix, "Can't return a %s from lvalue subroutine",
                                SvREADONLY(val) ? "readonly value" : "temporary");
                }
                SvREFCNT_inc_simple_void_NN(val);
                ZN_tmps_stack[++ZN_tmps_ix] = val;
            }
        }
        PUTBACK;
        return S_finish_sub(cxix);
    }

    /* a plain call, or an argument call taken by value */
    if (gimme == G_SCALAR) {
        SV **mark = newsp + 1;
        if (mark <= sp)
            *mark = S_sub_scalar_result(cv, *sp, NULL);
        else {
            MEXTEND(mark, 0);
            *mark = &ZN_sv_undef;
        }
        sp = mark;
    } else if (gimme == G_ARRAY) {
        for (SV **mark = newsp + 1; mark <= sp; mark++) {
            if (!SvTEMP(*mark)) {
                *mark = S_result_copy(*mark);
                ZN_tainted = FALSE;
            }
        }
    }
    PUTBACK;
    return S_finish_sub(cxix);
}

/* return straight out of a sub's own frame: what the general path does
 * for it, without the search for the frame and the other kinds */
static OP *S_return_from_sub(SV **mark)
{
    SV **const sp = ZN_stack_sp;
    CONTEXT *const cx = S_frame_pop();
    const I32 cxix = ++cxstack_ix;
    SV **newsp = ZN_stack_base + cx->blk_oldsp;
    const I32 gimme = cx->blk_gimme;
    ZN_tainted = FALSE;
    if (gimme == G_SCALAR) {
        if (mark < sp)
            *++newsp = S_sub_scalar_result(cx->blk_sub.cv, *sp, cx->blk_sub.rettarg);
        else
            *++newsp = &ZN_sv_undef;
    } else if (gimme == G_ARRAY) {
        while (++mark <= sp) {
            *++newsp = SvTEMP(*mark) ? *mark : S_result_copy(*mark);
            ZN_tainted = FALSE;
        }
    }
    ZN_stack_sp = newsp;
    return S_finish_sub_inline(cxix);
}

static __attribute__((noinline)) OP *S_return_general(void)
{
    dSP;
    dMARK;
    if (cxstack_ix >= 0
        && (cxstack[cxstack_ix].cx_type & (CXTYPEMASK | CXp_MULTICALL)) == CXt_SUB)
        return S_return_from_sub(mark);
    const I32 cxix = dopoptosub(cxstack_ix);
    if (cxix < 0) {
        if (cxstack_ix >= 0 && CxMULTICALL(&cxstack[0])) {
            /* a sort block: the value goes to the sort */
            Zarn_dounwind(0);
            ZN_stack_base[1] = *ZN_stack_sp;
            ZN_stack_sp = ZN_stack_base + 1;
            return NULL;
        }
        Zarn_die("Can't return outside a subroutine");
    }
    if (cxix < cxstack_ix)
        Zarn_dounwind(cxix);
    if (CxMULTICALL(&cxstack[cxix])) {
        const I32 gimme = cxstack[cxix].blk_gimme;
        if (gimme == G_VOID) {
            ZN_stack_sp = ZN_stack_base;
        } else if (gimme == G_SCALAR) {
            ZN_stack_base[1] = *ZN_stack_sp;
            ZN_stack_sp = ZN_stack_base + 1;
        }
        return NULL;
    }

    CONTEXT *const cx = S_frame_pop();
    bool popsub = FALSE, clear_errsv = FALSE;
    OP *retop = NULL;
    switch (CxTYPE(cx)) {
    case CXt_SUB:
        popsub = TRUE;
        retop = cx->blk_sub.retop;
        cxstack_ix++;               /* protect the frame */
        break;
    case CXt_EVAL: {
        if (!(ZN_in_eval & EVAL_KEEPERR))
            clear_errsv = TRUE;
        S_eval_frame_pop(cx);
        retop = cx->blk_eval.retop;
        if (CxTRYBLOCK(cx))
            break;
        Zarn_lex_end();
        SV *const namesv = cx->blk_eval.old_namesv;
        if (CxOLD_OP_TYPE(cx) == OP_REQUIRE && namesv
            && (mark == sp || (cx->blk_gimme == G_SCALAR && !SvTRUE(*sp)))) {
            Zarn_hv_delete(GvHVn(ZN_incgv), SvPVX(namesv), (I32)SvCUR(namesv), G_DISCARD);
            Zarn_die("%-p did not return a true value", namesv);
        }
        break;
    }
    case CXt_FORMAT:
        S_format_frame_pop(cx);
        retop = cx->blk_format.retop;
        break;
    default:
        Zarn_die("panic: return");
    }

    SV **newsp = ZN_stack_base + cx->blk_oldsp;
    const I32 gimme = cx->blk_gimme;
    PMOP *const newpm = cx->blk_oldpm;
    ZN_tainted = FALSE;
    if (gimme == G_SCALAR) {
        if (mark < sp)
            *++newsp = popsub ? S_sub_scalar_result(cx->blk_sub.cv, *sp, cx->blk_sub.rettarg)
                              : Zarn_sv_mortalcopy(*sp);
        else
            *++newsp = &ZN_sv_undef;
    } else if (gimme == G_ARRAY) {
        while (++mark <= sp) {
            *++newsp = (popsub && SvTEMP(*mark)) ? *mark : S_result_copy(*mark);
            ZN_tainted = FALSE;
        }
    }
    ZN_stack_sp = newsp;
    if (popsub)
        return S_finish_sub(cxix);
    LEAVE;
    ZN_curpm = newpm;
    if (clear_errsv)
        Zarn_errsv_clear();
    return retop;
}

/* `return`: from a call of the commonest shape straight out, as at the
 * sub's end; the mark is left for the frame's restore to drop */
OP *Zarn_pp_return(void)
{
    STACKINFO *const si = ZN_curstackinfo;
    const I32 cxix = si->si_cxix;
    if (cxix >= 0) {
        CONTEXT *const cx = &si->si_cxstack[cxix];
        SV **const sp = ZN_stack_sp;
        if (cx->cx_type == (CXt_SUB | CXp_HASARGS)) {
            SV **const mark = ZN_stack_base + *ZN_markstack_ptr;
            if (cx->blk_gimme == G_SCALAR && mark < sp)
                return S_leave_call_one(si, cxix, cx, sp, ZN_LEAVE_SCALAR);
            if (cx->blk_gimme == G_ARRAY && mark + 1 == sp)
                return S_leave_call_list1(cxix, cx, sp);
            if (cx->blk_gimme == G_VOID)
                return S_leave_call_void(cxix, cx, ZN_stack_base + cx->blk_oldsp);
        }
    }
    return S_return_general();
}

/* The mark of a `return` whose value is a single one needs no stack of
 * marks: the value is the stack's top.  Its pushmark does nothing but
 * run the next op (a pending signal waits for the step after). */
static OP *S_pp_mark_none(void)
{
    OP *const next = ZN_op->op_next;
    ZN_op = next;
    return next->op_ppaddr();
}

static OP *S_pp_return_one(void)
{
    STACKINFO *const si = ZN_curstackinfo;
    const I32 cxix = si->si_cxix;
    SV **const sp = ZN_stack_sp;
    if (cxix >= 0) {
        CONTEXT *const cx = &si->si_cxstack[cxix];
        if (cx->cx_type == (CXt_SUB | CXp_HASARGS)) {
            if (cx->blk_gimme == G_SCALAR)
                return S_leave_call_one(si, cxix, cx, sp, ZN_LEAVE_SCALAR);
            if (cx->blk_gimme == G_ARRAY)
                return S_leave_call_list1(cxix, cx, sp);
            if (cx->blk_gimme == G_VOID)
                return S_leave_call_void(cxix, cx, ZN_stack_base + cx->blk_oldsp);
        }
    }
    /* the mark the general return reads, where the pushmark would have put it */
    PUSHMARK(sp - 1);
    return S_return_general();
}

/* ---- arguments into new lexicals ---- */

/* A number in a body of its own (an integer once read as a string keeps
 * its body) copied into a lexical being introduced whose body is as large,
 * as the general copy does it, its stale mark cleared; false for anything
 * else.  Such a target has no magic. */
static inline bool S_copy_number_in_body(SV *dstr, SV *sstr)
{
    const U32 sf = SvFLAGS(sstr);
    const U32 df = SvFLAGS(dstr);
    const U32 st = sf & SVTYPEMASK;
    const U32 dt = df & SVTYPEMASK;
    if ((st != SVt_PVIV && st != SVt_PVNV) || dt < st || dt > SVt_PVNV
        || (sf & (SVp_POK | SVf_ROK)) || !(sf & (SVp_IOK | SVp_NOK))
        || (df & (SVf_THINKFIRST | SVf_OOK)) || sstr == dstr)
        return false;
    SvFLAGS(dstr) = (df & ~(U32)(SVf_OK | SVf_IVisUV | SVf_UTF8 | SVs_PADSTALE))
                    | (sf & (SVf_IOK | SVp_IOK | SVf_IVisUV | SVf_NOK | SVp_NOK));
    if (sf & SVp_IOK)
        SvIV_set(dstr, SvIVX(sstr));
    if (sf & SVp_NOK)
        SvNV_set(dstr, SvNVX(sstr));
    return true;
}

/* A value into a lexical being introduced by `my (...) = @_;` (bare: both
 * heads without a body), as its assignment copies it. */
static inline void S_intro_copy(SV *dstr, SV *sstr, bool bare)
{
    if (bare && dstr != sstr) {
        Zarn_sv_store_bodyless(dstr, sstr, SVs_PADSTALE);
    } else {
        SvPADSTALE_off(dstr);
        if (!Zarn_sv_setsv_bodyless(dstr, sstr)) {
            Zarn_sv_setsv_flags(dstr, sstr, SV_INTERNAL_ASSIGN);
            if (SvSMAGICAL(dstr))
                Zarn_mg_set(dstr);
        }
    }
}

/* The value shifted (null for none) into the lexical `my $x = shift;`
 * introduces, as its assignment copies it. */
static inline void S_shift_copy(SV *t, SV *sv, bool tainting)
{
    if (tainting || !sv || (!Zarn_sv_setsv_bodyless(t, sv, SVs_PADSTALE) && !S_copy_number_in_body(t, sv))) {
        SvPADSTALE_off(t);
        if (t != sv) {
            Zarn_sv_setsv_flags(t, sv, SV_INTERNAL_ASSIGN);
            if (SvSMAGICAL(t))
                Zarn_mg_set(t);
        }
    }
}

/* `my ($a, $b, ...) = @_;`, or with an array or a hash last, as a
 * statement: run from its first pushmark instead of its seven or more
 * ops.  With a plain @_, values without get-magic, scalar targets that
 * neither hold a reference nor carry magic and an empty plain array or
 * hash, no code can run during the copies, so each save may go with its
 * copy: the saves and the copies are still made in the order the ops
 * make them.  Anything else runs the ops themselves. */
static OP *S_pp_args_to_lexicals(void)
{
    OP *const gvop = ZN_op->op_next;
    OP *const first = gvop->op_next->op_next->op_next;
    AV *const av = GvAV(cGVOPx_gv(gvop));
    if (av && !(SvFLAGS(av) & (SVs_GMG | SVs_SMG | SVs_RMG)) && !ZN_tainting) {
        SV **const ary = AvARRAY(av);
        const I32 n = (I32)AvFILLp(av) + 1;
        OP *o = first;
        I32 count = 0;
        for (; o->op_type == OP_PADSV; o = o->op_next, count++) {
            const SV *const t = ZN_curpad[o->op_targ];
            if ((SvFLAGS(t) & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_ROK | SVf_READONLY))
                || SvTYPE(t) > SVt_PVMG || (count < n && ary[count] && SvGMAGICAL(ary[count])))
                goto general;
        }
        AV *const rest = o->op_type == OP_PADAV ? (AV *)ZN_curpad[o->op_targ] : NULL;
        HV *const pairs = o->op_type == OP_PADHV ? (HV *)ZN_curpad[o->op_targ] : NULL;
        if (rest) {
            if ((SvFLAGS(rest) & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_READONLY)) || !AvREAL(rest)
                || AvFILLp(rest) >= 0)
                goto general;
            for (I32 k = count; k < n; k++)
                if (ary[k] && SvGMAGICAL(ary[k]))
                    goto general;
        } else if (pairs) {
            /* an even count of pairs whose keys are defined plain values:
             * stringifying them runs no code and warns of nothing */
            if ((SvFLAGS(pairs) & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_READONLY))
                || HvTOTALKEYS(pairs) || (n > count && ((n - count) & 1)))
                goto general;
            for (I32 k = count; k < n; k += 2) {
                const SV *const key = ary[k];
                const SV *const val = ary[k + 1];
                if (!key || !SvOK(key) || (SvFLAGS(key) & (SVs_GMG | SVf_ROK))
                    || (val && SvGMAGICAL(val)))
                    goto general;
            }
        }
        const I32 saves = count + (rest || pairs);
        SSCHECK(2 * saves);
        ANY *ss = ZN_savestack + ZN_savestack_ix;
        ZN_savestack_ix += 2 * saves;
        ZN_delaymagic = 0;
        o = first;
        for (I32 k = 0; k < count; k++, o = o->op_next, ss += 2) {
            SV **const slot = &ZN_curpad[o->op_targ];
            SV *const t = *slot;
            ss[0].any_long = (long)(slot - ZN_curpad);
            ss[1].any_i32 = SAVEt_CLEARSV;
            SvPADSTALE_off(t);
            SV *const v = k < n && ary[k] ? ary[k] : &ZN_sv_undef;
            if (!Zarn_sv_setsv_bodyless(t, v)) {
                Zarn_sv_setsv_flags(t, v, SV_INTERNAL_ASSIGN);
                if (SvSMAGICAL(t))
                    Zarn_mg_set(t);
            }
        }
        if (rest) {
            ss[0].any_long = (long)o->op_targ;
            ss[1].any_i32 = SAVEt_CLEARSV;
            SvPADSTALE_off(rest);
            Zarn_av_clear(rest);
            if (n > count) {
                Zarn_av_extend(rest, n - count - 1);
                SV **const dst = AvARRAY(rest);
                for (I32 k = count; k < n; k++) {
                    dst[k - count] = ary[k] ? Zarn_newSVsv(ary[k]) : Zarn_newSV(0);
                    AvFILLp(rest) = k - count;
                }
            }
            o = o->op_next;
        } else if (pairs) {
            ss[0].any_long = (long)o->op_targ;
            ss[1].any_i32 = SAVEt_CLEARSV;
            SvPADSTALE_off(pairs);
            Zarn_hv_clear(pairs);
            for (I32 k = count; k < n; k += 2) {
                SV *const val = Zarn_newSV(0);
                if (ary[k + 1])
                    Zarn_sv_setsv_flags(val, ary[k + 1], SV_INTERNAL_ASSIGN);
                Zarn_hv_common(pairs, ary[k], NULL, 0, 0, HV_ACT_STORE, val, 0);
            }
            o = o->op_next;
        }
        ZN_tainted = FALSE;
        return Zarn_enter_statement(o->op_next);
    }
general:
    PUSHMARK(ZN_stack_sp);
    return NORMAL;
}

/* `my ($a, $b) = @_;` with N scalars only: the checks of the runner
 * above made once for all targets and values, their saves written in one
 * block.  A value that is undef, an integer or a reference in a bare head
 * goes into a target with no body or the integer slot only by a direct
 * copy; others by the general one.  Anything unusual goes to the runner
 * above. */
ZN_END_EXTERN_C
template <int N>
static OP *S_pp_args_to_scalars(void)
{
    OP *const gvop = ZN_op->op_next;
    AV *const av = GvAV(cGVOPx_gv(gvop));
    if (!av || (SvFLAGS(av) & (SVs_GMG | SVs_SMG | SVs_RMG)) || ZN_tainting)
        return S_pp_args_to_lexicals();
    OP *o = gvop->op_next->op_next->op_next;
    SV **const pad = ZN_curpad;
    SV **const ary = AvARRAY(av);
    const I32 n = (I32)AvFILLp(av) + 1;
    SV *t[N];
    SV *v[N];
    PADOFFSET ix[N];
    U32 tor = 0, vor = 0;
    bool big = false;
    for (int k = 0; k < N; k++, o = o->op_next) {
        ix[k] = o->op_targ;
        t[k] = pad[ix[k]];
        const U32 tf = SvFLAGS(t[k]);
        tor |= tf;
        big |= (tf & SVTYPEMASK) > SVt_PVMG;
        v[k] = (n >= N || k < n) && ary[k] ? ary[k] : &ZN_sv_undef;
        vor |= SvFLAGS(v[k]);
    }
    if (big || (tor & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_ROK | SVf_READONLY)) || (vor & SVs_GMG))
        return S_pp_args_to_lexicals();
    SSCHECK(2 * N);
    ANY *const ss = ZN_savestack + ZN_savestack_ix;
    ZN_savestack_ix += 2 * N;
    ZN_delaymagic = 0;
    for (int k = 0; k < N; k++) {
        ss[2 * k].any_long = (long)ix[k];
        ss[2 * k + 1].any_i32 = SAVEt_CLEARSV;
    }
    /* bare heads on both sides: type bytes of SVt_NULL or SVt_IV only */
    const bool bare = !((tor | vor) & (SVTYPEMASK & ~(U32)SVt_IV))
                      && !(tor & (SVf_THINKFIRST | SVf_OOK));
    for (int k = 0; k < N; k++)
        S_intro_copy(t[k], v[k], bare);
    ZN_tainted = FALSE;
    return Zarn_enter_statement(o->op_next);
}
ZN_START_EXTERN_C

/* `my $x = shift;` on @_, run from its glob op: the steps of the shift,
 * the introduction and the assignment, in their order. */
static OP *S_pp_shift_to_lexical(void)
{
    return S_shift_into(ZN_op, GvAV(cGVOP_gv));
}
ZN_END_EXTERN_C
/* The steps of the runner above on @_ (av), ZN_op being its glob op. */
static inline __attribute__((always_inline)) OP *S_shift_into(OP *gvop, AV *av)
{
    OP *const shiftop = gvop->op_next->op_next;
    OP *const padop = shiftop->op_next;
    SV *const t = ZN_curpad[padop->op_targ];
    if (!av || (SvFLAGS(av) & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_READONLY))
        || SvTYPE(t) > SVt_PVMG || SvREADONLY(t))
        return Zarn_pp_gv();
    SV *sv = &ZN_sv_undef;
    if (AvFILLp(av) >= 0) {
        SV **const ary = AvARRAY(av);
        sv = *ary;
        AvARRAY(av) = ary + 1;
        AvMAX(av)--;
        AvFILLp(av)--;
        if (AvREAL(av)) {
            *ary = &ZN_sv_undef;
            Zarn_sv_2mortal(sv);
        }
    }
    /* the pad slot's save written from the op's own index: the stores
     * into @_ above would make the compiler reload the pad otherwise */
    {
        SSCHECK(2);
        ANY *const ss = ZN_savestack + ZN_savestack_ix;
        ss[0].any_long = (long)padop->op_targ;
        ss[1].any_i32 = SAVEt_CLEARSV;
        ZN_savestack_ix += 2;
    }
    const bool tainting = ZN_tainting;
    if (tainting && ZN_tainted && !(SvMAGICAL(sv) && Zarn_sv_tainted(sv)))
        ZN_tainted = FALSE;
    S_shift_copy(t, sv, tainting);
    OP *const next = padop->op_next->op_next;
    /* a statement start that follows drops the assignment's value at once */
    if (next->op_ppaddr != Zarn_pp_nextstate) {
        dSP;
        XPUSHs(t);
        PUTBACK;
        return next;
    }
    return Zarn_enter_statement(next);
}

/* The plain lexicals a call's arguments start with, pushed in one step
 * instead of one op each, for a call that finds its mark below the
 * stack's top. */
template <int N>
static OP *S_pp_padsvs_nomark(void)
{
    SV **sp = ZN_stack_sp;
    EXTEND(sp, N);
    const OP *o = ZN_op;
    SV **const pad = ZN_curpad;
    for (int k = 0; k < N; k++) {
        o = o->op_next;
        *++sp = pad[o->op_targ];
    }
    ZN_stack_sp = sp;
    return o->op_next;
}

/* The same with the call's mark pushed first. */
template <int N>
static OP *S_pp_mark_padsvs(void)
{
    PUSHMARK(ZN_stack_sp);
    return S_pp_padsvs_nomark<N>();
}
ZN_START_EXTERN_C

/* A lexical pushed as it is: what Zarn_pp_padsv does without its
 * introduction or autovivification. */
static bool S_is_plain_padsv(const OP *o)
{
    return o->op_type == OP_PADSV && o->op_ppaddr == ZN_ppaddr[OP_PADSV]
        && !((o->op_flags & OPf_MOD) && (o->op_private & (OPpLVAL_INTRO | OPpDEREF)));
}

static bool S_is_defav(const OP *rv2av)
{
    const OP *const gvop = cUNOPx(rv2av)->op_first;
    return gvop && gvop->op_type == OP_GV && gvop->op_next == rv2av
        && cGVOPx_gv(gvop) == ZN_defgv && gvop->op_ppaddr == ZN_ppaddr[OP_GV]
        && !(rv2av->op_private & (OPpLVAL_INTRO | OPpMAYBE_LVSUB));
}

static bool S_is_new_lexical(const OP *o)
{
    return o->op_type == OP_PADSV && (o->op_flags & OPf_MOD)
        && (o->op_private & (OPpLVAL_INTRO | OPpPAD_STATE | OPpDEREF)) == OPpLVAL_INTRO
        && o->op_ppaddr == ZN_ppaddr[OP_PADSV];
}

/* Called by the optimizer on each op once the ops before it are final:
 * gives the unpacking statements above their runners.  The tree and its
 * links stay as they are. */
/* An expression that leaves exactly one value on the stack in any
 * context, whatever its operands do. */
static bool S_one_value(const OP *o, int depth)
{
    if (!o || depth > 8)
        return false;
    switch (o->op_type) {
    case OP_PADSV:
    case OP_CONST:
    case OP_UNDEF:
    case OP_DEFINED:
    case OP_LENGTH:
    case OP_NOT:
    case OP_NEGATE:
    case OP_ADD: case OP_SUBTRACT: case OP_MULTIPLY: case OP_DIVIDE:
    case OP_I_ADD: case OP_I_SUBTRACT: case OP_I_MULTIPLY:
    case OP_MODULO: case OP_BIT_AND: case OP_BIT_OR: case OP_BIT_XOR:
    case OP_LEFT_SHIFT: case OP_RIGHT_SHIFT:
    case OP_CONCAT:
    case OP_LT: case OP_GT: case OP_LE: case OP_GE: case OP_EQ: case OP_NE: case OP_NCMP:
    case OP_SLT: case OP_SGT: case OP_SLE: case OP_SGE: case OP_SEQ: case OP_SNE: case OP_SCMP:
    case OP_AELEMFAST:
    case OP_AELEM:
    case OP_HELEM:
    case OP_ANONLIST:
    case OP_ANONHASH:
    /* a constructor's `return bless {...}, $class`, and strings made whole */
    case OP_BLESS:
    case OP_REF:
    case OP_JOIN:
    case OP_SPRINTF:
    case OP_STRINGIFY:
        return true;
    case OP_NULL:
        /* a nulled op runs only its kids */
        return (o->op_flags & OPf_KIDS) && cUNOPx(o)->op_first && !cUNOPx(o)->op_first->op_sibling
            && S_one_value(cUNOPx(o)->op_first, depth + 1);
    case OP_COND_EXPR: {
        const OP *const cond = cLOGOPx(o)->op_first;
        const OP *const yes = cond ? cond->op_sibling : NULL;
        const OP *const no = yes ? yes->op_sibling : NULL;
        return no && !no->op_sibling && S_one_value(yes, depth + 1) && S_one_value(no, depth + 1);
    }
    default:
        return false;
    }
}

void Zarn_fuse_call_ops(OP *o)
{
    if (o->op_type == OP_RETURN && o->op_ppaddr == ZN_ppaddr[OP_RETURN] && (o->op_flags & OPf_KIDS)) {
        OP *const mark = cLISTOPx(o)->op_first;
        OP *const val = mark ? mark->op_sibling : NULL;
        if (mark && mark->op_type == OP_PUSHMARK && mark->op_ppaddr == ZN_ppaddr[OP_PUSHMARK]
            && val && !val->op_sibling && S_one_value(val, 0)) {
            mark->op_ppaddr = S_pp_mark_none;
            o->op_ppaddr = S_pp_return_one;
        }
        return;
    }
    if (o->op_type == OP_AASSIGN && o->op_ppaddr == ZN_ppaddr[OP_AASSIGN]
        && OP_WANT(o) == OPf_WANT_VOID && !(o->op_private & OPpASSIGN_COMMON)) {
        OP *const rlist = cBINOPx(o)->op_first;
        OP *const llist = rlist ? rlist->op_sibling : NULL;
        if (!llist || !(rlist->op_flags & OPf_KIDS) || !(llist->op_flags & OPf_KIDS))
            return;
        OP *const rmark = cLISTOPx(rlist)->op_first;
        OP *const lmark = cLISTOPx(llist)->op_first;
        OP *const rv2av = rmark ? rmark->op_sibling : NULL;
        if (!rv2av || rv2av->op_sibling || rv2av->op_type != OP_RV2AV
            || rmark->op_type != OP_PUSHMARK || rmark->op_ppaddr != ZN_ppaddr[OP_PUSHMARK]
            || !lmark || lmark->op_type != OP_PUSHMARK || lmark->op_ppaddr != ZN_ppaddr[OP_PUSHMARK]
            || OP_WANT(rv2av) != OPf_WANT_LIST || (rv2av->op_flags & (OPf_REF | OPf_MOD))
            || !S_is_defav(rv2av) || rmark->op_next != cUNOPx(rv2av)->op_first
            || rv2av->op_next != lmark || !lmark->op_sibling)
            return;
        OP *prev = lmark;
        for (OP *kid = lmark->op_sibling; kid; prev = kid, kid = kid->op_sibling) {
            if (prev->op_next != kid)
                return;
            /* scalars, then at most one array or hash last */
            if ((kid->op_type == OP_PADAV || kid->op_type == OP_PADHV) && !kid->op_sibling) {
                if ((kid->op_private & (OPpLVAL_INTRO | OPpPAD_STATE)) != OPpLVAL_INTRO
                    || !(kid->op_flags & OPf_REF) || kid->op_ppaddr != ZN_ppaddr[kid->op_type])
                    return;
            } else if (!S_is_new_lexical(kid)) {
                return;
            }
        }
        if (prev->op_next != o)
            return;
        /* scalars only: the count fixes the runner */
        I32 scalars = 0;
        for (OP *kid = lmark->op_sibling; kid && kid->op_type == OP_PADSV; kid = kid->op_sibling)
            scalars++;
        OP *(*const runners[])(void) = {S_pp_args_to_lexicals, S_pp_args_to_scalars<1>,
                                        S_pp_args_to_scalars<2>, S_pp_args_to_scalars<3>,
                                        S_pp_args_to_scalars<4>};
        rmark->op_ppaddr = prev->op_type == OP_PADSV && scalars <= 4 ? runners[scalars]
                                                                     : S_pp_args_to_lexicals;
    } else if (o->op_type == OP_SASSIGN && o->op_ppaddr == ZN_ppaddr[OP_SASSIGN]
               && !(o->op_private & (OPpASSIGN_BACKWARDS | OPpASSIGN_CV_TO_GV))
               && (o->op_flags & OPf_KIDS)) {
        OP *const shiftop = cBINOPx(o)->op_first;
        OP *const padop = shiftop ? shiftop->op_sibling : NULL;
        if (!padop || padop->op_sibling || shiftop->op_type != OP_SHIFT
            || shiftop->op_ppaddr != ZN_ppaddr[OP_SHIFT] || !(shiftop->op_flags & OPf_KIDS)
            || !S_is_new_lexical(padop) || shiftop->op_next != padop || padop->op_next != o)
            return;
        OP *const rv2av = cUNOPx(shiftop)->op_first;
        if (rv2av->op_type != OP_RV2AV || rv2av->op_next != shiftop
            || !(rv2av->op_flags & OPf_REF) || !S_is_defav(rv2av))
            return;
        cUNOPx(rv2av)->op_first->op_ppaddr = S_pp_shift_to_lexical;
    } else if (o->op_type == OP_ENTERSUB && (o->op_flags & OPf_KIDS)) {
        /* the glob or lexical is the last kid of the argument list,
         * under the code dereference the compiler took out */
        OP *kid = cUNOPx(o)->op_first;
        if (kid->op_type == OP_NULL && (kid->op_flags & OPf_KIDS))
            kid = cUNOPx(kid)->op_first;
        OP *const mark = kid;
        while (kid && kid->op_sibling)
            kid = kid->op_sibling;
        if (kid && kid->op_type == OP_NULL && (kid->op_flags & OPf_KIDS)) {
            OP *const gvop = cUNOPx(kid)->op_first;
            if (gvop && gvop->op_type == OP_GV && gvop->op_next == o
                && gvop->op_ppaddr == ZN_ppaddr[OP_GV])
                gvop->op_ppaddr = S_pp_gv_entersub;
            else if (gvop && gvop->op_type == OP_PADSV && gvop->op_next == o
                     && gvop->op_ppaddr == ZN_ppaddr[OP_PADSV] && !(gvop->op_flags & OPf_MOD)
                     && !(gvop->op_private & (OPpLVAL_INTRO | OPpDEREF | OPpPAD_STATE)))
                gvop->op_ppaddr = S_pp_padsv_entersub;
        }
        /* after the call's own shortcut, which may take the last lexical */
        if (mark && mark->op_type == OP_PUSHMARK && mark->op_ppaddr == ZN_ppaddr[OP_PUSHMARK]) {
            int count = 0;
            for (const OP *p = mark->op_next; count < 3 && p && S_is_plain_padsv(p); p = p->op_next)
                count++;
            if (count) {
                OP *(*const runners[])(void) = {S_pp_mark_padsvs<1>, S_pp_mark_padsvs<2>,
                                                S_pp_mark_padsvs<3>};
                mark->op_ppaddr = runners[count - 1];
            }
        }
        /* a named call of up to three arguments each giving one value
         * finds its mark below the stack's top */
        OP *(*const nomarks[])(void) = {S_pp_mark_none, S_pp_padsvs_nomark<1>,
                                        S_pp_padsvs_nomark<2>, S_pp_padsvs_nomark<3>};
        int lexicals = -1;
        if (mark && mark->op_type == OP_PUSHMARK) {
            if (mark->op_ppaddr == ZN_ppaddr[OP_PUSHMARK])
                lexicals = 0;
            else if (mark->op_ppaddr == S_pp_mark_padsvs<1>)
                lexicals = 1;
            else if (mark->op_ppaddr == S_pp_mark_padsvs<2>)
                lexicals = 2;
            else if (mark->op_ppaddr == S_pp_mark_padsvs<3>)
                lexicals = 3;
        }
        if (lexicals >= 0
            && kid && kid != mark && kid->op_type == OP_NULL && (kid->op_flags & OPf_KIDS)
            && cUNOPx(kid)->op_first->op_ppaddr == S_pp_gv_entersub) {
            int count = 0;
            const OP *arg = mark->op_sibling;
            for (; arg != kid && count <= 3 && S_one_value(arg, 0); arg = arg->op_sibling)
                count++;
            if (arg == kid && count >= 1 && count <= 3) {
                OP *(*const runners[])(void) = {S_pp_gv_entersub_n<1>, S_pp_gv_entersub_n<2>,
                                                S_pp_gv_entersub_n<3>};
                cUNOPx(kid)->op_first->op_ppaddr = runners[count - 1];
                mark->op_ppaddr = nomarks[lexicals];
            }
        }
    }
}

/* A sub whose body is `my (...) = @_;` of one to three scalars (or
 * `my $x = shift;` for one), then one statement that reads those lexicals
 * and numeric constants only through + - * / %, negation, abs, int,
 * comparisons, bit operations, ?: && || and !, and returns the one value,
 * is a leaf: on plain numbers none of its ops can call code, and only
 * a division by zero or the undef of <=> taken as a number can die or
 * warn; on strings that look like numbers, only a bit operation (which
 * makes a string of their bits) can add a warning.  Its argument runner
 * is marked so that a named call can run it without a frame
 * (S_leaf_call): its op_spare holds the count above bit 0, and bit 0 is
 * set where it may die or warn on numbers.  Called once the body's ops
 * are final. */
void Zarn_mark_leaf_body(CV *cv)
{
    OP *const start = CvSTART(cv);
    if (!start || start->op_type != OP_NEXTSTATE || start->op_ppaddr != Zarn_pp_nextstate)
        return;
    OP *const first = start->op_next;
    int n;
    if (!first)
        return;
    const bool shift = first->op_ppaddr == S_pp_shift_to_lexical;
    if (shift || first->op_ppaddr == S_pp_args_to_scalars<1>)
        n = 1;
    else if (first->op_ppaddr == S_pp_args_to_scalars<2>)
        n = 2;
    else if (first->op_ppaddr == S_pp_args_to_scalars<3>)
        n = 3;
    else
        return;
    PADOFFSET targs[3];
    OP *o = S_leaf_first_target(first, shift);
    for (int k = 0; k < n; k++, o = o->op_next)
        targs[k] = o->op_targ;
    OP *const next = o->op_next;
    if (o->op_type != (shift ? OP_SASSIGN : OP_AASSIGN) || !next || next->op_type != OP_NEXTSTATE
        || next->op_ppaddr != Zarn_pp_nextstate)
        return;
    /* every path through the statement, with the values it has stacked */
    struct { OP *op; int depth; } paths[8];
    int npaths = 1;
    paths[0].op = next->op_next;
    paths[0].depth = 0;
    int steps = 0;
    bool may_die = false;
    while (npaths) {
        npaths--;
        int depth = paths[npaths].depth;
        const OP *prev = NULL;
        for (OP *p = paths[npaths].op;; prev = p, p = p->op_next) {
            if (!p || ++steps > 64)
                return;
            if (p->op_ppaddr == S_pp_return_one
                || (p == CvROOT(cv) && p->op_ppaddr == Zarn_pp_leavesub)) {
                if (depth != 1)
                    return;
                break;
            }
            if (p->op_ppaddr == Zarn_pp_leavesub || (p->op_flags & OPf_STACKED)
                || ((p->op_private & OPpTARGET_MY) && p->op_type != OP_PADSV && p->op_type != OP_CONST))
                return;
            switch (p->op_type) {
            case OP_PUSHMARK:
                if (p->op_ppaddr != S_pp_mark_none)
                    return;
                break;
            case OP_PADSV: {
                if ((p->op_flags & OPf_MOD)
                    || (p->op_private & (OPpLVAL_INTRO | OPpDEREF | OPpPAD_STATE)))
                    return;
                bool ours = false;
                for (int k = 0; k < n; k++)
                    ours |= targs[k] == p->op_targ;
                if (!ours)
                    return;
                depth++;
                break;
            }
            case OP_CONST: {
                const SV *const sv = cSVOPx_sv(p);
                if (!sv || !(SvFLAGS(sv) & (SVf_IOK | SVf_NOK))
                    || (SvFLAGS(sv) & (SVp_POK | SVf_ROK | SVs_GMG | SVs_SMG | SVs_RMG | SVs_OBJECT))
                    || SvTYPE(sv) > SVt_PVMG)
                    return;
                depth++;
                break;
            }
            case OP_NEGATE: case OP_I_NEGATE: case OP_NOT: case OP_ABS: case OP_INT:
                if (depth < 1)
                    return;
                break;
            /* undef where a value is not a number, which the next op may
             * take as one and warn */
            case OP_NCMP:
                if (depth < 2)
                    return;
                may_die = true;
                depth--;
                break;
            case OP_ADD: case OP_SUBTRACT: case OP_MULTIPLY:
            case OP_I_ADD: case OP_I_SUBTRACT: case OP_I_MULTIPLY:
            case OP_LT: case OP_GT: case OP_LE: case OP_GE: case OP_EQ: case OP_NE:
            case OP_I_LT: case OP_I_GT: case OP_I_LE: case OP_I_GE: case OP_I_EQ: case OP_I_NE:
            case OP_I_NCMP:
            case OP_BIT_AND: case OP_BIT_OR: case OP_BIT_XOR:
                if (depth < 2)
                    return;
                depth--;
                break;
            /* by anything but a constant that is not zero, as the op
             * takes it, the body may die */
            case OP_DIVIDE: case OP_MODULO: case OP_I_DIVIDE: case OP_I_MODULO: {
                const SV *const d = prev && prev->op_type == OP_CONST ? cSVOPx_sv(prev) : NULL;
                if (depth < 2)
                    return;
                may_die |= !d
                           || !(p->op_type == OP_DIVIDE && SvNOK(d) ? SvNVX(d) != 0.0
                                                                    : SvIOK(d) && SvIVX(d) != 0);
                depth--;
                break;
            }
            /* the branches: the condition goes, or stays on the way that
             * does not take the other branch */
            case OP_COND_EXPR: case OP_AND: case OP_OR:
                if (depth < 1 || npaths == 8 || !cLOGOPx(p)->op_other)
                    return;
                if (p->op_type == OP_COND_EXPR)
                    depth--;
                paths[npaths].op = cLOGOPx(p)->op_other;
                paths[npaths].depth = p->op_type == OP_COND_EXPR ? depth : depth - 1;
                npaths++;
                break;
            default:
                return;
            }
        }
    }
    first->op_spare = (n << 1) | may_die;
}

/* ---- method calls ---- */

static bool S_can_start_ident(const char *name, STRLEN len, bool utf8)
{
    if (!len)
        return FALSE;
    const U8 c = (U8)name[0];
    if (utf8 && !(CopHINTS_get(ZN_curcop) & 0x8) && c >= 0xC0 && c <= 0xFD)
        return Zarn_is_utf8_idcont((const U8 *)name) && !Zarn_is_utf8_digit((const U8 *)name);
    return isALPHA(c) || c == '_';
}

/* A class's entry for a method name.  The name is a shared key, as are
 * the keys of a plain symbol table, so the entry holding that very key
 * is the one; anything else (a tied or rehashed table, a key stored
 * with other flags, no entry) gives null here, and the general fetch in
 * S_stash_entry. */
static inline HE *S_stash_entry_direct(HV *stash, SV *meth, U32 hash)
{
    HE **const ary = HvARRAY(stash);
    if (ary && !HvREHASH(stash) && SvIsCOW_shared_hash(meth)) {
        bool plain = !SvMAGICAL(stash);
        if (!plain && !SvGMAGICAL(stash)) {
            plain = TRUE;
            for (const MAGIC *mg = SvMAGIC(stash); mg; mg = mg->mg_moremagic)
                if (mg->mg_type == ZARN_MAGIC_tied)
                    plain = FALSE;
        }
        if (plain) {
            const char *const key = SvPVX(meth);
            for (HE *he = ary[hash & HvMAX(stash)]; he; he = HeNEXT(he)) {
                if (HeKEY(he) == key)
                    return HeVAL(he) != &ZN_sv_placeholder ? he : NULL;
            }
        }
    }
    return NULL;
}

static inline HE *S_stash_entry(HV *stash, SV *meth, U32 hash)
{
    HE *const he = S_stash_entry_direct(stash, meth, hash);
    return he ? he : Zarn_hv_fetch_ent(stash, meth, 0, hash);
}

static SV *S_method_common(SV *meth, const U32 *hashp)
{
    /* no invocant (a block giving an empty list) is an undefined one */
    SV *const sv = ZN_stack_base + TOPMARK < ZN_stack_sp ? ZN_stack_base[TOPMARK + 1] : NULL;
    HV *stash = NULL;
    SV *ob = NULL;
    STRLEN namelen;
    const char *const name = SvPV_const(meth, namelen);

    if (!sv)
        Zarn_croak("Can't call method \"%-p\" on an undefined value", meth);
    if (SvGMAGICAL(sv))
        Zarn_mg_get(sv);
    if (SvROK(sv)) {
        ob = SvRV(sv);
    } else if (!(SvFLAGS(sv) & SVf_OK)) {
        Zarn_croak("Can't call method \"%-p\" %s", meth, "on an undefined value");
    } else {
        STRLEN packlen;
        const char *const packname = SvPV_nomg(sv, packlen);
        /* by bytes, as stashes are: a UTF-8 key would be stored
         * downgraded and meet the Latin-1 spelling's stash */
        stash = Zarn_stashcache_fetch(packname, packlen);
        if (stash)
            goto fetch;
        if (packlen) {
            /* by the name already read: reading it again would run a
             * tied FETCH a second time and free the buffer in use */
            GV *const iogv = Zarn_gv_fetchpvn_flags(packname, packlen,
                                                    SvUTF8(sv) ? SVf_UTF8 : 0, SVt_PVIO);
            if (iogv && isGV_with_GP(iogv) && GvIOp(iogv)) {
                /* a handle name: call on its I/O object, pass the glob */
                *(ZN_stack_base + TOPMARK + 1) = Zarn_sv_2mortal(Zarn_newRV((SV *)iogv));
                ob = (SV *)GvIOp(iogv);
                goto object;
            }
        }
        if (!S_can_start_ident(packname, packlen, SvUTF8(sv) != 0))
            Zarn_croak("Can't call method \"%-p\" %s", meth,
                       "without a package or object reference");
        stash = Zarn_gv_stashpvn(packname, (U32)packlen, SvUTF8(sv) ? SVf_UTF8 : 0);
        Zarn_stashcache_store(packname, packlen, stash);
        goto fetch;
    }

object:
    if (!ob || !(SvOBJECT(ob)
                 || (SvTYPE(ob) == SVt_PVGV && isGV_with_GP(ob) && GvIOp((GV *)ob)
                     && SvOBJECT((SV *)GvIOp((GV *)ob)) && (ob = (SV *)GvIOp((GV *)ob))))) {
        const char *shown = name;
        if (SvPOKp(meth) && (SvFLAGS(meth) & SVp_SCREAM) && strcmp(name, "isa") == 0)
            shown = "DOES";
        Zarn_croak("Can't call method \"%s\" on unblessed reference", shown);
    }
    stash = SvSTASH(ob);

fetch:
    if (hashp && stash) {
        /* the class's own sub, or an inherited one cached while no sub
         * definition or @ISA change has moved the generation on */
        HE *const he = S_stash_entry(stash, meth, *hashp);
        if (he) {
            GV *const gv = (GV *)HeVAL(he);
            if (SvTYPE(gv) == SVt_PVGV && isGV_with_GP(gv) && GvCV(gv)) {
                if (!GvCVGEN(gv))
                    return (SV *)GvCV(gv);
                const struct mro_meta *const meta = HvMROMETA(stash);
                if (GvCVGEN(gv) == ZN_sub_generation + meta->cache_gen)
                    return (SV *)GvCV(gv);
            }
        }
    }
    GV *const gv = Zarn_gv_fetchmethod_flags(stash ? stash : (HV *)sv, name,
                                             0x300 | (SvUTF8(meth) ? SVf_UTF8 : 0));
    if (gv && SvTYPE(gv) == SVt_PVGV && isGV_with_GP(gv))
        return (SV *)GvCV(gv);
    return (SV *)gv;
}

/* Enters the call that follows a method lookup when the lookup found a
 * sub with a body or a native sub, setting *next to the op to go on at
 * (null when a native sub ends a call made from C); false when the call
 * is to pop what was found. */
static __attribute__((noinline)) bool S_enter_found(SV *found, OP **next)
{
    OP *const op = ZN_op->op_next;
    CV *const cv = (CV *)found;
    if (!cv || SvTYPE(cv) != SVt_PVCV || op->op_ppaddr != Zarn_pp_entersub || !CvROOT(cv)
        || (op->op_private & OPpENTERSUB_DB))
        return false;
    *next = S_enter_looked_up(op, cv);
    return true;
}

OP *Zarn_pp_method(void)
{
    dSP;
    SV *const sv = TOPs;
    if (SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_PVCV) {
        SETs(SvRV(sv));
        RETURN;
    }
    /* a plain name (`$obj->$name`, a method called from C) looks in the
     * class's table first, as a named method does */
    U32 hash = 0;
    const U32 *hashp = NULL;
    if ((SvFLAGS(sv) & (SVf_POK | SVs_GMG | SVf_UTF8)) == SVf_POK) {
        if (SvIsCOW_shared_hash(sv))
            hash = SvSHARED_HASH(sv);
        else
            ZARN_HASH(hash, SvPVX_const(sv), SvCUR(sv));
        hashp = &hash;
    }
    SV *const cv = S_method_common(sv, hashp);
    sp = ZN_stack_sp;
    /* the name leaves the stack either way */
    sp--;
    PUTBACK;
    OP *next;
    if (S_enter_found(cv, &next))
        return next;
    XPUSHs(cv);
    RETURN;
}

OP *Zarn_pp_method_named(void)
{
    SV *const meth = cSVOP_sv;
    /* a call with no invocant at all has nothing above its mark */
    SV *const inv = ZN_stack_base + TOPMARK < ZN_stack_sp ? ZN_stack_base[TOPMARK + 1] : NULL;
    /* the commonest call: on an object without get-magic, of a sub its
     * class's table holds (its own or a still valid inherited one) */
    if (inv && (SvFLAGS(inv) & (SVf_ROK | SVs_GMG)) == SVf_ROK && SvOBJECT(SvRV(inv))
        && SvIsCOW_shared_hash(meth)) {
        HV *const stash = SvSTASH(SvRV(inv));
        HE *const he = stash ? S_stash_entry_direct(stash, meth, SvSHARED_HASH(meth)) : NULL;
        if (he) {
            GV *const gv = (GV *)HeVAL(he);
            if (SvTYPE(gv) == SVt_PVGV && isGV_with_GP(gv) && GvCV(gv)
                && (!GvCVGEN(gv) || GvCVGEN(gv) == ZN_sub_generation + HvMROMETA(stash)->cache_gen)) {
                CV *const cv = GvCV(gv);
                OP *const op = ZN_op->op_next;
                /* the call that follows is entered here: it would pop
                 * the sub at once */
                if (op->op_ppaddr == Zarn_pp_entersub && CvROOT(cv)
                    && !(op->op_private & OPpENTERSUB_DB)) {
                    return S_enter_looked_up(op, cv, true, NULL, true);
                }
                dSP;
                XPUSHs((SV *)cv);
                RETURN;
            }
        }
    }
    const U32 hash = SvIsCOW_shared_hash(meth) ? SvSHARED_HASH(meth) : 0;
    SV *const cv = S_method_common(meth, &hash);
    OP *next;
    if (S_enter_found(cv, &next))
        return next;
    dSP;
    XPUSHs(cv);
    RETURN;
}

ZN_END_EXTERN_C
