/* pp_sys.cpp: the run functions of the handle operators: open, close,
 * pipe, fileno, umask, binmode, both selects, getc, eof, printf, and of
 * warn and die.
 */
#include "zarn.h"
#include <errno.h>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

ZN_START_EXTERN_C


void Zarn_do_sprintf(SV *sv, I32 len, SV **sarg);
GV *Zarn_gv_fetchmethod_autoload(HV *stash, const char *name, I32 autoload);
I32 Zarn_block_gimme(void);
extern I32 ZN_maxsysfd;

#define S_evil Zarn_doio_report_evil_fh
#define S_TAINT_PROPER(f, s) (ZN_tainting ? Zarn_taint_proper(f, s) : (void)0)
#define dTARGET SV *targ = ZN_curpad[ZN_op->op_targ]
#define S_HAS_OPERAND (ZN_op->op_flags & OPf_KIDS)

static I32 S_gimme(void)
{
    const I32 w = ZN_op->op_flags & OPf_WANT;
    if (w)
        return w;
    return Zarn_block_gimme();
}

static void S_setmagic(SV *sv)
{
    if (SvSMAGICAL(sv))
        Zarn_mg_set(sv);
}

/* the glob of a handle operand; an undefined writable scalar becomes a
 * reference to a new glob (open my $fh) when vivify is set */
static GV *S_handle_gv(SV *sv, bool vivify)
{
    if (!sv)
        return NULL;
    if (isGV_with_GP(sv))
        return (GV *)sv;
    if (SvROK(sv)) {
        SV *const rv = SvRV(sv);
        if (isGV_with_GP(rv))
            return (GV *)rv;
        if (SvTYPE(rv) == SVt_PVIO)
            return Zarn_gv_of_io((IO *)rv);
    }
    if (vivify && !SvOK(sv) && !SvREADONLY(sv)) {
        GV *const gv = Zarn_newGVgen("main");
        /* the reference owns the glob from now on */
        Zarn_sv_setsv_flags(sv, Zarn_sv_2mortal(Zarn_newRV((SV *)gv)), 0);
        S_setmagic(sv);
        return gv;
    }
    if (!SvOK(sv))
        Zarn_croak("Can't use an undefined value as %s reference", "filehandle");
    if (SvROK(sv))
        return NULL;
    STRLEN len;
    const char *const name = SvPV_const(sv, len);
    return Zarn_gv_fetchpvn_flags(name, len, GV_ADD, SVt_PVIO);
}

/* a tied method's single result replaces the operands above origmark */
static OP *S_tied_result(SV **origmark_sp, I32 count)
{
    dSP;
    SV *const result = count > 0 ? *sp : &ZN_sv_undef;
    sp = origmark_sp;
    XPUSHs(result);
    RETURN;
}

/* ---- open, close, pipe, fileno, umask, binmode ---- */

OP *Zarn_pp_open(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    dTARGET;
    GV *const gv = S_handle_gv(*++MARK, TRUE);
    if (!gv)
        Zarn_croak("Can't use an undefined value as %s reference", "filehandle");
    IO *const io = GvIOp(gv);
    if (io) {
        IoFLAGS(io) &= ~IOf_UNTAINT;
        if (IoDIRP(io))
            Zarn_ck_warner_d(packWARN2(WARN_IO, WARN_DEPRECATED), "Opening dirhandle %s also as a file",
                             GvENAME(gv));
        SV *const obj = Zarn_doio_tied_obj(io);
        if (obj) {
            *MARK = obj;
            PUSHMARK(ORIGMARK);
            PUTBACK;
            ENTER;
        const I32 count = Zarn_call_method("OPEN", G_SCALAR);
            LEAVE;
            SPAGAIN;
            return S_tied_result(ORIGMARK, count);
        }
    }
    SV *sv;
    if (MARK < SP)
        sv = *++MARK;
    else
        sv = GvSVn(gv);
    STRLEN len;
    const char *const tmps = SvPV_const(sv, len);
    PUTBACK;
    const bool ok = Zarn_do_openn(gv, tmps, (I32)len, FALSE, O_RDONLY, 0, NULL, MARK + 1,
                                  (I32)(SP - MARK));
    SPAGAIN;
    SP = ORIGMARK;
    if (ok || ZN_forkprocess == 0) {
        Zarn_sv_setiv(targ, (IV)ZN_forkprocess);
        S_setmagic(targ);
        XPUSHs(targ);
    } else {
        XPUSHs(&ZN_sv_undef);
    }
    RETURN;
}

OP *Zarn_pp_close(void)
{
    dSP;
    GV *const gv = S_HAS_OPERAND ? S_handle_gv(POPs, FALSE) : ZN_defoutgv;
    IO *const io = gv && isGV_with_GP(gv) ? GvIO(gv) : NULL;
    SV *const obj = Zarn_doio_tied_obj(io);
    if (obj) {
        SV **const base = sp;
        PUTBACK;
        const I32 count = Zarn_doio_tied_call(obj, "CLOSE", G_SCALAR, NULL, 0);
        SPAGAIN;
        return S_tied_result(base, count);
    }
    PUTBACK;
    const bool ok = Zarn_do_close(gv, TRUE);
    SPAGAIN;
    XPUSHs(ok ? &ZN_sv_yes : &ZN_sv_no);
    RETURN;
}

OP *Zarn_pp_pipe_op(void)
{
    dSP;
    GV *const wgv = (GV *)POPs;
    GV *const rgv = (GV *)POPs;
    int fd[2];
    if (!rgv || !wgv)
        goto badexit;
    if (!isGV_with_GP(rgv) || !isGV_with_GP(wgv))
        Zarn_croak("Can't use an undefined value as %s reference", "filehandle");
    {
        IO *const rstio = GvIOn(rgv);
        IO *const wstio = GvIOn(wgv);
        if (IoIFP(rstio))
            Zarn_do_close(rgv, FALSE);
        if (IoIFP(wstio))
            Zarn_do_close(wgv, FALSE);
        if (pipe(fd) < 0)
            goto badexit;
        /* the read end is input only, like a file opened with "<" */
        IoIFP(rstio) = ZarnIO_fdopen(fd[0], "r");
        IoOFP(rstio) = NULL;
        IoTYPE(rstio) = IoTYPE_RDONLY;
        IoOFP(wstio) = IoIFP(wstio) = ZarnIO_fdopen(fd[1], "w");
        IoTYPE(wstio) = IoTYPE_WRONLY;
        if (!IoIFP(rstio) || !IoOFP(wstio)) {
            if (IoIFP(rstio))
                Zarn_ZarnIO_close(IoIFP(rstio));
            else
                close(fd[0]);
            if (IoOFP(wstio))
                Zarn_ZarnIO_close(IoOFP(wstio));
            else
                close(fd[1]);
            IoIFP(rstio) = IoOFP(rstio) = NULL;
            IoIFP(wstio) = IoOFP(wstio) = NULL;
            goto badexit;
        }
        for (int i = 0; i < 2; i++)
            fcntl(fd[i], F_SETFD, fd[i] > ZN_maxsysfd ? FD_CLOEXEC : 0);
    }
    XPUSHs(&ZN_sv_yes);
    RETURN;
badexit:
    XPUSHs(&ZN_sv_undef);
    RETURN;
}

OP *Zarn_pp_fileno(void)
{
    dSP;
    dTARGET;
    if (!S_HAS_OPERAND) {
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    GV *const gv = S_handle_gv(POPs, FALSE);
    IO *const io = gv ? GvIO(gv) : NULL;
    SV *const obj = Zarn_doio_tied_obj(io);
    if (obj) {
        SV **const base = sp;
        PUTBACK;
        const I32 count = Zarn_doio_tied_call(obj, "FILENO", G_SCALAR, NULL, 0);
        SPAGAIN;
        return S_tied_result(base, count);
    }
    if (!io || !IoIFP(io)) {
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    Zarn_sv_setiv(targ, (IV)Zarn_ZarnIO_fileno(IoIFP(io)));
    XPUSHs(targ);
    RETURN;
}

OP *Zarn_pp_umask(void)
{
    dSP;
    dTARGET;
    mode_t anum;
    if (!S_HAS_OPERAND) {
        anum = umask(022);
        if (anum != 022)
            (void)umask(anum);
    } else {
        SV *const sv = POPs;
        anum = umask((mode_t)SvIV(sv));
    }
    S_TAINT_PROPER(NULL, "umask");
    Zarn_sv_setiv(targ, (IV)anum);
    XPUSHs(targ);
    RETURN;
}

OP *Zarn_pp_binmode(void)
{
    dSP;
    SV *discp = NULL;
    /* no mark: the operand count is in the private bits */
    if ((ZN_op->op_private & 15) > 1)
        discp = POPs;
    SV *const handle = POPs;
    SV **const origmark_p = sp;
    GV *const gv = S_handle_gv(handle, FALSE);
    IO *const io = gv ? GvIO(gv) : NULL;
    SV *const obj = Zarn_doio_tied_obj(io);
    if (obj) {
        SV *args[1] = { discp };
        SP = origmark_p;
        PUTBACK;
        const I32 count = Zarn_doio_tied_call(obj, "BINMODE", G_SCALAR, args, discp ? 1 : 0);
        SPAGAIN;
        return S_tied_result(origmark_p, count);
    }
    SP = origmark_p;
    if (!io || !IoIFP(io)) {
        if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
            S_evil(gv, io, ZN_op->op_type);
        errno = EBADF;
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    STRLEN len = 0;
    const char *d = NULL;
    if (discp)
        d = SvPV_const(discp, len);
    PUTBACK;
    const int mode = Zarn_mode_from_discipline(d, len);
    bool ok = ZarnIO_binmode(IoIFP(io), IoTYPE(io), mode, d) != 0;
    if (ok && IoOFP(io) && IoOFP(io) != IoIFP(io))
        ok = ZarnIO_binmode(IoOFP(io), IoTYPE(io), mode, d) != 0;
    SPAGAIN;
    XPUSHs(ok ? &ZN_sv_yes : &ZN_sv_undef);
    RETURN;
}

/* ---- select ---- */

OP *Zarn_pp_select(void)
{
    dSP;
    dTARGET;
    GV *newdefout = NULL;
    if (ZN_op->op_private > 0)
        newdefout = S_handle_gv(POPs, FALSE);
    GV *egv = ZN_defoutgv;
    if (egv && GvEGV(egv))
        egv = GvEGV(egv);
    HV *const hv = egv ? GvSTASH(egv) : NULL;
    if (!hv) {
        XPUSHs(&ZN_sv_undef);
    } else {
        SV **const gvp = (SV **)Zarn_hv_common_key_len(hv, GvNAME(egv), (I32)GvNAMELEN(egv),
                                                        0x20, NULL, 0);
        if (gvp && *gvp == (SV *)egv) {
            Zarn_gv_efullname4(targ, egv, NULL, TRUE);
            S_setmagic(targ);
            XPUSHs(targ);
        } else {
            mXPUSHs(Zarn_newRV((SV *)egv));
        }
    }
    if (newdefout) {
        if (!GvIO(newdefout))
            Zarn_gv_add_by_type(newdefout, SVt_PVIO);
        Zarn_setdefout(newdefout);
    }
    RETURN;
}

OP *Zarn_pp_sselect(void)
{
    dSP;
    dTARGET;
    SV *vecs[3];
    STRLEN maxlen = 0;
    struct timeval timebuf;
    struct timeval *tbuf = NULL;

    SV *const tv = POPs;
    for (int i = 2; i >= 0; i--)
        vecs[i] = POPs;
    for (int i = 0; i < 3; i++) {
        SV *const sv = vecs[i];
        if (!SvOK(sv))
            continue;
        if (SvREADONLY(sv)) {
            if (SvIsCOW_shared_hash(sv))
                Zarn_sv_force_normal_flags(sv, 0);
            if (SvREADONLY(sv) && !(SvPOK(sv) && SvCUR(sv) == 0))
                Zarn_croak("%s", "Modification of a read-only value attempted");
        }
        if (!SvPOK(sv)) {
            Zarn_ck_warner(packWARN(WARN_MISC), "Non-string passed as bitmask");
            (void)SvPV_force_nolen(sv);
        }
        if (SvCUR(sv) > maxlen)
            maxlen = SvCUR(sv);
    }
    const STRLEN growsize = maxlen + 4 - (maxlen % 4);

    if (SvOK(tv)) {
        NV value = SvNV(tv);
        if (value < 0.0)
            value = 0.0;
        timebuf.tv_sec = (long)value;
        value -= (NV)timebuf.tv_sec;
        timebuf.tv_usec = (long)(value * 1000000.0);
        tbuf = &timebuf;
    }

    /* Descriptor sets here are arrays of native-order words, so the
     * vector's bytes already are a set: the buffers are used in place. */
    fd_set *sets[3];
    for (int i = 0; i < 3; i++) {
        SV *const sv = vecs[i];
        if (!SvOK(sv) || SvCUR(sv) == 0) {
            sets[i] = NULL;
            continue;
        }
        char *const s = SvGROW(sv, growsize + 1);
        if (SvCUR(sv) < growsize)
            memset(s + SvCUR(sv), 0, growsize - SvCUR(sv));
        sets[i] = (fd_set *)s;
    }
    PUTBACK;
    const int nfound = select((int)(maxlen * 8), sets[0], sets[1], sets[2], tbuf);
    const int e = errno;
    SPAGAIN;
    for (int i = 0; i < 3; i++)
        if (sets[i])
            S_setmagic(vecs[i]);
    errno = e;
    Zarn_sv_setiv(targ, (IV)nfound);
    S_setmagic(targ);
    XPUSHs(targ);
    if (S_gimme() == G_ARRAY && tbuf)
        mXPUSHs(Zarn_newSVnv((NV)timebuf.tv_sec + (NV)timebuf.tv_usec / 1000000.0));
    RETURN;
}

/* ---- getc and eof ---- */

OP *Zarn_pp_getc(void)
{
    dSP;
    dTARGET;
    GV *const gv = S_HAS_OPERAND ? S_handle_gv(POPs, FALSE) : ZN_stdingv;
    IO *const io = gv ? GvIO(gv) : NULL;
    SV *const obj = Zarn_doio_tied_obj(io);
    if (obj) {
        const I32 gimme = S_gimme();
        SV **const base = sp;
        PUTBACK;
        const I32 count = Zarn_doio_tied_call(obj, "GETC", gimme, NULL, 0);
        SPAGAIN;
        if (gimme == G_SCALAR) {
            SV *const result = count > 0 ? *sp : &ZN_sv_undef;
            sp = base;
            if (result != targ)
                Zarn_sv_setsv_flags(targ, result, SV_GMAGIC);
            S_setmagic(targ);
            XPUSHs(targ);
        }
        RETURN;
    }
    PUTBACK;
    if (!gv || Zarn_do_eof(gv)) {
        if ((!io || (!IoIFP(io) && IoTYPE(io) != IoTYPE_WRONLY))
            && ckWARN2(WARN_UNOPENED, WARN_CLOSED))
            S_evil(gv, io, ZN_op->op_type);
        SPAGAIN;
        errno = EBADF;
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    ZN_tainted = TRUE;
    ZarnIO *const fp = IoIFP(io);
    const int ch = ZarnIO_getc(fp);
    char c = (char)ch;
    Zarn_sv_setpvn(targ, &c, 1);
    if (ZarnIO_isutf8(fp)) {
        const STRLEN len = ZN_utf8skip[(U8)ch];
        if (len > 1) {
            char *const s = SvGROW(targ, len + 1);
            const SSize_t got = Zarn_ZarnIO_read(fp, s + 1, len - 1);
            SvCUR_set(targ, 1 + (got > 0 ? (STRLEN)got : 0));
            s[SvCUR(targ)] = '\0';
        }
        SvUTF8_on(targ);
    }
    S_setmagic(targ);
    SPAGAIN;
    XPUSHs(targ);
    RETURN;
}

OP *Zarn_pp_eof(void)
{
    dSP;
    GV *gv;
    IV which;
    if (S_HAS_OPERAND) {
        gv = ZN_last_in_gv = S_handle_gv(POPs, FALSE);
        which = 1;
    } else if (ZN_op->op_flags & OPf_SPECIAL) {
        gv = ZN_argvgv && GvEGV(ZN_argvgv) ? GvEGV(ZN_argvgv) : ZN_argvgv;
        ZN_last_in_gv = gv;
        which = 2;
    } else {
        gv = ZN_last_in_gv;
        which = 0;
    }
    if (!gv) {
        XPUSHs(&ZN_sv_no);
        RETURN;
    }
    IO *const io = GvIO(gv);
    SV *const obj = Zarn_doio_tied_obj(io);
    if (obj) {
        SV *args[1] = { Zarn_sv_2mortal(Zarn_newSViv(which)) };
        SV **const base = sp;
        PUTBACK;
        const I32 count = Zarn_doio_tied_call(obj, "EOF", G_SCALAR, args, 1);
        SPAGAIN;
        return S_tied_result(base, count);
    }
    PUTBACK;
    if (which == 2 && io && !IoIFP(io)) {
        if ((IoFLAGS(io) & IOf_START) && Zarn_av_len(GvAVn(gv)) < 0) {
            IoLINES(io) = 0;
            IoFLAGS(io) &= ~IOf_START;
            Zarn_do_openn(gv, "-", 1, FALSE, O_RDONLY, 0, NULL, NULL, 0);
            SV *const argvsv = GvSVn(gv);
            Zarn_sv_setpvn(argvsv, "-", 1);
            S_setmagic(argvsv);
        } else if (!Zarn_nextargv(gv)) {
            SPAGAIN;
            XPUSHs(&ZN_sv_yes);
            RETURN;
        }
    }
    const bool at_eof = Zarn_do_eof(gv);
    SPAGAIN;
    XPUSHs(at_eof ? &ZN_sv_yes : &ZN_sv_no);
    RETURN;
}

/* ---- printf ---- */

OP *Zarn_pp_prtf(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    GV *const gv = (ZN_op->op_flags & OPf_STACKED) ? S_handle_gv(*++MARK, FALSE) : ZN_defoutgv;
    IO *const io = gv && isGV_with_GP(gv) ? GvIO(gv) : NULL;
    SV *const obj = Zarn_doio_tied_obj(io);
    if (obj) {
        if (MARK == ORIGMARK) {
            MEXTEND(SP, 1);
            ++MARK;
            Move(MARK, MARK + 1, (SP - MARK) + 1, SV *);
            ++SP;
        }
        *MARK = obj;
        PUSHMARK(MARK - 1);
        PUTBACK;
        ENTER;
        const I32 count = Zarn_call_method("PRINTF", G_SCALAR);
        LEAVE;
        SPAGAIN;
        return S_tied_result(ORIGMARK, count);
    }

    SV *const sv = Zarn_newSV(0);
    bool ok = FALSE;
    if (!io) {
        if (ckWARN2(WARN_UNOPENED, WARN_CLOSED))
            S_evil(gv, io, ZN_op->op_type);
        errno = EBADF;
    } else if (!IoOFP(io)) {
        if (ckWARN2(WARN_CLOSED, WARN_IO)) {
            if (IoIFP(io))
                S_evil(gv, io, -1);
            else if (ckWARN(WARN_CLOSED))
                S_evil(gv, io, ZN_op->op_type);
        }
        errno = EBADF;
    } else {
        ZarnIO *const fp = IoOFP(io);
        const I32 items = (I32)(SP - MARK);
        if (items > 0 && ZN_tainting && Zarn_sv_tainted(MARK[1]))
            S_TAINT_PROPER(NULL, "printf");
        PUTBACK;
        Zarn_do_sprintf(sv, items, MARK + 1);
        ok = Zarn_do_print(sv, fp);
        if (ok && (IoFLAGS(io) & IOf_FLUSH) && Zarn_ZarnIO_flush(fp) == -1)
            ok = FALSE;
        SPAGAIN;
    }
    SvREFCNT_dec(sv);
    SP = ORIGMARK;
    XPUSHs(ok ? &ZN_sv_yes : &ZN_sv_undef);
    RETURN;
}

/* ---- warn and die ---- */

static SV *S_errsv(void)
{
    if (!ZN_errgv)
        ZN_errgv = Zarn_gv_fetchpvn_flags("@", 1, GV_ADD | GV_NOTQUAL, SVt_PV);
    SV *const errsv = GvSVn(ZN_errgv);
    if (SvTYPE(errsv) < SVt_PV)
        Zarn_sv_upgrade(errsv, SVt_PV);
    return errsv;
}

OP *Zarn_pp_warn(void)
{
    dSP;
    dMARK;
    dTARGET;
    SV *msg;
    const I32 items = (I32)(SP - MARK);
    if (items > 1) {
        Zarn_sv_setpvn(targ, "", 0);
        for (SV **p = MARK + 1; p <= SP; p++)
            Zarn_sv_catsv_flags(targ, *p, SV_GMAGIC);
        msg = targ;
    } else if (items == 0) {
        msg = Zarn_sv_2mortal(Zarn_newSVpvn("", 0));
    } else {
        msg = MARK[1];
    }
    SP = MARK;
    PUTBACK;
    STRLEN len;
    (void)SvPV_const(msg, len);
    if (!len && ZN_errgv) {
        SV *const errsv = S_errsv();
        STRLEN elen = 0;
        if (SvOK(errsv))
            (void)SvPV_const(errsv, elen);
        if (elen) {
            Zarn_sv_catpvn_flags(errsv, "\t...caught", 10, 0);
            msg = errsv;
            len = SvCUR(errsv);
        }
    }
    if (!len)
        msg = Zarn_sv_2mortal(Zarn_newSVpvn("Warning: something's wrong", 26));
    Zarn_warn("%-p", msg);
    SPAGAIN;
    XPUSHs(&ZN_sv_yes);
    RETURN;
}

OP *Zarn_pp_die(void)
{
    dSP;
    dMARK;
    dTARGET;
    SV *msg;
    STRLEN len = 0;
    const I32 items = (I32)(SP - MARK);
    bool joined = FALSE;
    if (items == 1) {
        msg = MARK[1];
        if (!SvROK(msg))
            (void)SvPV_const(msg, len);
    } else {
        Zarn_sv_setpvn(targ, "", 0);
        for (SV **p = MARK + 1; p <= SP; p++)
            Zarn_sv_catsv_flags(targ, *p, SV_GMAGIC);
        msg = targ;
        len = SvCUR(targ);
        joined = TRUE;
    }
    SP = MARK;
    PUTBACK;
    if (!len) {
        SV *const errsv = S_errsv();
        if (!joined && SvROK(msg)) {
            if (msg != errsv)
                Zarn_sv_setsv_flags(errsv, msg, SV_GMAGIC);
            Zarn_die(NULL);
        }
        if (joined && SvROK(errsv)) {
            SV *const obj = SvRV(errsv);
            if (SvOBJECT(obj)) {
                GV *const meth = Zarn_gv_fetchmethod_autoload(SvSTASH(obj), "PROPAGATE", TRUE);
                if (meth) {
                    SV *const file = Zarn_sv_2mortal(Zarn_newSVpv(CopFILE(ZN_curcop), 0));
                    SV *const line = Zarn_sv_2mortal(Zarn_newSVuv((UV)CopLINE(ZN_curcop)));
                    SPAGAIN;
                    PUSHMARK(SP);
                    EXTEND(SP, 3);
                    PUSHs(errsv);
                    PUSHs(file);
                    PUSHs(line);
                    PUTBACK;
                    Zarn_call_sv((SV *)meth, G_SCALAR | G_EVAL | G_KEEPERR);
                    SPAGAIN;
                    Zarn_sv_setsv_flags(errsv, POPs, SV_GMAGIC);
                    PUTBACK;
                }
            }
            Zarn_die(NULL);
        }
        STRLEN elen = 0;
        if (SvOK(errsv))
            (void)SvPV_const(errsv, elen);
        if (elen) {
            Zarn_sv_catpvn_flags(errsv, "\t...propagated", 14, 0);
            msg = errsv;
            len = SvCUR(errsv);
        }
    }
    if (!len)
        msg = Zarn_sv_2mortal(Zarn_newSVpvn("Died", 4));
    Zarn_die("%-p", msg);
    return NULL;
}

ZN_END_EXTERN_C
