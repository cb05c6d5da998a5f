// Test hook for the a2z front end: runs the lexer or the parser and the
// numeric pre-pass on a script and prints what they built.
//
//   a2z-dump tokens [a2z switches] [script]   one token per line
//   a2z-dump tree   [a2z switches] [script]   tree as an s-expression,
//                                             then flags and tables
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include "a2z.h"
#include "grammar.tab.h"

// Prints what the a2z front end makes of a script as plain text that can be compared. In token
// mode main drains yylex, naming each token and showing its line, its value where it has a
// printable one, and expectterm. In tree mode it runs yyparse, then prewalk for the numeric
// pre-pass, and prints the tree recursively from root. Both modes end with the flags and tables,
// which the lexer and parser fill as they go, so these are printed last.
static const char *S_tokname(int t)
{
    static char buf[8];
    switch (t) {
#define T(x) case x: return #x;
    T(T_BEGIN) T(T_END) T(T_REGEX) T(T_SEMI_NL) T(T_FIELD) T(T_NEWLINE)
    T(T_COMMENT) T(T_FUNC1) T(T_FUNC2) T(T_APPEND) T(T_PRINT) T(T_PRINTF)
    T(T_SPRINTF) T(T_SPRINTF_O) T(T_SPLIT) T(T_IF) T(T_ELSE) T(T_WHILE)
    T(T_FOR) T(T_IN) T(T_EXIT) T(T_NEXT) T(T_BREAK) T(T_CONTINUE)
    T(T_RETURN) T(T_GETLINE) T(T_DO) T(T_SUB) T(T_GSUB) T(T_MATCH)
    T(T_FUNCTION) T(T_DELETE) T(T_CALL) T(T_NAME) T(T_ASSIGN) T(T_OR)
    T(T_AND) T(T_NUMBER) T(T_MATCH_OP) T(T_REL_OP) T(T_STRING) T(T_NOT)
    T(T_INCR) T(T_DECR) T(T_DOLLAR) T(T_NAMED_FIELD) T(T_SUBSTR)
    T(T_INDEX) T(T_PIPE_GETLINE)
#undef T
    }
    snprintf(buf, sizeof buf, "'%c'", t);
    return buf;
}

// Keeps a string on one line of printable ASCII: a byte 0xE9 comes out as \xe9 and a newline as
// \n.
static void S_quote(const char *s)
{
    putchar('"');
    for (; *s; s++) {
        unsigned char c = (unsigned char)*s;
        if (c == '"' || c == '\\')
            printf("\\%c", c);
        else if (c == '\n')
            printf("\\n");
        else if (c == '\t')
            printf("\\t");
        else if (c < 32 || c >= 127)
            printf("\\x%02x", c);
        else
            putchar(c);
    }
    putchar('"');
}

static void S_tree(int n)
{
    // Index 0 stands for an absent child and ends the recursion.
    if (!n) {
        printf("0");
        return;
    }
    int t = OPTYPE(n), k = OPLEN(n);
    // A STRING node holds text where other nodes hold child indices, so it must be handled before
    // the loop over OPER.
    if (t == STRING) {
        S_quote(OPSTR(n));
        return;
    }
    printf("(%s", t < NODE_TYPES ? opname[t] : "?");
    for (int i = 1; i <= k; i++) {
        putchar(' ');
        S_tree(OPER(n, i));
    }
    putchar(')');
}

static int S_cmp(const void *a, const void *b)
{
    return strcmp(*(char *const *)a, *(char *const *)b);
}

static void S_table(const char *title, HashTab *t)
{
    // Entries come in bucket order, so they are collected and sorted to keep the output
    // independent of the hash function. At most 4096 are shown.
    char *lines[4096];
    int n = 0;
    for (int i = 0; t && i <= t->mask; i++)
        for (HashEnt *e = t->array[i]; e && n < 4096; e = e->next) {
            const char *v = e->value ? str_2ptr(e->value) : "";
            char *l = (char *)malloc(strlen(e->key) + strlen(v) + 2);
            sprintf(l, "%s=%s", e->key, v);
            lines[n++] = l;
        }
    qsort(lines, n, sizeof lines[0], S_cmp);
    printf("%s:", title);
    for (int i = 0; i < n; i++) {
        printf(" %s", lines[i]);
        free(lines[i]);
    }
    printf("\n");
}

static void S_flags(void)
{
    printf("flags:");
// Zero flags are left out, so a plain script gives a short line.
#define F(x) if (x) printf(" %s=%d", #x, x);
    F(do_split) F(split_to_array) F(do_chop) F(need_entire) F(saw_FS)
    F(saw_RS) F(saw_OFS) F(saw_ORS) F(saw_line_op) F(do_fancy_opens)
    F(do_opens) F(lval_field) F(const_FS) F(maxfld) F(in_begin)
#undef F
    printf("\n");
}

int main(int argc, char **argv)
{
    if (argc < 2 || (strcmp(argv[1], "tokens") && strcmp(argv[1], "tree"))) {
        fprintf(stderr, "usage: a2z-dump tokens|tree [switches] [script]\n");
        return 2;
    }
    int tree = strcmp(argv[1], "tree") == 0;
    // After the shift argv[0] is the mode word, in the place of a program name, and i below
    // indexes the script.
    argv++;
    argc--;
    a2z_reset();
    int i = a2z_options(argc, argv);
    a2z_open(i < argc ? argv[i] : 0);
    symtab = hnew();
    curarghash = hnew();

    if (!tree) {
        int t;
        while ((t = yylex()) != 0) {
            printf("%d %s", line, S_tokname(t));
            // For the two function tokens yylval is an operator number; for others it is followed
            // as a node only if it lies below mop and has type STRING.
            if ((t == T_FUNC1 || t == T_FUNC2) && yylval > 0 && yylval < NODE_TYPES)
                printf(" %s", opname[yylval]);
            else if (yylval > 0 && yylval < mop && OPTYPE(yylval) == STRING &&
                     t != T_BEGIN && t != T_END && t != ';' && t != '}')
                putchar(' '), S_quote(OPSTR(yylval));
            printf(" %d\n", expectterm);
            // Cleared so that a token that sets no value does not show the one before it.
            yylval = 0;
        }
        S_flags();
        S_table("symtab", symtab);
        return 0;
    }

    if (yyparse()) {
        fprintf(stderr, "Translation aborted due to syntax errors.\n");
        return 1;
    }
    int numeric;
    prewalk(0, 0, root, &numeric);
    S_tree(root);
    printf("\n");
    S_flags();
    S_table("symtab", symtab);
    S_table("args", curarghash);
    return 0;
}
