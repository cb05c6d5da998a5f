/* Bzip2.cpp: raw bzip2 compression (Compress::Raw::Bzip2) and
 * decompression (Compress::Raw::Bunzip2) streams over libbz2.
 *
 * Output goes straight into the caller's scalar, which grows
 * geometrically from the stream's bufsize.
 */
#include "zarn.h"
#include "compress_common.h"

#include <stdio.h>
#include <string.h>
#include <bzlib.h>

// Exposes libbz2 compression and decompression streams as native methods on script objects, each
// object carrying the address of one heap record. A constructor allocates the record; a compressor
// is then fed by bzdeflate and drained by bzflush or bzclose, a decompressor is fed by bzinflate,
// and DESTROY frees the record. The data calls share one path: point the stream at the caller's
// scalars, loop over libbz2 while enlarging the output, update the byte counters and drop the
// borrowed pointers. The library's code is kept in the record and returned as the status.
ZN_START_EXTERN_C

#define FLAG_APPEND  1
#define FLAG_CONSUME 8
#define FLAG_LIMIT   16

static const char BZ_CLASS[] = "Compress::Raw::Bzip2";
static const char BUNZ_CLASS[] = "Compress::Raw::Bunzip2";

// State of one stream, allocated zeroed by the constructors and released by destroy_xs.
typedef struct {
    int flags;
    bz_stream stream;
    // First growth step for the output in bytes; the data calls read 0 as 1, so that growing
    // always makes progress.
    unsigned int bufsize;
    int status;
    // Output of the latest bzinflate call alone. It is set to 0 before decoding starts, so it
    // stays 0 when that call fails.
    unsigned int inflateCount;
    // Total over the life of the stream: output bytes for a compressor, input bytes for a
    // decompressor.
    unsigned int compressedBytes;
    unsigned int uncompressedBytes;
} Bzip2Stream;

// Indexed by 4 - err, so the rows must follow the codes downwards without a gap.
static const char my_z_errmsg[][32] = {
    "End of Stream",        /* BZ_STREAM_END        4 */
    "Finish OK",            /* BZ_FINISH_OK         3 */
    "Flush OK",             /* BZ_FLUSH_OK          2 */
    "Run OK",               /* BZ_RUN_OK            1 */
    "",                     /* BZ_OK                0 */
    "Sequence Error",       /* BZ_SEQUENCE_ERROR   -1 */
    "Param Error",          /* BZ_PARAM_ERROR      -2 */
    "Memory Error",         /* BZ_MEM_ERROR        -3 */
    "Data Error",           /* BZ_DATA_ERROR       -4 */
    "Magic Error",          /* BZ_DATA_ERROR_MAGIC -5 */
    "IO Error",             /* BZ_IO_ERROR         -6 */
    "Unexpected EOF",       /* BZ_UNEXPECTED_EOF   -7 */
    "Output Buffer Full",   /* BZ_OUTBUFF_FULL     -8 */
    "Config Error",         /* BZ_CONFIG_ERROR     -9 */
    ""
};

// BZ_STREAM_END (4) gives row 0, BZ_OK (0) row 4 and BZ_CONFIG_ERROR (-9) row 13. Codes outside
// -10 to 4 get an empty text instead of an index beyond the table.
static const char *GetErrorString(int err)
{
    if (err > 4 || err < -10)
        return "";
    return my_z_errmsg[4 - err];
}

static SV *status_sv(int err)
{
    return cmp_status_sv(err, GetErrorString(err));
}

/* libbz2 calls this on an internal inconsistency (builds without stdio) */
void bz_internal_error(int errcode)
{
    // Croaking unwinds out of the library call, so control does not return into libbz2 after it
    // has found its state inconsistent.
    Zarn_croak("bz_internal_error %d\n", errcode);
}

static Bzip2Stream *stream_arg(SV *arg, const char *cls, const char *func)
{
    return INT2PTR(Bzip2Stream *, Zarn_xs_object_iv(arg, cls, func, "s"));
}

// Ends the borrowing of the caller's scalars. They can be resized or freed before the next call,
// and do_dispstream reads bytes through both pointers when they are not null.
static void forget_buffers(Bzip2Stream *s)
{
    s->stream.next_in = NULL;
    s->stream.next_out = NULL;
}

// Doubles the growth step until it reaches 0x20000000 and then keeps it, so the value cannot wrap.
// From 16384 the steps run 32768, 65536 and so on.
static unsigned int next_step(unsigned int step)
{
    return step < 0x20000000U ? step * 2 : step;
}

/* ---- constructors ---- */

/* The new object, and in list context the status too, as the results of
 * the native call whose arguments start at AX. */
static void push_new(I32 ax, Bzip2Stream *s, SV *classname, int err)
{
    // The caller's dXSARGS has already taken the arguments off the stack, so the results go into
    // the slots from ax upwards. sp starts one below because a push increments it before storing.
    SV **sp = ZN_stack_base + ax - 1;
    const char *cls = NULL;
    if (SvOK(classname))
        cls = SvPVbyte_nolen(classname);
    SV *const obj = Zarn_sv_setref_pv(Zarn_sv_newmortal(), cls, s);
    // The constructors pass a null s together with a failing err, and the reason reaches the
    // script only in list context.
    const bool list = GIMME == G_ARRAY;
    EXTEND(sp, 2);
    PUSHs(obj);
    if (list)
        PUSHs(status_sv(err));
    PUTBACK;
}

// Creates a compressor. The numbers are range checked by BZ2_bzCompressInit itself, which answers
// BZ_PARAM_ERROR to a block size of 0 or 10, for example.
XS_EXTERN(XS_Compress__Raw__Bzip2_new)
{
    dXSARGS;
    if (items < 1 || items > 5)
        Zarn_croak_xs_usage(cv, "className, appendOut=1, blockSize100k=1, workfactor=0, verbosity=0");
    SV *const classname = ST(0);
    const int appendOut = items > 1 ? (int)SvIV(ST(1)) : 1;
    const int blockSize100k = items > 2 ? (int)SvIV(ST(2)) : 1;
    const int workfactor = items > 3 ? (int)SvIV(ST(3)) : 0;
    const int verbosity = items > 4 ? (int)SvIV(ST(4)) : 0;

    Bzip2Stream *s;
    // The zeroing is needed: libbz2 reads the allocator fields of the stream during init and takes
    // null as its default allocator.
    Newxz(s, 1, Bzip2Stream);
    const int err = BZ2_bzCompressInit(&s->stream, blockSize100k, verbosity, workfactor);
    if (err != BZ_OK) {
        // A failed init leaves nothing in the stream to end, so freeing the record is enough.
        Safefree(s);
        s = NULL;
    }
    else {
        s->flags = appendOut ? FLAG_APPEND : 0;
        s->bufsize = 16384;
        s->status = 0;
    }
    push_new(ax, s, classname, err);
}

XS_EXTERN(XS_Compress__Raw__Bunzip2_new)
{
    dXSARGS;
    if (items < 1 || items > 6)
        Zarn_croak_xs_usage(cv, "className, appendOut=1, consume=1, small=0, verbosity=0, limitOutput=0");
    SV *const classname = ST(0);
    const int appendOut = items > 1 ? (int)SvIV(ST(1)) : 1;
    const int consume = items > 2 ? (int)SvIV(ST(2)) : 1;
    const int small = items > 3 ? (int)SvIV(ST(3)) : 0;
    const int verbosity = items > 4 ? (int)SvIV(ST(4)) : 0;
    const int limitOutput = items > 5 ? (int)SvIV(ST(5)) : 0;

    Bzip2Stream *s;
    Newxz(s, 1, Bzip2Stream);
    // libbz2 wants verbosity before small, the reverse of the script's argument order.
    const int err = BZ2_bzDecompressInit(&s->stream, verbosity, small);
    if (err != BZ_OK) {
        Safefree(s);
        s = NULL;
    }
    else {
        int flags = 0;
        if (appendOut)
            flags |= FLAG_APPEND;
        if (consume)
            flags |= FLAG_CONSUME;
        // Limited output makes one decoding step per call and can leave input unread. Consuming is
        // forced on so that the rest stays in the caller's buffer for the next call, even if
        // consume=0 was given.
        if (limitOutput)
            flags |= FLAG_LIMIT | FLAG_CONSUME;
        s->flags = flags;
        s->bufsize = 16384;
        s->status = 0;
    }
    push_new(ax, s, classname, err);
}

/* ---- compression ---- */

typedef struct {
    SV *sv;
    // Length of the output before this call added to it; 0 when not appending.
    STRLEN prefix;
    // Offset in the scalar at which the current chunk starts.
    STRLEN cur_length;
    // Size of the current chunk, as offered to libbz2 in avail_out.
    STRLEN increment;
    unsigned int bufinc;
} OutBuf;

// Offers libbz2 the space already allocated behind the output's content. In append mode, with 100
// bytes allocated and 30 held, prefix and cur_length are 30 and increment is 70. A scalar without
// a buffer gives a null pointer and 0 bytes, which makes the caller's loop grow it before libbz2
// writes.
static void out_start(Bzip2Stream *s, SV *output, OutBuf *o)
{
    o->sv = output;
    o->bufinc = s->bufsize ? s->bufsize : 1;
    if (!(s->flags & FLAG_APPEND))
        SvCUR_set(output, 0);
    o->prefix = o->cur_length = SvCUR(output);
    s->stream.next_out = SvPVX(output) ? SvPVX(output) + o->cur_length : NULL;
    o->increment = SvPVX(output) ? SvLEN(output) - o->cur_length : 0;
    s->stream.avail_out = (unsigned int)o->increment;
}

// Starts a new chunk behind the current one. Call it only when avail_out is 0, because the whole
// old increment is counted as filled. next_out is derived again since growing can move the buffer.
// Continuing the example of out_start with the default bufsize, cur_length becomes 100, increment
// 16384 and the next step 32768.
static void out_grow(Bzip2Stream *s, OutBuf *o)
{
    (void)Zarn_sv_grow(o->sv, SvLEN(o->sv) + o->bufinc);
    o->cur_length += o->increment;
    s->stream.next_out = SvPVX(o->sv) + o->cur_length;
    o->increment = o->bufinc;
    s->stream.avail_out = o->bufinc;
    o->bufinc = next_step(o->bufinc);
}

// Output length including the prefix: the end of the current chunk less what libbz2 left unused.
// With cur_length 100, increment 16384 and avail_out 16000 this is 484.
static STRLEN out_produced(const Bzip2Stream *s, const OutBuf *o)
{
    return o->cur_length + o->increment - s->stream.avail_out;
}

XS_EXTERN(XS_Compress__Raw__Bzip2_bzdeflate)
{
    dXSARGS;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "s, buf, output");
    Bzip2Stream *const s = stream_arg(ST(0), BZ_CLASS, "Compress::Raw::Bzip2::bzdeflate");
    SV *const buf = cmp_deRef(ST(1), "deflate");
    cmp_bytes(buf, "Wide character in Compress::Raw::Bzip2::bzdeflate input parameter");
    STRLEN origlen;
    char *const in = SvPV_nomg(buf, origlen);
    s->stream.next_in = in;
    s->stream.avail_in = (unsigned int)origlen;

    SV *const output = cmp_deRef_l(ST(2), "deflate");
    OutBuf o;
    out_start(s, output, &o);
    int err = BZ_OK;
    // libbz2 collects input into large blocks, so a call can take everything and write nothing
    // yet. Empty input skips the loop and leaves err at BZ_OK, where a normal run ends with
    // BZ_RUN_OK.
    while (s->stream.avail_in != 0) {
        if (s->stream.avail_out == 0)
            out_grow(s, &o);
        err = BZ2_bzCompress(&s->stream, BZ_RUN);
        if (err != BZ_RUN_OK)
            break;
    }
    // The prefix is taken off so that content already in an appended output is not counted again.
    s->compressedBytes += (unsigned int)(out_produced(s, &o) - o.prefix);
    s->uncompressedBytes += (unsigned int)(origlen - s->stream.avail_in);
    s->status = err;
    if (err == BZ_RUN_OK)
        cmp_set_len(output, out_produced(s, &o));
    forget_buffers(s);
    ST(0) = status_sv(err);
    XSRETURN(1);
}

/* bzflush (BZ_FLUSH until BZ_RUN_OK) and bzclose (BZ_FINISH until
 * BZ_STREAM_END) */
static void finish_xs(CV *cv, bool closing)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "s, output");
    Bzip2Stream *const s = stream_arg(ST(0), BZ_CLASS,
                                      closing ? "Compress::Raw::Bzip2::bzclose" : "Compress::Raw::Bzip2::bzflush");
    // No new input is offered; the loop just drains what the compressor still holds.
    s->stream.avail_in = 0;
    SV *const output = cmp_deRef_l(ST(1), closing ? "close" : "flush");
    OutBuf o;
    out_start(s, output, &o);
    const int action = closing ? BZ_FINISH : BZ_FLUSH;
    const int done = closing ? BZ_STREAM_END : BZ_RUN_OK;
    int err;
    for (;;) {
        if (s->stream.avail_out == 0)
            out_grow(s, &o);
        err = BZ2_bzCompress(&s->stream, action);
        // While output remains libbz2 answers BZ_FLUSH_OK or BZ_FINISH_OK. Those positive codes
        // mean another round, and negative ones are errors.
        if (err == done || err < 0)
            break;
    }
    s->status = err;
    s->compressedBytes += (unsigned int)(out_produced(s, &o) - o.prefix);
    if (err == done)
        cmp_set_len(output, out_produced(s, &o));
    forget_buffers(s);
    ST(0) = status_sv(err);
    XSRETURN(1);
}

XS_EXTERN(XS_Compress__Raw__Bzip2_bzflush)
{
    finish_xs(cv, false);
}

// Ends the compressed stream. libbz2 answers later compression calls on it with BZ_SEQUENCE_ERROR.
XS_EXTERN(XS_Compress__Raw__Bzip2_bzclose)
{
    finish_xs(cv, true);
}

/* ---- decompression ---- */

XS_EXTERN(XS_Compress__Raw__Bunzip2_bzinflate)
{
    dXSARGS;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "s, buf, output");
    Bzip2Stream *const s = stream_arg(ST(0), BUNZ_CLASS, "Compress::Raw::Bunzip2::bzinflate");
    unsigned int bufinc = s->bufsize ? s->bufsize : 1;
    SV *const buf = cmp_deRef(ST(1), "bzinflate");
    // Consuming changes the caller's buffer, so a read-only one is refused before any data is
    // decoded.
    if ((s->flags & FLAG_CONSUME) && SvREADONLY(buf))
        Zarn_croak("Compress::Raw::Bunzip2::bzinflate input parameter cannot be read-only when ConsumeInput is specified");
    cmp_bytes(buf, "Wide character in Compress::Raw::Bunzip2::bzinflate input parameter");
    STRLEN origlen;
    char *const in = SvPV_force_nomg(buf, origlen);
    s->stream.next_in = in;
    s->stream.avail_in = (unsigned int)origlen;

    SV *const output = cmp_deRef_l(ST(2), "bzinflate");
    // Remembered so that a failing call can undo the cut to length 0 that follows.
    const STRLEN orig_cur = SvCUR(output);
    if (!(s->flags & FLAG_APPEND))
        SvCUR_set(output, 0);
    s->stream.avail_out = 0;
    s->stream.next_out = NULL;
    STRLEN prefix = 0, cur_length = 0, increment = 0;
    // Uses the free space of the output, less one byte held back. With 100 bytes allocated and 30
    // held the first chunk is 69 bytes; with 31 allocated there is none, and the loop begins by
    // growing.
    if (SvLEN(output) && SvPVX(output)) {
        prefix = cur_length = SvCUR(output);
        // A limited call gets a single chunk, so that chunk is first brought up to at least bufinc
        // bytes.
        if ((s->flags & FLAG_LIMIT) && SvLEN(output) < cur_length + 1 + bufinc)
            (void)Zarn_sv_grow(output, bufinc + cur_length + 1);
        if (SvLEN(output) > cur_length + 1) {
            s->stream.next_out = SvPVX(output) + cur_length;
            increment = SvLEN(output) - cur_length - 1;
            s->stream.avail_out = (unsigned int)increment;
        }
    }

    s->inflateCount = 0;
    int err;
    for (;;) {
        // Taken when the chunk is full or none was set up. As in out_grow, the old increment
        // counts as filled and the pointer is derived again.
        if (s->stream.avail_out == 0) {
            (void)Zarn_sv_grow(output, SvLEN(output) + bufinc + 1);
            cur_length += increment;
            s->stream.next_out = SvPVX(output) + cur_length;
            increment = bufinc;
            s->stream.avail_out = bufinc;
            bufinc = next_step(bufinc);
        }
        err = BZ2_bzDecompress(&s->stream);
        if (err != BZ_OK)
            break;
        if (s->flags & FLAG_LIMIT)
            break;
        // Finished when the input is used up and the output still had room. If the output is
        // exactly full the loop goes round once more, because libbz2 may hold decoded bytes that
        // did not fit.
        if (s->stream.avail_out != 0 && s->stream.avail_in == 0)
            break;
    }
    s->status = err;

    if (err == BZ_OK || err == BZ_STREAM_END) {
        // With prefix 30, a first chunk of 69 filled and 16000 bytes unused in a second one of
        // 16384, this is 99 + 16384 - 16000 - 30 = 453 new bytes.
        s->inflateCount = (unsigned int)(cur_length + increment - s->stream.avail_out - prefix);
        s->uncompressedBytes += s->inflateCount;
        s->compressedBytes += (unsigned int)(origlen - s->stream.avail_in);
        cmp_set_len(output, prefix + s->inflateCount);
        // Input can be left over here, for instance data that follows the end of the bzip2 stream.
        if (s->flags & FLAG_CONSUME)
            cmp_consume(buf, s->stream.avail_in, s->stream.next_in);
    }
    else if (SvPVX(output)) {
        /* nothing delivered: the caller's output stays as it was */
        SvCUR_set(output, orig_cur);
    }
    forget_buffers(s);
    ST(0) = status_sv(err);
    XSRETURN(1);
}

/* ---- life cycle, dump and accessors ---- */

static void destroy_xs(CV *cv, const char *func, bool compressing)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "s");
    if (!SvROK(ST(0)))
        Zarn_xs_croak_not_ref(func, "s");
    Bzip2Stream *const s = INT2PTR(Bzip2Stream *, SvIV(SvRV(ST(0))));
    // The address is 0 when an earlier DESTROY has already released the record.
    if (s) {
        // The end call must match the init call and come before Safefree, because the stream it
        // works on lies inside the record.
        if (compressing)
            BZ2_bzCompressEnd(&s->stream);
        else
            BZ2_bzDecompressEnd(&s->stream);
        Safefree(s);
        Zarn_sv_setiv(SvRV(ST(0)), 0);
    }
    XSRETURN_EMPTY;
}

XS_EXTERN(XS_Compress__Raw__Bzip2_DESTROY)
{
    destroy_xs(cv, "Compress::Raw::Bzip2::DESTROY", true);
}

XS_EXTERN(XS_Compress__Raw__Bunzip2_DESTROY)
{
    destroy_xs(cv, "Compress::Raw::Bunzip2::DESTROY", false);
}

// Prints the record to standard output. The four-byte samples appear only while a buffer pointer
// is set, and the data calls clear both before they return.
static void do_dispstream(Bzip2Stream *s, const char *message)
{
    printf("DispStream 0x%p", (void *)s);
    if (message)
        printf(" - %s \n", message);
    printf("\n");
    if (!s) {
        printf("    stream pointer is NULL\n");
    }
    else {
        printf("    stream           0x%p\n", (void *)&s->stream);
        printf("           opaque    0x%p\n", s->stream.opaque);
        printf("           state     0x%p\n", s->stream.state);
        printf("           next_in   0x%p", (void *)s->stream.next_in);
        if (s->stream.next_in) {
            printf(" =>");
            for (int i = 0; i < 4; i++)
                printf(" %02x", (unsigned char)s->stream.next_in[i]);
        }
        printf("\n");
        printf("           next_out  0x%p", (void *)s->stream.next_out);
        if (s->stream.next_out) {
            printf(" =>");
            for (int i = 0; i < 4; i++)
                printf(" %02x", (unsigned char)s->stream.next_out[i]);
        }
        printf("\n");
        printf("           avail_in  %lu\n", (unsigned long)s->stream.avail_in);
        printf("           avail_out %lu\n", (unsigned long)s->stream.avail_out);
        printf("    bufsize          %lu\n", (unsigned long)s->bufsize);
        printf("      total_in_lo32  %u\n", s->stream.total_in_lo32);
        printf("      total_in_hi32  %u\n", s->stream.total_in_hi32);
        printf("      total_out_lo32 %u\n", s->stream.total_out_lo32);
        printf("      total_out_hi32 %u\n", s->stream.total_out_hi32);
        printf("    flags            0x%x\n", (unsigned)s->flags);
        printf("           APPEND    %s\n", (s->flags & FLAG_APPEND) ? "Enabled" : "Disabled");
        printf("           CONSUME   %s\n", (s->flags & FLAG_CONSUME) ? "Enabled" : "Disabled");
        printf("           LIMIT     %s\n", (s->flags & FLAG_LIMIT) ? "Enabled" : "Disabled");
        printf("\n");
    }
    fflush(stdout);
}

static void dispstream_xs(CV *cv, const char *cls, const char *func)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "s, message=NULL");
    Bzip2Stream *const s = stream_arg(ST(0), cls, func);
    const char *message = NULL;
    if (items > 1 && SvOK(ST(1)))
        message = SvPVbyte_nolen(ST(1));
    do_dispstream(s, message);
    XSRETURN_EMPTY;
}

XS_EXTERN(XS_Compress__Raw__Bzip2_DispStream)
{
    dispstream_xs(cv, BZ_CLASS, "Compress::Raw::Bzip2::DispStream");
}

XS_EXTERN(XS_Compress__Raw__Bunzip2_DispStream)
{
    dispstream_xs(cv, BUNZ_CLASS, "Compress::Raw::Bunzip2::DispStream");
}

// Generates a method that returns one unsigned value. expr is evaluated after s has been fetched,
// so it can refer to s.
#define BACC(pkg, cls, name, expr)                                                 \
    XS_EXTERN(XS_Compress__Raw__##pkg##_##name)                                    \
    {                                                                             \
        dXSARGS;                                                                  \
        if (items != 1)                                                           \
            Zarn_croak_xs_usage(cv, "s");                                         \
        Bzip2Stream *const s = stream_arg(ST(0), cls, "Compress::Raw::" #pkg "::" #name); \
        dXSTARG;                                                                  \
        XSprePUSH;                                                                \
        PUSHu((UV)(expr));                                                        \
        XSRETURN(1);                                                              \
    }

// The lo32 values are the low halves of libbz2's own 64-bit totals; the others are kept by the
// data calls above.
BACC(Bzip2, BZ_CLASS, total_in_lo32, s->stream.total_in_lo32)
BACC(Bzip2, BZ_CLASS, total_out_lo32, s->stream.total_out_lo32)
BACC(Bzip2, BZ_CLASS, compressedBytes, s->compressedBytes)
BACC(Bzip2, BZ_CLASS, uncompressedBytes, s->uncompressedBytes)
BACC(Bunzip2, BUNZ_CLASS, inflateCount, s->inflateCount)
BACC(Bunzip2, BUNZ_CLASS, status, (U32)s->status)
BACC(Bunzip2, BUNZ_CLASS, total_in_lo32, s->stream.total_in_lo32)
BACC(Bunzip2, BUNZ_CLASS, total_out_lo32, s->stream.total_out_lo32)
BACC(Bunzip2, BUNZ_CLASS, compressedBytes, s->compressedBytes)
BACC(Bunzip2, BUNZ_CLASS, uncompressedBytes, s->uncompressedBytes)

/* ---- package functions ---- */

typedef struct {
    const char *name;
    int value;
} BzConst;

static const BzConst bzconsts[] = {
    {"BZ_RUN", BZ_RUN}, {"BZ_FLUSH", BZ_FLUSH}, {"BZ_FINISH", BZ_FINISH}, {"BZ_OK", BZ_OK},
    {"BZ_RUN_OK", BZ_RUN_OK}, {"BZ_FLUSH_OK", BZ_FLUSH_OK}, {"BZ_FINISH_OK", BZ_FINISH_OK},
    {"BZ_STREAM_END", BZ_STREAM_END}, {"BZ_SEQUENCE_ERROR", BZ_SEQUENCE_ERROR},
    {"BZ_PARAM_ERROR", BZ_PARAM_ERROR}, {"BZ_MEM_ERROR", BZ_MEM_ERROR},
    {"BZ_DATA_ERROR", BZ_DATA_ERROR}, {"BZ_DATA_ERROR_MAGIC", BZ_DATA_ERROR_MAGIC},
    {"BZ_IO_ERROR", BZ_IO_ERROR}, {"BZ_UNEXPECTED_EOF", BZ_UNEXPECTED_EOF},
    {"BZ_OUTBUFF_FULL", BZ_OUTBUFF_FULL}, {"BZ_CONFIG_ERROR", BZ_CONFIG_ERROR},
};

// Looks up a macro by name. Success returns two values, undef and the number; failure returns one,
// the error text, so a caller tests the first value.
XS_EXTERN(XS_Compress__Raw__Bzip2_constant)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    STRLEN len;
    const char *const name = SvPV(ST(0), len);
    XSprePUSH;
    for (size_t i = 0; i < sizeof bzconsts / sizeof bzconsts[0]; i++) {
        // Comparing the lengths first keeps memcmp inside both strings and stops BZ_RUN from
        // matching BZ_RUN_OK.
        if (strlen(bzconsts[i].name) == len && memcmp(bzconsts[i].name, name, len) == 0) {
            dXSTARG;
            EXTEND(sp, 2);
            PUSHs(&ZN_sv_undef);
            PUSHi((IV)bzconsts[i].value);
            PUTBACK;
            return;
        }
    }
    SV *const err = Zarn_newSVpvn(name, len);
    Zarn_sv_catpv(err, " is not a valid Bzip2 macro");
    EXTEND(sp, 1);
    PUSHs(Zarn_sv_2mortal(err));
    PUTBACK;
}

XS_EXTERN(XS_Compress__Raw__Bzip2_bzlibversion)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    const char *const v = BZ2_bzlibVersion();
    dXSTARG;
    XSprePUSH;
    PUSHp(v, strlen(v));
    XSRETURN(1);
}

/* ---- bootstrap ---- */

void boot_Compress__Raw__Bzip2(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "Bzip2";
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "2.024", 5);

#define NEWXS(name, fn) (void)Zarn_newXS(name, fn, file)
    // Registration makes the functions callable from scripts. An accessor generated by BACC needs
    // its own entry here as well.
    NEWXS("Compress::Raw::Bzip2::constant", XS_Compress__Raw__Bzip2_constant);
    NEWXS("Compress::Raw::Bzip2::bzlibversion", XS_Compress__Raw__Bzip2_bzlibversion);
    NEWXS("Compress::Raw::Bzip2::new", XS_Compress__Raw__Bzip2_new);
    NEWXS("Compress::Raw::Bunzip2::new", XS_Compress__Raw__Bunzip2_new);
    NEWXS("Compress::Raw::Bzip2::DispStream", XS_Compress__Raw__Bzip2_DispStream);
    NEWXS("Compress::Raw::Bzip2::bzdeflate", XS_Compress__Raw__Bzip2_bzdeflate);
    NEWXS("Compress::Raw::Bzip2::DESTROY", XS_Compress__Raw__Bzip2_DESTROY);
    NEWXS("Compress::Raw::Bzip2::bzclose", XS_Compress__Raw__Bzip2_bzclose);
    NEWXS("Compress::Raw::Bzip2::bzflush", XS_Compress__Raw__Bzip2_bzflush);
    NEWXS("Compress::Raw::Bzip2::total_in_lo32", XS_Compress__Raw__Bzip2_total_in_lo32);
    NEWXS("Compress::Raw::Bzip2::total_out_lo32", XS_Compress__Raw__Bzip2_total_out_lo32);
    NEWXS("Compress::Raw::Bzip2::compressedBytes", XS_Compress__Raw__Bzip2_compressedBytes);
    NEWXS("Compress::Raw::Bzip2::uncompressedBytes", XS_Compress__Raw__Bzip2_uncompressedBytes);
    NEWXS("Compress::Raw::Bunzip2::DispStream", XS_Compress__Raw__Bunzip2_DispStream);
    NEWXS("Compress::Raw::Bunzip2::bzinflate", XS_Compress__Raw__Bunzip2_bzinflate);
    NEWXS("Compress::Raw::Bunzip2::inflateCount", XS_Compress__Raw__Bunzip2_inflateCount);
    NEWXS("Compress::Raw::Bunzip2::DESTROY", XS_Compress__Raw__Bunzip2_DESTROY);
    NEWXS("Compress::Raw::Bunzip2::status", XS_Compress__Raw__Bunzip2_status);
    NEWXS("Compress::Raw::Bunzip2::total_in_lo32", XS_Compress__Raw__Bunzip2_total_in_lo32);
    NEWXS("Compress::Raw::Bunzip2::total_out_lo32", XS_Compress__Raw__Bunzip2_total_out_lo32);
    NEWXS("Compress::Raw::Bunzip2::compressedBytes", XS_Compress__Raw__Bunzip2_compressedBytes);
    NEWXS("Compress::Raw::Bunzip2::uncompressedBytes", XS_Compress__Raw__Bunzip2_uncompressedBytes);
#undef NEWXS

    const char *const v = BZ2_bzlibVersion();
    // Only the major version is tested; a libbz2 whose version text does not begin with 1 makes
    // loading croak.
    if (v[0] != '1')
        Zarn_croak("Compress::Raw::Bzip2 needs bzip2 version 1.x, you have %s\n", v);

    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C
