// Locale set-up and collation keys; the taint gates.
#include "magic_support.h"
#include <gtest/gtest.h>
#include <locale.h>
#include <string>
#include <sys/wait.h>

namespace {

// status is the exit code, or -1 if the child did not exit normally; err holds all that was read
// from its standard error.
struct ChildResult {
    int status;
    std::string err;
};

// Runs fn in a child with exactly the given environment; returns the
// child's exit status and what it wrote on standard error.
ChildResult in_child(const std::vector<std::string> &env, const std::function<int()> &fn)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Both streams are emptied before the fork, so the child does not inherit pending text that it
    // could write a second time.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        clearenv();
        // putenv keeps the pointer it is given, so each string is copied to outlive the loop; the
        // copies last until the child ends.
        for (const auto &e : env)
            putenv(strdup(e.c_str()));
        // _exit leaves without running the exit handlers inherited from the parent or returning
        // into the test runner. Only the low 8 bits of the result reach the parent, so fn should
        // return 0 to 255.
        _exit(fn());
    }
    // The parent's own write end has to be closed, or the read loop below would never see end of
    // file.
    close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    // The pipe is drained before waitpid. The other way round, a child that wrote more than the
    // pipe holds would block while the parent waited for it.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return { WIFEXITED(st) ? WEXITSTATUS(st) : -1, out };
}

// Shifts the result into the range of an exit status: -1 becomes 9, 0 becomes 10 and 1 becomes 11.
// The failing set-ups below expect 10, that is a result of 0.
int init_result(int printwarn)
{
    return Zarn_init_i18nl10n(printwarn) + 10;   // keep -1 apart from failures
}

// Fixed text before and after the list of settings. The tests compare the whole output, so each
// tab, quote and comma counts.
const char *const block_head =
    "zarn: warning: Setting locale failed.\n"
    "zarn: warning: Please check that your locale settings:\n";
const char *const block_tail =
    "    are supported and installed on your system.\n"
    "zarn: warning: Falling back to the standard locale (\"C\").\n";

struct Locale : ::testing::Test {
    void SetUp() override { mgt_init(); }
};

TEST_F(Locale, FailedSetupWarnsAndFallsBack)
{
    ChildResult r = in_child({ "LC_ALL=bogus_XX.NOPE", "LC_CTYPE=alsobogus", "LANG=xx_YY" },
                             [] { return init_result(1); });
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.err, std::string(block_head) +
                         "\tLC_ALL = \"bogus_XX.NOPE\",\n"
                         "\tLC_CTYPE = \"alsobogus\",\n"
                         "\tLANG = \"xx_YY\"\n" + block_tail);

    // LC_ALL is listed even when it is unset, and LANG comes last although it is first in this
    // environment.
    r = in_child({ "LANG=xx_YY", "LC_TIME=nowhere", "LC_NUMERIC=neither" },
                 [] { return init_result(1); });
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.err, std::string(block_head) +
                         "\tLC_ALL = (unset),\n"
                         "\tLC_TIME = \"nowhere\",\n"
                         "\tLC_NUMERIC = \"neither\",\n"
                         "\tLANG = \"xx_YY\"\n" + block_tail);
}

TEST_F(Locale, BadlangSilencesTheWarning)
{
    // A ZARN_BADLANG of 0 silences the warning at level 1 but not at level 2, while level 0 stays
    // silent without the variable.
    struct { const char *badlang; int printwarn; bool warns; } cases[] = {
        { nullptr, 1, true }, { "ZARN_BADLANG=0", 1, false }, { "ZARN_BADLANG=1", 1, true },
        { "ZARN_BADLANG=0", 2, true }, { nullptr, 0, false },
    };
    for (const auto &c : cases) {
        std::vector<std::string> env = { "LC_ALL=bogus" };
        if (c.badlang)
            env.push_back(c.badlang);
        const int pw = c.printwarn;
        ChildResult r = in_child(env, [pw] { return init_result(pw); });
        // The result is the same in each row: the settings decide only whether the message is
        // printed, not whether the fallback happens.
        EXPECT_EQ(r.status, 10);
        EXPECT_EQ(!r.err.empty(), c.warns) << (c.badlang ? c.badlang : "unset") << " " << pw << r.err;
    }
}

TEST_F(Locale, GoodSetupDetectsUtf8AndKeepsTheDotRadix)
{
    // Each fact is one bit of the exit status, and all five give 1 + 2 + 4 + 8 + 16 = 31. A status
    // of 29, for example, would say that only the UTF-8 detection failed.
    ChildResult r = in_child({ "LC_ALL=C.UTF-8" }, [] {
        const int ok = Zarn_init_i18nl10n(1);
        // Must come before the snprintf and the setlocale query, which both look at the numeric
        // locale it selects.
        Zarn_set_numeric_standard();
        char buf[32];
        snprintf(buf, sizeof buf, "%g", 1.5);
        const char *num = setlocale(LC_NUMERIC, NULL);
        return (ok == 1 ? 1 : 0) | (ZN_utf8locale ? 2 : 0) | (strcmp(buf, "1.5") == 0 ? 4 : 0)
             | (num && strcmp(num, "C") == 0 ? 8 : 0) | (ZN_numeric_radix_sv == NULL ? 16 : 0);
    });
    EXPECT_EQ(r.status, 31) << r.err;
    EXPECT_EQ(r.err, "");

    r = in_child({ "LC_ALL=C", "ZARN_UNICODE=0" }, [] { return Zarn_init_i18nl10n(1) == 1 && !ZN_utf8locale ? 0 : 1; });
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Locale, CollationGenerationsAndKeys)
{
    // Dropping the collation first makes the next "C" a real change, whatever locale an earlier
    // step left behind. The counter is read only after this.
    Zarn_new_collate(NULL);
    const U32 ix = ZN_collation_ix;
    Zarn_new_collate("C");
    EXPECT_EQ(ZN_collation_ix, ix + 1);
    EXPECT_TRUE(ZN_collation_standard);
    EXPECT_GE(ZN_collxfrm_mult, 1u);
    Zarn_new_collate("C");   // the same name keeps cached keys valid
    EXPECT_EQ(ZN_collation_ix, ix + 1);
    // Names are compared, not what they mean: POSIX and C are the same locale, yet the counter
    // moves from ix + 1 to ix + 2 and older keys become stale.
    Zarn_new_collate("POSIX");
    EXPECT_EQ(ZN_collation_ix, ix + 2);

    STRLEN xlen = 99;
    // A key is a 4-byte generation stamp, the transformed text and a NUL. The length reported
    // covers the text alone: "a" and "bc" around the embedded NUL give 1 + 2 = 3.
    char *k1 = Zarn_mem_collxfrm("a\0bc", 4, &xlen);
    ASSERT_NE(k1, nullptr);
    EXPECT_EQ(xlen, 3u);
    U32 stamp;
    memcpy(&stamp, k1, 4);
    EXPECT_EQ(stamp, ZN_collation_ix);
    STRLEN xlen2;
    char *k2 = Zarn_mem_collxfrm("abc", 3, &xlen2);
    ASSERT_EQ(xlen2, xlen);
    // Starts after the stamp and takes in the ending NUL, so 3 + 1 = 4 bytes are compared.
    EXPECT_EQ(memcmp(k1 + 4, k2 + 4, xlen + 1), 0);   // pieces concatenated, NUL ended
    Safefree(k1);
    Safefree(k2);

    // a long string grows the buffer as it goes
    std::string big(5000, 'z');
    char *k3 = Zarn_mem_collxfrm(big.data(), (STRLEN)big.size(), &xlen);
    ASSERT_NE(k3, nullptr);
    EXPECT_EQ(xlen, 5000u);
    Safefree(k3);
}

TEST_F(Locale, LocaleNamesAreCleaned)
{
    // For a name of the form "category=value" with a newline at the end, what stands between the
    // equals sign and the newline is kept.
    Zarn_new_numeric("LC_NUMERIC=C.UTF-8\n");
    EXPECT_STREQ(ZN_numeric_name, "C.UTF-8");
    Zarn_new_numeric(NULL);
    EXPECT_EQ(ZN_numeric_name, nullptr);
    // Without a name, the numeric locale counts as both standard and local.
    EXPECT_TRUE(ZN_numeric_standard && ZN_numeric_local);
    std::string msg;
    // An equals sign calls for a newline as the very last character. Here there is none, and in
    // the next case text follows it, so both names are refused.
    EXPECT_TRUE(mgt_croaks([] { Zarn_new_collate("LC_COLLATE=broken"); }, &msg));
    EXPECT_EQ(msg, "Can't fix broken locale name \"LC_COLLATE=broken\"");
    EXPECT_TRUE(mgt_croaks([] { Zarn_new_collate("LC_COLLATE=a.b\nmore"); }, &msg));
    EXPECT_EQ(msg, "Can't fix broken locale name \"LC_COLLATE=a.b\nmore\"");
}

TEST_F(Locale, CtypeFoldTable)
{
    setlocale(LC_CTYPE, "C");
    Zarn_new_ctype("C");
    // The table swaps case: upper maps to lower and lower to upper. A byte with no partner maps to
    // itself, which in the C locale includes 0xC9, a letter only in wider character sets.
    EXPECT_EQ(ZN_fold_locale['A'], 'a');
    EXPECT_EQ(ZN_fold_locale['z'], 'Z');
    EXPECT_EQ(ZN_fold_locale['5'], '5');
    EXPECT_EQ(ZN_fold_locale[0xC9], 0xC9);
}

// ---- taint ----

struct Taint : ::testing::Test {
    HV *env = nullptr;
    void SetUp() override
    {
        mgt_init();
        ZN_tainting = TRUE;
        ZN_tainted = FALSE;
        ZN_taint_warn = FALSE;
        ZN_unsafe = FALSE;
        // Real and effective ids are equal, so neither the setuid nor the setgid wording applies
        // until a test changes one of them.
        ZN_uid = ZN_euid = 100;
        ZN_gid = ZN_egid = 100;
        // Each test gets a glob of its own, because some of them replace its hash or alias it.
        static int n;
        std::string name = "TaintEnv" + std::to_string(n++) + "::ENV";
        ZN_envgv = Zarn_gv_fetchpvn_flags(name.c_str(), name.size(), GV_ADD, SVt_PVHV);
        env = GvHVn(ZN_envgv);
        // The check recognises the real %ENV by this magic. Without it, Zarn_taint_env reports an
        // alias, as AliasedEnvironment shows.
        Zarn_sv_magic((SV *)env, NULL, ZARN_MAGIC_env, NULL, 0);
    }
    void TearDown() override
    {
        ZN_tainting = FALSE;
        ZN_tainted = FALSE;
        ZN_taint_warn = FALSE;
        ZN_uid = ZN_euid = ZN_gid = ZN_egid = 0;
        ZN_envgv = NULL;
    }
    // Clears the global flag first, so a leftover from an earlier step cannot taint the new value.
    // The scalar is returned so that a test can go on changing it in place.
    SV *put(const char *key, const char *value, bool tainted)
    {
        ZN_tainted = FALSE;
        SV *sv = mgt_str(value);
        if (tainted)
            Zarn_sv_taint(sv);
        Zarn_hv_store(env, key, (I32)strlen(key), sv, 0);
        return sv;
    }
    // Returns the croak message, or an empty string when the environment passes.
    std::string env_error()
    {
        std::string msg;
        const bool croaked = mgt_croaks([] { Zarn_taint_env(); }, &msg);
        ZN_tainted = FALSE;   // as at the start of the next statement
        return croaked ? msg : "";
    }
};

TEST_F(Taint, ProperReportsOnlyTaintedData)
{
    // With ZN_tainted off the call does nothing; the flag, not the arguments, decides.
    EXPECT_FALSE(mgt_croaks([] { Zarn_taint_proper(NULL, "chdir"); }));
    ZN_tainted = TRUE;
    std::string msg;
    EXPECT_TRUE(mgt_croaks([] { Zarn_taint_proper(NULL, "chdir"); }, &msg));
    EXPECT_EQ(msg, "Insecure dependency in chdir while running with -T switch");

    ZN_euid = 0;   // set-id wins over the switch
    EXPECT_TRUE(mgt_croaks([] { Zarn_taint_proper(NULL, "chdir"); }, &msg));
    EXPECT_EQ(msg, "Insecure dependency in chdir while running setuid");
    // The user ids are made equal again before the group ids are made to differ, so only the
    // setgid wording can apply.
    ZN_euid = ZN_uid;
    ZN_egid = 0;
    EXPECT_TRUE(mgt_croaks([] { Zarn_taint_proper(NULL, "exec"); }, &msg));
    EXPECT_EQ(msg, "Insecure dependency in exec while running setgid");
    ZN_egid = ZN_gid;

    // In this mode the same violation is written as a warning that names -t, and the call returns
    // normally.
    ZN_taint_warn = TRUE;
    std::string err;
    EXPECT_FALSE(mgt_croaks([&] { err = mgt_stderr([] { Zarn_taint_proper(NULL, "chdir"); }); }));
    EXPECT_NE(err.find("Insecure dependency in chdir while running with -t switch"), std::string::npos) << err;
}

TEST_F(Taint, EnvironmentChecks)
{
    // Variables that are absent are not a violation.
    EXPECT_EQ(env_error(), "");
    put("PATH", "/bin:/usr/bin", false);
    put("IFS", " ", false);
    EXPECT_EQ(env_error(), "");

    put("PATH", "/bin", true);
    EXPECT_EQ(env_error(), "Insecure $ENV{PATH} while running with -T switch");
    put("PATH", "/bin", false);

    for (const char *var : { "IFS", "CDPATH", "ENV", "BASH_ENV" }) {
        put(var, "x", true);
        EXPECT_EQ(env_error(), std::string("Insecure $ENV{") + var + "} while running with -T switch");
        // The entry is removed before the next name is tried, since a tainted one left behind
        // would be reported again.
        Zarn_hv_delete(env, var, (I32)strlen(var), G_DISCARD);
        EXPECT_EQ(env_error(), "") << var;
    }

    // TERM is judged by its content even when it is tainted: word characters, dash, dot and plus
    // pass, also at the front, while a space, semicolon or slash fails.
    struct { const char *term; bool ok; } terms[] = {
        { "xterm-256color", true }, { "vt100", true }, { "screen.xterm+x", true },
        { "_x", true }, { "xterm rm", false }, { "a;b", false }, { "x/y", false }, { "-x", true },
    };
    for (const auto &t : terms) {
        put("TERM", t.term, true);
        EXPECT_EQ(env_error() == "", t.ok) << t.term;
    }
    SV *nul = put("TERM", "", true);
    // The check goes by the length, 4 bytes. Stopping at the NUL would leave "ab", which would
    // pass.
    Zarn_sv_setpvn(nul, "ab\0c", 4);
    EXPECT_EQ(env_error(), "Insecure $ENV{TERM} while running with -T switch");
    Zarn_hv_delete(env, "TERM", 4, G_DISCARD);
}

TEST_F(Taint, PathWithATaintedDirectory)
{
    // The value itself is clean of taint; only the flag on its element magic is set, and that
    // gives a message of its own.
    SV *path = put("PATH", "relative:/bin", false);
    MAGIC *mg = Zarn_sv_magicext(path, NULL, ZARN_MAGIC_envelem, &ZN_vtbl_envelem, "PATH", 4);
    MgTAINTEDDIR_on(mg);
    EXPECT_EQ(env_error(), "Insecure directory in $ENV{PATH} while running with -T switch");
}

TEST_F(Taint, AliasedEnvironment)
{
    // the hash was replaced: no env magic on it any more
    GvHV(ZN_envgv) = Zarn_newHV();
    EXPECT_EQ(env_error(), "%ENV is aliased to another variable while running with -T switch");

    // the glob was aliased to another one
    GV *other = Zarn_gv_fetchpvn_flags("OTHER_ENV", 9, GV_ADD, SVt_PVHV);
    // After the assignment the glob stands for OTHER_ENV, so the message can name the other
    // variable. In the case above only the hash was swapped and there is no name to give.
    Zarn_sv_glob_assign_glob((SV *)ZN_envgv, (SV *)other, SVt_PVGV);
    EXPECT_EQ(env_error(), "%ENV is aliased to %OTHER_ENV while running with -T switch");
}

TEST_F(Taint, WarningModeReportsEveryViolation)
{
    // A croak would end the check at the first violation. As warnings, the check goes on, so all
    // three appear in one run.
    ZN_taint_warn = TRUE;
    put("PATH", "/bin", true);
    put("IFS", " ", true);
    put("CDPATH", ".", true);
    std::string err;
    EXPECT_FALSE(mgt_croaks([&] { err = mgt_stderr([] { Zarn_taint_env(); }); }));
    EXPECT_NE(err.find("Insecure $ENV{PATH} while running with -t switch"), std::string::npos) << err;
    EXPECT_NE(err.find("Insecure $ENV{IFS} while running with -t switch"), std::string::npos) << err;
    EXPECT_NE(err.find("Insecure $ENV{CDPATH} while running with -t switch"), std::string::npos) << err;
}

} // namespace
