/* utf8.cpp: the extended UTF-8 coder, its malformation reports, validity
 * tests, stepping, and conversions between bytes, UTF-8 and UTF-16.
 *
 * Native and Unicode code points are the same here, so every uvchr entry
 * forwards to its uvuni twin.
 */
#include "zarn.h"

// Converts between code points and byte sequences, and checks, counts, steps through and displays
// strings of them. Zarn_uvuni_to_utf8_flags and Zarn_utf8n_to_uvuni do the coding, and the other
// coder entries forward to them with fixed or passed flags. The validity tests follow rules of
// their own and do not call the decoder, so the two can disagree about a sequence. Stepping takes
// the length from the lead byte alone through the skip table, so code that has an end pointer
// compares the remaining bytes with that length before it goes on.
ZN_START_EXTERN_C

const U8 ZN_utf8skip[256] = {
    /* 0x00 - 0xBF: one byte (ASCII, and continuation bytes stepped singly) */
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
    1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
    2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2, 2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,
    3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3, 4,4,4,4,4,4,4,4,5,5,5,5,6,6,7,13,
};

/* ---- encoder ---- */

U8 *Zarn_uvuni_to_utf8_flags(U8 *d, UV uv, UV flags)
{
    // These tests only warn: a surrogate or non-character is still encoded below. The mask matches
    // the last two code points of a plane, such as 0xFFFE, 0xFFFF and 0x1FFFE. Above 0x10FFFF,
    // UNICODE_ALLOW_SUPER silences that report too.
    if (Zarn_ckwarn(packWARN(WARN_UTF8))) {
        if (UTF8_IS_SURROGATE_UV(uv)) {
            if (!(flags & UNICODE_ALLOW_SURROGATE))
                Zarn_warner(packWARN(WARN_UTF8), "UTF-16 surrogate 0x%04lx", (unsigned long)uv);
        } else if (((uv >= 0xFDD0 && uv <= 0xFDEF && !(flags & UNICODE_ALLOW_FDD0))
                    || ((uv & 0xFFFE) == 0xFFFE && !(flags & UNICODE_ALLOW_FFFF)))
                   && !(uv > 0x10FFFF && (flags & UNICODE_ALLOW_SUPER))) {
            Zarn_warner(packWARN(WARN_UTF8),
                        "Unicode non-character 0x%04lx is illegal for interchange",
                        (unsigned long)uv);
        }
    }
    // d comes without a size, so the caller must have room for the longest form. The result points
    // just past the last byte written, and no NUL is added.
    if (uv < 0x80) {
        *d++ = (U8)uv;
        return d;
    }
    if (uv < 0x800) {
        *d++ = (U8)((uv >> 6) | 0xC0);
        *d++ = (U8)((uv & 0x3F) | 0x80);
        return d;
    }
    // The lead byte takes the top bits and each later byte six more: 0x20AC gives 0xE0 | 2, 0x80 |
    // 2 and 0x80 | 0x2C, that is E2 82 AC.
    if (uv < 0x10000) {
        *d++ = (U8)((uv >> 12) | 0xE0);
        *d++ = (U8)(((uv >> 6) & 0x3F) | 0x80);
        *d++ = (U8)((uv & 0x3F) | 0x80);
        return d;
    }
    if (uv < 0x200000) {
        *d++ = (U8)((uv >> 18) | 0xF0);
        *d++ = (U8)(((uv >> 12) & 0x3F) | 0x80);
        *d++ = (U8)(((uv >> 6) & 0x3F) | 0x80);
        *d++ = (U8)((uv & 0x3F) | 0x80);
        return d;
    }
    // The limits follow from the payload: four bytes hold 3 + 18 = 21 bits, so 0x200000 is the
    // first value to need five, and five hold 2 + 24 = 26 bits, which ends at 0x3FFFFFF.
    if (uv < 0x4000000) {
        *d++ = (U8)((uv >> 24) | 0xF8);
        *d++ = (U8)(((uv >> 18) & 0x3F) | 0x80);
        *d++ = (U8)(((uv >> 12) & 0x3F) | 0x80);
        *d++ = (U8)(((uv >> 6) & 0x3F) | 0x80);
        *d++ = (U8)((uv & 0x3F) | 0x80);
        return d;
    }
    if (uv < 0x80000000) {
        *d++ = (U8)((uv >> 30) | 0xFC);
        *d++ = (U8)(((uv >> 24) & 0x3F) | 0x80);
        *d++ = (U8)(((uv >> 18) & 0x3F) | 0x80);
        *d++ = (U8)(((uv >> 12) & 0x3F) | 0x80);
        *d++ = (U8)(((uv >> 6) & 0x3F) | 0x80);
        *d++ = (U8)((uv & 0x3F) | 0x80);
        return d;
    }
    *d++ = 0xFE;
    *d++ = (U8)(((uv >> 30) & 0x3F) | 0x80);
    *d++ = (U8)(((uv >> 24) & 0x3F) | 0x80);
    *d++ = (U8)(((uv >> 18) & 0x3F) | 0x80);
    *d++ = (U8)(((uv >> 12) & 0x3F) | 0x80);
    *d++ = (U8)(((uv >> 6) & 0x3F) | 0x80);
    *d++ = (U8)((uv & 0x3F) | 0x80);
    return d;
}

U8 *Zarn_uvuni_to_utf8(U8 *d, UV uv)
{
    // With flags of 0 no class of code point is excused from the warnings.
    return Zarn_uvuni_to_utf8_flags(d, uv, 0);
}

U8 *Zarn_uvchr_to_utf8(U8 *d, UV uv)
{
    return Zarn_uvuni_to_utf8_flags(d, uv, 0);
}

U8 *Zarn_uvchr_to_utf8_flags(U8 *d, UV uv, UV flags)
{
    return Zarn_uvuni_to_utf8_flags(d, uv, flags);
}

/* ---- decoder ---- */

enum utf8_fault {
    // The kind settles two things after a failure: which message is built and what length the
    // caller is told to skip.
    UF_EMPTY, UF_CONTINUATION, UF_NONCONT_IMMEDIATE, UF_NONCONT_LATER,
    UF_FE_FF, UF_SHORT, UF_OVERFLOW, UF_SURROGATE, UF_LONG, UF_NONCHAR
};

static STRLEN S_shortest_len(UV uv)
{
    return UNISKIP(uv);
}

// s0 is the first byte of the character and at the byte where decoding stopped. uv and ouv are the
// values after and before the last step, so an overflow is reported with the value held before it.
static void S_report_malformed(enum utf8_fault kind, const U8 *s0, const U8 *at, STRLEN curlen,
                               STRLEN expectlen, UV uv, UV ouv)
{
    SV *const msv = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    const unsigned long start = s0[0];
    // A non-character is well formed, so its message goes without the "Malformed" prefix.
    if (kind == UF_NONCHAR) {
        Zarn_sv_catpvf(msv, "Unicode non-character 0x%04lx is illegal for interchange",
                       (unsigned long)uv);
    } else {
        Zarn_sv_catpvf(msv, "Malformed UTF-8 character ");
        switch (kind) {
        case UF_EMPTY:
            Zarn_sv_catpvf(msv, "(empty string)");
            break;
        case UF_CONTINUATION:
            Zarn_sv_catpvf(msv, "(unexpected continuation byte 0x%02lx, with no preceding start byte)",
                           start);
            break;
        case UF_NONCONT_IMMEDIATE:
            Zarn_sv_catpvf(msv, "(unexpected non-continuation byte 0x%02lx, immediately after start byte 0x%02lx)",
                           (unsigned long)s0[1], start);
            break;
        case UF_NONCONT_LATER: {
            // Counts the good continuation bytes before the bad one: for E2 82 41, at is s0 + 2
            // and good is 1, so the text says 1 byte after start byte 0xe2.
            const int good = (int)(at - s0 - 1);
            Zarn_sv_catpvf(msv, "(unexpected non-continuation byte 0x%02lx, %d byte%s after start byte 0x%02lx, expected %d bytes)",
                           (unsigned long)*at, good, good > 1 ? "s" : "", start, (int)expectlen);
            break;
        }
        case UF_FE_FF:
            Zarn_sv_catpvf(msv, "(byte 0x%02lx)", start);
            break;
        case UF_SHORT:
            Zarn_sv_catpvf(msv, "(%d byte%s, need %d, after start byte 0x%02lx)",
                           (int)curlen, curlen == 1 ? "" : "s", (int)expectlen, start);
            break;
        case UF_OVERFLOW:
            Zarn_sv_catpvf(msv, "(overflow at 0x%lx, byte 0x%02x, after start byte 0x%02lx)",
                           (unsigned long)ouv, (unsigned)*at, start);
            break;
        case UF_SURROGATE:
            Zarn_sv_catpvf(msv, "(UTF-16 surrogate 0x%04lx)", (unsigned long)uv);
            break;
        // Sets the length used against the length the value needs: C1 81 holds 0x41 and is
        // reported as 2 bytes, need 1.
        case UF_LONG: {
            Zarn_sv_catpvf(msv, "(%d byte%s, need %d, after start byte 0x%02lx)",
                           (int)expectlen, expectlen == 1 ? "" : "s",
                           (int)S_shortest_len(uv), start);
            break;
        }
        default:
            Zarn_sv_catpvf(msv, "(unknown reason)");
            break;
        }
    }
    const char *desc = Zarn_current_op_desc();
    if (desc)
        Zarn_warner(packWARN(WARN_UTF8), "%s in %s", SvPVX(msv), desc);
    else
        Zarn_warner(packWARN(WARN_UTF8), "%s", SvPVX(msv));
}

// Decodes one character; faults jump to a single exit that returns 0. A NUL byte also decodes to
// 0, so a caller that must tell the two apart passes UTF8_CHECK_ONLY and looks for -1 in retlen.
UV Zarn_utf8n_to_uvuni(const U8 *s, STRLEN curlen, STRLEN *retlen, U32 flags)
{
    const U8 *const s0 = s;
    UV uv = *s;
    UV ouv = 0;
    STRLEN len = 1;
    STRLEN expectlen = 0;
    enum utf8_fault kind;

    if (curlen == 0 && !(flags & UTF8_ALLOW_EMPTY)) {
        kind = UF_EMPTY;
        goto malformed;
    }
    if (uv < 0x80) {
        if (retlen)
            *retlen = 1;
        return uv;
    }
    if (UTF8_IS_CONTINUATION(uv) && !(flags & UTF8_ALLOW_CONTINUATION)) {
        kind = UF_CONTINUATION;
        goto malformed;
    }
    // The second byte is looked at only when curlen says it is there. A lone start byte goes on to
    // the length test below.
    if (UTF8_IS_START(uv) && curlen > 1 && !UTF8_IS_CONTINUATION(s[1])
        && !(flags & UTF8_ALLOW_NON_CONTINUATION)) {
        kind = UF_NONCONT_IMMEDIATE;
        goto malformed;
    }
    if ((uv == 0xFE || uv == 0xFF) && !(flags & UTF8_ALLOW_FE_FF)) {
        kind = UF_FE_FF;
        goto malformed;
    }

    // The first clear bit from 0x20 downwards gives the length, and the bits under it are payload.
    // 0xE2 has 0x20 set and 0x10 clear: length 3, uv 2. The loop then adds 0x82 to make 0x82 and
    // 0xAC to make 0x20AC. FE and FF carry no payload.
    if (!(uv & 0x20))      { len = 2;  uv &= 0x1F; }
    else if (!(uv & 0x10)) { len = 3;  uv &= 0x0F; }
    else if (!(uv & 0x08)) { len = 4;  uv &= 0x07; }
    else if (!(uv & 0x04)) { len = 5;  uv &= 0x03; }
    else if (!(uv & 0x02)) { len = 6;  uv &= 0x01; }
    else if (!(uv & 0x01)) { len = 7;  uv = 0; }
    else                   { len = 13; uv = 0; }
    expectlen = len;
    // Stored now so that the normal return has nothing left to do; the malformed exit overwrites
    // it.
    if (retlen)
        *retlen = len;

    // The loop below runs to expectlen without looking at curlen, so this test is what bounds its
    // reads when UTF8_ALLOW_SHORT is not given.
    if (curlen < expectlen && !(flags & UTF8_ALLOW_SHORT)) {
        kind = UF_SHORT;
        goto malformed;
    }

    s++;
    ouv = uv;
    for (STRLEN i = 1; i < expectlen; i++, s++) {
        if (!UTF8_IS_CONTINUATION(*s)) {
            if (!(flags & UTF8_ALLOW_NON_CONTINUATION)) {
                kind = UF_NONCONT_LATER;
                goto malformed;
            }
            /* the buffer's NUL ends the sequence even when non-continuation
             * bytes are allowed: never read past the terminator */
            if (*s == '\0') {
                if (retlen)
                    *retlen = (STRLEN)(s - s0);
                return uv;
            }
        }
        uv = (uv << 6) | (*s & 0x3F);
        // A shift by six that leaves a smaller value means that bits have fallen off the top. s
        // has not moved on yet, so the report names this byte.
        if (uv < ouv) {
            kind = UF_OVERFLOW;
            goto malformed;
        }
        // The value stays the same while it is still zero, as in C0 80, where the lead and the
        // first continuation byte carry no bits and a shorter form exists. The 13-byte form is
        // exempt, as zero groups at its front are normal.
        if (uv == ouv && expectlen != 13 && !(flags & UTF8_ALLOW_LONG)) {
            kind = UF_LONG;
            goto malformed;
        }
        ouv = uv;
    }

    if (UTF8_IS_SURROGATE_UV(uv) && !(flags & UTF8_ALLOW_SURROGATE)) {
        kind = UF_SURROGATE;
        goto malformed;
    }
    // Catches long forms that pass the loop because their value became non-zero: C1 BF decodes to
    // 0x7F, which needs one byte.
    if (expectlen > S_shortest_len(uv) && !(flags & UTF8_ALLOW_LONG)) {
        kind = UF_LONG;
        goto malformed;
    }
    // Of the non-characters only 0xFFFF is refused; 0xFFFE and 0xFDD0, which the encoder warns
    // about, decode normally.
    if (uv == 0xFFFF && !(flags & UTF8_ALLOW_FFFF)) {
        kind = UF_NONCHAR;
        goto malformed;
    }
    return uv;

malformed:
    // Check-only callers get no message. The -1 is their sign of failure, so one that passes no
    // retlen cannot tell it from a decoded 0.
    if (flags & UTF8_CHECK_ONLY) {
        if (retlen)
            *retlen = (STRLEN)-1;
        return 0;
    }
    if (Zarn_ckwarn_d(packWARN(WARN_UTF8)))
        S_report_malformed(kind, s0, s, curlen, expectlen, uv, ouv);
    // The length is 1 when the first or second byte already shows the fault, the bytes at hand for
    // a cut character, and the announced length otherwise. It is at least 1, so a loop that adds
    // it moves on.
    if (retlen) {
        switch (kind) {
        case UF_EMPTY:
        case UF_CONTINUATION:
        case UF_NONCONT_IMMEDIATE:
        case UF_FE_FF:
            *retlen = 1;
            break;
        case UF_SHORT:
            *retlen = curlen ? curlen : 1;
            break;
        default:
            *retlen = expectlen;
            break;
        }
    }
    return 0;
}

UV Zarn_utf8n_to_uvchr(const U8 *s, STRLEN curlen, STRLEN *retlen, U32 flags)
{
    return Zarn_utf8n_to_uvuni(s, curlen, retlen, flags);
}

UV Zarn_utf8_to_uvchr(const U8 *s, STRLEN *retlen)
{
    // No length is known here, so the longest is claimed and the caller must have a whole
    // character at s. The warning setting changes the result as well as the messages: with the
    // category on a malformed character gives 0, with it off the decoder is lenient and may still
    // give a value.
    return Zarn_utf8n_to_uvuni(s, UTF8_MAXBYTES, retlen,
                               Zarn_ckwarn(packWARN(WARN_UTF8)) ? 0 : UTF8_ALLOW_ANY);
}

UV Zarn_utf8_to_uvuni(const U8 *s, STRLEN *retlen)
{
    return Zarn_utf8_to_uvchr(s, retlen);
}

/* ---- validity ---- */

static STRLEN S_is_utf8_char_slow(const U8 *s, STRLEN len)
{
    if (!UTF8_IS_START(*s))
        return 0;
    // Lengths 5 and 6 give the masks 0x1F >> 3 = 3 and 0x1F >> 4 = 1. From 7 on the lead byte has
    // no payload, so the shift is skipped.
    UV uv = len >= 7 ? 0 : (*s & (0x1F >> (len - 2)));
    UV ouv = uv;
    for (STRLEN i = 1; i < len; i++) {
        if (!UTF8_IS_CONTINUATION(s[i]))
            return 0;
        uv = (uv << 6) | (s[i] & 0x3F);
        if (uv < ouv)
            return 0;
        ouv = uv;
    }
    // A value that fits in fewer bytes was written in an overlong form.
    if (S_shortest_len(uv) < len)
        return 0;
    return len;
}

// Returns the length of the character at s, or 0 if it is malformed. It knows no end of buffer, so
// the caller makes sure that UTF8SKIP(s) bytes are there. Surrogates pass: ED A0 80 returns 3,
// though the decoder refuses it without UTF8_ALLOW_SURROGATE.
STRLEN Zarn_is_utf8_char(const U8 *s)
{
    const STRLEN n = UTF8SKIP(s);
    const U8 c = s[0];
    switch (n) {
    case 1:
        // The skip table gives 1 for continuation bytes as well, so they have to be turned away
        // here.
        return c < 0x80 ? 1 : 0;
    case 2:
        // C0 and C1 could carry only values below 0x80, which take one byte. For the same reason
        // E0 needs a second byte from A0 up, since E0 9F BF is just 0x7FF, and F0 needs one from
        // 90 up.
        return (c >= 0xC2 && UTF8_IS_CONTINUATION(s[1])) ? 2 : 0;
    case 3:
        if (c == 0xE0) {
            if (!(s[1] >= 0xA0 && s[1] <= 0xBF))
                return 0;
        } else if (!UTF8_IS_CONTINUATION(s[1])) {
            return 0;
        }
        return UTF8_IS_CONTINUATION(s[2]) ? 3 : 0;
    case 4:
        if (c == 0xF0) {
            if (!(s[1] >= 0x90 && s[1] <= 0xBF))
                return 0;
        } else if (c <= 0xF4) {
            if (!UTF8_IS_CONTINUATION(s[1]))
                return 0;
        } else {
            return 0;
        }
        return (UTF8_IS_CONTINUATION(s[2]) && UTF8_IS_CONTINUATION(s[3])) ? 4 : 0;
    default:
        return S_is_utf8_char_slow(s, n);
    }
}

bool Zarn_is_utf8_string_loclen(const U8 *s, STRLEN len, const U8 **ep, STRLEN *el)
{
    const U8 *x = s;
    // A length of 0 means "measure with strlen", so s must then end in a NUL. A caller with an
    // empty slice of a longer string has to handle it before calling.
    const U8 *const send = s + (len ? len : strlen((const char *)s));
    STRLEN count = 0;

    while (x < send) {
        if (UTF8_IS_INVARIANT(*x)) {
            x++;
            count++;
            continue;
        }
        if (!UTF8_IS_START(*x))
            break;
        const STRLEN c = UTF8SKIP(x);
        // Has to come before Zarn_is_utf8_char, which would read past send on a character cut off
        // at the end.
        if ((STRLEN)(send - x) < c)
            break;
        if (Zarn_is_utf8_char(x) != c)
            break;
        x += c;
        count++;
    }
    // On failure x is at the first bad character and count covers the good ones before it: for 61
    // E2 82, *ep is s + 1, *el is 1 and the result is false.
    if (ep)
        *ep = x;
    if (el)
        *el = count;
    return x == send;
}

bool Zarn_is_utf8_string(const U8 *s, STRLEN len)
{
    return Zarn_is_utf8_string_loclen(s, len, NULL, NULL);
}

bool Zarn_is_ascii_string(const U8 *s, STRLEN len)
{
    // As in Zarn_is_utf8_string_loclen, a length of 0 asks for strlen.
    const U8 *const send = s + (len ? len : strlen((const char *)s));
    for (; s < send; s++) {
        if (!UTF8_IS_INVARIANT(*s))
            return FALSE;
    }
    return TRUE;
}

/* ---- measuring and stepping ---- */

static void S_warn_unexpected_end(void)
{
    static const char unees[] = "Malformed UTF-8 character (unexpected end of string)";
    const char *desc = Zarn_current_op_desc();
    if (desc)
        Zarn_ck_warner_d(packWARN(WARN_UTF8), "%s in %s", unees, desc);
    else
        Zarn_ck_warner_d(packWARN(WARN_UTF8), "%s", unees);
}

STRLEN Zarn_utf8_length(const U8 *s, const U8 *e)
{
    STRLEN len = 0;
    if (e < s) {
        S_warn_unexpected_end();
        return 0;
    }
    while (s < e) {
        /* runs of ASCII, the bulk of most text, eight bytes at a time; the
         * ASCII bytes before the first other one are counted at once */
        while (e - s >= 8) {
            // Copied with memcpy because s can have any alignment.
            U64 w;
            memcpy(&w, s, 8);
            const U64 high = w & 0x8080808080808080ULL;
            if (high) {
                // The lowest byte of w is the first in memory on a little-endian machine, which
                // this relies on. For 61 62 C3 A9 the lowest set bit is 23, and 23 >> 3 gives 2
                // ASCII bytes. The builtin is undefined for 0, hence the test of high.
                const STRLEN ascii = (STRLEN)(__builtin_ctzll(high) >> 3);
                s += ascii;
                len += ascii;
                break;
            }
            s += 8;
            len += 8;
        }
        // A run of ASCII whose length is a multiple of eight ends exactly at e, where no byte may
        // be read.
        if (s >= e)
            break;
        const STRLEN t = UTF8SKIP(s);
        // A character cut off by e is not counted: the total so far goes back after the warning,
        // since stepping on would carry s past e.
        if ((STRLEN)(e - s) < t) {
            S_warn_unexpected_end();
            return len;
        }
        s += t;
        len++;
    }
    return len;
}

IV Zarn_utf8_distance(const U8 *a, const U8 *b)
{
    // Positive when a lies after b. The lower pointer is passed first, which keeps clear of the
    // reversed-range warning.
    return a < b ? -(IV)Zarn_utf8_length(a, b) : (IV)Zarn_utf8_length(b, a);
}

// Moves by whole characters without bounds, so that many must exist on that side. Going forward, s
// must be on a first byte. Going back, it may start inside a character, and the first step then
// ends at that character's own start.
U8 *Zarn_utf8_hop(const U8 *s, I32 off)
{
    if (off >= 0) {
        while (off--)
            s += UTF8SKIP(s);
    } else {
        while (off++) {
            s--;
            while (UTF8_IS_CONTINUATION(*s))
                s--;
        }
    }
    return (U8 *)s;
}

/* ---- conversions ---- */

/* every character a byte below 0x80 or a two-byte form of 0x80..0xFF */
static bool S_downgradeable(const U8 *s, const U8 *send, STRLEN *ntwo)
{
    STRLEN two = 0;
    while (s < send) {
        const U8 c = *s++;
        if (UTF8_IS_INVARIANT(c))
            continue;
        // The end test stands before the read of *s, so a lead byte in last place is refused
        // without reading past send.
        if (!UTF8_IS_DOWNGRADEABLE_START(c) || s >= send || !UTF8_IS_CONTINUATION(*s))
            return FALSE;
        s++;
        two++;
    }
    if (ntwo)
        *ntwo = two;
    return TRUE;
}

U8 *Zarn_utf8_to_bytes(U8 *s, STRLEN *len)
{
    U8 *const send = s + *len;
    // The whole string is checked before the first write, so on failure s is unchanged; *len
    // becomes -1 and NULL is returned.
    if (!S_downgradeable(s, send, NULL)) {
        *len = (STRLEN)-1;
        return NULL;
    }
    U8 *d = s;
    const U8 *p = s;
    // d cannot overtake p, because a character of one or two bytes becomes one byte: C3 A9 turns
    // into E9. With pure ASCII the closing NUL lands at s + *len, so the buffer needs one byte
    // beyond its length.
    while (p < send) {
        STRLEN ulen;
        *d++ = (U8)Zarn_utf8_to_uvchr(p, &ulen);
        p += ulen;
    }
    *d = '\0';
    *len = (STRLEN)(d - s);
    return s;
}

// Returns s itself when the input is not UTF-8 or some character does not fit in a byte, and a new
// buffer otherwise. The caller compares the pointers to learn whether it has something to free.
// *is_utf8 and *len change only when a new buffer is returned.
U8 *Zarn_bytes_from_utf8(const U8 *s, STRLEN *len, bool *is_utf8)
{
    if (!*is_utf8)
        return (U8 *)s;
    const U8 *const send = s + *len;
    STRLEN two = 0;
    if (!S_downgradeable(s, send, &two))
        return (U8 *)s;
    *is_utf8 = FALSE;
    U8 *d;
    // Each two-byte form shrinks by one: 61 C3 A9 has 3 bytes and two is 1, so 3 - 1 + 1 = 3 bytes
    // are allocated, the last for the NUL.
    U8 *const start = (U8 *)Zarn_safesysmalloc((MEM_SIZE)(*len - two + 1));
    d = start;
    while (s < send) {
        U8 c = *s++;
        if (!UTF8_IS_INVARIANT(c)) {
            c = UTF8_TWO_BYTE_VALUE(c, *s);
            s++;
        }
        *d++ = c;
    }
    *d = '\0';
    *len = (STRLEN)(d - start);
    return start;
}

// The result is a new buffer even for plain ASCII, and it is the caller's to free.
U8 *Zarn_bytes_to_utf8(const U8 *s, STRLEN *len)
{
    const U8 *const send = s + *len;
    // Keeps *len * 2 + 1 from wrapping to a small allocation. The doubling is the worst case, in
    // which each byte is 0x80 or above.
    if (*len > (STRLEN_MAX - 1) / 2)
        Zarn_croak_memory_wrap();
    U8 *const start = (U8 *)Zarn_safesysmalloc((MEM_SIZE)(*len * 2 + 1));
    U8 *d = start;
    while (s < send) {
        const U8 c = *s++;
        if (UTF8_IS_INVARIANT(c)) {
            *d++ = c;
        } else {
            *d++ = UTF8_EIGHT_BIT_HI(c);
            *d++ = UTF8_EIGHT_BIT_LO(c);
        }
    }
    *d = '\0';
    *len = (STRLEN)(d - start);
    return start;
}

// Reads byte pairs with the high byte first. d needs room for three bytes for every two read, as
// for 0x20AC, while a surrogate pair turns four bytes into four. No NUL is written, and a croak
// leaves *newlen unset.
U8 *Zarn_utf16_to_utf8(U8 *p, U8 *d, I32 bytelen, I32 *newlen)
{
    U8 *const dstart = d;
    // With an odd length the last pair would take in a byte beyond pend.
    if (bytelen & 1)
        Zarn_croak("panic: utf16_to_utf8: odd bytelen %lu", (unsigned long)bytelen);
    const U8 *const pend = p + bytelen;
    while (p < pend) {
        UV uv = ((UV)p[0] << 8) + p[1];
        p += 2;
        if (uv < 0x80) {
            *d++ = (U8)uv;
            continue;
        }
        if (uv < 0x800) {
            *d++ = (U8)((uv >> 6) | 0xC0);
            *d++ = (U8)((uv & 0x3F) | 0x80);
            continue;
        }
        if (uv >= 0xD800 && uv <= 0xDBFF) {
            // A high surrogate in last place has no partner, so the end is tested before the next
            // pair is read.
            if (p >= pend)
                Zarn_croak("Malformed UTF-16 surrogate");
            const UV low = ((UV)p[0] << 8) + p[1];
            p += 2;
            if (low < 0xDC00 || low > 0xDFFF)
                Zarn_croak("Malformed UTF-16 surrogate");
            // Each half gives ten bits, counted from 0x10000: D83D DE00 makes 0x3D << 10 = 0xF400,
            // plus 0x200, plus 0x10000, which is 0x1F600.
            uv = ((uv - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
        } else if (uv >= 0xDC00 && uv <= 0xDFFF) {
            Zarn_croak("Malformed UTF-16 surrogate");
        }
        if (uv < 0x10000) {
            *d++ = (U8)((uv >> 12) | 0xE0);
            *d++ = (U8)(((uv >> 6) & 0x3F) | 0x80);
            *d++ = (U8)((uv & 0x3F) | 0x80);
        } else {
            *d++ = (U8)((uv >> 18) | 0xF0);
            *d++ = (U8)(((uv >> 12) & 0x3F) | 0x80);
            *d++ = (U8)(((uv >> 6) & 0x3F) | 0x80);
            *d++ = (U8)((uv & 0x3F) | 0x80);
        }
    }
    *newlen = (I32)(d - dstart);
    return d;
}

U8 *Zarn_utf16_to_utf8_reversed(U8 *p, U8 *d, I32 bytelen, I32 *newlen)
{
    if (bytelen & 1)
        Zarn_croak("panic: utf16_to_utf8_reversed: odd bytelen %lu", (unsigned long)bytelen);
    // The swap happens in the caller's buffer and is not undone, so p is left with the high byte
    // first; a second call on the same data would swap it back.
    for (U8 *s = p, *send = p + bytelen; s < send; s += 2) {
        const U8 tmp = s[0];
        s[0] = s[1];
        s[1] = tmp;
    }
    return Zarn_utf16_to_utf8(p, d, bytelen, newlen);
}

/* ---- printable rendering ---- */

char *Zarn_pv_uni_display(SV *dsv, const U8 *spv, STRLEN len, STRLEN pvlim, UV flags)
{
    bool truncated = FALSE;
    const U8 *s = spv;
    const U8 *const e = spv + len;
    /* silent and bounded: a malformed or cut character shows as its
     * first byte, and nothing past the given length is read */
    const U32 dflags = (UTF8_ALLOW_ANY & ~UTF8_ALLOW_SHORT) | UTF8_CHECK_ONLY;

    Zarn_sv_setpvn(dsv, "", 0);
    SvUTF8_off(dsv);
    // The step follows the lead byte even when decoding failed. A cut last character carries s
    // past e, and the comparison with < still ends the loop.
    for (; s < e; s += UTF8SKIP(s)) {
        // The limit is tested between characters, so the text can run over pvlim by the last
        // character's rendering and the three dots. A pvlim of 0 means no limit.
        if (pvlim && SvCUR(dsv) >= pvlim) {
            truncated = TRUE;
            break;
        }
        STRLEN ulen = 0;
        UV u = Zarn_utf8n_to_uvuni(s, (STRLEN)(e - s), &ulen, dflags);
        if (ulen == (STRLEN)-1)
            u = *s;
        bool done = FALSE;
        if (u < 256) {
            const U8 c = (U8)u;
            // Tried before the printable test, so that with both flags set a backslash comes out
            // doubled; isPRINT alone would add it bare.
            if (flags & UNI_DISPLAY_BACKSLASH) {
                char esc = 0;
                switch (c) {
                case 7:   esc = 'a'; break;
                case 9:   esc = 't'; break;
                case 10:  esc = 'n'; break;
                case 12:  esc = 'f'; break;
                case 13:  esc = 'r'; break;
                case '\\': esc = '\\'; break;
                default: break;
                }
                if (esc) {
                    // Two characters without a NUL, hence the append that takes a length.
                    const char pair[2] = { '\\', esc };
                    Zarn_sv_catpvn(dsv, pair, 2);
                    done = TRUE;
                }
            }
            if (!done && (flags & UNI_DISPLAY_ISPRINT) && isPRINT(c)) {
                Zarn_sv_catpvn(dsv, (const char *)&c, 1);
                done = TRUE;
            }
        }
        // Whatever has not been written yet comes out in hex, 0x20AC as \x{20ac}.
        if (!done)
            Zarn_sv_catpvf(dsv, "\\x{%lx}", (unsigned long)u);
    }
    if (truncated)
        Zarn_sv_catpvn(dsv, "...", 3);
    // The pointer is into dsv's own buffer, so it holds only until dsv is changed or freed.
    return SvPVX(dsv);
}

char *Zarn_sv_uni_display(SV *dsv, SV *ssv, STRLEN pvlim, UV flags)
{
    // Takes the string body of ssv as it stands, with no conversion and no look at its UTF-8 flag,
    // so ssv must already hold a string. dsv must be a different SV, as it is emptied before the
    // source is read.
    return Zarn_pv_uni_display(dsv, (const U8 *)SvPVX(ssv), SvCUR(ssv), pvlim, flags);
}

ZN_END_EXTERN_C
