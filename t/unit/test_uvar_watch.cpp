/* The uvar key exchange that field hashes rely on: a watcher on a hash
 * may only be reached from the hash core with a key in its slot.  An op
 * that ran the hash's get-magic instead would reach it with no key: the
 * watcher dies then, and the test sees the message. */
#include <gtest/gtest.h>
#include "zarn.h"
#include <string>

namespace {

int g_calls;

I32 watcher(IV action, SV *hv)
{
    (void)action;
    MAGIC *const mg = Zarn_mg_find(hv, ZARN_MAGIC_uvar);
    if (!mg || !mg->mg_obj)
        Zarn_die("Rogue call of the watcher");
    g_calls++;
    return 0;
}

extern "C" void XS_Watch_attach(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    if (items == 1 && SvROK(ST(0)) && SvTYPE(SvRV(ST(0))) == SVt_PVHV) {
        struct ufuncs uf;
        uf.uf_val = watcher;
        uf.uf_set = NULL;
        uf.uf_index = 0;
        Zarn_sv_magic(SvRV(ST(0)), NULL, ZARN_MAGIC_uvar, (const char *)&uf, sizeof(uf));
    }
    XSRETURN_EMPTY;
}

extern "C" void zt_xs_init(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, "test_uvar_watch");
    Zarn_newXS("Watch::attach", XS_Watch_attach, "test_uvar_watch");
}

class Env : public ::testing::Environment {
public:
    void SetUp() override
    {
        static char a0[] = "zarn", a1[] = "-e", a2[] = "1";
        static char *argv[] = {a0, a1, a2, nullptr};
        ZarnInterpreter *const z = zarn_alloc();
        zarn_construct(z);
        ASSERT_EQ(zarn_parse(z, zt_xs_init, 3, argv, nullptr), 0);
        ASSERT_EQ(zarn_run(z), 0);
    }
};
const auto *const g_env = ::testing::AddGlobalTestEnvironment(new Env);

/* runs CODE with a watched %h holding a, b and c; the result or the error */
std::string run(const char *code)
{
    std::string src = "our %h; Watch::attach(\\%h); %h = (a => 1, b => 2, c => 3); ";
    src += code;
    g_calls = 0;
    SV *const r = Zarn_eval_pv(src.c_str(), FALSE);
    SV *const err = GvSV(ZN_errgv);
    if (err && SvTRUE(err))
        return std::string("error: ") + SvPV_nolen(err);
    return r && SvOK(r) ? SvPV_nolen(r) : "undef";
}

TEST(UvarWatch, WholeHashOpsNeverCallTheWatcherWithoutAKey)
{
    static const struct {
        const char *code, *want;
    } cases[] = {
        {"my $s = ''; $s .= $_ for keys %h; length $s", "3"},
        {"my $t = 0; $t += $_ for values %h; $t", "6"},
        {"my $n = 0; while (my ($k, $v) = each %h) { $n += $v } $n", "6"},
        {"scalar(%h) ? 'true' : 'false'", "true"},
        {"%h ? 'yes' : 'no'", "yes"},
        {"!%h ? 'empty' : 'full'", "full"},
        {"scalar(keys %h)", "3"},
        {"{ local %h; $h{x} = 1; } scalar(keys %h) . (exists $h{x} ? 'x' : '')", "3"},
        {"%h = (); scalar(keys %h)", "0"},
        {"my @gone = delete @h{qw(a b)}; \"@gone \" . scalar(keys %h)", "1 2 1"},
        {"my $e = join '', map { exists $h{$_} ? 1 : 0 } qw(a z); $e", "10"},
        {"my @v = @h{qw(a c)}; \"@v\"", "1 3"},
        {"my %copy = %h; scalar(keys %copy)", "3"},
        {"my $r = \\%h; scalar(keys %$r)", "3"},
        {"my @all = %h; scalar(@all)", "6"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.code), c.want) << c.code;
}

TEST(UvarWatch, ElementAccessGoesThroughTheWatcher)
{
    EXPECT_EQ(run("$h{a} + $h{b}"), "3");
    EXPECT_GE(g_calls, 2);
    EXPECT_EQ(run("exists $h{zz} ? 1 : 0"), "0");
    EXPECT_GE(g_calls, 1);
}

} // namespace
