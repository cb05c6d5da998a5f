// Pads: slots, name visibility, lookup across nested subs, closures.
#include "opbuilder_support.h"
#include <gtest/gtest.h>

namespace {

class Pad : public ::testing::Test {
protected:
    void SetUp() override { ob_fresh(); }
};

PADOFFSET declare(const char *name, U32 flags = 0)
{
    return Zarn_pad_add_name(name, strlen(name), flags, NULL, NULL);
}

// Starts compiling a sub nested in the current one.
CV *start_sub(bool anon)
{
    CV *outer = ZN_compcv;
    CV *cv = (CV *)Zarn_newSV_type(SVt_PVCV);
    if (anon)
        CvFLAGS(cv) |= CVf_ANON;
    CvOUTSIDE(cv) = (CV *)SvREFCNT_inc((SV *)outer);
    CvOUTSIDE_SEQ(cv) = ZN_cop_seqmax;
    ZN_compcv = cv;
    CvPADLIST(cv) = Zarn_pad_new(0);
    return cv;
}

// Makes cv look compiled and returns to the pad of outer.
void end_sub(CV *cv, CV *outer)
{
    // a non-null root marks the sub compiled; freeing the sub frees it
    OP *root = Zarn_newOP(OP_LEAVESUB, 0);
    root->op_private |= OPpREFCOUNTED;     // clones share it
    OpREFCNT_set(root, 1);
    CvROOT(cv) = root;
    ZN_compcv = outer;
    ZN_comppad_name = (AV *)AvARRAY(CvPADLIST(outer))[0];
    ZN_comppad = (AV *)AvARRAY(CvPADLIST(outer))[1];
    ZN_curpad = AvARRAY(ZN_comppad);
}

TEST_F(Pad, SlotsAndTemporaries)
{
    const PADOFFSET x = declare("$x");
    const PADOFFSET a = declare("@a");
    EXPECT_EQ(x, 1u);
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(SvTYPE(ZN_curpad[a]), SVt_PVAV);
    EXPECT_TRUE(SvPADMY(ZN_curpad[x]));
    // temporaries skip named slots
    const PADOFFSET t = Zarn_pad_alloc(OP_ADD, SVs_PADTMP);
    EXPECT_EQ(t, 3u);
    EXPECT_TRUE(SvPADTMP(ZN_curpad[t]));
    const PADOFFSET t2 = Zarn_pad_alloc(OP_ADD, SVs_PADTMP);
    EXPECT_EQ(t2, 4u);
    Zarn_pad_free(t);
    EXPECT_FALSE(SvPADTMP(ZN_curpad[t]));
    EXPECT_EQ(Zarn_pad_alloc(OP_ADD, SVs_PADTMP), t);   // reused once free
    EXPECT_EQ(ob_catch([] { Zarn_pad_free(0); }), 3);
    EXPECT_NE(ob_last_die.find("panic: pad_free po"), std::string::npos);
}

TEST_F(Pad, VisibilityFollowsStatements)
{
    const PADOFFSET x = declare("$x");
    // declared but not yet introduced: invisible in its own statement
    EXPECT_EQ(Zarn_pad_findmy("$x", 2, 0), PAD_NOT_FOUND);
    const U32 seq = Zarn_intro_my();
    EXPECT_EQ(Zarn_pad_findmy("$x", 2, 0), x);

    const int floor = Zarn_block_start(1);
    const PADOFFSET inner = declare("$y");
    Zarn_intro_my();
    EXPECT_EQ(Zarn_pad_findmy("$y", 2, 0), inner);
    Zarn_op_free(Zarn_block_end(floor, NULL));
    // closed at block end: later statements no longer see it
    EXPECT_EQ(Zarn_pad_findmy("$y", 2, 0), PAD_NOT_FOUND);
    EXPECT_EQ(Zarn_pad_findmy("$x", 2, 0), x);
    EXPECT_GT(ZN_cop_seqmax, seq);

    EXPECT_EQ(Zarn_pad_findmy("$", 1, 0), PAD_NOT_FOUND);
    EXPECT_EQ(ob_catch([] { Zarn_pad_findmy("$x", 2, 1); }), 3);
    EXPECT_NE(ob_last_die.find("panic: pad_findmy illegal flag bits 0x1"), std::string::npos);
}

TEST_F(Pad, MaskingWarnings)
{
    declare("$x");
    Zarn_intro_my();
    std::string err = ob_stderr([] { declare("$x"); });
    EXPECT_NE(err.find("\"my\" variable $x masks earlier declaration in same scope"),
              std::string::npos) << err;
    err = ob_stderr([] { declare("$x", PADADD_STATE); });   // same statement now
    EXPECT_NE(err.find("\"state\" variable $x masks earlier declaration in same statement"),
              std::string::npos) << err;
    Zarn_intro_my();

    // redeclaring in an inner block is silent
    Zarn_pad_block_start(1);
    EXPECT_EQ(ob_stderr([] { declare("$x"); }), "");
}

TEST_F(Pad, OurRedeclaredInNestedBlock)
{
    HV *stash = Zarn_newHV();
    Zarn_pad_add_name("$o", 2, PADADD_OUR, NULL, stash);
    Zarn_intro_my();
    // again in the same scope: silent
    EXPECT_EQ(ob_stderr([&] { Zarn_pad_add_name("$o", 2, PADADD_OUR, NULL, stash); }), "");
    Zarn_intro_my();
    Zarn_pad_block_start(1);
    std::string err = ob_stderr([&] { Zarn_pad_add_name("$o", 2, PADADD_OUR, NULL, stash); });
    EXPECT_NE(err.find("\"our\" variable $o redeclared"), std::string::npos) << err;
    EXPECT_NE(err.find("(Did you mean \"local\" instead of \"our\"?)"), std::string::npos);
}

TEST_F(Pad, NeverIntroduced)
{
    Zarn_pad_block_start(1);
    declare("$lost");
    std::string err = ob_stderr([] { Zarn_pad_leavemy(); });
    EXPECT_NE(err.find("$lost never introduced"), std::string::npos) << err;
}

TEST_F(Pad, NamedSubCapturesAtOnceAndWarnsNotShared)
{
    CV *mainsub = ZN_compcv;
    CvFLAGS(mainsub) |= CVf_UNIQUE;
    // sub outer { my $x; sub inner { $x } }
    CV *outer = start_sub(false);
    const PADOFFSET ox = declare("$x");
    Zarn_intro_my();
    CV *inner = start_sub(false);
    PADOFFSET ix = 0;
    std::string err = ob_stderr([&] { ix = Zarn_pad_findmy("$x", 2, 0); });
    EXPECT_NE(err.find("Variable \"$x\" will not stay shared"), std::string::npos) << err;
    ASSERT_NE(ix, PAD_NOT_FOUND);
    SV *name = AvARRAY(ZN_comppad_name)[ix];
    EXPECT_TRUE(SvFAKE(name));
    // captured at once: the very scalar of outer's pad
    SV *outer_x = AvARRAY((AV *)AvARRAY(CvPADLIST(outer))[1])[ox];
    EXPECT_EQ(ZN_curpad[ix], outer_x);
    // a second lookup finds the fake entry, without a second warning
    EXPECT_EQ(ob_stderr([&] { EXPECT_EQ(Zarn_pad_findmy("$x", 2, 0), ix); }), "");
    end_sub(inner, outer);
    end_sub(outer, mainsub);
}

TEST_F(Pad, ClosuresCaptureEachTimeTheyAreCloned)
{
    CV *mainsub = ZN_compcv;
    CvFLAGS(mainsub) |= CVf_UNIQUE;
    CvDEPTH(mainsub) = 1;
    const PADOFFSET mx = declare("$x");
    const PADOFFSET ms = Zarn_pad_add_name("$n", 2, 0, NULL, NULL);
    Zarn_intro_my();
    // sub { $x; state $s; my $m }
    CV *proto = start_sub(true);
    const PADOFFSET px = Zarn_pad_findmy("$x", 2, 0);
    ASSERT_NE(px, PAD_NOT_FOUND);
    EXPECT_TRUE(CvCLONE(proto));            // noted now, captured at clone time
    EXPECT_EQ(PARENT_PAD_INDEX(AvARRAY(ZN_comppad_name)[px]), mx);
    const PADOFFSET ps = declare("$s", PADADD_STATE);
    const PADOFFSET pm = declare("$m");
    Zarn_intro_my();
    end_sub(proto, mainsub);
    (void)ms;

    SV *first_x = ZN_curpad[mx];
    Zarn_sv_setiv(first_x, 1);
    CV *c1 = Zarn_cv_clone(proto);
    // a new variable in the outer slot, as a loop iteration makes
    SV *second_x = Zarn_newSViv(2);
    SvPADMY_on(second_x);
    Zarn_av_store(ZN_comppad, (I32)mx, second_x);
    ZN_curpad = AvARRAY(ZN_comppad);
    CV *c2 = Zarn_cv_clone(proto);

    SV **p1 = AvARRAY((AV *)AvARRAY(CvPADLIST(c1))[1]);
    SV **p2 = AvARRAY((AV *)AvARRAY(CvPADLIST(c2))[1]);
    EXPECT_EQ(p1[px], first_x);
    EXPECT_EQ(p2[px], second_x);
    EXPECT_TRUE(CvCLONED(c1));
    EXPECT_FALSE(CvCLONE(c1));
    EXPECT_EQ(CvOUTSIDE(c1), mainsub);
    // state: fresh and not yet initialised in each clone; lexicals fresh
    EXPECT_NE(p1[ps], p2[ps]);
    EXPECT_TRUE(SvPADSTALE(p1[ps]));
    EXPECT_NE(p1[pm], p2[pm]);
    SvREFCNT_dec((SV *)c1);
    SvREFCNT_dec((SV *)c2);
}

TEST_F(Pad, StaleOuterVariableIsNotAvailable)
{
    CV *mainsub = ZN_compcv;
    CvFLAGS(mainsub) |= CVf_UNIQUE;
    const PADOFFSET mx = declare("$gone");
    Zarn_intro_my();
    CV *proto = start_sub(true);
    const PADOFFSET px = Zarn_pad_findmy("$gone", 5, 0);
    end_sub(proto, mainsub);

    SvPADSTALE_on(ZN_curpad[mx]);      // its scope was left
    CV *c = NULL;
    std::string err = ob_stderr([&] { c = Zarn_cv_clone(proto); });
    EXPECT_NE(err.find("Variable \"$gone\" is not available"), std::string::npos) << err;
    SV *got = AvARRAY((AV *)AvARRAY(CvPADLIST(c))[1])[px];
    EXPECT_NE(got, ZN_curpad[mx]);
    SvREFCNT_dec((SV *)c);

    // a prototype whose outer sub is gone captures nothing rather than crash
    CvOUTSIDE(proto) = NULL;
    err = ob_stderr([&] { c = Zarn_cv_clone(proto); });
    EXPECT_NE(err.find("Variable \"$gone\" is not available"), std::string::npos) << err;
    SvREFCNT_dec((SV *)c);
}

TEST_F(Pad, RecursionDepthsHaveTheirOwnLexicals)
{
    CV *mainsub = ZN_compcv;
    CvFLAGS(mainsub) |= CVf_UNIQUE;
    const PADOFFSET mx = declare("$shared");
    Zarn_intro_my();
    CV *sub = start_sub(false);
    const PADOFFSET cap = Zarn_pad_findmy("$shared", 7, 0);
    const PADOFFSET st = declare("$st", PADADD_STATE);
    const PADOFFSET my = declare("$my");
    Zarn_intro_my();
    const PADOFFSET tmp = Zarn_pad_alloc(OP_ADD, SVs_PADTMP);
    PADLIST *pl = CvPADLIST(sub);
    end_sub(sub, mainsub);
    (void)mx;

    Zarn_pad_push(pl, 2);
    Zarn_pad_push(pl, 3);
    Zarn_pad_push(pl, 2);   // already there: nothing
    EXPECT_EQ(AvFILLp(pl), 3);
    SV **d1 = AvARRAY((AV *)AvARRAY(pl)[1]);
    SV **d3 = AvARRAY((AV *)AvARRAY(pl)[3]);
    EXPECT_NE(d1[my], d3[my]);
    EXPECT_TRUE(SvPADMY(d3[my]));
    EXPECT_EQ(d1[cap], d3[cap]);
    EXPECT_EQ(d1[st], d3[st]);
    EXPECT_NE(d1[tmp], d3[tmp]);
    EXPECT_TRUE(SvPADTMP(d3[tmp]));
    EXPECT_EQ(SvTYPE(AvARRAY((AV *)AvARRAY(pl)[3])[0]), SVt_PVAV);   // its own @_
}

TEST_F(Pad, FreeingOuterSubRelinksInnerClosure)
{
    CV *grand = ZN_compcv;
    CvFLAGS(grand) |= CVf_UNIQUE;
    SvREFCNT_inc_simple_void_NN((SV *)grand);
    CV *outer = start_sub(false);
    CV *inner = (CV *)Zarn_newSV_type(SVt_PVCV);
    CvFLAGS(inner) |= CVf_ANON;
    CvOUTSIDE(inner) = (CV *)SvREFCNT_inc((SV *)outer);
    Zarn_pad_add_anon((SV *)inner, OP_ANONCODE);
    EXPECT_TRUE(CvWEAKOUTSIDE(inner));      // no reference loop
    SvREFCNT_inc_simple_void_NN((SV *)inner);   // someone else holds the prototype
    CvOUTSIDE_SEQ(outer) = 42;
    end_sub(outer, grand);

    Zarn_pad_undef(outer);
    EXPECT_EQ(CvPADLIST(outer), (PADLIST *)NULL);
    EXPECT_EQ(CvOUTSIDE(inner), grand);
    EXPECT_FALSE(CvWEAKOUTSIDE(inner));
    EXPECT_EQ(CvOUTSIDE_SEQ(inner), 42u);
}

} // namespace
