/* pp_elem.cpp: array element fetches and scalar assignments run as one
 * step.
 *
 * The peephole pass points the first op of a chain reaching an array or
 * hash element (a lexical or package container, or a reference in a
 * lexical or on the stack, then a constant, lexical or package scalar
 * subscript) at a runner that finds an existing element of a plain
 * container in place and goes on after the element op.  A store into such an element and the assignment to a
 * lexical (`my $x = ...`, `$x = ...`) copy a plain number in place.  The
 * ops keep their types and links, so a walk of the tree sees no
 * difference; whatever is not plain runs the ops as ever, from the first
 * of the chain, which has changed nothing by then.
 */
#include "zarn.h"
#include "op_int.h"
#include "pp_elem.h"

/* where the array comes from, and the subscript */
enum { S_HEAD_PAD, S_HEAD_PADSV, S_HEAD_STACK, S_HEAD_GV };
enum { S_IX_CONST, S_IX_PAD, S_IX_GVSV };

/* An existing element of a plain hash under a plain byte-string key, as
 * the element op finds it; none for everything else (a miss included,
 * but for a store into a shared-key hash open to new keys, which makes
 * the element as the lvalue fetch would). */
static inline SV *S_hash_elem(HV *hv, SV *keysv, bool create)
{
    if ((SvFLAGS(hv) & (SVs_GMG | SVs_SMG | SVs_RMG | SVphv_REHASH)) || (!create && !HvARRAY(hv))
        || (SvFLAGS(keysv) & (SVf_POK | SVf_ROK | SVf_UTF8 | SVs_GMG)) != SVf_POK)
        return NULL;
    const char *const key = SvPVX_const(keysv);
    const STRLEN klen = SvCUR(keysv);
    U32 hash;
    if (SvIsCOW_shared_hash(keysv) && SvLEN(keysv) == 0)
        hash = SvSHARED_HASH(keysv);
    else
        ZARN_HASH(hash, key, klen);
    HE *const entry = HvARRAY(hv) ? Zarn_hv_chain_find(hv, key, klen, hash) : NULL;
    if (create && !entry) {
        if (SvREADONLY(hv) || !HvSHAREKEYS(hv) || hv == ZN_strtab)
            return NULL;
        SV *const nsv = Zarn_newSV(0);
        Zarn_hv_insert_absent(hv, key, klen, hash, nsv);
        return nsv;
    }
    SV *const sv = entry && HeKFLAGS(entry) == 0 ? HeVAL(entry) : NULL;
    if (!sv || sv == &ZN_sv_placeholder || SvGMAGICAL(sv))
        return NULL;
    return sv;
}

/* an element op that makes a missing element, with nothing to vivify in
 * it: the store runner's element is made then as the op would make it */
static inline bool S_creates(const OP *elop)
{
    return (elop->op_flags & OPf_MOD) && !(elop->op_private & (OPpDEREF | OPpLVAL_DEFER));
}

template <bool HASH, int HEAD, int IX, bool STORE> static OP *S_elem_run(void)
{
    const U32 type = HASH ? SVt_PVHV : SVt_PVAV;
    OP *const head = ZN_op;
    SV **sp = ZN_stack_sp;
    SV *c;
    OP *ixop;
    switch (HEAD) {
    case S_HEAD_PAD:
        c = ZN_curpad[head->op_targ];
        ixop = head->op_next;
        break;
    case S_HEAD_PADSV:
        c = HASH ? Zarn_plain_ref(ZN_curpad[head->op_targ], type)
                 : (SV *)Zarn_plain_ref_av(ZN_curpad[head->op_targ]);
        ixop = head->op_next->op_next;
        break;
    case S_HEAD_STACK:
        c = HASH ? Zarn_plain_ref(*sp, type) : (SV *)Zarn_plain_ref_av(*sp);
        ixop = head->op_next;
        break;
    default: {
        GV *const gv = cGVOPx_gv(head);
        c = SvTYPE(gv) != SVt_PVGV || !isGV_with_GP(gv) ? NULL
            : HASH ? (SV *)GvHV(gv) : (SV *)GvAV(gv);
        ixop = head->op_next->op_next;
        break;
    }
    }
    SV *const esv = IX == S_IX_CONST ? cSVOPx_sv(ixop)
                  : IX == S_IX_PAD ? ZN_curpad[ixop->op_targ] : GvSV(cGVOPx_gv(ixop));
    SV *sv;
    if (!c || (IX == S_IX_GVSV && !esv)
        || !(sv = HASH ? S_hash_elem((HV *)c, esv, STORE && S_creates(ixop->op_next))
                       : HEAD == S_HEAD_PADSV || HEAD == S_HEAD_STACK
                       ? Zarn_plain_av_elem((AV *)c, esv) : Zarn_plain_array_elem((AV *)c, esv))
        || sv == &ZN_sv_undef || SvIS_FREED(sv))
        return ZN_ppaddr[head->op_type]();
    OP *const elop = ixop->op_next;
    if (elop->op_flags & OPf_MOD) {
        /* a defined value without get-magic has nothing to vivify */
        if ((elop->op_private & OPpDEREF) && (!SvOK(sv) || SvGMAGICAL(sv)))
            return ZN_ppaddr[head->op_type]();
    } else if (SvGMAGICAL(sv)) {
        return ZN_ppaddr[head->op_type]();
    }
    if (HEAD == S_HEAD_STACK)
        --sp;           /* the reference gives way to the element */
    if (STORE && Zarn_store_plain(sv, *sp)) {
        *sp = sv;
        ZN_stack_sp = sp;
        return elop->op_next->op_next;
    }
    if (HEAD != S_HEAD_STACK)
        EXTEND(sp, 1);
    *++sp = sv;
    ZN_stack_sp = sp;
    return elop->op_next;
}

/* the lexical a scalar assignment stores into, introduced first as its
 * op would; as the last statement of a loop body, the loop's end of pass
 * too when it has nothing to free or restore and no signal waits */
template <bool INTRO, bool END = false> static OP *S_padsv_assign(void)
{
    OP *const pad = ZN_op;
    SV **sp = ZN_stack_sp;
    const PADOFFSET po = pad->op_targ;
    if (INTRO)
        SAVECLEARSV(ZN_curpad[po]);
    SV *const target = ZN_curpad[po];
    if (Zarn_store_plain(target, *sp)) {
        OP *const next = pad->op_next->op_next;
        if (END && !ZN_sig_pending && ZN_tmps_ix <= ZN_tmps_floor
            && !(ZN_scopestack_ix > 0 && ZN_savestack_ix > ZN_scopestack[ZN_scopestack_ix - 1])) {
            /* the statement floor, as unstack finds it */
            const STACKINFO *const si = ZN_curstackinfo;
            const I32 ix = si->si_cxix;
            ZN_tainted = FALSE;
            OP *const iter = next->op_next;
            if (ix < 0) {
                ZN_stack_sp = ZN_stack_base;
            } else {
                CONTEXT *const cx = &si->si_cxstack[ix];
                ZN_stack_sp = ZN_stack_base + cx->blk_oldsp;
                /* a counting loop's next pass, as its iteration op starts
                 * it (the floor is the body's statement floor too) */
                if (iter->op_ppaddr == Zarn_pp_iter_range_and && CxTYPE(cx) == CXt_LOOP_LAZYIV
                    && Zarn_lazyiv_step(cx)) {
                    OP *const body = cLOGOPx(iter->op_next)->op_other;
                    if (body->op_ppaddr != Zarn_pp_nextstate)
                        return body;
                    ZN_curcop = (COP *)body;
                    return body->op_next;
                }
            }
            /* else the loop's next step from this one */
            ZN_op = iter;
            return iter->op_ppaddr();
        }
        *sp = target;
        return Zarn_enter_statement(next);
    }
    EXTEND(sp, 1);
    *++sp = target;
    ZN_stack_sp = sp;
    return pad->op_next;
}

OP *Zarn_padsv_assign_intro(void)
{
    return S_padsv_assign<true>();
}

/* what follows the element count of `@$ref`: nothing, or a branch on it */
enum { S_COUNT_PLAIN, S_COUNT_AND, S_COUNT_OR, S_COUNT_COND };

/* `@$ref` in scalar context from a lexical: the count of a plain array
 * into the count op's target, and the branch testing it taken at once as
 * the branch op would (and and or keep a value they do not take the other
 * way for on the stack, the conditional drops it).  A count the branch
 * drops is never stored; one kept by a branch whose own value goes unused
 * is a placeholder, or none where the next statement starts here.
 * Anything else runs the ops from the lexical's on. */
template <int THEN> static OP *S_ref_count_run(void)
{
    OP *const pad = ZN_op;
    OP *const count = pad->op_next;
    AV *const av = (AV *)Zarn_plain_ref(ZN_curpad[pad->op_targ], SVt_PVAV);
    if (!av || (SvFLAGS(av) & SVs_RMG) || ZN_tainting)
        return ZN_ppaddr[pad->op_type]();
    const IV n = (IV)AvFILLp(av) + 1;
    OP *const next = count->op_next;
    if (THEN == S_COUNT_COND)
        return n ? cLOGOPx(next)->op_other : next->op_next;
    if ((THEN == S_COUNT_AND && n) || (THEN == S_COUNT_OR && !n))
        return cLOGOPx(next)->op_other;
    /* a count kept by a branch whose value goes unused: the next
     * statement started, or a placeholder */
    SV *val = &ZN_sv_undef;
    if (THEN != S_COUNT_PLAIN && (next->op_flags & OPf_WANT) == OPf_WANT_VOID) {
        OP *const after = Zarn_enter_statement(next->op_next);
        if (after != next->op_next)
            return after;
    } else {
        SV *const targ = ZN_curpad[count->op_targ];
        const U32 tf = SvFLAGS(targ);
        if ((tf & (SVTYPEMASK | SVf_THINKFIRST | SVs_GMG | SVs_SMG | SVs_RMG)) != SVt_IV)
            return ZN_ppaddr[pad->op_type]();
        SvFLAGS(targ) = (tf & ~(U32)(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVf_IOK | SVp_IOK;
        SvIV_set(targ, n);
        val = targ;
    }
    SV **sp = ZN_stack_sp;
    EXTEND(sp, 1);
    *++sp = val;
    ZN_stack_sp = sp;
    return THEN == S_COUNT_PLAIN ? next : next->op_next;
}

/* A lexical array's count tested by the and, or or conditional after it:
 * the branch taken at once.  A count the branch drops is never made; one
 * it keeps is the new value the array op makes, or, when the branch's own
 * value goes unused, a placeholder standing for it (or nothing where the
 * next statement starts here). */
template <int THEN> static OP *S_pad_count_run(void)
{
    OP *const op = ZN_op;
    AV *const av = (AV *)ZN_curpad[op->op_targ];
    if (SvRMAGICAL(av))
        return ZN_ppaddr[op->op_type]();
    const IV n = (IV)AvFILLp(av) + 1;
    OP *const next = op->op_next;
    if (THEN == S_COUNT_COND)
        return n ? cLOGOPx(next)->op_other : next->op_next;
    if ((THEN == S_COUNT_AND) == (n != 0))
        return cLOGOPx(next)->op_other;
    const bool unused = (next->op_flags & OPf_WANT) == OPf_WANT_VOID;
    if (unused) {
        OP *const after = Zarn_enter_statement(next->op_next);
        if (after != next->op_next)
            return after;
    }
    SV **sp = ZN_stack_sp;
    EXTEND(sp, 1);
    *++sp = unused ? &ZN_sv_undef : Zarn_sv_2mortal(Zarn_newSViv(n));
    ZN_stack_sp = sp;
    return next->op_next;
}

ZN_START_EXTERN_C

static bool S_default_run(const OP *o)
{
    return o && o->op_ppaddr == ZN_ppaddr[o->op_type] && o->op_next;
}

/* the second and last operand of an op with exactly two; an assignment
 * made for `||=` and its kin has only one and no room for a second */
static OP *S_second_kid(const OP *o)
{
    OP *const first = (o->op_flags & OPf_KIDS) ? cUNOPx(o)->op_first : NULL;
    OP *const second = first ? first->op_sibling : NULL;
    return second && !second->op_sibling ? second : NULL;
}

/* a scalar assignment that copies its value into its second operand */
static bool S_plain_sassign(const OP *o)
{
    return o->op_type == OP_SASSIGN && S_default_run(o)
        && !(o->op_private & (OPpASSIGN_BACKWARDS | OPpASSIGN_CV_TO_GV)) && S_second_kid(o);
}

#define S_ELEM_RUNNERS(hash, h) \
    { { S_elem_run<hash, h, S_IX_CONST, false>, S_elem_run<hash, h, S_IX_CONST, true> }, \
      { S_elem_run<hash, h, S_IX_PAD, false>, S_elem_run<hash, h, S_IX_PAD, true> }, \
      { S_elem_run<hash, h, S_IX_GVSV, false>, S_elem_run<hash, h, S_IX_GVSV, true> } }
#define S_ELEM_HEADS(hash) { \
    S_ELEM_RUNNERS(hash, S_HEAD_PAD), S_ELEM_RUNNERS(hash, S_HEAD_PADSV), \
    S_ELEM_RUNNERS(hash, S_HEAD_STACK), S_ELEM_RUNNERS(hash, S_HEAD_GV) }

/* `@$ref` counted from a lexical, maybe tested by the op after it */
static void S_fuse_ref_count(OP *o)
{
    OP *const pad = (o->op_flags & OPf_KIDS) ? cUNOPx(o)->op_first : NULL;
    if (!pad || pad->op_type != OP_PADSV || !S_default_run(pad) || pad->op_next != o
        || (pad->op_private & (OPpLVAL_INTRO | OPpDEREF)) || !S_default_run(o)
        || (o->op_flags & (OPf_WANT | OPf_REF | OPf_MOD)) != OPf_WANT_SCALAR
        || (o->op_private & (OPpLVAL_INTRO | OPpMAYBE_LVSUB)))
        return;
    OP *const next = o->op_next;
    int then = S_COUNT_PLAIN;
    if (S_default_run(next) && (next->op_flags & OPf_KIDS) && cLOGOPx(next)->op_first == o)
        then = next->op_type == OP_AND ? S_COUNT_AND : next->op_type == OP_OR ? S_COUNT_OR
             : next->op_type == OP_COND_EXPR ? S_COUNT_COND : S_COUNT_PLAIN;
    static const Zarn_ppaddr_t runners[4] = {
        S_ref_count_run<S_COUNT_PLAIN>, S_ref_count_run<S_COUNT_AND>,
        S_ref_count_run<S_COUNT_OR>, S_ref_count_run<S_COUNT_COND> };
    pad->op_ppaddr = runners[then];
}

/* a lexical array's count decided on by the op after it */
static void S_fuse_pad_count(OP *o)
{
    OP *const next = o->op_next;
    if (!S_default_run(o) || (o->op_flags & (OPf_WANT | OPf_REF | OPf_MOD)) != OPf_WANT_SCALAR
        || (o->op_private & (OPpLVAL_INTRO | OPpMAYBE_LVSUB)) || !S_default_run(next)
        || !(next->op_flags & OPf_KIDS) || cLOGOPx(next)->op_first != o)
        return;
    static const Zarn_ppaddr_t runners[3] = {
        S_pad_count_run<S_COUNT_AND>, S_pad_count_run<S_COUNT_OR>, S_pad_count_run<S_COUNT_COND> };
    const int then = next->op_type == OP_AND ? S_COUNT_AND : next->op_type == OP_OR ? S_COUNT_OR
                   : next->op_type == OP_COND_EXPR ? S_COUNT_COND : S_COUNT_PLAIN;
    if (then != S_COUNT_PLAIN)
        o->op_ppaddr = runners[then - 1];
}

bool Zarn_may_assign_intro(const OP *pad)
{
    const OP *const as = pad->op_next;
    return pad->op_type == OP_PADSV && S_default_run(pad) && (pad->op_flags & OPf_MOD)
        && (pad->op_private & OPpLVAL_INTRO) && !(pad->op_private & (OPpDEREF | OPpPAD_STATE))
        && as && S_plain_sassign(as) && S_second_kid(as) == pad
        && cUNOPx(as)->op_first->op_type != OP_SHIFT;
}

void Zarn_fuse_elements(OP *o)
{
    static const Zarn_ppaddr_t runners[2][4][3][2] = { S_ELEM_HEADS(false), S_ELEM_HEADS(true) };
    if (o->op_type == OP_RV2AV) {
        S_fuse_ref_count(o);
        return;
    }
    if (o->op_type == OP_PADAV) {
        S_fuse_pad_count(o);
        return;
    }
    if (o->op_type == OP_SASSIGN) {
        /* `my $x = shift` has a runner of its own, which wants the
         * lexical's op as it is */
        if (!S_plain_sassign(o))
            return;
        OP *const pad = S_second_kid(o);
        if (cUNOPx(o)->op_first->op_type != OP_SHIFT && pad->op_type == OP_PADSV && S_default_run(pad) && pad->op_next == o
            && !(pad->op_private & (OPpDEREF | OPpPAD_STATE)))
            pad->op_ppaddr = (pad->op_flags & OPf_MOD) && (pad->op_private & OPpLVAL_INTRO)
                ? Zarn_padsv_assign_intro
                : o->op_next && o->op_next->op_ppaddr == Zarn_pp_unstack ? S_padsv_assign<false, true>
                : S_padsv_assign<false>;
        return;
    }
    const bool hash = o->op_type == OP_HELEM;
    if ((o->op_type != OP_AELEM && !hash) || !S_default_run(o)
        || (o->op_private & (OPpLVAL_INTRO | OPpMAYBE_LVSUB)))
        return;
    OP *ix = S_second_kid(o);
    if (!ix)
        return;
    OP *const cont = cUNOPx(o)->op_first;
    /* a package scalar subscript ran as its glob and a nulled fetch */
    if (ix->op_type == OP_NULL && (ix->op_flags & OPf_KIDS) && cUNOPx(ix)->op_first
        && cUNOPx(ix)->op_first->op_type == OP_GVSV)
        ix = cUNOPx(ix)->op_first;
    if (!S_default_run(ix) || ix->op_next != o
        || !S_default_run(cont) || cont->op_next != ix || !(cont->op_flags & OPf_REF)
        || (cont->op_private & OPpLVAL_INTRO))
        return;
    int ixk;
    if (ix->op_type == OP_CONST)
        ixk = S_IX_CONST;
    else if (ix->op_type == OP_PADSV && !(ix->op_private & (OPpLVAL_INTRO | OPpDEREF)))
        ixk = S_IX_PAD;
    else if (ix->op_type == OP_GVSV && !(ix->op_private & OPpLVAL_INTRO))
        ixk = S_IX_GVSV;
    else
        return;
    int head;
    OP *first = cont;
    if (cont->op_type == (hash ? OP_PADHV : OP_PADAV)) {
        head = S_HEAD_PAD;
    } else if (cont->op_type == (hash ? OP_RV2HV : OP_RV2AV) && (cont->op_flags & OPf_KIDS)) {
        OP *const k = cUNOPx(cont)->op_first;
        head = S_HEAD_STACK;
        if (k && S_default_run(k) && k->op_next == cont) {
            if (k->op_type == OP_PADSV && !(k->op_private & OPpLVAL_INTRO)) {
                head = S_HEAD_PADSV;
                first = k;
            } else if (k->op_type == OP_GV) {
                head = S_HEAD_GV;
                first = k;
            }
        }
    } else {
        return;
    }
    OP *const as = o->op_next;
    const bool store = (o->op_flags & OPf_MOD) && S_plain_sassign(as) && S_second_kid(as) == o;
    first->op_ppaddr = runners[hash][head][ixk][store];
}

OP *Zarn_elem_operand(const OP *elem, int *kind)
{
    static const Zarn_ppaddr_t reads[4] = {
        S_elem_run<false, S_HEAD_PADSV, S_IX_CONST, false>, S_elem_run<false, S_HEAD_PADSV, S_IX_PAD, false>,
        S_elem_run<false, S_HEAD_PAD, S_IX_CONST, false>, S_elem_run<false, S_HEAD_PAD, S_IX_PAD, false> };
    if (elem->op_type != OP_AELEM || (elem->op_flags & OPf_MOD) || !S_default_run(elem))
        return NULL;
    OP *const cont = cUNOPx(elem)->op_first;
    OP *const head = cont->op_type == OP_RV2AV ? cUNOPx(cont)->op_first : cont;
    for (int k = 0; k < 4; k++) {
        if (head->op_ppaddr == reads[k]) {
            *kind = k;
            return head;
        }
    }
    return NULL;
}

ZN_END_EXTERN_C
