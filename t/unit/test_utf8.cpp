// The UTF-8 coder and its reports, validity tests, stepping, conversions
// between bytes, UTF-8 and UTF-16, and UTF-8 upgrade and downgrade of
// scalars.
#include <gtest/gtest.h>
#include <string.h>

#include "numbers_test_support.h"

namespace {

struct Utf8Test : ::testing::Test {
    void SetUp() override
    {
        nt_boot();
        // The shared string table is made only when boot left none; it cannot share its own keys,
        // so key sharing is switched off for it.
        if (!ZN_strtab) {           // the swash tests store into hashes
            ZN_strtab = Zarn_newHV();
            HvSHAREKEYS_off(ZN_strtab);
        }
        nt_set_mask(pWARN_ALL);
        nt_set_location(NULL, 0);
        ZN_op = NULL;
    }
    void TearDown() override
    {
        nt_set_mask(pWARN_STD);
        ZN_op = NULL;
    }
};

// Takes numbers so that a zero byte stays in the string and no hex escape runs on into the
// character after it.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += (char)b;
    return s;
}

TEST_F(Utf8Test, EncoderForms)
{
    // The values sit on both sides of each length change, such as 0x7FF and 0x800. For 0x7FF the
    // two bytes carry 0x1F and 0x3F, and 0x1F * 64 + 0x3F = 0x7FF. A 0xFE start byte carries no
    // value bits: 0x82 supplies 2, shifted by 30, which gives 0x80000000.
    struct { UV uv; std::string bytes; } cases[] = {
        { 0x7F, B({ 0x7F }) },
        { 0x80, B({ 0xC2, 0x80 }) },
        { 0x7FF, B({ 0xDF, 0xBF }) },
        { 0x800, B({ 0xE0, 0xA0, 0x80 }) },
        { 0xFFFD, B({ 0xEF, 0xBF, 0xBD }) },
        { 0x10000, B({ 0xF0, 0x90, 0x80, 0x80 }) },
        { 0x1FFFFF, B({ 0xF7, 0xBF, 0xBF, 0xBF }) },
        { 0x200000, B({ 0xF8, 0x88, 0x80, 0x80, 0x80 }) },
        { 0x3FFFFFF, B({ 0xFB, 0xBF, 0xBF, 0xBF, 0xBF }) },
        { 0x4000000, B({ 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80 }) },
        { 0x7FFFFFFF, B({ 0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF }) },
        { 0x80000000, B({ 0xFE, 0x82, 0x80, 0x80, 0x80, 0x80, 0x80 }) },
        { 0xFFFFFFFF, B({ 0xFE, 0x83, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF }) },
    };
    for (const auto &c : cases) {
        U8 buf[16];
        memset(buf, 0xAA, sizeof buf);
        U8 *end = Zarn_uvuni_to_utf8_flags(buf, c.uv, UNICODE_ALLOW_ANY);
        EXPECT_EQ(c.bytes, std::string((char *)buf, end - buf)) << std::hex << c.uv;
        EXPECT_EQ(0xAA, *end);
        EXPECT_EQ((STRLEN)c.bytes.size(), (STRLEN)UNISKIP(c.uv));
        // every form decodes back
        STRLEN len = 0;
        // UTF8_ALLOW_FE_FF is needed for the last two values, whose seven-byte forms start with
        // 0xFE.
        EXPECT_EQ(c.uv, Zarn_utf8n_to_uvuni(buf, end - buf, &len, UTF8_ALLOW_FE_FF | UTF8_ALLOW_FFFF));
        EXPECT_EQ((STRLEN)c.bytes.size(), len);
        EXPECT_EQ(c.bytes.size(), (size_t)UTF8SKIP(buf));
    }
}

TEST_F(Utf8Test, EncoderWarnings)
{
    // Each flag silences one class. 0x11FFFF is quiet under UNICODE_ALLOW_SUPER, but 0x10FFFF with
    // the same flag still warns, since it lies at the top of the Unicode range and not above it.
    // The range 0xFDD0 to 0xFDEF and values ending in FFFE or FFFF are non-characters; 0xFFFD is
    // not one.
    struct { UV uv; UV flags; const char *warning; } cases[] = {
        { 0xD800, 0, "UTF-16 surrogate 0xd800.\n" },
        { 0xDFFF, UNICODE_ALLOW_SURROGATE, "" },
        { 0xFDD0, 0, "Unicode non-character 0xfdd0 is illegal for interchange.\n" },
        { 0xFDEF, UNICODE_ALLOW_FDD0, "" },
        { 0xFFFE, 0, "Unicode non-character 0xfffe is illegal for interchange.\n" },
        { 0x1FFFF, 0, "Unicode non-character 0x1ffff is illegal for interchange.\n" },
        { 0x1FFFF, UNICODE_ALLOW_FFFF, "" },
        { 0x11FFFF, 0, "Unicode non-character 0x11ffff is illegal for interchange.\n" },
        { 0x11FFFF, UNICODE_ALLOW_SUPER, "" },
        { 0x10FFFF, UNICODE_ALLOW_SUPER, "Unicode non-character 0x10ffff is illegal for interchange.\n" },
        { 0xFFFD, 0, "" },
    };
    for (const auto &c : cases) {
        U8 buf[16];
        U8 *end = NULL;
        std::string err = nt_stderr_of([&] { end = Zarn_uvuni_to_utf8_flags(buf, c.uv, c.flags); });
        EXPECT_EQ(c.warning, err) << std::hex << c.uv;
        EXPECT_EQ((ptrdiff_t)UNISKIP(c.uv), end - buf) << "written whatever the warning";
    }
    // off with the category off; fatal with the category fatal
    nt_set_mask(pWARN_NONE);
    U8 buf[8];
    EXPECT_EQ("", nt_stderr_of([&] { Zarn_uvuni_to_utf8_flags(buf, 0xD800, 0); }));
    STRLEN *const fatal = nt_mask({ WARN_UTF8 }, { WARN_UTF8 });
    nt_set_mask(fatal);
    int code = 0;
    std::string err = nt_stderr_of([&] { Zarn_uvuni_to_utf8_flags(buf, 0xD800, 0); }, &code);
    EXPECT_NE(0, code);
    EXPECT_EQ("UTF-16 surrogate 0xd800.\n", err);
    // The standard mask goes back in before the allocated one is freed, so the active mask does
    // not point at freed memory.
    nt_set_mask(pWARN_STD);
    free(fatal);
}

// One decoder call with its expected results. retlen is the advance reported to the caller,
// (STRLEN)-1 when UTF8_CHECK_ONLY meets bad input. An empty warning means silence, a leading '='
// gives the whole message without its final period and newline, and other text follows the common
// prefix M.
struct DecodeCase {
    std::string bytes;
    STRLEN curlen;
    U32 flags;
    UV uv;
    STRLEN retlen;
    const char *warning;
};

TEST_F(Utf8Test, DecoderMalformations)
{
    const std::string M = "Malformed UTF-8 character ";
    // "Need" is the length of the shortest form of the decoded value: E0 82 80 gives 2 * 64 =
    // 0x80, which fits in two bytes. The overflow case reaches 0x4000000 after FE 84 80 80 80 80;
    // one more shift by six bits would give 0x100000000, beyond 32 bits. Refused input yields 0,
    // and the advance depends on where it breaks: E2 41 advances 1, E2 82 41 advances 3. With no
    // flags 0xFFFE decodes quietly while 0xFFFF is refused.
    const DecodeCase cases[] = {
        { B({ 0xC0, 0x80 }), 2, 0, 0, 2, "(2 bytes, need 1, after start byte 0xc0)" },
        { B({ 0xC0, 0x80 }), 2, UTF8_ALLOW_LONG, 0, 2, "" },
        { B({ 0xE0, 0x80, 0xAF }), 3, 0, 0, 3, "(3 bytes, need 1, after start byte 0xe0)" },
        { B({ 0xE0, 0x82, 0x80 }), 3, 0, 0, 3, "(3 bytes, need 2, after start byte 0xe0)" },
        { B({ 0xE2, 0x82, 0x41 }), 3, 0, 0, 3,
          "(unexpected non-continuation byte 0x41, 1 byte after start byte 0xe2, expected 3 bytes)" },
        { B({ 0xF0, 0x9F, 0x98, 0x41 }), 4, 0, 0, 4,
          "(unexpected non-continuation byte 0x41, 2 bytes after start byte 0xf0, expected 4 bytes)" },
        { B({ 0xE2, 0x41 }), 2, 0, 0, 1,
          "(unexpected non-continuation byte 0x41, immediately after start byte 0xe2)" },
        { B({ 0x80 }), 1, 0, 0, 1, "(unexpected continuation byte 0x80, with no preceding start byte)" },
        { B({ 0xE2, 0x82 }), 2, 0, 0, 2, "(2 bytes, need 3, after start byte 0xe2)" },
        { B({ 0xE2 }), 1, 0, 0, 1, "(1 byte, need 3, after start byte 0xe2)" },
        { B({ 0xFE, 0x82 }), 2, 0, 0, 1, "(byte 0xfe)" },
        { B({ 0xFF }), 1, 0, 0, 1, "(byte 0xff)" },
        { B({}), 0, 0, 0, 1, "(empty string)" },
        { B({ 0xED, 0xA0, 0x80 }), 3, 0, 0, 3, "(UTF-16 surrogate 0xd800)" },
        { B({ 0xED, 0xA0, 0x80 }), 3, UTF8_ALLOW_SURROGATE, 0xD800, 3, "" },
        { B({ 0xFE, 0x84, 0x80, 0x80, 0x80, 0x80, 0x80 }), 7, UTF8_ALLOW_FE_FF, 0, 7,
          "(overflow at 0x4000000, byte 0x80, after start byte 0xfe)" },
        { B({ 0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81 }), 13,
          UTF8_ALLOW_FE_FF, 0, 13, "(13 bytes, need 1, after start byte 0xff)" },
        { B({ 0xEF, 0xBF, 0xBF }), 3, 0, 0, 3, "=Unicode non-character 0xffff is illegal for interchange" },
        { B({ 0xEF, 0xBF, 0xBF }), 3, UTF8_ALLOW_FFFF, 0xFFFF, 3, "" },
        { B({ 0xEF, 0xBF, 0xBE }), 3, 0, 0xFFFE, 3, "" },
        { B({ 0xF0, 0x9F, 0x98, 0x80 }), 4, 0, 0x1F600, 4, "" },
        { B({ 0x41 }), 1, 0, 0x41, 1, "" },
        { B({ 0xC0, 0x80 }), 2, UTF8_CHECK_ONLY, 0, (STRLEN)-1, "" },
    };
    for (const DecodeCase &c : cases) {
        std::string buf = c.bytes;   // keeps a NUL after the bytes
        STRLEN retlen = 12345;
        UV uv = 99;
        std::string err = nt_stderr_of([&] {
            uv = Zarn_utf8n_to_uvuni((const U8 *)buf.c_str(), c.curlen, &retlen, c.flags);
        });
        std::string want;
        if (*c.warning == '=')
            want = std::string(c.warning + 1) + ".\n";
        else if (*c.warning)
            want = M + c.warning + ".\n";
        EXPECT_EQ(c.uv, uv) << want;
        EXPECT_EQ(c.retlen, retlen) << want;
        EXPECT_EQ(want, err);
    }
}

TEST_F(Utf8Test, DecoderNeverReadsPastTheTerminator)
{
    // everything allowed: a NUL inside a sequence still ends it
    const U8 s[] = { 0xF0, 0x9F, 0x00, 0x99, 0x99 };
    STRLEN len = 0;
    // The length claims 13 bytes for a 5-byte array. Decoding has to stop at the zero at index 2,
    // which is why len becomes 2 and the read stays inside the array.
    Zarn_utf8n_to_uvuni(s, 13, &len, UTF8_ALLOW_ANY);
    EXPECT_EQ(2u, len);
    // with the category off nothing is reported
    nt_set_mask(pWARN_NONE);
    EXPECT_EQ("", nt_stderr_of([&] { Zarn_utf8n_to_uvuni((const U8 *)"\x80", 1, NULL, 0); }));
    // in an op the op is named
    OP op;
    memset(&op, 0, sizeof op);
    op.op_type = OP_SPRINTF;
    ZN_op = &op;
    nt_set_mask(pWARN_ALL);
    std::string err = nt_stderr_of([&] { Zarn_utf8n_to_uvuni((const U8 *)"\x80", 1, NULL, 0); });
    EXPECT_EQ("Malformed UTF-8 character (unexpected continuation byte 0x80, with no preceding "
              "start byte) in sprintf.\n", err);
}

TEST_F(Utf8Test, Validity)
{
    // Validity here is about form, not about interchange: a surrogate, a value above 0x10FFFF and
    // five- and six-byte forms pass. Overlong forms, sequences starting with 0xF5 or 0xFE, stray
    // continuation bytes and cut sequences fail.
    struct { std::string s; bool ok; } cases[] = {
        { "abc", true },
        { "", true },
        { B({ 0xC3, 0xA9 }), true },
        { B({ 0xED, 0xA0, 0x80 }), true },
        { B({ 0xF4, 0x90, 0x80, 0x80 }), true },
        { B({ 0xF8, 0x88, 0x80, 0x80, 0x80 }), true },
        { B({ 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80 }), true },
        { B({ 0xF5, 0x80, 0x80, 0x80 }), false },
        { B({ 0xC0, 0x80 }), false },
        { B({ 0xC1, 0xBF }), false },
        { B({ 0xE0, 0x9F, 0x80 }), false },
        { B({ 0xF0, 0x8F, 0x80, 0x80 }), false },
        { B({ 0xF8, 0x80, 0x80, 0x80, 0x80 }), false },
        { B({ 0xFE, 0x82, 0x80, 0x80, 0x80, 0x80, 0x80 }), false },
        { B({ 0xFE }), false },
        { B({ 0x80 }), false },
        { B({ 0x61, 0xE2, 0x82 }), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.ok, Zarn_is_utf8_string((const U8 *)c.s.data(), (STRLEN)c.s.size()))
            << ::testing::PrintToString(c.s);

    // Five bytes: a, b, a two-byte character and a lone start byte. The failure position is byte
    // offset 4, and the count covers the three whole characters before it.
    std::string s = "ab" + B({ 0xC3, 0xA9, 0xE2 });
    const U8 *ep = NULL;
    STRLEN n = 0;
    EXPECT_FALSE(Zarn_is_utf8_string_loclen((const U8 *)s.data(), (STRLEN)s.size(), &ep, &n));
    EXPECT_EQ(4, ep - (const U8 *)s.data());
    EXPECT_EQ(3u, n);
    EXPECT_TRUE(Zarn_is_utf8_string((const U8 *)"nul-terminated", 0));
    EXPECT_TRUE(Zarn_is_ascii_string((const U8 *)"abc", 3));
    EXPECT_FALSE(Zarn_is_ascii_string((const U8 *)"ab\xE9", 3));
    EXPECT_EQ(2u, Zarn_is_utf8_char((const U8 *)"\xC3\xA9"));
    EXPECT_EQ(0u, Zarn_is_utf8_char((const U8 *)"\xC3"));
}

TEST_F(Utf8Test, LengthHopDistance)
{
    // Seven bytes but four characters, of 1, 2, 3 and 1 bytes. Three hops back from the end pass
    // z, the three-byte and the two-byte character and stop at p + 1.
    std::string s = "a" + B({ 0xC3, 0xA9, 0xE2, 0x82, 0xAC }) + "z";
    const U8 *p = (const U8 *)s.c_str();
    const U8 *e = p + s.size();
    EXPECT_EQ(4u, Zarn_utf8_length(p, e));
    EXPECT_EQ(e, Zarn_utf8_hop(p, 4));
    EXPECT_EQ(p + 1, Zarn_utf8_hop(e, -3));
    EXPECT_EQ(3, Zarn_utf8_distance(e - 1, p));
    EXPECT_EQ(-3, Zarn_utf8_distance(p, e - 1));

    // The cut sequence is not counted: a and the two-byte character give 2, and the report
    // follows. An end before the start gives 0 with the same report.
    std::string cut = "a" + B({ 0xC3, 0xA9, 0xE2, 0x82 });
    STRLEN n = 9;
    std::string err = nt_stderr_of([&] {
        n = Zarn_utf8_length((const U8 *)cut.data(), (const U8 *)cut.data() + cut.size());
    });
    EXPECT_EQ(2u, n);
    EXPECT_EQ("Malformed UTF-8 character (unexpected end of string).\n", err);
    err = nt_stderr_of([&] { n = Zarn_utf8_length(p + 2, p); });
    EXPECT_EQ(0u, n);
    EXPECT_EQ("Malformed UTF-8 character (unexpected end of string).\n", err);

    // a wide character at every place of an eight-byte run, between ASCII
    // of every length: counted as a walk from lead byte to lead byte would
    for (size_t before = 0; before < 12; before++)
        for (size_t after = 0; after < 12; after++)
            for (const std::string &wide : {B({ 0xC3, 0xA9 }), B({ 0xE2, 0x82, 0xAC }),
                                            B({ 0xF0, 0x90, 0x90, 0x80 }), B({ 0xC3, 0xA9, 0xCE, 0xB1 })}) {
                // The second wide puts a multi-byte character at the very end as well. With before
                // 1, after 2 and the two-byte character there are 7 bytes and 5 characters, which
                // is the number of steps the loop below makes from lead byte to lead byte.
                const std::string t = std::string(before, 'x') + wide + std::string(after, 'y') + wide;
                size_t want = 0;
                for (size_t i = 0; i < t.size(); i += UTF8SKIP((const U8 *)t.data() + i))
                    want++;
                EXPECT_EQ(want, Zarn_utf8_length((const U8 *)t.data(), (const U8 *)t.data() + t.size()))
                    << before << " " << after << " " << wide.size();
            }
}

TEST_F(Utf8Test, ByteConversions)
{
    // A writable array, because the conversion works in place. U+0100 does not fit in one byte, so
    // the call returns NULL, sets len to (STRLEN)-1 and leaves the text as it was.
    char wide[] = "\xC4\x80";
    STRLEN len = 2;
    EXPECT_EQ(nullptr, Zarn_utf8_to_bytes((U8 *)wide, &len));
    EXPECT_EQ((STRLEN)-1, len);
    EXPECT_STREQ("\xC4\x80", wide);

    char cafe[] = "caf\xC3\xA9!";
    len = 6;
    EXPECT_EQ((U8 *)cafe, Zarn_utf8_to_bytes((U8 *)cafe, &len));
    EXPECT_EQ(5u, len);
    EXPECT_STREQ("caf\xE9!", cafe);

    // Ownership depends on the result. With the flag off, or with a character above 0xFF, the
    // source pointer itself comes back and must not be freed. After a real conversion it is a new
    // buffer for the caller to free, with the flag cleared and len going from 3 to 2.
    bool is_utf8 = false;
    const U8 *src = (const U8 *)"\xC3\xA9x";
    len = 3;
    EXPECT_EQ(src, Zarn_bytes_from_utf8(src, &len, &is_utf8));
    is_utf8 = true;
    U8 *b = Zarn_bytes_from_utf8(src, &len, &is_utf8);
    EXPECT_NE(src, b);
    EXPECT_FALSE(is_utf8);
    EXPECT_EQ(2u, len);
    EXPECT_STREQ("\xE9x", (char *)b);
    Zarn_safesysfree(b);
    is_utf8 = true;
    len = 2;
    EXPECT_EQ((const U8 *)wide, Zarn_bytes_from_utf8((const U8 *)wide, &len, &is_utf8));
    EXPECT_TRUE(is_utf8);

    len = 3;
    U8 *u = Zarn_bytes_to_utf8((const U8 *)"a\xE9\xFF", &len);
    EXPECT_EQ(5u, len);
    EXPECT_STREQ("a\xC3\xA9\xC3\xBF", (char *)u);
    Zarn_safesysfree(u);
}

TEST_F(Utf8Test, Utf16)
{
    // D83D DE00 combines as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The refused inputs are a low
    // surrogate alone, a high one at the end, a high one followed by an ordinary unit, and an odd
    // byte count.
    struct { std::string in; std::string out; const char *croak; } cases[] = {
        { B({ 0xD8, 0x3D, 0xDE, 0x00 }), B({ 0xF0, 0x9F, 0x98, 0x80 }), nullptr },
        { B({ 0x00, 0x41, 0x00, 0xE9, 0x20, 0xAC }), B({ 0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC }), nullptr },
        { B({ 0xDC, 0x00 }), "", "Malformed UTF-16 surrogate.\n" },
        { B({ 0xD8, 0x00 }), "", "Malformed UTF-16 surrogate.\n" },
        { B({ 0xD8, 0x00, 0x00, 0x41 }), "", "Malformed UTF-16 surrogate.\n" },
        { B({ 0x00, 0x41, 0x00 }), "", "panic: utf16_to_utf8: odd bytelen 3.\n" },
    };
    for (const auto &c : cases) {
        std::string in = c.in;
        U8 out[32];
        I32 newlen = -1;
        U8 *end = NULL;
        int code = 0;
        std::string err = nt_stderr_of([&] {
            end = Zarn_utf16_to_utf8((U8 *)&in[0], out, (I32)in.size(), &newlen);
        }, &code);
        if (c.croak) {
            EXPECT_NE(0, code);
            EXPECT_EQ(c.croak, err);
        } else {
            EXPECT_EQ(0, code);
            EXPECT_EQ(c.out, std::string((char *)out, newlen));
            EXPECT_EQ(out + newlen, end);
        }
    }
    std::string le = B({ 0x3D, 0xD8, 0x00, 0xDE });
    U8 out[8];
    I32 newlen = 0;
    Zarn_utf16_to_utf8_reversed((U8 *)&le[0], out, 4, &newlen);
    EXPECT_EQ(B({ 0xF0, 0x9F, 0x98, 0x80 }), std::string((char *)out, newlen));
    EXPECT_EQ(B({ 0xD8, 0x3D, 0xDE, 0x00 }), le);   // the source stays swapped
    int code = 0;
    std::string err = nt_stderr_of([&] { Zarn_utf16_to_utf8_reversed((U8 *)&le[0], out, 3, &newlen); }, &code);
    EXPECT_EQ("panic: utf16_to_utf8_reversed: odd bytelen 3.\n", err);
}

TEST_F(Utf8Test, Display)
{
    const std::string s = "a\tb" + B({ 0xE2, 0x98, 0xBA });
    SV *dsv = Zarn_sv_newmortal();
    EXPECT_STREQ("a\\tb\\x{263a}",
                 Zarn_pv_uni_display(dsv, (const U8 *)s.data(), (STRLEN)s.size(), 0, UNI_DISPLAY_QQ));
    EXPECT_FALSE(SvUTF8(dsv));
    // The limit of 2 is checked between characters: the escaped tab brings the text to three
    // characters, past the limit, and then the dots are added.
    EXPECT_STREQ("a\\t...",
                 Zarn_pv_uni_display(dsv, (const U8 *)s.data(), (STRLEN)s.size(), 2, UNI_DISPLAY_QQ));
    EXPECT_STREQ("\\x{61}\\x{9}",
                 Zarn_pv_uni_display(dsv, (const U8 *)s.data(), 2, 0, 0));
    EXPECT_STREQ("a\\x{9}\\",
                 Zarn_pv_uni_display(dsv, (const U8 *)"a\t\\", 3, 0, UNI_DISPLAY_ISPRINT));
    // a character cut by the length shows as its lead byte, silently
    std::string err = nt_stderr_of([&] {
        EXPECT_STREQ("a\\x{e2}", Zarn_pv_uni_display(dsv, (const U8 *)"a\xE2\x98\xBA", 3, 0, 3));
    });
    EXPECT_EQ("", err);
    SV *ssv = nt_sv("x\n");
    EXPECT_STREQ("x\\n", Zarn_sv_uni_display(dsv, ssv, 0, UNI_DISPLAY_QQ));
}

// ---- scalars between bytes and UTF-8 ----

TEST_F(Utf8Test, UpgradeAndDowngrade)
{
    // Upgrade returns the new byte length: 0xE9 becomes two bytes, so 4 grows to 5. ASCII text
    // keeps its bytes and still gets the flag, the undefined value gives 0, and a number is turned
    // into its text first.
    SV *sv = nt_sv("caf\xE9");
    EXPECT_EQ(5u, Zarn_sv_utf8_upgrade_flags_grow(sv, 0, 0));
    EXPECT_TRUE(SvUTF8(sv));
    EXPECT_EQ("caf\xC3\xA9", nt_str(sv));
    EXPECT_TRUE(Zarn_sv_utf8_downgrade(sv, FALSE));
    EXPECT_FALSE(SvUTF8(sv));
    EXPECT_EQ("caf\xE9", nt_str(sv));

    SV *ascii = nt_sv("plain");
    EXPECT_EQ(5u, Zarn_sv_utf8_upgrade_flags_grow(ascii, 0, 0));
    EXPECT_TRUE(SvUTF8(ascii));
    EXPECT_EQ(0u, Zarn_sv_utf8_upgrade_flags_grow(&ZN_sv_undef, 0, 0));

    SV *num = Zarn_sv_2mortal(Zarn_newSViv(42));
    EXPECT_EQ(2u, Zarn_sv_utf8_upgrade_flags_grow(num, SV_GMAGIC, 0));
    EXPECT_EQ("42", nt_str(num));
    EXPECT_TRUE(SvUTF8(num));
}

TEST_F(Utf8Test, UpgradeInPlaceWhenRoomIsThere)
{
    SV *roomy = nt_sv("\xE9\xE9x");
    // Two high bytes turn 3 bytes into 5, plus the NUL; 16 is enough, so the buffer must not move.
    SvGROW(roomy, 16);
    const char *before = SvPVX(roomy);
    Zarn_sv_utf8_upgrade_flags_grow(roomy, 0, 0);
    EXPECT_EQ(before, SvPVX(roomy));
    EXPECT_EQ("\xC3\xA9\xC3\xA9x", nt_str(roomy));

    SV *tight = Zarn_sv_2mortal(Zarn_newSVpvn("ab\xE9\xE9\xE9", 5));
    const STRLEN oldlen = SvLEN(tight);
    Zarn_sv_utf8_upgrade_flags_grow(tight, 0, 3);
    EXPECT_EQ("ab\xC3\xA9\xC3\xA9\xC3\xA9", nt_str(tight));
    EXPECT_GE(SvLEN(tight), 8u + 3 + 1);
    EXPECT_TRUE(SvLEN(tight) >= oldlen);
}

TEST_F(Utf8Test, WideCharacters)
{
    SV *sv = nt_sv("a\xC4\x80");
    SvUTF8_on(sv);
    // TRUE asks for a false return instead of dying, and the scalar stays untouched; FALSE below
    // dies with the wide character message.
    EXPECT_FALSE(Zarn_sv_utf8_downgrade(sv, TRUE));
    EXPECT_TRUE(SvUTF8(sv));
    EXPECT_EQ("a\xC4\x80", nt_str(sv));
    int code = 0;
    std::string err = nt_stderr_of([&] { Zarn_sv_utf8_downgrade(sv, FALSE); }, &code);
    EXPECT_NE(0, code);
    EXPECT_EQ("Wide character.\n", err);

    OP op;
    memset(&op, 0, sizeof op);
    op.op_type = OP_PRTF;
    ZN_op = &op;
    err = nt_stderr_of([&] { Zarn_sv_2pvbyte(sv, NULL); }, &code);
    EXPECT_EQ("Wide character in printf.\n", err);
}

TEST_F(Utf8Test, EncodeAndDecode)
{
    SV *sv = nt_sv("\xE9");
    // Encode turns the character into its two bytes and leaves the flag off. Decode changes no
    // bytes: it checks them and sets the flag, so the length stays 2. Pure ASCII decodes
    // successfully with the flag still off.
    Zarn_sv_utf8_encode(sv);
    EXPECT_FALSE(SvUTF8(sv));
    EXPECT_EQ("\xC3\xA9", nt_str(sv));
    EXPECT_TRUE(Zarn_sv_utf8_decode(sv));
    EXPECT_TRUE(SvUTF8(sv));
    EXPECT_EQ(2u, SvCUR(sv));

    SV *bad = nt_sv("\xE9");
    EXPECT_FALSE(Zarn_sv_utf8_decode(bad));
    SV *ascii = nt_sv("abc");
    EXPECT_TRUE(Zarn_sv_utf8_decode(ascii));
    EXPECT_FALSE(SvUTF8(ascii));

    SV *ro = nt_sv("x");
    SvREADONLY_on(ro);
    int code = 0;
    std::string err = nt_stderr_of([&] { Zarn_sv_utf8_encode(ro); }, &code);
    EXPECT_EQ("Modification of a read-only value attempted.\n", err);
    SvREADONLY_off(ro);
}

} // namespace

namespace {

// Random byte strings under random decoder flags, in buffers of exactly
// their length plus the terminator (so the sanitizer build sees any read
// past the end).
TEST_F(Utf8Test, RandomBytesStayInBounds)
{
    nt_set_mask(pWARN_NONE);
    unsigned seed = 777;
    auto rnd = [&seed](unsigned n) {
        // A fixed seed repeats the same inputs on every run. The arithmetic wraps as unsigned, and
        // the result comes from the upper bits because the lowest bits of such a generator repeat
        // after short cycles.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const U8 pool[] = { 0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED,
                        0xEF, 0xF0, 0xF4, 0xF7, 0xF8, 0xFC, 0xFE, 0xFF, 0x9F, 0xA0 };
    for (int round = 0; round < 20000; round++) {
        const STRLEN len = rnd(14);
        U8 *buf = (U8 *)malloc(len + 1);
        for (STRLEN k = 0; k < len; k++)
            buf[k] = pool[rnd(sizeof pool)];
        buf[len] = '\0';
        const U32 flags = rnd(0x400);
        STRLEN ret = 0;
        Zarn_utf8n_to_uvuni(buf, len, &ret, flags);
        // Length 0 would mean measure up to the NUL, so a zero-length buffer passes 1, which
        // covers just its terminator.
        Zarn_is_utf8_string_loclen(buf, len ? len : 1, NULL, NULL);
        Zarn_utf8_length(buf, buf + len);
        SV *dsv = Zarn_sv_newmortal();
        Zarn_pv_uni_display(dsv, buf, len, rnd(2) ? 0 : 5, rnd(4));
        STRLEN blen = len;
        bool u = true;
        U8 *b = Zarn_bytes_from_utf8(buf, &blen, &u);
        if (b != buf)
            Zarn_safesysfree(b);
        free(buf);
        // Each round makes a mortal scalar, so the temporaries are released every 256 rounds and
        // do not pile up over all 20000.
        if ((round & 255) == 0) {
            FREETMPS;
        }
    }
}

// ---- swashes, property tests and case mapping ----

// a swash hash made by hand, as the library module would make it
SV *make_swash(const char *list, int bits, UV none = 0, const char *type = "",
               const char *extras = "")
{
    HV *hv = Zarn_newHV();
    Zarn_hv_store(hv, "LIST", 4, Zarn_newSVpv(list, 0), 0);
    Zarn_hv_store(hv, "BITS", 4, Zarn_newSVuv(bits), 0);
    Zarn_hv_store(hv, "NONE", 4, Zarn_newSVuv(none), 0);
    Zarn_hv_store(hv, "TYPE", 4, Zarn_newSVpv(type, 0), 0);
    Zarn_hv_store(hv, "EXTRAS", 6, Zarn_newSVpv(extras, 0), 0);
    // The reference takes over the hash's only count, so one SvREFCNT_dec on the result releases
    // the hash and what was stored in it.
    return Zarn_newRV_noinc((SV *)hv);
}

UV fetch(SV *sw, UV cp)
{
    U8 buf[UTF8_MAXBYTES + 1];
    Zarn_uvuni_to_utf8(buf, cp);
    return Zarn_swash_fetch(sw, buf, TRUE);
}

TEST_F(Utf8Test, SwashBitLookupsAcrossBlocks)
{
    // Fields may be split by a tab or a space, a line with one number is a single code point, and
    // the comment and the zz line add nothing.
    SV *sw = make_swash("# ranges\n0041\t005a\n00e0\n263a 263b\nzz\n", 1);
    struct { UV cp; UV want; } cases[] = {
        { 'A', 1 }, { 'Z', 1 }, { '@', 0 }, { '[', 0 }, { 'a', 0 },
        { 0xDF, 0 }, { 0xE0, 1 }, { 0xE1, 0 },
        { 0x2639, 0 }, { 0x263A, 1 }, { 0x263B, 1 }, { 0x263C, 0 }, { 0x10000, 0 },
    };
    for (auto &c : cases)
        EXPECT_EQ(fetch(sw, c.cp), c.want) << std::hex << c.cp;
    // a Latin-1 byte is looked up as its character
    const U8 byte = 0xE0;
    EXPECT_EQ(Zarn_swash_fetch(sw, &byte, FALSE), 1u);

    // swatches sit under the prefix: 128 entries for ASCII, 64 beyond
    HV *hv = (HV *)SvRV(sw);
    // FALSE means look without creating, so these entries exist only because the lookups above
    // built them. The key is the encoded character without its last byte, which leaves a
    // zero-length key for ASCII.
    SV **ascii = Zarn_hv_fetch(hv, "", 0, FALSE);
    SV **c3 = Zarn_hv_fetch(hv, "\xC3", 1, FALSE);
    ASSERT_TRUE(ascii && c3);
    EXPECT_EQ(SvCUR(*ascii), 16u);
    EXPECT_EQ(SvCUR(*c3), 8u);
    // U+00E0 is C3 A0; the low six bits of A0 are 0x20, so its bit is the lowest of byte 4. U+00E1
    // to U+00E7 share that byte and are unlisted, hence exactly 1.
    EXPECT_EQ(((const U8 *)SvPVX(*c3))[0x20 / 8], 1u);   // U+00E0 is offset 0x20
    EXPECT_TRUE(Zarn_hv_fetch(hv, "\xE2\x98", 2, FALSE) != NULL);
    SvREFCNT_dec(sw);
}

TEST_F(Utf8Test, SwashValueEntries)
{
    // a growing value over a range, big-endian entries, NONE filling the rest
    SV *sw = make_swash("0061\t0063\t0100\n0078\t\t10000\n00e9\t\t00c9\n", 32, 0, "ToTest");
    EXPECT_EQ(fetch(sw, 'a'), 0x100u);
    EXPECT_EQ(fetch(sw, 'c'), 0x102u);
    EXPECT_EQ(fetch(sw, 'x'), 0x10000u);
    EXPECT_EQ(fetch(sw, 'd'), 0u);
    EXPECT_EQ(fetch(sw, 0xE9), 0xC9u);
    SvREFCNT_dec(sw);

    SV *sw8 = make_swash("0041\t0043\t0010\n", 8, 0x12);
    EXPECT_EQ(fetch(sw8, 'B'), 0x11u);
    EXPECT_EQ(fetch(sw8, 'C'), 0x12u);
    EXPECT_EQ(fetch(sw8, 'D'), 0x12u);     // unlisted: NONE
    SvREFCNT_dec(sw8);

    // a range that starts in an earlier block carries its value forward
    SV *sw16 = make_swash("00f0\t0110\t1000\n", 16);
    EXPECT_EQ(fetch(sw16, 0x100), 0x1010u);
    SvREFCNT_dec(sw16);
}

TEST_F(Utf8Test, SwashExtrasCombine)
{
    // The operator + joins the sets, - removes the other, & keeps the common part and ! adds
    // everything outside the other. Under ! C stays because the own list has it, and G fails
    // because it is in the other set and not in the own one.
    struct { const char *op; UV c, d, g; } cases[] = {
        // own list A..F; the other swash holds C and G
        { "+", 1, 1, 1 }, { "-", 0, 1, 0 }, { "&", 1, 0, 0 }, { "!", 1, 1, 0 },
    };
    for (auto &c : cases) {
        std::string extras = std::string(c.op) + "utf8::Other\n";
        SV *sw = make_swash("0041\t0046\n", 1, 0, "", extras.c_str());
        // Stored under the name used in EXTRAS, without the operator, and before the first fetch,
        // which computes the block. The outer hash takes over the inner swash, so releasing sw
        // releases both.
        Zarn_hv_store((HV *)SvRV(sw), "utf8::Other", 11, make_swash("0043\n0047\n", 1), 0);
        EXPECT_EQ(fetch(sw, 'C'), c.c) << c.op;
        EXPECT_EQ(fetch(sw, 'D'), c.d) << c.op;
        EXPECT_EQ(fetch(sw, 'G'), c.g) << c.op;
        SvREFCNT_dec(sw);
    }
    // "!" adds the complement of the other: Z is in it, G is not
    SV *sw = make_swash("", 1, 0, "", "!utf8::Other\n");
    Zarn_hv_store((HV *)SvRV(sw), "utf8::Other", 11, make_swash("0047\n", 1), 0);
    EXPECT_EQ(fetch(sw, 'Z'), 1u);
    EXPECT_EQ(fetch(sw, 'G'), 0u);
    SvREFCNT_dec(sw);
}

TEST_F(Utf8Test, SwashMalformedDefinitions)
{
    // The messages come at the first lookup, not when the hash is made. A type such as ToTest
    // requires the third field; the third list here, used again under Plain below, reads as 0.
    struct { const char *list; int bits; const char *type; const char *msg; } cases[] = {
        { "0041\n", 3, "", "panic: swash_get doesn't expect bits 3" },
        { "0041\t0042\n", 8, "ToTest", "ToTest: illegal mapping '0041\t0042'" },
        { "0041\n", 8, "ToTest", "ToTest: illegal mapping '0041'" },
    };
    for (auto &c : cases) {
        SV *sw = make_swash(c.list, c.bits, 0, c.type);
        int code = 0;
        std::string err = nt_stderr_of([&] { fetch(sw, 'A'); }, &code);
        EXPECT_NE(code, 0);
        EXPECT_NE(err.find(c.msg), std::string::npos) << err;
        SvREFCNT_dec(sw);
    }
    // without a value a non-mapping line counts as 0
    SV *sw = make_swash("0041\n", 8, 0, "Plain");
    EXPECT_EQ(fetch(sw, 'A'), 0u);
    SvREFCNT_dec(sw);
}

// Returns the whole mapping as text, which may be longer than one character, and puts the mapper's
// return value, the first code point, in *first: 0xDF in upper case gives "SS" and 'S'. out has
// room for three encodings.
std::string mapped(UV (*f)(const U8 *, U8 *, STRLEN *), UV cp, UV *first = nullptr)
{
    U8 in[UTF8_MAXBYTES + 1], out[UTF8_MAXBYTES * 3 + 1];
    Zarn_uvuni_to_utf8(in, cp);
    STRLEN len = 0;
    UV r = f(in, out, &len);
    if (first)
        *first = r;
    return std::string((const char *)out, len);
}

TEST_F(Utf8Test, CaseMappingWithSpecialCases)
{
    UV first = 0;
    EXPECT_EQ(mapped(Zarn_to_utf8_upper, 0xDF, &first), "SS");
    EXPECT_EQ(first, (UV)'S');
    EXPECT_EQ(mapped(Zarn_to_utf8_upper, 0xE9), "\xC3\x89");
    EXPECT_EQ(mapped(Zarn_to_utf8_upper, 0x3C2), "\xCE\xA3");
    EXPECT_EQ(mapped(Zarn_to_utf8_upper, 0x263A), "\xE2\x98\xBA");   // no mapping: itself
    EXPECT_EQ(mapped(Zarn_to_utf8_title, 0x1C6), "\xC7\x85");
    EXPECT_EQ(mapped(Zarn_to_utf8_title, 0xFB01), "Fi");
    EXPECT_EQ(mapped(Zarn_to_utf8_lower, 0x130), "i\xCC\x87");
    EXPECT_EQ(mapped(Zarn_to_utf8_lower, 'A'), "a");
    EXPECT_EQ(mapped(Zarn_to_utf8_fold, 0xDF), "ss");
    EXPECT_EQ(mapped(Zarn_to_utf8_fold, 0x3A3), "\xCF\x83");
    EXPECT_EQ(mapped(Zarn_to_utf8_fold, 0x10400), "\xF0\x90\x90\xA8");

    // the code point forms map in place
    U8 buf[UTF8_MAXBYTES * 3 + 1];
    STRLEN len;
    EXPECT_EQ(Zarn_to_uni_upper(0xFB00, buf, &len), (UV)'F');
    EXPECT_EQ(std::string((char *)buf, len), "FF");
    EXPECT_EQ(Zarn_to_uni_lower_lc(0x391), 0x3B1u);
}

TEST_F(Utf8Test, PropertyTests)
{
    // The rows show where classes part: 0x3000 counts as space and print but not as graph, and
    // 0x0B is not a space here.
    struct { bool (*f)(UV); UV cp; bool want; } cases[] = {
        { Zarn_is_uni_alpha, 0x3B1, true },   { Zarn_is_uni_alpha, 0x660, false },
        { Zarn_is_uni_digit, 0x660, true },   { Zarn_is_uni_digit, 'x', false },
        { Zarn_is_uni_alnum, 0x416, true },   { Zarn_is_uni_alnum, 0x2603, false },
        { Zarn_is_uni_space, 0x2028, true },  { Zarn_is_uni_space_lc, 0x2028, true },
        { Zarn_is_uni_space, 0x0B, false },   { Zarn_is_uni_space, 0x3000, true },
        { Zarn_is_uni_upper, 0x391, true },   { Zarn_is_uni_upper, 0x3B1, false },
        { Zarn_is_uni_lower, 0xDF, true },    { Zarn_is_uni_punct, 0x3001, true },
        { Zarn_is_uni_xdigit, 0xFF21, true }, { Zarn_is_uni_xdigit, 'g', false },
        { Zarn_is_uni_cntrl, 0x85, true },    { Zarn_is_uni_print, 0x3000, true },
        { Zarn_is_uni_graph, 0x3000, false }, { Zarn_is_uni_idfirst, '_', true },
        { Zarn_is_uni_idfirst, 0x660, false }, { Zarn_is_uni_ascii, 0x80, false },
        // assigned after the supported repertoire: not a letter
        { Zarn_is_uni_alpha, 0x0860, false },
    };
    for (auto &c : cases)
        EXPECT_EQ(c.f(c.cp), c.want) << std::hex << c.cp;

    // These predicates get no length and rely on the encoded bytes. zarn_space and zarn_word
    // refuse 0xA0 and 0xE9, and posix_digit refuses 0x660, although idcont accepts it. AC00 is a
    // Hangul syllable of LV form and AC01 one of LVT form.
    struct { bool (*f)(const U8 *); UV cp; bool want; } u8[] = {
        { Zarn_is_utf8_mark, 0x301, true },      { Zarn_is_utf8_mark, 'a', false },
        { Zarn_is_utf8_X_extend, 0x301, true },  { Zarn_is_utf8_X_begin, 0x301, false },
        { Zarn_is_utf8_X_begin, 'a', true },     { Zarn_is_utf8_X_L, 0x1100, true },
        { Zarn_is_utf8_X_V, 0x1161, true },      { Zarn_is_utf8_X_T, 0x11A8, true },
        { Zarn_is_utf8_X_LV, 0xAC00, true },     { Zarn_is_utf8_X_LVT, 0xAC01, true },
        { Zarn_is_utf8_X_LV_LVT_V, 0x1161, true }, { Zarn_is_utf8_X_non_hangul, 0xAC00, false },
        { Zarn_is_utf8_X_non_hangul, 'a', true }, { Zarn_is_utf8_zarn_space, 0xA0, false },
        { Zarn_is_utf8_zarn_word, 0xE9, false }, { Zarn_is_utf8_idcont, 0x660, true },
        { Zarn_is_utf8_posix_digit, 0x660, false },
    };
    for (auto &c : u8) {
        U8 buf[UTF8_MAXBYTES + 1];
        Zarn_uvuni_to_utf8(buf, c.cp);
        EXPECT_EQ(c.f(buf), c.want) << std::hex << c.cp;
    }
    // a malformed character is in no class
    const U8 bad[] = { 0xC3, 0x41, 0 };
    EXPECT_FALSE(Zarn_is_utf8_alnum(bad));
}

TEST_F(Utf8Test, FoldedComparison)
{
    // The result is 0 for equal under folding and 1 for different, not an order. One 0xDF folds to
    // ss, so it equals "ss" but leaves half a match against a single s. The ua and ub flags say
    // for each side whether its bytes are UTF-8, so the two sides may differ in encoding.
    struct { std::string a; bool ua; std::string b; bool ub; I32 want; } cases[] = {
        { "\xDF", false, "ss", false, 0 },
        { "Stra\xC3\x9F" "e", true, "STRASSE", false, 0 },
        { "\xCE\xA3", true, "\xCF\x82", true, 0 },        // capital and final sigma
        { "abc", false, "abd", false, 1 },
        { "\xDF", false, "s", false, 1 },
        { "ab", false, "abc", false, 1 },
    };
    for (auto &c : cases) {
        EXPECT_EQ(Zarn_ibcmp_utf8(c.a.data(), NULL, c.a.size(), c.ua, c.b.data(), NULL,
                                  c.b.size(), c.ub), c.want) << c.a << " / " << c.b;
    }
    // an end pointer on one side, a length on the other: both reached ends come back
    std::string a = "ABCxyz", b = "abc";
    // pe1 is read as the end of the compared part and written with the end reached; the xyz after
    // it does not take part.
    char *pe1 = (char *)a.data() + 3;
    EXPECT_EQ(Zarn_ibcmp_utf8(a.data(), &pe1, 0, false, b.data(), NULL, 3, false), 0);
    EXPECT_EQ(pe1, a.data() + 3);
    // no length limit on either side: no answer
    char *pe2 = (char *)b.data() + 3;
    EXPECT_EQ(Zarn_ibcmp_utf8(a.data(), &pe1, 0, false, b.data(), &pe2, 0, false), 1);
}

} // namespace
