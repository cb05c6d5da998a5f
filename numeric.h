/* numeric.h: number recognition, digit parsers, decimal text to double,
 * and the casts from doubles to integers.
 */
#ifndef ZARN_NUMERIC_H
#define ZARN_NUMERIC_H

ZN_START_EXTERN_C

/* kinds returned by Zarn_grok_number; 0 is "not a number" */
#define NUM_IN_UV         0x01  /* integer part fits in a UV and was stored */
#define NUM_ABOVE_UV_MAX  0x02  /* integer part overflowed, nothing stored */
#define NUM_NOT_INT       0x04  /* radix, exponent, Inf or NaN seen */
#define NUM_NEG           0x08
#define NUM_INFINITY      0x10
#define NUM_NAN           0x20

/* scan flags of the digit parsers: in */
#define SCAN_UNDERSCORES      0x01
#define SCAN_NO_PREFIX        0x02
#define SCAN_QUIET_BAD_DIGIT  0x04
/* out */
#define SCAN_ABOVE_UV_MAX     0x02

/* under `use locale': hint bit of the statement, or of the compiler */
#ifndef HINT_LOCALE
#  define HINT_LOCALE 0x00000004
#endif
#ifndef HINT_BYTES
#  define HINT_BYTES  0x00000008
#endif

int Zarn_grok_number(const char *pv, STRLEN len, UV *valuep);
bool Zarn_grok_numeric_radix(const char **sp, const char *send);
UV Zarn_grok_bin(const char *start, STRLEN *len_p, I32 *flags, NV *result);
UV Zarn_grok_oct(const char *start, STRLEN *len_p, I32 *flags, NV *result);
UV Zarn_grok_hex(const char *start, STRLEN *len_p, I32 *flags, NV *result);
NV Zarn_scan_bin(const char *start, STRLEN len, STRLEN *retlen);
NV Zarn_scan_oct(const char *start, STRLEN len, STRLEN *retlen);
NV Zarn_scan_hex(const char *start, STRLEN len, STRLEN *retlen);
NV Zarn_my_atof(const char *s);
char *Zarn_my_atof2(const char *orig, NV *value);
IV Zarn_cast_iv(NV f);
I32 Zarn_cast_i32(NV f);
UV Zarn_cast_uv(NV f);
U32 Zarn_cast_ulong(NV f);
I32 Zarn_looks_like_number(SV *sv);

/* The text printf writes for "%.{prec}f" of |nv| (no sign; "point":
 * the "#" flag's radix after no decimals), and for "%.{digits}g" of nv
 * (sign included, no "#"), into buf of ZN_NV_TEXT_MAX bytes; the length,
 * or -1 with nothing written for the values left to the C library. */
#define ZN_NV_TEXT_MAX 64
int Zarn_nv_fixed(NV nv, int prec, bool point, char *buf);
int Zarn_nv_general(NV nv, int digits, bool upper, char *buf);
/* "%.{prec}e" of |nv| (no sign; "point" as for the fixed form) */
int Zarn_nv_exp(NV nv, int prec, bool upper, bool point, char *buf);
/* "%.{digits}g" of nv in buf of size bytes, by hand or by the C library,
 * ended by a NUL; its length (what fits).  errno is left alone. */
STRLEN Zarn_nv_gtext(NV nv, int digits, char *buf, size_t size);

/* the lower half serves %x and %p, the upper half %X */
extern const char ZN_hexdigit[];

/* true while the current statement (or the one being compiled) is under
 * the locale pragma */
bool Zarn_in_locale_scope(void);
/* true under the bytes pragma, same rule */
bool Zarn_in_bytes_scope(void);

/* Provided by another area (locale handling): the user's radix and
 * whether LC_NUMERIC is currently the user's locale. */
extern SV *ZN_numeric_radix_sv;
extern bool ZN_numeric_local;

#define grok_number(p, l, v) Zarn_grok_number(p, l, v)
#define my_atof(s)           Zarn_my_atof(s)
#define looks_like_number(sv) Zarn_looks_like_number(sv)

ZN_END_EXTERN_C

#endif /* ZARN_NUMERIC_H */
