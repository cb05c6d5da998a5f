/* sv_conv.cpp: reading a scalar as an integer, a double, a truth value or
 * a string, storing numbers, and moving strings between bytes and UTF-8.
 *
 * Cached forms carry public flags only when exact; private flags alone
 * mark an approximation (the integer part of 1.5, the numeric prefix of
 * "123abc").
 */
#include "zarn.h"
#include <ctype.h>

ZN_START_EXTERN_C

void Zarn_report_uninit(const SV *uninit_sv);
void Zarn_save_re_context(void);

/* the encoding pragma's object, which source and string data pass through */
SV *ZN_encoding;

#define ZN_AMG_BOOL    8
#define ZN_AMG_NUMER   9
#define ZN_AMG_STRING  10
#define ZN_AMGf_noright 0x1
#define ZN_AMGf_unary   0x8
#ifndef G_SCALAR
#  define G_SCALAR 2
#endif

#define ZN_DO_UTF8(sv) (SvUTF8(sv) && !Zarn_in_bytes_scope())
#define ZN_TYPE_CHARS_UV 12   /* sign, ten digits, one spare */

static void S_taint(SV *sv)
{
    if (ZN_tainting && ZN_tainted)
        Zarn_sv_magic(sv, NULL, 't', NULL, 0);
}

static void S_report_uninit(SV *sv)
{
    if (!Zarn_ckwarn(packWARN(WARN_UNINITIALIZED)))
        return;
    Zarn_report_uninit(sv);
}

static void S_get_magic(SV *sv)
{
    if (SvGMAGICAL(sv))
        Zarn_mg_get(sv);
}

/* the result of a conversion overload, or null when the built-in applies */
static SV *S_overloaded(SV *sv, int method)
{
    if (!SvAMAGIC(sv))
        return NULL;
    SV *const r = Zarn_amagic_call(sv, &ZN_sv_undef, method, ZN_AMGf_noright | ZN_AMGf_unary);
    if (r && (!SvROK(r) || SvRV(r) != SvRV(sv)))
        return r;
    return NULL;
}

/* the next type up that has the wanted slot, keeping what is already there */
static void S_upgrade_to(SV *sv, svtype want)
{
    svtype t = SvTYPE(sv);
    if (t >= want)
        return;
    if (t == SVt_IV && want == SVt_NV)
        want = SVt_PVNV;
    else if (t == SVt_NV && (want == SVt_IV || want == SVt_PV || want == SVt_PVIV))
        want = SVt_PVNV;
    else if (t == SVt_IV && want == SVt_PV)
        want = SVt_PVIV;
    Zarn_sv_upgrade(sv, want);
}

static void S_coerce_croak(SV *sv, const char *what, bool by_name)
{
    const char *op = by_name ? Zarn_current_op_name() : Zarn_current_op_desc();
    if (op)
        Zarn_croak("Can't coerce %s to %s in %s", Zarn_sv_reftype(sv, 0), what, op);
    Zarn_croak("Can't coerce %s to %s", Zarn_sv_reftype(sv, 0), what);
}

/* ---- storing numbers ---- */

static void S_prepare_number_store(SV *sv, bool as_nv)
{
    if (SvTHINKFIRST(sv))
        Zarn_sv_force_normal_flags(sv, SV_DROP_SHARED_PV);
    switch (SvTYPE(sv)) {
    case SVt_NULL:
        Zarn_sv_upgrade(sv, as_nv ? SVt_NV : SVt_IV);
        break;
    case SVt_IV:
        if (as_nv)
            Zarn_sv_upgrade(sv, SVt_PVNV);
        break;
    case SVt_NV:
        if (!as_nv)
            Zarn_sv_upgrade(sv, SVt_PVNV);
        break;
    case SVt_PV:
        Zarn_sv_upgrade(sv, as_nv ? SVt_PVNV : SVt_PVIV);
        break;
    case SVt_PVIV:
        if (as_nv)
            Zarn_sv_upgrade(sv, SVt_PVNV);
        break;
    case SVt_PVGV:
        if (!isGV_with_GP(sv))
            break;
        /* FALLTHROUGH */
    case SVt_PVAV:
    case SVt_PVHV:
    case SVt_PVCV:
    case SVt_PVFM:
    case SVt_PVIO:
        S_coerce_croak(sv, as_nv ? "number" : "integer", as_nv);
        break;
    default:
        break;
    }
}

void Zarn_sv_setiv(SV *sv, IV i)
{
    S_prepare_number_store(sv, FALSE);
    (void)SvIOK_only(sv);
    SvIV_set(sv, i);
    S_taint(sv);
}

void Zarn_sv_setuv(SV *sv, UV u)
{
    if (u <= (UV)IV_MAX) {
        Zarn_sv_setiv(sv, (IV)u);
        return;
    }
    Zarn_sv_setiv(sv, 0);
    SvIsUV_on(sv);
    SvUV_set(sv, u);
}

void Zarn_sv_setnv(SV *sv, NV n)
{
    S_prepare_number_store(sv, TRUE);
    SvNV_set(sv, n);
    (void)SvNOK_only(sv);
    S_taint(sv);
}

void Zarn_sv_setiv_mg(SV *sv, IV i)
{
    Zarn_sv_setiv(sv, i);
    SvSETMAGIC(sv);
}

void Zarn_sv_setuv_mg(SV *sv, UV u)
{
    Zarn_sv_setuv(sv, u);
    SvSETMAGIC(sv);
}

void Zarn_sv_setnv_mg(SV *sv, NV n)
{
    Zarn_sv_setnv(sv, n);
    SvSETMAGIC(sv);
}

/* ---- not-numeric warnings ---- */

static void S_not_a_number(SV *sv)
{
    char tmpbuf[64];
    const char *pv;

    if (ZN_DO_UTF8(sv)) {
        SV *const dsv = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
        pv = Zarn_sv_uni_display(dsv, sv, 10, 0);
    } else {
        char *d = tmpbuf;
        const char *const limit = tmpbuf + sizeof(tmpbuf) - 8;
        const char *s = SvPVX(sv);
        const char *const end = s + SvCUR(sv);
        ZARN_NEED_LOCALE();   /* which bytes print is the locale's */
        for (; s < end && d < limit; s++) {
            int ch = (U8)*s;
            if ((ch & 128) && !isprint(ch)) {
                *d++ = 'M';
                *d++ = '-';
                ch &= 127;
            }
            if (ch == '\n') {
                *d++ = '\\';
                *d++ = 'n';
            } else if (ch == '\r') {
                *d++ = '\\';
                *d++ = 'r';
            } else if (ch == '\f') {
                *d++ = '\\';
                *d++ = 'f';
            } else if (ch == '\\') {
                *d++ = '\\';
                *d++ = '\\';
            } else if (ch == '\0') {
                *d++ = '\\';
                *d++ = '0';
            } else if (isprint(ch)) {
                *d++ = (char)ch;
            } else {
                *d++ = '^';
                *d++ = (char)toCTRL(ch);
            }
        }
        if (s < end) {
            *d++ = '.';
            *d++ = '.';
            *d++ = '.';
        }
        *d = '\0';
        pv = tmpbuf;
    }
    const char *desc = Zarn_current_op_desc();
    if (desc)
        Zarn_warner(packWARN(WARN_NUMERIC), "Argument \"%s\" isn't numeric in %s", pv, desc);
    else
        Zarn_warner(packWARN(WARN_NUMERIC), "Argument \"%s\" isn't numeric", pv);
}

static SV *S_glob_name(SV *gv)
{
    SV *const buffer = Zarn_sv_newmortal();
    const U32 wasfake = SvFLAGS(gv) & SVf_FAKE;
    SvFAKE_off(gv);
    Zarn_gv_efullname4(buffer, (GV *)gv, "*", TRUE);
    SvFLAGS(gv) |= wasfake;
    if (!SvPOK(buffer))
        Zarn_sv_setpvn(buffer, "*", 1);   /* a glob of no package: no name */
    return buffer;
}

static bool S_glob_2number(SV *gv)
{
    if (Zarn_ckwarn(packWARN(WARN_NUMERIC)))
        S_not_a_number(S_glob_name(gv));
    return TRUE;
}

/* ---- integers ---- */

/* Cache an integer from the double or string form.  True when there is
 * nothing to cache from (undefined or a glob): the caller answers 0. */
static bool S_sv_2iuv_common(SV *sv)
{
    if (SvNOKp(sv)) {
        if (SvTYPE(sv) == SVt_NV)
            Zarn_sv_upgrade(sv, SVt_PVNV);
        (void)SvIOKp_on(sv);
        const NV nv = SvNVX(sv);
        if (nv < (NV)IV_MAX + 0.5) {
            SvIsUV_off(sv);
            SvIV_set(sv, Zarn_cast_iv(nv));
            if ((NV)SvIVX(sv) == nv && SvNOK(sv))
                SvIOK_on(sv);
        } else {
            SvUV_set(sv, Zarn_cast_uv(nv));
            if ((NV)SvUVX(sv) == nv && SvNOK(sv))
                SvIOK_on(sv);
            SvIsUV_on(sv);
        }
        return FALSE;
    }
    if (SvPOKp(sv) && SvLEN(sv)) {
        UV value = 0;
        const int numtype = Zarn_grok_number(SvPVX(sv), SvCUR(sv), &value);
        if ((numtype & (NUM_IN_UV | NUM_NOT_INT)) == NUM_IN_UV) {
            S_upgrade_to(sv, SVt_PVIV);
            (void)SvIOK_on(sv);
            if (!(numtype & NUM_NEG)) {
                if (value <= (UV)IV_MAX) {
                    SvIsUV_off(sv);
                    SvIV_set(sv, (IV)value);
                } else {
                    SvUV_set(sv, value);
                    SvIsUV_on(sv);
                }
            } else if (value <= (UV)IV_MAX + 1) {
                SvIsUV_off(sv);
                SvIV_set(sv, (IV)((UV)0 - value));
            } else {
                S_upgrade_to(sv, SVt_PVNV);
                SvNV_set(sv, -(NV)value);
                SvIV_set(sv, IV_MIN);
                SvFLAGS(sv) &= ~(SVf_IOK | SVf_IVisUV);
                SvFLAGS(sv) |= SVf_NOK | SVp_NOK | SVp_IOK;
            }
            return FALSE;
        }
        S_upgrade_to(sv, SVt_PVNV);
        SvNV_set(sv, Zarn_my_atof(SvPVX(sv)));
        if (!numtype && Zarn_ckwarn(packWARN(WARN_NUMERIC)))
            S_not_a_number(sv);
        SvFLAGS(sv) |= SVp_IOK | SVf_NOK | SVp_NOK;
        const NV nv = SvNVX(sv);
        if (nv < (NV)IV_MAX + 0.5) {
            SvIsUV_off(sv);
            SvIV_set(sv, Zarn_cast_iv(nv));
            if ((NV)SvIVX(sv) == nv)
                SvFLAGS(sv) |= SVf_IOK;
        } else if (nv > (NV)UV_MAX) {
            SvUV_set(sv, UV_MAX);
            SvIsUV_on(sv);
        } else {
            SvUV_set(sv, Zarn_cast_uv(nv));
            if ((NV)SvUVX(sv) == nv)
                SvFLAGS(sv) |= SVf_IOK;
            SvIsUV_on(sv);
        }
        if (!numtype)
            SvFLAGS(sv) &= ~(SVf_IOK | SVf_NOK);
        return FALSE;
    }
    if (isGV_with_GP(sv))
        return S_glob_2number(sv);
    if (!ZN_localizing && !SvPADTMP(sv))
        S_report_uninit(sv);
    if (SvTYPE(sv) < SVt_IV)
        Zarn_sv_upgrade(sv, SVt_IV);
    return TRUE;
}

/* magical values and compiled search strings: read, never cache */
static bool S_is_uncached(SV *sv)
{
    return SvGMAGICAL(sv) || (SvTYPE(sv) == SVt_PVGV && SvVALID(sv));
}

IV Zarn_sv_2iv_flags(SV *sv, I32 flags)
{
    if (!sv)
        return 0;
    if (S_is_uncached(sv)) {
        if (flags & SV_GMAGIC)
            S_get_magic(sv);
        if (SvIOKp(sv))
            return SvIVX(sv);
        if (SvNOKp(sv))
            return Zarn_cast_iv(SvNVX(sv));
        if (SvPOKp(sv) && SvLEN(sv)) {
            UV value = 0;
            const int numtype = Zarn_grok_number(SvPVX(sv), SvCUR(sv), &value);
            if ((numtype & (NUM_IN_UV | NUM_NOT_INT)) == NUM_IN_UV) {
                if (numtype & NUM_NEG) {
                    if (value < (UV)IV_MIN)
                        return -(IV)value;
                } else if (value < (UV)IV_MAX) {
                    return (IV)value;
                }
            }
            if (!numtype && Zarn_ckwarn(packWARN(WARN_NUMERIC)))
                S_not_a_number(sv);
            return Zarn_cast_iv(Zarn_my_atof(SvPVX(sv)));
        }
        if (SvROK(sv))
            goto return_rok;
    } else if (SvTHINKFIRST(sv)) {
        if (SvROK(sv)) {
        return_rok:
            SV *const r = S_overloaded(sv, ZN_AMG_NUMER);
            if (r)
                return SvIOK(r) ? SvIVX(r) : Zarn_sv_2iv_flags(r, SV_GMAGIC);
            return PTR2IV(SvRV(sv));
        }
        if (SvIsCOW_shared_hash(sv))
            Zarn_sv_force_normal_flags(sv, 0);
        if (SvREADONLY(sv) && !SvOK(sv)) {
            S_report_uninit(sv);
            return 0;
        }
    }
    if (!SvIOKp(sv) && S_sv_2iuv_common(sv))
        return 0;
    return SvIsUV(sv) ? (IV)SvUVX(sv) : SvIVX(sv);
}

UV Zarn_sv_2uv_flags(SV *sv, I32 flags)
{
    if (!sv)
        return 0;
    if (S_is_uncached(sv)) {
        if (flags & SV_GMAGIC)
            S_get_magic(sv);
        if (SvIOKp(sv))
            return SvUVX(sv);
        if (SvNOKp(sv))
            return Zarn_cast_uv(SvNVX(sv));
        if (SvPOKp(sv) && SvLEN(sv)) {
            UV value = 0;
            const int numtype = Zarn_grok_number(SvPVX(sv), SvCUR(sv), &value);
            if ((numtype & (NUM_IN_UV | NUM_NOT_INT | NUM_NEG)) == NUM_IN_UV)
                return value;
            if (!numtype && Zarn_ckwarn(packWARN(WARN_NUMERIC)))
                S_not_a_number(sv);
            return Zarn_cast_uv(Zarn_my_atof(SvPVX(sv)));
        }
        if (SvROK(sv))
            goto return_rok;
    } else if (SvTHINKFIRST(sv)) {
        if (SvROK(sv)) {
        return_rok:
            SV *const r = S_overloaded(sv, ZN_AMG_NUMER);
            if (r)
                return SvIOK(r) ? SvUVX(r) : Zarn_sv_2uv_flags(r, SV_GMAGIC);
            return PTR2UV(SvRV(sv));
        }
        if (SvIsCOW_shared_hash(sv))
            Zarn_sv_force_normal_flags(sv, 0);
        if (SvREADONLY(sv) && !SvOK(sv)) {
            S_report_uninit(sv);
            return 0;
        }
    }
    if (!SvIOKp(sv) && S_sv_2iuv_common(sv))
        return 0;
    return SvUVX(sv);
}

/* ---- doubles ---- */

NV Zarn_sv_2nv(SV *sv)
{
    if (!sv)
        return 0.0;
    if (S_is_uncached(sv)) {
        S_get_magic(sv);
        if (SvNOKp(sv))
            return SvNVX(sv);
        if (SvPOKp(sv) && SvLEN(sv) && !SvIOKp(sv)) {
            if (!Zarn_grok_number(SvPVX(sv), SvCUR(sv), NULL) && Zarn_ckwarn(packWARN(WARN_NUMERIC)))
                S_not_a_number(sv);
            return Zarn_my_atof(SvPVX(sv));
        }
        if (SvIOKp(sv))
            return SvIsUV(sv) ? (NV)SvUVX(sv) : (NV)SvIVX(sv);
        if (SvROK(sv))
            goto return_rok;
    } else if (SvTHINKFIRST(sv)) {
        if (SvROK(sv)) {
        return_rok:
            SV *const r = S_overloaded(sv, ZN_AMG_NUMER);
            if (r)
                return SvNOK(r) ? SvNVX(r) : Zarn_sv_2nv(r);
            return (NV)PTR2UV(SvRV(sv));
        }
        if (SvIsCOW_shared_hash(sv))
            Zarn_sv_force_normal_flags(sv, 0);
        if (SvREADONLY(sv) && !SvOK(sv)) {
            S_report_uninit(sv);
            return 0.0;
        }
    }

    if (SvTYPE(sv) != SVt_BIND)
        S_upgrade_to(sv, SvTYPE(sv) < SVt_NV ? SVt_NV : SVt_PVNV);
    if (SvNOKp(sv))
        return SvNVX(sv);
    if (SvIOKp(sv)) {
        SvNV_set(sv, SvIsUV(sv) ? (NV)SvUVX(sv) : (NV)SvIVX(sv));
        if (SvIOK(sv))
            SvNOK_on(sv);
        else
            SvNOKp_on(sv);
    } else if (SvPOKp(sv) && SvLEN(sv)) {
        UV value = 0;
        const int numtype = Zarn_grok_number(SvPVX(sv), SvCUR(sv), &value);
        if (!numtype && Zarn_ckwarn(packWARN(WARN_NUMERIC)))
            S_not_a_number(sv);
        if ((numtype & (NUM_IN_UV | NUM_NOT_INT)) == NUM_IN_UV)
            SvNV_set(sv, (numtype & NUM_NEG) ? -(NV)value : (NV)value);
        else
            SvNV_set(sv, Zarn_my_atof(SvPVX(sv)));
        if (numtype)
            SvNOK_on(sv);
        else
            SvNOKp_on(sv);
    } else if (isGV_with_GP(sv)) {
        S_glob_2number(sv);
        return 0.0;
    } else {
        if (!ZN_localizing && !SvPADTMP(sv))
            S_report_uninit(sv);
        return 0.0;
    }
    return SvNVX(sv);
}

SV *Zarn_sv_2num(SV *sv)
{
    if (!SvROK(sv))
        return sv;
    SV *const r = S_overloaded(sv, ZN_AMG_NUMER);
    if (r)
        return Zarn_sv_2num(r);
    return Zarn_sv_2mortal(Zarn_newSVuv(PTR2UV(SvRV(sv))));
}

bool Zarn_sv_2bool(SV *sv)
{
    S_get_magic(sv);
    if (!SvOK(sv))
        return FALSE;
    if (SvROK(sv)) {
        SV *const r = S_overloaded(sv, ZN_AMG_BOOL);
        if (r)
            return SvTRUE(r);
        return TRUE;
    }
    if (SvPOKp(sv)) {
        const STRLEN cur = SvCUR(sv);
        return cur > 1 || (cur == 1 && SvPVX(sv)[0] != '0');
    }
    if (SvIOKp(sv))
        return SvIVX(sv) != 0;
    if (SvNOKp(sv))
        return SvNVX(sv) != 0.0;
    return isGV_with_GP(sv) ? TRUE : FALSE;
}

/* ---- strings ---- */

/* decimal digits of an integer, written backwards to end at the buffer's
 * end: the integer-to-string path needs no printf */
static char *S_uiv_2buf(char *buf, IV iv, UV uv, bool is_uv, char **peob)
{
    char *ptr = buf + ZN_TYPE_CHARS_UV;
    char *const ebuf = ptr;
    bool sign = FALSE;
    if (!is_uv) {
        if (iv >= 0) {
            uv = (UV)iv;
        } else {
            uv = (UV)0 - (UV)iv;
            sign = TRUE;
        }
    }
    do {
        *--ptr = (char)('0' + uv % 10);
    } while (uv /= 10);
    if (sign)
        *--ptr = '-';
    *peob = ebuf;
    return ptr;
}

/* the 15-significant-digit form of a double; errno is left alone */
static STRLEN S_nv_text(NV nv, char *buf, size_t size)
{
    return Zarn_nv_gtext(nv, 15, buf, size);
}

/* the text of a reference: TYPE(0xADDR) or CLASS=TYPE(0xADDR), in a
 * block freed when the current scope ends */
static char *S_ref_text(SV *sv, STRLEN *lp)
{
    SV *const referent = SvRV(sv);
    char *buffer;
    STRLEN len;

    if (!referent) {
        len = 7;
        Newx(buffer, len + 1, char);
        memcpy(buffer, "NULLREF", len + 1);
        SvUTF8_off(sv);
    } else if (SvTYPE(referent) == SVt_REGEXP) {
        const struct regexp *const re = ReANY((REGEXP *)referent);
        if (SvUTF8(referent))
            SvUTF8_on(sv);
        else
            SvUTF8_off(sv);
        ZN_reginterp_cnt += (I32)RX_SEEN_EVALS(re);
        if (lp)
            *lp = SvCUR(referent);
        return SvPVX(referent);
    } else {
        const char *const typestr = Zarn_sv_reftype(referent, 0);
        const STRLEN typelen = (STRLEN)strlen(typestr);
        const char *stashname = NULL;
        STRLEN stashlen = 0;
        bool utf8 = FALSE;
        char hex[2 * sizeof(UV) + 1];
        char *h = hex + sizeof hex;
        UV addr = PTR2UV(referent);

        if (SvOBJECT(referent)) {
            HV *const stash = SvSTASH(referent);
            HEK *const name = stash ? HvNAME_HEK(stash) : NULL;
            if (name) {
                stashname = HEK_KEY(name);
                stashlen = (STRLEN)HEK_LEN(name);
                utf8 = HEK_UTF8(name) != 0;
            } else {
                stashname = "__ANON__";
                stashlen = 8;
            }
        }
        do {
            *--h = ZN_hexdigit[addr & 15];
        } while (addr >>= 4);
        const STRLEN hexlen = (STRLEN)(hex + sizeof hex - h);

        len = (stashname ? stashlen + 1 : 0) + typelen + 3 + hexlen + 1;
        Newx(buffer, len + 1, char);
        char *d = buffer;
        if (stashname) {
            memcpy(d, stashname, stashlen);
            d += stashlen;
            *d++ = '=';
        }
        memcpy(d, typestr, typelen);
        d += typelen;
        memcpy(d, "(0x", 3);
        d += 3;
        memcpy(d, h, hexlen);
        d += hexlen;
        *d++ = ')';
        *d = '\0';
        if (utf8)
            SvUTF8_on(sv);
        else
            SvUTF8_off(sv);
    }
    SAVEFREEPV(buffer);
    if (lp)
        *lp = len;
    return buffer;
}

char *Zarn_sv_2pv_flags(SV *sv, STRLEN *lp, I32 flags)
{
    char *s;

    if (!sv) {
        if (lp)
            *lp = 0;
        return (char *)"";
    }
    if (SvGMAGICAL(sv)) {
        if (flags & SV_GMAGIC)
            Zarn_mg_get(sv);
        if (SvPOKp(sv)) {
            if (lp)
                *lp = SvCUR(sv);
            return SvPVX(sv);
        }
        if (SvIOKp(sv) || SvNOKp(sv)) {
            char tbuf[64];
            const char *ptr;
            STRLEN len;
            if (SvIOKp(sv)) {
                char *ebuf;
                ptr = S_uiv_2buf(tbuf, SvIVX(sv), SvUVX(sv), SvIsUV(sv) != 0, &ebuf);
                len = (STRLEN)(ebuf - ptr);
            } else {
                len = S_nv_text(SvNVX(sv), tbuf, sizeof tbuf);
                ptr = tbuf;
            }
            S_upgrade_to(sv, SVt_PV);
            s = SvGROW(sv, len + 1);
            memmove(s, ptr, len);
            s[len] = '\0';
            SvCUR_set(sv, len);
            SvPOKp_on(sv);
            if (lp)
                *lp = len;
            return s;
        }
        if (SvROK(sv))
            goto return_rok;
        goto undefined;
    }
    if (SvTHINKFIRST(sv)) {
        if (SvROK(sv)) {
        return_rok:
            SV *const r = S_overloaded(sv, ZN_AMG_STRING);
            if (r) {
                char *pv;
                if ((SvFLAGS(r) & SVf_POK) == SVf_POK) {
                    pv = SvPVX(r);
                    if (lp)
                        *lp = SvCUR(r);
                } else {
                    pv = Zarn_sv_2pv_flags(r, lp, flags);
                }
                if (SvUTF8(r))
                    SvUTF8_on(sv);
                else
                    SvUTF8_off(sv);
                return pv;
            }
            return S_ref_text(sv, lp);
        }
        if (SvREADONLY(sv) && !SvOK(sv)) {
            if (lp)
                *lp = 0;
            if (flags & SV_UNDEF_IS_NULL)
                return NULL;
            S_report_uninit(sv);
            return (char *)"";
        }
    }

    if (SvPOK(sv)) {
        if (lp)
            *lp = SvCUR(sv);
        return SvPVX(sv);
    }
    if (SvIOK(sv) || (SvIOKp(sv) && !SvNOKp(sv))) {
        char buf[ZN_TYPE_CHARS_UV];
        char *ebuf;
        const char *const ptr = S_uiv_2buf(buf, SvIVX(sv), SvUVX(sv), SvIsUV(sv) != 0, &ebuf);
        const STRLEN len = (STRLEN)(ebuf - ptr);
        S_upgrade_to(sv, SVt_PVIV);
        s = SvGROW(sv, len + 1);
        memcpy(s, ptr, len);
        s += len;
        *s = '\0';
    } else if (SvNOKp(sv)) {
        S_upgrade_to(sv, SVt_PVNV);
        s = SvGROW(sv, 35);
        s += S_nv_text(SvNVX(sv), s, SvLEN(sv));
    } else if (isGV_with_GP(sv)) {
        SV *const buffer = S_glob_name(sv);
        /* the caller reads the text's encoding from the glob itself */
        if (SvUTF8(buffer))
            SvUTF8_on(sv);
        else
            SvUTF8_off(sv);
        if (lp)
            *lp = SvCUR(buffer);
        return SvPVX(buffer);
    } else {
    undefined:
        if (lp)
            *lp = 0;
        if (flags & SV_UNDEF_IS_NULL)
            return NULL;
        if (!ZN_localizing && !SvPADTMP(sv))
            S_report_uninit(sv);
        if (SvTYPE(sv) != SVt_BIND)
            S_upgrade_to(sv, SVt_PV);
        return (char *)"";
    }
    {
        const STRLEN len = (STRLEN)(s - SvPVX(sv));
        if (lp)
            *lp = len;
        SvCUR_set(sv, len);
    }
    SvPOK_on(sv);
    return SvPVX(sv);
}

char *Zarn_sv_2pvbyte(SV *sv, STRLEN *lp)
{
    S_get_magic(sv);
    Zarn_sv_utf8_downgrade(sv, FALSE);
    return Zarn_sv_2pv_flags(sv, lp, 0);
}

char *Zarn_sv_2pvutf8(SV *sv, STRLEN *lp)
{
    Zarn_sv_utf8_upgrade_flags_grow(sv, SV_GMAGIC, 0);
    return Zarn_sv_2pv_flags(sv, lp, SV_GMAGIC);
}

void Zarn_sv_copypv(SV *dsv, SV *ssv)
{
    STRLEN len;
    const char *const s = Zarn_sv_2pv_flags(ssv, &len, SV_GMAGIC);
    Zarn_sv_setpvn(dsv, s, len);
    if (SvUTF8(ssv))
        SvUTF8_on(dsv);
    else
        SvUTF8_off(dsv);
}

char *Zarn_sv_pvn_force_flags(SV *sv, STRLEN *lp, I32 flags)
{
    if (SvTHINKFIRST(sv) && !SvROK(sv))
        Zarn_sv_force_normal_flags(sv, 0);

    if (SvPOK(sv)) {
        if (lp)
            *lp = SvCUR(sv);
        return SvPVX(sv);
    }
    if (SvREADONLY(sv) && !(flags & SV_MUTABLE_RESULT)) {
        const char *op = Zarn_current_op_name();
        if (op)
            Zarn_croak("Can't coerce readonly %s to string in %s", Zarn_sv_reftype(sv, 0), op);
        Zarn_croak("Can't coerce readonly %s to string", Zarn_sv_reftype(sv, 0));
    }
    if ((SvTYPE(sv) > SVt_PVLV && SvTYPE(sv) != SVt_PVFM) || isGV_with_GP(sv))
        S_coerce_croak(sv, "string", TRUE);

    STRLEN len;
    char *const s = Zarn_sv_2pv_flags(sv, &len, flags);
    if (lp)
        *lp = len;
    if (!s || SvTYPE(sv) < SVt_PV || s != SvPVX(sv)) {
        if (SvROK(sv))
            Zarn_sv_unref_flags(sv, 0);
        S_upgrade_to(sv, SVt_PV);
        char *const d = SvGROW(sv, len + 1);
        if (len)
            memmove(d, s, len);
        d[len] = '\0';
        SvCUR_set(sv, len);
    }
    if (!SvPOK(sv)) {
        SvPOK_on(sv);
        S_taint(sv);
    }
    return SvPVX(sv);
}

char *Zarn_sv_pvbyten_force(SV *sv, STRLEN *lp)
{
    Zarn_sv_pvn_force_flags(sv, lp, SV_GMAGIC);
    Zarn_sv_utf8_downgrade(sv, FALSE);
    if (lp)
        *lp = SvCUR(sv);
    return SvPVX(sv);
}

char *Zarn_sv_pvutf8n_force(SV *sv, STRLEN *lp)
{
    Zarn_sv_pvn_force_flags(sv, lp, SV_GMAGIC);
    Zarn_sv_utf8_upgrade_flags_grow(sv, SV_GMAGIC, 0);
    if (lp)
        *lp = SvCUR(sv);
    return SvPVX(sv);
}

/* ---- UTF-8 upgrade and downgrade ---- */

STRLEN Zarn_sv_utf8_upgrade_flags_grow(SV *sv, I32 flags, STRLEN extra)
{
    if (sv == &ZN_sv_undef)
        return 0;
    if (!SvPOK(sv)) {
        STRLEN len = 0;
        if (SvREADONLY(sv) && (SvPOKp(sv) || SvIOKp(sv) || SvNOKp(sv))) {
            (void)Zarn_sv_2pv_flags(sv, &len, flags);
            if (SvUTF8(sv)) {
                if (extra)
                    SvGROW(sv, SvCUR(sv) + extra);
                return len;
            }
        } else {
            (void)Zarn_sv_pvn_force_flags(sv, &len, SV_GMAGIC);
        }
    }
    if (SvUTF8(sv)) {
        if (extra)
            SvGROW(sv, SvCUR(sv) + extra);
        return SvCUR(sv);
    }
    if (SvIsCOW_shared_hash(sv))
        Zarn_sv_force_normal_flags(sv, 0);

    if (ZN_encoding && !(flags & SV_NO_ENCODING)) {
        Zarn_sv_recode_to_utf8(sv, ZN_encoding);
        if (extra)
            SvGROW(sv, SvCUR(sv) + extra);
        return SvCUR(sv);
    }

    if (SvCUR(sv) == 0) {
        if (extra)
            SvGROW(sv, extra);
    } else {
        U8 *const s = (U8 *)SvPVX(sv);
        U8 *const e = s + SvCUR(sv);
        U8 *t = s;
        if (!(flags & SV_FORCE_UTF8)) {
            while (t < e && UTF8_IS_INVARIANT(*t))
                t++;
            if (t == e) {
                if (extra)
                    SvGROW(sv, SvCUR(sv) + extra);
                SvUTF8_on(sv);
                return SvCUR(sv);
            }
        }
        const STRLEN head = (STRLEN)(t - s);
        const U64 size64 = (U64)(e - t) * 2 + head + extra + 1;
        if (size64 > (U64)STRLEN_MAX)
            Zarn_croak("%s", ZN_memory_wrap);
        const STRLEN size = (STRLEN)size64;
        if (SvLEN(sv) < size) {
            U8 *dst;
            Newx(dst, size, U8);
            memcpy(dst, s, head);
            U8 *d = dst + head;
            for (const U8 *x = t; x < e; x++) {
                if (UTF8_IS_INVARIANT(*x)) {
                    *d++ = *x;
                } else {
                    *d++ = UTF8_EIGHT_BIT_HI(*x);
                    *d++ = UTF8_EIGHT_BIT_LO(*x);
                }
            }
            *d = '\0';
            SvPV_free(sv);
            SvPV_set(sv, (char *)dst);
            SvCUR_set(sv, (STRLEN)(d - dst));
            SvLEN_set(sv, size);
        } else {
            /* enough room: widen backwards from the end */
            STRLEN variants = 0;
            for (const U8 *x = t; x < e; x++)
                if (!UTF8_IS_INVARIANT(*x))
                    variants++;
            const STRLEN newlen = SvCUR(sv) + variants;
            U8 *d = s + newlen;
            *d = '\0';
            SvCUR_set(sv, newlen);
            for (const U8 *x = e; x > t;) {
                const U8 c = *--x;
                if (UTF8_IS_INVARIANT(c)) {
                    *--d = c;
                } else {
                    *--d = UTF8_EIGHT_BIT_LO(c);
                    *--d = UTF8_EIGHT_BIT_HI(c);
                }
            }
        }
    }
    SvUTF8_on(sv);
    return SvCUR(sv);
}

bool Zarn_sv_utf8_downgrade(SV *sv, bool fail_ok)
{
    if (SvPOKp(sv) && SvUTF8(sv)) {
        if (SvCUR(sv)) {
            U8 *s;
            STRLEN len;
            if (SvIsCOW_shared_hash(sv))
                Zarn_sv_force_normal_flags(sv, 0);
            if (SvPOK(sv)) {
                s = (U8 *)SvPVX(sv);
                len = SvCUR(sv);
            } else {
                s = (U8 *)Zarn_sv_2pv_flags(sv, &len, SV_GMAGIC);
            }
            if (!Zarn_utf8_to_bytes(s, &len)) {
                if (fail_ok)
                    return FALSE;
                const char *desc = Zarn_current_op_desc();
                if (desc)
                    Zarn_croak("Wide character in %s", desc);
                Zarn_croak("Wide character");
            }
            SvCUR_set(sv, len);
        }
        SvUTF8_off(sv);
    }
    return TRUE;
}

void Zarn_sv_utf8_encode(SV *sv)
{
    if (SvIsCOW_shared_hash(sv))
        Zarn_sv_force_normal_flags(sv, 0);
    if (SvREADONLY(sv))
        Zarn_croak("%s", "Modification of a read-only value attempted");
    Zarn_sv_utf8_upgrade_flags_grow(sv, SV_GMAGIC, 0);
    SvUTF8_off(sv);
}

bool Zarn_sv_utf8_decode(SV *sv)
{
    if (SvPOKp(sv)) {
        if (!Zarn_sv_utf8_downgrade(sv, TRUE))
            return FALSE;
        const U8 *c = (const U8 *)SvPVX(sv);
        if (!Zarn_is_utf8_string(c, SvCUR(sv) + 1))
            return FALSE;
        const U8 *const e = c + SvCUR(sv);
        for (; c < e; c++) {
            if (!UTF8_IS_INVARIANT(*c)) {
                SvUTF8_on(sv);
                break;
            }
        }
    }
    return TRUE;
}

/* ---- the encoding pragma ---- */

char *Zarn_sv_recode_to_utf8(SV *sv, SV *encoding)
{
    if (SvPOK(sv) && !SvUTF8(sv) && !Zarn_in_bytes_scope() && SvROK(encoding)) {
        ENTER;
        SAVETMPS;
        Zarn_save_re_context();
        {
            dSP;
            PUSHMARK(sp);
            XPUSHs(encoding);
            XPUSHs(sv);
            PUTBACK;
            const I32 n = Zarn_call_method("decode", G_SCALAR);
            SPAGAIN;
            if (n > 0) {
                SV *const uni = POPs;
                PUTBACK;
                STRLEN len;
                const char *const s = Zarn_sv_2pv_flags(uni, &len, SV_CONST_RESULT | SV_GMAGIC);
                if (s != SvPVX(sv)) {
                    SvGROW(sv, len + 1);
                    memmove(SvPVX(sv), s, len + 1);
                    SvCUR_set(sv, len);
                }
            }
        }
        FREETMPS;
        LEAVE;
        SvUTF8_on(sv);
        return SvPVX(sv);
    }
    return SvPOKp(sv) ? SvPVX(sv) : NULL;
}

bool Zarn_sv_cat_decode(SV *dsv, SV *encoding, SV *ssv, int *offset, char *tstr, int tlen)
{
    bool ret = FALSE;
    if (SvPOK(ssv) && SvPOK(dsv) && SvROK(encoding) && offset) {
        ENTER;
        SAVETMPS;
        Zarn_save_re_context();
        SV *const offsv = Zarn_sv_2mortal(Zarn_newSViv(*offset));
        {
            dSP;
            PUSHMARK(sp);
            EXTEND(sp, 6);
            *++sp = encoding;
            *++sp = dsv;
            *++sp = ssv;
            *++sp = offsv;
            *++sp = Zarn_sv_2mortal(Zarn_newSVpvn(tstr, (STRLEN)tlen));
            PUTBACK;
            const I32 n = Zarn_call_method("cat_decode", G_SCALAR);
            SPAGAIN;
            if (n > 0) {
                SV *const r = POPs;
                ret = SvTRUE(r);
            }
            PUTBACK;
        }
        *offset = (int)SvIV(offsv);
        FREETMPS;
        LEAVE;
    } else {
        Zarn_croak("Invalid argument to sv_cat_decode");
    }
    return ret;
}

/* ---- decimal text of an integer ---- */

void Zarn_sv_setpviv(SV *sv, IV iv)
{
    char buf[ZN_TYPE_CHARS_UV];
    char *ebuf;
    const char *const ptr = S_uiv_2buf(buf, iv, 0, FALSE, &ebuf);
    Zarn_sv_setpvn(sv, ptr, (STRLEN)(ebuf - ptr));
}

void Zarn_sv_setpviv_mg(SV *sv, IV iv)
{
    Zarn_sv_setpviv(sv, iv);
    SvSETMAGIC(sv);
}

/* ---- short forms ---- */

IV Zarn_sv_2iv(SV *sv) { return Zarn_sv_2iv_flags(sv, SV_GMAGIC); }
UV Zarn_sv_2uv(SV *sv) { return Zarn_sv_2uv_flags(sv, SV_GMAGIC); }
IV Zarn_sv_iv(SV *sv) { return SvIV(sv); }
UV Zarn_sv_uv(SV *sv) { return SvUV(sv); }
NV Zarn_sv_nv(SV *sv) { return SvNV(sv); }
char *Zarn_sv_2pv(SV *sv, STRLEN *lp) { return Zarn_sv_2pv_flags(sv, lp, SV_GMAGIC); }
char *Zarn_sv_2pv_nolen(SV *sv) { return Zarn_sv_2pv_flags(sv, NULL, SV_GMAGIC); }
char *Zarn_sv_2pvbyte_nolen(SV *sv) { return Zarn_sv_2pvbyte(sv, NULL); }
char *Zarn_sv_2pvutf8_nolen(SV *sv) { return Zarn_sv_2pvutf8(sv, NULL); }
char *Zarn_sv_pvn_force(SV *sv, STRLEN *lp) { return Zarn_sv_pvn_force_flags(sv, lp, SV_GMAGIC); }
STRLEN Zarn_sv_utf8_upgrade(SV *sv) { return Zarn_sv_utf8_upgrade_flags_grow(sv, SV_GMAGIC, 0); }
char *Zarn_sv_pv(SV *sv) { return SvPOK(sv) ? SvPVX(sv) : Zarn_sv_2pv_flags(sv, NULL, SV_GMAGIC); }
char *Zarn_sv_pvn(SV *sv, STRLEN *lp)
{
    if (SvPOK(sv)) {
        *lp = SvCUR(sv);
        return SvPVX(sv);
    }
    return Zarn_sv_2pv_flags(sv, lp, SV_GMAGIC);
}
char *Zarn_sv_pvn_nomg(SV *sv, STRLEN *lp)
{
    if (SvPOK(sv)) {
        *lp = SvCUR(sv);
        return SvPVX(sv);
    }
    return Zarn_sv_2pv_flags(sv, lp, 0);
}
char *Zarn_sv_pvbyte(SV *sv) { return Zarn_sv_2pvbyte(sv, NULL); }
char *Zarn_sv_pvbyten(SV *sv, STRLEN *lp) { return Zarn_sv_2pvbyte(sv, lp); }
char *Zarn_sv_pvutf8(SV *sv) { return Zarn_sv_2pvutf8(sv, NULL); }
char *Zarn_sv_pvutf8n(SV *sv, STRLEN *lp) { return Zarn_sv_2pvutf8(sv, lp); }

ZN_END_EXTERN_C
