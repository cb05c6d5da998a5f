/* pp_ctl.cpp: the context stack, statements, blocks, logical ops, loops,
 * eval frames and the die engine's helpers. */
#include "zarn.h"
#include "op_int.h"
#include "cx.h"
#include "pp_data_int.h"

// Runs the interpreter's control flow: statement starts, blocks, logical branches, loops, ranges,
// eval frames, caller and goto. A run function works on the shared value stack through ZN_op and
// returns the op to run next, so a branch is just a different return value. Entering ops open
// save-stack scopes and push a context frame; the matching leaving op pops the frame, moves
// results down to the recorded height, then closes the same number of scopes. Jumps out of nested
// constructs search the context stack, unwind the frames above the target with Zarn_dounwind, and
// carry on from the frame they reached.
ZN_START_EXTERN_C


/* ---- the context stack's services ---- */

/* names used only in "Exiting %s via %s" */
static const char *const S_context_name[] = {
    "pseudo-block", NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    "subroutine", "format", "eval", "substitution",
};

/* An eval frame with no op to return to was entered from native code (a
 * BEGIN block run by the compiler, a callback under G_EVAL, a pattern's
 * code compiled at run time): its caller's C frame is still running, so
 * no loop control or goto may leave it. */
static bool S_native_eval(const CONTEXT *cx)
{
    return CxTYPE(cx) == CXt_EVAL && !cx->blk_eval.retop;
}

/* Leaving one of these frames through a loop control warns; a pseudo
 * block (sort) or a native caller's eval stops the search. */
static bool S_exiting(const CONTEXT *cx)
{
    // The name table has NULL holes. The two searches below come here only for substitution, sub,
    // format, eval and null frames, so a caller passing another type must first give it a name.
    Zarn_ck_warner(packWARN(WARN_EXITING), "Exiting %s via %s",
                   S_context_name[CxTYPE(cx)], OP_NAME(ZN_op));
    // The warning is given before this test, so a search that is about to stop still reports the
    // frame it stopped at.
    return CxTYPE(cx) == CXt_NULL || S_native_eval(cx);
}

// Walks outward from start and returns the index of the innermost loop frame, or -1 when there is
// none or a frame that may not be left is in the way. With frames loop, sub, block at 0, 1, 2 and
// start 2, the block is passed in silence, the sub warns and the result is 0.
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
    // The loop has run off the bottom here, so i is -1, the same answer as for a blocked search.
    return i;
}

// Like S_dopoptoloop, but a loop frame ends the search only when its label matches. Unlabelled
// loops and loops with another label are passed without a warning, and -1 means not found or
// blocked.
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
            // A loop's label is kept with the statement that was current when its frame was
            // pushed, so it is read through blk_oldcop and not from the loop op.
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

// Drops frames until cxix is the innermost; -1 empties the stack and an index at or above the
// current one does nothing. A frame's release runs while the frame is still the top one, and the
// index goes down afterwards. Values on the stack are not moved: a caller that wants results has
// to shift them itself.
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
        // Plain block frames have no release step here; lowering the index is enough for them.
        // Their open scopes are closed by whoever asked for the unwinding.
        default:
            break;
        }
        cxstack_ix--;
    }
}

// Gives the context that the frame found by dopoptosub was called in. With no stack yet, or no
// such frame, the answer is void, which is how top-level code reads.
I32 Zarn_block_gimme(void)
{
    if (!ZN_curstackinfo)
        return G_VOID;
    const I32 cxix = dopoptosub(cxstack_ix);
    if (cxix < 0)
        return G_VOID;
    const U8 gimme = cxstack[cxix].blk_gimme;
    // A frame pushed without one of the three contexts is caught here, before the bad value can
    // steer how results are returned.
    if (gimme != G_VOID && gimme != G_SCALAR && gimme != G_ARRAY)
        Zarn_croak("panic: bad gimme: %d\n", (int)gimme);
    return gimme;
}

// Folds void into scalar, so GIMME tells just list from scalar, while GIMME_V, which uses
// Zarn_block_gimme, keeps the three apart.
I32 Zarn_dowantarray(void)
{
    const I32 gimme = Zarn_block_gimme();
    return gimme == G_VOID ? G_SCALAR : gimme;
}

// Nonzero only when two things hold: the call recorded lvalue bits in blk_u16 and the sub itself
// is declared to allow it. The recorded bits are the result, so callers can tell kinds of lvalue
// call apart.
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

/* The rare halves of nextstate and unstack are out of line and reached
 * by a tail call, so that the common case needs no stack frame. */
__attribute__((noinline)) static OP *S_nextstate_freetmps(void)
{
    Zarn_free_tmps();
    return NORMAL;
}

// Throws away what the last statement left on the stack, makes this op the current statement and
// frees the temporaries above the floor. The stack is cut back first, so it no longer refers to
// temporaries when they go.
OP *Zarn_pp_nextstate(void)
{
    ZN_stack_sp = Zarn_statement_floor();
    ZN_tainted = FALSE;
    OP *const op = ZN_op;
    ZN_curcop = (COP *)op;
    if (ZN_tmps_ix > ZN_tmps_floor)
        return S_nextstate_freetmps();
    return op->op_next;
}

OP *Zarn_pp_enter(void)
{
    I32 gimme = OP_WANT(ZN_op);
    // Without want bits of its own the block takes a context from outside: scalar when no frame
    // exists, the enclosing sub's when OPf_SPECIAL is set, else that of the frame directly around
    // it.
    if (!gimme) {
        if (cxstack_ix < 0)
            gimme = G_SCALAR;
        else if (ZN_op->op_flags & OPf_SPECIAL)
            gimme = Zarn_block_gimme();
        else
            gimme = CX_CUR()->blk_gimme;
    }
    // The scope is opened and the temporaries' floor saved before the frame is pushed. pp_leave
    // mirrors this order: it pops the frame first and calls LEAVE last.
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
    // Scalar context keeps the topmost value alone and puts it right above base. With base at
    // index 10 and sp at 13, the value at 13 lands at 11 and 11 is the new top.
    if (gimme == G_SCALAR) {
        if (sp > base) {
            // A value without one of the keep flags may be a variable that the caller's coming
            // LEAVE clears, so it is copied while it still has its contents.
            SV *const sv = *sp;
            base[1] = (SvFLAGS(sv) & keep) ? sv : Zarn_sv_mortalcopy(sv);
        } else {
            // An empty block still owes one undef in scalar context, and there may be no room for
            // it. Growing can move the stack, so callers have to use the returned pointer and not
            // the base they passed in.
            if (base + 1 > ZN_stack_max)
                base = Zarn_stack_grow(base, base, 1);
            base[1] = &ZN_sv_undef;
        }
        return base + 1;
    }
    if (gimme == G_ARRAY) {
        // List results already start at base + 1, so they are replaced where they lie and the top
        // does not change.
        for (SV **p = base + 1; p <= sp; p++) {
            if (!(SvFLAGS(*p) & keep)) {
                *p = Zarn_sv_mortalcopy(*p);
                // Cleared after each copy, so that taint picked up from one item does not carry
                // over to the next.
                ZN_tainted = FALSE;
            }
        }
        return sp;
    }
    return base;
}

// Undoes pp_enter. Results are settled before LEAVE, because closing the scope may clear the
// block's own variables and free its temporaries.
OP *Zarn_pp_leave(void)
{
    // For such a block the current match is written into the frame first, so the later restore of
    // ZN_curpm puts back the same value and the last match outlives the block.
    if (ZN_op->op_flags & OPf_SPECIAL)
        CX_CUR()->blk_oldpm = ZN_curpm;
    CONTEXT *const cx = S_frame_pop();
    SV **const base = ZN_stack_base + cx->blk_oldsp;
    I32 gimme = OP_WANT(ZN_op);
    if (!gimme)
        gimme = cxstack_ix >= 0 ? cx->blk_gimme : G_SCALAR;
    // Taken from the frame before the results are copied: the frame is already popped, and the
    // next push reuses its slot.
    PMOP *const newpm = cx->blk_oldpm;
    ZN_tainted = FALSE;
    ZN_stack_sp = S_block_results(base, ZN_stack_sp, gimme, SVs_TEMP | SVs_PADTMP);
    ZN_curpm = newpm;
    LEAVE;
    return NORMAL;
}

// Frees temporaries and undoes the saves made since the current scope was opened, but keeps the
// scope open. That gives the next pass of a loop fresh lexicals without leaving and entering
// again.
__attribute__((noinline)) static OP *S_unstack_slow(void)
{
    FREETMPS;
    if (ZN_scopestack_ix > 0) {
        const I32 oldsave = ZN_scopestack[ZN_scopestack_ix - 1];
        LEAVE_SCOPE(oldsave);
    }
    return NORMAL;
}

OP *Zarn_pp_unstack(void)
{
    ZN_tainted = FALSE;
    ZN_stack_sp = Zarn_statement_floor();
    // The slow half is needed only if temporaries lie above the floor or something was saved in
    // this scope. A loop body that does neither goes round without a call.
    if (ZN_tmps_ix > ZN_tmps_floor
        || (ZN_scopestack_ix > 0 && ZN_savestack_ix > ZN_scopestack[ZN_scopestack_ix - 1]))
        return S_unstack_slow();
    return NORMAL;
}

/* ---- logical ops ---- */

/* the inline truth test: strings by their bytes, then integers, doubles */
static inline bool S_true(SV *sv)
{
    if (!sv)
        return FALSE;
    // The string wins when a scalar has several public values. Thus "" and "0" are false, while
    // "00" and "0.0" are true although they are numerically zero.
    if (SvPOK(sv)) {
        const char *const pv = SvPVX(sv);
        const STRLEN len = SvCUR(sv);
        return pv && len && !(len == 1 && pv[0] == '0');
    }
    if (SvIOK(sv))
        return SvIVX(sv) != 0;
    if (SvNOK(sv))
        return SvNVX(sv) != 0.0;
    // Reached when no public string or number flag is set, for instance by references and undef.
    // This test may run overloaded or magic code.
    return Zarn_sv_2bool(sv);
}

// Definedness depends on the type. An array counts once it has storage, even if it holds no
// elements now; a hash once it has a bucket array; a sub once it has a body or a native function;
// anything else by its value flags. Magic on an array or hash can make it count as defined too.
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
    // Get magic runs before the flags are read, since it is what brings the current value into the
    // scalar.
    if (SvGMAGICAL(sv))
        Zarn_mg_get(sv);
    return (SvFLAGS(sv) & SVf_OK) != 0;
}

// On a false left operand the value stays on the stack as the result and the right side is
// skipped. On a true one control goes to op_other, the right side.
OP *Zarn_pp_and(void)
{
    dSP;
    if (!S_true(TOPs))
        RETURN;
    // Only the plain operator drops its left value. The assigning form leaves it on the stack,
    // because the assignment that follows needs it as its target. pp_or and pp_defined make the
    // same distinction.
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
    // Three ops share this function. The plain test replaces its operand with a yes or no, while
    // the other two keep a defined value as the result and branch to op_other for an undefined
    // one.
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

// Unlike the other logical ops this one has no branch: both operands have already been evaluated,
// and the result is a yes or no and not one of the operands.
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
    // The condition is taken off the global stack before it is tested, as an overloaded truth test
    // may run code that uses the stack.
    PUTBACK;
    return S_true(cond) ? cLOGOP->op_other : cLOGOP->op_next;
}

OP *Zarn_pp_once(void)
{
    SV *const sv = ZN_curpad[ZN_op->op_targ];
    // The stale flag on the pad entry doubles as the "not yet run" mark. It is cleared before the
    // initialisation starts, so a later or nested pass takes op_next.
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

// Opens two scopes around one frame, which pp_leaveloop and pp_last close with two LEAVEs. The
// NULL says that there is no loop variable, and the reset height equals the frame's stack height
// since no items lie on the stack.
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
    // Reached when neither end has a number and any defined end is a string. "1".."10" counts by
    // numbers; "01".."10" does not, as the leading 0 would be lost; undef.."5" counts from 0; and
    // with both ends undefined the range is a string range.
    return ((!ldef && rdef)
            || ((!ldef || Zarn_looks_like_number(left)) && SvPOKp(left)
                && *SvPVX(left) != '0'))
        && (!rdef || Zarn_looks_like_number(right));
}

/* A plain signed integer bound is always in range; the check's one
 * lasting effect, the double cached in it, is made in place when the
 * scalar has the slot, and skipped for a temporary only this op sees.
 * False leaves the bound to the full check. */
static inline bool S_range_bound_ok(SV *sv)
{
    const U32 f = SvFLAGS(sv);
    // One comparison asks for two things at once: the public integer flag must be set, and the
    // unsigned, reference, shared and magic flags must all be clear.
    if ((f & (SVf_IOK | SVf_IVisUV | SVf_ROK | SVf_FAKE | SVs_GMG | SVs_SMG | SVs_RMG)) != SVf_IOK)
        return FALSE;
    if (f & SVp_NOK)
        return TRUE;
    const svtype t = SvTYPE(sv);
    if (t == SVt_PVNV || t == SVt_PVMG) {
        SvNV_set(sv, (NV)SvIVX(sv));
        SvFLAGS(sv) = f | SVf_NOK | SVp_NOK;
        return TRUE;
    }
    return (f & (SVs_TEMP | SVs_PADTMP)) && SvREFCNT(sv) == 1;
}

// Dies if a defined end, read as a double, falls outside the signed integer range. Undefined ends
// are not tested; they read as 0 when the counter is set up.
static void S_range_check(SV *left, SV *right)
{
    if (S_range_bound_ok(left) && S_range_bound_ok(right))
        return;
    if (((SvFLAGS(left) & SVf_OK)
         && (Zarn_sv_2nv(left) < (NV)IV_MIN || Zarn_sv_2nv(left) > (NV)IV_MAX))
        || ((SvFLAGS(right) & SVf_OK)
            && (Zarn_sv_2nv(right) > (NV)IV_MAX || Zarn_sv_2nv(right) < (NV)IV_MIN)))
        Zarn_die("Range iterator outside integer range");
}

/* The lexical hash a loop's body looks its variable up in first
 * (`for my $k (keys %h) { ... $h{$k} ... }`), found among the body's
 * first steps, or 0. */
static PADOFFSET S_body_lookup_hash(const OP *enter)
{
    // Expects the shape enter, iteration step, and, with the body at the and's op_other. It then
    // looks for three ops in a row: a lexical hash, this loop's own variable, an element lookup.
    // The result is only a hint for prefetching, so a miss costs time and nothing else.
    const OP *const iter = enter->op_next;
    const OP *const test = iter ? iter->op_next : NULL;
    if (!test || test->op_type != OP_AND || !(test->op_flags & OPf_KIDS))
        return 0;
    const OP *o = cLOGOPx(test)->op_other;
    // The limit of 12 steps also ends the walk when a short body's op_next chain leads back round
    // the loop.
    for (int n = 0; o && n < 12; o = o->op_next, n++) {
        const OP *const key = o->op_next;
        if (o->op_type == OP_PADHV && !(o->op_private & OPpLVAL_INTRO) && key
            && key->op_type == OP_PADSV && key->op_targ == enter->op_targ && key->op_next
            && key->op_next->op_type == OP_HELEM)
            return o->op_targ;
    }
    return 0;
}

/* For the loop over the stack's items at ix: the entries and values
 * that the body's lookups of items a few on will reach, fetched ahead
 * in stages (the key's record, its entry, the value), as the walk of a
 * large hash meets them in no order of memory. */
/* the stack's item at ix when it is a shared key, else null */
static inline const SV *S_key_item(const CONTEXT *cx, IV ix)
{
    // blk_oldsp is the last item of the list, so looking ahead near the end of the loop gives null
    // and does not read beyond the items.
    if (ix > (IV)cx->blk_oldsp)
        return NULL;
    const SV *const k = ZN_stack_base[ix];
    return k && SvIsCOW_shared_hash(k) ? k : NULL;
}

/* its key record, fetched ahead */
static inline __attribute__((always_inline)) void S_key_record_ahead(const CONTEXT *cx, IV ix)
{
    if (const SV *const k = S_key_item(cx, ix))
        __builtin_prefetch(SvPVX_const(k) - 8);
}

static inline __attribute__((always_inline)) void S_lookup_ahead(const CONTEXT *cx, IV ix)
{
    const HV *const hv = (const HV *)ZN_curpad[cx->blk_loop.aheadhv];
    // Checked at every step because the body may change the hash. A magical or rehashed one cannot
    // be indexed by the keys' stored hash values, and one with no bucket array has nothing to
    // fetch.
    if (SvTYPE(hv) != SVt_PVHV || SvRMAGICAL(hv) || HvREHASH(hv) || !HvARRAY(hv))
        return;
    HE **const array = HvARRAY(hv);
    const U32 max = (U32)HvMAX(hv);
    // The three distances form a pipeline. At item 100 the record of key 112 is requested, key 108
    // (its record asked for four steps earlier) gives the bucket whose first entry is requested,
    // and key 104 gives the entry whose value is requested. Reading a stage before it was fetched
    // would stall on memory.
    S_key_record_ahead(cx, ix + 12);
    if (const SV *const k = S_key_item(cx, ix + 8)) {
        if (const HE *const he = array[SvSHARED_HASH(k) & max])
            __builtin_prefetch(he);
    }
    if (const SV *const k = S_key_item(cx, ix + 4)) {
        const HE *const he = array[SvSHARED_HASH(k) & max];
        if (he && HeVAL(he))
            __builtin_prefetch(HeVAL(he));
    }
}

// Makes the loop variable's slot restorable, pushes the frame and sets up one of four sources: an
// array, an integer range, a string range or a list on the stack. No item is fetched here; the
// iteration step does that, the first one included.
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
        // With OPf_STACKED set, the top value is either the array to walk or the right end of a
        // range, so the type test singles out ranges. The variable must also be unshared and free
        // of magic to be counted in place.
        if ((ZN_op->op_private & OPpLVAL_INTRO) && (ZN_op->op_flags & OPf_STACKED)
            && SvTYPE(TOPs) != SVt_PVAV && SvREFCNT(sv) == 1 && !SvMAGICAL(sv)) {
            /* a range's own new variable is never an alias: it counts in
             * place and is cleared at the loop's end as any new lexical is
             * (one something took by then is left to it) */
            SAVECLEARSV(ZN_curpad[ZN_op->op_targ]);
        } else {
            if (ZN_op->op_private & OPpLVAL_INTRO) {
                // The new lexical is live while the loop runs, so its stale mark is taken off and
                // queued to be set again when the scope ends.
                SvPADSTALE_off(sv);
                Zarn_save_set_svflags(sv, SVs_PADSTALE, SVs_PADSTALE);
            }
            // Iteration puts the items themselves into the pad slot, so the variable that was
            // there is saved and comes back at scope exit.
            Zarn_save_padsv_and_mortalize((I32)ZN_op->op_targ);
        }
        svp = &ZN_curpad[ZN_op->op_targ];
    } else {
        // For a package variable the glob was pushed last. It has to come off before the frame is
        // pushed, or the recorded stack height would take it for an item.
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
    // Two heights go into the frame: blk_oldsp, the top with the items included, and resetsp, the
    // mark below them. List items stay on the stack for the whole loop, between the two, and
    // disappear when the results are moved down to resetsp.
    CONTEXT *const cx = S_frame_push(type, (U8)gimme, sp);
    S_loop_frame_push(cx, (I32)(mark - ZN_stack_base), svp);
    if (ZN_op->op_flags & OPf_STACKED) {
        SV *const top = POPs;
        if (SvTYPE(top) == SVt_PVAV) {
            AV *const av = (AV *)top;
            // The frame holds its own reference, so the array outlives a body that drops every
            // other one.
            SvREFCNT_inc_simple_void_NN(top);
            CxITERARY(cx) = av;
            // The index starts one step outside the array, since the iteration step moves before
            // it fetches. For three elements that is -1 going forward and 3 in reverse.
            CxITERIX(cx) = reversed ? (IV)AvFILL(av) + 1 : -1;
        } else {
            SV *const right = top;
            SV *const left = POPs;
            // Get magic is run once on either end here; the integer reads further down use the
            // forms that skip it.
            S_GETMAGIC(left);
            S_GETMAGIC(right);
            if (S_range_is_numeric(left, right)) {
                // The frame was pushed as a plain foreach because the kind of range is known only
                // now. Just the type bits are replaced, so a flag such as CXp_FOR_DEF stays.
                cx->cx_type = (U8)((cx->cx_type & ~CXTYPEMASK) | CXt_LOOP_LAZYIV);
                S_range_check(left, right);
                cx->blk_loop.state_u.lazyiv.cur = SvIV_nomg(left);
                cx->blk_loop.state_u.lazyiv.end = SvIV_nomg(right);
            } else {
                cx->cx_type = (U8)((cx->cx_type & ~CXTYPEMASK) | CXt_LOOP_LAZYSV);
                // The counter is a private copy, as each step increments it and the left operand
                // must not change. It is then forced to a pure string so that the increment works
                // on characters.
                SV *const cur = Zarn_newSVsv(left);
                if (!(SvPOK(cur) && !SvNIOKp(cur) && !SvROK(cur)))
                    Zarn_sv_pvn_force_flags(cur, NULL, 0);
                cx->blk_loop.state_u.lazysv.cur = cur;
                SvREFCNT_inc_simple_void_NN(right);
                SV *end = right;
                if (!SvPOK(end))
                    Zarn_sv_2pv_flags(end, NULL, 0);
                // An undefined end is treated as the empty string, and the reference just taken on
                // it is given back. Any non-empty start is longer than that, so "a"..undef makes
                // no pass at all.
                if (!SvOK(end)) {
                    SvREFCNT_dec(end);
                    end = &ZN_sv_no;
                }
                cx->blk_loop.state_u.lazysv.end = end;
            }
        }
    } else {
        CxITERARY(cx) = NULL;
        // With the mark at 4 and items at 5, 6 and 7, the index starts at 4 going forward and at 8
        // in reverse. The null array pointer set above tells the iteration step to read the stack.
        CxITERIX(cx) = reversed ? (IV)cx->blk_oldsp + 1 : (IV)(mark - ZN_stack_base);
        // Looking for a hash lookup in the body is worth it only for longer lists, forward and
        // with a lexical variable: the search compares pad offsets and needs one.
        if (!reversed && ZN_op->op_targ && cx->blk_oldsp - CxITERIX(cx) >= 32)
            cx->blk_loop.aheadhv = S_body_lookup_hash(ZN_op);
    }
    PUTBACK;
    return NORMAL;
}

/* Gives the loop variable a new value in place when nothing else can
 * see the old one, else a fresh scalar. */
ZN_END_EXTERN_C

static inline void S_iter_set(SV **itersvp, SV *src, IV iv, bool isiv)
{
    SV *const old = *itersvp;
    // A single reference and no magic mean that the body kept no reference to the variable, so its
    // value may be overwritten. Otherwise whoever took it, a closure for instance, must go on
    // seeing the old value.
    if (old && SvREFCNT(old) == 1 && !SvMAGICAL(old)) {
        const U32 f = SvFLAGS(old);
        const svtype t = SvTYPE(old);
        if (isiv && !(f & (SVf_THINKFIRST | SVf_OOK)) && !ZN_tainting
            && (t == SVt_IV || t == SVt_PVIV || t == SVt_PVNV || t == SVt_PVMG)) {
            /* the store of a counter into its own plain variable */
            SvFLAGS(old) = (f & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVf_IOK | SVp_IOK;
            SvIV_set(old, iv);
        } else if (isiv)
            Zarn_sv_setiv(old, iv);
        else
            Zarn_sv_setsv_flags(old, src, SV_GMAGIC);
        return;
    }
    *itersvp = isiv ? Zarn_newSViv(iv) : Zarn_newSVsv(src);
    // The slot gets its new scalar before the old one is released, so code run by the release does
    // not find a dying value there.
    SvREFCNT_dec(old);
}

/* The end of an iteration step: whether there is another item, for the
 * and that follows; the joined form takes that branch itself. */
template <bool AND> static inline OP *S_iter_result(SV **sp, bool more)
{
    // The plain form leaves a yes or no for the and op. The joined form does what that op would
    // do: with another item it pushes nothing and starts the body; at the end it leaves the false
    // value and goes on after the and.
    if (!AND) {
        PUSHs(more ? &ZN_sv_yes : &ZN_sv_no);
        PUTBACK;
        return NORMAL;
    }
    OP *const and_op = ZN_op->op_next;
    if (more) {
        PUTBACK;
        return Zarn_enter_statement(cLOGOPx(and_op)->op_other);
    }
    PUSHs(&ZN_sv_no);
    PUTBACK;
    return and_op->op_next;
}

template <bool AND> static inline __attribute__((always_inline)) OP *S_iter(void)
{
    dSP;
    // Room for the one result is made up front, so the unchecked pushes in S_iter_result have
    // space.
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
        // Two ways to end: the counter was turned into a number after the last item, or it has
        // outgrown the end string. "b".."a" never meets its end, so it runs from b to z and stops
        // when the next value, "aa", is longer than one character.
        if (SvNIOK(cur) || SvCUR(cur) > maxlen) {
            return S_iter_result<AND>(sp, false);
        }
        S_iter_set(itersvp, cur, 0, FALSE);
        // When the value just handed out equals the end, the counter becomes the number 0, which
        // the test above reads as finished on the next call.
        if (strcmp(SvPVX(cur), max) == 0)
            Zarn_sv_setiv(cur, 0);
        else
            Zarn_sv_inc(cur);
        return S_iter_result<AND>(sp, true);
    }
    case CXt_LOOP_LAZYIV: {
        IV *const curp = &cx->blk_loop.state_u.lazyiv.cur;
        IV *const endp = &cx->blk_loop.state_u.lazyiv.end;
        if (*curp > *endp) {
            return S_iter_result<AND>(sp, false);
        }
        S_iter_set(itersvp, NULL, *curp, TRUE);
        *curp = (IV)((UV)*curp + 1);
        // Right after an increment the counter can be IV_MIN only by wrapping from IV_MAX. Both
        // then move up once more: the counter to IV_MIN + 1 and the end to IV_MIN, so the next
        // call finds counter above end and stops.
        if (*curp == IV_MIN && *endp == IV_MAX) {
            /* the counter wrapped: step both so the next test stops */
            *curp = (IV)((UV)*curp + 1);
            *endp = (IV)((UV)*endp + 1);
        }
        return S_iter_result<AND>(sp, true);
    }
    case CXt_LOOP_FOR: {
        AV *const ary = CxITERARY(cx);
        const bool onstack = ary == NULL;
        AV *const av = onstack ? ZN_curstack : ary;
        IV ix = CxITERIX(cx);
        if (!(CxLOOP_OP(cx)->op_private & OPpITER_REVERSED)) {
            // The array's end is read afresh at each step, so elements the body appends are
            // visited too.
            const IV last = onstack ? (IV)cx->blk_oldsp : (IV)AvFILL(av);
            if (ix >= last) {
                return S_iter_result<AND>(sp, false);
            }
            ix++;
        } else {
            // In reverse the loop stops once the lowest item has been given out. With resetsp 4
            // and items at 5 to 7, the index goes 8, 7, 6, 5 and 5 is the limit; for an array the
            // limit is 0.
            const IV limit = onstack ? (IV)cx->blk_loop.resetsp + 1 : 0;
            if (ix <= limit) {
                return S_iter_result<AND>(sp, false);
            }
            ix--;
        }
        CxITERIX(cx) = ix;
        SV *sv;
        if (onstack) {
            sv = ZN_stack_base[ix];
            /* hash keys a few on (a loop over keys %h, which mostly looks
             * them up again): their shared records lie anywhere in memory,
             * so they are fetched ahead */
            if (cx->blk_loop.aheadhv)
                S_lookup_ahead(cx, ix);
            else
                S_key_record_ahead(cx, ix + 8);
        } else if (SvMAGICAL(av) || AvREIFY(av)) {
            // Magical arrays, and those that do not count references on their elements, go through
            // the general fetch. It is asked not to create anything, so a missing element comes
            // back as null.
            SV **const svp = Zarn_av_fetch(av, (I32)ix, FALSE);
            sv = svp ? *svp : NULL;
        } else {
            // The bound test matters in reverse loops: a body that shortens the array can leave
            // the index beyond its new end, and such a position is treated as a hole.
            sv = ix <= AvFILLp(av) ? AvARRAY(av)[ix] : NULL;
        }
        if (sv) {
            // Items on the stack are not counted by the loop, so the body may have freed one that
            // was still to come. This stops the loop variable from becoming an alias to it.
            if (SvIS_FREED(sv)) {
                *itersvp = NULL;
                Zarn_croak("Use of freed value in iteration");
            }
            if (sv != &ZN_sv_undef) {
                // The item now has a name, so it must stop looking like a temporary:
                // S_block_results hands TEMP values on without copying, and would pass out the
                // variable itself.
                SvTEMP_off(sv);
                SvREFCNT_inc_simple_void_NN(sv);
            }
        } else {
            sv = &ZN_sv_undef;
        }
        if (!onstack && sv == &ZN_sv_undef) {
            /* a hole: assigning to the variable creates the element */
            SV *const lv = Zarn_newSV_type(SVt_PVLV);
            LvTYPE(lv) = 'y';
            Zarn_sv_magic(lv, NULL, ZARN_MAGIC_defelem, NULL, 0);
            SvREFCNT_inc_simple_void_NN((SV *)av);
            LvTARG(lv) = (SV *)av;
            LvTARGOFF(lv) = (STRLEN)ix;
            LvTARGLEN(lv) = (STRLEN)-1;
            sv = lv;
        }
        SV *const old = *itersvp;
        *itersvp = sv;
        // Released only after the slot has its new item, for the same reason as in S_iter_set.
        SvREFCNT_dec(old);
        return S_iter_result<AND>(sp, true);
    }
    default:
        Zarn_die("panic: pp_iter");
    }
}

ZN_START_EXTERN_C

OP *Zarn_pp_iter(void)
{
    return S_iter<false>();
}

/* the iteration step of a loop whose and only tests it */
OP *Zarn_pp_iter_and(void)
{
    return S_iter<true>();
}

// A separate copy of the general step, kept out of line because S_iter is always inlined and would
// otherwise swell the range step below.
static __attribute__((noinline)) OP *S_iter_and_rest(void)
{
    return S_iter<true>();
}

/* the same for a loop over a range: a counting loop's next value stored
 * in its plain variable nothing else holds, and the body's first
 * statement started, in one step; its end too */
OP *Zarn_pp_iter_range_and(void)
{
    // Handles integer ranges itself and sends other loops, and variables that cannot be
    // overwritten in place, to the general step.
    STACKINFO *const si = ZN_curstackinfo;
    const I32 ix = si->si_cxix;
    if (ix >= 0 && CxTYPE(&si->si_cxstack[ix]) == CXt_LOOP_LAZYIV) {
        CONTEXT *const cx = &si->si_cxstack[ix];
        const IV cur = cx->blk_loop.state_u.lazyiv.cur;
        if (cur > cx->blk_loop.state_u.lazyiv.end) {
            SV **sp = ZN_stack_sp;
            EXTEND(sp, 1);
            *++sp = &ZN_sv_no;
            ZN_stack_sp = sp;
            // ZN_op->op_next is the and. Its false branch is taken here, with the false value left
            // on the stack just as that op leaves it.
            return ZN_op->op_next->op_next;
        }
        // A false result must leave the counter untouched, because the general step at the end
        // then performs the whole iteration.
        if (Zarn_lazyiv_step(cx)) {
            OP *const body = cLOGOPx(ZN_op->op_next)->op_other;
            // The body's first statement is started here only if that amounts to a few
            // assignments. With a pending signal, temporaries to free or a different first op, the
            // body's op is returned and run in the normal way.
            if (body->op_ppaddr != Zarn_pp_nextstate || ZN_sig_pending
                || ZN_tmps_ix > ZN_tmps_floor)
                return body;
            /* the statement floor is this loop's */
            ZN_stack_sp = ZN_stack_base + cx->blk_oldsp;
            ZN_tainted = FALSE;
            ZN_curcop = (COP *)body;
            return body->op_next;
        }
    }
    return S_iter_and_rest();
}

// Templates cannot have C linkage, so the linkage block is closed around the template definitions
// and opened again after them.
ZN_END_EXTERN_C

/* A lexical tested by the and, or or conditional right after it: the
 * branch taken at once, the lexical pushed only where the branch keeps it
 * as its value (or the next statement started where that value goes
 * unused).  A value with get magic or a blessed referent (overloaded
 * truth) runs the lexical's op and the branch's own. */
enum { S_TEST_AND, S_TEST_OR, S_TEST_COND };

template <int K> static OP *S_lexical_test(void)
{
    OP *const pad = ZN_op;
    SV *const sv = ZN_curpad[pad->op_targ];
    const U32 f = SvFLAGS(sv);
    bool t;
    // An unblessed reference without get magic is true whatever it points to, so no further test
    // is needed. The other cases fall back to Zarn_pp_padsv, after which the logical op runs as
    // usual.
    if (f & SVf_ROK) {
        if ((f & SVs_GMG) || SvOBJECT(SvRV(sv)))
            return Zarn_pp_padsv();
        t = true;
    } else if (f & SVs_GMG) {
        return Zarn_pp_padsv();
    } else {
        t = S_true(sv);
    }
    OP *const logop = pad->op_next;
    // A conditional never keeps the tested value, so nothing is pushed on either branch.
    if (K == S_TEST_COND)
        return t ? cLOGOPx(logop)->op_other : logop->op_next;
    // True for an and, or false for an or, leads to the right side. The ordinary ops would push
    // the lexical and drop it again, so it is not pushed at all.
    if (t == (K == S_TEST_AND))
        return cLOGOPx(logop)->op_other;
    if ((logop->op_flags & OPf_WANT) == OPf_WANT_VOID) {
        /* a value nobody takes: the next statement's start clears it */
        OP *const after = Zarn_enter_statement(logop->op_next);
        // A different op coming back means that the next statement was started and the stack
        // reset, so the value can be skipped. If nothing was started, it is pushed below as the
        // ordinary op would do.
        if (after != logop->op_next)
            return after;
    }
    SV **sp = ZN_stack_sp;
    EXTEND(sp, 1);
    *++sp = sv;
    ZN_stack_sp = sp;
    return logop->op_next;
}

/* picks the runner above for the lexical an and, or or conditional tests */
void Zarn_fuse_lexical_test(OP *o)
{
    // Swaps the run function only when the lexical's op leads straight to o, both still have their
    // standard run functions, and the lexical is neither being introduced nor dereferenced. Pass
    // only and, or and conditional ops: any other type would get the conditional's runner.
    OP *const pad = cLOGOPx(o)->op_first;
    if (o->op_ppaddr != ZN_ppaddr[o->op_type] || !pad || pad->op_type != OP_PADSV
        || pad->op_next != o || pad->op_ppaddr != ZN_ppaddr[OP_PADSV]
        || (pad->op_private & (OPpLVAL_INTRO | OPpDEREF)))
        return;
    pad->op_ppaddr = o->op_type == OP_AND ? S_lexical_test<S_TEST_AND>
                   : o->op_type == OP_OR ? S_lexical_test<S_TEST_OR> : S_lexical_test<S_TEST_COND>;
}

ZN_START_EXTERN_C

/* Loop results always become copies, moved down to newbase. */
static SV **S_loop_results(SV **newbase, SV **mark, SV **sp, I32 gimme, const OP *leave)
{
    /* a loop whose value is thrown away, in a frame of wider context: what
     * the last test left (a plain false value) needs no copy that nothing
     * reads; a copy that would run get-magic or hold a referent stays */
    if (gimme == G_ARRAY && OP_WANT(leave) == OPf_WANT_VOID) {
        SV **p = mark + 1;
        while (p <= sp && *p && !(SvFLAGS(*p) & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_ROK))
               && SvTYPE(*p) <= SVt_PVMG)
            p++;
        if (p > sp)
            return newbase;
    }
    if (gimme == G_SCALAR) {
        newbase[1] = sp > mark ? Zarn_sv_mortalcopy(*sp) : &ZN_sv_undef;
        return newbase + 1;
    }
    if (gimme == G_ARRAY) {
        // Values are copied even when they are temporaries. Writing cannot overtake reading,
        // because newbase is at or below mark, for instance 4 against 7 after a list of three
        // items.
        for (SV **p = mark + 1; p <= sp; p++) {
            *++newbase = Zarn_sv_mortalcopy(*p);
            ZN_tainted = FALSE;
        }
    }
    return newbase;
}

// The results are copied first, while the frame still holds the array or range they may come from.
// Then the loop frame is released and the two scopes opened by the entering op are closed.
OP *Zarn_pp_leaveloop(void)
{
    CONTEXT *const cx = S_frame_pop();
    SV **const mark = ZN_stack_base + cx->blk_oldsp;
    SV **const newbase = ZN_stack_base + cx->blk_loop.resetsp;
    ZN_tainted = FALSE;
    ZN_stack_sp = S_loop_results(newbase, mark, ZN_stack_sp, cx->blk_gimme, ZN_op);
    S_loop_frame_pop(cx);
    ZN_curpm = cx->blk_oldpm;
    LEAVE;
    LEAVE;
    return NORMAL;
}

/* The loop a loop control names: by label, or the innermost one. */
static I32 S_find_loop(const char *opname)
{
    // Picks the label: none with OPf_SPECIAL, a value popped from the stack for a computed one,
    // else the constant in the op. An empty label counts as none. On return the loop found is the
    // top frame, which next, last and redo depend on.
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
    // Frames inside the loop are dropped; when the loop is already on top there is nothing to
    // unwind.
    if (cxix < cxstack_ix)
        Zarn_dounwind(cxix);
    return cxix;
}

// Does the work of pp_leaveloop from the middle of the body, so inner frames are unwound first and
// the op to go on at is the one after the loop's leaving op.
OP *Zarn_pp_last(void)
{
    S_find_loop("last");
    CONTEXT *cx = S_frame_pop();
    // The index is raised again, so that code run while results are copied or the inner scope is
    // closed cannot push a frame over this one.
    cxstack_ix++;                   /* protect the frame */
    const I32 cxix = cxstack_ix;
    SV **const mark = ZN_stack_base + cx->blk_oldsp;
    SV **const newbase = ZN_stack_base + cx->blk_loop.resetsp;
    OP *const nextop = CxLOOP_OP(cx)->op_lastop->op_next;
    ZN_tainted = FALSE;
    ZN_stack_sp = S_loop_results(newbase, mark, ZN_stack_sp, cx->blk_gimme,
                                 CxLOOP_OP(cx)->op_lastop);
    LEAVE;
    // Looked up again by index, as code run in the meantime may have grown the context stack and
    // moved it.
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
    // Putting the frame's scope index back does not undo what the inner scopes saved. The entry
    // just past the restored index is where the first of them began on the save stack, so
    // everything above it is undone before the next pass.
    if (ZN_scopestack_ix < inner)
        LEAVE_SCOPE(ZN_scopestack[ZN_scopestack_ix]);
    CONTEXT *const cx = CX_CUR();
    ZN_curcop = cx->blk_oldcop;
    return CxLOOP_NEXTOP(cx);
}

OP *Zarn_pp_redo(void)
{
    S_find_loop("redo");
    // Starts the body again without testing the condition or advancing the loop variable.
    OP *redo_op = CxLOOP_OP(CX_CUR())->op_redoop;
    // Unwinding a block frame merely lowered the index, so its record still lies directly above
    // the loop's. Raising the index brings it back, and the op after the enter is used so that no
    // second frame is pushed.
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
    // In list context both ends are simply evaluated in turn. In scalar context the op's pad entry
    // is the flip-flop's state: true means that the start has matched already, so control goes
    // directly to the right end.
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
    // Uses the line counter of the handle read last, or the variable "$." when there is no such
    // handle. Without either the answer is false.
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
    // While the flip-flop is off its value is the empty string, and the right end is not
    // evaluated.
    if (!start) {
        Zarn_sv_setpvn(targ, "", 0);
        SETs(targ);
        RETURN;
    }
    Zarn_sv_setiv(ZN_curpad[range->op_targ], 1);
    // With this flag the right end waits for the next evaluation, and the sequence starts at 1.
    // Otherwise the counter starts at 0 and the right end is tested at once, where pp_flop raises
    // it to 1, so one evaluation can both open and close the range.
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

/* A range that is the whole subscript of a slice of a plain lexical array
 * (`@a[$i .. $j]`) and lies inside it: the elements go on the stack as the
 * slice would put them, with no index temporaries.  Nothing runs between the
 * range and the slice; the slice's mark sits right below the two ends. */
static OP *S_flop_slice(SV **&sp, IV lo, IV hi)
{
    const OP *const padav = ZN_op->op_next;
    if (!padav || padav->op_type != OP_PADAV)
        return NULL;
    const OP *const aslice = padav->op_next;
    // The slice must be a plain read in list context, the array op must deliver the array itself,
    // and the mark must sit just under the popped ends. The index base must be zero, as the ends
    // are used directly as offsets.
    if (!aslice || aslice->op_type != OP_ASLICE || (aslice->op_flags & OPf_WANT) != OPf_WANT_LIST
        || (aslice->op_private & (OPpLVAL_INTRO | OPpMAYBE_LVSUB))
        || (padav->op_private & OPpLVAL_INTRO) || !(padav->op_flags & OPf_REF)
        || ZN_stack_base + *ZN_markstack_ptr != sp || Zarn_data_arybase())
        return NULL;
    AV *const av = (AV *)ZN_curpad[padav->op_targ];
    if (SvTYPE(av) != SVt_PVAV || (SvFLAGS(av) & (SVs_GMG | SVs_SMG | SVs_RMG)) || AvREIFY(av))
        return NULL;
    if (hi >= lo) {
        // Negative indexes and ones past the end have rules of their own, so they are left to the
        // real slice.
        if (lo < 0 || hi > AvFILLp(av))
            return NULL;
        EXTEND(sp, (int)(hi - lo + 1));
        SV *const *src = AvARRAY(av) + lo;
        SV *const *const end = AvARRAY(av) + hi;
        SV **dst = sp;
        // Elements are written above sp while they are being checked. A return of null halfway
        // leaves both stack pointers where they were, and the caller expands the range as if
        // nothing had happened. For lo 1 and hi 3, elements 1, 2 and 3 go on the stack.
        do {
            SV *const sv = *src;
            if (!sv || sv == &ZN_sv_undef || SvIS_FREED(sv))
                return NULL;    /* a hole: the slice makes its undef */
            *++dst = sv;
        } while (src++ != end);
        ZN_stack_sp = dst;
    } else {
        ZN_stack_sp = sp;
    }
    // The slice op is skipped, so the mark it would have consumed is removed here.
    ZN_markstack_ptr--;
    return aslice->op_next;
}

// In list context this expands the range on the stack; in scalar context it is the closing half of
// the flip-flop, reached once the right end has been evaluated.
OP *Zarn_pp_flop(void)
{
    dSP;
    if (GIMME == G_ARRAY) {
        SV *const right = POPs;
        SV *const left = POPs;
        S_GETMAGIC(left);
        S_GETMAGIC(right);
        if (S_range_is_numeric(left, right)) {
            /* a signed integer end is in range as it is */
            if (((SvFLAGS(left) & SVf_OK) && (SvFLAGS(left) & (SVf_IOK | SVf_IVisUV)) != SVf_IOK
                 && Zarn_sv_2nv(left) < (NV)IV_MIN)
                || ((SvFLAGS(right) & SVf_OK)
                    && (SvFLAGS(right) & (SVf_IOK | SVf_IVisUV)) != SVf_IOK
                    && Zarn_sv_2nv(right) > (NV)IV_MAX))
                Zarn_die("Range iterator outside integer range");
            const IV i = SvIV_nomg(left);
            const IV max = SvIV_nomg(right);
            OP *const next = S_flop_slice(sp, i, max);
            if (next)
                return next;
            if (max >= i) {
                // Counted in 64 bits: -2 to 3 gives 6. The limit keeps the number within what the
                // int and I32 casts below can hold.
                const int64_t n = (int64_t)max - (int64_t)i + 1;
                if (n > (int64_t)(0x7fffffff / sizeof(SV *)))
                    Zarn_croak("%s", ZN_memory_wrap);
                EXTEND(sp, (int)n);
                // Room for all the temporaries is made once, so the loop can store them without
                // testing. When the maximum is below the start, none of this runs and the list is
                // empty.
                if (ZN_tmps_ix + (I32)n >= ZN_tmps_max)
                    Zarn_tmps_grow((I32)n);
                for (int64_t k = 0; k < n; k++) {
                    SV *const sv = Zarn_newSViv((IV)(i + k));
                    ZN_tmps_stack[++ZN_tmps_ix] = sv;   /* room made above */
                    SvTEMP_on(sv);
                    PUSHs(sv);
                }
            }
        } else {
            STRLEN len;
            SV *const final = Zarn_sv_mortalcopy(right);
            const char *const tmps = SvPV(final, len);
            SV *sv = Zarn_sv_mortalcopy(left);
            Zarn_sv_pvn_force_flags(sv, NULL, 0);
            // Follows the same rules as the lazy string range: stop at the end string, or when the
            // value has outgrown it. From "a" to "c" this pushes a, b and c and breaks on the
            // match.
            while (!SvNIOKp(sv) && SvCUR(sv) <= len) {
                XPUSHs(sv);
                if (strcmp(SvPVX(sv), tmps) == 0)
                    break;
                // The scalar just pushed must keep its value, so a new copy is made and only that
                // is incremented.
                sv = Zarn_sv_2mortal(Zarn_newSVsv(sv));
                Zarn_sv_inc(sv);
            }
        }
        RETURN;
    }
    OP *const flip = cUNOP->op_first;
    SV *const targ = ZN_curpad[flip->op_targ];
    LOGOP *const range = (LOGOP *)cUNOPx(flip)->op_first;
    // The flip op's target is the sequence number, raised once per evaluation while the range is
    // open.
    Zarn_sv_inc(targ);
    const bool end = (ZN_op->op_private & OPpFLIP_LINENUM) ? S_at_line(TOPs) : S_true(TOPs);
    if (end) {
        // The state goes back to off, and the last number gets "E0" appended: 3 becomes "3E0",
        // which still equals 3 as a number but lets the program recognise the end.
        Zarn_sv_setiv(ZN_curpad[range->op_targ], 0);
        Zarn_sv_catpvn(targ, "E0", 2);
    }
    SETs(targ);
    RETURN;
}

/* ---- eval frames ---- */

void Zarn_errsv_clear(void)
{
    GV *const gv = ZN_errgv;
    if (!gv)
        return;                     /* no interpreter globals yet */
    if (!GvGP(gv) || !GvSV(gv)) {
        Zarn_gv_add_by_type(gv, SVt_PV);
        Zarn_sv_setpvn(GvSV(gv), "", 0);
        return;
    }
    SV *const sv = GvSV(gv);
    /* already a plain empty string: the commonest case, each eval */
    if ((SvFLAGS(sv) & ~(U32)SVTYPEMASK) == (SVf_POK | SVp_POK) && SvTYPE(sv) >= SVt_PV
        && SvTYPE(sv) <= SVt_PVMG && !SvCUR(sv))
        return;
    // A read-only scalar can end up in the slot, so it is replaced and not written to. The new one
    // is in place before the old is released.
    if (SvREADONLY(sv)) {
        GvSV(gv) = Zarn_newSVpvn("", 0);
        SvREFCNT_dec(sv);
        return;
    }
    Zarn_sv_setpvn(sv, "", 0);
    if (SvMAGICAL(sv))
        Zarn_mg_free(sv);
    // Number, reference and encoding flags are removed so that the variable is left as a plain
    // empty string, which is the form the quick test above recognises next time.
    SvFLAGS(sv) &= ~(SVf_IOK | SVf_NOK | SVf_ROK | SVp_IOK | SVp_NOK | SVp_SCREAM
                     | SVf_IVisUV | SVf_UTF8);
    SvFLAGS(sv) |= SVf_POK | SVp_POK;
}

/* Undoes what the innermost eval's scope saved while its frame is still
 * there: a die on the way (a lexical handle whose implicit close fails in
 * a layer's flush) is then caught by that eval, not by one further out.
 * The scope itself is left to the caller's LEAVE, after the frame goes. */
void Zarn_leave_eval_saves(void)
{
    const CONTEXT *const cx = CX_CUR();
    // The eval's own ENTER came before its frame was pushed, so blk_oldscopesp already counts that
    // scope and the entry below it is where the eval's saves begin.
    if (cx->blk_oldscopesp > 0)
        Zarn_leave_scope(ZN_scopestack[cx->blk_oldscopesp - 1]);
}

static CONTEXT *S_create_eval_scope(U32 flags)
{
    // The op's own context is used when there is an op and it has one; native callers may come
    // with neither, and then the enclosing sub's context applies.
    const I32 gimme = (ZN_op && OP_WANT(ZN_op)) ? OP_WANT(ZN_op) : Zarn_block_gimme();
    ENTER;
    SAVETMPS;
    CONTEXT *const cx = S_frame_push(CXt_EVAL | CXp_TRYBLOCK, (U8)gimme, ZN_stack_sp);
    S_eval_frame_push(cx, NULL);
    ZN_in_eval = EVAL_INEVAL;
    // G_KEEPERR leaves the error variable as it was; otherwise it is emptied, so an old message
    // cannot be taken for one from this eval.
    if (flags & G_KEEPERR)
        ZN_in_eval |= EVAL_KEEPERR;
    else
        Zarn_errsv_clear();
    if (flags & G_FAKINGEVAL)
        ZN_eval_root = ZN_op;
    return cx;
}

void Zarn_create_eval_scope(U32 flags)
{
    S_create_eval_scope(flags);
}

void Zarn_delete_eval_scope(void)
{
    CONTEXT *const cx = S_frame_pop();
    S_eval_frame_pop(cx);
    const U8 in_eval = ZN_in_eval;
    ZN_curpm = cx->blk_oldpm;
    LEAVE;
    /* the frame is authoritative: a caller may have saved the flags
     * inside the eval's scope */
    ZN_in_eval = in_eval;
}

/* Runs an eval's ops in a nested run loop under a catcher of its own,
 * for evals entered from native code that cannot resume the outer loop. */
static OP *S_docatch(OP *o)
{
    int ret;
    OP *const oldop = ZN_op;
    dJMPENV;

    ZN_op = o;
    JMPENV_PUSH(ret);
    switch (ret) {
    case 0:
        // Marks the eval frame as belonging to this catcher, which the test further down relies
        // on.
        cxstack[cxstack_ix].blk_eval.cur_top_env = ZN_top_env;
    redo_body:
        ZN_runops();
        break;
    case 3:
        // The die has already popped the eval frame, so its record is read one above the top. A
        // match means that this run loop can resume at the restart op; any other jump is passed
        // outward once this catcher is removed.
        if (cxstack[cxstack_ix + 1].blk_eval.cur_top_env == &cur_env) {
            /* an eval that was the last op of its run (a sort block's)
             * has nothing to go on at: the run ends with its undef */
            if (!ZN_restartop)
                break;
            ZN_op = ZN_restartop;
            ZN_restartop = NULL;
            goto redo_body;
        }
        /* FALLTHROUGH */
    default:
        JMPENV_POP;
        ZN_op = oldop;
        JMPENV_JUMP(ret);
    }
    JMPENV_POP;
    ZN_op = oldop;
    // The nested loop has run everything that was left, so null ends the outer run as well.
    return NULL;
}

OP *Zarn_pp_entertry(void)
{
    CONTEXT *const cx = S_create_eval_scope(0);
    // op_other is the op that leaves the eval, so a die caught here resumes just after it.
    cx->blk_eval.retop = cLOGOP->op_other->op_next;
    if (CATCH_GET)
        return S_docatch(ZN_op->op_next);
    return NORMAL;
}

// The order matters: results are settled while the lexicals live, saves are undone while the frame
// can still catch a die, then the frame goes and the scope is closed. The error variable is
// emptied last, so that a successful eval ends with it empty.
OP *Zarn_pp_leavetry(void)
{
    const CONTEXT *top = CX_CUR();
    ZN_stack_sp = S_block_results(ZN_stack_base + top->blk_oldsp, ZN_stack_sp, top->blk_gimme,
                                  SVs_TEMP | SVs_PADTMP);
    Zarn_leave_eval_saves();
    CONTEXT *const cx = S_frame_pop();
    S_eval_frame_pop(cx);
    ZN_tainted = FALSE;
    ZN_curpm = cx->blk_oldpm;
    LEAVE;
    Zarn_errsv_clear();
    return NORMAL;
}

OP *Zarn_pp_exit(void)
{
    dSP;
    I32 status = 0;
    // The low four bits of op_private hold the operand count. With no operand nothing is popped
    // and the status is 0.
    if ((ZN_op->op_private & 0x0f) >= 1) {
        SV *const sv = POPs;
        status = (I32)SvIV(sv);
        PUTBACK;
    }
    ZN_exit_flags |= EXIT_FLAG_EXPECTED;
    Zarn_my_exit((U32)status);
}

/* ---- goto, caller, wantarray, the debugger hook, prototypes ---- */

/* the tree searched by the previous step of a goto's frame walk */
OP *ZN_lastgotoprobe;
/* the -D flags; bit 30 lets the debugger hook recurse */
U32 ZN_debug;

// Reports the context the enclosing sub was called in, not that of this op: yes for list, no for
// scalar, undef for void or outside any sub.
OP *Zarn_pp_wantarray(void)
{
    dSP;
    EXTEND(sp, 1);
    const I32 cxix = dopoptosub(cxstack_ix);
    if (cxix < 0) {
        PUSHs(&ZN_sv_undef);
        RETURN;
    }
    switch (cxstack[cxix].blk_gimme) {
    case G_ARRAY:
        PUSHs(&ZN_sv_yes);
        break;
    case G_SCALAR:
        PUSHs(&ZN_sv_no);
        break;
    default:
        PUSHs(&ZN_sv_undef);
        break;
    }
    RETURN;
}

static bool S_is_dbsub(const CONTEXT *cx)
{
    return ZN_DBsub && GvGP(ZN_DBsub) && GvCV(ZN_DBsub)
        && (CxTYPE(cx) == CXt_SUB || CxTYPE(cx) == CXt_FORMAT)
        && cx->blk_sub.cv == GvCV(ZN_DBsub);
}

/* @DB::args owns its elements: the caller's frame may be gone when the
 * debugger reads them. */
static void S_fill_dbargs(AV *ary)
{
    if (!ZN_dbargs)
        Zarn_init_dbargs();
    AV *const dbargs = ZN_dbargs;
    Zarn_av_clear(dbargs);
    if (!AvREAL(dbargs))
        AvREAL_only(dbargs);
    // After shifts AvARRAY lies beyond AvALLOC, and the copy starts at AvALLOC to include the
    // shifted arguments. With three arguments and one shift, off is 1 and AvFILLp is 1, so count
    // is 3.
    const I32 off = (I32)(AvARRAY(ary) - AvALLOC(ary));
    const I32 count = off + (I32)AvFILLp(ary) + 1;
    if (count > 0)
        Zarn_av_extend(dbargs, count - 1);
    for (I32 i = 0; i < count; i++) {
        SV *const sv = AvALLOC(ary)[i];
        AvARRAY(dbargs)[i] = sv ? SvREFCNT_inc(sv) : NULL;
    }
    AvFILLp(dbargs) = count - 1;
}

OP *Zarn_pp_caller(void)
{
    dSP;
    const bool hasarg = (ZN_op->op_private & 0x0f) >= 1 && (ZN_op->op_flags & OPf_KIDS);
    I32 count = 0;
    if (hasarg) {
        SV *const n = POPs;
        count = (I32)SvIV(n);
    }
    const I32 gimme = GIMME;
    const STACKINFO *si = ZN_curstackinfo;
    const CONTEXT *ccstack = si->si_cxstack;
    I32 cxix = S_dopoptosub_at(ccstack, si->si_cxix);
    for (;;) {
        // When one stack has no more sub frames the walk goes on with the stack that was active
        // before it, so callers beyond a callback are found. It ends at the main stack.
        while (cxix < 0 && si->si_type != ZARNSI_MAIN && si->si_prev) {
            si = si->si_prev;
            ccstack = si->si_cxstack;
            cxix = S_dopoptosub_at(ccstack, si->si_cxix);
        }
        if (cxix < 0) {
            if (gimme != G_ARRAY) {
                EXTEND(sp, 1);
                PUSHs(&ZN_sv_undef);
            }
            RETURN;
        }
        /* calls made through the debugger's DB::sub are not reported */
        if (S_is_dbsub(&ccstack[cxix]))
            count++;
        // A DB::sub frame has just raised the count by one, which this decrement takes off again,
        // so such frames are passed without using up a level.
        if (!count--)
            break;
        cxix = S_dopoptosub_at(ccstack, cxix - 1);
    }

    const CONTEXT *const found = &ccstack[cxix];
    const CONTEXT *cx = found;
    // A sub called through DB::sub has the real call site recorded in the DB::sub frame below it.
    // Package, file and line then come from that frame, while the sub's name still comes from
    // found.
    if (CxTYPE(found) == CXt_SUB || CxTYPE(found) == CXt_FORMAT) {
        const I32 dbcxix = S_dopoptosub_at(ccstack, cxix - 1);
        if (dbcxix >= 0 && S_is_dbsub(&ccstack[dbcxix]))
            cx = &ccstack[dbcxix];
    }
    const COP *const cop = cx->blk_oldcop;
    HV *const stash = cop ? CopSTASH(cop) : NULL;
    const char *const pkg = stash ? HvNAME(stash) : NULL;

    if (gimme != G_ARRAY) {
        EXTEND(sp, 1);
        if (!pkg) {
            PUSHs(&ZN_sv_undef);
        } else {
            dTARGET;
            Zarn_sv_setpv(targ, pkg);
            // The target is reused between calls, so its encoding flag is set or cleared each time
            // and not left from the last package name.
            if (HvNAMEUTF8(stash))
                SvUTF8_on(targ);
            else
                SvUTF8_off(targ);
            PUSHs(targ);
        }
        RETURN;
    }

    // Eleven is the length of the full list: three items for the plain form and eight more when a
    // level was given.
    EXTEND(sp, 11);
    PUSHs(pkg ? Zarn_sv_2mortal(Zarn_newSVhek(HvNAME_HEK(stash))) : &ZN_sv_undef);
    SV *const file = cop ? CopFILESV(cop) : NULL;
    PUSHs(file ? Zarn_sv_mortalcopy(file) : &ZN_sv_undef);
    mPUSHi(cop ? CopLINE(cop) : 0);
    if (!hasarg)
        RETURN;

    if (CxTYPE(found) == CXt_SUB || CxTYPE(found) == CXt_FORMAT) {
        GV *const cvgv = found->blk_sub.cv ? CvGV(found->blk_sub.cv) : NULL;
        if (cvgv && isGV_with_GP(cvgv)) {
            SV *const name = Zarn_sv_2mortal(Zarn_newSV(0));
            Zarn_gv_efullname4(name, cvgv, NULL, TRUE);
            PUSHs(name);
        } else {
            PUSHs(Zarn_sv_2mortal(Zarn_newSVpvn("(unknown)", 9)));
        }
        PUSHs(boolSV(CxHASARGS(cx)));
    } else {
        PUSHs(Zarn_sv_2mortal(Zarn_newSVpvn("(eval)", 6)));
        mPUSHi(0);
    }
    const U8 cxgimme = cx->blk_gimme;
    PUSHs(cxgimme == G_VOID ? &ZN_sv_undef : boolSV(cxgimme == G_ARRAY));
    // Two slots describe an eval: the source text with a no for a string eval, a file name with a
    // yes when the frame has one, else two undefs that keep later items at fixed positions.
    if (CxTYPE(cx) == CXt_EVAL && CxOLD_OP_TYPE(cx) == OP_ENTEREVAL) {
        PUSHs(cx->blk_eval.cur_text ? cx->blk_eval.cur_text : &ZN_sv_undef);
        PUSHs(&ZN_sv_no);
    } else if (CxTYPE(cx) == CXt_EVAL && cx->blk_eval.old_namesv) {
        PUSHs(Zarn_sv_mortalcopy(cx->blk_eval.old_namesv));
        PUSHs(&ZN_sv_yes);
    } else {
        PUSHs(&ZN_sv_undef);
        PUSHs(&ZN_sv_undef);
    }
    // The argument list is filled only when the asking code is in the debugger's package, so
    // ordinary callers do not pay for the copy.
    if (CxTYPE(cx) == CXt_SUB && CxHASARGS(cx) && ZN_curcop
        && CopSTASH(ZN_curcop) == ZN_debstash && cx->blk_sub.argarray)
        S_fill_dbargs(cx->blk_sub.argarray);

    mPUSHi(cop ? CopHINTS_get(cop) : 0);
    {
        STRLEN *const w = cop ? CopWARNINGS(cop) : pWARN_STD;
        SV *mask;
        if (w == pWARN_NONE || (w == pWARN_STD && !(ZN_dowarn & G_WARN_ON))) {
            mask = Zarn_newSVpvn("\0\0\0\0\0\0\0\0\0\0\0\0", 12);
        } else if (w == pWARN_ALL || w == pWARN_STD) {
            HV *const bits = Zarn_get_hv("warnings::Bits", 0);
            SV **const all = bits ? Zarn_hv_fetch(bits, "all", 3, 0) : NULL;
            mask = all ? Zarn_newSVsv(*all) : Zarn_newSVpvn("UUUUUUUUUUUU", 12);
        } else {
            // A stored warning mask begins with its length in one STRLEN, and the bytes follow
            // directly after it.
            mask = Zarn_newSVpvn((const char *)(w + 1), *w);
        }
        mPUSHs(mask);
    }
    if (cop && CopHINTHASH(cop))
        mPUSHs(Zarn_newRV_noinc((SV *)Zarn_refcounted_he_chain_2hv(CopHINTHASH(cop))));
    else
        PUSHs(&ZN_sv_undef);
    RETURN;
}

OP *Zarn_pp_dbstate(void)
{
    ZN_curcop = (COP *)ZN_op;
    ZN_tainted = FALSE;
    ZN_stack_sp = ZN_stack_base + (cxstack_ix >= 0 ? CX_CUR()->blk_oldsp : 0);
    FREETMPS;
    // The debugger sub is called if this statement has OPf_SPECIAL set or one of the three control
    // variables is nonzero. Otherwise the op has acted as a plain statement start.
    if (!(ZN_op->op_flags & OPf_SPECIAL)
        && !(ZN_DBsingle && SvIV(ZN_DBsingle))
        && !(ZN_DBsignal && SvIV(ZN_DBsignal))
        && !(ZN_DBtrace && SvIV(ZN_DBtrace)))
        return NORMAL;

    CV *const cv = ZN_DBgv && GvGP(ZN_DBgv) ? GvCV(ZN_DBgv) : NULL;
    if (!cv)
        Zarn_die("No DB::DB routine defined");
    // Statements inside the debugger sub itself come here too; without this test they would call
    // it again without end.
    if (CvDEPTH(cv) >= 1 && !(ZN_debug & 0x40000000))
        return NORMAL;

    ENTER;
    SAVETMPS;
    SAVEI32(ZN_debug);
    SAVESTACK_POS();
    ZN_debug = 0;
    if (CvISXSUB(cv)) {
        CvDEPTH(cv)++;
        PUSHMARK(ZN_stack_sp);
        CvXSUB(cv)(cv);
        CvDEPTH(cv)--;
        FREETMPS;
        LEAVE;
        return NORMAL;
    }
    CONTEXT *const cx = S_frame_push(CXt_SUB, G_ARRAY, ZN_stack_sp);
    S_call_frame_push(cx, cv, FALSE);
    cx->blk_u16 = 0;
    // The sub's return goes straight to the op after this one, so the statement continues as if
    // the call had not happened.
    cx->blk_sub.retop = ZN_op->op_next;
    CvDEPTH(cv)++;
    SAVECOMPPAD();
    ZN_comppad = (PAD *)AvARRAY(CvPADLIST(cv))[1];
    ZN_curpad = AvARRAY(ZN_comppad);
    return CvSTART(cv);
}

static bool S_is_stmt(const OP *o)
{
    return o->op_type == OP_NEXTSTATE || o->op_type == OP_DBSTATE;
}

static bool S_label_is(const OP *o, const char *label)
{
    const COP *const cop = (const COP *)o;
    if (!CopHINTHASH(cop))
        return FALSE;
    const char *const l = Zarn_fetch_cop_label(CopHINTHASH(cop), NULL, NULL);
    return l && strcmp(l, label) == 0;
}

/* Finds the statement carrying label under o, recording in ops the
 * entering ops of the constructs on the way to it. */
static OP *S_dofindlabel(OP *o, const char *label, OP **ops, OP **oplimit)
{
    // Remembers where this level's entries begin. The list stays null-terminated at each step, and
    // a failed search cuts it back here so that entries from a dead branch do not remain.
    OP **const opstack = ops;
    static const char too_deep[] = "Target of goto is too deeply nested";

    if (ops >= oplimit)
        Zarn_croak(too_deep);
    if (o->op_type == OP_LEAVE || o->op_type == OP_SCOPE || o->op_type == OP_LEAVELOOP
        || o->op_type == OP_LEAVESUB || o->op_type == OP_LEAVETRY) {
        *ops++ = cUNOPx(o)->op_first;
        if (ops >= oplimit)
            Zarn_croak(too_deep);
    }
    *ops = NULL;
    if (o->op_flags & OPf_KIDS) {
        OP *kid;
        // Direct children are tried before any is searched in depth, so a label at this level wins
        // over the same label nested deeper.
        for (kid = cUNOPx(o)->op_first; kid; kid = kid->op_sibling)
            if (S_is_stmt(kid) && S_label_is(kid, label))
                return kid;
        for (kid = cUNOPx(o)->op_first; kid; kid = kid->op_sibling) {
            // The previous frame's tree has been searched already, so it is skipped when the walk
            // reaches the tree around it.
            if (kid == ZN_lastgotoprobe)
                continue;
            // A statement passed on the way is recorded so that it runs before the construct after
            // it. Only the latest counts: it replaces an earlier statement of this level, but not
            // the parent's entry, which is what the comparison with opstack guards.
            if (S_is_stmt(kid)) {
                if (ops == opstack)
                    *ops++ = kid;
                else if (S_is_stmt(ops[-1]))
                    ops[-1] = kid;
                else
                    *ops++ = kid;
            }
            OP *const found = S_dofindlabel(kid, label, ops, oplimit);
            if (found)
                return found;
        }
    }
    *ops = NULL;
    return NULL;
}

static OP *S_goto_sub(CV *cv)
{
    // A sub without a body is replaced by the one its glob holds now, or by an AUTOLOAD sub, and
    // the loop tests the replacement in turn. If neither exists, the call dies with the sub's
    // name.
    while (!CvROOT(cv)) {
        GV *const gv = CvGV(cv);
        if (!gv)
            Zarn_die("Goto undefined subroutine");
        if (GvCV(gv) && GvCV(gv) != cv) {
            cv = GvCV(gv);
            continue;
        }
        GV *const autogv = Zarn_gv_autoload4(GvSTASH(gv), GvNAME(gv), GvNAMELEN(gv), FALSE);
        if (autogv && GvCV(autogv)) {
            cv = GvCV(autogv);
            continue;
        }
        SV *const tmp = Zarn_sv_2mortal(Zarn_newSV(0));
        Zarn_gv_efullname4(tmp, gv, NULL, TRUE);
        Zarn_die("Goto undefined subroutine &%-p", tmp);
    }

    /* survives the unwinding; the save stack drops it at scope exit */
    SvREFCNT_inc_simple_void_NN((SV *)cv);
    // The extra reference belongs to this function until Zarn_save_pushptr takes it over, so the
    // error exits up to that point give it back before they die.
    FREETMPS;
    const I32 cxix = dopoptosub(cxstack_ix);
    if (cxix < 0) {
        SvREFCNT_dec((SV *)cv);
        Zarn_die("Can't goto subroutine outside a subroutine");
    }
    if (cxix < cxstack_ix)
        Zarn_dounwind(cxix);
    S_frame_top_restore();
    CONTEXT *cx = CX_CUR();
    // dopoptosub can also stop at an eval frame, and a sub cannot be replaced from inside one.
    if (CxTYPE(cx) == CXt_EVAL) {
        SvREFCNT_dec((SV *)cv);
        Zarn_die(CxREALEVAL(cx) ? "Can't goto subroutine from an eval-string"
                                : "Can't goto subroutine from an eval-block");
    }
    if (CxMULTICALL(cx)) {
        SvREFCNT_dec((SV *)cv);
        Zarn_die("Can't goto subroutine from a sort sub (or similar callback)");
    }

    SV **sp = ZN_stack_sp;
    SV **const newsp = sp;
    bool reified = FALSE;
    I32 items = 0;
    if (CxTYPE(cx) == CXt_SUB && CxHASARGS(cx)) {
        AV *av = cx->blk_sub.argarray;
        items = (I32)AvFILLp(av) + 1;
        EXTEND(sp, items + 1);
        if (items > 0)      /* an empty array may have no storage at all */
            Copy(AvARRAY(av), sp + 1, items, SV *);
        SvREFCNT_dec((SV *)GvAV(ZN_defgv));
        GvAV(ZN_defgv) = cx->blk_sub.savearray;
        S_clear_argarray(av);
        // An array that owns its elements still holds a count on them, and the frame gets a fresh
        // array instead. The counts move on through reified: a native sub gets its arguments made
        // mortal, and an ordinary one has its argument array marked as their owner.
        if (AvREAL(av)) {
            reified = TRUE;
            SvREFCNT_dec((SV *)av);
            av = Zarn_newAV();
            Zarn_av_extend(av, items > 0 ? items - 1 : 0);
            AvREIFY_only(av);
            cx->blk_sub.argarray = av;
            ZN_curpad[0] = (SV *)av;
        }
    } else if (CvISXSUB(cv)) {
        // The current sub was called without arguments of its own and shares its caller's @_. A
        // native sub reads arguments from the stack, so they are copied there; an ordinary sub
        // simply sees the same array.
        AV *const av = GvAV(ZN_defgv);
        items = av ? (I32)AvFILLp(av) + 1 : 0;
        if (items > 0) {
            EXTEND(sp, items + 1);
            Copy(AvARRAY(av), sp + 1, items, SV *);
        }
    }
    sp += items;
    if (CxTYPE(cx) == CXt_SUB) {
        CV *const oldcv = cx->blk_sub.cv;
        // The old sub's call ends here without its frame being popped: its depth goes back, and
        // the frame's reference is dropped if this was the outermost call.
        CvDEPTH(oldcv) = cx->blk_sub.olddepth;
        if (!cx->blk_sub.olddepth)
            SvREFCNT_dec((SV *)oldcv);
    }
    // Undoes what the old sub saved but keeps the scope open, since the new sub takes over both
    // scope and frame. The temporaries' floor was undone with it, so it is saved again.
    LEAVE_SCOPE(ZN_scopestack[ZN_scopestack_ix - 1]);
    SAVETMPS;
    Zarn_save_pushptr((void *)cv, SAVEt_FREESV);
    // Fetched again because undoing the saves may run code that moves the context stack.
    cx = CX_CUR();

    if (CvISXSUB(cv)) {
        if (reified)
            for (I32 i = 1; i <= items; i++)
                Zarn_sv_2mortal(newsp[i]);
        // The return op is read before the frame goes. A native sub runs to its end here, and
        // control continues where the replaced sub would have returned.
        OP *const retop = cx->blk_sub.retop;
        S_frame_pop();
        ZN_curpm = cx->blk_oldpm;
        ZN_stack_sp = sp;
        PUSHMARK(newsp);
        CvXSUB(cv)(cv);
        LEAVE;
        return retop;
    }

    PADLIST *const padlist = CvPADLIST(cv);
    // The frame is turned over to the new sub, while its return op stays as it was, so the new sub
    // returns directly to the old one's caller.
    cx->blk_sub.cv = cv;
    cx->blk_sub.olddepth = CvDEPTH(cv);
    CvDEPTH(cv)++;
    if (CvDEPTH(cv) < 2) {
        SvREFCNT_inc_simple_void_NN((SV *)cv);
    } else {
        if (CvDEPTH(cv) == 100 && ckWARN(WARN_RECURSION))
            Zarn_sub_crush_depth(cv);
        // Recursive calls need a pad of their own for the new depth; the first call uses the pad
        // at index 1 and takes the reference on the sub that the frame holds.
        Zarn_pad_push(padlist, CvDEPTH(cv));
    }
    SAVECOMPPAD();
    ZN_comppad = (PAD *)AvARRAY(padlist)[CvDEPTH(cv)];
    ZN_curpad = AvARRAY(ZN_comppad);
    if (CxHASARGS(cx)) {
        AV *const av = (AV *)ZN_curpad[0];
        // An earlier call may have left this pad's argument array owning its elements. It is
        // emptied and set back to not counting them before it is filled again.
        if (AvREAL(av)) {
            Zarn_av_clear(av);
            AvREIFY_only(av);
        }
        cx->blk_sub.savearray = GvAV(ZN_defgv);
        GvAV(ZN_defgv) = av;
        SvREFCNT_inc_simple_void_NN((SV *)av);
        cx->blk_sub.argarray = av;
        cx->blk_sub.oldcomppad = ZN_comppad;
        S_fill_argarray(av, newsp, items);
        if (reified)
            AvREAL_only(av);
    }
    ZN_stack_sp = sp;
    if (ZN_zarndb & 1) {
        Zarn_get_db_sub(NULL, cv);
        if (ZN_zarndb & 0x80) {
            CV *const gotocv = Zarn_get_cvn_flags("DB::goto", 8, 0);
            if (gotocv) {
                PUSHMARK(ZN_stack_sp);
                Zarn_call_sv((SV *)gotocv, G_SCALAR | G_NODEBUG);
                ZN_stack_sp = sp;
            }
        }
    }
    return CvSTART(cv);
}

// A code reference goes to S_goto_sub. A label is searched for from the innermost frame outward,
// then the frames between are unwound and the entering ops on the way to the target are run. The
// dump op shares this path and may come without a label.
OP *Zarn_pp_goto(void)
{
    dSP;
    const char *label = NULL;
    const bool do_dump = ZN_op->op_type == OP_DUMP;

    if (ZN_op->op_flags & OPf_STACKED) {
        SV *const sv = POPs;
        PUTBACK;
        if (SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_PVCV)
            return S_goto_sub((CV *)SvRV(sv));
        label = SvPV_nolen(sv);
        if (!*label && !do_dump)
            Zarn_die("goto must have label");
    } else if (ZN_op->op_flags & OPf_SPECIAL) {
        if (!do_dump)
            Zarn_die("goto must have label");
    } else {
        label = cPVOP->op_pv;
    }

    OP *retop = NULL;
    if (label && *label) {
        OP *enterops[65];           /* 64 entries and the terminator */
        bool leaving_eval = FALSE, in_block = FALSE;
        const CONTEXT *last_eval_cx = NULL;
        I32 ix;
        ZN_lastgotoprobe = NULL;
        enterops[0] = NULL;
        for (ix = cxstack_ix; ix >= 0; ix--) {
            const CONTEXT *const cx = &cxstack[ix];
            OP *gotoprobe = NULL;
            switch (CxTYPE(cx)) {
            case CXt_EVAL:
                if (S_native_eval(cx))
                    Zarn_die("Can't \"goto\" out of a pseudo block");
                leaving_eval = TRUE;
                if (!CxTRYBLOCK(cx)) {
                    // Each string eval has its own op tree. The innermost one is ZN_eval_root, and
                    // the tree of the next one out is the root that the inner frame saved on
                    // entry.
                    gotoprobe = last_eval_cx ? last_eval_cx->blk_eval.old_eval_root : ZN_eval_root;
                    last_eval_cx = cx;
                    break;
                }
                /* FALLTHROUGH */
            case CXt_LOOP_FOR: case CXt_LOOP_PLAIN: case CXt_LOOP_LAZYSV: case CXt_LOOP_LAZYIV:
            case CXt_GIVEN: case CXt_WHEN:
                gotoprobe = cx->blk_oldcop ? cx->blk_oldcop->op_sibling : NULL;
                break;
            case CXt_SUBST:
                // Goes on without touching ZN_lastgotoprobe, since a substitution frame has no
                // tree of its own to search.
                continue;
            case CXt_BLOCK:
                if (ix) {
                    gotoprobe = cx->blk_oldcop ? cx->blk_oldcop->op_sibling : NULL;
                    in_block = TRUE;
                } else {
                    gotoprobe = ZN_main_root;
                }
                break;
            case CXt_SUB:
                // A sub is searched only while it is active and was entered as an ordinary call;
                // sort subs and similar callbacks cannot be left by a jump.
                if (CvDEPTH(cx->blk_sub.cv) && !CxMULTICALL(cx)) {
                    gotoprobe = CvROOT(cx->blk_sub.cv);
                    break;
                }
                /* FALLTHROUGH */
            case CXt_FORMAT:
            case CXt_NULL:
                Zarn_die("Can't \"goto\" out of a pseudo block");
            default:
                if (ix)
                    Zarn_die("panic: goto");
                gotoprobe = ZN_main_root;
                break;
            }
            if (gotoprobe) {
                retop = S_dofindlabel(gotoprobe, label, enterops, enterops + 64);
                if (retop)
                    break;
            }
            ZN_lastgotoprobe = gotoprobe;
        }
        if (ix < 0 && !retop && cxstack_ix < 0 && ZN_main_root)
            retop = S_dofindlabel(ZN_main_root, label, enterops, enterops + 64);
        if (!retop)
            Zarn_die("Can't find label %s", label);

        // Tested before any unwinding, so that the error is raised while the eval being left can
        // still catch it. The same refusal is repeated below for jumps that leave no eval.
        if (leaving_eval && enterops[0] && enterops[1]) {
            for (OP **ip = enterops + 1; *ip; ip++)
                if ((*ip)->op_type == OP_ENTERITER)
                    Zarn_die("Can't \"goto\" into the middle of a foreach loop");
        }
        OP **first = NULL;
        if (enterops[0] && enterops[1]) {
            // The first entry belongs to a construct that is already entered, so it is not run
            // again. The same goes for an enter op next in line when the target was found from a
            // block frame.
            first = enterops + 1;
            if (in_block && (*first)->op_type == OP_ENTER)
                first++;
            if (*first)
                Zarn_ck_warner_d(packWARN(WARN_DEPRECATED),
                                 "Use of \"goto\" to jump into a construct is deprecated");
        }
        if (ix < cxstack_ix) {
            // When the label was found only after the last frame was passed, the outermost frame
            // is still kept.
            if (ix < 0)
                ix = 0;
            Zarn_dounwind(ix);
            const I32 inner = ZN_scopestack_ix;
            S_frame_top_restore();
            if (ZN_scopestack_ix < inner)
                LEAVE_SCOPE(ZN_scopestack[ZN_scopestack_ix]);
        }
        if (first) {
            OP *const gotoop = ZN_op;
            for (; *first; first++) {
                // Run functions read their flags and operands through ZN_op, so it has to point at
                // each op while that op runs; the goto's own op is put back afterwards.
                ZN_op = *first;
                if (ZN_op->op_type == OP_ENTERITER)
                    Zarn_die("Can't \"goto\" into the middle of a foreach loop");
                ZN_op->op_ppaddr();
            }
            ZN_op = gotoop;
        }
    }

    if (do_dump) {
        ZN_restartop = retop;
        ZN_do_undump = 1;
        Zarn_my_unexec();
        ZN_restartop = NULL;
        ZN_do_undump = 0;
    }
    return retop;
}

OP *Zarn_pp_prototype(void)
{
    dSP;
    SV *const name = TOPs;
    SV *ret = &ZN_sv_undef;

    // A length of at least 7 means that at least one character follows the six of the prefix.
    if (SvPOK(name) && SvCUR(name) >= 7 && strncmp(SvPVX(name), "CORE::", 6) == 0) {
        const char *const s = SvPVX(name) + 6;
        const I32 code = Zarn_keyword(s, (I32)(SvCUR(name) - 6), 1);
        if (!code)
            Zarn_die("Can't find an opnumber for \"%s\"", s);
        // Keywords with a positive code report no prototype; only negative codes go on to the
        // cases below.
        if (code > 0) {
            SETs(ret);
            RETURN;
        }
        if (!strcmp(s, "chop") || !strcmp(s, "chomp") || !strcmp(s, "exec") || !strcmp(s, "system")) {
            /* no prototype can describe them */
        } else if (!strcmp(s, "mkdir")) {
            ret = Zarn_sv_2mortal(Zarn_newSVpvn("_;$", 3));
        } else if (!strcmp(s, "keys") || !strcmp(s, "values") || !strcmp(s, "each")) {
            ret = Zarn_sv_2mortal(Zarn_newSVpvn("\\[@%]", 5));
        } else {
            const char *const opname = !strcmp(s, "readpipe") ? "backtick" : s;
            int i;
            for (i = 0; i < MAXO; i++)
                if (!strcmp(opname, ZN_op_name[i]) || !strcmp(opname, ZN_op_desc[i]))
                    break;
            if (i == MAXO)
                Zarn_die("Can't find an opnumber for \"%s\"", s);
            char str[64];
            int n = 0;
            bool seen_question = FALSE;
            const bool defgv = (ZN_opargs[i] & OA_DEFGV) != 0;
            U32 oa = (U32)ZN_opargs[i] >> OASHIFT;
            // A turn adds up to three characters, a semicolon, a backslash and a sigil, so
            // stopping at sizeof str - 3 keeps the last turn within the 64 bytes.
            while (oa && n < (int)sizeof str - 3) {
                if ((oa & OA_OPTIONAL) && !seen_question && !defgv) {
                    seen_question = TRUE;
                    str[n++] = ';';
                }
                // An operand takes four bits of the mask: the class in the bits below OA_OPTIONAL,
                // and the optional flag. Class 1 followed by an optional class 1 gives "$;$",
                // since the semicolon is written once, before the first optional operand.
                const U32 cls = oa & (OA_OPTIONAL - 1);
                if (cls >= OA_AVREF && cls <= OA_SCALARREF && cls != OA_FILEREF)
                    str[n++] = '\\';
                str[n++] = "?$@@%&*$"[cls];
                oa >>= 4;
            }
            // For ops that default to $_ the semicolon is left out and a final "$" becomes "_", so
            // a single scalar operand gives "_".
            if (defgv && n && str[n - 1] == '$')
                str[n - 1] = '_';
            ret = Zarn_sv_2mortal(Zarn_newSVpvn(str, (STRLEN)n));
        }
    }
    HV *stash;
    GV *gv;
    // Built-in names come through here as well, so a sub found under that name with a prototype
    // replaces the text made above.
    CV *const cv = Zarn_sv_2cv(name, &stash, &gv, 0);
    // A sub's prototype is kept as the string value of the code value itself; a sub without one
    // leaves the result as it was.
    if (cv && SvPOK(cv))
        ret = Zarn_sv_2mortal(Zarn_newSVpvn(SvPVX(cv), SvCUR(cv)));
    SETs(ret);
    RETURN;
}

OP *Zarn_pp_anoncode(void)
{
    dSP;
    CV *cv = (CV *)ZN_curpad[ZN_op->op_targ];
    // A sub that captures outer variables is cloned, so each evaluation gives a new closure; the
    // mortal mark frees the clone if nobody keeps it. One that captures nothing is pushed as it
    // is, the same value each time.
    if (CvCLONE(cv))
        cv = (CV *)Zarn_sv_2mortal((SV *)Zarn_cv_clone(cv));
    EXTEND(sp, 1);
    PUSHs((SV *)cv);
    RETURN;
}

ZN_END_EXTERN_C
