/* peep.cpp: the peephole optimiser.
 *
 * One pass over a finished unit's execution order: null ops are unlinked
 * and common sequences become cheaper ops (gvsv, aelemfast, rcatline,
 * boolkeys, sort in descending order).  Each visited op is marked, so a
 * shared tail is optimised once; branch targets get a nested walk.
 */
#include "zarn.h"
#include "op_int.h"

// Rewrites a compiled op chain in place. The walk follows op_next, the run order, while the
// helpers use op_first and op_sibling, the tree, to confirm a pattern before they relink anything.
// Ops that drop out are turned into nulls and bypassed, so they keep their place in the tree.
// Conditionals, loops and substitutions put their side branches on an explicit stack of frames,
// and the main chain resumes once those are done. ZN_curcop and ZN_op are kept up to date during
// the walk, because index bases, warnings and errors depend on them, and both are restored at the
// end.
ZN_START_EXTERN_C

peep_t ZN_peepp = Zarn_peep;

// Gives the single operand on the right of a list assignment if it has the wanted type, otherwise
// NULL. wants is a bit set indexed by the op's context value, so a context numbered 2 is accepted
// when bit 1u << 2 is set. rmark and llist are written only on success. An assignment marked as
// having common variables is refused unless any_common is true.
OP *Zarn_aassign_sole_source(OP *o, U32 wants, I32 type, OP **rmark, OP **llist, bool any_common)
{
    // The run function is compared as well as the type, so an op whose function has been replaced
    // does not match. The pushmark and the operand get the same test below.
    if (o->op_type != OP_AASSIGN || o->op_ppaddr != ZN_ppaddr[OP_AASSIGN]
        || ((o->op_private & OPpASSIGN_COMMON) && !any_common) || !OP_WANT(o)
        || !((1u << OP_WANT(o)) & wants))
        return NULL;
    OP *const rlist = cBINOPx(o)->op_first;
    OP *const left = rlist ? rlist->op_sibling : NULL;
    if (!left || !(rlist->op_flags & OPf_KIDS) || !(left->op_flags & OPf_KIDS))
        return NULL;
    OP *const mark = cLISTOPx(rlist)->op_first;
    OP *const src = mark ? mark->op_sibling : NULL;
    // After the pushmark there must be exactly one operand: a missing one or a further sibling
    // ends the match.
    if (!src || src->op_sibling || src->op_type != type || src->op_ppaddr != ZN_ppaddr[type]
        || !(src->op_flags & OPf_KIDS) || mark->op_type != OP_PUSHMARK
        || mark->op_ppaddr != ZN_ppaddr[OP_PUSHMARK])
        return NULL;
    *rmark = mark;
    *llist = left;
    return src;
}

// Type and run function change together. If only op_type changed, later pattern checks would see
// the new op while the old function still ran.
static void S_settype(OP *o, I32 type)
{
    o->op_type = (U16)type;
    o->op_ppaddr = ZN_ppaddr[type];
}

// Reads the array base in force at a statement from its hints, and gives 0 when the hint bit is
// off or the value is undefined. With a base of 1, a written index of 1 means slot 0.
static IV S_arybase(const COP *cop)
{
    if (!cop || !(CopHINTS_get(cop) & HINT_ARYBASE_USED))
        return 0;
    SV *const sv = Zarn_refcounted_he_fetch(cop->cop_hints_hash, NULL, "$[", 2, 0, 0);
    return sv && SvOK(sv) ? SvIV(sv) : 0;
}

// Stops at a null that has no successor instead of running off the end, so a non-NULL argument
// never gives NULL.
static OP *S_skip_nulls(OP *o)
{
    while (o && o->op_type == OP_NULL && o->op_next)
        o = o->op_next;
    return o;
}

/* a hash tested only for being non-empty */
static OP *S_opt_scalarhv(OP *rep_op)
{
    // Builds a boolkeys op around the hash op. Four links have to agree: the new op runs right
    // after the hash, owns it as its only child, and takes over its sibling. The caller must still
    // store the returned op in the parent's link.
    UNOP *const unop = (UNOP *)Zarn_op_alloc_bytes(sizeof(UNOP));
    S_settype((OP *)unop, OP_BOOLKEYS);
    unop->op_flags = (U8)(OPf_WANT_SCALAR | OPf_KIDS);
    unop->op_private = 1;
    unop->op_first = rep_op;
    unop->op_next = rep_op->op_next;
    rep_op->op_next = (OP *)unop;
    // Asks the hash op for the hash itself instead of its flattened contents, since boolkeys tests
    // the container.
    rep_op->op_flags |= (OPf_REF | OPf_MOD);
    unop->op_sibling = rep_op->op_sibling;
    // The hash is now an only child. Keeping the old sibling would make the second operand of an
    // and/or appear in two places in the tree.
    rep_op->op_sibling = NULL;
    return (OP *)unop;
}

/* A null the run loop would only pass through. */
static bool S_plain_null(const OP *o)
{
    // op_targ keeps the former type of a nulled op. A nulled statement op is excluded because the
    // walk still takes ZN_curcop from it, and a null without a successor is excluded so that
    // skipping loops have somewhere to stop.
    return o->op_type == OP_NULL && o->op_next && o->op_targ != OP_NEXTSTATE
        && o->op_targ != OP_DBSTATE;
}

static bool S_is_hash(const OP *o)
{
    return o && (o->op_type == OP_PADHV || o->op_type == OP_RV2HV);
}

// Puts a boolkeys op over a hash operand when nothing can use the hash's actual value. fop is the
// first operand and sop the second; OP_NOT passes NULL for sop.
static void S_boolean_hash(OP *o, OP *fop, OP *sop)
{
    if (!S_is_hash(fop) && !S_is_hash(sop))
        return;
    OP *nop = o;
    OP *lop = o;
    // If the op's own result is used, follow it through further boolean ops. lop ends as the last
    // one reached: in `!%h || $x` run as a statement, the walk goes from the not to the or, which
    // is in void context, so the rewrite may go ahead.
    if ((nop->op_flags & OPf_WANT) != OPf_WANT_VOID) {
        while (nop && nop->op_next) {
            switch (nop->op_next->op_type) {
            case OP_NOT: case OP_AND: case OP_OR: case OP_DOR:
                lop = nop = nop->op_next;
                break;
            // Nulls are stepped over without becoming lop, because the ops ahead may not have been
            // optimised yet and can still have nulls between them.
            case OP_NULL:
                nop = nop->op_next;
                break;
            default:
                nop = NULL;
                break;
            }
        }
    }
    // The chain ended in an op whose value is wanted, so the hash's own scalar value might get
    // out. Leave the operands alone.
    if ((lop->op_flags & OPf_WANT) != OPf_WANT_VOID)
        return;
    if (S_is_hash(fop))
        cUNOPx(o)->op_first = S_opt_scalarhv(fop);
    // op_first is read again here because the line above may have replaced it with a new boolkeys
    // op, and the second operand must hang from whichever op is first now.
    if (S_is_hash(sop))
        cUNOPx(o)->op_first->op_sibling = S_opt_scalarhv(sop);
}

/* a constant hash key made a shared one: a lookup needs no hashing */
static void S_share_key(OP *keyop)
{
    // The constant is replaced in the op itself, so the pointer to the op's slot is kept, not just
    // the value.
    SV **const svp = &cSVOPx(keyop)->op_sv;
    SV *const sv = *svp;
    if (SvFAKE(sv) && SvREADONLY(sv))
        return;     /* shared already */
    STRLEN keylen;
    const char *const key = SvPV(sv, keylen);
    // A negative length marks a UTF-8 key: five bytes of UTF-8 are passed as -5. The old constant
    // is released only afterwards, because key points into its buffer.
    SV *const shared = Zarn_newSVpvn_share(key, SvUTF8(sv) ? -(I32)keylen : (I32)keylen, 0);
    SvREFCNT_dec(sv);
    *svp = shared;
}

// Checks a constant key at compile time against the declared fields of a typed lexical. It acts
// only when the hash is reached through a plain lexical whose declared class has a FIELDS hash;
// anything else returns quietly, and a key not in that hash croaks.
static void S_check_fields(const OP *hashop, SV *keysv)
{
    const OP *rop = hashop;
    if (rop->op_type != OP_RV2HV)
        return;
    const OP *padop = cUNOPx(rop)->op_first;
    // With a block around the variable, the value comes from the last op in the block.
    if (padop->op_type == OP_SCOPE && (padop->op_flags & OPf_KIDS))
        padop = cLISTOPx(padop)->op_last;
    if (!padop || padop->op_type != OP_PADSV || !ZN_comppad_name)
        return;
    // op_targ is the variable's pad offset, and the same offset in ZN_comppad_name gives its name
    // entry, which carries the declared class.
    SV **const lexp = Zarn_av_fetch(ZN_comppad_name, (I32)padop->op_targ, FALSE);
    if (!lexp || !*lexp || *lexp == &ZN_sv_undef || !SvPAD_TYPED(*lexp))
        return;
    SV *const lexname = *lexp;
    HV *const stash = SvSTASH(lexname);
    SV **const fields = Zarn_hv_fetch(stash, "FIELDS", 6, FALSE);
    if (!fields || !*fields || SvTYPE(*fields) != SVt_PVGV || !GvHV((GV *)*fields))
        return;
    STRLEN keylen;
    const char *const key = SvPV(keysv, keylen);
    if (!Zarn_hv_fetch(GvHV((GV *)*fields), key, SvUTF8(keysv) ? -(I32)keylen : (I32)keylen, FALSE))
        Zarn_croak("No such class field \"%s\" in variable %s of type %s", key, SvPVX(lexname),
                   HvNAME_get(stash));
}

/* @a = sort @a, @a = reverse @a in void context: the left array op, or
 * NULL when the assignment is anything else */
static OP *S_is_inplace_av(OP *o, OP *oright)
{
    // The run order must be exactly: o, null, pushmark, an optional gv, the left array, null,
    // aassign. S_excise_inplace_assign steps through the same sequence without checking it, so a
    // change to one must be made in the other. A `my` or `local` array on either side is refused,
    // since that is not the same storage.
    if (!oright || (oright->op_type != OP_RV2AV && oright->op_type != OP_PADAV)
        || oright->op_next != o || (oright->op_private & OPpLVAL_INTRO))
        return NULL;
    OP *o2 = o->op_next;
    if (!o2 || o2->op_type != OP_NULL)
        return NULL;
    o2 = o2->op_next;
    if (!o2 || o2->op_type != OP_PUSHMARK)
        return NULL;
    o2 = o2->op_next;
    if (o2 && o2->op_type == OP_GV)
        o2 = o2->op_next;
    if (!o2 || (o2->op_type != OP_PADAV && o2->op_type != OP_RV2AV)
        || (o2->op_private & OPpLVAL_INTRO))
        return NULL;
    OP *const oleft = o2;
    o2 = o2->op_next;
    if (!o2 || o2->op_type != OP_NULL)
        return NULL;
    o2 = o2->op_next;
    if (!o2 || o2->op_type != OP_AASSIGN || (o2->op_flags & OPf_WANT) != OPf_WANT_VOID)
        return NULL;
    /* the sort or reverse is the first operand of the right side */
    o2 = cUNOPx(o2)->op_first;
    if (!o2 || o2->op_type != OP_NULL)
        return NULL;
    o2 = cUNOPx(o2)->op_first;
    // The tree must agree with the run order: o has to come directly after the pushmark of the
    // right-hand list.
    if (!o2 || o2->op_type != OP_PUSHMARK || o2->op_sibling != o)
        return NULL;
    /* and both sides name the same array */
    if (oleft->op_type == OP_RV2AV) {
        const OP *const lgv = cUNOPx(oleft)->op_first;
        const OP *const rgv = oright->op_type == OP_RV2AV ? cUNOPx(oright)->op_first : NULL;
        // Package arrays match only when both are reached through a gv op holding the same glob,
        // so `@$r` is refused even if it would lead to the same array. Lexical arrays are compared
        // by pad offset.
        if (!rgv || rgv->op_type != OP_GV || !lgv || lgv->op_type != OP_GV
            || cGVOPx_gv(lgv) != cGVOPx_gv(rgv))
            return NULL;
    } else if (oright->op_type != OP_PADAV || oright->op_targ != oleft->op_targ) {
        return NULL;
    }
    return oleft;
}

/* the assignment's pushmark, gv, left array and aassign leave the chain */
static void S_excise_inplace_assign(OP *o, OP *oright, OP *oleft)
{
    // The operand takes over the left array's flags, so it now delivers the array as an assignment
    // target instead of a list of its elements. Call this only after S_is_inplace_av has matched.
    oright->op_flags = oleft->op_flags;
    OP *o2 = o->op_next->op_next;
    Zarn_op_null(o2);                   /* pushmark */
    o2 = o2->op_next;
    if (o2->op_type == OP_GV) {
        Zarn_op_null(o2);
        o2 = o2->op_next;
    }
    Zarn_op_null(o2);                   /* the left array */
    o2 = o2->op_next->op_next;
    Zarn_op_null(o2);                   /* aassign */
    // The chain sort, null, pushmark, gv, array, null, aassign, X becomes sort, X. The nulled ops
    // stay in the tree.
    o->op_next = o2->op_next;
}

/* A branch walk waiting to be done, as a nested walk would be: the op that
 * owns the branches, where the outer walk stood, and which branch is next.
 * Kept on a heap stack, so 100 000 chained statement modifiers need no
 * C stack. */
enum { PEEP_LOGOP, PEEP_BOOLOP, PEEP_LOOP, PEEP_SUBST };

typedef struct {
    OP *o;
    OP *oldop;
    // The statement current at the owning op. A branch may contain statements of its own, so this
    // is put back before each branch and before the outer walk resumes.
    COP *cop;
    OP *fop, *sop;              /* the operands of and/or/dor */
    // One of the PEEP_ values. It selects which links S_peep_branch hands out and whether the
    // boolean hash rewrite follows.
    U8 kind;
    U8 stage;
} peep_frame;

/* The next branch of a frame's op, or NULL when it has none left. */
static OP **S_peep_branch(peep_frame *f)
{
    // The address of the link is returned, not the op, so that the caller can store the target
    // back with leading nulls skipped. A loop gives redo, next and last for stages 0, 1 and 2, and
    // NULL on the fourth call; the other kinds have one branch at most.
    const int stage = f->stage++;
    switch (f->kind) {
    case PEEP_LOOP:
        if (stage == 0)
            return &cLOOPx(f->o)->op_redoop;
        if (stage == 1)
            return &cLOOPx(f->o)->op_nextop;
        if (stage == 2)
            return &cLOOPx(f->o)->op_lastop;
        return NULL;
    case PEEP_SUBST:
        return stage == 0 ? &cPMOPx(f->o)->op_pmreplstart : NULL;
    default:
        return stage == 0 ? &cLOGOPx(f->o)->op_other : NULL;
    }
}

/* An eval's program belongs to nobody until its compile returns: a croak
 * in the walk frees it on the way out. */
struct S_unowned_root {
    OP *root;
    // Set when the walk has finished. From then on the root is no longer the guard's to free.
    bool done;
};

// Runs when the save stack unwinds, after a finished walk as well as after a croak. The guard's
// own memory is released in both cases, the program only when the walk was cut short.
static void S_free_unowned_root(void *p)
{
    S_unowned_root *const g = (S_unowned_root *)p;
    if (!g->done)
        Zarn_op_free(g->root);
    Safefree(g);
}

// The inner loop follows one chain until it ends or meets an op already done. The code at
// next_branch then takes the next branch from the top frame or, if that has none left, pops the
// frame and carries on after its op. oldop is the last op kept in the current chain and is NULL at
// the head of a branch.
void Zarn_peep(OP *o)
{
    OP *oldop = NULL;
    peep_frame local[32];
    peep_frame *stack = local;
    I32 depth = 0, max = 32;
    U8 kind = PEEP_LOGOP;
    S_unowned_root *guard = NULL;

    // Returning before ENTER means there is no scope to close.
    if (!o || o->op_opt)
        return;
    ENTER;
    SAVEOP();
    SAVEVPTR(ZN_curcop);
    // Only the walk that starts at the eval's own first op guards the program. A walk over a sub
    // compiled inside the eval starts elsewhere and must not free the eval's root.
    if (ZN_in_eval && ZN_eval_root && o == ZN_eval_start) {
        Newx(guard, 1, S_unowned_root);
        guard->root = ZN_eval_root;
        guard->done = false;
        SAVEDESTRUCTOR_X(S_free_unowned_root, guard);
    }
    for (;;) {
    for (; o; o = o->op_next) {
    again:
        // The mark ends the walk at a tail another branch has already covered, and also where a
        // loop's chain leads back to its beginning.
        if (o->op_opt)
            break;
        o->op_opt = 1;
        ZN_op = o;
        // These run before op_type is read, so the switch works on whatever they leave in o.
        Zarn_fuse_operands(o);
        Zarn_fuse_call_ops(o);
        Zarn_fuse_each(o);
        Zarn_fuse_split(o);
        switch (o->op_type) {
        case OP_NEXTSTATE:
        case OP_DBSTATE:
            ZN_curcop = (COP *)o;
            break;

        case OP_CONST:
            // A constant that still has this bit here is a bareword not permitted under strict.
            if (o->op_private & OPpCONST_STRICT)
                Zarn_no_bareword_allowed(o);
            break;

        case OP_CONCAT:
            // A concatenation already yields a string, so a stringify directly after it adds
            // nothing. If the stringify stored its result in a lexical, that target moves to the
            // concat first.
            if (o->op_next && o->op_next->op_type == OP_STRINGIFY) {
                if (o->op_next->op_private & OPpTARGET_MY) {
                    if (o->op_flags & OPf_STACKED)
                        break;      /* a chained append keeps its stringify */
                    o->op_targ = o->op_next->op_targ;
                    // The pad slot now belongs to the concat alone; leaving it here too would give
                    // it two owners.
                    o->op_next->op_targ = 0;
                    o->op_private |= OPpTARGET_MY;
                }
                Zarn_op_null(o->op_next);
            }
            break;

        case OP_STUB:
            if ((o->op_flags & OPf_WANT) != OPf_WANT_LIST)
                break;      /* a scalar stub yields undef */
            goto nothing;

        case OP_NULL:
            if (o->op_targ == OP_NEXTSTATE || o->op_targ == OP_DBSTATE)
                ZN_curcop = (COP *)o;
            // A null may stay reachable from another branch. Left marked, it would stop that
            // branch's walk before the branch's own link had been moved past it.
            o->op_opt = 0;
            /* fall through */
        case OP_SCALAR:
        case OP_LINESEQ:
        case OP_SCOPE:
        nothing:
            // Unlinking needs a predecessor to redirect. At the head of a branch there is none, so
            // the op stays; S_skip_nulls has already moved the branch link past leading nulls.
            if (oldop && o->op_next) {
                /* Hop over a run of plain nulls and point them all past
                 * it: every branch of an elsif chain ends in the same
                 * run, which would otherwise be walked once per branch. */
                OP *next = o->op_next;
                while (S_plain_null(next))
                    next = next->op_next;
                // after is read before the link is overwritten. With A, o, n1, n2, B the loop
                // points n1 and n2 at B, and the lines below let A go straight to B.
                for (OP *n = o->op_next, *after; n != next; n = after) {
                    after = n->op_next;
                    n->op_next = next;
                }
                if (o->op_type == OP_NULL)
                    o->op_next = next;
                oldop->op_next = next;
                o->op_opt = 0;
                o = next;
                // Jumps back without the loop's step, so the op hopped to is examined itself and
                // oldop remains the true predecessor.
                goto again;
            }
            break;

        case OP_PADAV:
        case OP_GV:
            // Folds an array element with a small constant index into one op. A package array
            // arrives as gv, rv2av, const, aelem and a lexical one as padav, const, aelem; pop is
            // where the constant should be.
            if (o->op_type == OP_PADAV || (o->op_next && o->op_next->op_type == OP_RV2AV)) {
                OP *const pop = o->op_type == OP_PADAV ? o->op_next : o->op_next->op_next;
                OP *aelem;
                IV i;
                // The index has to fit in op_private, which is eight bits, so after subtracting
                // the array base it must lie between 0 and 255. With base 0, `$a[7]` stores 7,
                // while `$a[300]` and `$a[-1]` keep the general form. Elements that are localised,
                // deferred or used to create a reference also keep it.
                if (pop && pop->op_type == OP_CONST && (aelem = pop->op_next) != NULL
                    && aelem->op_type == OP_AELEM
                    && !(aelem->op_private
                         & (OPpLVAL_INTRO | OPpLVAL_DEFER | OPpDEREF | OPpMAYBE_LVSUB))
                    && (i = SvIV(cSVOPx(pop)->op_sv) - S_arybase(ZN_curcop)) <= 255 && i >= 0) {
                    // The constant is about to leave the chain, so the walk will not reach it and
                    // its bareword check has to happen now.
                    if (pop->op_private & OPpCONST_STRICT)
                        Zarn_no_bareword_allowed(pop);
                    if (o->op_type == OP_GV)
                        Zarn_op_null(o->op_next);
                    Zarn_op_null(aelem);
                    Zarn_op_null(pop);
                    // Whether the element is to be modified was recorded on the aelem, and the
                    // merged op must still know it.
                    o->op_flags |= aelem->op_flags & OPf_MOD;
                    o->op_next = aelem->op_next;
                    o->op_private = (U8)i;
                    if (o->op_type == OP_GV) {
                        // Creates the glob's array now if it has none.
                        GV *const gv = cGVOPx_gv(o);
                        (void)GvAVn(gv);
                    } else {
                        o->op_flags |= OPf_SPECIAL;   /* indexes the lexical array */
                    }
                    S_settype(o, OP_AELEMFAST);
                }
                break;
            }
            if (o->op_next && o->op_next->op_type == OP_RV2SV) {
                // A package scalar becomes a single gvsv. If the scalar is to be dereferenced and
                // may need a new reference, rv2sv must stay, because that is where Zarn_vivify_ref
                // gets called.
                if (!(o->op_next->op_private & OPpDEREF)) {
                    OP *const rv2sv = o->op_next;
                    Zarn_op_null(rv2sv);
                    o->op_private |= rv2sv->op_private & (OPpLVAL_INTRO | OPpOUR_INTRO);
                    o->op_next = rv2sv->op_next;
                    S_settype(o, OP_GVSV);
                }
            } else if ((o->op_private & OPpEARLY_CV) && ckWARN(WARN_PROTOTYPE)) {
                // A call was compiled before its sub was known, and the sub now in the glob has a
                // prototype, which is the string held in the code value. That call was parsed
                // without it, hence the warning.
                GV *const gv = cGVOPx_gv(o);
                if (SvTYPE(gv) == SVt_PVGV && GvCV(gv) && SvPOK(GvCV(gv))) {
                    SV *const sv = Zarn_sv_newmortal();
                    Zarn_gv_efullname4(sv, gv, NULL, TRUE);
                    Zarn_warner(packWARN(WARN_PROTOTYPE),
                                "%-p() called too early to check prototype", sv);
                }
            } else if (o->op_next && o->op_next->op_type == OP_READLINE && o->op_next->op_next
                       && o->op_next->op_next->op_type == OP_CONCAT
                       && (o->op_next->op_next->op_flags & OPf_STACKED)) {
                /* $x .= <FH> appends straight into the target */
                S_settype(o, OP_RCATLINE);
                // The former glob op now does both the read and the append. Readline and concat
                // stay linked as nulls, and the walk hops over them on its next steps.
                o->op_flags |= OPf_STACKED;
                Zarn_op_null(o->op_next->op_next);
                Zarn_op_null(o->op_next);
            }
            break;

        case OP_NOT:
            S_boolean_hash(o, cUNOPx(o)->op_first, NULL);
            break;

        case OP_ANONLIST:
            Zarn_fuse_anon_list(o);
            break;

        case OP_AND:
        case OP_OR:
            Zarn_fuse_lexical_test(o);
            /* fall through */
        case OP_DOR:
            kind = PEEP_BOOLOP;
            goto branches;

        case OP_MAPWHILE:
        case OP_GREPWHILE:
        case OP_ANDASSIGN:
        case OP_ORASSIGN:
        case OP_DORASSIGN:
        case OP_COND_EXPR:
            if (o->op_type == OP_COND_EXPR)
                Zarn_fuse_lexical_test(o);
            /* fall through */
        case OP_RANGE:
        case OP_ONCE:
            kind = PEEP_LOGOP;
            goto branches;

        case OP_ENTERLOOP:
        case OP_ENTERITER:
            kind = PEEP_LOOP;
            goto branches;

        case OP_SUBST:
            if (!cPMOPx(o)->op_pmreplstart)
                break;
            kind = PEEP_SUBST;
        branches:
            // With 32 frames in use, the next push makes a buffer for 64, copies 32 and doubles
            // max. An earlier spill buffer is not released at this point but stays on the save
            // stack until LEAVE.
            if (depth == max) {
                /* the spill buffer is a value on the save stack, so a
                 * croak in a nested walk frees it too */
                SV *const spill = Zarn_newSV((STRLEN)(2 * max * sizeof(peep_frame)));
                SAVEFREESV(spill);
                memcpy(SvPVX(spill), stack, max * sizeof(peep_frame));
                stack = (peep_frame *)SvPVX(spill);
                max *= 2;
            }
            {
                // Taken only after any growth, since growing moves the stack and would leave an
                // earlier frame pointer aimed at the old copy.
                peep_frame *const f = &stack[depth++];
                f->o = o;
                f->oldop = oldop;
                f->cop = ZN_curcop;
                f->kind = kind;
                f->stage = 0;
                f->fop = kind == PEEP_BOOLOP ? cLOGOPx(o)->op_first : NULL;
                f->sop = f->fop ? f->fop->op_sibling : NULL;
            }
            goto next_branch;

        case OP_EXEC:
            // Only reached if exec fails, the following statement is suspicious unless it handles
            // that failure: exit, warn and die raise no warning.
            if (o->op_next && o->op_next->op_type == OP_NEXTSTATE && ckWARN(WARN_SYNTAX)
                && o->op_next->op_sibling) {
                const I32 t = o->op_next->op_sibling->op_type;
                if (t != OP_EXIT && t != OP_WARN && t != OP_DIE) {
                    // The warning takes its line from ZN_curcop, so the following statement's line
                    // is lent to it and then put back.
                    const U32 oldline = CopLINE(ZN_curcop);
                    CopLINE_set(ZN_curcop, CopLINE((COP *)o->op_next));
                    Zarn_warner(packWARN(WARN_EXEC), "Statement unlikely to be reached");
                    Zarn_warner(packWARN(WARN_EXEC),
                                "\t(Maybe you meant system() when you said exec()?)\n");
                    CopLINE_set(ZN_curcop, oldline);
                }
            }
            break;

        case OP_HELEM: {
            OP *const keyop = cBINOPx(o)->op_last;
            if (!keyop || keyop->op_type != OP_CONST)
                break;
            S_share_key(keyop);
            // A localised element still gets the shared key but skips the field check.
            if (o->op_private & OPpLVAL_INTRO)
                break;
            S_check_fields(cBINOPx(o)->op_first, cSVOPx(keyop)->op_sv);
            break;
        }

        case OP_ANONHASH: {
            /* the string constants in key places of `{ k => v, ... }`
             * shared too: the new hash takes their keys from the string
             * table, where the op keeps them, instead of adding and
             * dropping them with each hash.  Places are known up to the
             * first item that may give other than one value. */
            OP *kid = cLISTOPx(o)->op_first;
            if (kid && kid->op_type == OP_PUSHMARK)
                kid = kid->op_sibling;
            for (U32 i = 0; kid; kid = kid->op_sibling, i++) {
                const I32 t = kid->op_type;
                if (t == OP_CONST) {
                    // Even places are keys: in `{ a => 1, b => 2 }` those are places 0 and 2. Only
                    // a pure string is shared; a constant that also holds a number or a reference
                    // is left as it is.
                    if (!(i & 1) && (SvFLAGS(cSVOPx(kid)->op_sv) & (SVf_POK | SVf_IOK | SVf_NOK | SVf_ROK))
                                        == SVf_POK)
                        S_share_key(kid);
                } else if (t != OP_PADSV && t != OP_GVSV && t != OP_AELEMFAST && t != OP_AELEM
                           && t != OP_HELEM && (kid->op_flags & OPf_WANT) != OPf_WANT_SCALAR) {
                    break;
                }
            }
            break;
        }

        case OP_HSLICE: {
            if (o->op_private & OPpLVAL_INTRO)
                break;
            OP *const list = cLISTOPx(o)->op_first;
            if (!list || list->op_type != OP_PUSHMARK)
                break;
            OP *const keys = list->op_sibling;
            if (!keys || keys->op_type != OP_LIST || !keys->op_sibling)
                break;
            // A slice may mix constant and computed keys, and only the constant ones can be
            // checked now. The hash op is the sibling after the key list.
            for (OP *k = cLISTOPx(keys)->op_first; k; k = k->op_sibling)
                if (k->op_type == OP_CONST)
                    S_check_fields(keys->op_sibling, cSVOPx(k)->op_sv);
            break;
        }

        case OP_SORT: {
            OP *const oright = cUNOPx(o)->op_first;
            if (!oright || oright->op_type != OP_PUSHMARK)
                break;
            // The sort must be the last operand of the reverse, and the test on the pushmark below
            // shows it is also the first. List context matters because a scalar reverse reverses
            // characters, not elements.
            if (!o->op_sibling) {
                OP *const reverse = o->op_next;
                if (reverse && reverse->op_type == OP_REVERSE
                    && (reverse->op_flags & OPf_WANT) == OPf_WANT_LIST) {
                    OP *const pushmark = cUNOPx(reverse)->op_first;
                    if (pushmark && pushmark->op_type == OP_PUSHMARK && pushmark->op_sibling == o) {
                        /* reverse sort: descending order directly */
                        o->op_private |= OPpSORT_REVERSE;
                        Zarn_op_null(reverse);
                        // Both ops had a pushmark, but only the sort is left to consume one.
                        // Linking the outer mark past the inner one keeps marks and users
                        // balanced.
                        pushmark->op_next = oright->op_next;
                        Zarn_op_null(oright);
                    }
                }
            }
            /* @a = sort @a sorts in place */
            OP *operand = oright->op_sibling;
            if (operand && operand->op_type == OP_NULL)
                operand = operand->op_sibling;      /* the comparison block */
            OP *const oleft = S_is_inplace_av(o, operand);
            if (!oleft)
                break;
            o->op_private |= OPpSORT_INPLACE;
            S_excise_inplace_assign(o, operand, oleft);
            break;
        }

        case OP_REVERSE: {
            {
                OP *const mark = cLISTOPx(o)->op_first;
                OP *const operand = mark && mark->op_type == OP_PUSHMARK ? mark->op_sibling : NULL;
                OP *const oleft = S_is_inplace_av(o, operand);
                if (oleft) {
                    /* @a = reverse @a reverses in place */
                    o->op_private |= OPpREVERSE_INPLACE;
                    S_excise_inplace_assign(o, operand, oleft);
                    break;
                }
            }
            /* foreach (reverse LIST): iterate backwards, no reversed copy */
            LISTOP *enter = (LISTOP *)o->op_next;
            OP *gvop = NULL;
            // Looks ahead for the loop's enteriter, past a null and, for a package loop variable,
            // past its gv and rv2gv.
            if (enter && enter->op_type == OP_NULL)
                enter = (LISTOP *)enter->op_next;
            if (enter && enter->op_type == OP_GV) {
                gvop = (OP *)enter;
                enter = (LISTOP *)enter->op_next;
                if (enter && enter->op_type == OP_RV2GV)
                    enter = (LISTOP *)enter->op_next;
            }
            if (!enter || enter->op_type != OP_ENTERITER)
                break;
            OP *const iter = enter->op_next;
            if (!iter || iter->op_type != OP_ITER)
                break;
            OP *const expushmark = enter->op_first;
            if (!expushmark || expushmark->op_type != OP_NULL || expushmark->op_targ != OP_PUSHMARK)
                break;
            LISTOP *const exlist = (LISTOP *)expushmark->op_sibling;
            // The reverse must be the loop's whole list, both last in it and directly after its
            // pushmark. In `foreach (1, reverse @a)` only part of the list runs backwards, so that
            // loop is left alone.
            if (!exlist || exlist->op_type != OP_NULL || exlist->op_targ != OP_LIST
                || exlist->op_last != o)
                break;
            OP *const theirmark = exlist->op_first;
            if (!theirmark || theirmark->op_type != OP_PUSHMARK || theirmark->op_sibling != o)
                break;
            OP *const ourmark = cLISTOPx(o)->op_first;
            if (!ourmark || ourmark->op_type != OP_PUSHMARK)
                break;
            OP *const ourlast = cLISTOPx(o)->op_last;
            // The operands have to lead straight into the reverse, because the link changed below
            // is that of the last operand.
            if (!ourlast || ourlast->op_next != o)
                break;
            OP *const rv2av = ourmark->op_sibling;
            if (rv2av && rv2av->op_type == OP_RV2AV && !rv2av->op_sibling
                && rv2av->op_flags == (OPf_WANT_LIST | OPf_KIDS)
                && enter->op_flags == (OPf_WANT_LIST | OPf_KIDS)) {
                /* one array: walk the array itself */
                rv2av->op_flags = OPf_WANT_SCALAR | OPf_KIDS | OPf_REF;
                enter->op_flags |= OPf_STACKED;
            }
            // Before: loop mark, own mark, operands, reverse, enteriter. After: loop mark,
            // operands, enteriter, with the gv before enteriter if there is one. ourmark's link
            // and flags are copied before it is nulled.
            theirmark->op_next = ourmark->op_next;
            theirmark->op_flags = ourmark->op_flags;
            ourlast->op_next = gvop ? gvop : (OP *)enter;
            Zarn_op_null(ourmark);
            Zarn_op_null(o);
            // Both ops need the flag: one sets up the starting position and the other takes each
            // step.
            enter->op_private |= OPpITER_REVERSED;
            iter->op_private |= OPpITER_REVERSED;
            break;
        }

        case OP_SASSIGN: {
            // The count in op_private must be 2 once the backwards bit is masked off, meaning a
            // plain two-operand assignment, and its result must be unused.
            if ((o->op_flags & OPf_WANT) != OPf_WANT_VOID
                || (o->op_private & ~OPpASSIGN_BACKWARDS) != 2)
                break;
            OP *const refgen = cBINOPx(o)->op_first;
            OP *const rv2gv = cBINOPx(o)->op_last;
            if (!rv2gv || rv2gv->op_type != OP_RV2GV || refgen->op_type != OP_REFGEN)
                break;
            OP *const nlist = cUNOPx(refgen)->op_first;
            if (!nlist || nlist->op_type != OP_NULL || nlist->op_targ != OP_LIST
                || !(nlist->op_flags & OPf_KIDS))
                break;
            if (cLISTOPx(nlist)->op_first->op_type != OP_PUSHMARK)
                break;
            OP *const rv2cv = cLISTOPx(nlist)->op_last;
            if (!rv2cv || rv2cv->op_type != OP_RV2CV)
                break;
            /* *name = \&sub */
            o->op_private |= OPpASSIGN_CV_TO_GV;
            // Zarn_pp_rv2gv then leaves a plain name on the stack instead of creating the glob,
            // and Zarn_pp_rv2cv may hand over a constant's compact form without expanding it to a
            // full glob.
            rv2gv->op_private |= OPpDONT_INIT_GV;
            rv2cv->op_private |= OPpMAY_RETURN_CONSTANT;
            break;
        }

        default:
            break;
        }
        oldop = o;
    }
    next_branch:
        if (!depth)
            break;
        {
            peep_frame *const f = &stack[depth - 1];
            OP **const branch = S_peep_branch(f);
            ZN_curcop = f->cop;
            if (branch) {
                *branch = S_skip_nulls(*branch);
                o = *branch;
                // The op that owns the branch is not its predecessor in op_next order, so nothing
                // in the new chain may redirect it.
                oldop = NULL;
                // An empty branch, or one whose start was already covered, needs no walk; ask the
                // same frame for its next one.
                if (!o || o->op_opt)
                    goto next_branch;
                continue;
            }
            /* every branch walked: the outer walk goes on after the op */
            depth--;
            o = f->o;
            if (f->kind == PEEP_BOOLOP) {
                o->op_opt = 1;
                // Done while o->op_next is still ahead of the walk, because the rewrite looks
                // along that link to see who uses the result.
                S_boolean_hash(o, f->fop, f->sop);
            }
            oldop = o;
            o = o->op_next;
        }
    }
    // Must come before LEAVE, which runs the destructor; otherwise a program that had been walked
    // successfully would be freed.
    if (guard)
        guard->done = true;
    LEAVE;
}

/* The native body of a constant sub: its value, whatever the arguments. */
void const_sv_xsub(CV *cv)
{
    // Popping the mark puts sp below the arguments, which drops them all. A constant without a
    // value then returns an empty list.
    SV **sp = ZN_stack_base + POPMARK;
    SV *const sv = (SV *)CvXSUBANY(cv).any_ptr;
    if (!sv) {
        ZN_stack_sp = sp;
        return;
    }
    // A call without arguments has not reserved a slot for the result. The stored value itself is
    // pushed, not a copy.
    EXTEND(sp, 1);
    sp[1] = sv;
    ZN_stack_sp = sp + 1;
}

ZN_END_EXTERN_C
