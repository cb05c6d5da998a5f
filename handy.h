/* handy.h: small helpers used everywhere: memory macros over the safe
 * allocators, string comparisons, ASCII character classes.
 */
#ifndef ZARN_HANDY_H
#define ZARN_HANDY_H

#include <string.h>

typedef U32 MEM_SIZE;
/* The cast brings all ones to the width of U32, so this is the largest byte size a request can
   carry. The wrap check divides it by the element size rather than multiplying the count, which
   could itself overflow. */
#define MEM_SIZE_MAX ((MEM_SIZE)~0u)
typedef void *Malloc_t;
typedef void *Free_t;

#define Nullch ((char *)0)
#define Nullsv ((SV *)0)

#ifndef TRUE
#  define TRUE 1
#  define FALSE 0
#endif

#define ZN_MAX(a, b) ((a) > (b) ? (a) : (b))
#define ZN_MIN(a, b) ((a) < (b) ? (a) : (b))
/* Holds for a real array only. For a pointer, sizeof gives the size of the pointer itself and the
   quotient means nothing. */
#define C_ARRAY_LENGTH(a) (sizeof(a) / sizeof((a)[0]))
/* Expands to two arguments, text and length. Pasting the empty literals around s makes the
   compiler refuse a char pointer, whose sizeof would be wrong; "abc" yields the text and 3,
   because the NUL is subtracted. */
#define STR_WITH_LEN(s) ("" s ""), (sizeof(s) - 1)

/* String comparisons */
#define strNE(s1, s2) (strcmp(s1, s2) != 0)
#define strEQ(s1, s2) (strcmp(s1, s2) == 0)
#define strLT(s1, s2) (strcmp(s1, s2) < 0)
#define strLE(s1, s2) (strcmp(s1, s2) <= 0)
#define strGT(s1, s2) (strcmp(s1, s2) > 0)
#define strGE(s1, s2) (strcmp(s1, s2) >= 0)
#define strnNE(s1, s2, l) (strncmp(s1, s2, l) != 0)
#define strnEQ(s1, s2, l) (strncmp(s1, s2, l) == 0)
#define memEQ(s1, s2, l) (memcmp(s1, s2, l) == 0)
#define memNE(s1, s2, l) (memcmp(s1, s2, l) != 0)
/* The length is compared first, so memcmp is not reached with fewer bytes than it reads. */
#define memEQs(s1, l, s2) ((l) == sizeof(s2) - 1 && memEQ(s1, "" s2 "", sizeof(s2) - 1))
/* This is a prefix test: strEQs("foobar", "foo") is true, since only the literal's three
   characters are compared. */
#define strEQs(s1, s2) strnEQ(s1, "" s2 "", sizeof(s2) - 1)

/* ASCII character classes: independent of the C locale on purpose, so that
 * the lexer and the number parser behave the same under any locale. */
#define isASCII(c)   ((U32)(c) < 128)
#define isUPPER(c)   ((c) >= 'A' && (c) <= 'Z')
#define isLOWER(c)   ((c) >= 'a' && (c) <= 'z')
#define isALPHA(c)   (isUPPER(c) || isLOWER(c))
#define isDIGIT(c)   ((c) >= '0' && (c) <= '9')
#define isALNUM(c)   (isALPHA(c) || isDIGIT(c) || (c) == '_')
#define isWORDCHAR(c) isALNUM(c)
#define isALNUMC(c)  (isALPHA(c) || isDIGIT(c))
#define isIDFIRST(c) (isALPHA(c) || (c) == '_')
#define isSPACE(c)   ((c) == ' ' || (c) == '\t' || (c) == '\n' || (c) == '\r' || (c) == '\f')
#define isPSXSPC(c)  (isSPACE(c) || (c) == '\v')
#define isBLANK(c)   ((c) == ' ' || (c) == '\t')
#define isOCTAL(c)   ((c) >= '0' && (c) <= '7')
#define isXDIGIT(c)  (isDIGIT(c) || ((c) >= 'a' && (c) <= 'f') || ((c) >= 'A' && (c) <= 'F'))
#define isCNTRL(c)   (((U32)(c) < ' ') || (c) == 127)
#define isPRINT(c)   (((c) >= ' ' && (c) < 127))
#define isGRAPH(c)   (isPRINT(c) && (c) != ' ')
#define isPUNCT(c)   (isGRAPH(c) && !isALNUMC(c))
#define toUPPER(c)   (isLOWER(c) ? (c) - ('a' - 'A') : (c))
#define toLOWER(c)   (isUPPER(c) ? (c) + ('a' - 'A') : (c))
/* Flips bit 6 after upper-casing: 'a' becomes 'A' (65) and then 1, and '?' (63) becomes 127. */
#define toCTRL(c)    (toUPPER(c) ^ 64)
/* Valid only for a character that passed isXDIGIT. OR with 0x20 folds the case: 'F' (0x46) becomes
   'f' (0x66), which is 5 past 'a', hence 15. */
#define XDIGIT_VALUE(c) (isDIGIT(c) ? (c) - '0' : ((c) | 0x20) - 'a' + 10)

/* Memory.  All of it goes through the safe allocators (util.h), which never
 * return null for a real request.  A count whose byte size would not fit in
 * 32 bits croaks "panic: memory wrap" before anything is allocated. */
#define MEM_WRAP_CHECK(n, t) \
    (void)((sizeof(t) > 1 && (MEM_SIZE)(n) > MEM_SIZE_MAX / sizeof(t)) \
           ? (Zarn_croak_memory_wrap(), 0) : 0)
#define MEM_WRAP_CHECK_1(n, t, msg) MEM_WRAP_CHECK(n, t)

/* The comma runs the wrap check before the product is formed, so the cast to MEM_SIZE cannot drop
   bits. Both n and t are expanded more than once; an argument with side effects would repeat them. */
#define Newx(v, n, t) \
    (v = (MEM_WRAP_CHECK(n, t), (t *)Zarn_safesysmalloc((MEM_SIZE)((n) * sizeof(t)))))
#define Newxc(v, n, t, c) \
    (v = (MEM_WRAP_CHECK(n, t), (c *)Zarn_safesysmalloc((MEM_SIZE)((n) * sizeof(t)))))
#define Newxz(v, n, t) \
    (v = (MEM_WRAP_CHECK(n, t), (t *)Zarn_safesyscalloc((n), sizeof(t))))
/* The block may move. The new address is assigned back to v, and any other pointer into the old
   block is stale afterwards. */
#define Renew(v, n, t) \
    (v = (MEM_WRAP_CHECK(n, t), (t *)Zarn_safesysrealloc((Malloc_t)(v), (MEM_SIZE)((n) * sizeof(t)))))
#define Renewc(v, n, t, c) \
    (v = (MEM_WRAP_CHECK(n, t), (c *)Zarn_safesysrealloc((Malloc_t)(v), (MEM_SIZE)((n) * sizeof(t)))))
#define Safefree(p) Zarn_safesysfree((Malloc_t)(p))

/* Source comes first, unlike memmove itself. Regions may overlap here; with Copy below they must
   not. */
#define Move(s, d, n, t)  (MEM_WRAP_CHECK(n, t), (void)memmove((char *)(d), (const char *)(s), (n) * sizeof(t)))
#define Copy(s, d, n, t)  (MEM_WRAP_CHECK(n, t), (void)memcpy((char *)(d), (const char *)(s), (n) * sizeof(t)))
#define Zero(d, n, t)     (MEM_WRAP_CHECK(n, t), (void)memset((char *)(d), 0, (n) * sizeof(t)))
#define Poison(d, n, t)   (MEM_WRAP_CHECK(n, t), (void)memset((char *)(d), 0xAB, (n) * sizeof(t)))
/* The D forms yield the destination pointer, where the plain forms are cast to void. */
#define MoveD(s, d, n, t) (MEM_WRAP_CHECK(n, t), memmove((char *)(d), (const char *)(s), (n) * sizeof(t)))
#define CopyD(s, d, n, t) (MEM_WRAP_CHECK(n, t), memcpy((char *)(d), (const char *)(s), (n) * sizeof(t)))
#define ZeroD(d, n, t)    (MEM_WRAP_CHECK(n, t), memset((char *)(d), 0, (n) * sizeof(t)))
#define StructCopy(s, d, t) (*((t *)(d)) = *((t *)(s)))

#define savepv(s)        Zarn_savepv(s)
#define savepvn(s, n)    Zarn_savepvn(s, n)
#define savepvs(s)       Zarn_savepvn("" s "", sizeof(s) - 1)
#define savesharedpv(s)  Zarn_savesharedpv(s)
#define savesharedpvn(s, n) Zarn_savesharedpvn(s, n)
#define savesvpv(sv)     Zarn_savesvpv(sv)

#endif /* ZARN_HANDY_H */
