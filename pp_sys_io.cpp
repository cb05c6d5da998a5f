/* pp_sys_io.cpp: unbuffered and positioned handle I/O: sysopen, read,
 * sysread, recv, syswrite, send, tell, seek, sysseek, truncate, ioctl,
 * fcntl and flock; and write, which runs a handle's formats.
 *
 * Positions are 64-bit while IV is 32-bit, so they travel to and from the
 * program as NV whenever they do not fit an IV.
 */
#include "zarn.h"
#include "cx.h"
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef HINT_BYTES
#  define HINT_BYTES 0x00000008
#endif
#define S_IN_BYTES ((ZN_curcop ? CopHINTS_get(ZN_curcop) : 0) & HINT_BYTES)
#define S_DO_UTF8(sv) (SvUTF8(sv) && !S_IN_BYTES)
#define S_MAXARG (ZN_op->op_private & 15)
#define S_HAS_OPERAND (ZN_op->op_flags & OPf_KIDS)
#define S_TAINT_PROPER(s) (ZN_tainting ? Zarn_taint_proper(NULL, s) : (void)0)
/* misuse-report codes for the one-direction forms */
#define S_INPUT_ONLY (-1)
#define S_OUTPUT_ONLY (-2)

ZN_START_EXTERN_C

/* the glob of a handle operand: a glob, a reference to one, or a name */
static GV *S_io_gv(SV *sv)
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

/* the value macros evaluate their argument more than once */
static IV S_iv(SV *sv)
{
    return SvIV(sv);
}

static UV S_uv(SV *sv)
{
    return SvUV(sv);
}

static const char *S_pv(SV *sv, STRLEN *lenp)
{
    return SvPV_const(sv, *lenp);
}

static SV *S_tied(IO *io)
{
    return Zarn_doio_tied_obj(io);
}

/* call a tied handle's method with the operands above origmark, the tie
 * object in the handle's slot; its single result replaces them */
static OP *S_tied_method(SV **origmark, SV *obj, const char *meth)
{
    dSP;
    origmark[1] = obj;
    PUSHMARK(origmark);
    PUTBACK;
    ENTER;
    const I32 count = Zarn_call_method(meth, G_SCALAR);
    LEAVE;
    SPAGAIN;
    SV *const result = count > 0 ? *sp : &ZN_sv_undef;
    sp = origmark;
    XPUSHs(result);
    RETURN;
}

static OP *S_tied_simple(SV **base, SV *obj, const char *meth, SV **args, I32 n)
{
    dSP;
    PUTBACK;
    const I32 count = Zarn_doio_tied_call(obj, meth, G_SCALAR, args, n);
    SPAGAIN;
    SV *const result = count > 0 ? *sp : &ZN_sv_undef;
    sp = base;
    XPUSHs(result);
    RETURN;
}

/* a 64-bit position as the program sees it */
static void S_set_off(SV *sv, Off_t off)
{
    if (off >= (Off_t)IV_MIN && off <= (Off_t)IV_MAX)
        Zarn_sv_setiv(sv, (IV)off);
    else
        Zarn_sv_setnv(sv, (NV)off);
}

static Off_t S_sv_off(SV *sv)
{
    if (SvIOK(sv) && !SvIsUV(sv))
        return (Off_t)SvIVX(sv);
    return (Off_t)SvNV(sv);
}

/* buffer sizes come from the program: refuse anything the 32-bit address
 * space cannot hold instead of letting the sum wrap */
static STRLEN S_checked_size(uint64_t a, uint64_t b)
{
    const uint64_t want = a + b + 1;
    if (want >= (uint64_t)0x7fffffffU)
        Zarn_croak("%s", "panic: memory wrap");
    return (STRLEN)want;
}

/* ---- sysopen ---- */

OP *Zarn_pp_sysopen(void)
{
    dSP;
    const int perm = S_MAXARG > 3 ? (int)S_iv(POPs) : 0666;
    const int mode = (int)S_iv(POPs);
    SV *const sv = POPs;
    GV *const gv = S_io_gv(POPs);
    STRLEN len;
    const char *const tmps = SvPV_const(sv, len);
    if (!gv)
        Zarn_croak("Can't use an undefined value as %s reference", "filehandle");
    PUTBACK;
    const bool ok = Zarn_do_openn(gv, tmps, (I32)len, TRUE, mode, perm, NULL, NULL, 0);
    SPAGAIN;
    if (ok) {
        IoLINES(GvIOp(gv)) = 0;
        XPUSHs(&ZN_sv_yes);
    } else {
        XPUSHs(&ZN_sv_undef);
    }
    RETURN;
}

/* ---- read, sysread, recv ---- */

/* read up to want bytes into buf: the descriptor for sysread, the layers
 * for read */
static SSize_t S_read_some(bool sys, IO *io, char *buf, STRLEN want)
{
    ZarnIO *const fp = IoIFP(io);
    if (sys)
        return read(Zarn_ZarnIO_fileno(fp), buf, want);
    SSize_t n = Zarn_ZarnIO_read(fp, buf, want);
    if (n == 0 && Zarn_ZarnIO_error(fp))
        n = -1;
    return n;
}

OP *Zarn_pp_sysread(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    dTARGET;
    const int type = ZN_op->op_type;
    GV *const gv = S_io_gv(*++MARK);
    IO *const io = gv ? GvIO(gv) : NULL;

    if (type != OP_RECV) {
        SV *const obj = S_tied(io);
        if (obj)
            return S_tied_method(ORIGMARK, obj, "READ");
    }
    if (!gv)
        goto say_undef;
    {
        SV *const bufsv = *++MARK;
        if (!SvOK(bufsv))
            sv_setpvs(bufsv, "");
        const IV length = S_iv(*++MARK);
        errno = 0;
        IV offset = MARK < SP ? S_iv(*++MARK) : 0;

        if (!io || !IoIFP(io)) {
            if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
                Zarn_doio_report_evil_fh(gv, io, ZN_op->op_type);
            errno = EBADF;
            goto say_undef;
        }
        const bool fp_utf8 = ZarnIO_isutf8(IoIFP(io)) && !S_IN_BYTES;
        bool chars_into_utf8 = FALSE;
        STRLEN blen;
        if (fp_utf8) {
            (void)SvPV_force(bufsv, blen);
            if (!SvUTF8(bufsv))
                Zarn_sv_utf8_upgrade(bufsv);
        } else {
            (void)SvPV_force(bufsv, blen);
            chars_into_utf8 = S_DO_UTF8(bufsv);
        }
        if (length < 0)
            Zarn_croak("Negative length");

        if (type == OP_RECV) {
            char namebuf[1024];
            socklen_t namelen = sizeof namebuf;
            char *const buffer = SvGROW(bufsv, S_checked_size((uint64_t)length, 0));
            const SSize_t count = recvfrom(Zarn_ZarnIO_fileno(IoIFP(io)), buffer, (size_t)length,
                                           (int)offset, (struct sockaddr *)namebuf, &namelen);
            if (count < 0)
                goto say_undef;
            SvCUR_set(bufsv, (STRLEN)count);
            *SvEND(bufsv) = '\0';
            SvPOK_only(bufsv);
            if (fp_utf8)
                SvUTF8_on(bufsv);
            SvSETMAGIC(bufsv);
            if (ZN_tainting && !(IoFLAGS(io) & IOf_UNTAINT))
                Zarn_sv_taint(bufsv);
            SP = ORIGMARK;
            if (namelen > sizeof namebuf)
                namelen = sizeof namebuf;
            Zarn_sv_setpvn(targ, namebuf, namelen);
            PUSHs(targ);
            RETURN;
        }

        /* offsets count characters in text */
        if (S_DO_UTF8(bufsv)) {
            const STRLEN clen = Zarn_sv_len_utf8(bufsv);
            if (offset < 0) {
                if ((UV)-offset > clen)
                    Zarn_croak("Offset outside string");
                offset += (IV)clen;
            }
            if ((STRLEN)offset >= clen)
                offset = (IV)(SvCUR(bufsv) + ((STRLEN)offset - clen));
            else
                offset = (IV)((char *)Zarn_utf8_hop((U8 *)SvPVX(bufsv), (I32)offset) - SvPVX(bufsv));
        } else if (offset < 0) {
            if ((UV)-offset > SvCUR(bufsv))
                Zarn_croak("Offset outside string");
            offset += (IV)SvCUR(bufsv);
        }

        const bool sys = type == OP_SYSREAD;
        const STRLEN start = (STRLEN)offset;
        {
            const STRLEN cur = SvCUR(bufsv);
            char *const b = SvGROW(bufsv, S_checked_size((uint64_t)length, (uint64_t)start));
            if (start > cur)
                Zero(b + cur, start - cur, char);
        }

        SSize_t result;
        if (chars_into_utf8) {
            /* bytes read into text become Latin-1 characters */
            SvCUR_set(bufsv, start);
            SV *const tmp = Zarn_sv_2mortal(Zarn_newSV((STRLEN)length + 1));
            char *const tb = SvGROW(tmp, (STRLEN)length + 1);
            const SSize_t n = S_read_some(sys, io, tb, (STRLEN)length);
            if (n < 0)
                goto read_failed;
            STRLEN ulen = (STRLEN)n;
            U8 *const up = Zarn_bytes_to_utf8((const U8 *)tb, &ulen);
            Zarn_sv_catpvn_flags(bufsv, (const char *)up, ulen, 0);
            Safefree(up);
            *SvEND(bufsv) = '\0';
            SvPOK_only_UTF8(bufsv);
            result = n;
        } else {
            STRLEN end = start;
            STRLEN scan = start;
            STRLEN want = (STRLEN)length;
            I32 chars = 0;
            for (;;) {
                char *const b = SvGROW(bufsv, S_checked_size((uint64_t)end, (uint64_t)want));
                const SSize_t n = S_read_some(sys, io, b + end, want);
                if (n < 0) {
                    SvCUR_set(bufsv, end);
                    goto read_failed;
                }
                end += (STRLEN)n;
                if (!fp_utf8)
                    break;
                const U8 *const s = (const U8 *)SvPVX(bufsv);
                while (scan < end && scan + UTF8SKIP(s + scan) <= end) {
                    scan += UTF8SKIP(s + scan);
                    chars++;
                }
                if (n == 0)
                    break;
                if (scan < end) {
                    /* the last character is split: fetch the rest of it */
                    want = scan + UTF8SKIP(s + scan) - end;
                    continue;
                }
                if (chars < length && (STRLEN)n == want) {
                    want = (STRLEN)(length - chars);
                    continue;
                }
                break;
            }
            if (fp_utf8) {
                /* a character cut off by end of file is not kept as a
                 * malformed tail of the text */
                end = scan;
                result = chars;
            } else {
                result = (SSize_t)(end - start);
            }
            SvCUR_set(bufsv, end);
            *SvEND(bufsv) = '\0';
            if (fp_utf8) {
                SvPOK_only_UTF8(bufsv);
                SvUTF8_on(bufsv);
            } else {
                SvPOK_only(bufsv);
            }
        }
        SvSETMAGIC(bufsv);
        if (ZN_tainting && !(IoFLAGS(io) & IOf_UNTAINT))
            Zarn_sv_taint(bufsv);
        SP = ORIGMARK;
        Zarn_sv_setiv(targ, (IV)result);
        SvSETMAGIC(targ);
        PUSHs(targ);
        RETURN;

    read_failed:
        if (IoTYPE(io) == IoTYPE_WRONLY && ckWARN(WARN_IO))
            Zarn_doio_report_evil_fh(gv, io, S_OUTPUT_ONLY);
    }
say_undef:
    SP = ORIGMARK;
    XPUSHs(&ZN_sv_undef);
    RETURN;
}

/* ---- syswrite, send ---- */

OP *Zarn_pp_send(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    dTARGET;
    const int type = ZN_op->op_type;
    GV *const gv = S_io_gv(*++MARK);
    IO *const io = gv ? GvIO(gv) : NULL;

    if (type == OP_SYSWRITE) {
        SV *const obj = S_tied(io);
        if (obj) {
            if (MARK == SP - 1) {
                SV *const data = *SP;
                mXPUSHi((IV)Zarn_sv_len(data));
                PUTBACK;
            }
            return S_tied_method(ORIGMARK, obj, "WRITE");
        }
    }
    if (!gv)
        goto say_undef;
    {
        SV *const bufsv = *++MARK;
        errno = 0;
        if (!io || !IoIFP(io) || IoTYPE(io) == IoTYPE_RDONLY) {
            if (ckWARN2(WARN_UNOPENED, WARN_CLOSED)) {
                if (io && IoIFP(io))
                    Zarn_doio_report_evil_fh(gv, io, S_INPUT_ONLY);
                else
                    Zarn_doio_report_evil_fh(gv, io, ZN_op->op_type);
            }
            errno = EBADF;
            goto say_undef;
        }
        STRLEN blen;
        const char *buffer = SvPV_const(bufsv, blen);
        bool doing_utf8 = S_DO_UTF8(bufsv);
        if (ZarnIO_isutf8(IoIFP(io))) {
            if (!SvUTF8(bufsv)) {
                SV *const up = Zarn_sv_2mortal(Zarn_newSVpvn(buffer, blen));
                Zarn_sv_utf8_upgrade(up);
                buffer = SvPV_const(up, blen);
                doing_utf8 = TRUE;
            }
        } else if (doing_utf8) {
            SV *const down = Zarn_sv_2mortal(Zarn_newSVpvn_flags(buffer, blen, SVf_UTF8));
            if (!Zarn_sv_utf8_downgrade(down, TRUE))
                Zarn_croak("Wide character in %s", ZN_op_desc[type]);
            buffer = SvPV_const(down, blen);
            doing_utf8 = FALSE;
        }

        const int fd = Zarn_ZarnIO_fileno(IoIFP(io));
        const char *from = buffer;
        SSize_t retval;
        if (type == OP_SYSWRITE) {
            const IV avail = doing_utf8
                ? (IV)Zarn_utf8_length((const U8 *)buffer, (const U8 *)buffer + blen)
                : (IV)blen;
            IV length = avail;
            if (MARK < SP) {
                length = S_iv(*++MARK);
                if (length < 0)
                    Zarn_croak("Negative length");
            }
            IV offset = 0;
            if (MARK < SP) {
                offset = S_iv(*++MARK);
                if (offset < 0) {
                    if (-offset > avail)
                        Zarn_croak("Offset outside string");
                    offset += avail;
                } else if (offset > avail) {
                    Zarn_croak("Offset outside string");
                }
            }
            if (length > avail - offset)
                length = avail - offset;
            STRLEN nbytes = (STRLEN)length;
            if (doing_utf8) {
                from = (const char *)Zarn_utf8_hop((const U8 *)buffer, (I32)offset);
                const char *const to = (const char *)Zarn_utf8_hop((const U8 *)from, (I32)length);
                nbytes = (STRLEN)(to - from);
            } else {
                from = buffer + offset;
            }
            retval = write(fd, from, nbytes);
        } else {
            const int flags = (int)S_iv(*++MARK);
            if (MARK < SP) {
                STRLEN alen;
                const char *const addr = S_pv(*++MARK, &alen);
                retval = sendto(fd, buffer, blen, flags, (const struct sockaddr *)addr, (socklen_t)alen);
            } else {
                retval = send(fd, buffer, blen, flags);
            }
        }
        if (retval < 0)
            goto say_undef;
        if (doing_utf8)
            retval = (SSize_t)Zarn_utf8_length((const U8 *)from, (const U8 *)from + retval);
        SP = ORIGMARK;
        Zarn_sv_setiv(targ, (IV)retval);
        SvSETMAGIC(targ);
        PUSHs(targ);
        RETURN;
    }
say_undef:
    SP = ORIGMARK;
    XPUSHs(&ZN_sv_undef);
    RETURN;
}

/* ---- tell, seek, sysseek ---- */

OP *Zarn_pp_tell(void)
{
    dSP;
    dTARGET;
    if (S_HAS_OPERAND)
        ZN_last_in_gv = S_io_gv(POPs);
    GV *const gv = ZN_last_in_gv;
    if (!gv) {
        if (!errno)
            errno = EBADF;
        XPUSHi(-1);
        RETURN;
    }
    SV *const obj = S_tied(GvIO(gv));
    if (obj)
        return S_tied_simple(sp, obj, "TELL", NULL, 0);
    PUTBACK;
    const Off_t pos = Zarn_do_tell(gv);
    SPAGAIN;
    S_set_off(targ, pos);
    XPUSHTARG;
    RETURN;
}

OP *Zarn_pp_sysseek(void)
{
    dSP;
    const int whence = (int)S_iv(POPs);
    SV *const possv = POPs;
    const Off_t offset = S_sv_off(possv);
    GV *const gv = ZN_last_in_gv = S_io_gv(POPs);
    IO *const io = gv ? GvIO(gv) : NULL;
    SV *const obj = S_tied(io);
    if (obj) {
        SV *args[2] = { Zarn_sv_2mortal(Zarn_newSVnv((NV)offset)),
                        Zarn_sv_2mortal(Zarn_newSViv(whence)) };
        return S_tied_simple(sp, obj, "SEEK", args, 2);
    }
    PUTBACK;
    if (ZN_op->op_type == OP_SEEK) {
        const bool ok = gv && Zarn_do_seek(gv, offset, whence);
        SPAGAIN;
        XPUSHs(boolSV(ok));
        RETURN;
    }
    const Off_t sought = gv ? Zarn_do_sysseek(gv, offset, whence) : (errno = EBADF, (Off_t)-1);
    SPAGAIN;
    if (sought < 0) {
        XPUSHs(&ZN_sv_undef);
    } else if (sought == 0) {
        XPUSHs(newSVpvs_flags("0 but true", SVs_TEMP));
    } else {
        SV *const r = Zarn_sv_newmortal();
        S_set_off(r, sought);
        XPUSHs(r);
    }
    RETURN;
}

/* ---- truncate ---- */

OP *Zarn_pp_truncate(void)
{
    dSP;
    const Off_t len = S_sv_off(POPs);
    SV *const sv = POPs;
    GV *gv = NULL;
    IO *io = NULL;
    bool ok = TRUE;
    errno = 0;
    if (ZN_op->op_flags & OPf_SPECIAL) {
        gv = Zarn_gv_fetchsv(sv, 0, SVt_PVIO);
        goto do_handle;
    }
    if (isGV_with_GP(sv)) {
        gv = (GV *)sv;
        goto do_handle;
    }
    if (SvROK(sv) && isGV_with_GP(SvRV(sv))) {
        gv = (GV *)SvRV(sv);
        goto do_handle;
    }
    if (SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_PVIO) {
        io = (IO *)SvRV(sv);
        goto do_io;
    }
    {
        const char *const name = SvPV_nolen_const(sv);
        S_TAINT_PROPER("truncate");
        PUTBACK;
        if (truncate(name, len) < 0)
            ok = FALSE;
        SPAGAIN;
        goto done;
    }
do_handle:
    if (!gv || !(io = GvIO(gv))) {
        ok = FALSE;
        goto done;
    }
do_io:
    S_TAINT_PROPER("truncate");
    if (!IoIFP(io)) {
        ok = FALSE;
    } else {
        PUTBACK;
        /* pending output must land before the cut, not after it */
        if (IoOFP(io) && IoOFP(io) != IoIFP(io))
            Zarn_ZarnIO_flush(IoOFP(io));
        Zarn_ZarnIO_flush(IoIFP(io));
        if (ftruncate(Zarn_ZarnIO_fileno(IoIFP(io)), len) < 0)
            ok = FALSE;
        SPAGAIN;
    }
done:
    if (ok) {
        XPUSHs(&ZN_sv_yes);
    } else {
        if (!errno)
            errno = EBADF;
        XPUSHs(&ZN_sv_undef);
    }
    RETURN;
}

/* ---- ioctl, fcntl ---- */

/* the size a request says it writes through its argument; the fixed
 * minimum covers requests that do not encode one */
static STRLEN S_ioctl_bufsize(int optype, unsigned long req)
{
    STRLEN need = 256;
    if (optype == OP_IOCTL) {
        if (_IOC_DIR(req) != _IOC_NONE && _IOC_SIZE(req) > need)
            need = _IOC_SIZE(req);
    } else if (req == F_GETLK || req == F_SETLK || req == F_SETLKW) {
        if (sizeof(struct flock) > need)
            need = sizeof(struct flock);
    }
    return need;
}

OP *Zarn_pp_ioctl(void)
{
    dSP;
    dTARGET;
    SV *const argsv = POPs;
    const unsigned long func = (unsigned long)(U32)S_uv(POPs);
    const int optype = ZN_op->op_type;
    GV *const gv = S_io_gv(POPs);
    IO *const io = gv ? GvIOn(gv) : NULL;
    if (!gv || !argsv || !IoIFP(io)) {
        if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
            Zarn_doio_report_evil_fh(gv, io, optype);
        errno = EBADF;
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    char *s = NULL;
    long argint = 0;
    STRLEN len = 0;
    const bool as_buffer = SvPOK(argsv) || !SvNIOK(argsv);
    if (as_buffer) {
        const STRLEN need = S_ioctl_bufsize(optype, func);
        if (!SvOK(argsv))
            Zarn_sv_setpvn(argsv, "", 0);   /* an output buffer, not a use of undef */
        s = SvPV_force(argsv, len);
        if (len < need) {
            s = SvGROW(argsv, need + 1);
            Zero(s + len, need + 1 - len, char);
            SvCUR_set(argsv, need);
            len = need;
        } else {
            s = SvGROW(argsv, len + 1);
        }
        s[len] = 17; /* guard against the system writing past the buffer */
    } else {
        argint = (long)SvIV(argsv);
    }
    S_TAINT_PROPER(ZN_op_desc[optype]);
    const int fd = Zarn_ZarnIO_fileno(IoIFP(io));
    PUTBACK;
    int retval;
    if (optype == OP_IOCTL)
        retval = as_buffer ? ioctl(fd, func, s) : ioctl(fd, func, argint);
    else
        retval = as_buffer ? fcntl(fd, (int)func, s) : fcntl(fd, (int)func, argint);
    SPAGAIN;
    if (as_buffer) {
        if (s[SvCUR(argsv)] != 17)
            Zarn_croak("Possible memory corruption: %s overflowed 3rd argument", ZN_op_name[optype]);
        s[SvCUR(argsv)] = '\0';
        SvSETMAGIC(argsv);
    }
    if (retval == -1) {
        XPUSHs(&ZN_sv_undef);
    } else if (retval == 0) {
        Zarn_sv_setpvn(targ, "0 but true", 10);
        XPUSHs(targ);
    } else {
        XPUSHi(retval);
    }
    RETURN;
}

/* ---- flock ---- */

/* flock over fcntl record locks */
static int S_fcntl_emulate_flock(int fd, int operation)
{
    struct flock fl;
    Zero(&fl, 1, struct flock);
    switch (operation & ~LOCK_NB) {
    case LOCK_SH:
        fl.l_type = F_RDLCK;
        break;
    case LOCK_EX:
        fl.l_type = F_WRLCK;
        break;
    case LOCK_UN:
        fl.l_type = F_UNLCK;
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    const int res = fcntl(fd, (operation & LOCK_NB) ? F_SETLK : F_SETLKW, &fl);
    if (res == -1 && (errno == EAGAIN || errno == EACCES))
        errno = EWOULDBLOCK;
    return res;
}

OP *Zarn_pp_flock(void)
{
    dSP;
    dTARGET;
    const int operation = (int)S_iv(POPs);
    GV *const gv = S_MAXARG > 1 || S_HAS_OPERAND ? S_io_gv(POPs) : ZN_last_in_gv;
    IO *const io = gv ? GvIO(gv) : NULL;
    ZarnIO *const fp = io ? IoIFP(io) : NULL;
    IV value;
    if (fp) {
        PUTBACK;
        Zarn_ZarnIO_flush(fp);
        value = S_fcntl_emulate_flock(Zarn_ZarnIO_fileno(fp), operation) >= 0;
        SPAGAIN;
    } else {
        if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
            Zarn_doio_report_evil_fh(gv, io, ZN_op->op_type);
        value = 0;
        errno = EBADF;
    }
    XPUSHi(value);
    RETURN;
}

/* ---- write ---- */

/* the formats run with the handle selected, so that $~, $^, $= and $-
 * refer to it; the frame puts the old selection back */
static OP *S_doform(CV *cv, GV *gv, OP *retop)
{
    dSP;
    const U8 gimme = (U8)GIMME_V;
    ENTER;
    SAVETMPS;
    CONTEXT *const cx = S_frame_push(CXt_FORMAT, gimme, sp);
    cx->blk_format.retop = retop;
    cx->blk_format.cv = cv;
    cx->blk_format.gv = gv;
    cx->blk_format.dfoutgv = ZN_defoutgv;
    cx->blk_format.hasargs = 0;
    if (ZN_defoutgv)
        SvREFCNT_inc_simple_void_NN((SV *)ZN_defoutgv);
    SAVECOMPPAD();
    if (CvPADLIST(cv)) {
        ZN_comppad = (PAD *)AvARRAY(CvPADLIST(cv))[1];
        ZN_curpad = AvARRAY(ZN_comppad);
    }
    Zarn_setdefout(gv);
    PUTBACK;
    return CvSTART(cv);
}

/* a format's name for messages: without "main::" */
static const char *S_fmt_name(GV *gv)
{
    SV *const sv = Zarn_sv_newmortal();
    Zarn_gv_efullname4(sv, gv, NULL, FALSE);
    return SvPOK(sv) ? SvPVX(sv) : "";
}

OP *Zarn_pp_enterwrite(void)
{
    dSP;
    GV *gv = S_HAS_OPERAND ? S_io_gv(POPs) : NULL;
    if (!gv)
        gv = ZN_defoutgv;
    EXTEND(SP, 1);
    IO *const io = gv ? GvIO(gv) : NULL;
    if (!io) {
        PUSHs(&ZN_sv_no);
        RETURN;
    }
    GV *const fgv = IoFMT_GV(io) ? IoFMT_GV(io) : gv;
    CV *cv = GvFORM(fgv);
    if (!cv) {
        const char *const name = S_fmt_name(fgv);
        if (*name)
            Zarn_croak("Undefined format \"%s\" called", name);
        Zarn_croak("Not a format reference");
    }
    if (CvCLONE(cv))
        cv = (CV *)Zarn_sv_2mortal((SV *)Zarn_cv_clone(cv));
    IoFLAGS(io) &= ~IOf_DIDTOP;
    PUTBACK;
    return S_doform(cv, gv, ZN_op->op_next);
}

/* the top-of-page format of a handle: NAME_TOP, else "top", looked up
 * once and then kept */
static GV *S_top_gv(IO *io, GV *gv)
{
    if (IoTOP_GV(io))
        return IoTOP_GV(io);
    if (!IoTOP_NAME(io)) {
        if (!IoFMT_NAME(io))
            IoFMT_NAME(io) = Zarn_savepv(GvNAME(gv));
        SV *const topname = Zarn_sv_2mortal(Zarn_newSVpvf("%s_TOP", GvNAME(gv)));
        GV *const topgv = Zarn_gv_fetchsv(topname, 0, SVt_PVFM);
        if ((topgv && GvFORM(topgv)) || !gv_fetchpvs("top", GV_NOTQUAL, SVt_PVFM))
            IoTOP_NAME(io) = Zarn_savepv(SvPV_nolen_const(topname));
        else
            IoTOP_NAME(io) = Zarn_savepv("top");
    }
    GV *const topgv = Zarn_gv_fetchpvn_flags(IoTOP_NAME(io), strlen(IoTOP_NAME(io)), 0, SVt_PVFM);
    if (!topgv || !GvFORM(topgv))
        return NULL;
    IoTOP_GV(io) = topgv;
    return topgv;
}

OP *Zarn_pp_leavewrite(void)
{
    dSP;
    GV *const gv = CX_CUR()->blk_format.gv;
    IO *const io = GvIOp(gv);
    ZarnIO *const ofp = io ? IoOFP(io) : NULL;
    bool ok = FALSE;

    if (ofp && IoLINES_LEFT(io) < FmLINES(ZN_formtarget) && ZN_formtarget != ZN_toptarget) {
        if (!S_top_gv(io, gv)) {
            /* no top of page: the record goes out whole and pages never break */
            IoLINES_LEFT(io) = IoPAGE_LEN(io);
            goto forget_top;
        }
        if (IoFLAGS(io) & IOf_DIDTOP) {
            if (IoLINES_LEFT(io) <= 0)
                goto forget_top;
            /* the lines that fit finish this page; the rest start the next */
            const char *const s0 = SvPVX(ZN_formtarget);
            const char *s = s0;
            const char *const e = s0 + SvCUR(ZN_formtarget);
            IV left = IoLINES_LEFT(io);
            while (s < e && left) {
                if (*s++ == '\n')
                    left--;
            }
            if (!left) {
                SV *const prefix = Zarn_sv_2mortal(Zarn_newSVpvn(s0, (STRLEN)(s - s0)));
                PUTBACK;
                Zarn_do_print(prefix, ofp);
                SPAGAIN;
                Zarn_sv_chop(ZN_formtarget, s);
                FmLINES(ZN_formtarget) -= IoLINES_LEFT(io);
            }
        }
        if (IoLINES_LEFT(io) >= 0 && IoPAGE(io) > 0 && ZN_formfeed) {
            PUTBACK;
            Zarn_do_print(ZN_formfeed, ofp);
            SPAGAIN;
        }
        IoLINES_LEFT(io) = IoPAGE_LEN(io);
        IoPAGE(io)++;
        ZN_formtarget = ZN_toptarget;
        IoFLAGS(io) |= IOf_DIDTOP;
        GV *const fgv = IoTOP_GV(io);
        if (!fgv)
            Zarn_croak("bad top format reference");
        CV *cv = GvFORM(fgv);
        if (!cv) {
            const char *const name = S_fmt_name(fgv);
            if (*name)
                Zarn_croak("Undefined top format \"%s\" called", name);
            Zarn_croak("Undefined top format called");
        }
        if (CvCLONE(cv))
            cv = (CV *)Zarn_sv_2mortal((SV *)Zarn_cv_clone(cv));
        PUTBACK;
        /* when the top is done this op runs again for the record */
        return S_doform(cv, gv, ZN_op);
    }

forget_top: {
        CONTEXT *const cx = S_frame_pop();
        ZN_curpm = cx->blk_oldpm;
        OP *const retop = cx->blk_format.retop;
        /* whatever the format's ops left goes with the frame */
        sp = ZN_stack_base + cx->blk_oldsp;
        S_format_frame_pop(cx);
        PUTBACK;
        LEAVE;
        SPAGAIN;

        ZarnIO *const fp = io ? IoOFP(io) : NULL;
        if (!fp) {
            if (ckWARN2(WARN_CLOSED, WARN_IO)) {
                if (io && IoIFP(io))
                    Zarn_doio_report_evil_fh(gv, io, S_INPUT_ONLY);
                else if (ckWARN(WARN_CLOSED))
                    Zarn_doio_report_evil_fh(gv, io, ZN_op->op_type);
            }
        } else {
            if ((IoLINES_LEFT(io) -= FmLINES(ZN_formtarget)) < 0)
                Zarn_ck_warner(packWARN(WARN_IO), "page overflow");
            PUTBACK;
            ok = Zarn_do_print(ZN_formtarget, fp);
            SPAGAIN;
            if (ok && (IoFLAGS(io) & IOf_FLUSH))
                (void)Zarn_ZarnIO_flush(fp);
        }
        /* the record is done with even when it could not be printed: kept,
         * it would come out ahead of the next handle's record */
        FmLINES(ZN_formtarget) = 0;
        SvCUR_set(ZN_formtarget, 0);
        if (SvPVX(ZN_formtarget))
            *SvPVX(ZN_formtarget) = '\0';
        ZN_formtarget = ZN_bodytarget;
        XPUSHs(ok ? &ZN_sv_yes : &ZN_sv_no);
        PUTBACK;
        return retop;
    }
}

ZN_END_EXTERN_C
