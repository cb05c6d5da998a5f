/* Hostname.cpp: the host name from gethostname(2). */
#include "zarn.h"
#include <unistd.h>
#include <string.h>

ZN_START_EXTERN_C

/* undef when gethostname fails, with no error of its own */
static void XS_Sys__Hostname_ghname(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    char buf[257];
    if (gethostname(buf, 256) == -1)
        XSRETURN_UNDEF;
    buf[256] = '\0';   /* a truncated name need not end in NUL */
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpvn(buf, strlen(buf)));
    XSRETURN(1);
}

void boot_Sys__Hostname(CV *cv)
{
    dXSARGS;
    (void)cv;
    Zarn_xs_version_bootcheck(items, ax, "1.11", 4);
    Zarn_newXS("Sys::Hostname::ghname", XS_Sys__Hostname_ghname, "Hostname.cpp");
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
