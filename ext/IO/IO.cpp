/* IO.cpp: the native subs of the handle classes: positions, the anonymous
 * temporary file, poll, blocking mode, push-back, error state, flush and
 * sync, and the poll, buffering and seek constants. */
#include "zarn.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <sys/socket.h>

ZN_START_EXTERN_C

static ZarnIO *S_in(SV *sv)
{
    IO *const io = Zarn_sv_2io(sv);
    return io ? IoIFP(io) : NULL;
}

static ZarnIO *S_out(SV *sv)
{
    IO *const io = Zarn_sv_2io(sv);
    return io ? IoOFP(io) : NULL;
}

static void S_int_result(CV *cv, SV **dst, IV v)
{
    dXSTARG;
    Zarn_sv_setiv(targ, v);
    SvSETMAGIC(targ);
    *dst = targ;
}

#define ARGS(n, params) dXSARGS; if (items != (n)) Zarn_croak_xs_usage(cv, params)

void XS_IO__Seekable_getpos(CV *cv)
{
    ARGS(1, "handle");
    ZarnIO *const f = S_in(ST(0));
    if (!f) {
        errno = EINVAL;
        XSRETURN_UNDEF;
    }
    SV *const pos = Zarn_sv_newmortal();
    ST(0) = ZarnIO_getpos(f, pos) == 0 ? pos : &ZN_sv_undef;
    XSRETURN(1);
}

void XS_IO__Seekable_setpos(CV *cv)
{
    ARGS(2, "handle, pos");
    ZarnIO *const f = S_in(ST(0));
    if (!f) {
        errno = EINVAL;
        XSRETURN_UNDEF;
    }
    XSRETURN_SYSRET(ZarnIO_setpos(f, ST(1)));
}

void XS_IO__File_new_tmpfile(CV *cv)
{
    dXSARGS;
    if (items > 1)
        Zarn_croak_xs_usage(cv, "packname = \"IO::File\"");
    const char *const packname = items ? SvPV_nolen(ST(0)) : "IO::File";
    ZarnIO *const fp = ZarnIO_tmpfile();
    if (!fp) {
        ST(0) = &ZN_sv_undef;
        XSRETURN(1);
    }
    GV *const gv = Zarn_newGVgen(packname);
    SvREFCNT_inc((SV *)gv);
    HV *const stash = GvSTASH(gv);
    if (stash)
        (void)Zarn_hv_delete(stash, GvNAME(gv), (I32)GvNAMELEN(gv), G_DISCARD);
    if (Zarn_do_openn(gv, "+>&", 3, FALSE, 0, 0, fp, NULL, 0)) {
        SV *const rv = Zarn_sv_2mortal(Zarn_newRV((SV *)gv));
        Zarn_sv_bless(rv, Zarn_gv_stashpv(packname, GV_ADD));
        ST(0) = rv;
    } else {
        ST(0) = &ZN_sv_undef;
    }
    SvREFCNT_dec((SV *)gv);
    XSRETURN(1);
}

void XS_IO__Poll__poll(CV *cv)
{
    dXSARGS;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "timeout, ...");
    const int timeout = (int)SvIV(ST(0));
    const int nfd = (items - 1) / 2;
    SV *const tmp = Zarn_sv_2mortal(Zarn_newSV((STRLEN)(nfd * sizeof(struct pollfd)) + 1));
    struct pollfd *const fds = (struct pollfd *)SvPVX(tmp);
    for (int i = 0; i < nfd; i++) {
        fds[i].fd = (int)SvIV(ST(1 + 2 * i));
        fds[i].events = (short)(SvIV(ST(2 + 2 * i)) & 0xFFFF);
        fds[i].revents = 0;
    }
    const int ret = poll(fds, (nfds_t)nfd, timeout);
    if (ret >= 0) {
        for (int i = 0; i < nfd; i++) {
            Zarn_sv_setiv(ST(1 + 2 * i), fds[i].fd);
            SvSETMAGIC(ST(1 + 2 * i));
            Zarn_sv_setiv(ST(2 + 2 * i), (IV)(unsigned short)fds[i].revents);
            SvSETMAGIC(ST(2 + 2 * i));
        }
    }
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(ret));
    XSRETURN(1);
}

static int io_blocking(ZarnIO *f, int block)
{
    if (!f) {
        errno = EBADF;
        return -1;
    }
    const int fd = Zarn_ZarnIO_fileno(f);
    const int mode = fcntl(fd, F_GETFL, 0);
    if (mode < 0)
        return mode;
    int newmode = mode;
    if (block == 0)
        newmode = (mode & ~O_NDELAY) | O_NONBLOCK;
    else if (block > 0)
        newmode = mode & ~(O_NONBLOCK | O_NDELAY);
    if (block >= 0 && newmode != mode) {
        const int r = fcntl(fd, F_SETFL, newmode);
        if (r < 0)
            return r;
    }
    return (mode & (O_NONBLOCK | O_NDELAY)) ? 0 : 1;
}

void XS_IO__Handle_blocking(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "handle, blk=-1");
    ZarnIO *const f = S_in(ST(0));
    const int blk = items < 2 ? -1 : SvIV(ST(1)) ? 1 : 0;
    const int r = io_blocking(f, blk);
    ST(0) = r < 0 ? &ZN_sv_undef : Zarn_sv_2mortal(Zarn_newSViv(r));
    XSRETURN(1);
}

void XS_IO__Handle_ungetc(CV *cv)
{
    ARGS(2, "handle, c");
    ZarnIO *const f = S_in(ST(0));
    const IV c = SvIV(ST(1));
    IV r;
    if (!f) {
        errno = EINVAL;
        r = -1;
    } else if (c == -1) {
        r = -1;
    } else {
        r = ZarnIO_ungetc(f, (int)(c & 0xFF)) == -1 ? -1 : c;
    }
    S_int_result(cv, &ST(0), r);
    XSRETURN(1);
}

void XS_IO__Handle_error(CV *cv)
{
    ARGS(1, "handle");
    ZarnIO *const f = S_in(ST(0));
    IV r;
    if (!f) {
        errno = EINVAL;
        r = -1;
    } else {
        r = Zarn_ZarnIO_error(f);
    }
    S_int_result(cv, &ST(0), r);
    XSRETURN(1);
}

void XS_IO__Handle_clearerr(CV *cv)
{
    ARGS(1, "handle");
    ZarnIO *const f = S_in(ST(0));
    IV r = 0;
    if (!f) {
        errno = EINVAL;
        r = -1;
    } else {
        Zarn_ZarnIO_clearerr(f);
    }
    S_int_result(cv, &ST(0), r);
    XSRETURN(1);
}

void XS_IO__Handle_untaint(CV *cv)
{
    ARGS(1, "handle");
    IO *const io = Zarn_sv_2io(ST(0));
    if (io)
        IoFLAGS(io) |= IOf_UNTAINT;
    S_int_result(cv, &ST(0), 0);
    XSRETURN(1);
}

void XS_IO__Handle_flush(CV *cv)
{
    ARGS(1, "handle");
    ZarnIO *const f = S_out(ST(0));
    if (!f) {
        errno = EINVAL;
        XSRETURN_UNDEF;
    }
    XSRETURN_SYSRET(Zarn_ZarnIO_flush(f));
}

void XS_IO__Handle_setbuf(CV *cv)
{
    dXSARGS;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "handle, ...");
    if (S_out(ST(0)))
        Zarn_croak("%s not implemented on this architecture", "IO::Handle::setbuf");
    XSRETURN_EMPTY;
}

void XS_IO__Handle_setvbuf(CV *cv)
{
    dXSARGS;
    if (items != 4)
        Zarn_croak("Usage: IO::Handle::setvbuf(handle, buf, type, size)");
    Zarn_croak("%s not implemented on this architecture", "IO::Handle::setvbuf");
}

void XS_IO__Handle_sync(CV *cv)
{
    ARGS(1, "handle");
    ZarnIO *const f = S_out(ST(0));
    if (!f) {
        errno = EINVAL;
        XSRETURN_UNDEF;
    }
    XSRETURN_SYSRET(fsync(Zarn_ZarnIO_fileno(f)));
}

void XS_IO__Socket_sockatmark(CV *cv)
{
    ARGS(1, "sock");
    ZarnIO *const f = S_in(ST(0));
    const int fd = f ? Zarn_ZarnIO_fileno(f) : -1;
    if (fd < 0)
        errno = EBADF;
    XSRETURN_SYSRET(fd < 0 ? -1 : sockatmark(fd));
}

void boot_IO(CV *cv)
{
    dXSARGS;
    (void)cv;
    static const char file[] = "IO.cpp";
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "1.25_02", 7);
    Zarn_newXS("IO::Seekable::getpos", XS_IO__Seekable_getpos, file);
    Zarn_newXS("IO::Seekable::setpos", XS_IO__Seekable_setpos, file);
    Zarn_newXS("IO::File::new_tmpfile", XS_IO__File_new_tmpfile, file);
    Zarn_newXS("IO::Poll::_poll", XS_IO__Poll__poll, file);
    Zarn_newXS_flags("IO::Handle::blocking", XS_IO__Handle_blocking, file, "$;$", 0);
    Zarn_newXS("IO::Handle::ungetc", XS_IO__Handle_ungetc, file);
    Zarn_newXS("IO::Handle::error", XS_IO__Handle_error, file);
    Zarn_newXS("IO::Handle::clearerr", XS_IO__Handle_clearerr, file);
    Zarn_newXS("IO::Handle::untaint", XS_IO__Handle_untaint, file);
    Zarn_newXS("IO::Handle::flush", XS_IO__Handle_flush, file);
    Zarn_newXS("IO::Handle::setbuf", XS_IO__Handle_setbuf, file);
    Zarn_newXS("IO::Handle::setvbuf", XS_IO__Handle_setvbuf, file);
    Zarn_newXS("IO::Handle::sync", XS_IO__Handle_sync, file);
    Zarn_newXS_flags("IO::Socket::sockatmark", XS_IO__Socket_sockatmark, file, "$", 0);

    HV *const poll = Zarn_gv_stashpv("IO::Poll", GV_ADD);
    static const struct { const char *name; IV value; } pollc[] = {
        {"POLLIN", POLLIN}, {"POLLPRI", POLLPRI}, {"POLLOUT", POLLOUT},
        {"POLLRDNORM", POLLRDNORM}, {"POLLWRNORM", POLLWRNORM}, {"POLLRDBAND", POLLRDBAND},
        {"POLLWRBAND", POLLWRBAND},
        /* the host has no POLLNORM: elsewhere it is POLLRDNORM's synonym */
        {"POLLNORM", POLLRDNORM},
        {"POLLERR", POLLERR}, {"POLLHUP", POLLHUP}, {"POLLNVAL", POLLNVAL},
    };
    for (size_t i = 0; i < sizeof pollc / sizeof pollc[0]; i++)
        Zarn_newCONSTSUB(poll, pollc[i].name, Zarn_newSViv(pollc[i].value));
    HV *const handle = Zarn_gv_stashpv("IO::Handle", GV_ADD);
    static const struct { const char *name; IV value; } hc[] = {
        {"_IOFBF", _IOFBF}, {"_IOLBF", _IOLBF}, {"_IONBF", _IONBF},
        {"SEEK_SET", SEEK_SET}, {"SEEK_CUR", SEEK_CUR}, {"SEEK_END", SEEK_END},
    };
    for (size_t i = 0; i < sizeof hc / sizeof hc[0]; i++)
        Zarn_newCONSTSUB(handle, hc[i].name, Zarn_newSViv(hc[i].value));
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C
