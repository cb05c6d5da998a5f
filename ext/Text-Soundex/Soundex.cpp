/* Soundex.cpp: Text::Soundex::soundex_xs, the soundex code of each
 * argument.  Only the ASCII letters take part; everything else is
 * skipped without separating two letters.
 */
#include "zarn.h"

#include <ctype.h>

ZN_START_EXTERN_C

static const char S_file[] = "Soundex.cpp";

/* sound class digit by byte (or code point up to 255), 0 for no letter */
static char sv_soundex_table[256];

static void sv_soundex_initialize(void)
{
    memset(sv_soundex_table, 0, sizeof sv_soundex_table);
    static const char *const classes[] = {
        "AEHIOUWY", "BFPV", "CGJKQSXZ", "DT", "L", "MN", "R",
    };
    for (int d = 0; d < 7; d++) {
        for (const char *p = classes[d]; *p; p++) {
            sv_soundex_table[(U8)*p] = (char)('0' + d);
            sv_soundex_table[(U8)tolower((U8)*p)] = (char)('0' + d);
        }
    }
}

/* the code when the string has no letter: $Text::Soundex::nocode itself */
static SV *S_nocode(void)
{
    SV *const sv = Zarn_get_sv("Text::Soundex::nocode", 0);
    return SvREFCNT_inc_simple_NN(sv ? sv : &ZN_sv_undef);
}

static SV *S_finish(char *code, int n)
{
    while (n < 4)
        code[n++] = '0';
    code[4] = '\0';
    return Zarn_newSVpvn(code, 4);
}

static SV *sv_soundex(SV *source)
{
    STRLEN len;
    const U8 *s = (const U8 *)SvPV_const(source, len);
    const U8 *const send = s + len;
    while (s < send && !sv_soundex_table[*s])
        s++;
    if (s >= send)
        return S_nocode();
    char code[5];
    code[0] = (char)toupper(*s);
    char last = sv_soundex_table[*s++];
    int n = 1;
    while (s < send && n < 4) {
        const char c = sv_soundex_table[*s++];
        if (c && c != last) {
            last = c;
            if (c != '0')
                code[n++] = c;
        }
    }
    return S_finish(code, n);
}

/* One character; its table entry through *entry.  Returns the next
 * position, or null when the scan must end (a length of 0, or one that
 * reaches past the end of a cut sequence). */
static const U8 *S_next_char(const U8 *s, const U8 *send, char *entry)
{
    STRLEN l = 0;
    const UV c = Zarn_utf8n_to_uvuni(s, (STRLEN)(send - s), &l, 0);
    if (l == 0 || l > (STRLEN)(send - s))
        return NULL;
    *entry = c < 256 ? sv_soundex_table[c] : 0;
    return s + l;
}

static SV *sv_soundex_utf8(SV *source)
{
    STRLEN len;
    const U8 *s = (const U8 *)SvPV_const(source, len);
    const U8 *const send = s + len;
    char entry = 0;
    UV first = 0;
    while (s && s < send) {
        const U8 *const here = s;
        s = S_next_char(s, send, &entry);
        if (s && entry) {
            first = Zarn_utf8n_to_uvuni(here, (STRLEN)(send - here), NULL, UTF8_ALLOW_ANY);
            break;
        }
    }
    if (!s || !entry)
        return S_nocode();
    char code[5];
    code[0] = (char)toupper((int)first);
    char last = entry;
    int n = 1;
    while (s && s < send && n < 4) {
        char c = 0;
        s = S_next_char(s, send, &c);
        if (c && c != last) {
            last = c;
            if (c != '0')
                code[n++] = c;
        }
    }
    return S_finish(code, n);
}

static void XS_Text__Soundex_soundex_xs(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    sv_soundex_initialize();
    const bool bytes = (CopHINTS_get(ZN_curcop) & 0x8) != 0;
    for (I32 i = 0; i < items; i++) {
        SV *const arg = ST(i);
        (void)SvPV_nolen_const(arg);    /* the string form decides the version */
        SV *const code = SvUTF8(arg) && !bytes ? sv_soundex_utf8(arg) : sv_soundex(arg);
        ST(i) = Zarn_sv_2mortal(code);
    }
    XSRETURN(items);
}

void boot_Text__Soundex(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    Zarn_xs_version_bootcheck(items, ax, "3.03_01", 7);
    Zarn_newXS("Text::Soundex::soundex_xs", XS_Text__Soundex_soundex_xs, S_file);
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
