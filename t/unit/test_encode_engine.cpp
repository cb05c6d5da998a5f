// The page-graph engine over the built-in records and a few hand-made
// pages that exercise what the built-in ones cannot (approximate entries,
// multi-byte output).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../xmods/Encode/encode.h"

namespace {

struct Walk {
    int code;
    STRLEN consumed;
    STRLEN produced;
    std::string out;
};

Walk walk(const encoding_page_entry *page, const std::string &in, STRLEN cap = 64,
         const char *term = nullptr, size_t tlen = 0, bool approx = false, bool null_dst = false)
{
    U8 buf[256];
    memset(buf, 0xEE, sizeof buf);
    STRLEN slen = (STRLEN)in.size(), dout = 12345;
    int code = do_encode(page, (const U8 *)in.data(), &slen, null_dst ? nullptr : buf, cap, &dout,
                         approx, (const U8 *)term, (STRLEN)tlen);
    Walk r{code, slen, dout, null_dst ? std::string() : std::string((char *)buf, dout)};
    if (!null_dst) {
        EXPECT_EQ(buf[dout < cap ? dout : cap], 0xEE) << "wrote past what it reported";
    }
    return r;
}

const encoding_page_entry *dec(const encoding_record &r) { return r.decode_page; }
const encoding_page_entry *enc(const encoding_record &r) { return r.encode_page; }

TEST(EncodeEngine, EmptySourceDoesNothing)
{
    for (const encoding_record *r : {&ascii_encoding, &iso_8859_1_encoding, &null_encoding}) {
        Walk x = walk(r->decode_page, "");
        EXPECT_EQ(x.code, 0);
        EXPECT_EQ(x.consumed, 0u);
        EXPECT_EQ(x.produced, 0u);
    }
}

TEST(EncodeEngine, BuiltinMappings)
{
    struct Case {
        const encoding_page_entry *page;
        std::string in;
        int code;
        STRLEN consumed;
        std::string out;
    } cases[] = {
        {dec(iso_8859_1_encoding), "\xE9", 0, 1, "\xC3\xA9"},
        {dec(iso_8859_1_encoding), "a\x80\xFF", 0, 3, "a\xC2\x80\xC3\xBF"},
        {enc(iso_8859_1_encoding), "\xC3\xA9", 0, 2, "\xE9"},
        {enc(iso_8859_1_encoding), "x\xC2\xA0y", 0, 4, "x\xA0y"},
        // an intermediate page leaves its low bytes unmapped
        {enc(iso_8859_1_encoding), "\xC2\x41", ENCODE_NOREP, 0, ""},
        // the gap below the C2 entry
        {enc(iso_8859_1_encoding), "ab\xC1\x80", ENCODE_NOREP, 2, "ab"},
        {enc(iso_8859_1_encoding), "\xC4\x80", ENCODE_NOREP, 0, ""},
        // a lead byte at the end is a partial character
        {enc(iso_8859_1_encoding), "a\xC3", ENCODE_PARTIAL, 1, "a"},
        {dec(ascii_encoding), "ok\x80", ENCODE_NOREP, 2, "ok"},
        {dec(ascii_encoding), std::string("\0\x7F", 2), 0, 2, std::string("\0\x7F", 2)},
        {dec(ascii_ctrl_encoding), "\x1F ", ENCODE_NOREP, 1, "\x1F"},
        {dec(null_encoding), std::string("\0", 1), ENCODE_NOREP, 0, ""},
        {enc(null_encoding), "a", ENCODE_NOREP, 0, ""},
    };
    for (const Case &c : cases) {
        Walk x = walk(c.page, c.in);
        EXPECT_EQ(x.code, c.code) << c.in;
        EXPECT_EQ(x.consumed, c.consumed) << c.in;
        EXPECT_EQ(x.out, c.out) << c.in;
    }
}

TEST(EncodeEngine, NoSpaceStopsAtCharacterBoundary)
{
    // "a" fits, the two bytes of U+00E9 do not
    Walk x = walk(dec(iso_8859_1_encoding), "a\xE9", 2);
    EXPECT_EQ(x.code, ENCODE_NOSPACE);
    EXPECT_EQ(x.consumed, 1u);
    EXPECT_EQ(x.produced, 1u);
    // a null destination only counts
    x = walk(dec(iso_8859_1_encoding), "a\xE9", 0, nullptr, 0, false, true);
    EXPECT_EQ(x.code, 0);
    EXPECT_EQ(x.produced, 3u);
    EXPECT_EQ(x.consumed, 2u);
    // an ASCII run cut by the capacity
    std::string run(100, 'q');
    x = walk(dec(ascii_encoding), run, 37);
    EXPECT_EQ(x.code, ENCODE_NOSPACE);
    EXPECT_EQ(x.consumed, 37u);
    EXPECT_EQ(x.out, std::string(37, 'q'));
    x = walk(dec(ascii_encoding), run, 0);
    EXPECT_EQ(x.code, ENCODE_NOSPACE);
    EXPECT_EQ(x.consumed, 0u);
}

TEST(EncodeEngine, EveryCapacityCutsLatin1AtACharacter)
{
    // ASCII runs longer and shorter than a word between two-byte outputs
    const std::string in = "abcdefghij\xE9k\xFF\x80lmnopq\xC0rs";
    std::string want;
    std::vector<STRLEN> ends;   // output length after each character
    for (unsigned char c : in) {
        if (c < 0x80) {
            want += (char)c;
        } else {
            want += (char)(0xC0 | (c >> 6));
            want += (char)(0x80 | (c & 0x3F));
        }
        ends.push_back(want.size());
    }
    for (STRLEN cap = 0; cap <= want.size() + 2; cap++) {
        STRLEN k = 0;
        while (k < ends.size() && ends[k] <= cap)
            k++;
        Walk x = walk(dec(iso_8859_1_encoding), in, cap);
        EXPECT_EQ(x.code, k == in.size() ? 0 : ENCODE_NOSPACE) << cap;
        EXPECT_EQ(x.consumed, k) << cap;
        EXPECT_EQ(x.out, want.substr(0, k ? ends[k - 1] : 0)) << cap;
    }
}

TEST(EncodeEngine, Terminator)
{
    Walk x = walk(dec(iso_8859_1_encoding), "ab\ncd\n", 64, "\n", 1);
    EXPECT_EQ(x.code, ENCODE_FOUND_TERM);
    EXPECT_EQ(x.consumed, 3u);
    EXPECT_EQ(x.out, "ab\n");
    // compared with one character's output only
    x = walk(dec(iso_8859_1_encoding), "ab\ncd\n", 64, "d\n", 2);
    EXPECT_EQ(x.code, 0);
    EXPECT_EQ(x.consumed, 6u);
    // a multi-byte output can be the terminator
    x = walk(dec(iso_8859_1_encoding), "x\xE9y", 64, "\xC3\xA9", 2);
    EXPECT_EQ(x.code, ENCODE_FOUND_TERM);
    EXPECT_EQ(x.consumed, 2u);
}

// A two-byte code 0x81 0x40 giving three output bytes, an approximate
// single byte 0x90, and 0x41 mapping to itself.
const U8 three[] = {0xE3, 0x81, 0x82};
const U8 self_a[] = {'A'};
const U8 approx_out[] = {'?'};
extern const encoding_page_entry fx_start[];
const encoding_page_entry fx_81[] = {
    {three, fx_start, 0x40, 0x40, 3, 1},
    {nullptr, fx_start, 0x41, 0xFF, 0, 0},
};
const encoding_page_entry fx_start[] = {
    {self_a, fx_start, 0x41, 0x41, 1, 1},
    {nullptr, fx_81, 0x81, 0x81, 0, 2},
    {approx_out, fx_start, 0x90, 0x90, 1, 0x81},
    {nullptr, fx_start, 0x91, 0xFF, 0, 0},
};

TEST(EncodeEngine, MultiByteAndApproximateEntries)
{
    Walk x = walk(fx_start, "A\x81\x40" "A");
    EXPECT_EQ(x.code, 0);
    EXPECT_EQ(x.out, "A\xE3\x81\x82" "A");
    // the three bytes do not fit: nothing of the character is written
    x = walk(fx_start, "A\x81\x40", 3);
    EXPECT_EQ(x.code, ENCODE_NOSPACE);
    EXPECT_EQ(x.consumed, 1u);
    EXPECT_EQ(x.out, "A");
    x = walk(fx_start, "A\x81", 64);
    EXPECT_EQ(x.code, ENCODE_PARTIAL);
    EXPECT_EQ(x.consumed, 1u);
    // 0x40 alone lies below the first entry
    EXPECT_EQ(walk(fx_start, "@").code, ENCODE_NOREP);
    x = walk(fx_start, "A\x90" "A");
    EXPECT_EQ(x.code, ENCODE_NOREP);
    EXPECT_EQ(x.consumed, 1u);
    // allowed, it is used and reported, and the walk goes on
    x = walk(fx_start, "A\x90" "A", 64, nullptr, 0, true);
    EXPECT_EQ(x.code, ENCODE_FALLBACK);
    EXPECT_EQ(x.out, "A?A");
    // pairs met again (their outcome kept), one without a mapping, and
    // capacity running out at a pair after others
    struct PairCase {
        std::string in;
        STRLEN cap;
        int code;
        STRLEN consumed;
        std::string out;
    } pairs[] = {
        {"\x81\x40\x81\x40" "A\x81\x40", 64, 0, 7, "\xE3\x81\x82\xE3\x81\x82" "A\xE3\x81\x82"},
        {"A\x81\x40\x81\x41", 64, ENCODE_NOREP, 3, "A\xE3\x81\x82"},
        {"\x81\x40\x81\x40", 5, ENCODE_NOSPACE, 2, "\xE3\x81\x82"},
        {"\x81\x40\x81\x40", 6, 0, 4, "\xE3\x81\x82\xE3\x81\x82"},
        {"\x81\x40\x81", 64, ENCODE_PARTIAL, 2, "\xE3\x81\x82"},
    };
    for (const PairCase &c : pairs) {
        Walk p = walk(fx_start, c.in, c.cap);
        EXPECT_EQ(p.code, c.code) << c.in.size() << " " << c.cap;
        EXPECT_EQ(p.consumed, c.consumed) << c.in.size() << " " << c.cap;
        EXPECT_EQ(p.out, c.out) << c.in.size() << " " << c.cap;
    }
    // a later stop replaces the fallback result
    x = walk(fx_start, "\x90\x91", 64, nullptr, 0, true);
    EXPECT_EQ(x.code, ENCODE_NOREP);
    EXPECT_EQ(x.consumed, 1u);
}

}  // namespace
