/* scalar.cpp: the "scalar" I/O layer, a handle whose file is the string of
 * a scalar variable (open($fh, "<", \$text)).
 *
 * The content is the scalar's string buffer taken as bytes; its UTF-8 flag
 * is neither read nor changed.  The string's length is the file's length:
 * a seek past the end only records the position, and the write that lands
 * there fills the gap with NULs.
 */
#include "zarn.h"

#include <errno.h>
#include <string.h>

ZN_START_EXTERN_C

typedef struct {
    ZarnIOLayer base;           /* the layer head: next, funcs, flags */
    SV *var;                    /* counted: the scalar holding the content */
    Off_t posn;                 /* offset of the next read or write */
} ZarnIOScalar;

#define SELF(f) ZarnIOSelf(f, ZarnIOScalar)

static const char S_no_modify[] = "Modification of a read-only value attempted";

static void S_layer_warn(const char *msg)
{
    if (ckWARN(WARN_LAYER))
        Zarn_warner(packWARN(WARN_LAYER), "%s", msg);
}

/* the string's length after get-magic, without forcing a string form */
static STRLEN S_len(SV *sv)
{
    SvGETMAGIC(sv);
    return SvPOK(sv) ? SvCUR(sv) : 0;
}

static IV ZarnIOScalar_pushed(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    ZarnIOScalar *s = SELF(f);
    if (arg && SvOK(arg)) {
        if (SvROK(arg)) {
            SV *const var = SvRV(arg);
            if (SvREADONLY(var) && mode && *mode != 'r') {
                S_layer_warn(S_no_modify);
                errno = EINVAL;
                return -1;
            }
            s->var = SvREFCNT_inc_simple(var);
            SvGETMAGIC(s->var);
            if (!SvPOK(s->var) && SvOK(s->var))
                { STRLEN l; (void)SvPV_nomg_const(s->var, l); }
        }
        else {
            STRLEN len;
            const char *const name = SvPV_const(arg, len);
            GV *const gv = Zarn_gv_fetchpvn_flags(name, len, GV_ADD | GV_ADDMULTI, SVt_PV);
            s->var = SvREFCNT_inc_simple(GvSVn(gv));
        }
    }
    else {
        s->var = Zarn_newSVpvn("", 0);
    }
    if (SvTYPE(s->var) < SVt_PV)
        Zarn_sv_upgrade(s->var, SVt_PV);
    const IV code = ZarnIOBase_pushed(f, mode, NULL, tab);
    if (!SvOK(s->var) || (ZarnIOBase(f)->flags & ZARNIO_FLAG_TRUNCATE)) {
        if (!SvREADONLY(s->var)) {
            if (!SvPVX(s->var))
                Zarn_sv_grow(s->var, 1);
            SvCUR_set(s->var, 0);
            *SvPVX(s->var) = '\0';
            SvPOK_only(s->var);
        }
    }
    s->posn = (ZarnIOBase(f)->flags & ZARNIO_FLAG_APPEND) ? (Off_t)S_len(s->var) : 0;
    SvSETMAGIC(s->var);
    return code;
}

static IV ZarnIOScalar_popped(ZarnIO *f)
{
    ZarnIOScalar *s = SELF(f);
    if (s->var) {
        SvREFCNT_dec(s->var);
        s->var = NULL;
    }
    return 0;
}

static ZarnIO *ZarnIOScalar_open(ZarnIOLayerFuncs *self, ZarnIOLayerList *layers, IV n,
                                 const char *mode, int fd, int imode, int perm,
                                 ZarnIO *f, int narg, SV **args)
{
    SV *arg = narg > 0 ? args[0] : ZarnIO_arg_fetch(layers, n);
    if (!arg || !(SvROK(arg) || SvPOK(arg))) {
        errno = EINVAL;
        return NULL;
    }
    if (!f)
        f = ZarnIO_allocate();
    if ((f = ZarnIO_push(f, self, mode, arg)))
        ZarnIOBase(f)->flags |= ZARNIO_FLAG_OPEN;
    return f;
}

static SV *ZarnIOScalar_arg(ZarnIO *f, ZarnIOCloneParams *param, int flags)
{
    ZarnIOScalar *s = SELF(f);
    SV *var = s->var;
    if (flags & 1)
        var = ZarnIO_sv_dup(var, param);
    else if (flags & 2)
        var = Zarn_newSVsv(var);
    else
        SvREFCNT_inc_simple_void(var);
    return Zarn_newRV_noinc(var);
}

static IV ZarnIOScalar_fileno(ZarnIO *f)
{
    return -1;
}

static ZarnIO *ZarnIOScalar_dup(ZarnIO *f, ZarnIO *o, ZarnIOCloneParams *param, int flags)
{
    f = ZarnIOBase_dup(f, o, param, flags);
    if (f)
        SELF(f)->posn = SELF(o)->posn;
    return f;
}

static SSize_t ZarnIOScalar_read(ZarnIO *f, void *vbuf, Size_t count)
{
    if (!f || !*f)
        return 0;
    if (!(ZarnIOBase(f)->flags & ZARNIO_FLAG_CANREAD)) {
        ZarnIOBase(f)->flags |= ZARNIO_FLAG_ERROR;
        errno = EBADF;
        return 0;
    }
    ZarnIOScalar *s = SELF(f);
    SV *const sv = s->var;
    SvGETMAGIC(sv);
    if (!SvPOK(sv))
        return 0;
    const STRLEN len = SvCUR(sv);
    if (s->posn >= (Off_t)len)
        return 0;
    STRLEN got = len - (STRLEN)s->posn;
    if (got > count)
        got = count;
    memcpy(vbuf, SvPVX(sv) + s->posn, got);
    s->posn += got;
    return (SSize_t)got;
}

static SSize_t ZarnIOScalar_write(ZarnIO *f, const void *vbuf, Size_t count)
{
    if (!(ZarnIOBase(f)->flags & ZARNIO_FLAG_CANWRITE))
        return 0;
    ZarnIOScalar *s = SELF(f);
    SV *const sv = s->var;
    /* a read-only value opened "r+" is refused like a handle that cannot write */
    if (SvREADONLY(sv)) {
        errno = EBADF;
        return 0;
    }
    SvGETMAGIC(sv);
    if (!SvPOK(sv)) {
        if (SvOK(sv))
            { STRLEN l; (void)SvPV_force_nomg(sv, l); }
        else {
            Zarn_sv_grow(sv, 1);
            SvCUR_set(sv, 0);
            *SvPVX(sv) = '\0';
        }
    }
    const STRLEN len = SvCUR(sv);
    Off_t offset;
    if (ZarnIOBase(f)->flags & ZARNIO_FLAG_APPEND) {
        offset = (Off_t)len;
        s->posn = offset + count;
    }
    else {
        offset = s->posn;
        s->posn += count;
    }
    if ((Off_t)len < offset + (Off_t)count) {
        if ((unsigned long long)(offset + count) >= 0xFFFFFFFFULL) {
            ZarnIOBase(f)->flags |= ZARNIO_FLAG_ERROR;
            errno = EFBIG;
            s->posn = offset;
            return -1;
        }
    }
    char *const dst = SvGROW(sv, (STRLEN)(offset + count) + 1);
    if (offset > (Off_t)len)
        memset(dst + len, 0, (size_t)(offset - len));  /* a hole left by shortening */
    Move((const char *)vbuf, dst + offset, count, char);
    if (s->posn > (Off_t)SvCUR(sv)) {
        SvCUR_set(sv, (STRLEN)s->posn);
        dst[s->posn] = '\0';
    }
    SvPOK_on(sv);
    SvSETMAGIC(sv);
    return (SSize_t)count;
}

static IV ZarnIOScalar_seek(ZarnIO *f, Off_t offset, int whence)
{
    ZarnIOScalar *s = SELF(f);
    SV *const sv = s->var;
    const STRLEN len = S_len(sv);
    Off_t pos;
    switch (whence) {
    case SEEK_SET: pos = offset; break;
    case SEEK_CUR: pos = s->posn + offset; break;
    case SEEK_END: pos = (Off_t)len + offset; break;
    default: pos = s->posn; break;
    }
    if (pos < 0) {
        S_layer_warn("Offset outside string");
        errno = EINVAL;
        return -1;
    }
    if (pos >= (Off_t)0xFFFFFFFFLL) {
        errno = EINVAL;
        return -1;
    }
    /* the position alone moves: growing the buffer here would let one seek
     * allocate gigabytes, and Write fills the gap when it lands past the end */
    if (!SvREADONLY(sv) && !SvPVX(sv)) {
        Zarn_sv_grow(sv, 1);
        SvCUR_set(sv, 0);
        *SvPVX(sv) = '\0';
    }
    s->posn = pos;
    if (!SvREADONLY(sv))
        SvPOK_on(sv);
    return 0;
}

static Off_t ZarnIOScalar_tell(ZarnIO *f)
{
    return SELF(f)->posn;
}

static IV ZarnIOScalar_close(ZarnIO *f)
{
    const IV code = ZarnIOBase_close(f);
    ZarnIOBase(f)->flags &= ~(ZARNIO_FLAG_RDBUF | ZARNIO_FLAG_WRBUF);
    return code;
}

static IV ZarnIOScalar_flush(ZarnIO *f)
{
    return 0;
}

static IV ZarnIOScalar_fill(ZarnIO *f)
{
    return -1;
}

static STDCHAR *ZarnIOScalar_get_base(ZarnIO *f)
{
    ZarnIOScalar *s = SELF(f);
    if (!(ZarnIOBase(f)->flags & ZARNIO_FLAG_CANREAD))
        return NULL;
    SvGETMAGIC(s->var);
    if (!SvPOK(s->var) && !SvREADONLY(s->var)) {
        if (SvOK(s->var))
            { STRLEN l; (void)SvPV_force_nomg(s->var, l); }
        else {
            Zarn_sv_grow(s->var, 1);
            SvCUR_set(s->var, 0);
            *SvPVX(s->var) = '\0';
            SvPOK_on(s->var);
        }
    }
    return (STDCHAR *)SvPVX(s->var);
}

static STDCHAR *ZarnIOScalar_get_ptr(ZarnIO *f)
{
    if (!(ZarnIOBase(f)->flags & ZARNIO_FLAG_CANREAD))
        return NULL;
    STDCHAR *const base = ZarnIOScalar_get_base(f);
    return base ? base + SELF(f)->posn : NULL;
}

static SSize_t ZarnIOScalar_get_cnt(ZarnIO *f)
{
    if (!(ZarnIOBase(f)->flags & ZARNIO_FLAG_CANREAD))
        return 0;
    ZarnIOScalar *s = SELF(f);
    const STRLEN len = S_len(s->var);
    return (Off_t)len > s->posn ? (SSize_t)(len - (STRLEN)s->posn) : 0;
}

static SSize_t ZarnIOScalar_bufsiz(ZarnIO *f)
{
    if (!(ZarnIOBase(f)->flags & ZARNIO_FLAG_CANREAD))
        return 0;
    return (SSize_t)S_len(SELF(f)->var);
}

static void ZarnIOScalar_set_ptrcnt(ZarnIO *f, STDCHAR *ptr, SSize_t cnt)
{
    ZarnIOScalar *s = SELF(f);
    const STRLEN len = S_len(s->var);
    s->posn = (Off_t)len - cnt;
}

ZarnIOLayerFuncs ZarnIO_scalar = {
    sizeof(ZarnIOLayerFuncs),
    "scalar",
    sizeof(ZarnIOScalar),
    ZARNIO_KIND_RAW | ZARNIO_KIND_BUFFERED,
    ZarnIOScalar_pushed,
    ZarnIOScalar_popped,
    ZarnIOScalar_open,
    ZarnIOBase_binmode,
    ZarnIOScalar_arg,
    ZarnIOScalar_fileno,
    ZarnIOScalar_dup,
    ZarnIOScalar_read,
    NULL,                       /* the layer system's own unread */
    ZarnIOScalar_write,
    ZarnIOScalar_seek,
    ZarnIOScalar_tell,
    ZarnIOScalar_close,
    ZarnIOScalar_flush,
    ZarnIOScalar_fill,
    ZarnIOBase_eof,
    ZarnIOBase_error,
    ZarnIOBase_clearerr,
    ZarnIOBase_setlinebuf,
    ZarnIOScalar_get_base,
    ZarnIOScalar_bufsiz,
    ZarnIOScalar_get_ptr,
    ZarnIOScalar_get_cnt,
    ZarnIOScalar_set_ptrcnt,
};

void boot_ZarnIO__scalar(CV *cv)
{
    dXSARGS;
    (void)cv;
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "0.08", 4);
    ZarnIO_define_layer(&ZarnIO_scalar);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C
