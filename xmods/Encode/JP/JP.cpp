/* JP.cpp: the bootstrap of Encode::JP, which only registers its
 * generated tables with the registry of Encode.
 */
#include "zarn.h"

void Encode_JP_register(void);

ZN_START_EXTERN_C

void boot_Encode__JP(CV *cv)
{
    dXSARGS;
    (void)cv;
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "2.04", 4);
    Encode_JP_register();
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C
