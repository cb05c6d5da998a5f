/* toke_error.cpp: syntax-error reporting and the unit's error count.
 *
 * Kept in a file of its own: programs that queue errors their own way
 * (the op builder's tests) link without it.
 */
#include "zarn.h"
#include "op_int.h"
#include <ctype.h>

// Turns a parser message into a full diagnostic, with file, line and a hint of the place, and
// passes it on as a queued error or, under EVAL_WARNONLY, as a warning. The place comes from the
// tokenizer's state in ZN_parser, by preference as a piece of the source just read. Once the
// unit's count has reached ten, a report also ends the compilation by a croak.
ZN_START_EXTERN_C

U32 Zarn_parser_error_count(void)
{
    return ZN_parser ? ZN_parser->syntax_error_count : 0;
}

int Zarn_yyerror(const char *msg)
{
    parser_state *p = ZN_parser;
    const char *context = NULL;
    int contlen = -1;
    const char *where = NULL;
    char tmpbuf[64];
    // With no parser there is no position to quote, so the bare message is queued.
    if (!p) {
        Zarn_qerror(Zarn_mess("%s", msg));
        return 0;
    }
    const I32 t = p->lookahead_token;
    if (t == 0 || (t == ';' && !p->source_handle))
        where = "at EOF";
    else if (p->prev_prev_bufptr && p->bufptr > p->prev_prev_bufptr
             && p->bufptr - p->prev_prev_bufptr < 200 && p->prev_prev_bufptr != p->prev_bufptr
             && p->prev_bufptr != p->bufptr) {
        context = p->prev_prev_bufptr;
        // Leading blanks are dropped; contlen then counts up to bufptr, because the quoted piece
        // ends in the middle of a buffer.
        while (context < p->bufptr && isSPACE(*context))
            context++;
        contlen = (int)(p->bufptr - context);
    } else if (p->prev_bufptr && p->bufptr > p->prev_bufptr
               && p->bufptr - p->prev_bufptr < 200) {
        context = p->prev_bufptr;
        while (context < p->bufptr && isSPACE(*context))
            context++;
        contlen = (int)(p->bufptr - context);
    } else if (t > 255)
        where = "next token ???";
    else if (t == YY_NO_LOOKAHEAD) {
        if (p->lex_state == LEXSTATE_CODE
            || (p->lex_state == LEXSTATE_FORCED && p->deferred_lex_state == LEXSTATE_CODE))
            where = "at end of line";
        else if (p->pattern_op)
            where = "within pattern";
        else
            where = "within string";
    } else {
        U8 c = (U8)t;
        ZARN_NEED_LOCALE();
        // A control byte is shown in caret form: 1 ^ 64 is 65, so byte 1 reads ^A. Other
        // unprintable bytes come out in octal.
        if (c < 32)
            snprintf(tmpbuf, sizeof tmpbuf, "next char ^%c", c ^ 64);
        else if (isprint(c))
            snprintf(tmpbuf, sizeof tmpbuf, "next char %c", c);
        else
            snprintf(tmpbuf, sizeof tmpbuf, "next char \\%03o", c);
        where = tmpbuf;
    }
    const char *file = CopFILE(ZN_curcop);
    if (!file)
        file = "-";
    /* freed by the scope: a warning made fatal dies with it */
    ENTER;
    SV *msv = Zarn_newSVpvf("%s at %s line %ld, ", msg, file, (long)CopLINE(ZN_curcop));
    SAVEFREESV(msv);
    if (context)
        Zarn_sv_catpvf(msv, "near \"%.*s\"\n", contlen, context);
    else
        Zarn_sv_catpvf(msv, "%s\n", where);
    if (p->string_first_line < p->string_last_line
        && (U32)(CopLINE(ZN_curcop) - (U32)p->string_last_line) <= 1) {
        Zarn_sv_catpvf(msv, "  (Might be a runaway multi-line %c%c string starting on line %ld)\n",
                       (int)p->string_open_delim, (int)p->string_close_delim,
                       (long)p->string_first_line);
        // Cleared so that later errors do not blame the same string again.
        p->string_last_line = 0;
    }
    if (ZN_in_eval & EVAL_WARNONLY)
        Zarn_ck_warner_d(packWARN(WARN_SYNTAX), "%-p", msv);
    else
        Zarn_qerror(msv);  /* takes a copy */
    LEAVE;
    if (p->syntax_error_count >= 10) {
        SV *errsv = ZN_errgv ? GvSV(ZN_errgv) : NULL;
        if (ZN_in_eval && errsv && SvPOK(errsv) && SvCUR(errsv))
            Zarn_croak("%-p%s has too many errors.\n", errsv, file);
        Zarn_croak("%s has too many errors.\n", file);
    }
    p->declarator = 0;
    p->declared_class = NULL;
    return 0;
}

ZN_END_EXTERN_C
