/* threads.cpp: this interpreter has no interpreter threads; the library
 * holds only its bootstrap, so loading it checks the version and defines
 * nothing. */
#include "zarn.h"

ZN_START_EXTERN_C

void boot_threads(CV *cv)
{
    dXSARGS;
    (void)cv;
    Zarn_xs_version_bootcheck(items, ax, "1.75", 4);
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
