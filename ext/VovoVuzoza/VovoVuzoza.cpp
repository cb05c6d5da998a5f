/* VovoVuzoza.cpp: the dynamic loader's primitives, linked into the
 * interpreter.  The module written in the language (VovoVuzoza.zm) finds
 * an extension's shared object along @INC and uses these to load it, find
 * its boot_ function and install that as a native sub.
 *
 * Failures never die: they return undef or 0 and keep the text for
 * dl_error.
 */
#include "zarn.h"
#include <dlfcn.h>
#include <link.h>

ZN_START_EXTERN_C

/* the loader's state: the last error and whether to bind at once */
static SV *S_dl_last_error;
static int S_dl_nonlazy;

static void S_dl_private_init(void)
{
    const char *const nl = getenv("ZARN_DL_NONLAZY");
    SvREFCNT_dec(S_dl_last_error);
    S_dl_last_error = Zarn_newSVpvn("", 0);
    S_dl_nonlazy = nl ? atoi(nl) : 0;
}

static void S_save_error(const char *pat, ...)
{
    va_list args;
    va_start(args, pat);
    SV *const msv = Zarn_vmess(pat, &args);
    va_end(args);
    if (!S_dl_last_error)
        S_dl_last_error = Zarn_newSVpvn("", 0);
    STRLEN len;
    const char *const s = SvPV(msv, len);
    /* kept with its terminating NUL, which dl_error stops at */
    Zarn_sv_setpvn(S_dl_last_error, s, len + 1);
}

static SV *S_targ_or_mortal(void)
{
    if (ZN_op && ZN_op->op_targ && ZN_curpad)
        return ZN_curpad[ZN_op->op_targ];
    return Zarn_sv_newmortal();
}

static void XS_VovoVuzoza_dl_load_file(CV *cv)
{
    dXSARGS;
    if (items < 1 || items > 2)
        Zarn_croak_xs_usage(cv, "filename, flags=0");
    const char *const filename = SvPV_nolen(ST(0));
    const int flags = items > 1 ? (int)SvIV(ST(1)) : 0;
    int mode = S_dl_nonlazy ? RTLD_NOW : RTLD_LAZY;
    if (flags & 0x01)
        mode |= RTLD_GLOBAL;
    /* the library may ask the C library about the locale on its own */
    ZARN_NEED_LOCALE();
    void *const handle = dlopen(filename, mode);
    ST(0) = Zarn_sv_newmortal();
    if (handle)
        Zarn_sv_setiv(ST(0), (IV)(UV)handle);
    else
        S_save_error("%s", dlerror());
    XSRETURN(1);
}

/* names of the subs installed from shared objects, so that a library
 * whose subs still exist is never unloaded under them */
static AV *S_installed;

static bool S_library_in_use(void *handle)
{
    struct link_map *lm = NULL;
    if (!S_installed || dlinfo(handle, RTLD_DI_LINKMAP, &lm) != 0 || !lm)
        return FALSE;
    for (I32 i = 0; i <= AvFILLp(S_installed); i++) {
        SV *const name = AvARRAY(S_installed)[i];
        CV *const cv = name ? Zarn_get_cv(SvPV_nolen(name), 0) : NULL;
        Dl_info info;
        if (cv && CvISXSUB(cv) && CvXSUB(cv) && dladdr((void *)CvXSUB(cv), &info)
            && info.dli_fname && lm->l_name && strEQ(info.dli_fname, lm->l_name))
            return TRUE;
    }
    return FALSE;
}

static void XS_VovoVuzoza_dl_unload_file(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "libref");
    void *const handle = (void *)(UV)SvIV(ST(0));
    IV result = 1;
    if (S_library_in_use(handle)) {
        result = 0;
        S_save_error("%s", "Can't unload a library whose subs are still installed");
    } else if (dlclose(handle)) {
        result = 0;
        S_save_error("%s", dlerror());
    }
    SV *const targ = S_targ_or_mortal();
    Zarn_sv_setiv(targ, result);
    SvSETMAGIC(targ);
    ST(0) = targ;
    XSRETURN(1);
}

static void XS_VovoVuzoza_dl_find_symbol(CV *cv)
{
    dXSARGS;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "libhandle, symbolname");
    void *const handle = (void *)(UV)SvIV(ST(0));
    const char *const name = SvPV_nolen(ST(1));
    (void)dlerror();
    void *const sym = dlsym(handle, name);
    ST(0) = Zarn_sv_newmortal();
    if (sym)
        Zarn_sv_setiv(ST(0), (IV)(UV)sym);
    else
        S_save_error("%s", dlerror());
    XSRETURN(1);
}

static void XS_VovoVuzoza_dl_undef_symbols(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    XSRETURN_EMPTY;
}

static void XS_VovoVuzoza_dl_install_xsub(CV *cv)
{
    dXSARGS;
    if (items < 2 || items > 3)
        Zarn_croak_xs_usage(cv, "zarn_name, symref, filename=\"$Package\"");
    const char *const zarn_name = SvPV_nolen(ST(0));
    XSUBADDR_t const symref = (XSUBADDR_t)(UV)SvIV(ST(1));
    const char *const filename = items > 2 ? SvPV_nolen(ST(2)) : "VovoVuzoza";
    CV *const ncv = Zarn_newXS_flags(zarn_name, symref, filename, NULL, XS_OWN_FILE);
    if (!S_installed)
        S_installed = Zarn_newAV();
    Zarn_av_push(S_installed, Zarn_newSVpv(zarn_name, 0));
    ST(0) = Zarn_sv_2mortal(Zarn_newRV((SV *)ncv));
    XSRETURN(1);
}

static void XS_VovoVuzoza_dl_error(CV *cv)
{
    dXSARGS;
    if (items != 0)
        Zarn_croak_xs_usage(cv, "");
    SV *const targ = S_targ_or_mortal();
    const char *const s = S_dl_last_error ? SvPVX(S_dl_last_error) : NULL;
    Zarn_sv_setpv(targ, s ? s : "");
    SvSETMAGIC(targ);
    ST(0) = targ;
    XSRETURN(1);
}

/* on the interpreter's exit list: the state is the interpreter's, and a
 * later interpreter in the process must not find it */
static void S_dl_release(void *unused)
{
    (void)unused;
    SV *const err = S_dl_last_error;
    AV *const installed = S_installed;
    S_dl_last_error = NULL;
    S_installed = NULL;
    SvREFCNT_dec(err);
    SvREFCNT_dec((SV *)installed);
}

void boot_VovoVuzoza(CV *cv)
{
    dXSARGS;
    static const char file[] = "VovoVuzoza";
    (void)cv;
    Zarn_xs_version_bootcheck((U32)items, (U32)ax, "1.10", 4);
    Zarn_newXS("VovoVuzoza::dl_load_file", XS_VovoVuzoza_dl_load_file, file);
    Zarn_newXS("VovoVuzoza::dl_unload_file", XS_VovoVuzoza_dl_unload_file, file);
    Zarn_newXS("VovoVuzoza::dl_find_symbol", XS_VovoVuzoza_dl_find_symbol, file);
    Zarn_newXS("VovoVuzoza::dl_undef_symbols", XS_VovoVuzoza_dl_undef_symbols, file);
    Zarn_newXS("VovoVuzoza::dl_install_xsub", XS_VovoVuzoza_dl_install_xsub, file);
    Zarn_newXS("VovoVuzoza::dl_error", XS_VovoVuzoza_dl_error, file);
    S_dl_private_init();
    Zarn_call_atexit(S_dl_release, NULL);
    Zarn_xs_boot_epilog((U32)ax);
}

ZN_END_EXTERN_C
