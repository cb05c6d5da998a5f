/* Shut-down: END blocks, the exit list, and full destruction leaving no
 * live scalar heads.  Each case tears down an interpreter of its own. */
#include <gtest/gtest.h>
#include "life_support.h"

namespace {

// Each callback appends one letter here, so the string records the order in which they ran.
// EXPECT_EXIT runs its body in a child process, so every case starts with an empty log.
std::string g_log;
void xs_a(CV *cv) { dXSARGS; (void)items; g_log += "a"; XSRETURN_EMPTY; }
void xs_b(CV *cv) { dXSARGS; (void)items; g_log += "b"; XSRETURN_EMPTY; }
// Logs before leaving, since Zarn_my_exit does not come back here.
void xs_exit7(CV *cv) { g_log += "x"; Zarn_my_exit(7); }
void xs_die(CV *cv) { g_log += "d"; Zarn_croak("end died"); }
// The pointer must stay valid until destruction; the cases pass string literals.
void atexit_cb(void *p) { g_log += (const char *)p; }

}  // namespace

TEST(DestructDeath, EndBlocksRunLastDefinedFirstEvenAfterExit)
{
    // Defined a, x, b, the blocks run b, x, a; the exit list then runs 2 before 1, giving "bxa21".
    // The 7 from the middle block must survive the block after it.
    EXPECT_EXIT({
        life_boot({"zarn", "/dev/null"});
        ZN_exit_flags |= EXIT_FLAG_DESTRUCT_END;
        Zarn_newXS("main::END", xs_a, "t");
        Zarn_newXS("main::END", xs_exit7, "t");
        Zarn_newXS("main::END", xs_b, "t");
        Zarn_call_atexit(atexit_cb, (void *)"1");
        Zarn_call_atexit(atexit_cb, (void *)"2");
        const int status = zarn_destruct(ZN_curinterp);
        fprintf(stderr, "%s %d", g_log.c_str(), status);
        exit(g_log == "bxa21" && status == 7 ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

TEST(DestructDeath, DyingEndBlockReportsAndTheRestRun)
{
    // The child passes on the destruct status only if the log is "da"; a wrong order exits 1 and
    // cannot match 255.
    EXPECT_EXIT({
        life_boot({"zarn", "/dev/null"});
        ZN_exit_flags |= EXIT_FLAG_DESTRUCT_END;
        Zarn_newXS("main::END", xs_a, "t");
        Zarn_newXS("main::END", xs_die, "t");
        errno = 0;
        const int status = zarn_destruct(ZN_curinterp);
        exit(g_log == "da" ? status : 1);
    }, ::testing::ExitedWithCode(255), "end died.*END failed--call queue aborted");
}

TEST(DestructDeath, CheckOnlySkipsEndBlocks)
{
    // The destruct flag is set as in the cases above, so -c is what keeps the log empty.
    EXPECT_EXIT({
        life_boot({"zarn", "-c", "/dev/null"});
        ZN_exit_flags |= EXIT_FLAG_DESTRUCT_END;
        Zarn_newXS("main::END", xs_a, "t");
        zarn_destruct(ZN_curinterp);
        exit(g_log.empty() ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

TEST(DestructDeath, FullDestructionLeavesNoLiveHeads)
{
    // The "^$" pattern also fails the case if teardown prints anything to stderr.
    EXPECT_EXIT({
        life_boot({"zarn", "/dev/null"});
        ZN_zarn_destruct_level = 2;
        Zarn_newXS("main::END", xs_a, "t");
        (void)Zarn_get_sv("main::leftover", GV_ADD);
        I32 live_before_arenas = -1;
        const int status = zarn_destruct(ZN_curinterp);
        (void)live_before_arenas;
        exit(status == 0 && ZN_sv_count == 0 && ZN_sv_arenaroot == nullptr ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "^$");
}
