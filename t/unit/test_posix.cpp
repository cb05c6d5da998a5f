/* The POSIX library inside an interpreter: setlocale keeps the
 * interpreter's locale state in step with the C library's, and the
 * bootstrap installs its constants once. */
#include <gtest/gtest.h>
#include "zarn.h"
#include <dlfcn.h>
#include <locale.h>
#include <string>

namespace {

extern "C" void zp_xs_init(void)
{
    Zarn_newXS("VovoVuzoza::boot_VovoVuzoza", boot_VovoVuzoza, "test_posix");
}

class Env : public ::testing::Environment {
public:
    void SetUp() override
    {
        static char a0[] = "zarn", a1[] = "-e", a2[] = "1";
        static char *argv[] = {a0, a1, a2, nullptr};
        ZarnInterpreter *const z = zarn_alloc();
        zarn_construct(z);
        ASSERT_EQ(zarn_parse(z, zp_xs_init, 3, argv, nullptr), 0);
        ASSERT_EQ(zarn_run(z), 0);
        void *const h = dlopen(ZT_POSIX_SO, RTLD_NOW);
        ASSERT_TRUE(h) << dlerror();
        XSUBADDR_t boot = (XSUBADDR_t)dlsym(h, "boot_POSIX");
        ASSERT_TRUE(boot);
        Zarn_newXS("POSIX::bootstrap", boot, ZT_POSIX_SO);
        const U32 gen = ZN_sub_generation;
        Zarn_eval_pv("POSIX::bootstrap('POSIX', '1.19')", TRUE);
        ASSERT_EQ(ZN_sub_generation, gen + 1);
    }
};
const auto *const g_env = ::testing::AddGlobalTestEnvironment(new Env);

std::string str_of(SV *sv)
{
    if (!sv || !SvOK(sv))
        return "undef";
    STRLEN len;
    const char *const p = SvPV(sv, len);
    return std::string(p, len);
}

std::string eval(const std::string &code) { return str_of(Zarn_eval_pv(code.c_str(), TRUE)); }

std::string lc(int cat) { return setlocale(cat, NULL); }
std::string name(const char *p) { return p ? p : "(null)"; }

TEST(PosixLocale, SetlocaleRefreshesEachCategory)
{
    const std::string all = std::to_string(LC_ALL), ctype = std::to_string(LC_CTYPE),
                      coll = std::to_string(LC_COLLATE), num = std::to_string(LC_NUMERIC);
    EXPECT_EQ(eval("POSIX::setlocale(" + all + ", 'C.utf8')"), "C.utf8");
    EXPECT_EQ(name(ZN_collation_name), "C.utf8");
    EXPECT_EQ(name(ZN_numeric_name), "C.utf8");
    EXPECT_FALSE(ZN_collation_standard);

    EXPECT_EQ(eval("POSIX::setlocale(" + coll + ", 'POSIX')"), "C");
    EXPECT_EQ(name(ZN_collation_name), "C");
    EXPECT_TRUE(ZN_collation_standard);
    EXPECT_EQ(name(ZN_numeric_name), "C.utf8");

    /* a query still hands the current name over */
    setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(eval("POSIX::setlocale(" + num + ")"), "C");
    EXPECT_EQ(name(ZN_numeric_name), "C");

    /* LC_ALL: each category from the name it reports itself */
    setlocale(LC_COLLATE, "C.utf8");
    EXPECT_EQ(eval("POSIX::setlocale(" + ctype + ", 'C.utf8')"), "C.utf8");
    /* the categories now differ: the query answers with each one's name */
    EXPECT_NE(eval("POSIX::setlocale(" + all + ")").find("LC_NUMERIC=C;"), std::string::npos);
    EXPECT_EQ(name(ZN_collation_name), "C.utf8");
    EXPECT_EQ(name(ZN_numeric_name), "C");

    /* a refused name changes nothing */
    EXPECT_EQ(eval("defined(POSIX::setlocale(" + all + ", 'xx_NOPE')) ? 1 : 0"), "0");
    EXPECT_EQ(name(ZN_collation_name), "C.utf8");
    EXPECT_EQ(eval("POSIX::setlocale(" + all + ", 'C')"), "C");
    EXPECT_EQ(name(ZN_collation_name), "C");
}

TEST(PosixLocale, StrtodLeavesTheNumericStateAsFound)
{
    eval("POSIX::setlocale(" + std::to_string(LC_ALL) + ", 'C.utf8')");
    Zarn_set_numeric_standard();
    const bool std_before = ZN_numeric_standard, local_before = ZN_numeric_local;
    EXPECT_EQ(eval("join ',', POSIX::strtod('2.5x')"), "2.5,1");
    EXPECT_EQ(ZN_numeric_standard, std_before);
    EXPECT_EQ(ZN_numeric_local, local_before);
    EXPECT_EQ(lc(LC_NUMERIC), "C");
    eval("POSIX::setlocale(" + std::to_string(LC_ALL) + ", 'C')");
}

TEST(PosixAliases, AnOutOfRangeAliasCroaks)
{
    /* the status macros and the character classes share one function each */
    for (const char *base : {"POSIX::WIFEXITED", "POSIX::isdigit", "POSIX::floor"}) {
        CV *const cv = Zarn_get_cv(base, 0);
        ASSERT_TRUE(cv && CvISXSUB(cv)) << base;
        Zarn_newXS_alias("POSIX::zp_stray", CvXSUB(cv), __FILE__, NULL, 99);
        Zarn_eval_pv("POSIX::zp_stray(1)", FALSE);
        const std::string err = str_of(GvSV(ZN_errgv));
        EXPECT_EQ(err.rfind("Illegal alias 99 for POSIX::", 0), 0u) << err;
    }
    EXPECT_EQ(eval("POSIX::WIFEXITED(0) . POSIX::WTERMSIG(9) . POSIX::isdigit('7')"), "191");
}

}  // namespace
