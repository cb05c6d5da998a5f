/* The life cycle at C level: exit status rules, the jump chain, special
 * blocks, the parse phase (switches, @INC, -x, the hash seed), the
 * call-in interface and the dynamic loader. */
#include <gtest/gtest.h>
#include "life_support.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>
#include <sys/wait.h>

namespace {

std::string g_log;

/* runs fn under an eval record; returns $@ */
template <class F> std::string trap_croak(F fn)
{
    dJMPENV;
    int ret;
    Zarn_sv_setpvn(GvSVn(ZN_errgv), "", 0);
    const U8 old_in_eval = ZN_in_eval;
    ZN_in_eval = EVAL_INEVAL;
    JMPENV_PUSH(ret);
    if (ret == 0)
        fn();
    JMPENV_POP;
    ZN_in_eval = old_in_eval;
    return life_errsv();
}

void xs_two(CV *cv)
{
    dXSARGS;
    (void)items;
    g_log += (ZN_op->op_flags & OPf_STACKED) ? "S" : "N";
    SP = MARK;
    XPUSHs(Zarn_sv_2mortal(Zarn_newSViv(1)));
    XPUSHs(Zarn_sv_2mortal(Zarn_newSViv(2)));
    PUTBACK;
}

void xs_die(CV *cv)
{
    Zarn_croak("boom");
}

void xs_exit7(CV *cv)
{
    Zarn_my_exit(7);
}

void xs_log_a(CV *cv) { dXSARGS; (void)items; g_log += "a"; XSRETURN_EMPTY; }
void xs_log_b(CV *cv) { dXSARGS; (void)items; g_log += "b"; XSRETURN_EMPTY; }

class LifeEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        unsetenv("ZARN5LIB");
        unsetenv("ZARNLIB");
        unsetenv("ZARN5OPT");
        ASSERT_EQ(life_boot({"zarn", "/dev/null"}), 0);
        Zarn_newXS("main::two", xs_two, "test_life");
        Zarn_newXS("main::dies", xs_die, "test_life");
    }
};
::testing::Environment *const life_env = ::testing::AddGlobalTestEnvironment(new LifeEnv);

I32 call(const char *name, I32 flags, SV **first)
{
    dSP;
    PUSHMARK(SP);
    PUTBACK;
    const I32 mark = TOPMARK;
    const I32 n = Zarn_call_pv(name, flags);
    *first = n ? ZN_stack_base[mark + 1] : NULL;
    ZN_stack_sp = ZN_stack_base + mark;
    return n;
}

}  // namespace

TEST(CallSv, FlagCombinations)
{
    struct Case { const char *sub; I32 flags; I32 count; const char *first; const char *stacked; };
    const Case cases[] = {
        {"two", 0, 1, "2", "S"},                      /* no context: scalar */
        {"two", G_SCALAR, 1, "2", "S"},
        {"two", G_ARRAY, 2, "1", "S"},
        {"two", G_VOID, 2, "1", "S"},
        {"two", G_ARRAY | G_DISCARD, 0, nullptr, "S"},
        {"two", G_ARRAY | G_NOARGS, 2, "1", "N"},
        {"two", G_ARRAY | G_NODEBUG, 2, "1", "S"},
        {"two", G_ARRAY | G_EVAL, 2, "1", "S"},
        {"dies", G_ARRAY | G_EVAL, 0, nullptr, ""},
        {"dies", G_SCALAR | G_EVAL, 1, "", ""},        /* undef */
        {"dies", G_SCALAR | G_EVAL | G_DISCARD, 0, nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sub) + " flags " + std::to_string(c.flags));
        g_log.clear();
        const I32 sp_before = (I32)(ZN_stack_sp - ZN_stack_base);
        SV *first = nullptr;
        EXPECT_EQ(call(c.sub, c.flags, &first), c.count);
        EXPECT_EQ(g_log, c.stacked);
        if (c.first) {
            ASSERT_NE(first, nullptr);
            EXPECT_STREQ(SvOK(first) ? SvPV_nolen(first) : "", c.first);
        }
        EXPECT_EQ((I32)(ZN_stack_sp - ZN_stack_base), sp_before);
        if (!strcmp(c.sub, "dies"))
            EXPECT_EQ(life_errsv().rfind("boom", 0), 0u) << life_errsv();
        else if (c.flags & G_EVAL)
            EXPECT_EQ(life_errsv(), "");
    }
}

TEST(CallSv, KeepErrKeepsAnEarlierError)
{
    Zarn_sv_setpv(GvSVn(ZN_errgv), "earlier");
    SV *first;
    EXPECT_EQ(call("two", G_SCALAR | G_EVAL | G_KEEPERR, &first), 1);
    EXPECT_EQ(life_errsv(), "earlier");
    EXPECT_EQ(call("two", G_SCALAR | G_EVAL, &first), 1);
    EXPECT_EQ(life_errsv(), "");
}

TEST(CallSv, KeepErrAppendsACleanupError)
{
    Zarn_sv_setpv(GvSVn(ZN_errgv), "earlier");
    SV *first;
    ZN_dowarn = 1;
    const std::string err = life_capture_stderr([&] { call("dies", G_SCALAR | G_EVAL | G_KEEPERR, &first); });
    EXPECT_EQ(life_errsv().rfind("earlier\t(in cleanup) boom", 0), 0u) << life_errsv();
    ZN_dowarn = 0;
    EXPECT_NE(err.find("(in cleanup) boom"), std::string::npos) << err;
}

TEST(CallSv, MethodAndUndefinedSub)
{
    Zarn_newXS("Klass::meth", xs_two, "test_life");
    dSP;
    PUSHMARK(SP);
    XPUSHs(Zarn_sv_2mortal(Zarn_newSVpv("Klass", 0)));
    PUTBACK;
    const I32 mark = TOPMARK;
    EXPECT_EQ(Zarn_call_method("meth", G_ARRAY), 2);
    ZN_stack_sp = ZN_stack_base + mark;

    /* a name with no sub is declared, then the call dies */
    SV *first;
    EXPECT_EQ(call("nosuch", G_SCALAR | G_EVAL, &first), 1);
    EXPECT_NE(life_errsv().find("Undefined subroutine"), std::string::npos);
    EXPECT_NE(Zarn_get_cv("nosuch", 0), nullptr);
}

TEST(CallIn, GetVariables)
{
    EXPECT_EQ(Zarn_get_av("never::used", 0), nullptr);
    AV *const av = Zarn_get_av("now::used", GV_ADD);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(AvFILLp(av), -1);
    EXPECT_EQ(Zarn_get_hv("never::hash", 0), nullptr);
    EXPECT_NE(Zarn_get_sv("main::x", GV_ADD), nullptr);
}

TEST(SpecialBlocks, EndRunsLastDefinedFirstAndTooLateInit)
{
    g_log.clear();
    Zarn_newXS("main::END", xs_log_a, "test_life");
    Zarn_newXS("main::END", xs_log_b, "test_life");
    EXPECT_EQ(Zarn_get_cv("main::END", 0), nullptr);   /* not callable by name */
    Zarn_call_list(ZN_scopestack_ix, ZN_endav);
    EXPECT_EQ(g_log, "ba");
    EXPECT_EQ(AvFILLp(ZN_endav), -1);

    OP dummy{};
    ZN_main_start = &dummy;
    ZN_dowarn = 1;
    const std::string err = life_capture_stderr([] { Zarn_newXS("Pkg::INIT", xs_log_a, "test_life"); });
    ZN_main_start = nullptr;
    ZN_dowarn = 0;
    EXPECT_NE(err.find("Too late to run INIT block"), std::string::npos) << err;

    /* only the exact names count */
    Zarn_newXS("main::BEGINNER", xs_log_a, "test_life");
    EXPECT_NE(Zarn_get_cv("main::BEGINNER", 0), nullptr);
}

TEST(SpecialBlocksDeath, BeginFailureAbortsCompilation)
{
    EXPECT_EXIT(Zarn_newXS("main::BEGIN", xs_die, "test_life"), ::testing::ExitedWithCode(255),
                "boom.*\n?.*BEGIN failed--compilation aborted");
}

TEST(ExitDeath, StatusRules)
{
    /* each case in a child of its own: the exit jump unwinds everything */
    struct Case { I32 status; int err; I32 prior; bool failure; I32 want; };
    const Case cases[] = {
        {0, 0, 0, false, 0}, {1, 0, 0, false, 1}, {256, 0, 0, false, 256},
        {-1, 0, 0, false, -1}, {0x12345, 0, 0, false, 0x2345},
        {0, 2, 0, true, 2}, {0, 0, 0x300, true, 3}, {0, 0, 0, true, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EXIT({
            dJMPENV;
            int ret;
            JMPENV_PUSH(ret);
            if (ret == 0) {
                ZN_statusvalue = c.prior;
                if (c.failure) {
                    errno = c.err;
                    Zarn_my_failure_exit();
                }
                Zarn_my_exit((U32)c.status);
            }
            JMPENV_POP;
            exit(ret == 2 && ZN_statusvalue == c.want ? 0 : 1);
        }, ::testing::ExitedWithCode(0), "");
    }
}

TEST(ExitDeath, JumpWithNoRecord)
{
    EXPECT_EXIT({ ZN_top_env = &ZN_start_env; Zarn_jmpenv_jump(3); },
                ::testing::ExitedWithCode(1), "^panic: top_env\n$");
    EXPECT_EXIT({ ZN_top_env = &ZN_start_env; ZN_statusvalue = 9; Zarn_jmpenv_jump(2); },
                ::testing::ExitedWithCode(9), "");
    EXPECT_EXIT({ ZN_top_env = &ZN_start_env; ZN_statusvalue = 256 + 3; Zarn_my_exit(256 + 3); },
                ::testing::ExitedWithCode(3), "");
}

/* ---- the parse phase, each in a child with an interpreter of its own ---- */

namespace {

void boot_and_exit(std::initializer_list<const char *> args)
{
    ZN_curinterp = nullptr;
    const int r = life_boot(args);
    exit(r);
}

std::vector<std::string> inc_of(std::initializer_list<const char *> args)
{
    ZN_curinterp = nullptr;
    if (life_boot(args) != 0)
        exit(99);
    std::vector<std::string> out;
    AV *const inc = GvAVn(ZN_incgv);
    for (I32 i = 0; i <= AvFILLp(inc); i++)
        out.push_back(SvPV_nolen(AvARRAY(inc)[i]));
    return out;
}

std::string join(const std::vector<std::string> &v)
{
    std::string s;
    for (const auto &e : v)
        s += e + "|";
    return s;
}

#define EXPECT_INC(args, want) \
    EXPECT_EXIT({ const std::string got = join(inc_of args); \
                  fprintf(stderr, "%s", got.c_str()); exit(got == (want) ? 0 : 1); }, \
                ::testing::ExitedWithCode(0), "")

}  // namespace

TEST(ParseDeath, SwitchAndEnvironmentErrors)
{
    struct Case { const char *env, *val; std::initializer_list<const char *> args; const char *msg; };
    const Case cases[] = {
        {nullptr, nullptr, {"zarn", "-Q"}, "^Unrecognized switch: -Q  \\(-h will show valid options\\)\\.\n$"},
        {nullptr, nullptr, {"zarn", "--foo"}, "^Unrecognized switch: --foo  \\(-h will show valid options\\)\\.\n$"},
        {nullptr, nullptr, {"zarn", "-e"}, "^No code specified for -e\\.\n$"},
        {nullptr, nullptr, {"zarn", "-I"}, "^No directory specified for -I\\.\n$"},
        {nullptr, nullptr, {"zarn", "-CX", "/dev/null"}, "^Unknown Unicode option letter 'X'\\.\n$"},
        {nullptr, nullptr, {"zarn", "-C512", "/dev/null"}, "^Unknown Unicode option value 512\\.\n$"},
        {nullptr, nullptr, {"zarn", "-mFoo:Bar"}, "contains single ':'"},
        {nullptr, nullptr, {"zarn", "-M"}, "^Missing argument to -M\\.\n$"},
        {"ZARN5OPT", "-w -e", {"zarn", "/dev/null"}, "^Illegal switch in ZARN5OPT: -e\\.\n$"},
        {"ZARN5OPT", "-w -T", {"zarn", "/dev/null"}, "^Illegal switch in ZARN5OPT: -T\\.\n$"},
        {"ZARN_SIGNALS", "Safe", {"zarn", "/dev/null"}, "^ZARN_SIGNALS illegal: \"Safe\"\\.\n$"},
        {nullptr, nullptr, {"zarn", "/no/such/file"},
         "^Can't open zarn script \"/no/such/file\": No such file or directory\n$"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.msg);
        EXPECT_EXIT({ if (c.env) setenv(c.env, c.val, 1); boot_and_exit(c.args); },
                    ::testing::ExitedWithCode(c.env && !strcmp(c.env, "ZARN_SIGNALS") ? 255
                                              : strstr(c.msg, "No such file") ? 2 : 255),
                    c.msg);
    }
}

TEST(ParseDeath, Zarn5optAcceptsSomeSwitchesAndTaintAlone)
{
    /* the module line of -M is compiled with the program: the parse
     * succeeds only when the stand-in strict found through ZARN5LIB loads */
    char dir[] = "/tmp/life_optXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string mod = std::string(dir) + "/strict.zm";
    FILE *f = fopen(mod.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("package strict;\n1;\n", f);
    fclose(f);
    EXPECT_EXIT({ setenv("ZARN5OPT", "-w  -Mstrict", 1); setenv("ZARN5LIB", dir, 1);
                  ZN_curinterp = nullptr;
                  if (life_boot({"zarn", "/dev/null"})) exit(50);
                  exit((ZN_dowarn & 1) ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
    unlink(mod.c_str());
    rmdir(dir);
    EXPECT_EXIT({ setenv("ZARN5OPT", "  -T -e", 1); ZN_curinterp = nullptr;
                  life_boot({"zarn", "/dev/null"}); exit(ZN_tainting ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
}

TEST(ParseDeath, HashSeedDebug)
{
    EXPECT_EXIT({ setenv("ZARN_HASH_SEED", " 42", 1); setenv("ZARN_HASH_SEED_DEBUG", "1", 1);
                  boot_and_exit({"zarn", "/dev/null"}); },
                ::testing::ExitedWithCode(0), "^HASH_SEED = 42\n$");
}

TEST(ParseDeath, ExtractFindsTheHashBangLine)
{
    char yes[] = "/tmp/life_xyXXXXXX", no[] = "/tmp/life_xnXXXXXX";
    const int fy = mkstemp(yes), fn = mkstemp(no);
    const char body_yes[] = "some mail header\n#!/bin/sh not us\n#!/usr/local/bin/zarn5.12 -w\n";
    const char body_no[] = "nothing here\n#!/bin/sh\n";
    ASSERT_GT(write(fy, body_yes, sizeof body_yes - 1), 0);
    ASSERT_GT(write(fn, body_no, sizeof body_no - 1), 0);
    close(fy);
    close(fn);
    EXPECT_EXIT({ ZN_curinterp = nullptr; const int r = life_boot({"zarn", "-x", yes});
                  exit(r == 0 && (ZN_dowarn & 1) ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(boot_and_exit({"zarn", "-x", no}), ::testing::ExitedWithCode(255),
                "^No Zarn script found in input\n$");
    unlink(yes);
    unlink(no);
}

TEST(ParseDeath, SearchPathFromARelocatedInstall)
{
    EXPECT_INC(({"/opt/zz/bin/zarn", "/dev/null"}),
               "/opt/zz/lib/zarn5/site_zarn/5.12.2/sun4-solaris|/opt/zz/lib/zarn5/site_zarn/5.12.2|"
               "/opt/zz/lib/zarn5/5.12.2/sun4-solaris|/opt/zz/lib/zarn5/5.12.2|.|");
    /* a relative $^X (build/bin/zarn) or a bare name found along PATH:
     * the library is found beside the executable's real path, so that a
     * later chdir does not lose it */
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string top(exe, (size_t)n);
    top = top.substr(0, top.rfind('/'));
    top = top.substr(0, top.rfind('/'));
    const std::string want = top + "/lib/zarn5/site_zarn/5.12.2/sun4-solaris|" + top +
                             "/lib/zarn5/site_zarn/5.12.2|" + top +
                             "/lib/zarn5/5.12.2/sun4-solaris|" + top + "/lib/zarn5/5.12.2|.|";
    EXPECT_INC(({"build/bin/zarn", "/dev/null"}), want);
    EXPECT_INC(({"zarn", "/dev/null"}), want);
}

TEST(ParseDeath, SearchPathFromEnvironmentAndSwitches)
{
    char dir[] = "/tmp/life_incXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string a = std::string(dir) + "/A", b = std::string(dir) + "/B";
    mkdir(a.c_str(), 0755);
    mkdir((a + "/5.12.2").c_str(), 0755);
    mkdir(b.c_str(), 0755);
    mkdir((b + "/sun4-solaris").c_str(), 0755);
    const std::string cfg = "/z/lib/zarn5/site_zarn/5.12.2/sun4-solaris|/z/lib/zarn5/site_zarn/5.12.2|"
                            "/z/lib/zarn5/5.12.2/sun4-solaris|/z/lib/zarn5/5.12.2|";
    const std::string list = ":" + a + "::" + b + ":";
    EXPECT_EXIT({ setenv("ZARN5LIB", list.c_str(), 1); setenv("ZARNLIB", "/ignored", 1);
                  const std::string got = join(inc_of({"/z/bin/zarn", "/dev/null"}));
                  fprintf(stderr, "%s", got.c_str());
                  exit(got == a + "/5.12.2|" + a + "|" + b + "/sun4-solaris|" + b + "|" + cfg + ".|" ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT({ setenv("ZARNLIB", a.c_str(), 1);
                  const std::string got = join(inc_of({"/z/bin/zarn", "/dev/null"}));
                  fprintf(stderr, "%s", got.c_str());
                  exit(got == a + "|" + cfg + ".|" ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
    /* -I comes first with its existing sub-directories; -T drops the
     * environment and "." */
    EXPECT_EXIT({ setenv("ZARN5LIB", a.c_str(), 1);
                  const std::string got = join(inc_of({"/z/bin/zarn", "-T", "-I", b.c_str(), "/dev/null"}));
                  fprintf(stderr, "%s", got.c_str());
                  exit(got == b + "/sun4-solaris|" + b + "|" + cfg ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
}

TEST(RunDeath, CheckOnlyReportsSyntaxOk)
{
    EXPECT_EXIT({ ZN_curinterp = nullptr;
                  if (life_boot({"zarn", "-c", "/dev/null"})) exit(50);
                  exit(zarn_run(ZN_curinterp)); },
                ::testing::ExitedWithCode(0), "^/dev/null syntax OK\n$");
}

/* ---- the loader ---- */

namespace {

std::string testext_path()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p(buf, n > 0 ? (size_t)n : 0);
    return p.substr(0, p.rfind('/')) + "/auto/LifeTest/LifeTest.so";
}

/* calls a sub with string arguments in list context; returns the results */
std::vector<SV *> call_with(const char *name, std::initializer_list<SV *> args, I32 flags = G_ARRAY)
{
    dSP;
    PUSHMARK(SP);
    for (SV *a : args)
        XPUSHs(a);
    PUTBACK;
    const I32 mark = TOPMARK;
    const I32 n = Zarn_call_pv(name, flags);
    std::vector<SV *> out(ZN_stack_base + mark + 1, ZN_stack_base + mark + 1 + n);
    ZN_stack_sp = ZN_stack_base + mark;
    return out;
}

SV *str(const char *s) { return Zarn_sv_2mortal(Zarn_newSVpv(s, 0)); }

void boot_loader()
{
    if (!Zarn_get_cv("VovoVuzoza::dl_error", 0)) {
        Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, "zarnmain");
        call_with("VovoVuzoza::boot_VovoVuzoza", {str("VovoVuzoza")});
    }
}

}  // namespace

TEST(Loader, LoadsAnExtensionAndCallsItsSubs)
{
    boot_loader();
    const auto lib = call_with("VovoVuzoza::dl_load_file", {str(testext_path().c_str())});
    ASSERT_EQ(lib.size(), 1u);
    ASSERT_TRUE(SvOK(lib[0])) << SvPV_nolen(call_with("VovoVuzoza::dl_error", {})[0]);
    SV *const handle = Zarn_sv_mortalcopy(lib[0]);

    const auto sym = call_with("VovoVuzoza::dl_find_symbol", {handle, str("boot_LifeTest")});
    ASSERT_TRUE(SvOK(sym[0]));
    const auto ref = call_with("VovoVuzoza::dl_install_xsub",
                               {str("LifeTest::bootstrap"), Zarn_sv_mortalcopy(sym[0])});
    ASSERT_TRUE(SvROK(ref[0]));
    EXPECT_STREQ(CvFILE((CV *)SvRV(ref[0])), "VovoVuzoza");

    /* no version variable: no check */
    const auto booted = call_with("LifeTest::bootstrap", {str("LifeTest")});
    ASSERT_EQ(booted.size(), 1u);
    EXPECT_TRUE(SvTRUE(booted[0]));
    const auto answer = call_with("LifeTest::answer", {});
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(SvIV(answer[0]), 42);

    /* a missing symbol: undef, and the loader's text in dl_error */
    const auto missing = call_with("VovoVuzoza::dl_find_symbol", {handle, str("no_such_symbol")});
    EXPECT_FALSE(SvOK(missing[0]));
    const std::string err = SvPV_nolen(call_with("VovoVuzoza::dl_error", {})[0]);
    EXPECT_NE(err.find("no_such_symbol"), std::string::npos) << err;

    const auto bad = call_with("VovoVuzoza::dl_load_file", {str("/no/such/lib.so")});
    EXPECT_FALSE(SvOK(bad[0]));
    EXPECT_NE(std::string(SvPV_nolen(call_with("VovoVuzoza::dl_error", {})[0])).find("/no/such/lib.so"),
              std::string::npos);
    EXPECT_TRUE(call_with("VovoVuzoza::dl_undef_symbols", {}).empty());

    /* its subs are installed: unloading would leave them pointing at
     * unmapped code, so it is refused */
    const auto unloaded = call_with("VovoVuzoza::dl_unload_file", {handle});
    EXPECT_EQ(SvIV(unloaded[0]), 0);
    EXPECT_NE(std::string(SvPV_nolen(call_with("VovoVuzoza::dl_error", {})[0])).find("still installed"),
              std::string::npos);
}

TEST(Loader, VersionMismatchAndUsage)
{
    boot_loader();
    const auto lib = call_with("VovoVuzoza::dl_load_file", {str(testext_path().c_str())});
    ASSERT_TRUE(SvOK(lib[0]));
    const auto sym = call_with("VovoVuzoza::dl_find_symbol", {Zarn_sv_mortalcopy(lib[0]), str("boot_LifeTest")});
    call_with("VovoVuzoza::dl_install_xsub", {str("LifeTest::bootstrap2"), Zarn_sv_mortalcopy(sym[0])});

    Zarn_sv_setpv(Zarn_get_sv("LifeTest::VERSION", GV_ADD), "3.07");
    call_with("LifeTest::bootstrap2", {str("LifeTest")}, G_ARRAY | G_EVAL);
    EXPECT_EQ(life_errsv().rfind("LifeTest object version 3.08 does not match $LifeTest::VERSION 3.07", 0), 0u)
        << life_errsv();

    call_with("LifeTest::bootstrap2", {str("LifeTest"), str("2.5")}, G_ARRAY | G_EVAL);
    EXPECT_EQ(life_errsv().rfind("LifeTest object version 3.08 does not match bootstrap parameter 2.5", 0), 0u)
        << life_errsv();

    Zarn_sv_setpv(Zarn_get_sv("LifeTest::XS_VERSION", GV_ADD), "3.08");
    call_with("LifeTest::bootstrap2", {str("LifeTest")}, G_ARRAY | G_EVAL);
    EXPECT_EQ(life_errsv(), "");

    call_with("VovoVuzoza::dl_load_file", {}, G_ARRAY | G_EVAL);
    EXPECT_EQ(life_errsv().rfind("Usage: VovoVuzoza::dl_load_file(filename, flags=0)", 0), 0u) << life_errsv();
}

TEST(SwitchDeath, UsageGoesToStandardOutput)
{
    EXPECT_EXIT({ dup2(2, 1); boot_and_exit({"zarn", "-h"}); }, ::testing::ExitedWithCode(0),
                "^\nUsage: zarn \\[switches\\] \\[--\\] \\[programfile\\] \\[arguments\\]\n"
                "  -0\\[octal\\]         specify record separator.*\n  -X                disable all warnings\n  \n$");
    EXPECT_EXIT({ dup2(2, 1); boot_and_exit({"zarn", "--version"}); }, ::testing::ExitedWithCode(0),
                "^\nThis is zarn 5, version 12, subversion 2 \\(v5\\.12\\.2\\) built for sun4-solaris\n");
}

TEST(SwitchDeath, RecordSeparatorsAndLineEndings)
{
    struct Case { std::initializer_list<const char *> args; const char *rs; int rslen; const char *ors; };
    const Case cases[] = {
        {{"zarn", "-00", "/dev/null"}, "", 0, nullptr},
        {{"zarn", "-0", "/dev/null"}, "\0", 1, nullptr},
        {{"zarn", "-0777", "/dev/null"}, nullptr, -1, nullptr},
        {{"zarn", "-00", "-l", "/dev/null"}, "", 0, "\n\n"},
        {{"zarn", "-l", "-0", "/dev/null"}, "\0", 1, "\n"},
        {{"zarn", "-0x263A", "/dev/null"}, "\xe2\x98\xba", 3, nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EXIT({ ZN_curinterp = nullptr; if (life_boot(c.args)) exit(50);
                      SV *const rs = Zarn_get_sv("/", 0);
                      bool ok = c.rslen < 0 ? !SvOK(rs)
                                            : SvOK(rs) && SvCUR(rs) == (STRLEN)c.rslen && !memcmp(SvPVX(rs), c.rs, c.rslen);
                      if (c.ors)
                          ok = ok && ZN_ors_sv && !strcmp(SvPV_nolen(ZN_ors_sv), c.ors);
                      exit(ok ? 0 : 1); },
                    ::testing::ExitedWithCode(0), "");
    }
}

TEST(ParseDeath, DashSSetsVariables)
{
    EXPECT_EXIT({ ZN_curinterp = nullptr;
                  if (life_boot({"zarn", "-s", "/dev/null", "-foo", "-bar=baz", "--", "-x"})) exit(50);
                  SV *const foo = Zarn_get_sv("main::foo", 0);
                  SV *const bar = Zarn_get_sv("main::bar", 0);
                  AV *const argv = GvAVn(ZN_argvgv);
                  exit(foo && SvIV(foo) == 1 && bar && !strcmp(SvPV_nolen(bar), "baz") && AvFILLp(argv) == 0
                       && !strcmp(SvPV_nolen(AvARRAY(argv)[0]), "-x") ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT({ ZN_curinterp = nullptr;
                  if (life_boot({"zarn", "-e", "1;", "-e", "2;", "a", "b"})) exit(50);
                  AV *const argv = GvAVn(ZN_argvgv);
                  exit(AvFILLp(argv) == 1 && !strcmp(SvPV_nolen(Zarn_get_sv("0", 0)), "-e") ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
}

/* ---- process services ---- */

TEST(Proc, MiniMktimeNormalises)
{
    struct Case { int y, mon, d, h, mi, s, yday, wday; int wy, wmon, wd, wh, wmi, ws, wyday, wwday; };
    const Case cases[] = {
        {100, 1, 30, 0, 0, 0, -1, -1, 100, 2, 1, 0, 0, 0, 60, 3},     /* 2000-02-30 */
        {110, -1, 15, 0, 0, 0, -1, -1, 109, 11, 15, 0, 0, 0, 348, 2}, /* month -1 of 2010 */
        {70, 0, 1, 0, 0, 61, -1, -1, 70, 0, 1, 0, 1, 1, 0, 4},        /* 00:00:61 */
        {100, 0, 0, 0, 0, 0, 59, -1, 100, 1, 29, 0, 0, 0, 59, 2},     /* day of year 59 */
        {101, 0, 0, 0, 0, 0, 59, -1, 101, 2, 1, 0, 0, 0, 59, 4},
        {70, 0, 1, 0, 0, 0, -1, 3, 70, 0, 1, 0, 0, 0, 0, 3},          /* a valid weekday stays */
    };
    for (const Case &c : cases) {
        struct tm t {};
        t.tm_year = c.y; t.tm_mon = c.mon; t.tm_mday = c.d; t.tm_hour = c.h; t.tm_min = c.mi;
        t.tm_sec = c.s; t.tm_yday = c.yday; t.tm_wday = c.wday;
        Zarn_mini_mktime(&t);
        SCOPED_TRACE(c.y * 10000 + c.mon * 100 + c.d);
        EXPECT_EQ(t.tm_year, c.wy);
        EXPECT_EQ(t.tm_mon, c.wmon);
        EXPECT_EQ(t.tm_mday, c.wd);
        EXPECT_EQ(t.tm_min, c.wmi);
        EXPECT_EQ(t.tm_sec, c.ws);
        EXPECT_EQ(t.tm_yday, c.wyday);
        EXPECT_EQ(t.tm_wday, c.wwday);
    }
}

TEST(Proc, StrftimeGrowsAndGivesUp)
{
    char *const longer = Zarn_my_strftime("%Y-%m-%d %Y-%m-%d %Y-%m-%d %Y-%m-%d %Y-%m-%d %Y-%m-%d %Y",
                                          0, 0, 0, 1, 0, 100, 0, 0, 0);
    ASSERT_NE(longer, nullptr);
    EXPECT_EQ(strlen(longer), 70u);
    Safefree(longer);
    char *const empty = Zarn_my_strftime("", 0, 0, 0, 1, 0, 100, 0, 0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    Safefree(empty);
}

TEST(Proc, UnicodeOptions)
{
    struct Case { const char *opt; I32 want; };
    const Case cases[] = {{"", 0x5F}, {"SD", 0x1F}, {"7", 7}, {"ioAL", 0x78}, {"a", 0x100}};
    for (const Case &c : cases) {
        const char *p = c.opt;
        EXPECT_EQ(Zarn_parse_unicode_opts(&p), c.want) << c.opt;
        EXPECT_EQ(*p, '\0');
    }
    const char *bad = "SX";
    EXPECT_EQ(trap_croak([&] { Zarn_parse_unicode_opts(&bad); }).rfind("Unknown Unicode option letter 'X'", 0), 0u);
    const char *big = "512";
    EXPECT_EQ(trap_croak([&] { Zarn_parse_unicode_opts(&big); }).rfind("Unknown Unicode option value 512", 0), 0u);
}

TEST(Proc, ScriptSearchHintsAboutDot)
{
    char dir[] = "/tmp/life_pathXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string here = std::string(dir) + "/only_here";
    FILE *f = fopen(here.c_str(), "w");
    fputs("1;\n", f);
    fclose(f);
    chmod(here.c_str(), 0755);
    const char *const oldpath = getenv("PATH");
    const std::string keep = oldpath ? oldpath : "";
    setenv("PATH", dir, 1);
    char *const found = Zarn_find_script("only_here", TRUE, NULL, 1);
    EXPECT_EQ(std::string(found), here);
    Safefree(found);
    /* present only in the current directory: the hint says why */
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    setenv("PATH", "/nonexistent", 1);
    const std::string err = trap_croak([] { Zarn_find_script("only_here", TRUE, NULL, 1); });
    EXPECT_EQ(err.rfind("Can't find only_here on PATH, '.' not in PATH", 0), 0u) << err;
    const std::string err2 = trap_croak([] { Zarn_find_script("nowhere_at_all", TRUE, NULL, 1); });
    EXPECT_EQ(err2.rfind("Can't find nowhere_at_all on PATH.", 0), 0u) << err2;
    EXPECT_EQ(Zarn_find_script("nowhere_at_all", TRUE, NULL, 0), nullptr);
    ASSERT_EQ(chdir(cwd), 0);
    setenv("PATH", keep.c_str(), 1);
    unlink(here.c_str());
    rmdir(dir);
}

TEST(Proc, PipedChildren)
{
    ZarnIO *const r = Zarn_my_popen("echo piped", "r");
    ASSERT_NE(r, nullptr);
    char buf[64] = {0};
    EXPECT_EQ(Zarn_ZarnIO_read(r, buf, sizeof buf - 1), 6);
    EXPECT_STREQ(buf, "piped\n");
    EXPECT_EQ(Zarn_my_pclose(r), 0);

    ZarnIO *const f = Zarn_my_popen("exit 3;", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Zarn_my_pclose(f), 3 << 8);

    /* a program that cannot run: the child's errno comes back, no zombie */
    SV *args[] = {Zarn_sv_2mortal(Zarn_newSVpv("/no/such/program", 0))};
    errno = 0;
    EXPECT_EQ(Zarn_my_popen_list("r", 1, args), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(Construct, ImmortalsAreReadOnly)
{
    for (SV *sv : {&ZN_sv_undef, &ZN_sv_yes, &ZN_sv_no, &ZN_sv_placeholder}) {
        EXPECT_TRUE(SvREADONLY(sv));
        EXPECT_GT(SvREFCNT(sv), 0x70000000u);   /* counted, but never near zero */
    }
    EXPECT_EQ(SvFLAGS(&ZN_sv_no) & 0x08003300u, 0x08003300u);
    EXPECT_EQ(SvCUR(&ZN_sv_no), 0u);
    EXPECT_EQ(SvIV(&ZN_sv_yes), 1);
    EXPECT_STREQ(SvPV_nolen(&ZN_sv_yes), "1");
}

TEST(Construct, DoingTaintLooksAtTheFirstSwitchOnly)
{
    const bool setid = getuid() && (geteuid() != getuid() || getegid() != getgid());
    char a0[] = "zarn", tw[] = "-Tw", wt[] = "-wT", t[] = "-t";
    char *v1[] = {a0, tw, nullptr}, *v2[] = {a0, wt, nullptr}, *v3[] = {a0, t, nullptr};
    EXPECT_TRUE(Zarn_doing_taint(2, v1, nullptr));
    EXPECT_TRUE(Zarn_doing_taint(2, v3, nullptr));
    EXPECT_EQ(Zarn_doing_taint(2, v2, nullptr), setid);
    EXPECT_EQ(Zarn_doing_taint(1, v1, nullptr), setid);
}

TEST(NewXS, PrototypesFilesAndConstants)
{
    static const char file[] = "proto.c";
    CV *const p = Zarn_newXS_flags("main::withproto", xs_two, file, "$$", 0);
    EXPECT_EQ(CvFILE(p), file);   /* kept as the pointer it is */
    EXPECT_TRUE(SvPOK(p));
    EXPECT_STREQ(SvPVX(p), "$$");

    char owned[] = "owned.c";
    CV *const o = Zarn_newXS_flags("main::ownfile", xs_two, owned, "\\@", XS_OWN_FILE);
    owned[0] = 'X';
    EXPECT_STREQ(CvFILE(o), "owned.c");
    EXPECT_EQ(SvCUR(o), 2u);
    CV *const n = Zarn_newXS_flags("main::noproto", xs_two, owned, nullptr, XS_OWN_FILE);
    EXPECT_FALSE(SvPOK(n));

    /* a second registration replaces the first */
    CV *const again = Zarn_newXS("main::withproto", xs_die, "again.c");
    EXPECT_EQ(Zarn_get_cv("main::withproto", 0), again);
    EXPECT_TRUE(CvISXSUB(again));

    CV *const anon = Zarn_newXS(nullptr, xs_two, "anon.c");
    EXPECT_TRUE(CvANON(anon));

    CV *const k = Zarn_newCONSTSUB(Zarn_gv_stashpvn("Konst", 5, GV_ADD), "FIVE", Zarn_newSViv(5));
    EXPECT_TRUE(CvCONST(k));
    EXPECT_EQ(Zarn_get_cv("Konst::FIVE", 0), k);
    SV *first;
    EXPECT_EQ(call("Konst::FIVE", G_SCALAR, &first), 1);
    EXPECT_EQ(SvIV(first), 5);
}

TEST(Proc, DebuggerSubName)
{
    CV *const named = Zarn_get_cv("main::two", 0);
    CV *const anon = Zarn_newXS(nullptr, xs_two, "anon.c");
    SV *slot = (SV *)CvGV(named);
    ENTER;
    Zarn_get_db_sub(&slot, named);
    EXPECT_STREQ(SvPV_nolen(Zarn_get_sv("DB::sub", 0)), "main::two");
    Zarn_get_db_sub(&slot, anon);
    EXPECT_TRUE(SvROK(Zarn_get_sv("DB::sub", 0)));
    ZN_zarndb = 0x40;
    Zarn_get_db_sub(&slot, named);
    ZN_zarndb = 0;
    EXPECT_EQ((UV)SvIV(Zarn_get_sv("DB::sub", 0)), (UV)named);
    LEAVE;
    EXPECT_STREQ(Zarn_get_op_names()[OP_ENTERSUB], "entersub");
    char b[] = "abcd";
    Zarn_my_swabn(b, 4);
    EXPECT_STREQ(b, "dcba");
    char rep[16] = {0};
    Zarn_repeatcpy(rep, "ab", 2, 5);
    EXPECT_STREQ(rep, "ababababab");
}

TEST(ParseDeath, FdScriptNamesAndMoreSwitches)
{
    EXPECT_EXIT(boot_and_exit({"zarn", "/dev/fd/3x"}), ::testing::ExitedWithCode(255),
                "^Wrong syntax \\(suid\\) fd script name \"x\"\n$");
    EXPECT_EXIT(boot_and_exit({"zarn", "/dev/fd/3/"}), ::testing::ExitedWithCode(255),
                "^Missing \\(suid\\) fd script name\n$");
    EXPECT_EXIT(boot_and_exit({"zarn", "-D", "/dev/null"}), ::testing::ExitedWithCode(0),
                "^Recompile zarn with -DDEBUGGING to use -D switch \\(did you mean -d \\?\\)\n$");
    EXPECT_EXIT(boot_and_exit({"zarn", "-X", "-D", "/dev/null"}), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT({ setenv("ZARN_SIGNALS", "unsafe", 1); ZN_curinterp = nullptr;
                  if (life_boot({"zarn", "/dev/null"})) exit(50);
                  exit(ZN_signals & ZARN_SIGNALS_UNSAFE_FLAG ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
    /* the debugger itself is stood in for: only the switches matter here */
    EXPECT_EXIT({ ZN_curinterp = nullptr; setenv("ZARN5DB", "BEGIN { }", 1);
                  if (life_boot({"zarn", "-d", "-d", "/dev/null"})) exit(50);
                  exit(ZN_zarndb == 0x73f && ZN_DBsingle ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT({ ZN_curinterp = nullptr;
                  if (life_boot({"zarn", "-C7", "/dev/null"})) exit(50);
                  exit(ZN_unicode == 7 && ZarnIO_isutf8(Zarn_ZarnIO_stdout()) == 1 ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
}
