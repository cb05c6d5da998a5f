/* shafile.cpp: the SHA state file, a text dump of a computation in
 * progress that can be loaded and continued later.  It goes through the
 * interpreter's layered I/O; no name means standard input or output.
 */
#include "zarn.h"
#include "sha.h"
#include "shafile.h"

#include <ctype.h>

ZN_START_EXTERN_C

int shadump(const char *file, ShaState *s)
{
    const int to_std = !file || !*file;
    ZarnIO *f = to_std ? Zarn_ZarnIO_stdout() : ZarnIO_open(file, "w");
    const int wordlen = s->alg <= 256 ? 4 : 8;
    unsigned char *p;
    int i;
    if (!f)
        return 0;
    p = shadigest(s);
    ZarnIO_printf(f, "alg:%d\nH", s->alg);
    for (i = 0; i < 8 * wordlen; i++)
        ZarnIO_printf(f, "%s%02x", i % wordlen == 0 ? ":" : "", p[i]);
    ZarnIO_printf(f, "\nblock");
    for (i = 0; i < (int)(s->blocksize >> 3); i++)
        ZarnIO_printf(f, ":%02x", s->block[i]);
    ZarnIO_printf(f, "\nblockcnt:%u\n", (unsigned)s->blockcnt);
    ZarnIO_printf(f, "lenhh:%lu\nlenhl:%lu\nlenlh:%lu\nlenll:%lu\n",
                  (unsigned long)s->lenhh, (unsigned long)s->lenhl,
                  (unsigned long)s->lenlh, (unsigned long)s->lenll);
    if (!to_std)
        Zarn_ZarnIO_close(f);
    return 1;
}

#define LINE_MAX_LEN 512

/* one line of at most 511 bytes (a longer one comes back in pieces);
 * 0 at the end of input */
static int fgetstr(char *line, ZarnIO *f)
{
    int n = 0, c = 0;
    while (n < LINE_MAX_LEN - 1 && (c = ZarnIO_getc(f)) != EOF) {
        line[n++] = (char)c;
        if (c == '\n')
            break;
    }
    line[n] = '\0';
    return n > 0;
}

static int empty(const char *p)
{
    for (; *p; p++)
        if (!isspace((unsigned char)*p))
            return 0;
    return 1;
}

static int S_issep(int c) { return c == ':' || isspace(c); }

/* the next token, NUL-terminated in place; NULL when the line has none */
static char *getval(char **pp)
{
    char *p = *pp, *tok;
    while (*p && S_issep((unsigned char)*p))
        p++;
    if (!*p)
        return NULL;
    tok = p;
    while (*p && !S_issep((unsigned char)*p))
        p++;
    if (*p)
        *p++ = '\0';
    *pp = p;
    return tok;
}

static uint64_t strto64(const char *p)
{
    uint64_t v = 0;
    for (; isxdigit((unsigned char)*p); p++)
        v = (v << 4) | (uint64_t)(isdigit((unsigned char)*p) ? *p - '0'
                                   : tolower((unsigned char)*p) - 'a' + 10);
    return v;
}

enum { T_DEC32, T_HEX8, T_HEX32, T_HEX64 };

static int ldvals(ZarnIO *f, const char *tag, int kind, void *dst, int count)
{
    char line[LINE_MAX_LEN], *p, *tok;
    int i;
    do {
        if (!fgetstr(line, f))
            return 0;
    } while (line[0] == '#' || empty(line));
    p = line;
    if (!(tok = getval(&p)) || strcmp(tok, tag) != 0)
        return 0;
    for (i = 0; i < count && (tok = getval(&p)); i++) {
        switch (kind) {
        case T_DEC32: ((uint32_t *)dst)[i] = (uint32_t)strtoul(tok, NULL, 10); break;
        case T_HEX8:  ((unsigned char *)dst)[i] = (unsigned char)strtoul(tok, NULL, 16); break;
        case T_HEX32: ((uint32_t *)dst)[i] = (uint32_t)strtoul(tok, NULL, 16); break;
        default:      ((uint64_t *)dst)[i] = strto64(tok); break;
        }
    }
    return 1;
}

static ShaState *closeall(ZarnIO *f, int from_std, ShaState *s)
{
    if (f && !from_std)
        Zarn_ZarnIO_close(f);
    shaclose(s);
    return NULL;
}

ShaState *shaload(const char *file)
{
    const int from_std = !file || !*file;
    ZarnIO *f = from_std ? Zarn_ZarnIO_stdin() : ZarnIO_open(file, "r");
    ShaState *s = NULL;
    uint32_t alg = 0;
    if (!f)
        return NULL;
    if (!ldvals(f, "alg", T_DEC32, &alg, 1) || !(s = shaopen((int)alg)))
        return closeall(f, from_std, s);
    if (!ldvals(f, "H", s->alg <= 256 ? T_HEX32 : T_HEX64, &s->H, 8))
        return closeall(f, from_std, s);
    if (!ldvals(f, "block", T_HEX8, s->block, (int)(s->blocksize >> 3)))
        return closeall(f, from_std, s);
    if (!ldvals(f, "blockcnt", T_DEC32, &s->blockcnt, 1) || s->blockcnt >= s->blocksize)
        return closeall(f, from_std, s);
    if (!ldvals(f, "lenhh", T_DEC32, &s->lenhh, 1) || !ldvals(f, "lenhl", T_DEC32, &s->lenhl, 1)
        || !ldvals(f, "lenlh", T_DEC32, &s->lenlh, 1) || !ldvals(f, "lenll", T_DEC32, &s->lenll, 1))
        return closeall(f, from_std, s);
    if (!from_std)
        Zarn_ZarnIO_close(f);
    return s;
}

ZN_END_EXTERN_C
