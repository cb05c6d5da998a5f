/* cx.h: the frame steps of the context stack, shared by the ops that
 * open and close dynamic blocks.
 *
 * Frames are addressed by index across anything that may push a frame:
 * growing the frame array moves it.  Include explicitly (after zarn.h);
 * it is not part of the umbrella.
 */
#ifndef ZARN_CX_H
#define ZARN_CX_H

#include "op_int.h"

ZN_START_EXTERN_C

/* the frame flags CXp_* are in scope.h */
#define CxTYPE_is_LOOP(c) ((CxTYPE(c) & 0xc) == 4)
#define CxMULTICALL(c)  ((CxTYPE(c) == CXt_SUB || CxTYPE(c) == CXt_NULL) \
                         && ((c)->cx_type & CXp_MULTICALL))
#define CxHASARGS(c)    ((c)->cx_type & CXp_HASARGS)
#define CxREALEVAL(c)   (((c)->cx_type & (CXTYPEMASK | CXp_REAL)) == (CXt_EVAL | CXp_REAL))
#define CxTRYBLOCK(c)   (((c)->cx_type & (CXTYPEMASK | CXp_TRYBLOCK)) == (CXt_EVAL | CXp_TRYBLOCK))
#define CxFOREACHDEF(c) (CxTYPE_is_LOOP(c) && CxTYPE(c) != CXt_LOOP_PLAIN \
                         && ((c)->cx_type & CXp_FOR_DEF))
#define CxOLD_IN_EVAL(c) ((c)->blk_u16 & 0x7f)
#define CxOLD_OP_TYPE(c) ((c)->blk_u16 >> 7)

/* The loop record keeps its op as an opaque pointer; where `next` goes
 * is read from that op (it never changes while the loop runs). */
#define CxLOOP_OP(c)     ((LOOP *)(c)->blk_loop.my_op)
#define CxLOOP_NEXTOP(c) (CxLOOP_OP(c)->op_nextop)
#define CxITERVAR(c)     ((c)->blk_loop.itervar_u.svp)
#define CxITERARY(c)     ((c)->blk_loop.state_u.ary.ary)
#define CxITERIX(c)      ((c)->blk_loop.state_u.ary.ix)

#define CX_CUR()        (&cxstack[cxstack_ix])

/* ---- searches: index of the innermost matching frame at or below
 * start, -1 when none ---- */
static inline I32 S_dopoptosub_at(const CONTEXT *cxs, I32 start)
{
    I32 i;
    for (i = start; i >= 0; i--) {
        const U8 t = CxTYPE(&cxs[i]);
        if (t == CXt_SUB || t == CXt_FORMAT || t == CXt_EVAL)
            return i;
    }
    return i;
}
#define dopoptosub(start) S_dopoptosub_at(cxstack, (start))

static inline I32 S_dopoptotype(I32 start, U8 type)
{
    I32 i;
    for (i = start; i >= 0; i--)
        if (CxTYPE(&cxstack[i]) == type)
            return i;
    return i;
}
#define S_dopoptoeval(start) S_dopoptotype((start), CXt_EVAL)
#define S_dopoptowhen(start) S_dopoptotype((start), CXt_WHEN)

static inline I32 S_dopoptogiven(I32 start)
{
    I32 i;
    for (i = start; i >= 0; i--) {
        const CONTEXT *const cx = &cxstack[i];
        if (CxTYPE(cx) == CXt_GIVEN || CxFOREACHDEF(cx))
            return i;
    }
    return i;
}

/* ---- frame_push / frame_pop / frame_top_restore ---- */
static inline CONTEXT *S_frame_push_u16(U8 type, U8 gimme, SV **sp, U16 u16)
{
    if (cxstack_ix < cxstack_max)
        ++cxstack_ix;
    else
        cxstack_ix = Zarn_cxinc();
    CONTEXT *const cx = &cxstack[cxstack_ix];
    cx->cx_type = type;
    cx->blk_oldsp = (I32)(sp - ZN_stack_base);
    cx->blk_oldcop = ZN_curcop;
    cx->blk_oldmarksp = (I32)(ZN_markstack_ptr - ZN_markstack);
    cx->blk_oldscopesp = ZN_scopestack_ix;
    cx->blk_oldpm = ZN_curpm;
    cx->blk_gimme = gimme;
    cx->blk_u16 = u16;
    return cx;
}

static inline CONTEXT *S_frame_push(U8 type, U8 gimme, SV **sp)
{
    return S_frame_push_u16(type, gimme, sp, 0);
}

/* Pops the innermost frame and restores the statement, marks and scope
 * index; the caller restores ZN_curpm once results are copied. */
static inline CONTEXT *S_frame_pop(void)
{
    CONTEXT *const cx = &cxstack[cxstack_ix--];
    ZN_curcop = cx->blk_oldcop;
    ZN_markstack_ptr = ZN_markstack + cx->blk_oldmarksp;
    ZN_scopestack_ix = cx->blk_oldscopesp;
    return cx;
}

static inline void S_frame_top_restore(void)
{
    const CONTEXT *const cx = CX_CUR();
    ZN_stack_sp = ZN_stack_base + cx->blk_oldsp;
    ZN_markstack_ptr = ZN_markstack + cx->blk_oldmarksp;
    ZN_scopestack_ix = cx->blk_oldscopesp;
    ZN_curpm = cx->blk_oldpm;
}

/* ---- sub frames ---- */
static inline void S_call_frame_push(CONTEXT *cx, CV *cv, bool hasargs)
{
    cx->blk_sub.cv = cv;
    cx->blk_sub.olddepth = CvDEPTH(cv);
    cx->blk_sub.hasargs = hasargs;
    cx->blk_sub.savearray = NULL;
    cx->blk_sub.argarray = NULL;
    cx->blk_sub.oldcomppad = NULL;
    cx->blk_sub.rettarg = NULL;
    if (hasargs)
        cx->cx_type |= CXp_HASARGS;
    cx->blk_sub.retop = NULL;
    if (!CvDEPTH(cv)) {
        /* one for the scope, one for call_frame_release; the scope's
         * entry is the one Zarn_save_pushptr writes */
        SvREFCNT(cv) += 2;
        SSCHECK(2);
        ANY *const ss = ZN_savestack + ZN_savestack_ix;
        ss[0].any_ptr = (void *)cv;
        ss[1].any_i32 = SAVEt_FREESV;
        ZN_savestack_ix += 2;
    }
    cx->blk_u16 = ZN_op ? (U16)(ZN_op->op_private & (OPpLVAL_INTRO | OPpENTERSUB_INARGS)) : 0;
}

/* Empties @_ without touching its values: they were only aliased. */
static inline void S_clear_argarray(AV *av)
{
    const SSize_t shifted = AvARRAY(av) - AvALLOC(av);
    AvMAX(av) += shifted;
    AvARRAY_set(av, AvALLOC(av));
    AvFILLp(av) = -1;
}

/* Returns the sub whose last reference the frame held, for
 * S_call_frame_release, or null. */
static inline CV *S_call_frame_pop(CONTEXT *cx)
{
    if (CxHASARGS(cx)) {
        AV *const av = cx->blk_sub.argarray;
        SvREFCNT_dec((SV *)GvAV(ZN_defgv));
        GvAV(ZN_defgv) = cx->blk_sub.savearray;
        if (av) {
            if (AvREAL(av)) {
                const SSize_t fill = AvFILLp(av);
                SvREFCNT_dec((SV *)av);
                AV *const fresh = Zarn_newAV();
                Zarn_av_extend(fresh, fill);
                AvREIFY_only(fresh);
                cx->blk_sub.argarray = fresh;
                if (cx->blk_sub.oldcomppad)
                    AvARRAY(cx->blk_sub.oldcomppad)[0] = (SV *)fresh;
            } else {
                S_clear_argarray(av);
            }
        }
    }
    CV *const cv = cx->blk_sub.cv;
    if (cv) {
        CvDEPTH(cv) = cx->blk_sub.olddepth;
        if (!cx->blk_sub.olddepth)
            return cv;
    }
    return NULL;
}

static inline void S_call_frame_release(CV *cv)
{
    if (cv)
        SvREFCNT_dec((SV *)cv);
}

/* Copies the arguments between mark and sp into @_ (which aliases them). */
static inline __attribute__((always_inline)) void S_fill_argarray(AV *av, SV **mark, I32 items)
{
    if (items - 1 > AvMAX(av)) {
        SV **ary = AvALLOC(av);
        AvMAX(av) += (SSize_t)(AvARRAY(av) - ary);
        AvARRAY_set(av, ary);
        if (items - 1 > AvMAX(av)) {
            Renew(ary, items, SV *);
            AvALLOC(av) = ary;
            AvARRAY_set(av, ary);
            AvMAX(av) = items - 1;
        }
    }
    /* a call passes a few values: one pass, without a copy routine */
    SV **const ary = AvARRAY(av);
    if (items == 1 || items == 2) {
        /* the commonest calls, without the loop's set-up */
        SV *const sv = mark[1];
        ary[0] = sv;
        if (sv)
            SvTEMP_off(sv);
        if (items == 2) {
            SV *const sv2 = mark[2];
            ary[1] = sv2;
            if (sv2)
                SvTEMP_off(sv2);
        }
    } else {
        for (I32 i = 0; i < items; i++) {
            SV *const sv = mark[i + 1];
            ary[i] = sv;
            if (sv)
                SvTEMP_off(sv);
        }
    }
    AvFILLp(av) = items - 1;
}

/* ---- format frames ---- */
static inline void S_format_frame_pop(CONTEXT *cx)
{
    GV *const gv = cx->blk_format.dfoutgv;
    Zarn_setdefout(gv);
    SvREFCNT_dec((SV *)gv);
}

/* ---- eval frames ---- */
static inline void S_eval_frame_push(CONTEXT *cx, SV *namesv)
{
    const U32 optype = ZN_op ? ZN_op->op_type : 0;
    cx->blk_u16 = (U16)((optype << 7) | (ZN_in_eval & 0x7f));
    cx->blk_eval.old_namesv = namesv;
    cx->blk_eval.old_eval_root = ZN_eval_root;
    cx->blk_eval.cur_text = ZN_parser ? ZN_parser->line_buffer : NULL;
    cx->blk_eval.retop = NULL;
    cx->blk_eval.cv = NULL;
    cx->blk_eval.cur_top_env = ZN_top_env;
    cx->blk_eval.old_in_eval = (U8)(ZN_in_eval & 0x7f);
    cx->blk_eval.old_op_type = (U16)optype;
}

static inline void S_eval_frame_pop(CONTEXT *cx)
{
    ZN_in_eval = (U8)CxOLD_IN_EVAL(cx);
    ZN_eval_root = cx->blk_eval.old_eval_root;
    if (cx->blk_eval.old_namesv)
        Zarn_sv_2mortal(cx->blk_eval.old_namesv);
}

/* ---- loop frames ---- */
static inline void S_loop_frame_push(CONTEXT *cx, I32 resetsp, SV **itervar)
{
    cx->blk_loop.resetsp = resetsp;
    cx->blk_loop.my_op = (struct loop_op *)ZN_op;
    cx->blk_loop.itervar_u.svp = itervar;
    cx->blk_loop.state_u.ary.ary = NULL;
    cx->blk_loop.state_u.ary.ix = 0;
    cx->blk_loop.oldcomppad = ZN_comppad;
    cx->blk_loop.aheadhv = 0;
}

static inline void S_loop_frame_pop(CONTEXT *cx)
{
    if (CxTYPE(cx) == CXt_LOOP_LAZYSV) {
        SvREFCNT_dec(cx->blk_loop.state_u.lazysv.cur);
        SvREFCNT_dec(cx->blk_loop.state_u.lazysv.end);
        cx->blk_loop.state_u.lazysv.cur = NULL;
        cx->blk_loop.state_u.lazysv.end = NULL;
    } else if (CxTYPE(cx) == CXt_LOOP_FOR) {
        SvREFCNT_dec((SV *)cx->blk_loop.state_u.ary.ary);
        cx->blk_loop.state_u.ary.ary = NULL;
    }
}

/* ---- substitution frames ---- */
static inline void S_subst_frame_pop(CONTEXT *cx)
{
    --cxstack_ix;
    /* the saved match state: word 0 owns a copy of the matched string */
    UV *const saved = (UV *)cx->cx_u.cx_subst.sbu_rxres;
    if (saved) {
        if (saved[0])
            Safefree((void *)(size_t)saved[0]);
        Safefree(saved);
        cx->cx_u.cx_subst.sbu_rxres = NULL;
    }
    SvREFCNT_dec((SV *)cx->cx_u.cx_subst.sbu_rx);
}

/* ---- stack-infos ---- */
#define S_stackinfo_push(kind) Zarn_push_stackinfo(kind)
#define S_stackinfo_pop()      Zarn_pop_stackinfo()

/* ---- shared steps of the ops ---- */
void Zarn_sub_crush_depth(CV *cv);
/* empties $@ when an eval starts or ends normally */
void Zarn_errsv_clear(void);
/* runs the innermost eval's saves while its frame still catches a die */
void Zarn_leave_eval_saves(void);

ZN_END_EXTERN_C

#endif /* ZARN_CX_H */
