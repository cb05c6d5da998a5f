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
#include "regexec_int.h"

extern "C" OP *Zarn_pp_study(void);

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

// study's tables for sv, as the study operator builds them
void study(SV *sv)
{
    static OP op;
    OP *const was = ZN_op;
    ZN_op = &op;
    dSP;
    XPUSHs(sv);
    PUTBACK;
    Zarn_pp_study();
    SPAGAIN;
    (void)POPs;
    PUTBACK;
    ZN_op = was;
}

Matched run(REGEXP *rx, const std::string &subj, int from = 0, bool utf8 = false,
            bool studied = false)
{
    Matched m;
    SV *s = Zarn_newSVpvn(subj.data(), subj.size());
    if (utf8)
        SvUTF8_on(s);
    U32 flags = EXEC_COPY_SUBJECT;
    if (studied && !subj.empty()) {
        study(s);
        flags |= EXEC_STUDIED;
    }
    regexp *r = ReANY(rx);
    char *beg = SvPVX(s);
    I32 ok = 0;
    int rc = zn_catch([&] {
        ZN_reg_state.bostr = beg;
        if (flags & EXEC_STUDIED) {
            // as the match op does: the precheck first
            char *const at = (r->extflags & (RXf_USE_INTUIT_NOML | RXf_USE_INTUIT_ML))
                ? r->engine->intuit(rx, s, beg + from, beg + SvCUR(s), flags, NULL)
                : beg + from;
            ok = at && r->engine->exec(rx, at, beg + SvCUR(s), beg, 0, s, NULL,
                                       flags | EXEC_INTUIT_DONE);
        } else
            ok = r->engine->exec(rx, beg + from, beg + SvCUR(s), beg, 0, s, NULL, flags);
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
        {"a(?:bc|bd)e", 4, "ab", 0, "", 0, 0},         // the words' common start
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
        {"x(?:foo|foobar)y", 5, "xfoo", 0, "", 0, 0},
        {"a(??{1})b", 0, "", 0, "", 0, 0},               // code: nothing is claimed
        // a verb has no length but ends a run: the check is the leading
        // "a", so the attempt at 0 that commits is still made on "acab"
        {"a(*COMMIT)b", 2, "a", 0, "", 0, 0},
        {"(*COMMIT)ABC", 3, "ABC", 0, "", 0, 0},
        {"A(*:A)B|XX(*:B)Y", 2, "", 0, "", 0, 0},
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

// A text right before an end-of-line assertion is marked as a tail text
// (stored with a newline the searches may find missing at the end).
TEST_F(StudyTest, TextsBeforeALineEndAreTails)
{
    struct Row {
        const char *pat;
        U32 flags;
        int which;          // entry holding the text: 0 anchored, 1 floating
        const char *text;   // without the newline
        bool tail;
    } rows[] = {
        {"foo$", 0, 0, "foo", true},
        {"^foo\\Z", 0, 0, "foo", true},
        {"foo\\z", 0, 0, "foo", true},
        {"\\d+foo$", 0, 1, "foo", true},
        {"foo$", RXf_PMf_MULTILINE, 0, "foo", true},
        {"(?:ab)+$", 0, 1, "ab", true},             // the last copy of the loop
        {"foo$\\n", RXf_PMf_MULTILINE, 0, "foo\n", false},  // text after it joins the run
        {"foo$\\w", 0, 0, "foo", true},           // zero width: still before one
        {"foo\\n?$", 0, 0, "foo", false},         // a loop stands between
        {"foo(?:$|x)", 0, 0, "foo", false},
        // under a line-wise group only: the searches run by the pattern's flags
        {"x(?m:foo$)", 0, 0, "xfoo", false},
    };
    for (auto &r : rows) {
        REGEXP *rx = compile(r.pat, r.flags);
        ASSERT_NE(rx, nullptr) << r.pat;
        regexp *re = ReANY(rx);
        SV *sv = re->substrs->data[r.which].substr;
        ASSERT_NE(sv, nullptr) << r.pat;
        EXPECT_EQ(SvTAIL(sv) != 0, r.tail) << r.pat;
        EXPECT_EQ(substr_of(rx, r.which), std::string(r.text) + (r.tail ? "\n" : "")) << r.pat;
        SV *const check = re->substrs->data[2].substr;
        EXPECT_EQ((re->extflags & RXf_INTUIT_TAIL) != 0, check && SvTAIL(check)) << r.pat;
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

// the start class of a compiled pattern: a copy outside the program, or a
// node of it; for a copy, the node its argument names (or null)
const regnode *start_node(REGEXP *rx, bool *copy)
{
    const reg_program *ri = ReANY(rx)->pprivate;
    const regnode *cls = ri->regstclass;
    const regnode *prog = RXi_PROGRAM(ri);
    *copy = cls && (cls < prog || cls > prog + ri->proglen);
    if (!*copy)
        return cls;
    return ARG(cls) ? prog + ARG(cls) : nullptr;
}

TEST_F(StudyTest, StartClass)
{
    struct Row {
        const char *pat;
        U32 flags;
        const char *in, *out;   // characters the class must hold / must not
        int node;               // the node that alone decides, or -1
    } rows[] = {
        {"a*b", 0, "ab", "c\n", -1},
        {"x?.y", 0, "xa.", "\n", -1},
        {"x?\\d", 0, "x09", "a ", -1},
        {"[0-5]z", 0, "05", "6az", RN_ANYOF},
        {"x?(?:cat|dog)s", 0, "xcd", "ao", -1},   // a leading trie scans by its words
        {"[ab]x|y", 0, "aby", "x", -1},
        {"\\bq", 0, "q", "r", -1},
        {"[^a]b", 0, "b\xe9", "a", RN_ANYOF},
        {"\\d+x", 0, "09", "a", RN_DIGIT},
        // in a byte subject the copy holds what the node takes, no more
        {"\\w+", 0, "a_9", "\xe9 -", RN_ALNUM},
        {"\\S+x", 0, "a\x0b\xe9", " \t\n", RN_NSPACE},
        {"\\h+x", 0, " \t\xa0", "\n", RN_HORIZWS},
        {"\\R", 0, "\n\r\x0b\x85", " a", RN_LNBREAK},
        {"\\V", 0, "a ", "\n\r", RN_NVERTWS},
        // a look-ahead narrows, a negative one does not
        {"(?=a)\\w", 0, "a", "_Z ", RN_ALNUM},
        {"(?=[ab])\\w+", 0, "ab", "c_", RN_ALNUM},
        {"(?![ab])\\w", 0, "abc_", " ", RN_ALNUM},
        {"(?=\\w)[ab]", 0, "ab", "c", RN_ANYOF},
        // folding literals start with either case, also where a fold
        // of several characters begins with the first (sharp s)
        {"foo", RXf_PMf_FOLD, "fF", "oO", RN_EXACTF},
        {"ss", RXf_PMf_FOLD, "sS\xdf", "t", RN_EXACTF},
        {"\xdf" "x", RXf_PMf_FOLD, "sS\xdf", "x", -1},
        {"x?foo", RXf_PMf_FOLD, "xXfF", "o", -1},
    };
    for (auto &r : rows) {
        REGEXP *rx = compile(r.pat, r.flags);
        ASSERT_NE(rx, nullptr) << r.pat;
        bool copy;
        const regnode *node = start_node(rx, &copy);
        const regnode *cls = ReANY(rx)->pprivate->regstclass;
        ASSERT_NE(cls, nullptr) << r.pat;
        ASSERT_TRUE(copy) << r.pat;
        ASSERT_EQ(OP(cls), RN_ANYOF) << r.pat;
        for (const char *c = r.in; *c; c++)
            EXPECT_TRUE(ANYOF_BITMAP_TEST(cls, (U8)*c)) << r.pat << " " << (int)(U8)*c;
        for (const char *c = r.out; *c; c++)
            EXPECT_FALSE(ANYOF_BITMAP_TEST(cls, (U8)*c)) << r.pat << " " << (int)(U8)*c;
        if (r.node < 0) {
            EXPECT_EQ(node, nullptr) << r.pat;
        } else {
            EXPECT_NE(node, nullptr) << r.pat;
            if (node)
                EXPECT_EQ(OP(node), r.node) << r.pat;
        }
        Zarn_pregfree(rx);
    }
    // a match that may be empty, or start anywhere, gets no class
    for (const char *pat : {"a*", "x?.*", "(?s:.)y", "x?(?s:.)y", "x?\\Cy", "(?=a)|b",
                            "(?=a?)(?s:.)"}) {
        REGEXP *rx = compile(pat);
        ASSERT_NE(rx, nullptr) << pat;
        EXPECT_EQ(ReANY(rx)->pprivate->regstclass, nullptr) << pat;
        Zarn_pregfree(rx);
    }
    // classes whose members only the class test knows, and folding
    // literals under a locale, are the program's own node
    struct Own {
        const char *pat;
        U32 flags;
        int node;
    } own[] = {
        {"\\p{Greek}", 0, RN_ANYOF},
        {"[\\x{df}\\x{100}]", RXf_PMf_FOLD, RN_ANYOF},
        {"[^\\x{100}]x", 0, RN_ANYOF},
        {"foo", RXf_PMf_FOLD | RXf_PMf_LOCALE, RN_EXACTFL},
    };
    for (auto &o : own) {
        REGEXP *rx = compile(o.pat, o.flags);
        ASSERT_NE(rx, nullptr) << o.pat;
        bool copy;
        const regnode *node = start_node(rx, &copy);
        EXPECT_FALSE(copy) << o.pat;
        ASSERT_NE(node, nullptr) << o.pat;
        EXPECT_EQ(OP(node), o.node) << o.pat;
        Zarn_pregfree(rx);
    }
    // under a locale the word class is named by number: what it holds is
    // the locale's at match time
    {
        REGEXP *rx = compile("x?\\w", RXf_PMf_LOCALE);
        ASSERT_NE(rx, nullptr);
        bool copy;
        const regnode *node = start_node(rx, &copy);
        const regnode *cls = ReANY(rx)->pprivate->regstclass;
        ASSERT_TRUE(copy);
        EXPECT_EQ(node, nullptr);
        EXPECT_EQ(cls->flags & (ANYOF_FL_LOCALE | ANYOF_FL_CLASS), ANYOF_FL_LOCALE | ANYOF_FL_CLASS);
        EXPECT_TRUE(ANYOF_CLASS_TEST(cls, ANYOF_ALNUM));
        EXPECT_FALSE(ANYOF_CLASS_TEST(cls, ANYOF_NALNUM));
        EXPECT_TRUE(ANYOF_BITMAP_TEST(cls, 'x'));
        EXPECT_FALSE(ANYOF_BITMAP_TEST(cls, 'a'));
        Zarn_pregfree(rx);
        // a class and its complement hold everything
        rx = compile("\\w|\\W", RXf_PMf_LOCALE);
        ASSERT_NE(rx, nullptr);
        EXPECT_EQ(ReANY(rx)->pprivate->regstclass, nullptr);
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

    rx = compile("ab|cd|ab");  // same text twice: the later word is chained
    t = first_trie(rx);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->nextword, nullptr);
    EXPECT_EQ(t->nextword[1], 3);
    EXPECT_EQ(t->nextword[3], 0);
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

// the state the trie reaches from its start on text, 0 when it cannot
U32 trie_walk(const reg_trie_data *t, const char *text)
{
    U32 s = t->startstate;
    for (const char *p = text; *p && s; p++)
        s = ZN_TRIE_NEXT(t, s, Zarn_reg_trie_charid(t, (U8)*p));
    return s;
}

TEST_F(StudyTest, TrieCommonStartBecomesALiteral)
{
    // the words' common start is read by a literal before the trie, which
    // starts at the state after it
    REGEXP *rx = compile("foo|foobar");
    regnode *p = RXi_PROGRAM(ReANY(rx)->pprivate) + 1;
    ASSERT_EQ(OP(p), RN_EXACT);
    EXPECT_EQ(std::string(STRING(p), STR_LEN(p)), "foo");
    p = Zarn_regnext(p);
    ASSERT_EQ(OP(p), RN_TRIE);     // the start accepts "foo": no first-byte test
    const reg_trie_data *t = Zarn_reg_trie_of(ReANY(rx)->pprivate, p);
    ASSERT_NE(t, nullptr);
    EXPECT_GT(t->startstate, 1u);
    EXPECT_EQ(t->states[t->startstate].wordnum, 1);
    EXPECT_EQ(t->minlen, 0u);
    EXPECT_EQ(t->maxlen, 3u);
    EXPECT_EQ(t->states[trie_walk(t, "bar")].wordnum, 2);
    EXPECT_EQ(t->bitmap['b' >> 3] & (1 << ('b' & 7)), 1 << ('b' & 7));
    EXPECT_EQ(t->bitmap['f' >> 3] & (1 << ('f' & 7)), 0);
    EXPECT_EQ(Zarn_regnext(p)->type, RN_END);
    Zarn_pregfree(rx);

    struct Row {
        const char *pat;
        U32 flags;
        const char *lit;     // the literal first node, "" for none
        int trie;            // the node after it: RN_TRIE, RN_TRIEC, or 0 for none
    } rows[] = {
        {"abc|abd|x", 0, "", RN_TRIE},             // no common start
        {"xyz|xyz", 0, "xyz", 0},                  // nothing left after it
        {"abcd|abce", 0, "abc", RN_TRIE},
        {"quux|quuxy|quuz", 0, "quu", RN_TRIE},
        {"(?i)ABx|aby", 0, "ab", RN_TRIE},
        {"foo|", 0, "", RN_TRIE},                  // the empty word starts nothing
        {"ab\\d|ac", 0, "", RN_TRIE},              // a word goes on: no split
        // a folded "s" may be half of a sharp s in the subject
        {"sa|sb", RXf_PMf_FOLD, "", RN_TRIE},
        {"xsa|xsb", RXf_PMf_FOLD, "x", RN_TRIE},
    };
    for (auto &r : rows) {
        rx = compile(r.pat, r.flags);
        ASSERT_NE(rx, nullptr) << r.pat;
        p = RXi_PROGRAM(ReANY(rx)->pprivate) + 1;
        if (*r.lit) {
            ASSERT_EQ(ZN_regkind[OP(p)], RN_EXACT) << r.pat;
            EXPECT_EQ(std::string(STRING(p), STR_LEN(p)), r.lit) << r.pat;
            p = Zarn_regnext(p);
        }
        if (r.trie) {
            EXPECT_TRUE(OP(p) == RN_TRIE || OP(p) == RN_TRIEC) << r.pat;
            const reg_trie_data *tt = Zarn_reg_trie_of(ReANY(rx)->pprivate, p);
            ASSERT_NE(tt, nullptr) << r.pat;
            EXPECT_EQ(tt->startstate > 1, *r.lit != 0) << r.pat;
        } else
            EXPECT_EQ(OP(p), RN_END) << r.pat;
        Zarn_pregfree(rx);
    }
}

TEST_F(StudyTest, TriesOfWideCharacters)
{
    // characters above 255 get their own ids, in UTF-8 folds too
    REGEXP *rx = compile("\xd0\xb6|\xd1\x89|\xd1\x8e", 0, true);
    const reg_trie_data *t = first_trie(rx);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->widecount, 3u);
    EXPECT_NE(Zarn_reg_trie_charid(t, 0x436), 0u);
    EXPECT_EQ(Zarn_reg_trie_charid(t, 0x437), 0u);
    EXPECT_EQ(show(run(rx, "ab\xd1\x8e", 0, true)), "[2,4)");
    Zarn_pregfree(rx);

    rx = compile("(?i)\xd0\x96\xd0\xa3\xd0\x9a|stra\xc3\x9f" "e", 0, true);
    t = first_trie(rx);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(Zarn_reg_trie_charid(t, 0x436), 0u);   // the fold's lower case
    EXPECT_EQ(t->charmap[0xDF], 0);                  // sharp s is read as "ss"
    EXPECT_EQ(show(run(rx, "x STRASSE", 0, true)), "[2,9)");
    EXPECT_EQ(show(run(rx, "\xd0\xb6\xd1\x83\xd0\xba", 0, true)), "[0,6)");
    Zarn_pregfree(rx);

    // a byte pattern folds beyond ASCII by the subject's kind: no trie
    rx = compile("(?i)\xe9t\xe9|abc");
    EXPECT_EQ(first_trie(rx), nullptr);
    Zarn_pregfree(rx);
}

TEST_F(StudyTest, LeadingTrieScansForItsWords)
{
    REGEXP *rx = compile("she|he|hers");
    const reg_program *ri = ReANY(rx)->pprivate;
    const regnode *cls = ri->regstclass;
    ASSERT_NE(cls, nullptr);
    ASSERT_TRUE(OP(cls) == RN_AHOCORASICK || OP(cls) == RN_AHOCORASICKC);
    ASSERT_EQ(ri->data->what[ARG(cls)], 'T');
    const reg_ac_data *ac = (const reg_ac_data *)ri->data->data[ARG(cls)];
    const reg_trie_data *t = first_trie(rx);
    ASSERT_EQ((const void *)ri->data->data[ac->trie], (const void *)t);
    // "sh" fails over to "h"; "she" accepts its own word, "he" is in it
    const U32 sh = trie_walk(t, "sh"), h = trie_walk(t, "h"), she = trie_walk(t, "she");
    ASSERT_TRUE(sh && h && she);
    EXPECT_EQ(ac->fail[sh], h);
    EXPECT_EQ(ac->fail[she], trie_walk(t, "he"));
    EXPECT_EQ(ac->states[she].wordnum, 1);
    EXPECT_EQ(ac->depth[she], 3u);
    // the leftmost start of any word, then one character after a failure
    struct Row {
        const char *subj;
        int from, want;
    } rows[] = {
        {"ushers", 0, 1}, {"ushers", 2, 2}, {"ushers", 3, -1}, {"xxhxhe", 0, 4},
        {"hershe", 1, 3}, {"", 0, -1}, {"h", 0, -1},
    };
    for (auto &r : rows) {
        char *const s = (char *)r.subj;
        char *const got = Zarn_reg_ac_next(ri, cls, s + r.from, s + strlen(s), false);
        EXPECT_EQ(got ? (int)(got - s) : -1, r.want) << r.subj << " from " << r.from;
    }
    // a word that starts before another yet ends after it
    Zarn_pregfree(rx);
    rx = compile("abcd|bc|x");
    {
        char subj[] = "zabcd";
        const reg_program *ri2 = ReANY(rx)->pprivate;
        ASSERT_NE(ri2->regstclass, nullptr);
        ASSERT_TRUE(OP(ri2->regstclass) == RN_AHOCORASICK || OP(ri2->regstclass) == RN_AHOCORASICKC);
        EXPECT_EQ(Zarn_reg_ac_next(ri2, ri2->regstclass, subj, subj + 5, false), subj + 1);
    }
    Zarn_pregfree(rx);

    // not where a text at the start, an anchor or an empty word decides
    for (const char *pat : {"foo|foobar", "^(?:ab|cd)", "(?:ab|)x", "x(?:ab|cd)"}) {
        rx = compile(pat);
        ASSERT_NE(rx, nullptr) << pat;
        cls = ReANY(rx)->pprivate->regstclass;
        EXPECT_TRUE(!cls || (OP(cls) != RN_AHOCORASICK && OP(cls) != RN_AHOCORASICKC)) << pat;
        Zarn_pregfree(rx);
    }
    // a group around the trie is no obstacle
    rx = compile("(cat|dog)s");
    cls = ReANY(rx)->pprivate->regstclass;
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(OP(cls) == RN_AHOCORASICK || OP(cls) == RN_AHOCORASICKC);
    EXPECT_EQ(show(run(rx, "a cat dogs", 0)), "[6,10) <dog>");
    EXPECT_EQ(show(run(rx, "a cat dogs", 0, true)), "[6,10) <dog>");
    Zarn_pregfree(rx);
}

TEST_F(StudyTest, RandomWordListsMatchAsWithoutOptimiser)
{
    // alternations of random words over a small alphabet (a character
    // beyond Latin-1 among them), at the start and inside, folded or not;
    // ZARN_RX_SEED runs another sequence by hand
    const char *const seed = getenv("ZARN_RX_SEED");
    std::mt19937 rng(seed ? (unsigned)strtoul(seed, NULL, 10) : 20261227u);
    static const char *const chars[] = {"a", "b", "c", "A", "\xd0\xb6", "\xc3\xa9"};
    std::uniform_int_distribution<int> nw(2, 7), wl(0, 4), ch(0, 5), form(0, 6), sl(0, 24);
    for (int iter = 0; iter < 1500; iter++) {
        std::string alt;
        const int n = nw(rng);
        for (int i = 0; i < n; i++) {
            if (i)
                alt += "|";
            for (int k = wl(rng); k > 0; k--)
                alt += chars[ch(rng) % 4 + (iter % 3 == 0 ? 2 : 0)];
        }
        static const char *const shapes[] = {"(?:%s)", "(%s)b", "x?(?:%s)c", "(?:%s)(?:%s)",
                                             "(?:a|(?:%s))a", "(?i)(?:%s)b", "(?:c+|%s|b\\w)b"};
        std::string pat = shapes[form(rng)];
        for (size_t at; (at = pat.find("%s")) != std::string::npos;)
            pat.replace(at, 2, alt);
        const bool putf8 = pat.find('\xd0') != std::string::npos || pat.find('\xc3') != std::string::npos;
        REGEXP *plain = compile(pat, 0, putf8, false);
        REGEXP *opt = compile(pat, 0, putf8, true);
        ASSERT_NE(plain, nullptr) << pat;
        ASSERT_NE(opt, nullptr) << pat;
        for (int k = 0; k < 4; k++) {
            std::string subj;
            for (int i = sl(rng); i > 0; i--)
                subj += chars[ch(rng)];
            const bool sutf8 = putf8 || k & 1;
            for (int from : {0, 1}) {
                if (from && (subj.empty() || (U8)subj[0] >= 0x80))
                    continue;
                EXPECT_EQ(show(run(plain, subj, from, sutf8)), show(run(opt, subj, from, sutf8)))
                    << "/" << pat << "/ on \"" << subj << "\" from " << from
                    << (sutf8 ? " as UTF-8" : "");
            }
        }
        Zarn_pregfree(plain);
        Zarn_pregfree(opt);
        if (HasFailure())
            break;
    }
}

TEST_F(StudyTest, LargeAlternationsBecomeTries)
{
    // so many words that the branches take long jumps (BRANCHJ): still a
    // trie, reached past its words through a long jump where needed
    std::string pat = "(?:";
    for (int i = 1; i <= 20000; i++)
        pat += (i > 1 ? "|w" : "w") + std::to_string(i * 7919 % 30011);
    pat += "|\\d+q)z";
    REGEXP *plain = compile(pat, 0, false, false);
    REGEXP *opt = compile(pat, 0, false, true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(opt, nullptr);
    EXPECT_EQ(OP(RXi_PROGRAM(ReANY(plain)->pprivate) + 1), RN_BRANCHJ);
    const reg_trie_data *t = first_trie(opt);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->wordcount, 20000u);
    for (const char *s : {"x w7919z", "w7919 12qz", "w30010z", "w7919"})
        EXPECT_EQ(show(run(plain, s)), show(run(opt, s))) << s;
    EXPECT_EQ(show(run(opt, "x w7919z")), "[2,8)");
    Zarn_pregfree(plain);
    Zarn_pregfree(opt);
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
        // a tail text ends the subject, with or without its newline
        {"foo$", 0, "foo\nfoo", 0, 4},
        {"foo$", 0, "xfoo\n", 0, 1},
        {"foo$", 0, "foo\nx", 0, -1},
        {"foo$", 0, "foo\n\n", 0, -1},
        {"foo$", RXf_PMf_MULTILINE, "xfoo\nb", 0, 1},   // or ends a line
        {"\\d+foo$", 0, "1foo 2foo", 0, 0},
        {"\\d+foo$", 0, "1foo 2fo", 0, -1},
        {"^foo$", 0, "foo", 0, 0},                        // at a fixed place
        {"^foo$", 0, "foo\n", 0, 0},
        {"^foo$", 0, "foo\nfoo", 0, -1},
        {"^foo$", 0, "foox", 0, -1},
        {"\\Afoo$", RXf_PMf_MULTILINE, "foo\nbar", 0, 0},
        {"\\Afoo$", RXf_PMf_MULTILINE, "foox\n", 0, -1},
        {"^.foo$", 0, "xfoo\n", 0, 0},
        {"^.foo$", 0, "xfoo\n\n", 0, -1},
        // what must follow the tail text still has to fit
        {"foo$.", RXf_PMf_SINGLELINE, "xfoo\n", 0, 1},
        {"foo$.", RXf_PMf_SINGLELINE, "xfoo", 0, -1},
        {"foo$.", RXf_PMf_MULTILINE | RXf_PMf_SINGLELINE, "xfoo\nfoo\n", 0, 1},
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

// The check text's score after one precheck: +5 when it proves there is
// no match, +1 when it moves the start on, -1 when it lets the start stand.
TEST_F(StudyTest, PrecheckScoresItsCheckText)
{
    struct Row {
        const char *pat;
        const char *subj;
        I32 score;
    } rows[] = {
        {"needle", "xxneedle", 101},
        {"needle", "needle", 99},
        {"needle", "haystack", 105},
        {"needle", "need", 100},          // shorter than any match: not searched
        {"^needle", "needle", 99},
        {"^needle", "xneedle", 105},
        {"\\d+tail", "12tail", 99},
        {"foo$", "foo\nfoo", 101},
        {"foo$", "foo\nx", 105},
        {"^ab.{0,3}tails", "ab.....tails", 105},
    };
    for (auto &r : rows) {
        REGEXP *rx = compile(r.pat);
        ASSERT_NE(rx, nullptr) << r.pat;
        SV *sv = Zarn_newSVpvn(r.subj, strlen(r.subj));
        char *beg = SvPVX(sv);
        ZN_reg_state.bostr = beg;
        (void)ReANY(rx)->engine->intuit(rx, sv, beg, beg + SvCUR(sv), 0, NULL);
        SV *const check = ReANY(rx)->substrs->data[2].substr;
        ASSERT_NE(check, nullptr) << r.pat;
        ASSERT_TRUE(SvVALID(check)) << r.pat;
        EXPECT_EQ(BmUSEFUL(check), r.score) << r.pat << " on " << r.subj;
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
        // the second nests alternations of words inside alternatives
        return d(rng) & 1 ? "(?:cab|ca|b|c)" : "(?:ab\\w|ba+|a(?:[bc]|bb|)|(?:c|ca)b|ab)";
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
                // the study tables only change the speed
                const Matched c = run(opt, subj, from, false, true);
                EXPECT_EQ(show(a), show(c)) << "studied /" << pat << "/ flags " << flags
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

// The scan of a start node by itself: a folding literal is compared in
// full, also past the last start asked about; the /i sharp s of a class
// takes "ss" in a byte subject; a locale class copy taints the match
TEST_F(StudyTest, StartNodeScan)
{
    struct Row {
        const char *pat;
        U32 flags;
        bool putf8;
        const char *subj;
        bool sutf8;
        int last;     // last start to look at, from the subject's start
        int found;    // -1: none
    } rows[] = {
        {"foo", RXf_PMf_FOLD, false, "xxFOO", false, 2, 2},
        {"foo", RXf_PMf_FOLD, false, "xxFOx", false, 4, -1},
        {"foo", RXf_PMf_FOLD, false, "fo", false, 1, -1},
        {"ss", RXf_PMf_FOLD, false, "a\xc3\x9f", true, 1, 1},
        {"ss", RXf_PMf_FOLD, false, "a\xdf", false, 1, -1},
        {"k", RXf_PMf_FOLD, false, "a\xe2\x84\xaa", true, 1, 1},
        {"\xcf\x83\xcf\x83", RXf_PMf_FOLD, true, "x\xce\xa3\xcf\x82", true, 1, 1},
        {"\xef\xac\x81", RXf_PMf_FOLD, true, "aFi", false, 2, 1},
        {"[\\x{df}\\x{100}]x", RXf_PMf_FOLD, false, "aSsx", false, 3, 1},
        {"[\\x{df}\\x{100}]x", RXf_PMf_FOLD, false, "asx", false, 2, -1},
        {"\\p{Lu}", 0, false, "ab\xce\xa3", true, 2, 2},
    };
    for (auto &r : rows) {
        REGEXP *rx = compile(r.pat, r.flags, r.putf8);
        ASSERT_NE(rx, nullptr) << r.pat;
        bool copy;
        const regnode *node = start_node(rx, &copy);
        ASSERT_NE(node, nullptr) << r.pat;
        char *beg = (char *)r.subj;
        ZN_reg_state.bostr = beg;
        ZN_reg_state.regeol = beg + strlen(r.subj);
        ZN_reg_state.reg_match_utf8 = r.sutf8;
        ZN_reg_state.reg_flags = SvUTF8((SV *)rx) ? REGF_UTF8 : 0;
        char *p = NULL;
        EXPECT_EQ(zn_catch([&] {
            p = Zarn_re_find_node(ReANY(rx), node, beg, beg + r.last, r.sutf8);
        }), 0);
        EXPECT_EQ(p ? (int)(p - beg) : -1, r.found) << r.pat << " in " << r.subj;
        Zarn_pregfree(rx);
    }
    REGEXP *rx = compile("x?\\w", RXf_PMf_LOCALE);
    ASSERT_NE(rx, nullptr);
    char subj[] = "-- a";
    ZN_reg_state.reg_flags = 0;
    EXPECT_EQ(Zarn_re_find_byclass(ReANY(rx)->pprivate->regstclass, subj, subj + 4, false),
              subj + 3);
    EXPECT_TRUE(ZN_reg_state.reg_flags & REGF_TAINTED);
    Zarn_pregfree(rx);
}

// Start classes and start nodes against a program that tries every
// position: folding literals (sharp s, long s, the Kelvin sign, sigmas,
// ligatures), classes the class test decides, the white-space and
// line-break kinds, look-aheads and a locale, over byte and UTF-8 texts
TEST_F(StudyTest, StartClassesMissNoStart)
{
    const char *const seed = getenv("ZARN_RX_SEED");
    std::mt19937 rng(seed ? (unsigned)strtoul(seed, NULL, 10) : 20261227u);
    static const char *atoms[] = {
        "a", "s", "ss", "S", "k", "fi", "x", "\\x{df}", "\\x{17f}", "\\x{212a}", "\\x{3c3}",
        "\\x{3a3}", "\\x{3c2}", "\\x{fb01}", "\\x{e9}", "\\d", "\\w", "\\W", "\\s", "\\S",
        "\\h", "\\H", "\\v", "\\V", "\\R", "[ab]", "[\\x{df}b]", "[^a]", "[s\\x{100}]",
        "\\p{Lu}", "[[:alpha:]]", "[\\d\\s]", ".", "\\b", "\\B", "(?=[as])", "(?=\\w)",
        "(?!a)", "(?i:s)", "(?i:ss)", "(?:ab|s)", "(?i:\\x{df}|k)"};
    static const char *quant[] = {"", "", "", "+", "*", "?", "{2}", "+?"};
    static const char *wide[] = {"a", "b", "s", "S", "k", "K", "f", "i", "x", " ", "1", "\n",
                                 "\r", "\t", "\xc3\x9f", "\xc5\xbf", "\xe2\x84\xaa", "\xcf\x83",
                                 "\xce\xa3", "\xcf\x82", "\xef\xac\x81", "\xc3\xa9",
                                 "\xe2\x80\xa8", "\xc2\xa0", "\xe3\x80\x80", "\xce\xb1",
                                 "\xd9\xa3", "\xc2\x85", "\x0b"};
    static const char *bytes[] = {"a", "b", "s", "S", "k", "K", "f", "i", "x", " ", "1",
                                  "\n", "\r", "\t", "\xdf", "\xe9", "\xa0", "\x85", "\xc9", "\x0b"};
    const U32 flagset[] = {0, RXf_PMf_FOLD, RXf_PMf_LOCALE, RXf_PMf_FOLD | RXf_PMf_LOCALE};
    std::uniform_int_distribution<int> atomd(0, sizeof atoms / sizeof *atoms - 1),
        quantd(0, sizeof quant / sizeof *quant - 1), nd(1, 3), altd(0, 3), flagd(0, 3),
        lend(0, 12), wided(0, sizeof wide / sizeof *wide - 1),
        byted(0, sizeof bytes / sizeof *bytes - 1);
    int compared = 0;
    for (int iter = 0; iter < 2500; iter++) {
        std::string pat;
        for (int alt = altd(rng) == 0 ? 2 : 1; alt > 0; alt--) {
            if (!pat.empty())
                pat += "|";
            for (int i = nd(rng); i > 0; i--) {
                const std::string a = atoms[atomd(rng)];
                pat += a;
                if (a[0] != '\\' || (a[1] != 'b' && a[1] != 'B'))
                    if (a.compare(0, 3, "(?=") && a.compare(0, 3, "(?!"))
                        pat += quant[quantd(rng)];
            }
        }
        const U32 flags = flagset[flagd(rng)];
        REGEXP *ref = compile(pat, flags, false, false);
        REGEXP *plain = compile(pat, flags, false, false);
        REGEXP *opt = compile(pat, flags, false, true);
        ASSERT_EQ(ref == nullptr, opt == nullptr) << pat;
        if (!ref)
            continue;
        // the reference tries every position
        ReANY(ref)->pprivate->regstclass = NULL;
        ReANY(ref)->intflags &= ~INTF_SKIP;
        for (int k = 0; k < 5; k++) {
            const bool utf8 = k < 3;
            std::string subj;
            for (int i = lend(rng); i > 0; i--)
                subj += utf8 ? wide[wided(rng)] : bytes[byted(rng)];
            int from = 0;
            for (int n = 0; n < 4 && from <= (int)subj.size(); n++) {
                const Matched a = run(ref, subj, from, utf8);
                const Matched b = run(plain, subj, from, utf8);
                const Matched c = run(opt, subj, from, utf8);
                EXPECT_EQ(show(a), show(b)) << "unstudied /" << pat << "/ flags " << flags
                                            << (utf8 ? " utf8" : " bytes") << " \"" << subj
                                            << "\" from " << from;
                EXPECT_EQ(show(a), show(c)) << "studied /" << pat << "/ flags " << flags
                                            << (utf8 ? " utf8" : " bytes") << " \"" << subj
                                            << "\" from " << from;
                compared++;
                if (!a.ok)
                    break;
                // on from the match, as a global match goes
                from = a.end > a.start ? a.end : a.end + 1;
                while (utf8 && from < (int)subj.size() && ((U8)subj[from] & 0xC0) == 0x80)
                    from++;
            }
        }
        Zarn_pregfree(ref);
        Zarn_pregfree(plain);
        Zarn_pregfree(opt);
        if (HasFailure())
            break;
    }
    EXPECT_GT(compared, 10000);
}

}  // namespace
