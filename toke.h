/* toke.h: the parser and lexer record of a compilation unit, the source
 * buffer interface, source filters, forced tokens, the word and identifier
 * scanners and syntax-error reporting.
 */
#ifndef ZARN_TOKE_H
#define ZARN_TOKE_H

ZN_START_EXTERN_C

/* what the lexer expects next */
#define EXPECT_OPERATOR         0
#define EXPECT_TERM             1
#define EXPECT_REF              2
#define EXPECT_STATEMENT        3
#define EXPECT_BLOCK            4
#define EXPECT_ATTR_BLOCK       5
#define EXPECT_ATTR_TERM        6
#define EXPECT_TERM_BLOCK       7
#define EXPECT_TERM_OR_DOR      8
#define EXPECT_SWALLOWED_BRACE  0x80

/* what the next call of the tokenizer does */
#define LEXSTATE_FORCED                 0
#define LEXSTATE_FORMAT_LINES           1
#define LEXSTATE_STRING_TEXT            3
#define LEXSTATE_INTERP_MAYBE_SUBSCRIPT 4
#define LEXSTATE_INTERP_END             5
#define LEXSTATE_INTERP_START           6
#define LEXSTATE_SUBLEX_PUSH            7
#define LEXSTATE_CASEMOD                8
#define LEXSTATE_STRING_CODE            9
#define LEXSTATE_CODE                   10
#define LEXSTATE_NOT_PARSING            11

/* flags of the buffer interface */
#define LEXf_STUFF_UTF8 0x00000001u
#define LEXf_KEEP_TEXT  0x00000002u
#define LEXf_FAKE_EOF   0x80000000u
#define LEXf_NO_READ    0x80000000u

#define ZN_FORCED_MAX        5      /* forced-token queue capacity */
#define ZN_PARSE_STACK_INIT  200    /* frames of a new parse stack */
#define ZN_BRACKET_KINDS_INIT 120
#define ZN_CASEMOD_KINDS_INIT 12
#define ZN_TOKENBUF_SIZE     256

#ifndef OPpCONST_BARE
#  define OPpCONST_BARE    0x40
#endif
#ifndef OPpCONST_ENTERED
#  define OPpCONST_ENTERED 0x10
#endif
#ifndef EVAL_WARNONLY
#  define EVAL_WARNONLY 2
#endif

struct yy_parser {
    struct yy_parser *enclosing_parser;
    YYSTYPE lookahead_value;
    I32 lookahead_token;
    I32 error_shifts_left;
    I32 parse_stack_size;
    I32 reduce_length;
    struct op_action_log *action_log;   /* of the action being run */
    bool resumes_enclosing_log;         /* the enclosing parser's action waits */
    yy_stack_frame *parse_stack;
    yy_stack_frame *parse_top;
    I32 bracket_depth;
    I32 casemod_depth;
    char *bracket_kinds;
    char *casemod_kinds;
    U8 deferred_lex_state;
    bool joining_array;
    U8 deferred_expect;
    U8 expecting;
    I32 format_bracket_level;
    OP *pattern_op;
    OP *token_op;
    SV *replacement_text;
    U16 quote_op_type;
    U16 last_listop_type;
    I32 interp_count;
    SV *quote_text;
    I32 string_first_line;
    I32 string_last_line;
    I8 string_open_delim;
    I8 string_close_delim;
    I8 pending_sigil;
    bool preamble_done;
    U8 outer_lex_state;
    U16 sublex_op_type;
    OP *sublex_op;
    char *outer_bufptr;
    char *outer_bufend;
    SV *line_buffer;
    char *bufptr;
    char *prev_bufptr;
    char *prev_prev_bufptr;
    char *buffer_end;
    char *line_begin;
    char *last_unop_pos;
    char *last_listop_pos;
    U32 statement_line;
    U16 declarator;
    U8 lex_state;
    U8 syntax_error_count;
    HV *declared_class;
    ZarnIO *source_handle;
    AV *source_filters;
    YYSTYPE forced_values[ZN_FORCED_MAX];
    I32 forced_types[ZN_FORCED_MAX];
    I32 forced_count;
    COP *outer_curcop;
    SV *const_in_progress;      /* the text a constant scan is building */
    OP *term_in_progress;       /* a term the lexer has made and not handed
                                 * out (attributes, qw words, a number
                                 * being warned about, a bareword) */
    OP *sub_lookup_in_progress; /* with a bareword: its sub lookup */
    char tokenbuf[ZN_TOKENBUF_SIZE];
};
typedef struct yy_parser parser_state;

extern parser_state *ZN_parser;
#define ZN_bufptr   (ZN_parser->bufptr)
#define ZN_tokenbuf (ZN_parser->tokenbuf)

/* a filter: (index, buffer, maximum length); >0 data, 0 end, <0 error */
typedef I32 (*source_filter_function)(int idx, SV *buf_sv, int maxlen);

/* Where ordinary code gets its tokens until the code-lexing states are
 * in: embedders and tests may install a token source of their own. */
typedef int (*zarn_token_source_t)(void);
extern zarn_token_source_t ZN_token_source;

/* life cycle */
void Zarn_lex_start(SV *line, ZarnIO *rsfp, bool new_filter);
void Zarn_parser_free(const struct yy_parser *parser);
void Zarn_lex_end(void);
zbool Zarn_feature_is_enabled(const char *name, STRLEN namelen);

/* the buffer interface */
bool Zarn_lex_bufutf8(void);
char *Zarn_lex_grow_linestr(STRLEN len);
void Zarn_lex_stuff_pvn(const char *pv, STRLEN len, U32 flags);
void Zarn_lex_stuff_sv(SV *sv, U32 flags);
void Zarn_lex_unstuff(char *ptr);
void Zarn_lex_read_to(char *ptr);
void Zarn_lex_discard_to(char *ptr);
bool Zarn_lex_next_chunk(U32 flags);
I32 Zarn_lex_peek_unichar(U32 flags);
I32 Zarn_lex_read_unichar(U32 flags);
void Zarn_lex_read_space(U32 flags);

/* source filters */
SV *Zarn_filter_add(source_filter_function funcp, SV *datasv);
void Zarn_filter_del(source_filter_function funcp);
I32 Zarn_filter_read(int idx, SV *buf_sv, int maxlen);
char *Zarn_filter_gets(SV *sv, STRLEN append);
char *Zarn_swallow_bom(U8 *s);

/* forced tokens and small token helpers */
void Zarn_force_next(I32 type);
char *Zarn_force_word(char *start, int token, bool check_keyword,
                      bool allow_pack, bool allow_initial_tick);
void Zarn_force_ident(const char *s, int kind);
NV Zarn_str_to_version(SV *sv);
SV *Zarn_tokeq(SV *sv);
int Zarn_lop(I32 f, int x, char *s);
int Zarn_ao(int toketype);
char *Zarn_force_version(char *s, int guessing);
int Zarn_no_op(const char *what, char *s);
ZN_NORETURN void Zarn_missingterm(char *s);
int Zarn_deprecate_commaless_var_list(void);

/* words and identifiers */
char *Zarn_scan_word(char *s, char *dest, STRLEN destlen, int allow_package,
                     STRLEN *slp);
char *Zarn_scan_ident(char *s, const char *send, char *dest, STRLEN destlen,
                      I32 ck_uni);
char *Zarn_skipspace(char *s);
void Zarn_bracket_push(char kind);

/* the tokenizer entry, the parser and syntax errors */
int Zarn_yylex(void);
int Zarn_yyparse(void);
int Zarn_yyerror(const char *msg);
int Zarn_yywarn(const char *msg);
I32 Zarn_start_subparse(I32 is_format, U32 flags);

/* for the op builder: the current record's count and statement line */
U32 Zarn_parser_error_count(void);
I32 Zarn_parser_statement_line(void);
void Zarn_parser_set_statement_line(I32 line);

/* ---- provided by another area ---- */
void Zarn_qerror(SV *err);
PADOFFSET Zarn_allocmy(const char *name, STRLEN len, U32 flags);
char *Zarn_scan_num(const char *start, YYSTYPE *lvalp);
CV *Zarn_newATTRSUB(I32 floor, OP *o, OP *proto, OP *attrs, OP *block);
OP *Zarn_newANONATTRSUB(I32 floor, OP *proto, OP *attrs, OP *block);
void Zarn_newMYSUB(I32 floor, OP *o, OP *proto, OP *attrs, OP *block);
void Zarn_newFORM(I32 floor, OP *o, OP *block);
void Zarn_package(OP *o);
void Zarn_package_version(OP *v);
void Zarn_utilize(int aver, I32 floor, OP *version, OP *idop, OP *arg);
OP *Zarn_dofile(OP *term, I32 force_builtin);
OP *Zarn_bind_match(I32 type, OP *left, OP *right);
OP *Zarn_pmruntime(OP *o, OP *expr, bool isreg);
OP *Zarn_my_attrs(OP *o, OP *attrs);
/* the value layer's UTF-8 character classes */
bool Zarn_is_utf8_idcont(const U8 *p);
bool Zarn_is_utf8_alnum(const U8 *p);
bool Zarn_is_utf8_digit(const U8 *p);
bool Zarn_is_utf8_mark(const U8 *p);

ZN_END_EXTERN_C

/* ---- the tokenizer: numeric and version literals ---- */
ZN_START_EXTERN_C
char *Zarn_scan_vstring(const char *s, const char *e, SV *sv);
void Zarn_lex_incline(const char *s);
/* records text as the debugger's copy of the current line */
void Zarn_lex_update_debugger_info(SV *orig_sv, const char *buf, STRLEN len);
ZN_END_EXTERN_C

#endif /* ZARN_TOKE_H */
