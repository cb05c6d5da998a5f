/* Arrays and function parameters (marks the parser and the pre-pass
 * leave for the code generator), and the numeric inference pre-pass: one
 * walk over the tree before any text is produced, recording which scalars
 * hold numbers and which user functions return them. */
#include "a2z.h"

extern "C" {

// Findings are left in two hash tables or written into the tree itself. In symtab, x stands for a
// numeric scalar, x[] for an array and f( for a function's result; curarghash holds parameter
// names and keys such as f:0 for by-reference positions. A parameter goes through rememberargs,
// then aryrefarg for its uses, then fixfargs, and fixrargs applies the outcome to calls. prewalk
// recurses over node indexes, sending a wish for numbers down and a numeric flag up, while
// subretnum carries the flag from RETURN nodes to their USERDEF.
int subretnum;

/* ------------------------------------------ arrays and function parameters */

int numary(int name)
{
    const char *text = OPSTR(name);
    size_t n = strlen(text);
    // Three extra bytes hold the brackets and the terminator; the suffix keeps an array x apart
    // from a scalar x in symtab.
    char *key = (char *)safemalloc(n + 3);
    memcpy(key, text, n);
    memcpy(key + n, "[]", 3);
    hstore(symtab, key, str_make("1"));
    safefree(key);
    return name;
}

// Marks a parameter as used by reference. A name without an entry in curarghash is left alone.
int aryrefarg(int name)
{
    if (OPTYPE(name) != STRING)
        Myfatal("panic: aryrefarg %d, line %d\n", OPTYPE(name), line);
    StrRec *v = hfetch(curarghash, OPSTR(name));
    if (v)
        str_set(v, "*");
    return name;
}

// Gives each parameter an empty mark for aryrefarg to change. Storing replaces an older entry, so
// a name shared with an earlier function starts afresh.
void rememberargs(int list)
{
    if (!list)
        return;
    switch (OPTYPE(list)) {
    case COMMA:
        rememberargs(OPER(list, 1));
        rememberargs(OPER(list, 3));
        break;
    case VAR:
        hstore(curarghash, OPSTR(OPER(list, 1)), str_make(""));
        break;
    default:
        Myfatal("panic: unknown argument type %d, line %d\n", OPTYPE(list), line);
    }
}

/* fname + ":" + number, in a buffer sized from the name. */
static char *S_argkey(const char *fname, int n)
{
    // Sixteen spare bytes cover the colon, a 32-bit int of up to 11 characters and the terminator.
    size_t len = strlen(fname) + 16;
    char *key = (char *)safemalloc(len);
    snprintf(key, len, "%s:%d", fname, n);
    return key;
}

// Returns the next argument number, threading n through both sides of a COMMA so that parameters
// count from left to right; an empty list leaves n unchanged. It must run after the aryrefarg
// calls for the function, or it finds no marks.
int fixfargs(int fname, int list, int n)
{
    if (!list)
        return n;
    switch (OPTYPE(list)) {
    case COMMA:
        n = fixfargs(fname, OPER(list, 1), n);
        return fixfargs(fname, OPER(list, 3), n);
    case VAR: {
        StrRec *v = hfetch(curarghash, OPSTR(OPER(list, 1)));
        if (v && v->text_ok && strcmp(str_2ptr(v), "*") == 0) {
            str_set(v, "");
            // The head word is the type plus 256 times the length, so this changes the node's kind
            // and keeps its length and operands.
            ops[list].ival = STAR + 256 * OPLEN(list);
            char *key = S_argkey(OPSTR(fname), n);
            fprintf(stderr, "Adding %s\n", key);
            // Calls know positions, not parameter names: counting from 0, an array as second
            // parameter of f is recorded as f:1.
            hstore(curarghash, key, str_make("*"));
            safefree(key);
        }
        return n + 1;
    }
    default:
        Myfatal("panic: unknown argument type %d, arg %d, line %d\n",
                OPTYPE(list), n + 1, line);
    }
}

// Applies the positions recorded by fixfargs to a call's arguments. Both must start counting at
// the same n, or the keys do not match.
int fixrargs(const char *fname, int list, int n)
{
    if (!list)
        return n;
    if (OPTYPE(list) == COMMA) {
        n = fixrargs(fname, OPER(list, 1), n);
        return fixrargs(fname, OPER(list, 3), n);
    }
    char *key = S_argkey(fname, n);
    StrRec *v = hfetch(curarghash, key);
    safefree(key);
    if (v && v->text_ok && strcmp(str_2ptr(v), "*") == 0) {
        // An argument that is already STAR is accepted, so a second run over the same call changes
        // nothing.
        if (OPTYPE(list) == VAR)
            ops[list].ival = STAR + 256 * OPLEN(list);
        else if (OPTYPE(list) != STAR)
            Myfatal("Can't pass expression by reference as arg %d of %s\n", n + 1, fname);
    }
    return n + 1;
}

/* -------------------------------------------------------------- pre-pass */

void numericize(int node)
{
    // Length 1 is a bare name; a subscripted element has a second operand and is not recorded.
    if (node && OPTYPE(node) == VAR && OPLEN(node) == 1)
        hstore(symtab, OPSTR(OPER(node, 1)), str_make("1"));
}

/* name + suffix, freshly allocated. */
static char *S_key(const char *name, const char *suffix)
{
    size_t a = strlen(name), b = strlen(suffix);
    char *key = (char *)safemalloc(a + b + 1);
    memcpy(key, name, a);
    memcpy(key + a, suffix, b + 1);
    return key;
}

// numit says that the context wants a number; *numericptr reports whether the node's value is one.
// Neither travels further by itself: a case has to pass it on. Returns 0 only for an absent node.
int prewalk(int numit, int level, int node, int *numericptr)
{
    int numarg, numeric = 0;

    // Optional operands may be 0. Clearing the flag here keeps numarg from holding the result of
    // an earlier operand.
    if (!node) {
        *numericptr = 0;
        return 0;
    }
    int type = OPTYPE(node);
    int len = OPLEN(node);
#define OP(k) OPER(node, k)

    switch (type) {
    case PROG:
        prewalk(0, level, OP(1), &numarg);
        if (OP(2))
            prewalk(0, level, OP(2), &numarg);
        prewalk(0, level + 1, OP(3), &numarg);
        prewalk(0, level, OP(4), &numarg);
        break;
    case HUNKS:
        prewalk(0, level, OP(1), &numarg);
        prewalk(0, level, OP(2), &numarg);
        if (len == 3)
            prewalk(0, level, OP(3), &numarg);
        break;
    case RANGE:
        prewalk(1, level, OP(1), &numarg);
        prewalk(1, level, OP(2), &numarg);
        break;
    case HUNK:
        if (len == 1)
            prewalk(0, level, OP(1), &numarg);
        else {
            prewalk(0, level, OP(1), &numarg);
            prewalk(0, OP(1) ? level + 1 : level, OP(2), &numarg);
        }
        break;
    case CANDAND:
    case COROR:
        prewalk(0, level, OP(1), &numarg);
        prewalk(0, level, OP(2), &numarg);
        prewalk(0, level, OP(3), &numarg);
        numeric = 1;
        break;
    case CNOT:
        prewalk(0, level, OP(1), &numarg);
        numeric = 1;
        break;
    case CPAREN:
    case RPAREN:
    case MPAREN:
    case PAREN:
        // The result passes through the parentheses but numit does not, so (x) + 1 does not mark
        // x.
        prewalk(0, level, OP(1), &numarg);
        numeric = numarg;
        break;
    case RELOP:
    case MATCHOP:
        prewalk(0, level, OP(2), &numarg);
        prewalk(0, level, OP(1), &numarg);
        prewalk(0, level, OP(3), &numarg);
        numeric = 1;
        break;
    case CONCAT:
        prewalk(0, level, OP(1), &numarg);
        prewalk(0, level, OP(2), &numarg);
        break;
    case ASSIGN: {
        prewalk(0, level, OP(2), &numarg);
        prewalk(0, level, OP(1), &numarg);
        // Walked last, so that numarg describes the assigned value below.
        prewalk(0, level, OP(3), &numarg);
        // An operator longer than one character, such as +=, implies numbers. x += y marks x and
        // also y, because a plain variable reports 0; x = 5 marks just x.
        int compound = OPTYPE(OP(1)) == STRING && strlen(OPSTR(OP(1))) > 1;
        if (numarg || compound) {
            numericize(OP(2));
            if (!numarg)
                numericize(OP(3));
        }
        numeric = numarg;
        break;
    }
    case ADD:
    case SUBTRACT:
    case MULT:
    case DIV:
    case MOD:
    case POW:
        // The 1 passed here is what gets a and b marked in a + b once the walk reaches their VAR
        // nodes.
        prewalk(1, level, OP(1), &numarg);
        prewalk(1, level, OP(2), &numarg);
        numeric = 1;
        break;
    case POSTINCR:
    case POSTDECR:
    case PREINCR:
    case PREDECR:
    case UMINUS:
    case UPLUS:
        prewalk(1, level, OP(1), &numarg);
        numeric = 1;
        break;
    case VAR:
    case DELETE:
    case DEFINED:
    case STAR:
        // numeric stays 0 even for a marked variable, so x = 5 followed by y = x marks x but not
        // y.
        prewalk(0, level, OP(1), &numarg);
        if (len == 2)
            prewalk(0, level, OP(2), &numarg);
        else if (numit)
            numericize(node);
        break;
    case FLD:
    case VFLD:
    case STR:
    case REGEX:
    case SPRINTF:
    case CLOSE:
        if (len >= 1)
            prewalk(0, level, OP(1), &numarg);
        break;
    case NUM:
        prewalk(0, level, OP(1), &numarg);
        numeric = 1;
        break;
    case SUBSTR:
        prewalk(0, level, OP(1), &numarg);
        prewalk(1, level, OP(2), &numarg);
        if (len == 3)
            prewalk(1, level, OP(3), &numarg);
        break;
    case SPLIT:
        prewalk(0, level, OP(2), &numarg);
        if (len == 3)
            prewalk(0, level, OP(3), &numarg);
        prewalk(0, level, OP(1), &numarg);
        numeric = 1;
        break;
    case INDEX:
    case MATCH:
        prewalk(0, level, OP(1), &numarg);
        prewalk(0, level, OP(2), &numarg);
        numeric = 1;
        break;
    case SUB:
    case GSUB: {
        if (len == 3)
            prewalk(0, level, OP(3), &numarg);
        /* The replacement's first operand; a replacement without operands
         * (a bare getline or length) has none to visit. */
        int repl = OP(2);
        // A STRING holds text where other nodes hold operand indexes, so it must not be descended
        // into.
        if (repl && OPTYPE(repl) != STRING && OPLEN(repl) >= 1)
            prewalk(0, level, OPER(repl, 1), &numarg);
        prewalk(0, level, OP(1), &numarg);
        numeric = 1;
        break;
    }
    case LENGTH:
    case SYSTEM:
        if (len >= 1)
            prewalk(0, level, OP(1), &numarg);
        numeric = 1;
        break;
    case LOG:
    case EXP:
    case SQRT:
    case INT:
    case ATAN2:
    case SIN:
    case COS:
    case SRAND:
        if (len >= 1)
            prewalk(1, level, OP(1), &numarg);
        numeric = 1;
        break;
    case COMMA:
        prewalk(0, level, OP(1), &numarg);
        prewalk(0, level, OP(2), &numarg);
        prewalk(0, level, OP(3), &numarg);
        break;
    case STATES:
        prewalk(0, level, OP(1), &numarg);
        prewalk(0, level, OP(2), &numarg);
        break;
    case STATE:
        if (len >= 1)
            prewalk(0, level, OP(1), &numarg);
        if (len == 2)
            prewalk(0, level, OP(2), &numarg);
        break;
    case PRINT:
    case PRINTF:
        if (len == 3) {
            prewalk(0, level, OP(3), &numarg);
            prewalk(0, level, OP(2), &numarg);
        }
        // PRINT asks for a number and PRINTF does not, so a lone plain variable under PRINT is
        // marked. A COMMA node in between drops the request.
        if (len >= 1)
            prewalk(type == PRINT, level, OP(1), &numarg);
        break;
    case EXIT:
        if (len >= 1)
            prewalk(1, level, OP(1), &numarg);
        break;
    case IF:
        prewalk(0, level, OP(1), &numarg);
        prewalk(0, level, OP(2), &numarg);
        if (len == 3)
            prewalk(0, level, OP(3), &numarg);
        break;
    case WHILE:
        prewalk(0, level, OP(1), &numarg);
        prewalk(0, level, OP(2), &numarg);
        break;
    case FOR:
        prewalk(0, level, OP(1), &numarg);
        prewalk(0, level, OP(2), &numarg);
        prewalk(0, level, OP(3), &numarg);
        prewalk(0, level, OP(4), &numarg);
        break;
    case FORIN:
        prewalk(0, level, OP(2), &numarg);
        prewalk(0, level, OP(1), &numarg);
        break;
    case BLOCK:
        if (len == 2)
            prewalk(0, level, OP(2), &numarg);
        prewalk(0, level + 1, OP(1), &numarg);
        break;
    case RETURN:
        if (len >= 1) {
            prewalk(0, level, OP(1), &numarg);
            // One numeric return is enough: a later non-numeric one does not clear the flag.
            if (numarg)
                subretnum = 1;
        }
        break;
    case USERFUN: {
        const char *name = OPSTR(OP(1));
        // Done before the arguments are walked, so the walk already sees by-reference ones as
        // STAR.
        fixrargs(name, OP(2), 0);
        char *key = S_key(name, "(");
        numeric = (int)str_gnum(hfetch(symtab, key));
        safefree(key);
        prewalk(0, level, OP(2), &numarg);
        break;
    }
    case USERDEF: {
        // The flag is global and set by RETURN nodes deep in the body, so it must be cleared
        // before each function is walked.
        subretnum = 0;
        const char *name = OPSTR(OP(1));
        prewalk(0, level, OP(2), &numarg);
        prewalk(0, level, OP(4), &numarg);
        prewalk(0, level + 1, OP(5), &numarg);
        char *key = S_key(name, "(");
        // numarg is the result for operand 5, the last one walked. The bracket in the key keeps a
        // function f apart from a variable f.
        hstore(symtab, key, str_make(subretnum || numarg ? "1" : ""));
        safefree(key);
        break;
    }
    case GETLINE:
    case STRING:
    case NEWLINE:
    case SNEWLINE:
    case SEMICOLON:
    case COMMENT:
    case SCOMMENT:
    case BREAK:
    case NEXT:
    case CONTINUE:
    case RAND:
        break;
    default:
        // Types without a case of their own get a plain walk over their operands; a length above 5
        // is treated as a damaged tree.
        if (len > 5)
            Myfatal("Garbage length in prewalk");
        for (int i = 1; i <= len; i++)
            prewalk(0, level, OP(i), &numarg);
        break;
    }
#undef OP
    *numericptr = numeric;
    return 1;
}

}
