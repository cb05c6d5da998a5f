/* life_testext.cpp: a tiny extension for the loader test. */
#include "zarn.h"

extern "C" {

static void XS_LifeTest_answer(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(42));
    XSRETURN(1);
}

void boot_LifeTest(CV *cv)
{
    dXSARGS;
    (void)cv;
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "3.08", 4);
    Zarn_newXS("LifeTest::answer", XS_LifeTest_answer, "LifeTest.cpp");
    Zarn_xs_boot_epilog((U32)ax);
}

}
