/* op_pm.cpp: pattern ops (match, qr, substitution, split patterns), the
 * binding operators, and the tables of transliteration.
 *
 * A constant pattern is compiled here once; anything else gets a
 * regcomp op that compiles it at run time.  A substitution whose
 * replacement cannot change during one run keeps it as a constant.
 */
#include "zarn.h"
#include "op_int.h"

// Builds pattern and transliteration ops and ties them to the value they work on. An op usually
// starts in Zarn_newPMOP, gets its operands in Zarn_pmruntime and is bound to its left side by
// Zarn_bind_match, which calls the other two itself when the right side is an ordinary expression.
// Zarn_pmruntime passes transliterations on to S_pmtrans, which fills either a byte table or a
// swash. Steps that may die while ops belong to nobody else are bracketed by S_hold_ops and
// S_release_ops, so that unwinding frees those ops.
ZN_START_EXTERN_C

#define HINT_BYTES      0x00000008
#define HINT_RE_TAINT   0x00100000
#define HINT_RE_EVAL    0x00200000

static void S_settype(OP *o, I32 type)
{
    o->op_type = (U16)type;
    o->op_ppaddr = ZN_ppaddr[type];
}

static void *S_op_calloc(size_t size)
{
    return Zarn_op_alloc_bytes(size);
}

// The low eight bits of flags become op_flags and the next eight op_private, so 0x0140 gives
// op_flags 0x40 and op_private 0x01. The result is whatever the check routine for the type
// returns, so callers must use that and not assume it is the op allocated here.
OP *Zarn_newPMOP(I32 type, I32 flags)
{
    PMOP *const pmop = (PMOP *)S_op_calloc(sizeof(PMOP));
    S_settype((OP *)pmop, type);
    pmop->op_flags = (U8)flags;
    pmop->op_private = (U8)(flags >> 8);
    if (ZN_hints & HINT_RE_TAINT)
        pmop->op_pmflags |= PMf_RETAINT;
    if (ZN_hints & HINT_LOCALE)
        pmop->op_pmflags |= PMf_LOCALE;
    // The op is not yet linked into a tree, so it has to be freed before the croak or it would be
    // lost.
    if (ZN_op_mask && ZN_op_mask[type]) {
        Zarn_op_free((OP *)pmop);
        Zarn_croak("'%s' trapped by operation mask", ZN_op_desc[type]);
    }
    return ZN_check[type]((OP *)pmop);
}

// Handles three shapes of right side: a pattern op not yet bound, one already bound, and a plain
// expression. Only the first is bound directly. The other two become the run-time pattern of a new
// match op, and the function calls itself once more with that op.
OP *Zarn_bind_match(I32 type, OP *left, OP *right)
{
    const I32 ltype = left->op_type;
    const I32 rtype = right->op_type;

    if (ltype == OP_RV2AV || ltype == OP_RV2HV || ltype == OP_PADAV || ltype == OP_PADHV) {
        const char *const desc =
            ZN_op_desc[(rtype == OP_SUBST || rtype == OP_TRANS) ? rtype : OP_MATCH];
        const char *const sample = (ltype == OP_RV2AV || ltype == OP_PADAV) ? "@array" : "%hash";
        Zarn_ck_warner(packWARN(WARN_MISC), "Applying %s to %s will act on scalar(%s)", desc,
                       sample, sample);
    }
    if (rtype == OP_CONST && (right->op_private & OPpCONST_BARE)
        && (right->op_private & OPpCONST_STRICT))
        Zarn_no_bareword_allowed(right);

    const bool ismatchop = rtype == OP_MATCH || rtype == OP_SUBST || rtype == OP_TRANS;
    if (ismatchop && (right->op_private & OPpTARGET_MY)) {
        /* the bound value replaces the lexical target */
        right->op_targ = 0;
        right->op_private &= ~OPpTARGET_MY;
    }
    // OPf_STACKED says that the op takes its target from the stack, and so also marks it as bound.
    // In $x =~ ($y =~ /a/) the inner match already has the flag, so its result serves as a pattern
    // instead of the match being bound twice.
    if (ismatchop && !(right->op_flags & OPf_STACKED)) {
        OP *o;
        right->op_flags |= OPf_STACKED;
        OP *newleft = left;
        // Substitution and transliteration write to their target, so the left side must be
        // modifiable. A plain match and an identical transliteration, which only counts, leave it
        // alone and may be bound to a value that cannot be assigned to.
        if (rtype != OP_MATCH && !(rtype == OP_TRANS && (right->op_private & OPpTRANS_IDENTICAL)))
            newleft = Zarn_mod(left, rtype);
        // A transliteration op keeps its table where other ops keep operands and so has no list of
        // kids to prepend to; a null binary op holds the two side by side instead.
        if (rtype == OP_TRANS)
            o = Zarn_newBINOP(OP_NULL, OPf_STACKED, Zarn_scalar(newleft), right);
        else
            o = Zarn_prepend_elem(rtype, Zarn_scalar(newleft), right);
        // The negated binding is the same tree with a logical not on top.
        if (type == OP_NOT)
            return Zarn_newUNOP(OP_NOT, 0, Zarn_scalar(o));
        return o;
    }
    return Zarn_bind_match(type, left, Zarn_pmruntime(Zarn_newPMOP(OP_MATCH, 0), right, 0));
}

static OP *S_pmtrans(OP *o, OP *expr, OP *repl);

/* the match variables: a replacement naming one is never constant */
static bool S_is_match_var(const char *name)
{
    // The test for an empty name is needed because strchr also finds the terminating NUL. Only the
    // first character counts, so "10" is recognised through its "1", while "0" is not in the set.
    return *name && strchr("&`'123456789+-\016\022", *name) != NULL;
}

// Up to three ops owned by a scope; unused slots are null. The done flag tells the destructor
// whether the ops have gone back to the caller.
struct S_pending_ops {
    OP *ops[3];
    bool done;
};

// Runs when the scope is left, normally or by a die. The record itself is freed either way, the
// ops only if they were not released.
static void S_free_pending_ops(void *p)
{
    S_pending_ops *const g = (S_pending_ops *)p;
    if (!g->done)
        for (int i = 0; i < 3; i++)
            Zarn_op_free(g->ops[i]);
    Safefree(g);
}

/* Opens a scope whose unwinding frees the ops unless S_release_ops
 * closes it first. */
static S_pending_ops *S_hold_ops(OP *a, OP *b, OP *c)
{
    // The record lives on the heap because the destructor may run during unwinding, when the frame
    // that called S_hold_ops is already gone.
    S_pending_ops *g;
    Newx(g, 1, S_pending_ops);
    g->ops[0] = a;
    g->ops[1] = b;
    g->ops[2] = c;
    g->done = false;
    // The scope must be opened before the destructor is registered, or the LEAVE in S_release_ops
    // would not be the one that runs it. Holds and releases must therefore pair up and nest
    // properly with other scopes.
    ENTER;
    SAVEDESTRUCTOR_X(S_free_pending_ops, g);
    return g;
}

static void S_release_ops(S_pending_ops *g)
{
    // Must be set before LEAVE, which runs the destructor and frees g; g is invalid afterwards.
    g->done = true;
    LEAVE;
}

// Attaches the operands to the pattern op o and returns o. It takes over expr: each piece ends up
// freed or linked into the tree. The order is to split off a replacement, unwrap a list holding a
// single pattern, settle the pattern, then settle the replacement, whose treatment depends on
// whether the pattern was compiled here.
OP *Zarn_pmruntime(OP *o, OP *expr, bool isreg)
{
    OP *repl = NULL;
    I32 repl_has_vars = 0;

    if ((o->op_type == OP_SUBST || o->op_type == OP_TRANS) && expr && expr->op_type == OP_LIST
        && (expr->op_flags & OPf_KIDS)) {
        /* the last element is the replacement */
        repl = cLISTOPx(expr)->op_last;
        OP *kid = cLISTOPx(expr)->op_first;
        // Finds the element before the replacement so that the list can be cut there. The list
        // must hold at least one element ahead of the replacement, or the walk would run off its
        // end.
        while (kid->op_sibling != repl)
            kid = kid->op_sibling;
        kid->op_sibling = NULL;
        cLISTOPx(expr)->op_last = kid;
    }

    // A list of exactly two elements is a leading op and the one real operand. The operand is
    // unlinked first, so that freeing the list takes only the wrapper and the leading op.
    if (isreg && expr->op_type == OP_LIST && (expr->op_flags & OPf_KIDS)
        && cLISTOPx(expr)->op_first->op_sibling
        && cLISTOPx(expr)->op_first->op_sibling == cLISTOPx(expr)->op_last) {
        OP *const oe = expr;
        expr = cLISTOPx(oe)->op_first->op_sibling;
        cLISTOPx(oe)->op_first->op_sibling = NULL;
        cLISTOPx(oe)->op_last = NULL;
        Zarn_op_free(oe);
    }

    if (o->op_type == OP_TRANS)
        return S_pmtrans(o, expr, repl);

    const bool reglist = isreg && expr->op_type == OP_LIST;
    if (reglist)
        Zarn_op_null(expr);

    ZN_hints |= HINT_BLOCK_SCOPE;
    PMOP *const pm = (PMOP *)o;

    if (expr->op_type == OP_CONST) {
        SV *pat = cSVOPx(expr)->op_sv;
        // Only the compile-time modifiers go to the regex compiler; the other bits in op_pmflags
        // concern the op.
        U32 pm_flags = pm->op_pmflags & PMf_COMPILETIME;
        if (o->op_flags & OPf_SPECIAL)
            pm_flags |= RXf_SPLIT;
        // The copy lacks the UTF-8 flag, so U+00E9, stored as C3 A9, is compiled as two
        // characters. The constant itself stays unchanged, and the mortal copy frees itself later.
        if (SvUTF8(pat) && (CopHINTS_get(ZN_curcop) & HINT_BYTES)) {
            /* under use bytes the pattern is its bytes */
            pat = Zarn_sv_2mortal(Zarn_newSVpvn(SvPVX(pat), SvCUR(pat)));
        }
        /* the pattern op and its operands are ours until the compile
         * returns: a croak in it must not lose them */
        S_pending_ops *const guard = S_hold_ops(o, expr, repl);
        pm->op_pmpattern = Zarn_pregcomp(pat, pm_flags);
        // Release comes before freeing expr, since the guard still lists expr and would free it a
        // second time.
        S_release_ops(guard);
        Zarn_op_free(expr);
    } else {
        // The pattern expression gets a wrapper when it is to be compiled once only or when
        // run-time code blocks are not enabled. Without that permission the wrapper is
        // OP_REGCRESET, otherwise OP_REGCMAYBE.
        const bool wrap = (pm->op_pmflags & PMf_KEEP) || !(ZN_hints & HINT_RE_EVAL);
        if (wrap)
            expr = Zarn_newUNOP(!(ZN_hints & HINT_RE_EVAL) ? OP_REGCRESET : OP_REGCMAYBE, 0, expr);

        LOGOP *const rcop = (LOGOP *)S_op_calloc(sizeof(LOGOP));
        S_settype((OP *)rcop, OP_REGCOMP);
        rcop->op_first = Zarn_scalar(expr);
        rcop->op_flags |= OPf_KIDS | ((ZN_hints & HINT_RE_EVAL) ? OPf_SPECIAL : 0)
                          | (reglist ? OPf_STACKED : 0);
        rcop->op_private = 1;
        rcop->op_other = o;
        if (reglist)
            rcop->op_targ = Zarn_pad_alloc(OP_REGCOMP, SVs_PADTMP);

        /* an interpolated pattern may bring code with it */
        ZN_cv_has_eval = TRUE;

        // The op_next of regcomp temporarily holds the first op to run, for whoever links the
        // surrounding tree. With a wrapper the order is wrapper, pattern operands, regcomp, so the
        // wrapper runs before its kid, contrary to the usual postfix order. Without one it is
        // simply operands, then regcomp.
        if (wrap) {
            LINKLIST(expr);
            rcop->op_next = expr;
            cUNOPx(expr)->op_first->op_next = (OP *)rcop;
        } else {
            rcop->op_next = LINKLIST(expr);
            expr->op_next = (OP *)rcop;
        }
        Zarn_prepend_elem(o->op_type, Zarn_scalar((OP *)rcop), o);
    }

    // Decides whether the replacement can be evaluated once. From here on curop == repl means that
    // nothing against it was found. So s/a/b/ and s/a/$x/ are constant, while s/a/$1/ is not.
    if (repl) {
        OP *curop;
        if (pm->op_pmflags & PMf_EVAL) {
            // Null can never equal repl, so a replacement that is code takes the path that
            // evaluates it for each match.
            curop = NULL;
            if (ZN_parser && CopLINE(ZN_curcop) < (U32)ZN_parser->string_last_line)
                CopLINE_set(ZN_curcop, ZN_parser->string_last_line);
        } else if (repl->op_type == OP_CONST) {
            curop = repl;
        } else {
            OP *lastop = NULL;
            // Visits the replacement's ops in execution order. Leaving by break keeps curop
            // different from repl, which is the sign that the value may change between matches.
            for (curop = LINKLIST(repl); curop != repl; curop = LINKLIST(curop)) {
                if (curop->op_type == OP_SCOPE || curop->op_type == OP_LEAVE
                    || (ZN_opargs[curop->op_type] & OA_DANGEROUS)) {
                    if (curop->op_type == OP_GV) {
                        GV *const gv = cGVOPx_gv(curop);
                        repl_has_vars = 1;
                        if (S_is_match_var(GvENAME(gv)))
                            break;
                    } else if (curop->op_type == OP_RV2CV) {
                        break;
                    } else if (curop->op_type == OP_RV2SV || curop->op_type == OP_RV2AV
                               || curop->op_type == OP_RV2HV || curop->op_type == OP_RV2GV) {
                        if (lastop && lastop->op_type != OP_GV)
                            break;      /* a dereference of an expression */
                    } else if (curop->op_type == OP_PADSV || curop->op_type == OP_PADAV
                               || curop->op_type == OP_PADHV || curop->op_type == OP_PADANY) {
                        repl_has_vars = 1;
                    } else if (curop->op_type == OP_PUSHRE) {
                        /* allowed here */
                    } else {
                        break;
                    }
                }
                lastop = curop;
            }
        }
        // Variables are acceptable only if the pattern is already compiled and contains no code,
        // because such code could change them between matches. Without variables the pattern does
        // not matter, so s/$p/b/ is constant too.
        if (curop == repl
            && !(repl_has_vars
                 && (!pm->op_pmpattern || (RX_EXTFLAGS(pm->op_pmpattern) & RXf_EVAL_SEEN)))) {
            pm->op_pmflags |= PMf_CONST;
            Zarn_prepend_elem(o->op_type, Zarn_scalar(repl), o);
        } else {
            // In s/$p/$x/ the only doubt is the pattern, unknown until run time, so the op is
            // marked for that question to be settled then.
            if (curop == repl && !pm->op_pmpattern)
                pm->op_pmflags |= PMf_MAYBE_CONST;
            LOGOP *const rcop = (LOGOP *)S_op_calloc(sizeof(LOGOP));
            S_settype((OP *)rcop, OP_SUBSTCONT);
            rcop->op_first = Zarn_scalar(repl);
            rcop->op_flags |= OPf_KIDS;
            rcop->op_private = 1;
            rcop->op_other = o;
            // The replacement runs first and then leads into OP_SUBSTCONT, whose op_other points
            // back to the substitution.
            rcop->op_next = LINKLIST(repl);
            repl->op_next = (OP *)rcop;
            pm->op_pmreplroot = Zarn_scalar((OP *)rcop);
            // LINKLIST returns the op_next set above, which is the first op of the replacement. It
            // can therefore be cleared only after this line.
            pm->op_pmreplstart = LINKLIST((OP *)rcop);
            rcop->op_next = NULL;
        }
    }
    return o;
}

/* ---- transliteration ---- */

typedef struct {
    UV first;
    UV last;
} tr_pair;

// Orders ranges by start, then by end. It compares instead of subtracting, since a difference of
// two UVs may not fit an int.
static int uvcompare(const void *a, const void *b)
{
    const tr_pair *const x = (const tr_pair *)a;
    const tr_pair *const y = (const tr_pair *)b;
    if (x->first != y->first)
        return x->first < y->first ? -1 : 1;
    if (x->last != y->last)
        return x->last < y->last ? -1 : 1;
    return 0;
}

static void S_cat_uv(SV *sv, UV uv)
{
    U8 buf[UTF8_MAXBYTES + 1];
    const U8 *const e = Zarn_uvuni_to_utf8_flags(buf, uv, UNICODE_ALLOW_SUPER);
    Zarn_sv_catpvn_flags(sv, (const char *)buf, (STRLEN)(e - buf), 0);
}

static const U8 RANGE_MARK = 0xff;    /* never valid UTF-8: "to" */

// Decodes one character and moves *sp past it. If the decoder reports a length of zero, one byte
// is skipped, so loops over malformed text still come to an end.
static UV S_next_char(const U8 **sp, const U8 *end, U32 flags)
{
    STRLEN ulen = 0;
    const UV c = Zarn_utf8n_to_uvuni(*sp, (STRLEN)(end - *sp), &ulen, flags);
    *sp += ulen ? ulen : 1;
    return c;
}

// Turns the two lists into lines of swash text, each mapping a run of characters to a run of equal
// length. In both lists RANGE_MARK between two characters denotes a range. Byte lists are
// converted first, so both are read alike.
static OP *S_pmtrans_utf8(OP *o, const U8 *t, STRLEN tlen, const U8 *r, STRLEN rlen, bool from_utf,
                          bool to_utf)
{
    const bool complement = (o->op_private & OPpTRANS_COMPLEMENT) != 0;
    const bool squash = (o->op_private & OPpTRANS_SQUASH) != 0;
    bool del = (o->op_private & OPpTRANS_DELETE) != 0;
    const U32 flags = ckWARN(WARN_UTF8) ? 0 : UTF8_ALLOW_ANY;
    SV *const listsv = Zarn_newSVpvn("# comment\n", 10);
    SV *transv = NULL;
    U8 *tsave = NULL, *rsave = NULL;
    const U8 *tend = t + tlen;
    const U8 *rend = r + rlen;
    // A first above its last means that the range is used up and the next one must be read; both
    // start out that way.
    UV tfirst = 1, tlast = 0, rfirst = 1, rlast = 0;
    UV max = 0;
    bool havefinal = FALSE;
    UV final = 0;
    bool grows = FALSE;

    /* a fatal UTF-8 warning, or loading the swash code, may die: the
     * work buffers go with the scope */
    ENTER;
    SAVEFREESV(listsv);
    if (!from_utf) {
        STRLEN len = tlen;
        // Conversion turns a literal byte 0xff into C3 BF, so it cannot be mistaken for
        // RANGE_MARK.
        t = tsave = Zarn_bytes_to_utf8(t, &len);
        SAVEFREEPV(tsave);
        tend = t + len;
        tlen = len;
    }
    if (!to_utf && rlen) {
        STRLEN len = rlen;
        r = rsave = Zarn_bytes_to_utf8(r, &len);
        SAVEFREEPV(rsave);
        rend = r + len;
        rlen = len;
    }

    // Replaces the search list by its gaps: ranges are collected, sorted, and the stretches
    // between them written out. For b-d that gives 0 to 0x61 and 0x65 to 0x7fffffff. A range takes
    // at least one byte, so tlen pairs are enough.
    if (complement) {
        if (tlen > (STRLEN)(0x7fffffff / sizeof(tr_pair)))
            Zarn_croak("%s", "panic: memory wrap");
        tr_pair *const cp = (tr_pair *)Zarn_safesysmalloc((tlen ? tlen : 1) * sizeof(tr_pair));
        SAVEFREEPV(cp);
        STRLEN n = 0;
        while (t < tend) {
            cp[n].first = S_next_char(&t, tend, flags);
            if (t < tend && *t == RANGE_MARK) {
                t++;
                cp[n].last = S_next_char(&t, tend, flags);
            } else {
                cp[n].last = cp[n].first;
            }
            n++;
        }
        qsort(cp, n, sizeof(tr_pair), uvcompare);
        transv = Zarn_newSVpvn("", 0);
        SAVEFREESV(transv);
        UV nextmin = 0;
        for (STRLEN j = 0; j < n; j++) {
            const UV val = cp[j].first;
            if (val > nextmin) {
                S_cat_uv(transv, nextmin);
                if (val - nextmin > 1) {
                    Zarn_sv_catpvn_flags(transv, (const char *)&RANGE_MARK, 1, 0);
                    S_cat_uv(transv, val - 1);
                }
            }
            // nextmin is the lowest code point not yet covered and only moves up, so overlapping
            // or nested ranges do not reopen a gap.
            if (cp[j].last >= nextmin)
                nextmin = cp[j].last + 1;
        }
        S_cat_uv(transv, nextmin);
        Zarn_sv_catpvn_flags(transv, (const char *)&RANGE_MARK, 1, 0);
        S_cat_uv(transv, 0x7fffffff);
        // t now points into the buffer of transv, which must neither grow nor be freed until the
        // loop below is done.
        t = (const U8 *)SvPVX(transv);
        tlen = SvCUR(transv);
        tend = t + tlen;
    } else if (!rlen && !del) {
        r = t;
        rlen = tlen;
        rend = tend;
    }
    if (!squash && ((!rlen && !del) || t == r || (tlen == rlen && memcmp(t, r, tlen) == 0)))
        o->op_private |= OPpTRANS_IDENTICAL;

    // Each round maps the shorter of the two current ranges and keeps the rest of the longer.
    // Searching a-e with replacement A-C first writes 0061 to 0063 onto 0041, then 0064 to 0065 as
    // XXXX, with 0x43 remembered as final.
    while (t < tend || tfirst <= tlast) {
        if (tfirst > tlast) {
            tfirst = S_next_char(&t, tend, flags);
            if (t < tend && *t == RANGE_MARK) {
                t++;
                tlast = S_next_char(&t, tend, flags);
            } else {
                tlast = tfirst;
            }
        }
        if (rfirst > rlast) {
            if (r < rend) {
                rfirst = S_next_char(&r, rend, flags);
                if (r < rend && *r == RANGE_MARK) {
                    r++;
                    rlast = S_next_char(&r, rend, flags);
                } else {
                    rlast = rfirst;
                }
            } else {
                // The last replacement character must be saved before rlast is overwritten. The
                // equal sentinels then keep this branch from being entered again.
                if (!havefinal) {
                    havefinal = TRUE;
                    final = rlast;
                }
                rfirst = rlast = 0xffffffff;
            }
        }
        if (tlast < tfirst) {
            /* a reversed range in the search list: nothing to map */
            tfirst = tlast + 1;
            if (tfirst == 0)
                break;
            continue;
        }
        const UV tdiff = tlast - tfirst;
        UV diff;
        if (rfirst == 0xffffffff) {
            diff = tdiff;
            if (diff > 0)
                Zarn_sv_catpvf(listsv, "%04lx\t%04lx\tXXXX\n", (unsigned long)tfirst,
                               (unsigned long)tlast);
            else
                Zarn_sv_catpvf(listsv, "%04lx\t\tXXXX\n", (unsigned long)tfirst);
        } else {
            const UV rdiff = rlast >= rfirst ? rlast - rfirst : 0;
            diff = tdiff <= rdiff ? tdiff : rdiff;
            if (diff > 0)
                Zarn_sv_catpvf(listsv, "%04lx\t%04lx\t%04lx\n", (unsigned long)tfirst,
                               (unsigned long)(tfirst + diff), (unsigned long)rfirst);
            else
                Zarn_sv_catpvf(listsv, "%04lx\t\t%04lx\n", (unsigned long)tfirst,
                               (unsigned long)rfirst);
            if (rfirst + diff > max)
                max = rfirst + diff;
            // Notes when a replacement may need more UTF-8 bytes than the character it replaces,
            // as with "a" to U+0100, one byte to two.
            if (!grows)
                grows = tfirst < rfirst && UNISKIP(tfirst) < UNISKIP(rfirst + diff);
            rfirst += diff + 1;
        }
        if (tfirst + diff + 1 == 0)
            break;      /* the last code point was covered */
        tfirst += diff + 1;
    }

    // The value just above the largest replacement stands for "no mapping", and deletion reserves
    // one more. These count towards the width: a largest replacement of 0xff makes none 0x100 and
    // needs 16 bits.
    const UV none = ++max;
    if (del)
        max++;
    const I32 bits = max > 0xffff ? 32 : max > 0xff ? 16 : 8;

    // The old table is freed and its pointer cleared before the swash is loaded, because a die
    // there makes the guard in S_pmtrans free the op, which must not hold a stale pointer.
    Zarn_safesysfree(cPVOPx(o)->op_pv);
    cPVOPx(o)->op_pv = NULL;
    SV *const swash = Zarn_swash_init("utf8", "", listsv, bits, (I32)none);
    cSVOPx(o)->op_sv = swash;
    if (!del && havefinal && rlen && swash && SvROK(swash))
        (void)Zarn_hv_store((HV *)SvRV(swash), "FINAL", 5, Zarn_newSVuv(final), 0);
    if (grows)
        o->op_private |= OPpTRANS_GROWS;
    LEAVE;
    return o;
}

// Fills a table indexed by byte: a value of zero or more is the replacement, -1 means not in the
// search list, -2 means delete. The table belongs to the op, so op_pv is updated straight after
// each reallocation.
static void S_pmtrans_bytes(OP *o, const U8 *t, STRLEN tlen, const U8 *r, STRLEN rlen)
{
    const bool complement = (o->op_private & OPpTRANS_COMPLEMENT) != 0;
    const bool squash = (o->op_private & OPpTRANS_SQUASH) != 0;
    const bool del = (o->op_private & OPpTRANS_DELETE) != 0;
    bool grows = FALSE;

    /* the table is 256 entries, more for a complement with extras */
    short *tbl = (short *)Zarn_safesysrealloc(cPVOPx(o)->op_pv, 258 * sizeof(short));
    cPVOPx(o)->op_pv = (char *)tbl;

    // Listed bytes become -1 and the zeros left over are the complement, which takes replacements
    // in ascending byte order. When these run out, the rest are deleted, repeat the last
    // replacement or map to themselves.
    if (complement) {
        memset(tbl, 0, 256 * sizeof(short));
        for (STRLEN i = 0; i < tlen; i++)
            tbl[t[i]] = -1;
        STRLEN j = 0;
        for (I32 i = 0; i < 256; i++) {
            if (tbl[i])
                continue;
            if (j >= rlen) {
                if (del)
                    tbl[i] = -2;
                else if (rlen)
                    tbl[i] = r[j - 1];
                else
                    tbl[i] = (short)i;
            } else {
                if (i < 128 && r[j] >= 128)
                    grows = TRUE;
                tbl[i] = r[j++];
            }
        }
        // Slot 0x100 counts the replacements left over and they follow from 0x101. If the
        // complement is only bytes 0 and 1 and the replacement is ABC, 0 gets A, 1 gets B, and C
        // is stored as the one extra. If none are left the last is kept, which still fits in 258
        // entries.
        if (!del) {
            if (!rlen) {
                j = rlen;
                if (!squash)
                    o->op_private |= OPpTRANS_IDENTICAL;
            } else if (j >= rlen) {
                j = rlen - 1;
            } else {
                tbl = (short *)Zarn_safesysrealloc(tbl, (0x101 + rlen - j) * sizeof(short));
                cPVOPx(o)->op_pv = (char *)tbl;
            }
            tbl[0x100] = (short)(rlen - j);
            for (STRLEN i = 0; i < rlen - j; i++)
                tbl[0x101 + i] = r[j + i];
        }
    } else {
        if (!rlen && !del) {
            r = t;
            rlen = tlen;
            if (!squash)
                o->op_private |= OPpTRANS_IDENTICAL;
        } else if (!squash && rlen == tlen && memcmp(t, r, tlen) == 0) {
            o->op_private |= OPpTRANS_IDENTICAL;
        }
        for (I32 i = 0; i < 256; i++)
            tbl[i] = -1;
        // When replacements run out, stepping j back repeats the last one: abc to xy maps both b
        // and c to y, while with deletion c becomes -2.
        for (STRLEN i = 0, j = 0; i < tlen; i++, j++) {
            if (j >= rlen) {
                if (del) {
                    if (tbl[t[i]] == -1)
                        tbl[t[i]] = -2;
                    continue;
                }
                --j;
            }
            // The first mention of a byte wins, so aa to xy maps a to x.
            if (tbl[t[i]] == -1) {
                if (t[i] < 128 && r[j] >= 128)
                    grows = TRUE;
                tbl[t[i]] = r[j];
            }
        }
    }

    if (del && rlen == tlen)
        Zarn_ck_warner(packWARN(WARN_MISC), "Useless use of /d modifier in transliteration operator");
    else if (rlen > tlen)
        Zarn_ck_warner(packWARN(WARN_MISC), "Replacement list is longer than search list");

    if (grows)
        o->op_private |= OPpTRANS_GROWS;
}

// Both lists must be constants. One UTF-8 list is enough to send both through the swash; otherwise
// the byte table is used.
static OP *S_pmtrans(OP *o, OP *expr, OP *repl)
{
    if (!expr || expr->op_type != OP_CONST || (repl && repl->op_type != OP_CONST))
        Zarn_croak("panic: pmtrans");
    SV *const tstr = cSVOPx(expr)->op_sv;
    SV *const rstr = repl ? cSVOPx(repl)->op_sv : NULL;
    STRLEN tlen = 0, rlen = 0;
    // t and r point into the strings of the constant ops, so expr and repl may be freed only once
    // the table is built.
    const U8 *t = (const U8 *)SvPV_const(tstr, tlen);
    const U8 *r = rstr ? (const U8 *)SvPV_const(rstr, rlen) : (const U8 *)"";

    ZN_hints |= HINT_BLOCK_SCOPE;
    if (SvUTF8(tstr))
        o->op_private |= OPpTRANS_FROM_UTF;
    if (rstr && SvUTF8(rstr))
        o->op_private |= OPpTRANS_TO_UTF;

    /* the op and its lists are ours until the table is built: loading
     * the swash code, or a warning made fatal, may die */
    S_pending_ops *const guard = S_hold_ops(o, expr, repl);
    if (o->op_private & (OPpTRANS_FROM_UTF | OPpTRANS_TO_UTF))
        S_pmtrans_utf8(o, t, tlen, r, rlen, (o->op_private & OPpTRANS_FROM_UTF) != 0,
                       (o->op_private & OPpTRANS_TO_UTF) != 0);
    else
        S_pmtrans_bytes(o, t, tlen, r, rlen);
    S_release_ops(guard);
    Zarn_op_free(expr);
    Zarn_op_free(repl);
    return o;
}

ZN_END_EXTERN_C
