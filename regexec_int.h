/* regexec_int.h: what the matcher's source files share among themselves. */
#ifndef ZARN_REGEXEC_INT_H
#define ZARN_REGEXEC_INT_H

ZN_START_EXTERN_C


I32 S_regmatch(regmatch_info *ri, regnode *prog);
I32 S_must_scan(regmatch_info *ri, regexp *prog, char *s, char *strend,
                bool multiline, bool utf8, U32 flags);
void S_restore_pos(regexp *prog);
/* must-have substrings: the other coding, and searches by study tables */
SV *S_sub_convert(SV *from, bool to_utf8);
char *S_tail_find(char *from, char *to, SV *little, bool ml);
bool S_studied_ok(U32 flags, SV *sv, const char *strbeg, const char *strend, SV *little,
                  bool ml);
char *S_scream_search(SV *sv, char *strbeg, char *strend, char *from, char *to, SV *little,
                      I32 *iter, bool last);
char *S_reghop3(char *s, I32 off, const char *lim);
char *S_reghopmaybe3(char *s, I32 off, const char *lim);
I32 S_regrepeat(const regexp *prog, const regnode *p, I32 max);
bool S_bound_at(const char *s, U8 op);
bool S_reginclass(const regexp *prog, const regnode *n, const U8 *p,
                  STRLEN *lenp, bool do_utf8);
I32 S_regcppush(I32 parenfloor);
char *S_regcppop(const regexp *rex);

/* character tests shared by the single-position nodes and repetition */
bool S_rx_isword_cp(UV c);
bool S_rx_isspace_cp(UV c);
bool S_rx_isdigit_cp(UV c);
UV S_rx_fold_cp(UV c);
/* the first code point of a full case fold, and the folding comparison
 * of the literal nodes (on success *endp is the subject text's end) */
UV S_fold_first(UV c);
bool S_fold_eq(const char *pat, STRLEN plen, bool putf8, const char *s, const char *e,
               bool sutf8, char **endp);
/* next start in s..last that the single program node n allows */
char *Zarn_re_find_node(const regexp *prog, const regnode *n, char *s, char *last, bool utf8);

ZN_END_EXTERN_C

#endif
