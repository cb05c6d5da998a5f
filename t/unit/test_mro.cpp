// Method lookup: the depth-first order, the per-glob cache and its
// invalidation, SUPER::, the import no-op, AUTOLOAD and the errors.
#include "life_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Builds small packages in a live interpreter, by filling their ISA arrays and installing native
// subs, and checks which sub or glob a lookup returns. The subs do nothing and are told apart by
// address alone. One interpreter serves the whole suite and packages outlive the test that made
// them, so each test keeps to its own name prefix. After a change to parents or subs, the matching
// "changed" function is called before the next lookup, so that cached answers are dropped.
static void xs_noop(CV *) {}

class Mro : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(life_boot({"zarn", "-e", "1"}), 0); }

    // Creates the package if it does not exist, so a name that is meant to stay unknown must not
    // be passed through here.
    static HV *cls(const char *name) { return Zarn_gv_stashpv(name, GV_ADD); }

    // Replaces the whole parent list, so calling it with an empty list makes the package a root.
    static void isa(const char *name, std::vector<const char *> parents)
    {
        HV *stash = cls(name);
        GV *gv = Zarn_gv_fetchpvn_flags((std::string(name) + "::ISA").c_str(),
                                        strlen(name) + 5, GV_ADD, SVt_PVAV);
        // The length adds 5 for "::ISA": "Dia::A" has 6 characters, which gives 11.
        AV *av = GvAVn(gv);
        Zarn_av_clear(av);
        for (const char *p : parents)
            Zarn_av_push(av, Zarn_newSVpv(p, 0));
        Zarn_mro_isa_changed_in(stash);
    }

    static CV *def(const std::string &full)
    {
        CV *cv = Zarn_newXS(full.c_str(), xs_noop, __FILE__);
        return cv;
    }

    static std::vector<std::string> linear(const char *name)
    {
        std::vector<std::string> r;
        AV *av = Zarn_mro_get_linear_isa(cls(name));
        // AvFILLp is the highest index, so it is -1 for an empty array and the loop does not run.
        for (I32 i = 0; i <= AvFILLp(av); i++)
            r.push_back(SvPV_nolen(AvARRAY(av)[i]));
        return r;
    }

    static CV *found(const char *cl, const char *meth)
    {
        // The last argument turns autoloading off, so a missing method comes back as null. The
        // import marker is not a real glob, so its sub slot must not be read.
        GV *gv = Zarn_gv_fetchmethod_autoload(cls(cl), meth, 0);
        return gv && gv != (GV *)&ZN_sv_yes ? GvCV(gv) : nullptr;
    }

    static std::string croaks(const std::function<void()> &f)
    {
        dJMPENV;
        int ret;
        Zarn_sv_setpvn(GvSVn(ZN_errgv), "", 0);
        const I32 old_eval = ZN_in_eval;
        ZN_in_eval = 1;     /* a croak sets $@ and jumps here */
        // Sets ret to 0 on the way in. A croak inside f comes back to this point with another
        // value, so f is not run again and the function returns the error text, or an empty string
        // if nothing croaked.
        JMPENV_PUSH(ret);
        if (ret == 0)
            f();
        JMPENV_POP;
        ZN_in_eval = old_eval;
        return ret ? life_errsv() : std::string();
    }
};

TEST_F(Mro, DiamondIsDepthFirstFirstOccurrenceWins)
{
    isa("Dia::A", {});
    isa("Dia::B", {"Dia::A"});
    isa("Dia::C", {"Dia::A"});
    isa("Dia::D", {"Dia::B", "Dia::C"});
    // The walk goes from D to B and on to B's parent A before it reaches C. The A below C is
    // dropped because it has been seen already.
    EXPECT_EQ(linear("Dia::D"),
              (std::vector<std::string>{"Dia::D", "Dia::B", "Dia::A", "Dia::C"}));
    // a parent that is no package stays in the order
    isa("Dia::E", {"Dia::Nowhere", "Dia::A"});
    EXPECT_EQ(linear("Dia::E"),
              (std::vector<std::string>{"Dia::E", "Dia::Nowhere", "Dia::A"}));
    // the isa set knows every ancestor and UNIVERSAL
    HV *set = HvMROMETA(cls("Dia::D"))->isa;
    ASSERT_NE(set, nullptr);
    // UNIVERSAL is in the set although the linear order above does not list it.
    for (const char *n : {"Dia::D", "Dia::B", "Dia::A", "Dia::C", "UNIVERSAL"})
        EXPECT_TRUE(Zarn_hv_exists(set, n, (I32)strlen(n))) << n;
}

TEST_F(Mro, InheritedMethodsAreCachedAndInvalidated)
{
    isa("Cache::Base", {});
    isa("Cache::Kid", {"Cache::Base"});
    CV *base_m = def("Cache::Base::m");
    EXPECT_EQ(found("Cache::Kid", "m"), base_m);
    // the kid's glob now caches it
    SV **gvp = Zarn_hv_fetch(cls("Cache::Kid"), "m", 1, 0);
    ASSERT_NE(gvp, nullptr);
    EXPECT_EQ(GvCV((GV *)*gvp), base_m);
    // A nonzero generation marks a cached sub, as opposed to one that the package defines itself.
    EXPECT_NE(GvCVGEN((GV *)*gvp), 0u);
    // redefining in the parent reaches the kid through its generation
    CV *base_m2 = def("Cache::Base::m");
    Zarn_mro_method_changed_in(cls("Cache::Base"));
    // Compares with the sub that the parent's glob holds now, whichever address the redefinition
    // left there.
    EXPECT_EQ(found("Cache::Kid", "m"), GvCV(Zarn_gv_fetchpv("Cache::Base::m", 0, SVt_PVCV)));
    (void)base_m2;
    // a method of the kid itself wins at once
    CV *own = def("Cache::Kid::m");
    Zarn_mro_method_changed_in(cls("Cache::Kid"));
    EXPECT_EQ(found("Cache::Kid", "m"), own);
}

TEST_F(Mro, MissingMethodIsCachedUntilUniversalGetsIt)
{
    isa("Neg::K", {});
    // This miss has to come before the definition, because it is what puts the negative answer in
    // the cache.
    EXPECT_EQ(found("Neg::K", "late_method"), nullptr);
    CV *u = def("UNIVERSAL::late_method");
    Zarn_mro_method_changed_in(cls("UNIVERSAL"));
    EXPECT_EQ(found("Neg::K", "late_method"), u);
}

TEST_F(Mro, SuperSearchesTheParentsOfTheCurrentPackage)
{
    isa("Sup::P", {});
    isa("Sup::Q", {"Sup::P"});
    CV *pm = def("Sup::P::hello");
    // Sup::Q has a hello of its own, so getting the parent's sub shows that the search skips the
    // package itself.
    def("Sup::Q::hello");
    HV *const oldstash = CopSTASH(ZN_curcop);
    CopSTASH_set(ZN_curcop, cls("Sup::Q"));
    GV *gv = Zarn_gv_fetchmethod_flags(cls("Sup::Q"), "SUPER::hello", 0);
    // SUPER:: goes by the package of the current op, which is global state. It is restored before
    // the ASSERT, which would leave the test early on failure.
    CopSTASH_set(ZN_curcop, oldstash);
    ASSERT_NE(gv, nullptr);
    EXPECT_EQ(GvCV(gv), pm);
    // the qualified form names the package itself
    gv = Zarn_gv_fetchmethod_flags(cls("Sup::Q"), "Sup::Q::SUPER::hello", 0);
    ASSERT_NE(gv, nullptr);
    EXPECT_EQ(GvCV(gv), pm);
}

TEST_F(Mro, ImportIsANoOpAndMissingMethodsCroak)
{
    isa("Err::C", {});
    EXPECT_EQ(Zarn_gv_fetchmethod_flags(cls("Err::C"), "import", 0), (GV *)&ZN_sv_yes);
    EXPECT_EQ(Zarn_gv_fetchmethod_flags(cls("Err::C"), "unimport", 0), (GV *)&ZN_sv_yes);
    std::string e = croaks([] {
        Zarn_gv_fetchmethod_flags(cls("Err::C"), "nope", GV_AUTOLOAD | GV_CROAK);
    });
    // Position 0 means that the message starts with this text, and whatever follows it is left
    // open.
    EXPECT_EQ(e.find("Can't locate object method \"nope\" via package \"Err::C\""), 0u) << e;
    SV *name = Zarn_sv_2mortal(Zarn_newSVpv("Not::Loaded", 0));
    // The lookup also takes a plain string value in place of a package, hence the cast. This is
    // how a package that was never loaded gets named in the error.
    e = croaks([name] { Zarn_gv_fetchmethod_flags((HV *)name, "new", GV_CROAK); });
    EXPECT_EQ(e.find("Can't locate object method \"new\" via package \"Not::Loaded\" "
                     "(perhaps you forgot to load \"Not::Loaded\"?)"), 0u) << e;
}

TEST_F(Mro, RecursiveInheritanceCroaks)
{
    isa("Loop::A", {});
    isa("Loop::B", {"Loop::A"});
    GV *gv = Zarn_gv_fetchpv("Loop::A::ISA", GV_ADD, SVt_PVAV);
    // the push itself runs the isa magic, which relinearises
    std::string e = croaks([gv] {
        // This may already croak, and then the next line is not reached. Either package can be the
        // one named, so the check below stops at "Loop::".
        Zarn_av_push(GvAVn(gv), Zarn_newSVpv("Loop::B", 0));
        Zarn_mro_isa_changed_in(cls("Loop::A"));
    });
    EXPECT_NE(e.find("Recursive inheritance detected in package 'Loop::"), std::string::npos) << e;
    // Clearing can trigger the same magic, so it is guarded too. The loop has to go because the
    // interpreter is shared with the other tests.
    croaks([gv] { Zarn_av_clear(GvAVn(gv)); });
    Zarn_mro_isa_changed_in(cls("Loop::A"));
    EXPECT_EQ(linear("Loop::B"), (std::vector<std::string>{"Loop::B", "Loop::A"}));
}

TEST_F(Mro, AutoloadServesAStubAndSetsTheVariable)
{
    isa("Auto::C", {});
    def("Auto::C::AUTOLOAD");
    // a declared stub of the method
    CV *stub = (CV *)Zarn_newSV_type(SVt_PVCV);
    GV *sgv = Zarn_gv_fetchpv("Auto::C::later", GV_ADD, SVt_PVCV);
    GvCV(sgv) = stub;
    CvGV(stub) = sgv;
    GV *gv = Zarn_gv_fetchmethod_flags(cls("Auto::C"), "later", GV_AUTOLOAD);
    ASSERT_NE(gv, nullptr);
    EXPECT_STREQ(GvNAME(gv), "AUTOLOAD");
    // a missing method autoloads too; a native AUTOLOAD is told through its record
    gv = Zarn_gv_fetchmethod_flags(cls("Auto::C"), "missing", GV_AUTOLOAD);
    ASSERT_NE(gv, nullptr);
    CV *acv = GvCV(gv);
    // The wanted name is stored in the string part of the sub itself, so it is read with its
    // stored length.
    EXPECT_EQ(std::string(SvPVX(acv), SvCUR(acv)), "missing");
    // AUTOLOAD itself never autoloads
    EXPECT_EQ(Zarn_gv_autoload4(cls("Auto::C"), "AUTOLOAD", 8, 1), nullptr);
}
