// The optimiser: what it records for a pattern (least length, substrings,
// start class, tries), and that matching with its findings gives exactly
// what matching the plain program gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#define ZARN_REGCOMP_INTERNAL
#include "test_foundation_support.h"
#include "regexec.h"
#include "regcomp_study.h"

extern "C" char ZN_standin_croak_text[1024] __attribute__((weak));

namespace {

const char *kUnset = "<unset>";
const I32 kInf = 0x7fffffff;

struct Matched {
    bool ok = false;
    int start = -1, end = -1;
    std::vector<std::string> groups;
    bool operator==(const Matched &o) const
    {
        return ok == o.ok && start == o.start && end == o.end && groups == o.groups;
    }
};

std::string show(const Matched &m)
{
    if (!m.ok)
        return "no match";
    std::string s = "[" + std::to_string(m.start) + "," + std::to_string(m.end) + ")";
    for (auto &g : m.groups)
        s += " <" + g + ">";
    return s;
}

REGEXP *compile(const std::string &pat, U32 flags = 0, bool utf8 = false, bool opt = true)
{
    REGEXP *rx = NULL;
    SV *p = Zarn_newSVpvn(pat.data(), pat.size());
    if (utf8)
        SvUTF8_on(p);
    ZN_reg_study_off = !opt;
    testing::internal::CaptureStderr();
    zn_catch([&] { rx = Zarn_pregcomp(p, flags); });
    testing::internal::GetCapturedStderr();
    ZN_reg_study_off = 0;
    SvREFCNT_dec(p);
    return rx;
}

Matched run(REGEXP *rx, const std::string &subj, int from = 0, bool utf8 = false)
{
    Matched m;
    SV *s = Zarn_newSVpvn(subj.data(), subj.size());
    if (utf8)
        SvUTF8_on(s);
    regexp *r = ReANY(rx);
    char *beg = SvPVX(s);
    I32 ok = 0;
    int rc = zn_catch([&] {
        ok = r->engine->exec(rx, beg + from, beg + SvCUR(s), beg, 0, s, NULL, EXEC_COPY_SUBJECT);
    });
    EXPECT_EQ(rc, 0);
    m.ok = ok != 0;
    if (m.ok) {
        m.start = r->offs[0].start;
        m.end = r->offs[0].end;
        for (U32 i = 1; i <= r->nparens; i++) {
            if (i > r->lastparen || r->offs[i].start == -1 || r->offs[i].end == -1)
                m.groups.push_back(kUnset);
            else
                m.groups.push_back(std::string(r->subbeg + r->offs[i].start,
                                               r->offs[i].end - r->offs[i].start));
        }
    }
    SvREFCNT_dec(s);
    return m;
}

std::string substr_of(REGEXP *rx, int i)
{
    reg_substrs *sb = ReANY(rx)->substrs;
    SV *sv = sb->data[i].substr ? sb->data[i].substr : sb->data[i].utf8_substr;
    return sv ? std::string(SvPVX(sv), SvCUR(sv)) : std::string();
}

int count_nodes(REGEXP *rx, U8 type)
{
    reg_program *ri = ReANY(rx)->pprivate;
    int n = 0;
    for (regnode *p = RXi_PROGRAM(ri) + 1; p && OP(p) != RN_END; p = Zarn_regnext(p)) {
        if (OP(p) == type)
            n++;
        if (OP(p) == RN_BRANCH && p[1].type == type)
            n++;
    }
    return n;
}

const reg_trie_data *first_trie(REGEXP *rx)
{
    reg_program *ri = ReANY(rx)->pprivate;
    for (regnode *p = RXi_PROGRAM(ri) + 1; p < RXi_PROGRAM(ri) + ri->proglen; p++)
        if (OP(p) == RN_TRIE || OP(p) == RN_TRIEC)
            return Zarn_reg_trie_of(ri, p);
    return NULL;
}

struct StudyTest : ::testing::Test {
    static void SetUpTestSuite() { zn_boot(); }
};

TEST_F(StudyTest, LengthsAndSubstrings)
{
    struct Row {
        const char *pat;
        I32 minlen;
        const char *fixed;
        I32 fixed_off;
        const char *flt;
        I32 flt_min, flt_max;
    } rows[] = {
        {"abc", 3, "abc", 0, "", 0, 0},
        {"x(?:ab)*y", 2, "x", 0, "y", 1, kInf},
        {"a(?:bc|bd)e", 4, "a", 0, "", 0, 0},
        {"\\d+abc", 4, "", 0, "abc", 1, kInf},
        {"a{2,3}bcd", 5, "aa", 0, "abcd", 1, 2},        // the last copy floats on
        {"a+bc", 3, "a", 0, "abc", 0, kInf},
        {"(?:abc){3}", 9, "abcabcabc", 0, "", 0, 0},
        {"ab{2}c", 4, "abbc", 0, "", 0, 0},
        {"x(?:ab)+?y", 4, "xab", 0, "aby", 1, kInf},
        {"(?:ab){2,}c", 5, "abab", 0, "abc", 2, kInf},
        {"x(a)+y", 3, "xa", 0, "ay", 1, kInf},
        {"(?:a\\d)+z", 3, "", 0, "z", 2, kInf},        // not plain text: only its length
        {"(ab)(cd)ef", 6, "abcdef", 0, "", 0, 0},       // groups do not break a run
        {"ab(?=c)cd\\b", 4, "abcd", 0, "", 0, 0},        // nor do zero-width nodes
        {"[xy]foo", 4, "foo", 1, "", 0, 0},
        {"x.{0,3}longer", 7, "x", 0, "longer", 1, 4},
        // folded text is not a substring, and one subject character can
        // fold to three ("\xEF\xAC\x83" against "ffi"): a third of its length
        {"(?i)abc", 1, "", 0, "", 0, 0},
        {"foo|bar", 3, "", 0, "", 0, 0},
        {"foo|foobar", 3, "foo", 0, "", 0, 0},          // a trie's common start
        {"(?:http|https):", 5, "http", 0, "", 0, 0},
        {"x(?:foo|foobar)y", 5, "x", 0, "y", 4, 7},     // not at the start: closed before
        {"a(??{1})b", 0, "", 0, "", 0, 0},               // code: nothing is claimed
        {"a(*COMMIT)b", 0, "", 0, "", 0, 0},             // verbs need every start tried
    };
    for (auto &r : rows) {
        REGEXP *rx = compile(r.pat);
        ASSERT_NE(rx, nullptr) << r.pat;
        regexp *re = ReANY(rx);
        EXPECT_EQ(re->minlen, r.minlen) << r.pat;
        EXPECT_EQ(substr_of(rx, 0), r.fixed) << r.pat;
        if (*r.fixed)
            EXPECT_EQ(re->substrs->data[0].min_offset, r.fixed_off) << r.pat;
        EXPECT_EQ(substr_of(rx, 1), r.flt) << r.pat;
        if (*r.flt) {
            EXPECT_EQ(re->substrs->data[1].min_offset, r.flt_min) << r.pat;
            EXPECT_EQ(re->substrs->data[1].max_offset, r.flt_max) << r.pat;
        }
        const bool has_check = *r.fixed || *r.flt;
        EXPECT_EQ((re->extflags & RXf_USE_INTUIT_NOML) != 0, has_check) << r.pat;
        Zarn_pregfree(rx);
    }
}

TEST_F(StudyTest, LiteralPatternsAreDecidedByTheirText)
{
    struct Row {
        const char *pat;
        U32 flags;
        bool all, noscan;
    } rows[] = {
        {"abc", 0, true, false},
        {"^abc", 0, true, false},
        {"\\Aabc", 0, true, true},          // only at the very start: no scan at all
        {"^abc", RXf_PMf_MULTILINE, true, false},
        {"abc\\b", 0, false, false},   // an assertion still has to be tried
        {"a(b)c", 0, false, false},     // a group has to be set
        {"a.c", 0, false, false},
        {"(?i)abc", 0, false, false},
    };
    for (auto &r : rows) {
        REGEXP *rx = compile(r.pat, r.flags);
        ASSERT_NE(rx, nullptr) << r.pat;
        EXPECT_EQ((RX_EXTFLAGS(rx) & RXf_CHECK_ALL) != 0, r.all) << r.pat;
        EXPECT_EQ((RX_EXTFLAGS(rx) & RXf_NOSCAN) != 0, r.noscan) << r.pat;
        Zarn_pregfree(rx);
    }
}

TEST_F(StudyTest, StartClass)
{
    struct Row {
        const char *pat;
        const char *in, *out;   // characters the class must hold / must not
    } rows[] = {
        {"a*b", "ab", "c\n"},
        {"x?.y", "xa.", "\n"},
        {"[0-5]z", "05", "6az"},
        {"(?:cat|dog)s", "cd", "ao"},
        {"\\bq", "q", "r"},
        {"(?=a)\\w", "a_Z", " "},
    };
    for (auto &r : rows) {
        REGEXP *rx = compile(r.pat);
        ASSERT_NE(rx, nullptr) << r.pat;
        const regnode *cls = ReANY(rx)->pprivate->regstclass;
        ASSERT_NE(cls, nullptr) << r.pat;
        ASSERT_EQ(OP(cls), RN_ANYOF) << r.pat;
        for (const char *c = r.in; *c; c++)
            EXPECT_TRUE(ANYOF_BITMAP_TEST(cls, (U8)*c)) << r.pat << " " << *c;
        for (const char *c = r.out; *c; c++)
            EXPECT_FALSE(ANYOF_BITMAP_TEST(cls, (U8)*c)) << r.pat << " " << (int)*c;
        Zarn_pregfree(rx);
    }
    // a match that may be empty, or start anywhere, gets no class
    for (const char *pat : {"a*", "x?.*", "(?s:.)y", "\\p{Greek}", "[^a]b"}) {
        REGEXP *rx = compile(pat);
        ASSERT_NE(rx, nullptr) << pat;
        EXPECT_EQ(ReANY(rx)->pprivate->regstclass, nullptr) << pat;
        Zarn_pregfree(rx);
    }
}

TEST_F(StudyTest, TrieShapes)
{
    REGEXP *rx = compile("foo|bar");
    const reg_trie_data *t = first_trie(rx);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->wordcount, 2u);
    EXPECT_EQ(t->minlen, 3u);
    EXPECT_EQ(t->maxlen, 3u);
    EXPECT_EQ(t->nextword, nullptr);
    EXPECT_EQ(t->charmap[(U8)'o'], t->charmap[(U8)'o']);
    EXPECT_EQ(t->uniquecharcount, 5);
    EXPECT_EQ(OP(RXi_PROGRAM(ReANY(rx)->pprivate) + 1), RN_TRIE);
    Zarn_pregfree(rx);

    rx = compile("x|x");       // same text twice: the second word is chained
    t = first_trie(rx);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->nextword, nullptr);
    EXPECT_EQ(t->nextword[1], 2);
    Zarn_pregfree(rx);

    rx = compile("foo|");      // the empty alternative makes the least length 0
    t = first_trie(rx);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->minlen, 0u);
    EXPECT_EQ(ReANY(rx)->minlen, 0);
    Zarn_pregfree(rx);

    rx = compile("FOO|bar", RXf_PMf_FOLD);   // one id for both cases
    t = first_trie(rx);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->charmap[(U8)'F'], t->charmap[(U8)'f']);
    EXPECT_NE(t->charmap[(U8)'f'], 0);
    Zarn_pregfree(rx);

    // words that go on: each continues at its own node after the trie
    rx = compile("foo\\d|bar\\s");
    t = first_trie(rx);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->jump, nullptr);
    EXPECT_NE(t->jump[1], 0);
    EXPECT_NE(t->jump[2], 0);
    EXPECT_NE(t->jump[1], t->jump[2]);
    EXPECT_EQ(ReANY(rx)->minlen, 4);
    Zarn_pregfree(rx);

    // each run of literals becomes a trie; the other alternatives stay
    rx = compile("ab|cd|e+|fg|hi");
    EXPECT_EQ(count_nodes(rx, RN_TRIE) + count_nodes(rx, RN_TRIEC), 2);
    EXPECT_EQ(count_nodes(rx, RN_BRANCH), 3);
    Zarn_pregfree(rx);

    // a negative ${^RE_TRIE_MAXBUF} makes no tries; 0 still does
    SV *const maxbuf = Zarn_get_sv("\022E_TRIE_MAXBUF", GV_ADD);
    Zarn_sv_setiv(maxbuf, -1);
    rx = compile("foo|bar");
    EXPECT_EQ(first_trie(rx), nullptr);
    EXPECT_EQ(count_nodes(rx, RN_BRANCH), 2);
    Zarn_pregfree(rx);
    Zarn_sv_setiv(maxbuf, 0);
    rx = compile("foo|bar");
    EXPECT_NE(first_trie(rx), nullptr);
    Zarn_pregfree(rx);
    Zarn_sv_setiv(maxbuf, 65536);

    // a trie of equal-length words keeps a look-behind fixed
    rx = compile("(?<=ab|cd)x");
    ASSERT_NE(rx, nullptr);
    EXPECT_TRUE(run(rx, "zcdx").ok);
    EXPECT_FALSE(run(rx, "zcex").ok);
    Zarn_pregfree(rx);
    EXPECT_EQ(compile("(?<=a|bc)x"), nullptr);
}

TEST_F(StudyTest, LoopsOfFixedWidthBecomeCheaper)
{
    struct Row {
        const char *pat;
        U8 type, flags;
        const char *subj, *want;
    } rows[] = {
        {"(a)*b", RN_CURLYN, 1, "xaaab", "[1,5) <a>"},
        {"x(\\d)+?", RN_CURLYN, 1, "x12", "[0,2) <1>"},
        {"(ab)*c", RN_CURLYM, 1, "ababc", "[0,5) <ab>"},
        {"(?:ab)*c", RN_CURLYM, 0, "abac", "[3,4)"},
        {"(?:a|b){2,}c", RN_CURLYM, 0, "xabbc", "[1,5)"},
        {"(?:a|bc)*d", RN_CURLYX, 0, "abcad", "[0,5)"},    // the body's width varies
        {"(?:(a)b)*c", RN_CURLYX, 0, "ababc", "[0,5) <a>"}, // a group inside
    };
    for (auto &r : rows) {
        REGEXP *rx = compile(r.pat);
        ASSERT_NE(rx, nullptr) << r.pat;
        regnode *p = RXi_PROGRAM(ReANY(rx)->pprivate) + 1;
        if (OP(p) == RN_EXACT)
            p = Zarn_regnext(p);
        if (OP(p) == RN_MINMOD)
            p = Zarn_regnext(p);
        EXPECT_EQ(OP(p), r.type) << r.pat;
        if (r.type != RN_CURLYX)
            EXPECT_EQ(p->flags, r.flags) << r.pat;
        EXPECT_EQ(show(run(rx, r.subj)), r.want) << r.pat;
        Zarn_pregfree(rx);
    }
}

TEST_F(StudyTest, TriesMatchInPatternOrder)
{
    struct Row {
        const char *pat, *subj;
        U32 flags;
        const char *want;
    } rows[] = {
        {"(a|ab)(c|bcd)(d*)", "abcd", 0, "[0,4) <a> <bcd> <>"},
        {"(?:foo|foobar)x", "foobarx", 0, "[0,7)"},
        {"^(?:ab|a)*$", "abaab", 0, "[0,5)"},
        {"(cat|category|cats)s", "categorys", 0, "[0,9) <category>"},
        {"(?:x|y|z){3}q", "zyxzq", 0, "[1,5)"},
        {"(HELLO|world)!", "say World!", RXf_PMf_FOLD, "[4,10) <World>"},
        {"a(?:b|c|)d", "ad", 0, "[0,2)"},
        {"(foo\\d|bar\\s|foo)(x)", "foo1 foox", 0, "[5,9) <foo> <x>"},
        {"(?:ab(c)|a(b)|ab)d", "abd", 0, "[0,3) <<unset>> <b>"},
        {"(?<=ab\\d|cd\\s)x", "cd x", 0, "[3,4)"},
    };
    for (auto &r : rows) {
        REGEXP *rx = compile(r.pat, r.flags);
        ASSERT_NE(rx, nullptr) << r.pat;
        EXPECT_EQ(show(run(rx, r.subj)), r.want) << r.pat;
        Zarn_pregfree(rx);
    }
}

TEST_F(StudyTest, PrecheckSkipsImpossibleStarts)
{
    // the earliest start the must-have text allows, or -1 for none
    struct Row {
        const char *pat;
        U32 flags;
        const char *subj;
        int from, want;
    } rows[] = {
        {"needle", 0, "hay needle hay", 0, 4},
        {"needle", 0, "hay needle hay", 5, -1},
        {"[xy]needle", 0, "hay xneedle", 0, 4},           // fixed one character in
        {"a.{0,3}tail", 0, "a.........x..tail", 0, -1},   // no "a" in reach of "tail"
        {"a.{0,3}tail", 0, "a......a..tail", 0, 7},       // the second "a" is
        {"a.{0,3}tail", 0, "a..tail", 0, 0},
        {"abc.{1,2}xyz", 0, "abc123xyz abc12xyz", 0, 10},  // "xyz" too far, then near
        {"abc.{1,2}xyz", 0, "abc123xyz abc", 0, -1},
        {"x\\d+ab", 0, "ab x1", 0, -1},                 // both found, not in order
        {"\\d+tail", 0, "12345tail", 0, 0},               // unbounded: the start stays
        {"^zzz", RXf_PMf_MULTILINE, "x zzz\nab\nzzz", 0, -2},
        {"^zzz", RXf_PMf_MULTILINE, "x zzz\nab zzz", 0, -1},
        {"^zzz", 0, "zzz", 0, 0},
        {"^zzz", 0, "azzz", 1, -1},                       // not at the start
        {".*zzz", 0, "ab\nxzzz", 1, 1},                   // implicit .* starts anywhere
        // the start class within the window the check text allows
        {"[xy]\\d*tail", 0, "ab 12tail x3tail", 0, 10},   // none before the first "tail"
        {"[xy].{0,2}tail", 0, "a..tail y.tail", 0, 8},      // window of the second
        {"[xy].{0,2}tail", 0, "a..tail", 0, -1},
        {"[xy].{0,2}tail", 0, "x..tail", 0, 0},
        {"[xy]ab.{0,3}cd", 0, "zab.cd yab..cd", 0, 7},     // both texts, then the class
        // what follows the text in the pattern must still fit in the subject
        {"needle\\d{3}", 0, "xneedle12", 0, -1},
        {"needle\\d{3}", 0, "xneedle123", 0, 1},
        {"a.{0,3}tail\\d\\d", 0, "xa.tail1", 0, -1},
        {"ab.{0,9}cd\\d{2}", 0, "ab...cd1", 0, -1},       // the other text too near the end
        {"ab.{0,9}cd\\d{2}", 0, "ab...cd12", 0, 0},
        // a start or line-start pattern: the other text must stand in its place too
        {"^abc.{0,3}xyz", 0, "abc.....xyz", 0, -1},
        {"^abc.{0,3}xyz", 0, "abc...xyz", 0, 0},
        {"^ab.{0,3}tails", 0, "xb.tails", 0, -1},
        {"^ab.{0,3}tails", 0, "ab.....tails", 0, -1},   // the check text out of reach
        {"^abc.{0,3}xyz", RXf_PMf_MULTILINE, "abc.....xyz\nabc.xyz", 0, 12},
        {"^ab.{0,3}tails", RXf_PMf_MULTILINE, "xab.tails\nab.tails", 0, 10},
        {"^ab.{0,3}tails", RXf_PMf_MULTILINE, "xab.tails\nab", 0, -1},
    };
    for (auto &r : rows) {
        std::string subj;
        for (const char *c = r.subj; *c; c++)
            subj += (c[0] == '\\' && c[1] == 'n') ? (c++, '\n') : *c;
        REGEXP *rx = compile(r.pat, r.flags);
        ASSERT_NE(rx, nullptr) << r.pat;
        SV *sv = Zarn_newSVpvn(subj.data(), subj.size());
        char *beg = SvPVX(sv);
        ZN_reg_state.bostr = beg;
        char *got = ReANY(rx)->engine->intuit(rx, sv, beg + r.from, beg + subj.size(), 0, NULL);
        const int want = r.want == -2 ? (int)subj.rfind("zzz") : r.want;
        EXPECT_EQ(got ? (int)(got - beg) : -1, want) << r.pat << " on " << r.subj;
        SvREFCNT_dec(sv);
        Zarn_pregfree(rx);
    }
}

TEST_F(StudyTest, UselessFloatingCheckIsDropped)
{
    struct Row {
        const char *pat;
        const char *subj;
        bool dropped;
    } rows[] = {
        {"\\d+tail", "1tail", true},      // floating: always lets the start stand
        {"needle", "needle", false},       // anchored: kept however often it fails to help
        {"\\d{1,2}tail", "   1tail", false},  // moves the start on each time
    };
    for (auto &r : rows) {
        REGEXP *rx = compile(r.pat);
        ASSERT_NE(rx, nullptr);
        regexp *prog = ReANY(rx);
        SV *sv = Zarn_newSVpvn(r.subj, strlen(r.subj));
        char *beg = SvPVX(sv);
        ZN_reg_state.bostr = beg;
        for (int i = 0; i < 150; i++)
            (void)prog->engine->intuit(rx, sv, beg, beg + SvCUR(sv), 0, NULL);
        const bool gone = !prog->substrs->data[2].substr && !prog->substrs->data[2].utf8_substr;
        EXPECT_EQ(gone, r.dropped) << r.pat << " on " << r.subj;
        EXPECT_EQ(gone, !(prog->extflags & (RXf_USE_INTUIT_NOML | RXf_USE_INTUIT_ML))) << r.pat;
        if (gone)
            EXPECT_EQ(substr_of(rx, 1), "");
        // the matches stay the same with or without the check
        Matched m = run(rx, std::string(r.subj) + " 22tail");
        EXPECT_TRUE(m.ok);
        EXPECT_EQ(run(rx, "tail 1 tai").ok, false);
        SvREFCNT_dec(sv);
        Zarn_pregfree(rx);
    }
}

// random patterns over a small alphabet, each matched with and without the
// optimiser from several start offsets of random subjects
std::string gen_pat(std::mt19937 &rng, int depth, int &groups);
bool g_in_neg;

std::string gen_atom(std::mt19937 &rng, int depth, int &groups)
{
    static const char *simple[] = {"a", "b", "c", "ab", "ba", "abc", ".", "[ab]", "[^a]",
                                   "\\w", "\\W", "^", "$", "\\b", "\\B", "A", "\\n"};
    std::uniform_int_distribution<int> d(0, depth > 2 ? 16 : 27);
    int k = d(rng);
    if (k < 17)
        return simple[k];
    switch (k) {
    case 17: case 18:
        // what a failed negative look-ahead leaves in its groups is the
        // plain loop's by-product, which the cheaper loops do not make
        if (g_in_neg)
            return "(?:" + gen_pat(rng, depth + 1, groups) + ")";
        groups++;
        return "(" + gen_pat(rng, depth + 1, groups) + ")";
    case 19:
        return "(?:" + gen_pat(rng, depth + 1, groups) + ")";
    case 20:
        return "(?=" + gen_pat(rng, depth + 1, groups) + ")";
    case 21: {
        const bool was = g_in_neg;
        g_in_neg = true;
        std::string body = gen_pat(rng, depth + 1, groups);
        g_in_neg = was;
        return "(?!" + body + ")";
    }
    case 22:
        return "(?<=a)";
    case 23:
        return "(?>" + gen_pat(rng, depth + 1, groups) + ")";
    case 24:
        return groups ? "\\1" : "b";
    case 25:
        // the second shares its start: the trie's common text
        return d(rng) & 1 ? "(?:ab|ba|a|abc|bb)" : "(?:abc|ab|abba)";
    case 26:
        return d(rng) & 1 ? "(?:cab|ca|b|c)" : "(?:ab\\w|ba+|a[bc]|c|ab)";
    default:
        return "(?i:ab|B)";
    }
}

std::string gen_seq(std::mt19937 &rng, int depth, int &groups)
{
    static const char *quant[] = {"", "", "", "*", "+", "?", "{1,2}", "{2}", "*?", "+?", "{0,3}"};
    std::uniform_int_distribution<int> n(1, 4), q(0, 10);
    std::string s;
    for (int i = n(rng); i > 0; i--) {
        std::string a = gen_atom(rng, depth, groups);
        const bool zero = a == "^" || a == "$" || a == "\\b" || a == "\\B" || a[0] == '(' && a[1] == '?'
                          && (a[2] == '=' || a[2] == '!' || a[2] == '<');
        s += a;
        // a quantified group that holds a quantifier backtracks
        // exponentially: such groups get at most "?"
        const bool nested = a[0] == '(' && a.find_first_of("*+{") != std::string::npos;
        if (!zero) {
            const char *qu = quant[q(rng)];
            s += nested ? (*qu ? "?" : "") : qu;
        }
    }
    return s;
}

std::string gen_pat(std::mt19937 &rng, int depth, int &groups)
{
    std::uniform_int_distribution<int> n(1, 3);
    std::string s = gen_seq(rng, depth, groups);
    for (int i = n(rng) - 1; i > 0; i--)
        s += "|" + gen_seq(rng, depth, groups);
    return s;
}

TEST_F(StudyTest, RandomPatternsMatchAsWithoutOptimiser)
{
    // ZARN_RX_SEED runs another sequence by hand
    const char *const seed = getenv("ZARN_RX_SEED");
    std::mt19937 rng(seed ? (unsigned)strtoul(seed, NULL, 10) : 20261221u);
    std::uniform_int_distribution<int> flagd(0, 3), lend(0, 14), chd(0, 5), longd(0, 9);
    static const char alphabet[] = "abcabA\n";
    const U32 flagset[] = {0, RXf_PMf_FOLD, RXf_PMf_MULTILINE, RXf_PMf_SINGLELINE};
    int compared = 0;
    for (int iter = 0; iter < 6000; iter++) {
        int groups = 0;
        const std::string pat = gen_pat(rng, 0, groups);
        const U32 flags = flagset[flagd(rng)];
        REGEXP *plain = compile(pat, flags, false, false);
        REGEXP *opt = compile(pat, flags, false, true);
        ASSERT_EQ(plain == nullptr, opt == nullptr) << pat;
        if (!plain)
            continue;
        for (int k = 0; k < 6; k++) {
            std::string subj;
            // now and then a long subject, so that the scans have room
            int len = longd(rng) == 0 ? 30 + lend(rng) * 2 : lend(rng);
            for (int i = 0; i < len; i++)
                subj += alphabet[chd(rng)];
            for (int from : {0, 1, 3}) {
                if (from > (int)subj.size())
                    continue;
                const Matched a = run(plain, subj, from), b = run(opt, subj, from);
                EXPECT_EQ(show(a), show(b)) << "pattern /" << pat << "/ flags " << flags
                                            << " subject \"" << subj << "\" from " << from;
                compared++;
            }
            // the same characters as UTF-8 text
            const Matched a = run(plain, subj, 0, true), b = run(opt, subj, 0, true);
            EXPECT_EQ(show(a), show(b)) << "utf8 /" << pat << "/ \"" << subj << "\"";
        }
        Zarn_pregfree(plain);
        Zarn_pregfree(opt);
        if (HasFailure())
            break;
    }
    EXPECT_GT(compared, 20000);
}

TEST_F(StudyTest, WideSubjectsAndPatterns)
{
    // UTF-8 subjects against byte and UTF-8 pattern tries, and classes
    struct Row {
        const char *pat;
        bool putf8;
        const char *subj;
    } rows[] = {
        {"caf\xc3\xa9|th\xc3\xa9|na\xc3\xafve", true, "le th\xc3\xa9 et le caf\xc3\xa9"},
        {"(?:x\xc3\xa9|y)z", true, "\xe2\x82\xac" "x\xc3\xa9z"},
        {"\xce\xb1\xce\xb2|\xce\xb3", true, "xx\xce\xb3\xce\xb1\xce\xb2"},
        {"(?i)(?:abc|XYZ)", false, "\xc3\xa9\xc3\xa9xyZ"},
        {"b+[a\xc3\xa9]", true, "\xc3\xa9" "bb\xc3\xa9"},
    };
    for (auto &r : rows) {
        REGEXP *plain = compile(r.pat, 0, r.putf8, false);
        REGEXP *opt = compile(r.pat, 0, r.putf8, true);
        ASSERT_NE(plain, nullptr) << r.pat;
        ASSERT_NE(opt, nullptr) << r.pat;
        const Matched a = run(plain, r.subj, 0, true), b = run(opt, r.subj, 0, true);
        EXPECT_TRUE(a.ok) << r.pat;
        EXPECT_EQ(show(a), show(b)) << r.pat;
        Zarn_pregfree(plain);
        Zarn_pregfree(opt);
    }
}

}  // namespace
