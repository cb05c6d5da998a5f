// Boyer-Moore preparation and search, and the search over studied strings.
#include "magic_support.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the compiled substring search by comparing its results with known offsets or with
// std::string's own search. The helpers build a scalar, compile it and turn the returned pointer
// into an offset, so most tests read as pairs of text and position. Further tests look into the
// skip table stored behind the string, at end-anchored strings, and at a string changed after
// compilation. The last tests search through chains held in globals, which a Studied object must
// set up before each series of searches.
struct Fbm : ::testing::Test {
    void SetUp() override { mgt_init(); }
};

// Flag 1 appends a newline and makes the string end-anchored, so compiled("abc", 1) holds four
// bytes. The caller owns the returned reference.
SV *compiled(const std::string &s, U32 flags = 0)
{
    SV *sv = Zarn_newSVpvn(s.data(), (STRLEN)s.size());
    Zarn_fbm_compile(sv, flags);
    return sv;
}

// The result points into big's own buffer, so it is usable only while big lives and stays
// unchanged.
const char *find(const std::string &big, SV *little, U32 flags = 0)
{
    unsigned char *b = (unsigned char *)big.data();
    return Zarn_fbm_instr(b, b + big.size(), little, flags);
}

// Gives the byte offset of the match, or -1 where the search returns null.
long pos_of(const std::string &big, SV *little, U32 flags = 0)
{
    const char *p = find(big, little, flags);
    return p ? (long)(p - big.data()) : -1;
}

// The skip table follows the string and its closing NUL, hence the + 1. Strings of one or two
// bytes have no table, so this is for longer ones only.
const U8 *table_of(SV *sv)
{
    return (const U8 *)SvPVX(sv) + SvCUR(sv) + 1;
}

TEST_F(Fbm, CompileBuildsSkipTableRareByteAndMagic)
{
    SV *sv = compiled("abcab");
    const U8 *t = table_of(sv);
    // An entry is the byte's distance from the end of the string at its last occurrence. In
    // "abcab" the last b is at 4, a at 3 and c at 2, giving 0, 1 and 2; a byte that does not occur
    // gets the full length, 5.
    EXPECT_EQ(t['b'], 0);
    EXPECT_EQ(t['a'], 1);
    EXPECT_EQ(t['c'], 2);
    EXPECT_EQ(t['z'], 5);
    EXPECT_EQ(t[0], 5);
    EXPECT_TRUE(SvVALID(sv));
    EXPECT_FALSE(SvTAIL(sv));
    EXPECT_EQ(BmUSEFUL(sv), 100);
    EXPECT_GE(SvTYPE(sv), SVt_PVGV);
    EXPECT_FALSE(SvIOK(sv) || SvNOK(sv));
    EXPECT_NE(Zarn_mg_find(sv, ZARN_MAGIC_bm), nullptr);

    SV *the = compiled("the");
    // The rarest byte and its offset are kept as a pair: h stands at offset 1 of "the".
    EXPECT_EQ(BmRARE(the), 'h');
    EXPECT_EQ(BmPREVIOUS(the), 1u);

    // beyond 255 bytes only the last 255 count
    std::string big(300, 'x');
    big[10] = 'q';
    big[299] = 'y';
    SV *long_sv = compiled(big);
    const U8 *lt = table_of(long_sv);
    // The q at 10 lies 289 bytes before the end, outside the counted part, so it gets 255 just
    // like the absent z.
    EXPECT_EQ(lt['q'], 255);
    EXPECT_EQ(lt['z'], 255);
    EXPECT_EQ(lt['y'], 0);
    EXPECT_EQ(lt['x'], 1);
}

TEST_F(Fbm, ShortAndEmptyStringsGetNoTable)
{
    SV *two = compiled("ab");
    EXPECT_TRUE(SvVALID(two));
    // Room for two bytes and the closing NUL.
    EXPECT_GE(SvLEN(two), 3u);
    EXPECT_EQ(pos_of("xxaxbab", two), 5);
    EXPECT_EQ(pos_of("ab", two), 0);
    EXPECT_EQ(pos_of("xa", two), -1);

    SV *empty = compiled("");
    EXPECT_FALSE(SvVALID(empty));
    EXPECT_EQ(Zarn_mg_find(empty, ZARN_MAGIC_bm), nullptr);
    // An empty string is left uncompiled but can still be searched for, and matches at the start.
    EXPECT_EQ(pos_of("abc", empty), 0);
}

// Every occurrence that a plain search finds, the compiled search finds too.
TEST_F(Fbm, AgreesWithNaiveSearchOnRandomStrings)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; round++) {
        // Two to four letters make near misses and overlapping matches frequent.
        const int alpha = 2 + (int)(rng() % 3);
        auto rnd = [&](size_t n) {
            std::string s(n, 'a');
            for (auto &c : s)
                c = (char)('a' + rng() % alpha);
            return s;
        };
        // Every seventh round allows up to 300 bytes, which also reaches strings beyond the 255
        // that the table can describe.
        std::string little = rnd(1 + rng() % (round % 7 == 0 ? 300 : 12));
        std::string big = rnd(rng() % 400);
        SV *sv = compiled(little);
        size_t from = 0;
        for (;;) {
            size_t want = big.find(little, from);
            unsigned char *b = (unsigned char *)big.data();
            const char *got = Zarn_fbm_instr(b + from, b + big.size(), sv, 0);
            if (want == std::string::npos) {
                ASSERT_EQ(got, nullptr) << little << " in " << big;
                break;
            }
            ASSERT_NE(got, nullptr) << little << " in " << big;
            ASSERT_EQ((size_t)(got - big.data()), want) << little << " in " << big;
            // Going on one byte after the match start, not after its end, keeps overlapping
            // occurrences in the comparison.
            from = want + 1;
        }
        SvREFCNT_dec(sv);
    }
}

TEST_F(Fbm, EndAnchoredStrings)
{
    SV *abc = compiled("abc", 1);
    EXPECT_EQ(SvCUR(abc), 4u);
    EXPECT_EQ(SvPVX(abc)[3], '\n');
    EXPECT_TRUE(SvTAIL(abc));

    // Without the search flag, abc must end the text or stand before its final newline. With flag
    // 1, any newline ends a line: "abc\nxx" turns from -1 to 0, while in "xabcxabc\n" the first
    // abc is passed over because x follows it.
    struct Case { const char *big; U32 flags; long want; } cases[] = {
        { "xxabc", 0, 2 },
        { "xxabc\n", 0, 2 },
        { "abcxx", 0, -1 },
        { "abc\nxx", 0, -1 },
        { "abc", 0, 0 },
        { "ab", 0, -1 },
        { "abc\nxx", 1, 0 },
        { "xxxabc", 1, 3 },
        { "xabcxabc\n", 1, 5 },
        { "abcx", 1, -1 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(pos_of(c.big, abc, c.flags), c.want) << c.big << " flags " << c.flags;

    // one and two bytes: the end-anchored forms
    SV *nl = compiled("", 1);             // just the newline
    // A lone newline matches before a final newline or at the very end of the text, so both calls
    // give 3.
    EXPECT_EQ(pos_of("abc", nl), 3);
    EXPECT_EQ(pos_of("abc\n", nl), 3);
    SV *a = compiled("a", 1);             // "a\n"
    EXPECT_EQ(pos_of("xxa\n", a), 2);
    EXPECT_EQ(pos_of("xxa", a), 2);
    EXPECT_EQ(pos_of("axx", a), -1);
    EXPECT_EQ(pos_of("a\nxx", a, 1), 0);
    EXPECT_EQ(pos_of("xxa", a, 1), 2);
}

TEST_F(Fbm, ChangedStringIsSearchedPlainly)
{
    SV *sv = compiled("needle");
    ASSERT_TRUE(SvVALID(sv));
    Zarn_sv_setpvn(sv, "hay", 3);
    // Runs the set magic after the change, which removes both the valid mark and the magic; the
    // table describes "needle" and must not be used for "hay".
    SvSETMAGIC(sv);
    EXPECT_FALSE(SvVALID(sv));
    EXPECT_EQ(Zarn_mg_find(sv, ZARN_MAGIC_bm), nullptr);
    EXPECT_EQ(pos_of("a haystack", sv), 2);
}

// study's tables for one string: first position per byte, then chains
struct Studied {
    std::vector<I32> first, next;
    explicit Studied(const std::string &s) : first(256, -1), next(s.size() + 1, 0)
    {
        // Going backwards, first[c] still holds the next later position of the same byte. A link
        // is the distance to that position, and the last link of a chain is -i. For "abab", next
        // begins 2, 2, -2, -3.
        for (I32 i = (I32)s.size() - 1; i >= 0; i--) {
            const U8 c = (U8)s[i];
            next[i] = first[c] < 0 ? -i : first[c] - i;
            first[c] = i;
        }
        // The globals borrow the vectors' storage, so the object must outlive every search that
        // uses it.
        ZN_screamfirst = first.data();
        ZN_screamnext = next.data();
    }
};

TEST_F(Fbm, ScreaminstrWalksTheRareByteChain)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 500; round++) {
        std::string big(50 + rng() % 200, 'a');
        for (auto &c : big)
            c = (char)('a' + rng() % 3);
        std::string little(1 + rng() % 5, 'a');
        for (auto &c : little)
            c = (char)('a' + rng() % 3);
        Studied st(big);
        SV *bigsv = Zarn_newSVpvn(big.data(), (STRLEN)big.size());
        SV *lsv = compiled(little);
        // Carries the search position between calls; -1 starts from the beginning, and each later
        // call goes on after the previous match.
        I32 old = -1;
        size_t from = 0;
        for (;;) {
            size_t want = big.find(little, from);
            char *got = Zarn_screaminstr(bigsv, lsv, 0, 0, &old, 0);
            if (want == std::string::npos) {
                ASSERT_EQ(got, nullptr) << little << " in " << big;
                break;
            }
            ASSERT_NE(got, nullptr) << little << " in " << big;
            ASSERT_EQ((size_t)(got - SvPVX(bigsv)), want) << little << " in " << big;
            from = want + 1;
        }
        // with last set: the final occurrence
        old = -1;
        size_t lastpos = big.rfind(little);
        char *got = Zarn_screaminstr(bigsv, lsv, 0, 0, &old, 1);
        if (lastpos == std::string::npos) {
            EXPECT_EQ(got, nullptr);
        } else {
            EXPECT_EQ((size_t)(got - SvPVX(bigsv)), lastpos) << little << " in " << big;
        }
        SvREFCNT_dec(bigsv);
        SvREFCNT_dec(lsv);
    }
}

TEST_F(Fbm, ScreaminstrTailForm)
{
    const std::string big = "xxabc";
    Studied st(big);
    SV *bigsv = Zarn_newSVpvn(big.data(), (STRLEN)big.size());
    SV *lsv = compiled("abc", 1);
    I32 old = -1;
    char *got = Zarn_screaminstr(bigsv, lsv, 0, 0, &old, 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got - SvPVX(bigsv), 2);
    old = -1;
    // The same text and string, but with 1 as the fourth argument the match that touches the end
    // is refused.
    EXPECT_EQ(Zarn_screaminstr(bigsv, lsv, 0, 1, &old, 0), nullptr);
}

} // namespace
