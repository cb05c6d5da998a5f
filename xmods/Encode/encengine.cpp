/* encengine.cpp: the page-graph walk behind every table-driven encoding.
 * It reads only the tables and the source; what it learns of a table's
 * paths is kept aside for the next calls.
 */
#include "encode.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define CACHE_BITS 5

#define I4(b) (U8)(b), (U8)((b) + 1), (U8)((b) + 2), (U8)((b) + 3)
#define I16(b) I4(b), I4((b) + 4), I4((b) + 8), I4((b) + 12)
static const U8 S_identity[256] = {
    I16(0x00), I16(0x10), I16(0x20), I16(0x30), I16(0x40), I16(0x50), I16(0x60), I16(0x70),
    I16(0x80), I16(0x90), I16(0xA0), I16(0xB0), I16(0xC0), I16(0xD0), I16(0xE0), I16(0xF0),
};

namespace {

/* A byte -> entry index for pages with many entries (lead bytes, UTF-8
 * second bytes), kept on the stack for one call; a found entry is the one
 * the scan would find. */
struct PageCache {
    const encoding_page_entry *page[1 << CACHE_BITS];
    const encoding_page_entry *pend[1 << CACHE_BITS];
    unsigned cost[1 << CACHE_BITS];
    U8 idx[1 << CACHE_BITS][256];
};

inline const encoding_page_entry *find_entry(PageCache &c, const encoding_page_entry *page,
                                             unsigned byte)
{
    if (byte <= page->max_byte)
        return page;
    const unsigned slot = (unsigned)(((uintptr_t)page >> 2) * 2654435761u) >> (32 - CACHE_BITS);
    if (c.page[slot] == page)
        return page + c.idx[slot][byte];
    const encoding_page_entry *e = page + 1;
    while (byte > e->max_byte)
        e++;
    /* index a page once its scans have cost about as much as indexing
     * it: short pages and rare ones never are */
    if (c.pend[slot] != page) {
        c.pend[slot] = page;
        c.cost[slot] = 0;
    }
    c.cost[slot] += (unsigned)(e - page);
    if (c.cost[slot] >= 384) {
        const encoding_page_entry *p = page;
        U8 *const idx = c.idx[slot];
        for (unsigned b = 0; b < 256; b++) {
            while (b > p->max_byte)
                p++;
            idx[b] = (U8)(p - page);
        }
        c.page[slot] = page;
    }
    return e;
}

/* the end of the ASCII bytes from run on, stop at the latest; a word at a time */
inline const U8 *ascii_end(const U8 *run, const U8 *stop)
{
    while ((STRLEN)(stop - run) >= 4) {
        U32 w;
        memcpy(&w, run, 4);
        if (w & 0x80808080u)
            break;
        run += 4;
    }
    while (run < stop && *run < 0x80)
        run++;
    return run;
}

/* A character's outcome kept in a word: its output bytes (up to three,
 * the first lowest) and their count above them; FLAT_NONE leaves the
 * character to the walk. */
const U32 FLAT_NONE = 0x80000000u;

/* the walk's outcome for the n bytes of one character from the start page:
 * each step exact and counting down to the character's end, the output
 * three bytes at most, the path back at the start page */
U32 packed_walk(const encoding_page_entry *start, const U8 *b, unsigned n)
{
    const encoding_page_entry *page = start;
    U32 out = 0;
    unsigned olen_total = 0;
    for (unsigned i = 0; i < n; i++) {
        const encoding_page_entry *e = page;
        while (b[i] > e->max_byte)
            e++;
        const unsigned count = e->source_length & 0x7F;
        if (b[i] < e->min_byte || count != n - i || (e->source_length & 0x80))
            return FLAT_NONE;
        const unsigned olen = e->output_length;
        if (olen_total + olen > 3)
            return FLAT_NONE;
        const U8 *const o = e->output + (STRLEN)(b[i] - e->min_byte) * olen;
        for (unsigned k = 0; k < olen; k++)
            out |= (U32)o[k] << (8 * olen_total++);
        page = e->next_page;
    }
    if (page != start || !olen_total)
        return FLAT_NONE;
    return out | (U32)olen_total << 24;
}

/* a kept outcome's bytes written at d; the place after them */
inline U8 *put_packed(U8 *d, U32 v)
{
    const unsigned len = v >> 24;
    d[0] = (U8)v;
    if (len > 1) {
        d[1] = (U8)(v >> 8);
        if (len > 2)
            d[2] = (U8)(v >> 16);
    }
    return d + len;
}

/* Each byte's one step from a start page, for the bytes that are a whole
 * exact character coming back to that page (a one-byte character set's
 * every byte, the ASCII of others): len 0 leaves the byte to the walk.
 * The first byte of a two-byte character is marked in lead, and the
 * outcome of each pair of bytes is kept in pairs as met, as the map of
 * the characters-to-bytes direction keeps code points.  Kept for the
 * first start pages met. */
struct ByteFlat {
    const encoding_page_entry *start;
    bool ascii_same;                   /* ASCII maps to itself */
    U8 len[256];
    U8 out[256][4];
    bool lead[256];
    U32 *pairs;                        /* 0: not looked at yet */
};

ByteFlat S_byte_flat[16];
unsigned S_byte_flat_used;

ByteFlat *byte_flat_of(const encoding_page_entry *start)
{
    for (unsigned i = 0; i < S_byte_flat_used; i++)
        if (S_byte_flat[i].start == start)
            return &S_byte_flat[i];
    if (S_byte_flat_used == sizeof S_byte_flat / sizeof S_byte_flat[0])
        return NULL;
    ByteFlat *const f = &S_byte_flat[S_byte_flat_used++];
    f->start = start;
    f->ascii_same = true;
    f->pairs = NULL;
    const encoding_page_entry *e = start;
    for (unsigned b = 0; b < 256; b++) {
        while (b > e->max_byte)
            e++;
        const unsigned olen = e->output_length;
        f->len[b] = 0;
        f->lead[b] = b >= e->min_byte && e->source_length == 2;
        if (b >= e->min_byte && e->source_length == 1 && e->next_page == start && olen >= 1
            && olen <= 4) {
            memcpy(f->out[b], e->output + (STRLEN)(b - e->min_byte) * olen, olen);
            f->len[b] = (U8)olen;
        }
        if (b < 0x80 && (f->len[b] != 1 || f->out[b][0] != b))
            f->ascii_same = false;
    }
    return f;
}

template <bool DST, bool TERM>
int walk(const encoding_page_entry *start, const U8 *src, STRLEN *slen, U8 *dst, STRLEN dlen,
         STRLEN *dout, int approx, const U8 *term, STRLEN tlen)
{
    const U8 *s = src;
    const U8 *const send = src + *slen;
    const U8 *last = src;
    U8 *d = dst;
    U8 *const dend = dst + dlen;
    U8 *dlast = dst;
    const encoding_page_entry *page = start;
    int code = 0;
    const encoding_page_entry *seen = NULL;   /* last entry tested for identity */
    bool seen_identity = false;
    /* the characters a byte table answers for, until the first it does not */
    if (DST && !TERM) {
        if (ByteFlat *const f = byte_flat_of(start)) {
            while (s < send && dend - d >= 4) {
                const U8 c = *s;
                if (c < 0x80 && f->ascii_same) {
                    const U8 *const run =
                        ascii_end(s + 1, send - s <= dend - d ? send : s + (dend - d));
                    memcpy(d, s, (STRLEN)(run - s));
                    d += run - s;
                    s = run;
                    continue;
                }
                const unsigned n = f->len[c];
                if (!n) {
                    /* a two-byte character, from the pairs met so far */
                    if (!f->lead[c] || send - s < 2)
                        break;
                    if (!f->pairs && !(f->pairs = (U32 *)calloc(0x10000, sizeof(U32))))
                        break;
                    U32 *const slot = &f->pairs[(unsigned)c << 8 | s[1]];
                    if (!*slot)
                        *slot = packed_walk(start, s, 2);
                    const U32 v = *slot;
                    if (v == FLAT_NONE)
                        break;
                    d = put_packed(d, v);
                    s += 2;
                    continue;
                }
                const U8 *const o = f->out[c];
                switch (n) {   /* nothing past what is reported is written */
                case 4: d[3] = o[3]; /* fall through */
                case 3: d[2] = o[2]; /* fall through */
                case 2: d[1] = o[1]; /* fall through */
                default: d[0] = o[0];
                }
                d += n;
                s++;
            }
            last = s;
            dlast = d;
            if (s == send) {
                *slen = (STRLEN)(last - src);
                *dout = (STRLEN)(d - dst);
                return 0;
            }
        }
    }
    PageCache cache;
    memset(cache.page, 0, sizeof cache.page);
    memset(cache.pend, 0, sizeof cache.pend);

    while (s < send) {
        const U8 byte = *s;
        const encoding_page_entry *const e = find_entry(cache, page, byte);
        if (byte < e->min_byte) {
            code = ENCODE_NOREP;
            break;
        }
        const unsigned count = e->source_length & 0x7F;
        if (count == 0 || ((e->source_length & 0x80) && !approx)) {
            code = ENCODE_NOREP;
            break;
        }
        if (count > (STRLEN)(send - s)) {
            code = ENCODE_PARTIAL;
            break;
        }
        const unsigned olen = e->output_length;
        /* A run of one-byte characters mapping one to one that stay on
         * this page (ASCII above all) is copied without the per-byte
         * bookkeeping; a terminator needs the per-character check. */
        if (!TERM && count == 1 && olen == 1 && e->next_page == page
            && !(e->source_length & 0x80)) {
            const U8 *const out = e->output - e->min_byte;
            const U8 lo = e->min_byte, hi = e->max_byte;
            const U8 *run = s;
            if (lo == 0 && hi == 0x7F) {
                while ((STRLEN)(send - run) >= 8) {
                    U32 w[2];
                    memcpy(w, run, 8);
                    if ((w[0] | w[1]) & 0x80808080u)
                        break;
                    run += 8;
                }
            }
            while (run < send && *run >= lo && *run <= hi)
                run++;
            STRLEN n = (STRLEN)(run - s);
            if (DST) {
                const STRLEN room = (STRLEN)(dend - d);
                if (n > room)
                    n = room;
                /* most such entries map bytes to themselves: copy those */
                if (e != seen) {
                    seen = e;
                    seen_identity = memcmp(e->output, S_identity + lo, (STRLEN)(hi - lo) + 1) == 0;
                }
                if (seen_identity)
                    memcpy(d, s, n);
                else
                    for (STRLEN i = 0; i < n; i++)
                        d[i] = out[s[i]];
            }
            d += n;
            s += n;
            last = s;
            dlast = d;
            if (DST && s < run) {
                code = ENCODE_NOSPACE;
                break;
            }
            continue;
        }
        if (olen) {
            if (DST) {
                if ((STRLEN)(dend - d) < olen) {
                    code = ENCODE_NOSPACE;
                    break;
                }
                const U8 *const o = e->output + (STRLEN)(byte - e->min_byte) * olen;
                /* short outputs dominate: avoid the call */
                switch (olen) {
                case 4: d[3] = o[3]; /* fall through */
                case 3: d[2] = o[2]; /* fall through */
                case 2: d[1] = o[1]; /* fall through */
                case 1: d[0] = o[0]; break;
                default: memcpy(d, o, olen);
                }
            }
            d += olen;
        }
        s++;
        if (count == 1) {
            if (approx && (e->source_length & 0x80))
                code = ENCODE_FALLBACK;
            last = s;
            if (TERM && DST && (STRLEN)(d - dlast) == tlen && memcmp(dlast, term, tlen) == 0) {
                code = ENCODE_FOUND_TERM;
                break;
            }
            dlast = d;
        }
        page = e->next_page;
    }
    *slen = (STRLEN)(last - src);
    *dout = (STRLEN)(d - dst);
    return code;
}

}  // namespace

int do_encode(const encoding_page_entry *start, const U8 *src, STRLEN *slen,
              U8 *dst, STRLEN dlen, STRLEN *dout, int approx,
              const U8 *term, STRLEN tlen)
{
    if (*slen == 0) {
        *dout = 0;
        return 0;
    }
    if (dst)
        return term ? walk<true, true>(start, src, slen, dst, dlen, dout, approx, term, tlen)
                    : walk<true, false>(start, src, slen, dst, dlen, dout, approx, term, tlen);
    return term ? walk<false, true>(start, src, slen, dst, dlen, dout, approx, term, tlen)
                : walk<false, false>(start, src, slen, dst, dlen, dout, approx, term, tlen);
}

/* ---- characters to bytes straight from a map ----
 *
 * Encoding walks three pages for each character of CJK text.  A page
 * graph that leads from internal (UTF-8) text into bytes gives each code
 * point of the Basic Multilingual Plane the same path every time, so the
 * path's outcome is kept, per code point, in a map filled as characters
 * are met: a character maps there when its path is exact (no fallback),
 * writes one to three bytes and ends back at the start page.  Anything
 * else (no mapping, a fallback, a longer output, text that is not well
 * formed, a terminator to find) is left to the walk, from that character
 * on, as before. */

namespace {

struct FlatMap {
    const encoding_page_entry *start;
    U32 *map;                          /* 0: not looked at yet */
    bool ascii_same;                   /* ASCII maps to itself */
};

FlatMap S_flat[32];
unsigned S_flat_used;

U32 flat_char(const encoding_page_entry *start, UV cp);

const FlatMap *flat_map_of(const encoding_page_entry *start)
{
    for (unsigned i = 0; i < S_flat_used; i++)
        if (S_flat[i].start == start)
            return &S_flat[i];
    if (S_flat_used == sizeof S_flat / sizeof S_flat[0])
        return NULL;
    U32 *const map = (U32 *)calloc(0x10000, sizeof(U32));
    if (!map)
        return NULL;
    FlatMap *const f = &S_flat[S_flat_used++];
    f->start = start;
    f->map = map;
    f->ascii_same = true;
    for (UV cp = 0; cp < 0x80; cp++) {
        map[cp] = flat_char(start, cp);
        if (map[cp] != ((U32)cp | 1u << 24))
            f->ascii_same = false;
    }
    return f;
}

/* the walk's outcome for one code point, from the start page */
U32 flat_char(const encoding_page_entry *start, UV cp)
{
    U8 b[3];
    unsigned n;
    if (cp < 0x80) {
        b[0] = (U8)cp;
        n = 1;
    } else if (cp < 0x800) {
        b[0] = (U8)(0xC0 | (cp >> 6));
        b[1] = (U8)(0x80 | (cp & 0x3F));
        n = 2;
    } else {
        b[0] = (U8)(0xE0 | (cp >> 12));
        b[1] = (U8)(0x80 | ((cp >> 6) & 0x3F));
        b[2] = (U8)(0x80 | (cp & 0x3F));
        n = 3;
    }
    return packed_walk(start, b, n);
}

/* Converts the characters the map answers for; returns the bytes read,
 * *dout the bytes written. */
STRLEN flat_prefix(const encoding_page_entry *start, const U8 *src, STRLEN slen, U8 *dst,
                   STRLEN dlen, STRLEN *dout)
{
    const FlatMap *const f = flat_map_of(start);
    const U8 *s = src;
    const U8 *const send = src + slen;
    U8 *d = dst;
    U8 *const dend = dst + dlen;
    if (f) {
        U32 *const map = f->map;
        while (s < send && dend - d >= 3) {
            const U8 c = *s;
            UV cp;
            unsigned n;
            if (c < 0x80 && f->ascii_same) {
                /* a run of ASCII copied as it is */
                const U8 *const run = ascii_end(s + 1, send - s <= dend - d ? send : s + (dend - d));
                memcpy(d, s, (STRLEN)(run - s));
                d += run - s;
                s = run;
                continue;
            }
            if (c < 0x80) {
                cp = c;
                n = 1;
            } else if (c >= 0xC2 && c < 0xE0) {
                if (send - s < 2 || (s[1] & 0xC0) != 0x80)
                    break;
                cp = ((UV)(c & 0x1F) << 6) | (s[1] & 0x3F);
                n = 2;
            } else if (c >= 0xE0 && c < 0xF0) {
                if (send - s < 3)
                    break;
                const unsigned c1 = s[1] ^ 0x80, c2 = s[2] ^ 0x80;
                /* both continuation bytes in one test; then the overlong
                 * and surrogate forms, rare */
                if ((c1 | c2) > 0x3F)
                    break;
                cp = ((UV)(c & 0x0F) << 12) | ((UV)c1 << 6) | c2;
                if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))
                    break;
                n = 3;
            } else {
                break;
            }
            U32 v = map[cp];
            if (!v)
                map[cp] = v = flat_char(start, cp);
            if (v & FLAT_NONE)
                break;
            d = put_packed(d, v);
            s += n;
        }
    }
    *dout = (STRLEN)(d - dst);
    return (STRLEN)(s - src);
}

}  // namespace

int do_encode_from_utf8(const encoding_page_entry *start, const U8 *src, STRLEN *slen,
                        U8 *dst, STRLEN dlen, STRLEN *dout, int approx,
                        const U8 *term, STRLEN tlen)
{
    /* short texts are not worth a map; terminators need the walk's check */
    if (!dst || term || *slen < 64)
        return do_encode(start, src, slen, dst, dlen, dout, approx, term, tlen);
    STRLEN done_out;
    const STRLEN done = flat_prefix(start, src, *slen, dst, dlen, &done_out);
    STRLEN rest = *slen - done, rest_out = 0;
    const int code = do_encode(start, src + done, &rest, dst + done_out, dlen - done_out, &rest_out,
                               approx, term, tlen);
    *slen = done + rest;
    *dout = done_out + rest_out;
    return code;
}
