/* Time::HiRes inside an interpreter: loading it leaves its clock functions
 * in the interpreter-wide table, where another extension finds them by
 * name and calls them without going through the language. */
#include <gtest/gtest.h>
#include "zarn.h"
#include <sys/time.h>
#include <time.h>

namespace {

extern "C" void zh_xs_init(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, "test_hires");
}

class Env : public ::testing::Environment {
public:
    void SetUp() override
    {
        static char a0[] = "zarn", a1[] = "-I" ZT_LIB_ROOT, a2[] = "-I" ZT_LIB_ROOT "/sun4-solaris",
                    a3[] = "-e", a4[] = "1";
        static char *argv[] = {a0, a1, a2, a3, a4, nullptr};
        ZarnInterpreter *const z = zarn_alloc();
        zarn_construct(z);
        ASSERT_EQ(zarn_parse(z, zh_xs_init, 5, argv, nullptr), 0);
        ASSERT_EQ(zarn_run(z), 0);
    }
};
const auto *const g_env = ::testing::AddGlobalTestEnvironment(new Env);

typedef NV (*nvtime_fn)(void);
typedef void (*u2time_fn)(UV *);

/* the function stored under the key, or null */
void *entry(const char *key)
{
    SV **const svp = Zarn_hv_fetch(ZN_modglobal, key, (I32)strlen(key), 0);
    return svp && SvIOK(*svp) ? INT2PTR(void *, SvIV(*svp)) : nullptr;
}

double now()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return tv.tv_sec + tv.tv_usec / 1e6;
}

TEST(HiResModglobal, AbsentUntilLoadedThenCallable)
{
    EXPECT_EQ(entry("Time::NVtime"), nullptr);
    EXPECT_EQ(entry("Time::U2time"), nullptr);
    SV *const ok = Zarn_eval_pv("require Time::HiRes; 1", FALSE);
    ASSERT_TRUE(SvTRUE(ok)) << SvPV_nolen(GvSV(ZN_errgv));

    const nvtime_fn nvtime = (nvtime_fn)entry("Time::NVtime");
    const u2time_fn u2time = (u2time_fn)entry("Time::U2time");
    ASSERT_NE(nvtime, nullptr);
    ASSERT_NE(u2time, nullptr);

    /* both read the wall clock, in order, with microseconds */
    const double before = now();
    UV tv[2] = {0, 12345678};
    u2time(tv);
    const NV t = nvtime();
    const double after = now();
    EXPECT_LT(tv[1], 1000000u);
    const double u = tv[0] + tv[1] / 1e6;
    EXPECT_GE(u, before - 1e-6);
    EXPECT_LE(u, t + 1e-6);
    EXPECT_LE(t, after + 1e-6);

    /* the language's own clock agrees with the one handed out */
    const NV lang = SvNV(Zarn_eval_pv("Time::HiRes::time()", TRUE));
    EXPECT_GE(lang, t);
    EXPECT_LT(lang - t, 1.0);
}

}  // namespace
