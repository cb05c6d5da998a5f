/* regcomp_study.cpp: the optimiser that runs over a finished program.
 *
 * It rewrites alternations of plain literals into tries, and reports what
 * every match must have: its least length, a literal substring at a fixed
 * offset and one at a bounded or unbounded offset, and the set of
 * characters a match can start with.  All of it may only ever rule out
 * starts that cannot match: where a construct is not understood the
 * study gives up on that finding rather than guess.
 */
#define ZARN_REGCOMP_INTERNAL
#include "re_debug.h"
#include "zarn.h"
#include "regexec.h"
#include "regexec_int.h"
#include "regcomp_study.h"
#include "re_trace.h"

extern "C" {
#ifndef ZARN_RE_DEBUG
int ZN_reg_study_off;
#endif /* !ZARN_RE_DEBUG */
}

#define LEN_INF 0x7fffffff

static bool S_is_simple(U8 op)
{
    if (op == 0 || op >= RN_REGNODE_MAX)
        return false;
    for (const U8 *p = ZN_simple; *p; p++)
        if (*p == op)
            return true;
    return false;
}

/* past the nodes that only lead on: the ends of groups, and the long
 * jumps of the alternatives of a large program */
static regnode *S_skip_tails(regnode *p)
{
    while (p && (OP(p) == RN_TAIL || OP(p) == RN_LONGJMP))
        p = Zarn_regnext(p);
    return p;
}

extern "C" const reg_trie_data *Zarn_reg_trie_of(const reg_program *ri, const regnode *node)
{
    const U32 n = ((const regnode_1 *)node)->arg1;
    if (!ri->data || n >= ri->data->count || ri->data->what[n] != 't')
        return NULL;
    return (const reg_trie_data *)ri->data->data[n];
}

/* ------------------------------------------------------------------ */
/* tries                                                               */

/* The characters a trie reads for a literal word: its code points, each
 * replaced by its full case fold under a fold.  False when the trie
 * cannot take it: a byte pattern folds beyond ASCII only against a UTF-8
 * subject, and one character map cannot serve both kinds of subject. */
static bool S_word_chars(const reg_compile_state *st, const regnode *body, UV *out, I32 *n)
{
    *n = 0;
    if (ZN_regkind[OP(body)] != RN_EXACT)
        return true;
    const U8 *s = (const U8 *)STRING(body);
    const U8 *const e = s + STR_LEN(body);
    const bool fold = OP(body) == RN_EXACTF;
    I32 k = 0;
    while (s < e) {
        UV c;
        STRLEN l = 1;
        if (st->utf8 && *s >= 0x80) {
            c = Zarn_utf8n_to_uvuni(s, (STRLEN)(e - s), &l, 0);
            if (!l)
                return false;
        } else
            c = *s;
        s += l;
        if (!fold || c < 128) {
            out[k++] = fold && c >= 'A' && c <= 'Z' ? c + 32 : c;
            continue;
        }
        if (!st->utf8)
            return false;
        U8 fb[UTF8_MAXBYTES * 3 + 1];
        STRLEN fl = 0;
        (void)Zarn_to_uni_fold(c, fb, &fl);
        for (const U8 *f = fb; f < fb + fl;) {
            STRLEN fk = 1;
            const UV fc = *f >= 0x80 ? Zarn_utf8n_to_uvuni(f, (STRLEN)(fb + fl - f), &fk, 0) : *f;
            if (!fk)
                return false;
            out[k++] = fc;
            f += fk;
        }
    }
    *n = k;
    return true;
}

/* Where word w's alternative goes on after its literal; tail when it
 * ends there. */
static regnode *S_word_cont(regnode *body, regnode *tail)
{
    if (S_skip_tails(body) == tail || ZN_regkind[OP(body)] != RN_EXACT)
        return tail;
    return S_skip_tails(Zarn_regnext(body));
}

static void S_fill_dead(regnode *from, regnode *to)
{
    for (regnode *u = from; u < to; u++) {
        u->type = RN_OPTIMIZED;
        u->flags = 0;
        u->next_off = 0;
    }
}

static void S_bit_set(U8 *bitmap, UV c, bool fold)
{
    bitmap[c >> 3] |= (U8)(1 << (c & 7));
    if (fold && c >= 'a' && c <= 'z')
        bitmap[(c - 32) >> 3] |= (U8)(1 << ((c - 32) & 7));
}

/* Points from on to to; where its own offset cannot hold the distance, a
 * long jump put at spare (in units nothing reaches) bridges it.  The
 * units used at spare. */
static I32 S_link_far(regnode *from, regnode *to, regnode *spare)
{
    if (to - from <= 65535) {
        from->next_off = (U16)(to - from);
        return 0;
    }
    spare->type = RN_LONGJMP;
    spare->flags = 0;
    spare->next_off = 0;
    ARG_SET(spare, to - spare);
    from->next_off = (U16)(spare - from);
    return 2;
}

/* Builds the trie of the words and rewrites convert into its node (after
 * the words' common start as a literal, when they have one); the units
 * up to dead_end become unreachable filler.  False leaves the program as
 * it was. */
static bool S_build_trie(reg_compile_state *st, regnode **bodies, I32 nwords, U8 optype,
                         regnode *convert, regnode *tail, regnode *close, regnode *dead_end,
                         I32 head)
{
    I32 total = 0;
    regnode *jumper = NULL;      /* the first continuation inside the run */
    for (I32 w = 0; w < nwords; w++) {
        total += ZN_regkind[OP(bodies[w])] == RN_EXACT ? STR_LEN(bodies[w]) : 0;
        regnode *const cont = S_word_cont(bodies[w], tail);
        if (cont != tail && (!jumper || cont < jumper))
            jumper = cont;
    }
    /* beyond the reach of a node's offset the trie goes on through a long
     * jump; the words' own continuations must stay within it */
    const bool far = close - convert > 65535;
    if (dead_end - convert < 2 || (jumper && (far || jumper - convert < 2))
        || (far && dead_end - convert < 80))
        return false;
    const bool fold = optype == RN_EXACTF;

    /* every word's characters first: a fold may load tables, which can
     * die, and nothing else here can */
    UV *chars;
    I32 *woff;
    Newx(chars, (size_t)total * 3 + 1, UV);
    SAVEFREEPV(chars);
    Newx(woff, nwords + 1, I32);
    SAVEFREEPV(woff);
    I32 nchars = 0;
    for (I32 w = 0; w < nwords; w++) {
        I32 n = 0;
        woff[w] = nchars;
        if (!S_word_chars(st, bodies[w], chars + nchars, &n))
            return false;
        nchars += n;
    }
    woff[nwords] = nchars;

    const U32 maxstates = (U32)nchars + 2;
    U16 charmap[256];
    memset(charmap, 0, sizeof charmap);
    U32 uniq = 0;
    U8 bitmap[32];
    memset(bitmap, 0, sizeof bitmap);

    U32 *child, *sib, *edge;
    U16 *wordnum, *nextword;
    U32 *wordlen;
    UV *idcp;                    /* the character of each id */
    reg_trie_wide *wide = NULL;  /* sorted by code point */
    U32 nwide = 0;
    Newxz(child, maxstates + 1, U32);
    Newxz(sib, maxstates + 1, U32);
    Newxz(edge, maxstates + 1, U32);
    Newxz(wordnum, maxstates + 1, U16);
    Newxz(nextword, nwords + 2, U16);
    Newxz(wordlen, nwords + 2, U32);
    Newxz(idcp, nchars + 2, UV);
    U32 nstates = 2;  /* state 1 is the root; 0 is unused */
    U32 minlen = LEN_INF, maxlen = 0;
    bool have_nextword = false;
    /* the last word of each state's chain: repeated alternatives append
     * in constant time, not by walking the chain */
    U16 *lastword;
    Newxz(lastword, maxstates + 1, U16);

    for (I32 w = 0; w < nwords; w++) {
        const UV *const wc = chars + woff[w];
        const I32 n = woff[w + 1] - woff[w];
        U32 s = 1;
        for (I32 i = 0; i < n; i++) {
            const UV c = wc[i];
            U32 id;
            if (c < 256) {
                if (!charmap[c]) {
                    charmap[c] = (U16)++uniq;
                    idcp[uniq] = c;
                    if (fold && c >= 'a' && c <= 'z')
                        charmap[c - 32] = (U16)uniq;
                }
                id = charmap[c];
                if (i == 0)
                    S_bit_set(bitmap, c, fold);
            } else {
                U32 lo = 0, hi = nwide;
                while (lo < hi) {
                    const U32 mid = (lo + hi) / 2;
                    if (wide[mid].cp < c)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                if (lo == nwide || wide[lo].cp != c) {
                    Renew(wide, nwide + 1, reg_trie_wide);
                    memmove(wide + lo + 1, wide + lo, sizeof(reg_trie_wide) * (nwide - lo));
                    wide[lo].cp = (U32)c;
                    wide[lo].id = ++uniq;
                    idcp[uniq] = c;
                    nwide++;
                }
                id = wide[lo].id;
            }
            U32 t = child[s];
            while (t && edge[t] != id)
                t = sib[t];
            if (!t) {
                t = nstates++;
                edge[t] = id;
                sib[t] = child[s];
                child[s] = t;
            }
            s = t;
        }
        const U16 wn = (U16)(w + 1);
        wordlen[wn] = (U32)n;
        if ((U32)n < minlen)
            minlen = (U32)n;
        if ((U32)n > maxlen)
            maxlen = (U32)n;
        if (!wordnum[s])
            wordnum[s] = wn;
        else {
            nextword[lastword[s]] = wn;
            have_nextword = true;
        }
        lastword[s] = wn;
    }
    Safefree(lastword);
    if (uniq > 65535) {
        Safefree(child); Safefree(sib); Safefree(edge); Safefree(wordnum);
        Safefree(nextword); Safefree(wordlen); Safefree(idcp); Safefree(wide);
        return false;
    }
    RE_DEBUG_ONLY({
        RE_FLAGS_CUR;
        DEBUG_TRIE_COMPILE_MORE_r({
            /* shown as a table when at least one cell in eight of it is
             * a transition, else as lists */
            const bool table = (unsigned long long)(nstates - 2) * 8
                               >= (unsigned long long)(nstates - 1) * uniq;
            RE_PR("%*sCompiling trie using %s compiler\n", 2, "", table ? "table" : "list");
            my_re_dump_trie_interim(table, child, sib, edge, wordnum, idcp, nstates, uniq,
                                    st->utf8 != 0, 0);
        });
    });

    /* the words' common start: the states from the root that accept no
     * word and have one way on become a literal before the trie.  Not
     * where the words go on past the trie, and not for the full folds of
     * a UTF-8 pattern, whose subject characters may span the cut. */
    U32 start = 1;
    I32 plen = 0, pbytes = 0;
    char pre[256];
    if (!jumper && !nwide && !(fold && st->utf8)) {
        U32 path[256];
        path[0] = 1;
        while (plen < 127 && !wordnum[start] && child[start] && !sib[child[start]]) {
            start = child[start];
            path[++plen] = start;
        }
        /* a folded "s" or "f" may be the first half of a subject
         * character's fold (sharp s, the ligatures): cut before it */
        while (fold && plen > 0 && (idcp[edge[path[plen]]] == 's' || idcp[edge[path[plen]]] == 'f'))
            start = path[--plen];
        for (I32 i = 1; i <= plen; i++) {
            const UV c = idcp[edge[path[i]]];
            if (st->utf8 && c >= 0x80) {
                pre[pbytes++] = (char)(0xC0 | (c >> 6));
                pre[pbytes++] = (char)(0x80 | (c & 0x3F));
            } else
                pre[pbytes++] = (char)c;
        }
        /* the literal and the trie node must fit where the words were */
        if (plen && convert + 1 + (I32)STR_UNITS(pbytes) + (maxlen > (U32)plen ? 2 : 0) > dead_end) {
            plen = pbytes = 0;
            start = 1;
        }
        RE_DEBUG_ONLY({
            RE_FLAGS_CUR;
            DEBUG_OPTIMISE_r({
                SV *const d = ZN_debug_pad[1];
                for (I32 i = 1; i <= plen; i++) {
                    Zarn_sv_setpvn(d, "", 0);
                    const UV c = idcp[edge[path[i]]];
                    if (c < 256)
                        my_re_cat_byte(d, (int)c);
                    else
                        Zarn_sv_catpvf(d, "\\x{%lX}", (unsigned long)c);
                    RE_PR("%*sPrefix State: %lu Idx:%lu Char='%s'\n", 4, "",
                          (unsigned long)path[i - 1], (unsigned long)edge[path[i]], SvPVX(d));
                }
            });
        });
    }
    const bool start_accepts = wordnum[start] != 0;
    if (plen) {
        minlen -= plen;
        maxlen -= plen;
        for (I32 w = 1; w <= nwords; w++)
            wordlen[w] -= plen;
        memset(bitmap, 0, sizeof bitmap);
        for (U32 t = child[start]; t; t = sib[t])
            S_bit_set(bitmap, idcp[edge[t]], fold);
        RE_DEBUG_ONLY({
            RE_FLAGS_CUR;
            DEBUG_OPTIMISE_r({
                SV *const d = ZN_debug_pad[1];
                Zarn_sv_setpvn(d, "", 0);
                (void)my_re_cat_ranges(d, bitmap);
                RE_PR("%*sNew Start State=%lu Class: [%s]\n", 4, "", (unsigned long)start,
                      SvPVX(d));
            });
        });
    }

    /* compress: rows of several transitions are laid side by side; a
     * single transition takes the first hole left inside earlier rows */
    U32 cap = nstates * 2 + 16, tp = 0, zp = 0;
    reg_trie_trans *trans;
    U32 *base;
    Newxz(trans, cap, reg_trie_trans);
    Newxz(base, nstates + 1, U32);
    for (U32 s = 1; s < nstates; s++) {
        if (!child[s])
            continue;
        U32 lo = 0xffffffffU, hi = 0, cnt = 0;
        for (U32 t = child[s]; t; t = sib[t]) {
            const U32 c0 = edge[t] - 1;
            if (c0 < lo) lo = c0;
            if (c0 > hi) hi = c0;
            cnt++;
        }
        U32 at;
        if (cnt == 1) {
            while (zp < tp && trans[zp].check)
                zp++;
            at = zp < tp ? zp : tp;
            if (at == tp)
                tp++;
            zp = at + 1;
        } else {
            at = tp;
            tp += hi - lo + 1;
        }
        if (tp + 1 > cap) {
            const U32 ncap = (tp + 1) * 2;
            Renew(trans, ncap, reg_trie_trans);
            memset(trans + cap, 0, sizeof(reg_trie_trans) * (ncap - cap));
            cap = ncap;
        }
        base[s] = uniq + at - lo;
        for (U32 t = child[s]; t; t = sib[t]) {
            trans[at + edge[t] - 1 - lo].next = t;
            trans[at + edge[t] - 1 - lo].check = s;
        }
    }
    const U32 lasttrans = tp + 1;
    RE_DEBUG_ONLY({
        RE_FLAGS_CUR;
        DEBUG_TRIE_COMPILE_MORE_r({
            /* the packed rows against one full row per state */
            const unsigned long orig = (unsigned long)(nstates - 1) * uniq;
            RE_PR("%*sAlloc: %d Orig: %ld elements, Final:%ld. Savings of %%%5.2f\n", 2, "",
                  (int)cap, (long)orig, (long)lasttrans,
                  orig > lasttrans ? 100.0 * (double)(orig - lasttrans) / (double)orig : 0.0);
            RE_PR("%*sStatecount:%lx Lasttrans:%lx\n", 2, "", (unsigned long)nstates,
                  (unsigned long)lasttrans);
        });
    });

    /* one block: record, states, transitions, word lengths, chain,
     * bitmap, jumps, wide characters */
    size_t sz = sizeof(reg_trie_data);
    const size_t off_states = sz;
    sz += sizeof(reg_trie_state) * nstates;
    const size_t off_trans = sz;
    sz += sizeof(reg_trie_trans) * lasttrans;
    const size_t off_wordlen = sz;
    sz += sizeof(U32) * (nwords + 1);
    const size_t off_wide = sz;
    sz += sizeof(reg_trie_wide) * nwide;
    const size_t off_next = sz;
    sz += have_nextword ? sizeof(U16) * (nwords + 1) : 0;
    const size_t off_jump = sz;
    sz += jumper ? sizeof(U16) * (nwords + 1) : 0;
    const size_t off_bitmap = sz;
    sz += 32;
    char *blk = (char *)Zarn_safesyscalloc(1, sz);
    reg_trie_data *const trie = (reg_trie_data *)blk;
    trie->refcount = 1;
    trie->lasttrans = lasttrans;
    memcpy(trie->charmap, charmap, sizeof charmap);
    trie->states = (reg_trie_state *)(blk + off_states);
    trie->trans = (reg_trie_trans *)(blk + off_trans);
    trie->wordlen = (U32 *)(blk + off_wordlen);
    trie->nextword = have_nextword ? (U16 *)(blk + off_next) : NULL;
    trie->bitmap = (U8 *)(blk + off_bitmap);
    trie->jump = jumper ? (U16 *)(blk + off_jump) : NULL;
    trie->wide = nwide ? (reg_trie_wide *)(blk + off_wide) : NULL;
    trie->widecount = nwide;
    if (nwide)
        memcpy(trie->wide, wide, sizeof(reg_trie_wide) * nwide);
    if (jumper)
        for (I32 w = 0; w < nwords; w++) {
            regnode *const cont = S_word_cont(bodies[w], tail);
            trie->jump[w + 1] = cont == tail ? 0 : (U16)(cont - convert);
        }
    for (U32 s = 1; s < nstates; s++) {
        trie->states[s].wordnum = wordnum[s];
        trie->states[s].base = base[s];
    }
    memcpy(trie->trans, trans, sizeof(reg_trie_trans) * lasttrans);
    memcpy(trie->wordlen, wordlen, sizeof(U32) * (nwords + 1));
    if (have_nextword)
        memcpy(trie->nextword, nextword, sizeof(U16) * (nwords + 1));
    memcpy(trie->bitmap, bitmap, 32);
    trie->uniquecharcount = (U16)uniq;
    trie->startstate = start;
    trie->minlen = minlen == (U32)LEN_INF ? 0 : minlen;
    trie->maxlen = maxlen;
    trie->statecount = nstates;
    trie->wordcount = (U32)nwords;
    RE_DEBUG_ONLY({
        RE_FLAGS_CUR;
        DEBUG_TRIE_COMPILE_r({
            U32 chars = 0;
            for (I32 w = 1; w <= nwords; w++)
                chars += trie->wordlen[w];
            RE_PR("%*sTRIE(%s): W:%d C:%d Uq:%d Min:%d Max:%d\n", 2, "",
                  st->utf8 ? "UTF8" : "NATIVE", (int)nwords, (int)chars, (int)uniq,
                  (int)trie->minlen, (int)trie->maxlen);
            my_re_dump_trie(trie, st->utf8 != 0, 0);
        });
    });

    Safefree(child);
    Safefree(sib);
    Safefree(edge);
    Safefree(wordnum);
    Safefree(nextword);
    Safefree(wordlen);
    Safefree(idcp);
    Safefree(wide);
    Safefree(trans);
    Safefree(base);

    const U32 slot = Zarn_reg_add_data(st, 1, "t");
    st->rxi->data->data[slot] = trie;

    /* the common start, of the words' own kind, in the first units */
    regnode *node = convert;
    if (plen) {
        regnode *const lit = convert;
        node = convert + 1 + STR_UNITS(pbytes);
        memset((char *)lit, 0, sizeof(regnode) * (node - lit));
        lit->type = optype;
        STR_LEN(lit) = (U8)pbytes;
        memcpy(STRING(lit), pre, pbytes);
        if (!trie->maxlen) {
            /* nothing left to read: the words were all the literal */
            S_fill_dead(node + S_link_far(lit, close, node), dead_end);
            return true;
        }
        lit->next_off = (U16)(node - lit);
    }

    /* the node; the run's branches and literals are never reached again,
     * while the continuations of the words stay where they are */
    const bool wide_node = !start_accepts && (jumper ? jumper : dead_end) - node >= (far ? 12 : 10);
    const I32 nunits = wide_node ? 10 : 2;
    if (!jumper)
        S_fill_dead(node + nunits, dead_end);
    else {
        for (I32 w = 0; w < nwords; w++) {
            regnode *const b = bodies[w] - head;       /* its branch */
            regnode *const e = ZN_regkind[OP(bodies[w])] == RN_EXACT
                ? bodies[w] + Zarn_reg_node_units(bodies[w]) : bodies[w];
            S_fill_dead(b > node + nunits ? b : node + nunits, e);
        }
    }
    node->type = wide_node ? RN_TRIEC : RN_TRIE;
    node->flags = optype;
    (void)S_link_far(node, close, node + nunits);
    ARG_SET(node, slot);
    if (wide_node)
        memcpy((char *)(node + 2), bitmap, 32);
    return true;
}

/* The fail links of a trie that begins the program, for the scan that
 * looks for all its words at once: each state's longest proper suffix
 * that is also a state, and the longest word ending at it.  The block
 * also holds the start-class node. */
static reg_ac_data *S_make_trie_failtable(reg_compile_state *st, const regnode *tnode,
                                          const reg_trie_data *t)
{
    const U32 n = t->statecount;
    const U32 uniq = t->uniquecharcount;
    size_t sz = sizeof(reg_ac_data);
    const size_t off_fail = sz;
    sz += sizeof(U32) * n;
    const size_t off_depth = sz;
    sz += sizeof(U32) * n;
    const size_t off_states = sz;
    sz += sizeof(reg_trie_state) * n;
    char *const blk = (char *)Zarn_safesyscalloc(1, sz);
    reg_ac_data *const ac = (reg_ac_data *)blk;
    ac->refcount = 1;
    ac->trie = ARG(tnode);
    ac->fail = (U32 *)(blk + off_fail);
    ac->depth = (U32 *)(blk + off_depth);
    ac->states = (reg_trie_state *)(blk + off_states);
    ac->utf8_pat = st->utf8;
    memcpy(ac->states, t->states, sizeof(reg_trie_state) * n);

    /* each state's children and the character into each, from the
     * transitions; then breadth first, so that a fail link always leads
     * to a state whose own link is known */
    U32 *cid, *first, *next, *queue;
    Newxz(cid, n, U32);
    Newxz(first, n, U32);
    Newxz(next, n, U32);
    Newxz(queue, n, U32);
    for (U32 i = 0; i + 1 < t->lasttrans; i++) {
        const U32 to = t->trans[i].next, from = t->trans[i].check;
        if (!to || !from || from >= n || to >= n)
            continue;
        const U32 c = i + 1 + uniq - t->states[from].base;
        if (ZN_TRIE_NEXT(t, from, c) != to)
            continue;
        cid[to] = c;
        next[to] = first[from];
        first[from] = to;
    }
    U32 qh = 0, qt = 0;
    ac->fail[1] = 1;
    queue[qt++] = 1;
    while (qh < qt) {
        const U32 s = queue[qh++];
        for (U32 to = first[s]; to; to = next[to]) {
            U32 f = 1;
            if (s != 1) {
                for (f = ac->fail[s];; f = ac->fail[f]) {
                    const U32 nx = ZN_TRIE_NEXT(t, f, cid[to]);
                    if (nx) {
                        f = nx;
                        break;
                    }
                    if (f == 1)
                        break;
                }
            }
            ac->fail[to] = f;
            ac->depth[to] = ac->depth[s] + 1;
            if (!ac->states[to].wordnum)
                ac->states[to].wordnum = ac->states[f].wordnum;
            queue[qt++] = to;
        }
    }
    /* a failure at the root leaves the automaton */
    ac->fail[0] = ac->fail[1] = 0;
    RE_DEBUG_ONLY({
        RE_FLAGS_CUR;
        DEBUG_TRIE_COMPILE_r({
            const U32 n = t->statecount;
            RE_PR("%*sStclass Failtable (%lu states): 0", 2, "", (unsigned long)n);
            for (U32 q = 2; q < n; q++)   /* the 0 stands for the start state */
                RE_PR(", %lu", (unsigned long)ac->fail[q]);
            RE_PR("\n");
        });
    });
    Safefree(cid);
    Safefree(first);
    Safefree(next);
    Safefree(queue);

    const I32 units = OP(tnode) == RN_TRIEC ? 10 : 2;
    memcpy(ac->node, tnode, sizeof(regnode) * units);
    ac->node[0].type = OP(tnode) == RN_TRIEC ? RN_AHOCORASICKC : RN_AHOCORASICK;
    const U32 slot = Zarn_reg_add_data(st, 1, "T");
    st->rxi->data->data[slot] = ac;
    ARG_SET(ac->node, slot);
    return ac;
}

extern "C" regnode *Zarn_reg_trie_stclass(reg_compile_state *st, regexp *r)
{
    if (r->extflags & RXf_ANCH)
        return NULL;
    /* a text at the start finds the candidates faster */
    const reg_substrs *const sb = r->substrs;
    if (sb && (sb->data[0].substr || sb->data[0].utf8_substr) && sb->data[0].min_offset == 0)
        return NULL;
    regnode *p = RXi_PROGRAM(st->rxi) + 1;
    while (p && OP(p) == RN_OPEN)
        p = Zarn_regnext(p);
    if (!p || (OP(p) != RN_TRIE && OP(p) != RN_TRIEC))
        return NULL;
    const reg_trie_data *const t = Zarn_reg_trie_of(st->rxi, p);
    /* the scan reads the words from their first character; a word that
     * may be empty starts everywhere */
    if (!t || t->startstate != 1 || t->minlen == 0 || t->maxlen > ZN_TRIE_WORD_MAX)
        return NULL;
    return S_make_trie_failtable(st, p, t)->node;
}

/* ZARN_RE_TEST lets the pattern tests run with the optimiser off
 * ("nostudy") or with another default trie limit ("trie=N"), so that
 * every result can be checked not to depend on it. */
static int S_test_mode_read;
static bool S_test_nostudy;
static I32 S_test_trie_default = 65536;

static void S_read_test_mode(void)
{
    if (S_test_mode_read)
        return;
    S_test_mode_read = 1;
    const char *const mode = getenv("ZARN_RE_TEST");
    if (!mode)
        return;
    if (strEQ(mode, "nostudy"))
        S_test_nostudy = true;
    else if (strnEQ(mode, "trie=", 5))
        S_test_trie_default = (I32)atoi(mode + 5);
}

static bool S_study_off(void)
{
    S_read_test_mode();
    return ZN_reg_study_off || S_test_nostudy;
}

static I32 S_trie_maxbuf(void)
{
    S_read_test_mode();
    const I32 dflt = S_test_trie_default;
    if (!ZN_defstash)
        return dflt;
    SV *const sv = Zarn_get_sv("\022E_TRIE_MAXBUF", GV_ADD);
    if (!sv)
        return dflt;
    if (!SvIOK(sv) && !SvNOK(sv) && !SvPOK(sv)) {
        Zarn_sv_setiv(sv, dflt);
        return dflt;
    }
    return (I32)SvIV(sv);
}

#ifdef ZARN_RE_DEBUG
/* The trie, and the literal of the words' common start, stand for the
 * run of alternatives from firstbr to lastbr in the pattern; the filler
 * left in their place has no source. */
static void S_trie_offsets(reg_compile_state *st, regnode *convert, regnode *dead_end,
                           regnode *firstbr, regnode *lastbr)
{
    U32 off, len, loff, llen;
    if (!my_re_offset_get(st, firstbr, &off, &len) || !my_re_offset_get(st, lastbr, &loff, &llen))
        return;
    const U32 span = loff + llen > off ? loff + llen - off : len;
    RE_FLAGS_CUR;
    for (regnode *u = convert; u < dead_end; u += Zarn_reg_node_units(u)) {
        const U8 op = OP(u);
        if (op == RN_OPTIMIZED)
            my_re_offset_set(st, u, 0, 0);
        else if (op == RN_TRIE || op == RN_TRIEC || u == convert) {
            if (op == RN_TRIE || op == RN_TRIEC)
                DEBUG_OPTIMISE_r(RE_PR("%*sMJD offset:%lu MJD length:%lu\n", 4, "",
                                       (unsigned long)off, (unsigned long)span));
            my_re_offset_set(st, u, off, span);
            /* its argument units held other nodes before */
            for (regnode *a = u + 1; a < u + Zarn_reg_node_units(u) && a < dead_end; a++) {
                U32 o, l;
                if (my_re_offset_get(st, a, &o, &l) && o)
                    my_re_offset_set(st, a, 0, 0);
            }
        }
    }
}
#endif

/* A literal alternative of the run: its body is one literal of the run's
 * kind (or empty) and goes straight on to what follows the alternation. */
static bool S_trie_word_ok(const reg_compile_state *st, regnode *body, regnode *tail, U8 optype,
                           UV *scratch)
{
    const U8 op = OP(body);
    /* an empty alternative: nothing, or straight on to what follows */
    if (S_skip_tails(body) == tail)
        return true;
    if (op != RN_NOTHING && op != optype)
        return false;
    if (op != RN_NOTHING && STR_LEN(body) == 0)
        return false;
    regnode *const cont = S_skip_tails(Zarn_regnext(body));
    /* a literal may lead the alternative: the rest is where its word
     * continues */
    if (cont != tail && (op == RN_NOTHING || !cont || cont < body || cont > tail))
        return false;
    I32 n;
    return S_word_chars(st, body, scratch, &n);
}

extern "C" void Zarn_reg_make_tries(reg_compile_state *st)
{
    if (S_study_off())
        return;
    if (S_trie_maxbuf() < 0)
        return;
    regnode *const prog = RXi_PROGRAM(st->rxi);
    regnode *const end = prog + 1 + st->size;
    U8 *later = NULL;     /* branches reached from an earlier one */
    Newxz(later, st->size + 2, U8);
    SAVEFREEPV(later);
    UV scratch[ZN_TRIE_WORD_MAX];
    regnode **bodies = NULL;
    I32 bodies_cap = 0;

    for (regnode *p = prog + 1; p < end && OP(p) != RN_END; p += Zarn_reg_node_units(p)) {
        /* a large program's alternatives are BRANCHJ nodes with a head
         * of two units */
        const U8 bop = OP(p);
        if ((bop != RN_BRANCH && bop != RN_BRANCHJ) || later[p - prog])
            continue;
        const I32 head = bop == RN_BRANCHJ ? 2 : 1;
        regnode *nb = Zarn_regnext(p);
        if (!nb || OP(nb) != bop)
            continue;
        /* the chain, and what follows it */
        I32 nalts = 0;
        regnode *last = p;
        for (regnode *b = p; b && OP(b) == bop; b = Zarn_regnext(b)) {
            later[b - prog] = 1;
            last = b;
            nalts++;
        }
        /* an empty last alternative may be its branch's own next node */
        regnode *after_last = Zarn_regnext(last);
        if (after_last == last + head && OP(after_last) == RN_NOTHING)
            after_last = Zarn_regnext(after_last);
        /* the trie goes on at the alternation's own end: past its TAIL
         * may lie the end of an enclosing alternation, where the study of
         * that one stops */
        regnode *const close = after_last;
        regnode *const tail = S_skip_tails(after_last);
        RE_DEBUG_ONLY({
            RE_FLAGS_CUR;
            DEBUG_OPTIMISE_r({
                SV *const d = ZN_debug_pad[2];
                if (tail)
                    my_regprop(st->rx_sv, d, tail);
                RE_PR("%*s%s%s\n", 2, "", "Looking for TRIE'able sequences. Tail node is: ",
                      tail ? SvPVX(d) : "none");
                for (regnode *a = p; a && OP(a) == bop; a = Zarn_regnext(a)) {
                    my_regprop(st->rx_sv, d, a + head);
                    RE_PR("%*s- %s (%d)", 4, "", SvPVX(d), (int)(a + head - prog));
                    regnode *const an = Zarn_regnext(a + head);
                    if (an) {
                        my_regprop(st->rx_sv, d, an);
                        RE_PR(" -> %s", SvPVX(d));
                    }
                    RE_PR("\n");
                }
                if (tail) {
                    my_regprop(st->rx_sv, d, tail);
                    RE_PR("%*s- %s (%d) <SCAN FINISHED>\n", 4, "", SvPVX(d), (int)(tail - prog));
                }
            });
        });
        if (!tail || nalts > 65535)
            continue;
        if (nalts > bodies_cap) {
            bodies_cap = nalts;
            Renew(bodies, bodies_cap, regnode *);
        }
        /* runs of literal alternatives of one kind */
        regnode *b = p;
        while (b && OP(b) == bop) {
            U8 optype = OP(b + head);
            if (optype == RN_NOTHING || (optype != RN_EXACT && optype != RN_EXACTF)
                || !S_trie_word_ok(st, b + head, tail, optype, scratch)) {
                b = Zarn_regnext(b);
                continue;
            }
            regnode *const first = b;
            I32 count = 0;
            regnode *r = b;
            while (r && OP(r) == bop && S_trie_word_ok(st, r + head, tail, optype, scratch)) {
                bodies[count++] = r + head;
                r = Zarn_regnext(r);
            }
            regnode *const after = (r && OP(r) == bop) ? r : NULL;
            if (count >= 2) {
                /* the words' nodes end the region nothing reaches any more */
                regnode *const lastw = bodies[count - 1];
                regnode *const dead_end = S_skip_tails(lastw) == tail ? lastw
                                          : lastw + Zarn_reg_node_units(lastw);
                RE_DEBUG_ONLY({
                    RE_FLAGS_CUR;
                    DEBUG_OPTIMISE_r(RE_PR("%*smake_trie start==%d, first==%d, last==%d, tail==%d "
                                           "depth=%d\n", 4, "", (int)(p - prog),
                                           (int)(first - prog), (int)(lastw - prog),
                                           (int)(tail - prog), 0));
                });
                if (first == p && !after) {
                    /* the whole alternation becomes the trie */
                    if (S_build_trie(st, bodies, count, optype, first, tail, close, dead_end, head)
                        RE_DEBUG_ONLY(&& (S_trie_offsets(st, first, dead_end, first,
                                                         bodies[count - 1] - head), true))
                        && first == prog + 1 && OP(tail) == RN_END)
                        st->seen &= ~SEEN_TOP_LEVEL_BRANCHES;
                } else {
                    /* the run's first branch holds the trie and then goes
                     * on to the alternative after the run */
                    const I32 d = (I32)((after ? after : close) - first);
                    if ((bop == RN_BRANCHJ || d <= 65535)
                        && S_build_trie(st, bodies, count, optype, first + head, tail, close,
                                        dead_end, head)) {
                        RE_DEBUG_ONLY(S_trie_offsets(st, first + head, dead_end, first,
                                                     bodies[count - 1] - head));
                        if (bop == RN_BRANCHJ)
                            ARG_SET(first, d);
                        else
                            first->next_off = (U16)d;
                    }
                }
            }
            b = after;
        }
    }
    Safefree(bodies);
}

/* ------------------------------------------------------------------ */
/* lengths, substrings and the start class                             */

static I32 S_add(I32 a, I32 b)
{
    if (a == LEN_INF || b == LEN_INF)
        return LEN_INF;
    const long long s = (long long)a + b;
    return s >= LEN_INF ? LEN_INF : (I32)s;
}

static I32 S_mul(I32 a, I32 n)
{
    if (a == 0 || n == 0)
        return 0;
    if (a == LEN_INF || n == LEN_INF)
        return LEN_INF;
    const long long s = (long long)a * n;
    return s >= LEN_INF ? LEN_INF : (I32)s;
}

struct study_ctx {
    reg_compile_state *st;
    I32 budget;          /* node visits left; past it the study gives up */
    bool bail;
#ifdef ZARN_RE_DEBUG
    int rewritten;       /* loops the study turned into cheaper ones */
#endif
};

static I32 S_lit_chars(const study_ctx *c, const regnode *p)
{
    if (c->st->utf8)
        return (I32)Zarn_utf8_length((U8 *)STRING(p), (U8 *)STRING(p) + STR_LEN(p));
    return STR_LEN(p);
}

/* End of an alternation that starts at branch b (type op). */
static regnode *S_alt_end(regnode *b, U8 op)
{
    for (;;) {
        regnode *const nb = Zarn_regnext(b);
        if (!nb || OP(nb) != op)
            return nb;
        b = nb;
    }
}

/* Least length of the chain from scan to stop (or its end), and in
 * *deltap how much longer it can be (LEN_INF: no limit). */
static I32 S_len(study_ctx *c, regnode *scan, regnode *stop, I32 *deltap, int depth)
{
    I32 min = 0, delta = 0;
    if (depth > 300) {
        c->bail = true;
        *deltap = LEN_INF;
        return 0;
    }
    while (scan && scan != stop && !c->bail) {
        if (--c->budget < 0) {
            c->bail = true;
            break;
        }
        const U8 op = OP(scan);
        regnode *next = Zarn_regnext(scan);
        switch (op) {
        case RN_END: case RN_SUCCEED: case RN_WHILEM:
            goto done;
        case RN_EXACT: case RN_EXACTF: case RN_EXACTFL:
            min = S_add(min, S_lit_chars(c, scan));
            break;
        case RN_BRANCH: case RN_BRANCHJ: {
            if (!next || OP(next) != op) {
                next = op == RN_BRANCH ? scan + 1 : scan + 2;
                break;
            }
            regnode *const closing = S_alt_end(scan, op);
            I32 min1 = LEN_INF, max1 = 0;
            for (regnode *b = scan; b && OP(b) == op; b = Zarn_regnext(b)) {
                I32 d;
                const I32 l = S_len(c, op == RN_BRANCH ? b + 1 : b + 2, closing, &d, depth + 1);
                if (l < min1)
                    min1 = l;
                const I32 mx = S_add(l, d);
                if (mx > max1)
                    max1 = mx;
                if (Zarn_regnext(b) == closing)
                    break;
            }
            if (min1 == LEN_INF)
                min1 = 0;
            min = S_add(min, min1);
            delta = max1 == LEN_INF ? LEN_INF : S_add(delta, max1 - min1);
            next = closing;
            break;
        }
        case RN_TRIE: case RN_TRIEC: {
            const reg_trie_data *const t = Zarn_reg_trie_of(c->st->rxi, scan);
            if (!t) {
                c->bail = true;
                break;
            }
            if (!t->jump) {
                min = S_add(min, (I32)t->minlen);
                delta = S_add(delta, (I32)(t->maxlen - t->minlen));
                break;
            }
            I32 min1 = LEN_INF, max1 = 0;
            for (U32 w = 1; w <= t->wordcount; w++) {
                I32 l = (I32)t->wordlen[w], d = 0;
                if (t->jump[w])
                    l = S_add(l, S_len(c, scan + t->jump[w], next, &d, depth + 1));
                if (l < min1)
                    min1 = l;
                if (S_add(l, d) > max1)
                    max1 = S_add(l, d);
            }
            min = S_add(min, min1);
            delta = max1 == LEN_INF ? LEN_INF : S_add(delta, max1 - min1);
            break;
        }
        case RN_CURLY: case RN_CURLYN: case RN_CURLYM: case RN_CURLYX: {
            I32 d;
            const I32 l = S_len(c, scan + 2, op == RN_CURLYX ? NULL : next, &d, depth + 1);
            const I32 lo = ARG1(scan), hi = ARG2(scan) == REG_INFTY ? LEN_INF : ARG2(scan);
            min = S_add(min, S_mul(l, lo));
            if (hi == LEN_INF || d == LEN_INF)
                delta = (S_add(l, d) > 0) ? LEN_INF : delta;
            else
                delta = S_add(delta, S_mul(S_add(l, d), hi) - S_mul(l, lo));
            break;
        }
        case RN_STAR:
            delta = LEN_INF;
            break;
        case RN_PLUS:
            min = S_add(min, 1);
            delta = LEN_INF;
            break;
        case RN_SUSPEND: {
            I32 d;
            const I32 l = S_len(c, scan + 2, next, &d, depth + 1);
            min = S_add(min, l);
            delta = S_add(delta, d);
            break;
        }
        case RN_IFMATCH: case RN_UNLESSM:
            break;
        case RN_LNBREAK:
            min = S_add(min, 1);
            delta = S_add(delta, 1);
            break;
        case RN_FOLDCHAR:
            min = S_add(min, 1);
            delta = S_add(delta, 2);
            break;
        case RN_CLUMP:
            min = S_add(min, 1);
            delta = LEN_INF;
            break;
        case RN_ANYOF:
            min = S_add(min, 1);
            /* a class under a fold may match a multi-character fold */
            if (scan->flags & (ANYOF_FL_FOLD | ANYOF_FL_UNICODE | ANYOF_FL_UNICODE_ALL | ANYOF_FL_LOCALE))
                delta = S_add(delta, 2);
            break;
        case RN_OPEN: case RN_CLOSE: case RN_NOTHING: case RN_TAIL: case RN_OPTIMIZED:
        case RN_BOL: case RN_MBOL: case RN_SBOL: case RN_EOS: case RN_EOL: case RN_MEOL:
        case RN_SEOL: case RN_BOUND: case RN_BOUNDL: case RN_NBOUND: case RN_NBOUNDL:
        case RN_GPOS: case RN_KEEPS: case RN_MINMOD: case RN_LONGJMP: case RN_OPFAIL:
        case RN_PRUNE: case RN_MARKPOINT: case RN_SKIP: case RN_COMMIT: case RN_CUTGROUP:
            /* the verbs match nothing: what they do on backtracking does
             * not change how long a match is */
            break;
        default:
            if (ZN_regkind[op] == RN_REF) {
                delta = LEN_INF;
                break;
            }
            if (S_is_simple(op) && op != RN_CANY) {
                min = S_add(min, 1);
                break;
            }
            /* embedded code, recursion, conditionals, ACCEPT and \C */
            c->bail = true;
            break;
        }
        scan = next;
    }
done:
    *deltap = delta;
    return min;
}

/* ---- start class: code points below 256 as a bitmap, whether a
 * character above 255 may start a match, the locale classes that may, and
 * the one program node every start must satisfy when a single node
 * decides (the driver tests it exactly and skips its runs) ---- */

struct first_set {
    U8 bits[32];
    bool wide;           /* above 255; in a UTF-8 subject, anything from 128 */
    U8 cls;              /* locale classes 0-5 (\w \W \s \S \d \D) */
    const regnode *node;
    int nodes;           /* contributions; the node only counts when alone */
};

static void S_fs_set(first_set *f, UV c)
{
    f->bits[c >> 3] |= (U8)(1 << (c & 7));
}

static void S_fs_all(first_set *f)
{
    memset(f->bits, 0xff, 32);
    f->wide = true;
}

static void S_fs_high(first_set *f)
{
    for (UV c = 128; c < 256; c++)
        S_fs_set(f, c);
    f->wide = true;
}

/* a contribution that is not a node the driver can test by itself */
static void S_fs_opaque(first_set *f)
{
    f->nodes += 2;
}

static bool S_fs_testable(const regnode *p)
{
    switch (OP(p)) {
    case RN_ANYOF: case RN_LNBREAK:
    case RN_ALNUM: case RN_ALNUML: case RN_NALNUM: case RN_NALNUML:
    case RN_SPACE: case RN_SPACEL: case RN_NSPACE: case RN_NSPACEL:
    case RN_DIGIT: case RN_DIGITL: case RN_NDIGIT: case RN_NDIGITL:
    case RN_VERTWS: case RN_NVERTWS: case RN_HORIZWS: case RN_NHORIZWS:
        return true;
    case RN_EXACTF: case RN_EXACTFL:
        return STR_LEN(p) > 0;
    default:
        return false;
    }
}

static void S_fs_or(first_set *f, const first_set *g)
{
    for (int i = 0; i < 32; i++)
        f->bits[i] |= g->bits[i];
    f->wide |= g->wide;
    f->cls |= g->cls;
    if (!f->nodes)
        f->node = g->node;
    f->nodes += g->nodes;
}

static bool S_fs_is_all(const first_set *f)
{
    for (int k = 0; k < 6; k += 2)
        if ((f->cls >> k & 3) == 3)
            return true;
    if (!f->wide)
        return false;
    for (int i = 0; i < 32; i++)
        if (f->bits[i] != 0xff)
            return false;
    return true;
}

/* a node that decides alone stays; failing one, the look-ahead's */
static void S_fs_and_node(first_set *f, const first_set *la)
{
    if (f->nodes != 1 && la->nodes == 1) {
        f->node = la->node;
        f->nodes = 1;
    }
}

/* f narrowed by what a look-ahead lets start (la): never less than the
 * characters both allow */
static void S_fs_and(first_set *f, const first_set *la)
{
    if (S_fs_is_all(la))
        return;
    if (S_fs_is_all(f) || f->cls) {
        /* a locale class cannot be intersected at compile time: the
         * look-ahead's set stands for both */
        if (la->cls && !S_fs_is_all(f))
            return;
        memcpy(f->bits, la->bits, 32);
        f->wide = la->wide;
        f->cls = la->cls;
        S_fs_and_node(f, la);
        return;
    }
    if (la->cls)
        return;
    U8 high[16];
    /* in a UTF-8 subject the wide side takes every character from 128 on:
     * what the other takes there is what both take */
    memcpy(high, (f->wide ? la : f)->bits + 16, 16);
    for (int i = 0; i < 32; i++)
        f->bits[i] &= la->bits[i];
    if (f->wide != la->wide) {
        memcpy(f->bits + 16, high, 16);
        f->wide = false;
    }
    S_fs_and_node(f, la);
}

/* The characters that ch folds together with: those whose full fold
 * begins as ch's does, and any character above 255. */
static void S_fs_fold(first_set *f, UV ch)
{
    const UV f0 = S_fold_first(ch);
    for (UV u = 0; u < 256; u++)
        if (u == ch || S_fold_first(u) == f0)
            S_fs_set(f, u);
    f->wide = true;
}

/* Characters the single-character node p can match. */
static void S_fs_node(study_ctx *c, const regnode *p, first_set *f)
{
    const U8 op = OP(p);
    if (S_fs_testable(p)) {
        if (!f->nodes)
            f->node = p;
        f->nodes++;
    } else
        S_fs_opaque(f);
    switch (op) {
    case RN_EXACT: case RN_EXACTF: case RN_EXACTFL: {
        const U8 *s = (const U8 *)STRING(p);
        if (!STR_LEN(p)) {
            S_fs_all(f);
            return;
        }
        UV ch = *s;
        if (c->st->utf8 && ch >= 0x80) {
            STRLEN l = 0;
            ch = Zarn_utf8n_to_uvuni(s, STR_LEN(p), &l, 0);
            if (!l) {
                S_fs_all(f);
                return;
            }
        }
        if (op == RN_EXACTFL) {
            /* the locale's case pairs are known at match time only */
            S_fs_all(f);
            return;
        }
        if (op == RN_EXACTF) {
            /* under full folding a match starts with a character whose
             * fold begins as the literal's does (sharp s and "ss", the
             * Kelvin sign and "k"); bytes fold in ASCII only, a subset */
            S_fs_fold(f, ch);
            return;
        }
        if (ch > 255)
            f->wide = true;
        else
            S_fs_set(f, ch);
        return;
    }
    case RN_ANYOF: {
        /* properties and folds are resolved at run time, even below 128 */
        if (p->flags & (ANYOF_FL_LOCALE | ANYOF_FL_CLASS | ANYOF_FL_INVERT | ANYOF_FL_FOLD
                        | ANYOF_FL_UNICODE)) {
            S_fs_all(f);
            return;
        }
        const U8 *bm = (const U8 *)ANYOF_BITMAP(p);
        for (int i = 0; i < 32; i++)
            f->bits[i] |= bm[i];
        f->wide = true;
        return;
    }
    case RN_REG_ANY:
        for (UV ch = 0; ch < 256; ch++)
            if (ch != '\n')
                S_fs_set(f, ch);
        f->wide = true;
        return;
    /* the byte forms as the matcher reads a byte subject (ASCII tables);
     * a UTF-8 subject takes anything from 128 on */
    case RN_ALNUM: case RN_NALNUM:
        for (UV ch = 0; ch < 256; ch++)
            if ((ch < 128 && isALNUM((int)ch)) == (op == RN_ALNUM))
                S_fs_set(f, ch);
        f->wide = true;
        return;
    case RN_DIGIT: case RN_NDIGIT:
        for (UV ch = 0; ch < 256; ch++)
            if ((ch >= '0' && ch <= '9') == (op == RN_DIGIT))
                S_fs_set(f, ch);
        f->wide = true;
        return;
    case RN_SPACE: case RN_NSPACE:
        for (UV ch = 0; ch < 256; ch++)
            if ((ch < 128 && isSPACE((int)ch)) == (op == RN_SPACE))
                S_fs_set(f, ch);
        f->wide = true;
        return;
    /* the locale's classes: tested at match time by class number */
    case RN_ALNUML: f->cls |= 1 << ANYOF_ALNUM; f->wide = true; return;
    case RN_NALNUML: f->cls |= 1 << ANYOF_NALNUM; f->wide = true; return;
    case RN_SPACEL: f->cls |= 1 << ANYOF_SPACE; f->wide = true; return;
    case RN_NSPACEL: f->cls |= 1 << ANYOF_NSPACE; f->wide = true; return;
    case RN_DIGITL: f->cls |= 1 << ANYOF_DIGIT; f->wide = true; return;
    case RN_NDIGITL: f->cls |= 1 << ANYOF_NDIGIT; f->wide = true; return;
    case RN_VERTWS: case RN_LNBREAK: case RN_NVERTWS: {
        /* byte forms: 0x0A-0x0D and NEL; the rest only in UTF-8 */
        first_set v;
        memset(&v, 0, sizeof v);
        for (UV ch = 10; ch <= 13; ch++)
            S_fs_set(&v, ch);
        S_fs_set(&v, 0x85);
        for (int i = 0; i < 32; i++)
            f->bits[i] |= op == RN_NVERTWS ? (U8)~v.bits[i] : v.bits[i];
        f->wide = true;
        return;
    }
    case RN_HORIZWS: case RN_NHORIZWS: {
        first_set h;
        memset(&h, 0, sizeof h);
        S_fs_set(&h, '\t');
        S_fs_set(&h, ' ');
        S_fs_set(&h, 0xA0);
        for (int i = 0; i < 32; i++)
            f->bits[i] |= op == RN_NHORIZWS ? (U8)~h.bits[i] : h.bits[i];
        f->wide = true;
        return;
    }
    default:
        S_fs_all(f);
        return;
    }
}

/* Adds to f the characters a match of the chain from scan can start
 * with; the result says whether the chain can match without consuming
 * any (then what follows stop decides too). */
static bool S_first(study_ctx *c, regnode *scan, regnode *stop, first_set *f, int depth)
{
    if (depth > 300) {
        S_fs_all(f);
        S_fs_opaque(f);
        return false;
    }
    while (scan && scan != stop) {
        if (--c->budget < 0) {
            c->bail = true;
            S_fs_all(f);
            S_fs_opaque(f);
            return false;
        }
        const U8 op = OP(scan);
        regnode *next = Zarn_regnext(scan);
        switch (op) {
        case RN_END: case RN_SUCCEED: case RN_WHILEM:
            return true;
        case RN_EXACT: case RN_EXACTF: case RN_EXACTFL:
            if (!STR_LEN(scan))
                break;
            S_fs_node(c, scan, f);
            return false;
        case RN_BRANCH: case RN_BRANCHJ: {
            if (!next || OP(next) != op) {
                next = op == RN_BRANCH ? scan + 1 : scan + 2;
                break;
            }
            /* each alternative runs on into what follows the alternation */
            bool empty = false;
            for (regnode *b = scan; b && OP(b) == op; b = Zarn_regnext(b))
                if (S_first(c, op == RN_BRANCH ? b + 1 : b + 2, stop, f, depth + 1))
                    empty = true;
            return empty;
        }
        case RN_TRIE: case RN_TRIEC: {
            const reg_trie_data *const t = Zarn_reg_trie_of(c->st->rxi, scan);
            S_fs_opaque(f);
            if (!t) {
                S_fs_all(f);
                return false;
            }
            for (int i = 0; i < 32; i++)
                f->bits[i] |= t->bitmap[i];
            /* words may begin above 255, where the bitmap says nothing */
            f->wide = true;
            if (scan->flags == RN_EXACTF)
                S_fs_high(f);
            if (t->minlen > 0)
                return false;
            break;
        }
        case RN_CURLY: case RN_CURLYN: case RN_CURLYM: case RN_CURLYX: {
            const bool body_empty = S_first(c, scan + 2, op == RN_CURLYX ? NULL : next, f, depth + 1);
            if (ARG1(scan) > 0 && !body_empty)
                return false;
            break;
        }
        case RN_STAR:
            S_fs_node(c, scan + 1, f);
            break;
        case RN_PLUS:
            S_fs_node(c, scan + 1, f);
            return false;
        case RN_SUSPEND:
            if (!S_first(c, scan + 2, next, f, depth + 1))
                return false;
            break;
        case RN_LNBREAK: case RN_DIGITL: case RN_NDIGITL:
            S_fs_node(c, scan, f);
            return false;
        case RN_FOLDCHAR: {
            /* the character itself, or the text of its fold */
            S_fs_fold(f, ARG(scan));
            S_fs_opaque(f);
            return false;
        }
        case RN_IFMATCH:
            if (scan->flags == 0 && next) {
                /* a look-ahead: the match starts with a character both
                 * it and the rest allow */
                first_set la, rest;
                memset(&la, 0, sizeof la);
                if (S_first(c, scan + 2, NULL, &la, depth + 1))
                    break;
                memset(&rest, 0, sizeof rest);
                const bool empty = S_first(c, next, stop, &rest, depth + 1);
                if (!empty)
                    S_fs_and(&rest, &la);
                S_fs_or(f, &rest);
                return empty;
            }
            break;
        case RN_UNLESSM:
        case RN_OPEN: case RN_CLOSE: case RN_NOTHING: case RN_TAIL: case RN_OPTIMIZED:
        case RN_BOL: case RN_MBOL: case RN_SBOL: case RN_EOS: case RN_EOL: case RN_MEOL:
        case RN_SEOL: case RN_BOUND: case RN_BOUNDL: case RN_NBOUND: case RN_NBOUNDL:
        case RN_GPOS: case RN_KEEPS: case RN_MINMOD: case RN_LONGJMP: case RN_OPFAIL:
        case RN_PRUNE: case RN_MARKPOINT: case RN_SKIP: case RN_COMMIT: case RN_CUTGROUP:
            break;
        default:
            if (S_is_simple(op) && op != RN_CANY) {
                S_fs_node(c, scan, f);
                return false;
            }
            /* anything may start here, and it may be empty */
            S_fs_all(f);
            S_fs_opaque(f);
            return true;
        }
        scan = next;
    }
    return true;
}

/* ---- substrings of the top-level sequence ---- */

struct lit_buf {
    char *pv;
    I32 bytes, chars;
    I32 min, max;        /* offsets of its start in characters */
    I32 end_pos;         /* least position of its end */
    U8 tail;             /* an end of line follows: 1 $ or \Z, 2 $ under /m */
};

struct sub_scan {
    lit_buf run, fixed, flt;
    bool open;
    U8 eol;              /* the open run stands before an end of line */
    I32 pos_min, pos_delta;
#ifdef ZARN_RE_DEBUG
    reg_compile_state *st;
    regnode *last;       /* the open run's last node */
    I32 lcp;             /* the group closed last on the way */
#endif
};

#ifdef ZARN_RE_DEBUG
static const char *S_lit_text(SV *d, const lit_buf *b, bool utf8)
{
    if (!b->pv || b->bytes <= 0)
        return "";
    Zarn_pv_pretty(d, b->pv, (STRLEN)b->bytes, 60, NULL, NULL,
                   PV_PRETTY_ELLIPSES | (utf8 ? PV_ESCAPE_UNI : 0));
    return SvPVX(d);
}

/* The scan's state: where it is (least position and how much more),
 * its flags (1 a run is open, 2 and 4 the run stands before an end of
 * line, without or with /m), the parser's count of general loops, the
 * group closed last; then the open run (its least and greatest start, its length in
 * characters) and the best fixed and floating texts, the one a check
 * would use starred. */
static void S_study_state(const sub_scan *ss, const char *tag)
{
    const reg_compile_state *const st = ss->st;
    const bool utf8 = st && st->utf8;
    RE_PR("%*s%sPos:%ld/%ld Flags: 0x%lX Whilem_c: %ld Lcp: %ld %s", 0, "", tag,
          (long)ss->pos_min, (long)ss->pos_delta,
          (unsigned long)((ss->open ? 1 : 0) | (ss->eol << 1)),
          (long)(st ? st->whilem_seen : 0), (long)ss->lcp,
          ss->pos_delta == LEN_INF ? "INF " : "");
    const bool fixed_best = ss->fixed.chars && ss->fixed.chars >= ss->flt.chars;
    const bool flt_best = ss->flt.chars && !fixed_best;
    RE_PR("Last:'%s' %ld:%ld/%ld %sFixed:'%s' @ %ld %sFloat: '%s' @ %ld/%ld",
          ss->open ? S_lit_text(ZN_debug_pad[0], &ss->run, utf8) : "",
          ss->open ? (long)ss->run.min : 0L, ss->open ? (long)ss->run.max : 0L,
          ss->open ? (long)ss->run.chars : 0L, fixed_best ? "*" : "",
          S_lit_text(ZN_debug_pad[1], &ss->fixed, utf8), (long)ss->fixed.min,
          flt_best ? "*" : "", S_lit_text(ZN_debug_pad[2], &ss->flt, utf8),
          (long)ss->flt.min, (long)ss->flt.max);
    RE_PR("\n");
}
#define STUDY_PEEP(tag, node) DEBUG_OPTIMISE_r(my_re_peep(c->st, tag, node, 0))
#else
#define STUDY_PEEP(tag, node)
#endif

static void S_run_commit(sub_scan *ss)
{
    RE_DEBUG_ONLY(RE_FLAGS_CUR;
                  if (ss->open && ss->run.chars > 0 && ss->last && ss->st)
                      DEBUG_OPTIMISE_r(my_re_peep(ss->st, "finl", ss->last, 0)));
    if (ss->open && ss->run.chars > 0) {
        lit_buf *const into = ss->run.min == ss->run.max ? &ss->fixed : &ss->flt;
        /* of two as long, the one before an end of line narrows more */
        if (ss->run.chars > into->chars
            || (ss->run.chars == into->chars && ss->eol && !into->tail)) {
            Safefree(into->pv);
            *into = ss->run;
            into->tail = ss->eol;
            into->pv = (char *)Zarn_safesysmalloc(ss->run.bytes + 1);
            memcpy(into->pv, ss->run.pv, ss->run.bytes);
        }
    }
    ss->open = false;
    ss->eol = 0;
    ss->run.bytes = ss->run.chars = 0;
    RE_DEBUG_ONLY(if (ss->last) DEBUG_OPTIMISE_MORE_r(S_study_state(ss, "commit: "));
                  ss->last = NULL);
}

static void S_run_add(study_ctx *c, sub_scan *ss, regnode *p)
{
    const I32 l = S_lit_chars(c, p);
    if (!ss->open) {
        ss->open = true;
        ss->run.min = ss->pos_min;
        ss->run.max = S_add(ss->pos_min, ss->pos_delta);
        ss->run.bytes = ss->run.chars = 0;
    }
    ss->eol = 0;
    ss->run.pv = (char *)Zarn_safesysrealloc(ss->run.pv, ss->run.bytes + STR_LEN(p) + 1);
    memcpy(ss->run.pv + ss->run.bytes, STRING(p), STR_LEN(p));
    ss->run.bytes += STR_LEN(p);
    ss->run.chars += l;
    ss->pos_min = S_add(ss->pos_min, l);
    ss->run.end_pos = ss->pos_min;
}

/* The text of a loop whose body is nothing but literal text (in bytes
 * and characters), with the loop's bounds; false for any other loop. */
static bool S_loop_text(study_ctx *c, regnode *scan, regnode *next, lit_buf *t, I32 *minp,
                        I32 *maxp)
{
    const U8 op = OP(scan);
    regnode *q;
    bool single = false;
    if (op == RN_PLUS) {
        q = scan + 1;
        single = true;
        *minp = 1;
        *maxp = LEN_INF;
    } else if (op == RN_CURLY || op == RN_CURLYN || op == RN_CURLYM || op == RN_CURLYX) {
        q = scan + 2;
        single = op == RN_CURLY;
        *minp = ARG1(scan);
        *maxp = ARG2(scan) == REG_INFTY ? LEN_INF : ARG2(scan);
    } else
        return false;
    t->bytes = t->chars = 0;
    while (q && (!next || q < next)) {
        const U8 qop = OP(q);
        if (qop == RN_EXACT) {
            if (t->bytes + STR_LEN(q) > 255)
                return false;
            memcpy(t->pv + t->bytes, STRING(q), STR_LEN(q));
            t->bytes += STR_LEN(q);
            t->chars += S_lit_chars(c, q);
        } else if (qop == RN_WHILEM || qop == RN_SUCCEED)
            break;
        else if (qop != RN_NOTHING && qop != RN_OPEN && qop != RN_CLOSE && qop != RN_OPTIMIZED
                 && qop != RN_TAIL)
            return false;
        if (single)
            break;
        regnode *const nq = Zarn_regnext(q);
        if (nq && nq <= q)
            return false;
        q = nq;
    }
    return t->chars > 0;
}

/* A loop of literal text: the copies every match has join the open run
 * (a fixed count is all text); with more copies possible the run is
 * closed after them and the last copy starts the next, floating run. */
static bool S_scan_loop_text(study_ctx *c, sub_scan *ss, regnode *scan, regnode *next)
{
    char text[256];
    lit_buf t;
    memset(&t, 0, sizeof t);
    t.pv = text;
    I32 min, max;
    if (!S_loop_text(c, scan, next, &t, &min, &max) || min == 0)
        return false;
    if ((long long)t.bytes * min > 65536)
        return false;
    if (!ss->open) {
        ss->open = true;
        ss->run.min = ss->pos_min;
        ss->run.max = S_add(ss->pos_min, ss->pos_delta);
        ss->run.bytes = ss->run.chars = 0;
    }
    ss->eol = 0;
    ss->run.pv = (char *)Zarn_safesysrealloc(ss->run.pv, ss->run.bytes + t.bytes * min + 1);
    for (I32 i = 0; i < min; i++) {
        memcpy(ss->run.pv + ss->run.bytes, t.pv, t.bytes);
        ss->run.bytes += t.bytes;
    }
    ss->run.chars += t.chars * min;
    ss->pos_min = S_add(ss->pos_min, S_mul(t.chars, min));
    ss->run.end_pos = ss->pos_min;
    if (min == max)
        return true;
    ss->pos_delta = max == LEN_INF ? LEN_INF : S_add(ss->pos_delta, S_mul(t.chars, max - min));
    S_run_commit(ss);
    ss->open = true;
    ss->run.min = ss->pos_min - t.chars;
    ss->run.max = ss->pos_delta == LEN_INF ? LEN_INF : S_add(ss->pos_min, ss->pos_delta) - t.chars;
    ss->run.pv = (char *)Zarn_safesysrealloc(ss->run.pv, t.bytes + 1);
    memcpy(ss->run.pv, t.pv, t.bytes);
    ss->run.bytes = t.bytes;
    ss->run.chars = t.chars;
    ss->run.end_pos = ss->pos_min;
    return true;
}

/* The text every word of a trie of plain literals starts with: the
 * states from the start that accept no word and have one way on.  In the
 * pattern's coding; its length in characters. */
static I32 S_trie_prefix(study_ctx *c, const reg_trie_data *t, char *buf, I32 *bytesp)
{
    /* ids of characters above 255 have no byte: the text ends there */
    I16 byid[256];
    for (int k = 0; k < 256; k++)
        byid[k] = -1;
    for (int cp = 0; cp < 256; cp++)
        if (t->charmap[cp] && t->charmap[cp] <= 255)
            byid[t->charmap[cp]] = (I16)cp;
    I32 chars = 0, bytes = 0;
    U32 s = t->startstate;
    while (chars < 127 && s && s < t->statecount && !t->states[s].wordnum) {
        U32 only = 0, id = 0, ways = 0;
        for (U32 k = 1; k <= t->uniquecharcount && ways < 2; k++) {
            const U32 to = ZN_TRIE_NEXT(t, s, k);
            if (to) {
                only = to;
                id = k;
                ways++;
            }
        }
        if (ways != 1 || id > 255 || byid[id] < 0)
            break;
        const U8 ch = (U8)byid[id];
        if (c->st->utf8 && ch >= 0x80) {
            buf[bytes++] = (char)(0xC0 | (ch >> 6));
            buf[bytes++] = (char)(0x80 | (ch & 0x3F));
        } else
            buf[bytes++] = (char)ch;
        chars++;
        s = only;
    }
    *bytesp = bytes;
    return chars;
}

/* Walks the sequence from scan, collecting literal runs; every other
 * construct closes the run and adds its length. */
static void S_scan_subs(study_ctx *c, sub_scan *ss, regnode *scan)
{
    while (scan && !c->bail) {
        const U8 op = OP(scan);
        if (op == RN_END)
            break;
        regnode *next = Zarn_regnext(scan);
        RE_DEBUG_ONLY(RE_FLAGS_CUR; STUDY_PEEP("Peep", scan);
                      DEBUG_OPTIMISE_MORE_r(S_study_state(ss, "Peep:")));
        switch (op) {
        case RN_EXACT:
            /* adjacent literals read as one text */
            RE_DEBUG_ONLY(STUDY_PEEP(ss->open ? "merg" : "join", scan));
            S_run_add(c, ss, scan);
            RE_DEBUG_ONLY(ss->last = scan);
            break;
        case RN_EOS: case RN_EOL: case RN_SEOL: case RN_MEOL:
            /* the run must end where a line does (more text after the
             * assertion joins it and takes the mark away again) */
            if (ss->open)
                ss->eol = op == RN_MEOL ? 2 : 1;
            break;
        case RN_OPEN: case RN_CLOSE: case RN_NOTHING: case RN_TAIL: case RN_OPTIMIZED:
        case RN_BOL: case RN_MBOL: case RN_SBOL:
        case RN_BOUND: case RN_BOUNDL: case RN_NBOUND: case RN_NBOUNDL:
        case RN_GPOS: case RN_KEEPS: case RN_LONGJMP: case RN_IFMATCH: case RN_UNLESSM:
        case RN_OPFAIL: case RN_MINMOD:
            /* no width: the text on both sides is contiguous */
            RE_DEBUG_ONLY(if (ss->open) STUDY_PEEP("skip:", scan);
                          if (op == RN_CLOSE) ss->lcp = (I32)ARG(scan));
            break;
        case RN_PRUNE: case RN_MARKPOINT: case RN_SKIP: case RN_COMMIT: case RN_CUTGROUP:
            /* no width either, but a start the text on both sides would
             * skip may be one where the verb acts: the run ends here */
            S_run_commit(ss);
            break;
        case RN_PLUS: case RN_CURLY: case RN_CURLYN: case RN_CURLYM: case RN_CURLYX:
            if (S_scan_loop_text(c, ss, scan, next)) {
                RE_DEBUG_ONLY(ss->last = scan);
                break;
            }
            goto construct;
        case RN_TRIE: case RN_TRIEC: {
            /* a trie that starts the program: its words' common start is
             * text every match begins with (the rest varies).  Further in,
             * the alternation has closed the run before its words. */
            const reg_trie_data *const t = Zarn_reg_trie_of(c->st->rxi, scan);
            char pre[256];
            I32 pbytes = 0;
            const I32 pchars = t && scan->flags == RN_EXACT && !ss->open && ss->pos_min == 0
                && ss->pos_delta == 0 ? S_trie_prefix(c, t, pre, &pbytes) : 0;
            if (pchars == 0)
                goto construct;
            I32 d;
            const I32 l = S_len(c, scan, next, &d, 1);
            if (c->bail || l < pchars)
                goto construct;
            if (!ss->open) {
                ss->open = true;
                ss->run.min = ss->pos_min;
                ss->run.max = S_add(ss->pos_min, ss->pos_delta);
                ss->run.bytes = ss->run.chars = 0;
            }
            ss->eol = 0;
            ss->run.pv = (char *)Zarn_safesysrealloc(ss->run.pv, ss->run.bytes + pbytes + 1);
            memcpy(ss->run.pv + ss->run.bytes, pre, pbytes);
            ss->run.bytes += pbytes;
            ss->run.chars += pchars;
            ss->pos_min = S_add(ss->pos_min, pchars);
            ss->run.end_pos = ss->pos_min;
            RE_DEBUG_ONLY(ss->last = scan);
            S_run_commit(ss);
            ss->pos_min = S_add(ss->pos_min, l - pchars);
            ss->pos_delta = S_add(ss->pos_delta, d);
            break;
        }
        case RN_BRANCH: case RN_BRANCHJ:
            if (!next || OP(next) != op) {
                next = op == RN_BRANCH ? scan + 1 : scan + 2;
                break;
            }
            /* fall through */
        default:
        construct: {
            S_run_commit(ss);
            regnode *const stop = (op == RN_BRANCH || op == RN_BRANCHJ) ? S_alt_end(scan, op) : next;
            /* one construct: its own length, up to the node after it */
            I32 d;
            const I32 l = S_len(c, scan, stop, &d, 1);
            ss->pos_min = S_add(ss->pos_min, l);
            ss->pos_delta = S_add(ss->pos_delta, d);
            next = stop;
            break;
        }
        }
        scan = next;
    }
    S_run_commit(ss);
}

/* A substring value in the pattern's coding, prepared for searching.
 * One that must stand before an end of line gets the tail mark (and a
 * newline the searches may also find missing at the subject's end); a
 * line end under /m only when the whole pattern searches by lines, since
 * the searches pick their mode from the pattern's flags. */
static SV *S_sub_sv(reg_compile_state *st, const lit_buf *b, bool multiline)
{
    SV *const sv = Zarn_newSVpvn(b->pv, b->bytes);
    if (st->utf8)
        SvUTF8_on(sv);
    const bool tail = b->tail == 1 || (b->tail == 2 && multiline);
    Zarn_fbm_compile(sv, tail ? 15 : 0);
    return sv;
}

/* Nodes a CURLYM body may hold: all of fixed width and without groups
 * or constructs that keep state across the body's end. */
static bool S_curlym_ok(U8 op)
{
    switch (op) {
    case RN_EXACT: case RN_EXACTF: case RN_EXACTFL: case RN_BRANCH: case RN_TRIE:
    case RN_TRIEC: case RN_NOTHING: case RN_TAIL: case RN_OPTIMIZED: case RN_CURLY:
    case RN_BOL: case RN_MBOL: case RN_SBOL: case RN_EOS: case RN_EOL: case RN_MEOL:
    case RN_SEOL: case RN_BOUND: case RN_NBOUND:
        return true;
    default:
        return S_is_simple(op) && op != RN_CANY;
    }
}

/* CURLYX loops whose body has a fixed width run as CURLYM, and those
 * over one capture of one character as CURLYN. */
static void S_convert_loops(study_ctx *c)
{
    reg_compile_state *const st = c->st;
    regnode *const prog = RXi_PROGRAM(st->rxi);
    regnode *const end = prog + 1 + st->size;
    /* at any depth: a loop inside another unsets its group on a turn
     * that matches no copy, as the plain loop does */
    for (regnode *p = prog + 1; p < end && OP(p) != RN_END; p += Zarn_reg_node_units(p)) {
        if (OP(p) != RN_CURLYX)
            continue;
        regnode *const next = Zarn_regnext(p);
        if (!next || next - 1 <= p + 2 || OP(next - 1) != RN_WHILEM)
            continue;
        regnode *const w = next - 1;
        regnode *open = NULL, *close = NULL;
        int groups = 0;
        bool ok = true;
        for (regnode *q = p + 2; q < w && ok; q += Zarn_reg_node_units(q)) {
            const U8 op = OP(q);
            if (op == RN_OPEN) {
                groups++;
                open = q;
            } else if (op == RN_CLOSE)
                close = q;
            else
                ok = S_curlym_ok(op);
        }
        if (!ok || groups > 1)
            continue;
        if (groups && (open != p + 2 || !close || close + 2 != w || ARG(open) != ARG(close)
                       || ARG(open) > 255))
            continue;
        c->bail = false;
        c->budget = 100000;
        I32 d;
        const I32 l = S_len(c, p + 2, NULL, &d, 1);
        if (c->bail || d != 0 || l == 0)
            continue;
        if (groups) {
            regnode *const x = open + 2;
            const U8 xop = OP(x);
            if (l == 1 && Zarn_regnext(open) == x && Zarn_regnext(x) == close
                && (S_is_simple(xop) || (ZN_regkind[xop] == RN_EXACT && STR_LEN(x) == 1))) {
                p->type = RN_CURLYN;
                p->flags = (U8)ARG(open);
                open->type = RN_NOTHING;
                RE_DEBUG_ONLY(c->rewritten++);
                continue;
            }
            /* the loop sets the group itself from the body's width */
            p->flags = (U8)ARG(open);
            open->type = RN_NOTHING;
            close->type = RN_NOTHING;
        } else
            p->flags = 0;
        p->type = RN_CURLYM;
        w->type = RN_SUCCEED;
        w->flags = 0;
        RE_DEBUG_ONLY(c->rewritten++);
    }
    c->bail = false;
}

extern "C" void Zarn_reg_study_opt(reg_compile_state *st, regexp *r)
{
    regnode *const prog = RXi_PROGRAM(st->rxi);
    study_ctx c = {st, 200000, false};
    /* the cheaper loops also decide how a group reads after a turn that
     * matched no copy of it, so every mode makes them (group calls
     * excepted: they enter a group at its OPEN node) */
    if (!(st->seen & SEEN_RECURSE) && ZN_reg_study_off < 2)
        S_convert_loops(&c);
    if (S_study_off())
        return;
    if (st->seen & (SEEN_EVAL | SEEN_RECURSE | SEEN_CANY))
        return;
    RE_DEBUG_ONLY({ RE_FLAGS_CUR; if (c.rewritten) DEBUG_OPTIMISE_r(RE_PR("Restudying\n")); });
    c.budget = 200000;
    I32 delta;
    const I32 minlen = S_len(&c, prog + 1, NULL, &delta, 0);
    if (c.bail)
        return;

    /* the start class, when it rules anything out: a copy of the
     * characters for the scans (its argument names the node that alone
     * decides, if one does), or that node itself */
    first_set fs;
    memset(&fs, 0, sizeof fs);
    const bool empty = S_first(&c, prog + 1, NULL, &fs, 0);
    regnode *stclass = NULL;
    if (!c.bail && !empty) {
        const regnode *const node = fs.nodes == 1 ? fs.node : NULL;
        if (node && Zarn_reg_stnode_byte_exact(node)) {
            /* no more than the node takes: in a byte subject the copy
             * then decides alone.  From 128 on the node's byte forms say
             * nothing of a UTF-8 subject (\w takes the sharp s there),
             * and the copy serves both: those bits stay as they are */
            first_set nf;
            memset(&nf, 0, sizeof nf);
            S_fs_node(&c, node, &nf);
            for (int i = 0; i < (nf.wide ? 16 : 32); i++)
                fs.bits[i] &= nf.bits[i];
        }
        if (!S_fs_is_all(&fs)) {
            regnode_charclass_class *cl;
            Newxz(cl, 1, regnode_charclass_class);
            cl->type = RN_ANYOF;
            cl->flags = fs.wide ? ANYOF_FL_UNICODE_ALL : 0;
            if (fs.cls) {
                cl->flags |= ANYOF_FL_LOCALE | ANYOF_FL_CLASS;
                cl->classflags[0] = (char)fs.cls;
            }
            memcpy(cl->bitmap, fs.bits, 32);
            cl->arg1 = node ? (U32)(node - prog) : 0;
            const U32 n = Zarn_reg_add_data(st, 1, "f");
            st->rxi->data->data[n] = cl;
            stclass = (regnode *)cl;
        } else if (node)
            stclass = (regnode *)node;
    }
    c.bail = false;
    c.budget = 200000;

    sub_scan ss;
    memset(&ss, 0, sizeof ss);
    RE_DEBUG_ONLY(ss.st = st);
    if (!(st->seen & SEEN_TOP_LEVEL_BRANCHES))
        S_scan_subs(&c, &ss, prog + 1);
    RE_DEBUG_ONLY({ RE_FLAGS_CUR; DEBUG_OPTIMISE_MORE_r(S_study_state(&ss, "pre-fin:")); });
    Safefree(ss.run.pv);
    if (c.bail) {
        Safefree(ss.fixed.pv);
        Safefree(ss.flt.pv);
        ss.fixed.chars = ss.flt.chars = 0;
        ss.fixed.pv = ss.flt.pv = NULL;
    }

    r->minlen = minlen;
    st->rxi->regstclass = stclass;
    RE_DEBUG_ONLY({
        RE_FLAGS_CUR;
        DEBUG_OPTIMISE_r(RE_PR("minlen: %ld r->minlen:%ld\n", (long)minlen, (long)r->minlen));
    });

    reg_substrs *const sb = r->substrs;
    if (!sb)
        goto out;
    if (ss.fixed.chars) {
        SV *const sv = S_sub_sv(st, &ss.fixed, (r->extflags & RXf_PMf_MULTILINE) != 0);
        if (st->utf8)
            sb->data[0].utf8_substr = sv;
        else
            sb->data[0].substr = sv;
        sb->data[0].min_offset = sb->data[0].max_offset = ss.fixed.min;
        sb->data[0].end_shift = minlen > ss.fixed.end_pos ? minlen - ss.fixed.end_pos : 0;
    }
    /* a floating string no longer than the fixed one adds little */
    if (ss.flt.chars && ss.flt.chars > ss.fixed.chars / 2) {
        SV *const sv = S_sub_sv(st, &ss.flt, (r->extflags & RXf_PMf_MULTILINE) != 0);
        if (st->utf8)
            sb->data[1].utf8_substr = sv;
        else
            sb->data[1].substr = sv;
        sb->data[1].min_offset = ss.flt.min;
        sb->data[1].max_offset = ss.flt.max;
        sb->data[1].end_shift = minlen > ss.flt.end_pos ? minlen - ss.flt.end_pos : 0;
    }
    {
        const int which = (sb->data[0].substr || sb->data[0].utf8_substr)
            && ss.fixed.chars >= ss.flt.chars ? 0
            : (sb->data[1].substr || sb->data[1].utf8_substr) ? 1 : -1;
        if (which >= 0) {
            sb->data[2] = sb->data[which];
            if (!(r->extflags & RXf_ANCH_GPOS))
                r->extflags |= RXf_USE_INTUIT_NOML | RXf_USE_INTUIT_ML;
            SV *const ck = sb->data[2].substr ? sb->data[2].substr : sb->data[2].utf8_substr;
            if (SvTAIL(ck))
                r->extflags |= RXf_INTUIT_TAIL;
        }
        /* a pattern that is its literal (after at most a start anchor):
         * finding the text is the match.  Byte patterns only: the callers
         * that rely on it search the byte form directly. */
        if (which == 0 && !st->utf8 && st->npar == 1
            && !(st->seen & (SEEN_VERBARG | SEEN_GPOS)) && ss.fixed.min == 0
            && ss.fixed.chars == minlen && delta == 0) {
            regnode *q = prog + 1;
            if (ZN_regkind[OP(q)] == RN_BOL)
                q = Zarn_regnext(q);
            while (q && OP(q) == RN_EXACT)
                q = Zarn_regnext(q);
            if (q && OP(q) == RN_END) {
                r->extflags |= RXf_CHECK_ALL;
                if (r->extflags & (RXf_ANCH_SBOL | RXf_ANCH_GPOS))
                    r->extflags |= RXf_NOSCAN;
            }
        }
    }
    RE_DEBUG_ONLY({ RE_FLAGS_CUR; DEBUG_OPTIMISE_MORE_r(S_study_state(&ss, "post-fin:")); });
    /* a leading trie looks for all its words at once */
    if (st->rxi->regstclass) {
        regnode *const ac = Zarn_reg_trie_stclass(st, r);
        if (ac)
            st->rxi->regstclass = ac;
    }
    RE_DEBUG_ONLY({
        RE_FLAGS_DECL;
        regnode *const sc = st->rxi->regstclass;
        if (sc && ZN_regkind[OP(prog + 1)] == RN_BRANCH && ZN_regkind[OP(sc)] != RN_TRIE)
            DEBUG_COMPILE_r({
                SV *const d = ZN_debug_pad[0];
                my_regprop(st->rx_sv, d, sc);
                ZarnIO_printf(RE_ERR, "synthetic stclass \"%s\".\n", SvPVX(d));
            });
    });
out:
    Safefree(ss.fixed.pv);
    Safefree(ss.flt.pv);
}
