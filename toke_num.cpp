/* toke_num.cpp: numeric literals and version strings of the source text.
 *
 * Decimal literals are copied without their underscores into the token
 * buffer and converted from there; radix literals are accumulated in a
 * 32-bit value that moves to a double once it would lose bits.
 */
#include "zarn.h"
#include "op_int.h"
#include "toke_int.h"

#include <stdio.h>
#include <string.h>

// Turns the source text of a number or version literal into a constant op and returns the position
// just past what was read. Zarn_scan_num picks the path from the first characters: a leading v
// goes to the version scanner, a leading 0 without a point or exponent to the radix scanner, and
// the rest is handled as decimal in place. A decimal that meets a second point followed by a digit
// is rescanned from its start as a version. With a null lvalp the value is built and then
// released, so the caller still gets the end position and the warnings. Overload hints let a
// handler replace the value before the op is made.
ZN_START_EXTERN_C

#define ZN_NUMBER_MAX 250           /* stored characters of a decimal literal */
#define HINT_NEW_INTEGER 0x1000
#define HINT_NEW_FLOAT   0x2000
#define HINT_NEW_BINARY  0x4000

static void S_misplaced(void)
{
    Zarn_ck_warner(packWARN(WARN_SYNTAX), "Misplaced _ in number");
}

static void S_bad_digit(const char *kind, char c)
{
    // The longest kind passed here is "binary", which gives 24 characters, and snprintf would cut
    // a longer text to fit. The caller goes on using the digit's value if the error call returns.
    char msg[40];
    snprintf(msg, sizeof msg, "Illegal %s digit '%c'", kind, c);
    Zarn_yyerror(msg);
}

/* Where the literal's text ends: the line buffer's end when it lies in it,
 * else the terminating NUL. */
static const char *S_text_end(const char *s)
{
    if (ZN_parser && ZN_parser->line_buffer && SvPOK(ZN_parser->line_buffer)) {
        const char *b = SvPVX(ZN_parser->line_buffer);
        const char *e = b + SvCUR(ZN_parser->line_buffer);
        if (s >= b && s <= e)
            return e;
    }
    return s + strlen(s);
}

// Returning s itself means "not a version", and sv is then left untouched. Otherwise each dotted
// component becomes one character: v65.66 yields the two-character string "AB", and the return
// value points past the last digit or underscore taken.
char *Zarn_scan_vstring(const char *s, const char *e, SV *sv)
{
    const char *pos = s;
    if (pos < e && *pos == 'v')
        pos++;
    while (pos < e && (isDIGIT(*pos) || *pos == '_'))
        pos++;
    if (pos >= e || *pos != '.') {
        /* a lone v-number before "=>" is a hash key, kept as written */
        const char *next = pos;
        while (next < e && isSPACE(*next))
            next++;
        if (e - next >= 2 && next[0] == '=' && next[1] == '>') {
            Zarn_sv_setpvn(sv, s, (STRLEN)(pos - s));
            return (char *)pos;
        }
    }
    // Only the text after the first component is tested, so v5abc is refused while v1.2abc is read
    // up to the a.
    if (pos < e && isALPHA(*pos))
        return (char *)s;

    Zarn_sv_setpvn(sv, "", 0);
    const char *part = (*s == 'v') ? s + 1 : s;
    for (;;) {
        // rev wraps modulo 2 to the 32nd and supplies the character, while exact is there to
        // notice the wrap. For 4294967296 rev ends at 0 and the warning is raised. exact stops
        // growing once it has passed 32 bits, so it cannot wrap itself however long the component
        // is.
        U32 rev = 0;
        U64 exact = 0;
        bool overflowed = FALSE;
        for (const char *q = part; q < pos; q++) {
            if (*q == '_')
                continue;
            rev = rev * 10u + (U32)(*q - '0');
            if (!overflowed) {
                exact = exact * 10u + (U64)(*q - '0');
                if (exact > 0xFFFFFFFFull)
                    overflowed = TRUE;
            }
        }
        if (overflowed)
            Zarn_ck_warner_d(packWARN(WARN_OVERFLOW),
                             "Integer overflow in decimal number");
        U8 buf[16];
        U8 *end = Zarn_uvuni_to_utf8_flags(buf, (UV)rev, UNICODE_ALLOW_ANY);
        Zarn_sv_catpvn_flags(sv, (const char *)buf, (STRLEN)(end - buf), 0);
        // Values up to 127 are one byte either way. Above that the buffer holds a multi-byte
        // sequence, so a single large component is enough to mark the whole string as UTF-8.
        if (rev > 127)
            SvUTF8_on(sv);
        // A point counts as a separator only when a digit follows, so the point in "v1.2.x" after
        // the 2 is left for the caller.
        if (pos + 1 < e && *pos == '.' && isDIGIT(pos[1])) {
            part = ++pos;
            while (pos < e && (isDIGIT(*pos) || *pos == '_'))
                pos++;
        } else
            break;
    }
    SvPOK_on(sv);
    // The magic carries the literal as it was written, from s up to pos, next to the decoded
    // string.
    Zarn_sv_magic(sv, NULL, ZARN_MAGIC_vstring, s, (I32)(pos - s));
    SvRMAGICAL_on(sv);
    return (char *)pos;
}

/* A version literal: the op holds the string, or there is none when the
 * text is not a version after all. */
static char *S_scan_version_literal(const char *start, YYSTYPE *lvalp)
{
    SV *sv = Zarn_newSV(5);
    const char *s = Zarn_scan_vstring(start, S_text_end(start), sv);
    // No progress means no version, so the string made above has no owner and is dropped here.
    if (s == start) {
        SvREFCNT_dec(sv);
        if (lvalp)
            lvalp->opval = NULL;
        return (char *)s;
    }
    if (lvalp)
        lvalp->opval = Zarn_newSVOP(OP_CONST, 0, sv);
    else
        SvREFCNT_dec(sv);
    return (char *)s;
}

// Called with start on the leading 0. A plain 0 also comes this way: it takes the octal branch,
// finds no digits and yields the value 0.
static char *S_scan_radix(const char *start, YYSTYPE *lvalp)
{
    static const char *const names[] = { "binary", "octal", "hexadecimal" };
    static const char *const Names[] = { "Binary", "Octal", "Hexadecimal" };
    static const char *const maxes[] = {
        "0b11111111111111111111111111111111", "037777777777", "0xffffffff" };
    const char *s = start + 1;
    int shift, kind;
    if (*s == 'x') {
        shift = 4; kind = 2; s++;
    } else if (*s == 'b') {
        shift = 1; kind = 0; s++;
    } else {
        shift = 3; kind = 1;
    }
    const char *lastub = NULL;
    // An underscore directly after the prefix is reported here. Recording it in lastub lets the
    // loop report a second one that follows it, as in 0x__f.
    if (*s == '_') {
        S_misplaced();
        lastub = s++;
    }
    UV u = 0;
    NV n = 0.0;
    bool overflowed = FALSE;
    for (;;) {
        const char c = *s;
        UV b;
        if (c == '_') {
            if (lastub && s == lastub + 1)
                S_misplaced();
            lastub = s++;
            continue;
        }
        // Digits 8 and 9 in octal, and 2 to 9 in binary, are reported but still consumed and
        // added, so the literal is not split in two at the bad digit.
        if (isDIGIT(c)) {
            b = (UV)(c - '0');
            if (b >= 8 && shift == 3)
                S_bad_digit("octal", c);
            else if (b >= 2 && shift == 1)
                S_bad_digit("binary", c);
        } else if (shift == 4 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            b = (UV)((c & 7) + 9);
        else
            break;
        s++;
        if (!overflowed) {
            // The top shift bits of the 32-bit value must be zero before it moves left. In
            // 0x123456789, u is 0x12345678 after eight digits, and u >> 28 is 1, so the ninth
            // digit switches to the double. With the binary overload hint set, accumulation stays
            // in u and the handler is given the source text.
            if ((u >> (32 - shift)) && !(ZN_hints & HINT_NEW_BINARY)) {
                overflowed = TRUE;
                n = (NV)u;
                Zarn_ck_warner_d(packWARN(WARN_OVERFLOW),
                                 "Integer overflow in %s number", names[kind]);
            } else {
                u = (u << shift) | b;
                continue;
            }
        }
        // Reached by the digit that caused the switch and by each one after it; digits that still
        // fit have already taken the continue above.
        n = n * (NV)(1u << shift) + (NV)b;
    }
    if (lastub && s == lastub + 1)
        S_misplaced();

    SV *sv;
    if (overflowed) {
        if (n > 4294967295.0)
            Zarn_ck_warner(packWARN(WARN_PORTABLE), "%s number > %s non-portable",
                           Names[kind], maxes[kind]);
        sv = Zarn_newSVnv(n);
    } else
        sv = Zarn_newSVuv(u);
    /* constant overloading: the handler gets the literal's source text */
    {
        const STRLEN textlen = (STRLEN)(s - start);
        // A literal that is just 0 is offered to the integer handler, although it was read by the
        // radix code.
        if (textlen == 1 && *start == '0' && (ZN_hints & HINT_NEW_INTEGER))
            sv = Zarn_new_constant(start, textlen, "integer", 7, sv, NULL, NULL, 0);
        else if (ZN_hints & HINT_NEW_BINARY)
            sv = Zarn_new_constant(start, textlen, "binary", 6, sv, NULL, NULL, 0);
    }
    if (lvalp)
        lvalp->opval = Zarn_newSVOP(OP_CONST, 0, sv);
    else
        SvREFCNT_dec(sv);
    return (char *)s;
}

/* Digits and underscores into the buffer; an underscore that follows
 * another, or ends the run, is misplaced. */
static const char *S_digits(const char *s, char **dp, const char *de)
{
    // Holds the position of the latest underscore, so an adjacent one shows up as lastub + 1. The
    // same test after the loop catches one that ends the run.
    const char *lastub = NULL;
    char *d = *dp;
    while (isDIGIT(*s) || *s == '_') {
        if (*s == '_') {
            if (lastub && s == lastub + 1)
                S_misplaced();
            lastub = s++;
        } else {
            // de is exclusive: the buffer may fill up to it, which leaves the caller that position
            // for the terminating NUL.
            if (d >= de)
                Zarn_croak("Number too long");
            *d++ = *s++;
        }
    }
    if (lastub && s == lastub + 1)
        S_misplaced();
    *dp = d;
    return s;
}

char *Zarn_scan_num(const char *start, YYSTYPE *lvalp)
{
    const char *s = start;
    if (*s == 'v')
        return S_scan_version_literal(start, lvalp);
    if (*s == '0' && s[1] != '.' && s[1] != 'e' && s[1] != 'E')
        return S_scan_radix(start, lvalp);
    if (!isDIGIT(*s) && *s != '.')
        Zarn_croak("panic: scan_num");

    char local[ZN_TOKENBUF_SIZE];
    // With a parser present its token buffer is overwritten. In either case the buffer must have
    // more than ZN_NUMBER_MAX bytes, because the NUL can land at that index.
    char *const buf = ZN_parser ? ZN_tokenbuf : local;
    const char *const de = buf + ZN_NUMBER_MAX;
    char *d = buf;
    bool floatit = FALSE;

    s = S_digits(s, &d, de);
    // Two points in a row are left alone, so 1..5 gives the integer 1 and stops before the range
    // operator.
    if (*s == '.' && s[1] != '.') {
        floatit = TRUE;
        if (d >= de)
            Zarn_croak("Number too long");
        *d++ = *s++;
        if (*s == '_')
            S_misplaced();      /* counted again below if another follows */
        s = S_digits(s, &d, de);
        // 1.2.3 arrives here after "1.2" has been copied. The copy is abandoned and the whole text
        // is read again from start.
        if (*s == '.' && isDIGIT(s[1]))
            return S_scan_version_literal(start, lvalp);
    }
    // The e is taken only if a sign, digit or underscore follows. The separate test of s[1] is
    // needed because strchr also matches the terminating NUL.
    if ((*s == 'e' || *s == 'E') && s[1] && strchr("+-0123456789_", s[1])) {
        floatit = TRUE;
        if (d >= de)
            Zarn_croak("Number too long");
        *d++ = 'e';
        s++;
        if (*s == '_') {
            S_misplaced();
            s++;
        }
        if (*s == '+' || *s == '-') {
            if (d >= de)
                Zarn_croak("Number too long");
            *d++ = *s++;
        }
        if (*s == '_') {
            S_misplaced();
            s++;
        }
        const char *lastub = NULL;
        while (isDIGIT(*s) || *s == '_') {
            if (*s == '_') {
                // Checked as each underscore is met, unlike in S_digits: one that ends the
                // exponent is seen by looking ahead, so no test is needed after the loop.
                if ((lastub && s == lastub + 1) || !(isDIGIT(s[1]) || s[1] == '_'))
                    S_misplaced();
                lastub = s++;
            } else {
                if (d >= de)
                    Zarn_croak("Number too long");
                *d++ = *s++;
            }
        }
    }
    *d = '\0';

    SV *sv = NULL;
    if (!floatit) {
        UV uv = 0;
        const int kind = Zarn_grok_number(buf, (STRLEN)(d - buf), &uv);
        // An integer that fits is stored signed up to IV_MAX and unsigned above it. One that does
        // not fit leaves sv null and is converted as a floating value below.
        if (kind == NUM_IN_UV)
            sv = uv <= (UV)IV_MAX ? Zarn_newSViv((IV)uv) : Zarn_newSVuv(uv);
    }
    if (!sv)
        sv = Zarn_newSVnv(Zarn_my_atof(buf));
    /* constant overloading: the handler gets the stored text */
    if (floatit ? (ZN_hints & HINT_NEW_FLOAT) : (ZN_hints & HINT_NEW_INTEGER))
        sv = Zarn_new_constant(buf, (STRLEN)(d - buf), floatit ? "float" : "integer",
                               floatit ? 5 : 7, sv, NULL, NULL, 0);
    if (lvalp)
        lvalp->opval = Zarn_newSVOP(OP_CONST, 0, sv);
    else
        SvREFCNT_dec(sv);
    return (char *)s;
}

ZN_END_EXTERN_C
