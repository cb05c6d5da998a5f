/* toke_interp.cpp: interpolated strings.  A quote-like construct whose
 * text needs work is lexed as a level of its own: its constant pieces
 * (with their escapes processed) and its variables come out as the
 * tokens of a concatenation, a join of an array, or the operand list of a
 * pattern op.  Also the constant-overloading handlers of %^H.
 *
 * Croaks are siglongjmp: nothing here holds an object with a destructor.
 */
#include "zarn.h"
#include "op_int.h"
#include "toke_int.h"

#include <string.h>

// Lexes the text of a quote-like construct as a nested level. Zarn_sublex_start returns a finished
// term or arranges for Zarn_sublex_push to swap the quoted text in as the line buffer;
// Zarn_yylex_string_state then picks a handler by lex_state, and Zarn_sublex_done ends the level
// or moves on to a replacement. The handlers share the parser record: interp_count tells whether a
// piece needs a joining token before it, casemod_depth how many case modifiers are open,
// pattern_op whether a pattern is being read. Forced tokens come out last one first, so the code
// queues them in reverse.
ZN_START_EXTERN_C

/* ---- provided by another area ---- */
int Zarn_yylex_code(void);
extern SV *ZN_encoding;

#define PARSER ZN_parser

#ifndef HINT_NEW_STRING
#  define HINT_NEW_STRING  0x8000
#endif
#ifndef HINT_NEW_RE
#  define HINT_NEW_RE      0x10000
#endif
#ifndef HINT_LOCALIZE_HH
#  define HINT_LOCALIZE_HH 0x20000
#endif
#define HINT_UTF8_SOURCE 0x800000
#define HINT_BYTES_BIT   0x8

/* set by the substitution scanner on the text of an s///e replacement */
#define SVrepl_EVALED 0x40000000

// The bytes hint of the current op overrides the buffer's UTF-8 flag, but not the source hint in
// ZN_hints, which is enough by itself.
static bool S_source_is_utf8(void)
{
    return (SvUTF8(PARSER->line_buffer) && !(CopHINTS_get(ZN_curcop) & HINT_BYTES_BIT))
        || (ZN_hints & HINT_UTF8_SOURCE);
}

/* The joining token between two pieces: a list at the outermost level of
 * a pattern, else a concatenation.  The concatenation is returned as is:
 * a "=" after a case modifier is text, never an assignment. */
static int S_join_token(bool list)
{
    PARSER->expecting = EXPECT_TERM;
    if (list)
        return ',';
    PARSER->lookahead_value.ival = OP_CONCAT;
    return TK_ADDITIVE;
}

static void S_force_plain(I32 type, I32 value)
{
    // The value goes into the slot at forced_count before Zarn_force_next is told the token's
    // type.
    PARSER->forced_values[PARSER->forced_count].ival = value;
    Zarn_force_next(type);
}

/* ------------------------------------------------------------------ */
/* entering and leaving a level                                        */

int Zarn_sublex_start(void)
{
    parser_state *const p = PARSER;
    const I32 t = p->lookahead_value.ival;

    // OP_NULL means the scanner has already built the whole op: it is handed over as a term, and
    // token_op is cleared so that it has one owner.
    if (t == OP_NULL) {
        p->lookahead_value.opval = p->token_op;
        p->token_op = NULL;
        return TK_TERM;
    }
    // Text with nothing to interpolate becomes a single constant op here, and no level is entered.
    if (t == OP_CONST || t == OP_READLINE) {
        SV *const text = p->quote_text;
        if (!text)
            Zarn_croak("panic: sublex_start without text");
        SV *sv = Zarn_tokeq(text);
        if (sv == text) {
            /* the scanner's value carries the delimiter; a constant
             * needs none */
            sv = Zarn_newSVpvn(SvPVX(text), SvCUR(text));
            if (SvUTF8(text))
                SvUTF8_on(sv);
            SvREFCNT_dec(text);
        }
        p->lookahead_value.opval = Zarn_newSVOP(t, 0, sv);
        // The text has been consumed; a pointer left here would be taken for the next construct's
        // text.
        p->quote_text = NULL;
        if (t == OP_READLINE)
            p->expecting = EXPECT_TERM_OR_DOR;
        return TK_TERM;
    }
    if (t == OP_BACKTICK && p->token_op) {
        /* an overriding readpipe: its first argument gets the text */
        if (!p->quote_text)
            Zarn_croak("panic: sublex_start without text");
        SV *const sv = Zarn_tokeq(p->quote_text);
        OP *const list = cUNOPx(p->token_op)->op_first;
        OP *arg = list ? cUNOPx(list)->op_first : NULL;
        // The first child of the argument list may be something other than a constant; one step to
        // its sibling is then enough to look for the placeholder argument.
        if (arg && arg->op_type != OP_CONST)
            arg = arg->op_sibling;
        if (arg && arg->op_type == OP_CONST) {
            SvREFCNT_dec(cSVOPx(arg)->op_sv);
            // The op takes over the reference to the text. Without a constant to receive it, the
            // text is released instead.
            cSVOPx(arg)->op_sv = sv;
        } else
            SvREFCNT_dec(sv);
        p->lookahead_value.opval = p->token_op;
        p->token_op = NULL;
        p->quote_text = NULL;
        return TK_TERM;
    }
    // Kept aside because lex_state is about to be overwritten; Zarn_sublex_push puts it back
    // before saving it, so leaving the level returns to the state around the quote.
    p->outer_lex_state = p->lex_state;
    p->sublex_op_type = (U16)t;
    p->sublex_op = p->token_op;
    // The next request for a token now reaches Zarn_sublex_push, after the parser has had the
    // token returned here.
    p->lex_state = LEXSTATE_SUBLEX_PUSH;
    p->expecting = EXPECT_TERM;
    // A prepared op travels to the parser in the token's value, while sublex_op keeps a second
    // pointer for the level. Without one, lookahead_value still holds the op type that the list
    // token needs.
    if (p->token_op) {
        p->lookahead_value.opval = p->token_op;
        p->token_op = NULL;
        return TK_PATTERN_OP;
    }
    return TK_BUILTIN_LIST_PAREN;
}

/* Runs when a level's scope ends, after its replacement text is freed:
 * the record must not point at it any more. */
static void S_forget_replacement(void *repl)
{
    // The record may have been cleared at the switch to the replacement, or hold a different text
    // by now, so it is reset only if it still points at this one.
    if (ZN_parser && ZN_parser->replacement_text == (SV *)repl)
        ZN_parser->replacement_text = NULL;
}

int Zarn_sublex_push(void)
{
    parser_state *const p = PARSER;
    if (!p->quote_text)
        Zarn_croak("panic: sublex_push without text");
    Zarn_push_scope();
    // Must come before the SAVEI8 of lex_state below; otherwise the end of the scope would restore
    // LEXSTATE_SUBLEX_PUSH and try to enter a level again.
    p->lex_state = p->outer_lex_state;
    SAVEBOOL(p->joining_array);
    SAVEI32(p->bracket_depth);
    SAVEI32(p->casemod_depth);
    SAVEI32(p->interp_count);
    SAVEI8(p->lex_state);
    SAVEVPTR(p->pattern_op);
    SAVEI16(p->quote_op_type);
    Zarn_save_I32((I32 *)&ZN_curcop->cop_line);
    // These pointers all refer to the outer line buffer, so they are saved along with it and set
    // anew below for the quoted text.
    SAVEPPTR(p->bufptr);
    SAVEPPTR(p->buffer_end);
    SAVEPPTR(p->prev_bufptr);
    SAVEPPTR(p->prev_prev_bufptr);
    SAVEPPTR(p->last_listop_pos);
    SAVEPPTR(p->last_unop_pos);
    SAVEPPTR(p->line_begin);
    SAVESPTR(p->line_buffer);
    SAVEGENERICPV(p->bracket_kinds);
    SAVEGENERICPV(p->casemod_kinds);

    p->line_buffer = p->quote_text;
    p->quote_text = NULL;
    char *const b = SvPVX(p->line_buffer);
    p->bufptr = p->prev_bufptr = p->prev_prev_bufptr = p->line_begin = b;
    p->buffer_end = b + SvCUR(p->line_buffer);
    p->last_unop_pos = p->last_listop_pos = NULL;
    // This frees the quoted text itself, whatever line_buffer points at later: Zarn_sublex_done
    // may have switched it to the replacement by then. Registered after the save of line_buffer,
    // it runs before the outer buffer is put back.
    SAVEFREESV(p->line_buffer);
    /* The replacement of s/// or tr/// is freed with the level's own
     * saves, not from the switch to it: error recovery in the parser
     * unwinds the save stack to where a frame was shifted, and a later
     * entry would free the text the lexer is still reading. */
    if (p->replacement_text
        && (p->sublex_op_type == OP_SUBST || p->sublex_op_type == OP_TRANS)) {
        // The save stack unwinds last in, first out, so registering this ahead of the free makes
        // it run after it. It compares the pointer and does not look into the freed text.
        SAVEDESTRUCTOR_X(S_forget_replacement, p->replacement_text);
        SAVEFREESV(p->replacement_text);
    }

    p->joining_array = false;
    p->bracket_depth = 0;
    Newxz(p->bracket_kinds, ZN_BRACKET_KINDS_INIT, char);
    Newxz(p->casemod_kinds, ZN_CASEMOD_KINDS_INIT, char);
    p->casemod_depth = 0;
    // Zero means that no piece has been produced yet: the first one goes out without a joining
    // token.
    p->interp_count = 0;
    p->lex_state = LEXSTATE_STRING_TEXT;

    // Lines inside the level are counted from where the string began; the outer line number was
    // saved above.
    CopLINE_set(ZN_curcop, p->string_first_line);
    p->quote_op_type = p->sublex_op_type;
    // A transliteration leaves this NULL, as does a plain string, so the pattern rules for "$",
    // "#" and escapes do not apply to them.
    p->pattern_op = (p->sublex_op_type == OP_MATCH || p->sublex_op_type == OP_QR
                     || p->sublex_op_type == OP_SUBST) ? p->sublex_op : NULL;
    // Opens the operand list; the matching ")" comes from the end of Zarn_sublex_done.
    return '(';
}

int Zarn_sublex_done(void)
{
    parser_state *const p = PARSER;
    // A level must yield at least one operand, so empty text gives an empty constant. The
    // increment makes the next call go on to the closing steps: for "" the parser sees "(", the
    // constant, then ")".
    if (!p->interp_count++) {
        SV *const sv = newSVpvs("");
        if (SvUTF8(p->line_buffer))
            SvUTF8_on(sv);
        p->expecting = EXPECT_OPERATOR;
        p->lookahead_value.opval = Zarn_newSVOP(OP_CONST, 0, sv);
        return TK_TERM;
    }
    // Open modifiers are closed first, one ")" at a time: S_casemod pops one per call at the end
    // of the text and goes back to the text state when none is left.
    if (p->casemod_depth) {
        p->lex_state = LEXSTATE_CASEMOD;
        return Zarn_yylex();
    }
    if (p->replacement_text
        && (p->quote_op_type == OP_SUBST || p->quote_op_type == OP_TRANS)) {
        /* from the pattern (or search list) to the replacement, in the
         * same level */
        p->line_buffer = p->replacement_text;
        // From here on the text is read by string rules, not pattern rules; Zarn_scan_const
        // recognizes a replacement by this NULL together with OP_SUBST.
        p->pattern_op = NULL;
        char *const b = SvPVX(p->line_buffer);
        p->bufptr = p->prev_bufptr = p->prev_prev_bufptr = p->line_begin = b;
        p->buffer_end = b + SvCUR(p->line_buffer);
        p->last_unop_pos = p->last_listop_pos = NULL;
        p->joining_array = false;
        p->bracket_depth = p->casemod_depth = 0;
        p->casemod_kinds[0] = '\0';
        p->interp_count = 0;
        // Code to be evaluated is lexed as code at once. Counting it as one piece keeps an empty
        // replacement from gaining an empty constant, and replacement_text stays set so that
        // S_interp_end can recognize the end of the code.
        if (SvFLAGS(p->line_buffer) & SVrepl_EVALED) {
            p->lex_state = LEXSTATE_STRING_CODE;
            p->interp_count = 1;
        } else {
            p->lex_state = LEXSTATE_STRING_TEXT;
            // Cleared so that the next arrival at the end of the text closes the level instead of
            // switching again.
            p->replacement_text = NULL;
        }
        // Separates the pattern or search list from the replacement in the operand list.
        return ',';
    }
    Zarn_pop_scope();
    // Computed from the restored buffer's present length, so the saved end pointer is not relied
    // on. This has to follow the pop, which brings the outer line_buffer back.
    p->buffer_end = SvPVX(p->line_buffer) + SvCUR(p->line_buffer);
    p->expecting = EXPECT_OPERATOR;
    p->sublex_op_type = 0;
    return ')';
}

/* ------------------------------------------------------------------ */
/* constant text and escapes                                           */

/* The output grows before every store, so no escape (UTF-8 upgrades,
 * character names, rewritten \N escapes) can write past its end. */
static char *S_room(SV *sv, char *d, STRLEN n, STRLEN rest)
{
    // The position is kept as an offset because growing may move the body; callers must go on with
    // the returned pointer.
    const STRLEN used = (STRLEN)(d - SvPVX(sv));
    if (used + n + 1 > SvLEN(sv)) {
        // The extra byte is for the final NUL. Asking for the remaining source and at least double
        // the size keeps regrowth rare: with 10 bytes used, 13 wanted, 5 left and a size of 12,
        // want is 29.
        STRLEN want = used + n + 1 + rest;
        if (want < SvLEN(sv) * 2)
            want = SvLEN(sv) * 2;
        SvGROW(sv, want);
    }
    return SvPVX(sv) + used;
}

/* Re-codes the bytes stored so far as UTF-8; returns the new end. */
static char *S_upgrade_output(SV *sv, char *d, STRLEN rest)
{
    const STRLEN used = (STRLEN)(d - SvPVX(sv));
    STRLEN high = 0;
    // A byte of 0x80 or above takes two bytes in UTF-8, so the count of them is the exact growth.
    // With none, the stored text is the same in both encodings.
    for (STRLEN i = 0; i < used; i++)
        if ((U8)SvPVX(sv)[i] >= 0x80)
            high++;
    if (!high)
        return d;
    // May move the body, so the base pointer is read after it.
    d = S_room(sv, d, high, rest);
    char *const b = SvPVX(sv);
    char *src = b + used;
    char *dst = src + high;
    // Works from the end backwards so that the wider output never overwrites bytes still to be
    // read. Byte 0xE9 becomes 0xC3 0xA9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
    while (src > b) {
        const U8 c = (U8)*--src;
        if (c < 0x80)
            *--dst = (char)c;
        else {
            *--dst = (char)(0x80 | (c & 0x3F));
            *--dst = (char)(0xC0 | (c >> 6));
        }
    }
    return b + used + high;
}

/* Letters of a character name outside the deprecated set. */
static bool S_name_start_ok(UV c)
{
    if (c > 255)
        return true;
    // In Latin-1 the letters above 0xC0 are interrupted by the multiplication sign 0xD7 and the
    // division sign 0xF7; the three separate codes are the ordinal indicators and the micro sign.
    return isALPHA(c) || c == 0xAA || c == 0xB5 || c == 0xBA
        || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// Digits and the listed punctuation pass only after the first character, so a name such as "A1" is
// accepted and "1A" draws the warning.
static bool S_name_char_ok(UV c)
{
    return S_name_start_ok(c) || isDIGIT(c) || c == ' ' || c == '(' || c == ')'
        || c == '-' || c == ':' || c == '_' || c == 0xA0;
}

static void S_check_name_chars(const char *name, STRLEN len, bool utf8)
{
    const char *const e = name + len;
    const char *s = name;
    bool first = true;
    while (s < e) {
        STRLEN l = 1;
        UV c = (U8)*s;
        if (utf8 && c >= 0x80) {
            // A length of zero from the decoder is turned into one, so that the loop always
            // advances.
            c = Zarn_utf8n_to_uvuni((const U8 *)s, (STRLEN)(e - s), &l, 0);
            if (!l)
                l = 1;
        }
        if (first ? !S_name_start_ok(c) : !S_name_char_ok(c)) {
            Zarn_ck_warner_d(packWARN(WARN_DEPRECATED),
                             "Deprecated character(s) in \\N{...} starting at '%.*s'",
                             (int)(e - s), s);
            // One warning per name, quoting it from the first offending character on.
            return;
        }
        first = false;
        s += l;
    }
}

// Copies text into a new constant, processing escapes, until the end or until something another
// state must handle: a variable or a case modifier. Returns the place where it stopped. The
// constant op is left in lookahead_value, except when the scan stops where it started: then
// nothing is made, and the caller has to check for that.
char *Zarn_scan_const(char *start)
{
    parser_state *const p = PARSER;
    char *const send = p->buffer_end;
    char *s = start;
    /* room for the rest of the text: a body even when nothing is left */
    SV *sv = Zarn_newSV((STRLEN)(send > start ? send - start : 0) + 1);
    SvPOK_only(sv);
    /* the parser frees it if a range check or an escape croaks */
    p->const_in_progress = sv;
    char *d = SvPVX(sv);
    // Two separate facts: has_utf8 describes the output built so far, this_utf8 the source being
    // read. Output starts as bytes and is upgraded when a character first requires it.
    bool has_utf8 = false;
    bool this_utf8 = S_source_is_utf8();
    const bool in_trans = p->quote_op_type == OP_TRANS;
    OP *const trans_op = in_trans ? p->sublex_op : NULL;
    // The replacement is still pending while the search list is read, and is cleared at the
    // switch, so this tells the two lists of a transliteration apart.
    const bool search_list = p->replacement_text != NULL;
    OP *const pat = p->pattern_op;
    const bool in_repl = p->quote_op_type == OP_SUBST && !pat;
    bool dorange = false, didrange = false;

    if (trans_op) {
        // UTF-8 in either list makes the output UTF-8, so a second list follows the first; how the
        // source bytes are read depends on the flag of the list at hand.
        has_utf8 = (trans_op->op_private & (OPpTRANS_FROM_UTF | OPpTRANS_TO_UTF)) != 0;
        this_utf8 = (trans_op->op_private
                     & (search_list ? OPpTRANS_FROM_UTF : OPpTRANS_TO_UTF)) != 0;
    }

#define REST ((STRLEN)(send > s ? send - s : 0))
// Reassigns d, since the output may move; any other pointer into it must be taken afterwards.
#define ROOM(n) (d = S_room(sv, d, (STRLEN)(n), REST))

    /* a pending range is completed after its upper end, even at the end */
    while (s < send || dorange) {
        UV uv;
        if (in_trans) {
            // The previous pass stored the upper end, so both bounds are now the last things in
            // the output.
            if (dorange) {
                if (d == SvPVX(sv)) {
                    ;           /* the bounds stored nothing */
                } else if (has_utf8) {
                    /* a marker the transliteration compiler reads: before
                     * the upper end's first byte */
                    ROOM(1);
                    // Reached when the upper end itself caused the upgrade, as in a-\x{100}: the
                    // walk passes over continuation bytes to the first byte of that character, and
                    // the marker is slipped in before it.
                    char *c = d - 1;
                    while (c > SvPVX(sv) && ((U8)*c & 0xC0) == 0x80)
                        c--;
                    memmove(c + 1, c, (size_t)(d - c));
                    *c = (char)0xFF;
                    d++;
                } else if (d - SvPVX(sv) >= 2) {
                    const int min = (U8)d[-2];
                    const int max = (U8)d[-1];
                    if (min > max)
                        Zarn_croak("Invalid range \"%c-%c\" in transliteration operator",
                                   (char)min, (char)max);
                    // The two bounds are replaced by the full run: for a-e, "a" and "e" are taken
                    // off and the five letters a to e written. A run has at most 256 bytes, hence
                    // the room asked for.
                    d -= 2;
                    ROOM(256);
                    for (int i = min; i <= max; i++)
                        *d++ = (char)i;
                }
                dorange = false;
                // Remembered until the next ordinary character, so that the second "-" of a-c-e is
                // refused.
                didrange = true;
                continue;
            }
            // A "-" that is first or last in the text falls through and is stored as itself.
            if (*s == '-' && s + 1 < send && s != start) {
                if (didrange)
                    Zarn_croak("Ambiguous range in transliteration operator");
                if (has_utf8) {
                    ROOM(1);
                    *d++ = (char)0xFF;
                    s++;
                    continue;
                }
                // The upper end is stored by the rest of this pass, escapes included, and the
                // range is expanded at the top of the next one.
                dorange = true;
                s++;
            } else
                didrange = false;
        } else if (*s == '(' && pat && s[1] == '?') {
            // A pattern comment is copied up to its ")", so that a "$" or "@" in it does not start
            // interpolation.
            if (s[2] == '#') {
                while (s + 1 < send && *s != ')') {
                    ROOM(1);
                    *d++ = *s++;
                }
            } else if (s[2] == '{' || (s[2] == '?' && s[3] == '{')) {
                /* copy the code block whole, to its balancing brace */
                I32 count = 1;
                char *r = s + (s[2] == '{' ? 3 : 4);
                while (count && r < send) {
                    if (*r == '\\' && r + 1 < send)
                        r++;
                    else if (*r == '{')
                        count++;
                    else if (*r == '}')
                        count--;
                    r++;
                }
                // After the loop r is past the closing brace. Unless ")" follows, it steps back so
                // that the last character goes through the ordinary handling below.
                if (r >= send || *r != ')')
                    r--;
                ROOM(r - s);
                while (s < r)
                    *d++ = *s++;
            }
        } else if (*s == '#' && pat && (cPMOPx(pat)->op_pmflags & PMf_EXTENDED)) {
            // Under PMf_EXTENDED a comment runs to the end of the line; copying it here keeps
            // variables in it from being interpolated.
            while (s + 1 < send && *s != '\n') {
                ROOM(1);
                *d++ = *s++;
            }
        } else if (*s == '@' && s + 1 < send) {
            // An "@" followed by something that cannot begin an array name, such as a blank, stays
            // text. In a pattern "@+" and "@-" stay text as well.
            const U8 c = (U8)s[1];
            if (isWORDCHAR(c) || c == ':' || c == '\'' || c == '{' || c == '$')
                break;
            if (this_utf8 && c >= 0xC0 && c <= 0xFD && Zarn_is_utf8_alnum((const U8 *)s + 1))
                break;
            if (!pat && (c == '+' || c == '-'))
                break;
        } else if (*s == '$') {
            if (!pat)
                break;
            // In a pattern, a "$" at the end or before one of these characters is an anchor: both
            // dollars in foo$|bar$ are kept as text.
            if (s + 1 < send && !strchr("()| \r\n\t", s[1])) {
                if (s[1] == '\\')
                    Zarn_ck_warner(packWARN(WARN_AMBIGUOUS),
                                   "Possible unintended interpolation of $\\ in regex");
                break;
            }
        }

        if (s >= send)
            continue;       /* a range whose upper end is still to come */

        if (*s == '\\' && s + 1 < send) {
            const char c = s[1];
            // In a replacement \1 is rewritten to $1 in the source buffer, and the scan stops
            // there so that it is read as a variable. With a second digit, as in \10, it remains
            // an octal escape.
            if (in_repl && c >= '1' && c <= '9' && !(s + 2 < send && isDIGIT(s[2]))) {
                Zarn_ck_warner(packWARN(WARN_SYNTAX), "\\%c better written as $%c", c, c);
                *s = '$';
                break;
            }
            // Left for S_casemod. The test of c matters because strchr also finds the terminating
            // NUL.
            if (!in_trans && c && strchr("lLuUEQ", c))
                break;
            // Pattern escapes are passed on undecoded. Copying the backslash and then the next
            // character together also keeps an escaped "$" or "@" from stopping the scan. \N{...}
            // is decoded here unless Zarn_regcurly accepts the braces.
            if (pat && !(c == 'N' && s[2] == '{' && !Zarn_regcurly(s + 2))) {
                ROOM(1);
                *d++ = *s++;
                goto default_action;
            }
            // Marks the backslash, so that a \N escape can later be copied or reported in full.
            char *const esc = s;
            s += 2;
            switch (c) {
            case '-':
                if (in_trans) {
                    ROOM(1);
                    *d++ = '-';
                    continue;
                }
                s--;
                goto unrecognized;
            case '0': case '1': case '2': case '3':
            case '4': case '5': case '6': case '7': {
                I32 flags = 0;
                STRLEN len = 3;
                // Back to the first digit, which is part of the number. At most three are read,
                // and fewer near the end of the text: \101 is 65, the letter A.
                s--;
                if (len > REST)
                    len = REST;
                uv = Zarn_grok_oct(s, &len, &flags, NULL);
                s += len;
                goto insert_number;
            }
            case 'x': {
                if (*s == '{') {
                    char *const e = (char *)memchr(s, '}', (size_t)(send - s));
                    if (!e) {
                        // Steps over the brace only: the error is reported and the rest is then
                        // read as ordinary text.
                        s++;
                        Zarn_yyerror("Missing right brace on \\x{}");
                        continue;
                    }
                    I32 flags = SCAN_UNDERSCORES | SCAN_NO_PREFIX;
                    // The length between the braces: 3 for \x{100}. Scanning resumes after the
                    // brace however many digits were accepted.
                    STRLEN len = (STRLEN)(e - s - 1);
                    uv = Zarn_grok_hex(s + 1, &len, &flags, NULL);
                    s = e + 1;
                } else {
                    I32 flags = SCAN_NO_PREFIX;
                    // Without braces at most two digits belong to the escape: \x414 is the
                    // character 0x41 followed by the text "4".
                    STRLEN len = 2;
                    if (len > REST)
                        len = REST;
                    uv = Zarn_grok_hex(s, &len, &flags, NULL);
                    s += len;
                }
                goto insert_number;
            }
            case 'N': {
                if (*s != '{') {
                    Zarn_yyerror("Missing braces on \\N{}");
                    continue;
                }
                char *const e = (char *)memchr(s, '}', (size_t)(send - s));
                if (!e) {
                    Zarn_yyerror(pat ? "Missing right brace on \\N{} or unescaped left brace after \\N."
                                     : "Missing right brace on \\N{}");
                    s++;
                    continue;
                }
                if (pat && !has_utf8) {
                    // The escape put into a pattern is plain ASCII and would not cause an upgrade
                    // by itself, so the output is converted here.
                    d = S_upgrade_output(sv, d, REST);
                    has_utf8 = true;
                }
                char *const name = s + 1;
                const STRLEN namelen = (STRLEN)(e - name);
                s = e + 1;
                if (namelen >= 2 && name[0] == 'U' && name[1] == '+') {
                    I32 flags = SCAN_UNDERSCORES | SCAN_NO_PREFIX | SCAN_QUIET_BAD_DIGIT;
                    STRLEN len = namelen - 2;
                    uv = len ? Zarn_grok_hex(name + 2, &len, &flags, NULL) : 0;
                    // At least one digit is needed, and the number must reach up to the closing
                    // brace, so \N{U+41G} is an error.
                    if (!len || len != namelen - 2) {
                        Zarn_yyerror("Invalid hexadecimal number in \\N{U+...}");
                        continue;
                    }
                    if (pat) {
                        ROOM(s - esc);
                        memcpy(d, esc, (size_t)(s - esc));
                        d += s - esc;
                        continue;
                    }
                    // Done even for small values, unlike the numeric escapes: \N{U+E9} gives two
                    // UTF-8 bytes, where \xE9 may stay a single byte.
                    if (!has_utf8) {
                        d = S_upgrade_output(sv, d, REST);
                        has_utf8 = true;
                    }
                    goto insert_number;
                }
                // Any other name goes to the charnames handler, which gets the name as its value;
                // the result is released once its text has been copied.
                SV *res = Zarn_new_constant(NULL, 0, "charnames", 9,
                                            Zarn_newSVpvn(name, namelen), NULL,
                                            esc, (STRLEN)(s - esc));
                if (SvOK(res) && !SvUTF8(res)) {
                    /* the handler's value may be shared or read-only:
                     * upgrade a copy */
                    SV *const copy = Zarn_newSVsv(res);
                    SvREFCNT_dec(res);
                    res = copy;
                    Zarn_sv_utf8_upgrade_flags_grow(res, SV_GMAGIC, 0);
                }
                STRLEN rlen = 0;
                // An undefined result counts as an empty string; Zarn_new_constant has its own
                // reports for a failed lookup.
                const char *r = SvOK(res) ? SvPV_const(res, rlen) : "";
                if (!Zarn_is_utf8_string((const U8 *)r, rlen)) {
                    SvREFCNT_dec(res);
                    Zarn_yyerror("Malformed UTF-8 returned by \\N");
                    continue;
                }
                if (pat) {
                    /* an escape the pattern compiler reads */
                    const char *const re = r + rlen;
                    char hex[24];
                    if (!rlen) {
                        ROOM(4);
                        memcpy(d, "\\N{}", 4);
                        d += 4;
                    }
                    // A value may hold several characters, written as one escape with dots between
                    // them: the two characters "AB" become \N{U+41.42}.
                    for (const char *q = r; q < re;) {
                        STRLEN l;
                        UV cp = Zarn_utf8n_to_uvuni((const U8 *)q, (STRLEN)(re - q), &l, 0);
                        if (!l)
                            l = 1;
                        // A zero code for a byte that is not zero means the decoder failed, so the
                        // replacement character stands in.
                        if (!cp && *q)
                            cp = 0xFFFD;
                        const int n = snprintf(hex, sizeof hex, q == r ? "\\N{U+%lX" : ".%lX",
                                               (unsigned long)cp);
                        // One byte more than the digits, for the closing brace after the last
                        // character.
                        ROOM(n + 1);
                        memcpy(d, hex, (size_t)n);
                        d += n;
                        q += l;
                        if (q >= re)
                            *d++ = '}';
                    }
                } else {
                    if (!has_utf8) {
                        d = S_upgrade_output(sv, d, REST);
                        has_utf8 = true;
                    }
                    ROOM(rlen);
                    memcpy(d, r, rlen);
                    d += rlen;
                }
                SvREFCNT_dec(res);
                if (ckWARN_d(WARN_DEPRECATED))
                    S_check_name_chars(name, namelen, this_utf8);
                continue;
            }
            case 'c':
                if (s >= send) {
                    Zarn_yyerror("Missing control char name in \\c");
                    continue;
                }
                // Flipping bit 64 maps letters to control codes: \cA is 65 ^ 64, or 1, and \c? is
                // 63 ^ 64, or 127. Upper-casing makes \ca the same as \cA.
                uv = (UV)(U8)(toUPPER((U8)*s) ^ 64);
                s++;
                goto insert_number;
            case 'b': uv = 8; goto store_byte;
            case 'n': uv = 10; goto store_byte;
            case 'r': uv = 13; goto store_byte;
            case 'f': uv = 12; goto store_byte;
            case 't': uv = 9; goto store_byte;
            case 'e': uv = 27; goto store_byte;
            case 'a': uv = 7; goto store_byte;
            default:
                // Back onto the escaped character, so the backslash is dropped and the character
                // stored: \q gives "q".
                s--;
            unrecognized:
                if (isASCII((U8)c) && isALNUM((U8)c) && c != '_')
                    Zarn_ck_warner(packWARN(WARN_MISC),
                                   "Unrecognized escape \\%c passed through", c);
                goto default_action;
            }
        store_byte:
            ROOM(1);
            *d++ = (char)uv;
            continue;
        insert_number:
            // Values under 0x80 are the same in both encodings, and those up to 0xFF fit one byte
            // while the output is still bytes. Anything else needs UTF-8: \x{100} upgrades what
            // was stored before it.
            if (uv < 0x80 || (!has_utf8 && uv <= 0xFF)) {
                ROOM(1);
                *d++ = (char)uv;
            } else {
                if (!has_utf8) {
                    d = S_upgrade_output(sv, d, REST);
                    has_utf8 = true;
                }
                ROOM(UTF8_MAXBYTES);
                d = (char *)Zarn_uvuni_to_utf8_flags((U8 *)d, uv, 0);
                // Recorded on the op so that the scan of the other list starts out with UTF-8
                // output too.
                if (trans_op)
                    trans_op->op_private |= search_list ? OPpTRANS_FROM_UTF : OPpTRANS_TO_UTF;
            }
            continue;
        }

    default_action:
        // UTF-8 source is decoded and stored again as UTF-8. If only the output is UTF-8, the byte
        // itself is the code point, and 0xE9 becomes two bytes.
        if ((U8)*s >= 0x80 && (this_utf8 || has_utf8)) {
            STRLEN l = 1;
            UV c = (U8)*s;
            if (this_utf8) {
                c = Zarn_utf8n_to_uvuni((const U8 *)s, (STRLEN)(send - s), &l, 0);
                if (!c) {       /* malformed (and reported): keep the byte */
                    c = (U8)*s;
                    l = 1;
                }
            }
            if (!has_utf8) {
                d = S_upgrade_output(sv, d, REST);
                has_utf8 = true;
            }
            s += l;
            ROOM(UTF8_MAXBYTES);
            d = (char *)Zarn_uvuni_to_utf8_flags((U8 *)d, c, 0);
        } else {
            ROOM(1);
            *d++ = *s++;
        }
    }
#undef ROOM
#undef REST

    *d = '\0';
    SvCUR_set(sv, (STRLEN)(d - SvPVX(sv)));
    if (SvCUR(sv) >= SvLEN(sv))
        Zarn_croak("panic: constant overflowed allocated space");
    SvPOK_on(sv);
    // Applies only to output that is still bytes; text already in UTF-8 is not recoded.
    if (ZN_encoding && !has_utf8) {
        Zarn_sv_recode_to_utf8(sv, ZN_encoding);
        if (SvUTF8(sv))
            has_utf8 = true;
    }
    if (has_utf8) {
        SvUTF8_on(sv);
        if (trans_op)
            trans_op->op_private |= search_list ? OPpTRANS_FROM_UTF : OPpTRANS_TO_UTF;
    }
    // Gives back the spare room when it is more than a few bytes, keeping one for the NUL.
    if (SvLEN(sv) - SvCUR(sv) > 5)
        SvPV_renew(sv, SvCUR(sv) + 1);

    // From here on the value belongs to this function and then to the op, so the parser's cleanup
    // must not free it too.
    p->const_in_progress = NULL;
    // The text began with a variable or a case modifier: there is no constant to pass on.
    if (s == start) {
        SvREFCNT_dec(sv);
        return s;
    }
    // An overloading handler gets both the source text as written and the processed value; its
    // result replaces the value in the op.
    if (ZN_hints & (pat ? HINT_NEW_RE : HINT_NEW_STRING)) {
        const char *const type = in_trans ? "tr" : in_repl ? "s" : "qq";
        sv = Zarn_new_constant(start, (STRLEN)(s - start), pat ? "qr" : "q", pat ? 2 : 1,
                               sv, NULL, type, strlen(type));
    }
    p->lookahead_value.opval = Zarn_newSVOP(OP_CONST, 0, sv);
    return s;
}

/* ------------------------------------------------------------------ */
/* constant-overloading handlers                                       */

SV *Zarn_new_constant(const char *s, STRLEN len, const char *key, STRLEN keylen,
                      SV *sv, SV *pv, const char *type, STRLEN typelen)
{
    HV *const table = (ZN_hintgv && GvGP(ZN_hintgv)) ? GvHV(ZN_hintgv) : NULL;
    const bool charnames = keylen == 9 && memEQ(key, "charnames", 9);
    const char *const tname = type ? type : "undef";
    const int tlen = type ? (int)typelen : 5;

    // On failure the value passed in is returned, its reference going back with it, so the caller
    // still has something to build an op from.
    if (!table || !(ZN_hints & HINT_LOCALIZE_HH)) {
        SV *const msg = Zarn_sv_2mortal(Zarn_newSVpvf(
            "Constant(%.*s) unknown: %s", tlen, tname,
            charnames ? "(possibly a missing \"use charnames ...\")" : ""));
        Zarn_yyerror(SvPVX(msg));
        return sv;
    }
    if (PARSER && PARSER->syntax_error_count > 0 && charnames) {
        /* the name is not looked up: the caller's value is not needed */
        SvREFCNT_dec(sv);
        return &ZN_sv_undef;
    }
    // The final 0 asks for a plain lookup: a missing key is not created in the table.
    SV **const cvp = Zarn_hv_fetch(table, key, (I32)keylen, 0);
    if (!cvp || !SvOK(*cvp)) {
        SV *const msg = Zarn_sv_2mortal(Zarn_newSVpvf(
            "Constant(%.*s): %s%.*s%s", tlen, tname, "$^H{", (int)keylen, key,
            "} is not defined"));
        Zarn_yyerror(SvPVX(msg));
        return sv;
    }
    SV *const cv = *cvp;

    // Made mortal before SAVETMPS, so the FREETMPS below does not free it while it may still serve
    // as the result.
    sv = Zarn_sv_2mortal(sv);
    if (!pv && s)
        pv = Zarn_newSVpvn_flags(s, len, SVs_TEMP);
    SV *const typesv = (type && pv) ? Zarn_newSVpvn_flags(type, typelen, SVs_TEMP)
                                    : &ZN_sv_undef;

    PUSHSTACKi(ZARNSI_OVERLOAD);
    ENTER;
    SAVETMPS;
    {
        dSP;
        PUSHMARK(sp);
        // Three values at most: source text, value and type. A call without source text, as for
        // charnames, passes the value alone.
        EXTEND(sp, 3);
        if (pv)
            PUSHs(pv);
        PUSHs(sv);
        if (pv)
            PUSHs(typesv);
        PUTBACK;
    }
    // Outside an eval the handler's death is caught here and turned into a reported error; inside
    // one it goes to the surrounding eval.
    const bool caught = !ZN_in_eval;
    Zarn_call_sv(cv, G_SCALAR | (caught ? G_EVAL : 0));
    SV *res;
    SV *err = NULL;
    {
        dSP;
        SV *const errsv = ZN_errgv ? GvSVn(ZN_errgv) : NULL;
        SV *const ret = POPs;
        PUTBACK;
        if (caught && errsv && SvTRUE(errsv)) {
            sv_catpvs(errsv, "Propagated");
            // Copied now, because the report is made later and the error variable may have changed
            // by then. The unprocessed value becomes the result.
            err = Zarn_newSVsv(errsv);
            res = SvREFCNT_inc_simple(sv);
        } else
            res = SvREFCNT_inc_simple(ret);
    }
    // The result had its count raised above, so it outlives the temporaries freed here.
    FREETMPS;
    LEAVE;
    POPSTACK;

    /* reported only after the handler's stack is left: the report may be
     * the one that ends the compilation */
    if (err) {
        Zarn_sv_2mortal(err);
        Zarn_yyerror(SvPV_nolen(err));
        return res;
    }
    // An undefined result is reported but still returned, so callers have to be ready for it.
    if (!SvOK(res)) {
        SV *const msg = Zarn_sv_2mortal(Zarn_newSVpvf(
            "Constant(%.*s): %s%.*s%s", tlen, tname, "Call to &{$^H{", (int)keylen, key,
            "}} did not return a defined value"));
        Zarn_yyerror(SvPVX(msg));
    }
    return res;
}

/* ------------------------------------------------------------------ */
/* the lexing states of a level                                        */

static int S_string_text(void)
{
    parser_state *const p = PARSER;
    if (p->bufptr == p->buffer_end)
        return Zarn_sublex_done();
    char *s;
    SV *const lb = p->line_buffer;
    // The integer slot of the text's SV holds the opening delimiter, and is read only if the SV's
    // type is large enough to have one.
    if (SvTYPE(lb) >= SVt_PVIV && SvIVX(lb) == '\'') {
        /* single-quote delimiters: the rest is one literal piece */
        SV *sv = Zarn_newSVpvn(p->bufptr, (STRLEN)(p->buffer_end - p->bufptr));
        if (SvUTF8(lb))
            SvUTF8_on(sv);
        // A string has its backslashes processed by Zarn_tokeq; a pattern keeps them and goes
        // through the qr handler if one is active.
        if (!p->pattern_op)
            sv = Zarn_tokeq(sv);
        else if (ZN_hints & HINT_NEW_RE)
            sv = Zarn_new_constant(NULL, 0, "qr", 2, sv, NULL, "q", 1);
        p->lookahead_value.opval = Zarn_newSVOP(OP_CONST, 0, sv);
        s = p->buffer_end;
    } else {
        s = Zarn_scan_const(p->bufptr);
        // The scan stops at a backslash for a case modifier. In other cases S_interp_start
        // follows, which also deals with having reached the end.
        p->lex_state = *s == '\\' && s < p->buffer_end ? LEXSTATE_CASEMOD
                                                        : LEXSTATE_INTERP_START;
    }
    // No constant was made, so the state just set takes over directly.
    if (s == p->bufptr)
        return Zarn_yylex();
    p->expecting = EXPECT_TERM;
    // The constant is forced so that a joining token can go out ahead of it. A first piece needs
    // none, and Zarn_yylex goes on to deliver it.
    p->forced_values[p->forced_count] = p->lookahead_value;
    Zarn_force_next(TK_TERM);
    if (!p->interp_count++) {
        p->bufptr = s;
        return Zarn_yylex();
    }
    p->bufptr = s;
    // A list is used only outside case modifiers, since the function a modifier opens takes one
    // concatenated argument.
    return S_join_token(!p->casemod_depth && p->pattern_op);
}

static int S_interp_end(void)
{
    parser_state *const p = PARSER;
    // Closes the join call that S_interp_start opened for an array.
    if (p->joining_array) {
        p->joining_array = false;
        p->lex_state = LEXSTATE_STRING_TEXT;
        return ')';
    }
    if (p->quote_op_type == OP_SUBST && p->replacement_text
        && p->replacement_text == p->line_buffer
        && (SvFLAGS(p->replacement_text) & SVrepl_EVALED)) {
        // The evaluated code must have used up the replacement; anything left over means that it
        // closed early.
        if (p->bufptr != p->buffer_end)
            Zarn_croak("Bad evalled substitution pattern");
        // With this cleared, Zarn_sublex_done closes the level rather than starting the
        // replacement again.
        p->replacement_text = NULL;
    }
    return S_string_text();
}

static int S_interp_start(void)
{
    parser_state *const p = PARSER;
    if (p->bufptr == p->buffer_end)
        return Zarn_sublex_done();
    p->expecting = EXPECT_TERM;
    p->joining_array = *p->bufptr == '@';
    p->lex_state = LEXSTATE_STRING_CODE;
    // For "a @b" the parser sees the joining token, the join function, "(", the variable $" and a
    // comma; then the array is lexed as code, and S_interp_end adds the ")".
    if (p->joining_array) {
        /* join($", ...): forced in reverse */
        S_force_plain(',', 0);
        Zarn_force_ident("\"", '$');
        S_force_plain('$', 0);
        S_force_plain('(', 0);
        S_force_plain(TK_BUILTIN_LIST_PAREN, OP_JOIN);
    }
    if (!p->interp_count++)
        return Zarn_yylex();
    return S_join_token(!p->casemod_depth && p->pattern_op);
}

static int S_casemod(void)
{
    parser_state *const p = PARSER;
    char *const at = p->bufptr;
    // At the end of the text lex_state stays as it is, so further calls close the remaining
    // modifiers one by one.
    if (at == p->buffer_end || at[1] == 'E') {
        if (p->casemod_depth) {
            const char popped = p->casemod_kinds[--p->casemod_depth];
            // The kinds stay NUL-terminated at every push and pop, because strchr searches them
            // below.
            p->casemod_kinds[p->casemod_depth] = '\0';
            /* \E after \u or \l is left to end the next outer one too */
            if (at != p->buffer_end && (popped == 'L' || popped == 'U' || popped == 'Q')) {
                p->bufptr = at + 2;
                p->lex_state = LEXSTATE_STRING_TEXT;
            }
            return ')';
        }
        // A \E with nothing open is skipped.
        if (at != p->buffer_end)
            p->bufptr = at + 2;
        p->lex_state = LEXSTATE_STRING_TEXT;
        return Zarn_yylex();
    }
    char *const s = at + 1;
    // A modifier followed at once by \E has no text to act on, so the four characters are skipped
    // without any tokens.
    if (s[1] == '\\' && s[2] == 'E') {
        p->bufptr = s + 3;
        p->lex_state = LEXSTATE_STRING_TEXT;
        return Zarn_yylex();
    }
    if ((s[0] == 'L' && s[1] == '\\' && (s[2] == 'u' || s[2] == 'U'))
        || (s[0] == 'U' && s[1] == '\\' && s[2] == 'l')) {
        /* the one-character modifier acts first */
        const char c = s[0];
        s[0] = s[2];
        s[2] = c;
    }
    const char letter = *s;
    // \L and \U do not nest. The innermost modifier is closed and bufptr left alone, so this runs
    // again until neither is open, and then the new one starts.
    if ((letter == 'L' || letter == 'U')
        && (strchr(p->casemod_kinds, 'L') || strchr(p->casemod_kinds, 'U'))) {
        p->casemod_kinds[--p->casemod_depth] = '\0';
        return ')';
    }
    // Room for the new letter and the NUL: at depth 11 the letter goes to index 11 and the NUL to
    // index 12, 13 bytes in all.
    if (p->casemod_depth > 10)
        Renew(p->casemod_kinds, p->casemod_depth + 2, char);
    p->casemod_kinds[p->casemod_depth++] = letter;
    p->casemod_kinds[p->casemod_depth] = '\0';
    p->lex_state = LEXSTATE_STRING_TEXT;
    // Forced before the function token, and so delivered after it.
    S_force_plain('(', 0);
    I32 op;
    switch (letter) {
    case 'l': op = OP_LCFIRST; break;
    case 'u': op = OP_UCFIRST; break;
    case 'L': op = OP_LC; break;
    case 'U': op = OP_UC; break;
    case 'Q': op = OP_QUOTEMETA; break;
    default: Zarn_croak("panic: yylex");
    }
    p->bufptr = s + 1;
    S_force_plain(TK_BUILTIN_LIST_PAREN, op);
    // The call is joined to what came before it, and the count starts afresh so that the first
    // piece inside the parentheses gets no joining token.
    if (p->interp_count) {
        p->interp_count = 0;
        // The depth already includes this modifier, so 1 means that it was opened at the outermost
        // level.
        return S_join_token(p->casemod_depth == 1 && p->pattern_op);
    }
    return Zarn_yylex();
}

int Zarn_yylex_string_state(void)
{
    parser_state *const p = PARSER;
    switch (p->lex_state) {
    case LEXSTATE_STRING_TEXT:
        return S_string_text();
    case LEXSTATE_INTERP_MAYBE_SUBSCRIPT:
        // After a variable, a following "[" or "->" may be a subscript or plain text; if it is a
        // subscript, the lexer stays in code, otherwise the variable is finished.
        if (Zarn_intuit_more(p->bufptr)) {
            p->lex_state = LEXSTATE_STRING_CODE;
            return Zarn_yylex_code();
        }
        return S_interp_end();
    case LEXSTATE_INTERP_END:
        return S_interp_end();
    case LEXSTATE_INTERP_START:
        return S_interp_start();
    case LEXSTATE_SUBLEX_PUSH:
        return Zarn_sublex_push();
    case LEXSTATE_CASEMOD:
        return S_casemod();
    default:
        return Zarn_yylex_code();
    }
}

ZN_END_EXTERN_C
