/* zarnio_sv.cpp: the parts of the layer system that meet interpreter
 * values: layer arguments, layer lookup by reference, the open pragma's
 * layers, loading layer modules, the layer listing and the ZarnIO::Layer
 * functions, and the convenience functions over handles.
 */
#include "zarn.h"
#include <errno.h>
#include "zarnio_int.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

/* ----------------------------------------------------- internal helpers */

void
ZarnIO_sig_despatch(void)
{
    /* delivering with nothing pending is a no-op */
    Zarn_despatch_signals();
}

int
ZarnIO_tainting(void)
{
    return ZN_tainting;
}

void
ZarnIO_where(const char **file, long *line)
{
    *file = NULL;
    *line = 0;
    if (ZN_curcop) {
        *file = CopFILE(ZN_curcop);
        *line = (long)CopLINE(ZN_curcop);
    }
}

void
ZarnIO_oom_exit(void)
{
    static const char msg[] = "Out of memory!\n";
    int fd = -1;
#if defined(GvIOp) && defined(IoOFP)
    if (ZN_stderrgv && isGV(ZN_stderrgv) && GvIOp(ZN_stderrgv) && IoOFP(GvIOp(ZN_stderrgv)))
        fd = Zarn_ZarnIO_fileno(IoOFP(GvIOp(ZN_stderrgv)));
#endif
    if (fd < 0 && ZN_zarnio)
        fd = Zarn_ZarnIO_fileno(&ZN_zarnio[ZARNIO_STDERR_SLOT]);
    if (fd < 0)
        fd = 2;
    ssize_t w = write(fd, msg, sizeof msg - 1);
    (void)w;
    Zarn_my_exit(1);
}

SV *
ZarnIO_new_arg(const char *s, STRLEN len)
{
    return Zarn_newSVpvn(s, len);
}

const char *
ZarnIO_sv_pv(SV *sv, STRLEN *lenp)
{
    STRLEN len;
    const char *s = SvPV(sv, len);
    if (lenp)
        *lenp = len;
    return s;
}

/* The undefined value is immortal: lists that hold it need not count it. */
void
ZarnIO_sv_inc(SV *sv)
{
    if (sv != &ZN_sv_undef)
        SvREFCNT_inc_simple_void(sv);
}

void
ZarnIO_sv_dec(SV *sv)
{
    if (sv != &ZN_sv_undef)
        SvREFCNT_dec(sv);
}

SV *
ZarnIO_undef_sv(void)
{
    return &ZN_sv_undef;
}

SV *
ZarnIO_sv_copy(SV *sv)
{
    return Zarn_newSVsv(sv);
}

/* Loads the layer module through the ZarnIO library module, as a use of
 * that module with the layer name as its import list would.  Warnings
 * raised meanwhile go to the debug log when ZarnIO::Layer::NoWarnings
 * exists.  Returns true when a load was attempted. */
int
ZarnIO_load_layer_module(const char *name, SSize_t len)
{
    if (!ZN_subname)
        return 0;
    if (ZN_in_load_module)
        Zarn_croak("Recursive call to Zarn_load_module in ZarnIO_find_layer");
    ENTER;
    SAVEINT(ZN_in_load_module);
    CV *cv = Zarn_get_cvn_flags("ZarnIO::Layer::NoWarnings", 25, 0);
    if (cv) {
        SAVEGENERICSV(ZN_warnhook);
        ZN_warnhook = (SV *)cv;
        SvREFCNT_inc_simple_void(cv);
    }
    ZN_in_load_module++;
    Zarn_load_module(0, newSVpvs("ZarnIO"), NULL, Zarn_newSVpvn(name, (STRLEN)len), NULL);
    ZN_in_load_module--;
    LEAVE;
    return 1;
}

/* ------------------------------------------------------- layers of opens */

ZarnIOLayerFuncs *
ZarnIO_layer_from_ref(SV *sv)
{
    if (SvTYPE(sv) < SVt_PVAV) {
        ZarnIOLayerFuncs *f = ZarnIO_find_layer("scalar", 6, 1);
        if (!f)
            ZarnIO_layer_warn("Unknown ZarnIO layer \"scalar\"");
        return f;
    }
    switch (SvTYPE(sv)) {
    case SVt_PVAV:
        return ZarnIO_find_layer("Array", 5, 0);
    case SVt_PVHV:
        return ZarnIO_find_layer("Hash", 4, 0);
    case SVt_PVCV:
        return ZarnIO_find_layer("Code", 4, 0);
    default:
        return NULL;
    }
}

#define ZARNIO_HINT_LAYERS_IN  0x40000
#define ZARNIO_HINT_LAYERS_OUT 0x80000

const char *
Zarn_ZarnIO_context_layers(const char *mode)
{
    if (!ZN_curcop)
        return NULL;
    const char *key;
    U32 bit;
    if (!mode || *mode == 'r') {
        key = "open<";
        bit = ZARNIO_HINT_LAYERS_IN;
    }
    else {
        key = "open>";
        bit = ZARNIO_HINT_LAYERS_OUT;
    }
    if (!(CopHINTS_get(ZN_curcop) & bit))
        return NULL;
    SV *layers = Zarn_refcounted_he_fetch(CopHINTHASH(ZN_curcop), NULL, key, 5, 0, 0);
    if (layers && SvOK(layers))
        return SvPV_nolen(layers);
    return NULL;
}

ZarnIOLayerList *
ZarnIO_resolve_layers(const char *layers, const char *mode, int narg, SV **args)
{
    ZarnIOLayerList *def = ZarnIO_default_layers();
    bool is_default = true;
    if (!ZN_zarnio)
        ZarnIO_stdstreams();
    if (narg) {
        SV *arg = args[0];
        if (arg && SvROK(arg) && !SvOBJECT(SvRV(arg))) {
            ZarnIOLayerFuncs *tab = ZarnIO_layer_from_ref(SvRV(arg));
            if (!tab) {
                /* without the layer the open fails: the reference's text
                 * must never become a file name */
                errno = EINVAL;
                return NULL;
            }
            def = ZarnIO_list_alloc();
            ZarnIO_list_push(def, tab, &ZN_sv_undef);
            is_default = false;
        }
    }
    if (!layers || !*layers)
        layers = Zarn_ZarnIO_context_layers(mode);
    if (layers && *layers) {
        ZarnIOLayerList *list = is_default ? ZarnIO_clone_list(def, NULL) : def;
        const bool held = ZarnIO_list_hold(list);
        const int code = ZarnIO_parse_layers(list, layers);
        ZarnIO_list_unhold(list, held);
        if (code == 0)
            return list;
        ZarnIO_list_free(list);
        return NULL;
    }
    if (is_default)
        def->refcnt++;
    return def;
}

/* --------------------------------------------------------------- listing */

AV *
ZarnIO_get_layers(ZarnIO *f)
{
    AV *av = Zarn_newAV();
    if (!ZarnIOValid(f))
        return av;
    for (ZarnIO *c = f; *c; c = ZarnIONext(c)) {
        const ZarnIOLayerFuncs *tab = (*c)->funcs;
        SV *name = (tab && tab->name) ? Zarn_newSVpv(tab->name, 0) : Zarn_newSV(0);
        SV *arg = (tab && tab->Getarg) ? (*tab->Getarg)(c, NULL, 0) : NULL;
        Zarn_av_push(av, name);
        Zarn_av_push(av, arg ? arg : Zarn_newSV(0));
        Zarn_av_push(av, Zarn_newSViv((IV)(*c)->flags));
    }
    return av;
}

SV *
ZarnIO_tab_sv(ZarnIOLayerFuncs *tab)
{
    HV *stash = gv_stashpvs("ZarnIO::Layer", GV_ADD);
    SV *sv = Zarn_newRV_noinc(Zarn_newSViv(PTR2IV(tab)));
    Zarn_sv_bless(sv, stash);
    return sv;
}

/* ------------------------------------------------ ZarnIO::Layer functions */

/* Arguments of a native function: they sit above the mark the caller
 * pushed; the results replace them. */
#define ZIO_dARGS   SV **mark = ZN_stack_base + POPMARK; \
                    I32 items = (I32)(ZN_stack_sp - mark)
#define ZIO_ST(n)   mark[(n) + 1]
#define ZIO_RETURN(n) do { ZN_stack_sp = mark + (n); return; } while (0)

extern "C" void
XS_ZarnIO__Layer__find(CV *cv)
{
    ZIO_dARGS;
    if (items < 2)
        Zarn_croak("Usage class->find(name[,load])");
    STRLEN len;
    const char *name = SvPV(ZIO_ST(1), len);
    int load = 0;
    if (items > 2)
        load = SvTRUE(ZIO_ST(2));
    ZarnIOLayerFuncs *layer = ZarnIO_find_layer(name, (SSize_t)len, load);
    ZIO_ST(0) = layer ? Zarn_sv_2mortal(ZarnIO_tab_sv(layer)) : &ZN_sv_undef;
    ZIO_RETURN(1);
}

extern "C" void
XS_ZarnIO__Layer__NoWarnings(CV *cv)
{
    ZIO_dARGS;
    if (items > 0)
        ZarnIO_debug("warning:%s\n", SvPV_nolen(ZIO_ST(0)));
    ZIO_RETURN(0);
}

void
Zarn_boot_core_ZarnIO(void)
{
    Zarn_newXS("ZarnIO::Layer::NoWarnings", XS_ZarnIO__Layer__NoWarnings, "zarnio");
    Zarn_newXS("ZarnIO::Layer::find", XS_ZarnIO__Layer__find, "zarnio");
}

/* ------------------------------------------------- convenience functions */

ZarnIO *
ZarnIO_fdopen(int fd, const char *mode)
{
    return ZarnIO_openn(NULL, mode, fd, 0, 0, NULL, 0, NULL);
}

ZarnIO *
ZarnIO_open(const char *path, const char *mode)
{
    SV *name = Zarn_newSVpvn(path, strlen(path));
    ZarnIO *f = ZarnIO_openn(NULL, mode, -1, 0, 0, NULL, 1, &name);
    int saved = errno;
    SvREFCNT_dec(name);
    errno = saved;
    return f;
}

ZarnIO *
ZarnIO_reopen(const char *path, const char *mode, ZarnIO *f)
{
    SV *name = Zarn_newSVpvn(path, strlen(path));
    ZarnIO *r = ZarnIO_openn(NULL, mode, -1, 0, 0, f, 1, &name);
    int saved = errno;
    SvREFCNT_dec(name);
    errno = saved;
    return r;
}

int
ZarnIO_getc(ZarnIO *f)
{
    U8 buf[1];
    if (Zarn_ZarnIO_read(f, buf, 1) == 1)
        return buf[0];
    return -1;
}

int
ZarnIO_ungetc(ZarnIO *f, int ch)
{
    if (ch != -1) {
        STDCHAR buf = (STDCHAR)ch;
        if (Zarn_ZarnIO_unread(f, &buf, 1) == 1)
            return ch;
    }
    return -1;
}

SSize_t
ZarnIO_putc(ZarnIO *f, int ch)
{
    STDCHAR buf = (STDCHAR)ch;
    return Zarn_ZarnIO_write(f, &buf, 1);
}

SSize_t
ZarnIO_puts(ZarnIO *f, const char *s)
{
    return Zarn_ZarnIO_write(f, s, strlen(s));
}

void
ZarnIO_rewind(ZarnIO *f)
{
    (void)Zarn_ZarnIO_seek(f, 0, SEEK_SET);
    Zarn_ZarnIO_clearerr(f);
}

SSize_t
ZarnIO_vprintf(ZarnIO *f, const char *fmt, va_list ap)
{
    va_list aq;
    va_copy(aq, ap);
    SV *const sv = Zarn_newSVpvn("", 0);
    Zarn_sv_vcatpvfn(sv, fmt, strlen(fmt), &aq, NULL, 0, NULL);
    va_end(aq);
    SSize_t wrote = Zarn_ZarnIO_write(f, SvPVX(sv), SvCUR(sv));
    int saved = errno;
    SvREFCNT_dec(sv);
    errno = saved;
    return wrote;
}

SSize_t
ZarnIO_printf(ZarnIO *f, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    SSize_t r = ZarnIO_vprintf(f, fmt, ap);
    va_end(ap);
    return r;
}

SSize_t
ZarnIO_stdoutf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    SSize_t r = ZarnIO_vprintf(Zarn_ZarnIO_stdout(), fmt, ap);
    va_end(ap);
    return r;
}

int
ZarnIO_vsprintf(char *s, int n, const char *fmt, va_list ap)
{
    va_list aq;
    va_copy(aq, ap);
    int val = vsnprintf(s, n > 0 ? (size_t)n : 0, fmt, aq);
    va_end(aq);
    if (val < 0 || (n > 0 && val >= n))
        Zarn_croak("panic: my_vsnprintf overflow in ZarnIO_vsprintf\n");
    return val;
}

int
ZarnIO_sprintf(char *s, int n, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int r = ZarnIO_vsprintf(s, n, fmt, ap);
    va_end(ap);
    return r;
}

int
ZarnIO_getpos(ZarnIO *f, SV *pos)
{
    Off_t posn = Zarn_ZarnIO_tell(f);
    Zarn_sv_setpvn(pos, (const char *)&posn, sizeof(posn));
    return posn == (Off_t)-1 ? -1 : 0;
}

int
ZarnIO_setpos(ZarnIO *f, SV *pos)
{
    if (pos && SvOK(pos) && f) {
        STRLEN len;
        const char *p = SvPV(pos, len);
        if (len == sizeof(Off_t)) {
            Off_t posn;
            memcpy(&posn, p, sizeof posn);
            return Zarn_ZarnIO_seek(f, posn, SEEK_SET);
        }
    }
    errno = EINVAL;
    return -1;
}

char *
ZarnIO_getname(ZarnIO *f, char *buf)
{
    Zarn_croak("Don't know how to get file name");
}

ZarnIO *
ZarnIO_tmpfile(void)
{
    static const char tail[] = "/ZarnIO_XXXXXX";
    char tmpl[] = "/tmp/ZarnIO_XXXXXX";
    char *name = NULL;
    const char *used = NULL;
    int fd = -1;
    const char *dir = ZN_tainting ? NULL : getenv("TMPDIR");
    if (dir && *dir) {
        size_t dl = strlen(dir);
        Newx(name, dl + sizeof tail, char);
        memcpy(name, dir, dl);
        memcpy(name + dl, tail, sizeof tail);
        fd = mkstemp(name);
        if (fd >= 0)
            used = name;
    }
    if (fd < 0) {
        fd = mkstemp(tmpl);
        if (fd >= 0)
            used = tmpl;
    }
    ZarnIO *f = NULL;
    if (fd >= 0) {
        f = ZarnIO_fdopen(fd, "w+");
        int saved = errno;
        if (f)
            (*f)->flags |= ZARNIO_FLAG_TEMP;
        else
            close(fd);
        unlink(used);
        errno = saved;
    }
    Safefree(name);
    return f;
}

int
zarnsio_binmode(FILE *fp, int iotype, int mode)
{
    return 1;
}
