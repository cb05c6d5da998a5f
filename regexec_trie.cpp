/* regexec_trie.cpp: the start-position scan of a pattern that begins with
 * a trie of literal words.
 *
 * One pass over the subject runs the trie with its fail links, so every
 * word is looked for at every position at once; the result is the
 * leftmost position where some word begins.  It may only ever skip
 * positions at which no word begins.
 */
#include "re_debug.h"
#include "zarn.h"
#include "regexec.h"
#include "regexec_int.h"
#include "regcomp_study.h"
#include "re_trace.h"
#include <string.h>

/* the longest words the plain scan below walks position by position */
enum { S_WALK_MAX = 16 };

/* the first byte from s on (up to last) that some word begins with */
static inline char *S_skip_to_first(const U8 *bm, char *s, const char *last)
{
    while (s <= last && !(bm[(U8)*s >> 3] & (1 << ((U8)*s & 7))))
        s++;
    return s;
}

extern "C" char *
Zarn_reg_ac_next(const reg_program *ri, const regnode *acn, char *s, char *strend, bool utf8)
{
    RE_FLAGS_CUR;
    const reg_ac_data *const ac = (const reg_ac_data *)ri->data->data[RXN_ARG(acn)];
    const reg_trie_data *const t = (const reg_trie_data *)ri->data->data[ac->trie];
    const bool fold = acn->flags != RN_EXACT;
    /* bytes are the characters the trie holds: as they are, or with both
     * cases in its character map */
    const bool plain = !utf8 && (!fold || !ac->utf8_pat);
    /* the first-character bitmap holds code points below 256; a folding
     * scan of anything else folds first, so it has none */
    const U8 *const bm = (!fold || plain) ? t->bitmap : NULL;
    const U32 maxlen = t->maxlen;
    /* a word may be three times as long as its folded subject text */
    const STRLEN least = fold && !plain ? (t->minlen + 2) / 3 : t->minlen;
    if ((STRLEN)(strend - s) < least)
        return NULL;
    char *const last_start = strend - least;
#ifndef ZARN_RE_DEBUG
    /* (the tracing engine keeps the scan below, whose steps it shows) */
    if (plain && bm && maxlen <= S_WALK_MAX) {
        /* short words as bytes: the trie walked from each position the
         * first-character map lets through costs less than the fail
         * links' bookkeeping, while walks stay short.  Text that leads
         * them on far at position after position (a run of a word's
         * prefix) goes to the scan below, which reads each byte once. */
        I32 credit = 64;
        for (;; s++) {
            s = S_skip_to_first(bm, s, last_start);
            if (s > last_start)
                return NULL;
            credit += 2;
            U32 state = 1;
            for (const char *p = s;;) {
                if (t->states[state].wordnum)
                    return s;
                if (p >= strend)
                    break;
                const U32 id = t->charmap[(U8)*p];
                const U32 ns = ZN_TRIE_NEXT(t, state, id);
                if (!ns)
                    break;
                state = ns;
                p++;
                credit--;
            }
            if (credit < 0)
                break;      /* no word begins before s + 1 */
        }
        s++;
        if (s > last_start)
            return NULL;
    }
#endif
    /* where each of the last maxlen characters read began */
    char *points[ZN_TRIE_WORD_MAX];

    while (s <= last_start) {
        if (bm) {
            if (!utf8) {
                s = S_skip_to_first(bm, s, last_start);
            } else {
                while (s <= last_start) {
                    STRLEN l;
                    const UV c = S_decode(s, strend, &l);
                    if (c > 255 || (bm[c >> 3] & (1 << (c & 7))))
                        break;
                    s += l;
                }
            }
            if (s > last_start)
                return NULL;
        }
        U32 state = 1, pp = 0;
        char *leftmost = NULL;
        char *uc = s;
        /* the rest of a character's fold, fed before the next one */
        U8 fb[UTF8_MAXBYTES * 3 + 1];
        STRLEN fpos = 0, flen = 0;
        char *fchar = NULL;
        for (;;) {
            const U16 w = ac->states[state].wordnum;
            if (w) {
                char *const at = points[(pp - t->wordlen[w]) % maxlen];
                if (!leftmost || at < leftmost)
                    leftmost = at;
            }
            if (leftmost) {
                /* no word still being read began before it */
                const U32 d = ac->depth[state];
                char *const live = d ? points[(pp - d) % maxlen] : uc;
                if (live >= leftmost)
                    return leftmost;
            } else if (state == 1 && fpos == flen) {
                if (uc > last_start)
                    return NULL;
                if (bm && uc > s) {
                    /* back at the root: skip ahead by the bitmap */
                    s = uc;
                    break;
                }
            }
            if (uc >= strend && fpos == flen)
                return leftmost;

            UV c;
            STRLEN len;
            char *cstart = uc;
            if (fpos < flen) {
                STRLEN k;
                c = S_decode((const char *)fb + fpos, (const char *)fb + flen, &k);
                fpos += k;
                cstart = fchar;
                len = 0;
            } else {
                const UV raw = utf8 ? S_decode(uc, strend, &len) : (len = 1, (U8)*uc);
                if (!fold || plain)
                    c = raw;
                else if (raw < 128)
                    c = raw >= 'A' && raw <= 'Z' ? raw + 32 : raw;
                else {
                    (void)Zarn_to_uni_fold(raw, fb, &flen);
                    STRLEN k;
                    c = S_decode((const char *)fb, (const char *)fb + flen, &k);
                    fpos = k;
                    fchar = uc;
                }
            }
            const U32 id = Zarn_reg_trie_charid(t, c);
            points[pp % maxlen] = cstart;
            pp++;
            RE_DEBUG_ONLY(bool moved = false);
            DEBUG_TRIE_EXECUTE_r({
                S_dump_exec_pos(cstart, acn, strend, ZN_reg_state.bostr, s, utf8);
                RE_PR(" Charid:%3u CP:%4lx ", (unsigned)id, (unsigned long)c);
                RE_PR("%sState: %4lx, word=%lx", "", (unsigned long)state,
                      (unsigned long)ac->states[state].wordnum);
            });
            for (;;) {
                const U32 ns = ZN_TRIE_NEXT(t, state, id);
                if (ns) {
                    state = ns;
                    RE_DEBUG_ONLY(moved = true);
                    break;
                }
                if (state == 1)
                    break;
                state = ac->fail[state];
                if (!state) {
                    state = 1;
                    break;
                }
                DEBUG_TRIE_EXECUTE_r(RE_PR("%sState: %4lx, word=%lx", " Fail transition to ",
                                           (unsigned long)state,
                                           (unsigned long)ac->states[state].wordnum));
            }
            DEBUG_TRIE_EXECUTE_r(RE_PR(!moved ? " - fail\n"
                                       : ac->states[state].wordnum ? " - accepting\n"
                                                                   : " - legal\n"));
            uc += len;
        }
    }
    return NULL;
}
