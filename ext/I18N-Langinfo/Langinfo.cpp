/* Langinfo.cpp: I18N::Langinfo, the current locale's nl_langinfo strings. */
#include "zarn.h"
#include "proxy_constants.h"
#include "const-I18N__Langinfo.h"

#include <langinfo.h>

ZN_START_EXTERN_C

void XS_I18N__Langinfo_langinfo(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "code");
    const char *const s = nl_langinfo((nl_item)SvIV(ST(0)));
    ST(0) = s ? Zarn_sv_2mortal(Zarn_newSVpv(s, 0)) : &ZN_sv_undef;
    XSRETURN(1);
}

void boot_I18N__Langinfo(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Langinfo.cpp";
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "0.03", 4);
    zn_const_register_lookup("I18N::Langinfo::constant", &I18N__Langinfo_const_lookup, file, "$");
    Zarn_newXS_flags("I18N::Langinfo::langinfo", XS_I18N__Langinfo_langinfo, file, "$", 0);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C
