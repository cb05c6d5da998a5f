/* locale_time.cpp: locale, character-class, multibyte, number parsing,
 * time and math wrappers. */
#include "posix.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <stdlib.h>
#include <time.h>
#include <wchar.h>
#include <sys/times.h>

// Exposes C library locale, text, number, time and math calls as native subs. Each sub checks its
// argument count, converts stack values to C types, makes the call and puts the results back in
// the stack slots; posix_boot_locale binds names to subs and must run before a program can call
// them. Families of one shape share a body that picks its function by alias index. Strings that C
// reads up to a NUL pass through S_cstr, and buffers that C fills pass through S_dest. setlocale
// also informs the interpreter's own ctype, collation and numeric state, which strtod switches
// around a parse.
#define USAGE(n, params) do { if (items != (n)) Zarn_croak_xs_usage(cv, params); } while (0)
// XSRETURN leaves the sub, so nothing after one of these macros runs; the do/while wrapper lets it
// stand as the single statement of an if, as in wctomb.
#define RETURN_TARG_IV(v) do { dXSTARG; XSprePUSH; PUSHi(v); XSRETURN(1); } while (0)
#define RETURN_TARG_UV(v) do { dXSTARG; XSprePUSH; PUSHu(v); XSRETURN(1); } while (0)
#define RETURN_TARG_NV(v) do { dXSTARG; XSprePUSH; PUSHn(v); XSRETURN(1); } while (0)

/* ---- character classes: every byte passes, so "" does ---- */

static int (*const S_ctests[])(int) = {
    isalnum, isalpha, iscntrl, isdigit, isgraph, islower,
    isprint, ispunct, isspace, isupper, isxdigit,
};
// Runs parallel to S_ctests: the index is the alias number given at boot, so index 3 is
// POSIX::isdigit and calls isdigit. An insertion or a new order has to be made in both tables.
static const char *const S_cnames[] = {
    "POSIX::isalnum", "POSIX::isalpha", "POSIX::iscntrl", "POSIX::isdigit",
    "POSIX::isgraph", "POSIX::islower", "POSIX::isprint", "POSIX::ispunct",
    "POSIX::isspace", "POSIX::isupper", "POSIX::isxdigit",
};
#define N_CTESTS ((int)(sizeof S_ctests / sizeof S_ctests[0]))

/* SV's string as a C string: a value's buffer need not end in a NUL, so
 * one that does not is parsed from a terminated copy freed at scope end */
static const char *S_cstr(SV *sv, STRLEN *lenp)
{
    const char *const s = SvPV(sv, *lenp);
    // The SvLEN test must come before s[*lenp], which would otherwise read past the allocation. A
    // two-byte string in a two-byte buffer fails it and is copied into three bytes.
    if (SvPOK(sv) && SvPVX_const(sv) == s && SvLEN(sv) > *lenp && s[*lenp] == '\0')
        return s;
    char *copy;
    Newx(copy, *lenp + 1, char);
    // The copy lives until the enclosing scope ends, so callers may keep pointers into it, as
    // S_rest needs, and must not free it.
    SAVEFREEPV(copy);
    memcpy(copy, s, *lenp);
    copy[*lenp] = '\0';
    return copy;
}

// Serves all eleven class subs, with ix choosing the test. It stops at the first byte that fails:
// "12a" as isdigit stops at the "a", short of the end, and gives 0.
static void XS_POSIX_isalnum(CV *cv)
{
    dXSARGS;
    dXSI32;
    USAGE(1, "charstring");
    if (ix < 0 || ix >= N_CTESTS)
        Zarn_croak("Illegal alias %d for POSIX::is*", (int)ix);
    STRLEN len;
    // The ctype functions accept only unsigned char values and EOF, so a byte such as 0xE9 must
    // not reach them as a negative char. The walk goes by length, so embedded NULs are tested too.
    const unsigned char *s = (const unsigned char *)SvPV(ST(0), len);
    const unsigned char *const e = s + len;
    int (*const test)(int) = S_ctests[ix];
    while (s < e && test(*s))
        s++;
    RETURN_TARG_IV(s >= e ? 1 : 0);
}

/* ---- locale ---- */

static void XS_POSIX_localeconv(CV *cv)
{
    dXSARGS;
    USAGE(0, "");
    // Mortal from the start, so the hash is released even if a later step croaks.
    HV *const hv = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    const struct lconv *const lc = localeconv();
    if (lc) {
        const struct { const char *key; const char *val; } strs[] = {
            {"decimal_point", lc->decimal_point}, {"thousands_sep", lc->thousands_sep},
            {"grouping", lc->grouping}, {"int_curr_symbol", lc->int_curr_symbol},
            {"currency_symbol", lc->currency_symbol}, {"mon_decimal_point", lc->mon_decimal_point},
            {"mon_thousands_sep", lc->mon_thousands_sep}, {"mon_grouping", lc->mon_grouping},
            {"positive_sign", lc->positive_sign}, {"negative_sign", lc->negative_sign},
        };
        // The C library reports an unavailable text as "", and such keys are left out. In the C
        // locale decimal_point is the one text that is stored.
        for (const auto &s : strs)
            if (s.val && *s.val)
                (void)Zarn_hv_store(hv, s.key, (I32)strlen(s.key), Zarn_newSVpv(s.val, 0), 0);
        const struct { const char *key; char val; } chars[] = {
            {"int_frac_digits", lc->int_frac_digits}, {"frac_digits", lc->frac_digits},
            {"p_cs_precedes", lc->p_cs_precedes}, {"p_sep_by_space", lc->p_sep_by_space},
            {"n_cs_precedes", lc->n_cs_precedes}, {"n_sep_by_space", lc->n_sep_by_space},
            {"p_sign_posn", lc->p_sign_posn}, {"n_sign_posn", lc->n_sign_posn},
        };
        // CHAR_MAX is the mark for a number the locale does not define. A 0 is a real value, for
        // instance no digits after the point, and is stored.
        for (const auto &c : chars)
            if (c.val != CHAR_MAX)
                (void)Zarn_hv_store(hv, c.key, (I32)strlen(c.key), Zarn_newSViv(c.val), 0);
    }
    ST(0) = Zarn_sv_2mortal(Zarn_newRV((SV *)hv));
    XSRETURN(1);
}

// With one argument the locale is NULL, which makes setlocale report the current name without
// changing it. The interpreter's state is refreshed from the name in that case as well; a refused
// locale gives undef and touches none of it.
static void XS_POSIX_setlocale(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "category, locale = 0");
    const int category = (int)SvIV(ST(0));
    STRLEN locale_len;
    const char *const locale = items > 1 ? S_cstr(ST(1), &locale_len) : NULL;
    ZARN_NEED_LOCALE();   /* the start-up setting first, then this change */
    const char *const got = setlocale(category, locale);
    if (!got)
        XSRETURN_UNDEF;
    /* the answer is overwritten by the next setlocale */
    char *const name = Zarn_savepv(got);
    SAVEFREEPV(name);
    switch (category) {
    case LC_CTYPE:
        Zarn_new_ctype(name);
        break;
    case LC_COLLATE:
        Zarn_new_collate(name);
        break;
    case LC_NUMERIC:
        Zarn_new_numeric(name);
        break;
    // When the categories differ, the name for LC_ALL can be a composite of them all, which does
    // not serve as the name of a single category.
    case LC_ALL: {
        /* each category from the name it now reports itself */
        char *const ct = Zarn_savepv(setlocale(LC_CTYPE, NULL));
        SAVEFREEPV(ct);
        Zarn_new_ctype(ct);
        char *const co = Zarn_savepv(setlocale(LC_COLLATE, NULL));
        SAVEFREEPV(co);
        Zarn_new_collate(co);
        char *const nu = Zarn_savepv(setlocale(LC_NUMERIC, NULL));
        SAVEFREEPV(nu);
        Zarn_new_numeric(nu);
        break;
    }
    default:
        break;
    }
    dXSTARG;
    Zarn_sv_setpv(targ, name);
    SvSETMAGIC(targ);
    ST(0) = targ;
    XSRETURN(1);
}

/* ---- multibyte: destinations grow before the call, sources are read
 * only up to their length ---- */

/* the first argument as a buffer of at least SIZE bytes */
static char *S_dest(SV *sv, STRLEN size, const char *func, const char *param)
{
    posix_scalar_buffer(sv, func, param);
    STRLEN len;
    (void)SvPV_force(sv, len);
    // Growing can move the string, so only the pointer returned here may be written through, not
    // one taken earlier. The extra byte leaves room for a NUL after SIZE bytes.
    return SvGROW(sv, size + 1);
}

static void XS_POSIX_mblen(CV *cv)
{
    dXSARGS;
    USAGE(2, "s, n");
    STRLEN len;
    // An undef string becomes NULL, which asks the C function whether the encoding has shift
    // states and resets them, rather than measuring a character.
    const char *const s = SvOK(ST(0)) ? SvPV(ST(0), len) : NULL;
    UV n = SvUV(ST(1));
    if (s && n > len + 1)
        n = len + 1;
    RETURN_TARG_IV(mblen(s, s ? (size_t)n : 0));
}

static void XS_POSIX_mbstowcs(CV *cv)
{
    dXSARGS;
    USAGE(3, "s, pwcs, n");
    STRLEN len;
    const char *const src = SvPV(ST(1), len);
    UV n = SvUV(ST(2));
    /* never more wide characters than source bytes and the NUL */
    if (n > len + 1)
        n = len + 1;
    // The count was cut before this multiplication, so a huge n cannot overflow the size. For
    // "abc" and n = 1000, n is 4, and with a four-byte wchar_t 16 bytes are asked for.
    wchar_t *const dst = (wchar_t *)S_dest(ST(0), (STRLEN)n * sizeof(wchar_t), "POSIX::mbstowcs", "s");
    // An invalid sequence yields (size_t)-1, which appears here as the largest unsigned value,
    // while wcstombs returns its failure as -1.
    RETURN_TARG_UV((UV)mbstowcs(dst, src, (size_t)n));
}

static void XS_POSIX_mbtowc(CV *cv)
{
    dXSARGS;
    USAGE(3, "pwc, s, n");
    wchar_t *const dst = (wchar_t *)S_dest(ST(0), sizeof(wchar_t), "POSIX::mbtowc", "pwc");
    STRLEN len = 0;
    const char *const s = SvOK(ST(1)) ? SvPV(ST(1), len) : NULL;
    UV n = SvUV(ST(2));
    if (s && n > len + 1)
        n = len + 1;
    RETURN_TARG_IV(mbtowc(dst, s, s ? (size_t)n : 0));
}

static void XS_POSIX_wcstombs(CV *cv)
{
    dXSARGS;
    USAGE(3, "s, pwcs, n");
    STRLEN len;
    const char *const raw = SvPV(ST(1), len);
    UV n = SvUV(ST(2));
    /* the wide source: whole characters of the string, then a NUL */
    const STRLEN nw = len / sizeof(wchar_t);
    wchar_t *src;
    // The copy gives the wide characters proper alignment, which a byte string does not promise.
    // Left-over bytes are dropped: with a four-byte wchar_t, 10 bytes make nw = 2.
    Newx(src, nw + 1, wchar_t);
    SAVEFREEPV(src);
    memcpy(src, raw, nw * sizeof(wchar_t));
    src[nw] = 0;
    // A wide character takes at most MB_CUR_MAX bytes in the current locale. Two of them at 6
    // bytes each, plus the NUL, cap n at 13, and with it the size of the destination.
    const UV most = (UV)nw * MB_CUR_MAX + 1;
    if (n > most)
        n = most;
    char *const dst = S_dest(ST(0), (STRLEN)n, "POSIX::wcstombs", "s");
    RETURN_TARG_IV((IV)wcstombs(dst, src, (size_t)n));
}

static void XS_POSIX_wctomb(CV *cv)
{
    dXSARGS;
    USAGE(2, "s, wchar");
    const wchar_t wc = (wchar_t)SvIV(ST(1));
    // An undef destination is the query for shift states, and the character argument then plays no
    // part.
    if (!SvOK(ST(0)))
        RETURN_TARG_IV(wctomb(NULL, 0));
    // wctomb takes no size, so the buffer must already hold the longest character of the current
    // locale.
    char *const dst = S_dest(ST(0), MB_CUR_MAX, "POSIX::wctomb", "s");
    RETURN_TARG_IV(wctomb(dst, wc));
}

// strcoll takes no lengths: bytes after an embedded NUL do not count, and la and lb go unused. The
// order is that of LC_COLLATE, and just the sign of the result has meaning.
static void XS_POSIX_strcoll(CV *cv)
{
    dXSARGS;
    USAGE(2, "s1, s2");
    STRLEN la, lb;
    const char *const a = S_cstr(ST(0), &la);
    const char *const b = S_cstr(ST(1), &lb);
    RETURN_TARG_IV(strcoll(a, b));
}

/* ---- number parsing: in list context also how many bytes were left ---- */

static bool S_want_list(void)
{
    return GIMME == G_ARRAY;
}

/* the unparsed count: up to the NUL as the C parsers see it, but never past
 * the value's own length, and undef for an end the parser did not set
 * inside the string */
static SV *S_rest(const char *s, STRLEN len, const char *end)
{
    if (!end || end < s || end > s + len)
        return &ZN_sv_undef;
    // For "12abc" parsed up to the "a" the rest is 3. For "12", a NUL and "abc", the NUL sits
    // right at the end of the parse and the rest is 0.
    const char *const nul = (const char *)memchr(end, '\0', (size_t)(s + len - end));
    return Zarn_sv_2mortal(Zarn_newSViv((IV)((nul ? nul : s + len) - end)));
}

static void XS_POSIX_strtod(CV *cv)
{
    dXSARGS;
    USAGE(1, "str");
    STRLEN len;
    const char *const s = S_cstr(ST(0), &len);
    /* the user's radix for the parse, then the numeric state found */
    const bool was_std = ZN_numeric_standard, was_local = ZN_numeric_local;
    // With a decimal comma in the locale, "1,5" parses as 1.5; under the standard radix the parse
    // would stop at the comma with 2 bytes left. The switch is undone only if the standard state
    // was the one in force before.
    Zarn_set_numeric_local();
    char *end = NULL;
    const NV v = strtod(s, &end);
    if (was_std && !was_local)
        Zarn_set_numeric_standard();
    ST(0) = Zarn_sv_2mortal(Zarn_newSVnv(v));
    if (!S_want_list())
        XSRETURN(1);
    // One argument came in and two values go out, so the stack needs room before ST(1) is written.
    EXTEND(SP, 2);
    ST(1) = S_rest(s, len, end);
    XSRETURN(2);
}

/* strtol, strtoul (0, 1) */
static void XS_POSIX_strtol(CV *cv)
{
    dXSARGS;
    dXSI32;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "str, base = 0");
    STRLEN len;
    const char *const s = S_cstr(ST(0), &len);
    // Base 0 lets the prefix decide: "0x1f" is 31, "010" is 8 and "10" is 10. The value stays an
    // IV until it has been checked, so a huge base cannot wrap into the valid range when cast to
    // int.
    const IV base = items > 1 ? SvIV(ST(1)) : 0;
    char *end = NULL;
    SV *v;
    if (base < 0 || base == 1 || base > 36) {
        /* the C parsers leave the end unset for a bad base (or a checker
         * may fill it with anything): no parse at all */
        errno = EINVAL;
        v = Zarn_newSViv(0);
    } else if (ix) {
        const unsigned long u = strtoul(s, &end, (int)base);
        // A result above IV_MAX does not fit a signed integer and is returned as a floating value,
        // which can lose low digits beyond 2**53.
        v = u <= (unsigned long)IV_MAX ? Zarn_newSViv((IV)u) : Zarn_newSVnv((NV)u);
    } else {
        v = Zarn_newSViv((IV)strtol(s, &end, (int)base));
    }
    ST(0) = Zarn_sv_2mortal(v);
    if (!S_want_list())
        XSRETURN(1);
    EXTEND(SP, 2);
    ST(1) = S_rest(s, len, end);
    XSRETURN(2);
}

static void XS_POSIX_strxfrm(CV *cv)
{
    dXSARGS;
    USAGE(1, "src");
    STRLEN n;
    const char *const src = S_cstr(ST(0), &n);
    STRLEN limit = n + 1;
    SV *const sv = Zarn_sv_2mortal(Zarn_newSV(4 * limit + 1));
    Zarn_sv_setpvn(sv, "", 0);
    char *p = SvGROW(sv, 4 * limit + 1);
    size_t got = strxfrm(p, src, limit);
    // strxfrm returns the length it needs without the NUL, and at limit or above the buffer's
    // content is not usable. For a 3-byte source limit is 4; if 10 comes back, limit becomes 11
    // and the second call fits.
    if (got >= limit) {
        limit = (STRLEN)got + 1;
        p = SvGROW(sv, limit);
        got = strxfrm(p, src, limit);
    }
    // strxfrm wrote straight into the buffer, so the scalar's length and string flag have to be
    // set by hand.
    SvCUR_set(sv, (STRLEN)got);
    p[got] = '\0';
    SvPOK_only(sv);
    ST(0) = sv;
    XSRETURN(1);
}

/* ---- time ---- */

/* the broken-down time of arguments 0..8 (from FIRST), with defaults */
static void S_tm_args(struct tm *tm, I32 ax, I32 items, I32 first)
{
    // The order matters: zero the record, let Zarn_init_tm prepare it, then overwrite the nine
    // standard fields. Anything it set in further members is kept.
    memset(tm, 0, sizeof *tm);
    Zarn_init_tm(tm);
    // Arguments not given keep these defaults; -1 for isdst leaves the choice of summer time to
    // the C library. Months count from 0 and years from 1900, so 1 March 2024 is mday 1, mon 2,
    // year 124.
    int f[9] = {0, 0, 0, 0, 0, 0, 0, 0, -1};
    for (int i = 0; i < 9 && first + i < items; i++)
        f[i] = (int)SvIV(ST(first + i));
    tm->tm_sec = f[0];
    tm->tm_min = f[1];
    tm->tm_hour = f[2];
    tm->tm_mday = f[3];
    tm->tm_mon = f[4];
    tm->tm_year = f[5];
    tm->tm_wday = f[6];
    tm->tm_yday = f[7];
    tm->tm_isdst = f[8];
}

static const char S_tm_params[] = "sec, min, hour, mday, mon, year, wday = 0, yday = 0, isdst = -1";

// asctime_r does not work out the weekday: without a wday argument the text says "Sun" whatever
// the date.
static void XS_POSIX_asctime(CV *cv)
{
    dXSARGS;
    if (items < 6 || items > 9)
        Zarn_croak_xs_usage(cv, S_tm_params);
    struct tm tm;
    S_tm_args(&tm, ax, items, 0);
    // asctime_r needs at least 26 bytes. Using the caller's buffer avoids the static one of
    // asctime.
    char buf[64];
    const char *const r = asctime_r(&tm, buf);
    dXSTARG;
    if (r)
        Zarn_sv_setpv(targ, r);
    else
        Zarn_sv_setsv(targ, &ZN_sv_undef);
    SvSETMAGIC(targ);
    ST(0) = targ;
    XSRETURN(1);
}

// Reads the fields as local time. mktime ignores wday and yday and carries fields that are out of
// range, so mday 32 with mon 0 means 1 February.
static void XS_POSIX_mktime(CV *cv)
{
    dXSARGS;
    if (items < 6 || items > 9)
        Zarn_croak_xs_usage(cv, S_tm_params);
    struct tm tm;
    S_tm_args(&tm, ax, items, 0);
    const time_t t = mktime(&tm);
    if (t == (time_t)-1)
        XSRETURN_UNDEF;
    XSRETURN_SYSRET((IV)t);
}

static void XS_POSIX_strftime(CV *cv)
{
    dXSARGS;
    if (items < 7 || items > 10)
        Zarn_croak_xs_usage(cv, "fmt, sec, min, hour, mday, mon, year, wday = -1, yday = -1, isdst = -1");
    int f[9] = {0, 0, 0, 0, 0, 0, -1, -1, -1};
    // The format takes slot 0, so the time fields start one slot later than in S_tm_args.
    for (int i = 0; i < 9 && 1 + i < items; i++)
        f[i] = (int)SvIV(ST(1 + i));
    SV *const fmtsv = ST(0);
    STRLEN fmt_len;
    const char *const fmt = S_cstr(fmtsv, &fmt_len);
    char *const buf = Zarn_my_strftime(fmt, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
    if (buf) {
        SV *const sv = Zarn_sv_newmortal();
        const STRLEN len = strlen(buf);
        // The scalar takes over buf itself, which is why it is not freed here.
        Zarn_sv_usepvn(sv, buf, len);
        // Literal text of the format ends up in the result, so the result has to carry the same
        // encoding flag.
        if (SvUTF8(fmtsv))
            SvUTF8_on(sv);
        ST(0) = sv;
    }
    /* no text: the format itself stays in the first slot */
    XSRETURN(1);
}

static void XS_POSIX_ctime(CV *cv)
{
    dXSARGS;
    USAGE(1, "time");
    const time_t t = (time_t)SvNV(ST(0));
    char buf[64];
    const char *const r = ctime_r(&t, buf);
    dXSTARG;
    if (r)
        Zarn_sv_setpv(targ, r);
    else
        Zarn_sv_setsv(targ, &ZN_sv_undef);
    SvSETMAGIC(targ);
    ST(0) = targ;
    XSRETURN(1);
}

// Both times lose their fractions before the subtraction, so 5.9 and 5.1 differ by 0.
static void XS_POSIX_difftime(CV *cv)
{
    dXSARGS;
    USAGE(2, "time1, time2");
    const time_t a = (time_t)SvNV(ST(0)), b = (time_t)SvNV(ST(1));
    RETURN_TARG_NV((NV)difftime(a, b));
}

static void XS_POSIX_clock(CV *cv)
{
    dXSARGS;
    USAGE(0, "");
    RETURN_TARG_IV((IV)clock());
}

// Returns elapsed, user, system, child user and child system time in clock ticks, the unit that
// CLK_TCK gives per second: at 100, a user time of 250 is 2.5 seconds. The elapsed value is useful
// only as a difference between two calls.
static void XS_POSIX_times(CV *cv)
{
    dXSARGS;
    USAGE(0, "");
    struct tms t;
    const clock_t r = times(&t);
    EXTEND(SP, 5);
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv((IV)r));
    ST(1) = Zarn_sv_2mortal(Zarn_newSViv((IV)t.tms_utime));
    ST(2) = Zarn_sv_2mortal(Zarn_newSViv((IV)t.tms_stime));
    ST(3) = Zarn_sv_2mortal(Zarn_newSViv((IV)t.tms_cutime));
    ST(4) = Zarn_sv_2mortal(Zarn_newSViv((IV)t.tms_cstime));
    XSRETURN(5);
}

static void my_tzset(void)
{
    tzset();
}

static void XS_POSIX_tzset(CV *cv)
{
    dXSARGS;
    USAGE(0, "");
    my_tzset();
    XSRETURN_EMPTY;
}

// Gives the standard name, then the summer-time name, as the C library last set them. It does not
// read TZ itself, so POSIX::tzset has to come first after a change.
static void XS_POSIX_tzname(CV *cv)
{
    dXSARGS;
    USAGE(0, "");
    EXTEND(SP, 2);
    ST(0) = Zarn_sv_2mortal(Zarn_newSVpv(tzname[0] ? tzname[0] : "", 0));
    ST(1) = Zarn_sv_2mortal(Zarn_newSVpv(tzname[1] ? tzname[1] : "", 0));
    XSRETURN(2);
}

/* ---- math ---- */

/* floor and ceil without the C library's: on i386 it switches the x87
 * rounding mode per call, which costs more than the rest of the sub call.
 * Adding and taking away 2**52 rounds an SSE double to an integer; values
 * that large are integers already (as are infinities and NaNs). */
static double S_round_int(double x)
{
    const double two52 = 4503599627370496.0;
    // Requires a magnitude below 2**52. 2.7 + 2**52 can only be held as a whole number, and taking
    // 2**52 away leaves 3. Negative values go the other way because below 2**52 doubles still have
    // halves: -2.7 would come out as -2.5. Compiler options that let floating-point sums be
    // regrouped would cancel the two steps.
    return x >= 0 ? (x + two52) - two52 : (x - two52) + two52;
}

static double S_floor(double x)
{
    // Written as a negated less-than so that a NaN, which fails every ordered comparison, returns
    // here too.
    if (!(fabs(x) < 4503599627370496.0))
        return x;
    double t = S_round_int(x);
    // The rounding went to the nearest integer, so it may be one too high: 2.7 gives 3 and is
    // taken back to 2, while 2.2 gives 2 and stays.
    if (t > x)
        t -= 1.0;
    return copysign(t, x);
}

static double S_ceil(double x)
{
    if (!(fabs(x) < 4503599627370496.0))
        return x;
    double t = S_round_int(x);
    if (t < x)
        t += 1.0;
    // Keeps the sign of a zero result: -0.3 rounds to 0 and must come back as -0.0, as with the C
    // library's ceil.
    return copysign(t, x);
}

static double (*const S_unary[])(double) = {
    acos, asin, atan, S_ceil, cosh, S_floor, log10, sinh, tan, tanh,
};
// Must keep the order of S_unary, since the index is the alias number: 3 is ceil and 5 is floor.
static const char *const S_unary_names[] = {
    "POSIX::acos", "POSIX::asin", "POSIX::atan", "POSIX::ceil", "POSIX::cosh",
    "POSIX::floor", "POSIX::log10", "POSIX::sinh", "POSIX::tan", "POSIX::tanh",
};
#define N_UNARY ((int)(sizeof S_unary / sizeof S_unary[0]))

// Shared by the ten one-argument functions. Domain errors are not trapped, so acos of 2 comes back
// as a NaN.
static void XS_POSIX_floor(CV *cv)
{
    dXSARGS;
    dXSI32;
    USAGE(1, "x");
    if (ix < 0 || ix >= N_UNARY)
        Zarn_croak("Illegal alias %d for POSIX::floor", (int)ix);
    RETURN_TARG_NV((NV)S_unary[ix](SvNV(ST(0))));
}

// The result takes the sign of x: -7 and 3 give -1.
static void XS_POSIX_fmod(CV *cv)
{
    dXSARGS;
    USAGE(2, "x, y");
    const NV x = SvNV(ST(0)), y = SvNV(ST(1));
    RETURN_TARG_NV(fmod(x, y));
}

static void XS_POSIX_ldexp(CV *cv)
{
    dXSARGS;
    USAGE(2, "x, exp");
    const NV x = SvNV(ST(0));
    const int e = (int)SvIV(ST(1));
    RETURN_TARG_NV(ldexp(x, e));
}

// Splits x into a fraction from 0.5 up to but not including 1 in magnitude and a power of two: 8
// gives 0.5 and 4. Zero gives 0 and 0.
static void XS_POSIX_frexp(CV *cv)
{
    dXSARGS;
    USAGE(1, "x");
    int e = 0;
    const NV m = frexp(SvNV(ST(0)), &e);
    EXTEND(SP, 2);
    ST(0) = Zarn_sv_2mortal(Zarn_newSVnv(m));
    ST(1) = Zarn_sv_2mortal(Zarn_newSViv(e));
    XSRETURN(2);
}

// The fraction comes first, and both parts carry the sign of x: -3.25 gives -0.25 and -3.
static void XS_POSIX_modf(CV *cv)
{
    dXSARGS;
    USAGE(1, "x");
    double whole = 0;
    const NV frac = modf(SvNV(ST(0)), &whole);
    EXTEND(SP, 2);
    ST(0) = Zarn_sv_2mortal(Zarn_newSVnv(frac));
    ST(1) = Zarn_sv_2mortal(Zarn_newSVnv(whole));
    XSRETURN(2);
}

// The number passed with each alias is what the shared bodies read as ix, so it has to match their
// tables, or for strtol the flag where 1 means unsigned.
void posix_boot_locale(const char *file)
{
    for (int i = 0; i < N_CTESTS; i++)
        Zarn_newXS_alias(S_cnames[i], XS_POSIX_isalnum, file, NULL, i);
    Zarn_newXS("POSIX::localeconv", XS_POSIX_localeconv, file);
    Zarn_newXS("POSIX::setlocale", XS_POSIX_setlocale, file);
    Zarn_newXS("POSIX::mblen", XS_POSIX_mblen, file);
    Zarn_newXS("POSIX::mbstowcs", XS_POSIX_mbstowcs, file);
    Zarn_newXS("POSIX::mbtowc", XS_POSIX_mbtowc, file);
    Zarn_newXS("POSIX::wcstombs", XS_POSIX_wcstombs, file);
    Zarn_newXS("POSIX::wctomb", XS_POSIX_wctomb, file);
    Zarn_newXS("POSIX::strcoll", XS_POSIX_strcoll, file);
    Zarn_newXS("POSIX::strtod", XS_POSIX_strtod, file);
    Zarn_newXS_alias("POSIX::strtol", XS_POSIX_strtol, file, NULL, 0);
    Zarn_newXS_alias("POSIX::strtoul", XS_POSIX_strtol, file, NULL, 1);
    Zarn_newXS("POSIX::strxfrm", XS_POSIX_strxfrm, file);
    Zarn_newXS("POSIX::asctime", XS_POSIX_asctime, file);
    Zarn_newXS("POSIX::mktime", XS_POSIX_mktime, file);
    Zarn_newXS("POSIX::strftime", XS_POSIX_strftime, file);
    Zarn_newXS("POSIX::ctime", XS_POSIX_ctime, file);
    Zarn_newXS("POSIX::difftime", XS_POSIX_difftime, file);
    Zarn_newXS("POSIX::clock", XS_POSIX_clock, file);
    Zarn_newXS("POSIX::times", XS_POSIX_times, file);
    Zarn_newXS("POSIX::tzset", XS_POSIX_tzset, file);
    Zarn_newXS("POSIX::tzname", XS_POSIX_tzname, file);
    for (int i = 0; i < N_UNARY; i++)
        Zarn_newXS_alias(S_unary_names[i], XS_POSIX_floor, file, NULL, i);
    Zarn_newXS("POSIX::fmod", XS_POSIX_fmod, file);
    Zarn_newXS("POSIX::ldexp", XS_POSIX_ldexp, file);
    Zarn_newXS("POSIX::frexp", XS_POSIX_frexp, file);
    Zarn_newXS("POSIX::modf", XS_POSIX_modf, file);
}
