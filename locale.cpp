/* locale.cpp: taking the locale from the environment at start-up, keeping
 * LC_NUMERIC at "C" between the operations that want the user's decimal
 * point, and the collation keys of string comparison under `use locale'.
 */
#include "zarn.h"

#include <locale.h>
#include <langinfo.h>
#include <ctype.h>
#include <sys/stat.h>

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
    ZARN_NEED_LOCALE();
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

    ZARN_NEED_LOCALE();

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

/* The whole set-up: setting is what setlocale(LC_ALL, ...) takes, "" for
 * the environment. */
static int S_setup(const char *setting, int printwarn)
{
    int ok = 1;
    char *curctype = NULL;
    char *curcoll = NULL;
    char *curnum = NULL;
    const char *const lc_all = getenv("LC_ALL");
    const char *const lang = getenv("LANG");
    bool setlocale_failure = FALSE;
    bool utf8locale = FALSE;

    if (!setlocale(LC_ALL, setting)) {
        setlocale_failure = TRUE;
    } else {
        /* every category took its setting from the environment just now:
         * asking is enough, loading it again costs a lookup each */
        curctype = S_copy_current(LC_CTYPE);
        curcoll = S_copy_current(LC_COLLATE);
        curnum = S_copy_current(LC_NUMERIC);
        if (!curctype || !curcoll || !curnum)
            setlocale_failure = TRUE;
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

    Safefree(curctype);
    Safefree(curcoll);
    Safefree(curnum);
    return ok;
}

static void S_unicode_opts(void)
{
    const char *opts = getenv("ZARN_UNICODE");
    ZN_unicode = opts ? (U32)Zarn_parse_unicode_opts(&opts) : 0;
    if (ZN_unicode & 0x100)
        ZN_utf8cache = -1;
}

int Zarn_init_i18nl10n(int printwarn)
{
    const int ok = S_setup("", printwarn);
    S_unicode_opts();
    return ok;
}

/* ---- loading the locale when it is first needed ----
 *
 * Loading a locale other than "C" reads a dozen files and the alias table,
 * which is most of the work of a short run.  At start-up the setting of
 * each category is taken from the environment, as setlocale(LC_ALL, "")
 * would take it, and kept; the load comes when something first depends on
 * the locale.  That is done only where the files are plainly there, so
 * that a setting that cannot work still gets its warning at start-up. */

bool ZN_locale_pending;
static char S_pending_setting[2048];
static int S_pending_printwarn;

static const struct {
    int cat;
    const char *name;
} S_categories[] = {
    { LC_CTYPE, "LC_CTYPE" }, { LC_NUMERIC, "LC_NUMERIC" }, { LC_TIME, "LC_TIME" },
    { LC_COLLATE, "LC_COLLATE" }, { LC_MONETARY, "LC_MONETARY" },
    { LC_MESSAGES, "LC_MESSAGES" }, { LC_PAPER, "LC_PAPER" }, { LC_NAME, "LC_NAME" },
    { LC_ADDRESS, "LC_ADDRESS" }, { LC_TELEPHONE, "LC_TELEPHONE" },
    { LC_MEASUREMENT, "LC_MEASUREMENT" }, { LC_IDENTIFICATION, "LC_IDENTIFICATION" },
};

/* The locale variables of the environment in one pass: the first entry of
 * each name counts, as for getenv(3); empty values count as unset. */
static void S_locale_env(const char **lc_all, const char **lang, const char **cats)
{
    *lc_all = *lang = NULL;
    for (size_t i = 0; i < C_ARRAY_LENGTH(S_categories); i++)
        cats[i] = NULL;
    bool seen_all = FALSE, seen_lang = FALSE, seen[C_ARRAY_LENGTH(S_categories)] = { FALSE };
    for (char **e = environ; e && *e; e++) {
        const char *const v = *e;
        if (v[0] != 'L')
            continue;
        const char *const eq = strchr(v, '=');
        if (!eq)
            continue;
        const STRLEN n = (STRLEN)(eq - v);
        const char *const val = eq[1] ? eq + 1 : NULL;
        if (n == 4 && memEQ(v, "LANG", 4)) {
            if (!seen_lang)
                *lang = val;
            seen_lang = TRUE;
        } else if (n == 6 && memEQ(v, "LC_ALL", 6)) {
            if (!seen_all)
                *lc_all = val;
            seen_all = TRUE;
        } else {
            for (size_t i = 0; i < C_ARRAY_LENGTH(S_categories); i++) {
                if (!seen[i] && strlen(S_categories[i].name) == n && memEQ(v, S_categories[i].name, n)) {
                    cats[i] = val;
                    seen[i] = TRUE;
                    break;
                }
            }
        }
    }
}

/* The directory names the C library tries for a setting: the name itself,
 * then with its codeset written as the library looks it up (lower case,
 * letters and digits only, "iso" before a number).  Returns how many. */
static int S_locale_dirs(const char *name, char dirs[2][256])
{
    const STRLEN len = strlen(name);
    if (len == 0 || len > 200 || name[0] == '.' || strchr(name, '/'))
        return 0;
    memcpy(dirs[0], name, len + 1);
    const char *const dot = strchr(name, '.');
    if (!dot)
        return 1;
    const char *const at = strchr(dot, '@');
    const char *const cend = at ? at : name + len;
    char *const norm = dirs[1];
    STRLEN o = (STRLEN)(dot + 1 - name);
    bool digits_only = TRUE;
    memcpy(norm, name, o);
    for (const char *c = dot + 1; c < cend; c++)
        if (isALPHA(*c))
            digits_only = FALSE;
    if (digits_only) {
        memcpy(norm + o, "iso", 3);
        o += 3;
    }
    for (const char *c = dot + 1; c < cend; c++) {
        if (isALPHA(*c))
            norm[o++] = toLOWER(*c);
        else if (isDIGIT(*c))
            norm[o++] = *c;
    }
    strcpy(norm + o, at ? at : "");
    return strEQ(norm, name) ? 1 : 2;
}

static bool S_regular_file(const char *dir, const char *file, const char *sub)
{
    static const char base[] = "/usr/lib/locale/";
    char path[600];
    const STRLEN dl = strlen(dir), fl = strlen(file), sl = strlen(sub);
    struct stat st;
    if (sizeof base + dl + 1 + fl + sl > sizeof path)
        return FALSE;
    char *p = path;
    memcpy(p, base, sizeof base - 1);
    p += sizeof base - 1;
    memcpy(p, dir, dl);
    p += dl;
    *p++ = '/';
    memcpy(p, file, fl);
    p += fl;
    memcpy(p, sub, sl + 1);
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

/* Whether the C library will find the file of a category for a setting;
 * *last keeps the directory that served the previous category. */
static bool S_locale_file_there(const char *name, const char *catname, const char **last_name,
                                char dirs[2][256], int *ndirs, int *last)
{
    if (!*last_name || strNE(*last_name, name)) {
        *last_name = name;
        *ndirs = S_locale_dirs(name, dirs);
        *last = 0;
    }
    for (int k = 0; k < *ndirs; k++) {
        const int d = (*last + k) % *ndirs;
        const bool found = strEQ(catname, "LC_MESSAGES")
            ? S_regular_file(dirs[d], catname, "/SYS_LC_MESSAGES") || S_regular_file(dirs[d], catname, "")
            : S_regular_file(dirs[d], catname, "");
        if (found) {
            *last = d;
            return TRUE;
        }
    }
    return FALSE;
}

/* The start-up set-up: now where it is cheap or may fail, else when first
 * needed. */
void Zarn_init_i18nl10n_deferred(int printwarn)
{
    const char *names[C_ARRAY_LENGTH(S_categories)];
    const char *lc_all, *lang;
    bool all_standard = TRUE, same = TRUE;
    const char *probed = NULL;
    char dirs[2][256];
    int ndirs = 0, last = 0;
    const int saved_errno = errno;   /* a failed look leaves it set; the exit status of a die reads it */

    S_unicode_opts();
    ZN_locale_pending = FALSE;
    if (getenv("LOCPATH"))
        goto now;
    S_locale_env(&lc_all, &lang, names);
    for (size_t i = 0; i < C_ARRAY_LENGTH(S_categories); i++) {
        const char *n = lc_all ? lc_all : names[i];
        if (!n)
            n = lang ? lang : "C";
        names[i] = n;
        if (i && strNE(n, names[0]))
            same = FALSE;
        if (S_is_standard_name(n))
            continue;
        all_standard = FALSE;
        if (!S_locale_file_there(n, S_categories[i].name, &probed, dirs, &ndirs, &last))
            goto now;
    }
    errno = saved_errno;
    if (all_standard)
        goto now;
    if (same) {
        if (strlen(names[0]) >= sizeof S_pending_setting)
            goto now;
        strcpy(S_pending_setting, names[0]);
    } else {
        /* a composite setting names every category */
        STRLEN o = 0;
        for (size_t i = 0; i < C_ARRAY_LENGTH(S_categories); i++) {
            const int n = snprintf(S_pending_setting + o, sizeof S_pending_setting - o, "%s%s=%s",
                                   i ? ";" : "", S_categories[i].name, names[i]);
            if (n < 0 || (STRLEN)n >= sizeof S_pending_setting - o)
                goto now;
            o += (STRLEN)n;
        }
    }
    S_pending_printwarn = printwarn;
    ZN_locale_pending = TRUE;
    return;

now:
    errno = saved_errno;
    (void)S_setup("", printwarn);
    Zarn_set_numeric_standard();
}

void Zarn_load_locale(void)
{
    if (!ZN_locale_pending)
        return;
    const int saved_errno = errno;   /* callers are often about to report it */
    ZN_locale_pending = FALSE;
    (void)S_setup(S_pending_setting, S_pending_printwarn);
    Zarn_set_numeric_standard();
    errno = saved_errno;
}

const char *Zarn_strerror(int errnum)
{
    ZARN_NEED_LOCALE();
    return strerror(errnum);
}
