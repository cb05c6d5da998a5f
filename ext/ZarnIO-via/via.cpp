/* via.cpp: the "via" I/O layer, whose operations are methods of a package
 * written in the language (":via(Package)").
 *
 * Each method is looked up once per handle and cached, so a method
 * defined after the first lookup is not seen.  Methods get the layers
 * below as a handle: a generated glob with no name in the symbol table,
 * whose streams are pointed at the lower layer before every call.
 */
#include "zarn.h"
#include "zarnio_call.h"

#include <errno.h>
#include <stdarg.h>
#include <string.h>

ZN_START_EXTERN_C

typedef struct {
    ZarnIOLayer base;
    HV *stash;
    SV *obj;                    /* the class name, then the object PUSHED or an open made */
    SV *var;                    /* the string the last FILL returned */
    SSize_t cnt;                /* bytes of var not consumed yet */
    IO *io;                     /* the IO of the glob below */
    SV *fh;                     /* reference to that glob */
    CV *mPUSHED, *mPOPPED, *mOPEN, *mFDOPEN, *mSYSOPEN, *mGETARG, *mFILENO, *mREAD,
       *mWRITE, *mFILL, *mCLOSE, *mSEEK, *mTELL, *mUNREAD, *mFLUSH, *mSETLINEBUF,
       *mCLEARERR, *mERROR, *mEOF, *mBINMODE, *mUTF8;
} ZarnIOVia;

static_assert(sizeof(void *) != 4 || sizeof(ZarnIOVia) == 120, "via layer record size");

#define SELF(f) ZarnIOSelf(f, ZarnIOVia)
#define MISSING ((CV *)-1)

static CV *S_fetchmethod(ZarnIOVia *s, const char *name)
{
    if (!s->stash)
        return MISSING;
    GV *const gv = Zarn_gv_fetchmeth(s->stash, name, strlen(name), 0);
    if (gv && SvTYPE(gv) == SVt_PVGV && GvCV(gv))
        return GvCV(gv);
    return MISSING;
}

/* the handle methods get for the layers below */
static SV *S_lower_handle(ZarnIO *f)
{
    ZarnIOVia *s = SELF(f);
    if (!s->fh) {
        GV *const gv = Zarn_newGVgen(HvNAME(s->stash) ? HvNAME(s->stash) : "ZarnIO::via");
        s->io = GvIOn(gv);
        s->fh = Zarn_newRV((SV *)gv);
        /* nameless: the glob lives as long as the layer, not the package */
        if (GvSTASH(gv))
            (void)Zarn_hv_delete(GvSTASH(gv), GvNAME(gv), (I32)GvNAMELEN(gv), G_DISCARD);
    }
    IoIFP(s->io) = ZarnIONext(f);
    IoOFP(s->io) = ZarnIONext(f);
    IoTYPE(s->io) = IoTYPE_RDWR;
    return s->fh;
}

/* Calls a method with the object, the arguments (ended by NULL) and the
 * lower handle.  NULL when the package has no such method; otherwise the
 * result (a temporary of the caller's statement) or undef. */
static SV *S_method(ZarnIO *f, const char *name, CV **slot, I32 flags, ...)
{
    ZarnIOVia *s = SELF(f);
    if (!s->obj)
        return NULL;
    if (!*slot)
        *slot = S_fetchmethod(s, name);
    if (*slot == MISSING)
        return NULL;
    SV *result = &ZN_sv_undef;
    va_list ap;
    va_start(ap, flags);
    ZARNIO_CALL_ENTER();
    {
        dSP;
        PUSHMARK(SP);
        XPUSHs(s->obj);
        SV *arg;
        while ((arg = va_arg(ap, SV *)))
            XPUSHs(arg);
        if (*ZarnIONext(f)) {
            SV *const fh = S_lower_handle(f);
            XPUSHs(fh);
        }
        else
            ZarnIO_debug("No next\n");
        PUTBACK;
        const I32 count = Zarn_call_sv((SV *)*slot, flags);
        SPAGAIN;
        if (count) {
            result = *SP;
            SP -= count;
        }
        PUTBACK;
    }
    ZARNIO_CALL_LEAVE();
    va_end(ap);
    return result;
}

#define METHOD(f, name, fl, ...) S_method(f, #name, &SELF(f)->m##name, fl, __VA_ARGS__)

static IV S_integer(SV *sv)
{
    SvGETMAGIC(sv);
    return SvIV_nomg(sv);
}

static IV ZarnIOVia_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    IV code = ZarnIOBase_pushed(f, mode, NULL, tab);
    if (code)
        return code;
    ZarnIOVia *s = SELF(f);
    if (!arg || !SvOK(arg)) {
        if (ckWARN(WARN_LAYER))
            Zarn_warner(packWARN(WARN_LAYER), "No package specified");
        errno = EINVAL;
        return -1;
    }
    STRLEN len;
    const char *const pkg = SvPV_const(arg, len);
    s->obj = Zarn_newSVpvf("ZarnIO::via::%s", pkg);
    s->stash = Zarn_gv_stashpvn(SvPVX(s->obj), (U32)SvCUR(s->obj), 0);
    if (!s->stash) {
        SvREFCNT_dec(s->obj);
        s->obj = SvREFCNT_inc_simple(arg);
        s->stash = Zarn_gv_stashpvn(pkg, (U32)len, 0);
    }
    if (!s->stash) {
        if (ckWARN(WARN_LAYER))
            Zarn_warner(packWARN(WARN_LAYER), "Cannot find package '%.*s'", (int)len, pkg);
        errno = ENOSYS;
        return -1;
    }
    char buf[8];
    if (!mode)
        mode = ZarnIO_modestr(f, buf);
    SV *result = METHOD(f, PUSHED, G_SCALAR, Zarn_sv_2mortal(Zarn_newSVpv(mode, 0)), (SV *)NULL);
    if (!result) {
        errno = ENOSYS;
        return -1;
    }
    if (SvROK(result) && SvOBJECT(SvRV(result))) {
        SV *const old = s->obj;
        s->obj = Zarn_newSVsv(result);
        SvREFCNT_dec(old);
    }
    else if (SvOK(result)) {
        const IV rc = S_integer(result);
        if (rc)
            return rc;
    }
    ZarnIO *n = ZarnIONext(f);
    SV *const below_utf8 = (ZarnIOValid(n) && ((*n)->flags & ZARNIO_FLAG_UTF8))
                           ? &ZN_sv_yes : &ZN_sv_no;
    result = METHOD(f, UTF8, G_SCALAR, below_utf8, (SV *)NULL);
    if (result && SvTRUE(result))
        (*f)->flags |= ZARNIO_FLAG_UTF8;
    else
        (*f)->flags &= ~ZARNIO_FLAG_UTF8;
    if (!s->mFILL)
        s->mFILL = S_fetchmethod(s, "FILL");
    if (s->mFILL != MISSING)
        (*f)->flags |= ZARNIO_FLAG_FASTGETS;
    else
        (*f)->flags &= ~ZARNIO_FLAG_FASTGETS;
    return 0;
}

static IV ZarnIOVia_popped(ZarnIO *f)
{
    ZarnIOVia *s = SELF(f);
    (void)METHOD(f, POPPED, G_VOID, (SV *)NULL);
    if (s->var) {
        SvREFCNT_dec(s->var);
        s->var = NULL;
    }
    if (s->io) {
        IoIFP(s->io) = NULL;
        IoOFP(s->io) = NULL;
    }
    if (s->fh) {
        SvREFCNT_dec(s->fh);
        s->fh = NULL;
        s->io = NULL;
    }
    if (s->obj) {
        SvREFCNT_dec(s->obj);
        s->obj = NULL;
    }
    s->stash = NULL;
    return 0;
}

static ZarnIO *ZarnIOVia_open(ZarnIOLayerFuncs *self, ZarnIOLayerList *layers, IV n,
                              const char *mode, int fd, int imode, int perm,
                              ZarnIO *f, int narg, SV **args)
{
    if (!f)
        f = ZarnIO_allocate();
    if (!f || !ZarnIO_push(f, self, mode, ZarnIO_arg_fetch(layers, n)))
        return NULL;
    ZarnIOVia *s = SELF(f);
    SV *result = NULL;
    if (fd >= 0)
        result = METHOD(f, FDOPEN, G_SCALAR, Zarn_sv_2mortal(Zarn_newSViv(fd)), (SV *)NULL);
    else if (narg > 0) {
        if (*mode == '#')
            result = METHOD(f, SYSOPEN, G_SCALAR, args[0], Zarn_sv_2mortal(Zarn_newSViv(imode)),
                            Zarn_sv_2mortal(Zarn_newSViv(perm)), (SV *)NULL);
        else
            result = METHOD(f, OPEN, G_SCALAR, args[0], (SV *)NULL);
    }
    if (result) {
        if (SvROK(result) && SvOBJECT(SvRV(result))) {
            SV *const old = s->obj;
            s->obj = Zarn_newSVsv(result);
            SvREFCNT_dec(old);
            return f;
        }
        if (SvTRUE(result))
            return f;
        ZarnIO_pop(f);
        return NULL;
    }
    /* open the layers named below this one underneath it */
    IV m = n - 1;
    ZarnIOLayerFuncs *tab = NULL;
    for (; m >= 0; m--) {
        tab = ZarnIO_layer_fetch(layers, m, NULL);
        if (tab && tab->Open)
            break;
    }
    if (m < 0) {
        ZarnIO_debug("Nothing to open with");
        ZarnIO_pop(f);
        return NULL;
    }
    ZarnIO *below = ZarnIONext(f);
    if ((*tab->Open)(tab, layers, m, mode, fd, imode, perm, below, narg, args)) {
        ZarnIO_debug("Opened with %s => %p->%p\n", tab->name, (void *)f, (void *)*below);
        if (m + 1 < n && ZarnIO_apply_layera(below, mode, layers, m + 1, n) != 0) {
            Zarn_ZarnIO_close(f);
            return NULL;
        }
        return f;
    }
    ZarnIO_debug("Open fail %s => %p->%p\n", tab->name, (void *)f, (void *)*below);
    ZarnIO_pop(f);
    return NULL;
}

static IV ZarnIOVia_binmode(ZarnIO *f)
{
    SV *result = METHOD(f, BINMODE, G_SCALAR, (SV *)NULL);
    if (!result || !SvOK(result)) {
        ZarnIO_pop(f);
        return 0;
    }
    return S_integer(result);
}

static SV *ZarnIOVia_getarg(ZarnIO *f, ZarnIOCloneParams *param, int flags)
{
    SV *result = METHOD(f, GETARG, G_SCALAR, (SV *)NULL);
    /* a value the caller owns: the pushed copy reads it as a package name */
    return result ? Zarn_newSVsv(result) : NULL;
}

static IV ZarnIOVia_fileno(ZarnIO *f)
{
    SV *result = METHOD(f, FILENO, G_SCALAR, (SV *)NULL);
    return result ? S_integer(result) : Zarn_ZarnIO_fileno(ZarnIONext(f));
}

static ZarnIO *ZarnIOVia_dup(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags)
{
    return ZarnIOBase_dup(f, o, param, flags);
}

static SSize_t ZarnIOVia_read(ZarnIO *f, void *vbuf, Size_t count)
{
    ZarnIOVia *s = SELF(f);
    if (!((*f)->flags & ZARNIO_FLAG_CANREAD))
        return 0;
    if ((*f)->flags & ZARNIO_FLAG_FASTGETS)
        return ZarnIOBase_read(f, vbuf, count);
    SV *const buf = Zarn_sv_2mortal(Zarn_newSV(count ? count : 1));
    Zarn_sv_setpvn(buf, "", 0);
    (void)s;
    SV *result = METHOD(f, READ, G_SCALAR, buf, Zarn_sv_2mortal(Zarn_newSViv((IV)count)),
                        (SV *)NULL);
    if (!result)
        return 0;
    IV rd = S_integer(result);
    if (rd < 0) {
        (*f)->flags |= ZARNIO_FLAG_ERROR;
        return -1;
    }
    /* never more than asked for, nor more than READ put in its buffer */
    STRLEN have = 0;
    const char *p = SvOK(buf) ? SvPV(buf, have) : "";
    if ((Size_t)rd > count)
        rd = (IV)count;
    if ((STRLEN)rd > have)
        rd = (IV)have;
    if (rd)
        memcpy(vbuf, p, (size_t)rd);
    return (SSize_t)rd;
}

static SSize_t ZarnIOVia_unread(ZarnIO *f, const void *vbuf, Size_t count)
{
    SV *result = METHOD(f, UNREAD, G_SCALAR,
                        Zarn_sv_2mortal(Zarn_newSVpvn((const char *)vbuf, count)), (SV *)NULL);
    if (result)
        return (SSize_t)S_integer(result);
    return ZarnIOBase_unread(f, vbuf, count);
}

static SSize_t ZarnIOVia_write(ZarnIO *f, const void *vbuf, Size_t count)
{
    if (!((*f)->flags & ZARNIO_FLAG_CANWRITE))
        return 0;
    /* a temporary: a WRITE that dies must not leak it */
    SV *const copy = Zarn_sv_2mortal(Zarn_newSVpvn((const char *)vbuf, count));
    SV *result = METHOD(f, WRITE, G_SCALAR, copy, (SV *)NULL);
    return result ? (SSize_t)S_integer(result) : -1;
}

static IV ZarnIOVia_seek(ZarnIO *f, Off_t offset, int whence)
{
    SV *result = METHOD(f, SEEK, G_SCALAR, Zarn_sv_2mortal(Zarn_newSVnv((NV)offset)),
                        Zarn_sv_2mortal(Zarn_newSViv(whence)), (SV *)NULL);
    return result ? S_integer(result) : -1;
}

static Off_t ZarnIOVia_tell(ZarnIO *f)
{
    SV *result = METHOD(f, TELL, G_SCALAR, (SV *)NULL);
    if (!result)
        return (Off_t)-1;
    SvGETMAGIC(result);
    if (SvNOK(result))
        return (Off_t)SvNVX(result);
    return (Off_t)SvIV_nomg(result);
}

static IV ZarnIOVia_close(ZarnIO *f)
{
    IV code = ZarnIOBase_close(f);
    SV *result = METHOD(f, CLOSE, G_SCALAR, (SV *)NULL);
    if (result) {
        const IV rc = S_integer(result);
        if (rc)
            code = rc;
    }
    (*f)->flags &= ~(ZARNIO_FLAG_RDBUF | ZARNIO_FLAG_WRBUF);
    return code;
}

static IV ZarnIOVia_flush(ZarnIO *f)
{
    ZarnIOVia *s = SELF(f);
    SV *result = METHOD(f, FLUSH, G_SCALAR, (SV *)NULL);
    if (s->var && s->cnt > 0) {
        SvREFCNT_dec(s->var);
        s->var = NULL;
        s->cnt = 0;
    }
    return result ? S_integer(result) : 0;
}

static IV ZarnIOVia_fill(ZarnIO *f)
{
    ZarnIOVia *s = SELF(f);
    if (!((*f)->flags & ZARNIO_FLAG_CANREAD))
        return -1;
    SV *result = METHOD(f, FILL, G_SCALAR, (SV *)NULL);
    if (s->var) {
        SvREFCNT_dec(s->var);
        s->var = NULL;
    }
    s->cnt = 0;
    if (result) {
        SvGETMAGIC(result);
        if (SvOK(result)) {
            STRLEN len;
            const char *p = SvPV_nomg(result, len);
            s->var = Zarn_newSVpvn(p, len);
            s->cnt = (SSize_t)len;
            return 0;
        }
    }
    (*f)->flags |= ZARNIO_FLAG_EOF;
    return -1;
}

static IV ZarnIOVia_eof(ZarnIO *f)
{
    SV *result = METHOD(f, EOF, G_SCALAR, (SV *)NULL);
    return result ? S_integer(result) : ZarnIOBase_eof(f);
}

static IV ZarnIOVia_error(ZarnIO *f)
{
    SV *result = METHOD(f, ERROR, G_SCALAR, (SV *)NULL);
    return result ? S_integer(result) : ZarnIOBase_error(f);
}

static void ZarnIOVia_clearerr(ZarnIO *f)
{
    (void)METHOD(f, CLEARERR, G_VOID, (SV *)NULL);
    ZarnIOBase_clearerr(f);
}

static void ZarnIOVia_setlinebuf(ZarnIO *f)
{
    (void)METHOD(f, SETLINEBUF, G_VOID, (SV *)NULL);
    ZarnIOBase_setlinebuf(f);
}

static bool S_has_buffer(ZarnIO *f)
{
    return ((*f)->flags & ZARNIO_FLAG_CANREAD) && SELF(f)->var;
}

static STDCHAR *ZarnIOVia_get_base(ZarnIO *f)
{
    return S_has_buffer(f) ? (STDCHAR *)SvPVX(SELF(f)->var) : NULL;
}

static SSize_t ZarnIOVia_bufsiz(ZarnIO *f)
{
    return S_has_buffer(f) ? (SSize_t)SvCUR(SELF(f)->var) : 0;
}

static STDCHAR *ZarnIOVia_get_ptr(ZarnIO *f)
{
    if (!S_has_buffer(f))
        return NULL;
    ZarnIOVia *s = SELF(f);
    return (STDCHAR *)SvPVX(s->var) + SvCUR(s->var) - s->cnt;
}

static SSize_t ZarnIOVia_get_cnt(ZarnIO *f)
{
    return S_has_buffer(f) ? SELF(f)->cnt : 0;
}

static void ZarnIOVia_set_ptrcnt(ZarnIO *f, STDCHAR *ptr, SSize_t cnt)
{
    ZarnIOVia *s = SELF(f);
    (void)ptr;
    if (cnt < 0)
        cnt = 0;
    if (s->var && cnt > (SSize_t)SvCUR(s->var))
        cnt = (SSize_t)SvCUR(s->var);
    s->cnt = cnt;
}

ZarnIOLayerFuncs ZarnIO_object = {
    sizeof(ZarnIOLayerFuncs),
    "via",
    sizeof(ZarnIOVia),
    ZARNIO_KIND_BUFFERED | ZARNIO_KIND_DESTRUCT,
    ZarnIOVia_pushed,
    ZarnIOVia_popped,
    ZarnIOVia_open,
    ZarnIOVia_binmode,
    ZarnIOVia_getarg,
    ZarnIOVia_fileno,
    ZarnIOVia_dup,
    ZarnIOVia_read,
    ZarnIOVia_unread,
    ZarnIOVia_write,
    ZarnIOVia_seek,
    ZarnIOVia_tell,
    ZarnIOVia_close,
    ZarnIOVia_flush,
    ZarnIOVia_fill,
    ZarnIOVia_eof,
    ZarnIOVia_error,
    ZarnIOVia_clearerr,
    ZarnIOVia_setlinebuf,
    ZarnIOVia_get_base,
    ZarnIOVia_bufsiz,
    ZarnIOVia_get_ptr,
    ZarnIOVia_get_cnt,
    ZarnIOVia_set_ptrcnt,
};

void boot_ZarnIO__via(CV *cv)
{
    dXSARGS;
    (void)cv;
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "0.09", 4);
    ZarnIO_define_layer(&ZarnIO_object);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C
