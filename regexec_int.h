/* regexec_int.h: what the matcher's source files share among themselves. */
#ifndef ZARN_REGEXEC_INT_H
#define ZARN_REGEXEC_INT_H

ZN_START_EXTERN_C

/* The code point at s (before e) of a UTF-8 text, and the bytes it
 * takes: at least one, so a scan always moves on. */
static inline UV
S_decode(const char *s, const char *e, STRLEN *len)
{
    const U8 b = *(const U8 *)s;
    if (b < 0x80 || s >= e) {
        *len = 1;
        return b;
    }
    const UV c = Zarn_utf8n_to_uvuni((const U8 *)s, (STRLEN)(e - s), len, 0x69);
    if (*len == 0)
        *len = 1;
    return c;
}

I32 S_regmatch(regmatch_info *ri, regnode *prog);
I32 S_must_scan(regmatch_info *ri, regexp *prog, char *s, char *strend,
                bool multiline, bool utf8, U32 flags);
void S_restore_pos(regexp *prog);
/* must-have substrings: the other coding, and searches by study tables */
SV *S_sub_convert(SV *from, bool to_utf8);
char *S_tail_find(char *from, char *to, SV *little, bool ml);
/* little in [from, to]: memmem, not the prepared Boyer-Moore table (the
 * library's search is about twice as fast on long subjects); a tail text
 * as S_tail_find places it */
static inline char *S_sub_find(char *from, char *to, SV *little, bool ml)
{
    const STRLEN l = SvCUR(little);
    if (from > to)
        return NULL;
    if (SvTAIL(little))
        return S_tail_find(from, to, little, ml);
    if (l == 0)
        return from;
    return (char *)memmem(from, (size_t)(to - from), SvPVX(little), l);
}
bool S_studied_fits(SV *sv, const char *strbeg, const char *strend, SV *little, bool ml);
/* the caller's flags say first whether there are tables at all: most
 * matches have none, and this is asked on every one */
static inline bool S_studied_ok(U32 flags, SV *sv, const char *strbeg, const char *strend,
                                SV *little, bool ml)
{
    return (flags & EXEC_STUDIED) && S_studied_fits(sv, strbeg, strend, little, ml);
}
char *S_scream_search(SV *sv, char *strbeg, char *strend, char *from, char *to, SV *little,
                      I32 *iter, bool last);
/* S_scream_search for a window that moves along: the table walk goes on
 * from its last find (*walked) only while the search moves forward */
static inline char *S_scream_walk(SV *sv, char *strbeg, char *strend, char *from, char *to,
                                  SV *little, I32 *iter, char **walked)
{
    if (!*walked || from <= *walked)
        *iter = -1;
    return *walked = S_scream_search(sv, strbeg, strend, from, to, little, iter, false);
}
char *S_reghop3(char *s, I32 off, const char *lim);
char *S_reghopmaybe3(char *s, I32 off, const char *lim);
I32 S_regrepeat(const regexp *prog, const regnode *p, I32 max);
bool S_bound_at(const char *s, U8 op);
/* A class whose bitmap alone decides a byte subject's bytes: no fold,
 * locale, inversion, named class or definition to consult (members above
 * 255, or all of them, only ever meet a UTF-8 subject). */
static inline bool S_anyof_bitmap_only(U8 flags)
{
    return !(flags & (ANYOF_FL_LOCALE | ANYOF_FL_FOLD | ANYOF_FL_INVERT | ANYOF_FL_CLASS
                      | ANYOF_FL_UNICODE));
}
bool S_reginclass(const regexp *prog, const regnode *n, const U8 *p,
                  STRLEN *lenp, bool do_utf8);
I32 S_regcppush(I32 parenfloor);
char *S_regcppop(const regexp *rex);

/* character tests shared by the single-position nodes and repetition */
bool S_rx_isword_cp(UV c);
bool S_rx_isspace_cp(UV c);
bool S_rx_isdigit_cp(UV c);
UV S_rx_fold_cp(UV c);
bool S_locale_class_bits(const U8 *cb, int ch);
/* the first code point of a full case fold, and the folding comparison
 * of the literal nodes (on success *endp is the subject text's end) */
UV S_fold_first(UV c);
bool S_fold_eq(const char *pat, STRLEN plen, bool putf8, const char *s, const char *e,
               bool sutf8, char **endp);
/* next start in s..last that the single program node n allows */
char *Zarn_re_find_node(const regexp *prog, const regnode *n, char *s, char *last, bool utf8);

#ifdef ZARN_RE_DEBUG
/* a must-have text for the trace, built in scratch pad n: quoted, cut at
 * 60, without the newline a tail mark appends */
const char *my_re_sub_quote(SV *little, int n);
#endif

ZN_END_EXTERN_C

#endif
