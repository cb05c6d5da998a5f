/* zarny.h: token codes, the token value cell, the parse stack frame and
 * the parser tables.
 *
 * The tables are generated from zarny.y at build time (zarny_tab.h, built
 * into zarny_tables.cpp); their sizes and sentinels are fixed together
 * with the grammar, and the generator refuses a grammar that changes them.
 */
#ifndef ZARN_ZARNY_H
#define ZARN_ZARNY_H

ZN_START_EXTERN_C

/* Named token codes; the tokenizer also returns 0 at the end of input and
 * the character itself for ! $ % & ( ) * + , - : ; ? @ [ ] { } ~. */
enum zarny_token {
    TK_BAREWORD = 258,
    TK_METHOD_NAME = 259,
    TK_METHOD_NAME_PAREN = 260,
    TK_TERM = 261,
    TK_PATTERN_OP = 262,
    TK_LEXICAL_VAR = 263,
    TK_SUB_CALL_NOARGS = 264,
    TK_SUB_CALL_UNARY = 265,
    TK_SUB_CALL_BLOCK = 266,
    TK_PLUGIN_EXPR = 267,
    TK_PLUGIN_STMT = 268,
    TK_STATEMENT_LABEL = 269,
    TK_FORMAT_DECL = 270,
    TK_SUB_DECL = 271,
    TK_ANON_SUB = 272,
    TK_PACKAGE_DECL = 273,
    TK_USE_DECL = 274,
    TK_KW_WHILE = 275,
    TK_KW_UNTIL = 276,
    TK_KW_IF = 277,
    TK_KW_UNLESS = 278,
    TK_KW_ELSE = 279,
    TK_KW_ELSIF = 280,
    TK_KW_CONTINUE = 281,
    TK_KW_FOR = 282,
    TK_KW_GIVEN = 283,
    TK_KW_WHEN = 284,
    TK_KW_DEFAULT = 285,
    TK_LOOP_CONTROL = 286,
    TK_RANGE_OP = 287,
    TK_ELLIPSIS_STMT = 288,
    TK_BUILTIN_NOARGS = 289,
    TK_BUILTIN_UNARY_PAREN = 290,
    TK_BUILTIN_LIST_PAREN = 291,
    TK_NAMED_UNARY = 292,
    TK_LIST_OPERATOR = 293,
    TK_RELATIONAL = 294,
    TK_EQUALITY = 295,
    TK_MULTIPLICATIVE = 296,
    TK_ADDITIVE = 297,
    TK_LAST_INDEX = 298,
    TK_KW_DO = 299,
    TK_ANON_HASH_OPEN = 300,
    TK_SUB_CALL_BARE = 301,
    TK_KW_LOCAL = 302,
    TK_DECLARATOR = 303,
    TK_MY_SUB = 304,
    TK_KW_REQUIRE = 305,
    TK_ATTR_START = 306,
    TK_PREC_MARK_LOW = 307,
    TK_LOW_BINOP_RESERVED = 308,
    TK_LOW_OR = 309,
    TK_LOW_AND = 310,
    TK_LOW_NOT = 311,
    TK_ASSIGN = 312,
    TK_DEFINED_OR = 313,
    TK_LOGICAL_OR = 314,
    TK_LOGICAL_AND = 315,
    TK_BIT_OR = 316,
    TK_BIT_AND = 317,
    TK_SHIFT = 318,
    TK_MATCH_BIND = 319,
    TK_REF_GEN = 320,
    TK_PREC_MARK_UNARY = 321,
    TK_POWER = 322,
    TK_POST_DECREMENT = 323,
    TK_POST_INCREMENT = 324,
    TK_PRE_DECREMENT = 325,
    TK_PRE_INCREMENT = 326,
    TK_ARROW = 327,
    TK_RESERVED_START = 328,
};

/* The token value cell: what a token or grammar symbol carries, by the
 * symbol's kind in yy_type_tab. */
typedef union YYSTYPE {
    I32 ival;
    char *pval;
    OP *opval;
} YYSTYPE;

/* One frame of the parse stack (16 bytes). */
typedef struct yy_stack_frame {
    YYSTYPE value;
    I16 automaton_state;
    I32 save_index;             /* ZN_savestack_ix when pushed */
    CV *compiling_cv;           /* ZN_compcv when pushed; one reference */
} yy_stack_frame;

#if UINTPTR_MAX == 0xffffffffu
static_assert(sizeof(YYSTYPE) == 4, "token value cell is 4 bytes");
static_assert(sizeof(yy_stack_frame) == 16, "parse stack frame is 16 bytes");
#endif

/* Value kinds of yy_type_tab. */
#define YY_KIND_NONE    0       /* carries nothing (read as an integer) */
#define YY_KIND_IV      1
#define YY_KIND_OP      2
#define YY_KIND_PV      3

/* Grammar and automaton sizes. */
#define YY_NTOKENS      93      /* terminals 0-92: 0 end, 1 error, 2 undefined */
#define YY_NNTS         65      /* nonterminals 93-157 */
#define YY_NSYMBOLS     158
#define YY_NRULES       213     /* rules 1-213; rule 1 is the start rule */
#define YY_NSTATES      425
#define YY_FINAL        3       /* shifting into it accepts */
#define YY_LAST         2074    /* last valid index of action_table */
#define YY_MAXUTOK      328     /* codes above it are the undefined symbol */
#define YY_PACT_NINF    (-373)  /* action_base: decide without a lookahead */
#define YY_TABLE_NINF   (-188)  /* action_table: error */
#define YY_SYM_ERROR    1
#define YY_SYM_UNDEF    2
#define YY_NO_LOOKAHEAD (-2)    /* lookahead_token before one is read */

extern const U8 token_translate[YY_MAXUTOK + 1];
extern const U8 rule_lhs[YY_NRULES + 1];
extern const U8 rule_length[YY_NRULES + 1];
extern const U8 default_reduction[YY_NSTATES];
extern const I16 default_goto[YY_NNTS];
extern const I16 action_base[YY_NSTATES];
extern const I16 goto_base[YY_NNTS];
extern const I16 action_table[YY_LAST + 1];
extern const I16 action_check[YY_LAST + 1];
extern const U8 yystos[YY_NSTATES];
extern const I32 yy_type_tab[YY_NSYMBOLS];
/* symbol names for diagnostics and debugging, by symbol number */
extern const char *const yy_symbol_names[YY_NSYMBOLS];

/* The keyword recogniser (generated into keywords.cpp; keywords.h has the
 * KEY_ codes).  0, or +code for a reserved word and -code for a built-in
 * that a sub may override; a non-zero low byte of all makes the feature
 * words count whatever the hints say. */
I32 Zarn_keyword(const char *name, I32 len, I32 all);
/* Whether %^H holds "feature_" NAME.  The parser supplies it; the default
 * in keywords.cpp says no. */
zbool Zarn_feature_is_enabled(const char *name, STRLEN namelen);

ZN_END_EXTERN_C

#endif /* ZARN_ZARNY_H */
