/* pp_smart.cpp: the smart-match operator and the given/when blocks built
 * on it. */
#include "zarn.h"
#include "op_int.h"
#include "cx.h"

ZN_START_EXTERN_C

/* ---- operand classes ---- */

static inline bool S_is_pattern(SV *sv)
{
    return SvROK(sv) && SvTYPE(SvRV(sv)) == SVt_REGEXP;
}

static inline bool S_is_object(SV *sv)
{
    return SvROK(sv) && SvOBJECT(SvRV(sv)) && SvTYPE(SvRV(sv)) != SVt_REGEXP;
}

static inline bool S_ref_of(SV *sv, svtype t)
{
    return SvROK(sv) && SvTYPE(SvRV(sv)) == t;
}

static inline bool S_is_tied(SV *sv)
{
    return SvRMAGICAL(sv) && Zarn_mg_find(sv, 'P');
}

/* ---- the matcher: a private match op over a compiled pattern ---- */

static PMOP *S_make_matcher(REGEXP *re)
{
    PMOP *const m = (PMOP *)calloc(1, sizeof(PMOP));
    if (!m)
        Zarn_croak_no_mem();
    m->op_type = OP_MATCH;
    m->op_ppaddr = ZN_ppaddr[OP_MATCH];
    m->op_flags = OPf_WANT_SCALAR | OPf_STACKED;
    m->op_pmpattern = re;
    SvREFCNT_inc_simple_void_NN((SV *)re);
    /* freed with the scope the smart match runs in, not the matcher's own,
     * so a value it matched may still point into it until then */
    SAVEFREEOP(m);
    ENTER;
    SAVETMPS;
    SAVEOP();
    /* the op dies with the enclosing scope: keep the last successful match
     * from pointing at it afterwards */
    SAVEVPTR(ZN_curpm);
    return m;
}

static bool S_matcher_matches_sv(PMOP *m, SV *sv)
{
    SV **sp = ZN_stack_sp;
    SV **const base = sp;
    XPUSHs(sv);
    PUTBACK;
    ZN_op = (OP *)m;
    (void)Zarn_pp_match();
    const bool r = ZN_stack_sp > base && SvTRUE(*ZN_stack_sp);
    ZN_stack_sp = base;
    return r;
}

static void S_destroy_matcher(PMOP *m)
{
    (void)m;
    FREETMPS;
    LEAVE;
}

/* ---- calling a code reference ---- */

/* Calls code with arg (or nothing) in scalar context; returns its result
 * made a fresh temporary of the caller's scope, or null for no result. */
static SV *S_call_matcher_sub(SV *code, SV *arg, bool hasarg)
{
    ENTER;
    SAVETMPS;
    dSP;
    PUSHMARK(sp);
    if (hasarg)
        XPUSHs(arg);
    PUTBACK;
    const I32 c = Zarn_call_sv(code, G_SCALAR);
    SPAGAIN;
    SV *res = NULL;
    if (c) {
        res = POPs;
        /* keep it alive across the freeing of the call's temporaries */
        SvREFCNT_inc_simple_void_NN(res);
    }
    PUTBACK;
    FREETMPS;
    LEAVE;
    if (res)
        Zarn_sv_2mortal(res);
    return res;
}

/* ---- the comparison ---- */

static OP *S_do_smartmatch(HV *seen_this, HV *seen_other);

/* smart-matches left against right (recursively); pops the result */
static bool S_smart_sub(SV *left, SV *right, HV *seen_this, HV *seen_other)
{
    dSP;
    SV **const base = sp;
    EXTEND(sp, 2);
    PUSHs(left);
    PUSHs(right);
    PUTBACK;
    (void)S_do_smartmatch(seen_this, seen_other);
    const bool r = ZN_stack_sp > base && SvTRUE(*ZN_stack_sp);
    ZN_stack_sp = base;
    return r;
}

static bool S_hash_has(HV *hv, SV *key)
{
    return Zarn_hv_exists_ent(hv, key, 0);
}

/* some key of hv matches the pattern */
static bool S_hash_key_matches(HV *hv, REGEXP *re)
{
    PMOP *const m = S_make_matcher(re);
    bool r = FALSE;
    (void)Zarn_hv_iterinit(hv);
    HE *he;
    while ((he = Zarn_hv_iternext(hv))) {
        if (S_matcher_matches_sv(m, Zarn_hv_iterkeysv(he))) {
            (void)Zarn_hv_iterinit(hv);
            r = TRUE;
            break;
        }
    }
    S_destroy_matcher(m);
    return r;
}

/* some existing element of av matches the pattern */
static bool S_array_elem_matches(AV *av, REGEXP *re)
{
    PMOP *const m = S_make_matcher(re);
    bool r = FALSE;
    const I32 top = (I32)Zarn_av_len(av);
    for (I32 i = 0; i <= top; i++) {
        SV **const svp = Zarn_av_fetch(av, i, 0);
        if (svp && S_matcher_matches_sv(m, *svp)) {
            r = TRUE;
            break;
        }
    }
    S_destroy_matcher(m);
    return r;
}

/* some existing element of av is a key of hv */
static bool S_array_elem_in_hash(AV *av, HV *hv)
{
    const I32 top = (I32)Zarn_av_len(av);
    for (I32 i = 0; i <= top; i++) {
        SV **const svp = Zarn_av_fetch(av, i, 0);
        if (svp && S_hash_has(hv, *svp))
            return TRUE;
    }
    return FALSE;
}

/* the key sets of two hashes are equal */
static bool S_same_keys(HV *this_hv, HV *other_hv)
{
    bool tied = FALSE;
    bool other_tied = FALSE;
    if (S_is_tied((SV *)this_hv)) {
        tied = TRUE;
    } else if (S_is_tied((SV *)other_hv)) {
        HV *const t = this_hv;
        this_hv = other_hv;
        other_hv = t;
        tied = TRUE;
    }
    if (S_is_tied((SV *)other_hv))
        other_tied = TRUE;
    if (!tied && !other_tied && HvUSEDKEYS(this_hv) != HvUSEDKEYS(other_hv))
        return FALSE;
    I32 other_keys;
    if (other_tied) {
        (void)Zarn_hv_iterinit(other_hv);
        other_keys = 0;
        while (Zarn_hv_iternext(other_hv))
            other_keys++;
    } else {
        other_keys = (I32)HvUSEDKEYS(other_hv);
    }
    I32 this_keys = 0;
    (void)Zarn_hv_iterinit(this_hv);
    HE *he;
    while ((he = Zarn_hv_iternext(this_hv))) {
        if (!S_hash_has(other_hv, Zarn_hv_iterkeysv(he))) {
            (void)Zarn_hv_iterinit(this_hv);
            return FALSE;
        }
        this_keys++;
    }
    return this_keys == other_keys;
}

/* the element-wise rule of two arrays, with the recursion guards */
static bool S_arrays_match(AV *left, AV *right, HV *seen_this, HV *seen_other)
{
    const I32 top = (I32)Zarn_av_len(right);
    if (top != (I32)Zarn_av_len(left))
        return FALSE;
    if (!seen_this)
        seen_this = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    if (!seen_other)
        seen_other = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
    for (I32 i = 0; i <= top; i++) {
        SV **const rp = Zarn_av_fetch(right, i, 0);
        SV **const lp = Zarn_av_fetch(left, i, 0);
        if (!rp || !lp) {
            SV **const present = rp ? rp : lp;
            if (present && SvOK(*present))
                return FALSE;
            continue;
        }
        SV *const rkey = Zarn_sv_2mortal(Zarn_newSVuv(PTR2UV(*rp)));
        SV *const lkey = Zarn_sv_2mortal(Zarn_newSVuv(PTR2UV(*lp)));
        if (S_hash_has(seen_this, rkey) || S_hash_has(seen_other, lkey)) {
            if (*rp != *lp)
                return FALSE;
            continue;
        }
        (void)Zarn_hv_store_ent(seen_this, rkey, &ZN_sv_undef, 0);
        (void)Zarn_hv_store_ent(seen_other, lkey, &ZN_sv_undef, 0);
        /* the stored undef is shared: keep it immortal in the hash */
        SvREFCNT_inc_simple_void_NN(&ZN_sv_undef);
        SvREFCNT_inc_simple_void_NN(&ZN_sv_undef);
        if (!S_smart_sub(*lp, *rp, seen_this, seen_other))
            return FALSE;
    }
    return TRUE;
}

/* calls code for every key (hash) or index (array); true when every call
 * returned a true value */
static bool S_all_true_hash(HV *hv, SV *code)
{
    bool all = TRUE;
    (void)Zarn_hv_iterinit(hv);
    HE *he;
    while ((he = Zarn_hv_iternext(hv))) {
        SV *const r = S_call_matcher_sub(code, Zarn_hv_iterkeysv(he), TRUE);
        if (!r || !SvTRUE(r))
            all = FALSE;
    }
    return all;
}

static bool S_all_true_array(AV *av, SV *code)
{
    const I32 top = (I32)Zarn_av_len(av);
    bool all = TRUE;
    for (I32 i = 0; i <= top; i++) {
        SV **const svp = Zarn_av_fetch(av, i, 0);
        SV *const r = S_call_matcher_sub(code, svp ? *svp : NULL, svp != NULL);
        if (!r || !SvTRUE(r))
            all = FALSE;
    }
    return all;
}

#define S_RESULT(b) do { PUSHs(boolSV(b)); RETURN; } while (0)

static OP *S_do_smartmatch(HV *seen_this, HV *seen_other)
{
    dSP;
    SV *right = TOPs;
    SV *left = sp - 1 >= ZN_stack_base ? TOPm1s : NULL;
    if (!left)
        left = &ZN_sv_undef;

    if (SvAMAGIC(right)) {
        SV *const r = Zarn_amagic_call(left, right, ZN_smart_amg, 0);
        if (r) {
            sp -= 2;
            PUSHs(r);
            RETURN;
        }
    }

    sp -= 2;
    if (SvGMAGICAL(left))
        left = Zarn_sv_mortalcopy(left);
    if (SvGMAGICAL(right))
        right = Zarn_sv_mortalcopy(right);

    if (!SvOK(right))
        S_RESULT(!SvOK(left));

    if (S_is_object(right))
        Zarn_croak("Smart matching a non-overloaded object breaks encapsulation");

    const bool left_obj = S_is_object(left);

    if (S_ref_of(right, SVt_PVCV)) {
        if (!left_obj && S_ref_of(left, SVt_PVHV)) {
            PUTBACK;
            const bool r = S_all_true_hash((HV *)SvRV(left), right);
            SPAGAIN;
            S_RESULT(r);
        }
        if (!left_obj && S_ref_of(left, SVt_PVAV)) {
            PUTBACK;
            const bool r = S_all_true_array((AV *)SvRV(left), right);
            SPAGAIN;
            S_RESULT(r);
        }
        PUTBACK;
        SV *const r = S_call_matcher_sub(right, left, TRUE);
        SPAGAIN;
        PUSHs(r ? r : &ZN_sv_no);
        RETURN;
    }

    PUTBACK;
    if (S_ref_of(right, SVt_PVHV)) {
        HV *const hv = (HV *)SvRV(right);
        bool r;
        if (left_obj)
            r = S_hash_has(hv, left);
        else if (!SvOK(left))
            r = FALSE;
        else if (S_ref_of(left, SVt_PVHV))
            r = S_same_keys(hv, (HV *)SvRV(left));
        else if (S_ref_of(left, SVt_PVAV))
            r = S_array_elem_in_hash((AV *)SvRV(left), hv);
        else if (S_is_pattern(left))
            r = S_hash_key_matches(hv, (REGEXP *)SvRV(left));
        else
            r = S_hash_has(hv, left);
        SPAGAIN;
        S_RESULT(r);
    }

    if (S_ref_of(right, SVt_PVAV)) {
        AV *const av = (AV *)SvRV(right);
        bool r = FALSE;
        if (!left_obj && S_ref_of(left, SVt_PVHV)) {
            r = S_array_elem_in_hash(av, (HV *)SvRV(left));
        } else if (!left_obj && S_ref_of(left, SVt_PVAV)) {
            r = S_arrays_match((AV *)SvRV(left), av, seen_this, seen_other);
        } else if (!left_obj && S_is_pattern(left)) {
            r = S_array_elem_matches(av, (REGEXP *)SvRV(left));
        } else if (!left_obj && !SvOK(left)) {
            const I32 top = (I32)Zarn_av_len(av);
            for (I32 i = 0; i <= top && !r; i++) {
                SV **const svp = Zarn_av_fetch(av, i, 0);
                r = !svp || !SvOK(*svp);
            }
        } else {
            const I32 top = (I32)Zarn_av_len(av);
            for (I32 i = 0; i <= top && !r; i++) {
                SV **const svp = Zarn_av_fetch(av, i, 0);
                if (svp)
                    r = S_smart_sub(left, *svp, NULL, NULL);
            }
        }
        SPAGAIN;
        S_RESULT(r);
    }

    if (S_is_pattern(right)) {
        REGEXP *const re = (REGEXP *)SvRV(right);
        bool r;
        if (!left_obj && S_ref_of(left, SVt_PVHV)) {
            r = S_hash_key_matches((HV *)SvRV(left), re);
        } else if (!left_obj && S_ref_of(left, SVt_PVAV)) {
            r = S_array_elem_matches((AV *)SvRV(left), re);
        } else {
            PMOP *const m = S_make_matcher(re);
            r = S_matcher_matches_sv(m, left);
            S_destroy_matcher(m);
        }
        SPAGAIN;
        S_RESULT(r);
    }
    SPAGAIN;

    if (left_obj && SvAMAGIC(left)) {
        SV *const r = Zarn_amagic_call(left, right, ZN_smart_amg, 1);
        if (r) {
            PUSHs(r);
            RETURN;
        }
    }

    if (!SvOK(left))
        S_RESULT(FALSE);

    EXTEND(sp, 2);
    if (SvNIOK(right)
        || (SvPOK(right) && Zarn_looks_like_number(right) && SvNIOK(left))) {
        PUSHs(left);
        PUSHs(right);
        PUTBACK;
        if (CopHINTS_get(ZN_curcop) & HINT_INTEGER)
            (void)Zarn_pp_i_eq();
        else
            (void)Zarn_pp_eq();
        SPAGAIN;
        const bool r = SvTRUE(TOPs);
        SETs(boolSV(r));
        RETURN;
    }
    PUSHs(left);
    PUSHs(right);
    PUTBACK;
    return Zarn_pp_seq();
}

OP *Zarn_pp_smartmatch(void)
{
    return S_do_smartmatch(NULL, NULL);
}

/* ---- given / when ---- */

static U8 S_block_context(void)
{
    const I32 gimme = OP_WANT(ZN_op);
    return (U8)(gimme ? gimme : Zarn_block_gimme());
}

OP *Zarn_pp_entergiven(void)
{
    dSP;
    const U8 gimme = S_block_context();
    ENTER;
    SAVETMPS;
    SV *const topic = POPs;
    if (ZN_op->op_targ) {
        SV *const pad = ZN_curpad[ZN_op->op_targ];
        Zarn_sv_setsv_flags(pad, topic, SV_GMAGIC);
    } else {
        /* no lexical topic: localise the package one */
        Zarn_sv_setsv_flags(Zarn_save_scalar(ZN_defgv), topic, SV_GMAGIC);
    }
    CONTEXT *const cx = S_frame_push(CXt_GIVEN, gimme, sp);
    cx->blk_givwhen.leave_op = cLOGOP->op_other;
    RETURN;
}

OP *Zarn_pp_leavegiven(void)
{
    CONTEXT *const cx = S_frame_pop();
    ZN_stack_sp = ZN_stack_base + cx->blk_oldsp;
    ZN_curpm = cx->blk_oldpm;
    LEAVE;
    return NORMAL;
}

OP *Zarn_pp_enterwhen(void)
{
    dSP;
    const U8 gimme = S_block_context();
    if (!(ZN_op->op_flags & OPf_SPECIAL)) {
        SV *const cond = POPs;
        PUTBACK;
        if (!SvTRUE(cond))
            return cLOGOP->op_other->op_next;
    }
    ENTER;
    SAVETMPS;
    CONTEXT *const cx = S_frame_push(CXt_WHEN, gimme, sp);
    cx->blk_givwhen.leave_op = cLOGOP->op_other;
    RETURN;
}

OP *Zarn_pp_leavewhen(void)
{
    CONTEXT *const cx = S_frame_pop();
    ZN_stack_sp = ZN_stack_base + cx->blk_oldsp;
    ZN_curpm = cx->blk_oldpm;
    LEAVE;
    return NORMAL;
}

/* back to the state of frame cxix without popping it */
static CONTEXT *S_resume_frame(I32 cxix)
{
    if (cxix < cxstack_ix)
        Zarn_dounwind(cxix);
    const I32 inner = ZN_scopestack_ix;
    S_frame_top_restore();
    if (ZN_scopestack_ix < inner)
        LEAVE_SCOPE(ZN_scopestack[ZN_scopestack_ix]);
    CONTEXT *const cx = CX_CUR();
    ZN_curcop = cx->blk_oldcop;
    return cx;
}

OP *Zarn_pp_continue(void)
{
    const I32 cxix = S_dopoptowhen(cxstack_ix);
    if (cxix < 0)
        Zarn_die("Can't \"continue\" outside a when block");
    return S_resume_frame(cxix)->blk_givwhen.leave_op;
}

OP *Zarn_pp_break(void)
{
    const bool implicit = (ZN_op->op_flags & OPf_SPECIAL) != 0;
    const I32 cxix = S_dopoptogiven(cxstack_ix);
    if (cxix < 0) {
        if (implicit)
            Zarn_die("Can't use when() outside a topicalizer");
        Zarn_die("Can't \"break\" outside a given block");
    }
    if (CxFOREACHDEF(&cxstack[cxix]) && !implicit)
        Zarn_die("Can't \"break\" in a loop topicalizer");
    CONTEXT *const cx = S_resume_frame(cxix);
    if (CxFOREACHDEF(cx))
        return CxLOOP_NEXTOP(cx);
    return cx->blk_givwhen.leave_op;
}

ZN_END_EXTERN_C
