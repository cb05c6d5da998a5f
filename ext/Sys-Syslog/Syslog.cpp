/* Syslog.cpp: Sys::Syslog over the C library's openlog, syslog,
 * setlogmask and closelog, the priority macros, and the constants. */
#include "zarn.h"
#include "proxy_constants.h"
#include "const-Sys__Syslog.h"

#include <paths.h>
#include <syslog.h>

// Passes script calls to the C library's logger and returns integer results through S_int. The one
// piece of state kept here is ident_svptr, which openlog_xs replaces and closelog_xs clears, each
// releasing the old string only after the library call that stops using it. The priority functions
// are pure arithmetic and need no open log.
ZN_START_EXTERN_C

/* openlog keeps the pointer it is given: the copy lives until closelog */
static SV *ident_svptr;

#define ARGS(n, params) dXSARGS; if (items != (n)) Zarn_croak_xs_usage(cv, params)

// Sets the integer in the op's target scalar and puts that in *dst. Callers compute v from their
// arguments first, since *dst is the slot of the first one.
static void S_int(CV *cv, SV **dst, IV v)
{
    dXSTARG;
    Zarn_sv_setiv(targ, v);
    SvSETMAGIC(targ);
    *dst = targ;
}

void XS_Sys__Syslog_LOG_FAC(CV *cv)
{
    ARGS(1, "p");
    const int p = (int)SvIV(ST(0));
    // The facility comes back shifted down: 134 is 16 * 8 + 6, so this gives 16 and LOG_PRI gives
    // 6.
    S_int(cv, &ST(0), LOG_FAC(p));
    XSRETURN(1);
}

void XS_Sys__Syslog_LOG_PRI(CV *cv)
{
    ARGS(1, "p");
    const int p = (int)SvIV(ST(0));
    S_int(cv, &ST(0), LOG_PRI(p));
    XSRETURN(1);
}

void XS_Sys__Syslog_LOG_MAKEPRI(CV *cv)
{
    ARGS(2, "fac, pri");
    const int fac = (int)SvIV(ST(0)), pri = (int)SvIV(ST(1));
    S_int(cv, &ST(0), LOG_MAKEPRI(fac, pri));
    XSRETURN(1);
}

void XS_Sys__Syslog_LOG_MASK(CV *cv)
{
    ARGS(1, "pri");
    // Masking keeps the shift below the 32-bit width, beyond which it is undefined. Priority 3
    // gives 8; 31 gives the sign bit, returned as a negative number.
    const unsigned pri = (unsigned)SvIV(ST(0)) & 31;
    S_int(cv, &ST(0), (IV)(I32)(1u << pri));
    XSRETURN(1);
}

void XS_Sys__Syslog_LOG_UPTO(CV *cv)
{
    ARGS(1, "pri");
    // One bit past pri, less one, sets every bit up to it: 3 gives (1 << 4) - 1 = 15.
    const unsigned shift = ((unsigned)SvIV(ST(0)) + 1) & 31;
    S_int(cv, &ST(0), (IV)(I32)((1u << shift) - 1));
    XSRETURN(1);
}

void XS_Sys__Syslog_openlog_xs(CV *cv)
{
    ARGS(3, "ident, option, facility");
    SV *const copy = Zarn_newSVsv(ST(0));
    const int option = (int)SvIV(ST(1)), facility = (int)SvIV(ST(2));
    SV *const old = ident_svptr;
    ident_svptr = copy;
    openlog(SvPV_nolen(ident_svptr), option, facility);
    if (old)
        SvREFCNT_dec(old);
    XSRETURN_EMPTY;
}

void XS_Sys__Syslog_syslog_xs(CV *cv)
{
    ARGS(2, "priority, message");
    const int priority = (int)SvIV(ST(0));
    // The fixed format keeps percent signs in the message literal.
    syslog(priority, "%s", SvPV_nolen(ST(1)));
    XSRETURN_EMPTY;
}

void XS_Sys__Syslog_setlogmask_xs(CV *cv)
{
    ARGS(1, "mask");
    const int mask = (int)SvIV(ST(0));
    // The result is the previous mask; a mask of 0 only queries it.
    S_int(cv, &ST(0), setlogmask(mask));
    XSRETURN(1);
}

void XS_Sys__Syslog_closelog_xs(CV *cv)
{
    ARGS(0, "");
    closelog();
    if (ident_svptr) {
        SV *const old = ident_svptr;
        ident_svptr = NULL;
        SvREFCNT_dec(old);
    }
    XSRETURN_EMPTY;
}

void boot_Sys__Syslog(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Syslog.cpp";
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "0.27", 4);
    zn_const_register_proxy("Sys::Syslog::constant", &Sys__Syslog_const_tables, file);
    Zarn_newXS("Sys::Syslog::LOG_FAC", XS_Sys__Syslog_LOG_FAC, file);
    Zarn_newXS("Sys::Syslog::LOG_PRI", XS_Sys__Syslog_LOG_PRI, file);
    Zarn_newXS("Sys::Syslog::LOG_MAKEPRI", XS_Sys__Syslog_LOG_MAKEPRI, file);
    Zarn_newXS("Sys::Syslog::LOG_MASK", XS_Sys__Syslog_LOG_MASK, file);
    Zarn_newXS("Sys::Syslog::LOG_UPTO", XS_Sys__Syslog_LOG_UPTO, file);
    Zarn_newXS("Sys::Syslog::openlog_xs", XS_Sys__Syslog_openlog_xs, file);
    Zarn_newXS("Sys::Syslog::syslog_xs", XS_Sys__Syslog_syslog_xs, file);
    Zarn_newXS("Sys::Syslog::setlogmask_xs", XS_Sys__Syslog_setlogmask_xs, file);
    Zarn_newXS("Sys::Syslog::closelog_xs", XS_Sys__Syslog_closelog_xs, file);
    HV *const stash = zn_const_install(&Sys__Syslog_const_tables);
    // The 9 is the length of the name and must change with it.
    constant_add_symbol("Sys::Syslog", stash, "_PATH_LOG", 9, Zarn_newSVpv(_PATH_LOG, 0));
    ZN_sub_generation++;
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C
