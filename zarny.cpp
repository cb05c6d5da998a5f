/* zarny.cpp: the table-driven LALR(1) parser and the actions of the
 * grammar's 213 rules.
 *
 * The tables come from zarny.y (see zarny_tables.cpp).  The parse stack
 * lives in the current parser record; each frame holds a reference to the
 * code value being compiled when it was pushed, so that error recovery
 * and unwinding after a die can free a frame's op in the pad it was built
 * for.
 */
#include "zarn.h"
#include <sys/resource.h>
#include "op_int.h"

// Runs a shift-reduce loop over packed action and goto tables: it pulls tokens from the lexer,
// stacks a state and a value for each symbol, and runs a rule's action to build ops once its right
// side is complete. Position, lookahead and error state live in the parser record, which the
// actions also write to steer the lexer. Ops must be freed with their own sub and pad in the ZN_
// globals, so the cleanup helpers switch these first. A save-stack destructor, registered before
// the first token is read, empties the stack when a die unwinds the parse.
ZN_START_EXTERN_C

#define PS ZN_parser

/* Make the frame's code value the compiling one before freeing its op:
 * ops own pad entries of the sub they were built for. */
static void S_free_frame_op(yy_stack_frame *f)
{
    // On return ZN_compcv, ZN_comppad and ZN_curpad may still point at the frame's sub. A caller
    // that must carry on in the current sub saves the three beforehand and restores them
    // afterwards, as S_free_later does.
    OP *o = f->value.opval;
    if (!o)
        return;
    if (f->compiling_cv && f->compiling_cv != ZN_compcv) {
        ZN_compcv = f->compiling_cv;
        // The three globals have to agree, because freeing an op releases its entries in whichever
        // pad is current. A sub without a pad list leaves the two pad pointers as they were.
        PADLIST *pl = CvPADLIST(ZN_compcv);
        if (pl) {
            ZN_comppad = (PAD *)AvARRAY((AV *)pl)[1];
            ZN_curpad = ZN_comppad ? AvARRAY((AV *)ZN_comppad) : NULL;
        }
    }
    // Clearing the late-free mark first lets Zarn_op_free release the op now instead of keeping it
    // for a later call.
    o->op_latefree = 0;
    Zarn_op_free(o);
    f->value.opval = NULL;
}

// Releases what one frame owns: the saves made since it was pushed, its value and its reference to
// the sub. It leaves parse_top alone, so the caller steps down afterwards.
static void S_pop_frame(yy_stack_frame *f)
{
    // The unwinding comes before the value is freed, because it may put back another compiling
    // sub; S_free_frame_op then picks the frame's own. An equal index means nothing was saved
    // since the push.
    if (f->save_index < ZN_savestack_ix)
        Zarn_leave_scope(f->save_index);
    // The value union carries no tag. The state tells which symbol was pushed, and the symbol's
    // kind tells which member is live; a plain integer needs no freeing.
    const int kind = yy_type_tab[yystos[f->automaton_state]];
    if (kind == YY_KIND_OP)
        S_free_frame_op(f);
    else if (kind == YY_KIND_PV) {       /* a label, the lexer's copy */
        Safefree(f->value.pval);
        f->value.pval = NULL;
    }
    // The reference goes last, since freeing the op above still needs the sub and its pad.
    SvREFCNT_dec((SV *)f->compiling_cv);
    f->compiling_cv = NULL;
}

/* Error recovery goes on lexing. Inside an interpolated construct the
 * save stack above the frames also holds the construct's own state (its
 * text, a substitution's replacement, the outer positions), and the
 * lexer still uses the construct's op: both stay for the lexer to undo
 * when the construct ends; the frames' own saves are undone with an
 * enclosing scope. */
static bool S_lexer_owns(const parser_state *p, const OP *o)
{
    /* sublex_op outlives its construct: back in code it is the parser's */
    return o && ((p->quote_op_type && o == p->sublex_op) || o == p->pattern_op);
}

/* An op that error recovery throws away while the lexer still reads it
 * (the construct being lexed): freed when the construct's level ends, or
 * when a die unwinds it, in the pad it was built for. */
struct S_later_op {
    // Owned by this record from the moment the parser gives the op up.
    OP *op;
    // A counted reference, so that the sub and its pad outlive the wait; NULL if there was no sub.
    CV *cv;
};

// Save-stack callback that frees a postponed op. It can run in the middle of lexing, while another
// sub is being compiled, so the compiling sub and both pad pointers are put back afterwards.
static void S_free_later(void *arg)
{
    S_later_op *const l = (S_later_op *)arg;
    CV *const oldcv = ZN_compcv;
    PAD *const oldpad = ZN_comppad;
    SV **const oldcur = ZN_curpad;
    // A throwaway frame lends the op to S_free_frame_op, which reads just these two fields.
    yy_stack_frame f;
    f.value.opval = l->op;
    f.compiling_cv = l->cv;
    S_free_frame_op(&f);
    ZN_compcv = oldcv;
    ZN_comppad = oldpad;
    ZN_curpad = oldcur;
    SvREFCNT_dec((SV *)l->cv);
    Safefree(l);
}

// Hands the op to the save stack: S_free_later runs when the scope current at this call is left.
// The caller must clear its own pointer to the op, or the op would be freed a second time.
static void S_free_op_later(OP *o, CV *cv)
{
    S_later_op *l;
    Newx(l, 1, S_later_op);
    l->op = o;
    l->cv = cv ? (CV *)SvREFCNT_inc_simple((SV *)cv) : NULL;
    Zarn_save_destructor_x(S_free_later, l);
}

/* Frees the op of a lookahead token that error recovery throws away.  A
 * quote construct whose text is not lexed yet still has its op as the
 * lexer's sublex_op: the lexer reads on without it, as plain text. */
static void S_drop_lookahead_op(parser_state *p)
{
    // Three outcomes: an op whose construct has not been entered is unhooked from the lexer and
    // freed now, one being lexed is postponed, and one the lexer does not hold is freed at once.
    OP *const o = p->lookahead_value.opval;
    if (!o)
        return;
    if (o == p->sublex_op && p->lex_state == LEXSTATE_SUBLEX_PUSH)
        p->sublex_op = NULL;
    else if (S_lexer_owns(p, o)) {
        // The token was read under the current compiling sub, so that is the sub recorded for the
        // later free.
        S_free_op_later(o, ZN_compcv);
        p->lookahead_value.opval = NULL;
        return;
    }
    Zarn_op_free(o);
    p->lookahead_value.opval = NULL;
}

/* Drops the value of a lookahead token that error recovery throws away. */
static void S_drop_lookahead(parser_state *p)
{
    // Zero is end of input, a negative number means no token is held, and numbers above YY_MAXUTOK
    // have no entry in token_translate. None of these may be used as an index.
    if (p->lookahead_token <= 0 || p->lookahead_token > YY_MAXUTOK)
        return;
    const int kind = yy_type_tab[token_translate[p->lookahead_token]];
    if (kind == YY_KIND_OP)
        S_drop_lookahead_op(p);
    else if (kind == YY_KIND_PV) {
        Safefree(p->lookahead_value.pval);
        p->lookahead_value.pval = NULL;
    }
}

/* A parse that dies (too many errors, say) leaves its lookahead unread:
 * a label's text is the lexer's copy, freed with the record.  Its ops
 * are the op log's to free. */
void Zarn_yy_free_lookahead_text(parser_state *p)
{
    if (p->lookahead_token <= 0 || p->lookahead_token > YY_MAXUTOK)
        return;
    // Marking the token as unread along with freeing its text makes a second call do nothing. For
    // other kinds the token stays in place.
    if (yy_type_tab[token_translate[p->lookahead_token]] == YY_KIND_PV) {
        Safefree(p->lookahead_value.pval);
        p->lookahead_value.pval = NULL;
        p->lookahead_token = YY_NO_LOOKAHEAD;
    }
}

// Pops a frame during error recovery, when lexing will go on. Unlike S_pop_frame alone, it leaves
// alone what the lexer is still using: first the op, then the save stack.
static void S_discard_frame(parser_state *p, yy_stack_frame *f)
{
    if (yy_type_tab[yystos[f->automaton_state]] == YY_KIND_OP
        && S_lexer_owns(p, f->value.opval)) {
        S_free_op_later(f->value.opval, f->compiling_cv);
        f->value.opval = NULL;
    }
    // Raising the index to the present top makes S_pop_frame skip its unwinding. This has to
    // follow S_free_op_later, which pushes a save entry itself: with the older index that entry
    // would run at once and free the op under the lexer.
    if (p->quote_op_type)
        f->save_index = ZN_savestack_ix;
    S_pop_frame(f);
}

/* A set of op addresses, for the walk after a die in an action. */
struct S_opset {
    // Open-addressed table of op pointers, where NULL marks an empty slot.
    OP **slot;
    // The table size is a power of two and mask is that size less one, so "& mask" wraps a probe.
    // With 64 slots mask is 63, and slot 63 is followed by slot 0.
    U32 mask, used;
};

// Folds the high bits down before and after the multiply, because op addresses are aligned and
// their low bits alone would crowd a few slots.
static U32 S_opset_hash(const OP *o)
{
    U32 h = (U32)(uintptr_t)o;
    h ^= h >> 16;
    h *= 0x45d9f3bu;
    return h ^ (h >> 13);
}

// Linear probing that ends at the first empty slot. S_opset_add keeps at least half the slots
// empty, so the loop ends even for an absent op; o must not be NULL.
static bool S_opset_has(const S_opset *s, const OP *o)
{
    for (U32 i = S_opset_hash(o) & s->mask;; i = (i + 1) & s->mask) {
        if (!s->slot[i])
            return false;
        if (s->slot[i] == o)
            return true;
    }
}

/* False when memory runs out: the caller gives up (and leaks). */
static bool S_opset_add(S_opset *s, OP *o)
{
    // Keeps the table at most half full. With 64 slots, used = 31 gives 64 > 64, which is false,
    // and used = 32 gives 66 > 64, so the table doubles to 128 before the 33rd entry goes in.
    if ((s->used + 1) * 2 > s->mask + 1) {
        const U32 size = (s->mask + 1) * 2;
        // Plain calloc is used here, and malloc below, so that running out of memory comes back as
        // a failure instead of raising another die during unwinding.
        OP **const slot = (OP **)calloc(size, sizeof(OP *));
        if (!slot)
            return false;
        OP **const old = s->slot;
        const U32 oldsize = s->mask + 1;
        s->slot = slot;
        s->mask = size - 1;
        s->used = 0;
        // Positions depend on the mask, so the entries are hashed again and not copied across. The
        // new table is twice the size, so these nested calls do not grow it again.
        for (U32 i = 0; i < oldsize; i++)
            if (old[i])
                (void)S_opset_add(s, old[i]);
        free(old);
    }
    for (U32 i = S_opset_hash(o) & s->mask;; i = (i + 1) & s->mask) {
        // Adding an op that is already present succeeds and leaves the count alone.
        if (s->slot[i] == o)
            return true;
        if (!s->slot[i]) {
            s->slot[i] = o;
            s->used++;
            return true;
        }
    }
}

static bool S_opset_init(S_opset *s)
{
    s->mask = 63;
    s->used = 0;
    s->slot = (OP **)calloc(64, sizeof(OP *));
    return s->slot != NULL;
}

/* A die inside an action: what it built and what is left of its right
 * side are owned by nobody.  The trees are walked from all of them: a
 * link to an op freed during the action, to one handed to a nested parse
 * (whose memory may be gone), or to one already reached, is cut (what
 * hangs beyond it leaks rather than being freed twice); the ops no other
 * walked op holds are then freed as trees, each in the pad it was built
 * for. */
static void S_free_action_ops(parser_state *p, yy_stack_frame *top, I32 nright)
{
    // Four sets steer the walk: gone (freed in the action, or the lexer's), handed (given to a
    // nested parse), seen (already scheduled for walking) and held (some walked op links to it).
    // Roots left outside held are the ones to free.
    op_action_log *const l = p->action_log;
    l->on = false;              /* frees are real again */
    S_opset gone, seen, held, handed;
    OP **todo = NULL;
    CV **todo_cv = NULL;
    I32 ntodo = 0;
    OP **stack = NULL;
    I32 nstack = 0, maxstack = 0;
    gone.slot = seen.slot = held.slot = handed.slot = NULL;
    // The four slot pointers were set to NULL first, so a failure part way through can go to the
    // common exit and free whichever tables exist.
    if (!S_opset_init(&gone) || !S_opset_init(&seen) || !S_opset_init(&held)
        || !S_opset_init(&handed))
        goto out;
    for (I32 i = 0; i < l->ngone; i++)
        if (!S_opset_add(&gone, l->gone[i]))
            goto out;
    for (I32 i = 0; i < l->nhanded; i++)
        if (!S_opset_add(&handed, l->handed[i]))
            goto out;
    // Room for the most roots there can be, the born ops plus the right side. The extra one keeps
    // the size above zero, as malloc(0) may return NULL and would look like a failure.
    todo = (OP **)malloc((size_t)(l->nborn + nright + 1) * sizeof(OP *));
    todo_cv = (CV **)malloc((size_t)(l->nborn + nright + 1) * sizeof(CV *));
    if (!todo || !todo_cv)
        goto out;
    // Right-side frames are taken from the top downwards. An op the action already freed or handed
    // on is skipped, and so is a value that is not an op.
    for (I32 i = 0; i < nright; i++) {
        yy_stack_frame *const f = top - i;
        OP *const o = f->value.opval;
        if (yy_type_tab[yystos[f->automaton_state]] != YY_KIND_OP || !o
            || S_opset_has(&gone, o) || S_opset_has(&handed, o))
            continue;
        if (S_lexer_owns(p, o)) {
            /* the lexer frees it: a link to it is cut like one to a freed op */
            if (!S_opset_add(&gone, o))
                goto out;
            continue;
        }
        // A right-side op goes with the sub its frame recorded, which can differ from the one the
        // action was compiling.
        todo_cv[ntodo] = f->compiling_cv;
        todo[ntodo++] = o;
    }
    // Ops made by the action use the log's sub. Many of them are already linked under others; the
    // walk finds that out and the last loop then skips them.
    for (I32 i = 0; i < l->nborn; i++)
        if (!S_opset_has(&gone, l->born[i]) && !S_opset_has(&handed, l->born[i])) {
            todo_cv[ntodo] = l->cv;
            todo[ntodo++] = l->born[i];
        }

    for (I32 r = 0; r < ntodo; r++) {
        // A root reached earlier as somebody's kid has been walked with its subtree.
        if (S_opset_has(&seen, todo[r]))
            continue;
        if (!S_opset_add(&seen, todo[r]))
            goto out;
        nstack = 0;
        if (maxstack == 0) {
            maxstack = 64;
            if (!(stack = (OP **)malloc(maxstack * sizeof(OP *))))
                goto out;
        }
        stack[nstack++] = todo[r];
        // An explicit stack replaces recursion, so a deeply nested program cannot exhaust the
        // processor stack here.
        while (nstack) {
            OP *const o = stack[--nstack];
            /* the kids' chain, then a substitution's replacement */
            bool in_kids = true;
            // The cursor is the address of the link, not the kid itself, so a bad link can be
            // rewritten in place whether it is the parent's op_first or a kid's op_sibling.
            OP **at = (o->op_flags & OPf_KIDS) ? &cUNOPx(o)->op_first : NULL;
            for (;;) {
                // After a link is cut the loop comes back here and finds NULL, which ends the
                // chain or moves on to a substitution's replacement.
                OP *const k = at ? *at : NULL;
                if (!k) {
                    if (in_kids && o->op_type == OP_SUBST) {
                        in_kids = false;
                        at = &cPMOPx(o)->op_pmreplroot;
                        continue;
                    }
                    break;
                }
                // This test comes before those that follow op_sibling: the memory of a handed op
                // may no longer exist, so its address may be compared but not read through.
                if (S_opset_has(&handed, k)) {
                    *at = NULL;         /* not even its sibling link is ours */
                    continue;
                }
                if (S_opset_has(&gone, k)) {
                    /* a freed op keeps its memory, and its link to the
                     * next kid, till the action's end: step over it once */
                    if (in_kids && !S_opset_has(&held, k)) {
                        // Entering the freed op in held lets it be stepped over one time. For a
                        // chain A, X, B with X freed, A's link is changed to B and B is examined
                        // next; meeting X again cuts the chain, so a loop through it cannot go on
                        // for ever.
                        if (!S_opset_add(&held, k))
                            goto out;
                        *at = k->op_sibling;
                    } else
                        *at = NULL;
                    continue;
                }
                const bool was_seen = S_opset_has(&seen, k);
                // Seen but not held means a root that was walked earlier and now turns out to have
                // a parent. It becomes held, so it is freed with that parent, and its subtree is
                // not walked again.
                if (was_seen && S_opset_has(&held, k)) {
                    *at = NULL;         /* a second holder: cut off there */
                    continue;
                }
                if (!S_opset_add(&held, k))
                    goto out;
                if (!was_seen) {
                    if (!S_opset_add(&seen, k))
                        goto out;
                    if (nstack == maxstack) {
                        OP **const grown = (OP **)realloc(stack, 2 * maxstack * sizeof(OP *));
                        if (!grown)
                            goto out;
                        stack = grown;
                        maxstack *= 2;
                    }
                    stack[nstack++] = k;
                }
                // The replacement is a single link, so its siblings are not followed; NULL then
                // ends the inner loop.
                at = in_kids ? &k->op_sibling : NULL;
            }
        }
    }

    {
        // The walk is complete before the first free, because freeing a tree would destroy links
        // the walk still reads. The globals are kept, as successive roots may belong to different
        // subs.
        CV *const oldcv = ZN_compcv;
        PAD *const oldpad = ZN_comppad;
        SV **const oldcur = ZN_curpad;
        for (I32 r = 0; r < ntodo; r++) {
            if (S_opset_has(&held, todo[r]))
                continue;
            if (!S_opset_add(&held, todo[r]))  /* listed twice: freed once */
                break;
            yy_stack_frame f;
            f.value.opval = todo[r];
            f.compiling_cv = todo_cv[r];
            S_free_frame_op(&f);
        }
        ZN_compcv = oldcv;
        ZN_comppad = oldpad;
        ZN_curpad = oldcur;
    }
out:
    free(stack);
    free(todo);
    free(todo_cv);
    free(gone.slot);
    free(seen.slot);
    free(held.slot);
    free(handed.slot);
    // Reached on success and on failure. The values are cleared because their ops are now freed,
    // owned elsewhere or given up, and ending the log closes the action's record.
    for (I32 i = 0; i < nright; i++)
        top[-i].value.opval = NULL;
    Zarn_op_log_end(p);
}

// Save-stack destructor for a parse. After a normal end the stack is already down to its bottom
// frame and nothing is left to do; after a die it frees the logged ops, the lookahead and then the
// frames.
static void S_clear_yystack(void *arg)
{
    parser_state *parser = (parser_state *)arg;
    // A log that is still on means the die came from inside S_action. This must run before the
    // frames are popped, since it reads the right side through parse_top.
    if (parser->action_log && parser->action_log->on)
        S_free_action_ops(parser, parser->parse_top,
                          parser->parse_stack ? parser->reduce_length : 0);
    if (!parser->parse_stack || parser->parse_top == parser->parse_stack)
        return;
    yy_stack_frame *f = parser->parse_top;
    /* the token read ahead of the interrupted action is in no frame */
    if (parser->lookahead_token > 0 && parser->lookahead_token <= YY_MAXUTOK
        && yy_type_tab[token_translate[parser->lookahead_token]] == YY_KIND_OP) {
        CV *const oldcv = ZN_compcv;
        PAD *const oldpad = ZN_comppad;
        SV **const oldcur = ZN_curpad;
        yy_stack_frame la;
        la.value = parser->lookahead_value;
        // The lookahead was read after the top frame was pushed, so that frame's sub stands in for
        // its own. The reference is borrowed and not dropped here.
        la.compiling_cv = f->compiling_cv;
        S_free_frame_op(&la);
        ZN_compcv = oldcv;
        ZN_comppad = oldpad;
        ZN_curpad = oldcur;
        parser->lookahead_value.opval = NULL;
        parser->lookahead_token = YY_NO_LOOKAHEAD;
    }
    /* the interrupted action owns the values of its right side */
    for (I32 i = parser->reduce_length; i > 0 && f > parser->parse_stack; i--, f--) {
        SvREFCNT_dec((SV *)f->compiling_cv);
        f->compiling_cv = NULL;
    }
    for (; f > parser->parse_stack; f--)
        S_pop_frame(f);
    parser->parse_top = parser->parse_stack;
    parser->reduce_length = 0;
}

// Pushes one frame without checking for room, so S_grow_stack must have run in the same round of
// the loop. The frame takes over the value and counts a reference to the compiling sub, if there
// is one.
static void S_push(parser_state *p, I16 state, YYSTYPE value)
{
    yy_stack_frame *f = ++p->parse_top;
    f->automaton_state = state;
    f->value = value;
    f->compiling_cv = ZN_compcv ? (CV *)SvREFCNT_inc_simple((SV *)ZN_compcv) : NULL;
    // Whatever is saved after this point counts as made above the frame and is undone when the
    // frame is popped.
    f->save_index = ZN_savestack_ix;
}

/* The most parser frames a program may stack up.  Every nesting level
 * costs the walks over the op tree processor stack later (context,
 * optimisation, freeing recurse per level), so the bound follows the
 * process's stack size: about 40 bytes of it per frame. */
static I32 S_frame_limit(void)
{
    // Worked out on the first call and kept; zero can mean "not yet", because the result is at
    // least 10000.
    static I32 limit;
    if (!limit) {
        struct rlimit rl;
        // The figure used when the limit cannot be read. 8 MiB is 8388608 bytes, and divided by 40
        // that allows 209715 frames; an unlimited stack is counted as 64 MiB, which gives 1677721.
        uint64_t bytes = 8u << 20;
        if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
            bytes = (uint64_t)rl.rlim_cur;
        else if (getrlimit(RLIMIT_STACK, &rl) == 0)
            bytes = 64u << 20;
        uint64_t frames = bytes / 40;
        // The floor lets ordinary programs parse on a small stack. The ceiling makes the result
        // fit an I32 and leaves room for doubling.
        if (frames < 10000)
            frames = 10000;
        if (frames > 0x0FFFFFFF / 2)
            frames = 0x0FFFFFFF / 2;
        limit = (I32)frames;
    }
    return limit;
}

// Makes room for the one frame a round of the loop can add. A reduction pops its right side before
// it pushes, so it adds at most one frame as well.
static void S_grow_stack(parser_state *p)
{
    const I32 used = (I32)(p->parse_top - p->parse_stack);
    // With a size of 200, used = 197 returns and used = 198 grows, so a slot stays spare after the
    // push.
    if (used + 1 < p->parse_stack_size - 1)
        return;
    // Checked before doubling, so the new size cannot exceed the limit. If the limit is 209715, a
    // size up to 104857 may still double.
    if (p->parse_stack_size > S_frame_limit() / 2)
        Zarn_croak("Program nested too deeply: its blocks, brackets and expressions "
                   "need more than the %d parser frames this process's stack allows",
                   (int)S_frame_limit());
    if (p->parse_stack_size > 0x0FFFFFFF / 2)
        Zarn_croak("%s", ZN_memory_wrap);
    p->parse_stack_size *= 2;
    Renew(p->parse_stack, p->parse_stack_size, yy_stack_frame);
    // Renew may move the array, so the top is rebuilt from its index; other frame pointers taken
    // before this call are stale.
    p->parse_top = p->parse_stack + used;
}

static void S_deprecate_do(void)
{
    Zarn_ck_warner_d(packWARN(WARN_DEPRECATED), "Use of \"do\" to call subroutines is deprecated");
}

static bool S_is_special_block(OP *o)
{
    // The rule for a sub's name passes its op here, and just a string constant can match. The
    // comparison is exact and case-sensitive, so "Begin" is an ordinary name.
    if (!o || o->op_type != OP_CONST)
        return false;
    SV *sv = cSVOPx(o)->op_sv;
    if (!sv || !SvPOK(sv))
        return false;
    const char *n = SvPVX(sv);
    return !strcmp(n, "BEGIN") || !strcmp(n, "END") || !strcmp(n, "INIT")
        || !strcmp(n, "CHECK") || !strcmp(n, "UNITCHECK");
}

// Marks the sub being compiled as one that is not cloned per closure; used for the special blocks
// and for "use".
static void S_mark_unique(void)
{
    CvFLAGS(ZN_compcv) |= CVf_UNIQUE;
    SvFAKE_on((SV *)ZN_compcv);
}

static void S_min_line(parser_state *p, I32 line)
{
    // Lowers the line and does not raise it, so a block over several lines is reported at its
    // start. The value 0xFFFFFFFF set by an empty statement gives way to any smaller line.
    if (p->statement_line > (U32)line)
        p->statement_line = (U32)line;
}

// Both operands are put in scalar context, so this does not suit an operator that can take a list
// on its left.
#define BIN(t, a, b) Zarn_newBINOP((t), 0, Zarn_scalar(a), Zarn_scalar(b))
#define ENTERSUB_LIST(l) Zarn_newUNOP(OP_ENTERSUB, OPf_STACKED, (l))

/* Run the action of rule r; v[1..k] are the right side's values, v[0] is
 * the value below them (read by the mid-rule actions), res the result. */
static void S_action(parser_state *p, int r, YYSTYPE *v, YYSTYPE *res)
{
#define IV_(i) (v[i].ival)
#define OP_(i) (v[i].opval)
#define PV_(i) (v[i].pval)
    // The caller has preset res to $1, or to a zero ival for an empty right side. The values are
    // copies, so an action that frees or links an op need not touch the frame.
    switch (r) {
    case 2:
        Zarn_newPROG(Zarn_block_end(IV_(1), OP_(2)));
        res->ival = 0;
        break;
    case 3: case 7:
        // IV_(2) is what the rule at the block's opening got from Zarn_block_start; giving it to
        // Zarn_block_end closes exactly that scope.
        S_min_line(p, IV_(1));
        res->opval = Zarn_block_end(IV_(2), OP_(3));
        break;
    case 4: res->ival = Zarn_block_start(1); break;
    case 5: res->ival = (I32)Zarn_allocmy("$_", 2, 0); break;
    case 6:
        p->expecting = EXPECT_STATEMENT;
        res->ival = Zarn_block_start(1);
        break;
    case 8: res->ival = Zarn_block_start(0); break;
    case 9: res->opval = NULL; break;
    case 10: res->opval = OP_(1); break;
    case 11:
        res->opval = Zarn_append_list(OP_LINESEQ, OP_(1), OP_(2));
        // Statements are joined one at a time, left to right. The block scope hint is set once two
        // real statements meet; an empty one is NULL and does not count.
        ZN_pad_reset_pending = true;
        if (OP_(1) && OP_(2))
            ZN_hints |= HINT_BLOCK_SCOPE;
        break;
    case 12: case 15: case 18:
        res->opval = Zarn_newSTATEOP(0, PV_(1), OP_(2));
        break;
    case 13: case 14: res->opval = OP_(1); break;
    case 16:
        // A label needs an op to sit on even when its statement is empty, so it gets a null op. A
        // bare semicolon yields no op and resets the statement line.
        if (PV_(1))
            res->opval = Zarn_newSTATEOP(0, PV_(1), Zarn_newOP(OP_NULL, 0));
        else {
            res->opval = NULL;
            p->statement_line = 0xFFFFFFFFu;
        }
        p->expecting = EXPECT_STATEMENT;
        break;
    case 17:
        res->opval = Zarn_newSTATEOP(0, PV_(1), OP_(2));
        p->expecting = EXPECT_STATEMENT;
        break;
    case 19: res->opval = NULL; break;
    case 20: res->opval = OP_(1); break;
    // A trailing condition is evaluated first: "A if B" is built as B and A, and "A unless B" as B
    // or A.
    case 21: res->opval = Zarn_newLOGOP(OP_AND, 0, OP_(3), OP_(1)); break;
    case 22: res->opval = Zarn_newLOGOP(OP_OR, 0, OP_(3), OP_(1)); break;
    case 23: res->opval = Zarn_newLOOPOP(OPf_PARENS, 1, Zarn_scalar(OP_(3)), OP_(1)); break;
    case 24: res->opval = Zarn_newLOOPOP(OPf_PARENS, 1, OP_(3), OP_(1)); break;
    case 25: res->opval = Zarn_newFOROP(0, NULL, (U32)IV_(2), NULL, OP_(3), OP_(1), NULL); break;
    case 26: res->opval = Zarn_newWHENOP(OP_(3), Zarn_scope(OP_(1))); break;
    case 27: res->opval = NULL; break;
    case 28:
        // The flag must be on the block before Zarn_scope looks at it.
        if (OP_(2))
            OP_(2)->op_flags |= OPf_PARENS;
        res->opval = Zarn_scope(OP_(2));
        break;
    case 29:
        // By now the lexer may be many lines further on, so the line kept by the keyword's token
        // is put back for the ops built next. The condition gets a state op of its own, so errors
        // in it name the right line.
        p->statement_line = (U32)IV_(1);
        res->opval = Zarn_newCONDOP(0, Zarn_newSTATEOP(OPf_SPECIAL, NULL, OP_(3)),
                                    Zarn_scope(OP_(5)), OP_(6));
        ZN_hints |= HINT_BLOCK_SCOPE;
        break;
    case 30: case 31:
        p->statement_line = (U32)IV_(1);
        res->opval = Zarn_block_end(IV_(3), Zarn_newCONDOP(0, OP_(4), Zarn_scope(OP_(6)), OP_(7)));
        break;
    case 32:
        res->opval = Zarn_block_end(IV_(3), Zarn_newWHENOP(OP_(4), Zarn_scope(OP_(6))));
        break;
    case 33: res->opval = Zarn_newWHENOP(NULL, Zarn_scope(OP_(2))); break;
    case 34: res->opval = NULL; break;
    case 35: res->opval = Zarn_scope(OP_(2)); break;
    case 36: case 37:
        p->statement_line = (U32)IV_(2);
        res->opval = Zarn_block_end(IV_(4),
            Zarn_newSTATEOP(0, PV_(1),
                Zarn_newWHILEOP(0, 1, NULL, IV_(2), OP_(5), OP_(8), OP_(9), IV_(7))));
        break;
    case 38:
        res->opval = Zarn_block_end(IV_(4),
            Zarn_newFOROP(0, PV_(1), (U32)IV_(2), OP_(5), OP_(7), OP_(9), OP_(10)));
        break;
    case 39:
        res->opval = Zarn_block_end(IV_(5),
            Zarn_newFOROP(0, PV_(1), (U32)IV_(2), Zarn_mod(OP_(3), OP_ENTERLOOP),
                          OP_(6), OP_(8), OP_(9)));
        break;
    case 40:
        res->opval = Zarn_block_end(IV_(4),
            Zarn_newFOROP(0, PV_(1), (U32)IV_(2), NULL, OP_(5), OP_(7), OP_(8)));
        break;
    case 41: {
        p->statement_line = (U32)IV_(2);
        OP *loop = Zarn_newSTATEOP(0, PV_(1),
            Zarn_newWHILEOP(0, 1, NULL, IV_(2), Zarn_scalar(OP_(7)), OP_(12), OP_(10), IV_(9)));
        // The initialiser becomes a statement in front of the loop, inside the same scope. Each
        // state op takes over the label string it is given, so the second one gets a copy; sharing
        // the pointer would free it twice.
        if (OP_(5))
            loop = Zarn_append_elem(OP_LINESEQ,
                Zarn_newSTATEOP(0, PV_(1) ? Zarn_savepv(PV_(1)) : NULL, OP_(5)), loop);
        res->opval = Zarn_block_end(IV_(4), loop);
        break;
    }
    case 42:
        // A bare block is built as a loop without a condition, so loop controls and a continue
        // block work in it.
        res->opval = Zarn_newSTATEOP(0, PV_(1),
            Zarn_newWHILEOP(0, 1, NULL, -1, NULL, OP_(2), OP_(3), 0));
        break;
    case 43:
        p->statement_line = (U32)IV_(2);
        res->opval = Zarn_block_end(IV_(4),
            Zarn_newSTATEOP(0, PV_(1),
                Zarn_newGIVENOP(OP_(6), Zarn_scope(OP_(8)), (PADOFFSET)IV_(5))));
        break;
    case 44:
        // The flag is taken before Zarn_intro_my, which brings the pending variables into view and
        // so uses up the range tested here.
        res->ival = (ZN_min_intro_pending > 0 && ZN_max_intro_pending >= ZN_min_intro_pending);
        Zarn_intro_my();
        break;
    case 45: res->opval = NULL; break;
    case 46: res->opval = OP_(1); break;
    // An empty condition counts as true: the constant 1 is made by the number scanner, so "for
    // (;;)" runs until something leaves it.
    case 47: {
        YYSTYPE one;
        one.opval = NULL;
        (void)Zarn_scan_num("1", &one);
        res->opval = one.opval;
        break;
    }
    case 48: res->opval = OP_(1); break;
    case 49: res->opval = Zarn_invert(Zarn_scalar(OP_(1))); break;
    case 50: case 51: case 52:
        // Variables declared in the expression come into view once it is complete, so in "my $x =
        // $x" the right-hand $x is still the outer one.
        res->opval = OP_(1);
        Zarn_intro_my();
        break;
    case 53: res->pval = NULL; break;
    case 54: res->pval = PV_(1); break;
    case 55: case 56: case 57: case 58: case 59: case 60:
        res->opval = OP_(1);
        break;
    case 61: res->opval = Zarn_newOP(OP_NULL, 0); break;
    case 62: {
        // Zarn_newFORM ends the format's compilation and ZN_compcv moves on, so the format is
        // remembered here for the test that follows.
        CV *fmtcv = ZN_compcv;
        SvREFCNT_inc_simple_void((SV *)ZN_compcv);
        Zarn_newFORM(IV_(2), OP_(3), OP_(4));
        res->opval = NULL;
        // A format inside an ordinary sub is also entered in that sub's pad, with a reference for
        // the pad to own. One whose outer code is unique needs no such entry.
        if (CvOUTSIDE(fmtcv) && !CvUNIQUE(CvOUTSIDE(fmtcv))) {
            SvREFCNT_inc_simple_void((SV *)fmtcv);
            Zarn_pad_add_anon((SV *)fmtcv, OP_NULL);
        }
        break;
    }
    case 63: res->opval = OP_(1); break;
    case 64: res->opval = NULL; break;
    case 65:
        SvREFCNT_inc_simple_void((SV *)ZN_compcv);
        Zarn_newMYSUB(IV_(2), OP_(3), OP_(4), OP_(5), OP_(6));
        res->opval = NULL;
        break;
    case 66:
        SvREFCNT_inc_simple_void((SV *)ZN_compcv);
        Zarn_newATTRSUB(IV_(2), OP_(3), OP_(4), OP_(5), OP_(6));
        res->opval = NULL;
        break;
    case 67: case 68: case 69:
        // Opens a new sub: rule 69 is a format, rule 68 an anonymous sub and rule 67 a named one.
        // The result is the save-stack level that the closing rule passes on.
        res->ival = Zarn_start_subparse(r == 69, r == 68 ? CVf_ANON : 0);
        // If the parse dies before the body ends, unwinding frees the half-built sub. The rules
        // that finish a sub take one more reference first, because this entry drops its own when
        // the scope is left.
        SAVEFREESV((SV *)ZN_compcv);
        break;
    case 70:
        // Done as soon as the name is known, before the body is parsed, so that code nested in the
        // body sees the mark.
        if (S_is_special_block(OP_(1)))
            S_mark_unique();
        res->opval = OP_(1);
        break;
    case 71: case 73: case 75: case 77: res->opval = NULL; break;
    case 72: res->opval = OP_(1); break;
    case 74: case 76: res->opval = OP_(2); break;
    case 78: res->opval = OP_(1); break;
    case 79:
        res->opval = NULL;
        p->expecting = EXPECT_STATEMENT;
        break;
    case 80:
        Zarn_package(OP_(3));
        if (OP_(2))
            Zarn_package_version(OP_(2));
        res->opval = NULL;
        break;
    case 81:
        // A "use" is compiled as a block that runs once, so its sub is marked before the module
        // name and arguments are parsed.
        S_mark_unique();
        res->ival = 0;
        break;
    case 82:
        SvREFCNT_inc_simple_void((SV *)ZN_compcv);
        Zarn_utilize(IV_(1), IV_(2), OP_(4), OP_(5), OP_(6));
        res->opval = NULL;
        break;
    case 83: res->opval = Zarn_newLOGOP(OP_AND, 0, OP_(1), OP_(3)); break;
    case 84: res->opval = Zarn_newLOGOP(IV_(2), 0, OP_(1), OP_(3)); break;
    case 85: res->opval = Zarn_newLOGOP(OP_DOR, 0, OP_(1), OP_(3)); break;
    case 86: res->opval = OP_(1); break;
    case 87: res->opval = OP_(1); break;
    case 88: res->opval = Zarn_append_elem(OP_LIST, OP_(1), OP_(3)); break;
    case 89: res->opval = OP_(1); break;
    case 90:
        // The file handle goes in front of the arguments, where the operator looks for it.
        res->opval = Zarn_convert(IV_(1), OPf_STACKED,
            Zarn_prepend_elem(OP_LIST, Zarn_newGVREF(IV_(1), OP_(2)), OP_(3)));
        break;
    case 91:
        res->opval = Zarn_convert(IV_(1), OPf_STACKED,
            Zarn_prepend_elem(OP_LIST, Zarn_newGVREF(IV_(1), OP_(3)), OP_(4)));
        break;
    case 92:
        // The call's list is the invocant, the arguments, then the method op. For $o->m(1, 2) that
        // is $o, 1, 2, m; the indirect form builds the same order from other positions.
        res->opval = Zarn_convert(OP_ENTERSUB, OPf_STACKED,
            Zarn_append_elem(OP_LIST, Zarn_prepend_elem(OP_LIST, Zarn_scalar(OP_(1)), OP_(5)),
                             Zarn_newUNOP(OP_METHOD, 0, OP_(3))));
        break;
    case 93:
        res->opval = Zarn_convert(OP_ENTERSUB, OPf_STACKED,
            Zarn_append_elem(OP_LIST, Zarn_scalar(OP_(1)), Zarn_newUNOP(OP_METHOD, 0, OP_(3))));
        break;
    case 94:
        res->opval = Zarn_convert(OP_ENTERSUB, OPf_STACKED,
            Zarn_append_elem(OP_LIST, Zarn_prepend_elem(OP_LIST, OP_(2), OP_(3)),
                             Zarn_newUNOP(OP_METHOD, 0, OP_(1))));
        break;
    case 95:
        res->opval = Zarn_convert(OP_ENTERSUB, OPf_STACKED,
            Zarn_append_elem(OP_LIST, Zarn_prepend_elem(OP_LIST, OP_(2), OP_(4)),
                             Zarn_newUNOP(OP_METHOD, 0, OP_(1))));
        break;
    case 96: res->opval = Zarn_convert(IV_(1), 0, OP_(2)); break;
    case 97: res->opval = Zarn_convert(IV_(1), 0, OP_(3)); break;
    case 98:
        /* mid-rule: v[-1] is start_anon_sub, v[0] the scoped_block */
        SvREFCNT_inc_simple_void((SV *)ZN_compcv);
        // The body's op passes to the new sub. Zarn_yyparse clears the block's frame after this
        // action, so that popping it later does not free the op again.
        res->opval = Zarn_newANONATTRSUB(v[-1].ival, NULL, NULL, v[0].opval);
        break;
    case 99:
        // The block that was turned into an anonymous sub goes first, the other arguments follow,
        // and the called sub is last.
        res->opval = ENTERSUB_LIST(Zarn_append_elem(OP_LIST,
            Zarn_prepend_elem(OP_LIST, OP_(4), OP_(5)), OP_(1)));
        break;
    case 100: case 101: res->opval = OP_(1); break;
    case 102:
        res->opval = Zarn_newBINOP(OP_GELEM, 0, OP_(1), Zarn_scalar(OP_(3)));
        // The closing brace ends a term, so an operator must come next: a slash after it is a
        // division, not the start of a pattern.
        p->expecting = EXPECT_OPERATOR;
        break;
    case 103:
        res->opval = Zarn_newBINOP(OP_AELEM, 0, Zarn_oopsAV(OP_(1)), Zarn_scalar(OP_(3)));
        break;
    case 104:
        // The left side holds a reference, so it is wrapped in an array dereference before it is
        // indexed; rule 103 has the array itself.
        res->opval = Zarn_newBINOP(OP_AELEM, 0, Zarn_doref(Zarn_newAVREF(OP_(1)), OP_RV2AV, true),
                                   Zarn_scalar(OP_(4)));
        break;
    case 105:
        res->opval = Zarn_newBINOP(OP_AELEM, 0, Zarn_doref(Zarn_newAVREF(OP_(1)), OP_RV2AV, true),
                                   Zarn_scalar(OP_(3)));
        break;
    case 106:
        res->opval = Zarn_newBINOP(OP_HELEM, 0, Zarn_oopsHV(OP_(1)), Zarn_jmaybe(OP_(3)));
        p->expecting = EXPECT_OPERATOR;
        break;
    case 107:
        res->opval = Zarn_newBINOP(OP_HELEM, 0, Zarn_doref(Zarn_newHVREF(OP_(1)), OP_RV2HV, true),
                                   Zarn_jmaybe(OP_(4)));
        p->expecting = EXPECT_OPERATOR;
        break;
    case 108:
        res->opval = Zarn_newBINOP(OP_HELEM, 0, Zarn_doref(Zarn_newHVREF(OP_(1)), OP_RV2HV, true),
                                   Zarn_jmaybe(OP_(3)));
        p->expecting = EXPECT_OPERATOR;
        break;
    case 109: case 112:
        res->opval = ENTERSUB_LIST(Zarn_newCVREF(0, Zarn_scalar(OP_(1))));
        break;
    case 110:
        // The code reference is appended after the arguments, the order the call op expects
        // throughout these rules.
        res->opval = ENTERSUB_LIST(Zarn_append_elem(OP_LIST, OP_(4),
                                                    Zarn_newCVREF(0, Zarn_scalar(OP_(1)))));
        break;
    case 111:
        res->opval = ENTERSUB_LIST(Zarn_append_elem(OP_LIST, OP_(3),
                                                    Zarn_newCVREF(0, Zarn_scalar(OP_(1)))));
        break;
    case 113: res->opval = Zarn_newSLICEOP(0, OP_(5), OP_(2)); break;
    case 114: res->opval = Zarn_newSLICEOP(0, OP_(4), NULL); break;
    case 115: res->opval = Zarn_newASSIGNOP(OPf_STACKED, OP_(1), IV_(2), OP_(3)); break;
    case 116: case 118: case 119: case 120: case 121: case 122: case 123:
        res->opval = BIN(IV_(2), OP_(1), OP_(3));
        break;
    case 117:
        // Repetition keeps a list on its left, so (1, 2) x 3 can repeat the whole list; the other
        // operators force a scalar.
        res->opval = Zarn_newBINOP(IV_(2), 0, IV_(2) == OP_REPEAT ? OP_(1) : Zarn_scalar(OP_(1)),
                                   Zarn_scalar(OP_(3)));
        break;
    case 124: res->opval = Zarn_newRANGE(IV_(2), Zarn_scalar(OP_(1)), Zarn_scalar(OP_(3))); break;
    case 125: res->opval = Zarn_newLOGOP(OP_AND, 0, OP_(1), OP_(3)); break;
    case 126: res->opval = Zarn_newLOGOP(OP_OR, 0, OP_(1), OP_(3)); break;
    case 127: res->opval = Zarn_newLOGOP(OP_DOR, 0, OP_(1), OP_(3)); break;
    case 128: res->opval = Zarn_bind_match(IV_(2), OP_(1), OP_(3)); break;
    case 129: res->opval = Zarn_newUNOP(OP_NEGATE, 0, Zarn_scalar(OP_(2))); break;
    case 130: res->opval = OP_(2); break;
    case 131: res->opval = Zarn_newUNOP(OP_NOT, 0, Zarn_scalar(OP_(2))); break;
    case 132: res->opval = Zarn_newUNOP(OP_COMPLEMENT, 0, Zarn_scalar(OP_(2))); break;
    case 133:
        // The operand is marked as modified before the op is built, which is also where something
        // that cannot be assigned to is reported.
        res->opval = Zarn_newUNOP(OP_POSTINC, 0, Zarn_mod(Zarn_scalar(OP_(1)), OP_POSTINC));
        break;
    case 134:
        res->opval = Zarn_newUNOP(OP_POSTDEC, 0, Zarn_mod(Zarn_scalar(OP_(1)), OP_POSTDEC));
        break;
    case 135:
        res->opval = Zarn_newUNOP(OP_PREINC, 0, Zarn_mod(Zarn_scalar(OP_(2)), OP_PREINC));
        break;
    case 136:
        res->opval = Zarn_newUNOP(OP_PREDEC, 0, Zarn_mod(Zarn_scalar(OP_(2)), OP_PREDEC));
        break;
    case 137: res->opval = Zarn_newANONLIST(OP_(2)); break;
    case 138: res->opval = Zarn_newANONLIST(NULL); break;
    case 139: res->opval = Zarn_newANONHASH(OP_(2)); break;
    case 140: res->opval = Zarn_newANONHASH(NULL); break;
    case 141:
        SvREFCNT_inc_simple_void((SV *)ZN_compcv);
        res->opval = Zarn_newANONATTRSUB(IV_(2), OP_(3), OP_(4), OP_(5));
        break;
    case 142: res->opval = Zarn_dofile(OP_(2), IV_(1)); break;
    case 143: res->opval = Zarn_newUNOP(OP_NULL, OPf_SPECIAL, Zarn_scope(OP_(2))); break;
    case 144:
        res->opval = Zarn_newUNOP(OP_ENTERSUB, OPf_SPECIAL | OPf_STACKED,
            Zarn_prepend_elem(OP_LIST,
                Zarn_scalar(Zarn_newCVREF(OPpENTERSUB_AMPER << 8, Zarn_scalar(OP_(2)))), NULL));
        S_deprecate_do();
        break;
    case 145:
        res->opval = Zarn_newUNOP(OP_ENTERSUB, OPf_SPECIAL | OPf_STACKED,
            Zarn_append_elem(OP_LIST, OP_(4),
                Zarn_scalar(Zarn_newCVREF(OPpENTERSUB_AMPER << 8, Zarn_scalar(OP_(2))))));
        S_deprecate_do();
        break;
    case 146:
        res->opval = Zarn_newUNOP(OP_ENTERSUB, OPf_SPECIAL | OPf_STACKED,
            Zarn_prepend_elem(OP_LIST, Zarn_scalar(Zarn_newCVREF(0, Zarn_scalar(OP_(2)))), NULL));
        S_deprecate_do();
        break;
    case 147:
        res->opval = Zarn_newUNOP(OP_ENTERSUB, OPf_SPECIAL | OPf_STACKED,
            Zarn_prepend_elem(OP_LIST, OP_(4), Zarn_scalar(Zarn_newCVREF(0, Zarn_scalar(OP_(2))))));
        S_deprecate_do();
        break;
    case 148: case 149: case 150: case 151: case 154: case 158: case 159: case 160:
    case 161: case 163: case 166: case 187: case 188: case 190:
        res->opval = OP_(1);
        break;
    case 152: res->opval = Zarn_newCONDOP(0, OP_(1), OP_(3), OP_(5)); break;
    case 153: res->opval = Zarn_newUNOP(OP_REFGEN, 0, Zarn_mod(OP_(2), OP_REFGEN)); break;
    case 155: res->opval = Zarn_localize(OP_(2), IV_(1)); break;
    case 156: res->opval = Zarn_sawparens(OP_(2)); break;
    case 157: res->opval = Zarn_sawparens(Zarn_newNULLLIST()); break;
    case 162:
        res->opval = Zarn_newUNOP(OP_AV2ARYLEN, 0, Zarn_doref(OP_(1), OP_AV2ARYLEN, true));
        break;
    case 164:
        // A slice's operands are a mark, the subscripts and then the aggregate. The mark is put on
        // last, but at the front.
        res->opval = Zarn_prepend_elem(OP_ASLICE, Zarn_newOP(OP_PUSHMARK, 0),
            Zarn_newLISTOP(OP_ASLICE, 0, Zarn_list(OP_(3)), Zarn_doref(OP_(1), OP_ASLICE, true)));
        break;
    case 165:
        res->opval = Zarn_prepend_elem(OP_HSLICE, Zarn_newOP(OP_PUSHMARK, 0),
            Zarn_newLISTOP(OP_HSLICE, 0, Zarn_list(OP_(3)),
                           Zarn_doref(Zarn_oopsHV(OP_(1)), OP_HSLICE, true)));
        p->expecting = EXPECT_OPERATOR;
        break;
    // The one call form built without OPf_STACKED: "&f" with no brackets passes on the caller's
    // own argument array, while "&f()" passes an empty list.
    case 167: res->opval = Zarn_newUNOP(OP_ENTERSUB, 0, Zarn_scalar(OP_(1))); break;
    case 168: res->opval = ENTERSUB_LIST(Zarn_scalar(OP_(1))); break;
    case 169:
        res->opval = ENTERSUB_LIST(Zarn_append_elem(OP_LIST, OP_(3), Zarn_scalar(OP_(1))));
        break;
    case 170:
        res->opval = ENTERSUB_LIST(Zarn_append_elem(OP_LIST, OP_(3), Zarn_scalar(OP_(2))));
        break;
    case 171:
        // A loop control without a label is flagged special. The hint makes the enclosing block
        // keep a real scope, which the jump needs to unwind to.
        res->opval = Zarn_newOP(IV_(1), OPf_SPECIAL);
        ZN_hints |= HINT_BLOCK_SCOPE;
        break;
    case 172: res->opval = Zarn_newLOOPEX(IV_(1), OP_(2)); break;
    case 173: res->opval = Zarn_newUNOP(OP_NOT, 0, Zarn_scalar(OP_(2))); break;
    case 174: res->opval = Zarn_newOP(IV_(1), 0); break;
    case 175: case 176: res->opval = Zarn_newUNOP(IV_(1), 0, OP_(2)); break;
    case 177: res->opval = Zarn_newOP(OP_REQUIRE, IV_(1) ? OPf_SPECIAL : 0); break;
    case 178: res->opval = Zarn_newUNOP(OP_REQUIRE, IV_(1) ? OPf_SPECIAL : 0, OP_(2)); break;
    case 179: case 183: res->opval = ENTERSUB_LIST(Zarn_scalar(OP_(1))); break;
    case 180:
        res->opval = ENTERSUB_LIST(Zarn_append_elem(OP_LIST, OP_(2), Zarn_scalar(OP_(1))));
        break;
    case 181: case 182: res->opval = Zarn_newOP(IV_(1), 0); break;
    case 184:
        // "not()" has no operand, so it is built as the negation of 0, which is true. Other
        // functions called with empty brackets are flagged special, to tell them from a call
        // without brackets.
        if (IV_(1) == OP_NOT)
            res->opval = Zarn_newUNOP(OP_NOT, 0, Zarn_newSVOP(OP_CONST, 0, Zarn_newSViv(0)));
        else
            res->opval = Zarn_newOP(IV_(1), OPf_SPECIAL);
        break;
    case 185: res->opval = Zarn_newUNOP(IV_(1), 0, OP_(3)); break;
    case 186: res->opval = Zarn_pmruntime(OP_(1), OP_(3), 1); break;
    case 189:
        // The "..." statement compiles to a die, so it fails when it is run and not when it is
        // parsed.
        res->opval = Zarn_newLISTOP(OP_DIE, 0, Zarn_newOP(OP_PUSHMARK, 0),
                                    Zarn_newSVOP(OP_CONST, 0, newSVpvs("Unimplemented")));
        break;
    case 191: res->opval = Zarn_my_attrs(OP_(2), OP_(3)); break;
    case 192: res->opval = Zarn_localize(OP_(2), IV_(1)); break;
    case 193: res->opval = Zarn_sawparens(OP_(2)); break;
    case 194: res->opval = Zarn_sawparens(Zarn_newNULLLIST()); break;
    case 195: case 196: case 197: res->opval = OP_(1); break;
    case 198: case 200: res->opval = NULL; break;
    case 199: case 201: case 202: res->opval = OP_(1); break;
    case 203:
        // The declaration is complete, so the lexer must stop treating the names it reads as being
        // declared.
        p->declarator = 0;
        res->opval = Zarn_my_attrs(OP_(1), NULL);
        break;
    case 204: res->opval = Zarn_newCVREF(IV_(1), OP_(2)); break;
    case 205: res->opval = Zarn_newSVREF(OP_(2)); break;
    case 206: case 208: res->opval = Zarn_newAVREF(OP_(2)); break;
    case 207: res->opval = Zarn_newHVREF(OP_(2)); break;
    case 209: res->opval = Zarn_newGVREF(0, OP_(2)); break;
    case 210: case 211: res->opval = Zarn_scalar(OP_(1)); break;
    case 212: res->opval = Zarn_scope(OP_(1)); break;
    case 213: res->opval = OP_(1); break;
    default:
        break;
    }
#undef IV_
#undef OP_
#undef PV_
}

// Parses until the grammar accepts or recovery fails, returning 0 or 1. A return of 0 can follow
// errors that were recovered from, so the caller must also look at the error count.
int Zarn_yyparse(void)
{
    parser_state *const p = PS;
    int result;
    Zarn_push_scope();
    // Registered inside the new scope and ahead of any push, so it runs after the saves made by
    // the frames have been undone.
    SAVEDESTRUCTOR_X(S_clear_yystack, p);

    for (;;) {
        p->reduce_length = 0;
        S_grow_stack(p);
        const int s = p->parse_top->automaton_state;
        int n = action_base[s];
        int rule;
        // Such a state has one possible reduction whatever comes next. Reducing without reading a
        // token matters, because the action may change how the lexer reads it.
        if (n == YY_PACT_NINF)
            goto default_action;
        if (p->lookahead_token == YY_NO_LOOKAHEAD)
            p->lookahead_token = Zarn_yylex();
        {
            int sym;
            if (p->lookahead_token <= 0) {
                p->lookahead_token = 0;
                sym = 0;
            } else
                sym = p->lookahead_token <= YY_MAXUTOK ? token_translate[p->lookahead_token]
                                                       : YY_SYM_UNDEF;
            n += sym;
            // The rows of the table overlap, so a slot counts only if action_check names this
            // symbol; otherwise it belongs to another row and the default applies.
            if (n < 0 || n > YY_LAST || action_check[n] != sym)
                goto default_action;
            const int a = action_table[n];
            if (a == 0 || a == YY_TABLE_NINF)
                goto error_handling;
            // The sign selects the move: -58 reduces by rule 58, a positive number is the state to
            // shift to, and zero or YY_TABLE_NINF is an error.
            if (a < 0) {
                rule = -a;
                goto reduce;
            }
            if (a == YY_FINAL)
                goto accept;
            // End of input is not consumed, so the lexer is not called again past it. For other
            // tokens the value now belongs to the new frame.
            if (sym != 0)
                p->lookahead_token = YY_NO_LOOKAHEAD;
            S_push(p, (I16)a, p->lookahead_value);
            if (p->error_shifts_left)
                p->error_shifts_left--;
            continue;
        }
    default_action:
        rule = default_reduction[s];
        // Rule 0 means that the state has no default, so the token cannot be accepted here.
        if (!rule)
            goto error_handling;
    reduce: {
            const int k = rule_length[rule];
            // Set before the action runs: if it dies, the destructor knows how many top frames
            // belong to it.
            p->reduce_length = k;
            // For k = 3 this is two below the top. For k = 0 it is one above the top, so base - 1
            // is the top frame itself.
            yy_stack_frame *base = p->parse_top - k + 1;   /* frame of $1 */
            YYSTYPE v[16];
            /* v[0] is the frame below the right side: mid-rule actions
             * read their rule's earlier symbols through it */
            v[0] = (base - 1)->value;
            YYSTYPE *vv = v;
            YYSTYPE midv[3];
            for (int i = 0; i < k; i++)
                v[i + 1] = base[i].value;
            // This action reads two symbols back. They are copied side by side and vv points at
            // the second, so that v[-1] in S_action is a valid element.
            if (rule == 98) {
                midv[0] = (base - 2)->value;
                midv[1] = (base - 1)->value;
                vv = midv + 1;
            }
            YYSTYPE res;
            res.ival = 0;
            if (k)
                res = v[1];
            // From here until the log ends, ops built, freed or handed on are recorded. An action
            // that dies leaves the log on, which is how S_clear_yystack recognises it.
            Zarn_op_log_begin();
            S_action(p, rule, vv, &res);
            Zarn_op_log_end(p);
            if (rule == 98)         /* the block now belongs to the sub */
                (base - 1)->value.opval = NULL;
            // The frames keep their subs until the action has finished, since the cleanup after a
            // die needs them.
            for (int i = 0; i < k; i++) {
                SvREFCNT_dec((SV *)base[i].compiling_cv);
                base[i].compiling_cv = NULL;
            }
            p->reduce_length = 0;
            p->parse_top = base - 1;
            const int lhs = rule_lhs[rule];
            const int below = p->parse_top->automaton_state;
            // The goto table is packed by nonterminal, with the uncovered state as the index
            // within its row. If the check fails, the nonterminal's default state is used.
            int g = goto_base[lhs - YY_NTOKENS] + below;
            const int state = (g >= 0 && g <= YY_LAST && action_check[g] == below)
                ? action_table[g] : default_goto[lhs - YY_NTOKENS];
            S_push(p, (I16)state, res);
            continue;
        }
    error_handling:
        // A nonzero count means recovery from an earlier error is still under way, so follow-on
        // errors are not reported until three tokens have been shifted.
        if (p->error_shifts_left == 0)
            Zarn_yyerror("syntax error");
        // Still 3 means that nothing was shifted since the last recovery, so the same token failed
        // again. Dropping it guarantees progress; at end of input there is nothing to drop and the
        // parse gives up.
        if (p->error_shifts_left == 3) {
            if (p->lookahead_token == 0)
                goto give_up;
            S_drop_lookahead(p);
            p->lookahead_token = YY_NO_LOOKAHEAD;
        }
        p->error_shifts_left = 3;
        for (;;) {
            const int ts = p->parse_top->automaton_state;
            // Looks for a state that can shift the error symbol, discarding frames until one is
            // found. The lookahead stays, and the new state tries it in the next round.
            if (action_base[ts] != YY_PACT_NINF) {
                const int m = action_base[ts] + YY_SYM_ERROR;
                if (m >= 0 && m <= YY_LAST && action_check[m] == YY_SYM_ERROR
                    && action_table[m] > 0) {
                    const int target = action_table[m];
                    if (target == YY_FINAL)
                        goto accept;
                    S_push(p, (I16)target, p->lookahead_value);
                    break;
                }
            }
            if (p->parse_top == p->parse_stack) {
                /* nothing takes the error: the lookahead goes too */
                S_drop_lookahead(p);
                p->lookahead_token = YY_NO_LOOKAHEAD;
                result = 1;
                goto done;
            }
            S_discard_frame(p, p->parse_top);
            p->parse_top--;
        }
        continue;
    }

give_up:
    // Frames are popped from the top down, so saves are undone in the reverse order of their
    // making.
    while (p->parse_top > p->parse_stack) {
        S_pop_frame(p->parse_top);
        p->parse_top--;
    }
    result = 1;
    goto done;
accept:
    while (p->parse_top > p->parse_stack) {
        // Only the references to the subs are left to drop: the program's op was already passed on
        // by the action of rule 2.
        SvREFCNT_dec((SV *)p->parse_top->compiling_cv);
        p->parse_top->compiling_cv = NULL;
        p->parse_top--;
    }
    result = 0;
done:
    // Leaving the scope runs S_clear_yystack, which finds the stack down to its bottom frame on
    // all three ways here. The result is kept in a local until then.
    Zarn_pop_scope();
    return result;
}

ZN_END_EXTERN_C
