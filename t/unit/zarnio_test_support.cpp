// Weak stand-ins for the neighbours the layer system calls, enough to run
// it without an interpreter; the real definitions override them as they
// land.  Also the helpers the layer tests share.
#include "zarn.h"
#include "zarnio_test_support.h"

#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

std::string zio_last_croak;
std::vector<std::string> zio_warnings;
bool zio_warn_layer_on = true;
int zio_despatch_calls = 0;
static sigjmp_buf *zio_croak_env;

bool zio_croaks(const std::function<void()> &fn, std::string *msg)
{
    sigjmp_buf env;
    sigjmp_buf *outer = zio_croak_env;
    zio_croak_env = &env;
    if (sigsetjmp(env, 0) == 0) {
        fn();
        zio_croak_env = outer;
        return false;
    }
    zio_croak_env = outer;
    if (msg)
        *msg = zio_last_croak;
    return true;
}

static std::string vfmt(const char *pat, va_list ap)
{
    char buf[2048];
    vsnprintf(buf, sizeof buf, pat, ap);
    return buf;
}

extern "C" {

ZN_WEAK void Zarn_croak(const char *pat, ...)
{
    va_list ap;
    va_start(ap, pat);
    zio_last_croak = vfmt(pat, ap);
    va_end(ap);
    if (zio_croak_env)
        siglongjmp(*zio_croak_env, 1);
    fprintf(stderr, "croak outside a test guard: %s\n", zio_last_croak.c_str());
    abort();
}

ZN_WEAK void Zarn_croak_memory_wrap(void)
{
    Zarn_croak("%s", "panic: memory wrap");
}

ZN_WEAK void Zarn_my_exit(U32 status)
{
    exit((int)status);
}

ZN_WEAK void Zarn_ck_warner(U32 err, const char *pat, ...)
{
    if (!zio_warn_layer_on)
        return;
    va_list ap;
    va_start(ap, pat);
    zio_warnings.push_back(vfmt(pat, ap));
    va_end(ap);
}

ZN_WEAK void Zarn_despatch_signals(void)
{
    zio_despatch_calls++;
}

ZN_WEAK Malloc_t Zarn_safesysmalloc(MEM_SIZE n) { return malloc(n ? n : 1); }
ZN_WEAK Malloc_t Zarn_safesysrealloc(Malloc_t p, MEM_SIZE n) { return realloc(p, n ? n : 1); }
ZN_WEAK Malloc_t Zarn_safesyscalloc(MEM_SIZE c, MEM_SIZE s) { return calloc(c ? c : 1, s ? s : 1); }
ZN_WEAK Free_t Zarn_safesysfree(Malloc_t p) { free(p); return NULL; }

// Plain string values: a head with an XPV body, enough for SvPV and SvOK.
struct zio_fake_pv {
    SV head;
    XPV body;
};

ZN_WEAK SV *Zarn_newSVpvn(const char *s, STRLEN len)
{
    zio_fake_pv *f = (zio_fake_pv *)calloc(1, sizeof *f);
    f->head.sv_any = &f->body;
    f->head.sv_refcnt = 1;
    f->head.sv_flags = SVt_PV | SVf_POK | SVp_POK;
    char *p = (char *)malloc(len + 1);
    if (s)
        memcpy(p, s, len);
    p[len] = '\0';
    f->head.sv_u.svu_pv = p;
    f->body.xpv_cur = len;
    f->body.xpv_len = len + 1;
    return &f->head;
}

ZN_WEAK SV *Zarn_newSVpv(const char *s, STRLEN len)
{
    return Zarn_newSVpvn(s, len ? len : strlen(s));
}

ZN_WEAK SV *Zarn_newSVsv(SV *old)
{
    if (!old)
        return NULL;
    return Zarn_newSVpvn(SvPVX(old), SvCUR(old));
}

ZN_WEAK void Zarn_sv_setpvn(SV *sv, const char *ptr, STRLEN len)
{
    char *p = (char *)realloc(sv->sv_u.svu_pv, len + 1);
    memcpy(p, ptr, len);
    p[len] = '\0';
    sv->sv_u.svu_pv = p;
    ((XPV *)sv->sv_any)->xpv_cur = len;
    sv->sv_flags |= SVf_POK | SVp_POK;
}

ZN_WEAK char *Zarn_sv_2pv_flags(SV *sv, STRLEN *lp, I32 flags)
{
    if (lp)
        *lp = 0;
    return (char *)"";
}

ZN_WEAK void Zarn_sv_free(SV *sv)
{
    if (!sv || sv == &ZN_sv_undef)
        return;
    zio_fake_pv *f = (zio_fake_pv *)sv;
    free(f->head.sv_u.svu_pv);
    free(f);
}

ZN_WEAK void Zarn_sv_vcatpvfn(SV *sv, const char *pat, STRLEN patlen, va_list *args,
                              SV **svargs, I32 svmax, bool *maybe_tainted)
{
    std::string s = vfmt(pat, *args);
    std::string all = std::string(SvPVX(sv), SvCUR(sv)) + s;
    Zarn_sv_setpvn(sv, all.data(), all.size());
}

// Not reached by these tests; present so the layer system links alone.
ZN_WEAK AV *Zarn_newAV(void) { return NULL; }
ZN_WEAK void Zarn_av_push(AV *av, SV *val) {}
ZN_WEAK SV *Zarn_newSV(STRLEN len) { return NULL; }
ZN_WEAK SV *Zarn_newSViv(IV i) { return NULL; }
ZN_WEAK SV *Zarn_newRV_noinc(SV *sv) { return NULL; }
ZN_WEAK SV *Zarn_sv_bless(SV *sv, HV *stash) { return sv; }
ZN_WEAK SV *Zarn_sv_2mortal(SV *sv) { return sv; }
ZN_WEAK HV *Zarn_gv_stashpvn(const char *name, U32 namelen, I32 flags) { return NULL; }
ZN_WEAK SV *Zarn_refcounted_he_fetch(const struct refcounted_he *chain, SV *keysv,
                                     const char *key, STRLEN klen, int flags, U32 hash)
{
    return NULL;
}
ZN_WEAK CV *Zarn_newXS(const char *name, XSUBADDR_t subaddr, const char *filename) { return NULL; }
ZN_WEAK CV *Zarn_get_cvn_flags(const char *name, STRLEN len, I32 flags) { return NULL; }
ZN_WEAK void Zarn_load_module(U32 flags, SV *name, SV *ver, ...) {}
ZN_WEAK void Zarn_push_scope(void) {}
ZN_WEAK void Zarn_pop_scope(void) {}
ZN_WEAK void Zarn_save_int(int *intp) {}
ZN_WEAK void Zarn_save_generic_svref(SV **sptr) {}
ZN_WEAK IV Zarn_sv_2iv_flags(SV *sv, I32 flags) { return 0; }
ZN_WEAK I32 Zarn_sv_true(SV *sv) { return 0; }
ZN_WEAK bool Zarn_sv_2bool(SV *sv) { return false; }
ZN_WEAK bool Zarn_sv_destroyable(SV *sv) { return true; }
ZN_WEAK void Zarn_sv_nosharing(SV *sv) {}
ZN_WEAK void Zarn_sv_nolocking(SV *sv) {}
ZN_WEAK void Zarn_sv_nounlocking(SV *sv) {}
ZN_WEAK SV *ZN_subname = NULL;
ZN_WEAK SV *ZN_warnhook = NULL;

} // extern "C"

void zio_reset()
{
    ZarnIO_cleanup();
    zio_warnings.clear();
}

std::vector<std::string> zio_layer_names(ZarnIO *f)
{
    std::vector<std::string> names;
    if (!f)
        return names;
    for (ZarnIO *c = f; *c; c = ZarnIONext(c))
        names.push_back((*c)->funcs->name);
    return names;
}

std::string zio_tmpname(const char *tag)
{
    char buf[256];
    snprintf(buf, sizeof buf, "/tmp/zarnio-test-%d-%s", (int)getpid(), tag);
    return buf;
}
