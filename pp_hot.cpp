/* pp_hot.cpp: the run functions of the ops every program runs most:
 * constants, marks, lexical and package variables, scalar and list
 * assignment, element access, whole-array dereference, push and shift.
 */
#include "zarn.h"
#include "op_int.h"
#include "pp_data_int.h"

ZN_START_EXTERN_C

U16 ZN_delaymagic;

#define DATA_EXTEND_MORTAL(n) do {                                      \
        if (ZN_tmps_ix + (I32)(n) >= ZN_tmps_max)                       \
            Zarn_tmps_grow((I32)(n));                                   \
    } while (0)

static void S_setmagic(SV *sv)
{
    if (SvSMAGICAL(sv))
        Zarn_mg_set(sv);
}

/* set-magic of an element stored while list assignment delays magic:
 * the element's own setter must act at once */
static void S_setmagic_now(SV *sv)
{
    if (SvSMAGICAL(sv)) {
        const U16 dm = ZN_delaymagic;
        ZN_delaymagic = 0;
        Zarn_mg_set(sv);
        ZN_delaymagic = dm;
    }
}

I32 Zarn_data_gimme(void)
{
    const I32 w = ZN_op->op_flags & OPf_WANT;
    if (w)
        return w;
    return Zarn_dowantarray();
}

bool Zarn_data_lvsub(void)
{
    return (ZN_op->op_private & OPpMAYBE_LVSUB) && Zarn_is_lvalue_sub() != 0;
}

OP *Zarn_pp_null(void)
{
    return NORMAL;
}

OP *Zarn_pp_stub(void)
{
    dSP;
    if (GIMME_V == G_SCALAR)
        XPUSHs(&ZN_sv_undef);
    RETURN;
}

OP *Zarn_pp_const(void)
{
    dSP;
    XPUSHs(cSVOP_sv);
    RETURN;
}

OP *Zarn_pp_pushmark(void)
{
    PUSHMARK(ZN_stack_sp);
    return NORMAL;
}

OP *Zarn_pp_gv(void)
{
    dSP;
    XPUSHs((SV *)cGVOP_gv);
    RETURN;
}

OP *Zarn_pp_gvsv(void)
{
    dSP;
    EXTEND(sp, 1);
    if (ZN_op->op_private & OPpLVAL_INTRO)
        PUSHs(Zarn_save_scalar(cGVOP_gv));
    else
        PUSHs(GvSVn(cGVOP_gv));
    RETURN;
}

/* ---- lexicals ---- */

/* introduction and vivification of a lexical in lvalue use, out of the
 * run of the plain read */
__attribute__((noinline)) static void S_padsv_mod(PADOFFSET po)
{
    if ((ZN_op->op_private & OPpLVAL_INTRO) && !(ZN_op->op_private & OPpPAD_STATE))
        SAVECLEARSV(ZN_curpad[po]);
    /* a defined value without get-magic has nothing to vivify */
    SV *const sv = ZN_curpad[po];
    if ((ZN_op->op_private & OPpDEREF) && (!SvOK(sv) || SvGMAGICAL(sv)))
        Zarn_vivify_ref(sv, ZN_op->op_private & OPpDEREF);
}

OP *Zarn_pp_padsv(void)
{
    dSP;
    const PADOFFSET po = ZN_op->op_targ;
    XPUSHs(ZN_curpad[po]);
    PUTBACK;
    if ((ZN_op->op_flags & OPf_MOD) && (ZN_op->op_private & (OPpLVAL_INTRO | OPpDEREF)))
        S_padsv_mod(po);
    return NORMAL;
}

/* Flattens av onto the stack above sp.  A magical array is read element
 * by element.  A hole becomes a new undef temporary, so that no consumer
 * meets a null and an assignment through @_ changes nothing visible. */
static SV **S_push_av(SV **sp, AV *av, bool rv2av)
{
    const I32 fill = AvFILL(av);
    const I32 n = fill + 1;
    if (n <= 0)
        return sp;
    if ((U32)n > 1073741823u)
        Zarn_croak("%s", ZN_memory_wrap);
    EXTEND(sp, n);
    if (rv2av ? SvRMAGICAL(av) : SvMAGICAL(av)) {
        for (I32 i = 0; i < n; i++) {
            SV **const svp = Zarn_av_fetch(av, i, FALSE);
            SV *sv = svp ? *svp : NULL;
            if (!sv)
                sv = Zarn_sv_newmortal();
            else if (rv2av && SvGMAGICAL(sv))
                sv = Zarn_sv_mortalcopy(sv);
            sp[i + 1] = sv;
        }
    } else {
        SV **const ary = AvARRAY(av);
        for (I32 i = 0; i < n; i++) {
            SV *const sv = ary[i];
            sp[i + 1] = sv ? sv : Zarn_sv_newmortal();
        }
    }
    return sp + n;
}

OP *Zarn_pp_padav(void)
{
    dSP;
    AV *const av = (AV *)ZN_curpad[ZN_op->op_targ];
    if ((ZN_op->op_private & (OPpLVAL_INTRO | OPpPAD_STATE)) == OPpLVAL_INTRO)
        SAVECLEARSV(ZN_curpad[ZN_op->op_targ]);
    if (ZN_op->op_flags & OPf_REF) {
        XPUSHs((SV *)av);
        RETURN;
    }
    const I32 gimme = GIMME_V;
    if (Zarn_data_lvsub()) {
        if (gimme != G_ARRAY)
            Zarn_croak("Can't return array to lvalue scalar context");
        XPUSHs((SV *)av);
        RETURN;
    }
    if (gimme == G_ARRAY) {
        sp = S_push_av(sp, av, FALSE);
    } else if (gimme == G_SCALAR) {
        XPUSHs(Zarn_sv_2mortal(Zarn_newSViv((IV)AvFILL(av) + 1)));
    }
    RETURN;
}

OP *Zarn_pp_padhv(void)
{
    dSP;
    HV *const hv = (HV *)ZN_curpad[ZN_op->op_targ];
    XPUSHs((SV *)hv);
    if ((ZN_op->op_private & (OPpLVAL_INTRO | OPpPAD_STATE)) == OPpLVAL_INTRO)
        SAVECLEARSV(ZN_curpad[ZN_op->op_targ]);
    if (ZN_op->op_flags & OPf_REF)
        RETURN;
    const I32 gimme = GIMME_V;
    if (Zarn_data_lvsub()) {
        if (gimme != G_ARRAY)
            Zarn_croak("Can't return hash to lvalue scalar context");
        RETURN;
    }
    if (gimme == G_ARRAY) {
        PUTBACK;
        return Zarn_do_kv();
    }
    if (gimme == G_SCALAR)
        SETs(Zarn_hv_scalar(hv));
    RETURN;
}

/* ---- assignment ---- */

OP *Zarn_pp_sassign(void)
{
    dSP;
    SV *value = TOPm1s;
    SV *target = TOPs;
    if (ZN_op->op_private & OPpASSIGN_BACKWARDS) {
        SV *const t = value;
        value = target;
        target = t;
    }
    if (ZN_tainting && ZN_tainted && !(SvMAGICAL(value) && Zarn_sv_tainted(value)))
        ZN_tainted = FALSE;

    if ((ZN_op->op_private & OPpASSIGN_CV_TO_GV) && SvROK(value)) {
        SV *const referent = SvRV(value);
        const svtype rtype = SvTYPE(referent);
        const bool is_code = rtype == SVt_PVCV || rtype == SVt_PVFM;
        if (!is_code && SvTYPE(target) != SVt_PVGV && GIMME_V == G_VOID) {
            /* a proxy constant sub copied under a new name: no glob needed */
            SV *const entry = (SV *)Zarn_gv_fetchsv(target, GV_NOINIT, SVt_PVCV);
            if (entry && SvTYPE(entry) != SVt_PVGV && !SvOK(entry)) {
                if (SvTYPE(entry) < SVt_IV)
                    Zarn_sv_upgrade(entry, SVt_IV);
                SvRV_set(entry, SvREFCNT_inc(SvRV(referent)));
                SvFLAGS(entry) |= SVf_ROK | SVprv_PCS_IMPORTED;
                --sp;
                SETs(target);
                RETURN;
            }
        }
        if (SvTYPE(target) != SVt_PVGV) {
            target = (SV *)Zarn_gv_fetchsv(target, GV_ADD, SVt_PVGV);
            if (ZN_op->op_private & OPpASSIGN_BACKWARDS)
                TOPm1s = target;
            else
                TOPs = target;
        }
        if (!is_code) {
            if (SvROK(referent)) {
                ENTER;
                SvREFCNT_inc_void(SvRV(referent));
                CV *const cv = Zarn_newCONSTSUB(GvSTASH((GV *)target), NULL, SvRV(referent));
                SvRV_set(value, (SV *)cv);
                SvREFCNT_dec(referent);
                LEAVE;
            } else {
                /* the stash entry became a glob by the target's own lookup */
                GV *const gv = (GV *)referent;
                CV *const source = GvCV(gv);
                SvREFCNT_inc_void(source);
                SvRV_set(value, (SV *)source);
                SvREFCNT_dec(gv);
            }
        }
    }
    if (target != value) {
        Zarn_sv_setsv_flags(target, value, SV_INTERNAL_ASSIGN);
        S_setmagic(target);
    }
    --sp;
    SETs(target);
    RETURN;
}

/* One value left over for a hash: stored as a key with an undef value. */
static void S_do_oddball(HV *hash, SV **relem, SV **firstrelem)
{
    if (!*relem)
        return;
    if (ckWARN(WARN_MISC)) {
        if (relem == firstrelem && SvROK(*relem)
            && (SvTYPE(SvRV(*relem)) == SVt_PVAV || SvTYPE(SvRV(*relem)) == SVt_PVHV))
            Zarn_ck_warner(packWARN(WARN_MISC), "Reference found where even-sized list expected");
        else
            Zarn_ck_warner(packWARN(WARN_MISC), "Odd number of elements in hash assignment");
    }
    SV *const tmpstr = Zarn_newSV(0);
    HE *const didstore = (HE *)Zarn_hv_common(hash, *relem, NULL, 0, 0, HV_ACT_STORE, tmpstr, 0);
    if (SvMAGICAL(hash)) {
        if (!didstore)
            Zarn_sv_2mortal(tmpstr);
        S_setmagic_now(tmpstr);
    }
    ZN_tainted = FALSE;
}

/* List context after a hash swallowed values with repeated keys: keep
 * one key/value pair per key, the pair the hash still holds. */
static SV **S_compact_hash_result(HV *hash, SV **first, SV **last)
{
    SV **out = first;
    SV **p = first;
    for (; p + 1 <= last; p += 2) {
        HE *const he = (HE *)Zarn_hv_common(hash, *p ? *p : &ZN_sv_no, NULL, 0, 0, 0, NULL, 0);
        if (he && HeVAL(he) == p[1]) {
            *out++ = p[0];
            *out++ = p[1];
        }
    }
    if (p == last)
        *out++ = *p;    /* the odd key */
    return out - 1;
}

static void S_apply_delayed_ids(void)
{
    int saved_errno = 0;
    if (Zarn_ids_fixed())
        ZN_delaymagic &= ~(DM_UID | DM_GID);
    if (ZN_delaymagic & DM_UID) {
        if (setreuid((ZN_delaymagic & DM_RUID) ? (uid_t)ZN_uid : (uid_t)-1,
                     (ZN_delaymagic & DM_EUID) ? (uid_t)ZN_euid : (uid_t)-1) < 0)
            saved_errno = errno;
        ZN_uid = (int)getuid();
        ZN_euid = (int)geteuid();
    }
    if (ZN_delaymagic & DM_GID) {
        if (setregid((ZN_delaymagic & DM_RGID) ? (gid_t)ZN_gid : (gid_t)-1,
                     (ZN_delaymagic & DM_EGID) ? (gid_t)ZN_egid : (gid_t)-1) < 0)
            saved_errno = errno;
        ZN_gid = (int)getgid();
        ZN_egid = (int)getegid();
    }
    /* a failed id change shows in $! */
    if (saved_errno)
        errno = saved_errno;
    ZN_tainting |= (ZN_uid && (ZN_euid != ZN_uid || ZN_egid != ZN_gid));
}


OP *Zarn_pp_aassign(void)
{
    dSP;
    SV **const lastlelem = ZN_stack_sp;
    SV **lastrelem = ZN_stack_base + POPMARK;
    SV **const firstrelem = ZN_stack_base + POPMARK + 1;
    SV **const firstlelem = lastrelem + 1;
    SV **relem;
    SV **lelem;
    AV *ary = NULL;
    HV *hash = NULL;
    SV **firsthashrelem = NULL;
    I32 duplicates = 0;
    bool hash_magic = FALSE;

    ZN_delaymagic = DM_DELAY;
    const I32 gimme = GIMME_V;
    bool common = (ZN_op->op_private & OPpASSIGN_COMMON) != 0;

    /* A statement filling one empty array or hash that has no magic
     * (`my @v = @$r;`): no value can belong to the target, no assignment
     * comes before another, and with no get-magic among the values no code
     * runs between the copies, so copying each value once is the same. */
    if (common && gimme == G_VOID && firstlelem == lastlelem) {
        SV *const target = *firstlelem;
        const U32 tf = SvFLAGS(target);
        const svtype tt = (svtype)(tf & SVTYPEMASK);
        if (!(tf & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_READONLY))
            && ((tt == SVt_PVAV && AvFILLp((AV *)target) < 0 && AvREAL((AV *)target))
                || (tt == SVt_PVHV && HvTOTALKEYS((HV *)target) == 0))) {
            common = FALSE;
            for (relem = firstrelem; relem <= lastrelem; relem++) {
                if (*relem && SvGMAGICAL(*relem)) {
                    common = TRUE;
                    break;
                }
            }
        }
    }

    /* Integers among plain scalars that are themselves plain integers or
     * empty (a swap, a slice assigned its own reversal): the values are
     * read into a buffer first, which is all the copies were for.  Tried
     * before the search for shared targets below, which it makes moot. */
    if (common && gimme == G_VOID && lastlelem - firstlelem == lastrelem - firstrelem
        && lastrelem - firstrelem < 32 && !ZN_tainting) {
        IV vals[32];
        U32 uv[32];
        const I32 n = (I32)(lastrelem - firstrelem + 1);
        I32 k = 0;
        for (; k < n; k++) {
            SV *const v = firstrelem[k];
            SV *const t = firstlelem[k];
            if (!v || (SvFLAGS(v) & (SVTYPEMASK | SVf_IOK | SVf_ROK)) != (SVt_IV | SVf_IOK))
                break;
            const U32 tf = SvFLAGS(t);
            if (((tf & SVTYPEMASK) != SVt_IV && (tf & SVTYPEMASK) != SVt_NULL)
                || (tf & (SVf_THINKFIRST | SVf_OOK)))
                break;
            vals[k] = SvIVX(v);
            uv[k] = SvFLAGS(v) & SVf_IVisUV;
        }
        if (k == n) {
            for (k = 0; k < n; k++) {
                SV *const t = firstlelem[k];
                const U32 kept = SvFLAGS(t) & ~(U32)(SVTYPEMASK | SVf_OK | SVf_IVisUV | SVf_UTF8);
                SvANY(t) = ZN_BODYLESS_IV(t);
                t->sv_u.svu_iv = vals[k];
                SvFLAGS(t) = kept | SVt_IV | SVf_IOK | SVp_IOK | uv[k];
            }
            ZN_tainted = FALSE;
            ZN_delaymagic = 0;
            sp = firstrelem - 1;
            RETURN;
        }
    }

    /* Scalar targets that are plain (no magic, no reference, no glob), none
     * of them among the values and no value with get-magic: an assignment
     * then changes its target alone and runs no code, so no value can change
     * before it is read and none needs a copy.  Only where no value escapes
     * as a result. */
    if (common && gimme != G_ARRAY && lastlelem - firstlelem < 8) {
        bool need = FALSE;
        for (lelem = firstlelem; lelem <= lastlelem && !need; lelem++) {
            SV *const t = *lelem;
            const U32 f = SvFLAGS(t);
            const svtype tt = (svtype)(f & SVTYPEMASK);
            /* the immortals a placeholder stands for pass: never assigned */
            need = tt > SVt_PVMG || tt == SVt_BIND
                || (f & (SVf_ROK | SVs_GMG | SVs_SMG | SVs_RMG));
        }
        for (relem = firstrelem; relem <= lastrelem && !need; relem++) {
            SV *const v = *relem;
            if (!v)
                continue;
            need = SvMAGICAL(v) != 0;
            /* from the end: a swap or a reversal finds its first match there */
            for (lelem = lastlelem; lelem >= firstlelem && !need; lelem--)
                need = *lelem == v;
        }
        common = need;
    }

    if (common) {
        DATA_EXTEND_MORTAL(lastrelem - firstrelem + 1);
        for (relem = firstrelem; relem <= lastrelem; relem++) {
            if (*relem) {
                ZN_tainted = FALSE;
                *relem = Zarn_sv_mortalcopy(*relem);
            }
        }
    }

    relem = firstrelem;
    lelem = firstlelem;
    while (lelem <= lastlelem) {
        SV *sv = *lelem++;
        ZN_tainted = FALSE;
        switch (SvTYPE(sv)) {
        case SVt_PVAV: {
            ary = (AV *)sv;
            const bool magic = SvMAGICAL(ary) != 0;
            Zarn_av_clear(ary);
            if (lastrelem >= relem)
                Zarn_av_extend(ary, (I32)(lastrelem - relem));
            I32 i = 0;
            while (relem <= lastrelem) {
                SV *const nsv = *relem ? Zarn_element_copy(*relem, common && !magic, !magic) : Zarn_newSV(0);
                *relem++ = nsv;
                /* emptied and extended above, the next slot is free unless
                 * the copy's get-magic changed the array meanwhile */
                if (!magic && !(SvFLAGS(ary) & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_READONLY)) && AvREAL(ary)
                    && AvFILLp(ary) == i - 1 && i <= AvMAX(ary)) {
                    AvARRAY(ary)[i] = nsv;
                    AvFILLp(ary) = i++;
                    ZN_tainted = FALSE;
                    continue;
                }
                SV **const didstore = Zarn_av_store(ary, i++, nsv);
                if (magic) {
                    /* not the container's: temporary before a dying STORE */
                    if (!didstore)
                        Zarn_sv_2mortal(nsv);
                    S_setmagic_now(nsv);
                }
                ZN_tainted = FALSE;
            }
            if ((ZN_delaymagic & DM_ARRAY) && SvSMAGICAL(ary))
                Zarn_mg_set((SV *)ary);
            break;
        }
        case SVt_PVHV: {
            hash = (HV *)sv;
            hash_magic = SvMAGICAL(hash) != 0;
            Zarn_hv_clear(hash);
            firsthashrelem = relem;
            while (relem < lastrelem) {
                SV *const key = *relem ? *relem : &ZN_sv_no;
                relem++;
                SV *tmpstr;
                if (common && !hash_magic && *relem && SvREFCNT(*relem) == 1 && SvTEMP(*relem)) {
                    /* this op's own copy, as for arrays; keys stay shared here */
                    tmpstr = *relem;
                    SvTEMP_off(tmpstr);
                    SvREFCNT(tmpstr) = 2;
                } else {
                    tmpstr = Zarn_newSV(0);
                    if (*relem)
                        Zarn_sv_setsv_flags(tmpstr, *relem, SV_INTERNAL_ASSIGN);
                }
                *relem++ = tmpstr;
                if (gimme != G_VOID
                    && Zarn_hv_common(hash, key, NULL, 0, 0, HV_ACT_EXISTS, NULL, 0))
                    duplicates += 2;
                HE *const didstore = (HE *)Zarn_hv_common(hash, key, NULL, 0, 0, HV_ACT_STORE,
                                                          tmpstr, 0);
                if (hash_magic) {
                    /* not the container's: temporary before a dying STORE */
                    if (!didstore)
                        Zarn_sv_2mortal(tmpstr);
                    S_setmagic_now(tmpstr);
                }
                ZN_tainted = FALSE;
            }
            if (relem == lastrelem) {
                S_do_oddball(hash, relem, firstrelem);
                relem++;
            }
            break;
        }
        default:
            if (SvIMMORTAL(sv)) {
                if (relem <= lastrelem)
                    relem++;
                break;
            }
            if (relem <= lastrelem) {
                Zarn_sv_setsv_flags(sv, *relem ? *relem : &ZN_sv_undef, SV_INTERNAL_ASSIGN);
                *relem++ = sv;
            } else {
                Zarn_sv_setsv_flags(sv, &ZN_sv_undef, SV_INTERNAL_ASSIGN);
            }
            S_setmagic_now(sv);
            break;
        }
    }

    if (ZN_delaymagic & ~DM_DELAY)
        S_apply_delayed_ids();
    ZN_delaymagic = 0;

    if (gimme == G_VOID) {
        sp = firstrelem - 1;
    } else if (gimme == G_SCALAR) {
        dTARGET;
        sp = firstrelem;
        SETi(lastrelem - firstrelem + 1 - duplicates);
    } else if (ary || hash) {
        if (duplicates && hash && !hash_magic && firsthashrelem)
            lastrelem = S_compact_hash_result(hash, firsthashrelem, lastrelem);
        sp = lastrelem;
    } else {
        sp = firstrelem + (lastlelem - firstlelem);
        lelem = firstlelem + (relem - firstrelem);
        while (relem <= sp)
            *relem++ = (lelem <= lastlelem) ? *lelem++ : &ZN_sv_undef;
    }
    RETURN;
}

/* ---- elements ---- */

OP *Zarn_pp_aelemfast(void)
{
    dSP;
    AV *const av = (ZN_op->op_flags & OPf_SPECIAL)
        ? (AV *)ZN_curpad[ZN_op->op_targ] : GvAVn(cGVOP_gv);
    const bool lval = (ZN_op->op_flags & OPf_MOD) != 0;
    const I32 key = (I32)ZN_op->op_private;
    if (!(SvFLAGS(av) & (SVs_GMG | SVs_SMG | SVs_RMG)) && key >= 0 && key <= AvFILLp(av)) {
        /* an element that is there, of a plain array or of @_ (a freed one
         * of @_ is the general fetch's) */
        SV *const sv = AvARRAY(av)[key];
        if (sv && sv != &ZN_sv_undef && !SvIS_FREED(sv) && (lval || !SvGMAGICAL(sv))) {
            XPUSHs(sv);
            RETURN;
        }
    }
    SV **const svp = Zarn_av_fetch(av, key, lval);
    SV *sv = svp ? *svp : &ZN_sv_undef;
    if (!lval && SvGMAGICAL(sv))
        sv = Zarn_sv_mortalcopy(sv);
    XPUSHs(sv);
    RETURN;
}

static SV *S_new_defelem(SV *container, SV *key, I32 index)
{
    SV *const lv = Zarn_sv_newmortal();
    Zarn_sv_upgrade(lv, SVt_PVLV);
    LvTYPE(lv) = 'y';
    if (key) {
        SV *const k = Zarn_newSVsv(key);
        Zarn_sv_magic(lv, k, ZARN_MAGIC_defelem, NULL, 0);
        SvREFCNT_dec(k);
    } else {
        Zarn_sv_magic(lv, NULL, ZARN_MAGIC_defelem, NULL, 0);
        LvTARGOFF(lv) = (STRLEN)index;
    }
    LvTARG(lv) = SvREFCNT_inc_simple(container);
    LvTARGLEN(lv) = 1;
    return lv;
}

__attribute__((noinline)) static OP *S_aelem_general(void);

OP *Zarn_pp_aelem(void)
{
    dSP;
    {
        /* An integer subscript inside a plain array, read or written in
         * place: no localizing, lvalue sub, array base or magic on either
         * side.  A deferred element that exists is the element itself.
         * An array that only aliases its values (@_) holds them the same
         * way; one since freed is missing, as the general fetch finds. */
        SV *const esv = TOPs;
        AV *const a = (AV *)TOPm1s;
        if ((SvFLAGS(esv) & (SVf_IOK | SVs_GMG)) == SVf_IOK && SvTYPE(a) == SVt_PVAV
            && !(SvFLAGS(a) & (SVs_GMG | SVs_SMG | SVs_RMG))
            && !(ZN_op->op_private & (OPpLVAL_INTRO | OPpMAYBE_LVSUB))
            && !(ZN_curcop && (CopHINTS_get(ZN_curcop) & HINT_ARYBASE_USED))) {
            const IV i = SvIVX(esv);
            if (i >= 0 && i <= AvFILLp(a)) {
                SV *const sv = AvARRAY(a)[i];
                if (sv && sv != &ZN_sv_undef && !SvIS_FREED(sv)) {
                    if (ZN_op->op_flags & OPf_MOD) {
                        /* defined and without get-magic: nothing to vivify */
                        if ((ZN_op->op_private & OPpDEREF) && (!SvOK(sv) || SvGMAGICAL(sv))) {
                            PUTBACK;
                            Zarn_vivify_ref(sv, ZN_op->op_private & OPpDEREF);
                            SPAGAIN;
                        }
                        *--sp = sv;
                        RETURN;
                    }
                    if (!SvGMAGICAL(sv)) {
                        *--sp = sv;
                        RETURN;
                    }
                }
            }
        }
    }
    return S_aelem_general();
}

__attribute__((noinline)) static OP *S_aelem_general(void)
{
    dSP;
    SV *const elemsv = POPs;
    IV elem = SvIV(elemsv);
    AV *const av = (AV *)POPs;
    const bool lval = (ZN_op->op_flags & OPf_MOD) || Zarn_data_lvsub();

    if (SvROK(elemsv) && !SvGMAGICAL(elemsv) && !SvAMAGIC(elemsv) && ckWARN(WARN_MISC))
        Zarn_ck_warner(packWARN(WARN_MISC), "Use of reference \"%-p\" as array index", elemsv);
    if (SvTYPE(av) != SVt_PVAV) {
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    const bool defer = (ZN_op->op_private & OPpLVAL_DEFER) && elem > Zarn_av_len(av);
    if (elem > 0)
        elem -= Zarn_data_arybase();

    bool preeminent = TRUE;
    const bool localizing = (ZN_op->op_private & OPpLVAL_INTRO) != 0;
    if (localizing && Zarn_elem_can_preserve((SV *)av, FALSE))
        preeminent = Zarn_av_exists(av, (I32)elem);

    SV **svp = Zarn_av_fetch(av, (I32)elem, lval && !defer);
    if (lval) {
        if (SvIOK(elemsv) && SvIsUV(elemsv))
            elem = SvUVX(elemsv) > (UV)IV_MAX ? IV_MAX : (IV)SvUVX(elemsv);
        else if (SvNOK(elemsv) && !SvIOK(elemsv)) {
            const NV nv = SvNVX(elemsv);
            elem = nv >= (NV)IV_MAX ? IV_MAX : nv <= (NV)IV_MIN ? IV_MIN : (IV)nv;
        }
        if (elem > 0 && (UV)elem > 1073741823u)
            Zarn_croak("Out of memory during array extend");
        if (!svp || *svp == &ZN_sv_undef) {
            if (!defer)
                Zarn_croak("Modification of non-creatable array value attempted, subscript %d",
                           (int)elem);
            XPUSHs(S_new_defelem((SV *)av, NULL, (I32)elem));
            RETURN;
        }
        if (localizing) {
            if (preeminent)
                Zarn_save_aelem_flags(av, (I32)elem, svp, SAVEf_SETMAGIC);
            else
                SAVEADELETE(av, elem);
        } else if (ZN_op->op_private & OPpDEREF) {
            PUTBACK;
            Zarn_vivify_ref(*svp, ZN_op->op_private & OPpDEREF);
            SPAGAIN;
        }
    }
    SV *sv = svp ? *svp : &ZN_sv_undef;
    if (!lval && SvGMAGICAL(sv))
        sv = Zarn_sv_mortalcopy(sv);
    XPUSHs(sv);
    RETURN;
}

__attribute__((noinline)) static OP *S_helem_general(void);

/* An existing element of a plain hash under a plain string key, read or
 * written in place (a deferred one too, as it exists): the search of the
 * general path without its magic, restricted-hash, key-flag and creation
 * cases, which all go there. */
OP *Zarn_pp_helem(void)
{
    dSP;
    SV *const keysv = TOPs;
    HV *const hv = (HV *)TOPm1s;
    const U32 kf = SvFLAGS(keysv);
    if ((kf & (SVf_POK | SVf_ROK | SVf_UTF8 | SVs_GMG)) == SVf_POK && SvTYPE(hv) == SVt_PVHV
        && !(SvFLAGS(hv) & (SVs_GMG | SVs_SMG | SVs_RMG | SVphv_REHASH)) && HvARRAY(hv)
        && !(ZN_op->op_private & (OPpLVAL_INTRO | OPpMAYBE_LVSUB))) {
        const char *const key = SvPVX_const(keysv);
        const STRLEN klen = SvCUR(keysv);
        U32 hash;
        if (SvIsCOW_shared_hash(keysv) && SvLEN(keysv) == 0)
            hash = SvSHARED_HASH(keysv);
        else
            ZARN_HASH(hash, key, klen);
        HE *const entry = Zarn_hv_chain_find(hv, key, klen, hash);
        if (!entry && !SvREADONLY(hv)) {
            /* not there: an rvalue is undef, an lvalue a new element made
             * under the hash already computed */
            if (!(ZN_op->op_flags & OPf_MOD)) {
                *--sp = &ZN_sv_undef;
                RETURN;
            }
            if (!(ZN_op->op_private & OPpLVAL_DEFER)) {
                HE *const he = (HE *)Zarn_hv_common(hv, keysv, NULL, 0, 0, HV_ACT_LVALUE, NULL, hash);
                SV *const nsv = he ? HeVAL(he) : NULL;
                if (nsv && nsv != &ZN_sv_undef) {
                    if (ZN_op->op_private & OPpDEREF) {
                        PUTBACK;
                        Zarn_vivify_ref(nsv, ZN_op->op_private & OPpDEREF);
                        SPAGAIN;
                    }
                    *--sp = nsv;
                    RETURN;
                }
            }
        }
        SV *const sv = entry && HeKFLAGS(entry) == 0 ? HeVAL(entry) : NULL;
        if (sv && sv != &ZN_sv_placeholder && sv != &ZN_sv_undef && !SvGMAGICAL(sv)) {
            if (ZN_op->op_flags & OPf_MOD) {
                if ((ZN_op->op_private & OPpDEREF) && !SvOK(sv)) {
                    PUTBACK;
                    Zarn_vivify_ref(sv, ZN_op->op_private & OPpDEREF);
                    SPAGAIN;
                }
            }
            *--sp = sv;
            RETURN;
        }
    }
    return S_helem_general();
}

__attribute__((noinline)) static OP *S_helem_general(void)
{
    dSP;
    SV *const keysv = POPs;
    HV *const hv = (HV *)POPs;
    const bool lval = (ZN_op->op_flags & OPf_MOD) || Zarn_data_lvsub();
    const bool defer = (ZN_op->op_private & OPpLVAL_DEFER) != 0;
    const U32 hash = (SvIsCOW_shared_hash(keysv) && SvLEN(keysv) == 0) ? SvSHARED_HASH(keysv) : 0;

    if (SvTYPE(hv) != SVt_PVHV) {
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    bool preeminent = TRUE;
    const bool localizing = (ZN_op->op_private & OPpLVAL_INTRO) != 0;
    if (localizing && Zarn_elem_can_preserve((SV *)hv, TRUE))
        preeminent = Zarn_hv_common(hv, keysv, NULL, 0, 0, HV_ACT_EXISTS, NULL, hash) != NULL;

    HE *const he = (HE *)Zarn_hv_common(hv, keysv, NULL, 0, 0,
                                        (lval && !defer) ? HV_ACT_LVALUE : 0, NULL, hash);
    SV **svp = he ? &HeVAL(he) : NULL;
    if (lval) {
        if (!svp || *svp == &ZN_sv_undef) {
            if (!defer)
                Zarn_croak("Modification of non-creatable hash value attempted, subscript \"%-p\"",
                           keysv);
            XPUSHs(S_new_defelem((SV *)hv, keysv, 0));
            RETURN;
        }
        if (localizing) {
            if (HvNAME_get(hv) && isGV_with_GP(*svp))
                Zarn_save_gp((GV *)*svp, !(ZN_op->op_flags & OPf_SPECIAL));
            else if (preeminent)
                Zarn_save_helem_flags(hv, keysv, svp,
                                      (ZN_op->op_flags & OPf_SPECIAL) ? 0 : SAVEf_SETMAGIC);
            else
                SAVEHDELETE(hv, keysv);
        } else if (ZN_op->op_private & OPpDEREF) {
            PUTBACK;
            Zarn_vivify_ref(*svp, ZN_op->op_private & OPpDEREF);
            SPAGAIN;
        }
    }
    SV *sv = svp ? *svp : &ZN_sv_undef;
    if (!lval && SvGMAGICAL(sv))
        sv = Zarn_sv_mortalcopy(sv);
    XPUSHs(sv);
    RETURN;
}

/* ---- whole arrays and hashes through references, globs and names ---- */

/* An integer into a pad target that holds a plain number or nothing:
 * what sv_setiv does there, without its calls. */
static inline void S_targ_setiv(SV *targ, IV i)
{
    const U32 f = SvFLAGS(targ);
    if ((f & (SVTYPEMASK | SVf_THINKFIRST | SVs_GMG | SVs_SMG | SVs_RMG)) == SVt_IV
        && !(ZN_tainting && ZN_tainted)) {
        SvFLAGS(targ) = (f & ~(U32)(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVf_IOK | SVp_IOK;
        SvIV_set(targ, i);
    } else {
        Zarn_sv_setiv(targ, i);
        SvSETMAGIC(targ);
    }
}

__attribute__((noinline)) static OP *S_rv2av_general(void);

/* A plain reference to the container, or an object's without overloading */
#define RV_PLAIN(cf, t) \
    (((cf) & SVTYPEMASK) == (t) && ((cf) & (SVs_OBJECT | SVf_AMAGIC)) != (SVs_OBJECT | SVf_AMAGIC))

/* The common cases out of line of the rest: a plain reference or a glob
 * giving the container itself, and the element count of a referenced
 * plain array. */
OP *Zarn_pp_rv2av(void)
{
    SV **const sp = ZN_stack_sp;
    SV *const sv = *sp;
    const OP *const op = ZN_op;
    if (SvROK(sv)) {
        SV *const c = SvRV(sv);
        const U32 cf = SvFLAGS(c);
        if (RV_PLAIN(cf, SVt_PVAV)) {
            if ((op->op_flags & OPf_REF) && !(op->op_private & OPpLVAL_INTRO)) {
                *sp = c;
                return op->op_next;
            }
            if ((op->op_flags & OPf_WANT) == OPf_WANT_SCALAR
                && !(op->op_private & (OPpMAYBE_LVSUB | OPpLVAL_INTRO)) && !(cf & SVs_RMG)) {
                SV *const targ = ZN_curpad[op->op_targ];
                S_targ_setiv(targ, (IV)AvFILLp((AV *)c) + 1);
                *sp = targ;
                return op->op_next;
            }
            if ((op->op_flags & OPf_WANT) == OPf_WANT_LIST
                && !(op->op_private & (OPpMAYBE_LVSUB | OPpLVAL_INTRO)) && !(cf & SVs_RMG)) {
                /* the elements themselves, as the general path puts them */
                ZN_stack_sp = S_push_av(sp - 1, (AV *)c, TRUE);
                return op->op_next;
            }
        }
    } else if ((op->op_flags & OPf_REF) && SvTYPE(sv) == SVt_PVGV && isGV_with_GP(sv)
               && !(op->op_private & OPpLVAL_INTRO)) {
        *sp = (SV *)GvAVn((GV *)sv);
        return op->op_next;
    }
    return S_rv2av_general();
}

OP *Zarn_pp_rv2hv(void)
{
    SV **const sp = ZN_stack_sp;
    SV *const sv = *sp;
    const OP *const op = ZN_op;
    if (op->op_flags & OPf_REF) {
        if (SvROK(sv)) {
            SV *const c = SvRV(sv);
            if (RV_PLAIN(SvFLAGS(c), SVt_PVHV) && !(op->op_private & OPpLVAL_INTRO)) {
                *sp = c;
                return op->op_next;
            }
        } else if (SvTYPE(sv) == SVt_PVGV && isGV_with_GP(sv) && !(op->op_private & OPpLVAL_INTRO)) {
            *sp = (SV *)GvHVn((GV *)sv);
            return op->op_next;
        }
    }
    return S_rv2av_general();
}

#undef RV_PLAIN

__attribute__((noinline)) static OP *S_rv2av_general(void)
{
    dSP;
    SV *sv = TOPs;
    const I32 gimme = GIMME_V;
    const bool is_av = ZN_op->op_type == OP_RV2AV;
    const char *const an = is_av ? "an ARRAY" : "a HASH";
    const char *const kind = is_av ? "array" : "hash";
    const svtype type = is_av ? SVt_PVAV : SVt_PVHV;

    if (SvROK(sv)) {
      wasref:
        /* only a reference to an object with overloading can deref another way */
        if (SvAMAGIC(sv)) {
            PUTBACK;
            sv = Zarn_data_amagic_deref(sv, is_av ? ZN_to_av_amg : ZN_to_hv_amg);
            SPAGAIN;
        }
        sv = SvRV(sv);
        if (SvTYPE(sv) != type)
            Zarn_croak("Not %s reference", an);
        /* before the container is handed on: a list assignment to
         * local @$ref would otherwise overwrite the referent for good */
        if ((ZN_op->op_flags & OPf_MOD) && (ZN_op->op_private & OPpLVAL_INTRO))
            Zarn_croak("Can't localize through a reference");
        if (ZN_op->op_flags & OPf_REF) {
            SETs(sv);
            RETURN;
        }
        if (Zarn_data_lvsub()) {
            if (gimme != G_ARRAY)
                Zarn_croak("Can't return %s to lvalue scalar context", kind);
            SETs(sv);
            RETURN;
        }
    } else if (SvTYPE(sv) != type) {
        GV *gv;
        if (!isGV_with_GP(sv)) {
            SvGETMAGIC(sv);
            if (SvROK(sv))
                goto wasref;
            gv = Zarn_softref2xv(sv, an, type, &sp);
            if (!gv)
                RETURN;
        } else {
            gv = (GV *)sv;
        }
        sv = is_av ? (SV *)GvAVn(gv) : (SV *)GvHVn(gv);
        if (ZN_op->op_private & OPpLVAL_INTRO)
            sv = is_av ? (SV *)Zarn_save_ary(gv) : (SV *)Zarn_save_hash(gv);
        if (ZN_op->op_flags & OPf_REF) {
            SETs(sv);
            RETURN;
        }
        if (Zarn_data_lvsub()) {
            if (gimme != G_ARRAY)
                Zarn_croak("Can't return %s to lvalue scalar context", kind);
            SETs(sv);
            RETURN;
        }
    } else {
        if (ZN_op->op_flags & OPf_REF) {
            SETs(sv);
            RETURN;
        }
        if (Zarn_data_lvsub()) {
            if (gimme != G_ARRAY)
                Zarn_croak("Can't return %s to lvalue scalar context", kind);
            SETs(sv);
            RETURN;
        }
    }

    if (is_av) {
        AV *const av = (AV *)sv;
        if (gimme == G_ARRAY) {
            (void)POPs;
            sp = S_push_av(sp, av, TRUE);
        } else if (gimme == G_SCALAR) {
            dTARGET;
            SETi((IV)AvFILL(av) + 1);
        } else {
            SETs(sv);
        }
    } else {
        HV *const hv = (HV *)sv;
        SETs((SV *)hv);
        if (gimme == G_ARRAY) {
            PUTBACK;
            return Zarn_do_kv();
        }
        if (gimme == G_SCALAR) {
            SV *const r = Zarn_hv_scalar(hv);
            S_setmagic(r);
            SETs(r);
        }
    }
    RETURN;
}

/* ---- push and shift ---- */

/* the object a tied container's methods are called on */
static SV *S_tied_obj(SV *container, MAGIC *mg)
{
    return mg->mg_obj ? mg->mg_obj : Zarn_sv_2mortal(Zarn_newRV(container));
}

OP *Zarn_pp_push(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    dTARGET;
    AV *const ary = (AV *)*++MARK;
    MAGIC *const mg = SvRMAGICAL(ary) ? Zarn_mg_find((SV *)ary, ZARN_MAGIC_tied) : NULL;
    if (mg) {
        *MARK-- = S_tied_obj((SV *)ary, mg);
        PUSHMARK(MARK);
        PUTBACK;
        ENTER;
        Zarn_call_method("PUSH", G_SCALAR | G_DISCARD);
        LEAVE;
        SPAGAIN;
    } else {
        ZN_delaymagic = DM_DELAY;
        for (++MARK; MARK <= SP; MARK++) {
            SV *const sv = Zarn_newSV(0);
            if (*MARK)
                Zarn_sv_setsv_flags(sv, *MARK, SV_INTERNAL_ASSIGN);
            Zarn_av_store(ary, AvFILLp(ary) + 1, sv);
        }
        if (ZN_delaymagic & DM_ARRAY)
            Zarn_mg_set((SV *)ary);
        ZN_delaymagic = 0;
    }
    SP = ORIGMARK;
    if ((ZN_op->op_flags & OPf_WANT) != OPf_WANT_VOID)
        PUSHi((IV)AvFILL(ary) + 1);
    RETURN;
}

OP *Zarn_pp_shift(void)
{
    dSP;
    AV *const av = (AV *)TOPs;
    if (!(SvFLAGS(av) & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_READONLY))) {
        /* a plain array: av_shift and av_pop without the calls */
        SV *sv = &ZN_sv_undef;
        if (AvFILLp(av) >= 0) {
            if (ZN_op->op_type == OP_SHIFT) {
                sv = *AvARRAY(av);
                if (AvREAL(av))
                    *AvARRAY(av) = &ZN_sv_undef;
                AvARRAY(av) = AvARRAY(av) + 1;
                AvMAX(av)--;
                AvFILLp(av)--;
            } else {
                sv = AvARRAY(av)[AvFILLp(av)];
                AvARRAY(av)[AvFILLp(av)--] = &ZN_sv_undef;
            }
            if (AvREAL(av))
                Zarn_sv_2mortal(sv);
        }
        SETs(sv);
        RETURN;
    }
    (void)POPs;
    PUTBACK;
    SV *const sv = ZN_op->op_type == OP_SHIFT ? Zarn_av_shift(av) : Zarn_av_pop(av);
    SPAGAIN;
    EXTEND(sp, 1);
    if (AvREAL(av))
        Zarn_sv_2mortal(sv);
    PUSHs(sv);
    RETURN;
}

ZN_END_EXTERN_C
