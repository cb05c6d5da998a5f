/* op_ctx.cpp: context propagation (void, scalar, list, lvalue), the block
 * helpers and the installation of a finished program.
 *
 * A walk never overrides a context already decided: an op whose want bits
 * are set keeps them and its subtree is not visited again.  While the
 * parser has counted errors no walk changes the tree.
 */
#include "zarn.h"
#include "op_int.h"
#include "keywords.h"
#include "op_arybase.h"

// Decides, once the parser has built an op tree, in which context each op runs and which ops may
// be written to. The context walks call one another: a block sends its last statement into the
// wanted context and the earlier ones into void. Zarn_mod marks what is assigned, localized or
// aliased and uses Zarn_doref to prepare operands that must yield a reference. The walks share
// ZN_hints, ZN_modcount and ZN_curcop. Zarn_block_start and Zarn_block_end bracket a block,
// Zarn_scope picks its cheap or full form, and Zarn_newPROG links and optimizes the finished tree.
ZN_START_EXTERN_C

void Zarn_no_bareword_allowed(const OP *o);

// Right-hand side of an assignment to $[, which Zarn_mod consumes when it meets the constant op
// flagged OPpCONST_ARYBASE. It is cleared on use, so one assignment cannot set the base twice.
OP *ZN_arybase_rhs;

// The count is read afresh at each use, so an error raised in the middle of a walk also stops the
// rest of that walk.
#define PARSE_FAILED (Zarn_parser_error_count() != 0)

// The type and the function pointer must change together, or the op would run as one thing and be
// examined as another. Flags, private bits and op_targ stay as they were, and callers adjust those
// themselves.
static void S_settype(OP *o, I32 type)
{
    o->op_type = (U16)type;
    o->op_ppaddr = ZN_ppaddr[type];
}

// A nulled op keeps its former type in op_targ, so a state op that was nulled still counts and
// still supplies its line for messages.
static bool S_is_stateop(const OP *o)
{
    return o->op_type == OP_NEXTSTATE || o->op_type == OP_DBSTATE
        || (o->op_type == OP_NULL
            && (o->op_targ == OP_NEXTSTATE || o->op_targ == OP_DBSTATE));
}

// OPf_KIDS is tested before op_first is read, because an op without that flag has no child field
// to follow.
static OP *S_scalarkids(OP *o)
{
    if (o && (o->op_flags & OPf_KIDS))
        for (OP *kid = cLISTOPx(o)->op_first; kid; kid = kid->op_sibling)
            Zarn_scalar(kid);
    return o;
}

static OP *S_listkids(OP *o)
{
    if (o && (o->op_flags & OPf_KIDS))
        for (OP *kid = cLISTOPx(o)->op_first; kid; kid = kid->op_sibling)
            Zarn_list(kid);
    return o;
}

static OP *S_modkids(OP *o, I32 type)
{
    if (o && (o->op_flags & OPf_KIDS))
        for (OP *kid = cLISTOPx(o)->op_first; kid; kid = kid->op_sibling)
            Zarn_mod(kid, type);
    return o;
}

// Gives o scalar context and passes it to the children that produce its value. OP_RETURN is left
// undecided, since the context of a return is that of the sub's caller. NULL is accepted and
// handed back.
OP *Zarn_scalar(OP *o)
{
    if (!o || PARSE_FAILED || (o->op_flags & OPf_WANT) || o->op_type == OP_RETURN)
        return o;

    o->op_flags = (U8)((o->op_flags & ~OPf_WANT) | OPf_WANT_SCALAR);
    switch (o->op_type) {
    case OP_REPEAT:
        // Just the repeated operand is walked here; the repeat count is not touched.
        Zarn_scalar(cBINOPx(o)->op_first);
        break;
    case OP_OR:
    case OP_AND:
    case OP_COND_EXPR:
        // The first child is the condition, whose value is tested whatever context the whole op
        // has, so the walk starts at its sibling. For c ? x : y, both x and y become scalar.
        for (OP *kid = cUNOPx(o)->op_first->op_sibling; kid; kid = kid->op_sibling)
            Zarn_scalar(kid);
        break;
    case OP_LEAVE:
    case OP_LEAVETRY: {
        OP *kid = cLISTOPx(o)->op_first;
        Zarn_scalar(kid);
        // The last statement supplies the value and the ones before it are run for effect. With
        // the children enter, s1, s2, this makes s1 void and s2 scalar.
        for (kid = kid->op_sibling; kid; kid = kid->op_sibling) {
            if (kid->op_sibling)
                Zarn_scalarvoid(kid);
            else
                Zarn_scalar(kid);
        }
        // Zarn_scalarvoid points ZN_curcop at each state op it passes. It is put back here so that
        // later messages take their line from the parser's position and not from inside this tree.
        ZN_curcop = &ZN_compiling;
        break;
    }
    case OP_SCOPE:
    case OP_LINESEQ:
    case OP_LIST:
        if (o->op_flags & OPf_KIDS) {
            for (OP *kid = cLISTOPx(o)->op_first; kid; kid = kid->op_sibling) {
                if (kid->op_sibling)
                    Zarn_scalarvoid(kid);
                else
                    Zarn_scalar(kid);
            }
        }
        ZN_curcop = &ZN_compiling;
        break;
    case OP_SORT:
        Zarn_ck_warner(packWARN(WARN_VOID), "Useless use of sort in scalar context");
        break;
    default:
        if (o->op_flags & OPf_KIDS)
            S_scalarkids(o);
        break;
    }
    return o;
}

/* the side-effect-free ops whose value is useless when thrown away */
static bool S_useless_in_void(I32 type)
{
    switch (type) {
    case OP_WANTARRAY: case OP_GVSV: case OP_GV: case OP_PADSV: case OP_PADAV:
    case OP_PADHV: case OP_PADANY: case OP_AV2ARYLEN: case OP_PROTOTYPE:
    case OP_REFGEN: case OP_SREFGEN: case OP_REF: case OP_DEFINED:
    case OP_SMARTMATCH: case OP_HEX: case OP_OCT: case OP_LENGTH: case OP_VEC:
    case OP_INDEX: case OP_RINDEX: case OP_SPRINTF: case OP_AELEMFAST:
    case OP_AELEM: case OP_ASLICE: case OP_HELEM: case OP_HSLICE: case OP_UNPACK:
    case OP_PACK: case OP_JOIN: case OP_LSLICE: case OP_ANONLIST: case OP_ANONHASH:
    case OP_SORT: case OP_REVERSE: case OP_RANGE: case OP_FLIP: case OP_FLOP:
    case OP_CALLER: case OP_FILENO: case OP_EOF: case OP_TELL: case OP_GETSOCKNAME:
    case OP_GETPEERNAME: case OP_READLINK: case OP_TELLDIR: case OP_GETPPID:
    case OP_GETPGRP: case OP_GETPRIORITY: case OP_TIME: case OP_TMS:
    case OP_LOCALTIME: case OP_GMTIME:
    case OP_GHBYNAME: case OP_GHBYADDR: case OP_GHOSTENT: case OP_GNBYNAME:
    case OP_GNBYADDR: case OP_GNETENT: case OP_GPBYNAME: case OP_GPBYNUMBER:
    case OP_GPROTOENT: case OP_GSBYNAME: case OP_GSBYPORT: case OP_GSERVENT:
    case OP_GPWNAM: case OP_GPWUID: case OP_GGRNAM: case OP_GGRGID: case OP_GETLOGIN:
        return TRUE;
    default:
        return FALSE;
    }
}

// Marks o as run for effect alone, and warns when its value was all it had to offer. An op already
// in scalar context is still turned to void, because just list and void contexts stop this walk.
// Each case either sets the text in useless, rewrites the op to a cheaper form, or passes void on
// to the children; the warning is issued once at the end.
OP *Zarn_scalarvoid(OP *o)
{
    const char *useless = NULL;
    SV *sv;

    if (!o)
        return o;
    // Done before the early return below, so the current line moves on even when the op itself
    // needs no work.
    if (S_is_stateop(o))
        ZN_curcop = (COP *)o;

    if (PARSE_FAILED || (o->op_flags & OPf_WANT) == OPf_WANT_LIST
        || (o->op_flags & OPf_WANT) == OPf_WANT_VOID
        || o->op_type == OP_RETURN || o->op_type == OP_REQUIRE)
        return o;

    // Such an op writes its result straight into a lexical's pad slot, so the result is used even
    // though nothing takes it from the stack.
    if ((o->op_private & OPpTARGET_MY) && (ZN_opargs[o->op_type] & OA_TARGLEX))
        return Zarn_scalar(o);  /* stores into a lexical, as if assigned */

    o->op_flags = (U8)((o->op_flags & ~OPf_WANT) | OPf_WANT_VOID);

    switch (o->op_type) {
    default:
        // An op that can be folded at compile time has no side effects, so dropping its result
        // makes it pointless. Other ops not listed here pass without a warning.
        if (!(ZN_opargs[o->op_type] & OA_FOLDCONST))
            break;
        /* fall through */
    case OP_REPEAT:
        // OPf_STACKED marks the assigning form, such as $x x= 3, which changes its left operand
        // and so has an effect.
        if (o->op_flags & OPf_STACKED)
            break;
        goto func_ops;
    case OP_SUBSTR:
        // This form is exempt from the warning; the same test makes Zarn_mod refuse it as an
        // lvalue.
        if (o->op_private == 4)
            break;
        /* fall through */
    case OP_WANTARRAY: case OP_GVSV: case OP_GV: case OP_PADSV: case OP_PADAV:
    case OP_PADHV: case OP_PADANY: case OP_AV2ARYLEN: case OP_PROTOTYPE:
    case OP_REFGEN: case OP_SREFGEN: case OP_REF: case OP_DEFINED:
    case OP_SMARTMATCH: case OP_HEX: case OP_OCT: case OP_LENGTH: case OP_VEC:
    case OP_INDEX: case OP_RINDEX: case OP_SPRINTF: case OP_AELEMFAST:
    case OP_AELEM: case OP_ASLICE: case OP_HELEM: case OP_HSLICE: case OP_UNPACK:
    case OP_PACK: case OP_JOIN: case OP_LSLICE: case OP_ANONLIST: case OP_ANONHASH:
    case OP_SORT: case OP_REVERSE: case OP_RANGE: case OP_FLIP: case OP_FLOP:
    case OP_CALLER: case OP_FILENO: case OP_EOF: case OP_TELL: case OP_GETSOCKNAME:
    case OP_GETPEERNAME: case OP_READLINK: case OP_TELLDIR: case OP_GETPPID:
    case OP_GETPGRP: case OP_GETPRIORITY: case OP_TIME: case OP_TMS:
    case OP_LOCALTIME: case OP_GMTIME:
    case OP_GHBYNAME: case OP_GHBYADDR: case OP_GHOSTENT: case OP_GNBYNAME:
    case OP_GNBYADDR: case OP_GNETENT: case OP_GPBYNAME: case OP_GPBYNUMBER:
    case OP_GPROTOENT: case OP_GSBYNAME: case OP_GSBYPORT: case OP_GSERVENT:
    case OP_GPWNAM: case OP_GPWUID: case OP_GGRNAM: case OP_GGRGID: case OP_GETLOGIN:
    func_ops:
        // A bare declaration such as "our $x;" or "local $x;" reaches this point as a plain
        // variable op. The intro bits tell it from a useless mention of the variable.
        if (!(o->op_private & (OPpLVAL_INTRO | OPpOUR_INTRO)))
            useless = OP_DESC(o);
        break;

    case OP_NOT: {
        const OP *const kid = cUNOPx(o)->op_first;
        // A negation over a match, substitution or transliteration is how !~ is represented, so it
        // gets its own wording. Any other negation goes back to the common test above.
        if (kid->op_type != OP_MATCH && kid->op_type != OP_SUBST && kid->op_type != OP_TRANS)
            goto func_ops;
        useless = "negative pattern binding (!~)";
        break;
    }

    case OP_SPLIT: {
        const OP *const kid = cLISTOPx(o)->op_first;
        // With a target glob recorded in the pattern op, split stores directly into that array and
        // is therefore not useless.
        if (kid && kid->op_type == OP_PUSHRE && !cPMOPx(kid)->op_pmtargetgv)
            useless = OP_DESC(o);
        break;
    }

    case OP_RV2GV:
    case OP_RV2SV:
    case OP_RV2AV:
    case OP_RV2HV:
        if (!(o->op_private & (OPpLVAL_INTRO | OPpOUR_INTRO))
            && (!o->op_sibling || o->op_sibling->op_type != OP_READLINE))
            useless = "a variable";
        break;

    case OP_CONST:
        sv = cSVOPx(o)->op_sv;
        // A bareword forbidden by strict is reported as such and gets no second message about
        // being useless.
        if (o->op_private & OPpCONST_STRICT) {
            Zarn_no_bareword_allowed(o);
        } else if (ckWARN(WARN_VOID)) {
            /* 0 and 1 are conventional dummies (1 while f()), as are
             * strings starting di, ds or ig (old-style comments) */
            if (o->op_private & (OPpCONST_ARYBASE | OPpCONST_SHORTCIRCUIT)) {
                useless = NULL;
            } else if (SvNIOK(sv) && (SvNV(sv) == 0.0 || SvNV(sv) == 1.0)) {
                useless = NULL;
            } else if (SvPOK(sv) && (strncmp(SvPVX(sv), "di", 2) == 0
                                     || strncmp(SvPVX(sv), "ds", 2) == 0
                                     || strncmp(SvPVX(sv), "ig", 2) == 0)) {
                useless = NULL;
            } else if (SvOK(sv)) {
                // useless will point into this string's buffer, so the SV must live until the
                // warning below. Making it mortal keeps it that long without an explicit free
                // here.
                SV *const msv = Zarn_sv_2mortal(Zarn_newSVpvf("a constant (%-p)", sv));
                useless = SvPV_nolen(msv);
            } else {
                useless = "a constant (undef)";
            }
        }
        // The constant is dropped from execution whether or not a warning is due. This has to
        // follow the code above, which still reads op_sv.
        Zarn_op_null(o);
        break;

    case OP_POSTINC:
        // With the old value discarded, the prefix form has the same effect and need not keep a
        // copy of that value. The three cases below do the same.
        S_settype(o, OP_PREINC);
        break;
    case OP_POSTDEC:
        S_settype(o, OP_PREDEC);
        break;
    case OP_I_POSTINC:
        S_settype(o, OP_I_PREINC);
        break;
    case OP_I_POSTDEC:
        S_settype(o, OP_I_PREDEC);
        break;

    case OP_OR:
    case OP_AND: {
        OP *const kid = cLOGOPx(o)->op_first;
        if (kid->op_type == OP_NOT && (kid->op_flags & OPf_KIDS)) {
            // Turns "!a && b" into "a || b", and "!a || b" into "a && b", which saves running the
            // negation. This holds in void context alone: with a = 5, the first form yields false
            // and the second yields 5, though both skip b.
            S_settype(o, o->op_type == OP_AND ? OP_OR : OP_AND);
            Zarn_op_null(kid);
        }
    }
        /* fall through */
    case OP_DOR:
    case OP_COND_EXPR:
    case OP_ENTERGIVEN:
    case OP_ENTERWHEN:
        // The condition is skipped because its value is needed; the branches inherit void.
        for (OP *kid = cUNOPx(o)->op_first->op_sibling; kid; kid = kid->op_sibling)
            Zarn_scalarvoid(kid);
        break;

    case OP_NULL:
        if (o->op_flags & OPf_STACKED)
            break;
        /* fall through */
    case OP_NEXTSTATE:
    case OP_DBSTATE:
    case OP_ENTERTRY:
    case OP_ENTER:
        if (!(o->op_flags & OPf_KIDS))
            break;
        /* fall through */
    case OP_SCOPE:
    case OP_LEAVE:
    case OP_LEAVETRY:
    case OP_LEAVELOOP:
    case OP_LINESEQ:
    case OP_LIST:
    case OP_LEAVEGIVEN:
    case OP_LEAVEWHEN:
        if (o->op_flags & OPf_KIDS)
            for (OP *kid = cLISTOPx(o)->op_first; kid; kid = kid->op_sibling)
                Zarn_scalarvoid(kid);
        break;

    case OP_ENTEREVAL:
        // The eval is run for effect, but the source string it compiles is still needed as a
        // scalar.
        S_scalarkids(o);
        break;

    case OP_SCALAR:
        return Zarn_scalar(o);
    }
    if (useless)
        Zarn_ck_warner(packWARN(WARN_VOID), "Useless use of %s in void context", useless);
    return o;
}

static OP *S_gen_constant_list(OP *o);

// Gives o list context and passes it on to the children that produce its values. A block sends its
// last statement here and the earlier ones to Zarn_scalarvoid. A range with constant ends is
// computed on the spot by S_gen_constant_list.
OP *Zarn_list(OP *o)
{
    if (!o || (o->op_flags & OPf_WANT) || PARSE_FAILED || o->op_type == OP_RETURN)
        return o;
    // Such an op stores a single scalar into a lexical, so list context has no meaning for it and
    // its want bits stay unset.
    if ((o->op_private & OPpTARGET_MY) && (ZN_opargs[o->op_type] & OA_TARGLEX))
        return o;

    // A plain OR is enough because the test above has shown that the want bits are all clear.
    o->op_flags |= OPf_WANT_LIST;
    switch (o->op_type) {
    case OP_FLOP:
    case OP_REPEAT:
        Zarn_list(cBINOPx(o)->op_first);
        break;
    case OP_OR:
    case OP_AND:
    case OP_COND_EXPR:
        for (OP *kid = cUNOPx(o)->op_first->op_sibling; kid; kid = kid->op_sibling)
            Zarn_list(kid);
        break;
    default:
    case OP_MATCH:
    case OP_QR:
    case OP_SUBST:
    case OP_NULL:
        if (!(o->op_flags & OPf_KIDS))
            break;
        // op_next is still null as long as the op has not been linked into execution order. That
        // condition keeps a range that is already linked, or already folded, from being run here.
        if (!o->op_next && cUNOPx(o)->op_first->op_type == OP_FLOP) {
            Zarn_list(cBINOPx(o)->op_first);
            return S_gen_constant_list(o);
        }
        /* fall through */
    case OP_LIST:
        S_listkids(o);
        break;
    case OP_LEAVE:
    case OP_LEAVETRY: {
        OP *kid = cLISTOPx(o)->op_first;
        Zarn_list(kid);
        for (kid = kid->op_sibling; kid; kid = kid->op_sibling) {
            if (kid->op_sibling)
                Zarn_scalarvoid(kid);
            else
                Zarn_list(kid);
        }
        ZN_curcop = &ZN_compiling;
        break;
    }
    case OP_SCOPE:
    case OP_LINESEQ:
        for (OP *kid = cLISTOPx(o)->op_first; kid; kid = kid->op_sibling) {
            if (kid->op_sibling)
                Zarn_scalarvoid(kid);
            else
                Zarn_list(kid);
        }
        ZN_curcop = &ZN_compiling;
        break;
    }
    return o;
}

/* ---- constant lists: a range with constant ends in list context ---- */

static OP *S_gen_constant_list(OP *o)
{
    const I32 oldtmps_floor = ZN_tmps_floor;

    Zarn_list(o);
    if (PARSE_FAILED)
        return o;

    /* the range's ops are freed below: the op being run goes back to
     * what it was (messages name it), also when the range dies */
    ENTER;
    SAVEOP();
    ZN_op = LINKLIST(o);
    OP *const curop = ZN_op;
    // Linking leaves the start op in o->op_next. Clearing it makes o the end of the chain, so the
    // run stops there instead of starting over.
    o->op_next = NULL;
    ZN_peepp(ZN_op);
    // The mark has to be on the stack before the ops run, since Zarn_pp_anonlist collects
    // everything above it.
    Zarn_pp_pushmark();
    ZN_runops();
    // The run loop moves ZN_op along and ends with it null, so it must name an op again before
    // another op function is called by hand.
    ZN_op = curop;
    Zarn_pp_anonlist();
    LEAVE;
    ZN_tmps_floor = oldtmps_floor;

    S_settype(o, OP_RV2AV);
    o->op_flags &= ~OPf_REF;    /* a reference to a range is to a list */
    o->op_flags |= OPf_PARENS;  /* and flattens it */
    // The optimizer has just visited o in its old form. Clearing the flag lets it look at o again
    // as an OP_RV2AV.
    o->op_opt = 0;
    OP *const old = cUNOPx(o)->op_first;
    SV *const av = *ZN_stack_sp--;
    // Zarn_newRV takes a reference of its own, so the array stays alive through the constant once
    // the stack's hold on it ends. The old child is freed after it has been replaced.
    cUNOPx(o)->op_first = Zarn_newSVOP(OP_CONST, 0, Zarn_newRV(av));
    Zarn_op_free(old);
    Zarn_linklist(o);
    return Zarn_list(o);
}

/* ---- lvalues ---- */

static bool S_scalar_mod_type(const OP *o, I32 type)
{
    switch (type) {
    case OP_SASSIGN:
        return !(o->op_type == OP_RV2GV);   /* assigning to a glob is allowed */
    case OP_SUBST: case OP_TRANS:
    case OP_PREINC: case OP_PREDEC: case OP_POSTINC: case OP_POSTDEC:
    case OP_I_PREINC: case OP_I_PREDEC: case OP_I_POSTINC: case OP_I_POSTDEC:
    case OP_POW: case OP_MULTIPLY: case OP_DIVIDE: case OP_MODULO: case OP_REPEAT:
    case OP_ADD: case OP_SUBTRACT: case OP_I_MULTIPLY: case OP_I_DIVIDE:
    case OP_I_MODULO: case OP_I_ADD: case OP_I_SUBTRACT: case OP_CONCAT:
    case OP_LEFT_SHIFT: case OP_RIGHT_SHIFT: case OP_BIT_AND: case OP_BIT_XOR:
    case OP_BIT_OR: case OP_ANDASSIGN: case OP_ORASSIGN: case OP_DORASSIGN:
    case OP_READ: case OP_SYSREAD: case OP_RECV:
        return TRUE;
    default:
        return FALSE;
    }
}

// numargs is the position of an argument counted from 1, and the result says whether the op
// creates a handle there. pipe and socketpair make two handles, so position 2 is true for them but
// false for open; position 1 is true for all the listed ops.
bool Zarn_is_handle_constructor(const OP *o, I32 numargs)
{
    switch (o->op_type) {
    case OP_PIPE_OP:
    case OP_SOCKPAIR:
        if (numargs == 2)
            return TRUE;
        /* fall through */
    case OP_SYSOPEN: case OP_OPEN: case OP_SELECT: case OP_SOCKET:
    case OP_OPEN_DIR: case OP_ACCEPT:
        return numargs == 1;
    default:
        return FALSE;
    }
}

// Used for messages, so a pad without names, an index past the end or an unnamed slot gives an
// empty string and not NULL. AvFILLp is the highest valid index, hence the <= in the test.
static const char *S_pad_name_of(PADOFFSET targ)
{
    if (ZN_comppad_name && (I32)targ <= AvFILLp(ZN_comppad_name)) {
        SV *const n = AvARRAY(ZN_comppad_name)[targ];
        if (n && n != &ZN_sv_undef)
            return SvPVX(n);
    }
    return "";
}

// The array base in force for the code being compiled. The hint bit spares the lookup in programs
// that do not touch $[, and a missing or undefined entry counts as 0.
static U32 S_cur_arybase(void)
{
    if (!(ZN_hints & HINT_ARYBASE_USED))
        return 0;
    SV *const sv = Zarn_refcounted_he_fetch(ZN_compiling.cop_hints_hash, NULL, "$[", 2, 0, 0);
    return sv && SvOK(sv) ? (U32)SvIV(sv) : 0;
}

static void S_set_arybase(IV base)
{
    // Setting 0 where the base was not used before leaves the hint clear, so S_cur_arybase keeps
    // its short path. Once the bit is on, it stays on for a later 0 as well, since that 0 has to
    // be looked up to replace the earlier value.
    if (base || (CopHINTS_get(&ZN_compiling) & HINT_ARYBASE_USED)) {
        ZN_compiling.cop_hints |= HINT_ARYBASE_USED;
        ZN_hints |= HINT_ARYBASE_USED;
    }
    if (ZN_hintgv && GvHV(ZN_hintgv)) {
        SV *const val = Zarn_newSViv(base);
        SV **const svp = Zarn_hv_store(GvHV(ZN_hintgv), "$[", 2, val, 0);
        if (svp)
            SvSETMAGIC(*svp);
    }
}

// Prepares o to be modified by an op of the given type, where 0 stands for local. An op that
// cannot be modified raises a "Can't modify" error, except for loop aliases, sub arguments and
// references, which are settled at run time. ZN_modcount grows by one for each scalar target and
// becomes MODCOUNT_UNLIMITED once an array, hash or call takes part. Cases that break reach the
// flag setting at the end; those that return skip it.
OP *Zarn_mod(OP *o, I32 type)
{
    int localize = -1;      /* 1 allowed, 0 ignored, -1 useless */

    if (!o || PARSE_FAILED)
        return o;
    if ((o->op_private & OPpTARGET_MY) && (ZN_opargs[o->op_type] & OA_TARGLEX))
        return o;

    switch (o->op_type) {
    case OP_UNDEF:
        // In a list assignment such as (undef, $x) = f(), undef is a placeholder that swallows one
        // value, so it is counted but gets no flags.
        ZN_modcount++;
        return o;
    case OP_CONST:
        if (!(o->op_private & OPpCONST_ARYBASE))
            goto nomod;
        localize = 0;
        // Three uses of $[ are told apart here: an assignment of a constant sets the base, "local
        // $[" saves it and starts from 0, and a reference goes the nomod way. Anything else dies.
        if (ZN_arybase_rhs && ZN_arybase_rhs->op_type == OP_CONST) {
            S_set_arybase(SvIV(cSVOPx(ZN_arybase_rhs)->op_sv));
            ZN_arybase_rhs = NULL;
        } else if (!type) {
            // The old base must be saved before it is overwritten; the save stack brings it back
            // when the enclosing block is left.
            Zarn_save_pushi32ptr((I32)S_cur_arybase(), (void *)&ZN_compiling, SAVEt_COP_ARYBASE);
            S_set_arybase(0);
        } else if (type == OP_REFGEN) {
            goto nomod;
        } else {
            ZN_arybase_rhs = NULL;
            Zarn_croak("That use of $[ is unsupported");
        }
        break;
    case OP_STUB:
        // Empty parentheses are a valid target, as in () = f(), whereas a stub without them is
        // not.
        if (o->op_flags & OPf_PARENS)
            break;
        goto nomod;
    case OP_ENTERSUB:
        // "\&f" and "undef &f" without an argument list mean the sub itself and not its result, so
        // the call is turned into an op that looks the sub up.
        if ((type == OP_UNDEF || type == OP_REFGEN) && !(o->op_flags & OPf_STACKED)) {
            S_settype(o, OP_RV2CV);
            o->op_private &= ~1;
            /* the argument list's pushmark has nothing to mark now */
            OP *const args = cUNOPx(o)->op_first;
            if ((args->op_flags & OPf_KIDS) && cLISTOPx(args)->op_first
                && cLISTOPx(args)->op_first->op_type == OP_PUSHMARK)
                Zarn_op_null(cLISTOPx(args)->op_first);
            else if (args->op_type == OP_PUSHMARK)
                Zarn_op_null(args);
            break;
        }
        if (o->op_private & OPpENTERSUB_NOMOD)
            return o;
        o->op_private |= OPpLVAL_INTRO;
        // How many lvalues the call returns is not known until it runs.
        ZN_modcount = MODCOUNT_UNLIMITED;
        if (type == OP_GREPSTART || type == OP_ENTERSUB || type == OP_REFGEN) {
            o->op_private |= OPpENTERSUB_INARGS;
            break;
        } else {
            OP *kid = cUNOPx(o)->op_first;
            if (kid->op_type != OP_PUSHMARK) {
                if (kid->op_type != OP_NULL || kid->op_targ != OP_LIST)
                    Zarn_croak("panic: unexpected lvalue entersub args: type/targ %ld:%lu",
                               (long)kid->op_type, (unsigned long)kid->op_targ);
                kid = cLISTOPx(kid)->op_first;
            }
            // The op that yields the sub comes last, after the mark and the arguments.
            while (kid->op_sibling)
                kid = kid->op_sibling;
            if (!(kid->op_type == OP_NULL && kid->op_targ == OP_RV2CV)) {
                // Which sub a method call reaches is known at run time, so its lvalue attribute
                // cannot be checked here. An OP_RV2CV carrying the lvalue request is appended
                // after the method op instead.
                if (kid->op_type == OP_METHOD_NAMED || kid->op_type == OP_METHOD) {
                    UNOP *const newop = (UNOP *)Zarn_op_alloc_bytes(sizeof(UNOP));
                    S_settype((OP *)newop, OP_RV2CV);
                    newop->op_next = (OP *)newop;
                    kid->op_sibling = (OP *)newop;
                    newop->op_private |= OPpLVAL_INTRO;
                    newop->op_private &= ~1;
                    break;
                }
                if (kid->op_type != OP_RV2CV)
                    Zarn_croak("panic: unexpected lvalue entersub entry via type/targ %ld:%lu",
                               (long)kid->op_type, (unsigned long)kid->op_targ);
                kid->op_private |= OPpLVAL_INTRO;
                break;
            }
            OP *const okid = kid;
            kid = cUNOPx(kid)->op_first;
            if (kid->op_type == OP_NULL && kid->op_targ == OP_RV2SV)
                kid = cUNOPx(kid)->op_first;
            if (kid->op_type == OP_NULL)
                Zarn_croak("Unexpected constant lvalue entersub entry via type/targ %ld:%lu",
                           (long)kid->op_type, (unsigned long)kid->op_targ);
            // A sub that is already defined can be checked now. Without one, the nulled OP_RV2CV
            // is brought back to life and carries the request to run time; its op_targ is reset
            // because it held the old type while the op was null.
            CV *const cv = kid->op_type == OP_GV ? GvCV(cGVOPx_gv(kid)) : NULL;
            if (!cv) {
                /* decided at run time */
                S_settype(okid, OP_RV2CV);
                okid->op_targ = 0;
                okid->op_private |= OPpLVAL_INTRO;
                okid->op_private &= ~1;
                // The revived op must also run, so if execution order already exists it is spliced
                // in directly after kid.
                okid->op_next = kid->op_next ? kid->op_next : NULL;
                if (kid->op_next)
                    kid->op_next = okid;
                break;
            }
            // A known sub with the lvalue attribute is accepted. One without it falls out of the
            // block to the error.
            if (CvLVALUE(cv))
                break;
        }
        goto nomod;

    default:
    nomod:
        /* loop aliases, sub arguments and references: decided at run time */
        if (type == OP_GREPSTART || type == OP_ENTERSUB || type == OP_REFGEN)
            break;
        // The error is counted and parsing goes on, so further mistakes can be reported;
        // PARSE_FAILED then holds back later walks.
        Zarn_yyerror(Zarn_form("Can't modify %s in %s",
                               (o->op_type == OP_NULL && (o->op_flags & OPf_SPECIAL))
                                   ? "do block"
                                   : o->op_type == OP_ENTERSUB ? "non-lvalue subroutine call"
                                                               : OP_DESC(o),
                               type ? ZN_op_desc[type] : "local"));
        return o;

    case OP_PREINC: case OP_PREDEC: case OP_POW: case OP_MULTIPLY: case OP_DIVIDE:
    case OP_MODULO: case OP_REPEAT: case OP_ADD: case OP_SUBTRACT: case OP_CONCAT:
    case OP_LEFT_SHIFT: case OP_RIGHT_SHIFT: case OP_BIT_AND: case OP_BIT_XOR:
    case OP_BIT_OR: case OP_I_MULTIPLY: case OP_I_DIVIDE: case OP_I_MODULO:
    case OP_I_ADD: case OP_I_SUBTRACT:
        // Just the assigning forms give back a variable: ($x += 2) *= 3 is allowed, while ($x + 2)
        // = 3 is not.
        if (!(o->op_flags & OPf_STACKED))
            goto nomod;
        ZN_modcount++;
        break;

    case OP_COND_EXPR:
        localize = 1;
        for (OP *kid = cUNOPx(o)->op_first->op_sibling; kid; kid = kid->op_sibling)
            Zarn_mod(kid, type);
        break;

    case OP_RV2AV:
    case OP_RV2HV:
        // \(@a) makes a reference to each element and not to the array, so the op must not get the
        // OPf_REF set at the end.
        if (type == OP_REFGEN && (o->op_flags & OPf_PARENS)) {
            ZN_modcount = MODCOUNT_UNLIMITED;
            return o;
        }
        /* fall through */
    case OP_RV2GV:
        if (S_scalar_mod_type(o, type))
            goto nomod;
        // The operand has to yield a reference of the matching kind. In "@$x = (1)" this marks $x
        // so that an undefined $x is given a new array.
        Zarn_doref(cUNOPx(o)->op_first, o->op_type, TRUE);
        /* fall through */
    case OP_ASLICE:
    case OP_HSLICE:
        if (type == OP_LEAVESUBLV)
            o->op_private |= OPpMAYBE_LVSUB;
        localize = 1;
        /* fall through */
    case OP_AASSIGN:
    case OP_NEXTSTATE:
    case OP_DBSTATE:
        ZN_modcount = MODCOUNT_UNLIMITED;
        break;
    case OP_AV2ARYLEN:
        // This hint makes the surrounding block get a full scope from Zarn_scope, so that what is
        // changed inside is undone on leaving it.
        ZN_hints |= HINT_BLOCK_SCOPE;
        if (type == OP_LEAVESUBLV)
            o->op_private |= OPpMAYBE_LVSUB;
        ZN_modcount++;
        break;
    case OP_RV2SV:
        Zarn_doref(cUNOPx(o)->op_first, o->op_type, TRUE);
        localize = 1;
        /* fall through */
    case OP_GV:
        ZN_hints |= HINT_BLOCK_SCOPE;
        /* fall through */
    case OP_SASSIGN:
    case OP_ANDASSIGN:
    case OP_ORASSIGN:
    case OP_DORASSIGN:
        ZN_modcount++;
        break;
    case OP_AELEMFAST:
        localize = -1;
        ZN_modcount++;
        break;

    case OP_PADAV:
    case OP_PADHV:
        ZN_modcount = MODCOUNT_UNLIMITED;
        if (type == OP_REFGEN && (o->op_flags & OPf_PARENS))
            return o;
        if (S_scalar_mod_type(o, type))
            goto nomod;
        if (type == OP_LEAVESUBLV)
            o->op_private |= OPpMAYBE_LVSUB;
        /* fall through */
    case OP_PADSV:
        ZN_modcount++;
        // Arrays and hashes from the cases above arrive here too, so "local" on any lexical dies.
        // Zarn_localize has a guard on the save stack that frees the tree when this happens.
        if (!type)
            Zarn_croak("Can't localize lexical variable %s", S_pad_name_of(o->op_targ));
        break;

    case OP_PUSHMARK:
        localize = 0;
        break;

    case OP_KEYS:
        // keys can be assigned to as a scalar, as in keys(%h) = 200, which sets the hash's size;
        // any other modification is refused.
        if (type != OP_SASSIGN)
            goto nomod;
        goto lvalue_func;
    case OP_SUBSTR:
        if (o->op_private == 4)
            goto nomod;
        /* fall through */
    case OP_POS:
    case OP_VEC:
        if (type == OP_LEAVESUBLV)
            o->op_private |= OPpMAYBE_LVSUB;
    lvalue_func:
        /* a fresh lvalue scalar as the target each time */
        if (o->op_targ)
            Zarn_pad_free(o->op_targ);
        o->op_targ = Zarn_pad_alloc(o->op_type, SVs_PADMY);
        // The write goes through to the operand: assigning to substr($s, 0, 1) changes $s, so that
        // one must be modifiable as well.
        if (o->op_flags & OPf_KIDS)
            Zarn_mod(cBINOPx(o)->op_first->op_sibling, type);
        break;

    case OP_AELEM:
    case OP_HELEM:
        Zarn_doref(cBINOPx(o)->op_first, o->op_type, TRUE);
        // Passing $h{x} to a sub must not create the element unless the sub assigns to it, so
        // creation is put off until then. Elements being localized or dereferenced are excluded
        // because they have to exist.
        if (type == OP_ENTERSUB && !(o->op_private & (OPpLVAL_INTRO | OPpDEREF)))
            o->op_private |= OPpLVAL_DEFER;
        if (type == OP_LEAVESUBLV)
            o->op_private |= OPpMAYBE_LVSUB;
        localize = 1;
        ZN_modcount++;
        break;

    case OP_SCOPE:
    case OP_LEAVE:
    case OP_ENTER:
    case OP_LINESEQ:
        localize = 0;
        // A block's value is that of its last statement, so that is the one to be modified.
        if (o->op_flags & OPf_KIDS)
            Zarn_mod(cLISTOPx(o)->op_last, type);
        break;

    case OP_NULL:
        localize = 0;
        if (o->op_flags & OPf_SPECIAL)
            goto nomod;
        if (!(o->op_flags & OPf_KIDS))
            break;
        // A nulled list still stands for all its children, while any other nulled op is a wrapper
        // around its first child.
        if (o->op_targ != OP_LIST) {
            Zarn_mod(cBINOPx(o)->op_first, type);
            break;
        }
        /* fall through */
    case OP_LIST:
        localize = 0;
        for (OP *kid = cLISTOPx(o)->op_first; kid; kid = kid->op_sibling)
            Zarn_mod(kid, type);
        break;

    case OP_RETURN:
        if (type != OP_LEAVESUBLV)
            goto nomod;
        break;
    }

    /* a file test's OPf_REF means its operand is a handle */
    if (type == OP_REFGEN && ZN_check[o->op_type] == Zarn_ck_ftst)
        return o;
    // For the return value of an lvalue sub it is not yet known whether this call will modify it.
    // OPpMAYBE_LVSUB, set in the cases above, leaves the question to run time.
    if (type != OP_LEAVESUBLV)
        o->op_flags |= OPf_MOD;

    if (type == OP_AASSIGN || type == OP_SASSIGN) {
        o->op_flags |= OPf_SPECIAL | OPf_REF;
    } else if (!type) {
        if (localize == 1) {
            o->op_private |= OPpLVAL_INTRO;
            // A plain local clears this flag; a later walk for an assignment to the same op sets
            // it again a few lines above.
            o->op_flags &= ~OPf_SPECIAL;
            ZN_hints |= HINT_BLOCK_SCOPE;
        } else if (localize == -1) {
            Zarn_ck_warner(packWARN(WARN_SYNTAX), "Useless localization of %s", OP_DESC(o));
        }
    } else if (type != OP_GREPSTART && type != OP_ENTERSUB && type != OP_LEAVESUBLV) {
        o->op_flags |= OPf_REF;
    }
    return o;
}

// Prepares o to be dereferenced by an op of the given type, recursing with its own type as it goes
// down. For $x->[0][1], the inner element and then $x itself are each told that an array reference
// is wanted, so both can be created on demand. set_op_ref tells whether arrays and hashes on the
// way get OPf_REF. The result is put in scalar context, since a reference is one value.
OP *Zarn_doref(OP *o, I32 type, bool set_op_ref)
{
    if (!o || PARSE_FAILED)
        return o;

    switch (o->op_type) {
    case OP_ENTERSUB:
        // "defined &f" or "exists &f" asks about the sub and must not call it, so the call becomes
        // a lookup.
        if ((type == OP_EXISTS || type == OP_DEFINED || type == OP_LOCK)
            && !(o->op_flags & OPf_STACKED)) {
            S_settype(o, OP_RV2CV);
            /* the argument list's pushmark has nothing to mark now */
            OP *const args = cUNOPx(o)->op_first;
            if ((args->op_flags & OPf_KIDS) && cLISTOPx(args)->op_first
                && cLISTOPx(args)->op_first->op_type == OP_PUSHMARK)
                Zarn_op_null(cLISTOPx(args)->op_first);
            o->op_flags |= OPf_SPECIAL;
            o->op_private &= ~1;
        }
        break;
    case OP_COND_EXPR:
        for (OP *kid = cUNOPx(o)->op_first->op_sibling; kid; kid = kid->op_sibling)
            Zarn_doref(kid, type, set_op_ref);
        break;
    case OP_RV2SV:
        if (type == OP_DEFINED)
            o->op_flags |= OPf_SPECIAL;     /* don't create the glob */
        Zarn_doref(cUNOPx(o)->op_first, o->op_type, set_op_ref);
        /* fall through */
    case OP_PADSV:
        if (type == OP_RV2SV || type == OP_RV2AV || type == OP_RV2HV) {
            // Records which kind of reference to create if the variable turns out to be undefined;
            // OPf_MOD goes with it because creating one writes to the variable.
            o->op_private |= (U8)(type == OP_RV2AV ? OPpDEREF_AV
                                  : type == OP_RV2HV ? OPpDEREF_HV : OPpDEREF_SV);
            o->op_flags |= OPf_MOD;
        }
        break;
    case OP_RV2AV:
    case OP_RV2HV:
        if (set_op_ref)
            o->op_flags |= OPf_REF;
        /* fall through */
    case OP_RV2GV:
        if (type == OP_DEFINED)
            o->op_flags |= OPf_SPECIAL;
        Zarn_doref(cUNOPx(o)->op_first, o->op_type, set_op_ref);
        break;
    case OP_PADAV:
    case OP_PADHV:
        if (set_op_ref)
            o->op_flags |= OPf_REF;
        break;
    case OP_SCALAR:
    case OP_NULL:
        if (!(o->op_flags & OPf_KIDS))
            break;
        Zarn_doref(cBINOPx(o)->op_first, type, set_op_ref);
        break;
    case OP_AELEM:
    case OP_HELEM:
        Zarn_doref(cBINOPx(o)->op_first, o->op_type, set_op_ref);
        if (type == OP_RV2SV || type == OP_RV2AV || type == OP_RV2HV) {
            o->op_private |= (U8)(type == OP_RV2AV ? OPpDEREF_AV
                                  : type == OP_RV2HV ? OPpDEREF_HV : OPpDEREF_SV);
            o->op_flags |= OPf_MOD;
        }
        break;
    case OP_SCOPE:
    case OP_LEAVE:
        // An array that is the last statement of a block does not get OPf_REF, while OP_ENTER and
        // OP_LIST below pass the caller's choice on unchanged.
        set_op_ref = FALSE;
        /* fall through */
    case OP_ENTER:
    case OP_LIST:
        if (!(o->op_flags & OPf_KIDS))
            break;
        Zarn_doref(cLISTOPx(o)->op_last, type, set_op_ref);
        break;
    default:
        break;
    }
    return Zarn_scalar(o);
}

/* ---- small helpers of the parser's actions ---- */

OP *Zarn_sawparens(OP *o)
{
    if (o)
        o->op_flags |= OPf_PARENS;
    return o;
}

OP *Zarn_invert(OP *o)
{
    if (!o)
        return NULL;
    return Zarn_newUNOP(OP_NOT, OPf_SPECIAL, Zarn_scalar(o));
}

// Called for a condition, where "if ($x = 5)" is probably meant as a comparison. The first child
// of OP_SASSIGN is the value being assigned, so just constants on the right side trigger the
// warning.
OP *Zarn_scalarboolean(OP *o)
{
    if (o->op_type == OP_SASSIGN && cBINOPx(o)->op_first->op_type == OP_CONST
        && ckWARN(WARN_SYNTAX)) {
        const U32 oldline = CopLINE(ZN_curcop);
        const I32 sl = Zarn_parser_statement_line();
        // The parser may have read past the statement, so its starting line is borrowed for the
        // message and the old line is put back afterwards. A result of -1 means there is no such
        // line.
        if (sl != -1)
            CopLINE_set(ZN_curcop, sl);
        Zarn_warner(packWARN(WARN_SYNTAX), "Found = in conditional, should be ==");
        CopLINE_set(ZN_curcop, oldline);
    }
    return Zarn_scalar(o);
}

// Puts all statements but the last in void context; the last one waits for whoever uses the
// block's value. An empty block becomes a stub, so the caller gets an op in either case.
static OP *S_scalarseq(OP *o)
{
    if (o) {
        const I32 type = o->op_type;
        if (type == OP_LINESEQ || type == OP_SCOPE || type == OP_LEAVE || type == OP_LEAVETRY) {
            for (OP *kid = cLISTOPx(o)->op_first; kid; kid = kid->op_sibling)
                if (kid->op_sibling)
                    Zarn_scalarvoid(kid);
            ZN_curcop = &ZN_compiling;
        }
        // OPf_PARENS is reused on a block to say that it needs a scope of its own. It is
        // recomputed from the hint so that parentheses seen earlier do not count, and Zarn_scope
        // reads it.
        o->op_flags &= ~OPf_PARENS;
        if (ZN_hints & HINT_BLOCK_SCOPE)
            o->op_flags |= OPf_PARENS;
    } else {
        o = Zarn_newOP(OP_STUB, 0);
    }
    return o;
}

OP *Zarn_scalarseq(OP *o)
{
    return S_scalarseq(o);
}

// Wraps a block in one of two forms. OP_LEAVE with an OP_ENTER in front unwinds the save stack at
// run time and is needed when something inside is localized. OP_SCOPE just groups the statements
// and costs nothing to enter.
OP *Zarn_scope(OP *o)
{
    if (!o)
        return o;
    if ((o->op_flags & OPf_PARENS) || (ZN_zarndb & 0x4) || ZN_tainting) {
        // The enter op is prepended while the list is still an OP_LINESEQ, and the list is
        // relabelled afterwards.
        o = Zarn_prepend_elem(OP_LINESEQ, Zarn_newOP(OP_ENTER, 0), o);
        S_settype(o, OP_LEAVE);
    } else if (o->op_type == OP_LINESEQ) {
        S_settype(o, OP_SCOPE);
        OP *kid = cLISTOPx(o)->op_first;
        if (kid->op_type == OP_NEXTSTATE || kid->op_type == OP_DBSTATE) {
            // At most two leading state ops are nulled, the second just when it directly follows
            // the first. S_is_stateop still recognizes them by op_targ.
            Zarn_op_null(kid);
            kid = kid->op_sibling;
            if (kid && (kid->op_type == OP_NEXTSTATE || kid->op_type == OP_DBSTATE))
                Zarn_op_null(kid);
        }
    } else {
        o = Zarn_newLISTOP(OP_SCOPE, 0, o, NULL);
    }
    return o;
}

// The special values are markers and not buffers, so they are returned as they are. Otherwise w[0]
// holds the number of bytes that follow it: with w[0] = 12 and an 8-byte STRLEN, 20 bytes are
// copied.
static STRLEN *S_dup_warnings(STRLEN *w)
{
    if (specialWARN(w))
        return w;
    const size_t size = sizeof(STRLEN) + w[0];
    STRLEN *const copy = (STRLEN *)Zarn_safesysmalloc(size);
    memcpy(copy, w, size);
    return copy;
}

// Opens a block and returns the save stack level that must be handed to Zarn_block_end as floor.
// The level is read first, so everything saved below, the pad's state included, is undone at the
// end of the block.
int Zarn_block_start(int full)
{
    const int retval = ZN_savestack_ix;
    Zarn_pad_block_start(full);
    SAVEHINTS();
    // Cleared after the outer hints are saved, so that on leaving the block the bit tells whether
    // this block itself needs a full scope.
    ZN_hints &= ~HINT_BLOCK_SCOPE;
    SAVECOMPILEWARNINGS();
    ZN_compiling.cop_warnings = S_dup_warnings(ZN_compiling.cop_warnings);
    return retval;
}

OP *Zarn_block_end(I32 floor, OP *seq)
{
    // Read before the save stack is unwound, because unwinding brings back the outer hints.
    // S_scalarseq tests the same bit and therefore also has to run first.
    const int needblockscope = ZN_hints & HINT_BLOCK_SCOPE;
    OP *const retval = S_scalarseq(seq);
    if (ZN_savestack_ix > floor)
        Zarn_leave_scope(floor);
    // ZN_hints has just been restored, and the copy used for new state ops must match it.
    CopHINTS_set(&ZN_compiling, ZN_hints);
    // With "{ { local $x; } }", the inner block sets the bit and the outer one then gets a full
    // scope too.
    if (needblockscope)
        ZN_hints |= HINT_BLOCK_SCOPE;   /* propagates outwards */
    Zarn_pad_leavemy();
    return retval;
}

// Yields the $_ in force: a lexical one if it is visible, otherwise the global. A name declared
// with "our" has a pad entry but still means the global. The two failure values are tested first,
// as neither can be used as an index.
OP *Zarn_newDEFSVOP(void)
{
    const PADOFFSET offset = Zarn_pad_findmy("$_", 2, 0);
    if (offset == NOT_IN_PAD || offset == PAD_NOT_FOUND
        || SvPAD_OUR(AvARRAY(ZN_comppad_name)[offset]))
        return Zarn_newSVREF(Zarn_newGVOP(OP_GV, 0, ZN_defgv));
    OP *const o = Zarn_newOP(OP_PADSV, 0);
    o->op_targ = offset;
    return o;
}

// Takes ownership of o and installs it as the eval's program or as the main one. Both ways build
// the root, commit the op log, link the ops, clear the root's op_next so that execution ends
// there, and then optimize.
void Zarn_newPROG(OP *o)
{
    if (ZN_in_eval) {
        if (ZN_eval_root) {
            Zarn_op_free(o);    /* a second program is dropped: it is ours */
            return;
        }
        ZN_eval_root = Zarn_newUNOP(OP_LEAVEEVAL,
                                    (ZN_in_eval & EVAL_KEEPERR) ? OPf_SPECIAL : 0, o);
        Zarn_op_log_commit();
        // The start op must be fetched before op_next is cleared below, because linking leaves it
        // in that field.
        ZN_eval_start = Zarn_linklist(ZN_eval_root);
        ZN_eval_root->op_private |= OPpREFCOUNTED;
        OpREFCNT_set(ZN_eval_root, 1);
        ZN_eval_root->op_next = NULL;
        ZN_peepp(ZN_eval_start);
        return;
    }
    if (o->op_type == OP_STUB) {
        /* an empty program installs nothing */
        ZN_comppad_name = NULL;
        ZN_compcv = NULL;
        Zarn_op_release(o);
        return;
    }
    // Setting OPf_PARENS makes Zarn_scope choose the full form, so the main program runs inside an
    // enter and leave pair.
    ZN_main_root = Zarn_scope(Zarn_sawparens(Zarn_scalarvoid(o)));
    Zarn_op_log_commit();
    // The void walk has left ZN_curcop at a statement of the program.
    ZN_curcop = &ZN_compiling;
    ZN_main_start = LINKLIST(ZN_main_root);
    ZN_main_root->op_private |= OPpREFCOUNTED;
    OpREFCNT_set(ZN_main_root, 1);
    ZN_main_root->op_next = NULL;
    ZN_peepp(ZN_main_start);
    ZN_compcv = NULL;
}

// Bytes from 0x80 up count as word characters, so names written in UTF-8 are skipped whole.
static bool S_word_byte(U8 c)
{
    return isALNUM(c) || c >= 0x80;
}

// Remembers a tree whose walk may die. It lives on the heap because the save stack refers to it
// until the enclosing block ends, long after Zarn_localize has returned.
struct S_pending_op {
    OP *o;
    bool done;
};

// Runs when the save stack is unwound, after success as well as failure. The tree is freed just
// when the walk did not finish; the guard itself is freed in both cases.
static void S_free_pending_op(void *p)
{
    S_pending_op *const g = (S_pending_op *)p;
    if (!g->done)
        Zarn_op_free(g->o);
    Safefree(g);
}

// Applies my, our, state or local to o. Lexical declarations go to Zarn_my_attrs and local goes to
// Zarn_mod with type 0.
OP *Zarn_localize(OP *o, I32 lex)
{
    parser_state *const p = ZN_parser;
    /* my $x, $y = ...; probably meant a list: look past the comma */
    if (p && !(o->op_flags & OPf_PARENS) && p->bufptr && p->prev_bufptr
        && p->bufptr > p->prev_bufptr && p->bufptr[-1] == ',' && ckWARN(WARN_PARENTHESIS)) {
        // For "my $x, $y = 1;" the scan starts after the first comma, skips the blank and $y, and
        // stops at "=", so it warns. For "my $x, f();" no sigil is found and nothing is said.
        const char *s = p->bufptr;
        bool sigil = FALSE;
        // The *s test is needed because strchr also finds the terminating zero, which would carry
        // the scan past the end of the buffer.
        while (*s && strchr(", \t\n", *s))
            s++;
        while (*s && strchr("@$%*", *s) && s[1] && S_word_byte((U8)s[1])) {
            s += 2;
            sigil = TRUE;
            while (*s && S_word_byte((U8)*s))
                s++;
            while (*s && strchr(", \t\n", *s))
                s++;
        }
        if (sigil && (*s == ';' || *s == '='))
            Zarn_warner(packWARN(WARN_PARENTHESIS), "Parentheses missing around \"%s\" list",
                        lex ? (p->declarator == KEY_our     ? "our"
                               : p->declarator == KEY_state ? "state"
                                                            : "my")
                            : "local");
    }
    if (lex) {
        o = Zarn_my_attrs(o, NULL);
    } else {
        /* a refused operand ("Can't localize lexical variable") is ours to
         * free; the walk changes the tree in place, so the root stays.  No
         * scope of its own: `local $[` saves the array base until the
         * enclosing block ends. */
        S_pending_op *g;
        Newx(g, 1, S_pending_op);
        g->o = o;
        g->done = false;
        // Registered before the walk, since Zarn_mod may leave by dying and skip the lines after
        // it.
        SAVEDESTRUCTOR_X(S_free_pending_op, g);
        o = Zarn_mod(o, 0);
        g->done = true;
    }
    if (p) {
        // Reset after the warning above has read it, so that the next declaration does not inherit
        // this one's keyword.
        p->declarator = 0;
        p->declared_class = NULL;
    }
    return o;
}

// A list used as a hash subscript is joined into one key: $h{1,2} becomes $h{join($;, 1, 2)}. The
// separator goes in front because join takes it as its first argument. Any other op is returned as
// it is.
OP *Zarn_jmaybe(OP *o)
{
    if (o->op_type == OP_LIST) {
        OP *const o2 = Zarn_newSVREF(
            Zarn_newGVOP(OP_GV, 0, Zarn_gv_fetchpvn_flags(";", 1, GV_ADD | GV_NOTQUAL, SVt_PV)));
        o = Zarn_convert(OP_JOIN, 0, Zarn_prepend_elem(OP_LIST, o2, o));
    }
    return o;
}

ZN_END_EXTERN_C
