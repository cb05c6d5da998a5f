/* utf8_props.cpp: Unicode property tests and case mapping through swashes.
 *
 * A swash is a hash made by utf8->SWASHNEW: a LIST of ranges, maybe EXTRAS
 * naming other swashes to combine with, and the bit vectors (swatches) of
 * the blocks looked up so far, cached in the same hash under the UTF-8
 * prefix the block's characters share.  The module gets its ranges from the
 * generated tables through utf8::_core_list.
 */
#include "zarn.h"
#include "regexec.h"

#include <string.h>

// Answers whether a character has a Unicode property and maps its case, by way of swashes kept in
// one global per property or mapping. On first use Zarn_swash_init calls SWASHNEW, which asks back
// for the ranges, and Zarn_swash_fetch then reads the answer. While no language code can run and
// the swash is not yet built, the S_direct functions search the tables instead. Asking for a case
// mapping also fills its special-casing hash, so the swash has to be built before that hash is
// read. Zarn_ibcmp_utf8 compares strings by folding both sides through this path.
ZN_START_EXTERN_C

/* generated from the Unicode data files */
struct zn_uni_prop { const char *name; const uint32_t *r; uint32_t n; };
// The member to is the UTF-8 text of the mapping; a null one ends the table.
struct zn_uni_special { uint32_t cp; const char *to; };
// Has to be sorted by name in strcmp order, with names in the squeezed form S_loose makes, or
// S_find_prop misses entries. Here r holds n pairs of first and last code point, both included.
extern const struct zn_uni_prop ZN_uni_props[];
extern const uint32_t ZN_uni_nprops;
// Here r holds n triples: first, last, and the value that first maps to. A null name ends the
// table.
extern const struct zn_uni_prop ZN_uni_maps[];
extern const struct zn_uni_special ZN_uni_specialUpper[], ZN_uni_specialLower[], ZN_uni_specialTitle[],
    ZN_uni_specialFold[];

void Zarn_load_module(U32 flags, SV *name, SV *ver, ...);
#ifndef ZARN_LOADMOD_NOIMPORT
#  define ZARN_LOADMOD_NOIMPORT 0x2
#endif


SV *ZN_utf8_alnum, *ZN_utf8_idstart, *ZN_utf8_idcont, *ZN_utf8_alpha, *ZN_utf8_ascii,
    *ZN_utf8_space, *ZN_utf8_zarn_space, *ZN_utf8_zarn_word, *ZN_utf8_digit,
    *ZN_utf8_posix_digit, *ZN_utf8_upper, *ZN_utf8_lower, *ZN_utf8_cntrl, *ZN_utf8_graph,
    *ZN_utf8_print, *ZN_utf8_punct, *ZN_utf8_xdigit, *ZN_utf8_mark, *ZN_utf8_X_begin,
    *ZN_utf8_X_extend, *ZN_utf8_X_prepend, *ZN_utf8_X_non_hangul, *ZN_utf8_X_L,
    *ZN_utf8_X_LV, *ZN_utf8_X_LVT, *ZN_utf8_X_T, *ZN_utf8_X_V, *ZN_utf8_X_LV_LVT_V;
SV *ZN_utf8_toupper, *ZN_utf8_totitle, *ZN_utf8_tolower, *ZN_utf8_tofold;

/* ---- the table query the module builds its swashes from ---- */

static void S_loose(const char *s, STRLEN len, char *out, STRLEN room)
{
    // Lets spellings that differ in case, blanks, '_' or '-' meet in one key: "Posix_Digit"
    // becomes "posixdigit" and "GCB:L" becomes "gcb=l". A name too long for room is cut short, and
    // out is terminated either way.
    STRLEN o = 0;
    for (STRLEN i = 0; i < len && o + 1 < room; i++) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '_' || c == '-')
            continue;
        if (c == ':')
            c = '=';
        out[o++] = (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
    }
    out[o] = '\0';
}

static const struct zn_uni_prop *S_find_prop(const char *key)
{
    uint32_t lo = 0, hi = ZN_uni_nprops;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const int c = strcmp(ZN_uni_props[mid].name, key);
        if (c == 0)
            return &ZN_uni_props[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return NULL;
}

static void S_fill_special(const char *hvname, const struct zn_uni_special *tab)
{
    HV *const hv = Zarn_get_hv(hvname, GV_ADDMULTI);   /* ours: never "used only once" */
    // A hash that already has keys is left as it is, so asking for the mapping again neither
    // repeats the work nor overwrites entries.
    if (HvUSEDKEYS(hv))
        return;
    for (; tab->to; tab++) {
        U8 key[UTF8_MAXBYTES + 1];
        // The key is the character's UTF-8 bytes without a terminator, since Zarn_to_utf8_case
        // looks it up in that form: 0xDF is stored under C3 9F.
        const U8 *const e = Zarn_uvuni_to_utf8(key, tab->cp);
        (void)Zarn_hv_store(hv, (const char *)key, (I32)(e - key),
                            Zarn_newSVpvn(tab->to, strlen(tab->to)), 0);
    }
}

/* utf8::_core_list(NAME): (LIST, BITS, TYPE) of a property or mapping the
 * tables know, or the empty list */
static void XS_utf8__core_list(CV *cv)
{
    dSP;
    dMARK;
    if (sp - mark != 1)
        Zarn_croak_xs_usage(cv, "name");
    STRLEN len;
    const char *name = SvPV_const(mark[1], len);
    // Drops the argument, so that results start in its place and PUTBACK with nothing pushed
    // returns the empty list.
    sp = mark;
    if (len > 6 && memcmp(name, "utf8::", 6) == 0) {
        name += 6;
        len -= 6;
    }
    SV *const list = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    for (const struct zn_uni_prop *m = ZN_uni_maps; m->name; m++) {
        if (strlen(m->name) != len || memcmp(m->name, name, len) != 0)
            continue;
        // One line for each triple, in the form S_swash_get parses: 61, 7a and 41 give 0061, 007a
        // and 0041 with tabs between.
        for (uint32_t i = 0; i < m->n; i++)
            Zarn_sv_catpvf(list, "%04lx\t%04lx\t%04lx\n", (unsigned long)m->r[3 * i],
                           (unsigned long)m->r[3 * i + 1], (unsigned long)m->r[3 * i + 2]);
        static const struct { const char *map, *hv; const struct zn_uni_special *tab; } tables[] = {
            {"ToUpper", "utf8::ToSpecUpper", ZN_uni_specialUpper},
            {"ToLower", "utf8::ToSpecLower", ZN_uni_specialLower},
            {"ToTitle", "utf8::ToSpecTitle", ZN_uni_specialTitle},
            {"ToFold", "utf8::ToSpecFold", ZN_uni_specialFold},
        };
        for (size_t k = 0; k < sizeof tables / sizeof tables[0]; k++)
            if (strcmp(tables[k].map, m->name) == 0)
                S_fill_special(tables[k].hv, tables[k].tab);
        XPUSHs(list);
        mXPUSHs(Zarn_newSViv(32));
        mXPUSHs(Zarn_newSVpvn(m->name, strlen(m->name)));
        PUTBACK;
        return;
    }
    char key[128];
    S_loose(name, len, key, sizeof key);
    const struct zn_uni_prop *p = S_find_prop(key);
    // The full key is tried first, so a table name that itself begins with "is" wins; otherwise
    // "isalpha" is looked up again as "alpha".
    if (!p && key[0] == 'i' && key[1] == 's')
        p = S_find_prop(key + 2);
    if (!p) {
        PUTBACK;
        return;
    }
    for (uint32_t i = 0; i < p->n; i++) {
        const unsigned long a = p->r[2 * i], b = p->r[2 * i + 1];
        if (a == b)
            Zarn_sv_catpvf(list, "%04lx\n", a);
        else
            Zarn_sv_catpvf(list, "%04lx\t%04lx\n", a, b);
    }
    XPUSHs(list);
    mXPUSHs(Zarn_newSViv(1));
    mXPUSHs(Zarn_newSVpvn(name, len));
    PUTBACK;
}

/* ---- building a swash ---- */

SV *Zarn_swash_init(const char *pkg, const char *name, SV *listsv, I32 minbits, I32 none)
{
    SV *retval;
    HV *stash;
    const size_t pkg_len = strlen(pkg);

    /* once per interpreter, not per process: without it SWASHNEW would
     * build a swash to learn that it has none, without end */
    if (!Zarn_get_cv("utf8::_core_list", 0))
        Zarn_newXS("utf8::_core_list", XS_utf8__core_list, __FILE__);
    stash = Zarn_gv_stashpvn(pkg, (U32)pkg_len, 0);
    PUSHSTACKi(ZARNSI_MAGIC);
    ENTER;
    // Hints and match state are saved up to the matching LEAVE, as the module code run below may
    // change both.
    SAVEHINTS();
    Zarn_save_re_context();
    if (!stash || !Zarn_gv_fetchmeth(stash, "SWASHNEW", 8, -1)) {
        ENTER;
        /* freed by the scope: loading or calling may die past a release,
         * and the sub's statements free temporaries */
        SV *const errsv_save = Zarn_newSVsv(GvSVn(ZN_errgv));
        SAVEFREESV(errsv_save);
        SAVEBOOL(ZN_tainted);
        ZN_tainted = FALSE;
        Zarn_load_module(ZARN_LOADMOD_NOIMPORT, Zarn_newSVpvn(pkg, pkg_len), NULL);
        // An error from the load stays visible; if there was none, the earlier error value is put
        // back.
        if (!SvTRUE(GvSVn(ZN_errgv)))
            Zarn_sv_setsv(GvSVn(ZN_errgv), errsv_save);
        LEAVE;
    }
    {
        dSP;
        SPAGAIN;
        PUSHMARK(sp);
        EXTEND(sp, 5);
        mXPUSHs(Zarn_newSVpvn(pkg, pkg_len));
        mXPUSHs(Zarn_newSVpvn(name, strlen(name)));
        XPUSHs(listsv);
        mXPUSHs(Zarn_newSViv(minbits));
        mXPUSHs(Zarn_newSViv(none));
        PUTBACK;
        /* freed by the scope: loading or calling may die past a release,
         * and the sub's statements free temporaries */
        SV *const errsv_save = Zarn_newSVsv(GvSVn(ZN_errgv));
        SAVEFREESV(errsv_save);
        if (Zarn_call_method("SWASHNEW", G_SCALAR)) {
            SPAGAIN;
            // Copied before LEAVE and POPSTACK, since the value on the stack may be a temporary;
            // the copy belongs to the caller.
            retval = Zarn_newSVsv(*sp);
        } else {
            retval = &ZN_sv_undef;
        }
        if (!SvTRUE(GvSVn(ZN_errgv)))
            Zarn_sv_setsv(GvSVn(ZN_errgv), errsv_save);
    }
    LEAVE;
    POPSTACK;
    if (ZN_curcop == &ZN_compiling)
        CopHINTS_set(&ZN_compiling, ZN_hints);
    // The result has to be a reference to a hash, as Zarn_swash_fetch dereferences it without a
    // check. A string result is reported as the name of a missing property. Both failures croak,
    // so a caller never gets a bad value to store in its global.
    if (!SvROK(retval) || SvTYPE(SvRV(retval)) != SVt_PVHV) {
        if (SvPOK(retval))
            Zarn_croak("Can't find Unicode property definition \"%-p\"", retval);
        Zarn_croak("SWASHNEW didn't return an HV ref");
    }
    return retval;
}

/* Without a catcher for a die no language code can run (C-level callers
 * outside a running program): answer from the tables themselves. */
static bool S_no_runtime(void)
{
    return !ZN_top_env || !ZN_top_env->je_prev || !ZN_defstash || !ZN_errgv || !ZN_main_cv;
}

static bool S_in_ranges(const uint32_t *r, uint32_t n, UV c)
{
    // Needs ranges in ascending order that do not overlap. Both ends belong to a range, so c equal
    // to either one is found.
    uint32_t lo = 0, hi = n;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (c < r[2 * mid])
            hi = mid;
        else if (c > r[2 * mid + 1])
            lo = mid + 1;
        else
            return TRUE;
    }
    return FALSE;
}

static bool S_direct_prop(const char *name, UV c)
{
    char key[64];
    S_loose(name, strlen(name), key, sizeof key);
    const struct zn_uni_prop *p = S_find_prop(key);
    if (!p && key[0] == 'i' && key[1] == 's')
        p = S_find_prop(key + 2);
    return p && S_in_ranges(p->r, p->n, c);
}

static UV S_direct_map(const char *normal, UV c)
{
    for (const struct zn_uni_prop *m = ZN_uni_maps; m->name; m++) {
        if (strcmp(m->name, normal) != 0)
            continue;
        // A hit keeps the distance from the start of its range: with 61 to 7a mapped to 41, c of
        // 63 gives 41 + 2 = 43, all in hex. A result of 0 means no mapping, and the caller then
        // keeps the character.
        uint32_t lo = 0, hi = m->n;
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            const uint32_t *t = m->r + 3 * mid;
            if (c < t[0])
                hi = mid;
            else if (c > t[1])
                lo = mid + 1;
            else
                return t[2] + (c - t[0]);
        }
    }
    return 0;
}

static const char *S_direct_special(const char *special, UV c)
{
    const struct zn_uni_special *tab = !strcmp(special, "utf8::ToSpecUpper") ? ZN_uni_specialUpper
        : !strcmp(special, "utf8::ToSpecLower") ? ZN_uni_specialLower
        : !strcmp(special, "utf8::ToSpecTitle") ? ZN_uni_specialTitle
        : ZN_uni_specialFold;
    for (; tab->to; tab++)
        if (tab->cp == c)
            return tab->to;
    return NULL;
}

/* ---- property tests ---- */

static bool S_is_utf8_common(const U8 *p, SV **swash, const char *name)
{
    if (!Zarn_is_utf8_char(p))
        return FALSE;
    // Only an unbuilt swash needs the tables; one that exists can be fetched from without calling
    // SWASHNEW.
    if (!*swash && S_no_runtime())
        return S_direct_prop(name, Zarn_utf8n_to_uvuni(p, UTF8_MAXBYTES, NULL, UTF8_ALLOW_ANY));
    if (!*swash)
        *swash = Zarn_swash_init("utf8", name, &ZN_sv_undef, 1, 0);
    return Zarn_swash_fetch(*swash, p, TRUE) != 0;
}

#define S_PROP(fn, global, name)                                                  \
    bool Zarn_is_utf8_##fn(const U8 *p) { return S_is_utf8_common(p, &global, name); }
#define S_PROP_US(fn, global, name)                                               \
    bool Zarn_is_utf8_##fn(const U8 *p)                                           \
    {                                                                             \
        return *p == '_' || S_is_utf8_common(p, &global, name);                   \
    }

S_PROP(alnum, ZN_utf8_alnum, "IsWord")
S_PROP_US(idfirst, ZN_utf8_idstart, "IdStart")
S_PROP_US(idcont, ZN_utf8_idcont, "IdContinue")
S_PROP(alpha, ZN_utf8_alpha, "IsAlpha")
S_PROP(ascii, ZN_utf8_ascii, "IsAscii")
S_PROP(space, ZN_utf8_space, "IsSpaceZarn")
S_PROP(zarn_space, ZN_utf8_zarn_space, "IsZarnSpace")
S_PROP(zarn_word, ZN_utf8_zarn_word, "IsZarnWord")
S_PROP(digit, ZN_utf8_digit, "IsDigit")
S_PROP(posix_digit, ZN_utf8_posix_digit, "IsPosixDigit")
S_PROP(upper, ZN_utf8_upper, "IsUppercase")
S_PROP(lower, ZN_utf8_lower, "IsLowercase")
S_PROP(cntrl, ZN_utf8_cntrl, "IsCntrl")
S_PROP(graph, ZN_utf8_graph, "IsGraph")
S_PROP(print, ZN_utf8_print, "IsPrint")
S_PROP(punct, ZN_utf8_punct, "IsPunct")
S_PROP(xdigit, ZN_utf8_xdigit, "IsXDigit")
S_PROP(mark, ZN_utf8_mark, "IsM")
S_PROP(X_begin, ZN_utf8_X_begin, "_X_Begin")
S_PROP(X_extend, ZN_utf8_X_extend, "_X_Extend")
S_PROP(X_prepend, ZN_utf8_X_prepend, "GCB=Prepend")
S_PROP(X_non_hangul, ZN_utf8_X_non_hangul, "HST=Not_Applicable")
S_PROP(X_L, ZN_utf8_X_L, "GCB=L")
S_PROP(X_LV, ZN_utf8_X_LV, "GCB=LV")
S_PROP(X_LVT, ZN_utf8_X_LVT, "GCB=LVT")
S_PROP(X_T, ZN_utf8_X_T, "GCB=T")
S_PROP(X_V, ZN_utf8_X_V, "GCB=V")
S_PROP(X_LV_LVT_V, ZN_utf8_X_LV_LVT_V, "_X_LV_LVT_V")

#define S_UNI(fn)                                                                 \
    bool Zarn_is_uni_##fn(UV c)                                                   \
    {                                                                             \
        U8 tmp[UTF8_MAXBYTES + 1];                                                \
        Zarn_uvuni_to_utf8_flags(tmp, c, 0);                                      \
        return Zarn_is_utf8_##fn(tmp);                                            \
    }                                                                             \
    bool Zarn_is_uni_##fn##_lc(UV c) { return Zarn_is_uni_##fn(c); }

S_UNI(alnum)
S_UNI(idfirst)
S_UNI(alpha)
S_UNI(ascii)
S_UNI(space)
S_UNI(digit)
S_UNI(upper)
S_UNI(lower)
S_UNI(cntrl)
S_UNI(graph)
S_UNI(print)
S_UNI(punct)
S_UNI(xdigit)

/* ---- case mapping ---- */

/* The special-casing hash is looked up for every character mapped, so the
 * glob that holds it is kept (counted) once found; the hash itself is
 * still read from the glob each time. */
static struct { const char *name; GV *gv; } S_special_seen[] = {
    {"utf8::ToSpecUpper", NULL}, {"utf8::ToSpecTitle", NULL},
    {"utf8::ToSpecLower", NULL}, {"utf8::ToSpecFold", NULL},
};

/* the counted globs go with the interpreter, so that a later one never
 * sees them */
static void S_special_release(void *unused)
{
    (void)unused;
    for (size_t i = 0; i < sizeof S_special_seen / sizeof S_special_seen[0]; i++) {
        GV *const gv = S_special_seen[i].gv;
        // Cleared before the count drops, so the slot never names a glob that may be gone. Empty
        // slots also make S_special_hv register this function again for a later interpreter.
        S_special_seen[i].gv = NULL;
        SvREFCNT_dec((SV *)gv);
    }
}

static HV *S_special_hv(const char *name)
{
    auto *const seen = S_special_seen;
    for (size_t i = 0; i < sizeof S_special_seen / sizeof S_special_seen[0]; i++) {
        if (strcmp(seen[i].name, name) != 0)
            continue;
        if (!seen[i].gv) {
            GV *const gv = Zarn_gv_fetchpv(name, 0, SVt_PVHV);
            if (!gv)
                return NULL;
            // One exit hook serves the four slots: it is registered while they are all empty,
            // before this one is filled.
            bool registered = false;
            for (size_t j = 0; j < sizeof S_special_seen / sizeof S_special_seen[0]; j++)
                registered = registered || S_special_seen[j].gv;
            if (!registered)
                Zarn_call_atexit(S_special_release, NULL);
            seen[i].gv = (GV *)SvREFCNT_inc((SV *)gv);
        }
        // The kept glob may have lost its body since, so that is tested before GvHV reads it.
        return isGV_with_GP(seen[i].gv) ? GvHV(seen[i].gv) : NULL;
    }
    return Zarn_get_hv(name, 0);
}

UV Zarn_to_utf8_case(const U8 *p, U8 *ustrp, STRLEN *lenp, SV **swashp, const char *normal,
                     const char *special)
{
    U8 tmpbuf[UTF8_MAXBYTES + 1];
    STRLEN len = 0;
    // The character is decoded and re-encoded into tmpbuf before ustrp is written, because p and
    // ustrp may be the same buffer: the Zarn_to_uni_ functions pass one pointer for both.
    const UV uv0 = Zarn_utf8_to_uvchr(p, NULL);
    const U8 *const tend = Zarn_uvuni_to_utf8(tmpbuf, uv0);
    const STRLEN tlen = (STRLEN)(tend - tmpbuf);

    if (!*swashp && S_no_runtime()) {
        const char *const sp = special && (uv0 == 0xDF || uv0 > 0xFF)
            ? S_direct_special(special, uv0) : NULL;
        if (sp) {
            len = strlen(sp);
            memmove(ustrp, sp, len);
        } else {
            const UV m = S_direct_map(normal, uv0);
            len = (STRLEN)(Zarn_uvuni_to_utf8(ustrp, m ? m : uv0) - ustrp);
        }
        if (lenp)
            *lenp = len;
        // Gives the first character of the result: for a mapping to "SS" that is 0x53, while *lenp
        // is 2.
        return Zarn_utf8_to_uvchr(ustrp, NULL);
    }
    if (!*swashp)
        *swashp = Zarn_swash_init("utf8", normal, &ZN_sv_undef, 4, 0);
    // Of the characters up to 0xFF, 0xDF alone is looked up in the special cases; the others go
    // straight to the plain mapping.
    if (special && (uv0 == 0xDF || uv0 > 0xFF)) {
        HV *const hv = S_special_hv(special);
        SV **const svp = hv ? Zarn_hv_fetch(hv, (const char *)tmpbuf, (I32)tlen, FALSE) : NULL;
        if (svp) {
            STRLEN vlen;
            SvGETMAGIC(*svp);
            const char *const v = SvPV_const(*svp, vlen);
            // A single byte is taken as a code point and encoded, so 0xE9 becomes C3 A9; a longer
            // value is copied as UTF-8 already. An empty value leaves len at 0 and falls through
            // to the swash.
            if (vlen == 1) {
                len = (STRLEN)(Zarn_uvuni_to_utf8(ustrp, (U8)v[0]) - ustrp);
            } else if (vlen) {
                memmove(ustrp, v, vlen);
                len = vlen;
            }
        }
    }
    if (!len) {
        const UV uv1 = Zarn_swash_fetch(*swashp, tmpbuf, TRUE);
        if (uv1)
            len = (STRLEN)(Zarn_uvuni_to_utf8(ustrp, uv1) - ustrp);
    }
    if (!len) {
        memmove(ustrp, tmpbuf, tlen);
        len = tlen;
    }
    if (lenp)
        *lenp = len;
    return len ? Zarn_utf8_to_uvchr(ustrp, NULL) : 0;
}

// In the code point form p first holds the encoded input and then the result, so it needs room for
// the longest mapping, not just for one character.
#define S_CASE(fn, global, normal, special)                                       \
    UV Zarn_to_utf8_##fn(const U8 *p, U8 *ustrp, STRLEN *lenp)                    \
    {                                                                             \
        return Zarn_to_utf8_case(p, ustrp, lenp, &global, normal, special);       \
    }                                                                             \
    UV Zarn_to_uni_##fn(UV c, U8 *p, STRLEN *lenp)                                \
    {                                                                             \
        Zarn_uvuni_to_utf8_flags(p, c, 0);                                        \
        return Zarn_to_utf8_##fn(p, p, lenp);                                     \
    }

S_CASE(upper, ZN_utf8_toupper, "ToUpper", "utf8::ToSpecUpper")
S_CASE(title, ZN_utf8_totitle, "ToTitle", "utf8::ToSpecTitle")
S_CASE(lower, ZN_utf8_tolower, "ToLower", "utf8::ToSpecLower")
S_CASE(fold, ZN_utf8_tofold, "ToFold", "utf8::ToSpecFold")

#define S_CASE_LC(fn)                                                             \
    U32 Zarn_to_uni_##fn##_lc(U32 c)                                              \
    {                                                                             \
        U8 tmp[UTF8_MAXBYTES * 3 + 1];                                            \
        STRLEN len;                                                               \
        return (U32)Zarn_to_uni_##fn(c, tmp, &len);                               \
    }
S_CASE_LC(upper)
S_CASE_LC(title)
S_CASE_LC(lower)

I32 Zarn_ibcmp_utf8(const char *s1, char **pe1, UV l1, bool u1, const char *s2, char **pe2,
                    UV l2, bool u2)
{
    const U8 *p1 = (const U8 *)s1, *p2 = (const U8 *)s2;
    // On entry *pe1 and *pe2 are limits that must not be passed. f1 and f2 are goals: positions
    // the comparison has to reach exactly for a match.
    const U8 *e1 = pe1 ? (const U8 *)*pe1 : NULL, *e2 = pe2 ? (const U8 *)*pe2 : NULL;
    const U8 *f1 = NULL, *f2 = NULL;
    U8 fold1[UTF8_MAXBYTES * 3 + 1], fold2[UTF8_MAXBYTES * 3 + 1];
    U8 *q1 = NULL, *q2 = NULL;
    STRLEN n1 = 0, n2 = 0;

    // Without a limit the length is the goal. With one, the length counts only if it is nonzero
    // and falls short of the limit; otherwise f1 stays null and that side may stop early.
    if (!e1 || (l1 && l1 < (UV)(e1 - p1)))
        f1 = p1 + l1;
    if (!e2 || (l2 && l2 < (UV)(e2 - p2)))
        f2 = p2 + l2;
    // At least one side needs a goal, or any common start, even an empty one, would count as a
    // match.
    if ((!e1 && !f1) || (!e2 && !f2) || (!f1 && !f2))
        return 1;
    if (!e1)
        e1 = f1;
    if (!e2)
        e2 = f2;
    if (f1 && f1 < e1)
        e1 = f1;
    if (f2 && f2 < e2)
        e2 = f2;

    // n1 and n2 count folded bytes not yet compared, and a side is refilled once its count is 0.
    // This lets one character match several: if the first side folds to "ss" and the second holds
    // two s, the first round leaves n1 at 1 and n2 at 0, and the next round refills the second
    // side alone.
    while (p1 < e1 && p2 < e2) {
        if (n1 == 0) {
            U8 nat[2];
            const U8 *c = p1;
            if (!u1) {
                // A byte string holds one character per byte, so a byte from 0x80 up is widened to
                // two bytes for the folding, while p1 still points at the original.
                nat[0] = UTF8_EIGHT_BIT_HI(*p1);
                nat[1] = UTF8_EIGHT_BIT_LO(*p1);
                c = *p1 < 0x80 ? p1 : nat;
            }
            Zarn_to_utf8_fold(c, fold1, &n1);
            q1 = fold1;
        }
        if (n2 == 0) {
            U8 nat[2];
            const U8 *c = p2;
            if (!u2) {
                nat[0] = UTF8_EIGHT_BIT_HI(*p2);
                nat[1] = UTF8_EIGHT_BIT_LO(*p2);
                c = *p2 < 0x80 ? p2 : nat;
            }
            Zarn_to_utf8_fold(c, fold2, &n2);
            q2 = fold2;
        }
        while (n1 && n2) {
            const STRLEN k1 = UTF8SKIP(q1), k2 = UTF8SKIP(q2);
            if (k1 != k2 || k1 > n1 || k2 > n2 || memcmp(q1, q2, k1) != 0)
                return 1;
            q1 += k1;
            n1 -= k1;
            q2 += k2;
            n2 -= k2;
        }
        // The source moves on once its folding is used up, so p1 and p2 stay on character
        // boundaries and can be reported as end points.
        if (n1 == 0)
            p1 += u1 ? UTF8SKIP(p1) : 1;
        if (n2 == 0)
            p2 += u2 ? UTF8SKIP(p2) : 1;
    }
    if (n1 || n2)
        return 1;
    // Stopping short of a goal fails, as does a last character that runs past it.
    if ((f1 && p1 != f1) || (f2 && p2 != f2))
        return 1;
    // The end pointers are written on a match alone; after a return of 1 they keep the caller's
    // limits.
    if (pe1)
        *pe1 = (char *)p1;
    if (pe2)
        *pe2 = (char *)p2;
    return 0;
}

ZN_END_EXTERN_C
