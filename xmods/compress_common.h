/* compress_common.h: what the zlib and bzip2 bindings share: the
 * dual-valued status result, the buffer argument rules (deRef for
 * inputs, deRef_l for outputs) and the byte conversion of inputs.
 *
 * Header-only and static: each module gets its own copy, so neither
 * shared object depends on the other.
 */
#ifndef ZARN_COMPRESS_COMMON_H
#define ZARN_COMPRESS_COMMON_H

#include "zarn.h"

#include <errno.h>
#include <string.h>

ZN_START_EXTERN_C

#ifdef HINT_BYTES
#  define CMP_HINT_BYTES HINT_BYTES
#else
#  define CMP_HINT_BYTES 0x00000008   /* "use bytes" in effect */
#endif

/* A new temporary that reads CODE as a number and TEXT as a string. */
static SV *cmp_status_sv(int code, const char *text)
{
    SV *const sv = Zarn_sv_newmortal();
    Zarn_sv_upgrade(sv, SVt_PVNV);
    Zarn_sv_setpv(sv, text ? text : "");
    SvNV_set(sv, (NV)code);
    SvNOK_on(sv);
    return sv;
}

/* The scalar an input buffer argument names: itself or the target of one
 * reference; an undefined one reads as a fresh empty string. */
static SV *cmp_deRef(SV *sv, const char *label)
{
    SvGETMAGIC(sv);
    if (SvROK(sv)) {
        sv = SvRV(sv);
        SvGETMAGIC(sv);
        switch (SvTYPE(sv)) {
        case SVt_PVAV:
        case SVt_PVHV:
        case SVt_PVCV:
            Zarn_croak("%s: buffer parameter is not a SCALAR reference", label);
        default:
            break;
        }
        if (SvROK(sv))
            Zarn_croak("%s: buffer parameter is a reference to a reference", label);
    }
    if (!SvOK(sv))
        sv = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    return sv;
}

/* The scalar an output buffer argument names, made a writable plain byte
 * string that keeps the bytes it had. */
static SV *cmp_deRef_l(SV *sv, const char *label)
{
    SvGETMAGIC(sv);
    bool wipe = !SvOK(sv);
    if (SvROK(sv)) {
        sv = SvRV(sv);
        SvGETMAGIC(sv);
        wipe = !SvOK(sv);
        switch (SvTYPE(sv)) {
        case SVt_PVAV:
        case SVt_PVHV:
        case SVt_PVCV:
            Zarn_croak("%s: buffer parameter is not a SCALAR reference", label);
        default:
            break;
        }
        if (SvROK(sv))
            Zarn_croak("%s: buffer parameter is a reference to a reference", label);
    }
    if (SvREADONLY(sv) && ZN_curcop != &ZN_compiling)
        Zarn_croak("%s: buffer parameter is read-only", label);
    if (SvTYPE(sv) < SVt_PV)
        Zarn_sv_upgrade(sv, SVt_PV);
    if (wipe || !SvPVX(sv))
        SvCUR_set(sv, 0);
    SvOOK_off(sv);
    SvPOK_only(sv);
    return sv;
}

/* Makes an input buffer bytes in place.  Under "use bytes" the core's own
 * conversion refuses wide characters with its message; otherwise WIDE is
 * the message. */
static void cmp_bytes(SV *sv, const char *wide)
{
    if (!SvUTF8(sv))
        return;
    if (ZN_curcop && (CopHINTS_get(ZN_curcop) & CMP_HINT_BYTES) != 0) {
        (void)Zarn_sv_utf8_downgrade(sv, FALSE);
        return;
    }
    if (!Zarn_sv_utf8_downgrade(sv, TRUE))
        Zarn_croak("%s", wide);
}

/* Room for N more bytes after the CUR bytes an output holds; the buffer
 * may move. */
static char *cmp_room(SV *sv, STRLEN cur, STRLEN n)
{
    if (SvLEN(sv) < cur + n || !SvPVX(sv))
        (void)Zarn_sv_grow(sv, cur + n);
    return SvPVX(sv) + cur;
}

/* An output's final length, a NUL after it, and its set-magic. */
static void cmp_set_len(SV *sv, STRLEN len)
{
    (void)cmp_room(sv, len, 1);
    SvCUR_set(sv, len);
    SvPVX(sv)[len] = '\0';
    SvPOK_only(sv);
    SvSETMAGIC(sv);
}

/* Keeps only the LEFT bytes at REST that the library did not consume,
 * moved to the start of the input buffer. */
static void cmp_consume(SV *buf, STRLEN left, const char *rest)
{
    char *const p = SvPVX(buf);
    if (left && rest != p)
        memmove(p, rest, left);
    SvCUR_set(buf, left);
    p[left] = '\0';
    SvSETMAGIC(buf);
}

ZN_END_EXTERN_C

#endif
