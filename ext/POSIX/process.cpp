/* process.cpp: process, descriptor, file and terminal-line wrappers. */
#include "posix.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <limits.h>
#include <termios.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <sys/wait.h>

// Gives programs the POSIX calls for processes, descriptors, files, ids and terminal lines. Each
// sub checks its argument count, converts the arguments, makes the system call and answers in one
// of a few ways: through XSRETURN_SYSRET, as a plain number or string, or as a list that is empty
// on failure. Some subs share a body and branch on the alias index that posix_boot_process
// registers. Calls that create or may change files consult the taint state before they act, and
// setuid and setgid update the interpreter's cached ids afterwards.
#define USAGE(n, params) do { if (items != (n)) Zarn_croak_xs_usage(cv, params); } while (0)
#define RETURN_TARG_IV(v) do { dXSTARG; XSprePUSH; PUSHi(v); XSRETURN(1); } while (0)
#define RETURN_TARG_NV(v) do { dXSTARG; XSprePUSH; PUSHn(v); XSRETURN(1); } while (0)

/* WEXITSTATUS, WIFEXITED, WIFSIGNALED, WIFSTOPPED, WSTOPSIG, WTERMSIG */
static void XS_POSIX_WEXITSTATUS(CV *cv)
{
    dXSARGS;
    dXSI32;
    USAGE(1, "status");
    const int status = (int)SvIV(ST(0));
    int r;
    switch (ix) {
    // The exit code has meaning only when WIFEXITED holds, and likewise the signal numbers below
    // only with their own tests; the caller has to ask first. On Linux a status of 256 is a normal
    // exit with code 1.
    case 0: r = WEXITSTATUS(status); break;
    case 1: r = WIFEXITED(status) ? 1 : 0; break;
    case 2: r = WIFSIGNALED(status) ? 1 : 0; break;
    case 3: r = WIFSTOPPED(status) ? 1 : 0; break;
    case 4: r = WSTOPSIG(status); break;
    case 5: r = WTERMSIG(status); break;
    default: Zarn_croak("Illegal alias %d for POSIX::W*", (int)ix);
    }
    RETURN_TARG_IV(r);
}

// Ends the process at once: exit handlers do not run and buffered stdio output is not flushed.
static void XS_POSIX__exit(CV *cv)
{
    dXSARGS;
    USAGE(1, "status");
    _exit((int)SvIV(ST(0)));
}

static void XS_POSIX_abort(CV *cv)
{
    dXSARGS;
    USAGE(0, "");
    abort();
}

static void XS_POSIX_open(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 3)
        Zarn_croak_xs_usage(cv, "filename, flags = O_RDONLY, mode = 0666");
    const char *const name = SvPV_nolen(ST(0));
    const int flags = items > 1 ? (int)SvIV(ST(1)) : O_RDONLY;
    // The mode matters only when the call creates a file, and the umask is taken off it: 0666
    // under a umask of 022 gives 0644.
    const mode_t mode = items > 2 ? (mode_t)SvNV(ST(2)) : 0666;
    // Only flags that can write or create trigger the taint check. O_RDONLY has no bit to test
    // for, so a plain read passes by matching none of these.
    if ((flags & (O_WRONLY | O_RDWR | O_APPEND | O_CREAT | O_TRUNC | O_EXCL)) && ZN_tainting)
        Zarn_taint_proper(NULL, "open");
    XSRETURN_SYSRET(open(name, flags, mode));
}

/* close, dup (0, 1) */
static void XS_POSIX_close(CV *cv)
{
    dXSARGS;
    dXSI32;
    USAGE(1, "fd");
    const int fd = (int)SvIV(ST(0));
    XSRETURN_SYSRET(ix ? dup(fd) : close(fd));
}

static void XS_POSIX_dup2(CV *cv)
{
    dXSARGS;
    USAGE(2, "fd1, fd2");
    const int a = (int)SvIV(ST(0)), b = (int)SvIV(ST(1));
    XSRETURN_SYSRET(dup2(a, b));
}

static void XS_POSIX_lseek(CV *cv)
{
    dXSARGS;
    USAGE(3, "fd, offset, whence");
    const int fd = (int)SvIV(ST(0));
    // The offset goes through a floating value, which holds whole numbers exactly up to 2**53 even
    // where an IV has 32 bits. The result travels back the same way, with -1 for a failed seek.
    const off_t off = (off_t)SvNV(ST(1));
    const int whence = (int)SvIV(ST(2));
    const off_t r = lseek(fd, off, whence);
    RETURN_TARG_NV((NV)r);
}

static void XS_POSIX_pipe(CV *cv)
{
    dXSARGS;
    USAGE(0, "");
    int fds[2];
    // Failure gives an empty list, so a list assignment can be tested for success. Otherwise the
    // read end comes first, then the write end.
    if (pipe(fds) == -1)
        XSRETURN_EMPTY;
    EXTEND(SP, 2);
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(fds[0]));
    ST(1) = Zarn_sv_2mortal(Zarn_newSViv(fds[1]));
    XSRETURN(2);
}

static void XS_POSIX_read(CV *cv)
{
    dXSARGS;
    USAGE(3, "fd, buffer, nbytes");
    const int fd = (int)SvIV(ST(0));
    SV *buf = ST(1);
    const UV nbytes = SvUV(ST(2));
    // The buffer may be given directly or as a reference to it; one level is followed, and the
    // scalar check then applies to what was found.
    if (SvROK(buf))
        buf = SvRV(buf);
    posix_scalar_buffer(buf, "POSIX::read", "buffer");
    /* the count and its NUL must fit a string length */
    if (nbytes >= (UV)SSIZE_MAX)
        Zarn_croak("POSIX::read: nbytes %lu is too large", (unsigned long)nbytes);
    if (SvTYPE(buf) < SVt_PV)
        Zarn_sv_upgrade(buf, SVt_PV);
    if (SvREADONLY(buf))
        Zarn_croak("%s", Zarn_get_no_modify());
    // Space is made for the full request before the call, as read writes directly into the string.
    // The extra byte is for the NUL set below.
    char *const p = SvGROW(buf, nbytes + 1);
    const ssize_t n = read(fd, p, (size_t)nbytes);
    // A failed read leaves the buffer's length alone. End of file is n = 0 and makes the buffer an
    // empty string.
    if (n != -1) {
        SvCUR_set(buf, (STRLEN)n);
        SvPOK_only(buf);
        p[n] = '\0';
        // The bytes came from outside the program, so under tainting the buffer is marked as such.
        if (ZN_tainting)
            Zarn_sv_taint(buf);
        SvSETMAGIC(buf);
    }
    XSRETURN_SYSRET(n);
}

// Makes a single write call and returns its count, which can be less than asked for; the caller
// has to send the remainder. Asking for 10 bytes of "abc" writes 3.
static void XS_POSIX_write(CV *cv)
{
    dXSARGS;
    USAGE(3, "fd, buffer, nbytes");
    const int fd = (int)SvIV(ST(0));
    STRLEN len;
    const char *const p = SvPV(ST(1), len);
    UV nbytes = SvUV(ST(2));
    /* never past the string */
    if (nbytes > len)
        nbytes = len;
    XSRETURN_SYSRET(write(fd, p, (size_t)nbytes));
}

static void XS_POSIX_mkfifo(CV *cv)
{
    dXSARGS;
    USAGE(2, "filename, mode");
    const char *const name = SvPV_nolen(ST(0));
    const mode_t mode = (mode_t)SvNV(ST(1));
    // Creating the fifo always changes the file system, so unlike open there are no flags to look
    // at first.
    if (ZN_tainting)
        Zarn_taint_proper(NULL, "mkfifo");
    XSRETURN_SYSRET(mkfifo(name, mode));
}

// access checks with the real user and group ids, not the effective ones, so its answer can differ
// from what open would do in a set-id program.
static void XS_POSIX_access(CV *cv)
{
    dXSARGS;
    USAGE(2, "filename, mode");
    const char *const name = SvPV_nolen(ST(0));
    const int mode = (int)SvNV(ST(1));
    XSRETURN_SYSRET(access(name, mode));
}

// The path comes last here but first in the C call. A symbolic link is changed itself, not its
// target.
static void XS_POSIX_lchown(CV *cv)
{
    dXSARGS;
    USAGE(3, "uid, gid, path");
    const uid_t uid = (uid_t)SvNV(ST(0));
    const gid_t gid = (gid_t)SvNV(ST(1));
    const char *const path = SvPV_nolen(ST(2));
    XSRETURN_SYSRET(lchown(path, uid, gid));
}

// The C call returns -1 both for an error and for a limit that is not fixed; only errno tells the
// two apart. The same goes for fpathconf and sysconf.
static void XS_POSIX_pathconf(CV *cv)
{
    dXSARGS;
    USAGE(2, "filename, name");
    const char *const path = SvPV_nolen(ST(0));
    const int name = (int)SvIV(ST(1));
    XSRETURN_SYSRET(pathconf(path, name));
}

static void XS_POSIX_fpathconf(CV *cv)
{
    dXSARGS;
    USAGE(2, "fd, name");
    const int fd = (int)SvIV(ST(0)), name = (int)SvIV(ST(1));
    XSRETURN_SYSRET(fpathconf(fd, name));
}

static void XS_POSIX_sysconf(CV *cv)
{
    dXSARGS;
    USAGE(1, "name");
    XSRETURN_SYSRET(sysconf((int)SvIV(ST(0))));
}

static void XS_POSIX_getcwd(CV *cv)
{
    dXSARGS;
    USAGE(0, "");
    dXSTARG;
    (void)Zarn_getcwd_sv(targ);
    SvSETMAGIC(targ);
    ST(0) = targ;
    XSRETURN(1);
}

/* a C string (NULL gives undef) in the target */
#define RETURN_TARG_PV(s) do { const char *const s_ = (s); dXSTARG; \
        if (s_) Zarn_sv_setpv(targ, s_); else Zarn_sv_setsv(targ, &ZN_sv_undef); \
        SvSETMAGIC(targ); ST(0) = targ; XSRETURN(1); } while (0)

static void XS_POSIX_ttyname(CV *cv)
{
    dXSARGS;
    USAGE(1, "fd");
    // ttyname gives NULL, and so undef, when the descriptor is not a terminal. Its text lies in a
    // static buffer that a later call overwrites, so it is copied to the target.
    RETURN_TARG_PV(ttyname((int)SvIV(ST(0))));
}

/* ctermid, cuserid (0, 1): the argument is not read */
static void XS_POSIX_ctermid(CV *cv)
{
    dXSARGS;
    dXSI32;
    if (items > 1)
        Zarn_croak_xs_usage(cv, "s = 0");
    // NULL makes both functions use storage of their own, which the macro copies before returning.
    RETURN_TARG_PV(ix ? cuserid(NULL) : ctermid(NULL));
}

static void XS_POSIX_tmpnam(CV *cv)
{
    dXSARGS;
    USAGE(0, "");
    SV *const sv = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    // tmpnam writes up to L_tmpnam bytes and takes no size, so the room must be there first. The
    // length is set afterwards by hand, and a failure leaves the empty string.
    char *const p = SvGROW(sv, L_tmpnam + 1);
    if (tmpnam(p))
        SvCUR_set(sv, strlen(p));
    else
        *p = '\0';
    ST(0) = sv;
    XSRETURN(1);
}

static void XS_POSIX_nice(CV *cv)
{
    dXSARGS;
    USAGE(1, "incr");
    const int incr = (int)SvIV(ST(0));
    // -1 can be a valid new priority: from 0, an increment of -1 leads there. Clearing errno first
    // makes it possible to tell that from a failure, which returns an empty list.
    errno = 0;
    const int r = nice(incr);
    if (r == -1 && errno != 0)
        XSRETURN_EMPTY;
    if (r == 0)
        XSRETURN_SYSRET(0);
    ST(0) = Zarn_sv_2mortal(Zarn_newSViv(r));
    XSRETURN(1);
}

// Returns only after a signal handler has run, and then always with -1 and EINTR.
static void XS_POSIX_pause(CV *cv)
{
    dXSARGS;
    USAGE(0, "");
    XSRETURN_SYSRET(pause());
}

// A pid of 0 means the calling process, and a pgid of 0 makes the process leader of a group with
// its own id.
static void XS_POSIX_setpgid(CV *cv)
{
    dXSARGS;
    USAGE(2, "pid, pgid");
    const pid_t pid = (pid_t)SvNV(ST(0)), pgid = (pid_t)SvNV(ST(1));
    XSRETURN_SYSRET(setpgid(pid, pgid));
}

// Fails with -1 when the caller already leads a process group, so programs usually fork first.
static void XS_POSIX_setsid(CV *cv)
{
    dXSARGS;
    USAGE(0, "");
    RETURN_TARG_NV((NV)setsid());
}

/* setuid, setgid (0, 1): the interpreter's copies follow */
static void XS_POSIX_setuid(CV *cv)
{
    dXSARGS;
    dXSI32;
    USAGE(1, ix ? "gid" : "uid");
    int r;
    if (ix) {
        r = setgid((gid_t)SvNV(ST(0)));
        if (r >= 0) {
            ZN_gid = (int)getgid();
            ZN_egid = (int)getegid();
        }
    } else {
        r = setuid((uid_t)SvNV(ST(0)));
        if (r >= 0) {
            // The ids are read back from the system, not taken from the argument: without
            // privileges setuid changes only the effective id, and the real one stays as it was.
            ZN_uid = (int)getuid();
            ZN_euid = (int)geteuid();
        }
    }
    XSRETURN_SYSRET(r);
}

static void XS_POSIX_uname(CV *cv)
{
    dXSARGS;
    USAGE(0, "");
    struct utsname u;
    if (uname(&u) < 0)
        XSRETURN_EMPTY;
    // The order is part of the interface: system, node, release, version, machine. The texts are
    // copied, since u ends with this call.
    const char *const f[5] = {u.sysname, u.nodename, u.release, u.version, u.machine};
    EXTEND(SP, 5);
    for (int i = 0; i < 5; i++)
        ST(i) = Zarn_sv_2mortal(Zarn_newSVpv(f[i], 0));
    XSRETURN(5);
}

static void XS_POSIX_tcgetpgrp(CV *cv)
{
    dXSARGS;
    USAGE(1, "fd");
    RETURN_TARG_NV((NV)tcgetpgrp((int)SvIV(ST(0))));
}

// Makes a process group the foreground group of the terminal. Called from a background group, it
// normally raises SIGTTOU for that group.
static void XS_POSIX_tcsetpgrp(CV *cv)
{
    dXSARGS;
    USAGE(2, "fd, pgrp_id");
    const int fd = (int)SvIV(ST(0));
    const pid_t pg = (pid_t)SvNV(ST(1));
    XSRETURN_SYSRET(tcsetpgrp(fd, pg));
}

// Blocks until all output written to the terminal has been sent.
static void XS_POSIX_tcdrain(CV *cv)
{
    dXSARGS;
    USAGE(1, "fd");
    XSRETURN_SYSRET(tcdrain((int)SvIV(ST(0))));
}

/* tcflow, tcflush, tcsendbreak (0..2): fd and one integer */
static void XS_POSIX_tcflow(CV *cv)
{
    dXSARGS;
    dXSI32;
    static const char *const params[] = {"fd, action", "fd, queue_selector", "fd, duration"};
    // Has to come before the usage check, which picks its text with params[ix].
    if (ix < 0 || ix > 2)
        Zarn_croak("Illegal alias %d for POSIX::tc*", (int)ix);
    USAGE(2, params[ix]);
    const int fd = (int)SvIV(ST(0)), arg = (int)SvIV(ST(1));
    XSRETURN_SYSRET(ix == 0 ? tcflow(fd, arg) : ix == 1 ? tcflush(fd, arg) : tcsendbreak(fd, arg));
}

void posix_boot_process(const char *file)
{
    // The position is the alias number and must match the cases in XS_POSIX_WEXITSTATUS: WSTOPSIG
    // at index 4 runs case 4.
    static const char *const w[] = {"POSIX::WEXITSTATUS", "POSIX::WIFEXITED", "POSIX::WIFSIGNALED",
                                    "POSIX::WIFSTOPPED", "POSIX::WSTOPSIG", "POSIX::WTERMSIG"};
    for (int i = 0; i < 6; i++)
        Zarn_newXS_alias(w[i], XS_POSIX_WEXITSTATUS, file, NULL, i);
    Zarn_newXS("POSIX::_exit", XS_POSIX__exit, file);
    Zarn_newXS("POSIX::abort", XS_POSIX_abort, file);
    Zarn_newXS("POSIX::open", XS_POSIX_open, file);
    Zarn_newXS_alias("POSIX::close", XS_POSIX_close, file, NULL, 0);
    Zarn_newXS_alias("POSIX::dup", XS_POSIX_close, file, NULL, 1);
    Zarn_newXS("POSIX::dup2", XS_POSIX_dup2, file);
    Zarn_newXS("POSIX::lseek", XS_POSIX_lseek, file);
    Zarn_newXS("POSIX::pipe", XS_POSIX_pipe, file);
    Zarn_newXS("POSIX::read", XS_POSIX_read, file);
    Zarn_newXS("POSIX::write", XS_POSIX_write, file);
    Zarn_newXS("POSIX::mkfifo", XS_POSIX_mkfifo, file);
    Zarn_newXS("POSIX::access", XS_POSIX_access, file);
    Zarn_newXS("POSIX::lchown", XS_POSIX_lchown, file);
    Zarn_newXS("POSIX::pathconf", XS_POSIX_pathconf, file);
    Zarn_newXS("POSIX::fpathconf", XS_POSIX_fpathconf, file);
    Zarn_newXS("POSIX::sysconf", XS_POSIX_sysconf, file);
    Zarn_newXS("POSIX::getcwd", XS_POSIX_getcwd, file);
    Zarn_newXS("POSIX::ttyname", XS_POSIX_ttyname, file);
    Zarn_newXS_alias("POSIX::ctermid", XS_POSIX_ctermid, file, NULL, 0);
    Zarn_newXS_alias("POSIX::cuserid", XS_POSIX_ctermid, file, NULL, 1);
    Zarn_newXS("POSIX::tmpnam", XS_POSIX_tmpnam, file);
    Zarn_newXS("POSIX::nice", XS_POSIX_nice, file);
    Zarn_newXS("POSIX::pause", XS_POSIX_pause, file);
    Zarn_newXS("POSIX::setpgid", XS_POSIX_setpgid, file);
    Zarn_newXS("POSIX::setsid", XS_POSIX_setsid, file);
    // The number decides which id is changed: 0 takes the user branch of the shared body and 1 the
    // group branch.
    Zarn_newXS_alias("POSIX::setuid", XS_POSIX_setuid, file, NULL, 0);
    Zarn_newXS_alias("POSIX::setgid", XS_POSIX_setuid, file, NULL, 1);
    Zarn_newXS("POSIX::uname", XS_POSIX_uname, file);
    Zarn_newXS("POSIX::tcgetpgrp", XS_POSIX_tcgetpgrp, file);
    Zarn_newXS("POSIX::tcsetpgrp", XS_POSIX_tcsetpgrp, file);
    Zarn_newXS("POSIX::tcdrain", XS_POSIX_tcdrain, file);
    Zarn_newXS_alias("POSIX::tcflow", XS_POSIX_tcflow, file, NULL, 0);
    Zarn_newXS_alias("POSIX::tcflush", XS_POSIX_tcflow, file, NULL, 1);
    Zarn_newXS_alias("POSIX::tcsendbreak", XS_POSIX_tcflow, file, NULL, 2);
}
