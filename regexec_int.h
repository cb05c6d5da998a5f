/* regexec_int.h: what the matcher's source files share among themselves. */
#ifndef ZARN_REGEXEC_INT_H
#define ZARN_REGEXEC_INT_H

ZN_START_EXTERN_C


I32 S_regmatch(regmatch_info *ri, regnode *prog);
I32 S_must_scan(regmatch_info *ri, regexp *prog, char *s, char *strend,
                bool multiline, bool utf8, U32 flags);
void S_restore_pos(regexp *prog);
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

ZN_END_EXTERN_C

#endif
