/* bsd_glob.cpp: the pattern expansion engine of File::Glob: braces, a
 * leading tilde, *, ? and [...] sets, walked one path segment at a time.
 *
 * Patterns are worked on as 16-bit units: the low byte is the character,
 * M_QUOTE marks an escaped one and M_META a compiled wildcard.  The
 * system's glob is not used.
 */
#include "zarn.h"
#include "bsd_glob.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

ZN_START_EXTERN_C

typedef U16 Char;

#define M_QUOTE   0x4000
#define M_META    0x8000
#define M_ASCII   0x00ff
#define CHAR(c)   ((Char)((c) & M_ASCII))
#define META(c)   ((Char)((c) | M_META))
#define M_ALL     META('*')
#define M_END     META(']')
#define M_NOT     META('!')
#define M_ONE     META('?')
#define M_RNG     META('-')
#define M_SET     META('[')
#define ismeta(c) (((c) & M_META) != 0)
#define M_MASK    0xffff

#define BG_EOS    '\0'
#define BG_SEP    '/'
#define BG_DOT    '.'
#define BG_QUOTE  '\\'
#define BG_STAR   '*'
#define BG_QUESTION '?'
#define BG_LBRACKET '['
#define BG_RBRACKET ']'
#define BG_NOT    '!'
#define BG_RANGE  '-'
#define BG_LBRACE '{'
#define BG_RBRACE '}'
#define BG_COMMA  ','
#define BG_TILDE  '~'

#define MAXPATH   PATH_MAX      /* 4096 units here */

static int glob0(const Char *, glob_record *);
static int glob1(Char *, Char *, glob_record *, size_t *);
static int glob2(Char *, Char *, Char *, Char *, Char *, Char *, glob_record *, size_t *);
static int glob3(Char *, Char *, Char *, Char *, Char *, Char *, Char *, Char *, glob_record *,
                 size_t *);
static int globextend(const Char *, glob_record *, size_t *);
/* Brace expansion is bounded: every group doubles the work at least and
 * nests a frame with a pattern buffer, so a long pattern of groups would
 * otherwise run out of stack or time.  Past either bound the expansion
 * stops with GLOB_NOSPACE, keeping the paths found. */
#define BRACE_MAX_PATTERNS 65536
#define BRACE_MAX_GROUPS   256

typedef struct {
    size_t left;    /* expansions still allowed */
    int out;        /* a bound was reached: stop everywhere */
} brace_budget;

static int globexp1(const Char *, glob_record *, brace_budget *, int);
static int globexp2(const Char *, const Char *, glob_record *, int *, brace_budget *, int);
static int match(Char *, Char *, Char *, int);

static int g_Ctoc(const Char *str, char *buf, size_t len)
{
    while (len--) {
        if ((*buf++ = (char)CHAR(*str)) == BG_EOS)
            return 0;
        str++;
    }
    return 1;
}

static const Char *g_strchr(const Char *str, int ch)
{
    do {
        if (*str == ch)
            return str;
    } while (*str++);
    return NULL;
}

static DIR *g_opendir(Char *str, glob_record *pglob)
{
    char buf[MAXPATH];
    (void)pglob;
    if (!*str) {
        buf[0] = '.';
        buf[1] = '\0';
    } else if (g_Ctoc(str, buf, sizeof buf)) {
        errno = ENAMETOOLONG;
        return NULL;
    }
    return opendir(buf);
}

static int g_lstat(Char *fn, struct stat *sb)
{
    char buf[MAXPATH];
    if (g_Ctoc(fn, buf, sizeof buf)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return lstat(buf, sb);
}

static int g_stat(Char *fn, struct stat *sb)
{
    char buf[MAXPATH];
    if (g_Ctoc(fn, buf, sizeof buf)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return stat(buf, sb);
}

static int compare(const void *p, const void *q)
{
    return strcmp(*(char *const *)p, *(char *const *)q);
}

/* A-Z folded to a-z, bytes taken as signed */
static int toFOLD(char c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : (int)(signed char)c;
}

static int ci_compare(const void *p, const void *q)
{
    const char *pp = *(const char *const *)p;
    const char *qq = *(const char *const *)q;
    int ci;
    while (*pp && *qq) {
        if (toFOLD(*pp) != toFOLD(*qq))
            break;
        ++pp;
        ++qq;
    }
    ci = toFOLD(*pp) - toFOLD(*qq);
    if (ci == 0)
        return compare(p, q);
    return ci;
}

int bsd_glob(const char *pattern, int flags, int (*errfunc)(const char *, int), glob_record *pglob)
{
    const U8 *patnext = (const U8 *)pattern;
    Char *bufnext, *bufend, patbuf[MAXPATH];

    pglob->path_count = 0;
    pglob->path_vector = NULL;
    pglob->reserved_slots = 0;
    pglob->flags = flags & ~GLOB_MAGIC_SEEN;
    pglob->error_callback = errfunc;
    pglob->match_count = 0;
    /* no alternative directory functions can be given here */
    pglob->flags &= ~GLOB_ALTDIRFUNC;

    bufnext = patbuf;
    bufend = bufnext + MAXPATH - 1;
    if (flags & GLOB_QUOTE) {
        while (bufnext < bufend && *patnext) {
            int c = *patnext++;
            if (c == BG_QUOTE) {
                if ((c = *patnext++) == BG_EOS) {
                    c = BG_QUOTE;
                    --patnext;
                }
                *bufnext++ = (Char)(c | M_QUOTE);
            } else {
                *bufnext++ = (Char)c;
            }
        }
    } else {
        while (bufnext < bufend && *patnext)
            *bufnext++ = *patnext++;
    }
    *bufnext = BG_EOS;

    if (flags & GLOB_BRACE) {
        brace_budget budget = {BRACE_MAX_PATTERNS, 0};
        return globexp1(patbuf, pglob, &budget, 0);
    }
    return glob0(patbuf, pglob);
}

/* Expands the first brace group and recurses for the rest; "{}" is a
 * file name. */
static int globexp1(const Char *pattern, glob_record *pglob, brace_budget *budget, int depth)
{
    const Char *ptr = pattern;
    int rv;
    if (budget->left == 0 || depth > BRACE_MAX_GROUPS) {
        budget->out = 1;
        return GLOB_NOSPACE;
    }
    budget->left--;
    if (pattern[0] == BG_LBRACE && pattern[1] == BG_RBRACE && pattern[2] == BG_EOS)
        return glob0(pattern, pglob);
    while ((ptr = g_strchr(ptr, BG_LBRACE)) != NULL)
        if (!globexp2(ptr, pattern, pglob, &rv, budget, depth))
            return rv;
    return glob0(pattern, pglob);
}

/* One brace group; returns 0 with *rv set when it handled the pattern. */
static int globexp2(const Char *ptr, const Char *pattern, glob_record *pglob, int *rv,
                    brace_budget *budget, int depth)
{
    int i;
    Char *lm, *ls;
    const Char *pe, *pm, *pm1, *pl;
    Char patbuf[MAXPATH];

    /* the prefix, before the brace */
    for (lm = patbuf, pm = pattern; pm != ptr; *lm++ = *pm++)
        ;
    *lm = BG_EOS;
    ls = lm;

    /* the matching closing brace */
    for (i = 0, pe = ++ptr; *pe; pe++) {
        if (*pe == BG_LBRACKET) {
            for (pm = pe++; *pe != BG_RBRACKET && *pe != BG_EOS; pe++)
                ;
            if (*pe == BG_EOS) {
                pe = pm;
            }
        } else if (*pe == BG_LBRACE) {
            i++;
        } else if (*pe == BG_RBRACE) {
            if (i == 0)
                break;
            i--;
        }
    }

    /* unbalanced: the prefix alone */
    if (i != 0 || *pe == BG_EOS) {
        *rv = glob0(patbuf, pglob);
        return 0;
    }

    *rv = 0;
    for (i = 0, pl = pm = ptr; pm <= pe; pm++) {
        switch (*pm) {
        case BG_LBRACKET:
            for (pm1 = pm++; *pm != BG_RBRACKET && *pm != BG_EOS; pm++)
                ;
            if (*pm == BG_EOS) {
                pm = pm1;
            }
            break;
        case BG_LBRACE:
            i++;
            break;
        case BG_RBRACE:
            if (i) {
                i--;
                break;
            }
            /* FALLTHROUGH */
        case BG_COMMA:
            if (i && *pm == BG_COMMA)
                break;
            {
                /* prefix + alternative + the rest after the group */
                Char *out = ls;
                Char *const end = patbuf + MAXPATH - 1;
                for (const Char *p = pl; p < pm && out < end; )
                    *out++ = *p++;
                for (const Char *p = pe + 1; *p && out < end; )
                    *out++ = *p++;
                *out = BG_EOS;
                const int r = globexp1(patbuf, pglob, budget, depth + 1);
                /* the first failure of an alternative is the group's */
                if (r && !*rv)
                    *rv = r;
                if (budget->out)
                    return 0;
                pl = pm + 1;
            }
            break;
        default:
            break;
        }
    }
    return 0;
}

/* ~ and ~user at the start of the pattern, into patbuf */
static const Char *globtilde(const Char *pattern, Char *patbuf, size_t patbuf_len, glob_record *pglob)
{
    char *h;
    const Char *p;
    Char *b, *eb;
    char user[2047];
    size_t ul;

    if (*pattern != BG_TILDE || !(pglob->flags & GLOB_TILDE))
        return pattern;

    eb = &patbuf[patbuf_len - 1];
    for (p = pattern + 1, ul = 0; *p && *p != BG_SEP && ul < sizeof user - 1; p++)
        user[ul++] = (char)CHAR(*p);
    user[ul] = '\0';
    /* the name continues past what we kept: leave the pattern as it is */
    if (*p && *p != BG_SEP)
        return pattern;

    if (ul == 0) {
        if ((h = getenv("HOME")) == NULL) {
            struct passwd *const pwd = getpwuid(getuid());
            if (!pwd)
                return pattern;
            h = pwd->pw_dir;
        }
    } else {
        struct passwd *const pwd = getpwnam(user);
        if (!pwd)
            return pattern;
        h = pwd->pw_dir;
    }

    for (b = patbuf; b < eb && *h; *b++ = (U8)*h++)
        ;
    while (b < eb && (*b++ = *p++) != BG_EOS)
        ;
    *b = BG_EOS;
    return patbuf;
}

/* Compiles the pattern, walks the tree, falls back to the pattern itself
 * under NOCHECK/NOMAGIC, and sorts what this call added. */
static int glob0(const Char *pattern, glob_record *pglob)
{
    const Char *qpat, *qpatnext;
    int c, err, oldflags;
    size_t oldpathc;
    Char *bufnext, patbuf[MAXPATH];
    size_t limit = 0;

    qpat = globtilde(pattern, patbuf, MAXPATH, pglob);
    qpatnext = qpat;
    oldflags = pglob->flags;
    oldpathc = (size_t)pglob->path_count;
    bufnext = patbuf;

    while ((c = *qpatnext++) != BG_EOS) {
        switch (c) {
        case BG_LBRACKET:
            c = *qpatnext;
            if (c == BG_NOT)
                ++qpatnext;
            if (*qpatnext == BG_EOS || g_strchr(qpatnext + 1, BG_RBRACKET) == NULL) {
                *bufnext++ = BG_LBRACKET;
                if (c == BG_NOT)
                    --qpatnext;
                break;
            }
            *bufnext++ = M_SET;
            if (c == BG_NOT)
                *bufnext++ = M_NOT;
            c = *qpatnext++;
            do {
                *bufnext++ = CHAR(c);
                if (*qpatnext == BG_RANGE && (c = qpatnext[1]) != BG_RBRACKET) {
                    *bufnext++ = M_RNG;
                    *bufnext++ = CHAR(c);
                    qpatnext += 2;
                }
            } while ((c = *qpatnext++) != BG_RBRACKET);
            pglob->flags |= GLOB_MAGIC_SEEN;
            *bufnext++ = M_END;
            break;
        case BG_QUESTION:
            pglob->flags |= GLOB_MAGIC_SEEN;
            *bufnext++ = M_ONE;
            break;
        case BG_STAR:
            pglob->flags |= GLOB_MAGIC_SEEN;
            if (bufnext == patbuf || bufnext[-1] != M_ALL)
                *bufnext++ = M_ALL;
            break;
        default:
            *bufnext++ = CHAR(c);
            break;
        }
    }
    *bufnext = BG_EOS;

    if ((err = glob1(patbuf, patbuf + MAXPATH - 1, pglob, &limit)) != 0) {
        pglob->flags = oldflags;
        return err;
    }

    if ((size_t)pglob->path_count == oldpathc
        && ((pglob->flags & GLOB_NOCHECK)
            || ((pglob->flags & GLOB_NOMAGIC) && !(pglob->flags & GLOB_MAGIC_SEEN)))) {
        pglob->flags = oldflags;
        return globextend(qpat, pglob, &limit);
    }
    /* nothing added may leave the vector null, which qsort must not get */
    if (!(pglob->flags & GLOB_NOSORT) && (size_t)pglob->path_count - oldpathc > 1)
        qsort(pglob->path_vector + pglob->reserved_slots + oldpathc, (size_t)pglob->path_count - oldpathc,
              sizeof(char *),
              (pglob->flags & (GLOB_ALPHASORT | GLOB_NOCASE)) ? ci_compare : compare);
    pglob->flags = oldflags;
    return 0;
}

static int glob1(Char *pattern, Char *pattern_last, glob_record *pglob, size_t *limitp)
{
    Char pathbuf[MAXPATH];
    if (*pattern == BG_EOS)
        return 0;
    return glob2(pathbuf, pathbuf + MAXPATH - 1, pathbuf, pathbuf + MAXPATH - 1, pattern,
                 pattern_last, pglob, limitp);
}

static int glob2(Char *pathbuf, Char *pathbuf_last, Char *pathend, Char *pathend_last,
                 Char *pattern, Char *pattern_last, glob_record *pglob, size_t *limitp)
{
    struct stat sb;
    Char *p, *q;
    int anymeta;

    for (anymeta = 0;;) {
        if (*pattern == BG_EOS) {
            *pathend = BG_EOS;
            if (g_lstat(pathbuf, &sb))
                return 0;
            if ((pglob->flags & GLOB_MARK) && pathend[-1] != BG_SEP
                && (S_ISDIR(sb.st_mode) || (S_ISLNK(sb.st_mode) && g_stat(pathbuf, &sb) == 0
                                            && S_ISDIR(sb.st_mode)))) {
                if (pathend + 1 > pathend_last)
                    return 1;
                *pathend++ = BG_SEP;
                *pathend = BG_EOS;
            }
            ++pglob->match_count;
            return globextend(pathbuf, pglob, limitp);
        }

        q = pathend;
        p = pattern;
        while (*p != BG_EOS && *p != BG_SEP) {
            if (ismeta(*p))
                anymeta = 1;
            if (q + 1 > pathend_last)
                return 1;
            *q++ = *p++;
        }

        if (!anymeta) {
            pathend = q;
            pattern = p;
            while (*pattern == BG_SEP) {
                if (pathend + 1 > pathend_last)
                    return 1;
                *pathend++ = *pattern++;
            }
        } else {
            return glob3(pathbuf, pathbuf_last, pathend, pathend_last, pattern, pattern_last, p,
                         pattern_last, pglob, limitp);
        }
    }
}

/* A directory that cannot be opened, told to the callback.  Apart from
 * glob3 so that its byte buffer is not on the stack once per level of a
 * deep walk. */
__attribute__((noinline)) static int S_dir_error(Char *pathbuf, glob_record *pglob)
{
    char buf[MAXPATH];
    if (pglob->error_callback) {
        const int err = errno;
        if (g_Ctoc(pathbuf, buf, sizeof buf))
            return GLOB_ABEND;
        if (pglob->error_callback(buf, err) || (pglob->flags & GLOB_ERR))
            return GLOB_ABEND;
    }
    return 0;
}

static int glob3(Char *pathbuf, Char *pathbuf_last, Char *pathend, Char *pathend_last,
                 Char *pattern, Char *pattern_last, Char *restpattern, Char *restpattern_last,
                 glob_record *pglob, size_t *limitp)
{
    struct dirent *dp;
    DIR *dirp;
    int err = 0;
    int nocase = (pglob->flags & GLOB_NOCASE) != 0;

    (void)pathbuf_last;
    (void)pattern_last;
    if (pathend > pathend_last)
        return 1;
    *pathend = BG_EOS;
    errno = 0;

    if ((dirp = g_opendir(pathbuf, pglob)) == NULL)
        return S_dir_error(pathbuf, pglob);

    while ((dp = readdir(dirp))) {
        U8 *sc;
        Char *dc;

        if (dp->d_name[0] == BG_DOT && *pattern != BG_DOT)
            continue;
        dc = pathend;
        sc = (U8 *)dp->d_name;
        while (dc < pathend_last && (*dc++ = *sc++) != BG_EOS)
            ;
        if (dc >= pathend_last) {
            *dc = BG_EOS;
            err = 1;
            break;
        }
        if (!match(pathend, pattern, restpattern, nocase)) {
            *pathend = BG_EOS;
            continue;
        }
        err = glob2(pathbuf, pathbuf_last, --dc, pathend_last, restpattern, restpattern_last,
                    pglob, limitp);
        if (err)
            break;
    }
    closedir(dirp);
    return err;
}

static size_t S_arg_max(void)
{
    static size_t max;
    if (!max) {
        const long m = sysconf(_SC_ARG_MAX);
        max = m > 0 ? (size_t)m : 131072;
    }
    return max;
}

static int globextend(const Char *path, glob_record *pglob, size_t *limitp)
{
    char **pathv;
    size_t i, newsize, len;
    char *copy;
    const Char *p;

    if ((size_t)pglob->path_count + (size_t)pglob->reserved_slots + 2 > ((size_t)-1) / sizeof(*pathv))
        Zarn_croak("%s", "panic: memory wrap");
    newsize = sizeof(*pathv) * ((size_t)pglob->path_count + (size_t)pglob->reserved_slots + 2);
    pathv = pglob->path_vector ? (char **)Zarn_safesysrealloc((char *)pglob->path_vector, newsize)
                            : (char **)Zarn_safesysmalloc(newsize);
    if (pathv == NULL) {
        if (pglob->path_vector) {
            Safefree(pglob->path_vector);
            pglob->path_vector = NULL;
        }
        return GLOB_NOSPACE;
    }
    if (pglob->path_vector == NULL && pglob->reserved_slots > 0) {
        pathv += pglob->reserved_slots;
        for (i = (size_t)pglob->reserved_slots; i > 0; i--)
            *--pathv = NULL;
    }
    pglob->path_vector = pathv;

    for (p = path; *p++;)
        ;
    len = (size_t)(p - path);
    *limitp += len;
    Newx(copy, len, char);
    if (copy != NULL) {
        if (g_Ctoc(path, copy, len)) {
            Safefree(copy);
            return GLOB_NOSPACE;
        }
        pathv[pglob->reserved_slots + pglob->path_count++] = copy;
    }
    pathv[pglob->reserved_slots + pglob->path_count] = NULL;

    if ((pglob->flags & GLOB_LIMIT) && newsize + *limitp >= S_arg_max()) {
        errno = 0;
        return GLOB_NOSPACE;
    }
    return copy == NULL ? GLOB_NOSPACE : 0;
}

/* One unit of a segment (a character, any character or a set) against
 * the name character k, which is not the end; *patp moves past it. */
static int match_one(Char **patp, Char k, int nocase)
{
    Char *pat = *patp;
    Char c = *pat++;
    int ok;
    switch (c & M_MASK) {
    case M_ONE:
        ok = 1;
        break;
    case M_SET: {
        const int negate_range = (*pat & M_MASK) == M_NOT;
        ok = 0;
        if (negate_range)
            ++pat;
        while (((c = *pat++) & M_MASK) != M_END) {
            if ((*pat & M_MASK) == M_RNG) {
                if (nocase) {
                    if (tolower(c) <= tolower(k) && tolower(k) <= tolower(pat[1]))
                        ok = 1;
                } else if (c <= k && k <= pat[1]) {
                    ok = 1;
                }
                pat += 2;
            } else if (nocase ? tolower(c) == tolower(k) : c == k) {
                ok = 1;
            }
        }
        ok = ok != negate_range;
        break;
    }
    default:
        ok = nocase ? tolower(k) == tolower(c) : k == c;
        break;
    }
    *patp = pat;
    return ok;
}

/* Pattern matching of one name against one segment.  Every unit but a
 * star takes exactly one character, so on a mismatch only the last star
 * need take one more: the name is scanned a bounded number of times per
 * star, where trying every split of the name at every star would be
 * exponential in the stars. */
static int match(Char *name, Char *pat, Char *patend, int nocase)
{
    Char *star_pat = NULL, *star_name = NULL;
    for (;;) {
        if (pat < patend) {
            if ((*pat & M_MASK) == M_ALL) {
                star_pat = ++pat;
                star_name = name;
                continue;
            }
            if (*name != BG_EOS && match_one(&pat, *name, nocase)) {
                name++;
                continue;
            }
        } else if (*name == BG_EOS) {
            return 1;
        }
        if (!star_pat || *star_name == BG_EOS)
            return 0;
        pat = star_pat;
        name = ++star_name;
    }
}

void bsd_globfree(glob_record *pglob)
{
    if (pglob->path_vector != NULL) {
        char **pp = pglob->path_vector + pglob->reserved_slots;
        for (int i = pglob->path_count; i--; ++pp)
            if (*pp)
                Safefree(*pp);
        Safefree(pglob->path_vector);
        pglob->path_vector = NULL;
    }
}

ZN_END_EXTERN_C
