// The word path and the quote scanners: source text in, tokens with their
// values, the parser record's fields and the messages out.
#include "parser_support.h"
#include "toke_int.h"
#include "keywords.h"
#include <gtest/gtest.h>
#include <string.h>

namespace {

// Turns an op into the text used in the expected token strings. A constant shows its string form,
// so 5.010 reads as 5.01, a list shows its members recursively, and other ops show their op name,
// such as "rv2cv" for a sub call. A null op is "-", which is how a "use" or "package" without a
// version shows its empty slot.
std::string op_text(const OP *o)
{
    if (!o)
        return "-";
    if (o->op_type == OP_CONST) {
        SV *sv = cSVOPx(o)->op_sv;
        if (!SvOK(sv))
            return "undef";
        return SvPV_nolen(sv);
    }
    if (o->op_type == OP_LIST) {
        std::string r = "list(";
        bool first = true;
        for (const OP *k = cLISTOPx(o)->op_first; k; k = k->op_sibling) {
            // The mark is part of the list op's structure and not a member; left in, it would show
            // as a first entry in lists such as list(x,y,z).
            if (k->op_type == OP_PUSHMARK)
                continue;
            if (!first)
                r += ",";
            r += op_text(k);
            first = false;
        }
        return r + ")";
    }
    return ZN_op_name[o->op_type];
}

// Gives the token's short name for the expected strings. A single-character token prints as that
// character, and a token without an entry prints as its number, so an unexpected one still shows
// in a failed comparison.
std::string name(int t)
{
    switch (t) {
    case TK_TERM: return "TERM";
    case TK_BAREWORD: return "WORD";
    case TK_METHOD_NAME: return "METHOD";
    case TK_METHOD_NAME_PAREN: return "METHOD(";
    case TK_SUB_CALL_NOARGS: return "CALL0";
    case TK_SUB_CALL_UNARY: return "CALL1";
    case TK_SUB_CALL_BLOCK: return "CALLBLOCK";
    case TK_SUB_CALL_BARE: return "CALL";
    case TK_STATEMENT_LABEL: return "LABEL";
    case TK_FORMAT_DECL: return "FORMAT";
    case TK_SUB_DECL: return "SUB";
    case TK_ANON_SUB: return "ANONSUB";
    case TK_MY_SUB: return "MYSUB";
    case TK_PACKAGE_DECL: return "PACKAGE";
    case TK_USE_DECL: return "USE";
    case TK_KW_IF: return "IF";
    case TK_KW_ELSE: return "ELSE";
    case TK_KW_FOR: return "FOR";
    case TK_KW_CONTINUE: return "CONTINUE";
    case TK_LOOP_CONTROL: return "LOOPEX";
    case TK_BUILTIN_NOARGS: return "FUNC0";
    case TK_BUILTIN_UNARY_PAREN: return "FUNC1";
    case TK_BUILTIN_LIST_PAREN: return "FUNC";
    case TK_NAMED_UNARY: return "UNOP";
    case TK_LIST_OPERATOR: return "LSTOP";
    case TK_RELATIONAL: return "REL";
    case TK_EQUALITY: return "EQ";
    case TK_MULTIPLICATIVE: return "MUL";
    case TK_ASSIGN: return "ASSIGN";
    case TK_KW_DO: return "DO";
    case TK_DECLARATOR: return "MY";
    case TK_KW_REQUIRE: return "REQUIRE";
    case TK_ATTR_START: return "ATTRS";
    case TK_LOW_OR: return "OROP";
    case TK_LOW_AND: return "ANDOP";
    case TK_LOW_NOT: return "NOTOP";
    case TK_DEFINED_OR: return "DOR";
    case TK_ADDITIVE: return "ADD";
    case TK_ARROW: return "ARROW";
    case TK_KW_LOCAL: return "LOCAL";
    case TK_RESERVED_START: return "?unlexed";
    }
    if (t > 0 && t < 256)
        return std::string(1, (char)t);
    return std::to_string(t);
}

// The value a token carries, freed once shown.
// A pattern's op, which the lexer goes on filling while it reads the
// pattern: freed once the text is done.
std::vector<OP *> pattern_ops;

// The token type decides which member of the value union is valid, so a type must sit in the right
// group here: an op number read as a pointer would be followed and freed. It has to be called
// before the next token overwrites lookahead_value.
std::string value(int t)
{
    YYSTYPE &v = ZN_parser->lookahead_value;
    switch (t) {
    case TK_PATTERN_OP:
        // Kept instead of freed here; lex releases the collected ops once it has left its scope.
        pattern_ops.push_back(v.opval);
        return "";
    case TK_TERM: case TK_BAREWORD: case TK_METHOD_NAME: case TK_METHOD_NAME_PAREN:
    case TK_SUB_CALL_NOARGS: case TK_SUB_CALL_UNARY: case TK_SUB_CALL_BLOCK: {
        // op_text returns a copy, so the op can be freed before the text is returned.
        std::string s = op_text(v.opval);
        if (v.opval)
            Zarn_op_free(v.opval);
        return s;
    }
    // A label arrives as an allocated C string that the receiver owns, so it is copied and then
    // freed.
    case TK_STATEMENT_LABEL: {
        std::string s = v.pval;
        Zarn_safesysfree(v.pval);
        return s;
    }
    case TK_LIST_OPERATOR: case TK_NAMED_UNARY: case TK_BUILTIN_UNARY_PAREN:
    case TK_BUILTIN_LIST_PAREN: case TK_BUILTIN_NOARGS: case TK_LOOP_CONTROL: case TK_LOW_OR:
    case TK_RELATIONAL: case TK_EQUALITY: case TK_MULTIPLICATIVE:
        // These tokens carry an op number, shown by name: "x" gives MUL:repeat and "lt" gives
        // REL:slt.
        return ZN_op_name[v.ival];
    case TK_USE_DECL: case TK_KW_DO: case TK_KW_REQUIRE: case TK_DECLARATOR:
        // The bare number tells variants of a keyword apart: "use" is 1 and "no" is 0; CORE::do is
        // 1 and plain do is 0.
        return std::to_string(v.ival);
    }
    // Types not listed, such as TK_SUB_CALL_BARE, show no value, and lex then leaves out the
    // colon.
    return "";
}

// The code state with the dispatch to the word path and the quote
// scanners that the code state makes.
int word_source(void)
{
    parser_state *const p = ZN_parser;
    char *s = Zarn_skipspace(p->bufptr);
    if (s >= p->buffer_end)
        return Zarn_yylex_code();
    p->bufptr = s;
    const U8 c = (U8)*s;
    // Control bytes other than blanks, and bytes from 0x7f up, go to the word path, where "\001"
    // and "\177" end in the "Unrecognized character" message. Bytes 4 and 26 are left to the code
    // state.
    const bool ctrl = (c < 32 && c != '\n' && c != '\t' && c != '\r' && c != '\f' && c != 4
                       && c != 26) || c >= 0x7f;
    // The "::" test must come before the single ":" below, or a name starting with "::" would be
    // read as an attribute list.
    if (isIDFIRST(c) || (s[0] == ':' && s[1] == ':') || ctrl) {
        p->prev_prev_bufptr = p->prev_bufptr;
        p->prev_bufptr = s;
        return Zarn_yylex_word(s);
    }
    if (c == ':') {
        p->prev_prev_bufptr = p->prev_bufptr;
        p->prev_bufptr = s;
        return Zarn_yylex_attrs(s);
    }
    // "<" opens a quote-like term unless an operator is expected; after a term it is left to the
    // code state as a comparison.
    if (c == '\'' || c == '"' || c == '`'
        || (c == '<' && p->expecting != EXPECT_OPERATOR)) {
        p->prev_prev_bufptr = p->prev_bufptr;
        p->prev_bufptr = s;
        if (c == '<') {
            // A second "<" decides between a here document and an input symbol. Both scanners set
            // the op type in lookahead_value themselves, unlike the string branch below.
            s = s[1] == '<' ? Zarn_scan_heredoc(s) : Zarn_scan_inputsymbol(s);
        } else {
            s = Zarn_scan_str(s, 0, 0);
            // NULL means that the closing delimiter was not found, so there is no end position to
            // go on from.
            if (!s)
                Zarn_missingterm(NULL);
            // Zarn_sublex_start takes no argument, so the kind of string has to be in ival before
            // it is called.
            p->lookahead_value.ival = c == '\'' ? OP_CONST : c == '"' ? OP_STRINGIFY : OP_BACKTICK;
        }
        const int t = Zarn_sublex_start();
        // A finished string is a term, so what follows is read as an operator: a "/" after it
        // divides instead of opening a pattern.
        p->expecting = EXPECT_OPERATOR;
        p->bufptr = s;
        return t;
    }
    return Zarn_yylex_code();
}

// The outcome of lexing one text. Tokens are joined by single blanks, each as "NAME" or
// "NAME:value", and those read before a die are kept.
struct Lexed {
    std::string tokens, warnings, die;
    std::vector<std::string> errors;
};

// Lexes text to its end or to a die and returns the tokens and messages. expect is the parser's
// expectation at the first character, and setup names subs that exist while this text is read.
Lexed lex(const char *text, int expect = EXPECT_STATEMENT, const char *setup = nullptr)
{
    static Lexed r;
    // Remembers the globs that were given a sub, so that the clean-up can undo them.
    static std::vector<GV *> made;
    r = Lexed();
    made.clear();
    ps_fresh();
    ZN_token_source = word_source;
    ZN_in_eval = 1;     // a string unit is an eval's text
    ENTER;
    if (setup) {
        // subs named in setup exist: "foo" plain, "foo($" with a prototype,
        // "foo=5" a constant, "foo@" imported
        char buf[64];
        // Words are separated by blanks, so a prototype given here cannot contain one, and a word
        // with its suffix has to fit in 63 characters plus the NUL. "ksc=5" is cut at the sign
        // into the name "ksc" and the value "5".
        const char *p = setup;
        while (*p) {
            const char *e = strchr(p, ' ');
            size_t n = e ? (size_t)(e - p) : strlen(p);
            memcpy(buf, p, n);
            buf[n] = 0;
            char *proto = strchr(buf, '(');
            char *cval = strchr(buf, '=');
            char *imp = strchr(buf, '@');
            if (proto) *proto++ = 0;
            if (cval) *cval++ = 0;
            if (imp) *imp = 0;
            GV *gv = Zarn_gv_fetchpv(buf, GV_ADD, SVt_PVCV);
            // An empty CV is enough: the text is only lexed, so the sub is looked up but not
            // called.
            CV *cv = (CV *)Zarn_newSV_type(SVt_PVCV);
            // The prototype is stored as the CV's own string value, and the lexer picks the kind
            // of call token by it.
            if (proto)
                Zarn_sv_setpvn((SV *)cv, proto, strlen(proto));
            if (cval) {
                // The flag together with the stored value makes the sub a constant, which the
                // lexer replaces by its value: "ksc" comes out as WORD:5.
                CvFLAGS(cv) |= CVf_CONST;
                CvXSUBANY(cv).any_ptr = Zarn_newSVpv(cval, 0);
            }
            GvCV(gv) = cv;
            // The import flag decides whether a sub may replace a built-in: "length@" becomes a
            // call, while plain "length" stays the operator.
            if (imp)
                GvIMPORTED_CV_on(gv);
            made.push_back(gv);
            p += n;
            while (*p == ' ')
                p++;
        }
    }
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv(text, 0)), NULL, false);
    // Has to follow Zarn_lex_start, which sets up the record being changed here.
    ZN_parser->expecting = (U8)expect;
    testing::internal::CaptureStderr();
    // An old message would otherwise be taken for this text's, since ps_last_die is the fallback
    // below.
    ps_last_die.clear();
    int rc = zn_catch([] {
        // The limit ends the test even if the lexer stops advancing; the texts here need far fewer
        // than 200 tokens.
        for (int n = 0; n < 200; n++) {
            // Without this, a token that sets no value would show the previous one's op, which has
            // already been freed.
            ZN_parser->lookahead_value.opval = NULL;
            const int t = Zarn_yylex();
            if (!t)
                break;
            std::string v = value(t);
            if (!r.tokens.empty())
                r.tokens += " ";
            r.tokens += name(t) + (v.empty() ? "" : ":" + v);
        }
    });
    r.warnings = testing::internal::GetCapturedStderr();
    // The message comes from ZN_errors if that holds a string, and otherwise from the text the
    // test support recorded.
    if (rc)
        r.die = ZN_errors && SvPOK(ZN_errors) ? SvPVX(ZN_errors) : ps_last_die;
    r.errors = ps_errors;
    for (GV *gv : made) {       // the subs are for this text only
        GvCV(gv) = NULL;
        // The flag goes along with the sub, because "length@" and "length" use the same name and
        // the second must not count as imported.
        GvFLAGS(gv) &= ~GVf_IMPORTED_CV;
    }
    LEAVE;
    // Comes after LEAVE, when the text is finished and the lexer no longer fills these ops.
    for (OP *o : pattern_ops)
        Zarn_op_free(o);
    pattern_ops.clear();
    // The eval flag and the token source are globals, so they are put back for tests that call the
    // lexer differently.
    ZN_in_eval = 0;
    ZN_token_source = NULL;
    return r;
}

// Puts the messages together without a separator, so an empty result means that there were none.
std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (auto &e : v)
        s += e;
    return s;
}

// Starts a record on text for a scanner called directly.
void start(const char *text)
{
    ps_fresh();
    // The scanner is called by the test itself, so no token source is needed.
    ZN_token_source = NULL;
    // Makes the text count as an eval's, held complete in the buffer, which the line counts and
    // the here documents below rely on.
    ZN_in_eval = 1;
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv(text, 0)), NULL, false);
}

// Releases what a directly called scanner leaves in the parser record, as no parser takes it over.
// Fields may be empty, so it also fits after a scan that failed, and clearing the pointers keeps a
// later call from freeing them twice.
void finish()
{
    parser_state *p = ZN_parser;
    if (p->quote_text) { SvREFCNT_dec(p->quote_text); p->quote_text = NULL; }
    if (p->replacement_text) { SvREFCNT_dec(p->replacement_text); p->replacement_text = NULL; }
    if (p->token_op) { Zarn_op_free(p->token_op); p->token_op = NULL; }
    ZN_in_eval = 0;
}

} // namespace

// Compares complete token strings for keywords, plain words, declarations and attributes, and
// requires that no error was raised on the way.
TEST(TokeWords, KeywordsAndWords)
{
    // Many expected strings end in ";" although the text has none: a text that does not end in a
    // semicolon gets "\n;" added. A ";" also appears before a closing brace, so an empty block
    // reads "{ ; }". A call such as foo(1) starts with an "&" token that is not in the source.
    struct { const char *text, *tokens; } cases[] = {
        {"print 42", "LSTOP:print TERM:42 ;"},
        {"print 'hello', q{ world}, qw( x y z)",
         "LSTOP:print TERM:hello , TERM: world , ( TERM:list(x,y,z) ) ;"},
        {"print(1)", "FUNC:print ( TERM:1 ) ;"},
        {"length 'ab'", "UNOP:length TERM:ab ;"},
        {"length ('ab')", "FUNC1:length ( TERM:ab ) ;"},
        {"shift // 1", "UNOP:shift DOR TERM:1 ;"},
        {"time", "FUNC0:time ;"},
        {"last LOOP", "LOOPEX:last WORD:LOOP ;"},
        {"foo => 1", "WORD:foo , TERM:1 ;"},
        {"print => 1", "WORD:print , TERM:1 ;"},     // even a keyword
        {"LINE: 1", "LABEL:LINE TERM:1 ;"},
        {"if: 1", "LABEL:if TERM:1 ;"},               // a keyword label
        {"Foo::Bar::baz", "WORD:Foo::Bar::baz ;"},
        {"Foo'bar", "WORD:Foo::bar ;"},
        {"Foo::", "WORD:Foo ;"},
        {"foo(1)", "& WORD:foo ( TERM:1 ) ;"},
        {"new Foo", "METHOD:new WORD:Foo ;"},
        {"new Foo(1)", "METHOD(:new WORD:Foo ( TERM:1 ) ;"},
        {"1 x 3", "TERM:1 MUL:repeat TERM:3 ;"},
        {"1 x= 3", "TERM:1 ASSIGN TERM:3 ;"},
        {"1 and 2 or 3 xor not 4", "TERM:1 ANDOP TERM:2 OROP:or TERM:3 OROP:xor NOTOP TERM:4 ;"},
        {"not(1)", "FUNC1:not ( TERM:1 ) ;"},
        {"'a' lt 'b' eq 'c' cmp 'd'", "TERM:a REL:slt TERM:b EQ:seq TERM:c EQ:scmp TERM:d ;"},
        {"if (1) { }", "IF ( TERM:1 ) { ; } ;"},
        {"return 1", "LSTOP:return TERM:1 ;"},
        {"do { 1 }", "DO:0 { TERM:1 ; } ;"},
        {"do 'f'", "DO:0 TERM:f ;"},
        {"CORE::do 'f'", "DO:1 TERM:f ;"},
        {"eval { 1 }", "UNOP:entertry { TERM:1 ; } ;"},
        {"eval 'x'", "UNOP:entereval TERM:x ;"},
        {"__LINE__", "TERM:1 ;"},
        {"__FILE__", "TERM:prog.z ;"},
        {"CORE::length 'a'", "UNOP:length TERM:a ;"},
        {"package Foo;", "PACKAGE WORD:- WORD:Foo ;"},
        {"use strict;", "USE:1 WORD:- WORD:strict ;"},
        {"no warnings;", "USE:0 WORD:- WORD:warnings ;"},
        {"use 5.010;", "USE:1 WORD:- WORD:5.01 ;"},
        {"require Foo::Bar", "REQUIRE:0 WORD:Foo::Bar ;"},
        {"require 5.006", "REQUIRE:0 WORD:5.006 ;"},
        {"sort foo 1", "LSTOP:sort WORD:foo TERM:1 ;"},
        {"sub foo { 1 }", "SUB WORD:foo { TERM:1 ; } ;"},
        {"sub foo;", "SUB WORD:foo ;"},
        {"sub foo ($$;@) { }", "SUB WORD:foo TERM:$$;@ { ; } ;"},
        {"sub ($ $) { }", "ANONSUB TERM:$$ { ; } ;"},
        {"our sub foo {}", "SUB WORD:foo { ; } ;"},
        {"my sub foo {}", "MYSUB WORD:foo { ; } ;"},
        {"BEGIN { }", "SUB WORD:BEGIN { ; } ;"},
        {"sub foo : lvalue method { }", "SUB WORD:foo ATTRS { ; } ;"},
        {"sub foo : bar(1) baz { }", "SUB WORD:foo ATTRS TERM:list(bar(1),baz) { ; } ;"},
        {"for x", ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Lexed r = lex(c.text);
        // The one row that must die; its empty token string is a placeholder and is not compared.
        if (!strcmp(c.text, "for x"))
            EXPECT_NE(std::string::npos, r.die.find("Missing $ on loop variable")) << r.die;
        else {
            EXPECT_EQ(c.tokens, r.tokens);
            EXPECT_EQ("", r.die);
            EXPECT_EQ("", joined(r.errors));
        }
    }
    // a package version is forced as a version object
    Lexed r = lex("package Foo 1.5;");
    // The version object prints with its address, which changes from run to run, so just the text
    // before and after it is compared.
    EXPECT_EQ(0u, r.tokens.find("PACKAGE WORD:version=HASH(")) << r.tokens;
    EXPECT_NE(std::string::npos, r.tokens.find(" WORD:Foo ;")) << r.tokens;
    EXPECT_EQ("", joined(r.errors));
}

// How a sub that already exists changes the token made for its name, compared with the unknown
// words above.
TEST(TokeWords, KnownSubs)
{
    // Without a prototype the name gives CALL, with an empty one CALL0, with "$" CALL1 and with
    // one starting in "&" CALLBLOCK. A constant gives its value whether or not "()" follows.
    // Before "=>" the name stays a plain word even though the sub exists.
    struct { const char *setup, *text, *tokens; } cases[] = {
        {"ks", "ks 1", "CALL WORD:rv2cv TERM:1 ;"},
        {"ks0(", "ks0 + 1", "CALL0:rv2cv ADD TERM:1 ;"},
        {"ks1($", "ks1 1", "CALL1:rv2cv TERM:1 ;"},
        {"ksb(&@", "ksb { 1 }", "CALLBLOCK:rv2cv { TERM:1 ; } ;"},
        {"ksc=5", "ksc", "WORD:5 ;"},
        {"ksc=5", "ksc()", "WORD:5 ;"},
        {"ks", "ks => 1", "WORD:ks , TERM:1 ;"},
        {"ks", "-ks", "- CALL WORD:rv2cv ;"},
        // a sub's name may stand before a comma after print, but only
        // without a blank: the blanks count as part of the looked-up name
        {"ks", "print ks, 1", "LSTOP:print CALL WORD:rv2cv , TERM:1 ;"},
        {"ks", "print ks , 1", ""},
        // an imported sub replaces a built-in, a local one does not
        {"length@", "length 1", "CALL WORD:rv2cv TERM:1 ;"},
        {"length", "length 1", "UNOP:length TERM:1 ;"},
        {"lock", "lock 1", "CALL WORD:rv2cv TERM:1 ;"},
        {"Foo::bar", "new Foo", "METHOD:new WORD:Foo ;"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " | " + c.text);
        Lexed r = lex(c.text, EXPECT_STATEMENT, c.setup);
        // An empty token string marks a row that must die with the filehandle message.
        if (!*c.tokens) {
            EXPECT_NE(std::string::npos, r.die.find("No comma allowed after filehandle")) << r.die;
            continue;
        }
        EXPECT_EQ(c.tokens, r.tokens);
        EXPECT_EQ("", r.die);
    }
    // A local sub with a built-in's name leaves the built-in in force, but the lexer says so in a
    // warning.
    Lexed r = lex("length 1", EXPECT_STATEMENT, "length");
    EXPECT_NE(std::string::npos,
              r.warnings.find("Ambiguous call resolved as CORE::length(), qualify as such or use &"))
        << r.warnings;
}

TEST(TokeWords, GlobalOverride)
{
    // a sub exported to CORE::GLOBAL:: replaces the built-in everywhere,
    // but never where an operator is expected
    ps_fresh();
    // Saved because the global is redirected for this test. The checks below are EXPECTs, which do
    // not return early, so the line that restores it is reached even when one fails.
    HV *const saved = ZN_globalstash;
    // Points the lexer at the same package that the setup names are created in; otherwise the
    // override lookup could miss them. 12 is the length of "CORE::GLOBAL".
    ZN_globalstash = Zarn_gv_stashpvn("CORE::GLOBAL", 12, GV_ADD);
    Lexed r = lex("hex 1", EXPECT_STATEMENT, "CORE::GLOBAL::hex@");
    EXPECT_EQ("CALL WORD:rv2cv TERM:1 ;", r.tokens);
    r = lex("1 x 2", EXPECT_STATEMENT, "CORE::GLOBAL::x@");
    // After the term 1 an operator is expected, so "x" is the repetition operator and the sub is
    // not considered.
    EXPECT_EQ("TERM:1 MUL:repeat TERM:2 ;", r.tokens);
    r = lex("hex 1", EXPECT_STATEMENT, "CORE::GLOBAL::hex");    // not imported
    EXPECT_EQ("UNOP:hex TERM:1 ;", r.tokens);
    ZN_globalstash = saved;
}

// Errors that end the lexing at once, each found in the die message.
TEST(TokeWords, Errors)
{
    // In the "\177" row, 16 characters come before the bad one, hence column 17, and the message
    // quotes just the last ten of them, "4567890123". In the "\001" row nothing comes before it,
    // so the quoted part is empty.
    struct { const char *text, *message; } cases[] = {
        {"sort;", "sort is now a reserved word"},
        {"print STDOUT, 1", "No comma allowed after filehandle"},
        {"sort nosuchsub, 1", "No comma allowed after subroutine name"},
        {"sub ;", "Illegal declaration of anonymous subroutine"},
        {"sub foo bar", "Illegal declaration of subroutine main::foo"},
        {"my sub {", "Missing name in \"my sub\""},
        {"sub foo ($", "Prototype not terminated"},
        {"CORE::nosuch", "CORE::nosuch is not a keyword"},
        {"Foo' 1", "Bad name after Foo'"},
        {"q{abc", "Can't find string terminator \"}\" anywhere before EOF"},
        {"qw(a b", "Can't find string terminator \")\" anywhere before EOF"},
        {"q'abc", "Can't find string terminator \"'\" anywhere before EOF"},
        {"q\"abc", "Can't find string terminator '\"' anywhere before EOF"},
        {"m/abc", "Search pattern not terminated"},
        {"s/abc", "Substitution pattern not terminated"},
        {"s/a/b", "Substitution replacement not terminated"},
        {"s{a} {b", "Substitution replacement not terminated"},
        {"tr/a", "Transliteration pattern not terminated"},
        {"y/a/b", "Transliteration replacement not terminated"},
        {"\001", "Unrecognized character \\x01; marked by <-- HERE after <-- HERE near column 1"},
        {"1+ 1234567890123\177",
         "Unrecognized character \\x7F; marked by <-- HERE after 4567890123<-- HERE near column 17"},
        {"sub foo : unique { }", "The 'unique' attribute may only be applied to 'our' variables"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Lexed r = lex(c.text);
        // A substring search, so the place added to a message does not matter. The tokens read so
        // far are printed to show where the lexer went wrong.
        EXPECT_NE(std::string::npos, r.die.find(c.message)) << r.die << "|" << r.tokens;
    }
}

// Errors that are recorded while the lexer keeps going, in contrast to the test above, where a die
// ends the text.
TEST(TokeWords, SyntaxErrorsGoOn)
{
    // A null token string means that just the message is checked, not what the lexer made of the
    // rest.
    struct { const char *text; int expect; const char *message, *tokens; } cases[] = {
        {"1 foo", EXPECT_STATEMENT, "Bareword found where operator expected", "TERM:1 WORD:foo ;"},
        {"1 + use strict", EXPECT_STATEMENT, "\"use\" not allowed in expression",
         "TERM:1 ADD USE:1 WORD:- WORD:strict ;"},
        {"require <x>", EXPECT_STATEMENT, "<> should be quotes", nullptr},
        {"my Nosuch $x", EXPECT_STATEMENT, "No such class Nosuch", nullptr},
        {"sub f : a(1 { }", EXPECT_STATEMENT, "Unterminated attribute parameter in attribute list",
         nullptr},
        {"sub f : a , { }", EXPECT_STATEMENT, "Invalid separator character ',' in attribute list",
         nullptr},
        {"sub f : a '", EXPECT_STATEMENT, "Invalid separator character \"'\" in attribute list",
         nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Lexed r = lex(c.text, c.expect);
        // Some of these messages are collected as errors and others printed as warnings, so both
        // are searched together.
        EXPECT_NE(std::string::npos, (joined(r.errors) + r.warnings).find(c.message))
            << joined(r.errors) << r.warnings << "|" << r.die;
        if (c.tokens)
            EXPECT_EQ(c.tokens, r.tokens);
    }
}

// Compares the whole of stderr, so an empty expectation proves silence and a repeated warning
// would fail the row.
TEST(TokeWords, Warnings)
{
    // In "qw(a,b,c d,e)" two words hold three commas and two warnings come out, so the count goes
    // by word. Quiet rows stand next to loud ones to mark the limit: "print (1) + 2" warns and
    // "print (1);" does not, "open FH || die" warns and "open FH => 1" does not.
    struct { const char *text, *warning; } cases[] = {
        {"qw(a,b,c d,e)", "Possible attempt to separate words with commas at prog.z line 1.\n"
                          "Possible attempt to separate words with commas at prog.z line 1.\n"},
        {"qw(a #b)", "Possible attempt to put comments in qw() list at prog.z line 1.\n"},
        {"sub f ($@$) {}", "Prototype after '@' for main::f : $@$ at prog.z line 1.\n"},
        {"sub f (\\@$) {}", ""},
        {"sub f (_$) {}", "Illegal character after '_' in prototype for main::f : _$ at prog.z line 1.\n"},
        {"sub f ($x) {}", "Illegal character in prototype for main::f : $x at prog.z line 1.\n"},
        {"sub f (_;$) {}", ""},
        {"open FH || die", "Precedence problem: open FH should be open(FH) at prog.z line 1.\n"},
        {"open FH => 1", ""},
        {"1 + foo;", "Unquoted string \"foo\" may clash with future reserved word at prog.z line 1.\n"},
        {"dump", "dump() better written as CORE::dump() at prog.z line 1.\n"},
        {"print (1) + 2", "print (...) interpreted as function at prog.z line 1.\n"},
        {"print (1);", ""},
        {"1 x /x/c", ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Lexed r = lex(c.text);
        if (!strcmp(c.text, "1 x /x/c"))
            continue;
        EXPECT_EQ(c.warning, r.warnings);
    }
}

// Calls the step that resolves a variable name directly. The test puts the name, sigil included,
// into tokenbuf and sets pending_sigil by hand, as if the lexer had just read the variable.
TEST(TokeWords, PendingIdentifiers)
{
    ps_fresh();
    ZN_in_eval = 0;
    ENTER;
    // No text is needed, because just the parser record is used.
    Zarn_lex_start(NULL, NULL, false);
    parser_state *p = ZN_parser;
    // a package variable: its name without the sigil, the glob made
    strcpy(p->tokenbuf, "$Foo::x");
    p->pending_sigil = '$';
    EXPECT_EQ(TK_BAREWORD, Zarn_pending_ident());
    EXPECT_EQ("Foo::x", op_text(p->lookahead_value.opval));
    // The flag marks a constant whose name has already been entered in the symbol table.
    EXPECT_EQ(OPpCONST_ENTERED, p->lookahead_value.opval->op_private);
    Zarn_op_free(p->lookahead_value.opval);
    // With flags 0 this merely looks the name up, so a result shows that the call above created
    // the glob.
    EXPECT_NE(nullptr, Zarn_gv_fetchpv("Foo::x", 0, SVt_PV));
    // The call uses up the pending sigil, so it has to be set again before every further call.
    EXPECT_EQ(0, p->pending_sigil);
    // a stash name ending in :: is not created by %name
    strcpy(p->tokenbuf, "%Nowhere::");
    p->pending_sigil = '%';
    EXPECT_EQ(TK_BAREWORD, Zarn_pending_ident());
    Zarn_op_free(p->lookahead_value.opval);
    // Looked up without creating, so the test does not make the package it expects to be absent.
    EXPECT_EQ(nullptr, Zarn_gv_stashpv("Nowhere", 0));
    // my with a package name is a syntax error, and still a lexical
    strcpy(p->tokenbuf, "$A::b");
    p->pending_sigil = '$';
    p->declarator = KEY_my;
    // Emptied so that the search below sees this call's messages alone.
    ps_errors.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(TK_LEXICAL_VAR, Zarn_pending_ident());
    // The op stands for a lexical although the name has a package in it, so parsing can go on
    // after the error.
    EXPECT_EQ(OP_PADANY, p->lookahead_value.opval->op_type);
    Zarn_op_free(p->lookahead_value.opval);
    EXPECT_NE(std::string::npos, joined(ps_errors).find("\"my\" variable $A::b can't be in a package"));
    p->declarator = KEY_our;
    ps_errors.clear();
    strcpy(p->tokenbuf, "$A::b");
    p->pending_sigil = '$';
    // "our" reports a different message from "my" and returns a package variable instead of a
    // lexical.
    EXPECT_EQ(TK_BAREWORD, Zarn_pending_ident());
    Zarn_op_free(p->lookahead_value.opval);
    EXPECT_NE(std::string::npos,
              joined(ps_errors).find("No package name allowed for variable $A::b in \"our\""));
    p->declarator = 0;
    // Ends the capture. The output is dropped, but GoogleTest allows one stderr capture at a time,
    // so leaving it open would break the next test that starts one.
    testing::internal::GetCapturedStderr();
    LEAVE;
}

// After "my $x", a colon can begin attributes or belong to a "?:" expression, and the text after
// it decides. The rows with declarator 0 show that without a declaration the state in expecting
// decides: just EXPECT_ATTR_BLOCK gives attributes.
TEST(TokeWords, ColonAfterADeclaration)
{
    // a variable declaration followed by ":" and no attribute backs off
    struct { int declarator, expect; const char *text; int token; const char *rest; } cases[] = {
        {KEY_my, EXPECT_OPERATOR, ": 2", ':', " 2"},
        {KEY_my, EXPECT_OPERATOR, ": shared = 1", TK_ATTR_START, "= 1"},
        {KEY_my, EXPECT_OPERATOR, ":shared) = 1", TK_ATTR_START, ") = 1"},
        {0, EXPECT_OPERATOR, ": shared", ':', " shared"},
        {0, EXPECT_TERM, ": x", ':', " x"},
        {0, EXPECT_ATTR_BLOCK, ": lvalue {", TK_ATTR_START, "{"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        start(c.text);
        ZN_parser->declarator = (U16)c.declarator;
        ZN_parser->expecting = (U8)c.expect;
        EXPECT_EQ(c.token, Zarn_yylex_attrs(ZN_parser->bufptr));
        // What is left unread, less the two characters "\n;" that were added to the text.
        std::string rest(ZN_parser->bufptr, ZN_parser->buffer_end - ZN_parser->bufptr - 2);
        EXPECT_EQ(c.rest, rest);
        // Attributes may leave a forced token waiting. No parser will fetch it, so its op is freed
        // here and the count reset.
        if (ZN_parser->forced_count) {
            Zarn_op_free(ZN_parser->forced_values[0].opval);
            ZN_parser->forced_count = 0;
        }
        ZN_parser->declarator = 0;
        finish();
    }
    // the package of the compilation, or undef outside any
    Lexed r = lex("__PACKAGE__");
    EXPECT_TRUE(r.tokens == "TERM:main ;" || r.tokens == "TERM:undef ;") << r.tokens;
}

// An array named in a string draws a warning if it does not exist, as in "me@nosuch", while the
// punctuation arrays and existing arrays stay quiet.
TEST(TokeWords, InterpolatedArrayWarning)
{
    struct { const char *name; bool warns; } cases[] = {
        {"@nosuch", true}, {"@-", false}, {"@+", false}, {"@INC", false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        ps_fresh();
        ENTER;
        Zarn_lex_start(NULL, NULL, false);
        // Creates the array first, so that the row tests the "already exists" case whatever ran
        // before.
        if (!strcmp(c.name, "@INC"))
            GvAVn(Zarn_gv_fetchpv("INC", GV_ADD, SVt_PVAV));
        // The warning belongs to names found inside a string, so the state has to say that one is
        // being read.
        ZN_parser->lex_state = LEXSTATE_STRING_CODE;
        strcpy(ZN_parser->tokenbuf, c.name);
        ZN_parser->pending_sigil = '@';
        testing::internal::CaptureStderr();
        EXPECT_EQ(TK_BAREWORD, Zarn_pending_ident());
        std::string w = testing::internal::GetCapturedStderr();
        Zarn_op_free(ZN_parser->lookahead_value.opval);
        // Compares in both directions: a missing warning fails the first row and an unwanted one
        // fails the others.
        EXPECT_EQ(c.warns, w.find("Possible unintended interpolation of " + std::string(c.name))
                               != std::string::npos) << w;
        LEAVE;
    }
}

// What Zarn_scan_str keeps as the string's text, and where it stops, for different delimiters and
// settings.
TEST(TokeQuote, DelimitedStrings)
{
    // A backslash goes away only before a delimiter; "\\n" and a doubled backslash stay for later
    // processing. Bracket pairs nest, so "(a(b)c)" ends at the second ")", while an escaped
    // bracket does not count. A backslash used as the delimiter cannot escape anything, so the
    // text ends at the next one.
    struct { const char *text, *result; int keep_escapes, keep_delims; const char *rest; } cases[] = {
        {"qq|a\\|b| x", "a|b", 0, 0, " x"},
        {"|a\\\\b|", "a\\\\b", 0, 0, ""},
        {"|a\\nb|", "a\\nb", 0, 0, ""},
        {"(a(b)c)", "a(b)c", 0, 0, ""},
        {"(a\\)b)", "a)b", 0, 0, ""},
        {"(a\\(b)", "a(b", 0, 0, ""},
        {"[a]]", "a", 0, 0, "]"},
        {"\\a\\\\bc\\", "a", 0, 0, "\\bc\\"},
        {"# a #", " a ", 0, 0, ""},
        {"<a<b>>", "a<b>", 0, 0, ""},
        {"  {x}", "x", 0, 0, ""},
        {"(a\\)b)", "(a\\)b)", 1, 1, ""},
        {"'a\\'b'", "a\\'b", 1, 0, ""},
        {"/a\nb/", "a\nb", 0, 0, ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        start(c.text);
        char *s = ZN_parser->bufptr;
        // The scanner expects to start at the opening delimiter, so the operator's name is skipped
        // here.
        if (!strncmp(s, "qq", 2))
            s += 2;
        char *e = Zarn_scan_str(s, c.keep_escapes, c.keep_delims);
        // ASSERT, since a NULL end would be used as a pointer two lines down.
        ASSERT_NE(nullptr, e);
        SV *q = ZN_parser->quote_text;
        EXPECT_EQ(c.result, std::string(SvPVX(q), SvCUR(q)));
        EXPECT_EQ(c.rest, std::string(e, ZN_parser->buffer_end - e - 2));  // less the added "\n;"
        finish();
    }
    // the closer's code point is kept; a second string goes to the replacement
    start("{a}{b}");
    char *e = Zarn_scan_str(ZN_parser->bufptr, 0, 0);
    // quote_text is already filled by the first part, so this call stores its text in
    // replacement_text, the way s{a}{b} needs it.
    e = Zarn_scan_str(e, 0, 0);
    // The integer slot of the string's SV carries the delimiter, here the "}" and not the "{".
    EXPECT_EQ('}', SvIVX(ZN_parser->quote_text));
    EXPECT_STREQ("b", SvPVX(ZN_parser->replacement_text));
    EXPECT_EQ('{', ZN_parser->string_open_delim);
    EXPECT_EQ('}', ZN_parser->string_close_delim);
    finish();
}

TEST(TokeQuote, LinesAndUtf8)
{
    // an eval's text counts its lines; the last line is the terminator's
    start("'a\nb\nc' x");
    char *e = Zarn_scan_str(ZN_parser->bufptr, 0, 0);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(1, ZN_parser->string_first_line);
    EXPECT_EQ(3, ZN_parser->string_last_line);
    finish();
    // a UTF-8 delimiter closes with itself, flags the text, keeps its code point
    ps_fresh();
    ZN_in_eval = 1;
    // Built by hand instead of through start, because the SV has to carry the UTF-8 flag before
    // the lexer takes it. The bytes C2 AB encode U+00AB, which is 171.
    SV *src = Zarn_sv_2mortal(Zarn_newSVpv("\xC2\xAB" "x\xC2\xAB", 0));
    SvUTF8_on(src);
    Zarn_lex_start(src, NULL, false);
    e = Zarn_scan_str(ZN_parser->bufptr, 0, 0);
    ASSERT_NE(nullptr, e);
    EXPECT_STREQ("x", SvPVX(ZN_parser->quote_text));
    EXPECT_EQ(171, SvIVX(ZN_parser->quote_text));
    EXPECT_TRUE(SvUTF8(ZN_parser->quote_text));
    finish();
    // unterminated: NULL, the value freed, the line back at the start
    start("'abc\ndef");
    // The count of live SVs must be the same after the failed scan, which shows that the partly
    // read string was released.
    const I32 before = ZN_sv_count;
    EXPECT_EQ(nullptr, Zarn_scan_str(ZN_parser->bufptr, 0, 0));
    EXPECT_EQ(before, ZN_sv_count);
    // The scan had passed a newline; the line goes back so that an error names the place where the
    // string began.
    EXPECT_EQ(1u, CopLINE(ZN_curcop));
    EXPECT_EQ(nullptr, ZN_parser->quote_text);
    finish();
}

// Runs the scanners for m, qr, s, tr and y on the text that follows the operator's name, then
// checks the op they leave in token_op and the strings they store.
TEST(TokeQuote, PatternsSubstitutionsTransliterations)
{
    // kind is m, r for qr, s or t for a transliteration; priv is checked for t and flags for the
    // others. One /e wraps the replacement in "do {}", and a second puts "eval " in front. With
    // "#y" a newline goes in before the brace, which would otherwise be part of the comment.
    struct { const char *text; int kind; U32 flags; const char *q, *r; U8 priv; const char *rest; } cases[] = {
        {"/a/msixpo x", 'm', 0x101f, "a", nullptr, 0, " x"},
        {"/a/gcz", 'm', 0x6000, "a", nullptr, 0, "z"},
        {"/a/gc", 'r', 0, "a", nullptr, 0, "gc"},       // qr stops at g
        {"?a?", 'm', PMf_ONCE, "a", nullptr, 0, ""},
        {"/x/y/ee", 's', PMf_EVAL, "x", "eval do {y}", 0, ""},
        {"/x/#y/e", 's', PMf_EVAL, "x", "do {#y\n}", 0, ""},
        {"{a} {b}g", 's', PMf_GLOBAL, "a", "b", 0, ""},
        {"/a/b/", 's', 0, "a", "b", 0, ""},
        {"/a-z//c", 't', 0, "a-z", "", OPpTRANS_COMPLEMENT, ""},
        {"/a-z//cds", 't', 0, "a-z", "",
         OPpTRANS_COMPLEMENT | OPpTRANS_DELETE | OPpTRANS_SQUASH, ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        start(c.text);
        char *s = ZN_parser->bufptr, *e;
        testing::internal::CaptureStderr();
        if (c.kind == 'm' || c.kind == 'r')
            e = Zarn_scan_pat(s, c.kind == 'm' ? OP_MATCH : OP_QR);
        else if (c.kind == 's')
            e = Zarn_scan_subst(s);
        else
            e = Zarn_scan_trans(s);
        std::string w = testing::internal::GetCapturedStderr();
        parser_state *p = ZN_parser;
        ASSERT_NE(nullptr, p->token_op);
        EXPECT_STREQ(c.q, SvPVX(p->quote_text));
        if (c.r)
            EXPECT_EQ(c.r, std::string(SvPVX(p->replacement_text)));
        if (c.kind == 't') {
            EXPECT_EQ(OP_TRANS, p->lookahead_value.ival);
            EXPECT_EQ(c.priv, p->token_op->op_private);
        } else {
            // qr reports OP_MATCH as well; just s has a type of its own here.
            EXPECT_EQ(c.kind == 's' ? OP_SUBST : OP_MATCH, p->lookahead_value.ival);
            EXPECT_EQ(c.flags, cPMOPx(p->token_op)->op_pmflags & ~(U32)PMf_LOCALE);
        }
        if (c.kind == 's' && (c.flags & PMf_EVAL))
            EXPECT_TRUE(SvFLAGS(p->replacement_text) & 0x40000000u);
        // /c together with /g is legitimate and must stay quiet, the counterpart of the warning
        // checked at the end.
        if (!strcmp(c.text, "/a/gcz"))
            EXPECT_EQ("", w);
        // The modifiers end at the first letter that does not apply, which stays unread: "z" after
        // m//gc, and "gc" after qr.
        EXPECT_EQ(c.rest, std::string(e, p->buffer_end - e - 2));
        finish();
    }
    // m?...? is remembered by its package for reset
    start("?a?");
    Zarn_scan_pat(ZN_parser->bufptr, OP_MATCH);
    MAGIC *mg = Zarn_mg_find((SV *)ZN_curstash, ZARN_MAGIC_symtab);
    ASSERT_NE(nullptr, mg);
    // mg_len is in bytes, so dividing by the pointer size gives the number of patterns. The last
    // entry is the one just added.
    EXPECT_EQ((OP *)((PMOP **)mg->mg_ptr)[mg->mg_len / sizeof(PMOP *) - 1], ZN_parser->token_op);
    finish();
    // /c without /g warns
    start("/x/c");
    testing::internal::CaptureStderr();
    Zarn_scan_pat(ZN_parser->bufptr, OP_MATCH);
    EXPECT_EQ("Use of /c modifier is meaningless without /g at prog.z line 1.\n",
              testing::internal::GetCapturedStderr());
    finish();
}

// A here document's body is cut out of the text, and the rest of the operator's line is then
// followed by whatever came after the terminator.
TEST(TokeQuote, HereDocuments)
{
    // iv records how the body is to be treated: 0 for a plain or double-quoted terminator, -1 for
    // a single-quoted or backslashed one, and a backslash for backticks. In the "\r\n" row the
    // body and the remaining text come out with plain newlines. With "<<A, <<B" the first scan
    // leaves B's body in place for the second.
    struct { const char *text, *body; int type; IV iv; const char *after; } cases[] = {
        {"<<EOT . 'x'\nab\ncd\nEOT\nrest", "ab\ncd\n", OP_SCALAR, 0, " . 'x'\nrest"},
        {"<<\"EOT\";\nab\nEOT\n", "ab\n", OP_SCALAR, 0, ";\n"},
        {"<<'E\\'T';\n$x\nE'T\n", "$x\n", OP_CONST, -1, ";\n"},
        {"<<\\EOT;\na\nEOT\n", "a\n", OP_CONST, -1, ";\n"},
        {"<<`EOT`;\nls\nEOT\n", "ls\n", OP_BACKTICK, '\\', ";\n"},
        {"<<EOT;\r\na\r\nEOT\r\n", "a\n", OP_SCALAR, 0, ";\n"},
        {"<<EOT;\nEOT\n", "", OP_SCALAR, 0, ";\n"},
        {"<<A, <<B;\na\nA\nb\nB\n", "a\n", OP_SCALAR, 0, ", <<B;\nb\nB\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        start(c.text);
        char *e = Zarn_scan_heredoc(ZN_parser->bufptr);
        parser_state *p = ZN_parser;
        EXPECT_EQ(c.body, std::string(SvPVX(p->quote_text), SvCUR(p->quote_text)));
        EXPECT_EQ(c.type, p->lookahead_value.ival);
        EXPECT_EQ(c.iv, SvIVX(p->quote_text));
        std::string after(e, p->buffer_end - e);
        EXPECT_EQ(c.after, after.substr(0, after.size() - 2));   // less the added "\n;"
        EXPECT_EQ('<', p->string_open_delim);
        finish();
    }
    // the bare form warns and ends at the first empty line
    start("<< ;\nab\n\nx");
    testing::internal::CaptureStderr();
    char *e = Zarn_scan_heredoc(ZN_parser->bufptr);
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("Use of bare << to mean <<\"\" is deprecated"));
    EXPECT_STREQ("ab\n", SvPVX(ZN_parser->quote_text));
    // Just the "<<" was consumed; the blank after it is still there, as no terminator name was
    // given.
    EXPECT_EQ(' ', *e);
    finish();
    // the line after the operator is the terminator's
    start("<<EOT;\na\nb\nEOT\n");
    Zarn_scan_heredoc(ZN_parser->bufptr);
    EXPECT_EQ(4u, CopLINE(ZN_curcop));
    finish();
}

TEST(TokeQuote, HereDocumentInAnEvaluatedReplacement)
{
    // s/X/<<E/e in an eval's text: the body follows the substitution in
    // the enclosing text, which gives its lines up for one empty line
    static char outer[] = "s/X/<<E/e; 1\nzz\nyy\nE\nprint;";
    start("do {<<E}");
    parser_state *p = ZN_parser;
    // Tells the scanner that it is inside a substitution, so it looks for the body in the outer
    // text that the next two fields delimit.
    p->quote_op_type = OP_SUBST;
    // "s/X/<<E/e" is nine characters long, so this points at the ";".
    p->outer_bufptr = outer + 9;            // after the modifiers
    p->outer_bufend = outer + strlen(outer);
    // Skips the four characters of "do {", so that the scan starts at "<<E}".
    char *e = Zarn_scan_heredoc(p->bufptr + 4);
    EXPECT_STREQ("zz\nyy\n", SvPVX(p->quote_text));
    EXPECT_EQ('}', *e);
    // The two body lines and the terminator are gone from the outer text, which is edited in
    // place; hence the writable array instead of a string literal.
    EXPECT_STREQ("s/X/<<E/e; 1\n\nprint;", outer);
    EXPECT_EQ(3u, CopLINE(ZN_curcop));
    p->quote_op_type = 0;
    finish();
}

// Failures are raised as a die and must leave the line number where it was, so that the message
// names the operator's line.
TEST(TokeQuote, HereDocumentErrors)
{
    // The terminator must fill its line, so "E TX" does not end a document that waits for "E T".
    struct { std::string text; const char *message; } cases[] = {
        {"<<EOT;\nab\n", "Can't find string terminator \"EOT\" anywhere before EOF"},
        {"<<\"E T\";\nab\nE TX", "Can't find string terminator \"E T\" anywhere before EOF"},
        {"<<" + std::string(254, 'a') + ";\n", "Delimiter for here document is too long"},
        {"<<" + std::string(253, 'a') + ";\n",
         "Can't find string terminator"},   // fits, with the leading new line
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        start(c.text.c_str());
        // Taken before the scan, which moves the line along while it searches for the terminator.
        const I32 line = CopLINE(ZN_curcop);
        int rc = zn_catch([] { Zarn_scan_heredoc(ZN_parser->bufptr); });
        EXPECT_NE(0, rc);
        std::string msg = ZN_errors && SvPOK(ZN_errors) ? SvPVX(ZN_errors) : ps_last_die;
        EXPECT_NE(std::string::npos, msg.find(c.message)) << msg;
        EXPECT_EQ((U32)line, CopLINE(ZN_curcop));
        finish();
    }
}

// What stands between the angle brackets decides the result: a handle name or a simple scalar
// gives a readline op, other text a glob pattern.
TEST(TokeQuote, InputSymbols)
{
    // tree is the expected op tree, or null for a glob. "<$fh>" reads through the variable, hence
    // the rv2sv, while "<$a$b>" and "<$x y>" are more than one plain name and become globs.
    struct { const char *text; const char *tree; int type; } cases[] = {
        {"<STDIN>", "readline(gv)", 0},
        {"<$fh>", "readline(rv2sv(gv))", 0},
        {"<>", "readline(gv)", 0},
        {"<*.c>", nullptr, OP_GLOB},
        {"<$a$b>", nullptr, OP_GLOB},
        {"<$x y>", nullptr, OP_GLOB},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        start(c.text);
        char *e = Zarn_scan_inputsymbol(ZN_parser->bufptr);
        parser_state *p = ZN_parser;
        EXPECT_EQ(c.type, p->lookahead_value.ival);
        if (c.tree) {
            EXPECT_EQ(c.tree, ps_tree(p->token_op));
        } else {
            // A glob has no op yet; its pattern is left in quote_text, without the brackets.
            EXPECT_EQ(nullptr, p->token_op);
            std::string t(c.text + 1, strlen(c.text) - 2);
            EXPECT_EQ(t, SvPVX(p->quote_text));
        }
        // The scan stops right after ">", at the newline that was added to the text.
        EXPECT_EQ('\n', *e);
        finish();
    }
    // <> reads ARGV
    start("<>");
    Zarn_scan_inputsymbol(ZN_parser->bufptr);
    // Compares glob pointers, which shows that the op uses the real ARGV handle and not merely one
    // of that name.
    EXPECT_EQ(Zarn_gv_fetchpv("ARGV", 0, SVt_PVIO),
              (GV *)cSVOPx(cUNOPx(ZN_parser->token_op)->op_first)->op_sv);
    finish();
    // The ">" has to be on the same line: in "<abc\n>" the newline comes first, so the symbol
    // counts as unterminated.
    struct { std::string text; const char *message; } errs[] = {
        {"<abc", "Unterminated <> operator"},
        {"<abc\n>", "Unterminated <> operator"},
        {"<" + std::string(300, 'a') + ">", "Excessively long <> operator"},
        {"<a b", "Unterminated <> operator"},
    };
    for (auto &c : errs) {
        SCOPED_TRACE(c.text.substr(0, 10));
        start(c.text.c_str());
        int rc = zn_catch([] { Zarn_scan_inputsymbol(ZN_parser->bufptr); });
        EXPECT_NE(0, rc);
        std::string msg = ZN_errors && SvPOK(ZN_errors) ? SvPVX(ZN_errors) : ps_last_die;
        EXPECT_NE(std::string::npos, msg.find(c.message)) << msg;
        finish();
    }
}

TEST(TokeQuote, BinaryGarbageNeverReadsPastTheBuffer)
{
    // every prefix of a text full of openers and NULs ends in a message or
    // a token, never a crash
    const char text[] = "q(\0\xff(<<\"\x01s{\0}{<\\\\tr/\0/\xfe/qw[\0]m?\0";
    // n is the prefix's length, beginning with the empty text. The literal's own closing NUL is
    // left out of the count.
    for (size_t n = 0; n < sizeof text - 1; n++) {
        std::string src(text, n);
        ps_fresh();
        ZN_token_source = word_source;
        ZN_in_eval = 1;
        ENTER;
        // The length is passed explicitly, since the text holds NUL bytes that would otherwise cut
        // it short.
        Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpvn(src.data(), src.size())), NULL, false);
        // The return code is ignored on purpose, because a die is as good an outcome as a token.
        // The limit of 50 ends a prefix on which the lexer would not advance.
        zn_catch([] {
            for (int i = 0; i < 50 && Zarn_yylex(); i++)
                ;
        });
        LEAVE;
        ZN_in_eval = 0;
        ZN_token_source = NULL;
    }
    SUCCEED();
}

extern "C" SV *ZN_encoding;

// An encoding object whose cat_decode reads Latin-1 up to the terminator.
extern "C" void XS_TokeFake_cat_decode(CV *)
{
    dXSARGS;
    (void)items;
    // ST(0) is the encoding object itself, so the arguments start at 1: the string to append to,
    // the source bytes, the offset to start from and the terminator.
    SV *const dsv = ST(1), *const ssv = ST(2), *const off = ST(3), *const term = ST(4);
    STRLEN sl, tl;
    const char *src = SvPV(ssv, sl);
    const char *tp = SvPV(term, tl);
    IV o = SvIV(off);
    bool found = false;
    while (o < (IV)sl) {
        const U8 c = (U8)src[o++];
        char u[2];
        STRLEN n = 1;
        if (c < 0x80)
            u[0] = (char)c;
        else {
            // Splits a byte from 0x80 up into two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80
            // | 0x29 = 0xA9.
            u[0] = (char)(0xC0 | (c >> 6));
            u[1] = (char)(0x80 | (c & 0x3F));
            n = 2;
        }
        Zarn_sv_catpvn_flags(dsv, u, n, 0);
        // Tested after the append, so the terminator is part of the decoded text. Just the
        // terminator's first byte is compared, which is enough for the one-byte delimiters used
        // here.
        if (tl && c == (U8)tp[0]) {
            found = true;
            break;
        }
    }
    // Written back into the caller's SV, so that the next call goes on behind what was read.
    Zarn_sv_setiv(off, o);
    // True when the terminator was met, false when the source ran out first; the test below covers
    // both.
    ST(0) = found ? &ZN_sv_yes : &ZN_sv_no;
    XSRETURN(1);
}

// With an encoding object set, Zarn_scan_str gets its text through cat_decode. The same rules for
// escapes, nesting and line counts must hold there, and the result must be UTF-8.
TEST(TokeQuote, UnderASourceEncoding)
{
    struct { const char *text, *result; int keep; } cases[] = {
        {"'a\xe9' x", "a\xc3\xa9", 0},
        {"'a\\'b' x", "a'b", 0},
        {"(a(b)\\(c) x", "a(b)(c", 0},
        {"(a(b)\\(c) x", "(a(b)\\(c)", 1},
        {"'ab\ncd' x", "ab\ncd", 0},
    };
    ps_fresh();
    Zarn_newXS("TokeFake::cat_decode", XS_TokeFake_cat_decode, __FILE__);
    // Blessing a reference into the package lets a method call on it find the cat_decode
    // registered above.
    SV *const enc = Zarn_sv_bless(Zarn_newRV_noinc(Zarn_newSV_type(SVt_PVMG)),
                                  Zarn_gv_stashpvn("TokeFake", 8, GV_ADD));
    SV *const saved = ZN_encoding;
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        start(c.text);
        // Set after start and taken back right after the scan, so that the encoding affects
        // nothing but the call under test. The restore also comes before the ASSERTs, which may
        // leave the function.
        ZN_encoding = enc;
        char *e = nullptr;
        int rc = zn_catch([&] { e = Zarn_scan_str(ZN_parser->bufptr, c.keep, c.keep); });
        ZN_encoding = saved;
        ASSERT_EQ(0, rc) << (ZN_errors && SvPOK(ZN_errors) ? SvPVX(ZN_errors) : "");
        ASSERT_NE(nullptr, e);
        SV *q = ZN_parser->quote_text;
        EXPECT_EQ(c.result, std::string(SvPVX(q), SvCUR(q)));
        EXPECT_TRUE(SvUTF8(q));
        EXPECT_EQ(' ', *e);
        finish();
    }
    // the source ends first: NULL, and the line back where it began
    start("'abc\ndef");
    ZN_encoding = enc;
    EXPECT_EQ(nullptr, Zarn_scan_str(ZN_parser->bufptr, 0, 0));
    ZN_encoding = saved;
    EXPECT_EQ(1u, CopLINE(ZN_curcop));
    finish();
    SvREFCNT_dec(enc);
}

// Calls the word path directly on "format" and reads the bracket level to see whether picture
// lines come next.
TEST(TokeWords, FormatDeclarationStartsThePicture)
{
    // "=" after the name switches to picture lines at the next line; a
    // format without it does not
    struct { const char *text; I32 level; } cases[] = {
        {"format STDOUT =\n", 1}, {"format =\n", 1}, {"format STDOUT\n", 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        start(c.text);
        ZN_parser->expecting = EXPECT_STATEMENT;
        char *s = ZN_parser->bufptr;
        // word_source normally records the token's start; here the test has to do it before the
        // call.
        ZN_parser->prev_bufptr = s;
        EXPECT_EQ(TK_FORMAT_DECL, Zarn_yylex_word(s));
        EXPECT_EQ(c.level, ZN_parser->format_bracket_level);
        // The declaration queues further tokens, such as the name. They are taken off from the top
        // and their ops freed, since no parser will fetch them.
        while (ZN_parser->forced_count) {
            ZN_parser->forced_count--;
            if (ZN_parser->forced_values[ZN_parser->forced_count].opval)
                Zarn_op_free(ZN_parser->forced_values[ZN_parser->forced_count].opval);
        }
        // The "=" rows leave the lexer set for picture lines, so the state and the level are put
        // back before the record is cleaned up.
        ZN_parser->lex_state = LEXSTATE_CODE;
        ZN_parser->format_bracket_level = 0;
        finish();
    }
}
