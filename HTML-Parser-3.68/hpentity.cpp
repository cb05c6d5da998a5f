/* hpentity.cpp: entity decoding in place, shared by the parser's dtext and
 * attribute values and by HTML::Entities, and the UTF-8 sniffing test.
 */
#include "hparser.h"

// Decodes character references in place, in one pass, with a write position that trails a read
// position in the same buffer. The '&' is copied through and taken back only when a replacement is
// found. A replacement longer than the gap between the positions pushes the unread rest up, and
// one that needs UTF-8 converts the whole string midway; both steps recompute the positions, since
// the buffer may have moved. A separate test guesses whether a chunk of bytes is UTF-8.
ZN_START_EXTERN_C

static int S_hexval(char c)
{
    return isDIGIT(c) ? c - '0' : (toLOWER(c) - 'a' + 10);
}

// Writes one to four bytes without a closing NUL and returns their count. U+FFFD becomes EF BF BD,
// and decode_entities relies on that length of three to recognise a surrogate pair.
static STRLEN S_utf8_encode(UV uv, char *out)
{
    U8 *const o = (U8 *)out;
    if (uv < 0x80) { o[0] = (U8)uv; return 1; }
    if (uv < 0x800) { o[0] = (U8)(0xC0 | (uv >> 6)); o[1] = (U8)(0x80 | (uv & 0x3F)); return 2; }
    if (uv < 0x10000) {
        o[0] = (U8)(0xE0 | (uv >> 12)); o[1] = (U8)(0x80 | ((uv >> 6) & 0x3F));
        o[2] = (U8)(0x80 | (uv & 0x3F));
        return 3;
    }
    o[0] = (U8)(0xF0 | (uv >> 18)); o[1] = (U8)(0x80 | ((uv >> 12) & 0x3F));
    o[2] = (U8)(0x80 | ((uv >> 6) & 0x3F)); o[3] = (U8)(0x80 | (uv & 0x3F));
    return 4;
}

/* positions into the string being decoded in place: written up to t, read
 * from s, the unread rest ends at e */
typedef struct {
    SV *sv;
    char *base, *t, *s, *e;
} dec_t;

static void S_rebase(dec_t *d, STRLEN t_off, STRLEN s_off, STRLEN rest)
{
    d->base = SvPVX(d->sv);
    d->t = d->base + t_off;
    d->s = d->base + s_off;
    d->e = d->s + rest;
}

/* makes room for N bytes at t by moving the unread rest */
static void grow_gap(dec_t *d, STRLEN n)
{
    const STRLEN t_off = (STRLEN)(d->t - d->base), s_off = (STRLEN)(d->s - d->base);
    const STRLEN rest = (STRLEN)(d->e - d->s);
    // Callers must have found the gap shorter than n, or this unsigned subtraction wraps. With t
    // at 0, s at 4, a rest of 16 bytes and n = 6, grow becomes 2 + 2 + 16 = 20 and the rest moves
    // to offset 24.
    STRLEN grow = n - (s_off - t_off);
    grow += (s_off + rest) / 8 + 16;   /* slack: many long replacements stay linear */
    SvGROW(d->sv, s_off + grow + rest + 1);
    d->base = SvPVX(d->sv);
    Move(d->base + s_off, d->base + s_off + grow, rest, char);
    S_rebase(d, t_off, s_off + grow, rest);
}

/* the string (decoded part and unread rest) becomes UTF-8 */
static void S_upgrade(dec_t *d)
{
    const STRLEN t_off = (STRLEN)(d->t - d->base), rest = (STRLEN)(d->e - d->s);
    STRLEN t_u = t_off, i;
    // Each byte from 0x80 up takes two bytes in UTF-8, so a decoded part of 5 bytes that includes
    // one 0xE9 ends at offset 6 after the upgrade.
    for (i = 0; i < t_off; i++)
        if ((U8)d->base[i] >= 0x80)
            t_u++;
    // The gap is closed first, or the leftover bytes in it would be upgraded as if they were text.
    Move(d->s, d->t, rest, char);
    SvCUR_set(d->sv, t_off + rest);
    *SvEND(d->sv) = '\0';
    Zarn_sv_utf8_upgrade(d->sv);
    /* the rest now starts where the upgraded decoded part ends */
    S_rebase(d, t_u, t_u, SvCUR(d->sv) - t_u);
}

SV *decode_entities(SV *sv, HV *entity2char, bool expand_prefix)
{
    STRLEN len;
    dec_t d;
    char *hs = NULL;   /* where the U+FFFD of a high surrogate was written */
    UV hs_val = 0;
    (void)SvPV_force(sv, len);
    d.sv = sv;
    d.base = SvPVX(sv);
    d.t = d.s = d.base;
    d.e = d.base + len;
    while (d.s < d.e) {
        const char *repl = NULL;
        STRLEN repl_len = 0;
        bool repl_utf8 = false;
        char buf[8];
        char *amp;
        bool high = false;
        if (*d.s != '&') {
            *d.t++ = *d.s++;
            continue;
        }
        amp = d.t;
        *d.t++ = *d.s++;
        if (d.s < d.e && *d.s == '#') {
            const char *q = d.s + 1;
            const bool hex = q < d.e && (*q == 'x' || *q == 'X');
            UV num = 0;
            bool digits = false, ok = true;
            if (hex)
                q++;
            while (q < d.e && (hex ? isXDIGIT(*q) : isDIGIT(*q))) {
                const UV nv = num * (hex ? 16 : 10) + (UV)S_hexval(*q);
                // Tested at each digit, so num cannot overflow however long the reference is; a
                // number above 0x10FFFF leaves it as written.
                if (nv > 0x10FFFF) {
                    ok = false;
                    break;
                }
                num = nv;
                digits = true;
                q++;
            }
            if (ok && digits && num) {
                // A string that is not UTF-8 takes the number as a single byte, so 233 alone
                // forces no upgrade.
                if (!SvUTF8(sv) && num <= 255) {
                    buf[0] = (char)num;
                    repl = buf;
                    repl_len = 1;
                }
                else if (num != 0xFFFE && num != 0xFFFF) {
                    if (num >= 0xD800 && num <= 0xDBFF) {
                        hs_val = num;
                        high = true;
                        num = 0xFFFD;
                    }
                    else if (num >= 0xDC00 && num <= 0xDFFF) {
                        // Only a low half directly after that U+FFFD completes the pair: D83D and
                        // DE00 give 0x10000 + 0x3D * 1024 + 0x200 = 0x1F600.
                        if (hs && hs + 3 == amp) {
                            num = 0x10000 + (hs_val - 0xD800) * 1024 + (num - 0xDC00);
                            /* the pair replaces the U+FFFD of its first half */
                            amp = hs;
                        }
                        else
                            num = 0xFFFD;
                    }
                    else if ((num >= 0xFDD0 && num <= 0xFDEF) || (num & 0xFFFE) == 0xFFFE)
                        num = 0xFFFD;
                    repl_len = S_utf8_encode(num, buf);
                    repl = buf;
                    repl_utf8 = true;
                }
                if (repl)
                    d.s = (char *)q;
            }
        }
        else if (d.s < d.e && isALNUM(*d.s) && entity2char) {
            char *const nb = d.s;
            char *ne = nb;
            SV **svp;
            while (ne < d.e && isALNUM(*ne))
                ne++;
            // The bare name is tried before the name with its ';'. Either way ne stops before the
            // ';', which the common step below consumes.
            svp = Zarn_hv_fetch(entity2char, nb, (I32)(ne - nb), 0);
            if (!svp && ne < d.e && *ne == ';')
                svp = Zarn_hv_fetch(entity2char, nb, (I32)(ne - nb + 1), 0);
            if (!svp && expand_prefix) {
                char *pe;
                // The longest prefix wins: with "amp" as the only match in the table, "&ampere"
                // becomes "&ere".
                for (pe = ne - 1; pe > nb; pe--)
                    if ((svp = Zarn_hv_fetch(entity2char, nb, (I32)(pe - nb), 0))) {
                        ne = pe;
                        break;
                    }
            }
            if (svp) {
                repl = SvPV(*svp, repl_len);
                repl_utf8 = SvUTF8(*svp) != 0;
                d.s = ne;
            }
        }
        if (!repl)
            continue;   /* the reference stays as written */
        if (d.s < d.e && *d.s == ';')
            d.s++;
        d.t = amp;   /* take back the '&' */
        // With no further reference right behind it, a high surrogate has no partner and its
        // U+FFFD stays.
        if (!(d.s < d.e && *d.s == '&'))
            high = false;
        if (!SvUTF8(sv) && repl_utf8) {
            /* the replacement may point into the entity table, never into
             * this string, so it survives the upgrade */
            S_upgrade(&d);
            if (high || hs)
                hs = NULL;
        }
        // A Latin-1 replacement is widened before it enters a UTF-8 string: 0xE9 becomes C3 A9. If
        // the two counts agree it is plain ASCII, and the common copy below serves.
        if (SvUTF8(sv) && !repl_utf8) {
            STRLEN i, n = 0;
            for (i = 0; i < repl_len; i++)
                n += ((U8)repl[i] >= 0x80) ? 2 : 1;
            if (n != repl_len) {
                char *up;
                STRLEN k = 0;
                Newx(up, n, char);
                for (i = 0; i < repl_len; i++) {
                    const U8 c = (U8)repl[i];
                    if (c < 0x80)
                        up[k++] = (char)c;
                    else {
                        up[k++] = (char)(0xC0 | (c >> 6));
                        up[k++] = (char)(0x80 | (c & 0x3F));
                    }
                }
                if ((STRLEN)(d.s - d.t) < n)
                    grow_gap(&d, n);
                Copy(up, d.t, n, char);
                Safefree(up);
                d.t += n;
                hs = NULL;
                continue;
            }
        }
        if ((STRLEN)(d.s - d.t) < repl_len)
            grow_gap(&d, repl_len);
        if (high)
            hs = d.t;
        else
            hs = NULL;
        Copy(repl, d.t, repl_len, char);
        d.t += repl_len;
    }
    SvCUR_set(sv, (STRLEN)(d.t - d.base));
    *d.t = '\0';
    return sv;
}

// Pure ASCII and an empty chunk both give false, since neither shows an encoding.
bool probably_utf8_chunk(const char *s, STRLEN len)
{
    const U8 *const b = (const U8 *)s;
    const U8 *e = b + len, *q = e;
    const U8 *p;
    while (q > b && (q[-1] & 0xC0) == 0x80)
        q--;
    // A last character cut off by the end of the chunk is left out of the test. After "abc", E2 82
    // is two bytes where E2 announces three, so e moves back to just behind "abc".
    if (q > b && q[-1] >= 0xC0 && q[-1] <= 0xFD) {
        const STRLEN stepped = (STRLEN)(e - q) + 1;
        if (stepped != UTF8SKIP(q - 1))
            e = q - 1;
    }
    else
        e = q;
    for (p = b; p < e; p++)
        if (*p >= 0x80)
            break;
    if (p == e)
        return false;
    return Zarn_is_utf8_string(b, (STRLEN)(e - b));
}

ZN_END_EXTERN_C
