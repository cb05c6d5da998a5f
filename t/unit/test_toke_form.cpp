// The picture lines of a format as tokens: the formline call each batch
// of lines becomes, the switch to code for an argument line, argument
// blocks, and the end of the format.
#include "parser_support.h"
#include "toke_int.h"
#include <gtest/gtest.h>
#include <string.h>

namespace {

std::string name(int t)
{
    switch (t) {
    case TK_TERM: return "TERM";
    case TK_FORMAT_DECL: return "FORMAT";
    case TK_BAREWORD: return "WORD";
    case TK_LIST_OPERATOR: return "LSTOP";
    case TK_KW_DO: return "DO";
    case TK_ANON_HASH_OPEN: return "HASH";
    case TK_ASSIGN: return "ASSIGN";
    }
    if (t > 0 && t < 256)
        return std::string(1, (char)t);
    return std::to_string(t);
}

std::string value(int t)
{
    const YYSTYPE &v = ZN_parser->lookahead_value;
    switch (t) {
    case TK_TERM: case TK_BAREWORD: {
        SV *sv = cSVOPx(v.opval)->op_sv;
        std::string s = SvPOK(sv) ? "'" + std::string(SvPVX(sv), SvCUR(sv)) + "'"
                                  : std::to_string((long)SvIV(sv));
        Zarn_op_free(v.opval);
        return s;
    }
    case TK_LIST_OPERATOR:
        return ZN_op_name[v.ival];
    }
    return "";
}

struct Lexed {
    std::string tokens;
    std::vector<std::string> errors;
    I32 level_after;    // format_bracket_level at the end
};

// An eval's text, lexed to its end; variables stay pending, so they are
// shown as "$" and their name.
Lexed lex(const char *text)
{
    static Lexed r;
    r = Lexed();
    ps_fresh();
    ZN_token_source = NULL;
    ZN_in_eval = 1;
    ENTER;
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv(text, 0)), NULL, false);
    ZN_parser->expecting = EXPECT_STATEMENT;
    zn_catch([] {
        for (int n = 0; n < 200; n++) {
            ZN_parser->lookahead_value.opval = NULL;
            if (ZN_parser->pending_sigil) {
                // the name of a variable: shown, not looked up
                r.tokens += std::string("<") + ZN_parser->tokenbuf + ">";
                ZN_parser->pending_sigil = 0;
            }
            const int t = Zarn_yylex();
            if (!t)
                break;
            std::string v = value(t);
            if (!r.tokens.empty())
                r.tokens += " ";
            r.tokens += name(t) + (v.empty() ? "" : ":" + v);
        }
    });
    r.errors = ps_errors;
    r.level_after = ZN_parser->format_bracket_level;
    LEAVE;
    ZN_in_eval = 0;
    return r;
}

} // namespace

TEST(TokeForm, PictureBatches)
{
    struct { const char *text, *tokens; } cases[] = {
        // a field: the picture, "," and the argument line as code
        {"format X =\n@<< @>>\n1, 2\n.\n",
         "FORMAT WORD:'X' { ; LSTOP:formline TERM:'@<< @>>\n' , TERM:1 , TERM:2 ; } ;"},
        // literal lines up to the "." make one formline with no arguments
        {"format =\nab\ncd\n.\n",
         "FORMAT { ; LSTOP:formline TERM:'ab\ncd\n' ; } ;"},
        // comment lines are left out of the picture
        {"format =\n# note\nab\n#\ncd\n.\n",
         "FORMAT { ; LSTOP:formline TERM:'ab\ncd\n' ; } ;"},
        // "~~" after other lines starts a formline of its own
        {"format =\nhead\n~~ ^<<\n3\ntail\n.\n",
         "FORMAT { ; LSTOP:formline TERM:'head\n' ; LSTOP:formline TERM:'~~ ^<<\n' , "
         "TERM:3 ; LSTOP:formline TERM:'tail\n' ; } ;"},
        // "=" followed by a comment still opens the format; " ." and ". x"
        // are picture text; "." with trailing blanks ends it
        {"format = # c\n .\n. x\n.  \t\r\n1",
         "FORMAT { ; LSTOP:formline TERM:' .\n. x\n' ; } TERM:1 ;"},
        // braces on an argument line are a do block, and may span lines
        {"format =\n@<\n{ 1,\n 2 }\n.\n",
         "FORMAT { ; LSTOP:formline TERM:'@<\n' , DO { TERM:1 , TERM:2 ; } ; } ;"},
        // past the line's first token a brace is a hash, as elsewhere
        {"format =\n@< @<\n1, { a => 1 }\n.\n",
         "FORMAT { ; LSTOP:formline TERM:'@< @<\n' , TERM:1 , HASH WORD:'a' , TERM:1 ; } ; } ;"},
        // an indented first brace still opens the block
        {"format =\n@<\n  { 1 }\n.\n",
         "FORMAT { ; LSTOP:formline TERM:'@<\n' , DO { TERM:1 ; } ; } ;"},
        // CR LF line ends fold to LF
        {"format =\r\nab\r\n.\r\n", "FORMAT { ; LSTOP:formline TERM:'ab\n' ; } ;"},
        // the "." where the argument line should be ends the format
        {"format =\n@<\n.\n", "FORMAT { ; LSTOP:formline TERM:'@<\n' , ; } ;"},
        // an empty format
        {"format =\n.\n", "FORMAT { ; } ;"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Lexed r = lex(c.text);
        EXPECT_EQ(c.tokens, r.tokens);
        EXPECT_TRUE(r.errors.empty()) << r.errors[0];
        EXPECT_EQ(0, r.level_after);
    }
}

TEST(TokeForm, ArgumentVariables)
{
    // the argument line is ordinary code: variables are read as such
    Lexed r = lex("format =\n@< @<\n$a, $b\n.\n");
    EXPECT_EQ("FORMAT { ; LSTOP:formline TERM:'@< @<\n' , $<$a> , $<$b> ; } ;", r.tokens);
}

TEST(TokeForm, NotTerminated)
{
    // the text ends before the "." line: the error, and the end of input
    for (const char *text : {"format =\nab\n", "format =\n@<\n{ 1\n"}) {
        SCOPED_TRACE(text);
        Lexed r = lex(text);
        ASSERT_FALSE(r.errors.empty());
        EXPECT_NE(std::string::npos, r.errors[0].find("Format not terminated at prog.z line "))
            << r.errors[0];
    }
}
