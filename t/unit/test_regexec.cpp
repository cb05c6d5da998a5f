// The matcher, driven through the engine record's exec operation on
// patterns compiled by the pattern compiler.
#include <gtest/gtest.h>

#include <string>
#include <random>
#include <vector>

#include "test_foundation_support.h"
#include "regexec.h"
#include "regcomp_study.h"
#include "regexec_int.h"

extern "C" PMOP *ZN_curpm;

namespace {

const char *kUnset = "<unset>";

// runs f, which must croak, and gives the croak's text (printed to the
// error stream while no eval frame catches it)
template <class F>
std::string croak_of(F f)
{
    testing::internal::CaptureStderr();
    int rc = zn_catch(f);
    std::string text = testing::internal::GetCapturedStderr();
    if (rc == 0)
        return "(no croak)";
    return text;
}

struct Matched {
    bool ok = false;
    int start = -1, end = -1;
    std::vector<std::string> groups;  // 1..nparens, kUnset when unset
};

// patterns compiled by the running test, released when it ends
std::vector<REGEXP *> g_patterns;

REGEXP *compile(const std::string &pat, U32 flags = 0)
{
    REGEXP *rx = NULL;
    SV *p = Zarn_newSVpvn(pat.data(), pat.size());
    int rc = zn_catch([&] { rx = Zarn_pregcomp(p, flags); });
    EXPECT_EQ(rc, 0) << "compile failed: " << pat;
    if (rx)
        g_patterns.push_back(rx);
    return rx;
}

// runs one match of rx over subj from offset `from`; the subject scalar
// stays alive with the pattern's offsets pointing into it
Matched run(REGEXP *rx, SV *s, int from = 0, U32 xflags = 0)
{
    Matched m;
    regexp *r = ReANY(rx);
    char *beg = SvPVX(s);
    I32 ok = 0;
    int rc = zn_catch([&] {
        ok = r->engine->exec(rx, beg + from, beg + SvCUR(s), beg, 0, s, NULL, xflags);
    });
    EXPECT_EQ(rc, 0);
    m.ok = ok != 0;
    if (!m.ok)
        return m;
    m.start = r->offs[0].start;
    m.end = r->offs[0].end;
    for (U32 i = 1; i <= r->nparens; i++) {
        if (i > r->lastparen || r->offs[i].start == -1 || r->offs[i].end == -1)
            m.groups.push_back(kUnset);
        else
            m.groups.push_back(std::string(r->subbeg + r->offs[i].start,
                                           r->offs[i].end - r->offs[i].start));
    }
    return m;
}

Matched match(const std::string &pat, const std::string &subj, U32 flags = 0)
{
    REGEXP *rx = compile(pat, flags);
    if (!rx)
        return Matched();
    SV *s = Zarn_newSVpvn(subj.data(), subj.size());
    return run(rx, s);
}

std::string show(const Matched &m)
{
    if (!m.ok)
        return "no match";
    std::string r = std::to_string(m.start) + ".." + std::to_string(m.end);
    for (auto &g : m.groups)
        r += " [" + g + "]";
    return r;
}

class Regexec : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zn_boot(); }
    void TearDown() override
    {
        for (REGEXP *rx : g_patterns)
            SvREFCNT_dec(rx);
        g_patterns.clear();
    }
};

struct Case {
    const char *pat;
    U32 flags;
    const char *subj;
    const char *want;  // show() of the expected result
};

const U32 I = RXf_PMf_FOLD, M = RXf_PMf_MULTILINE, S = RXf_PMf_SINGLELINE;

// Expected positions and captures worked out by hand from the matching rules.
const Case kCases[] = {
    // literals, any-character and anchors
    {"abc", 0, "xxabcx", "2..5"},
    {"abc", 0, "ababd", "no match"},
    {"a.c", 0, "a\nc abc", "4..7"},
    {"a.c", S, "a\nc", "0..3"},
    {"^b", 0, "a\nb", "no match"},
    {"^b", M, "a\nb", "2..3"},
    {"^foo", M, "xfoo\nfoo", "5..8"},
    {"^", M, "a\n", "0..0"},
    {"^$", M, "a\n", "no match"},  // no line starts after a final newline
    {"^$", M, "a\n\n", "2..2"},
    {"a$", 0, "a\n", "0..1"},
    {"a$", 0, "a\nb", "no match"},
    {"a$", M, "a\nb", "0..1"},
    {"a\\z", 0, "a\n", "no match"},
    {"a\\Z", 0, "a\n", "0..1"},
    {"\\Ab", 0, "ab", "no match"},
    {"\\n+\\Z\\n", 0, "\n\n", "0..2"},
    {"x\\b", 0, "x y", "0..1"},
    {"\\bx", 0, "x", "0..1"},
    {"a\\B", 0, "a ab", "2..3"},
    // case-insensitive literals and classes
    {"ABC", I, "xaBc", "1..4"},
    {"[a-c]+", 0, "xxbcay", "2..5"},
    {"[^a-c]+", 0, "abxyc", "2..4"},
    {"[a-c]+", I, "xBCa", "1..4"},
    {"\\w+", 0, "  foo_1 ", "2..7"},
    {"\\W", 0, "ab\0c", "2..3"},
    {"\\w", 0, "\0", "no match"},
    {"\\s+\\S", 0, "a \t\nb", "1..5"},
    {"\\d+\\D", 0, "x123y", "1..5"},
    {"[\\d-]+", 0, "x1-2y", "1..4"},
    // alternation is leftmost, not longest
    {"(a|ab)(c|bcd)", 0, "abcd", "0..4 [a] [bcd]"},
    {"(?:ab|a)c", 0, "abc", "0..3"},
    {"(?:a|ab)c", 0, "abc", "0..3"},
    {"(a)|b", 0, "b", "0..1 [<unset>]"},
    {"(?:(a)x|ab)", 0, "ab", "0..2 [<unset>]"},  // a failed branch unsets its groups
    {"(?:(a)|(b))+", 0, "ab", "0..2 [a] [b]"},  // earlier iterations stay
    // greedy, minimal and possessive quantifiers
    {"a*", 0, "aaa", "0..3"},
    {"a+?", 0, "aaa", "0..1"},
    {"a*?b", 0, "aaab", "0..4"},
    {"a+?b", 0, "xaaab", "1..5"},
    {"a+?(?:b|c)", 0, "aac", "0..3"},
    {"a{2,3}", 0, "aaaa", "0..3"},
    {"a{2,3}?", 0, "aaaa", "0..2"},
    {"a{2}", 0, "a", "no match"},
    {"x{0}y", 0, "xy", "1..2"},
    {"(a)+b", 0, "aaab", "0..4 [a]"},
    {"(a)*b", 0, "b", "0..1 [<unset>]"},
    {"(ab)+c", 0, "ababc", "0..5 [ab]"},
    {"(ab){2,}?", 0, "ababab", "0..4 [ab]"},
    {"(?:a|b)*c", 0, "abbac", "0..5"},
    {"(?:a|bc)*?c", 0, "abcc", "0..4"},
    {"(a|bc)*$", 0, "abca", "0..4 [a]"},
    {"a++a", 0, "aaa", "no match"},
    {"a*+b", 0, "aab", "0..3"},
    {"(?:ab)*+a", 0, "ababa", "0..5"},
    {"(?>a*)a", 0, "aaa", "no match"},
    {"(?>a|ab)c", 0, "abc", "no match"},
    {"(?>ab|a)c", 0, "abc", "0..3"},
    {"^(?:a?)*$", 0, "aa", "0..2"},
    {"(a*)*b", 0, "aab", "0..3 []"},
    {"(a*)+b", 0, "b", "0..1 []"},
    // look-around
    {"a(?=b)", 0, "acab", "2..3"},
    {"a(?!b)", 0, "abac", "2..3"},
    {"(?<=b)a", 0, "aba", "2..3"},
    {"(?<!b)a", 0, "ba a", "3..4"},
    {"(?<=abc)d", 0, "abd", "no match"},
    {"(?<!abc)d", 0, "ad", "1..2"},
    {"(?=(a+))a*b", 0, "aaab", "0..4 [aaa]"},
    // conditionals
    {"^(a)?(?(1)b|c)", 0, "ab", "0..2 [a]"},
    {"^(a)?(?(1)b|c)", 0, "c", "0..1 [<unset>]"},
    {"^(a)?(?(1)b|c)", 0, "ac", "no match"},
    {"(?(?=a)ab|cd)", 0, "xcd", "1..3"},
    {"(?(DEFINE)(a))b", 0, "ab", "1..2 [<unset>]"},
    // back-references
    {"(a+)b\\1", 0, "aabaa", "0..5 [aa]"},
    {"(a+)b\\1", 0, "aaba", "1..4 [a]"},
    {"(a)|\\1", 0, "x", "no match"},
    {"()x\\1", 0, "x", "0..1 []"},
    {"(ab)\\1", I, "abAB", "0..4 [ab]"},
    {"(?i)(ab)\\1", 0, "aBAb", "0..4 [aB]"},
    {"(?<n>.)\\k<n>", 0, "abbc", "1..3 [b]"},
    // line breaks, vertical and horizontal space, clusters, single bytes
    {"\\R", 0, "a\r\nb", "1..3"},
    {"\\R{2}", 0, "\r\n\n", "0..3"},
    {"\\v+", 0, "a\n\x0b\fb", "1..4"},
    {"\\h+", 0, "a \t\xa0" "b", "1..4"},
    {"\\V", 0, "\n", "no match"},
    {"\\H+", 0, " ab ", "1..3"},
    {"\\X", 0, "\r\n", "0..2"},
    {"a\\Cb", 0, "axb", "0..3"},
    // \K keeps what came before out of the match
    {"ab\\Kc", 0, "abc", "2..3"},
    {"a\\Kb|ac", 0, "ac", "0..2"},
    // \G without pos() stands for the start
    {"\\Ga", 0, "ba", "no match"},
};

TEST_F(Regexec, TableOfPatterns)
{
    for (const Case &c : kCases) {
        std::string subj(c.subj);
        if (strcmp(c.pat, "\\W") == 0 || strcmp(c.pat, "\\w") == 0)
            subj = std::string(c.subj, strcmp(c.pat, "\\W") == 0 ? 4 : 1);
        EXPECT_EQ(show(match(c.pat, subj, c.flags)), c.want)
            << "pattern /" << c.pat << "/ on \"" << c.subj << "\"";
    }
}

// A choice point per iteration, far more than one stack block holds: the
// state stack grows in blocks, and the C stack is never used for it.
TEST_F(Regexec, DeepBacktrackingStaysOffTheCStack)
{
    std::string a(200000, 'a');
    EXPECT_EQ(show(match("^(?:a|bc)*$", a)), "0..200000");
    std::string b = a + "c";
    EXPECT_EQ(show(match("^(?:a|bc)*$", b)), "no match");
    // after the match only the first block is kept
    ASSERT_NE(ZN_regmatch_slab, nullptr);
    EXPECT_EQ(ZN_regmatch_slab->next, nullptr);
    // and a match that needs the blocks again allocates them again
    EXPECT_EQ(show(match("^(?:a|bc)*$", a)), "0..200000");
}

// Each iteration of a loop saves every group it may change: with many
// groups one save is larger than any single growth of the save stack.
TEST_F(Regexec, LoopOverManyGroups)
{
    std::string pat = "^(?:";
    for (int i = 0; i < 300; i++)
        pat += "(a)";
    pat += "|b)*$";
    std::string subj;
    for (int i = 0; i < 20; i++)
        subj += std::string(300, 'a') + "b";
    Matched m = match(pat, subj);
    EXPECT_EQ(m.start, 0);
    EXPECT_EQ(m.end, (int)subj.size());
    ASSERT_EQ(m.groups.size(), 300u);
    EXPECT_EQ(m.groups[299], "a");
}

// A loop with no upper limit keeps going past 32767 iterations.
TEST_F(Regexec, UnlimitedComplexLoopPassesTheRecursionLimit)
{
    std::string s;
    for (int i = 0; i < 40000; i++)
        s += "ab";
    s += "c";
    EXPECT_EQ(show(match("^(?:ab|b)*c", s)), "0.." + std::to_string(s.size()));
    EXPECT_EQ(show(match("^(?:ab|b)*?c", s)), "0.." + std::to_string(s.size()));
}

TEST_F(Regexec, SuperLinearCacheStopsNestedLoops)
{
    std::string s(40, 'x');
    s += "zy";
    REGEXP *rx = compile("(x+x+)+y");
    ASSERT_NE(rx, nullptr);
    SV *sv = Zarn_newSVpvn(s.data(), s.size());
    const clock_t t0 = clock();
    EXPECT_FALSE(run(rx, sv).ok);
    EXPECT_LT(double(clock() - t0) / CLOCKS_PER_SEC, 1.0);
    // the same pattern still finds a real match
    std::string t = std::string(30, 'x') + "y";
    SV *tv = Zarn_newSVpvn(t.data(), t.size());
    EXPECT_EQ(show(run(rx, tv)), "0..31 [" + std::string(30, 'x') + "]");
}

TEST_F(Regexec, MinimumEndAndStartOffset)
{
    REGEXP *rx = compile("a*");
    SV *s = Zarn_newSVpvn("baaa", 4);
    regexp *r = ReANY(rx);
    char *b = SvPVX(s);
    // the match must end at least 2 past the search start
    ASSERT_TRUE(r->engine->exec(rx, b, b + 4, b, 2, s, NULL, 0));
    EXPECT_EQ(r->offs[0].start, 1);
    EXPECT_EQ(r->offs[0].end, 4);
    // starting the search inside the subject keeps offsets from its start
    EXPECT_EQ(show(run(compile("a"), s, 2)), "2..3");
}

TEST_F(Regexec, CopiedSubjectSurvivesChanges)
{
    REGEXP *rx = compile("(b+)");
    SV *s = Zarn_newSVpvn("abbc", 4);
    regexp *r = ReANY(rx);
    char *b = SvPVX(s);
    ASSERT_TRUE(r->engine->exec(rx, b, b + 4, b, 0, s, NULL, EXEC_COPY_SUBJECT));
    memcpy(SvPVX(s), "xxxx", 4);
    SV *out = Zarn_newSV(0);
    r->engine->numbered_buff_FETCH(rx, 1, out);
    EXPECT_EQ(std::string(SvPVX(out), SvCUR(out)), "bb");
    r->engine->numbered_buff_FETCH(rx, -2, out);
    EXPECT_EQ(std::string(SvPVX(out), SvCUR(out)), "a");
    r->engine->numbered_buff_FETCH(rx, -1, out);
    EXPECT_EQ(std::string(SvPVX(out), SvCUR(out)), "c");
    EXPECT_EQ(r->engine->numbered_buff_LENGTH(rx, out, 1), 2);
    EXPECT_EQ(r->engine->numbered_buff_LENGTH(rx, out, -1), 1);
}

TEST_F(Regexec, CaptureVariablesAreReadOnly)
{
    REGEXP *rx = compile("(a)|(b)");
    SV *s = Zarn_newSVpvn("b", 1);
    ASSERT_TRUE(run(rx, s).ok);
    regexp *r = ReANY(rx);
    SV *out = Zarn_newSVpvn("x", 1);
    r->engine->numbered_buff_FETCH(rx, 1, out);
    EXPECT_FALSE(SvOK(out));
    EXPECT_EQ(r->engine->numbered_buff_LENGTH(rx, out, 1), 0);
    r->engine->numbered_buff_FETCH(rx, 5, out);
    EXPECT_FALSE(SvOK(out));
    SV *v = Zarn_newSVpvn("z", 1);
    EXPECT_EQ(croak_of([&] { r->engine->numbered_buff_STORE(rx, 1, v); }),
              "Modification of a read-only value attempted.\n");
    ZN_localizing = 1;
    int rc = zn_catch([&] { r->engine->numbered_buff_STORE(rx, 1, v); });
    ZN_localizing = 0;
    EXPECT_EQ(rc, 0);
}

// A failed match right after a successful one of the same pattern, while
// that one is the current match, leaves its captures alone.
TEST_F(Regexec, FailedRematchKeepsCurrentResult)
{
    REGEXP *rx = compile("(\\d+)");
    SV *s = Zarn_newSVpvn("ab12", 4);
    ASSERT_TRUE(run(rx, s).ok);
    PMOP pm;
    memset(&pm, 0, sizeof pm);
    pm.op_pmpattern = rx;
    PMOP *saved = ZN_curpm;
    ZN_curpm = &pm;
    SV *t = Zarn_newSVpvn("none", 4);
    EXPECT_FALSE(run(rx, t).ok);
    regexp *r = ReANY(rx);
    EXPECT_EQ(r->offs[1].start, 2);
    EXPECT_EQ(r->offs[1].end, 4);
    ZN_curpm = saved;
}

TEST_F(Regexec, Utf8Subjects)
{
    // "é" then "b": a dot takes the whole two-byte character
    SV *s = Zarn_newSVpvn("x\xC3\xA9" "b", 4);
    SvUTF8_on(s);
    EXPECT_EQ(show(run(compile("x.b"), s)), "0..4");
    EXPECT_EQ(show(run(compile(".{2}"), s)), "0..3");
    EXPECT_EQ(show(run(compile("(?<=\\x{e9})b"), s)), "3..4");
    EXPECT_EQ(show(run(compile("\\w+"), s)), "0..4");
    SV *u = Zarn_newSVpvn("\xC3\xA9\xC3\x89 \xC3\xA9", 7);
    SvUTF8_on(u);
    EXPECT_EQ(show(run(compile("(.)\\1", I), u)), "0..4 [\xC3\xA9]");
    EXPECT_EQ(show(run(compile("\\b.\\z"), u)), "5..7");
    // classes: ranges above Latin-1 come from the class definition
    SV *w = Zarn_newSVpvn("a\xC4\x80\xC8\x80z", 6);
    SvUTF8_on(w);
    EXPECT_EQ(show(run(compile("[\\x{100}-\\x{1ff}]+"), w)), "1..3");
    EXPECT_EQ(show(run(compile("[^a]+"), w)), "1..6");
    EXPECT_EQ(show(run(compile("[\\w\\x{200}]{3}"), w)), "0..5");  // \x{100} is a word character
    EXPECT_EQ(show(run(compile("[^\\x{100}a]+"), w)), "3..6");
    SV *t = Zarn_newSVpvn("\xC3\x89" "B", 3);
    SvUTF8_on(t);
    EXPECT_EQ(show(run(compile("\\xe9b", I), t)), "0..3");
}

// Latin-1 folds are worked out without the fold tables: they must agree
// with the tables' first code point for every byte
TEST_F(Regexec, Latin1FoldsAgreeWithTheTables)
{
    for (UV c = 0; c < 256; c++) {
        U8 fb[UTF8_MAXBYTES * 3 + 1];
        STRLEN fl = 0;
        const UV want = Zarn_to_uni_fold(c, fb, &fl);
        EXPECT_EQ(S_fold_first(c), fl ? want : c) << std::hex << c;
    }
    // the next block still comes from the tables
    EXPECT_EQ(S_fold_first(0x100), 0x101u);
    EXPECT_EQ(S_fold_first(0x17F), (UV)'s');
}

TEST_F(Regexec, CorruptProgramIsRefused)
{
    REGEXP *rx = compile("a");
    regexp *r = ReANY(rx);
    regnode *prog = RXi_PROGRAM(r->pprivate);
    SV *s = Zarn_newSVpvn("a", 1);
    prog[0].flags = 0;
    char *b = SvPVX(s);
    EXPECT_EQ(croak_of([&] { r->engine->exec(rx, b, b + 1, b, 0, s, NULL, 0); }),
              "corrupted regexp program.\n");
    prog[0].flags = REG_MAGIC;
    EXPECT_TRUE(run(rx, s).ok);
}

// Hand-assembled programs for the nodes the optimiser makes (CURLYN,
// CURLYM and the WHILEM cache tags), installed in a pattern the compiler
// made with the same number of groups.
class Asm {
public:
    std::vector<U32> u{0};  // unit 0: the magic unit
    int node(U8 type, U8 flags = 0)
    {
        U32 w = 0;
        regnode *n = (regnode *)&w;
        n->type = type;
        n->flags = flags;
        u.push_back(w);
        return (int)u.size() - 1;
    }
    int node1(U8 type, U32 arg, U8 flags = 0)
    {
        int i = node(type, flags);
        u.push_back(arg);
        return i;
    }
    int curly(U8 type, U16 min, U16 max, U8 flags = 0)
    {
        int i = node(type, flags);
        U32 w = 0;
        ((U16 *)&w)[0] = min;
        ((U16 *)&w)[1] = max;
        u.push_back(w);
        return i;
    }
    int exact(const std::string &str)
    {
        int i = node(RN_EXACT, (U8)str.size());
        std::vector<U32> pad((str.size() + 3) / 4, 0);
        memcpy(pad.data(), str.data(), str.size());
        u.insert(u.end(), pad.begin(), pad.end());
        return i;
    }
    void link(int from, int to) { ((regnode *)&u[from])->next_off = (U16)(to - from); }
    // each node in the list continues at the next one
    void chain(std::initializer_list<int> nodes)
    {
        const int *p = nodes.begin();
        for (; p + 1 < nodes.end(); p++)
            link(p[0], p[1]);
    }
    REGEXP *install(REGEXP *rx)
    {
        ((regnode *)&u[0])->flags = REG_MAGIC;
        regexp *r = ReANY(rx);
        reg_program *pr = (reg_program *)Zarn_safesyscalloc(1, sizeof(reg_program) + u.size() * 4);
        pr->proglen = (U32)u.size() - 1;
        memcpy(pr->program_units, u.data(), u.size() * 4);
        // the compiled program's data slots (the optimiser's start class)
        // go with it
        Zarn_regfree_internal(rx);
        r->pprivate = pr;
        r->minlen = 0;
        r->extflags &= ~(RXf_ANCH | RXf_GPOS_SEEN);
        r->intflags = 0;
        for (int i = 0; i < 3; i++) {
            if (i < 2) {   // the check entry holds no reference of its own
                SvREFCNT_dec(r->substrs->data[i].substr);
                SvREFCNT_dec(r->substrs->data[i].utf8_substr);
            }
            r->substrs->data[i].substr = r->substrs->data[i].utf8_substr = NULL;
        }
        r->extflags &= ~(RXf_USE_INTUIT_NOML | RXf_USE_INTUIT_ML | RXf_CHECK_ALL | RXf_NOSCAN);
        return rx;
    }
};

// (a)+b, one group around a single-character node
REGEXP *curlyn(U16 min, U16 max, bool minimal)
{
    Asm a;
    int mm = minimal ? a.node(RN_MINMOD) : 0;
    int c = a.curly(RN_CURLYN, min, max, 1);
    int o = a.node1(RN_OPEN, 1);
    int x = a.exact("a");
    int cl = a.node1(RN_CLOSE, 1);
    int b = a.exact("b");
    int e = a.node(RN_END);
    if (minimal)
        a.link(mm, c);
    a.chain({o, x, cl});
    a.chain({c, b, e});
    return a.install(compile("(a)"));
}

// (ab)+ab? ... a fixed-length body of two characters in group 1, then "c"
REGEXP *curlym(U16 min, U16 max, bool minimal, U8 paren)
{
    Asm a;
    int mm = minimal ? a.node(RN_MINMOD) : 0;
    int c = a.curly(RN_CURLYM, min, max, paren);
    int o = paren ? a.node1(RN_OPEN, 1) : 0;
    int x = a.exact("ab");
    int cl = paren ? a.node1(RN_CLOSE, 1) : 0;
    int sc = a.node(RN_SUCCEED);
    int t = a.exact("c");
    int e = a.node(RN_END);
    if (minimal)
        a.link(mm, c);
    if (paren)
        a.chain({o, x, cl, sc});
    else
        a.chain({x, sc});
    a.chain({c, t, e});
    return a.install(compile(paren ? "(z)" : "z"));
}

std::string on(REGEXP *rx, const std::string &subj)
{
    SV *s = Zarn_newSVpvn(subj.data(), subj.size());
    return show(run(rx, s));
}

TEST_F(Regexec, RepeatedGroupOfOneCharacter)
{
    EXPECT_EQ(on(curlyn(1, REG_INFTY, false), "aaab"), "0..4 [a]");
    EXPECT_EQ(on(curlyn(0, REG_INFTY, false), "b"), "0..1 [<unset>]");
    EXPECT_EQ(on(curlyn(2, 3, false), "xaaaab"), "2..6 [a]");
    EXPECT_EQ(on(curlyn(2, 3, false), "xab"), "no match");
    EXPECT_EQ(on(curlyn(1, REG_INFTY, true), "aaab"), "0..4 [a]");
    EXPECT_EQ(on(curlyn(3, 2, false), "aaab"), "no match");
}

TEST_F(Regexec, RepeatedFixedLengthPiece)
{
    EXPECT_EQ(on(curlym(1, REG_INFTY, false, 1), "xababc"), "1..6 [ab]");
    EXPECT_EQ(on(curlym(0, REG_INFTY, false, 1), "c"), "0..1 [<unset>]");
    EXPECT_EQ(on(curlym(0, 1, false, 1), "ababc"), "2..5 [ab]");
    EXPECT_EQ(on(curlym(2, 2, false, 0), "abc ababc"), "4..9");
    EXPECT_EQ(on(curlym(1, REG_INFTY, true, 1), "ababc"), "0..5 [ab]");
    EXPECT_EQ(on(curlym(1, 1, true, 1), "ababc"), "2..5 [ab]");
}

// (?:x+x+)+y with the loop's cache tag: one slot per position for loop 1
REGEXP *nested_loops(U8 tag)
{
    Asm a;
    int cx = a.curly(RN_CURLYX, 1, REG_INFTY, 0);
    int p1 = a.node(RN_PLUS);
    a.exact("x");
    int p2 = a.node(RN_PLUS);
    a.exact("x");
    int w = a.node(RN_WHILEM, tag);
    int n = a.node(RN_NOTHING);
    int y = a.exact("y");
    int e = a.node(RN_END);
    a.chain({p1, p2, w});
    a.chain({cx, n, y, e});
    return a.install(compile("a"));
}

TEST_F(Regexec, CacheTagMakesNestedLoopsLinear)
{
    std::string s = std::string(28, 'x') + "zy";
    REGEXP *rx = nested_loops(0x11);
    clock_t t0 = clock();
    EXPECT_EQ(on(rx, s), "no match");
    EXPECT_LT(double(clock() - t0) / CLOCKS_PER_SEC, 0.5);
    EXPECT_EQ(on(rx, "xxxy"), "0..4");
    EXPECT_EQ(on(rx, "xy"), "no match");
    // the same loop untagged gives the same answers (on a short subject)
    EXPECT_EQ(on(nested_loops(0), std::string(12, 'x') + "zy"), "no match");
    EXPECT_EQ(on(nested_loops(0), "xxxy"), "0..4");
}

TEST_F(Regexec, RecursionLimitWarningIsGivenOnce)
{
    std::string s;
    for (int i = 0; i < 33000; i++)
        s += "ab";
    s += "c";
    REGEXP *rx = compile("^(?:ab|b)*c");
    const U8 saved = ZN_dowarn;
    ZN_dowarn |= G_WARN_ON;
    testing::internal::CaptureStderr();
    std::string got = on(rx, s);
    std::string err = testing::internal::GetCapturedStderr();
    ZN_dowarn = saved;
    EXPECT_EQ(got, "0.." + std::to_string(s.size()));
    const std::string w = "Complex regular subexpression recursion limit (32766) exceeded";
    ASSERT_NE(err.find(w), std::string::npos) << err;
    EXPECT_EQ(err.find(w, err.find(w) + 1), std::string::npos);
    // below the limit there is no warning
    ZN_dowarn |= G_WARN_ON;
    testing::internal::CaptureStderr();
    on(rx, "ababc");
    err = testing::internal::GetCapturedStderr();
    ZN_dowarn = saved;
    EXPECT_EQ(err, "");
}

TEST_F(Regexec, NamedCaptures)
{
    REGEXP *rx = compile("(?<x>z)?b");
    ASSERT_TRUE(run(rx, Zarn_newSVpvn("abc", 3)).ok);
    regexp *r = ReANY(rx);
    ASSERT_NE(RX_NAME_TABLE(rx), nullptr);
    SV *x = Zarn_newSVpvn("x", 1);
    EXPECT_EQ(r->engine->named_buff(rx, x, NULL, NBUFF_FETCH | NBUFF_ONE), nullptr);
    SV *all = r->engine->named_buff(rx, x, NULL, NBUFF_FETCH | NBUFF_ALL);
    ASSERT_NE(all, nullptr);
    AV *av = (AV *)SvRV(all);
    ASSERT_EQ(AvFILLp(av), 0);
    EXPECT_FALSE(SvOK(AvARRAY(av)[0]));
    EXPECT_EQ(r->engine->named_buff(rx, x, NULL, NBUFF_EXISTS | NBUFF_ONE), &ZN_sv_no);
    EXPECT_EQ(r->engine->named_buff(rx, x, NULL, NBUFF_EXISTS | NBUFF_ALL), &ZN_sv_yes);
    EXPECT_EQ(SvIVX(r->engine->named_buff(rx, NULL, NULL, NBUFF_SCALAR | NBUFF_ONE)), 0);
    EXPECT_EQ(SvIVX(r->engine->named_buff(rx, NULL, NULL, NBUFF_SCALAR | NBUFF_ALL)), 1);
    EXPECT_EQ(r->engine->named_buff_iter(rx, NULL, NBUFF_FIRSTKEY | NBUFF_ONE), nullptr);
    SV *k = r->engine->named_buff_iter(rx, NULL, NBUFF_FIRSTKEY | NBUFF_ALL);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(std::string(SvPVX(k), SvCUR(k)), "x");
    EXPECT_EQ(croak_of([&] { r->engine->named_buff(rx, x, x, NBUFF_STORE | NBUFF_ONE); }),
              "Modification of a read-only value attempted.\n");
    EXPECT_EQ(croak_of([&] { r->engine->named_buff(rx, x, NULL, 0); }),
              "panic: Unknown flags 0 in named_buff.\n");

    // two groups of one name, only the second set
    REGEXP *two = compile("(?<x>a)|(?<x>b)");
    ASSERT_TRUE(run(two, Zarn_newSVpvn("b", 1)).ok);
    SV *one = r->engine->named_buff(two, x, NULL, NBUFF_FETCH | NBUFF_ONE);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(std::string(SvPVX(one), SvCUR(one)), "b");
    all = r->engine->named_buff(two, x, NULL, NBUFF_FETCH | NBUFF_ALL);
    av = (AV *)SvRV(all);
    ASSERT_EQ(AvFILLp(av), 1);
    EXPECT_FALSE(SvOK(AvARRAY(av)[0]));
    EXPECT_EQ(std::string(SvPVX(AvARRAY(av)[1]), SvCUR(AvARRAY(av)[1])), "b");
    EXPECT_EQ(SvIVX(r->engine->named_buff(two, NULL, NULL, NBUFF_SCALAR | NBUFF_ONE)), 1);
}

TEST_F(Regexec, GposStandsForTheGivenOffset)
{
    REGEXP *rx = compile("\\Gx");
    regexp *r = ReANY(rx);
    SV *s = Zarn_newSVpvn("axxbx", 5);
    char *b = SvPVX(s);
    auto at = [&](IV g) -> std::string {
        if (!r->engine->exec(rx, b, b + 5, b, 0, s, (void *)g, 0))
            return "no match";
        return std::to_string(r->offs[0].start);
    };
    EXPECT_EQ(at(1), "1");
    EXPECT_EQ(at(2), "2");
    EXPECT_EQ(at(3), "no match");
    EXPECT_EQ(at(0), "no match");

    // pos() of the subject wins over the offset, and a search that starts
    // after it fails at once
    SV *p = Zarn_newSVpvn("axxbx", 5);
    MAGIC *mg = Zarn_sv_magicext(p, NULL, 'g', NULL, NULL, 0);
    mg->mg_len = 2;
    char *pb = SvPVX(p);
    ASSERT_TRUE(r->engine->exec(rx, pb, pb + 5, pb, 0, p, (void *)1, 0));
    EXPECT_EQ(r->offs[0].start, 2);
    EXPECT_FALSE(r->engine->exec(rx, pb + 3, pb + 5, pb, 0, p, NULL, 0));
}

TEST_F(Regexec, SavedMatchStateComesBackAtScopeExit)
{
    struct reg_state *rs = &ZN_reg_state;
    ASSERT_TRUE(run(compile("(a)(b)(c)"), Zarn_newSVpvn("abc", 3)).ok);
    char **outer_tmp = rs->reg_start_tmp;
    const U32 outer_tmpl = rs->reg_start_tmpl;
    ENTER;
    Zarn_save_re_context();
    EXPECT_EQ(rs->reg_start_tmp, nullptr);
    EXPECT_EQ(rs->reg_start_tmpl, 0u);
    // an inner match gets its own arrays
    EXPECT_TRUE(run(compile("(x)"), Zarn_newSVpvn("x", 1)).ok);
    EXPECT_NE(rs->reg_start_tmp, nullptr);
    LEAVE;
    EXPECT_EQ(rs->reg_start_tmp, outer_tmp);
    EXPECT_EQ(rs->reg_start_tmpl, outer_tmpl);
}

// Patterns whose every match contains a known substring only try the
// starts near its occurrences; the answers stay those of a full scan.
TEST_F(Regexec, MustSubstringScanFindsTheSameMatches)
{
    struct Sub {
        const char *pat;
        int which;  // 0 anchored, 1 floating
        const char *sub;
        I32 min, max;
        const char *subj;
        const char *want;
    } subs[] = {
        {"a.c", 0, "a", 0, 0, "xxabcx", "2..5"},
        {"a.c", 1, "c", 2, 2, "xxabcxac", "2..5"},
        {"x*a.c", 1, "c", 2, 1000, "xxabd abc", "6..9"},
        {"a.c", 1, "c", 2, 2, "xxabd", "no match"},
        {"(.)b", 0, "b", 1, 1, "abab", "0..2 [a]"},
    };
    for (const Sub &c : subs) {
        REGEXP *rx = compile(c.pat);
        regexp *r = ReANY(rx);
        for (int i = 0; i < 3; i++) {
            if (i < 2) {   // the check entry holds no reference of its own
                SvREFCNT_dec(r->substrs->data[i].substr);
                SvREFCNT_dec(r->substrs->data[i].utf8_substr);
            }
            r->substrs->data[i].substr = r->substrs->data[i].utf8_substr = NULL;
        }
        r->extflags &= ~(RXf_USE_INTUIT_NOML | RXf_USE_INTUIT_ML | RXf_CHECK_ALL | RXf_NOSCAN);
        r->intflags &= ~INTF_SKIP;
        struct reg_substr_datum *d = &r->substrs->data[c.which];
        d->substr = Zarn_newSVpvn(c.sub, strlen(c.sub));
        d->min_offset = c.min;
        d->max_offset = c.max;
        SV *s = Zarn_newSVpvn(c.subj, strlen(c.subj));
        EXPECT_EQ(show(run(rx, s)), c.want) << c.pat << " on " << c.subj;
    }
}

}  // namespace

namespace {

// A folded literal can match fewer subject characters than the study
// counted (one sharp s for "ss", one precomposed letter for three), or
// more (a byte pattern's sharp s against "ss"): lengths, check strings,
// start classes and tries must not rule such matches out.
TEST_F(Regexec, FoldedTextOfAnotherLength)
{
    struct FoldCase {
        const char *pat;
        bool pat_utf8;
        const char *subj;
        bool subj_utf8;
        const char *want;
    } cases[] = {
        {"^ss$", true, "\xDF", false, "0..1"},
        {"^SS$", true, "\xC3\x9F", true, "0..2"},
        {"^\xCE\xB9\xCC\x88\xCC\x81$", true, "\xCE\x90", true, "0..2"},
        {"ffi", true, "a\xEF\xAC\x83", true, "1..4"},
        {"xss", true, "gro\xDF" "x\xDF", false, "4..6"},
        {"(?i:ss)abc", false, "\xC3\x9F" "abc", true, "0..5"},
        {"^(?i:ss)abc", false, "\xC3\x9F" "abc", true, "0..5"},
        {"\xDFx", false, "ssx", true, "0..3"},
        {"^(?:ss|xy)$", true, "\xDF", false, "0..1"},
        {"^(?:ss|xy)$", true, "\xC3\x9F", true, "0..2"},
        {"^(?:fi|xy)$", true, "\xEF\xAC\x81", true, "0..3"},
        {"^(?:k|x)$", true, "\xE2\x84\xAA", true, "0..3"},
        // a word may not end inside a character's fold
        {"^(?:s|xy)$", true, "\xC3\x9F", true, "no match"},
        // two byte texts fold ASCII only
        {"ss", false, "\xDF", false, "no match"},
    };
    for (const FoldCase &c : cases) {
        SV *p = Zarn_newSVpvn(c.pat, strlen(c.pat));
        if (c.pat_utf8)
            SvUTF8_on(p);
        REGEXP *rx = NULL;
        ASSERT_EQ(zn_catch([&] { rx = Zarn_pregcomp(p, I); }), 0) << c.pat;
        g_patterns.push_back(rx);
        SV *s = Zarn_newSVpvn(c.subj, strlen(c.subj));
        if (c.subj_utf8)
            SvUTF8_on(s);
        EXPECT_EQ(show(run(rx, s)), c.want) << c.pat << " on " << c.subj;
    }
}

}  // namespace

namespace {

// Random /i patterns over characters whose folds differ in length, each
// matched with and without the optimiser's findings on random UTF-8 and
// byte subjects: the length checks, check strings, start classes and
// tries must never rule out a match the plain program finds.
const char *const kFoldAtoms[] = {
    "s", "S", "ss", "\xC3\x9F", "\xC5\xBF", "f", "i", "fi", "\xEF\xAC\x81", "k",
    "\xE2\x84\xAA", "\xCF\x83", "\xCF\x82", "a", "st", "\xEF\xAC\x86", ".", "[s\xC3\x9F]",
    "(?:ss|a)", "(?:fi|s|k)", "(?:\xC3\x9F|f)", "x", "(s)", "(\xC3\x9F)", "\\1",
    "(?=s)", "(?<=\xC3\x9F)", "\\b",
};
const char *const kFoldSubj[] = {
    "s", "S", "\xC3\x9F", "\xC5\xBF", "f", "i", "\xEF\xAC\x81", "k", "\xE2\x84\xAA",
    "\xCF\x83", "\xCE\xA3", "\xCF\x82", "a", "\xEF\xAC\x86", "t", "x",
};

// Latin-1 and wider characters against classes, properties and
// boundaries, whose answers differ between byte and Unicode semantics
const char *const kWideAtoms[] = {
    "\\w", "\\W", "\\s", "\\d", "\\b", "\\B", "[\\w]", "[^\\w]", "[[:alpha:]]",
    "[[:^alpha:]]", "[\\p{L}]", "\\p{Lu}", "\\P{L}", "[a-z\xC3\xA9]", "[^a]", ".", "\xC3\xA9",
    "\xCE\xB1", "x", "(?:x|\xC3\xA9)", "[\\x{100}-\\x{3FF}]", "\\h", "\\R", "\\X", "$",
    "^", "(?m:^)", "(?m:$)", "\\z", "\\Z", "(?s:.)", "\\v", "\\N{U+E9}",
};
const char *const kWideSubj[] = {
    "x", "X", "\xC3\xA9", "\xC3\x89", "\xC2\xA0", "\xC3\x97", "\xCE\xB1", "\xCE\x91", " ",
    "5", "\xD9\xA3", "\xCC\x81", "\r", "\n", "\xC2\x85", "_",
};

std::string rand_pat(std::mt19937 &rng, int depth, const char *const *atoms, int natoms)
{
    static const char *quant[] = {"", "", "", "*", "+", "?", "{2}", "*?"};
    std::uniform_int_distribution<int> n(1, 4), q(0, 7), alt(0, 5), pick(0, 99);
    std::string s;
    for (int i = n(rng); i > 0; i--) {
        if (depth < 2 && pick(rng) < 12)
            s += "(" + rand_pat(rng, depth + 1, atoms, natoms) + ")";
        else
            s += atoms[pick(rng) % natoms];
        s += quant[q(rng)];
    }
    if (alt(rng) == 0)
        s += "|" + rand_pat(rng, depth + 1, atoms, natoms);
    return s;
}

// the Latin-1 form of UTF-8 text, when it has no character above 0xFF
bool latin1_of(const std::string &u, std::string *out)
{
    out->clear();
    for (size_t j = 0; j < u.size(); j++) {
        const U8 c = (U8)u[j];
        if (c < 0x80)
            *out += (char)c;
        else if ((c == 0xC2 || c == 0xC3) && j + 1 < u.size())
            *out += (char)(((c & 0x1F) << 6) | ((U8)u[++j] & 0x3F));
        else
            return false;
    }
    return true;
}

REGEXP *compile_opt(const std::string &pat, bool opt, bool utf8, U32 flags)
{
    SV *p = Zarn_newSVpvn(pat.data(), pat.size());
    if (utf8)
        SvUTF8_on(p);
    REGEXP *rx = NULL;
    ZN_reg_study_off = !opt;
    testing::internal::CaptureStderr();
    zn_catch([&] { rx = Zarn_pregcomp(p, flags); });
    testing::internal::GetCapturedStderr();
    ZN_reg_study_off = 0;
    if (rx)
        g_patterns.push_back(rx);
    return rx;
}

// patterns from atoms, each compiled with and without the optimiser, on
// random subjects from subj, in UTF-8 and (where it fits) as bytes;
// returns the number of comparisons
int compare_random(unsigned seed, int iters, const char *const *atoms, int natoms,
                   const char *const *subjs, int nsubj, U32 flags)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> lend(0, 8), chd(0, nsubj - 1);
    int compared = 0, failures = 0;
    for (int iter = 0; iter < iters && failures < 10; iter++) {
        std::string pat = rand_pat(rng, 0, atoms, natoms), bpat;
        // every other pattern that can be, as a byte pattern
        const bool bytes_pat = (iter & 1) && latin1_of(pat, &bpat);
        if (bytes_pat)
            pat = bpat;
        REGEXP *with = compile_opt(pat, true, !bytes_pat, flags);
        REGEXP *without = compile_opt(pat, false, !bytes_pat, flags);
        if (!with || !without)
            continue;
        for (int k = 0; k < 6; k++) {
            std::string subj;
            for (int n = lend(rng); n > 0; n--)
                subj += subjs[chd(rng)];
            // the same text as bytes when it has no character above 0xFF
            std::string bytes;
            const bool fits = latin1_of(subj, &bytes);
            // ASCII pattern and subject match the same in either coding
            // (a Latin-1 letter of a byte pattern folds by Unicode rules
            // only against a UTF-8 subject)
            bool ascii = fits && bytes == subj;
            for (size_t j = 0; j < pat.size() && ascii; j++)
                ascii = (U8)pat[j] < 0x80;
            std::string first;
            for (int coding = 0; coding < (fits ? 2 : 1); coding++) {
                const std::string &t = coding ? bytes : subj;
                SV *s1 = Zarn_newSVpvn(t.data(), t.size());
                SV *s2 = Zarn_newSVpvn(t.data(), t.size());
                if (!coding) {
                    SvUTF8_on(s1);
                    SvUTF8_on(s2);
                }
                const std::string a = show(run(with, s1)), b = show(run(without, s2));
                compared++;
                if (a != b) {
                    failures++;
                    ADD_FAILURE() << (bytes_pat ? "bytes " : "") << "/" << pat << "/ (flags "
                                  << flags << ") on " << (coding ? "bytes " : "utf8 ")
                                  << t << ": optimised " << a << ", plain " << b;
                }
                if (ascii && coding && a != first) {
                    failures++;
                    ADD_FAILURE() << (bytes_pat ? "bytes " : "") << "/" << pat << "/ (flags "
                                  << flags << ") on " << t << ": UTF-8 " << first << ", bytes " << a;
                }
                first = a;
            }
        }
    }
    return compared;
}

TEST_F(Regexec, RandomFoldPatternsMatchAsWithoutOptimiser)
{
    EXPECT_GT(compare_random(221226, 3000, kFoldAtoms, sizeof kFoldAtoms / sizeof *kFoldAtoms,
                             kFoldSubj, sizeof kFoldSubj / sizeof *kFoldSubj, I), 10000);
}

TEST_F(Regexec, RandomWidePatternsMatchAsWithoutOptimiser)
{
    const int na = sizeof kWideAtoms / sizeof *kWideAtoms;
    const int ns = sizeof kWideSubj / sizeof *kWideSubj;
    EXPECT_GT(compare_random(221227, 1500, kWideAtoms, na, kWideSubj, ns, 0), 5000);
    EXPECT_GT(compare_random(221228, 1500, kWideAtoms, na, kWideSubj, ns, I), 5000);
}

}  // namespace
