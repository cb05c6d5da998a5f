/* utf8_swash.cpp: swash lookups: the swatch of a character's block, built
 * from the swash's LIST and EXTRAS on first use and cached in the swash
 * hash under the block's UTF-8 prefix, with a one-entry cache in front.
 */
#include "zarn.h"

#include <string.h>

// Turns a character into its property bit or mapped value. Zarn_swash_fetch splits the UTF-8 form
// into a prefix, which names a block of 64 characters (128 for ASCII), and an offset inside it. It
// tries the last block used, then the swash hash, and at last calls S_swash_get, which parses
// LIST, combines EXTRAS by calling itself and returns a fresh swatch for the hash to keep. The
// ZN_last_swash variables have to change together, as they describe one and the same swatch.
ZN_START_EXTERN_C

STRLEN ZN_last_swash_klen;
U8 ZN_last_swash_key[12];
// Borrowed from the swatch in the hash, not owned, so it holds good just as long as that string
// buffer does.
U8 *ZN_last_swash_tmps;
STRLEN ZN_last_swash_slen;

static U32 S_be_get(const U8 *p, int width)
{
    switch (width) {
    case 8: return p[0];
    case 16: return ((U32)p[0] << 8) | p[1];
    default: return ((U32)p[0] << 24) | ((U32)p[1] << 16) | ((U32)p[2] << 8) | p[3];
    }
}

static void S_be_put(U8 *p, int width, U32 v)
{
    switch (width) {
    case 8: p[0] = (U8)v; break;
    case 16: p[0] = (U8)(v >> 8); p[1] = (U8)v; break;
    default: p[0] = (U8)(v >> 24); p[1] = (U8)(v >> 16); p[2] = (U8)(v >> 8); p[3] = (U8)v;
    }
}

static SV *S_hv_value(HV *hv, const char *key)
{
    SV **const svp = Zarn_hv_fetch(hv, key, (I32)strlen(key), FALSE);
    if (!svp)
        return NULL;
    SvGETMAGIC(*svp);
    return *svp;
}

static UV S_hex(const U8 **lp, const U8 *e, bool *got)
{
    STRLEN len = (STRLEN)(e - *lp);
    // A bad digit ends the number quietly and len comes back as the digits read, so *lp stops at
    // the separator: "0061" before a tab gives 0x61. No digits at all leaves *lp in place and *got
    // false.
    I32 flags = SCAN_NO_PREFIX | SCAN_QUIET_BAD_DIGIT;
    NV nv;
    const UV v = Zarn_grok_hex((const char *)*lp, &len, &flags, &nv);
    *got = len > 0;
    *lp += len;
    return v;
}

static SV *S_swash_get(SV *swash, UV start, UV span)
{
    HV *const hv = (HV *)SvRV(swash);
    const UV end = start + span;
    SV *const listsv = S_hv_value(hv, "LIST");
    SV *const typesv = S_hv_value(hv, "TYPE");
    SV *const bitssv = S_hv_value(hv, "BITS");
    SV *const nonesv = S_hv_value(hv, "NONE");
    SV *const extrassv = S_hv_value(hv, "EXTRAS");
    const UV bits = bitssv ? SvUV(bitssv) : 0;
    const UV none = nonesv ? SvUV(nonesv) : 0;
    STRLEN tlen = 0;
    const char *const type = typesv ? SvPV_const(typesv, tlen) : "";
    const bool is_map = tlen >= 2 && type[0] == 'T' && type[1] == 'o';
    const int width = (int)bits;

    if (bits != 1 && bits != 8 && bits != 16 && bits != 32)
        Zarn_croak("panic: swash_get doesn't expect bits %lu", (unsigned long)bits);

    // A 64-character block takes 8 bytes at 1 bit and 256 at 32 bits. Zarn_swash_fetch later works
    // out the width from this length, so it must be exact; the extra byte is a terminator outside
    // SvCUR.
    const STRLEN slen = bits == 1 ? (span + 7) / 8 : span * bits / 8;
    SV *const swatch = Zarn_newSV(slen + 1);
    SvPOK_on(swatch);
    U8 *const s = (U8 *)SvPVX(swatch);
    memset(s, 0, slen + 1);
    SvCUR_set(swatch, slen);
    // Cells that no line covers must read as none rather than 0.
    if (bits > 1 && none)
        for (UV i = 0; i < span; i++)
            S_be_put(s + i * (bits / 8), width, (U32)none);

    STRLEN llen = 0;
    const U8 *l = listsv ? (const U8 *)SvPV_const(listsv, llen) : (const U8 *)"";
    const U8 *const lend = l + llen;
    while (l < lend) {
        bool got;
        const U8 *const line = l;
        const U8 *eol = (const U8 *)memchr(l, '\n', (size_t)(lend - l));
        if (!eol)
            eol = lend;
        UV min = S_hex(&l, eol, &got);
        if (!got) {
            l = eol + 1;
            continue;
        }
        UV max = min, val = 0;
        if (l < eol && (*l == ' ' || *l == '\t')) {
            l++;
            const U8 *const save = l;
            max = S_hex(&l, eol, &got);
            // The last code point may be left out: in 0061, two tabs, 0041 there are no digits
            // after the first tab, so max stays 0x61 and 0x41 is read as the value.
            if (!got) {
                max = min;
                l = save;
            }
            if (bits > 1) {
                if (l < eol && (*l == ' ' || *l == '\t')) {
                    l++;
                    val = S_hex(&l, eol, &got);
                } else if (is_map) {
                    Zarn_croak("%s: illegal mapping '%.*s'", type, (int)(eol - line), line);
                }
            }
        } else if (bits > 1 && is_map) {
            Zarn_croak("%s: illegal mapping '%.*s'", type, (int)(eol - line), line);
        }
        (void)line;
        l = eol + 1;
        if (max < start)
            continue;
        if (min >= end)
            continue;   /* not "break": a list built out of order still counts */
        if (bits == 1) {
            // Clipped to the block. Bits count from the low end of a byte: 0x41 in the block at 0
            // has offset 65, so it is bit 1 of byte 8.
            for (UV c = min < start ? start : min; c <= max && c < end; c++) {
                const UV off = c - start;
                s[off >> 3] |= (U8)(1 << (off & 7));
            }
        } else {
            if (min < start) {
                // The value has to move along with the clipped start: 430 to 44f mapped to 410, in
                // the block at 440, begins with 410 + 10 = 420, all in hex. When none is set,
                // values from none up stay fixed across the range.
                if (!none || val < none)
                    val += start - min;
                min = start;
            }
            for (UV c = min; c <= max && c < end; c++) {
                S_be_put(s + (c - start) * (bits / 8), width, (U32)val);
                if (!(none && val >= none))
                    val++;
            }
        }
    }

    if (extrassv) {
        STRLEN xlen;
        const char *x = SvPV_const(extrassv, xlen);
        const char *const xend = x + xlen;
        while (x < xend) {
            const char *eol = (const char *)memchr(x, '\n', (size_t)(xend - x));
            if (!eol)
                eol = xend;
            const char op = *x;
            if (op == '+' || op == '!' || op == '-' || op == '&') {
                // The rest of the line is the key of another swash in this same hash; an entry
                // that is not a reference to a hash is skipped.
                SV **const osvp = Zarn_hv_fetch(hv, x + 1, (I32)(eol - x - 1), FALSE);
                if (osvp && SvROK(*osvp) && SvTYPE(SvRV(*osvp)) == SVt_PVHV) {
                    SV *const other = *osvp;
                    SV *const obitssv = S_hv_value((HV *)SvRV(other), "BITS");
                    const UV obits = obitssv ? SvUV(obitssv) : 0;
                    if (obits > bits)
                        Zarn_croak("panic: swash_get found swatch size mismatch");
                    SV *const osw = S_swash_get(other, start, span);
                    const U8 *const o = (const U8 *)SvPVX(osw);
                    const STRLEN olen = SvCUR(osw);
                    if (!olen)
                        Zarn_croak("panic: swash_get got improper swatch");
                    // Whole bytes can be combined, eight characters at a time, when both are 1 bit
                    // wide. Lines act in order on the result so far, so '-' before '+' can differ
                    // from the reverse.
                    if (bits == 1 && obits == 1) {
                        if (olen != slen)
                            Zarn_croak("panic: swash_get found swatch length mismatch");
                        for (STRLEN i = 0; i < slen; i++)
                            switch (op) {
                            case '+': s[i] |= o[i]; break;
                            case '!': s[i] |= (U8)~o[i]; break;
                            case '-': s[i] &= (U8)~o[i]; break;
                            default: s[i] &= o[i]; break;
                            }
                    } else {
                        for (UV i = 0; i < span; i++) {
                            // Other widths go character by character; a 1-bit partner counts as 0
                            // or 1, and where the operator has no effect the cell keeps its value.
                            const U32 ov = obits == 1 ? (U32)((o[i >> 3] >> (i & 7)) & 1)
                                                      : S_be_get(o + i * (obits / 8), (int)obits);
                            U32 set;
                            bool change = TRUE;
                            if (op == '+' && ov)
                                set = ov;
                            else if (op == '!' && !ov)
                                set = 1;
                            else if (op == '-' && ov)
                                set = 0;
                            else if (op == '&' && !ov)
                                set = 0;
                            else
                                change = FALSE, set = 0;
                            if (!change)
                                continue;
                            if (bits == 1) {
                                if (set)
                                    s[i >> 3] |= (U8)(1 << (i & 7));
                                else
                                    s[i >> 3] &= (U8) ~(1 << (i & 7));
                            } else {
                                S_be_put(s + i * (bits / 8), width, set);
                            }
                        }
                    }
                    SvREFCNT_dec(osw);
                }
            }
            x = eol + 1;
        }
    }
    return swatch;
}

UV Zarn_swash_fetch(SV *swash, const U8 *ptr, bool do_utf8)
{
    HV *const hv = (HV *)SvRV(swash);
    U8 tmputf8[2];
    UV off;
    STRLEN span;
    const U8 *tmps = NULL;
    STRLEN slen = 0;

    if (!do_utf8 && *ptr >= 0x80) {
        tmputf8[0] = UTF8_EIGHT_BIT_HI(*ptr);
        tmputf8[1] = UTF8_EIGHT_BIT_LO(*ptr);
        ptr = tmputf8;
    }
    // All but the last byte form the key: 0x440 is D1 80, so the key is D1 and the offset 0. ASCII
    // has an empty key.
    STRLEN klen = (STRLEN)UTF8SKIP(ptr) - 1;
    if (klen > sizeof ZN_last_swash_key)
        klen = sizeof ZN_last_swash_key;
    if (klen == 0) {
        span = 128;
        off = ptr[0];
    } else {
        span = 64;
        off = ptr[klen] & 0x3F;
    }
    if (hv == ZN_last_swash_hv && klen == ZN_last_swash_klen
        && (!klen || memcmp(ptr, ZN_last_swash_key, klen) == 0)) {
        tmps = ZN_last_swash_tmps;
        slen = ZN_last_swash_slen;
    } else {
        // A nonempty prefix starts with a lead byte, so it can't clash with ASCII keys such as
        // LIST in the same hash.
        SV **svp = Zarn_hv_fetch(hv, (const char *)ptr, (I32)klen, FALSE);
        if (!svp || !SvPOK(*svp) || !SvPVX(*svp)) {
            const UV code = Zarn_utf8n_to_uvuni(ptr, UTF8_MAXBYTES, NULL,
                                                ckWARN(WARN_UTF8) ? 0 : UTF8_ALLOW_ANY);
            SV *const swatch = S_swash_get(swash, klen ? code & ~(UV)0x3F : 0, span);
            if (ZN_curcop == &ZN_compiling)
                CopHINTS_set(&ZN_compiling, ZN_hints);
            svp = Zarn_hv_store(hv, (const char *)ptr, (I32)klen, swatch, 0);
            // The hash now owns the swatch. One bit per character is the least it may hold, or the
            // offsets below would read past it.
            if (!svp || !SvPOK(*svp) || SvCUR(*svp) * 8 < span)
                Zarn_croak("panic: swash_fetch got improper swatch");
        }
        tmps = (const U8 *)SvPVX(*svp);
        slen = SvCUR(*svp);
        ZN_last_swash_hv = hv;
        ZN_last_swash_klen = klen;
        if (klen)
            memcpy(ZN_last_swash_key, ptr, klen);
        ZN_last_swash_tmps = (U8 *)tmps;
        ZN_last_swash_slen = slen;
    }

    // Bits per character follow from the length: 8 * 8 / 64 is 1 and 256 * 8 / 64 is 32.
    switch (slen * 8 / span) {
    case 1: return (tmps[off >> 3] >> (off & 7)) & 1;
    case 8: return tmps[off];
    case 16: return S_be_get(tmps + 2 * off, 16);
    case 32: return S_be_get(tmps + 4 * off, 32);
    }
    Zarn_croak("panic: swash_fetch got swatch of unexpected bit width");
    return 0;
}

ZN_END_EXTERN_C
