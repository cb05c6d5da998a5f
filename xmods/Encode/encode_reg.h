/* encode_reg.h: hands a compiled record to the script-level registry.
 * Every module with tables includes this once, so each carries its own
 * copy and none needs a symbol from another.
 */
#ifndef ZARN_ENCODE_REG_H
#define ZARN_ENCODE_REG_H

#include "zarn.h"
#include "encode.h"

static void Encode_XSEncoding(const encoding_record *enc)
{
    dSP;
    HV *const stash = Zarn_gv_stashpv("Encode::XS", TRUE);
    SV *const iv = Zarn_newSViv(PTR2IV(enc));
    SV *const obj = Zarn_sv_bless(Zarn_newRV_noinc(iv), stash);
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    XPUSHs(obj);
    for (int i = 0; enc->names[i]; i++)
        XPUSHs(Zarn_sv_2mortal(Zarn_newSVpv(enc->names[i], 0)));
    PUTBACK;
    Zarn_call_pv("Encode::define_encoding", G_DISCARD);
    FREETMPS;
    LEAVE;
    /* the registry holds its own reference now */
    SvREFCNT_dec(obj);
}

#endif
