/* toke_quote.cpp: the scanners of quote-like constructs: delimited strings
 * (with bracket nesting and strings over several lines), patterns,
 * substitutions, transliterations, here-documents and the input symbol.
 *
 * What they read is left in the parser record (quote_text,
 * replacement_text, token_op, lookahead_value) for the interpolation
 * stage.  Croaks are siglongjmp: nothing here holds an object with a
 * destructor, and a failing scanner frees the value it was building.
 */
#include "zarn.h"
#include "op_int.h"
#include "toke_int.h"

#include <string.h>

// Reads quote-like constructs from the parser's line buffer and leaves their text and op in the
// parser record, returning where lexing resumes. Zarn_scan_str does the delimiter work for
// patterns, substitutions, transliterations and globs; it fills quote_text first and
// replacement_text when quote_text is already taken, so quote_text must be empty before a
// construct starts. Two-part constructs call it twice and step back over a shared delimiter in
// between. Here-documents have their own scanner, which also rearranges the buffer so that the
// rest of the operator's line is lexed next. Reading another chunk may replace the buffer, so
// pointers into it are fetched again afterwards. Unfinished constructs put the line number back to
// where they began.
ZN_START_EXTERN_C

#define PARSER ZN_parser

/* ---- provided by another area ---- */
extern SV *ZN_encoding;

/* the value flag of an s///e replacement, read by the interpolation
 * stage */
#define ZN_SVf_EVALED_REPL 0x40000000u

static bool S_in_bytes(void)
{
    return (CopHINTS_get(ZN_curcop) & 0x8) != 0;
}

// Moves statement_line down but not up, so it keeps the smallest line seen by the scans that call
// this.
static void S_lower_statement_line(void)
{
    const U32 line = (U32)CopLINE(ZN_curcop);
    if (line < PARSER->statement_line)
        PARSER->statement_line = line;
}

static bool S_utf8_mode_strict(void)
{
    return Zarn_lex_bufutf8() && !S_in_bytes();
}

/* Length of the UTF-8 character at s, never beyond e; 1 for a byte that
 * does not start a complete character. */
static STRLEN S_char_len(const char *s, const char *e)
{
    const U8 c = (U8)*s;
    if (c < 0xC0 || c > 0xFD)
        return 1;
    STRLEN n = UTF8SKIP(s);
    // A sequence cut off by the end of the text, or with a wrong continuation byte, counts as one
    // byte, so callers that advance by this length stay within e.
    if (n > (STRLEN)(e - s))
        return 1;
    for (STRLEN i = 1; i < n; i++)
        if (((U8)s[i] & 0xC0) != 0x80)
            return 1;
    return n;
}

/* A lone CR, or a CR-LF or LF-CR pair, at the end of the text gathered so
 * far becomes one new line. */
static void S_fix_cr_at_end(SV *sv)
{
    char *const p = SvPVX(sv);
    STRLEN cur = SvCUR(sv);
    // The pairs must be tested before the lone CR. For "ab\r\n" the length drops from 4 to 3 and
    // the text becomes "ab\n"; testing the lone CR first would miss the LF-CR case and leave two
    // new lines.
    if (cur >= 2 && ((p[cur - 2] == '\r' && p[cur - 1] == '\n')
                     || (p[cur - 2] == '\n' && p[cur - 1] == '\r'))) {
        p[cur - 2] = '\n';
        SvCUR_set(sv, cur - 1);
        p[cur - 1] = '\0';
    } else if (cur >= 1 && p[cur - 1] == '\r')
        p[cur - 1] = '\n';
}

static void S_shrink(SV *sv)
{
    // A few spare bytes are tolerated, so the string is reallocated only when more than six bytes
    // beyond the text are allocated. The new size still has room for the NUL.
    if (SvLEN(sv) > SvCUR(sv) + 5 + 1)
        SvPV_renew(sv, SvCUR(sv) + 1);
}

/* bytes of the last terminator read, so that s/// and tr/// can step
 * back over a delimiter shared by both halves */
static STRLEN S_last_termlen = 1;

/* With a source encoding in force (and the source not UTF-8), the text is
 * decoded by the encoding object up to each occurrence of the terminator;
 * escapes and bracket nesting are then settled on the decoded text.
 * Returns the position after the terminator, or NULL (value freed) when
 * the source ends first. */
static char *S_scan_str_decoded(char *s, SV *sv, const char *termstr, STRLEN termlen,
                                bool paired, char open, bool keep_quoted, bool keep_delims,
                                I32 first_line)
{
    // The opening delimiter has already been consumed, so one level is open from the start.
    I32 depth = 1;
    STRLEN scanned = SvCUR(sv);     /* decoded text not yet searched for openers */
    for (;;) {
        SV *const lb = PARSER->line_buffer;
        const int start_off = (int)(s - SvPVX(lb));
        int offset = start_off;
        const bool found = Zarn_sv_cat_decode(sv, ZN_encoding, lb, &offset, (char *)termstr,
                                              (int)termlen);
        // The decoder's offset is forced into the range from its start to the end of the line
        // buffer, since s and the new-line count below are both derived from it.
        if (offset < start_off || (STRLEN)offset > SvCUR(lb))
            offset = (int)SvCUR(lb);
        // Without a source handle the new lines passed are counted one by one. With a handle, the
        // count moves forward when the buffer runs out and a new chunk is asked for.
        if (!PARSER->source_handle)
            for (const char *t = SvPVX(lb) + start_off; t < SvPVX(lb) + offset; t++)
                if (*t == '\n')
                    CopLINE_inc(ZN_curcop);
        s = SvPVX(lb) + offset;
        if (!found) {
            S_fix_cr_at_end(sv);
            CopLINE_inc(ZN_curcop);
            PARSER->bufptr = PARSER->buffer_end;
            if (!Zarn_lex_next_chunk(0)) {
                SvREFCNT_dec(sv);
                CopLINE_set(ZN_curcop, first_line);
                return NULL;
            }
            s = PARSER->bufptr;
            continue;
        }
        char *const text = SvPVX(sv);
        STRLEN cur = SvCUR(sv);
        // The terminator can have a different byte length once decoded, so it is measured in the
        // decoded text by walking back over continuation bytes (10xxxxxx) to the start of the last
        // character.
        STRLEN tl = 1;          /* the decoded terminator: the last character */
        while (tl < cur && ((U8)text[cur - tl] & 0xC0) == 0x80)
            tl++;
        if (tl > cur)
            tl = cur;
        STRLEN tpos = cur - tl;
        STRLEN nb = 0;
        while (nb < tpos && text[tpos - 1 - nb] == '\\')
            nb++;
        // An odd run of backslashes leaves one that applies to the terminator, while an even run
        // is made of escaped backslashes. So \) goes on reading and \\) ends the text.
        if (nb & 1) {
            /* an escaped terminator is text */
            if (!keep_quoted) {
                // Moves the terminator and the NUL, tl + 1 bytes in all, down over the backslash.
                Move(text + tpos, text + tpos - 1, tl + 1, char);
                SvCUR_set(sv, cur - 1);
            }
            continue;
        }
        // The decoder stops at each closer, so openers have to be looked for in the text added
        // since the last one. For (a(b)c) the first stop is after "a(b)": the opener raises depth
        // to 2, the closer brings it back to 1 and reading goes on. The second stop, after "c)",
        // reaches 0.
        if (paired) {
            for (STRLEN i = scanned; i < tpos;) {
                if (text[i] == '\\' && i + 1 < tpos) {
                    if (!keep_quoted && text[i + 1] == open) {
                        // Removing the backslash shortens everything behind it, so cur and tpos
                        // must both drop by one or the terminator would be looked for a byte too
                        // late.
                        Move(text + i + 1, text + i, cur - i, char);
                        cur--;
                        tpos--;
                        SvCUR_set(sv, cur);
                        i++;
                    } else
                        i += 2;
                    continue;
                }
                if (text[i] == open)
                    depth++;
                i++;
            }
            // The closer just handled is included, so the next round starts behind it and counts
            // no opener twice.
            scanned = cur;
            if (--depth > 0)
                continue;
        }
        // The decoder has already appended the closer, so keeping delimiters needs no work here
        // and dropping them means cutting at tpos.
        if (!keep_delims) {
            SvCUR_set(sv, tpos);
            text[tpos] = '\0';
        }
        return s;
    }
}

// Returns the position after the closing delimiter, or NULL when the source ends first. On NULL
// nothing has been stored in the parser record's text slots and the partial value is freed.
// keep_quoted leaves the backslash before an escaped delimiter; keep_delims stores the delimiters
// with the text.
char *Zarn_scan_str(char *start, int keep_quoted, int keep_delims)
{
    char *s = start;
    if (isSPACE(*s))
        s = Zarn_skipspace(s);
    S_lower_statement_line();

    // Fetched after the white space is skipped, because that may have changed the buffer.
    char *bufend = PARSER->buffer_end;
    const bool utf8_src = Zarn_lex_bufutf8();
    bool has_utf8 = false;
    char termstr[8];
    STRLEN termlen = 1;
    UV termcode;
    if (s >= bufend) {
        /* nothing to open with: the source ended */
        return NULL;
    }
    // A delimiter may be a whole multi-byte character. A byte that starts no complete character is
    // taken as a delimiter of its own.
    if (utf8_src && !UTF8_IS_INVARIANT(*s) && (termlen = S_char_len(s, bufend)) > 1) {
        STRLEN retlen;
        termcode = Zarn_utf8n_to_uvuni((const U8 *)s, termlen, &retlen, 0);
        memcpy(termstr, s, termlen);
        has_utf8 = true;
    } else {
        termlen = 1;
        termcode = (U8)*s;
        termstr[0] = *s;
    }
    termstr[termlen] = '\0';

    const I32 first_line = (I32)CopLINE(ZN_curcop);
    PARSER->string_first_line = first_line;
    PARSER->string_open_delim = (I8)termcode;

    char open = termstr[0];
    char close = open;
    if (termlen == 1) {
        // The closer stands five places after its opener: ( is at index 0 and ) at index 5. The
        // check against pairs + 4 keeps a closer or a space from being treated as an opener, so a
        // string opened by ) also ends at ). A NUL delimiter is kept away from strchr, which would
        // find the end of the table.
        const char *const pairs = "([{< )]}> )]}>";
        const char *p = open ? strchr(pairs, open) : NULL;
        if (p && p < pairs + 4) {
            close = p[5];
            termcode = (U8)close;
            termstr[0] = close;
        }
    }
    PARSER->string_close_delim = (I8)termcode;
    const bool paired = open != close;

    SV *sv = Zarn_newSV_type(SVt_PVIV);
    SvGROW(sv, 80);
    // The closer's code travels in the integer slot of the same value that holds the text, which
    // is why the value is created with both slots.
    SvIV_set(sv, (IV)termcode);
    SvCUR_set(sv, 0);
    *SvPVX(sv) = '\0';
    (void)SvPOK_only(sv);
    // For a bracket pair termstr holds the closer by now, so the opener has to come from open.
    if (keep_delims) {
        char ob[8];
        STRLEN olen = termlen;
        if (paired)
            ob[0] = open, olen = 1;
        else
            memcpy(ob, termstr, termlen);
        Zarn_sv_catpvn_flags(sv, ob, olen, 0);
    }
    s += termlen;

    if (ZN_encoding && !utf8_src) {
        s = S_scan_str_decoded(s, sv, termstr, termlen, paired, open, keep_quoted, keep_delims,
                               first_line);
        if (!s)
            return NULL;
        goto stored;
    }

    {
        I32 depth = 1;
        for (;;) {
            // Reserves enough for everything left in this chunk plus the terminator, so the loop
            // can write without checking: it stores at most one byte for each byte it reads. The
            // write position is taken afterwards because growing may move the string.
            SvGROW(sv, SvCUR(sv) + (STRLEN)(bufend - s) + termlen + 2);
            char *to = SvPVX(sv) + SvCUR(sv);
            bool found = false;
            for (; s < bufend; s++) {
                if (*s == '\n' && !PARSER->source_handle)
                    CopLINE_inc(ZN_curcop);
                // A backslash that is itself the delimiter does not escape anything. One at the
                // very end of the chunk has nothing after it to protect and is copied like other
                // text.
                if (*s == '\\' && s + 1 < bufend && (paired || open != '\\')) {
                    // Either way s ends up on the escaped character, which is copied at the bottom
                    // of the loop without being compared with the delimiters. q(a\)b) gives a)b,
                    // while \n keeps both of its characters.
                    if (!keep_quoted && (s[1] == open || s[1] == close))
                        s++;            /* drop the backslash, keep the delimiter */
                    else
                        *to++ = *s++;
                    // The escaped character did not go through the new-line test at the top of the
                    // loop, so it is counted here.
                    if (*s == '\n' && !PARSER->source_handle)
                        CopLINE_inc(ZN_curcop);
                } else if (paired) {
                    if (*s == close) {
                        // A closer that only ends an inner level falls through and is copied as
                        // text; the one that brings depth to 0 is not.
                        if (--depth <= 0) {
                            found = true;
                            break;
                        }
                    } else if (*s == open)
                        depth++;
                } else if (*s == termstr[0]
                           && (termlen == 1
                               || ((STRLEN)(bufend - s) >= termlen && !memcmp(s, termstr, termlen)))) {
                    found = true;
                    break;
                }
                if (utf8_src && !UTF8_IS_INVARIANT(*s))
                    has_utf8 = true;
                *to++ = *s;
            }
            *to = '\0';
            SvCUR_set(sv, (STRLEN)(to - SvPVX(sv)));
            if (found)
                break;
            // The chunk ended before the closer. Its line ending is normalised in the gathered
            // text before more is appended, because the fix looks only at the end of the string.
            S_fix_cr_at_end(sv);
            CopLINE_inc(ZN_curcop);
            PARSER->bufptr = PARSER->buffer_end;
            if (!Zarn_lex_next_chunk(0)) {
                SvREFCNT_dec(sv);
                CopLINE_set(ZN_curcop, first_line);
                return NULL;
            }
            // The next chunk may sit in different memory, so both ends are read again. depth is
            // kept, which lets brackets nest across lines.
            s = PARSER->bufptr;
            bufend = PARSER->buffer_end;
        }

        if (keep_delims)
            Zarn_sv_catpvn_flags(sv, termstr, termlen, 0);
        s += termlen;
    }
stored:
    S_last_termlen = termlen;
    // Text from the encoding path has been decoded to UTF-8. Otherwise the flag depends on whether
    // a non-ASCII byte or a multi-byte delimiter was met in a UTF-8 source.
    if (has_utf8 || ZN_encoding)
        SvUTF8_on(sv);
    PARSER->string_last_line = (I32)CopLINE(ZN_curcop);
    S_shrink(sv);
    // The first free slot decides which half this is. In s/a/b/ the a lands in quote_text and the
    // b, scanned next, in replacement_text.
    if (!PARSER->quote_text)
        PARSER->quote_text = sv;
    else
        PARSER->replacement_text = sv;
    return s;
}

/* ------------------------------------------------------------------ */
/* patterns, substitutions, transliterations                           */

static U32 S_pmflag(U32 flags, char c)
{
    switch (c) {
    case 'm': return flags | PMf_MULTILINE;
    case 's': return flags | PMf_SINGLELINE;
    case 'i': return flags | PMf_FOLD;
    case 'x': return flags | PMf_EXTENDED;
    case 'p': return flags | PMf_KEEPCOPY;
    case 'o': return flags | PMf_KEEP;
    case 'g': return flags | PMf_GLOBAL;
    case 'c': return flags | PMf_CONTINUE;
    }
    return flags;
}

void Zarn_pmflag(U32 *pmfl, int ch)
{
    Zarn_ck_warner_d(packWARN(WARN_DEPRECATED),
                     "Zarn_pmflag() is deprecated, and will be removed from the XS API");
    // Codes of 256 and above leave the flags alone; without the test the cast to char could turn
    // one into a valid modifier letter.
    if (ch < 256)
        *pmfl = S_pmflag(*pmfl, (char)ch);
}

static PMOP *S_new_pmop(I32 type)
{
    return (PMOP *)Zarn_newPMOP(type, 0);
}

/* A once-only pattern (m?...?) is remembered by its package, where
 * reset without arguments finds it. */
static void S_register_once(PMOP *pm)
{
    HV *const stash = ZN_curstash;
    if (!stash)
        return;
    MAGIC *mg = Zarn_mg_find((SV *)stash, ZARN_MAGIC_symtab);
    if (!mg) {
        Zarn_sv_magic((SV *)stash, NULL, ZARN_MAGIC_symtab, NULL, 0);
        mg = Zarn_mg_find((SV *)stash, ZARN_MAGIC_symtab);
    }
    if (!mg)
        return;
    // mg_len counts bytes, not patterns. With 8-byte pointers and two patterns stored, oldlen is
    // 16, newlen is 24 and the new pointer goes into slot 16 / 8 = 2.
    const U32 oldlen = mg->mg_ptr ? (U32)mg->mg_len : 0;
    const U32 newlen = oldlen + (U32)sizeof(PMOP *);
    // The length is stored back as an I32, so the block may not grow past the largest positive
    // value of that type, and the addition itself must not wrap.
    if (newlen < oldlen || newlen > 0x7fffffffu)
        Zarn_croak("panic: memory wrap");
    mg->mg_ptr = (char *)Zarn_safesysrealloc(mg->mg_ptr, newlen);
    ((PMOP **)mg->mg_ptr)[oldlen / sizeof(PMOP *)] = pm;
    mg->mg_len = (I32)newlen;
    pm->op_pmstash = stash;
}

// Serves the error message of Zarn_scan_pat. It gives NUL when nothing but space is left in the
// current buffer.
static char S_first_nonspace(const char *s)
{
    while (s < PARSER->buffer_end && isSPACE(*s))
        s++;
    return s < PARSER->buffer_end ? *s : '\0';
}

char *Zarn_scan_pat(char *start, I32 type)
{
    /* the buffer may be gone once the scan has read on */
    const char first = S_first_nonspace(start);
    char *s = Zarn_scan_str(start, 0, 0);
    if (!s) {
        if (first == '?')
            Zarn_croak("Search pattern not terminated or ternary operator parsed as search pattern");
        Zarn_croak("Search pattern not terminated");
    }
    // g and c are left out for OP_QR, so there such a letter ends the modifiers and stays in the
    // source text.
    const char *const valid = type == OP_QR ? "msixop" : "msixopgc";
    U32 flags = 0;
    // The test of *s comes first because strchr would accept the terminating NUL as a valid
    // modifier and run past the end.
    while (*s && strchr(valid, *s))
        flags = S_pmflag(flags, *s++);
    /* before the op is made: the warning may be fatal */
    if ((flags & PMf_CONTINUE) && !(flags & PMf_GLOBAL))
        Zarn_ck_warner(packWARN(WARN_REGEXP), "Use of /c modifier is meaningless without /g");
    PMOP *const pm = S_new_pmop(type);
    pm->op_pmflags |= flags;
    if (PARSER->string_open_delim == '?') {
        pm->op_pmflags |= PMf_ONCE;
        S_register_once(pm);
    }
    PARSER->token_op = (OP *)pm;
    PARSER->lookahead_value.ival = OP_MATCH;
    return s;
}

/* After the first half of s/// or tr///: a delimiter that closes itself
 * also opens the second half. */
static char *S_second_half_start(char *s)
{
    // In s/a/b/ the first scan ends after the middle slash, so s goes back onto it and the second
    // scan opens with it. In s{a}{b} the delimiters differ and the second scan finds its own
    // opener. The step is S_last_termlen bytes, not one, for multi-byte delimiters.
    if (PARSER->string_open_delim == PARSER->string_close_delim) {
        const char *const buf = SvPVX(PARSER->line_buffer);
        if ((STRLEN)(s - buf) >= S_last_termlen)
            s -= S_last_termlen;
    }
    return s;
}

static ZN_NORETURN void S_drop_first_and_die(const char *msg)
{
    // When the second scan fails it has freed its own value, but the first half is still held by
    // the parser record. It must be released before the croak, which does not return here.
    SvREFCNT_dec(PARSER->quote_text);
    PARSER->quote_text = NULL;
    Zarn_croak("%s", msg);
}

char *Zarn_scan_subst(char *start)
{
    PARSER->lookahead_value.ival = 0;
    char *s = Zarn_scan_str(start, 0, 0);
    if (!s)
        Zarn_croak("Substitution pattern not terminated");
    s = S_second_half_start(s);
    // The second scan overwrites string_first_line with the line of the replacement; saving it
    // lets the construct be reported from where its pattern began.
    const I32 first_line = PARSER->string_first_line;
    s = Zarn_scan_str(s, 0, 0);
    if (!s)
        S_drop_first_and_die("Substitution replacement not terminated");
    PARSER->string_first_line = first_line;

    int es = 0;
    U32 flags = 0;
    // e is counted, not flagged, because each one after the first adds a further eval. The loop
    // test keeps the NUL away from strchr.
    while (*s) {
        if (*s == 'e') {
            s++;
            es++;
        } else if (strchr("msixopgc", *s))
            flags = S_pmflag(flags, *s++);
        else
            break;
    }
    /* before the op is made: the warning may be fatal */
    if (flags & PMf_CONTINUE)
        Zarn_ck_warner(packWARN(WARN_REGEXP), "Use of /c modifier is meaningless in s///");
    PMOP *const pm = S_new_pmop(OP_SUBST);
    pm->op_pmflags |= flags;

    // The replacement is rebuilt as code: s/x/f(1)/ee becomes "eval do {f(1)}", and with a single
    // e it is "do {f(1)}".
    if (es) {
        SV *const old = PARSER->replacement_text;
        // Remembers the text after the substitution. A here-document inside the replacement takes
        // its body from there, since its own buffer holds just the replacement code.
        PARSER->outer_bufptr = s;
        PARSER->outer_bufend = PARSER->buffer_end;
        PARSER->string_last_line = 0;
        pm->op_pmflags |= PMf_EVAL;
        SV *const repl = Zarn_newSVpvn("", 0);
        while (es-- > 1)
            sv_catpvs(repl, "eval ");
        sv_catpvs(repl, "do {");
        STRLEN len = 0;
        const char *p = old ? SvPV_const(old, len) : "";
        Zarn_sv_catpvn_flags(repl, p, len, 0);
        // Without the new line a comment in the replacement would swallow the closing brace. A #
        // inside a string triggers it too, which costs only an extra line.
        if (memchr(p, '#', len))
            sv_catpvs(repl, "\n");
        sv_catpvs(repl, "}");
        if (old && SvUTF8(old))
            SvUTF8_on(repl);
        SvFLAGS(repl) |= ZN_SVf_EVALED_REPL;
        // Dropped only now, because p pointed into its text until the copy and the UTF-8 check
        // were done.
        SvREFCNT_dec(old);
        PARSER->replacement_text = repl;
    }
    PARSER->token_op = (OP *)pm;
    PARSER->lookahead_value.ival = OP_SUBST;
    return s;
}

char *Zarn_scan_trans(char *start)
{
    PARSER->lookahead_value.ival = 0;
    char *s = Zarn_scan_str(start, 0, 0);
    if (!s)
        Zarn_croak("Transliteration pattern not terminated");
    s = S_second_half_start(s);
    s = Zarn_scan_str(s, 0, 0);
    if (!s)
        S_drop_first_and_die("Transliteration replacement not terminated");

    U8 bits = 0;
    // Modifiers may come in any order and repeat without effect, and the first other character
    // ends them.
    for (;; s++) {
        if (*s == 'c')
            bits |= OPpTRANS_COMPLEMENT;
        else if (*s == 'd')
            bits |= OPpTRANS_DELETE;
        else if (*s == 's')
            bits |= OPpTRANS_SQUASH;
        else
            break;
    }
    /* no table yet: the flags set while the lists are read say whether it
     * will be a byte table or a swash, and until it is built an op thrown
     * away must free neither as the other */
    OP *const o = Zarn_newPVOP(OP_TRANS, 0, NULL);
    // Each half reports its own UTF-8 state, so a plain search list with a wide replacement sets
    // just OPpTRANS_TO_UTF. Under the bytes hint neither bit is added.
    if (!S_in_bytes()) {
        if (PARSER->quote_text && SvUTF8(PARSER->quote_text))
            bits |= OPpTRANS_FROM_UTF;
        if (PARSER->replacement_text && SvUTF8(PARSER->replacement_text))
            bits |= OPpTRANS_TO_UTF;
    }
    // The private byte is replaced except for OPpTARGET_MY, which the op's constructor may have
    // set.
    o->op_private = (U8)((o->op_private & OPpTARGET_MY) | bits);
    PARSER->token_op = o;
    PARSER->lookahead_value.ival = OP_TRANS;
    return s;
}

/* ------------------------------------------------------------------ */
/* here-documents                                                      */

/* CR-LF, LF-CR and lone CR from p to the end of the buffer become one new
 * line each. */
static void S_fold_crs(char *p)
{
    char *const end = PARSER->buffer_end;
    char *d = (char *)memchr(p, '\r', (size_t)(end - p));
    if (!d)
        return;
    char *s = d;
    // Works in place: the write position does not overtake the read position, since each step
    // reads at least as many bytes as it writes. "a\r\nb\rc" shrinks from six bytes to the five of
    // "a\nb\nc".
    while (s < end) {
        if (*s == '\r') {
            *d++ = '\n';
            s++;
            if (s < end && *s == '\n')
                s++;
        } else if (*s == '\n' && s + 1 < end && s[1] == '\r') {
            *d++ = *s;
            s += 2;
        } else
            *d++ = *s++;
    }
    *d = '\0';
    // buffer_end and the string's length describe the same end and must change together.
    PARSER->buffer_end = d;
    SvCUR_set(PARSER->line_buffer, (STRLEN)(d - SvPVX(PARSER->line_buffer)));
}

static bool S_heredoc_idchar(const char *s)
{
    if (isALNUM(*s))
        return true;
    return S_utf8_mode_strict() && (U8)*s >= 0xC0 && (U8)*s <= 0xFD
        && S_char_len(s, PARSER->buffer_end) > 1 && Zarn_is_utf8_alnum((const U8 *)s);
}

/* Finds key (klen bytes) in [s, e), counting the new lines passed. */
static char *S_find_key(char *s, char *e, const char *key, STRLEN klen)
{
    // A new line that begins the match is not counted, since the function returns before reaching
    // the increment. When the key is missing, every line passed has been counted, and the callers
    // set the line number back.
    for (; s < e; s++) {
        if (*s == key[0] && (STRLEN)(e - s) >= klen && !memcmp(s, key, klen))
            return s;
        if (*s == '\n')
            CopLINE_inc(ZN_curcop);
    }
    return NULL;
}

char *Zarn_scan_heredoc(char *s)
{
    parser_state *const p = PARSER;
    // Chooses where the body comes from: true means it is read chunk by chunk from the source,
    // false means it is looked for in text already in memory.
    const bool outer = p->source_handle && p->quote_op_type != OP_SCALAR;
    char *const tb = p->tokenbuf;
    char *d = tb;
    // The last byte is held back. The test against e below thus guarantees room for both the new
    // line and the NUL added to the key.
    char *const e = tb + ZN_TOKENBUF_SIZE - 1;
    char kind;

    s += 2;
    // In memory the key is searched for as "\nEOT\n", so it matches only a complete line. When
    // reading line by line each chunk is compared from its start, and "EOT\n" is enough.
    if (!outer)
        *d++ = '\n';
    // Blanks are skipped only in front of a quoted terminator. For a bare word s stays where it
    // was, so "<< EOT" does not pick up EOT and has an empty terminator.
    char *peek = s;
    while (peek < p->buffer_end && (*peek == ' ' || *peek == '\t'))
        peek++;
    if (*peek == '`' || *peek == '\'' || *peek == '"') {
        s = peek;
        kind = *s++;
        I32 len;
        s = Zarn_delimcpy(d, e, s, p->buffer_end, kind, &len);
        // The reported length can exceed the space that was available. Limiting it puts d exactly
        // at e, which the length check below turns into an error.
        d += len < (I32)(e - d) ? len : (I32)(e - d);
        if (s < p->buffer_end)
            s++;
    } else {
        // <<\EOT is treated as <<'EOT'.
        if (*s == '\\') {
            s++;
            kind = '\'';
        } else
            kind = '"';
        // With no name the key is a bare new line, so the body ends at the first empty line. The
        // warning does not stop the scan.
        if (!S_heredoc_idchar(s))
            Zarn_ck_warner_d(packWARN(WARN_DEPRECATED),
                             "Use of bare << to mean <<\"\" is deprecated");
        while (s < p->buffer_end && S_heredoc_idchar(s)) {
            STRLEN n = isALNUM(*s) ? 1 : S_char_len(s, p->buffer_end);
            for (STRLEN i = 0; i < n; i++, s++)
                if (d < e)
                    *d++ = *s;
        }
    }
    if (d >= e)
        Zarn_croak("Delimiter for here document is too long");
    *d++ = '\n';
    *d = '\0';
    const STRLEN klen = (STRLEN)(d - tb);
    /* the terminator as the program wrote it, for the message */
    const char *const shown = outer ? tb : tb + 1;

    // Must come before the search for the end of the line and for the key, as both look for \n
    // alone.
    S_fold_crs(s);

    /* the rest of the here-document's line, which lexing goes back to */
    char *keep_end;
    char *nl = outer ? NULL : (char *)memchr(s, '\n', (size_t)(p->buffer_end - s));
    keep_end = nl ? nl : p->buffer_end;
    // A private copy is needed because the buffer it comes from is overwritten below. As a
    // temporary it is also released when a missing terminator ends the scan.
    SV *const herewas = Zarn_newSVpvn(s, (STRLEN)(keep_end - s));
    Zarn_sv_2mortal(herewas);

    SV *const body = Zarn_newSV_type(SVt_PVIV);
    SvGROW(body, 80);
    SvCUR_set(body, 0);
    *SvPVX(body) = '\0';
    (void)SvPOK_only(body);
    I32 op_type = OP_SCALAR;
    SvIV_set(body, 0);
    if (kind == '\'') {
        op_type = OP_CONST;
        SvIV_set(body, -1);
    } else if (kind == '`') {
        op_type = OP_BACKTICK;
        SvIV_set(body, '\\');
    }
    /* the body is freed if a missing terminator dies */
    Zarn_sv_2mortal(body);
    S_lower_statement_line();
    const I32 first_line = (I32)CopLINE(ZN_curcop);
    p->string_first_line = first_line;
    p->string_open_delim = p->string_close_delim = '<';

    char *ret;
    if (p->quote_op_type == OP_SUBST && ZN_in_eval && !p->source_handle
        && p->outer_bufptr && p->outer_bufend) {
        /* s///e in an eval: the body follows the substitution in the
         * enclosing text */
        char *const ob = p->outer_bufptr, *const oe = p->outer_bufend;
        char *first_nl = (char *)memchr(ob, '\n', (size_t)(oe - ob));
        // The search starts on the new line itself, so a terminator directly on the next line is
        // found and gives an empty body.
        char *found = first_nl ? S_find_key(first_nl, oe, tb, klen) : NULL;
        if (!found) {
            CopLINE_set(ZN_curcop, first_line);
            Zarn_missingterm((char *)shown);
        }
        // found is the new line before the terminator, and that new line belongs to the body. For
        // "\nab\nEOT\n" the length is 3 and the body is "ab\n".
        Zarn_sv_setpvn(body, first_nl + 1, (STRLEN)(found - first_nl));
        // klen covers the new line on both sides of the name, so this lands on the one that ends
        // the terminator line.
        char *const rest = found + klen - 1;
        const STRLEN restlen = (STRLEN)(oe - rest);
        // Closes the gap, so that the body and its terminator are not lexed again as code when the
        // enclosing text is resumed. The areas can overlap, hence Move.
        Move(rest, first_nl + 1, restlen, char);
        first_nl[1 + restlen] = '\0';
        ret = s;
    } else if (!outer) {
        char *found = nl ? S_find_key(nl, p->buffer_end, tb, klen) : NULL;
        if (!found) {
            CopLINE_set(ZN_curcop, first_line);
            Zarn_missingterm((char *)shown);
        }
        Zarn_sv_setpvn(body, nl + 1, (STRLEN)(found - nl));
        /* the line passed by the statement continuing after the operator */
        CopLINE_inc(ZN_curcop);
        /* from the new line that ends the terminator line */
        char *const after = found + klen - 1;
        // Joins the rest of the operator's line to what follows the terminator. From "<<EOT .
        // $x;\nbody\nEOT\nnext;" the buffer becomes " . $x;\nnext;".
        Zarn_sv_catpvn_flags(herewas, after, (STRLEN)(p->buffer_end - after), 0);
        SV *const lb = p->line_buffer;
        STRLEN keep = SvCUR(herewas);
        SvGROW(lb, keep + 2);
        Move(SvPVX(herewas), SvPVX(lb), keep, char);
        SvCUR_set(lb, keep);
        SvPVX(lb)[keep] = '\0';
        char *const buf = SvPVX(lb);
        // The text before the operator is gone from the buffer, so the look-back pointers are all
        // set to its start, and the operator positions are cleared because they referred to the
        // old contents.
        p->bufptr = p->prev_bufptr = p->prev_prev_bufptr = p->line_begin = buf;
        p->buffer_end = buf + keep;
        p->last_unop_pos = p->last_listop_pos = NULL;
        ret = buf;
        goto done;
    } else {
        for (;;) {
            // Marks the current chunk as used up. What was left of the operator's line is already
            // in herewas.
            p->bufptr = p->buffer_end;
            CopLINE_inc(ZN_curcop);
            if (!Zarn_lex_next_chunk(0)) {
                CopLINE_set(ZN_curcop, first_line);
                Zarn_missingterm((char *)shown);
            }
            char *const line = p->bufptr;
            SV *const lb = p->line_buffer;
            // Done before the comparison, so a terminator line ending in CR-LF still matches a key
            // that ends in a plain new line.
            S_fix_cr_at_end(lb);
            p->buffer_end = SvPVX(lb) + SvCUR(lb);
            p->line_begin = p->prev_bufptr = p->prev_prev_bufptr = line;
            p->last_unop_pos = p->last_listop_pos = NULL;
            if ((STRLEN)(p->buffer_end - line) >= klen && !memcmp(line, tb, klen)) {
                // The terminator's new line is overwritten with a space and the saved rest of the
                // line follows it. With the line at offset 0 and the key "EOT\n", off is 3, the
                // buffer becomes "EOT " plus the saved text, and lexing goes on at offset 4, past
                // the terminator.
                const STRLEN off = (STRLEN)(line - SvPVX(lb)) + klen - 1;
                SvPVX(lb)[off] = ' ';
                STRLEN hl;
                const char *hp = SvPV_const(herewas, hl);
                /* the buffer only grows: keep the key's offset */
                SvCUR_set(lb, off + 1);
                Zarn_sv_catpvn_flags(lb, hp, hl, 0);
                // Appending may have moved the buffer, so the address is taken again and the
                // return position is rebuilt from off.
                char *const buf = SvPVX(lb);
                p->buffer_end = buf + SvCUR(lb);
                p->bufptr = p->line_begin = p->prev_bufptr = p->prev_prev_bufptr = buf;
                ret = buf + off + 1;
                break;
            }
            Zarn_sv_catpvn_flags(body, line, (STRLEN)(p->buffer_end - line), 0);
            p->bufptr = p->buffer_end;
        }
        goto done;
    }
done:
    p->string_last_line = (I32)CopLINE(ZN_curcop);
    S_shrink(body);
    if (!S_in_bytes()) {
        // A UTF-8 source does not by itself make the body UTF-8; the flag is set only when its
        // bytes form a valid string.
        if (S_utf8_mode_strict() && Zarn_is_utf8_string((const U8 *)SvPVX(body), SvCUR(body)))
            SvUTF8_on(body);
        else if (ZN_encoding)
            Zarn_sv_recode_to_utf8(body, ZN_encoding);
    }
    // The body is still on the list of temporaries, which will give up one reference. The extra
    // one belongs to the parser record.
    SvREFCNT_inc_simple_void_NN(body);     /* out of the temporaries */
    p->quote_text = body;
    p->lookahead_value.ival = op_type;
    return ret;
}

/* ------------------------------------------------------------------ */
/* <FH>, <$fh>, <> and globs                                           */

static bool S_is_real_glob(SV *sv)
{
    return sv && SvTYPE(sv) == SVt_PVGV && GvGP((GV *)sv);
}

// Looks for a replacement readline in the current package first and then in the global one. A sub
// counts only if it was imported, so one merely defined under that name is ignored.
static GV *S_readline_override(void)
{
    GV *gv = Zarn_gv_fetchpvn_flags("readline", 8, GV_NOTQUAL, SVt_PVCV);
    if (gv && SvTYPE(gv) == SVt_PVGV && GvGP(gv) && GvCVu(gv) && GvIMPORTED_CV(gv))
        return gv;
    if (ZN_globalstash) {
        SV **svp = Zarn_hv_fetch(ZN_globalstash, "readline", 8, 0);
        if (svp && S_is_real_glob(*svp) && GvCVu((GV *)*svp) && GvIMPORTED_CV((GV *)*svp))
            return (GV *)*svp;
    }
    return NULL;
}

char *Zarn_scan_inputsymbol(char *start)
{
    parser_state *const p = PARSER;
    char *s = start;
    // The operator has to close on its own line, so the search for > stops at the first new line.
    char *end = (char *)memchr(s, '\n', (size_t)(p->buffer_end - s));
    if (!end)
        end = p->buffer_end;
    I32 len;
    char *const tb = p->tokenbuf;
    s = Zarn_delimcpy(tb, tb + ZN_TOKENBUF_SIZE, s + 1, end, '>', &len);
    // len is the full length, which may be more than was copied, so it is checked before it is
    // used as an index.
    if (len >= ZN_TOKENBUF_SIZE)
        Zarn_croak("Excessively long <> operator");
    if (s >= end)
        Zarn_croak("Unterminated <> operator");
    s++;
    tb[len] = '\0';

    char *d = tb;
    // A lone $ is not skipped, so <$> fails the name test and is read as a glob.
    if (*d == '$' && d[1])
        d++;
    while (*d) {
        if (isALNUM(*d) || *d == '\'' || *d == ':')
            d++;
        else if (S_utf8_mode_strict() && (U8)*d >= 0xC0 && (U8)*d <= 0xFD
                 && S_char_len(d, tb + len) > 1 && Zarn_is_utf8_alnum((const U8 *)d))
            d += S_char_len(d, tb + len);
        else
            break;
    }
    // Something other than a plain name or simple scalar was found, as in <*.c>. The text is
    // scanned again from start as a delimited string, which handles nesting and may run over
    // several lines, and lands in quote_text.
    if (d - tb != len) {
        p->lookahead_value.ival = OP_GLOB;
        s = Zarn_scan_str(start, 0, 0);
        if (!s)
            Zarn_croak("Glob not terminated");
        return s;
    }

    d = tb;
    // <> reads from ARGV; the five bytes copied include the NUL.
    if (!len)
        Copy("ARGV", d, 5, char);
    GV *const override = S_readline_override();
    OP *operand;
    bool scalar_var = false;
    if (*d == '$') {
        scalar_var = true;
        PADOFFSET tmp = Zarn_pad_findmy(tb, strlen(tb), 0);
        AV *const names = ZN_comppad_name;
        // The index is checked against the name list before use. Where no name entry results, the
        // variable is looked up as a package variable instead.
        SV *const pname = tmp != NOT_IN_PAD && tmp != PAD_NOT_FOUND && names && AvARRAY(names)
            && (I32)tmp <= AvFILLp(names) ? AvARRAY(names)[tmp] : NULL;
        if (!pname)
            tmp = NOT_IN_PAD;
        // Unless both mask bits are set in the name entry, the op refers to the pad slot itself.
        // An entry with both set is resolved through the package recorded in it, so $fh becomes
        // Pkg::fh even when the current package is a different one.
        if (pname && (SvFLAGS(pname) & 0x40040000u) != 0x40040000u) {
            operand = Zarn_newOP(OP_PADSV, 0);
            operand->op_targ = tmp;
        } else {
            GV *gv;
            const I32 flags = ZN_in_eval ? (GV_ADDMULTI | GV_ADDINEVAL) : GV_ADDMULTI;
            if (pname) {
                HV *const stash = PadnameOURSTASH(pname);
                const char *const sname = stash ? HvNAME(stash) : "main";
                SV *const full = Zarn_sv_2mortal(Zarn_newSVpvf("%s::%s", sname ? sname : "main",
                                                               tb + 1));
                gv = Zarn_gv_fetchpv(SvPVX(full), flags, SVt_PV);
            } else
                gv = Zarn_gv_fetchpv(tb + 1, flags, SVt_PV);
            operand = Zarn_newUNOP(OP_RV2SV, 0, Zarn_newGVOP(OP_GV, 0, gv));
        }
    } else {
        GV *const gv = Zarn_gv_fetchpv(d, GV_ADD, SVt_PVIO);
        operand = Zarn_newGVOP(OP_GV, 0, gv);
    }
    // With an override the operand becomes the argument of a sub call: the list holds the operand
    // first and the code reference last.
    if (override)
        p->token_op = Zarn_newUNOP(OP_ENTERSUB, OPf_STACKED,
                                   Zarn_append_elem(OP_LIST, operand,
                                                    Zarn_newCVREF(0, Zarn_newGVOP(OP_GV, 0, override))));
    else
        p->token_op = Zarn_newUNOP(OP_READLINE, scalar_var ? OPf_SPECIAL : 0, operand);
    p->lookahead_value.ival = 0;
    return s;
}

ZN_END_EXTERN_C
