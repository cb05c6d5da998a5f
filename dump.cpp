/* dump.cpp: value dumps (flags, body fields, magic chains, elements) and
 * the escaped display forms of strings.
 *
 * Dumps are diagnostics: they never raise, never run magic or callbacks,
 * and a null where a value is expected prints its null form.
 */
#include "zarn.h"
#include "dump.h"

#include <stdarg.h>

// Renders interpreter values as text, either as a one-line summary or as an indented multi-line
// report. Zarn_do_sv_dump prints the header, flags and common body fields, then passes
// type-specific parts to the static helpers, which call back into it for nested values with nest
// raised by one. The maxnest argument bounds the descent into references and container elements,
// while level sets only the indentation. String bytes go through Zarn_pv_escape and its wrappers,
// which build their text in a caller-supplied scalar. The indent width ZN_dumpindent is shared by
// all the indented lines.
ZN_START_EXTERN_C

extern U32 ZN_debug;

// Columns per level: at the initial 4, level 3 starts at column 12. Zarn_do_sv_dump also
// multiplies by it directly for the header lines it builds itself, so both places must keep using
// the same formula.
U16 ZN_dumpindent = 4;

// The cast goes through UV so that the result has the unsigned long type that the %lx formats
// require.
#define PTR2UL(p) ((unsigned long)(UV)(p))

// Indexed directly by svtype, so the entries must stay in enum order, and a type number must be
// checked against SVt_LAST before it is used here. Used by the full dump.
static const char *const S_svtypenames[SVt_LAST] = {
    "NULL", "BIND", "IV", "NV", "PV", "PVIV", "PVNV", "PVMG", "REGEXP",
    "PVGV", "PVLV", "PVAV", "PVHV", "PVCV", "PVFM", "PVIO"
};

// Same indexing rule as the table above, with the shorter names that Zarn_sv_peek prints.
static const char *const S_svshorttypenames[SVt_LAST] = {
    "UNDEF", "BIND", "IV", "NV", "PV", "PVIV", "PVNV", "PVMG", "REGEXP",
    "GV", "PVLV", "AV", "HV", "CV", "FM", "IO"
};

// Maps a magic type character to the text printed after "ZARN_MAGIC_"; the character is repeated
// in the text so that the dump shows both.
struct S_magic_name { char type; const char *name; };

/* searched in order: the first entry with a type wins */
static const struct S_magic_name S_magic_names[] = {
    { '\0', "sv(\\0)" },        { '#', "arylen(#)" },       { '%', "rhash(%)" },
    { '.', "pos(.)" },          { ':', "symtab(:)" },       { '<', "backref(<)" },
    { '@', "arylen_p(@)" },     { 'A', "overload(A)" },     { 'B', "bm(B)" },
    { 'D', "regdata(D)" },      { 'E', "env(E)" },          { 'H', "hints(H)" },
    { 'I', "isa(I)" },          { 'L', "dbfile(L)" },       { 'N', "shared(N)" },
    { 'P', "tied(P)" },         { 'S', "sig(S)" },          { 'U', "uvar(U)" },
    { 'a', "overload_elem(a)" }, { 'c', "overload_table(c)" }, { 'd', "regdatum(d)" },
    { 'e', "envelem(e)" },      { 'f', "fm(f)" },           { 'g', "regex_global(g)" },
    { 'h', "hintselem(h)" },    { 'i', "isaelem(i)" },      { 'k', "nkeys(k)" },
    { 'l', "dbline(l)" },       { 'n', "shared_scalar(n)" }, { 'o', "collxfrm(o)" },
    { 'p', "tiedelem(p)" },     { 'q', "tiedscalar(q)" },   { 'r', "qr(r)" },
    { 's', "sigelem(s)" },      { 't', "taint(t)" },        { 'u', "uvar_elem(u)" },
    { 'v', "vec(v)" },          { 'V', "vstring(V)" },      { 'w', "utf8(w)" },
    { 'x', "substr(x)" },       { 'y', "defelem(y)" },      { '~', "ext(~)" },
};

// Ties the address of a magic method table to the text printed after "&ZN_vtbl_".
struct S_vtbl_name { const MGVTBL *vtbl; const char *name; };

// Matching is by address alone. A table that has no entry here is still dumped, but as a bare
// hexadecimal address, so a new built-in table needs a line here to be shown by name.
static const struct S_vtbl_name S_vtbl_names[] = {
    { &ZN_vtbl_sv, "sv" },             { &ZN_vtbl_env, "env" },
    { &ZN_vtbl_envelem, "envelem" },   { &ZN_vtbl_sig, "sig" },
    { &ZN_vtbl_sigelem, "sigelem" },   { &ZN_vtbl_pack, "pack" },
    { &ZN_vtbl_packelem, "packelem" }, { &ZN_vtbl_dbline, "dbline" },
    { &ZN_vtbl_isa, "isa" },           { &ZN_vtbl_arylen, "arylen" },
    { &ZN_vtbl_mglob, "mglob" },       { &ZN_vtbl_nkeys, "nkeys" },
    { &ZN_vtbl_taint, "taint" },       { &ZN_vtbl_substr, "substr" },
    { &ZN_vtbl_vec, "vec" },           { &ZN_vtbl_pos, "pos" },
    { &ZN_vtbl_bm, "bm" },             { &ZN_vtbl_fm, "fm" },
    { &ZN_vtbl_uvar, "uvar" },         { &ZN_vtbl_defelem, "defelem" },
    { &ZN_vtbl_collxfrm, "collxfrm" }, { &ZN_vtbl_amagic, "amagic" },
    { &ZN_vtbl_amagicelem, "amagicelem" }, { &ZN_vtbl_backref, "backref" },
    { &ZN_vtbl_utf8, "utf8" },         { &ZN_vtbl_arylen_p, "arylen_p" },
    { &ZN_vtbl_hintselem, "hintselem" }, { &ZN_vtbl_hints, "hints" },
};

/* ---- indentation ---- */

void Zarn_dump_vindent(I32 level, ZarnIO *file, const char *pat, va_list args)
{
    // An empty string printed with a field width produces the padding, so level 0 prints nothing.
    // The width goes through int because the * in a printf format takes an int argument.
    ZarnIO_printf(file, "%*s", (int)(level * ZN_dumpindent), "");
    ZarnIO_vprintf(file, pat, args);
}

// Adds no newline of its own. Callers end the pattern with one, or leave the line open and finish
// it with ZarnIO_printf.
void Zarn_dump_indent(I32 level, ZarnIO *file, const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    Zarn_dump_vindent(level, file, pat, args);
    va_end(args);
}

/* ---- string display ---- */

char *Zarn_pv_escape(SV *dsv, const char *str, STRLEN count, STRLEN max,
                     STRLEN *escaped, U32 flags)
{
    // With PV_ESCAPE_RE the escape character is a percent sign, so the backslashes of a pattern
    // are shown single: \d+ stays \d+, a newline becomes %n and a literal percent sign is doubled.
    const char esc = (flags & PV_ESCAPE_RE) ? '%' : '\\';
    // Without PV_ESCAPE_QUOTE this equals the escape character, which makes the quote test further
    // down add nothing and leaves double quotes as they are.
    const char dq = (flags & PV_ESCAPE_QUOTE) ? '"' : esc;
    char octbuf[32];
    // Counts output characters added by this call, not the length of dsv. Text already in the
    // buffer under PV_ESCAPE_NOCLEAR therefore does not use up the limit.
    STRLEN wrote = 0;
    const char *pv = str;
    const char *const end = str + count;
    bool isuni = (flags & PV_ESCAPE_UNI) != 0;

    // Wrappers that have already put an opening quote or colour into dsv set this flag, otherwise
    // their prefix would be erased here.
    if (!(flags & PV_ESCAPE_NOCLEAR))
        Zarn_sv_setpvn(dsv, "", 0);
    // Detection can only switch character decoding on. If the bytes are not valid UTF-8, an
    // explicit PV_ESCAPE_UNI still holds.
    if ((flags & PV_ESCAPE_UNI_DETECT) && Zarn_is_utf8_string((const U8 *)str, count))
        isuni = TRUE;

    // A max of 0 means no limit. The loop test stops when the limit is reached exactly; the checks
    // before each append stop earlier when the next piece would not fit.
    for (; pv < end && (!max || wrote < max); ) {
        STRLEN readsize = 1;
        UV u;
        if (isuni) {
            u = Zarn_utf8n_to_uvchr((const U8 *)pv, (STRLEN)(end - pv), &readsize, 0xff);
            // A zero length would keep the loop from advancing, and a length past the end would
            // carry pv beyond the buffer, so both cases fall back to consuming one byte.
            if (readsize == 0 || readsize > (STRLEN)(end - pv)) {
                /* malformed: show the byte and move on */
                u = (U8)*pv;
                readsize = 1;
            }
        }
        else
            u = (U8)*pv;
        // The tests on c below run only after u > 255 has been ruled out, so at that point no bits
        // of u have been lost.
        const U8 c = (U8)(u & 0xFF);
        STRLEN chsize = 0;
        bool single = FALSE;

        // Values above 255 have no octal form here and become hexadecimal, for example \x{263a}.
        // PV_ESCAPE_ALL sends every character this way, so a newline becomes \x{a}; with
        // PV_ESCAPE_FIRSTCHAR only the bare digits are written.
        if (u > 255 || (flags & PV_ESCAPE_ALL)) {
            if (flags & PV_ESCAPE_FIRSTCHAR)
                chsize = (STRLEN)snprintf(octbuf, sizeof octbuf, "%lx", (unsigned long)u);
            else
                chsize = (STRLEN)snprintf(octbuf, sizeof octbuf, "%cx{%lx}", esc, (unsigned long)u);
        }
        else if (flags & PV_ESCAPE_NOBACKSLASH)
            single = TRUE;
        else if (c == (U8)dq || c == (U8)esc || !isPRINT(c)) {
            // Two characters is the length for the letter escapes and for a doubled escape
            // character or quote. The octal branches replace it with the length snprintf returns.
            chsize = 2;
            octbuf[0] = esc;
            switch (c) {
            case '\t': octbuf[1] = 't'; break;
            case '\n': octbuf[1] = 'n'; break;
            case '\v': octbuf[1] = 'v'; break;
            case '\f': octbuf[1] = 'f'; break;
            case '\r': octbuf[1] = 'r'; break;
            default:
                if (c == (U8)esc)
                    octbuf[1] = esc;
                else if (c == (U8)dq)
                    octbuf[1] = dq;
                else if (c == '"' || c == '\\' || c == '%') {
                    chsize = 1;
                    octbuf[0] = (char)c;
                }
                else if (pv + readsize < end && isDIGIT(pv[readsize]))
                    chsize = (STRLEN)snprintf(octbuf, sizeof octbuf, "%c%03o", esc, (unsigned)c);
                else
                    chsize = (STRLEN)snprintf(octbuf, sizeof octbuf, "%c%o", esc, (unsigned)c);
            }
        }
        else
            single = TRUE;

        // Both branches test the limit before appending, so an escape is written whole or not at
        // all. With max 3 and the input a, b, newline, the output stops after ab because \n would
        // make four characters.
        if (single) {
            if (max && wrote + 1 > max)
                break;
            Zarn_sv_catpvf(dsv, "%c", (int)u);
            wrote++;
        }
        else {
            if (max && wrote + chsize > max)
                break;
            Zarn_sv_catpvn(dsv, octbuf, chsize);
            wrote += chsize;
        }
        // Reached only after the piece was appended, so on an early break pv still points at the
        // first character that was not shown.
        pv += readsize;
        if (flags & PV_ESCAPE_FIRSTCHAR)
            break;
    }
    // Reports source bytes consumed, not characters written. Zarn_pv_pretty compares it with count
    // to learn whether the text was cut.
    if (escaped)
        *escaped = (STRLEN)(pv - str);
    return SvPVX(dsv);
}

char *Zarn_pv_pretty(SV *dsv, const char *str, STRLEN count, STRLEN max,
                     const char *start_color, const char *end_color, U32 flags)
{
    // The percent sign is only a marker for "no quotes" and is not printed by this function.
    const U8 dq = (flags & PV_PRETTY_QUOTE) ? '"' : '%';
    STRLEN escaped = 0;

    if (!(flags & PV_PRETTY_NOCLEAR))
        Zarn_sv_setpvn(dsv, "", 0);
    if (dq == '"')
        Zarn_sv_catpvn(dsv, "\"", 1);
    else if (flags & PV_PRETTY_LTGT)
        Zarn_sv_catpvn(dsv, "<", 1);
    if (start_color)
        Zarn_sv_catpv(dsv, start_color);
    // PV_ESCAPE_NOCLEAR is forced on to keep the opening quote and colour written above. The max
    // argument limits just the escaped text, so the decorations come on top of it.
    Zarn_pv_escape(dsv, str, count, max, &escaped, flags | PV_ESCAPE_NOCLEAR);
    if (end_color)
        Zarn_sv_catpv(dsv, end_color);
    if (dq == '"')
        Zarn_sv_catpvn(dsv, "\"", 1);
    else if (flags & PV_PRETTY_LTGT)
        Zarn_sv_catpvn(dsv, ">", 1);
    // The dots go outside the closing quote, so they cannot be taken for content: hello with max
    // 3, quotes and ellipses gives "hel"... while an uncut string has no dots.
    if ((flags & PV_PRETTY_ELLIPSES) && escaped < count)
        Zarn_sv_catpvn(dsv, "...", 3);
    return SvPVX(dsv);
}

char *Zarn_pv_display(SV *dsv, const char *pv, STRLEN cur, STRLEN len, STRLEN pvlim)
{
    // PV_PRETTY_DUMP selects the common dump style, and the null colours add nothing.
    Zarn_pv_pretty(dsv, pv, cur, pvlim, NULL, NULL, PV_PRETTY_DUMP);
    // len is the allocated size, and pv[cur] is read only when the allocation reaches past cur.
    // Callers whose buffer has no known spare byte, such as hash keys and magic pointers, pass len
    // 0 to skip this read. A terminated abc shows as "abc"\0.
    if (len > cur && pv[cur] == '\0')
        Zarn_sv_catpvn(dsv, "\\0", 2);
    return SvPVX(dsv);
}

/* ---- one-line summary ---- */

static bool S_on_tmps_stack(const SV *sv)
{
    // Walks down from the top index; an index below zero means an empty stack and gives FALSE
    // without looking at the array.
    for (I32 ix = ZN_tmps_ix; ix >= 0; ix--)
        if (ZN_tmps_stack && ZN_tmps_stack[ix] == sv)
            return TRUE;
    return FALSE;
}

// The expected state of the undefined and placeholder values: read-only, with no valid value,
// offset, object or magic flag set. Zarn_sv_peek prints just the label when this holds.
static bool S_plain_immortal(const SV *sv)
{
    return (SvFLAGS(sv) & SVf_READONLY) &&
           !(SvFLAGS(sv) & (SVf_OK | SVf_OOK | SVs_OBJECT | SVs_MAGICAL));
}

/* no and yes: read-only, string and number valid, holding "" and 0 or "1" and 1 */
static bool S_plain_boolean(const SV *sv, bool yes)
{
    const U32 f = SvFLAGS(sv);
    // Any reference, offset, object or magic flag means the constant has been altered, and the
    // caller then prints its full contents after the label.
    if (!(f & SVf_READONLY) || (f & (SVf_ROK | SVf_OOK | SVs_OBJECT | SVs_MAGICAL)))
        return FALSE;
    // The string and at least one number flag must be present before the fields are read; the
    // buffer pointer is checked because the next test looks at its first byte.
    if (!(f & SVf_POK) || !(f & (SVf_IOK | SVf_NOK)) || !SvPVX_const(sv))
        return FALSE;
    if (yes ? (SvCUR(sv) != 1 || SvPVX_const(sv)[0] != '1') : SvCUR(sv) != 0)
        return FALSE;
    // The integer is preferred when it is valid, and the floating value is compared only when
    // there is no integer.
    if (f & SVf_IOK)
        return SvIVX(sv) == (yes ? 1 : 0);
    return SvNVX(sv) == (yes ? 1.0 : 0.0);
}

// The mask 0x4 has the same value as HINT_LOCALE in doop.h. With no current statement there are no
// hints to read, and the answer is false.
static bool S_in_locale(void)
{
    return ZN_curcop && (CopHINTS_get(ZN_curcop) & 0x4);
}

// Builds the summary in a mortal scalar and returns its buffer, so the text lasts only as long as
// that temporary; a caller that wants to keep it must copy it. References are followed in a loop
// through retry, one backslash per step, rather than by recursion.
char *Zarn_sv_peek(SV *sv)
{
    SV *const t = Zarn_sv_newmortal();
    // Counts the opening parentheses written for values whose reference count is zero; the loop at
    // finish writes one closing parenthesis for each.
    int unref = 0;

    Zarn_sv_setpvn(t, "", 0);
  retry:
    if (!sv) {
        Zarn_sv_catpv(t, "VOID");
        goto finish;
    }
    if ((UV)sv == (UV)0x55555555 || (SvFLAGS(sv) & SVTYPEMASK) == 'U') {
        Zarn_sv_catpv(t, "WILD");
        goto finish;
    }
    // The shared constants are recognised by address. One in its expected state ends with its
    // label; one whose flags or contents differ gets a colon and then goes on to the full
    // description, so the change becomes visible.
    if (SvIMMORTAL(sv)) {
        if (sv == &ZN_sv_undef) {
            Zarn_sv_catpv(t, "SV_UNDEF");
            if (S_plain_immortal(sv))
                goto finish;
        }
        else if (sv == &ZN_sv_no) {
            Zarn_sv_catpv(t, "SV_NO");
            if (S_plain_boolean(sv, FALSE))
                goto finish;
        }
        else if (sv == &ZN_sv_yes) {
            Zarn_sv_catpv(t, "SV_YES");
            if (S_plain_boolean(sv, TRUE))
                goto finish;
        }
        else {
            Zarn_sv_catpv(t, "SV_PLACEHOLDER");
            if (S_plain_immortal(sv))
                goto finish;
        }
        Zarn_sv_catpv(t, ":");
    }
    else if (SvREFCNT(sv) == 0) {
        Zarn_sv_catpv(t, "(");
        unref++;
    }
    else if (ZN_debug & 0x40000) {
        if (SvREFCNT(sv) > 1)
            Zarn_sv_catpvf(t, "<%lu%s>", (unsigned long)SvREFCNT(sv),
                           S_on_tmps_stack(sv) ? "T" : "");
        else if (SvFLAGS(sv) & SVs_TEMP)
            Zarn_sv_catpv(t, "<T>");
    }

    if (SvROK(sv)) {
        Zarn_sv_catpv(t, "\\");
        // Bounds the chain, which also ends a reference cycle, since each pass adds at least one
        // character. For a scalar that refers to itself, with nothing else printed, the eleventh
        // backslash makes the length 11; the text is cut to 3 characters and becomes \\\... here.
        if (SvCUR(t) + unref > 10) {
            SvCUR_set(t, (STRLEN)unref + 3);
            SvPVX(t)[SvCUR(t)] = '\0';
            Zarn_sv_catpv(t, "...");
            goto finish;
        }
        sv = SvRV(sv);
        goto retry;
    }
    {
        const svtype type = SvTYPE(sv);
        // Code values are handled before the table lookup because they show their name, CV(name),
        // or CV() when no named glob is attached, and nothing of their string slot.
        if (type == SVt_PVCV) {
            GV *const gv = CvGV((CV *)sv);
            Zarn_sv_catpvf(t, "CV(%s)", gv && GvNAME_HEK(gv) ? GvNAME(gv) : "");
            goto finish;
        }
        // This test must come before the lookup below, which would otherwise read past the end of
        // the table.
        if ((unsigned)type >= SVt_LAST) {
            Zarn_sv_catpv(t, "FREED");
            goto finish;
        }
        Zarn_sv_catpv(t, S_svshorttypenames[type]);
        if (type == SVt_NULL)
            goto finish;
    }
    // The private flags are tested, in the order string, floating, integer, so a value that is
    // valid in several forms is shown once, as its string. If none is set the result is an empty
    // pair of parentheses.
    if (SvFLAGS(sv) & SVp_POK) {
        if (!SvPVX_const(sv))
            Zarn_sv_catpv(t, "(null)");
        else {
            SV *const tmp = Zarn_newSVpvn("", 0);
            Zarn_sv_catpv(t, "(");
            // An offset string starts some way into its allocation. The skipped bytes before it
            // are shown first in square brackets, with len 0 because what follows them is the live
            // string and not a terminator.
            if (SvOOK(sv)) {
                STRLEN delta;
                SvOOK_offset(sv, delta);
                Zarn_sv_catpvf(t, "[%s]", Zarn_pv_display(tmp, SvPVX_const(sv) - delta, delta, 0, 127));
            }
            // The display is appended to t before tmp is used again for the UTF-8 form. Both
            // displays overwrite tmp, so they cannot share one catpvf call.
            Zarn_sv_catpvf(t, "%s)", Zarn_pv_display(tmp, SvPVX_const(sv), SvCUR(sv), SvLEN(sv), 127));
            if (SvFLAGS(sv) & SVf_UTF8)
                Zarn_sv_catpvf(t, " [UTF8 \"%s\"]",
                               Zarn_sv_uni_display(tmp, sv, 6 * SvCUR(sv), UNI_DISPLAY_QQ));
            SvREFCNT_dec(tmp);
        }
    }
    else if (SvFLAGS(sv) & SVp_NOK) {
        // The answer is kept so that the switch back is made exactly when the switch to the
        // standard numeric format was made.
        const bool loc = S_in_locale();
        if (loc)
            Zarn_set_numeric_standard();
        Zarn_sv_catpvf(t, "(%g)", (double)SvNVX(sv));
        if (loc)
            Zarn_set_numeric_local();
    }
    else if (SvFLAGS(sv) & SVp_IOK) {
        if (SvFLAGS(sv) & SVf_IVisUV)
            Zarn_sv_catpvf(t, "(%lu)", (unsigned long)SvUVX(sv));
        else
            Zarn_sv_catpvf(t, "(%ld)", (long)SvIVX(sv));
    }
    else
        Zarn_sv_catpv(t, "()");

  finish:
    while (unref--)
        Zarn_sv_catpv(t, ")");
    if (ZN_tainting && sv && Zarn_sv_tainted(sv))
        Zarn_sv_catpv(t, " [tainted]");
    return SvPVX(t);
}

/* ---- labelled lines ---- */

void Zarn_do_hv_dump(I32 level, ZarnIO *file, const char *name, HV *sv)
{
    const char *hvname = sv ? HvNAME_get(sv) : NULL;
    Zarn_dump_indent(level, file, "%s = 0x%lx", name, PTR2UL(sv));
    if (hvname)
        ZarnIO_printf(file, "\t\"%s\"\n", hvname);
    else
        ZarnIO_printf(file, "\n");
}

// Gives NULL for a null or unnamed glob, which lets the labelled lines leave the name out instead
// of reading a missing one.
static const char *S_gv_name(GV *gv)
{
    return gv && GvNAME_HEK(gv) ? GvNAME(gv) : NULL;
}

void Zarn_do_gv_dump(I32 level, ZarnIO *file, const char *name, GV *sv)
{
    const char *gvname = S_gv_name(sv);
    Zarn_dump_indent(level, file, "%s = 0x%lx", name, PTR2UL(sv));
    if (gvname)
        ZarnIO_printf(file, "\t\"%s\"\n", gvname);
    else
        ZarnIO_printf(file, "\n");
}

// Prints the stash name and the glob name as separately quoted parts, "main" :: "x". The stash
// part is left out when the glob has no stash or the stash has no name.
void Zarn_do_gvgv_dump(I32 level, ZarnIO *file, const char *name, GV *sv)
{
    const char *gvname = S_gv_name(sv);
    Zarn_dump_indent(level, file, "%s = 0x%lx", name, PTR2UL(sv));
    if (gvname) {
        const char *stname = GvSTASH(sv) ? HvNAME_get(GvSTASH(sv)) : NULL;
        ZarnIO_printf(file, "\t\"");
        if (stname)
            ZarnIO_printf(file, "%s\" :: \"", stname);
        ZarnIO_printf(file, "%s\"\n", gvname);
    }
    else
        ZarnIO_printf(file, "\n");
}

/* a glob outside any stash has no full name */
static const char *S_full_name(SV *sv)
{
    return (SvFLAGS(sv) & SVf_POK) && SvPVX_const(sv) ? SvPVX_const(sv) : "";
}

void Zarn_gv_dump(GV *gv)
{
    ZarnIO *const file = Zarn_ZarnIO_stderr();
    if (!gv) {
        ZarnIO_printf(file, "{}\n");
        return;
    }
    SV *const sv = Zarn_sv_newmortal();
    ZarnIO_printf(file, "{\n");
    Zarn_gv_fullname4(sv, gv, NULL, TRUE);
    Zarn_dump_indent(1, file, "GV_NAME = %s", S_full_name(sv));
    // The effective glob is reached through the glob body, so the body pointer is tested first.
    GV *const egv = GvGP(gv) ? GvEGV(gv) : NULL;
    // The second line appears only for a glob whose effective glob is a different one, as after
    // aliasing. The same scalar is reused for both names, which works because the first has
    // already been printed.
    if (egv && egv != gv) {
        Zarn_gv_fullname4(sv, egv, NULL, TRUE);
        Zarn_dump_indent(1, file, "-> %s", S_full_name(sv));
    }
    ZarnIO_printf(file, "\n");
    Zarn_dump_indent(0, file, "}\n");
}

/* ---- magic chains ---- */

void Zarn_do_magic_dump(I32 level, ZarnIO *file, const MAGIC *mg, I32 nest,
                        I32 maxnest, bool dumpops, STRLEN pvlim)
{
    // Walks the chain from the given entry, printing one block per entry; a null chain prints
    // nothing. The nest and maxnest arguments are not tested here, only handed on with nest raised
    // by one to the value dumps.
    for (; mg; mg = mg->mg_moremagic) {
        Zarn_dump_indent(level, file, "  MAGIC = 0x%lx\n", PTR2UL(mg));
        if (mg->mg_virtual) {
            const char *vname = NULL;
            for (size_t i = 0; i < sizeof S_vtbl_names / sizeof S_vtbl_names[0]; i++)
                if (S_vtbl_names[i].vtbl == mg->mg_virtual) {
                    vname = S_vtbl_names[i].name;
                    break;
                }
            if (vname)
                Zarn_dump_indent(level, file, "    MG_VIRTUAL = &ZN_vtbl_%s\n", vname);
            else
                Zarn_dump_indent(level, file, "    MG_VIRTUAL = 0x%lx\n", PTR2UL(mg->mg_virtual));
        }
        else
            Zarn_dump_indent(level, file, "    MG_VIRTUAL = 0\n");

        if (mg->mg_private)
            Zarn_dump_indent(level, file, "    MG_PRIVATE = %d\n", (int)mg->mg_private);

        {
            const char *tname = NULL;
            for (size_t i = 0; i < sizeof S_magic_names / sizeof S_magic_names[0]; i++)
                if (S_magic_names[i].type == mg->mg_type) {
                    tname = S_magic_names[i].name;
                    break;
                }
            if (tname)
                Zarn_dump_indent(level, file, "    MG_TYPE = ZARN_MAGIC_%s\n", tname);
            else
                Zarn_dump_indent(level, file, "    MG_TYPE = UNKNOWN(\\%o)\n", (unsigned)(U8)mg->mg_type);
        }

        if (mg->mg_flags) {
            Zarn_dump_indent(level, file, "    MG_FLAGS = 0x%02X\n", (unsigned)mg->mg_flags);
            // Flag bit 0x1 depends on the magic type: on an 'e' entry it prints as TAINTEDDIR and
            // on a 'g' entry as MINMATCH, so both tests look at the type as well.
            if (mg->mg_type == 'e' && (mg->mg_flags & 0x1))
                Zarn_dump_indent(level, file, "      TAINTEDDIR\n");
            if (mg->mg_flags & MGf_REFCOUNTED)
                Zarn_dump_indent(level, file, "      REFCOUNTED\n");
            if (mg->mg_flags & MGf_GSKIP)
                Zarn_dump_indent(level, file, "      GSKIP\n");
            if (mg->mg_type == 'g' && (mg->mg_flags & 0x1))
                Zarn_dump_indent(level, file, "      MINMATCH\n");
        }

        if (mg->mg_obj) {
            Zarn_dump_indent(level, file, "    MG_OBJ = 0x%lx\n", PTR2UL(mg->mg_obj));
            // The pattern text is taken straight from the regexp body and limited to 60 output
            // characters whatever pvlim says. A missing buffer is shown as an empty pattern.
            if (mg->mg_type == ZARN_MAGIC_qr && SvTYPE(mg->mg_obj) == SVt_REGEXP) {
                SV *const re = mg->mg_obj;
                SV *const dsv = Zarn_newSVpvn("", 0);
                const char *const s = Zarn_pv_pretty(
                    dsv, SvPVX_const(re) ? SvPVX_const(re) : "", SvPVX_const(re) ? SvCUR(re) : 0,
                    60, NULL, NULL,
                    PV_PRETTY_DUMP | PV_ESCAPE_RE | ((SvFLAGS(re) & SVf_UTF8) ? PV_ESCAPE_UNI : 0));
                Zarn_dump_indent(level + 1, file, "    PAT = %s\n", s);
                Zarn_dump_indent(level + 1, file, "    REFCNT = %ld\n", (long)SvREFCNT(re));
                SvREFCNT_dec(dsv);
            }
            // The object is expanded only when this entry holds a reference count on it; otherwise
            // its address printed above is all that appears.
            if (mg->mg_flags & MGf_REFCOUNTED)
                Zarn_do_sv_dump(level + 2, file, mg->mg_obj, nest + 1, maxnest, dumpops, pvlim);
        }

        if (mg->mg_len)
            Zarn_dump_indent(level, file, "    MG_LEN = %ld\n", (long)mg->mg_len);

        if (mg->mg_ptr) {
            Zarn_dump_indent(level, file, "    MG_PTR = 0x%lx", PTR2UL(mg->mg_ptr));
            // The length also says what the pointer is. Zero or more means that many bytes,
            // HEf_SVKEY means the pointer is really a scalar, and any other negative value leaves
            // only the address.
            if (mg->mg_len >= 0) {
                // A utf8 entry points at an array of positions, not at text, so it is left out
                // here and printed as numbers below.
                if (mg->mg_type != ZARN_MAGIC_utf8) {
                    SV *const dsv = Zarn_newSVpvn("", 0);
                    ZarnIO_printf(file, " %s",
                                  Zarn_pv_display(dsv, mg->mg_ptr, (STRLEN)mg->mg_len, 0, pvlim));
                    SvREFCNT_dec(dsv);
                }
            }
            else if (mg->mg_len == HEf_SVKEY) {
                ZarnIO_printf(file, " => HEf_SVKEY\n");
                Zarn_do_sv_dump(level + 2, file, (SV *)mg->mg_ptr, nest + 1, maxnest, dumpops, pvlim);
                // The line has already been ended, and what follows applies to byte buffers and
                // position caches. The loop step still moves to the next entry.
                continue;
            }
            ZarnIO_printf(file, "\n");
        }
        if (mg->mg_type == ZARN_MAGIC_utf8 && mg->mg_ptr) {
            // The cache is read as two pairs of STRLEN, four values in all, so the buffer behind a
            // utf8 entry has to be at least that large.
            const STRLEN *const cache = (const STRLEN *)mg->mg_ptr;
            for (long i = 0; i < 2; i++)
                Zarn_dump_indent(level, file, "      %2ld: %lu -> %lu\n", i,
                                 (unsigned long)cache[i * 2], (unsigned long)cache[i * 2 + 1]);
        }
    }
}

void Zarn_magic_dump(const MAGIC *mg)
{
    // With nest and maxnest both 0 the objects of the chain are not followed through references or
    // into elements, and a pvlim of 0 prints strings in full.
    Zarn_do_magic_dump(0, Zarn_ZarnIO_stderr(), mg, 0, 0, FALSE, 0);
}

/* ---- value dumps ---- */

static void S_flag_text(SV *d, SV *sv)
{
    // Appends to a text that already ends in "FLAGS = (" and closes the parenthesis itself. Each
    // name is written with a trailing comma, and the last comma is removed at the end.
    const U32 flags = SvFLAGS(sv);
    const svtype type = SvTYPE(sv);
    const bool padname = (flags & SVpad_NAME) != 0;
    const bool gp = isGV_with_GP(sv);

    // For pad names of these types the pad flags are left out here; the PVMG and PVNV cases below
    // describe such names with TYPED, OUR and STATE instead.
    if ((flags & SVs_PADSTALE) && !(padname && (type == SVt_PVNV || type == SVt_PVMG)))
        Zarn_sv_catpv(d, "PADSTALE,");
    if ((flags & SVs_PADTMP) && !(padname && type == SVt_PVMG))
        Zarn_sv_catpv(d, "PADTMP,");
    if ((flags & SVs_PADMY) && !(padname && type == SVt_PVMG))
        Zarn_sv_catpv(d, "PADMY,");
    if (flags & SVs_TEMP)    Zarn_sv_catpv(d, "TEMP,");
    if (flags & SVs_OBJECT)  Zarn_sv_catpv(d, "OBJECT,");
    if (flags & SVs_GMG)     Zarn_sv_catpv(d, "GMG,");
    if (flags & SVs_SMG)     Zarn_sv_catpv(d, "SMG,");
    if (flags & SVs_RMG)     Zarn_sv_catpv(d, "RMG,");
    if (flags & SVf_IOK)     Zarn_sv_catpv(d, "IOK,");
    if (flags & SVf_NOK)     Zarn_sv_catpv(d, "NOK,");
    if (flags & SVf_POK)     Zarn_sv_catpv(d, "POK,");
    if (flags & SVf_ROK) {
        Zarn_sv_catpv(d, "ROK,");
        if (flags & SVprv_WEAKREF)
            Zarn_sv_catpv(d, "WEAKREF,");
    }
    if (flags & SVf_OOK)      Zarn_sv_catpv(d, "OOK,");
    if (flags & SVf_FAKE)     Zarn_sv_catpv(d, "FAKE,");
    if (flags & SVf_READONLY) Zarn_sv_catpv(d, "READONLY,");
    if (flags & SVf_BREAK)    Zarn_sv_catpv(d, "BREAK,");
    if (flags & SVf_AMAGIC)   Zarn_sv_catpv(d, "OVERLOAD,");
    if (flags & SVp_IOK)      Zarn_sv_catpv(d, "pIOK,");
    if (flags & SVp_NOK)      Zarn_sv_catpv(d, "pNOK,");
    if (flags & SVp_POK)      Zarn_sv_catpv(d, "pPOK,");
    // Hashes and globs with a body are excluded, and on a reference the same bit is reported under
    // a different name.
    if ((flags & SVp_SCREAM) && type != SVt_PVHV && !gp)
        Zarn_sv_catpv(d, (flags & SVf_ROK) ? "PCS_IMPORTED," : "SCREAM,");

    switch (type) {
    case SVt_PVCV:
    case SVt_PVFM: {
        const U32 cvf = CvFLAGS((CV *)sv);
        if (cvf & CVf_ANON)    Zarn_sv_catpv(d, "ANON,");
        if (cvf & CVf_UNIQUE)  Zarn_sv_catpv(d, "UNIQUE,");
        if (cvf & CVf_CLONE)   Zarn_sv_catpv(d, "CLONE,");
        if (cvf & CVf_CLONED)  Zarn_sv_catpv(d, "CLONED,");
        if (cvf & CVf_CONST)   Zarn_sv_catpv(d, "CONST,");
        if (cvf & CVf_NODEBUG) Zarn_sv_catpv(d, "NODEBUG,");
        // This bit is read from the value's own flags, unlike its neighbours, which come from
        // CvFLAGS.
        if (flags & 0x80000000) Zarn_sv_catpv(d, "COMPILED,");
        if (cvf & CVf_LVALUE)  Zarn_sv_catpv(d, "LVALUE,");
        if (cvf & CVf_METHOD)  Zarn_sv_catpv(d, "METHOD,");
        if (cvf & CVf_WEAKOUTSIDE) Zarn_sv_catpv(d, "WEAKOUTSIDE,");
        break;
    }
    case SVt_PVHV:
        if (flags & SVphv_SHAREKEYS) Zarn_sv_catpv(d, "SHAREKEYS,");
        if (flags & SVphv_LAZYDEL)   Zarn_sv_catpv(d, "LAZYDEL,");
        if (flags & SVphv_HASKFLAGS) Zarn_sv_catpv(d, "HASKFLAGS,");
        if (flags & SVphv_REHASH)    Zarn_sv_catpv(d, "REHASH,");
        if (flags & SVphv_CLONEABLE) Zarn_sv_catpv(d, "CLONEABLE,");
        break;
    case SVt_PVGV:
    case SVt_PVLV:
        if (gp) {
            const U32 gvf = GvFLAGS((GV *)sv);
            if (gvf & GVf_INTRO)    Zarn_sv_catpv(d, "INTRO,");
            if (gvf & GVf_MULTI)    Zarn_sv_catpv(d, "MULTI,");
            if (gvf & GVf_ASSUMECV) Zarn_sv_catpv(d, "ASSUMECV,");
            if (gvf & GVf_IN_PAD)   Zarn_sv_catpv(d, "IN_PAD,");
            // The import bits form a group. With all of them set the text is IMPORTALL, and with
            // only the scalar and hash bits it is IMPORT( SV HV ), with the kinds listed inside.
            if (gvf & GVf_IMPORTED) {
                Zarn_sv_catpv(d, "IMPORT");
                if ((gvf & GVf_IMPORTED) == GVf_IMPORTED)
                    Zarn_sv_catpv(d, "ALL,");
                else {
                    Zarn_sv_catpv(d, "(");
                    if (gvf & GVf_IMPORTED_SV) Zarn_sv_catpv(d, " SV");
                    if (gvf & GVf_IMPORTED_AV) Zarn_sv_catpv(d, " AV");
                    if (gvf & GVf_IMPORTED_HV) Zarn_sv_catpv(d, " HV");
                    if (gvf & GVf_IMPORTED_CV) Zarn_sv_catpv(d, " CV");
                    Zarn_sv_catpv(d, " ),");
                }
            }
        }
        if ((flags & 0xC0000000) == 0xC0000000)
            Zarn_sv_catpv(d, "TAIL,");
        if (flags & SVpbm_VALID)
            Zarn_sv_catpv(d, "VALID,");
        // Jumps into the default case so that globs get the same two final tests as plain scalars.
        goto evaled_or_uv;
    case SVt_PVMG:
        if ((flags & (SVpad_NAME | SVpad_TYPED)) == (SVpad_NAME | SVpad_TYPED))
            Zarn_sv_catpv(d, "TYPED,");
        if ((flags & (SVpad_NAME | SVpad_OUR)) == (SVpad_NAME | SVpad_OUR))
            Zarn_sv_catpv(d, "OUR,");
        /* fall through */
    case SVt_PVNV:
        // Runs for PVMG as well, through the fall-through above, so the order of these two cases
        // matters.
        if ((flags & (SVpad_NAME | SVpad_STATE)) == (SVpad_NAME | SVpad_STATE))
            Zarn_sv_catpv(d, "STATE,");
        goto evaled_or_uv;
    case SVt_PVAV:
        break;
    default:
      evaled_or_uv:
        // Array, hash, code and format values have left the switch before this point, so the bit
        // is not reported as EVALED for them.
        if (flags & 0x40000000)
            Zarn_sv_catpv(d, "EVALED,");
        // A reference is excluded, so IsUV appears only where the value slot is not holding a
        // pointer.
        if ((flags & SVf_IVisUV) && !(flags & SVf_ROK))
            Zarn_sv_catpv(d, "IsUV,");
        break;
    }
    // Written without a comma because it is the last name. Hashes are skipped; their own flag
    // names were added in the switch.
    if ((flags & SVf_UTF8) && type != SVt_PVHV)
        Zarn_sv_catpv(d, "UTF8");
    // Turns "IOK,pIOK," into "IOK,pIOK" before the parenthesis is closed. With no flags at all the
    // last character is the opening parenthesis, so nothing is removed.
    if (SvCUR(d) && SvPVX(d)[SvCUR(d) - 1] == ',') {
        SvCUR_set(d, SvCUR(d) - 1);
        SvPVX(d)[SvCUR(d)] = '\0';
    }
    Zarn_sv_catpv(d, ")");
}

// Highest chain length counted separately; longer chains share this last slot, which is printed as
// 199+. The histogram array needs one slot more than this, for empty buckets.
#define FREQ_MAX 199

// Prints how many buckets have each chain length, then compares the actual lookup cost with that
// of an even spread. The caller makes sure the bucket array exists and holds at least one key,
// which keeps the divisor sum above zero.
static void S_hash_shape(I32 level, ZarnIO *file, HV *hv)
{
    int freq[FREQ_MAX + 1];
    int max = 0;
    double sum = 0, theoret;
    U32 pow2 = 2;
    U32 keys = (U32)HvUSEDKEYS(hv);

    memset(freq, 0, sizeof freq);
    ZarnIO_printf(file, "  (");
    // HvMAX is the highest bucket index, not the number of buckets, hence the inclusive bound.
    for (STRLEN i = 0; i <= HvMAX(hv); i++) {
        int count = 0;
        for (HE *h = HvARRAY(hv)[i]; h; h = HeNEXT(h))
            count++;
        if (count > FREQ_MAX)
            count = FREQ_MAX;
        freq[count]++;
        if (max < count)
            max = count;
    }
    for (int i = 0; i <= max; i++) {
        if (freq[i]) {
            ZarnIO_printf(file, "%d%s:%d", i, i == FREQ_MAX ? "+" : "", freq[i]);
            // The slot for max is always occupied, so it is the last one printed, and leaving out
            // the separator there is enough to avoid a trailing comma.
            if (i != max)
                ZarnIO_printf(file, ", ");
        }
    }
    ZarnIO_printf(file, ")");
    // A chain of length i adds i squared, so long chains weigh heavily: five keys in five buckets
    // give 5, while five keys in one bucket give 25.
    for (int i = max; i > 0; i--)
        sum += (double)freq[i] * i * i;
    // The key count has to be saved before the loop below shifts keys down to zero.
    theoret = keys;
    // Leaves pow2 at the first power of two above the key count. For 5 keys the shifts give 2 and
    // 1, so pow2 is 8 and the expected sum is 5 + 5 * 4 / 8 = 7.5. One chain of five then scores
    // 30%, five separate buckets 150%.
    while ((keys = keys >> 1))
        pow2 <<= 1;
    theoret += theoret * (theoret - 1) / pow2;
    ZarnIO_printf(file, "\n");
    Zarn_dump_indent(level, file, "  hash quality = %.1f%%", theoret / sum * 100);
}

static void S_dump_av(I32 level, ZarnIO *file, AV *av, I32 nest, I32 maxnest,
                      bool dumpops, STRLEN pvlim)
{
    Zarn_dump_indent(level, file, "  ARRAY = 0x%lx", PTR2UL(AvARRAY(av)));
    // The live elements may begin after the start of the allocation. The offset is a difference of
    // element pointers, so it counts slots and not bytes.
    if (AvARRAY(av) != AvALLOC(av)) {
        ZarnIO_printf(file, " (offset=%ld)\n", (long)(AvARRAY(av) - AvALLOC(av)));
        Zarn_dump_indent(level, file, "  ALLOC = 0x%lx\n", PTR2UL(AvALLOC(av)));
    }
    else
        ZarnIO_printf(file, "\n");
    // FILL is the index of the last element, so an empty array shows -1.
    Zarn_dump_indent(level, file, "  FILL = %ld\n", (long)AvFILLp(av));
    Zarn_dump_indent(level, file, "  MAX = %ld\n", (long)AvMAX(av));
    {
        /* read the last-index scalar without creating it */
        const MAGIC *const mg = SvMAGIC(av) ? Zarn_mg_find((SV *)av, ZARN_MAGIC_arylen_p) : NULL;
        Zarn_dump_indent(level, file, "  ARYLEN = 0x%lx\n", PTR2UL(mg ? mg->mg_obj : NULL));
    }
    // The comma appears only when both names do.
    Zarn_dump_indent(level, file, "  FLAGS = (%s%s%s)\n",
                     AvREAL(av) ? "REAL" : "",
                     AvREAL(av) && AvREIFY(av) ? "," : "",
                     AvREIFY(av) ? "REIFY" : "");
    // maxnest serves twice: it limits the depth and also the number of elements shown. With
    // maxnest 4 at most the first four elements are listed, whatever the current depth.
    if (nest < maxnest && AvFILLp(av) >= 0 && AvARRAY(av)) {
        for (SSize_t count = 0; count <= AvFILLp(av) && count < maxnest; count++) {
            SV *const elt = AvARRAY(av)[count];
            Zarn_dump_indent(level + 1, file, "Elt No. %ld\n", (long)count);
            // An empty slot keeps its "Elt No." line, so the numbering still matches the array
            // indexes, but it gets no value dump.
            if (elt)
                Zarn_do_sv_dump(level + 1, file, elt, nest + 1, maxnest, dumpops, pvlim);
        }
    }
}

/* The method-resolution records have a fixed field order (the hash
 * code frees them with the same view); the resolution code completes
 * the real types. */
struct S_mro_alg_view {
    void *resolve;
    const char *name;
    U16 len;
    U16 kflags;
    U32 hash;
};

// A read-only view laid over the pointer in xhv_mro_meta. The fields are found by position, so
// their order and types must match the real record; a mismatch would make the dump follow wrong
// pointers.
struct S_mro_meta_view {
    HV *mro_linear_all;
    AV *mro_linear_current;
    HV *mro_nextmethod;
    U32 cache_gen;
    U32 pkg_gen;
    const struct S_mro_alg_view *mro_which;
    HV *isa;
};

static void S_dump_mro(I32 level, ZarnIO *file, const struct S_mro_meta_view *meta,
                       I32 nest, I32 maxnest, bool dumpops, STRLEN pvlim)
{
    const struct S_mro_alg_view *const alg = meta->mro_which;
    // The name is printed with its stored length as the bound. With no algorithm or no name, the
    // bound is 0 and the text is empty.
    Zarn_dump_indent(level, file, "  MRO_WHICH = \"%.*s\" (0x%lx)\n",
                     alg && alg->name ? (int)alg->len : 0, alg && alg->name ? alg->name : "",
                     PTR2UL(alg));
    Zarn_dump_indent(level, file, "  CACHE_GEN = 0x%lx\n", (unsigned long)meta->cache_gen);
    Zarn_dump_indent(level, file, "  PKG_GEN = 0x%lx\n", (unsigned long)meta->pkg_gen);
    // The linearisations have different container types but are all values, so they are cast to
    // one type and share the loop below. Those that are null get no line.
    const struct { const char *label; SV *sv; } parts[] = {
        { "  MRO_LINEAR_ALL", (SV *)meta->mro_linear_all },
        { "  MRO_LINEAR_CURRENT", (SV *)meta->mro_linear_current },
        { "  MRO_NEXTMETHOD", (SV *)meta->mro_nextmethod },
        { "  ISA", (SV *)meta->isa },
    };
    for (size_t i = 0; i < sizeof parts / sizeof parts[0]; i++) {
        if (!parts[i].sv)
            continue;
        Zarn_dump_indent(level, file, "%s = 0x%lx\n", parts[i].label, PTR2UL(parts[i].sv));
        Zarn_do_sv_dump(level + 1, file, parts[i].sv, nest + 1, maxnest, dumpops, pvlim);
    }
}

static void S_dump_hv(I32 level, ZarnIO *file, HV *hv, I32 nest, I32 maxnest,
                      bool dumpops, STRLEN pvlim)
{
    Zarn_dump_indent(level, file, "  ARRAY = 0x%lx", PTR2UL(HvARRAY(hv)));
    // S_hash_shape reads the bucket array and divides by a sum over the chains, so it needs both
    // an array and at least one key.
    if (HvARRAY(hv) && HvUSEDKEYS(hv) > 0)
        S_hash_shape(level, file, hv);
    ZarnIO_printf(file, "\n");
    Zarn_dump_indent(level, file, "  KEYS = %ld\n", (long)HvUSEDKEYS(hv));
    Zarn_dump_indent(level, file, "  FILL = %ld\n", (long)HvFILL(hv));
    Zarn_dump_indent(level, file, "  MAX = %ld\n", (long)HvMAX(hv));
    // The iterator fields are read only when a bucket array exists; without one the idle values -1
    // and null are printed.
    Zarn_dump_indent(level, file, "  RITER = %ld\n", (long)(HvARRAY(hv) ? HvRITER_get(hv) : -1));
    Zarn_dump_indent(level, file, "  EITER = 0x%lx\n",
                     PTR2UL(HvARRAY(hv) ? HvEITER_get(hv) : NULL));
    if (SvMAGIC(hv)) {
        const MAGIC *const mg = Zarn_mg_find((SV *)hv, ZARN_MAGIC_symtab);
        if (mg && mg->mg_obj)
            Zarn_dump_indent(level, file, "  PMROOT = 0x%lx\n", PTR2UL(mg->mg_obj));
    }
    // On a hash this flag marks the presence of the auxiliary record, which is found through the
    // bucket array, so both are tested before it is read.
    if (SvOOK(hv) && HvARRAY(hv)) {
        const struct xpvhv_aux *const aux = HvAUX(hv);
        if (aux->xhv_name)
            Zarn_dump_indent(level, file, "  NAME = \"%s\"\n", HEK_KEY(aux->xhv_name));
        if (aux->xhv_backreferences) {
            Zarn_dump_indent(level, file, "  BACKREFS = 0x%lx\n", PTR2UL(aux->xhv_backreferences));
            Zarn_do_sv_dump(level + 1, file, (SV *)aux->xhv_backreferences, nest + 1,
                            maxnest, dumpops, pvlim);
        }
        if (aux->xhv_mro_meta)
            S_dump_mro(level, file, (const struct S_mro_meta_view *)aux->xhv_mro_meta,
                       nest, maxnest, dumpops, pvlim);
    }
    // Listing the entries uses the hash's own iterator. If an iteration has a current entry the
    // listing is skipped, because restarting would make the program lose its place.
    if (nest < maxnest && HvARRAY(hv) && !HvEITER_get(hv)) {
        // Unlike the array limit, this one shrinks with depth: at maxnest 4 and nest 1 no more
        // than three entries are shown.
        I32 count = maxnest - nest;
        HE *he;
        SV *const d = Zarn_newSVpvn("", 0);
        Zarn_hv_iterinit(hv);
        // The budget is tested first, so the iterator is not advanced once it is used up.
        // Placeholder entries are asked for as well, so they appear among the elements.
        while (count-- > 0 && (he = Zarn_hv_iternext_flags(hv, HV_ITER_PLACEHOLDERS))) {
            // A negative length means the key is not stored as plain bytes. Such a key is shown as
            // an empty string, and the key flags are not read for it.
            const I32 klen = HeKLEN(he);
            const char *const key = klen >= 0 ? HeKEY(he) : "";
            const STRLEN len = klen >= 0 ? (STRLEN)klen : 0;
            Zarn_dump_indent(level + 1, file, "Elt %s ", Zarn_pv_display(d, key, len, 0, pvlim));
            // A temporary scalar carries the UTF-8 flag for the character display. The buffer d is
            // overwritten here, which is possible because the byte form has already been printed.
            if (klen >= 0 && HeKUTF8(he)) {
                SV *const ksv = Zarn_newSVpvn(key, len);
                SvFLAGS(ksv) |= SVf_UTF8;
                ZarnIO_printf(file, "[UTF8 \"%s\"] ",
                              Zarn_sv_uni_display(d, ksv, 6 * len, UNI_DISPLAY_QQ));
                SvREFCNT_dec(ksv);
            }
            if (klen >= 0 && HEK_REHASH(HeKEY_hek(he)))
                ZarnIO_printf(file, "[REHASH] ");
            ZarnIO_printf(file, "HASH = 0x%lx\n", (unsigned long)HeHASH(he));
            Zarn_do_sv_dump(level + 1, file, HeVAL(he), nest + 1, maxnest, dumpops, pvlim);
        }
        SvREFCNT_dec(d);
        // Resets the iterator after the listing, which may have stopped partway, so that the next
        // iteration starts from the beginning.
        Zarn_hv_iterinit(hv);
    }
}

// The first test that applies decides, so an anonymous outer sub is reported as ANON even if it is
// also unique, and the glob name is used only when no special case fits.
static const char *S_outside_name(CV *outside)
{
    if (!outside)
        return "null";
    if (CvANON(outside))
        return "ANON";
    if (outside == ZN_main_cv)
        return "MAIN";
    if (CvUNIQUE(outside))
        return "UNIQUE";
    const char *const name = S_gv_name(CvGV(outside));
    return name ? name : "UNDEFINED";
}

static void S_dump_cv(I32 level, ZarnIO *file, CV *cv, I32 nest, I32 maxnest,
                      bool dumpops, STRLEN pvlim)
{
    const svtype type = SvTYPE(cv);
    // A sub keeps its prototype in its string slot. The stored length is passed as the bound for
    // printing.
    if (type == SVt_PVCV && (SvFLAGS(cv) & SVf_POK) && SvPVX_const(cv))
        Zarn_dump_indent(level, file, "  PROTOTYPE = \"%.*s\"\n", (int)SvCUR(cv), SvPVX_const(cv));
    Zarn_do_hv_dump(level, file, "  COMP_STASH", CvSTASH(cv));
    // A body is either an op tree or a native function. Only the fields for the kind at hand are
    // read, so this test has to come before any of them.
    if (!CvISXSUB(cv)) {
        if (CvSTART(cv))
            Zarn_dump_indent(level, file, "  START = 0x%lx ===> %ld\n", PTR2UL(CvSTART(cv)),
                             (long)Zarn_op_sequence_num(CvSTART(cv)));
        Zarn_dump_indent(level, file, "  ROOT = 0x%lx\n", PTR2UL(CvROOT(cv)));
        if (CvROOT(cv) && dumpops)
            Zarn_do_op_dump(level + 1, file, CvROOT(cv));
    }
    else {
        Zarn_dump_indent(level, file, "  XSUB = 0x%lx\n", (unsigned long)(UV)(void *)CvXSUB(cv));
        // For a constant sub the attached word is a pointer to its value, which is dumped in turn.
        // Otherwise the same word is printed as an integer.
        if (CvCONST(cv) && CvXSUBANY(cv).any_ptr) {
            Zarn_dump_indent(level, file, "  XSUBANY = 0x%lx (CONST SV)\n",
                             PTR2UL(CvXSUBANY(cv).any_ptr));
            Zarn_do_sv_dump(level + 1, file, (SV *)CvXSUBANY(cv).any_ptr, nest + 1, maxnest,
                            dumpops, pvlim);
        }
        else
            Zarn_dump_indent(level, file, "  XSUBANY = %ld\n", (long)CvXSUBANY(cv).any_i32);
    }
    Zarn_do_gvgv_dump(level, file, "  GVGV::GV", CvGV(cv));
    Zarn_dump_indent(level, file, "  FILE = \"%s\"\n", CvFILE(cv) ? CvFILE(cv) : "");
    if (type == SVt_PVCV)
        Zarn_dump_indent(level, file, "  DEPTH = %ld\n", (long)CvDEPTH(cv));
    Zarn_dump_indent(level, file, "  FLAGS = 0x%lx\n", (unsigned long)CvFLAGS(cv));
    Zarn_dump_indent(level, file, "  OUTSIDE_SEQ = %lu\n", (unsigned long)CvOUTSIDE_SEQ(cv));
    if (type == SVt_PVFM)
        Zarn_dump_indent(level, file, "  LINES = %ld\n", (long)FmLINES(cv));
    Zarn_dump_indent(level, file, "  PADLIST = 0x%lx\n", PTR2UL(CvPADLIST(cv)));
    if (nest < maxnest && CvPADLIST(cv))
        Zarn_do_dump_pad(level + 1, file, CvPADLIST(cv), 0);
    {
        CV *const outside = CvOUTSIDE(cv);
        Zarn_dump_indent(level, file, "  OUTSIDE = 0x%lx (%s)\n", PTR2UL(outside),
                         S_outside_name(outside));
        // The enclosing sub is expanded only for closures and their prototypes; for others the
        // address and name above are enough.
        if (nest < maxnest && (CvCLONE(cv) || CvCLONED(cv)))
            Zarn_do_sv_dump(level + 1, file, (SV *)outside, nest + 1, maxnest, dumpops, pvlim);
    }
}

static void S_dump_gv_slot(I32 level, ZarnIO *file, const char *label, GV *gv,
                           I32 nest, I32 maxnest, bool dumpops, STRLEN pvlim)
{
    // A null slot takes the short form too and prints address 0. Something other than a real glob
    // in the slot is dumped in full, since a name line would not describe it.
    if (!gv || SvTYPE(gv) == SVt_PVGV)
        Zarn_do_gv_dump(level, file, label, gv);
    else {
        Zarn_dump_indent(level, file, "%s = 0x%lx\n", label, PTR2UL(gv));
        Zarn_do_sv_dump(level + 1, file, (SV *)gv, nest + 1, maxnest, dumpops, pvlim);
    }
}

static void S_dump_io(I32 level, ZarnIO *file, IO *io, I32 nest, I32 maxnest,
                      bool dumpops, STRLEN pvlim)
{
    Zarn_dump_indent(level, file, "  IFP = 0x%lx\n", PTR2UL(IoIFP(io)));
    Zarn_dump_indent(level, file, "  OFP = 0x%lx\n", PTR2UL(IoOFP(io)));
    Zarn_dump_indent(level, file, "  DIRP = 0x%lx\n", PTR2UL(IoDIRP(io)));
    Zarn_dump_indent(level, file, "  LINES = %ld\n", (long)IoLINES(io));
    Zarn_dump_indent(level, file, "  PAGE = %ld\n", (long)IoPAGE(io));
    Zarn_dump_indent(level, file, "  PAGE_LEN = %ld\n", (long)IoPAGE_LEN(io));
    Zarn_dump_indent(level, file, "  LINES_LEFT = %ld\n", (long)IoLINES_LEFT(io));
    if (IoTOP_NAME(io))
        Zarn_dump_indent(level, file, "  TOP_NAME = \"%s\"\n", IoTOP_NAME(io));
    S_dump_gv_slot(level, file, "  TOP_GV", IoTOP_GV(io), nest, maxnest, dumpops, pvlim);
    if (IoFMT_NAME(io))
        Zarn_dump_indent(level, file, "  FMT_NAME = \"%s\"\n", IoFMT_NAME(io));
    S_dump_gv_slot(level, file, "  FMT_GV", IoFMT_GV(io), nest, maxnest, dumpops, pvlim);
    if (IoBOTTOM_NAME(io))
        Zarn_dump_indent(level, file, "  BOTTOM_NAME = \"%s\"\n", IoBOTTOM_NAME(io));
    S_dump_gv_slot(level, file, "  BOTTOM_GV", IoBOTTOM_GV(io), nest, maxnest, dumpops, pvlim);
    // A type character that cannot be printed is shown in octal; a zero byte becomes '\0'.
    if (isPRINT((U8)IoTYPE(io)))
        Zarn_dump_indent(level, file, "  TYPE = '%c'\n", IoTYPE(io));
    else
        Zarn_dump_indent(level, file, "  TYPE = '\\%o'\n", (unsigned)(U8)IoTYPE(io));
    Zarn_dump_indent(level, file, "  FLAGS = 0x%lx\n", (unsigned long)IoFLAGS(io));
}

static void S_dump_gp(I32 level, ZarnIO *file, GV *gv)
{
    Zarn_dump_indent(level, file, "  NAME = \"%s\"\n", GvNAME_HEK(gv) ? GvNAME(gv) : "");
    Zarn_dump_indent(level, file, "  NAMELEN = %ld\n", (long)(GvNAME_HEK(gv) ? GvNAMELEN(gv) : 0));
    Zarn_do_hv_dump(level, file, "  GvSTASH", GvSTASH(gv));
    Zarn_dump_indent(level, file, "  GP = 0x%lx\n", PTR2UL(GvGP(gv)));
    // The lines below read through the body, so a glob without one ends here.
    if (!GvGP(gv))
        return;
    // The slots are printed as addresses only and not followed, which keeps the dump of one glob
    // from spreading through the symbol table.
    Zarn_dump_indent(level, file, "    SV = 0x%lx\n", PTR2UL(GvSV(gv)));
    Zarn_dump_indent(level, file, "    REFCNT = %ld\n", (long)GvREFCNT(gv));
    Zarn_dump_indent(level, file, "    IO = 0x%lx\n", PTR2UL(GvIOp(gv)));
    Zarn_dump_indent(level, file, "    FORM = 0x%lx  \n", PTR2UL(GvFORM(gv)));
    Zarn_dump_indent(level, file, "    AV = 0x%lx\n", PTR2UL(GvAV(gv)));
    Zarn_dump_indent(level, file, "    HV = 0x%lx\n", PTR2UL(GvHV(gv)));
    Zarn_dump_indent(level, file, "    CV = 0x%lx\n", PTR2UL(GvCV(gv)));
    Zarn_dump_indent(level, file, "    CVGEN = 0x%lx\n", (unsigned long)GvCVGEN(gv));
    Zarn_dump_indent(level, file, "    LINE = %ld\n", (long)GvLINE(gv));
    Zarn_dump_indent(level, file, "    FILE = \"%s\"\n", GvFILE(gv) ? GvFILE(gv) : "");
    Zarn_dump_indent(level, file, "    FLAGS = 0x%lx\n", (unsigned long)GvFLAGS(gv));
    Zarn_do_gv_dump(level, file, "    EGV", GvEGV(gv));
}

// Prints in a fixed order: header, numbers, reference target, string, magic and stash, then the
// part for the type. Here level is the indentation and nest the depth compared with maxnest; they
// are separate because some nested dumps are indented by two levels but count as one step.
void Zarn_do_sv_dump(I32 level, ZarnIO *file, SV *sv, I32 nest, I32 maxnest,
                     bool dumpops, STRLEN pvlim)
{
    if (!sv) {
        Zarn_dump_indent(level, file, "SV = 0\n");
        return;
    }

    const U32 flags = SvFLAGS(sv);
    // Kept as a plain number, since the flag bits may hold a value outside the enum. The range
    // test guards the glob check, the flag text and the name table.
    const U32 type = flags & SVTYPEMASK;
    const bool gp = type < SVt_LAST && isGV_with_GP(sv);
    const int width = (int)(level * ZN_dumpindent);
    SV *const d = Zarn_newSVpvn("", 0);

    // This text spans several lines, so it carries its own padding: at level 2 with an indent of
    // 4, the REFCNT and FLAGS lines start after 8 + 2 blanks. It stops at the open parenthesis
    // that S_flag_text goes on from.
    Zarn_sv_setpvf(d, "(0x%lx) at 0x%lx\n%*s  REFCNT = %ld\n%*s  FLAGS = (",
                   PTR2UL(SvANY(sv)), PTR2UL(sv), width, "", (long)SvREFCNT(sv), width, "");
    if (type < SVt_LAST)
        S_flag_text(d, sv);
    else
        Zarn_sv_catpv(d, ")");

    Zarn_dump_indent(level, file, "SV = ");
    if (type >= SVt_LAST) {
        ZarnIO_printf(file, "UNKNOWN(0x%lx) %s\n", (unsigned long)type, SvPVX_const(d));
        SvREFCNT_dec(d);
        return;
    }
    ZarnIO_printf(file, "%s%s\n", S_svtypenames[type], SvPVX_const(d));
    SvREFCNT_dec(d);
    if (type == SVt_NULL)
        return;

    // Lists the types whose body has an integer slot. A bare SVt_IV that is a reference is left
    // out because its slot holds the pointer, which is printed as RV below.
    if ((type == SVt_IV && !(flags & SVf_ROK)) || type == SVt_PVIV || type == SVt_PVNV ||
        type == SVt_PVMG || type == SVt_REGEXP ||
        ((type == SVt_PVGV || type == SVt_PVLV) && !gp)) {
        if (flags & SVf_IVisUV)
            Zarn_dump_indent(level, file, "  UV = %lu\n", (unsigned long)SvUVX(sv));
        else
            Zarn_dump_indent(level, file, "  IV = %ld\n", (long)SvIVX(sv));
    }

    // In a pad name the floating slot holds a pair of statement sequence numbers instead, so these
    // are printed and the NV line is skipped.
    if ((type == SVt_PVNV || type == SVt_PVMG) && (flags & SVpad_NAME)) {
        const XPVNV *const body = (const XPVNV *)SvANY(sv);
        Zarn_dump_indent(level, file, "  COP_LOW = %lu\n", (unsigned long)body->xnv_u.xpad_cop_seq.xlow);
        Zarn_dump_indent(level, file, "  COP_HIGH = %lu\n", (unsigned long)body->xnv_u.xpad_cop_seq.xhigh);
    }
    else if (type == SVt_NV || type == SVt_PVNV || type == SVt_PVMG ||
             ((type == SVt_PVGV || type == SVt_PVLV) && !gp && !(flags & 0x40000000))) {
        const bool loc = S_in_locale();
        if (loc)
            Zarn_set_numeric_standard();
        Zarn_dump_indent(level, file, "  NV = %.*g\n", 15, (double)SvNVX(sv));
        if (loc)
            Zarn_set_numeric_local();
    }

    if (flags & SVf_ROK) {
        Zarn_dump_indent(level, file, "  RV = 0x%lx\n", PTR2UL(SvRV(sv)));
        // At the depth limit the target's address is still shown, just not its contents. This test
        // is also what ends a dump of references that form a cycle.
        if (nest < maxnest)
            Zarn_do_sv_dump(level + 1, file, SvRV(sv), nest + 1, maxnest, dumpops, pvlim);
    }

    // Types below SVt_PV have no string, magic or stash fields to read.
    if (type < SVt_PV)
        return;

    if ((type <= SVt_PVLV && !gp) || type == SVt_PVFM) {
        const char *const pv = SvPVX_const(sv);
        if (!pv)
            Zarn_dump_indent(level, file, "  PV = 0\n");
        else {
            SV *const dsv = Zarn_newSVpvn("", 0);
            STRLEN delta = 0;
            // delta stays 0 without the offset flag. With it, pv - delta is the true start of the
            // allocation, and the skipped bytes are shown in parentheses before the string.
            if (flags & SVf_OOK) {
                SvOOK_offset(sv, delta);
                Zarn_dump_indent(level, file, "  OFFSET = %lu\n", (unsigned long)delta);
            }
            Zarn_dump_indent(level, file, "  PV = 0x%lx ", PTR2UL(pv));
            // The three displays share one buffer, so each is printed before the next one
            // overwrites it.
            if (flags & SVf_OOK)
                ZarnIO_printf(file, "( %s . ) ", Zarn_pv_display(dsv, pv - delta, delta, 0, pvlim));
            ZarnIO_printf(file, "%s", Zarn_pv_display(dsv, pv, SvCUR(sv), SvLEN(sv), pvlim));
            if (flags & SVf_UTF8)
                ZarnIO_printf(file, " [UTF8 \"%s\"]",
                              Zarn_sv_uni_display(dsv, sv, 6 * SvCUR(sv), UNI_DISPLAY_QQ));
            ZarnIO_printf(file, "\n");
            SvREFCNT_dec(dsv);
        }
        // CUR and LEN are printed for a null buffer too.
        Zarn_dump_indent(level, file, "  CUR = %ld\n", (long)SvCUR(sv));
        Zarn_dump_indent(level, file, "  LEN = %ld\n", (long)SvLEN(sv));
    }

    if (type >= SVt_PVMG) {
        // For an "our" name the stash is read from xmg_u, and the magic chain is not looked at in
        // that case.
        if (type == SVt_PVMG && (flags & (SVpad_NAME | SVpad_OUR)) == (SVpad_NAME | SVpad_OUR)) {
            HV *const ourstash = ((XPVMG *)SvANY(sv))->xmg_u.xmg_ourstash;
            if (ourstash)
                Zarn_do_hv_dump(level, file, "  OURSTASH", ourstash);
        }
        else if (SvMAGIC(sv))
            Zarn_do_magic_dump(level, file, SvMAGIC(sv), nest, maxnest, dumpops, pvlim);
        if (SvSTASH(sv))
            Zarn_do_hv_dump(level, file, "  STASH", SvSTASH(sv));
    }

    switch (type) {
    case SVt_PVAV:
        S_dump_av(level, file, (AV *)sv, nest, maxnest, dumpops, pvlim);
        break;
    case SVt_PVHV:
        S_dump_hv(level, file, (HV *)sv, nest, maxnest, dumpops, pvlim);
        break;
    case SVt_PVCV:
    case SVt_PVFM:
        S_dump_cv(level, file, (CV *)sv, nest, maxnest, dumpops, pvlim);
        break;
    case SVt_PVLV:
        Zarn_dump_indent(level, file, "  TYPE = %c\n", LvTYPE(sv));
        Zarn_dump_indent(level, file, "  TARGOFF = %ld\n", (long)LvTARGOFF(sv));
        Zarn_dump_indent(level, file, "  TARGLEN = %ld\n", (long)LvTARGLEN(sv));
        Zarn_dump_indent(level, file, "  TARG = 0x%lx\n", PTR2UL(LvTARG(sv)));
        // The target is expanded except for types 't' and 'T', for which the address above is all
        // that is printed. A null target prints as SV = 0.
        if (LvTYPE(sv) != 't' && LvTYPE(sv) != 'T')
            Zarn_do_sv_dump(level + 1, file, LvTARG(sv), nest + 1, maxnest, dumpops, pvlim);
        /* fall through */
    case SVt_PVGV:
        // Also reached from the PVLV case. The search fields are printed for a value marked as a
        // compiled search string, the glob body only when the value has one.
        if (flags & SVpbm_VALID) {
            Zarn_dump_indent(level, file, "  FLAGS = %u\n", (unsigned)BmFLAGS(sv));
            Zarn_dump_indent(level, file, "  RARE = %u\n", (unsigned)BmRARE(sv));
            Zarn_dump_indent(level, file, "  PREVIOUS = %lu\n", (unsigned long)BmPREVIOUS(sv));
            Zarn_dump_indent(level, file, "  USEFUL = %ld\n", (long)BmUSEFUL(sv));
        }
        if (gp)
            S_dump_gp(level, file, (GV *)sv);
        break;
    case SVt_PVIO:
        S_dump_io(level, file, (IO *)sv, nest, maxnest, dumpops, pvlim);
        break;
    default:
        break;
    }
}

void Zarn_sv_dump(SV *sv)
{
    // A reference gets four levels, so its target's contents are listed; anything else gets 0, so
    // an array passed directly shows its header and sizes but no elements. The null test comes
    // before SvROK, and a null value prints as SV = 0.
    Zarn_do_sv_dump(0, Zarn_ZarnIO_stderr(), sv, 0, (sv && SvROK(sv)) ? 4 : 0, FALSE, 0);
}

ZN_END_EXTERN_C
