/* Weak stand-ins for the code generator and output layout, so that a2z
 * links and runs its front end before the back end exists.  The real
 * definitions override these. */
#include "a2z.h"

extern "C" {

// Gives the text of a STRING node and an empty value for the rest, with the numeric flag at 0. The
// range test comes first so that OPTYPE is not applied outside the used part of ops. The caller
// frees the result, as with the strong version.
__attribute__((weak)) StrRec *walk(int as_value, int level, int node,
                                   int *numeric_out, int min_prec)
{
    if (numeric_out)
        *numeric_out = 0;
    if (node > 0 && node < mop && OPTYPE(node) == STRING)
        return str_make(OPSTR(node));
    return str_make("");
}

__attribute__((weak)) void tab(StrRec *str, int level)
{
    if (level < 0) {
        str_cat(str, "    ");
        return;
    }
    for (int i = level / 2; i > 0; i--)
        str_cat(str, "\t");
    if (level & 1)
        str_cat(str, "    ");
}

__attribute__((weak)) void fixtab(StrRec *str, int level)
{
    char *s = str_2ptr(str);
    int n = str->length;
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\n'))
        n--;
    s[n] = '\0';
    str->length = n;
    if (n)
        str_cat(str, "\n");
    tab(str, level);
}

// The scan only looks past trailing white space and does not remove it, so the semicolon goes
// after it.
__attribute__((weak)) void addsemi(StrRec *str)
{
    char *s = str_2ptr(str);
    int n = str->length;
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\n'))
        n--;
    if (n == 0 || s[n - 1] == ';' || s[n - 1] == '}')
        return;
    str_cat(str, ";");
}

__attribute__((weak)) void emit_split(StrRec *str, int level)
{
    tab(str, level);
}

// Leaves the text as it is.
__attribute__((weak)) void fixup(StrRec *str)
{
}

__attribute__((weak)) void putlines(StrRec *str)
{
    char *s = str_2ptr(str);
    // The mask removes bit 7, which a2z_protect sets on literal characters.
    for (int i = 0; i < str->length; i++)
        putchar(s[i] & 0x7f);
}

}
