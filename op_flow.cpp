/* op_flow.cpp: statements, logical operators, conditionals, ranges,
 * loops, loop exits, given/when and assignment.
 *
 * These constructors wire execution order by hand.  A logical construct
 * is wrapped in a null op (or a not) that both paths lead to; constant
 * conditions are decided here and the dead branch is freed.
 */
#include "zarn.h"
#include "op_int.h"
#include "op_arybase.h"

// Builds the op-tree pieces for statements and control flow: operand subtrees come in, and the
// returned op takes their place in the tree. Conditions go through S_new_logop, which may discard
// one operand and reports that through its pointer arguments, so the loop builders can tell
// whether condition or body survived. A foreach is layered: Zarn_newFOROP prepares the iterator,
// Zarn_newWHILEOP supplies the loop around it, and Zarn_newSTATEOP puts a statement op in front.
// Until a parent links it, a finished construct keeps its first op to run in op_next, so LINKLIST
// has to be read before that field is overwritten. The builders also talk through parser globals:
// the pending statement line, ZN_hints, ZN_modcount, ZN_arybase_rhs and ZN_generation.
ZN_START_EXTERN_C

#define PARSE_FAILED (Zarn_parser_error_count() != 0)

/* generation stamps of common-variable detection, in fields that are
 * free at compile time */
#define GvASSIGN_GENERATION(gv)  (((XPVGV *)SvANY(gv))->xpv_len)
#define PadASSIGN_GENERATION(sv) (((XPVNV *)SvANY(sv))->xiv_u.xivu_uv)

static void S_settype(OP *o, I32 type)
{
    // op_type and op_ppaddr must change together, or the op would be treated as one type and run
    // the function of another.
    o->op_type = (U16)type;
    o->op_ppaddr = ZN_ppaddr[type];
}

static void *S_op_calloc(size_t size)
{
    return Zarn_op_alloc_bytes(size);
}

static OP *S_checkop(I32 type, OP *o)
{
    // A masked type does not return: the op is freed first, since the croak would leave nobody
    // holding it.
    if (ZN_op_mask && ZN_op_mask[type]) {
        Zarn_op_free(o);
        Zarn_croak("'%s' trapped by operation mask", ZN_op_desc[type]);
    }
    return ZN_check[type](o);
}

static OP *S_force_list(OP *o)
{
    // A null argument gives an empty list. The list op is then nulled, so it keeps its kids in the
    // tree but no longer runs as a list.
    if (!o || o->op_type != OP_LIST)
        o = Zarn_newLISTOP(OP_LIST, 0, o, NULL);
    Zarn_op_null(o);
    return o;
}

/* ---- statements ---- */

static STRLEN *S_dup_warnings(STRLEN *w)
{
    // Special values are markers rather than buffers, so they are returned as they are. Otherwise
    // w[0] holds the byte count after the header word: with an 8-byte STRLEN and w[0] of 12, 20
    // bytes are copied.
    if (specialWARN(w))
        return w;
    const size_t size = sizeof(STRLEN) + w[0];
    STRLEN *const copy = (STRLEN *)Zarn_safesysmalloc(size);
    memcpy(copy, w, size);
    return copy;
}

static struct refcounted_he *S_he_inc(struct refcounted_he *he)
{
    // The hints chain is shared, not copied; the new holder counts as one more reference. An empty
    // chain is null and passes through.
    if (he)
        he->refcounted_he_refcnt++;
    return he;
}

OP *Zarn_newSTATEOP(I32 flags, char *label, OP *o)
{
    // Called before the cop is built, because the sequence number it returns is stamped into
    // cop_seq.
    const U32 seq = Zarn_intro_my();
    COP *const cop = (COP *)S_op_calloc(sizeof(COP));

    // The debugger variant needs three things: bit 0x2 in ZN_zarndb, a line number on the current
    // cop, and a package other than the debugger's own.
    if ((ZN_zarndb & 0x2) && CopLINE(ZN_curcop) && ZN_curstash != ZN_debstash) {
        S_settype((OP *)cop, OP_DBSTATE);
    } else {
        S_settype((OP *)cop, OP_NEXTSTATE);
    }
    cop->op_flags = (U8)flags;
    CopHINTS_set(cop, ZN_hints);
    // A statement op has no operands to run first, so it is its own starting point until it is
    // linked.
    cop->op_next = (OP *)cop;
    cop->cop_seq = seq;
    CopHINTS_set(&ZN_compiling, CopHINTS_get(cop));
    cop->cop_warnings = S_dup_warnings(ZN_curcop->cop_warnings);
    cop->cop_hints_hash = S_he_inc(ZN_curcop->cop_hints_hash);
    if (label) {
        // The label is added on top of the chain reference taken just above, and the returned head
        // replaces it in the cop.
        cop->cop_hints_hash = Zarn_store_cop_label(cop->cop_hints_hash, label);
        ZN_hints |= HINT_BLOCK_SCOPE;
        /* the label lives in the hints chain; the parser's copy goes */
        SAVEFREEPV(label);
    }

    const I32 sl = Zarn_parser_statement_line();
    // -1 means no line is pending. A recorded line is used once: if 12 was recorded for a
    // multi-line statement, this cop gets 12 and the reset makes the next one fall back to the
    // current line.
    if (sl == -1) {
        CopLINE_set(cop, CopLINE(ZN_curcop));
    } else {
        CopLINE_set(cop, sl);
        Zarn_parser_set_statement_line(-1);
    }
    // The cop holds its own reference to the file's glob, hence the increment.
    CopFILEGV_set(cop, (GV *)SvREFCNT_inc((SV *)CopFILEGV(ZN_curcop)));
    CopSTASH_set(cop, ZN_curstash);

    if ((ZN_zarndb & (0x2 | 0x400)) && ZN_curstash != ZN_debstash && CopFILEGV(cop)
        && GvAV(CopFILEGV(cop))) {
        // The file's array is indexed by line. The entry for this line receives the cop's address
        // as an integer, so the statement can be found from its line number; FALSE keeps the
        // lookup from creating missing entries.
        SV **const svp = Zarn_av_fetch(GvAV(CopFILEGV(cop)), (I32)CopLINE(cop), FALSE);
        if (svp && *svp != &ZN_sv_undef) {
            (void)SvIOK_on(*svp);
            SvIV_set(*svp, (IV)(UV)cop);
        }
    }

    // With OPf_SPECIAL the cop stays in the tree as a null op and does not run as a statement.
    if (flags & OPf_SPECIAL)
        Zarn_op_null((OP *)cop);
    return Zarn_prepend_elem(OP_LINESEQ, (OP *)cop, o);
}

/* ---- logical operators ---- */

static OP *S_search_const(OP *o)
{
    // Finds the constant that decides the value of an expression, looking through null ops and
    // blocks. A block qualifies when its last kid does and nothing but enter, null or nextstate
    // ops comes before it: enter, nextstate, const yields the const, while const followed by
    // another kid yields NULL.
    switch (o->op_type) {
    case OP_CONST:
        return o;
    case OP_NULL:
        if (o->op_flags & OPf_KIDS)
            return S_search_const(cUNOPx(o)->op_first);
        break;
    case OP_LEAVE:
    case OP_SCOPE:
    case OP_LINESEQ: {
        if (!(o->op_flags & OPf_KIDS))
            return NULL;
        OP *kid = cLISTOPx(o)->op_first;
        while (kid) {
            if (kid->op_type == OP_ENTER || kid->op_type == OP_NULL
                || kid->op_type == OP_NEXTSTATE) {
                // The last kid is not skipped even if it is one of these types, because it is the
                // one that gives the block its value.
                if (!kid->op_sibling)
                    break;
                kid = kid->op_sibling;
                continue;
            }
            if (kid != cLISTOPx(o)->op_last)
                return NULL;
            break;
        }
        return kid ? S_search_const(kid) : NULL;
    }
    default:
        break;
    }
    return NULL;
}

static bool S_is_my_decl(const OP *o)
{
    // State variables are left out, so the "my() in false conditional" warning does not fire for
    // them.
    return (o->op_type == OP_PADSV || o->op_type == OP_PADAV || o->op_type == OP_PADHV)
        && (o->op_private & OPpLVAL_INTRO) && !(o->op_private & OPpPAD_STATE);
}

// Both operands are passed by address so the caller can see what folding did. *firstp becomes NULL
// when a constant condition selects the second operand, and *otherp becomes NULL when the second
// operand was freed; without folding both stay set.
static OP *S_new_logop(I32 type, I32 flags, OP **firstp, OP **otherp)
{
    OP *first = *firstp;
    OP *other = *otherp;
    bool prepend_not = FALSE;

    // Xor needs both values whatever the first one is, so there is no branch to wire and an
    // ordinary binary op will do.
    if (type == OP_XOR)
        return Zarn_newBINOP(type, flags, Zarn_scalar(first), Zarn_scalar(other));

    Zarn_scalarboolean(first);

    /* !a && !b runs as !(a || b); unless (a) as if (!a) */
    if ((type == OP_AND || type == OP_OR) && first->op_type == OP_NOT
        && (first->op_flags & OPf_KIDS)
        && ((first->op_flags & OPf_SPECIAL)
            || (other && other->op_type == OP_NOT && !(other->op_flags & OPf_SPECIAL)))) {
        // With two nots, !a && !b turns into a || b, and the not added at the end restores the
        // value. With one not, !a && b turns into a || b: b still runs exactly when a is false,
        // but a skipped b leaves a as the result instead of !a, so that form requires OPf_SPECIAL
        // on the first not.
        type = type == OP_AND ? OP_OR : OP_AND;
        Zarn_op_null(first);
        if (other && other->op_type == OP_NOT) {
            Zarn_op_null(other);
            prepend_not = TRUE;
        }
    }

    // The search sees through a not that was nulled just above, and the type was swapped along
    // with it, so the constant is tested against the right operator.
    OP *const cstop = S_search_const(first);
    if (cstop && other) {
        SV *const sv = cSVOPx(cstop)->op_sv;
        if (cstop->op_private & OPpCONST_STRICT)
            Zarn_no_bareword_allowed(cstop);
        else if (cstop->op_private & OPpCONST_BARE)
            Zarn_ck_warner(packWARN(WARN_BAREWORD), "Bareword found in conditional");

        // The constant lets the second operand run: 1 && f() becomes f(), and so does 0 || f().
        // For OP_DOR only definedness counts, so a constant 0 there keeps the first operand and
        // drops the second.
        if ((type == OP_AND && SvTRUE(sv)) || (type == OP_OR && !SvTRUE(sv))
            || (type == OP_DOR && !SvOK(sv))) {
            *firstp = NULL;
            if (other->op_type == OP_CONST)
                other->op_private |= OPpCONST_SHORTCIRCUIT;
            Zarn_op_free(first);
            // The extra null op hides the OP_LEAVE type from code that tests the type of the
            // returned op.
            if (other->op_type == OP_LEAVE)
                other = Zarn_newUNOP(OP_NULL, OPf_SPECIAL, other);
            return other;
        }
        /* the second operand can never run: my $x if 0 */
        const OP *o2 = other;
        // For a declaration list, steps over the pushmark to the first variable. Only that one is
        // examined, which is enough to recognise my ($x, $y).
        if (o2->op_type == OP_LIST && cLISTOPx(o2)->op_first
            && cLISTOPx(o2)->op_first->op_type == OP_PUSHMARK
            && cLISTOPx(o2)->op_first->op_sibling)
            o2 = cLISTOPx(o2)->op_first->op_sibling;
        if (S_is_my_decl(o2))
            Zarn_ck_warner_d(packWARN(WARN_DEPRECATED), "Deprecated use of my() in false conditional");
        *otherp = NULL;
        // The constant may sit deeper inside first, in a block for example; the mark is set only
        // when first is the constant itself.
        if (first->op_type == OP_CONST)
            first->op_private |= OPpCONST_SHORTCIRCUIT;
        Zarn_op_free(other);
        return first;
    }
    // Warns when an assigned value is tested for truth although a legitimate "0" would read as
    // false. Loop conditions of these shapes have already been wrapped in defined by
    // S_implicit_defined and do not match here. OP_DOR is exempt because it tests definedness
    // anyway.
    if ((first->op_flags & OPf_KIDS) && type != OP_DOR && ckWARN(WARN_MISC)) {
        const OP *const k1 = cUNOPx(first)->op_first;
        const OP *const k2 = k1 ? k1->op_sibling : NULL;
        I32 warnop = 0;
        if (first->op_type == OP_NULL) {
            // This is the shape Zarn_newASSIGNOP gives $x = <FH>: a null op over the target and a
            // stacked readline.
            if (k2 && k2->op_type == OP_READLINE && (k2->op_flags & OPf_STACKED)
                && (k1->op_flags & OPf_WANT) == OPf_WANT_SCALAR)
                warnop = k2->op_type;
        } else if (first->op_type == OP_SASSIGN && k1) {
            if (k1->op_type == OP_READDIR || k1->op_type == OP_GLOB || k1->op_type == OP_EACH)
                warnop = k1->op_type;
            else if (k1->op_type == OP_NULL && k1->op_targ == OP_GLOB)
                warnop = OP_GLOB;
        }
        if (warnop) {
            const U32 oldline = CopLINE(ZN_curcop);
            const I32 sl = Zarn_parser_statement_line();
            // The current cop borrows the pending statement line so the warning points at the
            // start of the statement, and gets its own line back afterwards.
            if (sl != -1)
                CopLINE_set(ZN_curcop, sl);
            Zarn_warner(packWARN(WARN_MISC), "Value of %s%s can be \"0\"; test with defined()",
                        ZN_op_desc[warnop],
                        (warnop == OP_READLINE || warnop == OP_GLOB) ? " construct"
                                                                     : "() operator");
            CopLINE_set(ZN_curcop, oldline);
        }
    }

    if (!other)
        return first;

    // In these forms other is a one-operand assignment built by Zarn_newASSIGNOP. Its target comes
    // from the first operand, so the usual operand order is reversed and the assignment has to be
    // told.
    if (type == OP_ANDASSIGN || type == OP_ORASSIGN || type == OP_DORASSIGN)
        other->op_private |= OPpASSIGN_BACKWARDS;

    LOGOP *const logop = (LOGOP *)S_op_calloc(sizeof(LOGOP));
    S_settype((OP *)logop, type);
    logop->op_first = first;
    logop->op_flags = (U8)(flags | OPf_KIDS);
    logop->op_other = LINKLIST(other);
    logop->op_private = (U8)(1 | (flags >> 8));

    /* the first operand runs first, then the logical op */
    logop->op_next = LINKLIST(first);
    // For a && b the order is: the ops of a, then the logical op, which either enters b through
    // op_other or goes straight on to the wrapper. The link from b to the wrapper is made once the
    // wrapper exists.
    first->op_next = (OP *)logop;
    first->op_sibling = other;

    (void)S_checkop(type, (OP *)logop);

    // A not in place of the null op undoes the inversion made when two nots were merged.
    OP *const o = Zarn_newUNOP(prepend_not ? OP_NOT : OP_NULL, 0, (OP *)logop);
    other->op_next = o;
    return o;
}

OP *Zarn_newLOGOP(I32 type, I32 flags, OP *first, OP *other)
{
    // Passes the addresses of its own parameters, so its callers see the resulting op but not
    // which operand was folded away.
    return S_new_logop(type, flags, &first, &other);
}

OP *Zarn_newCONDOP(I32 flags, OP *first, OP *trueop, OP *falseop)
{
    // A missing branch reduces to a two-way operator: without a false branch it is first &&
    // trueop, without a true branch first || falseop.
    if (!falseop)
        return Zarn_newLOGOP(OP_AND, 0, first, trueop);
    if (!trueop)
        return Zarn_newLOGOP(OP_OR, 0, first, falseop);

    Zarn_scalarboolean(first);
    OP *const cstop = S_search_const(first);
    if (cstop) {
        // cstop lies inside first, so its value and its flags are read before first is freed. A
        // true constant keeps trueop and frees falseop, a false one the reverse.
        const bool left = SvTRUE(cSVOPx(cstop)->op_sv);
        OP *live = left ? trueop : falseop;
        OP *const dead = left ? falseop : trueop;
        if ((cstop->op_private & OPpCONST_BARE) && (cstop->op_private & OPpCONST_STRICT))
            Zarn_no_bareword_allowed(cstop);
        Zarn_op_free(first);
        Zarn_op_free(dead);
        if (live->op_type == OP_LEAVE)
            live = Zarn_newUNOP(OP_NULL, OPf_SPECIAL, live);
        return live;
    }

    LOGOP *const logop = (LOGOP *)S_op_calloc(sizeof(LOGOP));
    S_settype((OP *)logop, OP_COND_EXPR);
    logop->op_first = first;
    logop->op_flags = (U8)(flags | OPf_KIDS);
    logop->op_private = (U8)(1 | (flags >> 8));
    // The conditional op enters the true branch through op_other and the false branch through
    // op_next.
    logop->op_other = LINKLIST(trueop);
    logop->op_next = LINKLIST(falseop);
    (void)S_checkop(OP_COND_EXPR, (OP *)logop);

    // Must be read before the next assignment, which makes first lead to the conditional and would
    // hide where the condition starts.
    OP *const start = LINKLIST(first);
    first->op_next = (OP *)logop;
    first->op_sibling = trueop;
    // The kids are chained as condition, true branch, false branch. S_is_list_assignment relies on
    // this order to reach both branches.
    trueop->op_sibling = falseop;
    OP *const o = Zarn_newUNOP(OP_NULL, 0, (OP *)logop);
    trueop->op_next = falseop->op_next = o;
    // The construct is fully wired at this point; storing the start here lets a parent pick it up
    // without relinking the inside, which would overwrite the branch links.
    o->op_next = start;
    return o;
}

OP *Zarn_newRANGE(I32 flags, OP *left, OP *right)
{
    // The tree is null over flop over flip over range, with both end points as kids of range. At
    // run time range selects one of two paths: op_next evaluates the left end and then flip,
    // op_other evaluates the right end and then flop.
    LOGOP *const range = (LOGOP *)S_op_calloc(sizeof(LOGOP));
    S_settype((OP *)range, OP_RANGE);
    range->op_first = left;
    range->op_flags = OPf_KIDS;
    // Taken before left is pointed at flip further down, since that overwrites the link to its
    // start.
    OP *const leftstart = LINKLIST(left);
    range->op_other = LINKLIST(right);
    range->op_private = (U8)(1 | (flags >> 8));
    left->op_sibling = right;
    // A temporary self-link. It makes linking flop stop at range instead of descending into the
    // end points, which are wired by hand afterwards.
    range->op_next = (OP *)range;

    OP *const flip = Zarn_newUNOP(OP_FLIP, flags, (OP *)range);
    OP *const flop = Zarn_newUNOP(OP_FLOP, 0, flip);
    OP *const o = Zarn_newUNOP(OP_NULL, 0, flop);
    Zarn_linklist(flop);
    // These links have to follow the linking of flop, because that step writes op_next in range
    // and flip as well.
    range->op_next = leftstart;
    left->op_next = flip;
    right->op_next = flop;

    /* lexical slots: the state of the flip-flop survives between runs */
    range->op_targ = Zarn_pad_alloc(OP_RANGE, SVs_PADMY);
    Zarn_sv_upgrade(ZN_curpad[range->op_targ], SVt_PVNV);
    flip->op_targ = Zarn_pad_alloc(OP_RANGE, SVs_PADMY);
    Zarn_sv_upgrade(ZN_curpad[flip->op_targ], SVt_PVNV);

    // Constant ends are flagged one by one. For 10..20 both flags are set and the result stays
    // unlinked; for $x..20 only flop is flagged, so the result is linked below.
    flip->op_private = left->op_type == OP_CONST ? OPpFLIP_LINENUM : 0;
    flop->op_private = right->op_type == OP_CONST ? OPpFLIP_LINENUM : 0;
    flip->op_next = o;
    /* only a range of two constants stays unlinked: a constant list */
    if (!flip->op_private || !flop->op_private)
        Zarn_linklist(o);
    return o;
}

/* a condition that reads a line, a directory entry or a glob assigns $_
 * and tests definedness */
static OP *S_implicit_defined(OP *expr)
{
    if (expr->op_type == OP_READLINE || expr->op_type == OP_READDIR || expr->op_type == OP_GLOB
        || (expr->op_type == OP_NULL && expr->op_targ == OP_GLOB)) {
        // while (<FH>) becomes while (defined($_ = <FH>)), so a line or file name that reads as
        // false, such as "0", does not end the loop.
        return Zarn_newUNOP(OP_DEFINED, 0, Zarn_newASSIGNOP(0, Zarn_newDEFSVOP(), 0, expr));
    }
    // Here the condition already contains the assignment, as in while ($f = readdir D), so only
    // the defined test is added. Other conditions are returned unchanged.
    if (expr->op_flags & OPf_KIDS) {
        const OP *const k1 = cUNOPx(expr)->op_first;
        const OP *const k2 = k1 ? k1->op_sibling : NULL;
        if (expr->op_type == OP_NULL) {
            if (k2 && (k2->op_type == OP_READLINE || k2->op_type == OP_READDIR)
                && (k2->op_flags & OPf_STACKED) && (k1->op_flags & OPf_WANT) == OPf_WANT_SCALAR)
                return Zarn_newUNOP(OP_DEFINED, 0, expr);
        } else if (expr->op_type == OP_SASSIGN && k1) {
            if (k1->op_type == OP_READDIR || k1->op_type == OP_GLOB || k1->op_type == OP_EACH
                || (k1->op_type == OP_NULL && k1->op_targ == OP_GLOB))
                return Zarn_newUNOP(OP_DEFINED, 0, expr);
        }
    }
    return expr;
}

OP *Zarn_newLOOPOP(I32 flags, I32 debuggable, OP *expr, OP *block)
{
    (void)debuggable;
    // A do block or sub call marked OPf_SPECIAL is a body that must run before the condition is
    // first tested.
    const bool once = block && (block->op_flags & OPf_SPECIAL)
                      && (block->op_type == OP_ENTERSUB || block->op_type == OP_NULL);

    if (expr) {
        if (once && expr->op_type == OP_CONST && !SvTRUE(cSVOPx(expr)->op_sv)) {
            Zarn_op_free(expr);
            return block;   /* do {} while 0 runs once */
        }
        expr = S_implicit_defined(expr);
    }

    if (!block)
        block = Zarn_newOP(OP_NULL, 0);
    // The unstack op closes the body, so it runs at the end of an iteration, before control
    // returns to the condition.
    OP *listop = Zarn_append_elem(OP_LINESEQ, block, Zarn_newOP(OP_UNSTACK, 0));
    OP *o = S_new_logop(OP_AND, 0, &expr, &listop);

    // The back edge of the loop: the last op of the body leads to the start of the condition, or
    // of the body when a true constant was folded away. A null listop means a false constant freed
    // the body.
    if (listop)
        cLISTOPx(listop)->op_last->op_next = (o == listop) ? LINKLIST(o) : LINKLIST(o);
    // Moves the entry point from the condition to the first op of the body, which the logical op
    // holds in op_other. That is what makes do {} while run its body before the first test.
    if (once && o != listop)
        o->op_next = cLOGOPx(cUNOPx(o)->op_first)->op_other;
    if (o == listop)
        o = Zarn_newUNOP(OP_NULL, 0, o);   /* keeps do {} while 1 its block */
    o->op_flags |= (U8)flags;
    o = Zarn_scope(o);
    o->op_flags |= OPf_SPECIAL;     /* the block keeps the current match */
    return o;
}

OP *Zarn_newWHILEOP(I32 flags, I32 debuggable, LOOP *loop, I32 whileline, OP *expr,
                    OP *block, OP *cont, I32 has_my)
{
    (void)debuggable;
    OP *next = NULL;
    OP *o;

    if (expr)
        expr = S_implicit_defined(expr);

    if (!block)
        block = Zarn_newOP(OP_NULL, 0);
    else if (cont || has_my)
        block = Zarn_scope(block);

    // next goes to the continue block if there is one, otherwise to the unstack op when there is a
    // condition. In both cases the per-iteration cleanup still runs before the condition is tested
    // again.
    if (cont)
        next = LINKLIST(cont);
    if (expr) {
        OP *const unstack = Zarn_newOP(OP_UNSTACK, 0);
        if (!next)
            next = unstack;
        cont = Zarn_append_elem(OP_LINESEQ, cont, unstack);
    }

    OP *listop = Zarn_append_list(OP_LINESEQ, block, cont);
    // The body starts here. redo jumps to this op and so repeats the body without testing the
    // condition.
    OP *const redo = LINKLIST(listop);

    if (expr) {
        // Makes a warning raised while the condition is built report the line of the loop rather
        // than the line the parser has reached.
        Zarn_parser_set_statement_line(whileline);
        Zarn_scalar(listop);
        o = S_new_logop(OP_AND, 0, &expr, &listop);
        // S_new_logop returned the false constant and has already freed the body, so the condition
        // and the loop record are what is left to release.
        if (o == expr && o->op_type == OP_CONST && !SvTRUE(cSVOPx(o)->op_sv)) {
            /* while (0) {...} is nothing */
            Zarn_op_free(expr);
            Zarn_op_free((OP *)loop);
            return NULL;
        }
        // Back edge to the condition. When a true constant was folded away there is no condition
        // left, and the loop returns to the start of the body.
        if (listop)
            cLISTOPx(listop)->op_last->op_next = (o == listop) ? redo : LINKLIST(o);
    } else {
        // Without a condition no back edge is made: the body runs once and falls through to the
        // leave op, yet loop exits still work in it.
        o = listop;
    }

    if (!loop) {
        // Zarn_newFOROP passes in its own record, made from the iterator op; other loops get a
        // plain one here.
        loop = (LOOP *)S_op_calloc(sizeof(LOOP));
        S_settype((OP *)loop, OP_ENTERLOOP);
        loop->op_private = 0;
        loop->op_next = (OP *)loop;
    }

    o = Zarn_newBINOP(OP_LEAVELOOP, 0, (OP *)loop, o);
    // The targets of the loop exits: redo restarts the body, last goes to the leave op, and next
    // does the same when there is neither a condition nor a continue block.
    loop->op_redoop = redo;
    loop->op_lastop = o;
    loop->op_nextop = next ? next : o;
    o->op_flags |= (U8)flags;
    o->op_private |= (U8)(flags >> 8);
    return o;
}

// Keeps two operand trees reachable while a call that may croak is running. done says that the
// trees have a new owner.
struct S_pending_pair {
    OP *a, *b;
    bool done;
};

static void S_free_pending_pair(void *p)
{
    S_pending_pair *const g = (S_pending_pair *)p;
    // Runs on an ordinary LEAVE as well as on a croak. The trees are freed only if the call did
    // not complete; the record is freed either way.
    if (!g->done) {
        Zarn_op_free(g->a);
        Zarn_op_free(g->b);
    }
    Safefree(g);
}

OP *Zarn_newFOROP(I32 flags, char *label, U32 forline, OP *sv, OP *expr, OP *block,
                  OP *cont)
{
    PADOFFSET padoff = 0;
    I32 iterflags = 0;
    I32 iterpflags = 0;

    if (sv) {
        if (sv->op_type == OP_RV2SV) {
            iterpflags = sv->op_private & OPpOUR_INTRO;
            // For a global variable the loop needs the glob rather than the scalar's value, so the
            // op is turned into a glob lookup in place.
            S_settype(sv, OP_RV2GV);
            const OP *const kid = cUNOPx(sv)->op_first;
            if (kid && kid->op_type == OP_GV && cGVOPx_gv(kid) == ZN_defgv)
                iterpflags |= OPpITER_DEF;
        } else if (sv->op_type == OP_PADSV) {
            iterpflags = sv->op_private & OPpLVAL_INTRO;
            padoff = sv->op_targ;
            // The loop record takes over this pad slot. Clearing op_targ first keeps the freed op
            // from taking the slot with it.
            sv->op_targ = 0;
            Zarn_op_free(sv);
            sv = NULL;
            SV *const namesv = AvARRAY(ZN_comppad_name)[padoff];
            // Recognises a lexical $_ by its two-character name, so it is flagged like the global
            // one.
            if (namesv && namesv != &ZN_sv_undef && SvCUR(namesv) == 2
                && SvPVX(namesv)[0] == '$' && SvPVX(namesv)[1] == '_')
                iterpflags |= OPpITER_DEF;
        } else {
            /* the loop would have owned its parts */
            const char *const desc = ZN_op_desc[sv->op_type];
            Zarn_op_free(sv);
            Zarn_op_free(expr);
            Zarn_op_free(block);
            Zarn_op_free(cont);
            if (label)
                SAVEFREEPV(label);
            Zarn_croak("Can't use %s for loop variable", desc);
        }
    } else {
        // With no variable named, a lexical $_ in scope is used. If none is found, or the name was
        // declared with our, the global $_ is used.
        const PADOFFSET offset = Zarn_pad_findmy("$_", 2, 0);
        if (offset == PAD_NOT_FOUND || offset == NOT_IN_PAD
            || SvPAD_OUR(AvARRAY(ZN_comppad_name)[offset]))
            sv = Zarn_newGVOP(OP_GV, 0, ZN_defgv);
        else
            padoff = offset;
        iterpflags |= OPpITER_DEF;
    }

    // A lone array is handed to the iterator as a container and marked OPf_STACKED, instead of
    // being flattened into a list of its elements.
    if (expr->op_type == OP_RV2AV || expr->op_type == OP_PADAV) {
        expr = Zarn_mod(S_force_list(Zarn_scalar(Zarn_doref(expr, OP_ITER, TRUE))), OP_GREPSTART);
        iterflags |= OPf_STACKED;
    } else if (expr->op_type == OP_NULL && (expr->op_flags & OPf_KIDS)
               && cBINOPx(expr)->op_first->op_type == OP_FLOP) {
        /* for ($x..$y) counts from one end point to the other */
        UNOP *const flip = (UNOP *)cUNOPx(cBINOPx(expr)->op_first)->op_first;
        LOGOP *const range = (LOGOP *)flip->op_first;
        OP *const left = range->op_first;
        OP *const right = left->op_sibling;
        // Detaches the end points, so that freeing the range expression below removes the
        // flip-flop ops around them but not the end points themselves.
        range->op_flags &= ~OPf_KIDS;
        range->op_first = NULL;
        left->op_sibling = NULL;
        LISTOP *const listop = (LISTOP *)Zarn_newLISTOP(OP_LIST, 0, left, right);
        // Rewires the end points to run one after the other. For 1..3 the order becomes pushmark,
        // 1, 3, list. The starts of both ends are read from the range op, so this must happen
        // before expr is freed.
        listop->op_first->op_next = range->op_next;
        left->op_next = range->op_other;
        right->op_next = (OP *)listop;
        listop->op_next = listop->op_first;
        Zarn_op_free(expr);
        expr = (OP *)listop;
        Zarn_op_null(expr);
        iterflags |= OPf_STACKED;
    } else {
        expr = Zarn_mod(S_force_list(expr), OP_GREPSTART);
    }

    OP *iter = Zarn_list(Zarn_convert(OP_ENTERITER, iterflags,
                                      Zarn_append_elem(OP_LIST, expr, Zarn_scalar(sv))));
    iter->op_private = (U8)iterpflags;
    /* grown in place into a loop record */
    LOOP *const loop = (LOOP *)realloc(iter, sizeof(LOOP));
    if (!loop)
        Zarn_croak_no_mem();
    // realloc leaves the added part of the record undefined. Zarn_newWHILEOP fills in the real
    // targets later.
    loop->op_redoop = loop->op_nextop = loop->op_lastop = NULL;
    loop->op_targ = padoff;

    // The iterator step serves as the loop condition: the loop goes on for as long as OP_ITER
    // yields true.
    OP *const wop = Zarn_newWHILEOP(flags, 1, loop, (I32)forline, Zarn_newOP(OP_ITER, 0), block,
                                    cont, 0);
    // The statement op built next consumes this line, so the loop is reported at its first line
    // and not at the end of its body.
    Zarn_parser_set_statement_line((I32)forline);
    return Zarn_newSTATEOP(0, label, wop);
}

OP *Zarn_newLOOPEX(I32 type, OP *label)
{
    OP *o;
    // Everything except a goto with a computed target takes this path. The label text is copied
    // before the label op is freed, as the op owns the original.
    if (type != OP_GOTO || label->op_type == OP_CONST) {
        if (label->op_type == OP_STUB && (label->op_flags & OPf_PARENS)) {
            o = Zarn_newOP(type, OPf_SPECIAL);     /* last() is last */
        } else {
            o = Zarn_newPVOP(type, 0, Zarn_savesharedpv(label->op_type == OP_CONST
                                                            ? SvPV_nolen(cSVOPx(label)->op_sv)
                                                            : ""));
        }
        Zarn_op_free(label);
    } else {
        // goto &sub must not call the sub while its target is being worked out, so a call without
        // stacked arguments becomes a reference to the sub.
        if (label->op_type == OP_ENTERSUB && !(label->op_flags & OPf_STACKED))
            label = Zarn_newUNOP(OP_REFGEN, 0, Zarn_mod(label, OP_REFGEN));
        o = Zarn_newUNOP(type, OPf_STACKED, label);
    }
    ZN_hints |= HINT_BLOCK_SCOPE;
    return o;
}

/* ---- given / when ---- */

static OP *S_ref_array_or_hash(OP *cond)
{
    // Arrays and hashes are passed by reference, so the match sees the container itself instead of
    // a list of its contents. Other conditions, and a missing one, pass through.
    if (cond && (cond->op_type == OP_RV2AV || cond->op_type == OP_PADAV
                 || cond->op_type == OP_RV2HV || cond->op_type == OP_PADHV))
        return Zarn_newUNOP(OP_REFGEN, 0, Zarn_mod(cond, OP_REFGEN));
    return cond;
}

static OP *S_newGIVWHENOP(OP *cond, OP *block, I32 enter_opcode, I32 leave_opcode,
                          PADOFFSET entertarg)
{
    LOGOP *const enterop = (LOGOP *)S_op_calloc(sizeof(LOGOP));
    S_settype((OP *)enterop, enter_opcode);
    enterop->op_flags = OPf_KIDS;
    enterop->op_targ = entertarg == NOT_IN_PAD ? 0 : entertarg;
    enterop->op_private = 0;

    OP *const o = Zarn_newUNOP(leave_opcode, 0, (OP *)enterop);
    // With a condition the order is condition, enter op, block, leave op. Without one the enter op
    // comes first, and OPf_SPECIAL records that there is nothing to test.
    if (cond) {
        enterop->op_first = Zarn_scalar(cond);
        cond->op_sibling = block;
        o->op_next = LINKLIST(cond);
        cond->op_next = (OP *)enterop;
    } else {
        enterop->op_first = block;
        enterop->op_flags |= OPf_SPECIAL;
        o->op_next = (OP *)enterop;
    }
    (void)S_checkop(enter_opcode, (OP *)enterop);
    // Has to precede the next line, which makes the block lead to the leave op and so hides where
    // the block starts. op_other gives the enter op a way past the block.
    enterop->op_next = LINKLIST(block);
    block->op_next = enterop->op_other = o;
    return o;
}

static bool S_looks_like_bool(const OP *o)
{
    // Decides whether a when condition is a test in its own right or a value to match against $_.
    // For or, the left side decides; for and, both sides must qualify. So $x == 1 || $y counts as
    // a test, but $x == 1 && $y does not.
    switch (o->op_type) {
    case OP_OR:
    case OP_DOR:
        return S_looks_like_bool(cLOGOPx(o)->op_first);
    case OP_AND:
        return S_looks_like_bool(cLOGOPx(o)->op_first)
            && S_looks_like_bool(cLOGOPx(o)->op_first->op_sibling);
    case OP_NULL:
    case OP_SCALAR:
        return (o->op_flags & OPf_KIDS) && S_looks_like_bool(cUNOPx(o)->op_first);
    case OP_ENTERSUB: case OP_NOT: case OP_XOR:
    case OP_EQ: case OP_NE: case OP_LT: case OP_GT: case OP_LE: case OP_GE:
    case OP_I_EQ: case OP_I_NE: case OP_I_LT: case OP_I_GT: case OP_I_LE: case OP_I_GE:
    case OP_SEQ: case OP_SNE: case OP_SLT: case OP_SGT: case OP_SLE: case OP_SGE:
    case OP_SMARTMATCH:
    case OP_FTRREAD: case OP_FTRWRITE: case OP_FTREXEC: case OP_FTEREAD: case OP_FTEWRITE:
    case OP_FTEEXEC: case OP_FTIS:
    case OP_FTROWNED: case OP_FTEOWNED: case OP_FTZERO: case OP_FTSOCK: case OP_FTCHR:
    case OP_FTBLK: case OP_FTFILE: case OP_FTDIR: case OP_FTPIPE: case OP_FTSUID:
    case OP_FTSGID: case OP_FTSVTX: case OP_FTLINK: case OP_FTTTY: case OP_FTTEXT:
    case OP_FTBINARY:
    case OP_DEFINED: case OP_EXISTS: case OP_MATCH: case OP_EOF: case OP_FLOP:
        return TRUE;
    case OP_CONST:
        /* a comparison folded at compile time */
        return cSVOPx(o)->op_sv == &ZN_sv_yes || cSVOPx(o)->op_sv == &ZN_sv_no;
    default:
        return FALSE;
    }
}

OP *Zarn_newGIVENOP(OP *cond, OP *block, PADOFFSET defsv_off)
{
    return S_newGIVWHENOP(S_ref_array_or_hash(cond), block, OP_ENTERGIVEN, OP_LEAVEGIVEN,
                          defsv_off);
}

OP *Zarn_newWHENOP(OP *cond, OP *block)
{
    // A null condition counts as boolean, so no match is built and S_newGIVWHENOP enters the block
    // unconditionally.
    const bool cond_llb = !cond || S_looks_like_bool(cond);
    OP *cond_op;
    if (cond_llb)
        cond_op = cond;
    else
        cond_op = Zarn_newBINOP(OP_SMARTMATCH, OPf_SPECIAL, Zarn_newDEFSVOP(),
                                Zarn_scalar(S_ref_array_or_hash(cond)));
    // The appended break is what leaves the enclosing construct after a block has run, so that
    // later when blocks are not tried.
    return S_newGIVWHENOP(cond_op,
                          Zarn_append_elem(block->op_type, block,
                                           Zarn_newOP(OP_BREAK, OPf_SPECIAL)),
                          OP_ENTERWHEN, OP_LEAVEWHEN, 0);
}

/* ---- assignment ---- */

static I32 S_is_list_assignment(const OP *o)
{
    if (!o)
        return TRUE;
    if (o->op_type == OP_NULL && (o->op_flags & OPf_KIDS))
        o = cUNOPx(o)->op_first;
    // Both branches must agree. For $c ? @a : $b one is a list and the other a scalar, which
    // raises an error; the assignment is then handled as scalar so that parsing can continue.
    if (o->op_type == OP_COND_EXPR) {
        const I32 t = S_is_list_assignment(cLOGOPx(o)->op_first->op_sibling);
        const I32 f = S_is_list_assignment(cLOGOPx(o)->op_first->op_sibling->op_sibling);
        if (t && f)
            return TRUE;
        if (t || f)
            Zarn_yyerror("Assignment to both a list and a scalar");
        return FALSE;
    }
    if (o->op_type == OP_LIST && (o->op_flags & OPf_WANT) == OPf_WANT_SCALAR
        && (o->op_private & OPpLVAL_INTRO))
        return FALSE;   /* my ($x) used as a scalar */
    // Parentheses alone are enough: ($x) = f() is a list assignment, $x = f() is not.
    if (o->op_type == OP_LIST || (o->op_flags & OPf_PARENS) || o->op_type == OP_RV2AV
        || o->op_type == OP_RV2HV || o->op_type == OP_ASLICE || o->op_type == OP_HSLICE)
        return TRUE;
    if (o->op_type == OP_PADAV || o->op_type == OP_PADHV)
        return TRUE;
    return FALSE;
}

static bool S_pad_op(I32 t)
{
    return t == OP_PADSV || t == OP_PADAV || t == OP_PADHV || t == OP_PADANY;
}

static bool S_stamp_gv(GV *gv)
{
    // Fails when the glob was already met during this walk. $_ fails on its first appearance too,
    // as it can be in use without being visible in the tree.
    if (gv == ZN_defgv || GvASSIGN_GENERATION(gv) == ZN_generation)
        return FALSE;
    GvASSIGN_GENERATION(gv) = ZN_generation;
    return TRUE;
}

/* walk the assignment in execution order; FALSE when a variable may be
 * read on one side and written on the other */
static bool S_no_common_vars(OP *o)
{
    // A new generation number makes the stamps of earlier walks stale without having to clear
    // them.
    ZN_generation++;
    OP *lastop = o;
    // The right side runs first. In ($a, $b) = ($b, $a) both variables are stamped there, so the
    // first one met on the left already carries the current number and the walk returns FALSE.
    // Following LINKLIST also links the whole assignment as it goes.
    for (OP *curop = LINKLIST(o); curop != o; curop = LINKLIST(curop)) {
        if (ZN_opargs[curop->op_type] & OA_DANGEROUS) {
            if (curop->op_type == OP_GV) {
                GV *const gv = cGVOPx_gv(curop);
                if (!gv || !S_stamp_gv(gv))
                    return FALSE;
            } else if (S_pad_op(curop->op_type)) {
                SV *const name = AvARRAY(ZN_comppad_name)[curop->op_targ];
                if (!name || name == &ZN_sv_undef)
                    return FALSE;
                if (PadASSIGN_GENERATION(name) == ZN_generation)
                    return FALSE;
                PadASSIGN_GENERATION(name) = ZN_generation;
            } else if (curop->op_type == OP_RV2CV) {
                return FALSE;
            } else if (curop->op_type == OP_RV2SV || curop->op_type == OP_RV2AV
                       || curop->op_type == OP_RV2HV || curop->op_type == OP_RV2GV) {
                // A dereference is acceptable directly after a glob op, where the variable is
                // known by name. Through a reference it could reach the same storage as another
                // operand.
                if (lastop->op_type != OP_GV)
                    return FALSE;
            } else if (curop->op_type == OP_PUSHRE) {
                GV *const gv = cPMOPx(curop)->op_pmtargetgv;
                if (gv && !S_stamp_gv(gv))
                    return FALSE;
            } else {
                // Other ops marked dangerous, a sub call for instance, may touch variables that
                // cannot be seen here, so sharing is assumed.
                return FALSE;
            }
        }
        lastop = curop;
    }
    return TRUE;
}

static IV S_cur_arybase(void)
{
    // Without the hint the base was not changed in this scope, and the lookup in the hints chain
    // can be skipped.
    if (!(ZN_hints & HINT_ARYBASE_USED))
        return 0;
    SV *const sv = Zarn_refcounted_he_fetch(ZN_compiling.cop_hints_hash, NULL, "$[", 2, 0, 0);
    return sv && SvOK(sv) ? SvIV(sv) : 0;
}

OP *Zarn_newASSIGNOP(I32 flags, OP *left, I32 optype, OP *right)
{
    OP *o;

    if (optype) {
        // $x ||= f() becomes a logical op with $x as its condition. The assignment is the second
        // operand, so f() and the store run only if $x is false.
        if (optype == OP_ANDASSIGN || optype == OP_ORASSIGN || optype == OP_DORASSIGN) {
            return Zarn_newLOGOP(optype, 0, Zarn_mod(Zarn_scalar(left), optype),
                                 Zarn_newUNOP(OP_SASSIGN, 0, Zarn_scalar(right)));
        }
        return Zarn_newBINOP(optype, OPf_STACKED, Zarn_mod(Zarn_scalar(left), optype),
                             Zarn_scalar(right));
    }

    if (S_is_list_assignment(left)) {
        // Reset because Zarn_mod counts the assignable items on the left into it; the split limit
        // below depends on that count.
        ZN_modcount = 0;
        ZN_arybase_rhs = (left && left->op_type == OP_CONST) ? right : NULL;
        left = Zarn_mod(left, OP_AASSIGN);
        // Zarn_mod clears ZN_arybase_rhs when it has taken the value. If it is still set, the
        // constant was not the array base and the value must not linger for a later call.
        if (ZN_arybase_rhs) {
            ZN_arybase_rhs = NULL;
        } else if (left && left->op_type == OP_CONST) {
            /* the array base was set from the constant */
            Zarn_op_free(left);
            Zarn_op_free(right);
            return Zarn_newSVOP(OP_CONST, 0, Zarn_newSViv(1));
        }
        // The right list is the first kid, so its values are computed before the left side is
        // evaluated.
        o = Zarn_newBINOP(OP_AASSIGN, flags, Zarn_list(S_force_list(right)),
                          Zarn_list(S_force_list(left)));
        o->op_private = (U8)(0 | (flags >> 8));

        bool maybe_common = TRUE;
        OP *const lhs = cBINOPx(o)->op_first->op_sibling;   /* the nulled left list */
        if (left && (left->op_type == OP_LIST
                     || (left->op_type == OP_NULL && left->op_targ == OP_LIST))) {
            // Freshly declared variables cannot appear on the right, so my ($a, $b) = ... needs no
            // walk. One plain pad variable, or another kind of target in the list, brings the
            // check back.
            maybe_common = FALSE;
            for (OP *lop = cLISTOPx(left)->op_first; lop; lop = lop->op_sibling) {
                if (S_pad_op(lop->op_type)) {
                    if (lop->op_private & OPpPAD_STATE)
                        Zarn_yyerror("Initialization of state variables in list context currently forbidden");
                    if (!(lop->op_private & OPpLVAL_INTRO))
                        maybe_common = TRUE;
                } else if (lop->op_type != OP_UNDEF && lop->op_type != OP_PUSHMARK) {
                    maybe_common = TRUE;
                }
            }
        } else if (left && S_pad_op(left->op_type) && (left->op_private & OPpLVAL_INTRO)) {
            if (left->op_private & OPpPAD_STATE)
                Zarn_yyerror("Initialization of state variables in list context currently forbidden");
            maybe_common = left->op_type != OP_PADSV;
        }
        (void)lhs;
        // The flag warns the assignment that a source value might be overwritten before it is
        // read. It is left off only when sharing has been ruled out.
        if (maybe_common && !S_no_common_vars(o))
            o->op_private |= OPpASSIGN_COMMON;

        /* split into an array, or with a limit the left side can take */
        if (right && right->op_type == OP_SPLIT) {
            OP *tmpop = cLISTOPx(right)->op_first;
            if (tmpop && tmpop->op_type == OP_PUSHRE) {
                PMOP *const pm = (PMOP *)tmpop;
                // For a package array that shares nothing with the right side, split can fill the
                // array itself. The split op then replaces the whole assignment.
                if (left->op_type == OP_RV2AV && !(left->op_private & OPpLVAL_INTRO)
                    && !(o->op_private & OPpASSIGN_COMMON)) {
                    OP *const gvop = cUNOPx(left)->op_first;
                    if (gvop->op_type == OP_GV && !pm->op_pmtargetgv) {
                        pm->op_pmtargetgv = (GV *)cSVOPx(gvop)->op_sv;
                        // The glob moves to the match op. Clearing the old pointer keeps its
                        // reference from being dropped when the assignment is freed.
                        cSVOPx(gvop)->op_sv = NULL;
                        pm->op_pmflags |= PMf_ONCE;
                        /* detach the split from the right-hand list */
                        OP *const rlist = cBINOPx(o)->op_first;
                        /* the op that ran before the split (the list's
                         * pushmark) knows where the split starts, once
                         * the assignment has been linked */
                        OP *const mark = cLISTOPx(rlist)->op_first;
                        OP *const start = mark ? mark->op_next : NULL;
                        OP *prev = cLISTOPx(rlist)->op_first;
                        while (prev && prev->op_sibling != right)
                            prev = prev->op_sibling;
                        if (prev) {
                            // Unlinks the split from its list, repairing op_last if needed, so
                            // that freeing the assignment does not free the split as well.
                            prev->op_sibling = right->op_sibling;
                            if (cLISTOPx(rlist)->op_last == right)
                                cLISTOPx(rlist)->op_last = prev;
                        }
                        right->op_sibling = NULL;
                        Zarn_op_free(o);
                        right->op_next = start;
                        // The list context came from the assignment that is now gone; the
                        // surrounding code decides the context anew.
                        right->op_flags &= ~OPf_WANT;
                        return right;
                    }
                } else if (ZN_modcount < MODCOUNT_UNLIMITED) {
                    OP *const limit = cLISTOPx(right)->op_last;
                    if (limit && limit->op_type == OP_CONST) {
                        SV *const sv = cSVOPx(limit)->op_sv;
                        // A limit of 0 means none was chosen. For ($a, $b) = split /,/, $s the
                        // count is 2, so the limit becomes 3: two fields are used and the rest
                        // stays in one unsplit piece. The constant is read-only, hence the brief
                        // unlock.
                        if (SvIOK(sv) && SvIVX(sv) == 0) {
                            SvREADONLY_off(sv);
                            Zarn_sv_setiv(sv, ZN_modcount + 1);
                            SvREADONLY_on(sv);
                        }
                    }
                }
            }
        }
        return o;
    }

    if (!right)
        right = Zarn_newOP(OP_UNDEF, 0);
    if (right->op_type == OP_READLINE) {
        // readline stores into its target directly, so the assignment itself is just a null op.
        // S_implicit_defined and the warning in S_new_logop recognise this shape.
        right->op_flags |= OPf_STACKED;
        return Zarn_newBINOP(OP_NULL, flags, Zarn_mod(Zarn_scalar(left), OP_SASSIGN),
                             Zarn_scalar(right));
    }
    /* only `$[` itself reads the value, so only it is handed one: a value
     * left behind by a croak could be read by a later `local $[` */
    const bool arybase =
        left && left->op_type == OP_CONST && (left->op_private & OPpCONST_ARYBASE);
    ZN_arybase_rhs = arybase ? right : NULL;
    S_pending_pair *g = NULL;
    if (arybase) {
        /* `$[ = EXPR` croaks unless EXPR is a constant */
        Newx(g, 1, S_pending_pair);
        g->a = left;
        g->b = right;
        g->done = false;
        ENTER;
        SAVEDESTRUCTOR_X(S_free_pending_pair, g);
    }
    OP *const lhs = Zarn_mod(Zarn_scalar(left), OP_SASSIGN);
    if (g) {
        // Must be set before LEAVE, which runs the destructor; otherwise both operands would be
        // freed while they are still in use.
        g->done = true;
        LEAVE;
    }
    o = Zarn_newBINOP(OP_SASSIGN, flags, Zarn_scalar(right), lhs);
    // As in the list case, a cleared ZN_arybase_rhs means Zarn_mod has taken the value. The base
    // is then already set at compile time, and the assignment is replaced by a constant holding
    // the current base.
    if (!arybase || ZN_arybase_rhs) {
        ZN_arybase_rhs = NULL;
    } else {
        Zarn_ck_warner_d(packWARN(WARN_DEPRECATED), "Use of assignment to $[ is deprecated");
        Zarn_op_free(o);
        o = Zarn_newSVOP(OP_CONST, 0, Zarn_newSViv(S_cur_arybase()));
        o->op_private |= OPpCONST_ARYBASE;
    }
    return o;
}

ZN_END_EXTERN_C
