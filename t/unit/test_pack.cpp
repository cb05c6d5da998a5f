// pack and unpack engines, driven through their exported entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_foundation_support.h"

extern "C" {
void Zarn_packlist(SV *cat, const char *pat, const char *patend, SV **beglist, SV **endlist);
I32 Zarn_unpackstring(const char *pat, const char *patend, const char *s, const char *strend, U32 flags);
}

namespace {

const U32 ONLY_ONE = 0x10;

struct Pack : ::testing::Test {
    void SetUp() override { zn_boot(); }
};

SV *S(const std::string &s) { return sv_2mortal(Zarn_newSVpvn(s.data(), s.size())); }
SV *I(IV i) { return sv_2mortal(Zarn_newSViv(i)); }
SV *N(NV n) { return sv_2mortal(Zarn_newSVnv(n)); }

std::string pack(const char *t, std::vector<SV *> args, bool *utf8 = nullptr)
{
    SV *cat = Zarn_newSVpvn("", 0);
    Zarn_packlist(cat, t, t + strlen(t), args.data(), args.data() + args.size());
    std::string r(SvPVX(cat), SvCUR(cat));
    if (utf8)
        *utf8 = SvUTF8(cat) != 0;
    SvREFCNT_dec(cat);
    return r;
}

std::vector<std::string> unpack(const char *t, const std::string &s, U32 flags = 0)
{
    const I32 n = Zarn_unpackstring(t, t + strlen(t), s.data(), s.data() + s.size(), flags);
    std::vector<std::string> out;
    for (I32 i = n - 1; i >= 0; i--) {
        SV *v = ZN_stack_sp[-i];
        if (!SvOK(v)) {
            out.push_back("<undef>");
            continue;
        }
        STRLEN l;
        const char *p = SvPV(v, l);
        out.emplace_back(p, l);
    }
    ZN_stack_sp -= n;
    return out;
}

using B = std::string;  // byte strings with embedded NULs
#define BYTES(lit) std::string(lit, sizeof(lit) - 1)

struct PackCase {
    const char *tmpl;
    std::vector<std::string> args;  // "#123" is an integer, "~1.5" a double
    std::string want;
};

SV *arg(const std::string &a)
{
    if (a.size() > 1 && a[0] == '#')
        return I(atoi(a.c_str() + 1));
    if (a.size() > 1 && a[0] == '~')
        return N(atof(a.c_str() + 1));
    return S(a);
}

TEST_F(Pack, Letters)
{
    const PackCase cases[] = {
        {"A3", {"abcdef"}, "abc"},
        {"a4", {"ab"}, BYTES("ab\0\0")},
        {"Z*", {"ab"}, BYTES("ab\0")},
        {"Z2", {"abc"}, BYTES("a\0")},
        {"Z5", {"hello"}, BYTES("hell\0")},
        {"A5", {"hi"}, "hi   "},
        {"C/a*", {"hello"}, "\x05hello"},
        {"n/a*", {"hello"}, BYTES("\0\x05hello")},
        {"C/Z*", {"hello"}, BYTES("\x06hello\0")},
        {"C/(a)", {"x", "y", "z"}, "\x03xyz"},
        {"c", {"#200"}, "\xC8"},
        {"C", {"#-1"}, "\xFF"},
        {"s<", {"#1"}, BYTES("\x01\0")},
        {"s>", {"#1"}, BYTES("\0\x01")},
        {"(s l)>", {"#1", "#2"}, BYTES("\0\x01\0\0\0\x02")},
        {"N", {"#1"}, BYTES("\0\0\0\x01")},
        {"V", {"#1"}, BYTES("\x01\0\0\0")},
        {"v", {"#258"}, "\x02\x01"},
        {"n", {"#-2"}, "\xFF\xFE"},
        {"d>", {"~1.0"}, BYTES("\x3f\xf0\0\0\0\0\0\0")},
        {"f<", {"~1.0"}, BYTES("\0\0\x80\x3f")},
        {"w", {"#128"}, BYTES("\x81\0")},
        {"w", {"#0"}, BYTES("\0")},
        {"w", {"4294967296"}, BYTES("\x90\x80\x80\x80\0")},
        {"w", {"~4294967296"}, BYTES("\x90\x80\x80\x80\0")},
        {"u", {"abc"}, "#86)C\n"},
        {"u", {""}, ""},
        {"B8", {"10101010"}, "\xAA"},
        {"b8", {"10101010"}, "\x55"},
        {"H4", {"12ab"}, "\x12\xAB"},
        {"h", {"1"}, "\x01"},
        {"H*", {"4a4B"}, "\x4a\x4b"},
        {"B12", {"1"}, BYTES("\x80\0")},
        {"x3X2", {}, BYTES("\0")},
        {"a5 x!4", {"abc"}, BYTES("abc\0\0\0\0\0")},
        {"a* @3", {"abcdef"}, "abc"},
        {"a @4 a", {"x", "y"}, BYTES("x\0\0\0y")},
        {"(a)*", {"x", "y", "z"}, "xyz"},
        {"(a)*", {}, ""},
        {"N2", {"#7"}, BYTES("\0\0\0\x07\0\0\0\0")},
        {"n n", {"#1", "#2"}, BYTES("\0\x01\0\x02")},
        {"nn", {"#1", "#2"}, BYTES("\0\x01\0\x02")},
        {"n # comment\nn", {"#1", "#2"}, BYTES("\0\x01\0\x02")},
        {"x[d]", {}, std::string(8, '\0')},
        {"x[(sl)2]", {}, std::string(12, '\0')},
        {"a ,b", {"p", "q"}, "p\x01"},  // b is the bit-string letter
        {" # only a comment", {"x"}, ""},
        {"()2147483639 a", {"q"}, "q"},
    };
    for (const auto &c : cases) {
        std::vector<SV *> args;
        for (const auto &a : c.args)
            args.push_back(arg(a));
        EXPECT_EQ(pack(c.tmpl, args), c.want) << "template " << c.tmpl;
    }
}

TEST_F(Pack, UnicodeItemsMakeACharacterString)
{
    bool utf8 = false;
    EXPECT_EQ(pack("U*", {I(0x263A)}, &utf8), "\xE2\x98\xBA");
    EXPECT_TRUE(utf8);

    // W above 255 upgrades the byte output; earlier bytes become characters
    EXPECT_EQ(pack("C W", {I(0xE9), I(300)}, &utf8), "\xC3\xA9\xC4\xAC");
    EXPECT_TRUE(utf8);

    // U0 switches to byte mode: the encoding is written raw into the string
    EXPECT_EQ(pack("U0 U", {I(0xE9)}, &utf8), "\xC3\xA9");
    EXPECT_TRUE(utf8);
}

struct PackDeath {
    const char *tmpl;
    std::vector<std::string> args;
    const char *message;
};

TEST_F(Pack, ErrorsDieWithTheirText)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const PackDeath cases[] = {
        {"s<>", {"#1"}, "Can't use both '<' and '>' after type 's' in pack"},
        {"(s>)<", {"#1"}, "Can't use '>' in a group with different byte-order in pack"},
        {"a<", {"x"}, "'<' allowed only after types sSiIlLqQjJfFdDpP\\( in pack"},
        {"x[a*]", {}, "Within \\[\\]-length '\\*' not allowed in pack"},
        {"x[@]", {}, "Within \\[\\]-length '@' not allowed in pack"},
        {"a2147483640", {"x"}, "pack/unpack repeat count overflow"},
        {"(3a)", {"x"}, "\\(\\)-group starts with a count in pack"},
        {"C/3a", {"x"}, "'/' does not take a repeat count in pack"},
        {"C/", {"x"}, "Code missing after '/' in pack"},
        {"w", {"#-1"}, "Cannot compress negative numbers in pack"},
        {"w", {"99999999999x"}, "Can only compress unsigned integers in pack"},
        {"X", {}, "'X' outside of string in pack"},
        {"%", {}, "'%' may not be used in pack"},
        {"q", {"#1"}, "Invalid type 'q' in pack"},
        {"(a", {"x"}, "No group ending character '\\)' found in template"},
        {"x[2]]", {}, "Invalid type ']' in pack"},
        {"x[2a]", {}, "Malformed integer in \\[\\] in pack"},
    };
    for (const auto &c : cases) {
        EXPECT_DEATH(
            {
                std::vector<SV *> args;
                for (const auto &a : c.args)
                    args.push_back(arg(a));
                pack(c.tmpl, args);
            },
            c.message)
            << "template " << c.tmpl;
    }
}

TEST_F(Pack, NestingIsLimitedToAHundredGroups)
{
    std::string ok(100, '(');
    ok += "a";
    ok += std::string(100, ')');
    EXPECT_EQ(pack(ok.c_str(), {S("x")}), "x");

    std::string deep(101, '(');
    deep += "a";
    deep += std::string(101, ')');
    EXPECT_DEATH(unpack(deep.c_str(), "x"), "Too deeply nested \\(\\)-groups in unpack");
}

struct UnpackCase {
    const char *tmpl;
    std::string input;
    std::vector<std::string> want;
    U32 flags;
};

TEST_F(Pack, UnpackLetters)
{
    const UnpackCase cases[] = {
        {"n", BYTES("\0\x05"), {"5"}, 0},
        {"n!", "\xff\xff", {"-1"}, 0},
        {"n", "\xff\xff", {"65535"}, 0},
        {"N", "abc", {}, 0},
        {"v!", "\xfe\xff", {"-2"}, 0},
        {"N!", "\xff\xff\xff\xfe", {"-2"}, 0},
        {"V", BYTES("\x01\0\0\0"), {"1"}, 0},
        {"l>", BYTES("\xff\xff\xff\xff"), {"-1"}, 0},
        {"L", BYTES("\xff\xff\xff\xff"), {"4294967295"}, 0},
        {"c C", "\xff\xff", {"-1", "255"}, 0},
        {"A*", BYTES("hi  \0\n"), {"hi"}, 0},
        {"a*", BYTES("hi  \0\n"), {BYTES("hi  \0\n")}, 0},
        {"Z* a*", BYTES("ab\0cd"), {"ab", "cd"}, 0},
        {"Z5 a*", BYTES("ab\0cd"), {"ab", ""}, 0},
        {"C/a*", "\x03" "abcdef", {"abc"}, 0},
        {"a/a*", "3abcd", {"abc"}, 0},
        {"w", BYTES("\x81\0"), {"128"}, 0},
        {"w", BYTES("\x90\x80\x80\x80\0"), {"4294967296"}, 0},
        {"w2", BYTES("\x05\x81\x01"), {"5", "129"}, 0},
        {"%32C*", "abc", {"294"}, 0},
        {"%8C*", "\xff\x02", {"1"}, 0},
        {"%32b*", "\xff\x0f", {"12"}, 0},
        {"%64C*", "\xff", {"255"}, 0},
        // a large negative sum is brought into range without looping
        {"%16d", BYTES("\0\0\0\0\0\0\xf0\xc3"), {"0"}, 0},
        {"%16c*", "\xff\xfe", {"65533"}, 0},
        {"u", "#86)C\n", {"abc"}, 0},
        {"u", "#86)CX\n", {"abc"}, 0},
        {"a2 X2 a2", "abcd", {"ab", "ab"}, 0},
        {"a @0 a", "xy", {"x", "x"}, 0},
        {"(a @0 a)2", "abcd", {"a", "a", "b", "b"}, 0},
        {"a .", "abc", {"a", "1"}, 0},
        {"a .0", "abc", {"a", "0"}, 0},
        {"n*", BYTES("\0\x01\0\x02"), {"1"}, ONLY_ONE},
        {"n*", BYTES("\0\x01\0\x02"), {"1", "2"}, 0},
        {"B8 b8", "\xaa\xaa", {"10101010", "01010101"}, 0},
        {"H* ", "\x12\xab", {"12ab"}, 0},
        {"h3", "\x21\x43", {"123"}, 0},
        {"x!4 a", "abcdef", {"a"}, 0},
        {"a x!4 a", "abcdef", {"a", "e"}, 0},
        {"U0a*", "\xe9", {"\xc3\xa9"}, 0},
        {"a2147483639", "ab", {"ab"}, 0},
        // an empty group repeated from a huge length ends at once
        {"V/() a", "\xff\xff\xff\x7f" "z", {"z"}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(unpack(c.tmpl, c.input, c.flags), c.want) << "template " << c.tmpl;
}

TEST_F(Pack, UnpackErrorsDieWithTheirText)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const struct {
        const char *tmpl;
        std::string input;
        const char *message;
    } cases[] = {
        {"C/a3", "\x03" "abc", "Count after length/code in unpack"},
        {"x/a*", "abc", "'/' must follow a numeric type in unpack"},
        {"w", "\x81", "Unterminated compressed integer in unpack"},
        {"x5", "abc", "'x' outside of string in unpack"},
        {"X", "abc", "'X' outside of string in unpack"},
        {"@5", "abc", "'@' outside of string in unpack"},
        {"P*", "abcd", "'P' must have an explicit size in unpack"},
        {"q", "abcdefgh", "Invalid type 'q' in unpack"},
        {"C/", "\x01x", "Code missing after '/' in unpack"},
    };
    for (const auto &c : cases)
        EXPECT_DEATH(unpack(c.tmpl, c.input), c.message) << "template " << c.tmpl;
}

TEST_F(Pack, RoundTrips)
{
    const char *tmpls[] = {"n N v V s l S L", "w*", "(n a3)*", "Z* C/a* H*", "B8 b8"};
    const std::vector<std::vector<std::string>> values = {
        {"#1", "#70000", "#2", "#3000000", "#-3", "#-400000", "#65535", "4000000000"},
        {"#0", "#1", "#127", "#128", "#16383", "#16384", "#2000000000"},
        {"#1", "abc", "#2", "def"},
        {"name", "payload", "0a1b"},
        {"11000000", "00110000"},
    };
    for (size_t i = 0; i < sizeof(tmpls) / sizeof(tmpls[0]); i++) {
        std::vector<SV *> args;
        for (const auto &a : values[i])
            args.push_back(arg(a));
        const std::string packed = pack(tmpls[i], args);
        std::vector<std::string> want;
        for (const auto &a : values[i])
            want.push_back(a[0] == '#' ? a.substr(1) : a);
        EXPECT_EQ(unpack(tmpls[i], packed), want) << "template " << tmpls[i];
    }
}

TEST_F(Pack, CharacterModeReadsCharacters)
{
    const U32 DO_UTF8 = 0x08;
    EXPECT_EQ(unpack("U*", "\xE2\x98\xBA" "a", DO_UTF8), (std::vector<std::string>{"9786", "97"}));
    EXPECT_EQ(unpack("C*", "\xC4\xAC" "b", DO_UTF8), (std::vector<std::string>{"300", "98"}));
    EXPECT_EQ(unpack("c", "\xC4\xAC", DO_UTF8), std::vector<std::string>{"44"});
    EXPECT_EQ(unpack("a*", "\xC3\xA9", DO_UTF8), std::vector<std::string>{"\xC3\xA9"});
    // trailing Unicode white space goes from A fields of character strings
    EXPECT_EQ(unpack("A*", "ab\xE3\x80\x80", DO_UTF8), std::vector<std::string>{"ab"});
    // U0 reads the encoding's bytes
    EXPECT_EQ(unpack("U0C*", "\xC3\xA9", DO_UTF8), (std::vector<std::string>{"195", "169"}));

    SV *smile = sv_2mortal(Zarn_newSVpvn("\xE2\x98\xBA", 3));
    SvUTF8_on(smile);
    bool utf8 = false;
    EXPECT_EQ(pack("C a*", {I(0xE9), smile}, &utf8), "\xC3\xA9\xE2\x98\xBA");
    EXPECT_TRUE(utf8);
    EXPECT_EQ(pack("a2", {smile}, &utf8), "\xE2\x98\xBA" + std::string(1, '\0'));
}

TEST_F(Pack, PointersComeBackOnlyWhenPackMadeThem)
{
    SV *keep = Zarn_newSVpvn("held", 4);
    const std::string packed = pack("p", {keep});
    ASSERT_EQ(packed.size(), sizeof(char *));
    EXPECT_EQ(unpack("p", packed), std::vector<std::string>{"held"});
    EXPECT_EQ(unpack("P2", packed), std::vector<std::string>{"he"});
    // longer than the owner's string: nothing is read
    EXPECT_EQ(unpack("P64", packed), std::vector<std::string>{"<undef>"});

    // an address that pack never produced is not followed
    const char *stray = "not registered";
    std::string forged(reinterpret_cast<const char *>(&stray), sizeof stray);
    EXPECT_EQ(unpack("p", forged), std::vector<std::string>{"<undef>"});
    EXPECT_EQ(unpack("P4", forged), std::vector<std::string>{"<undef>"});
    EXPECT_EQ(unpack("p", std::string(sizeof(char *), '\0')), std::vector<std::string>{"<undef>"});

    // the registry keeps the value alive after its last other owner goes
    SvREFCNT_dec(keep);
    EXPECT_EQ(unpack("p", packed), std::vector<std::string>{"held"});
}

TEST_F(Pack, PointerRegistryLetsGoOfValuesOnlyItHolds)
{
    SV *stay = Zarn_newSVpvn("stay", 4);
    const std::string packed = pack("p", {stay});
    // many pointers to values nobody else keeps: the registry prunes them
    // as it grows instead of holding every one
    const I32 before = ZN_sv_count;
    for (int i = 0; i < 20000; i++) {
        SV *tmp = Zarn_newSVpvf("t%d", i);
        pack("p", {tmp});
        SvREFCNT_dec(tmp);
    }
    EXPECT_LT(ZN_sv_count - before, 5000);
    EXPECT_EQ(unpack("p", packed), std::vector<std::string>{"stay"});
    EXPECT_EQ(SvREFCNT(stay), 2u);  // ours and the registry's
    SvREFCNT_dec(stay);
}

TEST_F(Pack, SizesDoNotWrapAt32Bits)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(pack("N2147483639", {}), "panic: memory wrap");
    EXPECT_DEATH(pack("d[x2147483639]", {}), "panic: memory wrap|pack/unpack repeat count overflow");
}

}  // namespace
