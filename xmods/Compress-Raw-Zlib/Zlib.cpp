/* Zlib.cpp: raw zlib streams for the language: compression, decompression
 * and scanning streams (the last lets finished deflate data be reopened
 * for appending), the checksums and the constants.
 *
 * Output goes straight into the caller's scalar, which grows
 * geometrically from the stream's bufsize and keeps its allocation.
 */
#include "zarn.h"
#include "compress_common.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

// Offers zlib streams as script objects of three classes that share one kind of heap record.
// Deflate streams compress through deflate and flush, inflate streams decompress through inflate,
// and scan streams inflate into a private window to learn where compressed data ends and what its
// latest output was. Once a scan has reached the end, _createDeflateStream builds a compressor
// that carries on from there. Data calls borrow pointers into the caller's scalars, update totals
// and checksums in the record, and clear the pointers before returning. DESTROY ends the zlib
// state and frees the record.
ZN_START_EXTERN_C

#define FLAG_APPEND  1
#define FLAG_CRC32   2
#define FLAG_ADLER32 4
#define FLAG_CONSUME 8
#define FLAG_LIMIT   16

#define WINDOW_SIZE 32768U

/* the interface these streams were written against */
#define COMPILED_VERSION "1.2.3"

static const char DEFLATE_CLASS[] = "Compress::Raw::Zlib::deflateStream";
static const char INFLATE_CLASS[] = "Compress::Raw::Zlib::inflateStream";
static const char SCAN_CLASS[] = "Compress::Raw::Zlib::inflateScanStream";

// One record type serves all three classes, so some fields stay zero in some of them: the window
// and block fields belong to scan streams, pending and the level settings to deflate streams.
typedef struct {
    // FLAG_ bits given at construction; set_Append is the one method that changes them afterwards.
    int flags;
    // Running checksum of the uncompressed data, kept up only when the matching flag is set.
    uLong crc32;
    uLong adler32;
    z_stream stream;
    // First growth step for the output in bytes; 0 is read as 1, so that growing always makes
    // progress.
    uLong bufsize;
    // Own copy of a preset dictionary, held until inflate answers Z_NEED_DICT. It stays null for
    // raw streams, which get theirs at construction.
    SV *dictionary;
    uLong dict_adler;
    int status;
    // True for negative windowBits, zlib's way of asking for raw deflate data without header and
    // trailer.
    bool zip_mode;
    /* Output a parameter change flushed out of zlib, written before the
     * next deflate or flush output.  A buffer, not one byte: a block
     * flush can produce any amount, and two changes in a row add up. */
    Bytef *pending;
    // Bytes waiting in pending. It never exceeds pending_cap, so the unsigned difference of the
    // two cannot wrap.
    uLong pending_len;
    uLong pending_cap;
    int level, method, windowBits, memLevel, strategy;
    // Output of the latest inflate or scan call alone; both set it to 0 before decoding.
    uLong inflateCount;
    // Total since construction or reset: output bytes for a deflate stream, input bytes for the
    // other two.
    uLong compressedBytes;
    uLong uncompressedBytes;
    // Circular buffer of WINDOW_SIZE bytes for the latest output of a scan, allocated just for
    // scan streams.
    Bytef *window;
    // Bits of the last byte read that were still unused where the latest noted block starts; 0
    // means the block starts on a byte boundary.
    int block_start_bits;
    // The same count at the end of the final block; 0 means the data ends on a byte boundary.
    int end_bits_left;
    // Set once the window has been filled to its end. From then on window_used is also the
    // position of the oldest byte.
    int window_wrapped;
    // Next write position in the window; after a finished scan, the number of valid bytes from its
    // start.
    uLong window_used;
    I64 last_buffer_offset;
    I64 end_offset;
    // Input bytes zlib had read when the latest block start was noted. The accessor takes 1 off if
    // bits were left over, because the block then begins inside a byte already read: 100 bytes
    // read with 3 bits unused puts the start in the byte at offset 99.
    uLong last_block_offset;
    // Last byte zlib has read. If the data ends inside it, its used bits must be repeated at the
    // start of an appending stream.
    Bytef last_input_byte;
} ZlibStream;

// Indexed by 2 - err, so the rows must follow the codes downwards without a gap.
static const char my_z_errmsg[][32] = {
    "need dictionary",      /* Z_NEED_DICT     2 */
    "stream end",           /* Z_STREAM_END    1 */
    "",                     /* Z_OK            0 */
    "file error",           /* Z_ERRNO        -1 */
    "stream error",         /* Z_STREAM_ERROR -2 */
    "data error",           /* Z_DATA_ERROR   -3 */
    "insufficient memory",  /* Z_MEM_ERROR    -4 */
    "buffer error",         /* Z_BUF_ERROR    -5 */
    "incompatible version", /* Z_VERSION_ERROR -6 */
    ""
};

// Z_ERRNO takes the system's text for errno rather than its row in the table. Other codes are
// looked up: Z_NEED_DICT (2) is row 0 and Z_BUF_ERROR (-5) row 7. Codes outside -7 to 2 give an
// empty text.
static const char *GetErrorString(int err)
{
    if (err == Z_ERRNO)
        return strerror(errno);
    if (err > 2 || err < -7)
        return "";
    return my_z_errmsg[2 - err];
}

static SV *status_sv(int err)
{
    // strerror may itself change errno, so the value is put back before the status is built.
    const int saved = errno;
    const char *const text = GetErrorString(err);
    errno = saved;
    return cmp_status_sv(err, text);
}

// The record has to start zeroed: zlib reads zalloc, zfree and opaque at init and takes null as
// its default allocators, and FreeStream frees window and pending without asking whether they were
// ever allocated.
static ZlibStream *InitStream(void)
{
    ZlibStream *s;
    Newxz(s, 1, ZlibStream);
    return s;
}

// Second half of construction, also run after a successful reset. It restarts the totals and gives
// each enabled checksum its start value, 0 for CRC-32 and 1 for Adler-32.
static void PostInitStream(ZlibStream *s, int flags, uLong bufsize, int windowBits)
{
    s->bufsize = bufsize;
    s->compressedBytes = s->uncompressedBytes = 0;
    s->status = 0;
    s->flags = flags;
    s->zip_mode = windowBits < 0;
    if (flags & FLAG_CRC32)
        s->crc32 = crc32(0L, Z_NULL, 0);
    if (flags & FLAG_ADLER32)
        s->adler32 = adler32(0L, Z_NULL, 0);
}

// Frees the record and the buffers it owns, but not zlib's internal state. Unless init failed,
// deflateEnd or inflateEnd must have run before, since afterwards the z_stream is gone.
static void FreeStream(ZlibStream *s)
{
    if (s->dictionary)
        SvREFCNT_dec(s->dictionary);
    Safefree(s->window);
    Safefree(s->pending);
    Safefree(s);
}

/* The record behind a method's object argument, or the not-of-type croak. */
static ZlibStream *stream_arg(SV *arg, const char *cls, const char *func, const char *param)
{
    return INT2PTR(ZlibStream *, Zarn_xs_object_iv(arg, cls, func, param));
}

/* Pointers into caller buffers must not outlive the call that set them:
 * the dump reads through them. */
static void forget_buffers(ZlibStream *s)
{
    s->stream.next_in = Z_NULL;
    s->stream.next_out = Z_NULL;
}

/* ---- growing output ---- */

typedef struct {
    SV *sv;
    STRLEN prefix;      /* bytes the output held before this call */
    STRLEN cur_length;  /* bytes before the current chunk */
    STRLEN increment;   /* size of the current chunk */
    uLong bufinc;       /* the next growth step */
} OutBuf;

// Doubles the growth step until it reaches 0x20000000 and then keeps it, which also lets the step
// fit the uInt that avail_out needs.
static uLong next_step(uLong step)
{
    return step < 0x20000000UL ? step * 2 : step;
}

// Starts a new chunk behind the current one. Call it only when avail_out is 0, because the whole
// old increment is counted as written. next_out is derived again since growing can move the
// buffer. With a bufsize of 4096 the chunks added are 4096, 8192, 16384 and so on.
static void out_grow(ZlibStream *s, OutBuf *o, STRLEN extra)
{
    (void)Zarn_sv_grow(o->sv, SvLEN(o->sv) + o->bufinc + extra);
    o->cur_length += o->increment;
    s->stream.next_out = (Bytef *)SvPVX(o->sv) + o->cur_length;
    o->increment = o->bufinc;
    s->stream.avail_out = (uInt)o->increment;
    o->bufinc = next_step(o->bufinc);
}

/* The output setup of deflate and flush, pending bytes written first. */
static void out_start(ZlibStream *s, SV *output, OutBuf *o)
{
    o->sv = output;
    o->bufinc = s->bufsize ? s->bufsize : 1;
    // Cutting only the length keeps the allocation, so a scalar reused over many calls soon stops
    // growing.
    if (!(s->flags & FLAG_APPEND))
        SvCUR_set(output, 0);
    // prefix is fixed before the pending bytes go in, so they count as output of this call. With
    // 10 bytes held and 40 pending, prefix stays 10, cur_length becomes 50 and zlib continues at
    // offset 50.
    o->prefix = o->cur_length = SvCUR(output);
    if (s->pending_len) {
        char *const d = cmp_room(output, o->cur_length, s->pending_len);
        memcpy(d, s->pending, s->pending_len);
        o->cur_length += s->pending_len;
        s->pending_len = 0;
    }
    // Read only now, as making room for the pending bytes can move the buffer. A scalar without a
    // buffer gives increment 0, and the caller's loop then grows it before zlib writes.
    s->stream.next_out = (Bytef *)SvPVX(output) + o->cur_length;
    o->increment = SvPVX(output) ? SvLEN(output) - o->cur_length : 0;
    s->stream.avail_out = (uInt)o->increment;
}

// Output length from the start of the scalar, prefix included: the end of the current chunk less
// what zlib left unused. With cur_length 50, increment 200 and avail_out 120 this is 130.
static STRLEN out_produced(const ZlibStream *s, const OutBuf *o)
{
    return o->cur_length + o->increment - s->stream.avail_out;
}

/* ---- constructors ---- */

XS_EXTERN(XS_Compress__Raw__Zlib__deflateInit)
{
    dXSARGS;
    if (items != 8)
        Zarn_croak_xs_usage(cv, "flags, level, method, windowBits, memLevel, strategy, bufsize, dictionary");
    const int flags = (int)SvIV(ST(0));
    const int level = (int)SvIV(ST(1));
    const int method = (int)SvIV(ST(2));
    const int windowBits = (int)SvIV(ST(3));
    const int memLevel = (int)SvIV(ST(4));
    const int strategy = (int)SvIV(ST(5));
    const uLong bufsize = (uLong)SvUV(ST(6));
    SV *const dictionary = ST(7);

    ZlibStream *s = InitStream();
    s->level = level;
    s->method = method;
    s->windowBits = windowBits;
    s->memLevel = memLevel;
    s->strategy = strategy;
    // This is the function behind zlib's deflateInit2 macro. The version text and structure size
    // let zlib refuse a mismatched library with Z_VERSION_ERROR.
    int err = deflateInit2_(&s->stream, level, method, windowBits, memLevel, strategy,
                            COMPILED_VERSION, (int)sizeof(z_stream));
    if (err == Z_OK && SvOK(dictionary)) {
        STRLEN dlen;
        (void)SvPV(dictionary, dlen);
        // An empty dictionary counts as none, the same as an undefined one.
        if (dlen) {
            cmp_bytes(dictionary, "Wide character in Compress::Raw::Zlib::Deflate::new dicrionary parameter");
            const char *const d = SvPV_nomg(dictionary, dlen);
            err = deflateSetDictionary(&s->stream, (const Bytef *)d, (uInt)dlen);
            // For a stream with a zlib header the adler field now holds the checksum of the
            // dictionary. It is saved here because compression goes on to use the field for the
            // data.
            s->dict_adler = s->stream.adler;
        }
        // Init had succeeded, so zlib's own memory has to be given back before FreeStream drops
        // the record around it.
        if (err != Z_OK)
            deflateEnd(&s->stream);
    }
    if (err != Z_OK) {
        FreeStream(s);
        s = NULL;
    }
    else {
        PostInitStream(s, flags, bufsize, windowBits);
    }

    SV *const obj = Zarn_sv_setref_pv(Zarn_sv_newmortal(), DEFLATE_CLASS, s);
    const bool list = GIMME == G_ARRAY;
    // Moves the stack pointer back to the first argument's slot, so that the results replace the
    // arguments.
    XSprePUSH;
    EXTEND(sp, 2);
    PUSHs(obj);
    if (list)
        PUSHs(status_sv(err));
    PUTBACK;
}

/* _inflateInit (ix 0) and _inflateScanInit (ix 1) */
XS_EXTERN(XS_Compress__Raw__Zlib__inflateInit)
{
    dXSARGS;
    // ix tells the two registered names apart: 0 builds a plain inflate stream, 1 a scan stream
    // with a window.
    dXSI32;
    if (items != 4)
        Zarn_croak_xs_usage(cv, "flags, windowBits, bufsize, dictionary");
    const int flags = (int)SvIV(ST(0));
    const int windowBits = (int)SvIV(ST(1));
    const uLong bufsize = (uLong)SvUV(ST(2));
    SV *const dictionary = ST(3);

    ZlibStream *s = InitStream();
    s->windowBits = windowBits;
    int err = inflateInit2_(&s->stream, windowBits, COMPILED_VERSION, (int)sizeof(z_stream));
    if (err == Z_OK && SvOK(dictionary)) {
        STRLEN dlen;
        (void)SvPV(dictionary, dlen);
        if (dlen) {
            // Raw data carries no dictionary id and never asks for one, so the dictionary is set
            // at once. With a header zlib accepts it only after it has answered Z_NEED_DICT, so a
            // copy is kept for inflate.
            if (windowBits < 0) {
                cmp_bytes(dictionary, "Wide character in Compress::Raw::Zlib::Inflate::new dicrionary parameter");
                const char *const d = SvPV_nomg(dictionary, dlen);
                err = inflateSetDictionary(&s->stream, (const Bytef *)d, (uInt)dlen);
                if (err != Z_OK)
                    inflateEnd(&s->stream);
            }
            else {
                s->dictionary = Zarn_newSVsv(dictionary);
            }
        }
    }
    if (err != Z_OK) {
        FreeStream(s);
        s = NULL;
    }
    else {
        PostInitStream(s, flags, bufsize, windowBits);
        // The window is not cleared; window_used, 0 at first, tells how much of it is valid.
        if (ix == 1)
            Newx(s->window, WINDOW_SIZE, Bytef);
    }

    SV *const obj = Zarn_sv_setref_pv(Zarn_sv_newmortal(), ix == 1 ? SCAN_CLASS : INFLATE_CLASS, s);
    const bool list = GIMME == G_ARRAY;
    XSprePUSH;
    EXTEND(sp, 2);
    PUSHs(obj);
    if (list)
        PUSHs(status_sv(err));
    PUTBACK;
}

/* ---- life cycle shared by the classes ---- */

static void do_dispstream(ZlibStream *s, const char *message)
{
    printf("DispStream 0x%p", (void *)s);
    if (message)
        printf("- %s \n", message);
    printf("\n");
    if (!s) {
        printf("    stream pointer is NULL\n");
    }
    else {
        printf("    stream           0x%p\n", (void *)&s->stream);
        printf("           zalloc    0x%p\n", (void *)s->stream.zalloc);
        printf("           zfree     0x%p\n", (void *)s->stream.zfree);
        printf("           opaque    0x%p\n", s->stream.opaque);
        if (s->stream.msg)
            printf("           msg       %s\n", s->stream.msg);
        else
            printf("           msg       \n");
        printf("           next_in   0x%p", (void *)s->stream.next_in);
        // The samples of four bytes appear only while a pointer is set. The data calls clear both
        // before they return, so between calls the dump normally shows null addresses.
        if (s->stream.next_in) {
            printf(" =>");
            for (int i = 0; i < 4; i++)
                printf(" %02x", s->stream.next_in[i]);
        }
        printf("\n");
        printf("           next_out  0x%p", (void *)s->stream.next_out);
        if (s->stream.next_out) {
            printf(" =>");
            for (int i = 0; i < 4; i++)
                printf(" %02x", s->stream.next_out[i]);
        }
        printf("\n");
        printf("           avail_in  %lu\n", (unsigned long)s->stream.avail_in);
        printf("           avail_out %lu\n", (unsigned long)s->stream.avail_out);
        printf("           total_in  %ld\n", (long)s->stream.total_in);
        printf("           total_out %ld\n", (long)s->stream.total_out);
        printf("           adler     %ld\n", (long)s->stream.adler);
        printf("    bufsize          %ld\n", (long)s->bufsize);
        printf("    dictionary       0x%p\n", (void *)s->dictionary);
        printf("    dict_adler       0x%ld\n", (long)s->dict_adler);
        printf("    zip_mode         %d\n", s->zip_mode ? 1 : 0);
        printf("    crc32            0x%x\n", (unsigned)s->crc32);
        printf("    adler32          0x%x\n", (unsigned)s->adler32);
        printf("    flags            0x%x\n", (unsigned)s->flags);
        printf("           APPEND    %s\n", (s->flags & FLAG_APPEND) ? "Enabled" : "Disabled");
        printf("           CRC32     %s\n", (s->flags & FLAG_CRC32) ? "Enabled" : "Disabled");
        printf("           ADLER32   %s\n", (s->flags & FLAG_ADLER32) ? "Enabled" : "Disabled");
        printf("           CONSUME   %s\n", (s->flags & FLAG_CONSUME) ? "Enabled" : "Disabled");
        printf("           LIMIT     %s\n", (s->flags & FLAG_LIMIT) ? "Enabled" : "Disabled");
        printf("    window           0x%p\n", (void *)s->window);
    }
    printf("\n");
    fflush(stdout);
}

static void dispstream_xs(CV *cv, const char *cls, const char *func)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "s, message=NULL");
    ZlibStream *const s = stream_arg(ST(0), cls, func, "s");
    const char *message = NULL;
    // An undefined message counts as not given.
    if (items > 1 && SvOK(ST(1)))
        message = SvPVbyte_nolen(ST(1));
    do_dispstream(s, message);
    XSRETURN_EMPTY;
}

XS_EXTERN(XS_Compress__Raw__Zlib__deflateStream_DispStream)
{
    dispstream_xs(cv, DEFLATE_CLASS, "Compress::Raw::Zlib::deflateStream::DispStream");
}

XS_EXTERN(XS_Compress__Raw__Zlib__inflateStream_DispStream)
{
    dispstream_xs(cv, INFLATE_CLASS, "Compress::Raw::Zlib::inflateStream::DispStream");
}

XS_EXTERN(XS_Compress__Raw__Zlib__inflateScanStream_DispStream)
{
    dispstream_xs(cv, SCAN_CLASS, "Compress::Raw::Zlib::inflateScanStream::DispStream");
}

// Shared body of the three DESTROY methods. deflating picks the end call, which has to match the
// init call that built the stream.
static void destroy_xs(CV *cv, const char *func, bool deflating)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "s");
    if (!SvROK(ST(0)))
        Zarn_xs_croak_not_ref(func, "s");
    ZlibStream *const s = INT2PTR(ZlibStream *, SvIV(SvRV(ST(0))));
    // Nothing is done for a zero address, which is what an earlier DESTROY leaves in the object.
    if (s) {
        if (deflating)
            deflateEnd(&s->stream);
        else
            inflateEnd(&s->stream);
        FreeStream(s);
        /* a second DESTROY of the same object finds nothing to free */
        Zarn_sv_setiv(SvRV(ST(0)), 0);
    }
    XSRETURN_EMPTY;
}

XS_EXTERN(XS_Compress__Raw__Zlib__deflateStream_DESTROY)
{
    destroy_xs(cv, "Compress::Raw::Zlib::deflateStream::DESTROY", true);
}

XS_EXTERN(XS_Compress__Raw__Zlib__inflateStream_DESTROY)
{
    destroy_xs(cv, "Compress::Raw::Zlib::inflateStream::DESTROY", false);
}

XS_EXTERN(XS_Compress__Raw__Zlib__inflateScanStream_DESTROY)
{
    destroy_xs(cv, "Compress::Raw::Zlib::inflateScanStream::DESTROY", false);
}

// Starts a stream over without giving up zlib's memory. flags, bufsize and windowBits are passed
// back in from the record and so keep their values, while totals, status and the enabled checksums
// restart. When zlib refuses the reset, PostInitStream is skipped.
static void reset_xs(CV *cv, const char *cls, const char *func, bool deflating)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "s");
    ZlibStream *const s = stream_arg(ST(0), cls, func, "s");
    const int err = deflating ? deflateReset(&s->stream) : inflateReset(&s->stream);
    if (err == Z_OK)
        PostInitStream(s, s->flags, s->bufsize, s->windowBits);
    ST(0) = status_sv(err);
    XSRETURN(1);
}

XS_EXTERN(XS_Compress__Raw__Zlib__deflateStream_deflateReset)
{
    reset_xs(cv, DEFLATE_CLASS, "Compress::Raw::Zlib::deflateStream::deflateReset", true);
}

XS_EXTERN(XS_Compress__Raw__Zlib__inflateStream_inflateReset)
{
    reset_xs(cv, INFLATE_CLASS, "Compress::Raw::Zlib::inflateStream::inflateReset", false);
}

XS_EXTERN(XS_Compress__Raw__Zlib__inflateScanStream_inflateReset)
{
    reset_xs(cv, SCAN_CLASS, "Compress::Raw::Zlib::inflateScanStream::inflateReset", false);
}

/* ---- compression ---- */

XS_EXTERN(XS_Compress__Raw__Zlib__deflateStream_deflate)
{
    dXSARGS;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "s, buf, output");
    ZlibStream *const s = stream_arg(ST(0), DEFLATE_CLASS, "Compress::Raw::Zlib::deflateStream::deflate", "s");
    SV *const buf = cmp_deRef(ST(1), "deflate");
    cmp_bytes(buf, "Wide character in Compress::Raw::Zlib::Deflate::deflate input parameter");
    STRLEN origlen;
    const char *const in = SvPV_nomg(buf, origlen);
    s->stream.next_in = (Bytef *)in;
    s->stream.avail_in = (uInt)origlen;
    // The checksums cover the uncompressed input and are taken from in, before deflate moves
    // next_in forward.
    if (s->flags & FLAG_CRC32)
        s->crc32 = crc32(s->crc32, (const Bytef *)in, (uInt)origlen);
    if (s->flags & FLAG_ADLER32)
        s->adler32 = adler32(s->adler32, (const Bytef *)in, (uInt)origlen);

    SV *const output = cmp_deRef_l(ST(2), "deflate");
    OutBuf o;
    out_start(s, output, &o);
    int err = Z_OK;
    // zlib may take all the input and write little or nothing until a flush. Empty input skips the
    // loop with err at Z_OK, so pending bytes that out_start has written are still delivered
    // below.
    while (s->stream.avail_in != 0) {
        if (s->stream.avail_out == 0)
            out_grow(s, &o, 0);
        err = deflate(&s->stream, Z_NO_FLUSH);
        if (err != Z_OK)
            break;
    }
    // The prefix is taken off so that older content is not counted again. Pending bytes are
    // included, and it is here or in flush that they enter the total.
    s->compressedBytes += out_produced(s, &o) - o.prefix;
    s->uncompressedBytes += origlen - s->stream.avail_in;
    s->status = err;
    if (err == Z_OK)
        cmp_set_len(output, out_produced(s, &o));
    forget_buffers(s);
    ST(0) = status_sv(err);
    XSRETURN(1);
}

XS_EXTERN(XS_Compress__Raw__Zlib__deflateStream_flush)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "s, output, f=Z_FINISH");
    ZlibStream *const s = stream_arg(ST(0), DEFLATE_CLASS, "Compress::Raw::Zlib::deflateStream::flush", "s");
    const int f = items > 2 ? (int)SvIV(ST(2)) : Z_FINISH;
    // No new input is offered; flush only brings out what zlib still holds.
    s->stream.avail_in = 0;
    SV *const output = cmp_deRef_l(ST(1), "flush");
    OutBuf o;
    out_start(s, output, &o);
    int err;
    // Separates a Z_BUF_ERROR that follows an exactly filled chunk, which just means there is
    // nothing more, from one on the first call, which is reported to the caller.
    bool filled = false;
    for (;;) {
        if (s->stream.avail_out == 0)
            out_grow(s, &o, 0);
        err = deflate(&s->stream, f);
        /* the previous call filled the output exactly and left nothing
         * behind: zlib has no progress to report, the flush is done */
        if (err == Z_BUF_ERROR && filled)
            err = Z_OK;
        // Room left over means zlib had no more to write. If the chunk is full, zlib has to be
        // called again with the same flush value and more space.
        if (s->stream.avail_out != 0 || err != Z_OK)
            break;
        filled = true;
    }
    // A completed Z_FINISH ends with Z_STREAM_END. Callers get Z_OK for it, as for the other flush
    // kinds.
    if (err == Z_STREAM_END)
        err = Z_OK;
    s->status = err;
    s->compressedBytes += out_produced(s, &o) - o.prefix;
    if (err == Z_OK)
        cmp_set_len(output, out_produced(s, &o));
    forget_buffers(s);
    ST(0) = status_sv(err);
    XSRETURN(1);
}

XS_EXTERN(XS_Compress__Raw__Zlib__deflateStream__deflateParams)
{
    dXSARGS;
    if (items != 5)
        Zarn_croak_xs_usage(cv, "s, flags, level, strategy, bufsize");
    ZlibStream *const s = stream_arg(ST(0), DEFLATE_CLASS, "Compress::Raw::Zlib::deflateStream::_deflateParams", "s");
    const int mask = (int)SvIV(ST(1));
    const int level = (int)SvIV(ST(2));
    const int strategy = (int)SvIV(ST(3));
    const uLong bufsize = (uLong)SvUV(ST(4));
    // Each bit of the mask selects one setting: 1 the level, 2 the strategy, 4 bufsize. A mask of
    // 5 changes level and bufsize and ignores the strategy argument.
    if (mask & 1)
        s->level = level;
    if (mask & 2)
        s->strategy = strategy;
    if (mask & 4)
        s->bufsize = bufsize;

    /* zlib flushes the current block when the compression function or the
     * strategy changes, and refuses the change (Z_BUF_ERROR) while that
     * output does not fit: give it room until it does */
    s->stream.avail_in = 0;
    int err = Z_OK;
    for (int tries = 0; tries < 40; tries++) {
        // Makes sure of at least 64 free bytes before each try. If 600 bytes have to come out of
        // an empty start, the first try fills 256, the second reaches 512, and the third has a
        // capacity of 1024 and fits.
        if (s->pending_cap - s->pending_len < 64) {
            const uLong cap = s->pending_cap ? s->pending_cap * 2 : 256;
            Renew(s->pending, cap, Bytef);
            s->pending_cap = cap;
        }
        // Writes behind what an earlier change left, so that the bytes reach the output in stream
        // order.
        s->stream.next_out = s->pending + s->pending_len;
        s->stream.avail_out = (uInt)(s->pending_cap - s->pending_len);
        err = deflateParams(&s->stream, s->level, s->strategy);
        // Updated after failed tries too: whatever zlib has written is part of the compressed
        // stream and would leave a hole if lost.
        s->pending_len = s->pending_cap - s->stream.avail_out;
        // Another try makes sense only for Z_BUF_ERROR with all space used; every other outcome is
        // final.
        if (err != Z_BUF_ERROR || s->stream.avail_out != 0)
            break;
    }
    forget_buffers(s);
    s->stream.avail_out = 0;
    ST(0) = status_sv(err);
    XSRETURN(1);
}

XS_EXTERN(XS_Compress__Raw__Zlib__deflateStream_deflateTune)
{
    dXSARGS;
    if (items != 5)
        Zarn_croak_xs_usage(cv, "s, good_length, max_lazy, nice_length, max_chain");
    ZlibStream *const s = stream_arg(ST(0), DEFLATE_CLASS, "Compress::Raw::Zlib::deflateStream::deflateTune", "s");
    const int good = (int)SvIV(ST(1));
    const int lazy = (int)SvIV(ST(2));
    const int nice = (int)SvIV(ST(3));
    const int chain = (int)SvIV(ST(4));
    // The result goes back as a plain number, unlike the status scalars of the data calls.
    const int r = deflateTune(&s->stream, good, lazy, nice, chain);
    dXSTARG;
    XSprePUSH;
    PUSHi((IV)r);
    XSRETURN(1);
}

/* ---- accessors ---- */

#define ZACC_UV(name, cls, clsname, expr)                                          \
    XS_EXTERN(XS_Compress__Raw__Zlib__##cls##_##name)                              \
    {                                                                             \
        dXSARGS;                                                                  \
        if (items != 1)                                                           \
            Zarn_croak_xs_usage(cv, "s");                                         \
        ZlibStream *const s = stream_arg(ST(0), clsname,                          \
                                         "Compress::Raw::Zlib::" #cls "::" #name, "s"); \
        dXSTARG;                                                                  \
        XSprePUSH;                                                                \
        PUSHu((UV)(expr));                                                        \
        XSRETURN(1);                                                              \
    }

// Signed counterpart of ZACC_UV, for values that can be negative, such as a level of -1 or an
// error code.
#define ZACC_IV(name, cls, clsname, expr)                                          \
    XS_EXTERN(XS_Compress__Raw__Zlib__##cls##_##name)                              \
    {                                                                             \
        dXSARGS;                                                                  \
        if (items != 1)                                                           \
            Zarn_croak_xs_usage(cv, "s");                                         \
        ZlibStream *const s = stream_arg(ST(0), clsname,                          \
                                         "Compress::Raw::Zlib::" #cls "::" #name, "s"); \
        dXSTARG;                                                                  \
        XSprePUSH;                                                                \
        PUSHi((IV)(expr));                                                        \
        XSRETURN(1);                                                              \
    }

// zlib leaves msg null when it has nothing to say. That case returns undef, and strlen is not
// reached.
#define ZACC_MSG(cls, clsname)                                                     \
    XS_EXTERN(XS_Compress__Raw__Zlib__##cls##_msg)                                 \
    {                                                                             \
        dXSARGS;                                                                  \
        if (items != 1)                                                           \
            Zarn_croak_xs_usage(cv, "s");                                         \
        ZlibStream *const s = stream_arg(ST(0), clsname,                          \
                                         "Compress::Raw::Zlib::" #cls "::msg", "s"); \
        if (!s->stream.msg)                                                       \
            XSRETURN_UNDEF;                                                       \
        dXSTARG;                                                                  \
        XSprePUSH;                                                                \
        PUSHp(s->stream.msg, strlen(s->stream.msg));                              \
        XSRETURN(1);                                                              \
    }

// Each line expands to one native method. A script can call it only if it is also registered in
// the boot function, where the name must match the one given here.
ZACC_IV(get_Level, deflateStream, DEFLATE_CLASS, s->level)
ZACC_IV(get_Strategy, deflateStream, DEFLATE_CLASS, s->strategy)
ZACC_UV(get_Bufsize, deflateStream, DEFLATE_CLASS, s->bufsize)
ZACC_IV(status, deflateStream, DEFLATE_CLASS, s->status)
ZACC_UV(crc32, deflateStream, DEFLATE_CLASS, s->crc32)
ZACC_UV(dict_adler, deflateStream, DEFLATE_CLASS, s->dict_adler)
ZACC_UV(adler32, deflateStream, DEFLATE_CLASS, s->adler32)
ZACC_UV(compressedBytes, deflateStream, DEFLATE_CLASS, s->compressedBytes)
ZACC_UV(uncompressedBytes, deflateStream, DEFLATE_CLASS, s->uncompressedBytes)
ZACC_UV(total_in, deflateStream, DEFLATE_CLASS, s->stream.total_in)
ZACC_UV(total_out, deflateStream, DEFLATE_CLASS, s->stream.total_out)
ZACC_MSG(deflateStream, DEFLATE_CLASS)

ZACC_UV(inflateCount, inflateStream, INFLATE_CLASS, s->inflateCount)
ZACC_UV(compressedBytes, inflateStream, INFLATE_CLASS, s->compressedBytes)
ZACC_UV(uncompressedBytes, inflateStream, INFLATE_CLASS, s->uncompressedBytes)
ZACC_UV(status, inflateStream, INFLATE_CLASS, (U32)s->status)
ZACC_UV(crc32, inflateStream, INFLATE_CLASS, s->crc32)
ZACC_UV(dict_adler, inflateStream, INFLATE_CLASS, s->dict_adler)
ZACC_UV(total_in, inflateStream, INFLATE_CLASS, s->stream.total_in)
ZACC_UV(adler32, inflateStream, INFLATE_CLASS, s->adler32)
ZACC_UV(total_out, inflateStream, INFLATE_CLASS, s->stream.total_out)
ZACC_MSG(inflateStream, INFLATE_CLASS)
ZACC_UV(get_Bufsize, inflateStream, INFLATE_CLASS, s->bufsize)

ZACC_UV(getEndOffset, inflateScanStream, SCAN_CLASS, (U32)s->end_offset)
ZACC_UV(inflateCount, inflateScanStream, SCAN_CLASS, s->inflateCount)
ZACC_UV(compressedBytes, inflateScanStream, SCAN_CLASS, s->compressedBytes)
ZACC_UV(uncompressedBytes, inflateScanStream, SCAN_CLASS, s->uncompressedBytes)
ZACC_UV(getLastBlockOffset, inflateScanStream, SCAN_CLASS,
        s->last_block_offset - (s->block_start_bits ? 1 : 0))
ZACC_UV(getLastBufferOffset, inflateScanStream, SCAN_CLASS, (U32)s->last_buffer_offset)
ZACC_UV(crc32, inflateScanStream, SCAN_CLASS, s->crc32)
ZACC_UV(adler32, inflateScanStream, SCAN_CLASS, s->adler32)

XS_EXTERN(XS_Compress__Raw__Zlib__inflateScanStream_status)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "s");
    ZlibStream *const s = stream_arg(ST(0), SCAN_CLASS, "Compress::Raw::Zlib::inflateScanStream::status", "s");
    // Returns the stored code together with its text, where the status accessors of the other two
    // classes return a plain number.
    ST(0) = status_sv(s->status);
    XSRETURN(1);
}

/* ---- decompression ---- */

XS_EXTERN(XS_Compress__Raw__Zlib__inflateStream_inflate)
{
    dXSARGS;
    if (items < 3 || items > 4)
        Zarn_croak_xs_usage(cv, "s, buf, output, eof=FALSE");
    ZlibStream *const s = stream_arg(ST(0), INFLATE_CLASS, "Compress::Raw::Zlib::inflateStream::inflate", "s");
    uLong bufinc = s->bufsize ? s->bufsize : 1;
    SV *const buf = cmp_deRef(ST(1), "inflate");
    // Consuming changes the caller's buffer, so a read-only one is refused before any data is
    // decoded.
    if ((s->flags & FLAG_CONSUME) && SvREADONLY(buf))
        Zarn_croak("Compress::Raw::Zlib::Inflate::inflate input parameter cannot be read-only when ConsumeInput is specified");
    cmp_bytes(buf, "Wide character in Compress::Raw::Zlib::Inflate::inflate input parameter");
    STRLEN origlen;
    char *const in = SvPV_force_nomg(buf, origlen);
    s->stream.next_in = (Bytef *)in;
    s->stream.avail_in = (uInt)origlen;

    SV *const output = cmp_deRef_l(ST(2), "inflate");
    // Remembered so that a failing call can undo the cut to length 0 that follows.
    const STRLEN orig_cur = SvCUR(output);
    if (!(s->flags & FLAG_APPEND))
        SvCUR_set(output, 0);
    s->stream.avail_out = 0;
    s->stream.next_out = Z_NULL;
    STRLEN prefix = 0, cur_length = 0, increment = 0;
    // Uses the free space of the output, less one byte held back. With 50 bytes allocated and 20
    // held the first chunk is 29 bytes; with no free space the loop begins by growing.
    if (SvLEN(output) && SvPVX(output)) {
        prefix = cur_length = SvCUR(output);
        // A limited call stops after one pass, so its only chunk is first brought up to at least
        // bufinc bytes.
        if ((s->flags & FLAG_LIMIT) && SvLEN(output) < cur_length + 1 + bufinc)
            (void)Zarn_sv_grow(output, bufinc + cur_length + 1);
        if (SvLEN(output) > cur_length + 1) {
            s->stream.next_out = (Bytef *)SvPVX(output) + cur_length;
            increment = SvLEN(output) - cur_length - 1;
            s->stream.avail_out = (uInt)increment;
        }
    }

    s->inflateCount = 0;
    int err = Z_OK;
    for (;;) {
        // Taken when the chunk is full or none was set up. The old increment counts as filled, and
        // the pointer is derived again because growing can move the buffer.
        if (s->stream.avail_out == 0) {
            (void)Zarn_sv_grow(output, SvLEN(output) + bufinc + 1);
            cur_length += increment;
            s->stream.next_out = (Bytef *)SvPVX(output) + cur_length;
            increment = bufinc;
            s->stream.avail_out = (uInt)increment;
            bufinc = next_step(bufinc);
        }
        err = inflate(&s->stream, Z_SYNC_FLUSH);
        // The stream header named a preset dictionary. After zlib has accepted the stored copy the
        // loop decodes on with the same input; if the copy does not match, zlib's error replaces
        // Z_NEED_DICT and ends the loop below.
        if (err == Z_NEED_DICT && s->dictionary) {
            s->dict_adler = s->stream.adler;
            STRLEN dlen;
            const char *const d = SvPVbyte(s->dictionary, dlen);
            err = inflateSetDictionary(&s->stream, (const Bytef *)d, (uInt)dlen);
            if (err == Z_OK)
                continue;
        }
        // One pass per call keeps the output bounded. The test comes before the handling of
        // Z_BUF_ERROR, so a limited call passes that code on unchanged.
        if (s->flags & FLAG_LIMIT)
            break;
        if (err == Z_STREAM_END || err == Z_DATA_ERROR || err == Z_STREAM_ERROR || err == Z_MEM_ERROR)
            break;
        // The normal way out when input runs dry: after the last Z_OK the loop calls inflate
        // again, which can make no progress. With room left and no input that is no error but a
        // request for more data, so it becomes Z_OK.
        if (err == Z_BUF_ERROR) {
            if (s->stream.avail_out != 0 && s->stream.avail_in == 0)
                err = Z_OK;
            break;
        }
        if (err != Z_OK)
            break;
    }
    s->status = err;

    // Z_DATA_ERROR and Z_BUF_ERROR are included because bytes decoded before the stop are valid
    // output and are still delivered and counted.
    if (err == Z_OK || err == Z_STREAM_END || err == Z_BUF_ERROR || err == Z_DATA_ERROR) {
        // With prefix 20, a first chunk of 29 filled and 4000 bytes unused in a second one of
        // 4096, this is 49 + 4096 - 4000 - 20 = 125 new bytes.
        s->inflateCount = cur_length + increment - s->stream.avail_out - prefix;
        s->uncompressedBytes += s->inflateCount;
        s->compressedBytes += origlen - s->stream.avail_in;
        cmp_set_len(output, prefix + s->inflateCount);
        // Only bytes added by this call go into the checksums; what stood in an appended output
        // before is skipped.
        const Bytef *const fresh = (const Bytef *)SvPVX(output) + prefix;
        if (s->flags & FLAG_CRC32)
            s->crc32 = crc32(s->crc32, fresh, (uInt)s->inflateCount);
        if (s->flags & FLAG_ADLER32)
            s->adler32 = adler32(s->adler32, fresh, (uInt)s->inflateCount);
        // A limited call has to hand back the unread input even without FLAG_CONSUME, or the next
        // call would decode the same bytes again.
        if (s->flags & (FLAG_CONSUME | FLAG_LIMIT))
            cmp_consume(buf, s->stream.avail_in, (const char *)s->stream.next_in);
    }
    else if (SvPVX(output)) {
        /* nothing delivered: the caller's output stays as it was */
        SvCUR_set(output, orig_cur);
    }
    forget_buffers(s);
    ST(0) = status_sv(err);
    XSRETURN(1);
}

XS_EXTERN(XS_Compress__Raw__Zlib__inflateStream_inflateSync)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "s, buf");
    ZlibStream *const s = stream_arg(ST(0), INFLATE_CLASS, "Compress::Raw::Zlib::inflateStream::inflateSync", "s");
    SV *const buf = cmp_deRef(ST(1), "inflateSync");
    cmp_bytes(buf, "Wide character in Compress::Raw::Zlib::Inflate::inflateSync");
    /* the skipped bytes are cut from the caller's buffer: it must be ours
     * to change, as for inflate */
    STRLEN len;
    char *const in = SvPV_force_nomg(buf, len);
    s->stream.next_in = (Bytef *)in;
    s->stream.avail_in = (uInt)len;
    s->stream.next_out = Z_NULL;
    s->stream.avail_out = 0;
    // Searches the input for a flush point at which decoding can start again after damaged data.
    // It produces no output, hence the empty output buffer set above.
    const int err = inflateSync(&s->stream);
    s->status = err;
    // Done whatever the result: if zlib finds no flush point it has taken all the input, and the
    // caller goes on with its next piece.
    cmp_consume(buf, s->stream.avail_in, (const char *)s->stream.next_in);
    forget_buffers(s);
    ST(0) = status_sv(err);
    XSRETURN(1);
}

XS_EXTERN(XS_Compress__Raw__Zlib__inflateStream_set_Append)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "s, mode");
    ZlibStream *const s = stream_arg(ST(0), INFLATE_CLASS, "Compress::Raw::Zlib::inflateStream::set_Append", "s");
    const bool mode = SvTRUE(ST(1));
    // The previous mode is the return value, so a caller can switch append for a while and then
    // restore it.
    const bool was = (s->flags & FLAG_APPEND) != 0;
    if (mode)
        s->flags |= FLAG_APPEND;
    else
        s->flags &= ~FLAG_APPEND;
    ST(0) = was ? &ZN_sv_yes : &ZN_sv_no;
    XSRETURN(1);
}

/* ---- scanning ---- */

static uLong gcd(uLong a, uLong b)
{
    // Euclid's method: for 32768 and 12 the remainders are 8, 4 and 0, which gives 4.
    while (b) {
        const uLong t = a % b;
        a = b;
        b = t;
    }
    return a;
}

/* Rotates LEN bytes left by ROT in place. */
static void rotate(Bytef *list, uLong len, uLong rot)
{
    if (len < 2)
        return;
    rot %= len;
    if (rot == 0)
        return;
    // A shift by one place in either direction needs one saved byte and a single memmove, so both
    // cases skip the cycle walk.
    if (rot == 1) {
        const Bytef tmp = list[0];
        memmove(list, list + 1, len - 1);
        list[len - 1] = tmp;
        return;
    }
    if (rot == len - 1) {
        const Bytef tmp = list[len - 1];
        memmove(list + 1, list, len - 1);
        list[0] = tmp;
        return;
    }
    // The moves form gcd(len, rot) separate cycles, each walked once with one saved byte. For
    // abcdef rotated by 2 there are two: positions 0, 2, 4 become c, e, a and positions 1, 3, 5
    // become d, f, b, giving cdefab.
    const uLong cycles = gcd(len, rot);
    for (uLong start = 0; start < cycles; start++) {
        const Bytef tmp = list[start];
        uLong j = start;
        for (;;) {
            // j and rot are both below len, so a single subtraction is enough to wrap.
            uLong k = j + rot;
            if (k >= len)
                k -= len;
            if (k == start)
                break;
            list[j] = list[k];
            j = k;
        }
        list[j] = tmp;
    }
}

XS_EXTERN(XS_Compress__Raw__Zlib__inflateScanStream_scan)
{
    dXSARGS;
    if (items < 2 || items > 4)
        Zarn_croak_xs_usage(cv, "s, buf, out=NULL, eof=FALSE");
    ZlibStream *const s = stream_arg(ST(0), SCAN_CLASS, "Compress::Raw::Zlib::inflateScanStream::scan", "s");
    SV *const buf = cmp_deRef(ST(1), "inflateScan");
    cmp_bytes(buf, "Wide character in Compress::Raw::Zlib::InflateScan::scan input parameter");
    STRLEN origlen;
    char *const in = SvPV_force_nomg(buf, origlen);
    s->stream.next_in = (Bytef *)in;
    s->stream.avail_in = (uInt)origlen;
    s->inflateCount = 0;

    int err = Z_OK;
    for (;;) {
        // All input of this call is used and the stream has not ended, so Z_OK tells the caller to
        // supply more. The end of the stream leaves the loop further down and is not overwritten
        // here.
        if (s->stream.avail_in == 0) {
            err = Z_OK;
            break;
        }
        // Decoded data goes to the free part of the window behind the latest bytes; the script
        // never receives it.
        s->stream.next_out = s->window + s->window_used;
        s->stream.avail_out = (uInt)(WINDOW_SIZE - s->window_used);
        const uInt in_before = s->stream.avail_in;
        // Z_BLOCK makes inflate stop at each block boundary, which is what allows the positions of
        // the blocks to be noted below.
        err = inflate(&s->stream, Z_BLOCK);
        /* kept for a one-byte buffer too: appending primes from it */
        if ((char *)s->stream.next_in > in)
            s->last_input_byte = s->stream.next_in[-1];
        if (err == Z_STREAM_ERROR || err == Z_MEM_ERROR || err == Z_DATA_ERROR)
            break;
        /* data that asks for a preset dictionary never moves on */
        if (err == Z_NEED_DICT)
            break;
        // Bytes this pass wrote, for example 32768 - 1000 - 31000 = 768 when it began at position
        // 1000 and 31000 bytes stayed free. The checksums must use them before window_used moves
        // on.
        const uLong n = WINDOW_SIZE - s->window_used - s->stream.avail_out;
        if (s->flags & FLAG_CRC32)
            s->crc32 = crc32(s->crc32, s->window + s->window_used, (uInt)n);
        if (s->flags & FLAG_ADLER32)
            s->adler32 = adler32(s->adler32, s->window + s->window_used, (uInt)n);
        s->inflateCount += n;
        s->uncompressedBytes = s->inflateCount;
        // A window with room left just advances its write position. A full one starts again at 0,
        // and later output overwrites the oldest bytes.
        if (s->stream.avail_out)
            s->window_used = WINDOW_SIZE - s->stream.avail_out;
        else {
            s->window_used = 0;
            s->window_wrapped = 1;
        }
        // zlib sets bit 128 when it has stopped right at a block boundary or after the header,
        // adds 64 while in the last block, and puts the number of unused bits in the low part.
        // With both bits set the compressed data ends here; with 128 alone the next block starts
        // here, and the last such note belongs to the final block.
        if (s->stream.data_type & 128) {
            if (s->stream.data_type & 64)
                s->end_bits_left = s->stream.data_type & 0x1f;
            else {
                s->block_start_bits = s->stream.data_type & 0x1f;
                s->last_block_offset = s->stream.total_in;
            }
        }
        if (err == Z_STREAM_END)
            break;
        // No output and no input taken means a further call would give the same result, so the
        // loop must stop here.
        if (err == Z_BUF_ERROR && n == 0 && s->stream.avail_in == in_before)
            break;
    }
    s->status = err;
    s->last_buffer_offset = s->stream.total_in;
    s->compressedBytes += origlen - s->stream.avail_in;
    if (err == Z_STREAM_END) {
        // Offset at which appended data has to be written. If the final block ends inside a byte,
        // that byte is shared with the new data: 500 bytes read with 3 bits unused gives 499, with
        // none unused 500.
        s->end_offset = (I64)s->stream.total_in - (s->end_bits_left ? 1 : 0);
        // A wrapped window has its oldest byte at window_used. Rotating left by that amount puts
        // the bytes in the order they were decoded, as _createDeflateStream needs them for its
        // dictionary.
        if (s->window_wrapped) {
            rotate(s->window, WINDOW_SIZE, s->window_used);
            s->window_used = WINDOW_SIZE;
        }
        // Input is cut from the caller's buffer only at the end of the stream, which leaves
        // whatever follows the compressed data.
        cmp_consume(buf, s->stream.avail_in, (const char *)s->stream.next_in);
    }
    forget_buffers(s);
    ST(0) = status_sv(err);
    XSRETURN(1);
}

XS_EXTERN(XS_Compress__Raw__Zlib__inflateScanStream_resetLastBlockByte)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "s, byte");
    ZlibStream *const s = stream_arg(ST(0), SCAN_CLASS, "Compress::Raw::Zlib::inflateScanStream::resetLastBlockByte", "s");
    SV *const byte = ST(1);
    SvGETMAGIC(byte);
    if (SvOK(byte)) {
        /* the caller's own copy of the bytes: read-only ones croak */
        STRLEN len;
        char *const p = Zarn_sv_pvbyten_force(byte, &len);
        // Flips the final-block flag, the first bit of a block header, so that more blocks can
        // follow. Deflate fills bytes from the low bit, so with 3 bits unused the header starts at
        // bit 5 and the mask is 0x20; with none unused it is bit 0, hence the modulo. The byte
        // must be the one at getLastBlockOffset. A second call flips the bit back.
        if (len) {
            *p ^= (char)(1 << ((8 - s->block_start_bits) % 8));
            SvSETMAGIC(byte);
        }
    }
    XSRETURN_EMPTY;
}

XS_EXTERN(XS_Compress__Raw__Zlib__inflateScanStream__createDeflateStream)
{
    dXSARGS;
    if (items != 8)
        Zarn_croak_xs_usage(cv, "inf_s, flags, level, method, windowBits, memLevel, strategy, bufsize");
    // The scan stream is only read here and stays a separate object; the new stream takes copies
    // of what it needs.
    ZlibStream *const inf_s = stream_arg(ST(0), SCAN_CLASS,
                                         "Compress::Raw::Zlib::inflateScanStream::_createDeflateStream", "inf_s");
    const int flags = (int)SvIV(ST(1));
    const int level = (int)SvIV(ST(2));
    const int method = (int)SvIV(ST(3));
    const int windowBits = (int)SvIV(ST(4));
    const int memLevel = (int)SvIV(ST(5));
    const int strategy = (int)SvIV(ST(6));
    const uLong bufsize = (uLong)SvUV(ST(7));

    ZlibStream *s = InitStream();
    s->level = level;
    s->method = method;
    s->windowBits = windowBits;
    s->memLevel = memLevel;
    s->strategy = strategy;
    int err = deflateInit2_(&s->stream, level, method, windowBits, memLevel, strategy,
                            COMPILED_VERSION, (int)sizeof(z_stream));
    if (err == Z_OK) {
        // Gives the compressor the latest decoded bytes as history, so new data can refer back to
        // them just as the decoder will see them.
        err = deflateSetDictionary(&s->stream, inf_s->window, (uInt)inf_s->window_used);
        s->dict_adler = s->stream.adler;
        if (err != Z_OK)
            deflateEnd(&s->stream);
    }
    if (err != Z_OK) {
        FreeStream(s);
        s = NULL;
    }
    else {
        PostInitStream(s, flags, bufsize, windowBits);
        // These must follow PostInitStream, which has just set the checksums to their start
        // values. Checksums and input total carry on from the scanned data, so that in the end
        // they cover old and new data together.
        s->crc32 = inf_s->crc32;
        s->adler32 = inf_s->adler32;
        s->stream.adler = inf_s->stream.adler;
        s->stream.total_in = inf_s->stream.total_out;
        // The old data ended inside a byte, so its used low bits go first into the new stream.
        // With 3 bits unused, 5 bits of last_input_byte are put in, and the first byte of new
        // output then replaces the one at end_offset.
        if (inf_s->end_bits_left)
            err = deflatePrime(&s->stream, 8 - inf_s->end_bits_left, inf_s->last_input_byte);
    }

    SV *const obj = Zarn_sv_setref_pv(Zarn_sv_newmortal(), DEFLATE_CLASS, s);
    const bool list = GIMME == G_ARRAY;
    XSprePUSH;
    EXTEND(sp, 2);
    PUSHs(obj);
    if (list)
        PUSHs(status_sv(err));
    PUTBACK;
}

/* ---- package functions ---- */

XS_EXTERN(XS_Compress__Raw__Zlib_zlib_version)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    // Asks the linked library, whereas ZLIB_VERNUM below returns a number fixed in this code.
    const char *const v = zlibVersion();
    dXSTARG;
    XSprePUSH;
    PUSHp(v, strlen(v));
    XSRETURN(1);
}

XS_EXTERN(XS_Compress__Raw__Zlib_ZLIB_VERNUM)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    dXSTARG;
    XSprePUSH;
    PUSHu((UV)0x1230);
    XSRETURN(1);
}

/* adler32 (ix 0) and crc32 (ix 1) share the argument handling */
static void checksum_xs(CV *cv, bool crc)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, crc ? "buf, crc=crcInitial" : "buf, adler=adlerInitial");
    SV *const buf = cmp_deRef(ST(0), crc ? "crc32" : "adler32");
    cmp_bytes(buf, crc ? "Wide character in Compress::Raw::Zlib::crc32"
                       : "Wide character in Compress::Raw::Zlib::adler32");
    STRLEN len;
    const char *const p = SvPV_nomg(buf, len);
    uLong v;
    // A checksum passed in continues from earlier data, so a large input can be summed in pieces.
    // An undefined or omitted one selects the start value of the algorithm.
    if (items > 1 && SvOK(ST(1)))
        v = (uLong)SvUV(ST(1));
    else
        v = crc ? crc32(0L, Z_NULL, 0) : adler32(0L, Z_NULL, 0);
    v = crc ? crc32(v, (const Bytef *)p, (uInt)len) : adler32(v, (const Bytef *)p, (uInt)len);
    dXSTARG;
    XSprePUSH;
    PUSHu((UV)v);
    XSRETURN(1);
}

XS_EXTERN(XS_Compress__Raw__Zlib_adler32)
{
    checksum_xs(cv, false);
}

XS_EXTERN(XS_Compress__Raw__Zlib_crc32)
{
    checksum_xs(cv, true);
}

XS_EXTERN(XS_Compress__Raw__Zlib_crc32_combine)
{
    dXSARGS;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "crc1, crc2, len2");
    const uLong crc1 = (uLong)SvUV(ST(0));
    const uLong crc2 = (uLong)SvUV(ST(1));
    const z_off_t len2 = (z_off_t)(UV)SvUV(ST(2));
    // Gives the checksum of two joined pieces from their separate checksums. Only the length of
    // the second piece is needed, not the data.
    const uLong r = crc32_combine(crc1, crc2, len2);
    dXSTARG;
    XSprePUSH;
    PUSHu((UV)r);
    XSRETURN(1);
}

XS_EXTERN(XS_Compress__Raw__Zlib_adler32_combine)
{
    dXSARGS;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "adler1, adler2, len2");
    const uLong a1 = (uLong)SvUV(ST(0));
    const uLong a2 = (uLong)SvUV(ST(1));
    const z_off_t len2 = (z_off_t)(UV)SvUV(ST(2));
    const uLong r = adler32_combine(a1, a2, len2);
    dXSTARG;
    XSprePUSH;
    PUSHu((UV)r);
    XSRETURN(1);
}

typedef struct {
    const char *name;
    int value;
} ZConst;

// Names the constant function accepts, with their numbers. The search is linear, so the order is
// free.
static const ZConst zconsts[] = {
    {"Z_OK", Z_OK}, {"Z_STREAM_END", Z_STREAM_END}, {"Z_NEED_DICT", Z_NEED_DICT},
    {"Z_ERRNO", Z_ERRNO}, {"Z_STREAM_ERROR", Z_STREAM_ERROR}, {"Z_DATA_ERROR", Z_DATA_ERROR},
    {"Z_MEM_ERROR", Z_MEM_ERROR}, {"Z_BUF_ERROR", Z_BUF_ERROR},
    {"Z_VERSION_ERROR", Z_VERSION_ERROR}, {"Z_NO_FLUSH", 0}, {"Z_PARTIAL_FLUSH", 1},
    {"Z_SYNC_FLUSH", 2}, {"Z_FULL_FLUSH", 3}, {"Z_FINISH", 4}, {"Z_BLOCK", 5},
    {"Z_NO_COMPRESSION", 0}, {"Z_BEST_SPEED", 1}, {"Z_BEST_COMPRESSION", 9},
    {"Z_DEFAULT_COMPRESSION", -1}, {"Z_FILTERED", 1}, {"Z_HUFFMAN_ONLY", 2}, {"Z_RLE", 3},
    {"Z_FIXED", 4}, {"Z_DEFAULT_STRATEGY", 0}, {"Z_BINARY", 0}, {"Z_ASCII", 1},
    {"Z_UNKNOWN", 2}, {"Z_DEFLATED", 8}, {"Z_NULL", 0}, {"MAX_MEM_LEVEL", 9},
    {"MAX_WBITS", 15}, {"OS_CODE", 3},
};

XS_EXTERN(XS_Compress__Raw__Zlib_constant)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    STRLEN len;
    const char *const name = SvPV(ST(0), len);
    XSprePUSH;
    for (size_t i = 0; i < sizeof zconsts / sizeof zconsts[0]; i++) {
        // Comparing the lengths first keeps memcmp inside both strings and stops a shorter name
        // from matching the start of a longer one.
        if (strlen(zconsts[i].name) == len && memcmp(zconsts[i].name, name, len) == 0) {
            dXSTARG;
            EXTEND(sp, 2);
            // A leading undef means success and the value follows. A failed lookup returns a
            // single value, the error text.
            PUSHs(&ZN_sv_undef);
            PUSHi((IV)zconsts[i].value);
            PUTBACK;
            return;
        }
    }
    // Handled apart from the table because its value is a string.
    if (len == 12 && memcmp(name, "ZLIB_VERSION", 12) == 0) {
        dXSTARG;
        EXTEND(sp, 2);
        PUSHs(&ZN_sv_undef);
        PUSHp(COMPILED_VERSION, sizeof COMPILED_VERSION - 1);
        PUTBACK;
        return;
    }
    SV *err;
    // A known name without a value here, so it gets its own message instead of being called
    // invalid.
    if (len == 9 && memcmp(name, "DEF_WBITS", 9) == 0)
        err = newSVpvs("Your vendor has not defined Zlib macro DEF_WBITS, used");
    else {
        err = Zarn_newSVpvn(name, len);
        Zarn_sv_catpv(err, " is not a valid Zlib macro");
    }
    EXTEND(sp, 1);
    PUSHs(Zarn_sv_2mortal(err));
    PUTBACK;
}

/* ---- bootstrap ---- */

#define NEWXS(name, fn) (void)Zarn_newXS(name, fn, file)

void boot_Compress__Raw__Zlib(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Zlib.c";
    // Runs before the registrations, so that a version mismatch is noticed before the functions
    // become callable.
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "2.024", 5);

    NEWXS("Compress::Raw::Zlib::constant", XS_Compress__Raw__Zlib_constant);
    NEWXS("Compress::Raw::Zlib::zlib_version", XS_Compress__Raw__Zlib_zlib_version);
    NEWXS("Compress::Raw::Zlib::ZLIB_VERNUM", XS_Compress__Raw__Zlib_ZLIB_VERNUM);
    NEWXS("Compress::Raw::Zlib::adler32", XS_Compress__Raw__Zlib_adler32);
    NEWXS("Compress::Raw::Zlib::crc32", XS_Compress__Raw__Zlib_crc32);
    NEWXS("Compress::Raw::Zlib::crc32_combine", XS_Compress__Raw__Zlib_crc32_combine);
    NEWXS("Compress::Raw::Zlib::adler32_combine", XS_Compress__Raw__Zlib_adler32_combine);
    NEWXS("Compress::Raw::Zlib::_deflateInit", XS_Compress__Raw__Zlib__deflateInit);
    (void)Zarn_newXS_alias("Compress::Raw::Zlib::_inflateScanInit", XS_Compress__Raw__Zlib__inflateInit, file, NULL, 1);
    (void)Zarn_newXS_alias("Compress::Raw::Zlib::_inflateInit", XS_Compress__Raw__Zlib__inflateInit, file, NULL, 0);

#define D(m) NEWXS("Compress::Raw::Zlib::deflateStream::" #m, XS_Compress__Raw__Zlib__deflateStream_##m)
    D(DispStream); D(deflateReset); D(deflate); D(DESTROY); D(flush); D(_deflateParams);
    D(get_Level); D(get_Strategy); D(get_Bufsize); D(status); D(crc32); D(dict_adler);
    D(adler32); D(compressedBytes); D(uncompressedBytes); D(total_in); D(total_out); D(msg);
    D(deflateTune);
#undef D
#define I(m) NEWXS("Compress::Raw::Zlib::inflateStream::" #m, XS_Compress__Raw__Zlib__inflateStream_##m)
    I(DispStream); I(inflateReset); I(inflate); I(inflateCount); I(compressedBytes);
    I(uncompressedBytes); I(inflateSync); I(DESTROY); I(status); I(crc32); I(dict_adler);
    I(total_in); I(adler32); I(total_out); I(msg); I(get_Bufsize); I(set_Append);
#undef I
#define S(m) NEWXS("Compress::Raw::Zlib::inflateScanStream::" #m, XS_Compress__Raw__Zlib__inflateScanStream_##m)
    S(DESTROY); S(DispStream); S(inflateReset); S(scan); S(getEndOffset); S(inflateCount);
    S(compressedBytes); S(uncompressedBytes); S(getLastBlockOffset); S(getLastBufferOffset);
    S(resetLastBlockByte); S(_createDeflateStream); S(status); S(crc32); S(adler32);
#undef S

    // Only the major version is tested; a zlib whose version text does not begin with 1 makes
    // loading croak.
    if (zlibVersion()[0] != '1')
        Zarn_croak("Compress::Raw::Zlib needs zlib version 1.x\n");

    // Creates the package variable if it does not exist and gives it the same value as the OS_CODE
    // constant.
    SV *const os_code = Zarn_get_sv("Compress::Raw::Zlib::gzip_os_code", GV_ADDMULTI);
    Zarn_sv_setiv(os_code, 3);

    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C
