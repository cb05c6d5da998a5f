/* Dumper.cpp: Data::Dumper::Dumpxs, which turns values into statements
 * of source text that rebuild them.
 *
 * The configuration object (a hash made by the script half) supplies the
 * values, their names, the seen table shared with the caller and the
 * style settings.  Everything is appended to strings in memory; code
 * references become a fixed placeholder.
 */
#include "zarn.h"

#include <stdio.h>
#include <string.h>

// Renders script values as source text, with Dumpxs as the entry point from the script side. It
// copies the settings into a DD_style and passes each value to DD_dump, which recurses directly
// for scalars and through the array, hash and glob helpers for containers. All of them append to
// one growing string and share the seen table, keyed by address, so a value met again is written
// as a name. Assignments that can run only after the main statement collect in postav, and Dumpxs
// prints them behind it. The level counter and the alignment pad follow the nesting.
ZN_START_EXTERN_C

static const char S_file[] = "Dumper.cpp";

#define HINT_BYTES_BIT  0x00000008
#define HINT_LOCALE_BIT 0x00000004
#define S_IN_BYTES  ((CopHINTS_get(ZN_curcop) & HINT_BYTES_BIT) != 0)
// Flagged text is handled as characters unless the calling code runs under the bytes hint; then
// its raw bytes are quoted.
#define S_DO_UTF8(sv) (SvUTF8(sv) && !S_IN_BYTES)

/* the settings that stay fixed through one call */
typedef struct {
    // The key is the raw bytes of an address. An entry made here is an array: 0 holds the name, 1
    // a reference that keeps the thing alive, and 2 is set to 1 once rendering has finished.
    HV *seenhv;
    // Complete assignments without the closing semicolon, such as "$VAR1->{self} = $VAR1". Dumpxs
    // empties the list before each top-level value.
    AV *postav;
    // Two thresholds matter in this code: from 2 on, nested lines are aligned under their opening,
    // and from 3 on, array elements get an index comment.
    I32 indent;
    // Each may be null or undefined, so they are appended through S_catopt, or checked before use.
    SV *pad, *xpad, *sep, *pair, *freezer, *toaster, *bless;
    I32 purity;
    bool deepcopy, quotekeys;
    // Zero or less means no limit, and Purity switches the limit off.
    I32 maxdepth;
    SV *sortkeys;       /* null, a code reference, or &ZN_sv_yes for plain sorting */
} DD_style;

static void S_cat(SV *dst, const char *s, STRLEN len)
{
    Zarn_sv_catpvn(dst, s, len);
}

// The empty strings around lit make the macro compile for string literals only, so sizeof gives
// the text length plus the NUL and not the size of a pointer.
#define S_cats(dst, lit) S_cat((dst), "" lit "", sizeof(lit) - 1)

/* appends a setting's string; undefined counts as empty */
static void S_catopt(SV *dst, SV *opt)
{
    if (opt && SvOK(opt)) {
        STRLEN len;
        const char *const p = SvPV_const(opt, len);
        S_cat(dst, p, len);
    }
}

static STRLEN S_optlen(SV *opt)
{
    if (opt && SvOK(opt)) {
        STRLEN len;
        (void)SvPV_const(opt, len);
        return len;
    }
    return 0;
}

static bool S_nonempty(SV *opt)
{
    return opt && SvOK(opt) && S_optlen(opt) > 0;
}

// Plain ASCII ranges, independent of the locale, so a name with high bytes counts as needing
// quotes.
static inline bool S_idfirst(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

static inline bool S_idchar(char c)
{
    return S_idfirst(c) || (c >= '0' && c <= '9');
}

/* False exactly for identifiers joined by "::" (an optional leading "::"
 * too).  The length is honoured, so an embedded NUL needs quoting. */
static bool needs_quote(const char *s, STRLEN len)
{
    const char *const send = s + len;
    if (len >= 2 && s[0] == ':' && s[1] == ':')
        s += 2;
    for (;;) {
        // An empty string, a leading digit as in "12" and a trailing "::" as in "Foo::" all end up
        // here and need quotes.
        if (s >= send || !S_idfirst(*s))
            return TRUE;
        while (++s < send && S_idchar(*s))
            ;
        if (s == send)
            return FALSE;
        // "a::b" goes round the loop again, while "a:b" and "a-b" need quotes.
        if (*s != ':' || s + 1 >= send || s[1] != ':')
            return TRUE;
        s += 2;
    }
}

/* number of single quotes and backslashes */
static STRLEN num_q(const char *s, STRLEN len)
{
    STRLEN n = 0;
    for (STRLEN i = 0; i < len; i++)
        if (s[i] == '\'' || s[i] == '\\')
            n++;
    return n;
}

/* copies with a backslash before each single quote and backslash;
 * returns the number inserted */
static STRLEN esc_q(char *d, const char *s, STRLEN len)
{
    // Writes no NUL and checks no room: d must have space for len plus the count from num_q.
    STRLEN n = 0;
    for (STRLEN i = 0; i < len; i++) {
        if (s[i] == '\'' || s[i] == '\\') {
            *d++ = '\\';
            n++;
        }
        *d++ = s[i];
    }
    return n;
}

/* appends s in single quotes, escaped; returns the bytes appended */
static STRLEN S_cat_squoted(SV *dst, const char *s, STRLEN len)
{
    const STRLEN n = num_q(s, len);
    const STRLEN cur = SvCUR(dst);
    // The 3 covers two quotes and the NUL. For it's, len is 4 and n is 1: eight bytes are reserved
    // and the length grows by 7. The source must not lie inside dst, because growing may move its
    // buffer.
    char *d = SvGROW(dst, cur + len + n + 3) + cur;
    *d++ = '\'';
    esc_q(d, s, len);
    d += len + n;
    *d++ = '\'';
    *d = '\0';
    SvCUR_set(dst, cur + len + n + 2);
    return len + n + 2;
}

/* one character of UTF-8 text; a malformed or cut sequence counts as its
 * first byte, so the scan never runs past the end */
static UV S_utf8_char(const U8 *s, const U8 *send, STRLEN *len)
{
    STRLEN l = 0;
    const UV c = Zarn_utf8n_to_uvuni(s, (STRLEN)(send - s), &l, UTF8_ALLOW_ANY);
    // A length of at least 1 is what lets the loops that advance by it come to an end.
    if (l == 0 || l > (STRLEN)(send - s)) {
        *len = 1;
        return *s;
    }
    *len = l;
    return c;
}

/* Appends UTF-8 text quoted: in double quotes with \x{..} escapes when a
 * character is above 127, else single-quoted.  Returns the bytes
 * appended. */
static STRLEN esc_q_utf8(SV *sv, const char *src, STRLEN slen)
{
    const U8 *const start = (const U8 *)src;
    const U8 *const send = start + slen;
    STRLEN grow = 0, backslashes = 0, single_quotes = 0, qq_escapables = 0, normal = 0;
    STRLEN l;
    for (const U8 *s = start; s < send; s += l) {
        const UV k = S_utf8_char(s, send, &l);
        // Sizes of the escapes: U+00E9 becomes \x{e9}, six bytes, and U+20AC becomes \x{20ac},
        // eight.
        if (k > 127)
            grow += k < 256 ? 6 : k < 4096 ? 7 : k < 65536 ? 8 : 12;
        else if (k == '\\')
            backslashes++;
        else if (k == '\'')
            single_quotes++;
        else if (k == '"' || k == '$' || k == '@')
            qq_escapables++;
        else
            normal++;
    }
    const STRLEN cur = SvCUR(sv);
    char *r;
    // A zero here means that no character is above 127, so the shorter single-quoted form will do.
    if (grow) {
        // Backslashes and the characters special in double quotes count twice for their escape;
        // single quotes need none here. The 3 is for the two quotes and the NUL.
        r = SvGROW(sv, cur + grow + 2 * backslashes + single_quotes + 2 * qq_escapables
                       + normal + 3) + cur;
        char *const r0 = r;
        *r++ = '"';
        for (const U8 *s = start; s < send; s += l) {
            const UV k = S_utf8_char(s, send, &l);
            // Inside double quotes an unescaped $ or @ would start interpolation when the text is
            // evaluated.
            if (k == '"' || k == '\\' || k == '$' || k == '@') {
                *r++ = '\\';
                *r++ = (char)k;
            } else if (k < 0x80) {
                *r++ = (char)k;
            } else {
                r += sprintf(r, "\\x{%lx}", (unsigned long)k);
            }
        }
        *r++ = '"';
        *r = '\0';
        // The length comes from the pointers, since the count above allows a flat 12 bytes for the
        // longest escapes.
        SvCUR_set(sv, cur + (STRLEN)(r - r0));
        return (STRLEN)(r - r0);
    }
    return S_cat_squoted(sv, src, slen);
}

/* appends str repeated n times (creating the value when sv is null) */
static SV *sv_x(SV *sv, const char *str, STRLEN len, I32 n)
{
    if (!sv)
        sv = Zarn_newSVpvn("", 0);
    // A zero or negative count or an empty string leaves sv as it is. Two spaces repeated 3 times
    // add six bytes.
    if (n > 0 && len > 0) {
        const STRLEN cur = SvCUR(sv);
        char *d = SvGROW(sv, cur + len * (STRLEN)n + 1) + cur;
        if (len == 1) {
            memset(d, *str, (size_t)n);
        } else {
            for (I32 i = 0; i < n; i++)
                memcpy(d + (STRLEN)i * len, str, len);
        }
        d[len * (STRLEN)n] = '\0';
        SvCUR_set(sv, cur + len * (STRLEN)n);
    }
    return sv;
}

/* the level indent: xpad repeated n times, as a temporary */
static SV *S_xpad_times(DD_style *st, I32 n)
{
    SV *const sv = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    if (st->xpad && SvOK(st->xpad)) {
        STRLEN len;
        const char *const p = SvPV_const(st->xpad, len);
        sv_x(sv, p, len, n);
    }
    return sv;
}

/* A new alignment pad: apad extended by n spaces, as a temporary. */
static SV *S_pad_plus(SV *apad, STRLEN n)
{
    // A fresh value is built so that the pad of the enclosing level is unchanged when the
    // recursion returns.
    SV *const sv = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    S_catopt(sv, apad);
    sv_x(sv, " ", 1, (I32)n);
    return sv;
}

/* the element prefix: sep, pad and the alignment pad */
static SV *S_totpad(DD_style *st, SV *apad)
{
    // The result starts a new output line when sep holds a line break. The array and hash
    // renderers build it once and add their own level indent behind it.
    SV *const sv = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    S_catopt(sv, st->sep);
    S_catopt(sv, st->pad);
    S_catopt(sv, apad);
    return sv;
}

/* the element name stem gets "->" unless the name already ends in a
 * subscript that implies it */
static void S_arrow(SV *iname, const char *name, STRLEN namelen)
{
    // "$VAR1" becomes "$VAR1->", while "$VAR1->[0]" can take the next subscript directly. A name
    // such as "${$VAR1}" ends in a brace that is no subscript, so the second test gives it an
    // arrow too.
    if ((namelen > 0 && name[namelen - 1] != ']' && name[namelen - 1] != '}')
        || (namelen > 4 && (name[1] == '{' || (name[0] == '\\' && name[2] == '{')))) {
        S_cats(iname, "->");
        return;
    }
    const char *const in = SvPVX_const(iname);
    const STRLEN il = SvCUR(iname);
    // A glob slot such as "*foo{ARRAY}" also ends in a brace but yields a reference, so it needs
    // the arrow. The minimum of 8 keeps the longest comparison inside the buffer.
    if (il >= 8 && in[0] == '*' && in[il - 1] == '}'
        && (memcmp(in + il - 8, "{SCALAR}", 8) == 0 || memcmp(in + il - 7, "{ARRAY}", 7) == 0
            || memcmp(in + il - 6, "{HASH}", 6) == 0))
        S_cats(iname, "->");
}

// Declared ahead because the array, hash and glob renderers call back into it.
static I32 DD_dump(SV *val, const char *name, STRLEN namelen, SV *retval, I32 *levelp,
                   SV *apad, DD_style *st);

/* the key list of a hash under Sortkeys, or null (with the warning) when
 * the callback gave no array reference */
static AV *S_sorted_keys(HV *hv, DD_style *st)
{
    AV *keys = NULL;
    if (st->sortkeys == &ZN_sv_yes) {
        keys = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
        (void)Zarn_hv_iterinit(hv);
        HE *entry;
        // The keys are copied because the array owns its elements and releases them with itself.
        while ((entry = Zarn_hv_iternext(hv)) != NULL)
            Zarn_av_push(keys, Zarn_newSVsv(Zarn_hv_iterkeysv(entry)));
        // AvFILLp is the last index, so sorting starts at two keys.
        if (AvFILLp(keys) > 0)
            Zarn_sortsv(AvARRAY(keys), (size_t)(AvFILLp(keys) + 1),
                        (CopHINTS_get(ZN_curcop) & HINT_LOCALE_BIT) ? Zarn_sv_cmp_locale
                                                                     : Zarn_sv_cmp);
        return keys;
    }
    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    XPUSHs(Zarn_sv_2mortal(Zarn_newRV((SV *)hv)));
    PUTBACK;
    // G_EVAL catches a die in the callback, which then leads to the warning below instead of
    // ending the dump.
    const I32 n = Zarn_call_sv(st->sortkeys, G_SCALAR | G_EVAL);
    SPAGAIN;
    if (n) {
        SV *const r = POPs;
        // The count is raised before FREETMPS, which would otherwise free an anonymous array that
        // the callback has just built.
        if (SvROK(r) && SvTYPE(SvRV(r)) == SVt_PVAV)
            keys = (AV *)SvREFCNT_inc_simple(SvRV(r));
    }
    PUTBACK;
    FREETMPS;
    LEAVE;
    // Made temporary only after LEAVE, so it outlives this scope and the caller has nothing to
    // release.
    if (keys)
        Zarn_sv_2mortal((SV *)keys);
    else
        Zarn_warn("Sortkeys subroutine did not return ARRAYREF\n");
    return keys;
}

// Called by DD_dump after it has raised the level, so ipad fits the elements and the closing
// bracket uses one level less. A name starting with @ selects the list form in parentheses;
// otherwise an anonymous array is written.
static void S_dump_array(AV *av, const char *name, STRLEN namelen, SV *retval, I32 *levelp,
                         SV *apad, SV *ipad, DD_style *st)
{
    SV *const iname = Zarn_sv_2mortal(Zarn_newSVpvn(name, namelen));
    if (name[0] == '@') {
        S_cats(retval, "(");
        // An element of "@list" is called "$list[0]", so the sigil changes and no arrow is added.
        // With "$VAR1" the stem becomes "$VAR1->[".
        SvPVX(iname)[0] = '$';
    } else {
        S_cats(retval, "[");
        S_arrow(iname, name, namelen);
    }
    S_cats(iname, "[");
    // Each round cuts the name back to this length before it writes the next index.
    const STRLEN stemlen = SvCUR(iname);
    SV *const totpad = S_totpad(st, apad);
    const I32 ixmax = Zarn_av_len(av);
    char num[32];
    for (I32 ix = 0; ix <= ixmax; ix++) {
        SV **const svp = Zarn_av_fetch(av, ix, FALSE);
        // A slot that was never filled is written as undef, which keeps the later elements at
        // their index.
        SV *const elem = svp && *svp ? *svp : &ZN_sv_undef;
        const int nl = snprintf(num, sizeof num, "%ld", (long)ix);
        SvCUR_set(iname, stemlen);
        S_cat(iname, num, (STRLEN)nl);
        S_cats(iname, "]");
        if (st->indent >= 3) {
            Zarn_sv_catsv(retval, totpad);
            Zarn_sv_catsv(retval, ipad);
            S_cats(retval, "#");
            S_cat(retval, num, (STRLEN)nl);
        }
        Zarn_sv_catsv(retval, totpad);
        Zarn_sv_catsv(retval, ipad);
        DD_dump(elem, SvPVX_const(iname), SvCUR(iname), retval, levelp, apad, st);
        if (ix < ixmax)
            S_cats(retval, ",");
    }
    // An empty array closes right behind its opening bracket.
    if (ixmax >= 0) {
        Zarn_sv_catsv(retval, totpad);
        Zarn_sv_catsv(retval, S_xpad_times(st, *levelp - 1));
    }
    if (name[0] == '@')
        S_cats(retval, ")");
    else
        S_cats(retval, "]");
}

// Works like S_dump_array, with % selecting the list form. The keys come either from the sorted
// list or from the hash iterator, and the loop handles both so that quoting and naming are the
// same.
static void S_dump_hash(HV *hv, const char *name, STRLEN namelen, SV *retval, I32 *levelp,
                        SV *apad, SV *ipad, DD_style *st)
{
    SV *const iname = Zarn_sv_2mortal(Zarn_newSVpvn(name, namelen));
    if (name[0] == '%') {
        S_cats(retval, "(");
        SvPVX(iname)[0] = '$';
    } else {
        S_cats(retval, "{");
        S_arrow(iname, name, namelen);
    }
    S_cats(iname, "{");
    SV *const totpad = S_totpad(st, apad);
    AV *keys = NULL;
    if (st->sortkeys)
        keys = S_sorted_keys(hv, st);
    else
        (void)Zarn_hv_iterinit(hv);
    SV *const sname = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    I32 i;
    for (i = 0;; i++) {
        SV *keysv, *hval;
        HE *entry = NULL;
        if (st->sortkeys) {
            // When the callback gave no array, keys is null and the hash is written as empty.
            if (!keys || i > Zarn_av_len(keys))
                break;
        } else if (!(entry = Zarn_hv_iternext(hv))) {
            break;
        }
        // The comma goes in front of each pair but the first, because the iterator does not tell
        // which pair is the last.
        if (i)
            S_cats(retval, ",");
        if (st->sortkeys) {
            SV **const svp = Zarn_av_fetch(keys, i, FALSE);
            keysv = svp && *svp ? *svp : Zarn_sv_newmortal();
            STRLEN kl;
            const char *const k = SvPV_const(keysv, kl);
            // A negative length tells the hash lookup that the key is UTF-8.
            SV **const vp = Zarn_hv_fetch(hv, k, SvUTF8(keysv) ? -(I32)kl : (I32)kl, 0);
            // A callback may list keys that the hash does not have; they are written with the
            // value undef.
            hval = vp && *vp ? *vp : Zarn_sv_newmortal();
        } else {
            keysv = Zarn_hv_iterkeysv(entry);
            hval = Zarn_hv_iterval(hv, entry);
        }
        STRLEN klen;
        const char *const key = SvPV_const(keysv, klen);
        Zarn_sv_catsv(retval, totpad);
        Zarn_sv_catsv(retval, ipad);
        // Marks where the key starts in the output, so the same text, quoted or bare, can be
        // copied into the element name below.
        const STRLEN at = SvCUR(retval);
        STRLEN padlen = klen;       /* the key's width for the alignment */
        // A bare key has to be an identifier: with quotekeys off, abc stays bare while 12 and a-b
        // are quoted.
        if (st->quotekeys || needs_quote(key, klen)) {
            if (S_DO_UTF8(keysv)) {
                (void)esc_q_utf8(retval, key, klen);
            } else {
                // The quoted width is used here: abc takes 5 columns, so with indent 2 the nested
                // lines move right by 9. The other two branches keep the byte length of the key.
                padlen = S_cat_squoted(retval, key, klen);
            }
        } else {
            S_cat(retval, key, klen);
        }
        SvCUR_set(sname, 0);
        Zarn_sv_catsv(sname, iname);
        S_cat(sname, SvPVX_const(retval) + at, SvCUR(retval) - at);
        S_cats(sname, "}");
        S_catopt(retval, st->pair);
        // Each key has its own width, so the pad is built anew from apad and does not add up from
        // key to key.
        SV *const newapad = st->indent >= 2 ? S_pad_plus(apad, padlen + 4) : apad;
        /* the name buffer is reused by the next key: render from a copy */
        SV *const thisname = Zarn_sv_2mortal(Zarn_newSVsv(sname));
        DD_dump(hval, SvPVX_const(thisname), SvCUR(thisname), retval, levelp, newapad, st);
    }
    // i now counts the pairs written, and an empty hash closes on the same line.
    if (i) {
        Zarn_sv_catsv(retval, totpad);
        Zarn_sv_catsv(retval, S_xpad_times(st, *levelp - 1));
    }
    if (name[0] == '%')
        S_cats(retval, ")");
    else
        S_cats(retval, "}");
}

/* the seen-table entry for an address, when it is one */
static AV *S_seen_entry(DD_style *st, const char *id, STRLEN idlen)
{
    SV **const svp = Zarn_hv_fetch(st->seenhv, id, (I32)idlen, FALSE);
    // The caller can supply the table, so an entry of another shape is treated as absent.
    if (svp && *svp && SvROK(*svp) && SvTYPE(SvRV(*svp)) == SVt_PVAV)
        return (AV *)SvRV(*svp);
    return NULL;
}

static AV *S_seen_store(DD_style *st, const char *id, STRLEN idlen, SV *namesv, SV *thing)
{
    // Takes over the caller's counts on namesv and thing. The table owns the entry, and the
    // returned pointer is good only while the table keeps it.
    AV *const entry = Zarn_newAV();
    Zarn_av_push(entry, namesv);
    Zarn_av_push(entry, thing);
    (void)Zarn_hv_store(st->seenhv, id, (I32)idlen, Zarn_newRV_noinc((SV *)entry), 0);
    return entry;
}

static void S_call_freezer(SV *val, DD_style *st)
{
    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    XPUSHs(val);
    PUTBACK;
    (void)Zarn_call_method(SvPV_nolen_const(st->freezer), G_EVAL | G_VOID);
    SPAGAIN;
    SV *const err = GvSV(ZN_errgv);
    // G_EVAL keeps a failing method from ending the dump; the error becomes a warning and the
    // object is rendered as it stands.
    if (err && SvTRUE(err))
        Zarn_warn("WARNING(Freezer method call failed): %-p", err);
    PUTBACK;
    FREETMPS;
    LEAVE;
}

/* a glob: its name, and with Purity the fix-ups of its slots */
static void S_dump_glob(SV *val, SV *retval, DD_style *st)
{
    STRLEN i;
    const char *c = SvPV_const(val, i);
    // The text of a glob starts with "*", which is taken off here and put back once quoting has
    // been decided.
    if (i) {
        ++c;
        --i;
    }
    // Dropping four bytes leaves the "::", so "main::foo" becomes "::foo" and the glob is written
    // as "*::foo".
    if (i >= 6 && memcmp(c, "main::", 6) == 0) {
        c += 4;
        i -= 4;
    }
    SV *const globtext = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    if (needs_quote(c, i)) {
        S_cats(globtext, "*{");
        S_cat_squoted(globtext, c, i);
        S_cats(globtext, "}");
    } else {
        S_cats(globtext, "*");
        S_cat(globtext, c, i);
    }
    Zarn_sv_catsv(retval, globtext);
    if (!st->purity)
        return;
    static const char *const slots[] = { "{SCALAR}", "{ARRAY}", "{HASH}" };
    GV *const gv = (GV *)val;
    for (int j = 0; j < 3; j++) {
        SV *e = j == 0 ? GvSV(gv) : j == 1 ? (SV *)GvAV(gv) : (SV *)GvHV(gv);
        // The scalar slot counts only when it holds a defined value; arrays and hashes count when
        // they exist.
        if (!e || (j == 0 && !SvOK(e)))
            continue;
        // Each slot becomes a statement of its own, so its nesting starts again at zero.
        I32 nlevel = 0;
        SV *const postentry = Zarn_newSVsv(globtext);
        SV *const nname = Zarn_sv_2mortal(Zarn_newSVsv(globtext));
        Zarn_sv_catpv(nname, slots[j]);
        S_cats(postentry, " = ");
        // Queued before it is rendered, so fix-ups found inside the slot come after the assignment
        // they depend on. The list owns the string from here on, and DD_dump goes on appending to
        // it.
        Zarn_av_push(st->postav, postentry);
        // The slot is wrapped in a reference because assigning a reference to a glob fills just
        // the matching slot.
        SV *const ref = Zarn_sv_2mortal(Zarn_newRV(e));
        SV *const newapad = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
        if (st->indent >= 2)
            sv_x(newapad, " ", 1, (I32)SvCUR(postentry));
        DD_dump(ref, SvPVX_const(nname), SvCUR(nname), postentry, &nlevel, newapad, st);
    }
}

// Appends the source text of val to retval and returns 1, or 0 when val is null or its seen entry
// has no name. name is the expression that reaches val in the rebuilt data; it labels seen entries
// and fix-ups, and an empty one bypasses the seen table. References are recorded under the address
// of what they point to, other values under their own. levelp counts the references being rendered
// and is restored before returning.
static I32 DD_dump(SV *val, const char *name, STRLEN namelen, SV *retval, I32 *levelp,
                   SV *apad, DD_style *st)
{
    char id[sizeof(void *)];
    STRLEN idlen = 0;
    AV *seenentry = NULL;
    if (!val)
        return 0;
    if (SvTYPE(retval) >= SVt_PV && SvLEN(retval) - SvCUR(retval) < 42) {
        const STRLEN cur = SvCUR(retval);
        // Grows by half, or by at least 43 bytes, to save many small reallocations: a length of
        // 200 asks for 300, a length of 50 for 93.
        Zarn_sv_grow(retval, cur + (cur / 2 > 42 ? cur / 2 : 43));
    }
    // Magic runs before the flags are looked at, because it can change what the value holds.
    SvGETMAGIC(val);
    if (SvROK(val)) {
        SV *ival = SvRV(val);
        if (SvOBJECT(ival) && S_nonempty(st->freezer)
            && Zarn_gv_fetchmeth(SvSTASH(ival), SvPV_nolen_const(st->freezer),
                                 S_optlen(st->freezer), -1)) {
            S_call_freezer(val, st);
            // The method may have replaced the reference by a plain value, so rendering starts
            // over. Otherwise the target is read again, as it may be another one now.
            if (!SvROK(val))
                return DD_dump(val, name, namelen, retval, levelp, apad, st);
            ival = SvRV(val);
        }
        const U32 realtype = SvTYPE(ival);
        // The address is that of the target, so two separate references to one array find the same
        // entry.
        memcpy(id, &ival, sizeof ival);
        idlen = sizeof ival;
        const char *const realpack = SvOBJECT(ival) ? HvNAME_get(SvSTASH(ival)) : NULL;
        const bool is_regex = realtype == SVt_REGEXP;
        // A qr// expression already yields an object of package Regexp, so only another package
        // needs the bless call.
        const bool no_bless = is_regex && (!realpack || strcmp(realpack, "Regexp") == 0);

        if (namelen) {
            seenentry = S_seen_entry(st, id, idlen);
            if (seenentry) {
                SV **const np = Zarn_av_fetch(seenentry, 0, FALSE);
                SV *const othername = np ? *np : NULL;
                if (!othername) {
                    Zarn_warn("ref name not found for 0x%lx", (unsigned long)(size_t)ival);
                    return 0;
                }
                if (st->purity && *levelp > 0) {
                    if (realtype == SVt_PVHV)
                        S_cats(retval, "{}");
                    else if (realtype == SVt_PVAV)
                        S_cats(retval, "[]");
                    else
                        S_cats(retval, "do{my $o}");
                    SV *const postentry = Zarn_newSVpvn(name, namelen);
                    S_cats(postentry, " = ");
                    Zarn_sv_catsv(postentry, othername);
                    Zarn_av_push(st->postav, postentry);
                } else if (name[0] == '@' || name[0] == '%') {
                    STRLEN ol;
                    const char *const on = SvPV_const(othername, ol);
                    // With name "@b", a seen name "\@a" gives "@a" and a seen name "$a" gives
                    // "@{$a}", since a list is needed here and not a reference.
                    if (ol >= 2 && on[0] == '\\' && on[1] == name[0]) {
                        S_cat(retval, on + 1, ol - 1);
                    } else {
                        S_cat(retval, name, 1);
                        S_cats(retval, "{");
                        S_cat(retval, on, ol);
                        S_cats(retval, "}");
                    }
                } else {
                    Zarn_sv_catsv(retval, othername);
                }
                return 1;
            }
            SV *namesv;
            // The stored name must evaluate to a reference: "@list" is kept as "\@list" and code
            // under "*f" as "\&f".
            if (name[0] == '@' || name[0] == '%') {
                namesv = Zarn_newSVpvn("\\", 1);
                S_cat(namesv, name, namelen);
            } else if (realtype == SVt_PVCV && name[0] == '*') {
                namesv = Zarn_newSVpvn("\\&", 2);
                S_cat(namesv, name + 1, namelen - 1);
            } else {
                namesv = Zarn_newSVpvn(name, namelen);
            }
            // Stored before the contents are rendered, so a structure that contains itself finds
            // this entry and the recursion ends.
            seenentry = S_seen_store(st, id, idlen, namesv, SvREFCNT_inc_simple(val));
        }

        // At the limit the reference is written as its plain string form in quotes, and its
        // contents are not visited.
        if (!st->purity && st->maxdepth > 0 && *levelp >= st->maxdepth) {
            STRLEN vl;
            const char *const vs = SvPV_const(val, vl);
            S_cats(retval, "'");
            S_cat(retval, vs, vl);
            S_cats(retval, "'");
            return 1;
        }

        const bool blessed = realpack && !no_bless;
        // The contents of an object shift by the width of the bless text and "( ": with "bless"
        // that is 7 columns.
        SV *const bodyapad = blessed && st->indent >= 2
                                 ? S_pad_plus(apad, S_optlen(st->bless) + 2) : apad;
        if (blessed) {
            S_catopt(retval, st->bless);
            S_cats(retval, "( ");
        }
        (*levelp)++;
        // Built after the level was raised, so it indents the contents and not the brackets around
        // them.
        SV *const ipad = S_xpad_times(st, *levelp);

        if (is_regex) {
            STRLEN rlen;
            const char *rval = SvPV_const(val, rlen);
            S_cats(retval, "qr/");
            const char *slash;
            while ((slash = (const char *)memchr(rval, '/', rlen)) != NULL) {
                S_cat(retval, rval, (STRLEN)(slash - rval));
                S_cats(retval, "\\/");
                rlen -= (STRLEN)(slash - rval) + 1;
                rval = slash + 1;
            }
            S_cat(retval, rval, rlen);
            S_cats(retval, "/");
        } else if (realtype <= SVt_PVMG) {
            // The target gets the dereferenced name, so "$VAR1" becomes "${$VAR1}".
            SV *const namesv = Zarn_sv_2mortal(Zarn_newSVpvn("${", 2));
            S_cat(namesv, name, namelen);
            S_cats(namesv, "}");
            if (realpack) {
                // An object needs a variable of its own to bless, and a reference to a literal
                // would point to a constant; the do block supplies a fresh $o.
                S_cats(retval, "do{\\(my $o = ");
                DD_dump(ival, SvPVX_const(namesv), SvCUR(namesv), retval, levelp, bodyapad, st);
                S_cats(retval, ")}");
            } else {
                S_cats(retval, "\\");
                DD_dump(ival, SvPVX_const(namesv), SvCUR(namesv), retval, levelp, bodyapad, st);
            }
        } else if (realtype == SVt_PVGV) {
            SV *const namesv = Zarn_sv_2mortal(Zarn_newSVpvn("*{", 2));
            S_cat(namesv, name, namelen);
            S_cats(namesv, "}");
            S_cats(retval, "\\");
            DD_dump(ival, SvPVX_const(namesv), SvCUR(namesv), retval, levelp, bodyapad, st);
        } else if (realtype == SVt_PVAV) {
            S_dump_array((AV *)ival, name, namelen, retval, levelp, bodyapad, ipad, st);
        } else if (realtype == SVt_PVHV) {
            S_dump_hash((HV *)ival, name, namelen, retval, levelp, bodyapad, ipad, st);
        } else if (realtype == SVt_PVCV) {
            S_cats(retval, "sub { \"DUMMY\" }");
            if (st->purity)
                Zarn_warn("Encountered CODE ref, using dummy placeholder");
        } else {
            Zarn_warn("cannot handle ref type %ld", (long)realtype);
        }

        if (blessed) {
            S_cats(retval, ", ");
            /* Packages are found by the bytes of their names. A UTF-8 name
             * goes in as its characters (the text becomes UTF-8); a byte
             * name with high bytes as \x{..} escapes, which give back
             * those bytes however the text is read later. */
            SV *const pack = Zarn_sv_2mortal(Zarn_newSVhek(HvNAME_HEK(SvSTASH(ival))));
            if (SvUTF8(pack)) {
                // The earlier text is converted first, because the name's UTF-8 bytes can only
                // join a string of the same encoding.
                if (!SvUTF8(retval))
                    (void)Zarn_sv_utf8_upgrade(retval);
                S_cat_squoted(retval, SvPVX_const(pack), SvCUR(pack));
            } else if (!Zarn_is_ascii_string((const U8 *)SvPVX_const(pack), SvCUR(pack))) {
                (void)Zarn_sv_utf8_upgrade(pack);
                (void)esc_q_utf8(retval, SvPVX_const(pack), SvCUR(pack));
            } else {
                S_cat_squoted(retval, SvPVX_const(pack), SvCUR(pack));
            }
            S_cats(retval, " )");
            // The method call is added to the text and runs when that is evaluated, as in "bless(
            // {}, 'Pkg' )->thaw()" with the toaster set to thaw.
            if (S_nonempty(st->toaster)) {
                S_cats(retval, "->");
                S_catopt(retval, st->toaster);
                S_cats(retval, "()");
            }
        }
        (*levelp)--;
    } else {
        if (namelen) {
            memcpy(id, &val, sizeof val);
            idlen = sizeof val;
            seenentry = S_seen_entry(st, id, idlen);
            if (seenentry) {
                SV **const np = Zarn_av_fetch(seenentry, 0, FALSE);
                SV **const dp = Zarn_av_fetch(seenentry, 2, FALSE);
                // The flag in slot 2 shows that the first occurrence was rendered to its end. The
                // stored name starts with a backslash, so the output reads "${\$VAR1->[0]}".
                if (np && *np && dp && *dp && SvIV(*dp) > 0) {
                    S_cats(retval, "${");
                    Zarn_sv_catsv(retval, *np);
                    S_cats(retval, "}");
                    return 1;
                }
            } else if (val != &ZN_sv_undef) {
                SV *const namesv = Zarn_newSVpvn("\\", 1);
                S_cat(namesv, name, namelen);
                seenentry = S_seen_store(st, id, idlen, namesv, Zarn_newRV(val));
            }
        }
        bool as_string = FALSE;
        if (SvIOK(val)) {
            char tmpbuf[64];
            const int len = SvIsUV(val) ? snprintf(tmpbuf, sizeof tmpbuf, "%lu", (unsigned long)SvUVX(val))
                                        : snprintf(tmpbuf, sizeof tmpbuf, "%ld", (long)SvIVX(val));
            // A value with both forms keeps its string when the two differ: "007" with the number
            // 7 is written as '007', while "7" is written as 7.
            if (SvPOK(val)) {
                STRLEN pl;
                const char *const pv = SvPV_const(val, pl);
                if ((STRLEN)len != pl || memcmp(pv, tmpbuf, pl) != 0)
                    as_string = TRUE;
            }
            if (!as_string) {
                // The length includes the sign: 4294967295 stays bare, while 12345678901 and
                // -1234567890 are quoted.
                if (len > 10) {
                    S_cats(retval, "'");
                    S_cat(retval, tmpbuf, (STRLEN)len);
                    S_cats(retval, "'");
                } else {
                    S_cat(retval, tmpbuf, (STRLEN)len);
                }
            }
        } else if (SvTYPE(val) == SVt_PVGV) {
            S_dump_glob(val, retval, st);
        } else if (val == &ZN_sv_undef || !SvOK(val)) {
            S_cats(retval, "undef");
        } else {
            // Floating-point values take this way too, so 1.5 is written as '1.5'.
            as_string = TRUE;
        }
        if (as_string) {
            STRLEN l;
            const char *const c = SvPV_const(val, l);
            if (S_DO_UTF8(val))
                (void)esc_q_utf8(retval, c, l);
            else
                (void)S_cat_squoted(retval, c, l);
        }
    }

    if (idlen) {
        // With Deepcopy the entry lasts only while its value is being rendered. Cycles are still
        // caught, but a value shared by two places is written out in both.
        if (st->deepcopy) {
            (void)Zarn_hv_delete(st->seenhv, id, (I32)idlen, G_DISCARD);
        } else if (namelen && seenentry) {
            // Marks the entry as finished; the test for plain values above reads this flag.
            // Fetching with TRUE creates the slot.
            SV **const mp = Zarn_av_fetch(seenentry, 2, TRUE);
            if (mp)
                Zarn_sv_setiv(*mp, 1);
        }
    }
    return 1;
}

/* a key of the configuration object, or null */
static SV *S_opt(HV *hv, const char *key)
{
    // Returns a borrowed value. Null means that the key is absent, and only then do the defaults
    // in Dumpxs apply; a key holding undef still gives a value.
    SV **const svp = Zarn_hv_fetch(hv, key, (I32)strlen(key), FALSE);
    return svp ? *svp : NULL;
}

static void XS_Data__Dumper_Dumpxs(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "href, ...");
    const I32 gimme = GIMME_V;
    SV *href = ST(0);
    // Called with a class name, so an object is built first by calling new with copies of the
    // values and the optional names.
    if (!SvROK(href)) {
        if (items < 2)
            Zarn_croak("Usage: Data::Dumper::Dumpxs(PACKAGE, VAL_ARY_REF, [NAME_ARY_REF])");
        SV *const vals = Zarn_sv_2mortal(Zarn_newSVsv(ST(1)));
        SV *const names = items >= 3 ? Zarn_sv_2mortal(Zarn_newSVsv(ST(2))) : NULL;
        SV *made = NULL;
        ENTER;
        SAVETMPS;
        PUSHMARK(sp);
        XPUSHs(href);
        XPUSHs(vals);
        if (names)
            XPUSHs(names);
        PUTBACK;
        const I32 n = Zarn_call_method("new", G_SCALAR);
        SPAGAIN;
        if (n)
            made = Zarn_newSVsv(POPs);
        PUTBACK;
        FREETMPS;
        LEAVE;
        if (made)
            href = Zarn_sv_2mortal(made);
    }
    if (!SvROK(href) || SvTYPE(SvRV(href)) != SVt_PVHV)
        Zarn_croak("Call to new() method failed to return HASH ref");
    HV *const hv = (HV *)SvRV(href);

    DD_style st;
    SV *o;
    st.seenhv = NULL;
    // The object's own table is used in place, so entries stay there after the call; without one,
    // a temporary table serves this call.
    if ((o = S_opt(hv, "seen")) && SvROK(o) && SvTYPE(SvRV(o)) == SVt_PVHV)
        st.seenhv = (HV *)SvRV(o);
    else
        st.seenhv = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    AV *todumpav = NULL, *namesav = NULL;
    if ((o = S_opt(hv, "todump")) && SvROK(o) && SvTYPE(SvRV(o)) == SVt_PVAV)
        todumpav = (AV *)SvRV(o);
    if ((o = S_opt(hv, "names")) && SvROK(o) && SvTYPE(SvRV(o)) == SVt_PVAV)
        namesav = (AV *)SvRV(o);
    else
        namesav = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    st.indent = (o = S_opt(hv, "indent")) ? (I32)SvIV(o) : 2;
    st.purity = (o = S_opt(hv, "purity")) ? (I32)SvIV(o) : 0;
    const bool terse = (o = S_opt(hv, "terse")) ? SvTRUE(o) : FALSE;
    st.pad = S_opt(hv, "pad");
    st.xpad = S_opt(hv, "xpad");
    SV *const apad = S_opt(hv, "apad");
    st.sep = S_opt(hv, "sep");
    st.pair = S_opt(hv, "pair");
    SV *const varname = S_opt(hv, "varname");
    st.freezer = S_opt(hv, "freezer");
    st.toaster = S_opt(hv, "toaster");
    st.deepcopy = (o = S_opt(hv, "deepcopy")) ? SvTRUE(o) : FALSE;
    st.quotekeys = (o = S_opt(hv, "quotekeys")) ? SvTRUE(o) : TRUE;
    st.bless = S_opt(hv, "bless");
    st.maxdepth = (o = S_opt(hv, "maxdepth")) ? (I32)SvIV(o) : 0;
    st.sortkeys = NULL;
    if ((o = S_opt(hv, "sortkeys")) && SvTRUE(o))
        st.sortkeys = SvROK(o) && SvTYPE(SvRV(o)) == SVt_PVCV ? o : &ZN_sv_yes;
    st.postav = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());

    AV *const results = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    SV *retval = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    SV *const valstr = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    SV *const name = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    I32 level = 0;
    const I32 imax = todumpav ? Zarn_av_len(todumpav) : -1;
    for (I32 i = 0; i <= imax; i++) {
        // Fix-ups belong to one value; what the previous value left would otherwise be printed
        // again.
        Zarn_av_clear(st.postav);
        SV **svp = Zarn_av_fetch(todumpav, i, FALSE);
        SV *const valsv = svp && *svp ? *svp : &ZN_sv_undef;
        svp = Zarn_av_fetch(namesav, i, TRUE);
        if (svp && *svp && SvOK(*svp)) {
            STRLEN nl;
            const char *const np = SvPV_const(*svp, nl);
            Zarn_sv_setpvn(name, np, nl);
            // A leading "*" asks for a variable that suits the value: "*list" becomes "@list" for
            // an array reference, "%list" for a hash reference and "$list" for a plain value. Code
            // keeps the "*".
            if (nl && np[0] == '*') {
                char sigil = '$';
                if (SvROK(valsv)) {
                    switch (SvTYPE(SvRV(valsv))) {
                    case SVt_PVAV: sigil = '@'; break;
                    case SVt_PVHV: sigil = '%'; break;
                    case SVt_PVCV: sigil = '*'; break;
                    default: break;
                    }
                }
                SvPVX(name)[0] = sigil;
            } else if (!nl || np[0] != '$') {
                Zarn_sv_insert(name, 0, 0, "$", 1);
            }
        } else {
            // Unnamed values are numbered from 1: with varname VAR the first is "$VAR1".
            Zarn_sv_setpvn(name, "$", 1);
            S_catopt(name, varname);
            Zarn_sv_catpvf(name, "%ld", (long)(i + 1));
        }
        // The 3 is the width of " = ", so contents under "$VAR1" are shifted by 8 columns.
        SV *const newapad = st.indent >= 2 ? S_pad_plus(apad, SvCUR(name) + 3) : apad;
        SvCUR_set(valstr, 0);
        *SvPVX(valstr) = '\0';
        /* the name buffer may be rewritten by a callback: render from a copy */
        SV *const thisname = Zarn_sv_2mortal(Zarn_newSVsv(name));
        DD_dump(valsv, SvPVX_const(thisname), SvCUR(thisname), valstr, &level, newapad, &st);
        const I32 postlen = Zarn_av_len(st.postav);
        // Terse leaves out the assignment, but fix-ups refer to the variable by name, so their
        // presence brings it back.
        if (postlen >= 0 || !terse) {
            // Both pieces go in at offset 0, so the one that ends up first is inserted last.
            Zarn_sv_insert(valstr, 0, 0, " = ", 3);
            Zarn_sv_insert(valstr, 0, 0, SvPVX_const(thisname), SvCUR(thisname));
            S_cats(valstr, ";");
        }
        S_catopt(retval, st.pad);
        Zarn_sv_catsv(retval, valstr);
        S_catopt(retval, st.sep);
        if (postlen >= 0) {
            S_catopt(retval, st.pad);
            for (I32 j = 0; j <= postlen; j++) {
                SV **const ep = Zarn_av_fetch(st.postav, j, FALSE);
                if (ep && *ep)
                    Zarn_sv_catsv(retval, *ep);
                // The separator goes between statements; the last one gets its semicolon after the
                // loop.
                if (j < postlen) {
                    S_cats(retval, ";");
                    S_catopt(retval, st.sep);
                    S_catopt(retval, st.pad);
                }
            }
            S_cats(retval, ";");
            S_catopt(retval, st.sep);
        }
        // In list context each value becomes a string of its own, so a fresh buffer is started.
        // Otherwise all values gather in one string.
        if (gimme == G_ARRAY) {
            Zarn_av_push(results, SvREFCNT_inc_simple(retval));
            retval = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
        }
    }
    if (gimme == G_ARRAY) {
        const I32 n = Zarn_av_len(results) + 1;
        // The stack top is set back to just before the first argument, and room is made for the
        // results, which may outnumber the arguments.
        SP = ZN_stack_base + ax - 1;
        EXTEND(SP, n);
        // The array keeps its own count on each string, so another is taken for the returned
        // temporary.
        for (I32 j = 0; j < n; j++)
            ST(j) = Zarn_sv_2mortal(SvREFCNT_inc_simple(AvARRAY(results)[j]));
        XSRETURN(n);
    }
    ST(0) = retval;
    XSRETURN(1);
}

void boot_Data__Dumper(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    Zarn_xs_version_bootcheck(items, ax, "2.125", 5);
    // The prototype asks for one argument and allows two more, which fits both the object call and
    // the call with class, values and names.
    Zarn_newXS_flags("Data::Dumper::Dumpxs", XS_Data__Dumper_Dumpxs, S_file, "$;$$", 0);
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
