/* toke.cpp: the parser and lexer record of a compilation unit, the source
 * buffer and line reading, source filters (with the UTF-16 decoder),
 * forced tokens and the small token helpers, the word and identifier
 * scanners, and syntax-error reporting.
 *
 * Croaks are siglongjmp: nothing here holds an object with a destructor.
 */
#include "zarn.h"
#include "op_int.h"
#include "toke_int.h"
#include <ctype.h>

// Keeps the lexer's state for a compilation and supplies it with source text. Zarn_lex_start
// pushes a parser record whose line_buffer holds the current text, and Zarn_parser_free pops it
// and puts back the outer statement. Scanners move bufptr through that buffer; when it runs out,
// Zarn_lex_next_chunk reads on through the source filters. A read may move the storage, so saved
// positions are rebuilt from offsets and callers must use the pointers they get back. Tokens made
// ahead of time wait in the forced queue, which Zarn_yylex empties before it scans more text.
ZN_START_EXTERN_C

parser_state *ZN_parser = NULL;
// When set, Zarn_yylex calls this in place of Zarn_yylex_code. Pending identifiers, forced tokens
// and string states are handled before it is consulted.
zarn_token_source_t ZN_token_source = NULL;


#define PARSER ZN_parser
#define CURLINE (CopLINE(ZN_curcop))

/* ------------------------------------------------------------------ */
/* life cycle                                                          */

void Zarn_lex_start(SV *line, ZarnIO *rsfp, bool new_filter)
{
    parser_state *parser;
    /* the running action, if any, waits for this parse: its log is
     * resumed when this record goes, also when a die unwinds it */
    const bool paused = Zarn_op_log_pause(ZN_parser);
    Newxz(parser, 1, parser_state);
    parser->enclosing_parser = ZN_parser;
    parser->resumes_enclosing_log = paused;
    ZN_parser = parser;

    Newxz(parser->parse_stack, ZN_PARSE_STACK_INIT, yy_stack_frame);
    parser->parse_top = parser->parse_stack;
    parser->parse_stack_size = ZN_PARSE_STACK_INIT;
    parser->parse_stack[0].automaton_state = 0;
    parser->error_shifts_left = 0;
    parser->lookahead_token = YY_NO_LOOKAHEAD;

    // Puts the record on the save stack, so that unwinding the scope frees it, whether the parse
    // ends normally or by a die.
    SAVEPARSER(parser);

    parser->outer_curcop = ZN_curcop;
    parser->forced_count = 0;
    // Errors of the enclosing unit go on counting in this one.
    parser->syntax_error_count =
        parser->enclosing_parser ? parser->enclosing_parser->syntax_error_count : 0;
    // The largest value means that no line is noted yet. Zarn_lop lowers it when the current line
    // is smaller, so the first line of a statement wins.
    parser->statement_line = 0xFFFFFFFFu;
    parser->lex_state = LEXSTATE_CODE;
    parser->expecting = EXPECT_STATEMENT;
    parser->deferred_lex_state = LEXSTATE_CODE;
    parser->source_handle = rsfp;

    if (new_filter || !parser->enclosing_parser)
        parser->source_filters = (AV *)Zarn_newSV_type(SVt_PVAV);
    else {
        // A shared filter list takes one more reference, because Zarn_parser_free drops one for
        // each record; without it the inner parse would free the filters of the outer one.
        parser->source_filters = parser->enclosing_parser->source_filters;
        if (parser->source_filters)
            SvREFCNT_inc_simple_void_NN(parser->source_filters);
    }

    Newxz(parser->bracket_kinds, ZN_BRACKET_KINDS_INIT, char);
    Newxz(parser->casemod_kinds, ZN_CASEMOD_KINDS_INIT, char);
    parser->casemod_kinds[0] = '\0';

    /* The source string is always copied: lexing edits the buffer in
     * place (here-documents, s///e, cut-offs), which must never reach
     * the caller's variable. */
    STRLEN len = 0;
    const char *s = line ? SvPV_const(line, len) : NULL;
    // Missing or empty source becomes "\n;", and text that does not end in a semicolon gets the
    // same tail: "print 1" becomes "print 1\n;". The newline matters when the text ends in a
    // comment, which would swallow a semicolon on its own line.
    if (!s || !len) {
        parser->line_buffer = newSVpvs("\n;");
    } else {
        parser->line_buffer = Zarn_newSVpvn(s, len);
        if (SvUTF8(line))
            SvUTF8_on(parser->line_buffer);
        if (s[len - 1] != ';')
            sv_catpvs(parser->line_buffer, "\n;");
    }
    // Taken only now, since the append above may have moved the string.
    char *buf = SvPVX(parser->line_buffer);
    parser->bufptr = parser->prev_bufptr = parser->prev_prev_bufptr =
        parser->line_begin = buf;
    parser->buffer_end = buf + SvCUR(parser->line_buffer);
    parser->last_unop_pos = parser->last_listop_pos = NULL;
}

void Zarn_yy_free_lookahead_text(parser_state *p);

void Zarn_parser_free(const struct yy_parser *cparser)
{
    parser_state *parser = (parser_state *)cparser;
    // The statement that was current before Zarn_lex_start becomes current again.
    ZN_curcop = parser->outer_curcop;
    SvREFCNT_dec(parser->line_buffer);
    if (parser->source_handle) {
        // Standard input is left open and just has its state cleared. A handle that the enclosing
        // parser is still reading also stays open; any other is closed here.
        if (parser->source_handle == Zarn_ZarnIO_stdin())
            Zarn_ZarnIO_clearerr(parser->source_handle);
        else if (!(parser->enclosing_parser
                   && parser->enclosing_parser->source_handle == parser->source_handle))
            Zarn_ZarnIO_close(parser->source_handle);
    }
    SvREFCNT_dec((SV *)parser->source_filters);
    Zarn_yy_free_lookahead_text(parser);
    /* a constant scan, or a term being lexed, that croaked part way */
    SvREFCNT_dec(parser->const_in_progress);
    if (parser->term_in_progress)
        Zarn_op_free(parser->term_in_progress);
    if (parser->sub_lookup_in_progress)
        Zarn_op_free(parser->sub_lookup_in_progress);
    /* quoted text read and not yet handed to a level (whose own saves
     * free it, and clear these, before this record goes) */
    SvREFCNT_dec(parser->quote_text);
    SvREFCNT_dec(parser->replacement_text);
    /* forced tokens not yet handed out still own their ops */
    for (I32 i = 0; i < parser->forced_count && i < ZN_FORCED_MAX; i++) {
        // The value is a union, and it holds an op only for the token types in this range. For
        // other types the same bytes may be an integer, which must not be freed as a pointer.
        I32 t = parser->forced_types[i];
        if (t >= TK_BAREWORD && t <= TK_PLUGIN_STMT && parser->forced_values[i].opval)
            Zarn_op_free(parser->forced_values[i].opval);
    }
    if (op_action_log *const l = parser->action_log) {
        // The log is ended while the record still points to it; its arrays go next, and the log
        // itself last.
        Zarn_op_log_end(parser);
        free(l->born);
        free(l->gone);
        free(l->handed);
        free(l);
        parser->action_log = NULL;
    }
    Safefree(parser->parse_stack);
    Safefree(parser->bracket_kinds);
    Safefree(parser->casemod_kinds);
    if (parser->resumes_enclosing_log)
        Zarn_op_log_resume(parser->enclosing_parser);
    // If some other record is current by now, ZN_parser is left alone.
    if (ZN_parser == parser)
        ZN_parser = parser->enclosing_parser;
    Safefree(parser);
}



void Zarn_lex_end(void)
{
    ZN_doextract = false;
}

zbool Zarn_feature_is_enabled(const char *name, STRLEN namelen)
{
    // Room for "feature_" and a name of up to 64 bytes; a longer name counts as disabled. For
    // "say" the key looked up is "feature_say". Its presence in the hash of ZN_hintgv decides,
    // whatever its value.
    char buf[8 + 64];
    HV *hinthv = ZN_hintgv ? GvHV(ZN_hintgv) : NULL;
    if (!hinthv || namelen > sizeof(buf) - 8)
        return false;
    memcpy(buf, "feature_", 8);
    memcpy(buf + 8, name, namelen);
    return Zarn_hv_common_key_len(hinthv, buf, (I32)(8 + namelen), HV_ACT_EXISTS,
                                  NULL, 0) != NULL;
}

/* outside a parse (a module loaded through the builder) the line is
 * kept here */
static I32 S_statement_line_noparser = -1;

I32 Zarn_parser_statement_line(void)
{
    // The record's unset value 0xFFFFFFFF comes back as -1 here, the same as the unset value kept
    // outside a parse.
    return ZN_parser ? (I32)ZN_parser->statement_line : S_statement_line_noparser;
}

void Zarn_parser_set_statement_line(I32 line)
{
    if (ZN_parser)
        ZN_parser->statement_line = (U32)line;
    else
        S_statement_line_noparser = line;
}

/* ------------------------------------------------------------------ */
/* the source buffer                                                   */

bool Zarn_lex_bufutf8(void)
{
    // Two ways to yes: the buffer is flagged as UTF-8 and hint bit 0x8 of the current statement is
    // off, or bit 0x800000 of ZN_hints is on, which counts whatever the buffer's flag says.
    return (PARSER->line_buffer && SvUTF8(PARSER->line_buffer)
            && !(CopHINTS_get(ZN_curcop) & 0x8))
        || (ZN_hints & 0x800000);
}

/* Offsets of every buffer position, to rebuild them after the storage
 * moves; a NULL operator position stays NULL. */
typedef struct {
    STRLEN end, ptr, prev, prevprev, linebeg;
    SSize_t unop, listop;
} S_buf_offsets;

static void S_save_offsets(S_buf_offsets *o)
{
    char *buf = SvPVX(PARSER->line_buffer);
    o->end = PARSER->buffer_end - buf;
    o->ptr = PARSER->bufptr - buf;
    o->prev = PARSER->prev_bufptr - buf;
    o->prevprev = PARSER->prev_prev_bufptr - buf;
    o->linebeg = PARSER->line_begin - buf;
    // -1 stands for NULL, because 0 is a real offset: an operator may begin the buffer.
    o->unop = PARSER->last_unop_pos ? PARSER->last_unop_pos - buf : -1;
    o->listop = PARSER->last_listop_pos ? PARSER->last_listop_pos - buf : -1;
}

static void S_restore_offsets(const S_buf_offsets *o)
{
    char *buf = SvPVX(PARSER->line_buffer);
    PARSER->buffer_end = buf + o->end;
    PARSER->bufptr = buf + o->ptr;
    PARSER->prev_bufptr = buf + o->prev;
    PARSER->prev_prev_bufptr = buf + o->prevprev;
    PARSER->line_begin = buf + o->linebeg;
    PARSER->last_unop_pos = o->unop >= 0 ? buf + o->unop : NULL;
    PARSER->last_listop_pos = o->listop >= 0 ? buf + o->listop : NULL;
}

// Makes room for len bytes, the final null included. The parser's own positions are rebuilt if the
// storage moves; any other pointer into the buffer must be taken again by the caller.
char *Zarn_lex_grow_linestr(STRLEN len)
{
    SV *linestr = PARSER->line_buffer;
    if (len <= SvLEN(linestr))
        return SvPVX(linestr);
    S_buf_offsets o;
    S_save_offsets(&o);
    char *buf = Zarn_sv_grow(linestr, len);
    S_restore_offsets(&o);
    return buf;
}

static void S_lex_internal_error(const char *name)
{
    Zarn_croak("Lexing code internal error (%s)", name);
}

/* Insert len bytes at bufptr; only the length and buffer_end move. */
static void S_insert_at_bufptr(const char *pv, STRLEN len,
                               void (*conv)(const char *, STRLEN, char *), STRLEN outlen)
{
    STRLEN cur = SvCUR(PARSER->line_buffer);
    Zarn_lex_grow_linestr(cur + outlen + 1);
    // Read after the growth, which may have moved it. bufptr itself stays where it is, so the
    // inserted text is what gets lexed next: with bufptr at the "b" of "ab", inserting "XY" gives
    // "aXYb" with bufptr on the "X".
    char *p = PARSER->bufptr;
    // The extra byte carries the final null along.
    Move(p, p + outlen, PARSER->buffer_end - p + 1, char);
    // The gap is exactly outlen bytes wide, so the converter must write just that many; the
    // callers count the characters that change size beforehand.
    if (conv)
        conv(pv, len, p);
    else
        Copy(pv, p, len, char);
    SvCUR_set(PARSER->line_buffer, cur + outlen);
    PARSER->buffer_end += outlen;
}

// A byte from 0x80 up becomes two: 0xE9 gives 0xC3 0xA9. The output is therefore longer than the
// input by the number of such bytes.
static void S_latin1_to_utf8(const char *pv, STRLEN len, char *d)
{
    for (STRLEN i = 0; i < len; i++) {
        U8 c = (U8)pv[i];
        if (c < 0x80)
            *d++ = (char)c;
        else {
            *d++ = (char)(0xC0 | (c >> 6));
            *d++ = (char)(0x80 | (c & 0x3F));
        }
    }
}

// Folds each two-byte pair back into one byte: for 0xC3 0xA9 the shift and the cast to char keep
// the low eight bits, 0xE9. Other bytes are copied as they are.
static void S_utf8_to_latin1(const char *pv, STRLEN len, char *d)
{
    for (STRLEN i = 0; i < len; i++) {
        U8 c = (U8)pv[i];
        if ((c == 0xC2 || c == 0xC3) && i + 1 < len && ((U8)pv[i + 1] & 0xC0) == 0x80) {
            *d++ = (char)((c << 6) | ((U8)pv[i + 1] & 0x3F));
            i++;
        } else
            *d++ = (char)c;
    }
}

/* Decode a malformed sequence with warnings fatal, so that the decoder's
 * own message is what the program dies with. */
static void S_die_malformed(const U8 *s, STRLEN len)
{
    ENTER;
    SAVESPTR(ZN_warnhook);
    ZN_warnhook = &ZN_sv_placeholder;
    STRLEN retlen;
    (void)Zarn_utf8n_to_uvuni(s, len, &retlen, 0);
    LEAVE;
    // Reached only if the decoder comes back without having died.
    Zarn_croak("Malformed UTF-8 character (fatal)");
}

// Inserts text at bufptr in the encoding of the buffer. Where the two encodings differ, the text
// is measured first and converted on its way in; where they agree, or the text is plain ASCII, the
// bytes are copied by the last call.
void Zarn_lex_stuff_pvn(const char *pv, STRLEN len, U32 flags)
{
    if (flags & ~LEXf_STUFF_UTF8)
        S_lex_internal_error("lex_stuff_pvn");
    if (Zarn_lex_bufutf8()) {
        if (!(flags & LEXf_STUFF_UTF8)) {
            STRLEN high = 0;
            for (STRLEN i = 0; i < len; i++)
                if ((U8)pv[i] >= 0x80)
                    high++;
            if (high) {
                S_insert_at_bufptr(pv, len, S_latin1_to_utf8, len + high);
                return;
            }
        }
    } else if (flags & LEXf_STUFF_UTF8) {
        // Leads 0xC2 and 0xC3 cover the characters up to 0xFF, and each such pair shrinks by one
        // byte. Leads from 0xC4 up have no Latin-1 form. The whole text is checked before anything
        // is inserted, so a croak leaves the buffer as it was.
        STRLEN pairs = 0;
        for (STRLEN i = 0; i < len; i++) {
            U8 c = (U8)pv[i];
            if (c >= 0xC4)
                Zarn_croak("Lexing code attempted to stuff non-Latin-1 character into Latin-1 input");
            if ((c == 0xC2 || c == 0xC3) && i + 1 < len && ((U8)pv[i + 1] & 0xC0) == 0x80) {
                pairs++;
                i++;
            } else if (c >= 0x80)
                S_die_malformed((const U8 *)pv + i, len - i);
        }
        if (pairs) {
            S_insert_at_bufptr(pv, len, S_utf8_to_latin1, len - pairs);
            return;
        }
    }
    S_insert_at_bufptr(pv, len, NULL, len);
}

void Zarn_lex_stuff_sv(SV *sv, U32 flags)
{
    // The encoding comes from the scalar's own flag, so the caller has no flag to give.
    if (flags)
        S_lex_internal_error("lex_stuff_sv");
    STRLEN len;
    const char *pv = SvPV_const(sv, len);
    Zarn_lex_stuff_pvn(pv, len, SvUTF8(sv) ? LEXf_STUFF_UTF8 : 0);
}

// Deletes the text between bufptr and ptr. bufptr stays in place and newlines in the deleted text
// are not counted, unlike in Zarn_lex_read_to.
void Zarn_lex_unstuff(char *ptr)
{
    char *bufptr = PARSER->bufptr;
    if (ptr < bufptr || ptr > PARSER->buffer_end)
        S_lex_internal_error("lex_unstuff");
    if (ptr == bufptr)
        return;
    STRLEN d = ptr - bufptr;
    Move(ptr, bufptr, PARSER->buffer_end - ptr + 1, char);
    SvCUR_set(PARSER->line_buffer, SvCUR(PARSER->line_buffer) - d);
    PARSER->buffer_end -= d;
}

// Consumes text up to ptr and counts the newlines passed. ptr must lie between bufptr and
// buffer_end; going backwards would leave the line number too high.
void Zarn_lex_read_to(char *ptr)
{
    char *s = PARSER->bufptr;
    if (ptr < s || ptr > PARSER->buffer_end)
        S_lex_internal_error("lex_read_to");
    for (; s != ptr; s++)
        if (*s == '\n') {
            CopLINE_inc(ZN_curcop);
            PARSER->line_begin = s + 1;
        }
    PARSER->bufptr = ptr;
}

// Drops consumed text from the front of the buffer, up to ptr, which may not lie beyond bufptr.
// With "ab;cd" and both at offset 3, the buffer becomes "cd" and bufptr moves to offset 0.
void Zarn_lex_discard_to(char *ptr)
{
    char *buf = SvPVX(PARSER->line_buffer);
    if (ptr < buf || ptr > PARSER->bufptr)
        S_lex_internal_error("lex_discard_to");
    if (ptr == buf)
        return;
    // Positions in the part to be dropped are first raised to ptr, and operator positions there
    // become NULL. Otherwise the subtraction below would leave them pointing before the buffer.
    if (PARSER->prev_bufptr < ptr) PARSER->prev_bufptr = ptr;
    if (PARSER->prev_prev_bufptr < ptr) PARSER->prev_prev_bufptr = ptr;
    if (PARSER->line_begin < ptr) PARSER->line_begin = ptr;
    if (PARSER->last_unop_pos && PARSER->last_unop_pos < ptr) PARSER->last_unop_pos = NULL;
    if (PARSER->last_listop_pos && PARSER->last_listop_pos < ptr) PARSER->last_listop_pos = NULL;
    STRLEN d = ptr - buf;
    Move(ptr, buf, PARSER->buffer_end - ptr + 1, char);
    SvCUR_set(PARSER->line_buffer, SvCUR(PARSER->line_buffer) - d);
    PARSER->buffer_end -= d;
    PARSER->bufptr -= d;
    PARSER->prev_bufptr -= d;
    PARSER->prev_prev_bufptr -= d;
    PARSER->line_begin -= d;
    if (PARSER->last_unop_pos) PARSER->last_unop_pos -= d;
    if (PARSER->last_listop_pos) PARSER->last_listop_pos -= d;
}

static void S_update_debugger_info(SV *orig_sv, const char *buf, STRLEN len)
{
    GV *gv = CopFILEGV(ZN_curcop);
    AV *av = gv ? GvAV(gv) : NULL;
    // Lines are recorded only for a file whose glob already has an array.
    if (!av)
        return;
    SV *sv = Zarn_newSV_type(SVt_PVMG);
    if (orig_sv)
        Zarn_sv_setsv_flags(sv, orig_sv, 0);
    else
        Zarn_sv_setpvn(sv, buf, len);
    // The scalar holds the line's text and the integer 0 at the same time, so the flags are added
    // without touching the string.
    SvIV_set(sv, 0);
    SvIOK_on(sv);
    SvIOKp_on(sv);
    Zarn_av_store(av, (I32)CopLINE(ZN_curcop), sv);
}


void Zarn_lex_update_debugger_info(SV *orig_sv, const char *buf, STRLEN len)
{
    S_update_debugger_info(orig_sv, buf, len);
}

bool Zarn_lex_next_chunk(U32 flags)
{
    if (flags & ~(LEXf_KEEP_TEXT | LEXf_FAKE_EOF))
        S_lex_internal_error("lex_next_chunk");
    SV *linestr = PARSER->line_buffer;
    S_buf_offsets o;
    STRLEN old_end;
    // All text is used and need not be kept, so the buffer starts again at offset 0. An operator
    // position survives only if it stood at the very end, which is now the start; that is tested
    // before buffer_end moves.
    if (!(flags & LEXf_KEEP_TEXT) && PARSER->bufptr == PARSER->buffer_end) {
        char *buf = SvPVX(linestr);
        bool unop_end = PARSER->last_unop_pos == PARSER->buffer_end;
        bool listop_end = PARSER->last_listop_pos == PARSER->buffer_end;
        SvCUR_set(linestr, 0);
        buf[0] = '\0';
        PARSER->buffer_end = PARSER->bufptr = PARSER->prev_bufptr =
            PARSER->prev_prev_bufptr = PARSER->line_begin = buf;
        PARSER->last_unop_pos = unop_end ? buf : NULL;
        PARSER->last_listop_pos = listop_end ? buf : NULL;
    }
    // Saved after the possible emptying and before the read, which may move the storage. old_end
    // is where the new text will begin.
    S_save_offsets(&o);
    old_end = o.end;

    bool got_some;
    if (flags & LEXf_FAKE_EOF)
        goto eof;
    // This is also what ends the input: the end-of-file path below sets the handle to NULL, so the
    // call after it stops here and the tail is added once.
    if (!PARSER->source_handle)
        return false;
    if (Zarn_filter_gets(linestr, old_end)) {
        // Restoring puts buffer_end back to the old end, so it is then moved on to take in the new
        // text.
        S_restore_offsets(&o);
        PARSER->buffer_end = SvPVX(linestr) + SvCUR(linestr);
        if ((ZN_zarndb & 0x402) && ZN_curstash != ZN_debstash)
            S_update_debugger_info(NULL, SvPVX(linestr) + old_end, SvCUR(linestr) - old_end);
        return true;
    }
eof:
    // The positions are restored here too, because setting the string may have given it new
    // storage.
    if (!SvPOK(linestr)) {
        Zarn_sv_setpvn(linestr, "", 0);
        S_restore_offsets(&o);
    }
    if (PARSER->source_handle) {
        if (PARSER->source_handle == Zarn_ZarnIO_stdin())
            Zarn_ZarnIO_clearerr(PARSER->source_handle);
        else
            Zarn_ZarnIO_close(PARSER->source_handle);
    }
    PARSER->source_handle = NULL;
    ZN_doextract = false;
    {
        const char *tail;
        // The tail closes the loop block of -p or -n, and clearing the flags keeps it from being
        // added again. -p is tested first because its tail prints as well. In the other cases a
        // lone ";" ends a last statement written without one.
        if (!ZN_in_eval && ZN_minus_p) {
            tail = ";}continue{print or die qq(-p destination: $!\\n);}";
            ZN_minus_p = ZN_minus_n = false;
        } else if (!ZN_in_eval && ZN_minus_n) {
            tail = ";}";
            ZN_minus_n = false;
        } else
            tail = ";";
        Zarn_sv_catpvn_flags(linestr, tail, strlen(tail), 0);
    }
    S_restore_offsets(&o);
    PARSER->buffer_end = SvPVX(linestr) + SvCUR(linestr);
    got_some = true;
    return got_some;
}

// Returns the next character without consuming it, reading more source if the buffer is used up,
// or -1 at the end of input. Outside UTF-8 mode a character is one byte.
I32 Zarn_lex_peek_unichar(U32 flags)
{
    if (flags & ~LEXf_KEEP_TEXT)
        S_lex_internal_error("lex_peek_unichar");
    char *s = PARSER->bufptr;
    if (s == PARSER->buffer_end) {
        if (!Zarn_lex_next_chunk(flags))
            return -1;
        s = PARSER->bufptr;
        if (s == PARSER->buffer_end)
            return -1;
    }
    if (!Zarn_lex_bufutf8())
        return (U8)*s;
    U8 head = (U8)*s;
    if (head < 0x80)
        return head;
    // A chunk may end in the middle of a character. More is read with LEXf_KEEP_TEXT, which keeps
    // the first bytes in place, until the length given by the lead byte is there or the input
    // ends.
    if ((head & 0xC0) == 0xC0) {
        STRLEN need = UTF8SKIP(s);
        while ((STRLEN)(PARSER->buffer_end - PARSER->bufptr) < need) {
            if (!Zarn_lex_next_chunk(flags | LEXf_KEEP_TEXT))
                break;
        }
        s = PARSER->bufptr;
        STRLEN avail = PARSER->buffer_end - s, retlen;
        UV u = Zarn_utf8n_to_uvuni((const U8 *)s, avail, &retlen, 0x200);
        // The sequence is decoded a second time just to obtain the decoder's message.
        if (retlen == (STRLEN)-1)
            S_die_malformed((const U8 *)s, avail);
        return (I32)u;
    }
    // A byte from 0x80 to 0xBF can only continue a character, not begin one.
    S_die_malformed((const U8 *)s, PARSER->buffer_end - s);
    return -1;
}

I32 Zarn_lex_read_unichar(U32 flags)
{
    if (flags & ~LEXf_KEEP_TEXT)
        S_lex_internal_error("lex_read_unichar");
    I32 c = Zarn_lex_peek_unichar(flags);
    if (c == -1)
        return c;
    // The newline is counted before bufptr passes it. A result of -1 has left above, with line and
    // position unchanged.
    if (c == '\n')
        CopLINE_inc(ZN_curcop);
    if (Zarn_lex_bufutf8())
        PARSER->bufptr += UTF8SKIP(PARSER->bufptr);
    else
        PARSER->bufptr++;
    return c;
}

static void S_incline(const char *s);

void Zarn_lex_read_space(U32 flags)
{
    if (flags & ~(LEXf_KEEP_TEXT | LEXf_NO_READ))
        S_lex_internal_error("lex_read_space");
    bool need_incline = false;
    char *s = PARSER->bufptr;
    for (;;) {
        char c = *s;
        // The comment stops at its newline, which the next round handles as a line end. A null
        // byte inside it is skipped unless it stands at buffer_end.
        if (c == '#') {
            do
                s++;
            while (!(*s == '\n' || (*s == '\0' && s == PARSER->buffer_end)));
        } else if (c == '\n') {
            s++;
            PARSER->line_begin = s;
            // The text after the newline may be a line directive, but here it has not been read
            // yet. S_incline, which also counts the line, then waits until the next chunk is in.
            if (s == PARSER->buffer_end)
                need_incline = true;
            else
                S_incline(s);
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
            s++;
        } else if (c == '\0' && s == PARSER->buffer_end) {
            if (flags & LEXf_NO_READ)
                break;
            PARSER->bufptr = s;
            // The chunk about to be read belongs to the following line, so the number is raised
            // for the read and lowered again; the lasting step is left to S_incline.
            CopLINE_inc(ZN_curcop);
            bool got = Zarn_lex_next_chunk(flags);
            CopLINE_dec(ZN_curcop);
            s = PARSER->bufptr;
            if (!got)
                break;
            // At the end of input source_handle is NULL by now, so no line is counted for the tail
            // that was added.
            if (need_incline && PARSER->source_handle) {
                S_incline(s);
                need_incline = false;
            }
        } else
            break;
    }
    PARSER->bufptr = s;
}

char *Zarn_skipspace(char *s)
{
    // Until a bracket is opened inside the format, only blanks and tabs are skipped; newlines and
    // comments are left to the caller.
    if (PARSER->format_bracket_level && PARSER->bracket_depth <= PARSER->format_bracket_level) {
        while (s < PARSER->buffer_end && (*s == ' ' || *s == '\t'))
            s++;
        return s;
    }
    // bufptr is lent to Zarn_lex_read_space and put back from its offset, since the read may move
    // the buffer. LEXf_KEEP_TEXT leaves the earlier text in place, so the offset still holds.
    // Callers must go on with the returned pointer, not the one they passed.
    STRLEN off = PARSER->bufptr - SvPVX(PARSER->line_buffer);
    PARSER->bufptr = s;
    U32 flags = LEXf_KEEP_TEXT;
    // Inside a quoted text or the lines of a format the buffer is all there is to skip, so no
    // further source is read.
    if (PARSER->sublex_op_type || PARSER->lex_state == LEXSTATE_FORMAT_LINES)
        flags |= LEXf_NO_READ;
    Zarn_lex_read_space(flags);
    s = PARSER->bufptr;
    PARSER->bufptr = SvPVX(PARSER->line_buffer) + off;
    // If the space held a newline, bufptr is brought up to the start of the line reached.
    if (PARSER->bufptr < PARSER->line_begin)
        PARSER->bufptr = PARSER->line_begin;
    return s;
}

static void S_incline(const char *s)
{
    // Each call counts one line, with or without a directive.
    CopLINE_inc(ZN_curcop);
    if (*s++ != '#')
        return;
    while (*s == ' ' || *s == '\t') s++;
    if (strncmp(s, "line", 4))
        return;
    s += 4;
    if (*s != ' ' && *s != '\t')
        return;
    while (*s == ' ' || *s == '\t') s++;
    if (!isDIGIT(*s))
        return;
    const char *n = s;
    while (isDIGIT(*s)) s++;
    if (!(*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n' || *s == '\0'))
        return;
    while (*s == ' ' || *s == '\t') s++;
    const char *e, *t;
    // t ends up just past the name and e past a closing quote. A quoted name may hold spaces,
    // while a bare one ends at the first of them.
    if (*s == '"' && (t = strchr(s + 1, '"'))) {
        s++;
        e = t + 1;
    } else {
        for (t = s; !isSPACE(*t) && *t; t++) ;
        e = t;
    }
    while (*e == ' ' || *e == '\t' || *e == '\r' || *e == '\f') e++;
    // Anything left on the line after the name makes the whole directive void, its number
    // included.
    if (*e != '\n' && *e != '\0')
        return;
    if (t > s) {
        const char *cf = CopFILE(ZN_curcop);
        STRLEN tlen = t - s;
        if (cf && strlen(cf) > 7 && strncmp(cf, "(eval ", 6) == 0) {
            /* Keep the debugger's view of an eval's source under the new
             * name: share the eval glob's line array and hash. */
            char *oldkey, *newkey;
            STRLEN cflen = strlen(cf);
            Newx(oldkey, cflen + 3, char);
            Newx(newkey, tlen + 3, char);
            oldkey[0] = newkey[0] = '_';
            oldkey[1] = newkey[1] = '<';
            memcpy(oldkey + 2, cf, cflen + 1);
            memcpy(newkey + 2, s, tlen);
            newkey[tlen + 2] = '\0';
            // Looked up without creating: an eval whose source was not kept has no glob under
            // "_<(eval N)", and there is nothing to share.
            GV *old = Zarn_gv_fetchpvn_flags(oldkey, cflen + 2, 0, SVt_PVGV);
            if (old && SvTYPE(old) == SVt_PVGV) {
                GV *ngv = Zarn_gv_fetchfile_flags(s, tlen, 0);
                // Only empty slots of the new glob are filled, each with a reference of its own,
                // so lines already kept for a file of that name stay.
                if (ngv && !GvAV(ngv) && GvAV(old))
                    GvAV(ngv) = (AV *)SvREFCNT_inc((SV *)GvAV(old));
                if (ngv && !GvHV(ngv) && GvHV(old))
                    GvHV(ngv) = (HV *)SvREFCNT_inc((SV *)GvHV(old));
            }
            Safefree(oldkey);
            Safefree(newkey);
        }
        GV *fgv = Zarn_gv_fetchfile_flags(s, tlen, 0);
        GV *oldgv = CopFILEGV(ZN_curcop);
        // The new glob gets its reference before the old one is released, so a directive that
        // names the current file again cannot free the glob in between.
        CopFILEGV_set(ZN_curcop, fgv ? (GV *)SvREFCNT_inc((SV *)fgv) : NULL);
        SvREFCNT_dec((SV *)oldgv);
    }
    CopLINE_set(ZN_curcop, atol(n) - 1);
}

/* for the code state in toke_code.cpp: count a new line and honour a
 * line directive at s */
void Zarn_lex_incline(const char *s)
{
    S_incline(s);
}

/* ------------------------------------------------------------------ */
/* source filters                                                      */

#define IOf_FAKE_DIRP 0x40
// A filter's function sits in the IoANY slot of its scalar. IOf_FAKE_DIRP marks a slot used this
// way, and Zarn_filter_read passes over entries without the mark.
#define FILTER_FUNC(sv) (*(source_filter_function *)&IoANY(sv))

SV *Zarn_filter_add(source_filter_function funcp, SV *datasv)
{
    if (!funcp || !ZN_parser)
        return NULL;
    if (!PARSER->source_filters)
        PARSER->source_filters = (AV *)Zarn_newSV_type(SVt_PVAV);
    if (!datasv)
        datasv = Zarn_newSV(0);
    if (SvTYPE(datasv) < SVt_PVIO)
        Zarn_sv_upgrade(datasv, SVt_PVIO);
    FILTER_FUNC(datasv) = funcp;
    IoFLAGS(datasv) |= IOf_FAKE_DIRP;
    // The newest filter goes to index 0, where reading starts. It gets its input from index 1 on,
    // so it sees the text that the filters added before it have already changed.
    Zarn_av_unshift(PARSER->source_filters, 1);
    Zarn_av_store(PARSER->source_filters, 0, datasv);
    return datasv;
}

void Zarn_filter_del(source_filter_function funcp)
{
    if (!ZN_parser || !PARSER->source_filters || AvFILLp(PARSER->source_filters) < 0)
        return;
    AV *av = PARSER->source_filters;
    SV *datasv = AvARRAY(av)[AvFILLp(av)];
    if (datasv && datasv != &ZN_sv_undef && SvTYPE(datasv) == SVt_PVIO
        && (IoFLAGS(datasv) & IOf_FAKE_DIRP) && FILTER_FUNC(datasv) == funcp) {
        IoFLAGS(datasv) &= ~IOf_FAKE_DIRP;
        FILTER_FUNC(datasv) = NULL;
        SvREFCNT_dec(Zarn_av_pop(av));
        return;
    }
    Zarn_die("filter_del can only delete in reverse order (currently)");
}

// Appends source text to buf_sv and returns a positive number for text, 0 at the end and a
// negative one on error. The filter at idx does the work and can fetch its input by calling this
// with idx + 1; past the last filter the source handle is read. A maxlen of 0 asks for one line, a
// positive one for a block of up to that many bytes.
I32 Zarn_filter_read(int idx, SV *buf_sv, int maxlen)
{
    if (!ZN_parser || !PARSER->source_filters)
        return -1;
    if (maxlen < 0)
        maxlen = 0x7FFFFFFF;
    AV *av = PARSER->source_filters;
    while (idx <= AvFILLp(av) && AvARRAY(av)[idx] == &ZN_sv_undef)
        idx++;
    if (idx <= AvFILLp(av)) {
        SV *datasv = AvARRAY(av)[idx];
        if (!datasv || SvTYPE(datasv) != SVt_PVIO || !(IoFLAGS(datasv) & IOf_FAKE_DIRP))
            return Zarn_filter_read(idx + 1, buf_sv, maxlen);
        return FILTER_FUNC(datasv)(idx, buf_sv, maxlen);
    }
    if (!PARSER->source_handle)
        return 0;
    STRLEN old_len = SvPOK(buf_sv) ? SvCUR(buf_sv) : 0;
    if (!SvPOK(buf_sv))
        Zarn_sv_setpvn(buf_sv, "", 0);
    if (maxlen > 0) {
        STRLEN want = (STRLEN)maxlen;
        // Grown by the text already there, the block wanted and a final null, so the read can go
        // straight into the buffer.
        Zarn_sv_grow(buf_sv, old_len + want + 1);
        SSize_t got = Zarn_ZarnIO_read(PARSER->source_handle, SvPVX(buf_sv) + old_len, want);
        if (got <= 0) {
            SvPVX(buf_sv)[old_len] = '\0';
            return Zarn_ZarnIO_error(PARSER->source_handle) ? -1 : 0;
        }
        SvCUR_set(buf_sv, old_len + got);
        SvPVX(buf_sv)[old_len + got] = '\0';
    } else {
        if (!Zarn_sv_gets(buf_sv, PARSER->source_handle, (I32)old_len))
            return Zarn_ZarnIO_error(PARSER->source_handle) ? -1 : 0;
        // An unchanged length means that nothing came in, which is the end or an error.
        if (SvCUR(buf_sv) == old_len)
            return Zarn_ZarnIO_error(PARSER->source_handle) ? -1 : 0;
    }
    // The length of the whole string, earlier text included, so it tells that text came but not
    // how much.
    return (I32)SvCUR(buf_sv);
}

char *Zarn_filter_gets(SV *sv, STRLEN append)
{
    if (PARSER->source_filters) {
        // Filters append to what the string holds, so a read from offset 0 must clear it first.
        // The unfiltered path below passes the offset on instead.
        if (!append)
            Zarn_sv_setpvn(sv, "", 0);
        // End and error both give NULL; a caller cannot tell them apart here.
        if (Zarn_filter_read(0, sv, 0) > 0)
            return SvPVX(sv);
        return NULL;
    }
    return Zarn_sv_gets(sv, PARSER->source_handle, (I32)append);
}

/* status of the last read in PAGE; undecoded UTF-16 in TOP_GV; byte order
 * in LINES (1 little-endian); decoded text in the entry's own string */
/* The filter's buffer of raw UTF-16 goes once its input has ended. */
static void S_utf16_release(SV *filter)
{
    SV *const utf16 = (SV *)IoTOP_GV(filter);
    IoTOP_GV(filter) = NULL;
    SvREFCNT_dec(utf16);
}

static I32 S_utf16_textfilter(int idx, SV *sv, int maxlen)
{
    SV *filter = AvARRAY(PARSER->source_filters)[idx];
    SV *utf16 = (SV *)IoTOP_GV(filter);
    const bool reverse = IoLINES(filter) != 0;
    // The filter hands out whole lines, so a block request is refused.
    if (maxlen)
        Zarn_croak("panic: utf16_textfilter called in block mode (for %d characters)", maxlen);
    if (IoPAGE(filter) < 0)
        Zarn_croak("panic: utf16_textfilter called after error (status=%ld)",
                   (long)IoPAGE(filter));
    for (;;) {
        const char *nl = NULL;
        STRLEN have = SvPOK(filter) ? SvCUR(filter) : 0;
        if (have)
            nl = (const char *)memchr(SvPVX(filter), '\n', have);
        // Decoded text goes out one line at a time. Once the input has ended, what is left goes
        // out without a newline, and an empty rest returns 0, which tells the reader that the
        // source is finished.
        if (nl || IoPAGE(filter) == 0) {
            STRLEN linelen = nl ? (STRLEN)(nl + 1 - SvPVX(filter)) : have;
            if (!nl) {
                IoPAGE(filter) = 0;
                S_utf16_release(filter);
            }
            if (!SvPOK(sv))
                Zarn_sv_setpvn(sv, "", 0);
            Zarn_sv_catpvn_flags(sv, SvPVX(filter), linelen, 0);
            if (linelen)
                Zarn_sv_chop(filter, SvPVX(filter) + linelen);
            return linelen ? 1 : 0;
        }
        /* read more, keeping a high surrogate with its partner */
        while (IoPAGE(filter) > 0) {
            STRLEN ulen = SvCUR(utf16);
            if (ulen >= 2) {
                // The last whole unit starts at the length rounded down to even, less 2: at offset
                // 4 for 7 bytes. Its high byte comes second in little-endian text. From 0xD8 to
                // 0xDB it is the first half of a pair, and the loop reads on.
                const U8 *last = (const U8 *)SvPVX(utf16) + ((ulen & ~(STRLEN)1) - 2);
                U8 hi = reverse ? last[1] : last[0];
                if (!(hi >= 0xD8 && hi <= 0xDB))
                    break;
            }
            // An odd byte left over makes the request 161 instead of 160, so that a full read
            // brings the total back to an even length.
            I32 status = Zarn_filter_read(idx + 1, utf16, (int)(160 + (ulen & 1)));
            IoPAGE(filter) = status;
            if (status < 0) {
                S_utf16_release(filter);
                return status;
            }
            if (status == 0)
                break;
        }
        STRLEN ulen = SvCUR(utf16);
        STRLEN units = ulen / 2;
        if (units) {
            if (!SvPOK(filter))
                Zarn_sv_setpvn(filter, "", 0);
            STRLEN fcur = SvCUR(filter);
            // A unit needs at most three bytes in UTF-8, and a surrogate pair takes four for its
            // two units, so three per unit plus the null is enough.
            Zarn_sv_grow(filter, fcur + units * 3 + 1);
            I32 newlen = 0;
            U8 *src = (U8 *)SvPVX(utf16);
            if (reverse)
                Zarn_utf16_to_utf8_reversed(src, (U8 *)SvPVX(filter) + fcur, (I32)(units * 2), &newlen);
            else
                Zarn_utf16_to_utf8(src, (U8 *)SvPVX(filter) + fcur, (I32)(units * 2), &newlen);
            SvCUR_set(filter, fcur + newlen);
            SvPVX(filter)[fcur + newlen] = '\0';
        }
        // Half a unit is moved to the front, where the next read completes it.
        if (ulen & 1) {
            SvPVX(utf16)[0] = SvPVX(utf16)[ulen - 1];
            SvCUR_set(utf16, 1);
        } else
            SvCUR_set(utf16, 0);
    }
}

static U8 *S_add_utf16_textfilter(U8 *s, bool reversed)
{
    SV *filter = Zarn_filter_add(S_utf16_textfilter, NULL);
    // The rest of the buffer becomes the filter's raw input. It has to be copied here, since the
    // buffer is emptied below to take decoded text.
    IoTOP_GV(filter) = (GV *)Zarn_newSVpvn((char *)s, PARSER->buffer_end - (char *)s);
    Zarn_sv_setpvn(filter, "", 0);
    IoLINES(filter) = reversed;
    // A positive status means that there may be more to read; 0 would make the filter treat its
    // input as ended.
    IoPAGE(filter) = 1;
    SV *linestr = PARSER->line_buffer;
    SvCUR_set(linestr, 0);
    // Index 0 is the filter just added. This puts the first decoded line into the buffer, so the
    // caller must go on from the returned pointer.
    Zarn_filter_read(0, linestr, 0);
    SvUTF8_on(linestr);
    PARSER->buffer_end = SvPVX(linestr) + SvCUR(linestr);
    return (U8 *)SvPVX(linestr);
}

char *Zarn_swallow_bom(U8 *s)
{
    const STRLEN slen = SvCUR(PARSER->line_buffer);
    switch (s[0]) {
    case 0xFF:
        if (slen > 1 && s[1] == 0xFE) {
            // The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark, so it must be ruled out
            // first.
            if (slen > 3 && s[2] == 0 && s[3] == 0)
                Zarn_croak("Unsupported script encoding UTF-32LE");
            s += 2;
            if (PARSER->buffer_end > (char *)s)
                s = S_add_utf16_textfilter(s, true);
        }
        break;
    case 0xFE:
        if (slen > 1 && s[1] == 0xFF) {
            s += 2;
            if (PARSER->buffer_end > (char *)s)
                s = S_add_utf16_textfilter(s, false);
        }
        break;
    case 0xEF:
        if (slen > 2 && s[1] == 0xBB && s[2] == 0xBF)
            s += 3;
        break;
    case 0:
        if (slen > 3) {
            if (s[1] == 0 && s[2] == 0xFE && s[3] == 0xFF)
                Zarn_croak("Unsupported script encoding UTF-32BE");
            // Big-endian text without a mark is told by its zero bytes: "us" is 00 75 00 73. s is
            // not moved, as there is no mark to skip.
            if (s[2] == 0 && s[1] && s[3])
                s = S_add_utf16_textfilter(s, false);
        }
        break;
    default:
        // The little-endian counterpart: "us" is 75 00 73 00.
        if (slen > 3 && s[1] == 0 && s[2] && s[3] == 0)
            s = S_add_utf16_textfilter(s, true);
        break;
    }
    return (char *)s;
}

/* ------------------------------------------------------------------ */
/* forced tokens and token helpers                                     */

void Zarn_force_next(I32 type)
{
    /* the queue has five slots; forcing a sixth is a lexer bug */
    if (PARSER->forced_count >= ZN_FORCED_MAX)
        Zarn_croak("panic: forced-token queue overflow (%d tokens)", (int)PARSER->forced_count + 1);
    // The value must already stand in forced_values at index forced_count, because the count moves
    // on here. The queue works as a stack: Zarn_yylex hands out the token forced last first, so
    // callers force a sequence in reverse.
    PARSER->forced_types[PARSER->forced_count] = type;
    PARSER->forced_count++;
    // State and expectation are saved with the first token only. Saving again at the second would
    // store LEXSTATE_FORCED as the state to return to, and the lexer could not get back to the
    // text.
    if (PARSER->lex_state != LEXSTATE_FORCED) {
        PARSER->deferred_lex_state = PARSER->lex_state;
        PARSER->deferred_expect = PARSER->expecting;
        PARSER->lex_state = LEXSTATE_FORCED;
    }
}

static bool S_utf8_source_mode(void)
{
    return (SvUTF8(PARSER->line_buffer) && !(CopHINTS_get(ZN_curcop) & 0x8))
        || (ZN_hints & 0x800000);
}

static bool S_utf8_source_mode_strict(void)
{
    // Differs from the plain form when bit 0x800000 of ZN_hints and hint bit 0x8 are both on:
    // there the plain one says yes and this one no.
    return S_utf8_source_mode() && !(CopHINTS_get(ZN_curcop) & 0x8);
}

static SV *S_newSV_maybe_utf8(const char *start, STRLEN len)
{
    SV *sv = Zarn_newSVpvn(start, len);
    if (!(CopHINTS_get(ZN_curcop) & 0x8) || Zarn_lex_bufutf8() || (ZN_hints & 0x800000)) {
        bool ascii = true;
        for (STRLEN i = 0; i < len; i++)
            if ((U8)start[i] >= 0x80) { ascii = false; break; }
        // The flag is set only for text that has bytes above ASCII and is valid UTF-8; a plain
        // ASCII name stays unflagged.
        if (!ascii && Zarn_is_utf8_string((const U8 *)start, len))
            SvUTF8_on(sv);
    }
    return sv;
}

static bool S_utf8_idstart(const U8 *p)
{
    // Anything that can continue an identifier can start one, except a digit.
    return *p >= 0xC0 && *p <= 0xFD && Zarn_is_utf8_idcont(p) && !Zarn_is_utf8_digit(p);
}

// Forces the word at start as a bareword constant and returns the position after it. If no word
// begins there, or it is a keyword and check_keyword is set, nothing is forced and the position
// after the white space is returned.
char *Zarn_force_word(char *start, int token, bool check_keyword, bool allow_pack,
                      bool allow_initial_tick)
{
    char *s = Zarn_skipspace(start);
    U8 c = (U8)*s;
    if (isIDFIRST(c) || (allow_pack && c == ':') || (allow_initial_tick && c == '\'')
        || (S_utf8_source_mode() && S_utf8_idstart((const U8 *)s))) {
        STRLEN len;
        char *after = Zarn_scan_word(s, PARSER->tokenbuf, sizeof PARSER->tokenbuf, allow_pack, &len);
        /* the keyword is lexed next, from after the space read here:
         * the buffer may have moved under start, and the newlines that
         * space holds are counted already */
        if (check_keyword && Zarn_keyword(PARSER->tokenbuf, (I32)len, 0))
            return s;
        // The expectation is set before the token is forced, because Zarn_force_next saves it as
        // the one to return to: a term follows if the method name has an argument list, an
        // operator if not.
        if (token == TK_METHOD_NAME) {
            after = Zarn_skipspace(after);
            PARSER->expecting = *after == '(' ? EXPECT_TERM : EXPECT_OPERATOR;
        }
        OP *op = Zarn_newSVOP(OP_CONST, 0, S_newSV_maybe_utf8(PARSER->tokenbuf, len));
        op->op_private |= OPpCONST_BARE;
        PARSER->forced_values[PARSER->forced_count].opval = op;
        Zarn_force_next(token);
        return after;
    }
    return s;
}

void Zarn_force_ident(const char *s, int kind)
{
    if (!*s)
        return;
    STRLEN len = strlen(s);
    OP *o = Zarn_newSVOP(OP_CONST, 0, Zarn_newSVpvn(s, len));
    PARSER->forced_values[PARSER->forced_count].opval = o;
    Zarn_force_next(TK_BAREWORD);
    // kind is the sigil, or 0 for none. With a sigil the glob is created at once, and the sigil
    // picks its slot: "@" an array, "%" a hash. The op may still be changed here, since its token
    // is only queued.
    if (kind) {
        o->op_private = OPpCONST_ENTERED;
        Zarn_gv_fetchpvn_flags(s, len, ZN_in_eval ? (GV_ADDMULTI | GV_ADDINEVAL) : GV_ADD,
                               kind == '$' ? SVt_PV
                               : kind == '@' ? SVt_PVAV
                               : kind == '%' ? SVt_PVHV : SVt_PVGV);
    }
}

NV Zarn_str_to_version(SV *sv)
{
    // Each character counts a thousandth of the one before it: characters 1, 2 and 3 give 1 +
    // 2/1000 + 3/1000000 = 1.002003.
    NV retval = 0.0, nshift = 1.0;
    STRLEN len;
    const char *start = SvPV_const(sv, len);
    const char *const end = start + len;
    const bool utf = SvUTF8(sv) != 0;
    while (start < end) {
        STRLEN skip;
        UV n;
        if (utf)
            n = Zarn_utf8n_to_uvuni((const U8 *)start, end - start, &skip, 0x69);
        else {
            n = (U8)*start;
            skip = 1;
        }
        // A sequence that cannot be decoded still moves on by one byte, so the loop ends.
        if (!skip || skip == (STRLEN)-1)
            skip = 1;
        retval += ((NV)n) / nshift;
        start += skip;
        nshift *= 1000;
    }
    return retval;
}

SV *Zarn_tokeq(SV *sv)
{
    // A string without a buffer of its own, or one whose integer slot holds -1, is handed back as
    // written.
    if (!SvLEN(sv) || (SvTYPE(sv) >= SVt_PVIV && SvIVX(sv) == -1))
        return sv;
    STRLEN len;
    char *s = SvPV_force(sv, len);
    char *send = s + len;
    SV *pv = NULL;
    if (ZN_hints & 0x8000) {
        /* the string handler sees the text as written */
        pv = Zarn_sv_2mortal(Zarn_newSVpvn(s, len));
        if (SvUTF8(sv))
            SvUTF8_on(pv);
    }
    // Looks for the first doubled backslash. Without one the text is already in its final form,
    // and no byte is moved.
    while (s < send && !(*s == '\\' && s[1] == '\\'))
        s++;
    if (s == send)
        return pv ? Zarn_new_constant(SvPVX(sv), len, "q", 1, sv, pv, "q", 1) : sv;
    // The text can only shrink, so it is rewritten in place with d trailing s. A doubled backslash
    // becomes a single one, while a backslash before any other character is kept with it: a\\b
    // gives a\b, and \n stays two characters.
    char *d = s;
    while (s < send) {
        if (*s == '\\') {
            if (s + 1 < send && s[1] == '\\')
                s++;
            else if (s + 1 < send)
                *d++ = *s++;
        }
        *d++ = *s++;
    }
    *d = '\0';
    SvCUR_set(sv, d - SvPVX(sv));
    if (pv)
        return Zarn_new_constant(SvPVX(pv), SvCUR(pv), "q", 1, sv, pv, "q", 1);
    return sv;
}

int Zarn_lop(I32 f, int x, char *s)
{
    PARSER->lookahead_value.ival = f;
    // Keeps the smallest line seen, so a statement spread over several lines is reported at its
    // first.
    if (PARSER->statement_line > CURLINE)
        PARSER->statement_line = CURLINE;
    PARSER->expecting = (U8)x;
    PARSER->bufptr = s;
    PARSER->last_listop_pos = PARSER->prev_bufptr;
    PARSER->last_listop_type = (U16)f;
    // With a token already forced, the text at s is not what comes next, so it says nothing about
    // parentheses.
    if (PARSER->forced_count)
        return TK_LIST_OPERATOR;
    if (*s == '(')
        return TK_BUILTIN_LIST_PAREN;
    // White space before the parenthesis makes no difference to the token. bufptr stays in front
    // of that space; only the local pointer moves.
    s = Zarn_skipspace(s);
    return *s == '(' ? TK_BUILTIN_LIST_PAREN : TK_LIST_OPERATOR;
}

// Joins a logical operator just read with a following "=": "&&" before "=" gives TK_ASSIGN with
// OP_ANDASSIGN as its value. Without the "=" the token is returned unchanged.
int Zarn_ao(int toketype)
{
    if (*PARSER->bufptr == '=') {
        PARSER->bufptr++;
        if (toketype == TK_LOGICAL_AND)
            PARSER->lookahead_value.ival = OP_ANDASSIGN;
        else if (toketype == TK_LOGICAL_OR)
            PARSER->lookahead_value.ival = OP_ORASSIGN;
        else if (toketype == TK_DEFINED_OR)
            PARSER->lookahead_value.ival = OP_DORASSIGN;
        return TK_ASSIGN;
    }
    return toketype;
}

/* A version after a package name or a use: "1.2" or "v1.2.3", or none.
 * The numeric scanner reads "." as the decimal point in every locale. */
char *Zarn_force_version(char *s, int guessing)
{
    OP *version = NULL;
    s = Zarn_skipspace(s);
    char *d = s;
    if (*d == 'v')
        d++;
    if (isDIGIT(*d)) {
        while (isDIGIT(*d) || *d == '_' || *d == '.')
            d++;
        // Digits count as a version only when a semicolon, white space, "}" or the end follows, so
        // "1.2," is none. When guessing, such text is left alone and nothing is forced.
        if (*d == ';' || isSPACE(*d) || *d == '}' || !*d) {
            YYSTYPE val;
            val.opval = NULL;
            s = Zarn_scan_num(s, &val);
            version = val.opval;
            SV *ver = version ? cSVOPx(version)->op_sv : NULL;
            // A string with no numeric value is a v-string. It gets the number from
            // Zarn_str_to_version beside its text, so v1.2.3 also compares as 1.002003.
            if (ver && SvPOK(ver) && !SvIOK(ver) && !SvNOK(ver)) {
                if (SvTYPE(ver) < SVt_PVNV)     /* a v-string is already past it */
                    Zarn_sv_upgrade(ver, SVt_PVNV);
                SvNV_set(ver, Zarn_str_to_version(ver));
                SvNOK_on(ver);      /* marks it as a version */
                SvNOKp_on(ver);
            }
        } else if (guessing)
            return s;
    }
    // Forced even where no version stands; the op is then NULL, and whoever takes or frees the
    // token must allow for that.
    PARSER->forced_values[PARSER->forced_count].opval = version;
    Zarn_force_next(TK_BAREWORD);
    return s;
}

int Zarn_no_op(const char *what, char *s)
{
    char *const oldbp = PARSER->bufptr;
    const bool is_first = PARSER->prev_bufptr == PARSER->line_begin;
    char msg[128];
    // bufptr is moved to s while the messages are made and put back at the end, so reporting does
    // not change where lexing goes on. Without s the current position is used.
    if (!s)
        s = oldbp;
    else
        PARSER->bufptr = s;
    snprintf(msg, sizeof msg, "%s found where operator expected", what);
    Zarn_yywarn(msg);
    if (ckWARN_d(WARN_SYNTAX)) {
        const char *pp = PARSER->prev_prev_bufptr;
        if (is_first)
            Zarn_warner(packWARN(WARN_SYNTAX), "\t(Missing semicolon on previous line?)\n");
        else if (pp && isIDFIRST((U8)*pp)) {
            // Walks over the word before the previous token, taking "::" as part of it. The hint
            // to predeclare is given only when white space follows the word.
            const char *t = pp;
            while (t < PARSER->bufptr && (isWORDCHAR((U8)*t) || (*t == ':' && t[1] == ':')))
                t += *t == ':' ? 2 : 1;
            if (t < PARSER->bufptr && isSPACE(*t))
                Zarn_warner(packWARN(WARN_SYNTAX), "\t(Do you need to predeclare %.*s?)\n",
                            (int)(t - pp), pp);
        } else
            Zarn_warner(packWARN(WARN_SYNTAX), "\t(Missing operator before %.*s?)\n",
                        (int)(s - oldbp), oldbp);
    }
    PARSER->bufptr = oldbp;
    return 0;
}

void Zarn_missingterm(char *s)
{
    char tmpbuf[3];
    if (s) {
        // The terminator text is cut at its last newline, in the caller's own buffer.
        char *nl = strrchr(s, '\n');
        if (nl)
            *nl = '\0';
    } else {
        const U8 c = (U8)PARSER->string_close_delim;
        // Control characters are shown with a caret: byte 1 as ^A, since 1 ^ 64 is "A", and 127 as
        // ^?.
        if (c < 32 || c == 127) {
            tmpbuf[0] = '^';
            tmpbuf[1] = (char)(c ^ 64);
            tmpbuf[2] = '\0';
        } else {
            tmpbuf[0] = (char)c;
            tmpbuf[1] = '\0';
        }
        s = tmpbuf;
    }
    // Single quotes are used when the terminator itself holds a double quote.
    const char q = strchr(s, '"') ? '\'' : '"';
    Zarn_croak("Can't find string terminator %c%s%c anywhere before EOF", q, s, q);
}

int Zarn_deprecate_commaless_var_list(void)
{
    PARSER->expecting = EXPECT_TERM;
    Zarn_ck_warner_d(packWARN(WARN_DEPRECATED), "Use of comma-less variable list is deprecated");
    return ',';
}

/* ------------------------------------------------------------------ */
/* words and identifiers                                               */

/* Record what the bracket being opened closes.  '[' raises the depth
 * without storing, so the room is checked before every store: the record
 * keeps no allocated size, and beyond the first 120 bytes the array is
 * grown to fit the depth each time. */
void Zarn_bracket_push(char kind)
{
    const I32 depth = PARSER->bracket_depth;
    if (depth + 1 >= ZN_BRACKET_KINDS_INIT)
        Renew(PARSER->bracket_kinds, depth + 2 + ZN_BRACKET_KINDS_INIT, char);
    PARSER->bracket_kinds[depth] = kind;
    PARSER->bracket_depth = depth + 1;
}

static ZN_NORETURN void S_ident_too_long(void)
{
    Zarn_croak("Identifier too long");
}

/* copy one UTF-8 character and the combining marks after it */
static char *S_copy_utf8_char(char **sp, char *d, const char *limit)
{
    // A character and its marks are measured together and copied in one go, so the length check
    // covers both. The source pointer moves past them, and the new end of the copy is returned.
    char *s = *sp;
    STRLEN n = UTF8SKIP(s);
    char *t = s + n;
    while (((U8)*t & 0x80) && Zarn_is_utf8_mark((const U8 *)t))
        t += UTF8SKIP(t);
    if (d + (t - s) > limit)
        S_ident_too_long();
    Copy(s, d, t - s, char);
    d += t - s;
    *sp = t;
    return d;
}

char *Zarn_scan_word(char *s, char *dest, STRLEN destlen, int allow_package, STRLEN *slp)
{
    char *d = dest;
    // Stopping three bytes short leaves room for a "::" written in one step and the final null
    // before the length is checked again.
    char *const e = dest + destlen - 3;
    if (d >= e)
        S_ident_too_long();
    for (;;) {
        U8 c = (U8)*s;
        if (isWORDCHAR(c)) {
            *d++ = *s++;
        } else if (allow_package && c == '\''
                   && (isIDFIRST((U8)s[1])
                       || (S_utf8_source_mode_strict() && S_utf8_idstart((const U8 *)s + 1)))) {
            *d++ = ':';
            *d++ = ':';
            // The old package separator is stored in its new form: Foo'bar, seven characters, is
            // returned as Foo::bar with length 8.
            s++;
        } else if (allow_package && c == ':' && s[1] == ':' && s[2] != '$') {
            *d++ = *s++;
            *d++ = *s++;
        } else if (c >= 0xC0 && c <= 0xFD && S_utf8_source_mode()
                   && Zarn_is_utf8_alnum((const U8 *)s)) {
            d = S_copy_utf8_char(&s, d, e);
        } else {
            *d = '\0';
            *slp = d - dest;
            return s;
        }
        if (d >= e)
            S_ident_too_long();
    }
}

// Reads the name after the sigil at s into dest and returns the position behind it. An empty dest
// means that no plain name was found: the result then points at what has to be lexed instead, the
// "$" of a dereference or the opening brace.
char *Zarn_scan_ident(char *s, const char *send, char *dest, STRLEN destlen, I32 ck_uni)
{
    char *bracket = NULL;
    char funny = *s++;
    char *d = dest;
    char *const e = d + destlen - 3;

    if (isSPACE(*s))
        s = Zarn_skipspace(s);
    if (isDIGIT(*s)) {
        while (isDIGIT(*s)) {
            if (d >= e)
                S_ident_too_long();
            *d++ = *s++;
        }
    } else {
        if (d >= e)
            S_ident_too_long();
        for (;;) {
            U8 c = (U8)*s;
            if (isWORDCHAR(c))
                *d++ = *s++;
            else if (c == '\'' && isIDFIRST((U8)s[1])) {
                *d++ = ':';
                *d++ = ':';
                s++;
            } else if (c == ':' && s[1] == ':') {
                *d++ = *s++;
                *d++ = *s++;
            } else if (c >= 0xC0 && c <= 0xFD && S_utf8_source_mode()
                       && Zarn_is_utf8_alnum((const U8 *)s)) {
                d = S_copy_utf8_char(&s, d, e);
            } else
                break;
            if (d >= e)
                S_ident_too_long();
        }
    }
    *d = '\0';
    d = dest;
    // A name without braces, such as $foo or $1, is complete. Inside a string a subscript may
    // follow, so the state is switched to look for one.
    if (*d) {
        if (PARSER->lex_state != LEXSTATE_CODE)
            PARSER->lex_state = LEXSTATE_INTERP_MAYBE_SUBSCRIPT;
        return s;
    }
    // In $$x the second "$" begins another variable. dest stays empty and the result points at
    // that "$".
    if (*s == '$' && s[1]
        && ((S_utf8_source_mode_strict() && (U8)s[1] >= 0xC0 && (U8)s[1] <= 0xFD
             && Zarn_is_utf8_alnum((const U8 *)s + 1))
            || isWORDCHAR((U8)s[1]) || s[1] == '$' || s[1] == '{' || strnEQ(s + 1, "::", 2)))
        return s;
    if (*s == '{') {
        bracket = s;
        s++;
    } else if (ck_uni)
        Zarn_check_uni();
    // Otherwise one character is the whole name for now, as in $; or $&. After a brace it may
    // still grow into a longer one.
    if (s < send)
        *d = *s++;
    d[1] = '\0';
    // A caret and a letter stand for one control character: ^W is stored as byte 23, since "W" is
    // 87 and 87 ^ 64 is 23.
    if (*d == '^' && *s && (isUPPER(*s) || strchr("[\\]^_?", *s))) {
        *d = (char)(toupper((U8)*s) ^ 64);
        s++;
    }
    if (!bracket) {
        if (PARSER->lex_state == LEXSTATE_STRING_CODE && !PARSER->bracket_depth
            && !Zarn_intuit_more(s))
            PARSER->lex_state = LEXSTATE_INTERP_END;
        return s;
    }
    // s[-1] is the character just taken as the name. If it was white space, the name begins
    // further on, as in ${ foo }.
    if (isSPACE(s[-1])) {
        while (s < send && (*s == ' ' || *s == '\t'))
            s++;
        /* "${" and white space at the very end: no character to take */
        *d = s < send ? *s++ : '\0';
    }
    bool idstart;
    if (S_utf8_source_mode_strict() && (U8)*d >= 0xC0 && (U8)*d <= 0xFD
        && S_utf8_idstart((const U8 *)s - 1)) {
        /* the first character is taken whole, with its marks: its first
         * byte alone is no character, and the name would end there */
        char *c = s - 1;
        d = S_copy_utf8_char(&c, d, e);
        s = c;
        idstart = true;
    } else if ((idstart = isIDFIRST((U8)*d)))
        d++;
    if (idstart) {
        if (S_utf8_source_mode()) {
            while (s < send) {
                U8 c = (U8)*s;
                if (isWORDCHAR(c) || c == ':') {
                    if (d >= e)
                        S_ident_too_long();
                    *d++ = *s++;
                } else if (c >= 0xC0 && c <= 0xFD && Zarn_is_utf8_alnum((const U8 *)s))
                    d = S_copy_utf8_char(&s, d, e);
                else
                    break;
            }
        } else {
            while (s < send && (isWORDCHAR((U8)*s) || *s == ':')) {
                if (d >= e)
                    S_ident_too_long();
                *d++ = *s++;
            }
        }
        *d = '\0';
        while (s < send && (*s == ' ' || *s == '\t'))
            s++;
        // A subscript inside the braces, as in ${foo[0]}: the name is taken and the result points
        // at the bracket. The entry pushed below records that the "{" was swallowed here, so that
        // its "}" is recognised later. "sub" before a brace is left out, since that begins an
        // anonymous sub.
        if (*s == '[' || (*s == '{' && strcmp(dest, "sub"))) {
            if (ckWARN(WARN_AMBIGUOUS) && Zarn_keyword(dest, (I32)(d - dest), 0)) {
                const char *brack = *s == '[' ? "[...]" : "{...}";
                Zarn_warner(packWARN(WARN_AMBIGUOUS),
                            "Ambiguous use of %c{%s%s} resolved to %c%s%s",
                            funny, dest, brack, funny, dest, brack);
            }
            Zarn_bracket_push((char)(EXPECT_OPERATOR | EXPECT_SWALLOWED_BRACE));
            return s;
        }
    } else if (!(isWORDCHAR((U8)*d) || ((U8)*d >= 0x20 && (U8)*d <= 0x7E))
               && s < send && isWORDCHAR((U8)*s)) {
        // Keeps a control character and appends the word behind it, so ${^NAME} is stored as byte
        // 14 followed by AME.
        d++;
        while (s < send && isWORDCHAR((U8)*s)) {
            if (d >= e)
                S_ident_too_long();
            *d++ = *s++;
        }
        *d = '\0';
    }
    // The brace closes right after the name, so ${foo} means the same as $foo. In a string the
    // interpolation ends here, and what follows the brace is text again.
    if (s < send && *s == '}') {
        s++;
        if (PARSER->lex_state == LEXSTATE_STRING_CODE && !PARSER->bracket_depth) {
            PARSER->lex_state = LEXSTATE_INTERP_END;
            PARSER->expecting = EXPECT_REF;
            return s;
        }
        if (PARSER->lex_state == LEXSTATE_CODE && ckWARN(WARN_AMBIGUOUS)
            && (Zarn_keyword(dest, (I32)strlen(dest), 0)
                || Zarn_get_cvn_flags(dest, strlen(dest), 0))) {
            if (funny == '#')
                funny = '@';
            Zarn_warner(packWARN(WARN_AMBIGUOUS), "Ambiguous use of %c{%s} resolved to %c%s",
                        funny, dest, funny, dest);
        }
        return s;
    }
    *dest = '\0';
    // Something other than a plain name stands in the braces. dest has been emptied and the result
    // goes back to the "{", so that the contents can be lexed from there.
    return bracket;
}

void Zarn_check_uni(void)
{
    char *s = PARSER->last_unop_pos;
    // The warning makes sense only when the token before the previous one is the unary operator
    // last noted.
    if (!s || PARSER->prev_prev_bufptr != s)
        return;
    while (isSPACE(*s))
        s++;
    char *t = s;
    while (t < PARSER->bufptr && (isWORDCHAR((U8)*t) || *t == '-'))
        t++;
    // A parenthesis anywhere between the operator's name and bufptr settles the meaning, so
    // nothing is reported.
    for (char *p = t; p < PARSER->bufptr; p++)
        if (*p == '(')
            return;
    Zarn_ck_warner_d(packWARN(WARN_AMBIGUOUS),
                     "Warning: Use of \"%.*s\" without parentheses is ambiguous",
                     (int)(t - s), s);
}

/* ------------------------------------------------------------------ */
/* the tokenizer entry                                                 */

int Zarn_yylex(void)
{
    parser_state *p = PARSER;
    /* a variable whose name was read by the last call */
    if (p->pending_sigil)
        return Zarn_pending_ident();
    switch (p->lex_state) {
    case LEXSTATE_FORCED:
        if (p->forced_count > 0) {
            p->forced_count--;
            p->lookahead_value = p->forced_values[p->forced_count];
            I32 t = p->forced_types[p->forced_count];
            // With the last forced token the state and expectation saved by Zarn_force_next come
            // back, so the following call goes on in the text.
            if (!p->forced_count) {
                p->lex_state = p->deferred_lex_state;
                p->expecting = p->deferred_expect;
                p->deferred_lex_state = LEXSTATE_CODE;
            }
            return t;
        }
        // Nothing is queued, so the saved state is put back and the choice is made again.
        p->lex_state = p->deferred_lex_state;
        return Zarn_yylex();
    case LEXSTATE_STRING_TEXT:
    case LEXSTATE_INTERP_MAYBE_SUBSCRIPT:
    case LEXSTATE_INTERP_END:
    case LEXSTATE_INTERP_START:
    case LEXSTATE_SUBLEX_PUSH:
    case LEXSTATE_CASEMOD:
        return Zarn_yylex_string_state();
    default:
        /* code, and code inside a string (a subscript after an
         * interpolated variable) */
        if (ZN_token_source)
            return ZN_token_source();
        return Zarn_yylex_code();
    }
}

/* ------------------------------------------------------------------ */
/* sub bodies and syntax errors                                        */

/* the line a sub being compiled starts on */
I32 ZN_subline;

I32 Zarn_start_subparse(I32 is_format, U32 flags)
{
    // Taken before anything is saved. Unwinding the save stack to this index brings back the outer
    // sub, its name and its line, so the caller has to keep the result until the body is done.
    const I32 oldsavestack_ix = ZN_savestack_ix;
    CV *const outsidecv = ZN_compcv;
    if (!ZN_subname)
        ZN_subname = newSVpvs("main::__ANON__");
    SAVEI32(ZN_subline);
    Zarn_save_item(ZN_subname);
    SAVESPTR(ZN_compcv);
    ZN_compcv = (CV *)Zarn_newSV_type(is_format ? SVt_PVFM : SVt_PVCV);
    CvFLAGS(ZN_compcv) |= (U16)flags;
    ZN_subline = (I32)CopLINE(ZN_curcop);
    CvPADLIST(ZN_compcv) = Zarn_pad_new(0x2 | 0x4);
    // The new sub holds a counted reference to the one around it. The sequence number stored with
    // it marks how far the outer sub had been compiled, so that later outer declarations are not
    // visible inside.
    CvOUTSIDE(ZN_compcv) = outsidecv ? (CV *)SvREFCNT_inc_simple((SV *)outsidecv) : NULL;
    CvOUTSIDE_SEQ(ZN_compcv) = ZN_cop_seqmax;
    return oldsavestack_ix;
}

int Zarn_yywarn(const char *msg)
{
    // The flag is on just for this call, so that Zarn_yyerror treats the message as a warning;
    // errors reported afterwards count as usual.
    ZN_in_eval |= EVAL_WARNONLY;
    Zarn_yyerror(msg);
    ZN_in_eval &= ~EVAL_WARNONLY;
    return 0;
}

ZN_END_EXTERN_C
