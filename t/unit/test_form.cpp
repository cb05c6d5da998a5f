/* test_form.cpp: the line count formline keeps in the accumulator, which
 * write uses for paging and no script can read. */
#include <gtest/gtest.h>
#include "life_support.h"

namespace {

const char *const k_prog =
    "sub all   { formline(\"@*\\n\", \"a\\nb\\n\") }\n"
    "sub blank { formline(\"~ @<\\nx\\n\", \"\") }\n"
    "sub rep   { my $v = 'aaa bbb ccc'; formline(\"~~^<<<\\n\", $v) }\n"
    "sub pair  { formline(\"@<\\n@<\\n\", 1, 2) }\n";

class FormEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        unsetenv("ZARN5OPT");
        ASSERT_EQ(life_boot({"zarn", "-e", k_prog}), 0);
    }
};
::testing::Environment *const form_env = ::testing::AddGlobalTestEnvironment(new FormEnv);

/* runs the sub; returns the lines it added and the text it appended */
IV run(const char *name, std::string *text)
{
    SV *const t = ZN_formtarget;
    const STRLEN before = SvPOK(t) ? SvCUR(t) : 0;
    const IV lines = SvTYPE(t) >= SVt_PVIV ? SvIVX(t) : 0;
    dSP;
    PUSHMARK(SP);
    PUTBACK;
    const I32 mark = TOPMARK;
    Zarn_call_pv(name, G_EVAL | G_DISCARD);
    ZN_stack_sp = ZN_stack_base + mark;
    EXPECT_EQ(life_errsv(), "");
    *text = std::string(SvPVX(ZN_formtarget) + before, SvCUR(ZN_formtarget) - before);
    return SvIVX(ZN_formtarget) - lines;
}

}

TEST(Form, LineCountsFollowTheOutput)
{
    struct { const char *sub; IV lines; const char *text; } cases[] = {
        { "main::all", 2, "a\nb\n" },           /* the value's inner new line counts */
        { "main::blank", 1, "x\n" },            /* a suppressed line is not counted */
        { "main::rep", 3, "  aaa\n  bbb\n  ccc\n" }, /* each repetition counts once */
        { "main::pair", 2, "1\n2\n" },
    };
    for (const auto &c : cases) {
        std::string text;
        EXPECT_EQ(run(c.sub, &text), c.lines) << c.sub;
        EXPECT_EQ(text, c.text) << c.sub;
    }
}
