/* utf8.h: extended UTF-8 (1 to 7 byte forms, 13 bytes read but never
 * written), validity tests, stepping, and conversions to and from bytes
 * and UTF-16.
 */
#ifndef ZARN_UTF8_H
#define ZARN_UTF8_H

/* The macros classify and split single UTF-8 bytes, and the prototypes declare the encoder, the
   decoder, stepping, conversions, property tests and case mapping built on that byte layout. A
   property test or case mapping takes a character in UTF-8, gets a swash through Zarn_swash_init
   and asks Zarn_swash_fetch for the value; the variants that take a code point encode it first.
   The macros check neither length nor validity, so a caller has to know that the bytes it names
   may be read. */
ZN_START_EXTERN_C

/* sequence length by lead byte (1 for bytes that cannot lead) */
extern const U8 ZN_utf8skip[];

/* Reads the lead byte alone, so the length is what that byte promises, not proof that the buffer
   holds the rest. */
#define UTF8SKIP(s)            ZN_utf8skip[*(const U8 *)(s)]
#define UTF8_MAXBYTES          13
#define UTF8_MAXLEN            UTF8_MAXBYTES
/* The argument may be evaluated up to six times, so it must have no side effects. For example 0xE9
   gives 2 and 0x20AC gives 3. */
#define UNISKIP(uv) ((uv) < 0x80 ? 1 : (uv) < 0x800 ? 2 : (uv) < 0x10000 ? 3 : \
                     (uv) < 0x200000 ? 4 : (uv) < 0x4000000 ? 5 : \
                     (uv) < 0x80000000 ? 6 : 7)
#define UTF8_IS_INVARIANT(c)    (((U8)(c)) < 0x80)
#define UNI_IS_INVARIANT(c)     (((UV)(c)) < 0x80)
#define UTF8_IS_START(c)        (((U8)(c)) >= 0xC0 && ((U8)(c)) <= 0xFD)
#define UTF8_IS_CONTINUATION(c) (((U8)(c)) >= 0x80 && ((U8)(c)) <= 0xBF)
#define UTF8_IS_CONTINUED(c)    (((U8)(c)) & 0x80)
/* Matches 0xC0 to 0xC3, the lead bytes whose two-byte sequences hold values below 0x100 and so fit
   in one byte. */
#define UTF8_IS_DOWNGRADEABLE_START(c) ((((U8)(c)) & 0xFC) == 0xC0)
/* Splits a byte of 0x80 or more into two UTF-8 bytes: 0xE9 gives 0xC3 here and 0xA9 from the LO
   macro. A byte below 0x80 must not be split, as it would come out overlong. */
#define UTF8_EIGHT_BIT_HI(c)    ((U8)(0xC0 | (((U8)(c)) >> 6)))
#define UTF8_EIGHT_BIT_LO(c)    ((U8)(0x80 | (((U8)(c)) & 0x3F)))
/* Undoes the split: 0xC3 shifted left by 6 is 0x30C0, the low six bits of 0xA9 are 0x29, and the
   cast to U8 drops the marker bits to leave 0xE9. */
#define UTF8_TWO_BYTE_VALUE(hi, lo) ((U8)((((U8)(hi)) << 6) | (((U8)(lo)) & 0x3F)))
#define UTF8_IS_SURROGATE_UV(uv) ((uv) >= 0xD800 && (uv) <= 0xDFFF)

/* encoder flags: silence a warning */
#define UNICODE_ALLOW_SURROGATE  0x0001
#define UNICODE_ALLOW_FDD0       0x0002
#define UNICODE_ALLOW_FFFF       0x0004
#define UNICODE_ALLOW_SUPER      0x0008
#define UNICODE_ALLOW_ANY        0x000F

/* decoder flags: allow a malformation */
#define UTF8_ALLOW_EMPTY         0x0001
#define UTF8_ALLOW_CONTINUATION  0x0002
#define UTF8_ALLOW_NON_CONTINUATION 0x0004
#define UTF8_ALLOW_FE_FF         0x0008
#define UTF8_ALLOW_SHORT         0x0010
#define UTF8_ALLOW_SURROGATE     0x0020
#define UTF8_ALLOW_FFFF          0x0040
#define UTF8_ALLOW_LONG          0x0080
#define UTF8_ALLOW_ANY           0x00FF
#define UTF8_CHECK_ONLY          0x0200

/* Zarn_pv_uni_display flags */
#define UNI_DISPLAY_ISPRINT      0x0001
#define UNI_DISPLAY_BACKSLASH    0x0002
#define UNI_DISPLAY_QQ           (UNI_DISPLAY_ISPRINT | UNI_DISPLAY_BACKSLASH)

U8 *Zarn_uvuni_to_utf8_flags(U8 *d, UV uv, UV flags);
U8 *Zarn_uvuni_to_utf8(U8 *d, UV uv);
U8 *Zarn_uvchr_to_utf8(U8 *d, UV uv);
U8 *Zarn_uvchr_to_utf8_flags(U8 *d, UV uv, UV flags);
UV Zarn_utf8n_to_uvuni(const U8 *s, STRLEN curlen, STRLEN *retlen, U32 flags);
UV Zarn_utf8n_to_uvchr(const U8 *s, STRLEN curlen, STRLEN *retlen, U32 flags);
UV Zarn_utf8_to_uvchr(const U8 *s, STRLEN *retlen);
UV Zarn_utf8_to_uvuni(const U8 *s, STRLEN *retlen);
STRLEN Zarn_is_utf8_char(const U8 *s);
bool Zarn_is_utf8_string(const U8 *s, STRLEN len);
bool Zarn_is_utf8_string_loclen(const U8 *s, STRLEN len, const U8 **ep, STRLEN *el);
bool Zarn_is_ascii_string(const U8 *s, STRLEN len);
STRLEN Zarn_utf8_length(const U8 *s, const U8 *e);
IV Zarn_utf8_distance(const U8 *a, const U8 *b);
U8 *Zarn_utf8_hop(const U8 *s, I32 off);
U8 *Zarn_utf8_to_bytes(U8 *s, STRLEN *len);
U8 *Zarn_bytes_from_utf8(const U8 *s, STRLEN *len, bool *is_utf8);
U8 *Zarn_bytes_to_utf8(const U8 *s, STRLEN *len);
U8 *Zarn_utf16_to_utf8(U8 *p, U8 *d, I32 bytelen, I32 *newlen);
U8 *Zarn_utf16_to_utf8_reversed(U8 *p, U8 *d, I32 bytelen, I32 *newlen);
char *Zarn_pv_uni_display(SV *dsv, const U8 *spv, STRLEN len, STRLEN pvlim, UV flags);
/* Zarn_sv_uni_display is declared with the scalar functions in sv.h */

/* Unicode properties and case mapping through swashes */
SV *Zarn_swash_init(const char *pkg, const char *name, SV *listsv, I32 minbits, I32 none);
UV Zarn_swash_fetch(SV *swash, const U8 *ptr, bool do_utf8);
extern HV *ZN_last_swash_hv;
extern STRLEN ZN_last_swash_klen;
/* Room for the longest prefix: a 13-byte sequence without its last byte. */
extern U8 ZN_last_swash_key[12];
extern U8 *ZN_last_swash_tmps;
extern STRLEN ZN_last_swash_slen;
/* A name added here is only declared; its definition still needs a line in utf8_props.cpp. */
#define ZN_UNI_TESTS(X) X(alnum) X(idfirst) X(idcont) X(alpha) X(ascii) X(space) \
    X(zarn_space) X(zarn_word) X(digit) X(posix_digit) X(upper) X(lower) X(cntrl) \
    X(graph) X(print) X(punct) X(xdigit) X(mark) X(X_begin) X(X_extend) X(X_prepend) \
    X(X_non_hangul) X(X_L) X(X_LV) X(X_LVT) X(X_T) X(X_V) X(X_LV_LVT_V)
#define ZN_UNI_DECL_UTF8(n) bool Zarn_is_utf8_##n(const U8 *p);
ZN_UNI_TESTS(ZN_UNI_DECL_UTF8)
#define ZN_UNI_CP_TESTS(X) X(alnum) X(idfirst) X(alpha) X(ascii) X(space) X(digit) \
    X(upper) X(lower) X(cntrl) X(graph) X(print) X(punct) X(xdigit)
#define ZN_UNI_DECL_CP(n) bool Zarn_is_uni_##n(UV c); bool Zarn_is_uni_##n##_lc(UV c);
ZN_UNI_CP_TESTS(ZN_UNI_DECL_CP)
UV Zarn_to_utf8_case(const U8 *p, U8 *ustrp, STRLEN *lenp, SV **swashp, const char *normal,
                     const char *special);
/* ustrp receives the whole mapping, which may be several characters, while the return value is
   just its first code point. */
UV Zarn_to_utf8_upper(const U8 *p, U8 *ustrp, STRLEN *lenp);
UV Zarn_to_utf8_title(const U8 *p, U8 *ustrp, STRLEN *lenp);
UV Zarn_to_utf8_lower(const U8 *p, U8 *ustrp, STRLEN *lenp);
UV Zarn_to_utf8_fold(const U8 *p, U8 *ustrp, STRLEN *lenp);
UV Zarn_to_uni_upper(UV c, U8 *p, STRLEN *lenp);
UV Zarn_to_uni_title(UV c, U8 *p, STRLEN *lenp);
UV Zarn_to_uni_lower(UV c, U8 *p, STRLEN *lenp);
UV Zarn_to_uni_fold(UV c, U8 *p, STRLEN *lenp);
U32 Zarn_to_uni_upper_lc(U32 c);
U32 Zarn_to_uni_title_lc(U32 c);
U32 Zarn_to_uni_lower_lc(U32 c);
/* Returns 0 on a match and 1 otherwise, so it gives no ordering. */
I32 Zarn_ibcmp_utf8(const char *s1, char **pe1, UV l1, bool u1, const char *s2, char **pe2,
                    UV l2, bool u2);

ZN_END_EXTERN_C

#endif /* ZARN_UTF8_H */
