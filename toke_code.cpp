/* toke_code.cpp: the code state of the tokenizer: white space and the
 * edges of the source (preamble, first line, data sections), numbers,
 * operators and punctuation, variables, and the hand-over of quotes,
 * patterns and words to their scanners.
 */
#include "zarn.h"
#include "op_int.h"
#include "toke_int.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <fcntl.h>

// Turns the text at bufptr into one token per call for the code and format-line states.
// Zarn_yylex_code drops white space and comments, then picks a handler by the first byte and by
// whether expecting asks for an operator or a term. A handler moves bufptr past its token, puts a
// value in lookahead_value and sets expecting, which decides how the next call reads the same
// characters. When the buffer runs out, S_read_on fetches more source and resets the saved
// positions, which point into the line buffer. An opening bracket stores a kind byte, and the
// closing brace takes its next expectation from it.
ZN_START_EXTERN_C

#define PARSER ZN_parser

/* The term pattern: an operator is next, and the statement starts no
 * later than this line. */
static void S_lower_statement_line(void);

// The caller moves bufptr itself, before or after. Quotes, patterns and input symbols pass 0 and
// drop the result: they want just the two state changes, made before Zarn_sublex_start picks the
// real token.
static int S_term(int tok)
{
    PARSER->expecting = EXPECT_OPERATOR;
    S_lower_statement_line();
    return tok;
}

// Unlike S_term this leaves statement_line alone, so a separator or prefix operator on an early
// line does not by itself fix where the statement starts.
static int S_oper(int tok)
{
    PARSER->expecting = EXPECT_TERM;
    return tok;
}

/* An operator token with an op type; assignable ones take a "=" after. */
static int S_op_with(int tok, I32 optype, bool assignable)
{
    // The caller must have moved bufptr past the operator already, because Zarn_ao looks for the
    // "=" there. For "*=" the caller leaves bufptr on the "=" and passes TK_MULTIPLICATIVE with
    // OP_MULTIPLY and assignable set.
    PARSER->lookahead_value.ival = optype;
    PARSER->expecting = EXPECT_TERM;
    return assignable ? Zarn_ao(tok) : tok;
}

// Tests a single byte with no regard to UTF-8, which is enough to see whether a letter such as the
// "m" of a match stands alone. S_word_at is the test that knows about UTF-8 text.
static bool S_word_char(char c)
{
    return isALNUM(c);
}

// Both positions point into the line buffer and are compared with prev_prev_bufptr to tell whether
// the previous token was such an operator. They must not outlive the text they point to, or a new
// token could match one by accident.
static void S_clear_op_positions(void)
{
    PARSER->last_unop_pos = PARSER->last_listop_pos = NULL;
}

/* provided by other areas: the SIGFPE handler in force at start, and
 * the source encoding object of the encoding pragma */
extern struct sigaction ZN_sigfpe_saved;
extern SV *ZN_encoding;

// Used once the line buffer has new contents, so that no saved position still refers to the old
// text. buffer_end is not touched here; the caller has to set it to match.
static void S_reset_positions(char *s)
{
    PARSER->line_begin = PARSER->bufptr = PARSER->prev_bufptr =
        PARSER->prev_prev_bufptr = s;
    S_clear_op_positions();
}

// Leaves bufptr and buffer_end on the same NUL. The code lexer takes a NUL at buffer_end as a sign
// to get more text, so an emptied buffer makes it build the preamble or read the next line.
static char *S_empty_line_buffer(void)
{
    SV *const lb = PARSER->line_buffer;
    SvCUR_set(lb, 0);
    *SvPVX(lb) = '\0';
    char *const s = SvPVX(lb);
    S_reset_positions(s);
    PARSER->buffer_end = s;
    return s;
}

/* The text the switches put before the program: the debugger, -M/-m,
 * -E, and the loop of -n/-p with -l, -a and -F. */
static char *S_build_preamble(void)
{
    SV *const lb = PARSER->line_buffer;
    // Set before the text is built so that the NUL case in Zarn_yylex_code comes here once and
    // reads the source from then on. S_first_line clears it again when a "#!" line turns on
    // switches that change this text.
    PARSER->preamble_done = TRUE;
    Zarn_sv_setpvn(lb, "", 0);
    if (ZN_zarndb) {
        // Under tainting the environment's text is used only if ZN_zarndb_from_switch is set;
        // otherwise the default BEGIN block goes in.
        const char *const pdb =
            (!ZN_tainting || ZN_zarndb_from_switch) ? getenv("ZARN5DB") : NULL;
        if (pdb) {
            Zarn_sv_catpv(lb, pdb);
            sv_catpvs(lb, ";");
        } else {
            errno = 0;
            sv_catpvs(lb, "BEGIN { require 'zarn5db.zl' };");
        }
    }
    if (ZN_preambleav) {
        AV *const av = ZN_preambleav;
        // The list is taken from the global before it is read and its reference is dropped
        // afterwards, so a preamble built a second time does not repeat these entries.
        ZN_preambleav = NULL;
        const I32 last = Zarn_av_len(av);
        for (I32 i = 0; i <= last; i++) {
            SV **const svp = Zarn_av_fetch(av, i, 0);
            if (svp && *svp)
                Zarn_sv_catsv(lb, *svp);
            sv_catpvs(lb, ";");
        }
        SvREFCNT_dec((SV *)av);
    }
    if (ZN_minus_E)
        sv_catpvs(lb, "use feature ':5.12';");
    if (ZN_minus_n || ZN_minus_p) {
        // The loop is opened here and not closed in this text, so the program's own lines land in
        // its body. With -n, -l and -a and no -F the buffer reads: LINE: while (<>) {chomp;our
        // @F=split(' ');
        sv_catpvs(lb, "LINE: while (<>) {");
        if (ZN_minus_l)
            sv_catpvs(lb, "chomp;");
        if (ZN_minus_a) {
            const char *const split = ZN_minus_F ? ZN_splitstr : NULL;
            // A -F text that starts with a quote or slash and has the same character again later
            // counts as quoted already and is pasted in unchanged: /,/ gives split(/,/). A text
            // such as a bare comma takes the branch below.
            if (split && (*split == '/' || *split == '\'' || *split == '"')
                && strchr(split + 1, *split)) {
                Zarn_sv_catpvf(lb, "our @F=split(%s);", split);
            } else if (split) {
                /* NUL bytes quote the text: every byte of it is literal
                 * once backslashes are doubled */
                sv_catpvs(lb, "our @F=split(q");
                Zarn_sv_catpvn_flags(lb, "", 1, 0);
                const char *p = split;
                // The test comes after the copy, so the terminating NUL of split is appended as
                // well and serves as the closing delimiter. A backslash is written twice: a\b
                // becomes a\\b followed by the NUL.
                do {
                    if (*p == '\\')
                        Zarn_sv_catpvn_flags(lb, p, 1, 0);
                    Zarn_sv_catpvn_flags(lb, p, 1, 0);
                } while (*p++);
                sv_catpvs(lb, ");");
            } else
                sv_catpvs(lb, "our @F=split(' ');");
        }
    }
    sv_catpvs(lb, "\n");
    // The pointer is taken after the last append, since an append may move the string to a larger
    // block.
    char *const s = SvPVX(lb);
    S_reset_positions(s);
    PARSER->buffer_end = s + SvCUR(lb);
    if ((ZN_zarndb & 0x402) && ZN_curstash != ZN_debstash)
        Zarn_lex_update_debugger_info(lb, NULL, 0);
    return s;
}

/* the first occurrence of what in [s, e) */
static char *S_find_in(char *s, const char *e, const char *what)
{
    const size_t n = strlen(what);
    // The bound s + n <= e keeps the whole match inside the range, so a search of the "#!" line
    // cannot find a word that begins on it and ends beyond it. A range shorter than the word gives
    // NULL at once.
    for (; s + n <= e; s++)
        if (*s == *what && !memcmp(s, what, n))
            return s;
    return NULL;
}

/* "#!" naming another interpreter: run the program through it */
static ZN_NORETURN void S_hand_over(char *ipath, char *ipathend)
{
#ifdef ZARN_FUZZ_BUILD
    if (ZN_fuzz_sandbox)
        Zarn_croak("Can't exec %s", ipath);
#endif
    char *d = ipathend;
    // Without a word after the interpreter's path the original argument vector is reused and just
    // its slot 0 is replaced by that path.
    char **newargv = ZN_origargv;
    if (*d)
        *d++ = '\0';           /* at the text's end the NUL is there already */
    while (*d && isSPACE(*d))
        d++;
    if (*d) {
        // Only the first word after the path is passed on; the NUL stored after it cuts off the
        // rest of the line.
        char *word = d;
        while (*d && !isSPACE(*d))
            d++;
        *d = '\0';
        const int n = ZN_origargc + 3;
        if ((size_t)n > 1073741823u)
            Zarn_croak("%s", ZN_memory_wrap);
        Newx(newargv, n, char *);
        newargv[1] = word;
        int i = 1;
        // The test looks at the entry just copied, so the closing NULL is copied too. With
        // original arguments zarn, prog, a (count 3) six slots are made, and they hold the path,
        // the word, prog, a and NULL, leaving one spare.
        do {
            newargv[i + 1] = ZN_origargv[i];
        } while (ZN_origargv[i++]);
    }
    newargv[0] = ipath;
    struct sigaction ours;
    // The SIGFPE setting from program start goes back in before the exec, because an ignored
    // signal stays ignored in the new program. execv returns only on failure, and then our own
    // setting is restored before the croak.
    sigaction(SIGFPE, &ZN_sigfpe_saved, &ours);
    execv(ipath, newargv);
    sigaction(SIGFPE, &ours, NULL);
    Zarn_croak("Can't exec %s", ipath);
}

/* The first line of a program file: a "#!" line's switches, or a hand
 * over to the interpreter it names. Returns where to go on lexing when
 * the switches ask for a new preamble, else NULL. */
static char *S_first_line(char *s)
{
    char *const e = PARSER->buffer_end;
    while (s < e && isSPACE(*s))
        s++;
    // One ":" in front is stepped over, so ":#!" still counts as a "#!" line, while "::" is left
    // alone because it can begin a qualified name.
    if (*s == ':' && s[1] != ':')
        s++;
    if (ZN_in_eval || s[0] != '#' || s[1] != '!')
        return NULL;
    char *lend = (char *)memchr(s, '\n', (size_t)(e - s));
    if (!lend)
        lend = e;
    // From here on ipath to ipathend spans the interpreter's path. In "#! /usr/bin/zarn -w" the
    // blank after "#!" is skipped and the span is /usr/bin/zarn.
    char *ipath = s + 2;
    while (ipath < lend && isSPACE(*ipath))
        ipath++;
    char *ipathend = ipath;
    while (ipathend < lend && *ipathend && !isSPACE(*ipathend))
        ipathend++;
    // The form with a switch is tried first, so a word that merely contains the name does not hide
    // it. In "#!/opt/zarn.sh zarn -w" the plain search would stop at zarn.sh, find no "-" after it
    // and miss the switch.
    char *d = S_find_in(s, lend, "zarn -");
    if (!d)
        d = S_find_in(s, lend, "zarn");
    if (!d) {
        // The line does not mention "zarn", so another interpreter is wanted. The hand-over is
        // left out under -c, when the line contains "indir", or when the running program's own
        // name lacks "zarn"; the line is then lexed as an ordinary comment.
        if (ipathend > ipath && !ZN_minus_c && !S_find_in(s, lend, "indir")
            && ZN_origargv && ZN_origargv[0] && strstr(ZN_origargv[0], "zarn"))
            S_hand_over(ipath, ipathend);
        return NULL;
    }
    // Steps to the end of the word that holds the name, then over blanks. For "#!/usr/bin/zarn -w"
    // this stops on the "-", and the switch loop starts at "w".
    while (d < lend && *d && !isSPACE(*d))
        d++;
    while (*d == ' ' || *d == '\t')
        d++;
    if (*d != '-')
        return NULL;
    // The settings from before the line are kept so that the code after the loop acts only on what
    // this line newly turned on.
    const bool had_s = ZN_doswitches;
    const U32 old_db = ZN_zarndb;
    const bool had_np = ZN_minus_n || ZN_minus_p;
    const char *sw = d + 1;
    do {
        // -M and -m feed the preamble, which has been built by the time this line is read, so they
        // stop the program with an error. -C is accepted if it gives the value ZN_unicode already
        // has, so repeating the command line's setting does no harm.
        bool late = *sw == 'M' || *sw == 'm';
        if (*sw == 'C') {
            const char *v = sw + 1;
            if (Zarn_parse_unicode_opts(&v) != (I32)ZN_unicode)
                late = TRUE;
        }
        if (late) {
            const char *m = sw;
            while (*sw && !isSPACE(*sw))
                sw++;
            Zarn_croak("Too late for \"-%.*s\" option", (int)(sw - m), m);
        }
        sw = Zarn_moreswitches(sw);
    } while (sw);
    // Drops the program's name and its leading switches, then hands over the rest. For zarn -w
    // prog x the count goes from 4 to 2 and the vector starts at prog. A lone "-" ends the
    // skipping because it has no second character.
    if (ZN_doswitches && !had_s && ZN_origargv) {
        int argc = ZN_origargc;
        char **argv = ZN_origargv;
        do {
            argc--;
            argv++;
        } while (argc > 0 && argv[0][0] == '-' && argv[0][1]);
        Zarn_init_argv_symbols(argc, argv);
    }
    if (((ZN_zarndb & 0x402) && !old_db) || ((ZN_minus_n || ZN_minus_p) && !had_np)) {
        /* the preamble is built again with the new switches */
        char *const start = S_empty_line_buffer();
        // The buffer is empty now, so the lexer meets the NUL at buffer_end and, finding this flag
        // false, calls S_build_preamble instead of reading on. The "#!" line itself is gone and is
        // not handled twice.
        PARSER->preamble_done = FALSE;
        if ((ZN_zarndb & 0x402) && ZN_origfilename) {
            /* the file's glob was made before the debugger was on: give
             * it the line array that the debugger reads */
            GV *const fgv = Zarn_gv_fetchfile(ZN_origfilename);
            if (fgv && !GvAV(fgv)) {
                (void)GvAVn(fgv);
                Zarn_sv_magic((SV *)GvHVn(fgv), NULL, ZARN_MAGIC_dbfile, NULL, 0);
            }
        }
        return start;
    }
    return NULL;
}

/* Outcomes of reading on: lexing goes on at the position returned, the
 * source has ended (";" is the token), or the tokenizer restarts (format
 * pictures follow). */
enum { READ_GO_ON, READ_ENDED, READ_RESTART };

/* Reads the next chunk of source for the code state, skipping POD and
 * handling a byte-order mark and the first line. */
static int S_read_on(U32 flags, bool bof, char **out)
{
    for (;;) {
        PARSER->bufptr = PARSER->buffer_end;
        // The count is one higher during the read, so a message raised in it names the line being
        // fetched. It is put back right after, whether or not the read succeeded.
        CopLINE_inc(ZN_curcop);
        const bool got = Zarn_lex_next_chunk(flags);
        CopLINE_dec(ZN_curcop);
        if (!got)
            return READ_ENDED;
        // The caller's flags hold for the first read alone. If skipped POD sends the loop round
        // again, a fake end must not be asked for a second time.
        flags = 0;
        char *s = PARSER->bufptr;
        // Cheap test for a first byte that can begin a byte-order mark, such as 0xEF for UTF-8 or
        // 0xFE and 0xFF for UTF-16, or for a zero byte that hints at two-byte text. The file
        // position then confirms it: what was read so far must equal what the buffer holds.
        if (bof && PARSER->source_handle
            && (s[0] == 0 || (U8)s[0] == 0xEF || (U8)s[0] >= 0xFE || s[1] == 0)) {
            /* only at the very start of the file */
            bof = Zarn_ZarnIO_tell(PARSER->source_handle)
                == (Off_t)SvCUR(PARSER->line_buffer);
            if (bof) {
                PARSER->buffer_end = SvPVX(PARSER->line_buffer) + SvCUR(PARSER->line_buffer);
                s = Zarn_swallow_bom((U8 *)s);
            }
        }
        // The "=cut" line itself belongs to the POD, so it is emptied and lexing resumes after it.
        // The check of the fifth character keeps a longer word such as "=cutter" from ending the
        // POD.
        if (ZN_doextract && !strncmp(s, "=cut", 4) && !isALPHA(s[4])) {
            s = S_empty_line_buffer();
            ZN_doextract = FALSE;
        }
        // This comes ahead of the POD test so that skipped lines pass through it as well and the
        // line number stays right for the code after the POD.
        if (PARSER->source_handle)
            Zarn_lex_incline(s);
        if (ZN_doextract) {
            bof = PARSER->source_handle != NULL;
            continue;
        }
        S_reset_positions(s);
        PARSER->buffer_end = SvPVX(PARSER->line_buffer) + SvCUR(PARSER->line_buffer);
        if (CopLINE(ZN_curcop) == 1) {
            char *const again = S_first_line(s);
            if (again)
                s = again;
        }
        // Inside a format with no bracket open beyond its own, the new line is a picture line and
        // must not be lexed as code. The state is switched and the caller has to enter the
        // tokenizer again. A deeper bracket means an argument list still going on, which stays
        // code.
        if (PARSER->format_bracket_level
            && PARSER->bracket_depth <= PARSER->format_bracket_level) {
            PARSER->bufptr = s;
            PARSER->lex_state = LEXSTATE_FORMAT_LINES;
            return READ_RESTART;
        }
        *out = s;
        return READ_GO_ON;
    }
}

static void S_lower_statement_line(void)
{
    const U32 line = (U32)CopLINE(ZN_curcop);
    if (line < PARSER->statement_line)
        PARSER->statement_line = line;
}

static void S_force_plain(I32 type)
{
    // The value belongs in the slot that forced_count names now, so it has to be stored before
    // Zarn_force_next queues the type. Callers that force a token with a real value keep the same
    // order.
    PARSER->forced_values[PARSER->forced_count].ival = 0;
    Zarn_force_next(type);
}

/* "{" that opens a block: its value is the line; a brace followed by
 * white space does not fix the statement's line yet. */
static int S_block_open(char *p)
{
    PARSER->lookahead_value.ival = (I32)CopLINE(ZN_curcop);
    if (isSPACE(*p) || *p == '#')
        PARSER->statement_line = 0xFFFFFFFFu;
    PARSER->bufptr = p;
    return '{';
}

/* After the closing bracket of an interpolated variable's subscript:
 * does the variable go on? */
static void S_string_code_after_bracket(const char *s)
{
    // With a bracket still open the text is inside the subscript, so the state has to stay as it
    // is until the outermost one closes.
    if (PARSER->lex_state != LEXSTATE_STRING_CODE || PARSER->bracket_depth)
        return;
    // In "$x[1][2] z" the "[" after the first subscript leaves the state alone and lexing goes on
    // in the variable; the blank after the second one ends it. An arrow needs a closer look,
    // because "->" may also be plain text.
    if (s[0] == '-' && s[1] == '>')
        PARSER->lex_state = LEXSTATE_INTERP_MAYBE_SUBSCRIPT;
    else if (*s != '[' && *s != '{')
        PARSER->lex_state = LEXSTATE_INTERP_END;
}

/* The end of the first term inside braces, for the block-or-hash guess. */
static char *S_first_term_end(char *p)
{
    char *const e = PARSER->buffer_end;
    char *t = p;
    // Skips a quoted string. The backslash test lets an escaped quote pass without ending it, so
    // for 'it\'s' => 1 the result is the position of the "=".
    if (*t == '\'' || *t == '"' || *t == '`') {
        const char q = *t++;
        while (t < e && *t != q) {
            if (*t == '\\' && t + 1 < e && (t[1] == '\\' || t[1] == q))
                t++;
            t++;
        }
        if (t < e)
            t++;
    } else if (*t == 'q') {
        t++;
        // Tells quote operators from words: "q(", "qq{" and "qx/" have a delimiter to match, while
        // "quit" and "qw" go to the word branch below.
        if (t < e && (!isALNUM(*t) || ((*t == 'q' || *t == 'x') && t + 1 < e && !isALNUM(t[1])))) {
            if (*t == 'q' || *t == 'x')
                t++;
            while (t < e && isSPACE(*t))
                t++;
            if (t + 1 < e && t[0] == '=' && t[1] == '>')
                return NULL;            /* q => ...: a hash */
            if (t < e) {
                static const char pairs[] = "([{< )]}> )]}>";
                const char open = *t;
                // The closing character sits five places after the opening one: "(" at 0 gives ")"
                // at 5. A closer or a blank maps to itself, so it acts as its own end. The test of
                // open matters because strchr also finds the string's terminating NUL, and reading
                // five places on from there would leave the array.
                const char *pp = strchr(pairs, open);
                const char close = (pp && open) ? pp[5] : open;
                t++;
                // A delimiter that is its own end cannot nest, so the first one not escaped closes
                // the text. A pair can: for q(a(b)c) the depth goes 1, 2, 1, 0 and the scan stops
                // at the last bracket.
                if (open == close) {
                    while (t < e && *t != close) {
                        if (*t == '\\' && open != '\\' && t + 1 < e)
                            t++;
                        t++;
                    }
                } else {
                    int depth = 1;
                    for (; t < e; t++) {
                        if (*t == '\\' && t + 1 < e)
                            t++;
                        else if (*t == open)
                            depth++;
                        else if (*t == close && !--depth)
                            break;
                    }
                }
                if (t < e)
                    t++;
            }
        } else {
            while (t < e && isALNUM(*t))
                t++;
        }
    } else if (isALNUM(*t)) {
        while (t < e && isALNUM(*t))
            t++;
    }
    while (t < e && isSPACE(*t))
        t++;
    return t;
}

/* A brace that opens a format's argument line (its first token) is a
 * block, so the arguments may go on over several lines; any other brace
 * where a term is expected is read as in ordinary code. */
static bool S_opens_format_args(const char *s)
{
    if (!PARSER->format_bracket_level
        || PARSER->bracket_depth != PARSER->format_bracket_level)
        return false;
    const char *const b = SvPVX(PARSER->line_buffer);
    // Walks back over blanks to see whether the brace is first on its line. An eval's buffer may
    // hold many lines, so a preceding newline counts as well as the buffer's start.
    while (s > b && (s[-1] == ' ' || s[-1] == '\t'))
        s--;
    return s == b || s[-1] == '\n';
}

/* "use" or "no" as a whole word at p */
static bool S_starts_pragma(const char *p)
{
    // "use strict" gives 3 and the blank after it passes; "used" fails on the word character and
    // "use::x" on the colon.
    const STRLEN len = (p[0] == 'n' && p[1] == 'o') ? 2
                       : (p[0] == 'u' && p[1] == 's' && p[2] == 'e') ? 3 : 0;
    return len && !isWORDCHAR(p[len]) && p[len] != ':';
}

// What a "{" means follows from expecting: a subscript where an operator is due, a block where one
// is announced, and a hash for a plain term. In the remaining cases the text after it is examined
// for a guess. In each case a kind byte is pushed that S_right_brace later pops as the new value
// of expecting.
static int S_left_brace(char *s)
{
    char *p = s + 1;
    // True when the token before the brace was a list operator. After the closing brace a term is
    // then expected, as in map { ... } @list, where the list follows with no comma.
    const bool list_arg = PARSER->last_listop_pos
        && PARSER->prev_prev_bufptr == PARSER->last_listop_pos;
    switch (PARSER->expecting) {
    case EXPECT_TERM:
        if (S_opens_format_args(s)) {
            // Nothing is consumed: bufptr stays on the brace, and the next call meets it again
            // with EXPECT_TERM_BLOCK set. The grammar therefore sees the same tokens as for "do
            // {".
            PARSER->expecting = EXPECT_TERM_BLOCK;
            PARSER->bufptr = s;
            return TK_KW_DO;
        }
        Zarn_bracket_push(list_arg ? EXPECT_TERM : EXPECT_OPERATOR);
        PARSER->expecting = EXPECT_TERM;
        PARSER->bufptr = p;
        return TK_ANON_HASH_OPEN;
    case EXPECT_OPERATOR: {
        /* a subscript: a lone word, with or without "-", is a string */
        while (*p == ' ' || *p == '\t')
            p++;
        char *d = p;
        bool minus = FALSE;
        ZN_tokenbuf[0] = '\0';
        if (*d == '-') {
            minus = TRUE;
            ZN_tokenbuf[0] = '-';
            d++;
            while (*d == ' ' || *d == '\t')
                d++;
        }
        if (isALPHA(*d) || *d == '_') {
            STRLEN len;
            d = Zarn_scan_word(d, ZN_tokenbuf + 1, ZN_TOKENBUF_SIZE - 1, FALSE, &len);
            while (*d == ' ' || *d == '\t')
                d++;
            if (*d == '}') {
                // The word is forced before the minus because forced tokens come out in reverse
                // order. For $h{-foo} this call returns "{", then "-" and the word foo follow. If
                // something other than "}" comes after the word, as in $h{foo()}, nothing is
                // forced and the text is lexed as normal code.
                p = Zarn_force_word(p + (minus ? 1 : 0), TK_BAREWORD, FALSE, TRUE, FALSE);
                if (minus)
                    S_force_plain('-');
            }
        }
    }
        /* FALLTHROUGH */
    case EXPECT_BLOCK:
    case EXPECT_ATTR_BLOCK:
        Zarn_bracket_push(EXPECT_STATEMENT);
        PARSER->expecting = EXPECT_STATEMENT;
        return S_block_open(p);
    case EXPECT_ATTR_TERM:
    case EXPECT_TERM_BLOCK:
        Zarn_bracket_push(EXPECT_OPERATOR);
        PARSER->expecting = EXPECT_STATEMENT;
        return S_block_open(p);
    default:
        break;
    }
    /* a block or an anonymous hash: guess from the first term */
    Zarn_bracket_push(list_arg ? EXPECT_TERM : EXPECT_OPERATOR);
    p = Zarn_skipspace(p);
    if (*p == '}') {
        // An empty pair of braces is a hash, except in a string where a reference is expected, as
        // in "${}". bufptr goes past the "}" while the error is reported, and S_block_open then
        // puts it back on the "}" so that the brackets still balance.
        if (PARSER->expecting == EXPECT_REF && PARSER->lex_state == LEXSTATE_STRING_CODE) {
            PARSER->expecting = EXPECT_TERM;
            PARSER->bufptr = p + 1;
            Zarn_yyerror("syntax error");
            return S_block_open(p);
        }
        PARSER->expecting = EXPECT_TERM;
        PARSER->bufptr = p;
        return TK_ANON_HASH_OPEN;
    }
    char *t = S_first_term_end(p);
    // A first term followed by "," or "=>" means a hash: { 'a', 1 } and { a => 1 }. A lower-case
    // word before a comma, as in { shift, 1 }, may be a function call and is taken as a block
    // unless it starts with q. { $x => 1 } is a block as well, since S_first_term_end does not
    // step over a "$".
    if (!t || (t < PARSER->buffer_end
               && ((*t == ',' && (*p == 'q' || !isLOWER(*p)))
                   || (t[0] == '=' && t[1] == '>')))) {
        PARSER->expecting = EXPECT_TERM;
        PARSER->bufptr = p;
        return TK_ANON_HASH_OPEN;
    }
    if (PARSER->expecting == EXPECT_REF)
        /* the block of map, grep or sort starts with a term, or with a
         * pragma that scopes the rest of it */
        PARSER->expecting = S_starts_pragma(p) ? EXPECT_STATEMENT : EXPECT_TERM;
    else {
        // Replaces the kind pushed above, at the top of the stack: once a block in statement
        // position is closed, a new statement begins.
        PARSER->bracket_kinds[PARSER->bracket_depth - 1] = EXPECT_STATEMENT;
        PARSER->expecting = EXPECT_STATEMENT;
    }
    return S_block_open(p);
}

// Pops the kind byte that the matching opener pushed. A normal "}" comes out as two tokens, ";"
// now and "}" forced for the next call, so the last statement of a block needs no semicolon. The
// s++ steps over one byte whatever it is, which lets the "." that ends a format come through here
// too.
static int S_right_brace(char *s)
{
    s++;
    if (PARSER->bracket_depth <= 0)
        Zarn_yyerror("Unmatched right curly bracket");
    else
        PARSER->expecting = (U8)PARSER->bracket_kinds[--PARSER->bracket_depth];
    // Once the format's own bracket is closed, its picture mode must end, or the lines after it
    // would be read as pictures.
    if (PARSER->bracket_depth < PARSER->format_bracket_level
        && PARSER->lex_state != LEXSTATE_STRING_CODE)
        PARSER->format_bracket_level = 0;
    // The opening brace was consumed as part of a variable and not given to the grammar, so its
    // partner yields no token either. In a string this also ends the interpolated code. The flag
    // is cleared first because expecting is compared with the plain values elsewhere.
    if (PARSER->lex_state == LEXSTATE_STRING_CODE && !PARSER->bracket_depth
        && (PARSER->expecting & EXPECT_SWALLOWED_BRACE)) {
        PARSER->expecting &= ~EXPECT_SWALLOWED_BRACE;
        PARSER->lex_state = LEXSTATE_INTERP_END;
        PARSER->bufptr = s;
        return Zarn_yylex();
    }
    S_string_code_after_bracket(s);
    if (PARSER->expecting & EXPECT_SWALLOWED_BRACE) {
        PARSER->expecting &= ~EXPECT_SWALLOWED_BRACE;
        PARSER->bufptr = s;
        return Zarn_yylex();
    }
    S_force_plain('}');
    PARSER->bufptr = s;
    return ';';
}

/* The picture lines of a format, from the line at s up to an argument
 * line, a "~~" line after other lines, or the "." line. Collected lines
 * are forced as formline(picture[, ...]); returns where reading stopped. */
static char *S_scan_formline(char *s)
{
    // This text is owned here until it is put into the constant op below; if no line was
    // collected, its reference is dropped instead.
    SV *const stuff = newSVpvs("");
    bool needargs = false, eofmt = false;
    while (!needargs) {
        // The end line may have blanks or a carriage return after the ".", and the buffer's end
        // counts as a line end. A line like ".5" is picture text.
        if (*s == '.') {
            const char *t = s + 1;
            while (*t == ' ' || *t == '\t' || *t == '\r')
                t++;
            if (*t == '\n' || t >= PARSER->buffer_end) {
                eofmt = true;
                break;
            }
        }
        char *eol;
        // An eval's buffer holds the whole text, so the line's end has to be searched for. A file
        // is read line by line, so the buffer's end is the line's end.
        if (ZN_in_eval && !PARSER->source_handle) {
            eol = (char *)memchr(s, '\n', (size_t)(PARSER->buffer_end - s));
            eol = eol ? eol + 1 : PARSER->buffer_end;
        } else {
            PARSER->buffer_end = SvPVX(PARSER->line_buffer) + SvCUR(PARSER->line_buffer);
            eol = PARSER->buffer_end;
        }
        if (*s != '#') {
            for (const char *t = s; t < eol; t++) {
                /* a repeated line must start a formline of its own */
                if (t[0] == '~' && t[1] == '~' && SvCUR(stuff)) {
                    // The "~~" line is not taken now: s still points at its start, so the next
                    // call begins with it. needargs is cleared because an "@" earlier on that same
                    // line may have set it, and its arguments do not belong to the lines collected
                    // so far.
                    needargs = false;
                    goto enough;
                }
                if (*t == '@' || *t == '^')
                    needargs = true;
            }
            if (eol <= s)
                break;
            Zarn_sv_catpvn_flags(stuff, s, (STRLEN)(eol - s), 0);
            // Turns a CR LF end into a plain newline: "ab\r\n" with length 4 becomes "ab\n" with
            // length 3, and the string keeps its closing NUL.
            if (eol - s > 1 && eol[-2] == '\r' && eol[-1] == '\n') {
                char *const end = SvPVX(stuff) + SvCUR(stuff);
                end[-2] = '\n';
                end[-1] = '\0';
                SvCUR_set(stuff, SvCUR(stuff) - 1);
            }
        }
        s = eol;
        if (PARSER->source_handle) {
            PARSER->bufptr = PARSER->buffer_end;
            CopLINE_inc(ZN_curcop);
            const bool got = Zarn_lex_next_chunk(0);
            CopLINE_dec(ZN_curcop);
            // The read may have replaced the buffer, so s is taken anew even when nothing more was
            // read.
            s = PARSER->bufptr;
            if (!got)
                break;
        }
        Zarn_lex_incline(s);
    }
enough:
    if (SvCUR(stuff)) {
        PARSER->expecting = EXPECT_TERM;
        if (needargs) {
            PARSER->lex_state = LEXSTATE_CODE;
            // Forced tokens come out last in, first out. The comma goes in first here, then the
            // text and the operator below, so the grammar receives formline, the picture and the
            // comma, and then the argument line lexed as ordinary code.
            S_force_plain(',');
        } else
            PARSER->lex_state = LEXSTATE_FORMAT_LINES;
        if (!(CopHINTS_get(ZN_curcop) & 0x8)) {
            if (Zarn_lex_bufutf8()
                && Zarn_is_utf8_string((const U8 *)SvPVX(stuff), SvCUR(stuff)))
                SvUTF8_on(stuff);
            else if (ZN_encoding)
                Zarn_sv_recode_to_utf8(stuff, ZN_encoding);
        }
        PARSER->forced_values[PARSER->forced_count].opval = Zarn_newSVOP(OP_CONST, 0, stuff);
        Zarn_force_next(TK_TERM);
        PARSER->forced_values[PARSER->forced_count].ival = OP_FORMLINE;
        Zarn_force_next(TK_LIST_OPERATOR);
    } else {
        SvREFCNT_dec(stuff);
        // The format ends only on a call that collected nothing. If picture lines stood before the
        // ".", they are handed out first, and the next call meets the "." again with an empty text
        // and ends the format then.
        if (eofmt)
            PARSER->format_bracket_level = 0;
        PARSER->bufptr = s;
    }
    return s;
}

static I32 S_filetest_op(char c)
{
    switch (c) {
    case 'r': return OP_FTEREAD;   case 'w': return OP_FTEWRITE;  case 'x': return OP_FTEEXEC;
    case 'o': return OP_FTEOWNED;  case 'R': return OP_FTRREAD;   case 'W': return OP_FTRWRITE;
    case 'X': return OP_FTREXEC;   case 'O': return OP_FTROWNED;  case 'e': return OP_FTIS;
    case 'z': return OP_FTZERO;    case 's': return OP_FTSIZE;    case 'f': return OP_FTFILE;
    case 'd': return OP_FTDIR;     case 'l': return OP_FTLINK;    case 'p': return OP_FTPIPE;
    case 'S': return OP_FTSOCK;    case 'u': return OP_FTSUID;    case 'g': return OP_FTSGID;
    case 'k': return OP_FTSVTX;    case 'b': return OP_FTBLK;     case 'c': return OP_FTCHR;
    case 't': return OP_FTTTY;     case 'T': return OP_FTTEXT;    case 'B': return OP_FTBINARY;
    case 'M': return OP_FTMTIME;   case 'A': return OP_FTATIME;   case 'C': return OP_FTCTIME;
    }
    return 0;
}

/* "-" and a lone letter: a file test, or a hash key before "=>".
 * Returns 0 when the letter is neither (a minus before a word). */
static int S_filetest(char *s)
{
    // Looks past blanks for "=>". In (-e => 1) the letter is forced as a bare word and "-" is
    // returned, so the key is a string and no file is tested.
    char *p = s + 2;
    while (p < PARSER->buffer_end && (*p == ' ' || *p == '\t'))
        p++;
    if (p[0] == '=' && p[1] == '>') {
        PARSER->bufptr = Zarn_force_word(s + 1, TK_BAREWORD, FALSE, FALSE, FALSE);
        return S_oper('-');
    }
    const I32 op = S_filetest_op(s[1]);
    if (!op)
        return 0;
    // prev_bufptr is where this call began. Storing it lets later tokens see that a unary operator
    // came just before, as the "(" case and S_check_uni_unless_study do.
    PARSER->last_unop_pos = PARSER->prev_bufptr;
    if (s[1] == 'M' || s[1] == 'A' || s[1] == 'C')
        (void)Zarn_gv_fetchpv("\024", 0x81, SVt_PV);   /* $^T, the start time */
    PARSER->last_listop_type = (U16)op;
    PARSER->lookahead_value.ival = op;
    // With this value a following "//" is read as the defined-or operator and not as an empty
    // pattern, because the operator's argument may be left out.
    PARSER->expecting = EXPECT_TERM_OR_DOR;
    PARSER->bufptr = p;
    return TK_NAMED_UNARY;
}

/* ------------------------------------------------------------------ */
/* variables                                                           */

/* An identifier starts at p: a letter or "_", or in UTF-8 text a letter
 * that is not a digit. */
static bool S_ident_start(const char *p)
{
    const U8 c = (U8)*p;
    if (isIDFIRST(c))
        return TRUE;
    // A high byte is looked up as a character only if it can lead a UTF-8 sequence and the buffer
    // holds UTF-8; in byte text it does not start a name.
    return c >= 0xC0 && c <= 0xFD && Zarn_lex_bufutf8()
        && Zarn_is_utf8_idcont((const U8 *)p) && !Zarn_is_utf8_digit((const U8 *)p);
}

// Unlike S_ident_start this accepts digits, so it fits the characters after the first one of a
// name.
static bool S_word_at(const char *p)
{
    const U8 c = (U8)*p;
    if (isWORDCHAR(c))
        return TRUE;
    return c >= 0xC0 && c <= 0xFD && Zarn_lex_bufutf8() && Zarn_is_utf8_alnum((const U8 *)p);
}

static int S_ref(int tok)
{
    PARSER->expecting = EXPECT_REF;
    return tok;
}

static void S_warn_multidimensional(const char *p)
{
    const char *t = p + 1;
    // Steps over one simple index made of words, blanks and "$". For $a[$i,$j] it stops at the
    // comma and the warning is due; for $a[$i+1] it stops at the "+" and nothing is said. A UTF-8
    // character is stepped over whole.
    while (t < PARSER->buffer_end && (isSPACE(*t) || S_word_at(t) || *t == '$'))
        t += ((U8)*t >= 0xC0 && Zarn_lex_bufutf8()) ? UTF8SKIP(t) : 1;
    if (t >= PARSER->buffer_end || *t != ',')
        return;
    // Zarn_skipspace may read more text and move the buffer, so the pointers for the message are
    // taken after it and p is not used again.
    PARSER->bufptr = Zarn_skipspace(PARSER->bufptr);
    const char *from = PARSER->bufptr;
    const char *end = (const char *)memchr(from, ']', (size_t)(PARSER->buffer_end - from));
    if (!end)
        end = PARSER->buffer_end - 1;
    Zarn_warner(packWARN(WARN_SYNTAX), "Multidimensional syntax %.*s not supported",
                (int)(end - from + 1), from);
}

/* $SIG{NAME} = subname; where subname is a sub: the name wants quotes */
static void S_warn_sig_quote(const char *p)
{
    const char *const e = PARSER->buffer_end;
    const char *close = (const char *)memchr(p, '}', (size_t)(e - p));
    if (!close)
        return;
    const char *eq = (const char *)memchr(close, '=', (size_t)(e - close));
    if (!eq)
        return;
    char *t = (char *)eq + 1;
    while (t < e && isSPACE(*t))
        t++;
    if (!S_ident_start(t))
        return;
    char name[ZN_TOKENBUF_SIZE];
    STRLEN len;
    t = Zarn_scan_word(t, name, sizeof name, TRUE, &len);
    while (t < e && isSPACE(*t))
        t++;
    if (*t == ';' && Zarn_get_cvn_flags(name, len, 0))
        Zarn_warner(packWARN(WARN_SYNTAX), "You need to quote \"%s\"", name);
}

/* After a list operator, a scalar and a blank: is the scalar a file
 * handle (what follows is the first thing to print)? */
static bool S_looks_like_handle(const char *p)
{
    const char c = *p;
    if (c == '$' || c == '@' || c == '"' || c == '\'' || c == '`' || c == 'q')
        return TRUE;
    // A sigil must touch a name to count as the start of a term: in print $fh &list the scalar is
    // a handle, in print $x & $y the "&" is an operator.
    if ((c == '&' || c == '*' || c == '<' || c == '%') && S_ident_start(p + 1))
        return TRUE;
    if (S_ident_start(p)) {
        char word[ZN_TOKENBUF_SIZE];
        STRLEN len;
        (void)Zarn_scan_word((char *)p, word, sizeof word, TRUE, &len);
        // These words are operators between two terms, so print $x eq $y prints a comparison;
        // another word after the scalar is taken as the first thing to print.
        static const char *const infix[] = {"x", "eq", "ne", "gt", "lt", "ge", "le", "cmp"};
        for (const char *w : infix)
            if (!strcmp(word, w))
                return FALSE;
        return TRUE;
    }
    if (isDIGIT(c) || (c == '.' && isDIGIT(p[1])))
        return TRUE;
    // The caller has seen a blank before this character, so a sign stuck to what follows reads as
    // a prefix: print $fh -1 has a handle, print $x - 1 a subtraction. "-=" and "+=" are excluded.
    if ((c == '?' || c == '-' || c == '+') && p[1] && !isSPACE(p[1]) && p[1] != '=')
        return TRUE;
    if (c == '/' && p[1] && !isSPACE(p[1]) && p[1] != '=' && p[1] != '/')
        return TRUE;
    if (c == '<' && p[1] == '<' && p[2] && !isSPACE(p[2]) && p[2] != '=')
        return TRUE;
    return FALSE;
}

static int S_scalar(char *s)
{
    const bool op_expected = PARSER->expecting == EXPECT_OPERATOR;
    S_lower_statement_line();
    // In a format's argument line two variables may stand with no comma between them. bufptr has
    // not moved, so this variable is read again on the next call, after the comma has been
    // supplied.
    if (op_expected && PARSER->format_bracket_level
        && PARSER->format_bracket_level == PARSER->bracket_depth)
        return Zarn_deprecate_commaless_var_list();

    // "$#" followed by a name, a brace or another sigil means the last index of an array, so the
    // name is stored with "@". With other text after it, "$#" is handled below like an ordinary
    // scalar name.
    if (s[1] == '#' && (S_ident_start(s + 2) || (s[2] && strchr("{$:+-", s[2])))) {
        ZN_tokenbuf[0] = '@';
        s = Zarn_scan_ident(s + 1, PARSER->buffer_end, ZN_tokenbuf + 1, ZN_TOKENBUF_SIZE - 1,
                            FALSE);
        if (op_expected)
            Zarn_no_op("Array length", s);
        PARSER->bufptr = s;
        if (!ZN_tokenbuf[1])
            return S_ref(TK_LAST_INDEX);
        PARSER->expecting = EXPECT_OPERATOR;
        PARSER->pending_sigil = '#';
        return TK_LAST_INDEX;
    }

    ZN_tokenbuf[0] = '$';
    s = Zarn_scan_ident(s, PARSER->buffer_end, ZN_tokenbuf + 1, ZN_TOKENBUF_SIZE - 1, FALSE);
    if (op_expected)
        Zarn_no_op("Scalar", s);
    // No name was found, as in $$ref or ${ ... }: the "$" goes out alone and what follows has to
    // yield the reference. At the very end of the text there is nothing to follow, which is an
    // error.
    if (!ZN_tokenbuf[1]) {
        if (s == PARSER->buffer_end)
            Zarn_yyerror("Final $ should be \\$ or $name");
        PARSER->bufptr = s;
        return S_ref('$');
    }

    if (ZN_tokenbuf[1] == '[' && !ZN_tokenbuf[2]) {
        /* $[, the array base, is a constant at compile time */
        IV base = 0;
        if (CopHINTS_get(&ZN_compiling) & 0x10) {
            SV *const b = Zarn_refcounted_he_fetch(ZN_compiling.cop_hints_hash, NULL, "$[", 2,
                                                   0, 0);
            if (b && SvOK(b))
                base = SvIOK(b) ? SvIVX(b) : SvIV(b);
        }
        OP *const o = Zarn_newSVOP(OP_CONST, 0, Zarn_newSViv(base));
        o->op_private |= OPpCONST_ARYBASE;
        PARSER->lookahead_value.opval = o;
        PARSER->bufptr = s;
        return S_term(TK_TERM);
    }

    // The character right after the name is kept because p may skip blanks below, and the
    // file-handle test needs to know whether there was one.
    const char c = *s;
    char *p = s;
    // Blanks before a subscript are allowed in code and inside brackets. In a string, "$x [1]" is
    // the variable followed by plain text, so p stays on the blank.
    if (PARSER->lex_state == LEXSTATE_CODE || PARSER->bracket_depth)
        p = Zarn_skipspace(s);
    // In $$x[0] the subscript belongs to what $x refers to, so after a bare sigil, with EXPECT_REF
    // set, the name stays a scalar. Directly after a list operator, as in print $x[0], the
    // subscript is the variable's own and the test goes on.
    if ((PARSER->expecting != EXPECT_REF || PARSER->prev_prev_bufptr == PARSER->last_listop_pos)
        && Zarn_intuit_more(p)) {
        if (*p == '[') {
            ZN_tokenbuf[0] = '@';       /* an element of the array */
            if (ckWARN(WARN_SYNTAX)) {
                // The warning may move the line buffer, so the position is kept as an offset and
                // turned back into a pointer afterwards.
                const STRLEN off = (STRLEN)(p - SvPVX(PARSER->line_buffer));
                S_warn_multidimensional(p);
                p = SvPVX(PARSER->line_buffer) + off;
            }
        } else if (*p == '{') {
            ZN_tokenbuf[0] = '%';       /* an element of the hash */
            if (!strcmp(ZN_tokenbuf + 1, "SIG") && ckWARN(WARN_SYNTAX))
                S_warn_sig_quote(p);
        }
    }

    PARSER->expecting = EXPECT_OPERATOR;
    // Expecting a term makes the next token start a new argument, so in print $fh -1 the "-" is a
    // sign. The blocks of OP_GREPSTART operators are excluded, since no file handle is printed to
    // there.
    if (PARSER->lex_state == LEXSTATE_CODE && isSPACE(c)
        && PARSER->last_listop_pos == PARSER->prev_prev_bufptr
        && PARSER->last_listop_type != OP_GREPSTART && S_looks_like_handle(p))
        PARSER->expecting = EXPECT_TERM;

    PARSER->pending_sigil = '$';
    PARSER->bufptr = p;
    return '$';
}

static int S_array(char *s)
{
    if (PARSER->expecting == EXPECT_OPERATOR)
        Zarn_no_op("Array", s);
    ZN_tokenbuf[0] = '@';
    s = Zarn_scan_ident(s, PARSER->buffer_end, ZN_tokenbuf + 1, ZN_TOKENBUF_SIZE - 1, FALSE);
    if (!ZN_tokenbuf[1]) {
        PARSER->bufptr = s;
        return S_ref('@');
    }
    if (PARSER->lex_state == LEXSTATE_CODE)
        s = Zarn_skipspace(s);
    // The subscript decides which variable is meant: @x[1,2] is a slice of the array x, and
    // @x{'a','b'} one of the hash x, for which the stored name gets "%". The first half of the
    // test is the same as in S_scalar.
    if ((PARSER->expecting != EXPECT_REF || PARSER->prev_prev_bufptr == PARSER->last_listop_pos)
        && Zarn_intuit_more(s)) {
        if (*s == '{')
            ZN_tokenbuf[0] = '%';       /* a hash slice */
        if ((*s == '[' || *s == '{') && ckWARN(WARN_SYNTAX)) {
            const char *t = s + 1;
            // Accepts just what a single plain subscript is made of. In @x[1] the walk ends on the
            // "]" and the warning suggests $x[1]; in @x[1,2] it stops at the comma, which shows
            // that a slice is meant.
            while (*t && (S_word_at(t) || strchr(" \t$#+-'\"", *t)))
                t++;
            if (*t == '}' || *t == ']') {
                t++;
                const STRLEN off = (STRLEN)(s - SvPVX(PARSER->line_buffer));
                PARSER->bufptr = Zarn_skipspace(PARSER->bufptr);
                const char *from = PARSER->bufptr;
                Zarn_warner(packWARN(WARN_SYNTAX), "Scalar value %.*s better written as $%.*s",
                            (int)(t - from), from, (int)(t - from - 1), from + 1);
                s = SvPVX(PARSER->line_buffer) + off;
            }
        }
    }
    PARSER->pending_sigil = '@';
    PARSER->bufptr = s;
    return S_term('@');
}

static int S_hash(char *s)
{
    ZN_tokenbuf[0] = '%';
    s = Zarn_scan_ident(s, PARSER->buffer_end, ZN_tokenbuf + 1, ZN_TOKENBUF_SIZE - 1, FALSE);
    PARSER->bufptr = s;
    if (!ZN_tokenbuf[1])
        return S_ref('%');
    PARSER->pending_sigil = '%';
    return S_term('%');
}

/* "&" and "*" where a term is expected: a sub or a glob by name */
static int S_amper_or_glob(char *s, char sigil)
{
    // The name goes in from the buffer's first byte with no sigil ahead of it, unlike in the
    // functions above, so an empty first byte means that no name was found.
    s = Zarn_scan_ident(s, PARSER->buffer_end, ZN_tokenbuf, ZN_TOKENBUF_SIZE, TRUE);
    if (sigil == '&')
        PARSER->lookahead_value.ival = OPpENTERSUB_AMPER << 8;
    if (sigil == '*' || *ZN_tokenbuf) {
        PARSER->expecting = EXPECT_OPERATOR;
        Zarn_force_ident(ZN_tokenbuf, sigil);
    }
    PARSER->bufptr = s;
    // With no name, as in &$code or *{"x"}, the sigil goes out alone and an expression for the
    // reference follows.
    if (!*ZN_tokenbuf)
        return S_ref(sigil);
    return S_term(sigil);
}

/* ------------------------------------------------------------------ */
/* quotes, patterns and the input symbol                               */

static int S_quote(char *s)
{
    // Remembered before the scan, because the string may run over several lines and the text at s
    // may be gone afterwards.
    const char q = *s;
    char *const e = Zarn_scan_str(s, FALSE, FALSE);
    if (PARSER->expecting == EXPECT_OPERATOR) {
        if (q != '`' && PARSER->format_bracket_level
            && PARSER->format_bracket_level == PARSER->bracket_depth) {
            /* the string is read again after the comma: drop this copy */
            SvREFCNT_dec(PARSER->quote_text);
            PARSER->quote_text = NULL;
            return Zarn_deprecate_commaless_var_list();
        }
        Zarn_no_op(q == '`' ? "Backticks" : "String", e);
    }
    if (!e)
        Zarn_missingterm(NULL);
    PARSER->lookahead_value.ival = OP_CONST;
    if (q == '"' && PARSER->quote_text) {
        STRLEN len;
        const char *t = SvPV_const(PARSER->quote_text, len);
        // A double-quoted string stays a constant unless it holds something to interpret: "abc"
        // keeps OP_CONST, while "a\n" or "$x" becomes OP_STRINGIFY and is processed piece by
        // piece. One such byte settles it, hence the break.
        for (STRLEN i = 0; i < len; i++)
            if (t[i] == '$' || t[i] == '@' || t[i] == '\\' || (U8)t[i] > 127) {
                PARSER->lookahead_value.ival = OP_STRINGIFY;
                break;
            }
    } else if (q == '`')
        Zarn_readpipe_override();
    PARSER->bufptr = e;
    S_term(0);
    return Zarn_sublex_start();
}

/* the previous token was a named unary operator other than study */
static void S_check_uni_unless_study(char *s)
{
    char *u = PARSER->last_unop_pos;
    if (!u || u != PARSER->prev_prev_bufptr)
        return;
    // Saved positions are taken before white space is skipped, so the operator's name may begin
    // some blanks later.
    while (u < s && isSPACE(*u))
        u++;
    if (*u == 's' && s - u >= 5 && !strncmp(u, "study", 5) && !S_word_at(u + 5))
        return;
    Zarn_check_uni();
}

// Serves both "/" and "?" where a term is expected. The pattern is scanned whole before S_term
// changes expecting, and Zarn_sublex_start then chooses the token for it.
static int S_pattern(char *s)
{
    S_check_uni_unless_study(s);
    s = Zarn_scan_pat(s, OP_MATCH);
    PARSER->bufptr = s;
    S_term(0);
    return Zarn_sublex_start();
}

static int S_input_or_heredoc(char *s)
{
    // With no ">" in the rest of the buffer this is hardly an input symbol; after a named unary
    // operator it may be meant as less-than, so the ambiguity is checked before scanning.
    if (s[1] != '<' && !memchr(s, '>', (size_t)(PARSER->buffer_end - s)))
        Zarn_check_uni();
    s = s[1] == '<' ? Zarn_scan_heredoc(s) : Zarn_scan_inputsymbol(s);
    PARSER->bufptr = s;
    S_term(0);
    return Zarn_sublex_start();
}

/* "v" and digits where a term is expected: a version string, unless a
 * glob of that name makes it a word. Returns 0 for the word path. */
static int S_vstring(char *s)
{
    char *t = s + 2;
    while (isDIGIT(*t) || *t == '_')
        t++;
    // "v1.2" is a version whatever is declared. A form without a dot, like "v65", counts only
    // where a term may start, with no letter after the digits and no glob called v65; otherwise 0
    // is returned and it is lexed as a word.
    bool version = *t == '.' && isDIGIT(t[1]);
    if (!version && !isALPHA(*t)) {
        const U8 x = PARSER->expecting;
        if ((x == EXPECT_TERM || x == EXPECT_REF || x == EXPECT_STATEMENT
             || x == EXPECT_TERM_OR_DOR)
            && !Zarn_gv_fetchpvn_flags(s, (STRLEN)(t - s), 0, SVt_PVCV))
            version = TRUE;
    }
    if (!version)
        return 0;
    s = Zarn_scan_num(s, &PARSER->lookahead_value);
    PARSER->bufptr = s;
    return S_term(TK_TERM);
}

/* ------------------------------------------------------------------ */
/* the subscript guesser                                               */

/* the letters of a word in a character class that make it look like an
 * expression */
static int S_weigh_brackets(char *s, char *send)
{
    // A result below zero means subscript, otherwise a character class. [12] starts at -8 and
    // gains 5 because 2 follows 1, giving -3: a subscript. [a-z] starts at 2 and gains 30 twice at
    // the "-", once for the "a" before it and once for the "z" after it, giving 62: a class.
    int weight = 2;
    if (*s == '$')
        weight = -1;
    else if (isDIGIT(*s)) {
        if (s[1] == ']')
            weight = -98;
        else if (isDIGIT(s[1]) && s[2] == ']')
            weight = -8;
    }
    // Counts how often each byte has occurred. A class gains nothing from a repeated character, so
    // repeats pull the weight towards an expression.
    int seen[256];
    memset(seen, 0, sizeof seen);
    unsigned un_char = 255, last_un_char;
    char tmpbuf[1024];
    for (; s < send; s++) {
        last_un_char = un_char;
        un_char = (U8)*s;
        switch (*s) {
        case '@':
        case '&':
        case '$':
            weight -= seen[un_char] * 10;
            if (S_word_at(s + 1)) {
                /* a weighing, not a read: leave the state as it was */
                const U8 ls = PARSER->lex_state;
                (void)Zarn_scan_ident(s, send, tmpbuf, sizeof tmpbuf, FALSE);
                PARSER->lex_state = ls;
                const STRLEN len = strlen(tmpbuf);
                // A variable that already exists is strong evidence for an expression; an unknown
                // name counts much less.
                if (len > 1 && Zarn_gv_fetchpvn_flags(tmpbuf, len, 0, SVt_PV))
                    weight -= 100;
                else
                    weight -= 10;
            } else if (*s == '$' && s[1] && strchr("[#!%*<>()-=", s[1])) {
                if (s[2] && strchr("])} =", s[2]))
                    weight -= 10;
                else
                    weight -= 1;
            }
            break;
        case '\\':
            // 254 stands for an escape, so the character after it does not take part in the run
            // and range tests as if a plain backslash came before. 255 plays the same part for the
            // start of the text.
            un_char = 254;
            if (!s[1])
                weight += 100;
            else if (strchr("wds]", s[1]))
                weight += 100;
            else if (seen[(U8)'\''] || seen[(U8)'"'])
                weight += 1;
            else if (strchr("rnftbxcav", s[1]))
                weight += 40;
            else if (isDIGIT(s[1])) {
                weight += 40;
                while (s[1] && isDIGIT(s[1]))
                    s++;
            }
            break;
        case '-':
            if (s[1] == '\\')
                weight += 50;
            if (last_un_char < 256 && last_un_char && strchr("aA01! ", (int)last_un_char))
                weight += 30;
            if (s[1] && strchr("zZ79~", s[1]))
                weight += 30;
            // A minus at the very start followed by a digit or "$" looks like a negative index:
            // [-1] goes from 2 to -3 and is read as a subscript.
            if (last_un_char == 255 && (isDIGIT(s[1]) || s[1] == '$'))
                weight -= 5;
            break;
        default:
            // A run of two or more letters that is not the tail of a name is checked as a whole
            // word. A keyword almost settles it as code, since a class rarely spells one out.
            if (!(last_un_char < 128 && (isWORDCHAR(last_un_char) || last_un_char == '$'
                                         || last_un_char == '@' || last_un_char == '&'))
                && isALPHA(*s) && s[1] && isALPHA(s[1])) {
                char *d = tmpbuf;
                while (isALPHA(*s) && d < tmpbuf + sizeof tmpbuf - 1)
                    *d++ = *s++;
                *d = '\0';
                if (Zarn_keyword(tmpbuf, (I32)(d - tmpbuf), 0))
                    weight -= 150;
            }
            // Neighbouring characters in ascending order, as in [abc], are typical of a class.
            if (un_char == last_un_char + 1)
                weight += 5;
            weight -= seen[un_char];
            break;
        }
        seen[un_char]++;
    }
    return weight;
}

// Says whether the text at s continues the variable just read. Inside brackets it answers yes
// without looking at s, so callers still test for "[" or "{" themselves. In a string, an arrow
// counts only before a bracket: in "$x->foo" the variable ends after $x.
int Zarn_intuit_more(char *s)
{
    if (PARSER->bracket_depth)
        return 1;
    if (*s == '-')
        return s[1] == '>' && (s[2] == '[' || s[2] == '{');
    if (*s == '{') {
        if (!PARSER->pattern_op)
            return 1;
        /* in a pattern, {3} and {2,5} are quantifiers */
        const char *t = s + 1;
        // {3}, {2,} and {2,5} give 0 and stay with the pattern, while {x}, {,5} and {2x} give 1
        // and are subscripts.
        if (!isDIGIT(*t))
            return 1;
        while (isDIGIT(*t))
            t++;
        if (*t == ',') {
            t++;
            while (isDIGIT(*t))
                t++;
        }
        return *t != '}';
    }
    if (*s != '[')
        return 0;
    if (!PARSER->pattern_op)
        return 1;
    s++;
    // A class may begin with "^" or "]", and neither can begin an index expression.
    if (*s == ']' || *s == '^')
        return 0;
    char *const send = (char *)memchr(s, ']', (size_t)(PARSER->buffer_end - s));
    if (!send)
        return 1;
    return S_weigh_brackets(s, send) < 0;
}

/* ------------------------------------------------------------------ */
/* the end of the source at __END__ or __DATA__                        */

int Zarn_lex_data_section(char *s, int is_data)
{
    (void)s;
    ZarnIO *const fp = PARSER->source_handle;
    // In an eval, __END__ just ends the text, while __DATA__ still opens a handle. With no source
    // handle there is nothing to pass on.
    if (fp && (!ZN_in_eval || is_data)) {
        const char *pname = "main";
        if (is_data) {
            // __DATA__ puts the handle in the package being compiled, or in the default one if
            // there is none; __END__ uses main.
            HV *const stash = ZN_curstash ? ZN_curstash : ZN_defstash;
            if (stash && HvNAME_get(stash))
                pname = HvNAME_get(stash);
        }
        GV *const gv = Zarn_gv_fetchpv(Zarn_form("%s::DATA", pname), GV_ADD, SVt_PVIO);
        GvMULTI_on(gv);
        IO *const io = GvIOn(gv);
        IoIFP(io) = fp;
        const int fd = Zarn_ZarnIO_fileno(fp);
        // Descriptors 0 to 2 stay open across an exec and higher ones are closed by it, so a
        // program started later does not inherit the source file.
        if (fd >= 0)
            (void)fcntl(fd, F_SETFD, fd > 2 ? FD_CLOEXEC : 0);
        IoFLAGS(io) |= IOf_UNTAINT;
        IoTYPE(io) = fp == Zarn_ZarnIO_stdin() ? IoTYPE_STD : IoTYPE_RDONLY;
        if (!(CopHINTS_get(ZN_curcop) & 0x8)) {
            if (Zarn_lex_bufutf8())
                (void)ZarnIO_apply_layers(fp, NULL, ":utf8");
            else if (ZN_encoding) {
                dSP;
                ENTER;
                SAVETMPS;
                PUSHMARK(sp);
                XPUSHs(ZN_encoding);
                PUTBACK;
                Zarn_call_method("name", G_SCALAR);
                SPAGAIN;
                SV *const name = POPs;
                PUTBACK;
                (void)ZarnIO_apply_layers(fp, NULL, Zarn_form(":encoding(%-p)", name));
                FREETMPS;
                LEAVE;
            }
        }
        // The DATA handle owns the stream now. The parser lets go of it so that it neither reads
        // on nor consumes the data that the program is to read.
        PARSER->source_handle = NULL;
    }
    char *t;
    switch (S_read_on(LEXf_FAKE_EOF, FALSE, &t)) {
    case READ_ENDED:
        return ';';
    default:
        return Zarn_yylex();
    }
}

int Zarn_yylex_code(void)
{
    char *s;
    bool term_expected;
    if (PARSER->lex_state == LEXSTATE_FORMAT_LINES) {
        // Set first, so that if the format ends here the text after the "." is lexed as code.
        // S_scan_formline sets the state back to format lines when more pictures may follow.
        PARSER->lex_state = LEXSTATE_CODE;
        s = S_scan_formline(PARSER->bufptr);
        // The "=" that opened the format was passed to S_left_brace, so the "." goes to
        // S_right_brace, which steps over it and pops the matching bracket.
        if (!PARSER->format_bracket_level)
            return S_right_brace(s);    /* the "." ends the format's block */
        PARSER->expecting = EXPECT_TERM;
        PARSER->bufptr = s;
        // Closes the statement before; the tokens of the formline call are queued and come next.
        return ';';
    }
    s = PARSER->bufptr;
    // After this shift prev_prev_bufptr is where the previous token's call began. Comparing
    // last_listop_pos or last_unop_pos with it answers whether that token was such an operator.
    PARSER->prev_prev_bufptr = PARSER->prev_bufptr;
    PARSER->prev_bufptr = s;
    /* bufptr stays where this call began until the token is known, so
     * that diagnostics can show the text in between */
retry:
    switch (*s) {
    case ' ': case '\t': case '\v': case '\r': case '\f':
        s++;
        goto retry;
    case '\0':
        // With no handle the text came from a string, so there is nothing more to read and the
        // parse ends with 0. A bracket still open is reported first.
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
        if (!ZN_in_eval && !PARSER->preamble_done) {
            /* the switches' text comes before the first line */
            s = S_build_preamble();
            goto retry;
        }
        switch (S_read_on(0, PARSER->source_handle != NULL, &s)) {
        case READ_ENDED:
            return ';';
        case READ_RESTART:
            return Zarn_yylex();
        }
        goto retry;
    case '\004': case '\032':         /* control-D, control-Z: the end */
        switch (S_read_on(LEXf_FAKE_EOF, FALSE, &s)) {
        case READ_ENDED:
            return ';';
        case READ_RESTART:
            return Zarn_yylex();
        }
        goto retry;
    case '\n': case '#':
        if (PARSER->lex_state == LEXSTATE_CODE && !(ZN_in_eval && !PARSER->source_handle)) {
            /* the rest of a file's line is not needed */
            *s = '\0';
            // The NUL and the buffer's end now coincide, so the retry takes the NUL case and reads
            // the next line. Text from an eval is not cut like this, because its buffer still
            // holds the lines that follow.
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
            // The counterpart for eval text of the test in S_read_on: the next line is already in
            // the buffer, so the switch to picture lines is made here.
            if (PARSER->format_bracket_level
                && PARSER->bracket_depth <= PARSER->format_bracket_level) {
                PARSER->bufptr = s;
                PARSER->lex_state = LEXSTATE_FORMAT_LINES;
                return Zarn_yylex();
            }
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
        if (!term_expected) {
            /* the warning may be fatal: till it returns the number's op
             * is the parser record's to free */
            PARSER->term_in_progress = PARSER->lookahead_value.opval;
            Zarn_no_op("Number", s);
            PARSER->term_in_progress = NULL;
        }
        PARSER->bufptr = s;
        return S_term(TK_TERM);
    }
    case ';':
        S_lower_statement_line();
        PARSER->bufptr = s + 1;
        return S_oper(';');
    case ',':
        PARSER->bufptr = s + 1;
        return S_oper(',');
    case '!':
        if (s[1] == '=') {
            // "!=~" lexes as "!=" and then "~". The warning comes only if a match, substitution or
            // transliteration seems to follow, since $x !=~ $y could be meant as written.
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
            return S_hash(s);
        PARSER->bufptr = s + 1;
        return S_op_with(TK_MULTIPLICATIVE, OP_MODULO, true);
    case '&':
        // Tested before the term case, so "&&" is the logical operator even where a term is
        // expected and is not taken as a sub call.
        if (s[1] == '&') {
            PARSER->bufptr = s + 2;
            PARSER->expecting = EXPECT_TERM;
            return Zarn_ao(TK_LOGICAL_AND);
        }
        if (term_expected)
            return S_amper_or_glob(s, '&');
        // An "&name" at the very start of a line where an operator is due is more likely a call
        // after a forgotten semicolon. The line count is lowered during the warning so that it
        // names the line before.
        if (PARSER->bufptr == PARSER->line_begin && ckWARN(WARN_SEMICOLON)) {
            if (S_ident_start(s + 1)) {
                CopLINE_dec(ZN_curcop);
                Zarn_warner(packWARN(WARN_SEMICOLON), "%s", "Semicolon seems to be missing");
                CopLINE_inc(ZN_curcop);
            }
        }
        PARSER->bufptr = s + 1;
        return S_op_with(TK_BIT_AND, OP_BIT_AND, true);
    case '*':
        // Here the term case comes before the doubled operator, the other way round than for "&":
        // where a term is expected a "*" begins a glob even if another "*" follows.
        if (term_expected)
            return S_amper_or_glob(s, '*');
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
            // After a term, as in $i++, the value is complete and an operator follows; in ++$i the
            // operand is still to come.
            if (!term_expected)
                return S_term(*s == '+' ? TK_POST_INCREMENT : TK_POST_DECREMENT);
            return S_oper(*s == '+' ? TK_PRE_INCREMENT : TK_PRE_DECREMENT);
        }
        if (*s == '-' && isALPHA(s[1]) && !S_word_char(s[2])) {
            const int tok = S_filetest(s);
            if (tok)
                return tok;
        }
        if (*s == '-' && s[1] == '>') {
            char *p = Zarn_skipspace(s + 2);
            if (S_ident_start(p)) {
                PARSER->bufptr = Zarn_force_word(p, TK_METHOD_NAME, FALSE, TRUE, FALSE);
                return TK_ARROW;
            }
            PARSER->bufptr = p;
            // In ->$name the "$" begins a variable, so a term must follow. For ->[ or ->{ an
            // operator is expected instead, which makes S_left_brace read the brace as a subscript
            // and not as a hash or block.
            if (*p == '$')
                return S_oper(TK_ARROW);
            return S_term(TK_ARROW);
        }
        if (!term_expected) {
            PARSER->bufptr = s + 1;
            return S_op_with(TK_ADDITIVE, *s == '+' ? OP_ADD : OP_SUBTRACT, true);
        }
        /* a sign right after a named unary operator may be ambiguous */
        if (isSPACE(s[1]) || !isSPACE(*PARSER->bufptr))
            Zarn_check_uni();
        PARSER->bufptr = s + 1;
        return S_oper(*s);
    case '.':
        // A "." alone on its line ends a format also while its arguments are being lexed as code.
        // Clearing the level first keeps S_right_brace and the next lines out of picture mode.
        if (PARSER->format_bracket_level
            && PARSER->format_bracket_level == PARSER->bracket_depth
            && (s[1] == '\n' || (s[1] == '\r' && s[2] == '\n'))
            && (s == PARSER->line_begin || s[-1] == '\n')) {
            PARSER->format_bracket_level = 0;
            PARSER->expecting = EXPECT_STATEMENT;
            return S_right_brace(s);
        }
        if (s[1] == '.' && s[2] == '.' && PARSER->expecting == EXPECT_STATEMENT) {
            PARSER->bufptr = s + 3;
            return S_oper(TK_ELLIPSIS_STMT);
        }
        // ".5" is a number where a term is expected, while in $x .5 the dot joins strings. Two or
        // three dots give the same range token, and OPf_SPECIAL marks the longer form.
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
        // "//" is defined-or after a term or after an operator whose argument is optional, as in
        // shift // 0. Where a term must follow, as in split //, it is an empty pattern and goes to
        // S_pattern.
        if (s[1] == '/' && (PARSER->expecting == EXPECT_TERM_OR_DOR
                            || PARSER->expecting == EXPECT_OPERATOR)) {
            PARSER->bufptr = s + 2;
            PARSER->expecting = EXPECT_TERM;
            return Zarn_ao(TK_DEFINED_OR);
        }
        if (term_expected)
            return S_pattern(s);
        PARSER->bufptr = s + 1;
        return S_op_with(TK_MULTIPLICATIVE, OP_DIVIDE, true);
    case '<':
        if (term_expected)
            return S_input_or_heredoc(s);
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
        // "=>" gives the same token as a comma; its effect on the word before it is dealt with
        // where that word is read.
        if (s[1] == '>') {
            PARSER->bufptr = s + 2;
            return S_oper(',');
        }
        if (s[1] == '~') {
            PARSER->bufptr = s + 2;
            return S_op_with(TK_MATCH_BIND, OP_MATCH, false);
        }
        // Warns for $x =+ 1, where "+=" may have been meant. No blank after the second character,
        // as in $x =-1, counts as a signed value and passes quietly.
        if (s[1] && isSPACE(s[2]) && strchr("+-*/%.^&|<", s[1]) && ckWARN(WARN_SYNTAX))
            Zarn_warner(packWARN(WARN_SYNTAX), "Reversed %c= operator", (int)s[1]);
        // POD needs a letter after the "=", the start of a line and the start of a statement, so
        // an assignment carried over to a new line is not swallowed.
        if (PARSER->expecting == EXPECT_STATEMENT && isALPHA(s[1])
            && (s == PARSER->line_begin || s[-1] == '\n')) {
            /* POD: a file skips whole lines up to "=cut"; an eval's text
             * is searched for it */
            if (!ZN_in_eval || PARSER->source_handle) {
                // Going to the buffer's end makes the retry read on, and S_read_on drops lines for
                // as long as this flag is set.
                ZN_doextract = TRUE;
                s = PARSER->buffer_end;
                goto retry;
            }
            char *t = s + 1;
            // The default when no "=cut" turns up: the rest of the text is POD. Each line passed
            // is still given to Zarn_lex_incline to keep the line number right.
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
        // A depth below the format's level means that the format has been announced and its block
        // is not open yet. S_left_brace takes the "=" in place of a brace and pushes the bracket,
        // after which the next line is read as a picture.
        if (PARSER->bracket_depth < PARSER->format_bracket_level) {
            /* "format NAME =" at a line end opens the format's block */
            const char *t = s + 1;
            while (*t == ' ' || *t == '\t' || *t == '\r')
                t++;
            /* a file's last line may end without a new line */
            if (*t == '\n' || *t == '#' || t >= PARSER->buffer_end) {
                PARSER->expecting = EXPECT_BLOCK;
                return S_left_brace(s);
            }
        }
        PARSER->bufptr = s + 1;
        PARSER->lookahead_value.ival = 0;
        return S_oper(TK_ASSIGN);
    case '?':
        if (term_expected)
            return S_pattern(s);
        PARSER->bufptr = s + 1;
        return S_oper('?');
    case '\\':
        if (PARSER->quote_op_type && isDIGIT(s[1]))
            Zarn_ck_warner(packWARN(WARN_SYNTAX), "Can't use \\%c to mean $%c in expression",
                           (int)s[1], (int)s[1]);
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
        // Where a term must follow, "~~" is two complements, so the smart match needs a place
        // where an operator can stand.
        if (s[1] == '~' && (PARSER->expecting == EXPECT_OPERATOR
                            || PARSER->expecting == EXPECT_TERM_OR_DOR)) {
            PARSER->bufptr = s + 2;
            return S_op_with(TK_EQUALITY, OP_SMARTMATCH, false);
        }
        PARSER->bufptr = s + 1;
        return S_oper('~');
    case 'x':
        // Catches a repetition with no blank before its count, as in $s x3, which would otherwise
        // be scanned as the word x3.
        if (!term_expected && isDIGIT(s[1])) {
            PARSER->bufptr = s + 1;
            return S_op_with(TK_MULTIPLICATIVE, OP_REPEAT, true);
        }
        break;
    case 'v':
        if (term_expected && isDIGIT(s[1])) {
            const int tok = S_vstring(s);
            if (tok)
                return tok;
        }
        break;
    case '$':
        return S_scalar(s);
    case '@':
        return S_array(s);
    case '\'':
    case '"':
    case '`':
        return S_quote(s);
    case ':':
        if (s[1] == ':')
            break;              /* a qualified name */
        return Zarn_yylex_attrs(s);
    case '(':
        // After "print(" prev_bufptr is put back to the operator's start, so the next call still
        // finds the operator just before its token. That makes print($fh ...) read like print $fh
        // ..., and expecting stays as the operator left it.
        if ((PARSER->last_listop_pos && PARSER->last_listop_pos == PARSER->prev_prev_bufptr)
            || (PARSER->last_unop_pos && PARSER->last_unop_pos == PARSER->prev_prev_bufptr))
            PARSER->prev_bufptr = PARSER->prev_prev_bufptr;
        else
            PARSER->expecting = EXPECT_TERM;
        PARSER->bufptr = Zarn_skipspace(s + 1);
        return '(';
    case ')':
        s = Zarn_skipspace(s + 1);
        PARSER->bufptr = s;
        // A brace after ")" opens a block, as in if (...) {, and must not be taken for a
        // subscript. With other text an operator is expected.
        if (*s == '{') {
            PARSER->expecting = EXPECT_BLOCK;
            return ')';
        }
        return S_term(')');
    case '[':
        /* the kind byte is written too, so that a "}" closing a "[" never
         * reads a byte no one stored */
        Zarn_bracket_push(EXPECT_OPERATOR);
        PARSER->bufptr = s + 1;
        return S_oper('[');
    case ']':
        // Unlike S_right_brace this drops the kind byte without using it, because after "]" a term
        // is complete and S_term sets the expectation.
        if (PARSER->bracket_depth <= 0)
            Zarn_yyerror("Unmatched right square bracket");
        else
            PARSER->bracket_depth--;
        s++;
        S_string_code_after_bracket(s);
        PARSER->bufptr = s;
        return S_term(']');
    case '{':
        return S_left_brace(s);
    case '}':
        return S_right_brace(s);
    default:
        break;
    }
    /* words, and every byte no other handler takes */
    return Zarn_yylex_word(s);
}

ZN_END_EXTERN_C
