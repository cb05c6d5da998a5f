/* util_str.cpp: plain byte-string helpers: delimiter-aware copying,
 * substring searches and case-insensitive comparison.
 *
 * None of these reads outside the ranges it is given: every look-ahead is
 * checked against the end of its range, so keys and strings with NULs or
 * any other bytes are safe.
 */
#include "zarn.h"

/* Copy [from, fromend) to [to, toend) up to an unescaped delim.  "\x"
 * keeps its backslash unless x is the delimiter.  Bytes that find no room
 * are still counted, so *retlen says how long the text would have been. */
extern "C" char *
Zarn_delimcpy(char *to, const char *toend, const char *from,
              const char *fromend, int delim, I32 *retlen)
{
    I32 tolen = 0;
    for (; from < fromend; from++, tolen++) {
        if (*from == '\\') {
            if (from + 1 >= fromend) {
                /* a trailing backslash is an ordinary byte */
                if (to < toend)
                    *to++ = *from;
                from++;
                tolen++;
                break;
            }
            if (from[1] != delim) {
                if (to < toend)
                    *to++ = *from;
                tolen++;
            }
            from++;
        }
        else if (*from == delim)
            break;
        if (to < toend)
            *to++ = *from;
    }
    if (to < toend)
        *to = '\0';
    if (retlen)
        *retlen = tolen;
    return (char *)from;
}

extern "C" char *
Zarn_instr(const char *big, const char *little)
{
    if (!little || !*little)
        return (char *)big;
    const char first = *little++;
    for (; *big; big++) {
        if (*big != first)
            continue;
        const char *s = big + 1;
        const char *x = little;
        for (; *x; s++, x++) {
            if (!*s)
                return NULL;        /* big ended inside the comparison */
            if (*s != *x)
                break;
        }
        if (!*x)
            return (char *)big;
    }
    return NULL;
}

extern "C" char *
Zarn_ninstr(const char *big, const char *bigend, const char *little,
            const char *lend)
{
    if (little >= lend)
        return (char *)big;
    const STRLEN llen = (STRLEN)(lend - little);
    if (bigend - big < (ptrdiff_t)llen)
        return NULL;
    const char first = *little;
    const char *last = bigend - llen;   /* last possible start */
    for (; big <= last; big++) {
        if (*big == first && memcmp(big + 1, little + 1, llen - 1) == 0)
            return (char *)big;
    }
    return NULL;
}

extern "C" char *
Zarn_rninstr(const char *big, const char *bigend, const char *little,
             const char *lend)
{
    if (little >= lend)
        return (char *)bigend;
    const STRLEN llen = (STRLEN)(lend - little);
    if (bigend - big < (ptrdiff_t)llen)
        return NULL;
    const char first = *little;
    for (const char *s = bigend - llen; s >= big; s--) {
        if (*s == first && memcmp(s + 1, little + 1, llen - 1) == 0)
            return (char *)s;
        if (s == big)
            break;
    }
    return NULL;
}

static int
S_ibcmp_table(const char *s1, const char *s2, I32 len, const U8 *fold)
{
    const U8 *a = (const U8 *)s1;
    const U8 *b = (const U8 *)s2;
    for (I32 i = 0; i < len; i++) {
        if (a[i] != b[i] && a[i] != fold[b[i]])
            return 1;
    }
    return 0;
}

extern "C" I32
Zarn_ibcmp(const char *s1, const char *s2, I32 len)
{
    return S_ibcmp_table(s1, s2, len, (const U8 *)ZN_fold);
}

extern "C" I32
Zarn_ibcmp_locale(const char *s1, const char *s2, I32 len)
{
    ZARN_NEED_LOCALE();
    return S_ibcmp_table(s1, s2, len, (const U8 *)ZN_fold_locale);
}

/* ASCII case folding: A-Z and a-z swapped, every other byte itself. */
#define ZN_FOLD_ROW(b) b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7
ZN_START_EXTERN_C

extern const unsigned char ZN_fold[256] = {
    ZN_FOLD_ROW(0), ZN_FOLD_ROW(8), ZN_FOLD_ROW(16), ZN_FOLD_ROW(24),
    ZN_FOLD_ROW(32), ZN_FOLD_ROW(40), ZN_FOLD_ROW(48), ZN_FOLD_ROW(56),
    64, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 91, 92, 93, 94, 95,
    96, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 123, 124, 125, 126, 127,
    ZN_FOLD_ROW(128), ZN_FOLD_ROW(136), ZN_FOLD_ROW(144), ZN_FOLD_ROW(152),
    ZN_FOLD_ROW(160), ZN_FOLD_ROW(168), ZN_FOLD_ROW(176), ZN_FOLD_ROW(184),
    ZN_FOLD_ROW(192), ZN_FOLD_ROW(200), ZN_FOLD_ROW(208), ZN_FOLD_ROW(216),
    ZN_FOLD_ROW(224), ZN_FOLD_ROW(232), ZN_FOLD_ROW(240), ZN_FOLD_ROW(248),
};

/* The locale's counterpart starts as the ASCII table; the locale code
 * refills it when LC_CTYPE changes. */
unsigned char ZN_fold_locale[256] = {
    ZN_FOLD_ROW(0), ZN_FOLD_ROW(8), ZN_FOLD_ROW(16), ZN_FOLD_ROW(24),
    ZN_FOLD_ROW(32), ZN_FOLD_ROW(40), ZN_FOLD_ROW(48), ZN_FOLD_ROW(56),
    64, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 91, 92, 93, 94, 95,
    96, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 123, 124, 125, 126, 127,
    ZN_FOLD_ROW(128), ZN_FOLD_ROW(136), ZN_FOLD_ROW(144), ZN_FOLD_ROW(152),
    ZN_FOLD_ROW(160), ZN_FOLD_ROW(168), ZN_FOLD_ROW(176), ZN_FOLD_ROW(184),
    ZN_FOLD_ROW(192), ZN_FOLD_ROW(200), ZN_FOLD_ROW(208), ZN_FOLD_ROW(216),
    ZN_FOLD_ROW(224), ZN_FOLD_ROW(232), ZN_FOLD_ROW(240), ZN_FOLD_ROW(248),
};

ZN_END_EXTERN_C
