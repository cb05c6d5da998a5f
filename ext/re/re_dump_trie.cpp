/* re_dump_trie.cpp: a trie while it is built, before its rows are
 * packed: each state's transitions as a list, or the whole table of
 * states by characters.  The builder keeps states as first-child and
 * sibling chains, edge[] holding the character id into each state. */
#ifndef ZARN_RE_DEBUG
#define ZARN_RE_DEBUG 1
#endif
#include "re_debug.h"
#define ZARN_REGCOMP_INTERNAL
#include "zarn.h"
#include "regcomp_study.h"
#include "regexec.h"
#include "re_trace.h"

#include <string.h>

ZN_START_EXTERN_C

#define PR(...) ZarnIO_printf(Zarn_ZarnIO_stderr(), __VA_ARGS__)

/* character id's code point, shown in one column */
static const char *S_char_col(SV *d, UV cp, bool utf8, int colwidth)
{
    U8 buf[UTF8_MAXBYTES + 1];
    STRLEN len = 1;
    if (utf8 || cp > 255)
        len = (STRLEN)(Zarn_uvuni_to_utf8(buf, cp) - buf);
    else
        buf[0] = (U8)cp;
    Zarn_pv_pretty(d, (const char *)buf, len, (STRLEN)colwidth, RE_C(0), RE_C(1),
                   PV_ESCAPE_FIRSTCHAR | (len > 1 ? PV_ESCAPE_UNI : 0));
    return SvPVX(d);
}

/* the state's transitions by character id: at most uniq of them */
static U32 S_row(const U32 *child, const U32 *sib, const U32 *edge, U32 s, U32 *to, U32 uniq)
{
    U32 n = 0;
    for (U32 t = child[s]; t && n < uniq; t = sib[t]) {
        U32 i = n++;
        while (i > 0 && edge[to[i - 1]] > edge[t]) {
            to[i] = to[i - 1];
            i--;
        }
        to[i] = t;
    }
    return n;
}

void my_re_dump_trie_interim(bool table, const U32 *child, const U32 *sib, const U32 *edge,
                             const U16 *wordnum, const UV *idcp, U32 nstates, U32 uniq,
                             bool utf8, U32 depth)
{
    const int colwidth = utf8 ? 6 : 4;
    const int ind = (int)(2 * depth + 2);
    SV *const d = ZN_debug_pad[2];
    U32 *to;
    my_re_colors();
    Newx(to, uniq + 1, U32);
    if (!table) {
        PR("%*sState :Word | Transition Data\n%*s%s", ind, "", ind, "",
           "------:-----+-----------------\n");
        for (U32 s = 1; s < nstates; s++) {
            PR("%*s %4lX :", ind, "", (unsigned long)s);
            if (wordnum[s])
                PR("W%4x| ", (unsigned)wordnum[s]);
            else
                PR("%5s| ", "");
            const U32 n = S_row(child, sib, edge, s, to, uniq);
            for (U32 k = 0; k < n; k++) {
                if (k && k % 10 == 0)
                    PR("\n%*s| ", ind + 12, "");
                PR("%*s:%3X=%4lX | ", colwidth, S_char_col(d, idcp[edge[to[k]]], utf8, colwidth),
                   (unsigned)edge[to[k]], (unsigned long)to[k]);
            }
            PR("\n");
        }
        Safefree(to);
        return;
    }
    PR("%*sChar : ", ind, "");
    for (U32 id = 1; id <= uniq; id++)
        PR("%*s", colwidth, S_char_col(d, idcp[id], utf8, colwidth));
    PR("\n%*sState+-", ind, "");
    for (U32 id = 1; id <= uniq; id++)
        PR("%.*s", colwidth, "--------");
    PR("\n");
    for (U32 s = 1; s < nstates; s++) {
        PR("%*s%4lX : ", ind, "", (unsigned long)s);
        const U32 n = S_row(child, sib, edge, s, to, uniq);
        U32 k = 0;
        for (U32 id = 1; id <= uniq; id++) {
            if (k < n && edge[to[k]] == id)
                PR("%*lX", colwidth, (unsigned long)to[k++]);
            else
                PR("%*s", colwidth, ".");
        }
        /* the row's count of transitions, then the word it accepts */
        if (wordnum[s])
            PR(" (%4lX) W%4X\n", (unsigned long)n, (unsigned)wordnum[s]);
        else
            PR(" (%4lX)\n", (unsigned long)n);
    }
    Safefree(to);
}

ZN_END_EXTERN_C
