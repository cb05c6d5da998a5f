/* pp.cpp: the run functions of dereference and symbolic references,
 * reference making and blessing, undef, $#array, lock and reset.
 */
#include "zarn.h"
#include "op_int.h"
#include "pp_data_int.h"

// Implements ops that run against the value stack: each takes its operands through a local stack
// pointer, writes its result back and returns the next op. Dereferencing first unwraps overloaded
// objects, then accepts a real reference or glob, and only then treats the value as a symbol name,
// subject to strict refs. Flags on ZN_op select between reading, modifying, localising and testing
// for definedness. PUTBACK and SPAGAIN surround calls that can run other code, since such code may
// use or move the stack. References are made in one place, Zarn_refto, which settles ownership of
// the referent.
ZN_START_EXTERN_C

#define DATA_EXTEND_MORTAL(n) do {                                      \
        if (ZN_tmps_ix + (I32)(n) >= ZN_tmps_max)                       \
            Zarn_tmps_grow((I32)(n));                                   \
    } while (0)

#define STRICT_REFS_BIT 0x02

static const char S_no_modify[] = "Modification of a read-only value attempted";

/* Clears what a value holds so that it can take a reference. */
static void S_prepare_for_ref(SV *sv)
{
    // Small types are raised to one that can hold a reference. String types give up their buffer
    // first, because the reference pointer occupies the same slot; a length of 0 records that no
    // buffer is owned.
    if (SvTYPE(sv) < SVt_PV && SvTYPE(sv) != SVt_IV) {
        Zarn_sv_upgrade(sv, SVt_IV);
    } else if (SvTYPE(sv) >= SVt_PV) {
        SvPV_free(sv);
        SvLEN_set(sv, 0);
        SvCUR_set(sv, 0);
    }
}

// Turns an undefined value into a reference to a new array, hash or scalar, as when `$x->[0] = 1`
// meets an undefined $x. Any defined value is left alone, even if it is not a reference, and the
// caller has to deal with it.
void Zarn_vivify_ref(SV *sv, U32 to_what)
{
    SvGETMAGIC(sv);
    if (SvOK(sv))
        return;
    // Tested only once the value is known to be undefined, so reading through a defined read-only
    // reference still works.
    if (SvREADONLY(sv))
        Zarn_croak("%s", S_no_modify);
    S_prepare_for_ref(sv);
    SV *referent;
    switch (to_what) {
    case OPpDEREF_AV:
        referent = (SV *)Zarn_newAV();
        break;
    case OPpDEREF_HV:
        referent = (SV *)Zarn_newHV();
        break;
    default:
        referent = Zarn_newSV(0);
        break;
    }
    // The new referent starts with a count of one, and that count passes to the reference, so no
    // increment is needed.
    SvRV_set(sv, referent);
    SvROK_on(sv);
    SvSETMAGIC(sv);
}

// Applies the dereference overload chosen by slot until a value without overloading is reached,
// since a handler may return another overloaded object. If there is no handler, the object itself
// is dereferenced.
SV *Zarn_data_amagic_deref(SV *sv, int slot)
{
    while (SvROK(sv) && SvAMAGIC(sv)) {
        SV *const r = Zarn_amagic_call(sv, &ZN_sv_undef, slot, AMGf_noright | AMGf_unary);
        if (!r)
            break;
        if (!SvROK(r))
            Zarn_croak("Overloaded dereference did not return a reference");
        // A handler may return its own object to mean "use me directly". Without this test the
        // loop would call it again forever.
        if (r == sv || SvRV(r) == SvRV(sv)) {
            sv = r;
            break;
        }
        sv = r;
    }
    return sv;
}

/* the glob named by sv; ZN_sv_undef counts as the empty name */
static GV *S_fetch_named(SV *sv, I32 flags, svtype type)
{
    if (sv == &ZN_sv_undef)
        return Zarn_gv_fetchpvn_flags("", 0, flags, type);
    return Zarn_gv_fetchsv(sv, flags, type);
}

/* a name used as a reference under defined(): created only when magical */
static GV *S_fetch_for_defined(SV *sv, svtype type)
{
    GV *gv = S_fetch_named(sv, 0, type);
    if (!gv && Zarn_is_gv_magical_sv(sv, 0))
        gv = S_fetch_named(sv, GV_ADD, type);
    return gv;
}

// At most 32 characters of the string are shown, and the dots are added only when it is longer.
static ZN_NORETURN void S_die_strict(SV *sv, const char *what)
{
    Zarn_croak("Can't use string (\"%-32p\"%s) as %s ref while \"strict refs\" in use",
               sv, (SvPOK(sv) && SvCUR(sv) > 32) ? "..." : "", what);
}

// Resolves a value used as a symbol name. A NULL result means that the stack already holds the
// op's answer and the caller should simply return; spp is passed so that this function can pop or
// replace the operand.
GV *Zarn_softref2xv(SV *sv, const char *what, svtype type, SV ***spp)
{
    if (ZN_op->op_private & STRICT_REFS_BIT) {
        if (SvOK(sv))
            S_die_strict(sv, what);
        Zarn_croak("Can't use an undefined value as %s reference", what);
    }
    if (!SvOK(sv)) {
        if (ZN_op->op_flags & OPf_REF)
            Zarn_croak("Can't use an undefined value as %s reference", what);
        if (ckWARN(WARN_UNINITIALIZED))
            Zarn_report_uninit(sv);
        // An undefined array or hash name in list context yields an empty list, so its operand is
        // popped. In the other cases one undef replaces it.
        if (type != SVt_PV && GIMME_V == G_ARRAY) {
            (*spp)--;
            return NULL;
        }
        **spp = &ZN_sv_undef;
        return NULL;
    }
    // Special without modify marks a use under defined(), where looking must not create the
    // symbol.
    if ((ZN_op->op_flags & (OPf_SPECIAL | OPf_MOD)) == OPf_SPECIAL) {
        GV *const gv = S_fetch_for_defined(sv, type);
        if (!gv)
            **spp = &ZN_sv_undef;
        return gv;
    }
    return Zarn_gv_fetchsv(sv, GV_ADD, type);
}

/* ---- *{...} ---- */

OP *Zarn_pp_rv2gv(void)
{
    dSP;
    SV *sv = TOPs;

    // Magic is fetched only when the value is not yet usable, and the test for a reference comes
    // afterwards because the fetch may produce one.
    if (!SvROK(sv) && !isGV_with_GP(sv))
        SvGETMAGIC(sv);
    if (SvROK(sv)) {
      wasref:
        PUTBACK;
        sv = Zarn_data_amagic_deref(sv, ZN_to_gv_amg);
        SPAGAIN;
        sv = SvRV(sv);
        // A reference to a bare IO object is accepted by putting a glob around it.
        if (SvTYPE(sv) == SVt_PVIO) {
            sv = (SV *)Zarn_gv_of_io((IO *)sv);
        } else if (!isGV_with_GP(sv)) {
            Zarn_croak("Not a GLOB reference");
        }
    } else if (!isGV_with_GP(sv)) {
        if (!SvOK(sv) && sv != &ZN_sv_undef) {
            if (SvREADONLY(sv))
                Zarn_croak("%s", S_no_modify);
            // An undefined variable used as a handle gets a new glob and becomes a reference to
            // it, then takes the same path as an existing reference. op_targ, when set, is the pad
            // slot that holds the name for the glob.
            if (ZN_op->op_private & OPpDEREF) {
                GV *gv;
                if (ZN_op->op_targ) {
                    /* open my $fh: a glob of its own, named after the variable */
                    SV *const namesv = ZN_curpad[ZN_op->op_targ];
                    STRLEN len;
                    const char *const name = SvPV_const(namesv, len);
                    gv = (GV *)Zarn_newSV(0);
                    Zarn_gv_init(gv, ZN_curcop ? CopSTASH(ZN_curcop) : NULL, name, len, 0);
                } else {
                    HV *const stash = ZN_curcop ? CopSTASH(ZN_curcop) : NULL;
                    const char *const pack = stash ? HvNAME_get(stash) : NULL;
                    gv = Zarn_newGVgen(pack ? pack : "__ANON__");
                    // The generated glob is also held by its package, so the reference needs a
                    // count of its own. The glob made in the other case is held by the reference
                    // alone.
                    SvREFCNT_inc_void_NN(gv);
                }
                S_prepare_for_ref(sv);
                SvRV_set(sv, (SV *)gv);
                SvROK_on(sv);
                SvSETMAGIC(sv);
                goto wasref;
            }
            if ((ZN_op->op_flags & OPf_REF) || (ZN_op->op_private & STRICT_REFS_BIT))
                Zarn_croak("Can't use an undefined value as %s reference", "a symbol");
            if (ckWARN(WARN_UNINITIALIZED))
                Zarn_report_uninit(sv);
            SETs(&ZN_sv_undef);
            RETURN;
        }
        if ((ZN_op->op_flags & (OPf_SPECIAL | OPf_MOD)) == OPf_SPECIAL) {
            GV *const gv = S_fetch_for_defined(sv, SVt_PVGV);
            if (!gv) {
                SETs(&ZN_sv_undef);
                RETURN;
            }
            sv = (SV *)gv;
        } else {
            if (ZN_op->op_private & STRICT_REFS_BIT)
                S_die_strict(sv, "a symbol");
            if ((ZN_op->op_private & (OPpLVAL_INTRO | OPpDONT_INIT_GV)) == OPpDONT_INIT_GV)
                RETURN;     /* the assignment resolves the name itself */
            sv = (SV *)S_fetch_named(sv, GV_ADD, SVt_PVGV);
        }
    }
    // Localising saves the glob's contents so that they come back when the scope ends.
    if (ZN_op->op_private & OPpLVAL_INTRO)
        Zarn_save_gp((GV *)sv, !(ZN_op->op_flags & OPf_SPECIAL));
    SETs(sv);
    RETURN;
}

/* ---- ${...} ---- */

OP *Zarn_pp_rv2sv(void)
{
    dSP;
    SV *sv = TOPs;
    GV *gv = NULL;

    if (SvROK(sv)) {
      wasref:
        PUTBACK;
        sv = Zarn_data_amagic_deref(sv, ZN_to_sv_amg);
        SPAGAIN;
        sv = SvRV(sv);
        switch (SvTYPE(sv)) {
        case SVt_PVAV: case SVt_PVHV: case SVt_PVCV: case SVt_PVFM: case SVt_PVIO:
            Zarn_croak("Not a SCALAR reference");
        default:
            break;
        }
    } else {
        gv = (GV *)sv;
        // Fetching magic can turn the operand into a reference, in which case it goes back to the
        // reference path. Only a value that is still neither is looked up by name.
        if (!isGV_with_GP(sv)) {
            SvGETMAGIC(sv);
            if (SvROK(sv))
                goto wasref;
            gv = Zarn_softref2xv(sv, "a SCALAR", SVt_PV, &sp);
            if (!gv)
                RETURN;
        }
        sv = GvSVn(gv);
    }
    if (ZN_op->op_flags & OPf_MOD) {
        if (ZN_op->op_private & OPpLVAL_INTRO) {
            // The operand is still on top of the stack here and may be the glob itself. A glob
            // found by name works too, but a real reference leaves gv NULL and cannot be
            // localised.
            if ((ZN_op->op_flags & OPf_KIDS) && cUNOP->op_first->op_type == OP_NULL
                && isGV_with_GP(TOPs))
                sv = Zarn_save_scalar((GV *)TOPs);
            else if (gv)
                sv = Zarn_save_scalar(gv);
            else
                Zarn_croak("Can't localize through a reference");
        } else if (ZN_op->op_private & OPpDEREF) {
            PUTBACK;
            Zarn_vivify_ref(sv, ZN_op->op_private & OPpDEREF);
            SPAGAIN;
        }
    }
    SETs(sv);
    RETURN;
}

/* ---- &{...} ---- */

OP *Zarn_pp_rv2cv(void)
{
    dSP;
    GV *gv = NULL;
    HV *stash = NULL;
    // Three ways to look up the sub: no creation for a special use, creation without expanding a
    // constant's compact form when the op allows it, and ordinary creation otherwise.
    const I32 flags = (ZN_op->op_flags & OPf_SPECIAL) ? 0
        : ((ZN_op->op_private & (OPpLVAL_INTRO | OPpMAY_RETURN_CONSTANT)) == OPpMAY_RETURN_CONSTANT)
            ? (GV_ADD | GV_NOEXPAND) : GV_ADD;
    PUTBACK;
    CV *cv = Zarn_sv_2cv(TOPs, &stash, &gv, flags);
    SPAGAIN;
    if (cv) {
        // A closure prototype has no captured variables of its own, so a fresh clone is handed out
        // and freed as a temporary.
        if (CvCLONE(cv))
            cv = (CV *)Zarn_sv_2mortal((SV *)Zarn_cv_clone(cv));
        if (ZN_op->op_private & OPpLVAL_INTRO) {
            // For a call used as a modifiable value, an autoloaded sub takes the place of the
            // glob's own if one is found. Whichever is chosen must be declared lvalue.
            if (gv && isGV_with_GP(gv) && GvCV(gv) == cv) {
                GV *const agv = Zarn_gv_autoload4(GvSTASH(gv), GvNAME(gv), GvNAMELEN(gv), FALSE);
                if (agv && GvCV(agv))
                    cv = GvCV(agv);
            }
            if (!CvLVALUE(cv))
                Zarn_croak("Can't modify non-lvalue subroutine call");
        }
    } else if (flags == (GV_ADD | GV_NOEXPAND) && gv && SvROK(gv)) {
        cv = (CV *)gv;      /* the proxy constant sub itself */
    } else {
        cv = (CV *)&ZN_sv_undef;
    }
    SETs((SV *)cv);
    RETURN;
}

/* ---- $#array ---- */

OP *Zarn_pp_av2arylen(void)
{
    dSP;
    AV *const av = (AV *)TOPs;
    // When the result may be assigned to, a magical scalar tied to the array is returned. It is
    // kept in a slot belonging to the array, so later requests get the same scalar.
    if ((ZN_op->op_flags & OPf_MOD) || Zarn_data_lvsub()) {
        SV **const svp = Zarn_av_arylen_p(av);
        if (!*svp) {
            *svp = Zarn_newSV_type(SVt_PVMG);
            Zarn_sv_magic(*svp, (SV *)av, ZARN_MAGIC_arylen, NULL, 0);
        }
        SETs(*svp);
    } else if (ZN_op->op_targ) {
        /* the value alone, in the op's own target: no temporary to make
         * and free again (a loop's bound, say) */
        dTARGET;
        // The last index plus the array base: three elements with base 0 give 2, and an empty
        // array gives -1.
        Zarn_sv_setiv(targ, (IV)AvFILL(av) + Zarn_data_arybase());
        SETs(targ);
    } else {
        SETs(Zarn_sv_2mortal(Zarn_newSViv((IV)AvFILL(av) + Zarn_data_arybase())));
    }
    RETURN;
}

/* ---- trivial ops ---- */

OP *Zarn_pp_lock(void)
{
    dSP;
    SV *sv = TOPs;
    ZN_lockhook(sv);
    // A whole array or hash cannot serve as a scalar result, so a reference to it is returned
    // instead.
    if (SvTYPE(sv) == SVt_PVAV || SvTYPE(sv) == SVt_PVHV)
        sv = Zarn_refto(sv);
    SETs(sv);
    RETURN;
}

OP *Zarn_pp_reset(void)
{
    dSP;
    const char *tmps = "";
    // The low bits of op_private count the operands; without one, nothing may be popped.
    if (ZN_op->op_private & 0x0F) {
        SV *const sv = POPs;
        tmps = SvPV_nolen_const(sv);
    }
    PUTBACK;
    Zarn_sv_reset(tmps, ZN_curcop ? CopSTASH(ZN_curcop) : NULL);
    SPAGAIN;
    XPUSHs(&ZN_sv_yes);
    RETURN;
}

OP *Zarn_unimplemented_op(void)
{
    Zarn_croak("panic: unimplemented op %s (#%d) called", OP_NAME(ZN_op), (int)ZN_op->op_type);
}

/* ---- references ---- */

SV *Zarn_refto(SV *sv)
{
    // A deferred element, such as a missing hash element passed to a sub, is created now if it is
    // still pending, and the reference then goes to the real element instead of the placeholder.
    if (SvTYPE(sv) == SVt_PVLV && LvTYPE(sv) == 'y') {
        if (LvTARGLEN(sv))
            Zarn_vivify_defelem(sv);
        sv = LvTARG(sv);
        if (!sv)
            sv = &ZN_sv_undef;
        else
            SvREFCNT_inc_void_NN(sv);
    } else if (SvTYPE(sv) == SVt_PVAV) {
        // An array that does not count its elements is made to do so first, because the reference
        // may outlive the values it borrowed.
        if (!AvREAL((AV *)sv) && AvREIFY((AV *)sv))
            Zarn_av_reify((AV *)sv);
        SvTEMP_off(sv);
        SvREFCNT_inc_void_NN(sv);
    } else if (SvPADTMP(sv)) {
        sv = Zarn_newSVsv(sv);      /* the slot is reused by the op's next run */
    } else if (!SvIMMORTAL(sv)) {
        SvTEMP_off(sv);
        SvREFCNT_inc_void_NN(sv);
    }
    // Every path above leaves one count for this reference to own, except for immortals, which
    // need none.
    SV *const rv = Zarn_sv_newmortal();
    Zarn_sv_upgrade(rv, SVt_IV);
    SvRV_set(rv, sv);
    SvROK_on(rv);
    return rv;
}

OP *Zarn_pp_srefgen(void)
{
    dSP;
    SETs(Zarn_refto(TOPs));
    RETURN;
}

OP *Zarn_pp_refgen(void)
{
    dSP;
    dMARK;
    // In scalar context only the last operand counts: of three, the third is moved to the first
    // slot and the stack is cut there. With no operands the result is a reference to undef.
    if (Zarn_data_gimme() != G_ARRAY) {
        if (++MARK <= SP)
            *MARK = *SP;
        else
            *MARK = &ZN_sv_undef;
        *MARK = Zarn_refto(*MARK);
        SP = MARK;
        RETURN;
    }
    // Room for one temporary per operand is reserved once, before the loop makes them.
    DATA_EXTEND_MORTAL(SP - MARK);
    while (++MARK <= SP)
        *MARK = Zarn_refto(*MARK);
    RETURN;
}

OP *Zarn_pp_ref(void)
{
    dSP;
    dTARGET;
    SV *const sv = POPs;
    if (sv)
        SvGETMAGIC(sv);
    if (!sv || !SvROK(sv)) {
        XPUSHs(&ZN_sv_no);
        RETURN;
    }
    Zarn_sv_ref(TARG, SvRV(sv), TRUE);
    XPUSHTARG;
    RETURN;
}

OP *Zarn_pp_bless(void)
{
    dSP;
    HV *stash;
    // With one operand there is no class name on the stack, so the current package is used.
    if ((ZN_op->op_private & 0x0F) == 1) {
        stash = CopSTASH(ZN_curcop);
    } else {
        SV *const ssv = POPs;
        // A plain reference is refused as a class name, but an overloaded or magical one may still
        // turn into a string.
        if (SvROK(ssv) && !SvGMAGICAL(ssv) && !SvAMAGIC(ssv))
            Zarn_croak("Attempt to bless into a reference");
        STRLEN len;
        const char *ptr = SvPV_const(ssv, len);
        const bool utf8 = SvUTF8(ssv) && len;
        if (len == 0) {
            if (ckWARN(WARN_MISC))
                Zarn_ck_warner(packWARN(WARN_MISC), "Explicit blessing to '' (assuming package main)");
            ptr = "main";
            len = 4;
        }
        /* a byte-string class met before needs no lookup */
        stash = utf8 ? Zarn_gv_stashpvn(ptr, (U32)len, GV_ADD | SVf_UTF8)
                     : Zarn_stashcache_stashpvn(ptr, len, GV_ADD);
    }
    // The object was not popped. It is blessed where it lies and so is already the result.
    PUTBACK;
    (void)Zarn_sv_bless(TOPs, stash);
    return NORMAL;
}

OP *Zarn_pp_gelem(void)
{
    dSP;
    SV *const keysv = POPs;
    STRLEN len;
    const char *const elem = SvPV_const(keysv, len);
    GV *const gv = (GV *)POPs;
    SV *referent = NULL;
    SV *sv = NULL;

// The length is compared first, so memcmp reads no more than the key holds and a longer word such
// as ARRAYS does not match.
#define KEY_IS(s) (len == sizeof(s) - 1 && memcmp(elem, s, sizeof(s) - 1) == 0)
    if (len && isGV_with_GP(gv)) {
        switch (*elem) {
        case 'A':
            if (KEY_IS("ARRAY"))
                referent = (SV *)GvAV(gv);
            break;
        case 'C':
            if (KEY_IS("CODE"))
                referent = (SV *)GvCVu(gv);
            break;
        case 'F':
            if (KEY_IS("FILEHANDLE")) {
                Zarn_ck_warner_d(packWARN(WARN_DEPRECATED), "Use of *glob{FILEHANDLE} is deprecated");
                referent = (SV *)GvIOp(gv);
            } else if (KEY_IS("FORMAT")) {
                referent = (SV *)GvFORM(gv);
            }
            break;
        case 'G':
            if (KEY_IS("GLOB"))
                referent = (SV *)gv;
            break;
        case 'H':
            if (KEY_IS("HASH"))
                referent = (SV *)GvHV(gv);
            break;
        case 'I':
            if (KEY_IS("IO"))
                referent = (SV *)GvIOp(gv);
            break;
        case 'N':
            if (KEY_IS("NAME"))
                sv = Zarn_newSVhek(GvNAME_HEK(gv));
            break;
        case 'P':
            if (KEY_IS("PACKAGE")) {
                HV *const stash = GvSTASH(gv);
                HEK *const hek = stash ? HvNAME_HEK(stash) : NULL;
                sv = hek ? Zarn_newSVhek(hek) : newSVpvs("__ANON__");
            }
            break;
        case 'S':
            // The scalar is created if absent, so this key gives a reference for any real glob. An
            // empty array, hash or code slot gives undef.
            if (KEY_IS("SCALAR"))
                referent = GvSVn(gv);
            break;
        default:
            break;
        }
    }
#undef KEY_IS
    if (referent)
        sv = Zarn_newRV(referent);
    if (sv)
        Zarn_sv_2mortal(sv);
    else
        sv = &ZN_sv_undef;
    XPUSHs(sv);
    RETURN;
}

/* ---- undef ---- */

OP *Zarn_pp_undef(void)
{
    dSP;
    // A bare `undef` has no operand and just yields the value.
    if (!ZN_op->op_private) {
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    SV *const sv = POPs;
    if (!sv) {
        XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    PUTBACK;
    // Deals with shared and other special values before the type is examined. A shared string
    // buffer is dropped instead of copied, since its contents are about to go.
    if (SvTHINKFIRST(sv))
        Zarn_sv_force_normal_flags(sv, SV_COW_DROP_PV);

    switch (SvTYPE(sv)) {
    case SVt_NULL:
        break;
    case SVt_PVAV:
        Zarn_av_undef((AV *)sv);
        break;
    case SVt_PVHV:
        Zarn_hv_undef((HV *)sv);
        break;
    case SVt_PVCV:
        if (Zarn_cv_const_sv((CV *)sv) && ckWARN(WARN_MISC)) {
            const char *name = "(anonymous)";
            if (!CvANON((CV *)sv) && CvGV((CV *)sv))
                name = GvENAME(CvGV((CV *)sv));
            Zarn_ck_warner(packWARN(WARN_MISC), "Constant subroutine %s undefined", name);
        }
        /* FALLTHROUGH */
    case SVt_PVFM: {
        // The glob is kept across the call and put back, so an undefined sub still knows its name.
        GV *const gv = CvGV((CV *)sv);
        Zarn_cv_undef((CV *)sv);
        CvGV((CV *)sv) = gv;
        break;
    }
    case SVt_PVGV:
        // A scalar that merely holds a copy of a glob loses the copy; the real symbol is
        // untouched.
        if (SvFAKE(sv)) {
            Zarn_sv_setsv_flags(sv, &ZN_sv_undef, SV_INTERNAL_ASSIGN);
            SvSETMAGIC(sv);
            break;
        }
        if (isGV_with_GP(sv)) {
            GV *const gv = (GV *)sv;
            // The method caches are told while the old slots can still be read, since gp_free
            // gives them up. A glob holding a package's symbol table affects inheritance, while
            // one holding a sub affects only method lookup.
            HV *stash = GvHV(gv);
            if (stash && HvNAME_get(stash))
                Zarn_mro_isa_changed_in(stash);
            else if (GvCVu(gv) && (stash = GvSTASH(gv)) && HvNAME_get(stash))
                Zarn_mro_method_changed_in(stash);
            Zarn_gp_free(gv);
            // The glob itself survives and gets a zeroed body with a fresh scalar, so code that
            // already refers to the glob finds it empty but usable.
            GP *const gp = (GP *)Zarn_safesyscalloc(1, sizeof(GP));
            GvGP_set(gv, Zarn_gp_ref(gp));
            GvSV(gv) = Zarn_newSV(0);
            GvLINE(gv) = ZN_curcop ? CopLINE(ZN_curcop) : 0;
            GvEGV(gv) = gv;
            GvMULTI_on(gv);
            break;
        }
        /* FALLTHROUGH */
    default:
        // The buffer is freed only if this value owns it, which a nonzero length shows.
        if (SvTYPE(sv) >= SVt_PV && SvPVX_const(sv) && SvLEN(sv)) {
            SvPV_free(sv);
            SvPV_set(sv, NULL);
            SvLEN_set(sv, 0);
        }
        SvOK_off(sv);
        SvSETMAGIC(sv);
        break;
    }
    SPAGAIN;
    XPUSHs(&ZN_sv_undef);
    RETURN;
}

ZN_END_EXTERN_C
