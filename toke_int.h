/* toke_int.h: the entry points the tokenizer's files call in each other.
 * The code state (toke_code.cpp) hands words, quotes and interpolated
 * text to the files that scan them; each block below belongs to the file
 * that defines it.
 */
#ifndef ZARN_TOKE_INT_H
#define ZARN_TOKE_INT_H

ZN_START_EXTERN_C

/* ---- toke_code.cpp: operators and variables ---- */
/* ordinary code (lexing states 2, 9 and 10): Zarn_yylex sends them here */
int Zarn_yylex_code(void);
/* true when what follows an interpolated variable at s is part of the
 * expression (a subscript or "->") */
int Zarn_intuit_more(char *s);
/* the ambiguity check after a named unary operator */
void Zarn_check_uni(void);
/* __END__ (is_data false) or __DATA__ at s: sets up the DATA handle as
 * the source edge rules say and returns the token that ends the source */
int Zarn_lex_data_section(char *s, int is_data);

/* ---- toke_words.cpp: words, keywords, declarations ---- */
/* the word starting at s in the code state; sets bufptr and returns the
 * token */
int Zarn_yylex_word(char *s);
/* called at the start of Zarn_yylex while pending_sigil is set */
int Zarn_pending_ident(void);
/* ":" (not "::") in ordinary code: an attribute list after a declaration,
 * else the operator */
int Zarn_yylex_attrs(char *s);
/* backquotes: lookahead_value = backtick, and the call op in token_op when
 * readpipe is overridden */
void Zarn_readpipe_override(void);
/* the keyword hook: 0 declined, 1 a statement, 2 an expression */
typedef int (*Zarn_keyword_plugin_t)(char *word, STRLEN len, OP **out);
extern Zarn_keyword_plugin_t ZN_keyword_plugin;
int Zarn_keyword_plugin_standard(char *word, STRLEN len, OP **out);

/* ---- toke_quote.cpp: quote-like constructs ---- */
char *Zarn_scan_str(char *start, int keep_escapes, int keep_delims);
char *Zarn_scan_pat(char *start, I32 type);
char *Zarn_scan_subst(char *start);
char *Zarn_scan_trans(char *start);
char *Zarn_scan_heredoc(char *s);
char *Zarn_scan_inputsymbol(char *start);

/* ---- toke_interp.cpp: interpolation, escapes, constant handlers ---- */
/* reads the op type left in lookahead_value; returns the leading token */
int Zarn_sublex_start(void);
int Zarn_sublex_push(void);
int Zarn_sublex_done(void);
char *Zarn_scan_const(char *start);
/* the lexing states of an interpolated string (3 to 9) */
int Zarn_yylex_string_state(void);
SV *Zarn_new_constant(const char *s, STRLEN len, const char *key, STRLEN keylen,
                      SV *sv, SV *pv, const char *type, STRLEN typelen);

ZN_END_EXTERN_C

#endif /* ZARN_TOKE_INT_H */
