/* Unicode.cpp: UTF-16, UTF-32 and UCS-2 in either byte order, with or
 * without a byte-order mark.  The form comes from the encoding object, a
 * hash the script half builds: Name, size, endian, ucs2, renewed.
 */
#include "zarn.h"

#include <string.h>

ZN_START_EXTERN_C

#define ENCODE_DIE_ON_ERR  0x0001
#define ENCODE_WARN_ON_ERR 0x0002
#define ENCODE_LEAVE_SRC   0x0008

#define FBCHAR 0xFFFD
#define BOM_BE 0xFEFF
#define BOM16LE 0xFFFE
#define BOM32LE 0xFFFE0000

#define issurrogate(x) (0xD800 <= (x) && (x) <= 0xDFFF)
#define isHiSurrogate(x) (0xD800 <= (x) && (x) < 0xDC00)
#define isLoSurrogate(x) (0xDC00 <= (x) && (x) <= 0xDFFF)
#define invalid_ucs2(x) (issurrogate(x) || 0xFFFF < (x))

/* an entry of the object's hash, or undef */
static SV *attr(SV *obj, const char *key)
{
    // A value that is not a reference to a hash, or a hash without the key, falls through to
    // undef, so callers can read size, Name or ucs2 without testing for NULL.
    if (SvROK(obj) && SvTYPE(SvRV(obj)) == SVt_PVHV) {
        SV **const svp = Zarn_hv_fetch((HV *)SvRV(obj), key, (I32)strlen(key), 0);
        if (svp)
            return *svp;
    }
    return &ZN_sv_undef;
}

// A missing entry reads as false, since attr hands back undef for it.
static bool attr_true(SV *obj, const char *key)
{
    SV *const sv = attr(obj, key);
    return SvTRUE(sv);
}

// Stores the byte order as a one-byte string, the form S_endian_of reads back, so a later call
// with the same object finds the order known and looks for no mark.
static void S_store_endian(SV *obj, U8 endian)
{
    if (SvROK(obj) && SvTYPE(SvRV(obj)) == SVt_PVHV) {
        const char c = (char)endian;
        Zarn_hv_store((HV *)SvRV(obj), "endian", 6, Zarn_newSVpvn(&c, 1), 0);
    }
}

// Bytes in one unit for a byte-order letter: n and N are big-endian, v and V little-endian. Any
// other value croaks, 0 included, so the order must be settled before a unit is read or written.
static inline unsigned S_width(U8 endian)
{
    switch (endian) {
    case 'n': case 'v': return 2;
    case 'N': case 'V': return 4;
    default: Zarn_croak("Unknown endian %c", (char)endian);
    }
}

// Reads one unit and moves *sp past it. The step is the width of the endian letter, not size; size
// can only raise the number of bytes that must remain. Too few bytes croak, so callers that want
// to keep a partial unit test the remainder first.
static inline UV enc_unpack(const U8 **sp, const U8 *e, unsigned size, U8 endian)
{
    const U8 *s = *sp;
    const unsigned width = S_width(endian);
    /* never read past the end, whatever the size says */
    if ((STRLEN)(e - s) < (size > width ? size : width))
        Zarn_croak("Partial character %c", (char)endian);
    UV v = 0;
    // The bytes D8 3D give 0xD83D under 'n' and 0x3DD8 under 'v'.
    switch (endian) {
    case 'n': v = ((UV)s[0] << 8) | s[1]; break;
    case 'v': v = ((UV)s[1] << 8) | s[0]; break;
    case 'N': v = ((UV)s[0] << 24) | ((UV)s[1] << 16) | ((UV)s[2] << 8) | s[3]; break;
    case 'V': v = ((UV)s[3] << 24) | ((UV)s[2] << 16) | ((UV)s[1] << 8) | s[0]; break;
    }
    *sp = s + width;
    return v;
}

/* Appends one unit; the caller made the buffer large enough. */
static inline void enc_pack(SV *result, U8 endian, UV value)
{
    // The unit goes at the current end of the string and the length is moved on afterwards, so
    // successive calls append. No terminating NUL is written here; the encoder adds it once at the
    // end.
    const unsigned width = S_width(endian);
    U8 *d = (U8 *)SvPVX(result) + SvCUR(result);
    switch (endian) {
    case 'n': d[0] = (U8)(value >> 8); d[1] = (U8)value; break;
    case 'v': d[0] = (U8)value; d[1] = (U8)(value >> 8); break;
    case 'N':
        d[0] = (U8)(value >> 24); d[1] = (U8)(value >> 16); d[2] = (U8)(value >> 8); d[3] = (U8)value;
        break;
    case 'V':
        d[0] = (U8)value; d[1] = (U8)(value >> 8); d[2] = (U8)(value >> 16); d[3] = (U8)(value >> 24);
        break;
    }
    SvCUR_set(result, SvCUR(result) + width);
}

// Returns 0 when the order is not known yet, that is when the entry is missing, undefined or of
// zero length. Just the first byte of the value counts.
static U8 S_endian_of(SV *obj)
{
    SV *const sv = attr(obj, "endian");
    if (!SvOK(sv))
        return 0;
    STRLEN len;
    const char *const p = SvPV(sv, len);
    return len ? (U8)p[0] : 0;
}

/* The source becomes its unconsumed tail; a literal stays as it is. */
static void S_keep_tail(SV *src, const U8 *tail, STRLEN len)
{
    if (SvREADONLY(src))
        return;
    if (!SvLEN(src)) {
        /* a buffer the value does not own (a stream's read buffer lent to
         * it): the tail gets a buffer of its own, the lender's stays */
        Zarn_sv_setpvn(src, (const char *)tail, len);
        return;
    }
    char *const p = SvPVX(src);
    // The tail lies inside the same buffer, so the two ranges can overlap and memmove is needed.
    // When nothing was consumed the tail is already in place.
    if (len && (const char *)tail != p)
        memmove(p, tail, len);
    SvCUR_set(src, len);
    p[len] = '\0';
}

// Turns units into UTF-8 in a new string. An order not yet known is taken from the byte-order
// mark, then the loop converts unit by unit. With check zero, bad input becomes U+FFFD; with check
// nonzero it croaks. Bytes that do not make a whole character are left over, and go back into str
// if check asks for that.
static void XS_Encode__Unicode_decode_xs(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "obj, str, check = 0");
    SV *const obj = ST(0);
    SV *const str = ST(1);
    const IV check = items > 2 ? SvIV(ST(2)) : 0;
    U8 endian = S_endian_of(obj);
    const IV isize = SvIV(attr(obj, "size"));
    // A missing or non-positive size becomes 1, which keeps the divisions by size below defined.
    const unsigned size = isize <= 0 ? 1 : (unsigned)isize;
    SV *const name = attr(obj, "Name");
    const bool renewed = attr_true(obj, "renewed");
    // -1 means not looked up: the hash is asked for ucs2 at the first surrogate, and text without
    // surrogates does not pay for it.
    int ucs2 = -1;

    // This must come before SvPV, because it can change the bytes and the length that s and e are
    // taken from.
    if (SvUTF8(str))
        Zarn_sv_utf8_downgrade(str, FALSE);
    STRLEN ulen;
    const U8 *s = (const U8 *)SvPV(str, ulen);
    const U8 *const e = s + ulen;
    const U8 *const s0 = s;

    /* sized for the layer's 1024-byte reads, which must not reallocate */
    const STRLEN units = ulen / size;
    // With size 2, a 1024-byte source gets 1 + 512 * 13 = 6657 bytes, while a 100-byte one starts
    // with 50 + 14 = 64 and grows in the loop if its text is not mostly ASCII.
    const STRLEN resultbuflen = ulen == 1024 ? 1 + units * 13 : units + 14;
    SV *const result = Zarn_sv_2mortal(Zarn_newSV(resultbuflen));
    SvPOK_only(result);
    SvCUR_set(result, 0);
    *SvPVX(result) = '\0';

    // A source shorter than one unit leaves endian at 0. That is harmless to the loop below, whose
    // condition then fails too, so S_width is not reached with 0.
    if (!endian && (STRLEN)(e - s) >= size) {
        // The mark is read as big-endian whatever the real order: FE FF gives 0xFEFF, while FF FE
        // gives 0xFFFE and so means little-endian. Reading it also consumes it, so it does not
        // show up in the text.
        const UV bom = enc_unpack(&s, e, size, size == 4 ? 'N' : 'n');
        if (bom != BOM_BE) {
            if (bom == BOM16LE)
                endian = 'v';
            else if (bom == BOM32LE)
                endian = 'V';
            else
                Zarn_croak("%-p:Unrecognised BOM %lx", name, (unsigned long)bom);
        }
        else
            endian = size == 4 ? 'N' : 'n';
        // The next chunk of a stream has no mark of its own, so a renewed object remembers the
        // order found here.
        if (renewed)
            S_store_endian(obj, endian);
    }

    /* UTF-16 text is mostly ASCII units, a byte each inside */
    const bool ascii_runs = size == 2 && (endian == 'v' || endian == 'n');
    // Index of the low byte within a two-byte unit; lo ^ 1 is the index of the high one.
    const unsigned lo = endian == 'v' ? 0 : 1;
    while ((STRLEN)(e - s) >= size) {
        if (ascii_runs) {
            U8 *d = (U8 *)SvPVX(result) + SvCUR(result);
            // One byte is held back for the terminating NUL.
            U8 *const dstop = (U8 *)SvPVX(result) + SvLEN(result) - 1;
            const U8 *t = s;
            // Takes two units at a time while both high bytes are zero and both low bytes are
            // below 0x80: under 'v', 41 00 42 00 becomes "AB".
            while (e - t >= 4 && dstop - d >= 2 && !(t[lo ^ 1] | t[(lo ^ 1) + 2])
                   && !((t[lo] | t[lo + 2]) & 0x80)) {
                d[0] = t[lo];
                d[1] = t[lo + 2];
                d += 2;
                t += 4;
            }
            while (e - t >= 2 && dstop > d && !t[lo ^ 1] && t[lo] < 0x80) {
                *d++ = t[lo];
                t += 2;
            }
            // Restarting is right only if something was consumed. Otherwise the unit is not ASCII
            // or the buffer is full, and the general path below must handle it, growing the buffer
            // if need be.
            if (t != s) {
                SvCUR_set(result, (STRLEN)(d - (U8 *)SvPVX(result)));
                s = t;
                continue;
            }
        }
        // size may be smaller than the width the letter calls for. Stopping here leaves the odd
        // bytes as a partial character, where enc_unpack would croak.
        const STRLEN width = S_width(endian);
        if ((STRLEN)(e - s) < width)
            break;
        UV ord = enc_unpack(&s, e, size, endian);
        if (issurrogate(ord)) {
            if (ucs2 == -1)
                ucs2 = attr_true(obj, "ucs2");
            if (ucs2 || size == 4) {
                if (check)
                    Zarn_croak("%-p:no surrogates allowed %lx", name, (unsigned long)ord);
                // The unit after the surrogate is dropped unexamined, so a surrogate pair yields
                // one U+FFFD and not two.
                if ((STRLEN)(e - s) >= size && (STRLEN)(e - s) >= width)
                    (void)enc_unpack(&s, e, size, endian);
                ord = FBCHAR;
            }
            else if (!isHiSurrogate(ord)) {
                if (check)
                    Zarn_croak("%-p:Malformed HI surrogate %lx", name, (unsigned long)ord);
                ord = FBCHAR;
            }
            else if ((STRLEN)(e - s) < size || (STRLEN)(e - s) < width) {
                /* the pair may complete in the next chunk */
                s -= width;
                // With s moved back, the high surrogate counts as unconsumed: it is part of the
                // tail kept in str and of what the partial-character warning is about.
                break;
            }
            else {
                // This lo is the second unit and hides the byte index of the same name. D83D DE00
                // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                const UV lo = enc_unpack(&s, e, size, endian);
                if (!isLoSurrogate(lo)) {
                    if (check)
                        Zarn_croak("%-p:Malformed LO surrogate %lx", name, (unsigned long)ord);
                    ord = FBCHAR;
                }
                else
                    ord = 0x10000 + ((ord - 0xD800) << 10) + (lo - 0xDC00);
            }
        }
        /* a 4-byte unit past U+10FFFF is no character: passed through it
         * would make text the interpreter's own check calls malformed */
        if ((ord & 0xFFFE) == 0xFFFE || (ord >= 0xFDD0 && ord <= 0xFDEF) || ord > 0x10FFFF) {
            if (check)
                Zarn_croak("%-p:Unicode character %lx is illegal", name, (unsigned long)ord);
            ord = FBCHAR;
        }
        // Room for the longest character plus the NUL is secured before writing, since the stores
        // below do not check.
        if (SvLEN(result) - SvCUR(result) < UTF8_MAXBYTES + 1) {
            const STRLEN left = (STRLEN)(e - s) / size;
            // Growth follows the units still to come: 1000 left add 13000 bytes, but 1000000 left
            // add 9388608, as the second form caps the surplus for large sources.
            const STRLEN more = left * 13 < left + 8 * 1024 * 1024 ? left * 13 : left + 8 * 1024 * 1024;
            SvGROW(result, SvLEN(result) + more + UTF8_MAXBYTES + 1);
        }
        U8 *d = (U8 *)SvPVX(result) + SvCUR(result);
        // U+20AC takes the three-byte branch and becomes E2 82 AC.
        if (ord < 0x80)
            *d++ = (U8)ord;
        else if (ord < 0x800) {
            *d++ = (U8)(0xC0 | (ord >> 6));
            *d++ = (U8)(0x80 | (ord & 0x3F));
        }
        else if (ord < 0x10000) {
            *d++ = (U8)(0xE0 | (ord >> 12));
            *d++ = (U8)(0x80 | ((ord >> 6) & 0x3F));
            *d++ = (U8)(0x80 | (ord & 0x3F));
        }
        else
            d = Zarn_uvuni_to_utf8_flags(d, ord, UNICODE_ALLOW_ANY);
        SvCUR_set(result, (STRLEN)(d - (U8 *)SvPVX(result)));
    }

    if (s < e && (check & ENCODE_WARN_ON_ERR))
        Zarn_warner(packWARN(WARN_UTF8), "%-p:Partial character", name);
    // Trimming waits until the whole conversion has succeeded, so a croak in the loop leaves the
    // source as it was.
    if (check && !(check & ENCODE_LEAVE_SRC))
        S_keep_tail(str, s, (STRLEN)(e - s));
    (void)s0;

    SvPVX(result)[SvCUR(result)] = '\0';
    // Gives back unused space of more than 42 bytes, except after a 1024-byte read, whose buffer
    // keeps its size.
    if (ulen != 1024 && SvLEN(result) > SvCUR(result) + 42)
        SvPV_renew(result, SvCUR(result) + 1);
    SvUTF8_on(result);
    ST(0) = result;
    XSRETURN(1);
}

// The reverse direction: walks the characters of utf8 and appends units to a byte string. The
// source value itself is upgraded if it was not UTF-8, and trimmed to what was not consumed when
// check asks for it.
static void XS_Encode__Unicode_encode_xs(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "obj, utf8, check = 0");
    SV *const obj = ST(0);
    SV *const utf8 = ST(1);
    const IV check = items > 2 ? SvIV(ST(2)) : 0;
    U8 endian = S_endian_of(obj);
    const IV isize = SvIV(attr(obj, "size"));
    const unsigned size = isize <= 0 ? 1 : (unsigned)isize;
    SV *const name = attr(obj, "Name");
    const bool ucs2 = attr_true(obj, "ucs2");

    if (!SvUTF8(utf8))
        Zarn_sv_utf8_upgrade_flags_grow(utf8, SV_GMAGIC, 0);
    STRLEN ulen;
    const U8 *s = (const U8 *)SvPV(utf8, ulen);
    const U8 *const e = s + ulen;

    /* a UTF-16 pair is at most four bytes for a four-byte character */
    SV *const result = Zarn_sv_2mortal(Zarn_newSV((ulen + 1) * (size > 4 ? size : 4)));
    // The buffer is not grown later and enc_pack does not check it. Four bytes are set aside per
    // source byte, and the extra unit covers the byte-order mark.
    SvPOK_only(result);
    SvCUR_set(result, 0);

    // With no order given, the output is big-endian and starts with a mark. A renewed object
    // stores that order, so later calls write no second mark.
    if (!endian) {
        endian = size == 4 ? 'N' : 'n';
        enc_pack(result, endian, BOM_BE);
        if (attr_true(obj, "renewed"))
            S_store_endian(obj, endian);
    }
    (void)S_width(endian);
    // The width call just above serves for its croak: a bad endian letter is refused even when the
    // source is empty.
    const bool ascii_runs = size == 2 && (endian == 'v' || endian == 'n');
    const unsigned lo = endian == 'v' ? 0 : 1;
    // The lead byte says how long the character is, and the loop stops if the source ends sooner.
    // The inline branches may therefore read s[1] to s[3] without testing the end.
    while (s < e && (STRLEN)(e - s) >= UTF8SKIP(s)) {
        if (ascii_runs && s[0] < 0x80) {
            /* a run of ASCII: a unit each, the buffer holds four bytes a
             * byte; a unit is one store, its byte moved to where the
             * order puts it */
            U8 *d = (U8 *)SvPVX(result) + SvCUR(result);
            const U8 *t = s;
            // On a little-endian host 'A' shifted by 8 is 0x4100, stored as 00 41 for 'n';
            // unshifted it is stored as 41 00 for 'v'.
            const unsigned shift = 8 * lo;
            do {
                const U16 unit = (U16)(*t++ << shift);
                memcpy(d, &unit, 2);
                d += 2;
            } while (t < e && *t < 0x80);
            SvCUR_set(result, (STRLEN)(d - (U8 *)SvPVX(result)));
            s = t;
            continue;
        }
        STRLEN len = 0;
        UV ord;
        /* the common shortest forms inline, the rest through the decoder */
        if (s[0] < 0x80) {
            ord = s[0];
            len = 1;
        }
        else if (s[0] >= 0xC2 && s[0] < 0xE0 && (s[1] & 0xC0) == 0x80) {
            ord = ((UV)(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
            len = 2;
        }
        else if ((s[0] & 0xF0) == 0xE0 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80
                 && (s[0] != 0xE0 || s[1] >= 0xA0)) {
            // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC. Surrogates such as ED A0 80 decode
            // here too and are sorted out after the step.
            ord = ((UV)(s[0] & 0x0F) << 12) | ((UV)(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
            len = 3;
        }
        else if (s[0] >= 0xF0 && s[0] <= 0xF4 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80
                 && (s[3] & 0xC0) == 0x80
                 && (ord = ((UV)(s[0] & 0x07) << 18) | ((UV)(s[1] & 0x3F) << 12)
                           | ((UV)(s[2] & 0x3F) << 6) | (s[3] & 0x3F)) >= 0x10000
                 && ord <= 0x10FFFF && (ord & 0xFFFE) != 0xFFFE) {
            /* a character past the first plane, in its shortest form */
            len = 4;
        }
        else {
            ord = Zarn_utf8n_to_uvuni(s, (STRLEN)(e - s), &len,
                                      UTF8_ALLOW_SURROGATE | UTF8_ALLOW_FFFF);
            // None of these lengths is a usable step; taking one byte keeps the loop moving and s
            // inside the source.
            if (len == 0 || len == (STRLEN)-1 || len > (STRLEN)(e - s))
                len = 1;
        }
        s += len;
        if (size != 4 && invalid_ucs2(ord)) {
            if (issurrogate(ord))
                enc_pack(result, endian, FBCHAR);
            else if (ucs2 || ord > 0x10FFFF) {
                /* past U+10FFFF there is no pair to write */
                if (check)
                    Zarn_croak("%-p:code point \"\\x{%lx}\" too high", name, (unsigned long)ord);
                enc_pack(result, endian, FBCHAR);
            }
            else {
                // U+1F600 less 0x10000 is 0xF600: its top bits, 0x3D, give D83D and its low ten,
                // 0x200, give DE00.
                enc_pack(result, endian, 0xD800 + ((ord - 0x10000) >> 10));
                enc_pack(result, endian, 0xDC00 + ((ord - 0x10000) & 0x3FF));
            }
        }
        else
            enc_pack(result, endian, ord);
    }
    if (s < e) {
        /* a character cut off by the end of the source */
        if (check & (ENCODE_DIE_ON_ERR | ENCODE_LEAVE_SRC))
            Zarn_croak("%-p:partial character is not allowed when CHECK = 0x%lu", name,
                       (unsigned long)check);
        if (check)
            S_keep_tail(utf8, s, (STRLEN)(e - s));
    }
    else if (check && !(check & ENCODE_LEAVE_SRC))
        S_keep_tail(utf8, e, 0);
    // The source may have been upgraded or trimmed in place, so its set-magic has to run.
    SvSETMAGIC(utf8);

    SvPVX(result)[SvCUR(result)] = '\0';
    if (SvLEN(result) > SvCUR(result) + 42)
        SvPV_renew(result, SvCUR(result) + 1);
    // Unlike the decoder's result, this one is not flagged as UTF-8: it holds bytes.
    ST(0) = result;
    XSRETURN(1);
}

void boot_Encode__Unicode(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Unicode";
    // The version check comes before the two functions are registered under the names the script
    // half calls.
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "2.07", 4);
    Zarn_newXS("Encode::Unicode::decode_xs", XS_Encode__Unicode_decode_xs, file);
    Zarn_newXS("Encode::Unicode::encode_xs", XS_Encode__Unicode_encode_xs, file);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C
