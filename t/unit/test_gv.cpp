// Globs and stashes: the central lookup, glob bodies, full names, the
// magic special names get when their glob is created.
#include "magic_support.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// With the defaults a bare name is created as a scalar if it is absent; pass flags 0 to look
// without creating. The length comes from strlen, so a name cannot hold a NUL byte.
GV *fetch(const char *name, I32 flags = GV_ADD, I32 type = SVt_PV)
{
    return Zarn_gv_fetchpvn_flags(name, (STRLEN)strlen(name), flags, type);
}

// The target starts without a string, so "<undef>" tells a glob that has no name to give from one
// whose name is empty.
std::string fullname(GV *gv, bool keepmain, const char *prefix = nullptr)
{
    SV *sv = Zarn_newSV(0);
    Zarn_gv_fullname4(sv, gv, prefix, keepmain);
    std::string s = SvPOK(sv) ? std::string(SvPVX(sv), SvCUR(sv)) : "<undef>";
    SvREFCNT_dec(sv);
    return s;
}

// Tests here switch the current statement and the strict hints, so both are put back after each
// one; a leftover strict bit would make plain lookups in the next test queue errors.
struct Gv : ::testing::Test {
    void SetUp() override { mgt_init(); }
    void TearDown() override
    {
        ZN_curcop = mgt_runtime_cop();
        ZN_hints = 0;
    }
};

TEST_F(Gv, QualifiedAndPlainNamesMeetInOneGlob)
{
    // The spellings below must reach the same glob: a leading "::", one or several "main::" parts
    // and a leading "*" add nothing to the name.
    GV *x = fetch("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(fetch("::x"), x);
    EXPECT_EQ(fetch("main::x"), x);
    EXPECT_EQ(fetch("main::main::x"), x);
    EXPECT_EQ(fetch("*main::x"), x);
    EXPECT_EQ(GvSTASH(x), ZN_defstash);

    GV *mainmain = fetch("main::", GV_ADD, SVt_PVHV);
    ASSERT_NE(mainmain, nullptr);
    // The root stash holds itself under "main::", which is why "main::main::x" above ends at the
    // same place as "x".
    EXPECT_EQ(GvHV(mainmain), ZN_defstash);

    GV *bar = fetch("Foo::bar");
    EXPECT_EQ(fetch("Foo'bar"), bar);
    EXPECT_EQ(fetch("*Foo::bar"), bar);
    GV *foo = fetch("Foo::", GV_ADD, SVt_PVHV);
    ASSERT_TRUE(foo && GvHV(foo));
    EXPECT_STREQ(HvNAME_get(GvHV(foo)), "Foo");
    EXPECT_EQ(GvSTASH(bar), GvHV(foo));

    // a trailing apostrophe is part of the name
    GV *tick = fetch("Foo'");
    EXPECT_STREQ(GvNAME(tick), "Foo'");
    EXPECT_EQ(GvSTASH(tick), ZN_defstash);

    GV *deep = fetch("A::B::c");
    // A nested stash carries its whole path as its name, not just the last part "B".
    EXPECT_STREQ(HvNAME_get(GvSTASH(deep)), "A::B");
    EXPECT_EQ(Zarn_gv_stashpv("A::B", 0), GvSTASH(deep));
    EXPECT_EQ(Zarn_gv_stashpv("No::Such", 0), nullptr);

    // without adding nothing is created
    EXPECT_EQ(fetch("never_seen", 0), nullptr);
    EXPECT_EQ(fetch("Never::seen", 0), nullptr);
}

TEST_F(Gv, LongPackageNamesAndEffectiveNames)
{
    // package parts longer than the on-stack key buffer
    std::string pkg(200, 'P');
    // The name is 200 + 2 + 200 + 3 = 405 bytes long, and its second package part starts only
    // after the first long one has been resolved.
    std::string name = pkg + "::" + pkg + "::v";
    GV *gv = fetch(name.c_str());
    ASSERT_NE(gv, nullptr);
    EXPECT_EQ(std::string(HvNAME_get(GvSTASH(gv))), pkg + "::" + pkg);
    // Flags 0 forbid creation, so this hit proves that the long keys were stored and are found
    // again unchanged.
    EXPECT_EQ(fetch(name.c_str(), 0), gv);
    EXPECT_EQ(fullname(gv, false), name);

    // an alias is named by the glob that made its body
    GV *orig = fetch("Eff::orig");
    GV *alias = fetch("Eff::alias");
    // After the assignment both globs share one body, whose effective glob is still orig. The
    // efullname call follows that link, while fullname uses the alias's own name and stash.
    Zarn_sv_glob_assign_glob((SV *)alias, (SV *)orig, SVt_PVGV);
    SV *sv = Zarn_newSV(0);
    Zarn_gv_efullname4(sv, alias, "*", TRUE);
    EXPECT_STREQ(SvPVX(sv), "*Eff::orig");
    Zarn_gv_fullname4(sv, alias, "*", TRUE);
    EXPECT_STREQ(SvPVX(sv), "*Eff::alias");
    SvREFCNT_dec(sv);
}

TEST_F(Gv, AnyDbmFileGetsItsDefaultParents)
{
    GV *isa = fetch("AnyDBM_File::ISA", GV_ADDMULTI, SVt_PVAV);
    AV *av = GvAV(isa);
    ASSERT_NE(av, nullptr);
    // The fill index is that of the last element, so 4 means five parents; an empty array gives
    // -1.
    ASSERT_EQ(AvFILLp(av), 4);
    const char *want[] = { "NDBM_File", "DB_File", "GDBM_File", "SDBM_File", "ODBM_File" };
    for (int i = 0; i < 5; i++) {
        EXPECT_STREQ(SvPVX(AvARRAY(av)[i]), want[i]);
        // Flags 0 again: the parent packages must already exist as a result of the ISA fetch.
        EXPECT_NE(Zarn_gv_stashpv(want[i], 0), nullptr) << want[i];
    }
    // other packages' ISA starts empty
    EXPECT_EQ(AvFILLp(GvAV(fetch("NotDbm::ISA", GV_ADDMULTI, SVt_PVAV))), -1);
}

TEST_F(Gv, SpecialNamesAreForcedIntoMain)
{
    HV *foo = Zarn_gv_stashpv("Pkg", GV_ADD);
    // Unqualified names go to the package of the running statement, so without the special rule
    // the names in the loop would land in Pkg.
    mgt_runtime_cop()->cop_stash = foo;
    for (const char *name : { "ENV", "INC", "ARGV", "ARGVOUT", "STDIN", "STDOUT", "STDERR", "_", "SIG", "!", "0", "" })
        EXPECT_EQ(GvSTASH(fetch(name)), ZN_defstash) << name;
    EXPECT_EQ(GvSTASH(fetch("plain")), foo);
    // The match is on the whole name: ENVY begins with ENV but stays an ordinary package variable.
    EXPECT_EQ(GvSTASH(fetch("ENVY")), foo);
}

TEST_F(Gv, StrictVarsQueuesAnErrorAndUsesNone)
{
    HV *st = Zarn_gv_stashpv("Strict", GV_ADD);
    // While ZN_curcop points at ZN_compiling, the package comes from ZN_curstash and the strict
    // hint applies; the three settings work together.
    ZN_curstash = st;
    ZN_curcop = &ZN_compiling;
    ZN_hints = HINT_STRICT_VARS;
    GV *gv = nullptr;
    std::string err = mgt_stderr([&] { gv = fetch("undeclared"); });
    EXPECT_NE(err.find("Global symbol \"$undeclared\" requires explicit package name"), std::string::npos) << err;
    ASSERT_NE(gv, nullptr);
    EXPECT_STREQ(HvNAME_get(GvSTASH(gv)), "<none>");

    // The requested type picks the sigil in the message: SVt_PVAV gives "@arr" where the scalar
    // above gave "$undeclared".
    err = mgt_stderr([&] { fetch("arr", GV_ADD, SVt_PVAV); });
    EXPECT_NE(err.find("Global symbol \"@arr\""), std::string::npos) << err;

    // $a and $b, subs and handles are exempt
    err = mgt_stderr([&] {
        EXPECT_EQ(GvSTASH(fetch("a")), st);
        EXPECT_EQ(GvSTASH(fetch("sub_name", GV_ADD, SVt_PVCV)), st);
        EXPECT_EQ(GvSTASH(fetch("FH", GV_ADD, SVt_PVIO)), st);
    });
    EXPECT_EQ(err, "");

    // imported only as a scalar: the array still fails, after a warning
    ZN_hints = 0;
    // Strictness is off here so that the glob can be created in the package first; the imported
    // flag is then set for its scalar slot alone.
    GV *imp = fetch("imp");
    GvIMPORTED_SV_on(imp);
    ZN_hints = HINT_STRICT_VARS;
    err = mgt_stderr([&] { EXPECT_EQ(fetch("imp"), imp); });
    EXPECT_EQ(err, "");
    err = mgt_stderr([&] { fetch("imp", GV_ADD, SVt_PVAV); });
    EXPECT_NE(err.find("Variable \"@imp\" is not imported"), std::string::npos) << err;
    EXPECT_NE(err.find("Global symbol \"@imp\""), std::string::npos) << err;
}

TEST_F(Gv, FullNames)
{
    GV *x = fetch("fx");
    EXPECT_EQ(fullname(x, false), "fx");
    EXPECT_EQ(fullname(x, true), "main::fx");
    EXPECT_EQ(fullname(x, true, "*"), "*main::fx");
    EXPECT_EQ(fullname(fetch("Fn::y"), false), "Fn::y");

    HV *anon = Zarn_newHV();
    // An empty scalar is turned into a glob in place by gv_init. Its stash has no name, which is
    // where "__ANON__" comes from.
    GV *orphan = (GV *)Zarn_newSV(0);
    Zarn_gv_init(orphan, anon, "z", 1, 0);
    EXPECT_EQ(fullname(orphan, false), "__ANON__::z");
    // With no stash at all there is no name to build, and the target is left undefined.
    GvSTASH(orphan) = NULL;
    EXPECT_EQ(fullname(orphan, true), "<undef>");
}

TEST_F(Gv, MagicOnCreation)
{
    // A number gets match-variable magic if it is all digits without a leading zero, so "10" has
    // it while "1a" and "01" do not. "0" has magic too, as a special name of its own.
    GV *ten = fetch("10");
    ASSERT_NE(Zarn_mg_find(GvSV(ten), ZARN_MAGIC_sv), nullptr);
    EXPECT_EQ(Zarn_mg_find(GvSV(ten), ZARN_MAGIC_sv)->mg_obj, (SV *)ten);
    EXPECT_EQ(Zarn_mg_find(GvSV(fetch("1a")), ZARN_MAGIC_sv), nullptr);
    EXPECT_EQ(Zarn_mg_find(GvSV(fetch("01")), ZARN_MAGIC_sv), nullptr);
    EXPECT_NE(Zarn_mg_find(GvSV(fetch("0")), ZARN_MAGIC_sv), nullptr);

    // in any package
    GV *isa = fetch("Animal::ISA");
    EXPECT_TRUE(GvMULTI(isa));
    // The fetch asked for a scalar, so the array is there because of the name ISA itself.
    ASSERT_NE(GvAV(isa), nullptr);
    MAGIC *im = Zarn_mg_find((SV *)GvAV(isa), ZARN_MAGIC_isa);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->mg_obj, (SV *)isa);

    GV *ov = fetch("Animal::OVERLOAD", GV_ADD, SVt_PVHV);
    EXPECT_NE(Zarn_mg_find((SV *)GvHV(ov), ZARN_MAGIC_overload), nullptr);

    GV *argv = fetch("ARGV", GV_ADD, SVt_PVAV);
    ASSERT_NE(GvIOp(argv), nullptr);
    EXPECT_EQ(IoFLAGS(GvIOp(argv)) & (IOf_ARGV | IOf_START), IOf_ARGV | IOf_START);

    GV *sig = fetch("SIG", GV_ADD, SVt_PVHV);
    ASSERT_NE(ZN_psig_name, nullptr);
    // The two signal tables lie end to end: the second starts NSIG entries after the first.
    EXPECT_EQ(ZN_psig_ptr, ZN_psig_name + NSIG);
    EXPECT_NE(Zarn_mg_find((SV *)GvHV(sig), ZARN_MAGIC_sig), nullptr);
    // Creating the hash already fills in the signal names as keys, before a script has stored a
    // handler.
    EXPECT_TRUE(Zarn_hv_exists(GvHV(sig), "HUP", 3));
    EXPECT_TRUE(Zarn_hv_exists(GvHV(sig), "TERM", 4));

    GV *plus = fetch("+", GV_ADD, SVt_PVAV);
    MAGIC *rd = Zarn_mg_find((SV *)GvAV(plus), ZARN_MAGIC_regdata);
    ASSERT_NE(rd, nullptr);
    // Both arrays use the same kind of magic, and mg_obj tells them apart: the array itself for
    // "+", null for "-".
    EXPECT_EQ(rd->mg_obj, (SV *)GvAV(plus));
    EXPECT_TRUE(SvREADONLY(GvAV(plus)) && SvREADONLY(GvSV(plus)));
    GV *minus = fetch("-", GV_ADD, SVt_PVAV);
    EXPECT_EQ(Zarn_mg_find((SV *)GvAV(minus), ZARN_MAGIC_regdata)->mg_obj, nullptr);
    EXPECT_TRUE(SvREADONLY(GvAV(minus)));
    // Here just the array is read-only; the scalar of the same name stays writable, unlike the one
    // of "+".
    EXPECT_FALSE(SvREADONLY(GvSV(minus)));

    // The flag is global and an earlier fetch may have set it, so it is cleared first. Asking for
    // an array named "&" must leave it off; the scalar "`" turns it on.
    ZN_sawampersand = FALSE;
    fetch("&", GV_ADD, SVt_PVAV);
    EXPECT_FALSE(ZN_sawampersand);
    fetch("`");
    EXPECT_TRUE(ZN_sawampersand);

    // Octal 14 is control-L, the form feed. This variable holds an ordinary string and ZN_formfeed
    // points straight at its scalar, so no magic is expected.
    GV *ff = fetch("\014");
    EXPECT_EQ(ZN_formfeed, GvSV(ff));
    EXPECT_EQ(std::string(SvPVX(GvSV(ff)), SvCUR(GvSV(ff))), "\f");
    EXPECT_EQ(Zarn_mg_find(GvSV(ff), ZARN_MAGIC_sv), nullptr);
    GV *subsep = fetch(";");
    EXPECT_EQ(std::string(SvPVX(GvSV(subsep)), SvCUR(GvSV(subsep))), "\034");

    // An octal escape ends after three digits, so the name is control-T followed by "AINT".
    GV *taint = fetch("\024AINT");
    EXPECT_TRUE(SvREADONLY(GvSV(taint)));
    EXPECT_NE(Zarn_mg_find(GvSV(taint), ZARN_MAGIC_sv), nullptr);

    std::string err = mgt_stderr([&] { fetch("#"); });
    EXPECT_NE(err.find("$# is no longer supported"), std::string::npos) << err;
    // The warning belongs to the scalar form; fetching the array of such a name stays silent.
    err = mgt_stderr([&] { fetch("*", GV_ADD, SVt_PVAV); });
    EXPECT_EQ(err, "");

    // a glob created for a hash gets its name's magic too
    EXPECT_NE(Zarn_mg_find(GvSV(fetch("!")), ZARN_MAGIC_sv), nullptr);
}

TEST_F(Gv, MagicalNames)
{
    // This predicate does not mirror creation: "0" is not magical here, although fetching it in
    // the test above attaches magic. Near misses such as "ISAX" and "\024AINTED" check that the
    // whole name is compared.
    struct { const char *name; bool magical; } cases[] = {
        { "ISA", true }, { "SIG", true }, { "OVERLOAD", true }, { "ISAX", false },
        { "\017PEN", true }, { "\024AINT", true }, { "\025NICODE", true },
        { "\025TF8LOCALE", true }, { "\027ARNING_BITS", true }, { "\024AINTED", false },
        { "12", true }, { "1a", false }, { "ENV", false },
        { "&", true }, { "!", true }, { "]", true }, { "\026", true },
        { "1", true }, { "0", false }, { "*", false }, { ",", false },
        { "$", false }, { "", false }, { "x", false },
    };
    for (const auto &c : cases) {
        SV *n = mgt_str(c.name);
        EXPECT_EQ(Zarn_is_gv_magical_sv(n, 0), c.magical) << c.name;
        SvREFCNT_dec(n);
    }
}

TEST_F(Gv, HashOfErrnoNeedsItsModule)
{
    // an Errno that loads (here: is marked loaded) but gives no package
    // leaves the lookup unable to complete
    Zarn_hv_store(GvHVn(ZN_incgv), "Errno.zm", 8, mgt_str("Errno.zm"), 0);
    std::string msg;
    EXPECT_TRUE(mgt_croaks([&] { fetch("!", GV_ADD, SVt_PVHV); }, &msg));
    EXPECT_EQ(msg, "panic: Can't use %! because Errno is not available");
    // the scalar alone loads nothing
    EXPECT_FALSE(mgt_croaks([&] { fetch("!"); }));
}

TEST_F(Gv, StashEntriesThatAreNotGlobsYet)
{
    // A stash value may be a plain string or a reference instead of a glob, and the lookup has to
    // convert it or refuse.
    HV *st = Zarn_gv_stashpv("Pre", GV_ADD);
    // a declared prototype becomes a sub stub with that prototype
    Zarn_hv_store(st, "proto", 5, mgt_str("$$"), 0);
    GV *gv = fetch("Pre::proto", GV_ADD, SVt_PVCV);
    ASSERT_TRUE(gv && isGV_with_GP(gv));
    ASSERT_NE(GvCV(gv), nullptr);
    EXPECT_EQ(CvGV(GvCV(gv)), gv);
    // A sub keeps its prototype as its string value, so the string flag on the CV means that it
    // has one.
    EXPECT_TRUE(SvPOK(GvCV(gv)));
    EXPECT_EQ(std::string(SvPVX(GvCV(gv))), "$$");
    EXPECT_TRUE(GvMULTI(gv));

    // Ownership passes along twice: the reference takes the array's only count, and the stash
    // takes the reference.
    Zarn_hv_store(st, "aref", 4, Zarn_newRV_noinc((SV *)Zarn_newAV()), 0);
    std::string msg;
    EXPECT_TRUE(mgt_croaks([&] { fetch("Pre::aref"); }, &msg));
    EXPECT_EQ(msg, "Cannot convert a reference to ARRAY to typeglob");

    // GV_NOINIT hands the entry back as it is
    Zarn_hv_store(st, "raw", 3, mgt_str("(x)"), 0);
    // The cast is only to get the pointer back: the entry is still a string, so check its type
    // before using any glob macro on it.
    SV *raw = (SV *)fetch("Pre::raw", GV_NOINIT);
    EXPECT_TRUE(raw && SvTYPE(raw) != SVt_PVGV);
}

TEST_F(Gv, BodiesAreSharedAndFreedByTheLastGlob)
{
    GV *a = fetch("share_a");
    GV *b = (GV *)Zarn_newSV(0);
    Zarn_gv_init(b, ZN_defstash, "share_b", 7, 0);
    // gv_init gave b a body of its own, which must be released before the pointer is replaced, or
    // it would leak.
    Zarn_gp_free(b);
    GvGP_set(b, Zarn_gp_ref(GvGP(a)));
    EXPECT_EQ(GvREFCNT(a), 2u);
    SV *slot = GvSV(a);
    // The extra count keeps the scalar alive past the last release so its count can be read: 2
    // while a sharer remains, 1 after the body is gone.
    SvREFCNT_inc(slot);
    // freeing the glob that made the body clears EGV but keeps the body
    GP *gp = GvGP(a);
    Zarn_gp_free(a);
    EXPECT_EQ(GvGP(a), nullptr);
    EXPECT_EQ(gp->gp_refcnt, 1u);
    EXPECT_EQ(gp->gp_egv, nullptr);
    EXPECT_EQ(SvREFCNT(slot), 2u);
    Zarn_gp_free(b);
    EXPECT_EQ(SvREFCNT(slot), 1u);   // the last sharer released the slots
    SvREFCNT_dec(slot);

    // a cached method does not travel to a new sharer
    GV *c = fetch("cache_c");
    GvCV(c) = (CV *)Zarn_newSV_type(SVt_PVCV);
    // A nonzero generation marks the sub as a cached method rather than a defined one, and taking
    // a reference to the body drops it.
    GvCVGEN(c) = 5;
    Zarn_gp_ref(GvGP(c));
    EXPECT_EQ(GvCV(c), nullptr);
    EXPECT_EQ(GvCVGEN(c), 0u);
}

TEST_F(Gv, BadSymbolsAndUnreferencedBodies)
{
    struct { svtype type; const char *msg; } cases[] = {
        { SVt_PV, "Bad symbol for scalar" }, { SVt_PVAV, "Bad symbol for array" },
        { SVt_PVHV, "Bad symbol for hash" }, { SVt_PVIO, "Bad symbol for filehandle" },
    };
    for (const auto &c : cases) {
        std::string msg;
        // A null glob has nowhere to put a slot; the croak names the kind of slot that was asked
        // for.
        EXPECT_TRUE(mgt_croaks([&] { Zarn_gv_add_by_type(NULL, c.type); }, &msg));
        EXPECT_EQ(msg, c.msg);
    }
    GV *g = fetch("unref");
    // The count is forced to zero so that freeing warns and leaves the body in place; it goes back
    // to 1 below because the glob still owns that body.
    GvGP(g)->gp_refcnt = 0;
    std::string err = mgt_stderr([&] { Zarn_gp_free(g); });
    EXPECT_NE(err.find("Attempt to free unreferenced glob pointers"), std::string::npos) << err;
    GvGP(g)->gp_refcnt = 1;
}

TEST_F(Gv, FilesGeneratedNamesAndWarnings)
{
    GV *f = Zarn_gv_fetchfile("lib/Foo.zm");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(GvNAME(f), "_<lib/Foo.zm");
    EXPECT_STREQ(SvPVX(GvSV(f)), "lib/Foo.zm");
    EXPECT_EQ(Zarn_gv_fetchfile("lib/Foo.zm"), f);
    std::string longname(300, 'f');
    GV *lf = Zarn_gv_fetchfile(longname.c_str());
    // The glob name is "_<" plus the path, so 300 characters become 302.
    EXPECT_EQ(GvNAMELEN(lf), 302);

    // The counter is read first because the new name uses the value before the increment.
    const I32 gen = ZN_gensym;
    GV *g1 = Zarn_newGVgen("Gen");
    EXPECT_EQ(fullname(g1, true), "Gen::_GEN_" + std::to_string(gen));
    EXPECT_EQ(ZN_gensym, gen + 1);

    std::string err = mgt_stderr([&] { fetch("surprise", GV_ADDWARN); });
    EXPECT_NE(err.find("Had to create surprise unexpectedly"), std::string::npos) << err;
}

TEST_F(Gv, UsedOnceCheck)
{
    HV *st = Zarn_gv_stashpv("Once", GV_ADD);
    // One fetch leaves the glob marked as used once; the second fetch of "used" below sets its
    // multi flag, which exempts it from the check.
    fetch("Once::typo");              // created while once-warnings are on
    GV *twice = fetch("Once::used");
    fetch("Once::used");
    EXPECT_TRUE(GvMULTI(twice));
    // The check moves the statement's line while it reports, so 77 is a marker that shows whether
    // it was restored.
    CopLINE_set(mgt_runtime_cop(), 77);
    std::string err = mgt_stderr([&] { Zarn_gv_check(st); });
    EXPECT_EQ(CopLINE(mgt_runtime_cop()), 77u);   // the statement is put back
    EXPECT_NE(err.find("Name \"Once::typo\" used only once: possible typo"), std::string::npos) << err;
    EXPECT_EQ(err.find("Once::used"), std::string::npos) << err;
}

TEST_F(Gv, DowngradeRemovesAnUnusedGlob)
{
    HV *st = Zarn_gv_stashpv("Down", GV_ADD);
    // Asking for type SVt_PVGV fills no slot, so the glob is empty and may be removed from its
    // stash.
    GV *gv = fetch("Down::nothing", GV_ADD, SVt_PVGV);
    ASSERT_TRUE(Zarn_hv_exists(st, "nothing", 7));
    Zarn_gv_try_downgrade(gv);
    // Look it up by name here: once the entry is removed, gv may point to a freed glob.
    EXPECT_FALSE(Zarn_hv_exists(st, "nothing", 7));

    GV *kept = fetch("Down::kept");   // has a scalar
    Zarn_gv_try_downgrade(kept);
    EXPECT_TRUE(Zarn_hv_exists(st, "kept", 4));
}

} // namespace
