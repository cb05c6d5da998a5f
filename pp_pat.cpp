/* pp_pat.cpp: the pattern ops: matching, qr objects, run-time patterns,
 * pos and study, substitution with its continuation, and split.
 */
#include "zarn.h"
#include "op_int.h"
#include "cx.h"
#include "regexec.h"

#include <ctype.h>
#include <string.h>

// Runs the pattern operators of the interpreter: it matches, substitutes and splits strings
// through the engine bound to each compiled pattern, and keeps search positions and study tables.
// Pattern text is compiled by Zarn_pp_regcomp into the pattern op, from which the match,
// substitution and split ops then read it. Offsets of the last match live in the pattern itself,
// so code that may run another match in between, such as replacement code, has to save and restore
// them. The position of a global match is kept as magic on the target, as a byte offset with -1
// for none. ZN_curpm records the last successful pattern, which an empty pattern in a match or
// substitution reuses.
ZN_START_EXTERN_C

bool Zarn_is_utf8_space(const U8 *p);
extern I32 ZN_amagic_generation;
extern SV *ZN_encoding;

/* embedded-code groups a run-time pattern may hold: 0 unless the pattern
 * came whole from one qr object */
I32 ZN_reginterp_cnt;

/* the study tables */
SV *ZN_lastscream = NULL;
// Indexed by byte value: the lowest position of that byte in the studied string, or -1 when it
// does not occur. ZN_screamnext is indexed by position and leads from one place of a byte to the
// next.
I32 *ZN_screamfirst = NULL;
I32 *ZN_screamnext = NULL;
// The number of entries ZN_screamnext has room for. The value -1 means that neither table has been
// allocated yet, which Zarn_pp_study uses to choose between a first allocation and growth.
I32 ZN_maxscream = -1;
/* how often each byte stands in the studied string: a search walks the
 * places of one byte, which only pays when that byte is rare there */
I32 ZN_screamcount[256];
/* the buffer and length the tables were built from */
static const char *S_scream_pv;
static STRLEN S_scream_len;

// Bits of the flags word handed to the engine. They are combined in r_flags, and a substitution
// with replacement code carries them from one call to the next in its context frame, where they
// are stored as a U8, so a new bit must fit in eight.
#define EXEC_COPY_SUBJECT 0x01
#define EXEC_INTUIT_DONE  0x02
#define EXEC_STUDIED      0x04
#define EXEC_IGNOREPOS    0x08
#define EXEC_NOT_FIRST    0x10

// While this hint bit is on for the current statement, S_DO_UTF8 is false even for a value marked
// UTF-8, so the ops treat its text as plain bytes. Testing SvUTF8 alone gives a different answer
// there.
#define S_IN_BYTES (ZN_curcop && (CopHINTS_get(ZN_curcop) & 0x8))
#define S_DO_UTF8(sv) (SvUTF8(sv) && !S_IN_BYTES)

/* The same bytes mean other characters when a pattern text with bytes
 * above 127 changes between its byte and its UTF-8 form: such a text is
 * compiled again.  An ASCII text means the same either way. */
static bool S_utf8_meaning_differs(REGEXP *old, SV *pat, const char *t, STRLEN len)
{
    // With both sides in the same form, equal bytes stand for equal characters. The caller has
    // already compared the bytes, so only a change of form needs the scan below.
    if ((S_DO_UTF8(pat) ? 1 : 0) == (SvUTF8((SV *)old) ? 1 : 0))
        return FALSE;
    for (STRLEN i = 0; i < len; i++)
        if ((U8)t[i] & 0x80)
            return TRUE;
    return FALSE;
}

// Expands to an lvalue: Zarn_pp_regcomp and Zarn_pp_substcont assign through it, and they have to
// drop the count on the old pattern themselves.
#define S_RX(pm) ((pm)->op_pmpattern)

/* Whether the study tables still describe sv.  Changes clear the studied
 * mark through the pos() magic's set hook or by resetting the value's
 * flags; a value whose buffer or length moved since, one read through get
 * magic, or one now in UTF-8 is not trusted even with the mark: a stale
 * table would hide real matches. */
static bool S_studied(SV *sv)
{
    return sv == ZN_lastscream && SvSCREAM(sv) && !SvGMAGICAL(sv) && !SvUTF8(sv)
        && SvPVX_const(sv) == S_scream_pv && SvCUR(sv) == S_scream_len;
}

// Asks the engine's precheck for the first place a match could start. Null means that no match is
// possible, which lets callers fail without running the full matcher; a non-null result is only a
// candidate unless the pattern has RXf_CHECK_ALL.
static char *S_exec_intuit(REGEXP *rx, SV *sv, char *strpos, char *strend, U32 flags)
{
    return RX_ENGINE(rx)->intuit(rx, sv, strpos, strend, flags, NULL);
}

// Runs the full matcher from s, with strbeg as the true start of the string. On success the
// offsets in RX_OFFS count from strbeg, not from s, so callers add them to the base pointer.
// minend is the least distance past s at which the match may end; passing 1 after an empty match
// stops the same empty match from being found again.
static I32 S_exec(REGEXP *rx, char *s, char *strend, char *strbeg, I32 minend, SV *sv,
                  void *data, U32 flags)
{
    return RX_ENGINE(rx)->exec(rx, s, strend, strbeg, minend, sv, data, flags);
}

/* the string a pattern op works on */
static SV *S_target(SV ***spp)
{
    SV **sp = *spp;
    SV *targ;
    // The target comes from the stack, from a lexical's pad slot, or from the default variable, in
    // that order of choice. Only the first pops anything, so the caller's sp is updated through
    // spp.
    if (ZN_op->op_flags & OPf_STACKED) {
        targ = POPs;
    } else if (ZN_op->op_private & OPpTARGET_MY) {
        targ = ZN_curpad[ZN_op->op_targ];
    } else {
        targ = GvSVn(ZN_defgv);
        // Nothing was popped for the default variable, yet the op still pushes a result, and
        // Zarn_pp_subst does so with PUSHs, which does not check for room.
        EXTEND(sp, 1);
    }
    *spp = sp;
    return targ;
}

// Finds the magic that holds pos(), or null. The type is tested first because smaller value bodies
// have no magic field to read.
static MAGIC *S_mglob(SV *sv)
{
    return SvTYPE(sv) >= SVt_PVMG && SvMAGIC(sv) ? Zarn_mg_find(sv, ZARN_MAGIC_regex_global)
                                                 : NULL;
}

// Finds or creates the pos() magic. A new entry starts at -1, since 0 is a real position, the
// start of the string.
static MAGIC *S_mglob_add(SV *sv)
{
    MAGIC *mg = S_mglob(sv);
    if (!mg) {
        if (SvTYPE(sv) < SVt_PVMG)
            Zarn_sv_upgrade(sv, SVt_PVMG);
        mg = Zarn_sv_magicext(sv, NULL, ZARN_MAGIC_regex_global, &ZN_vtbl_mglob, NULL, 0);
        mg->mg_len = -1;
    }
    return mg;
}

// Records whether the subject is read as UTF-8, both in the pattern and in the engine's global
// state. The two must agree, so this is called again whenever rx is swapped for the last
// successful pattern.
static void S_set_match_utf8(REGEXP *rx, bool utf8)
{
    if (utf8)
        RX_EXTFLAGS(rx) |= RXf_MATCH_UTF8;
    else
        RX_EXTFLAGS(rx) &= ~RXf_MATCH_UTF8;
    ZN_reg_state.reg_match_utf8 = utf8;
}

/* ---- match ---- */

OP *Zarn_pp_match(void)
{
    dSP;
    // dynpm stays the op being run, while pm may switch to ZN_curpm for an empty pattern.
    // Modifiers that belong to this op, such as global, once and continue, are therefore read from
    // dynpm.
    PMOP *const dynpm = cPMOP;
    PMOP *pm = dynpm;
    REGEXP *rx = S_RX(pm);
    const I32 oldsave = ZN_savestack_ix;
    const I32 gimme = GIMME;
    const bool global = (dynpm->op_pmflags & PMf_GLOBAL) != 0;
    U32 r_flags = EXEC_INTUIT_DONE;
    I32 minmatch = 0;
    bool had_zerolen = FALSE;
    bool rxtainted;
    char *gpos = NULL;
    STRLEN len;
    int update_minmatch = 1;

    SV *const TARG = S_target(&sp);
    PUTBACK;
    if (!rx)
        Zarn_die("panic: pp_match");
    // When the pattern has a mother_re, a target with get magic is read without running that magic
    // again: Zarn_pp_regcomp has its own call of Zarn_mg_get on the match target when it takes the
    // pattern from a compiled object.
    const char *const truebase_c = (ReANY(rx)->mother_re && SvGMAGICAL(TARG))
        ? SvPV_nomg_const(TARG, len) : SvPV_const(TARG, len);
    char *truebase = (char *)truebase_c;
    char *t = truebase;
    if (!t)
        Zarn_die("panic: pp_match");
    char *const strend = t + len;
    // Taint is noted in rxtainted and the global flag cleared, so that a failed match leaves
    // ZN_tainted off and only the success paths below turn it on again.
    rxtainted = (RX_EXTFLAGS(rx) & RXf_TAINTED)
                || (ZN_tainted && (pm->op_pmflags & PMf_RETAINT));
    ZN_tainted = FALSE;
    S_set_match_utf8(rx, S_DO_UTF8(TARG));

    // A match-once pattern that has already succeeded fails at once. Going to failure_nopos leaves
    // pos() as it was.
    if (pm->op_pmflags & PMf_USED)
        goto failure_nopos;

    // An empty pattern stands for the last one that matched. The UTF-8 mark has to be set on that
    // pattern too, since it may last have run on a string of the other form.
    if (!RX_PRELEN(rx) && ZN_curpm) {
        pm = ZN_curpm;
        rx = S_RX(pm);
        S_set_match_utf8(rx, S_DO_UTF8(TARG));
    }
    if (RX_MINLEN(rx) > (I32)len)
        goto failure_nopos;

    if (global) {
        // Group 0 of the offsets doubles as the carrier of the search position: a start of -1
        // tells the code at play_it_again that there is none, and otherwise the end gives the
        // place to go on from.
        RX_OFFS(rx)[0].start = -1;
        MAGIC *const mg = S_mglob(TARG);
        if (mg && mg->mg_len >= 0) {
            if (!(RX_EXTFLAGS(rx) & RXf_GPOS_SEEN)) {
                RX_OFFS(rx)[0].end = RX_OFFS(rx)[0].start = mg->mg_len;
            } else if (RX_EXTFLAGS(rx) & RXf_ANCH_GPOS) {
                r_flags |= EXEC_IGNOREPOS;
                RX_OFFS(rx)[0].end = RX_OFFS(rx)[0].start = mg->mg_len;
            } else if (RX_EXTFLAGS(rx) & RXf_GPOS_FLOAT) {
                gpos = t + mg->mg_len;
            } else {
                RX_OFFS(rx)[0].end = RX_OFFS(rx)[0].start = mg->mg_len;
            }
            // Bit 0x1 says that the last match was empty, so the next one must end at least one
            // past it. Clearing update_minmatch keeps this value through the first pass; the
            // post-increment below then makes later passes take it from had_zerolen.
            minmatch = (mg->mg_flags & 0x1) ? (I32)ReANY(rx)->gofs + 1 : 0;
            update_minmatch = FALSE;
        }
    }
    // Captured text is reached through offsets into the subject, so a copy is asked for when that
    // text may be read after the target has changed or gone: groups in a single match, a temporary
    // target, match variables in use, or code in the pattern.
    if ((!global && RX_NPARENS(rx)) || SvTEMP(TARG) || ZN_sawampersand
        || (RX_EXTFLAGS(rx) & (RXf_EVAL_SEEN | RXf_PMf_KEEPCOPY)))
        r_flags |= EXEC_COPY_SUBJECT;
    if (S_studied(TARG))
        r_flags |= EXEC_STUDIED;

// Each further match of a global pattern in list context comes back here, with the offsets of the
// previous match still in RX_OFFS.
play_it_again:
    if (global && RX_OFFS(rx)[0].start != -1) {
        // The search resumes at the previous end less gofs: with an end of 5 and a gofs of 2 it
        // starts at 3. It gives up if that lies before the string or if less than the pattern's
        // minimum length is left.
        t = truebase + RX_OFFS(rx)[0].end - ReANY(rx)->gofs;
        if (t < truebase || (strend - t) < RX_MINLEN(rx))
            goto nope;
        if (update_minmatch++)
            minmatch = had_zerolen;
    }
    // RXf_MATCH_UTF8 was set from the target, so this test passes for every byte target, and for a
    // UTF-8 target only if the pattern is UTF-8 as well. Otherwise the precheck is skipped and the
    // engine decides alone.
    if ((RX_EXTFLAGS(rx) & (RXf_USE_INTUIT_NOML | RXf_USE_INTUIT_ML))
        && S_DO_UTF8(TARG) == ((RX_EXTFLAGS(rx) & RXf_MATCH_UTF8) != 0 && SvUTF8(rx))) {
        ZN_reg_state.bostr = truebase;
        char *const s = S_exec_intuit(rx, TARG, t, strend, r_flags);
        if (!s)
            goto nope;
        if ((RX_EXTFLAGS(rx) & RXf_CHECK_ALL) && !ZN_sawampersand
            && !(RX_EXTFLAGS(rx) & RXf_PMf_KEEPCOPY)
            && ((RX_EXTFLAGS(rx) & RXf_NOSCAN)
                || !((RX_EXTFLAGS(rx) & RXf_INTUIT_TAIL) && (r_flags & EXEC_STUDIED)))
            && !SvROK(TARG)) {
            /* the precheck decided the whole match */
            if (rxtainted)
                RX_EXTFLAGS(rx) |= RXf_TAINTED_SEEN;
            if (RX_EXTFLAGS(rx) & RXf_TAINTED_SEEN)
                ZN_tainted = TRUE;
            ZN_curpm = pm;
            if (dynpm->op_pmflags & PMf_ONCE)
                dynpm->op_pmflags |= PMf_USED;
            // A copy owned by the pattern must be freed before subbeg is pointed elsewhere.
            // RXf_COPY_DONE is the ownership mark: with it off, subbeg only borrows the target's
            // buffer and must not be freed.
            if (RX_EXTFLAGS(rx) & RXf_COPY_DONE) {
                Zarn_safesysfree(ReANY(rx)->subbeg);
                RX_EXTFLAGS(rx) &= ~RXf_COPY_DONE;
            }
            ReANY(rx)->subbeg = NULL;
            if (global) {
                ReANY(rx)->subbeg = truebase;
                RX_OFFS(rx)[0].start = (I32)(s - truebase);
                // For UTF-8 the match length is a count of characters, so the end is found by
                // hopping: one two-byte character at offset 4 ends at 6, not 5.
                if (RX_EXTFLAGS(rx) & RXf_MATCH_UTF8) {
                    char *const e = (char *)Zarn_utf8_hop((U8 *)s, RX_MINLENRET(rx));
                    RX_OFFS(rx)[0].end = (I32)(e - truebase);
                } else {
                    RX_OFFS(rx)[0].end = (I32)(s - truebase) + RX_MINLENRET(rx);
                }
                ReANY(rx)->sublen = (I32)(strend - truebase);
                goto gotcha;
            }
            if (ZN_sawampersand || (RX_EXTFLAGS(rx) & RXf_PMf_KEEPCOPY)) {
                ReANY(rx)->sublen = (I32)(strend - t);
                ReANY(rx)->subbeg = Zarn_savepvn(t, ReANY(rx)->sublen);
                RX_EXTFLAGS(rx) |= RXf_COPY_DONE;
                RX_OFFS(rx)[0].start = (I32)(s - t);
            } else {
                ReANY(rx)->subbeg = truebase;
                ReANY(rx)->sublen = (I32)(strend - truebase);
                RX_OFFS(rx)[0].start = (I32)(s - truebase);
            }
            RX_OFFS(rx)[0].end = RX_OFFS(rx)[0].start + RX_MINLENRET(rx);
            RX_NPARENS(rx) = ReANY(rx)->lastparen = ReANY(rx)->lastcloseparen = 0;
            LEAVE_SCOPE(oldsave);
            SPAGAIN;
            XPUSHs(&ZN_sv_yes);
            RETURN;
        }
        /* no match starts before the candidate: starting the engine at the
         * search start would try there and run the precheck over the same
         * text again. A minimum end or a \G position is counted from the
         * search start, so those keep it. */
        if (!minmatch && !gpos && !(RX_EXTFLAGS(rx) & RXf_GPOS_SEEN))
            t = s;
    }
    if (!S_exec(rx, t, strend, truebase, minmatch, TARG, gpos, r_flags))
        goto nope;
    // Set only after a success, so a failed match never becomes the pattern that an empty one
    // reuses.
    ZN_curpm = pm;
    if (dynpm->op_pmflags & PMf_ONCE)
        dynpm->op_pmflags |= PMf_USED;

gotcha:
    if (rxtainted)
        RX_EXTFLAGS(rx) |= RXf_TAINTED_SEEN;
    if (RX_EXTFLAGS(rx) & RXf_TAINTED_SEEN)
        ZN_tainted = TRUE;
    SPAGAIN;
    if (gimme == G_ARRAY) {
        const I32 nparens = (I32)RX_NPARENS(rx);
        // A global match without groups returns the whole match, so one value is taken from group
        // 0. A single match without groups pushes no captures and returns true instead.
        const I32 i = (global && !nparens) ? 1 : nparens;
        EXTEND(SP, i + 1);
        for (I32 k = 1; k <= i; k++) {
            const I32 n = (global && !nparens) ? 0 : k;
            SV *const v = Zarn_sv_newmortal();
            PUSHs(v);
            const I32 s0 = RX_OFFS(rx)[n].start, e0 = RX_OFFS(rx)[n].end;
            // A group that took no part in the match has -1 offsets and keeps its new, undefined
            // value, so the later groups still land in their own places in the list.
            if (s0 != -1 && e0 != -1) {
                if (s0 < 0 || e0 < 0 || e0 < s0 || e0 > ReANY(rx)->sublen)
                    Zarn_die("panic: pp_match start/end pointers");
                const char *const base = ReANY(rx)->subbeg + s0;
                Zarn_sv_setpvn(v, base, (STRLEN)(e0 - s0));
                // The mark is set only if the captured bytes are well formed, since offsets from a
                // byte-wise match could cut a character in two.
                if (S_DO_UTF8(TARG) && Zarn_is_utf8_string((const U8 *)base, (STRLEN)(e0 - s0)))
                    SvUTF8_on(v);
            }
        }
        if (global) {
            // With the continue modifier pos() is stored after each match, so it survives the
            // failure that ends the loop. Without it the loop keeps its position only in the
            // offsets, and the code at nope resets pos().
            if (dynpm->op_pmflags & PMf_CONTINUE) {
                MAGIC *const mg = S_mglob_add(TARG);
                if (RX_OFFS(rx)[0].start != -1) {
                    mg->mg_len = RX_OFFS(rx)[0].end;
                    if (RX_OFFS(rx)[0].start + (I32)ReANY(rx)->gofs == RX_OFFS(rx)[0].end)
                        mg->mg_flags |= 0x1;
                    else
                        mg->mg_flags &= ~0x1;
                }
            }
            // An empty match leaves the next search at the same place. If a match covers 0 to 0,
            // the next pass starts at 0 with a minimum end of 1, so the loop moves on instead of
            // finding the same match forever.
            had_zerolen = RX_OFFS(rx)[0].start + (I32)ReANY(rx)->gofs == RX_OFFS(rx)[0].end;
            PUTBACK;
            r_flags |= EXEC_IGNOREPOS | EXEC_NOT_FIRST;
            goto play_it_again;
        } else if (!i) {
            XPUSHs(&ZN_sv_yes);
        }
        LEAVE_SCOPE(oldsave);
        RETURN;
    }
    // In scalar context each call finds one match, and pos() is what lets the next call go on from
    // there. The flag bit carries the empty-match fact across calls, as had_zerolen does inside
    // the list loop.
    if (global) {
        MAGIC *const mg = S_mglob_add(TARG);
        if (RX_OFFS(rx)[0].start != -1) {
            mg->mg_len = RX_OFFS(rx)[0].end;
            if (RX_OFFS(rx)[0].start + (I32)ReANY(rx)->gofs == RX_OFFS(rx)[0].end)
                mg->mg_flags |= 0x1;
            else
                mg->mg_flags &= ~0x1;
        }
    }
    LEAVE_SCOPE(oldsave);
    XPUSHs(&ZN_sv_yes);
    RETURN;

nope:
    // Running out of matches resets pos(), so the next global match starts from the beginning
    // again, unless the continue modifier asks to keep it.
    if (global && !(dynpm->op_pmflags & PMf_CONTINUE)) {
        MAGIC *const mg = S_mglob(TARG);
        if (mg)
            mg->mg_len = -1;
    }
failure_nopos:
    LEAVE_SCOPE(oldsave);
    SPAGAIN;
    // A list-context global match also ends here after its last success. The captures it pushed
    // were published by the PUTBACK in the loop, so returning without a push hands them back; with
    // no match at all the list is empty.
    if (gimme == G_ARRAY)
        RETURN;
    XPUSHs(&ZN_sv_no);
    RETURN;
}

/* ---- qr, run-time patterns, pushre ---- */

OP *Zarn_pp_qr(void)
{
    // Makes a new reference to a new copy of the pattern on every run, so blessing or tainting one
    // result does not touch the pattern held by the op. The mortal reference takes over the copy,
    // and no count is added for it here.
    dSP;
    PMOP *const pm = cPMOP;
    REGEXP *const rx = S_RX(pm);
    SV *const pkg = RX_ENGINE(rx)->qr_package ? RX_ENGINE(rx)->qr_package(rx) : NULL;
    SV *const rv = Zarn_sv_newmortal();
    Zarn_sv_upgrade(rv, SVt_IV);
    SvRV_set(rv, (SV *)Zarn_reg_temp_copy(NULL, rx));
    SvROK_on(rv);
    if (pkg) {
        HV *const stash = Zarn_gv_stashsv(pkg, GV_ADD);
        // The package name is released once its stash is known. The count belongs to this
        // function, so an engine's qr_package has to return a value the caller may drop.
        SvREFCNT_dec(pkg);
        (void)Zarn_sv_bless(rv, stash);
    }
    if ((RX_EXTFLAGS(rx) & RXf_TAINTED) && ZN_tainting)
        Zarn_sv_taint(rv);
    XPUSHs(rv);
    RETURN;
}

// Pushes the op itself, dressed as a value. Zarn_pp_split pops it and casts it back to a PMOP, so
// nothing in between may treat it as a real SV.
OP *Zarn_pp_pushre(void)
{
    dSP;
    XPUSHs((SV *)ZN_op);
    RETURN;
}

// Clears the taint flag ahead of the pattern's pieces, so that what Zarn_pp_regcomp finds in it
// comes from evaluating them and not from earlier work.
OP *Zarn_pp_regcreset(void)
{
    ZN_reginterp_cnt = 0;
    ZN_tainted = FALSE;
    return NORMAL;
}

/* the pattern inside a value: a compiled pattern or a reference to one */
static REGEXP *S_sv_rx(SV *sv)
{
    // Follows one reference only: a reference to a reference to a pattern is not taken as a
    // pattern and gets used as text.
    if (SvROK(sv))
        sv = SvRV(sv);
    return SvTYPE(sv) == SVt_REGEXP ? (REGEXP *)sv : NULL;
}

// Gives an object's qr overload the chance to supply a pattern. A value without overloading, or
// without that method, comes back unchanged; a method that returns anything but a pattern is
// fatal.
static SV *S_qr_overload(SV *sv)
{
    if (!ZN_amagic_generation || !SvAMAGIC(sv))
        return sv;
    SV *const r = Zarn_amagic_call(sv, &ZN_sv_undef, 67 /* "(qr" */, AMGf_noright | AMGf_unary);
    if (!r)
        return sv;
    if (!S_sv_rx(r))
        Zarn_die("Overloaded qr did not return a REGEXP");
    return r;
}

OP *Zarn_pp_regcomp(void)
{
    // Prepares the pattern of the op that follows. Pieces are joined into one value if there are
    // several; a compiled pattern is then installed as a copy, while text is compiled only if it
    // differs from what the op already holds.
    dSP;
    PMOP *pm = (PMOP *)cLOGOP->op_other;
    SV *tmpstr;
    REGEXP *re = NULL;

    // Pieces are joined in the op's own target. Overloaded concatenation is tried first for each
    // piece, and its result replaces the text gathered so far, so the joined value may itself be
    // an object.
    if (ZN_op->op_flags & OPf_STACKED) {
        dMARK;
        dTARGET;
        Zarn_sv_setpvn(targ, "", 0);
        for (SV **p = mark + 1; p <= sp; p++) {
            SV *piece = S_qr_overload(*p);
            if (ZN_amagic_generation && (SvAMAGIC(targ) || SvAMAGIC(piece))) {
                SV *const r = Zarn_amagic_call(targ, piece, ZN_concat_amg, AMGf_assign);
                if (r) {
                    Zarn_sv_setsv_flags(targ, r, SV_GMAGIC);
                    continue;
                }
            }
            Zarn_sv_catsv_flags(targ, piece, SV_GMAGIC);
        }
        SvSETMAGIC(targ);
        sp = mark;
        tmpstr = targ;
    } else {
        tmpstr = S_qr_overload(POPs);
    }
    PUTBACK;

    if ((re = S_sv_rx(tmpstr))) {
        // The target's get magic is run before the pattern is installed, because that magic may
        // run code that uses this same op and would replace the pattern. Taint raised by reading
        // the target is put back, since it says nothing about the pattern.
        if (pm->op_type == OP_MATCH) {
            const bool was_tainted = ZN_tainted;
            SV *lhs = NULL;
            if (pm->op_flags & OPf_STACKED)
                lhs = TOPs;
            else if (pm->op_private & OPpTARGET_MY)
                lhs = ZN_curpad[pm->op_targ];
            else
                lhs = GvSV(ZN_defgv);
            if (lhs && SvGMAGICAL(lhs))
                Zarn_mg_get(lhs);
            ZN_tainted = was_tainted;
        }
        REGEXP *const old = S_RX(pm);
        // The new copy is in place before the old pattern is released, so the op never points at a
        // freed one.
        S_RX(pm) = Zarn_reg_temp_copy(NULL, re);
        if (old)
            SvREFCNT_dec((SV *)old);
    } else {
        STRLEN len = 0;
        const char *t = SvOK(tmpstr) ? SvPV_const(tmpstr, len) : "";
        REGEXP *const old = S_RX(pm);
        // A loop that supplies the same text each time reuses the compiled pattern. Length and
        // bytes must both agree, and so must their meaning as characters. An empty old pattern is
        // always compiled again.
        if (!old || !RX_PRELEN(old) || RX_PRELEN(old) != len
            || memNE(RX_PRECOMP(old), t, len)
            || S_utf8_meaning_differs(old, tmpstr, t, len)) {
            const reg_engine *eng = NULL;
            if (old) {
                // The engine that compiled the old pattern also compiles the new one. The op's
                // pointer is cleared before the release, so if the compile dies on a syntax error,
                // no freed pattern is left behind.
                eng = RX_ENGINE(old);
                S_RX(pm) = NULL;
                SvREFCNT_dec((SV *)old);
            }
            // Lifts the limit on embedded-code groups for this one compile; it goes back to 0
            // right after it, so the next run-time pattern does not inherit the permission.
            if (ZN_op->op_flags & OPf_SPECIAL)
                ZN_reginterp_cnt = 0x7fffffff;
            SV *pat = tmpstr;
            // Under byte semantics the same bytes are compiled from a copy that lacks the UTF-8
            // mark, which leaves the caller's value as it was.
            if (SvUTF8(tmpstr) && S_IN_BYTES) {
                pat = Zarn_sv_2mortal(Zarn_newSVpvn(t, len));
            } else if (!SvOK(tmpstr)) {
                pat = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
            }
            const U32 pmflags = pm->op_pmflags & PMf_COMPILETIME;
            S_RX(pm) = (eng && eng->comp) ? eng->comp(pat, pmflags) : Zarn_pregcomp(pat, pmflags);
            ZN_reginterp_cnt = 0;
        }
    }
    re = S_RX(pm);
    // The compiled pattern may be reused with pieces of other origin, so the mark is cleared as
    // well as set on each run.
    if (ZN_tainting && re) {
        if (ZN_tainted)
            RX_EXTFLAGS(re) |= RXf_TAINTED;
        else
            RX_EXTFLAGS(re) &= ~RXf_TAINTED;
    }
    if (re && !RX_PRELEN(re) && ZN_curpm)
        pm = ZN_curpm;
    // A pattern to be compiled only once takes this op out of the path: the first operand's
    // op_next now leads past it, so later runs go straight to the match with the pattern kept.
    if (pm->op_pmflags & PMf_KEEP) {
        pm->op_private &= ~OPpRUNTIME;
        cLOGOP->op_first->op_next = ZN_op->op_next;
    }
    return NORMAL;
}

/* ---- pos and study ---- */

OP *Zarn_pp_pos(void)
{
    dSP;
    dTARGET;
    SV *const sv = POPs;
    // Where pos() may be assigned to, the result is a proxy that remembers the string, not a
    // number. The magic is attached only when the op's target is first upgraded, and later runs
    // reuse it.
    if ((ZN_op->op_flags & OPf_MOD) || ((ZN_op->op_private & OPpMAYBE_LVSUB) && Zarn_is_lvalue_sub())) {
        if (SvTYPE(targ) < SVt_PVLV) {
            Zarn_sv_upgrade(targ, SVt_PVLV);
            Zarn_sv_magic(targ, NULL, ZARN_MAGIC_pos, NULL, 0);
        }
        LvTYPE(targ) = '.';
        // The proxy owns a count on its string. When the op runs on another string the old count
        // is dropped before the new one is taken; for the same string nothing changes.
        if (LvTARG(targ) != sv) {
            SvREFCNT_dec(LvTARG(targ));
            LvTARG(targ) = SvREFCNT_inc_simple(sv);
        }
        PUSHs(targ);
        RETURN;
    }
    MAGIC *const mg = S_mglob(sv);
    if (mg && mg->mg_len >= 0) {
        // The stored position is a byte offset and the caller expects characters: after one
        // two-byte character the magic holds 2 and the result is 1.
        I32 i = mg->mg_len;
        if (S_DO_UTF8(sv))
            Zarn_sv_pos_b2u(sv, &i);
        PUSHi(i);
        RETURN;
    }
    PUSHs(&ZN_sv_undef);
    RETURN;
}

OP *Zarn_pp_study(void)
{
    dSP;
    SV *const sv = POPs;
    STRLEN len;
    // A value whose tables still fit needs no new scan. If its bytes have changed, S_studied is
    // false and the tables are built again.
    if (S_studied(sv)) {
        XPUSHs(&ZN_sv_yes);
        RETURN;
    }
    const char *s = SvPV_const(sv, len);
    if (len == 0 || !SvPOK(sv) || SvUTF8(sv)) {
        XPUSHs(&ZN_sv_no);
        RETURN;
    }
    // There is one set of tables for the whole interpreter, so the previous value must lose its
    // mark before they are overwritten; otherwise a search in it would follow positions from
    // another string.
    if (ZN_lastscream) {
        SvFLAGS(ZN_lastscream) &= ~SVp_SCREAM;
        SvREFCNT_dec(ZN_lastscream);
    }
    // The count keeps the value alive, so its address cannot be given to another value and make
    // the pointer comparison in S_studied succeed by chance.
    ZN_lastscream = SvREFCNT_inc_simple(sv);
    s = SvPV_const(sv, len);
    if (!len) {
        XPUSHs(&ZN_sv_no);
        RETURN;
    }
    // The first allocation leaves 80 spare entries and later ones a quarter of the length: a
    // string of 100 gives 180 entries, and one of 200 after it gives 250. The 0x3FFFFFFF limit
    // keeps the size in bytes, at four per entry, below 2 to the 32nd.
    if ((I32)len > ZN_maxscream) {
        if (ZN_maxscream < 0) {
            ZN_maxscream = (I32)len + 80;
            if ((UV)ZN_maxscream > 0x3FFFFFFF)
                Zarn_croak("panic: memory wrap");
            ZN_screamfirst = (I32 *)Zarn_safesysmalloc(256 * sizeof(I32));
            ZN_screamnext = (I32 *)Zarn_safesysmalloc((size_t)ZN_maxscream * sizeof(I32));
        } else {
            ZN_maxscream = (I32)len + (I32)len / 4;
            if ((UV)ZN_maxscream > 0x3FFFFFFF)
                Zarn_croak("panic: memory wrap");
            ZN_screamnext = (I32 *)Zarn_safesysrealloc(ZN_screamnext,
                                                        (size_t)ZN_maxscream * sizeof(I32));
        }
    }
    if (!ZN_screamfirst || !ZN_screamnext)
        Zarn_die("do_study: out of memory");
    for (int c = 0; c < 256; c++) {
        ZN_screamfirst[c] = -1;
        ZN_screamcount[c] = 0;
    }
    // Going backwards makes ZN_screamfirst end at the lowest position of each byte. ZN_screamnext
    // holds the distance to the next place of the same byte, or minus the position at the last
    // one. For "abca", the entry for position 3 is -3, position 0 gets 3, and the first place of
    // 'a' is 0.
    for (I32 pos = (I32)len - 1; pos >= 0; pos--) {
        const U8 ch = (U8)s[pos];
        ZN_screamcount[ch]++;
        ZN_screamnext[pos] = ZN_screamfirst[ch] >= 0 ? ZN_screamfirst[ch] - pos : -pos;
        ZN_screamfirst[ch] = pos;
    }
    // The mark is what a later change clears. The pos() magic is added with it so that its set
    // hook runs when the value is assigned, and the buffer and length are noted for changes that
    // pass the hook by.
    SvFLAGS(sv) |= SVp_SCREAM;
    (void)S_mglob_add(sv);
    S_scream_pv = SvPVX_const(sv);
    S_scream_len = len;
    XPUSHs(&ZN_sv_yes);
    RETURN;
}

/* ---- the saved capture state of a substitution ---- */

void Zarn_rxres_save(void **rsp, REGEXP *rx)
{
    // Packs the pattern's match state into an array of words: the owned copy, the group count,
    // subbeg, sublen, then a start and end pair for group 0 and each further group. That is 4 + 2
    // * (nparens + 1) words, so two groups need 10.
    UV *p = (UV *)*rsp;
    const U32 nparens = RX_NPARENS(rx);
    const U32 words = 6 + 2 * nparens;
    if (words > 0x3FFFFFFF)
        Zarn_croak("%s", "panic: memory wrap");
    // The block from an earlier save is kept when it recorded at least as many groups. A null
    // pointer works as a first call, since reallocating null allocates.
    if (!p || p[1] < nparens) {
        p = (UV *)Zarn_safesysrealloc(p, (size_t)words * sizeof(UV));
        *rsp = p;
    }
    // Ownership of the copied subject moves from the pattern to the saved block. With the mark
    // off, a match run by the replacement code cannot free the text that the saved offsets refer
    // to.
    if (RX_EXTFLAGS(rx) & RXf_COPY_DONE) {
        p[0] = (UV)(size_t)ReANY(rx)->subbeg;
        RX_EXTFLAGS(rx) &= ~RXf_COPY_DONE;
    } else {
        p[0] = 0;
    }
    p[1] = nparens;
    p[2] = (UV)(size_t)ReANY(rx)->subbeg;
    p[3] = (UV)ReANY(rx)->sublen;
    for (U32 i = 0; i <= nparens; i++) {
        p[4 + 2 * i] = (UV)RX_OFFS(rx)[i].start;
        p[5 + 2 * i] = (UV)RX_OFFS(rx)[i].end;
    }
}

// Undoes Zarn_rxres_save. A copy the pattern has gained since then is freed first, then the saved
// one is handed back. Clearing p[0] leaves a single owner, so S_rxres_free does not free the text
// a second time.
static void S_rxres_restore(void **rsp, REGEXP *rx)
{
    UV *const p = (UV *)*rsp;
    if (RX_EXTFLAGS(rx) & RXf_COPY_DONE)
        Zarn_safesysfree(ReANY(rx)->subbeg);
    if (p[0])
        RX_EXTFLAGS(rx) |= RXf_COPY_DONE;
    else
        RX_EXTFLAGS(rx) &= ~RXf_COPY_DONE;
    p[0] = 0;
    RX_NPARENS(rx) = (U32)p[1];
    ReANY(rx)->subbeg = (char *)(size_t)p[2];
    ReANY(rx)->sublen = (I32)p[3];
    for (U32 i = 0; i <= RX_NPARENS(rx); i++) {
        RX_OFFS(rx)[i].start = (I32)p[4 + 2 * i];
        RX_OFFS(rx)[i].end = (I32)p[5 + 2 * i];
    }
}

// Releases the block along with a subject copy it still owns. A null block is accepted, and the
// pointer is cleared so that a repeated call does nothing.
static void S_rxres_free(void **rsp)
{
    UV *const p = (UV *)*rsp;
    if (p) {
        if (p[0])
            Zarn_safesysfree((void *)(size_t)p[0]);
        Zarn_safesysfree(p);
        *rsp = NULL;
    }
}

/* ---- substitution ---- */

/* the result buffer goes to the target; the source is left empty */
static void S_steal_buffer(SV *targ, SV *dstr)
{
    // A target chopped at the front points into the middle of its allocation. The offset has to be
    // undone first, because only the start of the allocation can be freed.
    SvOOK_off(targ);
    if (SvLEN(targ) && SvPVX(targ))
        Zarn_safesysfree(SvPVX(targ));
    SvPV_set(targ, SvPVX(dstr));
    SvCUR_set(targ, SvCUR(dstr));
    SvLEN_set(targ, SvLEN(dstr));
    // Emptying the source matters because it was registered with SAVEFREESV: when the scope is
    // left it is released, and with the pointer still set it would free the buffer that the target
    // now owns.
    SvPV_set(dstr, NULL);
    SvLEN_set(dstr, 0);
    SvCUR_set(dstr, 0);
}

/* appends [s, e) of a byte string to a UTF-8 result, upgrading the text */
static void S_cat_upgraded(SV *dstr, const char *s, STRLEN len, bool upgrade)
{
    // When needed, the text is upgraded in a temporary, which leaves the subject's own bytes
    // alone. The single byte 0xE9 goes in as the two bytes 0xC3 0xA9.
    if (!upgrade) {
        Zarn_sv_catpvn_flags(dstr, s, len, 0);
        return;
    }
    SV *const tmp = Zarn_sv_2mortal(Zarn_newSVpvn(s, len));
    (void)Zarn_sv_utf8_upgrade(tmp);
    Zarn_sv_catpvn_flags(dstr, SvPVX(tmp), SvCUR(tmp), 0);
}

/* The text of a pattern that is a byte literal and nothing else (no
 * anchor, no group, no end-of-line tail), matched against bytes: each
 * match of a substitution after its first is then a search for the text,
 * which sets what the engine's later matches set.  Null for the rest. */
static const char *S_subst_literal(REGEXP *rx, U32 r_flags, STRLEN *lenp)
{
    // Of all the flags in the mask only RXf_CHECK_ALL may be set. Any of the others means that a
    // plain byte search could accept a place the engine would refuse, or would leave out state the
    // engine has to set.
    if ((RX_EXTFLAGS(rx) & (RXf_CHECK_ALL | RXf_ANCH | RXf_INTUIT_TAIL | RXf_MATCH_UTF8
                            | RXf_EVAL_SEEN | RXf_PMf_KEEPCOPY)) != RXf_CHECK_ALL
        || RX_NPARENS(rx) || (r_flags & EXEC_COPY_SUBJECT) || RX_MINLENRET(rx) < 1)
        return NULL;
    SV *const csv = RX_ENGINE(rx)->checkstr(rx);
    // The check string must be as long as the match itself, or it would be only a part of what has
    // to match.
    if (!csv || SvUTF8(csv) || !SvPOK(csv) || SvCUR(csv) != (STRLEN)RX_MINLENRET(rx))
        return NULL;
    *lenp = SvCUR(csv);
    return SvPVX_const(csv);
}

/* the next match of such a literal in [s, strend): its offsets as the
 * engine sets them; false, the last match kept, when there is none */
static bool S_next_literal(REGEXP *rx, const char *lit, STRLEN litlen, const char *s,
                           const char *strend, const char *orig)
{
    if ((STRLEN)(strend - s) < litlen)
        return false;
    // The offsets are counted from orig although the search starts at s: for "ab" in "xabcab",
    // searched from offset 3, the start is 4 and the end 6.
    const char *const at = litlen == 1 ? (const char *)memchr(s, *lit, (size_t)(strend - s))
                                       : (const char *)memmem(s, (size_t)(strend - s), lit, litlen);
    if (!at)
        return false;
    RX_OFFS(rx)[0].start = (I32)(at - orig);
    RX_OFFS(rx)[0].end = (I32)(at - orig + litlen);
    return true;
}

static void S_subst_finish_taint(SV *targ, U8 rxtainted)
{
    if (rxtainted & 1)
        ZN_tainted = TRUE;
    (void)targ;
}

OP *Zarn_pp_subst(void)
{
    // Substitutes in one of three ways. A constant replacement no longer than any match is written
    // over the target in place; another constant goes into a new buffer that the target then takes
    // over; replacement code gets a context frame, and Zarn_pp_substcont carries on from there.
    // Matches after the first reuse offsets relative to orig, so orig has to follow the subject if
    // the engine copies it.
    dSP;
    dTARG;
    PMOP *pm = cPMOP;
    PMOP *rpm = pm;
    char *s;
    char *strend;
    char *m;
    const char *c = NULL;
    char *d;
    STRLEN clen = 0;
    I32 iters = 0;
    I32 maxiters;
    I32 i;
    bool once;
    U8 rxtainted;
    char *orig;
    U32 r_flags;
    REGEXP *rx = S_RX(rpm);
    STRLEN len;
    int force_on_match = 0;
    const I32 oldsave = ZN_savestack_ix;
    bool doutf8 = FALSE;
    SV *nsv = NULL;
    SV *dstr;
    // The constant lies above the target on the stack, so it has to be popped before S_target
    // looks there.
    SV *const repl_sv = (pm->op_pmflags & PMf_CONST) ? POPs : NULL;

    TARG = S_target(&sp);
    PUTBACK;

    // Such a value only borrows its text from a shared place. It is given a buffer of its own
    // before the read-only test, which would otherwise reject it.
    if (SvREADONLY(TARG) && SvFAKE(TARG) && SvLEN(TARG) == 0)
        Zarn_sv_force_normal_flags(TARG, 0);
    if (SvREADONLY(TARG) || SvTYPE(TARG) > SVt_PVLV
        || (isGV_with_GP(TARG) && !SvFAKE(TARG)))
        Zarn_croak("Modification of a read-only value attempted");

    s = SvPV_mutable(TARG, len);
    // A value that is not yet a string, such as a number, is first matched through its string
    // form. It is turned into a real string only if something matches, so a failed substitution
    // leaves its type alone.
    if (!SvPOKp(TARG) || SvTYPE(TARG) == SVt_PVGV)
        force_on_match = 1;
    // Bit 1 marks taint that comes from the pattern or its matching, bit 2 taint that was pending
    // when the op began. Replacement code found to be tainted sets bit 2 later as well.
    rxtainted = ((RX_EXTFLAGS(rx) & RXf_TAINTED) || (ZN_tainted && (rpm->op_pmflags & PMf_RETAINT)))
                | (ZN_tainted ? 2 : 0);
    ZN_tainted = FALSE;

force_it:
    if (!pm || !s)
        Zarn_die("panic: pp_subst");
    strend = s + len;
    S_set_match_utf8(rx, S_DO_UTF8(TARG));
    {
        // Bounds the loop: each character allows at most one match that takes it and one empty
        // match beside it. Three characters give a limit of 16, and going over it means that the
        // search no longer advances.
        const STRLEN slen = (RX_EXTFLAGS(rx) & RXf_MATCH_UTF8) ? Zarn_utf8_length((U8 *)s, (U8 *)strend) : len;
        maxiters = 2 * (I32)slen + 10;
    }
    if (!RX_PRELEN(rx) && ZN_curpm) {
        pm = ZN_curpm;
        rx = S_RX(pm);
        S_set_match_utf8(rx, S_DO_UTF8(TARG));
    }
    r_flags = (RX_NPARENS(rx) || SvTEMP(TARG) || ZN_sawampersand
               || (RX_EXTFLAGS(rx) & (RXf_EVAL_SEEN | RXf_PMf_KEEPCOPY)))
                  ? EXEC_COPY_SUBJECT : 0;
    if (S_studied(TARG))
        r_flags |= EXEC_STUDIED;

    orig = m = s;
    // The precheck moves s to the first candidate, while m and orig stay at the start of the
    // string. The text skipped here is copied later from m to s.
    if (RX_EXTFLAGS(rx) & (RXf_USE_INTUIT_NOML | RXf_USE_INTUIT_ML)) {
        ZN_reg_state.bostr = orig;
        s = S_exec_intuit(rx, TARG, s, strend, r_flags);
        if (!s)
            goto ret_no;
    }
    once = !(rpm->op_pmflags & PMf_GLOBAL);

    /* a constant replacement */
    if (repl_sv) {
        // Replacement and target have to be in one form before their bytes are mixed. The upgrade
        // is done on a copy, as the constant is used again on the next run.
        if (S_DO_UTF8(TARG) && !S_DO_UTF8(repl_sv)) {
            nsv = Zarn_sv_2mortal(Zarn_newSVsv(repl_sv));
            if (ZN_encoding)
                (void)Zarn_sv_recode_to_utf8(nsv, ZN_encoding);
            else
                (void)Zarn_sv_utf8_upgrade(nsv);
            c = SvPV_const(nsv, clen);
            doutf8 = TRUE;
        } else {
            c = SvPV_const(repl_sv, clen);
            doutf8 = S_DO_UTF8(repl_sv);
        }
    }

    // In place, the write position must never pass the read position, hence a replacement no
    // longer than the shortest match. With a global pattern no subject copy may be needed, and a
    // lookbehind would read bytes already rewritten. A UTF-8 replacement cannot go into a byte
    // target without changing the rest of it.
    if (c && (I32)clen <= RX_MINLENRET(rx) && (once || !(r_flags & EXEC_COPY_SUBJECT))
        && !(RX_EXTFLAGS(rx) & RXf_LOOKBEHIND_SEEN) && (!doutf8 || SvUTF8(TARG))) {
        /* in place */
        if (!S_exec(rx, s, strend, orig, 0, TARG, NULL, r_flags | EXEC_INTUIT_DONE)) {
            SPAGAIN;
            PUSHs(&ZN_sv_no);
            LEAVE_SCOPE(oldsave);
            RETURN;
        }
        // Making the value a string can move its buffer and change its length, so every pointer
        // and offset is stale and the match is done again from force_it. The flag is cleared
        // first, so this happens once.
        if (force_on_match) {
            force_on_match = 0;
            s = Zarn_sv_pvn_force_flags(TARG, &len, SV_GMAGIC);
            goto force_it;
        }
        d = s;
        ZN_curpm = pm;
        SvFLAGS(TARG) &= ~SVp_SCREAM;
        if (once) {
            if (RX_EXTFLAGS(rx) & RXf_TAINTED_SEEN)
                rxtainted |= 1;
            m = orig + RX_OFFS(rx)[0].start;
            d = orig + RX_OFFS(rx)[0].end;
            s = orig;
            // The shorter side is moved. In "abcdefgh" with "fg" replaced by "X", the tail "h"
            // slides left. With "bc" replaced instead, "a" moves right to offset 1, "X" goes to
            // offset 2, and the string's start is chopped forward by one, so "defgh" stays where
            // it is.
            if (m - s > strend - d) {
                if (clen) {
                    Copy(c, m, clen, char);
                    m += clen;
                }
                if ((i = (I32)(strend - d))) {
                    Move(d, m, i, char);
                    m += i;
                }
                *m = '\0';
                SvCUR_set(TARG, (STRLEN)(m - s));
            } else if ((i = (I32)(m - s))) {
                d -= clen;
                m = d;
                Move(s, d - i, i, char);
                Zarn_sv_chop(TARG, d - i);
                if (clen)
                    Copy(c, m, clen, char);
            } else if (clen) {
                d -= clen;
                Zarn_sv_chop(TARG, d);
                Copy(c, d, clen, char);
            } else {
                Zarn_sv_chop(TARG, d);
            }
            SPAGAIN;
            PUSHs(&ZN_sv_yes);
        } else {
            STRLEN litlen = 0;
            const char *const lit = S_subst_literal(rx, r_flags, &litlen);
            // s reads and d writes within one buffer, d never ahead of s. Replacing "abc" by "x"
            // in "abcYabc" writes "x", moves "Y" to offset 1 and writes "x" at offset 2, which
            // leaves a length of 3.
            do {
                if (iters++ > maxiters)
                    Zarn_die("Substitution loop");
                if (RX_EXTFLAGS(rx) & RXf_TAINTED_SEEN)
                    rxtainted |= 1;
                m = RX_OFFS(rx)[0].start + orig;
                if ((i = (I32)(m - s))) {
                    // Until the first replacement that is shorter than its match, the kept text is
                    // already in its place and needs no move.
                    if (s != d)
                        Move(s, d, i, char);
                    d += i;
                }
                if (clen) {
                    Copy(c, d, clen, char);
                    d += clen;
                }
                // If s now equals m, the match was empty, and the condition below passes that as
                // the minimum end, so the next match has to end at least one further on.
                s = RX_OFFS(rx)[0].end + orig;
            } while (lit ? S_next_literal(rx, lit, litlen, s, strend, orig)
                         : S_exec(rx, s, strend, orig, s == m, TARG, NULL,
                                  EXEC_NOT_FIRST | EXEC_IGNOREPOS));
            // The tail is moved together with its closing NUL, hence i + 1. When s and d are equal
            // the length never changed and there is nothing to close up.
            if (s != d) {
                i = (I32)(strend - s);
                SvCUR_set(TARG, (STRLEN)(d - SvPVX_const(TARG) + i));
                Move(s, d, i + 1, char);
            }
            SPAGAIN;
            mPUSHi((IV)iters);
        }
        (void)SvPOK_only_UTF8(TARG);
        S_subst_finish_taint(TARG, rxtainted);
        if (rxtainted)
            ZN_tainted = TRUE;
        SvSETMAGIC(TARG);
        if (ZN_tainting && ZN_tainted)
            Zarn_sv_taint(TARG);
        LEAVE_SCOPE(oldsave);
        RETURN;
    }

    if (S_exec(rx, s, strend, orig, 0, TARG, NULL, r_flags | EXEC_INTUIT_DONE)) {
        if (force_on_match) {
            force_on_match = 0;
            s = Zarn_sv_pvn_force_flags(TARG, &len, SV_GMAGIC);
            goto force_it;
        }
        if (RX_EXTFLAGS(rx) & RXf_TAINTED_SEEN)
            rxtainted |= 1;
        dstr = Zarn_newSVpvn(m, (STRLEN)(s - m));
        // Tying the buffer to the save stack frees it when the scope is left, also when a later
        // match or the replacement code dies.
        SAVEFREESV(dstr);
        if (S_DO_UTF8(TARG))
            SvUTF8_on(dstr);
        ZN_curpm = pm;
        if (!c) {
            /* replacement code: the continuation op does the rest */
            CONTEXT *cx;
            if (cxstack_ix < cxstack_max)
                ++cxstack_ix;
            else
                cxstack_ix = Zarn_cxinc();
            cx = &cxstack[cxstack_ix];
            cx->cx_type = CXt_SUBST | (once ? CXp_ONCE : 0);
            // The frame holds everything Zarn_pp_substcont needs, since this function returns
            // before any replacement has been made. sbu_iters at 0 tells the first entry that no
            // replacement value is on the stack yet.
            cx->cx_u.cx_subst.sbu_rflags = (U8)r_flags;
            cx->cx_u.cx_subst.sbu_rxtainted = rxtainted;
            cx->cx_u.cx_subst.sbu_iters = 0;
            cx->cx_u.cx_subst.sbu_maxiters = maxiters;
            cx->cx_u.cx_subst.sbu_oldsave = oldsave;
            cx->cx_u.cx_subst.sbu_orig = orig;
            cx->cx_u.cx_subst.sbu_dstr = dstr;
            cx->cx_u.cx_subst.sbu_targ = TARG;
            cx->cx_u.cx_subst.sbu_s = s;
            cx->cx_u.cx_subst.sbu_m = orig;
            cx->cx_u.cx_subst.sbu_strend = strend;
            cx->cx_u.cx_subst.sbu_rxres = NULL;
            // The replacement code may run matches of its own, which would overwrite the offsets
            // and the subject kept in the pattern. They are saved before leaving and put back on
            // each entry.
            Zarn_rxres_save(&cx->cx_u.cx_subst.sbu_rxres, rx);
            // The frame's own count keeps the pattern alive even if the code compiles another
            // pattern into this op.
            cx->cx_u.cx_subst.sbu_rx = (REGEXP *)SvREFCNT_inc_simple((SV *)rx);
            return pm->op_pmreplroot;
        }
        r_flags |= EXEC_IGNOREPOS | EXEC_NOT_FIRST;
        STRLEN litlen = 0;
        const char *const lit = once ? NULL : S_subst_literal(rx, r_flags, &litlen);
        do {
            if (iters++ > maxiters)
                Zarn_die("Substitution loop");
            if (RX_EXTFLAGS(rx) & RXf_TAINTED_SEEN)
                rxtainted |= 1;
            // The engine may have matched and kept a copy of the subject. All pointers are carried
            // over to the copy at the same distances, with m holding the old s meanwhile: an s of
            // orig + 5 becomes the copy's start + 5.
            if ((RX_EXTFLAGS(rx) & RXf_COPY_DONE) && ReANY(rx)->subbeg != orig) {
                m = s;
                s = orig;
                orig = ReANY(rx)->subbeg;
                s = orig + (m - s);
                strend = s + (strend - m);
            }
            m = RX_OFFS(rx)[0].start + orig;
            // Kept text and replacement are appended in turn. If the replacement is UTF-8 and the
            // target is not, the kept text is upgraded piece by piece.
            S_cat_upgraded(dstr, s, (STRLEN)(m - s), doutf8 && !SvUTF8(dstr));
            s = RX_OFFS(rx)[0].end + orig;
            if (clen)
                Zarn_sv_catpvn_flags(dstr, c, clen, 0);
            if (once)
                break;
        } while (lit ? S_next_literal(rx, lit, litlen, s, strend, orig)
                     : S_exec(rx, s, strend, orig, s == m, TARG, NULL, r_flags));
        if (doutf8 && !S_DO_UTF8(TARG))
            S_cat_upgraded(dstr, s, (STRLEN)(strend - s), TRUE);
        else
            Zarn_sv_catpvn_flags(dstr, s, (STRLEN)(strend - s), 0);
        // Read before SvPOK_only drops the UTF-8 mark from the target; it is set again from this
        // value.
        const bool utf8 = doutf8 || SvUTF8(dstr);
        S_steal_buffer(TARG, dstr);
        SPAGAIN;
        mPUSHi((IV)iters);
        (void)SvPOK_only(TARG);
        if (utf8)
            SvUTF8_on(TARG);
        if (rxtainted & 1)
            ZN_tainted = TRUE;
        if (rxtainted)
            ZN_tainted = TRUE;
        SvSETMAGIC(TARG);
        if (ZN_tainting && ZN_tainted)
            Zarn_sv_taint(TARG);
        LEAVE_SCOPE(oldsave);
        RETURN;
    }
    goto ret_no;

ret_no:
    SPAGAIN;
    PUSHs(&ZN_sv_no);
    LEAVE_SCOPE(oldsave);
    RETURN;
}

OP *Zarn_pp_substcont(void)
{
    // Runs between two evaluations of the replacement code. Each entry after the first appends the
    // value just computed and looks for the next match; it then either returns to the replacement
    // code or finishes the target and leaves the loop.
    dSP;
    CONTEXT *const cx = &cxstack[cxstack_ix];
    PMOP *const pm = (PMOP *)cLOGOP->op_other;
    SV *const dstr = cx->cx_u.cx_subst.sbu_dstr;
    char *s = cx->cx_u.cx_subst.sbu_s;
    char *m = cx->cx_u.cx_subst.sbu_m;
    char *orig = cx->cx_u.cx_subst.sbu_orig;
    REGEXP *const rx = cx->cx_u.cx_subst.sbu_rx;
    SV *const targ = cx->cx_u.cx_subst.sbu_targ;

    // The replacement code may have reached this same op and changed its pattern. The one the loop
    // began with is put back, with a count for the op besides the frame's own.
    if (S_RX(pm) != rx) {
        if (S_RX(pm))
            SvREFCNT_dec((SV *)S_RX(pm));
        S_RX(pm) = (REGEXP *)SvREFCNT_inc_simple((SV *)rx);
    }
    S_rxres_restore(&cx->cx_u.cx_subst.sbu_rxres, rx);
    S_set_match_utf8(rx, S_DO_UTF8(targ));

    if (cx->cx_u.cx_subst.sbu_iters++) {
        // Counts entries, which is one more than the replacements: with two matches the third
        // entry finds nothing, saviters is 3 and the result is 2.
        const I32 saviters = cx->cx_u.cx_subst.sbu_iters;
        if (cx->cx_u.cx_subst.sbu_iters > cx->cx_u.cx_subst.sbu_maxiters)
            Zarn_die("Substitution loop");
        if (!(cx->cx_u.cx_subst.sbu_rxtainted & 2) && Zarn_sv_tainted(TOPs))
            cx->cx_u.cx_subst.sbu_rxtainted |= 2;
        Zarn_sv_catsv_flags(dstr, POPs, SV_GMAGIC);
        s -= ReANY(rx)->gofs;
        // A single substitution ends here without another search. Otherwise a subject copy is
        // asked for only if the first match was not already told to make one, since an existing
        // copy serves the later searches.
        if ((cx->cx_type & CXp_ONCE) || s < orig
            || !S_exec(rx, s, cx->cx_u.cx_subst.sbu_strend, orig,
                       (I32)(s == m) + (I32)ReANY(rx)->gofs, targ, NULL,
                       ((cx->cx_u.cx_subst.sbu_rflags & EXEC_COPY_SUBJECT) ? 0 : EXEC_COPY_SUBJECT)
                           | EXEC_IGNOREPOS | EXEC_NOT_FIRST)) {
            const bool dutf8 = SvUTF8(dstr) != 0;
            S_cat_upgraded(dstr, s, (STRLEN)(cx->cx_u.cx_subst.sbu_strend - s),
                           dutf8 && !S_DO_UTF8(targ));
            S_steal_buffer(targ, dstr);
            if (cx->cx_u.cx_subst.sbu_rxtainted & 1)
                ZN_tainted = TRUE;
            SV *const count = Zarn_sv_2mortal(Zarn_newSViv((IV)(saviters - 1)));
            EXTEND(sp, 1);
            *++sp = count;
            (void)SvPOK_only_UTF8(targ);
            if (dutf8)
                SvUTF8_on(targ);
            if (cx->cx_u.cx_subst.sbu_rxtainted)
                ZN_tainted = TRUE;
            SvSETMAGIC(targ);
            if (ZN_tainting && ZN_tainted)
                Zarn_sv_taint(targ);
            // The value is read out while the frame is still valid. The saved captures are
            // released and the scope unwound before the frame is popped, because nothing may read
            // cx after that.
            const I32 oldsave = cx->cx_u.cx_subst.sbu_oldsave;
            S_rxres_free(&cx->cx_u.cx_subst.sbu_rxres);
            PUTBACK;
            LEAVE_SCOPE(oldsave);
            S_subst_frame_pop(cx);
            return pm->op_next;
        }
        cx->cx_u.cx_subst.sbu_iters = saviters;
    }
    // As in Zarn_pp_subst, the pointers move over to the engine's copy, but here the new orig and
    // strend also go into the frame, since the next entry reads them from there.
    if ((RX_EXTFLAGS(rx) & RXf_COPY_DONE) && ReANY(rx)->subbeg != orig) {
        m = s;
        s = orig;
        cx->cx_u.cx_subst.sbu_orig = orig = ReANY(rx)->subbeg;
        s = orig + (m - s);
        cx->cx_u.cx_subst.sbu_strend = s + (cx->cx_u.cx_subst.sbu_strend - m);
    }
    cx->cx_u.cx_subst.sbu_m = m = RX_OFFS(rx)[0].start + orig;
    if (m > s)
        S_cat_upgraded(dstr, s, (STRLEN)(m - s), SvUTF8(dstr) && !S_DO_UTF8(targ));
    cx->cx_u.cx_subst.sbu_s = RX_OFFS(rx)[0].end + orig;
    {
        /* the replacement code sees pos at the start of this match */
        MAGIC *const mg = S_mglob_add(targ);
        mg->mg_len = (I32)(m - orig);
    }
    // The offsets just found are saved again before the code runs, as it may use the same pattern.
    Zarn_rxres_save(&cx->cx_u.cx_subst.sbu_rxres, rx);
    PUTBACK;
    return pm->op_pmreplstart;
}

/* ---- split ---- */

static bool S_isspace_byte(U8 c, bool locale)
{
    // Under a locale the C library decides. Otherwise the set is fixed, and vertical tab is not in
    // it.
    if (locale)
        return isspace(c) != 0;
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

static bool S_at_space(const char *s, const char *strend, bool utf8, bool locale)
{
    if (utf8) {
        if (*s == ' ')
            return TRUE;
        if ((U8)*s < 0x80)
            return S_isspace_byte((U8)*s, FALSE);
        const STRLEN skip = UTF8SKIP(s);
        // A character cut off by the end of the string is not a space; the test keeps the lookup
        // from reading past strend.
        if (s + skip > strend)
            return FALSE;
        return Zarn_is_utf8_space((const U8 *)s);
    }
    return S_isspace_byte((U8)*s, locale);
}

/* the bytes split ' ' skips outside `use locale' */
static inline bool S_plain_space(U8 c)
{
    // Takes the bytes 9 to 13 except 11, and 32: the same set that S_isspace_byte accepts without
    // a locale, so the fast loops and the general ones split alike.
    return c == ' ' || (c >= '\t' && c <= '\r' && c != '\v');
}

static const char *S_next_char(const char *s, const char *strend, bool utf8)
{
    if (!utf8)
        return s + 1;
    const char *const n = s + UTF8SKIP(s);
    // A malformed last character could claim more bytes than are left, so the step stops at
    // strend.
    return n > strend ? strend : n;
}

OP *Zarn_pp_split(void)
{
    // Pops the limit, the string and the pattern op, then cuts the string with the simplest loop
    // the pattern allows, from spaces, lines, characters and literals to the full engine. The
    // loops leave s at the start of the uncut rest, which is handled in one place after them.
    dSP;
    dTARG;
    AV *ary = NULL;
    const I32 gimme = GIMME_V;
    const I32 oldsave = ZN_savestack_ix;
    I32 iters = 0;
    I32 trailing_empty = 0;
    SV *const limsv = POPs;
    const IV origlimit = SvIV(limsv);
    I32 limit = (I32)origlimit;
    SV *const sv = POPs;
    PMOP *const pm = (PMOP *)POPs;
    STRLEN len;
    const char *s = SvPV_const(sv, len);
    const bool do_utf8 = S_DO_UTF8(sv);
    const char *strend = s + len;
    bool realarray = FALSE;
    bool skipwhite = FALSE;
    MAGIC *tied = NULL;

    if (!pm || !s)
        Zarn_die("panic: pp_split");
    REGEXP *const rx = S_RX(pm);
    const bool locale = (RX_EXTFLAGS(rx) & RXf_PMf_LOCALE) != 0;
    if (locale && (RX_EXTFLAGS(rx) & (RXf_WHITE | RXf_SKIPWHITE)))
        ZN_tainted = TRUE;
    S_set_match_utf8(rx, do_utf8);

    const STRLEN slen = do_utf8 ? Zarn_utf8_length((const U8 *)s, (const U8 *)strend) : len;
    I32 maxiters = (I32)slen + 10;

    if (pm->op_pmtargetgv && (gimme != G_ARRAY || (pm->op_pmflags & PMf_ONCE))) {
        GV *const gv = pm->op_pmtargetgv;
        ary = GvAVn(gv);
    }
    // In scalar context with no array to fill only the number of fields matters, so no values are
    // created, and the run of empty fields at the end is tracked as a count.
    const bool counting = gimme == G_SCALAR && !ary;
    if (ary) {
        realarray = TRUE;
        PUTBACK;
        Zarn_av_extend(ary, 0);
        Zarn_av_clear(ary);
        SPAGAIN;
        // Fields for a tied array cannot be stored directly. The object goes on the stack under a
        // new mark, the fields pile up above it, and the PUSH method is called with them at the
        // end.
        if ((tied = (SvRMAGICAL(ary) ? Zarn_mg_find((SV *)ary, 'P') : NULL))) {
            PUSHMARK(SP);
            XPUSHs(tied->mg_obj ? tied->mg_obj : (SV *)ary);
        } else {
            // The array is about to own its elements. Old slots in one that did not count them are
            // blanked, so that no uncounted pointer is released later.
            if (!AvREAL(ary)) {
                AvREAL_on(ary);
                AvREIFY_off(ary);
                for (I32 i = AvFILLp(ary); i >= 0; i--)
                    AvARRAY(ary)[i] = &ZN_sv_undef;
            }
            PUTBACK;
            // The array becomes the argument stack, so each pushed field lands in it as an element
            // with no copy. The saved entry switches back when the scope is left, also after a
            // die.
            Zarn_save_pushptrptr((void *)ZN_curstack, (void *)ary, SAVEt_SWITCHSTACK);
            SWITCHSTACK(ZN_curstack, ary);
            SPAGAIN;
        }
    }
    // Kept as an offset, since a growing stack may move and leave a pointer behind.
    const I32 base = (I32)(SP - ZN_stack_base);
    const char *const orig = s;
    // Fields pushed straight into the array belong to it and must not be temporaries. In the other
    // cases they sit on the ordinary stack and have to be freed later.
    const bool make_mortal = !(realarray && !tied);

    const bool plain_bytes = !do_utf8 && !locale;
    if (RX_EXTFLAGS(rx) & RXf_SKIPWHITE) {
        skipwhite = TRUE;
        if (plain_bytes)
            while (s < strend && S_plain_space((U8)*s))
                s++;
        else
            while (s < strend && S_at_space(s, strend, do_utf8, locale))
                s = S_next_char(s, strend, do_utf8);
    }
    // Without a limit, one larger than the loop check allows is used, so it never cuts the work
    // short. The loops test --limit, so a limit of N makes at most N - 1 cuts: "a:b:c" with 2
    // gives "a" and "b:c". A negative limit is already past zero and does not stop them.
    if (!limit)
        limit = maxiters + 2;

// Adds one field, or only counts it. A non-empty field resets trailing_empty, so at the end that
// holds the length of the last run of empty ones.
#define S_PUSH_FIELD(p, n) do {                                              \
        if (counting) {                                                      \
            iters++;                                                         \
            if ((n) == 0) trailing_empty++; else trailing_empty = 0;         \
        } else {                                                             \
            SV *const dstr_ = Zarn_newSVpvn_flags((p), (STRLEN)(n),         \
                (do_utf8 ? SVf_UTF8 : 0) | (make_mortal ? SVs_TEMP : 0));    \
            XPUSHs(dstr_);                                                   \
        }                                                                    \
    } while (0)

    if ((RX_EXTFLAGS(rx) & RXf_WHITE) && plain_bytes) {
        while (--limit) {
            const char *m = s;
            /* the spaces all lie at or below ' ', which most bytes pass */
            while (m < strend && ((U8)*m > ' ' || !S_plain_space((U8)*m)))
                m++;
            if (m >= strend)
                break;
            S_PUSH_FIELD(s, m - s);
            s = m + 1;
            while (s < strend && S_plain_space((U8)*s))
                s++;
        }
    } else if (RX_EXTFLAGS(rx) & RXf_WHITE) {
        (void)skipwhite;
        while (--limit) {
            const char *m = s;
            while (m < strend && !S_at_space(m, strend, do_utf8, locale))
                m = S_next_char(m, strend, do_utf8);
            if (m >= strend)
                break;
            S_PUSH_FIELD(s, m - s);
            s = S_next_char(m, strend, do_utf8);
            while (s < strend && S_at_space(s, strend, do_utf8, locale))
                s = S_next_char(s, strend, do_utf8);
        }
    } else if (RX_EXTFLAGS(rx) & RXf_START_ONLY) {
        // Cuts after each newline, which stays in its field. A newline at the very end makes no
        // cut: "a\nb\n" gives "a\n" here and leaves "b\n" as the rest.
        while (--limit) {
            const char *m;
            for (m = s; m < strend && *m != '\n'; m++)
                ;
            m++;
            if (m >= strend)
                break;
            S_PUSH_FIELD(s, m - s);
            s = m;
        }
    } else if (RX_EXTFLAGS(rx) & RXf_NULL) {
        if (s < strend) {
            if (!counting) {
                // Room is made once for all fields. The unsigned cast turns a negative limit into
                // a huge number, so the character count is chosen then.
                const UV want = (UV)(limit - 1) < (UV)slen ? (UV)(limit - 1) : (UV)slen;
                EXTEND(SP, (I32)want);
            }
            while (--limit) {
                const char *const m = S_next_char(s, strend, do_utf8);
                S_PUSH_FIELD(s, m - s);
                s = m;
                if (s >= strend)
                    break;
            }
        }
    } else if (do_utf8 == ((RX_EXTFLAGS(rx) & RXf_MATCH_UTF8) != 0 && SvUTF8(rx))
               && (RX_EXTFLAGS(rx) & (RXf_USE_INTUIT_NOML | RXf_USE_INTUIT_ML))
               && !RX_NPARENS(rx) && (RX_EXTFLAGS(rx) & RXf_CHECK_ALL)
               && !(RX_EXTFLAGS(rx) & RXf_ANCH)) {
        const int tail = (RX_EXTFLAGS(rx) & RXf_INTUIT_TAIL) != 0;
        SV *const csv = RX_ENGINE(rx)->checkstr(rx);
        const I32 rxlen = RX_MINLENRET(rx);
        // A separator of one byte is found by a plain scan, without the set-up of a string search.
        if (rxlen == 1 && !SvUTF8(csv) && !tail) {
            const char c = *SvPV_nolen_const(csv);
            while (--limit) {
                const char *m;
                for (m = s; m < strend && *m != c; m++)
                    ;
                if (m >= strend)
                    break;
                S_PUSH_FIELD(s, m - s);
                s = do_utf8 ? (const char *)Zarn_utf8_hop((const U8 *)m, 1) : m + 1;
            }
        } else {
            const char *m;
            while (s < strend && --limit
                   && (m = Zarn_fbm_instr((unsigned char *)s, (unsigned char *)strend, csv,
                                          (RX_EXTFLAGS(rx) & RXf_PMf_MULTILINE) ? 1 : 0))) {
                S_PUSH_FIELD(s, m - s);
                s = do_utf8 ? (const char *)Zarn_utf8_hop((const U8 *)m, rxlen) : m + rxlen;
            }
        }
    } else {
        // Each match can add one field per group on top of its own, so the loop check has to allow
        // for them.
        maxiters += (I32)slen * (I32)RX_NPARENS(rx);
        const char *sbase = orig;
        while (s < strend && --limit) {
            PUTBACK;
            // The minimum end of 1 makes each match end past s, so a pattern that can match
            // nothing still cuts off at least one character. The stack pointer is published before
            // the call and read again after it, since code in the pattern may use the stack.
            const I32 rex_return = S_exec(rx, (char *)s, (char *)strend, (char *)sbase, 1, sv,
                                          NULL, 0);
            SPAGAIN;
            if (rex_return == 0)
                break;
            if (RX_EXTFLAGS(rx) & RXf_TAINTED_SEEN)
                ZN_tainted = TRUE;
            if ((RX_EXTFLAGS(rx) & RXf_COPY_DONE) && ReANY(rx)->subbeg != sbase) {
                const char *const m0 = s;
                s = ReANY(rx)->subbeg + (m0 - sbase);
                strend = s + (strend - m0);
                sbase = ReANY(rx)->subbeg;
            }
            const char *const m = RX_OFFS(rx)[0].start + sbase;
            S_PUSH_FIELD(s, m - s);
            if (RX_NPARENS(rx)) {
                // Groups follow the field they separate. One that took no part gives undef, which
                // counts as empty when trailing fields are dropped.
                for (U32 i = 1; i <= RX_NPARENS(rx); i++) {
                    const I32 gs = RX_OFFS(rx)[i].start, ge = RX_OFFS(rx)[i].end;
                    if (gs != -1 && ge != -1) {
                        S_PUSH_FIELD(sbase + gs, ge - gs);
                    } else if (counting) {
                        iters++;
                        trailing_empty++;
                    } else {
                        XPUSHs(&ZN_sv_undef);
                    }
                }
            }
            s = RX_OFFS(rx)[0].end + sbase;
        }
    }

    if (!counting)
        iters = (I32)(SP - ZN_stack_base) - base;
    if (iters > maxiters)
        Zarn_die("Split loop");

    // The rest becomes the last field if it has text, or if a limit was given and something was
    // cut. For "a,b,," a limit of -1 gives four fields, the last two empty; without a limit the
    // empty ones are removed and two remain.
    if (s < strend || (iters && origlimit)) {
        S_PUSH_FIELD(s, strend - s);
        if (!counting)
            iters++;
    } else if (!origlimit) {
        if (counting) {
            iters -= trailing_empty;
        } else {
            while (iters > 0 && (!TOPs || !SvANY(TOPs) || SvCUR(TOPs) == 0)) {
                // A field stored in the array is owned by it, so one that is dropped from the end
                // has to be made mortal to be freed.
                if (TOPs && !make_mortal)
                    Zarn_sv_2mortal(TOPs);
                *SP-- = &ZN_sv_undef;
                iters--;
            }
        }
    }
    PUTBACK;
    // Leaving the scope undoes the stack switch. sp is published before and fetched again after,
    // because it then refers to the other stack.
    LEAVE_SCOPE(oldsave);
    SPAGAIN;

    if (realarray) {
        if (!tied) {
            if (SvSMAGICAL(ary)) {
                PUTBACK;
                Zarn_mg_set((SV *)ary);
                SPAGAIN;
            }
            if (gimme == G_ARRAY) {
                EXTEND(SP, iters);
                // Only pointers are copied: the array keeps its elements and the caller's list
                // refers to the same ones.
                Copy(AvARRAY(ary), SP + 1, iters, SV *);
                SP += iters;
                RETURN;
            }
        } else {
            PUTBACK;
            ENTER;
            (void)Zarn_call_method("PUSH", G_SCALAR | G_DISCARD);
            LEAVE;
            SPAGAIN;
            if (gimme == G_ARRAY) {
                EXTEND(SP, iters);
                for (I32 i = 0; i < iters; i++) {
                    // The elements are read back from the tied array instead of reusing the pushed
                    // fields, since its class decides what it keeps.
                    SV **const svp = Zarn_av_fetch(ary, i, FALSE);
                    PUSHs(svp ? *svp : &ZN_sv_undef);
                }
                RETURN;
            }
        }
    } else if (gimme == G_ARRAY) {
        RETURN;
    }
    GETTARGET;
    PUSHi(iters);
    RETURN;
}

/* `my @f = split ...` (or into a lexical array the right side does not
 * read) as a statement: the list assignment's steps done here, except
 * that each field, a temporary no one else holds, goes into the array
 * itself instead of a copy of it.  An array with magic, and taint checks,
 * take the ops as they stand. */
static OP *S_pp_split_into_lexical(void)
{
    // Zarn_fuse_split has checked that split, pushmark, the array op and the assignment follow one
    // another, which makes these three steps valid.
    OP *const lmark = ZN_op->op_next;
    OP *const padav = lmark->op_next;
    OP *const aassign = padav->op_next;
    if (ZN_tainting)
        return Zarn_pp_split();
    (void)Zarn_pp_split();
    /* the split's pattern may have run code: the array is looked at now */
    SV **const slot = &ZN_curpad[padav->op_targ];
    // Returning the pushmark op resumes the ordinary chain with the fields still on the stack, so
    // an array that needs the full treatment loses nothing by the attempt.
    if (SvMAGICAL(*slot) || SvREADONLY(*slot) || SvTYPE(*slot) != SVt_PVAV)
        return lmark;
    if (padav->op_private & OPpLVAL_INTRO)
        SAVECLEARSV(*slot);
    AV *const ary = (AV *)*slot;
    // Pops the mark that the list assignment would have taken. The fields are the entries above
    // it.
    SV **const mark = ZN_stack_base + POPMARK;
    SV **const sp = ZN_stack_sp;
    const I32 n = (I32)(sp - mark);
    Zarn_av_clear(ary);
    if (n)
        Zarn_av_extend(ary, n - 1);
    SV **const dst = AvARRAY(ary);
    for (I32 i = 0; i < n; i++) {
        dst[i] = mark[i + 1] ? Zarn_element_copy(mark[i + 1], true) : Zarn_newSV(0);
        // The fill index grows with each stored element, so if copying one dies, the array covers
        // only slots that have been set.
        AvFILLp(ary) = i;
    }
    ZN_stack_sp = mark;
    // Goes on after the assignment, since this function has done the work of the three ops
    // between.
    return aassign->op_next;
}

// Gives a split the combined function if its whole result goes into one lexical array in a void
// statement. Only the function pointer is changed; the ops stay linked as they were, which is what
// S_pp_split_into_lexical falls back on.
void Zarn_fuse_split(OP *o)
{
    OP *rmark, *llist;
    /* a split's fields are all new, so no variable on the right (such as
     * $_, which makes the assignment common) can share one with the array */
    OP *const split = Zarn_aassign_sole_source(o, 1u << OPf_WANT_VOID, OP_SPLIT, &rmark, &llist, true);
    if (!split)
        return;
    // A split whose pattern op names a target array already stores its fields itself, so it is
    // left alone.
    OP *const pushre = cLISTOPx(split)->op_first;
    if (!pushre || pushre->op_type != OP_PUSHRE || cPMOPx(pushre)->op_pmtargetgv)
        return;
    OP *const lmark = cLISTOPx(llist)->op_first;
    OP *const av = lmark ? lmark->op_sibling : NULL;
    // The left side must be a pushmark and exactly one array, in this running order. The function
    // pointers are compared too: an op whose behaviour was replaced would be skipped by the
    // combined form. State variables are left to the ordinary assignment.
    if (!av || av->op_sibling || av->op_type != OP_PADAV || av->op_ppaddr != ZN_ppaddr[OP_PADAV]
        || (av->op_private & OPpPAD_STATE) || lmark->op_type != OP_PUSHMARK
        || lmark->op_ppaddr != ZN_ppaddr[OP_PUSHMARK] || split->op_next != lmark
        || lmark->op_next != av || av->op_next != o)
        return;
    split->op_ppaddr = S_pp_split_into_lexical;
}

ZN_END_EXTERN_C
