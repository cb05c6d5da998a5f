/* toke_code.cpp: the code state of the tokenizer: white space and the
 * end of the source, numbers, and the operators and punctuation that need
 * no scanner of their own.
 *
 * Words, variables, quotes, patterns and brackets are not lexed here yet;
 * the parser reports a syntax error at them.
 */
#include "zarn.h"
#include "op_int.h"

#include <string.h>

ZN_START_EXTERN_C

#define PARSER ZN_parser

/* The term pattern: an operator is next, and the statement starts no
 * later than this line. */
static int S_term(int tok)
{
    PARSER->expecting = EXPECT_OPERATOR;
    const U32 line = (U32)CopLINE(ZN_curcop);
    if (line < PARSER->statement_line)
        PARSER->statement_line = line;
    return tok;
}

static int S_oper(int tok)
{
    PARSER->expecting = EXPECT_TERM;
    return tok;
}

/* An operator token with an op type; assignable ones take a "=" after. */
static int S_op_with(int tok, I32 optype, bool assignable)
{
    PARSER->lookahead_value.ival = optype;
    PARSER->expecting = EXPECT_TERM;
    return assignable ? Zarn_ao(tok) : tok;
}

static bool S_word_char(char c)
{
    return isALNUM(c);
}

static void S_clear_op_positions(void)
{
    PARSER->last_unop_pos = PARSER->last_listop_pos = NULL;
}

/* Reads the next chunk of source for the code state. Returns NULL when
 * the source has ended (";" is then the token), else where lexing goes on.
 * Lines of a POD block are skipped here. */
static char *S_read_on(U32 flags)
{
    for (;;) {
        PARSER->bufptr = PARSER->buffer_end;
        CopLINE_inc(ZN_curcop);
        const bool got = Zarn_lex_next_chunk(flags);
        CopLINE_dec(ZN_curcop);
        if (!got)
            return NULL;
        flags = 0;
        char *s = PARSER->bufptr;
        if (ZN_doextract && !strncmp(s, "=cut", 4) && !isALPHA(s[4])) {
            SV *const lb = PARSER->line_buffer;
            SvCUR_set(lb, 0);
            *SvPVX(lb) = '\0';
            s = SvPVX(lb);
            PARSER->line_begin = PARSER->bufptr = PARSER->prev_bufptr =
                PARSER->prev_prev_bufptr = PARSER->buffer_end = s;
            S_clear_op_positions();
            ZN_doextract = FALSE;
        }
        if (PARSER->source_handle)
            Zarn_lex_incline(s);
        if (ZN_doextract)
            continue;
        PARSER->line_begin = PARSER->bufptr = PARSER->prev_bufptr =
            PARSER->prev_prev_bufptr = s;
        PARSER->buffer_end = SvPVX(PARSER->line_buffer) + SvCUR(PARSER->line_buffer);
        S_clear_op_positions();
        return s;
    }
}

int Zarn_yylex_code(void)
{
    char *s;
    bool term_expected;
    s = PARSER->bufptr;
    PARSER->prev_prev_bufptr = PARSER->prev_bufptr;
    PARSER->prev_bufptr = s;
    /* bufptr stays where this call began until the token is known, so
     * that diagnostics can show the text in between */
retry:
    switch (*s) {
    case ' ': case '\t': case '\r': case '\f':
        s++;
        goto retry;
    case '\0':
        if (!PARSER->source_handle) {
            S_clear_op_positions();
            if (PARSER->bracket_depth)
                Zarn_yyerror(PARSER->format_bracket_level ? "Format not terminated"
                                                          : "Missing right curly or square bracket");
            PARSER->bufptr = s;
            return 0;
        }
        if (s < PARSER->buffer_end) {   /* a stray NUL in the text */
            s++;
            goto retry;
        }
        S_clear_op_positions();
        s = S_read_on(0);
        if (!s)
            return ';';
        goto retry;
    case '\004': case '\032':         /* control-D, control-Z: the end */
        s = S_read_on(LEXf_FAKE_EOF);
        if (!s)
            return ';';
        goto retry;
    case '\n': case '#':
        if (PARSER->lex_state == LEXSTATE_CODE && !(ZN_in_eval && !PARSER->source_handle)) {
            /* the rest of a file's line is not needed */
            *s = '\0';
            PARSER->buffer_end = s;
            goto retry;
        }
        {
            if (*s == '#' && s == PARSER->line_begin && ZN_in_eval && !PARSER->source_handle) {
                CopLINE_dec(ZN_curcop);
                Zarn_lex_incline(s);
            }
            while (s < PARSER->buffer_end && *s != '\n')
                s++;
            if (s < PARSER->buffer_end)
                s++;
            else if (s > PARSER->buffer_end)
                Zarn_croak("panic: input overflow");
            Zarn_lex_incline(s);
            PARSER->line_begin = s;
        }
        goto retry;
    default:
        break;
    }
    term_expected = PARSER->expecting != EXPECT_OPERATOR;

    switch (*s) {
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
    number: {
        s = Zarn_scan_num(s, &PARSER->lookahead_value);
        if (!term_expected)
            Zarn_no_op("Number", s);
        PARSER->bufptr = s;
        return S_term(TK_TERM);
    }
    case ';':
        PARSER->bufptr = s + 1;
        return S_oper(';');
    case ',':
        PARSER->bufptr = s + 1;
        return S_oper(',');
    case '!':
        if (s[1] == '=') {
            if (s[2] == '~' && ckWARN(WARN_SYNTAX)) {
                const char *t = s + 3;
                while (t < PARSER->buffer_end && isSPACE(*t))
                    t++;
                if (*t == '/' || *t == '?'
                    || ((*t == 'm' || *t == 's' || *t == 'y') && !S_word_char(t[1]))
                    || (t[0] == 't' && t[1] == 'r' && !S_word_char(t[2])))
                    Zarn_warner(packWARN(WARN_SYNTAX), "!=~ should be !~");
            }
            PARSER->bufptr = s + 2;
            return S_op_with(TK_EQUALITY, OP_NE, false);
        }
        if (s[1] == '~') {
            PARSER->bufptr = s + 2;
            return S_op_with(TK_MATCH_BIND, OP_NOT, false);
        }
        PARSER->bufptr = s + 1;
        return S_oper('!');
    case '%':
        if (term_expected)
            break;
        PARSER->bufptr = s + 1;
        return S_op_with(TK_MULTIPLICATIVE, OP_MODULO, true);
    case '&':
        if (s[1] == '&') {
            PARSER->bufptr = s + 2;
            PARSER->expecting = EXPECT_TERM;
            return Zarn_ao(TK_LOGICAL_AND);
        }
        if (term_expected)
            break;
        PARSER->bufptr = s + 1;
        return S_op_with(TK_BIT_AND, OP_BIT_AND, true);
    case '*':
        if (term_expected)
            break;
        if (s[1] == '*') {
            PARSER->bufptr = s + 2;
            return S_op_with(TK_POWER, OP_POW, true);
        }
        PARSER->bufptr = s + 1;
        return S_op_with(TK_MULTIPLICATIVE, OP_MULTIPLY, true);
    case '+':
    case '-':
        if (s[1] == s[0]) {
            PARSER->bufptr = s + 2;
            if (!term_expected)
                return S_term(*s == '+' ? TK_POST_INCREMENT : TK_POST_DECREMENT);
            return S_oper(*s == '+' ? TK_PRE_INCREMENT : TK_PRE_DECREMENT);
        }
        if (*s == '-' && s[1] == '>')
            break;              /* method calls and dereferences come later */
        if (*s == '-' && term_expected && isALPHA(s[1]) && !S_word_char(s[2]))
            break;              /* file tests come later */
        PARSER->bufptr = s + 1;
        if (!term_expected)
            return S_op_with(TK_ADDITIVE, *s == '+' ? OP_ADD : OP_SUBTRACT, true);
        return S_oper(*s);
    case '.':
        if (s[1] == '.' && s[2] == '.' && PARSER->expecting == EXPECT_STATEMENT) {
            PARSER->bufptr = s + 3;
            return S_oper(TK_ELLIPSIS_STMT);
        }
        if (!term_expected || !isDIGIT(s[1])) {
            if (s[1] == '.') {
                const bool three = s[2] == '.';
                PARSER->bufptr = s + (three ? 3 : 2);
                PARSER->lookahead_value.ival = three ? OPf_SPECIAL : 0;
                return S_oper(TK_RANGE_OP);
            }
            PARSER->bufptr = s + 1;
            return S_op_with(TK_ADDITIVE, OP_CONCAT, true);
        }
        goto number;
    case '/':
        if (s[1] == '/' && (PARSER->expecting == EXPECT_TERM_OR_DOR
                            || PARSER->expecting == EXPECT_OPERATOR)) {
            PARSER->bufptr = s + 2;
            PARSER->expecting = EXPECT_TERM;
            return Zarn_ao(TK_DEFINED_OR);
        }
        if (term_expected)
            break;              /* patterns come later */
        PARSER->bufptr = s + 1;
        return S_op_with(TK_MULTIPLICATIVE, OP_DIVIDE, true);
    case '<':
        if (term_expected)
            break;              /* readline and here-documents come later */
        if (s[1] == '<') {
            PARSER->bufptr = s + 2;
            return S_op_with(TK_SHIFT, OP_LEFT_SHIFT, true);
        }
        if (s[1] == '=') {
            if (s[2] == '>') {
                PARSER->bufptr = s + 3;
                return S_op_with(TK_EQUALITY, OP_NCMP, false);
            }
            PARSER->bufptr = s + 2;
            return S_op_with(TK_RELATIONAL, OP_LE, false);
        }
        PARSER->bufptr = s + 1;
        return S_op_with(TK_RELATIONAL, OP_LT, false);
    case '>':
        if (s[1] == '>') {
            PARSER->bufptr = s + 2;
            return S_op_with(TK_SHIFT, OP_RIGHT_SHIFT, true);
        }
        if (s[1] == '=') {
            PARSER->bufptr = s + 2;
            return S_op_with(TK_RELATIONAL, OP_GE, false);
        }
        PARSER->bufptr = s + 1;
        return S_op_with(TK_RELATIONAL, OP_GT, false);
    case '=':
        if (s[1] == '=') {
            PARSER->bufptr = s + 2;
            return S_op_with(TK_EQUALITY, OP_EQ, false);
        }
        if (s[1] == '>') {
            PARSER->bufptr = s + 2;
            return S_oper(',');
        }
        if (s[1] == '~') {
            PARSER->bufptr = s + 2;
            return S_op_with(TK_MATCH_BIND, OP_MATCH, false);
        }
        if (s[1] && isSPACE(s[2]) && strchr("+-*/%.^&|<", s[1]) && ckWARN(WARN_SYNTAX))
            Zarn_warner(packWARN(WARN_SYNTAX), "Reversed %c= operator", (int)s[1]);
        if (PARSER->expecting == EXPECT_STATEMENT && isALPHA(s[1])
            && (s == PARSER->line_begin || s[-1] == '\n')) {
            /* POD: a file skips whole lines up to "=cut"; an eval's text
             * is searched for it */
            if (!ZN_in_eval || PARSER->source_handle) {
                ZN_doextract = TRUE;
                s = PARSER->buffer_end;
                goto retry;
            }
            char *t = s + 1;
            s = PARSER->buffer_end;
            for (;;) {
                char *nl = (char *)memchr(t, '\n', (size_t)(PARSER->buffer_end - t));
                if (!nl)
                    break;
                t = nl + 1;
                Zarn_lex_incline(t);
                if (!strncmp(t, "=cut", 4)) {
                    nl = (char *)memchr(t, '\n', (size_t)(PARSER->buffer_end - t));
                    s = nl ? nl + 1 : PARSER->buffer_end;
                    Zarn_lex_incline(s);
                    break;
                }
            }
            PARSER->line_begin = s;
            goto retry;
        }
        PARSER->bufptr = s + 1;
        PARSER->lookahead_value.ival = 0;
        return S_oper(TK_ASSIGN);
    case '?':
        if (term_expected)
            break;
        PARSER->bufptr = s + 1;
        return S_oper('?');
    case '\\':
        if (!term_expected)
            Zarn_no_op("Backslash", s + 1);
        PARSER->bufptr = s + 1;
        return S_oper(TK_REF_GEN);
    case '^':
        PARSER->bufptr = s + 1;
        return S_op_with(TK_BIT_OR, OP_BIT_XOR, true);
    case '|':
        if (s[1] == '|') {
            PARSER->bufptr = s + 2;
            PARSER->expecting = EXPECT_TERM;
            return Zarn_ao(TK_LOGICAL_OR);
        }
        PARSER->bufptr = s + 1;
        return S_op_with(TK_BIT_OR, OP_BIT_OR, true);
    case '~':
        if (s[1] == '~' && (PARSER->expecting == EXPECT_OPERATOR
                            || PARSER->expecting == EXPECT_TERM_OR_DOR)) {
            PARSER->bufptr = s + 2;
            return S_op_with(TK_EQUALITY, OP_SMARTMATCH, false);
        }
        PARSER->bufptr = s + 1;
        return S_oper('~');
    case 'x':
        if (!term_expected && isDIGIT(s[1])) {
            PARSER->bufptr = s + 1;
            return S_op_with(TK_MULTIPLICATIVE, OP_REPEAT, true);
        }
        break;
    case '(':
        PARSER->bufptr = s + 1;
        return S_oper('(');
    case ')':
        PARSER->bufptr = s + 1;
        return S_term(')');
    default:
        break;
    }
    /* Not lexed yet: a character the grammar knows stands for itself,
     * anything else is a token no rule accepts, so the parser reports a
     * syntax error either way (never end of input). */
    PARSER->bufptr = s + 1;
    if (*s && strchr("$%&*+-:?@[]{}~", *s))
        return (U8)*s;
    return TK_RESERVED_START;
}

ZN_END_EXTERN_C
