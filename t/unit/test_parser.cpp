// The parser driven by a list of tokens: acceptance, error episodes and
// recovery, the error limit, giving up, stack growth and unwinding.
#include "parser_support.h"
#include <gtest/gtest.h>

namespace {

const int SEMI = ';';
Tok T(IV v = 1) { return {TK_TERM, v}; }
Tok C(int c, IV v = 0) { return {c, v}; }

class Parser : public ::testing::Test {
protected:
    void SetUp() override { ps_fresh(); }
};

TEST_F(Parser, GoodStatementListParsesWithoutErrors)
{
    // 1; 2 + 3; { 4; } if (5) { 6 } else { 7 }
    std::vector<Tok> toks = {
        T(1), C(SEMI),
        T(2), C(TK_ADDITIVE, OP_ADD), T(3), C(SEMI),
        C('{', 1), T(4), C(SEMI), C('}'),
        C(TK_KW_IF, 1), C('('), T(5), C(')'), C('{', 1), T(6), C(SEMI), C('}'),
        C(TK_KW_ELSE), C('{', 1), T(7), C(SEMI), C('}'),
    };
    EXPECT_EQ(0, ps_parse(toks));
    EXPECT_TRUE(ps_errors.empty());
}

TEST_F(Parser, OneErrorPerEpisodeAndResumeAfterSemicolon)
{
    // "1 2 3;" is one episode: the tokens after the first error are
    // discarded without further reports; "4;" parses again.
    std::vector<Tok> toks = {T(1), T(2), T(3), C(SEMI), T(4), C(SEMI)};
    EXPECT_EQ(0, ps_parse(toks));
    ASSERT_EQ(1u, ps_errors.size());
    EXPECT_EQ(0u, ps_errors[0].find("syntax error at prog.z line 1, "));
}

TEST_F(Parser, SecondEpisodeIsReportedAfterThreeShifts)
{
    std::vector<Tok> toks = {T(), T(), C(SEMI), T(), C(SEMI), T(), T(), C(SEMI)};
    EXPECT_EQ(0, ps_parse(toks));
    EXPECT_EQ(2u, ps_errors.size());
}

TEST_F(Parser, TokenCodesThatFitNoRuleAreSyntaxErrors)
{
    // above the last named code, and a named code the grammar never uses
    for (int code : {329, 5000, (int)TK_PREC_MARK_UNARY}) {
        ps_fresh();
        EXPECT_EQ(0, ps_parse({T(), C(code), C(SEMI), T(), C(SEMI)})) << code;
        EXPECT_EQ(1u, ps_errors.size()) << code;
    }
}

TEST_F(Parser, TenthErrorStopsTheUnit)
{
    std::vector<Tok> toks;
    for (int i = 0; i < 12; i++)
        for (Tok t : {T(), T(), C(SEMI), T(), C(SEMI)})
            toks.push_back(t);
    EXPECT_EQ(-1, ps_parse(toks));
    EXPECT_EQ(10u, ps_errors.size());
    EXPECT_EQ("prog.z has too many errors.\n", ps_last_die);
}

TEST_F(Parser, ErrorAtEndDuringRecoveryGivesUpAndFreesTheOps)
{
    const I32 before = ZN_sv_count;
    // { 1; (2 3   -- ends inside a block and a parenthesis
    std::vector<Tok> toks = {C('{', 1), T(1), C(SEMI), C('('), T(2), T(3)};
    EXPECT_EQ(1, ps_parse(toks));
    EXPECT_EQ(1u, ps_errors.size());
    EXPECT_EQ(before, ZN_sv_count);
}

TEST_F(Parser, DeepParenthesesGrowTheStackByDoubling)
{
    const int depth = 3000;
    std::vector<Tok> toks;
    for (int i = 0; i < depth; i++)
        toks.push_back(C('('));
    toks.push_back(T());
    for (int i = 0; i < depth; i++)
        toks.push_back(C(')'));
    toks.push_back(C(SEMI));
    ps_feed(toks);
    static I32 size;
    size = 0;
    ENTER;
    Zarn_lex_start(NULL, NULL, true);
    EXPECT_EQ(0, Zarn_yyparse());
    size = ZN_parser->parse_stack_size;
    LEAVE;
    EXPECT_TRUE(ps_errors.empty());
    EXPECT_GT(size, depth);
    I32 s = size;
    while (s > 200 && s % 2 == 0)
        s /= 2;
    EXPECT_EQ(200, s) << size;
}

TEST_F(Parser, DieInsideAnActionLeavesNothingOfTheStack)
{
    // { 1; (2, 3); m(();  -- the pattern's action dies (the pattern does
    // not compile) while the block's statements are on the stack
    // what the dying builder itself keeps is measured on its own first,
    // after a run that creates whatever is made on first use
    std::vector<Tok> alone = {C(TK_PATTERN_OP), C('('), T(PS_BAD_PATTERN), C(')'), C(SEMI)};
    EXPECT_EQ(-1, ps_parse(alone));
    const I32 start = ZN_sv_count;
    EXPECT_EQ(-1, ps_parse(alone));
    const I32 builder_keeps = ZN_sv_count - start;
    CV *outer = ZN_compcv;
    const I32 refs = SvREFCNT(outer);
    const I32 before = ZN_sv_count;
    std::vector<Tok> toks = {
        C('{', 1), T(1), C(SEMI), C('('), T(2), C(','), T(3), C(')'), C(SEMI),
        C(TK_PATTERN_OP), C('('), T(PS_BAD_PATTERN), C(')'), C(SEMI), C('}'),
    };
    EXPECT_EQ(-1, ps_parse(toks));
    EXPECT_NE(std::string::npos, ps_last_die.find("regex")) << ps_last_die;
    EXPECT_EQ(before + builder_keeps, ZN_sv_count);
    EXPECT_EQ(outer, ZN_compcv);
    EXPECT_EQ(refs, (I32)SvREFCNT(outer));
}

TEST_F(Parser, ErrorRecoveryInsideAStringKeepsTheLexersSaves)
{
    // { ( 1 + "...  ) ..." 3 ; }  -- the ")" is an error while
    // the lexer has state of its own above the frames: inside a string the
    // recovery leaves it, in code it unwinds the frames' saves as usual
    for (bool in_string : {true, false}) {
        SCOPED_TRACE(in_string ? "inside a string" : "in code");
        std::vector<Tok> toks = {
            C('{', 1), C('('), T(1), C(TK_ADDITIVE, OP_ADD), C(PS_STRING_SAVE, in_string),
            C(')'), C(PS_STRING_CHECK), T(3), C(SEMI), C(PS_STRING_END), C('}'),
        };
        ps_string_save_ix = ps_string_check_ix = -1;
        ps_parse(toks);
        EXPECT_EQ(1u, ps_errors.size());
        if (in_string)
            EXPECT_GE(ps_string_check_ix, ps_string_save_ix);
        else
            EXPECT_LT(ps_string_check_ix, ps_string_save_ix);
        ps_errors.clear();
    }
}

TEST_F(Parser, MySubDeclarationsDie)
{
    EXPECT_EQ(-1, ps_parse({C(TK_MY_SUB), C(TK_BAREWORD, 9), C(SEMI)}));
    EXPECT_NE(std::string::npos, ps_last_die.find("\"my sub\" not yet implemented"));
}

TEST_F(Parser, DieInTheTokenizerUnwindsTheStack)
{
    const I32 before = ZN_sv_count;
    // ( 1 + ( 2 +   -- then the tokenizer dies
    std::vector<Tok> toks = {C('('), T(1), C(TK_ADDITIVE, OP_ADD), C('('), T(2),
                             C(TK_ADDITIVE, OP_ADD), C(PS_DIE)};
    EXPECT_EQ(-1, ps_parse(toks));
    EXPECT_EQ(0u, ps_last_die.find("boom"));
    EXPECT_EQ(before, ZN_sv_count);
}

// the tree an eval-style unit compiles to
std::string compiled(const std::vector<Tok> &toks)
{
    ZN_in_eval = 1;
    ZN_eval_root = NULL;
    EXPECT_EQ(0, ps_parse(toks));
    EXPECT_TRUE(ps_errors.empty()) << (ps_errors.empty() ? "" : ps_errors[0]);
    ZN_in_eval = 0;
    std::string t = ps_tree(ZN_eval_root);
    if (ZN_eval_root)
        Zarn_op_free(ZN_eval_root);
    ZN_eval_root = NULL;
    return t;
}

TEST_F(Parser, ActionsBuildTheirTrees)
{
    const Tok A = C('$'), N1 = C(TK_BAREWORD, 1), N2 = C(TK_BAREWORD, 2), N3 = C(TK_BAREWORD, 3);
    const Tok SUB = C(TK_ADDITIVE, OP_SUBTRACT), ASSIGN = C(TK_ASSIGN, 0);
    const std::string sv = "null(gvsv)";
    struct { std::vector<Tok> toks; std::string tree; } cases[] = {
        // subtraction groups to the left, assignment to the right
        {{A, N1, SUB, A, N2, SUB, A, N3, C(SEMI)},
         "lineseq(nextstate,subtract(subtract(" + sv + "," + sv + ")," + sv + "))"},
        {{A, N1, ASSIGN, A, N2, ASSIGN, A, N3, C(SEMI)},
         "lineseq(nextstate,sassign(sassign(" + sv + "," + sv + ")," + sv + "))"},
        // a label and ";" keep a statement; a lone ";" makes none
        {{C(TK_STATEMENT_LABEL), C(SEMI), C(SEMI)}, "lineseq(nextstate,null)"},
        // a statement modifier tests its condition first
        {{A, N1, C(TK_KW_IF, 1), A, N2, C(SEMI)}, "and(" + sv + "," + sv + ")"},
        {{C(TK_ELLIPSIS_STMT), C(SEMI)}, "die(pushmark,const)"},
    };
    for (auto &c : cases) {
        ps_fresh();
        std::string t = compiled(c.toks);
        EXPECT_NE(std::string::npos, t.find(c.tree)) << t;
    }
}

} // namespace
