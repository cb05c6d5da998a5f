/* FastCalc.cpp: native steps of a big-integer library whose numbers are
 * arrays of decimal digit groups, least significant first.  The group
 * base and width are set once by the caller (_set_XS_BASE).
 *
 * Arguments are checked: a number that is not an array reference croaks,
 * a missing group reads as 0, and an empty array reads as [0] where a
 * group must be read.
 */
#include "zarn.h"

#include <math.h>

// Each sub checks its argument count, gets the group array through S_array and leaves its result
// in ST(0). Groups are read through S_read, which adds nothing to the array, and fetched for
// writing through S_group. _inc, _dec and __strip_zeros change the caller's array in place, while
// _new and _copy build a fresh one. The base and width are file-wide state: subs that carry, cut
// or count by them call S_need_base first, so _set_XS_BASE has to run before those. The boot
// function creates the shared zero and registers the subs.
ZN_START_EXTERN_C

static const char S_file[] = "FastCalc.cpp";

// Both are kept as NV so that group arithmetic is done in floating point without conversions. They
// stay 0 until _set_XS_BASE runs, and S_need_base relies on that.
static NV XS_BASE = 0;
static NV XS_BASE_LEN = 0;
static SV *S_zero;          /* what a missing group reads as */

/* the sub's full name, for messages */
static SV *S_name(CV *cv)
{
    SV *const name = Zarn_sv_newmortal();
    // A CV without a GV has no name to look up, so the message falls back to the package name.
    if (CvGV(cv))
        Zarn_gv_efullname3(name, CvGV(cv), NULL);
    else
        Zarn_sv_setpvn(name, "Math::BigInt::FastCalc", 22);
    return name;
}

// Croaks unless the width is at least 1 and the base at least 2. _new divides by the width, and
// _inc and _dec carry and borrow by the base, so neither may be 0.
static void S_need_base(CV *cv)
{
    if (XS_BASE_LEN < 1 || XS_BASE < 2)
        Zarn_croak("%-p: _set_XS_BASE has not been called", S_name(cv));
}

/* the group array of a number argument */
static AV *S_array(CV *cv, SV *x, const char *param)
{
    // Only the referenced type is tested, so a blessed array passes as well as a plain one.
    if (!SvROK(x) || SvTYPE(SvRV(x)) != SVt_PVAV)
        Zarn_croak("%-p: %s is not an ARRAY reference", S_name(cv), param);
    return (AV *)SvRV(x);
}

/* group i, created as 0 when it is a hole (so it can be written) */
static SV *S_group(AV *av, I32 i)
{
    SV **const svp = Zarn_av_fetch(av, i, TRUE);
    return *svp;
}

/* group i for reading: a missing group or an empty array reads as 0 */
static SV *S_read(AV *av, I32 i)
{
    // The fetch does not create the element, so reading leaves holes as they are. S_zero is shared
    // and read-only, so a caller that wants to write must use S_group instead.
    SV **const svp = Zarn_av_fetch(av, i, FALSE);
    return svp && *svp ? *svp : S_zero;
}

// Returns a mortal reference to a one-group array. The reference takes over the array's only
// count, so freeing it frees the array too.
static SV *S_new_number(IV v)
{
    AV *const av = Zarn_newAV();
    Zarn_av_push(av, Zarn_newSViv(v));
    return Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)av));
}

// Length of the value's string form. _len and _acmp use it as the digit count of a top group.
static STRLEN S_strlen(SV *sv)
{
    STRLEN len;
    (void)SvPV_const(sv, len);
    return len;
}

static void XS_FastCalc__set_XS_BASE(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "BASE, BASE_LEN");
    // The values are stored as given; S_need_base tests them when a sub needs them.
    XS_BASE = SvNV(ST(0));
    XS_BASE_LEN = (NV)SvIV(ST(1));
    XSRETURN_EMPTY;
}

static void XS_FastCalc__new(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "class, x");
    S_need_base(cv);
    SV *const x = ST(1);
    AV *const av = Zarn_newAV();
    // Made mortal before the array is filled, so a croak while x is turned into a string still
    // frees the array.
    SV *const ref = Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)av));
    // An unsigned integer below the base is already one whole group. Everything else is cut up as
    // a string.
    if (SvIOK(x) && SvIsUV(x) && (NV)SvUVX(x) < XS_BASE) {
        Zarn_av_push(av, Zarn_newSVuv(SvUVX(x)));
    } else {
        STRLEN len;
        const char *const s = SvPV_const(x, len);
        const STRLEN width = (STRLEN)XS_BASE_LEN;
        Zarn_av_extend(av, (I32)(len / width + 1));
        STRLEN end = len;
        // Cuts from the right end, so the least significant group is pushed first. With width 4,
        // "1234567" gives "4567" and then "123". An empty string pushes nothing and leaves an
        // empty array.
        while (end > 0) {
            const STRLEN take = end < width ? end : width;
            Zarn_av_push(av, Zarn_newSVpvn(s + end - take, take));
            end -= take;
        }
    }
    ST(0) = ref;
    XSRETURN(1);
}

static void XS_FastCalc__copy(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "class, x");
    AV *const a = S_array(cv, ST(1), "x");
    const I32 top = Zarn_av_len(a);
    AV *const av = Zarn_newAV();
    SV *const ref = Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)av));
    if (top >= 0)
        Zarn_av_extend(av, top);
    // Each group is copied as a number, so a string group such as "0012" becomes 12 and a hole
    // becomes 0. The new array shares no elements with the old one.
    for (I32 i = top; i >= 0; i--)
        Zarn_av_store(av, i, Zarn_newSVnv(SvNV(S_read(a, i))));
    ST(0) = ref;
    XSRETURN(1);
}

// Drops zero groups from the top, in place: [5, 0, 0] becomes [5]. The argument is still in ST(0),
// so the same reference is returned.
static void XS_FastCalc___strip_zeros(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "x");
    AV *const a = S_array(cv, ST(0), "x");
    const I32 top = Zarn_av_len(a);
    if (top < 0) {
        Zarn_av_push(a, Zarn_newSViv(0));
    } else if (top > 0) {
        I32 keep = top;
        // Stopping at index 0 keeps the last group even when it is zero, so the number zero stays
        // [0].
        while (keep > 0 && SvNV(S_read(a, keep)) == 0)
            keep--;
        // A popped element belongs to the code that popped it, so its count is dropped here.
        for (I32 i = top; i > keep; i--)
            SvREFCNT_dec(Zarn_av_pop(a));
    }
    XSRETURN(1);
}

// Subtracts 1 in place, borrowing upwards. With base 1000, [0, 5] becomes [999, 4]. The number
// must be at least 1, because a borrow out of the top group has nowhere to go.
static void XS_FastCalc__dec(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "class, x");
    AV *const a = S_array(cv, ST(1), "x");
    S_need_base(cv);
    const I32 top = Zarn_av_len(a);
    for (I32 i = 0; i <= top; i++) {
        SV *const g = S_group(a, i);
        const NV v = SvNV(g) - 1;
        // A group that stays at 0 or above absorbs the borrow, so the higher groups are untouched.
        if (v >= 0) {
            Zarn_sv_setnv(g, v);
            break;
        }
        Zarn_sv_setnv(g, XS_BASE - 1);
    }
    // A borrow can turn a top group of 1 into 0: with base 1000, [0, 1] becomes [999, 0] and then
    // [999]. Group 0 is never removed.
    if (top > 0 && SvIV(S_read(a, top)) == 0)
        SvREFCNT_dec(Zarn_av_pop(a));
    ST(0) = ST(1);
    XSRETURN(1);
}

// Adds 1 in place and returns the same reference. With base 1000, [999, 4] becomes [0, 5], and
// [999, 999] becomes [0, 0, 1].
static void XS_FastCalc__inc(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "class, x");
    AV *const a = S_array(cv, ST(1), "x");
    S_need_base(cv);
    const I32 top = Zarn_av_len(a);
    for (I32 i = 0; i <= top; i++) {
        SV *const g = S_group(a, i);
        const NV v = SvNV(g) + 1;
        if (v < XS_BASE) {
            Zarn_sv_setnv(g, v);
            ST(0) = ST(1);
            XSRETURN(1);
        }
        Zarn_sv_setiv(g, 0);
    }
    /* every group overflowed (or there was none): a new top group */
    Zarn_av_push(a, Zarn_newSViv(1));
    ST(0) = ST(1);
    XSRETURN(1);
}

static void XS_FastCalc__num(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "class, x");
    AV *const a = S_array(cv, ST(1), "x");
    const I32 top = Zarn_av_len(a);
    if (top == 0) {
        // A single group is the value itself, so no base is needed. The array's own element is
        // returned, not a copy.
        ST(0) = S_group(a, 0);
        XSRETURN(1);
    }
    S_need_base(cv);
    // Sums groups times rising powers of the base: with base 1000, [345, 12] gives 345 + 12 * 1000
    // = 12345. The sum is an NV, so a number with more digits than an NV holds comes back rounded.
    // An empty array gives 0.
    NV sum = 0, fac = 1;
    for (I32 i = 0; i <= top; i++) {
        sum += SvNV(S_read(a, i)) * fac;
        fac *= XS_BASE;
    }
    ST(0) = Zarn_sv_2mortal(Zarn_newSVnv(sum));
    XSRETURN(1);
}

/* _zero, _one, _two, _ten: the alias number is the value */
static void XS_FastCalc__zero(CV *cv)
{
    dXSARGS;
    dXSI32;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "class");
    ST(0) = S_new_number(ix);
    XSRETURN(1);
}

/* _is_zero, _is_one, _is_two, _is_ten: one group holding the alias number */
static void XS_FastCalc__is_zero(CV *cv)
{
    dXSARGS;
    dXSI32;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "class, x");
    AV *const a = S_array(cv, ST(1), "x");
    // The length is tested first, so a number with leading zero groups, such as [0, 0], does not
    // match. Strip the zeros before asking.
    ST(0) = boolSV(Zarn_av_len(a) == 0 && SvIV(S_read(a, 0)) == ix);
    XSRETURN(1);
}

/* _is_even (0) and _is_odd (1): group 0 only */
static void XS_FastCalc__is_even(CV *cv)
{
    dXSARGS;
    dXSI32;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "class, x");
    AV *const a = S_array(cv, ST(1), "x");
    // A power-of-ten base is even, so the higher groups cannot change the parity. With base 1000,
    // [7, 2] is 2007 and group 0 alone shows that it is odd.
    ST(0) = boolSV((SvIV(S_read(a, 0)) & 1) == ix);
    XSRETURN(1);
}

static void XS_FastCalc__len(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "class, x");
    AV *const a = S_array(cv, ST(1), "x");
    S_need_base(cv);
    I32 top = Zarn_av_len(a);
    IV len;
    if (top < 0) {
        len = 1;
    } else {
        // Lower groups count at full width, because their leading zeros are digits of the number.
        // With width 4, [4567, 123] gives 3 + 4 * 1 = 7. The top group must carry no leading zeros
        // of its own.
        len = (IV)S_strlen(S_read(a, top)) + (IV)(UV)XS_BASE_LEN * top;
    }
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(len));
    XSRETURN(1);
}

// Compares in three steps, cheapest first: number of groups, digits in the top group, then the
// groups themselves. The first two steps are valid only when neither number has leading zeros.
static void XS_FastCalc__acmp(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "class, cx, cy");
    AV *const ax_ = S_array(cv, ST(1), "cx");
    AV *const ay = S_array(cv, ST(2), "cy");
    I32 tx = Zarn_av_len(ax_);
    I32 ty = Zarn_av_len(ay);
    // An empty array is given top index 0, so it compares like [0].
    if (tx < 0)
        tx = 0;
    if (ty < 0)
        ty = 0;
    IV r = 0;
    if (tx != ty) {
        r = tx > ty ? 1 : -1;
    } else {
        const STRLEN lx = S_strlen(S_read(ax_, tx));
        const STRLEN ly = S_strlen(S_read(ay, ty));
        if (lx != ly) {
            r = lx > ly ? 1 : -1;
        } else {
            // Going from the top down, the first difference decides: [5, 7] against [9, 7] ties on
            // 7, then 5 - 9 is negative and gives -1.
            for (I32 i = tx; i >= 0; i--) {
                const NV d = SvNV(S_read(ax_, i)) - SvNV(S_read(ay, i));
                if (d != 0) {
                    r = d > 0 ? 1 : -1;
                    break;
                }
            }
        }
    }
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(r));
    XSRETURN(1);
}

void boot_Math__BigInt__FastCalc(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    Zarn_xs_version_bootcheck(items, ax, "0.19", 4);
    if (!S_zero) {
        // Given its string form while still writable and then frozen, because S_read hands out
        // this one value for every missing group. The test above keeps it across a repeated boot.
        S_zero = Zarn_newSViv(0);
        (void)SvPV_nolen_const(S_zero);
        SvREADONLY_on(S_zero);
    }
    Zarn_newXS("Math::BigInt::FastCalc::_set_XS_BASE", XS_FastCalc__set_XS_BASE, S_file);
    Zarn_newXS("Math::BigInt::FastCalc::_new", XS_FastCalc__new, S_file);
    Zarn_newXS("Math::BigInt::FastCalc::_copy", XS_FastCalc__copy, S_file);
    Zarn_newXS("Math::BigInt::FastCalc::__strip_zeros", XS_FastCalc___strip_zeros, S_file);
    Zarn_newXS("Math::BigInt::FastCalc::_dec", XS_FastCalc__dec, S_file);
    Zarn_newXS("Math::BigInt::FastCalc::_inc", XS_FastCalc__inc, S_file);
    Zarn_newXS("Math::BigInt::FastCalc::_num", XS_FastCalc__num, S_file);
    // The last argument is the alias number that the shared function reads as ix, so one function
    // serves several names.
    Zarn_newXS_alias("Math::BigInt::FastCalc::_zero", XS_FastCalc__zero, S_file, NULL, 0);
    Zarn_newXS_alias("Math::BigInt::FastCalc::_one", XS_FastCalc__zero, S_file, NULL, 1);
    Zarn_newXS_alias("Math::BigInt::FastCalc::_two", XS_FastCalc__zero, S_file, NULL, 2);
    Zarn_newXS_alias("Math::BigInt::FastCalc::_ten", XS_FastCalc__zero, S_file, NULL, 10);
    Zarn_newXS_alias("Math::BigInt::FastCalc::_is_even", XS_FastCalc__is_even, S_file, NULL, 0);
    Zarn_newXS_alias("Math::BigInt::FastCalc::_is_odd", XS_FastCalc__is_even, S_file, NULL, 1);
    Zarn_newXS_alias("Math::BigInt::FastCalc::_is_one", XS_FastCalc__is_zero, S_file, NULL, 1);
    Zarn_newXS_alias("Math::BigInt::FastCalc::_is_two", XS_FastCalc__is_zero, S_file, NULL, 2);
    Zarn_newXS_alias("Math::BigInt::FastCalc::_is_ten", XS_FastCalc__is_zero, S_file, NULL, 10);
    Zarn_newXS_alias("Math::BigInt::FastCalc::_is_zero", XS_FastCalc__is_zero, S_file, NULL, 0);
    Zarn_newXS("Math::BigInt::FastCalc::_len", XS_FastCalc__len, S_file);
    Zarn_newXS("Math::BigInt::FastCalc::_acmp", XS_FastCalc__acmp, S_file);
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
