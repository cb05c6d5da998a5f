/* containers_standins.cpp: weak stand-ins, for the container tests only,
 * of conversions that the numbers-and-strings code provides.  Each does
 * just what the tests need; the real definitions win once linked. */
#include "zarn.h"
#include <stdlib.h>

#define STANDIN(decl, name) ZN_WEAK decl __asm__(name)

extern "C" {

STANDIN(int S_t_grok_number(const char *pv, STRLEN len, UV *valuep), "Zarn_grok_number");
int S_t_grok_number(const char *pv, STRLEN len, UV *valuep)
{
    const char *s = pv;
    const char *const end = pv + len;
    int kind = NUM_IN_UV;
    bool digits = false;
    while (s < end && isSPACE(*s))
        s++;
    if (s < end && (*s == '-' || *s == '+')) {
        if (*s == '-')
            kind |= NUM_NEG;
        s++;
    }
    while (s < end && isDIGIT(*s))
        s++, digits = true;
    if (s < end && *s == '.') {
        s++;
        kind |= NUM_NOT_INT;
        while (s < end && isDIGIT(*s))
            s++, digits = true;
    }
    while (s < end && isSPACE(*s))
        s++;
    return (digits && s == end) ? kind : 0;
}

STANDIN(NV S_t_my_atof(const char *s), "Zarn_my_atof");
NV S_t_my_atof(const char *s)
{
    return strtod(s, NULL);
}

STANDIN(IV S_t_sv_2iv_flags(SV *sv, I32 flags), "Zarn_sv_2iv_flags");
IV S_t_sv_2iv_flags(SV *sv, I32 flags)
{
    if (SvNOKp(sv)) {
        const NV nv = SvNVX(sv);
        if (SvTYPE(sv) < SVt_PVNV)
            Zarn_sv_upgrade(sv, SVt_PVNV);
        SvIV_set(sv, (IV)nv);
        SvFLAGS(sv) |= SVp_IOK;
        if ((NV)(IV)nv == nv)
            SvFLAGS(sv) |= SVf_IOK;
        return SvIVX(sv);
    }
    if (SvPOKp(sv)) {
        const int kind = S_t_grok_number(SvPVX(sv), SvCUR(sv), NULL);
        const long v = strtol(SvPVX(sv), NULL, 10);
        if (SvTYPE(sv) < SVt_PVIV)
            Zarn_sv_upgrade(sv, SVt_PVIV);
        SvIV_set(sv, (IV)v);
        SvFLAGS(sv) |= SVp_IOK;
        if (kind && !(kind & NUM_NOT_INT))
            SvFLAGS(sv) |= SVf_IOK;
        return SvIVX(sv);
    }
    return SvIOKp(sv) ? SvIVX(sv) : 0;
}

STANDIN(bool S_t_sv_2bool(SV *sv), "Zarn_sv_2bool");
bool S_t_sv_2bool(SV *sv)
{
    if (SvROK(sv))
        return true;
    if (SvPOKp(sv))
        return SvCUR(sv) > 1 || (SvCUR(sv) == 1 && *SvPVX(sv) != '0');
    if (SvIOKp(sv))
        return SvIVX(sv) != 0;
    if (SvNOKp(sv))
        return SvNVX(sv) != 0.0;
    return false;
}

STANDIN(char *S_t_sv_pvn_force_flags(SV *sv, STRLEN *lp, I32 flags), "Zarn_sv_pvn_force_flags");
char *S_t_sv_pvn_force_flags(SV *sv, STRLEN *lp, I32 flags)
{
    if (SvTHINKFIRST(sv))
        Zarn_sv_force_normal_flags(sv, 0);
    if (!SvPOK(sv)) {
        STRLEN len;
        char *const s = Zarn_sv_2pv_flags(sv, &len, flags);
        if (s != SvPVX(sv) || SvTYPE(sv) < SVt_PV) {
            char *const copy = Zarn_savepvn(s, (I32)len);
            if (SvTYPE(sv) < SVt_PV)
                Zarn_sv_upgrade(sv, SVt_PV);
            Zarn_sv_grow(sv, len + 1);
            memcpy(SvPVX(sv), copy, len + 1);
            Safefree(copy);
        }
        SvCUR_set(sv, len);
        SvPOK_on(sv);
    }
    if (lp)
        *lp = SvCUR(sv);
    return SvPVX(sv);
}

STANDIN(char *S_t_sv_recode_to_utf8(SV *sv, SV *encoding), "Zarn_sv_recode_to_utf8");
char *S_t_sv_recode_to_utf8(SV *sv, SV *encoding)
{
    return SvPVX(sv);
}

STANDIN(STRLEN S_t_sv_utf8_upgrade_flags_grow(SV *sv, I32 flags, STRLEN extra),
        "Zarn_sv_utf8_upgrade_flags_grow");
STRLEN S_t_sv_utf8_upgrade_flags_grow(SV *sv, I32 flags, STRLEN extra)
{
    if (!SvUTF8(sv)) {
        STRLEN len = SvCUR(sv);
        U8 *const u = Zarn_bytes_to_utf8((const U8 *)SvPVX(sv), &len);
        Zarn_sv_setpvn(sv, (const char *)u, len);
        Safefree(u);
        SvUTF8_on(sv);
    }
    Zarn_sv_grow(sv, SvCUR(sv) + extra + 1);
    return SvCUR(sv);
}

STANDIN(void S_t_ck_warner(U32 err, const char *pat, ...), "Zarn_ck_warner");
void S_t_ck_warner(U32 err, const char *pat, ...)
{
}

/* pulled in through the I/O layer; never reached by these tests */
STANDIN(void S_t_despatch_signals(void), "Zarn_despatch_signals");
void S_t_despatch_signals(void) {}
STANDIN(void S_t_sv_vcatpvfn(SV *sv, const char *pat, STRLEN patlen, va_list *args,
                             SV **svargs, I32 svmax, bool *maybe_tainted), "Zarn_sv_vcatpvfn");
void S_t_sv_vcatpvfn(SV *sv, const char *pat, STRLEN patlen, va_list *args, SV **svargs,
                     I32 svmax, bool *maybe_tainted)
{
    char buf[512];
    vsnprintf(buf, sizeof buf, pat, *args);
    Zarn_sv_catpvn_flags(sv, buf, strlen(buf), 0);
}
STANDIN(CV *S_t_newXS(const char *name, XSUBADDR_t subaddr, const char *filename), "Zarn_newXS");
CV *S_t_newXS(const char *name, XSUBADDR_t subaddr, const char *filename) { return NULL; }
STANDIN(CV *S_t_get_cvn_flags(const char *name, STRLEN len, I32 flags), "Zarn_get_cvn_flags");
CV *S_t_get_cvn_flags(const char *name, STRLEN len, I32 flags) { return NULL; }
extern SV *S_t_subname __asm__("ZN_subname");
ZN_WEAK SV *S_t_subname = NULL;
extern SV *S_t_warnhook __asm__("ZN_warnhook");
ZN_WEAK SV *S_t_warnhook = NULL;

STANDIN(SV *S_t_newSVpvf(const char *pat, ...), "Zarn_newSVpvf");
SV *S_t_newSVpvf(const char *pat, ...)
{
    char buf[512];
    va_list args;
    va_start(args, pat);
    vsnprintf(buf, sizeof buf, pat, args);
    va_end(args);
    return Zarn_newSVpvn(buf, strlen(buf));
}

}
