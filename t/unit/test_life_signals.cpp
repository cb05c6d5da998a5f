/* %SIG and %ENV magic and deferred signals: arrivals are only counted by
 * the system handler and delivered between ops. */
#include <gtest/gtest.h>
#include "life_support.h"
#include "op_int.h"
#include <vector>

namespace {

// Shared by the tests below and never reset by the handlers, so a test that counts calls has to
// clear it before it raises anything.
std::vector<std::string> g_calls;

void xs_handler(CV *cv)
{
    dXSARGS;
    // A call without arguments is recorded as "?", so a delivery that forgot to pass the signal
    // name would fail the name comparison.
    g_calls.push_back(items > 0 ? SvPV_nolen(ST(0)) : "?");
    XSRETURN_EMPTY;
}

void xs_dying_handler(CV *cv)
{
    Zarn_croak("handler died");
}

// Boots one interpreter before the first test runs. The tests share it, so %SIG entries and
// pending counts left by one test are still there in the next.
class SigEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(life_boot({"zarn", "/dev/null"}), 0);
        Zarn_newXS("main::handler", xs_handler, "test_life_signals");
        Zarn_newXS("main::dying", xs_dying_handler, "test_life_signals");
    }
};
::testing::Environment *const sig_env = ::testing::AddGlobalTestEnvironment(new SigEnv);

/* a store into $SIG{name} through its element magic */
SV *sig_store(const char *name, SV *val)
{
    HV *const sig = Zarn_get_hv("SIG", GV_ADD);
    SV **const svp = Zarn_hv_fetch(sig, name, (I32)strlen(name), 1);
    Zarn_sv_setsv_flags(*svp, val, SV_GMAGIC);
    // The copy above changes only the scalar. This step runs the set hook that installs the system
    // disposition, so it must come after the copy.
    SvSETMAGIC(*svp);
    return *svp;
}

SV *str(const char *s) { return Zarn_sv_2mortal(Zarn_newSVpv(s, 0)); }

/* runs fn under an eval record; returns $@ */
template <class F> std::string trapping(F fn)
{
    dJMPENV;
    int ret;
    // $@ is emptied first, so an empty return value means that fn did not die.
    Zarn_sv_setpvn(GvSVn(ZN_errgv), "", 0);
    // Saved before the jump point and not changed afterwards, so the value is still good when a
    // die jumps back.
    const U8 old_in_eval = ZN_in_eval;
    ZN_in_eval = EVAL_INEVAL;
    JMPENV_PUSH(ret);
    // ret is 0 on the first pass. A die comes back to the push with a non-zero code, which skips
    // fn and falls through to the clean-up.
    if (ret == 0)
        fn();
    JMPENV_POP;
    ZN_in_eval = old_in_eval;
    return life_errsv();
}

}  // namespace

TEST(SigTable, NamesAndNumbersComeFromThisPlatform)
{
    EXPECT_EQ(Zarn_whichsig("INT"), SIGINT);
    EXPECT_EQ(Zarn_whichsig("USR1"), SIGUSR1);
    EXPECT_EQ(Zarn_whichsig("CHLD"), SIGCHLD);
    // CLD and IOT are second names for CHLD and ABRT, so several names may lead to one number.
    EXPECT_EQ(Zarn_whichsig("CLD"), SIGCHLD);
    EXPECT_EQ(Zarn_whichsig("IOT"), SIGABRT);
    EXPECT_EQ(Zarn_whichsig("FOO"), -1);
    EXPECT_STREQ(ZN_sig_name[0], "ZERO");
    // Index and number agree from 1 to NSIG - 1, which lets other tables, such as ZN_psig_pend, be
    // indexed by the signal number itself.
    for (int i = 1; i < NSIG; i++)
        EXPECT_EQ(ZN_sig_num[i], i);
}

TEST(SigMagic, StoresAndDispositions)
{
    SV *const e = sig_store("USR1", str("handler"));
    // An unqualified name is rewritten in the scalar with main:: in front; one that already has a
    // package, like Other::h, is left as it is.
    EXPECT_STREQ(SvPV_nolen(e), "main::handler");
    EXPECT_EQ(Zarn_rsignal_state(SIGUSR1), ZN_csighandlerp);
    EXPECT_STREQ(SvPV_nolen(sig_store("USR2", str("Other::h"))), "Other::h");

    // USR2 still has Other::h installed here, so the empty string has to reset a real handler.
    for (const char *dflt : {"", "DEFAULT"}) {
        sig_store("USR2", str(dflt));
        EXPECT_EQ(Zarn_rsignal_state(SIGUSR2), (Sighandler_t)SIG_DFL) << dflt;
    }
    sig_store("USR2", str("IGNORE"));
    EXPECT_EQ(Zarn_rsignal_state(SIGUSR2), (Sighandler_t)SIG_IGN);
    // Follows IGNORE on purpose: SIG_DFL afterwards shows that undef resets the disposition and
    // does not just leave it alone.
    sig_store("USR2", &ZN_sv_undef);
    EXPECT_EQ(Zarn_rsignal_state(SIGUSR2), (Sighandler_t)SIG_DFL);

    // rfind(text, 0) can match only at position 0, so this is a prefix test and the rest of the
    // message is free to vary. An unknown name of the __FOO__ form dies, while an unknown signal
    // name only warns.
    EXPECT_EQ(trapping([] { sig_store("__FOO__", str("handler")); }).rfind("No such hook: __FOO__", 0), 0u);
    ZN_dowarn = 1;
    const std::string warned = life_capture_stderr([] { sig_store("FOO", str("handler")); });
    ZN_dowarn = 0;
    EXPECT_EQ(warned.rfind("No such signal: SIGFOO", 0), 0u) << warned;

    sig_store("__WARN__", str("handler"));
    ASSERT_NE(ZN_warnhook, nullptr);
    EXPECT_STREQ(SvPV_nolen(ZN_warnhook), "main::handler");
    sig_store("__WARN__", &ZN_sv_undef);
    EXPECT_EQ(ZN_warnhook, nullptr);
}

TEST(SigDelivery, DeferredUntilDispatchAndCoalesced)
{
    sig_store("USR1", str("handler"));
    g_calls.clear();
    for (int i = 0; i < 3; i++)
        raise(SIGUSR1);
    EXPECT_TRUE(g_calls.empty());
    // raise() returns after the system handler has run, so three arrivals give 3 here and 3 in the
    // total. The dispatcher then makes one call for all of them and sets the total back to 0.
    EXPECT_EQ(ZN_psig_pend[SIGUSR1], 3);
    EXPECT_EQ(ZN_sig_pending, 3);
    Zarn_despatch_signals();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], "USR1");
    EXPECT_EQ(ZN_sig_pending, 0);
}

namespace {
// 1 after the first op; then 2 if the second op found the handler's record, or -1 if it ran before
// delivery.
int g_step;
OP g_ops[3];
OP *pp_raise(void) { g_step = 1; raise(SIGUSR1); return ZN_op->op_next; }
OP *pp_after(void) { g_step = g_calls.empty() ? -1 : 2; return ZN_op->op_next; }
}

TEST(SigDelivery, RunLoopDeliversBetweenOps)
{
    sig_store("USR1", str("handler"));
    g_calls.clear();
    g_ops[0].op_ppaddr = pp_raise;
    g_ops[0].op_next = &g_ops[1];
    g_ops[1].op_ppaddr = pp_after;
    // A null next op is what ends the run loop.
    g_ops[1].op_next = nullptr;
    ZN_op = &g_ops[0];
    Zarn_runops_standard();
    EXPECT_EQ(g_step, 2);   /* the handler ran before the second op */
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST(SigDelivery, PendingOverflowIsReportedByTheDispatcher)
{
    sig_store("USR2", str("handler"));
    g_calls.clear();
    // The message below gives the limit as 120, so 125 signals are raised and the total stays at
    // 120.
    for (int i = 0; i < ZN_SIG_PENDING_MAX + 5; i++)
        raise(SIGUSR2);
    /* the system handler only counted */
    EXPECT_EQ(ZN_sig_pending, ZN_SIG_PENDING_MAX);
    EXPECT_TRUE(g_calls.empty());
    // The error is raised from the dispatcher in normal code, where a die can be trapped.
    const std::string err = trapping([] { Zarn_despatch_signals(); });
    EXPECT_EQ(err.rfind("Maximal count of pending signals (120) exceeded", 0), 0u) << err;
    EXPECT_EQ(ZN_sig_pending, 0);
    raise(SIGUSR2);
    Zarn_despatch_signals();
    // One call in all: none of the overflowing arrivals reached the handler, and counting works
    // again after the error.
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST(SigDelivery, DyingHandlerPropagates)
{
    sig_store("USR1", str("dying"));
    raise(SIGUSR1);
    const std::string err = trapping([] { Zarn_despatch_signals(); });
    EXPECT_EQ(err.rfind("handler died", 0), 0u) << err;
    sigset_t set;
    // With a null new set this only reads the mask. The die leaves the handler by a jump, so USR1
    // must have been unblocked on that path too, or later arrivals would be held back.
    sigprocmask(SIG_BLOCK, NULL, &set);
    EXPECT_FALSE(sigismember(&set, SIGUSR1));
}

TEST(SigDeliveryDeath, NoHandlerSetExitsWithTheSignalNumber)
{
    // The statement runs in a child process, so clearing the handler slot does not touch the
    // interpreter used by the other tests.
    EXPECT_EXIT({ ZN_psig_ptr[SIGUSR1] = NULL; Zarn_sighandler(SIGUSR1, NULL, NULL); },
                ::testing::ExitedWithCode(SIGUSR1),
                "^Signal SIGUSR1 received, but no signal handler set\\.\n$");
}

TEST(EnvMagic, StoresReachTheProcessEnvironment)
{
    HV *const env = GvHVn(ZN_envgv);
    SV **svp = Zarn_hv_fetch(env, "LIFE_X", 6, 1);
    Zarn_sv_setpv(*svp, "hello");
    SvSETMAGIC(*svp);
    ASSERT_NE(getenv("LIFE_X"), nullptr);
    EXPECT_STREQ(getenv("LIFE_X"), "hello");
    // Storing undef keeps the variable in the environment with an empty value; only the delete
    // further down removes it.
    Zarn_sv_setsv_flags(*svp, &ZN_sv_undef, 0);
    SvSETMAGIC(*svp);
    ASSERT_NE(getenv("LIFE_X"), nullptr);
    EXPECT_STREQ(getenv("LIFE_X"), "");
    (void)Zarn_hv_delete(env, "LIFE_X", 6, G_DISCARD);
    EXPECT_EQ(getenv("LIFE_X"), nullptr);
}

TEST(EnvDeath, ClearingHandlesLongNames)
{
    EXPECT_EXIT({ const std::string name(200, 'N');
                  setenv(name.c_str(), "v", 1);
                  Zarn_my_clearenv();
                  extern char **environ;
                  exit(environ[0] == nullptr ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
}

TEST(EnvDeath, TaintedPathDirectories)
{
    // The relative directory must set the flag, and the second store must clear it on the same
    // magic record. That is why bad is taken before that store; it is also false when no record
    // was found, so mg is not used then.
    EXPECT_EXIT({ ZN_tainting = TRUE;
                  HV *const env = GvHVn(ZN_envgv);
                  SV **svp = Zarn_hv_fetch(env, "PATH", 4, 1);
                  Zarn_sv_setpv(*svp, "/bin:relative/dir");
                  SvSETMAGIC(*svp);
                  MAGIC *const mg = Zarn_mg_find(*svp, ZARN_MAGIC_envelem);
                  const bool bad = mg && MgTAINTEDDIR(mg);
                  Zarn_sv_setpv(*svp, "/bin");
                  SvSETMAGIC(*svp);
                  exit(bad && !MgTAINTEDDIR(mg) ? 0 : 1); },
                ::testing::ExitedWithCode(0), "");
}
