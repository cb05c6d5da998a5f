// Tied scalars, arrays, hashes and handles call their class's methods; the
// tie, untie and tied ops make, remove and query the binding.
#include <gtest/gtest.h>
#include "vars_support.h"
#include <string>
#include <functional>

namespace {

std::string g_log;
IV g_size = 3;
SV *g_first;   // what FIRSTKEY returns, or null for undef

void logit(const std::string &s)
{
    if (!g_log.empty())
        g_log += ' ';
    g_log += s;
}

std::string text(SV *sv)
{
    if (!sv || !SvOK(sv))
        return "undef";
    STRLEN len;
    const char *const p = Zarn_sv_2pv_flags(sv, &len, 0);
    return std::string(p, len);
}

// a blessed reference to a fresh array, in the class named by ST(0)
SV *new_obj(SV *cls)
{
    SV *const rv = Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)Zarn_newAV()));
    STRLEN len;
    const char *const name = Zarn_sv_2pv_flags(cls, &len, 0);
    Zarn_sv_bless(rv, Zarn_gv_stashpvn(name, (U32)len, GV_ADD));
    return rv;
}

#define XS_BODY_START dXSARGS; (void)items
extern "C" {
void xs_new(CV *cv)
{
    XS_BODY_START;
    logit("NEW");
    ST(0) = new_obj(ST(0));
    XSRETURN(1);
}
void xs_fetch(CV *cv)
{
    XS_BODY_START;
    AV *const store = (AV *)SvRV(ST(0));
    if (items > 1) {
        logit("FETCH:" + text(ST(1)));
        ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn(("v-" + text(ST(1))).c_str(), text(ST(1)).size() + 2));
    } else {
        logit("FETCH");
        SV **const svp = Zarn_av_fetch(store, 0, FALSE);
        ST(0) = svp ? Zarn_sv_mortalcopy(*svp) : &ZN_sv_undef;
    }
    XSRETURN(1);
}
void xs_store(CV *cv)
{
    XS_BODY_START;
    if (items > 2) {
        logit("STORE:" + text(ST(1)) + "=" + text(ST(2)));
    } else {
        logit("STORE:" + text(ST(1)));
        Zarn_av_store((AV *)SvRV(ST(0)), 0, Zarn_newSVsv(ST(1)));
    }
    XSRETURN(0);
}
void xs_fetchsize(CV *cv)
{
    XS_BODY_START;
    logit("FETCHSIZE");
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(g_size));
    XSRETURN(1);
}
void xs_log_only(CV *cv)
{
    XS_BODY_START;
    // the method's own name: the last part of the sub's glob name
    logit(GvNAME(CvGV(cv)) + std::string(items > 1 ? ":" + text(ST(1)) : ""));
    XSRETURN(0);
}
void xs_exists(CV *cv)
{
    XS_BODY_START;
    logit("EXISTS:" + text(ST(1)));
    ST(0) = text(ST(1)) == "here" ? &ZN_sv_yes : &ZN_sv_no;
    XSRETURN(1);
}
void xs_delete(CV *cv)
{
    XS_BODY_START;
    logit("DELETE:" + text(ST(1)));
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn("gone", 4));
    XSRETURN(1);
}
void xs_firstkey(CV *cv)
{
    XS_BODY_START;
    logit("FIRSTKEY");
    ST(0) = g_first ? g_first : &ZN_sv_undef;
    XSRETURN(1);
}
void xs_nextkey(CV *cv)
{
    XS_BODY_START;
    logit("NEXTKEY:" + text(ST(1)));
    ST(0) = &ZN_sv_undef;
    XSRETURN(1);
}
void xs_untie(CV *cv)
{
    XS_BODY_START;
    logit("UNTIE:" + text(ST(1)));
    XSRETURN(0);
}
// blesses and returns a reference to the variable itself
void xs_self(CV *cv)
{
    XS_BODY_START;
    (void)items;
    XSRETURN(1);
}
void xs_dies(CV *cv)
{
    XS_BODY_START;
    Zarn_croak("fetch failed");
}
// unties the (self-tied) variable from inside its own FETCH
void xs_untie_self(CV *cv)
{
    XS_BODY_START;
    Zarn_sv_unmagic(SvRV(ST(0)), ZARN_MAGIC_tiedscalar);
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn("last", 4));
    XSRETURN(1);
}
void xs_neg(CV *cv)
{
    XS_BODY_START;
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(-1));
    XSRETURN(1);
}
}

SV *g_self_target;

extern "C" void xs_self_ctor(CV *cv)
{
    dXSARGS;
    (void)items;
    SV *const rv = Zarn_sv_2mortal(Zarn_newRV(g_self_target));
    Zarn_sv_bless(rv, Zarn_gv_stashpvn("Self", 4, GV_ADD));
    ST(0) = rv;
    XSRETURN(1);
}

void define_classes()
{
    static bool done;
    if (done)
        return;
    done = true;
    for (const char *c : {"TS", "TA", "TH", "TUn"}) {
        std::string p(c);
        spt_xs((p + "::TIESCALAR").c_str(), xs_new);
        spt_xs((p + "::TIEARRAY").c_str(), xs_new);
        spt_xs((p + "::TIEHASH").c_str(), xs_new);
        spt_xs((p + "::TIEHANDLE").c_str(), xs_new);
        spt_xs((p + "::FETCH").c_str(), xs_fetch);
        spt_xs((p + "::STORE").c_str(), xs_store);
    }
    spt_xs("TA::FETCHSIZE", xs_fetchsize);
    for (const char *m : {"TA::CLEAR", "TA::PUSH", "TA::POP", "TA::SHIFT", "TA::UNSHIFT",
                          "TA::EXTEND", "TA::STORESIZE", "TH::CLEAR"})
        spt_xs(m, xs_log_only);
    spt_xs("TH::EXISTS", xs_exists);
    spt_xs("TH::DELETE", xs_delete);
    spt_xs("TH::FIRSTKEY", xs_firstkey);
    spt_xs("TH::NEXTKEY", xs_nextkey);
    spt_xs("TUn::UNTIE", xs_untie);
    spt_xs("Self::TIEARRAY", xs_self_ctor);
    spt_xs("Self::TIEHASH", xs_self_ctor);
    spt_xs("Self::TIESCALAR", xs_self_ctor);
    spt_xs("Self::FETCH", xs_untie_self);
    spt_xs("Dies::TIESCALAR", xs_new);
    spt_xs("Dies::FETCH", xs_dies);
    spt_xs("Neg::TIEARRAY", xs_new);
    spt_xs("Neg::FETCHSIZE", xs_neg);
    spt_xs("NotAnObject::TIESCALAR", xs_self);
}

OP g_op;

// runs an op function on the given operands; returns its result
SV *run_op(OP *(*pp)(void), std::initializer_list<SV *> args, bool with_mark)
{
    dSP;
    if (with_mark)
        PUSHMARK(sp);
    for (SV *a : args)
        XPUSHs(a);
    PUTBACK;
    OP *const oldop = ZN_op;
    ZN_op = &g_op;
    (void)pp();
    ZN_op = oldop;
    SV *const r = *ZN_stack_sp;
    ZN_stack_sp--;
    return r;
}

SV *tie(SV *var, const char *cls)
{
    return run_op(Zarn_pp_tie, {var, Zarn_sv_2mortal(Zarn_newSVpvn(cls, strlen(cls)))}, true);
}
SV *tied(SV *var) { return run_op(Zarn_pp_tied, {var}, false); }
SV *untie(SV *var) { return run_op(Zarn_pp_untie, {var}, false); }

class Tie : public ::testing::Test {
protected:
    void SetUp() override
    {
        spt_init();
        define_classes();
        g_log.clear();
        g_size = 3;
        g_first = NULL;
        ENTER;
        SAVETMPS;
    }
    void TearDown() override
    {
        FREETMPS;
        LEAVE;
    }
};

TEST_F(Tie, ScalarFetchStoreTiedUntie)
{
    SV *const var = Zarn_sv_2mortal(Zarn_newSV(0));
    SV *const obj = tie(var, "TS");
    ASSERT_TRUE(Zarn_sv_isobject(obj));
    ASSERT_TRUE(Zarn_mg_find(var, ZARN_MAGIC_tiedscalar));
    EXPECT_EQ(g_log, "NEW");

    Zarn_sv_setpvn(var, "abc", 3);
    SvSETMAGIC(var);
    SvGETMAGIC(var);
    EXPECT_EQ(g_log, "NEW STORE:abc FETCH");
    EXPECT_EQ(text(var), "abc");

    SV *const t = tied(var);
    ASSERT_TRUE(SvROK(t));
    EXPECT_EQ(SvRV(t), SvRV(obj));

    // the object is still referenced by the test's copy: untie warns
    SV *const keep = Zarn_sv_2mortal(Zarn_newSVsv(obj));
    std::string err = spt_stderr([&] { EXPECT_EQ(untie(var), &ZN_sv_yes); });
    EXPECT_NE(err.find("untie attempted while "), std::string::npos) << err;
    EXPECT_FALSE(Zarn_mg_find(var, ZARN_MAGIC_tiedscalar));
    EXPECT_EQ(tied(var), &ZN_sv_undef);
    (void)keep;

    // untie of a variable that is not tied calls nothing
    g_log.clear();
    EXPECT_EQ(untie(var), &ZN_sv_yes);
    EXPECT_EQ(g_log, "");
}

TEST_F(Tie, UntieCallsUntieWithTheCountOfOtherReferences)
{
    SV *const var = Zarn_sv_2mortal(Zarn_newSV(0));
    SV *const obj = Zarn_sv_2mortal(Zarn_newSVsv(tie(var, "TUn")));
    (void)obj;
    g_log.clear();
    std::string err = spt_stderr([&] { (void)untie(var); });
    EXPECT_EQ(err, "") << "a class with UNTIE is not warned about";
    // the magic's reference, the copy above and the tie op's own result
    EXPECT_EQ(g_log.rfind("UNTIE:", 0), 0u) << g_log;
    EXPECT_NE(g_log, "UNTIE:0");
}

TEST_F(Tie, ConstructorErrors)
{
    SV *const var = Zarn_sv_2mortal(Zarn_newSV(0));
    std::string msg;
    EXPECT_TRUE(spt_croaks([&] { (void)tie(var, "Nowhere"); }, &msg));
    EXPECT_EQ(msg, "Can't locate object method \"TIESCALAR\" via package \"Nowhere\"");
    AV *const av = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    EXPECT_TRUE(spt_croaks([&] { (void)tie((SV *)av, "Nowhere"); }, &msg));
    EXPECT_EQ(msg, "Can't locate object method \"TIEARRAY\" via package \"Nowhere\"");

    g_self_target = (SV *)av;
    EXPECT_TRUE(spt_croaks([&] { (void)tie((SV *)av, "Self"); }, &msg));
    EXPECT_EQ(msg, "Self-ties of arrays and hashes are not supported");
    EXPECT_FALSE(Zarn_mg_find((SV *)av, ZARN_MAGIC_tied));

    // a constructor that gives no object leaves the variable as it was
    SV *const r = tie(var, "NotAnObject");
    EXPECT_FALSE(Zarn_sv_isobject(r));
    EXPECT_FALSE(Zarn_mg_find(var, ZARN_MAGIC_tiedscalar));
}

TEST_F(Tie, SelfTiedScalarAndAMethodThatUntiesFromInside)
{
    SV *const var = Zarn_sv_2mortal(Zarn_newSV(0));
    g_self_target = var;
    (void)tie(var, "Self");
    MAGIC *const mg = Zarn_mg_find(var, ZARN_MAGIC_tiedscalar);
    ASSERT_TRUE(mg);
    EXPECT_EQ(mg->mg_obj, nullptr) << "no reference from the variable to itself";
    SV *const t = tied(var);
    ASSERT_TRUE(SvROK(t));
    EXPECT_EQ(SvRV(t), var);

    // FETCH removes the tie and returns a value: nothing breaks
    SvGETMAGIC(var);
    EXPECT_EQ(text(var), "last");
    EXPECT_FALSE(Zarn_mg_find(var, ZARN_MAGIC_tiedscalar));
    EXPECT_FALSE(SvGMAGICAL(var));
}

TEST_F(Tie, AMethodThatDiesLeavesTheTieInPlace)
{
    SV *const var = Zarn_sv_2mortal(Zarn_newSV(0));
    (void)tie(var, "Dies");
    STACKINFO *const si = ZN_curstackinfo;
    std::string msg;
    EXPECT_TRUE(spt_croaks([&] { SvGETMAGIC(var); }, &msg));
    EXPECT_EQ(msg, "fetch failed");
    EXPECT_EQ(ZN_curstackinfo, si);
    EXPECT_TRUE(Zarn_mg_find(var, ZARN_MAGIC_tiedscalar));
    EXPECT_TRUE(SvGMAGICAL(var)) << "magic flags come back after the die";
}

TEST_F(Tie, ArraySizeElementsAndClear)
{
    AV *const av = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    (void)tie((SV *)av, "TA");
    g_log.clear();
    EXPECT_EQ(Zarn_av_len(av), 2);
    EXPECT_EQ(g_log, "FETCHSIZE");
    g_size = 0;
    EXPECT_EQ(Zarn_av_len(av), -1) << "FETCHSIZE 0 is highest index -1";
    g_size = 3;

    g_log.clear();
    SV **const svp = Zarn_av_fetch(av, 1, FALSE);
    ASSERT_TRUE(svp);
    SvGETMAGIC(*svp);
    EXPECT_EQ(text(*svp), "v-1");
    EXPECT_NE(g_log.find("FETCH:1"), std::string::npos) << g_log;

    g_log.clear();
    // the store leaves the STORE to the value's set-magic
    SV *const val = Zarn_sv_2mortal(Zarn_newSVpvn("z", 1));
    (void)Zarn_av_store(av, 2, val);
    SvSETMAGIC(val);
    EXPECT_NE(g_log.find("STORE:2=z"), std::string::npos) << g_log;

    g_log.clear();
    Zarn_av_clear(av);
    EXPECT_NE(g_log.find("CLEAR"), std::string::npos) << g_log;

    // the list operations of the array code reach their methods too
    struct { const char *want; std::function<void()> op; } list_ops[] = {
        { "PUSH", [&] { Zarn_av_push(av, Zarn_newSVpvn("p", 1)); } },
        { "POP", [&] { SvREFCNT_dec(Zarn_av_pop(av)); } },
        { "SHIFT", [&] { SvREFCNT_dec(Zarn_av_shift(av)); } },
        { "UNSHIFT", [&] { Zarn_av_unshift(av, 2); } },
        { "STORESIZE", [&] { Zarn_av_fill(av, 4); } },
    };
    for (auto &c : list_ops) {
        g_log.clear();
        c.op();
        EXPECT_EQ(g_log.rfind(c.want, 0), 0u) << c.want << ": " << g_log;
    }

    AV *const neg = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    (void)tie((SV *)neg, "Neg");
    std::string msg;
    EXPECT_TRUE(spt_croaks([&] { (void)Zarn_av_len(neg); }, &msg));
    EXPECT_EQ(msg, "FETCHSIZE returned a negative value");
}

TEST_F(Tie, HashElementsAndIteration)
{
    HV *const hv = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    (void)tie((SV *)hv, "TH");
    MAGIC *const mg = Zarn_mg_find((SV *)hv, ZARN_MAGIC_tied);
    ASSERT_TRUE(mg);

    g_log.clear();
    SV **const svp = Zarn_hv_fetch(hv, "k", 1, 0);
    ASSERT_TRUE(svp);
    SvGETMAGIC(*svp);
    EXPECT_EQ(text(*svp), "v-k");
    EXPECT_NE(g_log.find("FETCH:k"), std::string::npos) << g_log;

    g_log.clear();
    EXPECT_TRUE(Zarn_hv_exists(hv, "here", 4));
    EXPECT_FALSE(Zarn_hv_exists(hv, "gone", 4));
    EXPECT_EQ(g_log, "EXISTS:here EXISTS:gone");

    g_log.clear();
    SV *const d = Zarn_hv_delete(hv, "k", 1, 0);
    EXPECT_EQ(text(d), "gone");
    EXPECT_EQ(g_log, "DELETE:k");
    g_log.clear();
    Zarn_hv_clear(hv);
    EXPECT_EQ(g_log, "CLEAR");

    // scalar(%h) without a SCALAR method asks FIRSTKEY and resets the walk
    g_log.clear();
    EXPECT_EQ(Zarn_magic_scalarpack(hv, mg), &ZN_sv_no);
    EXPECT_EQ(g_log, "FIRSTKEY");
    // not a temporary: a copy would take over a temporary's buffer
    SV *const first = Zarn_newSVpvn("k1", 2);
    g_first = first;
    EXPECT_EQ(Zarn_magic_scalarpack(hv, mg), &ZN_sv_yes);
    EXPECT_EQ(*Zarn_hv_eiter_p(hv), nullptr);
    // during an each-loop the answer is true without asking
    HE fake {};
    *Zarn_hv_eiter_p(hv) = &fake;
    g_log.clear();
    EXPECT_EQ(Zarn_magic_scalarpack(hv, mg), &ZN_sv_yes);
    EXPECT_EQ(g_log, "");
    *Zarn_hv_eiter_p(hv) = NULL;

    // a walk: FIRSTKEY, then NEXTKEY with the last key
    g_log.clear();
    SV *const key = Zarn_sv_2mortal(Zarn_newSV(0));
    Zarn_magic_nextpack((SV *)hv, mg, key);
    EXPECT_EQ(text(key), "k1");
    Zarn_magic_nextpack((SV *)hv, mg, key);
    EXPECT_FALSE(SvOK(key));
    EXPECT_EQ(g_log, "FIRSTKEY NEXTKEY:k1");
    g_first = NULL;
    SvREFCNT_dec(first);
}

TEST_F(Tie, HandlesTieTheGlobsIOValue)
{
    GV *const gv = Zarn_gv_fetchpvn_flags("TIEDFH", 6, GV_ADD, SVt_PVGV);
    EXPECT_EQ(GvIOp(gv), nullptr);
    g_log.clear();
    EXPECT_EQ(tied((SV *)gv), &ZN_sv_undef);
    EXPECT_EQ(untie((SV *)gv), &ZN_sv_yes);
    EXPECT_EQ(g_log, "");

    (void)tie((SV *)gv, "TS");
    ASSERT_TRUE(GvIOp(gv)) << "tie creates the IO value";
    EXPECT_TRUE(Zarn_mg_find((SV *)GvIOp(gv), ZARN_MAGIC_tiedscalar));
    EXPECT_TRUE(SvROK(tied((SV *)gv)));
    (void)spt_stderr([&] { (void)untie((SV *)gv); });
    EXPECT_FALSE(Zarn_mg_find((SV *)GvIOp(gv), ZARN_MAGIC_tiedscalar));
}

TEST_F(Tie, TyingAHashRestartsItsIteration)
{
    HV *const hv = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    (void)Zarn_hv_store(hv, "a", 1, Zarn_newSViv(1), 0);
    (void)Zarn_hv_store(hv, "b", 1, Zarn_newSViv(2), 0);
    (void)Zarn_hv_iterinit(hv);
    ASSERT_TRUE(Zarn_hv_iternext(hv));
    EXPECT_NE(*Zarn_hv_eiter_p(hv), nullptr);
    (void)tie((SV *)hv, "TH");
    EXPECT_EQ(*Zarn_hv_eiter_p(hv), nullptr);
}

TEST_F(Tie, DbmopenWithoutADbmClass)
{
    HV *const hv = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    std::string msg;
    EXPECT_TRUE(spt_croaks([&] {
        (void)run_op(Zarn_pp_dbmopen, {(SV *)hv, Zarn_sv_2mortal(Zarn_newSVpvn("db", 2)),
                                       Zarn_sv_2mortal(Zarn_newSViv(0644))}, false);
    }, &msg));
    EXPECT_EQ(msg, "No dbm on this machine");
}

} // namespace

namespace {

class Proxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        spt_init();
        ENTER;
        SAVETMPS;
    }
    void TearDown() override
    {
        FREETMPS;
        LEAVE;
    }
};

// an lvalue proxy of the given kind over targ
SV *proxy(char how, SV *targ, STRLEN off, STRLEN len)
{
    SV *const lv = Zarn_sv_2mortal(Zarn_newSV_type(SVt_PVLV));
    LvTYPE(lv) = how;
    LvTARG(lv) = targ ? SvREFCNT_inc(targ) : NULL;
    LvTARGOFF(lv) = off;
    LvTARGLEN(lv) = len;
    Zarn_sv_magic(lv, NULL, how, NULL, 0);
    return lv;
}

void assign_iv(SV *lv, IV v)
{
    Zarn_sv_setiv(lv, v);
    SvSETMAGIC(lv);
}

TEST_F(Proxy, PosIsClampedAndCountsFromTheEnd)
{
    SV *const s = Zarn_sv_2mortal(Zarn_newSVpvn("abc", 3));
    SV *const lv = proxy('.', s, 0, 0);
    struct { IV set; I32 want; } cases[] = { {-1, 2}, {10, 3}, {1, 1}, {-10, 0}, {3, 3} };
    for (auto &c : cases) {
        assign_iv(lv, c.set);
        MAGIC *const mg = Zarn_mg_find(s, ZARN_MAGIC_regex_global);
        ASSERT_TRUE(mg);
        EXPECT_EQ(mg->mg_len, c.want) << c.set;
        SvGETMAGIC(lv);
        EXPECT_EQ(SvIV(lv), c.want);
    }
    Zarn_sv_setsv_flags(lv, &ZN_sv_undef, 0);
    SvSETMAGIC(lv);
    EXPECT_EQ(Zarn_mg_find(s, ZARN_MAGIC_regex_global)->mg_len, -1);
    SvGETMAGIC(lv);
    EXPECT_FALSE(SvOK(lv));

    // on UTF-8 text positions are characters, stored as bytes
    SV *const u = Zarn_sv_2mortal(Zarn_newSVpvn("a\xc3\xa9" "b", 4));
    SvUTF8_on(u);
    SV *const ulv = proxy('.', u, 0, 0);
    assign_iv(ulv, 2);
    EXPECT_EQ(Zarn_mg_find(u, ZARN_MAGIC_regex_global)->mg_len, 3);
    SvGETMAGIC(ulv);
    EXPECT_EQ(SvIV(ulv), 2);
}

TEST_F(Proxy, SubstrReadsAndReplacesAndUpgradesForUtf8)
{
    SV *const s = Zarn_sv_2mortal(Zarn_newSVpvn("abc", 3));
    SV *const lv = proxy('x', s, 1, 1);
    SvGETMAGIC(lv);
    EXPECT_EQ(spt_pv(lv), "b");

    Zarn_sv_setpvn(lv, "XY", 2);
    SvSETMAGIC(lv);
    EXPECT_EQ(spt_pv(s), "aXYc");
    EXPECT_EQ(LvTARGLEN(lv), 2u);

    Zarn_sv_setpvn(lv, "\xc3\xa9", 2);
    SvUTF8_on(lv);
    SvSETMAGIC(lv);
    EXPECT_TRUE(SvUTF8(s));
    EXPECT_EQ(spt_pv(s), "a\xc3\xa9" "c");
    EXPECT_EQ(LvTARGLEN(lv), 1u);
}

TEST_F(Proxy, ArrayLengthAndAFreedArray)
{
    AV *const av = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    for (int i = 0; i < 5; i++)
        Zarn_av_push(av, Zarn_newSViv(i));
    SV *const len = Zarn_sv_2mortal(Zarn_newSV(0));
    Zarn_sv_magic(len, (SV *)av, ZARN_MAGIC_arylen, NULL, 0);
    SvGETMAGIC(len);
    EXPECT_EQ(SvIV(len), 4);
    assign_iv(len, 2);
    EXPECT_EQ(Zarn_av_len(av), 2);

    Zarn_mg_find(len, ZARN_MAGIC_arylen)->mg_obj = NULL;   // the array went away
    std::string err = spt_stderr([&] { assign_iv(len, 7); });
    EXPECT_NE(err.find("Attempt to set length of freed array"), std::string::npos) << err;
    SvGETMAGIC(len);
    EXPECT_FALSE(SvOK(len));
}

TEST_F(Proxy, KeysAsAnLvaluePresizesOnly)
{
    HV *const hv = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    (void)Zarn_hv_store(hv, "a", 1, Zarn_newSViv(1), 0);
    (void)Zarn_hv_store(hv, "b", 1, Zarn_newSViv(2), 0);
    SV *const lv = proxy('k', (SV *)hv, 0, 0);
    assign_iv(lv, 100);
    EXPECT_GE(HvMAX(hv) + 1, 100u);
    EXPECT_EQ(HvUSEDKEYS(hv), 2);
    SvGETMAGIC(lv);
    EXPECT_EQ(SvIV(lv), 2);
}

TEST_F(Proxy, DeferredElementsCreateOnlyWhenAssigned)
{
    HV *const hv = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    SV *const lv = proxy('y', (SV *)hv, 0, 1);
    MAGIC *const mg = Zarn_mg_find(lv, ZARN_MAGIC_defelem);
    mg->mg_obj = Zarn_newSVpvn("new", 3);
    mg->mg_flags |= MGf_REFCOUNTED;

    SvGETMAGIC(lv);
    EXPECT_FALSE(SvOK(lv));
    EXPECT_FALSE(Zarn_hv_exists(hv, "new", 3)) << "reading does not create the key";
    Zarn_sv_setpvn(lv, "x", 1);
    SvSETMAGIC(lv);
    SV **const svp = Zarn_hv_fetch(hv, "new", 3, 0);
    ASSERT_TRUE(svp);
    EXPECT_EQ(spt_pv(*svp), "x");
    EXPECT_EQ(LvTARGLEN(lv), 0u);
    EXPECT_EQ(LvTARG(lv), *svp) << "the proxy became an alias of the element";

    // a negative index beyond the end: nothing is created, no error
    AV *const av = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    Zarn_av_push(av, Zarn_newSViv(1));
    SV *const alv = proxy('y', (SV *)av, 5, (STRLEN)-1);
    const U32 before = SvREFCNT(av);
    EXPECT_FALSE(spt_croaks([&] { assign_iv(alv, 3); }));
    EXPECT_EQ(Zarn_av_len(av), 0);
    EXPECT_EQ(LvTARG(alv), nullptr);
    EXPECT_EQ(SvREFCNT(av), before - 1) << "its reference to the array is released";
}

TEST_F(Proxy, VecFields)
{
    SV *const s = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    SV *const lv = proxy('v', s, 1, 8);
    assign_iv(lv, 'A');
    EXPECT_EQ(spt_pv(s), std::string("\0A", 2));
    SvGETMAGIC(lv);
    EXPECT_EQ(SvUV(lv), (UV)'A');
}

} // namespace
