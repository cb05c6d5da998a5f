/* unf.cpp: decomposition, canonical ordering, composition and the quick
 * checks over the generated normalization tables.
 *
 * Text is walked one character at a time over the bytes that remain;
 * well-formed sequences are decoded inline and anything else goes to the
 * interpreter's decoder, which never reports a length past the end.
 */
#include "unf.h"

// Takes UTF-8 text through separate normalization passes. Decomposition writes the expanded text
// into a scalar and reports whether marks ended up out of order; reordering then sorts runs of
// marks by combining class, and composition folds marks and jamo back into the starter before
// them, expecting text that is already decomposed and ordered. The quick checks answer from the
// tables without writing text. The passes share one character reader and writer and keep no state
// between calls.
ZN_START_EXTERN_C

#define DECODE_FLAGS (UTF8_ALLOW_SURROGATE | UTF8_ALLOW_FFFF)

static __attribute__((noinline)) UV S_getc_slow(const U8 *p, STRLEN left, STRLEN *lenp,
                                                const char *op)
{
    STRLEN len = 0;
    const UV uv = Zarn_utf8n_to_uvuni(p, left, &len, DECODE_FLAGS);
    // Callers advance by this length, so zero would loop forever and too large a value would carry
    // them past the end.
    if (len == 0 || len > left)
        Zarn_croak("panic (Unicode::Normalize %s): zero-length character", op);
    *lenp = len;
    return uv;
}

// Reads the byte at p before any length test, so p must be below e. Four-byte and longer forms,
// and anything malformed or cut short, take the slow path.
static inline __attribute__((always_inline)) UV S_getc(const U8 *p, const U8 *e, STRLEN *lenp,
                                                       const char *op)
{
    const U8 b = *p;
    if (b < 0x80) {
        *lenp = 1;
        return b;
    }
    const STRLEN left = (STRLEN)(e - p);
    if (b >= 0xE0 && b < 0xF0) {
        if (left >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const UV uv = ((UV)(b & 0x0F) << 12) | ((UV)(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            // Keeps overlong forms out: E0 80 80 yields 0 and goes to the slow path, E0 A0 80
            // yields 0x800 and is accepted. Surrogates pass, in line with DECODE_FLAGS.
            if (uv >= 0x800) {
                *lenp = 3;
                return uv;
            }
        }
    } else if (b >= 0xC2 && b < 0xE0) {
        if (left >= 2 && (p[1] & 0xC0) == 0x80) {
            *lenp = 2;
            return ((UV)(b & 0x1F) << 6) | (p[1] & 0x3F);
        }
    }
    return S_getc_slow(p, left, lenp, op);
}

// Writes without a bounds check and returns the position after the last byte, so the caller must
// have UNF_MAXSEQ bytes free at d.
static inline __attribute__((always_inline)) U8 *S_putc(U8 *d, UV uv)
{
    if (uv < 0x80) {
        *d++ = (U8)uv;
    } else if (uv < 0x800) {
        *d++ = (U8)(0xC0 | (uv >> 6));
        *d++ = (U8)(0x80 | (uv & 0x3F));
    } else if (uv < 0x10000) {
        *d++ = (U8)(0xE0 | (uv >> 12));
        *d++ = (U8)(0x80 | ((uv >> 6) & 0x3F));
        *d++ = (U8)(0x80 | (uv & 0x3F));
    } else if (uv < 0x110000) {
        *d++ = (U8)(0xF0 | (uv >> 18));
        *d++ = (U8)(0x80 | ((uv >> 12) & 0x3F));
        *d++ = (U8)(0x80 | ((uv >> 6) & 0x3F));
        *d++ = (U8)(0x80 | (uv & 0x3F));
    } else {
        d = Zarn_uvuni_to_utf8_flags(d, uv, 0);
    }
    return d;
}

UV unf_composite(UV first, UV second)
{
    if (!second || first > 0x10FFFF || second > 0x10FFFF)
        return 0;
    // The subtraction is unsigned, so a value below the base wraps to a huge one and a single
    // comparison covers both ends. U+1112 and U+1175 have indexes 18 and 20: 0xAC00 + (18 * 21 +
    // 20) * 28 = U+D788.
    if (first - UNF_LBASE < (UV)UNF_LCOUNT && second - UNF_VBASE < (UV)UNF_VCOUNT)
        return UNF_SBASE + ((first - UNF_LBASE) * UNF_VCOUNT + (second - UNF_VBASE)) * UNF_TCOUNT;
    // Only a syllable without a trailing consonant, one at a multiple of 28, can take one.
    // UNF_TBASE itself stands for no trailing consonant, hence the strict comparison; U+AC00 and
    // U+11A8 give U+AC01.
    if (UNF_IS_HANGUL(first) && (first - UNF_SBASE) % UNF_TCOUNT == 0
        && second > UNF_TBASE && second <= 0x11C2)
        return first + (second - UNF_TBASE);
    const UNF_complist *const *const *const plane = UNF_compos[first >> 16];
    if (!plane)
        return 0;
    const UNF_complist *const *const row = plane[(first >> 8) & 0xFF];
    if (!row)
        return 0;
    const UNF_complist *l = row[first & 0xFF];
    if (!l)
        return 0;
    for (; l->second; l++)
        if (l->second == second)
            return l->composite;
    return 0;
}

U8 *unf_decomp_hangul(U8 *d, UV c)
{
    if (!UNF_IS_HANGUL(c))
        return d;
    // U+D55C has index 10588: 10588 / 588 = 18 gives U+1112, the remainder 4 / 28 = 0 gives
    // U+1161, and 4 % 28 = 4 gives U+11AB.
    const UV si = c - UNF_SBASE;
    d = S_putc(d, UNF_LBASE + si / UNF_NCOUNT);
    d = S_putc(d, UNF_VBASE + (si % UNF_NCOUNT) / UNF_TCOUNT);
    if (si % UNF_TCOUNT)
        d = S_putc(d, UNF_TBASE + si % UNF_TCOUNT);
    return d;
}

/* ---- decomposition ---- */

/* Room for n more bytes after the used ones.  Growth is geometric so that
 * text whose every character expands (Hangul) stays linear. */
static inline U8 *S_room(SV *dst, STRLEN used, STRLEN n)
{
    const STRLEN cap = SvLEN(dst) - 1;
    if (cap < used + n) {
        STRLEN want = cap + (cap >> 1);
        if (want < used + n)
            want = used + n;
        if (want < cap || want + 1 == 0)
            Zarn_croak("panic: memory wrap");
        SvGROW(dst, want + 1);
    }
    // Growing may move the buffer, so a pointer from an earlier call is stale; only the offset
    // carries over.
    return (U8 *)SvPVX(dst) + used;
}

/* the class of the last character of a stored decomposition */
static U8 S_last_cc(const char *r, STRLEN rl)
{
    const U8 *q = (const U8 *)r + rl - 1;
    while (q > (const U8 *)r && (*q & 0xC0) == 0x80)
        q--;
    STRLEN cl;
    // U+0300 is CC 80 in UTF-8, so a lead byte below 0xCC means a character under U+0300, taken as
    // class 0 without a lookup.
    return *q < 0xCC ? 0 : unf_combin(S_getc(q, (const U8 *)r + rl, &cl, "decompose"));
}

STRLEN unf_decompose(const U8 *p, STRLEN len, SV *dst, bool compat, bool *unordered)
{
    // The source must not lie in the buffer of dst, which is written and may move while the source
    // is still being read. Marks are left in the order they arrive; a false *unordered means
    // unf_reorder has nothing to change.
    const U8 *const e = p + len;
    STRLEN used = 0;
    const char *const *const *const *const tab = compat ? UNF_compat : UNF_canon;
    U8 pre = 0;             /* class of the last character written */
    bool disorder = FALSE;  /* a mark written after one of a higher class */
    if (SvTYPE(dst) < SVt_PV)
        Zarn_sv_upgrade(dst, SVt_PV);
    SvGROW(dst, len + 1);
    while (p < e) {
        /* runs of ASCII need no lookups */
        if (*p < 0x80) {
            const U8 *q = p + 1;
            while (q < e && *q < 0x80)
                q++;
            U8 *d = S_room(dst, used, (STRLEN)(q - p));
            memcpy(d, p, (size_t)(q - p));
            used += (STRLEN)(q - p);
            p = q;
            pre = 0;
            continue;
        }
        STRLEN cl;
        const UV c = S_getc(p, e, &cl, "decompose");
        p += cl;
        if (UNF_IS_HANGUL(c)) {
            U8 *d = S_room(dst, used, 3 * UNF_MAXSEQ);
            used += (STRLEN)(unf_decomp_hangul(d, c) - d);
            pre = 0;
            continue;
        }
        const char *const r = c < 0xA0 ? NULL : unf_dec(tab, c);
        if (r) {
            const STRLEN rl = (STRLEN)strlen(r);
            U8 *d = S_room(dst, used, rl);
            memcpy(d, r, rl);
            used += rl;
            // Only the first character is compared with the text before it, so a stored
            // decomposition must itself be in canonical order.
            if ((U8)r[0] >= 0xCC) {
                STRLEN fl;
                const U8 k = unf_combin(S_getc((const U8 *)r, (const U8 *)r + rl, &fl, "decompose"));
                if (k && pre > k)
                    disorder = TRUE;
            }
            pre = S_last_cc(r, rl);
        } else {
            U8 *d = S_room(dst, used, UNF_MAXSEQ);
            used += (STRLEN)(S_putc(d, c) - d);
            const U8 k = c < 0x300 ? 0 : unf_combin(c);
            // U+0301 (class 230) followed by U+0323 (class 220) sets the flag; a starter has class
            // 0 and never does.
            if (k && pre > k)
                disorder = TRUE;
            pre = k;
        }
    }
    SvPVX(dst)[used] = '\0';
    SvCUR_set(dst, used);
    if (unordered)
        *unordered = disorder;
    return used;
}

/* A longer run of pending records than fits in place moves to a mortal
 * buffer, so a croak part way frees it with the temporaries. */
static void *S_more(SV **tmpp, const void *inplace, STRLEN n, STRLEN *maxp, size_t sz)
{
    const STRLEN max = *maxp + (*maxp >> 1) + 5;
    if (max < *maxp || max > ((STRLEN)-1 - 1) / sz)
        Zarn_croak("panic: memory wrap");
    // The first call copies the records out of the caller's array; later ones let SvGROW carry
    // them over. Either way they may move, so the caller must switch to the returned pointer.
    if (!*tmpp) {
        *tmpp = Zarn_sv_2mortal(Zarn_newSV((STRLEN)(max * sz)));
        memcpy(SvPVX(*tmpp), inplace, n * sz);
    } else {
        SvGROW(*tmpp, (STRLEN)(max * sz) + 1);
    }
    *maxp = max;
    return SvPVX(*tmpp);
}

/* ---- canonical ordering ---- */

typedef struct {
    U8 cc;
    UV uv;
    // Arrival index within the run. It breaks ties, so marks of equal class keep their order even
    // under qsort, which is not stable.
    STRLEN pos;
} UNF_cc;

#define UNF_INPLACE 10

static void S_sort_cc(UNF_cc *v, STRLEN n)
{
    /* stable by class: insertion sort, since runs of marks are short and
     * mostly in order already; (class, arrival) keys are all distinct */
    for (STRLEN i = 1; i < n; i++) {
        const UNF_cc x = v[i];
        STRLEN j = i;
        while (j > 0 && (v[j - 1].cc > x.cc || (v[j - 1].cc == x.cc && v[j - 1].pos > x.pos))) {
            v[j] = v[j - 1];
            j--;
        }
        v[j] = x;
    }
}

static int S_cmp_cc(const void *a, const void *b)
{
    const UNF_cc *const x = (const UNF_cc *)a, *const y = (const UNF_cc *)b;
    if (x->cc != y->cc)
        return x->cc < y->cc ? -1 : 1;
    // Compared rather than subtracted, since a difference of two STRLEN values may not fit an int.
    return x->pos < y->pos ? -1 : x->pos > y->pos;
}

U8 *unf_reorder(const U8 *p, STRLEN len, U8 *d, STRLEN dlen)
{
    if (dlen < len || dlen < len + UNF_MAXSEQ)
        Zarn_croak("panic (Unicode::Normalize %s): target not enough", "reorder");
    const U8 *const e = p + len;
    // Writes are checked afterwards: while d is at or below dend, 13 bytes remain, enough for the
    // longest sequence. With len 5 and dlen 18, five bytes may be written and a sixth croaks.
    U8 *const dend = d + dlen - UNF_MAXSEQ;
    UNF_cc inplace[UNF_INPLACE];
    UNF_cc *cc = inplace;
    SV *heap = NULL;
    STRLEN max = UNF_INPLACE, n = 0;
    while (p < e) {
        if (*p < 0x80 && !n) {
            *d++ = *p++;
            if (d > dend)
                goto longer;
            continue;
        }
        STRLEN cl;
        const UV c = S_getc(p, e, &cl, "reorder");
        p += cl;
        const U8 k = c < 0x300 ? 0 : unf_combin(c);
        if (k) {
            if (n == max)
                cc = (UNF_cc *)S_more(&heap, inplace, n, &max, sizeof(UNF_cc));
            cc[n].cc = k;
            cc[n].uv = c;
            cc[n].pos = n;
            n++;
            // Marks wait for the next starter. At the end of the text none will come, so the last
            // mark falls through to the flush.
            if (p < e)
                continue;
        }
        if (n) {
            if (n > 1) {
                // Insertion sort takes quadratic time on a long unsorted run, so qsort takes over
                // beyond 32 marks. Both give the same order.
                if (n > 32)
                    qsort(cc, n, sizeof(UNF_cc), S_cmp_cc);
                else
                    S_sort_cc(cc, n);
            }
            for (STRLEN i = 0; i < n; i++) {
                d = S_putc(d, cc[i].uv);
                if (d > dend)
                    goto longer;
            }
            n = 0;
        }
        // False only when the text ended in a mark, which the flush has already written.
        if (!k) {
            d = S_putc(d, c);
            if (d > dend)
                goto longer;
        }
    }
    return d;
longer:
    Zarn_croak("panic (Unicode::Normalize %s): longer than source", "reorder");
}

/* ---- composition ---- */

U8 *unf_compose(const U8 *p, STRLEN len, U8 *d, STRLEN dlen, bool contiguous)
{
    if (dlen < len || dlen < len + UNF_MAXSEQ)
        Zarn_croak("panic (Unicode::Normalize %s): target not enough", "compose");
    const U8 *const e = p + len;
    U8 *const dend = d + dlen - UNF_MAXSEQ;
    UV inplace[UNF_INPLACE];
    UV *pend = inplace;
    SV *heap = NULL;
    STRLEN max = UNF_INPLACE, n = 0;
    // A separate flag is needed because U+0000 is a valid starter, so s cannot signal its own
    // absence.
    bool have_s = FALSE;
    UV s = 0;
    U8 pre = 0;
    while (p < e) {
        STRLEN cl;
        const UV c = S_getc(p, e, &cl, "compose");
        p += cl;
        const bool last = p >= e;
        const U8 k = c < 0x300 ? 0 : unf_combin(c);
        if (!have_s) {
            if (k) {
                d = S_putc(d, c);
                if (d > dend)
                    goto longer;
                continue;
            }
            s = c;
            have_s = TRUE;
            if (!last)
                continue;
        } else {
            /* ASCII composes with nothing and nothing composes with it */
            const bool blocked = (contiguous && n) || (k && k == pre) || pre > k;
            // A mark is blocked by a pending one of equal or higher class. In a, U+0316 (220),
            // U+0301 (230) the first mark stays pending, yet the second still reaches a, giving
            // U+00E1 then U+0316; with contiguous set it is blocked and the text stays unchanged.
            // A starter directly after s is not blocked, which lets jamo join.
            const UV comp = (blocked || (c < 0x300 && s < 0x80)) ? 0 : unf_composite(s, c);
            if (comp && !(unf_flags(comp) & UNF_EXCL)) {
                // pre stays as it is: the absorbed character no longer stands between s and later
                // ones, so only pending characters can block.
                s = comp;
                if (!last)
                    continue;
            } else {
                pre = k;
                // A final starter that did not compose is queued too, so that it is written after
                // s and the marks before it.
                if (k || last) {
                    if (n == max)
                        pend = (UV *)S_more(&heap, inplace, n, &max, sizeof(UV));
                    pend[n++] = c;
                }
                if (k && !last)
                    continue;
                // An uncomposed starter closes the group: s goes out first, then its leftover
                // marks, and c becomes the new s.
                if (!last) {
                    d = S_putc(d, s);
                    if (d > dend)
                        goto longer;
                    for (STRLEN i = 0; i < n; i++) {
                        d = S_putc(d, pend[i]);
                        if (d > dend)
                            goto longer;
                    }
                    n = 0;
                    s = c;
                    continue;
                }
            }
        }
        d = S_putc(d, s);
        if (d > dend)
            goto longer;
        for (STRLEN i = 0; i < n; i++) {
            d = S_putc(d, pend[i]);
            if (d > dend)
                goto longer;
        }
        n = 0;
    }
    return d;
longer:
    Zarn_croak("panic (Unicode::Normalize %s): longer than source", "compose");
}

/* ---- quick checks ---- */

int unf_check(int kind, const U8 *p, STRLEN len)
{
    const U8 *const e = p + len;
    U8 pre = 0;
    bool maybe = FALSE;
    switch (kind) {
    case UNF_CHECK_NFD:
    case UNF_CHECK_NFKD: {
        const char *const *const *const *const tab = kind == UNF_CHECK_NFKD ? UNF_compat : UNF_canon;
        while (p < e) {
            if (*p < 0x80) {
                p++;
                pre = 0;
                continue;
            }
            STRLEN cl;
            const UV c = S_getc(p, e, &cl, "checkNFD or -NFKD");
            p += cl;
            const U8 k = unf_combin(c);
            if (k && pre > k)
                return 0;
            // Anything that would still expand rules the form out, so these two kinds never answer
            // maybe.
            if (UNF_IS_HANGUL(c) || unf_dec(tab, c))
                return 0;
            pre = k;
        }
        return 1;
    }
    case UNF_CHECK_NFC:
    case UNF_CHECK_NFKC:
        while (p < e) {
            if (*p < 0x80) {
                p++;
                pre = 0;
                continue;
            }
            STRLEN cl;
            const UV c = S_getc(p, e, &cl, "checkNFC or -NFKC");
            p += cl;
            const U8 k = unf_combin(c);
            if (k && pre > k)
                return 0;
            if (!UNF_IS_HANGUL(c)) {
                const U8 f = unf_flags(c);
                if (f & (UNF_EXCL | UNF_SINGLE | UNF_NONST))
                    return 0;
                // The answer depends on the text before, so this is only a maybe; the scan goes on
                // because a later character can still give a definite no.
                if (f & UNF_COMP2ND)
                    maybe = TRUE;
                else if (kind == UNF_CHECK_NFKC && (f & UNF_KC_NO))
                    return 0;
            }
            pre = k;
        }
        return maybe ? -1 : 1;
    // Compares the first class of each character's canonical decomposition with the last class of
    // the one before. U+00E1 ends in U+0301 (230), so a following U+0323 (220) returns 0. A kind
    // outside the enum is checked as FCD.
    default:
        while (p < e) {
            if (*p < 0x80) {
                p++;
                pre = 0;
                continue;
            }
            STRLEN cl;
            const UV c = S_getc(p, e, &cl, "checkFCD or -FCC");
            p += cl;
            const char *const dec = unf_dec_canonical(c);
            U8 k;
            if (dec) {
                const U8 *dp = (const U8 *)dec;
                const U8 *const de = dp + strlen(dec);
                STRLEN dl;
                k = unf_combin(S_getc(dp, de, &dl, "checkFCD or -FCC"));
                if (k && k < pre)
                    return 0;
                /* the class of the decomposition's last character */
                const U8 *lp = de - 1;
                while (lp > dp && (*lp & 0xC0) == 0x80)
                    lp--;
                if (lp < dp)
                    Zarn_croak("panic (Unicode::Normalize): hopping before start");
                pre = unf_combin(S_getc(lp, de, &dl, "checkFCD or -FCC"));
            } else {
                k = unf_combin(c);
                if (k && k < pre)
                    return 0;
                pre = k;
            }
            if (kind == UNF_CHECK_FCC) {
                const U8 f = unf_flags(c);
                if (f & (UNF_EXCL | UNF_SINGLE | UNF_NONST))
                    return 0;
                if (f & UNF_COMP2ND)
                    maybe = TRUE;
            }
        }
        return maybe ? -1 : 1;
    }
}

STRLEN unf_last_starter(const U8 *p, STRLEN len)
{
    const U8 *q = p + len;
    while (q > p) {
        /* step back one character, never before the text: a stray
         * continuation byte at the start stands for a character */
        q--;
        while (q > p && (*q & 0xC0) == 0x80)
            q--;
        STRLEN cl;
        // For a, b, U+0301 the walk stops at offset 2 with class 230, then at offset 1 with class
        // 0, and returns 1. Text made up of marks alone gives 0.
        if (!unf_combin(S_getc(q, p + len, &cl, "splitOnLastStarter")))
            break;
    }
    return (STRLEN)(q - p);
}

ZN_END_EXTERN_C
