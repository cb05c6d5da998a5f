// The layer system's meeting points with values: ZarnIO::Layer objects and
// functions, and the open pragma's layers read from the statement's hints.
#include "zarn.h"
#include "zarnio_test_support.h"

#include <gtest/gtest.h>

#include <stdarg.h>

#include <fstream>

namespace {

// Stands in for the running statement when ZN_curcop points at it. values_init fills the stash and
// warnings once; tests set the hint fields and TearDown clears them.
COP test_cop;

// Just enough of an interpreter for stashes, the argument stack and hints.
void values_init()
{
    // The set-up changes process-wide globals, so it runs once and is shared by all tests of the
    // fixture.
    static bool done;
    if (!done) {
        done = true;
        Zarn_init_stacks();
        ZN_top_env = &ZN_start_env;
        // An immortal count keeps ordinary reference drops from trying to free this static value.
        SvREFCNT(&ZN_sv_undef) = ZN_IMMORTAL_REFCNT;
        SvFLAGS(&ZN_sv_undef) = SVf_READONLY | SVt_NULL;
        SvANY(&ZN_sv_undef) = NULL;
        ZN_strtab = Zarn_newHV();
        // The string table holds the shared keys of other hashes, so it cannot share its own keys
        // through itself.
        HvSHAREKEYS_off(ZN_strtab);
        ZN_defstash = Zarn_newHV();
        Zarn_hv_name_set(ZN_defstash, "main", 4, 0);
        GV *gv = Zarn_gv_fetchpvn_flags("main::", 6, GV_ADD | GV_NOTQUAL, SVt_PVHV);
        // The hash created with the glob is dropped and replaced by the default stash, with a
        // reference of its own. "main::" thus leads back to the same stash, and names with or
        // without that prefix meet there.
        SvREFCNT_dec(GvHV(gv));
        GvHV(gv) = (HV *)SvREFCNT_inc(ZN_defstash);
        test_cop.cop_stash = ZN_defstash;
        test_cop.cop_warnings = pWARN_ALL;
    }
}

class ZarnIOValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        values_init();
        zio_warnings_on(true);
        zio_reset();
        // Runs last, so the built-in layers are in place when a test looks them up by name.
        ZarnIO_default_layers();
    }
    void TearDown() override
    {
        // Also runs after a failed ASSERT, so no later test sees a leftover statement or hints.
        // The hints chain is only detached here; the test that built it frees it.
        ZN_curcop = NULL;
        test_cop.cop_hints = 0;
        test_cop.cop_hints_hash = NULL;
        zio_reset();
    }
};

// Calls a native function with the given arguments; returns its results.
std::vector<SV *> call_xs(XSUBADDR_t fn, std::vector<SV *> args)
{
    // PUSHMARK notes the position below the first argument, and PUTBACK publishes the local
    // pointer before fn looks at the stack. Results replace the arguments from base + 1 up: two
    // arguments and one result leave ZN_stack_sp at base + 1, so out has one entry. Resetting to
    // base empties the frame. The returned pointers carry no reference of their own, and fn gets a
    // NULL CV, so it must not depend on one.
    dSP;
    PUSHMARK(sp);
    EXTEND(sp, (int)args.size());
    for (SV *a : args)
        PUSHs(a);
    PUTBACK;
    SV **base = ZN_stack_sp - args.size();
    fn(NULL);
    std::vector<SV *> out(base + 1, ZN_stack_sp + 1);
    ZN_stack_sp = base;
    return out;
}

extern "C" void XS_ZarnIO__Layer__find(CV *cv);

// What the library module's import does: its boot registers the layer.
ZarnIOLayerFuncs loaded_layer = {
    sizeof(ZarnIOLayerFuncs), "loadme", sizeof(ZarnIOLayer), 0, ZarnIOBase_pushed,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
// Filled by the replacement loader below, one "module argument" string per call.
std::vector<std::string> load_calls;
// -1 means the loader has not run, which differs from both 0 and 1.
int in_load_seen = -1;
SV *hook_seen = NULL;
bool load_recurses = false;
// Only the address matters, for comparison with the warning hook. The load test swaps in a real
// sub when the lookup finds none.
CV *fake_nowarnings = (CV *)&ZN_sv_yes;

} // namespace

extern "C" {
// the loader, recording what is asked of it in place of compiling a use
void Zarn_load_module(U32 flags, SV *name, SV *ver, ...)
{
    va_list ap;
    va_start(ap, ver);
    SV *arg = va_arg(ap, SV *);
    va_end(ap);
    // Copied to a std::string because both values are released at the end.
    load_calls.push_back(std::string(SvPV_nolen(name)) + " " + SvPV_nolen(arg));
    // Sampled during the call, since both globals are expected to be back to normal once
    // ZarnIO_find_layer returns.
    in_load_seen = ZN_in_load_module;
    hook_seen = ZN_warnhook;
    if (load_recurses)
        ZarnIO_find_layer("other", 0, 1);
    // Only this name gets registered; any other leaves the caller with an unknown layer.
    if (strcmp(SvPV_nolen(arg), "loadme") == 0)
        ZarnIO_define_layer(&loaded_layer);
    // The loader owns name and arg and must release them; callers give up their references.
    SvREFCNT_dec(name);
    SvREFCNT_dec(arg);
}
}

TEST_F(ZarnIOValues, LayerObjectsAndFind)
{
    SV *obj = ZarnIO_tab_sv(&ZarnIO_unix);
    ASSERT_TRUE(SvROK(obj));
    SV *inner = SvRV(obj);
    ASSERT_TRUE(SvOBJECT(inner));
    EXPECT_STREQ(HvNAME(SvSTASH(inner)), "ZarnIO::Layer");
    // The object's integer is the address of the layer table itself, so comparing it proves
    // identity.
    EXPECT_EQ(SvIV(inner), PTR2IV(&ZarnIO_unix));
    SvREFCNT_dec(obj);

    SV *cls = Zarn_newSVpvn("ZarnIO::Layer", 13);
    SV *name = Zarn_newSVpvn("zarnio", 6);
    std::vector<SV *> r = call_xs(XS_ZarnIO__Layer__find, {cls, name});
    ASSERT_EQ(r.size(), 1u);
    ASSERT_TRUE(SvROK(r[0]));
    EXPECT_EQ(SvIV(SvRV(r[0])), PTR2IV(&ZarnIO_zarnio));
    EXPECT_EQ(ZarnIO_layer_from_ref(SvRV(r[0])), nullptr) << "an integer referent is no layer";

    // "uni" is a prefix of "unix", so a match has to cover the whole name, not just the given
    // length.
    SV *missing = Zarn_newSVpvn("uni", 3);
    r = call_xs(XS_ZarnIO__Layer__find, {cls, missing});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], &ZN_sv_undef);
    // The class alone is too few arguments. The death runs in a child process, so this process's
    // argument stack is unaffected.
    EXPECT_DEATH({ call_xs(XS_ZarnIO__Layer__find, {cls}); },
                 zio_re("Usage class->find(name[,load])"));
    SvREFCNT_dec(cls);
    SvREFCNT_dec(name);
    SvREFCNT_dec(missing);
}

TEST_F(ZarnIOValues, OpenPragmaLayersComeFromTheStatementHints)
{
    EXPECT_EQ(Zarn_ZarnIO_context_layers("r"), nullptr) << "no statement";
    ZN_curcop = &test_cop;
    SV *in_key = Zarn_newSVpvn("open<", 5), *in_val = Zarn_newSVpvn(":raw", 4);
    SV *out_key = Zarn_newSVpvn("open>", 5), *out_val = Zarn_newSVpvn(":utf8", 5);
    struct refcounted_he *h = Zarn_refcounted_he_new(NULL, in_key, in_val);
    // The new entry links to the previous one, so h now heads a chain with both keys and one free
    // at the end covers them.
    h = Zarn_refcounted_he_new(h, out_key, out_val);
    test_cop.cop_hints_hash = h;

    test_cop.cop_hints = 0;
    EXPECT_EQ(Zarn_ZarnIO_context_layers("r"), nullptr) << "hint bits off";
    // With this bit the input layers are found and the output ones are not, although the chain
    // holds both; the other bit below does the reverse.
    test_cop.cop_hints = 0x40000;
    ASSERT_NE(Zarn_ZarnIO_context_layers("r"), nullptr);
    EXPECT_STREQ(Zarn_ZarnIO_context_layers("r"), ":raw");
    // A NULL mode counts as reading.
    EXPECT_STREQ(Zarn_ZarnIO_context_layers(NULL), ":raw");
    EXPECT_EQ(Zarn_ZarnIO_context_layers("w"), nullptr);
    test_cop.cop_hints = 0x80000;
    EXPECT_EQ(Zarn_ZarnIO_context_layers("r"), nullptr);
    ASSERT_NE(Zarn_ZarnIO_context_layers("Ir"), nullptr) << "a mode starting with I is output";
    EXPECT_STREQ(Zarn_ZarnIO_context_layers("Ir"), ":utf8");

    // an open without layers of its own takes them
    std::string p = zio_tmpname("pragma");
    {
        std::ofstream o(p);
        o << "x";
    }
    test_cop.cop_hints = 0x40000;
    ZarnIO *f = ZarnIO_open(p.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // ":raw" leaves no buffering layer, only "unix".
    EXPECT_EQ(zio_layer_names(f), std::vector<std::string>{"unix"});
    Zarn_ZarnIO_close(f);
    test_cop.cop_hints = 0x80000;
    f = ZarnIO_open(p.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // ":utf8" adds no layer: the stack is the usual pair and only the flag differs.
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"zarnio", "unix"}));
    EXPECT_EQ(ZarnIO_isutf8(f), 1);
    Zarn_ZarnIO_close(f);
    unlink(p.c_str());
    // Detached before the chain is freed, so the statement never points at released memory.
    test_cop.cop_hints_hash = NULL;
    Zarn_refcounted_he_free(h);
    SvREFCNT_dec(in_key);
    SvREFCNT_dec(in_val);
    SvREFCNT_dec(out_key);
    SvREFCNT_dec(out_val);
}

TEST_F(ZarnIOValues, UnknownLayersAreLoadedThroughTheZarnIOModule)
{
    SV *name = Zarn_newSVpvn("main", 4);
    load_calls.clear();
    // with the real sub lookup linked the hook must exist as a sub
    if (!Zarn_get_cvn_flags("ZarnIO::Layer::NoWarnings", 25, 0))
        fake_nowarnings = Zarn_newXS("ZarnIO::Layer::NoWarnings", [](CV *) {}, "test");
    EXPECT_EQ(ZarnIO_find_layer("loadme", 0, 1), nullptr) << "not before the interpreter runs code";
    EXPECT_TRUE(load_calls.empty());
    // Setting ZN_subname is what lets loading proceed; the same request returned NULL without
    // reaching the loader just before.
    ZN_subname = name;
    EXPECT_EQ(ZarnIO_find_layer("loadme", 0, 0), nullptr) << "only when loading is asked for";
    EXPECT_EQ(ZarnIO_find_layer("loadme", 0, 1), &loaded_layer);
    ASSERT_EQ(load_calls, std::vector<std::string>{"ZarnIO loadme"});
    EXPECT_EQ(in_load_seen, 1);
    EXPECT_EQ(hook_seen, (SV *)fake_nowarnings) << "warnings go to the debug log meanwhile";
    EXPECT_EQ(ZN_in_load_module, 0);
    EXPECT_NE(ZN_warnhook, (SV *)fake_nowarnings) << "the hook is restored";
    // The first load registered the layer, so this lookup finds it in the table and the call count
    // stays 1.
    EXPECT_EQ(ZarnIO_find_layer("loadme", 0, 1), &loaded_layer);
    EXPECT_EQ(load_calls.size(), 1u) << "found without a second load";

    // a layer string reaches the loader too; a module that registers
    // nothing leaves the name unknown
    ZarnIOLayerList *l = ZarnIO_list_alloc();
    std::string err = zio_stderr_of([&] { EXPECT_EQ(ZarnIO_parse_layers(l, ":loadme:nothere"), -1); });
    // "loadme" is already known and was added before "nothere" failed, so the list keeps one entry
    // despite the -1.
    EXPECT_EQ(l->cur, 1);
    EXPECT_EQ(load_calls.back(), "ZarnIO nothere");
    EXPECT_EQ(err.rfind("Unknown ZarnIO layer \"nothere\"", 0), 0u) << err;
    ZarnIO_list_free(l);

    // The loader now asks for "other" while "again" is still loading, which must die instead of
    // nesting. The flag is set here because the child process inherits it.
    load_recurses = true;
    EXPECT_DEATH({ ZarnIO_find_layer("again", 0, 1); },
                 zio_re("Recursive call to Zarn_load_module in ZarnIO_find_layer"));
    load_recurses = false;
    // Cleared before name is released, so the global does not outlive its value and later tests
    // start with loading off.
    ZN_subname = NULL;
    SvREFCNT_dec(name);
}

extern "C" void XS_ZarnIO__Layer__NoWarnings(CV *cv);

// The parse phase calls the boot function: both layer functions become
// native subs of the ZarnIO::Layer package.
TEST_F(ZarnIOValues, BootRegistersTheLayerFunctions)
{
    Zarn_boot_core_ZarnIO();
    const struct {
        const char *name;
        XSUBADDR_t fn;
    } subs[] = {
        {"ZarnIO::Layer::find", XS_ZarnIO__Layer__find},
        {"ZarnIO::Layer::NoWarnings", XS_ZarnIO__Layer__NoWarnings},
    };
    for (const auto &s : subs) {
        // Without GV_ADD the lookup creates nothing, so a glob found here was already defined.
        GV *gv = Zarn_gv_fetchpvn_flags(s.name, strlen(s.name), 0, SVt_PVCV);
        ASSERT_TRUE(gv && GvCV(gv)) << s.name;
        EXPECT_TRUE(CvISXSUB(GvCV(gv))) << s.name;
        // Comparing the function pointer matters because the load test may have put its own sub
        // under the NoWarnings name in the same process.
        EXPECT_EQ(CvXSUB(GvCV(gv)), s.fn) << s.name;
    }
}
