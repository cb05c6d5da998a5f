/* numeric.cpp: number recognition, the binary/octal/hexadecimal digit
 * parsers, decimal text to double and the double-to-integer casts.
 *
 * Integers are 32 bits and doubles IEEE: every IV and UV is exact as an
 * NV, which the casts and the recogniser rely on.
 */
#include "zarn.h"
#include <math.h>
#include <langinfo.h>

ZN_START_EXTERN_C

const char ZN_hexdigit[] = "0123456789abcdef0123456789ABCDEF";

extern SV *ZN_numeric_radix_sv;
extern bool ZN_numeric_local;

static U32 S_current_hints(void)
{
    const COP *c = ZN_curcop;
    if (!c || c == &ZN_compiling)
        return ZN_hints;
    return CopHINTS_get(c);
}

bool Zarn_in_locale_scope(void)
{
    return (S_current_hints() & HINT_LOCALE) != 0;
}

bool Zarn_in_bytes_scope(void)
{
    return (S_current_hints() & HINT_BYTES) != 0;
}

/* ---- radix and number recognition ---- */

bool Zarn_grok_numeric_radix(const char **sp, const char *send)
{
    if (ZN_numeric_radix_sv && Zarn_in_locale_scope()) {
        SV *r = ZN_numeric_radix_sv;
        if (SvPOK(r)) {
            const STRLEN len = SvCUR(r);
            if (len && *sp + len <= send && memEQ(*sp, SvPVX(r), len)) {
                *sp += len;
                return TRUE;
            }
        }
    }
    if (*sp < send && **sp == '.') {
        ++*sp;
        return TRUE;
    }
    return FALSE;
}

int Zarn_grok_number(const char *pv, STRLEN len, UV *valuep)
{
    const char *s = pv;
    const char *const send = pv + len;
    int numtype = 0;

    /* no character below '!' starts a number but the spaces */
    while (s < send && (U8)*s <= ' ' && isSPACE(*s))
        s++;
    if (s == send)
        return 0;
    if (*s == '-') {
        s++;
        numtype = NUM_NEG;
    } else if (*s == '+') {
        s++;
    }
    if (s == send)
        return 0;

    unsigned d = (unsigned)(U8)*s - '0';
    if (d <= 9) {
        UV value = d;
        s++;
        bool overflowed = FALSE;
        /* nine digits cannot overflow 32 bits */
        const char *const nine = send - s > 8 ? s + 8 : send;
        while (s < nine && (d = (unsigned)(U8)*s - '0') <= 9) {
            value = value * 10 + d;
            s++;
        }
        /* a plain integer, the commonest text: nothing follows */
        if (s == send) {
            if (valuep)
                *valuep = value;
            return numtype | NUM_IN_UV;
        }
        while (s < send && (d = (unsigned)(U8)*s - '0') <= 9) {
            if (value < 429496729 || (value == 429496729 && d <= 5)) {
                value = value * 10 + d;
                s++;
            } else {
                overflowed = TRUE;
                while (s < send && isDIGIT(*s))
                    s++;
                break;
            }
        }
        if (overflowed) {
            numtype |= NUM_ABOVE_UV_MAX;
        } else {
            numtype |= NUM_IN_UV;
            if (valuep)
                *valuep = value;
        }
        if (Zarn_grok_numeric_radix(&s, send)) {
            numtype |= NUM_NOT_INT;
            while (s < send && isDIGIT(*s))
                s++;
        }
    } else if (Zarn_grok_numeric_radix(&s, send)) {
        numtype |= NUM_NOT_INT | NUM_IN_UV;
        if (s < send && isDIGIT(*s)) {
            while (s < send && isDIGIT(*s))
                s++;
            if (valuep)
                *valuep = 0;
        } else {
            return 0;
        }
    } else if (*s == 'I' || *s == 'i') {
        s++;
        if (s == send || (*s != 'N' && *s != 'n'))
            return 0;
        s++;
        if (s == send || (*s != 'F' && *s != 'f'))
            return 0;
        s++;
        if (s < send && (*s == 'I' || *s == 'i')) {
            static const char rest[] = "NITY";
            s++;
            for (int i = 0; i < 4; i++, s++) {
                if (s == send || toUPPER(*s) != rest[i])
                    return 0;
            }
        }
        numtype |= NUM_INFINITY | NUM_NOT_INT;
        goto trailing;
    } else if (*s == 'N' || *s == 'n') {
        s++;
        if (s == send || (*s != 'A' && *s != 'a'))
            return 0;
        s++;
        if (s == send || (*s != 'N' && *s != 'n'))
            return 0;
        s++;
        numtype |= NUM_NAN | NUM_NOT_INT;
        goto trailing;
    } else {
        return 0;
    }

    if (s < send && (*s == 'e' || *s == 'E')) {
        numtype &= NUM_NEG;
        numtype |= NUM_NOT_INT;
        s++;
        if (s < send && (*s == '-' || *s == '+'))
            s++;
        if (s < send && isDIGIT(*s)) {
            while (s < send && isDIGIT(*s))
                s++;
        } else {
            return 0;
        }
    }

trailing:
    while (s < send && isSPACE(*s))
        s++;
    if (s >= send)
        return numtype;
    if (len == 10 && memEQ(pv, "0 but true", 10)) {
        if (valuep)
            *valuep = 0;
        return NUM_IN_UV;
    }
    return 0;
}

/* ---- binary, octal, hexadecimal ---- */

/* One parser, three digit sets: they differ only in the prefix, the
 * digit values, the shift and the message texts. */
struct radix_desc {
    unsigned shift;
    UV limit;                  /* largest value that may still be shifted */
    const char *overflow_msg;
    const char *bad_digit_fmt; /* null: only 8 and 9 warn (octal) */
    const char *portable_msg;
    char prefix;               /* 0: none is stripped */
};

static const struct radix_desc S_bin_desc = {
    1, 0x7FFFFFFF, "Integer overflow in binary number",
    "Illegal binary digit '%c' ignored",
    "Binary number > 0b11111111111111111111111111111111 non-portable", 'b'
};
static const struct radix_desc S_oct_desc = {
    3, 0x1FFFFFFF, "Integer overflow in octal number",
    NULL, "Octal number > 037777777777 non-portable", 0
};
static const struct radix_desc S_hex_desc = {
    4, 0x0FFFFFFF, "Integer overflow in hexadecimal number",
    "Illegal hexadecimal digit '%c' ignored",
    "Hexadecimal number > 0xffffffff non-portable", 'x'
};

static int S_digit_value(const struct radix_desc *d, char c)
{
    switch (d->shift) {
    case 1:
        return (c == '0' || c == '1') ? c - '0' : -1;
    case 3:
        return isOCTAL(c) ? c - '0' : -1;
    default: {
        const char *p = c ? strchr(ZN_hexdigit, c) : NULL;
        return p ? (int)((p - ZN_hexdigit) & 15) : -1;
    }
    }
}

static UV S_grok_radix(const struct radix_desc *d, const char *start, STRLEN *len_p,
                       I32 *flags, NV *result)
{
    const char *s = start;
    STRLEN len = *len_p;
    UV value = 0;
    NV value_nv = 0;
    bool overflowed = FALSE;
    const bool allow_underscores = (*flags & SCAN_UNDERSCORES) != 0;
    const NV radix = (NV)(1u << d->shift);

    if (d->prefix && !(*flags & SCAN_NO_PREFIX) && len >= 1) {
        if (s[0] == d->prefix) {
            s++;
            len--;
        } else if (len >= 2 && s[0] == '0' && s[1] == d->prefix) {
            s += 2;
            len -= 2;
        }
    }

    for (; len && *s; len--, s++) {
        int digit = S_digit_value(d, *s);
        if (digit < 0 && *s == '_' && allow_underscores && len > 1
            && S_digit_value(d, s[1]) >= 0) {
            s++;
            len--;
            digit = S_digit_value(d, *s);
        }
        if (digit < 0) {
            if (!(*flags & SCAN_QUIET_BAD_DIGIT)) {
                if (d->bad_digit_fmt)
                    Zarn_ck_warner(packWARN(WARN_DIGIT), d->bad_digit_fmt, *s);
                else if (*s == '8' || *s == '9')
                    Zarn_ck_warner(packWARN(WARN_DIGIT), "Illegal octal digit '%c' ignored", *s);
            }
            break;
        }
        if (!overflowed) {
            if (value <= d->limit) {
                value = (value << d->shift) | (UV)digit;
                continue;
            }
            Zarn_ck_warner_d(packWARN(WARN_OVERFLOW), "%s", d->overflow_msg);
            overflowed = TRUE;
            value_nv = (NV)value;
        }
        /* past the integer range the double keeps going */
        value_nv = value_nv * radix + (NV)digit;
    }

    if (overflowed && value_nv > 4294967295.0)
        Zarn_ck_warner(packWARN(WARN_PORTABLE), "%s", d->portable_msg);

    *len_p = (STRLEN)(s - start);
    if (!overflowed) {
        *flags = 0;
        return value;
    }
    *flags = SCAN_ABOVE_UV_MAX;
    if (result)
        *result = value_nv;
    return UV_MAX;
}

UV Zarn_grok_bin(const char *start, STRLEN *len_p, I32 *flags, NV *result)
{
    return S_grok_radix(&S_bin_desc, start, len_p, flags, result);
}

UV Zarn_grok_oct(const char *start, STRLEN *len_p, I32 *flags, NV *result)
{
    return S_grok_radix(&S_oct_desc, start, len_p, flags, result);
}

UV Zarn_grok_hex(const char *start, STRLEN *len_p, I32 *flags, NV *result)
{
    return S_grok_radix(&S_hex_desc, start, len_p, flags, result);
}

static NV S_scan_radix(UV (*grok)(const char *, STRLEN *, I32 *, NV *),
                       const char *start, STRLEN len, STRLEN *retlen)
{
    NV rnv = 0;
    I32 flags = *retlen ? SCAN_UNDERSCORES : 0;
    const UV ruv = grok(start, &len, &flags, &rnv);
    *retlen = len;
    return (flags & SCAN_ABOVE_UV_MAX) ? rnv : (NV)ruv;
}

NV Zarn_scan_bin(const char *start, STRLEN len, STRLEN *retlen)
{
    return S_scan_radix(Zarn_grok_bin, start, len, retlen);
}

NV Zarn_scan_oct(const char *start, STRLEN len, STRLEN *retlen)
{
    return S_scan_radix(Zarn_grok_oct, start, len, retlen);
}

NV Zarn_scan_hex(const char *start, STRLEN len, STRLEN *retlen)
{
    return S_scan_radix(Zarn_grok_hex, start, len, retlen);
}

/* ---- decimal text to double ---- */

/* Exponents are clamped well past the double range so that the sums
 * below cannot overflow 32 bits; the result still goes to inf or 0. */
#define ZN_EXP_CLAMP 100000

/* Significant digits handed to the C library.  Deciding the rounding of a
 * double never needs more than 767; past the kept ones only whether any
 * dropped digit was nonzero matters, and a trailing 1 stands for that. */
#define ZN_ATOF_DIGITS 800

#include "zarn_pow5.h"

/* Powers of ten that are exact in a double. */
static const double S_pow10[] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

static const U32 S_pow10_int[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
};

static inline void S_mul64(uint64_t a, uint64_t b, uint64_t *hi, uint64_t *lo)
{
    const uint64_t a0 = (uint32_t)a, a1 = a >> 32, b0 = (uint32_t)b, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t mid = (p00 >> 32) + (uint32_t)p01 + (uint32_t)p10;
    *lo = (mid << 32) | (uint32_t)p00;
    *hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}

/* w * 10**q for a nonzero w, rounded to nearest even, from the product of
 * w with a 128-bit power of five.  False when the product cannot decide
 * the rounding; the caller then asks the exact conversion. */
static bool S_eisel_lemire(uint64_t w, I32 q, NV *out)
{
    if (q < ZN_POW5_MIN) {
        *out = 0.0;              /* below 10**-323 even for 19 digits */
        return true;
    }
    if (q > ZN_POW5_MAX) {
        *out = INFINITY;
        return true;
    }
    const int lz = __builtin_clzll(w);
    w <<= lz;
    const uint64_t *const p5 = ZN_pow5_128[q - ZN_POW5_MIN];
    uint64_t hi, lo;
    S_mul64(w, p5[0], &hi, &lo);
    if ((hi & 0x1FF) == 0x1FF) {
        /* the low half of the power may carry into the kept bits */
        uint64_t hi2, lo2;
        S_mul64(w, p5[1], &hi2, &lo2);
        lo += hi2;
        if (hi2 > lo)
            hi++;
        if (lo == ~(uint64_t)0 && (q < -27 || q > 55))
            return false;
    }
    const int upperbit = (int)(hi >> 63);
    uint64_t mantissa = hi >> (upperbit + 9);
    I32 power2 = (I32)(((152170 + 65536) * q) >> 16) + 63 + upperbit - lz + 1023;
    if (power2 <= 0) {
        /* subnormal, or rounding up to the least normal */
        if (-power2 + 1 >= 64) {
            *out = 0.0;
            return true;
        }
        mantissa >>= -power2 + 1;
        mantissa += mantissa & 1;
        mantissa >>= 1;
        power2 = mantissa < ((uint64_t)1 << 52) ? 0 : 1;
    } else {
        /* an exact tie (only small exponents can make one) goes to even */
        if (lo <= 1 && q >= -4 && q <= 23 && (mantissa & 3) == 1
            && (mantissa << (upperbit + 9)) == hi)
            mantissa &= ~(uint64_t)1;
        mantissa += mantissa & 1;
        mantissa >>= 1;
        if (mantissa >= ((uint64_t)2 << 52)) {
            mantissa = (uint64_t)1 << 52;
            power2++;
        }
        if (power2 >= 0x7FF) {
            *out = INFINITY;
            return true;
        }
    }
    const uint64_t bits = (mantissa & (((uint64_t)1 << 52) - 1)) | ((uint64_t)power2 << 52);
    memcpy(out, &bits, sizeof bits);
    return true;
}

/* The exact conversion by the C library, on the significant digits of
 * [from, to) (one radix among them), whose first ndig make a mantissa
 * worth 10**e10, written without a radix so that no locale setting can
 * change the reading. */
static NV S_decimal_slow(const char *from, const char *to, int ndig, I32 e10)
{
    char text[ZN_ATOF_DIGITS + 16];
    int n = 0;
    bool sticky = FALSE;
    for (const char *p = from; p < to; p++) {
        if (!isDIGIT(*p) || (n == 0 && *p == '0'))
            continue;
        if (n < ZN_ATOF_DIGITS)
            text[n++] = *p;
        else if (*p != '0')
            sticky = TRUE;
    }
    e10 += ndig - n;
    if (sticky)
        text[n++] = '1', e10--;
    snprintf(text + n, sizeof text - (size_t)n, "e%d", (int)e10);
    const int saved_errno = errno;        /* ERANGE is not the caller's */
    const NV nv = strtod(text, NULL);
    errno = saved_errno;
    return nv;
}

char *Zarn_my_atof2(const char *orig, NV *value)
{
    const char *s = orig;
    const size_t olen = strlen(orig);
    const char *const send = orig + olen;   /* bounds the radix test: a last "." counts */
    bool negative = FALSE;

    while (isSPACE(*s))
        s++;
    if (*s == '-') {
        negative = TRUE;
        s++;
    } else if (*s == '+') {
        s++;
    }

    if (*s == 'n' || *s == 'N' || *s == 'i' || *s == 'I') {
        char *endp;
        const char *from = negative ? s - 1 : s;
        const NV nv = strtod(from, &endp);
        if (endp != from) {
            *value = nv;
            return endp;
        }
    }

    /* The value is mant * 10**scale, mant being the first 18 significant
     * digits (two 9-digit halves: 64-bit steps are calls on this target);
     * a nonzero digit past them makes it inexact (truncated). */
    const char *const mstart = s;
    U32 hi9 = 0, lo9 = 0;
    int ndig = 0;
    bool truncated = FALSE;
    I32 scale = 0;
    bool seen_digit = FALSE;
    unsigned digit;

#define ZN_TAKE_DIGIT(kept, dropped)                \
    do {                                            \
        if (ndig < 9)                               \
            hi9 = hi9 * 10 + digit, ndig++, kept;   \
        else if (ndig < 18)                         \
            lo9 = lo9 * 10 + digit, ndig++, kept;   \
        else {                                      \
            if (digit)                              \
                truncated = TRUE;                   \
            dropped;                                \
        }                                           \
    } while (0)

    if (*s == '0') {
        seen_digit = TRUE;
        while (*++s == '0')
            ;
    }
    while ((digit = (unsigned)(U8)*s - '0') <= 9) {
        s++;
        seen_digit = TRUE;
        ZN_TAKE_DIGIT((void)0, scale += scale < ZN_EXP_CLAMP);
    }
    if (Zarn_grok_numeric_radix(&s, send)) {
        if (ndig == 0 && *s == '0') {
            seen_digit = TRUE;
            do
                scale -= scale > -ZN_EXP_CLAMP;
            while (*++s == '0');
        }
        while ((digit = (unsigned)(U8)*s - '0') <= 9) {
            s++;
            seen_digit = TRUE;
            ZN_TAKE_DIGIT(scale--, (void)0);
        }
    }
#undef ZN_TAKE_DIGIT
    const char *const mend = s;
    const uint64_t mant = ndig <= 9 ? (uint64_t)hi9
                        : (uint64_t)hi9 * (uint64_t)S_pow10_int[ndig - 9] + lo9;

    I32 exponent = 0;
    if (seen_digit && (*s == 'e' || *s == 'E')) {
        const char *e = s + 1;
        bool expneg = FALSE;
        if (*e == '-') {
            expneg = TRUE;
            e++;
        } else if (*e == '+') {
            e++;
        }
        if (isDIGIT(*e)) {
            while (isDIGIT(*e)) {
                if (exponent < ZN_EXP_CLAMP)
                    exponent = exponent * 10 + (*e - '0');
                e++;
            }
            if (exponent > ZN_EXP_CLAMP)
                exponent = ZN_EXP_CLAMP;
            if (expneg)
                exponent = -exponent;
            s = e;
        }
    }

    const I32 e10 = exponent + scale;
    NV result;
    if (mant == 0) {
        result = 0.0;
    } else if (!truncated && mant <= ((uint64_t)1 << 53) && e10 >= -22 && e10 <= 22) {
        /* mantissa and power exact: one rounding */
        const double m = (double)(int64_t)mant;
        result = e10 >= 0 ? m * S_pow10[e10] : m / S_pow10[-e10];
    } else if (!truncated) {
        if (!S_eisel_lemire(mant, e10, &result))
            result = S_decimal_slow(mstart, mend, ndig, e10);
    } else {
        /* the true value lies between mant and mant + 1 */
        NV up;
        if (!S_eisel_lemire(mant, e10, &result) || !S_eisel_lemire(mant + 1, e10, &up)
            || result != up)
            result = S_decimal_slow(mstart, mend, ndig, e10);
    }
    if (negative)
        result = -result;
    *value = result;
    return (char *)s;
}

NV Zarn_my_atof(const char *s)
{
    NV x = 0.0;
    if (ZN_numeric_local && ZN_numeric_radix_sv && Zarn_in_locale_scope()) {
        NV y = 0.0;
        Zarn_my_atof2(s, &x);
        /* the second reading with the standard "." radix */
        SV *const saved = ZN_numeric_radix_sv;
        ZN_numeric_radix_sv = NULL;
        Zarn_my_atof2(s, &y);
        ZN_numeric_radix_sv = saved;
        if ((y < 0 && y < x) || (y > 0 && y > x))
            x = y;
        return x;
    }
    Zarn_my_atof2(s, &x);
    return x;
}

/* ---- doubles to decimal text ----
 *
 * What the C library's printf writes for "%.Nf" and "%.Ng", computed
 * with integers for the magnitudes that need no more than 64 bits once
 * scaled: the scaled value is exact (a 53-bit mantissa times a power of
 * five in 128 bits), so rounding half to even matches the library's
 * correct rounding.  Anything else (a huge or tiny value, many digits, a
 * radix other than ".") is left to the library. */

static const uint64_t S_pow5_64[] = {
    1ULL, 5ULL, 25ULL, 125ULL, 625ULL, 3125ULL, 15625ULL, 78125ULL, 390625ULL,
    1953125ULL, 9765625ULL, 48828125ULL, 244140625ULL, 1220703125ULL,
    6103515625ULL, 30517578125ULL, 152587890625ULL, 762939453125ULL,
    3814697265625ULL, 19073486328125ULL, 95367431640625ULL, 476837158203125ULL,
    2384185791015625ULL, 11920928955078125ULL, 59604644775390625ULL,
    298023223876953125ULL, 1490116119384765625ULL, 7450580596923828125ULL,
};
#define ZN_SCALE_MAX 27

static const uint64_t S_pow10_64[] = {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL,
    100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL,
    1000000000000ULL, 10000000000000ULL, 100000000000000ULL,
    1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
    1000000000000000000ULL, 10000000000000000000ULL,
};

/* a rounded-down quotient q with its remainder against half the divisor
 * (-1 below, 0 at, 1 above): q rounded half to even; false on overflow */
static inline bool S_round_half_even(uint64_t q, int side, uint64_t *out)
{
    if (side > 0 || (side == 0 && (q & 1))) {
        if (q == ~(uint64_t)0)
            return false;
        q++;
    }
    *out = q;
    return true;
}

/* |nv| * 10**k rounded to an integer, half to even, exactly; false when
 * the result needs more than 64 bits or k lies outside the exact range.
 * nv is finite. */
static bool S_scaled_decimal(NV nv, int k, uint64_t *out)
{
    uint64_t bits;
    memcpy(&bits, &nv, sizeof bits);
    const int bexp = (int)((bits >> 52) & 0x7FF);
    uint64_t m = bits & (((uint64_t)1 << 52) - 1);
    int e;
    if (bexp == 0) {
        e = -1074;
    } else {
        m |= (uint64_t)1 << 52;
        e = bexp - 1075;
    }
    if (m == 0) {
        *out = 0;
        return true;
    }
    if (k >= 0) {
        if (k > ZN_SCALE_MAX)
            return false;
        uint64_t hi, lo;        /* m * 5**k, below 2**116 */
        const int t = e + k;    /* the remaining power of two */
        if (k <= 13 && t < 0 && t > -64) {
            /* the common case in 64 bits: a 32-bit power, a short shift */
            const U32 p5 = (U32)S_pow5_64[k];
            const uint64_t low = (uint64_t)(U32)m * p5;
            const uint64_t high = (m >> 32) * p5 + (low >> 32);
            if (!(high >> 32)) {
                const uint64_t prod = (high << 32) | (U32)low;
                const int sh = -t;
                const uint64_t q = prod >> sh, r = prod & ((((uint64_t)1) << sh) - 1);
                const uint64_t half = (uint64_t)1 << (sh - 1);
                return S_round_half_even(q, r > half ? 1 : r < half ? -1 : 0, out);
            }
        }
        S_mul64(m, S_pow5_64[k], &hi, &lo);
        if (t >= 0) {
            if (hi || t >= 64 || (t && (lo >> (64 - t))))
                return false;
            *out = lo << t;
            return true;
        }
        const int s = -t;
        if (s >= 117) {         /* below half of one */
            *out = 0;
            return true;
        }
        uint64_t q, rhi, rlo, hhi, hlo;
        if (s < 64) {
            if (hi >> s)
                return false;
            q = (lo >> s) | (s ? hi << (64 - s) : 0);
            rhi = 0;
            rlo = lo & ((((uint64_t)1) << s) - 1);
            hhi = 0;
            hlo = (uint64_t)1 << (s - 1);
        } else {
            q = s == 64 ? hi : hi >> (s - 64);
            rhi = s == 64 ? 0 : hi & ((((uint64_t)1) << (s - 64)) - 1);
            rlo = lo;
            hhi = s == 64 ? 0 : (uint64_t)1 << (s - 65);
            hlo = s == 64 ? (uint64_t)1 << 63 : 0;
        }
        const int side = rhi != hhi ? (rhi > hhi ? 1 : -1) : rlo != hlo ? (rlo > hlo ? 1 : -1) : 0;
        return S_round_half_even(q, side, out);
    }
    /* k < 0: an integer's leading digits */
    if (-k > 19)
        return false;
    const uint64_t d = S_pow10_64[-k];
    uint64_t n, div;
    if (e >= 0) {
        if (e > 11)
            return false;
        n = m << e;
        div = d;
    } else {
        const int s = -e;
        if (s >= 64 || (d >> (64 - s))) {
            *out = 0;           /* below a half */
            return true;
        }
        n = m;
        div = d << s;
    }
    const uint64_t q = n / div, r = n - q * div;
    const uint64_t rest = div - r;
    return S_round_half_even(q, r < rest ? -1 : r > rest ? 1 : 0, out);
}

/* the decimal digits of v, at least `min` of them (leading zeros),
 * written backwards to end at `end`; returns the first */
static const char S_two_digits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

static char *S_digits_back(uint64_t v, int min, char *end)
{
    char *p = end;
    while (v >> 32) {
        /* eight digits at a time in 32 bits */
        const uint64_t q = v / 100000000U;
        U32 low = (U32)(v - q * 100000000U);
        for (int i = 0; i < 4; i++) {
            p -= 2;
            memcpy(p, S_two_digits + 2 * (low % 100), 2);
            low /= 100;
        }
        v = q;
    }
    U32 w = (U32)v;
    while (w >= 100) {
        p -= 2;
        memcpy(p, S_two_digits + 2 * (w % 100), 2);
        w /= 100;
    }
    if (w >= 10) {
        p -= 2;
        memcpy(p, S_two_digits + 2 * w, 2);
    } else {
        *--p = (char)('0' + w);
    }
    while (end - p < min)
        *--p = '0';
    return p;
}

/* a finite value, and the C library writes "." as the radix: the
 * digits may be made by hand */
static bool S_by_hand(NV nv)
{
    if (!(nv - nv == 0))
        return false;
    const char *const dp = nl_langinfo(RADIXCHAR);
    return dp && dp[0] == '.' && !dp[1];
}

int Zarn_nv_fixed(NV nv, int prec, bool point, char *buf)
{
    if (prec < 0 || prec > ZN_SCALE_MAX || !S_by_hand(nv))
        return -1;
    uint64_t q;
    if (!S_scaled_decimal(nv, prec, &q))
        return -1;
    char tmp[ZN_NV_TEXT_MAX];
    char *const end = tmp + sizeof tmp;
    const char *const first = S_digits_back(q, prec + 1, end);
    const int ndig = (int)(end - first), whole = ndig - prec;
    memcpy(buf, first, (size_t)whole);
    char *o = buf + whole;
    if (prec || point)
        *o++ = '.';
    memcpy(o, first + whole, (size_t)prec);
    return (int)(o + prec - buf);
}

/* the first `digits` significant digits of a nonzero normal |nv|,
 * rounded, as an integer of that many digits, and the decimal exponent
 * of the first; false for the values left to the library */
static bool S_significant_digits(NV nv, int digits, uint64_t *qp, int *xp)
{
    uint64_t bits;
    memcpy(&bits, &nv, sizeof bits);
    const int bexp = (int)((bits >> 52) & 0x7FF);
    if (bexp == 0)
        return false;           /* subnormal */
    /* the decimal exponent, from 2**e2 <= |nv|: floor(e2 * log10 2) is
     * exact for the double range, and at most one below the value's */
    int x = ((bexp - 1023) * 78913) >> 18;
    /* one comparison settles it where the power of ten is exact */
    if (x >= -1 && x < 22 && fabs(nv) >= S_pow10[x + 1])
        x++;
    uint64_t q;
    for (;;) {
        if (!S_scaled_decimal(nv, digits - 1 - x, &q))
            return false;
        if (q < S_pow10_64[digits])
            break;
        x++;                    /* the value, or its rounding, has one digit more */
    }
    *qp = q;
    *xp = x;
    return true;
}

/* "e+XX": the exponent with at least two digits */
static char *S_put_exponent(char *o, int x, bool upper)
{
    *o++ = upper ? 'E' : 'e';
    *o++ = x < 0 ? '-' : '+';
    const int ax = x < 0 ? -x : x;
    if (ax >= 100)
        *o++ = (char)('0' + ax / 100);
    *o++ = (char)('0' + ax / 10 % 10);
    *o++ = (char)('0' + ax % 10);
    return o;
}

int Zarn_nv_exp(NV nv, int prec, bool upper, bool point, char *buf)
{
    if (prec < 0 || prec > 16 || !S_by_hand(nv))
        return -1;
    uint64_t q = 0;
    int x = 0;
    if (nv != 0 && !S_significant_digits(nv, prec + 1, &q, &x))
        return -1;
    char tmp[ZN_NV_TEXT_MAX];
    char *const end = tmp + sizeof tmp;
    const char *const first = S_digits_back(q, prec + 1, end);
    char *o = buf;
    *o++ = first[0];
    if (prec || point)
        *o++ = '.';
    memcpy(o, first + 1, (size_t)prec);
    return (int)(S_put_exponent(o + prec, x, upper) - buf);
}

int Zarn_nv_general(NV nv, int digits, bool upper, char *buf)
{
    if (digits == 0)
        digits = 1;
    if (digits < 1 || digits > 17 || !S_by_hand(nv))
        return -1;
    char *o = buf;
    if (signbit(nv))
        *o++ = '-';
    if (nv == 0) {
        *o++ = '0';
        return (int)(o - buf);
    }
    uint64_t q;
    int x;
    if (!S_significant_digits(nv, digits, &q, &x))
        return -1;
    char tmp[ZN_NV_TEXT_MAX];
    char *const end = tmp + sizeof tmp;
    const char *const first = S_digits_back(q, digits, end);
    int n = digits;
    while (n > 1 && first[n - 1] == '0')
        n--;                    /* trailing zeros go */
    if (x < -4 || x >= digits) {
        *o++ = first[0];
        if (n > 1) {
            *o++ = '.';
            memcpy(o, first + 1, (size_t)(n - 1));
            o += n - 1;
        }
        o = S_put_exponent(o, x, upper);
    } else if (x >= 0) {
        memcpy(o, first, (size_t)(x + 1));
        o += x + 1;
        if (n > x + 1) {
            *o++ = '.';
            memcpy(o, first + x + 1, (size_t)(n - x - 1));
            o += n - x - 1;
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int z = -1; z > x; z--)
            *o++ = '0';
        memcpy(o, first, (size_t)n);
        o += n;
    }
    return (int)(o - buf);
}

STRLEN Zarn_nv_gtext(NV nv, int digits, char *buf, size_t size)
{
    char tmp[ZN_NV_TEXT_MAX];
    const int len = Zarn_nv_general(nv, digits, false, tmp);
    if (len >= 0 && (size_t)len < size) {
        memcpy(buf, tmp, (size_t)len);
        buf[len] = '\0';
        return (STRLEN)len;
    }
    const int save_errno = errno;
    const int n = snprintf(buf, size, "%.*g", digits, nv);
    errno = save_errno;
    if (n < 0) {
        if (size)
            *buf = '\0';
        return 0;
    }
    return (size_t)n < size ? (STRLEN)n : size ? (STRLEN)(size - 1) : 0;
}

/* ---- casts ---- */

IV Zarn_cast_iv(NV f)
{
    if (f != f)
        return 0;
    if (f < 2147483648.0)
        return f < -2147483648.0 ? IV_MIN : (IV)f;
    if (f < 4294967296.0)
        return (IV)(UV)f;
    return -1;
}

I32 Zarn_cast_i32(NV f)
{
    return (I32)Zarn_cast_iv(f);
}

UV Zarn_cast_uv(NV f)
{
    if (f != f)
        return 0;
    if (f < 0.0)
        return f < -2147483648.0 ? (UV)0x80000000u : (UV)(IV)f;
    if (f < 4294967296.0)
        return (UV)f;
    return UV_MAX;
}

U32 Zarn_cast_ulong(NV f)
{
    return (U32)Zarn_cast_uv(f);
}

/* ---- values that look like numbers ---- */

I32 Zarn_looks_like_number(SV *sv)
{
    const char *s;
    STRLEN len;
    if (SvPOK(sv)) {
        s = SvPVX(sv);
        len = SvCUR(sv);
    } else if (SvPOKp(sv)) {
        s = Zarn_sv_2pv_flags(sv, &len, SV_CONST_RESULT | SV_DO_GET_MAGIC);
    } else {
        return (I32)(SvFLAGS(sv) & (SVf_NOK | SVp_NOK | SVf_IOK | SVp_IOK));
    }
    return Zarn_grok_number(s, len, NULL);
}

ZN_END_EXTERN_C
