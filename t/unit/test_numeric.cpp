// Number recognition, the digit parsers, decimal text to double, the casts,
// and the numeric and string forms cached in scalars.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <string>

#include "numbers_test_support.h"

namespace {

struct NumberTest : ::testing::Test {
    void SetUp() override
    {
        nt_boot();
        nt_set_mask(pWARN_ALL);
        nt_set_location(NULL, 0);
        ZN_op = NULL;
    }
    void TearDown() override { nt_set_mask(pWARN_STD); }
};

// Put into the variable before each call, so a value still there afterwards shows that the parser
// did not write. No row expects it as a real result.
const UV NOVALUE = 0xDEADBEEF;

struct GrokCase {
    const char *text;
    // The flags may combine; 0 means that the text is not a number at all.
    int kind;
    UV value;   // NOVALUE: nothing stored
};

TEST_F(NumberTest, GrokNumberKinds)
{
    const int IN = NUM_IN_UV, NI = NUM_NOT_INT, NEG = NUM_NEG;
    // The sign goes into the flags and the magnitude into the value, so "-7" stores 7. "1.5"
    // stores its integer part 1 and adds NUM_NOT_INT. With an exponent no integer is claimed, so
    // "1e5" gives NUM_NOT_INT alone. "4294967295" is the largest UV, and one more gives
    // NUM_ABOVE_UV_MAX. Leading zeros do not count towards the limit.
    const GrokCase cases[] = {
        { "123", IN, 123 },
        { " \t12 \n", IN, 12 },
        { "-7", IN | NEG, 7 },
        { "+7", IN, 7 },
        { "4294967295", IN, 4294967295u },
        { "123456789", IN, 123456789u },
        { "1234567890", IN, 1234567890u },
        { "-0000000000012", IN | NEG, 12 },
        { "\r\f7", IN, 7 },
        { "4294967296", NUM_ABOVE_UV_MAX, NOVALUE },
        { "-99999999999", NUM_ABOVE_UV_MAX | NEG, NOVALUE },
        { "99999999999.5", NUM_ABOVE_UV_MAX | NI, NOVALUE },
        { "1.5", IN | NI, 1 },
        { ".5", IN | NI, 0 },
        { "5.", IN | NI, 5 },
        { "1e5", NI, NOVALUE },
        { "-1E-5", NEG | NI, NOVALUE },
        { "2.5e+10", NI, NOVALUE },
        { "0 but true", IN, 0 },
        { "Inf", NUM_INFINITY | NI, NOVALUE },
        { "-infinity", NUM_INFINITY | NI | NEG, NOVALUE },
        { "INFINITY ", NUM_INFINITY | NI, NOVALUE },
        { "nan", NUM_NAN | NI, NOVALUE },
        { "-NaN", NUM_NAN | NI | NEG, NOVALUE },
        // not numbers
        { "", 0, NOVALUE },
        { "   ", 0, NOVALUE },
        { "-", 0, NOVALUE },
        { ".", 0, NOVALUE },
        { "1e", 0, NOVALUE },
        { "1e+", 0, NOVALUE },
        { "0x10", 0, NOVALUE },
        { "123abc", 0, NOVALUE },
        { "12 3", 0, NOVALUE },
        { " 0 but true", 0, NOVALUE },
        { "0 but true ", 0, NOVALUE },
        { "infin", 0, NOVALUE },
        { "Info", 0, NOVALUE },
        { "nanx", 0, NOVALUE },
        { "- 1", 0, NOVALUE },
        { "\x01" "12", 0, NOVALUE },   // a control character is no space
        { "\v12", 0, NOVALUE },
        { "12\x01", 0, NOVALUE },
    };
    for (const GrokCase &c : cases) {
        UV v = NOVALUE;
        const int kind = Zarn_grok_number(c.text, (STRLEN)strlen(c.text), &v);
        EXPECT_EQ(c.kind, kind) << '"' << c.text << '"';
        // Rows with an exponent, such as "1e5", reach neither this check nor the one below: for
        // them only the flags are compared, not what v holds.
        if (c.value != NOVALUE && c.kind) {
            EXPECT_EQ(c.value, v) << '"' << c.text << '"';
        }
        // overflowed integers and Inf/NaN store nothing
        if (c.kind & (NUM_ABOVE_UV_MAX | NUM_INFINITY | NUM_NAN)) {
            EXPECT_EQ(NOVALUE, v) << '"' << c.text << "\" stored a value";
        }
    }
}

TEST_F(NumberTest, GrokNumberStaysInsideItsLength)
{
    // "12x" cut to two bytes is a number; a trailing digit past the length
    // must not be read
    EXPECT_EQ(NUM_IN_UV, Zarn_grok_number("12x", 2, NULL));
    UV v = 0;
    EXPECT_EQ(NUM_IN_UV, Zarn_grok_number("129", 2, &v));
    EXPECT_EQ(12u, v);
    // Cut to two bytes this is "1e", an exponent without digits, and so no number. Reading the 9
    // behind the limit would wrongly make it one.
    EXPECT_EQ(0, Zarn_grok_number("1e9", 2, NULL));
    // Nine of the ten digits count. A parser that took the tenth would store 1234567891.
    EXPECT_EQ(NUM_IN_UV, Zarn_grok_number("1234567891", 9, &v));
    EXPECT_EQ(123456789u, v);
}

TEST_F(NumberTest, LooksLikeNumber)
{
    EXPECT_EQ(0, Zarn_looks_like_number(nt_sv("0x10")));
    EXPECT_EQ(NUM_IN_UV, Zarn_looks_like_number(nt_sv("0 but true")));
    SV *iv = Zarn_sv_2mortal(Zarn_newSViv(5));
    EXPECT_NE(0, Zarn_looks_like_number(iv));
    // An undefined scalar does not look like a number, although it reads as 0.
    EXPECT_EQ(0, Zarn_looks_like_number(Zarn_sv_newmortal()));
}

TEST_F(NumberTest, LocaleRadixOnlyUnderTheLocalePragma)
{
    SV *const saved_radix = ZN_numeric_radix_sv;
    const bool saved_local = ZN_numeric_local;
    // The radix and its switch are interpreter globals that the fixture does not reset, so the
    // test saves both and puts them back itself.
    ZN_numeric_radix_sv = Zarn_newSVpvn(",", 1);
    ZN_numeric_local = TRUE;
    UV v = 0;
    EXPECT_EQ(0, Zarn_grok_number("1,5", 3, &v));
    EXPECT_EQ(1.0, Zarn_my_atof("1,5"));
    // The hint on the current statement is the actual switch: the same text and the same radix now
    // give 1.5.
    nt_cop.cop_hints = HINT_LOCALE;
    EXPECT_EQ(NUM_IN_UV | NUM_NOT_INT, Zarn_grok_number("1,5", 3, &v));
    EXPECT_EQ(1.5, Zarn_my_atof("1,5"));
    EXPECT_EQ(2.5, Zarn_my_atof("2.5"));   // the standard radix still reads
    nt_cop.cop_hints = 0;
    // The comma scalar belongs to this test and is released before the saved pointer goes back.
    SvREFCNT_dec(ZN_numeric_radix_sv);
    ZN_numeric_radix_sv = saved_radix;
    ZN_numeric_local = saved_local;
}

// One call of a digit parser. Length and flags are passed by pointer and work both ways: the
// length goes in as the size of the text and comes out as the characters used, and the flags go in
// as options and come out as results.
struct DigitCase {
    UV (*fn)(const char *, STRLEN *, I32 *, NV *);
    const char *text;
    I32 flags_in;
    UV value;
    STRLEN consumed;
    I32 flags_out;
    const char *warning;   // everything written to stderr
};

TEST_F(NumberTest, DigitParsers)
{
    const I32 US = SCAN_UNDERSCORES, NP = SCAN_NO_PREFIX, Q = SCAN_QUIET_BAD_DIGIT;
    const I32 OV = SCAN_ABOVE_UV_MAX;
    // 32 ones fill a UV exactly and 33 are one bit too many, so the pair marks the limit of the
    // binary parser.
    const std::string ones32(32, '1'), ones33(33, '1');
    // With SCAN_UNDERSCORES "ff_ff" is used whole; without it the parser stops after 2 characters
    // and warns. In "f_" no digit follows the underscore, so it is refused even when allowed. With
    // SCAN_NO_PREFIX "0x1F" is a 0 followed by a bad digit. Octal complains about the 9 in "129"
    // but stops silently at the letter in "12a". On overflow all digits are still used, UV_MAX is
    // returned and two warnings appear.
    const DigitCase cases[] = {
        { Zarn_grok_hex, "ff_ff", US, 0xFFFF, 5, 0, "" },
        { Zarn_grok_hex, "ff_ff", 0, 0xFF, 2, 0, "Illegal hexadecimal digit '_' ignored.\n" },
        { Zarn_grok_hex, "0x1F", 0, 0x1F, 4, 0, "" },
        { Zarn_grok_hex, "x1f", 0, 0x1F, 3, 0, "" },
        { Zarn_grok_hex, "0x1F", NP, 0, 1, 0, "Illegal hexadecimal digit 'x' ignored.\n" },
        { Zarn_grok_hex, "ffffffff", 0, 0xFFFFFFFF, 8, 0, "" },
        { Zarn_grok_hex, "fffffffff", 0, UV_MAX, 9, OV,
          "Integer overflow in hexadecimal number.\nHexadecimal number > 0xffffffff non-portable.\n" },
        { Zarn_grok_hex, "f_", US, 0xF, 1, 0, "Illegal hexadecimal digit '_' ignored.\n" },
        { Zarn_grok_hex, "fg", Q, 0xF, 1, 0, "" },
        { Zarn_grok_oct, "1_0", US, 8, 3, 0, "" },
        { Zarn_grok_oct, "129", 0, 10, 2, 0, "Illegal octal digit '9' ignored.\n" },
        { Zarn_grok_oct, "12a", 0, 10, 2, 0, "" },
        { Zarn_grok_oct, "0x7", 0, 0, 1, 0, "" },
        { Zarn_grok_oct, "37777777777", 0, 0xFFFFFFFF, 11, 0, "" },
        { Zarn_grok_oct, "40000000000", 0, UV_MAX, 11, OV,
          "Integer overflow in octal number.\nOctal number > 037777777777 non-portable.\n" },
        { Zarn_grok_bin, "0b101", 0, 5, 5, 0, "" },
        { Zarn_grok_bin, "b11", 0, 3, 3, 0, "" },
        { Zarn_grok_bin, "102", 0, 2, 2, 0, "Illegal binary digit '2' ignored.\n" },
        { Zarn_grok_bin, "1_1", 0, 1, 1, 0, "Illegal binary digit '_' ignored.\n" },
        { Zarn_grok_bin, ones32.c_str(), 0, 0xFFFFFFFF, 32, 0, "" },
        { Zarn_grok_bin, ones33.c_str(), 0, UV_MAX, 33, OV,
          "Integer overflow in binary number.\n"
          "Binary number > 0b11111111111111111111111111111111 non-portable.\n" },
    };
    for (const DigitCase &c : cases) {
        STRLEN len = (STRLEN)strlen(c.text);
        // A fresh copy for each row, because the parser writes its result flags over the options.
        I32 flags = c.flags_in;
        NV nv = -1;
        UV got = 0;
        std::string err = nt_stderr_of([&] { got = c.fn(c.text, &len, &flags, &nv); });
        EXPECT_EQ(c.value, got) << c.text;
        EXPECT_EQ(c.consumed, len) << c.text;
        EXPECT_EQ(c.flags_out, flags) << c.text;
        EXPECT_EQ(c.warning, err) << c.text;
    }
}

TEST_F(NumberTest, DigitParserOverflowKeepsTheDouble)
{
    STRLEN len = 9;
    I32 flags = 0;
    NV nv = 0;
    nt_stderr_of([&] { Zarn_grok_hex("fffffffff", &len, &flags, &nv); });
    // Nine hexadecimal f digits are 36 one bits, which is 68719476735. That does not fit a UV, so
    // only the double carries the value while the return value is clamped.
    EXPECT_EQ(68719476735.0, nv);
    // scan_* report the double, and a nonzero length turns on underscores
    STRLEN retlen = 1;
    EXPECT_EQ(65535.0, Zarn_scan_hex("ff_ff", 5, &retlen));
    EXPECT_EQ(5u, retlen);
    retlen = 0;
    NV big = 0;
    // Twelve octal sevens are also 36 one bits, so the double is the same as for the hexadecimal
    // text.
    nt_stderr_of([&] { big = Zarn_scan_oct("777777777777", 12, &retlen); });
    EXPECT_EQ(68719476735.0, big);
}

TEST_F(NumberTest, OverflowWarningIsOnByDefault)
{
    // without lexical warnings and without -w only the default-on one shows
    nt_set_mask(pWARN_STD);
    ZN_dowarn = 0;
    STRLEN len = 9;
    I32 flags = 0;
    std::string err = nt_stderr_of([&] { Zarn_grok_hex("fffffffff", &len, &flags, NULL); });
    EXPECT_EQ("Integer overflow in hexadecimal number.\n", err);
    len = 3;
    // The hexadecimal call left its overflow flag in here; passed on, it would be taken as an
    // option of the next call.
    flags = 0;
    err = nt_stderr_of([&] { Zarn_grok_oct("129", &len, &flags, NULL); });
    EXPECT_EQ("", err);
}

TEST_F(NumberTest, DigitParsersStopAtLengthAndNul)
{
    STRLEN len = 2;
    I32 flags = 0;
    EXPECT_EQ(0xFFu, Zarn_grok_hex("fff", &len, &flags, NULL));
    EXPECT_EQ(2u, len);
    len = 3;
    // The literal is split so that the compiler does not read "\01" as one octal escape. The
    // length says 3, but the NUL ends the number after one digit.
    EXPECT_EQ(1u, Zarn_grok_bin("1\0" "1", &len, &flags, NULL));
    EXPECT_EQ(1u, len);
}

TEST_F(NumberTest, Casts)
{
    const NV nan = NAN;
    // Values above IV_MAX keep their unsigned bits: 3e9 becomes 3000000000 - 4294967296 =
    // -1294967296. From 4294967296 up the result is clamped to all ones, which reads as -1 when
    // signed. Values below IV_MIN are clamped to it, also in the unsigned cast, where -1.0
    // likewise gives 0xFFFFFFFF. Fractions are cut towards zero and NaN gives 0.
    struct { NV f; IV iv; UV uv; } cases[] = {
        { 3e9, -1294967296, 3000000000u },
        { 1e10, -1, 0xFFFFFFFF },
        { -1.0, -1, 0xFFFFFFFF },
        { 1.9, 1, 1 },
        { -1.9, -1, 0xFFFFFFFF },
        { 2147483647.9, 2147483647, 2147483647 },
        { 2147483648.0, IV_MIN, 0x80000000u },
        { -2147483648.0, IV_MIN, 0x80000000u },
        { -3e9, IV_MIN, 0x80000000u },
        { 4294967295.5, -1, 0xFFFFFFFF },
        { 4294967296.0, -1, 0xFFFFFFFF },
        { INFINITY, -1, 0xFFFFFFFF },
        { -INFINITY, IV_MIN, 0x80000000u },
        { nan, 0, 0 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.iv, Zarn_cast_iv(c.f)) << c.f;
        EXPECT_EQ((I32)c.iv, Zarn_cast_i32(c.f)) << c.f;
        EXPECT_EQ(c.uv, Zarn_cast_uv(c.f)) << c.f;
        EXPECT_EQ((U32)c.uv, Zarn_cast_ulong(c.f)) << c.f;
    }
}

TEST_F(NumberTest, Atof)
{
    // The stop is counted from the start of the text, leading blanks included: in "  -12.5e3xyz"
    // it is 2 + 7 = 9. An exponent without digits is handed back, so "1e+x" stops after 1. A huge
    // exponent is read to its end without wrapping round, giving infinity for 1 and still zero for
    // 0.
    struct { const char *text; NV value; size_t stop; } cases[] = {
        { "0.1", 0.1, 3 },
        { "1e21", 1e21, 4 },
        { "  -12.5e3xyz", -12500.0, 9 },
        { "1e", 1.0, 1 },
        { "1e+x", 1.0, 1 },
        { "+.25", 0.25, 4 },
        { "12.", 12.0, 3 },
        { "007", 7.0, 3 },
        { "0.000001", 0.000001, 8 },
        { "123456789012345678901234567", 1.2345678901234568e26, 27 },
        { "1234567890123456789012.5", 1.2345678901234568e21, 24 },
        { "0.12345678901234567890123", 0.12345678901234568, 25 },
        { "1e400", INFINITY, 5 },
        { "-1e400", -INFINITY, 6 },
        { "1e-400", 0.0, 6 },
        { "1e99999999999", INFINITY, 13 },
        { "0e99999999999", 0.0, 13 },
        { "abc", 0.0, 0 },
    };
    for (const auto &c : cases) {
        // The preset shows whether a value was stored: "abc" must leave 0.0 here, not -42.
        NV v = -42;
        char *end = Zarn_my_atof2(c.text, &v);
        EXPECT_EQ(c.value, v) << c.text;
        EXPECT_EQ(c.stop, (size_t)(end - c.text)) << c.text;
    }
    NV tenth = 0;
    Zarn_my_atof2("0.1", &tenth);
    const NV ref = 1 / 10.0;
    EXPECT_EQ(0, memcmp(&tenth, &ref, sizeof ref));
    EXPECT_TRUE(isinf(Zarn_my_atof("Inf")));
    EXPECT_TRUE(isnan(Zarn_my_atof("-nan")));
    EXPECT_EQ(-1.5, Zarn_my_atof(" -1.5"));
}

// Compares the representation, because == would take 0.0 and -0.0 for equal and a lost sign would
// pass.
static bool same_bits(NV a, NV b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

// Every conversion is the correctly rounded double: the C library's strtod
// is the reference.  The strings cover the exact fast range, the
// 19-digit product, truncated mantissas, ties, both ends of the range and
// subnormals.
TEST_F(NumberTest, AtofIsCorrectlyRounded)
{
    // 9007199254740993 lies exactly between two doubles and rounds to the even one, ...992; a
    // nonzero digit far behind the radix makes it ...994. In the same way 2.4703282292062327e-324
    // is just under half of the smallest subnormal and gives 0, while the text ending in 328 gives
    // that subnormal.
    const char *fixed[] = {
        "2.345", "0.005", "9.995", "1.7976931348623157e308", "1.7976931348623158e308",
        "1.7976931348623159e308", "4.9e-324", "2.4703282292062327e-324",
        "2.4703282292062328e-324", "2.2250738585072014e-308", "2.2250738585072011e-308",
        "2.2250738585072012e-308", "9007199254740993", "9007199254740992.5",
        "9007199254740993.0000000000000000000000001", "1e23", "8.988465674311579e307",
        "123456789012345678901234567890e-30", "0.1e-400", "1e-325", "4.94065645841246544e-324",
        "17976931348623157081452742373170435679807056752584499659891747680315726078002853876"
        "05895586327668781715404589535143824642343213268894641827684675467035375169860499105"
        "76540000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000001",
    };
    for (const char *t : fixed) {
        NV v;
        Zarn_my_atof2(t, &v);
        EXPECT_TRUE(same_bits(strtod(t, NULL), v)) << t;
    }
    // a tie far past the kept digits: only a nonzero digit at the very end
    // rounds it up
    std::string tie = "9007199254740993." + std::string(1500, '0');
    // Without the final 1 the text is an exact tie and goes down to the even neighbour. With it
    // the value is above the tie, so dropping everything after the 1500 zeros would round the
    // wrong way.
    for (const char *end : { "", "1" }) {
        std::string t = tie + end;
        NV v;
        Zarn_my_atof2(t.c_str(), &v);
        EXPECT_TRUE(same_bits(strtod(t.c_str(), NULL), v)) << end;
    }

    // The seed is fixed, so every run tries the same texts and a failure can be repeated.
    unsigned long long seed = 20240601;
    auto rnd = [&seed](unsigned n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        return (unsigned)(seed >> 33) % n;
    };
    int mismatches = 0;
    for (int round = 0; round < 100000 && mismatches < 10; round++) {
        char text[64];
        int n = 0;
        const int ndig = 1 + rnd(20);
        // The range is -1 to ndig. The radix is written in front of digit k, so 0 gives a text
        // like ".5", while -1 and ndig are both never met by k and leave it out.
        const int point = rnd(ndig + 2) - 1;      // -1: no radix
        if (rnd(4) == 0)
            text[n++] = '-';
        for (int k = 0; k < ndig; k++) {
            if (k == point)
                text[n++] = '.';
            text[n++] = (char)('0' + (k == 0 ? 1 + rnd(9) : rnd(10)));
        }
        switch (rnd(5)) {
        case 0:
            break;
        case 1:
            n += snprintf(text + n, 16, "e%d", (int)rnd(60) - 30);
            break;
        case 2:                                   // near overflow
            // Subtracting the digit count keeps the size near the limit for any length: without a
            // radix the value ends up below 1e290 to 1e319, on both sides of the largest double.
            n += snprintf(text + n, 16, "e%d", 290 + (int)rnd(30) - ndig);
            break;
        case 3:                                   // near underflow, subnormals
            n += snprintf(text + n, 16, "e-%d", 300 + (int)rnd(45));
            break;
        default:
            n += snprintf(text + n, 16, "E%+d", (int)rnd(600) - 300);
            break;
        }
        text[n] = '\0';
        NV v;
        const char *end = Zarn_my_atof2(text, &v);
        // The end must match too: a right value from a partly read text, such as one with its
        // exponent dropped as malformed, would otherwise slip through.
        if (!same_bits(strtod(text, NULL), v) || end != text + n) {
            ADD_FAILURE() << text;
            mismatches++;
        }
    }
}

// ---- numbers cached in scalars ----

const U32 NUMFLAGS = SVf_IOK | SVf_NOK | SVp_IOK | SVp_NOK | SVf_IVisUV;

struct ConvCase {
    const char *text;
    IV iv;
    U32 flags;            // numeric flags after the integer reading
    const char *warning;
};

// Decimal text of doubles: the hand-made digits against the C library's,
// over ties, boundaries and random values of every magnitude.
static int handled_fixed, handled_general, handled_exp;

// Compares all three writers with snprintf for one value, at each precision up to the writer's
// limit and with its flag off and on.
static void expect_like_printf(NV v)
{
    // each form with its flag off and on: the "#" of %f and %e (which also
    // asks %E there), the upper case of %g; %f and %e leave the sign out
    struct Form {
        int maxprec;
        const char *plain, *flagged;
        int *handled;
        // The writers return the length without a terminator, or a negative number when they leave
        // the value to the library.
        int (*make)(NV, int, bool, char *);
        // True when the writer puts the minus sign itself. For the other two the expected text is
        // made from fabs(v).
        bool signed_text;
    };
    static const Form forms[] = {
        { 27, "%.*f", "%#.*f", &handled_fixed,
          [](NV x, int p, bool f, char *b) { return Zarn_nv_fixed(x, p, f, b); }, false },
        { 16, "%.*e", "%#.*E", &handled_exp,
          [](NV x, int p, bool f, char *b) { return Zarn_nv_exp(x, p, f, f, b); }, false },
        { 17, "%.*g", "%.*G", &handled_general,
          [](NV x, int p, bool f, char *b) { return Zarn_nv_general(x, p, f, b); }, true },
    };
    char want[128], got[ZN_NV_TEXT_MAX + 1];
    for (const Form &form : forms) {
        for (int prec = 0; prec <= form.maxprec; prec++) {
            for (int flag = 0; flag < 2; flag++) {
                const int n = form.make(v, prec, flag, got);
                // A declined value is no failure. The counters record how many texts were really
                // compared, and the test checks them at the end.
                if (n < 0)
                    continue;
                // The buffer has one byte more than ZN_NV_TEXT_MAX so that this terminator fits
                // behind the longest text.
                got[n] = '\0';
                ++*form.handled;
                snprintf(want, sizeof want, flag ? form.flagged : form.plain, prec,
                         form.signed_text ? v : fabs(v));
                // A failed ASSERT leaves only this helper; the caller goes on with its next value.
                ASSERT_STREQ(want, got) << (flag ? form.flagged : form.plain) << " " << prec
                                        << " of " << v;
            }
        }
    }
}

TEST_F(NumberTest, DoublesAsDecimalText)
{
    const NV fixed[] = {
        0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1.005, 2.675, 9.995, 0.045,
        1e-5, 0.0001, 0.00001, 1e-13, 1.23e-14, 5e-324, 2.2250738585072014e-308,
        1e15, 999999999999999.0, 1e16, 123456789012345680.0, 1.8446744073709552e19,
        4294967295.0, 4294967296.5, 9007199254740993.0, 9007199254740992.0,
        0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 142.857142857142857, 99.995, 0.95, 9.5,
        99999.95, 999999.5, 1e-4 * 9.99999999999999, 1.7976931348623157e308,
        -1234.5678, 1e22, 1e23, 5e-5, 4.35, 0.000123456, 3.14159265358979,
    };
    for (NV v : fixed) {
        expect_like_printf(v);
        expect_like_printf(-v);
    }
    // halves and quarters are exact ties at some precision
    for (int i = 0; i < 4000; i++) {
        // Eighths such as 0.125 are exact in binary, so at two decimals this is a true tie and
        // must go to the even digit, giving 0.12.
        expect_like_printf(i / 8.0);
        expect_like_printf(i / 1024.0 + 1e6);
    }
    unsigned long long seed = 20261228;
    auto next = [&seed]() {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed;
    };
    for (int i = 0; i < 12000; i++) {
        // random bits over the whole range, then over the common magnitudes
        uint64_t bits = next();
        NV v;
        memcpy(&v, &bits, sizeof v);
        // Infinity minus infinity and NaN minus NaN are both NaN, so only finite values pass.
        if (v - v == 0)
            expect_like_printf(v);
        const int e = (int)(next() % 100) - 50;
        // The shift leaves 53 random bits. Divided by 2 to the power 53 they give a fraction from
        // 0 up to but not including 1, which the power of ten spreads over 100 magnitudes.
        v = (NV)(next() >> 11) / 9007199254740992.0 * pow(10.0, e);
        expect_like_printf(v);
        // a value a few units of the last place from a decimal tie
        const int p = (int)(next() % 8);
        // With 123 and p = 2 this is 1.235, half way between two results at two decimals. Most
        // such values are not exact in binary, so the stored double and its two neighbours test
        // that rounding follows the true value.
        NV t = ((NV)(next() % 2000000) + 0.5) / pow(10.0, p);
        expect_like_printf(t);
        expect_like_printf(nextafter(t, 0));
        expect_like_printf(nextafter(t, 1e300));
    }
    // most of the common magnitudes are done by hand
    EXPECT_GT(handled_fixed, 1000000);
    // A writer that declined nearly everything would pass the comparisons above without doing any
    // work; these bounds rule that out.
    EXPECT_GT(handled_general, 1000000);
    EXPECT_GT(handled_exp, 1000000);
    // not finite: left to the library
    char buf[ZN_NV_TEXT_MAX];
    EXPECT_EQ(-1, Zarn_nv_fixed(INFINITY, 2, false, buf));
    EXPECT_EQ(-1, Zarn_nv_general(NAN, 15, false, buf));
}

TEST_F(NumberTest, IntegerReadingOfStrings)
{
    // The public flags mark a cached form that may stand for the value; with only the private flag
    // a form is cached but inexact.
    const U32 I = SVf_IOK | SVp_IOK, N = SVf_NOK | SVp_NOK;
    // "1.5" keeps an exact double beside a merely private 1, while "2.0" is exact as both.
    // "4294967295" is an exact integer with the unsigned flag, and its bits read as -1 when
    // signed. "123abc" is not numeric, so both of its forms stay private.
    const ConvCase cases[] = {
        { "123abc", 123, SVp_IOK | SVp_NOK, "Argument \"123abc\" isn't numeric.\n" },
        { "0x10", 0, SVp_IOK | SVp_NOK, "Argument \"0x10\" isn't numeric.\n" },
        { "0 but true", 0, I, "" },
        { " 12 ", 12, I, "" },
        { "-2147483648", IV_MIN, I, "" },
        { "2147483647", IV_MAX, I, "" },
        { "4294967295", -1, I | SVf_IVisUV, "" },
        { "4294967296", -1, N | SVp_IOK | SVf_IVisUV, "" },
        { "-2147483649", IV_MIN, N | SVp_IOK, "" },
        { "1.5", 1, N | SVp_IOK, "" },
        { "2.0", 2, N | I, "" },
        { "-0.5", 0, N | SVp_IOK, "" },
        { "1e3", 1000, N | I, "" },
    };
    for (const ConvCase &c : cases) {
        SV *sv = nt_sv(c.text);
        IV got = 0;
        std::string err = nt_stderr_of([&] { got = Zarn_sv_2iv_flags(sv, SV_GMAGIC); });
        EXPECT_EQ(c.iv, got) << c.text;
        EXPECT_EQ(c.flags, SvFLAGS(sv) & NUMFLAGS) << c.text;
        EXPECT_EQ(c.warning, err) << c.text;
        // The string stays the valid form; the numbers are only cached next to it.
        EXPECT_TRUE(SvPOK(sv)) << c.text;
    }
    SV *big = nt_sv("4294967296");
    Zarn_sv_2iv_flags(big, 0);
    // The double keeps the exact value and the integer slot the clamped one, which is why only the
    // double is public in the table above.
    EXPECT_EQ(4294967296.0, SvNVX(big));
    EXPECT_EQ(0xFFFFFFFFu, SvUVX(big));
    SV *neg = nt_sv("-2147483649");
    Zarn_sv_2iv_flags(neg, 0);
    EXPECT_EQ(-2147483649.0, SvNVX(neg));
}

TEST_F(NumberTest, NotNumericWarningRendersBytes)
{
    // The length 9 is given because of the NUL inside. Control bytes appear as ^A and ^?, and a
    // byte with the high bit set as M- and the rest: 0xE9 less 0x80 is 0x69, the letter i.
    SV *sv = nt_svn("a\nb\\\x01\x7f\xe9\0z", 9);
    std::string err = nt_stderr_of([&] { Zarn_sv_2nv(sv); });
    EXPECT_EQ("Argument \"a\\nb\\\\^A^?M-i\\0z\" isn't numeric.\n", err);
    std::string longtext(100, 'x');
    err = nt_stderr_of([&] { Zarn_sv_2iv_flags(nt_sv(longtext.c_str()), 0); });
    // Long text is cut, here to 56 of 100 characters, and the dots show that some is missing.
    EXPECT_EQ("Argument \"" + std::string(56, 'x') + "...\" isn't numeric.\n", err);
    // no warning when the category is off
    nt_set_mask(pWARN_NONE);
    err = nt_stderr_of([&] { Zarn_sv_2iv_flags(nt_sv("junk"), 0); });
    EXPECT_EQ("", err);
}

TEST_F(NumberTest, UnsignedAndDoubleReadings)
{
    SV *sv = nt_sv("4294967295");
    EXPECT_EQ(4294967295u, Zarn_sv_2uv_flags(sv, 0));
    EXPECT_EQ(SVf_IOK | SVp_IOK | SVf_IVisUV, SvFLAGS(sv) & NUMFLAGS);

    SV *junk = nt_sv("123abc");
    NV nv = 0;
    nt_stderr_of([&] { nv = Zarn_sv_2nv(junk); });
    EXPECT_EQ(123.0, nv);
    // Reading the same text as an integer also caches a private integer; reading it as a double
    // sets the private double flag alone.
    EXPECT_EQ((U32)SVp_NOK, SvFLAGS(junk) & NUMFLAGS);

    SV *num = nt_sv("-17");
    EXPECT_EQ(-17.0, Zarn_sv_2nv(num));
    // Even for a whole number like -17 the double reading does not fill in the integer form.
    EXPECT_EQ(SVf_NOK | SVp_NOK, SvFLAGS(num) & NUMFLAGS);

    SV *iv = Zarn_sv_2mortal(Zarn_newSViv(-3));
    EXPECT_EQ(-3.0, Zarn_sv_2nv(iv));
    // -3 is exact as a double, so both forms may be public.
    EXPECT_TRUE(SvNOK(iv) && SvIOK(iv));

    SV *big = Zarn_sv_2mortal(Zarn_newSVnv(3e9));
    EXPECT_EQ(3000000000u, Zarn_sv_2uv_flags(big, 0));
    // 3e9 is whole but above IV_MAX, so it is cached as an exact unsigned integer.
    EXPECT_TRUE(SvIOK(big) && SvIsUV(big));
    SV *half = Zarn_sv_2mortal(Zarn_newSVnv(2.5));
    EXPECT_EQ(2, Zarn_sv_2iv_flags(half, 0));
    // 2 has lost the fraction of 2.5, so the integer is cached privately and the double stays the
    // real value.
    EXPECT_FALSE(SvIOK(half));
    EXPECT_TRUE(SvIOKp(half));
}

TEST_F(NumberTest, UndefinedReadsAsZeroWithWarning)
{
    SV *u = Zarn_sv_newmortal();
    // Starts at 1 so that the expected zero can only come from the call.
    IV got = 1;
    std::string err = nt_stderr_of([&] { got = Zarn_sv_2iv_flags(u, 0); });
    EXPECT_EQ(0, got);
    EXPECT_NE(std::string::npos, err.find("uninitialized")) << err;
    // While a value is being localised an undefined one is read without a warning. The flag is
    // cleared right after the call because the fixture does not reset it.
    ZN_localizing = 1;
    err = nt_stderr_of([&] { Zarn_sv_2nv(Zarn_sv_newmortal()); });
    ZN_localizing = 0;
    EXPECT_EQ("", err);
}

TEST_F(NumberTest, Truth)
{
    // A string is judged by its characters, not its number: only "" and "0" are false, so "0.0",
    // "00" and " 0" are true although they read as zero.
    struct { const char *text; bool truth; } strings[] = {
        { "", false }, { "0", false }, { "0.0", true }, { "00", true },
        { "0E0", true }, { " 0", true }, { "a", true }, { "1", true },
    };
    for (const auto &c : strings)
        EXPECT_EQ(c.truth, Zarn_sv_2bool(nt_sv(c.text))) << '"' << c.text << '"';
    EXPECT_FALSE(Zarn_sv_2bool(Zarn_sv_newmortal()));
    EXPECT_FALSE(Zarn_sv_2bool(Zarn_sv_2mortal(Zarn_newSVnv(0.0))));
    // The double is compared with zero as it is; cut to an integer first, -0.5 would become 0 and
    // count as false.
    EXPECT_TRUE(Zarn_sv_2bool(Zarn_sv_2mortal(Zarn_newSVnv(-0.5))));
    EXPECT_FALSE(Zarn_sv_2bool(Zarn_sv_2mortal(Zarn_newSViv(0))));
    EXPECT_TRUE(Zarn_sv_2bool(Zarn_sv_2mortal(Zarn_newSVuv(0x80000000u))));
    // A reference is true whatever it points to, here an undefined scalar.
    SV *rv = Zarn_sv_2mortal(Zarn_newRV_noinc(Zarn_newSV(0)));
    EXPECT_TRUE(Zarn_sv_2bool(rv));
}

TEST_F(NumberTest, StoringNumbers)
{
    SV *sv = Zarn_sv_2mortal(Zarn_newSVpvn("text", 4));
    // Storing a number drops the string flags, so "text" is no longer the value. The type grows to
    // SVt_PVIV, which has room for an integer beside the string buffer.
    Zarn_sv_setiv(sv, 7);
    EXPECT_EQ((U32)(SVf_IOK | SVp_IOK), SvFLAGS(sv) & (NUMFLAGS | SVf_POK | SVp_POK));
    EXPECT_EQ(SVt_PVIV, SvTYPE(sv));
    Zarn_sv_setuv(sv, 4000000000u);
    EXPECT_TRUE(SvIOK(sv) && SvIsUV(sv));
    EXPECT_EQ(4000000000u, SvUVX(sv));
    // 5 fits the signed range, so the unsigned flag left by 4000000000 must go.
    Zarn_sv_setuv(sv, 5);
    EXPECT_FALSE(SvIsUV(sv));
    Zarn_sv_setnv(sv, 1.25);
    EXPECT_EQ(SVt_PVNV, SvTYPE(sv));
    EXPECT_EQ((U32)(SVf_NOK | SVp_NOK), SvFLAGS(sv) & (NUMFLAGS | SVf_POK | SVp_POK));

    SV *iv = Zarn_sv_2mortal(Zarn_newSViv(1));
    Zarn_sv_setnv(iv, 0.5);
    EXPECT_EQ(SVt_PVNV, SvTYPE(iv));
    SV *nv = Zarn_sv_2mortal(Zarn_newSVnv(1.0));
    // The type only grows here: a scalar that held a double becomes SVt_PVNV and does not shrink
    // to an integer type.
    Zarn_sv_setiv(nv, 3);
    EXPECT_EQ(SVt_PVNV, SvTYPE(nv));
    EXPECT_EQ(3, SvIVX(nv));

    // An array body has no place for a plain number, so both setters must die and name the type.
    SV *av = (SV *)Zarn_newSV_type(SVt_PVAV);
    std::string err = nt_stderr_of([&] { Zarn_sv_setiv(av, 1); });
    EXPECT_EQ("Can't coerce ARRAY to integer.\n", err);
    err = nt_stderr_of([&] { Zarn_sv_setnv(av, 1); });
    EXPECT_EQ("Can't coerce ARRAY to number.\n", err);
}

// ---- numbers written as text ----

TEST_F(NumberTest, NumbersAsText)
{
    // Doubles are written with 15 significant digits, which is why 0.1 comes out short and a third
    // as fifteen threes. Whole doubles have no radix, and negative zero keeps its sign.
    struct { SV *sv; const char *text; } cases[] = {
        { Zarn_newSViv(42), "42" },
        { Zarn_newSViv(IV_MIN), "-2147483648" },
        { Zarn_newSVuv(4294967295u), "4294967295" },
        { Zarn_newSVnv(0.1), "0.1" },
        { Zarn_newSVnv(1e21), "1e+21" },
        { Zarn_newSVnv(1.0 / 3), "0.333333333333333" },
        { Zarn_newSVnv(3.0), "3" },
        { Zarn_newSVnv(-1.5e-7), "-1.5e-07" },
        { Zarn_newSVnv(-0.0), "-0" },
    };
    for (auto &c : cases) {
        Zarn_sv_2mortal(c.sv);
        STRLEN len;
        const char *s = Zarn_sv_2pv_flags(c.sv, &len, SV_GMAGIC);
        EXPECT_EQ(std::string(c.text), std::string(s, len));
        EXPECT_TRUE(SvPOK(c.sv)) << c.text;
        EXPECT_EQ('\0', s[len]);
    }
    // the integer wins when both forms are public
    SV *both = Zarn_sv_2mortal(Zarn_newSVnv(1.5));
    // Setting the slot does not touch the flags, so they are added by hand on the next line. The
    // scalar then claims both 1 and 1.5, and the text must follow the integer.
    SvIV_set(both, 1);
    SvFLAGS(both) |= SVf_IOK | SVp_IOK;
    EXPECT_EQ("1", nt_str(both));
    // the integer stays cached beside the text
    SV *iv = Zarn_sv_2mortal(Zarn_newSViv(-9));
    nt_str(iv);
    EXPECT_TRUE(SvIOK(iv) && SvPOK(iv));
    SV *buf = Zarn_sv_newmortal();
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so its negation would
    // start from a wider type. The smallest IV has no positive counterpart of its own type either,
    // which a digit writer has to allow for.
    Zarn_sv_setpviv(buf, -2147483647 - 1);
    EXPECT_EQ("-2147483648", nt_str(buf));
}

TEST_F(NumberTest, UndefinedAsText)
{
    SV *u = Zarn_sv_newmortal();
    // Length and pointer start with values the call must replace, so a null pointer and a 0 cannot
    // be leftovers.
    STRLEN len = 99;
    const char *s = (const char *)1;
    std::string err = nt_stderr_of([&] { s = Zarn_sv_2pv_flags(u, &len, SV_UNDEF_IS_NULL); });
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(0u, len);
    EXPECT_EQ("", err);
    // Without SV_UNDEF_IS_NULL the caller gets an empty string it can read, and the warning with
    // it.
    err = nt_stderr_of([&] { s = Zarn_sv_2pv_flags(u, &len, 0); });
    EXPECT_STREQ("", s);
    EXPECT_NE(std::string::npos, err.find("uninitialized")) << err;
}

TEST_F(NumberTest, ReferenceAsText)
{
    SV *target = Zarn_newSV(0);
    SV *rv = Zarn_sv_2mortal(Zarn_newRV_noinc(target));
    ENTER;
    STRLEN len;
    char *a = Zarn_sv_2pv_flags(rv, &len, 0);
    char expect[64];
    // The address in the text is that of the target, not of the reference, so two references to
    // one thing read the same.
    snprintf(expect, sizeof expect, "SCALAR(0x%lx)", (unsigned long)PTR2UV(target));
    EXPECT_EQ(std::string(expect), std::string(a, len));
    char *b = Zarn_sv_2pv_flags(rv, &len, 0);
    EXPECT_NE(a, b);   // a new block per call, not cached in the reference
    EXPECT_STREQ(a, b);
    EXPECT_FALSE(SvPOK(rv));
    LEAVE;
}

TEST_F(NumberTest, BlessedReferenceAsText)
{
    // The class name is kept in the shared string table, which is made here if it does not exist
    // yet. Key sharing is turned off for the table itself, since its own keys cannot be shared
    // through it.
    if (!ZN_strtab) {
        ZN_strtab = (HV *)Zarn_newSV_type(SVt_PVHV);
        HvSHAREKEYS_off(ZN_strtab);
    }
    HV *stash = Zarn_newHV();
    Zarn_hv_name_set(stash, "Foo", 3, 0);
    AV *av = (AV *)Zarn_newSV_type(SVt_PVAV);
    SV *rv = Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)av));
    Zarn_sv_bless(rv, stash);
    ENTER;
    char expect[64];
    // For a blessed target the class name and an equals sign come before the basic type.
    snprintf(expect, sizeof expect, "Foo=ARRAY(0x%lx)", (unsigned long)PTR2UV(av));
    EXPECT_EQ(std::string(expect), nt_str(rv));
    EXPECT_FALSE(SvUTF8(rv));
    LEAVE;
}

} // namespace

namespace {

// Random number-like text: the recogniser reads only its length (no
// terminator here), the double parser only up to the terminator.
TEST_F(NumberTest, RandomTextStaysInBounds)
{
    nt_set_mask(pWARN_NONE);
    const char alphabet[] = "0123456789+-.eE iInNfFaAtTyY_x\t";
    unsigned seed = 4242;
    auto rnd = [&seed](unsigned n) {
        // Unsigned arithmetic wraps round by definition, and only the upper half of the state is
        // used for the result.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 20000; round++) {
        const STRLEN len = rnd(30);
        // The block has exactly the size of the text, so a read one byte too far leaves it and a
        // memory checker can report it. A length of 0 still asks for one byte, because malloc(0)
        // may return NULL.
        char *exact = (char *)malloc(len ? len : 1);
        // sizeof counts the terminator of the alphabet; taking one off keeps NUL out of the text.
        for (STRLEN k = 0; k < len; k++)
            exact[k] = alphabet[rnd(sizeof alphabet - 1)];
        UV v;
        Zarn_grok_number(exact, len, &v);
        STRLEN l = len;
        // Tries every combination of the three lowest flag bits. Value and length are not checked,
        // only that the call stays within the text.
        I32 flags = (I32)rnd(8);
        Zarn_grok_hex(exact, &l, &flags, NULL);
        // The double parser takes no length and relies on the terminator, so it gets its own copy
        // with one byte more.
        char *z = (char *)malloc(len + 1);
        memcpy(z, exact, len);
        z[len] = '\0';
        NV nv;
        char *end = Zarn_my_atof2(z, &nv);
        // The end may be the start, when nothing was read, or the terminator, but nothing outside
        // of these.
        ASSERT_TRUE(end >= z && end <= z + len);
        free(z);
        free(exact);
    }
}

} // namespace
