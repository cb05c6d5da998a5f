/* The constant machinery of the extensions: the generated exact-byte
 * lookup and its native constant(sv), the proxy constant subs installed
 * from generated tables, and the Fcntl library's bootstrap. */
#include <gtest/gtest.h>
#include "zarn.h"
#include "proxy_constants.h"
#include "const-Test.h"
#include "const-Test__Proxy.h"
#include <dlfcn.h>
#include <float.h>
#include <string>
#include <vector>

namespace {

// SetUp hands this to zarn_parse, and it has C linkage. It ties the native boot function to a sub
// name, so program code can call it by that name.
extern "C" void zt_xs_init(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, "test_constants");
}

/* one interpreter for the whole program */
class Env : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The argument strings are writable static arrays because argv holds plain char pointers,
        // and they stay valid after SetUp returns. Three arguments are counted; the null after
        // them only ends the list.
        static char a0[] = "zarn", a1[] = "-e", a2[] = "1";
        static char *argv[] = {a0, a1, a2, nullptr};
        // Nothing here destroys the interpreter: the tests run after SetUp and work on it through
        // the ZN_ globals.
        ZarnInterpreter *const z = zarn_alloc();
        zarn_construct(z);
        ASSERT_EQ(zarn_parse(z, zt_xs_init, 3, argv, nullptr), 0);
        ASSERT_EQ(zarn_run(z), 0);
    }
};
// The initializer runs before main, so the environment is registered before any test starts.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const auto *const g_env = ::testing::AddGlobalTestEnvironment(new Env);

// Copies by length, so embedded NUL bytes survive into the comparison. A null pointer and an
// undefined value both come out as the text "undef".
std::string str_of(SV *sv)
{
    if (!sv || !SvOK(sv))
        return "undef";
    STRLEN len;
    const char *const p = SvPV(sv, len);
    return std::string(p, len);
}

std::string errsv() { return str_of(GvSV(ZN_errgv)); }

/* $@ without where it happened: the eval numbers depend on test order */
std::string errmsg()
{
    const std::string e = errsv();
    const size_t at = e.rfind(" at (eval ");
    return at == std::string::npos ? e : e.substr(0, at);
}

/* calls the sub NAME with byte-string arguments under G_EVAL; returns the
 * results joined with "|" */
std::string call(const char *name, I32 gimme, std::vector<std::string> args)
{
    // ENTER and SAVETMPS open a scope for the mortal arguments and results. The matching FREETMPS
    // may run only after the results have been copied into r.
    ENTER;
    SAVETMPS;
    dSP;
    PUSHMARK(SP);
    for (const std::string &a : args)
        XPUSHs(Zarn_sv_2mortal(Zarn_newSVpvn(a.data(), a.size())));
    PUTBACK;
    // With G_EVAL an exception ends in $@ instead of leaving this function. A list call that died
    // then yields "" and a scalar call yields "undef", so tests read errsv() for the reason.
    const I32 n = Zarn_call_sv(Zarn_sv_2mortal(Zarn_newSVpv(name, 0)), gimme | G_EVAL);
    // The call may have reallocated the argument stack, so the local pointer is loaded again
    // before any result is read.
    SPAGAIN;
    std::string r;
    // The last result is on top of the stack, so counting i down gives call order. With n = 2 it
    // reads sp[-1], then sp[0], and joins them as "first|second".
    for (I32 i = n - 1; i >= 0; i--)
        r += (i == n - 1 ? "" : "|") + str_of(sp[-i]);
    sp -= n;
    PUTBACK;
    FREETMPS;
    LEAVE;
    return r;
}

std::string eval(const char *code)
{
    // FALSE leaves a failure in $@ for the caller to inspect; TRUE, used for setup code in other
    // tests, turns it into an exception.
    SV *const r = Zarn_eval_pv(code, FALSE);
    return str_of(r);
}

// Answers any name with a code that constant(sv) has no case for, and leaves the output value
// unwritten.
int zt_odd_lookup(const char *, STRLEN, IV *) { return 7; }
const struct zn_const_lookup zt_odd = {"Odd", zt_odd_lookup};

// Each ConstLookup test calls this, so any of them can run alone under a filter. The static flag
// keeps the subs from being registered twice when several run in one process.
void register_lookups()
{
    static bool done;
    if (done)
        return;
    done = true;
    // The last argument is the prototype: "$" here, and NULL for Odd::constant, which leaves that
    // sub without one. A later test reads both back.
    zn_const_register_lookup("Test::constant", &Test_const_lookup, __FILE__, "$");
    zn_const_register_lookup("Odd::constant", &zt_odd, __FILE__, NULL);
}

// A hit returns two values, an undefined error slot and then the constant. A miss returns just the
// message and throws nothing.
TEST(ConstLookup, FoundNameGivesUndefAndValue)
{
    register_lookups();
    // Expected numbers come from the host's own headers, so the test doesn't depend on one
    // platform's values.
    EXPECT_EQ(call("Test::constant", G_ARRAY, {"SEEK_SET"}), "undef|" + std::to_string(SEEK_SET));
    EXPECT_EQ(call("Test::constant", G_ARRAY, {"SEEK_END"}), "undef|" + std::to_string(SEEK_END));
    EXPECT_EQ(call("Test::constant", G_ARRAY, {"O_APPEND"}), "undef|" + std::to_string(O_APPEND));
    /* scalar context keeps the last value pushed: the constant */
    EXPECT_EQ(call("Test::constant", G_SCALAR, {"O_APPEND"}), std::to_string(O_APPEND));
    EXPECT_EQ(call("Test::constant", G_SCALAR, {"NOPE"}), "NOPE is not a valid Test macro");
    /* the target is a new value per call, not one shared result */
    EXPECT_EQ(eval("my @a = map { scalar Test::constant($_) } qw(SEEK_SET SEEK_END); \"@a\""),
              std::to_string(SEEK_SET) + " " + std::to_string(SEEK_END));
}

TEST(ConstLookup, MissingAndUnknownNames)
{
    register_lookups();
    // A name that is in the generated table but has no macro on this host gets its own message,
    // distinct from the one for an unknown name.
    EXPECT_EQ(call("Test::constant", G_ARRAY, {"ZT_NOT_A_HOST_MACRO"}),
              "Your vendor has not defined Test macro ZT_NOT_A_HOST_MACRO, used");
    // These are std::string so that the two entries with a NUL can state their length. A plain C
    // string would end at the NUL, and "SEEK_SET\0" would turn into the valid name SEEK_SET.
    const struct { std::string name, shown; } bad[] = {
        {"seek_set", "seek_set"},          /* case matters */
        {"SEEK_SETX", "SEEK_SETX"},        /* one byte more */
        {"SEEK_SE", "SEEK_SE"},            /* one byte less */
        {"SEEK_SED", "SEEK_SED"},          /* last byte of one name, body of another */
        {"SEEK_ENT", "SEEK_ENT"},
        {std::string("SEEK_SET\0", 9), std::string("SEEK_SET\0", 9)},
        {std::string("SEEK\0SET", 8), std::string("SEEK\0SET", 8)},
        {"", ""},
    };
    for (const auto &b : bad)
        EXPECT_EQ(call("Test::constant", G_ARRAY, {b.name}), b.shown + " is not a valid Test macro")
            << b.shown;
    // 65536 is zero when cut to 16 bits, so a lookup that narrowed the length would take this name
    // for an empty one.
    std::string big(65536, 'S');
    EXPECT_EQ(call("Test::constant", G_ARRAY, {big}), big + " is not a valid Test macro");
}

TEST(ConstLookup, UnexpectedCodeAndUsage)
{
    register_lookups();
    EXPECT_EQ(call("Odd::constant", G_ARRAY, {"ANY"}),
              "Unexpected return type 7 while processing Odd macro ANY, used");
    // A wrong argument count is an exception, unlike an unknown name: the list is empty and the
    // text is in $@.
    EXPECT_EQ(call("Test::constant", G_ARRAY, {}), "");
    EXPECT_EQ(errsv(), "Usage: Test::constant(sv).\n");
    EXPECT_EQ(call("Test::constant", G_ARRAY, {"SEEK_SET", "SEEK_END"}), "");
    EXPECT_EQ(errsv(), "Usage: Test::constant(sv).\n");
    /* a UTF-8 flagged name is found by its bytes */
    EXPECT_EQ(eval("my $n = \"SEEK_END\\x{100}\"; chop $n; (Test::constant($n))[1]"),
              std::to_string(SEEK_END));
    EXPECT_EQ(eval("prototype(\\&Test::constant) . '/' . (defined prototype(\\&Odd::constant) ? 1 : 0)"),
              "$/0");
}

// Reads the raw symbol-table slot, so a test can tell a proxy reference, a declaration string and
// a glob apart. The final 0 stops the fetch from creating a missing entry.
SV *entry(HV *stash, const char *name)
{
    SV **const svp = Zarn_hv_fetch(stash, name, (I32)strlen(name), 0);
    return svp ? *svp : NULL;
}

TEST(ProxyConstants, InstallsEveryKind)
{
    /* what the program made before the module loads */
    Zarn_eval_pv("our $zt_keep; BEGIN { $zt_keep = \\*Test::Proxy::ZT_PRE }"
                 " sub Test::Proxy::ZT_PREMISS { 'body' } sub Test::Proxy::ZT_DECL();", TRUE);
    // Read after the setup code above, so that only the effect of zn_const_install is measured.
    const U32 gen = ZN_sub_generation;
    HV *const stash = zn_const_install(&Test__Proxy_const_tables);
    EXPECT_EQ(ZN_sub_generation, gen) << "the module bumps it once, after its own constants";
    EXPECT_EQ(stash, Zarn_get_hv("Test::Proxy::", 0));

    struct { const char *name; std::string value; } proxies[] = {
        {"SEEK_CUR", std::to_string(SEEK_CUR)}, {"DBL_DIG", std::to_string(DBL_DIG)},
        {"ZT_UV", "4294967295"}, {"ZT_NEG", "-2147483648"}, {"ZT_YES", "1"}, {"ZT_DFLT", "-7"},
    };
    for (const auto &p : proxies) {
        // For a proxy the slot holds a reference straight to the value and no glob exists yet,
        // which is why SvROK is tested on the slot itself.
        SV *const sv = entry(stash, p.name);
        ASSERT_TRUE(sv && SvROK(sv)) << p.name;
        EXPECT_TRUE(SvREADONLY(SvRV(sv))) << p.name;
        EXPECT_EQ(str_of(SvRV(sv)), p.value) << p.name;
    }
    // Compared by address: the proxy must point at the interpreter's one shared true value, not at
    // a copy that also prints as 1.
    EXPECT_EQ(SvRV(entry(stash, "ZT_YES")), &ZN_sv_yes);
    // The text alone can't show the type, so the flags are tested too: DBL_DIG must be stored as a
    // floating value and ZT_UV as an unsigned one.
    EXPECT_TRUE(SvNOK(SvRV(entry(stash, "DBL_DIG"))));
    EXPECT_TRUE(SvIsUV(SvRV(entry(stash, "ZT_UV"))));

    /* a glob made earlier gets a real constant sub */
    SV *const pre = entry(stash, "ZT_PRE");
    ASSERT_TRUE(pre && isGV_with_GP(pre));
    CV *const pcv = GvCV((GV *)pre);
    ASSERT_TRUE(pcv && CvCONST(pcv));
    EXPECT_EQ(eval("Test::Proxy::ZT_PRE()"), "42");

    /* missing names: declarations without a body, keys of the missing hash */
    HV *const missing = get_missing_hash("Test::Proxy");
    EXPECT_EQ(eval("join ',', sort keys %{$ExtUtils::Constant::ProxySubs::Missing{'Test::Proxy'}}"),
              "ZT_DECL,ZT_GONE,ZT_NEVER,ZT_PREMISS");
    // Counts the same four names through the C pointer, which shows that get_missing_hash returned
    // the hash the program sees.
    EXPECT_EQ(HvUSEDKEYS(missing), 4u);
    for (const char *n : {"ZT_GONE", "ZT_NEVER"}) {
        SV *const sv = entry(stash, n);
        // An empty string in a slot stands for a sub declared with an empty prototype and no body.
        ASSERT_TRUE(sv && SvPOK(sv) && SvCUR(sv) == 0 && !SvROK(sv)) << n;
    }
    SV *const pm = entry(stash, "ZT_PREMISS");
    ASSERT_TRUE(pm && isGV_with_GP(pm));
    CV *const mcv = GvCV((GV *)pm);
    ASSERT_TRUE(mcv);
    // The sub had a body before the install. Its glob and CV remain, but the CV must now be
    // neither constant, native nor compiled, so a call reports it as undefined.
    EXPECT_FALSE(CvCONST(mcv) || CvISXSUB(mcv) || CvROOT(mcv));
    Zarn_eval_pv("Test::Proxy::ZT_PREMISS()", FALSE);
    EXPECT_EQ(errmsg(), "Undefined subroutine &Test::Proxy::ZT_PREMISS called");
    Zarn_eval_pv("Test::Proxy::ZT_GONE()", FALSE);
    EXPECT_EQ(errmsg(), "Undefined subroutine &Test::Proxy::ZT_GONE called");
    // Two empty prototypes around the separator leave only the bar.
    EXPECT_EQ(eval("prototype('Test::Proxy::ZT_GONE') . '|' . prototype('Test::Proxy::ZT_DECL')"),
              "|");

    /* the values are read-only through the interpreter too */
    Zarn_eval_pv("my $r = \\Test::Proxy::SEEK_CUR(); $$r = 9", FALSE);
    EXPECT_EQ(errmsg(), "Modification of a read-only value attempted");
}

TEST(ProxyConstants, MissingHashSurvivesTheProgram)
{
    /* a program that replaces the element with a non-hash gets a new hash,
     * not a crash */
    static const struct name_constant none[] = {{"ZT_X", 4}, {NULL, 0}};
    // Of the tables only the last is given, so this package has missing names and no values. The
    // list in it ends at the NULL name.
    static const struct zn_const_tables t = {"Test::Odd", NULL, NULL, NULL, NULL, none};
    // The element is a reference, but to a scalar. zn_const_install must check what it refers to
    // before using it as a hash.
    Zarn_eval_pv("$ExtUtils::Constant::ProxySubs::Missing{'Test::Odd'} = \\'text'", TRUE);
    zn_const_install(&t);
    zn_const_register_proxy("Test::Odd::constant", &t, __FILE__);
    EXPECT_EQ(call("Test::Odd::constant", G_ARRAY, {"ZT_X"}),
              "Your vendor has not defined Test::Odd macro ZT_X, used");
    // This time the element is spoiled after the install. The lookup then has no record that ZT_X
    // is missing, and the answer drops to the message for unknown names.
    Zarn_eval_pv("$ExtUtils::Constant::ProxySubs::Missing{'Test::Odd'} = 'plain'", TRUE);
    EXPECT_EQ(call("Test::Odd::constant", G_ARRAY, {"ZT_X"}), "ZT_X is not a valid Test::Odd macro");
    /* a stale undefined entry with a string buffer becomes a clean proxy */
    Zarn_eval_pv("$Test::Odd::{ZT_Y} = 'abc' x 10; undef $Test::Odd::{ZT_Y};", TRUE);
    HV *const stash = Zarn_get_hv("Test::Odd::", 0);
    constant_add_symbol("Test::Odd", stash, "ZT_Y", 4, Zarn_newSViv(3));
    EXPECT_EQ(eval("Test::Odd::ZT_Y()"), "3");
}

TEST(Fcntl, BootInstallsReadOnlyConstantsAndBumpsTheGenerationOnce)
{
    // RTLD_NOW resolves the symbols while loading, so an unresolved one fails here with a dlerror
    // text and not in the middle of the boot. The handle stays open because the registered sub
    // points into the library.
    void *const h = dlopen(ZT_FCNTL_SO, RTLD_NOW);
    ASSERT_TRUE(h) << dlerror();
    XSUBADDR_t boot = (XSUBADDR_t)dlsym(h, "boot_Fcntl");
    ASSERT_TRUE(boot);
    Zarn_newXS("Fcntl::bootstrap", boot, ZT_FCNTL_SO);
    const U32 gen = ZN_sub_generation;
    EXPECT_EQ(call("Fcntl::bootstrap", G_SCALAR, {"Fcntl", "1.06"}), "1");
    // One step for the whole boot, however many constants it installs: the test above shows that
    // zn_const_install itself leaves the counter alone.
    EXPECT_EQ(ZN_sub_generation, gen + 1);
    HV *const stash = Zarn_get_hv("Fcntl::", 0);
    ASSERT_TRUE(stash);
    int proxies = 0;
    Zarn_hv_iterinit(stash);
    for (HE *he; (he = Zarn_hv_iternext(stash));) {
        SV *const v = HeVAL(he);
        // Slots that are not references, such as the glob of the bootstrap sub, are passed over,
        // so only proxies are counted.
        if (SvROK(v)) {
            ++proxies;
            EXPECT_TRUE(SvREADONLY(SvRV(v))) << HeKEY(he);
        }
    }
    EXPECT_EQ(proxies, 94);
    // LOCK_EX is 2 and LOCK_NB is 4, so the union is 6.
    EXPECT_EQ(eval("Fcntl::LOCK_EX() | Fcntl::LOCK_NB()"), "6");
    // The macro is the top bit of a 32-bit word, 0x80000000, which reads as -2147483648 when taken
    // as a signed int.
    EXPECT_EQ(eval("Fcntl::DN_MULTISHOT()"), "-2147483648");
    // A version mismatch throws. In scalar context the failed call still leaves one undefined
    // value, hence "undef" and not an empty string.
    EXPECT_EQ(call("Fcntl::bootstrap", G_SCALAR, {"Fcntl", "1.07"}), "undef");
    EXPECT_EQ(errsv(), "Fcntl object version 1.06 does not match bootstrap parameter 1.07.\n");
}

}  // namespace
