// Op-tree dumps of compiled programs, the pattern-op form and the trace
// line of one op.
#include "life_support.h"
#include "dump.h"
#include "op_int.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <unistd.h>

extern "C" void Zarn_op_dump(const OP *o);
extern "C" void Zarn_pmop_dump(const PMOP *pm);
extern "C" I32 Zarn_debop(const OP *o);
extern "C" void Zarn_debprofdump(void);
extern "C" OP *ZN_main_root;

// what f writes on standard error
template <class F> static std::string stderr_of(F f)
{
    fflush(stderr);
    char path[] = "/tmp/dumpopXXXXXX";
    const int fd = mkstemp(path);
    const int saved = dup(2);
    dup2(fd, 2);
    f();
    (void)Zarn_ZarnIO_flush(Zarn_ZarnIO_stderr());
    dup2(saved, 2);
    close(saved);
    std::string out;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(fd);
    unlink(path);
    return out;
}

TEST(DumpOp, ProgramTreeInExecutionOrder)
{
    ASSERT_EQ(life_boot({"zarn", "-e", "$x = 1 + $y; $z =~ /ab+c/g;"}), 0);
    const std::string out = stderr_of([] { Zarn_op_dump(ZN_main_root); });
    // the root is numbered, runs last, and its kids follow at the next level
    EXPECT_EQ(out.rfind("{\n", 0), 0u) << out;
    EXPECT_NE(out.find("TYPE = leave  ===> DONE\n"), std::string::npos) << out;
    EXPECT_NE(out.find("TYPE = enter  ===> "), std::string::npos) << out;
    EXPECT_NE(out.find("TYPE = nextstate  ===> "), std::string::npos) << out;
    EXPECT_NE(out.find("LINE = 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PACKAGE = \"main\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("GV = main::y\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SV = IV(1)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FLAGS = (VOID,KIDS,PARENS)\n"), std::string::npos) << out;
    // the pattern op shows its source and its flags
    EXPECT_NE(out.find("PMf_PRE /ab+c/"), std::string::npos) << out;
    // "ab" is the check substring, looked for before the match starts
    EXPECT_NE(out.find("PMFLAGS = (SCANFIRST,GLOBAL)\n"), std::string::npos) << out;
    // a null op tells what it was
    EXPECT_NE(out.find("(was "), std::string::npos) << out;
    // every line is indented by levels of four
    EXPECT_EQ(out.find("\t"), std::string::npos);
}

TEST(DumpOp, NullPatternAndTraceLines)
{
    EXPECT_EQ(stderr_of([] { Zarn_pmop_dump(NULL); }), "{}\n");
    OP *const o = Zarn_newSVOP(OP_CONST, 0, Zarn_newSViv(42));
    EXPECT_EQ(stderr_of([&] { Zarn_debop(o); }), "const(IV(42))\n");
    Zarn_op_free(o);
    // before any profiling nothing is printed
    EXPECT_EQ(stderr_of([] { Zarn_debprofdump(); }), "");
}

extern "C" NV Zarn_huge(void);
extern "C" GV *Zarn_gv_AVadd(GV *gv);
extern "C" GV *Zarn_gv_HVadd(GV *gv);
extern "C" IO *Zarn_newIO(void);
extern "C" bool Zarn_is_utf8_string_loc(const U8 *s, STRLEN len, const U8 **ep);

// the older entry points forward to their current forms
TEST(DumpOp, OlderEntryPointsForward)
{
    EXPECT_TRUE(Zarn_huge() > 1e308);
    GV *gv = Zarn_gv_fetchpv("main::compat_glob", GV_ADD, SVt_PV);
    ASSERT_NE(gv, nullptr);
    EXPECT_EQ(GvAV(gv), nullptr);
    EXPECT_EQ(Zarn_gv_AVadd(gv), gv);
    EXPECT_NE(GvAV(gv), nullptr);
    Zarn_gv_HVadd(gv);
    EXPECT_NE(GvHV(gv), nullptr);
    IO *io = Zarn_newIO();
    EXPECT_EQ(SvTYPE(io), SVt_PVIO);
    SvREFCNT_dec(io);
    const U8 bad[] = {'a', 0xC3};
    const U8 *ep = nullptr;
    EXPECT_FALSE(Zarn_is_utf8_string_loc(bad, 2, &ep));
    EXPECT_EQ(ep, bad + 1);
}
