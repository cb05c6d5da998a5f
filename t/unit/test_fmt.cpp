// The formatted-output engine: the language's sprintf (an array of
// argument scalars) and native callers (a va_list with "%-p").
#include <gtest/gtest.h>
#include <string.h>

#include "numbers_test_support.h"

namespace {

// Runs format templates through the engine and compares the text, the UTF-8 flag, the warnings and
// the error code. The language's side goes through run_sprintf, which turns Arg descriptions into
// scalars and captures standard error; native callers pass C arguments straight to the setpvf and
// catpvf functions. The fixture makes a sprintf op the current one, because warnings take their
// wording from it, and tests swap or clear that op to change the wording. The last test feeds
// random templates to the engine.
struct FmtTest : ::testing::Test {
    OP op;
    void SetUp() override
    {
        nt_boot();
        nt_set_mask(pWARN_ALL);
        nt_set_location(NULL, 0);
        nt_cop.cop_hints = 0;
        memset(&op, 0, sizeof op);
        op.op_type = OP_SPRINTF;
        // The engine reads the current op through this global, which points into the fixture
        // itself.
        ZN_op = &op;
    }
    void TearDown() override
    {
        nt_set_mask(pWARN_STD);
        nt_cop.cop_hints = 0;
        // The op goes away with the fixture, so the global must not keep pointing at it.
        ZN_op = NULL;
    }
};

// An argument as sprintf receives it.
struct Arg {
    enum Kind { STR, INT, NUM, UTF8 } kind;
    std::string s;
    IV i = 0;
    NV n = 0;
    // The kind selects which one of s, i and n counts; the others keep their defaults.
    SV *make() const
    {
        switch (kind) {
        case INT:
            return Zarn_sv_2mortal(Zarn_newSViv(i));
        case NUM:
            return Zarn_sv_2mortal(Zarn_newSVnv(n));
        case UTF8: {
            SV *sv = nt_svn(s.data(), (STRLEN)s.size());
            // The bytes stay as they are and only the flag changes, so s must already hold valid
            // UTF-8.
            SvUTF8_on(sv);
            return sv;
        }
        default:
            return nt_svn(s.data(), (STRLEN)s.size());
        }
    }
};
Arg S(const std::string &s) { return Arg{ Arg::STR, s }; }
Arg I(IV i) { Arg a{ Arg::INT, "" }; a.i = i; return a; }
Arg N(NV n) { Arg a{ Arg::NUM, "" }; a.n = n; return a; }
// a string of characters given by code point (a v-string)
Arg V(std::initializer_list<UV> cps)
{
    std::string s;
    for (UV cp : cps) {
        U8 buf[16];
        // Returns the end of the bytes written, so e - buf is the encoded length. Code point 333
        // becomes the two bytes C5 8D, yet counts as one element of a vector.
        U8 *e = Zarn_uvuni_to_utf8_flags(buf, cp, UNICODE_ALLOW_ANY);
        s.append((char *)buf, e - buf);
    }
    return Arg{ Arg::UTF8, s };
}
Arg U(const std::string &s) { return Arg{ Arg::UTF8, s }; }

// Text holds the raw bytes of the target, and utf8 tells how they are to be read. Code is nonzero
// when the engine gave up with an error.
struct Result {
    std::string text;
    std::string err;
    bool utf8;
    int code;
};

Result run_sprintf(const std::string &pat, const std::vector<Arg> &args)
{
    // Callers may pass at most 16 arguments.
    SV *svargs[16];
    for (size_t k = 0; k < args.size(); k++)
        svargs[k] = args[k].make();
    SV *target = Zarn_sv_newmortal();
    Zarn_sv_setpvn(target, "", 0);
    Result r;
    // Captures the warnings and also catches an error raised by the engine, whose code lands in
    // r.code. The NULL va_list makes the engine take its arguments from the scalar array.
    r.err = nt_stderr_of([&] {
        Zarn_sv_vsetpvfn(target, pat.data(), (STRLEN)pat.size(), NULL, svargs, (I32)args.size(), NULL);
    }, &r.code);
    // Taking the length from SvCUR keeps NUL bytes inside the result.
    r.text = std::string(SvPVX(target), SvCUR(target));
    r.utf8 = SvUTF8(target) != 0;
    return r;
}

// An empty warning means that nothing at all may be written on standard error.
struct FmtCase {
    const char *pat;
    std::vector<Arg> args;
    std::string result;
    std::string warning;
};

// The expected integers rest on a 32-bit IV: -1 under %x gives ffffffff. With h the value is cut
// to 16 bits, so 65537 gives 1 and -1 gives 65535 under %hu.
TEST_F(FmtTest, SprintfTable)
{
    const std::string eacute = "\xC3\xA9";
    // An explicit index leaves the running argument position alone, so "%1$s%s" prints the first
    // argument twice. In "%2$*1$d" the width 5 comes from argument 1 and the value 42 from
    // argument 2. A negative width taken from an argument aligns left, and a negative precision is
    // ignored. A precision also cancels zero padding, hence "   03" for "%05.2d".
    const FmtCase cases[] = {
        // explicit indexes
        { "%2$s %1$s", { S("a"), S("b") }, "b a", "" },
        { "%1$s%s", { S("a"), S("b") }, "aa", "" },
        { "%2$*1$d", { I(5), I(42) }, "   42", "" },
        { "%3$s", { S("a") }, "", "Missing argument in sprintf.\n" },
        // vectors
        { "%vd", { V({ 1, 22, 333 }) }, "1.22.333", "" },
        { "%vd", { S("") }, "", "" },
        { "%vd", { S("1.2") }, "49.46.50", "" },
        { "%*v02x", { S(":"), V({ 1, 10 }) }, "01:0a", "" },
        { "%v02x", { V({ 1, 2, 255 }) }, "01.02.ff", "" },
        { "%+vd", { V({ 1, 2 }) }, "+1.+2", "" },
        { "%#vx", { V({ 0, 255 }) }, "0.0xff", "" },
        { "%vd", {}, "", "" },
        { "%vs%s", { S("x") }, "%vsx", "Invalid conversion in sprintf: \"%vs\".\n" },
        // flags, widths, precisions
        { "%#x %#o %#b", { I(0), I(0), I(0) }, "0 0 0", "" },
        { "%#x", { I(255) }, "0xff", "" },
        { "%#X %#B", { I(255), I(5) }, "0XFF 0B101", "" },
        { "%#o", { I(8) }, "010", "" },
        { "%.0d", { I(0) }, "", "" },
        { "%#.0o", { I(0) }, "0", "" },
        { "%05.2d", { I(3) }, "   03", "" },
        { "%05d", { I(-3) }, "-0003", "" },
        { "%-010d|", { I(5) }, "5         |", "" },
        { "%+ d", { I(1) }, "+1", "" },
        { "% +d", { I(1) }, "+1", "" },
        { "% d", { I(1) }, " 1", "" },
        { "%+d", { I(-1) }, "-1", "" },
        { "%*d|", { I(-4), I(7) }, "7   |", "" },
        { "%.*d", { I(3), I(7) }, "007", "" },
        { "%.*d", { I(-1), I(7) }, "7", "" },
        { "%5s|%-5s|%.1s|%05s", { S("ab"), S("ab"), S("ab"), S("ab") }, "   ab|ab   |a|000ab", "" },
        { "%5%", {}, "    %", "" },
        { "%%", {}, "%", "" },
        // integers
        { "%x %X %o %b %u", { I(-1), I(255), I(8), I(10), I(-1) }, "ffffffff FF 10 1010 4294967295", "" },
        { "%d", { I(IV_MIN) }, "-2147483648", "" },
        { "%hd %hu", { I(65537), I(-1) }, "1 65535", "" },
        { "%ld %D %U %O", { I(5), I(-6), I(7), I(8) }, "5 -6 7 10", "" },
        { "%d", { S("3abc") }, "3", "Argument \"3abc\" isn't numeric in sprintf.\n" },
        { "%d", { N(-2.7) }, "-2", "" },
        // floating point
        { "%.0f %.0f %.0f %.0f", { N(0.5), N(1.5), N(2.5), N(-0.4) }, "0 2 2 -0", "" },
        { "%.0f", { N(0.5) }, "0", "" },
        { "%.0f", { N(2.5) }, "2", "" },
        { "%.2f", {}, "", "" },
        { "%.3g", { N(3.14159) }, "3.14", "" },
        { "%e", { N(1234.5) }, "1.234500e+03", "" },
        { "%g %G", { N(0.0001), N(1e-10) }, "0.0001 1E-10", "" },
        { "%10.3f|%-8.2e|", { N(3.14159), N(5.0) }, "     3.142|5.00e+00|", "" },
        { "%+.1f %F", { N(2), N(1.5) }, "+2.0 1.500000", "" },
        { "%f", { S("1e3") }, "1000.000000", "" },
        { "%.0f", { N(1e20) }, "100000000000000000000", "" },
        { "%hf", { N(1) }, "%hf", "Invalid conversion in sprintf: \"%hf\".\n" },
        // characters
        { "%c", { I(65) }, "A", "" },
        { "%c", { I(256) }, "\xC4\x80", "" },
        { "%c", { I(233) }, "\xE9", "" },
        // missing and invalid
        { "%d", {}, "0", "Missing argument in sprintf.\n" },
        { "%s", {}, "", "" },
        { "%z", { I(1) }, "%z", "Invalid conversion in sprintf: \"%z\".\n" },
        { "abc%", {}, "abc%", "Invalid conversion in sprintf: end of string.\n" },
        { "%-", {}, "%-", "Invalid conversion in sprintf: \"%-\".\n" },
        { "%lld", { I(1) }, "%lld", "Invalid conversion in sprintf: \"%lld\".\n" },
        { "%Ld", { I(1) }, "%Ld", "Invalid conversion in sprintf: \"%Ld\".\n" },
        { "%qd", { I(1) }, "%qd", "Invalid conversion in sprintf: \"%q\".\n" },
        { "%z%d", { I(4) }, "%z4", "Invalid conversion in sprintf: \"%z\".\n" },
        { "%.*2$d", { I(1), I(2) }, "%.*2$d", "Invalid conversion in sprintf: \"%.*2\".\n" },
        { "%\x01", { I(1) }, "%\x01", "Invalid conversion in sprintf: \"%\\001\".\n" },
    };
    // A refused directive is copied as it stands and uses up no argument, so "%z%d" with 4 gives
    // "%z4". A missing argument gives 0 and a warning for "%d", but empty text and silence for a
    // template that is just "%s", "%vd" or "%.2f".
    for (const FmtCase &c : cases) {
        Result r = run_sprintf(c.pat, c.args);
        // Even invalid directives only warn; none of these rows may end in an error.
        EXPECT_EQ(0, r.code) << c.pat;
        EXPECT_EQ(c.result, r.text) << c.pat;
        EXPECT_EQ(c.warning, r.err) << c.pat;
    }
}

TEST_F(FmtTest, Utf8Results)
{
    // a UTF-8 code point makes the whole result UTF-8
    Result r = run_sprintf("x%cy", { I(256) });
    EXPECT_EQ("x\xC4\x80y", r.text);
    EXPECT_TRUE(r.utf8);
    // a byte item after a UTF-8 one is upgraded
    r = run_sprintf("%c%c", { I(256), I(0xE9) });
    EXPECT_EQ("\xC4\x80\xC3\xA9", r.text);
    // precision and width count characters of a UTF-8 argument
    r = run_sprintf("%5.2s|", { U("\xC3\xA9\xC3\xA9\xC3\xA9") });
    // Three characters are cut to two, which take four bytes, and three spaces fill the width of
    // five. Counting bytes would leave a single é and four spaces.
    EXPECT_EQ("   \xC3\xA9\xC3\xA9|", r.text);
    EXPECT_TRUE(r.utf8);
    r = run_sprintf("%-4s|", { U("\xC3\xA9") });
    EXPECT_EQ("\xC3\xA9   |", r.text);
    // a UTF-8 first argument upgrades the literal text
    r = run_sprintf("\xE9%s", { U("\xC3\xA9") });
    EXPECT_EQ("\xC3\xA9\xC3\xA9", r.text);
    // under byte semantics nothing counts as UTF-8
    nt_cop.cop_hints = HINT_BYTES;
    r = run_sprintf("%c", { I(256) });
    // The code is cut to its low byte, and 256 & 0xFF is 0. The explicit length is needed because
    // a plain literal would end at the NUL.
    EXPECT_EQ(std::string("\0", 1), r.text);
    EXPECT_FALSE(r.utf8);
}

TEST_F(FmtTest, WarningsOnlyWhereEnabled)
{
    // The template has both an invalid conversion and a missing argument; with warnings off the
    // text comes out as usual, only silently.
    nt_set_mask(pWARN_NONE);
    Result r = run_sprintf("%z%d", {});
    EXPECT_EQ("%z0", r.text);
    EXPECT_EQ("", r.err);
    // invalid conversions are reported only for sprintf and printf
    nt_set_mask(pWARN_ALL);
    op.op_type = OP_PRTF;
    r = run_sprintf("%z", { I(1) });
    EXPECT_EQ("Invalid conversion in printf: \"%z\".\n", r.err);
    // With any other op the invalid conversion passes silently, but a missing argument is still
    // reported, under that op's description.
    op.op_type = OP_NULL;
    r = run_sprintf("%z", { I(1) });
    EXPECT_EQ("", r.err);
    r = run_sprintf("%d", {});
    EXPECT_EQ("Missing argument in null operation.\n", r.err);
    // Without a current op the message names the engine function instead.
    ZN_op = NULL;
    r = run_sprintf("%d", {});
    EXPECT_EQ("Missing argument in sv_vcatpvfn().\n", r.err);
}

TEST_F(FmtTest, CountsThatOverflowAreRefused)
{
    // One template for each place that takes a number: width, precision, argument index and the
    // index of a width argument.
    const char *pats[] = { "%99999999999d", "%.99999999999d", "%99999999999$d", "%*99999999999$d" };
    for (const char *pat : pats) {
        Result r = run_sprintf(pat, { I(1) });
        // Unlike an invalid conversion, an overflowing count ends the call with an error.
        EXPECT_NE(0, r.code) << pat;
        EXPECT_EQ("Integer overflow in format string for sprintf.\n", r.err) << pat;
    }
    ZN_op = NULL;
    // 4294967296 is 2 to the 32nd, which would become 0 in a 32-bit count and must be caught
    // before that.
    Result r = run_sprintf("%.4294967296f", { N(1) });
    EXPECT_EQ("Integer overflow in format string for sv_vcatpvfn.\n", r.err);
}

TEST_F(FmtTest, LongFloatOutputGrowsTheScratchBuffer)
{
    Result r = run_sprintf("%.500f", { N(1) });
    // One digit, the point and 500 decimals make 502 bytes.
    ASSERT_EQ(502u, r.text.size());
    EXPECT_EQ("1.000", r.text.substr(0, 5));
    r = run_sprintf("%400.1f|", { N(2) });
    EXPECT_EQ(std::string(397, ' ') + "2.0|", r.text);
    r = run_sprintf("%.100g", { N(0.1) });
    // The full decimal value of the double nearest to 0.1 has 55 significant digits; %g drops the
    // trailing zeros that a precision of 100 would add.
    EXPECT_EQ("0.1000000000000000055511151231257827021181583404541015625", r.text);
    r = run_sprintf("%f", { N(1e300) });
    // 1e300 has 301 digits before the point, and the point and six decimals bring it to 308.
    EXPECT_EQ(308u, r.text.size());
}

TEST_F(FmtTest, PercentN)
{
    SV *count = Zarn_sv_newmortal();
    SV *args[] = { count };
    SV *target = Zarn_sv_newmortal();
    Zarn_sv_setpvn(target, "pre", 3);
    // The cat form appends to "pre". %n stores the output length of this call alone, so count gets
    // 2 for "ab", not 5.
    Zarn_sv_vcatpvfn(target, "ab%ncd", 6, NULL, args, 1, NULL);
    EXPECT_EQ("preabcd", nt_str(target));
    EXPECT_EQ(2, SvIV(count));
}

// ---- native callers ----

TEST_F(FmtTest, NativeDirectives)
{
    // Native calls are tested without a current op; their arguments come from a va_list and must
    // match the directives in type.
    ZN_op = NULL;
    SV *sv = Zarn_sv_newmortal();
    // The value 4000000000 exceeds a signed 32-bit integer, so it shows that %u reads unsigned.
    // The cast on NULL matters in a variable argument list, where a bare NULL need not be passed
    // as a pointer.
    Zarn_sv_setpvf(sv, "%d|%u|%ld|%x|%c|%%|%s|%s", -5, 4000000000u, (long)7, 255u, 'z', "str",
                   (char *)NULL);
    EXPECT_EQ("-5|4000000000|7|ff|z|%|str|(null)", nt_str(sv));
    Zarn_sv_setpvf(sv, "%s", "only");
    EXPECT_EQ("only", nt_str(sv));
    Zarn_sv_setpvf(sv, "%s", (char *)NULL);
    EXPECT_EQ("(null)", nt_str(sv));
    // Pointers are printed as bare hex digits, without a 0x prefix.
    Zarn_sv_setpvf(sv, "%p", (void *)0x1234);
    EXPECT_EQ("1234", nt_str(sv));
    Zarn_sv_setpvf(sv, "%.2Lf|%.1f", (long double)1.5, 2.25);
    // 2.25 is exact in binary, so one decimal is a true tie and rounds to the even digit, 2.2.
    EXPECT_EQ("1.50|2.2", nt_str(sv));
    // V makes the directive read an IV, while h cuts 65537 to 16 bits, leaving 1.
    Zarn_sv_setpvf(sv, "%Vd|%hd", (IV)-9, 65537);
    EXPECT_EQ("-9|1", nt_str(sv));
    int n = 0;
    // For a native caller %n writes through an int pointer; the "!" after it is not counted.
    Zarn_sv_setpvf(sv, "abc%n!", &n);
    EXPECT_EQ(3, n);
    Zarn_sv_catpvf(sv, "%03d", 7);
    EXPECT_EQ("abc!007", nt_str(sv));
}

TEST_F(FmtTest, ScalarDirective)
{
    ZN_op = NULL;
    SV *name = nt_sv("value");
    SV *sv = Zarn_sv_newmortal();
    // The minus sign turns %p into a directive that takes a scalar and inserts its string.
    Zarn_sv_setpvf(sv, "%-p", name);
    EXPECT_EQ("value", nt_str(sv));
    Zarn_sv_setpvf(sv, "<%-p>", name);
    EXPECT_EQ("<value>", nt_str(sv));
    // A number after the minus limits the length, as a precision would: "value" becomes "val". It
    // is not a width.
    Zarn_sv_setpvf(sv, "<%-3p>", name);
    EXPECT_EQ("<val>", nt_str(sv));
    SV *wide = nt_sv("\xC4\x80");
    SvUTF8_on(wide);
    // The inserted scalar is UTF-8, so the literal byte E9 before it is upgraded to C3 A9 and the
    // whole result is marked UTF-8.
    Zarn_sv_setpvf(sv, "\xE9%-p", wide);
    EXPECT_EQ("\xC3\xA9\xC4\x80", nt_str(sv));
    EXPECT_TRUE(SvUTF8(sv));

    // Without the minus it is an ordinary pointer with a width of five, which works but draws a
    // warning.
    std::string err = nt_stderr_of([&] { Zarn_sv_setpvf(sv, "%5p", (void *)0x10); });
    EXPECT_EQ("internal %<num>p might conflict with future printf extensions.\n", err);
    EXPECT_EQ("   10", nt_str(sv));
}

TEST_F(FmtTest, WrappersAndSetPviv)
{
    // Returns a new scalar that the caller must release, whereas the set and cat forms write into
    // an existing one.
    SV *sv = Zarn_newSVpvf("%d-%s", 12, "x");
    EXPECT_EQ("12-x", nt_str(sv));
    SvREFCNT_dec(sv);
    SV *t = Zarn_sv_newmortal();
    // The smallest IV is the edge case, since its positive counterpart does not fit in an IV.
    Zarn_sv_setpviv(t, IV_MIN);
    EXPECT_EQ("-2147483648", nt_str(t));
    Zarn_sv_setpvf_mg(t, "%u", 1u);
    Zarn_sv_catpvf_mg(t, "%u", 2u);
    EXPECT_EQ("12", nt_str(t));
    // a number target is made a string first
    SV *num = Zarn_sv_2mortal(Zarn_newSViv(5));
    Zarn_sv_catpvf(num, "+%d", 1);
    EXPECT_EQ("5+1", nt_str(num));
}

} // namespace

namespace {

// Random templates of directive bytes over a few arguments: whatever they
// say, the engine must neither crash nor write outside its buffers (run
// under the sanitizer build to see the second).
TEST_F(FmtTest, RandomTemplatesStayInBounds)
{
    nt_set_mask(pWARN_NONE);
    // The percent sign and v are repeated so that they are drawn more often. The last byte, E9, is
    // not ASCII and puts high bytes into the literal text.
    const char alphabet[] = "%%%-+ #0123456789.*$vvhlLqVcsdiouxXbBeEfFgGnpDUOz\xE9";
    unsigned seed = 12345;
    auto rnd = [&seed](unsigned n) {
        // A fixed seed and unsigned wraparound repeat the same templates on each run. The result
        // is taken from the upper bits, because the low bits of such a generator repeat after
        // short cycles.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 20000; round++) {
        std::string pat;
        const unsigned len = 1 + rnd(12);
        int digits = 0;
        for (unsigned k = 0; k < len; k++) {
            // The - 1 leaves out the closing NUL of the array.
            char c = alphabet[rnd(sizeof alphabet - 1)];
            // keep counts short so that no directive asks for gigabytes
            if (c >= '0' && c <= '9' && ++digits > 3)
                c = 'd';
            else if (!(c >= '0' && c <= '9'))
                digits = 0;
            pat += c;
        }
        // The integer runs from -20 to 279, so a * can also receive a negative width or precision.
        SV *args[4] = {
            Zarn_sv_2mortal(Zarn_newSViv((IV)rnd(300) - 20)),
            nt_sv("1.22.333"),
            Zarn_sv_2mortal(Zarn_newSVnv(2.5)),
            nt_sv("\xC4\x80z"),
        };
        SvUTF8_on(args[3]);
        SV *target = Zarn_sv_newmortal();
        Zarn_sv_setpvn(target, "", 0);
        // A template may end in an engine error, which is acceptable here; the catch lets the
        // round go on to the check of the target. The argument count runs from 0 to 4, so
        // directives also meet missing arguments.
        nt_catch([&] {
            Zarn_sv_vcatpvfn(target, pat.data(), (STRLEN)pat.size(), NULL, args, (I32)rnd(5), NULL);
        });
        // Whatever happened, the target must still be a string closed by a NUL at its recorded
        // length.
        ASSERT_EQ('\0', SvPVX(target)[SvCUR(target)]) << pat;
        // Frees the mortal scalars every 256 rounds; otherwise those of all 20000 rounds would
        // pile up.
        if ((round & 255) == 0) {
            FREETMPS;
        }
    }
}

} // namespace
