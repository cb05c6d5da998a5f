/* op_sub.cpp: what a compilation installs outside the main op tree:
 * packages, do FILE, named and anonymous subs (prototypes, constant subs,
 * redefinition), formats, and the lexical declarations with their
 * attributes.  use/no are in op_use.cpp.
 *
 * Reference counts of the compiling sub: the start of a sub body
 * schedules its free at scope exit and the grammar action takes one more
 * reference for the definition; whoever keeps the sub (a glob, a pad, a
 * merged predeclared sub) keeps that one.
 */
#include "zarn.h"
#include "op_int.h"
#include "keywords.h"

// Turns the pieces the parser hands over into installed code and marked-up declaration ops. Most
// of the work is in Zarn_newATTRSUB: it takes the sub held in ZN_compcv, finds its glob, tries to
// reduce the body to a constant, merges with or replaces an earlier sub, then links the body and
// tidies the pad. S_finish(floor) then unwinds what was scheduled since the body began.
// Declarations share ZN_parser->declarator: Zarn_allocmy reads it while adding names to the pad,
// and Zarn_my_attrs clears it once the whole declaration has been marked.
ZN_START_EXTERN_C

#define CVf_BUILTIN_ATTRS   (CVf_METHOD | CVf_LVALUE)

#define HINT_STRICT_VARS    0x00000400
#define HINT_UTF8           0x00800000

/* raised whenever a sub gets a body the debugger could break in */
U32 ZN_breakable_sub_gen;
extern SV *ZN_curstname;
extern I32 ZN_subline;

static void S_settype(OP *o, I32 type)
{
    o->op_type = (U16)type;
    o->op_ppaddr = ZN_ppaddr[type];
}

// Makes the lexer expect a new statement. The value 0xFFFFFFFF means that no statement line is
// recorded; the redefinition warnings test for it before they borrow the line.
static void S_statement_done(void)
{
    if (ZN_parser) {
        ZN_parser->statement_line = 0xFFFFFFFFu;
        ZN_parser->expecting = EXPECT_STATEMENT;
    }
}

// Looks for a user replacement of a builtin, first through the normal lookup and then in
// ZN_globalstash. Only an imported sub counts: a sub of the same name merely defined in the
// package leaves the builtin in force.
static GV *S_find_override(const char *name, STRLEN len)
{
    GV *gv = Zarn_gv_fetchpvn_flags(name, len, GV_NOTQUAL, SVt_PVCV);
    if (gv && SvTYPE(gv) == SVt_PVGV && GvGP(gv) && GvCVu(gv) && GvIMPORTED_CV(gv))
        return gv;
    if (ZN_globalstash) {
        SV **const gvp = Zarn_hv_fetch(ZN_globalstash, name, (I32)len, FALSE);
        if (gvp && *gvp && SvTYPE(*gvp) == SVt_PVGV) {
            gv = (GV *)*gvp;
            if (GvGP(gv) && GvCVu(gv) && GvIMPORTED_CV(gv))
                return gv;
        }
    }
    return NULL;
}

/* ---- packages and use ---- */

void Zarn_package(OP *o)
{
    SV *const sv = cSVOPx(o)->op_sv;
    // The old package is saved before it is changed, so leaving the enclosing scope brings it
    // back. The name scalar, which may be NULL, is saved for the same reason.
    SAVEHPTR(ZN_curstash);
    if (ZN_curstname)
        Zarn_save_item(ZN_curstname);
    ZN_curstash = Zarn_gv_stashsv(sv, GV_ADD);
    if (ZN_curstname)
        Zarn_sv_setsv(ZN_curstname, sv);
    ZN_hints |= HINT_BLOCK_SCOPE;
    S_statement_done();
    // Freed last, because sv belongs to this op and was still being read above.
    Zarn_op_free(o);
}

void Zarn_package_version(OP *v)
{
    const U32 savehints = ZN_hints;
    // VERSION is looked up unqualified, which strict vars would object to, so that hint is off
    // just for the lookup and the assignment.
    ZN_hints &= ~HINT_STRICT_VARS;
    GV *const gv = Zarn_gv_fetchpvn_flags("VERSION", 7, GV_ADDMULTI, SVt_PV);
    Zarn_sv_setsv(GvSVn(gv), cSVOPx(v)->op_sv);
    ZN_hints = savehints;
    Zarn_op_free(v);
}

// An override becomes an ordinary sub call with term as its argument and the code value last in
// the list. With force_builtin set, the lookup is skipped and OP_DOFILE is used directly.
OP *Zarn_dofile(OP *term, I32 force_builtin)
{
    GV *const gv = force_builtin ? NULL : S_find_override("do", 2);
    if (gv)
        return Zarn_ck_subr(Zarn_newUNOP(
            OP_ENTERSUB, OPf_STACKED,
            Zarn_append_elem(OP_LIST, term,
                             Zarn_scalar(Zarn_newUNOP(OP_RV2CV, 0, Zarn_newGVOP(OP_GV, 0, gv))))));
    return Zarn_newUNOP(OP_DOFILE, 0, Zarn_scalar(term));
}

/* ---- prototypes and constant subs ---- */

void Zarn_cv_ckproto_len(const CV *cv, const GV *gv, const char *p, STRLEN len)
{
    const SV *const sv = (const SV *)cv;
    const bool had = SvPOK(sv) != 0;
    // Quiet when both are absent, or both are present with equal length and bytes.
    if ((!p) == (!had) && (!p || (len == SvCUR(sv) && memcmp(p, SvPVX(sv), len) == 0)))
        return;
    if (!ckWARN_d(WARN_PROTOTYPE))
        return;
    SV *const msg = Zarn_sv_newmortal();
    Zarn_sv_setpvn(msg, "Prototype mismatch:", 19);
    if (gv) {
        SV *const name = Zarn_sv_newmortal();
        Zarn_gv_efullname4(name, gv, NULL, TRUE);
        Zarn_sv_catpvf(msg, " sub %-p", name);
    }
    // An old ($$) against no new prototype reads "Prototype mismatch: sub main::f ($$) vs none";
    // the other way round it reads "sub main::f: none vs ($$)".
    if (had)
        Zarn_sv_catpvf(msg, " (%.*s)", (int)SvCUR(sv), SvPVX(sv));
    else
        Zarn_sv_catpvn_flags(msg, ": none", 6, 0);
    Zarn_sv_catpvn_flags(msg, " vs ", 4, 0);
    if (p)
        Zarn_sv_catpvf(msg, "(%.*s)", (int)len, p);
    else
        Zarn_sv_catpvn_flags(msg, "none", 4, 0);
    Zarn_warner(packWARN(WARN_PROTOTYPE), "%-p", msg);
}

// Returns the value of a constant sub without adding a reference, so a caller that keeps it must
// take its own. NULL, non-code values and ordinary subs give NULL.
SV *Zarn_cv_const_sv(const CV *cv)
{
    if (!cv || (SvTYPE(cv) != SVt_PVCV && SvTYPE(cv) != SVt_PVFM))
        return NULL;
    return CvCONST(cv) ? (SV *)CvXSUBANY(cv).any_ptr : NULL;
}

// Fetches a slot from the sub's first real pad. Entry 0 of the pad list holds the names and entry
// 1 the values, so a list whose last index is below 1 has no values yet. An offset past the end
// gives NULL.
static SV *S_pad_base_sv(CV *cv, PADOFFSET po)
{
    PADLIST *const pl = CvPADLIST(cv);
    if (!pl || AvFILLp((AV *)pl) < 1)
        return NULL;
    AV *const pad = (AV *)AvARRAY((AV *)pl)[1];
    if (!pad || (I32)po > AvFILLp(pad))
        return NULL;
    return AvARRAY(pad)[po];
}

// Decides whether a body yields one fixed value by walking its ops in execution order. Without cv
// only a literal held in the op counts. With cv, a captured variable counts too: before CVf_CONST
// is set the answer is &ZN_sv_undef, meaning just "yes"; after it is set, cv is a clone and the
// result is a new read-only copy that the caller owns. Other results are borrowed from the op or
// the pad.
SV *Zarn_op_const_sv(const OP *o, CV *cv)
{
    SV *sv = NULL;
    if (!o)
        return NULL;
    // The first kid of a statement sequence is stepped over, so the walk starts at the expression
    // behind it.
    if (o->op_type == OP_LINESEQ && (o->op_flags & OPf_KIDS) && cLISTOPx(o)->op_first)
        o = cLISTOPx(o)->op_first->op_sibling;
    for (; o; o = o->op_next) {
        const I32 type = o->op_type;
        // An op whose op_next is itself has not been linked yet, so the walk must stop there or it
        // would loop forever.
        if (sv && o->op_next == o)
            return sv;
        if (o->op_next != o
            && (type == OP_NEXTSTATE || type == OP_NULL || type == OP_PUSHMARK
                || type == OP_DBSTATE))
            continue;
        if (type == OP_LEAVESUB || type == OP_RETURN)
            break;
        // A second op that does work after the value was found means the body is more than a
        // constant.
        if (sv)
            return NULL;
        if (type == OP_CONST && cSVOPx(o)->op_sv) {
            sv = cSVOPx(o)->op_sv;
        } else if (cv && type == OP_CONST) {
            // A constant op with no value of its own keeps it in the pad slot numbered op_targ.
            sv = S_pad_base_sv(cv, o->op_targ);
            if (!sv)
                return NULL;
        } else if (cv && type == OP_PADSV) {
            if (CvCONST(cv)) {
                /* a fresh clone: one reference here, one in the outer pad */
                sv = S_pad_base_sv(cv, o->op_targ);
                // A third holder, such as a reference taken to the outer variable, could still
                // change the value, so a count of 3 means the clone stays an ordinary sub.
                if (!sv || SvREFCNT(sv) != 2)
                    return NULL;
                // Copied so that a later assignment to the outer variable cannot alter the
                // constant, and so that the read-only flag does not land on that variable.
                sv = Zarn_newSVsv(sv);
                SvREADONLY_on(sv);
                return sv;
            }
            PADLIST *const pl = CvPADLIST(cv);
            AV *const names = pl ? (AV *)AvARRAY((AV *)pl)[0] : NULL;
            // SVf_FAKE on the name entry marks a variable captured from outside; the sub's own
            // variables do not have it and do not set sv.
            if (names && (I32)o->op_targ <= AvFILLp(names) && AvARRAY(names)[o->op_targ]
                && (SvFLAGS(AvARRAY(names)[o->op_targ]) & SVf_FAKE))
                sv = &ZN_sv_undef;  /* a captured variable */
        } else {
            return NULL;
        }
        if (o->op_next == o && sv)
            return sv;
    }
    return sv;
}

// Empties a sub but leaves the value itself alive, so that references to it stay valid and
// Zarn_newATTRSUB can put a new body in. Clearing CvGV matters there: a NULL glob is what makes it
// fill in glob, file and package again.
void Zarn_cv_undef(CV *cv)
{
    if (!CvISXSUB(cv) && CvROOT(cv)) {
        // Freeing the ops of a sub that is running would pull them from under the interpreter, so
        // a non-zero depth is refused before anything is touched.
        if (SvTYPE(cv) == SVt_PVCV && CvDEPTH(cv))
            Zarn_croak("Can't undef active subroutine");
        ENTER;
        // The current pad belongs to other code, not to the ops being freed, so it is hidden while
        // they go and put back by LEAVE.
        SAVECOMPPAD();
        ZN_comppad = NULL;
        ZN_curpad = NULL;
        Zarn_op_free(CvROOT(cv));
        CvROOT(cv) = NULL;
        CvSTART(cv) = NULL;
        LEAVE;
    }
    SvFLAGS(cv) &= ~(SVf_POK | SVp_POK);  /* forget the prototype */
    CvGV(cv) = NULL;
    Zarn_pad_undef(cv);
    // The link to the enclosing sub is cut only when the value is really dying. While references
    // remain it stays, and whoever refills the sub replaces it. A weak link holds no count and is
    // just cleared.
    if (!SvREFCNT(cv) && CvOUTSIDE(cv)) {
        if (!CvWEAKOUTSIDE(cv))
            SvREFCNT_dec((SV *)CvOUTSIDE(cv));
        CvOUTSIDE(cv) = NULL;
    }
    if (CvCONST(cv)) {
        SvREFCNT_dec((SV *)CvXSUBANY(cv).any_ptr);
        CvXSUBANY(cv).any_ptr = NULL;
        CvFLAGS(cv) &= ~CVf_CONST;
    }
    if (CvISXSUB(cv) && CvXSUB(cv))
        CvXSUB(cv) = NULL;
    // The weak flag survives because CvOUTSIDE may still be set, and the flag tells whether that
    // pointer is counted.
    CvFLAGS(cv) &= CVf_WEAKOUTSIDE;
}

/* ---- attributes ---- */

static OP *S_dup_attrlist(OP *o)
{
    if (o->op_type == OP_CONST)
        return Zarn_newSVOP(OP_CONST, o->op_flags, SvREFCNT_inc(cSVOPx(o)->op_sv));
    OP *rop = NULL;
    if (o->op_flags & OPf_KIDS)
        for (OP *k = cLISTOPx(o)->op_first; k; k = k->op_sibling)
            if (k->op_type == OP_CONST)
                rop = Zarn_append_elem(OP_LIST, rop,
                                       Zarn_newSVOP(OP_CONST, k->op_flags,
                                                    SvREFCNT_inc(cSVOPx(k)->op_sv)));
    return rop;
}


// For subs and package variables this loads attributes and imports at once, passing the package
// name, a reference to target and then the attributes. With for_my set the target is not used,
// since S_apply_attrs_my builds the call that runs later.
void Zarn_apply_attrs(HV *stash, SV *target, OP *attrs, bool for_my)
{
    ENTER;
    SV *const stashsv = stash && HvNAME(stash)
                            ? Zarn_newSVpvn_share(HvNAME(stash), (I32)strlen(HvNAME(stash)), 0)
                            : &ZN_sv_no;
    if (for_my) {
        /* only make sure the module is there; the call comes at run time */
        SV **const svp = ZN_incgv && GvHV(ZN_incgv)
                             ? Zarn_hv_fetch(GvHV(ZN_incgv), "attributes.zm", 13, FALSE)
                             : NULL;
        // The load is skipped when the %INC entry already exists and is defined.
        if (!svp || !*svp || !SvOK(*svp))
            Zarn_load_module(ZARN_LOADMOD_NOIMPORT, Zarn_newSVpvn("attributes", 10), NULL, NULL);
        // No call is built on this path, so the name's reference must be dropped here; the shared
        // ZN_sv_no was not counted and is left alone.
        if (stashsv != &ZN_sv_no)
            SvREFCNT_dec(stashsv);
    } else {
        Zarn_load_module(ZARN_LOADMOD_IMPORT_OPS, Zarn_newSVpvn("attributes", 10), NULL,
                         Zarn_prepend_elem(OP_LIST, Zarn_newSVOP(OP_CONST, 0, stashsv),
                                           Zarn_prepend_elem(OP_LIST,
                                                             Zarn_newSVOP(OP_CONST, 0,
                                                                          Zarn_newRV(target)),
                                                             S_dup_attrlist(attrs))));
    }
    LEAVE;
}

// Builds the run-time call attributes->import(package, \variable, attributes) for one lexical and
// appends it to *imopsp, so a list of variables gathers one call for each.
static void S_apply_attrs_my(HV *stash, OP *target, OP *attrs, OP **imopsp)
{
    if (!attrs)
        return;
    Zarn_apply_attrs(stash, ZN_curpad ? ZN_curpad[target->op_targ] : NULL, attrs, TRUE);

    SV *const stashsv = stash && HvNAME(stash)
                            ? Zarn_newSVpvn_share(HvNAME(stash), (I32)strlen(HvNAME(stash)), 0)
                            : &ZN_sv_no;
    // A second op on the same pad slot is made for the reference, because target itself stays in
    // the declaration's own tree.
    OP *const pad = Zarn_newOP(OP_PADSV, 0);
    pad->op_targ = target->op_targ;
    OP *const arg = Zarn_prepend_elem(
        OP_LIST, Zarn_newSVOP(OP_CONST, 0, stashsv == &ZN_sv_no ? &ZN_sv_no : stashsv),
        Zarn_prepend_elem(OP_LIST,
                          Zarn_newUNOP(OP_REFGEN, 0, Zarn_mod(pad, OP_REFGEN)),
                          S_dup_attrlist(attrs)));
    // The invocant goes first, then the arguments, and the method name must be last in the list.
    // The call is in void context as its result is not wanted.
    OP *const imop = Zarn_convert(
        OP_ENTERSUB, OPf_STACKED | OPf_SPECIAL | OPf_WANT_VOID,
        Zarn_append_elem(OP_LIST,
                         Zarn_prepend_elem(OP_LIST,
                                           Zarn_newSVOP(OP_CONST, 0,
                                                        Zarn_newSVpvn("attributes", 10)),
                                           arg),
                         Zarn_newSVOP(OP_METHOD_NAMED, 0,
                                      Zarn_newSVpvn_share("import", 6, 0))));
    imop->op_private |= OPpENTERSUB_NOMOD;
    *imopsp = Zarn_append_elem(OP_LIST, *imopsp, imop);
}

// Splits a whitespace-separated string into constants and imports them on cv at once; "lvalue
// method" gives two. A len of 0 means the string ends at its NUL.
void Zarn_apply_attrs_string(const char *stashpv, CV *cv, const char *attrstr, STRLEN len)
{
    OP *attrs = NULL;
    if (!len)
        len = strlen(attrstr);
    const char *const end = attrstr + len;
    while (attrstr < end) {
        // strchr also finds the terminating NUL of its set, so the extra test on *attrstr keeps a
        // zero byte inside the given length from passing as white space.
        while (attrstr < end && strchr(" \t\n\r\f", *attrstr) && *attrstr)
            attrstr++;
        if (attrstr >= end)
            break;
        const char *const start = attrstr;
        while (attrstr < end && !(*attrstr && strchr(" \t\n\r\f", *attrstr)))
            attrstr++;
        attrs = Zarn_append_elem(OP_LIST, attrs,
                                 Zarn_newSVOP(OP_CONST, 0,
                                              Zarn_newSVpvn(start, (STRLEN)(attrstr - start))));
    }
    Zarn_load_module(ZARN_LOADMOD_IMPORT_OPS, Zarn_newSVpvn("attributes", 10), NULL,
                     Zarn_prepend_elem(OP_LIST, Zarn_newSVOP(OP_CONST, 0, Zarn_newSVpv(stashpv, 0)),
                                       Zarn_prepend_elem(OP_LIST,
                                                         Zarn_newSVOP(OP_CONST, 0,
                                                                      Zarn_newRV((SV *)cv)),
                                                         attrs)));
}

/* ---- lexical declarations ---- */

static const char *S_decl_name(void)
{
    const U16 kind = ZN_parser ? ZN_parser->declarator : 0;
    return kind == KEY_our ? "our" : kind == KEY_state ? "state" : "my";
}

static void S_clear_decl(void)
{
    if (ZN_parser) {
        ZN_parser->declarator = 0;
        ZN_parser->declared_class = NULL;
    }
}

// Checks the name of a declared variable, sigil included, and adds it to the pad. A bad name is
// reported through Zarn_yyerror and then still added, so parsing can go on.
PADOFFSET Zarn_allocmy(const char *name, STRLEN len, U32 flags)
{
    if (flags)
        Zarn_croak("panic: allocmy illegal flag bits 0x%lx", (unsigned long)flags);
    const U16 kind = ZN_parser ? ZN_parser->declarator : 0;
    const bool is_our = kind == KEY_our;

    if (len && !is_our) {
        const U8 c = len > 1 ? (U8)name[1] : 0;
        // name[0] is the sigil and c the first character after it. A lone underscore passes only
        // for a scalar: $_ is accepted, @_ is refused because its length is 2, and @_x passes. A
        // byte outside ASCII needs the utf8 hint and must be able to start a sequence.
        const bool ok = isASCII(c) ? (isALPHA(c) || (c == '_' && (name[0] == '$' || len > 2)))
                                   : ((ZN_hints & HINT_UTF8) && c >= 0xc0 && c <= 0xfd);
        if (!ok) {
            const char *const decl = kind == KEY_state ? "state" : "my";
            // Control characters are shown in caret form: for the byte 0x17, XOR with 64 gives
            // 0x57, so the message reads $^W.
            if (c < 0x20 || c > 0x7e || c == '\t' || c == '\n' || c == '\r' || c == '\f')
                Zarn_yyerror(Zarn_form("Can't use global %c^%c%.*s in \"%s\"", name[0],
                                       toUPPER(c) ^ 64, (int)(len > 2 ? len - 2 : 0), name + 2,
                                       decl));
            else
                Zarn_yyerror(Zarn_form("Can't use global %.*s in \"%s\"", (int)len, name, decl));
        }
    }

    HV *ourstash = NULL;
    if (is_our) {
        ourstash = ZN_curstash ? ZN_curstash : ZN_defstash;
        // our $_ refers to the variable in the default package whichever package is current.
        if (len == 2 && name[0] == '$' && name[1] == '_')
            ourstash = ZN_defstash;
    }
    const PADOFFSET off = Zarn_pad_add_name(name, len,
                                            is_our ? PADADD_OUR
                                                   : kind == KEY_state ? PADADD_STATE : 0,
                                            ZN_parser ? ZN_parser->declared_class : NULL, ourstash);
    /* each closure gets its own state variables */
    if (kind == KEY_state && ZN_compcv && CvANON(ZN_compcv))
        CvFLAGS(ZN_compcv) |= CVf_CLONE;
    return off;
}

// Marks each variable in a declaration as being introduced, descending into lists. After a parse
// error the tree may be incomplete, so it is returned untouched.
static OP *S_my_kid(OP *o, OP *attrs, OP **imopsp)
{
    if (!o || Zarn_parser_error_count())
        return o;
    const I32 type = o->op_type;
    if (type == OP_LIST) {
        for (OP *kid = cLISTOPx(o)->op_first; kid; kid = kid->op_sibling)
            S_my_kid(kid, attrs, imopsp);
    } else if (type == OP_UNDEF) {
        // undef may stand as a placeholder in a list such as my (undef, $x) and needs no marking.
        return o;
    } else if (type == OP_RV2SV || type == OP_RV2AV || type == OP_RV2HV) {
        OP *const gvop = cUNOPx(o)->op_first;
        if (!gvop || gvop->op_type != OP_GV) {
            Zarn_yyerror(Zarn_form("Can't declare %s in \"%s\"", OP_DESC(o), S_decl_name()));
        } else if (attrs) {
            // A package variable already exists at compile time, so its attributes are applied
            // right here rather than by a run-time call.
            GV *const gv = cGVOPx_gv(gvop);
            S_clear_decl();
            Zarn_apply_attrs(GvSTASH(gv),
                          type == OP_RV2SV ? GvSVn(gv)
                          : type == OP_RV2AV ? (SV *)GvAVn(gv) : (SV *)GvHVn(gv),
                          attrs, FALSE);
        }
        o->op_private |= OPpOUR_INTRO;
        return o;
    } else if (type == OP_PADSV || type == OP_PADAV || type == OP_PADHV) {
        if (attrs) {
            // A typed lexical uses the package of its declared class for the attributes; otherwise
            // the current package serves.
            HV *stash = Zarn_pad_compname_type(o->op_targ);
            if (!stash)
                stash = ZN_curstash;
            S_clear_decl();
            S_apply_attrs_my(stash, o, attrs, imopsp);
        }
    } else if (type != OP_PUSHMARK) {
        Zarn_yyerror(Zarn_form("Can't declare %s in \"%s\"", OP_DESC(o), S_decl_name()));
        return o;
    }
    o->op_flags |= OPf_MOD;
    o->op_private |= OPpLVAL_INTRO;
    if (ZN_parser && ZN_parser->declarator == KEY_state)
        o->op_private |= OPpPAD_STATE;
    return o;
}

// Runs S_my_kid over the declaration and joins the attribute calls it collected to the result.
// attrs is freed at scope exit, so it is also released if applying an attribute croaks.
OP *Zarn_my_attrs(OP *o, OP *attrs)
{
    OP *rops = NULL;
    if (attrs)
        SAVEFREEOP(attrs);
    o = S_my_kid(o, attrs, &rops);
    if (rops) {
        if (o->op_type == OP_PADSV) {
            /* the calls run before the variable is produced */
            o = Zarn_scalar(Zarn_append_list(OP_LIST, rops, o));
            o->op_private |= OPpLVAL_INTRO;
        } else {
            // For anything but a single scalar the calls follow the variables in the list.
            o = Zarn_append_list(OP_LIST, o, rops);
        }
    }
    S_clear_decl();
    return o;
}

/* ---- subs ---- */

static GV *S_anon_glob(I32 flags, bool *has_name)
{
    if ((ZN_zarndb & 0x200) && CopLINE(ZN_curcop)) {
        SV *const sv = Zarn_sv_newmortal();
        Zarn_sv_setpvf(sv, "%s[%s:%ld]", ZN_curstash ? "__ANON__" : "__ANON__::__ANON__",
                       CopFILE(ZN_curcop) ? CopFILE(ZN_curcop) : "", (long)CopLINE(ZN_curcop));
        *has_name = TRUE;
        return Zarn_gv_fetchsv(sv, flags, SVt_PVCV);
    }
    *has_name = FALSE;
    return ZN_curstash ? Zarn_gv_fetchpvn_flags("__ANON__", 8, flags, SVt_PVCV)
                       : Zarn_gv_fetchpvn_flags("__ANON__::__ANON__", 18, flags, SVt_PVCV);
}

static void S_set_file_from_cop(CV *cv)
{
    // The pointer is stored, not a copy, so the file name has to stay valid as long as the sub
    // uses it.
    CvFILE(cv) = CopFILE(ZN_curcop) ? CopFILE(ZN_curcop) : (char *)"";
}

// Ends the compilation of one sub or format. Leaving the scope down to floor runs everything
// scheduled since, including the op frees and S_drop_given_cv, so ownership must be settled before
// this call.
static void S_finish(I32 floor)
{
    if (ZN_parser)
        ZN_parser->statement_line = 0xFFFFFFFFu;
    Zarn_leave_scope(floor);
}

// Guards the body while attributes are applied. done is set once the call has returned; cv stays
// NULL for a named sub, since its glob already holds it.
struct S_pending_body {
    OP *block;
    CV *cv;
    bool done;
};

/* The reference to the code value being compiled that the caller hands
 * to newATTRSUB: a warning made fatal (a prototype mismatch, a
 * redefinition) may die before it has an owner. */
struct S_given_cv {
    CV *cv;
    bool done;
};

static void S_drop_given_cv(void *p)
{
    // Runs on normal exit as well as on a croak, so the record itself is freed in both cases and
    // the sub only if nobody took it over.
    S_given_cv *const g = (S_given_cv *)p;
    if (!g->done)
        SvREFCNT_dec((SV *)g->cv);
    Safefree(g);
}

static void S_free_pending_body(void *p)
{
    S_pending_body *const g = (S_pending_body *)p;
    if (!g->done) {
        Zarn_op_free(g->block);     /* its targets are in the sub's pad */
        SvREFCNT_dec((SV *)g->cv);
    }
    Safefree(g);
}

// Installs ZN_compcv as a named sub, or as an anonymous one when o is NULL. A bare declaration may
// end as a placeholder with a NULL result; a redeclaration returns the existing sub; a literal
// body with an empty prototype becomes a constant sub. Otherwise the body goes into a predeclared
// sub or into ZN_compcv itself. Each exit has to settle the reference to ZN_compcv and call
// S_finish(floor).
CV *Zarn_newATTRSUB(I32 floor, OP *o, OP *proto, OP *attrs, OP *block)
{
    CV *cv = NULL;
    SV *const_sv = NULL;
    const char *ps = NULL;
    STRLEN ps_len = 0;
    bool has_name;
    GV *gv;
    /* a bare declaration may stay a placeholder scalar in the stash */
    const I32 gv_fetch_flags = (block || attrs || (CvFLAGS(ZN_compcv) & CVf_BUILTIN_ATTRS))
                                   ? GV_ADDMULTI
                                   : GV_ADDMULTI | GV_NOINIT;
    const char *const name = o ? SvPV_nolen(cSVOPx(o)->op_sv) : NULL;

    if (proto)
        ps = SvPV(cSVOPx(proto)->op_sv, ps_len);

    if (name) {
        gv = Zarn_gv_fetchsv(cSVOPx(o)->op_sv, gv_fetch_flags, SVt_PVCV);
        has_name = TRUE;
    } else {
        gv = S_anon_glob(gv_fetch_flags, &has_name);
    }

    if (o)
        SAVEFREEOP(o);
    if (proto)
        SAVEFREEOP(proto);
    if (attrs)
        SAVEFREEOP(attrs);
    // Registered before the first warning that could be fatal. done must be set before the
    // reference is released or handed on, or it would be dropped twice.
    S_given_cv *given;
    Newx(given, 1, S_given_cv);
    given->cv = ZN_compcv;
    given->done = false;
    SAVEDESTRUCTOR_X(S_drop_given_cv, given);

    if (SvTYPE(gv) != SVt_PVGV) {
        /* only ever declared: keep the prototype in the placeholder */
        if (SvTYPE(gv) > SVt_NULL) {
            if (!SvPOK((SV *)gv) && !(SvIOK((SV *)gv) && SvIVX((SV *)gv) == -1))
                Zarn_ck_warner_d(packWARN(WARN_PROTOTYPE), "Runaway prototype");
            Zarn_cv_ckproto_len((const CV *)gv, NULL, ps, ps_len);
        }
        // The placeholder holds the prototype text, or -1 for a sub declared without one; the
        // check above accepts just these two forms.
        if (ps)
            Zarn_sv_setpvn((SV *)gv, ps, ps_len);
        else
            Zarn_sv_setiv((SV *)gv, -1);
        Zarn_op_free(block);
        given->done = true;
        SvREFCNT_dec((SV *)ZN_compcv);
        ZN_compcv = NULL;
        S_finish(floor);
        return NULL;
    }

    // A glob with GvCVGEN set holds a cached method rather than a sub of its own, so it counts as
    // empty, as an anonymous sub does.
    cv = (!name || GvCVGEN(gv)) ? NULL : GvCV(gv);

    // sub PI () { 3 } qualifies. Without the empty prototype, or with attributes, the sub keeps a
    // real body.
    if (block && ps && !*ps && !attrs && !(CvFLAGS(ZN_compcv) & CVf_BUILTIN_ATTRS))
        const_sv = Zarn_op_const_sv(block, NULL);

    if (cv) {
        const bool exists = CvROOT(cv) || CvXSUB(cv);
        if (exists || SvPOK(cv))
            Zarn_cv_ckproto_len(cv, gv, ps, ps_len);
        if (exists || GvASSUMECV(gv)) {
            if (!block && !attrs) {
                /* sub f; after f was defined */
                if (CvFLAGS(ZN_compcv)) {
                    if (CvLVALUE(ZN_compcv) && !CvLVALUE(cv) && ckWARN(WARN_MISC))
                        Zarn_warner(packWARN(WARN_MISC),
                                    "lvalue attribute ignored after the subroutine has been "
                                    "defined");
                    // Masking out the lvalue bit leaves just the method flag to carry over, since
                    // the finished body was not compiled for lvalue use.
                    CvFLAGS(cv) |= (CvFLAGS(ZN_compcv) & CVf_BUILTIN_ATTRS & ~CVf_LVALUE);
                }
                given->done = true;
                SAVEFREESV((SV *)ZN_compcv);
                S_finish(floor);
                return cv;
            }
            if (block) {
                // Redefining a constant 3 as 3 warns only if redefine warnings are on; 3 to 4, or
                // 3 to an ordinary body, warns regardless.
                SV *const old_const = CvCONST(cv) ? Zarn_cv_const_sv(cv) : NULL;
                if (ckWARN(WARN_REDEFINE)
                    || (CvCONST(cv)
                        && (!const_sv || !old_const || Zarn_sv_cmp(old_const, const_sv)))) {
                    /* a changed constant is always reported */
                    const U32 oldline = CopLINE(ZN_curcop);
                    // The warning points at the start of the statement instead of its end; the
                    // line is put back right after.
                    if (ZN_parser && ZN_parser->statement_line != 0xFFFFFFFFu)
                        CopLINE_set(ZN_curcop, ZN_parser->statement_line);
                    Zarn_warner(packWARN(WARN_REDEFINE),
                                CvCONST(cv) ? "Constant subroutine %s redefined"
                                            : "Subroutine %s redefined",
                                name);
                    CopLINE_set(ZN_curcop, oldline);
                }
                // Only the glob's reference is dropped. Code that still holds the old sub keeps
                // its old body, and the new one is installed as a separate value.
                SvREFCNT_dec((SV *)cv);
                cv = NULL;
                GvCV(gv) = NULL;
            }
        }
    }
    /* from here the reference is used up on every path */
    given->done = true;

    if (const_sv) {
        // The value belongs to a constant op inside block, so it needs its own reference before
        // block is freed below.
        SvREFCNT_inc_simple_void((SV *)const_sv);
        // A predeclared sub is turned into the constant in place, so references already taken to
        // it see the value.
        if (cv) {
            Zarn_sv_setpvn((SV *)cv, "", 0);
            CvXSUBANY(cv).any_ptr = const_sv;
            CvXSUB(cv) = const_sv_xsub;
            CvFLAGS(cv) |= CVf_CONST | CVf_ISXSUB;
        } else {
            GvCV(gv) = NULL;
            cv = Zarn_newCONSTSUB(NULL, name, const_sv);
        }
        // Method lookups may have cached the earlier state, so the package that owns the glob is
        // told of the change.
        Zarn_mro_method_changed_in((CvGV(cv) && GvSTASH(CvGV(cv))) ? GvSTASH(CvGV(cv))
                                   : CvSTASH(cv)                 ? CvSTASH(cv)
                                                                 : ZN_curstash);
        // The ops go before the sub, because their targets live in its pad.
        Zarn_op_free(block);
        SvREFCNT_dec((SV *)ZN_compcv);
        ZN_compcv = NULL;
        S_finish(floor);
        return cv;
    }

    if (cv) {
        /* reuse a predeclared or autoloaded sub */
        if (block) {
            // Attributes given in a forward declaration, as in sub f : method;, must survive both
            // the emptying and the flag copy.
            const U32 keep = CvFLAGS(cv) & CVf_BUILTIN_ATTRS;
            Zarn_cv_undef(cv);
            CvFLAGS(cv) = CvFLAGS(ZN_compcv) | keep;
            if (!CvWEAKOUTSIDE(cv))
                SvREFCNT_dec((SV *)CvOUTSIDE(cv));
            // The outer link and pad list are moved, not shared: the old owner's pointers are
            // cleared so that releasing it below does not free them.
            CvOUTSIDE(cv) = CvOUTSIDE(ZN_compcv);
            CvOUTSIDE_SEQ(cv) = CvOUTSIDE_SEQ(ZN_compcv);
            CvOUTSIDE(ZN_compcv) = NULL;
            CvPADLIST(cv) = CvPADLIST(ZN_compcv);
            CvPADLIST(ZN_compcv) = NULL;
            // Inner anonymous subs still name the temporary sub as their outer one and must be
            // pointed at cv before it goes away.
            Zarn_pad_fixup_inner_anons(CvPADLIST(cv), ZN_compcv, cv);
            if (ZN_zarndb & 0x8)
                ++ZN_sub_generation;
        } else {
            CvFLAGS(cv) |= (CvFLAGS(ZN_compcv) & CVf_BUILTIN_ATTRS);
        }
        SvREFCNT_dec((SV *)ZN_compcv);
        // The steps below work on the sub being compiled, which is now the reused one.
        ZN_compcv = cv;
    } else {
        cv = ZN_compcv;
        if (name) {
            GvCV(gv) = cv;
            GvCVGEN(gv) = 0;
            Zarn_mro_method_changed_in(GvSTASH(gv));
        }
    }
    // True for a new sub and for one just emptied; a predeclared sub that only gains attributes
    // keeps its origin.
    if (!CvGV(cv)) {
        CvGV(cv) = gv;
        S_set_file_from_cop(cv);
        CvSTASH(cv) = ZN_curstash;
    }
    if (attrs) {
        HV *const stash = name && GvSTASH(CvGV(cv)) ? GvSTASH(CvGV(cv)) : ZN_curstash;
        /* a refused attribute croaks: the body, and an anonymous sub that
         * nothing holds yet, go with the unwinding */
        S_pending_body *g;
        Newx(g, 1, S_pending_body);
        g->block = block;
        g->cv = name ? NULL : cv;
        g->done = false;
        ENTER;
        SAVEDESTRUCTOR_X(S_free_pending_body, g);
        Zarn_apply_attrs(stash, (SV *)cv, attrs, FALSE);
        g->done = true;
        LEAVE;
    }
    if (ps)
        Zarn_sv_setpvn((SV *)cv, ps, ps_len);

    // After errors the body is thrown away and the sub stays declared only. A BEGIN block cannot
    // be put off like that, so compilation stops.
    if (Zarn_parser_error_count()) {
        Zarn_op_free(block);
        block = NULL;
        if (name) {
            // Only the part after the last colon counts, so Foo::BEGIN is caught too.
            const char *s = strrchr(name, ':');
            s = s ? s + 1 : name;
            if (strcmp(s, "BEGIN") == 0) {
                static const char not_safe[] = "BEGIN not safe after errors--compilation aborted";
                if (ZN_in_eval & EVAL_KEEPERR)
                    Zarn_croak("%s", not_safe);
                SV *const err = GvSVn(ZN_errgv);
                Zarn_sv_catpvn_flags(err, not_safe, sizeof(not_safe) - 1, 0);
                Zarn_croak("%-p", err);
            }
        }
    }
    if (!block) {
        S_finish(floor);
        return cv;
    }

    ZN_breakable_sub_gen++;
    // An lvalue body needs its final expression marked as modifiable and a different leave op.
    if (CvLVALUE(cv)) {
        CvROOT(cv) = Zarn_newUNOP(OP_LEAVESUBLV, 0,
                                  Zarn_mod(Zarn_scalarseq(block), OP_LEAVESUBLV));
        block->op_attached = 1;
    } else {
        if (block->op_type == OP_STUB) {
            /* sub {} runs an empty statement */
            OP *const newblock = Zarn_newSTATEOP(0, NULL, NULL);
            Zarn_op_free(block);
            block = newblock;
        } else {
            block->op_attached = 1;
        }
        CvROOT(cv) = Zarn_newUNOP(OP_LEAVESUB, 0, Zarn_scalarseq(block));
    }
    Zarn_op_log_commit();       /* the sub owns them; a BEGIN may run next */
    CvROOT(cv)->op_private |= OPpREFCOUNTED;
    // The root starts with a single owner, this sub. Its op_next is cleared only after LINKLIST
    // has given the start op, so the execution chain ends at the root.
    OpREFCNT_set(CvROOT(cv), 1);
    CvSTART(cv) = LINKLIST(CvROOT(cv));
    CvROOT(cv)->op_next = NULL;
    ZN_peepp(CvSTART(cv));
    if (!CvLVALUE(cv))
        Zarn_mark_leaf_body(cv);
    Zarn_pad_tidy(CvCLONE(cv) ? PADTIDY_SUBCLONE : PADTIDY_SUB);
    // The body is linked now, so captured variables can be recognised. For a closure such as sub
    // () { $x } the flag marks it as a candidate; the value is taken later, from each clone.
    if (CvCLONE(cv) && ps && !*ps && Zarn_op_const_sv(block, cv))
        CvFLAGS(cv) |= CVf_CONST;

    if (has_name) {
        if ((ZN_zarndb & 0x10) && ZN_curstash != ZN_debstash) {
            SV *const sv = Zarn_newSVpvf("%s:%ld-%ld", CopFILE(ZN_curcop) ? CopFILE(ZN_curcop) : "",
                                         (long)ZN_subline, (long)CopLINE(ZN_curcop));
            SV *const tmpstr = Zarn_sv_newmortal();
            Zarn_gv_efullname4(tmpstr, gv, NULL, TRUE);
            HV *const dbsub = GvHVn(Zarn_gv_fetchpvn_flags("DB::sub", 7, GV_ADDMULTI, SVt_PVHV));
            (void)Zarn_hv_store(dbsub, SvPVX(tmpstr), (I32)SvCUR(tmpstr), sv, 0);
            HV *const postponed =
                GvHVn(Zarn_gv_fetchpvn_flags("DB::postponed", 13, GV_ADDMULTI, SVt_PVHV));
            // The sub's name was left waiting in DB::postponed, so the debugger's hook is called
            // now that the sub exists.
            if (HvUSEDKEYS(postponed)
                && Zarn_hv_fetch(postponed, SvPVX(tmpstr), (I32)SvCUR(tmpstr), FALSE)) {
                GV *const pgv = Zarn_gv_fetchpvn_flags("DB::postponed", 13, 0, SVt_PVCV);
                CV *const pcv = pgv && SvTYPE(pgv) == SVt_PVGV && GvGP(pgv) ? GvCVu(pgv) : NULL;
                if (pcv) {
                    dSP;
                    PUSHMARK(SP);
                    XPUSHs(tmpstr);
                    PUTBACK;
                    Zarn_call_sv((SV *)pcv, G_DISCARD);
                }
            }
        }
        // Runs after the sub is complete, because a BEGIN block is executed from here while the
        // rest of the source is still being parsed.
        if (name && !Zarn_parser_error_count()) {
            /* running a BEGIN block does not change what is being compiled */
            const U8 old_in_eval = ZN_in_eval;
            Zarn_process_special_blocks(name, gv, cv);
            ZN_in_eval = old_in_eval;
        }
    }
    S_finish(floor);
    return cv;
}

CV *Zarn_newSUB(I32 floor, OP *o, OP *proto, OP *block)
{
    return Zarn_newATTRSUB(floor, o, proto, NULL, block);
}

// The ANONCODE op takes over the sub's reference, and REFGEN around it yields the code reference
// at run time.
OP *Zarn_newANONATTRSUB(I32 floor, OP *proto, OP *attrs, OP *block)
{
    return Zarn_newUNOP(OP_REFGEN, 0,
                        Zarn_newSVOP(OP_ANONCODE, 0,
                                     (SV *)Zarn_newATTRSUB(floor, NULL, proto, attrs, block)));
}

OP *Zarn_newANONSUB(I32 floor, OP *proto, OP *block)
{
    return Zarn_newANONATTRSUB(floor, proto, NULL, block);
}

// Croaks on every call. As the croak does not return, all the pieces are first put on the save
// stack, which releases them in reverse order.
void Zarn_newMYSUB(I32 floor, OP *o, OP *proto, OP *attrs, OP *block)
{
    /* freed after the ops, whose targets are in its pad */
    if (ZN_compcv)
        SAVEFREESV((SV *)ZN_compcv);
    if (o)
        SAVEFREEOP(o);
    if (proto)
        SAVEFREEOP(proto);
    if (attrs)
        SAVEFREEOP(attrs);
    if (block)
        SAVEFREEOP(block);
    Zarn_croak("\"my sub\" not yet implemented");
}

// Installs ZN_compcv as the format of the named glob, or of STDOUT when o is NULL. Unlike a sub,
// an existing format is always replaced and never merged.
void Zarn_newFORM(I32 floor, OP *o, OP *block)
{
    GV *const gv = o ? Zarn_gv_fetchsv(cSVOPx(o)->op_sv, GV_ADD, SVt_PVFM)
                     : Zarn_gv_fetchpvn_flags("STDOUT", 6, GV_ADD | GV_NOTQUAL, SVt_PVFM);
    GvMULTI_on(gv);
    CV *cv = GvFORM(gv);
    if (cv) {
        if (ckWARN(WARN_REDEFINE)) {
            const U32 oldline = CopLINE(ZN_curcop);
            if (ZN_parser && ZN_parser->statement_line != 0xFFFFFFFFu)
                CopLINE_set(ZN_curcop, ZN_parser->statement_line);
            if (o)
                Zarn_warner(packWARN(WARN_REDEFINE), "Format %-p redefined", cSVOPx(o)->op_sv);
            else
                Zarn_warner(packWARN(WARN_REDEFINE), "Format STDOUT redefined");
            CopLINE_set(ZN_curcop, oldline);
        }
        // Releases the glob's hold on the old format; the slot is overwritten just below.
        SvREFCNT_dec((SV *)cv);
    }
    cv = ZN_compcv;
    GvFORM(gv) = cv;
    CvGV(cv) = gv;
    S_set_file_from_cop(cv);

    Zarn_pad_tidy(PADTIDY_FORMAT);
    CvROOT(cv) = Zarn_newUNOP(OP_LEAVEWRITE, 0, Zarn_scalarseq(block));
    Zarn_op_log_commit();
    CvROOT(cv)->op_private |= OPpREFCOUNTED;
    OpREFCNT_set(CvROOT(cv), 1);
    CvSTART(cv) = LINKLIST(CvROOT(cv));
    CvROOT(cv)->op_next = NULL;
    ZN_peepp(CvSTART(cv));
    // The name op had to live until here, since the redefinition warning prints its value.
    Zarn_op_free(o);
    S_finish(floor);
}

ZN_END_EXTERN_C
