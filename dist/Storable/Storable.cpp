/* Storable.cpp: images of data structures (files, handles and strings)
 * and deep copies.
 *
 * One operation (a store, a retrieve or the two halves of a clone) runs on
 * a context record.  The record lives in the string buffer of a
 * Storable::Cxt object so that the interpreter frees it; a hook method
 * that starts another operation gets a nested context chained to the
 * running one.  A croak leaves the context dirty; the next operation that
 * enters it cleans it first.
 *
 * Nothing read from an image is trusted: counts and lengths are checked
 * against what a memory image still holds before anything is allocated,
 * file reads grow their buffers as the bytes arrive, and nesting is
 * bounded well below what the C stack holds.
 */
#include "zarn.h"

#include <string.h>
#include <sys/stat.h>

// Turns a graph of values into a byte image and back. The writer goes from do_store through store
// to a table of writers per kind of value, numbering values with tags in the order met; a value
// met again becomes a back-reference to its tag. The reader goes from do_retrieve through retrieve
// to a table of readers per record code and counts tags in the same order, so both sides must stay
// in step. Their state lives in the context at Context_ptr. A deep copy runs the writer into the
// context's buffer and then the reader over those bytes.
ZN_START_EXTERN_C

#define ZST_VERSION "1.00"
#define ZST_MAJOR 2
#define ZST_MINOR 7
#define ZST_WRITE_MINOR 7

/* record codes */
enum {
    // The values are part of the image format and also index sv_retrieve and sv_old_retrieve, so a
    // code cannot be moved without changing both. REC_INT_NET is read but not written here: in
    // network order an integer outside the byte range goes out as text.
    REC_BACKREF = 0, REC_BYTES_LONG, REC_ARRAY, REC_HASH, REC_REFERENCE, REC_UNDEF_NEW,
    REC_INT_NATIVE, REC_DOUBLE_NATIVE, REC_INT_BYTE, REC_INT_NET, REC_BYTES_SHORT,
    REC_TIED_ARRAY, REC_TIED_HASH, REC_TIED_SCALAR, REC_IMMORTAL_UNDEF, REC_IMMORTAL_YES,
    REC_IMMORTAL_NO, REC_BLESS_NAMED, REC_BLESS_NUMBERED, REC_HOOK, REC_OVERLOADED_REF,
    REC_TIED_ELEMENT_KEY, REC_TIED_ELEMENT_INDEX, REC_UTF8_SHORT, REC_UTF8_LONG,
    REC_FLAGGED_HASH, REC_CODE, REC_WEAK_REF, REC_WEAK_OVERLOADED_REF, REC_END_OF_CODES
};

/* notes and markers of the oldest formats */
#define OLD_ITEM        'i'
// An absent array element: the note stands alone, with no item after it, and the slot is left as
// it is.
#define OLD_ITEM_UNDEF  'I'
#define OLD_VALUE       'v'
#define OLD_VALUE_UNDEF 'V'
#define OLD_KEY         'k'
// Class notes come after an item, not before it. 'b' has a one-byte name length and 'B' a length
// word, and 'X' ends the notes of the item; S_retrieve_item reads them until then.
#define OLD_CLASS       'b'
#define OLD_LONG_CLASS  'B'
#define OLD_END         'X'

/* hash and key flags */
#define HASH_RESTRICTED 0x01
// Shares its value with HASH_RESTRICTED but sits in another byte: that flag is written once per
// hash, the KEY_ flags once per entry of a flagged hash.
#define KEY_UTF8        0x01
#define KEY_WAS_UTF8    0x02
// Honoured by the reader just when the hash itself carries HASH_RESTRICTED.
#define KEY_LOCKED      0x04
// The key is a complete item of its own after the flags, in place of a length word and bytes.
#define KEY_IS_VALUE    0x08
// The entry is written with an undefined value, which the reader drops in favour of the
// placeholder.
#define KEY_PLACEHOLDER 0x10

/* hook record flags */
#define HOOK_KIND_MASK      0x03
#define HOOK_KIND_SCALAR    0
#define HOOK_KIND_ARRAY     1
#define HOOK_KIND_HASH      2
// Says that one more byte follows with a HOOK_EXTRA_ code, since two bits cannot hold the tied
// kinds.
#define HOOK_KIND_EXTRA     3
// Widens one byte to a length word. It applies to the class number when HOOK_CLASS_NUMBERED is
// set, else to the length of the class name.
#define HOOK_CLASS_WIDE     0x04
#define HOOK_FROZEN_WIDE    0x08
#define HOOK_COUNT_WIDE     0x10
#define HOOK_CLASS_NUMBERED 0x20
// A sub-object follows this flags byte, and after it comes another flags byte. The last flags byte
// has the bit clear and describes the rest of the record.
#define HOOK_SUBITEM_FOLLOWS 0x40
#define HOOK_HAS_TAGS       0x80

// These codes are nonzero, so retrieve_hook can use extra itself as the test for a tied value.
#define HOOK_EXTRA_SCALAR 4
#define HOOK_EXTRA_ARRAY  5
#define HOOK_EXTRA_HASH   6

/* operation bits */
#define CXT_STORING    1
// The storing and retrieving bits double as the alias numbers of is_storing and is_retrieving,
// which test them against the operation field.
#define CXT_RETRIEVING 2
#define CXT_CLONING    4

/* value kinds of the writer */
enum { KIND_REF, KIND_SCALAR, KIND_ARRAY, KIND_HASH, KIND_TIED, KIND_TIED_ITEM,
       KIND_CODE, KIND_OTHER };

/* Items nested deeper than this are refused by the writer and make the
 * reader fail as on a corrupt image: each level costs two or three C
 * frames, and this keeps them far inside the smallest usual stack. */
#define ZST_MAX_DEPTH 5000

/* file reads of long strings and containers grow by at most this much
 * ahead of the data actually read */
#define ZST_FILE_CHUNK 65536
// Memory image buffers start at this size and grow to multiples of it.
#define ZST_BUF_STEP 8192

// A byte buffer with a cursor. While writing, end is the end of the allocated room and the image
// is start to pos; while reading, end is the end of the image. The key buffer uses start and size
// alone.
typedef struct {
    char *start;
    STRLEN size;
    char *pos;
    char *end;
} zst_buf;

/* The writer's identity table: value address to tag, open addressing.
 * One probe sequence of plain slots, no allocation per value. */
typedef struct {
    // Null marks a free slot, which is what ends a probe.
    const SV *key;
    I32 tag;
} zst_slot;

// The number of slots is a power of two and mask is one less, so that a hash is reduced with a
// bitwise and. S_tag_find_add keeps count at no more than half the slots.
typedef struct {
    zst_slot *slots;
    U32 mask;
    U32 count;
} zst_tags;

typedef struct zst_cxt zst_cxt;
// Reads the body of one record whose code has been consumed. The result is borrowed from
// object_list, or NULL when the input ends early or is malformed. cname, when given, is the class
// to bless the value into.
typedef SV *(*zst_reader)(zst_cxt *cxt, SV *cname);

// All state of one operation. It is zeroed when made; forgive_me, deparse, canonical and
// accept_future_minor are then set to -1, which means the program's variable has not been looked
// at yet.
struct zst_cxt {
    // Nonzero while an operation uses this context, which tells S_enter to chain a new one to it
    // instead of sharing it.
    int nesting;
    int operation;
    zst_tags object_tags;       /* writer: identity to tag */
    zst_slot *lone;             /* writer: values with one owner, not in the table yet */
    U32 lone_count;
    U32 lone_max;
    int lone_ok;                /* writer: no code has been let run yet */
    HV *old_tag_map;            /* reader of majors -1 and 0 */
    AV *hook_keepalive;
    SV **object_list;           /* reader: tag to value, counted */
    I32 object_max;
    // The tag under which the shared undefined value was first read, or -1 when it has not
    // appeared.
    I32 undef_tag;
    // Writer's map from class name to number. class_names is the reader's counterpart, an array
    // indexed by that number; both sides count from 0 in the order names appear in the image.
    HV *class_numbers;
    AV *class_names;
    // Class name to hook, or to an undefined value when the class has none. The method name is not
    // part of the key, so a cache serves one hook method; both init functions make a new one per
    // operation.
    HV *hook_cache;
    // The two sides use this differently. The writer starts at -1 and holds the last tag given
    // out, the reader starts at 0 and holds the next tag, which is also the number of entries in
    // object_list.
    I32 tag_counter;
    I32 class_counter;
    // Left alone when the operation ends, because last_op_in_netorder reports it afterwards.
    int network_order;
    int input_tainted;
    int forgive_me;
    int deparse;
    SV *eval_setting;
    int canonical;
    int accept_future_minor;
    // Set for the whole run of an operation, not just on an error. If it is still set when live is
    // clear, the operation did not finish.
    int dirty;
    // The buffer field points into the caller's string and must not be freed or written; the
    // context's own buffer is parked in saved_buffer until S_unborrow.
    int buffer_borrowed;
    zst_buf key_buffer;
    zst_buf buffer;
    zst_buf saved_buffer;
    ZarnIO *handle;
    int version_major;
    int version_minor;
    const zst_reader *dispatch;
    // The self_ref of the context below. It is not counted here, so an inner context has to be
    // freed before the one it points at.
    SV *previous;
    // The reference that owns the context. Dropping it frees the body and with it this record.
    SV *self_ref;
    SV *input_sv;               /* counted: the string whose bytes are read in place */
    int depth;
    int live;                   /* an operation's frames are running on it */
    const zst_cxt *self_check;  /* its own address: only real contexts are freed */
};

// The innermost context. It can be null before the first operation and after the current context
// is destroyed, so its readers test it first.
static zst_cxt *Context_ptr;
static char S_byteorder[8];

#define CXT_OF(ref) ((zst_cxt *)SvPVX(SvRV(ref)))
#define CLONING(cxt) (((cxt)->operation & CXT_CLONING) ? 4 : 0)

// args carries its own parentheses because it is a whole argument list, as in CROAK(("text %d",
// n)). The macro needs a variable named cxt in scope, and the dirty mark makes the next S_enter
// tidy the context.
#define CROAK(args) do { cxt->dirty = 1; Zarn_croak args; } while (0)

static int store(zst_cxt *cxt, SV *sv);
static SV *retrieve(zst_cxt *cxt, SV *cname);
static SV *retrieve_scalar_item(zst_cxt *cxt);
static void clean_context(zst_cxt *cxt);
static void free_context(zst_cxt *cxt);

/* ------------------------------------------------------------------ */
/* contexts */

static zst_cxt *allocate_context(zst_cxt *parent)
{
    // The body's string is the record itself. Its length is set to exactly the record size, one of
    // the things the destructor checks before it takes a body for a context.
    SV *const body = Zarn_newSV(sizeof(zst_cxt));
    Zero(SvPVX(body), sizeof(zst_cxt) + 1, char);
    SvCUR_set(body, sizeof(zst_cxt));
    SvPOK_only(body);
    SV *const self = Zarn_newRV_noinc(body);
    Zarn_sv_bless(self, Zarn_gv_stashpv("Storable::Cxt", GV_ADD));
    zst_cxt *const cxt = (zst_cxt *)SvPVX(body);
    cxt->self_ref = self;
    cxt->self_check = cxt;
    cxt->previous = parent ? parent->self_ref : NULL;
    cxt->forgive_me = -1;
    cxt->deparse = -1;
    cxt->canonical = -1;
    cxt->accept_future_minor = -1;
    cxt->undef_tag = -1;
    // The new context is current from here on, even before an operation has been set up in it.
    Context_ptr = cxt;
    return cxt;
}

// Installs a new root context, at boot and on request. Context_ptr is cleared first so that the
// new context has no parent, and the old root is dropped last, when it is no longer current. An
// old context that is in use or nested is left alone.
static void init_perinterp(void)
{
    zst_cxt *const old = Context_ptr;
    Context_ptr = NULL;
    allocate_context(NULL);
    /* an idle root nobody else can reach any more */
    if (old && !old->nesting && !old->previous)
        SvREFCNT_dec(old->self_ref);
}

// Makes the parent current and drops the context. previous has to be read first, because the
// destructor zeroes the record when the last reference goes.
static void free_context(zst_cxt *cxt)
{
    SV *const prev = cxt->previous;
    Context_ptr = prev ? CXT_OF(prev) : NULL;
    SvREFCNT_dec(cxt->self_ref);
}

// Ends the bookkeeping common to both directions. It leaves the cloning bit and network_order as
// they are, and live is left to S_unlive.
static void reset_context(zst_cxt *cxt)
{
    cxt->nesting = 0;
    cxt->dirty = 0;
    cxt->depth = 0;
    cxt->operation &= ~(CXT_STORING | CXT_RETRIEVING);
}

// Releases what init_store_context made. The image buffer is deliberately not touched: a deep copy
// reads it right after the store, and later stores reuse it.
static void clean_store_context(zst_cxt *cxt)
{
    cxt->lone_count = 0;
    /* a small list stays for the next operation, a big one is given back */
    if (cxt->lone_max > 65536) {
        Safefree(cxt->lone);
        cxt->lone = NULL;
        cxt->lone_max = 0;
    }
    Safefree(cxt->object_tags.slots);
    cxt->object_tags.slots = NULL;
    cxt->object_tags.mask = cxt->object_tags.count = 0;
    SvREFCNT_dec(cxt->class_numbers);
    cxt->class_numbers = NULL;
    SvREFCNT_dec(cxt->hook_cache);
    cxt->hook_cache = NULL;
    SvREFCNT_dec(cxt->hook_keepalive);
    cxt->hook_keepalive = NULL;
    cxt->forgive_me = cxt->deparse = cxt->canonical = -1;
    SvREFCNT_dec(cxt->eval_setting);
    cxt->eval_setting = NULL;
    reset_context(cxt);
}

// Gives back the reader's count on every value. The list is detached from the context before the
// first count drops, because freeing an object can run its destructor, and that code must not find
// a half-freed list. Shared immortals were entered without a count and are skipped.
static void S_free_object_list(zst_cxt *cxt)
{
    SV **const list = cxt->object_list;
    if (list) {
        const I32 n = cxt->tag_counter;
        cxt->object_list = NULL;
        cxt->object_max = 0;
        for (I32 i = 0; i < n; i++) {
            SV *const sv = list[i];
            if (sv && !SvIMMORTAL(sv))
                SvREFCNT_dec(sv);
        }
        Safefree(list);
    }
}

/* A read that failed leaves its values to nobody; references among them
 * (cycles a hostile image can build at will) would keep them alive, so
 * what it built is emptied first.  Magical and read-only values are left
 * as they are. */
static void S_break_values(zst_cxt *cxt)
{
    SV **const list = cxt->object_list;
    for (I32 i = 0; list && i < cxt->tag_counter; i++) {
        SV *const sv = list[i];
        // A restricted hash is read-only too, so it is among the values left as they are.
        if (!sv || SvIMMORTAL(sv) || SvMAGICAL(sv) || SvREADONLY(sv))
            continue;
        // For example, an array holding a reference to itself keeps one count from the list and
        // one from that reference. Clearing the array frees the reference, and the list's count is
        // then the last one.
        switch (SvTYPE(sv)) {
        case SVt_PVAV:
            Zarn_av_clear((AV *)sv);
            break;
        case SVt_PVHV:
            Zarn_hv_clear((HV *)sv);
            break;
        case SVt_PVCV:
            break;
        default:
            if (SvROK(sv))
                Zarn_sv_unref_flags(sv, 0);
            break;
        }
    }
}

// Releases what the reader built or borrowed. S_unborrow has to come first, since dropping
// input_sv may free the bytes that buffer points into, and S_break_values, when it is needed, has
// to come before the list goes.
static void clean_retrieve_context(zst_cxt *cxt)
{
    S_free_object_list(cxt);
    SvREFCNT_dec(cxt->class_names);
    cxt->class_names = NULL;
    SvREFCNT_dec(cxt->hook_cache);
    cxt->hook_cache = NULL;
    SvREFCNT_dec(cxt->old_tag_map);
    cxt->old_tag_map = NULL;
    SvREFCNT_dec(cxt->eval_setting);
    cxt->eval_setting = NULL;
    SvREFCNT_dec(cxt->input_sv);
    cxt->input_sv = NULL;
    cxt->undef_tag = -1;
    cxt->accept_future_minor = -1;
    cxt->forgive_me = -1;
    reset_context(cxt);
}

// Puts the context's own buffer back. Without this the next store would write its image into the
// string that was being read.
static void S_unborrow(zst_cxt *cxt)
{
    if (cxt->buffer_borrowed) {
        cxt->buffer = cxt->saved_buffer;
        cxt->buffer_borrowed = 0;
    }
}

// Brings a context back to idle after an operation that did not finish. The operation bits say
// which side's tables to release. In the reader's case the half-built values are emptied first,
// while object_list still names them.
static void clean_context(zst_cxt *cxt)
{
    S_unborrow(cxt);
    if (cxt->operation & CXT_RETRIEVING) {
        if (cxt->dirty)
            S_break_values(cxt);
        clean_retrieve_context(cxt);
    } else if (cxt->operation & CXT_STORING) {
        clean_store_context(cxt);
    } else {
        reset_context(cxt);
    }
}

/* Entering an operation: the current context, cleaned if an error left it
 * dirty, or a nested one when an operation already runs on it. */
static zst_cxt *S_enter(void)
{
    zst_cxt *cxt = Context_ptr;
    if (!cxt)
        cxt = allocate_context(NULL);
    /* dirty and no longer live: an error unwound the operation */
    if (cxt->dirty && !cxt->live)
        clean_context(cxt);
    // A context tidied just above has nesting 0 and is reused. If nesting is still set, its
    // operation is running and this call comes from a hook or destructor inside it.
    if (cxt->nesting)
        cxt = allocate_context(cxt);
    return cxt;
}

static void S_unlive(void *p)
{
    ((zst_cxt *)p)->live = 0;
}

/* From here until S_end_live, an operation runs on cxt: a croak that
 * unwinds it clears the flag through the save stack and leaves the
 * context dirty for the next entry to clean. */
static void S_begin_live(zst_cxt *cxt)
{
    // Set in advance, so that any way out other than reset_context counts as an unfinished
    // operation.
    cxt->dirty = 1;
    cxt->live = 1;
    // This scope stays open when the function returns; S_end_live closes it.
    ENTER;
    SAVEDESTRUCTOR_X(S_unlive, cxt);
}

// Closes the scope opened by S_begin_live, which runs S_unlive and clears the flag. The two calls
// must stay paired, or the scope stack goes out of balance.
static void S_end_live(void)
{
    LEAVE;
}

/* Leaving an operation that ended normally: nested contexts that errors
 * left behind (caught inside a hook) are released, so that the finished
 * operation's context is current again. */
static void S_unwind_to(zst_cxt *cxt)
{
    // The chain is searched before anything is freed. The loop below ends only if cxt is really on
    // the chain, because each free_context steps to the parent.
    zst_cxt *c = Context_ptr;
    while (c && c != cxt)
        c = c->previous ? CXT_OF(c->previous) : NULL;
    if (!c)
        return;   /* not on the current chain: leave it alone */
    while (Context_ptr != cxt) {
        zst_cxt *const stale = Context_ptr;
        clean_context(stale);
        free_context(stale);
    }
}

/* ------------------------------------------------------------------ */
/* output */

static void S_mbuf_grow(zst_cxt *cxt, STRLEN n)
{
    zst_buf *const b = &cxt->buffer;
    // The cursor is kept as an offset because the block may move when it grows.
    const STRLEN off = (STRLEN)(b->pos - b->start);
    STRLEN want = off + n;
    if (want < off)
        CROAK(("Out of memory during storable image growth"));
    /* whole steps, doubling, so that large images are not copied over and
     * over */
    STRLEN size = b->size * 2;
    // With a size of 8192, an offset of 8190 and 5 bytes to write, want is 8195 and doubling gives
    // 16384. A single large write can need more than double, and then want decides. A doubling
    // that wraps past 32 bits also ends up here or in the next test.
    if (size < want)
        size = want;
    if (size < b->size)
        size = want;
    size = (size + ZST_BUF_STEP - 1) / ZST_BUF_STEP * ZST_BUF_STEP;
    // Rounding up can wrap too, for sizes near the 32-bit limit. The result is then smaller than
    // want, and the growth is refused.
    if (size < want)
        CROAK(("Out of memory during storable image growth"));
    if (b->start)
        Renew(b->start, size, char);
    else
        Newx(b->start, size, char);
    b->size = size;
    b->pos = b->start + off;
    b->end = b->start + size;
}

// Appends n bytes to the handle or the memory image. The answer is 0, or -1 when the handle took
// fewer bytes; a memory image that cannot grow croaks instead. An empty write does not reach the
// handle.
static inline int S_put(zst_cxt *cxt, const void *p, STRLEN n)
{
    if (cxt->handle)
        return (n == 0 || Zarn_ZarnIO_write(cxt->handle, p, n) == (SSize_t)n) ? 0 : -1;
    if ((STRLEN)(cxt->buffer.end - cxt->buffer.pos) < n)
        S_mbuf_grow(cxt, n);
    memcpy(cxt->buffer.pos, p, n);
    cxt->buffer.pos += n;
    return 0;
}

// Same contract as S_put for a single byte. ZarnIO_putc answers the byte or -1, which is folded
// here into 0 or -1.
static inline int S_putc(zst_cxt *cxt, int ch)
{
    if (cxt->handle)
        return ZarnIO_putc(cxt->handle, ch) == -1 ? -1 : 0;
    if (cxt->buffer.pos >= cxt->buffer.end)
        S_mbuf_grow(cxt, 1);
    *cxt->buffer.pos++ = (char)ch;
    return 0;
}

// Works by shifts, so the result does not depend on the host: 258 becomes the bytes 0, 0, 1, 2.
static inline void S_be32(U8 *b, U32 v)
{
    b[0] = (U8)(v >> 24);
    b[1] = (U8)(v >> 16);
    b[2] = (U8)(v >> 8);
    b[3] = (U8)v;
}

static inline U32 S_get_be32(const U8 *b)
{
    return ((U32)b[0] << 24) | ((U32)b[1] << 16) | ((U32)b[2] << 8) | (U32)b[3];
}

/* a length word: big-endian in network order, else in the host's order */
static inline int S_put_len(zst_cxt *cxt, I32 v)
{
    U8 b[4];
    if (cxt->network_order)
        S_be32(b, (U32)v);
    else
        memcpy(b, &v, 4);
    return S_put(cxt, b, 4);
}

// Tags are big-endian in every image, native ones included, unlike the lengths of S_put_len.
// S_read_tag relies on that.
static inline int S_put_tag(zst_cxt *cxt, I32 v)
{
    U8 b[4];
    S_be32(b, (U32)v);
    return S_put(cxt, b, 4);
}

// These four return -1 from the function that uses them as soon as a write fails. They cannot be
// used while something must still be released, so store_code and S_store_hash_sorted call S_putc
// and S_put directly at such points.
#define PUTMARK(c) do { if (S_putc(cxt, (int)(U8)(c))) return -1; } while (0)
#define WRITE(p, n) do { if (S_put(cxt, (p), (n))) return -1; } while (0)
#define WLEN(x) do { if (S_put_len(cxt, (I32)(x))) return -1; } while (0)
#define WTAG(x) do { if (S_put_tag(cxt, (I32)(x))) return -1; } while (0)

/* ------------------------------------------------------------------ */
/* input */

static inline int S_getc(zst_cxt *cxt)
{
    if (!cxt->handle) {
        // The cast keeps byte 255 distinct from the -1 that means end of input.
        if (cxt->buffer.pos < cxt->buffer.end)
            return (U8)*cxt->buffer.pos++;
        return -1;
    }
    return ZarnIO_getc(cxt->handle);
}

// All or nothing: true means n bytes were delivered. When a memory image is too short, nothing is
// copied and the cursor stays; a short read from a handle is a failure as well.
static inline bool S_read(zst_cxt *cxt, void *p, STRLEN n)
{
    if (!cxt->handle) {
        if ((STRLEN)(cxt->buffer.end - cxt->buffer.pos) < n)
            return false;
        memcpy(p, cxt->buffer.pos, n);
        cxt->buffer.pos += n;
        return true;
    }
    return n == 0 || Zarn_ZarnIO_read(cxt->handle, p, n) == (SSize_t)n;
}

/* bytes a memory image still holds; a handle's input is not known ahead */
static inline STRLEN S_left(const zst_cxt *cxt)
{
    // For a handle the answer is the largest length there is, so checks of a count against it
    // pass. Reads from handles are held back by S_presize and ZST_FILE_CHUNK instead.
    return cxt->handle ? (STRLEN)-1 : (STRLEN)(cxt->buffer.end - cxt->buffer.pos);
}

// Reads the counterpart of S_put_len. The value is signed and can be negative in a damaged image,
// so callers have to test it before using it as a size.
static inline bool S_read_len(zst_cxt *cxt, I32 *out)
{
    U8 b[4];
    if (!S_read(cxt, b, 4))
        return false;
    if (cxt->network_order)
        *out = (I32)S_get_be32(b);
    else
        memcpy(out, b, 4);
    return true;
}

// Reads a tag, big-endian whatever the image's byte order. The range is left to the caller to
// check.
static inline bool S_read_tag(zst_cxt *cxt, I32 *out)
{
    U8 b[4];
    if (!S_read(cxt, b, 4))
        return false;
    *out = (I32)S_get_be32(b);
    return true;
}

/* Reads len bytes into the string buffer of sv from offset 0, growing it
 * as file data arrives so that a hostile length costs no more than the
 * data behind it. */
static bool S_read_into_sv(zst_cxt *cxt, SV *sv, STRLEN len)
{
    if (!cxt->handle) {
        // Tested before the buffer grows, so that a length beyond the end of the image allocates
        // nothing.
        if ((STRLEN)(cxt->buffer.end - cxt->buffer.pos) < len)
            return false;
        if (SvLEN(sv) < len + 1)
            Zarn_sv_grow(sv, len + 1);
        memcpy(SvPVX(sv), cxt->buffer.pos, len);
        cxt->buffer.pos += len;
        return true;
    }
    // The length and the closing zero byte are left to the caller. A string of 200000 bytes
    // arrives as three reads of 65536 and one of 3392, and the buffer is enlarged as they come.
    STRLEN got = 0;
    while (got < len) {
        STRLEN chunk = len - got;
        if (chunk > ZST_FILE_CHUNK)
            chunk = ZST_FILE_CHUNK;
        const STRLEN need = got + chunk + 1;
        if (SvLEN(sv) < need) {
            STRLEN grow = SvLEN(sv) * 2;
            if (grow < need)
                grow = need;
            // Doubling must not overshoot the final size, which is the string plus its zero byte.
            if (grow > len + 1)
                grow = len + 1;
            Zarn_sv_grow(sv, grow);
        }
        if (Zarn_ZarnIO_read(cxt->handle, SvPVX(sv) + got, chunk) != (SSize_t)chunk)
            return false;
        got += chunk;
    }
    return true;
}

/* A key or class name of len bytes: in place for a memory image, else
 * read into the key buffer (grown as the data arrives). */
static const char *S_read_key(zst_cxt *cxt, STRLEN len)
{
    if (!cxt->handle) {
        // The result points into the image and has no zero byte after it, because the next record
        // follows directly. Callers must go by the length.
        if ((STRLEN)(cxt->buffer.end - cxt->buffer.pos) < len)
            return NULL;
        const char *const p = cxt->buffer.pos;
        cxt->buffer.pos += len;
        return p;
    }
    // One buffer serves all keys and class names from a handle, so the next call overwrites the
    // result. S_new_class makes its own string from it at once.
    zst_buf *const kb = &cxt->key_buffer;
    STRLEN got = 0;
    while (got < len) {
        STRLEN chunk = len - got;
        if (chunk > ZST_FILE_CHUNK)
            chunk = ZST_FILE_CHUNK;
        if (kb->size < got + chunk + 1) {
            STRLEN grow = kb->size * 2;
            if (grow < got + chunk + 1)
                grow = got + chunk + 1;
            if (grow > len + 1)
                grow = len + 1;
            Renew(kb->start, grow, char);
            kb->size = grow;
        }
        if (Zarn_ZarnIO_read(cxt->handle, kb->start + got, chunk) != (SSize_t)chunk)
            return NULL;
        got += chunk;
    }
    // Makes room for the zero byte also when len is 0 and the loop above did not run.
    if (kb->size < len + 1) {
        Renew(kb->start, len + 1, char);
        kb->size = len + 1;
    }
    kb->start[len] = '\0';
    return kb->start;
}

/* A hook or eval may have changed the string being read in place: point
 * the reader at its current bytes, at the same offset. */
static void S_resync_input(zst_cxt *cxt)
{
    SV *const in = cxt->input_sv;
    // A clone has no input string and a handle has no borrowed bytes, so there is nothing to
    // follow in either case.
    if (!in || !cxt->buffer_borrowed || cxt->handle)
        return;
    const STRLEN off = (STRLEN)(cxt->buffer.pos - cxt->buffer.start);
    // If the value is no longer a string, start, pos and end all become null and the next read
    // sees the end of the input.
    char *const start = SvPOKp(in) ? SvPVX(in) : NULL;
    const STRLEN cur = start ? SvCUR(in) : 0;
    cxt->buffer.start = start;
    cxt->buffer.end = start + cur;
    // If the string shrank below the offset, the cursor goes to its end: at offset 40 in a string
    // cut to 30 bytes, the next read fails instead of running past it.
    cxt->buffer.pos = start + (off > cur ? cur : off);
}

/* ------------------------------------------------------------------ */
/* classes and hooks */

static bool S_has_overload(HV *stash)
{
    // When ZN_amagic_generation is zero the answer is no, without asking Zarn_Gv_AMupdate. A null
    // stash is allowed.
    return stash && ZN_amagic_generation && Zarn_Gv_AMupdate(stash, FALSE) == 1;
}

static inline bool S_id_first(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

static inline bool S_id_char(char c)
{
    return S_id_first(c) || (c >= '0' && c <= '9');
}

/* identifier(::identifier)*: only such names are handed to require */
static bool S_valid_package(const char *s, STRLEN len)
{
    // "A::B" passes. "" and "A::" fail for lack of an identifier, and "A:B" fails at the single
    // colon. The test for three bytes left makes sure that something follows the two colons.
    const char *const e = s + len;
    for (;;) {
        if (s >= e || !S_id_first(*s))
            return false;
        s++;
        while (s < e && S_id_char(*s))
            s++;
        if (s == e)
            return true;
        if (e - s >= 3 && s[0] == ':' && s[1] == ':')
            s += 2;
        else
            return false;
    }
}

/* Whether require could find the class's module: a class without one
 * gets the reader's own message rather than the loader's. */
static bool S_module_findable(const char *name, STRLEN len)
{
    // Builds the relative file name: "Foo::Bar" becomes "Foo/Bar.zm".
    SV *const rel = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    for (STRLEN i = 0; i < len; i++) {
        if (name[i] == ':' && i + 1 < len && name[i + 1] == ':') {
            Zarn_sv_catpvn(rel, "/", 1);
            i++;
        } else {
            Zarn_sv_catpvn(rel, name + i, 1);
        }
    }
    Zarn_sv_catpvn(rel, ".zm", 3);
    HV *const inc_hv = Zarn_get_hv("INC", 0);
    // A file already listed in %INC counts as found without a look at the disk.
    if (inc_hv && Zarn_hv_exists(inc_hv, SvPVX(rel), (I32)SvCUR(rel)))
        return true;
    AV *const inc = Zarn_get_av("INC", 0);
    if (!inc)
        return false;
    SV *const path = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    for (I32 i = 0; i <= AvFILLp(inc); i++) {
        SV *const dir = AvARRAY(inc)[i];
        if (!dir)
            continue;
        if (SvROK(dir))
            return true;   /* a hook in @INC: let require ask it */
        STRLEN dl;
        const char *const d = SvPV(dir, dl);
        Zarn_sv_setpvn(path, d, dl);
        Zarn_sv_catpvn(path, "/", 1);
        Zarn_sv_catpvn(path, SvPVX(rel), SvCUR(rel));
        struct stat st;
        if (stat(SvPVX(path), &st) == 0 && !S_ISDIR(st.st_mode))
            return true;
        // The same path with a "c" added, so Foo/Bar.zmc alone is enough as well.
        Zarn_sv_catpvn(path, "c", 1);
        if (stat(SvPVX(path), &st) == 0 && !S_ISDIR(st.st_mode))
            return true;
    }
    return false;
}

// Tries to load the module of a class named in an image. A name that is not a plain package name,
// or that has no file, is passed over silently; the callers test afterwards whether what they
// needed has appeared. Loading runs program code, which may change the input string, so the reader
// is pointed at it again.
static void S_load_class(zst_cxt *cxt, const char *name, STRLEN len)
{
    if (!S_valid_package(name, len) || !S_module_findable(name, len))
        return;
    Zarn_load_module(ZARN_LOADMOD_NOIMPORT, Zarn_newSVpvn(name, len), NULL);
    S_resync_input(cxt);
}

// The name of a package and its length. A package without a name yields a fixed one, so that cache
// keys and class records have something to use.
static const char *S_stash_name(HV *stash, STRLEN *len)
{
    const char *const name = HvNAME_get(stash);
    if (!name) {
        *len = 8;
        return "__ANON__";
    }
    *len = (STRLEN)HvNAMELEN_get(stash);
    return name;
}

// Looks the method up and records the outcome, a reference to the code or an undefined value for
// none. The result belongs to the cache and is good as long as its entry stays.
static SV *pkg_fetchmeth(HV *cache, HV *stash, const char *method)
{
    STRLEN len;
    const char *const name = S_stash_name(stash, &len);
    GV *const gv = Zarn_gv_fetchmethod_autoload(stash, method, FALSE);
    SV *sv;
    if (gv && isGV(gv) && GvCV(gv))
        sv = Zarn_newRV((SV *)GvCV(gv));
    else
        sv = Zarn_newSV(0);
    (void)Zarn_hv_store(cache, name, (I32)len, sv, 0);
    return SvOK(sv) ? sv : NULL;
}

// The cached answer, or a lookup on the first question about a class. A cached undefined value
// means the class is known to have no hook, which is different from having no entry.
static SV *pkg_can(HV *cache, HV *stash, const char *method)
{
    STRLEN len;
    const char *const name = S_stash_name(stash, &len);
    SV **const svh = Zarn_hv_fetch(cache, name, (I32)len, FALSE);
    if (svh)
        return SvOK(*svh) ? *svh : NULL;
    return pkg_fetchmeth(cache, stash, method);
}

// Records that the class has no hook, although it has one, for the rest of the operation. Used
// when a freeze hook answers with an empty list.
static void pkg_hide(HV *cache, HV *stash)
{
    STRLEN len;
    const char *const name = S_stash_name(stash, &len);
    (void)Zarn_hv_store(cache, name, (I32)len, Zarn_newSV(0), 0);
}

// Forgets the answer for a class, so that the next pkg_can looks again. Needed after loading a
// module that may have defined the hook.
static void pkg_uncache(HV *cache, HV *stash)
{
    STRLEN len;
    const char *const name = S_stash_name(stash, &len);
    (void)Zarn_hv_delete(cache, name, (I32)len, G_DISCARD);
}

// Looks up STORABLE_attach directly, not through hook_cache, whose entries stand for another
// method. The code value returned is not counted.
static CV *S_attach_method(HV *stash)
{
    GV *const gv = Zarn_gv_fetchmethod_autoload(stash, "STORABLE_attach", FALSE);
    return (gv && isGV(gv)) ? GvCV(gv) : NULL;
}

/* Calls a freeze hook in list context; the results, each counted, in a
 * new array that is a temporary of the caller. */
static AV *array_call(SV *obj, SV *hook, int cloning)
{
    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    XPUSHs(obj);
    XPUSHs(Zarn_sv_2mortal(Zarn_newSViv(cloning)));
    PUTBACK;
    const I32 count = Zarn_call_sv(hook, G_ARRAY);
    SPAGAIN;
    AV *const av = Zarn_newAV();
    if (count > 0)
        Zarn_av_extend(av, count - 1);
    // Results come off the stack last first, and each goes to its own index, so the array has the
    // hook's order. Each is counted here, before FREETMPS could free a result that is a temporary.
    for (I32 i = count - 1; i >= 0; i--) {
        SV *const rsv = POPs;
        Zarn_av_store(av, i, SvREFCNT_inc(rsv));
    }
    PUTBACK;
    FREETMPS;
    LEAVE;
    // Made a temporary only after LEAVE, so that it belongs to the caller's scope and outlives the
    // one opened here.
    return (AV *)Zarn_sv_2mortal((SV *)av);
}

/* Calls a thaw or attach hook in scalar context: the invocant, the cloning
 * flag, then element 0 of av as it is and a reference to each further
 * element.  The result with one more count, or NULL. */
static SV *scalar_call(SV *obj, SV *hook, int cloning, AV *av, I32 flags)
{
    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    XPUSHs(obj);
    XPUSHs(Zarn_sv_2mortal(Zarn_newSViv(cloning)));
    if (av) {
        const I32 n = AvFILLp(av) + 1;
        SV **const ary = AvARRAY(av);
        EXTEND(sp, n);
        // Element 0 is the frozen string and goes as it is; the sub-objects after it are passed as
        // references, the form in which the freeze hook returned them.
        if (n > 0)
            PUSHs(ary[0]);
        for (I32 i = 1; i < n; i++)
            PUSHs(Zarn_sv_2mortal(Zarn_newRV(ary[i])));
    }
    PUTBACK;
    const I32 count = Zarn_call_sv(hook, flags);
    SPAGAIN;
    SV *sv = NULL;
    if (count) {
        sv = POPs;
        // Counted before FREETMPS, which may drop the hook's own hold on the result. The caller
        // has to release this count.
        SvREFCNT_inc(sv);
    }
    PUTBACK;
    FREETMPS;
    LEAVE;
    return sv;
}

/* ------------------------------------------------------------------ */
/* the writer */

static inline U32 S_tag_hash(const SV *sv)
{
    /* Heads come from arenas: neighbours in a 64K block stay neighbours
     * in the table (one cache line serves several), blocks are spread by
     * a mix of the high bits. */
    const U32 a = (U32)(UV)sv;
    U32 hi = a >> 16;
    hi ^= hi >> 7;
    hi *= 0x9e3779b1u;
    // The low part gives each 16 bytes of a 64K block its own number from 0 to 4095. Addresses
    // 0x10010 and 0x10020 get low parts 1 and 2 on the same base, so they fall in adjacent slots.
    return (hi << 12) + ((a >> 4) & 0xfff);
}

/* the tag of a value written before, or -1 */
static inline I32 S_tag_of(const zst_tags *t, const SV *sv)
{
    // The loop ends because at least half of the slots are free. Values still on the lone list are
    // not found here, so the list has to be flushed before a lookup that matters.
    U32 i = S_tag_hash(sv) & t->mask;
    for (;;) {
        const zst_slot *const s = &t->slots[i];
        if (s->key == sv)
            return s->tag;
        if (!s->key)
            return -1;
        i = (i + 1) & t->mask;
    }
}

static void S_tag_grow(zst_cxt *cxt)
{
    zst_tags *const t = &cxt->object_tags;
    const U32 n = (t->mask + 1) * 2;
    // The first test catches a doubling that wraps. Slots hold the full address, so the entries
    // can be placed anew from their keys alone.
    if (n < t->mask + 1 || n > (U32)0x10000000)
        CROAK(("Too many values to store"));
    zst_slot *slots;
    Newxz(slots, n, zst_slot);
    for (U32 j = 0; j <= t->mask; j++) {
        if (t->slots[j].key) {
            U32 i = S_tag_hash(t->slots[j].key) & (n - 1);
            while (slots[i].key)
                i = (i + 1) & (n - 1);
            slots[i] = t->slots[j];
        }
    }
    Safefree(t->slots);
    t->slots = slots;
    t->mask = n - 1;
}

/* One probe: the tag of a value written before, or -1 after recording
 * the value under tag. */
static inline I32 S_tag_find_add(zst_cxt *cxt, const SV *sv, I32 tag)
{
    zst_tags *const t = &cxt->object_tags;
    // Growing before the insert keeps the table at most half full. With the first 256 slots, the
    // 129th value causes the growth.
    if ((t->count + 1) * 2 > t->mask + 1)
        S_tag_grow(cxt);
    U32 i = S_tag_hash(sv) & t->mask;
    for (;;) {
        zst_slot *const s = &t->slots[i];
        if (s->key == sv)
            return s->tag;
        if (!s->key) {
            s->key = sv;
            s->tag = tag;
            t->count++;
            return -1;
        }
        i = (i + 1) & t->mask;
    }
}

/* A value with one owner and no weak referrers (those hang off its
 * magic, or a hash's aux record) is reached only through that owner, so
 * it needs no table entry to be found by, only its tag; until code runs
 * that could take new references to it.  Such values go on a plain list,
 * entered in the table once a value comes that may run code (a tie, an
 * object's hook or overloading, code to deparse, a warning handler). */
static void S_lone_push(zst_cxt *cxt, const SV *sv, I32 tag)
{
    if (cxt->lone_count == cxt->lone_max) {
        // The list starts at 1024 entries and doubles. The order of the entries does not matter,
        // since each carries its tag.
        const U32 n = cxt->lone_max ? cxt->lone_max * 2 : 1024;
        if (n < cxt->lone_max || n > (U32)0x10000000)
            CROAK(("Too many values to store"));
        Renew(cxt->lone, n, zst_slot);
        cxt->lone_max = n;
    }
    zst_slot *const s = &cxt->lone[cxt->lone_count++];
    s->key = sv;
    s->tag = tag;
}

// Enters the listed values in the table under the tags they already have and turns the shortcut
// off for the rest of the operation. It must run before any program code does, because that code
// could take a second reference to a value already written, and the value would then have to be
// found.
static void S_lone_flush(zst_cxt *cxt)
{
    cxt->lone_ok = 0;
    for (U32 j = 0; j < cxt->lone_count; j++)
        (void)S_tag_find_add(cxt, cxt->lone[j].key, cxt->lone[j].tag);
    cxt->lone_count = 0;
}

// Reads a package variable, creating it if need be. The answer is 0 or 1, so -1 in a context field
// stays free to mean not asked yet.
static int S_setting(const char *name)
{
    SV *const sv = Zarn_get_sv(name, GV_ADD);
    return SvTRUE(sv) ? 1 : 0;
}

static int magic_write(zst_cxt *cxt)
{
    U8 hdr[20];
    STRLEN n = 0;
    if (cxt->handle) {
        memcpy(hdr, "zst0", 4);
        n = 4;
    }
    // Major number and byte order share a byte: major 2 gives 4 in native order and 5 in network
    // order. At most 15 of the 20 bytes are used with a four-byte IV.
    hdr[n++] = (U8)((ZST_MAJOR << 1) | (cxt->network_order ? 1 : 0));
    hdr[n++] = ZST_WRITE_MINOR;
    // Native images carry the host's byte order and type sizes, because their integers and doubles
    // are raw memory; magic_check compares them. A network image has no raw parts that would need
    // this.
    if (!cxt->network_order) {
        const STRLEN l = strlen(S_byteorder);
        hdr[n++] = (U8)l;
        memcpy(hdr + n, S_byteorder, l);
        n += l;
        hdr[n++] = (U8)sizeof(int);
        hdr[n++] = (U8)sizeof(long);
        hdr[n++] = (U8)sizeof(char *);
        hdr[n++] = (U8)sizeof(NV);
    }
    return S_put(cxt, hdr, n);
}

// Answers 1 with the class's number when the name was written before. Otherwise it assigns the
// next number, starting at 0, and answers 0, and the caller must then write the name, because the
// reader numbers classes as names appear.
static int known_class(zst_cxt *cxt, const char *name, STRLEN len, I32 *num)
{
    SV **const svh = Zarn_hv_fetch(cxt->class_numbers, name, (I32)len, FALSE);
    if (svh) {
        *num = (I32)SvIVX(*svh);
        return 1;
    }
    cxt->class_counter++;
    if (!Zarn_hv_store(cxt->class_numbers, name, (I32)len, Zarn_newSViv(cxt->class_counter), 0))
        CROAK(("Unable to record new classname"));
    *num = cxt->class_counter;
    return 0;
}

static int S_store_pv(zst_cxt *cxt, const char *pv, STRLEN len, bool utf8)
{
    // Lengths are signed 32-bit words in the image, which sets this limit.
    if (len > (STRLEN)I32_MAX)
        CROAK(("String of %lu bytes too long to store", (unsigned long)len));
    // A string of 255 bytes takes a short record with a length byte, one of 256 a long record with
    // a length word.
    if (len <= 255) {
        PUTMARK(utf8 ? REC_UTF8_SHORT : REC_BYTES_SHORT);
        PUTMARK(len);
    } else {
        PUTMARK(utf8 ? REC_UTF8_LONG : REC_BYTES_LONG);
        WLEN(len);
    }
    WRITE(pv, len);
    return 0;
}

static inline __attribute__((always_inline)) int S_store_iv(zst_cxt *cxt, SV *sv, IV iv)
{
    if (iv >= -128 && iv <= 127) {
        PUTMARK(REC_INT_BYTE);
        // The shift by 128 makes the range fit an unsigned byte: -128 is written as 0, 5 as 133
        // and 127 as 255. retrieve_byte takes it off again.
        PUTMARK(iv + 128);
        return 0;
    }
    // Larger integers go out as decimal text in network order, so 70000 becomes a five-byte string
    // record and is read back as a string.
    if (cxt->network_order) {
        STRLEN len;
        const char *const pv = SvPV(sv, len);
        return S_store_pv(cxt, pv, len, SvUTF8(sv) != 0);
    }
    PUTMARK(REC_INT_NATIVE);
    WRITE(&iv, sizeof(IV));
    return 0;
}

/* An integer's record at pos in a memory image with room for it (one
 * mark and a native integer): the byte form when it fits.  The end of
 * the record. */
static inline __attribute__((always_inline)) char *S_put_native_int(char *pos, IV iv)
{
    if (iv >= -128 && iv <= 127) {
        pos[0] = (char)REC_INT_BYTE;
        pos[1] = (char)(U8)(iv + 128);
        return pos + 2;
    }
    pos[0] = (char)REC_INT_NATIVE;
    memcpy(pos + 1, &iv, sizeof(IV));
    return pos + 1 + sizeof(IV);
}

/* what the lone integer writer answers for any other value */
#define ZST_NOT_LONE 1

/* A lone plain signed integer, the commonest value: its tag, then the
 * scalar writer's record, without the dispatch; to a memory image in
 * native order in line, with one test for room.  ZST_NOT_LONE: the value
 * takes the general path. */
static inline __attribute__((always_inline)) int S_store_lone_int(zst_cxt *cxt, SV *sv)
{
    // The type must be exactly SVt_IV, and the two integer flags the only OK bits, with the
    // unsigned flag clear. At the depth limit the value is turned away too, so that store raises
    // the error.
    if ((SvFLAGS(sv) & (SVTYPEMASK | SVf_OK | SVf_IVisUV)) != (SVt_IV | SVf_IOK | SVp_IOK)
        || SvREFCNT(sv) != 1 || !cxt->lone_ok || cxt->depth >= ZST_MAX_DEPTH)
        return ZST_NOT_LONE;
    if (cxt->lone_count == cxt->lone_max) {
        S_lone_push(cxt, sv, cxt->tag_counter + 1);
    } else {
        // What S_lone_push does when there is room, repeated here to avoid the call.
        zst_slot *const slot = &cxt->lone[cxt->lone_count++];
        slot->key = sv;
        slot->tag = cxt->tag_counter + 1;
    }
    // The reader counts this value as well, so the tag is used up whatever form the record takes.
    cxt->tag_counter++;
    const IV iv = SvIVX(sv);
    if (cxt->handle || cxt->network_order)
        return S_store_iv(cxt, sv, iv);
    if ((STRLEN)(cxt->buffer.end - cxt->buffer.pos) < 1 + sizeof(IV))
        S_mbuf_grow(cxt, 1 + sizeof(IV));
    cxt->buffer.pos = S_put_native_int(cxt->buffer.pos, iv);
    return 0;
}

static int store_scalar(zst_cxt *cxt, SV *sv)
{
    const U32 flags = SvFLAGS(sv);
    if (!(flags & SVf_OK)) {
        // The shared undefined value has its own code so that it is read back as that very value;
        // any other undefined scalar is read back as a new one.
        PUTMARK(sv == &ZN_sv_undef ? REC_IMMORTAL_UNDEF : REC_UNDEF_NEW);
        return 0;
    }
    // The shared true and false values are read-only and are string and number at once. Comparing
    // addresses separates them from ordinary constants with the same flags, which are stored as
    // strings.
    if ((flags & SVf_READONLY) && (flags & SVf_POK) && (flags & (SVf_IOK | SVf_NOK))) {
        if (sv == &ZN_sv_yes) {
            PUTMARK(REC_IMMORTAL_YES);
            return 0;
        }
        if (sv == &ZN_sv_no) {
            PUTMARK(REC_IMMORTAL_NO);
            return 0;
        }
        goto string;
    }
    // The string form wins over a number held beside it, so a value that is both keeps its exact
    // text.
    if (flags & SVf_POK)
        goto string;
    if (flags & SVf_IOK) {
        // An unsigned value above IV_MAX, such as 4000000000, would turn negative in an integer
        // record, so its text is stored.
        if (SvIsUV(sv) && SvUVX(sv) > (UV)IV_MAX)
            goto string;
        return S_store_iv(cxt, sv, SvIVX(sv));
    }
    if (flags & SVf_NOK) {
        /* an integral number is stored as the integer it is */
        if (!(flags & SVp_IOK))
            (void)SvIV_nomg(sv);
        // Integer form settled above: 3.0 is stored as the integer 3, while 2.5 stays a double.
        if (SvIOK_notUV(sv))
            return S_store_iv(cxt, sv, SvIVX(sv));
        // Raw doubles depend on the host, so a network image carries the number's text.
        if (cxt->network_order)
            goto string;
        NV nv = SvNVX(sv);
        PUTMARK(REC_DOUBLE_NATIVE);
        WRITE(&nv, sizeof(NV));
        return 0;
    }
    if (flags & (SVp_POK | SVp_NOK | SVp_IOK))
        goto string;
    CROAK(("Can't determine type of %s(0x%lx)", Zarn_sv_reftype(sv, FALSE),
           (unsigned long)(UV)sv));
string: {
        STRLEN len;
        const char *const pv = SvPV(sv, len);
        return S_store_pv(cxt, pv, len, SvUTF8(sv) != 0);
    }
}

// Writes the code for a plain, weak or overloaded reference and then its target. Overloading is a
// property of the target's class, and the reader needs to know of it to mark the new reference.
// The reference's own tag was assigned in store.
static int store_ref(zst_cxt *cxt, SV *sv)
{
    const bool weak = SvWEAKREF(sv) ? true : false;
    SV *const ref = SvRV(sv);
    if (SvOBJECT(ref) && S_has_overload(SvSTASH(ref)))
        PUTMARK(weak ? REC_WEAK_OVERLOADED_REF : REC_OVERLOADED_REF);
    else
        PUTMARK(weak ? REC_WEAK_REF : REC_REFERENCE);
    return store(cxt, ref);
}

static int store_array(zst_cxt *cxt, SV *sv)
{
    AV *const av = (AV *)sv;
    const I32 len = Zarn_av_len(av) + 1;
    PUTMARK(REC_ARRAY);
    WLEN(len);
    // With magic on the array, elements must be fetched through Zarn_av_fetch; a plain one is read
    // straight from its slots.
    const bool plain = !SvRMAGICAL(av);
    /* runs of lone integers and short strings into a memory image: the
     * writer's state kept in locals, which the image's byte stores would
     * otherwise make the compiler reload for every element */
    const bool runs = plain && !cxt->handle;
    const bool net = cxt->network_order != 0;
    for (I32 i = 0; i < len; i++) {
        if (runs && cxt->lone_ok && cxt->depth < ZST_MAX_DEPTH) {
            SV *const *const ary = AvARRAY(av);
            const I32 stop = AvFILLp(av) + 1 < len ? AvFILLp(av) + 1 : len;
            // The pointer stays good because the loop stops when the list is full instead of
            // enlarging it. S_store_lone_int then enlarges it on the general path.
            zst_slot *const lone = cxt->lone;
            U32 lc = cxt->lone_count;
            const U32 lm = cxt->lone_max;
            I32 tag = cxt->tag_counter;
            char *pos = cxt->buffer.pos;
            char *const end = cxt->buffer.end;
            for (; i < stop && lc < lm && end - pos >= (ptrdiff_t)(1 + sizeof(IV)); i++) {
                SV *const e = ary[i];
                // Any element this loop cannot take ends it. The general path below writes that
                // one element, and the next round of the outer loop tries a new run.
                if (!e || SvREFCNT(e) != 1)
                    break;
                const U32 f = SvFLAGS(e);
                const U32 t = f & SVTYPEMASK;
                const bool integer = (f & (SVTYPEMASK | SVf_OK | SVf_IVisUV)) == (SVt_IV | SVf_IOK | SVp_IOK);
                if (integer) {
                    /* a network image writes the others as their text */
                    if (net && (SvIVX(e) < -128 || SvIVX(e) > 127))
                        break;
                } else if (!(f & SVf_POK) || t < SVt_PV || t > SVt_PVNV
                           || (f & (SVf_READONLY | SVf_ROK | SVs_OBJECT | SVs_GMG | SVs_SMG | SVs_RMG))
                           || SvCUR(e) > 255 || end - pos < (ptrdiff_t)(2 + SvCUR(e))) {
                    break;   /* not a short plain string (a number read as text among them) */
                }
                lone[lc].key = e;
                lone[lc].tag = ++tag;
                lc++;
                if (integer) {
                    pos = S_put_native_int(pos, SvIVX(e));
                } else {
                    const STRLEN n = SvCUR(e);
                    pos[0] = (char)((f & SVf_UTF8) ? REC_UTF8_SHORT : REC_BYTES_SHORT);
                    pos[1] = (char)(U8)n;
                    memcpy(pos + 2, SvPVX(e), n);
                    pos += 2 + n;
                }
            }
            // The locals go back into the context before anything else can look at it; the code
            // below works from these fields again.
            cxt->lone_count = lc;
            cxt->tag_counter = tag;
            cxt->buffer.pos = pos;
            if (i == len)
                break;
        }
        SV **const svh = plain ? (i <= AvFILLp(av) ? &AvARRAY(av)[i] : NULL) : Zarn_av_fetch(av, i, FALSE);
        if (!svh || !*svh) {
            // An absent element uses up a tag without going through store, because the reader
            // registers the shared undefined value it reads for it.
            cxt->tag_counter++;
            PUTMARK(REC_IMMORTAL_UNDEF);
            continue;
        }
        int ret = S_store_lone_int(cxt, *svh);
        if (ret == ZST_NOT_LONE)
            ret = store(cxt, *svh);
        if (ret)
            return ret;
    }
    return 0;
}

/* keys held as values only arise from unusual code; they force the
 * flagged record, the only one that can carry them */
static bool S_has_svkeys(HV *hv)
{
    HE **const ary = HvARRAY(hv);
    // An empty hash may have no bucket array yet.
    if (!ary)
        return false;
    for (STRLEN b = 0; b <= HvMAX(hv); b++)
        for (HE *he = ary[b]; he; he = HeNEXT(he))
            if (HeKLEN(he) == HEf_SVKEY)
                return true;
    return false;
}

// A new scalar holding the entry's key, owned by the caller. A key that was UTF-8 when stored but
// is kept as bytes is upgraded again, so that the sorted writer can recognise it and set the flag
// once more.
static SV *S_he_keysv(HE *he)
{
    if (HeKLEN(he) == HEf_SVKEY)
        return Zarn_newSVsv(HeKEY_sv(he));
    SV *const k = Zarn_newSVpvn(HeKEY(he), (STRLEN)HeKLEN(he));
    if (HeKUTF8(he))
        SvUTF8_on(k);
    else if (HeKWASUTF8(he))
        Zarn_sv_utf8_upgrade(k);
    return k;
}

static int S_store_hash_sorted(zst_cxt *cxt, HV *hv, I32 count, bool restricted, bool flagged)
{
    // A temporary, so that a croak in the middle of the walk does not leak the collected keys.
    AV *const av = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    Zarn_av_extend(av, count - 1);
    for (I32 i = 0; i < count; i++) {
        HE *const he = Zarn_hv_iternext_flags(hv, HV_ITER_PLACEHOLDERS);
        if (!he)
            CROAK(("Hash %p inconsistent - expected %d keys, %dth is NULL", (void *)hv,
                   (int)count, (int)i));
        Zarn_av_store(av, i, S_he_keysv(he));
    }
    // Ordered as strings, so "10" comes before "9". Equal hashes then give equal images whatever
    // their bucket order.
    Zarn_sortsv(AvARRAY(av), (size_t)count, Zarn_sv_cmp);
    for (I32 i = 0; i < count; i++) {
        SV *const key = AvARRAY(av)[i];
        unsigned char kflags = 0;
        HE *const he = Zarn_hv_fetch_ent(hv, key, 0, 0);
        SV *val;
        if (he) {
            val = HeVAL(he);
            if (!val)
                return 1;
        } else {
            // The walk returned this key but the lookup does not find it, so it is the placeholder
            // of a deleted key in a restricted hash.
            val = &ZN_sv_placeholder;
        }
        if (restricted && SvREADONLY(val))
            kflags |= KEY_LOCKED;
        if (val == &ZN_sv_placeholder) {
            kflags |= KEY_PLACEHOLDER;
            val = &ZN_sv_undef;
        }
        // The value is written before its key, and the readers take them in that order.
        const int ret = store(cxt, val);
        if (ret)
            return ret;
        STRLEN klen;
        const char *kpv = SvPV(key, klen);
        char *owned = NULL;
        if (SvUTF8(key)) {
            bool is_utf8 = TRUE;
            // Keys go out as bytes when all their characters fit. The two-byte form of character
            // 0xe9 becomes the single byte e9 with KEY_WAS_UTF8; a key with a character above 255
            // comes back as the same pointer and is written as UTF-8.
            const char *const b = (const char *)Zarn_bytes_from_utf8((const U8 *)kpv, &klen, &is_utf8);
            if (b != kpv) {
                owned = (char *)b;
                kpv = b;
                kflags |= KEY_WAS_UTF8;
            } else {
                kflags |= KEY_UTF8;
            }
        }
        // No early return from here on, because the converted key has to be freed first.
        int bad = 0;
        if (flagged)
            bad = S_putc(cxt, kflags);
        if (!bad)
            bad = S_put_len(cxt, (I32)klen);
        if (!bad)
            bad = S_put(cxt, kpv, klen);
        Safefree(owned);
        if (bad)
            return -1;
    }
    return 0;
}

static int S_store_hash_entries(zst_cxt *cxt, HV *hv, I32 count, bool restricted, bool flagged)
{
    for (I32 i = 0; i < count; i++) {
        HE *const he = Zarn_hv_iternext_flags(hv, HV_ITER_PLACEHOLDERS);
        if (!he)
            CROAK(("Hash %p inconsistent - expected %d keys, %dth is NULL", (void *)hv,
                   (int)count, (int)i));
        SV *val = HeVAL(he);
        if (!val)
            return 1;
        unsigned char kflags = 0;
        if (restricted && SvREADONLY(val))
            kflags |= KEY_LOCKED;
        if (val == &ZN_sv_placeholder) {
            kflags |= KEY_PLACEHOLDER;
            val = &ZN_sv_undef;
        }
        int ret = store(cxt, val);
        if (ret)
            return ret;
        // Such an entry makes S_has_svkeys true, so the hash is flagged and the flags byte goes
        // out. The key is then a whole item with a tag of its own, and no length and bytes follow.
        if (HeKLEN(he) == HEf_SVKEY) {
            kflags |= KEY_IS_VALUE;
            if (flagged)
                PUTMARK(kflags);
            ret = store(cxt, HeKEY_sv(he));
            if (ret)
                return ret;
            continue;
        }
        if (HeKUTF8(he))
            kflags |= KEY_UTF8;
        if (HeKWASUTF8(he))
            kflags |= KEY_WAS_UTF8;
        if (flagged)
            PUTMARK(kflags);
        // Counted in bytes, not characters; the flags say how to read them.
        WLEN(HeKLEN(he));
        WRITE(HeKEY(he), (STRLEN)HeKLEN(he));
    }
    return 0;
}

static int store_hash(zst_cxt *cxt, SV *sv)
{
    HV *const hv = (HV *)sv;
    // Placeholders are counted, in line with the walks, which ask the iterator for them too. The
    // reader expects exactly this many entries.
    const I32 count = (I32)HvTOTALKEYS(hv);
    const bool restricted = SvREADONLY(hv) ? true : false;
    const bool flagged = restricted || HvHASKFLAGS(hv) || S_has_svkeys(hv);
    if (flagged) {
        PUTMARK(REC_FLAGGED_HASH);
        PUTMARK(restricted ? HASH_RESTRICTED : 0);
    } else {
        PUTMARK(REC_HASH);
    }
    WLEN(count);
    if (count <= 0)
        return 0;

    /* the program's own each position survives the store; a lazily
     * deleted current entry is kept for it rather than freed here */
    const I32 riter = HvRITER_get(hv);
    HE *const eiter = HvEITER_get(hv);
    const bool lazydel = HvLAZYDEL(hv) ? true : false;
    if (lazydel)
        HvLAZYDEL_off(hv);
    Zarn_hv_iterinit(hv);

    // The setting is looked up once per operation. A deep copy has no use for a fixed order and
    // skips the sort.
    if (cxt->canonical < 0 && !(cxt->operation & CXT_CLONING))
        cxt->canonical = S_setting("Storable::canonical");
    const int ret = (!(cxt->operation & CXT_CLONING) && cxt->canonical == 1)
                    ? S_store_hash_sorted(cxt, hv, count, restricted, flagged)
                    : S_store_hash_entries(cxt, hv, count, restricted, flagged);

    // Done for a failed write too, since ret is not returned until the position is back.
    Zarn_hv_riter_set(hv, riter);
    Zarn_hv_eiter_set(hv, eiter);
    if (lazydel && eiter)
        HvLAZYDEL_on(hv);
    return ret;
}

static const char *S_tied_word(int t)
{
    return t == SVt_PVHV ? "hash" : t == SVt_PVAV ? "array" : "scalar";
}

// Stores the object behind a tie, not the contents the tie would produce. The kind of container is
// in the record code, so the reader can make an empty one and tie it again.
static int store_tied(zst_cxt *cxt, SV *sv)
{
    const int t = SvTYPE(sv);
    int how;
    if (t == SVt_PVHV) {
        PUTMARK(REC_TIED_HASH);
        how = ZARN_MAGIC_tied;
    } else if (t == SVt_PVAV) {
        PUTMARK(REC_TIED_ARRAY);
        how = ZARN_MAGIC_tied;
    } else {
        PUTMARK(REC_TIED_SCALAR);
        how = ZARN_MAGIC_tiedscalar;
    }
    MAGIC *const mg = Zarn_mg_find(sv, how);
    if (!mg)
        CROAK(("No magic '%c' found while storing tied %s", how, S_tied_word(t)));
    // A tie without an object is written as an undefined value, which the reader turns back for a
    // tied scalar.
    SV *const obj = mg->mg_obj ? mg->mg_obj : Zarn_sv_2mortal(Zarn_newSV(0));
    return store(cxt, obj);
}

// A single element of a tied container. With a key pointer in the magic, the tie object and the
// key follow as items; without one the element belongs to an array, and the index in mg_len is
// written as a length word.
static int store_tied_item(zst_cxt *cxt, SV *sv)
{
    MAGIC *const mg = Zarn_mg_find(sv, ZARN_MAGIC_tiedelem);
    if (!mg)
        CROAK(("No magic 'p' found while storing reference to tied item"));
    SV *const obj = mg->mg_obj ? mg->mg_obj : Zarn_sv_2mortal(Zarn_newSV(0));
    if (mg->mg_ptr) {
        SV *const key = mg->mg_len == HEf_SVKEY
                        ? (SV *)mg->mg_ptr
                        : Zarn_sv_2mortal(Zarn_newSVpvn(mg->mg_ptr, mg->mg_len > 0 ? (STRLEN)mg->mg_len : 0));
        PUTMARK(REC_TIED_ELEMENT_KEY);
        int ret = store(cxt, obj);
        if (ret)
            return ret;
        return store(cxt, key);
    }
    PUTMARK(REC_TIED_ELEMENT_INDEX);
    const int ret = store(cxt, obj);
    if (ret)
        return ret;
    WLEN(mg->mg_len);
    return 0;
}

// Last resort for kinds that have no record. Unless forgive_me is set this croaks; otherwise it
// warns and stores a short text in place of the value, so the rest of the structure survives.
static int store_other(zst_cxt *cxt, SV *sv)
{
    if (cxt->forgive_me < 0)
        cxt->forgive_me = S_setting("Storable::forgive_me");
    const char *const type = Zarn_sv_reftype(sv, FALSE);
    if (!cxt->forgive_me)
        CROAK(("Can't store %s items", type));
    // The warning may run a handler of the program, and that is code which could take references
    // to values already written.
    if (cxt->lone_ok)
        S_lone_flush(cxt);
    Zarn_warn("Can't store item %s(0x%lx)", type, (unsigned long)(UV)sv);
    char buf[80];
    const int n = Zarn_my_snprintf(buf, sizeof buf, "You lost %s(0x%lx)", type, (unsigned long)(UV)sv);
    return S_store_pv(cxt, buf, (STRLEN)(n < 0 ? 0 : n), false);
}

static int store_code(zst_cxt *cxt, SV *sv)
{
    if (cxt->deparse < 0)
        cxt->deparse = S_setting("Storable::Deparse");
    // Without the Deparse setting code is treated like any other kind that cannot be stored.
    if (!cxt->deparse)
        return store_other(cxt, sv);

    Zarn_load_module(ZARN_LOADMOD_NOIMPORT, newSVpvs("B::Deparse"), Zarn_newSVnv(0.61));
    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(sp);
    XPUSHs(Zarn_sv_2mortal(newSVpvs("B::Deparse")));
    PUTBACK;
    I32 count = Zarn_call_method("new", G_SCALAR);
    SPAGAIN;
    if (count != 1)
        CROAK(("Unexpected return value from B::Deparse::new\n"));
    SV *const bdeparse = POPs;
    PUSHMARK(sp);
    XPUSHs(bdeparse);
    XPUSHs(Zarn_sv_2mortal(Zarn_newRV(sv)));
    PUTBACK;
    count = Zarn_call_method("coderef2text", G_SCALAR);
    SPAGAIN;
    if (count != 1)
        CROAK(("Unexpected return value from B::Deparse::coderef2text\n"));
    SV *const text = POPs;
    PUTBACK;
    STRLEN len;
    const char *const pv = SvPV(text, len);
    // The text is judged up to its first zero byte, as the reader also uses it up to there.
    const char *const nul = (const char *)memchr(pv, '\0', len);
    const STRLEN upto = nul ? (STRLEN)(nul - pv) : len;
    // A text that ends in a semicolon is a declaration without a body, so there would be nothing
    // to compile on reading.
    if (len == 0 || (upto > 0 && pv[upto - 1] == ';'))
        CROAK(("The result of B::Deparse::coderef2text was empty - maybe you're trying to serialize an XS function?\n"));
    // Failures are collected in ret instead of returned, so that the temporaries and the scope are
    // closed below.
    int ret = 0;
    if (S_putc(cxt, REC_CODE))
        ret = -1;
    if (!ret) {
        // The text is a string record inside the code record, and the reader registers it like any
        // string. It therefore needs its own tag, after the one store gave the code value.
        cxt->tag_counter++;
        ret = S_store_pv(cxt, pv, len, false);
    }
    FREETMPS;
    LEAVE;
    return ret;
}

typedef int (*zst_writer)(zst_cxt *cxt, SV *sv);
// Indexed by the KIND_ values, so the order here must follow that enum.
static const zst_writer sv_store[] = {
    store_ref, store_scalar, store_array, store_hash, store_tied, store_tied_item,
    store_code, store_other
};

static int sv_type(SV *sv)
{
    switch (SvTYPE(sv)) {
    case SVt_NULL:
    case SVt_NV:
        return KIND_SCALAR;
    case SVt_IV:
    case SVt_PV:
    case SVt_PVIV:
    case SVt_PVNV:
        return SvROK(sv) ? KIND_REF : KIND_SCALAR;
    case SVt_PVMG:
    case SVt_PVLV:
        // Ties are looked for first: a tied value is stored as its tie object, whatever it holds
        // itself at the moment.
        if (SvRMAGICAL(sv)) {
            if (Zarn_mg_find(sv, ZARN_MAGIC_tiedelem))
                return KIND_TIED_ITEM;
            if (Zarn_mg_find(sv, ZARN_MAGIC_tiedscalar))
                return KIND_TIED;
        }
        // An LV-type scalar can hold a glob, which has no record.
        if (SvTYPE(sv) == SVt_PVLV && isGV_with_GP(sv))
            return KIND_OTHER;
        return SvROK(sv) ? KIND_REF : KIND_SCALAR;
    case SVt_PVAV:
        if (SvRMAGICAL(sv) && Zarn_mg_find(sv, ZARN_MAGIC_tied))
            return KIND_TIED;
        return KIND_ARRAY;
    case SVt_PVHV:
        if (SvRMAGICAL(sv) && Zarn_mg_find(sv, ZARN_MAGIC_tied))
            return KIND_TIED;
        return KIND_HASH;
    case SVt_PVCV:
        return KIND_CODE;
    default:
        return KIND_OTHER;
    }
}

static int store_blessed(zst_cxt *cxt, SV *sv, int kind, HV *stash);

// Writes an object through its freeze hook. The record is the hook code, then for each sub-object
// not yet written a flags byte and the sub-object, then the final flags byte, the class, the
// frozen string and the tags of all sub-objects. A tied value is followed by its tie object. The
// class, string and tags can be written only after the sub-objects, when all tags are known.
static int store_hook(zst_cxt *cxt, SV *sv, int kind, HV *stash, SV *hook)
{
    int hkind;
    int extra = 0;
    int mtype = 0;
    switch (kind) {
    case KIND_SCALAR:
        hkind = HOOK_KIND_SCALAR;
        break;
    case KIND_ARRAY:
        hkind = HOOK_KIND_ARRAY;
        break;
    case KIND_HASH:
        hkind = HOOK_KIND_HASH;
        break;
    case KIND_TIED:
        hkind = HOOK_KIND_EXTRA;
        if (SvTYPE(sv) == SVt_PVHV) {
            extra = HOOK_EXTRA_HASH;
            mtype = ZARN_MAGIC_tied;
        } else if (SvTYPE(sv) == SVt_PVAV) {
            extra = HOOK_EXTRA_ARRAY;
            mtype = ZARN_MAGIC_tied;
        } else {
            extra = HOOK_EXTRA_SCALAR;
            mtype = ZARN_MAGIC_tiedscalar;
        }
        break;
    default:
        // Kinds without a case above, such as a blessed reference or code value, cannot be
        // combined with a hook.
        CROAK(("Unexpected object type (%d) in store_hook()", kind));
    }
    STRLEN clen;
    const char *const cname = S_stash_name(stash, &clen);

    /* counted for the length of the operation: the hook may drop the last
     * other reference, and its identity must stay unique in the tags */
    Zarn_av_push(cxt->hook_keepalive, SvREFCNT_inc(sv));
    SV *const ref = Zarn_sv_2mortal(Zarn_newRV(sv));
    AV *const av = array_call(ref, hook, CLONING(cxt));
    const I32 count = AvFILLp(av) + 1;

    // An empty list means that the hook declines, and the object is stored like one without a
    // hook. That holds for the whole class from here on, so it is refused if the class has already
    // been entered in this image.
    if (count == 0) {
        if (Zarn_hv_exists(cxt->class_numbers, cname, (I32)clen))
            CROAK(("Too late to ignore hooks for %s class \"%s\"",
                   (cxt->operation & CXT_CLONING) ? "cloning" : "storing", cname));
        pkg_hide(cxt->hook_cache, stash);
        return store_blessed(cxt, sv, kind, stash);
    }

    SV *const frozen = AvARRAY(av)[0];

    // An attach hook builds its object from the frozen string alone and has nowhere to receive
    // references.
    if (S_attach_method(stash) && count > 1)
        CROAK(("Freeze cannot return references if %s class is using STORABLE_attach", cname));

    /* tags of the sub-objects, in the order the hook returned them */
    SV *const tagbuf = Zarn_sv_2mortal(Zarn_newSV(count > 1 ? (STRLEN)(count - 1) * 4 : 1));
    I32 *const tags = (I32 *)SvPVX(tagbuf);
    bool recursed = false;
    for (I32 i = 1; i < count; i++) {
        SV *const rsv = AvARRAY(av)[i];
        if (!rsv || !SvROK(rsv))
            CROAK(("Item #%d returned by STORABLE_freeze for %s is not a reference", (int)i, cname));
        SV *const xsv = SvRV(rsv);
        // The table is complete at this point: the object being stored made store flush the lone
        // list.
        I32 found = S_tag_of(&cxt->object_tags, xsv);
        if (found < 0) {
            // The first new sub-object opens the record. Later ones add just a flags byte, because
            // the reader, once inside the record, expects flags after each sub-object.
            if (!recursed) {
                PUTMARK(REC_HOOK);
                PUTMARK(hkind | HOOK_SUBITEM_FOLLOWS);
                if (hkind == HOOK_KIND_EXTRA)
                    PUTMARK(extra);
            } else {
                PUTMARK(hkind | HOOK_SUBITEM_FOLLOWS);
            }
            recursed = true;
            const int ret = store(cxt, xsv);
            if (ret)
                return ret;
            // Storing the sub-object gave it a tag, which is fetched here; an already known one
            // keeps the tag it had.
            found = S_tag_of(&cxt->object_tags, xsv);
            if (found < 0)
                CROAK(("Could not serialize item #%d from hook in %s", (int)i, cname));
            // The hook may have returned the only reference. If the value were freed, another one
            // could get its address and be taken for it in the table.
            Zarn_av_push(cxt->hook_keepalive, SvREFCNT_inc(xsv));
        }
        tags[i - 1] = found;
    }
    STRLEN flen;
    const char *const fpv = SvPV(frozen, flen);
    if (flen > (STRLEN)I32_MAX)
        CROAK(("Frozen string of %lu bytes too long to store", (unsigned long)flen));

    I32 classnum;
    int flags = hkind;
    // Asked after the sub-objects are written, because they may have introduced classes, this one
    // included. The reader meets the names in that same order.
    if (known_class(cxt, cname, clen, &classnum)) {
        flags |= HOOK_CLASS_NUMBERED;
        if (classnum > 255)
            flags |= HOOK_CLASS_WIDE;
    } else if (clen > 255) {
        flags |= HOOK_CLASS_WIDE;
    }
    if (flen > 255)
        flags |= HOOK_FROZEN_WIDE;
    if (count > 1)
        flags |= HOOK_HAS_TAGS;
    if (count - 1 > 255)
        flags |= HOOK_COUNT_WIDE;

    // If sub-objects were written, the hook code and the extra byte are already in the image and
    // just the final flags remain.
    if (!recursed) {
        PUTMARK(REC_HOOK);
        PUTMARK(flags);
        if (hkind == HOOK_KIND_EXTRA)
            PUTMARK(extra);
    } else {
        PUTMARK(flags);
    }
    if (flags & HOOK_CLASS_NUMBERED) {
        if (flags & HOOK_CLASS_WIDE)
            WLEN(classnum);
        else
            PUTMARK(classnum);
    } else {
        if (flags & HOOK_CLASS_WIDE)
            WLEN(clen);
        else
            PUTMARK(clen);
        WRITE(cname, clen);
    }
    if (flags & HOOK_FROZEN_WIDE)
        WLEN(flen);
    else
        PUTMARK(flen);
    WRITE(fpv, flen);
    if (flags & HOOK_HAS_TAGS) {
        if (flags & HOOK_COUNT_WIDE)
            WLEN(count - 1);
        else
            PUTMARK(count - 1);
        // Tags are written in the order the hook returned the references, which is the order in
        // which the thaw hook receives them.
        for (I32 i = 0; i < count - 1; i++)
            WTAG(tags[i]);
    }
    if (hkind == HOOK_KIND_EXTRA) {
        MAGIC *const mg = Zarn_mg_find(sv, mtype);
        if (!mg)
            CROAK(("No magic '%c' found while storing ref to tied %s with hook", mtype,
                   extra == HOOK_EXTRA_HASH ? "hash" : extra == HOOK_EXTRA_ARRAY ? "array" : "scalar"));
        SV *const obj = mg->mg_obj ? mg->mg_obj : Zarn_sv_2mortal(Zarn_newSV(0));
        return store(cxt, obj);
    }
    return 0;
}

// Stores an object: through its hook if the class has one, else as a class prefix followed by the
// plain record of the value. The prefix takes no tag, as the reader gives none for it.
static int store_blessed(zst_cxt *cxt, SV *sv, int kind, HV *stash)
{
    SV *const hook = pkg_can(cxt->hook_cache, stash, "STORABLE_freeze");
    if (hook)
        return store_hook(cxt, sv, kind, stash, hook);
    STRLEN len;
    const char *const name = S_stash_name(stash, &len);
    I32 classnum;
    if (known_class(cxt, name, len, &classnum)) {
        PUTMARK(REC_BLESS_NUMBERED);
        // One byte holds 0 to 127; the high bit announces a length word. Class number 130 is
        // written as 0x80 and then 130 as a word.
        if (classnum <= 127) {
            PUTMARK(classnum);
        } else {
            PUTMARK(0x80);
            WLEN(classnum);
        }
    } else {
        PUTMARK(REC_BLESS_NAMED);
        if (len <= 127) {
            PUTMARK(len);
        } else {
            PUTMARK(0x80);
            WLEN(len);
        }
        WRITE(name, len);
    }
    // Goes to the writer directly, not through store, which has already given this value its tag
    // and would find it as a back-reference.
    return sv_store[kind](cxt, sv);
}

// Writes one value of any kind, and every recursive step comes through here. It gives the value
// its tag, turns a repeated one into a back-reference, and otherwise calls the writer of its kind.
// The result is 0, or nonzero when writing failed.
static int store(zst_cxt *cxt, SV *sv)
{
    const U32 flags = SvFLAGS(sv);
    const U32 type = flags & SVTYPEMASK;
    const int lone = S_store_lone_int(cxt, sv);
    if (lone != ZST_NOT_LONE)
        return lone;
    I32 found = -1;
    // Magic, an object or code can lead to program code being run, so the lone list has to be in
    // the table before that.
    if (cxt->lone_ok && (flags & (SVs_GMG | SVs_SMG | SVs_RMG | SVs_OBJECT) || type == SVt_PVCV))
        S_lone_flush(cxt);
    // One owner means no second path can lead here, so the value needs no table entry. A hash with
    // an auxiliary record may have weak references to it and goes into the table.
    if (cxt->lone_ok && SvREFCNT(sv) == 1 && !(type == SVt_PVHV && (flags & SVf_OOK)))
        S_lone_push(cxt, sv, cxt->tag_counter + 1);
    else
        found = S_tag_find_add(cxt, sv, cxt->tag_counter + 1);
    int kind;
    if (found >= 0) {
        if (sv != &ZN_sv_undef) {
            PUTMARK(REC_BACKREF);
            // A back-reference uses up no tag. For an array that holds the same reference target
            // twice, the second reference record contains just this code and the first tag.
            WTAG(found);
            return 0;
        }
        /* the shared undefined value is written again each time */
        cxt->tag_counter++;
        kind = KIND_SCALAR;
    } else {
        cxt->tag_counter++;
        kind = sv_type(sv);
    }
    // A croak from a deeper level skips the decrement below; reset_context sets depth to zero
    // again in that case.
    if (++cxt->depth > ZST_MAX_DEPTH)
        CROAK(("Data nested deeper than %d levels cannot be stored", ZST_MAX_DEPTH));
    const int ret = SvOBJECT(sv) ? store_blessed(cxt, sv, kind, SvSTASH(sv)) : sv_store[kind](cxt, sv);
    cxt->depth--;
    return ret;
}

static void init_store_context(zst_cxt *cxt, ZarnIO *f, int optype, int network)
{
    cxt->operation = optype;
    cxt->network_order = network;
    // With -1 here, the root value gets tag 0 from the first tag_counter + 1. Classes are counted
    // the same way.
    cxt->tag_counter = -1;
    cxt->class_counter = -1;
    cxt->forgive_me = cxt->deparse = cxt->canonical = -1;
    cxt->handle = f;
    cxt->eval_setting = NULL;
    cxt->nesting = 1;
    cxt->depth = 0;
    cxt->lone_ok = 1;
    cxt->lone_count = 0;
    Safefree(cxt->object_tags.slots);
    // Mask and slot count go together: 256 slots, so a mask of 255.
    cxt->object_tags.mask = 255;
    cxt->object_tags.count = 0;
    Newxz(cxt->object_tags.slots, 256, zst_slot);
    cxt->class_numbers = Zarn_newHV();
    Zarn_hv_ksplit(cxt->class_numbers, 4096);
    cxt->hook_cache = Zarn_newHV();
    cxt->hook_keepalive = Zarn_newAV();
}

static SV *mbuf2sv(zst_cxt *cxt)
{
    // The image ends at pos; end marks the allocated room and would take in unused bytes.
    return Zarn_newSVpvn(cxt->buffer.start, (STRLEN)(cxt->buffer.pos - cxt->buffer.start));
}

// Runs one store, to the handle f or, when f is null, to the context's memory buffer. The answer
// is 1 on success and 0 when writing failed. If res is given, it receives the memory image in a
// new scalar on success and is left untouched otherwise.
static int do_store(ZarnIO *f, SV *sv, int optype, int network, SV **res)
{
    zst_cxt *const cxt = S_enter();
    if (!SvROK(sv))
        CROAK(("Not a reference"));
    sv = SvRV(sv);
    if (!f) {
        // The buffer is kept from one operation to the next, so it is allocated once and then just
        // rewound.
        if (!cxt->buffer.start) {
            Newx(cxt->buffer.start, ZST_BUF_STEP, char);
            cxt->buffer.size = ZST_BUF_STEP;
        }
        cxt->buffer.pos = cxt->buffer.start;
        cxt->buffer.end = cxt->buffer.start + cxt->buffer.size;
    }
    init_store_context(cxt, f, optype | CXT_STORING, network);
    S_begin_live(cxt);
    int status = magic_write(cxt);
    if (status == 0)
        status = store(cxt, sv);
    if (status == 0 && !f && res)
        *res = mbuf2sv(cxt);
    // Contexts left by failed operations inside hooks are removed first, so that cxt is current
    // when its own tables go.
    S_unwind_to(cxt);
    /* still live while freeing: destructors may start operations */
    clean_store_context(cxt);
    S_end_live();
    // A nested context ends with its store, except in a deep copy: its buffer holds the image that
    // do_retrieve is about to read, and do_retrieve frees the context afterwards.
    if (cxt->previous && !(optype & CXT_CLONING))
        free_context(cxt);
    return status == 0;
}

/* ------------------------------------------------------------------ */
/* the reader */

static ZN_NORETURN void S_corrupt(zst_cxt *cxt)
{
    const char *const what = cxt->handle ? "file" : "string";
    if (cxt->version_major != ZST_MAJOR && cxt->version_minor != ZST_MINOR)
        CROAK(("Corrupted storable %s (binary v%d.%d), current is v%d.%d", what,
               cxt->version_major, cxt->version_minor, ZST_MAJOR, ZST_MINOR));
    CROAK(("Corrupted storable %s (binary v%d.%d)", what, cxt->version_major, cxt->version_minor));
}

/* the package is created when the image names one that does not exist */
static void S_bless(SV *sv, const char *name, STRLEN len)
{
    if (SvIMMORTAL(sv))
        return;
    HV *const stash = Zarn_gv_stashpvn(name, (U32)len, GV_ADD);
    // Blessing works on a reference, so a temporary one is put around the value without counting
    // it. It is emptied before it is dropped, or dropping it would take away a count it does not
    // own.
    SV *const ref = Zarn_newRV_noinc(sv);
    Zarn_sv_bless(ref, stash);
    SvRV_set(ref, NULL);
    SvROK_off(ref);
    SvREFCNT_dec(ref);
}

/* Registers a value under the next tag before its contents are read, so
 * that back-references from inside it find it.  The list owns the value:
 * readers hand out borrowed pointers, and whoever keeps one (a container,
 * a reference, magic) counts it then, so that a croak part way leaks
 * nothing. */
static __attribute__((noinline)) void S_seen_grow(zst_cxt *cxt)
{
    // The list starts with 64 entries and doubles; a doubling that wraps gives a smaller number
    // and croaks.
    I32 n = cxt->object_max ? cxt->object_max * 2 : 64;
    if (n <= cxt->object_max)
        CROAK(("Too many objects in storable image"));
    if (cxt->object_list)
        Renew(cxt->object_list, n, SV *);
    else
        Newx(cxt->object_list, n, SV *);
    cxt->object_max = n;
}

// The value takes the next tag and the list takes over its count. It is blessed after it is in the
// list, so a croak while blessing leaves it with an owner.
static inline __attribute__((always_inline)) void S_seen(zst_cxt *cxt, SV *sv, SV *cname)
{
    if (cxt->tag_counter >= cxt->object_max)
        S_seen_grow(cxt);
    cxt->object_list[cxt->tag_counter++] = sv;
    if (cname)
        S_bless(sv, SvPVX(cname), SvCUR(cname));
}

/* the value under tag replaced (attach results, compiled code) */
static void S_replace_seen(zst_cxt *cxt, I32 tag, SV *sv)
{
    // The new value is counted before the old one is let go, so replacing a value with itself is
    // harmless.
    SV *const old = cxt->object_list[tag];
    cxt->object_list[tag] = SvIMMORTAL(sv) ? sv : SvREFCNT_inc(sv);
    if (old && !SvIMMORTAL(old))
        SvREFCNT_dec(old);
}

static void S_taint(zst_cxt *cxt, SV *sv)
{
    if (cxt->input_tainted && ZN_tainting && ZN_tainted)
        Zarn_sv_taint(sv);
}

/* a string record of len bytes */
static SV *S_retrieve_pv(zst_cxt *cxt, I32 len, SV *cname, bool utf8)
{
    // Checked before any allocation. For a memory image the string must lie wholly inside it; for
    // a handle S_left lets any length through, and the limit on the next line applies.
    if (len < 0 || (STRLEN)len > S_left(cxt))
        return NULL;
    const STRLEN want = cxt->handle && len > ZST_FILE_CHUNK ? ZST_FILE_CHUNK : (STRLEN)len;
    SV *const sv = Zarn_newSV(want ? want : 1);
    // Registered before the bytes are read, so that a failed read leaves the scalar to the list,
    // which frees it.
    S_seen(cxt, sv, cname);
    if (!S_read_into_sv(cxt, sv, (STRLEN)len))
        return NULL;
    SvCUR_set(sv, (STRLEN)len);
    SvPVX(sv)[len] = '\0';
    SvPOK_only(sv);
    if (utf8)
        SvUTF8_on(sv);
    S_taint(cxt, sv);
    return sv;
}

static SV *retrieve_lscalar(zst_cxt *cxt, SV *cname)
{
    I32 len;
    if (!S_read_len(cxt, &len))
        return NULL;
    return S_retrieve_pv(cxt, len, cname, false);
}

// The short form: the length byte gives 0 to 255.
static SV *retrieve_scalar(zst_cxt *cxt, SV *cname)
{
    const int len = S_getc(cxt);
    if (len < 0)
        return NULL;
    return S_retrieve_pv(cxt, len, cname, false);
}

static SV *retrieve_utf8str(zst_cxt *cxt, SV *cname)
{
    const int len = S_getc(cxt);
    if (len < 0)
        return NULL;
    return S_retrieve_pv(cxt, len, cname, true);
}

static SV *retrieve_lutf8str(zst_cxt *cxt, SV *cname)
{
    I32 len;
    if (!S_read_len(cxt, &len))
        return NULL;
    return S_retrieve_pv(cxt, len, cname, true);
}

// Copies the integer in the host's byte order, as S_store_iv wrote it.
static SV *retrieve_integer(zst_cxt *cxt, SV *cname)
{
    IV iv;
    if (!S_read(cxt, &iv, sizeof iv))
        return NULL;
    SV *const sv = Zarn_newSViv(iv);
    S_seen(cxt, sv, cname);
    return sv;
}

// A four-byte integer in big-endian order, whatever the order of the image.
static SV *retrieve_netint(zst_cxt *cxt, SV *cname)
{
    I32 iv;
    if (!S_read_tag(cxt, &iv))
        return NULL;
    SV *const sv = Zarn_newSViv(iv);
    S_seen(cxt, sv, cname);
    return sv;
}

static SV *retrieve_double(zst_cxt *cxt, SV *cname)
{
    NV nv;
    if (!S_read(cxt, &nv, sizeof nv))
        return NULL;
    SV *const sv = Zarn_newSVnv(nv);
    S_seen(cxt, sv, cname);
    return sv;
}

// Undoes the shift of the byte form: 133 is read back as 5.
static SV *retrieve_byte(zst_cxt *cxt, SV *cname)
{
    const int b = S_getc(cxt);
    if (b < 0)
        return NULL;
    SV *const sv = Zarn_newSViv((IV)b - 128);
    S_seen(cxt, sv, cname);
    return sv;
}

static SV *retrieve_undef(zst_cxt *cxt, SV *cname)
{
    SV *const sv = Zarn_newSV(0);
    S_seen(cxt, sv, cname);
    return sv;
}

// Returns the shared undefined value itself. retrieve_array recognises it by address and leaves
// that slot empty, which is how absent elements come back.
static SV *retrieve_sv_undef(zst_cxt *cxt, SV *cname)
{
    if (cxt->undef_tag < 0)
        cxt->undef_tag = cxt->tag_counter;
    S_seen(cxt, &ZN_sv_undef, cname);
    return &ZN_sv_undef;
}

static SV *retrieve_sv_yes(zst_cxt *cxt, SV *cname)
{
    S_seen(cxt, &ZN_sv_yes, cname);
    return &ZN_sv_yes;
}

static SV *retrieve_sv_no(zst_cxt *cxt, SV *cname)
{
    S_seen(cxt, &ZN_sv_no, cname);
    return &ZN_sv_no;
}

/* a new scalar made a reference to the next item */
static SV *S_retrieve_rv(zst_cxt *cxt, SV *cname)
{
    // The reference is registered before its target is read, so that the target can point back at
    // it. A scalar that refers to itself is stored as a reference record and a back-reference to
    // tag 0, and here the inner retrieve returns rv itself.
    SV *const rv = Zarn_newSV(0);
    S_seen(cxt, rv, cname);
    SV *const sv = retrieve(cxt, NULL);
    if (!sv)
        return NULL;
    if (SvTYPE(rv) < SVt_IV)
        Zarn_sv_upgrade(rv, SVt_IV);
    if (SvROK(rv) || SvOK(rv))
        return rv;   /* a hook set this very scalar meanwhile */
    SvRV_set(rv, SvREFCNT_inc(sv));
    SvROK_on(rv);
    return rv;
}

static SV *retrieve_ref(zst_cxt *cxt, SV *cname)
{
    return S_retrieve_rv(cxt, cname);
}

// Weakens the reference once it is set. The target does not vanish at that moment, because
// object_list still counts it; if nothing else in the structure holds it, it goes when the list is
// released.
static SV *retrieve_weakref(zst_cxt *cxt, SV *cname)
{
    SV *const rv = S_retrieve_rv(cxt, cname);
    if (rv && SvROK(rv))
        Zarn_sv_rvweaken(rv);
    return rv;
}

// Marks a reference as overloaded. The target must be an object by now, and its class must have
// overloading; if it does not, the class's module is loaded and the question asked once more
// before croaking. A null or non-reference argument passes through.
static SV *S_overloaded(zst_cxt *cxt, SV *rv)
{
    if (!rv || !SvROK(rv))
        return rv;
    SV *const sv = SvRV(rv);
    HV *const stash = SvOBJECT(sv) ? SvSTASH(sv) : NULL;
    if (!stash)
        CROAK(("Cannot restore overloading on %s(0x%lx) (package <unknown>)",
               Zarn_sv_reftype(sv, FALSE), (unsigned long)(UV)sv));
    if (!S_has_overload(stash)) {
        STRLEN len;
        const char *const name = S_stash_name(stash, &len);
        S_load_class(cxt, name, len);
        if (!S_has_overload(stash))
            CROAK(("Cannot restore overloading on %s(0x%lx) (package %s) (even after a \"require %s;\")",
                   Zarn_sv_reftype(sv, FALSE), (unsigned long)(UV)sv, name, name));
    }
    SvAMAGIC_on(rv);
    return rv;
}

static SV *retrieve_overloaded(zst_cxt *cxt, SV *cname)
{
    return S_overloaded(cxt, S_retrieve_rv(cxt, cname));
}

static SV *retrieve_weakoverloaded(zst_cxt *cxt, SV *cname)
{
    SV *const rv = S_overloaded(cxt, S_retrieve_rv(cxt, cname));
    if (rv && SvROK(rv))
        Zarn_sv_rvweaken(rv);
    return rv;
}

/* how many slots to make ahead of the items actually read */
static inline I32 S_presize(zst_cxt *cxt, I32 n)
{
    // A count of 1000000 from a handle makes 4096 slots at first, and the container grows as items
    // arrive. For a memory image the count was already checked against the bytes left.
    return (cxt->handle && n > 4096) ? 4096 : n;
}

static SV *retrieve_array(zst_cxt *cxt, SV *cname)
{
    I32 len;
    if (!S_read_len(cxt, &len))
        return NULL;
    /* every item takes at least one byte */
    if (len > 0 && (STRLEN)len > S_left(cxt))
        return NULL;
    AV *const av = Zarn_newAV();
    // Registered while empty, so that elements can refer back to the array.
    S_seen(cxt, (SV *)av, cname);
    if (len <= 0)
        return (SV *)av;
    Zarn_av_extend(av, S_presize(cxt, len) - 1);
    /* integer elements of a memory image are read here, as their readers
     * read them, without the dispatch */
    const bool ints = !cxt->handle && !cxt->old_tag_map && cxt->version_major >= 2
                      && cxt->depth < ZST_MAX_DEPTH && cxt->dispatch[REC_INT_BYTE] == retrieve_byte
                      && cxt->dispatch[REC_INT_NATIVE] == retrieve_integer;
    for (I32 i = 0; i < len; i++) {
        SV *sv = NULL;
        if (ints && cxt->buffer.pos < cxt->buffer.end) {
            const U8 t = (U8)*cxt->buffer.pos;
            if (t == REC_INT_BYTE || t == REC_INT_NATIVE) {
                // Steps over the record code, which the two readers expect to be consumed already.
                // They register the value, so the tags stay in step.
                cxt->buffer.pos++;
                if (!(sv = t == REC_INT_BYTE ? retrieve_byte(cxt, NULL) : retrieve_integer(cxt, NULL)))
                    return NULL;
            }
        }
        if (!sv && !(sv = retrieve_scalar_item(cxt)))
            return NULL;
        if (sv == &ZN_sv_undef)
            continue;   /* an absent element */
        /* straight into the slots made ahead; a hook that touched the
         * array meanwhile sends the element through the array's own store */
        if (i <= AvMAX(av) && !SvMAGICAL(av) && AvREAL(av)
            && (!AvARRAY(av)[i] || AvARRAY(av)[i] == &ZN_sv_undef)) {
            // The list keeps its count and the array gets one of its own.
            AvARRAY(av)[i] = SvREFCNT_inc_simple_NN(sv);
            if (i > AvFILLp(av))
                AvFILLp(av) = i;
        } else if (!Zarn_av_store(av, i, SvREFCNT_inc(sv))) {
            SvREFCNT_dec(sv);
            return NULL;
        }
    }
    // Absent elements at the end were skipped and did not move the fill mark. If an array of five
    // has its last two absent, the mark stands at 2 and is moved to 4 here.
    if (AvFILLp(av) < len - 1)
        Zarn_av_fill(av, len - 1);
    return (SV *)av;
}

// Reads both hash records; a flagged one has a flags byte for the hash and one per entry. Entries
// come as value, flags, key, the order in which the writers put them. The hash is registered
// before its entries are read.
static SV *S_retrieve_hash(zst_cxt *cxt, SV *cname, bool flagged)
{
    int hflags = 0;
    if (flagged && (hflags = S_getc(cxt)) < 0)
        return NULL;
    I32 len;
    if (!S_read_len(cxt, &len))
        return NULL;
    if (len > 0 && (STRLEN)len > S_left(cxt))
        return NULL;
    HV *const hv = Zarn_newHV();
    S_seen(cxt, (SV *)hv, cname);
    if (len > 0)
        Zarn_hv_ksplit(hv, S_presize(cxt, len) + 1);
    for (I32 i = 0; i < len; i++) {
        SV *sv = retrieve_scalar_item(cxt);
        if (!sv)
            return NULL;
        int kflags = 0;
        if (flagged) {
            if ((kflags = S_getc(cxt)) < 0)
                return NULL;
            if ((hflags & HASH_RESTRICTED) && (kflags & KEY_LOCKED))
                SvREADONLY_on(sv);
            // The key was written as an item and is read as one; there is no length and no bytes
            // for it.
            if (kflags & KEY_IS_VALUE) {
                SV *const key = retrieve_scalar_item(cxt);
                if (!key)
                    return NULL;
                if (!Zarn_hv_store_ent(hv, key, SvREFCNT_inc(sv), 0)) {
                    SvREFCNT_dec(sv);
                    return NULL;
                }
                continue;
            }
        }
        I32 klen;
        const char *key;
        // A negative length is refused before it is used as a size.
        if (!S_read_len(cxt, &klen) || klen < 0 || !(key = S_read_key(cxt, (STRLEN)klen)))
            return NULL;
        int store_flags = 0;
        if (kflags & KEY_UTF8)
            store_flags |= HVhek_UTF8;
        if (kflags & KEY_WAS_UTF8)
            store_flags |= HVhek_WASUTF8;
        /* a placeholder is not counted, as the hash's own deletes leave it */
        sv = (kflags & KEY_PLACEHOLDER) ? &ZN_sv_placeholder : SvREFCNT_inc(sv);
        if (!Zarn_hv_store_flags(hv, key, klen, sv, 0, store_flags)) {
            if (sv != &ZN_sv_placeholder)
                SvREFCNT_dec(sv);
            return NULL;
        }
    }
    // Set after the last entry, since a restricted hash would refuse new keys.
    if (hflags & HASH_RESTRICTED)
        SvREADONLY_on(hv);
    return (SV *)hv;
}

static SV *retrieve_hash(zst_cxt *cxt, SV *cname)
{
    return S_retrieve_hash(cxt, cname, false);
}

static SV *retrieve_flag_hash(zst_cxt *cxt, SV *cname)
{
    return S_retrieve_hash(cxt, cname, true);
}

/* the magic counts the tie object (and key) it keeps */
static SV *S_retrieve_tied(zst_cxt *cxt, SV *cname, SV *tv, int how)
{
    // The container is registered before the tie object is read, so the object may refer to what
    // it is tied to.
    S_seen(cxt, tv, cname);
    SV *const obj = retrieve_scalar_item(cxt);
    if (!obj)
        return NULL;
    // An undefined item stands for a tie without an object, the form store_tied writes for one.
    if (how == ZARN_MAGIC_tiedscalar && (obj == &ZN_sv_undef || SvTYPE(obj) == SVt_NULL))
        Zarn_sv_magic(tv, NULL, how, NULL, 0);
    else
        Zarn_sv_magic(tv, obj, how, NULL, 0);
    return tv;
}

static SV *retrieve_tied_array(zst_cxt *cxt, SV *cname)
{
    AV *const av = Zarn_newAV();
    AvREAL_off(av);
    return S_retrieve_tied(cxt, cname, (SV *)av, ZARN_MAGIC_tied);
}

static SV *retrieve_tied_hash(zst_cxt *cxt, SV *cname)
{
    return S_retrieve_tied(cxt, cname, (SV *)Zarn_newHV(), ZARN_MAGIC_tied);
}

static SV *retrieve_tied_scalar(zst_cxt *cxt, SV *cname)
{
    return S_retrieve_tied(cxt, cname, Zarn_newSV_type(SVt_PVMG), ZARN_MAGIC_tiedscalar);
}

// Reads the tie object and then the key, as store_tied_item wrote them. HEf_SVKEY in the length
// field tells the magic that its pointer is a scalar and not a run of bytes.
static SV *retrieve_tied_key(zst_cxt *cxt, SV *cname)
{
    SV *const tv = Zarn_newSV_type(SVt_PVMG);
    S_seen(cxt, tv, cname);
    SV *const obj = retrieve_scalar_item(cxt);
    if (!obj)
        return NULL;
    SV *const key = retrieve_scalar_item(cxt);
    if (!key)
        return NULL;
    Zarn_sv_magic(tv, obj, ZARN_MAGIC_tiedelem, (char *)key, HEf_SVKEY);
    return tv;
}

// The index goes into the length field of the magic, with no key pointer.
static SV *retrieve_tied_idx(zst_cxt *cxt, SV *cname)
{
    SV *const tv = Zarn_newSV_type(SVt_PVMG);
    S_seen(cxt, tv, cname);
    SV *const obj = retrieve_scalar_item(cxt);
    if (!obj)
        return NULL;
    I32 idx;
    if (!S_read_len(cxt, &idx))
        return NULL;
    Zarn_sv_magic(tv, obj, ZARN_MAGIC_tiedelem, NULL, idx);
    return tv;
}

/* a class number or length: one mark, or 0x80 and a length word */
static bool S_read_class_len(zst_cxt *cxt, I32 *out)
{
    const int c = S_getc(cxt);
    if (c < 0)
        return false;
    if (c & 0x80)
        return S_read_len(cxt, out);
    *out = c;
    return true;
}

// Reads a class name and gives it the next number. The name is put into a scalar of its own
// because S_read_key's result does not last; class_names owns it and the caller borrows it.
static SV *S_new_class(zst_cxt *cxt, I32 len)
{
    const char *name;
    if (len < 0 || !(name = S_read_key(cxt, (STRLEN)len)))
        return NULL;
    SV *const cname = Zarn_newSVpvn(name, (STRLEN)len);
    Zarn_av_push(cxt->class_names, cname);
    cxt->class_counter++;
    return cname;
}

static SV *S_class_numbered(zst_cxt *cxt, I32 idx)
{
    // Numbers refer to names already read: after two classes, 0 and 1 are allowed.
    if (idx < 0 || idx >= cxt->class_counter)
        CROAK(("Class name #%ld should have been seen already", (long)idx));
    return AvARRAY(cxt->class_names)[idx];
}

// A class prefix: it reads the name and hands it to the reader of the record that follows, which
// registers and blesses the value. It takes no tag itself, and a class passed in from an outer
// prefix is not used.
static SV *retrieve_blessed(zst_cxt *cxt, SV *cname)
{
    I32 len;
    if (!S_read_class_len(cxt, &len))
        return NULL;
    SV *const name = S_new_class(cxt, len);
    if (!name)
        return NULL;
    return retrieve(cxt, name);
}

static SV *retrieve_idx_blessed(zst_cxt *cxt, SV *cname)
{
    I32 idx;
    if (!S_read_class_len(cxt, &idx))
        return NULL;
    return retrieve(cxt, S_class_numbered(cxt, idx));
}

// Rebuilds an object written by store_hook. It makes an empty value of the right kind, reads the
// sub-objects, then the class, the frozen string and the tags, and lets the class's attach or thaw
// hook do the rest. With attach the hook's own object takes the place of the empty value; with
// thaw the hook fills it in.
static SV *retrieve_hook(zst_cxt *cxt, SV *cname_unused)
{
    int flags = S_getc(cxt);
    if (flags < 0)
        return NULL;
    SV *sv;
    int extra = 0;
    switch (flags & HOOK_KIND_MASK) {
    case HOOK_KIND_SCALAR:
        sv = Zarn_newSV(0);
        break;
    case HOOK_KIND_ARRAY:
        sv = (SV *)Zarn_newAV();
        break;
    case HOOK_KIND_HASH:
        sv = (SV *)Zarn_newHV();
        break;
    default:
        // The extra byte comes once, after the first flags byte, and is not repeated after
        // sub-objects.
        extra = S_getc(cxt);
        if (extra < 0)
            return NULL;
        if (extra == HOOK_EXTRA_SCALAR)
            sv = Zarn_newSV_type(SVt_PVMG);
        else if (extra == HOOK_EXTRA_ARRAY)
            sv = (SV *)Zarn_newAV();
        else if (extra == HOOK_EXTRA_HASH)
            sv = (SV *)Zarn_newHV();
        else
            S_corrupt(cxt);
        break;
    }
    // Registered without a class, which is not known yet. Sub-objects may already refer to it by
    // its tag.
    S_seen(cxt, sv, NULL);
    const I32 tag = cxt->tag_counter - 1;

    // The sub-objects are not kept here: reading them registers them, and the tags further on pick
    // them out of the list. Each is followed by a new flags byte, and the last one read governs
    // the rest of the record.
    while (flags & HOOK_SUBITEM_FOLLOWS) {
        if (!retrieve(cxt, NULL))
            goto fail;
        if ((flags = S_getc(cxt)) < 0)
            goto fail;
    }

    SV *classname;
    {
        I32 n;
        if (flags & HOOK_CLASS_WIDE) {
            if (!S_read_len(cxt, &n))
                goto fail;
        } else {
            if ((n = S_getc(cxt)) < 0)
                goto fail;
        }
        if (flags & HOOK_CLASS_NUMBERED) {
            classname = S_class_numbered(cxt, n);
        } else if (!(classname = S_new_class(cxt, n))) {
            goto fail;
        }
    }

    SV *frozen;
    {
        I32 n;
        if (flags & HOOK_FROZEN_WIDE) {
            if (!S_read_len(cxt, &n))
                goto fail;
        } else {
            if ((n = S_getc(cxt)) < 0)
                goto fail;
        }
        if (n < 0 || (STRLEN)n > S_left(cxt))
            goto fail;
        // A temporary rather than a registered value: the writer gave the frozen string no tag.
        frozen = Zarn_sv_2mortal(Zarn_newSV(n ? (cxt->handle && n > ZST_FILE_CHUNK ? ZST_FILE_CHUNK : n) : 1));
        if (!S_read_into_sv(cxt, frozen, (STRLEN)n))
            goto fail;
        SvCUR_set(frozen, (STRLEN)n);
        SvPVX(frozen)[n] = '\0';
        SvPOK_only(frozen);
        S_taint(cxt, frozen);
    }

    AV *av;
    av = NULL;
    if (flags & HOOK_HAS_TAGS) {
        I32 n;
        if (flags & HOOK_COUNT_WIDE) {
            if (!S_read_len(cxt, &n))
                goto fail;
        } else {
            if ((n = S_getc(cxt)) < 0)
                goto fail;
        }
        // Each tag takes four bytes, so 100 bytes left in a memory image allow at most 25 tags.
        if (n < 0 || (n > 0 && (STRLEN)n > S_left(cxt) / 4))
            goto fail;
        if (n > 0) {
            av = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
            Zarn_av_extend(av, S_presize(cxt, n));
            // Index 0 is left free for the frozen string, which is put there just before the thaw
            // call.
            for (I32 j = 1; j <= n; j++) {
                I32 t;
                if (!S_read_tag(cxt, &t))
                    goto fail;
                SV *xsv;
                if (t >= 0 && t < cxt->tag_counter && cxt->object_list[t])
                    xsv = cxt->object_list[t];
                else if (t == cxt->undef_tag)
                    xsv = &ZN_sv_undef;
                else
                    CROAK(("Object #%ld should have been retrieved already", (long)t));
                Zarn_av_store(av, j, SvREFCNT_inc(xsv));
            }
        }
    }

    S_bless(sv, SvPVX(classname), SvCUR(classname));
    {
        HV *const stash = Zarn_gv_stashpvn(SvPVX(classname), (U32)SvCUR(classname), GV_ADD);
        CV *const attach = S_attach_method(stash);
        // Attach goes before thaw. The hook is called on the class name, with the frozen string as
        // its data, and must return an object of that class.
        if (attach) {
            if (av)
                CROAK(("STORABLE_attach called with unexpected references"));
            AV *const args = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
            Zarn_av_store(args, 0, SvREFCNT_inc(frozen));
            SV *const inv = Zarn_sv_2mortal(Zarn_newSVsv(classname));
            SV *const attached = scalar_call(inv, (SV *)attach, CLONING(cxt), args, G_SCALAR);
            S_resync_input(cxt);
            if (attached) {
                Zarn_sv_2mortal(attached);
                if (SvROK(attached) && Zarn_sv_derived_from(attached, SvPVX(classname))) {
                    SV *const obj = SvRV(attached);
                    /* later references to this tag get the attached object */
                    S_replace_seen(cxt, tag, obj);
                    return obj;
                }
            }
            CROAK(("STORABLE_attach did not return a %s object", SvPVX(classname)));
        }

        SV *hook = pkg_can(cxt->hook_cache, stash, "STORABLE_thaw");
        // The class may simply not be loaded yet. The failed lookup was cached, so it is forgotten
        // after the load, or the second question would get the old answer.
        if (!hook) {
            S_load_class(cxt, SvPVX(classname), SvCUR(classname));
            pkg_uncache(cxt->hook_cache, stash);
            hook = pkg_can(cxt->hook_cache, stash, "STORABLE_thaw");
            if (!hook)
                CROAK(("No STORABLE_thaw defined for objects of class %s (even after a \"require %s;\")",
                       SvPVX(classname), SvPVX(classname)));
        }
        if (!av)
            av = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
        Zarn_av_store(av, 0, SvREFCNT_inc(frozen));
        SV *const inv = Zarn_sv_2mortal(Zarn_newRV(sv));
        // The hook works on the object behind inv in place; its return value is dropped.
        SV *const res = scalar_call(inv, hook, CLONING(cxt), av, G_SCALAR);
        S_resync_input(cxt);
        SvREFCNT_dec(res);
    }

    // The tie comes after the thaw hook has run, so the hook sees the container untied. The tie
    // object is the last part of the record.
    if (extra) {
        SV *const obj = retrieve_scalar_item(cxt);
        if (!obj)
            goto fail;
        const int how = extra == HOOK_EXTRA_SCALAR ? ZARN_MAGIC_tiedscalar : ZARN_MAGIC_tied;
        if (extra == HOOK_EXTRA_ARRAY)
            AvREAL_off((AV *)sv);
        Zarn_sv_magic(sv, obj, how, NULL, 0);
    }
    return sv;
fail:
    return NULL;
}

static SV *retrieve_code(zst_cxt *cxt, SV *cname)
{
    // Holds the tag until the code exists. It is registered without a class, since the class
    // belongs to the value that replaces it.
    SV *const placeholder = Zarn_newSViv(0);
    S_seen(cxt, placeholder, NULL);
    const I32 tag = cxt->tag_counter - 1;
    const int type = S_getc(cxt);
    SV *text;
    if (type < 0)
        return NULL;
    // Called directly, without the dispatch, but these readers still register the text under the
    // next tag, the one store_code counted for it. Other record codes are refused.
    if (type == REC_BYTES_SHORT)
        text = retrieve_scalar(cxt, NULL);
    else if (type == REC_BYTES_LONG)
        text = retrieve_lscalar(cxt, NULL);
    else
        CROAK(("Unexpected type %d in retrieve_code\n", type));
    if (!text)
        return NULL;
    SV *const source = Zarn_sv_2mortal(newSVpvs("sub "));
    Zarn_sv_catpv(source, SvPVX(text));   /* up to the first zero byte */

    if (!cxt->eval_setting)
        cxt->eval_setting = SvREFCNT_inc(Zarn_get_sv("Storable::Eval", GV_ADD));
    // Compiling code from an image needs the program's consent. Without it this croaks or, with
    // forgive_me set, yields the source text as a string in place of the code.
    if (!SvTRUE(cxt->eval_setting)) {
        if (cxt->forgive_me < 0)
            cxt->forgive_me = S_setting("Storable::forgive_me");
        if (!cxt->forgive_me)
            CROAK(("Can't eval, please set $Storable::Eval to a true value"));
        SV *const sv = Zarn_newSVsv(source);
        S_replace_seen(cxt, tag, sv);
        SvREFCNT_dec(sv);   /* the list's now */
        if (cname)
            S_bless(sv, SvPVX(cname), SvCUR(cname));
        return sv;
    }

    ENTER;
    SAVETMPS;
    SV *cv;
    SV *const es = cxt->eval_setting;
    // Eval may be a code reference instead of a plain true value; it then gets the source text and
    // has to return the compiled code, for instance from a restricted compartment.
    if (SvROK(es) && SvTYPE(SvRV(es)) == SVt_PVCV) {
        SV *const errsv = GvSVn(ZN_errgv);
        // Emptied before the call, so that an older error is not taken for one from the callback.
        Zarn_sv_setpvn(errsv, "", 0);
        dSP;
        PUSHMARK(sp);
        XPUSHs(Zarn_sv_2mortal(Zarn_newSVsv(source)));
        PUTBACK;
        const I32 count = Zarn_call_sv(es, G_SCALAR);
        SPAGAIN;
        if (count != 1)
            CROAK(("Unexpected return value from $Storable::Eval callback\n"));
        cv = POPs;
        PUTBACK;
        if (SvTRUE(errsv))
            CROAK(("code %s caused an error: %s", SvPV_nolen(source), SvPV_nolen(errsv)));
    } else {
        cv = Zarn_eval_pv(SvPV_nolen(source), TRUE);
    }
    // The evaluated code or the callback may have changed the input string.
    S_resync_input(cxt);
    if (!(cv && SvROK(cv) && SvTYPE(SvRV(cv)) == SVt_PVCV))
        CROAK(("code %s did not evaluate to a subroutine reference\n", SvPV_nolen(source)));
    SV *const code = SvRV(cv);
    // Done before FREETMPS: the returned reference can be a temporary and the last holder of the
    // code, which from here on the list counts.
    S_replace_seen(cxt, tag, code);
    FREETMPS;
    LEAVE;
    if (cname)
        S_bless(code, SvPVX(cname), SvCUR(cname));
    return code;
}

// Stands in the tables where a code is not valid for that format, and in their last slot for codes
// beyond the known ones.
static SV *retrieve_other(zst_cxt *cxt, SV *cname)
{
    S_corrupt(cxt);
}

/* majors -1 and 0 */
static SV *old_retrieve_array(zst_cxt *cxt, SV *cname)
{
    // Each element has a note before it, 'I' for an absent one and 'i' for one whose item follows;
    // any other byte is corruption. The class argument is not used, as old images bless through
    // notes after the item.
    I32 len;
    if (!S_read_len(cxt, &len))
        return NULL;
    if (len > 0 && (STRLEN)len > S_left(cxt))
        return NULL;
    AV *const av = Zarn_newAV();
    S_seen(cxt, (SV *)av, NULL);
    if (len <= 0)
        return (SV *)av;
    Zarn_av_extend(av, S_presize(cxt, len) - 1);
    for (I32 i = 0; i < len; i++) {
        const int c = S_getc(cxt);
        if (c < 0)
            goto fail;
        if (c == OLD_ITEM_UNDEF)
            continue;
        if (c != OLD_ITEM)
            S_corrupt(cxt);
        SV *const sv = retrieve_scalar_item(cxt);
        if (!sv)
            goto fail;
        if (sv == &ZN_sv_undef)
            continue;
        if (!Zarn_av_store(av, i, SvREFCNT_inc(sv))) {
            SvREFCNT_dec(sv);
            goto fail;
        }
    }
    // Brings back the length when the last elements were absent, as in retrieve_array.
    if (AvFILLp(av) < len - 1)
        Zarn_av_fill(av, len - 1);
    return (SV *)av;
fail:
    return NULL;
}

static SV *old_retrieve_hash(zst_cxt *cxt, SV *cname)
{
    I32 len;
    if (!S_read_len(cxt, &len))
        return NULL;
    if (len > 0 && (STRLEN)len > S_left(cxt))
        return NULL;
    HV *const hv = Zarn_newHV();
    S_seen(cxt, (SV *)hv, NULL);
    SV *shared_undef = NULL;
    if (len <= 0)
        return (SV *)hv;
    Zarn_hv_ksplit(hv, S_presize(cxt, len) + 1);
    for (I32 i = 0; i < len; i++) {
        int c = S_getc(cxt);
        SV *sv;
        if (c < 0)
            goto fail;
        if (c == OLD_VALUE_UNDEF) {
            if (!shared_undef)
                shared_undef = Zarn_sv_2mortal(Zarn_newSV(0));
            sv = shared_undef;
        } else if (c == OLD_VALUE) {
            if (!(sv = retrieve_scalar_item(cxt)))
                goto fail;
        } else {
            S_corrupt(cxt);
        }
        // The key note must follow the value. The end of the input is an ordinary failure here,
        // while another byte is reported as corruption.
        c = S_getc(cxt);
        if (c != OLD_KEY) {
            if (c < 0)
                goto fail;
            S_corrupt(cxt);
        }
        I32 klen;
        const char *key;
        if (!S_read_len(cxt, &klen) || klen < 0 || !(key = S_read_key(cxt, (STRLEN)klen)))
            goto fail;
        if (!Zarn_hv_store(hv, key, klen, SvREFCNT_inc(sv), 0)) {
            SvREFCNT_dec(sv);
            goto fail;
        }
    }
    return (SV *)hv;
fail:
    return NULL;
}

// Indexed by record code. Slot 0 is empty because back-references are handled before the dispatch,
// and the last slot takes every code past the known ones.
static const zst_reader sv_retrieve[REC_END_OF_CODES + 1] = {
    NULL, retrieve_lscalar, retrieve_array, retrieve_hash, retrieve_ref, retrieve_undef,
    retrieve_integer, retrieve_double, retrieve_byte, retrieve_netint, retrieve_scalar,
    retrieve_tied_array, retrieve_tied_hash, retrieve_tied_scalar, retrieve_sv_undef,
    retrieve_sv_yes, retrieve_sv_no, retrieve_blessed, retrieve_idx_blessed, retrieve_hook,
    retrieve_overloaded, retrieve_tied_key, retrieve_tied_idx, retrieve_utf8str,
    retrieve_lutf8str, retrieve_flag_hash, retrieve_code, retrieve_weakref,
    retrieve_weakoverloaded, retrieve_other
};

// For majors 0 and below. Arrays and hashes have their own readers, and codes from the shared
// undefined value onward did not belong to the format, so they lead to the corruption error.
static const zst_reader sv_old_retrieve[REC_END_OF_CODES + 1] = {
    NULL, retrieve_lscalar, old_retrieve_array, old_retrieve_hash, retrieve_ref, retrieve_undef,
    retrieve_integer, retrieve_double, retrieve_byte, retrieve_netint, retrieve_scalar,
    retrieve_tied_array, retrieve_tied_hash, retrieve_tied_scalar, retrieve_other,
    retrieve_other, retrieve_other, retrieve_other, retrieve_other, retrieve_other,
    retrieve_other, retrieve_other, retrieve_other, retrieve_other, retrieve_other,
    retrieve_other, retrieve_other, retrieve_other, retrieve_other, retrieve_other
};

// Reads one record code and what belongs to it: a back-reference gives the value registered
// earlier, anything else goes to its reader. The result is borrowed from object_list.
static SV *S_retrieve_item(zst_cxt *cxt, SV *cname)
{
    int type;
    // Old images write each item's tag out in front of it, and those numbers need not match this
    // reader's count. The map goes from the four raw bytes to the tag assigned here, and is filled
    // before the item is read so that references from inside it are found.
    if (cxt->old_tag_map) {
        U8 otag[4];
        if (!S_read(cxt, otag, 4) || (type = S_getc(cxt)) < 0)
            return NULL;
        if (type == REC_BACKREF) {
            SV **const svh = Zarn_hv_fetch(cxt->old_tag_map, (const char *)otag, 4, FALSE);
            if (!svh)
                CROAK(("Old tag 0x%lx should have been mapped already",
                       (unsigned long)S_get_be32(otag)));
            const I32 t = (I32)SvIVX(*svh);
            if (t < 0 || t >= cxt->tag_counter || !cxt->object_list[t])
                CROAK(("Object #%ld should have been retrieved already", (long)t));
            return cxt->object_list[t];
        }
        (void)Zarn_hv_store(cxt->old_tag_map, (const char *)otag, 4,
                            Zarn_newSViv(cxt->tag_counter), 0);
    } else {
        if ((type = S_getc(cxt)) < 0)
            return NULL;
        if (type == REC_BACKREF) {
            I32 t;
            if (!S_read_tag(cxt, &t))
                return NULL;
            // A tag must have been registered already, so one that points ahead is refused.
            if (t < 0 || t >= cxt->tag_counter || !cxt->object_list[t])
                CROAK(("Object #%ld should have been retrieved already", (long)t));
            return cxt->object_list[t];
        }
        // Only an image of a later minor version can reach this with good reason. With
        // accept_future_minor set, the message names the unknown code; otherwise the table's last
        // slot reports corruption.
        if (type >= REC_END_OF_CODES && cxt->version_minor > ZST_MINOR) {
            if (cxt->accept_future_minor < 0)
                cxt->accept_future_minor = S_setting("Storable::accept_future_minor");
            if (cxt->accept_future_minor == 1)
                CROAK(("Storable binary image v%d.%d contains data of type %d. This Storable is v%d.%d and can only handle data types up to %d",
                       cxt->version_major, cxt->version_minor, type, ZST_MAJOR, ZST_MINOR,
                       REC_END_OF_CODES - 1));
        }
    }
    // Codes above the last slot are brought down to it, so a stray byte of 200 cannot index past
    // the table.
    SV *const sv = cxt->dispatch[type > REC_END_OF_CODES ? REC_END_OF_CODES : type](cxt, cname);
    if (!sv || cxt->version_major >= 2)
        return sv;

    /* older images bless through notes after the item */
    for (;;) {
        const int c = S_getc(cxt);
        if (c == OLD_END)
            return sv;
        I32 len;
        if (c == OLD_CLASS) {
            if ((len = S_getc(cxt)) < 0)
                break;
        } else if (c == OLD_LONG_CLASS) {
            if (!S_read_len(cxt, &len) || len < 0)
                break;
        } else {
            break;
        }
        const char *const name = S_read_key(cxt, (STRLEN)len);
        if (!name)
            break;
        S_bless(sv, name, (STRLEN)len);
    }
    return NULL;
}

/* Array elements, hash values, keys and tie objects hold scalars: an
 * image that puts a container or code value there is corrupt. */
static SV *retrieve_scalar_item(zst_cxt *cxt)
{
    SV *const sv = retrieve(cxt, NULL);
    // Containers, code and the types above them sort from SVt_PVAV upward. References to
    // containers are scalars and pass.
    if (sv && SvTYPE(sv) >= SVt_PVAV)
        S_corrupt(cxt);
    return sv;
}

static SV *retrieve(zst_cxt *cxt, SV *cname)
{
    // The writer stops at the same depth, so an image that goes beyond it was not written here,
    // and recursion stays bounded for it too.
    if (++cxt->depth > ZST_MAX_DEPTH)
        S_corrupt(cxt);
    SV *const sv = S_retrieve_item(cxt, cname);
    cxt->depth--;
    return sv;
}

/* the header; false when the input ends inside it */
static bool magic_check(zst_cxt *cxt)
{
    // Large enough for the longest tail: the byte-order string has a one-byte length, so at most
    // 255 bytes and four sizes are read into it.
    U8 buf[300];
    int v;
    bool oldest = false;
    if (cxt->handle) {
        // The four-byte marker and the version byte. A memory image has no marker and starts with
        // the version byte.
        if (!S_read(cxt, buf, 5))
            return false;
        if (memcmp(buf, "zst0", 4) == 0) {
            v = buf[4];
        } else {
            // Six more bytes complete the ten of the older marker and the byte after it.
            if (!S_read(cxt, buf + 5, 6))
                return false;
            if (memcmp(buf, "zarn-store", 10) != 0)
                CROAK(("File is not a zarn storable"));
            v = buf[10];
            // The oldest files have no version byte. What was read is then the length of the
            // byte-order string, which is larger than 1, and it is used as that further down.
            oldest = v > 1;
        }
    } else {
        if ((v = S_getc(cxt)) < 0)
            return false;
    }
    int major, minor = 0, network;
    if (oldest) {
        major = -1;
        network = 0;
    } else {
        // Undoes the packing of magic_write: 5 gives major 2 and network order. A minor version
        // byte follows from major 2 on.
        major = v >> 1;
        network = v & 1;
        if (major >= 2) {
            if ((minor = S_getc(cxt)) < 0)
                return false;
        }
    }
    cxt->version_major = major;
    cxt->version_minor = minor;
    if (major > ZST_MAJOR || (major == ZST_MAJOR && minor > ZST_MINOR)) {
        bool accept = false;
        // A newer minor version can be let through by the program's setting; a newer major version
        // is refused in any case.
        if (major == ZST_MAJOR) {
            if (cxt->accept_future_minor < 0)
                cxt->accept_future_minor = S_setting("Storable::accept_future_minor");
            accept = cxt->accept_future_minor == 1;
        }
        if (!accept)
            CROAK(("Storable binary image v%d.%d more recent than I am (v%d.%d)", major, minor,
                   ZST_MAJOR, ZST_MINOR));
    }
    // Has to be settled before init_retrieve_context, which tells from it whether to make the map
    // of old tags.
    cxt->dispatch = major <= 0 ? sv_old_retrieve : sv_retrieve;
    cxt->network_order = network;
    if (network)
        return true;

    int l = oldest ? v : S_getc(cxt);
    if (l < 0)
        return false;
    // The sizes of int, long and pointer follow the string, and from version 2.2 on that of NV as
    // well.
    const STRLEN n = (STRLEN)l + 3 + ((major == 2 && minor >= 2) ? 1 : 0);
    if (!S_read(cxt, buf, n))
        return false;
    const STRLEN ol = strlen(S_byteorder);
    if ((STRLEN)l != ol || memcmp(buf, S_byteorder, ol) != 0)
        CROAK(("Byte order is not compatible"));
    if (buf[l] != sizeof(int))
        CROAK(("Integer size is not compatible"));
    if (buf[l + 1] != sizeof(long))
        CROAK(("Long integer size is not compatible"));
    if (buf[l + 2] != sizeof(char *))
        CROAK(("Pointer size is not compatible"));
    if (n > (STRLEN)l + 3 && buf[l + 3] != sizeof(NV))
        CROAK(("Double size is not compatible"));
    return true;
}

// Sets up the tables for reading, after the header has been checked. Tags start at 0 here, and not
// at -1 as for the writer, because tag_counter is the next free entry of object_list.
static void init_retrieve_context(zst_cxt *cxt, int optype, int tainted)
{
    cxt->hook_cache = Zarn_newHV();
    cxt->class_names = Zarn_newAV();
    cxt->object_list = NULL;
    cxt->object_max = 0;
    cxt->old_tag_map = cxt->dispatch == sv_old_retrieve ? Zarn_newHV() : NULL;
    cxt->undef_tag = -1;
    cxt->input_tainted = tainted;
    cxt->operation = optype;
    cxt->nesting = 1;
    cxt->depth = 0;
    cxt->accept_future_minor = -1;
    cxt->forgive_me = -1;
    cxt->tag_counter = 0;
    cxt->class_counter = 0;
}

// Runs one retrieve from the handle f, from the string in, or, with both null, from the image that
// do_store left in this context for a deep copy. The result is a new reference owned by the
// caller, or the shared undefined value when the data could not be read.
static SV *do_retrieve(ZarnIO *f, SV *in, int optype)
{
    zst_cxt *const cxt = S_enter();
    cxt->nesting = 1;
    cxt->operation = optype | CXT_RETRIEVING;
    S_begin_live(cxt);
    if (!cxt->key_buffer.start) {
        Newx(cxt->key_buffer.start, 128, char);
        cxt->key_buffer.size = 128;
    }
    optype |= CXT_RETRIEVING;
    if (in) {
        SvGETMAGIC(in);
        // An image is bytes. A string that was upgraded to UTF-8 on its way is converted back, and
        // one with a character above 255 cannot be an image.
        if (SvUTF8(in)) {
            STRLEN len;
            const char *const pv = SvPV_nomg(in, len);
            bool is_utf8 = TRUE;
            U8 *const b = Zarn_bytes_from_utf8((const U8 *)pv, &len, &is_utf8);
            if (is_utf8)
                CROAK(("Frozen string corrupt - contains characters outside 0-255"));
            if ((const char *)b != pv) {
                // The temporary takes over the converted bytes and serves as the input from here
                // on.
                SV *const tmp = Zarn_sv_2mortal(Zarn_newSV(0));
                Zarn_sv_usepvn(tmp, (char *)b, len);
                in = tmp;
            }
        }
        if (!SvPOKp(in))
            CROAK(("Not a scalar string"));
        // The context's own buffer is set aside while buffer points into the string, and the
        // string is counted so that its bytes outlive the read even if a hook drops it.
        cxt->saved_buffer = cxt->buffer;
        cxt->buffer_borrowed = 1;
        cxt->input_sv = SvREFCNT_inc(in);
        cxt->buffer.start = SvPVX(in);
        cxt->buffer.size = SvCUR(in);
        cxt->buffer.pos = cxt->buffer.start;
        cxt->buffer.end = cxt->buffer.start + SvCUR(in);
    }
    cxt->handle = f;
    if (!magic_check(cxt))
        CROAK(("Magic number checking on storable %s failed", f ? "file" : "string"));
    // File data counts as tainted, a string by its own mark, and a deep copy by the mark the
    // caller noted from the source value.
    const int tainted = f ? 1 : in ? (Zarn_sv_tainted(in) ? 1 : 0)
                                   : ((optype & CXT_CLONING) ? cxt->input_tainted : 0);
    init_retrieve_context(cxt, optype, tainted);

    SV *sv = retrieve(cxt, NULL);
    if (sv)
        SvREFCNT_inc(sv);   /* ours now, before the list lets go */

    // The borrowed bytes are let go before clean_retrieve_context drops the string that owns them.
    S_unborrow(cxt);
    const bool old_format = cxt->old_tag_map != NULL;
    S_unwind_to(cxt);
    // The read failed without a croak, so the half-built values are emptied here rather than in
    // clean_context.
    if (!sv)
        S_break_values(cxt);
    clean_retrieve_context(cxt);
    S_end_live();
    // A nested context is finished with its retrieve, also after a deep copy, whose store half
    // left it in place.
    if (cxt->previous)
        free_context(cxt);

    if (!sv)
        return &ZN_sv_undef;
    // An old image whose root is itself a reference to an object yields that reference, without
    // another one around it.
    if (old_format && SvROK(sv) && SvOBJECT(SvRV(sv)))
        return sv;
    // Takes over the count added above, so nothing has to be dropped here.
    SV *const rv = Zarn_newRV_noinc(sv);
    if (SvOBJECT(sv) && S_has_overload(SvSTASH(sv)))
        SvAMAGIC_on(rv);
    return rv;
}

/* ------------------------------------------------------------------ */
/* native subs */

static void S_return_int(CV *cv, I32 ax, IV v)
{
    dXSTARG;
    Zarn_sv_setiv_mg(targ, v);
    ST(0) = targ;
}

// Serves pstore and net_pstore: the alias number ix is 0 or 1 and is passed on as the
// network-order flag.
static void XS_Storable_pstore(CV *cv)
{
    dXSARGS;
    dXSI32;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "f, obj");
    IO *const io = Zarn_sv_2io(ST(0));
    ZarnIO *const f = io ? IoOFP(io) : NULL;
    /* no output stream: a failure, never a silent memory image */
    const int ok = f ? do_store(f, ST(1), 0, ix, NULL) : 0;
    S_return_int(cv, ax, ok);
    XSRETURN(1);
}

static void XS_Storable_mstore(CV *cv)
{
    dXSARGS;
    dXSI32;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "obj");
    SV *out = NULL;
    // Undefined when the store failed; otherwise the image, which do_store handed over with a
    // count of its own and which becomes a temporary.
    if (!do_store(NULL, ST(0), 0, ix, &out) || !out)
        ST(0) = &ZN_sv_undef;
    else
        ST(0) = Zarn_sv_2mortal(out);
    XSRETURN(1);
}

static void XS_Storable_pretrieve(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "f");
    IO *const io = Zarn_sv_2io(ST(0));
    ZarnIO *const f = io ? IoIFP(io) : NULL;
    SV *const res = f ? do_retrieve(f, NULL, 0) : &ZN_sv_undef;
    // The shared undefined value stands for failure and is passed on as it is; a real result has a
    // count that the temporary takes over.
    ST(0) = res == &ZN_sv_undef ? res : Zarn_sv_2mortal(res);
    XSRETURN(1);
}

static void XS_Storable_mretrieve(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const res = do_retrieve(NULL, ST(0), 0);
    ST(0) = res == &ZN_sv_undef ? res : Zarn_sv_2mortal(res);
    XSRETURN(1);
}

static void XS_Storable_dclone(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    SV *const sv = ST(0);
    // An error in an earlier operation is tidied up before the magic below can run program code.
    zst_cxt *cxt = Context_ptr;
    if (cxt && cxt->dirty && !cxt->live)
        clean_context(cxt);
    /* an element of a tied container: clone what it holds */
    if (SvTYPE(sv) == SVt_PVLV && SvRMAGICAL(sv) && Zarn_mg_find(sv, ZARN_MAGIC_tiedelem))
        Zarn_mg_get(sv);
    if (!do_store(NULL, sv, CXT_CLONING, 0, NULL)) {
        ST(0) = &ZN_sv_undef;
        XSRETURN(1);
    }
    // do_store left the context holding the image current, which may be a nested one if this is
    // called from a hook.
    cxt = Context_ptr;
    // Turns the written buffer into an input: the image ends where the writer stopped, and reading
    // starts at its beginning.
    cxt->buffer.end = cxt->buffer.pos;
    cxt->buffer.pos = cxt->buffer.start;
    cxt->input_tainted = Zarn_sv_tainted(sv) ? 1 : 0;
    SV *const res = do_retrieve(NULL, NULL, CXT_CLONING);
    ST(0) = res == &ZN_sv_undef ? res : Zarn_sv_2mortal(res);
    XSRETURN(1);
}

static void XS_Storable_last_op_in_netorder(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    // Still valid after the operation, since ending one leaves network_order alone.
    S_return_int(cv, ax, Context_ptr ? Context_ptr->network_order : 0);
    XSRETURN(1);
}

static void XS_Storable_is_storing(CV *cv)
{
    dXSARGS;
    dXSI32;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    const zst_cxt *const cxt = Context_ptr;
    // ix is the operation bit asked for, 1 for is_storing and 2 for is_retrieving.
    S_return_int(cv, ax, cxt && cxt->nesting && (cxt->operation & ix) ? 1 : 0);
    XSRETURN(1);
}

static void XS_Storable_init_perinterp(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    init_perinterp();
    XSRETURN_EMPTY;
}

static void XS_Storable_Cxt_DESTROY(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "self");
    SV *const self = ST(0);
    if (!SvROK(self))
        Zarn_xs_croak_not_ref("Storable::Cxt::DESTROY", "self");
    /* only a context this module made: anything else blessed into the
     * class is left alone */
    SV *const body = SvRV(self);
    if (SvTYPE(body) != SVt_PVMG || !SvPOK(body) || SvCUR(body) != sizeof(zst_cxt)
        || ((zst_cxt *)SvPVX(body))->self_check != (zst_cxt *)SvPVX(body))
        XSRETURN_EMPTY;
    zst_cxt *const cxt = (zst_cxt *)SvPVX(body);
    // Keeps later operations from entering a freed record; S_enter makes a new context when this
    // is null.
    if (Context_ptr == cxt)
        Context_ptr = NULL;
    Safefree(cxt->key_buffer.start);
    // While a string is being read in place, buffer points into it, and the block to free is the
    // parked one.
    if (cxt->buffer_borrowed)
        Safefree(cxt->saved_buffer.start);
    else
        Safefree(cxt->buffer.start);
    Safefree(cxt->object_tags.slots);
    Safefree(cxt->lone);
    if (cxt->object_list)
        Safefree(cxt->object_list);
    // Also wipes self_check, so a second call on the same body fails the test above and frees
    // nothing twice.
    Zero(cxt, 1, zst_cxt);
    XSRETURN_EMPTY;
}

void boot_Storable(CV *cv)
{
    dXSARGS;
    Zarn_xs_version_bootcheck(items, ax, ZST_VERSION, sizeof(ZST_VERSION) - 1);
    const char *const file = __FILE__;

    /* the byte-order string of a native image: the byte of IV 0x04030201's
     * lowest address first */
    {
        const U32 probe = 0x04030201;
        const U8 *const p = (const U8 *)&probe;
        // Gives "1234" on a little-endian host and "4321" on a big-endian one, the text
        // magic_write puts into native images.
        for (int i = 0; i < (int)sizeof(IV); i++)
            S_byteorder[i] = (char)('0' + p[i]);
        S_byteorder[sizeof(IV)] = '\0';
    }

    // The last argument is the alias number that the shared function sees as ix: the network flag
    // for the stores, an operation bit for the two queries.
    Zarn_newXS_alias("Storable::pstore", XS_Storable_pstore, file, "$$", 0);
    Zarn_newXS_alias("Storable::net_pstore", XS_Storable_pstore, file, "$$", 1);
    Zarn_newXS_alias("Storable::mstore", XS_Storable_mstore, file, "$", 0);
    Zarn_newXS_alias("Storable::net_mstore", XS_Storable_mstore, file, "$", 1);
    Zarn_newXS_flags("Storable::pretrieve", XS_Storable_pretrieve, file, "$", 0);
    Zarn_newXS_flags("Storable::mretrieve", XS_Storable_mretrieve, file, "$", 0);
    Zarn_newXS_flags("Storable::dclone", XS_Storable_dclone, file, "$", 0);
    Zarn_newXS_flags("Storable::last_op_in_netorder", XS_Storable_last_op_in_netorder, file, "", 0);
    Zarn_newXS_alias("Storable::is_storing", XS_Storable_is_storing, file, "", CXT_STORING);
    Zarn_newXS_alias("Storable::is_retrieving", XS_Storable_is_storing, file, "", CXT_RETRIEVING);
    Zarn_newXS_flags("Storable::init_perinterp", XS_Storable_init_perinterp, file, "", 0);
    Zarn_newXS("Storable::Cxt::DESTROY", XS_Storable_Cxt_DESTROY, file);

    HV *const stash = Zarn_gv_stashpv("Storable", GV_ADD);
    Zarn_newCONSTSUB(stash, "BIN_MAJOR", Zarn_newSViv(ZST_MAJOR));
    Zarn_newCONSTSUB(stash, "BIN_MINOR", Zarn_newSViv(ZST_MINOR));
    Zarn_newCONSTSUB(stash, "BIN_WRITE_MINOR", Zarn_newSViv(ZST_WRITE_MINOR));

    // Makes the root context, so that the first operation finds one.
    init_perinterp();
    (void)Zarn_get_sv("Storable::drop_utf8", GV_ADD);
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
