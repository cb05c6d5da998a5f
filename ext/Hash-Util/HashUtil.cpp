/* HashUtil.cpp: native access to the keys of restricted hashes (deleted
 * allowed keys stay as placeholder entries) and hv_store, which puts a
 * value itself, not a copy, into a hash.
 */
#include "zarn.h"

ZN_START_EXTERN_C

static const char S_file[] = "HashUtil.cpp";

static HV *S_hash_arg(SV *sv, const char *msg)
{
    if (!SvROK(sv) || SvTYPE(SvRV(sv)) != SVt_PVHV)
        Zarn_croak("%s", msg);
    return (HV *)SvRV(sv);
}

static AV *S_array_arg(SV *sv, const char *msg)
{
    if (!SvROK(sv) || SvTYPE(SvRV(sv)) != SVt_PVAV)
        Zarn_croak("%s", msg);
    return (AV *)SvRV(sv);
}

/* a new key value: the key's bytes and UTF-8 state */
static SV *S_key(HE *he)
{
    return Zarn_newSVsv(Zarn_hv_iterkeysv(he));
}

static void XS_Hash__Util_all_keys(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "hash, keys, placeholder");
    HV *const hv = S_hash_arg(ST(0), "First argument to all_keys() must be an HASH reference");
    AV *const keys = S_array_arg(ST(1), "Second argument to all_keys() must be an ARRAY reference");
    AV *const placeholder = S_array_arg(ST(2),
                                        "Third argument to all_keys() must be an ARRAY reference");
    Zarn_av_clear(keys);
    Zarn_av_clear(placeholder);
    (void)Zarn_hv_iterinit(hv);
    HE *he;
    while ((he = Zarn_hv_iternext_flags(hv, HV_ITER_PLACEHOLDERS)) != NULL)
        Zarn_av_push(HeVAL(he) == &ZN_sv_placeholder ? placeholder : keys, S_key(he));
    XSRETURN(1);
}

/* the keys of every entry (hidden: only the placeholders) as temporaries */
static I32 S_push_keys(HV *hv, I32 ax, bool hidden_only)
{
    (void)Zarn_hv_iterinit(hv);
    SV **sp = ZN_stack_base + ax - 1;
    I32 n = 0;
    HE *he;
    while ((he = Zarn_hv_iternext_flags(hv, HV_ITER_PLACEHOLDERS)) != NULL) {
        if (hidden_only && HeVAL(he) != &ZN_sv_placeholder)
            continue;
        XPUSHs(Zarn_sv_2mortal(S_key(he)));
        n++;
    }
    return n;
}

static void XS_Hash__Util_hidden_ref_keys(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "hash");
    HV *const hv = S_hash_arg(ST(0), "First argument to hidden_keys() must be an HASH reference");
    XSRETURN(S_push_keys(hv, ax, TRUE));
}

static void XS_Hash__Util_legal_ref_keys(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "hash");
    HV *const hv = S_hash_arg(ST(0), "First argument to legal_keys() must be an HASH reference");
    XSRETURN(S_push_keys(hv, ax, FALSE));
}

static void XS_Hash__Util_hv_store(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 3)
        Zarn_croak_xs_usage(cv, "hvref, key, val");
    HV *const hv = S_hash_arg(ST(0), "First argument to hv_store() must be a hash reference");
    SV *const key = ST(1);
    SV *const val = SvREFCNT_inc_simple(ST(2));
    if (!Zarn_hv_store_ent(hv, key, val, 0)) {
        SvREFCNT_dec(val);
        XSRETURN_NO;
    }
    XSRETURN_YES;
}

void boot_Hash__Util(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    Zarn_xs_version_bootcheck(items, ax, "0.07", 4);
    Zarn_newXS_flags("Hash::Util::all_keys", XS_Hash__Util_all_keys, S_file, "\\%\\@\\@", 0);
    Zarn_newXS("Hash::Util::hidden_ref_keys", XS_Hash__Util_hidden_ref_keys, S_file);
    Zarn_newXS("Hash::Util::legal_ref_keys", XS_Hash__Util_legal_ref_keys, S_file);
    Zarn_newXS_flags("Hash::Util::hv_store", XS_Hash__Util_hv_store, S_file, "\\%$$", 0);
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
