// Version objects: parsing, the three renderings, comparison, copying and
// upgrading values, and the native subs of the version class.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_foundation_support.h"
#include "vutil.h"

namespace {

// There is no TearDown, so a test that sets an interpreter global such as ZN_dowarn puts it back
// itself.
struct Version : ::testing::Test {
    void SetUp() override { zn_boot(); }
};

// The length comes from the scalar, so a value with an embedded NUL is copied whole.
std::string str(SV *sv)
{
    STRLEN len;
    const char *p = SvPV_const(sv, len);
    return std::string(p, len);
}

// the string of a new scalar handed to the caller, which is released
std::string take(SV *sv)
{
    // The text must be copied out before the release, which may free the buffer it lives in.
    std::string s = str(sv);
    SvREFCNT_dec(sv);
    return s;
}

// Returns a mortal reference, so callers must not release it. The end pointer of the scan is
// dropped here, so text left over after the version goes unnoticed; malformed text dies inside the
// scan.
SV *parse(const char *s, bool qv = false)
{
    SV *const rv = sv_newmortal();
    Zarn_scan_version(s, rv, qv);
    return rv;
}

// Nothing is checked: rv must be a reference to a hash, which holds for the result of parse() and
// for scalars that were upgraded.
HV *hash(SV *rv) { return (HV *)SvRV(rv); }

bool has(SV *rv, const char *key) { return Zarn_hv_exists(hash(rv), key, (I32)strlen(key)); }

std::string field(SV *rv, const char *key)
{
    SV **const svp = Zarn_hv_fetch(hash(rv), key, (I32)strlen(key), 0);
    return svp ? str(*svp) : "<none>";
}

// Needs a "version" key that holds an array reference; neither is tested, so an object of doubtful
// shape has to pass Zarn_vverify first.
std::vector<long> parts(SV *rv)
{
    SV **const svp = Zarn_hv_fetch(hash(rv), "version", 7, 0);
    AV *const av = (AV *)SvRV(*svp);
    std::vector<long> out;
    // Zarn_av_len gives the highest index and not a count, hence the <=.
    for (I32 i = 0; i <= Zarn_av_len(av); i++)
        out.push_back((long)SvIV(*Zarn_av_fetch(av, i, 0)));
    return out;
}

// a message as a death-test pattern
std::string re(const std::string &msg)
{
    // Death tests take a regular expression, in which the parentheses of a message would form a
    // group and match no literal character. "(lobj)" therefore becomes "\(lobj\)".
    std::string out;
    for (char c : msg) {
        if (strchr("()[]{}.*+?^$|\\", c))
            out += '\\';
        out += c;
    }
    return out;
}

// Swaps descriptor 2 itself, so output from both stdio and the interpreter's own I/O layer lands
// in the file. fn must return normally, since a jump or exception out of it would leave stderr
// redirected.
template <class F> std::string capture_stderr(F fn)
{
    // Text already pending belongs to the real stderr and has to leave the buffer before the
    // switch.
    fflush(stderr);
    char path[] = "/tmp/version_errXXXXXX";
    const int fd = mkstemp(path);
    const int saved = dup(2);
    dup2(fd, 2);
    fn();
    // Both layers are flushed while descriptor 2 still points at the file; later, their buffered
    // text would go to the real stderr and be absent from the result.
    Zarn_ZarnIO_flush(NULL);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    char buf[4096];
    // fd and descriptor 2 shared one file offset, which the writes left at the end of the text.
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(fd);
    unlink(path);
    return out;
}

// calls a native sub with the arguments; returns what it left on the stack
std::vector<SV *> xs(void (*fn)(CV *), const std::vector<SV *> &args, CV *cv = nullptr)
{
    // SP is a local copy of the stack pointer, and the callee sees the pushed arguments once
    // PUTBACK has stored it.
    dSP;
    PUSHMARK(SP);
    for (SV *a : args)
        XPUSHs(a);
    PUTBACK;
    // Read before the call, because the sub pops its mark. It is an index and not a pointer, so it
    // stays valid if the stack is reallocated during the call.
    const I32 base = TOPMARK;
    fn(cv);
    // Results fill the slots from base + 1 up to and including the stack top; a sub that returns
    // nothing gives an empty vector. The scalars are borrowed, so callers do not release them.
    std::vector<SV *> out(ZN_stack_base + base + 1, ZN_stack_sp + 1);
    // Drops the results, so that repeated calls start from the same stack height.
    ZN_stack_sp = ZN_stack_base + base;
    return out;
}

// Both helpers return mortals, which callers pass on without releasing.
SV *S(const char *s) { return sv_2mortal(Zarn_newSVpvn(s, strlen(s))); }
SV *N(NV n) { return sv_2mortal(Zarn_newSVnv(n)); }

}  // namespace

TEST_F(Version, ParsesAndRenders)
{
    // qv_in asks for dotted reading of the text, while qv and alpha are the flags expected in the
    // finished object.
    struct Case {
        const char *text;
        bool qv_in;
        std::vector<long> parts;
        bool qv, alpha;
        const char *normal, *numify, *stringify;
    };
    // Decimal text is cut after the point into groups of three digits, the last filled with zeros
    // on the right: 1.0023 gives 002 and 300, so {1, 2, 300}. An underscore does not break a
    // group: 1.02_03 reads 0203, so 020 and 300. Dotted text takes each component as a whole
    // number and is filled up to three parts, so v1.2 gives {1, 2, 0}.
    const Case cases[] = {
        {"1.2.3", false, {1, 2, 3}, true, false, "v1.2.3", "1.002003", "1.2.3"},
        {"v1.2", false, {1, 2, 0}, true, false, "v1.2.0", "1.002000", "v1.2"},
        {"1.5", false, {1, 500}, false, false, "v1.500.0", "1.500", "1.5"},
        {"1.0023", false, {1, 2, 300}, false, false, "v1.2.300", "1.002300", "1.0023"},
        {"1.02_03", false, {1, 20, 300}, false, true, "v1.20_300", "1.020_300", "1.02_03"},
        {"1.2_3", false, {1, 230}, false, true, "v1_230.0", "1._230", "1.2_3"},
        {"1.", false, {1, 0}, false, false, "v1.0.0", "1.000", "1."},
        {".1", false, {0, 100}, false, false, "v0.100.0", "0.100", ".1"},
        {"01", false, {1}, false, false, "v1.0.0", "1.000", "01"},
        {"undef", false, {0}, false, false, "v0.0.0", "0.000", "0"},
        {"v1.2.3_4", false, {1, 2, 3, 4}, true, true, "v1.2.3_4", "1.002003_004", "v1.2.3_4"},
        {"1.2", true, {1, 2, 0}, true, false, "v1.2.0", "1.002000", "v1.2"},
        {"  1.2", false, {1, 200}, false, false, "v1.200.0", "1.200", "1.2"},
        {"1.123456", false, {1, 123, 456}, false, false, "v1.123.456", "1.123456", "1.123456"},
        {"v1.22.333.4444", false, {1, 22, 333, 4444}, true, false, "v1.22.333.4444",
         "1.0223334444", "v1.22.333.4444"},
        // zeros beyond the largest part are no overflow
        {"0000000000000000000000001", false, {1}, false, false, "v1.0.0", "1.000",
         "0000000000000000000000001"},
        {"2147483647", false, {2147483647}, false, false, "v2147483647.0.0", "2147483647.000",
         "2147483647"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        SV *const v = parse(c.text, c.qv_in);
        // Stops the test on a bad object, since parts() below would follow a missing array.
        ASSERT_TRUE(Zarn_vverify(v));
        EXPECT_EQ(c.parts, parts(v));
        // The flags are told by the presence of their keys, not by a stored value.
        EXPECT_EQ(c.qv, has(v, "qv"));
        EXPECT_EQ(c.alpha, has(v, "alpha"));
        EXPECT_FALSE(has(v, "vinf"));
        EXPECT_FALSE(has(v, "width"));
        EXPECT_STREQ("version", HvNAME_get(SvSTASH(SvRV(v))));
        // The renderers hand over a new scalar, which take() releases.
        EXPECT_EQ(c.normal, take(Zarn_vnormal(v)));
        EXPECT_EQ(c.numify, take(Zarn_vnumify(v)));
        // This is the text as scanned, with a few changes: leading blanks go, undef becomes 0, and
        // 1.2 gains a v when dotted reading was asked for.
        EXPECT_EQ(c.stringify, take(Zarn_vstringify(v)));
    }
}

TEST_F(Version, ScanStopsAtTheEndOfTheVersion)
{
    struct Case { const char *text; const char *rest; };
    const Case cases[] = {
        {"1.2 ;", " ;"},
        {"v1.2.3}", "}"},
        {"undef", ""},
        {"1.2.3 4", " 4"},
    };
    for (const auto &c : cases) {
        SV *const rv = sv_newmortal();
        // The returned pointer is the first character not consumed. Blanks after the version stay
        // in the rest.
        EXPECT_STREQ(c.rest, Zarn_scan_version(c.text, rv, false)) << c.text;
    }
}

TEST_F(Version, LaxErrorsCroak)
{
    struct Case { const char *text; const char *reason; };
    // What follows the underscore decides between similar errors: 1_2 has a digit there but no
    // decimal point, while 1_ has nothing. A bare v fails for lack of parts, although the lax
    // rules accept v1.2 with two.
    const Case cases[] = {
        {"", "version required"},
        {"1_2", "alpha without decimal"},
        {"1_", "misplaced underscore"},
        {"1.2a", "non-numeric data"},
        {"abc", "non-numeric data"},
        {"v", "dotted-decimal versions require at least three parts"},
        {"1.2_3_4", "multiple underscores"},
        {"1.2_", "misplaced underscore"},
        {"1.2_3.4", "underscores before decimal"},
        {"v1.2_3.4", "underscores before decimal"},
        {"v1.2_3_4", "multiple underscores"},
        {"1.x", "fractional part required"},
    };
    for (const auto &c : cases) {
        const std::string msg = std::string("Invalid version format (") + c.reason + ")";
        // The death test parses in a child process, so the loop goes on after the croak.
        EXPECT_DEATH(parse(c.text), re(msg)) << c.text;
    }
}

TEST_F(Version, StrictGrammar)
{
    struct Case { const char *text; const char *reason; };
    // Strict and lax can name different reasons for one text: 1_2 breaks the underscore rule here,
    // but is an alpha without decimal in the lax grammar. After a blank, a semicolon may end the
    // version, whereas other text such as x is an error.
    const Case cases[] = {
        {".1", "0 before decimal required"},
        {"01", "no leading zeros"},
        {"v01.2.3", "no leading zeros"},
        {"1.2.3", "dotted-decimal versions must begin with 'v'"},
        {"v1.2", "dotted-decimal versions require at least three parts"},
        {"v1", "dotted-decimal versions require at least three parts"},
        {"v1.2345.6", "maximum 3 digits between decimals"},
        {"1.2_3", "no underscores"},
        {"v1.2.3_4", "no underscores"},
        {"1_2", "no underscores"},
        {"1.", "fractional part required"},
        {"1.2 x", "non-numeric data"},
        {"v1.2.3", nullptr},
        {"1", nullptr},
        {"1.0", nullptr},
        {"v1.22.333 ;", nullptr},
    };
    for (const auto &c : cases) {
        const char *err = nullptr;
        // alpha and width start with values that no accepted case expects, so the checks below
        // show that the call has set them.
        bool qv = false, alpha = true;
        int dec = -1, width = -1;
        const char *end = Zarn_prescan_version(c.text, true, &err, &qv, &dec, &width, &alpha);
        if (c.reason) {
            EXPECT_EQ(std::string("Invalid version format (") + c.reason + ")",
                      err ? err : "<none>") << c.text;
            // On failure the start of the text comes back. Both sides are plain pointers, so this
            // compares addresses and not characters.
            EXPECT_EQ(c.text, end) << c.text;
        } else {
            EXPECT_EQ(nullptr, err) << c.text;
            EXPECT_EQ(3, width);
            EXPECT_FALSE(alpha);
            EXPECT_EQ(c.text[0] == 'v', qv) << c.text;
        }
    }
}

TEST_F(Version, PrescanReportsShape)
{
    const char *err = nullptr;
    bool qv = false, alpha = false;
    int dec = 0, width = 0;
    const char *const s = "1.02_03;";
    // The seven characters of 1.02_03 are consumed and the semicolon is left.
    EXPECT_EQ(s + 7, Zarn_prescan_version(s, false, &err, &qv, &dec, &width, &alpha));
    EXPECT_EQ(nullptr, err);
    EXPECT_FALSE(qv);
    EXPECT_TRUE(alpha);
    EXPECT_EQ(1, dec);
    EXPECT_EQ(3, width);

    // qv is read as well as written: set beforehand, it makes 1.2 count as dotted, which one point
    // alone would not.
    qv = true;
    EXPECT_STREQ("", Zarn_prescan_version("1.2", false, &err, &qv, &dec, &width, &alpha));
    EXPECT_TRUE(qv);
    EXPECT_EQ(1, dec);
}

TEST_F(Version, OverflowBecomesInfinite)
{
    // The overflow is reported as a warning, so warnings have to be on for the message to appear.
    ZN_dowarn = G_WARN_ON;
    // The first text is one above the largest part, 2147483647. The others overflow in a later
    // part, and 4294967296 is 2 to the 32nd, which would wrap to 0 in 32 bits.
    for (const char *text : {"2147483648", "1.2.99999999999", "v1.4294967296"}) {
        SV *v = nullptr;
        const std::string err = capture_stderr([&] { v = parse(text); });
        SCOPED_TRACE(text);
        EXPECT_NE(std::string::npos, err.find("Integer overflow in version")) << err;
        EXPECT_TRUE(has(v, "vinf"));
        EXPECT_EQ("v.Inf", field(v, "original"));
        const std::vector<long> p = parts(v);
        // The capped value may stand at different positions, as the part that overflows differs
        // between the texts, so it is searched for.
        EXPECT_NE(p.end(), std::find(p.begin(), p.end(), 2147483647L));
    }
    ZN_dowarn = 0;
}

TEST_F(Version, Compare)
{
    struct Case { const char *l, *r; int want; };
    const Case cases[] = {
        {"1.002", "1.2.0", 0},         // [1, 2] against [1, 2, 0]
        {"1.2", "1.2.0", 1},           // [1, 200] against [1, 2, 0]
        {"1.2.3", "1.2.3.0", 0},
        {"1.2.3", "1.2.3.1", -1},
        {"v1.2.3_4", "v1.2.3.4", -1},
        {"1.10", "1.9", -1},           // decimal: 1.100 < 1.900
        {"v1.10", "v1.9", 1},
        {"1.002003", "v1.2.3", 0},
        {"1.02_03", "1.020300", -1},   // alpha sorts below the release
        {"0.0", "0", 0},
        {"undef", "0", 0},
        {"2", "1.999", 1},
    };
    for (const auto &c : cases) {
        SV *const l = parse(c.l), *const r = parse(c.r);
        EXPECT_EQ(c.want, Zarn_vcmp(l, r)) << c.l << " <=> " << c.r;
        // Swapping the operands must flip the sign, and 0 stays 0.
        EXPECT_EQ(-c.want, Zarn_vcmp(r, l)) << c.r << " <=> " << c.l;
    }
    // the referents compare as well as the references
    EXPECT_EQ(0, Zarn_vcmp(SvRV(parse("1.002")), parse("1.2.0")));
}

TEST_F(Version, Verify)
{
    // Three ways to be invalid: no reference at all, a hash without a "version" key, and a hash
    // whose "version" is a plain integer instead of an array reference.
    SV *const plain = S("1.2");
    SV *const emptyhash = sv_2mortal(Zarn_newRV_noinc(Zarn_newSV_type(SVt_PVHV)));
    HV *const bad = (HV *)Zarn_newSV_type(SVt_PVHV);
    (void)Zarn_hv_store(bad, "version", 7, Zarn_newSViv(3), 0);
    // The reference takes over the sole count of the hash, so freeing the mortal frees both.
    SV *const badref = sv_2mortal(Zarn_newRV_noinc((SV *)bad));
    EXPECT_FALSE(Zarn_vverify(plain));
    EXPECT_FALSE(Zarn_vverify(emptyhash));
    EXPECT_FALSE(Zarn_vverify(badref));
    EXPECT_TRUE(Zarn_vverify(parse("1.2")));
    EXPECT_TRUE(Zarn_vverify(SvRV(parse("1.2"))));

    EXPECT_DEATH(Zarn_vnumify(badref), "Invalid version object");
    EXPECT_DEATH(Zarn_vnormal(plain), "Invalid version object");
    EXPECT_DEATH(Zarn_vstringify(emptyhash), "Invalid version object");
    EXPECT_DEATH(Zarn_vcmp(parse("1"), badref), "Invalid version object");
}

TEST_F(Version, UpgradeNumbers)
{
    struct Case { NV n; const char *original; std::vector<long> parts; };
    // A number carries no trailing zeros, so 1.10 is read as 1.1 and gives {1, 100}. Zeros are
    // trimmed after the point but not before it, which the 10.0 case guards, and 1e-10 is too
    // small to leave any digit.
    const Case cases[] = {
        {1.10, "1.1", {1, 100}},
        {1.5, "1.5", {1, 500}},
        {2.0, "2", {2}},
        {10.0, "10", {10}},
        {1e-10, "0", {0}},
        {1.002003, "1.002003", {1, 2, 3}},
    };
    for (const auto &c : cases) {
        SV *const sv = N(c.n);
        // The upgrade works in place: the same scalar comes back and now refers to the version
        // object.
        EXPECT_EQ(sv, Zarn_upg_version(sv, false));
        EXPECT_EQ(c.original, field(sv, "original")) << c.n;
        EXPECT_EQ(c.parts, parts(sv)) << c.n;
    }

    // a number too long for the fixed buffer still parses, as an overflow
    SV *const big = N(1e70);
    (void)capture_stderr([&] { Zarn_upg_version(big, false); });
    EXPECT_EQ("v.Inf", field(big, "original"));

    // a string of length 3 that is also a number keeps its text
    SV *const both = S("1.0");
    (void)SvNV(both);
    Zarn_upg_version(both, false);
    EXPECT_EQ("1.0", field(both, "original"));
}

TEST_F(Version, UpgradeWarnsAboutTrailingText)
{
    ZN_dowarn = G_WARN_ON;
    SV *const sv = S("1.2 ;");
    const std::string err = capture_stderr([&] { Zarn_upg_version(sv, false); });
    EXPECT_NE(std::string::npos,
              err.find("Version string '1.2 ;' contains invalid data; ignoring: ' ;'")) << err;
    // The valid start of the text is still used.
    EXPECT_EQ((std::vector<long>{1, 200}), parts(sv));
    ZN_dowarn = 0;
}

TEST_F(Version, VStringsAreDotted)
{
    // The value of a v-string is the raw bytes; its readable text sits in the magic attached
    // below.
    SV *const lit = S("\x01\x02\x03");
    Zarn_sv_magic(lit, NULL, ZARN_MAGIC_vstring, "1.2.3", 5);
    SV *const copy = sv_2mortal(Zarn_new_version(lit));
    // Making a new object puts a v before the literal's text, while the upgrade in place below
    // keeps it as written.
    EXPECT_EQ("v1.2.3", field(copy, "original"));
    EXPECT_TRUE(has(copy, "qv"));
    EXPECT_EQ((std::vector<long>{1, 2, 3}), parts(copy));

    // This turns lit itself into a version object, so the copy from the untouched literal has to
    // come first.
    Zarn_upg_version(lit, false);
    EXPECT_EQ("1.2.3", field(lit, "original"));
    EXPECT_TRUE(has(lit, "qv"));
}

TEST_F(Version, NewVersionCopiesObjects)
{
    // Parsing stores no width, so the test adds one by hand to see it carried over.
    SV *const src = parse("1.02_03");
    (void)Zarn_hv_store(hash(src), "width", 5, Zarn_newSViv(4), 0);
    SV *const copy = sv_2mortal(Zarn_new_version(src));
    ASSERT_NE(SvRV(src), SvRV(copy));
    EXPECT_EQ(parts(src), parts(copy));
    EXPECT_TRUE(has(copy, "alpha"));
    EXPECT_FALSE(has(copy, "qv"));
    EXPECT_EQ("1.02_03", field(copy, "original"));
    // With width 4 the parts 20 and 300 print as 0020 and 0300, whereas the default gives
    // 1.020_300; the digits thus prove that the width was copied.
    EXPECT_EQ("1.00200300", take(Zarn_vnumify(copy)));

    // the copy has arrays of its own
    SV **const svp = Zarn_hv_fetch(hash(copy), "version", 7, 0);
    // Writes into the copy's first part; a shared array would show the 9 in src as well.
    Zarn_sv_setiv(*Zarn_av_fetch((AV *)SvRV(*svp), 0, 0), 9);
    EXPECT_EQ(1L, parts(src)[0]);

    // the class name as a plain string is just text
    EXPECT_DEATH(Zarn_new_version(S("version")),
                 re("Invalid version format (dotted-decimal versions require at least three parts)"));
    // a plain value is parsed, and a temporary argument keeps its text
    EXPECT_EQ("1.500", take(Zarn_vnumify(sv_2mortal(Zarn_new_version(N(1.5))))));
    SV *const tmp = S("1.3");
    (void)sv_2mortal(Zarn_new_version(tmp));
    EXPECT_EQ("1.3", str(tmp));
}

TEST_F(Version, NumifyWidths)
{
    struct Case { int width; const char *want; };
    // From width 3 up, the parts are padded with zeros. Below it the middle part prints as zeros
    // of that width, an underscore and the 2, then the last part is padded: 00_2 and 03 give
    // 1.00_203, 0_2 and 3 give 1.0_23.
    const Case cases[] = {{3, "1.002003"}, {4, "1.00020003"}, {2, "1.00_203"}, {1, "1.0_23"}};
    for (const auto &c : cases) {
        SV *const v = parse("1.2.3");
        (void)Zarn_hv_store(hash(v), "width", 5, Zarn_newSViv(c.width), 0);
        EXPECT_EQ(c.want, take(Zarn_vnumify(v))) << c.width;
    }
}

TEST_F(Version, NativeConstructors)
{
    std::vector<SV *> out = xs(XS_version_new, {S("version"), S("1.2.3")});
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ("1.2.3", field(out[0], "original"));
    EXPECT_STREQ("version", HvNAME_get(SvSTASH(SvRV(out[0]))));

    out = xs(XS_version_new, {S("My::Ver"), S("1.5")});
    EXPECT_STREQ("My::Ver", HvNAME_get(SvSTASH(SvRV(out[0]))));
    // an object as invocant gives its class
    out = xs(XS_version_new, {out[0], S("2")});
    EXPECT_STREQ("My::Ver", HvNAME_get(SvSTASH(SvRV(out[0]))));

    // A missing version and an undefined one both give version 0.
    out = xs(XS_version_new, {S("version")});
    EXPECT_EQ((std::vector<long>{0}), parts(out[0]));
    out = xs(XS_version_new, {S("version"), &ZN_sv_undef});
    EXPECT_EQ((std::vector<long>{0}), parts(out[0]));
    // With a third argument the second is ignored, and the third is read as dotted with a v put
    // before it.
    out = xs(XS_version_new, {S("version"), S("9"), S("1.2")});
    EXPECT_EQ("v1.2", field(out[0], "original"));
    EXPECT_EQ((std::vector<long>{1, 2, 0}), parts(out[0]));

    out = xs(XS_version_qv, {S("1.2")});
    EXPECT_EQ("v1.2", field(out[0], "original"));
    EXPECT_EQ((std::vector<long>{1, 2, 0}), parts(out[0]));
    // The number 1.5 is read as dotted here, so its parts are 1, 5, 0 and not 1, 500.
    out = xs(XS_version_qv, {S("My::Ver"), N(1.5)});
    EXPECT_STREQ("My::Ver", HvNAME_get(SvSTASH(SvRV(out[0]))));
    EXPECT_EQ((std::vector<long>{1, 5, 0}), parts(out[0]));

    EXPECT_DEATH(xs(XS_version_qv, {}), re("Invalid version format (version required)"));
}

TEST_F(Version, NativeMethods)
{
    SV *const v = parse("1.2");
    EXPECT_EQ("1.2", str(xs(XS_version_stringify, {v})[0]));
    EXPECT_EQ("1.200", str(xs(XS_version_numify, {v})[0]));
    EXPECT_EQ("v1.200.0", str(xs(XS_version_normal, {v})[0]));

    struct Case { std::vector<SV *> args; IV want; };
    // A true third argument says the operands were swapped and negates the result, so the -1 of
    // 1.2 against 1.3 becomes 1. A missing or undefined right side compares as lower than 1.2.
    const std::vector<Case> cases = {
        {{v, S("1.3")}, -1},
        {{v, S("1.3"), N(1)}, 1},
        {{v, parse("1.2.0")}, 1},            // 1.200 against 1.2.0
        {{v, &ZN_sv_undef}, 1},
        {{v}, 1},
        {{parse("0.0"), S("0")}, 0},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        SV *const got = xs(XS_version_vcmp, cases[i].args)[0];
        EXPECT_EQ(cases[i].want, SvIV(got)) << "case " << i;
        // the same arguments give the same answer again
        EXPECT_EQ(cases[i].want, SvIV(xs(XS_version_vcmp, cases[i].args)[0])) << "case " << i;
    }

    EXPECT_EQ(0, SvIV(xs(XS_version_boolean, {parse("0.000")})[0]));
    EXPECT_EQ(1, SvIV(xs(XS_version_boolean, {parse("0.001")})[0]));
    // The result is compared by address with the interpreter's shared yes and no scalars.
    EXPECT_EQ(&ZN_sv_yes, xs(XS_version_is_alpha, {parse("1.2_3")})[0]);
    EXPECT_EQ(&ZN_sv_no, xs(XS_version_is_alpha, {v})[0]);
    EXPECT_EQ(&ZN_sv_yes, xs(XS_version_is_qv, {parse("v1")})[0]);
    EXPECT_EQ(&ZN_sv_no, xs(XS_version_is_qv, {v})[0]);

    EXPECT_DEATH(xs(XS_version_noop, {v, v, &ZN_sv_no}), "operation not supported with version object");
    // Well-formed version text is not enough: the methods want an object, and a reference to an
    // unblessed scalar is refused too.
    EXPECT_DEATH(xs(XS_version_stringify, {S("1.2")}), "lobj is not of type version");
    EXPECT_DEATH(xs(XS_version_vcmp, {sv_2mortal(Zarn_newRV_noinc(Zarn_newSV(0))), v}),
                 "lobj is not of type version");
}

TEST_F(Version, UniversalVersion)
{
    Zarn_sv_setnv(GvSVn(Zarn_gv_fetchpv("Foo::VERSION", GV_ADD, SVt_PV)), 1.10);
    // Bar exists as a package but has no $VERSION, which gives a different error from Nowhere,
    // which does not exist at all.
    Zarn_gv_stashpv("Bar", GV_ADD);

    EXPECT_EQ("1.1", str(xs(XS_UNIVERSAL_VERSION, {S("Foo")})[0]));
    // The request is met, as 1.05 is [1, 50] and 1.1 is [1, 100]; the package's version is
    // returned, not the one asked for.
    EXPECT_EQ("1.1", str(xs(XS_UNIVERSAL_VERSION, {S("Foo"), S("1.05")})[0]));
    EXPECT_EQ(&ZN_sv_undef, xs(XS_UNIVERSAL_VERSION, {S("Bar")})[0]);

    // an object finds the version of its class
    SV *const obj = sv_2mortal(Zarn_newRV_noinc(Zarn_newSV(0)));
    Zarn_sv_bless(obj, Zarn_gv_stashpv("Foo", 0));
    EXPECT_EQ("1.1", str(xs(XS_UNIVERSAL_VERSION, {obj})[0]));

    // 1.2 asks for [1, 200], above [1, 100].
    EXPECT_DEATH(xs(XS_UNIVERSAL_VERSION, {S("Foo"), S("1.2")}),
                 re("Foo version 1.2 required--this is only version 1.1"));
    // A dotted request makes the message show both versions in normal form, so 1.1 appears as
    // v1.100.0.
    EXPECT_DEATH(xs(XS_UNIVERSAL_VERSION, {S("Foo"), S("v1.200.1")}),
                 re("Foo version v1.200.1 required--this is only version v1.100.0"));
    EXPECT_DEATH(xs(XS_UNIVERSAL_VERSION, {S("Bar"), S("1")}),
                 re("Bar does not define $Bar::VERSION--version check failed"));
    EXPECT_DEATH(xs(XS_UNIVERSAL_VERSION, {S("Nowhere"), S("1")}),
                 re("Nowhere defines neither package nor VERSION--version check failed"));
    EXPECT_DEATH(xs(XS_UNIVERSAL_VERSION, {sv_2mortal(Zarn_newRV_noinc(Zarn_newSV(0)))}),
                 "Cannot find version of an unblessed reference");
}

TEST_F(Version, UsageMessages)
{
    // Registers the native subs, so that the lookups below find them; the flag 0 creates nothing,
    // and an unknown name would give null.
    Zarn_boot_core_version();
    CV *const is_alpha = Zarn_get_cv("version::is_alpha", 0);
    CV *const vnew = Zarn_get_cv("version::new", 0);
    ASSERT_NE(nullptr, is_alpha);
    ASSERT_NE(nullptr, vnew);
    // The real CV is passed because the usage text is built with the name of the sub.
    EXPECT_DEATH(xs(XS_version_is_alpha, {parse("1"), S("x")}, is_alpha),
                 re("Usage: version::is_alpha(lobj)"));
    // Three arguments including the class are accepted, so it takes a fourth to get the usage
    // error.
    EXPECT_DEATH(xs(XS_version_new, {S("version"), S("1"), S("2"), S("3")}, vnew),
                 re("Usage: version::new(class, version)"));
    // a missing invocant is a usage error too
    EXPECT_DEATH(xs(XS_version_new, {}, vnew), re("Usage: version::new(class, version)"));
    EXPECT_DEATH(xs(XS_UNIVERSAL_VERSION, {}, Zarn_get_cv("UNIVERSAL::VERSION", 0)),
                 re("Usage: UNIVERSAL::VERSION(sv, ...)"));
}
