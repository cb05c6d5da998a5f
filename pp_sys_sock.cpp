/* pp_sys_sock.cpp: the socket operators.  A socket handle holds two
 * streams over one descriptor, "r" as input and "w" as output, and the
 * open letter 's'.  Addresses and option values are opaque byte strings
 * in this platform's layout.
 */
#include "zarn.h"
#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#define S_TAINT_PROPER(s) (ZN_tainting ? Zarn_taint_proper(NULL, s) : (void)0)

ZN_START_EXTERN_C

extern I32 ZN_maxsysfd;

/* the value macros evaluate their argument more than once */
static IV S_iv(SV *sv)
{
    return SvIV(sv);
}

static GV *S_sock_gv(SV *sv)
{
    if (!sv)
        return NULL;
    if (isGV_with_GP(sv))
        return (GV *)sv;
    if (SvROK(sv)) {
        SV *const rv = SvRV(sv);
        if (SvTYPE(rv) == SVt_PVIO)
            return Zarn_gv_of_io((IO *)rv);
        return isGV_with_GP(rv) ? (GV *)rv : NULL;
    }
    if (!SvOK(sv))
        return NULL;
    STRLEN len;
    const char *const name = SvPV_const(sv, len);
    return Zarn_gv_fetchpvn_flags(name, len, GV_ADD, SVt_PVIO);
}

static void S_set_cloexec(int fd)
{
    fcntl(fd, F_SETFD, fd > ZN_maxsysfd ? FD_CLOEXEC : 0);
}

/* hang a new descriptor on a handle; on failure the descriptor is closed
 * and the handle left without streams */
static bool S_attach(IO *io, int fd)
{
    IoIFP(io) = ZarnIO_fdopen(fd, "r");
    IoOFP(io) = ZarnIO_fdopen(fd, "w");
    IoTYPE(io) = IoTYPE_SOCKET;
    if (!IoIFP(io) || !IoOFP(io)) {
        if (IoIFP(io))
            Zarn_ZarnIO_close(IoIFP(io));
        if (IoOFP(io))
            Zarn_ZarnIO_close(IoOFP(io));
        if (!IoIFP(io) && !IoOFP(io))
            close(fd);
        IoIFP(io) = IoOFP(io) = NULL;
        return FALSE;
    }
    S_set_cloexec(fd);
    return TRUE;
}

/* the descriptor of an open socket handle, or -1 after the closed-handle
 * report with EBADF */
static int S_sock_fd(GV *gv, IO *io)
{
    if (!io || !IoIFP(io)) {
        if (ckWARN(WARN_CLOSED))
            Zarn_doio_report_evil_fh(gv, io, ZN_op->op_type);
        errno = EBADF;
        return -1;
    }
    return Zarn_ZarnIO_fileno(IoIFP(io));
}

OP *Zarn_pp_socket(void)
{
    dSP;
    const int protocol = (int)S_iv(POPs);
    const int type = (int)S_iv(POPs);
    const int domain = (int)S_iv(POPs);
    GV *const gv = S_sock_gv(POPs);
    if (!gv) {
        if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
            Zarn_doio_report_evil_fh(gv, NULL, ZN_op->op_type);
        errno = EBADF;
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    IO *const io = GvIOn(gv);
    PUTBACK;
    if (IoIFP(io))
        Zarn_do_close(gv, FALSE);
    S_TAINT_PROPER("socket");
    const int fd = socket(domain, type, protocol);
    const bool ok = fd >= 0 && S_attach(io, fd);
    SPAGAIN;
    XPUSHs(ok ? &ZN_sv_yes : &ZN_sv_undef);
    RETURN;
}

OP *Zarn_pp_sockpair(void)
{
    dSP;
    const int protocol = (int)S_iv(POPs);
    const int type = (int)S_iv(POPs);
    const int domain = (int)S_iv(POPs);
    GV *const gv2 = S_sock_gv(POPs);
    GV *const gv1 = S_sock_gv(POPs);
    IO *const io1 = gv1 ? GvIOn(gv1) : NULL;
    IO *const io2 = gv2 ? GvIOn(gv2) : NULL;
    PUTBACK;
    bool ok = FALSE;
    if (!io1 || !io2) {
        if (ckWARN2(WARN_UNOPENED, WARN_CLOSED)) {
            if (!io1)
                Zarn_doio_report_evil_fh(gv1, io1, ZN_op->op_type);
            if (!io2)
                Zarn_doio_report_evil_fh(gv2, io2, ZN_op->op_type);
        }
        if (io1 && IoIFP(io1))
            Zarn_do_close(gv1, FALSE);
        if (io2 && IoIFP(io2))
            Zarn_do_close(gv2, FALSE);
    } else {
        if (IoIFP(io1))
            Zarn_do_close(gv1, FALSE);
        if (IoIFP(io2))
            Zarn_do_close(gv2, FALSE);
        S_TAINT_PROPER("socketpair");
        int fd[2];
        if (socketpair(domain, type, protocol, fd) >= 0) {
            const bool a = S_attach(io1, fd[0]);
            const bool b = S_attach(io2, fd[1]);
            ok = a && b;
            if (!ok) {
                /* undo both ends; a failed attach closed its own descriptor */
                if (a)
                    Zarn_do_close(gv1, FALSE);
                if (b)
                    Zarn_do_close(gv2, FALSE);
            }
        }
    }
    SPAGAIN;
    XPUSHs(ok ? &ZN_sv_yes : &ZN_sv_undef);
    RETURN;
}

/* bind and connect */
static OP *S_addr_op(bool is_bind)
{
    dSP;
    SV *const addrsv = POPs;
    GV *const gv = S_sock_gv(POPs);
    IO *const io = gv ? GvIOn(gv) : NULL;
    PUTBACK;
    const int fd = S_sock_fd(gv, io);
    bool ok = FALSE;
    if (fd >= 0) {
        STRLEN len;
        const char *const addr = SvPV_const(addrsv, len);
        S_TAINT_PROPER(is_bind ? "bind" : "connect");
        const int r = is_bind ? bind(fd, (const struct sockaddr *)addr, (socklen_t)len)
                              : connect(fd, (const struct sockaddr *)addr, (socklen_t)len);
        ok = r >= 0;
    }
    SPAGAIN;
    XPUSHs(ok ? &ZN_sv_yes : &ZN_sv_undef);
    RETURN;
}

OP *Zarn_pp_bind(void)
{
    return S_addr_op(TRUE);
}

OP *Zarn_pp_connect(void)
{
    return S_addr_op(FALSE);
}

OP *Zarn_pp_listen(void)
{
    dSP;
    const int backlog = (int)S_iv(POPs);
    GV *const gv = S_sock_gv(POPs);
    IO *const io = gv ? GvIOn(gv) : NULL;
    PUTBACK;
    const int fd = S_sock_fd(gv, io);
    const bool ok = fd >= 0 && listen(fd, backlog) >= 0;
    SPAGAIN;
    XPUSHs(ok ? &ZN_sv_yes : &ZN_sv_undef);
    RETURN;
}

OP *Zarn_pp_accept(void)
{
    dSP;
    dTARGET;
    GV *const ggv = S_sock_gv(POPs);
    GV *const ngv = S_sock_gv(POPs);
    if (!ngv) {
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    IO *const gstio = ggv ? GvIO(ggv) : NULL;
    PUTBACK;
    const int lfd = S_sock_fd(ggv, gstio);
    if (lfd < 0) {
        SPAGAIN;
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    IO *const nstio = GvIOn(ngv);
    char namebuf[1024];
    socklen_t len = sizeof namebuf;
    const int fd = accept(lfd, (struct sockaddr *)namebuf, &len);
    if (fd < 0) {
        SPAGAIN;
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    if (IoIFP(nstio))
        Zarn_do_close(ngv, FALSE);
    const bool ok = S_attach(nstio, fd);
    SPAGAIN;
    if (!ok) {
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    if (len > sizeof namebuf)
        len = sizeof namebuf;
    Zarn_sv_setpvn(targ, namebuf, len);
    XPUSHTARG;
    RETURN;
}

OP *Zarn_pp_shutdown(void)
{
    dSP;
    dTARGET;
    const int how = (int)S_iv(POPs);
    GV *const gv = S_sock_gv(POPs);
    IO *const io = gv ? GvIOn(gv) : NULL;
    PUTBACK;
    const int fd = S_sock_fd(gv, io);
    SPAGAIN;
    if (fd < 0) {
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    XPUSHi(shutdown(fd, how) >= 0 ? 1 : 0);
    RETURN;
}

OP *Zarn_pp_ssockopt(void)
{
    dSP;
    const bool get = ZN_op->op_type == OP_GSOCKOPT;
    SV *sv = get ? Zarn_sv_2mortal(Zarn_newSV(257)) : POPs;
    const unsigned int optname = (unsigned int)S_iv(POPs);
    const unsigned int lvl = (unsigned int)S_iv(POPs);
    GV *const gv = S_sock_gv(POPs);
    IO *const io = gv ? GvIOn(gv) : NULL;
    PUTBACK;
    const int fd = S_sock_fd(gv, io);
    SPAGAIN;
    if (fd < 0)
        goto nuts;
    if (get) {
        Zarn_sv_setpvn(sv, "", 0);
        char *const buf = SvGROW(sv, 257);
        Zero(buf, 257, char);
        socklen_t len = 256;
        if (getsockopt(fd, (int)lvl, (int)optname, buf, &len) < 0)
            goto nuts;
        if (len > 256)
            len = 256;
        SvCUR_set(sv, len);
        *SvEND(sv) = '\0';
        XPUSHs(sv);
    } else {
        const char *buf;
        socklen_t len;
        int aint;
        if (SvPOKp(sv)) {
            STRLEN l;
            buf = SvPV_const(sv, l);
            len = (socklen_t)l;
        } else {
            aint = (int)S_iv(sv);
            buf = (const char *)&aint;
            len = sizeof(int);
        }
        if (setsockopt(fd, (int)lvl, (int)optname, buf, len) < 0)
            goto nuts;
        XPUSHs(&ZN_sv_yes);
    }
    RETURN;
nuts:
    XPUSHs(&ZN_sv_undef);
    RETURN;
}

OP *Zarn_pp_getpeername(void)
{
    dSP;
    GV *const gv = S_sock_gv(POPs);
    IO *const io = gv ? GvIOn(gv) : NULL;
    PUTBACK;
    const int fd = S_sock_fd(gv, io);
    SPAGAIN;
    if (fd < 0) {
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    SV *const sv = Zarn_sv_newmortal();
    Zarn_sv_setpvn(sv, "", 0);
    char *const buf = SvGROW(sv, 257);
    Zero(buf, 257, char);
    socklen_t len = 256;
    const int r = ZN_op->op_type == OP_GETSOCKNAME ? getsockname(fd, (struct sockaddr *)buf, &len)
                                                   : getpeername(fd, (struct sockaddr *)buf, &len);
    if (r < 0) {
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    if (len > 256)
        len = 256;
    SvCUR_set(sv, len);
    *SvEND(sv) = '\0';
    XPUSHs(sv);
    RETURN;
}

ZN_END_EXTERN_C
