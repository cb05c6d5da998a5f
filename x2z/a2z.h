/* a2z: translator from awk programs to zarn programs.
 *
 * Declarations shared by the front end (strings, hash table, lexer, parser,
 * numeric inference, driver) and the back end (code generator and output
 * layout).  The translator uses only the C library.
 *
 * Every global below is defined once: in a2z.cpp, except freestrroot
 * (str.cpp), root/begins/ends (grammar.y) and subretnum (infer.cpp).
 */
#ifndef A2Z_H
#define A2Z_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- strings */

typedef struct StrRec StrRec;
struct StrRec {
    char   *text;       /* buffer, NUL-terminated; null until first store */
    double  number;     /* valid when number_ok */
    int     length;     /* text length, terminator not counted */
    int     capacity;   /* allocated bytes of text (0: no buffer) */
    StrRec *next_free;  /* free-list link */
    char    text_ok;
    char    number_ok;
};

extern StrRec *freestrroot;

StrRec *str_new(int len);
StrRec *str_make(const char *text);
void    str_set(StrRec *s, const char *text);
void    str_nset(StrRec *s, const char *bytes, int n);
void    str_sset(StrRec *s, const StrRec *t);
void    str_numset(StrRec *s, double x);
void    str_cat(StrRec *s, const char *text);
void    str_ncat(StrRec *s, const char *bytes, int n);
void    str_scat(StrRec *s, StrRec *t);
char   *str_2ptr(StrRec *s);
int     str_len(StrRec *s);
void    str_free(StrRec *s);
char   *str_gets(StrRec *s, FILE *stream);
/* The value read as a number (a null value or one without text is 0). */
double  str_gnum(StrRec *s);

/* ------------------------------------------------------------ hash tables */

typedef struct HashEnt HashEnt;
struct HashEnt {
    HashEnt      *next;
    char         *key;      /* owned copy */
    StrRec       *value;    /* owned: a replaced value is freed */
    unsigned int  hash;     /* full 32-bit hash of key */
};

typedef struct HashTab {
    HashEnt **array;
    int       mask;         /* buckets - 1; buckets is a power of two */
    int       used;         /* non-empty buckets */
} HashTab;

HashTab *hnew(void);
StrRec  *hfetch(HashTab *t, const char *key);
int      hstore(HashTab *t, const char *key, StrRec *val);
void     hsplit(HashTab *t);
unsigned int hashkey(const char *key);

extern HashTab *symtab;
extern HashTab *curarghash;

/* -------------------------------------------------------------- utilities */

void  *safemalloc(size_t n);
void  *saferealloc(void *p, size_t n);
void   safefree(void *p);
char  *savestr(const char *text);
/* Grows *buffer to exactly n bytes when *size < n (allocates when 0). */
void   growstr(char **buffer, int *size, int n);
char  *cpytill(char *to, const char *from, int delim);
char  *cpy2(char *to, const char *from, int delim);
char  *instr(const char *text, const char *sub);
void   Myfatal(const char *format, ...) __attribute__((noreturn, format(printf, 1, 2)));

/* ------------------------------------------------------------- node store */

#define OPSMAX 50000

typedef union OpCell {
    int   ival;     /* header (type + 256 * count) or operand node index */
    char *cval;     /* text of a STRING node */
} OpCell;

extern OpCell ops[OPSMAX];
extern int    mop;          /* next free cell; starts at 1 */

#define OPTYPE(n)    (ops[n].ival & 255)
#define OPLEN(n)     (ops[n].ival >> 8)
#define OPER(n, k)   (ops[(n) + (k)].ival)   /* k-th operand, from 1 */
#define OPSTR(n)     (ops[(n) + 1].cval)     /* text of a STRING node */

enum {
    PROG = 1, JUNK, HUNKS, RANGE, PAT, HUNK,
    PPAREN, PANDAND, POROR, PNOT,
    CPAREN, CANDAND, COROR, CNOT,
    RELOP, RPAREN, MATCHOP, MPAREN,
    CONCAT, ASSIGN,
    ADD, SUBTRACT, MULT, DIV, MOD,
    POSTINCR, POSTDECR, PREINCR, PREDECR,
    UMINUS, UPLUS, PAREN, GETLINE, SPRINTF, SUBSTR,
    STRING, SPLIT, SNEWLINE, INDEX, NUM, STR, VAR, FLD,
    NEWLINE, COMMENT, COMMA, SEMICOLON, SCOMMENT,
    STATES, STATE, PRINT, PRINTF,
    BREAK, NEXT, EXIT, CONTINUE, REDIR,
    IF, WHILE, FOR, FORIN, VFLD, BLOCK, REGEX,
    LENGTH, LOG, EXP, SQRT, INT, DO, POW, SUB, GSUB, MATCH,
    USERFUN, USERDEF, CLOSE, ATAN2, SIN, COS, RAND, SRAND,
    DELETE, SYSTEM, COND, RETURN, DEFINED, STAR,
    NODE_TYPES              /* 89: one past the last type */
};

extern const char *opname[];   /* indexed by type, 0 .. 89 */

int oper0(int type);
int oper1(int type, int a1);
int oper2(int type, int a1, int a2);
int oper3(int type, int a1, int a2, int a3);
int oper4(int type, int a1, int a2, int a3, int a4);
int oper5(int type, int a1, int a2, int a3, int a4, int a5);
int string(const char *text, int len);

/* ------------------------------------------------------------------ lexer */

#define TOKENBUFSIZE 2048
extern char tokenbuf[TOKENBUFSIZE];

extern StrRec *linestr;     /* current logical line of the script */
extern char   *bufptr;      /* scan position in linestr */
extern FILE   *rsfp;        /* script stream, null after its end */
extern int     line;        /* number of the last line read */
extern char   *filename;    /* script name for messages */
extern int     idtype;
extern int     expectterm;
extern int     yylval;      /* defined by the generated parser */

int   yylex(void);
char *scanpat(char *pos);
char *scannum(char *pos);

/* ----------------------------------------------------------------- parser */

int  yyparse(void);
void yyerror(const char *message);
int  bl(int statement, int junk);
int  numary(int name);
int  aryrefarg(int name);
void rememberargs(int list);
int  fixfargs(int fname, int list, int n);
int  fixrargs(const char *fname, int list, int n);

/* Sizes of the generated parser: 0 states, 1 rules (with the start rule),
 * 2 stack depth, 3 tokens. */
int  a2z_grammar_info(int which);

extern int root;            /* the PROG node */
extern int begins;          /* chain of BEGIN bodies */
extern int ends;            /* chain of END bodies */

/* -------------------------------------------- numeric inference pre-pass */

int  prewalk(int in_numeric, int level, int node, int *numeric_out);
void numericize(int node);

/* ------------------------------------------------------ flags and options */

/* lexer and parser */
extern int in_begin;
extern int do_split;
extern int split_to_array;
extern int do_chop;
extern int need_entire;
extern int saw_FS;          /* a count */
extern int saw_RS;
extern int saw_OFS;
extern int saw_ORS;
extern int saw_line_op;
extern int do_fancy_opens;
extern int do_opens;
extern int lval_field;
extern int const_FS;        /* the constant field separator character, or 0 */
extern int maxfld;

/* numeric inference and code generator */
extern int subretnum;

/* command line */
extern int   absmaxfld;
extern int   fswitch;       /* -F character, or 0 */
extern char *namelist;      /* -n text, or null */
extern int   old_awk;       /* -o */

/* code generator and output layout */
#define NAMEARY_MAX 100     /* slots of nameary; slot 0 holds no name */
extern char   *nameary[NAMEARY_MAX];
extern int     arymax;
extern int     realexit;
extern int     exitval;
extern int     saw_FNR;
extern int     saw_argv0;
extern int     saw_getline; /* bits 0 to 3 */
extern int     saw_fh;
extern StrRec *opens;
extern StrRec *subs;
extern char   *lparen;
extern char   *rparen;
extern int     checkers;

/* ----------------------------------------------------------------- driver */

/* Reads the switches; returns the index of the script argument (argc when
 * there is none).  An unknown switch is fatal. */
int  a2z_options(int argc, char **argv);
/* Opens the script (null or "-": standard input) and primes the lexer. */
void a2z_open(const char *name);
/* Puts every global back to its state at program start. */
void a2z_reset(void);
int  a2z_main(int argc, char **argv);

/* ------------------------------------- back-end entry points (walk.cpp &c) */

StrRec *walk(int as_value, int level, int node, int *numeric_out, int min_prec);
void    tab(StrRec *str, int level);
void    fixtab(StrRec *str, int level);
void    addsemi(StrRec *str);
void    emit_split(StrRec *str, int level);
void    fixup(StrRec *str);
void    putlines(StrRec *str);

#ifdef __cplusplus
}
#endif

#endif /* A2Z_H */
