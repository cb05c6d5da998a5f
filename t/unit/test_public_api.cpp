// Everything an extension may call must be reachable from zarn.h alone.
#include "zarn.h"

#include <gtest/gtest.h>

// Taking an address needs both a declaration and a definition, so a name that zarn.h lacks stops
// the build before the null checks below ever run.
TEST(PublicApi, EntryPointsAndGlobalsAreDeclared)
{
    const void *addrs[] = {
        (const void *)&Zarn_load_module, (const void *)&Zarn_Gv_AMupdate,
        (const void *)&Zarn_cv_const_sv, (const void *)&Zarn_pv_pretty,
        (const void *)&Zarn_do_sv_dump, (const void *)&Zarn_do_gvgv_dump,
        (const void *)&Zarn_op_dump, (const void *)&Zarn_runops_standard,
        (const void *)&Zarn_runops_debug, (const void *)&ZN_runops,
        (const void *)&ZN_srand_called, (const void *)&ZN_curpm,
        (const void *)&ZN_op_mask, (const void *)&ZN_debug,
        (const void *)&ZN_dumpindent, (const void *)&ZN_amagic_generation,
        (const void *)ZN_AMG_names,
        (const void *)&Zarn_newXS_alias, (const void *)&Zarn_xs_sysret,
        (const void *)&Zarn_xs_croak_not_type, (const void *)&Zarn_xs_croak_not_ref,
        (const void *)&Zarn_xs_object_iv,
    };
    for (const void *p : addrs)
        EXPECT_NE(p, nullptr);
    // The enum constant indexes the name table, so an entry inserted in only one of the two shifts
    // this pair and shows up here.
    EXPECT_STREQ(ZN_AMG_names[ZN_add_amg], "(+");
}
