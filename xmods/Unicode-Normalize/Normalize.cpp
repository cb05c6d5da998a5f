/* Normalize.cpp: the native subs of Unicode::Normalize over the engine of
 * unf.cpp: the property queries, the building blocks, the forms, the quick
 * checks and splitOnLastStarter. */
#include "unf.h"

// Turns script arguments into UTF-8 text or code points, runs the normalization engine on them and
// returns the results as new temporaries. The full forms are a pipeline: decompose, put combining
// marks in order if needed, then compose for the composed forms. The quick checks let text that is
// already normalized skip it. Many subs serve several script names and tell them apart by the
// alias index ix, which the boot table assigns.
ZN_START_EXTERN_C

/* The text of an argument as UTF-8: a byte string is upgraded on a mortal
 * copy, so the caller's value never changes. */
static const U8 *S_src(SV *sv, STRLEN *lenp)
{
    // The UTF-8 flag is tested only after the string is fetched, because fetching can run script
    // code that changes it.
    STRLEN len;
    const char *s = SvPV(sv, len);
    if (!SvUTF8(sv)) {
        SV *const tmp = Zarn_sv_2mortal(Zarn_newSVpvn(s, len));
        Zarn_sv_utf8_upgrade(tmp);
        s = SvPV_nomg(tmp, len);
    }
    *lenp = len;
    // The pointer refers either to the argument's own buffer or to the temporary, so it must not
    // be kept beyond the current call.
    return (const U8 *)s;
}

/* a new mortal UTF-8 string with room for n bytes and a NUL */
static SV *S_result(STRLEN n)
{
    SV *const dst = Zarn_sv_2mortal(Zarn_newSV(n + 1));
    SvPOK_only(dst);
    SvUTF8_on(dst);
    SvCUR_set(dst, 0);
    *SvPVX(dst) = '\0';
    return dst;
}

// END must point into DST's current buffer, with one byte left there for the NUL; the length is
// the distance from the buffer's start.
static void S_set_end(SV *dst, U8 *end)
{
    *end = '\0';
    SvCUR_set(dst, (STRLEN)(end - (U8 *)SvPVX(dst)));
}

static SV *S_copy(const U8 *p, STRLEN len)
{
    SV *const dst = S_result(len);
    memcpy(SvPVX(dst), p, len);
    S_set_end(dst, (U8 *)SvPVX(dst) + len);
    return dst;
}

/* decompose, then order into a new result; a decomposition already in
 * canonical order is the result itself */
static SV *S_nfd(const U8 *p, STRLEN len, bool compat)
{
    SV *const tmp = S_result(len);
    bool unordered;
    // The engine gets the SV itself here, not a pointer and a capacity, so the buffer address of
    // tmp is read only after this call.
    const STRLEN dl = unf_decompose(p, len, tmp, compat, &unordered);
    if (!unordered)
        return tmp;
    // Reordering needs a second buffer. It gets UNF_MAXSEQ bytes of slack, and the same figure is
    // passed as its capacity, so the two must change together.
    SV *const dst = S_result(dl + UNF_MAXSEQ);
    S_set_end(dst, unf_reorder((const U8 *)SvPVX(tmp), dl, (U8 *)SvPVX(dst), dl + UNF_MAXSEQ));
    return dst;
}

// Composition works on decomposed, ordered text, so S_nfd always runs first. COMPAT chooses the
// decomposition and CONTIGUOUS the composition rule; the two are independent.
static SV *S_nfc(const U8 *p, STRLEN len, bool compat, bool contiguous)
{
    SV *const ord = S_nfd(p, len, compat);
    const STRLEN ol = SvCUR(ord);
    SV *const dst = S_result(ol + UNF_MAXSEQ);
    S_set_end(dst, unf_compose((const U8 *)SvPVX(ord), ol, (U8 *)SvPVX(dst), ol + UNF_MAXSEQ,
                               contiguous));
    return dst;
}

// Declares the argument variables as well as checking the count, so it must come first in a sub,
// before ST() or dXSI32 is used.
#define ARGS1(params) dXSARGS; if (items != 1) Zarn_croak_xs_usage(cv, params)

/* ---- property queries ---- */

static UV S_uv(SV *sv)
{
    return SvUV(sv);
}

void XS_Unicode__Normalize_getCombinClass(CV *cv)
{
    ARGS1("uv");
    dXSTARG;
    // The argument is read before XSprePUSH resets the stack pointer, since the pushed result
    // takes the same slot.
    const UV c = S_uv(ST(0));
    XSprePUSH;
    PUSHu((UV)unf_combin(c));
    XSRETURN(1);
}

void XS_Unicode__Normalize_isExclusion(CV *cv)
{
    ARGS1("uv");
    ST(0) = boolSV(unf_flags(S_uv(ST(0))) & UNF_EXCL);
    XSRETURN(1);
}

void XS_Unicode__Normalize_isSingleton(CV *cv)
{
    ARGS1("uv");
    ST(0) = boolSV(unf_flags(S_uv(ST(0))) & UNF_SINGLE);
    XSRETURN(1);
}

void XS_Unicode__Normalize_isNonStDecomp(CV *cv)
{
    ARGS1("uv");
    ST(0) = boolSV(unf_flags(S_uv(ST(0))) & UNF_NONST);
    XSRETURN(1);
}

// Also registered as isNFC_MAYBE and isNFKC_MAYBE. The alias index is not read, so all three names
// give the same answer.
void XS_Unicode__Normalize_isComp2nd(CV *cv)
{
    ARGS1("uv");
    ST(0) = boolSV(unf_flags(S_uv(ST(0))) & UNF_COMP2ND);
    XSRETURN(1);
}

void XS_Unicode__Normalize_isNFD_NO(CV *cv)
{
    ARGS1("uv");
    dXSI32;
    const UV c = S_uv(ST(0));
    // Hangul syllables decompose by arithmetic and are tested apart from the decomposition lookup;
    // they count for both aliases. Otherwise a character is a "no" if it has a decomposition of
    // the kind ix selects.
    ST(0) = boolSV(UNF_IS_HANGUL(c) || (ix ? unf_dec_compat(c) : unf_dec_canonical(c)));
    XSRETURN(1);
}

void XS_Unicode__Normalize_isComp_Ex(CV *cv)
{
    ARGS1("uv");
    dXSI32;
    const U8 f = unf_flags(S_uv(ST(0)));
    // The three exclusion flags rule a character out for either alias. UNF_KC_NO matters only for
    // isNFKC_NO, the alias with ix 1.
    ST(0) = boolSV((f & (UNF_EXCL | UNF_SINGLE | UNF_NONST)) || (ix && (f & UNF_KC_NO)));
    XSRETURN(1);
}

void XS_Unicode__Normalize_getComposite(CV *cv)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "uv, uv2");
    const UV c = unf_composite(S_uv(ST(0)), S_uv(ST(1)));
    // Zero stands for "this pair does not compose" and becomes undef.
    ST(0) = c ? Zarn_sv_2mortal(Zarn_newSVuv(c)) : &ZN_sv_undef;
    XSRETURN(1);
}

void XS_Unicode__Normalize_getCanon(CV *cv)
{
    ARGS1("uv");
    dXSI32;
    const UV c = S_uv(ST(0));
    if (UNF_IS_HANGUL(c)) {
        // A Hangul syllable has two or three parts, so three sequences of the maximum length are
        // enough: U+AC00 gives U+1100 U+1161, and U+AC01 adds U+11A8.
        U8 buf[3 * UNF_MAXSEQ];
        ST(0) = S_copy(buf, (STRLEN)(unf_decomp_hangul(buf, c) - buf));
    } else {
        const char *const r = ix ? unf_dec_compat(c) : unf_dec_canonical(c);
        // The lookup returns a NUL-terminated UTF-8 string, or null when the character has no
        // decomposition, which the script sees as undef.
        ST(0) = r ? S_copy((const U8 *)r, (STRLEN)strlen(r)) : &ZN_sv_undef;
    }
    XSRETURN(1);
}

/* ---- string operations ---- */

void XS_Unicode__Normalize_decompose(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "src, compat = &ZN_sv_no");
    const bool compat = items > 1 && SvTRUE(ST(1));
    STRLEN len;
    const U8 *const p = S_src(ST(0), &len);
    SV *const dst = S_result(len);
    // A null flag pointer says that the order of the marks is of no interest. The result is left
    // unsorted; reorder is a separate step for the script.
    unf_decompose(p, len, dst, compat, NULL);
    ST(0) = dst;
    XSRETURN(1);
}

void XS_Unicode__Normalize_reorder(CV *cv)
{
    ARGS1("src");
    STRLEN len;
    const U8 *const p = S_src(ST(0), &len);
    SV *const dst = S_result(len + UNF_MAXSEQ);
    S_set_end(dst, unf_reorder(p, len, (U8 *)SvPVX(dst), len + UNF_MAXSEQ));
    ST(0) = dst;
    XSRETURN(1);
}

void XS_Unicode__Normalize_compose(CV *cv)
{
    ARGS1("src");
    dXSI32;
    STRLEN len;
    const U8 *const p = S_src(ST(0), &len);
    SV *const dst = S_result(len + UNF_MAXSEQ);
    // ix is 1 for composeContiguous. The text is composed as it stands, without decomposing or
    // reordering it first.
    S_set_end(dst, unf_compose(p, len, (U8 *)SvPVX(dst), len + UNF_MAXSEQ, ix != 0));
    ST(0) = dst;
    XSRETURN(1);
}

/* A text the quick check passes is its own normal form: copy it. */
void XS_Unicode__Normalize_NFD(CV *cv)
{
    ARGS1("src");
    dXSI32;
    STRLEN len;
    const U8 *const p = S_src(ST(0), &len);
    // Only a definite yes allows the copy; any other answer takes the full conversion.
    ST(0) = unf_check(ix ? UNF_CHECK_NFKD : UNF_CHECK_NFD, p, len) == 1 ? S_copy(p, len)
                                                                        : S_nfd(p, len, ix != 0);
    XSRETURN(1);
}

void XS_Unicode__Normalize_NFC(CV *cv)
{
    ARGS1("src");
    dXSI32;
    STRLEN len;
    const U8 *const p = S_src(ST(0), &len);
    // ix 2 is FCC, which has no quick check here: quick stays 0 and the text is always converted,
    // with canonical decomposition and contiguous composition.
    const int quick = ix == 0 ? unf_check(UNF_CHECK_NFC, p, len)
                    : ix == 1 ? unf_check(UNF_CHECK_NFKC, p, len) : 0;
    ST(0) = quick == 1 ? S_copy(p, len) : S_nfc(p, len, ix == 1, ix == 2);
    XSRETURN(1);
}

// Maps the engine's three-way answer: positive is yes, zero is no, and a negative value, meaning
// undecided, becomes undef.
static SV *S_answer(int r)
{
    return r > 0 ? &ZN_sv_yes : r == 0 ? &ZN_sv_no : &ZN_sv_undef;
}

void XS_Unicode__Normalize_checkNFD(CV *cv)
{
    ARGS1("src");
    dXSI32;
    STRLEN len;
    const U8 *const p = S_src(ST(0), &len);
    ST(0) = S_answer(unf_check(ix ? UNF_CHECK_NFKD : UNF_CHECK_NFD, p, len));
    XSRETURN(1);
}

void XS_Unicode__Normalize_checkNFC(CV *cv)
{
    ARGS1("src");
    dXSI32;
    STRLEN len;
    const U8 *const p = S_src(ST(0), &len);
    ST(0) = S_answer(unf_check(ix ? UNF_CHECK_NFKC : UNF_CHECK_NFC, p, len));
    XSRETURN(1);
}

void XS_Unicode__Normalize_checkFCD(CV *cv)
{
    ARGS1("src");
    dXSI32;
    STRLEN len;
    const U8 *const p = S_src(ST(0), &len);
    ST(0) = S_answer(unf_check(ix ? UNF_CHECK_FCC : UNF_CHECK_FCD, p, len));
    XSRETURN(1);
}

void XS_Unicode__Normalize_splitOnLastStarter(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "src");
    STRLEN len;
    const U8 *const p = S_src(ST(0), &len);
    const STRLEN at = unf_last_starter(p, len);
    // Drops the argument from the stack so the two results start in its slot. The text stays
    // readable through p, as the stack does not own it.
    SP = MARK;
    EXTEND(SP, 2);
    // AT is a byte offset: the first piece ends before the last starter and the second begins with
    // it. Together they restore the whole text.
    PUSHs(S_copy(p, at));
    PUSHs(S_copy(p + at, len - at));
    PUTBACK;
}

void boot_Unicode__Normalize(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Normalize.cpp";
    // One row per script name. Names sharing a function differ by ix, except where the function
    // ignores it or, as with isComp_Ex and isNFC_NO, both use 0. A null prototype leaves the sub
    // without one.
    static const struct {
        const char *name;
        XSUBADDR_t fn;
        const char *proto;
        I32 ix;
    } subs[] = {
        {"getCombinClass", XS_Unicode__Normalize_getCombinClass, "$", 0},
        {"isExclusion", XS_Unicode__Normalize_isExclusion, "$", 0},
        {"isSingleton", XS_Unicode__Normalize_isSingleton, "$", 0},
        {"isNonStDecomp", XS_Unicode__Normalize_isNonStDecomp, "$", 0},
        {"isComp2nd", XS_Unicode__Normalize_isComp2nd, "$", 0},
        {"isNFC_MAYBE", XS_Unicode__Normalize_isComp2nd, "$", 1},
        {"isNFKC_MAYBE", XS_Unicode__Normalize_isComp2nd, "$", 2},
        {"isNFD_NO", XS_Unicode__Normalize_isNFD_NO, "$", 0},
        {"isNFKD_NO", XS_Unicode__Normalize_isNFD_NO, "$", 1},
        {"isComp_Ex", XS_Unicode__Normalize_isComp_Ex, "$", 0},
        {"isNFC_NO", XS_Unicode__Normalize_isComp_Ex, "$", 0},
        {"isNFKC_NO", XS_Unicode__Normalize_isComp_Ex, "$", 1},
        {"getComposite", XS_Unicode__Normalize_getComposite, "$$", 0},
        {"getCanon", XS_Unicode__Normalize_getCanon, "$", 0},
        {"getCompat", XS_Unicode__Normalize_getCanon, "$", 1},
        {"decompose", XS_Unicode__Normalize_decompose, "$;$", 0},
        {"reorder", XS_Unicode__Normalize_reorder, "$", 0},
        {"compose", XS_Unicode__Normalize_compose, "$", 0},
        {"composeContiguous", XS_Unicode__Normalize_compose, "$", 1},
        {"NFD", XS_Unicode__Normalize_NFD, "$", 0},
        {"NFKD", XS_Unicode__Normalize_NFD, "$", 1},
        {"NFC", XS_Unicode__Normalize_NFC, "$", 0},
        {"NFKC", XS_Unicode__Normalize_NFC, "$", 1},
        {"FCC", XS_Unicode__Normalize_NFC, "$", 2},
        {"checkNFD", XS_Unicode__Normalize_checkNFD, "$", 0},
        {"checkNFKD", XS_Unicode__Normalize_checkNFD, "$", 1},
        {"checkNFC", XS_Unicode__Normalize_checkNFC, "$", 0},
        {"checkNFKC", XS_Unicode__Normalize_checkNFC, "$", 1},
        {"checkFCD", XS_Unicode__Normalize_checkFCD, "$", 0},
        {"checkFCC", XS_Unicode__Normalize_checkFCD, "$", 1},
        {"splitOnLastStarter", XS_Unicode__Normalize_splitOnLastStarter, NULL, 0},
    };
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "1.03", 4);
    // The longest name, splitOnLastStarter, needs 38 characters with its package prefix; a longer
    // entry must still fit, or snprintf would cut it and register the wrong name.
    char name[64];
    for (size_t i = 0; i < sizeof subs / sizeof subs[0]; i++) {
        snprintf(name, sizeof name, "Unicode::Normalize::%s", subs[i].name);
        Zarn_newXS_alias(name, subs[i].fn, file, subs[i].proto, subs[i].ix);
    }
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C
