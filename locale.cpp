/* locale.cpp: taking the locale from the environment at start-up, keeping
 * LC_NUMERIC at "C" between the operations that want the user's decimal
 * point, and the collation keys of string comparison under `use locale'.
 */
#include "zarn.h"

#include <locale.h>
#include <langinfo.h>
#include <ctype.h>

extern char **environ;

ZN_START_EXTERN_C

char *ZN_numeric_name;
bool ZN_numeric_standard = TRUE;
bool ZN_numeric_local = TRUE;
SV *ZN_numeric_radix_sv;
char *ZN_collation_name;
bool ZN_collation_standard = TRUE;
U32 ZN_collation_ix;
Size_t ZN_collxfrm_base;
Size_t ZN_collxfrm_mult = 2;
bool ZN_utf8locale;
U32 ZN_unicode;

/* The string changed: its cached collation key is stale. */
int Zarn_magic_setcollxfrm(SV *sv, MAGIC *mg)
{
    (void)sv;
    if (mg->mg_ptr) {
        Safefree(mg->mg_ptr);
        mg->mg_ptr = NULL;
        mg->mg_len = -1;
    }
    return 0;
}

ZN_END_EXTERN_C

/* Some C libraries report "LC_CTYPE=name.codeset\n"; keep only the name
 * part.  The newline is not part of the name. */
static char *S_stdize_locale(char *locs)
{
    const char *const s = strchr(locs, '=');
    bool okay = TRUE;

    if (s) {
        const char *const t = strchr(s, '.');
        okay = FALSE;
        if (t) {
            const char *const u = strchr(t, '\n');
            if (u && u[1] == '\0') {
                const STRLEN len = (STRLEN)(u - s - 1);
                memmove(locs, s + 1, len);
                locs[len] = '\0';
                okay = TRUE;
            }
        }
    }
    if (!okay) {
        SV *const msg = Zarn_sv_2mortal(Zarn_newSVpvn(locs, (STRLEN)strlen(locs)));
        Safefree(locs);
        Zarn_croak("Can't fix broken locale name \"%s\"", SvPVX(msg));
    }
    return locs;
}

static bool S_is_standard_name(const char *name)
{
    return strEQ(name, "C") || strEQ(name, "POSIX");
}

void Zarn_set_numeric_radix(void)
{
    const struct lconv *const lc = localeconv();

    if (lc && lc->decimal_point) {
        if (lc->decimal_point[0] == '.' && lc->decimal_point[1] == '\0') {
            SvREFCNT_dec(ZN_numeric_radix_sv);
            ZN_numeric_radix_sv = NULL;
        } else if (ZN_numeric_radix_sv) {
            Zarn_sv_setpv(ZN_numeric_radix_sv, lc->decimal_point);
        } else {
            ZN_numeric_radix_sv = Zarn_newSVpv(lc->decimal_point, 0);
        }
    } else {
        SvREFCNT_dec(ZN_numeric_radix_sv);
        ZN_numeric_radix_sv = NULL;
    }
}

void Zarn_new_numeric(const char *newnum)
{
    if (!newnum) {
        Safefree(ZN_numeric_name);
        ZN_numeric_name = NULL;
        ZN_numeric_standard = TRUE;
        ZN_numeric_local = TRUE;
        return;
    }
    if (!ZN_numeric_name || strNE(ZN_numeric_name, newnum)) {
        char *const clean = S_stdize_locale(Zarn_savepv(newnum));
        Safefree(ZN_numeric_name);
        ZN_numeric_name = clean;
        ZN_numeric_standard = S_is_standard_name(newnum);
        ZN_numeric_local = TRUE;
        Zarn_set_numeric_radix();
    }
}

void Zarn_set_numeric_standard(void)
{
    if (!ZN_numeric_standard) {
        setlocale(LC_NUMERIC, "C");
        ZN_numeric_standard = TRUE;
        ZN_numeric_local = FALSE;
        Zarn_set_numeric_radix();
    }
}

void Zarn_set_numeric_local(void)
{
    if (!ZN_numeric_local) {
        if (ZN_numeric_name)
            setlocale(LC_NUMERIC, ZN_numeric_name);
        ZN_numeric_standard = FALSE;
        ZN_numeric_local = TRUE;
        Zarn_set_numeric_radix();
    }
}

void Zarn_new_ctype(const char *newctype)
{
    int i;
    (void)newctype;
    for (i = 0; i < 256; i++) {
        if (isupper(i))
            ZN_fold_locale[i] = (unsigned char)tolower(i);
        else if (islower(i))
            ZN_fold_locale[i] = (unsigned char)toupper(i);
        else
            ZN_fold_locale[i] = (unsigned char)i;
    }
}

void Zarn_new_collate(const char *newcoll)
{
    if (!newcoll) {
        if (ZN_collation_name) {
            ++ZN_collation_ix;
            Safefree(ZN_collation_name);
            ZN_collation_name = NULL;
        }
        ZN_collation_standard = TRUE;
        ZN_collxfrm_base = 0;
        ZN_collxfrm_mult = 2;
        return;
    }
    if (!ZN_collation_name || strNE(ZN_collation_name, newcoll)) {
        char xbuf[100];
        Size_t fa, fb;
        I32 mult;

        char *const clean = S_stdize_locale(Zarn_savepv(newcoll));
        ++ZN_collation_ix;
        Safefree(ZN_collation_name);
        ZN_collation_name = clean;
        ZN_collation_standard = S_is_standard_name(newcoll);

        /* the size model: n bytes become at most base + mult * n */
        fa = strxfrm(xbuf, "a", sizeof(xbuf));
        fb = strxfrm(xbuf, "ab", sizeof(xbuf));
        mult = (I32)fb - (I32)fa;
        if (mult < 1)
            Zarn_croak("strxfrm() gets absurd");
        ZN_collxfrm_mult = (Size_t)mult;
        ZN_collxfrm_base = (fa > (Size_t)mult) ? (fa - (Size_t)mult) : 0;
    }
}

char *Zarn_mem_collxfrm(const char *s, STRLEN len, STRLEN *xlen)
{
    char *xbuf;
    char *in;
    STRLEN xAlloc, xin, xout;

    /* strxfrm reads up to a NUL: give it a terminated copy */
    Newx(in, len + 1, char);
    memcpy(in, s, len);
    in[len] = '\0';

    xAlloc = sizeof(ZN_collation_ix) + ZN_collxfrm_base + (ZN_collxfrm_mult * len) + 1;
    Newx(xbuf, xAlloc, char);
    memcpy(xbuf, &ZN_collation_ix, sizeof(ZN_collation_ix));
    xout = sizeof(ZN_collation_ix);

    /* embedded NULs only separate pieces: the key is the pieces' keys */
    for (xin = 0; xin < len; ) {
        Size_t xused;
        for (;;) {
            xused = strxfrm(xbuf + xout, in + xin, xAlloc - xout);
            if (xused >= 0x7fffffff)
                goto bad;
            if (xused < xAlloc - xout)
                break;
            xAlloc = (2 * xAlloc) + 1;
            Renew(xbuf, xAlloc, char);
        }
        xin += strlen(in + xin) + 1;
        xout += xused;
    }

    xbuf[xout] = '\0';
    *xlen = xout - sizeof(ZN_collation_ix);
    Safefree(in);
    return xbuf;

bad:
    Safefree(xbuf);
    Safefree(in);
    *xlen = 0;
    return NULL;
}

/* "UTF-8" or "UTF8" at the start, in any case; stops at the NUL. */
static bool S_begins_utf8(const char *name)
{
    const STRLEN len = strlen(name);
    return (len >= 5 && Zarn_ibcmp(name, "UTF-8", 5) == 0)
        || (len >= 4 && Zarn_ibcmp(name, "UTF8", 4) == 0);
}

static ZarnIO *S_warn_handle(void)
{
    if (ZN_stderrgv && SvTYPE(ZN_stderrgv) == SVt_PVGV && isGV_with_GP(ZN_stderrgv)
        && GvGP(ZN_stderrgv) && GvIOp(ZN_stderrgv) && IoOFP(GvIOp(ZN_stderrgv)))
        return IoOFP(GvIOp(ZN_stderrgv));
    return Zarn_ZarnIO_stderr();
}

static void S_quoted_setting(ZarnIO *f, const char *what, const char *value, const char *end)
{
    if (value)
        ZarnIO_printf(f, "\t%s = \"%s\"%s", what, value, end);
    else
        ZarnIO_printf(f, "\t%s = (unset)%s", what, end);
}

static char *S_copy_current(int category)
{
    const char *const r = setlocale(category, NULL);
    return r ? Zarn_savepv(r) : NULL;
}

int Zarn_init_i18nl10n(int printwarn)
{
    int ok = 1;
    char *curctype = NULL;
    char *curcoll = NULL;
    char *curnum = NULL;
    const char *const lc_all = getenv("LC_ALL");
    const char *const lang = getenv("LANG");
    bool setlocale_failure = FALSE;
    bool utf8locale = FALSE;

    if (!setlocale(LC_ALL, "")) {
        setlocale_failure = TRUE;
    } else {
        const char *r;
        if (!(r = setlocale(LC_CTYPE, "")))
            setlocale_failure = TRUE;
        else
            curctype = Zarn_savepv(r);
        if (!(r = setlocale(LC_COLLATE, "")))
            setlocale_failure = TRUE;
        else
            curcoll = Zarn_savepv(r);
        if (!(r = setlocale(LC_NUMERIC, "")))
            setlocale_failure = TRUE;
        else
            curnum = Zarn_savepv(r);
    }

    if (!setlocale_failure) {
        Zarn_new_ctype(curctype);
        Zarn_new_collate(curcoll);
        Zarn_new_numeric(curnum);
    } else {
        const char *const badlang = getenv("ZARN_BADLANG");
        const bool locwarn = printwarn > 1 || (printwarn && (!badlang || atoi(badlang)));
        ZarnIO *const f = locwarn ? S_warn_handle() : NULL;

        if (locwarn) {
            char **e;
            ZarnIO_printf(f, "zarn: warning: Setting locale failed.\n");
            ZarnIO_printf(f, "zarn: warning: Please check that your locale settings:\n");
            S_quoted_setting(f, "LC_ALL", lc_all, ",\n");
            for (e = environ; e && *e; e++) {
                const char *const eq = strchr(*e, '=');
                if (strnEQ(*e, "LC_", 3) && strnNE(*e, "LC_ALL=", 7) && eq)
                    ZarnIO_printf(f, "\t%.*s = \"%s\",\n", (int)(eq - *e), *e, eq + 1);
            }
            S_quoted_setting(f, "LANG", lang, "\n");
            ZarnIO_printf(f, "    are supported and installed on your system.\n");
        }

        if (setlocale(LC_ALL, "C")) {
            if (locwarn)
                ZarnIO_printf(f, "zarn: warning: Falling back to the standard locale (\"C\").\n");
            ok = 0;
        } else {
            if (locwarn)
                ZarnIO_printf(f, "zarn: warning: Failed to fall back to the standard locale (\"C\").\n");
            ok = -1;
        }

        Safefree(curctype);
        Safefree(curcoll);
        Safefree(curnum);
        curctype = S_copy_current(LC_CTYPE);
        curcoll = S_copy_current(LC_COLLATE);
        curnum = S_copy_current(LC_NUMERIC);
    }

    {
        const char *const codeset = nl_langinfo(CODESET);
        if (codeset && *codeset) {
            utf8locale = S_begins_utf8(codeset);
        } else {
            /* the last one present decides */
            if (lang)
                utf8locale = S_begins_utf8(lang);
            if (curctype)
                utf8locale = S_begins_utf8(curctype);
            if (lc_all)
                utf8locale = S_begins_utf8(lc_all);
        }
    }
    if (utf8locale)
        ZN_utf8locale = TRUE;

    {
        const char *opts = getenv("ZARN_UNICODE");
        ZN_unicode = opts ? (U32)Zarn_parse_unicode_opts(&opts) : 0;
        if (ZN_unicode & 0x100)
            ZN_utf8cache = -1;
    }

    Safefree(curctype);
    Safefree(curcoll);
    Safefree(curnum);
    return ok;
}
