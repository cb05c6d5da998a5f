/* mimecode.cpp: Base64 (RFC 2045) and quoted-printable coding.
 *
 * The Base64 coders and the quoted-printable decoder write into a buffer
 * sized from a bound computed first; the quoted-printable encoder grows
 * its buffer towards the projected final size.
 */
#include "mimecode.h"

#include <string.h>

// Converts byte strings to and from Base64 and quoted-printable without touching interpreter
// values. The Base64 side works in groups of three bytes and four characters, with a fast loop for
// regular input and a slower path for line ends, stray characters and padding. The
// quoted-printable encoder copies runs of plain characters, breaks lines at 76 columns and escapes
// the rest, sending all output through helpers that make room first. Its decoder holds back white
// space until the next byte shows whether it is padding. The decoders map characters through
// 256-entry tables, so any byte value is a valid index.
static const char basis_64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Markers for a character outside the alphabet and for "=". Both have the top two bits set while
// real values stay below 64, so a test against 0xc0 finds either one.
#define XX 255
#define EQ 254
static const unsigned char index_64[256] = {
    XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX,
    XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX,
    XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,62, XX,XX,XX,63,
    52,53,54,55, 56,57,58,59, 60,61,XX,XX, XX,EQ,XX,XX,
    XX, 0, 1, 2,  3, 4, 5, 6,  7, 8, 9,10, 11,12,13,14,
    15,16,17,18, 19,20,21,22, 23,24,25,XX, XX,XX,XX,XX,
    XX,26,27,28, 29,30,31,32, 33,34,35,36, 37,38,39,40,
    41,42,43,44, 45,46,47,48, 49,50,51,XX, XX,XX,XX,XX,
    XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX,
    XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX,
    XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX,
    XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX,
    XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX,
    XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX,
    XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX,
    XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX, XX,XX,XX,XX,
};

#define MAX_LINE 76
#define GROUPS_PER_LINE (MAX_LINE / 4)

size_t b64_encoded_len(size_t n, size_t eollen)
{
    // The group count is rounded up without computing n + 2, which could wrap. For n = 58 and a
    // one-byte EOL: 20 groups, 80 characters, 79 / 76 + 1 = 2 lines, 82 bytes in all. Empty input
    // is answered separately because rlen - 1 would wrap.
    const size_t rlen = (n / 3 + (n % 3 != 0)) * 4;
    return rlen ? rlen + ((rlen - 1) / MAX_LINE + 1) * eollen : 0;
}

size_t b64_encode(const unsigned char *in, size_t n, const char *eol, size_t eollen, char *out)
{
    char *o = out;
    // End of the whole three-byte groups; the one or two bytes left over are padded after the
    // loop.
    const unsigned char *const end3 = in + n - n % 3;
    int groups = 0;
    if (!n)
        return 0;
    while (in < end3) {
        /* a whole line at a time where the input allows it */
        if (groups == 0 && end3 - in >= 3 * GROUPS_PER_LINE && eollen) {
            int g;
            for (g = 0; g < GROUPS_PER_LINE; g++, in += 3, o += 4) {
                // Three bytes form one 24-bit number that is cut into four 6-bit indexes: "Man" is
                // 0x4D616E, giving 19, 22, 5, 46 and so "TWFu".
                const unsigned v = ((unsigned)in[0] << 16) | ((unsigned)in[1] << 8) | in[2];
                o[0] = basis_64[v >> 18];
                o[1] = basis_64[(v >> 12) & 63];
                o[2] = basis_64[(v >> 6) & 63];
                o[3] = basis_64[v & 63];
            }
            // The line end is written here only if more output follows. The last line gets its own
            // after the tail, so writing it here too would double it and overrun the computed
            // length.
            if (in < end3 || n % 3) {
                memcpy(o, eol, eollen);
                o += eollen;
            }
            continue;
        }
        if (eollen && groups == GROUPS_PER_LINE) {
            memcpy(o, eol, eollen);
            o += eollen;
            groups = 0;
        }
        {
            const unsigned v = ((unsigned)in[0] << 16) | ((unsigned)in[1] << 8) | in[2];
            o[0] = basis_64[v >> 18];
            o[1] = basis_64[(v >> 12) & 63];
            o[2] = basis_64[(v >> 6) & 63];
            o[3] = basis_64[v & 63];
        }
        in += 3;
        o += 4;
        groups++;
    }
    if (n % 3) {
        // With one byte left, c2 is 0 and two "=" follow: "M" becomes "TQ==". With two left, the
        // third character carries the low four bits of c2: "Ma" becomes "TWE=".
        const unsigned c1 = in[0], c2 = n % 3 == 2 ? in[1] : 0;
        if (eollen && groups == GROUPS_PER_LINE) {
            memcpy(o, eol, eollen);
            o += eollen;
        }
        o[0] = basis_64[c1 >> 2];
        o[1] = basis_64[((c1 & 3) << 4) | (c2 >> 4)];
        o[2] = n % 3 == 2 ? basis_64[(c2 & 15) << 2] : '=';
        o[3] = '=';
        o += 4;
    }
    memcpy(o, eol, eollen);
    o += eollen;
    return (size_t)(o - out);
}

// Dividing before multiplying keeps the product from wrapping. For n = 7 this gives 3 + 9 / 4 = 5,
// enough for one full group and an unpadded group of three characters. Skipped characters only
// make the real output shorter.
size_t b64_decoded_bound(size_t n)
{
    return n / 4 * 3 + (n % 4) * 3 / 4;
}

size_t b64_decode(const unsigned char *in, size_t n, unsigned char *out, int *warn)
{
    const unsigned char *const end = in + n;
    unsigned char *o = out;
    for (;;) {
        unsigned char c[4];
        int k = 0;
        /* runs of clean groups, the common case */
        while (end - in >= 4) {
            const unsigned a = index_64[in[0]], b = index_64[in[1]],
                           d2 = index_64[in[2]], d3 = index_64[in[3]];
            // One test covers all four characters. On a stray character or "=" nothing has been
            // consumed yet, so the gathering loop below rereads the same group.
            if ((a | b | d2 | d3) & 0xc0)
                break;
            o[0] = (unsigned char)((a << 2) | (b >> 4));
            o[1] = (unsigned char)((b << 4) | (d2 >> 2));
            o[2] = (unsigned char)((d2 << 6) | d3);
            o += 3;
            in += 4;
        }
        // Collects four values, dropping characters outside the alphabet such as line ends. "=" is
        // kept as a value so that its position can be judged.
        while (k < 4 && in < end) {
            const unsigned char v = index_64[*in++];
            if (v != XX)
                c[k++] = v;
        }
        if (k < 4) {
            if (k == 0)
                break;
            *warn |= B64_WARN_END;
            // A single value holds six bits, too few for a byte, so it is dropped.
            if (k < 2)
                break;
            // A short last group is completed with padding, so unpadded input still yields its
            // bytes: "TWE" is handled as "TWE=" and gives "Ma", with the end warning set.
            if (k == 2)
                c[2] = EQ;
            c[3] = EQ;
        }
        if (c[0] == EQ || c[1] == EQ) {
            *warn |= B64_WARN_PADDING;
            break;
        }
        *o++ = (unsigned char)((c[0] << 2) | ((c[1] & 0x30) >> 4));
        if (c[2] == EQ)
            break;
        *o++ = (unsigned char)(((c[1] & 0x0f) << 4) | ((c[2] & 0x3c) >> 2));
        if (c[3] == EQ)
            break;
        *o++ = (unsigned char)(((c[2] & 0x03) << 6) | c[3]);
    }
    return (size_t)(o - out);
}

/* ---- quoted-printable ---- */

static const char hexdigits[] = "0123456789ABCDEF";

// Tab and space count as plain here; qp_encode takes them back out of a run when they stand before
// a line end.
static inline int qp_plain(unsigned char c)
{
    return c == '\t' || (c >= ' ' && c <= '~' && c != '=');
}

/* room for K more bytes: grows to the projected final size, the output so
 * far scaled by how much of the input it came from */
static void qp_room(QPOut *q, size_t k, size_t consumed, size_t n)
{
    // One byte beyond K is always kept free for the caller's terminating NUL.
    if (q->cap - q->len < k + 1) {
        // With 300 bytes written from the first 100 of 1000, the projection is 3000, and the slack
        // below raises it to 3267. The product is taken in double so it cannot wrap. Before any
        // input is consumed, n itself is the guess.
        size_t want = consumed ? (size_t)((double)q->len * n / consumed) : n;
        if (want < q->len + k + 1)
            want = q->len + k + 1;
        want += want / 16 + 80;
        q->buf = q->grow(q->ud, want);
        q->cap = want;
    }
}

static void qp_put(QPOut *q, const void *p, size_t k, size_t consumed, size_t n)
{
    qp_room(q, k, consumed, n);
    memcpy(q->buf + q->len, p, k);
    q->len += k;
}

// Writes "=" and the line end, which a decoder removes again. The caller must reset its own column
// count.
static void qp_softbreak(QPOut *q, const char *eol, size_t eollen, size_t consumed, size_t n)
{
    qp_room(q, eollen + 1, consumed, n);
    q->buf[q->len++] = '=';
    memcpy(q->buf + q->len, eol, eollen);
    q->len += eollen;
}

void qp_encode(const unsigned char *in, size_t n, const char *eol, size_t eollen,
               int binmode, QPOut *q)
{
    const unsigned char *p = in, *const end = in + n;
    size_t linelen = 0;
    for (;;) {
        // Each pass copies one run of plain characters, possibly empty, and then handles the
        // single byte that stopped it. Trimmed white space is left for later passes, so "a", two
        // spaces and a newline become "a=20=20" and a newline.
        const unsigned char *r = p;
        size_t run;
        while (r < end && qp_plain(*r))
            r++;
        if (r == end || *r == '\n')
            while (r > p && (r[-1] == ' ' || r[-1] == '\t'))
                r--;   /* white space before a line end is escaped */
        run = (size_t)(r - p);
        if (run) {
            if (eollen) {
                /* room after the run for what must follow on its line: a
                 * line end, the final soft break "=", one escape before a
                 * line end, or an escape and a soft break.  In binary mode
                 * a newline is an escaped byte like any other. */
                size_t limit;
                if (r == end)
                    limit = MAX_LINE - 1;
                else if (*r == '\n' && !binmode)
                    limit = MAX_LINE;
                else if (r + 1 == end || (r[1] == '\n' && !binmode))
                    limit = MAX_LINE - 3;
                else
                    limit = MAX_LINE - 4;
                while (linelen + run > limit) {
                    // A broken line is filled to column 75, leaving the last column for "=". For
                    // 100 plain characters at the end of input, 75 go out before the break and 25
                    // after it. If the line already holds 75, only the break is written.
                    size_t len = linelen < MAX_LINE - 1 ? MAX_LINE - 1 - linelen : 0;
                    if (len > run)
                        len = run;
                    qp_put(q, p, len, (size_t)(p - in), n);
                    qp_softbreak(q, eol, eollen, (size_t)(p - in), n);
                    linelen = 0;
                    p += len;
                    run -= len;
                }
            }
            qp_put(q, p, run, (size_t)(p - in), n);
            linelen += run;
            p = r;
        }
        if (p == end)
            break;
        // A text newline is replaced by EOL. With an empty EOL or in binary mode it falls through
        // and is written as "=0A".
        if (*p == '\n' && eollen && !binmode) {
            qp_put(q, eol, eollen, (size_t)(p - in), n);
            linelen = 0;
            p++;
            continue;
        }
        // An escape must not be split and takes three columns, with one more for a soft break.
        // Started at column 72 it ends at 75 and still fits; beyond that the line is broken first.
        if (eollen && linelen > MAX_LINE - 4) {
            qp_softbreak(q, eol, eollen, (size_t)(p - in), n);
            linelen = 0;
        }
        {
            char esc[3];
            esc[0] = '=';
            esc[1] = hexdigits[*p >> 4];
            esc[2] = hexdigits[*p & 15];
            qp_put(q, esc, 3, (size_t)(p - in), n);
        }
        linelen += 3;
        p++;
    }
    // Output that stops inside a line is closed with a soft break, so decoding adds no newline:
    // "abc" becomes "abc=" and EOL, while "abc" with a newline needs nothing more.
    if (q->len && eollen && linelen)
        qp_softbreak(q, eol, eollen, n, n);
}

/* the value of a hex digit, or 16 */
#define H16 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16
// Upper and lower case digits are both accepted. The marker 16 lies outside the low four bits, so
// OR-ing two entries shows at once whether either is invalid.
static const unsigned char hex_value[256] = {
    H16, H16, H16,
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 16, 16, 16, 16, 16,
    16, 10, 11, 12, 13, 14, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, H16,
    16, 10, 11, 12, 13, 14, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, H16,
    H16, H16, H16, H16, H16, H16, H16, H16,
};
#undef H16

static inline int hexval(unsigned char c)
{
    const int v = hex_value[c];
    return v < 16 ? v : -1;
}

/* the bytes the decoder looks at: anything else is copied as it is */
static inline bool qp_special(unsigned char c)
{
    return c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t qp_decode(const unsigned char *in, size_t n, unsigned char *out)
{
    // ws points to the start of white space not yet written, or is null. The fast paths below run
    // only while it is null, since otherwise the held bytes must be settled first.
    const unsigned char *p = in, *const end = in + n, *ws = NULL;
    unsigned char *o = out;
    while (p < end) {
        if (!ws) {
            /* the commonest steps first: an escaped byte, a run of plain ones */
            if (*p == '=') {
                if (end - p > 2) {
                    const unsigned h = hex_value[p[1]], l = hex_value[p[2]];
                    if ((h | l) < 16) {
                        *o++ = (unsigned char)((h << 4) | l);
                        p += 3;
                        continue;
                    }
                }
            } else if (!qp_special(*p)) {
                do
                    *o++ = *p++;
                while (p < end && !qp_special(*p));
                continue;
            }
        }
        const unsigned char c = *p;
        if (c == ' ' || c == '\t') {
            if (!ws)
                ws = p;
            p++;
            continue;
        }
        // The carriage return of a CRLF is dropped without clearing ws, so the newline that
        // follows still discards the white space before it.
        if (c == '\r' && p + 1 < end && p[1] == '\n') {
            p++;
            continue;
        }
        if (c == '\n') {
            ws = NULL;   /* white space before a line end is padding */
            *o++ = '\n';
            p++;
            continue;
        }
        // Another byte follows on the same line, so the held white space was text and is written
        // before it.
        if (ws) {
            memcpy(o, ws, (size_t)(p - ws));
            o += p - ws;
            ws = NULL;
        }
        if (c == '=') {
            const unsigned char *q;
            int h, l;
            if (end - p > 2 && (h = hexval(p[1])) >= 0 && (l = hexval(p[2])) >= 0) {
                *o++ = (unsigned char)((h << 4) | l);
                p += 3;
                continue;
            }
            // Not an escape: white space after "=" is skipped to look for a soft break, which
            // joins the two lines. Anything else, as in "=4G" or a final "=", keeps the "=" and
            // resumes at the byte after it.
            q = p + 1;
            while (q < end && (*q == ' ' || *q == '\t'))
                q++;
            if (q < end && *q == '\n') {
                p = q + 1;
                continue;
            }
            if (end - q > 1 && q[0] == '\r' && q[1] == '\n') {
                p = q + 2;
                continue;
            }
            *o++ = '=';
            p++;
            continue;
        }
        *o++ = c;
        p++;
    }
    // White space at the very end of the input has no line end after it and is kept.
    if (ws) {
        memcpy(o, ws, (size_t)(end - ws));
        o += end - ws;
    }
    return (size_t)(o - out);
}
