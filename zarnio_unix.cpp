/* zarnio_unix.cpp: the unix layer, the bottom of every ordinary handle, and
 * the per-descriptor counts that let several handles share a descriptor.
 */
#include "zarn.h"
#include "zarnio_int.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

/* ----------------------------------------------------- descriptor counts */

void
ZarnIOUnix_refcnt_inc(int fd)
{
    if (fd < 0)
        Zarn_croak("refcnt_inc: fd %d < 0\n", fd);
    if (fd >= ZN_zarnio_fd_refcnt_size) {
        int old = ZN_zarnio_fd_refcnt_size;
        int new_max = (fd & ~15) + 16;
        ZarnIO_debug("More fds - old=%d, need %d, new=%d\n", old, fd, new_max);
        /* the system allocator: the array outlives the interpreter */
        int *a = (int *)realloc(ZN_zarnio_fd_refcnt, new_max * sizeof(int));
        if (!a)
            ZarnIO_oom_exit();
        ZN_zarnio_fd_refcnt = a;
        ZN_zarnio_fd_refcnt_size = new_max;
        ZarnIO_debug("Zeroing %p, %d\n", (void *)(a + old), new_max - old);
        memset(a + old, 0, (new_max - old) * sizeof(int));
    }
    int cnt = ++ZN_zarnio_fd_refcnt[fd];
    if (cnt <= 0)
        Zarn_croak("refcnt_inc: fd %d: %d <= 0\n", fd, cnt);
    ZarnIO_debug("refcnt_inc: fd %d refcnt=%d\n", fd, cnt);
}

int
ZarnIOUnix_refcnt_dec(int fd)
{
    if (fd < 0)
        Zarn_croak("refcnt_dec: fd %d < 0\n", fd);
    if (fd >= ZN_zarnio_fd_refcnt_size)
        Zarn_croak("refcnt_dec: fd %d >= refcnt_size %d\n", fd, ZN_zarnio_fd_refcnt_size);
    int cnt = ZN_zarnio_fd_refcnt[fd];
    if (cnt <= 0)
        Zarn_croak("refcnt_dec: fd %d: %d <= 0\n", fd, cnt);
    cnt = --ZN_zarnio_fd_refcnt[fd];
    ZarnIO_debug("refcnt_dec: fd %d refcnt=%d\n", fd, cnt);
    return cnt;
}

void
ZarnIO_teardown(void)
{
    if (ZN_zarnio_fd_refcnt_size && ZN_zarnio_fd_refcnt) {
        free(ZN_zarnio_fd_refcnt);
        ZN_zarnio_fd_refcnt = NULL;
        ZN_zarnio_fd_refcnt_size = 0;
    }
}

/* ------------------------------------------------------------ open flags */

int
ZarnIOUnix_oflags(const char *mode)
{
    int oflags;
    if (*mode == 'I' || *mode == '#')
        mode++;
    switch (*mode) {
    case 'r':
        oflags = O_RDONLY;
        if (mode[1] == '+') {
            oflags = O_RDWR;
            mode++;
        }
        break;
    case 'w':
        oflags = O_CREAT | O_TRUNC | O_WRONLY;
        if (mode[1] == '+') {
            oflags = O_CREAT | O_TRUNC | O_RDWR;
            mode++;
        }
        break;
    case 'a':
        oflags = O_CREAT | O_APPEND | O_WRONLY;
        if (mode[1] == '+') {
            oflags = O_CREAT | O_APPEND | O_RDWR;
            mode++;
        }
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    mode++;
    if (*mode == 'b' || *mode == 't')
        mode++;
    if (*mode) {
        errno = EINVAL;
        return -1;
    }
    return oflags;
}

void
ZarnIOUnix_setfd(ZarnIO *f, int fd, int imode)
{
    ZarnIOUnix *s = ZarnIOSelf(f, ZarnIOUnix);
    s->fd = fd;
    s->oflags = imode;
    ZarnIOUnix_refcnt_inc(fd);
}

/* ------------------------------------------------------------ operations */

IV
ZarnIOUnix_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    IV code = ZarnIOBase_pushed(f, mode, arg, tab);
    ZarnIOUnix *s = ZarnIOSelf(f, ZarnIOUnix);
    s->fd = -1;
    if ((*f)->next) {
        /* pushed over another layer: take over its descriptor */
        ZarnIO *n = ZarnIONext(f);
        int saved = errno;
        (void)Zarn_ZarnIO_flush(n);
        int fd = Zarn_ZarnIO_fileno(n);
        if (fd >= 0) {
            ZarnIOUnix_setfd(f, fd, mode ? ZarnIOUnix_oflags(mode) : -1);
            /* Taken over, not shared: a close releases only the top
             * layer's count and pops the rest, so a second count here
             * would keep the descriptor open for ever. */
            (void)ZarnIOUnix_refcnt_dec(fd);
        }
        errno = saved;
    }
    (*f)->flags |= ZARNIO_FLAG_OPEN;
    return code;
}

ZarnIO *
ZarnIOUnix_open(ZarnIOLayerFuncs *self, ZarnIOLayerList *layers, IV n,
                const char *mode, int fd, int imode, int perm,
                ZarnIO *f, int narg, SV **args)
{
    bool opened = false;
    if (ZarnIOValid(f) && ((*f)->flags & ZARNIO_FLAG_OPEN)) {
        const ZarnIOLayerFuncs *tab = (*f)->funcs;
        if (tab && tab->Close)
            (void)(*tab->Close)(f);
    }
    if (narg > 0) {
        if (*mode == '#')
            mode++;
        else {
            imode = ZarnIOUnix_oflags(mode);
            perm = 0666;
        }
        if (imode != -1) {
            const char *path = ZarnIO_sv_pv(args[0], NULL);
            fd = open(path, imode, perm);
            opened = fd >= 0;
        }
    }
    if (fd < 0)
        return NULL;
    if (*mode == 'I')
        mode++;
    if (!f)
        f = ZarnIO_allocate();
    if (!ZarnIOValid(f)) {
        SV *arg = (n >= 0 && n < layers->cur) ? ZarnIO_arg_fetch(layers, n) : NULL;
        if (!ZarnIO_push(f, self, mode, arg)) {
            if (opened) {
                int saved = errno;
                close(fd);
                errno = saved;
            }
            return NULL;
        }
    }
    else {
        /* reused in place: the layer must take the new mode, or a handle
         * reopened for reading would keep refusing reads */
        (*f)->flags &= ~(ZARNIO_FLAG_EOF | ZARNIO_FLAG_ERROR);
        (void)ZarnIOBase_pushed(f, mode, NULL, self);
    }
    ZarnIOUnix_setfd(f, fd, imode);
    (*f)->flags |= ZARNIO_FLAG_OPEN;
    if (*mode == 'a')
        (void)ZarnIOUnix_seek(f, 0, SEEK_END);
    return f;
}

IV
ZarnIOUnix_fileno(ZarnIO *f)
{
    return ZarnIOSelf(f, ZarnIOUnix)->fd;
}

ZarnIO *
ZarnIOUnix_dup(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags)
{
    ZarnIOUnix *os = ZarnIOSelf(o, ZarnIOUnix);
    int fd = os->fd;
    if (flags & ZARNIO_DUP_FD)
        fd = dup(fd);
    if (fd < 0)
        return NULL;
    f = ZarnIOBase_dup(f, o, param, flags);
    if (f) {
        ZarnIOUnix_setfd(f, fd, os->oflags);
        return f;
    }
    if (flags & ZARNIO_DUP_FD) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return NULL;
}

SSize_t
ZarnIOUnix_read(ZarnIO *f, void *vbuf, Size_t count)
{
    ZarnIOLayer *l = *f;
    if ((l->flags & (ZARNIO_FLAG_CANREAD | ZARNIO_FLAG_EOF | ZARNIO_FLAG_ERROR))
        != ZARNIO_FLAG_CANREAD)
        return 0;
    int fd = ZarnIOSelf(f, ZarnIOUnix)->fd;
    for (;;) {
        ssize_t len = read(fd, vbuf, count);
        if (len >= 0) {
            if (len == 0 && count != 0) {
                l->flags |= ZARNIO_FLAG_EOF;
                errno = 0;
            }
            return (SSize_t)len;
        }
        if (errno != EINTR) {
            if (errno != EAGAIN)
                l->flags |= ZARNIO_FLAG_ERROR;
            return -1;
        }
        ZarnIO_sig_despatch();
    }
}

SSize_t
ZarnIOUnix_write(ZarnIO *f, const void *vbuf, Size_t count)
{
    int fd = ZarnIOSelf(f, ZarnIOUnix)->fd;
    for (;;) {
        ssize_t len = write(fd, vbuf, count);
        if (len >= 0)
            return (SSize_t)len;
        if (errno != EINTR) {
            if (errno != EAGAIN)
                (*f)->flags |= ZARNIO_FLAG_ERROR;
            return -1;
        }
        ZarnIO_sig_despatch();
    }
}

IV
ZarnIOUnix_seek(ZarnIO *f, Off_t offset, int whence)
{
    if ((*f)->flags & ZARNIO_FLAG_NOTREG) {
        errno = ESPIPE;
        return -1;
    }
    off_t r = lseek(ZarnIOSelf(f, ZarnIOUnix)->fd, (off_t)offset, whence);
    if (r == (off_t)-1)
        return -1;
    (*f)->flags &= ~ZARNIO_FLAG_EOF;
    return 0;
}

Off_t
ZarnIOUnix_tell(ZarnIO *f)
{
    return (Off_t)lseek(ZarnIOSelf(f, ZarnIOUnix)->fd, 0, SEEK_CUR);
}

IV
ZarnIOUnix_close(ZarnIO *f)
{
    ZarnIOLayer *l = *f;
    if (!(l->flags & ZARNIO_FLAG_OPEN)) {
        errno = EBADF;
        return -1;
    }
    int fd = ZarnIOSelf(f, ZarnIOUnix)->fd;
    if (fd < 0 || ZarnIOUnix_refcnt_dec(fd) > 0) {
        l->flags &= ~ZARNIO_FLAG_OPEN;
        return 0;
    }
    if (close(fd) < 0) {
        /* EINTR: the descriptor is released all the same on this system,
         * and a second close could hit a descriptor opened meanwhile */
        if (errno != EINTR)
            return -1;
        ZarnIO_sig_despatch();
    }
    l->flags &= ~ZARNIO_FLAG_OPEN;
    return 0;
}

ZarnIOLayerFuncs ZarnIO_unix = {
    sizeof(ZarnIOLayerFuncs),
    "unix",
    sizeof(ZarnIOUnix),
    ZARNIO_KIND_RAW,
    ZarnIOUnix_pushed,
    ZarnIOBase_popped,
    ZarnIOUnix_open,
    ZarnIOBase_binmode,
    NULL,                       /* getarg */
    ZarnIOUnix_fileno,
    ZarnIOUnix_dup,
    ZarnIOUnix_read,
    ZarnIOBase_unread,
    ZarnIOUnix_write,
    ZarnIOUnix_seek,
    ZarnIOUnix_tell,
    ZarnIOUnix_close,
    ZarnIOBase_noop_ok,         /* flush */
    ZarnIOBase_noop_fail,       /* fill */
    ZarnIOBase_eof,
    ZarnIOBase_error,
    ZarnIOBase_clearerr,
    ZarnIOBase_setlinebuf,
    NULL,                       /* get_base */
    NULL,                       /* get_bufsiz */
    NULL,                       /* get_ptr */
    NULL,                       /* get_cnt */
    NULL,                       /* set_ptrcnt */
};
