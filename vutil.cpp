/* vutil.cpp: version objects.
 *
 * A version is a reference, blessed into "version" or a subclass, to a hash
 * holding "original", "qv", "alpha", "width", "vinf" and "version" (a
 * reference to the array of integer parts, most significant first).
 */
#include "zarn.h"
#include "vutil.h"

#include <stdio.h>
#include <stdlib.h>

// Parses version text into version objects, compares and formats them, and exposes all this to
// scripts as native subs. Text runs through Zarn_upg_version or Zarn_new_version into
// Zarn_scan_version, which has Zarn_prescan_version check the syntax and then splits the digits
// into integer parts. A decimal such as 1.23 becomes 1, 230 while a dotted v1.23 becomes 1, 23, 0,
// so Zarn_vcmp can compare both kinds part by part. The formatters work from the same hash, and
// they accept either the object reference or the hash inside it. Zarn_boot_core_version must run
// before scripts can call the subs.
#define S_END_BYTE(c) (!(c) || (c) == ';' || (c) == '}' || isSPACE(c))

// Works only in a function that has locals named s and errstr. It returns the unmoved s, so a
// caller has to look at errstr, not at the result, to detect a failure.
#define BADVERSION(reason) do {                                   \
        if (errstr)                                               \
            *errstr = "Invalid version format (" reason ")";      \
        return s;                                                 \
    } while (0)

// Checks the syntax without building anything and returns the position after the version and any
// trailing spaces. *sqv is also an input: when true, text starting with a digit is read as dotted
// even without a "v". The out parameters are written only on success, so after an error they still
// hold the caller's values.
const char *Zarn_prescan_version(const char *s, bool strict, const char **errstr,
                                 bool *sqv, int *ssaw_decimal, int *swidth, bool *salpha)
{
    bool qv = sqv ? *sqv : FALSE;
    int saw_decimal = 0;
    bool alpha = FALSE;
    const char *d = s;
    int parts, digits;

    if (qv && isDIGIT(*d))
        goto dotted_decimal_version;

    if (*d == 'v') {
        d++;
        if (!isDIGIT(*d))
            BADVERSION("dotted-decimal versions require at least three parts");
        qv = TRUE;
    dotted_decimal_version:
        // Zero alone is a valid first part: strict mode takes "v0.1.2" but rejects "v01.1.2".
        if (strict && d[0] == '0' && isDIGIT(d[1]))
            BADVERSION("no leading zeros");
        while (isDIGIT(*d))
            d++;
        if (*d == '.') {
            saw_decimal++;
            d++;
        } else if (strict) {
            BADVERSION("dotted-decimal versions require at least three parts");
        } else {
            // Lax mode accepts a first part with no point after it, such as "v5"; the scanner pads
            // it with zeros later.
            goto version_prescan_finish;
        }
        parts = 0;
        while (isDIGIT(*d)) {
            parts++;
            digits = 0;
            while (isDIGIT(*d)) {
                d++;
                if (strict && ++digits > 3)
                    BADVERSION("maximum 3 digits between decimals");
            }
            // An underscore marks an alpha version and may only introduce the last part: "v1.2_3"
            // passes, "v1.2_3.4" fails at the next point.
            if (*d == '_') {
                if (strict)
                    BADVERSION("no underscores");
                if (alpha)
                    BADVERSION("multiple underscores");
                d++;
                alpha = TRUE;
            } else if (*d == '.') {
                if (alpha)
                    BADVERSION("underscores before decimal");
                saw_decimal++;
                d++;
            } else {
                break;
            }
        }
        // parts counts what follows the first point, so "v1.2" has 1 and fails in strict mode,
        // while "v1.2.3" has 2 and passes.
        if (strict && parts < 2)
            BADVERSION("dotted-decimal versions require at least three parts");
    } else {
        if (strict) {
            if (*d == '.')
                BADVERSION("0 before decimal required");
            if (d[0] == '0' && isDIGIT(d[1]))
                BADVERSION("no leading zeros");
        }
        while (isDIGIT(*d))
            d++;
        if (*d == '.') {
            saw_decimal++;
            d++;
        } else if (S_END_BYTE(*d)) {
            // Nothing was consumed, so the text is empty or starts with a terminator.
            if (d == s)
                BADVERSION("version required");
            goto version_prescan_finish;
        } else if (d == s) {
            BADVERSION("non-numeric data");
        } else if (*d == '_') {
            if (strict)
                BADVERSION("no underscores");
            if (isDIGIT(d[1]))
                BADVERSION("alpha without decimal");
            BADVERSION("misplaced underscore");
        } else {
            BADVERSION("non-numeric data");
        }

        // Lax mode accepts a bare trailing point, as in "1."; strict mode insists on a digit after
        // it.
        if (!isDIGIT(*d) && (strict || !S_END_BYTE(*d)))
            BADVERSION("fractional part required");
        while (isDIGIT(*d)) {
            d++;
            if (*d == '.') {
                // This test must come before the restart below, so that alpha is still false when
                // the dotted branch begins again from s.
                if (alpha)
                    BADVERSION("underscores before decimal");
                if (strict)
                    BADVERSION("dotted-decimal versions must begin with 'v'");
                /* a second point: the whole text is dotted after all */
                d = s;
                qv = TRUE;
                goto dotted_decimal_version;
            }
            if (*d == '_') {
                if (strict)
                    BADVERSION("no underscores");
                if (alpha)
                    BADVERSION("multiple underscores");
                // Requiring a digit here rejects both "1.2_" and "1.2__3".
                if (!isDIGIT(d[1]))
                    BADVERSION("misplaced underscore");
                d++;
                alpha = TRUE;
            }
        }
    }

version_prescan_finish:
    while (isSPACE(*d))
        d++;
    // After the spaces only the end of the string, ";", "}" or a digit may follow.
    if (!isDIGIT(*d) && !(!*d || *d == ';' || *d == '}'))
        BADVERSION("non-numeric data");

    if (sqv)
        *sqv = qv;
    if (swidth)
        *swidth = 3;
    if (ssaw_decimal)
        *ssaw_decimal = saw_decimal;
    if (salpha)
        *salpha = alpha;
    return d;
}

#undef BADVERSION

static void S_store_iv(HV *hv, const char *key, IV iv)
{
    (void)Zarn_hv_store(hv, key, (I32)strlen(key), Zarn_newSViv(iv), 0);
}

/* Parts are accumulated in 64 bits and checked against VERSION_MAX, so an
 * overflow is caught before it could wrap. */
const char *Zarn_scan_version(const char *s, SV *rv, bool qv)
{
    const char *start, *pos, *last;
    const char *errstr = NULL;
    int saw_decimal = 0, width = 3;
    bool alpha = FALSE, vinf = FALSE;
    HV *hv;
    AV *av;

    // rv becomes the object before the text is read, so s must not point into rv's own string.
    // Zarn_upg_version, which passes the same scalar it took the text from, copies it first for
    // this reason.
    hv = (HV *)Zarn_newSVrv(rv, "version");
    Zarn_sv_upgrade((SV *)hv, SVt_PVHV);
    HvSHAREKEYS_on(hv);

    while (isSPACE(*s))
        s++;
    // qv goes in by address because the scan can turn it on: "1.2.3" arrives as a possible decimal
    // and comes back as dotted.
    last = Zarn_prescan_version(s, FALSE, &errstr, &qv, &saw_decimal, &width, &alpha);
    // The exact text "undef" is let through despite the error. It starts with a letter, so the
    // digit loop below is skipped and the version becomes 0.
    if (errstr && strNE(s, "undef"))
        Zarn_croak("%s", errstr);

    // start keeps the leading "v" for the "original" entry, while s moves on to the first digit.
    start = s;
    if (*s == 'v')
        s++;
    pos = s;

    if (qv)
        S_store_iv(hv, "qv", 1);
    if (alpha)
        S_store_iv(hv, "alpha", 1);

    av = Zarn_newAV();
    while (isDIGIT(*pos))
        pos++;
    if (!isALPHA(*pos)) {
        for (;;) {
            I64 rev = 0;
            // s > start holds once the integer part is done, so in "1.23" the 1 is read as a whole
            // number and only 23 is weighted: 2 * 100 + 3 * 10 = 230.
            if (!qv && s > start && saw_decimal == 1) {
                /* a fraction: the digits weigh 100, 10, 1 from the left */
                I64 mult = 100;
                const char *const end = pos;
                while (s < end) {
                    rev += (*s - '0') * mult;
                    mult /= 10;
                    if (rev > VERSION_MAX) {
                        Zarn_ck_warner(packWARN(WARN_OVERFLOW),
                                       "Integer overflow in version %d", VERSION_MAX);
                        s = end - 1;
                        rev = VERSION_MAX;
                        vinf = TRUE;
                    }
                    s++;
                    // Underscores do not use up a weight: "1.2_3" yields 230, the same part as
                    // "1.23".
                    if (*s == '_')
                        s++;
                }
            } else {
                I64 mult = 1;
                const char *end = pos;
                // Whole numbers are summed from the last digit back: 12 is 2 * 1 + 1 * 10.
                while (--end >= s) {
                    rev += (*end - '0') * mult;
                    /* beyond the largest part only zero digits stay valid */
                    mult = mult > VERSION_MAX ? mult : mult * 10;
                    if (rev > VERSION_MAX) {
                        Zarn_ck_warner(packWARN(WARN_OVERFLOW), "Integer overflow in version");
                        // Setting end below s finishes the loop; the part is held at VERSION_MAX
                        // and vinf stops any further parts.
                        end = s - 1;
                        rev = VERSION_MAX;
                        vinf = TRUE;
                    }
                }
            }

            Zarn_av_push(av, Zarn_newSViv((IV)rev));
            if (vinf) {
                // The digits were abandoned midway, so the end found by the prescan is used;
                // otherwise the rest of the number would be reported as trailing text.
                s = last;
                break;
            } else if (*pos == '.') {
                s = ++pos;
            } else if ((*pos == '_' || *pos == ',') && isDIGIT(pos[1])) {
                s = ++pos;
            } else if (isDIGIT(*pos)) {
                // Only a decimal gets here, when its group of three is full and more digits
                // follow: the next group starts at once, without a separator.
                s = pos;
            } else {
                s = pos;
                break;
            }
            // A dotted part runs to the next separator, a decimal group stops after three digits.
            // "1.2345" therefore gives 1, 234, 500, but "v1.2345" gives 1, 2345 and a padding 0.
            if (qv) {
                while (isDIGIT(*pos))
                    pos++;
            } else {
                int digits = 0;
                while ((isDIGIT(*pos) || *pos == '_') && digits < 3) {
                    if (*pos != '_')
                        digits++;
                    pos++;
                }
            }
        }
    }
    if (qv) {
        // Zarn_av_len is the highest index, not the count, so this pads dotted versions to at
        // least three parts: "v1.2" becomes 1, 2, 0.
        while (Zarn_av_len(av) < 2)
            Zarn_av_push(av, Zarn_newSViv(0));
    }

    if (vinf) {
        (void)Zarn_hv_store(hv, "original", 8, newSVpvs("v.Inf"), 0);
        S_store_iv(hv, "vinf", 1);
    } else if (s > start) {
        SV *orig;
        // A dotted version written with a single point would read as a decimal if its text were
        // parsed again, so "1.2" is recorded as "v1.2".
        if (qv && saw_decimal == 1 && *start != 'v') {
            orig = newSVpvs("v");
            Zarn_sv_catpvn(orig, start, (STRLEN)(s - start));
        } else {
            orig = Zarn_newSVpvn(start, (STRLEN)(s - start));
        }
        (void)Zarn_hv_store(hv, "original", 8, orig, 0);
    } else {
        (void)Zarn_hv_store(hv, "original", 8, newSVpvs("0"), 0);
        Zarn_av_push(av, Zarn_newSViv(0));
    }

    (void)Zarn_hv_store(hv, "version", 7, Zarn_newRV_noinc((SV *)av), 0);

    // Steps over the word so that the caller sees no leftover text to warn about.
    if (strEQ(s, "undef"))
        s += 5;
    return s;
}

/* an object of the version class or a subclass */
static bool S_is_version_object(SV *sv)
{
    HV *stash;
    const char *name;
    if (!SvROK(sv) || !SvOBJECT(SvRV(sv)))
        return FALSE;
    stash = SvSTASH(SvRV(sv));
    name = stash ? HvNAME_get(stash) : NULL;
    // The plain class name is tested first, which spares the common case the inheritance lookup.
    if (name && strEQ(name, "version"))
        return TRUE;
    return Zarn_sv_derived_from(sv, "version");
}

// Returns a new reference blessed into "version", even when ver belongs to a subclass;
// XS_version_new blesses it again where needed. An object is copied from its hash, anything else
// goes through Zarn_upg_version on a private copy.
SV *Zarn_new_version(SV *ver)
{
    SV *const rv = Zarn_newSV(0);
    MAGIC *mg;

    /* only an object counts as a version to copy; a class name such as
     * "version" is parsed as text like any other string */
    if (S_is_version_object(ver)) {
        HV *hv, *src;
        AV *av, *srcav;
        SV **svp;
        I32 i, len;

        if (!Zarn_vverify(ver))
            Zarn_croak("Invalid version object");
        src = (HV *)SvRV(ver);
        hv = (HV *)Zarn_newSVrv(rv, "version");
        Zarn_sv_upgrade((SV *)hv, SVt_PVHV);
        HvSHAREKEYS_on(hv);

        if (Zarn_hv_exists(src, "qv", 2))
            S_store_iv(hv, "qv", 1);
        if (Zarn_hv_exists(src, "alpha", 5))
            S_store_iv(hv, "alpha", 1);
        if ((svp = Zarn_hv_fetch(src, "width", 5, 0)))
            S_store_iv(hv, "width", SvIV(*svp));
        if ((svp = Zarn_hv_fetch(src, "original", 8, 0)))
            (void)Zarn_hv_store(hv, "original", 8, Zarn_newSVsv(*svp), 0);

        av = Zarn_newAV();
        // The entry is used unchecked because Zarn_vverify has already shown it to be a reference
        // to an array. The parts are copied one by one, so the two objects never share an array.
        svp = Zarn_hv_fetch(src, "version", 7, 0);
        srcav = (AV *)SvRV(*svp);
        len = Zarn_av_len(srcav);
        for (i = 0; i <= len; i++) {
            SV **const ep = Zarn_av_fetch(srcav, i, 0);
            Zarn_av_push(av, Zarn_newSViv(ep ? SvIV(*ep) : 0));
        }
        (void)Zarn_hv_store(hv, "version", 7, Zarn_newRV_noinc((SV *)av), 0);
        return rv;
    }

    if (SvMAGICAL(ver) && (mg = Zarn_mg_find(ver, ZARN_MAGIC_vstring)) && mg->mg_ptr) {
        const STRLEN len = mg->mg_len > 0 ? (STRLEN)mg->mg_len : 0;
        // A v-string's magic holds its source text. The "v" is added because rv is a plain string
        // without that magic, and "1.2" would then be parsed as a decimal.
        if (len && isDIGIT(*mg->mg_ptr)) {
            sv_setpvs(rv, "v");
            Zarn_sv_catpvn(rv, mg->mg_ptr, len);
        } else {
            Zarn_sv_setpvn(rv, mg->mg_ptr, len);
        }
    } else {
        /* the caller's value must survive, even a temporary */
        Zarn_sv_setsv_flags(rv, ver, SV_GMAGIC | SV_NOSTEAL);
    }
    return Zarn_upg_version(rv, FALSE);
}

/* "%.9f" in the C numeric locale, then trailing zeros and a trailing point
 * dropped; the buffer grows for numbers too long for 64 bytes */
static char *S_number_text(NV nv)
{
    char tbuf[64];
    char *buf = tbuf;
    const bool was_local = ZN_numeric_local;
    int len;
    char *copy;

    Zarn_set_numeric_standard();
    len = snprintf(tbuf, sizeof tbuf, "%.9f", nv);
    // snprintf returns the length it needed without the NUL, so a result equal to the buffer size
    // is already truncated.
    if (len >= (int)sizeof tbuf) {
        buf = (char *)Zarn_safesysmalloc((MEM_SIZE)len + 1);
        len = snprintf(buf, (size_t)len + 1, "%.9f", nv);
    }
    if (was_local)
        Zarn_set_numeric_local();
    if (len < 0)
        len = 0;

    // With nine decimals printed there is a point to stop at, so zeros of the integer part
    // survive: 10.000000000 becomes "10." and then "10".
    while (len > 0 && buf[len - 1] == '0')
        len--;
    if (len > 0 && buf[len - 1] == '.')
        len--;
    copy = Zarn_savepvn(buf, (I32)len);
    if (buf != tbuf)
        Zarn_safesysfree(buf);
    return copy;
}

// Converts ver in place and returns the same scalar. The source is chosen in order: the number,
// unless a three-byte string accompanies it; the v-string text, which forces dotted parsing; then
// the string value.
SV *Zarn_upg_version(SV *ver, bool qv)
{
    char *version;
    const char *s;
    MAGIC *mg;

    if (SvNOK(ver) && !(SvPOK(ver) && SvCUR(ver) == 3)) {
        version = S_number_text(SvNVX(ver));
    } else if (SvMAGICAL(ver) && (mg = Zarn_mg_find(ver, ZARN_MAGIC_vstring)) && mg->mg_ptr) {
        version = Zarn_savepvn(mg->mg_ptr, mg->mg_len > 0 ? mg->mg_len : 0);
        qv = TRUE;
    } else {
        STRLEN len;
        const char *const p = SvPV_const(ver, len);
        version = Zarn_savepvn(p, (I32)len);
    }

    /* a parse error croaks; the save stack frees the copy then */
    ENTER;
    SAVEFREEPV(version);
    s = Zarn_scan_version(version, ver, qv);
    if (*s != '\0')
        Zarn_ck_warner(packWARN(WARN_MISC),
                       "Version string '%s' contains invalid data; ignoring: '%s'", version, s);
    // s points into the copied text, so the scope may end only after the warning has used it.
    LEAVE;
    return ver;
}

// Lets the functions below take either a version reference or the bare hash, which is what S_lobj
// hands to the native subs.
static HV *S_version_hash(SV *vs)
{
    return (HV *)(SvROK(vs) ? SvRV(vs) : vs);
}

// Checks structure only: a hash whose "version" entry refers to an array. The blessing and the
// contents of the array are not examined.
bool Zarn_vverify(SV *vs)
{
    SV **svp;
    HV *const hv = S_version_hash(vs);
    if (!hv || SvTYPE(hv) != SVt_PVHV)
        return FALSE;
    svp = Zarn_hv_fetch(hv, "version", 7, 0);
    return svp && SvROK(*svp) && SvTYPE(SvRV(*svp)) == SVt_PVAV;
}

// Croaks instead of returning NULL, so callers can use the array directly. It still belongs to the
// version hash and must not be released.
static AV *S_parts(SV *vs)
{
    if (!Zarn_vverify(vs))
        Zarn_croak("Invalid version object");
    return (AV *)SvRV(*Zarn_hv_fetch(S_version_hash(vs), "version", 7, 0));
}

/* a missing element of a program-edited parts array counts as 0 */
static IV S_part(AV *av, I32 i)
{
    SV **const svp = Zarn_av_fetch(av, i, 0);
    return svp ? SvIV(*svp) : 0;
}

// Writes the parts as one decimal, each after the first padded to the width: 1, 2, 3 gives
// "1.002003", or "1.002_003" for an alpha version. A single part 5 gives "5.000".
SV *Zarn_vnumify(SV *vs)
{
    AV *const av = S_parts(vs);
    HV *const hv = S_version_hash(vs);
    SV **const wp = Zarn_hv_fetch(hv, "width", 5, 0);
    // Zarn_scan_version stores no "width", so parsed versions use the default of 3.
    const int width = wp ? (int)SvIV(*wp) : 3;
    const bool alpha = Zarn_hv_exists(hv, "alpha", 5);
    const I32 len = Zarn_av_len(av);
    IV digit;
    SV *sv;
    I32 i;

    if (len < 0)
        return newSVpvs("0");

    digit = S_part(av, 0);
    sv = Zarn_newSVpvf("%d.", (int)(digit < 0 ? -digit : digit));
    for (i = 1; i < len; i++) {
        digit = S_part(av, i);
        if (width < 3) {
            const int denom = width == 2 ? 10 : 100;
            const div_t term = div((int)(digit < 0 ? -digit : digit), denom);
            Zarn_sv_catpvf(sv, "%0*d_%d", width, term.quot, term.rem);
        } else {
            Zarn_sv_catpvf(sv, "%0*d", width, (int)digit);
        }
    }
    if (len > 0) {
        digit = S_part(av, len);
        if (alpha && width == 3)
            Zarn_sv_catpvn(sv, "_", 1);
        Zarn_sv_catpvf(sv, "%0*d", width, (int)digit);
    } else {
        Zarn_sv_catpvn(sv, "000", 3);
    }
    return sv;
}

// Writes the dotted form from the parts alone: 1, 230 gives "v1.230.0". In an alpha version the
// last separator is an underscore, so 1, 2, 3 gives "v1.2_3".
SV *Zarn_vnormal(SV *vs)
{
    AV *const av = S_parts(vs);
    const bool alpha = Zarn_hv_exists(S_version_hash(vs), "alpha", 5);
    const I32 len = Zarn_av_len(av);
    SV *sv;
    I32 i;

    if (len < 0)
        return newSVpvs("");
    sv = Zarn_newSVpvf("v%ld", (long)S_part(av, 0));
    for (i = 1; i < len; i++)
        Zarn_sv_catpvf(sv, ".%ld", (long)S_part(av, i));
    if (len > 0)
        Zarn_sv_catpvf(sv, alpha ? "_%ld" : ".%ld", (long)S_part(av, len));
    // len is the last index, so one part gets two ".0" and two parts get one, which makes three in
    // total.
    for (i = len; i < 2; i++)
        Zarn_sv_catpvn(sv, ".0", 2);
    return sv;
}

// Prefers the text the version was written with, so "1.10" comes back as "1.10" and not "1.100".
// Without an "original" entry the form is rebuilt, dotted when "qv" exists and decimal otherwise.
SV *Zarn_vstringify(SV *vs)
{
    HV *hv;
    SV **svp;

    if (!Zarn_vverify(vs))
        Zarn_croak("Invalid version object");
    hv = S_version_hash(vs);
    svp = Zarn_hv_fetch(hv, "original", 8, 0);
    if (svp)
        return SvPOK(*svp) ? Zarn_newSVsv(*svp) : &ZN_sv_undef;
    return Zarn_hv_exists(hv, "qv", 2) ? Zarn_vnormal(vs) : Zarn_vnumify(vs);
}

// Returns -1, 0 or 1, deciding at the first part that differs. When the common parts are equal, a
// nonzero part in the longer tail makes that side greater, so 1, 2 equals 1, 2, 0 but is less than
// 1, 2, 1.
int Zarn_vcmp(SV *lhv, SV *rhv)
{
    AV *lav, *rav;
    I32 l, r, m, i = 0;
    bool lalpha, ralpha;
    int retval = 0;

    if (!Zarn_vverify(lhv) || !Zarn_vverify(rhv))
        Zarn_croak("Invalid version object");
    lav = S_parts(lhv);
    rav = S_parts(rhv);
    lalpha = Zarn_hv_exists(S_version_hash(lhv), "alpha", 5);
    ralpha = Zarn_hv_exists(S_version_hash(rhv), "alpha", 5);
    l = Zarn_av_len(lav);
    r = Zarn_av_len(rav);
    m = l < r ? l : r;

    while (i <= m && retval == 0) {
        const IV left = S_part(lav, i), right = S_part(rav, i);
        if (left < right)
            retval = -1;
        else if (left > right)
            retval = 1;
        i++;
    }

    if (retval == 0) {
        // The alpha mark breaks a tie only between versions with the same number of parts:
        // 1.002_003 sorts below 1.002003.
        if (l == r) {
            if (lalpha && !ralpha)
                retval = -1;
            else if (ralpha && !lalpha)
                retval = 1;
        } else if (l < r) {
            // i goes on from where the common loop stopped, so only the extra parts are looked at.
            for (; i <= r && retval == 0; i++)
                if (S_part(rav, i) != 0)
                    retval = -1;
        } else {
            for (; i <= l && retval == 0; i++)
                if (S_part(lav, i) != 0)
                    retval = 1;
        }
    }
    return retval;
}

/* ---- native subs ---- */

/* provided by another area (the overloading tables) */
extern I32 ZN_amagic_generation;

// Yields the class for a call made either on an object or on a class name, so that new works in
// both forms.
static const char *S_class_name(SV *sv)
{
    if (SvROK(sv) && SvOBJECT(SvRV(sv))) {
        HV *const stash = SvSTASH(SvRV(sv));
        const char *const name = stash ? HvNAME_get(stash) : NULL;
        return name ? name : "version";
    }
    return SvPV_nolen_const(sv);
}

// Guards the methods: it croaks for anything but a version object and returns the hash inside the
// reference, not the reference itself.
static SV *S_lobj(SV *sv)
{
    if (!S_is_version_object(sv))
        Zarn_croak("lobj is not of type version");
    return SvRV(sv);
}

// Returns the package's $VERSION and, given a second argument, croaks unless that version is at
// least the one requested. The first argument may be an object or a package name.
void XS_UNIVERSAL_VERSION(CV *cv)
{
    dXSARGS;
    HV *pkg;
    SV **gvp;
    SV *sv;
    bool undef;

    if (items < 1)
        Zarn_croak_xs_usage(cv, "sv, ...");
    sv = ST(0);
    if (SvROK(sv)) {
        sv = SvRV(sv);
        if (!SvOBJECT(sv))
            Zarn_croak("Cannot find version of an unblessed reference");
        pkg = SvSTASH(sv);
    } else {
        pkg = Zarn_gv_stashsv(sv, 0);
    }

    gvp = pkg ? Zarn_hv_fetch(pkg, "VERSION", 7, 0) : NULL;
    // The stash is searched directly and nothing is created; an entry that is not a full glob, or
    // whose scalar is undefined, counts as no version.
    if (gvp && isGV_with_GP(*gvp) && (sv = GvSV((GV *)*gvp)) && SvOK(sv)) {
        // Zarn_upg_version rewrites its argument, so it works on a mortal copy and the package's
        // own $VERSION keeps its value.
        SV *const nsv = Zarn_sv_newmortal();
        Zarn_sv_setsv_flags(nsv, sv, SV_GMAGIC | SV_NOSTEAL);
        sv = nsv;
        if (!S_is_version_object(sv))
            (void)Zarn_upg_version(sv, FALSE);
        undef = FALSE;
    } else {
        sv = &ZN_sv_undef;
        undef = TRUE;
    }

    if (items > 1) {
        SV *req = ST(1);
        // Both paths in here croak, so beyond this block pkg is known to be non-null and sv is a
        // version.
        if (undef) {
            if (pkg && HvNAME_HEK(pkg)) {
                SV *const name = Zarn_sv_2mortal(Zarn_newSVhek(HvNAME_HEK(pkg)));
                Zarn_croak("%-p does not define $%-p::VERSION--version check failed", name, name);
            }
            Zarn_croak("%s defines neither package nor VERSION--version check failed",
                       SvPVx_nolen_const(ST(0)));
        }
        if (!S_is_version_object(req))
            req = Zarn_sv_2mortal(Zarn_new_version(req));
        if (Zarn_vcmp(req, sv) > 0) {
            // The requested version decides the form of both numbers, so the message compares like
            // with like: asking for v1.6.0 reports a 1.005 as v1.5.0.
            const bool dotted = Zarn_hv_exists((HV *)SvRV(req), "qv", 2);
            SV *const want = Zarn_sv_2mortal(dotted ? Zarn_vnormal(req) : Zarn_vstringify(req));
            SV *const have = Zarn_sv_2mortal(dotted ? Zarn_vnormal(sv) : Zarn_vstringify(sv));
            SV *const name = Zarn_sv_2mortal(Zarn_newSVhek(HvNAME_HEK(pkg)));
            Zarn_croak("%-p version %-p required--this is only version %-p", name, want, have);
        }
    }

    ST(0) = S_is_version_object(sv) ? Zarn_sv_2mortal(Zarn_vstringify(sv)) : sv;
    XSRETURN(1);
}

void XS_version_new(CV *cv)
{
    dXSARGS;
    const char *classname;
    SV *vs, *rv;

    if (items < 1 || items > 3)
        Zarn_croak_xs_usage(cv, "class, version");
    // The arguments are dropped so that the result takes their place; ST(n) still reads them until
    // something is pushed.
    SP -= items;
    classname = S_class_name(ST(0));
    // An absent or undefined version means 0, and this is tested before the three-argument form,
    // which takes its text from the third argument and adds the "v".
    if (items == 1 || !SvOK(ST(1))) {
        vs = newSVpvs_flags("0", SVs_TEMP);
    } else if (items == 3) {
        vs = Zarn_sv_newmortal();
        Zarn_sv_setpvf(vs, "v%s", SvPV_nolen_const(ST(2)));
    } else {
        vs = ST(1);
    }
    rv = Zarn_new_version(vs);
    if (strNE(classname, "version"))
        (void)Zarn_sv_bless(rv, Zarn_gv_stashpv(classname, GV_ADD));
    mPUSHs(rv);
    PUTBACK;
}

// The formatters share this frame. S_lobj croaks on a wrong argument before fn is called, and the
// checked argument guarantees a stack slot for the one result.
#define VERSION_LOBJ_XS(name, fn)                                 \
    void name(CV *cv)                                             \
    {                                                             \
        dXSARGS;                                                  \
        SV *lobj;                                                 \
        if (items < 1)                                            \
            Zarn_croak_xs_usage(cv, "lobj, ...");                 \
        SP -= items;                                              \
        lobj = S_lobj(ST(0));                                     \
        mPUSHs(fn(lobj));                                         \
        PUTBACK;                                                  \
    }

// For an object made from "1.23" the three subs return "1.23", "1.230" and "v1.230.0".
VERSION_LOBJ_XS(XS_version_stringify, Zarn_vstringify)
VERSION_LOBJ_XS(XS_version_numify, Zarn_vnumify)
VERSION_LOBJ_XS(XS_version_normal, Zarn_vnormal)

#undef VERSION_LOBJ_XS

void XS_version_vcmp(CV *cv)
{
    dXSARGS;
    SV *lobj, *robj;
    IV swap;
    int rs;

    if (items < 1)
        Zarn_croak_xs_usage(cv, "lobj, ...");
    SP -= items;
    lobj = S_lobj(ST(0));
    robj = items > 1 ? ST(1) : &ZN_sv_undef;
    // Operator overloading passes a true third argument when the object stood on the right. For
    // "1.2" <=> $v, lobj is $v, so the operands are exchanged to keep the sign right.
    swap = items > 2 ? SvIV(ST(2)) : 0;
    // A plain value is parsed into a temporary version first, and a missing or undefined one
    // counts as 0.
    if (!S_is_version_object(robj))
        robj = Zarn_sv_2mortal(Zarn_new_version(SvOK(robj) ? robj : newSVpvs_flags("0", SVs_TEMP)));
    rs = swap ? Zarn_vcmp(robj, lobj) : Zarn_vcmp(lobj, robj);
    mPUSHs(Zarn_newSViv(rs));
    PUTBACK;
}

void XS_version_boolean(CV *cv)
{
    dXSARGS;
    SV *lobj, *zero;

    if (items < 1)
        Zarn_croak_xs_usage(cv, "lobj, ...");
    SP -= items;
    lobj = S_lobj(ST(0));
    // Truth is a comparison with version 0, so v0.0.0 is false although its text is not.
    zero = Zarn_sv_2mortal(Zarn_new_version(newSVpvs_flags("0", SVs_TEMP)));
    mPUSHs(Zarn_newSViv(Zarn_vcmp(lobj, zero)));
    PUTBACK;
}

void XS_version_noop(CV *cv)
{
    dXSARGS;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "lobj, ...");
    (void)S_lobj(ST(0));
    // Reached only for a real version object; any other argument has already failed in S_lobj with
    // its own message.
    Zarn_croak("operation not supported with version object");
}

// Reports whether the key exists, whatever its value. It sets up the argument frame itself, so its
// callers must not use dXSARGS as well, which would take a second mark off the stack.
static void S_flag_xs(CV *cv, const char *key, I32 klen)
{
    dXSARGS;
    SV *lobj;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "lobj");
    SP -= items;
    lobj = S_lobj(ST(0));
    PUSHs(Zarn_hv_exists((HV *)lobj, key, klen) ? &ZN_sv_yes : &ZN_sv_no);
    PUTBACK;
}

void XS_version_is_alpha(CV *cv)
{
    S_flag_xs(cv, "alpha", 5);
}

void XS_version_is_qv(CV *cv)
{
    S_flag_xs(cv, "qv", 2);
}

// Reads its argument as dotted: "1.2" gives the parts 1, 2, 0 instead of 1, 200. It can be called
// as a function with the value alone or as a method with the class first.
void XS_version_qv(CV *cv)
{
    dXSARGS;
    SV *ver = items > 0 ? ST(0) : &ZN_sv_undef;
    const char *classname = "";
    SV *rv;
    MAGIC *mg;

    (void)cv;
    SP -= items;
    if (items == 2 && SvOK(ST(1))) {
        ver = ST(1);
        classname = S_class_name(ST(0));
    }
    if (SvMAGICAL(ver) && (mg = Zarn_mg_find(ver, ZARN_MAGIC_vstring)) && mg->mg_ptr) {
        // No flag is needed here, since Zarn_new_version itself makes v-string text parse as
        // dotted.
        rv = Zarn_sv_2mortal(Zarn_new_version(ver));
    } else {
        rv = Zarn_sv_newmortal();
        Zarn_sv_setsv_flags(rv, ver, SV_GMAGIC | SV_NOSTEAL);
        (void)Zarn_upg_version(rv, TRUE);
    }
    if (items == 2 && strNE(classname, "version"))
        (void)Zarn_sv_bless(rv, Zarn_gv_stashpv(classname, GV_ADD));
    // Uses the extending push because the sub may be called with no arguments, when no slot is
    // guaranteed.
    XPUSHs(rv);
    PUTBACK;
}

void Zarn_boot_core_version(void)
{
    static const char file[] = "vutil.cpp";
    // Names beginning with "(" are operator overloads, the others ordinary methods. "(cmp" and
    // "(<=>" share one sub, so string and numeric comparison agree, and "(nomethod" sends
    // operators without an entry to the croaking sub.
    static const struct { const char *name; XSUBADDR_t fn; } subs[] = {
        { "version::()", XS_version_noop },
        { "version::new", XS_version_new },
        { "version::parse", XS_version_new },
        { "version::(\"\"", XS_version_stringify },
        { "version::stringify", XS_version_stringify },
        { "version::(0+", XS_version_numify },
        { "version::numify", XS_version_numify },
        { "version::normal", XS_version_normal },
        { "version::(cmp", XS_version_vcmp },
        { "version::(<=>", XS_version_vcmp },
        { "version::vcmp", XS_version_vcmp },
        { "version::(bool", XS_version_boolean },
        { "version::boolean", XS_version_boolean },
        { "version::(nomethod", XS_version_noop },
        { "version::noop", XS_version_noop },
        { "version::is_alpha", XS_version_is_alpha },
        { "version::qv", XS_version_qv },
        { "version::declare", XS_version_qv },
        { "version::is_qv", XS_version_is_qv },
    };
    size_t i;

    (void)Zarn_newXS("UNIVERSAL::VERSION", XS_UNIVERSAL_VERSION, file);
    /* the overload methods below must see a fresh generation */
    ZN_amagic_generation++;
    for (i = 0; i < sizeof subs / sizeof subs[0]; i++)
        (void)Zarn_newXS(subs[i].name, subs[i].fn, file);
}
