/* dump_op.cpp: op-tree dumps in execution order with sequence numbers,
 * pattern-op details, dumps of whole packages, and the tracing run loop.
 */
#include "zarn.h"
#include "op_int.h"
#include "dump.h"
#include "cx.h"

#include <stdio.h>
#include <string.h>

// Prints op trees to a ZarnIO handle and steps through ops at run time with optional tracing. A
// dump first follows op_next and the side branches to give ops numbers, then prints the tree
// parent first through op_first and op_sibling, so each node can name its successor by number. The
// numbers sit in one table keyed by op address, which all dumps share and none resets. The package
// walk finds subs and formats in a stash and sends their root ops through the same dump. The run
// loop keeps the current op in ZN_op and consults ZN_debug before each op for watching, tracing
// and profiling.
ZN_START_EXTERN_C

extern U32 ZN_debug;
extern volatile I32 ZN_sig_pending;
void Zarn_despatch_signals(void);

#ifndef PTR2UL
#  define PTR2UL(p) ((unsigned long)(size_t)(p))
#endif

void Zarn_op_dump(const OP *o);

// Maps an op's address, written as decimal text, to its number. It stays NULL until the first op
// is numbered, and S_get_seq treats NULL as an empty table.
static HV *ZN_op_sequence = NULL;
// Last number handed out. It keeps rising across dumps, so an op numbered in one dump shows the
// same number in the next.
static UV ZN_op_seq = 0;
// Location of the pointer being watched, or NULL when no watch is set. ZN_watchok holds the
// pointer value seen there when Zarn_watch was called.
void *ZN_watchaddr = NULL;
void *ZN_watchok = NULL;
// One execution counter per op type, MAXO in all, allocated by S_debprof on first use. NULL means
// nothing has been profiled.
U32 *ZN_profiledata = NULL;

/* ---- sequence numbers ---- */

static UV S_get_seq(const OP *o)
{
    // Zero stands for "no number" for a NULL op, an empty table and an unknown op alike, so
    // callers need no separate test.
    if (!o || !ZN_op_sequence)
        return 0;
    // The largest 64-bit address takes 20 decimal digits plus the terminator, so 24 bytes hold any
    // key. S_set_seq must format its key in exactly the same way or lookups will miss.
    char key[24];
    const int len = snprintf(key, sizeof key, "%lu", (unsigned long)PTR2UL(o));
    SV **const svp = Zarn_hv_fetch(ZN_op_sequence, key, len, FALSE);
    return svp ? SvUV(*svp) : 0;
}

static void S_set_seq(const OP *o)
{
    // Creates the table on first use. The counter is raised before it is stored, so the first op
    // gets 1 and 0 stays free to mean "none".
    if (!ZN_op_sequence)
        ZN_op_sequence = Zarn_newHV();
    char key[24];
    const int len = snprintf(key, sizeof key, "%lu", (unsigned long)PTR2UL(o));
    (void)Zarn_hv_store(ZN_op_sequence, key, len, Zarn_newSVuv(++ZN_op_seq), 0);
}

static void S_sequence(const OP *o);

static void S_sequence_tail(const OP *o)
{
    // Steps over null ops at the head of a branch. If the walk began on one, it would count as the
    // previous op, and a scalar, lineseq or scope op right after it would be skipped instead of
    // numbered.
    while (o && o->op_type == OP_NULL)
        o = o->op_next;
    S_sequence(o);
}

static void S_sequence(const OP *o)
{
    // Stays NULL until one op of this walk has been handled. The cases below use it to tell the
    // head of a chain from its middle.
    const OP *oldop = NULL;
    // Stopping at an op that already has a number ends the walk on chains that loop back, and
    // keeps existing numbers stable. For example, a root with no op_next gets 1 and its walk ends;
    // the first kid's own walk then numbers the rest until it runs back into the root.
    for (; o && !S_get_seq(o); o = o->op_next) {
        switch (o->op_type) {
        case OP_STUB:
            // A stub in list context is handled like a null op and gets no number; in any other
            // context it is numbered.
            if ((o->op_flags & OPf_WANT) != OPf_WANT_LIST) {
                S_set_seq(o);
                break;
            }
            goto do_null;
        case OP_NULL:
        do_null:
            // This continue belongs to the for loop, so it moves to op_next without updating
            // oldop. Null ops get no number on either path.
            if (oldop && o->op_next)
                continue;
            break;
        case OP_SCALAR:
        case OP_LINESEQ:
        case OP_SCOPE:
            // In mid-chain these ops are passed over, but they are numbered at the head or the end
            // of a chain. One passed over here can still get a number later, when Zarn_do_op_dump
            // reaches it and starts a new walk from it.
            if (oldop && o->op_next)
                continue;
            S_set_seq(o);
            break;
        case OP_GREPWHILE: case OP_MAPWHILE: case OP_RANGE: case OP_AND: case OP_OR:
        case OP_DOR: case OP_COND_EXPR: case OP_ANDASSIGN: case OP_ORASSIGN:
        case OP_DORASSIGN:
            // The op must be numbered before its branch is followed. A branch that leads back here
            // then finds the number and stops; otherwise the two functions would call each other
            // without end.
            S_set_seq(o);
            S_sequence_tail(cLOGOPx(o)->op_other);
            break;
        case OP_ENTERITER:
        case OP_ENTERLOOP:
            S_set_seq(o);
            // The three exits of a loop are walked before the loop goes on to op_next, so code
            // reached through them gets lower numbers than unnumbered code after this op.
            S_sequence_tail(cLOOPx(o)->op_redoop);
            S_sequence_tail(cLOOPx(o)->op_nextop);
            S_sequence_tail(cLOOPx(o)->op_lastop);
            break;
        case OP_SUBST:
            S_set_seq(o);
            // The replacement code of a substitution hangs off op_pmreplstart and is not
            // necessarily on the op_next chain, so it is walked separately.
            S_sequence_tail(cPMOPx(o)->op_pmreplstart);
            break;
        case OP_MATCH:
        case OP_QR:
        case OP_HELEM:
            break;
        default:
            S_set_seq(o);
            break;
        }
        oldop = o;
    }
}

IV Zarn_op_sequence_num(const OP *o)
{
    return (IV)S_get_seq(o);
}

/* ---- flag words ---- */

static void S_word(SV *tmp, const char *w)
{
    // Each word brings its own leading comma, and the printing code skips the first character:
    // ",KIDS,PARENS" is shown as "KIDS,PARENS".
    Zarn_sv_catpvn(tmp, ",", 1);
    Zarn_sv_catpvn(tmp, w, strlen(w));
}

static bool S_is_ftst(const OP *o)
{
    // Recognises file tests by their shared check function, so the op types need not be listed.
    return ZN_check[o->op_type] == Zarn_ck_ftst;
}

static void S_private_words(SV *tmp, const OP *o)
{
    const U8 p = o->op_private;
    const U16 t = o->op_type;
    // The same private bit means different things for different ops, so the first matching branch
    // decides. Ops with this ZN_opargs bit are taken here and never reach the type tests below.
    if (ZN_opargs[t] & 0x100) {
        if (p & 0x10) S_word(tmp, "TARGET_MY");
    } else if (t == OP_LEAVESUB || t == OP_LEAVE || t == OP_LEAVESUBLV || t == OP_LEAVEWRITE) {
        if (p & 0x40) S_word(tmp, "REFCOUNTED");
    } else if (t == OP_AASSIGN) {
        if (p & 0x40) S_word(tmp, "COMMON");
    } else if (t == OP_SASSIGN) {
        if (p & 0x40) S_word(tmp, "BACKWARDS");
    } else if (t == OP_TRANS) {
        if (p & 0x8) S_word(tmp, "SQUASH");
        if (p & 0x80) S_word(tmp, "DELETE");
        if (p & 0x20) S_word(tmp, "COMPLEMENT");
        if (p & 0x4) S_word(tmp, "IDENTICAL");
        if (p & 0x40) S_word(tmp, "GROWS");
    } else if (t == OP_REPEAT) {
        if (p & 0x40) S_word(tmp, "DOLIST");
    } else if (t == OP_ENTERSUB) {
        if (p & 0x8) S_word(tmp, "AMPER");
        if (p & 0x10) S_word(tmp, "DB");
        if (p & 0x20) S_word(tmp, "HASTARG");
        if (p & 0x80) S_word(tmp, "NOPAREN");
        if (p & 0x4) S_word(tmp, "INARGS");
        if (p & 0x40) S_word(tmp, "NOMOD");
        if (p & 0x2) S_word(tmp, "STRICT_REFS");
        if (p & 0x10) S_word(tmp, "OUR_INTRO");
    } else if (t == OP_RV2SV || t == OP_GVSV || t == OP_RV2AV || t == OP_RV2HV
               || t == OP_RV2GV || t == OP_AELEM || t == OP_HELEM) {
        // These two bits form one field, not two flags: both set means SV, not AV plus HV. For an
        // OP_RV2AV with private 0x28, the field is 0x20 and gives AV, then bit 0x8 adds
        // MAYBE_LVSUB.
        switch (p & 0x60) {
        case 0x60: S_word(tmp, "SV"); break;
        case 0x20: S_word(tmp, "AV"); break;
        case 0x40: S_word(tmp, "HV"); break;
        default: break;
        }
        if (p & 0x8) S_word(tmp, "MAYBE_LVSUB");
        // Bit 0x10 reads as LVAL_DEFER on element ops and as OUR_INTRO on the others.
        if (t == OP_AELEM || t == OP_HELEM) {
            if (p & 0x10) S_word(tmp, "LVAL_DEFER");
        } else {
            if (p & 0x2) S_word(tmp, "STRICT_REFS");
            if (p & 0x10) S_word(tmp, "OUR_INTRO");
        }
    } else if (t == OP_CONST) {
        if (p & 0x40) S_word(tmp, "BARE");
        if (p & 0x8) S_word(tmp, "STRICT");
        if (p & 0x20) S_word(tmp, "ARYBASE");
        if (p & 0x80) S_word(tmp, "WARNING");
        if (p & 0x10) S_word(tmp, "ENTERED");
    } else if (t == OP_FLIP || t == OP_FLOP) {
        if (p & 0x40) S_word(tmp, "LINENUM");
    } else if (t == OP_RV2CV) {
        if (p & 0x80) S_word(tmp, "INTRO");
    } else if (t == OP_GV) {
        if (p & 0x20) S_word(tmp, "EARLY_CV");
    } else if (t == OP_LIST) {
        if (p & 0x40) S_word(tmp, "GUESSED");
    } else if (t == OP_DELETE) {
        if (p & 0x40) S_word(tmp, "SLICE");
    } else if (t == OP_EXISTS) {
        if (p & 0x40) S_word(tmp, "EXISTS_SUB");
    } else if (t == OP_SORT) {
        if (p & 0x1) S_word(tmp, "NUMERIC");
        if (p & 0x2) S_word(tmp, "INTEGER");
        if (p & 0x4) S_word(tmp, "REVERSE");
    } else if (t == OP_OPEN || t == OP_BACKTICK) {
        if (p & 0x10) S_word(tmp, "IN_RAW");
        if (p & 0x20) S_word(tmp, "IN_CRLF");
        if (p & 0x40) S_word(tmp, "OUT_RAW");
        if (p & 0x80) S_word(tmp, "OUT_CRLF");
    } else if (t == OP_EXIT) {
        if (p & 0x80) S_word(tmp, "EXIT_VMSISH");
        if (p & 0x40) S_word(tmp, "HUSH_VMSISH");
    } else if (t == OP_DIE) {
        if (p & 0x40) S_word(tmp, "HUSH_VMSISH");
    } else if (S_is_ftst(o)) {
        if ((p & 0x2) && t >= OP_FTRREAD && t <= OP_FTEEXEC) S_word(tmp, "FT_ACCESS");
        if (p & 0x4) S_word(tmp, "FT_STACKED");
    }
    // Tested outside the chain, so it can add a word after any branch. Bit 0x80 counts as INTRO
    // only when OPf_MOD is also set.
    if ((o->op_flags & OPf_MOD) && (p & 0x80))
        S_word(tmp, "INTRO");
}

static const char *S_name(const OP *o)
{
    // Custom ops all share one type, so the name table cannot tell them apart and the name is
    // looked up from the op itself.
    return o->op_type == OP_CUSTOM ? Zarn_custom_op_name(o) : ZN_op_name[o->op_type];
}

static void S_cop_lines(I32 level, ZarnIO *file, const COP *cop)
{
    // A zero line number, a missing or unnamed stash and a missing label each drop their line from
    // the output.
    if (CopLINE(cop))
        Zarn_dump_indent(level, file, "LINE = %lu\n", (unsigned long)CopLINE(cop));
    if (CopSTASH(cop) && HvNAME_get(CopSTASH(cop)))
        Zarn_dump_indent(level, file, "PACKAGE = \"%s\"\n", HvNAME_get(CopSTASH(cop)));
    const char *const label = CopHINTHASH(cop)
        ? Zarn_fetch_cop_label(CopHINTHASH(cop), NULL, NULL) : NULL;
    if (label)
        Zarn_dump_indent(level, file, "LABEL = \"%s\"\n", label);
}

static void S_next_number(ZarnIO *file, const OP *o)
{
    // Finishes a line the caller has begun, such as "NEXT ===> ". A target without a number prints
    // as 0, while a NULL target prints as DONE.
    if (o)
        ZarnIO_printf(file, "%lu\n", (unsigned long)S_get_seq(o));
    else
        ZarnIO_printf(file, "DONE\n");
}

void Zarn_do_pmop_dump(I32 level, ZarnIO *file, const PMOP *pm)
{
    if (!pm) {
        Zarn_dump_indent(level, file, "{}\n");
        return;
    }
    Zarn_dump_indent(level, file, "{\n");
    level++;
    REGEXP *const rx = pm->op_pmpattern;
    if (rx) {
        // The delimiter shows the match-once flag: pattern abc prints as ?abc? with PMf_ONCE and
        // as /abc/ without it. The precision argument limits the text to the pattern's stored
        // length.
        const char ch = (pm->op_pmflags & PMf_ONCE) ? '?' : '/';
        Zarn_dump_indent(level, file, "PMf_PRE %c%.*s%c%s\n", ch, (int)RX_PRELEN(rx),
                         RX_PRECOMP(rx), ch, (pm->op_private & 0x40) ? " (RUNTIME)" : "");
    } else {
        Zarn_dump_indent(level, file, "PMf_PRE (RUNTIME)\n");
    }
    // For OP_PUSHRE the field is not followed as an op tree.
    if (pm->op_type != OP_PUSHRE && pm->op_pmreplroot) {
        Zarn_dump_indent(level, file, "PMf_REPL = ");
        Zarn_op_dump(pm->op_pmreplroot);
    }
    // substrs must be tested before the check substring is read through it.
    const bool checkstr = rx && ReANY(rx)->substrs && RX_check_substr(ReANY(rx));
    if (pm->op_pmflags || checkstr) {
        SV *const desc = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
        const U32 f = pm->op_pmflags;
        if (f & PMf_ONCE) Zarn_sv_catpvn(desc, ",ONCE", 5);
        if (f & PMf_USED) Zarn_sv_catpvn(desc, ":USED", 5);
        if (rx) {
            const U32 ef = RX_EXTFLAGS(rx);
            if (ef & 0x8000000) Zarn_sv_catpvn(desc, ",TAINTED", 8);
            if (checkstr) {
                // SCANFIRST is printed when this bit is clear, unlike the other words here, which
                // are printed when their bit is set.
                if (!(ef & 0x20000)) Zarn_sv_catpvn(desc, ",SCANFIRST", 10);
                if (ef & 0x40000) Zarn_sv_catpvn(desc, ",ALL", 4);
            }
            if (ef & 0x20000000) Zarn_sv_catpvn(desc, ",SKIPWHITE", 10);
        }
        if (f & PMf_CONST) Zarn_sv_catpvn(desc, ",CONST", 6);
        if (f & PMf_KEEP) Zarn_sv_catpvn(desc, ",KEEP", 5);
        if (f & PMf_GLOBAL) Zarn_sv_catpvn(desc, ",GLOBAL", 7);
        if (f & PMf_CONTINUE) Zarn_sv_catpvn(desc, ",CONTINUE", 9);
        if (f & PMf_RETAINT) Zarn_sv_catpvn(desc, ",RETAINT", 8);
        if (f & PMf_EVAL) Zarn_sv_catpvn(desc, ",EVAL", 5);
        // The description can be empty, for instance when only checkstr led here and no word
        // applied. Skipping a leading comma would then step past the terminator, so an empty
        // string is printed instead.
        Zarn_dump_indent(level, file, "PMFLAGS = (%s)\n", SvCUR(desc) ? SvPVX(desc) + 1 : "");
    }
    Zarn_dump_indent(level - 1, file, "}\n");
}

void Zarn_pmop_dump(const PMOP *pm)
{
    Zarn_do_pmop_dump(0, Zarn_ZarnIO_stderr(), pm);
}

void Zarn_do_op_dump(I32 level, ZarnIO *file, const OP *o)
{
    if (!o)
        return;
    // Runs at every node, not just the root, because a kid may not be reachable through op_next
    // from its parent. It must come before printing, which needs the numbers of this op and its
    // successor.
    S_sequence(o);
    Zarn_dump_indent(level, file, "{\n");
    level++;
    const UV seq = S_get_seq(o);
    if (seq)
        ZarnIO_printf(file, "%-4lu", (unsigned long)seq);
    else
        ZarnIO_printf(file, "    ");
    // The number column has already used four characters, so the padding is four short of the
    // normal indent. With an indent of 4 at level 2, four columns of number and four of padding
    // make the usual eight.
    ZarnIO_printf(file, "%*sTYPE = %s  ===> ", (int)(ZN_dumpindent * level - 4), "", S_name(o));
    // The successor's number appears in parentheses when this op has none of its own, which marks
    // an op outside the numbered sequence.
    if (o->op_next)
        ZarnIO_printf(file, seq ? "%lu\n" : "(%lu)\n", (unsigned long)S_get_seq(o->op_next));
    else
        ZarnIO_printf(file, "DONE\n");

    if (o->op_targ) {
        // A null op keeps its former type in op_targ, so the value is shown as an op name instead
        // of a pad target. A nulled nextstate still has its line, package and label fields, which
        // are printed too.
        if (o->op_type == OP_NULL) {
            Zarn_dump_indent(level, file, "  (was %s)\n", ZN_op_name[o->op_targ]);
            if (o->op_targ == OP_NEXTSTATE)
                S_cop_lines(level, file, (const COP *)o);
        } else {
            Zarn_dump_indent(level, file, "TARG = %ld\n", (long)o->op_targ);
        }
    }
    if (o->op_flags || o->op_latefree || o->op_latefreed || o->op_attached) {
        SV *const tmp = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
        // Every path of this switch adds a word, even when no context is set, so the text below
        // always has a leading comma to skip.
        switch (o->op_flags & OPf_WANT) {
        case 1: Zarn_sv_catpvn(tmp, ",VOID", 5); break;
        case 2: Zarn_sv_catpvn(tmp, ",SCALAR", 7); break;
        case 3: Zarn_sv_catpvn(tmp, ",LIST", 5); break;
        default: Zarn_sv_catpvn(tmp, ",UNKNOWN", 8); break;
        }
        if (o->op_flags & 0x04) S_word(tmp, "KIDS");
        if (o->op_flags & 0x08) S_word(tmp, "PARENS");
        if (o->op_flags & 0x40) S_word(tmp, "STACKED");
        if (o->op_flags & 0x10) S_word(tmp, "REF");
        if (o->op_flags & 0x20) S_word(tmp, "MOD");
        if (o->op_flags & 0x80) S_word(tmp, "SPECIAL");
        if (o->op_latefree) S_word(tmp, "LATEFREE");
        if (o->op_latefreed) S_word(tmp, "LATEFREED");
        if (o->op_attached) S_word(tmp, "ATTACHED");
        Zarn_dump_indent(level, file, "FLAGS = (%s)\n", SvPVX(tmp) + 1);
    }
    if (o->op_private) {
        SV *const tmp = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
        S_private_words(tmp, o);
        // Private bits may be set that have no word for this op type; the line is then left out.
        if (SvCUR(tmp))
            Zarn_dump_indent(level, file, "PRIVATE = (%s)\n", SvPVX(tmp) + 1);
    }

    switch (o->op_type) {
    case OP_GVSV:
    case OP_GV:
    case OP_AELEMFAST:
        // With OPf_SPECIAL set, the op is not asked for a GV and no GV line is printed.
        if (!(o->op_flags & OPf_SPECIAL)) {
            GV *const gv = cGVOPx_gv(o);
            if (gv) {
                SV *const tmp = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
                Zarn_gv_fullname4(tmp, gv, NULL, TRUE);
                Zarn_dump_indent(level, file, "GV = %s\n", SvPV_nolen_const(tmp));
            } else {
                Zarn_dump_indent(level, file, "GV = NULL\n");
            }
        }
        break;
    case OP_CONST:
    case OP_METHOD_NAMED:
    case OP_HINTSEVAL:
        Zarn_dump_indent(level, file, "SV = %s\n", Zarn_sv_peek(cSVOPx_sv(o)));
        break;
    case OP_NEXTSTATE:
    case OP_DBSTATE:
        S_cop_lines(level, file, (const COP *)o);
        break;
    case OP_ENTERLOOP:
        Zarn_dump_indent(level, file, "REDO ===> ");
        S_next_number(file, cLOOPx(o)->op_redoop);
        Zarn_dump_indent(level, file, "NEXT ===> ");
        S_next_number(file, cLOOPx(o)->op_nextop);
        Zarn_dump_indent(level, file, "LAST ===> ");
        S_next_number(file, cLOOPx(o)->op_lastop);
        break;
    case OP_GREPWHILE: case OP_MAPWHILE: case OP_RANGE: case OP_AND: case OP_OR:
    case OP_COND_EXPR:
        Zarn_dump_indent(level, file, "OTHER ===> ");
        S_next_number(file, cLOGOPx(o)->op_other);
        break;
    case OP_PUSHRE: case OP_MATCH: case OP_QR: case OP_SUBST:
        Zarn_do_pmop_dump(level, file, cPMOPx(o));
        break;
    case OP_LEAVESUB: case OP_LEAVESUBLV: case OP_LEAVE: case OP_SCOPE: case OP_LEAVEWRITE:
    case OP_LEAVEEVAL:
        // With this bit set, op_targ holds a reference count instead of a pad target. The general
        // code above has already printed the same non-zero value as TARG, so a count of 1 shows as
        // both TARG = 1 and REFCNT = 1.
        if (o->op_private & 0x40)
            Zarn_dump_indent(level, file, "REFCNT = %lu\n", (unsigned long)o->op_targ);
        break;
    default:
        break;
    }
    // OPf_KIDS must be checked before op_first is read, since ops without kids need not have that
    // field.
    if (o->op_flags & OPf_KIDS) {
        for (const OP *kid = cUNOPx(o)->op_first; kid; kid = kid->op_sibling)
            Zarn_do_op_dump(level, file, kid);
    }
    Zarn_dump_indent(level - 1, file, "}\n");
}

void Zarn_op_dump(const OP *o)
{
    Zarn_do_op_dump(0, Zarn_ZarnIO_stderr(), o);
}

/* ---- whole programs ---- */

void Zarn_dump_sub_zarn(const GV *gv, bool justzarn)
{
    CV *const cv = GvCV(gv);
    // With justzarn set, only subs that have an op tree are listed. Otherwise an xsub is shown by
    // its function address and integer argument, and a sub without a body as <undef>.
    if (justzarn && (!cv || CvISXSUB(cv) || !CvROOT(cv)))
        return;
    SV *const sv = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    Zarn_gv_fullname4(sv, gv, NULL, TRUE);
    Zarn_dump_indent(0, Zarn_ZarnIO_stderr(), "\nSUB %s = ", SvPV_nolen_const(sv));
    if (cv && CvISXSUB(cv))
        ZarnIO_printf(Zarn_ZarnIO_stderr(), "(xsub 0x%lx %d)\n", (unsigned long)PTR2UL(CvXSUB(cv)),
                      (int)CvXSUBANY(cv).any_i32);
    else if (cv && CvROOT(cv))
        Zarn_op_dump(CvROOT(cv));
    else
        ZarnIO_printf(Zarn_ZarnIO_stderr(), "<undef>\n");
}

void Zarn_dump_sub(const GV *gv)
{
    Zarn_dump_sub_zarn(gv, FALSE);
}

void Zarn_dump_form(const GV *gv)
{
    SV *const sv = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    Zarn_gv_fullname4(sv, gv, NULL, TRUE);
    Zarn_dump_indent(0, Zarn_ZarnIO_stderr(), "\nFORMAT %s = ", SvPV_nolen_const(sv));
    CV *const form = GvFORM(gv);
    if (form && CvROOT(form))
        Zarn_op_dump(CvROOT(form));
    else
        ZarnIO_printf(Zarn_ZarnIO_stderr(), "<undef>\n");
}

void Zarn_dump_packsubs_zarn(const HV *stash, bool justzarn)
{
    // A stash that has never allocated its buckets has nothing to walk.
    if (!HvARRAY(stash))
        return;
    // HvMAX is the highest bucket index, not the bucket count, hence the <=.
    for (I32 i = 0; i <= (I32)HvMAX(stash); i++) {
        for (const HE *entry = HvARRAY(stash)[i]; entry; entry = HeNEXT(entry)) {
            const GV *const gv = (const GV *)HeVAL(entry);
            // A stash slot may hold something other than a full glob, so the type is checked
            // before any glob field is read.
            if (SvTYPE(gv) != SVt_PVGV || !GvGP(gv))
                continue;
            if (GvCVu(gv))
                Zarn_dump_sub_zarn(gv, justzarn);
            if (GvFORM(gv))
                Zarn_dump_form(gv);
            const HEK *const hek = HeKEY_hek(entry);
            // A key ending in a colon, such as "Foo::", names a nested package. The length test
            // keeps an empty key from being read at index -1.
            if (HEK_LEN(hek) > 0 && HEK_KEY(hek)[HEK_LEN(hek) - 1] == ':') {
                const HV *const hv = GvHV(gv);
                // The root stash can be reached from an entry inside itself; without this test the
                // recursion would never end.
                if (hv && hv != ZN_defstash)
                    Zarn_dump_packsubs_zarn(hv, justzarn);
            }
        }
    }
}

void Zarn_dump_packsubs(const HV *stash)
{
    Zarn_dump_packsubs_zarn(stash, FALSE);
}

void Zarn_dump_all_zarn(bool justzarn)
{
    Zarn_ZarnIO_setlinebuf(Zarn_ZarnIO_stderr());
    // The main program is dumped first, if there is one, followed by the subs and formats of every
    // package reached from the root stash.
    if (ZN_main_root)
        Zarn_op_dump(ZN_main_root);
    Zarn_dump_packsubs_zarn(ZN_defstash, justzarn);
}

void Zarn_dump_all(void)
{
    Zarn_dump_all_zarn(FALSE);
}

void Zarn_dump_eval(void)
{
    // With no eval root this prints nothing, because Zarn_do_op_dump returns at once on NULL.
    Zarn_op_dump(ZN_eval_root);
}

/* ---- tracing ---- */

void Zarn_deb(const char *pat, ...)
{
    (void)pat;
}

void Zarn_vdeb(const char *pat, va_list *args)
{
    (void)pat; (void)args;
}

I32 Zarn_debstackptrs(void)
{
    return 0;
}

void Zarn_deb_stack_all(void)
{
}

static bool S_in_debugger(void)
{
    // True while the current statement belongs to the debugger's package, so that tracing skips
    // the debugger's own ops. Debug bit 0x80000 turns this off and lets them be traced.
    return ZN_curcop && ZN_debstash && CopSTASH(ZN_curcop) == ZN_debstash
        && !(ZN_debug & 0x80000);
}

I32 Zarn_debstack(void)
{
    if (S_in_debugger())
        return 0;
    ZarnIO_printf(Zarn_ZarnIO_stderr(), "    =>  ");
    return 0;
}

/* the sub whose pad is in use at a frame index */
static CV *S_deb_curcv(I32 ix)
{
    // Searches outward from the given frame. Loop and plain block frames have no pad of their own,
    // so they are passed over until a sub, format or eval decides.
    for (; ix >= 0; ix--) {
        const CONTEXT *const cx = &cxstack[ix];
        if (CxTYPE(cx) == CXt_SUB || CxTYPE(cx) == CXt_FORMAT)
            return cx->blk_sub.cv;
        // A try block runs on the pad of the code around it, so the search goes on past it; only
        // other evals end it here.
        if (CxTYPE(cx) == CXt_EVAL && !CxTRYBLOCK(cx))
            return ZN_compcv;
        if (ix == 0 && ZN_curstackinfo->si_type == ZARNSI_MAIN)
            return ZN_main_cv;
    }
    // Reached when the search starts below frame 0 or runs out of frames. Outside the main stack
    // there is no fallback, and Zarn_debop then prints the pad index instead of a name.
    return ZN_curstackinfo->si_type == ZARNSI_MAIN ? ZN_main_cv : NULL;
}

I32 Zarn_debop(const OP *o)
{
    if (S_in_debugger())
        return 0;
    ZarnIO *const err = Zarn_ZarnIO_stderr();
    ZarnIO_printf(err, "%s", S_name(o));
    switch (o->op_type) {
    case OP_CONST:
    case OP_HINTSEVAL:
        ZarnIO_printf(err, "(%s)", Zarn_sv_peek(cSVOPx_sv(o)));
        break;
    case OP_GVSV:
    case OP_GV: {
        GV *const gv = cGVOPx_gv(o);
        if (gv) {
            SV *const sv = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
            Zarn_gv_fullname4(sv, gv, NULL, TRUE);
            ZarnIO_printf(err, "(%s)", SvPV_nolen_const(sv));
        } else {
            ZarnIO_printf(err, "(NULL)");
        }
        break;
    }
    case OP_PADSV:
    case OP_PADAV:
    case OP_PADHV: {
        CV *const cv = S_deb_curcv(cxstack_ix);
        SV *name = NULL;
        if (cv && CvPADLIST(cv)) {
            AV *const names = PadlistNAMES(CvPADLIST(cv));
            // op_targ indexes the list of pad names. If no string name is found, the variable is
            // shown by number, so target 7 prints as [7].
            if (names && o->op_targ <= (PADOFFSET)AvFILLp(names)) {
                SV *const n = AvARRAY(names)[o->op_targ];
                if (n && SvPOK(n))
                    name = n;
            }
        }
        if (name)
            ZarnIO_printf(err, "(%s)", SvPVX_const(name));
        else
            ZarnIO_printf(err, "[%lu]", (unsigned long)o->op_targ);
        break;
    }
    default:
        break;
    }
    ZarnIO_printf(err, "\n");
    return 0;
}

void Zarn_watch(char **addr)
{
    ZN_watchaddr = (void *)addr;
    // Reads through addr at once, so it must point to a valid pointer. The pointer value is
    // recorded, not the text behind it, so a change made to the string in place goes unnoticed.
    ZN_watchok = (void *)*addr;
    ZarnIO_printf(Zarn_ZarnIO_stderr(), "WATCHING, %lx is currently %lx\n",
                  (unsigned long)PTR2UL(addr), (unsigned long)PTR2UL(*addr));
}

static void S_debprof(const OP *o)
{
    if (S_in_debugger())
        return;
    // The counters are allocated zeroed on the first profiled op, so runs without profiling pay
    // nothing for them.
    if (!ZN_profiledata)
        ZN_profiledata = (U32 *)Zarn_safesyscalloc(MAXO, sizeof(U32));
    ++ZN_profiledata[o->op_type];
}

void Zarn_debprofdump(void)
{
    if (!ZN_profiledata)
        return;
    for (unsigned i = 0; i < MAXO; i++) {
        // Op types that never ran are left out. Printing does not clear the counters, so a later
        // dump includes the earlier counts.
        if (ZN_profiledata[i])
            ZarnIO_printf(Zarn_ZarnIO_stderr(), "%5lu %s\n", (unsigned long)ZN_profiledata[i],
                          ZN_op_name[i]);
    }
}

int Zarn_runops_debug(void)
{
    if (!ZN_op) {
        Zarn_ck_warner_d(packWARN(WARN_DEBUGGING), "NULL OP IN RUN");
        return 0;
    }
    do {
        // Pending signals are handled between ops, never in the middle of one.
        if (ZN_sig_pending)
            Zarn_despatch_signals();
        // The flags are read again for every op, so a change made by running code takes effect at
        // the next op. With no flag set, the watch is not checked either.
        if (ZN_debug) {
            // ZN_watchok is not updated after a change, so the warning repeats before each op
            // until the old value returns or a new watch is set.
            if (ZN_watchaddr && *(void **)ZN_watchaddr != ZN_watchok)
                ZarnIO_printf(Zarn_ZarnIO_stderr(), "WARNING: %lx changed from %lx to %lx\n",
                              (unsigned long)PTR2UL(ZN_watchaddr),
                              (unsigned long)PTR2UL(ZN_watchok),
                              (unsigned long)PTR2UL(*(void **)ZN_watchaddr));
            if (ZN_debug & 0x2) {
                if (ZN_debug & 0x100000) {
                    ZarnIO_printf(Zarn_ZarnIO_stderr(), "\n");
                    Zarn_deb_stack_all();
                } else {
                    (void)Zarn_debstack();
                }
            }
            // Traced before the op runs, so if an op fails, its name is the last one printed.
            if (ZN_debug & 0x8)
                (void)Zarn_debop(ZN_op);
            if (ZN_debug & 0x40)
                S_debprof(ZN_op);
        }
    } while ((ZN_op = ZN_op->op_ppaddr()));
    ZN_tainted = FALSE;
    return 0;
}

ZN_END_EXTERN_C
