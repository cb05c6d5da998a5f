/* Memory and text utilities, and the translator's way of failing. */
#include <stdarg.h>
#include "a2z.h"

extern "C" {

static void S_nomem(void)
{
    fputs("Out of memory!\n", stdout);
    fflush(stdout);
    exit(1);
}

// Asking for at least one byte means a null result can only be a failure, so callers need no
// check.
void *safemalloc(size_t n)
{
    void *p = malloc(n ? n : 1);
    if (!p)
        S_nomem();
    return p;
}

void *saferealloc(void *p, size_t n)
{
    void *q = p ? realloc(p, n ? n : 1) : malloc(n ? n : 1);
    if (!q)
        S_nomem();
    return q;
}

void safefree(void *p)
{
    free(p);
}

char *savestr(const char *text)
{
    size_t n = strlen(text) + 1;
    char *p = (char *)safemalloc(n);
    memcpy(p, text, n);
    return p;
}

// Buffer and size change together, and a size of 0 or a null buffer means that nothing is
// allocated yet. A request that already fits does nothing.
void growstr(char **buffer, int *size, int n)
{
    if (*size < n) {
        if (*size == 0 || !*buffer)
            *buffer = (char *)safemalloc(n);
        else
            *buffer = (char *)saferealloc(*buffer, n);
        *size = n;
    }
}

// Copies up to an unescaped delimiter and returns where it stopped in from. The backslash of an
// escaped delimiter is removed: "a\/b/c" with "/" gives "a/b" and returns at "/c". Other escapes
// keep theirs, and the result is not longer than the input.
char *cpytill(char *to, const char *from, int delim)
{
    for (; *from; from++, to++) {
        if (*from == '\\') {
            if (from[1] == delim)
                from++;
            else if (from[1] == '\\')
                *to++ = *from++;
        } else if (*from == delim)
            break;
        *to = *from;
    }
    *to = '\0';
    return (char *)from;
}

// Like cpytill but keeps escapes whole and puts a backslash before a bare "$": "a$b/" gives
// "a\$b". The result can be twice as long as the input, so to needs that room.
char *cpy2(char *to, const char *from, int delim)
{
    for (; *from; from++, to++) {
        if (*from == '\\') {
            *to++ = *from++;
            if (!*from)
                break;
        } else if (*from == '$')
            *to++ = '\\';
        else if (*from == delim)
            break;
        *to = *from;
    }
    *to = '\0';
    return (char *)from;
}

char *instr(const char *text, const char *sub)
{
    if (!text || !*text)
        return 0;
    return (char *)strstr(text, sub);
}

#ifdef A2Z_FUZZING
void a2z_fuzz_bail(void) __attribute__((noreturn));
#endif

// Does not return. Callers rely on this: S_newnode writes to its cell right after the size test.
void Myfatal(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
#ifdef A2Z_FUZZING
    a2z_fuzz_bail();
#else
    exit(1);
#endif
}

}
