/* Fcntl.cpp: the file-control, open-mode, lock, seek and file-mode
 * constants of the C headers, published as proxy constant subs. */
#include "zarn.h"
#include "proxy_constants.h"
#include "const-Fcntl.h"

ZN_START_EXTERN_C

void boot_Fcntl(CV *cv)
{
    dXSARGS;
    (void)cv;
    Zarn_xs_version_bootcheck(items, ax, "1.06", 4);
    zn_const_register_proxy("Fcntl::constant", &Fcntl_const_tables, "Fcntl.cpp");
    zn_const_install(&Fcntl_const_tables);
    ZN_sub_generation++;
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
