/* warnings.h: warning categories, the per-statement warnings mask and
 * the message functions (croak, die, warn, warner, mess, form).
 *
 * A mask is a null pointer (no lexical warnings: $^W decides), the value 4
 * (all on), the value 8 (all off), or a block: a 32-bit length N and N
 * bytes, category c having its on bit at bit 2c and its fatal bit at 2c+1.
 */
#ifndef ZARN_WARNINGS_H
#define ZARN_WARNINGS_H

ZN_START_EXTERN_C

#define WARN_ALL           0
#define WARN_CLOSURE       1
#define WARN_DEPRECATED    2
#define WARN_EXITING       3
#define WARN_GLOB          4
#define WARN_IO            5
#define WARN_CLOSED        6
#define WARN_EXEC          7
#define WARN_LAYER         8
#define WARN_NEWLINE       9
#define WARN_PIPE          10
#define WARN_UNOPENED      11
#define WARN_MISC          12
#define WARN_NUMERIC       13
#define WARN_ONCE          14
#define WARN_OVERFLOW      15
#define WARN_PACK          16
#define WARN_PORTABLE      17
#define WARN_RECURSION     18
#define WARN_REDEFINE      19
#define WARN_REGEXP        20
#define WARN_SEVERE        21
#define WARN_DEBUGGING     22
#define WARN_INPLACE       23
#define WARN_INTERNAL      24
#define WARN_MALLOC        25
#define WARN_SIGNAL        26
#define WARN_SUBSTR        27
#define WARN_SYNTAX        28
#define WARN_AMBIGUOUS     29
#define WARN_BAREWORD      30
#define WARN_DIGIT         31
#define WARN_PARENTHESIS   32
#define WARN_PRECEDENCE    33
#define WARN_PRINTF        34
#define WARN_PROTOTYPE     35
#define WARN_QW            36
#define WARN_RESERVED      37
#define WARN_SEMICOLON     38
#define WARN_TAINT         39
#define WARN_THREADS       40
#define WARN_UNINITIALIZED 41
#define WARN_UNPACK        42
#define WARN_UNTIE         43
#define WARN_UTF8          44
#define WARN_VOID          45
#define WARN_IMPRECISION   46
#define WARN_ILLEGALPROTO  47

#define WARNsize           12   /* bytes of a full mask: 48 categories */
#define WARN_ALLstring     "\125\125\125\125\125\125\125\125\125\125\125\125"
#define WARN_NONEstring    "\0\0\0\0\0\0\0\0\0\0\0\0"

#ifndef pWARN_STD
#  define pWARN_STD     ((STRLEN *)0)
#  define pWARN_ALL     ((STRLEN *)4)
#  define pWARN_NONE    ((STRLEN *)8)
#endif
#define isWARN_SPECIAL(x) ((x) == pWARN_STD || (x) == pWARN_ALL || (x) == pWARN_NONE)

/* $^W */
#define G_WARN_ON          1
#define G_WARN_ALL_ON      2
#define G_WARN_ALL_OFF     4
#define G_WARN_ONCE        8

/* a category argument packs up to four categories, one per byte */
#ifndef packWARN
#  define packWARN(a)          ((U32)(a))
#  define packWARN2(a, b)      ((U32)(a) | ((U32)(b) << 8))
#endif
#define packWARN3(a, b, c)     (packWARN2(a, b) | ((U32)(c) << 16))
#define packWARN4(a, b, c, d)  (packWARN3(a, b, c) | ((U32)(d) << 24))
#define unpackWARN1(x)         ((x) & 0xFF)
#define unpackWARN2(x)         (((x) >> 8) & 0xFF)
#define unpackWARN3(x)         (((x) >> 16) & 0xFF)
#define unpackWARN4(x)         (((x) >> 24) & 0xFF)

/* bit tests on a mask block (bytes after the length word) */
#define ZN_WARN_ON_BIT(c)      (2 * (c))
#define ZN_WARN_FATAL_BIT(c)   (2 * (c) + 1)

/* the test of one category on a given mask; bytes past a short mask
 * count as off and not fatal */
bool Zarn_warnings_on_in(const STRLEN *mask, U32 category);
bool Zarn_warnings_fatal_in(const STRLEN *mask, U32 category);

bool Zarn_ckwarn(U32 w);
bool Zarn_ckwarn_d(U32 w);
STRLEN *Zarn_new_warnings_bitfield(STRLEN *buffer, const char *bits, STRLEN size);

#define ckWARN(w)      Zarn_ckwarn(packWARN(w))
#define ckWARN2(a, b)  Zarn_ckwarn(packWARN2(a, b))
#define ckWARN_d(w)    Zarn_ckwarn_d(packWARN(w))
#define ckWARN2_d(a, b) Zarn_ckwarn_d(packWARN2(a, b))

/* messages */
ZN_NORETURN void Zarn_croak(const char *pat, ...);
ZN_NORETURN void Zarn_die(const char *pat, ...);
void Zarn_warn(const char *pat, ...);
char *Zarn_form(const char *pat, ...);
char *Zarn_vform(const char *pat, va_list *args);
SV *Zarn_mess(const char *pat, ...);
SV *Zarn_vmess(const char *pat, va_list *args);
void Zarn_write_to_stderr(SV *msv);
ZN_NORETURN void Zarn_vcroak(const char *pat, va_list *args);
ZN_NORETURN void Zarn_vdie(const char *pat, va_list *args);
void Zarn_vwarn(const char *pat, va_list *args);
void Zarn_warner(U32 err, const char *pat, ...);
void Zarn_vwarner(U32 err, const char *pat, va_list *args);
void Zarn_ck_warner(U32 err, const char *pat, ...);
void Zarn_ck_warner_d(U32 err, const char *pat, ...);

/* The hook runner for $SIG{__WARN__} / $SIG{__DIE__}.  Returns true when
 * a handler ran. */
bool Zarn_invoke_exception_hook(SV *msv, bool is_warn);

/* the statement named in message suffixes */
COP *Zarn_msg_curcop(void);
/* the description and name of the op being run, or null when none runs */
const char *Zarn_current_op_desc(void);
const char *Zarn_current_op_name(void);

extern SV *ZN_diehook;
extern SV *ZN_warnhook;
extern SV *ZN_mess_sv;
extern U8 ZN_dowarn;

/* $/ and the ARGV glob, read by the handle part of message suffixes */
extern SV *ZN_rs;
extern GV *ZN_argvgv;

ZN_END_EXTERN_C

#endif /* ZARN_WARNINGS_H */
