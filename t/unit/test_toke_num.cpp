// Numeric and version literals: the value and kind of the constant, how
// much text is taken, and the warnings and errors on the way.
#include "parser_support.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

namespace {

// What one scan leaves behind, copied into plain strings and numbers so that a test can compare it
// after the op holding the constant has been freed.
struct Scanned {
    // "IV:1", "UV:..", "NV:..", "PV[cp,cp]", "none"; a radix literal that
    // fits an IV is stored as one, like every unsigned value that does
    std::string value;
    // Stays 0 when the scanner dies, because the assignment comes after the call. It is also 0 for
    // "v1x", where the scanner hands back its starting point.
    int taken;              // characters consumed
    std::string magic;      // the v-string magic's text, "" when none
    std::string warnings;   // stderr
    std::vector<std::string> errors;
    bool died;
    std::string die;
};

// NOK is tested first, so a value carrying both number flags shows as NV. A value with neither is
// read as a string and written as code points: "v1.22.333" becomes PV[1,22,333]. The magic text is
// touched in the string case alone, so for numbers the caller's empty string stands.
std::string describe(SV *sv, std::string *magic)
{
    char buf[64];
    if (SvNOK(sv)) {
        // Seventeen significant digits tell neighbouring doubles apart, which is why 3.14E-2 is
        // expected as 0.031399999999999997.
        snprintf(buf, sizeof buf, "NV:%.17g", SvNVX(sv));
        return buf;
    }
    if (SvIOK(sv)) {
        if (SvIsUV(sv))
            snprintf(buf, sizeof buf, "UV:%lu", (unsigned long)SvUVX(sv));
        else
            snprintf(buf, sizeof buf, "IV:%ld", (long)SvIVX(sv));
        return buf;
    }
    std::string out = "PV[";
    const U8 *p = (const U8 *)SvPVX(sv), *e = p + SvCUR(sv);
    while (p < e) {
        UV cp;
        if (SvUTF8(sv)) {
            STRLEN len = 0;
            cp = Zarn_utf8n_to_uvuni(p, e - p, &len, UTF8_ALLOW_ANY);
            // A decoder that reports length 0 would leave p in place and the loop would not end,
            // so at least one byte is skipped.
            p += len ? len : 1;
        } else
            cp = *p++;
        out += std::to_string((unsigned long)cp);
        if (p < e)
            out += ",";
    }
    out += "]";
    if (MAGIC *mg = Zarn_mg_find(sv, ZARN_MAGIC_vstring))
        *magic = std::string(mg->mg_ptr, mg->mg_len);
    return out;
}

// Runs the number scanner once on text, in a fresh parser state with the given hints. The result
// is returned by copy, so a later scan does not change one that a test still holds.
Scanned scan(const char *text, U32 hints = 0)
{
    // Static, so that the lambda below can fill it without capturing anything. It therefore has to
    // be cleared at the start of each call.
    static Scanned r;
    r = Scanned();
    ps_fresh();
    ZN_hints = hints;
    ENTER;
    Zarn_lex_start(Zarn_sv_2mortal(Zarn_newSVpv(text, 0)), NULL, false);
    testing::internal::CaptureStderr();
    int rc = zn_catch([] {
        YYSTYPE v;
        // The scanner may produce no op at all, as for "v1x". The test below needs a definite NULL
        // to turn that into "none".
        v.opval = NULL;
        const char *s = ZN_parser->bufptr;
        const char *e = Zarn_scan_num(s, &v);
        r.taken = (int)(e - s);
        if (v.opval) {
            r.value = describe(cSVOPx(v.opval)->op_sv, &r.magic);
            // Comes after describe, which has by then copied both the value and the magic text out
            // of the op's SV.
            Zarn_op_free(v.opval);
        } else
            r.value = "none";
    });
    r.warnings = testing::internal::GetCapturedStderr();
    // A die inside the lambda comes back as a nonzero code, so the clean-up below also runs for
    // literals that fail.
    r.died = rc != 0;
    r.die = ps_last_die;
    r.errors = ps_errors;
    LEAVE;
    ZN_hints = 0;
    return r;
}

// The search resumes one character after the last hit, so overlapping matches count: "aa" is found
// twice in "aaa".
int count(const std::string &hay, const std::string &needle)
{
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        n++;
    return n;
}

const char *const MISPLACED = "Misplaced _ in number";

struct Case {
    const char *text;
    const char *value;
    int taken;
    int misplaced;      // count of "Misplaced _ in number"
};

} // namespace

TEST(TokeNum, ValuesKindsAndExtent)
{
    // The integer rows walk the limits: 2147483647 is the last IV, 4294967295 the last UV, and one
    // more gives a double. An exponent or a point makes a double even for a whole value, so "1e3"
    // is NV. A second point makes a version string instead. In "0X1F" just the "0" is taken, since
    // the prefix must be lower case.
    static const Case cases[] = {
        {"1_000", "IV:1000", 5, 0},
        {"1__0", "IV:10", 4, 1},
        {"1_", "IV:1", 2, 1},
        {"0x1_", "IV:1", 4, 1},
        {"0x_1", "IV:1", 4, 1},
        {"0_", "IV:0", 2, 2},
        {"0", "IV:0", 1, 0},
        {"0x", "IV:0", 2, 0},
        {"0b", "IV:0", 2, 0},
        {"0xg", "IV:0", 2, 0},
        {"0X1F", "IV:0", 1, 0},
        {"0x1F", "IV:31", 4, 0},
        {"0xFFFFFFFF", "UV:4294967295", 10, 0},
        {"037777777777", "UV:4294967295", 12, 0},
        {"0b101", "IV:5", 5, 0},
        {"0777", "IV:511", 4, 0},
        {"0b1e", "IV:1", 3, 0},         // letters end a non-hex literal
        {"2147483647", "IV:2147483647", 10, 0},
        {"2147483648", "UV:2147483648", 10, 0},
        {"4294967295", "UV:4294967295", 10, 0},
        {"4294967296", "NV:4294967296", 10, 0},
        {"1.5", "NV:1.5", 3, 0},
        {"1.", "NV:1", 2, 0},
        {".5", "NV:0.5", 2, 0},
        {"1e3", "NV:1000", 3, 0},
        {"1E+5", "NV:100000", 4, 0},
        {"3.14E-2", "NV:0.031399999999999997", 7, 0},
        {"0.5", "NV:0.5", 3, 0},
        {"0e3", "NV:0", 3, 0},
        {"1e", "IV:1", 1, 0},           // the word "e" follows
        {"1..5", "IV:1", 1, 0},
        {"1.5.", "NV:1.5", 3, 0},
        {"1e3.5", "NV:1000", 3, 0},
        {"1._5", "NV:1.5", 4, 1},
        {"1.5__5", "NV:1.55", 6, 1},
        {"1e_3", "NV:1000", 4, 1},
        {"1e+_3", "NV:1000", 5, 1},
        {"1e3_", "NV:1000", 4, 1},
        {"1e1_0", "NV:10000000000", 5, 0},
        {"1e1__0", "NV:10000000000", 6, 1},
        {"1.2.3", "PV[1,2,3]", 5, 0},
        {".5.6", "PV[0,5,6]", 4, 0},
        {"0.5.6", "PV[0,5,6]", 5, 0},
        {"65.66.67", "PV[65,66,67]", 8, 0},
        {"v65", "PV[65]", 3, 0},
        {"v1.22.333", "PV[1,22,333]", 9, 0},
        {"v1_0.2", "PV[10,2]", 6, 0},
        {"v1.2.", "PV[1,2]", 4, 0},
        {"v1 => 2", "PV[118,49]", 2, 0},  // the text "v1", a hash key
        {"v1x", "none", 0, 0},
    };
    for (const Case &c : cases) {
        Scanned r = scan(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(r.died) << r.die;
        EXPECT_EQ(c.value, r.value);
        EXPECT_EQ(c.taken, r.taken);
        EXPECT_EQ(c.misplaced, count(r.warnings, MISPLACED)) << r.warnings;
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST(TokeNum, WarningTextCarriesThePlace)
{
    Scanned r = scan("1__0");
    EXPECT_EQ("Misplaced _ in number at prog.z line 1.\n", r.warnings);
}

TEST(TokeNum, IllegalDigitsAreCountedAndStillUsed)
{
    // The digit is or-ed into the shifted value, not added. For "019" that is 8 | 9 = 9, where a
    // sum would give 17; for "0b19" it is 2 | 9 = 11.
    struct { const char *text, *value, *error; int taken; } cases[] = {
        {"0b102", "IV:6", "Illegal binary digit '2'", 5},
        {"0b19", "IV:11", "Illegal binary digit '9'", 4},
        {"08", "IV:8", "Illegal octal digit '8'", 2},
        {"019", "IV:9", "Illegal octal digit '9'", 3},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Scanned r = scan(c.text);
        EXPECT_EQ(c.value, r.value);
        EXPECT_EQ(c.taken, r.taken);
        ASSERT_EQ(1u, r.errors.size());
        // Position 0 means that the message must begin with this text; whatever follows it is not
        // compared.
        EXPECT_EQ(0u, r.errors[0].find(c.error)) << r.errors[0];
    }
}

TEST(TokeNum, RadixOverflowMovesToADouble)
{
    struct { const char *text, *value, *overflow, *portable; } cases[] = {
        {"0x100000000", "NV:4294967296", "Integer overflow in hexadecimal number",
         "Hexadecimal number > 0xffffffff non-portable"},
        {"040000000000", "NV:4294967296", "Integer overflow in octal number",
         "Octal number > 037777777777 non-portable"},
        {"0b100000000000000000000000000000000", "NV:4294967296",
         "Integer overflow in binary number",
         "Binary number > 0b11111111111111111111111111111111 non-portable"},
        {"0x1000000001", "NV:68719476737", "Integer overflow in hexadecimal number",
         "Hexadecimal number > 0xffffffff non-portable"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        Scanned r = scan(c.text);
        EXPECT_EQ(c.value, r.value);
        EXPECT_EQ((int)strlen(c.text), r.taken);
        // One warning per literal, not per digit: in 0x1000000001 the ninth digit already passes
        // 32 bits, and the tenth must not warn again. The value is 16^9 + 1 = 68719476737.
        EXPECT_EQ(1, count(r.warnings, c.overflow)) << r.warnings;
        EXPECT_EQ(1, count(r.warnings, c.portable)) << r.warnings;
    }
    // with binary constant overloading on, the value keeps its low bits
    Scanned r = scan("0x100000001", 0x4000);
    // 0x100000001 is 2^32 + 1, so its low 32 bits are 1, and neither of the two warnings above
    // appears.
    EXPECT_EQ("IV:1", r.value);
    EXPECT_EQ("", r.warnings);
}

// Up to 250 stored characters are accepted, and the point and the exponent letter count as well as
// the digits.
TEST(TokeNum, NumberTooLong)
{
    std::string ok(250, '9');
    Scanned r = scan(ok.c_str());
    EXPECT_FALSE(r.died);
    EXPECT_EQ(250, r.taken);
    EXPECT_EQ(0u, r.value.find("NV:"));

    // underscores are not stored, so they do not count
    std::string spaced = ok.substr(0, 125) + "_" + ok.substr(125);
    EXPECT_FALSE(scan(spaced.c_str()).died);

    // The limit is met in a different part of the number each time: in the integer digits, in the
    // fraction (249 + "." + "5" is 250, the next 5 is too many) and at the exponent (248 + ".5" is
    // 250, the "e" is too many).
    for (std::string t : {std::string(251, '9'), std::string(249, '9') + ".55",
                          std::string(248, '9') + ".5e1"}) {
        SCOPED_TRACE(t.size());
        r = scan(t.c_str());
        EXPECT_TRUE(r.died);
        EXPECT_EQ(0u, r.die.find("Number too long")) << r.die;
    }
}

TEST(TokeNum, PanicOnAStrayStart)
{
    Scanned r = scan("x1");
    EXPECT_TRUE(r.died);
    EXPECT_EQ(0u, r.die.find("panic: scan_num")) << r.die;
}

TEST(TokeNum, VersionStrings)
{
    Scanned r = scan("v1.22.333;");
    EXPECT_EQ("v1.22.333", r.magic);
    r = scan("1.2.3 ");
    EXPECT_EQ("1.2.3", r.magic);

    // a part above 32 bits warns and keeps its low bits
    r = scan("v4294967296");
    // 4294967296 is 2^32, so no low bits remain.
    EXPECT_EQ("PV[0]", r.value);
    EXPECT_EQ(1, count(r.warnings, "Integer overflow in decimal number"));
    r = scan("v9999999999.1");
    // 9999999999 - 2 * 4294967296 = 1410065407.
    EXPECT_EQ("PV[1410065407,1]", r.value);
    EXPECT_EQ(1, count(r.warnings, "Integer overflow in decimal number"));

    // called directly, as the formatter does: the value is filled in place
    ps_fresh();
    SV *sv = Zarn_newSV(5);
    const char *text = "v1.2.3";
    // The return value points just past the literal, here the end of the text.
    EXPECT_EQ(text + 6, Zarn_scan_vstring(text, text + 6, sv));
    EXPECT_TRUE(SvPOK(sv));
    EXPECT_TRUE(SvRMAGICAL(sv));
    // Code points 1, 2 and 3 take one byte each, so the string needs no UTF-8 flag.
    EXPECT_EQ(std::string("\1\2\3"), std::string(SvPVX(sv), SvCUR(sv)));
    EXPECT_FALSE(SvUTF8(sv));
    // "end" bounds the scan even before a NUL
    EXPECT_EQ(text + 4, Zarn_scan_vstring(text, text + 4, sv));
    // The second call on the same SV replaces the first value instead of adding to it.
    EXPECT_EQ(std::string("\1\2"), std::string(SvPVX(sv), SvCUR(sv)));
    SvREFCNT_dec(sv);

    SV *untouched = Zarn_newSVpv("keep", 0);
    const char *word = "v1x";
    // Getting the starting pointer back means "not a version string", and the target SV must then
    // keep its old content.
    EXPECT_EQ(word, Zarn_scan_vstring(word, word + 3, untouched));
    EXPECT_STREQ("keep", SvPV_nolen(untouched));
    SvREFCNT_dec(untouched);
}
