/* unf.h: the normalization data, its lookups and the string operations of
 * Unicode::Normalize, apart from the native subs so that they can be
 * tested on their own. */
#ifndef UNF_H
#define UNF_H

#include "zarn.h"

ZN_START_EXTERN_C

typedef struct {
    U32 second;
    U32 composite;
} UNF_complist;

/* generated: planes of 256 rows of 256 cells, NULL where a plane or row
 * holds nothing */
extern const U8 *const *const UNF_combin[17];
extern const char *const *const *const UNF_canon[17];
extern const char *const *const *const UNF_compat[17];
extern const UNF_complist *const *const *const UNF_compos[17];
extern const U8 *const *const UNF_flags[17];

/* property bits of UNF_flags */
#define UNF_EXCL     0x01    /* an explicit composition exclusion */
#define UNF_SINGLE   0x02    /* a singleton decomposition */
#define UNF_NONST    0x04    /* a decomposition starting with a non-starter */
#define UNF_COMP2ND  0x08    /* may compose as a second character */
#define UNF_KC_NO    0x10    /* compatibility decomposition unlike the canonical */

#define UNF_SBASE  0xAC00
#define UNF_LBASE  0x1100
#define UNF_VBASE  0x1161
#define UNF_TBASE  0x11A7
#define UNF_LCOUNT 19
#define UNF_VCOUNT 21
#define UNF_TCOUNT 28
#define UNF_NCOUNT (UNF_VCOUNT * UNF_TCOUNT)
#define UNF_SCOUNT (UNF_LCOUNT * UNF_NCOUNT)
#define UNF_IS_HANGUL(c) ((UV)(c) - UNF_SBASE < (UV)UNF_SCOUNT)

/* the longest extended UTF-8 sequence: the guard at the end of every
 * output buffer */
#define UNF_MAXSEQ 13

static inline U8 unf_combin(UV c)
{
    if (c > 0x10FFFF) return 0;
    const U8 *const *const plane = UNF_combin[c >> 16];
    if (!plane) return 0;
    const U8 *const row = plane[(c >> 8) & 0xFF];
    return row ? row[c & 0xFF] : 0;
}

static inline U8 unf_flags(UV c)
{
    if (c > 0x10FFFF) return 0;
    const U8 *const *const plane = UNF_flags[c >> 16];
    if (!plane) return 0;
    const U8 *const row = plane[(c >> 8) & 0xFF];
    return row ? row[c & 0xFF] : 0;
}

static inline const char *unf_dec(const char *const *const *const *tab, UV c)
{
    if (c > 0x10FFFF) return NULL;
    const char *const *const *const plane = tab[c >> 16];
    if (!plane) return NULL;
    const char *const *const row = plane[(c >> 8) & 0xFF];
    return row ? row[c & 0xFF] : NULL;
}
#define unf_dec_canonical(c) unf_dec(UNF_canon, (c))
#define unf_dec_compat(c)    unf_dec(UNF_compat, (c))

UV unf_composite(UV first, UV second);
/* the jamo of a Hangul syllable at d (nothing for anything else); the
 * caller leaves room for 3 * UNF_MAXSEQ bytes */
U8 *unf_decomp_hangul(U8 *d, UV c);

/* Decomposes len bytes at p into the string buffer of dst (grown as
 * needed; its length set); returns the length.  *unordered (when not
 * NULL) tells whether the result has marks out of canonical order. */
STRLEN unf_decompose(const U8 *p, STRLEN len, SV *dst, bool compat, bool *unordered);
/* Canonical ordering and composition into d of dlen bytes (at least
 * len + UNF_MAXSEQ); return the end of the written text. */
U8 *unf_reorder(const U8 *p, STRLEN len, U8 *d, STRLEN dlen);
U8 *unf_compose(const U8 *p, STRLEN len, U8 *d, STRLEN dlen, bool contiguous);

/* quick checks: 1 yes, 0 no, -1 maybe */
enum { UNF_CHECK_NFD, UNF_CHECK_NFKD, UNF_CHECK_NFC, UNF_CHECK_NFKC,
       UNF_CHECK_FCD, UNF_CHECK_FCC };
int unf_check(int kind, const U8 *p, STRLEN len);

/* the byte offset of the last starter of the text (0 when none) */
STRLEN unf_last_starter(const U8 *p, STRLEN len);

ZN_END_EXTERN_C

#endif
