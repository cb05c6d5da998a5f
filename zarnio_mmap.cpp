/* zarnio_mmap.cpp: the "mmap" layer, a buffer that serves reads of a
 * regular file straight from a read-only mapping of the rest of the file.
 * Writing, and anything that cannot be mapped, goes through an ordinary
 * heap buffer, which `bbuf` remembers while the mapping stands in for it.
 */
#include "zarn.h"
#include "zarnio_int.h"

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define MBUF(f) (&ZarnIOSelf(f, ZarnIOMmap)->base)

static IV
ZarnIOMmap_map(ZarnIO *f)
{
    ZarnIOMmap *m = ZarnIOSelf(f, ZarnIOMmap);
    ZarnIOBuf *b = &m->base;
    if (!((*f)->flags & ZARNIO_FLAG_CANREAD))
        return 0;
    struct stat st;
    const int code = fstat(Zarn_ZarnIO_fileno(f), &st);
    if (code != 0)
        return code;
    if (!S_ISREG(st.st_mode))
        return 0;
    if (b->posn < 0)
        b->posn = Zarn_ZarnIO_tell(ZarnIONext(f));
    /* bytes the layer below holds (pushed back, or buffered) come before
     * the file's at this position, and a position before the file's
     * start (bytes pushed back at its start) maps nothing: both are read
     * through the heap buffer, from that layer */
    const int saved_errno = errno;
    const SSize_t below = Zarn_ZarnIO_get_cnt(ZarnIONext(f));
    errno = saved_errno;
    if (b->posn < 0 || below > 0) {
        b->buf = NULL;
        return 0;
    }
    const Off_t left = st.st_size - b->posn;
    if (left <= 0) {
        (*f)->flags |= ZARNIO_FLAG_EOF | ZARNIO_FLAG_RDBUF;
        b->buf = NULL;
        b->end = b->ptr;
        return -1;
    }
    const IV page = ZN_mmap_page_size ? ZN_mmap_page_size : (IV)sysconf(_SC_PAGESIZE);
    if (page <= 0)
        Zarn_croak("panic: bad pagesize %ld", (long)page);
    const Off_t start = b->posn - b->posn % page;
    const Off_t maplen = st.st_size - start;
    /* more than the address space can hold: read through the heap buffer */
    if (maplen > (Off_t)0x7fffffff) {
        b->buf = NULL;
        return 0;
    }
    void *const p = mmap(NULL, (size_t)maplen, PROT_READ, MAP_SHARED, Zarn_ZarnIO_fileno(f), start);
    if (p == MAP_FAILED) {
        b->buf = NULL;
        return 0;
    }
    (*f)->flags &= ~ZARNIO_FLAG_EOF;
    (*f)->flags |= ZARNIO_FLAG_RDBUF;
    m->mptr = (STDCHAR *)p;
    m->len = (Size_t)maplen;
    b->end = m->mptr + m->len;
    b->buf = b->ptr = m->mptr + (b->posn - start);
    return 0;
}

static IV
ZarnIOMmap_unmap(ZarnIO *f)
{
    ZarnIOMmap *m = ZarnIOSelf(f, ZarnIOMmap);
    ZarnIOBuf *b = &m->base;
    IV code = 0;
    if (!m->len)
        return 0;
    if (b->buf) {
        /* count what was read from the mapping, so that the layer below is
         * left at the logical position (a flush has already done this) */
        if (((*f)->flags & ZARNIO_FLAG_RDBUF) && b->ptr > b->buf)
            b->posn += b->ptr - b->buf;
        if (munmap(m->mptr, m->len) != 0)
            code = -1;
        b->buf = NULL;
        m->mptr = NULL;
        m->len = 0;
        if (Zarn_ZarnIO_seek(ZarnIONext(f), b->posn, SEEK_SET) != 0)
            code = -1;
    }
    b->ptr = b->end = b->buf;
    (*f)->flags &= ~(ZARNIO_FLAG_RDBUF | ZARNIO_FLAG_WRBUF);
    return code;
}

/* an empty heap buffer in place of none: the remembered one, else new */
static void
S_heap(ZarnIO *f)
{
    ZarnIOMmap *m = ZarnIOSelf(f, ZarnIOMmap);
    ZarnIOBuf *b = &m->base;
    if (b->buf)
        return;
    if (m->bbuf) {
        b->buf = m->bbuf;
        b->ptr = b->end = b->buf;
    }
    else {
        ZarnIOBuf_get_base(f);
        m->bbuf = b->buf;
    }
}

static STDCHAR *
ZarnIOMmap_get_base(ZarnIO *f)
{
    ZarnIOMmap *m = ZarnIOSelf(f, ZarnIOMmap);
    ZarnIOBuf *b = &m->base;
    if (b->buf && ((*f)->flags & ZARNIO_FLAG_RDBUF))
        return b->buf;
    if (b->buf) {
        m->bbuf = b->buf;
        b->buf = NULL;
    }
    if (!m->len)
        (void)ZarnIOMmap_map(f);
    if (!b->buf)
        b->buf = m->bbuf;
    b->ptr = b->end = b->buf;
    if (b->buf)
        return b->buf;
    S_heap(f);
    return b->buf;
}

/* The buffer layer's accessors would make a heap buffer of their own when
 * there is none; here the mapping is tried first. */
static void
S_ensure(ZarnIO *f)
{
    if (!MBUF(f)->buf)
        (void)ZarnIOMmap_get_base(f);
}

static SSize_t
ZarnIOMmap_read(ZarnIO *f, void *vbuf, Size_t count)
{
    if (!ZarnIOValid(f))
        return 0;
    if (!MBUF(f)->ptr)
        (void)ZarnIOMmap_get_base(f);
    return ZarnIOBase_read(f, vbuf, count);
}

static SSize_t
ZarnIOMmap_bufsiz(ZarnIO *f)
{
    S_ensure(f);
    return ZarnIOBuf_bufsiz(f);
}

static STDCHAR *
ZarnIOMmap_get_ptr(ZarnIO *f)
{
    S_ensure(f);
    return ZarnIOBuf_get_ptr(f);
}

static SSize_t
ZarnIOMmap_get_cnt(ZarnIO *f)
{
    S_ensure(f);
    return ZarnIOBuf_get_cnt(f);
}

static void
ZarnIOMmap_set_ptrcnt(ZarnIO *f, STDCHAR *ptr, SSize_t cnt)
{
    S_ensure(f);
    ZarnIOBuf_set_ptrcnt(f, ptr, cnt);
}

/* a heap buffer made behind the layer's back while another is remembered */
static void
S_drop_extra(ZarnIOMmap *m)
{
    ZarnIOBuf *b = &m->base;
    if (m->bbuf && b->buf && b->buf != m->bbuf && !m->len
        && b->buf != (STDCHAR *)&b->oneword)
        free(b->buf);
}

static IV
ZarnIOMmap_flush(ZarnIO *f)
{
    ZarnIOMmap *m = ZarnIOSelf(f, ZarnIOMmap);
    ZarnIOBuf *b = &m->base;
    IV code = ZarnIOBuf_flush(f);
    if (b->buf) {
        if (m->len) {
            if (ZarnIOMmap_unmap(f) != 0)
                code = -1;
        }
        else
            m->bbuf = b->buf;
    }
    return code;
}

static IV
ZarnIOMmap_fill(ZarnIO *f)
{
    ZarnIOBuf *b = MBUF(f);
    IV code = Zarn_ZarnIO_flush(f);
    if (code == 0 && !b->buf)
        code = ZarnIOMmap_map(f);
    if (code == 0 && !((*f)->flags & ZARNIO_FLAG_RDBUF)) {
        S_heap(f);
        code = ZarnIOBuf_fill(f);
    }
    return code;
}

static SSize_t
ZarnIOMmap_write(ZarnIO *f, const void *vbuf, Size_t count)
{
    ZarnIOMmap *m = ZarnIOSelf(f, ZarnIOMmap);
    ZarnIOBuf *b = &m->base;
    if (!b->buf || !((*f)->flags & ZARNIO_FLAG_WRBUF)) {
        if (m->len && ZarnIOMmap_unmap(f) != 0)
            return 0;
        S_heap(f);
    }
    return ZarnIOBuf_write(f, vbuf, count);
}

static SSize_t
ZarnIOMmap_unread(ZarnIO *f, const void *vbuf, Size_t count)
{
    ZarnIOMmap *m = ZarnIOSelf(f, ZarnIOMmap);
    ZarnIOBuf *b = &m->base;
    if ((*f)->flags & ZARNIO_FLAG_WRBUF)
        (void)Zarn_ZarnIO_flush(f);
    if (b->buf && b->ptr && (Size_t)(b->ptr - b->buf) >= count
        && memcmp(b->ptr - count, vbuf, count) == 0) {
        /* giving back what was just read: no copy into the mapping */
        b->ptr -= count;
        (*f)->flags &= ~ZARNIO_FLAG_EOF;
        return count;
    }
    if (m->len) {
        (void)Zarn_ZarnIO_flush(f);
        S_heap(f);
    }
    return ZarnIOBuf_unread(f, vbuf, count);
}

static IV
ZarnIOMmap_close(ZarnIO *f)
{
    ZarnIOMmap *m = ZarnIOSelf(f, ZarnIOMmap);
    ZarnIOBuf *b = &m->base;
    IV code = Zarn_ZarnIO_flush(f);
    if (m->bbuf) {
        S_drop_extra(m);
        b->buf = m->bbuf;
        b->ptr = b->end = b->buf;
        m->bbuf = NULL;
    }
    if (ZarnIOBuf_close(f) != 0)
        code = -1;
    m->bbuf = NULL;             /* the close's own flush remembered it again */
    return code;
}

/* The buffer layer's Popped frees the buffer with the C library: never
 * hand it a mapping. */
static IV
ZarnIOMmap_popped(ZarnIO *f)
{
    ZarnIOMmap *m = ZarnIOSelf(f, ZarnIOMmap);
    ZarnIOBuf *b = &m->base;
    if (m->len) {
        (void)munmap(m->mptr, m->len);
        m->mptr = NULL;
        m->len = 0;
        b->buf = NULL;
    }
    if (m->bbuf) {
        S_drop_extra(m);
        b->buf = m->bbuf;
        m->bbuf = NULL;
    }
    b->ptr = b->end = b->buf;
    return ZarnIOBuf_popped(f);
}

static ZarnIO *
ZarnIOMmap_dup(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags)
{
    return ZarnIOBase_dup(f, o, param, flags);
}

ZN_START_EXTERN_C

ZarnIOLayerFuncs ZarnIO_mmap = {
    sizeof(ZarnIOLayerFuncs),
    "mmap",
    sizeof(ZarnIOMmap),
    ZARNIO_KIND_BUFFERED | ZARNIO_KIND_RAW,
    ZarnIOBuf_pushed,
    ZarnIOMmap_popped,
    ZarnIOBuf_open,
    ZarnIOBase_binmode,
    NULL,                       /* getarg */
    ZarnIOBase_fileno,
    ZarnIOMmap_dup,
    ZarnIOMmap_read,
    ZarnIOMmap_unread,
    ZarnIOMmap_write,
    ZarnIOBuf_seek,
    ZarnIOBuf_tell,
    ZarnIOMmap_close,
    ZarnIOMmap_flush,
    ZarnIOMmap_fill,
    ZarnIOBase_eof,
    ZarnIOBase_error,
    ZarnIOBase_clearerr,
    ZarnIOBase_setlinebuf,
    ZarnIOMmap_get_base,
    ZarnIOMmap_bufsiz,
    ZarnIOMmap_get_ptr,
    ZarnIOMmap_get_cnt,
    ZarnIOMmap_set_ptrcnt,
};

ZN_END_EXTERN_C
