/* Output layout: blank-line clean-up, breaking of long lines and writing
 * with the check marks expanded.  Protected bytes (bit 7 set) are text of
 * literals, comments and patterns: never a break point or punctuation. */
#include "walk.h"

extern "C" {

static int S_ws7(int c)
{
    c &= 0x7F;
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

/* One pass, compacting in place (the write position never passes the read
 * position), so that the clean-up stays linear in the text's length. */
void fixup(StrRec *str)
{
    char *s = str_2ptr(str);
    int n = str->length;
    int r = 0, w = 0;

    while (r < n) {
        char c = s[r];
        if (c == ';' && r + 2 < n && s[r + 1] == ' ' && s[r + 2] == '\n') {
            s[w++] = ';';
            s[w++] = '\n';         /* that newline is not examined again */
            r += 3;
            continue;
        }
        if (c != '\n') {
            s[w++] = c;
            r++;
            continue;
        }
        int j = r + 1;
        while (j < n && S_ws7((unsigned char)s[j]))
            j++;
        int m = r;                  /* the last real newline of the run */
        for (int k = j - 1; k > r; k--)
            if (s[k] == '\n') {
                m = k;
                break;
            }
        if (m - r >= 2) {
            /* Keep one empty line, or none right after an opening brace. */
            if (!(w > 0 && s[w - 1] == '{'))
                s[w++] = '\n';
            s[w++] = '\n';
            r = m + 1;
        } else if (m == r + 1) {
            s[w++] = '\n';
            s[w++] = '\n';
            r += 2;
        } else {
            s[w++] = '\n';
            r++;
        }
    }
    s[w] = '\0';
    str->length = w;
}

static const char *const S_awk_lines[] = {
    "#!/bin/awk", "#! /bin/awk", "#!/usr/bin/awk", "#! /usr/bin/awk",
};

/* Writes one line: protection cleared, a check mark becomes a blank and
 * flags the line; the awk script's own interpreter line is dropped. */
static void S_putone(const char *line, int len, StrRec *out)
{
    int marks = 0;
    str_set(out, "");
    for (int i = 0; i < len; i++) {
        unsigned char c = (unsigned char)line[i];
        if (c == A2Z_RAWESC && i + 1 < len) {
            str_ncat(out, line + i + 1, 1);
            i++;
            continue;
        }
        c &= 0x7F;
        if (c == 0x7F) {
            c = ' ';
            marks++;
        }
        char b = (char)c;
        str_ncat(out, &b, 1);
    }
    if (marks) {
        char *o = str_2ptr(out);
        int nl = out->length && o[out->length - 1] == '\n';
        if (nl)
            o[--out->length] = '\0';
        str_cat(out, nl ? "\t#???\n" : "\t#???");
        checkers += marks;
    }
    const char *o = str_2ptr(out);
    for (unsigned k = 0; k < sizeof S_awk_lines / sizeof S_awk_lines[0]; k++)
        if (strncmp(o, S_awk_lines[k], strlen(S_awk_lines[k])) == 0)
            return;
    fwrite(o, 1, out->length, stdout);
}

/* The nearest blank at or before last that follows pat, at least ten bytes
 * after the first text of the line; -1 when there is none. */
static int S_find_after(const char *b, int last, int t, const char *pat)
{
    int pl = (int)strlen(pat);
    for (int p = last; p >= t + 10; p--)
        if (b[p] == ' ' && p - pl >= 0 && memcmp(b + p - pl, pat, pl) == 0)
            return p;
    return -1;
}

void putlines(StrRec *str)
{
    const char *s = str_2ptr(str);
    int n = str->length;
    StrRec *lb = str_make("");          /* the current output line */
    StrRec *out = str_make("");
    StrRec *rest = str_make("");
    int col = 0;
    int failed = 0;                     /* no break point up to here */

    for (int i = 0; i < n; i++) {
        char c = s[i];
        str_ncat(lb, &c, 1);
        col += c == '\t' ? 8 : 1;
        if (c == '\n') {
            S_putone(str_2ptr(lb), lb->length, out);
            str_set(lb, "");
            col = 0;
            failed = 0;
            continue;
        }
        if (col <= 78)
            continue;

        char *b = str_2ptr(lb);
        int len = lb->length, last = len - 1;
        int t = 0, indent = 0;
        while (t < len && S_ws7((unsigned char)b[t])) {
            indent += b[t] == '\t' ? 8 : 1;
            t++;
        }
        int bp = -1;
        if (failed) {
            /* Earlier bytes held no blank past the first text; only the
             * new byte can qualify. */
            if (b[last] == ' ')
                bp = last;
        } else {
            static const char *const pats[] = { ";", "||", "&&", "," };
            for (unsigned k = 0; k < 4 && bp < 0; k++)
                bp = S_find_after(b, last, t, pats[k]);
            if (bp < 0)
                for (int p = last; p >= 0; p--)
                    if (b[p] == ' ') {
                        bp = p;
                        break;
                    }
        }
        if (bp < 0 || bp - t <= 3) {
            failed = 1;
            continue;
        }
        int after_semi = bp > 0 && b[bp - 1] == ';';
        str_nset(rest, b + bp + 1, len - bp - 1);
        b[bp] = '\n';
        S_putone(b, bp + 1, out);
        fputc('\n', stdout);
        str_nset(lb, b, t);             /* same leading white space */
        if (!after_semi && indent % 4 == 0) {
            str_cat(lb, "  ");
            indent += 2;
        }
        str_scat(lb, rest);
        col = indent + rest->length;
        failed = 0;
    }
    if (str_len(lb))
        S_putone(str_2ptr(lb), lb->length, out);
    str_free(lb);
    str_free(out);
    str_free(rest);
}

}
