// The normalization engine against the conformance data: the identities of
// every test line, characters that no form may change, and the lookups.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>

#include "unf.h"

namespace {

// The scalars and the temporaries stack used below need a constructed interpreter. The first call
// builds it and later calls return at once, so all tests in the process share one.
void boot()
{
    static bool done;
    if (done)
        return;
    done = true;
    ZarnInterpreter *const my_zarn = zarn_alloc();
    zarn_construct(my_zarn);
}

typedef std::vector<UV> Cps;

// The encoder returns the position after the last byte it wrote, so the difference from buf is the
// length of this character.
std::string utf8(const Cps &v)
{
    std::string s;
    for (UV c : v) {
        U8 buf[16];
        s.append((const char *)buf, (size_t)(Zarn_uvuni_to_utf8_flags(buf, c, 0) - buf));
    }
    return s;
}

std::string hex(const std::string &s)
{
    std::string out;
    const U8 *p = (const U8 *)s.data(), *e = p + s.size();
    while (p < e) {
        STRLEN l;
        char b[16];
        // UTF8_ALLOW_ANY lets malformed bytes be decoded too, so a failure message can show a
        // broken result. The space goes before every number except the first, as in "0063 0327".
        snprintf(b, sizeof b, "%s%04lX", out.empty() ? "" : " ",
                 (unsigned long)Zarn_utf8n_to_uvuni(p, (STRLEN)(e - p), &l, UTF8_ALLOW_ANY));
        out += b;
        p += l;
    }
    return out;
}

// Declared early because decomposed checks its own result with it.
std::string ordered(const std::string &s);

// the decomposition; one it reports in order must be left alone by reorder
std::string decomposed(const std::string &s, bool compat)
{
    SV *const tmp = Zarn_newSV(0);
    bool unordered;
    // The text lands in tmp, and the returned length says how much of it counts. It has to be
    // copied out before tmp is freed.
    const STRLEN l = unf_decompose((const U8 *)s.data(), (STRLEN)s.size(), tmp, compat, &unordered);
    std::string out(SvPVX(tmp), l);
    Zarn_sv_free(tmp);
    // Only a false flag is checked, because that is the answer that would let a caller skip
    // unf_reorder. A true flag is followed by reordering in nfd and nfkd anyway.
    if (!unordered && ordered(out) != out)
        ADD_FAILURE() << "decomposition said to be in order is not";
    return out;
}

std::string ordered(const std::string &s)
{
    // The engine is told of UNF_MAXSEQ bytes beyond the source length; the vector has one more
    // than that. The result is not terminated here, so its length comes from the returned end
    // pointer.
    std::vector<U8> buf(s.size() + UNF_MAXSEQ + 1);
    U8 *const e = unf_reorder((const U8 *)s.data(), (STRLEN)s.size(), buf.data(),
                              (STRLEN)(s.size() + UNF_MAXSEQ));
    return std::string((const char *)buf.data(), (size_t)(e - buf.data()));
}

// Expects text that is already decomposed and in canonical order, as nfc and nfkc pass it. Marks
// out of order could block or miss a composition.
std::string composed(const std::string &s, bool contiguous = false)
{
    std::vector<U8> buf(s.size() + UNF_MAXSEQ + 1);
    U8 *const e = unf_compose((const U8 *)s.data(), (STRLEN)s.size(), buf.data(),
                              (STRLEN)(s.size() + UNF_MAXSEQ), contiguous);
    return std::string((const char *)buf.data(), (size_t)(e - buf.data()));
}

std::string nfd(const std::string &s) { return ordered(decomposed(s, false)); }
std::string nfkd(const std::string &s) { return ordered(decomposed(s, true)); }
std::string nfc(const std::string &s) { return composed(nfd(s)); }
std::string nfkc(const std::string &s) { return composed(nfkd(s)); }

// Reads code points in hexadecimal, so "0044 0307" gives 0x44 and 0x307. Spaces are skipped after
// each number because std::stoul throws when it is handed blanks with no digits behind them.
Cps parse(const std::string &col)
{
    Cps v;
    size_t i = 0;
    while (i < col.size()) {
        size_t n;
        v.push_back((UV)std::stoul(col.substr(i), &n, 16));
        i += n;
        while (i < col.size() && col[i] == ' ')
            i++;
    }
    return v;
}

// Each test runs in its own scope, so mortal scalars made on the way are released at its end. The
// calls in TearDown undo those in SetUp in reverse order.
struct Normalize : ::testing::Test {
    void SetUp() override
    {
        boot();
        ENTER;
        SAVETMPS;
    }
    void TearDown() override
    {
        FREETMPS;
        LEAVE;
    }
};

TEST_F(Normalize, ConformanceLines)
{
    FILE *const f = fopen(UNF_FIXTURES "/normtest.txt", "r");
    ASSERT_TRUE(f);
    char line[1024];
    int lines = 0, bad = 0;
    while (fgets(line, sizeof line, f)) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
            l.pop_back();
        std::string c[5];
        size_t at = 0;
        for (int i = 0; i < 5; i++) {
            // A field runs up to the next semicolon, or to the end of the line when there is none.
            const size_t semi = l.find(';', at);
            c[i] = utf8(parse(l.substr(at, semi == std::string::npos ? std::string::npos : semi - at)));
            at = semi + 1;
        }
        lines++;
        // Each row says that fn must turn every listed column into want. Columns 0 to 2 are
        // canonically equivalent, as are 3 and 4; the compatibility forms must bring all five
        // together. That makes 20 comparisons per line.
        const struct { const std::string &want; std::string (*fn)(const std::string &); std::vector<int> from; } ids[] = {
            {c[1], nfc, {0, 1, 2}}, {c[3], nfc, {3, 4}}, {c[2], nfd, {0, 1, 2}}, {c[4], nfd, {3, 4}},
            {c[3], nfkc, {0, 1, 2, 3, 4}}, {c[4], nfkd, {0, 1, 2, 3, 4}},
        };
        for (const auto &id : ids)
            for (int from : id.from) {
                const std::string got = id.fn(c[from]);
                // The counter moves only on a mismatch, and it counts them all, but only the first
                // nine are printed.
                if (got != id.want && ++bad < 10)
                    ADD_FAILURE() << "line " << lines << ": " << hex(c[from]) << " gave "
                                  << hex(got) << ", want " << hex(id.want);
            }
        // a text the quick checks pass is already in that form
        if (unf_check(UNF_CHECK_NFC, (const U8 *)c[1].data(), (STRLEN)c[1].size()) == 0)
            ADD_FAILURE() << "checkNFC says no to an NFC text: " << hex(c[1]);
        // The NFC check may leave a text undecided, so above only a plain no (0) is an error. The
        // NFD check has no such middle answer and must say 1.
        if (unf_check(UNF_CHECK_NFD, (const U8 *)c[2].data(), (STRLEN)c[2].size()) != 1)
            ADD_FAILURE() << "checkNFD does not pass an NFD text: " << hex(c[2]);
    }
    fclose(f);
    // Without the exact count an empty or cut-off data file would pass unnoticed.
    EXPECT_EQ(lines, 17739);
    EXPECT_EQ(bad, 0);
}

TEST_F(Normalize, CharactersOutsideTheTestsStayThemselves)
{
    FILE *const f = fopen(UNF_FIXTURES "/normkeep.txt", "r");
    ASSERT_TRUE(f);
    unsigned long lo, hi, count = 0, changed = 0;
    // Both ends of a range belong to it. All four forms must give back the same bytes.
    while (fscanf(f, "%lx %lx", &lo, &hi) == 2)
        for (unsigned long c = lo; c <= hi; c++) {
            count++;
            const std::string s = utf8({(UV)c});
            if (nfd(s) != s || nfc(s) != s || nfkd(s) != s || nfkc(s) != s)
                if (++changed < 10)
                    ADD_FAILURE() << "U+" << std::hex << c << " changed";
        }
    fclose(f);
    EXPECT_EQ(count, 228207u);
    EXPECT_EQ(changed, 0u);
}

TEST_F(Normalize, Lookups)
{
    EXPECT_EQ(unf_combin(0x300), 230);
    EXPECT_EQ(unf_combin(0x110BA), 7);
    // Values past U+10FFFF must get class 0 and not index beyond the tables.
    EXPECT_EQ(unf_combin(0x110000), 0);
    EXPECT_EQ(unf_combin(0xFFFFFFFF), 0);
    EXPECT_EQ(unf_composite(0x41, 0x300), 0xC0u);
    EXPECT_EQ(unf_composite(0x915, 0x93C), 0x958u);     // exclusions are filtered later
    // Hangul is computed: 0xAC00 has no final consonant, and 0x11A8 is the first one, which gives
    // 0xAC01. That syllable already has a final, so the next line finds no composite.
    EXPECT_EQ(unf_composite(0xAC00, 0x11A8), 0xAC01u);
    EXPECT_EQ(unf_composite(0xAC01, 0x11A8), 0u);
    EXPECT_EQ(unf_composite(0x41, 0), 0u);
    EXPECT_EQ(unf_composite(0x110000, 0x300), 0u);
    EXPECT_EQ(hex(unf_dec_canonical(0x1E09)), "0063 0327 0301");  // stored in canonical order
    EXPECT_EQ(unf_dec_canonical(0xFB01), nullptr);
    EXPECT_STREQ(unf_dec_compat(0xFB01), "fi");
    EXPECT_EQ(unf_dec_canonical(0xAC00), nullptr);     // Hangul is arithmetic
    EXPECT_TRUE(unf_flags(0x344) & UNF_NONST);
    EXPECT_FALSE(unf_flags(0x340) & UNF_NONST);
    EXPECT_TRUE(unf_flags(0x340) & UNF_SINGLE);
    EXPECT_FALSE(unf_flags(0x5B4) & UNF_COMP2ND);
    EXPECT_TRUE(unf_flags(0x1161) & UNF_COMP2ND);
}

TEST_F(Normalize, LongRunsOfMarksAndMalformedText)
{
    // far more pending marks than fit in place, in reverse class order
    std::string s = "a";
    Cps want = {'a'};
    // Even rounds add 0x316 (class 220) and odd rounds 0x301 (class 230). Ordering must gather the
    // 150 marks of the lower class in front of the 150 of the higher.
    for (int i = 0; i < 300; i++)
        s += utf8({(UV)(i % 2 ? 0x301 : 0x316)});
    for (int i = 0; i < 150; i++)
        want.push_back(0x316);
    for (int i = 0; i < 150; i++)
        want.push_back(0x301);
    EXPECT_EQ(hex(nfd(s)), hex(utf8(want)));
    // the first acute still reaches the base past the lower-class marks
    EXPECT_EQ(nfc(s).substr(0, 2), "\xc3\xa1");
    // malformed and cut-off sequences never move the walk past the end
    const char *bad[] = {"\xe9", "a\xcc", "\xf4\x90\x80", "\x80\x80", "\xfe\xff", "\xe0\x41\x41"};
    // There is no expected text for these inputs: the calls only have to return. The last starter
    // is the one result checked, and it may equal the length but not exceed it.
    for (const char *b : bad) {
        const std::string t(b);
        nfd(t);
        nfc(t);
        nfkc(t);
        unf_check(UNF_CHECK_FCC, (const U8 *)t.data(), (STRLEN)t.size());
        EXPECT_LE(unf_last_starter((const U8 *)t.data(), (STRLEN)t.size()), t.size());
    }
}

}  // namespace
