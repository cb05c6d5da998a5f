/* op_check.cpp: the check routines that every new op passes through:
 * operand checking by the op table, sub-call prototypes, and the
 * per-type rewrites (defaults, cheaper variants, overrides, errors).
 *
 * Argument errors are queued (the parser goes on and reports more);
 * inconsistencies croak.  A routine always returns an op the parser can
 * keep building on.
 */
#include "zarn.h"
#include "op_int.h"

ZN_START_EXTERN_C

#define HINT_STRICT_REFS    0x00000002
#define HINT_LOCALIZE_HH    0x00020000
#define HINT_FILETEST_ACCESS 0x00400000

/* one number per glob op, so that each call site keeps its own iterator */
I32 ZN_glob_index;

// Turns an op into another type in place. The type number and the run-time function have to change
// together: with op_type alone the op would still run its old function while the checks here treat
// it as the new kind.
static void S_settype(OP *o, I32 type)
{
    o->op_type = (U16)type;
    o->op_ppaddr = ZN_ppaddr[type];
}

// Applies Zarn_mod to each direct child on behalf of the given op type; a null op, or one without
// OPf_KIDS, comes back untouched. Callers pass the type they read before Zarn_ck_fun, since that
// call may hand back a different op.
static OP *S_modkids(OP *o, I32 type)
{
    if (o && (o->op_flags & OPf_KIDS))
        for (OP *kid = cLISTOPx(o)->op_first; kid; kid = kid->op_sibling)
            Zarn_mod(kid, type);
    return o;
}

// The Zarn_doref counterpart of S_modkids, with the same treatment of a null or childless op.
static OP *S_refkids(OP *o, I32 type)
{
    if (o && (o->op_flags & OPf_KIDS))
        for (OP *kid = cLISTOPx(o)->op_first; kid; kid = kid->op_sibling)
            Zarn_doref(kid, type, TRUE);
    return o;
}

// A pushmark may already have been nulled, and then its old type survives only in op_targ. Both
// forms have to be recognised, or the mark would be counted as the first operand.
static bool S_is_pushmark(const OP *o)
{
    return o && (o->op_type == OP_PUSHMARK
                 || (o->op_type == OP_NULL && o->op_targ == OP_PUSHMARK));
}

/* records with a last-child field: binary and list ops not built as unary */
static bool S_has_last(const OP *o, U8 priv)
{
    // Bit 0 of priv is taken as the sign of the unary build. Such an op is reported as having no
    // op_last, so callers do not store through a field that its record lacks.
    const U32 cls = OA_CLASS(o->op_type);
    return (cls == OA_LISTOP || cls == OA_BINOP || cls == OA_PMOP || cls == OA_LOOP)
           && !(priv & 1);
}

// Walks to the end of the sibling chain and stores that op in op_last, or null when there are no
// children. Needed after a child is linked in by hand, because code that reads op_last would
// otherwise still see the old end.
static void S_fix_last(OP *o)
{
    OP *k = cLISTOPx(o)->op_first;
    while (k && k->op_sibling)
        k = k->op_sibling;
    cLISTOPx(o)->op_last = k;
}

/* a visible lexical $_ that is not an our variable, else NOT_IN_PAD */
static PADOFFSET S_lex_defsv(void)
{
    // The lookup has two values for "not found", and the name list must exist before it is
    // indexed; the tests run in that order so that the SvPAD_OUR look at the entry comes only with
    // a usable offset.
    const PADOFFSET off = Zarn_pad_findmy("$_", 2, 0);
    if (off == NOT_IN_PAD || off == PAD_NOT_FOUND || !ZN_comppad_name
        || SvPAD_OUR(AvARRAY(ZN_comppad_name)[off]))
        return NOT_IN_PAD;
    return off;
}

// Returns the name of a lexical with its sigil, such as "$fh", or NULL when the slot lies beyond
// the name list or has no string name. The string still belongs to the pad name entry; it is not a
// copy.
static const char *S_pad_name(PADOFFSET targ)
{
    if (ZN_comppad_name && (I32)targ <= AvFILLp(ZN_comppad_name)) {
        SV *const n = AvARRAY(ZN_comppad_name)[targ];
        if (n && n != &ZN_sv_undef && SvPOK(n))
            return SvPVX(n);
    }
    return NULL;
}

/* the handle name for open(my $fh, ...) and friends */
static void S_handle_name(OP *o, OP *kid, I32 type, const char **namep, STRLEN *lenp)
{
    // Stays NULL for an operand kind that none of the branches knows; Zarn_ck_fun then allocates
    // no name slot and leaves the targ at 0.
    const char *name = NULL;
    STRLEN len = 0;
    // A pad name arrives with its sigil, while the glob name in the next branch comes without one.
    // Zarn_ck_fun evens this out when it stores the name.
    if (kid->op_type == OP_PADSV) {
        name = S_pad_name(kid->op_targ);
        len = name ? strlen(name) : 0;
    } else if (kid->op_type == OP_RV2SV && cUNOPx(kid)->op_first->op_type == OP_GV) {
        GV *const gv = cGVOPx_gv(cUNOPx(kid)->op_first);
        name = GvNAME(gv);
        len = GvNAMELEN(gv);
    } else if (kid->op_type == OP_AELEM || kid->op_type == OP_HELEM) {
        // An element is named after its container with the subscript left as dots: an element of
        // the package hash h gives "h{...}". For a lexical array the pad name is "@a", so the
        // first character is skipped and the result is "a[...]".
        OP *const base = cBINOPx(kid)->op_first;
        const char *const br = kid->op_type == OP_AELEM ? "[]" : "{}";
        SV *tmp = NULL;
        if (base) {
            OP *first;
            if ((base->op_type == OP_RV2AV || base->op_type == OP_RV2HV)
                && (first = cUNOPx(base)->op_first) && first->op_type == OP_GV) {
                GV *const gv = cGVOPx_gv(first);
                if (gv)
                    tmp = Zarn_newSVpvf("%s%c...%c", GvNAME(gv), br[0], br[1]);
            } else if (base->op_type == OP_PADAV || base->op_type == OP_PADHV) {
                const char *const pn = S_pad_name(base->op_targ);
                if (pn)
                    tmp = Zarn_newSVpvf("%s%c...%c", pn + 1, br[0], br[1]);
            }
        }
        // The buffer is made mortal so that it outlives this function until the caller has copied
        // the name.
        if (tmp) {
            Zarn_sv_2mortal(tmp);
            name = SvPVX(tmp);
            len = SvCUR(tmp);
        } else {
            name = "__ANONIO__";
            len = 10;
        }
        // Only an element operand is marked as modified here, on behalf of the op that will store
        // a handle in it; the two plain-variable branches do not do this.
        Zarn_mod(kid, type);
    }
    (void)o;
    *namep = name;
    *lenp = len;
}

// Walks the operands in step with the op table. ZN_opargs shifted by OASHIFT gives one nibble per
// operand, lowest first: three bits for the kind, with OA_OPTIONAL tested on the same nibble. Each
// operand gets its context or is rewritten for its kind, and the operand count is ORed into
// op_private, where Zarn_ck_substr reads it. The op returned may not be the one passed in, so
// callers must go on with the result.
OP *Zarn_ck_fun(OP *o)
{
    const I32 type = o->op_type;
    U32 oa = ZN_opargs[type] >> OASHIFT;

    // If the first operand is optional and the second mandatory, the flag makes the first one
    // mandatory too, by clearing its OA_OPTIONAL. An op of any other shape has no room for a
    // handle in front and is refused.
    if (o->op_flags & OPf_STACKED) {
        /* an indirect object only where a mandatory operand follows */
        if ((oa & OA_OPTIONAL) && (oa >> 4) && !((oa >> 4) & OA_OPTIONAL))
            oa &= ~OA_OPTIONAL;
        else
            return Zarn_no_fh_allowed(o);
    }

    if (o->op_flags & OPf_KIDS) {
        // Worked out at entry, before the operand count is ORed into op_private and changes the
        // bit that S_has_last looks at.
        const bool has_last = S_has_last(o, o->op_private);
        // tokid is the link that leads to the current operand: op_first, or the op_sibling of the
        // op before it. A replacement is stored through it without a search for the predecessor.
        // Replacing the final operand must also move op_last.
        OP **tokid = &cLISTOPx(o)->op_first;
        OP *kid = cLISTOPx(o)->op_first;
        I32 numargs = 0;

        if (S_is_pushmark(kid)) {
            tokid = &kid->op_sibling;
            kid = kid->op_sibling;
        }
        // Only the pushmark was there, so the op works on $_. The new op is stored through tokid
        // and falls into the loop below like an operand that was written out.
        if (!kid && (ZN_opargs[type] & OA_DEFGV)) {
            *tokid = kid = Zarn_newDEFSVOP();
            if (has_last)
                cLISTOPx(o)->op_last = kid;
        }

        // Ends when either the description or the operands run out. What is left over decides the
        // outcome: a remaining kid means too many arguments, a remaining mandatory nibble too few.
        while (oa && kid) {
            numargs++;
            // Saved first, because the cases below may free, wrap or unlink kid and then need the
            // rest of the chain again.
            OP *const sibl = kid->op_sibling;
            switch (oa & 7) {
            case OA_SCALAR:
                /* a parenthesised list where one scalar is expected */
                if (numargs == 1 && !(oa >> 4) && kid->op_type == OP_LIST && type != OP_SCALAR)
                    return Zarn_too_many_arguments(o, OP_DESC(o));
                Zarn_scalar(kid);
                break;
            case OA_LIST:
                // A value below 16 means that this is the last nibble, so the list takes
                // everything that remains. Clearing kid ends the loop with oa unshifted, which the
                // final check accepts as OA_LIST. The whole list adds just one to numargs.
                if (oa < 16) {
                    kid = NULL;     /* the rest belongs to the list */
                    continue;
                }
                Zarn_list(kid);
                break;
            case OA_AVREF:
            case OA_HVREF: {
                const bool av = (oa & 7) == OA_AVREF;
                if (av && (type == OP_PUSH || type == OP_UNSHIFT) && !kid->op_sibling)
                    Zarn_ck_warner(packWARN(WARN_SYNTAX), "Useless use of %s with no values",
                                   ZN_op_desc[type]);
                // A bareword where an array or hash is wanted names a package variable: push foo,
                // 1 is treated as push @foo, 1, with a deprecation warning.
                if (kid->op_type == OP_CONST && (kid->op_private & OPpCONST_BARE)) {
                    SV *const name = cSVOPx(kid)->op_sv;
                    GV *const gv = Zarn_gv_fetchsv(name, GV_ADD, av ? SVt_PVAV : SVt_PVHV);
                    OP *const gvop = Zarn_newGVOP(OP_GV, 0, gv);
                    OP *const newop = av ? Zarn_newAVREF(gvop) : Zarn_newHVREF(gvop);
                    if (av)
                        Zarn_ck_warner_d(packWARN(WARN_DEPRECATED),
                                         "Array @%-p missing the @ in argument %ld of %s()",
                                         name, (long)numargs, OP_DESC(o));
                    else
                        Zarn_ck_warner_d(packWARN(WARN_DEPRECATED),
                                         "Hash %%%-p missing the %% in argument %ld of %s()",
                                         name, (long)numargs, OP_DESC(o));
                    // The warning above prints name, which the constant still owns, so the
                    // constant may be freed only after it.
                    Zarn_op_free(kid);
                    kid = newop;
                    kid->op_sibling = sibl;
                    *tokid = kid;
                    if (has_last && !sibl)
                        cLISTOPx(o)->op_last = kid;
                } else if (av ? (kid->op_type != OP_RV2AV && kid->op_type != OP_PADAV)
                              : (kid->op_type != OP_RV2HV && kid->op_type != OP_PADHV)) {
                    Zarn_bad_type(numargs, av ? "array" : "hash", OP_DESC(o), kid);
                }
                Zarn_mod(kid, type);
                break;
            }
            case OA_CVREF: {
                // The code operand is cut from its siblings before the new parent is built and its
                // ops are linked, so neither step reaches the operands behind it. Zarn_ck_grep
                // later expects this null op over its block or expression.
                kid->op_sibling = NULL;
                OP *const newop = Zarn_newUNOP(OP_NULL, 0, kid);
                Zarn_linklist(kid);
                newop->op_next = newop;
                kid = newop;
                kid->op_sibling = sibl;
                *tokid = kid;
                if (has_last && !sibl)
                    cLISTOPx(o)->op_last = kid;
                break;
            }
            case OA_FILEREF:
                if (kid->op_type != OP_GV && kid->op_type != OP_RV2GV) {
                    if (kid->op_type == OP_CONST && (kid->op_private & OPpCONST_BARE)) {
                        GV *const gv = Zarn_gv_fetchsv(cSVOPx(kid)->op_sv, GV_ADD, SVt_PVIO);
                        OP *const newop = Zarn_newGVOP(OP_GV, 0, gv);
                        // The comparison with op_last has to come before the old constant is freed
                        // and kid is reassigned; afterwards nothing would show that it was the
                        // last child.
                        if (has_last && kid == cLISTOPx(o)->op_last)
                            cLISTOPx(o)->op_last = newop;
                        Zarn_op_free(kid);
                        kid = newop;
                    } else if (kid->op_type == OP_READLINE) {
                        /* close(<FH>) */
                        Zarn_bad_type(numargs, "HANDLE", OP_DESC(o), kid);
                    } else {
                        // Any other expression is turned into a glob at run time by an rv2gv op.
                        // Normally that op carries OPf_SPECIAL; for a handle constructor the flag
                        // is dropped, OPpDEREF is set, and targ may name a pad slot with the
                        // handle's name. A targ of 0 means no name.
                        I32 flags = OPf_SPECIAL;
                        U8 priv = 0;
                        PADOFFSET targ = 0;
                        if (Zarn_is_handle_constructor(o, numargs)) {
                            const char *name = NULL;
                            STRLEN len = 0;
                            flags = 0;
                            priv = OPpDEREF;    /* vivify a handle in an undefined variable */
                            S_handle_name(o, kid, type, &name, &len);
                            if (name) {
                                // The slot holds the name with its "$": a lexical arrives as "$fh"
                                // and is copied as it is, a package scalar arrives as "fh" and
                                // gets the sigil in front.
                                targ = Zarn_pad_alloc(OP_RV2GV, SVs_PADTMP);
                                SV *const namesv = PAD_SVl(targ);
                                if (*name != '$')
                                    Zarn_sv_setpvn(namesv, "$", 1);
                                else
                                    Zarn_sv_setpvn(namesv, "", 0);
                                Zarn_sv_catpvn_flags(namesv, name, len, 0);
                            }
                        }
                        // The link is cut so that the new op takes this one operand only; sibl is
                        // hooked back in below. waslast is read while kid is still the old op.
                        kid->op_sibling = NULL;
                        const bool waslast = has_last && cLISTOPx(o)->op_last == kid;
                        kid = Zarn_newUNOP(OP_RV2GV, flags, Zarn_scalar(kid));
                        kid->op_targ = targ;
                        kid->op_private |= priv;
                        if (waslast)
                            cLISTOPx(o)->op_last = kid;
                    }
                    kid->op_sibling = sibl;
                    *tokid = kid;
                }
                Zarn_scalar(kid);
                break;
            case OA_SCALARREF:
                Zarn_mod(Zarn_scalar(kid), type);
                break;
            default:
                break;
            }
            oa >>= 4;
            tokid = &kid->op_sibling;
            kid = kid->op_sibling;
        }
        o->op_private |= (U8)numargs;
        if (kid)
            return Zarn_too_many_arguments(o, OP_DESC(o));
        for (OP *k = cLISTOPx(o)->op_first; k; k = k->op_sibling)
            Zarn_list(k);
    } else if (ZN_opargs[type] & OA_DEFGV) {
        // With no operands at all, a fresh op is built around $_ instead of patching this one. The
        // type was copied at the top, so it can still be used after the free.
        Zarn_op_free(o);
        return Zarn_newUNOP(type, 0, Zarn_newDEFSVOP());
    }

    if (oa) {
        // Steps over optional operands to the first mandatory one that was not filled. A plain
        // OA_LIST is accepted there because a list may be empty; if only optional nibbles are
        // left, oa ends at 0.
        while (oa & OA_OPTIONAL)
            oa >>= 4;
        if (oa && oa != OA_LIST)
            return Zarn_too_few_arguments(o, OP_DESC(o));
    }
    return o;
}

/* ---- the per-type routines ---- */

OP *Zarn_ck_anoncode(OP *o)
{
    // The code of the anonymous sub moves from the op to a pad slot. op_targ records the slot, and
    // op_sv is cleared so that the op no longer refers to the code itself.
    cSVOPx(o)->op_targ = Zarn_pad_add_anon(cSVOPx(o)->op_sv, o->op_type);
    cSVOPx(o)->op_sv = NULL;
    return o;
}

// Serves ops that come in pairs, the scalar form numbered one above the list form, so the pairs
// must stay adjacent. One operand that returns a scalar is taken out of its list and the op
// becomes type + 1: ($x) changes, while ($x, $y) and (@a) keep the list form. An op without any
// operand also becomes type + 1.
OP *Zarn_ck_spair(OP *o)
{
    if (o->op_flags & OPf_KIDS) {
        const I32 type = o->op_type;
        o = S_modkids(Zarn_ck_fun(o), type);
        // Zarn_ck_fun may have returned another op or one without children; the surgery below
        // needs the original shape.
        if (o->op_type != (U16)type || !(o->op_flags & OPf_KIDS))
            return o;
        OP *const kid = cUNOPx(o)->op_first;
        if (!(kid->op_flags & OPf_KIDS))
            return o;
        OP *const pushop = cUNOPx(kid)->op_first;
        OP *const newop = pushop ? pushop->op_sibling : NULL;
        if (!S_is_pushmark(pushop))
            return o;
        if (newop) {
            const I32 t = newop->op_type;
            if (newop->op_sibling || !(ZN_opargs[t] & OA_RETSCALAR) || t == OP_PADAV
                || t == OP_PADHV || t == OP_RV2AV || t == OP_RV2HV)
                return o;
        } else {
            return o;   /* an empty list keeps the list form */
        }
        // The mark is unlinked before it is freed, so that the operand behind it survives. With
        // one child left, op_first and op_last must both name it.
        pushop->op_sibling = NULL;
        Zarn_op_free(pushop);
        cUNOPx(kid)->op_first = newop;
        if (OA_CLASS(kid->op_type) == OA_LISTOP || kid->op_type == OP_NULL)
            cLISTOPx(kid)->op_last = newop;
    }
    S_settype(o, o->op_type + 1);
    // Checked a second time because the operand description is looked up by type, and the type has
    // just changed.
    return Zarn_ck_fun(o);
}

// The operands are checked first and then marked as modified. The type is read beforehand, since
// the mark must name the op as written even if the check returned something else.
OP *Zarn_ck_lfun(OP *o)
{
    const I32 type = o->op_type;
    return S_modkids(Zarn_ck_fun(o), type);
}

// Same order as Zarn_ck_lfun, but the operands are marked as used by reference.
OP *Zarn_ck_rfun(OP *o)
{
    const I32 type = o->op_type;
    return S_refkids(Zarn_ck_fun(o), type);
}

// A match in the separator position would run as a match and join with its result, hence the
// warning. The op itself is left as written. When no compiled pattern is at hand, the message
// shows the word STRING, which is 6 characters long.
OP *Zarn_ck_join(OP *o)
{
    const OP *const kid = cLISTOPx(o)->op_first ? cLISTOPx(o)->op_first->op_sibling : NULL;
    if (kid && kid->op_type == OP_MATCH && ckWARN(WARN_SYNTAX)) {
        REGEXP *const re = cPMOPx(kid)->op_pmpattern;
        const char *const pmstr = re ? RX_PRECOMP(re) : "STRING";
        const int len = re ? (int)RX_PRELEN(re) : 6;
        Zarn_warner(packWARN(WARN_SYNTAX), "/%.*s/ should probably be written as \"%.*s\"",
                    len, pmstr, len, pmstr);
    }
    return Zarn_ck_fun(o);
}

OP *Zarn_ck_die(OP *o)
{
    return Zarn_ck_fun(o);
}

OP *Zarn_ck_exit(OP *o)
{
    return Zarn_ck_fun(o);
}

// The element or slice op under delete does not run: it is nulled at the end, and its own
// children, the container and the keys, stay in the tree for delete to use. OPf_SPECIAL marks an
// array rather than a hash, OPpSLICE a slice rather than one element.
OP *Zarn_ck_delete(OP *o)
{
    o = Zarn_ck_fun(o);
    // Drops the operand count that Zarn_ck_fun stored, because the field is used for OPpSLICE and
    // OPpLVAL_INTRO from here on.
    o->op_private = 0;
    if (o->op_flags & OPf_KIDS) {
        OP *const kid = cUNOPx(o)->op_first;
        switch (kid->op_type) {
        case OP_ASLICE:
            o->op_flags |= OPf_SPECIAL;
            /* fall through */
        case OP_HSLICE:
            o->op_private |= OPpSLICE;
            break;
        case OP_AELEM:
            o->op_flags |= OPf_SPECIAL;
            /* fall through */
        case OP_HELEM:
            break;
        default: {
            /* the croak would lose the op and its operand */
            const char *const desc = OP_DESC(o);
            Zarn_op_free(o);
            Zarn_croak("%s argument is not a HASH or ARRAY element or slice", desc);
        }
        }
        // A local written on the element has to move up to the delete op, since the element op is
        // about to be nulled.
        if (kid->op_private & OPpLVAL_INTRO)
            o->op_private |= OPpLVAL_INTRO;
        Zarn_op_null(kid);
    }
    return o;
}

// Like Zarn_ck_delete, nulls the operand and keeps what it was in flags: OPf_SPECIAL for an array
// element, OPpEXISTS_SUB for a sub, neither for a hash element.
OP *Zarn_ck_exists(OP *o)
{
    o = Zarn_ck_fun(o);
    if (o->op_flags & OPf_KIDS) {
        OP *const kid = cUNOPx(o)->op_first;
        if (kid->op_type == OP_ENTERSUB) {
            (void)Zarn_doref(kid, o->op_type, TRUE);
            // Zarn_doref turns exists &name into a plain reference to the sub. A kid that is still
            // something else was a real call, such as exists &name(), and is refused. With errors
            // already queued the croak is skipped, as the odd shape may come from them.
            if (kid->op_type != OP_RV2CV && !Zarn_parser_error_count()) {
                const char *const desc = OP_DESC(o);
                Zarn_op_free(o);
                Zarn_croak("%s argument is not a subroutine name", desc);
            }
            o->op_private |= OPpEXISTS_SUB;
        } else if (kid->op_type == OP_AELEM) {
            o->op_flags |= OPf_SPECIAL;
        } else if (kid->op_type != OP_HELEM) {
            const char *const desc = OP_DESC(o);
            Zarn_op_free(o);
            Zarn_croak("%s argument is not a HASH or ARRAY element or a subroutine", desc);
        }
        Zarn_op_null(kid);
    }
    return o;
}

// Tells three forms apart: plain eof has no child and is returned as it is, eof() has an OP_STUB
// child, and eof(FH) goes through the operand check. OPf_SPECIAL on the rebuilt op keeps eof()
// distinct from eof(ARGV).
OP *Zarn_ck_eof(OP *o)
{
    if (o->op_flags & OPf_KIDS) {
        if (cLISTOPx(o)->op_first->op_type == OP_STUB) {
            /* eof(): the end of all ARGV files */
            const I32 type = o->op_type;
            Zarn_op_free(o);
            o = Zarn_newUNOP(type, OPf_SPECIAL, Zarn_newGVOP(OP_GV, 0, ZN_argvgv));
        }
        return Zarn_ck_fun(o);
    }
    return o;
}

// Handles both kinds of eval. A block arrives as a child of type OP_LINESEQ or OP_STUB and is
// rebuilt as an entertry ... leavetry list. A string eval stays one op with its string as the
// child, $_ if none was given, and carries the compile-time state it will need.
OP *Zarn_ck_eval(OP *o)
{
    ZN_hints |= HINT_BLOCK_SCOPE;
    if (o->op_flags & OPf_KIDS) {
        SVOP *const kid = (SVOP *)cUNOPx(o)->op_first;
        if (!kid) {
            o->op_flags &= ~OPf_KIDS;
            Zarn_op_null(o);
        } else if (kid->op_type == OP_LINESEQ || kid->op_type == OP_STUB) {
            /* eval BLOCK: entertry ... leavetry */
            cUNOPx(o)->op_first = NULL;
            // The block was detached just above, so this frees only the eval op and the block can
            // be reused.
            Zarn_op_free(o);
            LOGOP *const enter = (LOGOP *)Zarn_op_alloc_bytes(sizeof(LOGOP));
            S_settype((OP *)enter, OP_ENTERTRY);
            enter->op_next = (OP *)enter;
            enter->op_private = 0;
            // The entry op is put in front of the block, and the resulting sequence is retyped to
            // be the closing op. op_other then lets the entry op find the op that ends the block.
            o = Zarn_prepend_elem(OP_LINESEQ, (OP *)enter, (OP *)kid);
            S_settype(o, OP_LEAVETRY);
            enter->op_other = o;
            return o;
        } else {
            Zarn_scalar((OP *)kid);
            ZN_cv_has_eval = TRUE;
        }
    } else {
        Zarn_op_free(o);
        o = Zarn_newUNOP(OP_ENTEREVAL, 0, Zarn_newDEFSVOP());
    }
    // op_targ is no pad slot here. It carries the hints in force at this point, for the string
    // that is compiled only when the eval runs.
    o->op_targ = (PADOFFSET)ZN_hints;
    if ((ZN_hints & HINT_LOCALIZE_HH) && ZN_hintgv && GvHV(ZN_hintgv)
        && (o->op_flags & OPf_KIDS)) {
        /* the string eval compiles with the caller's %^H */
        OP *const hhop = Zarn_newSVOP(OP_HINTSEVAL, 0,
                                      (SV *)Zarn_hv_copy_hints_hv(GvHV(ZN_hintgv)));
        // A copy of %^H is attached because the hash keeps changing as compilation goes on. It is
        // linked in right behind the string, ahead of whatever followed it.
        OP *const first = cUNOPx(o)->op_first;
        hhop->op_sibling = first->op_sibling;
        first->op_sibling = hhop;
        o->op_private |= OPpEVAL_HAS_HH;
    }
    return o;
}

// With an indirect object the op after the pushmark is the program to run. If Zarn_ck_fun treated
// it as a handle and put an rv2gv over it, that op is nulled so that the plain value gets through.
// Without one, the operands simply get list context.
OP *Zarn_ck_exec(OP *o)
{
    if (o->op_flags & OPf_STACKED) {
        o = Zarn_ck_fun(o);
        OP *const kid = cUNOPx(o)->op_first->op_sibling;
        if (kid && kid->op_type == OP_RV2GV)
            Zarn_op_null(kid);
    } else if (o->op_flags & OPf_KIDS) {
        for (OP *k = cLISTOPx(o)->op_first; k; k = k->op_sibling)
            Zarn_list(k);
    }
    return o;
}

// Settles what is tested. A bareword becomes a handle op with OPf_REF; a missing operand means
// STDIN for OP_FTTTY and $_ for the other tests; any other operand stays, and only flags are
// added. An op that already has OPf_REF is finished and returned at once.
OP *Zarn_ck_ftst(OP *o)
{
    const I32 type = o->op_type;
    if (o->op_flags & OPf_REF)
        return o;
    if ((o->op_flags & OPf_KIDS) && cUNOPx(o)->op_first->op_type != OP_STUB) {
        SVOP *const kid = (SVOP *)cUNOPx(o)->op_first;
        const I32 kidtype = kid->op_type;
        if (kidtype == OP_CONST && (kid->op_private & OPpCONST_BARE)) {
            /* -f FH */
            OP *const newop = Zarn_newGVOP(type, OPf_REF,
                                           Zarn_gv_fetchsv(kid->op_sv, GV_ADD, SVt_PVIO));
            // The handle was looked up from the string of the old constant, so the old op can go
            // only now.
            Zarn_op_free(o);
            return newop;
        }
        if ((ZN_hints & HINT_FILETEST_ACCESS)
            && (type == OP_FTRREAD || type == OP_FTRWRITE || type == OP_FTREXEC
                || type == OP_FTEREAD || type == OP_FTEWRITE || type == OP_FTEEXEC))
            o->op_private |= OPpFT_ACCESS;
        // Stacked tests, as in -f -w $file: the operand is itself a file test, recognised by
        // sharing this check routine. stat and lstat share it as well without being file tests, so
        // they are excluded.
        if (ZN_check[kidtype] == Zarn_ck_ftst && kidtype != OP_STAT && kidtype != OP_LSTAT)
            o->op_private |= OPpFT_STACKED;
    } else {
        Zarn_op_free(o);
        if (type == OP_FTTTY)
            o = Zarn_newGVOP(type, OPf_REF, ZN_stdingv);
        else
            o = Zarn_newUNOP(type, 0, Zarn_newDEFSVOP());
    }
    return o;
}

/* an imported sub of this name, in the current package or else in
 * CORE::GLOBAL */
static GV *S_find_override(const char *name, STRLEN len)
{
    GV *gv = Zarn_gv_fetchpvn_flags(name, len, GV_NOTQUAL, SVt_PVCV);
    // Only a sub marked as imported counts. A sub of the same name that is merely defined in the
    // package does not replace the built-in.
    if (gv && SvTYPE(gv) == SVt_PVGV && GvGP(gv) && GvCVu(gv) && GvIMPORTED_CV(gv))
        return gv;
    if (ZN_globalstash) {
        // Looked up without creating an entry. The entry has to be a real glob before the glob
        // macros may read it.
        SV **const gvp = Zarn_hv_fetch(ZN_globalstash, name, (I32)len, FALSE);
        if (gvp && *gvp && SvTYPE(*gvp) == SVt_PVGV) {
            gv = (GV *)*gvp;
            if (GvGP(gv) && GvCVu(gv) && GvIMPORTED_CV(gv))
                return gv;
        }
    }
    return NULL;
}

// Ends in one of two shapes: a call to an overriding sub, or a glob op with a glob of its own. If
// no override is found, csh_glob from File::Glob is installed under CORE::GLOBAL as if imported,
// so the next glob finds it through S_find_override and the module need not be loaded again.
OP *Zarn_ck_glob(OP *o)
{
    o = Zarn_ck_fun(o);
    if ((o->op_flags & OPf_KIDS) && !cLISTOPx(o)->op_first->op_sibling)
        Zarn_append_elem(OP_GLOB, o, Zarn_newDEFSVOP());

    GV *gv = S_find_override("glob", 4);
    if (!gv) {
        ENTER;
        Zarn_load_module(ZARN_LOADMOD_NOIMPORT, Zarn_newSVpvn("File::Glob", 10), NULL, NULL);
        LEAVE;
        GV *const csh = Zarn_gv_fetchpvn_flags("File::Glob::csh_glob", 20, 0, SVt_PVCV);
        if (csh && GvGP(csh) && GvCVu(csh)) {
            gv = Zarn_gv_fetchpvn_flags("CORE::GLOBAL::glob", 18, GV_ADD, SVt_PVCV);
            GvCV(gv) = GvCV(csh);
            // Two globs now share one sub, so the second one needs its own reference; otherwise
            // freeing one would leave the other with a dead pointer.
            SvREFCNT_inc_simple_void((SV *)GvCV(gv));
            GvCVGEN(gv) = 0;
            GvIMPORTED_CV_on(gv);
        }
    }

    if (gv && GvCVu(gv) && GvIMPORTED_CV(gv)) {
        Zarn_append_elem(OP_GLOB, o, Zarn_newSVOP(OP_CONST, 0, Zarn_newSViv(ZN_glob_index++)));
        // The glob op itself becomes the argument list of the call. Its first child must be a live
        // pushmark again, and op_targ is cleared because a nulled op keeps its old type there.
        S_settype(o, OP_LIST);
        OP *const pm = cLISTOPx(o)->op_first;
        S_settype(pm, OP_PUSHMARK);
        pm->op_targ = 0;
        o = Zarn_newUNOP(OP_ENTERSUB, OPf_STACKED,
                         Zarn_append_elem(OP_LIST, o,
                                          Zarn_scalar(Zarn_newUNOP(OP_RV2CV, 0,
                                                                   Zarn_newGVOP(OP_GV, 0, gv)))));
        // The null op on top remembers OP_GLOB in op_targ, so later code can still tell that this
        // call was written as a glob.
        o = Zarn_newUNOP(OP_NULL, 0, Zarn_ck_subr(o));
        o->op_targ = OP_GLOB;
        return o;
    }
    // No override could be had: the op gets a generated glob with an IO slot as its last child.
    gv = Zarn_newGVgen("main");
    (void)GvIOn(gv);
    Zarn_append_elem(OP_GLOB, o, Zarn_newGVOP(OP_GV, 0, gv));
    for (OP *k = cLISTOPx(o)->op_first; k; k = k->op_sibling)
        Zarn_scalar(k);
    return o;
}

// Builds the loop for grep and map. The start op keeps the operands, and a new LOGOP is put over
// it and returned. op_other of the LOGOP points at the first op of the block or expression, whose
// end is linked back to the LOGOP.
OP *Zarn_ck_grep(OP *o)
{
    const I32 type = o->op_type == OP_GREPSTART ? OP_GREPWHILE : OP_MAPWHILE;
    LOGOP *gwop = NULL;
    OP *block_last = NULL;

    o->op_ppaddr = ZN_ppaddr[OP_GREPSTART];
    if (o->op_flags & OPf_STACKED) {
        // Zarn_ck_sort does the part of the block handling that sort shares with grep and map: it
        // links the block's ops and cuts the chain off with a null op_next, which the walk below
        // relies on to stop.
        o = Zarn_ck_sort(o);
        OP *kid = cLISTOPx(o)->op_first->op_sibling;
        OP *const block = kid ? cUNOPx(kid)->op_first : NULL;
        if (!block || (block->op_type != OP_SCOPE && block->op_type != OP_LEAVE))
            return Zarn_no_fh_allowed(o);
        for (OP *k = block; k; k = k->op_next)
            kid = k;    /* the block's last op */
        gwop = (LOGOP *)Zarn_op_alloc_bytes(sizeof(LOGOP));
        kid->op_next = (OP *)gwop;
        block_last = kid;
        o->op_flags &= ~OPf_STACKED;
    }
    OP *kid = cLISTOPx(o)->op_first->op_sibling;
    if (type == OP_MAPWHILE)
        Zarn_list(kid);
    else
        Zarn_scalar(kid);
    o = Zarn_ck_fun(o);
    const bool failed = Zarn_parser_error_count() != 0;
    kid = cLISTOPx(o)->op_first->op_sibling;
    const bool too_few = !failed && (!kid || !kid->op_sibling);
    if (failed || too_few) {
        /* nothing runs: the loop op goes before the report, which may be
         * the error too many and die */
        if (gwop) {
            // The block still points at the loop op, so it is unhooked before the release and no
            // op is left with a dangling link.
            block_last->op_next = NULL;
            Zarn_op_release((OP *)gwop);
        }
        return too_few ? Zarn_too_few_arguments(o, OP_DESC(o)) : o;
    }
    // The code operand comes back from Zarn_ck_fun under a null op, built by its OA_CVREF case.
    // The real block or expression is the child of that op.
    if (kid->op_type != OP_NULL)
        Zarn_croak("panic: ck_grep");
    kid = cUNOPx(kid)->op_first;

    if (!gwop) {
        gwop = (LOGOP *)Zarn_op_alloc_bytes(sizeof(LOGOP));
    }
    S_settype((OP *)gwop, type);
    gwop->op_first = Zarn_list(o);
    gwop->op_flags |= OPf_KIDS;
    // The first op to run is read out before the next line overwrites op_next with the way back to
    // the loop op. In the other order op_other would lead straight to the loop op itself.
    gwop->op_other = LINKLIST(kid);
    kid->op_next = (OP *)gwop;
    // With a lexical $_ in scope, both ops carry its pad slot and OPpGREP_LEX. Otherwise the
    // global $_ is used, and the loop op's targ is an ordinary temporary.
    const PADOFFSET lex = S_lex_defsv();
    if (lex == NOT_IN_PAD) {
        o->op_private = gwop->op_private = 0;
        gwop->op_targ = Zarn_pad_alloc(type, SVs_PADTMP);
    } else {
        o->op_private = gwop->op_private = OPpGREP_LEX;
        gwop->op_targ = o->op_targ = lex;
    }

    kid = cLISTOPx(o)->op_first->op_sibling;
    // The code sees each item through $_ and may change it there, so the operands after the code
    // are marked as modifiable.
    for (kid = kid->op_sibling; kid; kid = kid->op_sibling)
        Zarn_mod(kid, OP_GREPSTART);
    return (OP *)gwop;
}

// The third child, after the pushmark and the string that is searched, is the text looked for.
// When it is a constant it is prepared for searching once, at compile time.
OP *Zarn_ck_index(OP *o)
{
    if (o->op_flags & OPf_KIDS) {
        OP *kid = cLISTOPx(o)->op_first->op_sibling;
        if (kid)
            kid = kid->op_sibling;
        if (kid && kid->op_type == OP_CONST)
            Zarn_fbm_compile(cSVOPx(kid)->op_sv, 0);
    }
    return Zarn_ck_fun(o);
}

// A readline without a handle reads from ARGV.
OP *Zarn_ck_readline(OP *o)
{
    if (!(o->op_flags & OPf_KIDS)) {
        OP *const newop = Zarn_newUNOP(OP_READLINE, 0, Zarn_newGVOP(OP_GV, 0, ZN_argvgv));
        Zarn_op_free(o);
        return newop;
    }
    return o;
}

/* arrays and hashes are matched by reference */
static OP *S_ref_array_or_hash(OP *cond)
{
    if (cond && (cond->op_type == OP_RV2AV || cond->op_type == OP_PADAV
                 || cond->op_type == OP_RV2HV || cond->op_type == OP_PADHV))
        return Zarn_newUNOP(OP_REFGEN, 0, Zarn_mod(cond, OP_REFGEN));
    return cond;
}

OP *Zarn_ck_smartmatch(OP *o)
{
    // The two operands are cut apart before either is wrapped, so that a wrapper takes one operand
    // only. They are then joined again and op_last is set anew, since either may have been
    // replaced. OPf_SPECIAL skips all of this.
    if (!(o->op_flags & OPf_SPECIAL)) {
        OP *first = cBINOPx(o)->op_first;
        OP *second = first->op_sibling;
        first->op_sibling = NULL;
        first = cBINOPx(o)->op_first = S_ref_array_or_hash(first);
        second = first->op_sibling = S_ref_array_or_hash(second);
        cBINOPx(o)->op_last = second ? second : first;
        /* patterns are matched as values */
        if (first->op_type == OP_MATCH)
            S_settype(first, OP_QR);
        if (second && second->op_type == OP_MATCH)
            S_settype(second, OP_QR);
    }
    return o;
}

OP *Zarn_ck_match(OP *o)
{
    // When a lexical $_ is visible, its slot becomes the target of the op. OP_QR is left out
    // because it builds a pattern and matches nothing, and a pad can be searched only while a sub
    // is being compiled.
    if (o->op_type != OP_QR && ZN_compcv) {
        const PADOFFSET off = S_lex_defsv();
        if (off != NOT_IN_PAD) {
            o->op_targ = off;
            o->op_private |= OPpTARGET_MY;
        }
    }
    if (o->op_type == OP_MATCH || o->op_type == OP_QR)
        o->op_private |= OPpRUNTIME;
    return o;
}

// A constant, unqualified name, as in $obj->name, becomes an OP_METHOD_NAMED that holds the name
// as a shared-key string. A name with a colon or an apostrophe, as in $obj->Other::name, stays an
// ordinary method op.
OP *Zarn_ck_method(OP *o)
{
    OP *const kid = cUNOPx(o)->op_first;
    if (kid->op_type == OP_CONST) {
        SV *const sv = cSVOPx(kid)->op_sv;
        const char *const method = SvPVX(sv);
        if (!strchr(method, ':') && !strchr(method, '\'')) {
            SV *name;
            bool wide = FALSE;
            if (SvUTF8(sv))
                for (STRLEN i = 0; i < SvCUR(sv); i++)
                    if ((U8)method[i] >= 0x80) { wide = TRUE; break; }
            if (wide) {
                /* a shared key would hold the name downgraded, and the
                 * lookup by its bytes would then miss the UTF-8 entry */
                name = Zarn_newSVsv(sv);
            } else if (!(SvREADONLY(sv) && SvFAKE(sv) && SvPOK(sv) && SvLEN(sv) == 0)) {
                // A negative length marks the name as UTF-8: a flagged name of 4 bytes is passed
                // as -4. Names with bytes of 0x80 and above do not get here.
                name = Zarn_newSVpvn_share(method, SvUTF8(sv) ? -(I32)SvCUR(sv) : (I32)SvCUR(sv),
                                           0);
            } else {
                // Already a shared-key string, so it moves to the new op. The constant gives up
                // its pointer, or freeing the old op would release the name too.
                name = sv;
                cSVOPx(kid)->op_sv = NULL;
            }
            OP *const cmop = Zarn_newSVOP(OP_METHOD_NAMED, 0, name);
            Zarn_op_free(o);
            return cmop;
        }
    }
    return o;
}

// Serves backticks as well as open: a backtick op without an operand gets $_, and one with an
// operand is returned untouched.
OP *Zarn_ck_open(OP *o)
{
    if (o->op_type == OP_BACKTICK) {
        if (!(o->op_flags & OPf_KIDS)) {
            OP *const newop = Zarn_newUNOP(OP_BACKTICK, 0, Zarn_newDEFSVOP());
            Zarn_op_free(o);
            return newop;
        }
        return o;
    }
    if (o->op_flags & OPf_KIDS) {
        /* open(FH, ">&", OTHER) names a handle under strict subs */
        OP *const last = cLISTOPx(o)->op_last;
        if (last && last->op_type == OP_CONST && (last->op_private & OPpCONST_BARE)
            && (last->op_private & OPpCONST_STRICT)) {
            // The expected order is pushmark, handle, mode, source. The strict flag is dropped
            // only if the bareword directly follows a constant mode that starts with ">&":
            // open(FH, ">&", STDERR) passes, while a bareword after ">" stays under strict.
            OP *const first = cLISTOPx(o)->op_first;
            OP *const mode = first && first->op_sibling ? first->op_sibling->op_sibling : NULL;
            if (mode && mode->op_type == OP_CONST && SvPOK(cSVOPx(mode)->op_sv)
                && SvCUR(cSVOPx(mode)->op_sv) >= 2 && SvPVX(cSVOPx(mode)->op_sv)[0] == '>'
                && SvPVX(cSVOPx(mode)->op_sv)[1] == '&' && mode->op_sibling == last)
                last->op_private &= ~OPpCONST_STRICT;
        }
    }
    return Zarn_ck_fun(o);
}

// Makes sure there is a list op around the operand and then nulls it. The node stays in the tree
// as a parent but does nothing of its own at run time.
static OP *S_force_list_here(OP *o)
{
    if (!o || o->op_type != OP_LIST)
        o = Zarn_newLISTOP(OP_LIST, 0, o, NULL);
    Zarn_op_null(o);
    return o;
}

// Parentheses on the left choose list repetition: (1, 2) x 3 gives six elements. Without them the
// op gets scalar context and repeats a string. The count is cut off while the left side is wrapped
// and hooked in again afterwards.
OP *Zarn_ck_repeat(OP *o)
{
    if (cBINOPx(o)->op_first->op_flags & OPf_PARENS) {
        o->op_private |= OPpREPEAT_DOLIST;
        OP *const first = cBINOPx(o)->op_first;
        OP *const rest = first->op_sibling;
        first->op_sibling = NULL;
        OP *const lst = S_force_list_here(first);
        lst->op_sibling = rest;
        cBINOPx(o)->op_first = lst;
    } else {
        Zarn_scalar(o);
    }
    return o;
}

// Turns a bareword module name into a file path at compile time, then looks for an override. An
// override gets the operand as the argument of an ordinary sub call; otherwise the op goes on as
// the built-in.
OP *Zarn_ck_require(OP *o)
{
    GV *gv = NULL;
    if (o->op_flags & OPf_KIDS) {
        SVOP *const kid = (SVOP *)cUNOPx(o)->op_first;
        if (kid->op_type == OP_CONST && (kid->op_private & OPpCONST_BARE)) {
            SV *sv = kid->op_sv;
            U32 was_readonly = SvREADONLY(sv);
            if (SvFAKE(sv) || SvLEN(sv) == 0) {
                /* a shared-key string is never written: copy it first */
                SV *const copy = Zarn_newSVpvn(SvPVX(sv), SvCUR(sv));
                SvREFCNT_dec(sv);
                kid->op_sv = sv = copy;
            } else if (was_readonly) {
                SvREADONLY_off(sv);
            }
            char *s = SvPVX(sv);
            char *const end = s + SvCUR(sv);
            char *d = s;
            // Rewrites in place. d never runs ahead of p, as two colons shrink to one slash:
            // Foo::Bar (8 bytes) becomes Foo/Bar (7), and the suffix makes it Foo/Bar.zm. A single
            // colon is copied unchanged.
            for (char *p = s; p < end; p++) {
                if (p[0] == ':' && p + 1 < end && p[1] == ':') {
                    *d++ = '/';
                    p++;
                } else {
                    *d++ = *p;
                }
            }
            *d = '\0';
            SvCUR_set(sv, (STRLEN)(d - s));
            Zarn_sv_catpvn_flags(sv, ".zm", 3, 0);
            // was_readonly was read from the original string, so a copy made above also ends up
            // read-only if the original was.
            if (was_readonly)
                SvREADONLY_on(sv);
        }
    }
    // OPf_SPECIAL on the op rules out an override.
    if (!(o->op_flags & OPf_SPECIAL))
        gv = S_find_override("require", 7);
    if (gv) {
        OP *kid = NULL;
        if (o->op_flags & OPf_KIDS) {
            kid = cUNOPx(o)->op_first;
            // Both the pointer and the flag are cleared before the free, so that the operand
            // survives to become the argument of the call.
            cUNOPx(o)->op_first = NULL;
            o->op_flags &= ~OPf_KIDS;
        }
        Zarn_op_free(o);
        OP *const call = Zarn_newUNOP(
            OP_ENTERSUB, OPf_STACKED,
            Zarn_append_elem(OP_LIST, kid,
                             Zarn_scalar(Zarn_newUNOP(OP_RV2CV, 0, Zarn_newGVOP(OP_GV, 0, gv)))));
        return Zarn_ck_subr(call);
    }
    return Zarn_scalar(Zarn_ck_fun(o));
}

// In an lvalue sub the returned expressions are marked as modifiable, so that an assignment to the
// call can reach them. In other subs the routine looks for do blocks, which appear as a null op
// with both OPf_SPECIAL and OPf_KIDS over an OP_LEAVE.
OP *Zarn_ck_return(OP *o)
{
    if (!(o->op_flags & OPf_KIDS))
        return o;
    OP *kid = cLISTOPx(o)->op_first->op_sibling;
    if (ZN_compcv && (CvFLAGS(ZN_compcv) & CVf_LVALUE)) {
        for (; kid; kid = kid->op_sibling)
            Zarn_mod(kid, OP_LEAVESUBLV);
    } else {
        for (; kid; kid = kid->op_sibling) {
            if (kid->op_type == OP_NULL && (kid->op_flags & (OPf_SPECIAL | OPf_KIDS))
                    == (OPf_SPECIAL | OPf_KIDS)) {
                OP *const leave = cUNOPx(kid)->op_first;
                if (leave && leave->op_type == OP_LEAVE && (leave->op_flags & OPf_KIDS)) {
                    /* do { } uses the context of the sub's caller */
                    OP *const enter = cLISTOPx(leave)->op_first;
                    if (enter && enter->op_type == OP_ENTER)
                        enter->op_flags |= OPf_SPECIAL;
                }
            }
        }
    }
    return o;
}

OP *Zarn_ck_select(OP *o)
{
    if (o->op_flags & OPf_KIDS) {
        OP *const kid = cLISTOPx(o)->op_first->op_sibling;
        if (kid && kid->op_sibling) {
            // select covers two ops. With more than one operand it is the form that waits on
            // handles, and it must be retyped before Zarn_ck_fun, which picks the operand
            // description by type.
            S_settype(o, OP_SSELECT);
            o = Zarn_ck_fun(o);
            return Zarn_fold_constants(o);
        }
    }
    o = Zarn_ck_fun(o);
    OP *const kid = (o->op_flags & OPf_KIDS) ? cLISTOPx(o)->op_first->op_sibling : NULL;
    // The private bit for strict refs has the same value as the hint bit, so the hint mask clears
    // it. This lets select take a handle by name under strict.
    if (kid && kid->op_type == OP_RV2GV)
        kid->op_private &= ~HINT_STRICT_REFS;
    return o;
}

OP *Zarn_ck_shift(OP *o)
{
    const I32 type = o->op_type;
    if (!(o->op_flags & OPf_KIDS)) {
        Zarn_op_free(o);
        // Decides the default array: @ARGV in the main program, in a CVf_UNIQUE unit or when no
        // sub is being compiled, and @_ inside a sub.
        const bool once = !ZN_compcv || (CvFLAGS(ZN_compcv) & CVf_UNIQUE) || ZN_compcv == ZN_main_cv;
        OP *const argop = Zarn_newUNOP(OP_RV2AV, 0,
                                       Zarn_scalar(Zarn_newGVOP(OP_GV, 0,
                                                                once ? ZN_argvgv : ZN_defgv)));
        return Zarn_newUNOP(type, 0, Zarn_scalar(argop));
    }
    return Zarn_scalar(S_modkids(Zarn_ck_fun(o), type));
}

/* sort { $a <=> $b } and its three siblings become flags */
static void S_simplify_sort(OP *o)
{
    OP *kid = cLISTOPx(o)->op_first->op_sibling;   /* the null over the comparator */
    GV *const gv_a = Zarn_gv_fetchpvn_flags("a", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    GV *const gv_b = Zarn_gv_fetchpvn_flags("b", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    // Marked before any of the early returns, so that $a and $b count as used more than once even
    // when the comparator turns out not to be simple.
    GvMULTI_on(gv_a);
    GvMULTI_on(gv_b);
    if (!kid || !(kid->op_flags & OPf_KIDS))
        return;
    kid = cUNOPx(kid)->op_first;
    if (!kid || kid->op_type != OP_SCOPE)
        return;
    // Only a block reduced to OP_SCOPE qualifies, and its last child has to be one of the three
    // comparisons tested next. On any other shape the function returns with the sort still using
    // its block.
    kid = cLISTOPx(kid)->op_last;
    if (!kid)
        return;
    if (kid->op_type != OP_NCMP && kid->op_type != OP_I_NCMP && kid->op_type != OP_SCMP)
        return;
    const I32 cmp = kid->op_type;
    OP *k = cBINOPx(kid)->op_first;
    if (k->op_type != OP_RV2SV)
        return;
    // Both sides must be package variables of the current package. A lexical $a has another op
    // type, and a name from another package fails the stash test.
    OP *g = cUNOPx(k)->op_first;
    if (g->op_type != OP_GV || GvSTASH(cGVOPx_gv(g)) != ZN_curstash)
        return;
    const char *n = GvNAME(cGVOPx_gv(g));
    bool descending;
    // The order of the operands gives the direction: $a <=> $b ascends, $b <=> $a descends. The
    // right side must then be the other variable, so $a <=> $a keeps its block.
    if (n[0] == 'a' && n[1] == '\0')
        descending = FALSE;
    else if (n[0] == 'b' && n[1] == '\0')
        descending = TRUE;
    else
        return;
    k = k->op_sibling;
    if (!k || k->op_type != OP_RV2SV)
        return;
    g = cUNOPx(k)->op_first;
    if (g->op_type != OP_GV || GvSTASH(cGVOPx_gv(g)) != ZN_curstash)
        return;
    n = GvNAME(cGVOPx_gv(g));
    if (n[1] != '\0' || n[0] != (descending ? 'a' : 'b'))
        return;

    // From here on the sort has no comparator. With OPf_STACKED cleared, Zarn_ck_sort takes every
    // remaining operand as part of the list. Worked through, $b <=> $a leaves OPpSORT_DESCEND and
    // OPpSORT_NUMERIC, and $a cmp $b leaves neither.
    o->op_flags &= ~(OPf_STACKED | OPf_SPECIAL);
    if (descending)
        o->op_private |= OPpSORT_DESCEND;
    if (cmp == OP_NCMP)
        o->op_private |= OPpSORT_NUMERIC;
    if (cmp == OP_I_NCMP)
        o->op_private |= OPpSORT_NUMERIC | OPpSORT_INTEGER;
    OP *const pm = cLISTOPx(o)->op_first;
    OP *const block = pm->op_sibling;
    // The block is bypassed before it is freed. If it was also the last child, nothing follows the
    // pushmark, and op_last falls back to the mark.
    pm->op_sibling = block->op_sibling;
    if (cLISTOPx(o)->op_last == block)
        cLISTOPx(o)->op_last = pm;
    block->op_sibling = NULL;
    Zarn_op_free(block);
}

// Also called by Zarn_ck_grep, so each step meant for sort alone tests the type. For a block, its
// ops are linked and the chain is ended with null, so that it can run apart from the surrounding
// code.
OP *Zarn_ck_sort(OP *o)
{
    if (o->op_type == OP_SORT && (ZN_hints & HINT_LOCALIZE_HH) && ZN_hintgv && GvHV(ZN_hintgv)) {
        // The options are taken from the "sort" entry of %^H as it stands now, so each sort op
        // keeps the settings in force where it was compiled.
        SV **const svp = Zarn_hv_fetch(GvHV(ZN_hintgv), "sort", 4, FALSE);
        if (svp && *svp) {
            const IV sorthints = SvIV(*svp);
            if (sorthints & 0x1)
                o->op_private |= OPpSORT_QSORT;
            if (sorthints & 0x100)
                o->op_private |= OPpSORT_STABLE;
        }
    }
    if (o->op_type == OP_SORT && (o->op_flags & OPf_STACKED))
        S_simplify_sort(o);
    if (!(o->op_flags & OPf_KIDS))
        return o;
    OP *firstkid = cLISTOPx(o)->op_first->op_sibling;
    if ((o->op_flags & OPf_STACKED) && firstkid && (firstkid->op_flags & OPf_KIDS)) {
        OP *kid = cUNOPx(firstkid)->op_first;
        if (kid->op_type == OP_SCOPE || kid->op_type == OP_LEAVE) {
            OP *k;
            Zarn_linklist(kid);
            if (kid->op_type == OP_SCOPE) {
                /* the chain ends at the block op */
                k = kid->op_next;
                kid->op_next = NULL;
            } else {
                if (o->op_type == OP_SORT) {
                    Zarn_op_null(kid);
                    kid->op_next = kid;
                    // With the leave op nulled, an op that led to it must now end the chain. The
                    // walk jumps from the entry of a loop to its op_lastop; following op_next
                    // inside the loop could go round without end.
                    for (k = cLISTOPx(kid)->op_first->op_next; k; k = k->op_next) {
                        if (k->op_next == kid)
                            k->op_next = NULL;
                        else if (k->op_type == OP_ENTERLOOP || k->op_type == OP_ENTERITER)
                            k = cLOOPx(k)->op_lastop;   /* not into loops */
                    }
                } else {
                    kid->op_next = NULL;
                }
                k = cLISTOPx(kid)->op_first;
            }
            // The block is cut off from the surrounding chain, so a later pass over that chain
            // would not get into it. It is optimised here instead.
            if (ZN_peepp)
                ZN_peepp(k);
            if (o->op_type == OP_SORT) {
                // A comparator yields one value, hence scalar context, and the link to itself
                // keeps it out of the outer order of execution. For grep and map the null op
                // records the first op of the block instead, which Zarn_ck_grep reads back through
                // LINKLIST.
                Zarn_scalar(firstkid);
                firstkid->op_next = firstkid;
            } else {
                firstkid->op_next = k;
            }
            o->op_flags |= OPf_SPECIAL;
        } else if (kid->op_type == OP_RV2SV || kid->op_type == OP_PADSV) {
            // In sort $sub @list the variable supplies the comparator. The op around it is nulled
            // so that the variable's own value is what remains.
            Zarn_op_null(firstkid);
        }
        firstkid = firstkid->op_sibling;
    }
    if (o->op_type == OP_SORT)
        for (OP *k = firstkid; k; k = k->op_sibling)
            Zarn_list(k);
    return o;
}

// Fills the operands up to three: pattern, string and limit. The defaults are a single space, $_
// and 0, so a bare split is compiled like split ' ', $_, 0.
OP *Zarn_ck_split(OP *o)
{
    if (o->op_flags & OPf_STACKED)
        return Zarn_no_fh_allowed(o);

    OP *kid = cLISTOPx(o)->op_first;
    if (kid->op_type != OP_NULL)
        Zarn_croak("panic: ck_split");
    kid = kid->op_sibling;
    Zarn_op_free(cLISTOPx(o)->op_first);
    cLISTOPx(o)->op_first = kid;
    if (!kid) {
        cLISTOPx(o)->op_first = kid = Zarn_newSVOP(OP_CONST, 0, Zarn_newSVpvn(" ", 1));
        cLISTOPx(o)->op_last = kid;
    }
    if (kid->op_type != OP_MATCH || (kid->op_flags & OPf_STACKED)) {
        OP *const sibl = kid->op_sibling;
        // Has to be read now: op_first and kid are both replaced below, while op_last still names
        // the old pattern.
        const bool alone = cLISTOPx(o)->op_last == kid;
        kid->op_sibling = NULL;
        /* the pattern goes to the match op; the other arguments stay ours,
         * freed with us if the pattern does not compile */
        cLISTOPx(o)->op_first = sibl;
        kid = Zarn_pmruntime(Zarn_newPMOP(OP_MATCH, OPf_SPECIAL), kid, 0);
        if (alone)
            cLISTOPx(o)->op_last = kid;
        cLISTOPx(o)->op_first = kid;
        kid->op_sibling = sibl;
    }
    // Retyped so that the pattern itself is handed to split instead of being matched where it
    // stands.
    S_settype(kid, OP_PUSHRE);
    Zarn_scalar(kid);
    if (cPMOPx(kid)->op_pmflags & PMf_GLOBAL)
        Zarn_ck_warner(packWARN(WARN_REGEXP), "Use of /g modifier is meaningless in split");

    if (!kid->op_sibling)
        Zarn_append_elem(OP_SPLIT, o, Zarn_newDEFSVOP());
    kid = kid->op_sibling;
    Zarn_scalar(kid);
    if (!kid->op_sibling)
        Zarn_append_elem(OP_SPLIT, o, Zarn_newSVOP(OP_CONST, 0, Zarn_newSViv(0)));
    kid = kid->op_sibling;
    Zarn_scalar(kid);
    if (kid->op_sibling)
        return Zarn_too_many_arguments(o, OP_DESC(o));
    return o;
}

// A bareword operand is a handle. It stays a constant, but OPf_SPECIAL tells the op how to read
// it, and it is exempted from strict subs.
OP *Zarn_ck_chdir(OP *o)
{
    if (o->op_flags & OPf_KIDS) {
        SVOP *const kid = (SVOP *)cUNOPx(o)->op_first;
        if (kid && kid->op_type == OP_CONST && (kid->op_private & OPpCONST_BARE)) {
            o->op_flags |= OPf_SPECIAL;
            kid->op_private &= ~OPpCONST_STRICT;
        }
    }
    return Zarn_ck_fun(o);
}

// Same treatment as in Zarn_ck_chdir, except that the first child may be a nulled pushmark that
// has to be stepped over.
OP *Zarn_ck_trunc(OP *o)
{
    if (o->op_flags & OPf_KIDS) {
        SVOP *kid = (SVOP *)cUNOPx(o)->op_first;
        if (kid->op_type == OP_NULL)
            kid = (SVOP *)kid->op_sibling;
        if (kid && kid->op_type == OP_CONST && (kid->op_private & OPpCONST_BARE)) {
            o->op_flags |= OPf_SPECIAL;
            kid->op_private &= ~OPpCONST_STRICT;
        }
    }
    return Zarn_ck_fun(o);
}

// A template without data unpacks $_. The default is linked in by hand behind the template, so
// op_last has to be brought up to date before the operand check uses the op.
OP *Zarn_ck_unpack(OP *o)
{
    OP *kid = cLISTOPx(o)->op_first;
    if (kid && kid->op_sibling) {
        kid = kid->op_sibling;
        if (!kid->op_sibling)
            kid->op_sibling = Zarn_newDEFSVOP();
        if (S_has_last(o, o->op_private))
            S_fix_last(o);
    }
    return Zarn_ck_fun(o);
}

// The low three bits of op_private hold the operand count left by Zarn_ck_fun. With four operands
// there is a replacement, so the first operand is written to and is flagged as modified.
OP *Zarn_ck_substr(OP *o)
{
    o = Zarn_ck_fun(o);
    if ((o->op_flags & OPf_KIDS) && (o->op_private & 7) == 4) {
        OP *kid = cLISTOPx(o)->op_first;
        if (kid->op_type == OP_NULL)
            kid = kid->op_sibling;
        if (kid)
            kid->op_flags |= OPf_MOD;
    }
    return o;
}

// On an array, each, keys and values switch to op types of their own before the operand check,
// because the description is picked by type. A bareword is let through for Zarn_ck_fun to resolve.
// Any other operand is reported here and the op returned at once, so it is not reported a second
// time.
OP *Zarn_ck_each(OP *o)
{
    OP *const kid = (o->op_flags & OPf_KIDS) ? cUNOPx(o)->op_first : NULL;
    if (kid) {
        if (kid->op_type == OP_PADAV || kid->op_type == OP_RV2AV) {
            switch (o->op_type) {
            case OP_EACH:
                S_settype(o, OP_AEACH);
                break;
            case OP_KEYS:
                S_settype(o, OP_AKEYS);
                break;
            case OP_VALUES:
                S_settype(o, OP_AVALUES);
                break;
            default:
                break;
            }
        } else if (kid->op_type != OP_PADHV && kid->op_type != OP_RV2HV
                   && !(kid->op_type == OP_CONST && (kid->op_private & OPpCONST_BARE))) {
            Zarn_bad_type(1, "hash or array", OP_DESC(o), kid);
            return o;
        }
    }
    return Zarn_ck_fun(o);
}

/* ---- sub calls and prototypes ---- */

OP *Zarn_ck_subr(OP *o)
{
    /* prev is the op before the argument being looked at: the pushmark
     * first; replacements are hooked in behind it */
    OP *const args = cUNOPx(o)->op_first->op_sibling ? o : cUNOPx(o)->op_first;
    // The children are the pushmark, the arguments and then the callee, either directly under the
    // call or one level down in a list. Since the callee is last, replacing an argument never
    // touches op_last.
    OP *prev = cUNOPx(args)->op_first;
    OP *o2 = prev->op_sibling;
    OP *cvop;
    const char *proto = NULL;
    const char *proto_end = NULL;
    CV *cv = NULL;
    GV *namegv = NULL;
    int optional = 0;
    I32 arg = 0;
    I32 contextclass = 0;
    const char *e = NULL;

    o->op_private |= OPpENTERSUB_HASTARG;
    for (cvop = prev; cvop->op_sibling; cvop = cvop->op_sibling)
        ;
    if (cvop->op_type == OP_RV2CV) {
        // A call written with & keeps that mark and skips the prototype lookup below.
        o->op_private |= (cvop->op_private & OPpENTERSUB_AMPER);
        Zarn_op_null(cvop);
        SVOP *const tmpop = (SVOP *)cUNOPx(cvop)->op_first;
        if (tmpop && tmpop->op_type == OP_GV && !(o->op_private & OPpENTERSUB_AMPER)) {
            GV *const gv = cGVOPx_gv(tmpop);
            // A prototype is the string value of the CV itself, so SvPOK tells whether there is
            // one. An empty prototype still counts and admits no arguments. If the name has no sub
            // yet, the callee is flagged OPpEARLY_CV and the arguments go unchecked.
            cv = GvGP(gv) ? GvCVu(gv) : NULL;
            if (!cv)
                tmpop->op_private |= OPpEARLY_CV;
            else if (SvPOK(cv)) {
                namegv = CvANON(cv) ? gv : CvGV(cv);
                proto = SvPVX((SV *)cv);
                proto_end = proto + SvCUR((SV *)cv);
            }
        } else if (tmpop && tmpop->op_type == OP_CONST && !(o->op_private & OPpENTERSUB_AMPER)
                   && SvROK(tmpop->op_sv) && SvTYPE(SvRV(tmpop->op_sv)) == SVt_PVCV) {
            cv = (CV *)SvRV(tmpop->op_sv);
            if (SvPOK(cv)) {
                namegv = CvGV(cv);
                proto = SvPVX((SV *)cv);
                proto_end = proto + SvCUR((SV *)cv);
            }
        }
    } else if (cvop->op_type == OP_METHOD || cvop->op_type == OP_METHOD_NAMED) {
        /* a class-name bareword is allowed under strict subs */
        OP *inv = o2;
        if (inv && inv->op_type == OP_LIST && (inv->op_flags & OPf_KIDS)) {
            inv = cLISTOPx(inv)->op_first;
            if (S_is_pushmark(inv))
                inv = inv->op_sibling;
        }
        if (inv && inv->op_type == OP_CONST)
            inv->op_private &= ~OPpCONST_STRICT;
    }
    // The hint has the value 2 and so fits the 8-bit private field, where the same bit carries the
    // meaning.
    o->op_private |= (U8)(ZN_hints & HINT_STRICT_REFS);
    if ((ZN_zarndb & 0x1) && ZN_curstash != ZN_debstash)
        o->op_private |= OPpENTERSUB_DB;

    const char *const subname = namegv ? Zarn_gv_ename(namegv) : "";
    // One pass handles one argument, except that ';' and spaces consume prototype text only. With
    // $;$ and one argument, '$' takes it and the loop ends at ';', which the final check accepts;
    // with none, it stops at '$' and reports too few.
    while (o2 != cvop) {
        if (proto) {
            if (proto >= proto_end)
                return Zarn_too_many_arguments(o, subname);
            switch (*proto) {
            case ';':
                optional = 1;
                proto++;
                continue;
            case '_':
                /* _ must be last, or be followed by ; */
                if (proto + 1 < proto_end && proto[1] != ';')
                    goto oops;
                /* fall through */
            case '$':
                proto++;
                arg++;
                Zarn_scalar(o2);
                break;
            case '%':
            case '@':
                // proto is not advanced, so the slurpy character applies to all remaining
                // arguments, each in list context.
                Zarn_list(o2);
                arg++;
                break;
            case '&':
                proto++;
                arg++;
                if (o2->op_type != OP_REFGEN && o2->op_type != OP_UNDEF)
                    Zarn_bad_type(arg, arg == 1 ? "block or sub {}" : "sub {}", subname, o2);
                break;
            case '*':
                /* '*' allows any scalar type, including bareword */
                proto++;
                arg++;
                if (o2->op_type == OP_RV2GV) {
                    goto wrapref;
                } else if (o2->op_type == OP_CONST) {
                    o2->op_private &= ~OPpCONST_STRICT;
                } else if (o2->op_type == OP_ENTERSUB) {
                    /* accidental subroutine, revert to bareword */
                    OP *gvop = cUNOPx(o2)->op_first;
                    if (gvop && gvop->op_type == OP_NULL) {
                        gvop = cUNOPx(gvop)->op_first;
                        if (gvop) {
                            for (; gvop->op_sibling; gvop = gvop->op_sibling)
                                ;
                            if ((gvop->op_private & OPpENTERSUB_NOPAREN)
                                && (gvop->op_flags & OPf_KIDS) && cUNOPx(gvop)->op_first
                                && cUNOPx(gvop)->op_first->op_type == OP_GV) {
                                GV *const gv = cGVOPx_gv(cUNOPx(gvop)->op_first);
                                OP *const sibling = o2->op_sibling;
                                SV *const n = Zarn_newSVpvn("", 0);
                                Zarn_gv_fullname4(n, gv, "", FALSE);
                                OP *const newop = Zarn_newSVOP(OP_CONST, 0, n);
                                prev->op_sibling = newop;
                                newop->op_sibling = sibling;
                                o2->op_sibling = NULL;
                                Zarn_op_free(o2);
                                o2 = newop;
                            }
                        }
                    }
                }
                Zarn_scalar(o2);
                break;
            case '[':
            case ']':
                goto oops;
            case '\\':
                proto++;
                arg++;
            again:
                // After a backslash the argument must be of the named kind and is passed by
                // reference. For a class such as \[$@], contextclass is set and the alternatives
                // are tried in turn through again. A mismatch stays silent inside a class, and
                // reaching ']' reports one error for the whole of it.
                switch (*proto++) {
                case '[':
                    if (contextclass++ == 0) {
                        e = (const char *)memchr(proto, ']', (size_t)(proto_end - proto));
                        if (!e || e == proto)
                            goto oops;
                    } else {
                        goto oops;
                    }
                    goto again;
                case ']':
                    if (contextclass) {
                        // Backs up from just past the ']' to the opening bracket, so that the
                        // message quotes the class in full, as in "one of [$@]".
                        const char *p = proto;
                        const char *const end = proto;
                        contextclass = 0;
                        while (*--p != '[')
                            ;
                        Zarn_bad_type(arg,
                                      Zarn_form("one of %.*s", (int)(end - p), p),
                                      subname, o2);
                    } else {
                        goto oops;
                    }
                    break;
                case '*':
                    if (o2->op_type == OP_RV2GV)
                        goto wrapref;
                    if (!contextclass)
                        Zarn_bad_type(arg, "symbol", subname, o2);
                    break;
                case '&':
                    if (o2->op_type == OP_ENTERSUB)
                        goto wrapref;
                    if (!contextclass)
                        Zarn_bad_type(arg, "subroutine entry", subname, o2);
                    break;
                case '$':
                    if (o2->op_type == OP_RV2SV || o2->op_type == OP_PADSV
                        || o2->op_type == OP_HELEM || o2->op_type == OP_AELEM)
                        goto wrapref;
                    if (!contextclass)
                        Zarn_bad_type(arg, "scalar", subname, o2);
                    break;
                case '@':
                    if (o2->op_type == OP_RV2AV || o2->op_type == OP_PADAV)
                        goto wrapref;
                    if (!contextclass)
                        Zarn_bad_type(arg, "array", subname, o2);
                    break;
                case '%':
                    if (o2->op_type == OP_RV2HV || o2->op_type == OP_PADHV)
                        goto wrapref;
                    if (!contextclass)
                        Zarn_bad_type(arg, "hash", subname, o2);
                    break;
                wrapref: {
                    // Puts a reference constructor where the argument was and links it between its
                    // neighbours. After a match inside a class, e still points at the ']', so
                    // proto jumps over the alternatives that were not needed.
                    OP *const kid = o2;
                    OP *const sib = kid->op_sibling;
                    kid->op_sibling = NULL;
                    o2 = Zarn_newUNOP(OP_REFGEN, 0, kid);
                    o2->op_sibling = sib;
                    prev->op_sibling = o2;
                    if (contextclass && e) {
                        proto = e + 1;
                        contextclass = 0;
                    }
                    break;
                }
                default:
                    goto oops;
                }
                if (contextclass)
                    goto again;
                break;
            case ' ':
                proto++;
                continue;
            default:
            oops: {
                /* free the call before the croak loses it; the name and the
                 * prototype outlive its ops as temporaries */
                SV *const name = Zarn_sv_2mortal(Zarn_newSVpv(subname, 0));
                SV *const protosv = Zarn_sv_2mortal(SvREFCNT_inc_simple_NN((SV *)cv));
                Zarn_op_free(o);
                Zarn_croak("Malformed prototype for %-p: %-p", name, protosv);
            }
            }
        } else {
            Zarn_list(o2);
        }
        // Arguments are passed by alias, and the sub may change them through @_, so each one is
        // marked as possibly modified.
        Zarn_mod(o2, OP_ENTERSUB);
        prev = o2;
        o2 = o2->op_sibling;
    }
    if (o2 == cvop && proto && proto < proto_end && *proto == '_') {
        /* the arguments ran out at a _: pass $_ */
        OP *const defsv = Zarn_newDEFSVOP();
        // Inserted in front of the callee, which has to remain the last child.
        defsv->op_sibling = cvop;
        prev->op_sibling = defsv;
        proto++;
    }
    // Running out of arguments is an error only when no ';' has been passed and the next character
    // asks for a mandatory one; a slurpy character may match nothing.
    if (proto && !optional && proto_end > proto
        && (*proto != '@' && *proto != '%' && *proto != ';' && *proto != '_'))
        return Zarn_too_few_arguments(o, subname);
    return o;
}

ZN_END_EXTERN_C
