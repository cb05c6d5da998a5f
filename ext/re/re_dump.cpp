/* re_dump.cpp: node descriptions, the program dump and the shared pieces
 * of the match trace (heading, position columns) of the tracing engine.
 * Everything prints to standard error; nothing reads past a node's own
 * units or the subject's end. */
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

// Turns compiled patterns and match positions into readable text on standard error. my_regdump
// walks the program through S_dumpuntil, which has my_regprop describe each node into a scratch
// string, prints it, and recurses into branches, quantifier operands and trie words; a summary of
// the pattern's substrings, anchors and flags follows. The match trace uses S_debug_start_match
// for its heading and S_dump_exec_pos for the position column. These paths share the colour
// strings in ZN_colors, which my_re_colors loads before they are used, and the trace and the trie
// table write into the ZN_debug_pad strings, so pad text lasts only until the next user.
ZN_START_EXTERN_C

#define PR(...) ZarnIO_printf(Zarn_ZarnIO_stderr(), __VA_ARGS__)

static const char *S_col(int i)
{
    // A colour that is not set becomes an empty string, so the result can go straight to a %s and
    // S_dump_exec_pos can test its first character.
    return ZN_colors[i] ? ZN_colors[i] : "";
}

void my_re_colors(void)
{
    // re::install sets ZN_colorset back to 0, which makes the next call here load the colours
    // again.
    if (!ZN_colorset)
        Zarn_reginitcolors();
}

/* one byte of a class in printable form */
static void S_put_byte(SV *sv, int c)
{
    // A plain char above 127 may arrive negative. Masking turns -1 into 255, printed as \377,
    // where the unmasked int would print as a long octal number.
    c &= 0xFF;
    if (c < 32 || c > 126)
        Zarn_sv_catpvf(sv, "\\%o", c);
    else if (c == '-' || c == '\\' || c == ']' || c == '^')
        Zarn_sv_catpvf(sv, "\\%c", c);
    else {
        const char b = (char)c;
        Zarn_sv_catpvn(sv, &b, 1);
    }
}

/* Members 0..255 of a byte set: a run of up to four as the members,
 * longer ones as first-last.  True when any member was written. */
static bool S_put_ranges(SV *sv, const U8 *bits)
{
    // Bit c of the set is bit (c & 7) of byte (c >> 3): member 97 is bit 1 of byte 12. The set
    // must therefore hold 32 bytes.
    bool any = false;
    for (int i = 0; i < 256; i++) {
        if (!(bits[i >> 3] & (1 << (i & 7))))
            continue;
        int j = i;
        while (j + 1 < 256 && (bits[(j + 1) >> 3] & (1 << ((j + 1) & 7))))
            j++;
        // The members 97..100 come out as abcd, while 97..101 come out as a-e.
        if (j - i + 1 <= 4) {
            for (int k = i; k <= j; k++)
                S_put_byte(sv, k);
        } else {
            S_put_byte(sv, i);
            Zarn_sv_catpvn(sv, "-", 1);
            S_put_byte(sv, j);
        }
        any = true;
        // The loop's own increment then steps past the run, so no member is written twice.
        i = j;
    }
    return any;
}

void my_re_cat_byte(SV *sv, int c)
{
    S_put_byte(sv, c);
}

bool my_re_cat_ranges(SV *sv, const U8 *bits)
{
    return S_put_ranges(sv, bits);
}

/* The name of capture group n, or null. */
static SV *S_group_name(const REGEXP *rx, I32 n, const SV *only)
{
    // With only set, n is ignored and the entry is found by the identity of its value, not by its
    // contents. Otherwise each value is read as a list of group numbers and the first entry
    // holding n wins. Both ways use the table's own iterator and reset it before and after, so a
    // walk in progress on the same table would lose its place.
    HV *const nt = RX_NAME_TABLE(rx);
    if (!nt)
        return NULL;
    HE *he;
    SV *found = NULL;
    (void)Zarn_hv_iterinit(nt);
    while ((he = Zarn_hv_iternext_flags(nt, 0))) {
        SV *const dat = HeVAL(he);
        if (only) {
            if (dat == only) {
                found = Zarn_hv_iterkeysv(he);
                break;
            }
            continue;
        }
        // A value keeps its group numbers as a raw I32 array in the string buffer and their count
        // in the integer slot.
        const I32 *const nums = (const I32 *)SvPVX(dat);
        for (I32 i = 0; i < (I32)SvIVX(dat); i++)
            if (nums[i] == n) {
                found = Zarn_hv_iterkeysv(he);
                break;
            }
        if (found)
            break;
    }
    (void)Zarn_hv_iterinit(nt);
    return found;
}

// The index is the class number that ANYOF_CLASS_TEST takes, so the order is fixed: each class is
// followed by its negation.
static const char *const S_class_names[] = {
    "\\w", "\\W", "\\s", "\\S", "\\d", "\\D", "[:alnum:]", "[:^alnum:]", "[:alpha:]",
    "[:^alpha:]", "[:ascii:]", "[:^ascii:]", "[:cntrl:]", "[:^cntrl:]", "[:graph:]",
    "[:^graph:]", "[:lower:]", "[:^lower:]", "[:print:]", "[:^print:]", "[:punct:]",
    "[:^punct:]", "[:upper:]", "[:^upper:]", "[:xdigit:]", "[:^xdigit:]", "[:space:]",
    "[:^space:]", "[:blank:]", "[:^blank:]"
};

// Appends the description of a character class in up to three parts: the bitmap members, the named
// classes, then what the class's swash and its text list add. Each written part closes its bracket
// and opens another for the next, so a node with nothing but the bitmap a-z ends as [a-z][] when
// no colours are set.
static void S_anyof_desc(const REGEXP *rx, SV *sv, const regnode *o)
{
    const U8 fl = o->flags;
    const char *const inv = (fl & ANYOF_FL_INVERT) ? "^" : "";
    if (fl & ANYOF_FL_LOCALE)
        sv_catpvs(sv, "{loc}");
    if (fl & ANYOF_FL_FOLD)
        sv_catpvs(sv, "{i}");
    Zarn_sv_catpvf(sv, "[%s%s", S_col(0), inv);
    if (S_put_ranges(sv, (const U8 *)ANYOF_BITMAP(o)))
        Zarn_sv_catpvf(sv, "%s][%s%s", S_col(1), S_col(0), inv);
    if ((fl & ANYOF_FL_LARGE) && (fl & ANYOF_FL_CLASS)) {
        bool any = false;
        for (int i = 0; i < (int)(sizeof S_class_names / sizeof S_class_names[0]); i++)
            if (ANYOF_CLASS_TEST(o, i)) {
                Zarn_sv_catpv(sv, S_class_names[i]);
                any = true;
            }
        if (any)
            Zarn_sv_catpvf(sv, "%s][%s%s", S_col(1), S_col(0), inv);
    }
    if (fl & ANYOF_FL_UNICODE)
        sv_catpvs(sv, "{unicode}");
    else if (fl & ANYOF_FL_UNICODE_ALL)
        sv_catpvs(sv, "{unicode_all}");
    SV *list = NULL;
    SV *const sw = Zarn_regclass_swash(rx, o, FALSE, &list, NULL);
    if (list && SvPOK(list)) {
        if (sw) {
            // The swash is asked about the first 256 code points one by one, and the answers are
            // gathered in a bitmap so that runs can be found as in S_put_ranges.
            U8 bits[32];
            memset(bits, 0, sizeof bits);
            for (int c = 0; c < 256; c++) {
                U8 buf[UTF8_MAXBYTES + 1];
                Zarn_uvuni_to_utf8(buf, (UV)c);
                if (Zarn_swash_fetch(sw, buf, TRUE))
                    bits[c >> 3] |= (U8)(1 << (c & 7));
            }
            /* members by the range rule, each as its UTF-8 bytes */
            for (int i = 0; i < 256; i++) {
                if (!(bits[i >> 3] & (1 << (i & 7))))
                    continue;
                int j = i;
                while (j + 1 < 256 && (bits[(j + 1) >> 3] & (1 << ((j + 1) & 7))))
                    j++;
                U8 buf[UTF8_MAXBYTES + 1];
                const int ends[2] = { i, j };
                // n picks one of the two loops below: -1 writes every member of a short run, 2
                // writes just the two ends with a dash between them. Code point 0xE9 shows as its
                // two UTF-8 bytes, \303\251.
                const int n = j - i + 1 <= 4 ? -1 : 2;
                for (int k = i; k <= j && n < 0; k++) {
                    const U8 *const e = Zarn_uvuni_to_utf8(buf, (UV)k);
                    for (const U8 *b = buf; b < e; b++)
                        S_put_byte(sv, *b);
                }
                for (int k = 0; k < n; k++) {
                    const U8 *const e = Zarn_uvuni_to_utf8(buf, (UV)ends[k]);
                    for (const U8 *b = buf; b < e; b++)
                        S_put_byte(sv, *b);
                    if (k == 0)
                        sv_catpvs(sv, "-");
                }
                i = j;
            }
            sv_catpvs(sv, "...");
        }
        /* the list after its first line, newlines as blanks */
        STRLEN len;
        const char *p = SvPV_const(list, len);
        const char *const e = p + len;
        const char *nl = (const char *)memchr(p, '\n', len);
        // A list without a newline has nothing after its first line, so nothing is added. One
        // closing newline is dropped so that the text does not end in a blank.
        if (nl) {
            p = nl + 1;
            const char *end = e;
            if (end > p && end[-1] == '\n')
                end--;
            for (const char *q = p; q < end; q++)
                Zarn_sv_catpvn(sv, *q == '\n' ? " " : q, 1);
        }
    }
    Zarn_sv_catpvf(sv, "%s]", S_col(1));
}

// Replaces the content of sv with the description of node o, so callers can reuse one string for
// many nodes. rx may be null: details that need the pattern's data or its name table are then left
// out.
void my_regprop(const REGEXP *rx, SV *sv, const regnode *o)
{
    const U8 op = OP(o);
    Zarn_sv_setpvn(sv, "", 0);
    // The check must come before ZN_reg_name and ZN_regkind are indexed with the opcode.
    if (op > RN_PSEUDO)
        Zarn_croak("Corrupted regexp opcode %d > %d", (int)op, (int)RN_PSEUDO);
    my_re_colors();
    Zarn_sv_catpv(sv, ZN_reg_name[op]);
    const U8 k = ZN_regkind[op];
    const reg_program *const ri = rx ? ReANY(rx)->pprivate : NULL;

    if (k == RN_EXACT) {
        sv_catpvs(sv, " ");
        // PV_PRETTY_NOCLEAR keeps the node name and blank already in sv; without it the text would
        // replace them.
        Zarn_pv_pretty(sv, STRING(o), STR_LEN(o), 60, S_col(0), S_col(1),
                       PV_PRETTY_REGPROP | PV_ESCAPE_UNI_DETECT | PV_PRETTY_NOCLEAR);
    } else if (k == RN_TRIE) {
        // A trie node keeps in its flags the opcode of the nodes it replaced, giving names with a
        // suffix after the dash. The value is compared with RN_PSEUDO before it indexes the name
        // table.
        const U8 replaced = o->flags;
        Zarn_sv_catpvf(sv, "-%s", replaced <= RN_PSEUDO ? ZN_reg_name[replaced] : "???");
        const reg_trie_data *t = NULL;
        if (op == RN_AHOCORASICK || op == RN_AHOCORASICKC) {
            /* a start-class copy: its argument names the scan block */
            const U32 n = ARG(o);
            // The trie is reached in two steps: the argument picks a data item of type T, whose
            // trie field picks an item of type t. The type letters are tested before each cast,
            // and t stays null if either step fails, which drops the statistics below.
            if (ri && ri->data && n < ri->data->count && ri->data->what[n] == 'T') {
                const reg_ac_data *const ac = (const reg_ac_data *)ri->data->data[n];
                const U32 tn = ac->trie;
                if (tn < ri->data->count && ri->data->what[tn] == 't')
                    t = (const reg_trie_data *)ri->data->data[tn];
            }
        } else if (ri)
            t = Zarn_reg_trie_of(ri, o);
        const U32 flags = my_re_debug_flags();
        if (t && (flags & RE_DEBUG_COMPILE_TRIE))
            Zarn_sv_catpvf(sv, "<S:%lu/%ld W:%lu L:%lu/%lu C:%lu/%lu>", (unsigned long)t->startstate,
                           (long)t->statecount - 1, (unsigned long)t->wordcount,
                           (unsigned long)t->minlen, (unsigned long)t->maxlen,
                           (unsigned long)t->uniquecharcount, (unsigned long)t->uniquecharcount);
        // These two node types carry their byte set inside the node, two units from its start; the
        // others use the bitmap of the trie, if it has one.
        if (op == RN_TRIEC || op == RN_AHOCORASICKC) {
            sv_catpvs(sv, "[");
            S_put_ranges(sv, (const U8 *)(o + 2));
            sv_catpvs(sv, "]");
        } else if (t && t->bitmap) {
            sv_catpvs(sv, "[");
            S_put_ranges(sv, t->bitmap);
            sv_catpvs(sv, "]");
        }
    } else if (k == RN_CURLY) {
        if (op == RN_CURLYM || op == RN_CURLYN || op == RN_CURLYX)
            Zarn_sv_catpvf(sv, "[%d]", (int)o->flags);
        Zarn_sv_catpvf(sv, " {%d,%d}", (int)ARG1(o), (int)ARG2(o));
    } else if (op == RN_WHILEM && o->flags) {
        // Two numbers are packed in one byte, the first in the low four bits: flags 0x21 prints as
        // [1/2].
        Zarn_sv_catpvf(sv, "[%d/%d]", (int)(o->flags & 0xf), (int)(o->flags >> 4));
    } else if (k == RN_REF || k == RN_OPEN || k == RN_CLOSE || k == RN_GROUPP || op == RN_ACCEPT) {
        // For the three named references the argument is an index into the pattern's data, not a
        // group number, so it is not printed. Their numbers come from the data item instead, for
        // example 1,3 when two groups share the name.
        const bool named = op == RN_NREF || op == RN_NREFF || op == RN_NREFFL;
        if (!named)
            Zarn_sv_catpvf(sv, "%d", (int)ARG(o));
        if (rx && RX_NAME_TABLE(rx)) {
            if (!named) {
                SV *const name = S_group_name(rx, (I32)ARG(o), NULL);
                if (name)
                    Zarn_sv_catpvf(sv, " '%-p'", (void *)name);
            } else if (ri && ri->data && ARG(o) < ri->data->count) {
                SV *const dat = (SV *)ri->data->data[ARG(o)];
                if (dat && SvPOK(dat)) {
                    const I32 *const nums = (const I32 *)SvPVX(dat);
                    for (I32 i = 0; i < (I32)SvIVX(dat); i++)
                        Zarn_sv_catpvf(sv, "%s%ld", i ? "," : "", (long)nums[i]);
                    SV *const name = S_group_name(rx, 0, dat);
                    if (name)
                        Zarn_sv_catpvf(sv, " '%-p'", (void *)name);
                }
            }
        }
    } else if (k == RN_GOSUB) {
        // The second argument is printed with its sign, as in 1[-5].
        Zarn_sv_catpvf(sv, "%d[%+d]", (int)ARG(o), (int)ARG2L(o));
    } else if (k == RN_VERB) {
        if (!o->flags && ri && ri->data && ARG(o) < ri->data->count && ri->data->data[ARG(o)])
            Zarn_sv_catpvf(sv, ":%-p", ri->data->data[ARG(o)]);
    } else if (k == RN_LOGICAL) {
        Zarn_sv_catpvf(sv, "[%d]", (int)o->flags);
    } else if (k == RN_FOLDCHAR) {
        Zarn_sv_catpvf(sv, "[0x%lX]", (unsigned long)ARG(o));
    } else if (op == RN_ANYOF) {
        S_anyof_desc(rx, sv, o);
    } else if (op == RN_IFMATCH || op == RN_UNLESSM) {
        // The stored distance is printed negated: flags of 3 give [-3], and 0 gives [0].
        Zarn_sv_catpvf(sv, "[%d]", -(int)o->flags);
    }
}

/* ---- trie words ---- */

/* The text of every word, rebuilt by walking the states: the trie keeps
 * no list of them.  words[w] gets word w's characters (as UTF-8 when
 * utf8 is set). */
static void S_trie_words(const reg_trie_data *t, U32 state, SV *path, SV **words, bool utf8,
                         int depth)
{
    // The depth limit ends the recursion even if the transitions form a loop. State 0 stands for
    // no transition.
    if (depth > ZN_TRIE_WORD_MAX || state == 0 || state > t->statecount)
        return;
    const U16 w = t->states[state].wordnum;
    // A word number indexes words, which has wordcount + 1 slots with slot 0 unused. The first
    // path to reach a word is kept, so a slot is not filled twice and no string is lost.
    if (w && w <= t->wordcount && !words[w])
        words[w] = Zarn_newSVsv(path);
    // A base of 0 marks a state with no transitions out of it.
    if (!t->states[state].base)
        return;
    for (U32 id = 1; id <= t->uniquecharcount; id++) {
        const U32 next = ZN_TRIE_NEXT(t, state, id);
        if (!next)
            continue;
        UV cp = 0;
        bool found = false;
        // The trie maps characters to ids, so going back from an id is a search: the 256 byte
        // entries first, then the wide ones.
        for (U32 c = 0; c < 256; c++)
            if (t->charmap[c] == id) {
                cp = c;
                found = true;
                break;
            }
        for (U32 i = 0; !found && i < t->widecount; i++)
            if (t->wide[i].id == id) {
                cp = t->wide[i].cp;
                found = true;
            }
        // path is one buffer shared by the whole recursion. Its length is restored after each
        // child, so that after "foo" is done the sibling "fob" starts again from "fo".
        const STRLEN keep = SvCUR(path);
        if (utf8 || cp > 255) {
            U8 buf[UTF8_MAXBYTES + 1];
            const U8 *const e = Zarn_uvuni_to_utf8(buf, cp);
            Zarn_sv_catpvn(path, (const char *)buf, (STRLEN)(e - buf));
        } else {
            const char b = (char)cp;
            Zarn_sv_catpvn(path, &b, 1);
        }
        S_trie_words(t, next, path, words, utf8, depth + 1);
        SvCUR_set(path, keep);
    }
}

/* the code point of character id in t */
static UV S_trie_cp(const reg_trie_data *t, U32 id)
{
    for (U32 c = 0; c < 256; c++)
        if (t->charmap[c] == id)
            return c;
    for (U32 i = 0; i < t->widecount; i++)
        if (t->wide[i].id == id)
            return t->wide[i].cp;
    // An id that is not found gives 0, the same answer as a real character 0.
    return 0;
}

void my_re_dump_trie(const reg_trie_data *t, bool utf8, U32 depth)
{
    // One width serves the heading, the rule and the cells alike; it must not exceed the eight
    // dashes of the rule string, or the columns would drift apart.
    const int colwidth = utf8 ? 6 : 4;
    const int ind = (int)(2 * depth + 2);
    SV *const d = ZN_debug_pad[2];
    my_re_colors();
    PR("%*sChar : %-6s%-6s%-4s ", ind, "", "Match", "Base", "Ofs");
    for (U32 id = 1; id <= t->uniquecharcount; id++) {
        U8 buf[UTF8_MAXBYTES + 1];
        const UV cp = S_trie_cp(t, id);
        STRLEN len = 1;
        if (utf8 || cp > 255)
            len = (STRLEN)(Zarn_uvuni_to_utf8(buf, cp) - buf);
        else
            buf[0] = (U8)cp;
        Zarn_pv_pretty(d, (const char *)buf, len, (STRLEN)colwidth, S_col(0), S_col(1),
                       PV_ESCAPE_FIRSTCHAR | (len > 1 ? PV_ESCAPE_UNI : 0));
        PR("%*s", colwidth, SvPVX(d));
    }
    PR("\n%*sState|-----------------------", ind, "");
    for (U32 id = 1; id <= t->uniquecharcount; id++)
        PR("%.*s", colwidth, "--------");
    PR("\n");
    // States count from 1 and the loop stops before statecount, which is why my_regprop prints
    // statecount - 1 as the number of states.
    for (U32 s = 1; s < t->statecount; s++) {
        const U32 base = t->states[s].base;
        PR("%*s#%4lX|", ind, "", (unsigned long)s);
        // The word column is six characters wide either way: " W" and four digits, or six blanks.
        if (t->states[s].wordnum)
            PR(" W%4X", (unsigned)t->states[s].wordnum);
        else
            PR("%6s", "");
        PR(" @%4lX ", (unsigned long)base);
        if (base) {
            U32 n = 0;
            for (U32 id = 1; id <= t->uniquecharcount; id++)
                if (ZN_TRIE_NEXT(t, s, id))
                    n++;
            PR("+%2lX[ ", (unsigned long)n);
            for (U32 id = 1; id <= t->uniquecharcount; id++) {
                const U32 next = ZN_TRIE_NEXT(t, s, id);
                if (next)
                    PR("%*lX", colwidth, (unsigned long)next);
                else
                    PR("%*s", colwidth, "   .");
            }
            PR("]");
        }
        PR("\n");
    }
}

/* ---- program dump ---- */

static const regnode *S_dumpuntil(const REGEXP *rx, const regnode *start, const regnode *node,
                                  const regnode *last, const regnode *plast, SV *sv, I32 indent,
                                  U32 depth);

// Prints each word of a trie and, where words continue at different nodes, the nodes that follow
// it. It and S_dumpuntil call each other, so a trie nested in a continuation is dumped too. The
// pattern must have its private program; my_regdump has checked that.
static void S_dump_trie_words(const REGEXP *rx, const regnode *start, const regnode *node,
                              const regnode *next, const regnode *plast, SV *sv, I32 indent,
                              U32 depth)
{
    const reg_program *const ri = ReANY(rx)->pprivate;
    const reg_trie_data *const t = Zarn_reg_trie_of(ri, node);
    if (!t)
        return;
    const bool utf8 = SvUTF8(rx) != 0;
    SV **words = NULL;
    // The slots must start as null: S_trie_words and the loop over nextword both take null to mean
    // that the word has no text yet.
    Newxz(words, t->wordcount + 1, SV *);
    SV *const path = Zarn_newSVpvn("", 0);
    S_trie_words(t, t->startstate ? t->startstate : 1, path, words, utf8, 0);
    SvREFCNT_dec(path);
    /* words of the same text: only the lowest is on a state */
    if (t->nextword)
        for (U32 w = 1; w <= t->wordcount; w++)
            for (U32 v = t->nextword[w], guard = 0; words[w] && v && v <= t->wordcount
                                                      && !words[v] && guard < t->wordcount;
                 v = t->nextword[v], guard++)
                words[v] = Zarn_newSVsv(words[w]);
    SV *const dsv = Zarn_newSVpvn("", 0);
    for (U32 w = 1; w <= t->wordcount; w++) {
        const char *text = "???";
        if (words[w])
            text = Zarn_pv_pretty(dsv, SvPVX(words[w]), SvCUR(words[w]), 60, S_col(0), S_col(1),
                                  PV_PRETTY_ELLIPSES | PV_PRETTY_LTGT | PV_ESCAPE_RE
                                      | (utf8 ? PV_ESCAPE_UNI : 0));
        PR("%*s%s ", (int)(2 * (indent + 3)), "", text);
        if (t->jump) {
            // A distance is counted in units from the trie node; 0 means the word has no
            // continuation of its own and goes on at next.
            const U16 dist = t->jump[w];
            const regnode *const cont = dist ? node + dist : next;
            PR("(%lu)\n", (unsigned long)(cont ? cont - start : 0));
            if (dist) {
                /* up to the next word's continuation, or the trie's end */
                const regnode *stop = next;
                // Finds the nearest continuation beyond this one. With distances 4, 9 and 9 and
                // next at 15, word 1 is dumped over units 4 to 9, and words 2 and 3 each over 9 to
                // 15.
                for (U32 v = 1; v <= t->wordcount; v++)
                    if (t->jump[v] && node + t->jump[v] > cont && (!stop || node + t->jump[v] < stop))
                        stop = node + t->jump[v];
                (void)S_dumpuntil(rx, start, cont, stop, plast, sv, indent + 3, depth + 1);
            }
        } else
            PR("\n");
    }
    for (U32 w = 1; w <= t->wordcount; w++)
        SvREFCNT_dec(words[w]);
    Safefree(words);
    SvREFCNT_dec(dsv);
}

// Prints nodes from node up to, but not including, last or plast, whichever comes first; either
// may be null for no limit. It returns the node where it stopped, and a caller that dumped a
// nested body carries on from there, so the nested nodes are not printed again.
static const regnode *S_dumpuntil(const REGEXP *rx, const regnode *start, const regnode *node,
                                  const regnode *last, const regnode *plast, SV *sv, I32 indent,
                                  U32 depth)
{
    const U32 re_debug_flags = my_re_debug_flags();
    const regnode *optstart = NULL;
    // Gives the loop condition an opcode to look at before the first node is read.
    U8 op = RN_PSEUDO;
    /* the END node is printed: the loop looks at the one before */
    while (node && (!plast || node < plast) && ZN_regkind[op] != RN_END) {
        op = OP(node);
        // Stops quietly at an unknown opcode; my_regprop would croak on it.
        if (op > RN_PSEUDO)
            break;
        if (last && node >= last)
            break;
        // Undoes the indent added after RN_OPEN and RN_CURLYX at the end of the loop, before the
        // closing node itself is printed.
        if (op == RN_CLOSE || op == RN_WHILEM)
            indent--;
        const regnode *const next = Zarn_regnext((regnode *)node);
        // A run of these nodes takes one line: the first is described if the optimise flag is on,
        // the rest are stepped over a unit at a time. With the flag off the run leaves no output.
        if (op == RN_OPTIMIZED) {
            if (!optstart && (re_debug_flags & RE_DEBUG_COMPILE_OPTIMISE)) {
                optstart = node;
                my_regprop(rx, sv, node);
                PR("%4ld:%*s%s", (long)(node - start), (int)(2 * indent + 1), "", SvPVX(sv));
            }
            node++;
            continue;
        }
        // The run's line is still open, so its node count and newline must be written before the
        // next node's line begins.
        if (optstart) {
            PR(" (%ld nodes)\n", (long)(node - optstart));
            optstart = NULL;
        }
        my_regprop(rx, sv, node);
        PR("%4ld:%*s%s", (long)(node - start), (int)(2 * indent + 1), "", SvPVX(sv));
        // The number in brackets is where the node leads, relative to start. A last alternative
        // has no other branch to try, hence FAIL.
        if (!next)
            PR(" (0)");
        else if (ZN_regkind[op] == RN_BRANCH && OP(next) != RN_BRANCH)
            PR(" (FAIL)");
        else
            PR(" (%ld)", (long)(next - start));
        PR("\n");

        const U8 k = ZN_regkind[op];
        const regnode *const body = node + Zarn_reg_node_units(node);
        if (k == RN_BRANCHJ) {
            // The branch's link may lead to a long jump node instead of the next alternative, so
            // that one is followed as well. The result is cut back to last to keep the body within
            // the caller's range.
            const regnode *nnode = (next && OP(next) == RN_LONGJMP) ? Zarn_regnext((regnode *)next) : next;
            if (last && nnode > last)
                nnode = last;
            node = S_dumpuntil(rx, start, body, nnode, plast, sv, indent + 1, depth + 1);
            continue;
        }
        if (k == RN_BRANCH) {
            node = S_dumpuntil(rx, start, body, next, plast, sv, indent + 1, depth + 1);
            continue;
        }
        if (k == RN_TRIE) {
            if (op == RN_TRIE || op == RN_TRIEC)
                S_dump_trie_words(rx, start, node, next, plast, sv, indent, depth);
            // Continues after the trie at its link, passing over the word continuations that
            // S_dump_trie_words has dealt with, but no further than last.
            node = !next ? body : (last && next > last) ? last : next;
            continue;
        }
        // The operand here is a single node, so the nested dump is limited to that node's own
        // units.
        if (op == RN_CURLY || k == RN_STAR || k == RN_PLUS) {
            node = S_dumpuntil(rx, start, body, body + Zarn_reg_node_units(body), plast, sv,
                               indent + 1, depth + 1);
            continue;
        }
        // The operand runs up to the link. RN_CURLYX is left out because its body is printed by
        // this same loop, indented until its RN_WHILEM.
        if (k == RN_CURLY && op != RN_CURLYX) {
            node = S_dumpuntil(rx, start, body, next, plast, sv, indent + 1, depth + 1);
            continue;
        }
        /* a group the optimiser turned into NOTHING keeps its argument
         * units: only the link says where the next node is */
        if (k == RN_NOTHING && next && next > body)
            node = next;
        else
            node = body;
        if (op == RN_CURLYX || op == RN_OPEN)
            indent++;
    }
    // The same closing of an open line, for a run that lasts to the end of the range.
    if (optstart)
        PR(" (%ld nodes)\n", (long)(node - optstart));
    return node;
}

// Prints the name of each set bit on one line. With a null lead there is neither heading nor
// newline, and an empty set prints nothing.
static void S_regdump_extflags(const char *lead, U32 flags)
{
    bool set = false;
    for (int bit = 0; bit < 32; bit++)
        if (flags & (1U << bit)) {
            if (!set && lead)
                PR("%s", lead);
            PR("%s ", ZN_reg_extflags_name[bit]);
            set = true;
        }
    if (lead) {
        if (set)
            PR("\n");
        else
            PR("%s[none-set]\n", lead);
    }
}

/* "anchored ..." / "floating ..." of the summary */
static void S_dump_substr(const char *what, SV *bytes, SV *utf8, SV *dsv)
{
    // One of the two strings must be non-null, which my_regdump checks. The byte form is
    // preferred, and "utf8" is added when there is none.
    SV *const s = bytes ? bytes : utf8;
    STRLEN len = SvCUR(s);
    // A tail newline is shown as $ after the quotes: "foo\n" with the tail mark prints as "foo"$.
    const bool tail = SvTAIL(s) != 0;
    if (tail && len && SvPVX(s)[len - 1] == '\n')
        len--;
    Zarn_pv_pretty(dsv, SvPVX(s), len, 30, S_col(0), S_col(1),
                   PV_PRETTY_QUOTE | PV_PRETTY_ELLIPSES | (SvUTF8(s) ? PV_ESCAPE_UNI : 0));
    PR("%s%s %s%s", what, bytes ? "" : " utf8", SvPVX(dsv), tail ? "$" : "");
}

void my_regdump(const REGEXP *rx)
{
    const regexp *const r = ReANY(rx);
    const reg_program *const ri = r->pprivate;
    const U32 re_debug_flags = my_re_debug_flags();
    if (!ri)
        return;
    my_re_colors();
    SV *const sv = Zarn_newSVpvn("", 0);
    SV *const dsv = Zarn_newSVpvn("", 0);
    // Node numbers in the dump are distances from this address. The walk begins at unit 1 and may
    // go up to and including unit proglen.
    const regnode *const start = RXi_PROGRAM(ri);
    (void)S_dumpuntil(rx, start, start + 1, NULL, start + ri->proglen + 1, sv, 0, 0);

    if (r->substrs && (RX_anchored_substr(r) || RX_anchored_utf8(r))) {
        S_dump_substr("anchored", RX_anchored_substr(r), RX_anchored_utf8(r), dsv);
        PR(" at %ld ", (long)RX_anchored_offset(r));
    }
    if (r->substrs && (RX_float_substr(r) || RX_float_utf8(r))) {
        S_dump_substr("floating", RX_float_substr(r), RX_float_utf8(r), dsv);
        PR(" at %ld..%lu ", (long)RX_float_min_offset(r), (unsigned long)RX_float_max_offset(r));
    }
    const char *const noscan = (r->extflags & RXf_NOSCAN) ? " noscan" : "";
    const char *const isall = (r->extflags & RXf_CHECK_ALL) ? " isall" : "";
    if (r->substrs && (RX_check_substr(r) || RX_check_utf8(r))) {
        // Compared by pointer, not by text, to tell which of the two substrings is checked. The
        // null tests matter, since two absent strings would otherwise count as equal and give
        // "floating".
        const bool fl = (RX_check_substr(r) && RX_check_substr(r) == RX_float_substr(r))
                        || (RX_check_utf8(r) && RX_check_utf8(r) == RX_float_utf8(r));
        PR("(checking %s%s%s) ", fl ? "floating" : "anchored", noscan, isall);
    } else if (*noscan || *isall)
        PR("%s%s ", noscan, isall);
    if (ri->regstclass) {
        // sv still holds the last node's text, which my_regprop replaces.
        my_regprop(rx, sv, ri->regstclass);
        PR("stclass %s ", SvPVX(sv));
    }
    if (r->extflags & RXf_ANCH) {
        PR("anchored");
        if (r->extflags & RXf_ANCH_BOL)
            PR("(BOL)");
        if (r->extflags & RXf_ANCH_MBOL)
            PR("(MBOL)");
        if (r->extflags & RXf_ANCH_SBOL)
            PR("(SBOL)");
        if (r->extflags & RXf_ANCH_GPOS)
            PR("(GPOS)");
        PR(" ");
    }
    if (r->extflags & RXf_GPOS_SEEN)
        PR("GPOS:%lu ", (unsigned long)r->gofs);
    if (r->intflags & INTF_SKIP)
        PR("plus ");
    if (r->intflags & INTF_IMPLICIT)
        PR("implicit ");
    PR("minlen %ld ", (long)r->minlen);
    if (r->extflags & RXf_EVAL_SEEN)
        PR("with eval ");
    PR("\n");
    if (re_debug_flags & RE_DEBUG_COMPILE_FLAGS)
        S_regdump_extflags("r->extflags: ", r->extflags);
    SvREFCNT_dec(sv);
    SvREFCNT_dec(dsv);
}

/* ---- match trace ---- */

SV *my_re_pattern_excerpt(const REGEXP *rx, SV *dsv)
{
    // The excerpt goes into the caller's string, which is also returned so that the call can be
    // used inside an expression.
    my_re_colors();
    Zarn_pv_pretty(dsv, RX_PRECOMP(rx), RX_PRELEN(rx), 60, S_col(0), S_col(1),
                   PV_PRETTY_QUOTE | PV_PRETTY_ELLIPSES | PV_ESCAPE_RE
                       | (SvUTF8(rx) ? PV_ESCAPE_UNI : 0));
    return dsv;
}

void S_debug_start_match(const REGEXP *rx, bool do_utf8, const char *start, const char *end,
                         const char *blurb)
{
    const bool utf8_pat = SvUTF8(rx) != 0;
    my_re_colors();
    SV *const d0 = ZN_debug_pad[0];
    SV *const d1 = ZN_debug_pad[1];
    Zarn_sv_setpvn(d0, "", 0);
    Zarn_sv_setpvn(d1, "", 0);
    my_re_pattern_excerpt(rx, d0);
    // An end before start counts as an empty subject; the negative difference would become a huge
    // STRLEN.
    Zarn_pv_pretty(d1, start, (STRLEN)(end > start ? end - start : 0), 60, S_col(0), S_col(1),
                   PV_PRETTY_QUOTE | PV_PRETTY_ELLIPSES | PV_ESCAPE_RE
                       | (do_utf8 ? PV_ESCAPE_UNI : 0));
    PR("%s%s REx%s %s against %s\n", S_col(4), blurb, S_col(5), SvPVX(d0), SvPVX(d1));
    if (do_utf8 || utf8_pat)
        PR("UTF-8 %s%s%s...\n", utf8_pat ? "pattern" : "", utf8_pat && do_utf8 ? " and " : "",
           do_utf8 ? "string" : "");
}

// Prints the offset and a window of the subject in three parts: text before the start of this try,
// text from there to the current position, and text after it. Without colours, at offset 10 of a
// 20-byte subject tried from 8, taill is 7, so l is 7, pref_len is 5 and pref0_len is 3: the parts
// are bytes 5..7, 8..9 and 10..16.
void S_dump_exec_pos(const char *locinput, const regnode *scan, const char *loc_regeol,
                     const char *loc_bostr, const char *loc_reg_starttry, bool do_utf8)
{
    const bool colour = *S_col(0) || *S_col(2) || *S_col(4);
    const int taill = colour ? 10 : 7;
    // Both clamps keep the lengths below from going negative.
    if (loc_regeol < locinput)
        loc_regeol = locinput;
    if (locinput < loc_bostr)
        locinput = loc_bostr;
    int l = (loc_regeol - locinput) > taill ? taill : (int)(loc_regeol - locinput);
    int pref_len = (locinput - loc_bostr) > (5 + taill) - l ? (5 + taill) - l
                                                            : (int)(locinput - loc_bostr);
    // Moves the window's start back while it falls on a UTF-8 continuation byte, but not past the
    // start of the subject.
    if (do_utf8)
        while (pref_len < (int)(locinput - loc_bostr)
               && (((const U8 *)locinput)[-pref_len] & 0xC0) == 0x80)
            pref_len++;
    int pref0_len = pref_len - (int)(locinput - loc_reg_starttry);
    // A try that starts after the current position would make the first part longer than the whole
    // prefix; one that starts before the window would make it negative.
    if (pref0_len > pref_len)
        pref0_len = pref_len;
    if (pref0_len < 0)
        pref0_len = 0;
    // Likewise lengthens the last part to the end of a character, stopping at the end of the
    // subject.
    if (do_utf8)
        while (l < (int)(loc_regeol - locinput) && (((const U8 *)locinput)[l] & 0xC0) == 0x80)
            l++;
    // RN_CANY works on single bytes, so the text is not shown as characters for it. scan may be
    // null.
    const bool uni = do_utf8 && !(scan && OP(scan) == RN_CANY);
    const U32 esc = PV_ESCAPE_RE | (uni ? PV_ESCAPE_UNI_DETECT : 0);
    SV *const d0 = ZN_debug_pad[0];
    SV *const d1 = ZN_debug_pad[1];
    SV *const d2 = ZN_debug_pad[2];
    Zarn_pv_pretty(d0, locinput - pref_len, (STRLEN)pref0_len, 60, S_col(4), S_col(5), esc);
    Zarn_pv_pretty(d1, locinput - pref_len + pref0_len, (STRLEN)(pref_len - pref0_len), 60,
                   S_col(2), S_col(3), esc);
    Zarn_pv_pretty(d2, locinput, (STRLEN)l, 10, S_col(0), S_col(1), esc);
    const int tlen = (int)(SvCUR(d0) + SvCUR(d1) + SvCUR(d2));
    // Without colours "> <" marks the current position. The padding aims at 19 characters of text,
    // and longer text gets none, since a negative width would left-justify.
    PR("%4ld <%.*s%.*s%s%.*s>%*s|", (long)(locinput - loc_bostr), (int)SvCUR(d0), SvPVX(d0),
       (int)SvCUR(d1), SvPVX(d1), colour ? "" : "> <", (int)SvCUR(d2), SvPVX(d2),
       19 - tlen > 0 ? 19 - tlen : 0, "");
}

ZN_END_EXTERN_C
