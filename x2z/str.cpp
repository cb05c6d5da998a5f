/* Growable string values.  Released values go on a free list with their
 * buffers, since the code generator makes and drops one for nearly every
 * node. */
#include "a2z.h"

extern "C" {

// Head of the free list, linked through next_free. The record released last is handed out first,
// with its text buffer and capacity intact.
StrRec *freestrroot;

/* Room for "%.20g" of any double ("-1.2345678901234567890e-308" is 27). */
#define NUMBUF 32

// At least one byte is asked for, so text is not null afterwards even for an empty value. The
// buffer does not shrink.
static void S_grow(StrRec *s, int n)
{
    if (n < 1)
        n = 1;
    growstr(&s->text, &s->capacity, n);
}

// A reused record comes back with length 0 and both flags clear, as str_free left it, so it looks
// like a new zeroed one except that it may already own a buffer. len counts characters; the
// terminator is added here.
StrRec *str_new(int len)
{
    StrRec *s;

    if (freestrroot) {
        s = freestrroot;
        freestrroot = s->next_free;
        s->next_free = 0;
    } else {
        s = (StrRec *)safemalloc(sizeof(StrRec));
        memset(s, 0, sizeof(StrRec));
    }
    if (len)
        S_grow(s, len + 1);
    return s;
}

StrRec *str_make(const char *text)
{
    StrRec *s = str_new(0);
    str_set(s, text);
    return s;
}

// Makes the text the one valid form. memmove allows bytes to overlap the value's own buffer.
void str_nset(StrRec *s, const char *bytes, int n)
{
    if (n < 0)
        n = 0;
    S_grow(s, n + 1);
    if (n)
        memmove(s->text, bytes, n);
    s->text[n] = '\0';
    s->length = n;
    s->text_ok = 1;
    s->number_ok = 0;
}

void str_set(StrRec *s, const char *text)
{
    if (!text)
        text = "";
    str_nset(s, text, (int)strlen(text));
}

// The number wins when both forms are valid, so the copy is formatted again when its text is
// wanted.
void str_sset(StrRec *s, const StrRec *t)
{
    if (!t)
        str_set(s, "");
    else if (t->number_ok)
        str_numset(s, t->number);
    else if (t->text_ok)
        str_nset(s, t->text, t->length);
    else
        str_set(s, "");
}

// Formatting is put off until str_2ptr is called; until then text and length are stale.
void str_numset(StrRec *s, double x)
{
    s->number = x;
    s->number_ok = 1;
    s->text_ok = 0;
}

// The pointer belongs to s and holds until the buffer grows or s is released. After formatting,
// both the number and the text are valid.
char *str_2ptr(StrRec *s)
{
    if (!s)
        return (char *)"";
    if (s->text_ok && s->text)
        return s->text;
    S_grow(s, NUMBUF);
    if (s->number_ok)
        snprintf(s->text, s->capacity, "%.20g", s->number);
    else
        s->text[0] = '\0';
    s->length = (int)strlen(s->text);
    s->text_ok = 1;
    return s->text;
}

void str_ncat(StrRec *s, const char *bytes, int n)
{
    if (!bytes || n <= 0)
        return;
    // A number is turned into text first, so 3 followed by "x" gives "3x"; the number is then
    // dropped.
    if (!s->text_ok)
        str_2ptr(s);
    if (!s->text)
        S_grow(s, 1);
    if (s->length + n + 1 > s->capacity) {
        /* Double, so that appending piece by piece stays linear. */
        int want = s->capacity * 2;
        if (want < s->length + n + 1)
            want = s->length + n + 1;
        S_grow(s, want);
    }
    memmove(s->text + s->length, bytes, n);
    s->length += n;
    s->text[s->length] = '\0';
    s->text_ok = 1;
    s->number_ok = 0;
}

void str_cat(StrRec *s, const char *text)
{
    if (!text)
        return;
    str_ncat(s, text, (int)strlen(text));
}

void str_scat(StrRec *s, StrRec *t)
{
    if (!t)
        return;
    // str_2ptr has to run before t->length is read, because it sets the length of a value held as
    // a number.
    char *p = str_2ptr(t);
    str_ncat(s, p, t->length);
}

int str_len(StrRec *s)
{
    if (!s)
        return 0;
    if (!s->text_ok && s->number_ok)
        str_2ptr(s);
    if (!s->text)
        return 0;
    return s->length;
}

double str_gnum(StrRec *s)
{
    if (!s)
        return 0.0;
    if (s->number_ok)
        return s->number;
    if (s->text_ok && s->text)
        return atof(s->text);
    return 0.0;
}

// The buffer stays with the record. Releasing a record twice would link it to itself on the list.
void str_free(StrRec *s)
{
    if (!s)
        return;
    if (s->text)
        s->text[0] = '\0';
    s->length = 0;
    s->text_ok = 0;
    s->number_ok = 0;
    s->next_free = freestrroot;
    freestrroot = s;
}

char *str_gets(StrRec *s, FILE *stream)
{
    int c, got = 0;

    S_grow(s, 80);
    s->length = 0;
    s->text[0] = '\0';
    s->text_ok = 1;
    s->number_ok = 0;
    while ((c = getc(stream)) != EOF) {
        got = 1;
        // Room for this character and the terminator.
        if (s->length + 2 > s->capacity)
            S_grow(s, s->capacity * 2);
        s->text[s->length++] = (char)c;
        if (c == '\n') {
            // Drops the backslash and the newline and reads on, so "ab\" followed by "cd" gives
            // "abcd". The extra count keeps line in step with the file.
            if (s->length >= 2 && s->text[s->length - 2] == '\\') {
                s->length -= 2;
                line++;
                continue;
            }
            break;
        }
    }
    s->text[s->length] = '\0';
    // Null means that nothing at all was read; a last line without a newline is still returned.
    return got ? s->text : 0;
}

}
