/* proxy_constants.h: platform constants of an extension, compiled into
 * each module that has them.
 *
 * Two ways to publish them, both fed by tables that tools/gen_consts.py
 * generates from a name list:
 *
 * - Proxy constant subs.  The bootstrap stores, for every constant, a
 *   reference to a read-only value straight in the package's stash; the
 *   interpreter turns such an entry into a real constant sub when it first
 *   needs the name as a glob.  Names the platform lacks become bodiless
 *   declarations and keys of the module's missing hash, the element
 *   <Module> of %ExtUtils::Constant::ProxySubs::Missing; the module's
 *   `constant` sub turns a name into the text saying which failure it is.
 *       HV *stash = zn_const_install(&Fcntl_const_tables);
 *       zn_const_register_proxy("Fcntl::constant", &Fcntl_const_tables, file);
 *       ... constants computed at bootstrap: constant_add_symbol(...) ...
 *       ZN_sub_generation++;
 *
 * - A lookup function: the module's native `constant(sv)` returns
 *   (undef, value) for a known name, else one error text.
 *       zn_const_register_lookup("Time::HiRes::constant", &Time__HiRes_const_lookup,
 *                                file, "$");
 *
 * All functions are static: each module carries its own copy.
 */
#ifndef ZARN_PROXY_CONSTANTS_H
#define ZARN_PROXY_CONSTANTS_H

#include "zarn.h"
#include <string.h>

/* ---- result codes of a lookup ---- */
#define CONSTANT_NOTFOUND 1
#define CONSTANT_NOTDEF   2
#define CONSTANT_ISIV     3

/* ---- tables; each ends with a record whose name is NULL ---- */
struct iv_constant { const char *name; I32 name_length; IV value; };
struct nv_constant { const char *name; I32 name_length; NV value; };
struct uv_constant { const char *name; I32 name_length; UV value; };
struct name_constant { const char *name; I32 name_length; };

struct zn_const_tables {
    const char *module;                 /* the word in messages and the Missing key */
    const struct iv_constant *iv;
    const struct nv_constant *nv;
    const struct uv_constant *uv;
    const struct name_constant *yes;    /* installed as the immortal true value */
    const struct name_constant *missing;
};

struct zn_const_lookup {
    const char *module;
    int (*lookup)(const char *name, STRLEN len, IV *iv_return);
};

/* the stash entry for NAME, created when absent */
static SV *zn_const_stash_entry(const char *module, HV *stash, const char *name, I32 len)
{
    SV **const svp = (SV **)Zarn_hv_common_key_len(stash, name, len,
                                                   HV_ACT_LVALUE | HV_ACT_WANT_SVP, NULL, 0);
    if (!svp || !*svp)
        Zarn_croak("Couldn't add key '%s' to %%%s::", name, module);
    return *svp;
}

static bool zn_const_entry_defined(SV *sv)
{
    if (SvTYPE(sv) == SVt_BIND && SvRV(sv))
        sv = SvRV(sv);
    return SvOK(sv) || isGV_with_GP(sv);
}

/* Makes SV a reference owning the caller's count of REFERENT.  An entry
 * the program left undefined may still hold a string buffer: plain
 * assignment frees it instead of overwriting the pointer. */
static void zn_const_set_ref(SV *sv, SV *referent)
{
    if (SvTYPE(sv) == SVt_NULL) {
        Zarn_sv_upgrade(sv, SVt_IV);
        SvRV_set(sv, referent);
        SvROK_on(sv);
        return;
    }
    SV *const rv = Zarn_newRV_noinc(referent);
    Zarn_sv_setsv(sv, rv);
    SvREFCNT_dec(rv);
}

/* Installs VALUE as the constant NAME of STASH, taking over the caller's
 * reference.  A name the program already uses as a sub or glob gets a
 * real constant sub; otherwise the entry becomes a proxy: a reference to
 * the read-only value. */
static void constant_add_symbol(const char *module, HV *stash, const char *name, I32 len,
                                SV *value)
{
    SV *const sv = zn_const_stash_entry(module, stash, name, len);
    if (zn_const_entry_defined(sv)) {
        Zarn_newCONSTSUB(stash, name, value);
        return;
    }
    SvREADONLY_on(value);
    zn_const_set_ref(sv, value);
}

/* The module's hash of missing names, held by reference in
 * %ExtUtils::Constant::ProxySubs::Missing; created on first use. */
static HV *get_missing_hash(const char *module)
{
    HV *const parent = Zarn_get_hv("ExtUtils::Constant::ProxySubs::Missing", GV_ADD);
    SV **const svp = (SV **)Zarn_hv_common_key_len(parent, module, (I32)strlen(module),
                                                   HV_ACT_LVALUE | HV_ACT_WANT_SVP, NULL, 0);
    if (!svp || !*svp)
        return NULL;
    SV *const ref = *svp;
    if (SvROK(ref) && SvTYPE(SvRV(ref)) == SVt_PVHV)
        return (HV *)SvRV(ref);
    /* absent, or replaced by the program with something not a hash */
    HV *const hv = Zarn_newHV();
    zn_const_set_ref(ref, (SV *)hv);
    return hv;
}

/* Declares NAME as missing: a bodiless sub with an empty prototype, and a
 * key of the missing hash. */
static void zn_const_add_missing(const char *module, HV *stash, HV *missing, const char *name,
                                 I32 len)
{
    SV *const sv = zn_const_stash_entry(module, stash, name, len);
    if (!zn_const_entry_defined(sv)) {
        Zarn_sv_setpvn(sv, "", 0);
    } else if (SvPOK(sv) && SvCUR(sv) == 0) {
        /* already declared with an empty prototype */
    } else {
        /* a sub or glob exists: leave a declaration with no body.  The
         * constant sub is stripped whole (value, flag, native pointer and
         * its native-sub mark), so nothing later takes it for a native sub
         * without a function. */
        CV *const cv = Zarn_newCONSTSUB(stash, name, &ZN_sv_yes);
        CvXSUBANY(cv).any_ptr = NULL;
        CvXSUB(cv) = NULL;
        CvFLAGS(cv) &= ~(CVf_CONST | CVf_ISXSUB);
    }
    if (!Zarn_hv_common_key_len(missing, name, len, HV_ACT_STORE | HV_ACT_WANT_SVP,
                                &ZN_sv_yes, 0))
        Zarn_croak("Couldn't add key '%s' to missing_hash", name);
}

/* Installs every table of T into the stash of its module (created when
 * absent); returns the stash.  Constants computed at bootstrap follow with
 * constant_add_symbol, then the module bumps ZN_sub_generation once. */
static HV *zn_const_install(const struct zn_const_tables *t)
{
    const size_t mlen = strlen(t->module);
    char stashname[256];
    if (mlen + 3 > sizeof stashname)
        Zarn_croak("Module name too long: %s", t->module);
    memcpy(stashname, t->module, mlen);
    memcpy(stashname + mlen, "::", 3);
    HV *const stash = Zarn_get_hv(stashname, GV_ADD);
    HV *const missing = get_missing_hash(t->module);

    for (const struct iv_constant *p = t->iv; p && p->name; ++p)
        constant_add_symbol(t->module, stash, p->name, p->name_length, Zarn_newSViv(p->value));
    for (const struct nv_constant *p = t->nv; p && p->name; ++p)
        constant_add_symbol(t->module, stash, p->name, p->name_length, Zarn_newSVnv(p->value));
    for (const struct uv_constant *p = t->uv; p && p->name; ++p)
        constant_add_symbol(t->module, stash, p->name, p->name_length, Zarn_newSVuv(p->value));
    for (const struct name_constant *p = t->yes; p && p->name; ++p)
        constant_add_symbol(t->module, stash, p->name, p->name_length, &ZN_sv_yes);
    if (t->missing && t->missing->name) {
        if (!missing)
            Zarn_croak("Couldn't add key '%s' to missing_hash", t->missing->name);
        for (const struct name_constant *p = t->missing; p->name; ++p)
            zn_const_add_missing(t->module, stash, missing, p->name, p->name_length);
    }
    return stash;
}

/* <Module>::constant(sv): the text for a name that is not a constant here.
 * It never croaks (but for the usage) and never returns a value. */
static void XS_zn_proxy_constant(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    const struct zn_const_tables *const t = (const struct zn_const_tables *)CvXSUBANY(cv).any_ptr;
    SV *const sv = ST(0);
    STRLEN len;
    const char *const s = SvPV(sv, len);
    HV *const missing = get_missing_hash(t->module);
    const I32 klen = SvUTF8(sv) ? -(I32)len : (I32)len;
    const bool found = missing && Zarn_hv_common_key_len(missing, s, klen, HV_ACT_EXISTS, NULL, 0);
    ST(0) = Zarn_sv_2mortal(found
        ? Zarn_newSVpvf("Your vendor has not defined %s macro %-p, used", t->module, sv)
        : Zarn_newSVpvf("%-p is not a valid %s macro", sv, t->module));
    XSRETURN(1);
}

static CV *zn_const_register_proxy(const char *subname, const struct zn_const_tables *t,
                                   const char *file)
{
    CV *const cv = Zarn_newXS(subname, XS_zn_proxy_constant, file);
    CvXSUBANY(cv).any_ptr = (void *)t;
    return cv;
}

/* Croaks for a function the platform lacks. */
ZN_NORETURN static void not_here(const char *module, const char *name)
{
    Zarn_croak("%s::%s not implemented on this architecture", module, name);
}

/* <Module>::constant(sv) over a lookup function: (undef, value) for a
 * name found, else one text.  The first value tells which. */
static void XS_zn_lookup_constant(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "sv");
    const struct zn_const_lookup *const d = (const struct zn_const_lookup *)CvXSUBANY(cv).any_ptr;
    SV *const sv = ST(0);
    STRLEN len;
    const char *const s = SvPV(sv, len);
    IV iv = 0;
    const int type = d->lookup(s, len, &iv);
    SP = MARK;
    switch (type) {
    case CONSTANT_NOTFOUND:
        PUSHs(Zarn_sv_2mortal(Zarn_newSVpvf("%-p is not a valid %s macro", sv, d->module)));
        break;
    case CONSTANT_NOTDEF:
        PUSHs(Zarn_sv_2mortal(Zarn_newSVpvf("Your vendor has not defined %s macro %-p, used",
                                            d->module, sv)));
        break;
    case CONSTANT_ISIV: {
        dXSTARG;
        EXTEND(SP, 2);
        PUSHs(&ZN_sv_undef);
        PUSHi(iv);
        break;
    }
    default:
        PUSHs(Zarn_sv_2mortal(Zarn_newSVpvf(
            "Unexpected return type %d while processing %s macro %-p, used", type, d->module, sv)));
        break;
    }
    PUTBACK;
}

static CV *zn_const_register_lookup(const char *subname, const struct zn_const_lookup *d,
                                    const char *file, const char *proto)
{
    CV *const cv = proto ? Zarn_newXS_flags(subname, XS_zn_lookup_constant, file, proto, 0)
                         : Zarn_newXS(subname, XS_zn_lookup_constant, file);
    CvXSUBANY(cv).any_ptr = (void *)d;
    return cv;
}

#endif /* ZARN_PROXY_CONSTANTS_H */
