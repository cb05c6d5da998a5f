/* pp_ctl.cpp: the context stack, statements, blocks, logical ops, loops,
 * eval frames and the die engine's helpers. */
#include "zarn.h"
#include "op_int.h"
#include "cx.h"

ZN_START_EXTERN_C

/* ---- the context stack's services ---- */

/* names used only in "Exiting %s via %s" */
static const char *const S_context_name[] = {
    "pseudo-block", NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    "subroutine", "format", "eval", "substitution",
};

/* Leaving one of these frames through a loop control warns; a pseudo
 * block (sort) stops the search. */
static bool S_exiting(const CONTEXT *cx)
{
    Zarn_ck_warner(packWARN(WARN_EXITING), "Exiting %s via %s",
                   S_context_name[CxTYPE(cx)], OP_NAME(ZN_op));
    return CxTYPE(cx) == CXt_NULL;
}

static I32 S_dopoptoloop(I32 start)
{
    I32 i;
    for (i = start; i >= 0; i--) {
        const CONTEXT *const cx = &cxstack[i];
        switch (CxTYPE(cx)) {
        case CXt_SUBST: case CXt_SUB: case CXt_FORMAT: case CXt_EVAL: case CXt_NULL:
            if (S_exiting(cx))
                return -1;
            break;
        case CXt_LOOP_FOR: case CXt_LOOP_PLAIN: case CXt_LOOP_LAZYSV: case CXt_LOOP_LAZYIV:
            return i;
        default:
            break;
        }
    }
    return i;
}

static I32 S_dopoptolabel(const char *label)
{
    I32 i;
    for (i = cxstack_ix; i >= 0; i--) {
        const CONTEXT *const cx = &cxstack[i];
        switch (CxTYPE(cx)) {
        case CXt_SUBST: case CXt_SUB: case CXt_FORMAT: case CXt_EVAL: case CXt_NULL:
            if (S_exiting(cx))
                return -1;
            break;
        case CXt_LOOP_FOR: case CXt_LOOP_PLAIN: case CXt_LOOP_LAZYSV: case CXt_LOOP_LAZYIV: {
            const COP *const cop = cx->blk_oldcop;
            const char *const cxlabel = cop && CopHINTHASH(cop)
                ? Zarn_fetch_cop_label(CopHINTHASH(cop), NULL, NULL) : NULL;
            if (cxlabel && strcmp(label, cxlabel) == 0)
                return i;
            break;
        }
        default:
            break;
        }
    }
    return i;
}

void Zarn_dounwind(I32 cxix)
{
    while (cxstack_ix > cxix) {
        CONTEXT *const cx = &cxstack[cxstack_ix];
        switch (CxTYPE(cx)) {
        case CXt_SUBST:
            S_subst_frame_pop(cx);
            continue;               /* lowered the index itself */
        case CXt_SUB:
            S_call_frame_release(S_call_frame_pop(cx));
            break;
        case CXt_EVAL:
            S_eval_frame_pop(cx);
            break;
        case CXt_LOOP_FOR: case CXt_LOOP_PLAIN: case CXt_LOOP_LAZYSV: case CXt_LOOP_LAZYIV:
            S_loop_frame_pop(cx);
            break;
        case CXt_FORMAT:
            S_format_frame_pop(cx);
            break;
        default:
            break;
        }
        cxstack_ix--;
    }
}

I32 Zarn_block_gimme(void)
{
    if (!ZN_curstackinfo)
        return G_VOID;
    const I32 cxix = dopoptosub(cxstack_ix);
    if (cxix < 0)
        return G_VOID;
    const U8 gimme = cxstack[cxix].blk_gimme;
    if (gimme != G_VOID && gimme != G_SCALAR && gimme != G_ARRAY)
        Zarn_croak("panic: bad gimme: %d\n", (int)gimme);
    return gimme;
}

I32 Zarn_dowantarray(void)
{
    const I32 gimme = Zarn_block_gimme();
    return gimme == G_VOID ? G_SCALAR : gimme;
}

I32 Zarn_is_lvalue_sub(void)
{
    const I32 cxix = dopoptosub(cxstack_ix);
    if (cxix < 0)
        return 0;
    const CONTEXT *const cx = &cxstack[cxix];
    if (CxTYPE(cx) == CXt_SUB && cx->blk_u16 && cx->blk_sub.cv
        && CvLVALUE(cx->blk_sub.cv))
        return cx->blk_u16;
    return 0;
}

/* ---- statements and blocks ---- */

OP *Zarn_pp_nextstate(void)
{
    ZN_curcop = (COP *)ZN_op;
    ZN_tainted = FALSE;
    ZN_stack_sp = ZN_stack_base + (cxstack_ix >= 0 ? CX_CUR()->blk_oldsp : 0);
    FREETMPS;
    return NORMAL;
}

OP *Zarn_pp_enter(void)
{
    I32 gimme = OP_WANT(ZN_op);
    if (!gimme) {
        if (cxstack_ix < 0)
            gimme = G_SCALAR;
        else if (ZN_op->op_flags & OPf_SPECIAL)
            gimme = Zarn_block_gimme();
        else
            gimme = CX_CUR()->blk_gimme;
    }
    ENTER;
    SAVETMPS;
    S_frame_push(CXt_BLOCK, (U8)gimme, ZN_stack_sp);
    return NORMAL;
}

/* Results of a block, eval block or sub by context: TEMP (and, where
 * allowed, PADTMP) values stay, others become mortal copies.  Returns
 * the new stack top. */
static SV **S_block_results(SV **base, SV **sp, I32 gimme, U32 keep)
{
    if (gimme == G_SCALAR) {
        if (sp > base) {
            SV *const sv = *sp;
            base[1] = (SvFLAGS(sv) & keep) ? sv : Zarn_sv_mortalcopy(sv);
        } else {
            if (base + 1 > ZN_stack_max)
                base = Zarn_stack_grow(base, base, 1);
            base[1] = &ZN_sv_undef;
        }
        return base + 1;
    }
    if (gimme == G_ARRAY) {
        for (SV **p = base + 1; p <= sp; p++) {
            if (!(SvFLAGS(*p) & keep)) {
                *p = Zarn_sv_mortalcopy(*p);
                ZN_tainted = FALSE;
            }
        }
        return sp;
    }
    return base;
}

OP *Zarn_pp_leave(void)
{
    if (ZN_op->op_flags & OPf_SPECIAL)
        CX_CUR()->blk_oldpm = ZN_curpm;
    CONTEXT *const cx = S_frame_pop();
    SV **const base = ZN_stack_base + cx->blk_oldsp;
    I32 gimme = OP_WANT(ZN_op);
    if (!gimme)
        gimme = cxstack_ix >= 0 ? cx->blk_gimme : G_SCALAR;
    PMOP *const newpm = cx->blk_oldpm;
    ZN_tainted = FALSE;
    ZN_stack_sp = S_block_results(base, ZN_stack_sp, gimme, SVs_TEMP | SVs_PADTMP);
    ZN_curpm = newpm;
    LEAVE;
    return NORMAL;
}

OP *Zarn_pp_unstack(void)
{
    ZN_tainted = FALSE;
    ZN_stack_sp = ZN_stack_base + (cxstack_ix >= 0 ? CX_CUR()->blk_oldsp : 0);
    FREETMPS;
    if (ZN_scopestack_ix > 0) {
        const I32 oldsave = ZN_scopestack[ZN_scopestack_ix - 1];
        LEAVE_SCOPE(oldsave);
    }
    return NORMAL;
}

/* ---- logical ops ---- */

/* the inline truth test: strings by their bytes, then integers, doubles */
static inline bool S_true(SV *sv)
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

static bool S_defined(SV *sv)
{
    if (!sv || !SvANY(sv))
        return FALSE;
    switch (SvTYPE(sv)) {
    case SVt_PVAV:
        return AvMAX((AV *)sv) >= 0 || SvGMAGICAL(sv)
            || (SvRMAGICAL(sv) && Zarn_mg_find(sv, 'P'));
    case SVt_PVHV:
        return HvARRAY((HV *)sv) || SvGMAGICAL(sv)
            || (SvRMAGICAL(sv) && Zarn_mg_find(sv, 'P'));
    case SVt_PVCV:
        return CvROOT((CV *)sv) || CvXSUB((CV *)sv);
    default:
        break;
    }
    if (SvGMAGICAL(sv))
        Zarn_mg_get(sv);
    return (SvFLAGS(sv) & SVf_OK) != 0;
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

/* defined, dor and dorassign */
OP *Zarn_pp_defined(void)
{
    dSP;
    SV *const sv = TOPs;
    const bool def = S_defined(sv);
    if (ZN_op->op_type == OP_DEFINED) {
        SETs(boolSV(def));
        RETURN;
    }
    if (def)
        RETURN;
    if (ZN_op->op_type == OP_DOR)
        --sp;
    PUTBACK;
    return cLOGOP->op_other;
}

OP *Zarn_pp_xor(void)
{
    dSP;
    SV *const right = POPs;
    SV *const left = TOPs;
    const bool l = S_true(left);
    const bool r = S_true(right);
    SETs(boolSV(l != r));
    RETURN;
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

/* ---- loops ---- */

#define S_GETMAGIC(sv) do { if (SvGMAGICAL(sv)) Zarn_mg_get(sv); } while (0)

static inline I32 S_op_gimme(void)
{
    const I32 g = OP_WANT(ZN_op);
    return g ? g : Zarn_block_gimme();
}

OP *Zarn_pp_enterloop(void)
{
    const I32 gimme = S_op_gimme();
    ENTER;
    SAVETMPS;
    ENTER;
    CONTEXT *const cx = S_frame_push(CXt_LOOP_PLAIN, (U8)gimme, ZN_stack_sp);
    S_loop_frame_push(cx, (I32)(ZN_stack_sp - ZN_stack_base), NULL);
    return NORMAL;
}

/* A range is counted by numbers unless both ends read as strings. */
static bool S_range_is_numeric(SV *left, SV *right)
{
    const bool ldef = (SvFLAGS(left) & SVf_OK) != 0;
    const bool rdef = (SvFLAGS(right) & SVf_OK) != 0;
    if (SvNIOKp(left) || (ldef && !SvPOKp(left)))
        return TRUE;
    if (SvNIOKp(right) || (rdef && !SvPOKp(right)))
        return TRUE;
    return ((!ldef && rdef)
            || ((!ldef || Zarn_looks_like_number(left)) && SvPOKp(left)
                && *SvPVX(left) != '0'))
        && (!rdef || Zarn_looks_like_number(right));
}

static void S_range_check(SV *left, SV *right)
{
    if (((SvFLAGS(left) & SVf_OK)
         && (Zarn_sv_2nv(left) < (NV)IV_MIN || Zarn_sv_2nv(left) > (NV)IV_MAX))
        || ((SvFLAGS(right) & SVf_OK)
            && (Zarn_sv_2nv(right) > (NV)IV_MAX || Zarn_sv_2nv(right) < (NV)IV_MIN)))
        Zarn_die("Range iterator outside integer range");
}

OP *Zarn_pp_enteriter(void)
{
    dSP;
    dMARK;
    const I32 gimme = S_op_gimme();
    SV **svp;

    ENTER;
    SAVETMPS;
    if (ZN_op->op_targ) {
        SV *const sv = ZN_curpad[ZN_op->op_targ];
        if (ZN_op->op_private & OPpLVAL_INTRO) {
            SvPADSTALE_off(sv);
            Zarn_save_set_svflags(sv, SVs_PADSTALE, SVs_PADSTALE);
        }
        Zarn_save_padsv_and_mortalize((I32)ZN_op->op_targ);
        svp = &ZN_curpad[ZN_op->op_targ];
    } else {
        GV *const gv = (GV *)POPs;
        svp = &GvSVn(gv);
        Zarn_save_generic_svref(svp);
        *svp = Zarn_newSV(0);
    }
    U8 type = CXt_LOOP_FOR;
    if (ZN_op->op_private & OPpITER_DEF)
        type |= CXp_FOR_DEF;
    const bool reversed = (ZN_op->op_private & OPpITER_REVERSED) != 0;

    ENTER;
    CONTEXT *const cx = S_frame_push(type, (U8)gimme, sp);
    S_loop_frame_push(cx, (I32)(mark - ZN_stack_base), svp);
    if (ZN_op->op_flags & OPf_STACKED) {
        SV *const top = POPs;
        if (SvTYPE(top) == SVt_PVAV) {
            AV *const av = (AV *)top;
            SvREFCNT_inc_simple_void_NN(top);
            CxITERARY(cx) = av;
            CxITERIX(cx) = reversed ? (IV)AvFILL(av) + 1 : -1;
        } else {
            SV *const right = top;
            SV *const left = POPs;
            S_GETMAGIC(left);
            S_GETMAGIC(right);
            if (S_range_is_numeric(left, right)) {
                cx->cx_type = (U8)((cx->cx_type & ~CXTYPEMASK) | CXt_LOOP_LAZYIV);
                S_range_check(left, right);
                cx->blk_loop.state_u.lazyiv.cur = SvIV_nomg(left);
                cx->blk_loop.state_u.lazyiv.end = SvIV_nomg(right);
            } else {
                cx->cx_type = (U8)((cx->cx_type & ~CXTYPEMASK) | CXt_LOOP_LAZYSV);
                SV *const cur = Zarn_newSVsv(left);
                if (!(SvPOK(cur) && !SvNIOKp(cur) && !SvROK(cur)))
                    Zarn_sv_pvn_force_flags(cur, NULL, 0);
                cx->blk_loop.state_u.lazysv.cur = cur;
                SvREFCNT_inc_simple_void_NN(right);
                SV *end = right;
                if (!SvPOK(end))
                    Zarn_sv_2pv_flags(end, NULL, 0);
                if (!SvOK(end)) {
                    SvREFCNT_dec(end);
                    end = &ZN_sv_no;
                }
                cx->blk_loop.state_u.lazysv.end = end;
            }
        }
    } else {
        CxITERARY(cx) = NULL;
        CxITERIX(cx) = reversed ? (IV)cx->blk_oldsp + 1 : (IV)(mark - ZN_stack_base);
    }
    PUTBACK;
    return NORMAL;
}

/* Gives the loop variable a new value in place when nothing else can
 * see the old one, else a fresh scalar. */
static void S_iter_set(SV **itersvp, SV *src, IV iv, bool isiv)
{
    SV *const old = *itersvp;
    if (old && SvREFCNT(old) == 1 && !SvMAGICAL(old)) {
        if (isiv)
            Zarn_sv_setiv(old, iv);
        else
            Zarn_sv_setsv_flags(old, src, SV_GMAGIC);
        return;
    }
    *itersvp = isiv ? Zarn_newSViv(iv) : Zarn_newSVsv(src);
    SvREFCNT_dec(old);
}

OP *Zarn_pp_iter(void)
{
    dSP;
    EXTEND(sp, 1);
    if (cxstack_ix < 0 || !CxTYPE_is_LOOP(CX_CUR()))
        Zarn_die("panic: pp_iter");
    CONTEXT *const cx = CX_CUR();
    SV **const itersvp = CxITERVAR(cx);

    switch (CxTYPE(cx)) {
    case CXt_LOOP_LAZYSV: {
        SV *const cur = cx->blk_loop.state_u.lazysv.cur;
        SV *const end = cx->blk_loop.state_u.lazysv.end;
        STRLEN maxlen;
        const char *const max = SvPOK(end) ? (maxlen = SvCUR(end), SvPVX(end))
                                           : Zarn_sv_2pv_flags(end, &maxlen, SV_GMAGIC);
        if (SvNIOK(cur) || SvCUR(cur) > maxlen) {
            PUSHs(&ZN_sv_no);
            RETURN;
        }
        S_iter_set(itersvp, cur, 0, FALSE);
        if (strcmp(SvPVX(cur), max) == 0)
            Zarn_sv_setiv(cur, 0);
        else
            Zarn_sv_inc(cur);
        PUSHs(&ZN_sv_yes);
        RETURN;
    }
    case CXt_LOOP_LAZYIV: {
        IV *const curp = &cx->blk_loop.state_u.lazyiv.cur;
        IV *const endp = &cx->blk_loop.state_u.lazyiv.end;
        if (*curp > *endp) {
            PUSHs(&ZN_sv_no);
            RETURN;
        }
        S_iter_set(itersvp, NULL, *curp, TRUE);
        *curp = (IV)((UV)*curp + 1);
        if (*curp == IV_MIN && *endp == IV_MAX) {
            /* the counter wrapped: step both so the next test stops */
            *curp = (IV)((UV)*curp + 1);
            *endp = (IV)((UV)*endp + 1);
        }
        PUSHs(&ZN_sv_yes);
        RETURN;
    }
    case CXt_LOOP_FOR: {
        AV *const ary = CxITERARY(cx);
        const bool onstack = ary == NULL;
        AV *const av = onstack ? ZN_curstack : ary;
        IV ix = CxITERIX(cx);
        if (!(CxLOOP_OP(cx)->op_private & OPpITER_REVERSED)) {
            const IV last = onstack ? (IV)cx->blk_oldsp : (IV)AvFILL(av);
            if (ix >= last) {
                PUSHs(&ZN_sv_no);
                RETURN;
            }
            ix++;
        } else {
            const IV limit = onstack ? (IV)cx->blk_loop.resetsp + 1 : 0;
            if (ix <= limit) {
                PUSHs(&ZN_sv_no);
                RETURN;
            }
            ix--;
        }
        CxITERIX(cx) = ix;
        SV *sv;
        if (onstack) {
            sv = ZN_stack_base[ix];
        } else if (SvMAGICAL(av) || AvREIFY(av)) {
            SV **const svp = Zarn_av_fetch(av, (I32)ix, FALSE);
            sv = svp ? *svp : NULL;
        } else {
            sv = ix <= AvFILLp(av) ? AvARRAY(av)[ix] : NULL;
        }
        if (sv) {
            if (SvIS_FREED(sv)) {
                *itersvp = NULL;
                Zarn_croak("Use of freed value in iteration");
            }
            SvTEMP_off(sv);
            SvREFCNT_inc_simple_void_NN(sv);
        } else if (!onstack) {
            /* assigning to the variable creates the element */
            SV *const lv = Zarn_newSV_type(SVt_PVLV);
            LvTYPE(lv) = 'y';
            Zarn_sv_magic(lv, NULL, ZARN_MAGIC_defelem, NULL, 0);
            SvREFCNT_inc_simple_void_NN((SV *)av);
            LvTARG(lv) = (SV *)av;
            LvTARGOFF(lv) = (STRLEN)ix;
            LvTARGLEN(lv) = (STRLEN)-1;
            sv = lv;
        } else {
            sv = &ZN_sv_undef;
        }
        SV *const old = *itersvp;
        *itersvp = sv;
        SvREFCNT_dec(old);
        PUSHs(&ZN_sv_yes);
        RETURN;
    }
    default:
        Zarn_die("panic: pp_iter");
    }
}

/* Loop results always become copies, moved down to newbase. */
static SV **S_loop_results(SV **newbase, SV **mark, SV **sp, I32 gimme)
{
    if (gimme == G_SCALAR) {
        newbase[1] = sp > mark ? Zarn_sv_mortalcopy(*sp) : &ZN_sv_undef;
        return newbase + 1;
    }
    if (gimme == G_ARRAY) {
        for (SV **p = mark + 1; p <= sp; p++) {
            *++newbase = Zarn_sv_mortalcopy(*p);
            ZN_tainted = FALSE;
        }
    }
    return newbase;
}

OP *Zarn_pp_leaveloop(void)
{
    CONTEXT *const cx = S_frame_pop();
    SV **const mark = ZN_stack_base + cx->blk_oldsp;
    SV **const newbase = ZN_stack_base + cx->blk_loop.resetsp;
    ZN_tainted = FALSE;
    ZN_stack_sp = S_loop_results(newbase, mark, ZN_stack_sp, cx->blk_gimme);
    S_loop_frame_pop(cx);
    ZN_curpm = cx->blk_oldpm;
    LEAVE;
    LEAVE;
    return NORMAL;
}

/* The loop a loop control names: by label, or the innermost one. */
static I32 S_find_loop(const char *opname)
{
    const char *label = NULL;
    if (!(ZN_op->op_flags & OPf_SPECIAL)) {
        if (ZN_op->op_flags & OPf_STACKED) {
            SV *const sv = *ZN_stack_sp--;
            label = SvPV_nolen(sv);
        } else {
            label = cPVOP->op_pv;
        }
        if (label && !*label)
            label = NULL;
    }
    I32 cxix;
    if (!label) {
        cxix = S_dopoptoloop(cxstack_ix);
        if (cxix < 0)
            Zarn_die("Can't \"%s\" outside a loop block", opname);
    } else {
        cxix = S_dopoptolabel(label);
        if (cxix < 0)
            Zarn_die("Label not found for \"%s %s\"", opname, label);
    }
    if (cxix < cxstack_ix)
        Zarn_dounwind(cxix);
    return cxix;
}

OP *Zarn_pp_last(void)
{
    S_find_loop("last");
    CONTEXT *cx = S_frame_pop();
    cxstack_ix++;                   /* protect the frame */
    const I32 cxix = cxstack_ix;
    SV **const mark = ZN_stack_base + cx->blk_oldsp;
    SV **const newbase = ZN_stack_base + cx->blk_loop.resetsp;
    OP *const nextop = CxLOOP_OP(cx)->op_lastop->op_next;
    ZN_tainted = FALSE;
    ZN_stack_sp = S_loop_results(newbase, mark, ZN_stack_sp, cx->blk_gimme);
    LEAVE;
    cx = &cxstack[cxix];
    cxstack_ix--;
    S_loop_frame_pop(cx);
    LEAVE;
    ZN_curpm = cx->blk_oldpm;
    return nextop;
}

OP *Zarn_pp_next(void)
{
    S_find_loop("next");
    const I32 inner = ZN_scopestack_ix;
    S_frame_top_restore();
    if (ZN_scopestack_ix < inner)
        LEAVE_SCOPE(ZN_scopestack[ZN_scopestack_ix]);
    CONTEXT *const cx = CX_CUR();
    ZN_curcop = cx->blk_oldcop;
    return CxLOOP_NEXTOP(cx);
}

OP *Zarn_pp_redo(void)
{
    S_find_loop("redo");
    OP *redo_op = CxLOOP_OP(CX_CUR())->op_redoop;
    if (redo_op->op_type == OP_ENTER) {
        /* keep the block's frame so a lexical of the condition survives */
        cxstack_ix++;
        redo_op = redo_op->op_next;
    }
    S_frame_top_restore();
    LEAVE_SCOPE(ZN_scopestack[ZN_scopestack_ix - 1]);
    FREETMPS;
    ZN_curcop = CX_CUR()->blk_oldcop;
    return redo_op;
}

/* ---- range and flip-flop ---- */

OP *Zarn_pp_range(void)
{
    if (GIMME == G_ARRAY)
        return NORMAL;
    if (S_true(ZN_curpad[ZN_op->op_targ]))
        return cLOGOP->op_other;
    return NORMAL;
}

/* a constant end of a flip-flop compares with the input line number */
static bool S_at_line(SV *sv)
{
    IV line;
    if (ZN_last_in_gv && SvTYPE(ZN_last_in_gv) == SVt_PVGV && GvGP(ZN_last_in_gv)
        && GvIOp(ZN_last_in_gv)) {
        line = IoLINES(GvIOp(ZN_last_in_gv));
    } else {
        GV *const gv = Zarn_gv_fetchpvn_flags(".", 1, 0x81, SVt_PV);
        if (!gv || !GvGP(gv) || !GvSV(gv))
            return FALSE;
        line = SvIV(GvSV(gv));
    }
    return SvIV(sv) == line;
}

OP *Zarn_pp_flip(void)
{
    dSP;
    LOGOP *const range = (LOGOP *)cUNOP->op_first;
    if (GIMME == G_ARRAY)
        return range->op_other;
    dTARGET;
    const bool start = (ZN_op->op_private & OPpFLIP_LINENUM) ? S_at_line(TOPs) : S_true(TOPs);
    if (!start) {
        Zarn_sv_setpvn(targ, "", 0);
        SETs(targ);
        RETURN;
    }
    Zarn_sv_setiv(ZN_curpad[range->op_targ], 1);
    if (ZN_op->op_flags & OPf_SPECIAL) {
        Zarn_sv_setiv(targ, 1);
        SETs(targ);
        RETURN;
    }
    Zarn_sv_setiv(targ, 0);
    sp--;
    PUTBACK;
    return range->op_other;
}

OP *Zarn_pp_flop(void)
{
    dSP;
    if (GIMME == G_ARRAY) {
        SV *const right = POPs;
        SV *const left = POPs;
        S_GETMAGIC(left);
        S_GETMAGIC(right);
        if (S_range_is_numeric(left, right)) {
            if (((SvFLAGS(left) & SVf_OK) && Zarn_sv_2nv(left) < (NV)IV_MIN)
                || ((SvFLAGS(right) & SVf_OK) && Zarn_sv_2nv(right) > (NV)IV_MAX))
                Zarn_die("Range iterator outside integer range");
            const IV i = SvIV_nomg(left);
            const IV max = SvIV_nomg(right);
            if (max >= i) {
                const int64_t n = (int64_t)max - (int64_t)i + 1;
                if (n > (int64_t)(0x7fffffff / sizeof(SV *)))
                    Zarn_croak("%s", ZN_memory_wrap);
                EXTEND(sp, (int)n);
                if (ZN_tmps_ix + (I32)n >= ZN_tmps_max)
                    Zarn_tmps_grow((I32)n);
                for (int64_t k = 0; k < n; k++)
                    PUSHs(Zarn_sv_2mortal(Zarn_newSViv((IV)(i + k))));
            }
        } else {
            STRLEN len;
            SV *const final = Zarn_sv_mortalcopy(right);
            const char *const tmps = SvPV(final, len);
            SV *sv = Zarn_sv_mortalcopy(left);
            Zarn_sv_pvn_force_flags(sv, NULL, 0);
            while (!SvNIOKp(sv) && SvCUR(sv) <= len) {
                XPUSHs(sv);
                if (strcmp(SvPVX(sv), tmps) == 0)
                    break;
                sv = Zarn_sv_2mortal(Zarn_newSVsv(sv));
                Zarn_sv_inc(sv);
            }
        }
        RETURN;
    }
    OP *const flip = cUNOP->op_first;
    SV *const targ = ZN_curpad[flip->op_targ];
    LOGOP *const range = (LOGOP *)cUNOPx(flip)->op_first;
    Zarn_sv_inc(targ);
    const bool end = (ZN_op->op_private & OPpFLIP_LINENUM) ? S_at_line(TOPs) : S_true(TOPs);
    if (end) {
        Zarn_sv_setiv(ZN_curpad[range->op_targ], 0);
        Zarn_sv_catpvn(targ, "E0", 2);
    }
    SETs(targ);
    RETURN;
}

ZN_END_EXTERN_C
