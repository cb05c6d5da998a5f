/* regexec_intuit.cpp: ruling out start positions before the matcher runs.
 *
 * The precheck finds the pattern's must-have substring and from where it
 * stands derives the earliest start a match could have; the class scan
 * skips to the next character a match can begin with.  Both may only
 * ever skip positions at which no match can start.
 */
#include "zarn.h"
#include "regexec.h"
#include "regexec_int.h"
#include "regcomp_study.h"
#include <string.h>

#define LEN_INF 0x7fffffff

/* The substring of entry i in the subject's coding; null when it has
 * none, ZN_sv_undef when it cannot occur in such a subject. */
static SV *S_sub_form(regexp *prog, int i, bool utf8)
{
    struct reg_substr_datum *const d = &prog->substrs->data[i];
    if (utf8) {
        if (!d->utf8_substr && d->substr) {
            /* the byte form may carry a search table: copy its text only */
            SV *const sv = Zarn_newSVpvn(SvPVX(d->substr), SvCUR(d->substr));
            Zarn_sv_utf8_upgrade_flags_grow(sv, 2, 0);
            d->utf8_substr = sv;
        }
        return d->utf8_substr;
    }
    if (!d->substr && d->utf8_substr) {
        SV *sv = Zarn_newSVsv(d->utf8_substr);
        if (!Zarn_sv_utf8_downgrade(sv, TRUE)) {
            SvREFCNT_dec(sv);
            sv = &ZN_sv_undef;
        }
        d->substr = sv;
    }
    return d->substr;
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

/* memmem, not the prepared Boyer-Moore table: the library's search is
 * about twice as fast on long subjects */
static char *S_find(char *from, char *to, SV *little)
{
    const STRLEN l = SvCUR(little);
    if (from > to)
        return NULL;
    if (l == 0)
        return from;
    return (char *)memmem(from, (size_t)(to - from), SvPVX(little), l);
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

/* With the start fixed at t: does the text that is not the check stand
 * where the pattern puts it?  which is the check's entry. */
static bool S_other_at(int which, char *t, SV *anch, I32 a_off, char *anch_end, SV *flt,
                       I32 f_min, I32 f_max, char *flt_end, char *strend, bool utf8)
{
    if (anch == &ZN_sv_undef || flt == &ZN_sv_undef)
        return false;
    if (which == 1) {
        char *const p = S_hop(t, a_off, strend, utf8);
        const STRLEN l = SvCUR(anch);
        return p <= anch_end && (STRLEN)(anch_end - p) >= l && memcmp(p, SvPVX(anch), l) == 0;
    }
    char *const p = S_find(S_hop(t, f_min, strend, utf8), flt_end, flt);
    return p && (f_max == LEN_INF || p <= S_hop(t, f_max, strend, utf8));
}

static I32 S_chars(SV *sv, bool utf8)
{
    return utf8 ? (I32)Zarn_utf8_length((U8 *)SvPVX(sv), (U8 *)SvPVX(sv) + SvCUR(sv))
                : (I32)SvCUR(sv);
}

extern "C" char *
Zarn_re_intuit_start(REGEXP *rx, SV *sv, char *strpos, char *strend, U32 flags,
                     re_scream_pos_data *data)
{
    regexp *const prog = ReANY(rx);
    struct reg_state *const rs = &ZN_reg_state;
    const bool utf8 = sv && SvUTF8(sv);
    (void)flags;
    (void)data;

    if (utf8)
        prog->extflags |= RXf_MATCH_UTF8;
    else
        prog->extflags &= ~RXf_MATCH_UTF8;
    rs->reg_match_utf8 = utf8;
    if (SvUTF8((SV *)rx))
        rs->reg_flags |= REGF_UTF8;
    const bool fold_varies = Zarn_reg_fold_fixup(rx, utf8);
    if (prog->minlen > strend - strpos)
        return NULL;
    char *const strbeg = rs->bostr && rs->bostr <= strpos ? rs->bostr : strpos;
    rs->regeol = strend;
    if (!prog->substrs || fold_varies)
        return strpos;
    SV *const check = S_check_form(prog, utf8);
    if (!check)
        return strpos;
    if (check == &ZN_sv_undef)
        return NULL;
    /* a \G start is the matcher's to find */
    if (prog->extflags & RXf_ANCH_GPOS)
        return strpos;

    const struct reg_substr_datum *const d = &prog->substrs->data[2];
    const I32 min_off = d->min_offset;
    const I32 max_off = d->max_offset;
    const bool at_start = ((prog->extflags & RXf_ANCH_SBOL)
                           || ((prog->extflags & RXf_ANCH_BOL)
                               && !(prog->extflags & RXf_PMf_MULTILINE)))
        && !(prog->intflags & INTF_IMPLICIT);
    const bool ml_anch = !at_start && (prog->extflags & (RXf_ANCH_BOL | RXf_ANCH_MBOL | RXf_ANCH_SBOL));

    if (at_start && sv && !SvROK(sv) && strpos != strbeg)
        return NULL;

    /* the other substring is verified too when both are known in this
     * coding and their offsets count forwards from the start */
    const int which = S_check_which(prog, check);
    SV *const anch = S_sub_form(prog, 0, utf8);
    SV *const flt = S_sub_form(prog, 1, utf8);
    const I32 a_off = prog->substrs->data[0].min_offset;
    const I32 f_min = prog->substrs->data[1].min_offset;
    const I32 f_max = prog->substrs->data[1].max_offset;
    const bool other = which >= 0 && anch && flt && !(prog->extflags & RXf_INTUIT_TAIL)
        && a_off >= 0 && f_min >= 0 && f_max >= f_min;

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
    for (;;) {
        char *const from = S_hop(s, min_off, strend, utf8);
        char *const found = S_find(from, check_end, check);
        if (!found)
            goto fail_reward;
        if (at_start) {
            if (min_off == max_off && found != from)
                goto fail_reward;
            if (max_off != LEN_INF && found > S_hop(strpos, max_off, strend, utf8))
                goto fail_reward;
            if (other && !S_other_at(which, strpos, anch, a_off, anch_end, flt, f_min, f_max,
                                     flt_end, strend, utf8))
                goto fail_reward;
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
            if (anch == &ZN_sv_undef || flt == &ZN_sv_undef)
                goto fail_reward;
            if (which == 1) {
                /* found is the first floating text a start from t on can
                 * use; the anchored text must stand at its offset from a
                 * start that this occurrence still allows */
                char *const hi = S_hop(found, -f_min, strbeg, utf8);
                char *const p = S_find(S_hop(t, a_off, strend, utf8), anch_end, anch);
                if (!p)
                    goto fail_reward;
                char *const st = S_hop(p, -a_off, strbeg, utf8);
                if (st <= hi) {
                    t = st > t ? st : t;
                    goto placed;
                }
                s = st;
            } else {
                /* the start is fixed by the anchored text: the floating
                 * one must lie in its window from there */
                char *const p = S_find(S_hop(t, f_min, strend, utf8), flt_end, flt);
                if (!p)
                    goto fail_reward;
                if (f_max == LEN_INF || p <= S_hop(t, f_max, strend, utf8))
                    goto placed;
                char *const st = S_hop(p, -f_max, strbeg, utf8);
                char *const next = S_hop(t, 1, strend, utf8);
                s = st > next ? st : next;
            }
            if (s >= strend)
                goto fail_reward;
            continue;
        placed:
            if (cls) {
                /* starts from t up to the last one this occurrence of the
                 * check text allows: the first the class takes */
                char *const last = S_hop(found, -min_off, strbeg, utf8);
                char *const c = Zarn_re_find_byclass(cls, t, S_hop(last, 1, strend, utf8), utf8);
                if (c && c <= last) {
                    t = c;
                    goto decided;
                }
                /* none: a later start needs a later occurrence */
                s = S_hop(last, 1, strend, utf8);
                if (s >= strend)
                    goto fail_reward;
                continue;
            }
            goto decided;
        }
        /* the match begins a line; a leading implicit .* may also begin
         * where the search does */
        if (t != strbeg && t[-1] != '\n'
            && !(t == strpos && (prog->intflags & INTF_IMPLICIT))) {
            char *const nl = (char *)memchr(t, '\n', strend - t);
            if (!nl)
                goto fail_reward;
            t = nl + 1;
        }
        if (S_hop(t, min_off, strend, utf8) <= found) {
            if (!other || S_other_at(which, t, anch, a_off, anch_end, flt, f_min, f_max,
                                     flt_end, strend, utf8))
                goto decided;
            /* this line start lacks the other text: try later ones */
            t = S_hop(t, 1, strend, utf8);
        }
        s = t;
        if (s >= strend)
            goto fail_reward;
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
        if (which == 1 && S_useful(check) < 0)
            S_drop_check(prog);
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
    if (!utf8) {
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
            if (bm[b >> 3] & (1 << (b & 7)))
                return s;
            s++;
            continue;
        }
        STRLEN l = 0;
        const UV c = Zarn_utf8n_to_uvuni((const U8 *)s, (STRLEN)(strend - s), &l, 0x69);
        /* a class that reaches beyond Latin-1 may also take 0x80-0xFF in
         * a UTF-8 subject where its bitmap (byte semantics) does not */
        if (c > 255 ? wide : (wide || (bm[c >> 3] & (1 << (c & 7))) != 0))
            return s;
        s += l ? l : UTF8SKIP(s);
    }
    return NULL;
}
