/* pp_pack.cpp: pack and unpack.
 *
 * One template scanner serves both engines.  Each template level has its
 * own pack_sym record; groups and look-ahead work on copies of it, and the
 * outer links let '.' and '@' find the start of enclosing groups.
 *
 * The output of pack is written through a raw cursor into the target's
 * buffer; the length and the trailing NUL are stored before anything that
 * can grow the buffer or die, so a croak never leaves a half-counted
 * string behind.
 */
#include "zarn.h"

#include <math.h>
#include <float.h>

/* ---- neighbours' names, with their fixed values where not yet declared ---- */
#ifndef WARN_PACK
#  define WARN_PACK 16
#endif
#ifndef WARN_UNPACK
#  define WARN_UNPACK 42
#endif
#ifndef WARN_UTF8
#  define WARN_UTF8 44
#endif
#ifndef packWARN
#  define packWARN(a) ((U32)(a))
#endif

/* decoder leniencies and the check-only flag */
#define S_UTF8_ALLOW_ANY   0x00FF
// Callers that pass this flag learn of malformed input through retlen alone: they take both
// (STRLEN)-1 and 0 as failure.
#define S_UTF8_CHECK_ONLY  0x0200
/* encoder: allow surrogates, non-characters and values above Unicode */
#define S_UNICODE_ALLOW_ANY 0x000F

// A missing ZN_curcop counts as the bit being clear. While the bit is set, S_DO_UTF8 is false even
// for a string flagged UTF-8, so its encoded bytes are handled one by one.
#define S_IN_BYTES (ZN_curcop && (CopHINTS_get(ZN_curcop) & 0x8))
#define S_DO_UTF8(sv) (SvUTF8(sv) && !S_IN_BYTES)

/* provided by other areas */
ZN_START_EXTERN_C
I32 Zarn_block_gimme(void);
#if !__has_include("utf8.h")
extern const U8 ZN_utf8skip[256];
UV Zarn_utf8n_to_uvuni(const U8 *s, STRLEN curlen, STRLEN *retlen, U32 flags);
U8 *Zarn_uvuni_to_utf8_flags(U8 *d, UV uv, UV flags);
STRLEN Zarn_utf8_length(const U8 *s, const U8 *e);
U8 *Zarn_bytes_to_utf8(const U8 *s, STRLEN *len);
#endif
bool Zarn_is_utf8_space(const U8 *p);
#if !__has_include("warnings.h")
void Zarn_ck_warner(U32 err, const char *pat, ...);
#endif
ZN_END_EXTERN_C

#ifndef G_SCALAR
#  define G_SCALAR 2
#endif

/* ---- item codes and the letter table ---- */

#define TYPE_SHRIEK        0x100
#define TYPE_BIG_ENDIAN    0x200
#define TYPE_LITTLE_ENDIAN 0x400
#define TYPE_PACK_CALLER   0x800
#define TYPE_ENDIANNESS_MASK (TYPE_BIG_ENDIAN | TYPE_LITTLE_ENDIAN)
#define TYPE_MODIFIERS(t)  ((t) & ~0xFF)
#define TYPE_NO_MODIFIERS(t) ((t) & 0xFF)
#define TYPE_NO_ENDIANNESS(t) ((t) & ~TYPE_ENDIANNESS_MASK)

#define PACK_SIZE_MASK     0x3F
#define PACK_SIZE_VARIABLE 0x40
#define PACK_NO_CHECKSUM   0x80

enum { COUNT_NONE = 0, COUNT_NUMBER = 1, COUNT_STAR = 2 };

// These bits share pack_sym.flags with TYPE_BIG_ENDIAN and TYPE_LITTLE_ENDIAN, which a group
// stores there for its items to inherit. A new flag must therefore stay clear of
// TYPE_ENDIANNESS_MASK.
#define PACKF_PACK          0x01
#define PACKF_COMMA_WARNED  0x02
#define PACKF_SLASH         0x04
// The string as a whole is held as UTF-8. Whether items currently work on its characters or on its
// raw encoded bytes is a separate matter, carried by PACKF_PARSE_UTF8, and 'C0' and 'U0' switch
// between the two.
#define PACKF_DO_UTF8       0x08
#define PACKF_ONLY_ONE      0x10
#define PACKF_PARSE_UTF8    0x20
// Set for unpack when the caller's data was already in characters. Without it a UTF-8 working copy
// was made from bytes, and string results are turned back into bytes.
#define PACKF_WAS_UTF8      0x40

// The state of the scanner at one template level, and also its result: S_next_symbol reads cursor,
// end and flags and leaves the item it found in code, count and count_kind.
typedef struct pack_sym {
    const char *cursor;
    const char *end;
    // Both stay inside the parentheses: group_begin is just after '(' and group_close is at ')'.
    // They are set when a '(' item is scanned, so an engine must save them before it scans the
    // group's contents.
    const char *group_begin;
    const char *group_close;
    U32 code;
    // Meaningful for COUNT_NUMBER and COUNT_NONE (then 1). After COUNT_STAR it still holds an
    // older value, so count_kind has to be tested first.
    I32 count;
    int count_kind;
    int level;
    U32 flags;
    // Kept as a byte offset from the start of the string, not as a pointer, so that it stays valid
    // when the output buffer moves. S_marked_upgrade and S_move_to adjust it when bytes before it
    // change or vanish.
    STRLEN group_offset;
    // Points into the stack frame of the calling engine level and is null at the top, so it may be
    // followed only while that call is running.
    struct pack_sym *outer;
} pack_sym;

// Indexed by the letter plus TYPE_SHRIEK, hence 512 entries; byte-order bits are stripped first by
// S_props. A zero entry means that the item has no fixed or minimum size and is handled by its own
// case.
static unsigned char S_packprops[512];
static bool S_packprops_ready;

static void S_init_packprops(void)
{
    // The low six bits give the size in bytes. With PACK_SIZE_VARIABLE that size is just the
    // smallest an item can take, and PACK_NO_CHECKSUM marks items whose values are pushed even
    // while a checksum is pending.
    static const struct { U32 code; unsigned char prop; } t[] = {
        { 'c', 1 }, { 'C', 1 },
        { 'W', 1 | PACK_SIZE_VARIABLE }, { 'U', 1 | PACK_SIZE_VARIABLE },
        { 's', 2 }, { 's' | TYPE_SHRIEK, 2 }, { 'S', 2 }, { 'S' | TYPE_SHRIEK, 2 },
        { 'n', 2 }, { 'n' | TYPE_SHRIEK, 2 }, { 'v', 2 }, { 'v' | TYPE_SHRIEK, 2 },
        { 'l', 4 }, { 'l' | TYPE_SHRIEK, 4 }, { 'L', 4 }, { 'L' | TYPE_SHRIEK, 4 },
        { 'i', 4 }, { 'i' | TYPE_SHRIEK, 4 }, { 'I', 4 }, { 'I' | TYPE_SHRIEK, 4 },
        { 'j', 4 }, { 'J', 4 },
        { 'N', 4 }, { 'N' | TYPE_SHRIEK, 4 }, { 'V', 4 }, { 'V' | TYPE_SHRIEK, 4 },
        { 'f', 4 }, { 'd', 8 }, { 'F', 8 },
        { 'p', 4 | PACK_NO_CHECKSUM },
        { 'w', 1 | PACK_SIZE_VARIABLE | PACK_NO_CHECKSUM },
    };
    for (size_t i = 0; i < sizeof(t) / sizeof(t[0]); i++)
        S_packprops[t[i].code] = t[i].prop;
    S_packprops_ready = true;
}

// Fills the table on first use. Codes differing in '<' or '>' alone share one entry, and a code
// outside the table yields 0.
static inline unsigned char S_props(U32 code)
{
    if (!S_packprops_ready)
        S_init_packprops();
    code = TYPE_NO_ENDIANNESS(code);
    return code < 512 ? S_packprops[code] : 0;
}

/* uuencoding alphabet, shared with the unpack side */
static const char S_uuemap[65] =
    "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";

// Space, '`' and characters outside the alphabet come out as 0, and '!' to '_' as 1 to 63. For
// instance 'M' (0x4D) gives 45, the length of a full default line.
static inline int S_uudmap(unsigned char c)
{
    return (c >= 0x21 && c <= 0x5F) ? c - 0x20 : 0;
}

static inline int S_bitcount(unsigned char b)
{
    return __builtin_popcount(b);
}

static const char *S_action(const pack_sym *sym)
{
    return (sym->flags & PACKF_PACK) ? "pack" : "unpack";
}

static inline bool S_is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

static inline bool S_is_digit(char c)
{
    return c >= '0' && c <= '9';
}

/* ---- template scanner ---- */

static const char *S_get_num(const char *p, const char *end, I32 *count)
{
    // The caller has already checked that *p is a digit, so the first one is taken without a test.
    I32 v = *p++ - '0';
    while (p < end && S_is_digit(*p)) {
        // Testing before the multiplication keeps v inside I32: the largest value let through is
        // 214748363, which with a final 9 gives 2147483639.
        if (v >= 214748364)
            Zarn_croak("pack/unpack repeat count overflow");
        v = v * 10 + (*p++ - '0');
    }
    *count = v;
    return p;
}

// Returns the position of the closer itself, not the one after it. Nested brackets are skipped by
// recursion, and the + 1 steps over their closer. Comments run to the newline, so a bracket inside
// one does not count.
static const char *S_group_end(const char *p, const char *end, char closer)
{
    while (p < end) {
        const char c = *p;
        if (S_is_space(c)) {
            p++;
            continue;
        }
        if (c == closer)
            return p;
        if (c == '#') {
            while (p < end && *p != '\n')
                p++;
            continue;
        }
        p++;
        if (c == '(')
            p = S_group_end(p, end, ')') + 1;
        else if (c == '[')
            p = S_group_end(p, end, ']') + 1;
    }
    // The croak does not return, which is why the recursive calls can add 1 to the result without
    // testing it.
    Zarn_croak("No group ending character '%c' found in template", closer);
    return end; /* not reached */
}

// Needed ahead of its definition because the two functions call each other: S_next_symbol measures
// a template given as a '[...]' count, and the measuring scans that template with S_next_symbol.
static I32 S_measure_struct(pack_sym *sym);

// Scans one item with its modifiers, its count and a following '/', and returns false once the
// template is used up. Groups are not entered: the item is '(' and the engine recurses over
// group_begin to group_close.
static bool S_next_symbol(pack_sym *sym)
{
    static const char shriek_ok[] = "sSiIlLxXnNvV@.";
    // Listing a letter here merely allows '<' and '>' after it. The letters q, Q and D have no
    // case in either engine, so they still end in an "Invalid type" croak.
    static const char endian_ok[] = "sSiIlLqQjJfFdDpP(";
    const char *p = sym->cursor;
    const char *end = sym->end;

    // The '/' belongs to one item, so the mark left by the previous item must not carry over to
    // this one.
    sym->flags &= ~PACKF_SLASH;
    while (p < end) {
        if (S_is_space(*p)) {
            p++;
            continue;
        }
        if (*p == '#') {
            while (p < end && *p++ != '\n')
                ;
            continue;
        }
        U32 code = (unsigned char)*p++;
        if (code == ',') {
            // The flag is kept in sym->flags, which the engines copy from item to item, so
            // repeated commas in a template do not repeat the warning. The commas themselves are
            // skipped.
            if (!(sym->flags & PACKF_COMMA_WARNED) && Zarn_ckwarn(packWARN(WARN_UNPACK))) {
                sym->flags |= PACKF_COMMA_WARNED;
                Zarn_warner(packWARN(WARN_UNPACK), "Invalid type ',' in %s", S_action(sym));
            }
            continue;
        }
        if (code == '(') {
            // A group's count comes after its ')', so "(3a)" is refused here instead of being read
            // as an item named '3'.
            if (p < end && (S_is_digit(*p) || *p == '*' || *p == '['))
                Zarn_croak("()-group starts with a count in %s", S_action(sym));
            // The whole group is skipped in one go: p ends up behind the ')', where modifiers and
            // count of the group follow.
            sym->group_begin = p;
            p = S_group_end(p, end, ')');
            sym->group_close = p;
            p++;
            // sym->level is still that of the enclosing template here; the engines and
            // S_measure_struct raise it when they go in. The limit bounds their recursion.
            if (sym->level >= 100)
                Zarn_croak("Too deeply nested ()-groups in %s", S_action(sym));
        }

        // The byte order of an enclosing group sits in sym->flags and is passed on just to letters
        // that can take one. In "(s a n)>" the 's' becomes big-endian while 'a' and 'n' are left
        // as they are.
        U32 inherited = 0;
        if ((sym->flags & TYPE_ENDIANNESS_MASK) && code < 256 && strchr(endian_ok, (int)code))
            inherited = sym->flags & TYPE_ENDIANNESS_MASK;

        while (p < end && (*p == '!' || *p == '<' || *p == '>')) {
            const char m = *p;
            const char *allowed;
            U32 bit;
            if (m == '!') {
                allowed = shriek_ok;
                bit = TYPE_SHRIEK;
            } else {
                allowed = endian_ok;
                bit = m == '>' ? TYPE_BIG_ENDIAN : TYPE_LITTLE_ENDIAN;
            }
            if (!strchr(allowed, (int)TYPE_NO_MODIFIERS(code)))
                Zarn_croak("'%c' allowed only after types %s in %s", m, allowed, S_action(sym));
            // Catches both orders on one item, as in "s<>". The next test catches a clash with the
            // enclosing group, as in "(s<)>".
            if (((code | bit) & TYPE_ENDIANNESS_MASK) == TYPE_ENDIANNESS_MASK)
                Zarn_croak("Can't use both '<' and '>' after type '%c' in %s",
                           (int)TYPE_NO_MODIFIERS(code), S_action(sym));
            if (((code | bit | inherited) & TYPE_ENDIANNESS_MASK) == TYPE_ENDIANNESS_MASK)
                Zarn_croak("Can't use '%c' in a group with different byte-order in %s",
                           m, S_action(sym));
            // A repeated modifier changes nothing, since the bit is just set again, so a warning
            // is enough. Inherited order is not yet part of code at this point and "(s>)>" does
            // not warn.
            if (code & bit)
                Zarn_ck_warner(packWARN(WARN_UNPACK), "Duplicate modifier '%c' after '%c' in %s",
                               m, (int)TYPE_NO_MODIFIERS(code), S_action(sym));
            code |= bit;
            p++;
        }
        // Merged only after the modifier loop, so that the duplicate test above sees what was
        // written on the item itself.
        code |= inherited;

        if (p < end) {
            if (S_is_digit(*p)) {
                p = S_get_num(p, end, &sym->count);
                sym->count_kind = COUNT_NUMBER;
            } else if (*p == '*') {
                p++;
                sym->count_kind = COUNT_STAR;
            } else if (*p == '[') {
                // A bracket holds either a plain number or a template whose packed length is the
                // count: "x[s2 l]" skips 2 * 2 + 4 = 8 bytes, the same as "x8".
                const char *lo = ++p;
                const char *close = S_group_end(p, end, ']');
                sym->count_kind = COUNT_NUMBER;
                if (S_is_digit(*lo)) {
                    const char *after = S_get_num(lo, close, &sym->count);
                    // Digits must fill the bracket completely, so "x[4 ]" and "x[4s]" croak.
                    if (after != close)
                        Zarn_croak("Malformed integer in [] in %s", S_action(sym));
                } else {
                    // Measuring moves the cursor and overwrites code and count, so it works on a
                    // copy limited to the bracket. The flags come along, which keeps the group's
                    // byte order and the engine name for messages.
                    pack_sym copy = *sym;
                    copy.cursor = lo;
                    copy.end = close;
                    sym->count = S_measure_struct(&copy);
                }
                p = close + 1;
            } else {
                // No count acts as 1 in most cases. The separate kind lets an engine tell "%" from
                // "%1", or "Z" from "Z1" after a '/'.
                sym->count_kind = COUNT_NONE;
                sym->count = 1;
            }
        } else {
            sym->count_kind = COUNT_NONE;
            sym->count = 1;
        }

        /* a '/' after the item, possibly across white space and comments */
        while (p < end) {
            if (S_is_space(*p)) {
                p++;
            } else if (*p == '#') {
                while (p < end && *p++ != '\n')
                    ;
            } else {
                if (*p == '/') {
                    // The '/' is consumed here as part of the item before it. The next call then
                    // returns the item that the length applies to.
                    sym->flags |= PACKF_SLASH;
                    p++;
                    if (p < end && (S_is_digit(*p) || *p == '*' || *p == '['))
                        Zarn_croak("'/' does not take a repeat count in %s", S_action(sym));
                }
                break;
            }
        }

        // Stored last: the modifier and count steps above still needed the old position or worked
        // on the local p.
        sym->cursor = p;
        sym->code = code;
        return true;
    }
    sym->cursor = p;
    return false;
}

// Adds up the bytes the template would take, starting from 0 for each nested group, so 'X' and the
// '!' alignments inside a group count from that group's own start. Example: "s x!4 l" gives 2, is
// padded to 4, and ends at 8.
static I32 S_measure_struct(pack_sym *sym)
{
    I32 total = 0;

    while (S_next_symbol(sym)) {
        I32 len;
        if (sym->count_kind == COUNT_STAR)
            Zarn_croak("Within []-length '*' not allowed in %s", S_action(sym));
        len = sym->count;
        const U32 code = TYPE_NO_ENDIANNESS(sym->code);
        // Variable-size items count with their minimum, so 'W', 'U' and 'w' add one byte each.
        const unsigned size = S_props(code) & PACK_SIZE_MASK;
        if (size) {
            total += (I32)size * len;
            continue;
        }
        switch (code) {
        // A checksum prefix takes no room of its own.
        case '%':
            break;
        case '(': {
            // A copy again, because the enclosing scan must go on after the ')' with its own
            // cursor and end.
            pack_sym copy = *sym;
            copy.cursor = sym->group_begin;
            copy.end = sym->group_close;
            copy.level++;
            total += S_measure_struct(&copy) * len;
            break;
        }
        // Falls back to a multiple of len: at total 7, "X!4" takes off 7 % 4 = 3 and leaves 4. A
        // zero count is read as 1, which avoids dividing by zero and moves nothing.
        case 'X' | TYPE_SHRIEK:
            if (!len)
                len = 1;
            len = total % len;
            /* FALLTHROUGH */
        case 'X':
            if (total < len)
                Zarn_croak("'X' outside of string in %s", S_action(sym));
            total -= len;
            break;
        // Pads up to a multiple of len: at total 5, "x!4" adds 4 - 1 = 3 and gives 8.
        case 'x' | TYPE_SHRIEK:
            if (!len)
                len = 1;
            if (total % len)
                total += len - total % len;
            break;
        case 'x': case 'a': case 'A': case 'Z':
            total += len;
            break;
        // Counts bits here and hex digits below, both rounded up to whole bytes: "b9" takes 2
        // bytes and "h3" takes 2.
        case 'b': case 'B':
            total += (len + 7) / 8;
            break;
        case 'h': case 'H':
            total += (len + 1) / 2;
            break;
        // The count of 'P' is the length of the data pointed at, so one pointer is added whatever
        // the count.
        case 'P':
            total += (I32)sizeof(char *);
            break;
        // The length of these depends on positions or data that are not known from the template,
        // so they have no size to add.
        case '@': case '@' | TYPE_SHRIEK:
        case '.': case '.' | TYPE_SHRIEK:
        case '/': case 'u':
            Zarn_croak("Within []-length '%c' not allowed in %s",
                       (int)TYPE_NO_MODIFIERS(code), S_action(sym));
        default:
            Zarn_croak("Invalid type '%c' in %s", (int)TYPE_NO_MODIFIERS(code), S_action(sym));
        }
    }
    return total;
}

// Gives the first character outside a comment, or 0 when there is none. White space is not
// skipped, so it counts as the first symbol.
static char S_first_symbol(const char *p, const char *end)
{
    while (p < end) {
        if (*p != '#')
            return *p;
        while (p < end && *p != '\n')
            p++;
        if (p >= end)
            return 0;
        p++;
    }
    return 0;
}

// True when a 'U' appears after something else, or when "U0" appears anywhere: "C0U*" and "U0C"
// need it, "U*" alone does not. The scan goes by characters outside comments, not by parsed items.
static bool S_need_utf8(const char *p, const char *end)
{
    bool seen = false;
    while (p < end) {
        if (*p == '#') {
            while (p < end && *p != '\n')
                p++;
            if (p >= end)
                return false;
            p++;
            continue;
        }
        if (*p == 'U') {
            // Looking one character ahead is guarded by the end, because the template is passed by
            // its bounds.
            if (!seen || (p + 1 < end && p[1] == '0'))
                return true;
        }
        seen = true;
        p++;
    }
    return false;
}

/* ---- UTF-8 helpers shared by the engines ---- */

static inline bool S_is_continuation(U8 c)
{
    return c >= 0x80 && c <= 0xBF;
}

// Turns each byte into the character of the same value: 0xE9 becomes C3 A9. The caller must have
// room for 2 * n bytes; the new end is returned and no NUL is written.
static char *S_bytes_to_uni(const U8 *s, STRLEN n, char *d)
{
    for (STRLEN i = 0; i < n; i++) {
        const U8 b = s[i];
        if (b < 0x80) {
            *d++ = (char)b;
        } else {
            *d++ = (char)(0xC0 | (b >> 6));
            *d++ = (char)(0x80 | (b & 0x3F));
        }
    }
    return d;
}

// Reads count characters as one byte each. If the input ends first it returns false with *sp
// unchanged, though buf may already hold some bytes.
static bool S_uni_to_bytes(const char **sp, const char *end, char *buf, I32 count, U32 code)
{
    // With UTF-8 warnings on, the decoder is strict so that bad input is noticed and reported
    // below; with them off it is lenient and the pass stays quiet.
    const U32 flags = Zarn_ckwarn(packWARN(WARN_UTF8)) ? S_UTF8_CHECK_ONLY
                                                        : (S_UTF8_CHECK_ONLY | S_UTF8_ALLOW_ANY);
    const char *from = *sp;
    const char *s = from;
    bool bad = false, wrapped = false;

    for (I32 i = 0; i < count; i++) {
        if (s >= end)
            return false;
        STRLEN retlen;
        UV val = Zarn_utf8n_to_uvuni((const U8 *)s, (STRLEN)(end - s), &retlen, flags);
        if (retlen == (STRLEN)-1 || retlen == 0) {
            // A malformed character cannot tell its own length, so the table entry for its first
            // byte is used to get past it.
            retlen = ZN_utf8skip[(U8)*s];
            bad = true;
        } else if (val >= 0x100) {
            // Characters above 0xFF lose their high bits: 0x141 is stored as 0x41. One warning is
            // given after the loop, however many there were.
            wrapped = true;
            val &= 0xFF;
        }
        s += retlen;
        *buf++ = (char)val;
    }
    if (bad) {
        /* walk the stretch again so the decoder reports what it found */
        const U32 wflags = Zarn_ckwarn(packWARN(WARN_UTF8)) ? 0 : S_UTF8_ALLOW_ANY;
        // Starts from the old position and makes the same steps as the first pass, now without the
        // check-only flag.
        const char *t = from;
        while (t < s && t < end) {
            STRLEN retlen;
            (void)Zarn_utf8n_to_uvuni((const U8 *)t, (STRLEN)(end - t), &retlen, wflags);
            if (retlen == (STRLEN)-1 || retlen == 0)
                retlen = ZN_utf8skip[(U8)*t];
            t += retlen;
        }
        // Skipping by the table can step beyond a character cut off at the end, and the caller
        // must not get a position outside its string.
        if (s > end)
            s = end;
    }
    if (wrapped)
        Zarn_ck_warner(packWARN((code & TYPE_PACK_CALLER) ? WARN_PACK : WARN_UNPACK),
                       "Character(s) in '%c' format wrapped in %s",
                       (int)TYPE_NO_MODIFIERS(code),
                       (code & TYPE_PACK_CALLER) ? "pack" : "unpack");
    *sp = s;
    return true;
}

/* ---- pointers handed out by 'p' and 'P' ----
 *
 * unpack follows an address only when pack produced it in this process and
 * the value that owns the buffer still has it: the registry keeps a counted
 * reference to each owner, so the buffer cannot be freed under it, and a
 * buffer that moved since no longer matches.  Anything else unpacks as
 * undef instead of reading whatever memory the data names.
 */
typedef struct ptr_entry {
    // The key of the table; null marks an empty slot and ends a probe.
    const char *addr;
    // Holds one counted reference, dropped when the entry is replaced or cleared out.
    SV *owner;
} ptr_entry;

// An open-addressing hash table with linear probing, shared by pack, which adds entries, and
// unpack, which looks them up. It exists from the first registered pointer on.
static ptr_entry *S_ptrs;
static U32 S_ptrs_size;     /* a power of two, or 0 */
// Occupied slots, counted by S_ptr_insert. S_ptr_register keeps it at no more than half the size,
// and the probe loops depend on the empty slots that leaves.
static U32 S_ptrs_count;

// Addresses of allocated buffers tend to share their low bits, so the high bits are folded down
// before the mask picks the slot.
static inline U32 S_ptr_slot(const void *p, U32 mask)
{
    U32 x = (U32)(uintptr_t)p;
    x ^= x >> 16;
    x *= 0x45d9f3bu;
    x ^= x >> 16;
    return x & mask;
}

// Takes over the caller's reference to owner. The table must have an empty slot, or the probe for
// a new address would not end.
static void S_ptr_insert(ptr_entry *tab, U32 size, const char *addr, SV *owner)
{
    U32 i = S_ptr_slot(addr, size - 1);
    while (tab[i].addr && tab[i].addr != addr)
        i = (i + 1) & (size - 1);
    // The address is known already, because its buffer was reused or packed again. The slot is
    // switched to the new owner before the old reference goes, and if both are the same value,
    // just the extra reference is dropped.
    if (tab[i].addr) {
        SV *old = tab[i].owner;
        tab[i].owner = owner;
        SvREFCNT_dec(old);
        return;
    }
    tab[i].addr = addr;
    tab[i].owner = owner;
    S_ptrs_count++;
}

// Records that addr is the buffer of owner. Room is made first: the table is rebuilt as soon as
// one more entry would fill over half of it, so 64 slots take 32 entries before that happens.
static void S_ptr_register(const char *addr, SV *owner)
{
    if ((S_ptrs_count + 1) * 2 > S_ptrs_size) {
        /* Entries whose value only the registry still holds name memory
         * that would otherwise be gone: drop them before growing, so
         * packing pointers to temporaries does not grow without bound. */
        U32 live = 0;
        for (U32 i = 0; i < S_ptrs_size; i++) {
            // A count of 1 means that the registry holds the last reference. Emptying slots like
            // this breaks the probe chains that ran through them, which is why the table is
            // rebuilt below even when its size stays the same.
            if (S_ptrs[i].addr && SvREFCNT(S_ptrs[i].owner) == 1) {
                SvREFCNT_dec(S_ptrs[i].owner);
                S_ptrs[i].addr = NULL;
                S_ptrs[i].owner = NULL;
            } else if (S_ptrs[i].addr) {
                live++;
            }
        }
        // Doubles the table if the live entries would fill about a quarter of it. From 64 slots,
        // 15 live entries give 16 * 4 = 64 and it stays; 16 give 68 and it goes to 128.
        const U32 nsize = !S_ptrs_size ? 64 : (live + 1) * 4 > S_ptrs_size ? S_ptrs_size * 2 : S_ptrs_size;
        // The memory has to come zeroed, since a null addr is what marks a free slot.
        ptr_entry *ntab = (ptr_entry *)Zarn_safesyscalloc(nsize, sizeof(ptr_entry));
        // S_ptr_insert counts the entries again as they move over. Their references move with
        // them, so no reference count changes.
        S_ptrs_count = 0;
        for (U32 i = 0; i < S_ptrs_size; i++)
            if (S_ptrs[i].addr)
                S_ptr_insert(ntab, nsize, S_ptrs[i].addr, S_ptrs[i].owner);
        Zarn_safesysfree(S_ptrs);
        S_ptrs = ntab;
        S_ptrs_size = nsize;
    }
    // The reference added here is the one that S_ptr_insert takes over.
    S_ptr_insert(S_ptrs, S_ptrs_size, addr, SvREFCNT_inc_simple_NN(owner));
}

/* The owner of a registered address whose buffer is still there, or none. */
static SV *S_ptr_owner(const char *addr)
{
    // Before the first registration there is no table, and size - 1 would not be a usable mask.
    if (!S_ptrs_size)
        return NULL;
    U32 i = S_ptr_slot(addr, S_ptrs_size - 1);
    while (S_ptrs[i].addr) {
        if (S_ptrs[i].addr == addr) {
            // A registered value may have been changed since, so its present buffer is compared
            // with the address. If it grew and moved, or is no longer a string, the entry counts
            // as no match.
            SV *o = S_ptrs[i].owner;
            return (SvPOKp(o) && SvPVX(o) == addr) ? o : NULL;
        }
        i = (i + 1) & (S_ptrs_size - 1);
    }
    return NULL;
}

/* ================================================================
 *  pack
 * ================================================================ */

typedef struct pack_out {
    // Its stored length lags behind the cursor while an item is being written; S_out_sync brings
    // the two together.
    SV *cat;
    // A cached copy of the buffer address. Whatever can grow or replace the buffer makes it and
    // cur stale, and S_out_reload has to follow.
    char *start;
    char *cur;
} pack_out;

// Writes the NUL at the cursor without claiming room for it, which relies on S_grow leaving one
// spare byte.
static inline void S_out_sync(pack_out *o)
{
    *o->cur = '\0';
    SvCUR_set(o->cat, (STRLEN)(o->cur - o->start));
}

// Takes the cursor from the stored length, so a sync must come before the step that moved the
// buffer, or the bytes written since the last sync would be lost.
static inline void S_out_reload(pack_out *o)
{
    o->start = SvPVX(o->cat);
    o->cur = o->start + SvCUR(o->cat);
}

/* Sizes are worked out in 64 bits: counts reach 2147483639 and item sizes
 * multiply them, which would wrap a 32-bit length. */
static const U64 S_MAX_BUFFER = 0x7FFFFFF0u;

static char *S_sv_exp_grow(SV *sv, U64 needed)
{
    const U64 cur = SvCUR(sv);
    const U64 len = SvLEN(sv);
    // The free room must be strictly larger than what is needed, which leaves a byte over.
    if (len > cur && len - cur > needed)
        return SvPVX(sv);
    // Grows by at least the present size, so many small pushes do not copy the buffer each time.
    // With len 100, a need of 10 asks for 201 bytes and a need of 500 for 601.
    const U64 extend = needed > len ? needed : len;
    const U64 want = len + extend + 1;
    if (want > S_MAX_BUFFER)
        Zarn_croak("panic: memory wrap");
    return Zarn_sv_grow(sv, (STRLEN)want);
}

/* Make room for n more bytes at the cursor (twice that in character mode). */
static void S_grow(pack_out *o, bool utf8, U64 n)
{
    // In character mode a byte of 0x80 or above becomes two, so the worst case is twice the count.
    const U64 need = utf8 ? 2 * n : n;
    if (need > S_MAX_BUFFER) {
        S_out_sync(o);
        Zarn_croak("panic: memory wrap");
    }
    // The extra 1 and the >= keep a place for the trailing NUL that S_out_sync stores at the
    // cursor.
    if ((U64)(o->cur - o->start) + need + 1 >= SvLEN(o->cat)) {
        S_out_sync(o);
        S_sv_exp_grow(o->cat, need + 1);
        S_out_reload(o);
    }
}

// In character mode each byte goes out as the character of that value; otherwise the bytes are
// copied as they are. It makes its own room, so a caller's earlier bulk S_grow just saves repeated
// growth.
static void S_push_bytes(pack_out *o, bool utf8, const char *s, STRLEN n)
{
    S_grow(o, utf8, n);
    if (utf8) {
        o->cur = S_bytes_to_uni((const U8 *)s, n, o->cur);
    } else {
        memcpy(o->cur, s, n);
        o->cur += n;
    }
}

static inline void S_push_byte(pack_out *o, bool utf8, char c)
{
    S_push_bytes(o, utf8, &c, 1);
}

/* Store a fixed-size value in the byte order the code asks for. */
static void S_push_ordered(pack_out *o, bool utf8, U32 code, const void *native, STRLEN n)
{
    // Holds the largest fixed item, a double, so n must not exceed 8.
    char buf[8];
    memcpy(buf, native, n);
    /* the host is little-endian: '>' reverses */
    if (code & TYPE_BIG_ENDIAN) {
        // Swapping the ends inward reverses the bytes: 01 02 03 04 becomes 04 03 02 01.
        for (STRLEN i = 0; i < n / 2; i++) {
            char t = buf[i];
            buf[i] = buf[n - 1 - i];
            buf[n - 1 - i] = t;
        }
    }
    S_push_bytes(o, utf8, buf, n);
}

// Changes the whole output from bytes to the same text in UTF-8 and moves the start marks of the
// open levels along. It returns at once if the target is flagged already. The caller's lookahead
// is not on the outer chain, so callers that made one copy the new offset into it.
static void S_marked_upgrade(pack_out *o, pack_sym *sym)
{
    SV *sv = o->cat;
    if (SvUTF8(sv))
        return;
    S_out_sync(o);
    const U8 *s = (const U8 *)SvPVX(sv);
    const STRLEN len = SvCUR(sv);
    STRLEN prefix = 0;
    while (prefix < len && s[prefix] < 0x80)
        prefix++;
    // Pure ASCII has the same bytes in both forms, so setting the flag is enough and buffer and
    // marks stay put.
    if (prefix == len) {
        SvUTF8_on(sv);
        return;
    }
    // The ASCII prefix keeps its size, each later byte may double, and one byte is for the NUL.
    const STRLEN newlen = prefix + 2 * (len - prefix) + 1;
    char *buf = (char *)Zarn_safesysmalloc(newlen);
    memcpy(buf, s, prefix);
    char *d = S_bytes_to_uni(s + prefix, len - prefix, buf + prefix);
    *d = '\0';

    /* translate every open level's start mark into the new buffer */
    for (pack_sym *g = sym; g; g = g->outer) {
        STRLEN off = g->group_offset;
        if (off > len)
            Zarn_croak("panic: marks beyond string end");
        // A mark moves by one for each byte before it that became two. With bytes 41 E9 42 and a
        // mark at 2, extra is 1 and the mark goes to 3, still in front of the 42.
        STRLEN extra = 0;
        for (STRLEN i = prefix; i < off; i++)
            if (s[i] >= 0x80)
                extra++;
        g->group_offset = off + extra;
    }

    // The old buffer is given up only now, because the mark translation above still read it
    // through s. Any offset into the allocation must be undone before the buffer is freed.
    SvOOK_off(sv);
    SvPV_free(sv);
    SvPV_set(sv, buf);
    SvCUR_set(sv, (STRLEN)(d - buf));
    SvLEN_set(sv, newlen);
    SvUTF8_on(sv);
    S_out_reload(o);
}

// Writes one uuencoded line: a length character, four characters for every three bytes, and a
// newline. The caller provides the room, and n may be at most 63 because it indexes the alphabet.
// The bytes of "Cat" become "#0V%T".
static void S_doencodes(pack_out *o, const U8 *s, STRLEN n)
{
    char *d = o->cur;
    *d++ = S_uuemap[n];
    while (n >= 3) {
        *d++ = S_uuemap[s[0] >> 2];
        *d++ = S_uuemap[((s[0] << 4) & 0x30) | (s[1] >> 4)];
        *d++ = S_uuemap[((s[1] << 2) & 0x3C) | (s[2] >> 6)];
        *d++ = S_uuemap[s[2] & 0x3F];
        s += 3;
        n -= 3;
    }
    // One or two bytes left over still make a full group of four. The missing positions hold the
    // character for 0, and the length character tells the reader how many bytes are real.
    if (n > 0) {
        const U8 b0 = s[0];
        const U8 b1 = n > 1 ? s[1] : 0;
        *d++ = S_uuemap[b0 >> 2];
        *d++ = S_uuemap[((b0 << 4) & 0x30) | (b1 >> 4)];
        *d++ = S_uuemap[n > 1 ? ((b1 << 2) & 0x3C) : 0];
        *d++ = S_uuemap[0];
    }
    *d++ = '\n';
    o->cur = d;
}

/* The digits of a decimal string, or none when it is not an unsigned integer. */
static SV *S_is_an_int(const char *s, STRLEN len)
{
    // The copy serves as the output buffer: digits are only dropped, so the result fits.
    SV *result = Zarn_newSVpvn(s, len);
    char *out = SvPVX(result);
    const char *end = s + len;
    bool skip = false, seen_digit = false;

    // A NUL ends the number in the same way as the end of the string.
    while (s < end && *s) {
        const char c = *s++;
        if (c == ' ')
            continue;
        // A plus sign is accepted before the first digit; after one it makes the string invalid.
        if (c == '+') {
            if (seen_digit)
                goto fail;
            continue;
        }
        if (S_is_digit(c)) {
            seen_digit = true;
            if (!skip)
                *out++ = c;
            continue;
        }
        // Digits after the point are dropped, so "12.75" yields "12". Anything else, such as '-'
        // or an 'e', fails.
        if (c == '.') {
            skip = true;
            continue;
        }
        goto fail;
    }
    *out = '\0';
    SvCUR_set(result, (STRLEN)(out - SvPVX(result)));
    return result;
fail:
    SvREFCNT_dec(result);
    return NULL;
}

// Divides a decimal string by 128 in place and returns the remainder; done tells that the quotient
// has become zero. From "300" it leaves "002" and returns 44, and the next call returns 2 with
// done set.
static int S_div128(SV *pnum, bool *done)
{
    char *s = SvPVX(pnum);
    char *end = s + SvCUR(pnum);
    int r = 0;
    *done = true;
    for (; s < end; s++) {
        // r is at most 127, so i is at most 1279 and the quotient is a single digit.
        const int i = r * 10 + (*s - '0');
        const int q = i / 128;
        r = i % 128;
        if (q)
            *done = false;
        *s = (char)('0' + q);
    }
    return r;
}

// Writes a number in base 128, highest digit first, with the top bit set on all bytes but the
// last; 300 comes out as 82 2C. Integers, decimal strings and large floats take separate routes so
// that no digits are lost to rounding.
static void S_pack_ber(pack_out *o, bool utf8, SV *fromstr)
{
    NV anv = SvNV(fromstr);
    if (anv < 0) {
        S_out_sync(o);
        Zarn_croak("Cannot compress negative numbers in pack");
    }
    if (SvIOK(fromstr) || anv < 4294967296.0) {
        // Five groups of seven bits hold any value below 2 to the 32nd. The digits come out lowest
        // first, so the buffer is filled from its end.
        char buf[5];
        char *in = buf + sizeof(buf);
        UV auv = SvUV(fromstr);
        // Testing at the bottom makes zero come out as one byte.
        do {
            *--in = (char)((auv & 0x7F) | 0x80);
            auv >>= 7;
        } while (auv);
        // The lowest digit is the last byte written out, and its clear top bit ends the number.
        buf[sizeof(buf) - 1] &= 0x7F;
        S_push_bytes(o, utf8, in, (STRLEN)(buf + sizeof(buf) - in));
        return;
    }
    // A number too big for an integer is taken from its decimal text when it has one, because the
    // float would have lost the low digits.
    if (SvPOKp(fromstr) || !SvNOKp(fromstr)) {
        STRLEN len;
        const char *from = SvPV_const(fromstr, len);
        SV *norm = S_is_an_int(from, len);
        if (!norm) {
            S_out_sync(o);
            Zarn_croak("Can only compress unsigned integers in pack");
        }
        STRLEN ndig = SvCUR(norm);
        /* each base-128 digit takes at least two decimal digits' worth */
        char *result = (char *)Zarn_safesysmalloc(ndig + 2);
        char *in = result + ndig + 2;
        bool done;
        do {
            *--in = (char)(S_div128(norm, &done) | 0x80);
        } while (!done);
        result[ndig + 1] &= 0x7F;
        SvREFCNT_dec(norm);
        S_push_bytes(o, utf8, in, (STRLEN)(result + ndig + 2 - in));
        Zarn_safesysfree(result);
        return;
    }
    {
        // 155 bytes carry 1085 bits, more than the 1024 a finite double can need. An infinite
        // value never gets down to zero and ends in the croak when the buffer is full.
        char buf[155];
        char *in = buf + sizeof(buf);
        anv = floor(anv);
        do {
            // The factor is exactly 1/128, a power of two, so the scaling adds no rounding error
            // of its own.
            const NV next = floor(anv * 0.0078125);
            if (in <= buf) {
                S_out_sync(o);
                Zarn_croak("Cannot compress integer in pack");
            }
            *--in = (char)((unsigned char)(anv - next * 128) | 0x80);
            anv = next;
        } while (anv > 0);
        buf[sizeof(buf) - 1] &= 0x7F;
        S_push_bytes(o, utf8, in, (STRLEN)(buf + sizeof(buf) - in));
    }
}

/* Move the write position to `to` (character-aware moves were resolved by
 * the caller); shrinking below a level's start pulls the marks in. */
static void S_move_to(pack_out *o, pack_sym *sym, pack_sym *lookahead, char *to)
{
    // The distance is taken before growing, because growth may move the buffer and leave `to`
    // pointing into the old one.
    if (to > o->cur) {
        const STRLEN n = (STRLEN)(to - o->cur);
        S_grow(o, false, n);
        memset(o->cur, 0, n);
        o->cur += n;
        return;
    }
    o->cur = to;
    const STRLEN newlen = (STRLEN)(o->cur - o->start);
    // When the text is cut below the start of a group, that group now starts at the new end. Going
    // outward the starts do not increase, so the walk can stop at the first one that still fits.
    if (newlen < sym->group_offset) {
        for (pack_sym *g = sym; g && g->group_offset > newlen; g = g->outer)
            g->group_offset = newlen;
        // lookahead replaces *sym after the item, so the corrected start has to be put there as
        // well.
        lookahead->group_offset = newlen;
    }
}

// Moves the write position back by len characters, or bytes outside character mode, and drops what
// lay behind it. Reaching the start of the output too early croaks.
static void S_back_up(pack_out *o, pack_sym *sym, pack_sym *lookahead, bool utf8, I32 len, int letter)
{
    char *p = o->cur;
    if (utf8) {
        while (len > 0) {
            if (p <= o->start)
                Zarn_croak("'%c' outside of string in pack", letter);
            --p;
            // Continuation bytes belong to the character in front of them, so the walk goes on to
            // its first byte before one step is counted.
            while (S_is_continuation((U8)*p)) {
                if (p <= o->start)
                    Zarn_croak("'%c' outside of string in pack", letter);
                --p;
            }
            len--;
        }
    } else {
        if (o->cur - o->start < len)
            Zarn_croak("'%c' outside of string in pack", letter);
        p -= len;
    }
    S_move_to(o, sym, lookahead, p);
}

/* Distance-based positioning of '@' and '.': from `base`, len characters
 * or bytes; a negative distance moves back. */
static void S_position(pack_out *o, pack_sym *sym, pack_sym *lookahead, bool utf8, bool shriek,
                       char *base, I32 len, int letter)
{
    // Several croaks follow, and the target must have its right length when one of them fires.
    S_out_sync(o);
    // With '!' the distance is in bytes even when the output holds characters.
    if (utf8 && !shriek) {
        if (len >= 0) {
            char *p = base;
            // Walks from the base over text already written. Either the distance runs out and the
            // text is cut there, or the text runs out and the rest is filled.
            while (len && p < o->cur) {
                p += ZN_utf8skip[(U8)*p];
                len--;
            }
            if (p > o->cur)
                Zarn_croak("Malformed UTF-8 string in pack");
            // What remains is the number of characters that are missing. A NUL takes one byte in
            // UTF-8 too, so the count serves as a byte count.
            if (len) {
                S_grow(o, false, (STRLEN)len);
                memset(o->cur, 0, (STRLEN)len);
                o->cur += len;
            } else if (p < o->cur) {
                S_move_to(o, sym, lookahead, p);
            }
        } else {
            /* back from the base, by characters */
            char *save = o->cur;
            // S_back_up counts from the cursor, so the cursor is put on the base first; whatever
            // lay after the base is dropped with it.
            o->cur = base;
            S_back_up(o, sym, lookahead, true, -len, letter);
            if (o->cur > save)
                o->cur = save;
        }
    } else {
        // len may be negative here, and the test against the start catches a move too far back.
        char *to = base + len;
        if (to < o->start)
            Zarn_croak("'%c' outside of string in pack", letter);
        S_move_to(o, sym, lookahead, to);
    }
}

// Where an item's value comes from: a length prepared for '/' goes first and does not use up an
// argument, then the argument list, and after its end the empty false value, so missing arguments
// pack as "" or 0. It changes items and beglist, so use it once per value.
#define NEXTFROM (lengthcode ? lengthcode : (items > 0 ? (items--, *beglist++) : &ZN_sv_no))

// Packs the arguments for one template level and returns the first one it did not use, which lets
// a group's caller go on from there. The levels share sym, and on return it has moved past the
// level's last item.
static SV **S_pack_rec(SV *cat, pack_sym *sym, SV **beglist, SV **endlist)
{
    pack_sym lookahead;
    I32 items = (I32)(endlist - beglist);
    bool found = S_next_symbol(sym);
    bool utf8 = (sym->flags & PACKF_PARSE_UTF8) != 0;
    const bool warn_utf8 = Zarn_ckwarn(packWARN(WARN_UTF8));
    pack_out out;
    pack_out *o = &out;

    out.cat = cat;
    S_out_reload(o);

    // A template that opens with 'U' produces a character string: the target is flagged, and utf8
    // is then false so that 'U' writes its encoded bytes straight in. PACKF_DO_UTF8 lets a later
    // "C0" go back to characters.
    if (sym->level == 0 && found && TYPE_NO_MODIFIERS(sym->code) == 'U') {
        S_marked_upgrade(o, sym);
        sym->flags |= PACKF_DO_UTF8;
        utf8 = false;
    }
    // Set after the possible upgrade above, which can change the length.
    sym->group_offset = SvCUR(cat);

    while (found) {
        SV *lengthcode = NULL;
        const U32 datumtype = sym->code;
        const int letter = (int)TYPE_NO_MODIFIERS(datumtype);
        const int howlen = sym->count_kind;
        I32 len;

        // '*' means as many as there are arguments left, but 0 for the letters that take none by
        // count. The string and digit items look at howlen again and use the length of their
        // value.
        if (howlen == COUNT_STAR)
            len = strchr("@Xxu", letter) ? 0 : items;
        else
            len = sym->count;

        const unsigned char props = S_props(datumtype);
        // Reserves the whole run of a fixed-size item at once, worked out in 64 bits.
        // Variable-size items make room as they go.
        if (len && props && !(props & PACK_SIZE_VARIABLE)) {
            S_grow(o, utf8, (U64)(props & PACK_SIZE_MASK) * (U64)len);
        }

        // The next item is scanned before this one is packed, because a '/' needs it to work out
        // the length. The scan is done on a copy: sym keeps the current item until the end of the
        // round.
        lookahead = *sym;
        found = S_next_symbol(&lookahead);

        if (sym->flags & PACKF_SLASH) {
            I32 count;
            if (!found)
                Zarn_croak("Code missing after '/' in pack");
            // For strings the length is that of the value which the next item will pack, so the
            // argument is looked at but not used up here.
            if (strchr("aAZ", (int)TYPE_NO_MODIFIERS(lookahead.code))) {
                if (lookahead.count_kind == COUNT_NUMBER) {
                    count = lookahead.count;
                } else {
                    if (items > 0) {
                        SV *v = *beglist;
                        // Reading such a value runs code and may give a different result each
                        // time. A plain copy takes its place in the argument list, so that the
                        // length written and the string packed come from one reading.
                        if (SvGMAGICAL(v) || SvAMAGIC(v)) {
                            STRLEN l;
                            const char *pv = SvPV_const(v, l);
                            SV *copy = sv_2mortal(Zarn_newSVpvn(pv, l));
                            if (SvUTF8(v))
                                SvUTF8_on(copy);
                            *beglist = v = copy;
                        }
                        // Counts characters for a character string, to match how the string item
                        // will count them.
                        count = S_DO_UTF8(v) ? (I32)Zarn_sv_len_utf8(v) : (I32)Zarn_sv_len(v);
                    } else {
                        count = 0;
                    }
                    // The terminating NUL is part of the field: "n/Z*" with "abc" writes the
                    // length 4, then "abc" and a NUL.
                    if (TYPE_NO_MODIFIERS(lookahead.code) == 'Z')
                        count++;
                }
            } else {
                // For other items, groups included, the length is the number of arguments left, or
                // the written count if that is smaller.
                count = items;
                if (lookahead.count_kind == COUNT_NUMBER && lookahead.count < items)
                    count = lookahead.count;
            }
            // The next item then runs with exactly the count that was announced, whether it was
            // written with '*', a number or nothing.
            lookahead.count_kind = COUNT_NUMBER;
            lookahead.count = count;
            // NEXTFROM hands this to the current item, which packs it in its own format.
            lengthcode = sv_2mortal(Zarn_newSViv(count));
        }

        switch (TYPE_NO_ENDIANNESS(datumtype)) {
        default:
            S_out_sync(o);
            Zarn_croak("Invalid type '%c' in pack", letter);
        case '%':
            S_out_sync(o);
            Zarn_croak("'%%' may not be used in pack");

        case '.' | TYPE_SHRIEK:
        case '.': {
            char *base;
            // Picks the place to measure from: '*' is the start of the output, 0 the current
            // position, 1 the innermost group, 2 the one around it and so on. A count beyond the
            // outermost level also means the start.
            if (howlen == COUNT_STAR) {
                base = o->start;
            } else if (len == 0) {
                base = o->cur;
            } else {
                pack_sym *g = sym;
                while (--len && g)
                    g = g->outer;
                base = g ? o->start + g->group_offset : o->start;
            }
            SV *fromstr = NEXTFROM;
            const I32 dist = (I32)SvIV(fromstr);
            S_position(o, sym, &lookahead, utf8, (datumtype & TYPE_SHRIEK) != 0, base, dist, letter);
            break;
        }
        case '@' | TYPE_SHRIEK:
        case '@':
            // Counts from the start of the innermost group and not from the start of the output.
            // Text beyond the new position is cut, and a gap is filled with NULs.
            S_position(o, sym, &lookahead, utf8, (datumtype & TYPE_SHRIEK) != 0,
                       o->start + sym->group_offset, len, letter);
            break;

        case '(': {
            // sym is reused for the level inside, and each repetition needs the group's bounds
            // again after the scan has overwritten them.
            pack_sym saved = *sym;
            // Just the byte order that no enclosing group has set yet, so that leaving this group
            // does not clear what an outer one asked for.
            const U32 group_mods = TYPE_MODIFIERS(datumtype & ~sym->flags) & TYPE_ENDIANNESS_MASK;
            sym->flags |= group_mods;
            sym->end = saved.group_close;
            // The outer link goes to lookahead and not to saved, because lookahead becomes *sym
            // after the group. If the output is upgraded or cut inside, the start mark of this
            // level is corrected in the copy that lives on.
            sym->outer = &lookahead;
            sym->level++;
            while (len-- > 0) {
                if (howlen == COUNT_STAR && beglist >= endlist)
                    break;
                // The inner call takes its starting mode from this flag. A "U0" or "C0" inside a
                // group changes the inner call's own variable and so ends with that repetition.
                if (utf8)
                    sym->flags |= PACKF_PARSE_UTF8;
                else
                    sym->flags &= ~PACKF_PARSE_UTF8;
                const bool was_utf8 = SvUTF8(cat) != 0;
                sym->cursor = saved.group_begin;
                // The inner call reads its cursor from the target's stored length, so the length
                // must be right before it starts and is read back after it.
                S_out_sync(o);
                /* values a '/' length hands to a group are counted by it */
                SV **const used_before = beglist;
                const STRLEN len_before = SvCUR(cat);
                beglist = S_pack_rec(cat, sym, beglist, endlist);
                S_out_reload(o);
                /* nothing taken and nothing written: further repetitions
                 * would do the same */
                if (beglist == used_before && SvCUR(cat) == len_before)
                    break;
                // If something inside turned the output into characters, the rest of this level
                // has to write characters as well.
                if (SvUTF8(cat) && !was_utf8)
                    utf8 = true;
                if (howlen == COUNT_STAR && beglist >= endlist)
                    break;
            }
            // The group has used arguments without touching this level's count.
            items = (I32)(endlist - beglist);
            lookahead.flags = sym->flags & ~group_mods;
            break;
        }

        case 'X' | TYPE_SHRIEK:
            if (!len)
                len = 1;
            if (utf8) {
                /* the end of the last whole group of len characters */
                char *p = o->start, *last = o->start;
                I32 n = 0;
                while (p < o->cur) {
                    p += ZN_utf8skip[(U8)*p];
                    if (++n == len) {
                        n = 0;
                        last = p;
                    }
                }
                if (last > o->cur) {
                    S_out_sync(o);
                    Zarn_croak("Malformed UTF-8 string in pack");
                }
                // Text after the last complete group of len characters is dropped; with fewer than
                // len characters written, that is all of it.
                S_move_to(o, sym, &lookahead, last);
                break;
            }
            // The surplus over a multiple of len becomes the distance for 'X': at 10 bytes, "X!4"
            // goes back 2.
            len = (I32)((o->cur - o->start) % len);
            /* FALLTHROUGH */
        case 'X':
            S_out_sync(o);
            if (len > 0)
                S_back_up(o, sym, &lookahead, utf8, len, 'X');
            break;

        case 'x' | TYPE_SHRIEK: {
            if (!len)
                len = 1;
            // Alignment counts from the start of the output, in characters when in character mode.
            // At position 5, "x!4" adds 3.
            I32 pos;
            if (utf8) {
                pos = 0;
                for (const char *p = o->start; p < o->cur; p += ZN_utf8skip[(U8)*p])
                    pos++;
            } else {
                pos = (I32)(o->cur - o->start);
            }
            len = (pos % len) ? len - pos % len : 0;
        }
            /* FALLTHROUGH */
        case 'x':
            if (len > 0) {
                // NULs take one byte in either mode, so there is no need to double the room.
                S_grow(o, false, (STRLEN)len);
                memset(o->cur, 0, (STRLEN)len);
                o->cur += len;
            }
            break;

        case 'A': case 'Z': case 'a': {
            SV *fromstr = NEXTFROM;
            STRLEN fromlen;
            const char *aptr = SvPV_const(fromstr, fromlen);
            if (S_DO_UTF8(fromstr)) {
                const char *s, *end;
                // The first character string met in byte mode turns the whole output into
                // characters. An output that is flagged already but in byte mode, as after "U0",
                // stays so, and the string is brought down to bytes further on.
                if (!utf8 && !SvUTF8(cat)) {
                    S_marked_upgrade(o, sym);
                    lookahead.flags |= PACKF_DO_UTF8;
                    // The upgrade may have moved this level's start, and lookahead was copied
                    // before that.
                    lookahead.group_offset = sym->group_offset;
                    utf8 = true;
                }
                if (howlen == COUNT_STAR) {
                    if (utf8)
                        goto string_copy;
                    // Large enough for the walk to reach the end, as there are never more
                    // characters than bytes; the real length is put in after the walk.
                    len = (I32)fromlen + 1;
                }
                s = aptr;
                end = aptr + fromlen;
                // 'Z' keeps one place for its NUL, so it takes one character less.
                I32 want = letter == 'Z' ? len - 1 : len;
                while (want > 0 && s < end) {
                    s += ZN_utf8skip[(U8)*s];
                    want--;
                }
                if (s > end) {
                    S_out_sync(o);
                    Zarn_croak("Malformed UTF-8 string in pack");
                }
                if (utf8) {
                    /* walked bytes, then fill for the missing characters */
                    len = want + (letter == 'Z' ? 1 : 0);
                    // Turns the count from characters into bytes for the shared copy below. "A5"
                    // with two 2-byte characters walks 4 bytes and misses 3 characters, so len
                    // becomes 7: 4 bytes copied and 3 spaces.
                    fromlen = (STRLEN)(s - aptr);
                    len += (I32)fromlen;
                    goto string_copy;
                }
                // The output takes one byte per character here, so the field is measured in
                // characters walked.
                I32 walked = (letter == 'Z' ? len - 1 : len) - want;
                if (howlen == COUNT_STAR)
                    len = walked + (letter == 'Z' ? 1 : 0);
                S_grow(o, false, (STRLEN)len);
                if (!S_uni_to_bytes(&aptr, end, o->cur, walked, (U32)letter | TYPE_PACK_CALLER)) {
                    S_out_sync(o);
                    Zarn_croak("panic: predicted utf8 length not available");
                }
                o->cur += walked;
                len -= walked;
            } else if (utf8) {
                if (howlen == COUNT_STAR)
                    len = (I32)fromlen + (letter == 'Z' ? 1 : 0);
                // The value is cut to the field, and 'Z' gives up one more byte so that a NUL
                // still follows: "Z3" with "abcd" stores "ab" and a NUL.
                if (len <= (I32)fromlen) {
                    fromlen = (STRLEN)len;
                    if (letter == 'Z' && fromlen > 0)
                        fromlen--;
                }
                // Each byte of the value may double, while the fill characters are one byte each.
                S_grow(o, false, (U64)fromlen * 2 + (U64)(len - (I32)fromlen));
                len -= (I32)fromlen;
                o->cur = S_bytes_to_uni((const U8 *)aptr, fromlen, o->cur);
            } else {
            string_copy:
                // Reached both for bytes into a byte output and by jump for characters into a
                // character output. In both cases the bytes can be copied unchanged, and len is a
                // byte count.
                if (howlen == COUNT_STAR)
                    len = (I32)fromlen + (letter == 'Z' ? 1 : 0);
                if (len <= (I32)fromlen) {
                    fromlen = (STRLEN)len;
                    if (letter == 'Z' && fromlen > 0)
                        fromlen--;
                }
                S_grow(o, false, (STRLEN)len);
                memcpy(o->cur, aptr, fromlen);
                o->cur += fromlen;
                len -= (I32)fromlen;
            }
            if (len > 0) {
                // len is now what the value left unfilled. 'A' pads with spaces, 'a' and 'Z' with
                // NULs.
                memset(o->cur, letter == 'A' ? ' ' : '\0', (STRLEN)len);
                o->cur += len;
            }
            if (ZN_tainting && ZN_tainted) {
                S_out_sync(o);
                Zarn_sv_taint(cat);
            }
            break;
        }

        case 'B': case 'b': case 'H': case 'h': {
            SV *fromstr = NEXTFROM;
            STRLEN fromlen;
            const char *str = SvPV_const(fromstr, fromlen);
            const char *end = str + fromlen;
            const bool from_utf8 = S_DO_UTF8(fromstr);
            const bool bits = letter == 'B' || letter == 'b';
            // '*' takes one digit per byte of the value.
            if (howlen == COUNT_STAR)
                len = (I32)fromlen;
            // The number of bytes the field takes, rounded up. It is compared with the bytes
            // written at the end to pad a value that is too short.
            const U64 field = bits ? ((U64)len + 7) / 8 : ((U64)len + 1) / 2;
            S_grow(o, utf8, field);
            I32 use = len;
            if ((STRLEN)use > fromlen)
                use = (I32)fromlen;
            const U32 dflags = warn_utf8 ? 0 : S_UTF8_ALLOW_ANY;
            unsigned acc = 0;
            I32 i;
            U64 written = 0;
            for (i = 0; i < use; i++) {
                UV c;
                if (from_utf8) {
                    STRLEN retlen;
                    if (str >= end)
                        break;
                    c = Zarn_utf8n_to_uvuni((const U8 *)str, (STRLEN)(end - str), &retlen,
                                            dflags | S_UTF8_CHECK_ONLY);
                    if (retlen == (STRLEN)-1 || retlen == 0) {
                        S_out_sync(o);
                        Zarn_croak("Malformed UTF-8 string in pack");
                    }
                    str += retlen;
                } else {
                    c = (U8)*str++;
                }
                // Only the lowest bit of each character counts, which makes '0' and '1' work as
                // expected. "10110000" gives 0xB0 with 'B', first digit highest, and 0x0D with
                // 'b', first digit lowest.
                if (bits) {
                    if (letter == 'B')
                        acc |= (unsigned)(c & 1) << (7 - (i & 7));
                    else
                        acc |= (unsigned)(c & 1) << (i & 7);
                    if ((i & 7) == 7) {
                        S_push_byte(o, utf8, (char)acc);
                        written++;
                        acc = 0;
                    }
                } else {
                    // Letters get 9 added before the low four bits are taken: 'a' (0x61) becomes
                    // 0x6A and so 10. Other characters give their low four bits as they are.
                    const unsigned d = (c < 256 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                                       ? (unsigned)((c + 9) & 15) : (unsigned)(c & 15);
                    if (letter == 'H')
                        acc |= (i & 1) ? d : d << 4;
                    else
                        acc |= (i & 1) ? d << 4 : d;
                    if (i & 1) {
                        S_push_byte(o, utf8, (char)acc);
                        written++;
                        acc = 0;
                    }
                }
            }
            // A last byte that was only begun still goes out, with its unused positions zero.
            if ((bits && (i & 7)) || (!bits && (i & 1))) {
                S_push_byte(o, utf8, (char)acc);
                written++;
            }
            // A written count fixes the width: "H4" with "1" gives 10 00. With '*' the value alone
            // decides.
            if (howlen != COUNT_STAR) {
                while (written < field) {
                    S_push_byte(o, utf8, '\0');
                    written++;
                }
            }
            break;
        }

        case 'c':
            while (len-- > 0) {
                SV *fromstr = NEXTFROM;
                const IV aiv = SvIV(fromstr);
                // Out-of-range values are still packed, by their low eight bits; the warning is
                // all that tells.
                if (aiv < -128 || aiv > 127)
                    Zarn_ck_warner(packWARN(WARN_PACK), "Character in 'c' format wrapped in pack");
                S_push_byte(o, utf8, (char)(aiv & 0xFF));
            }
            break;
        case 'C':
            // "C0" packs nothing. It goes back to character mode, but only if the output is in
            // UTF-8.
            if (len == 0) {
                utf8 = (sym->flags & PACKF_DO_UTF8) != 0;
                break;
            }
            while (len-- > 0) {
                SV *fromstr = NEXTFROM;
                const IV aiv = SvIV(fromstr);
                if (aiv < 0 || aiv > 255)
                    Zarn_ck_warner(packWARN(WARN_PACK), "Character in 'C' format wrapped in pack");
                S_push_byte(o, utf8, (char)(aiv & 0xFF));
            }
            break;
        case 'W':
            while (len-- > 0) {
                SV *fromstr = NEXTFROM;
                UV auv = SvUV(fromstr);
                if (S_IN_BYTES)
                    auv &= 0xFF;
                if (utf8) {
                    // The encoder writes directly at the cursor, so the room has to be there
                    // before the call.
                    S_grow(o, false, 13);
                    o->cur = (char *)Zarn_uvuni_to_utf8_flags((U8 *)o->cur, auv,
                                                              warn_utf8 ? 0 : S_UNICODE_ALLOW_ANY);
                } else if (auv >= 0x100) {
                    // The first value that does not fit a byte turns the whole output into
                    // characters, and later items go on in that mode. If the output is flagged
                    // already and in byte mode, the value is wrapped instead.
                    if (!SvUTF8(cat)) {
                        S_marked_upgrade(o, sym);
                        lookahead.flags |= PACKF_DO_UTF8;
                        lookahead.group_offset = sym->group_offset;
                        utf8 = true;
                        S_grow(o, false, 13);
                        o->cur = (char *)Zarn_uvuni_to_utf8_flags((U8 *)o->cur, auv,
                                                                  warn_utf8 ? 0 : S_UNICODE_ALLOW_ANY);
                    } else {
                        Zarn_ck_warner(packWARN(WARN_PACK), "Character in 'W' format wrapped in pack");
                        S_push_byte(o, false, (char)(auv & 0xFF));
                    }
                } else {
                    S_push_byte(o, false, (char)auv);
                }
            }
            break;
        case 'U':
            if (len == 0) {
                // "U0" packs nothing: it makes the output UTF-8 and then switches to byte mode, so
                // following items write raw bytes of the encoded text.
                if (!(sym->flags & PACKF_DO_UTF8)) {
                    S_marked_upgrade(o, sym);
                    lookahead.flags |= PACKF_DO_UTF8;
                    lookahead.group_offset = sym->group_offset;
                }
                utf8 = false;
                break;
            }
            while (len-- > 0) {
                SV *fromstr = NEXTFROM;
                const UV auv = SvUV(fromstr);
                U8 buf[16];
                U8 *e = Zarn_uvuni_to_utf8_flags(buf, auv, warn_utf8 ? 0 : S_UNICODE_ALLOW_ANY);
                // In character mode the encoded bytes are each stored as a character of their own;
                // in byte mode they go in as they are and form the one character in a flagged
                // output.
                if (utf8) {
                    S_push_bytes(o, true, (const char *)buf, (STRLEN)(e - buf));
                } else {
                    S_grow(o, false, (STRLEN)(e - buf));
                    memcpy(o->cur, buf, (STRLEN)(e - buf));
                    o->cur += e - buf;
                }
            }
            break;

        case 's' | TYPE_SHRIEK: case 's':
        case 'S' | TYPE_SHRIEK: case 'S':
        case 'n' | TYPE_SHRIEK: case 'n':
        case 'v' | TYPE_SHRIEK: case 'v':
        case 'l' | TYPE_SHRIEK: case 'l':
        case 'i' | TYPE_SHRIEK: case 'i':
        case 'j':
        case 'L' | TYPE_SHRIEK: case 'L':
        case 'I' | TYPE_SHRIEK: case 'I':
        case 'J':
        case 'N' | TYPE_SHRIEK: case 'N':
        case 'V' | TYPE_SHRIEK: case 'V': {
            const STRLEN size = strchr("sSnv", letter) ? 2 : 4;
            // Decides just whether the value is read as IV or UV. Either way the low bytes are
            // stored, so -2 packs as FE FF under 's'.
            const bool is_signed = strchr("snvlij", letter) != NULL;
            /* n N and v V fix the order; the others are native (this host is
             * little-endian) unless modified */
            bool big = (datumtype & TYPE_BIG_ENDIAN) != 0;
            // For these letters the order is part of the format.
            if (letter == 'n' || letter == 'N')
                big = true;
            else if (letter == 'v' || letter == 'V')
                big = false;
            while (len-- > 0) {
                SV *fromstr = NEXTFROM;
                const U32 v = is_signed ? (U32)SvIV(fromstr) : (U32)SvUV(fromstr);
                char b[4];
                // Byte k of the value counts from the lowest. 0x1234 is stored as 34 12, or as 12
                // 34 when big, where index size - 1 - k turns the order around.
                for (STRLEN k = 0; k < size; k++)
                    b[big ? size - 1 - k : k] = (char)(v >> (8 * k));
                S_push_bytes(o, utf8, b, size);
            }
            break;
        }
        case 'f':
            while (len-- > 0) {
                SV *fromstr = NEXTFROM;
                const NV anv = SvNV(fromstr);
                float f;
                // Converting a double that a float cannot hold is undefined in C++, so values
                // beyond the range are set to infinity by hand.
                if (anv > FLT_MAX)
                    f = (float)HUGE_VAL;
                else if (anv < -FLT_MAX)
                    f = (float)-HUGE_VAL;
                else
                    f = (float)anv;
                S_push_ordered(o, utf8, datumtype, &f, 4);
            }
            break;
        case 'd':
        case 'F':
            while (len-- > 0) {
                SV *fromstr = NEXTFROM;
                const double d = (double)SvNV(fromstr);
                S_push_ordered(o, utf8, datumtype, &d, 8);
            }
            break;

        case 'P':
            // The count of 'P' tells unpack how many bytes to read; pack writes a single pointer
            // whatever it says.
            len = 1;
            /* FALLTHROUGH */
        case 'p':
            while (len-- > 0) {
                SV *fromstr = NEXTFROM;
                char *ptr;
                // Magic is fetched once here, and the string is then taken by calls that do not
                // fetch it again.
                if (SvGMAGICAL(fromstr))
                    Zarn_mg_get(fromstr);
                // An undefined value packs as a null pointer, which unpack turns back into undef.
                if (!SvOK(fromstr)) {
                    ptr = NULL;
                } else {
                    // The address of a temporary's buffer is soon useless, hence the warning; the
                    // pointer is packed all the same.
                    if (SvTEMP(fromstr) || (SvPADTMP(fromstr) && !SvREADONLY(fromstr)))
                        Zarn_ck_warner(packWARN(WARN_PACK), "Attempt to pack pointer to temporary value");
                    // Numbers get a string form so that there is a buffer to point at. Anything
                    // else, such as a reference, is forced into a string.
                    if (SvPOK(fromstr) || SvNIOK(fromstr))
                        ptr = (char *)SvPV_nomg_nolen(fromstr);
                    else
                    { STRLEN l; ptr = SvPV_force_flags(fromstr, l, 0); }
                    if (ptr)
                        S_ptr_register(ptr, fromstr);
                }
                // The bytes of the address itself are stored, reversed if '>' asks for it.
                S_push_ordered(o, utf8, datumtype, &ptr, sizeof(ptr));
            }
            break;

        case 'w':
            while (len-- > 0) {
                SV *fromstr = NEXTFROM;
                S_pack_ber(o, utf8, fromstr);
            }
            break;

        case 'u': {
            SV *fromstr = NEXTFROM;
            STRLEN fromlen;
            const char *aptr = SvPV_const(fromstr, fromlen);
            // For a character string the length is wanted in characters, because each is encoded
            // as one byte.
            const bool from_utf8 = S_DO_UTF8(fromstr);
            if (from_utf8)
                fromlen = (STRLEN)Zarn_utf8_length((const U8 *)aptr, (const U8 *)aptr + fromlen);
            if (fromlen == 0)
                break;
            // Counts up to 2, which include '*' (0) and no count (1), mean the usual 45 bytes per
            // line. Larger ones are rounded down to a multiple of 3, so "u10" puts 9 bytes on a
            // line.
            if (len <= 2) {
                len = 45;
            } else {
                len = len / 3 * 3;
                // The line length must fit the 64-character alphabet, and 63 is its highest index
                // as well as a multiple of 3.
                if (len >= 64) {
                    Zarn_ck_warner(packWARN(WARN_PACK), "Field too wide in 'u' format in pack");
                    len = 63;
                }
            }
            // Four characters for each group of three bytes, and two per line for the length and
            // the newline. 100 bytes at 45 a line need 34 * 4 + 3 * 2 = 142.
            const U64 room = ((U64)fromlen + 2) / 3 * 4 + (((U64)fromlen + (U64)len - 1) / (U64)len) * 2;
            S_grow(o, utf8, room);
            const char *end = aptr + SvCUR(fromstr);
            while (fromlen > 0) {
                U8 line[64];
                const STRLEN todo = fromlen > (STRLEN)len ? (STRLEN)len : fromlen;
                const U8 *src;
                if (from_utf8) {
                    if (!S_uni_to_bytes(&aptr, end, (char *)line, (I32)todo, 'u' | TYPE_PACK_CALLER)) {
                        S_out_sync(o);
                        Zarn_croak("panic: string is shorter than advertised");
                    }
                    src = line;
                } else {
                    src = (const U8 *)aptr;
                    aptr += todo;
                }
                if (utf8) {
                    // The longest line, 63 bytes, takes 1 + 84 + 1 = 86 characters. S_doencodes
                    // touches nothing but the cursor, so this stand-alone output needs no target.
                    char enc[90];
                    pack_out tmp = { NULL, enc, enc };
                    S_doencodes(&tmp, src, todo);
                    S_push_bytes(o, true, enc, (STRLEN)(tmp.cur - enc));
                } else {
                    S_grow(o, false, todo / 3 * 4 + 8);
                    S_doencodes(o, src, todo);
                }
                fromlen -= todo;
            }
            break;
        }
        }

        // The target is complete after each item, and only then does the look-ahead become the
        // current item.
        S_out_sync(o);
        *sym = lookahead;
    }
    return beglist;
}
#undef NEXTFROM

ZN_START_EXTERN_C

void Zarn_packlist(SV *cat, const char *pat, const char *patend, SV **beglist, SV **endlist)
{
    pack_sym sym;
    memset(&sym, 0, sizeof(sym));
    sym.cursor = pat;
    sym.end = patend;
    sym.flags = PACKF_PACK;

    // The engine writes through a raw pointer, so a target that is not a plain writable string of
    // its own, for example one that shares its buffer, is first made into one.
    if (SvTYPE(cat) < SVt_PV || !SvPOK(cat) || SvREADONLY(cat) || SvROK(cat)
        || SvIsCOW_shared_hash(cat) || SvFAKE(cat)) {
        STRLEN l;
        (void)Zarn_sv_pvn_force_flags(cat, &l, 0);
    }
    // Existing text in characters is continued in characters; a byte string starts in byte mode.
    if (SvUTF8(cat) && !S_IN_BYTES)
        sym.flags |= PACKF_DO_UTF8 | PACKF_PARSE_UTF8;
    (void)S_pack_rec(cat, &sym, beglist, endlist);
}

ZN_END_EXTERN_C

/* ================================================================
 *  unpack
 * ================================================================ */

static U8 S_uni_to_byte(const char **sp, const char *end, int letter)
{
    // Takes one character as a byte and moves *sp past it. Unlike S_uni_to_bytes, it croaks on
    // malformed input instead of skipping it.
    const U32 flags = Zarn_ckwarn(packWARN(WARN_UTF8)) ? S_UTF8_CHECK_ONLY
                                                        : (S_UTF8_CHECK_ONLY | S_UTF8_ALLOW_ANY);
    STRLEN retlen;
    UV val = Zarn_utf8n_to_uvuni((const U8 *)*sp, (STRLEN)(end - *sp), &retlen, flags);
    if (retlen == (STRLEN)-1 || retlen == 0)
        Zarn_croak("Malformed UTF-8 string in '%c' format in unpack", letter);
    if (val >= 0x100) {
        Zarn_ck_warner(packWARN(WARN_UNPACK), "Character in '%c' format wrapped in unpack", letter);
        val &= 0xFF;
    }
    *sp += retlen;
    return (U8)val;
}

// Reads one character of uuencoded text. If it is malformed or outside ' ' to '`', *sp stays where
// it is and *out is 0, so the caller can treat it as padding and look at it again.
static bool S_next_uni_uu(const char **sp, const char *end, int *out)
{
    STRLEN retlen;
    const UV val = Zarn_utf8n_to_uvuni((const U8 *)*sp, (STRLEN)(end - *sp), &retlen,
                                       S_UTF8_CHECK_ONLY | S_UTF8_ALLOW_ANY);
    if (retlen == (STRLEN)-1 || retlen == 0 || val >= 0x100 || val < 0x20 || val > 0x60) {
        *out = 0;
        return false;
    }
    *out = S_uudmap((unsigned char)val) & 0x3F;
    *sp += retlen;
    return true;
}

// Multiplies a decimal string by 128 and adds m. It takes over sv and may return a different one,
// so the caller must go on with the result. With "0000000002" and 44 the result is "0000000300".
static SV *S_mul128(SV *sv, U8 m)
{
    STRLEN len;
    char *s = SvPV(sv, len);
    // One step can add up to three digits, and the loop below leaves the first digit alone, so
    // there have to be zeros in front to take the carry.
    if (len < 4 || strncmp(s, "0000", 4) != 0) {
        SV *tmp = Zarn_newSVpvn("0000000000", 10);
        Zarn_sv_catsv(tmp, sv);
        SvREFCNT_dec(sv);
        sv = tmp;
        s = SvPV(sv, len);
    }
    char *t = s + len - 1;
    while (t > s && !*t)
        t--;
    while (t > s) {
        // The largest value is 9 * 128 + 127 = 1279, so the carry is at most 127 and fits m.
        const unsigned i = (unsigned)(*t - '0') * 128 + m;
        *t-- = (char)('0' + i % 10);
        m = (U8)(i / 10);
    }
    return sv;
}

/* The bit (B b) or hex (H h) digits of len digits of input; upper-case
 * letters take the high end of each byte first. */
static SV *S_digit_string(const char **sp, const char *strend, bool utf8, int letter, I32 len)
{
    const int width = (letter == 'B' || letter == 'b') ? 1 : 4;
    const int per_byte = 8 / width;
    const unsigned mask = (1u << width) - 1;
    const bool high_first = letter == 'B' || letter == 'H';
    const char *s = *sp;
    // One character for each digit and one for the NUL. Callers cut len to what the input could
    // hold, so a huge count does not ask for a huge string.
    SV *v = Zarn_newSV((STRLEN)len + 1);
    SvPOK_on(v);
    char *d = SvPVX(v);
    U8 bits = 0;
    for (I32 i = 0; i < len; i++) {
        // A new byte is fetched after each 8 bits or 2 hex digits, and the input may end before
        // len is reached.
        if (i % per_byte == 0) {
            if (s >= strend)
                break;
            bits = utf8 ? S_uni_to_byte(&s, strend, letter) : (U8)*s++;
        }
        unsigned digit;
        if (high_first) {
            // Upper-case letters shift digits out at the top, the others at the bottom: 0x1F reads
            // as "1f" with 'H' and as "f1" with 'h'.
            digit = (bits >> (8 - width)) & mask;
            bits = (U8)(bits << width);
        } else {
            digit = bits & mask;
            bits >>= width;
        }
        *d++ = "0123456789abcdef"[digit];
    }
    *d = '\0';
    SvCUR_set(v, (STRLEN)(d - SvPVX(v)));
    *sp = s;
    return v;
}

// The checksum set up by '%' for the item that follows; it belongs to one template level.
typedef struct unpack_sum {
    I32 bits;           /* 0: no checksum pending */
    // Used for integer sums of up to 32 bits. Wrapping does no harm, because the modulus of the
    // result divides 2 to the 32nd.
    U32 cuv;
    // Used for wider sums and for the float items.
    NV cdouble;
} unpack_sum;

// Works through the global stack pointer, so a caller must not keep its own copy of it across the
// call. S_unpack_rec finds out how many values it has pushed from that same global pointer.
static inline void S_push_value(SV *sv)
{
    dSP;
    XPUSHs(sv_2mortal(sv));
    PUTBACK;
}

/* An integer item's value: pushed, or added to the pending checksum. */
static inline void S_take_signed(unpack_sum *sum, IV val)
{
    // sum->bits is 0 when no checksum is pending. A negative value added to cuv wraps, and the
    // final mask gives the right remainder.
    if (!sum->bits)
        S_push_value(Zarn_newSViv(val));
    else if (sum->bits > 32)
        sum->cdouble += (NV)val;
    else
        sum->cuv += (U32)val;
}

static inline void S_take_unsigned(unpack_sum *sum, UV val)
{
    if (!sum->bits)
        S_push_value(Zarn_newSVuv(val));
    else if (sum->bits > 32)
        sum->cdouble += (NV)val;
    else
        sum->cuv += (U32)val;
}

/* Step len characters (utf8) or bytes forward for '@' and 'x'. */
static const char *S_skip_forward(const char *s, const char *strend, I32 len, bool utf8, int letter)
{
    // Going past the end croaks here, whereas pack fills the gap.
    if (!utf8) {
        if (strend - s < len)
            Zarn_croak("'%c' outside of string in unpack", letter);
        return s + len;
    }
    while (len > 0) {
        if (s >= strend)
            Zarn_croak("'%c' outside of string in unpack", letter);
        s += ZN_utf8skip[(U8)*s];
        len--;
    }
    // A character cut off at the end makes the last step overshoot, which is reported and not read
    // past.
    if (s > strend) {
        if (letter == '@')
            Zarn_croak("'@' outside of string with malformed UTF-8 in unpack");
        Zarn_croak("'%c' outside of string in unpack", letter);
    }
    return s;
}

/* Read n raw bytes of a fixed-size item; false when the input ran out. */
static bool S_read_fixed(const char **sp, const char *end, bool utf8, char *buf, STRLEN n, U32 code)
{
    // In character mode each raw byte is stored as one character, so n characters are read and
    // their values collected.
    if (utf8)
        return S_uni_to_bytes(sp, end, buf, (I32)n, code);
    if ((STRLEN)(end - *sp) < n)
        return false;
    memcpy(buf, *sp, n);
    *sp += n;
    return true;
}

// Put together with shifts, so neither the alignment of b nor the order of the host matters.
static U32 S_fetch32(const char *b, U32 code, int order)
{
    /* order: 0 native (or as modified), 'N' big, 'V' little */
    const U8 *u = (const U8 *)b;
    bool big = order == 'N' || (!order && (code & TYPE_BIG_ENDIAN));
    if (big)
        return ((U32)u[0] << 24) | ((U32)u[1] << 16) | ((U32)u[2] << 8) | u[3];
    return ((U32)u[3] << 24) | ((U32)u[2] << 16) | ((U32)u[1] << 8) | u[0];
}

// The bytes 12 34 give 0x1234 for 'n' or '>' and 0x3412 otherwise.
static U16 S_fetch16(const char *b, U32 code, int order)
{
    const U8 *u = (const U8 *)b;
    bool big = order == 'n' || (!order && (code & TYPE_BIG_ENDIAN));
    if (big)
        return (U16)((u[0] << 8) | u[1]);
    return (U16)((u[1] << 8) | u[0]);
}

// The counterpart of S_push_ordered. The two buffers must not overlap, since the reversal copies
// straight across.
static void S_fetch_ordered(char *dst, const char *src, STRLEN n, U32 code)
{
    if (code & TYPE_BIG_ENDIAN) {
        for (STRLEN i = 0; i < n; i++)
            dst[i] = src[n - 1 - i];
    } else {
        memcpy(dst, src, n);
    }
}

// Unpacks one template level from s, pushes the values and returns how many there are. The place
// where reading stopped goes to *new_s. strbeg stays the start of the whole string in groups too,
// so 'X' and '@' measure from the same origin.
static I32 S_unpack_rec(pack_sym *sym, const char *s, const char *strbeg, const char *strend,
                        const char **new_s)
{
    // A depth and not a pointer, because pushing can move the stack.
    const I32 start_depth = (I32)(ZN_stack_sp - ZN_stack_base);
    bool utf8 = (sym->flags & PACKF_PARSE_UTF8) != 0;
    const bool only_one = (sym->flags & PACKF_ONLY_ONE) != 0;
    unpack_sum sum = { 0, 0, 0.0 };

    sym->group_offset = (STRLEN)(s - strbeg);

    while (S_next_symbol(sym)) {
        I32 len;
        bool explicit_count = true;

        // In scalar context one value is enough, and the rest of the template is not looked at.
        if (only_one && (I32)(ZN_stack_sp - ZN_stack_base) - start_depth >= 1)
            break;
        // For '*' the byte length of the whole string serves as an upper limit; the cases cut it
        // down to what is left.
        len = sym->count_kind == COUNT_STAR ? (I32)(strend - strbeg) : sym->count;

        /* one round per item; a '/' length re-enters with the item after it */
        for (;;) {
        const U32 datumtype = sym->code;
        const int letter = (int)TYPE_NO_MODIFIERS(datumtype);
        const int howlen = sym->count_kind;
        // Noted before the item reads anything, because the '/' check at the bottom must know
        // whether the length itself lay beyond the data.
        const bool beyond = s >= strend;
        {
            const unsigned char props = S_props(datumtype);
            if (props) {
                const I32 size = props & PACK_SIZE_MASK;
                // Cuts the count to what the rest can hold, so 's*' on 7 bytes reads 3 values. In
                // character mode this is an upper limit, as a character takes at least one byte,
                // and the read calls find the real end.
                const I32 howmany = (I32)((strend - s) / size);
                if (len > howmany)
                    len = howmany;
                if (!sum.bits || (props & PACK_NO_CHECKSUM)) {
                    if (len && only_one)
                        len = 1;
                    dSP;
                    // Makes room for the whole run at once, which the count cut above keeps in
                    // proportion to the data.
                    EXTEND(SP, len);
                    PUTBACK;
                    /* and the temporaries, once for the whole item */
                    if (ZN_tmps_ix + len >= ZN_tmps_max)
                        Zarn_tmps_grow(len);
                }
            }
        }

        switch (TYPE_NO_ENDIANNESS(datumtype)) {
        default:
            Zarn_croak("Invalid type '%c' in unpack", letter);

        case '%':
            // Without a count the checksum has 16 bits.
            if (howlen == COUNT_NONE)
                len = 16;
            sum.bits = len;
            sum.cuv = 0;
            sum.cdouble = 0.0;
            // Goes straight to the next item: the pending sum must not be pushed before that item
            // has been added up.
            goto next_item;

        case '(': {
            pack_sym saved = *sym;
            // Only the order this group adds, so that one set by an outer group is still there
            // afterwards.
            const U32 group_mods = TYPE_MODIFIERS(datumtype & ~sym->flags) & TYPE_ENDIANNESS_MASK;
            sym->flags |= group_mods;
            sym->end = saved.group_close;
            // The saved record keeps this level's start, which '.' inside the group reaches
            // through the link.
            sym->outer = &saved;
            sym->level++;
            if (len && only_one)
                len = 1;
            while (len-- > 0) {
                // Each repetition scans the group's template from the beginning, while s carries
                // on from where the last one stopped.
                sym->cursor = saved.group_begin;
                if (utf8)
                    sym->flags |= PACKF_PARSE_UTF8;
                else
                    sym->flags &= ~PACKF_PARSE_UTF8;
                const char *before = s;
                const I32 pushed = S_unpack_rec(sym, s, strbeg, strend, &s);
                // With '*' the group ends when the data does. With a number the remaining rounds
                // still run, unless one of them does nothing.
                if (s == strend && howlen == COUNT_STAR)
                    break;
                /* a repetition that read and produced nothing would only
                 * repeat itself: the rest of the count changes nothing */
                if (s == before && pushed == 0)
                    break;
            }
            const U32 inner_flags = sym->flags;
            *sym = saved;
            sym->flags = inner_flags & ~group_mods;
            break;
        }

        case '.' | TYPE_SHRIEK:
        case '.': {
            const char *from;
            // The count picks the level as in pack: '*' the start of the string, 0 the current
            // position, 1 the innermost group.
            if (howlen == COUNT_STAR) {
                from = strbeg;
            } else if (len <= 0) {
                from = s;
            } else {
                pack_sym *g = sym;
                while (--len && g)
                    g = g->outer;
                from = g ? strbeg + g->group_offset : strbeg;
            }
            SV *v;
            if (utf8 && !(datumtype & TYPE_SHRIEK)) {
                // The position can lie before the start of the group, after an 'X' for example,
                // and the distance is then negative. utf8_length wants its arguments in order,
                // hence the two calls.
                const IV d = from <= s ? (IV)Zarn_utf8_length((const U8 *)from, (const U8 *)s)
                                       : -(IV)Zarn_utf8_length((const U8 *)s, (const U8 *)from);
                v = d >= 0 ? Zarn_newSVuv((UV)d) : Zarn_newSViv(d);
            } else {
                v = from <= s ? Zarn_newSVuv((UV)(s - from)) : Zarn_newSViv(-(IV)(from - s));
            }
            S_push_value(v);
            break;
        }

        case '@' | TYPE_SHRIEK:
        case '@':
            // Starts again from the group's beginning and not from s, so it can move backward as
            // well as forward.
            s = S_skip_forward(strbeg + sym->group_offset, strend, len,
                               utf8 && !(datumtype & TYPE_SHRIEK), '@');
            break;

        case 'X' | TYPE_SHRIEK:
            if (!len)
                len = 1;
            if (utf8) {
                const char *p = strbeg, *last = strbeg;
                I32 n = 0;
                while (p < s) {
                    p += ZN_utf8skip[(U8)*p];
                    // A character that would reach past s is not complete and does not count.
                    if (p > s)
                        break;
                    if (++n == len) {
                        n = 0;
                        last = p;
                    }
                }
                if (last > s)
                    Zarn_croak("Malformed UTF-8 string in unpack");
                s = last;
                break;
            }
            // Leaves the surplus over a multiple of len as the distance for 'X'.
            len = (I32)((s - strbeg) % len);
            /* FALLTHROUGH */
        case 'X':
            if (utf8) {
                while (len > 0) {
                    if (s <= strbeg)
                        Zarn_croak("'X' outside of string in unpack");
                    // Steps back over the continuation bytes to the first byte of the character,
                    // testing for the start of the string on the way.
                    while (--s, S_is_continuation((U8)*s)) {
                        if (s <= strbeg)
                            Zarn_croak("'X' outside of string in unpack");
                    }
                    len--;
                }
            } else {
                if (s - strbeg < len)
                    Zarn_croak("'X' outside of string in unpack");
                s -= len;
            }
            break;

        case 'x' | TYPE_SHRIEK: {
            if (!len)
                len = 1;
            // Alignment is counted from the start of the whole string, in characters when in
            // character mode.
            I32 pos = utf8 ? (I32)Zarn_utf8_length((const U8 *)strbeg, (const U8 *)s)
                           : (I32)(s - strbeg);
            len = (pos % len) ? len - pos % len : 0;
        }
            /* FALLTHROUGH */
        case 'x':
            s = S_skip_forward(s, strend, len, utf8, 'x');
            break;

        case '/':
            // The scanner takes a '/' together with the item in front of it, so one that arrives
            // here as an item of its own has nothing before it.
            Zarn_croak("'/' must follow a numeric type in unpack");

        case 'A': case 'Z': case 'a': {
            if (sum.bits) {
                /* sum the characters as W does */
                if (len > strend - s)
                    len = (I32)(strend - s);
                goto W_checksum;
            }
            const char *field_end;
            if (utf8) {
                // The count is in characters, and running out of data just makes the field
                // shorter.
                I32 l = len;
                const char *p = s;
                while (l > 0 && p < strend) {
                    p += ZN_utf8skip[(U8)*p];
                    l--;
                }
                if (p > strend)
                    Zarn_croak("Malformed UTF-8 string in unpack");
                field_end = p;
            } else {
                if (len > strend - s)
                    len = (I32)(strend - s);
                field_end = s + len;
            }
            STRLEN flen = (STRLEN)(field_end - s);
            const char *adv_end = field_end;
            // The value ends at the first NUL. With '*' reading goes on just after that NUL, with
            // a count after the whole field: on "ab", NUL, "cd", "Z*" stops after 3 bytes and "Z5"
            // after 5, and both give "ab".
            if (letter == 'Z') {
                const char *nul = (const char *)memchr(s, '\0', flen);
                if (nul) {
                    flen = (STRLEN)(nul - s);
                    if (howlen == COUNT_STAR)
                        adv_end = nul + 1 <= strend ? nul + 1 : nul;
                } else if (howlen == COUNT_STAR) {
                    adv_end = s + flen;
                }
            } else if (letter == 'A') {
                if (utf8 && (sym->flags & PACKF_WAS_UTF8)) {
                    /* strip trailing NULs and Unicode white space, keeping
                     * the last other character whole */
                    const char *e = s + flen;
                    const char *keep = s;
                    const char *p = s;
                    while (p < e) {
                        const char *q = p + ZN_utf8skip[(U8)*p];
                        if (!(*p == '\0' || Zarn_is_utf8_space((const U8 *)p)))
                            keep = q;
                        p = q;
                    }
                    if (keep > e)
                        Zarn_croak("Malformed UTF-8 string in unpack");
                    flen = (STRLEN)(keep - s);
                } else {
                    // White space here is the ASCII set of S_is_space together with NUL, removed
                    // from the end only.
                    while (flen > 0) {
                        const char c = s[flen - 1];
                        if (c == '\0' || S_is_space(c))
                            flen--;
                        else
                            break;
                    }
                }
            }
            SV *v = Zarn_newSVpvn(s, flen);
            if (utf8) {
                SvUTF8_on(v);
                // The data came as bytes and was raised to UTF-8 just for the template, so the
                // value goes back to bytes.
                if (!(sym->flags & PACKF_WAS_UTF8))
                    (void)Zarn_sv_utf8_downgrade(v, 0);
            }
            S_push_value(v);
            s = adv_end;
            break;
        }

        case 'B': case 'b': {
            const I32 avail = (I32)(strend - s);
            // Eight digits a byte is the most the rest can give. In character mode that is an
            // upper limit, and the loops stop at the end of the data.
            if (howlen == COUNT_STAR || len > avail * 8)
                len = avail * 8;
            if (sum.bits) {
                // The checksum of a bit string is the number of set bits. Whole bytes are counted
                // at once, and the last few bits are taken from the low end for 'b' and from the
                // high end for 'B'.
                U32 cnt = 0;
                I32 l = len;
                while (l >= 8 && s < strend) {
                    const U8 b = utf8 ? S_uni_to_byte(&s, strend, letter) : (U8)*s++;
                    cnt += (U32)S_bitcount(b);
                    l -= 8;
                }
                if (l > 0 && s < strend) {
                    U8 b = utf8 ? S_uni_to_byte(&s, strend, letter) : (U8)*s++;
                    if (letter == 'b') {
                        while (l-- > 0) {
                            if (b & 1)
                                cnt++;
                            b >>= 1;
                        }
                    } else {
                        while (l-- > 0) {
                            if (b & 0x80)
                                cnt++;
                            b <<= 1;
                        }
                    }
                }
                sum.cuv += cnt;
                break;
            }
            S_push_value(S_digit_string(&s, strend, utf8, letter, len));
            break;
        }

        case 'H': case 'h': {
            const I32 avail = (I32)(strend - s);
            if (howlen == COUNT_STAR || len > avail * 2)
                len = avail * 2;
            S_push_value(S_digit_string(&s, strend, utf8, letter, len));
            break;
        }

        case 'c':
        case 'C':
            if (letter == 'C' && len == 0) {
                // Only a zero written in the template, as in "C0", switches the mode. A zero that
                // came from a '/' length means no items.
                if (explicit_count)
                    utf8 = (sym->flags & PACKF_DO_UTF8) != 0;
                break;
            }
            while (len-- > 0 && s < strend) {
                IV val;
                if (utf8) {
                    STRLEN retlen;
                    const UV c = Zarn_utf8n_to_uvuni((const U8 *)s, (STRLEN)(strend - s), &retlen,
                                                     S_UTF8_CHECK_ONLY | S_UTF8_ALLOW_ANY);
                    if (retlen == (STRLEN)-1 || retlen == 0)
                        Zarn_croak("Malformed UTF-8 string in unpack");
                    s += retlen;
                    val = (IV)c;
                } else {
                    val = (U8)*s++;
                }
                // Makes the value signed: 200 becomes -56.
                if (letter == 'c' && val >= 128)
                    val -= 256;
                S_take_signed(&sum, val);
            }
            break;

        case 'W':
        // String items with a checksum pending jump here, so their characters are added up and no
        // string is made.
        W_checksum:
            while (len-- > 0 && s < strend) {
                UV val;
                if (utf8) {
                    STRLEN retlen;
                    val = Zarn_utf8n_to_uvuni((const U8 *)s, (STRLEN)(strend - s), &retlen,
                                              S_UTF8_CHECK_ONLY | S_UTF8_ALLOW_ANY);
                    if (retlen == (STRLEN)-1 || retlen == 0)
                        Zarn_croak("Malformed UTF-8 string in unpack");
                    s += retlen;
                } else {
                    val = (U8)*s++;
                }
                S_take_unsigned(&sum, val);
            }
            break;

        case 'U': {
            if (len == 0) {
                if (explicit_count) {
                    // Reading the raw encoding makes sense only for data held as UTF-8. From here
                    // on utf8 is false and the items see its single bytes.
                    if (!(sym->flags & PACKF_DO_UTF8))
                        Zarn_croak("U0 mode on a byte string");
                    utf8 = false;
                }
                break;
            }
            // A character takes at least one byte, so no more than this many can follow.
            if (len > strend - s)
                len = (I32)(strend - s);
            if (only_one && !sum.bits)
                len = 1;
            const U32 dflags = Zarn_ckwarn(packWARN(WARN_UTF8)) ? 0 : S_UTF8_ALLOW_ANY;
            while (len-- > 0 && s < strend) {
                UV val;
                // In byte mode the data is itself the encoded text and is decoded in place.
                if (!utf8) {
                    STRLEN retlen;
                    val = Zarn_utf8n_to_uvuni((const U8 *)s, (STRLEN)(strend - s), &retlen,
                                              dflags | S_UTF8_CHECK_ONLY);
                    if (retlen == (STRLEN)-1 || retlen == 0)
                        Zarn_croak("Malformed UTF-8 string in unpack");
                    s += retlen;
                } else {
                    // In character mode each character stands for one byte of an encoded
                    // character. The first one tells how many belong together, and they are
                    // collected and decoded as a unit.
                    U8 buf[16];
                    const char *save = s;
                    buf[0] = S_uni_to_byte(&s, strend, 'U');
                    const STRLEN n = ZN_utf8skip[buf[0]];
                    if (n > 1) {
                        if (!S_uni_to_bytes(&s, strend, (char *)buf + 1, (I32)(n - 1), 'U')) {
                            // The sequence is cut off at the end of the data: the position goes
                            // back to its start, and the item ends without a value for it.
                            s = save;
                            break;
                        }
                    }
                    STRLEN retlen;
                    val = Zarn_utf8n_to_uvuni(buf, n, &retlen, dflags | S_UTF8_CHECK_ONLY);
                    if (retlen == (STRLEN)-1 || retlen == 0)
                        Zarn_croak("Malformed UTF-8 string in unpack");
                }
                S_take_unsigned(&sum, val);
            }
            break;
        }

        case 's' | TYPE_SHRIEK: case 's':
        case 'S' | TYPE_SHRIEK: case 'S':
        case 'n' | TYPE_SHRIEK: case 'n':
        case 'v' | TYPE_SHRIEK: case 'v':
            while (len-- > 0) {
                char buf[2];
                if (!S_read_fixed(&s, strend, utf8, buf, 2, datumtype))
                    break;
                const int order = (letter == 'n' || letter == 'v') ? letter : 0;
                const U16 u = S_fetch16(buf, datumtype, order);
                // 'n' and 'v' are unsigned unless '!' is given: FF FE is 65534 with 'n' and -2
                // with "n!".
                const bool is_signed = letter == 's' || ((letter == 'n' || letter == 'v')
                                                         && (datumtype & TYPE_SHRIEK));
                if (is_signed)
                    S_take_signed(&sum, (IV)(I16)u);
                else
                    S_take_unsigned(&sum, (UV)u);
            }
            break;

        case 'l' | TYPE_SHRIEK: case 'l':
        case 'i' | TYPE_SHRIEK: case 'i':
        case 'j':
        case 'L' | TYPE_SHRIEK: case 'L':
        case 'I' | TYPE_SHRIEK: case 'I':
        case 'J':
        case 'N' | TYPE_SHRIEK: case 'N':
        case 'V' | TYPE_SHRIEK: case 'V':
            while (len-- > 0) {
                char buf[4];
                if (!S_read_fixed(&s, strend, utf8, buf, 4, datumtype))
                    break;
                const int order = (letter == 'N' || letter == 'V') ? letter : 0;
                const U32 u = S_fetch32(buf, datumtype, order);
                const bool is_signed = letter == 'l' || letter == 'i' || letter == 'j'
                    || ((letter == 'N' || letter == 'V') && (datumtype & TYPE_SHRIEK));
                // The cast through I32 carries the sign into the wider type.
                if (is_signed)
                    S_take_signed(&sum, (IV)(I32)u);
                else
                    S_take_unsigned(&sum, (UV)u);
            }
            break;

        case 'f':
        case 'd':
        case 'F': {
            const STRLEN size = letter == 'f' ? 4 : 8;
            while (len-- > 0) {
                char raw[8], buf[8];
                if (!S_read_fixed(&s, strend, utf8, raw, size, datumtype))
                    break;
                // Puts the bytes into host order first; memcpy then moves them into a float or
                // double without any demand on alignment.
                S_fetch_ordered(buf, raw, size, datumtype);
                NV val;
                if (size == 4) {
                    float f;
                    memcpy(&f, buf, 4);
                    val = (NV)f;
                } else {
                    double d;
                    memcpy(&d, buf, 8);
                    val = (NV)d;
                }
                // Float items add to cdouble whatever the width of the checksum, and the result
                // below is taken from there for the same letters.
                if (!sum.bits)
                    S_push_value(Zarn_newSVnv(val));
                else
                    sum.cdouble += val;
            }
            break;
        }

        case 'p':
            while (len-- > 0) {
                char raw[sizeof(char *)], buf[sizeof(char *)];
                if (!S_read_fixed(&s, strend, utf8, raw, sizeof(raw), datumtype))
                    break;
                S_fetch_ordered(buf, raw, sizeof(raw), datumtype);
                const char *ptr;
                memcpy(&ptr, buf, sizeof(ptr));
                // A null or unknown address gives undef, and memory is read only for an address
                // whose owner is found.
                SV *owner = ptr ? S_ptr_owner(ptr) : NULL;
                // The string ends at its NUL, but the search goes no further than the owner's
                // allocation. A buffer with no allocated length of its own is limited by the
                // string length plus the NUL.
                S_push_value(owner ? Zarn_newSVpvn(ptr, strnlen(ptr, SvLEN(owner) ? SvLEN(owner) : SvCUR(owner) + 1))
                                   : Zarn_newSV(0));
            }
            break;
        case 'P': {
            // The pointer carries no length, and '*' cannot supply one.
            if (howlen == COUNT_STAR)
                Zarn_croak("'P' must have an explicit size in unpack");
            char raw[sizeof(char *)], buf[sizeof(char *)];
            if (!S_read_fixed(&s, strend, utf8, raw, sizeof(raw), datumtype))
                break;
            S_fetch_ordered(buf, raw, sizeof(raw), datumtype);
            const char *ptr;
            memcpy(&ptr, buf, sizeof(ptr));
            SV *owner = ptr ? S_ptr_owner(ptr) : NULL;
            /* never past the owner's string and its NUL */
            S_push_value(owner && (STRLEN)len <= SvCUR(owner) + 1 ? Zarn_newSVpvn(ptr, (STRLEN)len)
                                                                   : Zarn_newSV(0));
            break;
        }

        case 'w': {
            UV auv = 0;
            U32 bytes = 0;
            while (len > 0 && s < strend) {
                const U8 ch = utf8 ? S_uni_to_byte(&s, strend, 'w') : (U8)*s++;
                // Each byte adds seven bits: 82 2C gives 2 * 128 + 44 = 300.
                auv = (auv << 7) | (ch & 0x7F);
                if (ch < 0x80) {
                    bytes = 0;
                    S_push_value(Zarn_newSVuv(auv));
                    len--;
                    auv = 0;
                    continue;
                }
                // Four bytes with the top bit set have brought 28 bits, and another seven might
                // not fit in 32.
                if (++bytes >= 4) {
                    /* too big for an integer: continue in decimal */
                    SV *sv = Zarn_newSVpvf("%.*lu", 10, (unsigned long)auv);
                    // Goes on in decimal digits, multiplying by 128 for each byte, until one with
                    // a clear top bit ends the number.
                    while (s < strend) {
                        const U8 c2 = utf8 ? S_uni_to_byte(&s, strend, 'w') : (U8)*s++;
                        sv = S_mul128(sv, (U8)(c2 & 0x7F));
                        if (!(c2 & 0x80)) {
                            bytes = 0;
                            break;
                        }
                    }
                    // The data ended inside the number; bytes is still set and leads to the croak
                    // after the loop.
                    if (bytes)
                        break;
                    STRLEN l;
                    const char *t = SvPV(sv, l);
                    // The zeros in front were working room for S_mul128. One digit is kept, so
                    // that the value is never an empty string.
                    while (*t == '0' && l > 1) {
                        t++;
                        l--;
                    }
                    S_push_value(Zarn_newSVpvn(t, l));
                    SvREFCNT_dec(sv);
                    len--;
                    auv = 0;
                }
            }
            if (bytes)
                Zarn_croak("Unterminated compressed integer in unpack");
            break;
        }

        case 'u': {
            if (sum.bits)
                break;
            // Four characters give three bytes, so three quarters of the rest is the most there
            // can be.
            const STRLEN l = (STRLEN)(strend - s) * 3 / 4;
            SV *v = Zarn_newSV(l + 1);
            SvPOK_on(v);
            SvCUR_set(v, 0);
            *SvPVX(v) = '\0';
            if (!utf8) {
                while (s < strend && *s > ' ' && *s <= 0x60) {
                    // The first character of a line says how many bytes the line holds, whatever
                    // its actual number of characters.
                    I32 llen = S_uudmap((U8)*s++) & 0x3F;
                    while (llen > 0) {
                        int q[4];
                        for (int k = 0; k < 4; k++) {
                            // A missing or foreign character counts as 0 and is not consumed, so a
                            // shortened line still yields its announced length and the newline is
                            // left for the test below.
                            if (s < strend && (U8)*s >= 0x20 && (U8)*s <= 0x60)
                                q[k] = S_uudmap((U8)*s++) & 0x3F;
                            else
                                q[k] = 0;
                        }
                        char h[3];
                        h[0] = (char)((q[0] << 2) | (q[1] >> 4));
                        h[1] = (char)((q[1] << 4) | (q[2] >> 2));
                        h[2] = (char)((q[2] << 6) | q[3]);
                        // The last group of a line may hold only one or two real bytes.
                        Zarn_sv_catpvn(v, h, llen > 3 ? 3 : (STRLEN)llen);
                        llen -= 3;
                    }
                    // Also accepts one extra character before the newline, which some encoders put
                    // there.
                    if (s < strend && *s == '\n')
                        s++;
                    else if (s + 1 < strend && s[1] == '\n')
                        s += 2;
                }
            } else {
                for (;;) {
                    int first;
                    const char *save = s;
                    // Stops at anything that is not a line length, and also at a length of 0, and
                    // leaves the position in front of it.
                    if (s >= strend || !S_next_uni_uu(&s, strend, &first) || first == 0) {
                        s = save;
                        break;
                    }
                    I32 llen = first;
                    while (llen > 0) {
                        int q[4];
                        for (int k = 0; k < 4; k++)
                            if (!(s < strend && S_next_uni_uu(&s, strend, &q[k])))
                                q[k] = 0;
                        char h[3];
                        h[0] = (char)((q[0] << 2) | (q[1] >> 4));
                        h[1] = (char)((q[1] << 4) | (q[2] >> 2));
                        h[2] = (char)((q[2] << 6) | q[3]);
                        Zarn_sv_catpvn(v, h, llen > 3 ? 3 : (STRLEN)llen);
                        llen -= 3;
                    }
                    if (s < strend) {
                        if (*s == '\n') {
                            s++;
                        } else {
                            // Skips one extra character by its full encoded length, and only if a
                            // newline follows it.
                            const char *n = s + ZN_utf8skip[(U8)*s];
                            if (n < strend && *n == '\n')
                                s = n + 1;
                        }
                    }
                }
            }
            S_push_value(v);
            break;
        }
        }

        // Delivers the checksum in place of the values of the item just read, and clears it so
        // that it covers that one item.
        if (sum.bits && letter != '%') {
            SV *r;
            const bool numeric = strchr("cCWUsSlLiIjJnNvV", letter) != NULL;
            const bool floaty = letter == 'f' || letter == 'd' || letter == 'F';
            if (floaty || ((numeric || strchr("aAZ", letter)) && sum.bits > 32)) {
                NV trouble, anv;
                // Builds 2 to the power of sum.bits in floating point. For 40 bits: 1 << 8 is 256,
                // then two factors of 65536 follow.
                anv = (NV)(1 << (sum.bits & 15));
                I32 b = sum.bits;
                while (b >= 16) {
                    b -= 16;
                    anv *= 65536.0;
                }
                /* bring a negative sum into range at once: adding the
                 * modulus in a loop never ends for large magnitudes */
                if (sum.cdouble < 0.0) {
                    sum.cdouble = fmod(sum.cdouble, anv);
                    if (sum.cdouble < 0.0)
                        sum.cdouble += anv;
                    else
                        sum.cdouble = 0.0;  /* an exact multiple: no -0 */
                }
                // The fraction left after dividing by the modulus, scaled back up, is the
                // remainder.
                sum.cdouble = modf(sum.cdouble / anv, &trouble) * anv;
                r = Zarn_newSVnv(sum.cdouble);
            } else {
                U32 v = sum.cuv;
                // Keeps the low bits: a sum of 300 gives 44 with "%8". A width of 32 needs no
                // mask, and shifting by 32 would be undefined.
                if (sum.bits < 32)
                    v &= ((U32)1 << sum.bits) - 1;
                r = Zarn_newSVuv(v);
            }
            S_push_value(r);
            sum.bits = 0;
        }

        if (sym->flags & PACKF_SLASH) {
            // The length is whatever value this level pushed last, so there has to be one.
            if ((I32)(ZN_stack_sp - ZN_stack_base) - start_depth <= 0)
                Zarn_croak("'/' must follow a numeric type in unpack");
            if (!S_next_symbol(sym))
                Zarn_croak("Code missing after '/' in unpack");
            // The length decides the count, so the item after '/' may have '*' or nothing, but no
            // number.
            if (sym->count_kind == COUNT_NUMBER)
                Zarn_croak("Count after length/code in unpack");
            if (beyond)
                Zarn_croak("length/code after end of string in unpack");
            // Takes the length off the stack again, so it is not among the results.
            SV *top = *ZN_stack_sp--;
            len = (I32)SvIV(top);
            if (len < 0)
                Zarn_croak("Negative '/' count in unpack");
            // Tells 'C' and 'U' that a zero here is a length and not a mode switch.
            explicit_count = false;
            // Runs the loop again with the item after the '/', which the scanner has just put into
            // sym, and with the length read as its count.
            continue;
        }
        break;
        }
    next_item:;
    }
    (void)utf8;
    if (new_s)
        *new_s = s;
    // The count includes the values pushed by groups, because it is taken from the stack depth.
    return (I32)(ZN_stack_sp - ZN_stack_base) - start_depth;
}

ZN_START_EXTERN_C

I32 Zarn_unpackstring(const char *pat, const char *patend, const char *s, const char *strend, U32 flags)
{
    pack_sym sym;

    // Without PACKF_WAS_UTF8 the character form is a working copy, and strings are handed back as
    // bytes.
    if (flags & PACKF_DO_UTF8) {
        flags |= PACKF_WAS_UTF8;
    } else if (S_need_utf8(pat, patend)) {
        /* the template reads characters: work on a UTF-8 copy of the bytes */
        STRLEN len = (STRLEN)(strend - s);
        U8 *copy = Zarn_bytes_to_utf8((const U8 *)s, &len);
        // The copy is freed when the enclosing scope is left, also after a croak, and so outlives
        // the unpacking that reads from it.
        SAVEFREEPV(copy);
        s = (const char *)copy;
        strend = s + len;
        flags |= PACKF_DO_UTF8;
    }
    // A template that starts with 'U' begins in byte mode on the encoded text, the same rule pack
    // follows for its output.
    if ((flags & PACKF_DO_UTF8) && S_first_symbol(pat, patend) != 'U')
        flags |= PACKF_PARSE_UTF8;

    memset(&sym, 0, sizeof(sym));
    sym.cursor = pat;
    sym.end = patend;
    sym.flags = flags;
    return S_unpack_rec(&sym, s, s, strend, NULL);
}

OP *Zarn_pp_pack(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    // The result goes into the op's own pad entry, which is used again each time the op runs.
    SV *cat = ZN_curpad[ZN_op->op_targ];
    STRLEN fromlen;
    // The template lies first above the mark and the values follow it.
    SV *pat_sv = *++MARK;
    const char *pat = SvPV_const(pat_sv, fromlen);
    const char *patend = pat + fromlen;

    MARK++;
    // Clears text and UTF-8 flag left from the last run, since packing appends to its target.
    Zarn_sv_setpvn(cat, "", 0);
    SvUTF8_off(cat);

    // The list is given as a half-open range, hence SP + 1 for its end.
    Zarn_packlist(cat, pat, patend, MARK, SP + 1);

    // The engine wrote to the buffer directly, so set magic is run once the result is complete.
    if (SvSMAGICAL(cat))
        Zarn_mg_set(cat);
    SP = ORIGMARK;
    XPUSHs(cat);
    RETURN;
}

OP *Zarn_pp_unpack(void)
{
    dSP;
    // The data was pushed last and comes off first, then the template.
    SV *right = *sp--;
    SV *left = *sp--;
    I32 gimme = ZN_op->op_flags & OPf_WANT;
    // The op's own context bits are empty when the context depends on the caller, which is then
    // asked for it.
    if (!gimme)
        gimme = Zarn_block_gimme();
    STRLEN llen, rlen;
    const char *pat = SvPV_const(left, llen);
    const char *s = SvPV_const(right, rlen);
    const char *strend = s + rlen;
    const char *patend = pat + llen;
    U32 flags = 0;

    if (gimme == G_SCALAR)
        flags |= PACKF_ONLY_ONE;
    if (S_DO_UTF8(right))
        flags |= PACKF_DO_UTF8;

    // The engine pushes through the global stack pointer, so the local one is stored before the
    // call and read back after it.
    PUTBACK;
    const I32 cnt = Zarn_unpackstring(pat, patend, s, strend, flags);
    SPAGAIN;
    // Scalar context must leave one value, so an unpack that yields nothing gives undef.
    if (!cnt && gimme == G_SCALAR)
        XPUSHs(&ZN_sv_undef);
    RETURN;
}

ZN_END_EXTERN_C
