/* sv_fmt.cpp: the formatted-output engine behind sprintf, printf and every
 * message of the interpreter, and its wrappers.
 *
 * One directive language serves native callers (a va_list, with the extra
 * "%-p" that inserts a scalar) and the language's sprintf (an array of
 * argument scalars).  Integers are formatted by hand; only floating point
 * goes to the C library, into a scratch buffer kept between calls.
 */
#include "zarn.h"
#include <math.h>

// Appends formatted text to a scalar, taking its values either from a C va_list or from an array
// of scalars. The wrappers at the end funnel into Zarn_sv_vcatpvfn, which tries a few
// whole-pattern shortcuts and then walks the pattern: literal text is copied, and a directive is
// parsed, converted into a pointer and length plus sign and zero counts, and assembled into the
// target with its padding. Once a UTF-8 piece arrives, the whole result becomes UTF-8 and stays
// so, with later byte pieces upgraded. A directive that can't be understood is copied out
// unchanged. ZN_efloatbuf is shared by calls, so its text must be copied before the next
// conversion.
ZN_START_EXTERN_C

/* the scratch buffer of floating-point conversions, kept between calls */
char *ZN_efloatbuf;
// Allocated size of ZN_efloatbuf in bytes. It must stay 0 whenever the pointer is NULL, since
// S_efloat_reserve decides from the size alone whether a buffer is usable.
STRLEN ZN_efloatsize;

// Inside a bytes scope a scalar flagged UTF-8 counts as plain bytes, so both conditions are needed
// before characters and bytes are told apart.
#define ZN_DO_UTF8(sv) (SvUTF8(sv) && !Zarn_in_bytes_scope())

/* decimal digits needed for a binary exponent */
#define ZN_BIT_DIGITS(n) (((n) * 146) / 485 + 1)

/* 4 x the digits of a 32-bit integer, the 15 digits of a double, and 32 */
#define ZN_FMT_LOCAL_BUF (4 * 10 + 15 + 32)

// Names the running operation for croak messages. The fallback covers calls made while no
// operation name is available.
static const char *S_fmt_who(void)
{
    const char *name = Zarn_current_op_name();
    return name ? name : "sv_vcatpvfn";
}

/* A count of a directive: starts with 1-9; overflowing 31 bits croaks. */
static STRLEN S_expect_number(const char **pp, const char *end)
{
    // Works on a copy of the cursor, so when no number starts here the caller's position stays put
    // and 0 comes back. A leading zero is not a number here, because "0" is a flag; a return of 0
    // therefore means "absent".
    const char *p = *pp;
    U64 n = 0;
    if (p >= end || *p < '1' || *p > '9')
        return 0;
    while (p < end && isDIGIT(*p)) {
        n = n * 10 + (U64)(*p++ - '0');
        // Tested after every digit, so n is at most ten times I32_MAX plus 9 before the check and
        // cannot wrap the 64-bit sum.
        if (n > (U64)I32_MAX)
            Zarn_croak("Integer overflow in format string for %s", S_fmt_who());
    }
    *pp = p;
    return (STRLEN)n;
}

// Stands in for an argument that a directive asks for beyond the end of the array. The caller gets
// a real scalar, never a null pointer, so the conversion carries on after the optional warning.
static SV *S_missing_argument(void)
{
    if (Zarn_ckwarn(packWARN(WARN_UNINITIALIZED))) {
        const char *desc = Zarn_current_op_desc();
        Zarn_warner(packWARN(WARN_UNINITIALIZED), "Missing argument in %s",
                    desc ? desc : "sv_vcatpvfn()");
    }
    return &ZN_sv_no;
}

/* "%.0f": round half to even by hand, for magnitudes that fit a UV */
static char *S_F0convert(NV nv, char *endbuf, STRLEN *len)
{
    // Digits are written backwards from endbuf, which points one past the caller's buffer. The
    // text is not NUL-terminated, and a 64-bit value may take 20 digits plus the sign. NULL means
    // the value is out of range or NaN, for which the comparison below is false; *len is then left
    // unset.
    const bool neg = nv < 0;
    if (neg)
        nv = -nv;
    if (nv < (NV)UV_MAX) {
        char *p = endbuf;
        nv += 0.5;
        UV uv = (UV)nv;
        // Adding 0.5 and truncating rounds halves up, so an exact half that landed on an odd
        // number is taken back by one. 2.5 becomes 3.0, odd and exact, and gives 2; 3.5 becomes
        // 4.0, already even, and stays 4; 2.6 becomes 3.1, which is not exact, and stays 3.
        if ((uv & 1) && (NV)uv == nv)
            uv--;
        do {
            *--p = (char)('0' + uv % 10);
        } while (uv /= 10);
        if (neg)
            *--p = '-';
        *len = (STRLEN)(endbuf - p);
        return p;
    }
    return NULL;
}

/* the scratch buffer for the C library's floating-point output */
static void S_efloat_reserve(U64 need)
{
    // The margin of 40 leaves room for the 20 extra bytes added below, so the allocated size stays
    // under 31 bits.
    if (need > (U64)I32_MAX - 40)
        Zarn_croak("%s", ZN_memory_wrap);
    // The buffer only grows. Its old contents are dropped, not copied, so a caller that reserves
    // again must format again.
    if (ZN_efloatsize < need) {
        /* emptied first: an allocation that dies leaves no freed buffer
         * behind for the next call */
        Safefree(ZN_efloatbuf);
        ZN_efloatbuf = NULL;
        ZN_efloatsize = 0;
        char *buf;
        Newx(buf, (STRLEN)need + 20, char);
        buf[0] = '\0';
        ZN_efloatbuf = buf;
        ZN_efloatsize = (STRLEN)need + 20;
    }
}

/* characters of a UTF-8 buffer, and the byte offset of character n */
static STRLEN S_utf8_chars(const char *s, STRLEN len)
{
    STRLEN n = 0;
    const char *const e = s + len;
    while (s < e) {
        // The step comes from the lead byte alone. A last character that is cut short would step
        // past the end, so the step is clamped to the bytes left; the stump still counts as one
        // character.
        const STRLEN t = UTF8SKIP(s);
        s += ((STRLEN)(e - s) < t) ? (STRLEN)(e - s) : t;
        n++;
    }
    return n;
}

// Byte offset at which character number nchars starts. Asking for more characters than there are
// yields len, and the clamped step keeps the result inside the buffer even with a cut last
// character.
static STRLEN S_utf8_offset(const char *s, STRLEN len, STRLEN nchars)
{
    const char *p = s;
    const char *const e = s + len;
    while (nchars-- && p < e) {
        const STRLEN t = UTF8SKIP(p);
        p += ((STRLEN)(e - p) < t) ? (STRLEN)(e - p) : t;
    }
    return (STRLEN)(p - s);
}

/* literal text; byte text going into a UTF-8 result is upgraded through
 * one temporary kept for the whole call */
static void S_append_literal(SV *sv, const char *s, STRLEN len, bool has_utf8, bool pat_utf8,
                             SV **tmpp)
{
    // pat_utf8 says how the pattern's own text is encoded and is fixed for the whole call, while
    // has_utf8 may turn true midway. Only byte text entering a UTF-8 result needs converting;
    // otherwise the bytes go in as they are.
    if (has_utf8 && !pat_utf8) {
        if (!*tmpp)
            *tmpp = Zarn_sv_newmortal();
        SV *const tmp = *tmpp;
        Zarn_sv_setpvn(tmp, s, len);
        // The temporary is reused, so the flag from its previous upgrade is still on. Left on, the
        // new bytes would be taken for UTF-8 already and would not be converted.
        SvUTF8_off(tmp);
        Zarn_sv_utf8_upgrade_flags_grow(tmp, 0, 0);
        // The upgrade may lengthen or move the text, so pointer and length are read again from the
        // temporary.
        s = SvPVX(tmp);
        len = SvCUR(tmp);
    }
    // The extra byte is for the terminating NUL. SvEND is evaluated after the grow, since growing
    // may move the buffer.
    SvGROW(sv, SvCUR(sv) + len + 1);
    memcpy(SvEND(sv), s, len);
    SvCUR_set(sv, SvCUR(sv) + len);
    *SvEND(sv) = '\0';
}

/* the version object's string form back to a v-string; false for alpha */
static bool S_vector_from_version(SV **vecsvp)
{
    // A scalar that is not a version object passes through untouched. For a version, *vecsvp is
    // replaced by a mortal, so the caller has nothing to free. On FALSE the pointer is unchanged
    // and the caller prints the directive as text.
    SV *const vecsv = *vecsvp;
    if (!Zarn_sv_derived_from(vecsv, "version"))
        return TRUE;
    if (SvROK(vecsv) && SvTYPE(SvRV(vecsv)) == SVt_PVHV
        && Zarn_hv_common_key_len((HV *)SvRV(vecsv), "alpha", 5, HV_ACT_EXISTS, NULL, 0)) {
        Zarn_warner(packWARN(WARN_INTERNAL), "vector argument not supported with alpha versions");
        return FALSE;
    }
    STRLEN len;
    const char *version = SvPV_const(vecsv, len);
    SV *const nsv = Zarn_sv_newmortal();
    Zarn_scan_vstring(version, version + len, nsv);
    *vecsvp = nsv;
    return TRUE;
}

void Zarn_sv_vcatpvfn(SV *sv, const char *pat, STRLEN patlen, va_list *args,
                      SV **svargs, I32 svmax, bool *maybe_tainted)
{
    const char *const patend = pat + patlen;
    STRLEN origlen;
    // Index of the next argument to be taken in order. Explicit indexes such as "%2$s" do not move
    // it.
    I32 svix = 0;
    // Numbers are built here from the far end backwards, or from the front by the floating-point
    // helpers. A 64-bit value in binary, 64 digits, is the longest integer and fits.
    char ebuf[ZN_FMT_LOCAL_BUF];

    (void)maybe_tainted;
    // The target must own a plain, writable string buffer before its length is read, because the
    // code below appends through raw pointers.
    if (!SvPOK(sv) || SvTHINKFIRST(sv) || !SvPVX(sv))
        Zarn_sv_pvn_force_flags(sv, NULL, SV_GMAGIC);
    origlen = SvCUR(sv);
    bool has_utf8 = ZN_DO_UTF8(sv);
    // The pattern is taken to have the encoding the target has on entry. has_utf8 may change
    // later, this may not.
    const bool pat_utf8 = has_utf8;

    if (patlen == 0)
        return;

    // Shortcut for the whole pattern "%s": no width, precision or flag can apply, so the argument
    // is appended directly.
    if (patlen == 2 && pat[0] == '%' && pat[1] == 's') {
        if (args) {
            const char *s = va_arg(*args, char *);
            if (!s)
                s = "(null)";
            Zarn_sv_catpvn(sv, s, (STRLEN)strlen(s));
        } else if (svmax) {
            Zarn_sv_catsv(sv, svargs[0]);
        }
        return;
    }
    if (args && patlen == 3 && pat[0] == '%' && pat[1] == '-' && pat[2] == 'p') {
        SV *const a = va_arg(*args, SV *);
        Zarn_sv_catsv(sv, a);
        return;
    }

    /* "%.Ng" and "%.Nf" of one argument */
    if (!args && patlen <= 5 && patlen >= 3 && pat[0] == '%' && pat[1] == '.'
        && (pat[patlen - 1] == 'g' || pat[patlen - 1] == 'f')) {
        // At most two digits fit in the five bytes allowed, so this sum needs no overflow check.
        // Should any other character turn up, pp stops before the conversion letter and the
        // pattern goes to the general parser.
        STRLEN digits = 0;
        const char *pp = pat + 2;
        while (pp < patend - 1 && isDIGIT(*pp))
            digits = digits * 10 + (STRLEN)(*pp++ - '0');
        if (pp == patend - 1) {
            if (!svmax)
                return;
            const NV nv = SvNV(svargs[0]);
            if (pat[patlen - 1] == 'g') {
                // "%.0g" and counts above 61 are left to the general code, as is a value for which
                // the helper returns 0.
                if (digits >= 1 && digits <= 61) {
                    const STRLEN n = Zarn_nv_gtext(nv, (int)digits, ebuf, sizeof ebuf);
                    if (n) {
                        Zarn_sv_catpvn(sv, ebuf, n);
                        return;
                    }
                }
            } else if (digits == 0) {
                STRLEN l;
                const char *e = S_F0convert(nv, ebuf + sizeof ebuf, &l);
                if (e) {
                    Zarn_sv_catpvn(sv, e, l);
                    return;
                }
            } else if (digits <= 27) {
                // The minus is placed in front in advance and the digits go in behind it. For -1.5
                // with "%.2f" the digits are "1.50", n is 4, and 5 bytes from ebuf give "-1.50";
                // for 1.5 the copy starts one byte later and takes 4.
                ebuf[0] = '-';
                const int n = Zarn_nv_fixed(nv, (int)digits, false, ebuf + 1);
                if (n >= 0) {
                    // signbit also sees the sign of negative zero, which a comparison with 0 would
                    // miss.
                    const bool neg = signbit(nv) != 0;
                    Zarn_sv_catpvn(sv, ebuf + !neg, (STRLEN)n + neg);
                    return;
                }
            }
        }
    }

    // When the first argument is already characters, the result is switched to UTF-8 before
    // anything is added, which avoids converting a longer text later. pat_utf8 stays false, so the
    // pattern's literals are still upgraded. UTF-8 in later arguments is dealt with at assembly.
    if (!args && svmax && ZN_DO_UTF8(svargs[0]) && !has_utf8) {
        has_utf8 = TRUE;
        /* text already in the target must be characters too */
        if (SvCUR(sv)) {
            Zarn_sv_utf8_upgrade_flags_grow(sv, 0, 0);
            // The upgrade can lengthen the old text, so the starting length that "%n" subtracts is
            // measured again.
            origlen = SvCUR(sv);
        }
    }

    SV *literal_tmp = NULL;
    const char *p = pat;
    while (p < patend) {
        const char *q;
        for (q = p; q < patend && *q != '%'; q++)
            ;
        if (q > p) {
            S_append_literal(sv, p, (STRLEN)(q - p), has_utf8, pat_utf8, &literal_tmp);
            p = q;
        }
        if (q >= patend)
            break;

        const char *const pct = q++;   /* the '%' */
        const char *const fmtstart = q;
        // Remembered so that a directive that turns out invalid can give back the arguments it has
        // taken.
        const I32 osvix = svix;

        bool alt = FALSE, left = FALSE, vectorize = FALSE, vectorarg = FALSE;
        bool vec_utf8 = FALSE, asterisk = FALSE, has_precis = FALSE;
        bool is_utf8 = FALSE, is_string = FALSE;
        char fill = ' ', plus = 0, intsize = 0, c = 0;
        STRLEN width = 0, precis = 0, zeros = 0, elen = 0, veclen = 0;
        STRLEN efix = 0, ewix = 0, evix = 0, esignlen = 0;
        const char *eptr = NULL;
        const U8 *vecstr = NULL;
        const char *dotstr = ".";
        STRLEN dotstrlen = 1;
        SV *argsv = NULL;
        SV *vecsv = NULL;
        // Holds a sign or a two-character prefix such as "0x". Signed conversions store only a
        // sign and unsigned ones only a prefix, so it cannot overflow.
        char esignbuf[4];
        char cbuf[UTF8_MAXBYTES + 1];
        unsigned base = 0;
        IV iv = 0;
        UV uv = 0;
        NV nv = 0;
        long double ldv = 0;

// Reads as NUL at the end of the pattern, so the parser can test the next character without a
// bounds check of its own. NUL matches no flag, digit or size, which ends each parsing step.
#define PEEK() (q < patend ? *q : '\0')

        /* "%-p" and "%-Np": a scalar argument (native callers only) */
        if (args) {
            // A lookahead with its own cursor: q moves only if the directive really is a scalar
            // one. For "%-10s" the minus and the 10 are read here, no "p" follows, and parsing
            // starts over from q with the ordinary flags.
            const char *r = q;
            const bool minus = r < patend && *r == '-';
            if (minus)
                r++;
            STRLEN n = 0;
            bool has_n = FALSE;
            if (r < patend && *r >= '1' && *r <= '9') {
                n = S_expect_number(&r, patend);
                has_n = TRUE;
            }
            if (r < patend && *r == 'p') {
                if (minus) {
                    argsv = va_arg(*args, SV *);
                    eptr = SvPV_const(argsv, elen);
                    if (ZN_DO_UTF8(argsv))
                        is_utf8 = TRUE;
                    if (has_n) {
                        // The number in "%-Np" is a maximum length, not a width, so the text is
                        // cut and never padded.
                        precis = n;
                        has_precis = TRUE;
                    }
                    q = r + 1;
                    is_string = TRUE;
                    goto assemble;
                }
                if (has_n)
                    Zarn_ck_warner_d(packWARN(WARN_INTERNAL),
                                     "internal %%<num>p might conflict with future printf extensions");
            }
        }

        /* explicit index, or a width that ends the flags */
        if (PEEK() >= '1' && PEEK() <= '9') {
            width = S_expect_number(&q, patend);
            if (PEEK() == '$') {
                q++;
                efix = width;
                width = 0;
            } else {
                goto gotwidth;
            }
        }

        for (;;) {
            const char f = PEEK();
            if (f == ' ' || f == '+') {
                // A "+" wins over a space whichever comes first.
                if (!(plus == '+' && f == ' '))
                    plus = f;
            } else if (f == '-') {
                left = TRUE;
            } else if (f == '0') {
                fill = '0';
            } else if (f == '#') {
                alt = TRUE;
            } else {
                break;
            }
            q++;
        }

    // A star may belong to a "v" or be the width, which is known only after the next character. In
    // "%*v*d" the first star supplies the joiner, is moved to vectorarg, and the jump back reads
    // the second as the width.
    tryasterisk:
        if (PEEK() == '*') {
            q++;
            if (PEEK() >= '1' && PEEK() <= '9') {
                ewix = S_expect_number(&q, patend);
                if (PEEK() != '$')
                    goto unknown;
                q++;
            }
            asterisk = TRUE;
        }
        if (PEEK() == 'v') {
            q++;
            // A second "v" makes the directive invalid; it also ends the jumping back.
            if (vectorize)
                goto unknown;
            vectorize = TRUE;
            if (asterisk) {
                evix = ewix;
                ewix = 0;
                asterisk = FALSE;
                vectorarg = TRUE;
            }
            goto tryasterisk;
        }

        if (!asterisk) {
            // After a "v" the flag loop is already over, so a zero fill must be recognised again:
            // "%v02x" applied to the bytes 1, 2, 3 gives "01.02.03".
            if (PEEK() == '0') {
                fill = '0';
                q++;
            }
            if (PEEK() >= '1' && PEEK() <= '9')
                width = S_expect_number(&q, patend);
        }

        if (vectorize) {
            // The arguments of a vector directive are taken in a fixed order: joiner, then vector
            // string, then a star width, then a star precision. Reordering these blocks would hand
            // the wrong argument to each.
            if (vectorarg) {
                if (args)
                    vecsv = va_arg(*args, SV *);
                else if (evix)
                    vecsv = (evix <= (STRLEN)svmax) ? svargs[evix - 1] : S_missing_argument();
                else
                    vecsv = (svix < svmax) ? svargs[svix++] : S_missing_argument();
                dotstr = SvPV_const(vecsv, dotstrlen);
                if (ZN_DO_UTF8(vecsv)) {
                    is_utf8 = TRUE;
                } else if (has_utf8) {
                    // A byte joiner must match a UTF-8 result because it is copied raw between
                    // elements. The upgrade is done on a mortal copy, so the caller's scalar is
                    // not changed.
                    vecsv = Zarn_sv_mortalcopy(vecsv);
                    Zarn_sv_utf8_upgrade_flags_grow(vecsv, SV_GMAGIC, 0);
                    dotstr = SvPV_const(vecsv, dotstrlen);
                    is_utf8 = TRUE;
                }
            }
            vecsv = NULL;
            if (args)
                vecsv = va_arg(*args, SV *);
            else if (efix ? (efix <= (STRLEN)svmax) : (svix < svmax))
                vecsv = svargs[efix ? efix - 1 : (STRLEN)svix++];
            if (vecsv) {
                if (!S_vector_from_version(&vecsv))
                    goto unknown;
                vecstr = (const U8 *)SvPV_const(vecsv, veclen);
                vec_utf8 = ZN_DO_UTF8(vecsv);
            } else {
                // A missing vector argument acts as an empty vector, for which the integer
                // conversions below print nothing.
                vecstr = (const U8 *)"";
                veclen = 0;
            }
        }

        if (asterisk) {
            int i;
            if (args) {
                i = va_arg(*args, int);
            } else if (ewix ? ewix <= (STRLEN)svmax : svix < svmax) {
                SV *const wsv = svargs[ewix ? ewix - 1 : (STRLEN)svix++];
                i = (int)SvIV(wsv);
            } else {
                // A missing width argument counts as 0, that is no width, without a warning.
                i = 0;
            }
            if (i < 0)
                left = TRUE;
            // A negative width means left-justify with its magnitude: -8 gives left and 8. The
            // subtraction is done unsigned because negating the smallest int would overflow.
            width = i < 0 ? (STRLEN)0 - (STRLEN)i : (STRLEN)i;
        }

    gotwidth:
        if (PEEK() == '.') {
            q++;
            if (PEEK() == '*') {
                int i;
                q++;
                // A star precision cannot name its argument, so "%.*2$d" is treated as invalid.
                if (isDIGIT(PEEK()) || PEEK() == '$') {
                    q++;
                    goto unknown;
                }
                if (args) {
                    i = va_arg(*args, int);
                } else if (ewix ? ewix <= (STRLEN)svmax : svix < svmax) {
                    SV *const psv = svargs[ewix ? ewix - 1 : (STRLEN)svix++];
                    i = (int)SvIV(psv);
                } else {
                    i = 0;
                }
                // A negative star precision counts as none given, so a floating-point directive
                // falls back to 6 digits.
                has_precis = i >= 0;
                precis = has_precis ? (STRLEN)i : 0;
            } else {
                /* the digits get the same 31-bit bound as every other
                 * count, so that no size computation below can wrap */
                U64 n = 0;
                while (isDIGIT(PEEK())) {
                    n = n * 10 + (U64)(*q++ - '0');
                    if (n > (U64)I32_MAX)
                        Zarn_croak("Integer overflow in format string for %s", S_fmt_who());
                }
                precis = (STRLEN)n;
                // A bare "." is a precision of 0, so "%.f" means "%.0f".
                has_precis = TRUE;
            }
        }

        switch (PEEK()) {
        case 'h':
            intsize = 'h';
            q++;
            break;
        case 'l':
            q++;
            // Both "ll" and "L" are stored as 'q'. The floating-point directives read it as long
            // double; an integer directive without a vector goes to unknown with it.
            if (PEEK() == 'l') {
                intsize = 'q';
                q++;
            } else {
                intsize = 'l';
            }
            break;
        case 'L':
            intsize = 'q';
            q++;
            break;
        case 'V':
            intsize = 'V';
            q++;
            break;
        default:
            break;
        }

        // The pattern ended before a conversion letter, as in a trailing "%" or "%-5".
        if (q >= patend)
            goto unknown;
        c = *q++;

        // Handled before an argument is fetched, so "%%" uses none. It runs through the string
        // path, so a width still applies.
        if (c == '%') {
            if (vectorize)
                goto unknown;
            eptr = "%";
            elen = 1;
            is_string = TRUE;
            goto string;
        }

        // Fetched after any star width and precision, which is the order in which "%*.*f" expects
        // its arguments. Native arguments are read later, once the conversion tells their C type.
        if (!vectorize && !args) {
            if (efix)
                argsv = (efix <= (STRLEN)svmax) ? svargs[efix - 1] : S_missing_argument();
            else
                argsv = (svix < svmax) ? svargs[svix++] : S_missing_argument();
        }

        switch (c) {
        case 'c':
            if (vectorize)
                goto unknown;
            uv = args ? (UV)va_arg(*args, int) : (UV)SvIV(argsv);
            // Code 233 stays one byte in a byte result but becomes two in a UTF-8 one, and code
            // 300 turns the result into UTF-8. In a bytes scope only the low byte is kept, so 300
            // gives 44.
            if ((uv > 255 || (uv >= 0x80 && (SvUTF8(sv) || has_utf8)))
                && !Zarn_in_bytes_scope()) {
                eptr = cbuf;
                elen = (STRLEN)(Zarn_uvchr_to_utf8((U8 *)cbuf, uv) - (U8 *)cbuf);
                is_utf8 = TRUE;
            } else {
                cbuf[0] = (char)(U8)uv;
                eptr = cbuf;
                elen = 1;
            }
            is_string = TRUE;
            goto string;

        case 's':
            if (vectorize)
                goto unknown;
            if (args) {
                eptr = va_arg(*args, char *);
                if (eptr) {
                    elen = (STRLEN)strlen(eptr);
                } else {
                    eptr = "(null)";
                    elen = 6;
                }
            } else {
                eptr = SvPV_const(argsv, elen);
                if (ZN_DO_UTF8(argsv)) {
                    const STRLEN old_precis = precis;
                    const STRLEN nchars = S_utf8_chars(eptr, elen);
                    // Width and precision arrive in characters, while the assembly counts bytes.
                    // Take a text of 3 characters in 4 bytes, the second being the two-byte one,
                    // with "%6.2s": precis becomes 3 bytes and width grows by 1 to 7. The gap is
                    // then 7 - 3 = 4, and 2 characters plus 4 blanks fill the 6 columns.
                    if (has_precis && precis < elen) {
                        const STRLEN pc = precis > nchars ? nchars : precis;
                        precis = S_utf8_offset(eptr, elen, pc);
                        /* the fill counts characters, not bytes */
                        if (width)
                            width += precis - pc;
                    } else if (width) {
                        // Nothing is cut here, so the width grows by the surplus of bytes over
                        // characters in the whole text.
                        width += elen - nchars;
                    }
                    (void)old_precis;
                    is_utf8 = TRUE;
                }
            }
            is_string = TRUE;
        string:
            if (has_precis && precis < elen)
                elen = precis;
            break;

        case 'p':
            // "#" is refused because the prefix is built from the conversion letter and would come
            // out as "0p".
            if (alt || vectorize)
                goto unknown;
            uv = args ? PTR2UV(va_arg(*args, void *)) : PTR2UV(argsv);
            base = 16;
            goto integer;

        case 'D':
            intsize = 'l';
            /* FALLTHROUGH */
        case 'd':
        case 'i':
            if (vectorize) {
                // An empty vector prints nothing at all, not even padding or a joiner.
                if (!veclen)
                    goto next_directive;
                STRLEN ulen;
                if (vec_utf8) {
                    uv = Zarn_utf8n_to_uvuni(vecstr, veclen, &ulen, UTF8_ALLOW_ANY);
                    // A decoder result of no progress, or of a step past the end, is turned into
                    // "use up the rest". Otherwise the loop might never finish or veclen might
                    // wrap below zero.
                    if (ulen == 0 || ulen > veclen)
                        ulen = veclen;
                } else {
                    uv = *vecstr;
                    ulen = 1;
                }
                vecstr += ulen;
                veclen -= ulen;
                if (plus)
                    esignbuf[esignlen++] = plus;
            } else {
                if (args) {
                    switch (intsize) {
                    // C passes a short through a variable argument list as an int, so it is read
                    // as int and then narrowed.
                    case 'h': iv = (short)va_arg(*args, int); break;
                    case 'l': iv = (IV)va_arg(*args, long); break;
                    case 'V': iv = va_arg(*args, IV); break;
                    case 'q': goto unknown;
                    default:  iv = va_arg(*args, int); break;
                    }
                } else {
                    const IV tiv = SvIV(argsv);
                    switch (intsize) {
                    case 'h': iv = (short)tiv; break;
                    case 'q': goto unknown;
                    default:  iv = tiv; break;
                    }
                }
                if (iv >= 0) {
                    uv = (UV)iv;
                    if (plus)
                        esignbuf[esignlen++] = plus;
                } else {
                    // Negated in unsigned arithmetic, since the smallest IV has no positive
                    // counterpart.
                    uv = (UV)0 - (UV)iv;
                    esignbuf[esignlen++] = '-';
                }
            }
            base = 10;
            goto integer;

        case 'U':
            intsize = 'l';
            /* FALLTHROUGH */
        case 'u':
            base = 10;
            goto uns_integer;
        case 'B':
        case 'b':
            base = 2;
            goto uns_integer;
        case 'O':
            intsize = 'l';
            /* FALLTHROUGH */
        case 'o':
            base = 8;
            goto uns_integer;
        case 'X':
        case 'x':
            base = 16;
        uns_integer:
            if (vectorize) {
                if (!veclen)
                    goto next_directive;
                STRLEN ulen;
                if (vec_utf8) {
                    uv = Zarn_utf8n_to_uvuni(vecstr, veclen, &ulen, UTF8_ALLOW_ANY);
                    if (ulen == 0 || ulen > veclen)
                        ulen = veclen;
                } else {
                    uv = *vecstr;
                    ulen = 1;
                }
                vecstr += ulen;
                veclen -= ulen;
            } else if (args) {
                switch (intsize) {
                case 'h': uv = (unsigned short)va_arg(*args, unsigned); break;
                case 'l': uv = (UV)va_arg(*args, unsigned long); break;
                case 'V': uv = va_arg(*args, UV); break;
                case 'q': goto unknown;
                default:  uv = va_arg(*args, unsigned); break;
                }
            } else {
                const UV tuv = SvUV(argsv);
                switch (intsize) {
                case 'h': uv = (unsigned short)tuv; break;
                case 'q': goto unknown;
                default:  uv = tuv; break;
                }
            }

        // Shared end of the integer conversions: uv and base are set, and a sign may be waiting in
        // esignbuf. Digits are produced from the lowest upwards, and do-while makes zero give one
        // "0".
        integer: {
                char *ptr = ebuf + sizeof ebuf;
                /* each vector element decides its own prefix */
                const bool tempalt = uv ? alt : FALSE;
                switch (base) {
                case 16: {
                    const char *digits = (c == 'X') ? ZN_hexdigit + 16 : ZN_hexdigit;
                    do {
                        *--ptr = digits[uv & 15];
                    } while (uv >>= 4);
                    if (tempalt) {
                        esignbuf[esignlen++] = '0';
                        esignbuf[esignlen++] = c;
                    }
                    break;
                }
                case 8:
                    do {
                        *--ptr = (char)('0' + (uv & 7));
                    } while (uv >>= 3);
                    // The octal "0" is put among the digits, not in esignbuf, so that it counts
                    // towards the precision: 8 with "%#.3o" becomes "010" and needs no more zeros.
                    // A value of 0 already starts with "0" and gets no second one.
                    if (alt && *ptr != '0')
                        *--ptr = '0';
                    break;
                case 2:
                    do {
                        *--ptr = (char)('0' + (uv & 1));
                    } while (uv >>= 1);
                    if (tempalt) {
                        esignbuf[esignlen++] = '0';
                        esignbuf[esignlen++] = c;
                    }
                    break;
                default:
                    do {
                        *--ptr = (char)('0' + uv % 10);
                    } while (uv /= 10);
                    break;
                }
                eptr = ptr;
                elen = (STRLEN)((ebuf + sizeof ebuf) - ptr);
                // Precision is a minimum number of digits: 42 with "%.5d" has 2 digits, so zeros
                // is 3 and the result "00042". Zero with precision 0 prints no digit, except for
                // "%#.0o", which keeps its "0".
                if (has_precis) {
                    if (precis > elen)
                        zeros = precis - elen;
                    else if (precis == 0 && elen == 1 && *eptr == '0' && !(base == 8 && alt))
                        elen = 0;
                    /* a precision cancels the "0" flag */
                    if (fill == '0')
                        fill = ' ';
                }
            }
            break;

        case 'F':
            c = 'f';
            /* FALLTHROUGH */
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G': {
            // No floating-point conversion works on a vector or takes the "h" size.
            if (vectorize || intsize == 'h')
                goto unknown;
            if (args) {
                if (intsize == 'q') {
                    ldv = va_arg(*args, long double);
                    nv = (NV)ldv;
                } else {
                    nv = va_arg(*args, double);
                }
            } else {
                nv = SvNV(argsv);
            }

            /* the digits by hand where they are exact; the sign, the
             * width and the fill as for an integer */
            if (intsize != 'q' && ((c != 'g' && c != 'G') || !alt)) {
                const STRLEN p = has_precis ? precis : 6;
                // A negative n means the helper was not used or could not do it, and the C library
                // takes over. On success the width and zero fill are left to the assembly:
                // -3.14159 with "%08.2f" has the sign "-" and the digits "3.14", so 3 zeros go
                // between them for "-0003.14".
                const int n = p > 30 ? -1
                    : c == 'f' ? Zarn_nv_fixed(nv, (int)p, alt, ebuf)
                    : c == 'e' || c == 'E' ? Zarn_nv_exp(nv, (int)p, c == 'E', alt, ebuf)
                    : Zarn_nv_general(fabs(nv), (int)p, c == 'G', ebuf);
                if (n >= 0) {
                    if (signbit(nv))
                        esignbuf[esignlen++] = '-';
                    else if (plus)
                        esignbuf[esignlen++] = plus;
                    eptr = ebuf;
                    elen = (STRLEN)n;
                    break;
                }
            }

            U64 need = 0;
            // Multiplying by 0 gives 0 only for finite values, so infinities and NaN skip frexp.
            // For 1e300 the binary exponent is 997, and 997 * 146 / 485 + 1 is 301, the digits
            // before the point. Exponent forms do not write out that many digits.
            if (c != 'e' && c != 'E' && (nv * 0) == 0) {
                int ex = INT_MIN;
                (void)frexp(nv, &ex);
                if (ex == INT_MIN)
                    Zarn_die("panic: frexp");
                if (ex > 0)
                    need = (U64)ZN_BIT_DIGITS(ex);
            }
            // Room for the digits after the point, 6 being C's default precision. The result may
            // be padded by the C library, so at least the width must fit as well.
            need += has_precis ? (U64)precis : 6;
            if (need < (U64)width)
                need = width;
            need += 20;
            S_efloat_reserve(need);

            // These two helpers write the complete text, sign included, and know nothing of width
            // or flags, so they serve only a directive with a plain precision.
            if (!(width || left || plus || alt) && fill != '0' && has_precis && intsize != 'q') {
                if (c == 'g' && precis) {
                    elen = Zarn_nv_gtext(nv, (int)precis, ZN_efloatbuf, ZN_efloatsize);
                    if (elen) {
                        eptr = ZN_efloatbuf;
                        break;
                    }
                } else if (c == 'f' && !precis) {
                    eptr = S_F0convert(nv, ebuf + sizeof ebuf, &elen);
                    if (eptr)
                        break;
                }
            }

            char cfmt[48];
            // Rebuilds the directive for snprintf from the parsed values, not from the pattern's
            // text, so star arguments are already plain numbers. With width and precision of at
            // most ten digits each, 48 bytes are enough.
            char *f = cfmt;
            *f++ = '%';
            if (alt)
                *f++ = '#';
            if (plus)
                *f++ = plus;
            if (left)
                *f++ = '-';
            if (fill == '0')
                *f++ = '0';
            if (width)
                f += snprintf(f, 12, "%u", (unsigned)width);
            if (has_precis) {
                *f++ = '.';
                f += snprintf(f, 12, "%u", (unsigned)precis);
            }
            if (intsize == 'q')
                *f++ = 'L';
            *f++ = c;
            *f = '\0';

            /* check what the C library says it wrote against the buffer:
             * a cut result is retried in a buffer of the full size */
            for (;;) {
                const int n = (intsize == 'q')
                    ? snprintf(ZN_efloatbuf, ZN_efloatsize, cfmt, ldv)
                    : snprintf(ZN_efloatbuf, ZN_efloatsize, cfmt, nv);
                if (n < 0)
                    Zarn_croak("%s", ZN_memory_wrap);
                // snprintf returns the length without the NUL, so n must be strictly below the
                // size to be complete. Width and fill were applied by the library, so the assembly
                // finds no gap left to pad.
                if ((STRLEN)n < ZN_efloatsize) {
                    elen = (STRLEN)n;
                    break;
                }
                S_efloat_reserve((U64)n + 1);
            }
            eptr = ZN_efloatbuf;
            break;
        }

        case 'n': {
            if (vectorize)
                goto unknown;
            const STRLEN done = SvCUR(sv) - origlen;
            if (args) {
                switch (intsize) {
                case 'h': *(va_arg(*args, short *)) = (short)done; break;
                case 'l': *(va_arg(*args, long *)) = (long)done; break;
                case 'V': *(va_arg(*args, IV *)) = (IV)done; break;
                case 'q': goto unknown;
                default:  *(va_arg(*args, int *)) = (int)done; break;
                }
            } else {
                Zarn_sv_setuv_mg(argsv, (UV)done);
            }
            // The directive only stores a count; no text or padding goes out.
            goto next_directive;
        }

        default:
            goto unknown;
        }

        for (;;) {
    // A scalar from "%-p" enters here directly, having skipped the switch, so its precision is
    // applied now. The loop body runs once for an ordinary directive and once per element for a
    // vector.
    assemble:
            if (is_string && has_precis && precis < elen)
                elen = precis;
            if (is_utf8 != has_utf8) {
                // A UTF-8 piece meets a byte result: the text collected so far is upgraded in
                // place before the piece is added.
                if (is_utf8) {
                    if (SvCUR(sv))
                        Zarn_sv_utf8_upgrade_flags_grow(sv, 0, 0);
                } else {
                    const STRLEN old_elen = elen;
                    SV *const nsv = Zarn_sv_2mortal(Zarn_newSVpvn(eptr, elen));
                    Zarn_sv_utf8_upgrade_flags_grow(nsv, 0, 0);
                    eptr = SvPVX(nsv);
                    elen = SvCUR(nsv);
                    // The upgraded piece has more bytes but the same number of characters, so the
                    // width grows by the difference to keep the padding right.
                    if (width)
                        width += elen - old_elen;
                    is_utf8 = TRUE;
                }
            }

            {
                // Summed in 64 bits and compared with STRLEN_MAX before narrowing, so that a size
                // too large for STRLEN croaks and the buffer is not made too small.
                const U64 have = (U64)esignlen + zeros + elen;
                if (have > (U64)STRLEN_MAX)
                    Zarn_croak("%s", ZN_memory_wrap);
                const U64 need = have > (U64)width ? have : (U64)width;
                const U64 gap = need - have;
                if (need + SvCUR(sv) + dotstrlen + 1 > (U64)STRLEN_MAX)
                    Zarn_croak("%s", ZN_memory_wrap);
                // Room for one joiner is always included, so the vector branch below can copy it
                // without growing again. The out pointer is taken only after the grow, which may
                // move the buffer.
                SvGROW(sv, SvCUR(sv) + (STRLEN)need + dotstrlen + 1);
                char *out = SvEND(sv);
                // A sign stands before zero fill but after blank fill: 42 with "%+05d" gives
                // "+0042", and with "%+5d" it gives "  +42". The same order turns 255 with "%#06x"
                // into "0x00ff".
                if (esignlen && fill == '0') {
                    memcpy(out, esignbuf, esignlen);
                    out += esignlen;
                }
                if (gap && !left) {
                    memset(out, fill, (size_t)gap);
                    out += gap;
                }
                if (esignlen && fill != '0') {
                    memcpy(out, esignbuf, esignlen);
                    out += esignlen;
                }
                if (zeros) {
                    memset(out, '0', zeros);
                    out += zeros;
                }
                if (elen) {
                    memcpy(out, eptr, elen);
                    out += elen;
                }
                if (gap && left) {
                    // The right side is filled with blanks even when the "0" flag was given, since
                    // trailing zeros would change the number.
                    memset(out, ' ', (size_t)gap);
                    out += gap;
                }
                if (vectorize) {
                    // veclen is what remains after the current element. For the bytes 1, 2, 3 it
                    // is 2, then 1, then 0, so a joiner follows the first two elements only, and
                    // clearing vectorize after the third ends the loop.
                    if (veclen) {
                        memcpy(out, dotstr, dotstrlen);
                        out += dotstrlen;
                    } else {
                        vectorize = FALSE;
                    }
                }
                // has_utf8 is only ever switched on here. From then on the literals of a byte
                // pattern are upgraded by S_append_literal.
                if (is_utf8)
                    has_utf8 = TRUE;
                if (has_utf8)
                    SvUTF8_on(sv);
                *out = '\0';
                SvCUR_set(sv, (STRLEN)(out - SvPVX(sv)));
            }
            if (!vectorize)
                break;

            /* the next element of the vector, same flags */
            esignlen = 0;
            // Sign and zeros belong to one element and start afresh, while width, precision and
            // fill carry over, so each element is padded by itself.
            zeros = 0;
            {
                STRLEN ulen;
                if (vec_utf8) {
                    uv = Zarn_utf8n_to_uvuni(vecstr, veclen, &ulen, UTF8_ALLOW_ANY);
                    if (ulen == 0 || ulen > veclen)
                        ulen = veclen;
                } else {
                    uv = *vecstr;
                    ulen = 1;
                }
                vecstr += ulen;
                veclen -= ulen;
            }
            // Only the signed conversions show a plus; the unsigned ones share this loop and must
            // not get it.
            if (plus && (c == 'd' || c == 'i' || c == 'D'))
                esignbuf[esignlen++] = plus;
            {
                // Must give the same digits, prefix and precision as the block at the integer
                // label, which formatted the first element; a change to one is needed in both. The
                // zero fill is not cancelled again, because fill already holds the outcome.
                char *ptr = ebuf + sizeof ebuf;
                const bool tempalt = uv ? alt : FALSE;
                switch (base) {
                case 16: {
                    const char *digits = (c == 'X') ? ZN_hexdigit + 16 : ZN_hexdigit;
                    do {
                        *--ptr = digits[uv & 15];
                    } while (uv >>= 4);
                    if (tempalt) {
                        esignbuf[esignlen++] = '0';
                        esignbuf[esignlen++] = c;
                    }
                    break;
                }
                case 8:
                    do {
                        *--ptr = (char)('0' + (uv & 7));
                    } while (uv >>= 3);
                    if (alt && *ptr != '0')
                        *--ptr = '0';
                    break;
                case 2:
                    do {
                        *--ptr = (char)('0' + (uv & 1));
                    } while (uv >>= 1);
                    if (tempalt) {
                        esignbuf[esignlen++] = '0';
                        esignbuf[esignlen++] = c;
                    }
                    break;
                default:
                    do {
                        *--ptr = (char)('0' + uv % 10);
                    } while (uv /= 10);
                    break;
                }
                eptr = ptr;
                elen = (STRLEN)((ebuf + sizeof ebuf) - ptr);
                if (has_precis) {
                    if (precis > elen)
                        zeros = precis - elen;
                    else if (precis == 0 && elen == 1 && *eptr == '0' && !(base == 8 && alt))
                        elen = 0;
                }
            }
        }
        goto next_directive;

    unknown:
        // Only the language's own printf and sprintf warn. The message is itself built by this
        // engine, but through calls with a va_list, for which args is set, so that nested run
        // cannot come back into this branch.
        if (!args && ZN_op && (ZN_op->op_type == OP_PRTF || ZN_op->op_type == OP_SPRINTF)
            && Zarn_ckwarn(packWARN(WARN_PRINTF))) {
            SV *const msg = Zarn_sv_newmortal();
            Zarn_sv_setpvf(msg, "Invalid conversion in %sprintf: ",
                           ZN_op->op_type == OP_PRTF ? "" : "s");
            if (fmtstart < patend) {
                const char *const fmtend = q < patend ? q : patend;
                // fmtstart lies just behind the percent sign, so the sign is put back together
                // with the opening quote.
                Zarn_sv_catpvn(msg, "\"%", 2);
                for (const char *fp = fmtstart; fp < fmtend; fp++) {
                    if (isPRINT(*fp))
                        Zarn_sv_catpvn(msg, fp, 1);
                    else
                        Zarn_sv_catpvf(msg, "\\%03lo", (unsigned long)(U8)*fp);
                }
                Zarn_sv_catpvn(msg, "\"", 1);
            } else {
                Zarn_sv_catpvn(msg, "end of string", 13);
            }
            Zarn_warner(packWARN(WARN_PRINTF), "%-p", msg);
        }
        /* the directive goes out as it stands, no flag applies */
        {
            const char *const dend = q < patend ? q : patend;
            // Copied from the percent sign up to where parsing stopped, so the text after it is
            // still read as ordinary pattern.
            S_append_literal(sv, pct, (STRLEN)(dend - pct), has_utf8, pat_utf8, &literal_tmp);
        }
        // Gives back array arguments taken by the failed directive. With "%y %d" and the single
        // argument 7, "%y" had taken it; restoring the index lets "%d" print 7.
        svix = osvix;

    next_directive:
        p = q < patend ? q : patend;
#undef PEEK
    }
}

void Zarn_sv_vsetpvfn(SV *sv, const char *pat, STRLEN patlen, va_list *args,
                      SV **svargs, I32 svmax, bool *maybe_tainted)
{
    // The target is emptied before any argument is read, so it must not itself be among the
    // arguments: its old text would already be gone.
    Zarn_sv_setpvn(sv, "", 0);
    Zarn_sv_vcatpvfn(sv, pat, patlen, args, svargs, svmax, maybe_tainted);
}

/* ---- wrappers ---- */

void Zarn_sv_vsetpvf(SV *sv, const char *pat, va_list *args)
{
    // strlen sets the pattern's length, so the pattern must be a non-null C string and ends at its
    // first NUL. With args set the engine never looks at svargs, which is why NULL and 0 will do.
    Zarn_sv_vsetpvfn(sv, pat, (STRLEN)strlen(pat), args, NULL, 0, NULL);
}

void Zarn_sv_setpvf(SV *sv, const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    // The list is passed by address, so the engine advances this very va_list; va_end stays with
    // the function that started it.
    Zarn_sv_vsetpvf(sv, pat, &args);
    va_end(args);
}

void Zarn_sv_vsetpvf_mg(SV *sv, const char *pat, va_list *args)
{
    Zarn_sv_vsetpvf(sv, pat, args);
    // Set magic runs once, after the complete text is in place, so a handler does not see a
    // half-built value. The variants without "_mg" leave this step to their caller.
    SvSETMAGIC(sv);
}

void Zarn_sv_setpvf_mg(SV *sv, const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    Zarn_sv_vsetpvf_mg(sv, pat, &args);
    va_end(args);
}

void Zarn_sv_vcatpvf(SV *sv, const char *pat, va_list *args)
{
    // Appends where Zarn_sv_vsetpvf replaces: the target's present text is kept and its encoding
    // also decides how the pattern is read.
    Zarn_sv_vcatpvfn(sv, pat, (STRLEN)strlen(pat), args, NULL, 0, NULL);
}

void Zarn_sv_catpvf(SV *sv, const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    Zarn_sv_vcatpvf(sv, pat, &args);
    va_end(args);
}

void Zarn_sv_vcatpvf_mg(SV *sv, const char *pat, va_list *args)
{
    Zarn_sv_vcatpvf(sv, pat, args);
    // As with the setting variant, magic comes after the append is finished. If formatting croaks,
    // this line is not reached and no magic is triggered here.
    SvSETMAGIC(sv);
}

void Zarn_sv_catpvf_mg(SV *sv, const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    Zarn_sv_vcatpvf_mg(sv, pat, &args);
    va_end(args);
}

ZN_END_EXTERN_C
