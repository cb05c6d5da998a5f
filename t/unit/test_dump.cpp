// Value dumps and string display: dumps go to a temporary file through a
// layered handle and are compared with the exact text, long addresses
// masked.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <unistd.h>
#include <fcntl.h>

#include "test_foundation_support.h"
#include "dump.h"

extern "C" U32 ZN_debug;

namespace {

std::string slurp(const char *path)
{
    std::string out;
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(fd);
    return out;
}

// heap and static addresses have many digits; small numbers keep theirs
std::string mask(const std::string &s)
{
    static const std::regex addr("0x[0-9a-f]{5,}");
    return std::regex_replace(s, addr, "0xA");
}

template <class F>
std::string capture(F f)
{
    char path[] = "/tmp/test_dump_XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    ZarnIO *io = ZarnIO_open(path, "w");
    EXPECT_NE(io, nullptr);
    f(io);
    Zarn_ZarnIO_close(io);
    std::string out = slurp(path);
    unlink(path);
    return mask(out);
}

std::string dump(SV *sv, I32 maxnest = 0, STRLEN pvlim = 0, I32 level = 0)
{
    return capture([&](ZarnIO *io) { Zarn_do_sv_dump(level, io, sv, 0, maxnest, FALSE, pvlim); });
}

std::string display(const char *pv, STRLEN cur, STRLEN len, STRLEN pvlim)
{
    SV *d = Zarn_newSVpvn("", 0);
    std::string r = Zarn_pv_display(d, pv, cur, len, pvlim);
    SvREFCNT_dec(d);
    return r;
}

class Dump : public ::testing::Test {
protected:
    void SetUp() override { zn_boot(); }
};

TEST_F(Dump, IntegerScalar)
{
    SV *sv = Zarn_newSViv(42);
    EXPECT_EQ(dump(sv),
              "SV = IV(0xA) at 0xA\n"
              "  REFCNT = 1\n"
              "  FLAGS = (IOK,pIOK)\n"
              "  IV = 42\n");
    SvFLAGS(sv) |= SVf_IVisUV;
    SvUV_set(sv, 4000000000u);
    EXPECT_EQ(dump(sv),
              "SV = IV(0xA) at 0xA\n"
              "  REFCNT = 1\n"
              "  FLAGS = (IOK,pIOK,IsUV)\n"
              "  UV = 4000000000\n");
    SvREFCNT_dec(sv);
}

TEST_F(Dump, NullAndUnknownType)
{
    EXPECT_EQ(dump(nullptr, 0, 0, 2), "        SV = 0\n");
    SV *sv = Zarn_newSV(0);
    EXPECT_EQ(dump(sv), "SV = NULL(0x0) at 0xA\n  REFCNT = 1\n  FLAGS = ()\n");
    // a type byte past the last type stops after the head lines
    const U32 saved = SvFLAGS(sv);
    SvFLAGS(sv) = (saved & ~SVTYPEMASK) | 0x20;
    std::string out = dump(sv);
    SvFLAGS(sv) = saved;
    EXPECT_EQ(out.substr(0, 20), "SV = UNKNOWN(0x20) (");
    EXPECT_NE(out.find("  FLAGS = ()\n"), std::string::npos);
    SvREFCNT_dec(sv);
}

TEST_F(Dump, StringScalarWithIndentation)
{
    SV *sv = Zarn_newSVpvn("a\"b\n", 4);
    const std::string len = std::to_string((long)SvLEN(sv));
    // level 1 indents every line, including the head lines inside the flag text
    EXPECT_EQ(dump(sv, 0, 0, 1),
              "    SV = PV(0xA) at 0xA\n"
              "      REFCNT = 1\n"
              "      FLAGS = (POK,pPOK)\n"
              "      PV = 0xA \"a\\\"b\\n\"\\0\n"
              "      CUR = 4\n"
              "      LEN = " + len + "\n");
    // pvlim cuts the display and marks it
    std::string out = dump(sv, 0, 2);
    EXPECT_NE(out.find("  PV = 0xA \"a\"...\\0\n"), std::string::npos) << out;
    SvREFCNT_dec(sv);
}

TEST_F(Dump, NumberAndPadName)
{
    SV *sv = Zarn_newSVnv(0.1);
    EXPECT_EQ(dump(sv),
              "SV = NV(0xA) at 0xA\n"
              "  REFCNT = 1\n"
              "  FLAGS = (NOK,pNOK)\n"
              "  NV = 0.1\n");
    SvREFCNT_dec(sv);

    // a pad name: COP_LOW and COP_HIGH in place of NV, no PADSTALE
    SV *pn = Zarn_newSV(0);
    Zarn_sv_upgrade(pn, SVt_PVNV);
    SvFLAGS(pn) |= SVpad_NAME | SVs_PADSTALE;
    ((XPVNV *)SvANY(pn))->xnv_u.xpad_cop_seq.xlow = 7;
    ((XPVNV *)SvANY(pn))->xnv_u.xpad_cop_seq.xhigh = 9;
    std::string out = dump(pn);
    EXPECT_NE(out.find("  FLAGS = (STATE,EVALED)\n  IV = 0\n  COP_LOW = 7\n  COP_HIGH = 9\n"),
              std::string::npos) << out;
    EXPECT_EQ(out.find("PADSTALE"), std::string::npos);
    EXPECT_EQ(out.find("NV ="), std::string::npos);
    SvFLAGS(pn) &= ~(SVpad_NAME | SVs_PADSTALE);
    SvREFCNT_dec(pn);
}

TEST_F(Dump, ReferencesFollowedToMaxnest)
{
    SV *inner = Zarn_newSViv(5);
    SV *r1 = Zarn_newRV_noinc(inner);
    SV *r2 = Zarn_newRV_noinc(r1);
    SV *r3 = Zarn_newRV_noinc(r2);

    std::string one = dump(r3, 1);
    EXPECT_EQ(one,
              "SV = IV(0xA) at 0xA\n"
              "  REFCNT = 1\n"
              "  FLAGS = (ROK)\n"
              "  RV = 0xA\n"
              "    SV = IV(0xA) at 0xA\n"
              "      REFCNT = 1\n"
              "      FLAGS = (ROK)\n"
              "      RV = 0xA\n");

    // the convenience entry point follows a reference four levels deep
    char path[] = "/tmp/test_dump_err_XXXXXX";
    int fd = mkstemp(path);
    ZarnIO *err = Zarn_ZarnIO_stderr();
    Zarn_ZarnIO_flush(err);
    int saved = dup(2);
    dup2(fd, 2);
    Zarn_sv_dump(r3);
    Zarn_ZarnIO_flush(err);
    dup2(saved, 2);
    close(saved);
    close(fd);
    std::string all = mask(slurp(path));
    unlink(path);
    EXPECT_NE(all.find("            SV = IV(0xA) at 0xA\n"
                       "              REFCNT = 1\n"
                       "              FLAGS = (IOK,pIOK)\n"
                       "              IV = 5\n"), std::string::npos) << all;
    SvREFCNT_dec(r3);
}

TEST_F(Dump, ArrayElements)
{
    AV *av = Zarn_newAV();
    Zarn_av_push(av, Zarn_newSViv(1));
    Zarn_av_push(av, Zarn_newSViv(2));
    Zarn_av_push(av, Zarn_newSViv(3));
    const std::string max = std::to_string((long)AvMAX(av));
    std::string out = dump((SV *)av, 2);
    const std::string elt =
        "      REFCNT = 1\n"
        "      FLAGS = (IOK,pIOK)\n";
    EXPECT_EQ(out,
              "SV = PVAV(0xA) at 0xA\n"
              "  REFCNT = 1\n"
              "  FLAGS = ()\n"
              "  ARRAY = 0xA\n"
              "  FILL = 2\n"
              "  MAX = " + max + "\n"
              "  ARYLEN = 0x0\n"
              "  FLAGS = (REAL)\n"
              "    Elt No. 0\n"
              "    SV = IV(0xA) at 0xA\n" + elt + "      IV = 1\n"
              "    Elt No. 1\n"
              "    SV = IV(0xA) at 0xA\n" + elt + "      IV = 2\n");
    // shifting leaves a gap between the allocation and the first slot
    SvREFCNT_dec(Zarn_av_shift(av));
    out = dump((SV *)av);
    EXPECT_NE(out.find("  ARRAY = 0xA (offset=1)\n  ALLOC = 0xA\n  FILL = 1\n"), std::string::npos) << out;
    SvREFCNT_dec(av);
}

// three keys in eight buckets, two of them sharing a bucket
TEST_F(Dump, HashDistributionAndQuality)
{
    HV *hv = Zarn_newHV();
    std::string keys[3];
    int n = 0;
    U32 first = 0, second = 0;
    for (int i = 0; n < 3 && i < 1000; i++) {
        std::string k = "k" + std::to_string(i);
        U32 h;
        ZARN_HASH(h, k.data(), k.size());
        const U32 b = h & 7;
        if (n == 0) { first = b; keys[n++] = k; }
        else if (n == 1 && b == first) { keys[n++] = k; }
        else if (n == 2 && b != first) { second = b; keys[n++] = k; }
    }
    (void)second;
    ASSERT_EQ(n, 3);
    for (auto &k : keys)
        Zarn_hv_store(hv, k.data(), (I32)k.size(), Zarn_newSViv(1), 0);
    ASSERT_EQ(HvMAX(hv), 7u);
    std::string out = dump((SV *)hv);
    EXPECT_NE(out.find("  ARRAY = 0xA  (0:6, 1:1, 2:1)\n"
                       "  hash quality = 90.0%\n"
                       "  KEYS = 3\n"
                       "  FILL = 2\n"
                       "  MAX = 7\n"
                       "  RITER = -1\n"
                       "  EITER = 0x0\n"), std::string::npos) << out;

    // entries: at most maxnest - nest of them, each key displayed
    out = dump((SV *)hv, 2);
    size_t count = 0;
    for (size_t p = out.find("    Elt \""); p != std::string::npos; p = out.find("    Elt \"", p + 1))
        count++;
    EXPECT_EQ(count, 2u) << out;
    EXPECT_NE(out.find("\" HASH = 0x"), std::string::npos) << out;
    SvREFCNT_dec(hv);

    HV *empty = Zarn_newHV();
    out = dump((SV *)empty);
    EXPECT_NE(out.find("  KEYS = 0\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("quality"), std::string::npos) << out;
    SvREFCNT_dec(empty);
}

TEST_F(Dump, MagicChain)
{
    SV *sv = Zarn_newSViv(1);
    Zarn_sv_magicext(sv, NULL, 'Z', NULL, NULL, 0);
    Zarn_sv_magicext(sv, NULL, 'q', &ZN_vtbl_sv, "ab", 2);
    std::string out = dump(sv);
    EXPECT_NE(out.find("  MAGIC = 0xA\n"
                       "    MG_VIRTUAL = &ZN_vtbl_sv\n"
                       "    MG_TYPE = ZARN_MAGIC_tiedscalar(q)\n"
                       "    MG_LEN = 2\n"
                       "    MG_PTR = 0xA \"ab\"\n"
                       "  MAGIC = 0xA\n"
                       "    MG_VIRTUAL = 0\n"
                       "    MG_TYPE = UNKNOWN(\\132)\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(0, 4), "SV =");
    EXPECT_NE(out.find("SV = PVMG("), std::string::npos) << out;

    // the sv magic type prints its NUL as a backslash-zero
    std::string m = capture([&](ZarnIO *io) {
        MAGIC mg = {};
        mg.mg_type = '\0';
        mg.mg_flags = MGf_REFCOUNTED | MGf_GSKIP;
        mg.mg_private = 3;
        Zarn_do_magic_dump(1, io, &mg, 0, 0, FALSE, 0);
    });
    EXPECT_EQ(m,
              "      MAGIC = 0xA\n"
              "        MG_VIRTUAL = 0\n"
              "        MG_PRIVATE = 3\n"
              "        MG_TYPE = ZARN_MAGIC_sv(\\0)\n"
              "        MG_FLAGS = 0x06\n"
              "          REFCOUNTED\n"
              "          GSKIP\n");
    SvREFCNT_dec(sv);
}

TEST_F(Dump, GlobWithBody)
{
    GV *gv = zn_new_glob();
    std::string out = dump((SV *)gv);
    EXPECT_NE(out.find("SV = PVGV("), std::string::npos) << out;
    EXPECT_NE(out.find("  GP = 0xA\n    SV = "), std::string::npos) << out;
    EXPECT_NE(out.find("    FORM = 0x0  \n"), std::string::npos) << out;
    EXPECT_NE(out.find("    EGV = 0x"), std::string::npos) << out;
    // no integer, number or string lines for a glob with a body
    EXPECT_EQ(out.find("  IV ="), std::string::npos) << out;
    EXPECT_EQ(out.find("  PV ="), std::string::npos) << out;
}

TEST_F(Dump, LabelledLines)
{
    std::string out = capture([](ZarnIO *io) {
        Zarn_do_hv_dump(1, io, "  STASH", NULL);
        Zarn_do_gv_dump(0, io, "  EGV", NULL);
        Zarn_do_gvgv_dump(0, io, "  GVGV::GV", NULL);
    });
    EXPECT_EQ(out, "      STASH = 0x0\n  EGV = 0x0\n  GVGV::GV = 0x0\n");
}

struct DisplayCase { const char *in; STRLEN cur, len, pvlim; const char *want; };

TEST_F(Dump, DisplayTable)
{
    const DisplayCase cases[] = {
        { "abc", 3, 4, 0, "\"abc\"\\0" },
        { "abc", 3, 3, 0, "\"abc\"" },
        { "abcdef", 6, 0, 3, "\"abc\"..." },
        { "\t\n\v\f\r", 5, 0, 0, "\"\\t\\n\\v\\f\\r\"" },
        { "a\"b\\c", 5, 0, 0, "\"a\\\"b\\\\c\"" },
        { "\x01" "2", 2, 0, 0, "\"\\0012\"" },
        { "\x01" "x", 2, 0, 0, "\"\\1x\"" },
        { "\xff", 1, 0, 0, "\"\\377\"" },
        { "ab\\n", 4, 0, 3, "\"ab\"..." },   // an escape is not split by the limit
        { "", 0, 1, 0, "\"\"\\0" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(display(c.in, c.cur, c.len, c.pvlim), c.want) << c.in;
}

struct EscapeCase { const char *in; STRLEN count, max; U32 flags; const char *want; STRLEN consumed; };

TEST_F(Dump, EscapeFlags)
{
    const EscapeCase cases[] = {
        // no double-quote mode: the quote is left alone
        { "a\"b", 3, 0, 0, "a\"b", 3 },
        // percent as escape: backslash is plain, percent doubles
        { "\\%\"", 3, 0, PV_ESCAPE_RE | PV_ESCAPE_QUOTE, "\\%%%\"", 3 },
        { "\xc4\x80z", 3, 0, PV_ESCAPE_UNI, "\\x{100}z", 3 },
        { "\xc4\x80z", 3, 0, PV_ESCAPE_UNI_DETECT, "\\x{100}z", 3 },
        { "\xc4\x80z", 3, 0, 0, "\\304\\200z", 3 },
        { "\xc4\x80z", 3, 0, PV_ESCAPE_UNI | PV_ESCAPE_FIRSTCHAR, "100", 2 },
        { "ab", 2, 0, PV_ESCAPE_ALL, "\\x{61}\\x{62}", 2 },
        { "a\nb", 3, 0, PV_ESCAPE_NOBACKSLASH, "a\nb", 3 },
        { "abcd", 4, 2, 0, "ab", 2 },
        { "a\tb", 3, 2, 0, "a", 1 },
    };
    for (const auto &c : cases) {
        SV *d = Zarn_newSVpvn("junk", 4);
        STRLEN consumed = 99;
        std::string got = Zarn_pv_escape(d, c.in, c.count, c.max, &consumed, c.flags);
        EXPECT_EQ(got, c.want) << c.in << " flags " << c.flags;
        EXPECT_EQ(consumed, c.consumed) << c.in;
        SvREFCNT_dec(d);
    }
    SV *d = Zarn_newSVpvn("x", 1);
    EXPECT_STREQ(Zarn_pv_escape(d, "y", 1, 0, NULL, PV_ESCAPE_NOCLEAR), "xy");
    EXPECT_STREQ(Zarn_pv_pretty(d, "abcd", 4, 2, "[", "]", PV_PRETTY_ELLIPSES | PV_PRETTY_LTGT),
                 "<[ab]>...");
    EXPECT_STREQ(Zarn_pv_pretty(d, "ab", 2, 0, NULL, NULL, PV_PRETTY_DUMP), "\"ab\"");
    SvREFCNT_dec(d);
}

TEST_F(Dump, PeekSummaries)
{
    SV *iv = Zarn_newSViv(5);
    SV *ref = Zarn_newRV_noinc(iv);
    AV *av = Zarn_newAV();
    SV *pv = Zarn_newSVpvn("ab", 2);
    SV *nv = Zarn_newSVnv(1.5);
    SV *undef = Zarn_newSV(0);
    SV *deep = Zarn_newRV_noinc(Zarn_newRV_noinc(Zarn_newRV_noinc(Zarn_newRV_noinc(
        Zarn_newRV_noinc(Zarn_newRV_noinc(Zarn_newRV_noinc(Zarn_newRV_noinc(
            Zarn_newRV_noinc(Zarn_newRV_noinc(Zarn_newRV_noinc(Zarn_newSViv(1))))))))))));

    EXPECT_STREQ(Zarn_sv_peek(NULL), "VOID");
    EXPECT_STREQ(Zarn_sv_peek(&ZN_sv_undef), "SV_UNDEF");
    EXPECT_STREQ(Zarn_sv_peek(&ZN_sv_no), "SV_NO");
    EXPECT_STREQ(Zarn_sv_peek(&ZN_sv_yes), "SV_YES");
    EXPECT_STREQ(Zarn_sv_peek(ref), "\\IV(5)");
    EXPECT_STREQ(Zarn_sv_peek((SV *)av), "AV()");
    EXPECT_STREQ(Zarn_sv_peek(undef), "UNDEF");
    EXPECT_EQ(std::string(Zarn_sv_peek(pv)), "PV(\"ab\"\\0)");
    EXPECT_STREQ(Zarn_sv_peek(nv), "NV(1.5)");
    EXPECT_STREQ(Zarn_sv_peek(deep), "\\\\\\...");
    // a freed value is described inside parentheses
    const U32 rc = SvREFCNT(nv);
    SvREFCNT(nv) = 0;
    EXPECT_STREQ(Zarn_sv_peek(nv), "(NV(1.5))");
    SvREFCNT(nv) = rc;

    SvREFCNT_dec(ref);
    SvREFCNT_dec(av);
    SvREFCNT_dec(pv);
    SvREFCNT_dec(nv);
    SvREFCNT_dec(undef);
    SvREFCNT_dec(deep);
}

std::string capture_stderr(void (*f)(void *), void *arg)
{
    char path[] = "/tmp/test_dump_err_XXXXXX";
    int fd = mkstemp(path);
    ZarnIO *err = Zarn_ZarnIO_stderr();
    Zarn_ZarnIO_flush(err);
    int saved = dup(2);
    dup2(fd, 2);
    f(arg);
    Zarn_ZarnIO_flush(err);
    dup2(saved, 2);
    close(saved);
    close(fd);
    std::string out = mask(slurp(path));
    unlink(path);
    return out;
}

TEST_F(Dump, MovedStartUtf8AndFlagWords)
{
    SV *sv = Zarn_newSVpvn("xyab", 4);
    zn_chop_front(sv, 2);
    std::string out = dump(sv);
    EXPECT_NE(out.find("  FLAGS = (POK,OOK,pPOK)\n"
                       "  OFFSET = 2\n"
                       "  PV = 0xA ( \"x\\2\" . ) \"ab\"\\0\n"
                       "  CUR = 2\n"), std::string::npos) << out;
    SvREFCNT_dec(sv);

    SV *u = Zarn_newSVpvn("\xc4\x80", 2);
    SvFLAGS(u) |= SVf_UTF8 | SVf_READONLY;
    out = dump(u);
    EXPECT_NE(out.find("  FLAGS = (POK,READONLY,pPOK,UTF8)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  PV = 0xA \"\\304\\200\"\\0 [UTF8 \"\\x{100}\"]\n"), std::string::npos) << out;
    SvFLAGS(u) &= ~SVf_READONLY;
    SvREFCNT_dec(u);

    // SCREAM names the bit on a plain value, PCS_IMPORTED on a reference
    SV *t = Zarn_newSViv(0);
    SvFLAGS(t) |= SVp_SCREAM | SVs_TEMP | SVf_BREAK;
    EXPECT_NE(dump(t).find("  FLAGS = (TEMP,IOK,BREAK,pIOK,SCREAM)\n"), std::string::npos);
    SvFLAGS(t) &= ~(SVp_SCREAM | SVs_TEMP | SVf_BREAK);
    SvREFCNT_dec(t);
}

TEST_F(Dump, SubFields)
{
    SV *cv = Zarn_newSV(0);
    Zarn_sv_upgrade(cv, SVt_PVCV);
    CvFLAGS((CV *)cv) = CVf_ANON | CVf_CLONE;
    CvFILE((CV *)cv) = (char *)"x.zn";
    const std::string head =
        "SV = PVCV(0xA) at 0xA\n"
        "  REFCNT = 1\n"
        "  FLAGS = (ANON,CLONE)\n"
        "  COMP_STASH = 0x0\n"
        "  ROOT = 0x0\n"
        "  GVGV::GV = 0x0\n"
        "  FILE = \"x.zn\"\n"
        "  DEPTH = 0\n"
        "  FLAGS = 0xa0\n"
        "  OUTSIDE_SEQ = 0\n"
        "  PADLIST = 0x0\n"
        "  OUTSIDE = 0x0 (null)\n";
    EXPECT_EQ(dump(cv), head);
    // a closure prototype shows its enclosing sub while nesting allows
    EXPECT_EQ(dump(cv, 1), head + "    SV = 0\n");
    // deliberately not freed: the body holds a static file name
}

TEST_F(Dump, HandleAndLvalue)
{
    SV *io = Zarn_newSV(0);
    Zarn_sv_upgrade(io, SVt_PVIO);
    IoTYPE(io) = '<';
    IoPAGE_LEN(io) = 60;
    SV *top = Zarn_newSViv(3);
    IoTOP_GV(io) = (GV *)top;
    std::string out = dump(io);
    EXPECT_NE(out.find("  IFP = 0x0\n"
                       "  OFP = 0x0\n"
                       "  DIRP = 0x0\n"
                       "  LINES = 0\n"
                       "  PAGE = 0\n"
                       "  PAGE_LEN = 60\n"
                       "  LINES_LEFT = 0\n"
                       "  TOP_GV = 0xA\n"
                       "    SV = IV(0xA) at 0xA\n"
                       "      REFCNT = 1\n"
                       "      FLAGS = (IOK,pIOK)\n"
                       "      IV = 3\n"
                       "  FMT_GV = 0x0\n"
                       "  BOTTOM_GV = 0x0\n"
                       "  TYPE = '<'\n"
                       "  FLAGS = 0x0\n"), std::string::npos) << out;
    IoTOP_GV(io) = NULL;
    SvREFCNT_dec(top);
    IoTYPE(io) = '\001';
    EXPECT_NE(dump(io).find("  TYPE = '\\1'\n"), std::string::npos);

    SV *lv = Zarn_newSV(0);
    Zarn_sv_upgrade(lv, SVt_PVLV);
    SV *targ = Zarn_newSVpvn("hello", 5);
    LvTYPE(lv) = 'x';
    LvTARG(lv) = targ;
    LvTARGOFF(lv) = 1;
    LvTARGLEN(lv) = 2;
    out = dump(lv);
    EXPECT_NE(out.find("  IV = 0\n  NV = 0\n  PV = 0\n  CUR = 0\n  LEN = 0\n"
                       "  TYPE = x\n  TARGOFF = 1\n  TARGLEN = 2\n  TARG = 0xA\n"
                       "    SV = PV(0xA) at 0xA\n"), std::string::npos) << out;
    LvTYPE(lv) = 't';
    EXPECT_EQ(dump(lv).find("    SV = PV"), std::string::npos);
    LvTARG(lv) = NULL;
    SvREFCNT_dec(targ);
}

TEST_F(Dump, MagicPointerForms)
{
    // a key held as a scalar is dumped two levels in, and the record ends there
    SV *key = Zarn_newSViv(8);
    std::string out = capture([&](ZarnIO *io) {
        MAGIC mg = {};
        mg.mg_type = 'p';
        mg.mg_ptr = (char *)key;
        mg.mg_len = HEf_SVKEY;
        Zarn_do_magic_dump(0, io, &mg, 0, 0, FALSE, 0);
    });
    EXPECT_EQ(out,
              "  MAGIC = 0xA\n"
              "    MG_VIRTUAL = 0\n"
              "    MG_TYPE = ZARN_MAGIC_tiedelem(p)\n"
              "    MG_LEN = -2\n"
              "    MG_PTR = 0xA => HEf_SVKEY\n"
              "        SV = IV(0xA) at 0xA\n"
              "          REFCNT = 1\n"
              "          FLAGS = (IOK,pIOK)\n"
              "          IV = 8\n");
    SvREFCNT_dec(key);

    // the position cache shows its two pairs instead of the raw bytes
    STRLEN cache[4] = { 3, 5, 1, 2 };
    out = capture([&](ZarnIO *io) {
        MAGIC mg = {};
        mg.mg_type = 'w';
        mg.mg_virtual = &ZN_vtbl_utf8;
        mg.mg_ptr = (char *)cache;
        Zarn_do_magic_dump(0, io, &mg, 0, 0, FALSE, 0);
    });
    EXPECT_EQ(out,
              "  MAGIC = 0xA\n"
              "    MG_VIRTUAL = &ZN_vtbl_utf8\n"
              "    MG_TYPE = ZARN_MAGIC_utf8(w)\n"
              "    MG_PTR = 0xA\n"
              "       0: 3 -> 5\n"
              "       1: 1 -> 2\n");
}

void gv_dump_thunk(void *gv) { Zarn_gv_dump((GV *)gv); }

TEST_F(Dump, GlobNamesOnStderr)
{
    EXPECT_EQ(capture_stderr(gv_dump_thunk, NULL), "{}\n");
    GV *gv = zn_new_glob();
    EXPECT_EQ(capture_stderr(gv_dump_thunk, gv), "{\n    GV_NAME = \n}\n");
    HV *stash = Zarn_newHV();
    Zarn_hv_name_set(stash, "Pkg", 3, 0);
    GvSTASH(gv) = stash;
    EXPECT_EQ(capture_stderr(gv_dump_thunk, gv), "{\n    GV_NAME = Pkg::zn_glob\n}\n");
    // an imported glob names the glob that made its body
    GV *other = zn_new_glob();
    GvSTASH(other) = stash;
    GvNAME_HEK(other) = Zarn_share_hek("orig", 4, 0);
    GvEGV(gv) = other;
    EXPECT_EQ(capture_stderr(gv_dump_thunk, gv),
              "{\n    GV_NAME = Pkg::zn_glob    -> Pkg::orig\n}\n");
    GvEGV(gv) = gv;
}

TEST_F(Dump, PatternMagicAndStash)
{
    // the pattern's text is shown with '%' escapes and cut at 60 characters
    SV *re = Zarn_newSV_type(SVt_REGEXP);
    SvPV_set(re, (char *)"(?^:a\"b)");
    SvCUR_set(re, 8);
    std::string out = capture([&](ZarnIO *io) {
        MAGIC mg = {};
        mg.mg_type = 'r';
        mg.mg_obj = re;
        Zarn_do_magic_dump(0, io, &mg, 0, 0, FALSE, 0);
    });
    EXPECT_EQ(out,
              "  MAGIC = 0xA\n"
              "    MG_VIRTUAL = 0\n"
              "    MG_TYPE = ZARN_MAGIC_qr(r)\n"
              "    MG_OBJ = 0xA\n"
              "        PAT = \"(?^:a%\"b)\"\n"
              "        REFCNT = 1\n");
    std::string longpat(70, 'x');
    SvPV_set(re, (char *)longpat.c_str());
    SvCUR_set(re, 70);
    out = capture([&](ZarnIO *io) {
        MAGIC mg = {};
        mg.mg_type = 'r';
        mg.mg_obj = re;
        Zarn_do_magic_dump(0, io, &mg, 0, 0, FALSE, 0);
    });
    EXPECT_NE(out.find("PAT = \"" + std::string(60, 'x') + "\"...\n"), std::string::npos) << out;
    // deliberately not freed: the body holds borrowed text

    HV *stash = Zarn_newHV();
    Zarn_hv_name_set(stash, "Widget", 6, 0);
    SV *obj = Zarn_newSViv(1);
    Zarn_sv_upgrade(obj, SVt_PVMG);
    SvSTASH_set(obj, (HV *)SvREFCNT_inc(stash));
    SvFLAGS(obj) |= SVs_OBJECT;
    out = dump(obj);
    EXPECT_NE(out.find("  FLAGS = (OBJECT,IOK,pIOK)\n  IV = 1\n  NV = 0\n  PV = 0\n  CUR = 0\n  LEN = 0\n"
                       "  STASH = 0xA\t\"Widget\"\n"), std::string::npos) << out;
}

TEST_F(Dump, Utf8HashKey)
{
    HV *hv = Zarn_newHV();
    Zarn_hv_store(hv, "\xc4\x80", -2, Zarn_newSViv(1), 0);
    std::string out = dump((SV *)hv, 1);
    EXPECT_NE(out.find("    Elt \"\\304\\200\" [UTF8 \"\\x{100}\"] HASH = 0x"), std::string::npos) << out;
    SvREFCNT_dec(hv);
}

TEST_F(Dump, PeekCountsUnderDebug)
{
    SV *sv = Zarn_newSViv(2);
    SvREFCNT_inc(sv);
    const U32 saved = ZN_debug;
    ZN_debug |= 0x40000;
    EXPECT_STREQ(Zarn_sv_peek(sv), "<2>IV(2)");
    SvREFCNT_dec(sv);
    SvFLAGS(sv) |= SVs_TEMP;
    EXPECT_STREQ(Zarn_sv_peek(sv), "<T>IV(2)");
    SvFLAGS(sv) &= ~SVs_TEMP;
    ZN_debug = saved;
    EXPECT_STREQ(Zarn_sv_peek(sv), "IV(2)");
    SvREFCNT_dec(sv);
}

// the resolution data of a stash, laid out in its fixed field order
struct MroAlg { void *resolve; const char *name; U16 len; U16 kflags; U32 hash; };
struct MroMeta { HV *all; AV *current; HV *next; U32 cache_gen; U32 pkg_gen; const MroAlg *which; HV *isa; };

TEST_F(Dump, StashNameAndResolutionData)
{
    static const MroAlg dfs = { nullptr, "dfs", 3, 0, 0 };
    HV *stash = Zarn_newHV();
    Zarn_hv_name_set(stash, "Pkg", 3, 0);
    ASSERT_TRUE(SvOOK(stash));
    MroMeta *meta = (MroMeta *)Zarn_safesyscalloc(1, sizeof(MroMeta));
    meta->cache_gen = 1;
    meta->pkg_gen = 0x12;
    meta->which = &dfs;
    meta->current = Zarn_newAV();
    HvAUX(stash)->xhv_mro_meta = (struct mro_meta *)meta;
    std::string out = dump((SV *)stash);
    EXPECT_NE(out.find("  NAME = \"Pkg\"\n"
                       "  MRO_WHICH = \"dfs\" (0xA)\n"
                       "  CACHE_GEN = 0x1\n"
                       "  PKG_GEN = 0x12\n"
                       "  MRO_LINEAR_CURRENT = 0xA\n"
                       "    SV = PVAV(0xA) at 0xA\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("MRO_LINEAR_ALL"), std::string::npos) << out;
    EXPECT_EQ(out.find("  ISA ="), std::string::npos) << out;
    /* the record is a stand-in: take it off before the stash goes */
    HvAUX(stash)->xhv_mro_meta = NULL;
    SvREFCNT_dec(meta->current);
    Zarn_safesysfree(meta);
    SvREFCNT_dec(stash);
}

TEST_F(Dump, GlobImportWordsAndOurStash)
{
    GV *gv = zn_new_glob();
    GvFLAGS(gv) = GVf_MULTI | GVf_IMPORTED_SV | GVf_IMPORTED_CV;
    EXPECT_NE(dump((SV *)gv).find("  FLAGS = (MULTI,IMPORT( SV CV ))\n"), std::string::npos);
    GvFLAGS(gv) = GVf_IMPORTED;
    EXPECT_NE(dump((SV *)gv).find("  FLAGS = (IMPORTALL)\n"), std::string::npos);

    // an our-variable's pad name shows its package instead of magic
    HV *stash = Zarn_newHV();
    Zarn_hv_name_set(stash, "P", 1, 0);
    SV *pn = Zarn_newSV(0);
    Zarn_sv_upgrade(pn, SVt_PVMG);
    SvFLAGS(pn) |= SVpad_NAME | SVpad_OUR;
    ((XPVMG *)SvANY(pn))->xmg_u.xmg_ourstash = stash;
    std::string out = dump(pn);
    EXPECT_NE(out.find("  FLAGS = (OUR,EVALED)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  COP_LOW = 0\n  COP_HIGH = 0\n  PV = 0\n  CUR = 0\n  LEN = 0\n"
                       "  OURSTASH = 0xA\t\"P\"\n"), std::string::npos) << out;
    // deliberately not freed: the pad name borrows the stash
}

TEST_F(Dump, ConstantNativeSubAndFormat)
{
    SV *cv = Zarn_newSV(0);
    Zarn_sv_upgrade(cv, SVt_PVCV);
    SV *k = Zarn_newSViv(7);
    CvFLAGS((CV *)cv) = CVf_ISXSUB | CVf_CONST;
    CvXSUBANY((CV *)cv).any_ptr = k;
    std::string out = dump(cv, 1);
    EXPECT_NE(out.find("  FLAGS = (CONST)\n  COMP_STASH = 0x0\n  XSUB = 0x0\n"
                       "  XSUBANY = 0xA (CONST SV)\n"
                       "    SV = IV(0xA) at 0xA\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  FLAGS = 0xc00\n"), std::string::npos) << out;

    SV *fm = Zarn_newSV(0);
    Zarn_sv_upgrade(fm, SVt_PVFM);
    FmLINES(fm) = 3;
    out = dump(fm);
    EXPECT_NE(out.find("  OUTSIDE_SEQ = 0\n  LINES = 3\n  PADLIST = 0x0\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("DEPTH"), std::string::npos) << out;
    // deliberately not freed: neither has a real body to release
}

} // namespace
