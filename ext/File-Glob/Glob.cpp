/* Glob.cpp: File::Glob::doglob over the expansion engine, and the flag
 * constants. */
#include "zarn.h"
#include "bsd_glob.h"

#include <errno.h>

ZN_START_EXTERN_C

/* the status of the last doglob call, read by constant("GLOB_ERROR") */
static int S_glob_error;

ZN_END_EXTERN_C

#include "proxy_constants.h"
#include "const-File__Glob.h"

ZN_START_EXTERN_C

static int errfunc(const char *path, int err)
{
    (void)path;
    return !(err == EACCES || err == ENOENT || err == ENOTDIR);
}

void XS_File__Glob_doglob(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "pattern, ...");
    const char *const pattern = SvPV_nolen(ST(0));
    const int flags = items > 1 ? (int)SvIV(ST(1)) : 0;
    glob_record pglob;
    memset(&pglob, 0, sizeof pglob);
    S_glob_error = bsd_glob(pattern, flags, errfunc, &pglob);
    SP = MARK;
    EXTEND(sp, pglob.path_count);
    for (int i = 0; i < pglob.path_count; i++) {
        const char *const p = pglob.path_vector[pglob.reserved_slots + i];
        if (!p)
            continue;
        SV *const sv = Zarn_sv_2mortal(Zarn_newSVpvn(p, (STRLEN)strlen(p)));
        ZN_tainted = TRUE;
        if (ZN_tainting)
            Zarn_sv_taint(sv);
        PUSHs(sv);
    }
    PUTBACK;
    bsd_globfree(&pglob);
}

void boot_File__Glob(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Glob.cpp";
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "1.07", 4);
    Zarn_newXS_flags("File::Glob::doglob", XS_File__Glob_doglob, file, "$;$", 0);
    zn_const_register_lookup("File::Glob::constant", &File__Glob_const_lookup, file, NULL);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C
