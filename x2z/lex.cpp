/* The node store and the awk lexer.  Besides cutting the script into
 * tokens, the lexer renames words that zarn reserves, maps awk's special
 * variables to zarn's punctuation variables and notes which features the
 * script uses. */
#include "a2z.h"
#include "grammar.tab.h"

extern "C" {

/* ------------------------------------------------------------- node store */

const char *opname[] = {
    "0", "PROG", "JUNK", "HUNKS", "RANGE", "PAT", "HUNK",
    "PPAREN", "PANDAND", "POROR", "PNOT",
    "CPAREN", "CANDAND", "COROR", "CNOT",
    "RELOP", "RPAREN", "MATCHOP", "MPAREN",
    "CONCAT", "ASSIGN",
    "ADD", "SUBTRACT", "MULT", "DIV", "MOD",
    "POSTINCR", "POSTDECR", "PREINCR", "PREDECR",
    "UMINUS", "UPLUS", "PAREN", "GETLINE", "SPRINTF", "SUBSTR",
    "STRING", "SPLIT", "SNEWLINE", "INDEX", "NUM", "STR", "VAR", "FLD",
    "NEWLINE", "COMMENT", "COMMA", "SEMICOLON", "SCOMMENT",
    "STATES", "STATE", "PRINT", "PRINTF",
    "BREAK", "NEXT", "EXIT", "CONTINUE", "REDIR",
    "IF", "WHILE", "FOR", "FORIN", "VFLD", "BLOCK", "REGEX",
    "LENGTH", "LOG", "EXP", "SQRT", "INT", "DO", "POW", "SUB", "GSUB", "MATCH",
    "USERFUN", "USERDEF", "CLOSE", "ATAN2", "SIN", "COS", "RAND", "SRAND",
    "DELETE", "SYSTEM", "COND", "RETURN", "DEFINED", "STAR",
    "89"
};

// A node is a run of cells in ops: a header cell, then one cell per operand. The header keeps the
// type in its low 8 bits and the operand count above them, so type 5 with 2 operands gives 5 + 512
// = 517. With mop at 10 that node takes cells 10 to 12 and leaves mop at 13. The caller fills the
// operand cells through the returned index.
static int S_newnode(int type, int k)
{
    // A larger type would spill into the operand count and change the shape of the node.
    if (type > 255)
        Myfatal("type > 255 (%d)\n", type);
    // Tested before the write, so the header and its operand cells are known to fit before the
    // caller fills them in. The last cell of ops stays spare: mop can reach OPSMAX - 1 but not
    // pass it.
    if (mop + 1 + k > OPSMAX - 1)
        Myfatal("Recompile a2z with larger OPSMAX\n");
    int n = mop;
    ops[n].ival = type + 256 * k;
    mop += 1 + k;
    return n;
}

int oper0(int type)
{
    return S_newnode(type, 0);
}

// walk follows operands as node indexes and takes 0 as an empty part, so a tree is built from its
// leaves up. walk also calls this itself for a pattern without an action, so the store can still
// grow while code is being generated.
int oper1(int type, int a1)
{
    int n = S_newnode(type, 1);
    ops[n + 1].ival = a1;
    return n;
}

int oper2(int type, int a1, int a2)
{
    int n = S_newnode(type, 2);
    ops[n + 1].ival = a1;
    ops[n + 2].ival = a2;
    return n;
}

int oper3(int type, int a1, int a2, int a3)
{
    int n = S_newnode(type, 3);
    ops[n + 1].ival = a1;
    ops[n + 2].ival = a2;
    ops[n + 3].ival = a3;
    return n;
}

int oper4(int type, int a1, int a2, int a3, int a4)
{
    int n = S_newnode(type, 4);
    ops[n + 1].ival = a1;
    ops[n + 2].ival = a2;
    ops[n + 3].ival = a3;
    ops[n + 4].ival = a4;
    return n;
}

int oper5(int type, int a1, int a2, int a3, int a4, int a5)
{
    int n = S_newnode(type, 5);
    ops[n + 1].ival = a1;
    ops[n + 2].ival = a2;
    ops[n + 3].ival = a3;
    ops[n + 4].ival = a4;
    ops[n + 5].ival = a5;
    return n;
}

// Makes a STRING leaf, whose single operand cell holds a text pointer (cval) where other nodes
// hold an index (ival). The text is copied because most callers pass tokenbuf, which the next
// token overwrites.
int string(const char *text, int len)
{
    int n = S_newnode(STRING, 1);
    // A length of 0 means "measure it", so text must then be terminated. An empty token also
    // arrives here with length 0, which is why the scanners clear tokenbuf before they start:
    // strlen then gives 0 again and not the length of an older token.
    if (len == 0)
        len = (int)strlen(text);
    char *p = (char *)safemalloc(len + 1);
    memcpy(p, text, len);
    p[len] = '\0';
    ops[n + 1].cval = p;
    return n;
}

/* ------------------------------------------------------------------ lexer */

#define MARK 127            /* stands for a "}" still to be returned */

// Null when no mark is pending. Comparing addresses is how yylex tells its own mark from a byte of
// the same value in the script.
static char *markptr;       /* where the pending mark was written */

// Plain range tests do not depend on the locale and accept a negative value, which a char with bit
// 7 set may give; the ctype functions are undefined for that.
static inline int S_isalpha(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static inline int S_isdigit(int c)
{
    return c >= '0' && c <= '9';
}

static inline int S_isword(int c)
{
    return S_isalpha(c) || S_isdigit(c) || c == '_';
}

static inline int S_isblank(int c)
{
    return c == ' ' || c == '\t';
}

/* tokenbuf is a fixed buffer; every builder of text in it checks here. */
static inline void S_tokput(int *n, int c)
{
    // The last byte accepted goes to index TOKENBUFSIZE - 2, which leaves TOKENBUFSIZE - 1 for the
    // terminator written below.
    if (*n >= TOKENBUFSIZE - 1)
        Myfatal("Token too long (over %d bytes) in file %s at line %d\n",
                TOKENBUFSIZE - 1, filename ? filename : "-", line);
    tokenbuf[(*n)++] = (char)c;
    tokenbuf[*n] = '\0';
}

// Forgets a pending "}" so that an address from earlier text cannot match a byte of a new script.
void a2z_lex_reset(void)
{
    markptr = 0;
}

/* Reads the next logical line into linestr; 0 when the script is done. */
static int S_nextline(void)
{
    // The buffer is emptied and bufptr set to it before the end test, so at the end of the script
    // yylex keeps finding a terminator, comes back here and returns 0 however often it is called.
    str_set(linestr, "");
    bufptr = linestr->text;
    markptr = 0;
    if (!rsfp)
        return 0;
    // Counts the first physical line of the logical line; str_gets adds one for each continuation
    // it joins.
    line++;
    if (!str_gets(linestr, rsfp)) {
        if (rsfp != stdin)
            fclose(rsfp);
        // With rsfp cleared, a later call stops at the test above and does not read a closed
        // stream.
        rsfp = 0;
        str_set(linestr, "");
        bufptr = linestr->text;
        return 0;
    }
    // Has to be set again after the read, since str_gets may have moved the buffer while growing
    // it.
    bufptr = linestr->text;
    return 1;
}

// Collects a number as text, so that it reaches the output as the script wrote it, and returns the
// position after it. A point with no digit behind it is dropped: "3." gives "3" and "1.e5" gives
// "1e5", while ".5" stays as it is.
char *scannum(char *pos)
{
    char *s = pos;
    int n = 0;

    tokenbuf[0] = '\0';
    while (S_isdigit(*s))
        S_tokput(&n, *s++);
    if (*s == '.') {
        if (S_isdigit(s[1])) {
            S_tokput(&n, *s++);
            while (S_isdigit(*s))
                S_tokput(&n, *s++);
        } else
            s++;
    }
    // The "e" belongs to the number only when a sign or digit follows. In "2else" the scan stops
    // after "2" and "else" is left to be read as a word.
    if ((*s == 'e' || *s == 'E') && (s[1] == '+' || s[1] == '-' || S_isdigit(s[1]))) {
        S_tokput(&n, *s++);
        if (*s == '+' || *s == '-')
            S_tokput(&n, *s++);
        while (S_isdigit(*s))
            S_tokput(&n, *s++);
    }
    yylval = string(tokenbuf, n);
    return s;
}

// Expects pos on the opening slash and returns the position after the closing one; the text stored
// in yylval has neither slash. S_regex puts the delimiters back, so a slash inside the body has to
// leave here with a backslash in front.
char *scanpat(char *pos)
{
    char *s = pos;
    int n = 0;

    if (*s != '/')
        Myfatal("Search pattern not found:\n%s", str_2ptr(linestr));
    s++;
    tokenbuf[0] = '\0';
    for (;;) {
        int c = *s;
        if (!c)
            Myfatal("Search pattern not terminated:\n%s", str_2ptr(linestr));
        if (c == '/') {
            s++;
            break;
        }
        if (c == '\\') {
            S_tokput(&n, c);
            s++;
            // These three are copied together with their backslash, so that "\/" does not end the
            // pattern, "\[" does not open a bracket list and the second half of "\\" does not
            // escape what comes next. For other escapes the next pass of the loop copies the
            // character.
            if (*s == '/' || *s == '\\' || *s == '[')
                S_tokput(&n, *s++);
            continue;
        }
        if (c == '[') {
            S_tokput(&n, c);
            s++;
            // Inside brackets a slash does not end the pattern. The flag covers the first
            // position, where "]" is an ordinary member: "[]a]" is one list holding "]" and "a".
            for (int first = 1;; first = 0) {
                c = *s;
                if (!c)
                    Myfatal("Search pattern not terminated:\n%s", str_2ptr(linestr));
                if (c == ']' && !first) {
                    S_tokput(&n, c);
                    s++;
                    break;
                }
                // The pair is taken whole, so "\]" does not close the list.
                if (c == '\\') {
                    if (!s[1])
                        Myfatal("Search pattern not terminated:\n%s", str_2ptr(linestr));
                    S_tokput(&n, c);
                    S_tokput(&n, s[1]);
                    s += 2;
                } else if (c == '/') {
                    // awk allows a bare slash in a list, but the output pattern is delimited by
                    // slashes: "[/]" becomes "[\/]".
                    S_tokput(&n, '\\');
                    S_tokput(&n, '/');
                    s++;
                } else if (c == '-' && s[1] == ']') {
                    // A "-" just before the closing bracket is a literal member and is written so:
                    // "[a-]" becomes "[a\-]".
                    S_tokput(&n, '\\');
                    S_tokput(&n, '-');
                    s++;
                } else {
                    S_tokput(&n, c);
                    s++;
                }
            }
            continue;
        }
        S_tokput(&n, c);
        s++;
    }
    yylval = string(tokenbuf, n);
    return s;
}

/* The string literal starting after the opening quote at s. */
static char *S_scanstr(char *s)
{
    int n = 0;

    tokenbuf[0] = '\0';
    for (;;) {
        int c = *s;
        // A string has to end on its logical line. A backslash at the end of a physical line was
        // already joined by str_gets, so a literal continued that way arrives here in one piece.
        if (!c)
            Myfatal("String not terminated:\n%s", str_2ptr(linestr));
        if (c == '"') {
            s++;
            break;
        }
        if (c == '\\') {
            if (!s[1])
                Myfatal("String not terminated:\n%s", str_2ptr(linestr));
            // Escapes stay undecoded until S_str or S_subst turns them into output. Copying both
            // characters keeps an escaped quote from ending the literal, and lets the quote after
            // "\\" end it.
            S_tokput(&n, c);
            S_tokput(&n, s[1]);
            s += 2;
        } else if (c == '$') {
            // A bare "$" would name a variable inside zarn's double quotes, so "cost $5" is stored
            // as "cost \$5". S_str and S_subst both count on this form.
            S_tokput(&n, '\\');
            S_tokput(&n, '$');
            s++;
        } else {
            S_tokput(&n, c);
            s++;
        }
    }
    yylval = string(tokenbuf, n);
    return s;
}

// One entry of the keyword table, which ends at a null word. A nonzero value is handed to the
// parser in yylval, so the many one-argument functions can share a single token.
typedef struct {
    const char *word;
    int token;
    int value;          /* node type for T_FUNC1/T_FUNC2 */
} Keyword;

/* Keywords that leave expectterm at 1 unless handled specially below. */
static const Keyword keywords[] = {
    {"BEGIN", T_BEGIN, 0}, {"END", T_END, 0}, {"break", T_BREAK, 0},
    {"continue", T_CONTINUE, 0}, {"do", T_DO, 0}, {"delete", T_DELETE, 0},
    {"else", T_ELSE, 0}, {"for", T_FOR, 0}, {"function", T_FUNCTION, 0},
    {"getline", T_GETLINE, 0}, {"gsub", T_GSUB, 0}, {"if", T_IF, 0},
    {"in", T_IN, 0}, {"index", T_INDEX, 0}, {"match", T_MATCH, 0},
    {"print", T_PRINT, 0}, {"printf", T_PRINTF, 0}, {"return", T_RETURN, 0},
    {"sub", T_SUB, 0}, {"substr", T_SUBSTR, 0}, {"while", T_WHILE, 0},
    {"exit", T_EXIT, 0}, {"next", T_NEXT, 0},
    {"length", T_FUNC1, LENGTH}, {"log", T_FUNC1, LOG}, {"exp", T_FUNC1, EXP},
    {"sqrt", T_FUNC1, SQRT}, {"int", T_FUNC1, INT}, {"sin", T_FUNC1, SIN},
    {"cos", T_FUNC1, COS}, {"rand", T_FUNC1, RAND}, {"srand", T_FUNC1, SRAND},
    {"system", T_FUNC1, SYSTEM}, {"close", T_FUNC1, CLOSE},
    {"atan2", T_FUNC2, ATAN2},
    {0, 0, 0}
};

/* Words zarn reserves; awk names that collide get a capital first letter. */
static const char *const reserved[] = {
    "chdir", "crypt", "chop", "chmod", "chown", "die", "elsif", "eq", "eval",
    "eof", "each", "exec", "foreach", "format", "fork", "fh", "ge", "gt",
    "goto", "gmtime", "hex", "join", "keys", "kill", "last", "local", "lt",
    "le", "locatime", "link", "m", "ne", "open", "ord", "oct", "push", "pop",
    "reset", "redo", "rename", "s", "shift", "select", "seek", "stat",
    "study", "sleep", "symlink", "sort", "tr", "tell", "time", "times",
    "until", "unless", "umask", "unshift", "unlink", "utime", "values",
    "write", "wait", "x", "y",
    0
};

/* After FS in the first BEGIN block: «= "c"» makes c the constant
 * separator. */
static void S_lookahead_FS(const char *s)
{
    // Peeks along the line with its own pointer. bufptr does not move, so the assignment is still
    // lexed in the normal way afterwards.
    while (S_isblank(*s))
        s++;
    if (*s != '=')
        return;
    s++;
    while (S_isblank(*s))
        s++;
    // The tests run from left to right and stop at a terminator, so nothing past the end of the
    // line is read. 'FS = ":"' sets const_FS to the colon; '"\t"' has two characters between its
    // quotes, fails the third test and leaves the separator to run time.
    if (s[0] == '"' && s[1] && s[2] == '"')
        const_FS = (unsigned char)s[1];
}

/* A word of letters, digits and "_" starting at s (a letter). */
static int S_word(char *s)
{
    int n = 0;
    char *p = s;

    tokenbuf[0] = '\0';
    while (S_isword(*p))
        S_tokput(&n, *p++);
    // The word is consumed before the lookups below, since they return from many places.
    bufptr = p;
    // An opening parenthesis directly after the word makes it a call: "f(1)" gives T_CALL and "f
    // (1)" gives T_NAME.
    idtype = *p == '(' ? T_CALL : T_NAME;
    yylval = 0;

    // Keywords are matched before the renaming below, so a word in this table reaches the parser
    // as its token and is not taken for a variable.
    for (const Keyword *k = keywords; k->word; k++) {
        if (strcmp(tokenbuf, k->word) != 0)
            continue;
        expectterm = 1;
        // walk turns these two into jumps that can name the "line" label, such as "next line", so
        // the use is noted here.
        if (k->token == T_EXIT || k->token == T_NEXT)
            saw_line_op = 1;
        if (k->value) {
            yylval = k->value;
            if (k->value == CLOSE)
                do_fancy_opens = 1;
        }
        return k->token;
    }
    if (strcmp(tokenbuf, "split") == 0) {
        expectterm = 0;
        return T_SPLIT;
    }
    if (strcmp(tokenbuf, "sprintf") == 0) {
        expectterm = 1;
        return old_awk ? T_SPRINTF_O : T_SPRINTF;
    }

    // A name ends a term, so a slash after it is read as division and not as the start of a
    // pattern.
    expectterm = 0;
    const char *text = tokenbuf;
    // The awk array ARGV goes through numary, while FILENAME below becomes the plain name "ARGV".
    // This branch therefore has to return before the shared ending, which would make the two
    // alike.
    if (strcmp(tokenbuf, "ARGV") == 0) {
        yylval = numary(string("ARGV", 4));
        return T_NAME;
    } else if (strcmp(tokenbuf, "FILENAME") == 0)
        text = "ARGV";
    else if (strcmp(tokenbuf, "FS") == 0) {
        // The count makes sure that just the first FS in the script is looked at, and then only
        // inside BEGIN. When no constant is found, saw_FS with const_FS at 0 makes the generator
        // split on $FS at run time.
        saw_FS++;
        if (saw_FS == 1 && in_begin)
            S_lookahead_FS(p);
    } else if (strcmp(tokenbuf, "NF") == 0) {
        // NF is written as the last index of @Fld plus one, so the record must be split into the
        // whole array and not into separate field variables.
        split_to_array = 1;
        do_split = 1;
        do_chop = 1;
    } else if (strcmp(tokenbuf, "RS") == 0) {
        // S_var puts "$" in front of the name, so RS comes out as "$/", and in the same way ORS as
        // "$\", OFS as "$,", OFMT as "$#" and SUBSEP as "$;".
        text = "/";
        saw_RS = 1;
    } else if (strcmp(tokenbuf, "ORS") == 0) {
        text = "\\";
        saw_ORS = 1;
    } else if (strcmp(tokenbuf, "OFS") == 0) {
        text = ",";
        saw_OFS = 1;
    } else if (strcmp(tokenbuf, "OFMT") == 0)
        text = "#";
    else if (strcmp(tokenbuf, "SUBSEP") == 0)
        text = ";";
    else {
        for (const char *const *r = reserved; *r; r++)
            if (strcmp(tokenbuf, *r) == 0) {
                // The table holds lower-case words, so the subtraction gives a capital: "join"
                // becomes "Join". text still points at tokenbuf and picks the change up.
                tokenbuf[0] = (char)(tokenbuf[0] - 'a' + 'A');
                break;
            }
    }
    yylval = string(text, 0);
    return idtype;
}

// Returns the next token, or 0 at the end of the script, with its text or node type in yylval
// where it has one. bufptr is the read position and has to be moved before each return. expectterm
// carries over between calls and settles the one ambiguity that needs context: at 1 a slash opens
// a pattern, at 0 it divides.
int yylex(void)
{
    for (;;) {
        char *s = bufptr;
        // Read as unsigned so that a byte with bit 7 set is a positive number in the switch and in
        // the message at the end.
        int c = (unsigned char)*s;

        switch (c) {
        case '\0':
            if (!S_nextline())
                return 0;
            continue;
        case ' ':
        case '\t':
            bufptr = s + 1;
            continue;
        case '\n':
            // Jumps to the terminator, so the next call fetches a new line.
            bufptr = s + strlen(s);
            expectterm = 1;
            return T_NEWLINE;
        case '\\':
            // str_gets has already joined a backslash and newline, so one at the very end of the
            // text comes from a last line without a newline and is dropped quietly.
            if (!s[1]) {
                bufptr = s + 1;
                continue;
            }
            yyerror("Ignoring spurious backslash");
            bufptr = s + 1;
            continue;
        case '#':
            // The comment runs to the end of the buffer and takes the newline with it, so the line
            // gives a T_COMMENT and no T_NEWLINE after it. S_comment splits the two again.
            yylval = string(s, 0);
            bufptr = s + strlen(s);
            expectterm = 1;
            return T_COMMENT;
        case '"':
            bufptr = S_scanstr(s + 1);
            expectterm = 0;
            return T_STRING;
        case '.':
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
            bufptr = scannum(s);
            expectterm = 0;
            return T_NUMBER;
        case '/':
            if (expectterm) {
                bufptr = scanpat(s);
                expectterm = 1;
                return T_REGEX;
            }
            expectterm = 1;
            if (s[1] == '=') {
                bufptr = s + 2;
                yylval = string("/=", 2);
                return T_ASSIGN;
            }
            bufptr = s + 1;
            return '/';
        case '$':
            // $0 is lexed as a variable named "0", which S_var then writes as "$_". It does not
            // ask for splitting, unlike the other field forms below.
            if (s[1] == '0') {
                bufptr = s + 2;
                yylval = string("0", 1);
                do_chop = 1;
                need_entire = 1;
                expectterm = 0;
                return T_NAME;
            }
            do_split = 1;
            if (S_isdigit(s[1])) {
                char *p = s + 1;
                int n = 0;
                long long v = 0;   /* saturates: long is 32 bits here */
                tokenbuf[0] = '\0';
                while (S_isdigit(*p)) {
                    // Below the limit one more digit gives at most 9999999999, which fits. For
                    // "$12345678901" v stops growing at 1234567890 and is cut to 1000000000 below,
                    // while tokenbuf keeps the digits in full.
                    if (v < 1000000000LL)
                        v = v * 10 + (*p - '0');
                    S_tokput(&n, *p++);
                }
                if (v > 1000000000LL)
                    v = 1000000000LL;
                // The highest constant field number decides how many variables emit_split lists
                // when the array is not used.
                if (maxfld < v)
                    maxfld = (int)v;
                yylval = string(tokenbuf, n);
                bufptr = p;
                expectterm = 0;
                return T_FIELD;
            }
            // From here on the field number is known only at run time, so separate variables such
            // as $Fld1 cannot serve and the whole record has to go into @Fld.
            split_to_array = 1;
            if (S_isword(s[1])) {
                char *p = s + 1;
                int n = 0;
                tokenbuf[0] = '\0';
                while (S_isword(*p))
                    S_tokput(&n, *p++);
                yylval = string(tokenbuf, n);
                bufptr = p;
                expectterm = 1;
                return T_NAMED_FIELD;
            }
            bufptr = s + 1;
            expectterm = 0;
            return T_DOLLAR;
        case '!':
            expectterm = 1;
            if (s[1] == '=') {
                bufptr = s + 2;
                yylval = string("!=", 2);
                return T_REL_OP;
            }
            if (s[1] == '~') {
                bufptr = s + 2;
                yylval = string("!~", 2);
                return T_MATCH_OP;
            }
            bufptr = s + 1;
            return T_NOT;
        case '&':
            expectterm = 1;
            if (s[1] == '&') {
                bufptr = s + 2;
                return T_AND;
            }
            bufptr = s + 1;
            return '&';
        case '|': {
            expectterm = 1;
            if (s[1] == '|') {
                bufptr = s + 2;
                return T_OR;
            }
            // The blanks are skipped but "getline" itself is left in place, so T_PIPE_GETLINE is
            // followed by the T_GETLINE keyword. The separate token lets the parser tell reading
            // from a command from writing to one.
            char *p = s + 1;
            while (S_isblank(*p))
                p++;
            bufptr = p;
            if (strncmp(p, "getline", 7) == 0)
                return T_PIPE_GETLINE;
            return '|';
        }
        case '+':
        case '-':
            expectterm = 1;
            if (s[1] == c) {
                bufptr = s + 2;
                return c == '+' ? T_INCR : T_DECR;
            }
            if (s[1] == '=') {
                bufptr = s + 2;
                yylval = string(c == '+' ? "+=" : "-=", 2);
                return T_ASSIGN;
            }
            bufptr = s + 1;
            return c;
        case '*':
        case '%':
        case '^':
            expectterm = 1;
            if (s[1] == '=') {
                bufptr = s + 2;
                // awk's "^=" is stored in zarn's spelling "**=". The operator's text travels in
                // yylval because walk copies it into the output.
                yylval = c == '*' ? string("*=", 2)
                       : c == '%' ? string("%=", 2) : string("**=", 3);
                return T_ASSIGN;
            }
            bufptr = s + 1;
            return c;
        case '=':
            expectterm = 1;
            if (s[1] == '=') {
                bufptr = s + 2;
                yylval = string("==", 2);
                return T_REL_OP;
            }
            bufptr = s + 1;
            yylval = string("=", 1);
            return T_ASSIGN;
        case '<':
            expectterm = 1;
            if (s[1] == '=') {
                bufptr = s + 2;
                yylval = string("<=", 2);
                return T_REL_OP;
            }
            bufptr = s + 1;
            return '<';
        case '>':
            expectterm = 1;
            if (s[1] == '>') {
                bufptr = s + 2;
                yylval = string(">>", 2);
                return T_APPEND;
            }
            if (s[1] == '=') {
                bufptr = s + 2;
                yylval = string(">=", 2);
                return T_REL_OP;
            }
            bufptr = s + 1;
            return '>';
        case ';':
            expectterm = 1;
            // Semicolon and newline are taken together, so the line end gives no separate
            // T_NEWLINE.
            if (s[1] == '\n') {
                bufptr = s + 2;
                return T_SEMI_NL;
            }
            bufptr = s + 1;
            return ';';
        case '(':
        case ',':
            expectterm = 1;
            bufptr = s + 1;
            return c;
        case ')':
        case ':':
        case '?':
        case '[':
        case ']':
        case '{':
            expectterm = 0;
            bufptr = s + 1;
            return c;
        case '~':
            expectterm = 1;
            bufptr = s + 1;
            yylval = string("~", 1);
            return T_MATCH_OP;
        case '}': {
            /* Return ";" now and leave a mark for the "}".  When only white
             * space follows, the mark takes the place of the last of it, so
             * the line's newline gives no T_NEWLINE. */
            char *p = s + 1;
            // The ";" returned first ends the last statement before the brace. For "}" followed by
            // a newline, p stops at the terminator and the newline cell becomes the mark. For "}
            // else" p stops at "e", so the brace's own cell is overwritten and the next call
            // resumes there, with " else" still to be read.
            while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\f' || *p == '\r')
                p++;
            char *mark = (!*p && p > s + 1) ? p - 1 : s;
            *mark = MARK;
            markptr = mark;
            bufptr = mark;
            expectterm = 1;
            return ';';
        }
        case MARK:
            // Clearing markptr before returning makes the mark count once.
            if (s == markptr) {
                markptr = 0;
                bufptr = s + 1;
                expectterm = 1;
                return '}';
            }
            /* a DEL byte in the script itself */
            goto unrecognized;
        default:
            if (S_isalpha(c))
                return S_word(s);
        unrecognized:
            fprintf(stderr, "Unrecognized character %c in file %s line %d--ignoring.\n",
                    c, filename ? filename : "-", line);
            bufptr = s + 1;
            continue;
        }
    }
}

}
