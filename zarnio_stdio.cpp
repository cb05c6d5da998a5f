/* zarnio_stdio.cpp: the "stdio" layer over a C library stream, and the
 * exchange of streams with native code (import, export, find, release).
 * A stdio layer owning a stream counts as one owner of its descriptor.
 */
#include "zarn.h"
#include "zarnio_int.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

ZN_START_EXTERN_C

/* zarnio_stdbuf.cpp */
STDCHAR *ZarnIOStdio_buf_base(FILE *s);
STDCHAR *ZarnIOStdio_buf_ptr(FILE *s);
SSize_t ZarnIOStdio_buf_cnt(FILE *s);
int ZarnIOStdio_buf_unget(FILE *s, int ch);

ZarnIO *ZarnIO_importFILE(FILE *stdio, const char *mode);
FILE *ZarnIO_exportFILE(ZarnIO *f, const char *mode);
FILE *ZarnIO_findFILE(ZarnIO *f);
void ZarnIO_releaseFILE(ZarnIO *p, FILE *f);

ZN_END_EXTERN_C

#define STDIO(f) (ZarnIOSelf(f, ZarnIOStdio)->stdio)

static const char *
ZarnIOStdio_mode(const char *mode, char *tmode)
{
    // The cap of 7 leaves room for the terminator in the 8-byte arrays that the callers pass. A
    // null mode gives an empty string, and "r+" gives n = 2 with the terminator in tmode[2].
    size_t n = mode ? strlen(mode) : 0;
    if (n > 7)
        n = 7;
    if (n)
        memcpy(tmode, mode, n);
    tmode[n] = '\0';
    return tmode;
}

/* A stdio layer pushed where nothing lies below (binmode after popping every
 * layer) has no stream: its operations fail as on a closed handle. */
static int
S_no_stream(void)
{
    errno = EBADF;
    return -1;
}

/* close a stream without losing its descriptor, which others still use */
static int
S_fclose_keep_fd(FILE *s)
{
    // The duplicate keeps the open file alive while fclose closes fd, and dup2 then puts it back
    // under the same number, which the other users hold. With fd 5 and a duplicate 6, fclose
    // closes 5, dup2 restores 5 from 6, and 6 is closed. If dup fails, the descriptor goes with
    // the stream.
    const int fd = fileno(s);
    fflush(s);
    const int keep = fd >= 0 ? dup(fd) : -1;
    const int res = fclose(s);
    if (keep >= 0) {
        dup2(keep, fd);
        close(keep);
    }
    return res;
}

// Over a lower layer, the stream is made on that layer's descriptor, and what the layer still
// buffers is flushed so that it goes out ahead of the stream's own output. No count is taken on
// the descriptor here, unlike in S_push_stream. With nothing below, the layer starts without a
// stream and the caller stores one.
static IV
ZarnIOStdio_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    ZarnIO *n = ZarnIONext(f);
    if (ZarnIOValid(n)) {
        if ((*n)->funcs == &ZarnIO_stdio) {
            /* the stream below serves */
            ZarnIO_pop(f);
            return 0;
        }
        const int fd = Zarn_ZarnIO_fileno(n);
        char tmode[8];
        /* pushed without a mode (binmode): the handle's own */
        const char *m = mode && *mode ? ZarnIOStdio_mode(mode, tmode) : ZarnIO_modestr(n, tmode);
        FILE *s = fd >= 0 ? fdopen(fd, m) : NULL;
        if (!s)
            return -1;
        STDIO(f) = s;
        (void)Zarn_ZarnIO_flush(n);
    }
    return ZarnIOBase_pushed(f, mode, arg, tab);
}

// Pushes a stdio layer and gives it an existing stream, adding one count on its descriptor. A null
// f gets a newly allocated handle. On failure nothing is stored or counted, so s still belongs to
// the caller.
static ZarnIO *
S_push_stream(ZarnIO *f, ZarnIOLayerFuncs *self, const char *mode, SV *arg, FILE *s)
{
    char tmode[8];
    if (!f)
        f = ZarnIO_allocate();
    f = ZarnIO_push(f, self, ZarnIOStdio_mode(mode, tmode), arg);
    if (f) {
        STDIO(f) = s;
        ZarnIOUnix_refcnt_inc(fileno(s));
    }
    return f;
}

// Three cases are tried in order: reopening a handle that is already open, opening a path, and
// wrapping a descriptor. A '#' in front of the mode means that imode and perm govern the open; it
// is skipped before the mode reaches the C library, so "#r+" becomes "r+".
static ZarnIO *
ZarnIOStdio_open(ZarnIOLayerFuncs *self, ZarnIOLayerList *layers, IV n,
                 const char *mode, int fd, int imode, int perm,
                 ZarnIO *f, int narg, SV **args)
{
    char tmode[8];
    if (ZarnIOValid(f)) {
        if (narg < 1)
            return NULL;
        // The old descriptor's count must be dropped before freopen, which closes that descriptor;
        // the number may differ afterwards, so the new one is counted separately.
        FILE *s = STDIO(f);
        if (s)
            (void)ZarnIOUnix_refcnt_dec(fileno(s));
        const char *path = ZarnIO_sv_pv(*args, NULL);
        s = s ? freopen(path, ZarnIOStdio_mode(mode, tmode), s) : NULL;
        /* a failed reopen has closed the old stream */
        STDIO(f) = s;
        if (!s)
            return NULL;
        ZarnIOUnix_refcnt_inc(fileno(s));
        return f;
    }
    if (narg > 0) {
        /* A path is opened by the bottom default layer (unix) and the
         * stream made over its descriptor by Pushed: the handle is
         * [unix, stdio], like a stdio layer pushed on an open handle. */
        ZarnIOLayerFuncs *const tab = ZarnIO_default_layer(0);
        // When stdio is itself the bottom default layer, delegating would call this function again
        // without end, so the path is then opened directly below.
        if (tab && tab->Open && tab != self) {
            ZarnIO *g = (*tab->Open)(tab, layers, n - 1, mode, fd, imode, perm, f, narg, args);
            if (!g)
                return NULL;
            if (*mode == '#')
                mode++;
            if (!ZarnIO_push(g, self, ZarnIOStdio_mode(mode, tmode), ZarnIO_arg_fetch(layers, n))) {
                // Closing the half-built handle can change errno; the caller should see why the
                // push failed.
                const int saved = errno;
                (void)Zarn_ZarnIO_close(g);
                errno = saved;
                return NULL;
            }
            return g;
        }
        const char *path = ZarnIO_sv_pv(*args, NULL);
        if (*mode == '#') {
            mode++;
            // Control goes on to the descriptor case below, which rejects a failed open and
            // otherwise makes the stream with fdopen.
            fd = open(path, imode, perm);
        }
        else {
            FILE *s = fopen(path, mode);
            if (!s)
                return NULL;
            ZarnIO *g = S_push_stream(f, self, mode, ZarnIO_arg_fetch(layers, n), s);
            if (!g)
                fclose(s);
            return g;
        }
    }
    if (fd < 0)
        return NULL;
    FILE *s = NULL;
    // A leading 'I' asks for the C library's own standard stream instead of a second stream on the
    // same descriptor. "Ir" with fd 0 gives stdin and mode "r"; descriptors above 2 are refused.
    if (*mode == 'I') {
        mode++;
        switch (fd) {
        case 0: s = stdin; break;
        case 1: s = stdout; break;
        case 2: s = stderr; break;
        default: return NULL;
        }
    }
    else
        s = fdopen(fd, ZarnIOStdio_mode(mode, tmode));
    if (!s)
        return NULL;
    return S_push_stream(f, self, mode, ZarnIO_arg_fetch(layers, n), s);
}

static IV
ZarnIOStdio_fileno(ZarnIO *f)
{
    if (!ZarnIOValid(f) || !STDIO(f)) {
        errno = EBADF;
        return -1;
    }
    return fileno(STDIO(f));
}

/* The C library wants a flush or a positioning call between output and
 * input on one stream (and a positioning call between input and output);
 * the RDBUF and WRBUF flags of the layer remember which way it went last. */
static void
S_to_reading(ZarnIO *f, FILE *s)
{
    if ((*f)->flags & ZARNIO_FLAG_WRBUF) {
        (void)fflush(s);
        (*f)->flags &= ~ZARNIO_FLAG_WRBUF;
    }
    (*f)->flags |= ZARNIO_FLAG_RDBUF;
}

static void
S_to_writing(ZarnIO *f, FILE *s)
{
    if ((*f)->flags & ZARNIO_FLAG_RDBUF) {
        // The lseek is only a probe, and its failure on a pipe would otherwise leave a misleading
        // errno. Where it succeeds, fseeko by 0 drops the read-ahead and moves the descriptor to
        // the logical position: after 10 bytes consumed out of 4096 buffered, writing starts at
        // 10.
        const int saved = errno;
        /* a pipe or socket has no position, and its read-ahead must stay */
        if (lseek(fileno(s), 0, SEEK_CUR) != (off_t)-1)
            (void)fseeko(s, 0, SEEK_CUR);
        errno = saved;
        (*f)->flags &= ~ZARNIO_FLAG_RDBUF;
    }
    (*f)->flags |= ZARNIO_FLAG_WRBUF;
}

static SSize_t
ZarnIOStdio_read(ZarnIO *f, void *vbuf, Size_t count)
{
    FILE *s = STDIO(f);
    SSize_t got;
    if (!s)
        return S_no_stream();
    S_to_reading(f, s);
    for (;;) {
        if (count == 1) {
            const int ch = fgetc(s);
            got = 0;
            if (ch != EOF) {
                *(STDCHAR *)vbuf = (STDCHAR)ch;
                got = 1;
            }
        }
        else
            got = (SSize_t)fread(vbuf, 1, count, s);
        // An error is reported only when nothing was read; if 3 of 10 bytes arrived before it, the
        // result is 3.
        if (got == 0 && ferror(s))
            got = -1;
        if (got >= 0 || errno != EINTR)
            break;
        ZarnIO_sig_despatch();
        errno = 0;
    }
    return got;
}

// Repeats fwrite after an interrupting signal, starting behind the bytes already taken: with 4 of
// 10 accepted, the next call offers the 6 from p + 4. Any other failure ends the loop and shows as
// a short count, not as -1.
static SSize_t
ZarnIOStdio_write(ZarnIO *f, const void *vbuf, Size_t count)
{
    FILE *s = STDIO(f);
    const STDCHAR *p = (const STDCHAR *)vbuf;
    Size_t done = 0;
    if (!s)
        return S_no_stream();
    S_to_writing(f, s);
    while (done < count) {
        const size_t n = fwrite(p + done, 1, count - done, s);
        done += n;
        if (done == count || errno != EINTR || !ferror(s))
            break;
        // The stream's error flag stays set until cleared, and the loop's exit test reads it.
        clearerr(s);
        ZarnIO_sig_despatch();
        errno = 0;
    }
    return (SSize_t)done;
}

// Gives bytes back from the last to the first, as a stream steps backwards. If the stream has just
// read "abc" and "xbc" is given back, it takes c and b, and the leading x goes to
// ZarnIOBase_unread. That remainder must go second, because it has to be read before the bytes the
// stream took.
static SSize_t
ZarnIOStdio_unread(ZarnIO *f, const void *vbuf, Size_t count)
{
    FILE *s = STDIO(f);
    const STDCHAR *buf = (const STDCHAR *)vbuf + count;
    Size_t left = count;
    if (!count)
        return 0;
    if (!s)
        return S_no_stream();
    S_to_reading(f, s);
    /* the stream takes back only the bytes it has just read */
    while (left > 0 && ZarnIOStdio_buf_unget(s, buf[-1] & 0xFF)) {
        buf--;
        left--;
    }
    SSize_t unread = (SSize_t)(count - left);
    if (left > 0)
        unread += ZarnIOBase_unread(f, vbuf, left);
    return unread;
}

static IV
ZarnIOStdio_fill(ZarnIO *f)
{
    FILE *s = STDIO(f);
    if (!s)
        return S_no_stream();
    if (((*f)->flags & ZARNIO_FLAG_CANWRITE) && fflush(s) != 0)
        return -1;
    (*f)->flags = ((*f)->flags & ~ZARNIO_FLAG_WRBUF) | ZARNIO_FLAG_RDBUF;
    int c;
    // Reading one byte makes the library refill its buffer, and ungetc then steps back over it, so
    // ZarnIOStdio_get_cnt finds the byte still unread. End of file and errors other than an
    // interrupted read return -1.
    for (;;) {
        c = fgetc(s);
        if (c != EOF)
            break;
        if (!ferror(s) || errno != EINTR)
            return -1;
        clearerr(s);
        ZarnIO_sig_despatch();
        errno = 0;
    }
    /* leave the byte in the stream's buffer */
    return ungetc(c, s) == c ? 0 : -1;
}

// Gives up this layer's count first; what remains decides how much is closed. While others use the
// descriptor, stdin, stdout and stderr stay open, the last two being flushed, and any other stream
// is closed with its descriptor kept. The last owner closes both.
static IV
ZarnIOStdio_close(ZarnIO *f)
{
    FILE *s = STDIO(f);
    if (!s) {
        errno = EBADF;
        return -1;
    }
    const int fd = fileno(s);
    if (fd != -1 && ZarnIOUnix_refcnt_dec(fd) > 0) {
        if (s == stdin)
            return 0;
        if (s == stdout || s == stderr)
            return Zarn_ZarnIO_flush(f);
        // Clearing the pointer before the stream is destroyed makes later calls on the layer fail
        // with EBADF instead of using a freed stream.
        STDIO(f) = NULL;
        return S_fclose_keep_fd(s);
    }
    STDIO(f) = NULL;
    return fclose(s);
}

// A positioning call permits either reading or writing next, so neither direction is remembered
// and no extra flush or seek follows.
static IV
ZarnIOStdio_seek(ZarnIO *f, Off_t offset, int whence)
{
    (*f)->flags &= ~(ZARNIO_FLAG_RDBUF | ZARNIO_FLAG_WRBUF);
    return STDIO(f) ? fseeko(STDIO(f), offset, whence) : S_no_stream();
}

static Off_t
ZarnIOStdio_tell(ZarnIO *f)
{
    return STDIO(f) ? ftello(STDIO(f)) : (Off_t)S_no_stream();
}

static IV
ZarnIOStdio_flush(ZarnIO *f)
{
    /* a read-only stream is never flushed: that would drop its read-ahead */
    if (((*f)->flags & ZARNIO_FLAG_CANWRITE) && STDIO(f)) {
        (*f)->flags &= ~ZARNIO_FLAG_WRBUF;
        return fflush(STDIO(f));
    }
    return 0;
}

static IV
ZarnIOStdio_eof(ZarnIO *f)
{
    // Without a stream both this and the error query answer true, so a loop that tests either one
    // ends.
    return STDIO(f) ? feof(STDIO(f)) : 1;
}

static IV
ZarnIOStdio_error(ZarnIO *f)
{
    return STDIO(f) ? ferror(STDIO(f)) : 1;
}

static void
ZarnIOStdio_clearerr(ZarnIO *f)
{
    if (STDIO(f))
        clearerr(STDIO(f));
    (*f)->flags &= ~(ZARNIO_FLAG_ERROR | ZARNIO_FLAG_EOF);
}

static void
ZarnIOStdio_setlinebuf(ZarnIO *f)
{
    if (STDIO(f))
        setlinebuf(STDIO(f));
}

static STDCHAR *
ZarnIOStdio_get_base(ZarnIO *f)
{
    return STDIO(f) ? ZarnIOStdio_buf_base(STDIO(f)) : NULL;
}

static SSize_t
ZarnIOStdio_get_bufsiz(ZarnIO *f)
{
    FILE *s = STDIO(f);
    if (!s)
        return 0;
    // Pointer plus count is the end of the data read, so this is the number of bytes from the
    // buffer's base to that end, not its capacity. With the base at 1000, the pointer at 1010 and
    // 90 unread, the result is 100.
    return ZarnIOStdio_buf_ptr(s) + ZarnIOStdio_buf_cnt(s) - ZarnIOStdio_buf_base(s);
}

static STDCHAR *
ZarnIOStdio_get_ptr(ZarnIO *f)
{
    return STDIO(f) ? ZarnIOStdio_buf_ptr(STDIO(f)) : NULL;
}

static SSize_t
ZarnIOStdio_get_cnt(ZarnIO *f)
{
    return STDIO(f) ? ZarnIOStdio_buf_cnt(STDIO(f)) : 0;
}

static ZarnIO *
ZarnIOStdio_dup(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags)
{
    f = ZarnIOBase_dup(f, o, param, flags);
    if (!f)
        return NULL;
    // STDIO interprets the layer's private data as a ZarnIOStdio, so the type is checked before it
    // is used.
    if ((*f)->funcs != &ZarnIO_stdio)
        return f;
    if (STDIO(f)) {
        /* Pushed made a stream over the duplicated layer below */
        ZarnIOUnix_refcnt_inc(fileno(STDIO(f)));
        return f;
    }
    FILE *s = STDIO(o);
    // With ZARNIO_DUP_FD the copy gets its own stream on a duplicated descriptor. Otherwise both
    // handles share one FILE, and the additional count keeps the first close from closing the
    // descriptor under the other.
    if (flags & ZARNIO_DUP_FD) {
        int fd = dup(fileno(s));
        char mode[8];
        FILE *ns = fd >= 0 ? fdopen(fd, ZarnIO_modestr(o, mode)) : NULL;
        if (!ns) {
            if (fd >= 0)
                close(fd);
            ZarnIO_pop(f);
            return NULL;
        }
        s = ns;
    }
    STDIO(f) = s;
    ZarnIOUnix_refcnt_inc(fileno(s));
    return f;
}

ZN_START_EXTERN_C

ZarnIOLayerFuncs ZarnIO_stdio = {
    sizeof(ZarnIOLayerFuncs),
    "stdio",
    sizeof(ZarnIOStdio),
    ZARNIO_KIND_BUFFERED | ZARNIO_KIND_RAW,
    ZarnIOStdio_pushed,
    ZarnIOBase_popped,
    ZarnIOStdio_open,
    ZarnIOBase_binmode,
    NULL,                       /* getarg */
    ZarnIOStdio_fileno,
    ZarnIOStdio_dup,
    ZarnIOStdio_read,
    ZarnIOStdio_unread,
    ZarnIOStdio_write,
    ZarnIOStdio_seek,
    ZarnIOStdio_tell,
    ZarnIOStdio_close,
    ZarnIOStdio_flush,
    ZarnIOStdio_fill,
    ZarnIOStdio_eof,
    ZarnIOStdio_error,
    ZarnIOStdio_clearerr,
    ZarnIOStdio_setlinebuf,
    ZarnIOStdio_get_base,
    ZarnIOStdio_get_bufsiz,
    ZarnIOStdio_get_ptr,
    ZarnIOStdio_get_cnt,
    NULL,                       /* no set_ptrcnt: readers never scan the buffer */
};

ZarnIO *
ZarnIO_importFILE(FILE *stdio, const char *mode)
{
    if (!stdio)
        return NULL;
    if (!mode || !*mode) {
        /* find the mode by trial on a duplicate of the descriptor */
        const int fd = dup(fileno(stdio));
        if (fd < 0)
            return NULL;
        // fdopen can refuse a mode that the descriptor's access does not allow, and a refusal
        // leaves fd open for the next trial. "r+" must come first, since a read-write descriptor
        // would also accept "w" or "r". Here "w" does not truncate, and closing the trial stream
        // closes only the duplicate.
        static const char *const trials[] = { "r+", "w", "r" };
        FILE *t = NULL;
        for (int i = 0; i < 3 && !t; i++) {
            mode = trials[i];
            t = fdopen(fd, mode);
        }
        if (!t) {
            close(fd);
            return NULL;
        }
        fclose(t);
    }
    return S_push_stream(NULL, &ZarnIO_stdio, mode, NULL, stdio);
}

FILE *
ZarnIO_exportFILE(ZarnIO *f, const char *mode)
{
    if (!ZarnIOValid(f))
        return NULL;
    char buf[8];
    (void)Zarn_ZarnIO_flush(f);
    if (!mode || !*mode)
        mode = ZarnIO_modestr(f, buf);
    FILE *s = fdopen(Zarn_ZarnIO_fileno(f), mode);
    if (!s)
        return NULL;
    // The slot is emptied during the push so that Pushed sees nothing below and makes no second
    // stream; the old layers are then linked under the new one. If the push fails they are put
    // back, and the stream is closed without taking the descriptor they still use.
    ZarnIOl below = *f;
    *f = NULL;
    if (ZarnIO_push(f, &ZarnIO_stdio, mode, NULL)) {
        STDIO(f) = s;
        ZarnIOUnix_refcnt_inc(fileno(s));
        (*f)->next = below;
        return s;
    }
    *f = below;
    (void)S_fclose_keep_fd(s);
    return NULL;
}

FILE *
ZarnIO_findFILE(ZarnIO *f)
{
    // An existing stream is preferred, searching from the top. Otherwise the export pushes a stdio
    // layer, so a later call finds that same stream.
    for (ZarnIO *l = f; ZarnIOValid(l); l = ZarnIONext(l))
        if ((*l)->funcs == &ZarnIO_stdio && STDIO(l))
            return STDIO(l);
    FILE *s = ZarnIO_exportFILE(f, NULL);
    /* a found stream is not a new owner of the descriptor */
    if (s && fileno(s) >= 0)
        (void)ZarnIOUnix_refcnt_dec(fileno(s));
    return s;
}

void
ZarnIO_releaseFILE(ZarnIO *p, FILE *f)
{
    // Only the layer holding exactly this stream is removed, along with its count; this function
    // makes no fclose call. The walk stops there because l no longer refers to the same layer
    // after the pop.
    for (ZarnIO *l = p; ZarnIOValid(l); l = ZarnIONext(l)) {
        if ((*l)->funcs == &ZarnIO_stdio && STDIO(l) == f) {
            if (fileno(f) >= 0)
                (void)ZarnIOUnix_refcnt_dec(fileno(f));
            ZarnIO_pop(l);
            return;
        }
    }
}
ZN_END_EXTERN_C
