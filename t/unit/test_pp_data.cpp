// The run functions of variables, references, assignment, elements,
// slices and list operators, driven one op at a time: operands are pushed
// by hand, the op record is built here, and the stack is read back.
#include "opbuilder_support.h"
#include "pp_data_int.h"
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

SV *iv(IV v) { return Zarn_sv_2mortal(Zarn_newSViv(v)); }
SV *pv(const char *s) { return Zarn_sv_2mortal(Zarn_newSVpv(s, 0)); }
IV ivof(SV *sv) { return SvIV(sv); }
std::string str(SV *sv) { STRLEN n; const char *p = SvPV(sv, n); return std::string(p, n); }

// A fake op of any type: its record is big enough for every class.
struct FakeOp {
    union {
        OP base;
        LISTOP list;
        SVOP svop;
        char pad[64];
    };
    FakeOp() { memset(pad, 0, sizeof pad); }
};

// Declares a lexical for a test that runs ops on its slot: the op naming
// it is not needed (the slot stays the variable's).
void declare(const char *name, PADOFFSET *slot)
{
    OP *const o = ob_my(name, slot);
    o->op_targ = 0;
    Zarn_op_free(o);
}

class PpData : public ::testing::Test {
protected:
    FakeOp fop;
    SV **base = nullptr;
    void SetUp() override
    {
        ob_fresh();
        base = ZN_stack_sp;
        memset(fop.pad, 0, sizeof fop.pad);
    }
    void TearDown() override { ZN_stack_sp = base; }

    // Sets up the op; a target slot is allocated unless one is given.
    OP *op(I32 type, U8 flags, U8 priv = 0, PADOFFSET targ = 0)
    {
        memset(fop.pad, 0, sizeof fop.pad);
        fop.base.op_type = type;
        fop.base.op_flags = flags;
        fop.base.op_private = priv;
        fop.base.op_ppaddr = ZN_ppaddr[type];
        fop.base.op_targ = targ ? targ : Zarn_pad_alloc(OP_CONST, SVs_PADTMP);
        return &fop.base;
    }
    // Pushes a mark (when asked) and the operands, runs the op, returns
    // what it left above the starting point.
    std::vector<SV *> run(std::initializer_list<SV *> args, bool mark = false)
    {
        ZN_stack_sp = base;
        if (mark)
            PUSHMARK(ZN_stack_sp);
        for (SV *a : args)
            *++ZN_stack_sp = a;
        ZN_op = &fop.base;
        fop.base.op_ppaddr();
        std::vector<SV *> out(base + 1, ZN_stack_sp + 1);
        ZN_stack_sp = base;
        return out;
    }
    // Two lists, each behind its own mark (list assignment, list slice).
    std::vector<SV *> run2(std::initializer_list<SV *> first, std::initializer_list<SV *> second)
    {
        ZN_stack_sp = base;
        PUSHMARK(ZN_stack_sp);
        for (SV *a : first)
            *++ZN_stack_sp = a;
        PUSHMARK(ZN_stack_sp);
        for (SV *a : second)
            *++ZN_stack_sp = a;
        ZN_op = &fop.base;
        fop.base.op_ppaddr();
        std::vector<SV *> out(base + 1, ZN_stack_sp + 1);
        ZN_stack_sp = base;
        return out;
    }
    // Runs f expecting a die; returns its message.  The die is caught as an
    // eval catches it (3) or, once the real die engine is linked, after it
    // printed the message outside any eval (2).
    template <class F>
    std::string dies(F f)
    {
        ob_last_die.clear();
        SV **const sp0 = ZN_stack_sp;
        const I32 mark0 = (I32)(ZN_markstack_ptr - ZN_markstack);
        int rc = 0;
        const std::string err = ob_stderr([&] { rc = ob_catch(f); });
        EXPECT_TRUE(rc == 3 || rc == 2) << rc;
        ZN_stack_sp = sp0;
        ZN_markstack_ptr = ZN_markstack + mark0;
        return ob_last_die.empty() ? err : ob_last_die;
    }
};

std::string join(const std::vector<SV *> &v)
{
    std::string s;
    for (size_t i = 0; i < v.size(); i++) {
        if (i)
            s += ",";
        s += SvOK(v[i]) ? str(v[i]) : "u";
    }
    return s;
}

AV *av_of(std::initializer_list<IV> vals)
{
    AV *av = Zarn_newAV();
    for (IV v : vals)
        Zarn_av_push(av, Zarn_newSViv(v));
    Zarn_sv_2mortal((SV *)av);
    return av;
}

std::string av_str(AV *av)
{
    std::string s;
    for (I32 i = 0; i <= AvFILLp(av); i++) {
        if (i)
            s += " ";
        SV **svp = Zarn_av_fetch(av, i, 0);
        s += (svp && SvOK(*svp)) ? str(*svp) : "u";
    }
    return s;
}

// ---- list assignment ----

TEST_F(PpData, ListAssignmentSwapsCountsAndFillsTargets)
{
    SV *a = Zarn_sv_2mortal(Zarn_newSViv(1)), *b = Zarn_sv_2mortal(Zarn_newSViv(2));
    op(OP_AASSIGN, OPf_WANT_VOID, OPpASSIGN_COMMON);
    run2({b, a}, {a, b});
    EXPECT_EQ(SvIV(a), 2);
    EXPECT_EQ(SvIV(b), 1);

    // scalar context counts the right side, not the targets
    SV *x = Zarn_sv_newmortal(), *y = Zarn_sv_newmortal();
    op(OP_AASSIGN, OPf_WANT_SCALAR);
    std::vector<SV *> r = run2({iv(5), iv(6), iv(7)}, {x, y});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(SvIV(r[0]), 3);

    // an array swallows the rest; targets after it get undef
    AV *arr = av_of({9, 9, 9, 9});
    SV *z = Zarn_sv_2mortal(Zarn_newSViv(4));
    op(OP_AASSIGN, OPf_WANT_LIST);
    r = run2({iv(1), iv(2), iv(3)}, {x, (SV *)arr, z});
    EXPECT_EQ(SvIV(x), 1);
    EXPECT_EQ(av_str(arr), "2 3");
    EXPECT_FALSE(SvOK(z));
    EXPECT_EQ(join(r), "1,2,3");

    // (undef, $x) = (1, 2): the placeholder skips a value, which stays in the result
    op(OP_AASSIGN, OPf_WANT_LIST);
    r = run2({iv(1), iv(2)}, {&ZN_sv_undef, x});
    EXPECT_EQ(SvIV(x), 2);
    EXPECT_EQ(join(r), "1,2");

    // ($x, $y) = (7) in list context: one item per target
    op(OP_AASSIGN, OPf_WANT_LIST);
    r = run2({iv(7)}, {x, y});
    EXPECT_EQ(join(r), "7,u");
    EXPECT_FALSE(SvOK(y));
}

TEST_F(PpData, HashAssignmentWarnsOnOddListsAndCountsRepeats)
{
    HV *h = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    op(OP_AASSIGN, OPf_WANT_SCALAR);
    std::vector<SV *> r;
    std::string err = ob_stderr([&] { r = run2({pv("a"), iv(1), pv("a"), iv(2)}, {(SV *)h}); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(SvIV(r[0]), 2);     // four values less one repeat
    EXPECT_EQ(HvUSEDKEYS(h), 1);
    EXPECT_EQ(SvIV(*Zarn_hv_fetch(h, "a", 1, 0)), 2);

    // the list result holds as many items as the count says, all live in the hash
    op(OP_AASSIGN, OPf_WANT_LIST);
    r = run2({pv("k"), iv(1), pv("k"), iv(2), pv("j"), iv(3)}, {(SV *)h});
    ASSERT_EQ(r.size(), 4u);
    for (size_t i = 0; i < r.size(); i += 2)
        EXPECT_EQ(r[i + 1], *Zarn_hv_fetch(h, SvPV_nolen(r[i]), (I32)SvCUR(r[i]), 0));

    struct { std::vector<SV *> vals; const char *warning; } cases[] = {
        {{iv(1)}, "Odd number of elements in hash assignment"},
        {{Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)Zarn_newAV()))}, "Reference found where even-sized list expected"},
        {{Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)Zarn_newHV()))}, "Reference found where even-sized list expected"},
        {{pv("a"), iv(1), pv("b")}, "Odd number of elements in hash assignment"},
    };
    for (auto &c : cases) {
        op(OP_AASSIGN, OPf_WANT_VOID);
        err = ob_stderr([&] {
            ZN_stack_sp = base;
            PUSHMARK(ZN_stack_sp);
            for (SV *v : c.vals)
                *++ZN_stack_sp = v;
            PUSHMARK(ZN_stack_sp);
            *++ZN_stack_sp = (SV *)h;
            ZN_op = &fop.base;
            fop.base.op_ppaddr();
            ZN_stack_sp = base;
        });
        EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        // the odd key is stored with an undef value
        SV *last = c.vals.back();
        HE *he = Zarn_hv_fetch_ent(h, last, 0, 0);
        ASSERT_TRUE(he);
        EXPECT_FALSE(SvOK(HeVAL(he)));
    }
}

// ---- elements ----

TEST_F(PpData, ArrayElementsReadCreateAndRefuse)
{
    AV *empty = av_of({});
    op(OP_AELEM, OPf_WANT_SCALAR);
    std::vector<SV *> r = run({(SV *)empty, iv(-1)});
    EXPECT_EQ(r[0], &ZN_sv_undef);
    EXPECT_EQ(AvFILLp(empty), -1);      // rvalues create nothing

    op(OP_AELEM, OPf_WANT_SCALAR | OPf_MOD);
    EXPECT_NE(dies([&] { run({(SV *)empty, iv(-1)}); })
              .find("Modification of non-creatable array value attempted, subscript -1"),
              std::string::npos) << ob_last_die;
    EXPECT_NE(dies([&] { run({(SV *)empty, Zarn_sv_2mortal(Zarn_newSVuv(4294967295u))}); })
              .find("Out of memory during array extend"), std::string::npos) << ob_last_die;

    r = run({(SV *)empty, iv(2)});
    Zarn_sv_setiv(r[0], 5);
    EXPECT_EQ(av_str(empty), "u u 5");

    // an element that must hold an array reference is made one
    op(OP_AELEM, OPf_WANT_SCALAR | OPf_MOD, OPpDEREF_AV);
    r = run({(SV *)empty, iv(0)});
    ASSERT_TRUE(SvROK(r[0]));
    EXPECT_EQ(SvTYPE(SvRV(r[0])), SVt_PVAV);

    // a sub argument that does not exist is a deferred element: reading
    // creates nothing, assigning creates it
    AV *a = av_of({1});
    op(OP_AELEM, OPf_WANT_SCALAR | OPf_MOD, OPpLVAL_DEFER);
    r = run({(SV *)a, iv(3)});
    EXPECT_EQ(SvTYPE(r[0]), SVt_PVLV);
    EXPECT_EQ(AvFILLp(a), 0);
    Zarn_sv_setiv_mg(r[0], 8);
    EXPECT_EQ(av_str(a), "1 u u 8");

    // a reference used as an index warns
    op(OP_AELEM, OPf_WANT_SCALAR);
    std::string err = ob_stderr([&] { run({(SV *)a, Zarn_sv_2mortal(Zarn_newRV((SV *)a))}); });
    EXPECT_NE(err.find("Use of reference \"ARRAY(0x"), std::string::npos) << err;
    EXPECT_NE(err.find("as array index"), std::string::npos) << err;
}

TEST_F(PpData, LocalOfElementsRestoresOrDeletes)
{
    HV *h = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    Zarn_hv_store(h, "old", 3, Zarn_newSViv(1), 0);
    SV *const oldsv = *Zarn_hv_fetch(h, "old", 3, 0);
    ENTER;
    op(OP_HELEM, OPf_WANT_SCALAR | OPf_MOD, OPpLVAL_INTRO);
    Zarn_sv_setiv(run({(SV *)h, pv("old")})[0], 2);
    Zarn_sv_setiv(run({(SV *)h, pv("new")})[0], 3);
    EXPECT_EQ(SvIV(*Zarn_hv_fetch(h, "old", 3, 0)), 2);
    EXPECT_TRUE(Zarn_hv_exists(h, "new", 3));
    LEAVE;
    EXPECT_EQ(*Zarn_hv_fetch(h, "old", 3, 0), oldsv);   // the old scalar itself
    EXPECT_EQ(SvIV(oldsv), 1);
    EXPECT_FALSE(Zarn_hv_exists(h, "new", 3));

    AV *a = av_of({1});
    ENTER;
    op(OP_AELEM, OPf_WANT_SCALAR | OPf_MOD, OPpLVAL_INTRO);
    Zarn_sv_setiv(run({(SV *)a, iv(0)})[0], 7);
    Zarn_sv_setiv(run({(SV *)a, iv(2)})[0], 9);
    EXPECT_EQ(av_str(a), "7 u 9");
    LEAVE;
    EXPECT_EQ(av_str(a), "1");

    // delete local puts the removed value back
    ENTER;
    op(OP_DELETE, OPf_WANT_SCALAR, OPpLVAL_INTRO);
    std::vector<SV *> r = run({(SV *)h, pv("old")});
    EXPECT_EQ(r[0], oldsv);
    EXPECT_FALSE(Zarn_hv_exists(h, "old", 3));
    LEAVE;
    EXPECT_EQ(*Zarn_hv_fetch(h, "old", 3, 0), oldsv);
}

TEST_F(PpData, ExistsAndDelete)
{
    HV *h = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    for (const char *k : {"a", "b", "c"})
        Zarn_hv_store(h, k, 1, Zarn_newSVpv(k, 0), 0);
    op(OP_EXISTS, OPf_WANT_SCALAR);
    EXPECT_EQ(run({(SV *)h, pv("a")})[0], &ZN_sv_yes);
    EXPECT_EQ(run({(SV *)h, pv("z")})[0], &ZN_sv_no);
    AV *a = av_of({1, 2});
    EXPECT_EQ(run({(SV *)a, iv(1)})[0], &ZN_sv_no);     // not marked as an array element
    op(OP_EXISTS, OPf_WANT_SCALAR | OPf_SPECIAL);
    EXPECT_EQ(run({(SV *)a, iv(1)})[0], &ZN_sv_yes);
    EXPECT_NE(dies([&] { run({iv(3), iv(1)}); }).find("Not a HASH reference"), std::string::npos);

    // a slice delete in scalar context gives the value of the last key
    op(OP_DELETE, OPf_WANT_SCALAR, OPpSLICE);
    std::vector<SV *> r = run({pv("a"), pv("b"), (SV *)h}, true);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(str(r[0]), "b");
    EXPECT_EQ(HvUSEDKEYS(h), 1);
    // void context leaves nothing
    op(OP_DELETE, OPf_WANT_VOID);
    EXPECT_TRUE(run({(SV *)h, pv("c")}).empty());
    EXPECT_EQ(HvUSEDKEYS(h), 0);
    op(OP_DELETE, OPf_WANT_SCALAR);
    EXPECT_NE(dies([&] { run({(SV *)a, iv(0)}); }).find("panic: avhv_delete no longer supported"),
              std::string::npos);
}

TEST_F(PpData, HashAndArrayWalks)
{
    HV *h = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    Zarn_hv_store(h, "k", 1, Zarn_newSViv(5), 0);
    op(OP_KEYS, OPf_WANT_LIST);
    EXPECT_EQ(join(run({(SV *)h})), "k");
    op(OP_VALUES, OPf_WANT_LIST);
    EXPECT_EQ(join(run({(SV *)h})), "5");
    op(OP_KEYS, OPf_WANT_SCALAR);
    EXPECT_EQ(ivof(run({(SV *)h})[0]), 1);
    op(OP_EACH, OPf_WANT_LIST);
    EXPECT_EQ(join(run({(SV *)h})), "k,5");
    EXPECT_TRUE(run({(SV *)h}).empty());
    op(OP_BOOLKEYS, OPf_WANT_SCALAR);
    EXPECT_EQ(run({(SV *)h})[0], &ZN_sv_yes);

    // each on an array cycles and starts again
    AV *a = av_of({10, 20});
    op(OP_AEACH, OPf_WANT_LIST);
    EXPECT_EQ(join(run({(SV *)a})), "0,10");
    EXPECT_EQ(join(run({(SV *)a})), "1,20");
    EXPECT_TRUE(run({(SV *)a}).empty());
    EXPECT_EQ(join(run({(SV *)a})), "0,10");
    op(OP_AKEYS, OPf_WANT_LIST);
    EXPECT_EQ(join(run({(SV *)a})), "0,1");
    op(OP_AVALUES, OPf_WANT_SCALAR);
    EXPECT_EQ(ivof(run({(SV *)a})[0]), 2);
}

// ---- dereference ----

TEST_F(PpData, DereferenceUnderStrictRefs)
{
    SV *undef = Zarn_sv_newmortal();
    op(OP_RV2AV, OPf_WANT_LIST);
    std::string err = ob_stderr([&] { EXPECT_TRUE(run({undef}).empty()); });
    EXPECT_NE(err.find("Use of uninitialized value"), std::string::npos) << err;
    op(OP_RV2AV, OPf_WANT_SCALAR);
    err = ob_stderr([&] { EXPECT_EQ(run({undef})[0], &ZN_sv_undef); });
    EXPECT_NE(err.find("Use of uninitialized value"), std::string::npos) << err;

    struct { I32 type; const char *what; } kinds[] = {
        {OP_RV2AV, "an ARRAY"}, {OP_RV2HV, "a HASH"}, {OP_RV2SV, "a SCALAR"}, {OP_RV2GV, "a symbol"},
    };
    for (auto &k : kinds) {
        op(k.type, OPf_WANT_SCALAR, 0x02);
        std::string msg = dies([&] { run({Zarn_sv_newmortal()}); });
        EXPECT_NE(msg.find(std::string("Can't use an undefined value as ") + k.what + " reference"),
                  std::string::npos) << msg;
        msg = dies([&] { run({pv("abcdefghijklmnopqrstuvwxyz0123456789")}); });
        EXPECT_NE(msg.find(std::string("Can't use string (\"abcdefghijklmnopqrstuvwxyz012345\"...) as ")
                           + k.what + " ref while \"strict refs\" in use"), std::string::npos) << msg;
        msg = dies([&] { run({pv("short")}); });
        EXPECT_NE(msg.find("(\"short\") as"), std::string::npos) << msg;
    }

    op(OP_RV2HV, OPf_WANT_LIST | OPf_REF);
    EXPECT_NE(dies([&] { run({Zarn_sv_2mortal(Zarn_newRV((SV *)av_of({})))}); })
              .find("Not a HASH reference"), std::string::npos);
    op(OP_RV2SV, OPf_WANT_SCALAR);
    EXPECT_NE(dies([&] { run({Zarn_sv_2mortal(Zarn_newRV((SV *)av_of({})))}); })
              .find("Not a SCALAR reference"), std::string::npos);
    op(OP_RV2AV, OPf_WANT_LIST | OPf_MOD, OPpLVAL_INTRO);
    EXPECT_NE(dies([&] { run({Zarn_sv_2mortal(Zarn_newRV((SV *)av_of({})))}); })
              .find("Can't localize through a reference"), std::string::npos);

    // a reference flattens; a name reaches the package array
    op(OP_RV2AV, OPf_WANT_LIST);
    EXPECT_EQ(join(run({Zarn_sv_2mortal(Zarn_newRV((SV *)av_of({4, 5})))})), "4,5");
    AV *named = GvAVn(Zarn_gv_fetchpv("main::data_named", GV_ADD, SVt_PVAV));
    Zarn_av_push(named, Zarn_newSViv(3));
    EXPECT_EQ(join(run({pv("main::data_named")})), "3");
}

TEST_F(PpData, VivificationOfUndefinedScalars)
{
    SV *x = Zarn_sv_newmortal();
    Zarn_vivify_ref(x, OPpDEREF_HV);
    ASSERT_TRUE(SvROK(x));
    EXPECT_EQ(SvTYPE(SvRV(x)), SVt_PVHV);
    SV *ro = Zarn_sv_newmortal();
    SvREADONLY_on(ro);
    EXPECT_NE(dies([&] { Zarn_vivify_ref(ro, OPpDEREF_AV); })
              .find("Modification of a read-only value attempted"), std::string::npos);

    // $$x{...} through rv2sv with OPpDEREF; a string is cleared first
    SV *s = Zarn_sv_2mortal(Zarn_newSV(0));
    op(OP_RV2SV, OPf_WANT_SCALAR | OPf_MOD, OPpDEREF_AV);
    std::vector<SV *> r = run({Zarn_sv_2mortal(Zarn_newRV(s))});
    EXPECT_EQ(r[0], s);
    ASSERT_TRUE(SvROK(s));
    EXPECT_EQ(SvTYPE(SvRV(s)), SVt_PVAV);

    // an undefined scalar globbed with OPpDEREF gets a glob of its own
    SV *fh = Zarn_sv_newmortal();
    op(OP_RV2GV, OPf_WANT_SCALAR | OPf_MOD, OPpDEREF_SV);
    fop.base.op_targ = 0;
    r = run({fh});
    ASSERT_TRUE(SvROK(fh));
    EXPECT_TRUE(isGV_with_GP(SvRV(fh)));
    EXPECT_EQ(r[0], SvRV(fh));
}

// ---- references ----

TEST_F(PpData, ReferencesAndTheirNames)
{
    struct { SV *referent; const char *name; } cases[] = {
        {Zarn_newSViv(1), "SCALAR"},
        {Zarn_newRV_noinc(Zarn_newSViv(1)), "REF"},
        {(SV *)Zarn_newAV(), "ARRAY"},
        {(SV *)Zarn_newHV(), "HASH"},
        {(SV *)Zarn_newSV_type(SVt_PVCV), "CODE"},
    };
    for (auto &c : cases) {
        op(OP_SREFGEN, OPf_WANT_SCALAR);
        SV *ref = run({c.referent})[0];
        ASSERT_TRUE(SvROK(ref));
        EXPECT_EQ(SvRV(ref), c.referent);
        op(OP_REF, OPf_WANT_SCALAR);
        EXPECT_EQ(str(run({ref})[0]), c.name);
        SvREFCNT_dec(c.referent);
    }
    op(OP_REF, OPf_WANT_SCALAR);
    EXPECT_EQ(run({iv(3)})[0], &ZN_sv_no);

    // an op's target is copied, so two references do not alias
    SV *tmp = Zarn_sv_2mortal(Zarn_newSViv(9));
    SvPADTMP_on(tmp);
    op(OP_SREFGEN, OPf_WANT_SCALAR);
    EXPECT_NE(SvRV(run({tmp})[0]), tmp);

    // \(LIST): one reference each, or one to the last
    SV *a = iv(1), *b = iv(2);
    op(OP_REFGEN, OPf_WANT_LIST);
    std::vector<SV *> r = run({a, b}, true);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(SvRV(r[1]), b);
    op(OP_REFGEN, OPf_WANT_SCALAR);
    r = run({a, b}, true);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(SvRV(r[0]), b);
    EXPECT_EQ(SvRV(run({}, true)[0]), &ZN_sv_undef);

    // bless into a named class, into '' with a warning, never into a reference
    SV *obj = Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)Zarn_newHV()));
    op(OP_BLESS, OPf_WANT_SCALAR, 2);
    run({obj, pv("Data::Thing")}, true);
    op(OP_REF, OPf_WANT_SCALAR);
    EXPECT_EQ(str(run({obj})[0]), "Data::Thing");
    op(OP_BLESS, OPf_WANT_SCALAR, 2);
    std::string err = ob_stderr([&] { run({obj, pv("")}, true); });
    EXPECT_NE(err.find("Explicit blessing to '' (assuming package main)"), std::string::npos) << err;
    op(OP_REF, OPf_WANT_SCALAR);
    EXPECT_EQ(str(run({obj})[0]), "main");
    op(OP_BLESS, OPf_WANT_SCALAR, 2);
    EXPECT_NE(dies([&] { run({obj, obj}, true); }).find("Attempt to bless into a reference"),
              std::string::npos);
}

TEST_F(PpData, GlobSlots)
{
    GV *gv = Zarn_gv_fetchpv("Data::G::thing", GV_ADD, SVt_PVGV);
    (void)GvAVn(gv);
    struct { const char *key; bool defined; } cases[] = {
        {"SCALAR", true}, {"ARRAY", true}, {"HASH", false}, {"CODE", false}, {"IO", false},
        {"GLOB", true}, {"NAME", true}, {"PACKAGE", true}, {"scalar", false}, {"ARRAYS", false},
    };
    op(OP_GELEM, OPf_WANT_SCALAR);
    for (auto &c : cases) {
        SV *r = run({(SV *)gv, pv(c.key)})[0];
        EXPECT_EQ(SvOK(r) != 0, c.defined) << c.key;
    }
    EXPECT_EQ(str(run({(SV *)gv, pv("NAME")})[0]), "thing");
    EXPECT_EQ(str(run({(SV *)gv, pv("PACKAGE")})[0]), "Data::G");
    EXPECT_EQ(SvRV(run({(SV *)gv, pv("GLOB")})[0]), (SV *)gv);
    std::string err = ob_stderr([&] { run({(SV *)gv, pv("FILEHANDLE")}); });
    EXPECT_NE(err.find("Use of *glob{FILEHANDLE} is deprecated"), std::string::npos) << err;
}

// *new = \&proxy in void context: the new name becomes a proxy constant
// too, without a glob being built for it.
TEST_F(PpData, CodeRefAssignedToANameCopiesAProxyConstant)
{
    SV *const value = Zarn_newSViv(42);
    SV *const entry = Zarn_newRV_noinc(value);
    Zarn_hv_store(ZN_defstash, "data_pc", 7, entry, 0);
    op(OP_SASSIGN, OPf_WANT_VOID, OPpASSIGN_CV_TO_GV);
    run({Zarn_sv_2mortal(Zarn_newRV(entry)), pv("main::data_pc_copy")});
    SV *const copy = (SV *)Zarn_gv_fetchsv(pv("main::data_pc_copy"), GV_NOINIT, SVt_PVCV);
    ASSERT_TRUE(copy);
    EXPECT_NE(SvTYPE(copy), SVt_PVGV);
    ASSERT_TRUE(SvROK(copy));
    EXPECT_EQ(SvRV(copy), value);
}

TEST_F(PpData, UndefOfEachKind)
{
    SV *s = Zarn_sv_2mortal(Zarn_newSVpv("text", 0));
    op(OP_UNDEF, OPf_WANT_SCALAR, 1);
    EXPECT_EQ(run({s})[0], &ZN_sv_undef);
    EXPECT_FALSE(SvOK(s));
    EXPECT_EQ(SvPVX(s), nullptr);          // the buffer is freed
    AV *a = av_of({1, 2});
    run({(SV *)a});
    EXPECT_EQ(AvFILLp(a), -1);
    GV *gv = Zarn_gv_fetchpv("Data::U::g", GV_ADD, SVt_PVGV);
    Zarn_sv_setiv(GvSVn(gv), 4);
    run({(SV *)gv});
    ASSERT_TRUE(GvGP(gv));
    ASSERT_TRUE(GvSV(gv));
    EXPECT_FALSE(SvOK(GvSV(gv)));
    op(OP_UNDEF, OPf_WANT_SCALAR, 0);
    EXPECT_EQ(run({})[0], &ZN_sv_undef);
}

// ---- slices and lists ----

TEST_F(PpData, ListSlices)
{
    struct { std::vector<IV> subs; I32 want; const char *result; } cases[] = {
        {{5}, OPf_WANT_LIST, ""},
        {{1, 5}, OPf_WANT_LIST, "2,u"},
        {{-1}, OPf_WANT_LIST, "3"},
        {{0, 1}, OPf_WANT_SCALAR, "2"},
        {{9}, OPf_WANT_SCALAR, "u"},
    };
    for (auto &c : cases) {
        op(OP_LSLICE, (U8)c.want);
        ZN_stack_sp = base;
        PUSHMARK(ZN_stack_sp);
        for (IV s : c.subs)
            *++ZN_stack_sp = iv(s);
        PUSHMARK(ZN_stack_sp);
        for (IV v : {1, 2, 3})
            *++ZN_stack_sp = iv(v);
        ZN_op = &fop.base;
        fop.base.op_ppaddr();
        std::vector<SV *> r(base + 1, ZN_stack_sp + 1);
        ZN_stack_sp = base;
        EXPECT_EQ(join(r), c.result);
    }
    // the slice of an empty list is empty
    op(OP_LSLICE, OPf_WANT_LIST);
    EXPECT_TRUE(run2({iv(0)}, {}).empty());
}

TEST_F(PpData, ArrayAndHashSlices)
{
    AV *a = av_of({1, 2, 3});
    op(OP_ASLICE, OPf_WANT_LIST);
    EXPECT_EQ(join(run({iv(2), iv(-1), iv(7), (SV *)a}, true)), "3,3,u");
    op(OP_ASLICE, OPf_WANT_SCALAR);
    EXPECT_EQ(join(run({iv(0), iv(1), (SV *)a}, true)), "2");

    HV *h = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    op(OP_HSLICE, OPf_WANT_LIST | OPf_MOD);
    std::vector<SV *> r = run({pv("x"), pv("y"), (SV *)h}, true);
    ASSERT_EQ(r.size(), 2u);
    Zarn_sv_setiv(r[1], 6);
    EXPECT_EQ(SvIV(*Zarn_hv_fetch(h, "y", 1, 0)), 6);

    // local @h{...}: a missing key goes away again
    ENTER;
    op(OP_HSLICE, OPf_WANT_LIST | OPf_MOD, OPpLVAL_INTRO);
    run({pv("y"), pv("w"), (SV *)h}, true);
    EXPECT_TRUE(Zarn_hv_exists(h, "w", 1));
    LEAVE;
    EXPECT_FALSE(Zarn_hv_exists(h, "w", 1));
    EXPECT_EQ(SvIV(*Zarn_hv_fetch(h, "y", 1, 0)), 6);
}

TEST_F(PpData, Splice)
{
    struct { std::vector<IV> args; I32 want; const char *removed; const char *left; } cases[] = {
        {{1, 2}, OPf_WANT_LIST, "2,3", "1 4 5"},
        {{1}, OPf_WANT_LIST, "2,3,4,5", "1"},
        {{-2, 1}, OPf_WANT_LIST, "4", "1 2 3 5"},
        {{1, -1}, OPf_WANT_LIST, "2,3,4", "1 5"},
        {{1, 2}, OPf_WANT_SCALAR, "3", "1 4 5"},
        {{5}, OPf_WANT_SCALAR, "u", "1 2 3 4 5"},
        {{1, 1, 8, 9, 10}, OPf_WANT_LIST, "2", "1 8 9 10 3 4 5"},
        {{3, 0, 7}, OPf_WANT_LIST, "", "1 2 3 7 4 5"},
        {{0, 4, 6}, OPf_WANT_LIST, "1,2,3,4", "6 5"},
        {{}, OPf_WANT_LIST, "1,2,3,4,5", ""},
    };
    for (auto &c : cases) {
        AV *a = av_of({1, 2, 3, 4, 5});
        op(OP_SPLICE, (U8)c.want);
        ZN_stack_sp = base;
        PUSHMARK(ZN_stack_sp);
        *++ZN_stack_sp = (SV *)a;
        for (IV v : c.args)
            *++ZN_stack_sp = iv(v);
        ZN_op = &fop.base;
        fop.base.op_ppaddr();
        std::vector<SV *> r(base + 1, ZN_stack_sp + 1);
        ZN_stack_sp = base;
        EXPECT_EQ(join(r), c.removed);
        EXPECT_EQ(av_str(a), c.left);
    }

    // a shift leaves room at the front that a growing splice reuses
    AV *a = av_of({1, 2, 3, 4, 5, 6});
    SvREFCNT_dec(Zarn_av_shift(a));
    SvREFCNT_dec(Zarn_av_shift(a));
    op(OP_SPLICE, OPf_WANT_VOID);
    run({(SV *)a, iv(1), iv(0), iv(8), iv(9)}, true);
    EXPECT_EQ(av_str(a), "3 8 9 4 5 6");

    // the front room a shrinking splice leaves is taken back by unshift
    AV *b = av_of({1, 2, 3, 4, 5});
    op(OP_SPLICE, OPf_WANT_LIST);
    SV *removed = run({(SV *)b, iv(0), iv(1)}, true)[0];
    const U32 count = SvREFCNT(removed);
    Zarn_av_unshift(b, 1);
    Zarn_av_store(b, 0, Zarn_newSViv(9));
    EXPECT_EQ(SvREFCNT(removed), count);    // the old slot no longer points at it
    EXPECT_EQ(av_str(b), "9 2 3 4 5");
    SvREFCNT_dec(Zarn_av_pop(b));
    EXPECT_EQ(av_str(b), "9 2 3 4");

    AV *three = av_of({1, 2, 3});
    op(OP_SPLICE, OPf_WANT_LIST);
    std::string err = ob_stderr([&] { EXPECT_TRUE(run({(SV *)three, iv(10)}, true).empty()); });
    EXPECT_NE(err.find("splice() offset past end of array"), std::string::npos) << err;
    EXPECT_NE(dies([&] { run({(SV *)three, iv(-10)}, true); })
              .find("Modification of non-creatable array value attempted, subscript -10"),
              std::string::npos) << ob_last_die;
}

// Random splices, shifts and unshifts against a model: the moves that reuse
// room at either end must keep every element once and only once.
TEST_F(PpData, SpliceMatchesAModel)
{
    AV *a = Zarn_newAV();       // not a temporary: the loop frees those
    std::vector<IV> model;
    unsigned seed = 12345;
    auto rnd = [&](unsigned n) { seed = seed * 1103515245u + 12345u; return n ? (seed >> 16) % n : 0; };
    IV next = 0;
    for (int step = 0; step < 3000; step++) {
        const unsigned what = rnd(10);
        if (what == 0 && !model.empty()) {
            SvREFCNT_dec(Zarn_av_shift(a));
            model.erase(model.begin());
        } else if (what == 1) {
            Zarn_av_unshift(a, 1);
            Zarn_av_store(a, 0, Zarn_newSViv(next));
            model.insert(model.begin(), next++);
        } else {
            const I32 size = (I32)model.size();
            const I32 off = (I32)rnd((unsigned)size + 1);
            const I32 len = (I32)rnd((unsigned)(size - off) + 1);
            const I32 add = (I32)rnd(4);
            op(OP_SPLICE, OPf_WANT_LIST);
            ZN_stack_sp = base;
            PUSHMARK(ZN_stack_sp);
            *++ZN_stack_sp = (SV *)a;
            *++ZN_stack_sp = iv(off);
            *++ZN_stack_sp = iv(len);
            std::vector<IV> ins;
            for (I32 k = 0; k < add; k++) {
                ins.push_back(next);
                *++ZN_stack_sp = iv(next++);
            }
            ZN_op = &fop.base;
            fop.base.op_ppaddr();
            std::vector<SV *> r(base + 1, ZN_stack_sp + 1);
            ZN_stack_sp = base;
            ASSERT_EQ((I32)r.size(), len);
            for (I32 k = 0; k < len; k++)
                ASSERT_EQ(SvIV(r[k]), model[off + k]);
            model.erase(model.begin() + off, model.begin() + off + len);
            model.insert(model.begin() + off, ins.begin(), ins.end());
        }
        ASSERT_EQ(AvFILLp(a) + 1, (I32)model.size()) << "step " << step;
        for (size_t k = 0; k < model.size(); k++) {
            SV *const e = AvARRAY(a)[k];
            ASSERT_TRUE(e);
            ASSERT_EQ(SvIVX(e), model[k]) << "step " << step;
            ASSERT_EQ(SvREFCNT(e), 1u) << "step " << step;
        }
        if (step % 50 == 0)
            FREETMPS;
    }
    SvREFCNT_dec(a);
}

TEST_F(PpData, PushPopShiftUnshift)
{
    AV *a = av_of({2});
    op(OP_PUSH, OPf_WANT_SCALAR);
    EXPECT_EQ(ivof(run({(SV *)a, iv(3), iv(4)}, true)[0]), 3);
    op(OP_UNSHIFT, OPf_WANT_SCALAR);
    EXPECT_EQ(ivof(run({(SV *)a, iv(0), iv(1)}, true)[0]), 5);
    EXPECT_EQ(av_str(a), "0 1 2 3 4");
    op(OP_SHIFT, OPf_WANT_SCALAR);
    EXPECT_EQ(ivof(run({(SV *)a})[0]), 0);
    op(OP_POP, OPf_WANT_SCALAR);
    EXPECT_EQ(ivof(run({(SV *)a})[0]), 4);
    EXPECT_EQ(av_str(a), "1 2 3");
    AV *empty = av_of({});
    EXPECT_EQ(run({(SV *)empty})[0], &ZN_sv_undef);
    // pushed values are copies
    SV *v = iv(7);
    op(OP_PUSH, OPf_WANT_VOID);
    EXPECT_TRUE(run({(SV *)a, v}, true).empty());
    Zarn_sv_setiv(v, 8);
    EXPECT_EQ(av_str(a), "1 2 3 7");
}

TEST_F(PpData, ReverseListsStringsAndArraysInPlace)
{
    op(OP_REVERSE, OPf_WANT_LIST);
    EXPECT_EQ(join(run({iv(1), iv(2), iv(3)}, true)), "3,2,1");

    struct { std::vector<const char *> items; const char *result; } cases[] = {
        {{"abc"}, "cba"}, {{"ab", "cd"}, "dcba"}, {{"x"}, "x"},
        {{"a\xc3\xa9z"}, "z\xc3\xa9" "a"},
    };
    for (auto &c : cases) {
        op(OP_REVERSE, OPf_WANT_SCALAR);
        ZN_stack_sp = base;
        PUSHMARK(ZN_stack_sp);
        for (const char *s : c.items) {
            SV *sv = pv(s);
            if (strchr(s, '\xc3'))
                SvUTF8_on(sv);
            *++ZN_stack_sp = sv;
        }
        ZN_op = &fop.base;
        fop.base.op_ppaddr();
        std::vector<SV *> r(base + 1, ZN_stack_sp + 1);
        ZN_stack_sp = base;
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(str(r[0]), c.result);
    }

    // @a = reverse @a swaps the slots of the array itself
    AV *a = av_of({1, 2, 3, 4});
    op(OP_REVERSE, OPf_WANT_LIST, OPpREVERSE_INPLACE);
    ZN_stack_sp = base;
    PUSHMARK(ZN_stack_sp);
    PUSHMARK(ZN_stack_sp);
    *++ZN_stack_sp = (SV *)a;
    ZN_op = &fop.base;
    fop.base.op_ppaddr();
    ZN_stack_sp = base;
    EXPECT_EQ(av_str(a), "4 3 2 1");
}

TEST_F(PpData, AnonymousConstructors)
{
    op(OP_ANONLIST, OPf_WANT_SCALAR | OPf_SPECIAL);
    SV *v = iv(1);
    SV *r = run({v, iv(2)}, true)[0];
    ASSERT_TRUE(SvROK(r));
    AV *av = (AV *)SvRV(r);
    EXPECT_EQ(av_str(av), "1 2");
    EXPECT_NE(AvARRAY(av)[0], v);          // copies

    op(OP_ANONHASH, OPf_WANT_SCALAR | OPf_SPECIAL);
    std::string err = ob_stderr([&] { r = run({pv("a"), iv(1), pv("a"), iv(3), pv("b")}, true)[0]; });
    EXPECT_NE(err.find("Odd number of elements in anonymous hash"), std::string::npos) << err;
    HV *hv = (HV *)SvRV(r);
    EXPECT_EQ(HvUSEDKEYS(hv), 2);
    EXPECT_EQ(SvIV(*Zarn_hv_fetch(hv, "a", 1, 0)), 3);      // a later key wins
    EXPECT_FALSE(SvOK(*Zarn_hv_fetch(hv, "b", 1, 0)));
}

TEST_F(PpData, LexicalContainersAndArrayLength)
{
    PADOFFSET slot;
    declare("@data_a", &slot);
    AV *av = (AV *)ZN_curpad[slot];
    Zarn_av_push(av, Zarn_newSViv(4));
    Zarn_av_store(av, 2, Zarn_newSViv(6));      // a hole at 1
    op(OP_PADAV, OPf_WANT_LIST, 0, slot);
    EXPECT_EQ(join(run({})), "4,u,6");
    op(OP_PADAV, OPf_WANT_SCALAR, 0, slot);
    EXPECT_EQ(ivof(run({})[0]), 3);
    op(OP_AV2ARYLEN, OPf_WANT_SCALAR);
    EXPECT_EQ(ivof(run({(SV *)av})[0]), 2);
    // the lvalue form is the same magic scalar every time, and sets the length
    op(OP_AV2ARYLEN, OPf_WANT_SCALAR | OPf_MOD);
    SV *len = run({(SV *)av})[0];
    EXPECT_EQ(run({(SV *)av})[0], len);
    Zarn_sv_setiv_mg(len, 0);
    EXPECT_EQ(AvFILLp(av), 0);

    PADOFFSET hslot;
    declare("%data_h", &hslot);
    Zarn_hv_store((HV *)ZN_curpad[hslot], "q", 1, Zarn_newSViv(1), 0);
    op(OP_PADHV, OPf_WANT_LIST, 0, hslot);
    EXPECT_EQ(join(run({})), "q,1");
}

} // namespace
