/* op.cpp: op construction, list building, dereference constructors, op
 * freeing, execution-order linking and the main-road check routines.
 *
 * Ops are built bottom-up: each constructor ends with the op-mask test
 * and the type's check routine, and the unary, binary and list
 * constructors then try constant folding.  Execution order is linked
 * lazily once a unit is complete.
 */
#include "zarn.h"
#include "op_int.h"

// Builds, rewrites and frees the op trees of the compiler. A parent reaches its kids through
// op_first and the op_sibling chain, and a constructor can hand back another op than the one it
// allocated, because check routines may replace it, so callers must go on with the returned
// pointer. Records are born in Zarn_op_alloc_bytes and leave through Zarn_op_release; while the
// parser's action log is on, both note the address there, and released memory stays put until the
// log is committed or ended. The field op_targ changes meaning: pad slot, owner count on a
// refcounted root, or former type once an op is nulled, and the freeing code depends on telling
// these apart. Zarn_linklist finally threads op_next through the tree, where a set op_next means
// "already linked".
ZN_START_EXTERN_C

/* the program's and the current eval's trees, the op mask, the last
 * successful match */
GV *ZN_defgv;
HV *ZN_debstash;
HV *ZN_curstash;
CV *ZN_main_cv;
OP *ZN_main_root;
OP *ZN_main_start;
OP *ZN_eval_root;
OP *ZN_eval_start;
// Indexed by op type; a nonzero entry makes S_checkop refuse that type. NULL means that no type is
// masked.
char *ZN_op_mask;
PMOP *ZN_curpm;
// If set, called by S_op_free_start for an op about to go, while its kids are still attached.
opfree_hook_t ZN_opfreehook;

I32 ZN_modcount;
U32 ZN_generation;

OP *Zarn_fold_constants(OP *o);

/* ---- allocation ---- */

static op_action_log *S_running_log(void)
{
    // A log that is paused, committed or ended counts as absent, so ops made or released meanwhile
    // go unrecorded and releases free at once.
    op_action_log *const l = ZN_parser ? ZN_parser->action_log : NULL;
    return l && l->on ? l : NULL;
}

/* Appends to a log list; a list that cannot grow ends the logging of the
 * action, which then leaks on a die rather than guessing. */
static bool S_log_push(op_action_log *l, OP ***list, I32 *n, I32 *max, OP *o)
{
    // Capacity goes 0, 32, 64, 128 and so on. When realloc fails the old block is still valid and
    // stays in the log; the commit then resets the counts and frees the records kept back, so the
    // caller must not go on using indexes into the list.
    if (*n == *max) {
        const I32 want = *max ? *max * 2 : 32;
        OP **const grown = (OP **)realloc(*list, (size_t)want * sizeof(OP *));
        if (!grown) {
            Zarn_op_log_commit();
            return false;
        }
        *list = grown;
        *max = want;
    }
    (*list)[(*n)++] = o;
    (void)l;
    return true;
}

/* Op records come from the C allocator one by one; running out is
 * treated like the safe allocator running out. */
void *Zarn_op_alloc_bytes(size_t size)
{
    // The zeroed memory matters: constructors leave op_sibling, op_targ and often op_next unset
    // and count on their being null or 0.
    void *const p = calloc(1, size);
    if (!p)
        Zarn_croak_no_mem();
    // A failed push needs no handling here, since S_log_push has then switched the log off and the
    // new op is simply unlogged.
    if (op_action_log *const l = S_running_log())
        S_log_push(l, &l->born, &l->nborn, &l->maxborn, (OP *)p);
    return p;
}
#define NewOp(type) ((type *)Zarn_op_alloc_bytes(sizeof(type)))

/* The record of an op already cleared. */
void Zarn_op_release(OP *o)
{
    // While an action is logged the record is parked in the gone list instead of freed. Its
    // address, which may also stand in the born list, thus stays valid and cannot be given out
    // again by calloc. If the push fails, the commit inside it has not seen this record, so the
    // free below is the one release it gets.
    if (op_action_log *const l = S_running_log())
        if (S_log_push(l, &l->gone, &l->ngone, &l->maxgone, o))
            return;
    free(o);
}

static void S_log_drop_gone(op_action_log *l)
{
    for (I32 i = 0; i < l->ngone; i++)
        free(l->gone[i]);
    // Resetting the count keeps a later commit or end from freeing the same records again; the
    // array itself is kept for reuse.
    l->ngone = 0;
}

/* The whole tree (kids, a substitution's replacement) goes to a nested
 * parse: what the action's unwinding must leave alone.  A list that
 * cannot grow gives up the logging (a leak on a die, never a double
 * free). */
void Zarn_op_log_hand_over(OP *o)
{
    op_action_log *const l = S_running_log();
    if (!l || !o)
        return;
    // The handed list doubles as the work queue of the walk. For a root with kids a and b it
    // starts as [root], grows to [root, a, b], and then the kids of a and b are added behind them,
    // until the index catches up with the count. Access goes by index because a push may move the
    // array.
    const I32 first = l->nhanded;
    if (!S_log_push(l, &l->handed, &l->nhanded, &l->maxhanded, o))
        return;
    for (I32 i = first; i < l->nhanded; i++) {
        OP *const t = l->handed[i];
        if (t->op_flags & OPf_KIDS)
            for (OP *k = cUNOPx(t)->op_first; k; k = k->op_sibling)
                if (!S_log_push(l, &l->handed, &l->nhanded, &l->maxhanded, k))
                    return;
        // The replacement tree hangs off op_pmreplroot and not off the kid chain, so the loop over
        // the siblings would miss it.
        if (t->op_type == OP_SUBST && cPMOPx(t)->op_pmreplroot)
            if (!S_log_push(l, &l->handed, &l->nhanded, &l->maxhanded,
                            cPMOPx(t)->op_pmreplroot))
                return;
    }
}

/* A nested parse starts: its ops are in its own record, and the running
 * action of p, which waits for it, logs nothing till it ends. */
bool Zarn_op_log_pause(parser_state *p)
{
    // Returns true only if this call did the pausing. A log that was absent or already off is left
    // as it is.
    op_action_log *const l = p ? p->action_log : NULL;
    if (!l || !l->on)
        return false;
    l->on = false;
    l->paused = true;
    return true;
}

/* The nested parse is over (or unwound by a die): p's action logs again,
 * with what it built and freed before, unless that action has ended
 * meanwhile (then the lexer's ops must never look like the action's). */
void Zarn_op_log_resume(parser_state *p)
{
    op_action_log *const l = p ? p->action_log : NULL;
    // The paused flag tells "waiting for a nested parse" from "finished": Zarn_op_log_end and
    // Zarn_op_log_begin clear it, and after that a late resume does nothing.
    if (l && l->paused) {
        l->paused = false;
        l->on = true;
    }
}

void Zarn_op_log_begin(void)
{
    // Needs a current parser. The previous action must have been ended first: the gone count is
    // reset without freeing what it covers, and the cv field is overwritten without dropping its
    // reference.
    parser_state *const p = ZN_parser;
    if (!p->action_log) {
        p->action_log = (op_action_log *)calloc(1, sizeof(op_action_log));
        if (!p->action_log)
            return;             /* unlogged: a die leaks */
    }
    op_action_log *const l = p->action_log;
    l->nborn = 0;
    l->ngone = 0;
    l->nhanded = 0;
    l->paused = false;
    // The log holds its own count on the sub being compiled, so that it outlives the action;
    // Zarn_op_log_end gives the count back.
    l->cv = ZN_compcv ? (CV *)SvREFCNT_inc_simple((SV *)ZN_compcv) : NULL;
    l->on = true;
}

/* The action's ops now have an owner (the end of the action, or a code
 * value given its root, after which the action may run code). */
void Zarn_op_log_commit(void)
{
    // Does nothing on a paused log, because S_running_log reports that as absent. The reference in
    // the cv field survives a commit and waits for Zarn_op_log_end.
    op_action_log *const l = S_running_log();
    if (!l)
        return;
    l->on = false;
    l->paused = false;
    l->nborn = 0;
    l->nhanded = 0;
    S_log_drop_gone(l);
}

void Zarn_op_log_end(parser_state *p)
{
    // Unlike the commit, this takes the parser as an argument and works on a log that is paused or
    // already committed, so the cv reference is dropped in those cases too.
    op_action_log *const l = p ? p->action_log : NULL;
    if (!l)
        return;
    l->on = false;
    l->paused = false;
    l->nborn = 0;
    l->nhanded = 0;
    S_log_drop_gone(l);
    // The field is emptied before the count is dropped: freeing the sub can free ops, and by then
    // the log must be off and hold no stale pointer.
    CV *const cv = l->cv;
    l->cv = NULL;
    SvREFCNT_dec((SV *)cv);
}

static OP *S_checkop(I32 type, OP *o)
{
    // The tree is freed before the croak, as nobody else would own it afterwards. The result of
    // the check routine may be an op of another type, or o may be gone altogether, as in
    // Zarn_ck_sassign.
    if (ZN_op_mask && ZN_op_mask[type]) {
        Zarn_op_free(o);
        Zarn_croak("'%s' trapped by operation mask", ZN_op_desc[type]);
    }
    return ZN_check[type](o);
}
#define CHECKOP(type, o) S_checkop((type), (OP *)(o))

static void S_op_settype(OP *o, I32 type)
{
    // The two fields must change together, since op_ppaddr is the function run for the op. No
    // check routine is called here.
    o->op_type = (U16)type;
    o->op_ppaddr = ZN_ppaddr[type];
}

/* ---- generic constructors ---- */

OP *Zarn_newOP(I32 type, I32 flags)
{
    OP *const o = NewOp(OP);
    S_op_settype(o, type);
    // The flags argument carries two bytes: the low one goes to op_flags, the next one to
    // op_private. So 0x0140 gives op_flags 0x40 and op_private 0x01.
    o->op_flags = (U8)flags;
    // A leaf is its own start in execution order, so it points at itself until the parent's
    // linking redirects it.
    o->op_next = o;
    o->op_private = (U8)(0 | (flags >> 8));
    if (ZN_opargs[type] & OA_RETSCALAR)
        Zarn_scalar(o);
    if (ZN_opargs[type] & OA_TARGET)
        o->op_targ = Zarn_pad_alloc(type, SVs_PADTMP);
    return CHECKOP(type, o);
}

static OP *S_force_list(OP *o)
{
    // Gives an op that needs a mark its pushmark. The list op is nulled but stays in the tree with
    // its kids, so the pushmark still runs first; a null o yields a list with nothing but the
    // pushmark.
    if (!o || o->op_type != OP_LIST)
        o = Zarn_newLISTOP(OP_LIST, 0, o, NULL);
    Zarn_op_null(o);
    return o;
}

OP *Zarn_newUNOP(I32 type, I32 flags, OP *first)
{
    // A missing operand becomes a stub, so op_first is not null for the check routines that read
    // it straight away.
    if (!first)
        first = Zarn_newOP(OP_STUB, 0);
    if (ZN_opargs[type] & OA_MARK)
        first = S_force_list(first);

    UNOP *unop = NewOp(UNOP);
    S_op_settype((OP *)unop, type);
    unop->op_first = first;
    unop->op_flags = (U8)(flags | OPf_KIDS);
    // The low bits of op_private start out as the number of operands, here 1; the second byte of
    // flags is merged in.
    unop->op_private = (U8)(1 | (flags >> 8));
    OP *const o = CHECKOP(type, unop);
    // A set op_next means the check routine returned something already linked or a leaf, and
    // folding is skipped.
    if (o->op_next)
        return o;
    return Zarn_fold_constants(o);
}

OP *Zarn_newBINOP(I32 type, I32 flags, OP *first, OP *last)
{
    BINOP *binop = NewOp(BINOP);
    if (!first)
        first = Zarn_newOP(OP_NULL, 0);
    S_op_settype((OP *)binop, type);
    binop->op_first = first;
    binop->op_flags = (U8)(flags | OPf_KIDS);
    // With one operand, first serves as last too and the count in op_private is 1. With two, they
    // are chained as siblings and the count is 2.
    if (!last) {
        last = first;
        binop->op_private = (U8)(1 | (flags >> 8));
    } else {
        binop->op_private = (U8)(2 | (flags >> 8));
        first->op_sibling = last;
    }
    binop->op_last = last;
    OP *const o = CHECKOP(type, binop);
    // The check routine may have returned an op that is no BINOP at all, for example the right
    // side of an assignment, so op_last must not be touched unless the type is still the requested
    // one.
    if (o->op_next || o->op_type != (U16)type)
        return o;
    // Read again from the chain, because the check routine may have swapped the second operand for
    // another op.
    cBINOPx(o)->op_last = cBINOPx(o)->op_first->op_sibling;
    return Zarn_fold_constants(o);
}

OP *Zarn_newLISTOP(I32 type, I32 flags, OP *first, OP *last)
{
    LISTOP *const listop = NewOp(LISTOP);
    S_op_settype((OP *)listop, type);
    if (first || last)
        flags |= OPf_KIDS;
    listop->op_flags = (U8)flags;

    // One operand alone serves as both ends of the chain; two are linked as siblings; with none,
    // both ends stay null.
    if (!last && first)
        last = first;
    else if (!first && last)
        first = last;
    else if (first)
        first->op_sibling = last;
    listop->op_first = first;
    listop->op_last = last;
    // An OP_LIST starts with a pushmark: operands a and b give pushmark, a, b. An empty one has
    // the pushmark as both first and last kid, which Zarn_prepend_elem relies on.
    if (type == OP_LIST) {
        OP *const pushop = Zarn_newOP(OP_PUSHMARK, 0);
        pushop->op_sibling = first;
        listop->op_first = pushop;
        listop->op_flags |= OPf_KIDS;
        if (!last)
            listop->op_last = pushop;
    }
    return CHECKOP(type, listop);
}

OP *Zarn_convert(I32 type, I32 flags, OP *o)
{
    // Turns a list into an op of the wanted type by retyping the record in place, so the kids need
    // not move. The context bits belonged to the list and are cleared.
    if (!o || o->op_type != OP_LIST)
        o = Zarn_newLISTOP(OP_LIST, 0, o, NULL);
    else
        o->op_flags &= ~OPf_WANT;

    // The pushmark is nulled and not unlinked when the new type takes no mark, which leaves the
    // kid chain and op_first valid.
    if (!(ZN_opargs[type] & OA_MARK))
        Zarn_op_null(cLISTOPx(o)->op_first);

    S_op_settype(o, type);
    o->op_flags |= (U8)flags;
    o = CHECKOP(type, o);
    if (o->op_type != (U16)type)
        return o;
    return Zarn_fold_constants(o);
}

OP *Zarn_newSVOP(I32 type, I32 flags, SV *sv)
{
    SVOP *const svop = NewOp(SVOP);
    S_op_settype((OP *)svop, type);
    // The op takes over the caller's reference to sv; for constants and globs Zarn_op_clear drops
    // it.
    svop->op_sv = sv;
    svop->op_next = (OP *)svop;
    svop->op_flags = (U8)flags;
    if (ZN_opargs[type] & OA_RETSCALAR)
        Zarn_scalar((OP *)svop);
    if (ZN_opargs[type] & OA_TARGET)
        svop->op_targ = Zarn_pad_alloc(type, SVs_PADTMP);
    return CHECKOP(type, svop);
}

OP *Zarn_newGVOP(I32 type, I32 flags, GV *gv)
{
    // Adds a count for the op, so the caller keeps its own reference to gv.
    return Zarn_newSVOP(type, flags, SvREFCNT_inc((SV *)gv));
}

OP *Zarn_newPVOP(I32 type, I32 flags, char *pv)
{
    PVOP *const pvop = NewOp(PVOP);
    S_op_settype((OP *)pvop, type);
    // The pointer is stored, not copied. For labels and OP_TRANS, Zarn_op_clear releases it, so it
    // must come from the matching allocator or, with the UTF bits set, be an SV.
    pvop->op_pv = pv;
    pvop->op_next = (OP *)pvop;
    pvop->op_flags = (U8)flags;
    if (ZN_opargs[type] & OA_RETSCALAR)
        Zarn_scalar((OP *)pvop);
    if (ZN_opargs[type] & OA_TARGET)
        pvop->op_targ = Zarn_pad_alloc(type, SVs_PADTMP);
    return CHECKOP(type, pvop);
}

/* ---- list helpers ---- */

OP *Zarn_append_elem(I32 type, OP *first, OP *last)
{
    if (!first)
        return last;
    if (!last)
        return first;
    // A parenthesised list is kept as one element and not extended: appending c to (a, b) makes a
    // new list holding the old one and c.
    if (first->op_type != (U16)type || (type == OP_LIST && (first->op_flags & OPf_PARENS)))
        return Zarn_newLISTOP(type, 0, first, last);

    if (first->op_flags & OPf_KIDS) {
        cLISTOPx(first)->op_last->op_sibling = last;
    } else {
        first->op_flags |= OPf_KIDS;
        cLISTOPx(first)->op_first = last;
    }
    // The appended op becomes the new tail, so it should come without siblings of its own.
    cLISTOPx(first)->op_last = last;
    return first;
}

OP *Zarn_prepend_elem(I32 type, OP *first, OP *last)
{
    if (!first)
        return last;
    if (!last)
        return first;
    if (last->op_type == (U16)type) {
        // The pushmark must stay in front, so the new element goes in second: pushmark, b becomes
        // pushmark, a, b. If the pushmark was alone, op_last moves to the new element.
        if (type == OP_LIST) {
            /* behind the list's pushmark */
            OP *const pushop = cLISTOPx(last)->op_first;
            first->op_sibling = pushop->op_sibling;
            pushop->op_sibling = first;
            if (cLISTOPx(last)->op_last == pushop)
                cLISTOPx(last)->op_last = first;
            // The list keeps its parentheses flag only if the element put in front has one itself.
            if (!(first->op_flags & OPf_PARENS))
                last->op_flags &= ~OPf_PARENS;
        } else {
            if (!(last->op_flags & OPf_KIDS)) {
                cLISTOPx(last)->op_last = first;
                last->op_flags |= OPf_KIDS;
            }
            first->op_sibling = cLISTOPx(last)->op_first;
            cLISTOPx(last)->op_first = first;
        }
        last->op_flags |= OPf_KIDS;
        return last;
    }
    return Zarn_newLISTOP(type, 0, first, last);
}

static void S_op_destroy(OP *o)
{
    // Releases the bare record without clearing it or freeing kids, for an op whose kids have
    // moved to another parent.
    Zarn_op_release(o);
}

OP *Zarn_append_list(I32 type, OP *first, OP *last)
{
    if (!first)
        return last;
    if (!last)
        return first;
    if (first->op_type != (U16)type)
        return Zarn_prepend_elem(type, first, last);
    if (last->op_type != (U16)type)
        return Zarn_append_elem(type, first, last);

    // Joins two chains of the same type: statements s1, s2 and s3, s4 become s1, s2, s3, s4 under
    // the first parent, and the emptied second parent is dropped.
    if (first->op_flags & OPf_KIDS)
        cLISTOPx(first)->op_last->op_sibling = cLISTOPx(last)->op_first;
    else
        cLISTOPx(first)->op_first = cLISTOPx(last)->op_first;
    cLISTOPx(first)->op_last = cLISTOPx(last)->op_last;
    first->op_flags |= (last->op_flags & OPf_KIDS);
    S_op_destroy(last);
    return first;
}

OP *Zarn_newNULLLIST(void)
{
    return Zarn_newOP(OP_STUB, 0);
}

OP *Zarn_newSLICEOP(I32 flags, OP *subscript, OP *listval)
{
    // The subscript is the first operand and the sliced list the second. Both are forced into
    // lists so that each brings its own pushmark.
    return Zarn_newBINOP(OP_LSLICE, flags, Zarn_list(S_force_list(subscript)),
                         Zarn_list(S_force_list(listval)));
}

OP *Zarn_newANONLIST(OP *o)
{
    // A null o is fine and stands for an empty constructor: Zarn_convert then makes a list with
    // just its pushmark.
    return Zarn_convert(OP_ANONLIST, OPf_SPECIAL, o);
}

OP *Zarn_newANONHASH(OP *o)
{
    return Zarn_convert(OP_ANONHASH, OPf_SPECIAL, o);
}

/* ---- dereference constructors ---- */

OP *Zarn_newAVREF(OP *o)
{
    // A lexical not yet given a kind is retyped in place and keeps its pad slot in op_targ. Other
    // operands are evaluated as a scalar and dereferenced at run time. The hash and scalar
    // versions below work the same way.
    if (o->op_type == OP_PADANY) {
        S_op_settype(o, OP_PADAV);
        return o;
    }
    if (o->op_type == OP_RV2AV || o->op_type == OP_PADAV)
        Zarn_ck_warner_d(packWARN(WARN_DEPRECATED), "Using an array as a reference is deprecated");
    return Zarn_newUNOP(OP_RV2AV, 0, Zarn_scalar(o));
}

OP *Zarn_newHVREF(OP *o)
{
    if (o->op_type == OP_PADANY) {
        S_op_settype(o, OP_PADHV);
        return o;
    }
    if (o->op_type == OP_RV2HV || o->op_type == OP_PADHV)
        Zarn_ck_warner_d(packWARN(WARN_DEPRECATED), "Using a hash as a reference is deprecated");
    return Zarn_newUNOP(OP_RV2HV, 0, Zarn_scalar(o));
}

OP *Zarn_newSVREF(OP *o)
{
    if (o->op_type == OP_PADANY) {
        S_op_settype(o, OP_PADSV);
        return o;
    }
    return Zarn_newUNOP(OP_RV2SV, 0, Zarn_scalar(o));
}

OP *Zarn_newCVREF(I32 flags, OP *o)
{
    return Zarn_newUNOP(OP_RV2CV, flags, Zarn_scalar(o));
}

OP *Zarn_newGVREF(I32 type, OP *o)
{
    // For map, grep and sort the operand is wrapped in a null op and not turned into a glob
    // lookup.
    if (type == OP_MAPSTART || type == OP_GREPSTART || type == OP_SORT)
        return Zarn_newUNOP(OP_NULL, 0, o);
    return Zarn_doref(Zarn_newUNOP(OP_RV2GV, OPf_REF, o), type, TRUE);
}

OP *Zarn_oopsAV(OP *o)
{
    // Corrects an op built as a scalar once it proves to name an array: the kind changes, while
    // the pad slot or the operand stays. Other op types give a warning and come back unchanged.
    switch (o->op_type) {
    case OP_PADSV:
        S_op_settype(o, OP_PADAV);
        return Zarn_doref(o, OP_RV2AV, TRUE);
    case OP_RV2SV:
        S_op_settype(o, OP_RV2AV);
        Zarn_doref(o, OP_RV2AV, TRUE);
        break;
    default:
        Zarn_ck_warner_d(packWARN(WARN_INTERNAL), "oops: oopsAV");
        break;
    }
    return o;
}

OP *Zarn_oopsHV(OP *o)
{
    // Accepts array ops besides scalar ones, so an op already corrected by Zarn_oopsAV can still
    // become a hash.
    switch (o->op_type) {
    case OP_PADSV:
    case OP_PADAV:
        S_op_settype(o, OP_PADHV);
        return Zarn_doref(o, OP_RV2HV, TRUE);
    case OP_RV2SV:
    case OP_RV2AV:
        S_op_settype(o, OP_RV2HV);
        Zarn_doref(o, OP_RV2HV, TRUE);
        break;
    default:
        Zarn_ck_warner_d(packWARN(WARN_INTERNAL), "oops: oopsHV");
        break;
    }
    return o;
}

/* ---- execution order ---- */

OP *Zarn_linklist(OP *o)
{
    // Returns the op that runs first in this subtree, and returns at once if it is linked. Kids
    // run before their parent: for add(a, b), a leads to b, b to add, and a is returned.
    if (o->op_next)
        return o->op_next;
    if ((o->op_flags & OPf_KIDS) && cUNOPx(o)->op_first) {
        // For the moment op_next of the parent holds the start of its own subtree, not its
        // successor. The parent's parent reads that start and then overwrites it with the real
        // successor; at the root it remains.
        o->op_next = LINKLIST(cUNOPx(o)->op_first);
        for (OP *kid = cUNOPx(o)->op_first; kid; kid = kid->op_sibling) {
            if (kid->op_sibling)
                kid->op_next = LINKLIST(kid->op_sibling);
            else
                kid->op_next = o;
        }
    } else {
        o->op_next = o;
    }
    return o->op_next;
}

/* ---- freeing ---- */

void Zarn_op_refcnt_lock(void) {}
void Zarn_op_refcnt_unlock(void) {}

static void S_forget_pmop(PMOP *o)
{
    // Match-once ops are listed by bare pointer in an array attached to their stash, and the entry
    // must go before the op does. The stash may have been freed earlier, hence the type test.
    if (o->op_pmflags & PMf_ONCE) {
        HV *const stash = o->op_pmstash;
        if (stash && SvTYPE(stash) != SVTYPE_FREE) {
            MAGIC *const mg = Zarn_mg_find((SV *)stash, ZARN_MAGIC_symtab);
            if (mg && mg->mg_ptr) {
                PMOP **const array = (PMOP **)mg->mg_ptr;
                U32 count = (U32)mg->mg_len / sizeof(PMOP *);
                U32 i = count;
                while (i--) {
                    if (array[i] == o) {
                        // The last entry fills the gap, so order is not kept: removing a from [a,
                        // b, c] gives [c, b]. Since mg_len counts bytes, it becomes two pointer
                        // sizes here.
                        array[i] = array[--count];
                        mg->mg_len = (I32)(count * sizeof(PMOP *));
                        if (!count) {
                            Zarn_safesysfree(mg->mg_ptr);
                            mg->mg_ptr = NULL;
                        }
                        break;
                    }
                }
            }
        }
    }
    // The last successful match may be this very op, and the pointer would dangle after the free.
    if (ZN_curpm == o)
        ZN_curpm = NULL;
}

static void S_find_and_forget_pmops(OP *o)
{
    // Visits the kids and their descendants but not o itself. Used when a tree survives because
    // others own it.
    if (!(o->op_flags & OPf_KIDS))
        return;
    for (OP *kid = cUNOPx(o)->op_first; kid; kid = kid->op_sibling) {
        switch (kid->op_type) {
        case OP_SUBST:
        case OP_PUSHRE:
        case OP_MATCH:
        case OP_QR:
            S_forget_pmop((PMOP *)kid);
            break;
        default:
            break;
        }
        S_find_and_forget_pmops(kid);
    }
}

static void S_cop_free(COP *cop)
{
    SvREFCNT_dec((SV *)cop->cop_filegv);
    cop->cop_filegv = NULL;
    // The special settings are shared markers and not heap blocks, so they must not be passed to
    // the allocator. Fields are reset after release to keep stale pointers out of the record.
    if (!specialWARN(cop->cop_warnings))
        Zarn_safesysfree(cop->cop_warnings);
    cop->cop_warnings = pWARN_STD;
    Zarn_refcounted_he_free(cop->cop_hints_hash);
    cop->cop_hints_hash = NULL;
}

/* Before an op's kids go: false when other owners keep its tree. */
static bool S_op_free_start(OP *o)
{
    const I32 type = o->op_type;
    if (o->op_private & OPpREFCOUNTED) {
        switch (type) {
        case OP_LEAVESUB:
        case OP_LEAVESUBLV:
        case OP_LEAVEEVAL:
        case OP_LEAVE:
        case OP_SCOPE:
        case OP_LEAVEWRITE: {
            Zarn_op_refcnt_lock();
            // On these roots op_targ counts the owners. A count left after the decrement keeps the
            // tree alive; a count of 0 on entry is taken as no other owner.
            const PADOFFSET refcnt = o->op_targ ? OpREFCNT_dec(o) : 0;
            Zarn_op_refcnt_unlock();
            if (refcnt) {
                /* other owners keep the tree */
                S_find_and_forget_pmops(o);
                return false;
            }
            // Must be 0 before Zarn_op_clear runs, which would take a leftover count for a pad
            // slot and free that.
            o->op_targ = 0;
            break;
        }
        default:
            break;
        }
    }

    if (ZN_opfreehook)
        ZN_opfreehook(o);

    return true;
}

/* After its kids are gone: the op itself. */
static void S_op_free_finish(OP *o)
{
    I32 type = o->op_type;
    // A nulled statement op still owns its file, warnings and hints, because Zarn_op_clear does
    // not touch them. Its former type stands in op_targ and has to be read now, as clearing the op
    // wipes it.
    if (type == OP_NULL)
        type = (I32)o->op_targ;
    if (type == OP_NEXTSTATE || type == OP_DBSTATE)
        S_cop_free((COP *)o);

    Zarn_op_clear(o);
    Zarn_op_release(o);
}

typedef struct {
    OP *o;
    OP *kid;                    /* the next kid to free */
} op_free_frame;

/* Kids before their parent, as a recursion would, but on a heap stack:
 * a chain of 100 000 "&&" is a tree that deep. */
void Zarn_op_free(OP *o)
{
    // A null o is allowed. A refcounted root with other owners left stays whole.
    if (!o || !S_op_free_start(o))
        return;
    if (!(o->op_flags & OPf_KIDS)) {
        S_op_free_finish(o);
        return;
    }
    op_free_frame local[32];
    op_free_frame *stack = local;
    I32 depth = 0, max = 32;
    stack[depth].o = o;
    stack[depth++].kid = cUNOPx(o)->op_first;
    // The top frame is the parent in progress. When its kids run out, the parent itself is
    // finished and popped, which gives the order of a recursion.
    while (depth) {
        op_free_frame *const f = &stack[depth - 1];
        OP *const kid = f->kid;
        if (!kid) {
            depth--;
            S_op_free_finish(f->o);
            continue;
        }
        // The sibling is saved before the kid is freed, since its record may be gone afterwards.
        f->kid = kid->op_sibling;
        if (!S_op_free_start(kid))
            continue;
        if (!(kid->op_flags & OPf_KIDS)) {
            S_op_free_finish(kid);
            continue;
        }
        // The first 32 levels use the local array; after that the stack moves to the heap and
        // doubles. The pointer f is stale from here on, so the loop fetches it anew in the next
        // round.
        if (depth == max) {
            op_free_frame *const bigger = (op_free_frame *)malloc(2 * max * sizeof *bigger);
            if (!bigger)
                Zarn_croak_no_mem();
            memcpy(bigger, stack, max * sizeof *bigger);
            if (stack != local)
                free(stack);
            stack = bigger;
            max *= 2;
        }
        stack[depth].o = kid;
        stack[depth++].kid = cUNOPx(kid)->op_first;
    }
    if (stack != local)
        free(stack);
}

void Zarn_op_clear(OP *o)
{
    switch (o->op_type) {
    case OP_NULL:
    case OP_ENTEREVAL:
    case OP_ENTERTRY:
        // For these types op_targ is not a pad slot, for instance the former type of a nulled op,
        // and the pad release at the end must not see it.
        o->op_targ = 0;
        break;
    case OP_GVSV:
    case OP_GV: {
        GV *gv = (GV *)cSVOPx(o)->op_sv;
        // A temporary count keeps the glob alive while the op's own is dropped. With stash and op
        // as holders the count goes 2, 3, then 2 after the op lets go: the stash and this
        // function. The temporary count is dropped next, and the glob is offered for downgrading.
        if (gv && SvREFCNT(gv))
            SvREFCNT_inc_simple_void_NN((SV *)gv);
        else
            gv = NULL;
        SvREFCNT_dec(cSVOPx(o)->op_sv);
        cSVOPx(o)->op_sv = NULL;
        if (gv) {
            /* nothing but the stash left: the glob may be downgraded */
            const bool lonely = SvREFCNT(gv) == 2;
            SvREFCNT_dec((SV *)gv);
            if (lonely && SvTYPE(gv) == SVt_PVGV)
                Zarn_gv_try_downgrade(gv);
        }
        break;
    }
    case OP_AELEMFAST:
        if (o->op_flags & OPf_SPECIAL)
            break;
        SvREFCNT_dec(cSVOPx(o)->op_sv);
        cSVOPx(o)->op_sv = NULL;
        break;
    case OP_METHOD_NAMED:
    case OP_CONST:
    case OP_HINTSEVAL:
        SvREFCNT_dec(cSVOPx(o)->op_sv);
        cSVOPx(o)->op_sv = NULL;
        break;
    case OP_GOTO:
    case OP_NEXT:
    case OP_LAST:
    case OP_REDO:
    case OP_DUMP:
        // With one of these flags set the op carries no constant label, so op_pv is left alone.
        if (o->op_flags & (OPf_SPECIAL | OPf_STACKED | OPf_KIDS))
            break;
        /* a constant label */
        /* fall through */
    case OP_TRANS:
        if (o->op_private & (OPpTRANS_FROM_UTF | OPpTRANS_TO_UTF)) {
            SvREFCNT_dec((SV *)cPVOPx(o)->op_pv);
        } else {
            Zarn_safesysfree(cPVOPx(o)->op_pv);
        }
        cPVOPx(o)->op_pv = NULL;
        break;
    case OP_SUBST:
        // The replacement tree is outside the kid chain, so the walk in Zarn_op_free does not
        // reach it.
        Zarn_op_free(cPMOPx(o)->op_pmreplroot);
        goto clear_pmop;
    case OP_PUSHRE:
        SvREFCNT_dec((SV *)cPMOPx(o)->op_pmtargetgv);
        goto clear_pmop;
    case OP_MATCH:
    case OP_QR:
    clear_pmop:
        S_forget_pmop(cPMOPx(o));
        cPMOPx(o)->op_pmreplroot = NULL;
        SvREFCNT_dec((SV *)cPMOPx(o)->op_pmpattern);
        cPMOPx(o)->op_pmpattern = NULL;
        break;
    default:
        /* a file test on a handle carries the handle's name */
        if ((o->op_flags & OPf_REF) && ZN_check[o->op_type] == Zarn_ck_ftst) {
            SvREFCNT_dec(cSVOPx(o)->op_sv);
            cSVOPx(o)->op_sv = NULL;
        }
        break;
    }
    // What is left in op_targ here is a pad slot owned by the op. Code that moves a slot to
    // another op must zero this field first, or the slot is given back while in use.
    if (o->op_targ > 0) {
        Zarn_pad_free(o->op_targ);
        o->op_targ = 0;
    }
}

void Zarn_op_null(OP *o)
{
    if (o->op_type == OP_NULL)
        return;
    // Clearing comes first: it needs the real type to release the right things, and it leaves
    // op_targ at 0 before the former type is stored there. In the other order the type number
    // would be freed as a pad slot. Kids stay attached, and a second call returns early so that
    // the saved type is not lost.
    Zarn_op_clear(o);
    o->op_targ = o->op_type;
    S_op_settype(o, OP_NULL);
}

/* ---- message helpers of the check routines ---- */

void Zarn_no_bareword_allowed(const OP *o)
{
    Zarn_qerror(Zarn_mess("Bareword \"%-p\" not allowed while \"strict subs\" in use",
                          cSVOPx(o)->op_sv));
}

OP *Zarn_no_fh_allowed(OP *o)
{
    // Like the two argument-count helpers below, returns o so that a check routine can report and
    // return in one statement.
    Zarn_yyerror(Zarn_form("Missing comma after first argument to %s function", OP_DESC(o)));
    return o;
}

OP *Zarn_too_few_arguments(OP *o, const char *name)
{
    Zarn_yyerror(Zarn_form("Not enough arguments for %s", name));
    return o;
}

OP *Zarn_too_many_arguments(OP *o, const char *name)
{
    Zarn_yyerror(Zarn_form("Too many arguments for %s", name));
    return o;
}

void Zarn_bad_type(I32 n, const char *t, const char *name, const OP *kid)
{
    Zarn_yyerror(Zarn_form("Type of arg %d to %s must be %s (not %s)", (int)n, name, t,
                           OP_DESC(kid)));
}

const char *Zarn_gv_ename(GV *gv)
{
    // The returned text belongs to a mortal, so it is good only until temporaries are freed; copy
    // it to keep it longer.
    SV *const tmpsv = Zarn_sv_newmortal();
    Zarn_gv_efullname4(tmpsv, gv, NULL, TRUE);
    return SvPV_nolen(tmpsv);
}

/* ---- check routines ---- */

OP *Zarn_ck_null(OP *o)
{
    return o;
}

OP *Zarn_ck_svconst(OP *o)
{
    // The same SV is used on each run of the op, so running code must not be able to change it.
    SvREADONLY_on(cSVOPx(o)->op_sv);
    return o;
}

OP *Zarn_ck_concat(OP *o)
{
    // In $a . $b . $c the left operand is itself a concat, and the outer op gets OPf_STACKED. That
    // is not done if the inner one writes into a lexical or modifies its own left operand.
    const OP *const kid = cUNOPx(o)->op_first;
    if (kid->op_type == OP_CONCAT && !(kid->op_private & OPpTARGET_MY)
        && !(cUNOPx(kid)->op_first->op_flags & OPf_MOD))
        o->op_flags |= OPf_STACKED;
    return o;
}

OP *Zarn_ck_bitop(OP *o)
{
    // Assigned and not merged, so the operand count left by the constructor disappears and just
    // the integer hint remains.
    o->op_private = (U8)(ZN_hints & HINT_INTEGER);
    // Catches $x & $y == 0, which parses as $x & ($y == 0). Writing those parentheses silences the
    // warning, and assignment forms are exempt. The macro relies on the comparison ops being
    // numbered in one run from OP_LT to OP_I_NCMP.
    if (!(o->op_flags & OPf_STACKED)
        && (o->op_type == OP_BIT_OR || o->op_type == OP_BIT_AND || o->op_type == OP_BIT_XOR)) {
        const OP *const left = cBINOPx(o)->op_first;
        const OP *const right = left->op_sibling;
#define S_IS_NUMCMP(k) ((k)->op_type >= OP_LT && (k)->op_type <= OP_I_NCMP)
        if ((S_IS_NUMCMP(left) && !(left->op_flags & OPf_PARENS))
            || (right && S_IS_NUMCMP(right) && !(right->op_flags & OPf_PARENS)))
            Zarn_ck_warner(packWARN(WARN_PRECEDENCE),
                           "Possible precedence problem on bitwise %c operator",
                           o->op_type == OP_BIT_OR ? '|' : o->op_type == OP_BIT_AND ? '&' : '^');
#undef S_IS_NUMCMP
    }
    return o;
}

OP *Zarn_ck_listiob(OP *o)
{
    OP *kid = cLISTOPx(o)->op_first;
    if (!kid) {
        kid = Zarn_newOP(OP_PUSHMARK, 0);
        cLISTOPx(o)->op_first = cLISTOPx(o)->op_last = kid;
        o->op_flags |= OPf_KIDS;
    }
    if (kid->op_type == OP_PUSHMARK)
        kid = kid->op_sibling;
    // With a handle already given, the kid after the pushmark is that handle, so the step to its
    // sibling finds out whether there is something to print.
    if (kid && (o->op_flags & OPf_STACKED)) {
        kid = kid->op_sibling;
    } else if (kid && !kid->op_sibling && kid->op_type == OP_CONST
               && (kid->op_private & OPpCONST_BARE)) {
        /* print HANDLE; */
        o->op_flags |= OPf_STACKED;
        OP *const newop = Zarn_newUNOP(OP_RV2GV, OPf_REF, kid);
        // Siblings are linked one way, so the predecessor has to be searched for to put the glob
        // op in the place of the bareword.
        OP *prev = cLISTOPx(o)->op_first;
        while (prev->op_sibling != kid)
            prev = prev->op_sibling;
        prev->op_sibling = newop;
        cLISTOPx(o)->op_last = newop;
        kid = NULL;
    }
    // Nothing to print means $_ is printed: both a plain print and print HANDLE end up here.
    if (!kid)
        Zarn_append_elem(o->op_type, o, Zarn_newDEFSVOP());
    for (OP *k = cLISTOPx(o)->op_first; k; k = k->op_sibling)
        Zarn_list(k);
    return o;
}

OP *Zarn_ck_sassign(OP *o)
{
    // The right side is the first kid and the target the second. For $x = $a + $b with a lexical
    // $x, the addition gets the slot of $x as its own target and replaces the whole assignment.
    OP *const kid = cLISTOPx(o)->op_first;
    /* the right side writes straight into the lexical on the left */
    if ((ZN_opargs[kid->op_type] & OA_TARGLEX) && !(kid->op_flags & OPf_STACKED)
        && !(kid->op_private & OPpTARGET_MY)) {
        OP *const kkid = kid->op_sibling;
        if (kkid && kkid->op_type == OP_PADSV && !(kkid->op_private & OPpLVAL_INTRO)) {
            kid->op_targ = kkid->op_targ;
            // The slot now belongs to the right side. Zeroing op_targ here and cutting both links
            // below keeps the two frees from releasing the slot or the op that is returned.
            kkid->op_targ = 0;
            kid->op_sibling = NULL;
            cLISTOPx(o)->op_first = NULL;
            Zarn_op_free(o);
            Zarn_op_free(kkid);
            kid->op_private |= OPpTARGET_MY;
            return kid;
        }
    }
    /* state $x = ...: the assignment runs once, guarded by the slot's
     * stale flag */
    OP *const kkid = kid->op_sibling;
    // The slot number must lie within the name pad before it is used as an index.
    if (kkid && kkid->op_type == OP_PADSV && (kkid->op_private & OPpLVAL_INTRO) && ZN_comppad_name
        && (I32)kkid->op_targ <= AvFILLp(ZN_comppad_name)) {
        SV *const name = AvARRAY(ZN_comppad_name)[kkid->op_targ];
        if (name && name != &ZN_sv_undef && SvPAD_STATE(name)) {
            const PADOFFSET target = kkid->op_targ;
            // Reads the variable on later runs. Its flags are those of the original target, with
            // op_private shifted into the second byte and without OPpLVAL_INTRO, so the variable
            // is not introduced again.
            OP *const other = Zarn_newOP(OP_PADSV, kkid->op_flags
                                                       | ((kkid->op_private & ~OPpLVAL_INTRO) << 8));
            OP *const first = Zarn_newOP(OP_NULL, 0);
            OP *const nullop = Zarn_newCONDOP(0, first, o, other);
            // The conditional constructor returns a null op around the real conditional; the
            // latter is reached as the successor of its condition and then retyped to OP_ONCE.
            OP *const condop = first->op_next;
            SvPADSTALE_on(ZN_curpad[target]);     /* not initialised yet */
            S_op_settype(condop, OP_ONCE);
            condop->op_targ = target;
            other->op_targ = target;
            /* the retype skips the constructor's own fix-up of last */
            cBINOPx(o)->op_last = cBINOPx(o)->op_first->op_sibling;
            return nullop;
        }
    }
    return o;
}

OP *Zarn_ck_defined(OP *o)
{
    if (o->op_flags & OPf_KIDS) {
        // Judges by the type of the operand. Lexical arrays and list assignments warn, while for
        // hashes both the lexical and the package form do.
        switch (cUNOPx(o)->op_first->op_type) {
        case OP_PADAV:
        case OP_AASSIGN:
            Zarn_ck_warner_d(packWARN(WARN_DEPRECATED), "defined(@array) is deprecated");
            Zarn_ck_warner_d(packWARN(WARN_DEPRECATED),
                             "\t(Maybe you should just omit the defined()?)\n");
            break;
        case OP_RV2HV:
        case OP_PADHV:
            Zarn_ck_warner_d(packWARN(WARN_DEPRECATED), "defined(%%hash) is deprecated");
            Zarn_ck_warner_d(packWARN(WARN_DEPRECATED),
                             "\t(Maybe you should just omit the defined()?)\n");
            break;
        default:
            break;  /* a package array may well be undefined */
        }
    }
    return Zarn_ck_rfun(o);
}

// The same bit serves in ZN_hints and in op_private, so Zarn_ck_rvconst can copy it without a
// shift.
#define HINT_STRICT_REFS 0x2

OP *Zarn_ck_rvconst(OP *o)
{
    // Resolves a dereference of a constant name at compile time: for $foo the constant "foo" under
    // the rv2sv becomes a glob op. Operands that are not constants are left for run time.
    SVOP *const kid = (SVOP *)cUNOPx(o)->op_first;
    o->op_private |= (U8)(ZN_hints & HINT_STRICT_REFS);
    if (o->op_type == OP_RV2CV)
        o->op_private &= ~1;
    if (!kid || kid->op_type != OP_CONST)
        return o;

    SV *const kidsv = kid->op_sv;
    if (SvROK(kidsv) && SvREADONLY(kidsv)) {
        /* the value of a constant sub must fit the dereference */
        const svtype type = (svtype)SvTYPE(SvRV(kidsv));
        const char *badtype = NULL;
        switch (o->op_type) {
        case OP_RV2SV:
            // Relies on the order of the type numbers: types up to SVt_PVMG pass as scalars.
            if (type > SVt_PVMG)
                badtype = "a SCALAR";
            break;
        case OP_RV2AV:
            if (type != SVt_PVAV)
                badtype = "an ARRAY";
            break;
        case OP_RV2HV:
            if (type != SVt_PVHV)
                badtype = "a HASH";
            break;
        case OP_RV2CV:
            if (type != SVt_PVCV)
                badtype = "a CODE";
            break;
        default:
            break;
        }
        if (badtype) {
            /* the croak would lose the op and its constant */
            Zarn_op_free(o);
            Zarn_croak("Constant is not %s reference", badtype);
        }
        return o;
    }
    if ((o->op_type == OP_RV2HV || o->op_type == OP_RV2SV) && (o->op_private & HINT_STRICT_REFS)
        && SvPOK(kidsv)) {
        /* a stash name: stashes are not created at compile time */
        const STRLEN l = SvCUR(kidsv);
        // For "Foo::" the length is 5 and the characters at 4 and 3 are tested; the length check
        // keeps the second index from going below 0.
        if (l > 1 && SvPVX(kidsv)[l - 1] == ':' && SvPVX(kidsv)[l - 2] == ':')
            o->op_private &= ~HINT_STRICT_REFS;
    }
    if ((o->op_private & HINT_STRICT_REFS) && (kid->op_private & OPpCONST_BARE)) {
        const char *const badthing = o->op_type == OP_RV2SV ? "a SCALAR"
                                   : o->op_type == OP_RV2AV ? "an ARRAY"
                                   : o->op_type == OP_RV2HV ? "a HASH" : NULL;
        // For other dereferences, such as code, badthing stays null and the bareword goes on to
        // the glob lookup.
        if (badthing) {
            /* the name outlives the op as a temporary */
            SV *const name = Zarn_sv_2mortal(SvREFCNT_inc_simple_NN(kidsv));
            Zarn_op_free(o);
            Zarn_croak("Can't use bareword (\"%-p\") as %s ref while \"strict refs\" in use",
                       name, badthing);
        }
    }

    const bool entered = (kid->op_private & OPpCONST_ENTERED) != 0;
    int iscv = o->op_type == OP_RV2CV ? 2 : 0;
    GV *gv;
    for (;;) {
        const I32 type = iscv ? SVt_PVCV
                       : o->op_type == OP_RV2SV ? SVt_PV
                       : o->op_type == OP_RV2AV ? SVt_PVAV
                       : o->op_type == OP_RV2HV ? SVt_PVHV : SVt_PVGV;
        // Runs at most twice. A name not marked as entered is looked up with GV_ADD; if that finds
        // nothing and no sub was asked for, one more try is made as a sub name. Entered names and
        // code dereferences get a single try.
        gv = Zarn_gv_fetchsv(kidsv, iscv | (entered ? 0 : GV_ADD), type);
        if (gv || entered || iscv)
            break;
        iscv = 1;       /* once more, as a sub name */
    }
    if (gv) {
        // The constant op is turned into a glob op in its own record, so the parent's link stays
        // good. The old constant loses the op's count, the glob gains one, and the bareword bits
        // are wiped. Without a glob the constant stays as it was.
        kid->op_type = OP_GV;
        kid->op_ppaddr = ZN_ppaddr[OP_GV];
        SvREFCNT_dec(kid->op_sv);
        kid->op_sv = SvREFCNT_inc((SV *)gv);
        kid->op_private = 0;
    }
    return o;
}

/* ---- custom ops ---- */

HV *ZN_custom_op_names;
HV *ZN_custom_op_descs;

static const char *S_custom_lookup(HV *hv, const OP *o, const char *fallback)
{
    if (!hv)
        return fallback;
    char key[24];
    // Names are keyed by the address of the op's function in decimal, so ops that share a function
    // share a name. A 64-bit value has at most 20 digits, which fit in 24 bytes with the NUL.
    const int len = snprintf(key, sizeof key, "%lu", (unsigned long)(UV)o->op_ppaddr);
    SV **const svp = Zarn_hv_fetch(hv, key, len, 0);
    if (!svp || !*svp)
        return fallback;
    // The text belongs to the hash entry, so callers must not free it or keep it beyond the
    // entry's life.
    return SvPV_nolen(*svp);
}

const char *Zarn_custom_op_name(const OP *o)
{
    return S_custom_lookup(ZN_custom_op_names, o, "custom");
}

const char *Zarn_custom_op_desc(const OP *o)
{
    return S_custom_lookup(ZN_custom_op_descs, o, "unknown custom operator");
}

ZN_END_EXTERN_C
