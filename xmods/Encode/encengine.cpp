/* encengine.cpp: the page-graph walk behind every table-driven encoding.
 * It allocates nothing and reads only the tables and the source.
 */
#include "encode.h"

#include <string.h>

int do_encode(const encoding_page_entry *start, const U8 *src, STRLEN *slen,
              U8 *dst, STRLEN dlen, STRLEN *dout, int approx,
              const U8 *term, STRLEN tlen)
{
    const U8 *s = src;
    const U8 *const send = src + *slen;
    const U8 *last = src;
    U8 *d = dst;
    U8 *const dend = dst + dlen;
    U8 *dlast = dst;
    const encoding_page_entry *page = start;
    int code = 0;

    if (s >= send) {
        *slen = 0;
        *dout = 0;
        return 0;
    }
    while (s < send) {
        const U8 byte = *s;
        const encoding_page_entry *e = page;
        while (byte > e->max_byte)
            e++;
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
        if (count == 1 && olen == 1 && e->next_page == page && !term
            && !(e->source_length & 0x80)) {
            const U8 *const out = e->output - e->min_byte;
            const U8 lo = e->min_byte, hi = e->max_byte;
            const U8 *run = s;
            while (run < send && *run >= lo && *run <= hi)
                run++;
            STRLEN n = (STRLEN)(run - s);
            if (dst) {
                const STRLEN room = (STRLEN)(dend - d);
                if (n > room)
                    n = room;
                for (STRLEN i = 0; i < n; i++)
                    d[i] = out[s[i]];
            }
            d += n;
            s += n;
            last = s;
            dlast = d;
            if (dst && s < run) {
                code = ENCODE_NOSPACE;
                break;
            }
            continue;
        }
        if (olen) {
            if (!dst)
                d += olen;
            else if ((STRLEN)(dend - d) < olen) {
                code = ENCODE_NOSPACE;
                break;
            }
            else {
                memcpy(d, e->output + (STRLEN)(byte - e->min_byte) * olen, olen);
                d += olen;
            }
        }
        s++;
        if (count == 1) {
            if (approx && (e->source_length & 0x80))
                code = ENCODE_FALLBACK;
            last = s;
            if (term && dst && (STRLEN)(d - dlast) == tlen && memcmp(dlast, term, tlen) == 0) {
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
