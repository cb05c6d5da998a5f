// The code state: source text in, token codes, values and expectations
// out, with the warnings the operators give.
#include "parser_support.h"
#include "toke_int.h"
#include <gtest/gtest.h>
#include <string.h>

namespace {

// One run's result, flattened to strings so that a table row can hold it and one comparison checks
// codes, values and order together.
struct Lexed {
    std::string tokens;     // "code:value" or "code", space-separated
    std::string warnings;
    // A copy of ps_errors alone. What went to ZN_errors is not here; errors_text() reads both from
    // the globals.
    std::vector<std::string> errors;
};

// Token names for the table: single characters as themselves.
std::string name(int t)
{
    switch (t) {
    case TK_TERM: return "TERM";
    case TK_ASSIGN: return "ASSIGN";
    case TK_ADDITIVE: return "ADD";
    case TK_MULTIPLICATIVE: return "MUL";
    case TK_POWER: return "POW";
    case TK_EQUALITY: return "EQ";
    case TK_RELATIONAL: return "REL";
    case TK_SHIFT: return "SHIFT";
    case TK_BIT_OR: return "BITOR";
    case TK_BIT_AND: return "BITAND";
    case TK_LOGICAL_OR: return "OROR";
    case TK_LOGICAL_AND: return "ANDAND";
    case TK_DEFINED_OR: return "DOR";
    case TK_MATCH_BIND: return "MATCH";
    case TK_RANGE_OP: return "RANGE";
    case TK_ELLIPSIS_STMT: return "YADA";
    case TK_REF_GEN: return "REF";
    case TK_PRE_INCREMENT: return "PREINC";
    case TK_POST_INCREMENT: return "POSTINC";
    case TK_PRE_DECREMENT: return "PREDEC";
    case TK_POST_DECREMENT: return "POSTDEC";
    // DeepSquareBracketsThenACurly searches for this exact text, so renaming it here means
    // renaming it there.
    case TK_RESERVED_START: return "?unlexed";
    case TK_ANON_HASH_OPEN: return "HASH";
    case TK_BAREWORD: return "WORD";
    case TK_METHOD_NAME: return "METHOD";
    case TK_ARROW: return "ARROW";
    case TK_NAMED_UNARY: return "UNOP";
    case TK_LAST_INDEX: return "LASTIDX";
    case TK_LEXICAL_VAR: return "MY";
    }
    // The lexer returns punctuation as its own character code, so ';' or '{' needs no case above.
    if (t > 0 && t < 256)
        return std::string(1, (char)t);
    // A code without a case shows as its decimal number. TK_PATTERN_OP is one of these, so a new
    // token in a failing row appears as digits until it gets a name.
    return std::to_string(t);
}

// A pattern's op, which the lexer goes on filling while it reads the
// pattern: freed once the unit is done.
std::vector<OP *> pattern_ops;

// Valued tokens show their value: the constant of a term, the op type
// (as its name) of an operator.
std::string value(int t)
{
    // A reference, not a copy: the next Zarn_yylex() call writes to the same slot, so the value
    // has to be turned into text before then.
    const YYSTYPE &v = ZN_parser->lookahead_value;
    switch (t) {
    case TK_PATTERN_OP:
        // Unlike the constants below, this op is kept alive here. lex() frees the collected ops
        // after the unit's scope has closed.
        pattern_ops.push_back(v.opval);
        return "";
    case TK_TERM: {
        SV *sv = cSVOPx(v.opval)->op_sv;
        std::string s;
        // Magic on a string is what sets a version string apart from a quoted one. The three bytes
        // 1, 2, 3 become "v1.2.3", and the single byte 65 becomes "v65". The U8 cast keeps bytes
        // above 127 from printing as negative numbers.
        if (SvPOK(sv) && SvRMAGICAL(sv)) {
            // a version string: its characters as numbers
            for (STRLEN i = 0; i < SvCUR(sv); i++)
                s += (i ? "." : "v") + std::to_string((U8)SvPVX(sv)[i]);
        } else if (SvPOK(sv))
            s = "'" + std::string(SvPVX(sv), SvCUR(sv)) + "'";
        else
            s = SvNOK(sv) ? std::to_string(SvNVX(sv)) : std::to_string((long)SvIVX(sv));
        // The constant belongs to the op, so its text must already be copied into s when the op is
        // freed.
        Zarn_op_free(v.opval);
        return s;
    }
    case TK_NAMED_UNARY:
        return ZN_op_name[v.ival];
    case TK_METHOD_NAME:
    case TK_BAREWORD: {
        // The std::string takes its own copy of the word, because the pointer from SvPV_nolen
        // would not outlive the op freed next.
        std::string s = SvPV_nolen(cSVOPx(v.opval)->op_sv);
        Zarn_op_free(v.opval);
        return s;
    }
    case TK_ASSIGN:
        // The value is the op combined with the assignment: "+=" shows as ASSIGN:add. A plain "="
        // carries 0 and names no op, so it shows as ASSIGN:0.
        return v.ival ? ZN_op_name[v.ival] : "0";
    case '&':
        // This is the sigil, as in "&f"; the binary operator arrives as TK_BIT_AND and is shown by
        // op name. The integer is printed as it stands.
        return std::to_string(v.ival);
    case TK_RANGE_OP:
        // The integer tells the two operators apart: ".." gives 0 and "..." gives 128.
        return std::to_string(v.ival);
    case TK_ADDITIVE: case TK_MULTIPLICATIVE: case TK_POWER: case TK_EQUALITY:
    case TK_RELATIONAL: case TK_SHIFT: case TK_BIT_OR: case TK_BIT_AND:
    case TK_MATCH_BIND:
        return ZN_op_name[v.ival];
    }
    return "";
}

// Lexes text as one eval unit until the lexer returns 0, dies, or reaches the token limit. A die
// is caught, so the caller still gets the tokens read before it. The result is returned by value,
// but ps_errors and ZN_errors stay set for errors_text() until the next unit is set up.
Lexed lex(const char *text, int expect = EXPECT_STATEMENT)
{
    // Being static, this can be used in the lambda below without a capture. It also keeps the
    // previous call's contents, which is why it is reset on the next line.
    static Lexed r;
    r = Lexed();
    ps_fresh();
    ZN_token_source = NULL;
    ZN_in_eval = 1;     // a string unit is an eval's text
    ENTER;
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv(text, 0)), NULL, false);
    // This has to follow Zarn_lex_start, which sets up the parser state being changed. The
    // expectation decides how the first character is read: "{" opens a block at a statement, a
    // hash for a term and a subscript where an operator may come.
    ZN_parser->expecting = (U8)expect;
    // GoogleTest allows one stderr capture at a time, so each capture must be ended before another
    // call to lex() starts its own.
    testing::internal::CaptureStderr();
    zn_catch([] {
        // The limit turns a lexer that fails to reach the end into a failed comparison instead of
        // a hang. It must stay above the longest input, which here is 301 brackets plus the tokens
        // added at the end.
        for (int n = 0; n < 1000; n++) {
            // lookahead_value may hold an integer for a valueless token
            ZN_parser->lookahead_value.opval = NULL;
            const int t = Zarn_yylex();
            if (!t)
                break;
            // value() also frees the op of a term or word, so it must run exactly once per token
            // and before the next Zarn_yylex().
            std::string v = value(t);
            if (!r.tokens.empty())
                r.tokens += " ";
            // The colon appears only when there is a value. A variable takes two calls: for "$x
            // [1]" the first gives "$" with "<$:@x>" added, and the second gives WORD:x.
            r.tokens += name(t) + (v.empty() ? "" : ":" + v);
            // a variable's name waits for the next call to look it up
            if (ZN_parser->pending_sigil)
                r.tokens += std::string("<") + (char)ZN_parser->pending_sigil + ":"
                    + ZN_parser->tokenbuf + ">";
        }
    });
    // zn_catch has returned here even if the lexer died, so the capture is closed on that path
    // too.
    r.warnings = testing::internal::GetCapturedStderr();
    r.errors = ps_errors;
    LEAVE;
    // Clearing the list after this loop matters: an op left in it would be freed again by the next
    // call.
    for (OP *o : pattern_ops)
        Zarn_op_free(o);
    pattern_ops.clear();
    // This is a global, so it is put back for tests that do not set it themselves.
    ZN_in_eval = 0;
    return r;
}

// What the error queue and $@ hold, as text.
std::string errors_text()
{
    // This reads the globals as the last unit left them, so call it after lex() and before another
    // unit is started.
    std::string s;
    for (auto &e : ps_errors)
        s += e;
    // ZN_errors may be NULL or hold no string; either way it adds nothing.
    if (ZN_errors && SvPOK(ZN_errors))
        s += SvPVX(ZN_errors);
    return s;
}

} // namespace

TEST(TokeCode, OperatorsAndNumbers)
{
    // No source here ends in a semicolon: the final ";" in each expectation is added by the lexer
    // at the end of the text. Floating values print with six decimals, so ".5" is 0.500000, while
    // 0x1f, 017 and 0b11 are integers and print as 31, 15 and 3.
    struct { const char *text, *tokens; } cases[] = {
        {"1 + 2 * 3", "TERM:1 ADD:add TERM:2 MUL:multiply TERM:3 ;"},
        {"1+=2", "TERM:1 ASSIGN:add TERM:2 ;"},
        {"1 ** 2 **= 3", "TERM:1 POW:pow TERM:2 ASSIGN:pow TERM:3 ;"},
        {"1 <= 2 >= 3 <=> 4 < 5 > 6", "TERM:1 REL:le TERM:2 REL:ge TERM:3 EQ:ncmp TERM:4 "
                                       "REL:lt TERM:5 REL:gt TERM:6 ;"},
        {"1 << 2 >>= 3", "TERM:1 SHIFT:left_shift TERM:2 ASSIGN:right_shift TERM:3 ;"},
        {"1 == 2 != 3 =~ 4 !~ 5", "TERM:1 EQ:eq TERM:2 EQ:ne TERM:3 MATCH:match TERM:4 "
                                  "MATCH:not TERM:5 ;"},
        {"1 && 2 || 3 // 4", "TERM:1 ANDAND TERM:2 OROR TERM:3 DOR TERM:4 ;"},
        {"1 &&= 2 ||= 3 //= 4", "TERM:1 ASSIGN:andassign TERM:2 ASSIGN:orassign TERM:3 "
                                "ASSIGN:dorassign TERM:4 ;"},
        {"1 & 2 | 3 ^ 4 % 5 / 6", "TERM:1 BITAND:bit_and TERM:2 BITOR:bit_or TERM:3 "
                                  "BITOR:bit_xor TERM:4 MUL:modulo TERM:5 MUL:divide TERM:6 ;"},
        {"1 . 2 .= 3", "TERM:1 ADD:concat TERM:2 ASSIGN:concat TERM:3 ;"},
        {"1..5", "TERM:1 RANGE:0 TERM:5 ;"},
        {"1...5", "TERM:1 RANGE:128 TERM:5 ;"},
        {"...", "YADA ;"},
        {"1 x3", "TERM:1 MUL:repeat TERM:3 ;"},
        {"1 x= 3", "TERM:1 ASSIGN:repeat TERM:3 ;"},
        {"1 ~~ 2", "TERM:1 EQ:smartmatch TERM:2 ;"},
        {"~~1", "~ ~ TERM:1 ;"},
        {"!1, \\2 => .5", "! TERM:1 , REF TERM:2 , TERM:0.500000 ;"},
        {"1 ++ --", "TERM:1 POSTINC POSTDEC ;"},
        {"++ -- 1", "PREINC PREDEC TERM:1 ;"},
        {"- 1 + -2", "- TERM:1 ADD:add - TERM:2 ;"},
        {"(1) ? 2 : 3", "( TERM:1 ) ? TERM:2 : TERM:3 ;"},
        {"1 # comment\n+ 2", "TERM:1 ADD:add TERM:2 ;"},
        {"1.5e3 0x1f 017 0b11", "TERM:1500.000000 TERM:31 TERM:15 TERM:3 ;"},
    };
    for (auto &c : cases) {
        // Names the source text in a failure message. The checks are EXPECT, not ASSERT, so the
        // remaining rows still run.
        SCOPED_TRACE(c.text);
        Lexed r = lex(c.text);
        EXPECT_EQ(c.tokens, r.tokens);
    }
}

TEST(TokeCode, EndsOfTheSource)
{
    // An unclosed POD block swallows the rest of the text, and then not even the closing ";" is
    // produced, hence the empty expectation. Control-D and control-Z end the source early but
    // still give the ";".
    struct { const char *text, *tokens; } cases[] = {
        {"1\n+\n2", "TERM:1 ADD:add TERM:2 ;"},
        {"1 # 2\n+ 3 #", "TERM:1 ADD:add TERM:3 ;"},
        {"1\004+ 2", "TERM:1 ;"},          // control-D ends it
        {"1\032+ 2", "TERM:1 ;"},          // so does control-Z
        {"1\t\r\f\v+2", "TERM:1 ADD:add TERM:2 ;"},
        // POD is skipped from its "=" line through the "=cut" line
        {"=head1 x\n3\n=cut\n4", "TERM:4 ;"},
        {"=pod\n3\n=cutting\n4", "TERM:4 ;"},   // in an eval's text =cut always ends it
        {"=pod\n3", ""},
        {"1\n=x", "TERM:1 ASSIGN:0 WORD:x ;"},   // not where a statement starts
        {"1 ==2", "TERM:1 EQ:eq TERM:2 ;"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tokens, lex(c.text).tokens);
    }
}

// The end of the text is reached while a bracket counts as open. The lexer has to report it and
// then still return 0.
TEST(TokeCode, OpenBracketAtTheEnd)
{
    ps_fresh();
    ZN_token_source = NULL;
    ZN_in_eval = 1;
    ENTER;
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("1", 0)), NULL, false);
    // The text has no bracket, so the count is raised by hand. It must be set after Zarn_lex_start
    // and before the first token.
    ZN_parser->bracket_depth = 1;
    testing::internal::CaptureStderr();
    // Any non-zero start lets the loop begin. If the lexer died or kept returning tokens, last
    // would not be 0 and the check below would fail.
    int last = -1;
    zn_catch([&] {
        for (int n = 0; n < 5 && last; n++) {
            last = Zarn_yylex();
            if (last == TK_TERM)
                Zarn_op_free(ZN_parser->lookahead_value.opval);
        }
    });
    std::string err = testing::internal::GetCapturedStderr();
    // The message may be printed or queued, so both places are searched.
    std::string all = err + errors_text();
    EXPECT_EQ(0, last);
    EXPECT_NE(std::string::npos, all.find("Missing right curly or square bracket")) << all;
    LEAVE;
    ZN_in_eval = 0;
}

TEST(TokeCode, NumberWhereAnOperatorIsExpected)
{
    Lexed r = lex("1 2");
    EXPECT_EQ("TERM:1 TERM:2 ;", r.tokens);
    // Checks that the text is present, not how often. In the hint below, "before" is followed by
    // two blanks: one from the message, and one from the source, since the text since the previous
    // token is " 2".
    EXPECT_EQ(1, (int)(r.warnings.find("Number found where operator expected") != std::string::npos))
        << r.warnings;
    // the hint shows the text since the previous token
    EXPECT_NE(std::string::npos, r.warnings.find("(Missing operator before  2?)")) << r.warnings;
}

TEST(TokeCode, OperatorWarnings)
{
    // The blank after the sign matters: "=+ 2" looks like a reversed "+=", while "=+2" assigns a
    // signed number and gives no such warning.
    struct { const char *text, *warning; } cases[] = {
        {"1 =+ 2", "Reversed += operator at prog.z line 1.\n"},
        {"1 =- 2", "Reversed -= operator at prog.z line 1.\n"},
        {"1 =+2", ""},
        {"1 != ~2", ""},
        {"1 !=~ /x/", "!=~ should be !~ at prog.z line 1.\n"},
        {"1 !=~ tr", "!=~ should be !~ at prog.z line 1.\n"},
        {"1 !=~ try", ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string w = lex(c.text).warnings;
        // A row with a warning compares the whole output, so an extra message fails it as well.
        if (*c.warning)
            EXPECT_EQ(c.warning, w);
        else
            EXPECT_EQ(std::string::npos, w.find(" operator")) << w;
    }
}

TEST(TokeCode, ExpectationAfterTokens)
{
    // the term pattern lowers the statement line; operators expect a term
    ps_fresh();
    ZN_token_source = NULL;
    ZN_in_eval = 1;     // a string unit is an eval's text
    ENTER;
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("\n\n7 +", 0)), NULL, false);
    // The largest 32-bit value, so any real line is lower. Lexing the 7 must bring it down to 3.
    ZN_parser->statement_line = 0xFFFFFFFFu;
    EXPECT_EQ(TK_TERM, Zarn_yylex());
    // Freed before the next call, which reuses lookahead_value.
    Zarn_op_free(ZN_parser->lookahead_value.opval);
    // After a term an operator is expected, which is why the "+" that follows is read as addition
    // and not as a sign.
    EXPECT_EQ(EXPECT_OPERATOR, ZN_parser->expecting);
    EXPECT_EQ(3u, ZN_parser->statement_line);
    EXPECT_EQ(TK_ADDITIVE, Zarn_yylex());
    EXPECT_EQ(EXPECT_TERM, ZN_parser->expecting);
    LEAVE;
    ZN_in_eval = 0;
}

TEST(TokeCode, Brackets)
{
    // The lexer adds a ";" before every "}", including those of hashes and subscripts. An
    // unmatched bracket is still returned as a token after its error is reported, so the last two
    // rows have both tokens and a message.
    struct { const char *text; int expect; const char *tokens; const char *error; } cases[] = {
        {"{ 1 }", EXPECT_STATEMENT, "{ TERM:1 ; } ;", ""},
        {"{ 1 } + 2", EXPECT_TERM, "HASH TERM:1 ; } ADD:add TERM:2 ;", ""},
        {"(1) { 2 }", EXPECT_STATEMENT, "( TERM:1 ) { TERM:2 ; } ;", ""},
        {"[1] [2]", EXPECT_TERM, "[ TERM:1 ] [ TERM:2 ] ;", ""},
        {"{foo}", EXPECT_OPERATOR, "{ WORD:foo ; } ;", ""},
        {"{ - foo }", EXPECT_OPERATOR, "{ - WORD:foo ; } ;", ""},
        {"}", EXPECT_STATEMENT, "; } ;", "Unmatched right curly bracket"},
        {"]", EXPECT_OPERATOR, "] ;", "Unmatched right square bracket"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Lexed r = lex(c.text, c.expect);
        EXPECT_EQ(c.tokens, r.tokens);
        // errors_text() must run before the next row's lex(). For a row without an error, this
        // joined text has to be empty.
        std::string errs = r.warnings + errors_text();
        if (*c.error)
            EXPECT_NE(std::string::npos, errs.find(c.error)) << errs;
        else
            EXPECT_EQ("", errs);
    }
}

TEST(TokeCode, BlockOrHash)
{
    // The guess rests on the first thing after the brace and what follows it. A quoted string or
    // capitalised word before a comma means a hash; a lower-case word such as foo or lc there
    // means a block, but before "=>" a hash. With the closing delimiter missing, the guess falls
    // back to a block.
    struct { const char *text; int first; } cases[] = {
        {"{}", TK_ANON_HASH_OPEN},
        {"{ 1 }", '{'},
        {"{ foo, 1 }", '{'},            // a call in a block
        {"{ Foo, 1 }", TK_ANON_HASH_OPEN},
        {"{ foo => 1 }", TK_ANON_HASH_OPEN},
        {"{ 'a\\'b', 1 }", TK_ANON_HASH_OPEN},
        {"{ \"a\", 1 }", TK_ANON_HASH_OPEN},
        {"{ q(a(b)), 1 }", TK_ANON_HASH_OPEN},
        {"{ qq{a}, 1 }", TK_ANON_HASH_OPEN},
        {"{ q => 1 }", TK_ANON_HASH_OPEN},
        {"{ quux, 1 }", TK_ANON_HASH_OPEN},  // any first word in q counts
        {"{ lc, 1 }", '{'},
        {"{ q(unterminated", '{'},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        ps_fresh();
        ZN_token_source = NULL;
        ZN_in_eval = 1;
        ENTER;
        Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv(c.text, 0)), NULL, false);
        ZN_parser->expecting = EXPECT_STATEMENT;
        // One token settles the row, so the unit is set up by hand and the rest, such as the
        // unterminated q(, is left unread.
        EXPECT_EQ(c.first, Zarn_yylex());
        // Block or hash, the brace counts as one open bracket.
        EXPECT_EQ(1, ZN_parser->bracket_depth);
        LEAVE;
        ZN_in_eval = 0;
    }
}

TEST(TokeCode, DeepSquareBracketsThenACurly)
{
    // "[" keeps a kind byte of its own, so a stray "}" far down reads a
    // byte that was stored
    std::string text(300, '[');
    // The curly closes none of the 300 square brackets, so the end is reached with brackets open
    // and the message below is due.
    text += "}";
    Lexed r = lex(text.c_str(), EXPECT_TERM);
    EXPECT_EQ(std::string::npos, r.tokens.find("?unlexed"));
    EXPECT_NE(std::string::npos,
              (r.warnings + errors_text()).find("Missing right curly or square bracket"));
}

TEST(TokeCode, FileTestsAndArrows)
{
    // "-e" is a file test unless "=>" follows, which makes it a minus and a word. After "-s" the
    // "//" is defined-or and not an empty pattern. After an arrow a name becomes METHOD, while "["
    // stays a bracket.
    struct { const char *text; int expect; const char *tokens; } cases[] = {
        {"-e 1", EXPECT_TERM, "UNOP:ftis TERM:1 ;"},
        {"-s//1", EXPECT_TERM, "UNOP:ftsize DOR TERM:1 ;"},
        {"-M 1", EXPECT_TERM, "UNOP:ftmtime TERM:1 ;"},
        {"-e => 1", EXPECT_TERM, "- WORD:e , TERM:1 ;"},
        {"-j, 1", EXPECT_TERM, "- WORD:j , TERM:1 ;"},  // no such test
        {"1 ->foo", EXPECT_TERM, "TERM:1 ARROW METHOD:foo ;"},
        {"1->[2]", EXPECT_TERM, "TERM:1 ARROW [ TERM:2 ] ;"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tokens, lex(c.text, c.expect).tokens);
    }
    // the start-time variable exists once a time test was read
    lex("-A 1", EXPECT_TERM);
    // "\024" is control-T, the name behind $^T. The flags are 0, without GV_ADD, so this looks the
    // variable up and does not create it.
    EXPECT_NE(nullptr, Zarn_gv_fetchpv("\024", 0, SVt_PV));
}

// The name handed on starts with the sigil of the container, not the one written: "$x [1]" looks
// up @x, "$x{1}" looks up %x, and "$#a" looks up @a. In "$$x[1]" the subscript belongs to the
// dereference, so the inner name stays $x. After a term, "%", "&" and "*" are operators.
TEST(TokeCode, Variables)
{
    // what each sigil hands to the name lookup, and what follows it
    struct { const char *text; int expect; const char *tokens; } cases[] = {
        {"$x + 1", EXPECT_TERM, "$<$:$x> WORD:x ADD:add TERM:1 ;"},
        {"$x [1]", EXPECT_TERM, "$<$:@x> WORD:x [ TERM:1 ] ;"},   // blanks skipped in code
        {"$x{1}", EXPECT_TERM, "$<$:%x> WORD:x { TERM:1 ; } ;"},
        {"$x->[1]", EXPECT_TERM, "$<$:$x> WORD:x ARROW [ TERM:1 ] ;"},
        {"$$x[1]", EXPECT_TERM, "$ $<$:$x> WORD:x [ TERM:1 ] ;"},  // an element of @$x
        {"@a", EXPECT_TERM, "@<@:@a> WORD:a ;"},
        {"@a[1,2]", EXPECT_TERM, "@<@:@a> WORD:a [ TERM:1 , TERM:2 ] ;"},
        {"@a{1,2}", EXPECT_TERM, "@<@:%a> WORD:a { TERM:1 , TERM:2 ; } ;"},  // a hash slice
        {"@$r", EXPECT_TERM, "@ $<$:$r> WORD:r ;"},
        {"%h", EXPECT_TERM, "%<%:%h> WORD:h ;"},
        {"%$r", EXPECT_TERM, "% $<$:$r> WORD:r ;"},
        {"&f", EXPECT_TERM, "&:2048 WORD:f ;"},
        {"*g", EXPECT_TERM, "* WORD:g ;"},
        {"$#a", EXPECT_TERM, "LASTIDX<#:@a> WORD:a ;"},
        {"$#$r", EXPECT_TERM, "LASTIDX $<$:$r> WORD:r ;"},
        {"$[", EXPECT_TERM, "TERM:0 ;"},
        {"1 % 2 & 3 * 4", EXPECT_TERM, "TERM:1 MUL:modulo TERM:2 BITAND:bit_and TERM:3 "
                                       "MUL:multiply TERM:4 ;"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Lexed r = lex(c.text, c.expect);
        EXPECT_EQ(c.tokens, r.tokens);
        // Unlike the other token tables, every row here must also lex without a word on stderr.
        EXPECT_EQ("", r.warnings);
    }
}

TEST(TokeCode, VariableWarnings)
{
    // A comma inside the brackets triggers the first warning, but not one nested in parentheses,
    // as in "$a[f(1,2)]". A slice with one element warns, while "@a[0,1]" is a real slice and
    // stays silent.
    struct { const char *text, *warning; } cases[] = {
        {"$a[1,2]", "Multidimensional syntax $a[1,2] not supported at prog.z line 1.\n"},
        {"$a[$i, $j]", "Multidimensional syntax $a[$i, $j] not supported at prog.z line 1.\n"},
        {"$a[f(1,2)]", ""},
        {"@a[0]", "Scalar value @a[0] better written as $a[0] at prog.z line 1.\n"},
        {"@a{'k'}", "Scalar value @a{'k'} better written as $a{'k'} at prog.z line 1.\n"},
        {"@a[0,1]", ""},
        {"1 $x", "Scalar found where operator expected at prog.z line 1, near \"1 $x\"\n"
                 "\t(Missing operator before  $x?)\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The whole output is compared, so the rows with an empty string require complete silence.
        EXPECT_EQ(c.warning, lex(c.text, EXPECT_TERM).warnings);
    }
}

TEST(TokeCode, ScalarAfterAListOperatorMayBeAHandle)
{
    // the text after the list operator's position: "$fh" and what follows
    struct { const char *text; int expect; U16 listop = OP_PRINT; } cases[] = {
        {"$fh 1", EXPECT_TERM},
        {"$fh \"s\"", EXPECT_TERM},
        {"$fh $x", EXPECT_TERM},
        {"$fh foo", EXPECT_TERM},
        {"$fh -1", EXPECT_TERM},
        {"$fh /x/", EXPECT_TERM},
        {"$fh <<EOT", EXPECT_TERM},
        {"$fh .5", EXPECT_TERM},
        {"$fh x 3", EXPECT_OPERATOR},     // an infix word operator
        {"$fh eq 1", EXPECT_OPERATOR},
        {"$fh - 1", EXPECT_OPERATOR},
        {"$fh -= 1", EXPECT_OPERATOR},
        {"$fh / 2", EXPECT_OPERATOR},
        {"$fh // 2", EXPECT_OPERATOR},
        {"$fh <<= 1", EXPECT_OPERATOR},
        {"$fh;", EXPECT_OPERATOR},
        {"$fh-1", EXPECT_OPERATOR},       // no blank after the name
        {"$fh 1", EXPECT_OPERATOR, OP_GREPSTART},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        ps_fresh();
        ZN_token_source = NULL;
        ZN_in_eval = 1;
        ENTER;
        Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv(c.text, 0)), NULL, false);
        ZN_parser->expecting = EXPECT_TERM;
        // Makes the scalar look like the first thing after a list operator, without lexing one.
        // Both fields are needed: with OP_GREPSTART as the type, the same "$fh 1" is an ordinary
        // variable.
        ZN_parser->last_listop_pos = ZN_parser->prev_bufptr;
        ZN_parser->last_listop_type = c.listop;
        EXPECT_EQ('$', Zarn_yylex());
        // EXPECT_TERM means the scalar was taken for a handle, EXPECT_OPERATOR that it is a plain
        // operand. Blanks decide the unclear cases: "$fh -1" has a signed number after a handle,
        // "$fh - 1" a subtraction.
        EXPECT_EQ(c.expect, ZN_parser->expecting);
        // The name after the "$" is still waiting for a lookup that this test does not make, so
        // the request is dropped.
        ZN_parser->pending_sigil = 0;
        LEAVE;
        ZN_in_eval = 0;
    }
}

TEST(TokeCode, SubscriptGuess)
{
    // after an interpolated variable: does the bracket go on the expression?
    struct { const char *text; bool in_pattern; int more; } cases[] = {
        {"[1]", false, 1}, {"[a-z]", false, 1}, {"{3}", false, 1},
        {"->[0]", false, 1}, {"->{k}", false, 1}, {"->x", false, 0}, {"-1", false, 0},
        {"x", false, 0}, {" [1]", false, 0},
        // in a pattern the text is weighed
        {"{3}", true, 0}, {"{2,5}", true, 0}, {"{2,}", true, 0}, {"{k}", true, 1},
        {"{3", true, 1},
        {"[]", true, 0}, {"[^a]", true, 0}, {"[x", true, 1},
        {"[1]", true, 1}, {"[12]", true, 1}, {"[$i]", true, 1}, {"[-1]", true, 1},
        {"[abc]", true, 0}, {"[a-z]", true, 0}, {"[\\d]", true, 0}, {"[123]", true, 0},
        {"[$i+1]", true, 1},
    };
    ps_fresh();
    ZN_token_source = NULL;
    ZN_in_eval = 1;
    ENTER;
    Zarn_lex_start(NULL, NULL, false);
    // One op serves all the pattern rows. It marks that a pattern is being read and is freed once,
    // after the last use.
    OP *const pm = Zarn_newPMOP(OP_MATCH, 0);
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.in_pattern ? " in a pattern" : ""));
        // Zarn_intuit_more takes a writable pointer, so the literal is copied. buffer_end must
        // point to the end of this same copy, since it bounds the scan.
        std::string buf = c.text;
        ZN_parser->pattern_op = c.in_pattern ? pm : NULL;
        ZN_parser->buffer_end = &buf[0] + buf.size();
        // In a pattern "{3}" is a quantifier and gives 0, while "{k}" is a subscript and gives 1.
        // Digits are weighed by length: "[12]" passes as an index, "[123]" as a character class.
        EXPECT_EQ(c.more, Zarn_intuit_more(&buf[0]));
    }
    // inside an open bracket everything is the expression's
    std::string buf = "[abc]";
    ZN_parser->pattern_op = pm;
    ZN_parser->buffer_end = &buf[0] + buf.size();
    // The same "[abc]" gave 0 in the table; the open bracket alone turns the answer into 1.
    ZN_parser->bracket_depth = 1;
    EXPECT_EQ(1, Zarn_intuit_more(&buf[0]));
    ZN_parser->bracket_depth = 0;
    // The parser must let go of the op before it is freed on the next line.
    ZN_parser->pattern_op = NULL;
    Zarn_op_free(pm);
    LEAVE;
    ZN_in_eval = 0;
}

TEST(TokeCode, VersionStringsAndWords)
{
    (void)Zarn_gv_fetchpv("v66", GV_ADD, SVt_PV);   // a glob without a sub
    // "v65" is a version string both as a term and at a statement's start, but a trailing letter
    // makes it a word. "v66" differs only by the glob created above, which therefore has to exist
    // before the rows are lexed.
    struct { const char *text; int expect; const char *tokens; } cases[] = {
        {"v1.2.3", EXPECT_TERM, "TERM:v1.2.3 ;"},
        {"v65", EXPECT_TERM, "TERM:v65 ;"},
        {"v65", EXPECT_STATEMENT, "TERM:v65 ;"},
        {"v66", EXPECT_TERM, "WORD:v66 ;"},        // the glob makes it a word
        {"v65x", EXPECT_TERM, "WORD:v65x ;"},
        {"x3", EXPECT_TERM, "WORD:x3 ;"},          // not a repetition here
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tokens, lex(c.text, c.expect).tokens);
    }
}

TEST(TokeCode, BackslashDigitInsideAQuote)
{
    ps_fresh();
    ZN_token_source = NULL;
    ZN_in_eval = 1;
    ENTER;
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv("\\1", 0)), NULL, false);
    ZN_parser->expecting = EXPECT_TERM;
    // Stands in for being inside the code of a substitution, where \1 is likely meant as $1. The
    // lexer warns but still returns the reference operator.
    ZN_parser->quote_op_type = OP_SUBST;
    testing::internal::CaptureStderr();
    EXPECT_EQ(TK_REF_GEN, Zarn_yylex());
    EXPECT_EQ("Can't use \\1 to mean $1 in expression at prog.z line 1.\n",
              testing::internal::GetCapturedStderr());
    // Reset before the scope closes, so that the pretended quote does not outlast this test.
    ZN_parser->quote_op_type = 0;
    LEAVE;
    ZN_in_eval = 0;
}

TEST(TokeCode, QuotesAndPatterns)
{
    // The outer quotes in the expected values come from value(), which does not escape inner ones,
    // so the string a'b shows as 'a'b'. In the last row "/" follows a term and so divides instead
    // of starting a pattern.
    struct { const char *text; int expect; const char *tokens; } cases[] = {
        {"'a\\'b'", EXPECT_TERM, "TERM:'a'b' ;"},
        {"'a' . 'b'", EXPECT_TERM, "TERM:'a' ADD:concat TERM:'b' ;"},
        {"\"ab\"", EXPECT_TERM, "TERM:'ab' ;"},
        {"1 / 2", EXPECT_TERM, "TERM:1 MUL:divide TERM:2 ;"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.tokens, lex(c.text, c.expect).tokens);
    }
    Lexed r = lex("'abc", EXPECT_TERM);
    // A missing terminator makes the lexer die. lex() catches that, and the message is found in
    // ps_last_die instead of in the returned struct.
    EXPECT_NE(std::string::npos, ps_last_die.find("Can't find string terminator \"'\""))
        << ps_last_die;
}
