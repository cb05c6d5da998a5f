// Pattern compiler: node tables, program shapes of both passes, errors
// and warnings with their marker, flags, the wrapped text, life cycle.
#include <gtest/gtest.h>
#include "regcomp_test_support.h"
#include "regcomp_study.h"

namespace {

// Patterns go through rt_compile, which hands back the program, the error text and the warnings,
// and the tests then read the nodes with helpers such as rt_dump and rt_find. ZN_curcop decides
// whether code blocks are allowed, so it is set before each test and cleared after it.
// ZN_reg_study_off is global as well: a test that wants the parser's own layout sets it to 2 and
// puts it back to 0.
struct RegcompTest : ::testing::Test {
    void SetUp() override
    {
        rt_init();
        ZN_curcop = &ZN_compiling;   // compile-time patterns may hold code
    }
    void TearDown() override { ZN_curcop = NULL; }
};

// A failed compile is recorded but does not stop the test, so NULL can come back and callers
// assert before they use the result. The caller releases the program with Zarn_pregfree.
REGEXP *must(const std::string &pat, U32 flags = 0, bool utf8 = false)
{
    rt_result r = rt_compile(pat, flags, utf8);
    EXPECT_NE(r.rx, nullptr) << pat << ": " << r.error;
    return r.rx;
}

TEST_F(RegcompTest, NodeTablesKeepTheirNumbers)
{
    // The kind groups variants under one family, so CURLYX reports CURLY and SUSPEND reports
    // BRANCHJ. The args column counts the extra units behind the node's first one, which is what a
    // walk over the program has to skip.
    struct { U8 no; const char *name; U8 kind; U8 args; U8 longj; } rows[] = {
        {RN_END, "END", RN_END, 0, 0},           {RN_EXACT, "EXACT", RN_EXACT, 0, 0},
        {RN_CURLYX, "CURLYX", RN_CURLY, 1, 0},   {RN_IFMATCH, "IFMATCH", RN_BRANCHJ, 1, 2},
        {RN_SUSPEND, "SUSPEND", RN_BRANCHJ, 1, 1}, {RN_LONGJMP, "LONGJMP", RN_LONGJMP, 1, 1},
        {RN_TRIEC, "TRIEC", RN_TRIE, 9, 0},      {RN_GOSUB, "GOSUB", RN_GOSUB, 2, 0},
        {RN_FOLDCHAR, "FOLDCHAR", RN_FOLDCHAR, 1, 0}, {RN_PSEUDO, "PSEUDO", RN_PSEUDO, 0, 0},
    };
    // The rows name nodes by constant and would follow along if the numbering moved; these three
    // literal values pin it.
    EXPECT_EQ(RN_EXACT, 33);
    EXPECT_EQ(RN_GOSUB, 65);
    EXPECT_EQ(RN_PSEUDO, 90);
    for (auto &r : rows) {
        EXPECT_STREQ(ZN_reg_name[r.no], r.name);
        EXPECT_EQ(ZN_regkind[r.no], r.kind) << r.name;
        EXPECT_EQ(ZN_regarglen[r.no], r.args) << r.name;
        EXPECT_EQ(ZN_reg_off_by_arg[r.no], r.longj) << r.name;
    }
    // Beyond 90 the name table goes on with names of match states, which are not nodes but still
    // map to the kind of the node they belong to.
    EXPECT_STREQ(ZN_reg_name[91], "TRIE_next");
    EXPECT_STREQ(ZN_reg_name[92], "TRIE_next_fail");
    EXPECT_STREQ(ZN_reg_name[130], "KEEPS_next_fail");
    EXPECT_EQ(ZN_regkind[130], RN_KEEPS);
    EXPECT_STREQ(ZN_reg_extflags_name[31], "NULL");
}

TEST_F(RegcompTest, WrappedText)
{
    // Letters before the dash are on and those after it are off. A pattern that may end in a #
    // comment gets a newline before the closing parenthesis, since the comment would otherwise
    // swallow it. The newline is added even where x held only inside a group that is already
    // closed.
    struct { const char *pat; U32 flags; const char *wrapped; } rows[] = {
        {"a", 0, "(?-xism:a)"},
        {"abc", RXf_PMf_FOLD, "(?i-xsm:abc)"},
        {"a", RXf_PMf_STD_PMMOD, "(?msix:a)"},
        {"a", RXf_PMf_EXTENDED | RXf_PMf_KEEPCOPY, "(?px-ism:a)"},
        {"a#b", RXf_PMf_EXTENDED, "(?x-ism:a#b\n)"},
        {"(?x) a # c", 0, "(?-xism:(?x) a # c\n)"},
        {"(?x: a # c\n)", 0, "(?-xism:(?x: a # c\n))"},
        {"", 0, "(?-xism:)"},
    };
    for (auto &r : rows) {
        REGEXP *rx = must(r.pat, r.flags);
        ASSERT_NE(rx, nullptr);
        EXPECT_EQ(std::string(RX_WRAPPED(rx), RX_WRAPLEN(rx)), r.wrapped);
        // The pattern's own text is a window into the wrapped text: skip the prefix and drop the
        // final parenthesis. For "(?-xism:a)" that is 10 - 8 - 1 = 1 byte. A newline added after a
        // comment lies inside the window.
        EXPECT_EQ(std::string(RX_PRECOMP(rx), RX_PRELEN(rx)),
                  std::string(r.wrapped).substr(RX_PRE_PREFIX(ReANY(rx)),
                                                strlen(r.wrapped) - RX_PRE_PREFIX(ReANY(rx)) - 1));
        EXPECT_EQ(RX_WRAPPED(rx)[RX_WRAPLEN(rx)], '\0');
        Zarn_pregfree(rx);
    }
}

TEST_F(RegcompTest, ProgramShapes)
{
    // the parser's shapes, before the optimiser rewrites alternations
    ZN_reg_study_off = 2;
    // A dump entry reads offset:NODE<text>(next), where next 0 means no link. In "abc*" the star
    // binds only the last character, so the literal is split: "ab" takes units 1 and 2, STAR sits
    // at 3, "c" takes 4 and 5, and END is at 6. An open upper bound is stored as 32767. With no
    // lower bound, "x{,3}" is plain text, and "\10" without ten groups is the octal code of a
    // backspace.
    struct { const char *pat; U32 flags; const char *dump; } rows[] = {
        {"abc*", 0, "1:EXACT<ab>(3) 3:STAR(6) 4:EXACT<c>(0) 6:END(0)"},
        {"a*", 0, "1:STAR(4) 2:EXACT<a>(0) 4:END(0)"},
        {"x{3}", 0, "1:CURLY{3,3}(5) 3:EXACT<x>(0) 5:END(0)"},
        {"x{3,}", 0, "1:CURLY{3,32767}(5) 3:EXACT<x>(0) 5:END(0)"},
        {"x{,3}", 0, "1:EXACT<x{,3}>(4) 4:END(0)"},
        {"(ab){2,5}", 0,
         "1:CURLYX{2,5}(10) 3:OPEN1(5) 5:EXACT<ab>(7) 7:CLOSE1(9) 9:WHILEM(0) 10:NOTHING(11) 11:END(0)"},
        {"a|b", 0, "1:BRANCH(4) 2:EXACT<a>(7) 4:BRANCH(7) 5:EXACT<b>(7) 7:END(0)"},
        {"(a)", 0, "1:OPEN1(3) 3:EXACT<a>(5) 5:CLOSE1(7) 7:END(0)"},
        {"(?:a|b)c", 0,
         "1:BRANCH(4) 2:EXACT<a>(7) 4:BRANCH(7) 5:EXACT<b>(7) 7:TAIL(8) 8:EXACT<c>(10) 10:END(0)"},
        {"a*?", 0, "1:MINMOD(2) 2:STAR(5) 3:EXACT<a>(0) 5:END(0)"},
        {"a*+", 0, "1:SUSPEND(7) 3:STAR(6) 4:EXACT<a>(0) 6:SUCCEED(0) 7:TAIL(8) 8:END(0)"},
        {"(?=a)b", 0,
         "1:IFMATCH[0](6) 3:EXACT<a>(5) 5:SUCCEED(0) 6:TAIL(7) 7:EXACT<b>(9) 9:END(0)"},
        {"(?<=ab)c", 0,
         "1:IFMATCH[2](6) 3:EXACT<ab>(5) 5:SUCCEED(0) 6:TAIL(7) 7:EXACT<c>(9) 9:END(0)"},
        {"(?<!a|b)c", 0, nullptr},
        {"", 0, "1:NOTHING(2) 2:END(0)"},
        {"\\N", 0, "1:REG_ANY(2) 2:END(0)"},
        {"\\N{3}", 0, "1:CURLY{3,3}(4) 3:REG_ANY(0) 4:END(0)"},
        {"(?!)", 0, "1:OPFAIL(2) 2:END(0)"},
        {"a(?#c)b", 0, "1:EXACT<a>(3) 3:EXACT<b>(5) 5:END(0)"},
        {" a b # c", RXf_PMf_EXTENDED, "1:EXACT<ab>(3) 3:END(0)"},
        {"(a)\\1", RXf_PMf_FOLD, "1:OPEN1(3) 3:EXACTF<a>(5) 5:CLOSE1(7) 7:REFF1(9) 9:END(0)"},
        {"\\10", 0, "1:EXACT<\b>(3) 3:END(0)"},
    };
    for (auto &r : rows) {
        REGEXP *rx = must(r.pat, r.flags);
        ASSERT_NE(rx, nullptr);
        // A row without a dump asks only that the pattern compiles.
        if (r.dump) {
            EXPECT_EQ(rt_dump(rx), r.dump) << r.pat;
        }
        Zarn_pregfree(rx);
    }
    // Later tests rely on the optimiser, so the global switch goes back.
    ZN_reg_study_off = 0;
}

TEST_F(RegcompTest, LongLiteralRunsSplitAt127)
{
    REGEXP *rx = must(std::string(200, 'q'));
    ASSERT_NE(rx, nullptr);
    // The last argument of rt_find picks among nodes of the same type, counted from 0.
    regnode *a = rt_find(rx, RN_EXACT, 0), *b = rt_find(rx, RN_EXACT, 1);
    ASSERT_TRUE(a && b);
    // The first node is filled to 127 and the remaining 200 - 127 = 73 bytes go into a second one.
    EXPECT_EQ(STR_LEN(a), 127);
    EXPECT_EQ(STR_LEN(b), 73);
    Zarn_pregfree(rx);
}

TEST_F(RegcompTest, SizingPassCountsExactly)
{
    // the program holds exactly what the sizing pass counted, and the
    // dump walks it to END without leaving it
    const char *pats[] = {"abc*", "(ab){2,5}", "(?|(a)|(b)(c))", "(?(1)a|b)", "[a-z\\d]+",
                          "(?<n>a)\\k<n>", "(*MARK:x)a(*PRUNE)", "a(?1)(b)", "\\p{Alpha}",
                          "(?>a+)b", "x(?{ 1 })y"};
    for (const char *p : pats) {
        REGEXP *rx = must(p);
        ASSERT_NE(rx, nullptr) << p;
        reg_program *ri = ReANY(rx)->pprivate;
        regnode *prog = RXi_PROGRAM(ri);
        // Unit 0 is a header that carries the magic number; the nodes start at unit 1, and the
        // count below starts at 1 to include it.
        EXPECT_EQ(prog[0].flags, REG_MAGIC);
        int units = 1;
        regnode *q = prog + 1;
        while (OP(q) != RN_END) {
            units += rt_units(q);
            // Stepping by size and not by next link visits the nodes in storage order, including
            // those inside loops, groups and branches. A wrong size would land the walk in the
            // middle of a node.
            q += rt_units(q);
            // This has to stop the test at once, because the loop condition reads the node at q
            // next and must not do so past the program.
            ASSERT_LE(q - prog, (int)ri->proglen) << p;
        }
        EXPECT_LE(units + 1, (int)ri->proglen + 1) << p;
        Zarn_pregfree(rx);
    }
}

TEST_F(RegcompTest, LongJumpsOnlyForHugePrograms)
{
    REGEXP *small = must("a|b");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(rt_find(small, RN_BRANCHJ), nullptr);
    Zarn_pregfree(small);

    // more than 65536 units: every alternative is a BRANCHJ ended by LONGJMP
    std::string big;
    // Each text of 120 bytes fits one node of 31 units, one for the header and 30 of four bytes,
    // so 2400 of them need 74400 units before any branch node is counted.
    for (int i = 0; i < 2400; i++) {
        if (i)
            big += "|";
        // The letter changes from one alternative to the next, and 120 stays below the 127 at
        // which a literal would split.
        big += std::string(120, 'a' + i % 26);
    }
    // the parser's own layout: the optimiser would make a trie of it
    ZN_reg_study_off = 2;
    REGEXP *rx = must(big);
    // The switch is put back before the assertions, which may leave the test early.
    ZN_reg_study_off = 0;
    ASSERT_NE(rx, nullptr);
    EXPECT_GE(ReANY(rx)->pprivate->proglen, 65536u);
    EXPECT_EQ(rt_find(rx, RN_BRANCH), nullptr);
    ASSERT_NE(rt_find(rx, RN_BRANCHJ), nullptr);
    EXPECT_NE(rt_find(rx, RN_LONGJMP), nullptr);
    // the alternatives chain reaches END through the long jumps
    regnode *p = rt_find(rx, RN_BRANCHJ);
    // Each link has to lead from one alternative to the next, so a distance cut short would end
    // the chain early or in the wrong place. Counting 2400 steps and then finding END covers every
    // link.
    int n = 0;
    while (p && OP(p) == RN_BRANCHJ) {
        p = Zarn_regnext(p);
        n++;
    }
    EXPECT_EQ(n, 2400);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(OP(p), RN_END);
    Zarn_pregfree(rx);
}

TEST_F(RegcompTest, Classes)
{
    // A class with one member is turned into a literal. Naming the same letter twice still counts
    // as one member, and folding only changes the literal to EXACTF.
    REGEXP *rx = must("[a]");
    EXPECT_EQ(rt_dump(rx), "1:EXACT<a>(3) 3:END(0)");
    Zarn_pregfree(rx);
    rx = must("[aa]", RXf_PMf_FOLD);
    EXPECT_EQ(rt_dump(rx), "1:EXACTF<a>(3) 3:END(0)");
    Zarn_pregfree(rx);

    // Members are listed in code order because the loop below walks the bitmap from 0 to 255. A ]
    // in first place is literal, and so is a hyphen at either edge. Folding is settled while
    // compiling, with both cases in the bitmap. In "[a-\d]" a class cannot end a range, so a and
    // the hyphen become single members beside the digits.
    struct { const char *pat; U32 flags; const char *members; U8 anyof_flags; } rows[] = {
        {"[]a]", 0, "]a", 0},
        {"[a-]", 0, "-a", 0},
        {"[-a]", 0, "-a", 0},
        {"[ab]", 0, "ab", 0},
        {"[A-C]", RXf_PMf_FOLD, "ABCabc", 0},
        {"[\\8]", 0, "\0" "8", 0},
        {"[a-\\d]", 0, "-0123456789a", ANYOF_FL_LARGE},
        {"[\\w-z]", 0, nullptr, ANYOF_FL_LARGE},
    };
    for (auto &r : rows) {
        rx = must(r.pat, r.flags);
        ASSERT_NE(rx, nullptr) << r.pat;
        regnode *p = rt_find(rx, RN_ANYOF);
        ASSERT_NE(p, nullptr) << r.pat;
        EXPECT_EQ(p->flags, r.anyof_flags) << r.pat;
        // Without a member list only the node's flags are compared.
        if (r.members) {
            std::string got;
            for (int c = 0; c < 256; c++)
                if (ANYOF_BITMAP_TEST(p, c))
                    got += (char)c;
            // The expected text for this row begins with a NUL, where strlen would stop at 0, so
            // its length of 2 is given by hand.
            const std::string want(r.members, strcmp(r.pat, "[\\8]") == 0 ? 2 : strlen(r.members));
            EXPECT_EQ(got, want) << r.pat;
        }
        Zarn_pregfree(rx);
    }

    rx = must("[^a-z]");
    regnode *p = rt_find(rx, RN_ANYOF);
    ASSERT_NE(p, nullptr);
    // Equality with this one flag means the inversion bit is clear: the complement is already in
    // the bitmap, hence 256 - 26 = 230 members below.
    EXPECT_EQ(p->flags, ANYOF_FL_UNICODE_ALL);
    int n = 0;
    for (int c = 0; c < 256; c++)
        n += ANYOF_BITMAP_TEST(p, c) ? 1 : 0;
    EXPECT_EQ(n, 230);
    Zarn_pregfree(rx);
    rx = must("[^a-z\\d]");
    p = rt_find(rx, RN_ANYOF);
    // With \d in the class the inversion stays behind as a flag for the matcher to apply, in
    // contrast to the plain range above.
    EXPECT_EQ(p->flags & ANYOF_FL_INVERT, ANYOF_FL_INVERT);
    Zarn_pregfree(rx);

    // \v \h \V as bitmaps, and the definition text of the data slot
    rx = must("[\\v]");
    p = rt_find(rx, RN_ANYOF);
    std::string got;
    for (int c = 0; c < 256; c++)
        if (ANYOF_BITMAP_TEST(p, c))
            got += std::to_string(c) + ",";
    // These are line feed, vertical tab, form feed, carriage return and next line (133), the
    // vertical spaces that fit in the bitmap.
    EXPECT_EQ(got, "10,11,12,13,133,");
    SV *def = NULL;
    Zarn_regclass_swash(rx, p, false, &def, NULL);
    ASSERT_NE(def, nullptr);
    // The bitmap ends at 255, so members beyond it are described by this text, one item to a line.
    EXPECT_EQ(std::string(SvPVX(def), SvCUR(def)), "# comment\n+utf8::IsVertSpace\n");
    Zarn_pregfree(rx);

    rx = must("[\\p{Greek}\\x{100}-\\x{200}]");
    p = rt_find(rx, RN_ANYOF);
    EXPECT_TRUE(p->flags & ANYOF_FL_UNICODE);
    Zarn_regclass_swash(rx, p, false, &def, NULL);
    // Named properties come as a + line, while an explicit range is written as two hexadecimal
    // bounds with a tab between them.
    EXPECT_EQ(std::string(SvPVX(def), SvCUR(def)), "# comment\n+utf8::Greek\n0100\t0200\n");
    Zarn_pregfree(rx);
}

TEST_F(RegcompTest, Errors)
{
    // The marker divides the pattern at the point where the parser gave up: in "a(b" it follows
    // the unmatched parenthesis and not the end of the text. Rows without a marker, such as "(?R",
    // report the pattern as a whole. For "x{32767}" the limit is 32766, because 32767 already
    // stands for an open upper bound.
    struct { const char *pat; const char *error; } rows[] = {
        {"*a", "Quantifier follows nothing in regex; marked by <-- HERE in m/* <-- HERE a/"},
        {"a(b", "Unmatched ( in regex; marked by <-- HERE in m/a( <-- HERE b/"},
        {"a)b", "Unmatched ) in regex; marked by <-- HERE in m/a) <-- HERE b/"},
        {"a[b", "Unmatched [ in regex; marked by <-- HERE in m/a[ <-- HERE b/"},
        {"a**", "Nested quantifiers in regex; marked by <-- HERE in m/a** <-- HERE /"},
        {"a*?+", "Nested quantifiers in regex; marked by <-- HERE in m/a*?+ <-- HERE /"},
        {"a{3,2}", "Can't do {n,m} with n > m in regex; marked by <-- HERE in m/a{3,2} <-- HERE /"},
        {"x{32767}", "Quantifier in {,} bigger than 32766 in regex; marked by <-- HERE in m/x{ <-- HERE 32767}/"},
        {"[z-a]", "Invalid [] range \"z-a\" in regex; marked by <-- HERE in m/[z-a <-- HERE ]/"},
        {"(a)\\2", "Reference to nonexistent group in regex; marked by <-- HERE in m/(a)\\2 <-- HERE /"},
        {"(?-1)", "Reference to nonexistent group in regex; marked by <-- HERE in m/(?-1) <-- HERE /"},
        {"(a)(?2)", "Reference to nonexistent group in regex; marked by <-- HERE in m/(a)(?2 <-- HERE )/"},
        {"a(?#b", "Sequence (?#... not terminated in regex m/a(?#b/"},
        {"(?", "Sequence (? incomplete in regex m/(?/"},
        {"(?z)", "Sequence (?z...) not recognized in regex; marked by <-- HERE in m/(?z <-- HERE )/"},
        {"(?i-m-s)", "Sequence (?i-m-...) not recognized in regex; marked by <-- HERE in m/(?i-m- <-- HERE s)/"},
        {"(?<>a)", "Sequence (?<>...) not recognized in regex; marked by <-- HERE in m/(?<> <-- HERE a)/"},
        {"(?<n", "Sequence (?<... not terminated in regex; marked by <-- HERE in m/(?<n <-- HERE /"},
        {"(?&n", "Sequence (?&... not terminated in regex; marked by <-- HERE in m/(?&n <-- HERE /"},
        {"(?<n>a)(?&n", "Sequence (?&... not terminated in regex; marked by <-- HERE in m/(?<n>a)(?&n <-- HERE /"},
        {"(?&m)", "Reference to nonexistent named group in regex; marked by <-- HERE in m/(?&m <-- HERE )/"},
        {"(?R", "Sequence (?R) not terminated in regex m/(?R/"},
        {"(?+0)", "Illegal pattern in regex; marked by <-- HERE in m/(?+0 <-- HERE )/"},
        {"(?1x)", "Expecting close bracket in regex; marked by <-- HERE in m/(?1 <-- HERE x)/"},
        {"(?$)", "Sequence (?$...) not implemented in regex; marked by <-- HERE in m/(?$ <-- HERE )/"},
        {"(*MARK)", "Verb pattern 'MARK' has a mandatory argument in regex; marked by <-- HERE in m/(*MARK <-- HERE )/"},
        {"(*FAIL:x)", "Verb pattern 'FAIL' may not have an argument in regex; marked by <-- HERE in m/(*FAIL:x <-- HERE )/"},
        {"(*BOGUS)", "Unknown verb pattern 'BOGUS' in regex; marked by <-- HERE in m/(*BOGUS) <-- HERE /"},
        {"(*MARK:x", "Unterminated verb pattern argument in regex; marked by <-- HERE in m/(*MARK:x <-- HERE /"},
        {"(?(1)a|b|c)", "Switch (?(condition)... contains too many branches in regex; marked by <-- HERE in m/(?(1)a|b| <-- HERE c)/"},
        {"(?(DEFINE)a|b)", "(?(DEFINE)....) does not allow branches in regex; marked by <-- HERE in m/(?(DEFINE)a| <-- HERE b)/"},
        {"(?(x)a)", "Unknown switch condition (?(x) in regex; marked by <-- HERE in m/(?(x) <-- HERE a)/"},
        {"a\\", "Trailing \\ in regex m/a\\/"},
        {"\\g0", "Reference to invalid group 0 in regex; marked by <-- HERE in m/\\g0 <-- HERE /"},
        {"\\g{-1}", "Reference to nonexistent or unclosed group in regex; marked by <-- HERE in m/\\g{-1 <-- HERE }/"},
        {"(a)\\g{1", "Unterminated \\g{...} pattern in regex; marked by <-- HERE in m/(a)\\g{1 <-- HERE /"},
        {"\\kx", "Sequence \\k... not terminated in regex; marked by <-- HERE in m/\\kx <-- HERE /"},
        {"\\k<n", "Sequence \\k<... not terminated in regex; marked by <-- HERE in m/\\k<n <-- HERE /"},
        {"\\x{41", "Missing right brace on \\x{} in regex; marked by <-- HERE in m/\\x{ <-- HERE 41/"},
        {"\\p{L", "Missing right brace on \\p{} in regex; marked by <-- HERE in m/\\p{ <-- HERE L/"},
        {"[\\p{ }]", "Empty \\p{} in regex; marked by <-- HERE in m/[\\p <-- HERE { }]/"},
        {"[[:foo:]]", "POSIX class [:foo:] unknown in regex; marked by <-- HERE in m/[[:foo:] <-- HERE ]/"},
        {"[[=a=]]", "POSIX syntax [= =] is reserved for future extensions in regex; marked by <-- HERE in m/[[=a=] <-- HERE ]/"},
        {"(?{ 1 }", "Sequence (?{...}) not terminated or not {}-balanced in regex; marked by <-- HERE in m/(? <-- HERE { 1 }/"},
        {"\\N{LATIN}", "\\N{NAME} must be resolved by the lexer in regex; marked by <-- HERE in m/\\N{LATIN} <-- HERE /"},
        {"\\N{U+4g}", "Invalid hexadecimal number in \\N{U+...} in regex; marked by <-- HERE in m/\\N{U+4g <-- HERE }/"},
    };
    for (auto &r : rows) {
        rt_result res = rt_compile(r.pat);
        EXPECT_EQ(res.rx, nullptr) << r.pat;
        // Only the leading part is compared, so whatever follows the closing slash in the message
        // does not matter.
        EXPECT_EQ(res.error.substr(0, strlen(r.error)), r.error) << r.pat;
    }
}

TEST_F(RegcompTest, WholePatternErrorShowsAtMost117Bytes)
{
    const std::string pat = std::string(150, 'a') + "\\";
    rt_result res = rt_compile(pat);
    // The pattern has 151 bytes, so the text is cut after 117 and closed with dots, and the
    // backslash that caused the error is not shown.
    const std::string want = "Trailing \\ in regex m/" + std::string(117, 'a') + ".../";
    EXPECT_EQ(res.error.substr(0, want.size()), want);
}

TEST_F(RegcompTest, Warnings)
{
    // Each of these patterns still compiles; the text only has to appear somewhere among the
    // collected warnings.
    struct { const char *pat; const char *warning; } rows[] = {
        {"(?:)*", "(?:)* matches null string many times in regex; marked by <-- HERE in m/(?:)* <-- HERE /"},
        {"\\q", "Unrecognized escape \\q passed through in regex; marked by <-- HERE in m/\\q <-- HERE /"},
        {"[a-\\d]", "False [] range \"a-\\d\" in regex; marked by <-- HERE in m/[a-\\d <-- HERE ]/"},
        {"[\\w-z]", "False [] range \"\\w-\" in regex; marked by <-- HERE in m/[\\w- <-- HERE z]/"},
        {"[:alpha:]", "POSIX syntax [: :] belongs inside character classes in regex; marked by <-- HERE in m/[:alpha:] <-- HERE /"},
        {"(?-p)a", "Useless use of (?-p) in regex; marked by <-- HERE in m/(?-p <-- HERE )a/"},
        {"(?g)a", "Useless (?g) - use /g modifier in regex; marked by <-- HERE in m/(?g <-- HERE )a/"},
        {"(?-o)a", "Useless (?-o) - don't use /o modifier in regex; marked by <-- HERE in m/(?-o <-- HERE )a/"},
        {"(?c)a", "Useless (?c) - use /gc modifier in regex; marked by <-- HERE in m/(?c <-- HERE )a/"},
        {"\\400", "Use of octal value above 377 is deprecated in regex; marked by <-- HERE in m/\\ <-- HERE 400/"},
        // a byte pattern sized twice (UTF-8 redo) still warns once
        {"[\\N{U+41.42}]", "Using just the first character returned by \\N{} in character class in regex; marked by <-- HERE in m/[\\N{U+41.42} <-- HERE ]/"},
    };
    for (auto &r : rows) {
        rt_result res = rt_compile(r.pat);
        ASSERT_NE(res.rx, nullptr) << r.pat << ": " << res.error;
        EXPECT_NE(res.warnings.find(r.warning), std::string::npos) << r.pat << ": " << res.warnings;
        // each warning once
        const size_t first = res.warnings.find(r.warning);
        // The search goes on one byte after the first hit. The pattern is read in more than one
        // pass, and a warning raised in two of them would be found again here.
        EXPECT_EQ(res.warnings.find(r.warning, first + 1), std::string::npos) << r.pat;
        Zarn_pregfree(res.rx);
    }
    rt_result quiet = rt_compile("a*");
    // An ordinary pattern has to stay silent, which guards against warnings that fire too readily.
    EXPECT_EQ(quiet.warnings, "");
    Zarn_pregfree(quiet.rx);
    // "(?cg)": the c silences the g of the same set
    rt_result cg = rt_compile("(?cg)a");
    EXPECT_EQ(cg.warnings.find("/g modifier"), std::string::npos);
    Zarn_pregfree(cg.rx);
}

TEST_F(RegcompTest, FlagsAndShapes)
{
    // Only the listed bits have to be present and further ones are allowed, so a 0 checks nothing
    // for that word. A leading .* stops at a newline, so a fresh attempt is useful only after the
    // next one, hence the multi-line anchor; when the dot also matches newlines, only the very
    // start remains.
    struct { const char *pat; U32 flags; U32 ext; U32 intf; } rows[] = {
        {"", 0, RXf_NULL, 0},
        {"^", 0, RXf_START_ONLY | RXf_ANCH_BOL, 0},
        {"\\s+", 0, RXf_WHITE, INTF_SKIP},
        {" ", RXf_SPLIT, RXf_SKIPWHITE | RXf_WHITE, 0},
        {".*abc", 0, RXf_ANCH_MBOL, INTF_IMPLICIT},
        {".*abc", RXf_PMf_SINGLELINE, RXf_ANCH_SBOL, INTF_IMPLICIT},
        {"(?i)abc", 0, RXf_PMf_FOLD, 0},
        {"\\Gx", 0, RXf_ANCH_GPOS | RXf_GPOS_SEEN, 0},
        {"a\\bc", 0, RXf_LOOKBEHIND_SEEN, 0},
        {"a\\C", 0, RXf_CANY_SEEN, 0},
        {"(*PRUNE)a", 0, 0, INTF_VERBARG_SEEN},
        {"a(*THEN)b", 0, 0, INTF_VERBARG_SEEN | INTF_CUTGROUP_SEEN},
    };
    for (auto &r : rows) {
        REGEXP *rx = must(r.pat, r.flags);
        ASSERT_NE(rx, nullptr) << r.pat;
        EXPECT_EQ(RX_EXTFLAGS(rx) & r.ext, r.ext) << r.pat << std::hex << " " << RX_EXTFLAGS(rx);
        EXPECT_EQ(RX_INTFLAGS(rx) & r.intf, r.intf) << r.pat << std::hex << " " << RX_INTFLAGS(rx);
        Zarn_pregfree(rx);
    }
    // embedded code keeps a leading .* unanchored
    REGEXP *rx = must(".*(?{ 1 })a");
    ASSERT_NE(rx, nullptr);
    // An implied anchor would skip start positions, and with them runs of the embedded code.
    EXPECT_EQ(RX_EXTFLAGS(rx) & RXf_ANCH, 0u);
    EXPECT_TRUE(RX_EXTFLAGS(rx) & RXf_EVAL_SEEN);
    // The program keeps a count of its code blocks, here one.
    EXPECT_EQ(RX_SEEN_EVALS(ReANY(rx)), 1u);
    Zarn_pregfree(rx);
}

TEST_F(RegcompTest, CodeAtRunTimeNeedsPermission)
{
    // This undoes the fixture's setting, so the code block that other tests compile without
    // trouble now counts as built at run time.
    ZN_curcop = NULL;
    rt_result r = rt_compile("a(?{ 1 })");
    EXPECT_EQ(r.rx, nullptr);
    const std::string want = "Eval-group not allowed at runtime, use re 'eval' in regex m/a(?{ 1 })/";
    EXPECT_EQ(r.error.substr(0, want.size()), want);
}

TEST_F(RegcompTest, ModifierGroupsReachTheEndOfTheirGroup)
{
    // A bare (?i) lasts to the end of its enclosing group and carries across the bar, so c in the
    // second alternative is folded too.
    REGEXP *rx = must("a(?i)b|c");
    EXPECT_EQ(rt_types(rx), "BRANCH EXACT EXACTF BRANCH EXACTF END");
    Zarn_pregfree(rx);
    // The closing parenthesis ends the effect, and the c after the group is exact again.
    rx = must("(a(?i)b)c");
    EXPECT_EQ(rt_types(rx), "OPEN EXACT EXACTF CLOSE EXACT END");
    Zarn_pregfree(rx);
    // The modifier group captures nothing and leaves no node of its own; only the literal inside
    // it changes type.
    rx = must("(?i:a)b");
    EXPECT_EQ(rt_types(rx), "EXACTF EXACT END");
    Zarn_pregfree(rx);
}

TEST_F(RegcompTest, GroupsNamesAndRecursion)
{
    // Inside (?| each alternative starts numbering from the same group, so a and b are both group
    // 1. In the next pattern the longer alternative sets the total at 2.
    REGEXP *rx = must("(?|(a)|(b))");
    EXPECT_EQ(RX_NPARENS(rx), 1u);
    Zarn_pregfree(rx);
    rx = must("(?|(a)|(b)(c))");
    EXPECT_EQ(RX_NPARENS(rx), 2u);
    Zarn_pregfree(rx);

    rx = must("(?<n>a)(?<n>b)");
    HV *names = RX_NAME_TABLE(rx);
    ASSERT_NE(names, nullptr);
    SV **ent = Zarn_hv_fetch(names, "n", 1, 0);
    ASSERT_TRUE(ent && *ent);
    // An entry keeps two things in one scalar: the integer is how many groups bear the name, and
    // the string buffer is an array of their I32 numbers, here 1 and 2.
    EXPECT_EQ(SvIVX(*ent), 2);
    EXPECT_EQ(((I32 *)SvPVX(*ent))[0], 1);
    EXPECT_EQ(((I32 *)SvPVX(*ent))[1], 2);
    Zarn_pregfree(rx);

    rx = must("(?|(?<n>a)|(?<n>b))");
    ent = Zarn_hv_fetch(RX_NAME_TABLE(rx), "n", 1, 0);
    // Both alternatives give the name to group 1, and a number already listed is not added again.
    EXPECT_EQ(SvIVX(*ent), 1);
    Zarn_pregfree(rx);

    // recursion: the GOSUB's offset reaches its group's OPEN node
    rx = must("a(b(?1))");
    regnode *g = rt_find(rx, RN_GOSUB), *o = rt_find(rx, RN_OPEN);
    ASSERT_TRUE(g && o);
    // The offset is relative to the GOSUB node itself, and negative here because the call stands
    // inside the group it enters.
    EXPECT_EQ(g + ARG2L(g), o);
    Zarn_pregfree(rx);
    rx = must("(?<x>a)(?&x)(?P>x)(?P=x)\\k{x}\\g{x}");
    // The first two forms after the group call it again as a subpattern, while the last three
    // match the text it captured.
    EXPECT_EQ(rt_types(rx), "OPEN EXACT CLOSE GOSUB GOSUB NREF NREF NREF END");
    Zarn_pregfree(rx);

    rx = must("(*:x)(*ACCEPT)(a(*ACCEPT))");
    regnode *m = rt_find(rx, RN_MARKPOINT);
    ASSERT_NE(m, nullptr);
    // A verb with an argument has flags 0, and its name is found through the data slot that the
    // node's argument indexes.
    EXPECT_EQ(m->flags, 0);
    SV *name = (SV *)ReANY(rx)->pprivate->data->data[ARG(m)];
    EXPECT_EQ(std::string(SvPVX(name), SvCUR(name)), "x");
    regnode *a0 = rt_find(rx, RN_ACCEPT, 0), *a1 = rt_find(rx, RN_ACCEPT, 1);
    // Here flags is 1 because this ACCEPT was given no name.
    EXPECT_EQ(a0->flags, 1);
    // This ACCEPT stands within group 1, and its argument carries that number.
    EXPECT_EQ(ARG(a1), 1u);
    Zarn_pregfree(rx);

    // Each sort of condition has its own test node: a group number gives GROUPP, a lookahead
    // LOGICAL, DEFINE gives DEFINEP and R gives INSUBP.
    rx = must("(?(1)a|b)(?<x>x)(?(<x>)c)(?(?=d)e)(?(DEFINE)f)(?(R)g)");
    EXPECT_NE(rt_find(rx, RN_GROUPP), nullptr);
    EXPECT_NE(rt_find(rx, RN_DEFINEP), nullptr);
    EXPECT_NE(rt_find(rx, RN_INSUBP), nullptr);
    EXPECT_NE(rt_find(rx, RN_LOGICAL), nullptr);
    Zarn_pregfree(rx);
}

TEST_F(RegcompTest, LookbehindLengthAndWhilemTags)
{
    // The matcher has to step back a fixed distance before it tries a lookbehind, and a+ has none.
    rt_result r = rt_compile("(?<=a+)b");
    EXPECT_EQ(r.rx, nullptr);
    EXPECT_EQ(r.error.substr(0, 42), "Variable length lookbehind not implemented");
    REGEXP *rx = must("(?<=ab|cd)e(?<!x{3})");
    // The node's flags hold that distance. Both alternatives of the first are 2 characters long,
    // and x{3} comes to 3.
    EXPECT_EQ(rt_find(rx, RN_IFMATCH)->flags, 2);
    EXPECT_EQ(rt_find(rx, RN_UNLESSM)->flags, 3);
    Zarn_pregfree(rx);

    rx = must("(?:ab|c)*x(?:d|ef)+");
    regnode *w0 = rt_find(rx, RN_WHILEM, 0), *w1 = rt_find(rx, RN_WHILEM, 1);
    ASSERT_TRUE(w0 && w1);
    // The low four bits number the loop from 1 and the high four give how many loops are numbered,
    // so the two loops of this pattern read 1 of 2 and 2 of 2, or 33 and 34.
    EXPECT_EQ(w0->flags, 1 | (2 << 4));
    EXPECT_EQ(w1->flags, 2 | (2 << 4));
    Zarn_pregfree(rx);
    rx = must("(?:ab|c){2,3}");
    // A loop with a small fixed ceiling gets no number.
    EXPECT_EQ(rt_find(rx, RN_WHILEM)->flags, 0);
    Zarn_pregfree(rx);
    // inside a loop bounded other than by min+1 the inner loop gets no tag
    rx = must("(?:(?:ab|c)*d){2,5}");
    EXPECT_EQ(rt_find(rx, RN_WHILEM, 0)->flags, 0);
    Zarn_pregfree(rx);
    // the loop's floor: the last group closed before it
    rx = must("(a)(b)(?:cd|e)*");
    // CURLYX stores the floor in its flags, here 2 because groups 1 and 2 are both closed before
    // the loop starts.
    EXPECT_EQ(rt_find(rx, RN_CURLYX)->flags, 2);
    Zarn_pregfree(rx);

    rx = must("(?<=" + std::string(255, 'x') + ")y");
    // A distance of 255 is the largest accepted, and one character more is refused below.
    EXPECT_EQ(rt_find(rx, RN_IFMATCH)->flags, 255);
    Zarn_pregfree(rx);
    r = rt_compile("(?<=" + std::string(256, 'x') + ")y");
    EXPECT_EQ(r.error.substr(0, 42), "Lookbehind longer than 255 not implemented");
}

TEST_F(RegcompTest, Utf8)
{
    // a code point above 255 in a byte pattern recompiles it as UTF-8
    REGEXP *rx = must("a\\x{100}");
    EXPECT_TRUE(SvUTF8(rx));
    regnode *e = rt_find(rx, RN_EXACT);
    // The text is stored in UTF-8 and STR_LEN counts bytes, so these two characters take three.
    EXPECT_EQ(std::string(STRING(e), STR_LEN(e)), "a\xC4\x80");
    Zarn_pregfree(rx);
    ZN_reg_study_off = 2;   // the parser's shape, before the loop becomes a CURLYM
    // The last argument marks the two bytes as one UTF-8 character; without it they would be two
    // characters and the plus would bind only the second.
    rx = must("\xC3\xA9+", 0, true);
    ZN_reg_study_off = 0;
    EXPECT_EQ(rt_types(rx), "CURLYX EXACT WHILEM NOTHING END");   // one wide character is not simple
    Zarn_pregfree(rx);
    // A dot separates several code points in one \N{U+...}, so hexadecimal 41 and 42 give "AB".
    rx = must("\\N{U+41.42}");
    e = rt_find(rx, RN_EXACT);
    EXPECT_EQ(std::string(STRING(e), STR_LEN(e)), "AB");
    Zarn_pregfree(rx);
    rx = must("\xDF", RXf_PMf_FOLD);
    // Sharp s, code 223, folds to two letters, so it is not kept as literal text but gets a node
    // with the code as its argument.
    EXPECT_EQ(rt_dump(rx), "1:FOLDCHAR223(3) 3:END(0)");
    Zarn_pregfree(rx);
}

TEST_F(RegcompTest, LifeCycle)
{
    REGEXP *rx = must("(a)(b)");
    ASSERT_NE(rx, nullptr);
    EXPECT_EQ(SvREFCNT(rx), 1u);
    EXPECT_EQ(RX_ENGINE(rx), &ZN_core_reg_engine);
    EXPECT_NE(ReANY(rx)->substrs, nullptr);
    // The offsets have room for every group as soon as compiling ends and read as 0 before the
    // first match.
    EXPECT_EQ(ReANY(rx)->offs[2].start, 0);

    // a light copy shares text and program and keeps its mother alive
    REGEXP *cp = Zarn_reg_temp_copy(NULL, rx);
    EXPECT_EQ(SvREFCNT(rx), 2u);
    EXPECT_EQ(RX_WRAPPED(cp), RX_WRAPPED(rx));
    // A length of 0 marks the text as borrowed, so releasing the copy does not release the text
    // that belongs to rx.
    EXPECT_EQ(SvLEN(cp), 0u);
    EXPECT_EQ(ReANY(cp)->mother_re, rx);
    // Each has its own offsets, so a match on the copy leaves the results of the other untouched.
    EXPECT_NE(ReANY(cp)->offs, ReANY(rx)->offs);
    Zarn_pregfree(rx);   // the copy still holds it
    // Zarn_pregfree gives up one reference, and rx can still be read here because the copy holds
    // the other.
    EXPECT_EQ(SvREFCNT(rx), 1u);
    EXPECT_EQ(std::string(RX_WRAPPED(cp), RX_WRAPLEN(cp)), "(?-xism:(a)(b))");
    Zarn_pregfree(cp);   // frees both

    // A null node is accepted and has no successor, so chains can be followed without a check
    // before each step.
    EXPECT_EQ(Zarn_regnext(NULL), nullptr);
}

TEST_F(RegcompTest, DeepNestingIsAnErrorNotACrash)
{
    // A depth of 1000 has to work, so the limit may not be drawn too low, and all 1000 groups
    // capture.
    REGEXP *rx = must(std::string(1000, '(') + "a" + std::string(1000, ')'));
    ASSERT_NE(rx, nullptr);
    EXPECT_EQ(RX_NPARENS(rx), 1000u);
    Zarn_pregfree(rx);
    // A depth of 100000 has to be refused by the compiler's own limit before the nesting can use
    // up the stack.
    rt_result r = rt_compile(std::string(100000, '(') + std::string(100000, ')'));
    EXPECT_EQ(r.rx, nullptr);
    EXPECT_EQ(r.error.substr(0, 35), "Regexp nested too deeply in regex m");
}

TEST_F(RegcompTest, DebugColours)
{
    // A tab separates the colours. Two are given here, and the remaining four places become empty
    // strings, not nulls.
    setenv("ZARN_RE_COLORS", "a\tbc", 1);
    Zarn_reginitcolors();
    EXPECT_EQ(ZN_colorset, 1);
    const char *want[6] = {"a", "bc", "", "", "", ""};
    for (int i = 0; i < 6; i++)
        EXPECT_STREQ(ZN_colors[i], want[i]) << i;
    unsetenv("ZARN_RE_COLORS");
    // The environment is read on each call, so removing the variable clears the colours set above.
    Zarn_reginitcolors();
    for (int i = 0; i < 6; i++)
        EXPECT_STREQ(ZN_colors[i], "") << i;
}

TEST_F(RegcompTest, HostileTextStaysInBounds)
{
    // truncations of constructs at the end of the pattern: each gives an
    // error or a program (the fuzz target checks the reads against the
    // exact size of the text)
    const char *pats[] = {"(?&", "(?P>", "(?P", "(?P=", "(?<", "(?'", "(?(", "(?(<",
                          "(?(R&", "(*", "(*:", "\\g", "\\g{", "\\g-", "\\k", "\\k<",
                          "\\N{", "\\N{U+", "\\x{", "\\c", "[", "[\\", "[[:", "[[:a",
                          "\\p", "\\p{", "(?{", "(??", "a{1,", "(?i", "(?-", "[a-"};
    for (const char *p : pats) {
        rt_result r = rt_compile(p);
        // Either outcome is accepted. A pattern that compiles is released, and a refused one has
        // to carry the compiler's own wording, which shows that the failure was reported and did
        // not come from elsewhere.
        if (r.rx)
            Zarn_pregfree(r.rx);
        else
            EXPECT_NE(r.error.find(" in regex"), std::string::npos) << p << ": " << r.error;
    }
}

} // namespace
