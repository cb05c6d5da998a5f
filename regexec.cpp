/* regexec.cpp: the match driver and the backtracking matcher.
 *
 * The matcher never recurses on the C stack: every choice point is one
 * record of an explicit stack kept in a chain of blocks, so the depth of
 * backtracking is bounded by memory alone.
 */
#include "re_debug.h"
#include "zarn.h"
#include "regexec.h"
#include "regexec_int.h"
#include "regcomp_study.h"
#include "re_trace.h"

extern "C" {

/* the pattern-op layer keeps it; the matcher only compares against it */
extern PMOP *ZN_curpm;

#ifndef ZARN_RE_DEBUG
// Drives a match from the exec call down to single attempts, then serves the captures it leaves
// behind. Zarn_regexec_flags fills this record with the subject's bounds and coding, narrows where
// a match could start, and calls S_regtry at each candidate. S_regtry resets the captures and runs
// the matcher. The helpers read this global instead of taking its contents as arguments, so code
// that may start another match has to bracket it with Zarn_save_re_context and
// Zarn_restore_re_state. The accessors at the end read the offsets and subject text stored in the
// pattern.
struct reg_state ZN_reg_state;
regmatch_slab *ZN_regmatch_slab;
regmatch_state *ZN_regmatch_state;
#endif /* !ZARN_RE_DEBUG */

/* ------------------------------------------------------------------ */
/* character stepping                                                  */

char *
S_reghop3(char *s, I32 off, const char *lim)
{
    // Hops as many characters as it can and stops quietly at lim, so the caller cannot tell a
    // short hop from a full one. S_reghopmaybe3 is the variant that reports it.
    if (off >= 0) {
        while (off-- && s < lim)
            s += UTF8SKIP(s);
    } else {
        while (off++ && s > lim) {
            s--;
            // A byte of 0x80 or more belongs to a multi-byte character, so the walk goes on back
            // over continuation bytes (10xxxxxx) to the lead byte. From the end of the bytes 61 C3
            // A9, one hop back passes A9 and stops at C3.
            if ((U8)*s >= 0x80) {
                while (s > lim && ((U8)*s & 0xC0) == 0x80)
                    s--;
            }
        }
    }
    return s;
}

// The strict form of S_reghop3: off is counted towards zero only for hops really made, so anything
// left over means lim came too soon and the result is NULL. Asking for 3 hops with 2 characters
// left leaves off at 1 and gives NULL.
char *
S_reghopmaybe3(char *s, I32 off, const char *lim)
{
    if (off >= 0) {
        while (off && s < lim) {
            s += UTF8SKIP(s);
            off--;
        }
    } else {
        while (off && s > lim) {
            s--;
            if ((U8)*s >= 0x80) {
                while (s > lim && ((U8)*s & 0xC0) == 0x80)
                    s--;
            }
            off++;
        }
    }
    return off ? NULL : s;
}

static char *S_last_place(regmatch_info *ri, SV *f, char *s, char *send, bool multiline,
                          U32 flags);

// Hops by characters in a UTF-8 match and by plain pointer arithmetic otherwise. The byte form
// ignores lim, so its result can lie outside the subject and callers have to compare or clamp it
// themselves. It depends on reg_match_utf8 having been set for the current match.
#define HOP3c(p, n, lim) (ZN_reg_state.reg_match_utf8 ? S_reghop3((char *)(p), (n), (lim)) \
                          : (char *)(p) + (n))

/* ------------------------------------------------------------------ */
/* substring forms                                                     */

static void
S_to_utf8_substr(regexp *prog)
{
    // Entry 0 is the text at a fixed offset, entry 1 the floating one, and entry 2 the check text,
    // which shares its pointer with one of the other two. Entry 2 is therefore not converted but
    // pointed at the same new SV, which keeps the pointer comparisons between entries working.
    for (int i = 1; i >= 0; i--) {
        struct reg_substr_datum *d = &prog->substrs->data[i];
        if (d->substr && !d->utf8_substr) {
            SV *sv = S_sub_convert(d->substr, true);
            d->utf8_substr = sv;
            if (prog->substrs->data[2].substr == d->substr)
                prog->substrs->data[2].utf8_substr = sv;
        }
    }
}

// The mirror of S_to_utf8_substr, for a byte subject. The converted value may be ZN_sv_undef; the
// scans compare against it and take it to mean that the subject cannot hold the text, so the match
// fails.
static void
S_to_byte_substr(regexp *prog)
{
    for (int i = 1; i >= 0; i--) {
        struct reg_substr_datum *d = &prog->substrs->data[i];
        if (d->utf8_substr && !d->substr) {
            SV *sv = S_sub_convert(d->utf8_substr, false);
            d->substr = sv;
            if (prog->substrs->data[2].utf8_substr == d->utf8_substr)
                prog->substrs->data[2].substr = sv;
        }
    }
}

/* entry i in the subject's coding, made now if need be */
static SV *
S_sub_in(regexp *prog, int i, bool utf8)
{
    // The converted form stays in the pattern, so a pattern used on both byte and UTF-8 subjects
    // converts each text once.
    struct reg_substr_datum *const d = &prog->substrs->data[i];
    if (utf8 && !d->utf8_substr)
        S_to_utf8_substr(prog);
    else if (!utf8 && !d->substr)
        S_to_byte_substr(prog);
    return utf8 ? d->utf8_substr : d->substr;
}

/* ------------------------------------------------------------------ */
/* folding literals against the study's lengths                        */

bool
Zarn_reg_fold_fixup(REGEXP *rx, bool subject_utf8)
{
    // Lowers the pattern's least lengths once, for good, and then tells for each subject whether
    // lengths and offsets counted in pattern characters can be off. A true result makes the caller
    // ignore the must-have texts.
    regexp *const prog = ReANY(rx);
    const U32 mx_bits = INTF_MX_FOLD_KNOWN | INTF_MX_FOLD_VARIES | INTF_MX_FOLD_SHARP_S;
    regexp *const mother = prog->mother_re ? ReANY(prog->mother_re) : NULL;
    if (!(prog->intflags & INTF_MX_FOLD_KNOWN) && mother
        && (mother->intflags & INTF_MX_FOLD_KNOWN)) {
        /* a pattern object's copy for one match: the original knows */
        prog->intflags |= mother->intflags & mx_bits;
        if (mother->intflags & INTF_MX_FOLD_VARIES) {
            prog->minlen = mother->minlen;
            prog->minlenret = mother->minlenret;
        }
    }
    // The lengths are changed in place, so the work must be done only once per pattern: a second
    // pass would turn a minlen of 9 from 3 into 1. The KNOWN bit records that it has been done.
    if (!(prog->intflags & INTF_MX_FOLD_KNOWN)) {
        prog->intflags |= INTF_MX_FOLD_KNOWN;
        const reg_program *const pr = prog->pprivate;
        const regnode *p = RXi_PROGRAM(pr) + 1;
        const regnode *const e = RXi_PROGRAM(pr) + pr->proglen;
        bool varies = false, sharp_s = false;
        // Walks the program node by node, each step as long as the node itself. The walk can stop
        // at the first sharp s, since varies is already true by then and no later node could
        // change either answer.
        while (p < e && !sharp_s) {
            const U8 op = RXN_OP(p);
            if (op >= RN_REGNODE_MAX) {
                varies = sharp_s = true;    /* not a node we can size: assume the worst */
                break;
            }
            if (op == RN_EXACTF || op == RN_EXACTFL) {
                varies = true;
                // 0xDF is sharp s in Latin-1, which folds to the two characters "ss". It gets its
                // own flag because it changes which characters a match can start with, not just
                // how long the match is.
                if (memchr(RXN_STRING(p), 0xDF, RXN_STR_LEN(p)))
                    sharp_s = true;
            } else if (op == RN_FOLDCHAR) {
                varies = true;
                if (RXN_ARG(p) == 0xDF)
                    sharp_s = true;
            } else if ((op == RN_TRIE || op == RN_TRIEC) && RXN_FLAGS(p) != RN_EXACT) {
                // A trie whose flags are not RN_EXACT compares its words folded. If the trie data
                // cannot be found, the sharp s is assumed to be there.
                varies = true;
                const reg_trie_data *const t = Zarn_reg_trie_of(pr, p);
                if (!t || t->charmap[0xDF])
                    sharp_s = true;
            }
            p += Zarn_reg_node_units(p);
        }
        if (sharp_s)
            prog->intflags |= INTF_MX_FOLD_SHARP_S;
        if (varies) {
            /* a subject character folds to at most three characters
             * (sharp s, ligatures, precomposed Greek), so a match may be
             * a third of the counted length */
            prog->intflags |= INTF_MX_FOLD_VARIES;
            // Divides by three rounding up, so 7 becomes 3, 1 stays 1 and 0 stays 0. A pattern
            // that needs at least one character never drops to needing none.
            prog->minlen = (prog->minlen + 2) / 3;
            /* the substitution writes in place when the replacement is
             * no longer than this: it must not overrun a short match */
            prog->minlenret = (prog->minlenret + 2) / 3;
        }
        if (mother && !(mother->intflags & INTF_MX_FOLD_KNOWN)) {
            /* later copies take it from the original without a walk */
            mother->intflags |= prog->intflags & mx_bits;
            // The original's own lengths are shrunk here, and only while its KNOWN bit was still
            // clear, so they too are divided once. Later copies then take over the finished values
            // at the top of this function.
            if (varies) {
                mother->minlen = (mother->minlen + 2) / 3;
                mother->minlenret = (mother->minlenret + 2) / 3;
            }
        }
    }
    /* two byte texts fold ASCII only: lengths stay exact */
    return (prog->intflags & INTF_MX_FOLD_VARIES)
        && (subject_utf8 || SvUTF8((SV *)rx));
}

/* the save stack calls its destructors with a void pointer */
static void
S_restore_pos_saved(void *prog)
{
    S_restore_pos((regexp *)prog);
}


/* ------------------------------------------------------------------ */
/* the attempt                                                         */

/* The scope code blocks run in, set up once per match: the caller's
 * stack values, temporaries and pad survive the blocks, the subject is $_
 * with a pos() that follows the matcher, and the pattern is the current
 * match. */
static void
S_eval_scope(regmatch_info *ri, regexp *prog)
{
    struct reg_state *rs = &ZN_reg_state;
    // Marks the scope as set up, so that later attempts in the same match do not build it again
    // and S_restore_pos knows there is something to undo.
    rs->reg_eval_set = 1;
    if (cxstack_ix >= 0) {
        SAVESTACK_CXPOS();
        cxstack[cxstack_ix].blk_oldsp = (I32)(ZN_stack_sp - ZN_stack_base);
    }
    SAVETMPS;
    /* a die inside a block must not leave the block's pad current */
    SAVECOMPPAD();
    rs->reg_magic = NULL;
    if (ri->subject) {
        SV *const sv = ri->subject;
        if (!GvSV(ZN_defgv))
            (void)Zarn_gv_add_by_type(ZN_defgv, SVt_NULL);
        // $_ is saved only when it is not the subject already; the save stack puts the old value
        // back when the scope is left.
        if (GvSV(ZN_defgv) != sv) {
            Zarn_save_sptr(&GvSV(ZN_defgv));
            GvSV(ZN_defgv) = sv;
        }
        MAGIC *mg = (SvTYPE(sv) >= SVt_PVMG && SvMAGIC(sv)) ? Zarn_mg_find(sv, 'g') : NULL;
        // A subject without pos() magic gets one with length -1, which stands for no position. The
        // blocks can then read a pos(), and S_restore_pos has a field to write the old value back
        // to.
        if (!mg) {
            mg = Zarn_sv_magicext(sv, NULL, 'g', &ZN_vtbl_mglob, NULL, 0);
            mg->mg_len = -1;
        }
        rs->reg_magic = mg;
        rs->reg_oldpos = mg->mg_len;
        // Registered on the save stack so that a die inside a code block also restores pos(), the
        // current match and the saved subject. On a normal end S_restore_pos is called directly
        // and clears reg_eval_set, which makes a later call return at once.
        SAVEDESTRUCTOR_X(S_restore_pos_saved, prog);
    }
    // Allocated at the first need and kept for later matches; Zarn_regexec_destruct frees it.
    if (!rs->reg_curpm)
        Newxz(rs->reg_curpm, 1, PMOP);
    rs->reg_curpm->op_pmpattern = ri->rx;
    rs->reg_oldcurpm = ZN_curpm;
    ZN_curpm = rs->reg_curpm;
    // Captures read inside a block must refer to the live subject, so subbeg is pointed at it
    // below. A copy that the pattern owns from an earlier match is set aside first, and the
    // ownership flag is cleared so that the live subject is not freed in its place.
    if (prog->extflags & RXf_COPY_DONE) {
        rs->reg_oldsaved = prog->subbeg;
        rs->reg_oldsavedlen = prog->sublen;
        prog->extflags &= ~RXf_COPY_DONE;
    } else
        rs->reg_oldsaved = NULL;
    prog->subbeg = rs->bostr;
    prog->sublen = (I32)(rs->regeol - rs->bostr);
}

// Makes one attempt at *startpos. On success it returns 1 with the whole match in offs[0]. On
// failure it returns 0 and may have moved *startpos to the matcher's cutpoint, so callers pass a
// copy of their position and go on from what comes back.
static I32
S_regtry(regmatch_info *ri, char **startpos)
{
    regexp *prog = ReANY(ri->rx);
    struct reg_state *rs = &ZN_reg_state;

    ri->cutpoint = NULL;
    if ((prog->extflags & RXf_EVAL_SEEN) && !rs->reg_eval_set) {
        RE_DEBUG_ONLY({
            RE_FLAGS_CUR;
            DEBUG_EXECUTE_r(RE_PR("  setting stack tmpbase at %ld\n",
                                  (long)(ZN_stack_sp - ZN_stack_base)));
            DEBUG_STATE_r(RE_PR("  Setting an EVAL scope, savestack=%ld\n",
                                (long)ZN_savestack_ix));
            ri->eval_ss = ZN_savestack_ix;
        });
        S_eval_scope(ri, prog);
    }
    RE_DEBUG_ONLY(rs->reg_starttry = *startpos);
    prog->offs[0].start = (I32)(*startpos - rs->bostr);
    rs->reginput = *startpos;
    rs->reglastparen = &prog->lastparen;
    rs->reglastcloseparen = &prog->lastcloseparen;
    prog->lastparen = 0;
    prog->lastcloseparen = 0;
    rs->regsize = 0;
    rs->regoffs = prog->offs;
    // The array is indexed by group number, so it needs nparens + 1 slots. It grows with room to
    // spare and is reused between attempts: 4 groups give 4 * 3 / 2 + 3 = 9 slots.
    if (rs->reg_start_tmpl <= prog->nparens) {
        rs->reg_start_tmpl = prog->nparens * 3 / 2 + 3;
        if (rs->reg_start_tmpl > 1073741823)
            Zarn_croak("%s", "panic: memory wrap");
        if (rs->reg_start_tmp)
            Renew(rs->reg_start_tmp, rs->reg_start_tmpl, char *);
        else
            Newx(rs->reg_start_tmp, rs->reg_start_tmpl, char *);
    }
    // An offset of -1 means the group is unset. Without this reset, groups set by a previous
    // attempt or match would still look set after this one.
    for (U32 i = 1; i <= prog->nparens; i++) {
        prog->offs[i].start = -1;
        prog->offs[i].end = -1;
    }
    // The mark is taken after S_eval_scope has run, so unwinding a failed attempt undoes only what
    // that attempt pushed and the block scope lasts for the whole match. After a success nothing
    // is unwound here.
    const I32 oldsave = ZN_savestack_ix;
    struct reg_program *pr = prog->pprivate;
    // The first node only carries the REG_MAGIC mark that Zarn_regexec_flags checks; matching
    // begins at the node after it.
    if (S_regmatch(ri, RXi_PROGRAM(pr) + 1)) {
        prog->offs[0].end = (I32)(rs->reginput - rs->bostr);
        return 1;
    }
    if (ri->cutpoint)
        *startpos = ri->cutpoint;
    LEAVE_SCOPE(oldsave);
    return 0;
}

/* the node kinds that can stand as the start class by themselves: the
 * class scan tests each as the matcher does (REG_ANY and SANY rule
 * nothing out) */
static bool S_node_start_class(U8 op)
{
    switch (op) {
    case RN_ALNUM: case RN_ALNUML: case RN_NALNUM: case RN_NALNUML:
    case RN_SPACE: case RN_SPACEL: case RN_NSPACE: case RN_NSPACEL:
    case RN_DIGIT: case RN_DIGITL: case RN_NDIGIT: case RN_NDIGITL:
    case RN_VERTWS: case RN_NVERTWS: case RN_HORIZWS: case RN_NHORIZWS: case RN_LNBREAK:
    case RN_BOUND: case RN_BOUNDL: case RN_NBOUND: case RN_NBOUNDL:
    case RN_ANYOF: case RN_EXACTF: case RN_EXACTFL: case RN_CANY:
        return true;
    default:
        return false;
    }
}

#ifdef ZARN_RE_DEBUG
/* the first word the trie behind start class ac reads at s, walking its
 * characters as they are (0 when none or when the words fold) */
static U32 S_ac_word(const reg_program *pr, const regnode *ac, const char *s, bool utf8)
{
    // The start class refers to its data by index, and that data in turn holds the index of the
    // trie in the same table.
    const reg_ac_data *const a = (const reg_ac_data *)pr->data->data[RXN_ARG(ac)];
    const reg_trie_data *const t = (const reg_trie_data *)pr->data->data[a->trie];
    if (ac->flags != RN_EXACT)
        return 0;
    const char *const e = ZN_reg_state.regeol;
    U32 state = t->startstate;
    for (const char *p = s; state;) {
        // The word number is tested before a character is read, so the shortest word wins: with
        // the words "a" and "ab", the walk over "abc" returns the number of "a". State 0 means no
        // transition and ends the loop.
        if (t->states[state].wordnum)
            return t->states[state].wordnum;
        if (p >= e)
            break;
        STRLEN l = 1;
        const UV c = utf8 ? S_decode(p, e, &l) : (U8)*p;
        state = ZN_TRIE_NEXT(t, state, Zarn_reg_trie_charid(t, c));
        p += l;
    }
    return 0;
}
#endif

/* ------------------------------------------------------------------ */
/* the exec operation                                                  */

/* A match of the pattern that last matched sets that match's captures
 * aside for its run, in the pattern's swap.  A die part way through
 * (a code block, a table that will not load) leaves them there: this
 * guard frees them as the die unwinds.  The pattern keeps the new,
 * partial captures, as the die left them. */
static void
S_drop_swap(void *p)
{
    REGEXP *const rx = (REGEXP *)p;
    if (!rx)
        return;                 /* disarmed: the match ended */
    regexp *const prog = ReANY(rx);
    // What is freed is the earlier match's set; prog->offs already points to the new one. The
    // reference dropped below was taken when the guard was pushed, and keeps the pattern alive
    // until the guard has run.
    Safefree(prog->swap);
    prog->swap = NULL;
    SvREFCNT_dec((SV *)rx);
}

/* The match ended: the guard goes (or is disarmed where it stands, if
 * something the match left lies above it). */
static void
S_end_swap(REGEXP *rx, regexp *prog, I32 guard_ix)
{
    prog->swap = NULL;
    // A guard record takes three slots. If it is still on top, it is removed by moving the index
    // back without running it. Otherwise its argument slot is cleared, and S_drop_swap returns
    // early when the stack unwinds to it. Either way the guard's reference is dropped here.
    if (ZN_savestack_ix == guard_ix + 3)
        ZN_savestack_ix = guard_ix;     /* what the guard would do, with nothing set aside */
    else
        ZN_savestack[guard_ix + 1].any_ptr = NULL;
    SvREFCNT_dec((SV *)rx);
}

/* One set of capture offsets kept back from a match that gave one up: a
 * //g loop or s///g would otherwise take and free one set a match. */
static paren_pair *S_spare_offs;
// How many pairs the spare set may be used for. It can be less than was allocated: a set of 8
// handed out for 3 comes back recorded as 3.
static U32 S_spare_n;

// Hands out a zeroed set of n pairs which the caller then owns. The spare slot is emptied when its
// set is used, so a match nested inside this one cannot be given the same memory.
static paren_pair *
S_offs_take(U32 n)
{
    paren_pair *p;
    if (S_spare_offs && S_spare_n >= n) {
        p = S_spare_offs;
        S_spare_offs = NULL;
        memset(p, 0, n * sizeof *p);
    } else
        Newxz(p, n, paren_pair);
    return p;
}

// Takes over p, which the caller must not use again; null is ignored. The larger set is kept: with
// a spare of 5, a returned set of 3 is freed, while one of 8 replaces the spare.
static void
S_offs_give(paren_pair *p, U32 n)
{
    if (!p)
        return;
    if (S_spare_offs && S_spare_n >= n) {
        Safefree(p);
        return;
    }
    Safefree(S_spare_offs);
    S_spare_offs = p;
    S_spare_n = n;
}

// Searches from stringarg for the leftmost place where the pattern matches; strbeg is the start of
// the whole subject and the base of the capture offsets. The cheapest way of finding candidates is
// chosen in order: line anchors, \G, a must-have text, the start class, then a plain scan. A
// branch that handles the pattern ends at got_it or phooey, which undo the temporary state, so
// code added after the swap below must leave through one of them too.
I32
Zarn_regexec_flags(REGEXP *rx, char *stringarg, char *strend, char *strbeg,
                   I32 minend, SV *sv, void *data, U32 flags)
{
    struct reg_state *rs = &ZN_reg_state;
    regexp *prog = rx ? ReANY(rx) : NULL;
    regmatch_info reginfo;
    struct paren_pair *swap = NULL;
    I32 swap_guard = -1;        /* where S_drop_swap sits, when it does */
    char *s;
    char *startpos = stringarg;
    I32 dontbother = 0;
    re_scream_pos_data scream;
    char *scream_olds;
    I32 scream_pos;
    bool have_check;
    const bool utf8 = sv && SvUTF8(sv) && !(ZN_curcop && (ZN_curcop->cop_hints & 0x8));

    if (!prog || !stringarg)
        Zarn_croak("NULL regexp parameter");
    RE_FLAGS_DECL;
    DEBUG_EXECUTE_r(S_debug_start_match(rx, utf8, startpos, strend, "Matching"));
    if (strend < stringarg)
        return 0;
    const bool multiline = (prog->extflags & RXf_PMf_MULTILINE) != 0;
    // Stored in the pattern and not only in the match state, because the capture accessors read it
    // later to decide whether the text is UTF-8.
    if (utf8)
        prog->extflags |= RXf_MATCH_UTF8;
    else
        prog->extflags &= ~RXf_MATCH_UTF8;
    rs->reg_match_utf8 = utf8;

    struct reg_program *pr = prog->pprivate;
    if (!pr || RXN_FLAGS(RXi_PROGRAM(pr)) != REG_MAGIC)
        Zarn_croak("corrupted regexp program");
    /* substring offsets count pattern characters, which folding can
     * stretch or shrink */
    const bool fold_varies = Zarn_reg_fold_fixup(rx, utf8);
    {
        // Only a negative offset of the check text matters: it lowers the length asked for, so
        // minlen 5 with offset -2 needs 3. The comparison is in bytes while minlen counts
        // characters, which cannot reject too much because a character takes at least one byte.
        I32 adj = prog->substrs && !fold_varies ? prog->substrs->data[2].min_offset : 0;
        if (adj > 0)
            adj = 0;
        if ((I32)(strend - stringarg) < prog->minlen + adj) {
            DEBUG_EXECUTE_r(RE_PR("String too short [regexec_flags]...\n"));
            return 0;
        }
    }

    rs->reg_flags = SvUTF8((SV *)rx) ? REGF_UTF8 : 0;
    rs->reg_eval_set = 0;
    rs->reg_maxiter = 0;
    reginfo.rx = rx;
    reginfo.line_start = stringarg;
    reginfo.subject = sv;
    reginfo.till = stringarg + minend;
    reginfo.ganch = strbeg;
    reginfo.cutpoint = NULL;
    RE_DEBUG_ONLY(reginfo.eval_ss = ZN_savestack_ix);
    rs->bostr = strbeg;
    rs->regeol = strend;
    s = stringarg;

    if (prog->extflags & RXf_GPOS_SEEN) {
        MAGIC *mg;
        // Where \G stands is decided in this order: the start argument when pos() is to be
        // ignored, the subject's pos() magic, an offset passed in data, and last the start of the
        // subject.
        if (flags & EXEC_IGNOREPOS) {
            reginfo.ganch = stringarg + prog->gofs;
            DEBUG_GPOS_r(RE_PR("GPOS IGNOREPOS: reginfo.ganch = startpos + %lx\n",
                               (unsigned long)prog->gofs));
        }
        else if (sv && SvTYPE(sv) >= SVt_PVMG && SvMAGIC(sv)
                 && (mg = Zarn_mg_find(sv, 'g')) && mg->mg_len >= 0) {
            reginfo.ganch = strbeg + mg->mg_len;
            DEBUG_GPOS_r(RE_PR("GPOS MAGIC: reginfo.ganch = strbeg + %ld\n", (long)mg->mg_len));
            if (prog->extflags & RXf_ANCH_GPOS) {
                // Leaving here is possible because swap, swap_guard and reg_eval_set still hold
                // their initial values, so phooey has nothing to undo.
                if (s > reginfo.ganch)
                    goto phooey;
                // gofs is how far into the match \G stands. With pos() at 5 and gofs 2 the match
                // has to start at offset 3.
                s = reginfo.ganch - prog->gofs;
                DEBUG_GPOS_r(RE_PR("GPOS ANCH_GPOS: s = ganch - %lx\n", (unsigned long)prog->gofs));
                if (s < strbeg)
                    goto phooey;
            }
        } else if (data) {
            reginfo.ganch = strbeg + (IV)data;
            DEBUG_GPOS_r(RE_PR("GPOS DATA: reginfo.ganch= strbeg + %lx\n", (unsigned long)(IV)data));
        } else {
            reginfo.ganch = strbeg;
            DEBUG_GPOS_r(RE_PR("GPOS: reginfo.ganch = strbeg\n"));
        }
    }

    // The program may still be reading this pattern's captures from its last match, and they must
    // survive if this match fails. The attempts therefore write to a fresh set: phooey puts the
    // old one back, and got_it gives it up.
    if (ZN_curpm && ZN_curpm->op_pmpattern == rx) {
        swap = prog->offs;
        if (prog->nparens + 1 > 536870911)
            Zarn_croak("%s", "panic: memory wrap");
        prog->offs = S_offs_take(prog->nparens + 1);
        /* a match of this pattern running further out has its own set
         * aside already: this one keeps its own in hand */
        if (!prog->swap) {
            prog->swap = swap;
            swap_guard = ZN_savestack_ix;
            // The guard holds a reference of its own, since a die may unwind it after the last
            // other reference to the pattern has gone.
            SvREFCNT_inc_simple_void_NN((SV *)rx);
            SAVEDESTRUCTOR_X(S_drop_swap, rx);
        }
    }

    scream_olds = NULL;
    scream_pos = -1;
    scream.scream_olds = &scream_olds;
    scream.scream_pos = &scream_pos;
    // When folding can change lengths, the recorded offsets of the check text do not hold, so the
    // precheck is left out altogether.
    have_check = prog->substrs && !fold_varies
        && (prog->substrs->data[2].substr || prog->substrs->data[2].utf8_substr);
    // A caller that has already run the precheck says so in flags. Otherwise it either moves s to
    // the first candidate or shows that there is no match.
    if (!(flags & EXEC_INTUIT_DONE) && have_check) {
        s = Zarn_re_intuit_start(rx, sv, s, strend, flags, &scream);
        RE_FLAGS_REFRESH;
        if (!s)
            goto phooey;
    }

    if (prog->extflags & (RXf_ANCH_BOL | RXf_ANCH_MBOL | RXf_ANCH_SBOL)) {
        // If the precheck moved s past startpos, the start itself has been ruled out and is not
        // tried.
        if (s == startpos && S_regtry(&reginfo, &startpos))
            goto got_it;
        if (multiline || (prog->intflags & INTF_IMPLICIT) || (prog->extflags & RXf_ANCH_MBOL)) {
            char *end;
            // A start needs minlen characters after it, and end lies one further back because the
            // loop below tests the newline in front of a start. With 10 bytes and minlen 3, end is
            // 10 - 2 - 1 = 7: the last newline tested is at 6, and the start after it at 7 just
            // fits.
            dontbother = prog->minlen ? prog->minlen - 1 : 0;
            end = HOP3c(strend, -dontbother, strbeg) - 1;
            if (have_check) {
                /* the precheck finds candidates; each still has to start a line */
                char *t = s;
                // When s equals startpos the attempt above has already failed there, so it is not
                // repeated.
                if (s != startpos && S_regtry(&reginfo, &t))
                    goto got_it;
                for (;;) {
                    if (s > end)
                        goto phooey;
                    char *ns = utf8 ? s + UTF8SKIP(s) : s + 1;
                    if (prog->extflags & (RXf_USE_INTUIT_NOML | RXf_USE_INTUIT_ML)) {
                        s = Zarn_re_intuit_start(rx, sv, ns, strend, flags, NULL);
                        if (!s)
                            goto phooey;
                    } else
                        s = ns;
                    t = s;
                    if (S_regtry(&reginfo, &t))
                        goto got_it;
                }
            }
            // The precheck may have left s exactly at a line start, so the byte before it has to
            // be looked at as well.
            if (s > startpos)
                s--;
            // Going byte by byte is right for UTF-8 too, since a newline byte never occurs inside
            // a multi-byte character.
            while (s < end) {
                if (*s++ == '\n') {
                    char *t = s;
                    if (S_regtry(&reginfo, &t))
                        goto got_it;
                }
            }
        }
        goto phooey;
    }
    if ((prog->extflags & RXf_GPOS_SEEN) && (prog->extflags & RXf_ANCH_GPOS)) {
        // Worked out again from ganch, because s was moved to this place only when the position
        // came from pos() magic.
        char *t = reginfo.ganch - prog->gofs;
        /* a \G past the end (a stale pos()) has nothing to match at */
        if (t >= strbeg && t <= strend && S_regtry(&reginfo, &t))
            goto got_it;
        goto phooey;
    }
    {
        struct reg_substrs *sb = fold_varies ? NULL : prog->substrs;
        const bool anch_sub = sb && (sb->data[0].substr || sb->data[0].utf8_substr);
        const bool float_sub = sb && (sb->data[1].substr || sb->data[1].utf8_substr);
        // Here one attempt for each run of the text's first byte is enough: when the first
        // position of a run fails, the later ones are passed over.
        if (anch_sub && (prog->intflags & INTF_SKIP)) {
            SV *const must = S_sub_in(prog, 0, utf8);
            if (must == &ZN_sv_undef || !SvCUR(must)) {
                DEBUG_EXECUTE_r(RE_PR("Not present...\n"));
                goto phooey;
            }
            const char ch = SvPVX(must)[0];
            RE_DEBUG_ONLY(bool seen = false);
            while (s < strend) {
                if (*s == ch) {
                    RE_DEBUG_ONLY(seen = true);
                    char *t = s;
                    if (S_regtry(&reginfo, &t))
                        goto got_it;
                    // The attempt set a cutpoint, so the scan goes on at exactly that place
                    // instead of passing over the run.
                    if (t != s) {
                        s = t;
                        continue;
                    }
                    s++;
                    while (s < strend && *s == ch)
                        s += utf8 ? UTF8SKIP(s) : 1;
                }
                // Steps over a byte already known to differ from ch. In "aaxa", after a failure at
                // 0 the run ends at 2, this moves on to 3, and the x is not tested again.
                s++;
            }
            DEBUG_EXECUTE_r({
                if (!seen)
                    RE_PR("Did not find anchored character...\n");
            });
            goto phooey;
        }
        // A floating text narrows the starts only if its greatest offset is smaller than what is
        // left of the subject. Otherwise every start would lie in its window, and the text is used
        // further down just to trim the end.
        if (anch_sub || (float_sub && sb->data[1].max_offset < (I32)(strend - s))) {
            if (S_must_scan(&reginfo, prog, s, strend, multiline, utf8, flags))
                goto got_it;
            goto phooey;
        }
    }
    /* no start can lie closer to the end than the least match length */
    if (prog->minlen > 0) {
        // From here on strend only limits where an attempt may start. The end of the text is
        // rs->regeol, which is why the scans below use both.
        dontbother = prog->minlen - 1;
        if (utf8)
            strend = S_reghop3(strend, -dontbother, strbeg);
        else
            strend -= dontbother;
    }
    {
        /* the start class: a copy of the characters a match can begin
         * with (whose argument may name the one node that decides), or
         * that program node itself; starts are only tried where both
         * allow */
        const regnode *const cls = pr->regstclass;
        const regnode *const pbeg = RXi_PROGRAM(pr);
        const regnode *copy = NULL, *node = NULL;
        bool bytes = !utf8, skip = false, check = false;
        regnode_charclass_class widened;
        // A class outside the program's own node range was built separately as a summary of
        // possible first characters; one inside it is a program node that can be tested directly.
        if (cls && (cls < pbeg || cls > pbeg + pr->proglen)) {
            const U8 cop = RXN_OP(cls);
            if (cop == RN_AHOCORASICK || cop == RN_AHOCORASICKC) {
                /* a leading trie: the leftmost start of any of its words */
                DEBUG_TRIE_EXECUTE_r(RE_PR(" Scanning for legal start char...\n"));
                for (;;) {
                    // The search may read up to the real end of the text, since a word can reach
                    // beyond the last allowed start; a start past strend is refused afterwards.
                    s = Zarn_reg_ac_next(pr, cls, s, rs->regeol, utf8);
                    if (!s || s > strend) {
                        DEBUG_TRIE_EXECUTE_r(RE_PR("No match.\n"));
                        break;
                    }
                    DEBUG_TRIE_EXECUTE_r(RE_PR("Matches word #%lx at position %ld. Trying full "
                                               "pattern...\n", (unsigned long)S_ac_word(pr, cls, s, utf8),
                                               (long)(s - strbeg)));
                    char *t = s;
                    if (S_regtry(&reginfo, &t))
                        goto got_it;
                    DEBUG_TRIE_EXECUTE_r(RE_PR("Pattern failed. Looking for new start point...\n"));
                    // One character past the failed start or its cutpoint. At the end of the text
                    // there is no character to measure, so the step is a single byte, which ends
                    // the loop.
                    s = t + (!utf8 || t >= rs->regeol ? 1 : UTF8SKIP(t));
                    if (s > strend)
                        break;
                }
                goto phooey;
            }
            if (cop == RN_ANYOF) {
                copy = cls;
                /* a byte pattern's sharp s begins "ss" in a UTF-8 subject:
                 * a class that can start with it must take s too */
                const U8 *const bm = (const U8 *)((const regnode_charclass *)cls)->bitmap;
                if (fold_varies && (prog->intflags & INTF_MX_FOLD_SHARP_S) && !SvUTF8((SV *)rx)
                    && (bm[0xDF >> 3] & (1 << (0xDF & 7)))) {
                    // The class belongs to the pattern and is used for other subjects too, so the
                    // extra characters go into a local copy.
                    memcpy(&widened, cls, sizeof widened);
                    widened.bitmap['s' >> 3] |= (char)(1 << ('s' & 7));
                    widened.bitmap['S' >> 3] |= (char)(1 << ('S' & 7));
                    copy = (const regnode *)&widened;
                }
                // The argument is a node index within the program, and zero means that no node was
                // named. The class may let through more than that node does, so check asks for a
                // second test by the node itself wherever the two can differ.
                if (RXN_ARG(cls) && RXN_ARG(cls) < pr->proglen) {
                    node = pbeg + RXN_ARG(cls);
                    const U8 nop = RXN_OP(node);
                    if (nop == RN_EXACTF || nop == RN_EXACTFL)
                        copy = NULL;    /* the literal's own scan tests its first character */
                    else
                        check = utf8 || !Zarn_reg_stnode_byte_exact(node);
                    /* after a failed attempt at the head of a run of the
                     * loop's character, its later positions fail as the
                     * first did */
                    skip = (prog->intflags & INTF_SKIP) != 0;
                }
            }
        } else if (cls && S_node_start_class(RXN_OP(cls))) {
            node = cls;
            const U8 nop = RXN_OP(node);
            const bool bound = nop == RN_BOUND || nop == RN_BOUNDL || nop == RN_NBOUND || nop == RN_NBOUNDL;
            /* \C starts anywhere, also inside a character */
            bytes = bytes || nop == RN_CANY;
            // A word boundary matches between characters and has no run of its own to pass over.
            skip = !bound && (prog->intflags & INTF_SKIP);
        }
        if (copy || node) {
            DEBUG_EXECUTE_r({
                SV *const prop = ZN_debug_pad[2];
                SV *const d = ZN_debug_pad[1];
                my_regprop(rx, prop, copy ? copy : node);
                Zarn_pv_pretty(d, s, (STRLEN)(strend > s ? strend - s : 0), 60, RE_C(0), RE_C(1),
                               PV_PRETTY_QUOTE | PV_PRETTY_ELLIPSES | PV_ESCAPE_RE
                                   | (utf8 ? PV_ESCAPE_UNI : 0));
                RE_PR("Matching stclass %.*s against %s (%d chars)\n", (int)SvCUR(prop), SvPVX(prop),
                      SvPVX(d), (int)(strend > s ? strend - s : 0));
            });
            for (;;) {
                if (copy) {
                    s = Zarn_re_find_byclass(copy, s, rs->regeol, utf8);
                    if (!s || s > strend) {
                        DEBUG_EXECUTE_r(RE_PR("Contradicts stclass... [regexec_flags]\n"));
                        break;
                    }
                    // Passing s as both the first and the last start turns the search into a test
                    // of this one position.
                    if (check && !Zarn_re_find_node(prog, node, s, s, utf8)) {
                        s += bytes ? 1 : UTF8SKIP(s);
                        continue;
                    }
                } else {
                    s = Zarn_re_find_node(prog, node, s, strend, utf8);
                    if (!s) {
                        DEBUG_EXECUTE_r(RE_PR("Contradicts stclass... [regexec_flags]\n"));
                        break;
                    }
                }
                char *t = s;
                if (S_regtry(&reginfo, &t))
                    goto got_it;
                // S_regrepeat counts from rs->reginput how many characters the node takes in a
                // row, and the whole run is passed over. For a pattern like \d+x on "12345y", the
                // failure at 0 gives n = 5 and the next start is at 5. If the cutpoint moved t,
                // that position is used instead.
                if (skip && t == s) {
                    rs->reginput = s;
                    const I32 n = S_regrepeat(prog, node, RXN_REG_INFTY);
                    s = !n ? s + (bytes ? 1 : UTF8SKIP(s))
                        : bytes ? s + n : S_reghop3(s, n, rs->regeol);
                } else
                    /* a failed attempt may have moved t to its cutpoint;
                     * the next one starts just after it */
                    s = t + (bytes || t >= rs->regeol ? 1 : UTF8SKIP(t));
                if (s > strend)
                    break;
            }
            goto phooey;
        }
    }
    {
        /* a floating text every match holds: no match starts after its
         * last place less its least offset */
        struct reg_substrs *const sb = fold_varies ? NULL : prog->substrs;
        // A negative least offset would put the limit to the right of the text's last place, where
        // it says nothing about starts, so those patterns are left out.
        if (sb && (sb->data[1].substr || sb->data[1].utf8_substr)
            && sb->data[1].min_offset >= 0) {
            SV *const f = S_sub_in(prog, 1, utf8);
            if (!f || f == &ZN_sv_undef) {
                DEBUG_EXECUTE_r(RE_PR("Not present...\n"));
                goto phooey;
            }
            char *const last = S_last_place(&reginfo, f, s, rs->regeol, multiline, flags);
            if (!last) {
                /* the precheck found it when it is the check text */
                DEBUG_EXECUTE_r({
                    if (have_check
                        && ((sb->data[1].substr && sb->data[2].substr == sb->data[1].substr)
                            || (sb->data[1].utf8_substr
                                && sb->data[2].utf8_substr == sb->data[1].utf8_substr)))
                        RE_PR("%sCan't trim the tail, match fails (should not happen)%s\n",
                              RE_C(4), RE_C(5));
                    else
                        RE_PR("Did not find %s substr %s%s...\n", "floating",
                              my_re_sub_quote(f, 0), SvTAIL(f) ? "$" : "");
                });
                goto phooey;
            }
            // With the last occurrence at 20 and a least offset of 4, no match can start after 16.
            // The limit is only ever lowered, since minlen may already have set a tighter one.
            char *const lim = HOP3c(last, -sb->data[1].min_offset, strbeg);
            if (lim < strend)
                strend = lim;
            if (s > strend)
                goto phooey;
        }
    }
    if (!utf8) {
        /* a program that starts with a literal can only match where its
         * first byte stands */
        const regnode *first = RXi_PROGRAM(pr) + 1;
        // Pattern bytes can be compared with subject bytes only when the pattern is not UTF-8
        // either.
        const bool lead = RXN_OP(first) == RN_EXACT && RXN_STR_LEN(first) > 0
            && !(rs->reg_flags & REGF_UTF8);
        const char ch = lead ? RXN_STRING(first)[0] : 0;
        const I32 lead_len = lead ? RXN_STR_LEN(first) : 0;
        for (;;) {
            if (lead) {
                if (*s != ch) {
                    // The length has one added because strend is itself still an allowed start.
                    s = (char *)memchr(s, ch, strend - s + 1);
                    if (!s)
                        break;
                }
                // Comparing the whole literal here saves a full attempt for each chance hit of its
                // first byte. The length test comes first so that memcmp stays within the subject.
                if (lead_len > 1 && (rs->regeol - s < lead_len
                                     || memcmp(s, RXN_STRING(first), lead_len) != 0)) {
                    if (++s > strend)
                        break;
                    continue;
                }
            }
            char *t = s;
            if (S_regtry(&reginfo, &t))
                goto got_it;
            /* a failed attempt may have moved t to its cutpoint; the next
             * one starts just after it */
            s = t + 1;
            if (s > strend)
                break;
        }
    } else {
        for (;;) {
            char *t = s;
            if (S_regtry(&reginfo, &t))
                goto got_it;
            s = t;
            // This is checked after the attempt, so the position at strend is still tried once; a
            // pattern that can match nothing may succeed right at the end of the text.
            if (s >= strend)
                break;
            s += UTF8SKIP(s);
            if (s > strend)
                break;
        }
    }
    goto phooey;

got_it:
    // Cleared before the old set is given away: a die further down would otherwise run S_drop_swap
    // on memory that has already been released.
    if (swap_guard >= 0)
        prog->swap = NULL;
    S_offs_give(swap, prog->nparens + 1);
    if (rs->reg_flags & REGF_TAINTED)
        prog->extflags |= RXf_TAINTED_SEEN;
    else
        prog->extflags &= ~RXf_TAINTED_SEEN;
    if (rs->reg_eval_set) {
        DEBUG_STATE_r(RE_PR("  Clearing an EVAL scope, savestack=%ld..%ld\n",
                            (long)reginfo.eval_ss, (long)ZN_savestack_ix));
        // Must come before the subject is stored below. It may hand an earlier owned copy back to
        // the pattern with its flag set, and that copy is then freed by the normal path.
        S_restore_pos(prog);
    }
    if (swap_guard >= 0)
        S_end_swap(rx, prog, swap_guard);
    if (RX_NAME_TABLE(rx))
        Zarn_hv_iterinit(RX_NAME_TABLE(rx));
    // Returns with new offsets but leaves the subject copy of the pattern alone, so they are read
    // against subbeg as it stands.
    if (flags & EXEC_NOT_FIRST)
        return 1;
    if (prog->extflags & RXf_COPY_DONE) {
        Safefree(prog->subbeg);
        prog->extflags &= ~RXf_COPY_DONE;
    }
    // The whole subject is copied from strbeg, not just the matched part, because offsets count
    // from there and the text before and after the match can be asked for. The length comes from
    // regeol, since strend may have been moved.
    if (flags & EXEC_COPY_SUBJECT) {
        const I32 len = (I32)(rs->regeol - strbeg);
        prog->subbeg = Zarn_savepvn(strbeg, len);
        prog->sublen = len;
        prog->extflags |= RXf_COPY_DONE;
    } else {
        // The text is only borrowed here: with RXf_COPY_DONE clear the pattern does not free it,
        // and captures are good only as long as the caller's buffer stays unchanged.
        prog->subbeg = strbeg;
        prog->sublen = (I32)(rs->regeol - strbeg);
    }
    return 1;

phooey:
    DEBUG_EXECUTE_r(RE_PR("%sMatch failed%s\n", RE_C(4), RE_C(5)));
    if (swap_guard >= 0)
        prog->swap = NULL;
    if (rs->reg_eval_set) {
        DEBUG_STATE_r(RE_PR("  Clearing an EVAL scope, savestack=%ld..%ld\n",
                            (long)reginfo.eval_ss, (long)ZN_savestack_ix));
        S_restore_pos(prog);
    }
    if (swap_guard >= 0)
        S_end_swap(rx, prog, swap_guard);
    // The attempts wrote to the fresh set, so that one is given up and the earlier match's offsets
    // return as they were.
    if (swap) {
        S_offs_give(prog->offs, prog->nparens + 1);
        prog->offs = swap;
    }
    return 0;
}

#ifndef ZARN_RE_DEBUG
// The plain entry for callers that have no flags of their own. Unless nosave is set, the subject
// is copied so that captures outlive the caller's buffer.
I32
Zarn_pregexec(REGEXP *rx, char *stringarg, char *strend, char *strbeg,
              I32 minend, SV *screamer, U32 nosave)
{
    /* through the record: a pattern may belong to another engine */
    return RX_ENGINE(rx)->exec(rx, stringarg, strend, strbeg, minend, screamer,
                               NULL, nosave ? 0 : EXEC_COPY_SUBJECT);
}
#endif /* !ZARN_RE_DEBUG */

/* The last place in [s, send] where the must-have text f can stand,
 * or null.  A tail text at the very end may lack its newline; without
 * /m it can stand nowhere else. */
static char *
S_last_place(regmatch_info *ri, SV *f, char *s, char *send, bool multiline, U32 flags)
{
    const STRLEN l = SvCUR(f);
    const char *const pv = SvPVX(f);
    if (l == 0)
        return send;
    // A tail text carries a newline at its end that the subject need not have. For "ab\n" the
    // subject "xab" matches the first two bytes of the text at its end, two back from send, while
    // "xab\n" fails that test and is found by the next one, three back.
    if (SvTAIL(f)) {
        if ((STRLEN)(send - s) >= l - 1 && memcmp(send - (l - 1), pv, l - 1) == 0)
            return send - (l - 1);
        if (!multiline)
            return (STRLEN)(send - s) >= l && memcmp(send - l, pv, l) == 0 ? send - l : NULL;
    }
    if (S_studied_ok(flags, ri->subject, ZN_reg_state.bostr, send, f, multiline))
        return S_scream_search(ri->subject, ZN_reg_state.bostr, send, s, send, f, NULL, true);
    // Zarn_rninstr looks for the rightmost occurrence. That is the one needed, since the caller
    // uses it to find the latest possible start.
    if ((STRLEN)(send - s) < l)
        return NULL;
    return Zarn_rninstr(s, send, pv, pv + l);
}

/* the must-substring scan: only starts near an occurrence of the
 * substring every match contains are tried */
I32
S_must_scan(regmatch_info *ri, regexp *prog, char *s, char *strend,
            bool multiline, bool utf8, U32 flags)
{
    struct reg_state *rs = &ZN_reg_state;
    RE_FLAGS_CUR;
    struct reg_substrs *sb = prog->substrs;
    char *strbeg = rs->bostr;
    SV *must;
    I32 back_min, back_max;
    bool tail;

    if (utf8 && !(sb->data[0].utf8_substr || sb->data[1].utf8_substr))
        S_to_utf8_substr(prog);
    else if (!utf8 && !(sb->data[0].substr || sb->data[1].substr))
        S_to_byte_substr(prog);
    // The text at a fixed offset is preferred: its least and greatest offsets are the same, so
    // each occurrence allows exactly one start. A floating text gives a range of starts for each
    // occurrence.
    if (sb->data[0].substr || sb->data[0].utf8_substr) {
        must = utf8 ? sb->data[0].utf8_substr : sb->data[0].substr;
        back_min = back_max = sb->data[0].min_offset;
    } else {
        must = utf8 ? sb->data[1].utf8_substr : sb->data[1].substr;
        back_max = sb->data[1].max_offset;
        back_min = sb->data[1].min_offset;
    }
    if (!must || must == &ZN_sv_undef) {
        DEBUG_EXECUTE_r(RE_PR("Not present...\n"));
        return 0;
    }
    tail = SvTAIL(must) != 0;
    const bool studied = S_studied_ok(flags, ri->subject, strbeg, strend, must, multiline);
    // These two carry the position of a studied search from one round of the loop to the next.
    I32 iter = -1;
    char *walked = NULL;
    // Counted in characters, because the hops below move by characters in a UTF-8 match.
    I32 mlen = utf8 ? (I32)Zarn_utf8_length((U8 *)SvPVX(must), (U8 *)SvPVX(must) + SvCUR(must))
                    : (I32)SvCUR(must);
    // The last start from which the text still fits before the end. With the end at 20, a text of
    // 3 characters and a least offset of 2, that is 15. A tail text counts one less, as its
    // newline may be absent.
    char *last = back_min < 0 ? strend
        : HOP3c(strend, -(mlen - (tail ? 1 : 0) + back_min), strbeg);
    // The last start already dealt with; at first it is the position just before s, so nothing
    // counts as tried yet.
    char *last1 = s > strbeg ? HOP3c(s, -1, strbeg) : s - 1;
    char *prev_found = NULL;
    while (s <= last) {
        // The earliest place the text can stand for a match that starts at s.
        char *from = HOP3c(s, back_min, back_min < 0 ? strbeg : strend);
        char *found = NULL;
        if (from < strbeg)
            from = strbeg;
        /* in malformed UTF-8 the hops back and forth disagree, and the
         * same occurrence would be found for ever */
        if (prev_found && from <= prev_found) {
            from = prev_found + (utf8 ? UTF8SKIP(prev_found) : 1);
            if (from > strend)
                return 0;
        }
        if (studied)
            found = S_scream_walk(ri->subject, strbeg, strend, from, strend, must, &iter, &walked);
        else
            found = S_sub_find(from, strend, must, multiline);
        if (!found) {
            DEBUG_EXECUTE_r(RE_PR("Did not find %s substr %s%s...\n",
                                  must == sb->data[0].substr || must == sb->data[0].utf8_substr
                                      ? "anchored" : "floating",
                                  my_re_sub_quote(must, 0), tail ? "$" : ""));
            return 0;
        }
        s = prev_found = found;
        // An occurrence allows starts from found - back_max to found - back_min. Found at 10 with
        // offsets 1 to 4, that is 6 to 9. If starts up to 7 have been tried, only 8 and 9 are
        // left; the next start is taken from last1 before last1 is overwritten.
        if (HOP3c(s, -back_max, strbeg) > last1) {
            last1 = HOP3c(s, -back_min, strbeg);
            s = HOP3c(s, -back_max, strbeg);
        } else {
            char *t = last1 >= strbeg ? HOP3c(last1, 1, strend) : last1 + 1;
            last1 = HOP3c(s, -back_min, strbeg);
            s = t;
        }
        while (s <= last1) {
            char *t = s;
            if (S_regtry(ri, &t))
                return 1;
            // A cutpoint may move the scan forward but never back, which would repeat failed
            // attempts.
            s = t >= s ? t : s;
            s = utf8 ? s + UTF8SKIP(s) : s + 1;
        }
    }
    return 0;
}

// Undoes the parts of S_eval_scope that the save stack does not: pos(), the current match and the
// pattern's own subject copy. It is reached from both ends of Zarn_regexec_flags and from the save
// stack, and acts only while reg_eval_set is on.
void
S_restore_pos(regexp *prog)
{
    struct reg_state *rs = &ZN_reg_state;
    if (!rs->reg_eval_set)
        return;
    // The earlier copy returns together with its ownership flag, so it will be freed with the
    // pattern's next change of subject.
    if (rs->reg_oldsaved) {
        prog->subbeg = rs->reg_oldsaved;
        prog->sublen = rs->reg_oldsavedlen;
        prog->extflags |= RXf_COPY_DONE;
    }
    if (rs->reg_magic)
        rs->reg_magic->mg_len = rs->reg_oldpos;
    rs->reg_eval_set = 0;
    ZN_curpm = rs->reg_oldcurpm;
}

#ifndef ZARN_RE_DEBUG
void
Zarn_regexec_destruct(void)
{
    struct reg_state *rs = &ZN_reg_state;
    regmatch_slab *s = ZN_regmatch_slab;
    // The global may point into the middle of the chain, so the walk goes back to the first block
    // before freeing forwards.
    while (s && s->prev)
        s = s->prev;
    while (s) {
        regmatch_slab *n = s->next;
        Safefree(s);
        s = n;
    }
    // The pointers and sizes are cleared together, so a later match would allocate afresh instead
    // of using freed memory.
    ZN_regmatch_slab = NULL;
    ZN_regmatch_state = NULL;
    Safefree(rs->reg_start_tmp);
    rs->reg_start_tmp = NULL;
    rs->reg_start_tmpl = 0;
    Safefree(rs->reg_poscache);
    rs->reg_poscache = NULL;
    rs->reg_poscache_size = 0;
    Safefree(rs->reg_curpm);
    rs->reg_curpm = NULL;
}
#endif /* !ZARN_RE_DEBUG */


/* ------------------------------------------------------------------ */
/* numbered capture variables ($1.., $&, prematch and postmatch)       */


/* the warnings layer reports the variable; absent, the warning is dropped */
void Zarn_report_uninit(const SV *uninit_sv);

/* where the text of a capture lies, or false when it is unset */
static bool
S_capture_span(const regexp *rx, I32 paren, I32 *beg, I32 *len)
{
    if (!rx->subbeg || !rx->offs)
        return FALSE;
    // The number -2 asks for the text before the match, -1 for the text after it, 0 for the whole
    // match and higher numbers for groups. In "hello world" with a match from 3 to 5, -2 gives 3
    // bytes from 0 and -1 gives 6 bytes from 5.
    if (paren == -2) {
        if (rx->offs[0].start == -1)
            return FALSE;
        *beg = 0;
        *len = rx->offs[0].start;
    } else if (paren == -1) {
        if (rx->offs[0].end == -1)
            return FALSE;
        *beg = rx->offs[0].end;
        *len = rx->sublen - rx->offs[0].end;
    } else if (paren >= 0 && (U32)paren <= rx->nparens
               && rx->offs[paren].start != -1 && rx->offs[paren].end != -1) {
        *beg = rx->offs[paren].start;
        *len = rx->offs[paren].end - rx->offs[paren].start;
    } else
        return FALSE;
    // A group whose end lies before its start counts as unset, so callers never see a negative
    // length.
    return *len >= 0;
}

void
Zarn_reg_numbered_buff_fetch(REGEXP *r, I32 paren, SV *sv)
{
    const regexp *rx = ReANY(r);
    I32 beg, len;
    if (!sv)
        return;
    if (!S_capture_span(rx, paren, &beg, &len)) {
        Zarn_sv_setsv(sv, &ZN_sv_undef);
        return;
    }
    const char *s = rx->subbeg + beg;
    // Tainting is switched off during the copy so that the taint state of the running statement
    // does not reach the value. The code at the end sets it from the match instead.
    const bool was_tainted = ZN_tainted;
    ZN_tainted = FALSE;
    Zarn_sv_setpvn(sv, s, (STRLEN)len);
    ZN_tainted = was_tainted;
    // A pattern with \C can end a capture in the middle of a character, so the bytes are checked
    // before the value is marked as UTF-8. Other patterns need no such check.
    if (rx->extflags & RXf_CANY_SEEN) {
        if ((rx->extflags & RXf_MATCH_UTF8)
            && (len == 0 || Zarn_is_utf8_string((const U8 *)s, (STRLEN)len)))
            SvUTF8_on(sv);
        else
            SvUTF8_off(sv);
    } else if (rx->extflags & RXf_MATCH_UTF8)
        SvUTF8_on(sv);
    else
        SvUTF8_off(sv);
    if (ZN_tainting) {
        if (rx->extflags & RXf_TAINTED_SEEN)
            Zarn_sv_taint(sv);
        else
            Zarn_sv_untaint(sv);
    }
}

// Capture variables are read-only, so a store croaks whatever the value is. The exception is while
// a variable is being localized, when the store is silently ignored.
void
Zarn_reg_numbered_buff_store(REGEXP *rx, I32 paren, SV const *value)
{
    (void)rx;
    (void)paren;
    (void)value;
    if (!ZN_localizing)
        Zarn_croak("Modification of a read-only value attempted");
}

// Offsets are in bytes but the length is reported in characters for a UTF-8 match, so a capture
// holding one two-byte character gives 1. Text that is not valid UTF-8 is reported by its byte
// length.
I32
Zarn_reg_numbered_buff_length(REGEXP *r, const SV *sv, I32 paren)
{
    const regexp *rx = ReANY(r);
    I32 len;
    if (paren == -2) {
        len = rx->offs[0].start == -1 ? 0 : rx->offs[0].start;
        if (len > 0 && (rx->extflags & RXf_MATCH_UTF8) && rx->subbeg) {
            const U8 *s = (const U8 *)rx->subbeg;
            if (Zarn_is_utf8_string(s, len))
                len = (I32)Zarn_utf8_length(s, s + len);
        }
        return len;
    }
    I32 beg = 0;
    if (paren == -1) {
        if (rx->offs[0].end == -1)
            return 0;
        beg = rx->offs[0].end;
        len = rx->sublen - beg;
    } else if (paren >= 0 && (U32)paren <= rx->nparens
               && rx->offs[paren].start != -1 && rx->offs[paren].end != -1) {
        beg = rx->offs[paren].start;
        len = rx->offs[paren].end - beg;
    } else {
        // Only an unset or unknown group warns; the texts before and after the match just give 0
        // when there was no match.
        if (ckWARN(WARN_UNINITIALIZED))
            Zarn_report_uninit(sv);
        return 0;
    }
    if (len > 0 && (rx->extflags & RXf_MATCH_UTF8) && rx->subbeg) {
        const U8 *s = (const U8 *)rx->subbeg + beg;
        if (Zarn_is_utf8_string(s, len))
            len = (I32)Zarn_utf8_length(s, s + len);
    }
    return len;
}


/* ------------------------------------------------------------------ */
/* saving the match state around code that may match other patterns   */

#ifndef ZARN_RE_DEBUG
#define RE_STATE_WORDS ((sizeof(struct reg_state) + sizeof(ANY) - 1) / sizeof(ANY))

/* The layout pushed here is the one the restore below reads. */
void
Zarn_save_re_context(void)
{
    struct reg_state *rs = &ZN_reg_state;
    // Room is needed for the saved state and for one more slot, the type tag.
    while (ZN_savestack_ix + (I32)RE_STATE_WORDS + 1 > ZN_savestack_max)
        Zarn_savestack_grow();
    // The tag is pushed after the data, so on scope exit it is met first and selects
    // Zarn_restore_re_state.
    memcpy(&ZN_savestack[ZN_savestack_ix], rs, sizeof(*rs));
    ZN_savestack_ix += (I32)RE_STATE_WORDS;
    SSPUSHINT(SAVEt_RE_STATE);
    /* the inner match allocates arrays of its own */
    rs->reg_start_tmpl = 0;
    rs->reg_start_tmp = NULL;
    rs->reg_oldsaved = NULL;
    rs->reg_oldsavedlen = 0;
    rs->reg_poscache_size = 0;
    rs->reg_maxiter = 0;
    rs->reg_leftiter = 0;
    rs->reg_poscache = NULL;
}

/* scope exit: the saved copy comes back and the inner arrays go */
void
Zarn_restore_re_state(void)
{
    struct reg_state *rs = &ZN_reg_state;
    // The inner match's arrays must be freed before the copy, which overwrites the only pointers
    // to them with the outer match's own.
    Safefree(rs->reg_start_tmp);
    Safefree(rs->reg_poscache);
    // Only the state's words are taken off here, so the index must already stand below the tag
    // when this is called.
    ZN_savestack_ix -= (I32)RE_STATE_WORDS;
    memcpy(rs, &ZN_savestack[ZN_savestack_ix], sizeof(*rs));
}
#endif /* !ZARN_RE_DEBUG */


/* ------------------------------------------------------------------ */
/* named captures: %+ (first set group of a name) and %- (all groups)  */

static bool
S_group_set(const regexp *r, I32 n, U32 bound)
{
    // The bound is the caller's choice: fetching a value allows every group of the pattern, while
    // listing names stops at the last group the match recorded.
    return n >= 0 && (U32)n <= bound && r->offs
        && r->offs[n].start != -1 && r->offs[n].end != -1;
}

SV *
Zarn_reg_named_buff_fetch(REGEXP *rx, SV *namesv, U32 flags)
{
    regexp *r = ReANY(rx);
    HV *nt = RX_NAME_TABLE(rx);
    if (!nt || !namesv)
        return NULL;
    HE *he = Zarn_hv_fetch_ent(nt, namesv, 0, 0);
    if (!he)
        return NULL;
    SV *dat = HeVAL(he);
    // A name's entry keeps its group numbers as an I32 array in the string buffer and their count
    // in the integer value, since one name may belong to several groups.
    const I32 *nums = (const I32 *)SvPVX(dat);
    const I32 cnt = (I32)SvIVX(dat);
    // With NBUFF_ALL every group of the name gives an element, unset ones as an empty value.
    // Without it the first set group is returned. For (?<x>a)|(?<x>b) on "b", that is an array of
    // two, the first undefined, against plain "b". The caller owns the result.
    AV *ret = (flags & NBUFF_ALL) ? Zarn_newAV() : NULL;
    for (I32 i = 0; i < cnt; i++) {
        SV *v;
        if (S_group_set(r, nums[i], r->nparens)) {
            v = Zarn_newSVpvn("", 0);
            // Goes through the engine's table, so an engine with its own fetch is respected.
            r->engine->numbered_buff_FETCH(rx, nums[i], v);
            if (!ret)
                return v;
        } else {
            if (!ret)
                continue;
            v = Zarn_newSV(0);
        }
        Zarn_av_push(ret, v);
    }
    return ret ? Zarn_newRV_noinc((SV *)ret) : NULL;
}

bool
Zarn_reg_named_buff_exists(REGEXP *rx, SV *key, U32 flags)
{
    HV *nt = RX_NAME_TABLE(rx);
    if (!nt)
        return FALSE;
    if (flags & NBUFF_ALL)
        return Zarn_hv_exists_ent(nt, key, 0);
    // Whether a name counts as present is decided by fetching its value, since the name being in
    // the table does not mean that one of its groups was set. The fetched value is owned here and
    // dropped again.
    SV *sv = ReANY(rx)->engine->named_buff(rx, key, NULL, flags | NBUFF_FETCH);
    if (!sv)
        return FALSE;
    SvREFCNT_dec(sv);
    return TRUE;
}

/* whether a name qualifies for the %+ view: one of its groups is set */
static bool
S_name_qualifies(const regexp *r, SV *dat, U32 flags)
{
    if (flags & NBUFF_ALL)
        return TRUE;
    const I32 *nums = (const I32 *)SvPVX(dat);
    for (I32 i = 0; i < (I32)SvIVX(dat); i++)
        if (S_group_set(r, nums[i], r->lastparen))
            return TRUE;
    return FALSE;
}

SV *
Zarn_reg_named_buff_nextkey(REGEXP *rx, U32 flags)
{
    HV *nt = RX_NAME_TABLE(rx);
    if (!nt)
        return NULL;
    HE *he;
    // The position is kept in the name table's own iterator, so a pattern supports one walk at a
    // time and the previous key is not needed. Names with no set group are passed over.
    while ((he = Zarn_hv_iternext_flags(nt, 0))) {
        if (S_name_qualifies(ReANY(rx), HeVAL(he), flags))
            return Zarn_newSVhek(HeKEY_hek(he));
    }
    return NULL;
}

SV *
Zarn_reg_named_buff_firstkey(REGEXP *rx, U32 flags)
{
    HV *nt = RX_NAME_TABLE(rx);
    if (!nt)
        return NULL;
    Zarn_hv_iterinit(nt);
    // FIRSTKEY has to be removed from the flags: Zarn_reg_named_buff_iter tests it first and would
    // come straight back here.
    return ReANY(rx)->engine->named_buff_iter(rx, NULL,
                                              (flags & ~NBUFF_FIRSTKEY) | NBUFF_NEXTKEY);
}

// Gives a reference to a new array of the qualifying names, which is empty when the pattern has
// none. It resets the table's iterator, so a walk in progress loses its place.
SV *
Zarn_reg_named_buff_all(REGEXP *rx, U32 flags)
{
    HV *nt = RX_NAME_TABLE(rx);
    AV *av = Zarn_newAV();
    if (nt) {
        HE *he;
        Zarn_hv_iterinit(nt);
        while ((he = Zarn_hv_iternext_flags(nt, 0)))
            if (S_name_qualifies(ReANY(rx), HeVAL(he), flags))
                Zarn_av_push(av, Zarn_newSVhek(HeKEY_hek(he)));
    }
    return Zarn_newRV_noinc((SV *)av);
}

SV *
Zarn_reg_named_buff_scalar(REGEXP *rx, U32 flags)
{
    HV *nt = RX_NAME_TABLE(rx);
    if (!nt)
        return &ZN_sv_undef;
    if (flags & (NBUFF_ALL | NBUFF_REGNAMES_COUNT))
        return Zarn_newSViv((IV)HvKEYS(nt));
    // Counts only names with a set group, by building their list and taking its size. The size is
    // read before the reference is dropped, because that frees the array.
    if (flags & NBUFF_ONE) {
        SV *ref = ReANY(rx)->engine->named_buff(rx, NULL, NULL, flags | NBUFF_REGNAMES);
        AV *av = (AV *)SvRV(ref);
        const IV n = AvFILLp(av) + 1;
        SvREFCNT_dec(ref);
        return Zarn_newSViv(n);
    }
    Zarn_croak("panic: Unknown flags %d in named_buff_scalar", (int)flags);
}

SV *
Zarn_reg_named_buff(REGEXP *rx, SV *const key, SV *const value, const U32 flags)
{
    (void)value;
    // The order of these tests matters. The exists and scalar functions call back in with their
    // own flag still set and FETCH or REGNAMES added, and those are tested ahead of EXISTS and
    // SCALAR so that the calls do not go round in circles.
    if (flags & NBUFF_FETCH)
        return Zarn_reg_named_buff_fetch(rx, key, flags);
    if (flags & (NBUFF_STORE | NBUFF_DELETE | NBUFF_CLEAR))
        Zarn_croak("Modification of a read-only value attempted");
    if (flags & NBUFF_EXISTS)
        return Zarn_reg_named_buff_exists(rx, key, flags) ? &ZN_sv_yes : &ZN_sv_no;
    if (flags & NBUFF_REGNAMES)
        return Zarn_reg_named_buff_all(rx, flags);
    if (flags & (NBUFF_SCALAR | NBUFF_REGNAMES_COUNT))
        return Zarn_reg_named_buff_scalar(rx, flags);
    Zarn_croak("panic: Unknown flags %d in named_buff", (int)flags);
}

SV *
Zarn_reg_named_buff_iter(REGEXP *rx, const SV *const lastkey, const U32 flags)
{
    (void)lastkey;
    if (flags & NBUFF_FIRSTKEY)
        return Zarn_reg_named_buff_firstkey(rx, flags);
    if (flags & NBUFF_NEXTKEY)
        return Zarn_reg_named_buff_nextkey(rx, flags);
    Zarn_croak("panic: Unknown flags %d in named_buff_iter", (int)flags);
}

SV *
Zarn_reg_qr_package(REGEXP *rx)
{
    (void)rx;
    return Zarn_newSVpvn("Regexp", 6);
}

} /* extern "C" */
