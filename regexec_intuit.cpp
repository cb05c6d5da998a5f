/* regexec_intuit.cpp: ruling out start positions before the matcher runs.
 *
 * The precheck finds the pattern's must-have substring and from where it
 * stands derives the earliest start a match could have; the class scan
 * skips to the next character a match can begin with.  Both may only
 * ever skip positions at which no match can start.
 */
#include "re_debug.h"
#include "zarn.h"
#include "regexec.h"
#include "regexec_int.h"
#include "regcomp_study.h"
#include "re_trace.h"
#include <string.h>

#define LEN_INF 0x7fffffff

extern "C" I32 *ZN_screamfirst;
extern "C" I32 ZN_screamcount[256];

/* A substring in the other coding: the text (without the newline a tail
 * mark appends), converted, and prepared as the original was.
 * ZN_sv_undef when it has no byte form. */
SV *S_sub_convert(SV *from, bool to_utf8)
{
    STRLEN len = SvCUR(from);
    if (SvTAIL(from) && len)
        len--;
    SV *const sv = Zarn_newSVpvn(SvPVX(from), len);
    if (to_utf8)
        Zarn_sv_utf8_upgrade_flags_grow(sv, 2, 0);
    else {
        SvUTF8_on(sv);
        if (!Zarn_sv_utf8_downgrade(sv, TRUE)) {
            SvREFCNT_dec(sv);
            return &ZN_sv_undef;
        }
    }
    if (SvVALID(from))
        Zarn_fbm_compile(sv, BmFLAGS(from));
    return sv;
}

/* The substring of entry i in the subject's coding; null when it has
 * none, ZN_sv_undef when it cannot occur in such a subject. */
static inline SV *S_sub_form(regexp *prog, int i, bool utf8)
{
    struct reg_substr_datum *const d = &prog->substrs->data[i];
    SV **const want = utf8 ? &d->utf8_substr : &d->substr;
    /* asked on every call: the form is made once and kept */
    if (!*want) {
        SV *const from = utf8 ? d->substr : d->utf8_substr;
        if (from)
            *want = S_sub_convert(from, utf8);
    }
    return *want;
}

/* Whether the caller's study tables can stand in for searching little in
 * the subject [strbeg, strend) of sv.  The caller vouches that the tables
 * are sv's; this only refuses what they cannot describe, and a long
 * subject where the text's rarest byte is common (walking its places is
 * slower than reading the text).  A tail text without /m is only
 * compared at the end, which no table beats. */
bool S_studied_fits(SV *sv, const char *strbeg, const char *strend, SV *little, bool ml)
{
    if (!(sv && SvSCREAM(sv) && !SvUTF8(sv)
          && !ZN_reg_state.reg_match_utf8 && (STRLEN)(strend - strbeg) == SvCUR(sv)
          && little && little != &ZN_sv_undef && SvVALID(little) && !SvUTF8(little)
          && SvCUR(little) > 0 && (ml || !SvTAIL(little))))
        return false;
    const I32 len = (I32)(strend - strbeg);
    return len < 256 || ZN_screamcount[BmRARE(little)] <= len / 32;
}

/* little within [from, to] by the study tables (last: its last place
 * there).  The tables count in the scalar's own buffer; the subject may be
 * a copy of it, so the place found is moved onto strbeg.  iter carries
 * the table walk on between searches whose windows only move forward. */
char *S_scream_search(SV *sv, char *strbeg, char *strend, char *from, char *to, SV *little,
                      I32 *iter, bool last)
{
    I32 local = -1;
    if (!iter)
        iter = &local;
    if (from < strbeg)
        from = strbeg;
    if (from > to)
        return NULL;
    char *const buf = SvPVX(sv);
    char *p = Zarn_screaminstr(sv, little, (I32)(from - strbeg), (I32)(strend - to), iter,
                               last ? 1 : 0);
    if (!p)
        return NULL;
    p = strbeg + (p - buf);
    return p < from || p > to ? NULL : p;
}

/* the check entry copies one of the other two; both get the subject's
 * form at once, since the driver's scan reads either */
static SV *S_check_form(regexp *prog, bool utf8)
{
    struct reg_substrs *const sb = prog->substrs;
    int which = -1;
    for (int i = 0; i < 2; i++)
        if ((sb->data[2].substr && sb->data[2].substr == sb->data[i].substr)
            || (sb->data[2].utf8_substr && sb->data[2].utf8_substr == sb->data[i].utf8_substr))
            which = i;
    for (int i = 0; i < 2; i++)
        (void)S_sub_form(prog, i, utf8);
    if (which < 0)
        return utf8 ? sb->data[2].utf8_substr : sb->data[2].substr;
    sb->data[2].substr = sb->data[which].substr;
    sb->data[2].utf8_substr = sb->data[which].utf8_substr;
    return utf8 ? sb->data[2].utf8_substr : sb->data[2].substr;
}

static char *S_hop(char *s, I32 n, const char *lim, bool utf8)
{
    if (n == 0)
        return s;
    if (!utf8) {
        if (n >= 0)
            return (lim - s) < n ? (char *)lim : s + n;
        return (s - lim) < -n ? (char *)lim : s + n;
    }
    return S_reghop3(s, n, lim);
}

/* A tail text in [from, to]: with its newline anywhere when ml, or
 * without it ending at to; without ml only at to.  memmem for the long
 * search, as S_sub_find does. */
char *S_tail_find(char *from, char *to, SV *little, bool ml)
{
    const STRLEN l = SvCUR(little);
    if (from > to)
        return NULL;
    if (ml && l > 0 && (STRLEN)(to - from) >= l) {
        char *const p = (char *)memmem(from, (size_t)(to - from), SvPVX(little), l);
        if (p)
            return p;
    }
    if (!ml)
        return Zarn_fbm_instr((unsigned char *)from, (unsigned char *)to, little, 0);
    if (l == 0 || (STRLEN)(to - from) < l - 1)
        return NULL;
    return memcmp(to - (l - 1), SvPVX(little), l - 1) == 0 ? to - (l - 1) : NULL;
}

/* The usefulness of a check substring.  A prepared (searchable) scalar
 * keeps it in its own slot; any other keeps what has been spent of the
 * starting 100 in its integer slot, which a fresh body holds as zero. */
static I32 S_useful(SV *sv)
{
    if (SvTYPE(sv) >= SVt_PVGV && (SvFLAGS(sv) & SVpbm_VALID))
        return BmUSEFUL(sv);
    if (SvTYPE(sv) < SVt_PVMG)
        return 100;
    return 100 - ((XPVMG *)SvANY(sv))->xiv_u.xivu_i32;
}

static void S_useful_add(SV *sv, I32 n)
{
    if (!sv || sv == &ZN_sv_undef)
        return;
    if (SvTYPE(sv) >= SVt_PVGV && (SvFLAGS(sv) & SVpbm_VALID)) {
        BmUSEFUL(sv) += n;
        return;
    }
    if (SvTYPE(sv) < SVt_PVMG)
        Zarn_sv_upgrade(sv, SVt_PVMG);
    ((XPVMG *)SvANY(sv))->xiv_u.xivu_i32 -= n;
}

/* a floating check substring that keeps letting the match start where
 * the search does only costs time: drop it and the floating entry */
static void S_drop_check(regexp *prog)
{
    struct reg_substrs *const sb = prog->substrs;
    SvREFCNT_dec(sb->data[1].substr);
    SvREFCNT_dec(sb->data[1].utf8_substr);
    sb->data[1].substr = sb->data[1].utf8_substr = NULL;
    sb->data[2].substr = sb->data[2].utf8_substr = NULL;
    prog->extflags &= ~(RXf_USE_INTUIT_NOML | RXf_USE_INTUIT_ML);
}

/* which entry the check substring is: 0 anchored, 1 floating, -1 other */
static int S_check_which(regexp *prog, SV *check)
{
    struct reg_substrs *const sb = prog->substrs;
    for (int i = 0; i < 2; i++)
        if (check == sb->data[i].substr || check == sb->data[i].utf8_substr)
            return i;
    return -1;
}

/* the end a text's occurrence may reach when shift characters of the
 * pattern must follow it */
static char *S_end_room(char *strend, I32 shift, char *strbeg, bool utf8)
{
    if (shift <= 0)
        return strend;
    if (!utf8)
        return strend - strbeg < shift ? strbeg : strend - shift;
    return S_reghop3(strend, -shift, strbeg);
}

/* The last search for the text that is not the check: from where, and
 * its first occurrence from there (null: none up to the window's end).
 * A search from no earlier than that, and no later than the occurrence,
 * has the same answer, so text already ruled out is not read again. */
struct other_memo {
    char *from;
    char *found;
    bool set;
};

static char *S_find_other(other_memo *m, char *from, char *to, SV *little)
{
    if (m->set && from >= m->from && (!m->found || from <= m->found))
        return m->found;
    char *const p = S_sub_find(from, to, little, false);
    m->from = from;
    m->found = p;
    m->set = true;
    return p;
}

/* With the start fixed at t: does the text that is not the check stand
 * where the pattern puts it?  which is the check's entry. */
static bool S_other_at(int which, char *t, SV *anch, I32 a_off, char *anch_end, SV *flt,
                       I32 f_min, I32 f_max, char *flt_end, char *strend, bool utf8,
                       other_memo *memo)
{
    if (which == 1) {
        char *const p = S_hop(t, a_off, strend, utf8);
        const STRLEN l = SvCUR(anch);
        return p <= anch_end && (STRLEN)(anch_end - p) >= l && memcmp(p, SvPVX(anch), l) == 0;
    }
    char *const p = S_find_other(memo, S_hop(t, f_min, strend, utf8), flt_end, flt);
    return p && (f_max == LEN_INF || p <= S_hop(t, f_max, strend, utf8));
}

/* Does the check text stand at at?  A tail text must end the subject,
 * with or without its newline; under /m its newline may end a line. */
static bool S_text_at(const char *at, const char *strend, SV *check, bool ml)
{
    const STRLEN l = SvCUR(check);
    if (at > strend)
        return false;
    const STRLEN avail = (STRLEN)(strend - at);
    if (!SvTAIL(check))
        return avail >= l && memcmp(at, SvPVX(check), l) == 0;
    if (avail + 1 == l)
        return memcmp(at, SvPVX(check), l - 1) == 0;
    if (avail < l || (!ml && avail > l))
        return false;
    return memcmp(at, SvPVX(check), l) == 0;
}

#ifdef ZARN_RE_DEBUG
extern "C" const char *my_re_sub_quote(SV *little, int n)
{
    SV *const d = ZN_debug_pad[n];
    const STRLEN l = SvCUR(little);
    Zarn_pv_pretty(d, SvPVX(little), SvTAIL(little) && l ? l - 1 : l, 60, RE_C(0), RE_C(1),
                   PV_PRETTY_QUOTE | PV_PRETTY_ELLIPSES | PV_ESCAPE_RE
                       | (SvUTF8(little) ? PV_ESCAPE_UNI : 0));
    return SvPVX(d);
}

enum { OTHER_AT, OTHER_GIVE_UP, OTHER_TRY_FLOATING, OTHER_TRY_ANCHORED };

/* The verdict on the text that is not the check (which is the check's
 * entry): where it stands, or that it rules out this occurrence of the
 * check and where the search goes on. */
static void S_trace_other(bool found, int which, SV *other, int how, long off)
{
    RE_PR("%s %s substr %s%s", found ? "Found" : "Contradicts",
          which == 1 ? "anchored" : "floating", my_re_sub_quote(other, 1),
          SvTAIL(other) ? "$" : "");
    switch (how) {
    case OTHER_AT:
        RE_PR(" at offset %ld...\n", off);
        break;
    case OTHER_GIVE_UP:
        RE_PR(", giving up...\n");
        break;
    case OTHER_TRY_FLOATING:
        RE_PR(", trying floating at offset %ld...\n", off);
        break;
    default:
        RE_PR(", trying anchored starting at offset %ld...\n", off);
        break;
    }
}
/* where the text that is not the check stood when S_other_at took it */
#define OTHER_PLACE(t) (which == 1 ? S_hop((t), a_off, strend, utf8) : memo.found)
#endif

#ifdef ZARN_RE_DEBUG
/* the traced precheck: the heading and the verdict around the search */
#define INTUIT_BODY my_intuit_body
/* set when the precheck lets the match start where it was asked to
 * without looking at the subject */
static bool S_gave_up;
extern "C" char *INTUIT_BODY(REGEXP *rx, SV *sv, char *strpos, char *strend, U32 flags,
                             re_scream_pos_data *data);

extern "C" char *
Zarn_re_intuit_start(REGEXP *rx, SV *sv, char *strpos, char *strend, U32 flags,
                     re_scream_pos_data *data)
{
    RE_FLAGS_DECL;
    DEBUG_EXECUTE_r({
        if (strend < strpos) {
            RE_PR("String too short... [re_intuit_start]\n");
        } else
            S_debug_start_match(rx, sv && SvUTF8(sv), strpos, strend,
                                sv ? "Guessing start of match in sv for"
                                   : "Guessing start of match in string for");
    });
    S_gave_up = false;
    char *const r = INTUIT_BODY(rx, sv, strpos, strend, flags, data);
    DEBUG_EXECUTE_r({
        if (r)
            RE_PR("%s%s:%s match at offset %ld\n", RE_C(4), S_gave_up ? "Giving up" : "Guessed",
                  RE_C(5), (long)(r - strpos));
        else
            RE_PR("%sMatch rejected by optimizer%s\n", RE_C(4), RE_C(5));
    });
    return r;
}
#else
#define INTUIT_BODY Zarn_re_intuit_start
#endif

extern "C" char *
INTUIT_BODY(REGEXP *rx, SV *sv, char *strpos, char *strend, U32 flags,
            re_scream_pos_data *data)
{
    RE_FLAGS_CUR;
    regexp *const prog = ReANY(rx);
    struct reg_state *const rs = &ZN_reg_state;
    const bool utf8 = sv && SvUTF8(sv);

    if (utf8)
        prog->extflags |= RXf_MATCH_UTF8;
    else
        prog->extflags &= ~RXf_MATCH_UTF8;
    rs->reg_match_utf8 = utf8;
    if (SvUTF8((SV *)rx))
        rs->reg_flags |= REGF_UTF8;
    const bool fold_varies = Zarn_reg_fold_fixup(rx, utf8);
    if (prog->minlen > strend - strpos) {
        DEBUG_EXECUTE_r(RE_PR("String too short... [re_intuit_start]\n"));
        return NULL;
    }
    char *const strbeg = rs->bostr && rs->bostr <= strpos ? rs->bostr : strpos;
    rs->regeol = strend;
    if (!prog->substrs || fold_varies) {
        RE_DEBUG_ONLY(S_gave_up = true);
        return strpos;
    }
    SV *const check = S_check_form(prog, utf8);
    if (!check) {
        RE_DEBUG_ONLY(S_gave_up = true);
        return strpos;
    }
    if (check == &ZN_sv_undef) {
        DEBUG_EXECUTE_r(RE_PR("Non-utf8 string cannot match utf8 check string\n"));
        return NULL;
    }
    /* a \G start is the matcher's to find */
    if (prog->extflags & RXf_ANCH_GPOS) {
        RE_DEBUG_ONLY(S_gave_up = true);
        return strpos;
    }

    const struct reg_substr_datum *const d = &prog->substrs->data[2];
    const I32 min_off = d->min_offset;
    const I32 max_off = d->max_offset;
    const bool at_start = ((prog->extflags & RXf_ANCH_SBOL)
                           || ((prog->extflags & RXf_ANCH_BOL)
                               && !(prog->extflags & RXf_PMf_MULTILINE)))
        && !(prog->intflags & INTF_IMPLICIT);
    const bool ml_anch = !at_start && (prog->extflags & (RXf_ANCH_BOL | RXf_ANCH_MBOL | RXf_ANCH_SBOL));

    if (at_start && sv && !SvROK(sv) && strpos != strbeg) {
        DEBUG_EXECUTE_r(RE_PR("Not at start...\n"));
        return NULL;
    }

    /* the other substring is verified too when both are known in this
     * coding and their offsets count forwards from the start */
    const int which = S_check_which(prog, check);
    SV *const anch = S_sub_form(prog, 0, utf8);
    SV *const flt = S_sub_form(prog, 1, utf8);
    const I32 a_off = prog->substrs->data[0].min_offset;
    const I32 f_min = prog->substrs->data[1].min_offset;
    const I32 f_max = prog->substrs->data[1].max_offset;
    const bool other = which >= 0 && anch && flt && !(prog->extflags & RXf_INTUIT_TAIL)
        && anch != &ZN_sv_undef && flt != &ZN_sv_undef && !SvTAIL(anch) && !SvTAIL(flt)
        && a_off >= 0 && f_min >= 0 && f_max >= f_min;
    const bool ml = (prog->extflags & RXf_PMf_MULTILINE) != 0;

    /* the optimiser's start class (a node inside the program is the
     * driver's to scan) */
    const regnode *cls = prog->pprivate->regstclass;
    {
        const regnode *const pbeg = RXi_PROGRAM(prog->pprivate);
        if (cls && ((cls >= pbeg && cls <= pbeg + prog->pprivate->proglen)
                    || RXN_OP(cls) != RN_ANYOF))
            cls = NULL;
    }

    /* what follows each text in the pattern must still fit after it */
    char *const check_end = S_end_room(strend, d->end_shift, strbeg, utf8);
    char *const anch_end = S_end_room(strend, prog->substrs->data[0].end_shift, strbeg, utf8);
    char *const flt_end = S_end_room(strend, prog->substrs->data[1].end_shift, strbeg, utf8);

    char *s = strpos;
    char *t;
    other_memo memo = {NULL, NULL, false};
    DEBUG_OPTIMISE_MORE_r(RE_PR("Check offset min: %ld Start shift: %ld End shift %ld "
                                "Real End Shift: %ld\n", (long)min_off,
                                (long)(S_hop(strpos, min_off, strend, utf8) - strpos),
                                (long)d->end_shift, (long)(strend - check_end)));
    if (at_start && min_off == max_off && !(prog->extflags & RXf_CANY_SEEN)) {
        /* the text's place is fixed: compare there, search nothing */
        char *const at = S_hop(strpos, min_off, strend, utf8);
        if (!S_text_at(at, strend, check, ml)) {
            DEBUG_EXECUTE_r(RE_PR(SvTAIL(check) && !ml && at <= strend
                                          && (STRLEN)(strend - at) > SvCUR(check)
                                      ? "String too long...\n" : "String not equal...\n"));
            goto fail_reward;
        }
        if (other) {
            const bool ok = S_other_at(which, strpos, anch, a_off, anch_end, flt, f_min, f_max,
                                       flt_end, strend, utf8, &memo);
            DEBUG_EXECUTE_r(S_trace_other(ok, which, which == 1 ? anch : flt,
                                          ok ? OTHER_AT : OTHER_GIVE_UP,
                                          ok ? (long)(OTHER_PLACE(strpos) - strbeg) : 0));
            if (!ok)
                goto fail_reward;
        }
        t = strpos;
        goto at_start_ok;
    }
    {
    /* with the study tables the search walks the places of the text's
     * rarest byte; a walk goes on from its last find while the windows
     * only move forward */
    const bool studied = S_studied_ok(flags, sv, strbeg, strend, check, ml);
    I32 local_iter = -1;
    I32 *const iter = studied && data ? data->scream_pos : &local_iter;
    char *walked = NULL;
    if (studied) {
        *iter = -1;
        if (ZN_screamfirst[BmRARE(check)] < 0
            && !(SvTAIL(check) && BmRARE(check) == '\n'
                 && BmPREVIOUS(check) == SvCUR(check) - 1)) {
            /* the tables know the subject lacks the text's rarest byte */
            DEBUG_EXECUTE_r(RE_PR("Not present...\n"));
            goto fail_reward;
        }
    }
    char *prev_s = NULL;
    for (;;) {
        /* each round starts later; in malformed UTF-8 the hops back and
         * forth disagree and could bring a round back where one began */
        if (utf8 && prev_s && s <= prev_s) {
            s = S_hop(prev_s, 1, strend, utf8);
            if (s >= strend)
                goto fail_reward;
        }
        prev_s = s;
        char *const from = S_hop(s, min_off, strend, utf8);
        char *found;
        DEBUG_OPTIMISE_MORE_r(RE_PR("Check offset min:%ld max:%ld S:%ld t:%ld D:%ld end:%ld\n",
                                    (long)min_off, (long)max_off, (long)(s - strbeg),
                                    (long)(from - strbeg), (long)(from - s),
                                    (long)(check_end - strbeg)));
        if (studied) {
            found = S_scream_walk(sv, strbeg, strend, from, check_end, check, iter, &walked);
            if (data)
                *data->scream_olds = found;
        } else {
            DEBUG_OPTIMISE_MORE_r({
                const long n = check_end > from ? (long)(check_end - from) : 0;
                RE_PR("fbm_instr len=%d str=<%.*s>\n", (int)n, (int)(n > 20 ? 20 : n), from);
            });
            found = S_sub_find(from, check_end, check, ml);
        }
        DEBUG_EXECUTE_r({
            RE_PR("%s %s substr %s%s%s", found ? "Found" : "Did not find",
                  which == 1 ? "floating" : "anchored", my_re_sub_quote(check, 0),
                  SvTAIL(check) ? "$" : "", found ? " at offset " : "...\n");
            if (found)
                RE_PR("%ld...\n", (long)(found - strbeg));
        });
        if (!found)
            goto fail_reward;
        if (at_start) {
            if (min_off == max_off && found != from)
                goto fail_reward;
            if (max_off != LEN_INF && found > S_hop(strpos, max_off, strend, utf8))
                goto fail_reward;
            if (other) {
                const bool ok = S_other_at(which, strpos, anch, a_off, anch_end, flt, f_min,
                                           f_max, flt_end, strend, utf8, &memo);
                DEBUG_EXECUTE_r(S_trace_other(ok, which, which == 1 ? anch : flt,
                                              ok ? OTHER_AT : OTHER_GIVE_UP,
                                              ok ? (long)(OTHER_PLACE(strpos) - strbeg) : 0));
                if (!ok)
                    goto fail_reward;
            }
            t = strpos;
            goto at_start_ok;
        }
        /* the earliest start that puts the substring in reach */
        t = s;
        if (max_off != LEN_INF) {
            char *const back = S_hop(found, -max_off, s, utf8);
            if (back > t)
                t = back;
        }
        if (!ml_anch) {
            if (!other)
                goto placed;
            if (which == 1) {
                /* found is the first floating text a start from t on can
                 * use; the anchored text must stand at its offset from a
                 * start that this occurrence still allows */
                char *const hi = S_hop(found, -f_min, strbeg, utf8);
                char *const afrom = S_hop(t, a_off, strend, utf8);
                DEBUG_EXECUTE_r(RE_PR("Looking for anchored substr starting at offset %ld...\n",
                                      (long)(afrom - strbeg)));
                char *const p = S_find_other(&memo, afrom, anch_end, anch);
                if (!p) {
                    DEBUG_EXECUTE_r(S_trace_other(false, which, anch, OTHER_GIVE_UP, 0));
                    goto fail_reward;
                }
                char *const st = S_hop(p, -a_off, strbeg, utf8);
                if (st <= hi) {
                    DEBUG_EXECUTE_r(S_trace_other(true, which, anch, OTHER_AT, (long)(p - strbeg)));
                    t = st > t ? st : t;
                    goto placed;
                }
                s = st;
                DEBUG_EXECUTE_r(S_trace_other(false, which, anch, OTHER_TRY_FLOATING,
                                              (long)(S_hop(s, min_off, strend, utf8) - strbeg)));
            } else {
                /* the start is fixed by the anchored text: the floating
                 * one must lie in its window from there */
                char *const ffrom = S_hop(t, f_min, strend, utf8);
                DEBUG_EXECUTE_r(RE_PR("Looking for %s substr starting at offset %ld...\n",
                                      "floating", (long)(ffrom - strbeg)));
                char *const p = S_find_other(&memo, ffrom, flt_end, flt);
                if (!p) {
                    DEBUG_EXECUTE_r(S_trace_other(false, which, flt, OTHER_GIVE_UP, 0));
                    goto fail_reward;
                }
                if (f_max == LEN_INF || p <= S_hop(t, f_max, strend, utf8)) {
                    DEBUG_EXECUTE_r(S_trace_other(true, which, flt, OTHER_AT, (long)(p - strbeg)));
                    goto placed;
                }
                char *const st = S_hop(p, -f_max, strbeg, utf8);
                char *const next = S_hop(t, 1, strend, utf8);
                s = st > next ? st : next;
                DEBUG_EXECUTE_r(S_trace_other(false, which, flt, OTHER_TRY_ANCHORED,
                                              (long)(S_hop(s, min_off, strend, utf8) - strbeg)));
            }
            if (s >= strend)
                goto fail_reward;
            continue;
        placed:
            if (cls) {
                /* starts from t up to the last one this occurrence of the
                 * check text allows: the first the class takes */
                char *const last = S_hop(found, -min_off, strbeg, utf8);
                char *const lim = S_hop(last, 1, strend, utf8);
                DEBUG_EXECUTE_r(RE_PR("start_shift: %ld check_at: %ld s: %ld endpos: %ld\n",
                                      (long)min_off, (long)(found - strbeg), (long)(t - strbeg),
                                      (long)(lim - strbeg)));
                char *const c = Zarn_re_find_byclass(cls, t, lim, utf8);
                if (c && c <= last) {
                    DEBUG_EXECUTE_r({
                        if (c == t)
                            RE_PR("Does not contradict STCLASS...\n");
                        else
                            RE_PR("By STCLASS: moving %ld --> %ld\n", (long)(t - strbeg),
                                  (long)(c - strbeg));
                    });
                    t = c;
                    goto decided;
                }
                /* none: a later start needs a later occurrence; none at
                 * the end is the class's finding, not the text's */
                s = lim;
                if (s >= strend) {
                    DEBUG_EXECUTE_r(RE_PR("Could not match STCLASS...\n"));
                    return NULL;
                }
                DEBUG_EXECUTE_r(RE_PR("This position contradicts STCLASS...\n"));
                continue;
            }
            goto decided;
        }
        /* the match begins a line; a leading implicit .* may also begin
         * where the search does */
        if (t != strbeg && t[-1] != '\n'
            && !(t == strpos && (prog->intflags & INTF_IMPLICIT))) {
            DEBUG_EXECUTE_r(RE_PR("Looking for /%s^%s/m starting at offset %ld...\n", RE_C(0),
                                  RE_C(1), (long)(t - strbeg)));
            char *const nl = (char *)memchr(t, '\n', strend - t);
            if (!nl) {
                DEBUG_EXECUTE_r(RE_PR("Did not find /%s^%s/m...\n", RE_C(0), RE_C(1)));
                goto fail_reward;
            }
            t = nl + 1;
            DEBUG_EXECUTE_r({
                char *const cf = S_hop(t, min_off, strend, utf8);
                if (cf <= found)
                    RE_PR("Found /%s^%s/m at offset %ld...\n", RE_C(0), RE_C(1),
                          (long)(t - strbeg));
                else if (which == 0)
                    RE_PR("Found /%s^%s/m at offset %ld, rescanning for anchored from offset "
                          "%ld...\n", RE_C(0), RE_C(1), (long)(t - strbeg), (long)(cf - strbeg));
                else
                    RE_PR("Found /%s^%s/m, restarting lookup for check-string at offset "
                          "%ld...\n", RE_C(0), RE_C(1), (long)(cf - strbeg));
            });
        } else
            DEBUG_EXECUTE_r({
                if (t == strpos)
                    RE_PR("Starting position does not contradict /%s^%s/m...\n", RE_C(0), RE_C(1));
                else
                    RE_PR("Position at offset %ld does not contradict /%s^%s/m...\n",
                          (long)(t - strbeg), RE_C(0), RE_C(1));
            });
        if (S_hop(t, min_off, strend, utf8) <= found) {
            /* a line start the other text and the start class allow;
             * else try later ones */
            bool ok = true;
            if (other) {
                ok = S_other_at(which, t, anch, a_off, anch_end, flt, f_min, f_max, flt_end,
                                strend, utf8, &memo);
                DEBUG_EXECUTE_r({
                    if (ok)
                        S_trace_other(true, which, which == 1 ? anch : flt, OTHER_AT,
                                      (long)(OTHER_PLACE(t) - strbeg));
                    else
                        S_trace_other(false, which, which == 1 ? anch : flt,
                                      which == 1 ? OTHER_TRY_FLOATING : OTHER_TRY_ANCHORED,
                                      (long)(S_hop(S_hop(t, 1, strend, utf8), min_off, strend,
                                                   utf8) - strbeg));
                });
            }
            if (ok && cls) {
                ok = Zarn_re_find_byclass(cls, t, S_hop(t, 1, strend, utf8), utf8) == t;
                DEBUG_EXECUTE_r(RE_PR(ok ? "Does not contradict STCLASS...\n"
                                         : "This position contradicts STCLASS...\n"));
            }
            if (ok)
                goto decided;
            t = S_hop(t, 1, strend, utf8);
        }
        s = t;
        if (s >= strend)
            goto fail_reward;
    }
    }

decided:
    if (t != strpos) {
        S_useful_add(check, 1);
        return t;
    }
at_start_ok:
    /* letting the match start where the search does rules nothing out */
    if (!(prog->intflags & INTF_NAUGHTY)) {
        S_useful_add(check, -1);
        if (which == 1 && S_useful(check) < 0) {
            DEBUG_EXECUTE_r(RE_PR("... Disabling check substring...\n"));
            S_drop_check(prog);
        }
    }
    /* a start fixed at the subject's start must also begin as the class
     * says */
    if (at_start && cls) {
        const bool ok = Zarn_re_find_byclass(cls, t, S_hop(t, 1, strend, utf8), utf8) == t;
        DEBUG_EXECUTE_r(RE_PR(ok ? "Does not contradict STCLASS...\n"
                                 : "Could not match STCLASS...\n"));
        if (!ok)
            return NULL;
    }
    return t;

fail_reward:
    S_useful_add(check, 5);
    return NULL;
}

/* ------------------------------------------------------------------ */
/* the start-class scan                                                */

extern "C" char *
Zarn_re_find_byclass(const regnode *cls, char *s, char *strend, bool utf8)
{
    const U8 *const bm = (const U8 *)((const regnode_charclass *)cls)->bitmap;
    const bool wide = (cls->flags & ANYOF_FL_UNICODE_ALL) != 0;
    /* the locale classes \w \W \s \S \d \D, tested as the class nodes
     * test them */
    const U8 *const cb = (cls->flags & ANYOF_FL_CLASS) && ANYOF_CLASS(cls)[0]
        ? (const U8 *)ANYOF_CLASS(cls) : NULL;
    if (cb)
        ZN_reg_state.reg_flags |= REGF_TAINTED;
    if (!utf8) {
        if (cb) {
            for (; s < strend; s++) {
                const U8 c = (U8)*s;
                if ((bm[c >> 3] & (1 << (c & 7))) || S_locale_class_bits(cb, c))
                    return s;
            }
            return NULL;
        }
        for (; s < strend; s++) {
            const U8 c = (U8)*s;
            if (bm[c >> 3] & (1 << (c & 7)))
                return s;
        }
        return NULL;
    }
    while (s < strend) {
        const U8 b = (U8)*s;
        if (b < 0x80) {
            if ((bm[b >> 3] & (1 << (b & 7))) || (cb && S_locale_class_bits(cb, b)))
                return s;
            s++;
            continue;
        }
        /* a class that reaches beyond Latin-1 may also take 0x80-0xFF in
         * a UTF-8 subject where its bitmap (byte semantics) does not */
        if (wide)
            return s;
        STRLEN l = 0;
        const UV c = Zarn_utf8n_to_uvuni((const U8 *)s, (STRLEN)(strend - s), &l, 0x69);
        if (c < 256 && (bm[c >> 3] & (1 << (c & 7))))
            return s;
        s += l ? l : UTF8SKIP(s);
    }
    return NULL;
}

/* The single program node that every match starts with, tested as the
 * matcher tests it: the next start from s up to last (inclusive) where it
 * holds, or null.  A boundary may stand at the subject's end; the other
 * kinds need a character. */
extern "C" char *
Zarn_re_find_node(const regexp *prog, const regnode *n, char *s, char *last, bool utf8)
{
    struct reg_state *const rs = &ZN_reg_state;
    char *const eol = rs->regeol;
    const U8 op = RXN_OP(n);
#define STEP(p) ((p) += utf8 ? UTF8SKIP(p) : 1)
    switch (op) {
    case RN_BOUND: case RN_BOUNDL: case RN_NBOUND: case RN_NBOUNDL:
        for (; s <= last && s <= eol; STEP(s))
            if (S_bound_at(s, op))
                return s;
        return NULL;
    case RN_CANY:
        /* any byte, also inside a character */
        return s <= last && s < eol ? s : NULL;
    case RN_EXACTF: case RN_EXACTFL: {
        const char *const pat = RXN_STRING(n);
        const I32 ln = RXN_STR_LEN(n);
        const bool putf8 = (rs->reg_flags & REGF_UTF8) != 0;
        if (op == RN_EXACTFL)
            rs->reg_flags |= REGF_TAINTED;
        if (!ln)
            return s <= last && s <= eol ? s : NULL;
        if (!utf8 && !putf8) {
            /* two byte texts: the first byte or its fold partner, then
             * the whole literal */
            const U8 c1 = (U8)pat[0];
            const U8 c2 = (op == RN_EXACTF ? ZN_fold : ZN_fold_locale)[c1];
            for (; s <= last && s < eol; s++) {
                const U8 b = (U8)*s;
                if ((b == c1 || b == c2) && eol - s >= ln
                    && (ln == 1 || !(op == RN_EXACTF ? Zarn_ibcmp(pat, s, ln)
                                                     : Zarn_ibcmp_locale(pat, s, ln))))
                    return s;
            }
            return NULL;
        }
        /* full folding: a character can match several (sharp s and "ss",
         * ligatures, the Kelvin sign, final sigma), but equal folds begin
         * with the same code point.  Past that first test the ASCII run of
         * both texts is compared here; the full comparison beyond it costs
         * as much as the attempt that makes it anyway. */
        STRLEN pl;
        const UV f0 = S_fold_first(putf8 ? S_decode(pat, pat + ln, &pl) : (U8)pat[0]);
        for (; s <= last && s < eol; ) {
            STRLEN l = 1;
            const UV c = utf8 ? S_decode(s, eol, &l) : (U8)*s;
            const UV f = c < 0x80 ? (UV)toLOWER(c) : S_fold_first(c);
            if (f == f0) {
                const char *p = pat, *q = s;
                const char *const pe = pat + ln;
                while (p < pe && q < eol && (U8)*p < 0x80 && (U8)*q < 0x80
                       && toLOWER(*p) == toLOWER(*q)) {
                    p++;
                    q++;
                }
                if (p == pe || (p < pe && q < eol && ((U8)*p >= 0x80 || (U8)*q >= 0x80)))
                    return s;
            }
            s += l;
        }
        return NULL;
    }
    case RN_ANYOF: {
        const U8 *const bm = RXN_ANYOF_BITMAP(n);
        const U8 fl = RXN_FLAGS(n);
        /* a /i class with the sharp s also takes "ss" in either case */
        const bool ss = (bm[0xDF >> 3] & (1 << (0xDF & 7)))
            && (fl & (ANYOF_FL_UNICODE | ANYOF_FL_FOLD | ANYOF_FL_INVERT))
                == (ANYOF_FL_UNICODE | ANYOF_FL_FOLD);
        for (; s <= last && s < eol; STEP(s)) {
            bool in;
            if (utf8) {
                STRLEN len = (STRLEN)(eol - s);
                in = S_reginclass(prog, n, (const U8 *)s, &len, TRUE);
            } else if (S_anyof_bitmap_only(fl))
                in = (bm[(U8)*s >> 3] & (1 << ((U8)*s & 7))) != 0;
            else
                in = S_reginclass(prog, n, (const U8 *)s, NULL, FALSE);
            if (in || (ss && eol - s >= 2 && toLOWER(s[0]) == 's' && toLOWER(s[1]) == 's'))
                return s;
        }
        return NULL;
    }
    case RN_ALNUM: case RN_NALNUM: case RN_DIGIT: case RN_NDIGIT:
    case RN_SPACE: case RN_NSPACE:
        if (!utf8) {
            /* the byte tables, as the matcher reads a byte subject */
            for (; s <= last && s < eol; s++) {
                const int c = (U8)*s;
                bool t;
                switch (op) {
                case RN_ALNUM: t = isALNUM(c); break;
                case RN_NALNUM: t = !isALNUM(c); break;
                case RN_DIGIT: t = isDIGIT(c); break;
                case RN_NDIGIT: t = !isDIGIT(c); break;
                case RN_SPACE: t = isSPACE(c); break;
                default: t = !isSPACE(c); break;
                }
                if (t)
                    return s;
            }
            return NULL;
        }
        /* fall through */
    default:
        /* the locale kinds and the line-break and white-space kinds: one
         * step of the matcher's own repetition */
        for (; s <= last && s < eol; STEP(s)) {
            rs->reginput = s;
            if (S_regrepeat(prog, n, 1))
                return s;
        }
        return NULL;
    }
#undef STEP
}
