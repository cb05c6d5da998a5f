/* universal.cpp: class membership from the per-class isa set, the
 * methods every class inherits (isa, can, DOES) and the registration of
 * the interpreter's built-in native functions.
 */
#include "zarn.h"
#include "mro.h"
#include "vutil.h"

#include <string.h>

ZN_START_EXTERN_C

/* Built-in native functions of other areas. */
#define S_OTHER_XS(name) void name(CV *cv);
S_OTHER_XS(XS_utf8_is_utf8)
S_OTHER_XS(XS_utf8_valid)
S_OTHER_XS(XS_utf8_encode)
S_OTHER_XS(XS_utf8_decode)
S_OTHER_XS(XS_utf8_upgrade)
S_OTHER_XS(XS_utf8_downgrade)
S_OTHER_XS(XS_utf8_native_to_unicode)
S_OTHER_XS(XS_utf8_unicode_to_native)
S_OTHER_XS(XS_Internals_SvREADONLY)
S_OTHER_XS(XS_Internals_SvREFCNT)
S_OTHER_XS(XS_Internals_hv_clear_placeholders)
S_OTHER_XS(XS_ZarnIO_get_layers)
S_OTHER_XS(XS_Internals_hash_seed)
S_OTHER_XS(XS_Internals_rehash_seed)
S_OTHER_XS(XS_Internals_HvREHASH)
S_OTHER_XS(XS_re_is_regexp)
S_OTHER_XS(XS_re_regname)
S_OTHER_XS(XS_re_regnames)
S_OTHER_XS(XS_re_regnames_count)
S_OTHER_XS(XS_re_regexp_pattern)
S_OTHER_XS(XS_Tie_Hash_NamedCapture_FETCH)
S_OTHER_XS(XS_Tie_Hash_NamedCapture_STORE)
S_OTHER_XS(XS_Tie_Hash_NamedCapture_DELETE)
S_OTHER_XS(XS_Tie_Hash_NamedCapture_CLEAR)
S_OTHER_XS(XS_Tie_Hash_NamedCapture_EXISTS)
S_OTHER_XS(XS_Tie_Hash_NamedCapture_FIRSTKEY)
S_OTHER_XS(XS_Tie_Hash_NamedCapture_NEXTKEY)
S_OTHER_XS(XS_Tie_Hash_NamedCapture_SCALAR)
S_OTHER_XS(XS_Tie_Hash_NamedCapture_flags)

/* ---- membership ---- */

static HV *S_get_isa_hash(HV *stash)
{
    struct mro_meta *const meta = HvMROMETA(stash);
    if (!meta->isa) {
        AV *const linear = Zarn_mro_get_linear_isa(stash);
        if (!meta->isa) {
            /* an algorithm that does not build the set */
            HV *const isa_hash = Zarn_newHV();
            /* keyed by the bytes of the names, as the lookup below is */
            for (I32 i = 0; i <= AvFILLp(linear); i++) {
                STRLEN len;
                const char *const name = SvPV_const(AvARRAY(linear)[i], len);
                (void)Zarn_hv_store(isa_hash, name, (I32)len, &ZN_sv_undef, 0);
            }
            (void)Zarn_hv_store(isa_hash, "UNIVERSAL", 9, &ZN_sv_undef, 0);
            SvREADONLY_on(isa_hash);
            meta->isa = isa_hash;
        }
    }
    return meta->isa;
}

static bool S_isa_lookup(HV *stash, const char *name)
{
    HV *const isa = S_get_isa_hash(stash);
    const STRLEN len = strlen(name);
    if (Zarn_hv_exists(isa, name, (I32)len))
        return TRUE;
    /* the class may be known by another name (main::User and User) */
    HV *const other = Zarn_gv_stashpvn(name, (U32)len, 0);
    if (other && HvNAME_get(other)) {
        const char *const canon = HvNAME_get(other);
        if (Zarn_hv_exists(isa, canon, (I32)HvNAMELEN_get(other)))
            return TRUE;
    }
    return FALSE;
}

bool Zarn_sv_derived_from(SV *sv, const char *name)
{
    if (SvGMAGICAL(sv))
        Zarn_mg_get(sv);
    HV *stash;
    if (SvROK(sv)) {
        SV *const ref = SvRV(sv);
        const char *const type = Zarn_sv_reftype(ref, 0);
        if (type && strEQ(name, type))
            return TRUE;
        stash = SvOBJECT(ref) ? SvSTASH(ref) : NULL;
    } else {
        stash = Zarn_gv_stashsv(sv, 0);
    }
    return stash && S_isa_lookup(stash, name);
}

/* an invocant the methods accept: defined, and a reference or a
 * non-empty string */
static bool S_usable_invocant(SV *sv)
{
    if (SvGMAGICAL(sv))
        Zarn_mg_get(sv);
    if (!SvOK(sv))
        return FALSE;
    if (SvROK(sv))
        return TRUE;
    return (SvPOK(sv) || SvPOKp(sv)) && SvCUR(sv);
}

bool Zarn_sv_does(SV *sv, const char *name)
{
    bool does_it;
    ENTER;
    SAVETMPS;
    if (!S_usable_invocant(sv)) {
        LEAVE;
        return FALSE;
    }
    const char *classname;
    if (SvROK(sv) && SvOBJECT(SvRV(sv)))
        classname = HvNAME_get(SvSTASH(SvRV(sv)));
    else
        classname = SvPV_nolen(sv);
    if (classname && strEQ(name, classname)) {
        LEAVE;
        return TRUE;
    }
    {
        dSP;
        PUSHMARK(sp);
        XPUSHs(sv);
        mXPUSHs(Zarn_newSVpv(name, 0));
        PUTBACK;
        SV *const methodname = Zarn_sv_2mortal(newSVpvs("isa"));
        /* the method op reports a failure as one of DOES */
        SvFLAGS(methodname) |= 0x8000;
        (void)Zarn_call_sv(methodname, G_SCALAR | G_METHOD);
        SPAGAIN;
        does_it = SvTRUE(TOPs);
        sp--;
        PUTBACK;
    }
    FREETMPS;
    LEAVE;
    return does_it;
}

/* ---- the UNIVERSAL methods ---- */

static void XS_UNIVERSAL_isa(CV *cv)
{
    dSP;
    dMARK;
    const I32 items = (I32)(sp - mark);
    if (items != 2)
        Zarn_croak_xs_usage(cv, "reference, kind");
    SV *const sv = mark[1];
    sp = mark;
    if (!S_usable_invocant(sv)) {
        XPUSHs(&ZN_sv_undef);
    } else {
        const char *const name = SvPV_nolen_const(mark[2]);
        XPUSHs(Zarn_sv_derived_from(sv, name) ? &ZN_sv_yes : &ZN_sv_no);
    }
    PUTBACK;
}

static void XS_UNIVERSAL_can(CV *cv)
{
    dSP;
    dMARK;
    const I32 items = (I32)(sp - mark);
    if (items != 2)
        Zarn_croak_xs_usage(cv, "object-ref, method");
    SV *const sv = mark[1];
    sp = mark;
    SV *rv = &ZN_sv_undef;
    if (S_usable_invocant(sv)) {
        HV *pkg = NULL;
        if (SvROK(sv)) {
            SV *const ref = SvRV(sv);
            if (SvOBJECT(ref))
                pkg = SvSTASH(ref);
        } else {
            pkg = Zarn_gv_stashsv(sv, 0);
        }
        if (pkg) {
            GV *const gv = Zarn_gv_fetchmethod_autoload(pkg, SvPV_nolen_const(mark[2]), FALSE);
            if (gv && isGV_with_GP(gv) && GvCV(gv))
                rv = Zarn_sv_2mortal(Zarn_newRV((SV *)GvCV(gv)));
        }
    }
    XPUSHs(rv);
    PUTBACK;
}

static void XS_UNIVERSAL_DOES(CV *cv)
{
    (void)cv;
    dSP;
    dMARK;
    const I32 items = (I32)(sp - mark);
    if (items != 2)
        Zarn_croak("Usage: invocant->DOES(kind)");
    SV *const sv = mark[1];
    const char *const name = SvPV_nolen_const(mark[2]);
    const bool r = Zarn_sv_does(sv, name);
    sp = mark;
    XPUSHs(r ? &ZN_sv_yes : &ZN_sv_no);
    PUTBACK;
}

/* ---- registration ---- */

static void S_xs(const char *name, XSUBADDR_t fn, const char *proto)
{
    static const char file[] = "universal.cpp";
    if (proto)
        (void)Zarn_newXS_flags(name, fn, file, proto, 0);
    else
        (void)Zarn_newXS(name, fn, file);
}

void Zarn_boot_core_UNIVERSAL(void)
{
    S_xs("UNIVERSAL::isa", XS_UNIVERSAL_isa, NULL);
    S_xs("UNIVERSAL::can", XS_UNIVERSAL_can, NULL);
    S_xs("UNIVERSAL::DOES", XS_UNIVERSAL_DOES, NULL);
    /* UNIVERSAL::VERSION, the generation bump, then the version class */
    Zarn_boot_core_version();

    S_xs("utf8::is_utf8", XS_utf8_is_utf8, NULL);
    S_xs("utf8::valid", XS_utf8_valid, NULL);
    S_xs("utf8::encode", XS_utf8_encode, NULL);
    S_xs("utf8::decode", XS_utf8_decode, NULL);
    S_xs("utf8::upgrade", XS_utf8_upgrade, NULL);
    S_xs("utf8::downgrade", XS_utf8_downgrade, NULL);
    S_xs("utf8::native_to_unicode", XS_utf8_native_to_unicode, NULL);
    S_xs("utf8::unicode_to_native", XS_utf8_unicode_to_native, NULL);
    S_xs("Internals::SvREADONLY", XS_Internals_SvREADONLY, "\\[$%@];$");
    S_xs("Internals::SvREFCNT", XS_Internals_SvREFCNT, "\\[$%@];$");
    S_xs("Internals::hv_clear_placeholders", XS_Internals_hv_clear_placeholders, "\\%");
    S_xs("ZarnIO::get_layers", XS_ZarnIO_get_layers, "*;@");

    /* destroying a compiled-pattern object finds a DESTROY that does nothing */
    (void)Zarn_newCONSTSUB(Zarn_gv_stashpvn("Regexp", 6, GV_ADD), "DESTROY", NULL);

    S_xs("Internals::hash_seed", XS_Internals_hash_seed, "");
    S_xs("Internals::rehash_seed", XS_Internals_rehash_seed, "");
    S_xs("Internals::HvREHASH", XS_Internals_HvREHASH, "\\%");
    S_xs("re::is_regexp", XS_re_is_regexp, "$");
    S_xs("re::regname", XS_re_regname, ";$$");
    S_xs("re::regnames", XS_re_regnames, ";$");
    S_xs("re::regnames_count", XS_re_regnames_count, "");
    S_xs("re::regexp_pattern", XS_re_regexp_pattern, "$");
    S_xs("Tie::Hash::NamedCapture::FETCH", XS_Tie_Hash_NamedCapture_FETCH, NULL);
    S_xs("Tie::Hash::NamedCapture::STORE", XS_Tie_Hash_NamedCapture_STORE, NULL);
    S_xs("Tie::Hash::NamedCapture::DELETE", XS_Tie_Hash_NamedCapture_DELETE, NULL);
    S_xs("Tie::Hash::NamedCapture::CLEAR", XS_Tie_Hash_NamedCapture_CLEAR, NULL);
    S_xs("Tie::Hash::NamedCapture::EXISTS", XS_Tie_Hash_NamedCapture_EXISTS, NULL);
    S_xs("Tie::Hash::NamedCapture::FIRSTKEY", XS_Tie_Hash_NamedCapture_FIRSTKEY, NULL);
    S_xs("Tie::Hash::NamedCapture::NEXTKEY", XS_Tie_Hash_NamedCapture_NEXTKEY, NULL);
    S_xs("Tie::Hash::NamedCapture::SCALAR", XS_Tie_Hash_NamedCapture_SCALAR, NULL);
    S_xs("Tie::Hash::NamedCapture::flags", XS_Tie_Hash_NamedCapture_flags, NULL);
}

ZN_END_EXTERN_C
