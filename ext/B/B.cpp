/* B.cpp: objects for the interpreter's own op trees and values, the walk
 * over an op tree, execution-order listing, string quoting for code
 * generators, and one read-only accessor per record field.
 *
 * An object is a blessed reference to an integer scalar holding the
 * address of the op, value or record it stands for (an index for
 * B::SPECIAL).  Objects own nothing: they are meaningful only while the
 * thing they name is alive.  The class tree in B.zm routes each method
 * only to objects whose record has the field it reads. */
#include "zarn.h"
#include "b_constants.h"

// Installs package B's native functions and constants at load time, then turns ops, values and
// magic into blessed integers and reads fields back through them. A typical path starts at a root
// such as main_root or svref_2object, passes through a maker that picks the class, and returns
// through an accessor, where S_object_ptr turns the integer back into an address. The shared state
// is my_cxt: boot_B must fill its table before objects are made, because the value and warnings
// makers search it first. Some calls change what they look at: S_oplist clears op_opt in the ops
// it lists, HV_ARRAY restarts the hash's iterator, and minus_c and save_BEGINs set interpreter
// flags.
ZN_START_EXTERN_C

/* ---- module state ---- */

static struct {
    int debug_walk;            /* call walkoptree_debug before each visit */
    // The slot number is what a B::SPECIAL object holds, so Zarn code depends on this order. Slots
    // 0 and 6 are both null, and the direction of the search decides which one wins:
    // S_make_sv_object counts up and gives 0, S_make_warnings_object counts down and gives 6.
    SV *special_values[7];
} my_cxt;

// These numbers index opclassnames and opsizes, so a new class must go into the same position of
// all three.
enum {
    OPc_NULL, OPc_BASEOP, OPc_UNOP, OPc_BINOP, OPc_LOGOP, OPc_LISTOP, OPc_PMOP,
    OPc_SVOP, OPc_PADOP, OPc_PVOP, OPc_LOOP, OPc_COP
};

static const char *const opclassnames[] = {
    "B::NULL", "B::OP", "B::UNOP", "B::BINOP", "B::LOGOP", "B::LISTOP", "B::PMOP",
    "B::SVOP", "B::PADOP", "B::PVOP", "B::LOOP", "B::COP"
};

// The null op has size 0 here, which is what B::OP::size reports for a B::NULL object.
static const size_t opsizes[] = {
    0, sizeof(OP), sizeof(UNOP), sizeof(BINOP), sizeof(LOGOP), sizeof(LISTOP),
    sizeof(PMOP), sizeof(SVOP), sizeof(PADOP), sizeof(PVOP), sizeof(LOOP), sizeof(COP)
};

// Indexed by SvTYPE, so the order must match the interpreter's type numbering. S_make_sv_object
// checks the type against SVt_LAST before it looks here.
static const char *const svclassnames[] = {
    "B::NULL", "B::BIND", "B::IV", "B::NV", "B::PV", "B::PVIV", "B::PVNV", "B::PVMG",
    "B::REGEXP", "B::GV", "B::PVLV", "B::AV", "B::HV", "B::CV", "B::FM", "B::IO"
};

/* ---- classes and object making ---- */

static int S_cc_opclass(const OP *o)
{
    // The result tells which struct the op really is, and the order of the tests matters: the op
    // types whose layout depends on their flags are settled before the general class table is
    // asked.
    if (!o)
        return OPc_NULL;
    // An op of type 0 is classed by its children alone: with OPf_KIDS it has an op_first to
    // follow, without it just the common fields.
    if (o->op_type == 0)
        return (o->op_flags & OPf_KIDS) ? OPc_UNOP : OPc_BASEOP;
    // A backwards assignment is given the unary class, so B::BINOP's last is not offered for it.
    if (o->op_type == OP_SASSIGN)
        return (o->op_private & OPpASSIGN_BACKWARDS) ? OPc_UNOP : OPc_BINOP;
    // With OPf_SPECIAL the op is classed as carrying no value operand, so its op_sv is not to be
    // read.
    if (o->op_type == OP_AELEMFAST)
        return (o->op_flags & OPf_SPECIAL) ? OPc_BASEOP : OPc_SVOP;

    switch (OA_CLASS(o->op_type)) {
    case OA_BASEOP: return OPc_BASEOP;
    case OA_UNOP: return OPc_UNOP;
    case OA_BINOP: return OPc_BINOP;
    case OA_LOGOP: return OPc_LOGOP;
    case OA_LISTOP: return OPc_LISTOP;
    case OA_PMOP: return OPc_PMOP;
    case OA_SVOP: return OPc_SVOP;
    case OA_PADOP: return OPc_PADOP;
    // The UTF flags tell a value operand from a byte table. This keeps such an op out of PVOP_pv,
    // which would read op_pv as an array of shorts.
    case OA_PVOP_OR_SVOP:
        return (o->op_private & (OPpTRANS_TO_UTF | OPpTRANS_FROM_UTF)) ? OPc_SVOP : OPc_PVOP;
    case OA_LOOP: return OPc_LOOP;
    case OA_COP: return OPc_COP;
    case OA_BASEOP_OR_UNOP:
        return (o->op_flags & OPf_KIDS) ? OPc_UNOP : OPc_BASEOP;
    // The operand may be an expression (children), a value held in the op (OPf_REF) or absent,
    // tested in that order.
    case OA_FILESTATOP:
        return (o->op_flags & OPf_KIDS) ? OPc_UNOP
             : (o->op_flags & OPf_REF) ? OPc_SVOP : OPc_BASEOP;
    // A loop exit with OPf_STACKED takes its target from a child op. With OPf_SPECIAL it has no
    // operand, and otherwise op_pv holds the label, which PVOP_pv still checks for null.
    case OA_LOOPEXOP:
        if (o->op_flags & OPf_STACKED)
            return OPc_UNOP;
        return (o->op_flags & OPf_SPECIAL) ? OPc_BASEOP : OPc_PVOP;
    }
    // The fallback is the base class because its fields are common to all op structs, so a wrong
    // guess hides operands but reads nothing outside the op.
    Zarn_warn("can't determine class of operator %s, assuming BASEOP\n", ZN_op_name[o->op_type]);
    return OPc_BASEOP;
}

#define S_cc_opclassname(o) opclassnames[S_cc_opclass(o)]

/* Repoint ARG (a fresh or reused reference) at a new object scalar. */
static SV *S_make_op_object(SV *arg, const OP *o)
{
    // A null op becomes a B::NULL object holding 0. Callers can recognise the end of a chain by
    // that class, and S_object_ptr croaks if they try to read a field through it.
    Zarn_sv_setiv(Zarn_newSVrv(arg, S_cc_opclassname(o)), PTR2IV(o));
    return arg;
}

// The shared values are recognised by address before the type is looked at. &ZN_sv_yes, for
// example, gives B::SPECIAL holding 2, and a null pointer gives B::SPECIAL holding 0, not B::NULL
// as it would for an op.
static SV *S_make_sv_object(SV *arg, SV *sv)
{
    const char *type = NULL;
    IV iv;
    for (iv = 0; iv < 7; iv++) {
        if (sv == my_cxt.special_values[iv]) {
            type = "B::SPECIAL";
            break;
        }
    }
    if (!type) {
        /* a freed head's type byte is out of the table */
        const U32 t = SvTYPE(sv);
        type = t < SVt_LAST ? svclassnames[t] : "B::SV";
        // The loop left iv at 7 when nothing matched, so it is replaced by the address here. No
        // reference is counted for sv.
        iv = PTR2IV(sv);
    }
    Zarn_sv_setiv(Zarn_newSVrv(arg, type), iv);
    return arg;
}

/* An object over a value made here: the value hangs off the object's
 * integer scalar as counted magic, so it lives as long as the object. */
static SV *S_make_temp_object(SV *arg, SV *temp)
{
    const char *const type = svclassnames[SvTYPE(temp)];
    SV *const target = Zarn_newSVrv(arg, type);
    Zarn_sv_setiv(target, PTR2IV(temp));
    // The magic takes its own count on temp, so the creating count is dropped only after it. In
    // the other order temp would be freed before the magic could hold it.
    Zarn_sv_magicext(target, temp, 0, NULL, NULL, 0);
    SvREFCNT_dec(temp);
    return arg;
}

// The result is either a B::SPECIAL index for one of the standard masks or an object over a
// private copy of the mask's bytes.
static SV *S_make_warnings_object(SV *arg, STRLEN *warnings)
{
    /* downward, so that the null mask of standard warnings is 6, not 0 */
    for (IV iv = 6; iv >= 0; iv--) {
        if ((SV *)warnings == my_cxt.special_values[iv]) {
            Zarn_sv_setiv(Zarn_newSVrv(arg, "B::SPECIAL"), iv);
            return arg;
        }
    }
    // A mask of its own is stored as a length word followed by that many bytes, so the data starts
    // at warnings + 1.
    return S_make_temp_object(arg, Zarn_newSVpvn((const char *)(warnings + 1), *warnings));
}

static SV *S_make_cop_io_object(SV *arg, const COP *cop)
{
    SV *const value = Zarn_newSV(0);
    Zarn_emulate_cop_io(cop, value);
    if (SvOK(value)) {
        // S_make_temp_object uses up the count of the value it is given, while value is released
        // below, so it gets a copy.
        S_make_temp_object(arg, Zarn_newSVsv(value));
    } else {
        // No I/O setting is reported as the null value object, B::SPECIAL 0.
        S_make_sv_object(arg, NULL);
    }
    SvREFCNT_dec(value);
    return arg;
}

static SV *S_make_mg_object(SV *arg, MAGIC *mg)
{
    Zarn_sv_setiv(Zarn_newSVrv(arg, "B::MAGIC"), PTR2IV(mg));
    return arg;
}

// Both makers work on a fresh mortal, so the result can go straight onto the stack without a later
// release.
#define OPOBJ(o)   S_make_op_object(Zarn_sv_newmortal(), (const OP *)(o))
#define SVOBJ(sv)  S_make_sv_object(Zarn_sv_newmortal(), (SV *)(sv))

/* ---- unwrapping ---- */

static IV S_object_iv(SV *arg, const char *param)
{
    if (!SvROK(arg))
        Zarn_croak("%s is not a reference", param);
    SV *const r = SvRV(arg);
    // A plain integer is taken directly; another kind of referent goes through the usual numeric
    // conversion, with its get magic run.
    return SvIOK(r) ? SvIVX(r) : Zarn_sv_2iv_flags(r, SV_GMAGIC);
}

/* The null object of an op (B::NULL holding 0) names nothing to read. */
static void *S_object_ptr(SV *arg, const char *param)
{
    const IV iv = S_object_iv(arg, param);
    // The test is on the integer and not on the class, so B::SPECIAL 0, the null value object, is
    // refused as well.
    if (!iv)
        Zarn_croak("%s is a null object", param);
    return INT2PTR(void *, iv);
}

/* ---- result forms ---- */

#define RET_IV(v) do { Zarn_sv_setiv(targ, (IV)(v)); SvSETMAGIC(targ); ST(0) = targ; XSRETURN(1); } while (0)
// The numeric and string forms write into targ, so dXSTARG must come before them in the function.
// They also return from it, so nothing placed after them runs.
#define RET_UV(v) do { Zarn_sv_setuv(targ, (UV)(v)); SvSETMAGIC(targ); ST(0) = targ; XSRETURN(1); } while (0)
#define RET_NV(v) do { Zarn_sv_setnv(targ, (NV)(v)); SvSETMAGIC(targ); ST(0) = targ; XSRETURN(1); } while (0)
// The pointer is evaluated once into a local because the argument may be a call. A null pointer is
// returned as undef, and a string is copied up to its first NUL.
#define RET_PV(p) do { const char *ret_p_ = (p);                                       \
        if (ret_p_) Zarn_sv_setpv(targ, ret_p_); else Zarn_sv_setsv(targ, &ZN_sv_undef); \
        SvSETMAGIC(targ); ST(0) = targ; XSRETURN(1); } while (0)
#define RET_CHAR(c) do { const char ret_c_ = (char)(c); Zarn_sv_setpvn(targ, &ret_c_, 1); \
        SvSETMAGIC(targ); ST(0) = targ; XSRETURN(1); } while (0)
// The stack does not count what it holds, so sv must already be mortal or be one of the
// interpreter's permanent values.
#define RET_SV(sv) do { ST(0) = (sv); XSRETURN(1); } while (0)
#define RET_BOOL(b) do { ST(0) = (b) ? &ZN_sv_yes : &ZN_sv_no; XSRETURN(1); } while (0)

/* One accessor: exactly one object argument; the result target is taken
 * before the object is decoded. */
#define ACCESSOR(fn, param, T, body)                                  \
    static void fn(CV *cv)                                            \
    {                                                                 \
        dXSARGS;                                                      \
        if (items != 1)                                               \
            Zarn_croak_xs_usage(cv, param);                           \
        dXSTARG;                                                      \
        T *const x = (T *)S_object_ptr(ST(0), param);                 \
        (void)targ; (void)sp; (void)x;                                      \
        body;                                                         \
    }

// The pasted name must match what BM builds for b_natives: OP_ACC(OP_next, ...) defines
// XS_B__OP_next, which BM(OP, next) refers to.
#define OP_ACC(name, T, body) ACCESSOR(XS_B__##name, "o", T, body)
#define SV_ACC(name, body) ACCESSOR(XS_B__##name, "sv", SV, body)

/* ---- quoting ---- */

static SV *S_cstring(SV *sv, bool zarnstyle)
{
    // An undefined value becomes a bare 0 without quotes, which generated C code can use as a null
    // pointer.
    if (!SvOK(sv))
        return newSVpvs("0");

    // Wide text is first turned into printable escapes by Zarn_sv_uni_display, and the loop then
    // adds only the quoting that a Zarn string literal needs on top.
    if (zarnstyle && SvUTF8(sv)) {
        SV *const tmp = Zarn_sv_newmortal();
        const char *s = Zarn_sv_uni_display(tmp, sv, 8 * SvCUR(sv),
                                            UNI_DISPLAY_BACKSLASH | UNI_DISPLAY_ISPRINT);
        const STRLEN n = SvCUR(tmp);
        // In the worst case each display character doubles, and two quotes and the NUL come on
        // top: 2 * n + 3.
        SV *const out = Zarn_newSV(2 * n + 3);
        char *d = SvPVX(out);
        const char *const end = s + n;
        *d++ = '"';
        for (; s < end; s++) {
            const char c = *s;
            if (c == '"' || c == '$' || c == '@') {
                *d++ = '\\';
                *d++ = c;
            } else if (c == '\\') {
                // A backslash that already starts an escape is copied with its letter, so \x{263a}
                // stays as it is instead of being escaped twice. The bound check comes first
                // because strchr would also match the terminating NUL after a final backslash.
                if (s + 1 < end && strchr("nrftax\\", s[1])) {
                    *d++ = '\\';
                    *d++ = *++s;
                } else {
                    *d++ = '\\';
                    *d++ = '\\';
                }
            } else {
                *d++ = c;
            }
        }
        *d++ = '"';
        *d = '\0';
        SvCUR_set(out, (STRLEN)(d - SvPVX(out)));
        SvPOK_on(out);
        return out;
    }

    STRLEN len;
    const char *s = SvPV(sv, len);
    // The longest form of a byte is four characters, as in \001. Two such bytes need 4 * 2 + 3 =
    // 11: eight for the escapes, two quotes and the NUL.
    SV *const out = Zarn_newSV(4 * len + 3);
    char *d = SvPVX(out);
    *d++ = '"';
    for (STRLEN i = 0; i < len; i++) {
        // Unsigned, so that bytes from 128 up are not negative: 255 prints as \377, within the
        // three digits that the buffer size allows for.
        const U8 c = (U8)s[i];
        if (c == '"' || c == '\\') {
            *d++ = '\\';
            *d++ = (char)c;
        } else if (zarnstyle && (c == '$' || c == '@')) {
            *d++ = '\\';
            *d++ = (char)c;
        } else if (!zarnstyle && c == '?' && len - i >= 3 && s[i + 1] == '?') {
            /* no trigraph can form from what follows */
            memcpy(d, "\\077", 4);
            d += 4;
        } else if (c >= 32 && c <= 126) {
            *d++ = (char)c;
        } else if (c == '\n' || c == '\r' || c == '\t' || c == '\a' || c == '\b' || c == '\f'
                   || (!zarnstyle && c == '\v')) {
            *d++ = '\\';
            *d++ = c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : c == '\a' ? 'a'
                 : c == '\b' ? 'b' : c == '\f' ? 'f' : 'v';
        } else {
            // Three digits are written even for small values, so a digit that follows is not taken
            // into the escape: byte 1 and then the character 2 give \0012. In Zarn style the
            // vertical tab ends up here too, as \013.
            d += sprintf(d, "\\%03o", (unsigned)c);
        }
    }
    *d++ = '"';
    *d = '\0';
    SvCUR_set(out, (STRLEN)(d - SvPVX(out)));
    SvPOK_on(out);
    return out;
}

// Gives a C character literal for the first byte of the value. Only the single quote and the
// backslash need escaping inside it, so a double quote stays plain.
static SV *S_cchar(SV *sv)
{
    STRLEN len;
    const char *s = SvPV(sv, len);
    // An empty string is treated as a NUL byte and gives '\000'.
    const U8 c = len ? (U8)s[0] : 0;
    // The longest literal has six characters, two quotes around an octal escape, so eight bytes
    // leave room for the NUL that sprintf adds.
    char buf[8];
    char *d = buf;
    *d++ = '\'';
    if (c == '\'' || c == '\\') {
        *d++ = '\\';
        *d++ = (char)c;
    } else if (c >= 32 && c <= 126) {
        *d++ = (char)c;
    } else if (c == '\n' || c == '\r' || c == '\t' || c == '\a' || c == '\b' || c == '\f'
               || c == '\v') {
        *d++ = '\\';
        *d++ = c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : c == '\a' ? 'a'
             : c == '\b' ? 'b' : c == '\f' ? 'f' : 'v';
    } else {
        d += sprintf(d, "\\%03o", (unsigned)c);
    }
    *d++ = '\'';
    return Zarn_newSVpvn(buf, (STRLEN)(d - buf));
}

/* ---- walk and listing ---- */

static void S_call_method(SV *obj, const char *method)
{
    // G_DISCARD drops whatever the method returns, so the stack is level again when the walk goes
    // on.
    dSP;
    PUSHMARK(sp);
    XPUSHs(obj);
    PUTBACK;
    Zarn_call_method(method, G_DISCARD);
}

static void S_walkoptree(SV *opsv, const char *method)
{
    if (!SvROK(opsv))
        Zarn_croak("opsv is not a reference");
    // The walk keeps repointing its reference at the next op, so it works on a copy and leaves the
    // caller's variable alone. Each level of the recursion makes its own copy.
    opsv = Zarn_sv_mortalcopy(opsv);
    // Taken before opsv is repointed: everything below uses o, because opsv no longer names it
    // after the first child. A null object is allowed, gets its visit and has nothing below it.
    OP *const o = INT2PTR(OP *, S_object_iv(opsv, "opsv"));
    if (my_cxt.debug_walk)
        S_call_method(opsv, "walkoptree_debug");
    // A parent is visited before its children, and the children in sibling order.
    S_call_method(opsv, method);
    if (o && (o->op_flags & OPf_KIDS)) {
        // op_sibling is read after the whole subtree of kid has been visited, so the method called
        // must not free that op.
        for (OP *kid = cUNOPx(o)->op_first; kid; kid = kid->op_sibling) {
            // This makes a new object scalar under the same reference. A method that wants to keep
            // the object must copy the reference it was passed, not hold on to the argument
            // itself.
            S_make_op_object(opsv, kid);
            S_walkoptree(opsv, method);
        }
    }
    // The replacement part of a substitution does not hang among the children, so it is walked
    // separately after them. For OP_PUSHRE the target is a glob, as PMOP_pmreplroot shows, and
    // following it as an op would read the wrong record.
    if (o && S_cc_opclass(o) == OPc_PMOP && o->op_type != OP_PUSHRE) {
        OP *const repl = cPMOPx(o)->op_pmreplroot;
        if (repl) {
            S_make_op_object(opsv, repl);
            S_walkoptree(opsv, method);
        }
    }
}

/* Execution order, each branch before the rest of its op's chain.  The
 * pending chains are kept on a list of our own (branches nest as deep as
 * the program has conditions in a row); the list is a temporary, so an
 * error while pushing frees it. */
static SV **S_oplist(OP *o, SV **sp)
{
    // The scalar serves as a plain growable array of OP pointers, with npend as its length. It
    // starts with room for 16 and doubles when full.
    SV *const pend = Zarn_sv_2mortal(Zarn_newSV(16 * sizeof(OP *)));
    size_t npend = 0;

// Null ops are dropped here, so callers need not test. The buffer is looked up again at each store
// because growing may move it.
#define PEND(op) do {                                                           \
        OP *const pend_o_ = (op);                                               \
        if (pend_o_) {                                                          \
            if ((npend + 1) * sizeof(OP *) > SvLEN(pend))                       \
                Zarn_sv_grow(pend, 2 * SvLEN(pend));                            \
            ((OP **)SvPVX(pend))[npend++] = pend_o_;                            \
        }                                                                       \
    } while (0)

    for (;;) {
        // op_opt doubles as the mark for "not listed yet". A chain ends at null or at an op
        // without the mark, and the most recently pended chain is then taken up.
        if (!o || !o->op_opt) {
            if (!npend)
                break;
            o = ((OP **)SvPVX(pend))[--npend];
            continue;
        }
        // Clearing the mark lists an op once and makes the loop end even where op_next leads back
        // round a loop. It stays cleared, so a second oplist over the same ops stops at once.
        o->op_opt = 0;
        XPUSHs(OPOBJ(o));
        OP *const next = o->op_next;
        OP *branch = NULL;
        if (o->op_type == OP_SUBST) {
            branch = cPMOPx(o)->op_pmreplstart;
        } else if (o->op_type == OP_SORT) {
            // Only a sort with both flags has a block to follow. Each step down falls to null if
            // the expected child is missing, and the op is then treated as having no branch.
            if ((o->op_flags & (OPf_STACKED | OPf_SPECIAL)) == (OPf_STACKED | OPf_SPECIAL)) {
                /* the sort block: next op of the first grandchild of the second child */
                OP *kid = cLISTOPx(o)->op_first;
                kid = kid ? kid->op_sibling : NULL;
                if (kid && (kid->op_flags & OPf_KIDS))
                    kid = cUNOPx(kid)->op_first;
                else
                    kid = NULL;
                if (kid && (kid->op_flags & OPf_KIDS))
                    kid = cUNOPx(kid)->op_first;
                else
                    kid = NULL;
                branch = kid ? kid->op_next : NULL;
            }
        } else if (OA_CLASS(o->op_type) == OA_LOGOP) {
            branch = cLOGOPx(o)->op_other;
        } else if (OA_CLASS(o->op_type) == OA_LOOP) {
            // Pended chains come back last in, first out, so after the loop op itself the order is
            // lastop, nextop, redoop and finally next.
            PEND(next);
            PEND(cLOOPx(o)->op_redoop);
            PEND(cLOOPx(o)->op_nextop);
            o = cLOOPx(o)->op_lastop;
            continue;
        }
        // Take a condition A with other B, where B and A both lead on to C. The listing is A, B,
        // C; the pended C is then found without its mark and skipped.
        if (branch) {
            PEND(next);
            o = branch;
        } else {
            o = next;
        }
    }
#undef PEND
    // Pushing may have moved the stack, so the caller must go on with this pointer and not with
    // the one it passed in.
    return sp;
}

/* ---- functions of package B ---- */

#define NOARGS(params) do { if (items != 0) Zarn_croak_xs_usage(cv, params); } while (0)

#define B_ROOT(name, expr)                                            \
    static void XS_B_##name(CV *cv)                                   \
    {                                                                 \
        dXSARGS;                                                      \
        NOARGS("");                                                   \
        ST(0) = (expr);                                               \
        XSRETURN(1);                                                  \
    }

// The expression is evaluated at each call, so the object names what the interpreter variable
// holds at that moment. An unset value gives B::SPECIAL 0, an unset op root B::NULL.
B_ROOT(init_av, SVOBJ(ZN_initav))
B_ROOT(check_av, SVOBJ(ZN_checkav_save))
B_ROOT(unitcheck_av, SVOBJ(ZN_unitcheckav_save))
B_ROOT(begin_av, SVOBJ(ZN_beginav_save))
B_ROOT(end_av, SVOBJ(ZN_endav))
B_ROOT(inc_gv, SVOBJ(ZN_incgv))
B_ROOT(main_cv, SVOBJ(ZN_main_cv))
B_ROOT(main_root, OPOBJ(ZN_main_root))
B_ROOT(main_start, OPOBJ(ZN_main_start))
B_ROOT(sv_undef, SVOBJ(&ZN_sv_undef))
B_ROOT(sv_yes, SVOBJ(&ZN_sv_yes))
B_ROOT(sv_no, SVOBJ(&ZN_sv_no))
B_ROOT(curstash, SVOBJ(ZN_curstash))
B_ROOT(defstash, SVOBJ(ZN_defstash))
B_ROOT(formfeed, SVOBJ(ZN_formfeed))
B_ROOT(warnhook, SVOBJ(ZN_warnhook))
B_ROOT(diehook, SVOBJ(ZN_diehook))

static void XS_B_comppadlist(CV *cv)
{
    dXSARGS;
    NOARGS("");
    // While no main program code exists yet, the code being compiled stands in for it. With
    // neither, the answer is the null value object.
    CV *const c = ZN_main_cv ? ZN_main_cv : ZN_compcv;
    RET_SV(SVOBJ(c ? CvPADLIST(c) : NULL));
}

static void XS_B_amagic_generation(CV *cv)
{
    dXSARGS;
    NOARGS("");
    dXSTARG;
    RET_IV(ZN_amagic_generation);
}

static void XS_B_sub_generation(CV *cv)
{
    dXSARGS;
    NOARGS("");
    dXSTARG;
    RET_IV((I32)ZN_sub_generation);
}

static void XS_B_dowarn(CV *cv)
{
    dXSARGS;
    NOARGS("");
    dXSTARG;
    RET_UV(ZN_dowarn);
}

static void XS_B_walkoptree(CV *cv)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "opsv, method");
    SV *const opsv = ST(0);
    // The name points into the argument's own string for the whole walk, so the methods called
    // must not change that scalar.
    const char *const method = SvPV_nolen(ST(1));
    S_walkoptree(opsv, method);
    XSRETURN_EMPTY;
}

static void XS_B_walkoptree_debug(CV *cv)
{
    dXSARGS;
    dXSTARG;
    const int old = my_cxt.debug_walk;
    // The switch can only be turned on here: a false argument, like no argument, just reports the
    // setting. The value returned is the one from before the call.
    if (items > 0 && SvTRUE(ST(0)))
        my_cxt.debug_walk = 1;
    RET_IV(old);
}

static void XS_B_address(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    dXSTARG;
    // This is the address of the scalar passed in, not of what it refers to; svref_2object is the
    // one that follows the reference.
    RET_IV(PTR2IV(ST(0)));
}

static void XS_B_svref_2object(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = ST(0);
    if (!SvROK(sv))
        Zarn_croak("argument is not a reference");
    RET_SV(SVOBJ(SvRV(sv)));
}

static void XS_B_opnumber(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "name");
    dXSTARG;
    const char *name = SvPV_nolen(ST(0));
    // One leading pp_ is dropped, so pp_add and add find the same number. A name that is not in
    // the table gives -1.
    if (strncmp(name, "pp_", 3) == 0)
        name += 3;
    IV n = -1;
    for (I32 i = 0; i < ZN_maxo; i++) {
        if (strcmp(name, ZN_op_name[i]) == 0) {
            n = i;
            break;
        }
    }
    RET_IV(n);
}

static void XS_B_ppname(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "opnum");
    const IV opnum = SvIV(ST(0));
    SV *const r = Zarn_sv_newmortal();
    // The reverse of opnumber; a number outside the table gives undef instead of a name.
    if (opnum >= 0 && opnum < ZN_maxo) {
        sv_setpvs(r, "pp_");
        Zarn_sv_catpv(r, ZN_op_name[opnum]);
    }
    RET_SV(r);
}

static void XS_B_hash(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    STRLEN len;
    const char *const s = SvPV(ST(0), len);
    U32 hash;
    ZARN_HASH(hash, s, len);
    // The result is text in hexadecimal without padding: a hash of 255 comes back as 0xff.
    RET_SV(Zarn_sv_2mortal(Zarn_newSVpvf("0x%lx", (unsigned long)hash)));
}

static void XS_B_cast_I32(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "i");
    dXSTARG;
    // Keeps the low 32 bits and reads them as signed, so 4294967295 becomes -1.
    RET_IV((I32)SvIV(ST(0)));
}

static void XS_B_minus_c(CV *cv)
{
    dXSARGS;
    NOARGS("");
    ZN_minus_c = TRUE;
    XSRETURN_EMPTY;
}

static void XS_B_save_BEGINs(CV *cv)
{
    dXSARGS;
    NOARGS("");
    ZN_savebegin = TRUE;
    XSRETURN_EMPTY;
}

static void XS_B_cstring(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    // S_cstring and S_cchar return a scalar that the caller owns; making it mortal hands it over
    // to the stack.
    RET_SV(Zarn_sv_2mortal(S_cstring(ST(0), FALSE)));
}

static void XS_B_zarnstring(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    RET_SV(Zarn_sv_2mortal(S_cstring(ST(0), TRUE)));
}

static void XS_B_cchar(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    RET_SV(Zarn_sv_2mortal(S_cchar(ST(0))));
}

static void XS_B_threadsv_names(CV *cv)
{
    dXSARGS;
    NOARGS("");
    XSRETURN_EMPTY;
}

/* ---- op methods ---- */

/* size is the one op method that answers for the null object */
static void XS_B__OP_size(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "o");
    dXSTARG;
    // S_object_iv is used in place of S_object_ptr because that one would croak on the null
    // object. The size comes from the op's class, so it is that of the struct and not of anything
    // the op points to.
    const OP *const o = INT2PTR(const OP *, S_object_iv(ST(0), "o"));
    RET_UV(opsizes[S_cc_opclass(o)]);
}

// Links that end in null come back as B::NULL objects, so a loop over next or sibling has to stop
// on that class before it calls the method again.
OP_ACC(OP_next, OP, RET_SV(OPOBJ(x->op_next)))
OP_ACC(OP_sibling, OP, RET_SV(OPOBJ(x->op_sibling)))
OP_ACC(OP_name, OP, RET_PV(ZN_op_name[x->op_type]))
OP_ACC(OP_desc, OP, RET_PV(ZN_op_desc[x->op_type]))
OP_ACC(OP_targ, OP, RET_UV(x->op_targ))
OP_ACC(OP_type, OP, RET_UV(x->op_type))
OP_ACC(OP_opt, OP, RET_UV(x->op_opt))
OP_ACC(OP_flags, OP, RET_UV(x->op_flags))
OP_ACC(OP_private, OP, RET_UV(x->op_private))
OP_ACC(OP_spare, OP, RET_UV(x->op_spare))

static void XS_B__OP_ppaddr(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "o");
    const OP *const o = (const OP *)S_object_ptr(ST(0), "o");
    SV *const r = Zarn_sv_2mortal(newSVpvs("ZN_ppaddr[OP_"));
    Zarn_sv_catpv(r, ZN_op_name[o->op_type]);
    // Starts after the 13 characters of ZN_ppaddr[OP_ so that only the op's name is put in
    // capitals: add gives ZN_ppaddr[OP_ADD]. A change to the prefix must change this number too.
    for (char *p = SvPVX(r) + 13; *p; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = (char)(*p - 'a' + 'A');
    Zarn_sv_catpvn(r, "]", 1);
    RET_SV(r);
}

static void XS_B__OP_oplist(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "o");
    OP *const o = (OP *)S_object_ptr(ST(0), "o");
    // The results start in the slot of the argument, so o has to be read out before this. PUTBACK
    // afterwards tells the caller how many there are.
    sp = ZN_stack_base + ax - 1;
    sp = S_oplist(o, sp);
    PUTBACK;
}

OP_ACC(UNOP_first, UNOP, RET_SV(OPOBJ(x->op_first)))
OP_ACC(BINOP_last, BINOP, RET_SV(OPOBJ(x->op_last)))
OP_ACC(LOGOP_other, LOGOP, RET_SV(OPOBJ(x->op_other)))

static void XS_B__LISTOP_children(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "o");
    dXSTARG;
    const OP *const o = (const OP *)S_object_ptr(ST(0), "o");
    UV n = 0;
    // op_first is followed only when OPf_KIDS is set. The number is counted along the siblings
    // rather than taken from a stored count.
    if (o->op_flags & OPf_KIDS)
        for (const OP *kid = cLISTOPx(o)->op_first; kid; kid = kid->op_sibling)
            n++;
    RET_UV(n);
}

static void XS_B__PMOP_pmreplroot(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "o");
    const PMOP *const o = (const PMOP *)S_object_ptr(ST(0), "o");
    SV *const r = Zarn_sv_newmortal();
    // For this op type the field names the glob that receives the split, not an op. The object is
    // built by hand, so a missing glob gives a B::SV holding 0 where SVOBJ would give B::SPECIAL.
    if (o->op_type == OP_PUSHRE) {
        GV *const gv = o->op_pmtargetgv;
        Zarn_sv_setiv(Zarn_newSVrv(r, gv ? svclassnames[SvTYPE(gv)] : "B::SV"), PTR2IV(gv));
    } else {
        S_make_op_object(r, o->op_pmreplroot);
    }
    RET_SV(r);
}

// PMf_ONCE decides between this accessor and pmstash: with the flag set the stash is given and
// this one answers B::NULL, without it the other way round.
OP_ACC(PMOP_pmreplstart, PMOP, RET_SV(OPOBJ(x->op_type == OP_PUSHRE || (x->op_pmflags & PMf_ONCE)
                                             ? NULL : x->op_pmreplstart)))
OP_ACC(PMOP_pmstash, PMOP, RET_SV(SVOBJ((x->op_pmflags & PMf_ONCE) ? x->op_pmstash : NULL)))
OP_ACC(PMOP_pmflags, PMOP, RET_UV(x->op_pmflags))

static void XS_B__PMOP_precomp(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "o");
    const PMOP *const o = (const PMOP *)S_object_ptr(ST(0), "o");
    SV *const r = Zarn_sv_newmortal();
    // An op without a compiled pattern gives undef, which callers can tell from an empty pattern.
    REGEXP *const rx = o->op_pmpattern;
    if (rx)
        Zarn_sv_setpvn(r, RX_PRECOMP(rx), RX_PRELEN(rx));
    RET_SV(r);
}

static void XS_B__PMOP_reflags(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "o");
    const PMOP *const o = (const PMOP *)S_object_ptr(ST(0), "o");
    SV *const r = Zarn_sv_newmortal();
    REGEXP *const rx = o->op_pmpattern;
    if (rx)
        Zarn_sv_setuv(r, RX_EXTFLAGS(rx));
    RET_SV(r);
}

OP_ACC(SVOP_sv, SVOP, RET_SV(SVOBJ(x->op_sv)))
OP_ACC(SVOP_gv, SVOP, RET_SV(SVOBJ(x->op_sv)))
OP_ACC(PADOP_padix, PADOP, RET_UV(x->op_padix))
/* The slot is read in the pad of the running code, which may be smaller
 * than the pad of the op's own sub. */
static SV *S_curpad_sv(PADOFFSET ix)
{
    // Slot 0 counts as no slot. The bound check keeps an index from a larger pad from reading past
    // the current one, and the callers then get the null value object.
    if (!ix || !ZN_curpad || !ZN_comppad || (SSize_t)ix > AvFILLp(ZN_comppad))
        return NULL;
    return ZN_curpad[ix];
}

OP_ACC(PADOP_sv, PADOP, RET_SV(SVOBJ(S_curpad_sv(x->op_padix))))

static void XS_B__PADOP_gv(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "o");
    const PADOP *const o = (const PADOP *)S_object_ptr(ST(0), "o");
    SV *sv = S_curpad_sv(o->op_padix);
    // The slot of a different pad may hold some other kind of value, so only a real glob type is
    // passed on.
    if (sv && SvTYPE(sv) != SVt_PVGV)
        sv = NULL;
    RET_SV(SVOBJ(sv));
}

static void XS_B__PVOP_pv(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "o");
    const PVOP *const o = (const PVOP *)S_object_ptr(ST(0), "o");
    SV *const r = Zarn_sv_newmortal();
    if (!o->op_pv) {
        /* a loop exit without a label */
    } else if (o->op_type == OP_TRANS) {
        const short *const tbl = (const short *)o->op_pv;
        I32 entries = 256;
        // The table has 256 entries, or with complement and without delete 257 plus the count
        // stored in entry 256. A count of 3 gives 260 shorts, which is 520 bytes where a short has
        // two. The result is the raw table in the machine's own byte order.
        if ((o->op_private & (OPpTRANS_COMPLEMENT | OPpTRANS_DELETE)) == OPpTRANS_COMPLEMENT)
            entries = (I32)(short)(257 + tbl[256]);
        // A negative count would turn into a huge length when converted to STRLEN below.
        if (entries < 0)
            entries = 0;
        Zarn_sv_setpvn(r, o->op_pv, (STRLEN)entries * sizeof(short));
    } else {
        Zarn_sv_setpv(r, o->op_pv);
    }
    RET_SV(r);
}

OP_ACC(LOOP_redoop, LOOP, RET_SV(OPOBJ(x->op_redoop)))
OP_ACC(LOOP_nextop, LOOP, RET_SV(OPOBJ(x->op_nextop)))
OP_ACC(LOOP_lastop, LOOP, RET_SV(OPOBJ(x->op_lastop)))

OP_ACC(COP_label, COP, RET_PV(Zarn_fetch_cop_label(x->cop_hints_hash, NULL, NULL)))
OP_ACC(COP_stashpv, COP, RET_PV(x->cop_stash && HvNAME_HEK(x->cop_stash)
                                  ? HvNAME_get(x->cop_stash) : NULL))
OP_ACC(COP_stash, COP, RET_SV(SVOBJ(x->cop_stash)))
OP_ACC(COP_file, COP, RET_PV(CopFILE(x)))
OP_ACC(COP_filegv, COP, RET_SV(SVOBJ(x->cop_filegv)))
OP_ACC(COP_cop_seq, COP, RET_UV(x->cop_seq))
OP_ACC(COP_line, COP, RET_UV(x->cop_line))
OP_ACC(COP_warnings, COP, RET_SV(S_make_warnings_object(Zarn_sv_newmortal(), x->cop_warnings)))
OP_ACC(COP_io, COP, RET_SV(S_make_cop_io_object(Zarn_sv_newmortal(), x)))
OP_ACC(COP_hints, COP, RET_UV(x->cop_hints))

static void XS_B__COP_arybase(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "o");
    dXSTARG;
    const COP *const c = (const COP *)S_object_ptr(ST(0), "o");
    IV base = 0;
    // The stored base is looked up only when this hint bit is set; a missing or undefined entry
    // leaves it at 0.
    if (c->cop_hints & 0x10) {
        SV *const b = Zarn_refcounted_he_fetch(c->cop_hints_hash, NULL, "$[", 2, 0, 0);
        if (b && SvOK(b))
            base = SvIV(b);
    }
    RET_IV(base);
}

static void XS_B__COP_hints_hash(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "o");
    const COP *const c = (const COP *)S_object_ptr(ST(0), "o");
    SV *const r = Zarn_sv_newmortal();
    // The address may be 0 when there are no hints. That is a usable B::RHE object, because
    // RHE_HASH accepts it.
    Zarn_sv_setiv(Zarn_newSVrv(r, "B::RHE"), PTR2IV(c->cop_hints_hash));
    RET_SV(r);
}

/* ---- scalar methods ---- */

/* Values the numeric conversions may cache a number in: a pattern,
 * glob, container or code body keeps other things in those words. */
#define S_is_scalar(sv) (SvTYPE(sv) <= SVt_PVMG || SvTYPE(sv) == SVt_PVLV)

// The POK, ROK and MAGICAL accessors return the masked flag bits themselves, so test them for
// nonzero and not for 1.
SV_ACC(SV_REFCNT, RET_UV(SvREFCNT(x)))
SV_ACC(SV_FLAGS, RET_UV(SvFLAGS(x)))
SV_ACC(SV_SvTYPE, RET_UV(SvTYPE(x)))
SV_ACC(SV_POK, RET_UV(SvFLAGS(x) & SVf_POK))
SV_ACC(SV_ROK, RET_UV(SvFLAGS(x) & SVf_ROK))
SV_ACC(SV_MAGICAL, RET_UV(SvFLAGS(x) & SVs_MAGICAL))
SV_ACC(SV_object_2svref, RET_SV(Zarn_sv_2mortal(Zarn_newRV(x))))

SV_ACC(IV_IV, RET_IV(S_is_scalar(x) ? SvIV(x) : 0))
SV_ACC(IV_IVX, RET_IV(SvIVX(x)))
SV_ACC(IV_UVX, RET_UV(SvUVX(x)))
SV_ACC(IV_needs64bits, RET_IV(0))

static void XS_B__IV_packiv(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = (SV *)S_object_ptr(ST(0), "sv");
    const U32 v = (U32)SvIVX(sv);
    // The low 32 bits with the highest byte first, whatever the machine's own order: 258 gives the
    // bytes 0, 0, 1, 2.
    const char buf[4] = { (char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v };
    RET_SV(Zarn_sv_2mortal(Zarn_newSVpvn(buf, 4)));
}

// Shared by B::IV and B::PV, since values of both classes can hold a reference. One that does not
// is an error here, not an undef.
static void S_rv(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = (SV *)S_object_ptr(ST(0), "sv");
    if (!SvROK(sv))
        Zarn_croak("argument is not SvROK");
    RET_SV(SVOBJ(SvRV(sv)));
}
static void XS_B__IV_RV(CV *cv) { S_rv(cv); }
static void XS_B__PV_RV(CV *cv) { S_rv(cv); }

/* Array, hash, code, handle and pattern bodies are allocated without the
 * leading number word: the class tree lets their objects reach the number
 * accessors, which give 0 for them instead of reading outside the body. */
static bool S_has_nv_word(SV *sv)
{
    const U32 t = SvTYPE(sv);
    // The bound on t also protects the table lookup from the out-of-range type of a freed head. An
    // offset of 0 means that the body was allocated from its first word on.
    return t >= SVt_NV && t < SVt_LAST && ZN_bodies_by_type[t].offset == 0;
}
// The same word is either a number or a pair of halves. The PARENT accessors read the same halves
// as the COP_SEQ_RANGE ones, under other names, and the caller must know which meaning applies.
#define NV_WORD(x) (((XPVNV *)SvANY(x))->xnv_u)

// NV converts the value if need be, so a string gives its number, while NVX returns the stored
// word as it stands.
SV_ACC(NV_NV, RET_NV(S_is_scalar(x) ? SvNV(x) : 0.0))
SV_ACC(NV_NVX, RET_NV(S_has_nv_word(x) ? NV_WORD(x).xnv_nv : 0.0))
SV_ACC(NV_COP_SEQ_RANGE_LOW, RET_UV(S_has_nv_word(x) ? NV_WORD(x).xpad_cop_seq.xlow : 0))
SV_ACC(NV_COP_SEQ_RANGE_HIGH, RET_UV(S_has_nv_word(x) ? NV_WORD(x).xpad_cop_seq.xhigh : 0))
SV_ACC(NV_PARENT_PAD_INDEX, RET_UV(S_has_nv_word(x) ? NV_WORD(x).xpad_cop_seq.xlow : 0))
SV_ACC(NV_PARENT_FAKELEX_FLAGS, RET_UV(S_has_nv_word(x) ? NV_WORD(x).xpad_cop_seq.xhigh : 0))

/* The value slot holds a string except in a glob with its slot record,
 * an array or a hash (their objects reach the string accessors too); a
 * code value keeps its prototype there. */
static const char *S_pv_slot(SV *sv)
{
    const U32 t = SvTYPE(sv);
    if ((t < SVt_PVAV && !isGV_with_GP(sv)) || ((t == SVt_PVCV || t == SVt_PVFM) && SvPOK(sv)))
        return SvPVX(sv);
    return NULL;
}

// PVX copies up to the first NUL, whereas PV goes by the recorded length and keeps NULs inside the
// string.
SV_ACC(PV_PVX, RET_PV(S_pv_slot(x)))
SV_ACC(PV_LEN, RET_UV(SvLEN(x)))
SV_ACC(PV_CUR, RET_UV(SvCUR(x)))

static void XS_B__PV_PV(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = (SV *)S_object_ptr(ST(0), "sv");
    SV *const r = Zarn_sv_newmortal();
    if (SvPOK(sv) && S_pv_slot(sv)) {
        // A length that does not fit the value's own buffer is not used, and the string is read up
        // to its NUL instead. SvLEN is 0 when the buffer is not the value's own; there is nothing
        // to compare with then, and SvCUR is used.
        if (SvLEN(sv) && SvCUR(sv) >= SvLEN(sv))
            Zarn_sv_setpv(r, SvPVX(sv));
        else
            Zarn_sv_setpvn(r, SvPVX(sv), SvCUR(sv));
        if (SvUTF8(sv))
            SvUTF8_on(r);
    }
    RET_SV(r);
}

/* A search table follows the string only when one was built and fits in
 * the buffer: strings under 3 bytes carry the valid flag without one. */
static bool S_has_bm_table(SV *sv)
{
    // After the string come one byte and then 256 table bytes. A string of 5 bytes needs a buffer
    // of at least 263, with the table at offsets 6 to 261.
    return SvVALID(sv) && SvTYPE(sv) >= SVt_PVGV && SvPVX(sv) && SvCUR(sv) >= 3
        && SvLEN(sv) >= SvCUR(sv) + 258;
}

static void XS_B__PV_PVBM(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = (SV *)S_object_ptr(ST(0), "sv");
    SV *const r = Zarn_sv_newmortal();
    // With a table the copy covers the string, the byte between and the table, SvCUR + 257 in all;
    // without one it is just the string.
    if (S_pv_slot(sv))
        Zarn_sv_setpvn(r, SvPVX(sv), SvCUR(sv) + (S_has_bm_table(sv) ? 257 : 0));
    RET_SV(r);
}

static void XS_B__PVMG_MAGIC(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = (SV *)S_object_ptr(ST(0), "sv");
    // The list replaces the argument on the stack, one object per link of the chain, and is empty
    // for a value without magic.
    sp = ZN_stack_base + ax - 1;
    for (MAGIC *mg = SvMAGIC(sv); mg; mg = mg->mg_moremagic)
        XPUSHs(S_make_mg_object(Zarn_sv_newmortal(), mg));
    PUTBACK;
}

SV_ACC(PVMG_SvSTASH, RET_SV(SVOBJ(SvSTASH(x))))

SV_ACC(REGEXP_REGEX, RET_IV(PTR2IV(x)))

static SV *S_precomp(REGEXP *rx)
{
    // Reads through rx at once, so callers must have ruled out null first, as MAGIC_precomp does.
    return Zarn_sv_2mortal(Zarn_newSVpvn(RX_PRECOMP(rx), RX_PRELEN(rx)));
}

SV_ACC(REGEXP_precomp, RET_SV(S_precomp((REGEXP *)x)))

#define MG_ACC(name, body) ACCESSOR(XS_B__MAGIC_##name, "mg", MAGIC, body)

MG_ACC(MOREMAGIC, RET_SV(x->mg_moremagic ? S_make_mg_object(Zarn_sv_newmortal(), x->mg_moremagic)
                                         : &ZN_sv_undef))
MG_ACC(PRIVATE, RET_UV(x->mg_private))
MG_ACC(TYPE, RET_CHAR(x->mg_type))
MG_ACC(FLAGS, RET_UV(x->mg_flags))
MG_ACC(OBJ, RET_SV(SVOBJ(x->mg_obj)))
MG_ACC(LENGTH, RET_IV(x->mg_len))

static void XS_B__MAGIC_REGEX(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "mg");
    dXSTARG;
    MAGIC *const mg = (MAGIC *)S_object_ptr(ST(0), "mg");
    // For this magic type mg_obj is the pattern; for others it is something else, so its address
    // would mislead.
    if (mg->mg_type != ZARN_MAGIC_qr)
        Zarn_croak("REGEX is only meaningful on r-magic");
    RET_IV(PTR2IV(mg->mg_obj));
}

static void XS_B__MAGIC_precomp(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "mg");
    MAGIC *const mg = (MAGIC *)S_object_ptr(ST(0), "mg");
    if (mg->mg_type != ZARN_MAGIC_qr)
        Zarn_croak("precomp is only meaningful on r-magic");
    /* no pattern to copy: undef */
    RET_SV(mg->mg_obj ? S_precomp((REGEXP *)mg->mg_obj) : Zarn_sv_newmortal());
}

static void XS_B__MAGIC_PTR(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "mg");
    MAGIC *const mg = (MAGIC *)S_object_ptr(ST(0), "mg");
    SV *r = Zarn_sv_newmortal();
    if (mg->mg_ptr) {
        // mg_len tells what mg_ptr is: from 0 up it counts bytes, and HEf_SVKEY marks a pointer to
        // a value, which is returned as an object. Another negative length gives undef, as a null
        // pointer does.
        if (mg->mg_len >= 0)
            Zarn_sv_setpvn(r, mg->mg_ptr, (STRLEN)mg->mg_len);
        else if (mg->mg_len == HEf_SVKEY)
            r = SVOBJ(mg->mg_ptr);
    }
    RET_SV(r);
}

#define LV_BODY(x) ((XPVLV *)SvANY(x))
SV_ACC(PVLV_TARGOFF, RET_UV(LV_BODY(x)->xlv_targoff))
SV_ACC(PVLV_TARGLEN, RET_UV(LV_BODY(x)->xlv_targlen))
SV_ACC(PVLV_TYPE, RET_CHAR(LV_BODY(x)->xlv_type))
SV_ACC(PVLV_TARG, RET_SV(SVOBJ(LV_BODY(x)->xlv_targ)))

SV_ACC(BM_USEFUL, RET_IV(BmUSEFUL(x)))
SV_ACC(BM_PREVIOUS, RET_UV(BmPREVIOUS(x)))
SV_ACC(BM_RARE, RET_UV(BmRARE(x)))

static void XS_B__BM_TABLE(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = (SV *)S_object_ptr(ST(0), "sv");
    SV *const r = Zarn_sv_newmortal();
    if (S_has_bm_table(sv)) {
        STRLEN len;
        const char *const s = SvPV(sv, len);
        // The table lies behind the value's own buffer. If the string conversion handed back a
        // different buffer or length, s + len + 1 would not point at it, so the result stays
        // undef.
        if (s == SvPVX(sv) && len == SvCUR(sv))
            Zarn_sv_setpvn(r, s + len + 1, 256);
    }
    RET_SV(r);
}

/* ---- globs ---- */

#define GV_ACC(name, body) ACCESSOR(XS_B__GV_##name, "gv", GV, body)
/* A string prepared for searching is upgraded to the glob type without
 * being a glob: its value slot is the string and its name and package
 * words hold the search data.  Only a real glob's words are read; the
 * slot accessors of a glob without a slot record give the empty answer. */
#define S_is_glob(x) isGV_with_GP(x)
// expr is evaluated only after the slot record is known to exist, which is why the slot macros can
// be used in it. x appears more than once, so pass a plain variable.
#define GP_OR(x, expr, none) (S_is_glob(x) && GvGP(x) ? (expr) : (none))

static void XS_B__GV_NAME(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "gv");
    GV *const gv = (GV *)S_object_ptr(ST(0), "gv");
    // Something of glob type that is not a real glob has no name to read, and the result is undef.
    HEK *const hek = S_is_glob(gv) ? GvNAME_HEK(gv) : NULL;
    RET_SV(hek ? Zarn_sv_2mortal(Zarn_newSVhek(hek)) : Zarn_sv_newmortal());
}

// Also true for a string prepared for searching, since GP_OR gives null for anything but a real
// glob with its record.
GV_ACC(is_empty, RET_BOOL(!GP_OR(x, GvGP(x), NULL)))
GV_ACC(isGV_with_GP, RET_BOOL((SvTYPE(x) == SVt_PVGV || SvTYPE(x) == SVt_PVLV)
                              && (SvFLAGS(x) & (SVp_SCREAM | SVp_POK)) == SVp_SCREAM))
GV_ACC(GP, RET_IV(PTR2IV(GP_OR(x, GvGP(x), NULL))))
GV_ACC(STASH, RET_SV(SVOBJ(S_is_glob(x) ? GvSTASH(x) : NULL)))
GV_ACC(SV, RET_SV(SVOBJ(GP_OR(x, GvSV(x), NULL))))
GV_ACC(IO, RET_SV(SVOBJ(SvTYPE(x) == SVt_PVGV ? GP_OR(x, GvIOp(x), NULL) : NULL)))
GV_ACC(FORM, RET_SV(SVOBJ(GP_OR(x, GvFORM(x), NULL))))
GV_ACC(AV, RET_SV(SVOBJ(GP_OR(x, GvAV(x), NULL))))
GV_ACC(HV, RET_SV(SVOBJ(GP_OR(x, GvHV(x), NULL))))
GV_ACC(EGV, RET_SV(SVOBJ(GP_OR(x, GvEGV(x), NULL))))
GV_ACC(CV, RET_SV(SVOBJ(GP_OR(x, GvCV(x), NULL))))
GV_ACC(CVGEN, RET_UV(GP_OR(x, GvCVGEN(x), 0)))
GV_ACC(LINE, RET_UV(GP_OR(x, GvLINE(x), 0)))
GV_ACC(FILE, RET_PV(GP_OR(x, GvFILE(x), (char *)NULL)))
GV_ACC(FILEGV, RET_SV(SVOBJ(GP_OR(x, GvFILE(x), NULL) ? Zarn_gv_fetchfile(GvFILE(x)) : NULL)))
GV_ACC(GvREFCNT, RET_UV(GP_OR(x, GvREFCNT(x), 0)))
GV_ACC(GvFLAGS, RET_UV((U8)GvFLAGS(x)))

/* ---- handles ---- */

#define IO_ACC(name, body) ACCESSOR(XS_B__IO_##name, "io", IO, body)
IO_ACC(LINES, RET_IV(IoLINES(x)))
IO_ACC(PAGE, RET_IV(IoPAGE(x)))
IO_ACC(PAGE_LEN, RET_IV(IoPAGE_LEN(x)))
IO_ACC(LINES_LEFT, RET_IV(IoLINES_LEFT(x)))
IO_ACC(TOP_NAME, RET_PV(IoTOP_NAME(x)))
IO_ACC(TOP_GV, RET_SV(SVOBJ(IoTOP_GV(x))))
IO_ACC(FMT_NAME, RET_PV(IoFMT_NAME(x)))
IO_ACC(FMT_GV, RET_SV(SVOBJ(IoFMT_GV(x))))
IO_ACC(BOTTOM_NAME, RET_PV(IoBOTTOM_NAME(x)))
IO_ACC(BOTTOM_GV, RET_SV(SVOBJ(IoBOTTOM_GV(x))))
IO_ACC(IoTYPE, RET_CHAR(IoTYPE(x)))
IO_ACC(IoFLAGS, RET_UV(IoFLAGS(x)))

static void XS_B__IO_IsSTD(CV *cv)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "io, name");
    const char *const name = SvPV_nolen(ST(1));
    IO *const io = (IO *)S_object_ptr(ST(0), "io");
    ZarnIO *handle;
    if (strcmp(name, "stdin") == 0)
        handle = Zarn_ZarnIO_stdin();
    else if (strcmp(name, "stdout") == 0)
        handle = Zarn_ZarnIO_stdout();
    else if (strcmp(name, "stderr") == 0)
        handle = Zarn_ZarnIO_stderr();
    else
        Zarn_croak("Invalid value '%s'", name);
    // Compares the handle pointers on the input side, so another handle opened on the same
    // descriptor does not count as the standard one.
    RET_BOOL(IoIFP(io) == handle);
}

/* ---- arrays ---- */

static SSize_t S_av_fill(AV *av)
{
    // The result is the highest index, not the length: -1 means empty. An array with magic is
    // asked through it, because its stored fill need not be the length it presents.
    return SvRMAGICAL((SV *)av) ? (SSize_t)Zarn_mg_size((SV *)av) : AvFILLp(av);
}

#define AV_ACC(name, body) ACCESSOR(XS_B__AV_##name, "av", AV, body)
AV_ACC(FILL, RET_IV(S_av_fill(x)))
AV_ACC(MAX, RET_IV(AvMAX(x)))

/* Length magic can report more than the array stores: elements past the
 * stored fill are the null object. */
static SV *S_av_elt(AV *av, SSize_t i)
{
    // The caller must make sure that i is not negative. An empty slot inside the array gives the
    // null object too.
    SV *const sv = i <= AvFILLp(av) && AvARRAY(av) ? AvARRAY(av)[i] : NULL;
    return SVOBJ(sv);
}

static void XS_B__AV_ARRAY(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "av");
    AV *const av = (AV *)S_object_ptr(ST(0), "av");
    sp = ZN_stack_base + ax - 1;
    // The fill is asked for again in each round, so the loop follows a length that changes on the
    // way.
    for (SSize_t i = 0; i <= S_av_fill(av); i++)
        XPUSHs(S_av_elt(av, i));
    PUTBACK;
}

static void XS_B__AV_ARRAYelt(CV *cv)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "av, idx");
    const IV idx = SvIV(ST(1));
    AV *const av = (AV *)S_object_ptr(ST(0), "av");
    const SSize_t fill = S_av_fill(av);
    // Negative indexes do not count from the end. With a fill of 2, index 2 gives the element, and
    // both 3 and -1 give the null object.
    RET_SV(idx >= 0 && fill >= 0 && idx <= fill ? S_av_elt(av, idx) : SVOBJ(NULL));
}

ACCESSOR(XS_B__FM_LINES, "form", CV, RET_IV(FmLINES(x)))

/* ---- code ---- */

#define CV_ACC(name, body) ACCESSOR(XS_B__CV_##name, "cv", CV, body)
CV_ACC(CONST, RET_UV(CvFLAGS(x) & CVf_CONST))
CV_ACC(STASH, RET_SV(SVOBJ(CvSTASH(x))))
CV_ACC(START, RET_SV(OPOBJ(CvISXSUB(x) ? NULL : CvSTART(x))))
CV_ACC(ROOT, RET_SV(OPOBJ(CvISXSUB(x) ? NULL : CvROOT(x))))
CV_ACC(GV, RET_SV(SVOBJ(CvGV(x))))
CV_ACC(FILE, RET_PV(CvFILE(x)))
CV_ACC(DEPTH, RET_IV(CvDEPTH(x)))
CV_ACC(PADLIST, RET_SV(SVOBJ(CvPADLIST(x))))
CV_ACC(OUTSIDE, RET_SV(SVOBJ(CvOUTSIDE(x))))
CV_ACC(OUTSIDE_SEQ, RET_UV(CvOUTSIDE_SEQ(x)))
CV_ACC(XSUB, RET_SV(Zarn_sv_2mortal(Zarn_newSViv(CvISXSUB(x) ? PTR2IV(CvXSUB(x)) : 0))))
CV_ACC(CvFLAGS, RET_UV(CvFLAGS(x)))
CV_ACC(const_sv, RET_SV(SVOBJ(Zarn_cv_const_sv(x))))

static void XS_B__CV_XSUBANY(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "cv");
    CV *const c = (CV *)S_object_ptr(ST(0), "cv");
    // For a constant sub the word is a pointer to its value, so this is tested first and returned
    // as an object; for other native code it is returned as an integer, and for the rest as 0.
    if (CvCONST(c))
        RET_SV(SVOBJ(CvXSUBANY(c).any_ptr));
    RET_SV(Zarn_sv_2mortal(Zarn_newSViv(CvISXSUB(c) ? CvXSUBANY(c).any_iv : 0)));
}

/* ---- hashes ---- */

static I32 S_hv_used_keys(HV *hv)
{
    // Placeholders are deleted keys that still occupy an entry: 5 entries with 2 placeholders make
    // 3 keys. They are asked for only when the hash has magic.
    return (I32)HvTOTALKEYS(hv) - (SvMAGIC(hv) ? Zarn_hv_placeholders_get(hv) : 0);
}

#define HV_ACC(name, body) ACCESSOR(XS_B__HV_##name, "hv", HV, body)
HV_ACC(FILL, RET_UV(HvFILL(x)))
HV_ACC(MAX, RET_UV(HvMAX(x)))
HV_ACC(KEYS, RET_IV(S_hv_used_keys(x)))
HV_ACC(RITER, RET_IV(*Zarn_hv_riter_p(x)))
HV_ACC(NAME, RET_PV(HvNAME_HEK(x) ? HEK_KEY(HvNAME_HEK(x)) : NULL))

static void XS_B__HV_ARRAY(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "hv");
    HV *const hv = (HV *)S_object_ptr(ST(0), "hv");
    sp = ZN_stack_base + ax - 1;
    const I32 used = S_hv_used_keys(hv);
    if (used > 0) {
        // This uses the hash's own iterator, so a loop with each over the same hash loses its
        // place. A hash without used keys returns before that, with an empty list.
        Zarn_hv_iterinit(hv);
        // Makes room for the pairs in one go. XPUSHs still checks at each push, so the count need
        // not be exact.
        EXTEND(sp, 2 * used);
        char *key;
        I32 len;
        SV *val;
        while ((val = Zarn_hv_iternextsv(hv, &key, &len))) {
            // Keys are returned as plain strings and values as objects, in turn.
            XPUSHs(Zarn_newSVpvn_flags(key, (STRLEN)len, SVs_TEMP));
            XPUSHs(SVOBJ(val));
        }
    }
    PUTBACK;
}

#define HE_ACC(name, body) ACCESSOR(XS_B__HE_##name, "he", HE, body)
HE_ACC(VAL, RET_SV(SVOBJ(HeVAL(x))))
HE_ACC(HASH, RET_UV(HeHASH(x)))

static void XS_B__HE_SVKEY_force(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "he");
    HE *const he = (HE *)S_object_ptr(ST(0), "he");
    SV *key;
    // An entry without a key gives the object of undef, B::SPECIAL 1.
    if (!HeKEY_hek(he))
        key = &ZN_sv_undef;
    else if (HeKLEN(he) == HEf_SVKEY)
        key = HeKEY_sv(he);
    else
        key = Zarn_newSVpvn_flags(HeKEY(he), (STRLEN)HeKLEN(he), SVs_TEMP);
    RET_SV(SVOBJ(key));
}

static void XS_B__RHE_HASH(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "h");
    /* an empty chain is the address 0, which builds an empty hash */
    const struct refcounted_he *const h =
        INT2PTR(const struct refcounted_he *, S_object_iv(ST(0), "h"));
    HV *const hv = Zarn_refcounted_he_chain_2hv(h);
    // The hash was built for this call, and the reference takes over its one count, so both go
    // away together.
    RET_SV(Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)hv)));
}

/* ---- bootstrap ---- */

struct b_native {
    // The full name under which Zarn code finds the function, package included.
    const char *name;
    XSUBADDR_t fn;
};

#define BF(n) { "B::" #n, XS_B_##n }
// BM(OP, size) gives the name B::OP::size and the function XS_B__OP_size. The double underscore
// separates methods from the plain functions of BF.
#define BM(c, n) { "B::" #c "::" #n, XS_B__##c##_##n }

static const struct b_native b_natives[] = {
    BF(init_av), BF(check_av), BF(unitcheck_av), BF(begin_av), BF(end_av), BF(inc_gv),
    BF(main_cv), BF(main_root), BF(main_start), BF(amagic_generation), BF(sub_generation),
    BF(comppadlist), BF(sv_undef), BF(sv_yes), BF(sv_no), BF(curstash), BF(defstash),
    BF(dowarn), BF(formfeed), BF(warnhook), BF(diehook), BF(walkoptree),
    BF(walkoptree_debug), BF(address), BF(svref_2object), BF(opnumber), BF(ppname),
    BF(hash), BF(cast_I32), BF(minus_c), BF(save_BEGINs), BF(cstring), BF(zarnstring),
    BF(cchar), BF(threadsv_names),

    BM(OP, size), BM(OP, next), BM(OP, sibling), BM(OP, name), BM(OP, ppaddr),
    BM(OP, desc), BM(OP, targ), BM(OP, type), BM(OP, opt), BM(OP, flags),
    BM(OP, private), BM(OP, spare), BM(OP, oplist),
    BM(UNOP, first), BM(BINOP, last), BM(LOGOP, other), BM(LISTOP, children),
    BM(PMOP, pmreplroot), BM(PMOP, pmreplstart), BM(PMOP, pmstash), BM(PMOP, pmflags),
    BM(PMOP, precomp), BM(PMOP, reflags),
    BM(SVOP, sv), BM(SVOP, gv), BM(PADOP, padix), BM(PADOP, sv), BM(PADOP, gv),
    BM(PVOP, pv), BM(LOOP, redoop), BM(LOOP, nextop), BM(LOOP, lastop),
    BM(COP, label), BM(COP, stashpv), BM(COP, stash), BM(COP, file), BM(COP, filegv),
    BM(COP, cop_seq), BM(COP, arybase), BM(COP, line), BM(COP, warnings), BM(COP, io),
    BM(COP, hints_hash), BM(COP, hints),

    BM(SV, REFCNT), BM(SV, FLAGS), BM(SV, SvTYPE), BM(SV, POK), BM(SV, ROK),
    BM(SV, MAGICAL), BM(SV, object_2svref),
    BM(IV, IV), BM(IV, IVX), BM(IV, UVX), BM(IV, needs64bits), BM(IV, packiv), BM(IV, RV),
    BM(NV, NV), BM(NV, NVX), BM(NV, COP_SEQ_RANGE_LOW), BM(NV, COP_SEQ_RANGE_HIGH),
    BM(NV, PARENT_PAD_INDEX), BM(NV, PARENT_FAKELEX_FLAGS),
    BM(PV, PVX), BM(PV, PV), BM(PV, PVBM), BM(PV, LEN), BM(PV, CUR), BM(PV, RV),
    BM(PVMG, MAGIC), BM(PVMG, SvSTASH),
    BM(REGEXP, REGEX), BM(REGEXP, precomp),
    BM(MAGIC, MOREMAGIC), BM(MAGIC, PRIVATE), BM(MAGIC, TYPE), BM(MAGIC, FLAGS),
    BM(MAGIC, OBJ), BM(MAGIC, REGEX), BM(MAGIC, precomp), BM(MAGIC, LENGTH), BM(MAGIC, PTR),
    BM(PVLV, TARGOFF), BM(PVLV, TARGLEN), BM(PVLV, TYPE), BM(PVLV, TARG),
    BM(BM, USEFUL), BM(BM, PREVIOUS), BM(BM, RARE), BM(BM, TABLE),
    BM(GV, NAME), BM(GV, is_empty), BM(GV, isGV_with_GP), BM(GV, GP), BM(GV, STASH),
    BM(GV, SV), BM(GV, IO), BM(GV, FORM), BM(GV, AV), BM(GV, HV), BM(GV, EGV), BM(GV, CV),
    BM(GV, CVGEN), BM(GV, LINE), BM(GV, FILE), BM(GV, FILEGV), BM(GV, GvREFCNT),
    BM(GV, GvFLAGS),
    BM(IO, LINES), BM(IO, PAGE), BM(IO, PAGE_LEN), BM(IO, LINES_LEFT), BM(IO, TOP_NAME),
    BM(IO, TOP_GV), BM(IO, FMT_NAME), BM(IO, FMT_GV), BM(IO, BOTTOM_NAME),
    BM(IO, BOTTOM_GV), BM(IO, IsSTD), BM(IO, IoTYPE), BM(IO, IoFLAGS),
    BM(AV, FILL), BM(AV, MAX), BM(AV, ARRAY), BM(AV, ARRAYelt),
    BM(FM, LINES),
    BM(CV, CONST), BM(CV, STASH), BM(CV, START), BM(CV, ROOT), BM(CV, GV), BM(CV, FILE),
    BM(CV, DEPTH), BM(CV, PADLIST), BM(CV, OUTSIDE), BM(CV, OUTSIDE_SEQ), BM(CV, XSUB),
    BM(CV, XSUBANY), BM(CV, CvFLAGS), BM(CV, const_sv),
    BM(HV, FILL), BM(HV, MAX), BM(HV, KEYS), BM(HV, RITER), BM(HV, NAME), BM(HV, ARRAY),
    BM(HE, VAL), BM(HE, HASH), BM(HE, SVKEY_force),
    BM(RHE, HASH),
};

// A new native needs its entry in the table and this number raised; without the entry it would
// compile but could not be called.
static_assert(sizeof(b_natives) / sizeof(b_natives[0]) == 185, "every native of B");

struct b_constant {
    const char *name;
    IV value;
};

// The # operator takes the name as written while the second use is expanded, so a constant that is
// itself a macro still gets its own name beside its value.
#define B_CONST_ENTRY(n) { #n, (IV)(n) },
static const struct b_constant b_constants[] = { B_CONSTANTS(B_CONST_ENTRY) };
static_assert(sizeof(b_constants) / sizeof(b_constants[0]) == 218, "every constant of B");

void boot_B(CV *cv)
{
    dXSARGS;
    // Comes first so that a mismatch between the loaded module and this version stops the boot
    // before anything is installed.
    Zarn_xs_version_bootcheck(items, ax, "1.23", 4);

    for (size_t i = 0; i < sizeof(b_natives) / sizeof(b_natives[0]); i++)
        Zarn_newXS(b_natives[i].name, b_natives[i].fn, __FILE__);

    HV *const stash = Zarn_gv_stashpvn("B", 1, GV_ADD);
    AV *const export_ok = Zarn_get_av("B::EXPORT_OK", GV_ADD);

    // Installing the functions above does not call them, so the table is complete before the first
    // object is made.
    my_cxt.debug_walk = 0;
    my_cxt.special_values[0] = NULL;
    my_cxt.special_values[1] = &ZN_sv_undef;
    my_cxt.special_values[2] = &ZN_sv_yes;
    my_cxt.special_values[3] = &ZN_sv_no;
    my_cxt.special_values[4] = (SV *)pWARN_ALL;
    // The warning masks are marker pointers rather than values. The cast lets them share the
    // table, where they are compared by address and not read through.
    my_cxt.special_values[5] = (SV *)pWARN_NONE;
    my_cxt.special_values[6] = (SV *)pWARN_STD;

    for (size_t i = 0; i < sizeof(b_constants) / sizeof(b_constants[0]); i++) {
        // The constant sub takes over the new integer and the push takes over the new name, so
        // neither is released here.
        Zarn_newCONSTSUB(stash, b_constants[i].name, Zarn_newSViv(b_constants[i].value));
        Zarn_av_push(export_ok, Zarn_newSVpv(b_constants[i].name, 0));
    }

    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
