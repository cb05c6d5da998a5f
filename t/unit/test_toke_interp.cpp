// Interpolated strings: the tokens a level yields, the constant pieces
// with their escapes, transliteration lists, pattern pieces, and the
// constant-overloading handlers.
#include "toke_interp_support.h"
#include "toke_int.h"
#include <gtest/gtest.h>
#include <string.h>

extern "C" int Zarn_yylex_code(void);

namespace {

// States of a level go to the string lexer; ordinary code is not needed
// by these tests (no variables are lexed).
int dispatch(void)
{
    const U8 st = ZN_parser->lex_state;
    if (st >= LEXSTATE_STRING_TEXT && st <= LEXSTATE_CASEMOD)
        return Zarn_yylex_string_state();
    return Zarn_yylex_code();
}

// A value as text: printable bytes as themselves, others as \xHH; a
// UTF-8 value is prefixed with "u".
std::string shown(SV *sv)
{
    if (!SvOK(sv))
        return "undef";
    std::string out = SvUTF8(sv) ? "u\"" : "\"";
    const unsigned char *p = (const unsigned char *)SvPVX(sv);
    for (STRLEN i = 0; i < SvCUR(sv); i++) {
        if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '\\')
            out += (char)p[i];
        else {
            char b[8];
            snprintf(b, sizeof b, "\\x%02X", p[i]);
            out += b;
        }
    }
    return out + "\"";
}

std::string token_text(int t)
{
    const YYSTYPE &v = ZN_parser->lookahead_value;
    switch (t) {
    case TK_TERM: {
        std::string s = "TERM:" + shown(cSVOPx(v.opval)->op_sv);
        Zarn_op_free(v.opval);
        return s;
    }
    case TK_BAREWORD: {
        std::string s = std::string("WORD:") + SvPV_nolen(cSVOPx(v.opval)->op_sv);
        Zarn_op_free(v.opval);
        return s;
    }
    case TK_BUILTIN_LIST_PAREN:
        return std::string("FUNC:") + ZN_op_name[v.ival];
    case TK_PATTERN_OP:
        return std::string("PAT:") + ZN_op_name[v.opval->op_type];
    case TK_ADDITIVE:
        return v.ival == OP_CONCAT ? "." : "ADD?";
    }
    if (t > 0 && t < 256)
        return std::string(1, (char)t);
    return std::to_string(t);
}

// One compilation unit with an empty outer text, inside a scope of its
// own; the quote scanner's work is done by hand.
struct Unit {
    I32 floor;
    Unit()
    {
        ti_fresh();
        ZN_in_eval = 1;
        floor = ZN_scopestack_ix;
        ENTER;
        Zarn_lex_start(NULL, NULL, false);
        ZN_token_source = dispatch;
        ZN_parser->string_first_line = 1;
    }
    ~Unit()
    {
        // levels left open by a test end with the unit
        while (ZN_scopestack_ix > floor)
            LEAVE;
        ZN_in_eval = 0;
        ZN_token_source = NULL;
        ZN_hints = 0;
    }
};

// The scanner's value: the text, with the closing delimiter's code in
// the integer slot.
SV *quote_value(const std::string &text, int delim = '"', bool utf8 = false)
{
    SV *sv = Zarn_newSV_type(SVt_PVIV);
    Zarn_sv_setpvn(sv, text.data(), text.size());
    SvIV_set(sv, delim);
    if (utf8)
        SvUTF8_on(sv);
    return sv;
}

struct LevelRun {
    std::string tokens, warnings, die;
    std::vector<std::string> errors;
};

// Starts a construct of op type `type` (with op `op` for patterns and
// transliterations) and collects its tokens until its level closes.
LevelRun run_level(I32 type, const std::string &text, OP *op = NULL, SV *repl = NULL,
              int delim = '"')
{
    static LevelRun r;
    r = LevelRun();
    ZN_parser->quote_text = quote_value(text, delim);
    ZN_parser->replacement_text = repl;
    ZN_parser->token_op = op;
    ZN_parser->lookahead_value.ival = type;
    testing::internal::CaptureStderr();
    const int rc = zn_catch([] {
        int t = Zarn_sublex_start();
        for (int n = 0; n < 200; n++) {
            if (!r.tokens.empty())
                r.tokens += " ";
            r.tokens += token_text(t);
            if (t == TK_TERM && !ZN_parser->sublex_op_type && n == 0)
                break;      // a constant: no level
            if (t == ')' && !ZN_parser->sublex_op_type)
                break;      // the level is closed
            ZN_parser->lookahead_value.opval = NULL;
            t = Zarn_yylex();
        }
    });
    r.warnings = testing::internal::GetCapturedStderr();
    if (rc)
        r.die = ti_last_die;
    r.errors = ti_errors;
    return r;
}

std::string stringify(const std::string &text)
{
    Unit u;
    return run_level(OP_STRINGIFY, text).tokens;
}

// The constant of a double-quoted string's first piece, its escapes
// processed, and where the scan stopped.
struct Piece {
    std::string value, rest, warnings;
    std::vector<std::string> errors;
};

Piece first_piece(const std::string &text, OP *pattern = NULL, I32 type = OP_STRINGIFY,
                  SV *repl = NULL)
{
    static Piece r;
    r = Piece();
    ZN_parser->quote_text = quote_value(text);
    ZN_parser->replacement_text = repl;
    ZN_parser->token_op = pattern;
    ZN_parser->lookahead_value.ival = type;
    testing::internal::CaptureStderr();
    zn_catch([] {
        Zarn_sublex_start();
        Zarn_sublex_push();
        ZN_parser->lookahead_value.opval = NULL;
        char *s = Zarn_scan_const(ZN_parser->bufptr);
        if (ZN_parser->lookahead_value.opval) {
            r.value = shown(cSVOPx(ZN_parser->lookahead_value.opval)->op_sv);
            Zarn_op_free(ZN_parser->lookahead_value.opval);
        } else
            r.value = "none";
        r.rest = std::string(s, ZN_parser->buffer_end - s);
    });
    r.warnings = testing::internal::GetCapturedStderr();
    r.errors = ti_errors;
    return r;
}

std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (auto &e : v)
        s += e;
    return s;
}

} // namespace

TEST(TokeInterp, EscapesInStrings)
{
    struct { const char *text, *value, *rest; } cases[] = {
        {"\\t\\n\\r\\f\\b\\a\\e", "\"\\x09\\x0A\\x0D\\x0C\\x08\\x07\\x1B\"", ""},
        {"\\0", "\"\\x00\"", ""},
        {"\\08", "\"\\x008\"", ""},
        {"\\101\\1234", "\"AS4\"", ""},
        {"\\777", "u\"\\xC7\\xBF\"", ""},
        {"\\400", "u\"\\xC4\\x80\"", ""},
        {"\\x41\\x4", "\"A\\x04\"", ""},
        {"\\x", "\"\\x00\"", ""},
        {"\\x{263A}", "u\"\\xE2\\x98\\xBA\"", ""},
        {"\\x{2_6_3A}", "u\"\\xE2\\x98\\xBA\"", ""},
        {"\\x{}", "\"\\x00\"", ""},
        {"\\xff\\x{100}", "u\"\\xC3\\xBF\\xC4\\x80\"", ""},      // the earlier byte converted
        {"\\xe9", "\"\\xE9\"", ""},                             // one byte, no upgrade
        {"\\N{U+263A}", "u\"\\xE2\\x98\\xBA\"", ""},
        {"\\N{U+41}", "u\"A\"", ""},                            // upgrades even below 128
        {"\\c[\\cA\\ca\\c?", "\"\\x1B\\x01\\x01\\x7F\"", ""},
        {"\\$\\@\\\\\\\"\\q\\_", "\"$@\\x5C\"q_\"", ""},
        {"a$x", "\"a\"", "$x"},
        {"a@", "\"a@\"", ""},
        {"a@x", "\"a\"", "@x"},
        {"a@{x}", "\"a\"", "@{x}"},
        {"a@$x", "\"a\"", "@$x"},
        {"a@-", "\"a\"", "@-"},                                 // interpolated outside patterns
        {"user@host", "\"user\"", "@host"},
        {"x@ y", "\"x@ y\"", ""},
        {"ab\\Ucd", "\"ab\"", "\\Ucd"},                         // a case modifier stops
        {"ab\\E", "\"ab\"", "\\E"},
        {"a\\", "\"a\\x5C\"", ""},                              // a lone trailing backslash
        {"->[0] method()", "\"->[0] method()\"", ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Unit u;
        Piece p = first_piece(c.text);
        EXPECT_EQ(c.value, p.value);
        EXPECT_EQ(c.rest, p.rest);
        EXPECT_TRUE(p.errors.empty()) << joined(p.errors);
    }
}

TEST(TokeInterp, EscapeDiagnostics)
{
    struct { const char *text, *value, *error, *warning; } cases[] = {
        {"a\\x{41", "\"a41\"", "Missing right brace on \\x{}", ""},
        {"a\\c", "\"a\"", "Missing control char name in \\c", ""},
        {"\\N{U+4G}", "\"\"", "Invalid hexadecimal number in \\N{U+...}", ""},
        {"\\N{U+}", "\"\"", "Invalid hexadecimal number in \\N{U+...}", ""},
        {"\\Nx", "\"x\"", "Missing braces on \\N{}", ""},
        {"\\N{abc", "\"abc\"", "Missing right brace on \\N{}", ""},
        {"\\q\\8", "\"q8\"", "", "Unrecognized escape \\q passed through"},
        {"\\8", "\"8\"", "", "Unrecognized escape \\8 passed through"},
        {"\\_\\%", "\"_%\"", "", "-"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Unit u;
        Piece p = first_piece(c.text);
        EXPECT_EQ(c.value, p.value);
        if (*c.error) {
            EXPECT_NE(std::string::npos, joined(p.errors).find(c.error)) << joined(p.errors);
        } else {
            EXPECT_TRUE(p.errors.empty()) << joined(p.errors);
        }
        if (!strcmp(c.warning, "-")) {
            EXPECT_EQ("", p.warnings);
        } else if (*c.warning) {
            EXPECT_NE(std::string::npos, p.warnings.find(c.warning)) << p.warnings;
        }
    }
}

TEST(TokeInterp, LevelTokens)
{
    struct { const char *text, *tokens; } cases[] = {
        {"hello\\n", "FUNC:stringify ( TERM:\"hello\\x0A\" )"},
        {"", "FUNC:stringify ( TERM:\"\" )"},
        {"\\Uabc\\Ex", "FUNC:stringify ( FUNC:uc ( TERM:\"abc\" ) . TERM:\"x\" )"},
        {"a\\Ub", "FUNC:stringify ( TERM:\"a\" . FUNC:uc ( TERM:\"b\" ) )"},
        // an empty modifier yields nothing
        {"a\\U\\Eb", "FUNC:stringify ( TERM:\"a\" . TERM:\"b\" )"},
        {"\\E\\Ex", "FUNC:stringify ( TERM:\"x\" )"},
        // \L\u acts as \u\L
        {"\\L\\uABC", "FUNC:stringify ( FUNC:ucfirst ( FUNC:lc ( TERM:\"ABC\" ) ) )"},
        {"\\u\\LABC\\E", "FUNC:stringify ( FUNC:ucfirst ( FUNC:lc ( TERM:\"ABC\" ) ) )"},
        // \L after \U closes the \U first
        {"\\Uab\\Lcd", "FUNC:stringify ( FUNC:uc ( TERM:\"ab\" ) . FUNC:lc ( TERM:\"cd\" ) )"},
        // \E after \u also ends the enclosing \Q
        {"\\Qa\\ub\\Ec", "FUNC:stringify ( FUNC:quotemeta ( TERM:\"a\" . FUNC:ucfirst ( "
                         "TERM:\"b\" ) ) . TERM:\"c\" )"},
        // a "=" after a modifier is text, not an assignment
        {"a\\U=b", "FUNC:stringify ( TERM:\"a\" . FUNC:uc ( TERM:\"=b\" ) )"},
        {"\\la", "FUNC:stringify ( FUNC:lcfirst ( TERM:\"a\" ) )"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tokens, stringify(c.text));
    }
}

// Deep nesting grows the modifier stack past its first twelve bytes.
TEST(TokeInterp, ManyModifiers)
{
    std::string text, want = "FUNC:stringify (";
    for (int i = 0; i < 30; i++) {
        text += "\\Q";
        want += " FUNC:quotemeta (";
    }
    text += "x";
    want += " TERM:\"x\"";
    for (int i = 0; i < 30; i++)
        want += " )";
    want += " )";
    EXPECT_EQ(want, stringify(text));
}

TEST(TokeInterp, ArraysAreJoined)
{
    // the forced tokens of join($", ...) come out in order; the array
    // itself is ordinary code, not lexed here
    struct { const char *text; OP *(*pattern)(); const char *tokens; } cases[] = {
        {"@x", NULL, "FUNC:stringify ( FUNC:join ( $ WORD:\" ,"},
        {"a@x", NULL, "FUNC:stringify ( TERM:\"a\" . FUNC:join ( $ WORD:\" ,"},
        {"a@x", [] { return Zarn_newPMOP(OP_MATCH, 0); },
         "PAT:match ( TERM:\"a\" , FUNC:join ( $ WORD:\" ,"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Unit u;
        ZN_parser->quote_text = quote_value(c.text);
        ZN_parser->token_op = c.pattern ? c.pattern() : NULL;
        OP *const pm = ZN_parser->token_op;
        ZN_parser->lookahead_value.ival = c.pattern ? OP_MATCH : OP_STRINGIFY;
        std::string got = token_text(Zarn_sublex_start());
        while (ZN_parser->lex_state != LEXSTATE_STRING_CODE || ZN_parser->forced_count) {
            ZN_parser->lookahead_value.opval = NULL;
            got += " " + token_text(Zarn_yylex());
        }
        EXPECT_EQ(c.tokens, got);
        EXPECT_TRUE(ZN_parser->joining_array);
        if (pm)
            Zarn_op_free(pm);
    }
}

TEST(TokeInterp, ConstantsNeedNoLevel)
{
    Unit u;
    // a single-quoted string: backslashes undoubled, the delimiter dropped
    LevelRun r = run_level(OP_CONST, "a\\\\b\\n", NULL, NULL, '\'');
    EXPECT_EQ("TERM:\"a\\x5Cb\\x5Cn\"", r.tokens);
    EXPECT_EQ(NULL, ZN_parser->quote_text);

    ZN_parser->quote_text = quote_value("STDIN");
    ZN_parser->lookahead_value.ival = OP_READLINE;
    EXPECT_EQ(TK_TERM, Zarn_sublex_start());
    OP *o = ZN_parser->lookahead_value.opval;
    EXPECT_EQ(OP_READLINE, o->op_type);
    EXPECT_EQ(EXPECT_TERM_OR_DOR, ZN_parser->expecting);
    Zarn_op_free(o);

    // a readline the scanner built already
    OP *rl = Zarn_newSVOP(OP_CONST, 0, newSVpvs("built"));
    ZN_parser->token_op = rl;
    ZN_parser->lookahead_value.ival = OP_NULL;
    EXPECT_EQ(TK_TERM, Zarn_sublex_start());
    EXPECT_EQ(rl, ZN_parser->lookahead_value.opval);
    EXPECT_EQ(NULL, ZN_parser->token_op);
    Zarn_op_free(rl);
}

// Backquotes with an overriding readpipe: the call's constant argument
// gets the text, and no level is entered.
TEST(TokeInterp, ReadpipeOverride)
{
    Unit u;
    GV *gv = Zarn_gv_fetchpv("main::readpipe", GV_ADD, SVt_PVCV);
    OP *call = Zarn_newUNOP(
        OP_ENTERSUB, OPf_STACKED,
        Zarn_append_elem(OP_LIST, Zarn_newSVOP(OP_CONST, 0, Zarn_newSV(0)),
                         Zarn_newCVREF(0, Zarn_newGVOP(OP_GV, 0, gv))));
    ZN_parser->quote_text = quote_value("ls a\\b", '`');
    ZN_parser->token_op = call;
    ZN_parser->lookahead_value.ival = OP_BACKTICK;
    EXPECT_EQ(TK_TERM, Zarn_sublex_start());
    EXPECT_EQ(call, ZN_parser->lookahead_value.opval);
    EXPECT_EQ(NULL, ZN_parser->token_op);
    EXPECT_EQ(NULL, ZN_parser->quote_text);
    const OP *arg = cUNOPx(cUNOPx(call)->op_first)->op_first;
    if (arg->op_type != OP_CONST)
        arg = arg->op_sibling;
    ASSERT_EQ(OP_CONST, arg->op_type);
    EXPECT_EQ("\"ls a\\x5Cb\"", shown(cSVOPx(arg)->op_sv));
    EXPECT_EQ(LEXSTATE_CODE, ZN_parser->lex_state);
    Zarn_op_free(call);
}

TEST(TokeInterp, SingleQuoteDelimitedText)
{
    // qq'...' style: the whole rest is one piece, variables included
    Unit u;
    LevelRun r = run_level(OP_STRINGIFY, "$x \\\\ \\n", NULL, NULL, '\'');
    EXPECT_EQ("FUNC:stringify ( TERM:\"$x \\x5C \\x5Cn\" )", r.tokens);
    // in a pattern the backslashes stay for the pattern compiler
    OP *const pm = Zarn_newPMOP(OP_MATCH, 0);
    LevelRun p = run_level(OP_MATCH, "$x \\\\", pm, NULL, '\'');
    EXPECT_EQ("PAT:match ( TERM:\"$x \\x5C\\x5C\" )", p.tokens);
    Zarn_op_free(pm);
}

TEST(TokeInterp, PatternPieces)
{
    struct { const char *text; U32 pmflags; const char *value, *rest; } cases[] = {
        {"a\\tb", 0, "\"a\\x5Ctb\"", ""},
        {"a\\N{3}", 0, "\"a\\x5CN{3}\"", ""},
        {"a\\N{U+41}b", 0, "u\"a\\x5CN{U+41}b\"", ""},
        {"a$|b", 0, "\"a$|b\"", ""},
        {"a$)", 0, "\"a$)\"", ""},
        {"a$", 0, "\"a$\"", ""},
        {"[$]", 0, "\"[\"", "$]"},
        {"a@-b@+", 0, "\"a@-b@+\"", ""},
        {"a\\$b\\@c", 0, "\"a\\x5C$b\\x5C@c\"", ""},
        {"(?#$x)y$z", 0, "\"(?#$x)y\"", "$z"},
        {"(?{ { $x } })a$y", 0, "\"(?{ { $x } })a\"", "$y"},
        {"(??{ $x })$y", 0, "\"(??{ $x })\"", "$y"},
        {"a # $x\nb$y", PMf_EXTENDED, "\"a # $x\\x0Ab\"", "$y"},
        {"a # $x\nb", 0, "\"a # \"", "$x\nb"},
        {"a\\Ub", 0, "\"a\"", "\\Ub"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Unit u;
        OP *pm = Zarn_newPMOP(OP_MATCH, 0);
        cPMOPx(pm)->op_pmflags |= c.pmflags;
        Piece p = first_piece(c.text, pm, OP_MATCH);
        EXPECT_EQ(c.value, p.value);
        EXPECT_EQ(c.rest, p.rest);
        Zarn_op_free(pm);
    }
    // "$\" in a pattern is interpolated, with a warning
    Unit u;
    OP *pm = Zarn_newPMOP(OP_MATCH, 0);
    Piece p = first_piece("a$\\d", pm, OP_MATCH);
    EXPECT_EQ("$\\d", p.rest);
    EXPECT_NE(std::string::npos, p.warnings.find("Possible unintended interpolation of $\\ in regex"));
    Zarn_op_free(pm);
}

TEST(TokeInterp, SubstitutionReplacement)
{
    Unit u;
    OP *pm = Zarn_newPMOP(OP_SUBST, 0);
    LevelRun r = run_level(OP_SUBST, "x", pm, quote_value("a\\12\\0"));
    EXPECT_EQ("PAT:subst ( TERM:\"x\" , TERM:\"a\\x0A\\x00\" )", r.tokens);
    Zarn_op_free(pm);

    // \1 in the replacement warns and becomes $1 for the code lexer
    pm = Zarn_newPMOP(OP_SUBST, 0);
    ZN_parser->quote_text = quote_value("x");
    ZN_parser->replacement_text = quote_value("a\\1");
    ZN_parser->token_op = pm;
    ZN_parser->lookahead_value.ival = OP_SUBST;
    std::string got = token_text(Zarn_sublex_start());
    testing::internal::CaptureStderr();
    while (!(ZN_parser->lex_state == LEXSTATE_STRING_CODE && !ZN_parser->forced_count)) {
        ZN_parser->lookahead_value.opval = NULL;
        got += " " + token_text(Zarn_yylex());
    }
    std::string w = testing::internal::GetCapturedStderr();
    EXPECT_EQ("PAT:subst ( TERM:\"x\" , TERM:\"a\" .", got);
    EXPECT_EQ("$1", std::string(ZN_parser->bufptr, ZN_parser->buffer_end - ZN_parser->bufptr));
    EXPECT_NE(std::string::npos, w.find("\\1 better written as $1")) << w;
    Zarn_op_free(pm);

    // empty pattern and replacement each give an empty constant
    pm = Zarn_newPMOP(OP_SUBST, 0);
    r = run_level(OP_SUBST, "", pm, quote_value(""));
    EXPECT_EQ("PAT:subst ( TERM:\"\" , TERM:\"\" )", r.tokens);
    Zarn_op_free(pm);
}

TEST(TokeInterp, EvaluatedReplacement)
{
    Unit u;
    OP *pm = Zarn_newPMOP(OP_SUBST, 0);
    SV *repl = quote_value("do {1}");
    SvFLAGS(repl) |= 0x40000000;
    ZN_parser->quote_text = quote_value("x");
    ZN_parser->replacement_text = repl;
    ZN_parser->token_op = pm;
    ZN_parser->lookahead_value.ival = OP_SUBST;
    std::string got = token_text(Zarn_sublex_start());
    for (int i = 0; i < 3; i++) {
        ZN_parser->lookahead_value.opval = NULL;
        got += " " + token_text(Zarn_yylex());
    }
    EXPECT_EQ("PAT:subst ( TERM:\"x\" ,", got);
    // the replacement is lexed as code, counted as a piece already
    EXPECT_EQ(LEXSTATE_STRING_CODE, ZN_parser->lex_state);
    EXPECT_EQ(1, ZN_parser->interp_count);
    EXPECT_EQ(repl, ZN_parser->replacement_text);
    EXPECT_EQ(repl, ZN_parser->line_buffer);

    // the end of a variable with code left over
    ZN_parser->lex_state = LEXSTATE_INTERP_END;
    int rc = zn_catch([] { Zarn_yylex_string_state(); });
    EXPECT_NE(0, rc);
    EXPECT_NE(std::string::npos, ti_last_die.find("Bad evalled substitution pattern"));
    // at the end it is accepted and the level closes
    ZN_parser->bufptr = ZN_parser->buffer_end;
    EXPECT_EQ(')', Zarn_yylex_string_state());
    EXPECT_EQ(NULL, ZN_parser->replacement_text);
    Zarn_op_free(pm);
}

// A level restores what it saved and frees its text.
TEST(TokeInterp, LevelRestoresOuterState)
{
    Unit u;
    parser_state *const p = ZN_parser;
    SV *const outer = p->line_buffer;
    char *const bk = p->bracket_kinds;
    p->bracket_depth = 3;
    p->string_first_line = 7;
    CopLINE_set(ZN_curcop, 9);
    const I32 before = ZN_sv_count;
    LevelRun r = run_level(OP_STRINGIFY, "a\\Ub\\Ec");
    EXPECT_EQ(outer, p->line_buffer);
    EXPECT_EQ(bk, p->bracket_kinds);
    EXPECT_EQ(3, p->bracket_depth);
    EXPECT_EQ(LEXSTATE_CODE, p->lex_state);
    EXPECT_EQ(EXPECT_OPERATOR, p->expecting);
    EXPECT_EQ(9u, CopLINE(ZN_curcop));
    EXPECT_EQ(SvPVX(outer) + SvCUR(outer), p->buffer_end);
    EXPECT_EQ(before, ZN_sv_count);
}

TEST(TokeInterp, TransliterationLists)
{
    struct { const char *text, *value, *die; } cases[] = {
        {"a-e", "\"abcde\"", ""},
        {"-a", "\"-a\"", ""},
        {"a-", "\"a-\"", ""},
        {"a\\-z", "\"a-z\"", ""},
        {"\\x41-\\x43", "\"ABC\"", ""},
        {"\\t-\\r", "\"\\x09\\x0A\\x0B\\x0C\\x0D\"", ""},
        {"$x@y", "\"$x@y\"", ""},               // nothing interpolates
        {"\\Ua", "\"Ua\"", ""},                 // no case modifiers either
        {"z-a", "", "Invalid range \"z-a\" in transliteration operator"},
        {"a-c-e", "", "Ambiguous range in transliteration operator"},
        {"\\x{100}-\\x{102}", "u\"\\xC4\\x80\\xFF\\xC4\\x82\"", ""},
        {"a-\\x{100}", "u\"a\\xFF\\xC4\\x80\"", ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Unit u;
        char *table = (char *)Zarn_safesyscalloc(256, sizeof(short));
        OP *tr = Zarn_newPVOP(OP_TRANS, 0, table);
        static Piece got;
        got = Piece();
        ZN_parser->quote_text = quote_value(c.text);
        ZN_parser->replacement_text = quote_value("");
        ZN_parser->token_op = tr;
        ZN_parser->lookahead_value.ival = OP_TRANS;
        testing::internal::CaptureStderr();
        const int rc = zn_catch([] {
            Zarn_sublex_start();
            Zarn_sublex_push();
            char *s = Zarn_scan_const(ZN_parser->bufptr);
            got.value = shown(cSVOPx(ZN_parser->lookahead_value.opval)->op_sv);
            got.rest = std::string(s, ZN_parser->buffer_end - s);
            Zarn_op_free(ZN_parser->lookahead_value.opval);
        });
        const std::string w = testing::internal::GetCapturedStderr();
        // a case modifier is no escape in a list
        if (!strcmp(c.text, "\\Ua")) {
            EXPECT_NE(std::string::npos, w.find("Unrecognized escape \\U passed through")) << w;
        }
        if (*c.die) {
            EXPECT_NE(0, rc);
            EXPECT_NE(std::string::npos, ti_last_die.find(c.die)) << ti_last_die;
        } else {
            EXPECT_EQ(0, rc) << ti_last_die;
            EXPECT_EQ(c.value, got.value);
            EXPECT_EQ("", got.rest);
            // a UTF-8 search list marks the op
            EXPECT_EQ(got.value[0] == 'u', (tr->op_private & OPpTRANS_FROM_UTF) != 0);
        }
        // the table is still the byte one the op was made with
        tr->op_private &= ~(OPpTRANS_FROM_UTF | OPpTRANS_TO_UTF);
        Zarn_op_free(tr);
    }
}

TEST(TokeInterp, OutputGrowsAsNeeded)
{
    // every high byte doubles once the output turns UTF-8
    std::string text = "\\x{100}";
    for (int i = 0; i < 300; i++)
        text += "\xE9";
    Unit u;
    Piece p = first_piece(text);
    std::string want = "u\"\\xC4\\x80";
    for (int i = 0; i < 300; i++)
        want += "\\xC3\\xA9";
    EXPECT_EQ(want + "\"", p.value);
}

TEST(TokeInterp, UTF8Source)
{
    Unit u;
    ZN_parser->quote_text = quote_value("\xC3\xA9x", '"', true);
    ZN_parser->lookahead_value.ival = OP_STRINGIFY;
    Zarn_sublex_start();
    Zarn_sublex_push();
    Zarn_scan_const(ZN_parser->bufptr);
    EXPECT_EQ("u\"\\xC3\\xA9x\"", shown(cSVOPx(ZN_parser->lookahead_value.opval)->op_sv));
    Zarn_op_free(ZN_parser->lookahead_value.opval);
}

// ---- constant-overloading handlers ----

namespace {

std::vector<std::string> handler_args;
std::string handler_result;     // "undef", "die", or the text to return

extern "C" void XS_test_handler(CV *cv)
{
    dXSARGS;
    handler_args.clear();
    for (I32 i = 0; i < items; i++)
        handler_args.push_back(shown(ST(i)));
    if (handler_result == "die")
        Zarn_croak("handler died");
    if (handler_result == "undef")
        XSRETURN_UNDEF;
    SV *res = Zarn_sv_2mortal(Zarn_newSVpvn(handler_result.data(), handler_result.size()));
    bool high = false;
    for (unsigned char ch : handler_result)
        high |= ch >= 0x80;
    if (high && Zarn_is_utf8_string((const U8 *)SvPVX(res), SvCUR(res)))
        SvUTF8_on(res);     // characters, as a names module returns them
    ST(0) = res;
    XSRETURN(1);
}

// %^H in use, with the test handler under each of the keys.
void install_handlers(std::initializer_list<const char *> keys)
{
    if (!ZN_hintgv)
        ZN_hintgv = Zarn_gv_fetchpv("\010", GV_ADD, SVt_PVHV);
    HV *hh = GvHVn(ZN_hintgv);
    Zarn_hv_clear(hh);
    CV *cv = Zarn_newXS(NULL, XS_test_handler, __FILE__);
    for (const char *k : keys)
        Zarn_hv_store(hh, k, (I32)strlen(k), Zarn_newRV((SV *)cv), 0);
    ZN_hints |= HINT_LOCALIZE_HH;
}

} // namespace

TEST(TokeInterp, StringConstantHandlers)
{
    Unit u;
    install_handlers({"q", "qr"});
    ZN_hints |= 0x8000;
    handler_result = "X";
    Piece p = first_piece("a\\tb$x");
    EXPECT_EQ("\"X\"", p.value);
    ASSERT_EQ(3u, handler_args.size());
    EXPECT_EQ("\"a\\x5Ctb\"", handler_args[0]);     // the source text
    EXPECT_EQ("\"a\\x09b\"", handler_args[1]);      // the processed constant
    EXPECT_EQ("\"qq\"", handler_args[2]);

    // pattern pieces go to "qr" only under their own hint
    OP *pm = Zarn_newPMOP(OP_MATCH, 0);
    handler_args.clear();
    p = first_piece("ab", pm, OP_MATCH);
    EXPECT_EQ("\"ab\"", p.value);
    EXPECT_TRUE(handler_args.empty());
    ZN_hints |= 0x10000;
    p = first_piece("ab", pm, OP_MATCH);
    EXPECT_EQ("\"X\"", p.value);
    EXPECT_EQ("\"qq\"", handler_args.at(2));
    Zarn_op_free(pm);
}

TEST(TokeInterp, HandlerFailures)
{
    struct { const char *setup, *result, *message, *value; } cases[] = {
        {"none", "X", "Constant(qq) unknown: ", "\"ab\""},
        {"other", "X", "Constant(qq): $^H{q} is not defined", "\"ab\""},
        {"q", "undef", "Constant(qq): Call to &{$^H{q}} did not return a defined value", "undef"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.setup);
        Unit u;
        if (strcmp(c.setup, "none"))
            install_handlers({strcmp(c.setup, "q") ? "qr" : "q"});
        else
            ZN_hints &= ~HINT_LOCALIZE_HH;
        ZN_hints |= 0x8000;
        handler_result = c.result;
        Piece p = first_piece("ab");
        EXPECT_EQ(c.value, p.value);
        EXPECT_NE(std::string::npos, joined(p.errors).find(c.message)) << joined(p.errors);
    }
}

TEST(TokeInterp, CharacterNames)
{
    Piece p;
    {
        // no handler at all
        Unit u;
        p = first_piece("\\N{LATIN SMALL LETTER A}");
        EXPECT_NE(std::string::npos,
                  joined(p.errors).find("Constant(\\N{LATIN SMALL LETTER A}) unknown: "
                                        "(possibly a missing \"use charnames ...\")"))
            << joined(p.errors);
    }
    Unit u;
    install_handlers({"charnames"});
    handler_result = "a";
    p = first_piece("x\\N{LATIN SMALL LETTER A}y");
    EXPECT_EQ("u\"xay\"", p.value);
    // a name is passed alone
    ASSERT_EQ(1u, handler_args.size());
    EXPECT_EQ("\"LATIN SMALL LETTER A\"", handler_args[0]);

    // in a pattern the result is rewritten as code points
    OP *pm = Zarn_newPMOP(OP_MATCH, 0);
    handler_result = "a\xE2\x98\xBA";
    p = first_piece("\\N{X}", pm, OP_MATCH);
    EXPECT_EQ("u\"\\x5CN{U+61.263A}\"", p.value);
    handler_result = "";
    p = first_piece("\\N{X}", pm, OP_MATCH);
    EXPECT_EQ("u\"\\x5CN{}\"", p.value);
    Zarn_op_free(pm);

    // a long result fits: the output grows before it is copied
    handler_result = std::string(1000, 'z');
    p = first_piece("\\N{Z}");
    EXPECT_EQ("u\"" + handler_result + "\"", p.value);

    // deprecated characters in the name
    handler_result = "a";
    p = first_piece("\\N{A*B}");
    EXPECT_NE(std::string::npos,
              p.warnings.find("Deprecated character(s) in \\N{...} starting at '*B'"))
        << p.warnings;

    // after a syntax error the handler is not called
    ZN_parser->syntax_error_count = 1;
    handler_args.clear();
    p = first_piece("b\\N{X}");
    EXPECT_EQ("u\"b\"", p.value);
    EXPECT_TRUE(handler_args.empty());
}

// ---- through the whole lexer and parser ----

namespace {

std::string tree(const OP *o)
{
    if (!o)
        return "-";
    // a nulled op stands for its kids
    const bool null = o->op_type == OP_NULL;
    std::string out = null ? "" : ZN_op_name[o->op_type];
    if (o->op_type == OP_CONST && cSVOPx(o)->op_sv && SvPOK(cSVOPx(o)->op_sv))
        out += shown(cSVOPx(o)->op_sv);
    if (o->op_flags & OPf_KIDS) {
        std::string kids;
        for (const OP *k = cUNOPx(o)->op_first; k; k = k->op_sibling) {
            const std::string s = tree(k);
            if (!s.empty())
                kids += (kids.empty() ? "" : ",") + s;
        }
        out += null ? kids : "(" + kids + ")";
    }
    return out;
}

std::string compile_warnings;

// The tree of the expression statement a one-line eval text compiles to.
std::string compiled(const char *text)
{
    static std::string out;
    out.clear();
    testing::internal::CaptureStderr();
    ti_fresh();
    ZN_in_eval = 1;
    ZN_eval_root = NULL;
    const I32 floor = ZN_scopestack_ix;
    ENTER;
    zn_catch([text] {
        Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv(text, 0)), NULL, false);
        ZN_token_source = NULL;
        if (Zarn_yyparse() == 0 && ZN_eval_root) {
            // leaveeval(lineseq(nextstate, the statement))
            const OP *seq = cUNOPx(ZN_eval_root)->op_first;
            // after error recovery there may be no statement list
            const OP *st = seq && (seq->op_flags & OPf_KIDS) ? cUNOPx(seq)->op_first : seq;
            while (st && st->op_sibling)
                st = st->op_sibling;
            out = tree(st);
        } else
            out = "error";
    });
    while (ZN_scopestack_ix > floor)
        LEAVE;
    // the unit's tree goes (uncounted by a test's free hook); its pad is
    // dropped with it
    if (ZN_eval_root) {
        const opfree_hook_t hook = ZN_opfreehook;
        SV **const cur = ZN_curpad;
        ZN_opfreehook = NULL;
        ZN_curpad = NULL;
        Zarn_op_free(ZN_eval_root);
        ZN_curpad = cur;
        ZN_opfreehook = hook;
        ZN_eval_root = ZN_eval_start = NULL;
    }
    ZN_in_eval = 0;
    compile_warnings = testing::internal::GetCapturedStderr();
    return out + (ti_errors.empty() ? "" : " " + joined(ti_errors));
}

} // namespace

// Interpolated strings, patterns and replacements as the compiler sees
// them: the whole lexer (variables, subscripts, the subscript guess) and
// the parser's joins.
TEST(TokeInterp, CompiledTrees)
{
    struct { const char *text, *tree; } cases[] = {
        // a string without variables is folded to its constant
        {"\"hello\\n\";", "const\"hello\\x0A\""},
        {"\"$x\";", "stringify(gvsv)"},
        {"qq'$x';", "stringify(gvsv)"},
        {"'$x\\\\';", "const\"$x\\x5C\""},
        {"\"a$x[1]b\";", "concat(concat(const\"a\",aelemfast),const\"b\")"},
        {"\"${x}y\";", "concat(gvsv,const\"y\")"},
        {"\"${x}[1]\";", "concat(gvsv,const\"[1]\")"},
        // blanks before a bracket end the variable inside a string
        {"\"$x [1]\";", "concat(gvsv,const\" [1]\")"},
        // method-call-looking text is text
        {"\"$x->method $x->\";", "concat(concat(concat(gvsv,const\"->method \"),gvsv),const\"->\")"},
        {"\"$x $h{k} $r->[0]\";",
         "concat(concat(concat(concat(gvsv,const\" \"),helem(rv2hv(gv),const\"k\")),const\" \"),"
         "aelem(rv2av(rv2sv(gv)),const))"},
        {"\"$x{a}[1]$$r{a}\";",
         "concat(aelem(rv2av(helem(rv2hv(gv),const\"a\")),const),helem(rv2hv(rv2sv(gv)),const\"a\"))"},
        {"\"$a[-1]$a[$i]\";", "concat(aelem(rv2av(gv),const),aelem(rv2av(gv),gvsv))"},
        {"\"$x::y\";", "stringify(gvsv)"},
        {"\"a\\\\$x\";", "concat(const\"a\\x5C\",gvsv)"},
        // arrays are joined with $"
        {"\"@x\";", "stringify(join(pushmark,gvsv,rv2av(gv)))"},
        {"\"user@host\";", "concat(const\"user\",join(pushmark,gvsv,rv2av(gv)))"},
        {"\"@{[ 1+1 ]}\";", "stringify(join(pushmark,gvsv,rv2av(scope(anonlist(pushmark,const)))))"},
        {"\"@a[1,2]@h{'a','b'}\";",
         "concat(join(pushmark,gvsv,aslice(pushmark,list(pushmark,const,const),rv2av(gv))),"
         "join(pushmark,gvsv,hslice(pushmark,list(pushmark,const\"a\",const\"b\"),rv2hv(gv))))"},
        {"\"\\U$x\\E!\";", "concat(uc(gvsv),const\"!\")"},
        // "=" after a case modifier stays text: no assignment to $x
        {"\"$x\\U=y\";", "concat(gvsv,const\"=Y\")"},
        {"`a$x`;", "backtick(concat(const\"a\",gvsv))"},
        // in patterns the pieces are a list, and brackets may be classes
        // or quantifiers
        {"/a$x[bc]/;", "match(regcomp(regcreset(pushmark,const\"a\",gvsv,const\"[bc]\")))"},
        {"/a$x[1]/;", "match(regcomp(regcreset(pushmark,const\"a\",aelemfast)))"},
        {"/a$x{2}$y{b}/;",
         "match(regcomp(regcreset(pushmark,const\"a\",gvsv,const\"{2}\",helem(rv2hv(gv),const\"b\"))))"},
        {"/(?{ $x })a$y/;", "match(regcomp(regcreset(pushmark,const\"(?{ $x })a\",gvsv)))"},
        {"/a # $x\n$y/x;", "match(regcomp(regcreset(pushmark,const\"a # $x\\x0A\",gvsv)))"},
        {"/a # $x\n$y/;",
         "match(regcomp(regcreset(pushmark,const\"a # \",gvsv,const\"\\x0A\",gvsv)))"},
        {"s/a/$x/;", "subst(gvsv)"},
        // single quotes as delimiters: no interpolation
        {"s'a'$x';", "subst(const\"$x\")"},
        {"tr/a-c/A-C/;", "trans"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tree, compiled(c.text));
    }
    // an e-mail address names an array that does not exist
    compiled("\"me@example\";");
    EXPECT_EQ("Possible unintended interpolation of @example in string at prog.z line 1.\n",
              compile_warnings);
}

// A syntax error inside the pattern of s///e makes the parser unwind the
// save stack to an earlier frame while the lexer goes on in the
// replacement: the replacement's text must still be there.
TEST(TokeInterp, ErrorRecoveryInsideALevel)
{
    const std::string got = compiled("s/${u ]x/\n$y&>]/e;");
    EXPECT_NE(std::string::npos, got.find("syntax error")) << got;
}

namespace {
int quote_ops_freed;
void count_quote_op(OP *o)
{
    if (o->op_type == OP_MATCH || o->op_type == OP_QR || o->op_type == OP_SUBST
        || o->op_type == OP_TRANS)
        quote_ops_freed++;
}
} // namespace

// Error recovery throws away a construct's op while the lexer may still
// read it: before its text is lexed (the lexer goes on without it) or in
// the middle of it (it goes when the construct ends). Either way it is
// freed once, neither leaked nor freed under the lexer.
TEST(TokeInterp, QuoteOpsFreedOnceInRecovery)
{
    const char *const cases[] = {
        ")) tr/a-z/b/;", ")) s/a$x/b/;", ") ) m/x$y/;",
        "s/x/$y{ 1 1 }/e;", "/a$x{\"b\" 1 1}c/;", "s/a$x{ 1 1 }c/d/;",
        "qr/a$x{ 1 1 }d/;", "tr/a-z/b/ 1 1;",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        quote_ops_freed = 0;
        ZN_opfreehook = count_quote_op;
        const std::string got = compiled(text);
        ZN_opfreehook = NULL;
        EXPECT_NE(std::string::npos, got.find("syntax error")) << got;
        EXPECT_EQ(1, quote_ops_freed);
    }
}
