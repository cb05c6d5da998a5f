/* zarnio_buf.cpp: the buffering layer "zarnio" and the pending layer that
 * holds bytes pushed back in front of a layer that cannot take them.
 */
#include "zarn.h"
#include "zarnio_int.h"

#include <stdlib.h>
#include <unistd.h>

#define ZARNIO_BUFSIZ 4096
#define ZARNIO_BUFSIZ_MAX 65536

/* The buffer comes from the C library so that a failed allocation can fall
 * back to the one-word buffer instead of ending the process. */
STDCHAR *
ZarnIOBuf_get_base(ZarnIO *f)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    if (!b->buf) {
        if (!b->bufsiz)
            b->bufsiz = ZARNIO_BUFSIZ;
        b->buf = (STDCHAR *)calloc(b->bufsiz, 1);
        if (!b->buf) {
            b->buf = (STDCHAR *)&b->oneword;
            b->bufsiz = sizeof(b->oneword);
        }
        b->ptr = b->end = b->buf;
    }
    return b->buf;
}

/* A handle that streams (whole buffers read or written again and again)
 * gets a larger buffer, up to 64 KB: blocks of 4096 bytes cost three to
 * four times the system time of a plain copy.  Never on terminals, and a
 * handle that never moves a whole buffer keeps the 4096 bytes it started
 * with.  The new size is taken only where the next transfer starts at a
 * multiple of it: the page cache handles misaligned large blocks markedly
 * slower. */
static void
S_grow(ZarnIO *f, Off_t next)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    /* only a buffer this layer allocated itself: layers that reuse these
     * operations may keep theirs in a value or a mapping */
    if ((*f)->funcs->Get_base != ZarnIOBuf_get_base)
        return;
    if (!b->buf || b->buf == (STDCHAR *)&b->oneword || b->bufsiz >= ZARNIO_BUFSIZ_MAX
        || ((*f)->flags & ZARNIO_FLAG_TTY) || next % (Off_t)(b->bufsiz * 2) != 0)
        return;
    STDCHAR *nb = (STDCHAR *)realloc(b->buf, b->bufsiz * 2);
    if (!nb)
        return;
    memset(nb + b->bufsiz, 0, b->bufsiz);
    b->ptr = nb + (b->ptr - b->buf);
    b->end = nb + (b->end - b->buf);
    if (b->held)
        b->held = nb + (b->held - b->buf);
    b->buf = nb;
    b->bufsiz *= 2;
}

static void
S_release(ZarnIOBuf *b)
{
    if (b->buf && b->buf != (STDCHAR *)&b->oneword)
        free(b->buf);
    b->buf = b->ptr = b->end = b->held = NULL;
    b->base.flags &= ~(ZARNIO_FLAG_RDBUF | ZARNIO_FLAG_WRBUF);
}

SSize_t
ZarnIOBuf_bufsiz(ZarnIO *f)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    if (!b->buf)
        ZarnIOBuf_get_base(f);
    return b->end - b->buf;
}

STDCHAR *
ZarnIOBuf_get_ptr(ZarnIO *f)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    if (!b->buf)
        ZarnIOBuf_get_base(f);
    return b->ptr;
}

SSize_t
ZarnIOBuf_get_cnt(ZarnIO *f)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    if (!b->buf)
        ZarnIOBuf_get_base(f);
    return ((*f)->flags & ZARNIO_FLAG_RDBUF) ? b->end - b->ptr : 0;
}

void
ZarnIOBuf_set_ptrcnt(ZarnIO *f, STDCHAR *ptr, SSize_t cnt)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    if (!b->buf)
        ZarnIOBuf_get_base(f);
    if (!ptr) {
        /* a count alone (set_cnt): the position follows from the end */
        if (cnt < 0)
            cnt = 0;
        if (cnt > b->end - b->buf)
            cnt = b->end - b->buf;
        ptr = b->end - cnt;
    }
    b->ptr = ptr;
    (*f)->flags |= ZARNIO_FLAG_RDBUF;
}

IV
ZarnIOBuf_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    int saved = errno;
    int fd = Zarn_ZarnIO_fileno(f);
    if (fd >= 0 && isatty(fd))
        (*f)->flags |= ZARNIO_FLAG_LINEBUF | ZARNIO_FLAG_TTY;
    if ((*f)->next) {
        Off_t posn = Zarn_ZarnIO_tell(ZarnIONext(f));
        if (posn != (Off_t)-1)
            b->posn = posn;
    }
    errno = saved;
    return ZarnIOBase_pushed(f, mode, arg, tab);
}

/* After a flush, which leaves the layer below just after them: the bytes
 * only this buffer holds go to that layer, to be read first from it. */
void
ZarnIOBuf_hand_down(ZarnIO *f)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    ZarnIO *n = ZarnIONext(f);
    if (((*f)->flags & ZARNIO_FLAG_RDBUF) && b->held > b->ptr && ZarnIOValid(n)) {
        (void)Zarn_ZarnIO_unread(n, b->ptr, b->held - b->ptr);
        b->ptr = b->held;
    }
}

IV
ZarnIOBuf_popped(ZarnIO *f)
{
    S_release(ZarnIOSelf(f, ZarnIOBuf));
    return 0;
}

ZarnIO *
ZarnIOBuf_open(ZarnIOLayerFuncs *self, ZarnIOLayerList *layers, IV n,
               const char *mode, int fd, int imode, int perm,
               ZarnIO *f, int narg, SV **args)
{
    if (ZarnIOValid(f)) {
        ZarnIO *next = ZarnIONext(f);
        ZarnIOLayerFuncs *below = (ZarnIOLayerFuncs *)(*next ? (*next)->funcs : NULL);
        ZarnIOLayerFuncs *tab = ZarnIO_layer_fetch(layers, n - 1, below);
        /* what the old file left in the buffer must not show up as data
         * of the new one */
        ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
        b->held = NULL;
        (void)Zarn_ZarnIO_flush(f);
        b->ptr = b->end = b->buf;
        b->posn = 0;
        (*f)->flags &= ~(ZARNIO_FLAG_RDBUF | ZARNIO_FLAG_WRBUF | ZARNIO_FLAG_EOF
                         | ZARNIO_FLAG_ERROR);
        if (!tab || !tab->Open) {
            errno = EINVAL;
            return NULL;
        }
        if (!(*tab->Open)(tab, layers, n - 1, mode, fd, imode, perm, next, narg, args))
            return NULL;
        const ZarnIOLayerFuncs *me = (*f)->funcs;
        if (me->Pushed
            && (*me->Pushed)(f, mode, (n >= 0 && n < layers->cur) ? ZarnIO_arg_fetch(layers, n) : NULL,
                             (ZarnIOLayerFuncs *)me) != 0)
            return NULL;
        return f;
    }
    IV k = n - 1;
    ZarnIOLayerFuncs *tab = ZarnIO_layer_fetch(layers, k, ZarnIO_default_layer(0));
    /* pseudo-layers right below this one (":utf8:crlf") cannot open: open
     * beneath them and apply them before pushing this layer */
    while (tab && !tab->Open && k > 0) {
        k--;
        tab = ZarnIO_layer_fetch(layers, k, NULL);
    }
    if (!tab || !tab->Open) {
        errno = EINVAL;
        return NULL;
    }
    /* an empty slot given by the caller (a layer above that is already in
     * place, as via is) is where the new stack goes */
    f = (*tab->Open)(tab, layers, k, mode, fd, imode, perm, f, narg, args);
    if (f && k < n - 1 && ZarnIO_apply_layera(f, mode, layers, k + 1, n) != 0) {
        int saved = errno;
        Zarn_ZarnIO_close(f);
        errno = saved;
        return NULL;
    }
    if (f) {
        SV *arg = (n >= 0 && n < layers->cur) ? ZarnIO_arg_fetch(layers, n) : NULL;
        if (!ZarnIO_push(f, self, mode, arg)) {
            int saved = errno;
            Zarn_ZarnIO_close(f);
            errno = saved;
            return NULL;
        }
        if (*mode == 'I' && Zarn_ZarnIO_fileno(f) == 2)
            (*f)->flags |= ZARNIO_FLAG_UNBUF;   /* the initial standard error */
    }
    return f;
}

/* Writes out pending output, or gives back read-ahead by repositioning the
 * handle below.  A write that fails keeps the bytes it could not write at
 * the front of the buffer, so nothing is lost without the error showing:
 * the layer's ERROR flag is set and the result is -1 with errno from the
 * failed write, and a later flush can still deliver them. */
IV
ZarnIOBuf_flush(ZarnIO *f)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    ZarnIO *n = ZarnIONext(f);
    IV code = 0;
    if ((*f)->flags & ZARNIO_FLAG_WRBUF) {
        STDCHAR *p = b->buf;
        while (p < b->ptr) {
            SSize_t count = Zarn_ZarnIO_write(n, p, b->ptr - p);
            if (count > 0)
                p += count;
            else {
                if (count == 0 && !ZarnIOValid(n))
                    errno = EBADF;
                (*f)->flags |= ZARNIO_FLAG_ERROR;
                code = -1;
                break;
            }
        }
        b->posn += p - b->buf;
        if (code != 0) {
            SSize_t left = b->ptr - p;
            if (left > 0 && p != b->buf)
                memmove(b->buf, p, left);
            b->ptr = b->end = b->buf + left;
            if (left == 0)
                (*f)->flags &= ~ZARNIO_FLAG_WRBUF;
            return code;
        }
    }
    else if ((*f)->flags & ZARNIO_FLAG_RDBUF) {
        if (b->held > b->ptr) {
            /* bytes given back that differ from the file's: only the
             * read-ahead past them goes back, and they stay to be read */
            if (ZarnIOValid(n) && b->held < b->end
                && Zarn_ZarnIO_seek(n, b->posn + (b->held - b->buf), SEEK_SET) == 0)
                b->end = b->held;
            return ZarnIOValid(n) ? Zarn_ZarnIO_flush(n) : 0;
        }
        b->held = NULL;
        b->posn += b->ptr - b->buf;
        if (b->ptr < b->end) {
            if (ZarnIOValid(n) && Zarn_ZarnIO_seek(n, b->posn, SEEK_SET) == 0) {
                b->posn = Zarn_ZarnIO_tell(ZarnIONext(f));
            }
            else {
                /* a pipe or terminal: keep the read-ahead */
                b->posn -= b->ptr - b->buf;
                return 0;
            }
        }
    }
    b->ptr = b->end = b->buf;
    b->held = NULL;
    (*f)->flags &= ~(ZARNIO_FLAG_RDBUF | ZARNIO_FLAG_WRBUF);
    if (ZarnIOValid(n) && Zarn_ZarnIO_flush(n) != 0)
        code = -1;
    return code;
}

IV
ZarnIOBuf_fill(ZarnIO *f)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    ZarnIO *n = ZarnIONext(f);
    SSize_t avail;
    if (Zarn_ZarnIO_flush(f) != 0)
        return -1;
    if ((*f)->flags & ZARNIO_FLAG_TTY)
        ZarnIOBase_flush_linebuf();
    if (!b->buf)
        ZarnIOBuf_get_base(f);
    b->ptr = b->end = b->buf;
    b->held = NULL;
    if (!ZarnIOValid(n)) {
        (*f)->flags |= ZARNIO_FLAG_EOF;
        return -1;
    }
    if (ZarnIO_fast_gets(n)) {
        /* a buffered layer below is never asked for more than it holds:
         * a Read would loop until the whole request is met */
        avail = Zarn_ZarnIO_get_cnt(n);
        if (avail <= 0) {
            if (Zarn_ZarnIO_fill(n) == 0)
                avail = Zarn_ZarnIO_get_cnt(n);
            else if (!Zarn_ZarnIO_error(n) && Zarn_ZarnIO_eof(n))
                avail = 0;
            else
                avail = -1;
        }
        if (avail > 0) {
            STDCHAR *ptr = Zarn_ZarnIO_get_ptr(n);
            SSize_t cnt = avail;
            if (avail > (SSize_t)b->bufsiz)
                avail = b->bufsiz;
            memcpy(b->buf, ptr, avail);
            Zarn_ZarnIO_set_ptrcnt(n, ptr + avail, cnt - avail);
        }
    }
    else {
        avail = Zarn_ZarnIO_read(n, b->ptr, b->bufsiz);
    }
    if (avail <= 0) {
        (*f)->flags |= (avail == 0) ? ZARNIO_FLAG_EOF : ZARNIO_FLAG_ERROR;
        return -1;
    }
    b->end = b->buf + avail;
    (*f)->flags |= ZARNIO_FLAG_RDBUF;
    if (avail == (SSize_t)b->bufsiz)
        S_grow(f, b->posn + avail);
    return 0;
}

SSize_t
ZarnIOBuf_read(ZarnIO *f, void *vbuf, Size_t count)
{
    if (!ZarnIOValid(f))
        return 0;
    if (!ZarnIOSelf(f, ZarnIOBuf)->ptr)
        ZarnIOBuf_get_base(f);
    return ZarnIOBase_read(f, vbuf, count);
}

SSize_t
ZarnIOBuf_write(ZarnIO *f, const void *vbuf, Size_t count)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    const STDCHAR *buf = (const STDCHAR *)vbuf;
    const STDCHAR *flushptr = NULL;
    Size_t written = 0;
    if (!b->buf)
        ZarnIOBuf_get_base(f);
    if (!((*f)->flags & ZARNIO_FLAG_CANWRITE))
        return 0;
    if ((*f)->flags & ZARNIO_FLAG_RDBUF) {
        /* writing past input given back drops it, as a seek would */
        b->held = NULL;
        if (Zarn_ZarnIO_flush(f) != 0)
            return 0;
    }
    if ((*f)->flags & ZARNIO_FLAG_LINEBUF) {
        const STDCHAR *p = buf + count;
        while (p > buf && p[-1] != '\n')
            p--;
        if (p > buf)
            flushptr = p;
    }
    while (count > 0) {
        SSize_t avail = b->bufsiz - (b->ptr - b->buf);
        if ((SSize_t)count < avail)
            avail = count;
        if (flushptr && buf < flushptr && buf + avail > flushptr)
            avail = flushptr - buf;
        (*f)->flags |= ZARNIO_FLAG_WRBUF;
        if (avail > 0) {
            memcpy(b->ptr, buf, avail);
            b->ptr += avail;
            buf += avail;
            count -= avail;
            written += avail;
            if (buf == flushptr && Zarn_ZarnIO_flush(f) != 0)
                break;
        }
        if (b->ptr >= b->buf + b->bufsiz) {
            if (Zarn_ZarnIO_flush(f) != 0) {
                if (b->ptr >= b->buf + b->bufsiz)
                    break;      /* no room and the bytes could not go out */
            }
            else if (!((*f)->flags & (ZARNIO_FLAG_LINEBUF | ZARNIO_FLAG_UNBUF)))
                S_grow(f, b->posn);
        }
    }
    if ((*f)->flags & ZARNIO_FLAG_UNBUF)
        (void)Zarn_ZarnIO_flush(f);
    if (written == 0 && count > 0)
        return -1;
    return written;
}

SSize_t
ZarnIOBuf_unread(ZarnIO *f, const void *vbuf, Size_t count)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    const STDCHAR *buf = (const STDCHAR *)vbuf + count;
    SSize_t unread = 0;
    if ((*f)->flags & ZARNIO_FLAG_WRBUF)
        (void)Zarn_ZarnIO_flush(f);
    if (!b->buf)
        ZarnIOBuf_get_base(f);
    if (b->buf) {
        SSize_t avail;
        bool fresh = false;
        if ((*f)->flags & ZARNIO_FLAG_RDBUF)
            avail = b->ptr - b->buf;
        else {
            b->end = b->ptr = b->buf + b->bufsiz;
            b->posn -= b->bufsiz;
            (*f)->flags |= ZARNIO_FLAG_RDBUF;
            avail = b->bufsiz;
            fresh = true;
        }
        if (avail > (SSize_t)count)
            avail = count;
        if (avail > 0) {
            STDCHAR *const was = b->ptr;
            b->ptr -= avail;
            buf -= avail;
            /* bytes other than those read there (or put in an empty
             * buffer) are not the layer below's to give back on a flush */
            if (fresh || memcmp(b->ptr, buf, avail) != 0) {
                if (was > b->held)
                    b->held = was;
            }
            if (buf != b->ptr)
                memmove(b->ptr, buf, avail);
            count -= avail;
            unread += avail;
            (*f)->flags &= ~ZARNIO_FLAG_EOF;
        }
    }
    if (count > 0)
        unread += ZarnIOBase_unread(f, vbuf, count);
    return unread;
}

IV
ZarnIOBuf_seek(ZarnIO *f, Off_t offset, int whence)
{
    /* a seek drops input given back */
    ZarnIOSelf(f, ZarnIOBuf)->held = NULL;
    IV code = Zarn_ZarnIO_flush(f);
    if (code == 0) {
        ZarnIO *n = ZarnIONext(f);
        (*f)->flags &= ~ZARNIO_FLAG_EOF;
        code = Zarn_ZarnIO_seek(n, offset, whence);
        if (code == 0)
            ZarnIOSelf(f, ZarnIOBuf)->posn = Zarn_ZarnIO_tell(ZarnIONext(f));
    }
    return code;
}

Off_t
ZarnIOBuf_tell(ZarnIO *f)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    if (((*f)->flags & (ZARNIO_FLAG_APPEND | ZARNIO_FLAG_WRBUF))
        == (ZARNIO_FLAG_APPEND | ZARNIO_FLAG_WRBUF)) {
        /* an appending file may be shared: ask where its end is now */
        (void)Zarn_ZarnIO_flush(f);
        b->posn = Zarn_ZarnIO_tell(ZarnIONext(f));
    }
    Off_t posn = b->posn;
    if (b->buf)
        posn += b->ptr - b->buf;
    return posn;
}

IV
ZarnIOBuf_close(ZarnIO *f)
{
    IV code = ZarnIOBase_close(f);
    S_release(ZarnIOSelf(f, ZarnIOBuf));
    return code;
}

ZarnIO *
ZarnIOBuf_dup(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags)
{
    return ZarnIOBase_dup(f, o, param, flags);
}

/* ---------------------------------------------------------------- pending */

IV
ZarnIOPending_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    IV code = ZarnIOBase_pushed(f, mode, arg, tab);
    ZarnIOLayer *l = *f;
    if (l->next) {
        /* a fast reader must see the same capabilities before and after
         * this layer removes itself in the middle of a line */
        l->flags = (l->flags & ~(ZARNIO_FLAG_FASTGETS | ZARNIO_FLAG_UTF8))
                   | (l->next->flags & (ZARNIO_FLAG_FASTGETS | ZARNIO_FLAG_UTF8));
    }
    return code;
}

/* leaves the layer, dropping what it still holds */
static IV
S_pending_leave(ZarnIO *f)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    if (b->buf && b->buf != (STDCHAR *)&b->oneword)
        free(b->buf);
    b->buf = NULL;
    ZarnIO_pop(f);
    return 0;
}

/* Held bytes are input not read yet.  A flush from outside (a flush of
 * every handle before a fork, say) must not lose them: over a seekable
 * layer they are given back by repositioning it, as a buffer gives back
 * read-ahead; without positions (a pipe, a socket) they stay until read. */
IV
ZarnIOPending_flush(ZarnIO *f)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    if (b->buf && ((*f)->flags & ZARNIO_FLAG_RDBUF) && b->ptr < b->end) {
        const int saved = errno;
        const Off_t here = ZarnIOBuf_tell(f);
        if (here < 0 || Zarn_ZarnIO_seek(ZarnIONext(f), here, SEEK_SET) != 0) {
            errno = saved;
            /* kept: the layers below still flush, as they would under a
             * buffer (their read-ahead goes back, their own given-back
             * input stays) */
            ZarnIO *n = ZarnIONext(f);
            return ZarnIOValid(n) ? Zarn_ZarnIO_flush(n) : 0;
        }
    }
    return S_pending_leave(f);
}

IV
ZarnIOPending_fill(ZarnIO *f)
{
    (void)S_pending_leave(f);
    return 0;
}

void
ZarnIOPending_set_ptrcnt(ZarnIO *f, STDCHAR *ptr, SSize_t cnt)
{
    if (cnt <= 0)
        (void)S_pending_leave(f);
    else
        ZarnIOBuf_set_ptrcnt(f, ptr, cnt);
}

/* The layer was pushed for reading only.  Over a seekable layer it gives
 * its bytes back and the write goes where the reader stood; otherwise
 * reading and writing are separate streams and the bytes stay. */
static SSize_t
ZarnIOPending_write(ZarnIO *f, const void *vbuf, Size_t count)
{
    ZarnIO *n = ZarnIONext(f);
    (void)ZarnIOPending_flush(f);
    if (ZarnIOValid(f) && (*f)->funcs == &ZarnIO_pending)
        return Zarn_ZarnIO_write(n, vbuf, count);
    return Zarn_ZarnIO_write(f, vbuf, count);
}

SSize_t
ZarnIOPending_read(ZarnIO *f, void *vbuf, Size_t count)
{
    SSize_t avail = Zarn_ZarnIO_get_cnt(f);
    SSize_t got = 0;
    if (avail <= 0) {
        /* nothing held (a copy made by dup): reading here again would
         * never end */
        (void)S_pending_leave(f);
        return Zarn_ZarnIO_read(f, vbuf, count);
    }
    if ((SSize_t)count < avail)
        avail = count;
    if (avail > 0)
        got = ZarnIOBuf_read(f, vbuf, avail);
    if (got >= 0 && got < (SSize_t)count) {
        SSize_t more = Zarn_ZarnIO_read(f, (STDCHAR *)vbuf + got, count - got);
        if (more >= 0 || got == 0)
            got += more;
    }
    return got;
}

IV
ZarnIOPending_seek(ZarnIO *f, Off_t offset, int whence)
{
    if (whence == SEEK_CUR) {
        /* the layer below is ahead by the bytes still held here */
        const Off_t here = ZarnIOBuf_tell(f);
        (void)S_pending_leave(f);
        return Zarn_ZarnIO_seek(f, here + offset, SEEK_SET);
    }
    (void)S_pending_leave(f);
    return Zarn_ZarnIO_seek(f, offset, whence);
}

/* The held bytes belong to the old handle's reader: the copy starts with
 * the layers below them. */
static ZarnIO *
ZarnIOPending_dup(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags)
{
    f = ZarnIOBase_dup(f, o, param, flags);
    if (f && ZarnIOValid(f) && (*f)->funcs == &ZarnIO_pending)
        (void)S_pending_leave(f);
    return f;
}

/* Without a position below (a pipe) there is none here either, however
 * many bytes were handed back. */
static Off_t
ZarnIOPending_tell(ZarnIO *f)
{
    const Off_t posn = ZarnIOBuf_tell(f);
    if (posn < 0) {
        /* bytes handed back before the start of a file still count */
        const int fd = Zarn_ZarnIO_fileno(f);
        if (fd >= 0 && lseek(fd, 0, SEEK_CUR) == (off_t)-1 && errno == ESPIPE)
            return -1;
    }
    return posn;
}

IV
ZarnIOPending_close(ZarnIO *f)
{
    (void)S_pending_leave(f);
    return Zarn_ZarnIO_close(f);
}

ZarnIOLayerFuncs ZarnIO_zarnio = {
    sizeof(ZarnIOLayerFuncs),
    "zarnio",
    sizeof(ZarnIOBuf),
    ZARNIO_KIND_BUFFERED | ZARNIO_KIND_RAW,
    ZarnIOBuf_pushed,
    ZarnIOBuf_popped,
    ZarnIOBuf_open,
    ZarnIOBase_binmode,
    NULL,                       /* getarg */
    ZarnIOBase_fileno,
    ZarnIOBuf_dup,
    ZarnIOBuf_read,
    ZarnIOBuf_unread,
    ZarnIOBuf_write,
    ZarnIOBuf_seek,
    ZarnIOBuf_tell,
    ZarnIOBuf_close,
    ZarnIOBuf_flush,
    ZarnIOBuf_fill,
    ZarnIOBase_eof,
    ZarnIOBase_error,
    ZarnIOBase_clearerr,
    ZarnIOBase_setlinebuf,
    ZarnIOBuf_get_base,
    ZarnIOBuf_bufsiz,
    ZarnIOBuf_get_ptr,
    ZarnIOBuf_get_cnt,
    ZarnIOBuf_set_ptrcnt,
};

ZarnIOLayerFuncs ZarnIO_pending = {
    sizeof(ZarnIOLayerFuncs),
    "pending",
    sizeof(ZarnIOBuf),
    ZARNIO_KIND_BUFFERED | ZARNIO_KIND_RAW,
    ZarnIOPending_pushed,
    ZarnIOBuf_popped,
    NULL,                       /* open */
    ZarnIOBase_binmode,
    NULL,                       /* getarg */
    ZarnIOBase_fileno,
    ZarnIOPending_dup,
    ZarnIOPending_read,
    ZarnIOBuf_unread,
    ZarnIOPending_write,
    ZarnIOPending_seek,
    ZarnIOPending_tell,
    ZarnIOPending_close,
    ZarnIOPending_flush,
    ZarnIOPending_fill,
    ZarnIOBase_eof,
    ZarnIOBase_error,
    ZarnIOBase_clearerr,
    ZarnIOBase_setlinebuf,
    ZarnIOBuf_get_base,
    ZarnIOBuf_bufsiz,
    ZarnIOBuf_get_ptr,
    ZarnIOBuf_get_cnt,
    ZarnIOPending_set_ptrcnt,
};
