/* pp_data.cpp: the run functions of exists, delete, hash and array walks,
 * slices, list slices, anonymous constructors, splice, unshift and
 * reverse.
 */
#include "zarn.h"
#include "op_int.h"
#include "pp_data_int.h"

ZN_START_EXTERN_C

static const char S_no_aelem[] = "Modification of non-creatable array value attempted, subscript %d";
// The %-p directive prints an SV, so callers pass the key itself and not its string; the array
// message above takes an int, hence the (int) casts where it is raised.
static const char S_no_helem[] = "Modification of non-creatable hash value attempted, subscript \"%-p\"";

/* the object a tied container's methods are called on */
static SV *S_tied_obj(SV *container, MAGIC *mg)
{
    // Callers can use the result without freeing it: it is the magic's own object, or else a
    // mortal reference made here.
    return mg->mg_obj ? mg->mg_obj : Zarn_sv_2mortal(Zarn_newRV(container));
}

// Testing the flag first means the magic list of a plain container is not searched. NULL means
// untied, and callers use the result both as a yes or no and as the source of the tie object.
static MAGIC *S_tied(SV *container)
{
    return SvRMAGICAL(container) ? Zarn_mg_find(container, ZARN_MAGIC_tied) : NULL;
}

/* Whether an element's existence can be tested and restored: a plain
 * container, a tie with EXISTS and DELETE, or (hashes) %ENV. */
bool Zarn_elem_can_preserve(SV *container, bool env_too)
{
    if (!SvRMAGICAL(container))
        return TRUE;
    MAGIC *const mg = Zarn_mg_find(container, ZARN_MAGIC_tied);
    if (mg) {
        SV *const obj = S_tied_obj(container, mg);
        // A tie object that is not a reference to a blessed thing leaves stash NULL, so no method
        // lookup is tried on it and the answer falls to the %ENV test.
        HV *const stash = (SvROK(obj) && SvOBJECT(SvRV(obj))) ? SvSTASH(SvRV(obj)) : NULL;
        // Both methods have to resolve. A class with EXISTS but no DELETE could report that an
        // element was missing but could not take it away again at scope exit.
        if (stash && Zarn_gv_fetchmethod_autoload(stash, "EXISTS", TRUE)
            && Zarn_gv_fetchmethod_autoload(stash, "DELETE", TRUE))
            return TRUE;
    }
    return env_too && Zarn_mg_find(container, ZARN_MAGIC_env) != NULL;
}

/* ---- exists and delete ---- */

OP *Zarn_pp_exists(void)
{
    dSP;
    if (ZN_op->op_private & OPpEXISTS_SUB) {
        SV *const sv = POPs;
        GV *gv = NULL;
        HV *hv = NULL;
        // The stack pointer is written back before a call that may run other code and read again
        // after it, because such code can push values or move the stack. The run functions here
        // repeat this pattern around such calls.
        PUTBACK;
        CV *const cv = Zarn_sv_2cv(sv, &hv, &gv, 0);
        SPAGAIN;
        // A CV found directly is enough. Failing that, a glob's CV counts only while its GvCVGEN
        // is zero, so a method cache entry does not make a sub exist.
        const bool yes = cv || (gv && isGV_with_GP(gv) && GvCV(gv) && !GvCVGEN(gv));
        XPUSHs(boolSV(yes));
        RETURN;
    }
    SV *const keysv = POPs;
    SV *const container = POPs;
    bool yes = FALSE;
    PUTBACK;
    if (SvTYPE(container) == SVt_PVHV)
        yes = Zarn_hv_common((HV *)container, keysv, NULL, 0, 0, HV_ACT_EXISTS, NULL, 0) != NULL;
    else if (SvTYPE(container) == SVt_PVAV) {
        // An array is looked into only when the op has OPf_SPECIAL; otherwise the answer stays
        // false without an error.
        if (ZN_op->op_flags & OPf_SPECIAL)
            yes = Zarn_av_exists((AV *)container, (I32)SvIV(keysv));
    } else
        Zarn_croak("Not a HASH reference");
    SPAGAIN;
    XPUSHs(boolSV(yes));
    RETURN;
}

/* delete local of one element: the removed value is put back at scope exit */
static SV *S_delete_local_elem(SV *container, SV *keysv, bool tied, bool can_preserve)
{
    SV *sv = NULL;
    // Starts true so that a container whose elements cannot be tested takes the restore path, as
    // if the element had been there.
    bool preeminent = TRUE;
    if (SvTYPE(container) == SVt_PVHV) {
        HV *const hv = (HV *)container;
        // Existence has to be read before the next step, since the lvalue fetch may create the
        // element and the delete removes it. Asking later would give the wrong answer in both
        // cases.
        if (can_preserve)
            preeminent = Zarn_hv_common(hv, keysv, NULL, 0, 0, HV_ACT_EXISTS, NULL, 0) != NULL;
        // A tied element is fetched in place and cleared through its magic further down. A plain
        // one is taken out of the hash at once and its value kept.
        if (tied) {
            HE *const he = (HE *)Zarn_hv_common(hv, keysv, NULL, 0, 0, HV_ACT_LVALUE, NULL, 0);
            if (he)
                sv = HeVAL(he);
            else
                preeminent = FALSE;
        } else {
            sv = (SV *)Zarn_hv_common(hv, keysv, NULL, 0, 0, HV_ACT_DELETE, NULL, 0);
            // The extra count keeps the deleted value alive until the save stack puts it back at
            // scope exit.
            SvREFCNT_inc_simple_void(sv);
        }
        if (preeminent && sv) {
            Zarn_save_helem_flags(hv, keysv, &sv, SAVEf_KEEPOLDELEM);
            if (tied) {
                // The copy comes before the clear, because clearing runs the tie's removal and the
                // value could no longer be read afterwards. The caller gets the copy, not the
                // element.
                SV *const copy = Zarn_sv_mortalcopy(sv);
                Zarn_mg_clear(sv);
                return copy;
            }
            return sv;
        }
        // There was nothing to restore, so the key is instead deleted at scope exit. A value
        // stored under it inside the scope goes away with the scope.
        SAVEHDELETE(hv, keysv);
        return &ZN_sv_undef;
    }
    // The array half follows the same order as the hash half: test existence, take the value,
    // register the restore or the delete, and return a value that is never NULL.
    AV *const av = (AV *)container;
    const I32 idx = (I32)SvIV(keysv);
    if (can_preserve)
        preeminent = Zarn_av_exists(av, idx);
    if (tied) {
        SV **const svp = Zarn_av_fetch(av, idx, TRUE);
        if (svp)
            sv = *svp;
        else
            preeminent = FALSE;
    } else {
        sv = Zarn_av_delete(av, idx, 0);
        SvREFCNT_inc_simple_void(sv);
    }
    if (preeminent && sv) {
        Zarn_save_aelem_flags(av, idx, &sv, SAVEf_KEEPOLDELEM);
        if (tied) {
            SV *const copy = Zarn_sv_mortalcopy(sv);
            Zarn_mg_clear(sv);
            return copy;
        }
        return sv;
    }
    SAVEADELETE(av, idx);
    return &ZN_sv_undef;
}

// Runs for both forms of delete local. Unlike plain delete it passes no discard flag even in void
// context, since the old value is still needed for the restore.
static OP *S_do_delete_local(void)
{
    dSP;
    const I32 gimme = GIMME_V;
    if (ZN_op->op_private & OPpSLICE) {
        dMARK;
        dORIGMARK;
        // The container lies on top of the keys, so popping it leaves SP on the last key and MARK
        // just below the first.
        SV *const osv = POPs;
        // Both facts belong to the container, so they are worked out once and not per key. The
        // %ENV exception is offered to hashes alone.
        const bool tied = S_tied(osv) != NULL;
        const bool can_preserve = Zarn_elem_can_preserve(osv, SvTYPE(osv) == SVt_PVHV);
        const svtype type = SvTYPE(osv);
        PUTBACK;
        if (type == SVt_PVHV || (type == SVt_PVAV && (ZN_op->op_flags & OPf_SPECIAL))) {
            while (++MARK <= SP)
                *MARK = S_delete_local_elem(osv, *MARK, tied, can_preserve);
        } else if (type != SVt_PVAV) {
            Zarn_croak("Not a HASH reference");
        }
        if (gimme == G_VOID) {
            SP = ORIGMARK;
        } else if (gimme == G_SCALAR) {
            MARK = ORIGMARK;
            // Reads the last result before the first slot is overwritten. Deleting three keys
            // yields the third value, and an empty slice yields undef; the slot written then is
            // the one the container was popped from, so the stack needs no growth.
            SV *const last = SP > MARK ? *SP : &ZN_sv_undef;
            *++MARK = last;
            SP = MARK;
        }
        RETURN;
    }
    SV *const keysv = POPs;
    SV *const osv = POPs;
    const svtype type = SvTYPE(osv);
    PUTBACK;
    if (type == SVt_PVAV && !(ZN_op->op_flags & OPf_SPECIAL))
        Zarn_croak("panic: avhv_delete no longer supported");
    if (type != SVt_PVHV && type != SVt_PVAV)
        Zarn_croak("Not a HASH reference");
    SV *const sv = S_delete_local_elem(osv, keysv, S_tied(osv) != NULL,
                                       Zarn_elem_can_preserve(osv, type == SVt_PVHV));
    SPAGAIN;
    // Scalar and list context both push one value, with undef standing for a missing element; void
    // context leaves the stack as it was after the two pops.
    if (gimme != G_VOID)
        XPUSHs(sv);
    RETURN;
}

// Removes one element and turns a missing one into undef, so a caller can put the result straight
// into a stack slot. With G_DISCARD the value is not wanted, and callers drop what comes back.
static SV *S_delete_one(SV *container, SV *keysv, I32 discard)
{
    SV *sv;
    if (SvTYPE(container) == SVt_PVHV)
        sv = (SV *)Zarn_hv_common((HV *)container, keysv, NULL, 0, 0,
                                  HV_ACT_DELETE | discard, NULL, 0);
    else
        sv = Zarn_av_delete((AV *)container, (I32)SvIV(keysv), discard);
    return sv ? sv : &ZN_sv_undef;
}

OP *Zarn_pp_delete(void)
{
    // Handed over before dSP, because S_do_delete_local reads the stack pointer and pops the
    // operands itself.
    if (ZN_op->op_private & OPpLVAL_INTRO)
        return S_do_delete_local();
    dSP;
    const I32 gimme = GIMME_V;
    const I32 discard = gimme == G_VOID ? G_DISCARD : 0;

    if (ZN_op->op_private & OPpSLICE) {
        dMARK;
        dORIGMARK;
        SV *const container = POPs;
        const svtype type = SvTYPE(container);
        PUTBACK;
        if (type == SVt_PVHV || (type == SVt_PVAV && (ZN_op->op_flags & OPf_SPECIAL))) {
            // Each key's slot is overwritten with its result, so results keep the order of the
            // keys and need no extra stack room.
            while (++MARK <= SP)
                *MARK = S_delete_one(container, *MARK, discard);
        } else if (type != SVt_PVAV) {
            Zarn_croak("Not a HASH reference");
        }
        if (discard) {
            // In void context the slots hold nothing of use after the loop, so the stack is cut
            // back to the mark.
            SP = ORIGMARK;
        } else if (gimme == G_SCALAR) {
            MARK = ORIGMARK;
            SV *const last = SP > MARK ? *SP : &ZN_sv_undef;
            *++MARK = last;
            SP = MARK;
        }
        RETURN;
    }
    SV *const keysv = POPs;
    SV *const container = POPs;
    const svtype type = SvTYPE(container);
    PUTBACK;
    if (type == SVt_PVAV && !(ZN_op->op_flags & OPf_SPECIAL))
        Zarn_croak("panic: avhv_delete no longer supported");
    if (type != SVt_PVHV && type != SVt_PVAV)
        Zarn_croak("Not a HASH reference");
    SV *const sv = S_delete_one(container, keysv, discard);
    SPAGAIN;
    if (!discard)
        XPUSHs(sv);
    RETURN;
}

/* ---- hash walks ---- */

OP *Zarn_pp_each(void)
{
    dSP;
    HV *const hash = (HV *)POPs;
    const I32 gimme = GIMME_V;
    PUTBACK;
    HE *const entry = Zarn_hv_iternext_flags(hash, 0);
    SPAGAIN;
    // One operand was popped but up to two values are pushed, so room has to be ensured.
    EXTEND(sp, 2);
    if (entry) {
        PUSHs(Zarn_hv_iterkeysv(entry));
        if (gimme == G_ARRAY) {
            // The key is published before the value is fetched. Fetching from a tied hash may run
            // code that uses the stack, and that code would overwrite a key lying above the global
            // pointer.
            PUTBACK;
            SV *const val = Zarn_hv_iterval(hash, entry);
            SPAGAIN;
            PUSHs(val);
        }
    } else if (gimme == G_SCALAR) {
        // At the end of the walk a scalar caller gets undef, while a list caller gets an empty
        // list because nothing is pushed.
        PUSHs(&ZN_sv_undef);
    }
    RETURN;
}

/* `my ($k, $v) = each %h` (or `each %$ref`, or into lexicals that
 * exist), for its count or for nothing: the walk's step and both
 * assignments as the ops make them, with no marks, pushes or list
 * machinery in between.  A tied or magical
 * hash, targets with magic or a reference, or taint checks take the ops. */
static OP *S_pp_each_pair(void)
{
    // Installed on the right-hand pushmark by Zarn_fuse_each, so the current op is that mark. The
    // op chain behind it is followed by op_next: the hash (or the reference and its dereference),
    // each, the left-hand mark, the two targets, the assignment.
    OP *const mark = ZN_op;
    OP *hvop = mark->op_next;
    HV *hv;
    if (hvop->op_type == OP_PADHV) {
        hv = (HV *)ZN_curpad[hvop->op_targ];
    } else {
        SV *const rv = ZN_curpad[hvop->op_targ];
        hvop = hvop->op_next;
        // Only a plain reference is followed here. Get magic or overloading could run code during
        // the dereference, so the mark then does its normal work and the ops follow one by one.
        if ((SvFLAGS(rv) & (SVf_ROK | SVs_GMG)) != SVf_ROK || SvAMAGIC(rv))
            return Zarn_pp_pushmark();
        hv = (HV *)SvRV(rv);
    }
    OP *const eachop = hvop->op_next;
    // Steps over the left-hand pushmark, which this runner never executes.
    OP *const kop = eachop->op_next->op_next;
    OP *const vop = kop->op_next;
    OP *const assign = vop->op_next;
    SV *const tk = ZN_curpad[kop->op_targ];
    SV *const tv = ZN_curpad[vop->op_targ];
    /* a read-only target dies in the copy, as in the list assignment */
    const U32 bad = SVs_GMG | SVs_SMG | SVs_RMG | SVf_ROK;
    // All refusals come before the iterator moves. Once it has advanced, falling back to the ops
    // would advance it a second time and skip an entry.
    if (SvTYPE(hv) != SVt_PVHV || SvMAGICAL(hv) || ZN_tainting || (SvFLAGS(tk) & bad)
        || (SvFLAGS(tv) & bad) || SvTYPE(tk) > SVt_PVMG || SvTYPE(tv) > SVt_PVMG)
        return Zarn_pp_pushmark();
    // Code reached from the walk sees each as the current op, and code reached from the copies
    // below sees the assignment, just as when the ops run separately.
    ZN_op = eachop;
    HE *const entry = Zarn_hv_iternext_flags(hv, 0);
    SV *key = NULL;
    SV *val = NULL;
    /* the key value each makes, in this frame when it is a shared key */
    XPV kbody;
    SV kview;
    if (entry) {
        // If the view can be built, no key SV is allocated. The view lives in this stack frame, so
        // it may only be copied from and must not be kept; the assignment to the key target below
        // does just that.
        key = Zarn_hek_key_view(HeKEY_hek(entry), &kview, &kbody) ? &kview : Zarn_hv_iterkeysv(entry);
        val = HeVAL(entry);
    }
    // Newly declared targets are registered for clearing before the copies, so a copy that dies
    // still leaves them to be cleared when the scope unwinds.
    if (kop->op_private & OPpLVAL_INTRO)
        SAVECLEARSV(ZN_curpad[kop->op_targ]);
    if (vop->op_private & OPpLVAL_INTRO)
        SAVECLEARSV(ZN_curpad[vop->op_targ]);
    ZN_op = assign;
    ZN_tainted = FALSE;
    // At the end of the walk both targets are set to undef, as a list assignment from an empty
    // list does.
    Zarn_sv_setsv_flags(tk, key ? key : &ZN_sv_undef, SV_INTERNAL_ASSIGN);
    ZN_tainted = FALSE;
    Zarn_sv_setsv_flags(tv, val ? val : &ZN_sv_undef, SV_INTERNAL_ASSIGN);
    ZN_delaymagic = 0;
    // The count is the number of values on the right-hand side, not of defined ones: an entry
    // whose value is undef still gives 2, and the end of the walk gives 0, which ends a while
    // loop.
    if (OP_WANT(assign) == OPf_WANT_SCALAR) {
        SV *const targ = ZN_curpad[assign->op_targ];
        Zarn_sv_setiv(targ, entry ? 2 : 0);
        // XPUSHs works on a variable named sp and may change it when the stack grows, so the
        // global pointer is copied in and written back.
        SV **sp = ZN_stack_sp;
        XPUSHs(targ);
        ZN_stack_sp = sp;
    }
    return assign->op_next;
}

/* Marks `my ($k, $v) = each %h`, `($k, $v) = each %h` and the same of
 * `each %$ref` for the runner above. */
void Zarn_fuse_each(OP *o)
{
    OP *rmark, *llist;
    // The mask admits scalar and void assignments. List context is left out because the runner can
    // push a count but not the assigned targets.
    OP *const eachop = Zarn_aassign_sole_source(o, (1u << OPf_WANT_SCALAR) | (1u << OPf_WANT_VOID),
                                                OP_EACH, &rmark, &llist);
    if (!eachop)
        return;
    OP *const hv = cUNOPx(eachop)->op_first;
    if (hv->op_type == OP_PADHV) {
        // The function pointer test leaves alone an op that already has another runner. The
        // op_next tests prove the exact chain that S_pp_each_pair later follows without checking.
        if (hv->op_ppaddr != ZN_ppaddr[OP_PADHV] || (hv->op_private & (OPpLVAL_INTRO | OPpPAD_STATE))
            || rmark->op_next != hv || hv->op_next != eachop)
            return;
    } else if (hv->op_type == OP_RV2HV) {
        OP *const ref = cUNOPx(hv)->op_first;
        // The reference must be a bare read of a lexical. A declaration, a state variable or a
        // dereference that creates the hash has effects of its own, which the runner does not
        // reproduce.
        if (hv->op_ppaddr != ZN_ppaddr[OP_RV2HV] || (hv->op_private & OPpLVAL_INTRO) || !ref
            || ref->op_type != OP_PADSV || ref->op_ppaddr != ZN_ppaddr[OP_PADSV]
            || (ref->op_private & (OPpLVAL_INTRO | OPpDEREF | OPpPAD_STATE))
            || rmark->op_next != ref || ref->op_next != hv || hv->op_next != eachop)
            return;
    } else {
        return;
    }
    OP *const lmark = cLISTOPx(llist)->op_first;
    OP *const k = lmark ? lmark->op_sibling : NULL;
    OP *const v = k ? k->op_sibling : NULL;
    // The left side must be exactly a mark and two targets, run in that order and followed by the
    // assignment. A third target, or the same variable twice, stays with the ordinary ops.
    if (!v || v->op_sibling || eachop->op_next != lmark || lmark->op_type != OP_PUSHMARK
        || lmark->op_ppaddr != ZN_ppaddr[OP_PUSHMARK] || lmark->op_next != k || k->op_next != v
        || v->op_next != o || k->op_targ == v->op_targ)
        return;
    for (const OP *t = k; t; t = t->op_sibling)
        if (t->op_type != OP_PADSV || !(t->op_flags & OPf_MOD) || t->op_ppaddr != ZN_ppaddr[OP_PADSV]
            || (t->op_private & (OPpPAD_STATE | OPpDEREF)))
            return;
    // Only the mark's function changes; the ops and their links stay whole. That is what lets the
    // runner fall back at run time by doing the mark's work and letting the chain continue.
    rmark->op_ppaddr = S_pp_each_pair;
}

/* `my @k = keys %h` of a plain hash into an empty plain lexical array: the
 * elements are made as the assignment would copy them, in the walk's order,
 * with no key temporaries.  Nothing else is on either side and no code can
 * run between the keys and the assignment. */
static OP *S_keys_into_array(HV *hv, SV **sp)
{
    // Called from Zarn_do_kv while the keys op is current. Every test comes before the first
    // change, so a NULL return leaves the caller free to push the keys as usual.
    const OP *const mark = ZN_op->op_next;
    if (!mark || mark->op_type != OP_PUSHMARK)
        return NULL;
    const OP *const padav = mark->op_next;
    if (!padav || padav->op_type != OP_PADAV || !(padav->op_flags & OPf_REF))
        return NULL;
    // Requiring the top mark to equal sp, with the hash already popped, proves that keys is the
    // sole item on the right-hand side. With another value pushed before it, sp would be above the
    // mark.
    const OP *const assign = padav->op_next;
    if (!assign || assign->op_type != OP_AASSIGN || OP_WANT(assign) != OPf_WANT_VOID || ZN_tainting
        || ZN_stack_base + *ZN_markstack_ptr != sp)
        return NULL;
    AV *const av = (AV *)ZN_curpad[padav->op_targ];
    // The array must be empty, writable, free of magic and the owner of its elements, since the
    // new keys are placed into its slots directly.
    if (SvTYPE(av) != SVt_PVAV || (SvFLAGS(av) & (SVs_GMG | SVs_SMG | SVs_RMG | SVf_READONLY))
        || !AvREAL(av) || AvFILLp(av) >= 0)
        return NULL;
    // A state variable is not registered, because its contents must outlive the scope.
    if ((padav->op_private & (OPpLVAL_INTRO | OPpPAD_STATE)) == OPpLVAL_INTRO)
        SAVECLEARSV(ZN_curpad[padav->op_targ]);
    Zarn_av_clear(av);
    const I32 n = (I32)HvUSEDKEYS(hv);
    if (n > 0 && HvARRAY(hv)) {
        // The last index needed is one less than the count: three keys need slots up to 2. The
        // loop skips the placeholders that the count leaves out, so it fills exactly that many.
        Zarn_av_extend(av, n - 1);
        HE **const array = HvARRAY(hv);
        const U32 max = (U32)HvMAX(hv);
        I32 i = 0;
        for (U32 b = 0; b <= max; b++) {
            Zarn_hv_fetch_ahead(array, b, max, false);
            for (HE *e = array[b]; e; e = HeNEXT(e)) {
                if (HeVAL(e) == &ZN_sv_placeholder)
                    continue;
                AvARRAY(av)[i] = Zarn_newSVhek_copy(HeKEY_hek(e));
                // The fill is raised after each store and not once at the end, so at any moment
                // the array covers just the slots that hold a key.
                AvFILLp(av) = i++;
            }
        }
    }
    // Drops the right-hand mark, which the skipped assignment would have popped. The left-hand
    // pushmark has not run, so there is no second one to remove.
    ZN_markstack_ptr--;
    ZN_stack_sp = sp;
    ZN_tainted = FALSE;
    return assign->op_next;
}

OP *Zarn_do_kv(void)
{
    dSP;
    HV *const hv = (HV *)POPs;
    const I32 gimme = GIMME_V;
    const U16 type = ZN_op->op_type;
    // One function serves several ops. A hash in list context wants keys and values, while the
    // keys and values ops want one of the two; the sum of the two flags is then the number of
    // stack slots per entry.
    const bool dokv = type == OP_RV2HV || type == OP_PADHV;
    const int dokeys = dokv || type == OP_KEYS;
    const int dovalues = dokv || type == OP_VALUES;
    const bool lvalue = (ZN_op->op_flags & OPf_MOD) || Zarn_data_lvsub();

    // Without a hash an lvalue use still needs something to assign to, so the target is pushed
    // with its link to any earlier hash cut. An rvalue use pushes nothing.
    if (!hv) {
        if (lvalue) {
            dTARGET;
            if (SvTYPE(targ) == SVt_PVLV)
                LvTARG(targ) = NULL;
            XPUSHs(targ);
        }
        RETURN;
    }
    // The iterator is reset in every context, before the context is looked at, so a bare keys in
    // void context restarts a walk with each.
    PUTBACK;
    (void)Zarn_hv_iterinit(hv);
    SPAGAIN;
    if (gimme == G_VOID)
        RETURN;

    if (gimme == G_SCALAR) {
        dTARGET;
        if (lvalue) {
            /* keys(%h) = N presizes through the nkeys magic */
            if (SvTYPE(targ) < SVt_PVLV) {
                Zarn_sv_upgrade(targ, SVt_PVLV);
                Zarn_sv_magic(targ, NULL, ZARN_MAGIC_nkeys, NULL, 0);
            }
            LvTYPE(targ) = 'k';
            // The target owns a count on the hash it points to. The old one is given up and a new
            // one taken only when the hash differs from the last run's.
            if (LvTARG(targ) != (SV *)hv) {
                SvREFCNT_dec(LvTARG(targ));
                LvTARG(targ) = SvREFCNT_inc_simple((SV *)hv);
            }
            XPUSHs(targ);
            RETURN;
        }
        IV n;
        // A plain hash knows its number of entries. A tied one has no stored count to trust, so it
        // is walked to the end and counted.
        if (!S_tied((SV *)hv)) {
            n = (IV)HvUSEDKEYS(hv);
        } else {
            n = 0;
            PUTBACK;
            while (Zarn_hv_iternext(hv))
                n++;
            SPAGAIN;
        }
        XPUSHi(n);
        RETURN;
    }

    if (type == OP_KEYS && !SvRMAGICAL(hv) && !lvalue) {
        OP *const next = S_keys_into_array(hv, sp);
        if (next)
            return next;
    }
    // Five entries need ten slots when flattened and five for keys or values alone.
    EXTEND(sp, (I32)HvUSEDKEYS(hv) * (dokeys + dovalues));
    if (!SvRMAGICAL(hv)) {
        /* no code can run: the buckets in the iterator's order, leaving
         * the iterator reset as a finished walk does */
        if (HvARRAY(hv) && HvUSEDKEYS(hv)) {
            HE **const array = HvARRAY(hv);
            const U32 max = (U32)HvMAX(hv);
            // One growth up front makes room for a mortal per key; the test inside the loop
            // repeats the check for each one.
            if (dokeys && ZN_tmps_ix + (I32)HvUSEDKEYS(hv) >= ZN_tmps_max)
                Zarn_tmps_grow((I32)HvUSEDKEYS(hv));
            for (U32 i = 0; i <= max; i++) {
                Zarn_hv_fetch_ahead(array, i, max, dovalues);
                for (HE *e = array[i]; e; e = HeNEXT(e)) {
                    if (HeVAL(e) == &ZN_sv_placeholder)
                        continue;
                    if (dokeys) {
                        SV *const k = Zarn_newSVhek(HeKEY_hek(e));
                        if (ZN_tmps_ix + 1 >= ZN_tmps_max)
                            Zarn_tmps_grow(1);
                        // This makes the new key mortal by hand: it is entered on the temporaries
                        // stack and flagged, so it is freed with the other temporaries.
                        ZN_tmps_stack[++ZN_tmps_ix] = k;
                        SvTEMP_on(k);
                        XPUSHs(k);
                    }
                    // The hash's own value SVs are pushed, not copies, so changing one through the
                    // stack changes the hash.
                    if (dovalues)
                        XPUSHs(HeVAL(e));
                }
            }
        }
        RETURN;
    }
    PUTBACK;
    HE *entry;
    while ((entry = Zarn_hv_iternext(hv))) {
        SPAGAIN;
        if (dokeys)
            XPUSHs(Zarn_hv_iterkeysv(entry));
        if (dovalues) {
            PUTBACK;
            SV *const val = Zarn_hv_iterval(hv, entry);
            SPAGAIN;
            XPUSHs(val);
        }
        PUTBACK;
    }
    // The loop leaves the global stack pointer current after each entry, so the next op is
    // returned without writing back the local copy, which is stale when the walk finds no entry.
    return NORMAL;
}

OP *Zarn_pp_boolkeys(void)
{
    dSP;
    HV *const hv = (HV *)POPs;
    // A tied hash is asked through its magic whether it holds anything; a plain one is true when
    // its count of used keys is not zero.
    MAGIC *const mg = S_tied((SV *)hv);
    if (mg) {
        PUTBACK;
        SV *const r = Zarn_magic_scalarpack(hv, mg);
        SPAGAIN;
        XPUSHs(r);
        RETURN;
    }
    XPUSHs(boolSV(HvUSEDKEYS(hv) != 0));
    RETURN;
}

/* ---- array walks ---- */

OP *Zarn_pp_aeach(void)
{
    dSP;
    AV *const av = (AV *)POPs;
    const I32 gimme = GIMME_V;
    IV *const iterp = Zarn_av_iter_p(av);
    // The stored index is advanced before the end test. For two elements the calls see 0, 1 and 2;
    // the last is past the end and resets the index, so the following call starts over at 0.
    const IV current = (*iterp)++;
    if (current > Zarn_av_len(av)) {
        *iterp = 0;
        if (gimme == G_SCALAR)
            XPUSHs(&ZN_sv_undef);
        RETURN;
    }
    EXTEND(sp, 2);
    // The array base is added to the index the caller sees, while the fetch below uses the
    // internal index.
    mPUSHi(current + Zarn_data_arybase());
    if (gimme == G_ARRAY) {
        SV **const svp = Zarn_av_fetch(av, (I32)current, FALSE);
        PUSHs(svp && *svp ? *svp : &ZN_sv_undef);
    }
    RETURN;
}

OP *Zarn_pp_akeys(void)
{
    dSP;
    AV *const av = (AV *)POPs;
    const I32 gimme = GIMME_V;
    *Zarn_av_iter_p(av) = 0;
    // By now the array's iterator has been reset, which is the whole effect in void context.
    if (gimme == G_SCALAR) {
        dTARGET;
        XPUSHi((IV)Zarn_av_len(av) + 1);
    } else if (gimme == G_ARRAY) {
        const IV n = Zarn_av_len(av);
        EXTEND(sp, n + 1);
        if (ZN_op->op_type == OP_AKEYS) {
            const IV base = Zarn_data_arybase();
            for (IV i = 0; i <= n; i++)
                mPUSHi(base + i);
        } else {
            // Goes through the fetch for each index, so holes appear as undef and the number of
            // results always equals the array's length.
            for (IV i = 0; i <= n; i++) {
                SV **const svp = Zarn_av_fetch(av, (I32)i, FALSE);
                PUSHs(svp && *svp ? *svp : &ZN_sv_undef);
            }
        }
    }
    RETURN;
}

/* ---- slices ---- */

OP *Zarn_pp_aslice(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    AV *const av = (AV *)POPs;
    const bool lval = (ZN_op->op_flags & OPf_MOD) || Zarn_data_lvsub();

    if (SvTYPE(av) == SVt_PVAV) {
        const I32 arybase = Zarn_data_arybase();
        const bool localizing = (ZN_op->op_private & OPpLVAL_INTRO) != 0;
        bool can_preserve = FALSE;
        PUTBACK;
        if (localizing) {
            can_preserve = Zarn_elem_can_preserve((SV *)av, FALSE);
            if (lval) {
                // Localizing extends the array once, to the greatest subscript, before any element
                // is fetched. Subscripts 2, 9 and 4 extend it to 9; if all are negative max stays
                // -1 and nothing is extended.
                I32 max = -1;
                for (SV **svp = MARK + 1; svp <= SP; svp++) {
                    const I32 elem = (I32)SvIV(*svp);
                    if (elem > max)
                        max = elem;
                }
                if (max > AvMAX(av))
                    Zarn_av_extend(av, max);
            }
        }
        /* a plain array under integer subscripts it holds: each element
         * as it is; the first that is not goes on the general way */
        if (!localizing && !arybase && !(SvFLAGS(av) & (SVs_GMG | SVs_SMG | SVs_RMG))
            && !AvREIFY(av)) {
            SV **const ary = AvARRAY(av);
            const IV fill = AvFILLp(av);
            // MARK advances only over converted slots, so a break leaves it just below the one
            // that did not fit and the loop after this block resumes there. With subscripts 0, 1,
            // -1 the first two can be done here and the last goes the general way.
            while (MARK < SP) {
                SV *const isv = MARK[1];
                if ((SvFLAGS(isv) & (SVf_IOK | SVf_IVisUV | SVs_GMG)) != SVf_IOK)
                    break;
                const IV i = SvIVX(isv);
                if (i < 0 || i > fill)
                    break;
                SV *const sv = ary[i];
                // An empty slot or the shared undef is not handed out from here, since an lvalue
                // slice has to create the element or croak.
                if (!sv || sv == &ZN_sv_undef || SvIS_FREED(sv))
                    break;
                *++MARK = sv;
            }
        }
        while (++MARK <= SP) {
            I32 elem = (I32)SvIV(*MARK);
            bool preeminent = TRUE;
            // Negative subscripts count from the end and are passed on unshifted. With a base of
            // 1, subscript 1 becomes 0 and -1 stays -1.
            if (elem > 0)
                elem -= arybase;
            // Asked before the lvalue fetch, which may create the element and so make it seem to
            // have existed.
            if (localizing && can_preserve)
                preeminent = Zarn_av_exists(av, elem);
            SV **const svp = Zarn_av_fetch(av, elem, lval);
            if (lval) {
                if (!svp || *svp == &ZN_sv_undef)
                    Zarn_croak(S_no_aelem, (int)elem);
                if (localizing) {
                    // An element that existed gets its old value back at scope exit; one that did
                    // not is deleted then.
                    if (preeminent)
                        Zarn_save_aelem_flags(av, elem, svp, SAVEf_SETMAGIC);
                    else
                        SAVEADELETE(av, elem);
                }
            }
            *MARK = svp && *svp ? *svp : &ZN_sv_undef;
        }
    }
    if (Zarn_data_gimme() != G_ARRAY) {
        MARK = ORIGMARK;
        SV *const last = SP > MARK ? *SP : &ZN_sv_undef;
        *++MARK = last;
        SP = MARK;
    }
    RETURN;
}

OP *Zarn_pp_hslice(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    HV *const hv = (HV *)POPs;
    const bool lval = (ZN_op->op_flags & OPf_MOD) || Zarn_data_lvsub();

    if (SvTYPE(hv) == SVt_PVHV) {
        const bool localizing = (ZN_op->op_private & OPpLVAL_INTRO) != 0;
        const bool special = (ZN_op->op_flags & OPf_SPECIAL) != 0;
        PUTBACK;
        const bool can_preserve = localizing && Zarn_elem_can_preserve((SV *)hv, TRUE);
        while (++MARK <= SP) {
            SV *const keysv = *MARK;
            bool preeminent = TRUE;
            // As with arrays, existence is tested before the lvalue lookup can create the key.
            if (localizing && can_preserve)
                preeminent = Zarn_hv_common(hv, keysv, NULL, 0, 0, HV_ACT_EXISTS, NULL, 0) != NULL;
            HE *const he = (HE *)Zarn_hv_common(hv, keysv, NULL, 0, 0, lval ? HV_ACT_LVALUE : 0,
                                                NULL, 0);
            SV **const svp = he ? &HeVAL(he) : NULL;
            if (lval) {
                if (!svp || *svp == &ZN_sv_undef)
                    Zarn_croak(S_no_helem, keysv);
                if (localizing) {
                    // A hash with a name is a symbol table and its elements can be globs. For
                    // those the glob's contents are saved and not the hash element, so other
                    // holders of the glob see the localized contents too.
                    if (HvNAME_get(hv) && isGV_with_GP(*svp))
                        Zarn_save_gp((GV *)*svp, !special);
                    else if (preeminent)
                        Zarn_save_helem_flags(hv, keysv, svp, special ? 0 : SAVEf_SETMAGIC);
                    else
                        SAVEHDELETE(hv, keysv);
                }
            }
            *MARK = svp && *svp ? *svp : &ZN_sv_undef;
        }
    }
    if (Zarn_data_gimme() != G_ARRAY) {
        MARK = ORIGMARK;
        SV *const last = SP > MARK ? *SP : &ZN_sv_undef;
        *++MARK = last;
        SP = MARK;
    }
    RETURN;
}

OP *Zarn_pp_list(void)
{
    dSP;
    dMARK;
    // In list context popping the mark is the whole job and the items stay where they are.
    // Otherwise the last item, or undef for an empty list, moves into the first slot.
    if (Zarn_data_gimme() != G_ARRAY) {
        if (++MARK <= SP)
            *MARK = *SP;
        else
            *MARK = &ZN_sv_undef;
        SP = MARK;
    }
    RETURN;
}

OP *Zarn_pp_lslice(void)
{
    dSP;
    SV **const lastrelem = ZN_stack_sp;
    // Two marks are popped, and the order matters: the upper one ends the subscripts and the lower
    // one starts them. The values sliced follow directly after the subscripts, up to the top of
    // the stack.
    SV **const lastlelem = ZN_stack_base + POPMARK;
    SV **const firstlelem = ZN_stack_base + POPMARK + 1;
    SV **const firstrelem = lastlelem + 1;
    const I32 arybase = Zarn_data_arybase();
    const I32 max = (I32)(lastrelem - lastlelem);

    if (Zarn_data_gimme() != G_ARRAY) {
        // Only the last subscript counts outside list context. For three values, -1 becomes 2 and
        // picks the last; an index still out of range, or no subscript at all, gives undef.
        I32 ix = lastlelem >= firstlelem ? (I32)SvIV(*lastlelem) : 0;
        if (ix < 0)
            ix += max;
        else
            ix -= arybase;
        SV *const r = (lastlelem < firstlelem || ix < 0 || ix >= max || !firstrelem[ix])
            ? &ZN_sv_undef : firstrelem[ix];
        *firstlelem = r;
        sp = firstlelem;
        RETURN;
    }
    if (max == 0) {
        sp = firstlelem - 1;
        RETURN;
    }
    // Tells a slice that hit nothing from one that hit something. (10, 20)[5, 6] gives an empty
    // list, while (10, 20)[1, 6] gives 20 and undef.
    bool something = FALSE;
    for (SV **lelem = firstlelem; lelem <= lastlelem; lelem++) {
        I32 ix = (I32)SvIV(*lelem);
        if (ix < 0)
            ix += max;
        else
            ix -= arybase;
        if (ix < 0 || ix >= max) {
            *lelem = &ZN_sv_undef;
        } else {
            something = TRUE;
            *lelem = firstrelem[ix] ? firstrelem[ix] : &ZN_sv_undef;
        }
    }
    // The results sit in the subscripts' slots, so ending the stack at the last of them drops the
    // source values above.
    sp = something ? lastlelem : firstlelem - 1;
    RETURN;
}

/* ---- anonymous constructors ---- */

extern "C" bool Zarn_anon_list_run(void);

OP *Zarn_pp_anonlist(void)
{
    // This is tried before the mark is popped. When it returns false the code below still pops the
    // mark and reads the items, so they must be untouched at that point.
    if ((ZN_op->op_flags & OPf_SPECIAL) && Zarn_anon_list_run())
        return NORMAL;
    dSP;
    dMARK;
    dORIGMARK;
    const I32 items = (I32)(SP - MARK);
    for (SV **p = MARK + 1; p <= SP; p++)
        if (!*p)
            *p = &ZN_sv_undef;
    SV *const av = (SV *)Zarn_av_make(items, MARK + 1);
    SP = ORIGMARK;
    // The reference takes over the array's one count, so making it mortal is enough to free both.
    // Without OPf_SPECIAL the array itself is the mortal.
    XPUSHs(Zarn_sv_2mortal((ZN_op->op_flags & OPf_SPECIAL) ? Zarn_newRV_noinc(av) : av));
    RETURN;
}

extern "C" OP *Zarn_pp_empty_anon_list(void);
extern "C" OP *Zarn_pp_anon_list_ref(void);

/* `[ LIST ]` runs as a reference's maker from the start; `[]` is made
 * whole by its mark */
void Zarn_fuse_anon_list(OP *o)
{
    OP *const mark = cLISTOPx(o)->op_first;
    // The op must still run the general function; one that already has another runner is left as
    // it is.
    if (!(o->op_flags & OPf_SPECIAL) || o->op_ppaddr != Zarn_pp_anonlist || !o->op_next)
        return;
    if (mark && mark->op_type == OP_PUSHMARK && !mark->op_sibling && mark->op_next == o
        && mark->op_ppaddr == ZN_ppaddr[OP_PUSHMARK])
        mark->op_ppaddr = Zarn_pp_empty_anon_list;
    else
        o->op_ppaddr = Zarn_pp_anon_list_ref;
}

OP *Zarn_pp_anonhash(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    HV *const hv = Zarn_newHV();
    // The hash is given a mortal owner before it is filled, so it is freed if copying a value or a
    // fatal warning dies part way.
    SV *const holder = Zarn_sv_2mortal((ZN_op->op_flags & OPf_SPECIAL)
                                       ? Zarn_newRV_noinc((SV *)hv) : (SV *)hv);
    PUTBACK;
    while (MARK < SP) {
        SV *const key = *++MARK ? *MARK : &ZN_sv_undef;
        // Each value is copied into a fresh SV, so the hash shares nothing with the list. For (a,
        // 1, b) the last round finds no value, warns and stores undef under b; with a repeated key
        // the later value replaces the earlier.
        SV *const val = Zarn_newSV(0);
        if (MARK < SP) {
            if (*++MARK)
                Zarn_sv_setsv_flags(val, *MARK, SV_INTERNAL_ASSIGN);
        } else {
            Zarn_ck_warner(packWARN(WARN_MISC), "Odd number of elements in anonymous hash");
        }
        (void)Zarn_hv_common(hv, key, NULL, 0, 0, HV_ACT_STORE, val, 0);
    }
    SP = ORIGMARK;
    XPUSHs(holder);
    RETURN;
}

/* ---- splice and unshift ---- */

OP *Zarn_pp_splice(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    // The array comes first after the mark, then the optional offset and length, then the new
    // elements.
    AV *const ary = (AV *)*++MARK;
    MAGIC *const mg = S_tied((SV *)ary);
    if (mg) {
        *MARK-- = S_tied_obj((SV *)ary, mg);
        // The object has replaced the array in its slot and MARK has stepped back below it. The
        // mark pushed here therefore makes the object the invocant and the remaining operands its
        // arguments.
        PUSHMARK(MARK);
        PUTBACK;
        ENTER;
        Zarn_call_method("SPLICE", GIMME_V);
        LEAVE;
        SPAGAIN;
        RETURN;
    }

    SV **const args = MARK + 1;
    const I32 nargs = (I32)(SP - MARK);
    const I32 gimme = GIMME_V;
    PUTBACK;
    const I32 fill = AvFILLp(ary);
    I32 offset = 0;
    if (nargs >= 1) {
        const I32 given = (I32)SvIV(args[0]);
        offset = given;
        // With five elements, -2 becomes 3, while -6 becomes -1 and croaks, naming the subscript
        // as it was given.
        if (offset < 0)
            offset += fill + 1;
        else
            offset -= Zarn_data_arybase();
        if (offset < 0)
            Zarn_croak(S_no_aelem, (int)given);
    }
    I32 length;
    if (nargs >= 2) {
        length = (I32)SvIV(args[1]);
        // A negative length leaves that many elements at the end. With five elements, offset 1 and
        // length -1, the length becomes 3 and index 4 stays.
        if (length < 0) {
            length += fill - offset + 1;
            if (length < 0)
                length = 0;
        }
    } else {
        // With no length the whole capacity is asked for, which reaches at least to the last
        // element; the clamp below cuts it to what is there.
        length = (I32)AvMAX(ary) + 1;
    }
    if (offset > fill + 1) {
        Zarn_ck_warner(packWARN(WARN_MISC), "splice() offset past end of array");
        offset = fill + 1;
    }
    // Counts the elements behind the removed part. With five elements, offset 3 and length 8 it is
    // -6, which trims the length to 2 and is then set to 0.
    I32 after = fill + 1 - (offset + length);
    if (after < 0) {
        length += after;
        after = 0;
        if (!AvALLOC(ary))
            Zarn_av_extend(ary, 0);
    }
    const I32 newlen = nargs > 2 ? nargs - 2 : 0;
    const I32 diff = newlen - length;
    if ((U32)newlen > 1073741823u || (U32)length > 1073741823u)
        Zarn_croak("%s", ZN_memory_wrap);
    // The array must own its elements before copies with their own counts go in. It is done before
    // the removed pointers are saved, so those too carry counts the array holds.
    if (newlen && !AvREAL(ary) && AvREIFY(ary))
        Zarn_av_reify(ary);

    /* scratch for the removed elements and the copies of the new ones */
    const STRLEN nbuf = (STRLEN)(length + newlen);
    // The buffer is mortal, so it is released even if copying an item dies. Removed pointers fill
    // its first part and the new copies the rest; the extra byte keeps the size above zero.
    SV *const scratch = Zarn_sv_2mortal(Zarn_newSV(nbuf * sizeof(SV *) + 1));
    SV **const removed = (SV **)SvPVX(scratch);
    SV **const ins = removed + length;
    // The copies are made before any slot moves, so an item that is itself an element of this
    // array is read while still in place.
    for (I32 k = 0; k < newlen; k++) {
        SV *const item = args[2 + k];
        ins[k] = item ? Zarn_newSVsv(item) : Zarn_newSV(0);
    }

    SV **a = AvARRAY(ary);
    if (length)
        Copy(a + offset, removed, length, SV *);

    if (diff < 0) {
        const I32 shrink = -diff;
        // The shorter side is moved. Removing two of ten elements at offset 1 moves one element up
        // by two instead of seven down, and the array then starts two slots later.
        if (offset < after) {
            /* pull the front up; the room stays before the array's start */
            if (offset)
                Move(a, a + shrink, offset, SV *);
            /* unshift takes the front room back as undef slots */
            for (I32 k = 0; k < shrink; k++)
                a[k] = &ZN_sv_undef;
            AvARRAY(ary) = a + shrink;
            // AvMAX is counted from AvARRAY, so it shrinks by as much as the start moved.
            AvMAX(ary) -= shrink;
        } else {
            if (after)
                Move(a + offset + length, a + offset + length - shrink, after, SV *);
            for (I32 k = fill + 1 - shrink; k <= fill; k++)
                a[k] = &ZN_sv_undef;
        }
    } else if (diff > 0) {
        // Growth uses room before the start when the front is the shorter side and that room holds
        // the whole difference. To insert two at offset 2, the first two elements move back two
        // slots and the tail stays.
        if (offset < after && AvARRAY(ary) - AvALLOC(ary) >= diff) {
            if (offset)
                Move(a, a - diff, offset, SV *);
            AvARRAY(ary) = a - diff;
            AvMAX(ary) += diff;
        } else {
            if (fill + diff >= AvMAX(ary))
                Zarn_av_extend(ary, fill + diff);
            // Extending may move the storage, so the base is read again before it is used.
            a = AvARRAY(ary);
            if (after)
                Move(a + offset + length, a + offset + length + diff, after, SV *);
        }
    }
    AvFILLp(ary) = fill + diff;
    a = AvARRAY(ary);
    if (newlen)
        Copy(ins, a + offset, newlen, SV *);

    SPAGAIN;
    sp = ORIGMARK;
    // An owning array's counts pass to the results, so each removed element is made mortal or
    // released below. Pointers from an array that does not own its elements are handed on as they
    // are.
    const bool real = AvREAL(ary) != 0;
    if (gimme == G_ARRAY) {
        EXTEND(sp, length);
        for (I32 k = 0; k < length; k++) {
            SV *const sv = removed[k];
            if (!sv)
                PUSHs(&ZN_sv_undef);
            else
                PUSHs(real ? Zarn_sv_2mortal(sv) : sv);
        }
    } else {
        SV *result = &ZN_sv_undef;
        for (I32 k = 0; k < length; k++) {
            SV *const sv = removed[k];
            if (k == length - 1) {
                if (sv)
                    result = real ? Zarn_sv_2mortal(sv) : sv;
            } else if (real && sv) {
                // Releasing a value may run a destructor. By now the array has its final fill and
                // contents, so such code finds it whole.
                SvREFCNT_dec(sv);
            }
        }
        XPUSHs(result);
    }
    RETURN;
}

OP *Zarn_pp_unshift(void)
{
    dSP;
    dMARK;
    dORIGMARK;
    dTARGET;
    AV *const ary = (AV *)*++MARK;
    MAGIC *const mg = S_tied((SV *)ary);
    if (mg) {
        *MARK-- = S_tied_obj((SV *)ary, mg);
        PUSHMARK(MARK);
        PUTBACK;
        ENTER;
        Zarn_call_method("UNSHIFT", G_SCALAR | G_DISCARD);
        LEAVE;
        SPAGAIN;
    } else {
        PUTBACK;
        // Room for all items is opened in one step with MARK still on the array, and then filled
        // from index 0, so the items keep their order.
        Zarn_av_unshift(ary, (I32)(SP - MARK));
        I32 i = 0;
        while (MARK < SP) {
            SV *const item = *++MARK;
            Zarn_av_store(ary, i++, item ? Zarn_newSVsv(item) : Zarn_newSV(0));
        }
        SPAGAIN;
    }
    SP = ORIGMARK;
    // The new length is asked for only when wanted. AvFILL, unlike AvFILLp, goes through the magic
    // of a tied array and so may call its methods.
    if ((ZN_op->op_flags & OPf_WANT) != OPf_WANT_VOID)
        PUSHi((IV)AvFILL(ary) + 1);
    RETURN;
}

/* ---- reverse ---- */

static void S_reverse_magic_array(AV *av)
{
    SV *const tmp = Zarn_sv_newmortal();
    const bool can_preserve = Zarn_elem_can_preserve((SV *)av, FALSE);
    I32 j = Zarn_av_len(av);
    for (I32 i = 0; i < j; ++i, --j) {
        if (can_preserve) {
            // Holes are carried over where existence can be tested: two missing ends are left
            // alone, and a single present one is moved to the other index, which leaves its old
            // place missing.
            const bool iex = Zarn_av_exists(av, i);
            const bool jex = Zarn_av_exists(av, j);
            if (!iex && !jex)
                continue;
            if (iex != jex) {
                const I32 from = iex ? i : j;
                const I32 to = iex ? j : i;
                SV *const sv = Zarn_av_delete(av, from, 0);
                SV **const dst = Zarn_av_fetch(av, to, TRUE);
                if (dst)
                    Zarn_sv_setsv_mg(*dst, sv ? sv : &ZN_sv_undef);
                continue;
            }
        }
        SV **const bp = Zarn_av_fetch(av, i, TRUE);
        SV *const begin = bp ? *bp : NULL;
        SV **const ep = Zarn_av_fetch(av, j, TRUE);
        SV *const end = ep ? *ep : NULL;
        if (!begin || !end)
            continue;
        // Values are exchanged rather than pointers, so that each element's set magic runs. The
        // first value is saved because begin is overwritten before end.
        Zarn_sv_setsv_flags(tmp, begin, SV_INTERNAL_ASSIGN);
        Zarn_sv_setsv_mg(begin, end);
        Zarn_sv_setsv_mg(end, tmp);
    }
}

static SV *S_defsv(void)
{
    // A lexical default variable in scope wins over the global one.
    const PADOFFSET off = Zarn_find_rundefsvoffset();
    if (off != NOT_IN_PAD && ZN_curpad[off])
        return ZN_curpad[off];
    return GvSVn(ZN_defgv);
}

OP *Zarn_pp_reverse(void)
{
    dSP;
    dMARK;
    if (Zarn_data_gimme() == G_ARRAY) {
        if (ZN_op->op_private & OPpREVERSE_INPLACE) {
            (void)POPMARK;      /* the mark of the assignment this replaced */
            AV *const av = (AV *)*SP;
            PUTBACK;
            // Magical arrays exchange values through their magic. A plain one just swaps its
            // pointers, which needs no copies and changes no reference counts.
            if (SvMAGICAL(av)) {
                S_reverse_magic_array(av);
            } else if (AvFILLp(av) > 0) {
                SV **begin = AvARRAY(av);
                SV **end = begin + AvFILLp(av);
                while (begin < end) {
                    SV *const t = *begin;
                    *begin++ = *end;
                    *end-- = t;
                }
            }
            // The in-place form leaves nothing on the stack; the array itself is the result.
            SP = MARK;
            RETURN;
        }
        SV **lo = MARK + 1;
        SV **hi = SP;
        while (lo < hi) {
            SV *const t = *lo;
            *lo++ = *hi;
            *hi-- = t;
        }
        RETURN;
    }

    dTARGET;
    PUTBACK;
    // The target is reused between runs, so a UTF-8 flag from an earlier result is cleared before
    // it is filled.
    SvUTF8_off(targ);
    // Several items are joined first and then reversed as one string, a single item is copied, and
    // with no item the default variable is used.
    if (SP - MARK > 1) {
        Zarn_do_join(targ, &ZN_sv_no, MARK, SP);
    } else if (SP > MARK) {
        Zarn_sv_setsv_flags(targ, *SP ? *SP : &ZN_sv_undef, SV_INTERNAL_ASSIGN);
    } else {
        Zarn_sv_setsv_flags(targ, S_defsv(), SV_INTERNAL_ASSIGN);
        if (!SvOK(targ) && ckWARN(WARN_UNINITIALIZED))
            Zarn_report_uninit(targ);
    }
    STRLEN len;
    char *up = SvPV_force(targ, len);
    if (len > 1) {
        // Each multibyte character has its bytes reversed first, so the full reversal below puts
        // them right again. The bytes 61 C3 A9 become 61 A9 C3 and then C3 A9 61, which swaps the
        // two characters and keeps both valid.
        if (SvUTF8(targ) && !(ZN_curcop && (CopHINTS_get(ZN_curcop) & HINT_BYTES))) {
            U8 *s = (U8 *)SvPVX(targ);
            const U8 *const send = s + len;
            while (s < send) {
                if (UTF8_IS_INVARIANT(*s)) {
                    s++;
                    continue;
                }
                if (!Zarn_utf8_to_uvchr(s, 0))
                    break;
                char *cu = (char *)s;
                s += UTF8SKIP(s);
                // A lead byte can claim more bytes than the string has left. Stopping here keeps
                // the swap below from reaching past the end.
                if (s > send)
                    break;
                char *down = (char *)(s - 1);
                while (down > cu) {
                    const char t = *cu;
                    *cu++ = *down;
                    *down-- = t;
                }
            }
            up = SvPVX(targ);
        }
        char *down = SvPVX(targ) + len - 1;
        while (down > up) {
            const char t = *up;
            *up++ = *down;
            *down-- = t;
        }
        (void)SvPOK_only_UTF8(targ);
    }
    SPAGAIN;
    // Set magic runs after the last change to the string, so it sees the reversed value.
    SvSETMAGIC(targ);
    SP = MARK;
    XPUSHs(targ);
    RETURN;
}

ZN_END_EXTERN_C
