/* test_ctl.cpp: the context stack at C level: call contexts, frame
 * growth, unwinding a sub frame, native calls, the die engine across
 * stack-infos and under keep-error. */
#include <gtest/gtest.h>
#include "life_support.h"
#include "op_int.h"
#include "cx.h"

namespace {

// A native sub receives only its CV, so the function to run travels through this global. in_eval
// sets it just before each call.
void (*g_body)(void);

/* runs g_body as a native sub, so a croak in it is caught by call_sv */
void xs_body(CV *cv)
{
    // dXSARGS takes the mark that the caller pushed and works out items from it; without it the
    // mark would stay on the mark stack.
    dXSARGS;
    (void)items;
    g_body();
    // Sets the stack pointer back to this sub's base, so whatever the body left on the stack is
    // not returned.
    XSRETURN_EMPTY;
}

void xs_three(CV *cv)
{
    dXSARGS;
    (void)items;
    // The sub is called without arguments, so room for three results has to be made before the ST
    // slots are written.
    EXTEND(SP, 3);
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn("a", 1));
    ST(1) = Zarn_sv_2mortal(Zarn_newSVpvn("b", 1));
    ST(2) = Zarn_sv_2mortal(Zarn_newSVpvn("c", 1));
    XSRETURN(3);
}

// Boots one interpreter for the tests below. The program defines main::f, whose CV several tests
// put into frames they build by hand.
class CtlEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Switches taken from the environment could change how the interpreter starts, so the
        // variable is removed before the boot.
        unsetenv("ZARN5OPT");
        ASSERT_EQ(life_boot({"zarn", "-e", "sub f { 1 }"}), 0);
        Zarn_newXS("main::body", xs_body, "test_ctl");
        Zarn_newXS("main::three", xs_three, "test_ctl");
    }
};
::testing::Environment *const ctl_env = ::testing::AddGlobalTestEnvironment(new CtlEnv);

/* calls fn inside an eval; returns $@ */
std::string in_eval(void (*fn)(void), I32 flags = 0)
{
    g_body = fn;
    dSP;
    PUSHMARK(SP);
    PUTBACK;
    // The stack height is kept as an offset, not a pointer, because the call may move the stack.
    const I32 mark = TOPMARK;
    Zarn_call_pv("main::body", G_EVAL | G_DISCARD | flags);
    // Puts the stack back to its height before the call, also when the body died with values still
    // pushed.
    ZN_stack_sp = ZN_stack_base + mark;
    return life_errsv();
}

/* frames pushed by a test are dropped again by index */
struct FrameMark {
    // Only the index is restored, also when an ASSERT returns early. No scope is left and no
    // reference released, so this suits bare frames and not those that own something.
    I32 ix = cxstack_ix;
    ~FrameMark() { cxstack_ix = ix; }
};

TEST(Ctl, CallContextComesFromTheInnermostSubFrame)
{
    FrameMark m;
    const I32 saved = cxstack_ix;
    // An index of -1 means that no frame is active. The two queries differ here: one answers void,
    // the other scalar.
    cxstack_ix = -1;
    EXPECT_EQ(Zarn_block_gimme(), G_VOID);
    EXPECT_EQ(Zarn_dowantarray(), G_SCALAR);
    // The three frames carry different contexts, so the answer G_ARRAY can only come from the sub
    // frame at the bottom.
    S_frame_push(CXt_SUB, G_ARRAY, ZN_stack_sp);
    S_frame_push(CXt_BLOCK, G_SCALAR, ZN_stack_sp);
    S_frame_push(CXt_LOOP_PLAIN, G_VOID, ZN_stack_sp);
    EXPECT_EQ(Zarn_block_gimme(), G_ARRAY);     /* blocks and loops are skipped */
    // An eval frame counts as a call too and hides the sub below it. Its void context is reported
    // as such by Zarn_block_gimme, but as scalar by Zarn_dowantarray.
    S_frame_push(CXt_EVAL, G_VOID, ZN_stack_sp);
    EXPECT_EQ(Zarn_block_gimme(), G_VOID);
    EXPECT_EQ(Zarn_dowantarray(), G_SCALAR);
    cxstack_ix = saved;
}

TEST(Ctl, BadGimmePanics)
{
    const std::string err = in_eval([] {
        CONTEXT *const cx = S_frame_push(CXt_SUB, G_SCALAR, ZN_stack_sp);
        // The panic unwinds this frame, so cv must not keep whatever an earlier use of the slot
        // left there.
        cx->blk_sub.cv = NULL;
        cx->blk_gimme = 7;
        Zarn_block_gimme();
    });
    // rfind with position 0 can match only at the start, so this is a prefix test that ignores the
    // text after the message.
    EXPECT_EQ(err.rfind("panic: bad gimme: 7\n", 0), 0u) << err;
}

TEST(Ctl, FrameArrayGrowsAndKeepsFramesByIndex)
{
    FrameMark m;
    const I32 base = cxstack_ix;
    const I32 oldmax = cxstack_max;
    // Three times the old limit forces the array to grow while frames from this loop are already
    // in it.
    const I32 n = oldmax * 3;
    for (I32 i = 0; i < n; i++) {
        // The pointer is good only until the next push, which may move the array. The second loop
        // therefore reads each frame by index and expects contexts 1, 2, 3, 1 and so on.
        CONTEXT *const cx = S_frame_push(CXt_BLOCK, (U8)(1 + i % 3), ZN_stack_sp);
        cx->blk_oldscopesp = 1000 + i;
    }
    EXPECT_GT(cxstack_max, oldmax);
    EXPECT_EQ(cxstack_ix, base + n);
    for (I32 i = 0; i < n; i++) {
        EXPECT_EQ(cxstack[base + 1 + i].blk_oldscopesp, 1000 + i);
        EXPECT_EQ(cxstack[base + 1 + i].blk_gimme, 1 + i % 3);
    }
}

TEST(Ctl, LastStopsAtAPseudoBlock)
{
    /* a loop outside a sort's pseudo-block is not reachable from inside */
    const std::string err = in_eval([] {
        // Static, so the op is zeroed and still exists after the exception has left the lambda
        // with ZN_op pointing at it.
        static OP last_op;
        last_op.op_type = OP_LAST;
        // Marks a "last" without a label, which looks for the innermost loop.
        last_op.op_flags = OPf_SPECIAL;
        S_frame_push(CXt_LOOP_PLAIN, G_VOID, ZN_stack_sp);
        S_frame_push(CXt_NULL | CXp_MULTICALL, G_SCALAR, ZN_stack_sp);
        ZN_op = &last_op;
        Zarn_pp_last();
    });
    EXPECT_EQ(err.rfind("Can't \"last\" outside a loop block", 0), 0u) << err;
}

TEST(Ctl, UnwindingASubWhoseArgsOwnTheirValuesLeavesAFreshArray)
{
    CV *const cv = Zarn_get_cv("main::f", 0);
    ASSERT_TRUE(cv);
    ASSERT_EQ(CvDEPTH(cv), 0);
    AV *const outer_args = GvAV(ZN_defgv);
    // Pushing this value with an extra reference makes the count 2. A return to 1 after the unwind
    // proves that the old array released its elements.
    SV *const held = Zarn_newSViv(5);          /* one reference kept here */

    ENTER;
    const I32 floor = cxstack_ix;
    CONTEXT *const cx = S_frame_push(CXt_SUB, G_SCALAR, ZN_stack_sp);
    S_call_frame_push(cx, cv, TRUE);
    // The frame is built by hand, so the depth is raised by hand as well; unwinding must bring it
    // back to 0.
    CvDEPTH(cv)++;
    // Slot 1 of the pad list is the pad for call depth 1, and element 0 of that pad is the sub's
    // argument array.
    PAD *const pad = (PAD *)AvARRAY(CvPADLIST(cv))[1];
    AV *const av = (AV *)AvARRAY(pad)[0];
    // Unwinding puts this array back as @_, so it must be saved before the glob is pointed at the
    // sub's own array.
    cx->blk_sub.savearray = GvAV(ZN_defgv);
    GvAV(ZN_defgv) = av;
    // The array is now held by the glob as well as by the pad, so it needs a second reference.
    SvREFCNT_inc_simple_void_NN((SV *)av);
    cx->blk_sub.argarray = av;
    cx->blk_sub.oldcomppad = pad;
    /* the sub made @_ own its values, e.g. by assigning to it */
    AvREAL_only(av);
    Zarn_av_push(av, SvREFCNT_inc(held));
    Zarn_av_push(av, Zarn_newSViv(6));
    Zarn_av_push(av, Zarn_newSViv(7));
    ASSERT_EQ(SvREFCNT(held), 2u);

    Zarn_dounwind(floor);
    LEAVE;
    EXPECT_EQ(cxstack_ix, floor);
    EXPECT_EQ(CvDEPTH(cv), 0);
    EXPECT_EQ(GvAV(ZN_defgv), outer_args);
    // Read from the pad again, because av may no longer be the array in that slot.
    AV *const fresh = (AV *)AvARRAY(pad)[0];
    // The replacement is back in borrowing mode and empty, yet has room for at least the three
    // elements the old one held.
    EXPECT_TRUE(AvREIFY(fresh));
    EXPECT_FALSE(AvREAL(fresh));
    EXPECT_EQ(AvFILLp(fresh), -1);
    EXPECT_GE(AvMAX(fresh), 2);
    EXPECT_EQ(SvREFCNT(held), 1u);              /* the old @_ let go of it */
    EXPECT_GE(SvREFCNT((SV *)cv), 1u);
    SvREFCNT_dec(held);
}

TEST(Ctl, LvalueSubFrames)
{
    FrameMark m;
    CV *const cv = Zarn_get_cv("main::f", 0);
    ASSERT_TRUE(cv);
    EXPECT_EQ(Zarn_is_lvalue_sub(), 0);
    CONTEXT *const cx = S_frame_push(CXt_SUB, G_SCALAR, ZN_stack_sp);
    cx->blk_sub.cv = cv;
    // Two conditions must hold for a nonzero answer: the call asked for an lvalue, recorded here,
    // and the sub is declared as one. The steps below switch them one at a time.
    cx->blk_u16 = OPpLVAL_INTRO;
    EXPECT_EQ(Zarn_is_lvalue_sub(), 0);         /* not declared :lvalue */
    CvFLAGS(cv) |= CVf_LVALUE;
    EXPECT_EQ(Zarn_is_lvalue_sub(), OPpLVAL_INTRO);
    cx->blk_u16 = 0;
    EXPECT_EQ(Zarn_is_lvalue_sub(), 0);         /* a plain call */
    // The CV is shared with the other tests, so the flag must not stay set.
    CvFLAGS(cv) &= ~CVf_LVALUE;
}

TEST(Ctl, NativeSubInScalarContextLeavesItsLastValue)
{
    struct Case { I32 flags; I32 count; const char *first; };
    const Case cases[] = {{G_SCALAR, 1, "c"}, {G_ARRAY, 3, "a"}};
    for (const Case &c : cases) {
        dSP;
        PUSHMARK(SP);
        PUTBACK;
        const I32 mark = TOPMARK;
        const I32 n = Zarn_call_pv("main::three", c.flags);
        EXPECT_EQ(n, c.count);
        // Results start one above the mark. In list context that slot holds "a"; in scalar context
        // it holds the only value kept, "c".
        EXPECT_STREQ(SvPV_nolen(ZN_stack_base[mark + 1]), c.first);
        ZN_stack_sp = ZN_stack_base + mark;
    }
}

TEST(Ctl, DieInACallbackStackInfoReachesTheOuterEval)
{
    STACKINFO *const before = ZN_curstackinfo;
    const std::string err = in_eval([] {
        // The switch to a new stack-info is never undone in this lambda. The die engine has to
        // walk back to the one that holds the eval, which the check against before confirms.
        PUSHSTACKi(ZARNSI_MAGIC);
        S_frame_push(CXt_BLOCK, G_SCALAR, ZN_stack_sp);
        Zarn_croak("inner\n");
    });
    EXPECT_EQ(err, "inner\n");
    EXPECT_EQ(ZN_curstackinfo, before);
    EXPECT_EQ(ZN_in_eval, 0);
}

TEST(Ctl, KeepErrorAppendsACleanupNoteOnce)
{
    Zarn_sv_setpv(GvSVn(ZN_errgv), "first\n");
    auto dup = [] { Zarn_croak("dup\n"); };
    // G_KEEPERR preserves the text already in $@ and adds the new error as a note. The second,
    // identical error adds nothing.
    EXPECT_EQ(in_eval(dup, G_KEEPERR), "first\n\t(in cleanup) dup\n");
    EXPECT_EQ(in_eval(dup, G_KEEPERR), "first\n\t(in cleanup) dup\n");
    EXPECT_EQ(in_eval(dup), "dup\n");           /* a plain eval replaces it */
}

TEST(Ctl, ClearingErrsvLeavesAPlainEmptyString)
{
    SV *const e = GvSVn(ZN_errgv);
    // Starts from a number, so clearing has to drop the integer flags as well as empty the string.
    Zarn_sv_setiv(e, 42);
    Zarn_errsv_clear();
    EXPECT_EQ(SvFLAGS(e) & (SVf_OK | SVf_UTF8 | SVf_IVisUV), (U32)(SVf_POK | SVp_POK));
    EXPECT_EQ(SvCUR(e), 0u);
    /* a read-only $@ is replaced, not written */
    SvREADONLY_on(e);
    // The extra reference keeps e alive when the glob lets go of it. Otherwise its address could
    // be reused and the comparison below would mean nothing.
    SvREFCNT_inc_simple_void_NN(e);
    Zarn_errsv_clear();
    EXPECT_NE(GvSV(ZN_errgv), e);
    EXPECT_EQ(SvCUR(GvSV(ZN_errgv)), 0u);
    SvREADONLY_off(e);
    SvREFCNT_dec(e);
}

TEST(CtlDeath, NoEvalStateMeansNoCatchEvenWithEvalFrames)
{
    // The statement runs in a child process, so its frames and changed globals don't reach other
    // tests. With errno and the status both zero, the exit code falls back to 255.
    EXPECT_EXIT({
        S_eval_frame_push(S_frame_push(CXt_EVAL | CXp_TRYBLOCK, G_SCALAR, ZN_stack_sp), NULL);
        ZN_in_eval = 0;
        errno = 0;
        ZN_statusvalue = 0;
        Zarn_croak("gone\n");
    }, ::testing::ExitedWithCode(255), "gone");
}

}  // namespace
