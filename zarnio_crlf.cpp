/* zarnio_crlf.cpp: the "crlf" layer, a buffer that reads CR LF as LF and
 * writes LF as CR LF while its CRLF flag is set.
 *
 * Reading translates in place without copying: readers are told that the
 * data end just after the next CR LF pair, whose CR is overwritten by a LF
 * until they have consumed it (`nl` records that byte; the CR is put back
 * once the LF is taken, so positions keep counting every stored byte).
 */
#include "zarn.h"
#include "zarnio_int.h"

static bool
S_crlf(ZarnIO *f)
{
    return ((*f)->flags & ZARNIO_FLAG_CRLF) != 0;
}

/* put a replaced CR back */
static void
S_undo_lie(ZarnIOCrlf *c)
{
    if (c->nl) {
        *c->nl = '\r';
        c->nl = NULL;
    }
}

/* Kept distinct from the buffer layer's so that its growth step, which
 * reallocates, never touches a buffer whose start is shifted below. */
static STDCHAR *
ZarnIOCrlf_get_base(ZarnIO *f)
{
    return ZarnIOBuf_get_base(f);
}

static void
S_copy_utf8(ZarnIO *to, ZarnIO *from)
{
    if (ZarnIOValid(from) && ((*from)->flags & ZARNIO_FLAG_UTF8))
        (*to)->flags |= ZARNIO_FLAG_UTF8;
    else
        (*to)->flags &= ~ZARNIO_FLAG_UTF8;
}

static IV
ZarnIOCrlf_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    (*f)->flags |= ZARNIO_FLAG_CRLF;
    const IV code = ZarnIOBuf_pushed(f, mode, arg, tab);
    ZarnIO *g = ZarnIONext(f);
    if (!ZarnIOValid(g))
        return code;
    /* one translating layer per stack: a lower crlf layer takes over */
    for (ZarnIO *n = g; ZarnIOValid(n); n = ZarnIONext(n)) {
        if ((*n)->funcs == &ZarnIO_crlf) {
            (*n)->flags |= ZARNIO_FLAG_CRLF;
            S_copy_utf8(n, ZarnIONext(n));
            ZarnIO_pop(f);
            return code;
        }
    }
    S_copy_utf8(f, g);
    return code;
}

/* input given back that only this buffer holds goes to the layer below
 * (the flush before left that just after it), its CR put back first (the
 * layer is going, so the lie is undone whatever is handed down) */
void
ZarnIOCrlf_hand_down(ZarnIO *f)
{
    S_undo_lie(ZarnIOSelf(f, ZarnIOCrlf));
    ZarnIOBuf_hand_down(f);
}

static IV
ZarnIOCrlf_binmode(ZarnIO *f)
{
    if (S_crlf(f)) {
        (*f)->flags &= ~ZARNIO_FLAG_CRLF;
        ZarnIOCrlf_hand_down(f);
        ZarnIO_pop(f);
    }
    return 0;
}

static SSize_t
ZarnIOCrlf_get_cnt(ZarnIO *f)
{
    ZarnIOCrlf *c = ZarnIOSelf(f, ZarnIOCrlf);
    ZarnIOBuf *b = &c->base;
    if (!b->buf)
        ZarnIOCrlf_get_base(f);
    if (!((*f)->flags & ZARNIO_FLAG_RDBUF))
        return 0;
    if (S_crlf(f) && (!c->nl || *c->nl == '\r')) {
        STDCHAR *nl = c->nl ? c->nl : b->ptr;
    scan:
        while (nl < b->end && *nl != '\r')
            nl++;
        if (nl < b->end) {
        test:
            if (nl + 1 < b->end) {
                if (nl[1] == '\n') {
                    *nl = '\n';
                    c->nl = nl;
                }
                else {
                    nl++;       /* a lone CR passes unchanged */
                    goto scan;
                }
            }
            else if (nl > b->ptr) {
                /* a CR ends the buffer: hand out what precedes it and
                 * decide once that has been read */
                c->nl = nl;
                return nl - b->ptr;
            }
            else {
                /* the CR is all that is left: fetch more behind it, with
                 * the CR counted as consumed while the buffer is refilled */
                c->nl = NULL;
                b->ptr++;
                b->buf++;
                b->bufsiz--;
                const int code = Zarn_ZarnIO_fill(f);
                b->bufsiz++;
                b->buf--;
                b->ptr = nl = b->buf;
                *nl = '\r';
                (*f)->flags |= ZARNIO_FLAG_RDBUF;
                if (code == 0)
                    goto test;
                b->end = b->buf + 1;    /* end of file: the lone CR */
            }
        }
    }
    return (c->nl ? c->nl + 1 : b->end) - b->ptr;
}

static void
ZarnIOCrlf_set_ptrcnt(ZarnIO *f, STDCHAR *ptr, SSize_t cnt)
{
    ZarnIOCrlf *c = ZarnIOSelf(f, ZarnIOCrlf);
    ZarnIOBuf *b = &c->base;
    if (!b->buf)
        ZarnIOCrlf_get_base(f);
    if (!ptr) {
        if (c->nl) {
            ptr = c->nl + 1;
            if (ptr == b->end && *c->nl == '\r')
                ptr--;
        }
        else
            ptr = b->end;
        ptr -= cnt;
    }
    if (c->nl && ptr > c->nl) {
        /* the translated LF has been taken: step over the real one */
        S_undo_lie(c);
        ptr++;
    }
    b->ptr = ptr;
    (*f)->flags |= ZARNIO_FLAG_RDBUF;
}

static SSize_t
ZarnIOCrlf_unread(ZarnIO *f, const void *vbuf, Size_t count)
{
    ZarnIOCrlf *c = ZarnIOSelf(f, ZarnIOCrlf);
    ZarnIOBuf *b = &c->base;
    S_undo_lie(c);
    if (!S_crlf(f))
        return ZarnIOBuf_unread(f, vbuf, count);
    if ((*f)->flags & ZARNIO_FLAG_WRBUF)
        (void)Zarn_ZarnIO_flush(f);
    if (!b->buf)
        ZarnIOCrlf_get_base(f);
    bool differs = false;
    if (!((*f)->flags & ZARNIO_FLAG_RDBUF)) {
        b->end = b->ptr = b->buf + b->bufsiz;
        b->posn -= b->bufsiz;
        (*f)->flags |= ZARNIO_FLAG_RDBUF;
        differs = true;     /* nothing of the file's is in the buffer */
    }
    STDCHAR *const was = b->ptr;
    const STDCHAR *src = (const STDCHAR *)vbuf + count;
    SSize_t unread = 0;
    while (count > 0 && b->ptr > b->buf) {
        const STDCHAR ch = *--src;
        if (ch == '\n' && b->ptr - b->buf >= 2) {
            differs |= b->ptr[-1] != '\n' || b->ptr[-2] != '\r';
            *--b->ptr = '\n';
            *--b->ptr = '\r';
        }
        else {
            differs |= b->ptr[-1] != ch;
            *--b->ptr = ch;
        }
        count--;
        unread++;
    }
    /* bytes other than those read there stay through a flush */
    if (differs && unread && was > b->held)
        b->held = was;
    if (unread)
        (*f)->flags &= ~ZARNIO_FLAG_EOF;
    return unread;
}

static SSize_t
ZarnIOCrlf_write(ZarnIO *f, const void *vbuf, Size_t count)
{
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    if (!S_crlf(f))
        return ZarnIOBuf_write(f, vbuf, count);
    if (!b->buf)
        ZarnIOCrlf_get_base(f);
    if (!((*f)->flags & ZARNIO_FLAG_CANWRITE))
        return 0;
    if (((*f)->flags & ZARNIO_FLAG_RDBUF) && Zarn_ZarnIO_flush(f) != 0)
        return 0;
    const STDCHAR *buf = (const STDCHAR *)vbuf;
    const STDCHAR *const ebuf = buf + count;
    while (buf < ebuf) {
        STDCHAR *const eptr = b->buf + b->bufsiz;
        /* still full from a flush that failed before: no room until the
         * bytes go out */
        if (b->ptr >= eptr && Zarn_ZarnIO_flush(f) != 0)
            break;
        bool stuck = FALSE;
        while (buf < ebuf && b->ptr < eptr) {
            (*f)->flags |= ZARNIO_FLAG_WRBUF;
            if (*buf == '\n') {
                if (b->ptr + 1 >= eptr) {
                    /* no room for the pair: it waits for the next pass */
                    stuck = Zarn_ZarnIO_flush(f) != 0;
                    break;
                }
                *b->ptr++ = '\r';
                *b->ptr++ = '\n';
                buf++;
                if ((*f)->flags & ZARNIO_FLAG_LINEBUF) {
                    stuck = Zarn_ZarnIO_flush(f) != 0;
                    if (stuck)
                        break;
                }
            }
            else
                *b->ptr++ = *buf++;
            if (b->ptr >= eptr) {
                stuck = Zarn_ZarnIO_flush(f) != 0;
                break;
            }
        }
        /* bytes that cannot go out leave no room: report what was taken */
        if (stuck && b->ptr + 1 >= b->buf + b->bufsiz)
            break;
    }
    if ((*f)->flags & ZARNIO_FLAG_UNBUF)
        (void)Zarn_ZarnIO_flush(f);
    if (buf == (const STDCHAR *)vbuf && count > 0)
        return -1;
    return buf - (const STDCHAR *)vbuf;
}

static IV
ZarnIOCrlf_flush(ZarnIO *f)
{
    S_undo_lie(ZarnIOSelf(f, ZarnIOCrlf));
    return ZarnIOBuf_flush(f);
}

ZN_START_EXTERN_C

ZarnIOLayerFuncs ZarnIO_crlf = {
    sizeof(ZarnIOLayerFuncs),
    "crlf",
    sizeof(ZarnIOCrlf),
    ZARNIO_KIND_BUFFERED | ZARNIO_KIND_CANCRLF | ZARNIO_KIND_RAW,
    ZarnIOCrlf_pushed,
    ZarnIOBuf_popped,
    ZarnIOBuf_open,
    ZarnIOCrlf_binmode,
    NULL,                       /* getarg */
    ZarnIOBase_fileno,
    ZarnIOBuf_dup,
    ZarnIOBuf_read,
    ZarnIOCrlf_unread,
    ZarnIOCrlf_write,
    ZarnIOBuf_seek,
    ZarnIOBuf_tell,
    ZarnIOBuf_close,
    ZarnIOCrlf_flush,
    ZarnIOBuf_fill,
    ZarnIOBase_eof,
    ZarnIOBase_error,
    ZarnIOBase_clearerr,
    ZarnIOBase_setlinebuf,
    ZarnIOCrlf_get_base,
    ZarnIOBuf_bufsiz,
    ZarnIOBuf_get_ptr,
    ZarnIOCrlf_get_cnt,
    ZarnIOCrlf_set_ptrcnt,
};

ZN_END_EXTERN_C
