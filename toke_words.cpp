/* toke_words.cpp: the word path of the tokenizer: keywords and the rules
 * by which a sub overrides a built-in, labels, barewords, sub and method
 * calls, constants, the deferred lookup of variable names, the keyword
 * table with its declarations (sub, format, package, use/no, my/our/state)
 * and attribute lists.
 *
 * Croaks are siglongjmp: nothing here holds an object with a destructor.
 */
#include "zarn.h"
#include "op_int.h"
#include "toke_int.h"
#include "keywords.h"
#include "vutil.h"

#include <string.h>
#include <stdio.h>

// Turns a word of source text into a parser token. Zarn_yylex_word scans the word into tokenbuf,
// tries a following =>, the keyword plugin and a label, then either runs the keyword's case in a
// large switch or falls to the bareword code, which looks for a sub, method call or constant. The
// functions work on the parser record P: bufptr is where lexing resumes, expecting says what may
// come next, lookahead_value carries the token's value, and forced tokens are queued behind the
// one returned. Ops not yet handed out are noted in P so that a croak does not lose them.
ZN_START_EXTERN_C

#define P ZN_parser

#define ZN_HINT_STRICT_SUBS 0x200

int Zarn_keyword_plugin_standard(char *, STRLEN, OP **)
{
    // Zero declines the word, so the word path puts bufptr back and goes on with its own keyword
    // lookup.
    return 0;
}

// Zarn_yylex_word calls through this pointer. A replacement returns 0 to decline, 1 for a whole
// statement or 2 for an expression; for 1 and 2 it stores the op through its last argument and
// leaves P->bufptr after the text it used. Another result makes the word path croak.
Zarn_keyword_plugin_t ZN_keyword_plugin = Zarn_keyword_plugin_standard;

/* ------------------------------------------------------------------ */
/* small patterns                                                      */

static void S_lower_statement_line(void)
{
    const U32 line = (U32)CopLINE(ZN_curcop);
    if (line < P->statement_line)
        P->statement_line = line;
}

/* an operator is next; the statement starts no later than this line */
static int S_term(char *s, int tok)
{
    P->expecting = EXPECT_OPERATOR;
    S_lower_statement_line();
    P->bufptr = s;
    return tok;
}

/* a term is next */
static int S_oper(char *s, int tok)
{
    P->expecting = EXPECT_TERM;
    P->bufptr = s;
    return tok;
}

// Moves the read position and leaves expecting as it is, so a caller that needs another state must
// set it before the call, as S_qw and the call branch of the word path do.
static int S_token(char *s, int tok)
{
    P->bufptr = s;
    return tok;
}

// Used where a block is to follow, such as after else and default, or after a sub whose prototype
// begins with &.
static int S_preblock(char *s, int tok)
{
    P->expecting = EXPECT_BLOCK;
    P->bufptr = s;
    return tok;
}

// Besides the token value this records the operator and its starting position. The bareword code
// later compares prev_prev_bufptr with last_unop_pos to tell that a word stands directly after
// this operator, and reads last_listop_type to learn which operator it was.
static int S_uni(char *s, I32 op, U8 expect)
{
    P->lookahead_value.ival = op;
    P->expecting = expect;
    P->bufptr = s;
    P->last_unop_pos = P->prev_bufptr;
    P->last_listop_type = (U16)op;
    if (*s == '(')
        return TK_BUILTIN_UNARY_PAREN;
    // Looks past blanks for a parenthesis: "lc(" and "lc  (" both give TK_BUILTIN_UNARY_PAREN,
    // while "lc $x" gives TK_NAMED_UNARY.
    s = Zarn_skipspace(s);      /* bufptr stays */
    return *s == '(' ? TK_BUILTIN_UNARY_PAREN : TK_NAMED_UNARY;
}

static int S_fun0(char *s, I32 op)
{
    P->lookahead_value.ival = op;
    P->expecting = EXPECT_OPERATOR;
    P->bufptr = s;
    return TK_BUILTIN_NOARGS;
}

// A label after the keyword is queued as a bareword, to be read after TK_LOOP_CONTROL. The state
// is assigned after that call, so it does not depend on what Zarn_force_word leaves in expecting.
static int S_loopx(char *s, I32 op)
{
    P->lookahead_value.ival = op;
    P->bufptr = Zarn_force_word(s, TK_BAREWORD, TRUE, FALSE, FALSE);
    P->expecting = EXPECT_TERM;
    return TK_LOOP_CONTROL;
}

/* Appends to the list being lexed, which the parser state holds until it
 * is forced: a warning made fatal, or the error too many, may die first. */
static OP *S_term_append(OP *list, OP *o)
{
    // The append may return another op than the one passed in, so the parser record is updated
    // each time and the caller must go on with the returned pointer.
    list = Zarn_append_elem(OP_LIST, list, o);
    P->term_in_progress = list;
    return list;
}

// Ends the parser record's hold on the list, so that it has a single owner again: the forced token
// or the Zarn_op_free to which the caller passes the result.
static OP *S_term_done(OP *list)
{
    P->term_in_progress = NULL;
    return list;
}

/* A bareword's constant and sub lookup leave the parser record's hands:
 * both handed out, or o (one of them, or nothing) freed. */
static void S_word_done(OP *o)
{
    // Both slots are cleared before the free, so the record does not point at an op that is being
    // released. The argument is the op that loses: the lookup op when the constant becomes the
    // token, the constant when a sub call does, NULL when there is nothing to drop.
    P->term_in_progress = NULL;
    P->sub_lookup_in_progress = NULL;
    if (o)
        Zarn_op_free(o);
}

// Drops only the sub lookup. The word's constant stays in term_in_progress, because the bareword
// warnings that follow may still die.
static void S_sub_lookup_done(OP *o)
{
    P->sub_lookup_in_progress = NULL;
    if (o)
        Zarn_op_free(o);
}

// The value has to be in the slot numbered forced_count before Zarn_force_next queues the token.
// Of several forced tokens the last one forced is read first, so callers queue them in reverse.
static void S_force_op(OP *o, int tok)
{
    P->forced_values[P->forced_count].opval = o;
    Zarn_force_next(tok);
}

// The slot may still hold the value of an earlier forced token, so a token without a value gets a
// zero.
static void S_force_plain(int tok)
{
    P->forced_values[P->forced_count].ival = 0;
    Zarn_force_next(tok);
}

// While this hint is set on the code being compiled, names, qw words and => keys do not get the
// UTF-8 flag even if the source is UTF-8.
static bool S_in_bytes(void)
{
    return (CopHINTS_get(ZN_curcop) & 0x8) != 0;
}

static bool S_utf8_mode(void)
{
    return Zarn_lex_bufutf8();
}

/* A string for a name, flagged UTF-8 when the source is and the bytes
 * are valid UTF-8. */
static SV *S_name_sv(const char *s, STRLEN len)
{
    SV *sv = Zarn_newSVpvn(s, len);
    if (S_utf8_mode() && !S_in_bytes()) {
        // The first high byte decides. The whole string is then checked once and the loop ends
        // either way, so a pure ASCII name is left unflagged and an invalid sequence stays a byte
        // string.
        for (STRLEN i = 0; i < len; i++)
            if ((U8)s[i] >= 0x80) {
                if (Zarn_is_utf8_string((const U8 *)s, len))
                    SvUTF8_on(sv);
                break;
            }
    }
    return sv;
}

// Makes the constant for a word written without quotes. The op belongs to the caller, which places
// it in lookahead_value or forces it.
static OP *S_bare_const(const char *s, STRLEN len)
{
    OP *o = Zarn_newSVOP(OP_CONST, 0, S_name_sv(s, len));
    o->op_private |= OPpCONST_BARE;
    return o;
}

// Falls back to "main" both when there is no current package and when the stash has no name, so
// callers always get a string.
static const char *S_curstname(void)
{
    const char *n = ZN_curstash ? HvNAME(ZN_curstash) : NULL;
    return n ? n : "main";
}

// Created on first use and shared from then on: callers overwrite its text and must not free it,
// since ZN_subname keeps the pointer.
static SV *S_subname_sv(void)
{
    if (!ZN_subname)
        ZN_subname = Zarn_newSVpvn("", 0);
    return ZN_subname;
}

// With a current package the name is plain "__ANON__"; without one it is "__ANON__::__ANON__", so
// that a package part is present.
static void S_set_anon_subname(void)
{
    SV *const sv = S_subname_sv();
    if (ZN_curstash)
        sv_setpvs(sv, "__ANON__");
    else
        sv_setpvs(sv, "__ANON__::__ANON__");
}

// A symbol lookup may give nothing, an entry that is not a full glob, or a glob without a body.
// All three fail here, so the slot macros, which reach through GvGP, are used only after this
// test.
static bool S_is_real_glob(const SV *sv)
{
    return sv && SvTYPE(sv) == SVt_PVGV && GvGP((GV *)sv);
}

/* the sub of a glob that exists (not a cached method) */
static CV *S_glob_cv(GV *gv)
{
    // A failed glob lookup may be passed straight in: NULL means no glob as well as a glob without
    // a sub.
    return S_is_real_glob((SV *)gv) ? GvCVu(gv) : NULL;
}

static bool S_idstart_at(const char *s)
{
    if (isIDFIRST(*s))
        return true;
    // The lead byte range leaves out UTF-8 continuation bytes. Digits count as identifier
    // characters but may not begin a name, hence the second test. Some characters that can only
    // continue a name still pass, which is why Zarn_yylex_word also checks for an empty scan.
    return S_utf8_mode() && (U8)*s >= 0xC0 && (U8)*s <= 0xFD
        && Zarn_is_utf8_idcont((const U8 *)s) && !Zarn_is_utf8_digit((const U8 *)s);
}

/* ------------------------------------------------------------------ */
/* helpers of the word path                                            */

/* The class a typed declaration names, or NULL. */
static HV *S_find_in_my_stash(const char *pkgname, STRLEN len)
{
    if (len == 11 && !memcmp(pkgname, "__PACKAGE__", 11))
        return ZN_curstash;
    // For a name with a trailing "::" the hash of the glob is the package itself. If it is not
    // there, the lookups below run with the name as written.
    if (len > 2 && pkgname[len - 2] == ':' && pkgname[len - 1] == ':') {
        GV *gv = Zarn_gv_fetchpvn_flags(pkgname, len, 0, SVt_PVHV);
        if (S_is_real_glob((SV *)gv) && GvHV(gv))
            return GvHV(gv);
    }
    GV *gv = Zarn_gv_fetchpvn_flags(pkgname, len, 0, SVt_PVCV);
    CV *cv = S_glob_cv(gv);
    SV *sv;
    // A constant sub stands for the class name it returns: with a constant Dog giving "Animal",
    // "my Dog $spot" looks up the package Animal. SvPV_const rewrites len too, so pointer and
    // length stay a pair.
    if (cv && SvTYPE(cv) == SVt_PVCV && (sv = Zarn_cv_const_sv(cv)) != NULL)
        pkgname = SvPV_const(sv, len);
    return Zarn_gv_stashpvn(pkgname, (U32)len, 0);
}

/* A bare word then a comma after a list operator: only a keyword or a
 * known sub may stand there. */
static void S_checkcomma(const char *s, const char *name, const char *what)
{
    const char *const e = P->buffer_end;
    if (*s == ' ' && s[1] == '(' && ckWARN(WARN_SYNTAX)) {
        int level = 1;
        const char *w = s + 2;
        // Finds the parenthesis matching the one after the single space by counting nested pairs,
        // within the text already in the buffer. The loop leaves w one past the closing one.
        for (; w < e && *w && level; w++) {
            if (*w == '(')
                level++;
            else if (*w == ')')
                level--;
        }
        while (w < e && isSPACE(*w))
            w++;
        // A warning is given unless the text after the list looks like the end of a statement, a
        // closing bracket or the start of a logical operator or modifier. For "print (1+2)*3;" the
        // next character is '*', which is not in the set, so it warns; "print (1+2);" finds ';'
        // and stays quiet.
        if (w >= e || !*w || !strchr(";&/|})]oaiuwef!=", *w))
            Zarn_warner(packWARN(WARN_SYNTAX), "%s (...) interpreted as function", name);
    }
    while (s < e && isSPACE(*s))
        s++;
    // One opening parenthesis is optional, so "print(STDERR, 1)" is checked in the same way as
    // "print STDERR, 1".
    if (s < e && *s == '(')
        s++;
    while (s < e && isSPACE(*s))
        s++;
    if (s < e && isIDFIRST(*s)) {
        const char *const w = s++;
        while (s < e && isALNUM(*s))
            s++;
        while (s < e && isSPACE(*s))
            s++;
        if (s < e && *s == ',') {
            /* the blanks before the comma count as part of the name */
            if (Zarn_keyword(w, (I32)(s - w), 0))
                return;
            // A known sub makes the word a call whose result is the first list item, so the comma
            // is legal. Otherwise the word is taken for a filehandle or sort sub, as in "print
            // STDERR, 1", and the comma is fatal.
            GV *gv = Zarn_gv_fetchpvn_flags(w, (STRLEN)(s - w), 0, SVt_PVCV);
            if (S_glob_cv(gv))
                return;
            Zarn_croak("No comma allowed after %s", what);
        }
    }
}

static bool S_imported_override(GV *gv)
{
    // A sub defined in the package itself does not count; only the imported mark on the glob lets
    // a sub replace a built-in.
    return S_is_real_glob((SV *)gv) && GvCVu(gv) && GvIMPORTED_CV(gv);
}

static GV *S_global_entry(const char *name, STRLEN len)
{
    // The fetch does not create an entry, so asking whether a built-in has a global override
    // leaves the stash as it was. NULL also covers an entry that is not a full glob.
    if (!ZN_globalstash)
        return NULL;
    SV **svp = Zarn_hv_fetch(ZN_globalstash, name, (I32)len, 0);
    return svp && S_is_real_glob(*svp) ? (GV *)*svp : NULL;
}

void Zarn_readpipe_override(void)
{
    // The current package's imported readpipe is tried before the CORE::GLOBAL one. The token
    // value is OP_BACKTICK in either case; only token_op tells that an override was found.
    GV *gv = Zarn_gv_fetchpvn_flags("readpipe", 8, GV_NOTQUAL, SVt_PVCV);
    P->lookahead_value.ival = OP_BACKTICK;
    if (!S_imported_override(gv)) {
        gv = S_global_entry("readpipe", 8);
        if (!S_imported_override(gv))
            return;
    }
    // The argument list holds an undef constant first and the code reference of the override last.
    // The finished call waits in token_op and is not returned as a token here.
    P->token_op = Zarn_newUNOP(OP_ENTERSUB, OPf_STACKED,
                               Zarn_append_elem(OP_LIST,
                                                Zarn_newSVOP(OP_CONST, 0, &ZN_sv_undef),
                                                Zarn_newCVREF(0, Zarn_newGVOP(OP_GV, 0, gv))));
}

/* Is the word at start (after a first word whose glob and sub are given)
 * the invocant of an indirect method call? */
static int S_intuit_method(char *start, GV *gv, CV *cv)
{
    char tmpbuf[ZN_TOKENBUF_SIZE];
    STRLEN len;
    // A first word whose glob has an IO slot is a filehandle, so what follows it is not taken as
    // the invocant of a method.
    if (gv && SvTYPE(gv) == SVt_PVGV && GvIO(gv))
        return 0;
    if (cv) {
        // A prototype that begins with '*', after an optional ';', says that the sub takes a
        // handle or bare name first. The next word is then its argument: with prototype "*$", "foo
        // BAR" is a plain call.
        if (SvPOK(cv)) {
            const char *proto = SvPVX(cv);
            if (*proto == ';')
                proto++;
            if (*proto == '*')
                return 0;
        }
    } else
        gv = NULL;
    char *s = Zarn_scan_word(start + (*start == '$'), tmpbuf, sizeof tmpbuf, TRUE, &len);
    if (*start == '$') {
        // "new $class" is a method call, but not when the first word is a known sub, when print or
        // say came last, or when the word in tokenbuf begins with a capital, as in "print FH $x",
        // where FH is a handle.
        if (cv || P->last_listop_type == OP_PRINT || P->last_listop_type == OP_SAY
            || isUPPER(*P->tokenbuf))
            return 0;
        s = Zarn_skipspace(s);
        // bufptr goes back to the '$' so that the variable is lexed again as the invocant; the
        // scan past it served only to see whether a parenthesis follows.
        P->bufptr = start;
        P->expecting = EXPECT_REF;
        return *s == '(' ? TK_METHOD_NAME_PAREN : TK_METHOD_NAME;
    }
    if (Zarn_keyword(tmpbuf, (I32)len, 0))
        return 0;
    // A trailing "::" states outright that the word is a package, so the checks for a sub or an
    // existing package are skipped. "Foo::" with length 5 becomes "Foo" with length 3.
    if (len > 2 && tmpbuf[len - 2] == ':' && tmpbuf[len - 1] == ':') {
        len -= 2;
        tmpbuf[len] = '\0';
    } else {
        GV *indirgv = Zarn_gv_fetchpvn_flags(tmpbuf, len, 0, SVt_PVCV);
        if (S_glob_cv(indirgv))
            return 0;
        // gv is still set only if the first word is itself a sub. The second word must then be a
        // filehandle or an existing package. Without such a sub the second word need not be known
        // yet, so "new Foo" counts as a method call before package Foo exists.
        if (gv && !(indirgv && SvTYPE(indirgv) == SVt_PVGV && GvIO(indirgv))
            && !Zarn_gv_stashpvn(tmpbuf, (U32)len, 0))
            return 0;
        s = Zarn_skipspace(s);
        // A word before => is a string key and cannot be an invocant.
        if (P->buffer_end - s >= 2 && s[0] == '=' && s[1] == '>')
            return 0;
    }
    P->expecting = EXPECT_TERM;
    // The invocant is queued and is read after the method token returned below. The value of that
    // token is the first word's constant, which the word path has already put in lookahead_value.
    S_force_op(S_bare_const(tmpbuf, len), TK_BAREWORD);
    P->bufptr = s;
    return *s == '(' ? TK_METHOD_NAME_PAREN : TK_METHOD_NAME;
}

/* A byte no handler takes: a control character, DEL, or a high byte that
 * starts no identifier. */
static ZN_NORETURN void S_unrecognized(char *s)
{
    const bool utf = S_utf8_mode();
    // If line_begin lies beyond s, the text before the byte counts as empty and the column
    // reported is 1.
    char *const lb = P->line_begin <= s ? P->line_begin : s;
    STRLEN col = 0;
    // Counts characters, not bytes, when the source is UTF-8, so that the column matches what a
    // reader sees.
    for (char *t = lb; t < s; t += utf ? UTF8SKIP(t) : 1)
        col++;
    const char *from = lb;
    if (col > 10) {
        /* the last ten characters before the byte */
        STRLEN skip = col - 10;
        while (skip--)
            from += utf ? UTF8SKIP(from) : 1;
    }
    // UTF8SKIP goes by the lead byte alone, so a broken sequence can carry the pointer past s.
    // Pulling it back makes the quoted text empty.
    if (from > s)
        from = s;
    // The byte is read before a NUL overwrites it. That NUL ends the string at s, so the message
    // quotes only the text before the offending byte.
    const U8 c = (U8)*s;
    *s = '\0';      /* the line buffer is a copy of the source */
    Zarn_croak("Unrecognized character \\x%02X; marked by <-- HERE after %s<-- HERE near column %d",
               (unsigned)c, from, (int)col + 1);
}

/* ------------------------------------------------------------------ */
/* the deferred lookup of a variable name                              */

int Zarn_pending_ident(void)
{
    PADOFFSET tmp = NOT_IN_PAD;
    // The sigil as written may differ from tb[0], which gives the kind of variable meant: an
    // element "$x{...}" is written with '$' but names a hash.
    const char pit = P->pending_sigil;
    char *const tb = P->tokenbuf;
    const STRLEN len = strlen(tb);
    const bool has_colon = memchr(tb, ':', len) != NULL;
    // Cleared before anything below can return or die, so that one name is resolved only once.
    P->pending_sigil = 0;

    if (P->declarator) {
        if (P->declarator == KEY_our) {
            if (has_colon)
                Zarn_yyerror(Zarn_form("No package name allowed for variable %s in \"our\"", tb));
            // For "our" the new slot goes into tmp, and control runs on to the pad code below,
            // which finds the slot's package and returns the global's name instead of a lexical.
            tmp = Zarn_allocmy(tb, len, 0);
        } else {
            if (has_colon)
                Zarn_yyerror(Zarn_form("\"%s\" variable %s can't be in a package",
                                       P->declarator == KEY_my ? "my" : "state", tb));
            /* the slot first: its error may be one too many, and die */
            const PADOFFSET off = Zarn_allocmy(tb, len, 0);
            OP *o = Zarn_newOP(OP_PADANY, 0);
            o->op_targ = off;
            P->lookahead_value.opval = o;
            return TK_LEXICAL_VAR;
        }
    }

    if (!has_colon) {
        // A declared name already has its slot from above, so only an undeclared one is searched
        // for. Names with a ':' skip this block, because lexicals have no package part.
        if (!P->declarator)
            tmp = Zarn_pad_findmy(tb, len, 0);
        if (tmp != NOT_IN_PAD && tmp != PAD_NOT_FOUND) {
            /* the slot's name, when the name array really holds it */
            AV *const names = ZN_comppad_name;
            SV *const name = names && AvARRAY(names) && (I32)tmp <= AvFILLp(names)
                ? AvARRAY(names)[tmp] : NULL;
            // Both bits of the mask must be set; one alone leaves the variable an ordinary
            // lexical.
            if (name && (SvFLAGS(name) & 0x40040000u) == 0x40040000u) {
                /* an our variable: the package's global */
                HV *const stash = PadnameOURSTASH(name);
                const char *sname = stash ? HvNAME(stash) : NULL;
                // tb + 1 drops the sigil: "$x" declared with our in package Foo becomes "Foo::x".
                // A stash without a name counts as main.
                SV *const sym = Zarn_newSVpvf("%s::%s", sname ? sname : "main", tb + 1);
                OP *o = Zarn_newSVOP(OP_CONST, 0, sym);
                o->op_private = OPpCONST_ENTERED;
                P->lookahead_value.opval = o;
                STRLEN sl;
                const char *sp = SvPV_const(sym, sl);
                Zarn_gv_fetchpvn_flags(sp, sl,
                                       ZN_in_eval ? (GV_ADDMULTI | GV_ADDINEVAL) : GV_ADDMULTI,
                                       tb[0] == '$' ? SVt_PV : tb[0] == '@' ? SVt_PVAV : SVt_PVHV);
                return TK_BAREWORD;
            }
            // Applies to exactly "$a" and "$b" found as lexicals after sort. The rest of the line
            // is searched for "<=>" or "cmp", and only such a comparison is fatal; a sort block on
            // this line without either goes through.
            if (P->last_listop_type == OP_SORT && tb[0] == '$'
                && (tb[1] == 'a' || tb[1] == 'b') && !tb[2]) {
                const char *d = ZN_in_eval ? P->prev_prev_bufptr : P->line_begin;
                for (; d && d < P->buffer_end && *d != '\n'; d++) {
                    if ((P->buffer_end - d >= 3 && !strncmp(d, "<=>", 3))
                        || (P->buffer_end - d >= 3 && !strncmp(d, "cmp", 3)))
                        Zarn_croak("Can't use \"my %s\" in sort comparison", tb);
                }
            }
            OP *o = Zarn_newOP(OP_PADANY, 0);
            o->op_targ = tmp;
            P->lookahead_value.opval = o;
            return TK_LEXICAL_VAR;
        }
    }

    // Warns of a string such as "pay @home" when no such array exists; "@-" and "@+" are exempt.
    // The fetch here does not create, so it must come before the one below, after which the glob
    // would exist and nothing could be noticed.
    if (pit == '@' && P->lex_state != LEXSTATE_CODE && !P->bracket_depth
        && ckWARN(WARN_AMBIGUOUS)) {
        GV *gv = Zarn_gv_fetchpvn_flags(tb + 1, len - 1, 0, SVt_PVAV);
        if ((!S_is_real_glob((SV *)gv) || (tb[0] == '@' ? !GvAV(gv) : !GvHV(gv)))
            && !(len == 2 && (tb[1] == '-' || tb[1] == '+')))
            Zarn_warner(packWARN(WARN_AMBIGUOUS), "Possible unintended interpolation of %s in string",
                        tb);
    }
    /* the op comes after the fetch, which may load a module and die: an
     * op left in the lookahead then is freed by nothing (the token buffer
     * is this parser's own, so a module's lexing leaves it alone) */
    const bool stash_name = pit == '%' && len > 2 && tb[len - 2] == ':' && tb[len - 1] == ':';
    // Naming "%Foo::" must not bring package Foo into being, so such a name is only looked up.
    // Other names get their glob here, with the slot that tb[0] asks for.
    Zarn_gv_fetchpvn_flags(tb + 1, len - 1,
                           stash_name ? 0 : ZN_in_eval ? (GV_ADDMULTI | GV_ADDINEVAL) : GV_ADD,
                           /* "$x{" names the hash: %+ and %- must load their tie */
                           tb[0] == '$' ? SVt_PV : tb[0] == '@' ? SVt_PVAV : SVt_PVHV);
    OP *o = Zarn_newSVOP(OP_CONST, 0, S_name_sv(tb + 1, len - 1));
    o->op_private = OPpCONST_ENTERED;
    P->lookahead_value.opval = o;
    return TK_BAREWORD;
}

/* ------------------------------------------------------------------ */
/* declarations                                                        */

static char *S_tokenize_use(int is_use, char *s)
{
    // The error is reported without leaving the function, so the rest of the statement is still
    // tokenized.
    if (P->expecting != EXPECT_STATEMENT)
        Zarn_yyerror(Zarn_form("\"%s\" not allowed in expression", is_use ? "use" : "no"));
    s = Zarn_skipspace(s);
    if (isDIGIT(*s) || (*s == 'v' && isDIGIT(s[1]))) {
        s = Zarn_force_version(s, TRUE);
        // A 'v' still under s after the version attempt is read below as the start of a module
        // name. It is noted now because skipping space moves s.
        const bool v_next = *s == 'v';
        /* lexing goes on after the space read here: reading on may have
         * moved the buffer, and the newlines it holds are counted */
        if (*s != ';' && *s != '}')
            s = Zarn_skipspace(s);
        if (*s == ';' || *s == '}') {
            // In "use Foo 1.2" the name is queued first and the version second, so the version is
            // read first. With only a version, this NULL fills the place of a module's version and
            // the number stands where the name would.
            S_force_op(NULL, TK_BAREWORD);      /* a version-only statement */
        } else if (v_next) {
            s = Zarn_force_word(s, TK_BAREWORD, FALSE, TRUE, FALSE);
            s = Zarn_force_version(s, FALSE);
        }
    } else {
        s = Zarn_force_word(s, TK_BAREWORD, FALSE, TRUE, FALSE);
        s = Zarn_force_version(s, FALSE);
    }
    // The token value tells the parser use (1) from no (0).
    P->lookahead_value.ival = is_use;
    return s;
}

/* The version after a package name must be a strict one ("1.23",
 * "v1.2.3"); it is forced as a constant version object.  No version
 * before ";" or "}" forces a NULL; anything else is the prescanner's
 * error, reported with nothing forced. */
static char *S_force_strict_version(char *s)
{
    OP *version = NULL;
    const char *errstr = NULL;
    bool qv = FALSE, alpha = FALSE;
    int dec = 0, width = 3;

    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\f' || *s == '\r')
        s++;
    // The prescanner only checks the text and returns where the version ends, so an unchanged s
    // means that there is none. For "1.23;" it returns the ';' and Zarn_scan_version then reads
    // the number into ver.
    if (Zarn_prescan_version(s, TRUE, &errstr, &qv, &dec, &width, &alpha) != s) {
        SV *ver = Zarn_newSV(0);
        s = (char *)Zarn_scan_version(s, ver, FALSE);
        version = Zarn_newSVOP(OP_CONST, 0, ver);
    } else if (*s != ';' && *s != '}') {
        s = Zarn_skipspace(s);
        if (*s != ';' && *s != '}') {
            P->bufptr = s;
            if (errstr)
                Zarn_yyerror(errstr);
            return s;
        }
    }
    S_force_op(version, TK_BAREWORD);
    return s;
}

/* The checks of a prototype's characters, on its text with the white
 * space already removed. */
static void S_check_prototype(const char *proto, STRLEN len)
{
    bool in_brackets = false, greedy = false, after_greedy = false;
    bool under_pending = false, under_seen = false, bad = false;
    char greedy_char = ' ';
    for (STRLEN i = 0; i < len; i++) {
        const char c = proto[i];
        // Set by any character that comes after a bare '@' or '%': "$@" passes, while "@$" gives
        // "Prototype after '@'". With several greedy characters the message names the last one.
        if (greedy)
            after_greedy = true;
        // strchr also finds the NUL that ends its string, so a zero byte is tested by itself and
        // counts as illegal.
        if (!c || !strchr("$@%*;[]&\\_", c)) {
            bad = true;
            continue;
        }
        // Only ';' or the end may come after '_'. "_;$" is accepted; for "_$" the '$' sets bad,
        // and under_seen adds "after '_'" to the message.
        if (under_pending) {
            if (c != ';')
                bad = true;
            under_pending = false;
        }
        if (c == '[')
            in_brackets = true;
        else if (c == ']')
            in_brackets = false;
        else if ((c == '@' || c == '%') && !in_brackets && !(i > 0 && proto[i - 1] == '\\')) {
            // Only a bare '@' or '%' swallows the remaining arguments. After a backslash or inside
            // brackets it stands for one referenced variable, so "\@$" and "\[$@]$" give no
            // warning.
            greedy = true;
            greedy_char = c;
        } else if (c == '_')
            under_pending = under_seen = true;
    }
    SV *const name = S_subname_sv();
    if (after_greedy)
        Zarn_warner(packWARN(WARN_ILLEGALPROTO), "Prototype after '%c' for %-p : %s",
                    greedy_char, name, proto);
    if (bad)
        Zarn_warner(packWARN(WARN_ILLEGALPROTO), "Illegal character %sin prototype for %-p : %s",
                    under_seen ? "after '_' " : "", name, proto);
}

/* sub, format, a special block or my/our/state sub; key is the keyword */
static int S_sub_decl(char *s, I32 key)
{
    char tmpbuf[ZN_TOKENBUF_SIZE];
    bool have_name = false, have_proto = false;
    U8 expect, attrful;
    STRLEN off = 0;

    s = Zarn_skipspace(s);
    if (S_idstart_at(s) || *s == '\'' || (*s == ':' && s[1] == ':')) {
        have_name = true;
        expect = EXPECT_BLOCK;
        attrful = EXPECT_ATTR_BLOCK;
        // The name is kept as an offset from prev_bufptr and not as a pointer, because skipping
        // space and scanning the prototype may read further lines and move the buffer. It is read
        // again from there once the prototype has been queued.
        off = (STRLEN)(s - P->prev_bufptr);
        STRLEN len;
        char *d = Zarn_scan_word(s, tmpbuf, sizeof tmpbuf, TRUE, &len);
        SV *const sn = S_subname_sv();
        // A qualified name is used as written and a plain one gets the current package in front:
        // "sub run" in package Foo gives "Foo::run". Later messages print this text.
        if (memchr(tmpbuf, ':', len))
            Zarn_sv_setpvn(sn, tmpbuf, len);
        else {
            const char *pkg = S_curstname();
            Zarn_sv_setpvn(sn, pkg, strlen(pkg));
            sv_catpvs(sn, "::");
            Zarn_sv_catpvn_flags(sn, tmpbuf, len, 0);
        }
        s = Zarn_skipspace(d);
    } else {
        if (key == KEY_my)
            Zarn_croak("Missing name in \"my sub\"");
        expect = EXPECT_TERM_BLOCK;
        attrful = EXPECT_ATTR_TERM;
        // For an anonymous sub this holds only while the prototype is checked; S_set_anon_subname
        // replaces it at the end.
        sv_setpvs(S_subname_sv(), "?");
    }
    P->expecting = expect;

    if (key == KEY_format) {
        if (*s == '=')
            P->format_bracket_level = P->bracket_depth + 1;
        if (have_name)
            Zarn_force_word(P->prev_bufptr + off, TK_BAREWORD, FALSE, TRUE, TRUE);
        return S_oper(s, TK_FORMAT_DECL);
    }

    if (*s == '(') {
        s = Zarn_scan_str(s, FALSE, FALSE);
        if (!s)
            Zarn_croak("Prototype not terminated");
        have_proto = true;
        SV *const q = P->quote_text;
        char *const d = SvPVX(q);
        const STRLEN n = SvCUR(q);
        STRLEN k = 0;
        // Squeezes out white space in place, which works because k never gets ahead of i. "$ ; $"
        // becomes "$;$", and the length is lowered from 5 to 3.
        for (STRLEN i = 0; i < n; i++)
            if (!isSPACE(d[i]))
                d[k++] = d[i];
        d[k] = '\0';
        SvCUR_set(q, k);
        if (ckWARN(WARN_ILLEGALPROTO))
            S_check_prototype(d, k);
        s = Zarn_skipspace(s);
    }

    // A single ':' begins an attribute list, "::" does not. Without attributes, a body or the end
    // of the statement must follow the keyword sub: "sub foo;" is a forward declaration, whereas
    // an unnamed sub needs its '{'.
    if (*s == ':' && s[1] != ':')
        P->expecting = attrful;
    else if (*s != '{' && key == KEY_sub) {
        if (!have_name)
            Zarn_croak("Illegal declaration of anonymous subroutine");
        if (*s != ';' && *s != '}')
            Zarn_croak("Illegal declaration of subroutine %-p", S_subname_sv());
    }

    if (have_proto) {
        // The constant takes over the prototype string without a new reference, so quote_text is
        // cleared to leave it with one owner.
        S_force_op(Zarn_newSVOP(OP_CONST, 0, P->quote_text), TK_TERM);
        P->quote_text = NULL;
    }
    if (!have_name) {
        S_set_anon_subname();
        return S_token(s, TK_ANON_SUB);
    }
    // The name is queued after the prototype and therefore read before it: the parser sees the
    // declaration token, the name, then the prototype.
    Zarn_force_word(P->prev_bufptr + off, TK_BAREWORD, FALSE, TRUE, TRUE);
    return S_token(s, key == KEY_my ? TK_MY_SUB : TK_SUB_DECL);
}

int Zarn_yylex_attrs(char *s)
{
    OP *attrs = NULL;
    char *backoff = NULL;
    switch (P->expecting) {
    case EXPECT_OPERATOR:
        // Where an operator may stand, ':' is normally the second half of a ?: expression. It can
        // begin attributes only while a my, our or state declaration is in progress in ordinary
        // code.
        if (!P->declarator || P->lex_state != LEXSTATE_CODE)
            return S_oper(s + 1, ':');
        // Remembers the place after the colon. In "$c ? my $x : $y" no attribute is found, and the
        // ':' can then be returned as a plain operator with lexing resumed from here.
        backoff = s + 1;
        if (s[1] == '=')
            Zarn_ck_warner_d(packWARN(WARN_DEPRECATED),
                             "Use of := for an empty attribute list is deprecated");
        break;
    case EXPECT_ATTR_BLOCK:
        P->expecting = EXPECT_BLOCK;
        break;
    case EXPECT_ATTR_TERM:
        P->expecting = EXPECT_TERM_BLOCK;
        break;
    default:
        return S_oper(s + 1, ':');
    }

    s = Zarn_skipspace(s + 1);
    while (S_idstart_at(s)) {
        STRLEN len;
        char *d = Zarn_scan_word(s, P->tokenbuf, sizeof P->tokenbuf, FALSE, &len);
        I32 k;
        // A statement modifier or low-precedence operator ends the list, as the if does in "my $x
        // : shared if $y". The sign of the keyword number does not matter here, so it is dropped.
        // s still points at the word, which is lexed again as a keyword.
        if (isLOWER(*s) && (k = Zarn_keyword(P->tokenbuf, (I32)len, 0)) != 0) {
            if (k < 0)
                k = -k;
            if (k == KEY_or || k == KEY_and || k == KEY_for || k == KEY_foreach
                || k == KEY_unless || k == KEY_if || k == KEY_while || k == KEY_until)
                goto got_attrs;
        }
        SV *sv = Zarn_newSVpvn(s, len);
        if (*d == '(') {
            d = Zarn_scan_str(d, TRUE, TRUE);
            if (!d) {
                /* the scan read to the end of the source: the word's line
                 * is gone from the buffer */
                P->bufptr = P->buffer_end;
                // Two things are owned at this point: the list gathered so far and the word's own
                // string, which no op holds yet. Both are released before the error is reported,
                // since that call may not return.
                if (attrs)
                    Zarn_op_free(S_term_done(attrs));
                SvREFCNT_dec(sv);
                Zarn_yyerror("Unterminated attribute parameter in attribute list");
                return 0;
            }
            STRLEN ql;
            const char *qp = SvPV_const(P->quote_text, ql);
            // The parameter text is joined to the attribute's name, so that both travel in one
            // constant; quote_text is then released, as its bytes have been copied.
            Zarn_sv_catpvn_flags(sv, qp, ql, 0);
            attrs = S_term_append(attrs, Zarn_newSVOP(OP_CONST, 0, sv));
            SvREFCNT_dec(P->quote_text);
            P->quote_text = NULL;
        } else if (len == 6 && !memcmp(s, "unique", 6)) {
            SvREFCNT_dec(sv);
            if (P->declarator == KEY_our)
                Zarn_ck_warner_d(packWARN(WARN_DEPRECATED), "Use of :unique is deprecated");
            else
                Zarn_croak("The 'unique' attribute may only be applied to 'our' variables");
        } else if (!P->declarator && len == 6 && !memcmp(s, "lvalue", 6)) {
            // lvalue, and method further down, act at once by setting a flag on the sub being
            // compiled, and make no op for the parser. For a declared variable the same words are
            // ordinary attributes and go into the list.
            SvREFCNT_dec(sv);
            if (ZN_compcv)
                CvFLAGS(ZN_compcv) |= CVf_LVALUE;
        } else if (!P->declarator && len == 6 && !memcmp(s, "locked", 6)) {
            SvREFCNT_dec(sv);
            Zarn_ck_warner_d(packWARN(WARN_DEPRECATED), "Use of :locked is deprecated");
        } else if (!P->declarator && len == 6 && !memcmp(s, "method", 6)) {
            SvREFCNT_dec(sv);
            if (ZN_compcv)
                CvFLAGS(ZN_compcv) |= CVf_METHOD;
        } else
            attrs = S_term_append(attrs, Zarn_newSVOP(OP_CONST, 0, sv));
        s = Zarn_skipspace(d);
        if (*s == ':' && s[1] != ':')
            s = Zarn_skipspace(s + 1);
        else if (s == d)
            break;      /* attributes are separated by white space or ":" */
    }
    {
        // After a variable the list may end at '=', ';', '}' or ')'; after a sub at '{', ';' or
        // '}'. Anything else is an error, unless no attribute was found and the colon can be given
        // back as an operator.
        const char want = P->expecting == EXPECT_OPERATOR ? '=' : '{';
        if (*s != ';' && *s != '}' && *s != want && (want != '=' || *s != ')')) {
            if (backoff && !attrs)
                return S_oper(backoff, ':');
            // The quote is chosen to differ from the character it encloses, so a stray single
            // quote is shown between double quotes.
            const char q = *s == '\'' ? '"' : '\'';
            P->bufptr = s;
            if (s < P->buffer_end && *s)
                Zarn_yyerror(Zarn_form("Invalid separator character %c%c%c in attribute list",
                                       q, *s, q));
            else
                Zarn_yyerror("Unterminated attribute list");
            if (attrs)
                Zarn_op_free(S_term_done(attrs));
            return S_oper(s, ':');
        }
    }
got_attrs:
    // The list is forced only if there is one; words such as lvalue, already dealt with, leave it
    // NULL and the token stands alone.
    if (attrs)
        S_force_op(S_term_done(attrs), TK_TERM);
    return S_token(s, TK_ATTR_START);
}

/* ------------------------------------------------------------------ */
/* qw                                                                  */

static int S_qw(char *s)
{
    OP *words = NULL;
    s = Zarn_scan_str(s, FALSE, FALSE);
    if (!s)
        Zarn_missingterm(NULL);
    P->expecting = EXPECT_OPERATOR;
    // Tokens are queued in reverse: the ')' first, then the word list, while '(' is returned
    // directly. The parser so reads "(", the list, ")"; an empty qw() yields just the two
    // parentheses.
    S_force_plain(')');
    SV *const q = P->quote_text;
    if (SvCUR(q)) {
        STRLEN len;
        const char *d = SvPV_force(q, len);
        const bool utf = SvUTF8(q) && !S_in_bytes();
        int warned = 0;
        while (len) {
            for (; len && isSPACE(*d); --len, ++d)
                ;
            if (!len)
                break;
            const char *const b = d;
            // The flag is tested once per word, not per character: "a,b,c" warns for each of its
            // two commas, and the words after it are then passed over by the quick loop without a
            // check.
            if (!warned && ckWARN(WARN_QW)) {
                for (; len && !isSPACE(*d); --len, ++d) {
                    if (*d == ',') {
                        Zarn_warner(packWARN(WARN_QW), "Possible attempt to separate words with commas");
                        ++warned;
                    } else if (*d == '#') {
                        Zarn_warner(packWARN(WARN_QW), "Possible attempt to put comments in qw() list");
                        ++warned;
                    }
                }
            } else
                for (; len && !isSPACE(*d); --len, ++d)
                    ;
            SV *sv = Zarn_newSVpvn(b, (STRLEN)(d - b));
            if (utf)
                SvUTF8_on(sv);
            words = S_term_append(words, Zarn_newSVOP(OP_CONST, 0, Zarn_tokeq(sv)));
        }
    }
    if (words)
        S_force_op(S_term_done(words), TK_TERM);
    // Each word was copied into a string of its own, so the quoted text is no longer needed.
    SvREFCNT_dec(P->quote_text);
    P->quote_text = NULL;
    P->expecting = EXPECT_TERM;
    return S_token(s, '(');
}

/* q, qq, qx and the pattern family: the text is handed to interpolation */
static int S_quote_like(char *s, I32 op_type)
{
    s = Zarn_scan_str(s, FALSE, FALSE);
    if (!s)
        Zarn_missingterm(NULL);
    P->lookahead_value.ival = op_type;
    if (op_type == OP_STRINGIFY && SvIVX(P->quote_text) == '\'')
        SvIV_set(P->quote_text, 0);     /* qq'...' still interpolates */
    // For qx this looks for an imported readpipe and, if there is one, leaves the call in token_op
    // before interpolation begins.
    if (op_type == OP_BACKTICK)
        Zarn_readpipe_override();
    // Interpolation is started first, so that Zarn_sublex_start runs before S_term changes
    // expecting and bufptr.
    const int t = Zarn_sublex_start();
    return S_term(s, t);
}

/* ------------------------------------------------------------------ */
/* the word path                                                       */

static bool S_ends_pkg_sep(const char *tb, STRLEN len)
{
    // The length test keeps a bare "::" out, since a name must stand before the separator.
    return len > 2 && tb[len - 2] == ':' && tb[len - 1] == ':';
}

int Zarn_yylex_word(char *s)
{
    parser_state *const p = P;
    char *const tb = p->tokenbuf;
    // Stays 0 unless a sub overrides a keyword, when it holds the negative keyword number, or
    // unless require or do was written with CORE::, when it holds KEY_require or KEY_do.
    I32 orig_keyword = 0;
    GV *gv = NULL;          /* the word's glob */
    GV *gvp = NULL;         /* its CORE::GLOBAL:: entry */
    STRLEN len;
    I32 tmp;
    char *d;

    if (!S_idstart_at(s) && !(s[0] == ':' && s[1] == ':'))
        S_unrecognized(s);

    // bufptr marks the start of the word while s moves past it. The restart after a declining
    // plugin, the special blocks such as BEGIN and the look at the character before the word all
    // depend on that.
    p->bufptr = s;
    s = Zarn_scan_word(s, tb, sizeof p->tokenbuf, FALSE, &len);
    /* a character that may go on a word but not begin one (a middle
     * dot, a combining mark): the scan takes nothing, and reading on from
     * the same place would never end */
    if (!len && s[0] != ':')
        S_unrecognized(s);

    {
        // These words take the next character as their delimiter, so a ':' after them is neither a
        // label nor a package separator: "s:a:b:" is a substitution.
        const bool anyquote = (len == 1 && strchr("msyq", tb[0]))
            || (len == 2 && ((tb[0] == 't' && tb[1] == 'r')
                             || (tb[0] == 'q' && strchr("qwxr", tb[1]))));
        // A qualified name such as "print::it" is not a keyword, whatever its first part is. CORE
        // is let through because the switch handles its prefix.
        if (!anyquote && s[0] == ':' && s[1] == ':' && !(len == 4 && !memcmp(tb, "CORE", 4)))
            goto just_a_word;

        // Only text already in the buffer is looked at, so d does not disturb the input. This
        // comes before the keyword lookup, which makes "print => 1" a string key; an arrow on a
        // later line is found in the bareword code after Zarn_skipspace.
        d = s;
        while (d < p->buffer_end && isSPACE(*d))
            d++;
        if (d + 1 < p->buffer_end && d[0] == '=' && d[1] == '>') {
            p->lookahead_value.opval = S_bare_const(tb, len);
            return S_term(s, TK_BAREWORD);
        }

        {
            // The plugin starts reading at P->bufptr, so that is moved past the word, and s is
            // taken back from it afterwards. One that returns 0 must leave the buffer where it
            // was, because the saved position is a plain pointer.
            char *const saved = p->bufptr;
            OP *o = NULL;
            p->bufptr = s;
            const int r = ZN_keyword_plugin(tb, len, &o);
            s = p->bufptr;
            if (r == 1) {
                p->lookahead_value.opval = o;
                S_lower_statement_line();
                p->expecting = EXPECT_STATEMENT;
                return TK_PLUGIN_STMT;
            }
            if (r == 2) {
                p->lookahead_value.opval = o;
                return S_term(s, TK_PLUGIN_EXPR);
            }
            if (r)
                Zarn_croak("Bad plugin affecting keyword '%s'", tb);
            p->bufptr = saved;
        }

        tmp = Zarn_keyword(tb, (I32)len, 0);

        // A label is accepted whatever the keyword lookup gave. d[1] keeps "Foo::bar" out, and the
        // name is copied because tokenbuf is overwritten by the next word. expecting stays at
        // statement, so another label or a statement may follow.
        if (!anyquote && p->expecting == EXPECT_STATEMENT && d < p->buffer_end && *d == ':'
            && d[1] != ':') {
            p->lookahead_value.pval = Zarn_savepvn(tb, (I32)len);
            S_lower_statement_line();
            p->bufptr = d + 1;
            return TK_STATEMENT_LABEL;
        }
    }

    // A negative number marks a keyword that a sub may override, a positive one a keyword that
    // cannot be overridden, and 0 an ordinary word.
    if (tmp < 0) {
        GV *ogv = NULL, *hgv = NULL;
        // Where an operator is expected a sub call makes no sense, so words such as x and lt keep
        // their built-in meaning without a lookup.
        if (p->expecting != EXPECT_OPERATOR && !(s[0] == ':' && s[1] == ':')) {
            gv = Zarn_gv_fetchpvn_flags(tb, len, 0, SVt_PVCV);
            CV *const cv = S_glob_cv(gv);
            if (cv) {
                // An imported sub wins over the keyword. One defined in the package itself only
                // leads to the ambiguity warning below, and not even to that if it is marked as a
                // method.
                if (GvIMPORTED_CV(gv))
                    ogv = gv;
                else if (!CvMETHOD(cv))
                    hgv = gv;
            }
            if (!ogv) {
                /* the entry is kept even when it overrides nothing: then
                 * only "lock" reads it */
                gvp = S_global_entry(tb, len);
                if (gvp && S_glob_cv(gvp) && GvIMPORTED_CV(gvp))
                    ogv = gvp;
            }
        }
        if (ogv) {
            orig_keyword = tmp;
            // Zero sends the word to the bareword code, which calls the overriding sub; gv or gvp
            // still says which one it is.
            tmp = 0;
        } else if (gv && !gvp && -tmp == KEY_lock && S_glob_cv(gv)) {
            // lock is the exception: a sub of that name in the current package takes its place
            // even if it was not imported, provided there is no CORE::GLOBAL entry.
            tmp = 0;
        } else {
            tmp = -tmp;
            if (tmp == KEY_dump)
                Zarn_ck_warner(packWARN(WARN_MISC), "dump() better written as CORE::dump()");
            // Cleared because some keyword cases, such as x, can still fall to the bareword code,
            // which must then look the word up afresh.
            gv = NULL;
            gvp = NULL;
            if (hgv && tmp != KEY_x && tmp != KEY_CORE)
                Zarn_ck_warner(packWARN(WARN_AMBIGUOUS), "Ambiguous call resolved as CORE::%s(), %s",
                               GvENAME(hgv), "qualify as such or use &");
        }
    }

// Entered again from the CORE case with the keyword after the prefix. The override check above is
// then skipped, so CORE::print is the built-in even if a sub named print was imported.
reserved_word:
    switch (tmp) {
    default:
        goto just_a_word;

    case KEY___FILE__: {
        const char *f = CopFILE(ZN_curcop);
        p->lookahead_value.opval = Zarn_newSVOP(OP_CONST, 0, Zarn_newSVpvn(f ? f : "", f ? strlen(f) : 0));
        return S_term(s, TK_TERM);
    }
    case KEY___LINE__:
        p->lookahead_value.opval = Zarn_newSVOP(OP_CONST, 0,
                                                Zarn_newSVpvf("%ld", (long)CopLINE(ZN_curcop)));
        return S_term(s, TK_TERM);
    case KEY___PACKAGE__: {
        const HEK *const n = ZN_curstash ? HvNAME_HEK(ZN_curstash) : NULL;
        p->lookahead_value.opval = Zarn_newSVOP(OP_CONST, 0,
                                                n ? Zarn_newSVhek(n) : Zarn_newSVsv(&ZN_sv_undef));
        return S_term(s, TK_TERM);
    }
    case KEY___DATA__:
    case KEY___END__:
        return Zarn_lex_data_section(s, tmp == KEY___DATA__);

    case KEY_AUTOLOAD: case KEY_DESTROY: case KEY_BEGIN: case KEY_UNITCHECK:
    case KEY_CHECK: case KEY_INIT: case KEY_END:
        // At the start of a statement these blocks are sub declarations without the word sub.
        // S_sub_decl gets bufptr, the start of the word, so that it reads BEGIN itself as the
        // name.
        if (p->expecting == EXPECT_STATEMENT)
            return S_sub_decl(p->bufptr, tmp);
        goto just_a_word;

    case KEY_CORE:
        if (s[0] == ':' && s[1] == ':') {
            s += 2;
            s = Zarn_scan_word(s, tb, sizeof p->tokenbuf, FALSE, &len);
            tmp = Zarn_keyword(tb, (I32)len, 0);
            if (!tmp)
                Zarn_croak("CORE::%s is not a keyword", tb);
            // The sign only says whether overriding is allowed, which CORE:: rules out, so it is
            // dropped. For require and do the prefix is remembered, because their cases pass it on
            // in the token value.
            if (tmp < 0)
                tmp = -tmp;
            else if (tmp == KEY_require || tmp == KEY_do)
                orig_keyword = tmp;
            goto reserved_word;
        }
        goto just_a_word;

    /* named unary operators */
    case KEY_abs: return S_uni(s, OP_ABS, EXPECT_TERM);
    case KEY_alarm: return S_uni(s, OP_ALARM, EXPECT_TERM);
    case KEY_caller: return S_uni(s, OP_CALLER, EXPECT_TERM);
    case KEY_chdir:
        (void)Zarn_gv_fetchpvn_flags("ENV", 3, GV_ADD | GV_NOTQUAL, SVt_PVHV);
        return S_uni(s, OP_CHDIR, EXPECT_TERM);
    case KEY_chomp: return S_uni(s, OP_CHOMP, EXPECT_TERM);
    case KEY_chop: return S_uni(s, OP_CHOP, EXPECT_TERM);
    case KEY_chr: return S_uni(s, OP_CHR, EXPECT_TERM);
    case KEY_chroot: return S_uni(s, OP_CHROOT, EXPECT_TERM);
    case KEY_close: return S_uni(s, OP_CLOSE, EXPECT_TERM);
    case KEY_closedir: return S_uni(s, OP_CLOSEDIR, EXPECT_TERM);
    case KEY_cos: return S_uni(s, OP_COS, EXPECT_TERM);
    case KEY_dbmclose: return S_uni(s, OP_DBMCLOSE, EXPECT_TERM);
    case KEY_defined: return S_uni(s, OP_DEFINED, EXPECT_TERM);
    case KEY_delete: return S_uni(s, OP_DELETE, EXPECT_TERM);
    case KEY_each: return S_uni(s, OP_EACH, EXPECT_TERM);
    case KEY_eof: return S_uni(s, OP_EOF, EXPECT_TERM);
    case KEY_exists: return S_uni(s, OP_EXISTS, EXPECT_TERM);
    case KEY_exit: return S_uni(s, OP_EXIT, EXPECT_TERM);
    case KEY_exp: return S_uni(s, OP_EXP, EXPECT_TERM);
    case KEY_fileno: return S_uni(s, OP_FILENO, EXPECT_TERM);
    case KEY_getc: return S_uni(s, OP_GETC, EXPECT_TERM_OR_DOR);
    case KEY_getgrgid: return S_uni(s, OP_GGRGID, EXPECT_TERM);
    case KEY_getgrnam: return S_uni(s, OP_GGRNAM, EXPECT_TERM);
    case KEY_gethostbyname: return S_uni(s, OP_GHBYNAME, EXPECT_TERM);
    case KEY_getnetbyname: return S_uni(s, OP_GNBYNAME, EXPECT_TERM);
    case KEY_getpeername: return S_uni(s, OP_GETPEERNAME, EXPECT_TERM);
    case KEY_getpgrp: return S_uni(s, OP_GETPGRP, EXPECT_TERM);
    case KEY_getprotobyname: return S_uni(s, OP_GPBYNAME, EXPECT_TERM);
    case KEY_getpwnam: return S_uni(s, OP_GPWNAM, EXPECT_TERM);
    case KEY_getpwuid: return S_uni(s, OP_GPWUID, EXPECT_TERM);
    case KEY_getsockname: return S_uni(s, OP_GETSOCKNAME, EXPECT_TERM);
    case KEY_gmtime: return S_uni(s, OP_GMTIME, EXPECT_TERM);
    case KEY_hex: return S_uni(s, OP_HEX, EXPECT_TERM);
    case KEY_int: return S_uni(s, OP_INT, EXPECT_TERM);
    case KEY_keys: return S_uni(s, OP_KEYS, EXPECT_TERM);
    case KEY_lc: return S_uni(s, OP_LC, EXPECT_TERM);
    case KEY_lcfirst: return S_uni(s, OP_LCFIRST, EXPECT_TERM);
    case KEY_length: return S_uni(s, OP_LENGTH, EXPECT_TERM);
    case KEY_localtime: return S_uni(s, OP_LOCALTIME, EXPECT_TERM);
    case KEY_lock: return S_uni(s, OP_LOCK, EXPECT_TERM);
    case KEY_log: return S_uni(s, OP_LOG, EXPECT_TERM);
    case KEY_lstat: return S_uni(s, OP_LSTAT, EXPECT_TERM);
    case KEY_oct: return S_uni(s, OP_OCT, EXPECT_TERM);
    case KEY_ord: return S_uni(s, OP_ORD, EXPECT_TERM);
    case KEY_pop: return S_uni(s, OP_POP, EXPECT_TERM_OR_DOR);
    case KEY_pos: return S_uni(s, OP_POS, EXPECT_TERM_OR_DOR);
    case KEY_prototype: return S_uni(s, OP_PROTOTYPE, EXPECT_TERM);
    case KEY_quotemeta: return S_uni(s, OP_QUOTEMETA, EXPECT_TERM);
    case KEY_rand: return S_uni(s, OP_RAND, EXPECT_TERM);
    case KEY_readdir: return S_uni(s, OP_READDIR, EXPECT_TERM);
    case KEY_readline: return S_uni(s, OP_READLINE, EXPECT_TERM_OR_DOR);
    case KEY_readlink: return S_uni(s, OP_READLINK, EXPECT_TERM_OR_DOR);
    case KEY_readpipe: return S_uni(s, OP_BACKTICK, EXPECT_TERM_OR_DOR);
    case KEY_ref: return S_uni(s, OP_REF, EXPECT_TERM);
    case KEY_reset: return S_uni(s, OP_RESET, EXPECT_TERM);
    case KEY_rewinddir: return S_uni(s, OP_REWINDDIR, EXPECT_TERM);
    case KEY_rmdir: return S_uni(s, OP_RMDIR, EXPECT_TERM);
    case KEY_scalar: return S_uni(s, OP_SCALAR, EXPECT_TERM);
    case KEY_sethostent: return S_uni(s, OP_SHOSTENT, EXPECT_TERM);
    case KEY_setnetent: return S_uni(s, OP_SNETENT, EXPECT_TERM);
    case KEY_setprotoent: return S_uni(s, OP_SPROTOENT, EXPECT_TERM);
    case KEY_setservent: return S_uni(s, OP_SSERVENT, EXPECT_TERM);
    case KEY_shift: return S_uni(s, OP_SHIFT, EXPECT_TERM_OR_DOR);
    case KEY_sin: return S_uni(s, OP_SIN, EXPECT_TERM);
    case KEY_sleep: return S_uni(s, OP_SLEEP, EXPECT_TERM);
    case KEY_sqrt: return S_uni(s, OP_SQRT, EXPECT_TERM);
    case KEY_srand: return S_uni(s, OP_SRAND, EXPECT_TERM);
    case KEY_stat: return S_uni(s, OP_STAT, EXPECT_TERM);
    case KEY_study: return S_uni(s, OP_STUDY, EXPECT_TERM);
    case KEY_tell: return S_uni(s, OP_TELL, EXPECT_TERM);
    case KEY_telldir: return S_uni(s, OP_TELLDIR, EXPECT_TERM);
    case KEY_tied: return S_uni(s, OP_TIED, EXPECT_TERM);
    case KEY_uc: return S_uni(s, OP_UC, EXPECT_TERM);
    case KEY_ucfirst: return S_uni(s, OP_UCFIRST, EXPECT_TERM);
    case KEY_umask: return S_uni(s, OP_UMASK, EXPECT_TERM_OR_DOR);
    case KEY_undef: return S_uni(s, OP_UNDEF, EXPECT_TERM_OR_DOR);
    case KEY_untie: return S_uni(s, OP_UNTIE, EXPECT_TERM);
    case KEY_values: return S_uni(s, OP_VALUES, EXPECT_TERM);
    case KEY_write:
        (void)Zarn_gv_fetchpvn_flags("\f", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
        return S_uni(s, OP_ENTERWRITE, EXPECT_TERM);

    /* list operators */
    case KEY_accept: return Zarn_lop(OP_ACCEPT, EXPECT_TERM, s);
    case KEY_atan2: return Zarn_lop(OP_ATAN2, EXPECT_TERM, s);
    case KEY_bind: return Zarn_lop(OP_BIND, EXPECT_TERM, s);
    case KEY_binmode: return Zarn_lop(OP_BINMODE, EXPECT_TERM, s);
    case KEY_bless: return Zarn_lop(OP_BLESS, EXPECT_TERM, s);
    case KEY_chmod: return Zarn_lop(OP_CHMOD, EXPECT_TERM, s);
    case KEY_chown: return Zarn_lop(OP_CHOWN, EXPECT_TERM, s);
    case KEY_connect: return Zarn_lop(OP_CONNECT, EXPECT_TERM, s);
    case KEY_crypt: return Zarn_lop(OP_CRYPT, EXPECT_TERM, s);
    case KEY_dbmopen:
        (void)Zarn_gv_fetchpvn_flags("AnyDBM_File::ISA", 16, GV_ADDMULTI, SVt_PVAV);
        return Zarn_lop(OP_DBMOPEN, EXPECT_TERM, s);
    case KEY_die:
        ZN_hints |= HINT_BLOCK_SCOPE;
        return Zarn_lop(OP_DIE, EXPECT_TERM, s);
    // EXPECT_REF is passed for the list operators whose first operand may be a block, handle or
    // name without a comma after it: exec, system, print, printf, say, map, grep and sort. The
    // bareword code tests this state to recognise such a word.
    case KEY_exec: return Zarn_lop(OP_EXEC, EXPECT_REF, s);
    case KEY_fcntl: return Zarn_lop(OP_FCNTL, EXPECT_TERM, s);
    case KEY_flock: return Zarn_lop(OP_FLOCK, EXPECT_TERM, s);
    case KEY_formline: return Zarn_lop(OP_FORMLINE, EXPECT_TERM, s);
    case KEY_gethostbyaddr: return Zarn_lop(OP_GHBYADDR, EXPECT_TERM, s);
    case KEY_getnetbyaddr: return Zarn_lop(OP_GNBYADDR, EXPECT_TERM, s);
    case KEY_getpriority: return Zarn_lop(OP_GETPRIORITY, EXPECT_TERM, s);
    case KEY_getprotobynumber: return Zarn_lop(OP_GPBYNUMBER, EXPECT_TERM, s);
    case KEY_getservbyname: return Zarn_lop(OP_GSBYNAME, EXPECT_TERM, s);
    case KEY_getservbyport: return Zarn_lop(OP_GSBYPORT, EXPECT_TERM, s);
    case KEY_getsockopt: return Zarn_lop(OP_GSOCKOPT, EXPECT_TERM, s);
    case KEY_glob: return Zarn_lop(OP_GLOB, EXPECT_TERM, s);
    case KEY_grep: return Zarn_lop(OP_GREPSTART, EXPECT_REF, s);
    case KEY_index: return Zarn_lop(OP_INDEX, EXPECT_TERM, s);
    case KEY_ioctl: return Zarn_lop(OP_IOCTL, EXPECT_TERM, s);
    case KEY_join: return Zarn_lop(OP_JOIN, EXPECT_TERM, s);
    case KEY_kill: return Zarn_lop(OP_KILL, EXPECT_TERM, s);
    case KEY_link: return Zarn_lop(OP_LINK, EXPECT_TERM, s);
    case KEY_listen: return Zarn_lop(OP_LISTEN, EXPECT_TERM, s);
    case KEY_map: return Zarn_lop(OP_MAPSTART, EXPECT_REF, s);
    case KEY_mkdir: return Zarn_lop(OP_MKDIR, EXPECT_TERM, s);
    case KEY_msgctl: return Zarn_lop(OP_MSGCTL, EXPECT_TERM, s);
    case KEY_msgget: return Zarn_lop(OP_MSGGET, EXPECT_TERM, s);
    case KEY_msgrcv: return Zarn_lop(OP_MSGRCV, EXPECT_TERM, s);
    case KEY_msgsnd: return Zarn_lop(OP_MSGSND, EXPECT_TERM, s);
    case KEY_open: {
        char *const after = Zarn_skipspace(s);
        if (isIDFIRST(*after)) {
            const char *w = after;
            while (w < p->buffer_end && isALNUM(*w))
                w++;
            const char *t = w;
            while (t < p->buffer_end && isSPACE(*t))
                t++;
            // In "open FH || die" the || binds to FH and not to the result of open, so the message
            // suggests "open(FH)". The text after the word is only inspected, and => is let
            // through as a comma.
            if (t < p->buffer_end && *t && strchr("|&*+-=!?:.", *t) && !(t[0] == '=' && t[1] == '>')
                && ckWARN_d(WARN_PRECEDENCE))
                Zarn_warner(packWARN(WARN_PRECEDENCE),
                            "Precedence problem: open %.*s should be open(%.*s)",
                            (int)(w - after), after, (int)(w - after), after);
        }
        return Zarn_lop(OP_OPEN, EXPECT_TERM, after);
    }
    case KEY_opendir: return Zarn_lop(OP_OPEN_DIR, EXPECT_TERM, s);
    case KEY_pack: return Zarn_lop(OP_PACK, EXPECT_TERM, s);
    case KEY_pipe: return Zarn_lop(OP_PIPE_OP, EXPECT_TERM, s);
    case KEY_print:
        // Called while tokenbuf still holds the operator's name, which the warning prints.
        S_checkcomma(s, tb, "filehandle");
        return Zarn_lop(OP_PRINT, EXPECT_REF, s);
    case KEY_printf:
        S_checkcomma(s, tb, "filehandle");
        return Zarn_lop(OP_PRTF, EXPECT_REF, s);
    case KEY_say:
        S_checkcomma(s, tb, "filehandle");
        return Zarn_lop(OP_SAY, EXPECT_REF, s);
    case KEY_push: return Zarn_lop(OP_PUSH, EXPECT_TERM, s);
    case KEY_read: return Zarn_lop(OP_READ, EXPECT_TERM, s);
    case KEY_recv: return Zarn_lop(OP_RECV, EXPECT_TERM, s);
    case KEY_rename: return Zarn_lop(OP_RENAME, EXPECT_TERM, s);
    case KEY_reverse: return Zarn_lop(OP_REVERSE, EXPECT_TERM, s);
    case KEY_rindex: return Zarn_lop(OP_RINDEX, EXPECT_TERM, s);
    case KEY_seek: return Zarn_lop(OP_SEEK, EXPECT_TERM, s);
    case KEY_seekdir: return Zarn_lop(OP_SEEKDIR, EXPECT_TERM, s);
    case KEY_select: return Zarn_lop(OP_SELECT, EXPECT_TERM, s);
    case KEY_semctl: return Zarn_lop(OP_SEMCTL, EXPECT_TERM, s);
    case KEY_semget: return Zarn_lop(OP_SEMGET, EXPECT_TERM, s);
    case KEY_semop: return Zarn_lop(OP_SEMOP, EXPECT_TERM, s);
    case KEY_send: return Zarn_lop(OP_SEND, EXPECT_TERM, s);
    case KEY_setpgrp: return Zarn_lop(OP_SETPGRP, EXPECT_TERM, s);
    case KEY_setpriority: return Zarn_lop(OP_SETPRIORITY, EXPECT_TERM, s);
    case KEY_setsockopt: return Zarn_lop(OP_SSOCKOPT, EXPECT_TERM, s);
    case KEY_shmctl: return Zarn_lop(OP_SHMCTL, EXPECT_TERM, s);
    case KEY_shmget: return Zarn_lop(OP_SHMGET, EXPECT_TERM, s);
    case KEY_shmread: return Zarn_lop(OP_SHMREAD, EXPECT_TERM, s);
    case KEY_shmwrite: return Zarn_lop(OP_SHMWRITE, EXPECT_TERM, s);
    case KEY_shutdown: return Zarn_lop(OP_SHUTDOWN, EXPECT_TERM, s);
    case KEY_socket: return Zarn_lop(OP_SOCKET, EXPECT_TERM, s);
    case KEY_socketpair: return Zarn_lop(OP_SOCKPAIR, EXPECT_TERM, s);
    case KEY_sort:
        S_checkcomma(s, tb, "subroutine name");
        s = Zarn_skipspace(s);
        if (*s == ';' || *s == ')')
            Zarn_croak("sort is now a reserved word");
        p->expecting = EXPECT_TERM;
        // The name of a comparison sub, if there is one, is queued as a bareword, so that the
        // parser reads it directly after the sort token.
        s = Zarn_force_word(s, TK_BAREWORD, TRUE, TRUE, FALSE);
        return Zarn_lop(OP_SORT, EXPECT_REF, s);
    case KEY_splice: return Zarn_lop(OP_SPLICE, EXPECT_TERM, s);
    case KEY_split: return Zarn_lop(OP_SPLIT, EXPECT_TERM, s);
    case KEY_sprintf: return Zarn_lop(OP_SPRINTF, EXPECT_TERM, s);
    case KEY_substr: return Zarn_lop(OP_SUBSTR, EXPECT_TERM, s);
    case KEY_symlink: return Zarn_lop(OP_SYMLINK, EXPECT_TERM, s);
    case KEY_syscall: return Zarn_lop(OP_SYSCALL, EXPECT_TERM, s);
    case KEY_sysopen: return Zarn_lop(OP_SYSOPEN, EXPECT_TERM, s);
    case KEY_sysread: return Zarn_lop(OP_SYSREAD, EXPECT_TERM, s);
    case KEY_sysseek: return Zarn_lop(OP_SYSSEEK, EXPECT_TERM, s);
    case KEY_system: return Zarn_lop(OP_SYSTEM, EXPECT_REF, s);
    case KEY_syswrite: return Zarn_lop(OP_SYSWRITE, EXPECT_TERM, s);
    case KEY_tie: return Zarn_lop(OP_TIE, EXPECT_TERM, s);
    case KEY_truncate: return Zarn_lop(OP_TRUNCATE, EXPECT_TERM, s);
    case KEY_unlink: return Zarn_lop(OP_UNLINK, EXPECT_TERM, s);
    case KEY_unpack: return Zarn_lop(OP_UNPACK, EXPECT_TERM, s);
    case KEY_unshift: return Zarn_lop(OP_UNSHIFT, EXPECT_TERM, s);
    case KEY_utime: return Zarn_lop(OP_UTIME, EXPECT_TERM, s);
    case KEY_vec: return Zarn_lop(OP_VEC, EXPECT_TERM, s);
    case KEY_waitpid: return Zarn_lop(OP_WAITPID, EXPECT_TERM, s);
    case KEY_warn:
        ZN_hints |= HINT_BLOCK_SCOPE;
        return Zarn_lop(OP_WARN, EXPECT_TERM, s);

    /* built-ins without arguments */
    case KEY_break: return S_fun0(s, OP_BREAK);
    case KEY_endgrent: return S_fun0(s, OP_EGRENT);
    case KEY_endhostent: return S_fun0(s, OP_EHOSTENT);
    case KEY_endnetent: return S_fun0(s, OP_ENETENT);
    case KEY_endprotoent: return S_fun0(s, OP_EPROTOENT);
    case KEY_endpwent: return S_fun0(s, OP_EPWENT);
    case KEY_endservent: return S_fun0(s, OP_ESERVENT);
    case KEY_fork: return S_fun0(s, OP_FORK);
    case KEY_getgrent: return S_fun0(s, OP_GGRENT);
    case KEY_gethostent: return S_fun0(s, OP_GHOSTENT);
    case KEY_getlogin: return S_fun0(s, OP_GETLOGIN);
    case KEY_getnetent: return S_fun0(s, OP_GNETENT);
    case KEY_getppid: return S_fun0(s, OP_GETPPID);
    case KEY_getprotoent: return S_fun0(s, OP_GPROTOENT);
    case KEY_getpwent: return S_fun0(s, OP_GPWENT);
    case KEY_getservent: return S_fun0(s, OP_GSERVENT);
    case KEY_setgrent: return S_fun0(s, OP_SGRENT);
    case KEY_setpwent: return S_fun0(s, OP_SPWENT);
    case KEY_time: return S_fun0(s, OP_TIME);
    case KEY_times: return S_fun0(s, OP_TMS);
    case KEY_wait: return S_fun0(s, OP_WAIT);
    case KEY_wantarray: return S_fun0(s, OP_WANTARRAY);

    /* loop control */
    case KEY_last: return S_loopx(s, OP_LAST);
    case KEY_next: return S_loopx(s, OP_NEXT);
    case KEY_redo: return S_loopx(s, OP_REDO);
    case KEY_goto: return S_loopx(s, OP_GOTO);
    case KEY_dump: return S_loopx(s, OP_DUMP);

    /* word operators */
    case KEY_and:
        return S_oper(s, TK_LOW_AND);
    case KEY_or:
        p->lookahead_value.ival = OP_OR;
        return S_oper(s, TK_LOW_OR);
    case KEY_xor:
        p->lookahead_value.ival = OP_XOR;
        return S_oper(s, TK_LOW_OR);
    case KEY_not:
        // "not(" and "not (" are parsed as a function call, so only the parenthesised part is
        // negated. Otherwise s has already been moved past the space and not is a low-precedence
        // operator.
        if (*s == '(' || (s = Zarn_skipspace(s), *s == '(')) {
            p->lookahead_value.ival = OP_NOT;
            p->expecting = EXPECT_OPERATOR;
            return S_token(s, TK_BUILTIN_UNARY_PAREN);
        }
        return S_oper(s, TK_LOW_NOT);
    // The word comparisons share their token types within each precedence level; the value says
    // which operation is meant.
    case KEY_lt: p->lookahead_value.ival = OP_SLT; return S_oper(s, TK_RELATIONAL);
    case KEY_gt: p->lookahead_value.ival = OP_SGT; return S_oper(s, TK_RELATIONAL);
    case KEY_le: p->lookahead_value.ival = OP_SLE; return S_oper(s, TK_RELATIONAL);
    case KEY_ge: p->lookahead_value.ival = OP_SGE; return S_oper(s, TK_RELATIONAL);
    case KEY_eq: p->lookahead_value.ival = OP_SEQ; return S_oper(s, TK_EQUALITY);
    case KEY_ne: p->lookahead_value.ival = OP_SNE; return S_oper(s, TK_EQUALITY);
    case KEY_cmp: p->lookahead_value.ival = OP_SCMP; return S_oper(s, TK_EQUALITY);
    case KEY_x:
        // x repeats only where an operator may stand. Elsewhere it is an ordinary name, such as a
        // sub or hash key called x.
        if (p->expecting == EXPECT_OPERATOR) {
            p->lookahead_value.ival = OP_REPEAT;
            p->expecting = EXPECT_TERM;
            p->bufptr = s;
            return Zarn_ao(TK_MULTIPLICATIVE);
        }
        Zarn_check_uni();
        goto just_a_word;

    /* statements */
    case KEY_if:
        // The value is the line of the keyword itself, taken before the condition and block are
        // read, which may run over many lines.
        p->lookahead_value.ival = (I32)CopLINE(ZN_curcop);
        return S_oper(s, TK_KW_IF);
    case KEY_unless:
        p->lookahead_value.ival = (I32)CopLINE(ZN_curcop);
        return S_oper(s, TK_KW_UNLESS);
    case KEY_while:
        p->lookahead_value.ival = (I32)CopLINE(ZN_curcop);
        return S_oper(s, TK_KW_WHILE);
    case KEY_until:
        p->lookahead_value.ival = (I32)CopLINE(ZN_curcop);
        return S_oper(s, TK_KW_UNTIL);
    case KEY_elsif:
        p->lookahead_value.ival = (I32)CopLINE(ZN_curcop);
        return S_oper(s, TK_KW_ELSIF);
    case KEY_given:
        p->lookahead_value.ival = (I32)CopLINE(ZN_curcop);
        return S_oper(s, TK_KW_GIVEN);
    case KEY_when:
        p->lookahead_value.ival = (I32)CopLINE(ZN_curcop);
        return S_oper(s, TK_KW_WHEN);
    case KEY_else:
        return S_preblock(s, TK_KW_ELSE);
    case KEY_default:
        return S_preblock(s, TK_KW_DEFAULT);
    case KEY_continue:
        // With the switch feature on, continue before '{' opens a loop's continue block, and
        // otherwise it is a built-in without arguments. With the feature off only the block form
        // is known.
        if ((ZN_hints & 0x20000) && Zarn_feature_is_enabled("switch", 6)) {
            char *t = Zarn_skipspace(s);
            if (*t == '{')
                return S_preblock(t, TK_KW_CONTINUE);
            return S_fun0(t, OP_CONTINUE);
        }
        return S_preblock(s, TK_KW_CONTINUE);
    case KEY_local:
        p->lookahead_value.ival = 0;
        return S_oper(s, TK_KW_LOCAL);
    case KEY_return:
        p->lookahead_value.ival = OP_RETURN;
        // Done by hand because S_oper, unlike S_term, does not lower the statement line.
        S_lower_statement_line();
        return S_oper(s, TK_LIST_OPERATOR);

    case KEY_for:
    case KEY_foreach: {
        // Taken before Zarn_skipspace, which may cross newlines and advance the line count.
        p->lookahead_value.ival = (I32)CopLINE(ZN_curcop);
        s = Zarn_skipspace(s);
        if (p->expecting == EXPECT_STATEMENT && isIDFIRST(*s)) {
            char *q = s;
            char *const e = p->buffer_end;
            // Looks ahead in "foreach my Dog $spot (...)": my or our counts only with white space
            // after it, then one class name may follow, and then a '$' must stand. s itself stays
            // before my, so the declaration is lexed normally afterwards. The modifier form, as in
            // "print for f()", is not at the start of a statement and is not checked.
            if (e - q >= 3 && !strncmp(q, "my", 2) && isSPACE(q[2]))
                q += 2;
            else if (e - q >= 4 && !strncmp(q, "our", 3) && isSPACE(q[3]))
                q += 3;
            q = Zarn_skipspace(q);
            if (isIDFIRST(*q)) {
                q = Zarn_scan_ident(q, p->buffer_end, tb, sizeof p->tokenbuf, TRUE);
                q = Zarn_skipspace(q);
            }
            if (*q != '$')
                Zarn_croak("Missing $ on loop variable");
        }
        return S_oper(s, TK_KW_FOR);
    }

    case KEY_do:
        s = Zarn_skipspace(s);
        if (*s == '{') {
            p->expecting = EXPECT_TERM_BLOCK;
            return S_token(s, TK_KW_DO);
        }
        // A single quote begins a file name string, so no word is forced from it. Otherwise a word
        // that follows is queued as a bareword.
        if (*s != '\'')
            s = Zarn_force_word(s, TK_BAREWORD, TRUE, TRUE, FALSE);
        // The value is 1 only for CORE::do, so the parser can tell it from a plain do.
        p->lookahead_value.ival = orig_keyword == KEY_do ? 1 : 0;
        return S_oper(s, TK_KW_DO);

    case KEY_eval:
        s = Zarn_skipspace(s);
        // A brace makes it the block form, OP_ENTERTRY; anything else is an expression whose text
        // is compiled at run time. The operator's position is recorded here because this case does
        // not go through S_uni.
        if (*s == '{') {
            p->expecting = EXPECT_TERM_BLOCK;
            p->lookahead_value.ival = OP_ENTERTRY;
        } else {
            p->expecting = EXPECT_TERM;
            p->lookahead_value.ival = OP_ENTEREVAL;
        }
        p->bufptr = s;
        p->last_unop_pos = p->prev_bufptr;
        return *s == '(' ? TK_BUILTIN_UNARY_PAREN : TK_NAMED_UNARY;

    case KEY_format:
    case KEY_sub:
        return S_sub_decl(s, tmp);

    case KEY_my:
    case KEY_our:
    case KEY_state:
        // Set before the names are read: while it is set, Zarn_pending_ident allots a new slot
        // instead of looking the name up, and Zarn_yylex_attrs lets a ':' after the variable begin
        // attributes.
        p->declarator = (U16)tmp;
        s = Zarn_skipspace(s);
        if (isIDFIRST(*s)) {
            s = Zarn_scan_word(s, tb, sizeof p->tokenbuf, TRUE, &len);
            if (len == 3 && !memcmp(tb, "sub", 3)) {
                /* a sub, not a variable: nothing later is being declared */
                p->declarator = 0;
                return S_sub_decl(s, tmp);
            }
            // A word between my and the variable is a class, as in "my Dog $spot". An unknown
            // class is reported, but the declarator token is still returned so that parsing goes
            // on.
            p->declared_class = S_find_in_my_stash(tb, len);
            if (!p->declared_class) {
                char tmpbuf[1024];
                p->bufptr = s;
                // The limit on the name keeps the message whole: 14 characters of text, at most
                // 1000 of name and the NUL make 1015 bytes of the 1024.
                snprintf(tmpbuf, sizeof tmpbuf, "No such class %.1000s", tb);
                Zarn_yyerror(tmpbuf);
            }
        }
        p->lookahead_value.ival = 1;
        return S_oper(s, TK_DECLARATOR);

    case KEY_no:
        s = S_tokenize_use(0, s);
        return S_oper(s, TK_USE_DECL);
    case KEY_use:
        s = S_tokenize_use(1, s);
        return S_oper(s, TK_USE_DECL);

    case KEY_package:
        s = Zarn_force_word(s, TK_BAREWORD, FALSE, TRUE, FALSE);
        s = Zarn_skipspace(s);
        // The version is queued after the name and so read before it. Without a version a NULL is
        // queued before ';' or '}', so the parser finds two barewords in both forms.
        s = S_force_strict_version(s);
        return S_oper(s, TK_PACKAGE_DECL);

    case KEY_require:
        s = Zarn_skipspace(s);
        if (isDIGIT(*s))
            s = Zarn_force_version(s, FALSE);
        else {
            bool named = true;
            if (*s == 'v' && isDIGIT(s[1])) {
                // A word such as "v5x" only looks like a version. If Zarn_force_version queued
                // nothing, forced_count is unchanged and the word is read as a module name.
                const I32 before = p->forced_count;
                s = Zarn_force_version(s, TRUE);
                named = p->forced_count == before;
            }
            if (named) {
                *tb = '\0';
                // tokenbuf was emptied just before, so an identifier in it now shows that a
                // bareword was found. Its package is then created, which makes the name known
                // before the file is loaded.
                s = Zarn_force_word(s, TK_BAREWORD, TRUE, TRUE, FALSE);
                if (isIDFIRST(*tb))
                    (void)Zarn_gv_stashpvn(tb, (U32)strlen(tb), GV_ADD);
                else if (*s == '<')
                    Zarn_yyerror("<> should be quotes");
            }
        }
        // The value is 1 only for CORE::require, which lets the parser keep it apart from a plain
        // require.
        p->lookahead_value.ival = orig_keyword == KEY_require ? 1 : 0;
        p->expecting = EXPECT_TERM;
        p->bufptr = s;
        p->last_unop_pos = p->prev_bufptr;
        p->last_listop_type = OP_REQUIRE;
        (void)Zarn_skipspace(s);        /* reads further lines, bufptr stays */
        return TK_KW_REQUIRE;

    case KEY_q:
        return S_quote_like(s, OP_CONST);
    case KEY_qq:
        return S_quote_like(s, OP_STRINGIFY);
    case KEY_qx:
        return S_quote_like(s, OP_BACKTICK);
    case KEY_qw:
        return S_qw(s);
    case KEY_m:
        s = Zarn_scan_pat(s, OP_MATCH);
        return S_term(s, Zarn_sublex_start());
    case KEY_qr:
        s = Zarn_scan_pat(s, OP_QR);
        return S_term(s, Zarn_sublex_start());
    case KEY_s:
        s = Zarn_scan_subst(s);
        // Interpolation is started only if Zarn_scan_subst left a nonzero value; with zero, token
        // 1 is returned and expecting stays as it was.
        if (p->lookahead_value.ival)
            return S_term(s, Zarn_sublex_start());
        return S_token(s, 1);
    case KEY_tr:
    case KEY_y:
        s = Zarn_scan_trans(s);
        return S_term(s, Zarn_sublex_start());
    }

just_a_word: {
    bool pkgname = false;
    CV *cv = NULL;
    OP *rv2cv_op = NULL;
    SV *sv;
    const char *const buf = SvPVX(p->line_buffer);
    // The character directly before the word, used by the warnings about '-', '*', '%' and '&'
    // below. It is 0 at the start of the buffer, where there is no byte to read before the word.
    const char lastchar = (p->bufptr == p->prev_prev_bufptr || p->bufptr <= buf) ? 0 : p->bufptr[-1];

    if (*s == '\'' || (s[0] == ':' && s[1] == ':')) {
        STRLEN morelen;
        char *const at = s;
        // Adds the rest of a qualified name behind the part already in tokenbuf: for "Foo::bar"
        // the scan appends "::bar" and len goes from 3 to 8. Nothing after the separator is fatal.
        s = Zarn_scan_word(s, tb + len, sizeof p->tokenbuf - len, TRUE, &morelen);
        if (!morelen)
            Zarn_croak("Bad name after %s%s", tb, *at == '\'' ? "'" : "::");
        len += morelen;
        pkgname = true;
    }

    if (p->expecting == EXPECT_OPERATOR) {
        // A word that begins a line where an operator was due points to a missing ';' on the line
        // before, so the line number is lowered by one for the warning and then raised again.
        if (p->bufptr == p->line_begin) {
            CopLINE_set(ZN_curcop, CopLINE(ZN_curcop) - 1);
            Zarn_ck_warner(packWARN(WARN_SEMICOLON), "%s", "Semicolon seems to be missing");
            CopLINE_inc(ZN_curcop);
        } else
            Zarn_no_op("Bareword", s);
    }

    // From here on len has a second meaning. It is nonzero only for a name that ended in "::", and
    // is then its length without the colons; such a name is a package and skips the sub lookup.
    // Zero means an ordinary word, whose length must be taken from tokenbuf again.
    if (S_ends_pkg_sep(tb, len)) {
        if (ckWARN(WARN_BAREWORD)) {
            GV *hv = Zarn_gv_fetchpvn_flags(tb, len, 0, SVt_PVHV);
            if (!hv)
                Zarn_warner(packWARN(WARN_BAREWORD), "Bareword \"%s\" refers to nonexistent package",
                            tb);
        }
        len -= 2;
        tb[len] = '\0';
        gv = NULL;
        gvp = NULL;
    } else {
        if (!gv) {
            // Looks without creating, since merely mentioning a word must not add a glob. An entry
            // that is not a full glob counts as none.
            GV *g = Zarn_gv_fetchpvn_flags(tb, len, GV_NOADD_NOINIT, SVt_PVCV);
            gv = S_is_real_glob((SV *)g) ? g : NULL;
        }
        len = 0;
    }

    if (gvp) {
        // The global override is named in full, so that the sub lookup below finds it and not
        // something of the same name in the current package.
        sv = Zarn_newSVpvn("CORE::GLOBAL::", 14);
        Zarn_sv_catpvn_flags(sv, tb, strlen(tb), 0);
    } else
        sv = S_name_sv(tb, len ? len : strlen(tb));
    S_lower_statement_line();
    p->lookahead_value.opval = Zarn_newSVOP(OP_CONST, 0, sv);
    p->lookahead_value.opval->op_private = OPpCONST_BARE;
    /* until the word is handed out, a die (a fatal warning, a swash load
     * while scanning the next word) leaves its ops to the parser record */
    p->term_in_progress = p->lookahead_value.opval;

    if (len)
        goto safe_bareword;

    {
        // The string is shared by two ops, the word's constant and the one under the sub lookup.
        // Each owns a reference, so either op can be freed while the other goes on.
        OP *const_op = Zarn_newSVOP(OP_CONST, 0, SvREFCNT_inc(sv));
        const_op->op_private = OPpCONST_BARE;
        rv2cv_op = Zarn_newCVREF(0, const_op);
        p->sub_lookup_in_progress = rv2cv_op;
    }
    // The lookup has found a sub if the op below it is a constant holding a code reference or a
    // glob with a sub. Otherwise cv stays NULL and the word is treated as not being a known sub.
    if (rv2cv_op->op_type == OP_RV2CV && (rv2cv_op->op_flags & OPf_KIDS)) {
        OP *const kid = cUNOPx(rv2cv_op)->op_first;
        if (kid && kid->op_type == OP_CONST) {
            SV *const rv = cSVOPx(kid)->op_sv;
            if (SvROK(rv) && SvTYPE(SvRV(rv)) == SVt_PVCV)
                cv = (CV *)SvRV(rv);
        } else if (kid && kid->op_type == OP_GV) {
            GV *const kgv = (GV *)cSVOPx(kid)->op_sv;
            CV *const kcv = S_glob_cv(kgv);
            if (kcv && SvTYPE(kcv) == SVt_PVCV)
                cv = kcv;
        }
    }

    /* the indirect object of a list operator */
    if (p->prev_prev_bufptr && p->prev_prev_bufptr < p->bufptr
        && (p->prev_prev_bufptr == p->last_listop_pos || p->prev_prev_bufptr == p->last_unop_pos)
        && (p->expecting == EXPECT_REF
            || (OA_OPERAND(p->last_listop_type, 0) & 7) == OA_FILEREF)) {
        // The word stands directly after an operator that takes a handle, block or name first.
        // Whether '(' touches the word is noted before space is skipped: "print foo(1)" calls foo,
        // while in "print FOO (1)" the word may be a handle.
        const bool immediate_paren = *s == '(';
        s = Zarn_skipspace(s);
        if (isIDFIRST(*s) || *s == '$') {
            const int t = S_intuit_method(s, gv, cv);
            if (t) {
                S_word_done(rv2cv_op);
                return t;
            }
        }
        // For sort the word names the comparison sub, known or not. For other operators it is a
        // handle unless such a sub exists, and map and grep are left out because they take no
        // handle.
        if ((!immediate_paren
             && (p->last_listop_type == OP_SORT
                 || (!cv && p->last_listop_type != OP_MAPSTART
                     && p->last_listop_type != OP_GREPSTART)))
            || (tb[0] == '_' && !tb[1]
                && ((ZN_opargs[p->last_listop_type] >> OCSHIFT) & 15) == 12)) {
            // After a list operator the list is still to come, so a term is expected; after a
            // unary operator the word was the whole operand.
            p->expecting = p->last_listop_pos == p->prev_prev_bufptr ? EXPECT_TERM : EXPECT_OPERATOR;
            goto bareword;
        }
    }

    p->expecting = EXPECT_OPERATOR;
    s = Zarn_skipspace(s);

    // Catches a => that only came into view once further lines were read. The text is set again
    // from tokenbuf because sv may have been given the CORE::GLOBAL:: prefix above.
    if (s[0] == '=' && s[1] == '>' && !pkgname) {
        SV *const csv = cSVOPx(p->lookahead_value.opval)->op_sv;
        Zarn_sv_setpvn(csv, tb, strlen(tb));
        if (S_utf8_mode() && !S_in_bytes() && Zarn_is_utf8_string((const U8 *)tb, strlen(tb)))
            SvUTF8_on(csv);
        S_word_done(rv2cv_op);
        return S_term(s, TK_BAREWORD);
    }

    if (*s == '(') {
        S_lower_statement_line();
        if (cv) {
            // An empty pair of parentheses after a constant sub belongs to the constant: for
            // "PI()" s moves past the ')' and the value itself becomes the token. Only blanks and
            // tabs are accepted between the two.
            d = s + 1;
            while (*d == ' ' || *d == '\t')
                d++;
            if (*d == ')' && (sv = Zarn_cv_const_sv(cv)) != NULL) {
                s = d + 1;
                goto its_constant;
            }
        }
        p->expecting = EXPECT_OPERATOR;
        S_word_done(rv2cv_op);
        // "foo(" is handed over as an '&' token with the name queued behind it, the same shape as
        // a call written "&foo(".
        S_force_op(p->lookahead_value.opval, TK_BAREWORD);
        p->lookahead_value.ival = 0;
        return S_token(s, '&');
    }

    // For an unknown word before a variable or block, as in "new $class" or "new { ... }", the
    // word is the method and what follows is its invocant.
    if ((*s == '$' || *s == '{') && !cv) {
        S_word_done(rv2cv_op);
        p->last_listop_pos = p->prev_bufptr;
        p->last_listop_type = OP_METHOD;
        return S_preblock(s, TK_METHOD_NAME);
    }

    // A sub that overrides a built-in takes the next word as its argument, so the guess at an
    // indirect method call is left out for it.
    if (!orig_keyword && (isIDFIRST(*s) || *s == '$')) {
        const int t = S_intuit_method(s, gv, cv);
        if (t) {
            S_word_done(rv2cv_op);
            return t;
        }
    }

    if (cv) {
        if (lastchar == '-')
            Zarn_ck_warner_d(packWARN(WARN_AMBIGUOUS), "Ambiguous use of -%s resolved as -&%s()",
                             tb, tb);
        if ((sv = Zarn_cv_const_sv(cv)) != NULL)
            goto its_constant;
        // The two ops change roles: the word's constant is freed and the code reference becomes
        // the token's value. S_word_done also takes both off the parser record, so the call op now
        // belongs to the token alone.
        S_word_done(p->lookahead_value.opval);
        p->lookahead_value.opval = rv2cv_op;
        rv2cv_op->op_private |= OPpENTERSUB_NOPAREN;
        p->last_listop_pos = p->prev_bufptr;
        p->last_listop_type = OP_ENTERSUB;
        if (SvPOK(cv)) {
            const char *proto = SvPVX(cv);
            const STRLEN protolen = SvCUR(cv);
            // The prototype decides how the call is parsed. With an empty one an operator comes
            // next, so "foo + 1" adds to the result; with a single '$' or '_' the sub is a unary
            // operator, so "foo 1, 2" passes only the 1.
            if (!protolen)
                return S_term(s, TK_SUB_CALL_NOARGS);
            if ((*proto == '$' || *proto == '_') && protolen == 1)
                return S_oper(s, TK_SUB_CALL_UNARY);
            while (*proto == ';')
                proto++;
            if (*proto == '&' && *s == '{') {
                // The block after such a sub is compiled as an anonymous sub, so the name used in
                // messages is set beforehand.
                if (ZN_curstash)
                    sv_setpvs(S_subname_sv(), "__ANON__");
                else
                    sv_setpvs(S_subname_sv(), "__ANON__::__ANON__");
                return S_preblock(s, TK_SUB_CALL_BLOCK);
            }
        }
        p->expecting = EXPECT_TERM;
        // Without a prototype that settles the matter, the sub takes a list without parentheses;
        // its code reference is queued behind the call token.
        S_force_op(p->lookahead_value.opval, TK_BAREWORD);
        p->lookahead_value.ival = 0;
        return S_token(s, TK_SUB_CALL_BARE);
    }

    // Under strict subs the word is only marked, not rejected at this point. The jump passes over
    // the warning about future reserved words.
    if (ZN_hints & ZN_HINT_STRICT_SUBS) {
        p->lookahead_value.opval->op_private |= OPpCONST_STRICT;
        S_sub_lookup_done(rv2cv_op);
        goto safe_bareword;
    }

bareword:
    S_sub_lookup_done(rv2cv_op);
    {
        const U16 lt = p->last_listop_type;
        // The indirect object case above jumps here past the strict test, so for these operators
        // the mark is set now.
        if ((lt == OP_PRINT || lt == OP_PRTF || lt == OP_SAY || lt == OP_SYSTEM || lt == OP_EXEC)
            && (ZN_hints & ZN_HINT_STRICT_SUBS))
            p->lookahead_value.opval->op_private |= OPpCONST_STRICT;
        // Warns only if the word is made up of lower-case letters and no package has that name:
        // "red" warns, "Red" and "red2" do not. A word after '-' is exempt.
        if (lastchar != '-' && ckWARN(WARN_RESERVED)) {
            const char *t = tb;
            while (isLOWER(*t))
                t++;
            if (!*t && !Zarn_gv_stashpv(tb, 0))
                Zarn_warner(packWARN(WARN_RESERVED),
                            "Unquoted string \"%s\" may clash with future reserved word", tb);
        }
    }

safe_bareword:
    // A '*', '%' or '&' touching the word may have been meant as a sigil, as in "$n %hash", but
    // was already lexed as an operator. The two warnings state the doubt and how it was resolved.
    if (lastchar && strchr("*%&", lastchar) && ckWARN_d(WARN_AMBIGUOUS)) {
        Zarn_warner(packWARN(WARN_AMBIGUOUS), "Operator or semicolon missing before %c%s",
                    lastchar, tb);
        Zarn_warner(packWARN(WARN_AMBIGUOUS), "Ambiguous use of %c resolved as operator %c",
                    lastchar, lastchar);
    }
    // Nothing is freed: the constant leaves the parser record and goes out as the token's value.
    S_word_done(NULL);
    return S_token(s, TK_BAREWORD);

its_constant:
    S_word_done(rv2cv_op);
    {
        SVOP *const c = (SVOP *)p->lookahead_value.opval;
        // The constant drops its reference to the name and takes a new one to the sub's value,
        // which the sub goes on owning. Clearing op_private removes the bareword mark, so the
        // value counts as an ordinary constant.
        SvREFCNT_dec(c->op_sv);
        c->op_sv = SvREFCNT_inc(sv);
        c->op_private = 0;
    }
    // expecting is still EXPECT_OPERATOR from before the space was skipped, which is right after a
    // complete value.
    return S_token(s, TK_BAREWORD);
    }
}

ZN_END_EXTERN_C
