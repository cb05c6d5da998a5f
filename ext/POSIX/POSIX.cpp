/* POSIX.cpp: the bootstrap of the POSIX library; the constants of the C
 * headers as proxy constant subs, and those only known at run time. */
#include "posix.h"
#include "proxy_constants.h"
#include "const-POSIX.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

static void S_add_iv(HV *stash, const char *name, IV v)
{
    constant_add_symbol("POSIX", stash, name, (I32)strlen(name), Zarn_newSViv(v));
}

static void S_add_nv(HV *stash, const char *name, NV v)
{
    constant_add_symbol("POSIX", stash, name, (I32)strlen(name), Zarn_newSVnv(v));
}

ZN_START_EXTERN_C

void boot_POSIX(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "POSIX.cpp";
    Zarn_xs_version_bootcheck(items, ax, "1.19", 4);
    zn_const_register_proxy("POSIX::constant", &POSIX_const_tables, file);
    posix_boot_signals(file);
    posix_boot_termios(file);
    posix_boot_process(file);
    posix_boot_locale(file);

    HV *const stash = zn_const_install(&POSIX_const_tables);
    S_add_iv(stash, "CLK_TCK", (IV)sysconf(_SC_CLK_TCK));
    S_add_iv(stash, "MB_CUR_MAX", (IV)MB_CUR_MAX);
    S_add_iv(stash, "SIG_DFL", 0);
    S_add_iv(stash, "SIG_ERR", -1);
    S_add_iv(stash, "SIG_IGN", 1);
    S_add_nv(stash, "FLT_ROUNDS", (NV)FLT_ROUNDS);
    S_add_nv(stash, "HUGE_VAL", (NV)HUGE_VAL);
    S_add_nv(stash, "DBL_MAX", DBL_MAX);
    S_add_nv(stash, "FLT_MAX", (NV)FLT_MAX);
    S_add_nv(stash, "DBL_EPSILON", DBL_EPSILON);
    S_add_nv(stash, "DBL_MIN", DBL_MIN);
    S_add_nv(stash, "FLT_EPSILON", (NV)FLT_EPSILON);
    S_add_nv(stash, "FLT_MIN", (NV)FLT_MIN);
    /* the C library computes the real-time range when it starts */
    S_add_iv(stash, "SIGRTMAX", (IV)SIGRTMAX);
    S_add_iv(stash, "SIGRTMIN", (IV)SIGRTMIN);
    ZN_sub_generation++;
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
