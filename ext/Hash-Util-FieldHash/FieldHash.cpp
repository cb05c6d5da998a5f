/* FieldHash.cpp: field hashes.  A reference used as a key is replaced by
 * a stable id of its referent (through the hash's uvar key exchange); in
 * a safe field hash the object's entries are removed when it dies.
 *
 * Each object in use has a trigger in the registry (a hash owned by the
 * script half): a weak reference to it whose set-magic runs when the
 * reference is cleared, holding [id, field table].  The field table lists
 * every field hash the object may have an entry in.
 */
#include "zarn.h"

#include <string.h>

ZN_START_EXTERN_C

static const char S_file[] = "FieldHash.cpp";

#define HUF_IDCACHE 0x4944

static SV *S_ob_reg_ref;    /* counted: the reference to the registry */
static SV *S_counter;       /* what the _test_uvar_* subs count into */

static HV *S_ob_reg(void)
{
    return S_ob_reg_ref ? (HV *)SvRV(S_ob_reg_ref) : NULL;
}

static void S_fetch_registry(void)
{
    SV *found = NULL;
    dSP;
    ENTER;
    SAVETMPS;
    PUSHMARK(SP);
    PUTBACK;
    const I32 n = Zarn_call_pv("Hash::Util::FieldHash::_ob_reg", G_SCALAR | G_NOARGS);
    SPAGAIN;
    if (n == 1) {
        SV *const r = POPs;
        if (SvROK(r) && SvTYPE(SvRV(r)) == SVt_PVHV)
            found = Zarn_newRV(SvRV(r));
    } else {
        SP -= n;
    }
    PUTBACK;
    FREETMPS;
    LEAVE;
    if (!found)
        Zarn_die("Can't get object registry hash");
    SV *const old = S_ob_reg_ref;
    S_ob_reg_ref = found;
    SvREFCNT_dec(old);
}

static void S_add_uvar_magic(SV *sv, I32 (*val)(IV, SV *), I32 (*set)(IV, SV *), IV index,
                             SV *thing)
{
    struct ufuncs uf;
    uf.uf_val = val;
    uf.uf_set = set;
    uf.uf_index = index;
    Zarn_sv_magic(sv, thing, ZARN_MAGIC_uvar, (const char *)&uf, sizeof(uf));
}

/* the id of a referent, created and cached on it the first time */
static SV *S_obj_id(SV *ref)
{
    SV *const item = SvRV(ref);
    if (SvTYPE(item) >= SVt_PVMG) {
        for (MAGIC *mg = SvMAGIC(item); mg; mg = mg->mg_moremagic)
            if (mg->mg_type == ZARN_MAGIC_ext && mg->mg_private == HUF_IDCACHE)
                return mg->mg_obj;
    }
    SV *const id = Zarn_newSVuv((UV)(size_t)item);
    MAGIC *const mg = Zarn_sv_magicext(item, id, ZARN_MAGIC_ext, NULL, NULL, 0);
    mg->mg_private = HUF_IDCACHE;
    SvREFCNT_dec(id);           /* the magic holds the only count */
    return id;
}

static AV *S_trigger_content(SV *trigger)
{
    MAGIC *const mg = trigger ? Zarn_mg_find(trigger, ZARN_MAGIC_uvar) : NULL;
    return mg && mg->mg_obj && SvTYPE(mg->mg_obj) == SVt_PVAV ? (AV *)mg->mg_obj : NULL;
}

static HV *S_field_tab(AV *cont)
{
    SV **const svp = cont ? Zarn_av_fetch(cont, 1, FALSE) : NULL;
    return svp && *svp && SvTYPE(*svp) == SVt_PVHV ? (HV *)*svp : NULL;
}

static SV *S_ask_trigger(SV *ob_id)
{
    HV *const reg = S_ob_reg();
    if (!reg)
        return NULL;
    HE *const he = Zarn_hv_fetch_ent(reg, ob_id, 0, 0);
    return he ? HeVAL(he) : NULL;
}

static I32 HUF_destroy_obj(IV index, SV *trigger);

static SV *S_new_trigger(SV *ref, SV *ob_id)
{
    SV *const trigger = Zarn_newRV(SvRV(ref));
    Zarn_sv_rvweaken(trigger);
    AV *const cont = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    Zarn_av_store(cont, 0, SvREFCNT_inc_simple(ob_id));
    Zarn_av_store(cont, 1, (SV *)Zarn_newHV());
    S_add_uvar_magic(trigger, NULL, HUF_destroy_obj, 0, (SV *)cont);
    (void)Zarn_hv_store_ent(S_ob_reg(), ob_id, trigger, 0);
    return trigger;
}

static SV *S_get_trigger(SV *ref, SV *ob_id)
{
    SV *const t = S_ask_trigger(ob_id);
    return t ? t : S_new_trigger(ref, ob_id);
}

static void S_mark_field(SV *trigger, SV *field)
{
    HV *const tab = S_field_tab(S_trigger_content(trigger));
    if (!tab)
        return;
    const UV addr = (UV)(size_t)field;
    (void)Zarn_hv_store(tab, (const char *)&addr, sizeof(addr), Zarn_newRV(field), 0);
}

#define HUF_WOULD_CREATE_KEY(x) \
    ((x) != HV_ACT_DELETE && ((x) & (HV_ACT_STORE | HV_ACT_LVALUE)))

/* the key watcher of safe field hashes */
static I32 HUF_watch_key_safe(IV action, SV *field)
{
    MAGIC *const mg = Zarn_mg_find(field, ZARN_MAGIC_uvar);
    SV *keysv;
    if (!mg || !(keysv = mg->mg_obj))
        Zarn_die("Rogue call of 'HUF_watch_key_safe'");
    if (SvROK(keysv)) {
        SV *const ob_id = S_obj_id(keysv);
        mg->mg_obj = ob_id;
        if (HUF_WOULD_CREATE_KEY(action))
            S_mark_field(S_get_trigger(keysv, ob_id), field);
    } else if (HUF_WOULD_CREATE_KEY(action)) {
        /* the id of a registered object, given as a plain key */
        SV *const trigger = S_ask_trigger(keysv);
        if (trigger)
            S_mark_field(trigger, field);
    }
    return 0;
}

/* the key watcher of id hashes: reference keys become ids, nothing else */
static I32 HUF_watch_key_id(IV action, SV *field)
{
    (void)action;
    MAGIC *const mg = Zarn_mg_find(field, ZARN_MAGIC_uvar);
    SV *keysv;
    if (!mg || !(keysv = mg->mg_obj))
        Zarn_die("Rogue call of 'HUF_watch_key_id'");
    if (SvROK(keysv))
        mg->mg_obj = S_obj_id(keysv);
    return 0;
}

/* The trigger's set-magic: runs when the weak reference is cleared (its
 * object died) and removes the object's entries everywhere. */
static I32 HUF_destroy_obj(IV index, SV *trigger)
{
    (void)index;
    if (SvROK(trigger) || ZN_in_clean_all)
        return 0;
    AV *const cont = S_trigger_content(trigger);
    SV **const idp = cont ? Zarn_av_fetch(cont, 0, FALSE) : NULL;
    HV *const tab = S_field_tab(cont);
    if (!idp || !*idp || !tab)
        return 0;
    SV *const ob_id = *idp;
    SvREFCNT_inc_simple_void_NN(ob_id);
    Zarn_sv_2mortal(ob_id);
    (void)Zarn_hv_iterinit(tab);
    HE *he;
    while ((he = Zarn_hv_iternext(tab)) != NULL) {
        SV *const field_ref = HeVAL(he);
        if (SvROK(field_ref) && SvTYPE(SvRV(field_ref)) == SVt_PVHV)
            (void)Zarn_hv_delete_ent((HV *)SvRV(field_ref), ob_id, 0, 0);
    }
    /* the trigger leaves as a temporary: this magic is still running */
    if (S_ob_reg())
        (void)Zarn_hv_delete_ent(S_ob_reg(), ob_id, 0, 0);
    return 0;
}

/* the mode of a hash: 2 safe field hash, 1 id hash, 0 anything else */
static int S_status(SV *hash)
{
    if (!hash || SvTYPE(hash) != SVt_PVHV)
        return 0;
    MAGIC *const mg = Zarn_mg_find(hash, ZARN_MAGIC_uvar);
    const struct ufuncs *const uf = mg ? (const struct ufuncs *)mg->mg_ptr : NULL;
    if (!uf || uf->uf_set)
        return 0;
    if (uf->uf_val == HUF_watch_key_id)
        return 1;
    if (uf->uf_val == HUF_watch_key_safe)
        return 2;
    return 0;
}

static void XS_HUF__fieldhash(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "href, mode");
    SV *const href = ST(0);
    const IV mode = SvIV(ST(1));
    IV r = 0;
    if (mode && SvROK(href) && SvTYPE(SvRV(href)) == SVt_PVHV) {
        S_add_uvar_magic(SvRV(href), mode == 1 ? HUF_watch_key_id
                                     : mode == 2 ? HUF_watch_key_safe : NULL,
                         NULL, 0, NULL);
        r = S_status(SvRV(href));
    }
    XSRETURN_IV(r);
}

static void XS_HUF_id(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "ref");
    if (SvROK(ST(0)))
        ST(0) = S_obj_id(ST(0));
    XSRETURN(1);
}

static void XS_HUF_id_2obj(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "id");
    SV *const trigger = S_ask_trigger(ST(0));
    if (trigger && SvROK(trigger))
        ST(0) = Zarn_sv_2mortal(Zarn_newRV(SvRV(trigger)));
    else
        ST(0) = &ZN_sv_undef;
    XSRETURN(1);
}

static void XS_HUF_register(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items < 1)
        Zarn_croak_xs_usage(cv, "obj, ...");
    SV *const obj = ST(0);
    if (!SvROK(obj))
        Zarn_die("Attempt to register a non-ref");
    SV *const ret = Zarn_sv_2mortal(Zarn_newRV(SvRV(obj)));
    SV *const trigger = S_get_trigger(obj, S_obj_id(obj));
    for (I32 i = items - 1; i > 0; i--) {
        SV *const field_ref = ST(i);
        if (field_ref && SvROK(field_ref) && SvTYPE(SvRV(field_ref)) == SVt_PVHV)
            S_mark_field(trigger, SvRV(field_ref));
    }
    ST(0) = ret;
    XSRETURN(1);
}

/* re-keys one trigger: its field table and every field hash's entry */
static void S_fix_trigger(SV *trigger, SV *new_id)
{
    AV *const cont = S_trigger_content(trigger);
    HV *const tab = S_field_tab(cont);
    SV **const idp = cont ? Zarn_av_fetch(cont, 0, FALSE) : NULL;
    if (!tab || !idp || !*idp)
        return;
    SV *const old_id = Zarn_sv_2mortal(SvREFCNT_inc_simple(*idp));
    HV *const new_tab = Zarn_newHV();
    (void)Zarn_hv_iterinit(tab);
    HE *he;
    while ((he = Zarn_hv_iternext(tab)) != NULL) {
        SV *const field_ref = HeVAL(he);
        if (!SvROK(field_ref))
            continue;
        HV *const field = (HV *)SvRV(field_ref);
        const UV addr = (UV)(size_t)field;
        (void)Zarn_hv_store(new_tab, (const char *)&addr, sizeof(addr),
                            SvREFCNT_inc_simple(field_ref), 0);
        SV *const val = Zarn_hv_delete_ent(field, old_id, 0, 0);
        if (val)
            (void)Zarn_hv_store_ent(field, new_id, SvREFCNT_inc_simple(val), 0);
    }
    Zarn_av_store(cont, 0, SvREFCNT_inc_simple(new_id));
    Zarn_av_store(cont, 1, (SV *)new_tab);
}

static void S_fix_objects(void)
{
    HV *const reg = S_ob_reg();
    AV *const oblist = (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
    (void)Zarn_hv_iterinit(reg);
    HE *he;
    while ((he = Zarn_hv_iternext(reg)) != NULL)
        Zarn_av_push(oblist, Zarn_newSVsv(Zarn_hv_iterkeysv(he)));
    for (I32 i = 0; i <= AvFILLp(oblist); i++) {
        SV *const old_id = AvARRAY(oblist)[i];
        SV *const trigger = Zarn_hv_delete_ent(reg, old_id, 0, 0);
        if (!trigger || !SvROK(trigger))
            continue;
        SV *const obj = SvRV(trigger);
        SV *const new_id = Zarn_sv_2mortal(Zarn_newSVuv((UV)(size_t)obj));
        if (SvTYPE(obj) >= SVt_PVMG) {
            for (MAGIC *mg = SvMAGIC(obj); mg; mg = mg->mg_moremagic) {
                if (mg->mg_type == ZARN_MAGIC_ext && mg->mg_private == HUF_IDCACHE) {
                    SV *const old = mg->mg_obj;
                    mg->mg_obj = SvREFCNT_inc_simple(new_id);
                    SvREFCNT_dec(old);
                }
            }
        }
        S_fix_trigger(trigger, new_id);
        (void)Zarn_hv_store_ent(reg, new_id, SvREFCNT_inc_simple(trigger), 0);
    }
}

static void XS_HUF_CLONE(CV *cv)
{
    dXSARGS;
    (void)sp;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "classname");
    STRLEN len;
    const char *const name = SvPV_const(ST(0), len);
    if (len == 21 && memcmp(name, "Hash::Util::FieldHash", 21) == 0) {
        S_fetch_registry();
        S_fix_objects();
    }
    XSRETURN_EMPTY;
}

static void XS_HUF__active_fields(CV *cv)
{
    dXSARGS;
    if (items != 1)
        Zarn_croak_xs_usage(cv, "obj");
    SV *const obj = ST(0);
    SP = MARK;
    if (SvROK(obj)) {
        SV *const ob_id = S_obj_id(obj);
        HV *const tab = S_field_tab(S_trigger_content(S_ask_trigger(ob_id)));
        if (tab) {
            (void)Zarn_hv_iterinit(tab);
            HE *he;
            while ((he = Zarn_hv_iternext(tab)) != NULL) {
                SV *const field_ref = HeVAL(he);
                if (!SvROK(field_ref))
                    continue;
                HV *const field = (HV *)SvRV(field_ref);
                if (Zarn_hv_exists_ent(field, ob_id, 0))
                    XPUSHs(Zarn_sv_2mortal(Zarn_newRV((SV *)field)));
            }
        }
    }
    PUTBACK;
}

static I32 HUF_inc_var(IV index, SV *which)
{
    (void)index;
    (void)which;
    if (S_counter)
        Zarn_sv_setiv(S_counter, 1 + SvIV(S_counter));
    return 0;
}

/* _test_uvar_get (0), _test_uvar_set (1), _test_uvar_same (2) */
static void XS_HUF__test_uvar(CV *cv)
{
    dXSARGS;
    dXSI32;
    (void)sp;
    if (items != 2)
        Zarn_croak_xs_usage(cv, "svref, countref");
    SV *const svref = ST(0);
    SV *const countref = ST(1);
    if (SvROK(svref) && SvROK(countref)) {
        S_counter = SvRV(countref);
        Zarn_sv_setiv(S_counter, 0);
        if (ix == 0)
            S_add_uvar_magic(SvRV(svref), HUF_inc_var, NULL, 0, SvRV(countref));
        else if (ix == 1)
            S_add_uvar_magic(SvRV(svref), NULL, HUF_inc_var, 0, SvRV(countref));
        else
            S_add_uvar_magic(SvRV(svref), HUF_inc_var, HUF_inc_var, 0, NULL);
    }
    XSRETURN_EMPTY;
}

void boot_Hash__Util__FieldHash(CV *cv)
{
    dXSARGS;
    (void)cv;
    (void)sp;
    Zarn_xs_version_bootcheck(items, ax, "1.04", 4);
    Zarn_newXS_flags("Hash::Util::FieldHash::_fieldhash", XS_HUF__fieldhash, S_file, "$$", 0);
    Zarn_newXS_flags("Hash::Util::FieldHash::id", XS_HUF_id, S_file, "$", 0);
    Zarn_newXS_flags("Hash::Util::FieldHash::id_2obj", XS_HUF_id_2obj, S_file, "$", 0);
    Zarn_newXS_flags("Hash::Util::FieldHash::register", XS_HUF_register, S_file, "$@", 0);
    Zarn_newXS("Hash::Util::FieldHash::CLONE", XS_HUF_CLONE, S_file);
    Zarn_newXS("Hash::Util::FieldHash::_active_fields", XS_HUF__active_fields, S_file);
    CV *c = Zarn_newXS("Hash::Util::FieldHash::_test_uvar_get", XS_HUF__test_uvar, S_file);
    CvXSUBANY(c).any_i32 = 0;
    c = Zarn_newXS("Hash::Util::FieldHash::_test_uvar_set", XS_HUF__test_uvar, S_file);
    CvXSUBANY(c).any_i32 = 1;
    c = Zarn_newXS("Hash::Util::FieldHash::_test_uvar_same", XS_HUF__test_uvar, S_file);
    CvXSUBANY(c).any_i32 = 2;
    S_fetch_registry();
    Zarn_xs_boot_epilog(ax);
}

ZN_END_EXTERN_C
