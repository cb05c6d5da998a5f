/* av.cpp: arrays.
 *
 * Growth adds a fifth of the current size to what is asked, rounded to the
 * allocator's power-of-two classes minus 16 bytes, so a run of pushes is
 * amortised O(1).  Shift only moves ARRAY forward; the gap it leaves in
 * front is reused by unshift and extend.
 */
#include "zarn.h"
#include "av_isa.h"


/* list assignment running: isa changes wait for its end */
static bool S_delaying(void)
{
    // Nonzero for as long as a delay is in force; Zarn_av_store and Zarn_av_clear then leave a
    // flag instead of running isa magic.
    return ZN_delaymagic != 0;
}

static I32 S_call(const char *meth, I32 flags)
{
    return Zarn_call_method(meth, flags);
}

#define AV_G_SCALAR 2
// ORed into ZN_delaymagic when an isa array changes during a delay, so the postponed work is
// recorded and not lost.
#define AV_DM_ARRAY 0x4
/* the largest slot count whose byte size fits in 32 bits */
#define AV_MAX_SLOTS 1073741823u

static const char S_no_modify[] = "Modification of a read-only value attempted";

ZN_NORETURN static void S_croak_no_modify(void)
{
    Zarn_croak("%s", S_no_modify);
}

ZN_NORETURN static void S_croak_wrap(void)
{
    Zarn_croak("%s", ZN_memory_wrap);
}

// Callers cast signed counts to U32, so a negative count turns into a huge one and croaks here
// too.
static void S_wrap_check(U32 n)
{
    if (n > AV_MAX_SLOTS)
        S_croak_wrap();
}

/* Element blocks of up to 16 slots come from the small-buffer pools: small
 * arrays are made and freed in great numbers.  The count is checked
 * against AV_MAX_SLOTS by the caller. */
static inline SV **S_new_slots(U32 n)
{
    // Widened to MEM_SIZE before the multiplication, so the product isn't computed in 32 bits.
    const MEM_SIZE bytes = (MEM_SIZE)n * sizeof(SV *);
    return (SV **)(bytes <= ZN_SMALL_MAX ? Zarn_small_malloc(bytes) : Zarn_safesysmalloc(bytes));
}

// Tests the flag first, so an array without such magic costs no search of its magic list. NULL
// tells the caller to work on the slots directly.
static MAGIC *S_tied(AV *av)
{
    return SvRMAGICAL(av) ? Zarn_mg_find((SV *)av, ZARN_MAGIC_tied) : NULL;
}

// A tie record without an object gets a fresh reference to the array itself as invocant; it is
// mortal, so callers never release it.
static SV *S_tie_obj(AV *av, MAGIC *mg)
{
    if (mg->mg_obj)
        return mg->mg_obj;
    return Zarn_sv_2mortal(Zarn_newRV((SV *)av));
}

/* EXTEND and STORESIZE: a count argument, result discarded */
static void S_tie_call_count(AV *av, MAGIC *mg, const char *meth, IV count)
{
    SV **sp;
    Zarn_push_scope();
    Zarn_save_int((int *)&ZN_tmps_floor);
    // Raising the floor to the current top limits the later free to temporaries made during this
    // call; the caller's own stay alive. The saved value returns with Zarn_pop_scope.
    ZN_tmps_floor = ZN_tmps_ix;
    PUSHSTACKi(ZARNSI_MAGIC);
    sp = ZN_stack_sp;
    PUSHMARK(sp);
    EXTEND(sp, 2);
    PUSHs(S_tie_obj(av, mg));
    PUSHs(Zarn_sv_2mortal(Zarn_newSViv(count)));
    ZN_stack_sp = sp;
    S_call(meth, AV_G_SCALAR | G_DISCARD);
    POPSTACK;
    // Has to run before the scope is popped, while the raised floor still protects older
    // temporaries.
    if (ZN_tmps_ix > ZN_tmps_floor)
        Zarn_free_tmps();
    Zarn_pop_scope();
}

/* PUSH, UNSHIFT, POP, SHIFT */
static SV *S_tie_call(AV *av, MAGIC *mg, const char *meth, SV *arg, I32 nundef, bool want)
{
    SV **sp;
    SV *ret = &ZN_sv_undef;
    PUSHSTACKi(ZARNSI_MAGIC);
    sp = ZN_stack_sp;
    PUSHMARK(sp);
    // Two slots cover the invocant and an optional argument, the rest the undef placeholders: an
    // UNSHIFT of 3 reserves 5.
    EXTEND(sp, 2 + (nundef > 0 ? nundef : 0));
    PUSHs(S_tie_obj(av, mg));
    if (arg)
        PUSHs(arg);
    for (I32 i = 0; i < nundef; i++)
        PUSHs(&ZN_sv_undef);
    ZN_stack_sp = sp;
    Zarn_push_scope();
    if (want) {
        const I32 n = S_call(meth, AV_G_SCALAR);
        // The method's result is copied before its scope is closed, so the caller gets a new value
        // of its own. If the method returns nothing, the shared ZN_sv_undef goes back instead.
        if (n)
            ret = Zarn_newSVsv(*ZN_stack_sp--);
    } else
        S_call(meth, AV_G_SCALAR | G_DISCARD);
    Zarn_pop_scope();
    POPSTACK;
    return ret;
}

extern "C" AV *Zarn_newAV(void)
{
    return (AV *)Zarn_newSV_type(SVt_PVAV);
}

// Gives the last index, not a count: 4 for five elements, -1 for an empty array.
extern "C" I32 Zarn_av_len(AV *av)
{
    return AvFILL(av);
}

/* Adjust a negative index of a tied array: a class whose
 * $NEGATIVE_INDICES is true gets it unchanged. */
static bool S_adjust_index(AV *av, const MAGIC *mg, I32 *keyp)
{
    SV *const obj = mg->mg_obj;
    if (obj && SvROK(obj) && SvOBJECT(SvRV(obj))) {
        HV *const stash = SvSTASH(SvRV(obj));
        SV **const svp = stash ? Zarn_hv_fetch(stash, "NEGATIVE_INDICES", 16, FALSE) : NULL;
        // TRUE is returned here with *keyp still negative, so callers must not assume a
        // nonnegative key after success.
        if (svp && isGV(*svp) && isGV_with_GP(*svp) && GvSV((GV *)*svp) &&
            SvTRUE(GvSV((GV *)*svp)))
            return TRUE;
    }
    *keyp += AvFILL(av) + 1;
    // With last index 4, key -2 becomes 3 and is accepted, while -6 becomes -1 and is refused.
    return *keyp >= 0;
}

// Makes slot key usable without changing the fill index. The slot block may move, so any pointer
// into the array taken earlier must be read again afterwards. In an AvREAL array the slots added
// are set to ZN_sv_undef; in others they stay unset until a store or fill reaches them.
extern "C" void Zarn_av_extend(AV *av, I32 key)
{
    MAGIC *const mg = S_tied(av);
    if (mg) {
        S_tie_call_count(av, mg, "EXTEND", (IV)key + 1);
        return;
    }
    if (key <= AvMAX(av))
        return;

    SV **ary;
    I32 tmp;
    I32 newmax;

    // After shifts ARRAY lies past ALLOC. Sliding the elements back may free enough room without a
    // new block.
    if (AvALLOC(av) != AvARRAY(av)) {
        /* close the gap in front first */
        ary = AvALLOC(av) + AvFILLp(av) + 1;
        // Size of the gap in slots. Eight slots with three shifted off give tmp 3 and MAX 4; after
        // the move MAX is 7.
        tmp = (I32)(AvARRAY(av) - AvALLOC(av));
        S_wrap_check((U32)(AvFILLp(av) + 1));
        Move(AvARRAY(av), AvALLOC(av), AvFILLp(av) + 1, SV *);
        AvMAX(av) += tmp;
        AvARRAY(av) = AvALLOC(av);
        // The move leaves tmp stale pointers just behind the last element. They must be blanked,
        // or an AvREAL array would have uncounted leftovers above its fill.
        if (AvREAL(av)) {
            while (tmp)
                ary[--tmp] = &ZN_sv_undef;
        }
        // Closing the gap is enough only if about ten slots remain beyond key; otherwise the block
        // grows now, which avoids repeating the move for a few slots each time.
        if (key <= AvMAX(av) - 10)
            return;
        newmax = key + AvMAX(av);
        goto resize;
    }
    if (AvALLOC(av)) {
        // With 8-byte pointers, key 4 and MAX 3 ask for newmax 4, or 40 bytes. The doubling below
        // goes 16, 32, 64 and stops, as 64 - 16 = 48 covers 40; that gives 6 slots and a final
        // newmax of 5.
        newmax = key + AvMAX(av) / 5;
    resize:
        {
            if ((U32)newmax + 1 > AV_MAX_SLOTS || newmax < 0)
                Zarn_croak("%s", "Out of memory during array extend");
            const U64 bytes = ((U64)newmax + 1) * sizeof(SV *);
            U64 itmp = 16;
            while (itmp - 16 < bytes)
                itmp += itmp;
            itmp -= 16;
            if (itmp > 0xffffffffu)
                S_croak_wrap();
            newmax = (I32)(itmp / sizeof(SV *)) - 1;
            S_wrap_check((U32)newmax + 1);
            ary = S_new_slots((U32)newmax + 1);
            // Copies the whole old capacity, not just the filled part, so slots above the fill
            // keep their ZN_sv_undef.
            Copy(AvALLOC(av), ary, AvMAX(av) + 1, SV *);
            // A larger old block is handed over for reuse instead of being freed, so it must not
            // be touched after this.
            if (AvMAX(av) > 64)
                Zarn_offer_nice_chunk(AvALLOC(av), (U32)(AvMAX(av) + 1) * sizeof(SV *));
            else
                Safefree(AvALLOC(av));
            AvALLOC(av) = ary;
            // From here ary and tmp describe only the added slots, which the loop at the end
            // blanks. Going from MAX 3 to 5 gives two slots, 4 and 5.
            ary = AvALLOC(av) + AvMAX(av) + 1;
            tmp = newmax - AvMAX(av);
            if (av == ZN_curstack) {
                /* the argument stack moved */
                ZN_stack_sp = AvALLOC(av) + (ZN_stack_sp - ZN_stack_base);
                // Must come after the ZN_stack_sp assignment, which still subtracts the old base.
                ZN_stack_base = AvALLOC(av);
                ZN_stack_max = ZN_stack_base + newmax;
            }
        }
    } else {
        // A first block holds at least four slots, so the first few pushes need no regrowth.
        newmax = key < 3 ? 3 : key;
        if ((U32)newmax + 1 > AV_MAX_SLOTS)
            Zarn_croak("%s", "Out of memory during array extend");
        AvALLOC(av) = S_new_slots((U32)newmax + 1);
        ary = AvALLOC(av) + 1;
        tmp = newmax;
        AvALLOC(av)[0] = &ZN_sv_undef;   /* argument stacks rely on it */
    }
    if (AvREAL(av)) {
        while (tmp)
            ary[--tmp] = &ZN_sv_undef;
    }
    AvARRAY(av) = AvALLOC(av);
    AvMAX(av) = newmax;
}

/* an element proxy for a tied or match-offset array */
static SV **S_elem_proxy(AV *av, I32 key, int how)
{
    SV *const sv = Zarn_sv_newmortal();
    Zarn_sv_upgrade(sv, SVt_PVLV);
    Zarn_mg_copy((SV *)av, sv, 0, key);
    (void)how;
    LvTYPE(sv) = 't';
    LvTARG(sv) = sv;   /* not counted: the proxy is its own target */
    // Callers expect the address of a slot, so they get the field that points back at the proxy.
    // It is valid only as long as the mortal proxy lives.
    return &LvTARG(sv);
}

// Returns the address of the slot, or NULL if the element is missing and lval is false. With lval
// true a missing element is created through Zarn_av_store. The address goes stale once the array
// grows or shifts.
extern "C" SV **Zarn_av_fetch(AV *av, I32 key, I32 lval)
{
    if (SvRMAGICAL(av)) {
        const MAGIC *const tied = Zarn_mg_find((SV *)av, ZARN_MAGIC_tied);
        if (tied || Zarn_mg_find((SV *)av, ZARN_MAGIC_regdata)) {
            if (key < 0) {
                if (tied) {
                    if (!S_adjust_index(av, tied, &key))
                        return NULL;
                } else {
                    key += AvFILL(av) + 1;
                    if (key < 0)
                        return NULL;
                }
            }
            return S_elem_proxy(av, key, tied ? ZARN_MAGIC_tiedelem : ZARN_MAGIC_regdatum);
        }
    }

    if (key < 0) {
        key += AvFILL(av) + 1;
        if (key < 0)
            return NULL;
    }

    if (key > AvFILLp(av)) {
        if (!lval)
            return NULL;
        return Zarn_av_store(av, key, Zarn_newSV(0));
    }
    // ZN_sv_undef in a slot marks an element that was never set, as opposed to one holding an
    // undefined value, which has an SV of its own.
    if (AvARRAY(av)[key] == &ZN_sv_undef) {
    emptyness:
        if (lval)
            return Zarn_av_store(av, key, Zarn_newSV(0));
        return NULL;
    }
    // An AvREIFY array holds its elements without counting them, so one may have been freed
    // meanwhile. Such a slot is blanked and treated as empty.
    if (AvREIFY(av) && (!AvARRAY(av)[key] || SvIS_FREED(AvARRAY(av)[key]))) {
        AvARRAY(av)[key] = &ZN_sv_undef;
        goto emptyness;
    }
    return &AvARRAY(av)[key];
}

// On success an AvREAL array takes over the caller's reference to val and drops the one it
// replaces. On NULL nothing was stored in a slot, so the caller still owns val; a tied array
// returns NULL even when the key was accepted.
extern "C" SV **Zarn_av_store(AV *av, I32 key, SV *val)
{
    SV **ary;

    if (!val)
        val = &ZN_sv_undef;

    if (SvRMAGICAL(av)) {
        const MAGIC *const tied = Zarn_mg_find((SV *)av, ZARN_MAGIC_tied);
        if (tied) {
            if (key < 0 && !S_adjust_index(av, tied, &key))
                return NULL;
            /* the caller's set magic on the value performs the STORE */
            if (val != &ZN_sv_undef)
                Zarn_mg_copy((SV *)av, val, 0, key);
            return NULL;
        }
    }

    if (key < 0) {
        key += AvFILL(av) + 1;
        if (key < 0)
            return NULL;
    }

    if (SvREADONLY(av) && key >= AvFILL(av))
        S_croak_no_modify();

    // The array must own its elements before one is replaced or added, or counted and uncounted
    // references would be mixed.
    if (!AvREAL(av) && AvREIFY(av))
        Zarn_av_reify(av);
    if (key > AvMAX(av))
        Zarn_av_extend(av, key);
    ary = AvARRAY(av);
    if (AvFILLp(av) < key) {
        // Slots above the fill are already blank in an AvREAL array; in others they may hold
        // anything, so those up to key are blanked first.
        if (!AvREAL(av)) {
            // Storing past the top of the argument stack raises its stack pointer too, so the new
            // entries count as in use.
            if (av == ZN_curstack && key > ZN_stack_sp - ZN_stack_base)
                ZN_stack_sp = ZN_stack_base + key;
            do {
                ary[++AvFILLp(av)] = &ZN_sv_undef;
            } while (AvFILLp(av) < key);
        }
        AvFILLp(av) = key;
    } else if (AvREAL(av))
        SvREFCNT_dec(ary[key]);
    ary[key] = val;

    if (SvSMAGICAL(av)) {
        const MAGIC *const mg = SvMAGIC(av);
        // Upper-case magic on the array puts its lower-case counterpart on the element, with the
        // key, so later changes to the element can be traced to the array.
        if (val != &ZN_sv_undef && isUPPER(mg->mg_type))
            Zarn_sv_magic(val, (SV *)av, toLOWER(mg->mg_type), NULL, key);
        if (S_delaying() && mg->mg_type == ZARN_MAGIC_isa)
            ZN_delaymagic |= AV_DM_ARRAY;
        else
            Zarn_mg_set((SV *)av);
    }
    return &ary[key];
}

extern "C" void Zarn_new_copies(SV **dst, SV **src, I32 n, I32 *filled);

// Builds an array of size elements from strp and hands the caller its single reference. A size of
// 0 allocates no slots.
extern "C" AV *Zarn_av_make(I32 size, SV **strp)
{
    AV *const av = Zarn_newAV();
    if (size) {
        SV **ary;
        S_wrap_check((U32)size);
        ary = S_new_slots((U32)size);
        AvALLOC(av) = ary;
        AvARRAY(av) = ary;
        AvMAX(av) = size - 1;
        /* a temporary while the copies are made: one dying in get magic
         * (a tied FETCH) leaves the array and what it holds so far to the
         * scope; a slot left empty is skipped when temporaries are freed */
        Zarn_sv_2mortal((SV *)av);
        // Remembers the position in the temporaries stack, since making the copies may push more
        // entries above it.
        const I32 slot = ZN_tmps_ix;
        Zarn_new_copies(ary, strp, size, &AvFILLp(av));
        // Takes the array off the temporaries again so the caller keeps the reference. If newer
        // entries lie above it, the slot is emptied instead of popped.
        if (slot == ZN_tmps_ix)
            ZN_tmps_ix--;
        else
            ZN_tmps_stack[slot] = NULL;
        SvTEMP_off(av);
    }
    return av;
}

extern "C" void Zarn_av_clear(AV *av)
{
    I32 extra;

    if (SvREADONLY(av))
        S_croak_no_modify();

    if (SvRMAGICAL(av)) {
        if (S_delaying() && SvMAGIC(av) && SvMAGIC(av)->mg_type == ZARN_MAGIC_isa)
            ZN_delaymagic |= AV_DM_ARRAY;
        else
            Zarn_mg_clear((SV *)av);
    }

    if (AvMAX(av) < 0)
        return;

    if (AvREAL(av)) {
        SV **const ary = AvARRAY(av);
        I32 index = AvFILLp(av) + 1;
        while (index) {
            SV *const sv = ary[--index];
            /* the slot is emptied before a destructor can look at it */
            ary[index] = &ZN_sv_undef;
            SvREFCNT_dec(sv);
        }
    }
    // No element is left to move, so winning back the gap takes only pointer and MAX changes. The
    // block is kept for reuse, unlike in Zarn_av_undef.
    extra = (I32)(AvARRAY(av) - AvALLOC(av));
    if (extra) {
        AvMAX(av) += extra;
        AvARRAY(av) = AvALLOC(av);
    }
    AvFILLp(av) = -1;
}

extern "C" void Zarn_av_undef(AV *av)
{
    // For a tied array this sends STORESIZE with 0; the array's own slots are released below all
    // the same.
    if (S_tied(av))
        Zarn_av_fill(av, -1);

    if (AvREAL(av)) {
        I32 key = AvFILLp(av) + 1;
        while (key)
            SvREFCNT_dec(AvARRAY(av)[--key]);
    }

    Safefree(AvALLOC(av));
    AvALLOC(av) = NULL;
    AvARRAY(av) = NULL;
    AvMAX(av) = AvFILLp(av) = -1;

    if (SvRMAGICAL(av))
        Zarn_mg_clear((SV *)av);
}

/* Each element of an @ISA array counts a reference to the array through its
 * element magic, so a glob or a local letting go of the array would leave
 * the loop behind.  When the reference being dropped is the last one from
 * outside, the elements let go first; an array still held elsewhere keeps
 * its element magic. */
extern "C" void Zarn_av_release_isa(AV *av)
{
    if (!av)
        return;
    if (SvTYPE(av) == SVt_PVAV && SvSMAGICAL(av) && SvMAGIC(av)
        && SvMAGIC(av)->mg_type == ZARN_MAGIC_isa && AvREAL(av) && AvARRAY(av)) {
        // Counts the references the array's own elements hold on it; element magic that points to
        // another array or holds no count is left out.
        U32 own = 0;
        for (I32 i = 0; i <= AvFILLp(av); i++) {
            SV *const e = AvARRAY(av)[i];
            if (!e || !SvMAGICAL(e))
                continue;
            const MAGIC *const mg = Zarn_mg_find(e, ZARN_MAGIC_isaelem);
            if (mg && mg->mg_obj == (SV *)av && (mg->mg_flags & MGf_REFCOUNTED))
                own++;
        }
        // With three such elements, a count of 4 means the caller's reference is the only outside
        // one. Removing the element magic then lets the final decrement free the array.
        if (own && SvREFCNT(av) == own + 1) {
            for (I32 i = 0; i <= AvFILLp(av); i++) {
                SV *const e = AvARRAY(av)[i];
                const MAGIC *const mg = e && SvMAGICAL(e) ? Zarn_mg_find(e, ZARN_MAGIC_isaelem) : NULL;
                if (mg && mg->mg_obj == (SV *)av)
                    (void)Zarn_sv_unmagic(e, ZARN_MAGIC_isaelem);
            }
        }
    }
    SvREFCNT_dec((SV *)av);
}

extern "C" void Zarn_av_create_and_push(AV **avp, SV *val)
{
    if (!*avp)
        *avp = Zarn_newAV();
    Zarn_av_push(*avp, val);
}

extern "C" void Zarn_av_push(AV *av, SV *val)
{
    MAGIC *mg;
    if (SvREADONLY(av))
        S_croak_no_modify();
    if ((mg = S_tied(av))) {
        S_tie_call(av, mg, "PUSH", val, 0, FALSE);
        return;
    }
    // Hands the caller's reference to val over to the array.
    Zarn_av_store(av, AvFILLp(av) + 1, val);
}

extern "C" SV *Zarn_av_pop(AV *av)
{
    SV *retval;
    MAGIC *mg;

    if (SvREADONLY(av))
        S_croak_no_modify();
    if ((mg = S_tied(av)))
        return S_tie_call(av, mg, "POP", NULL, 0, TRUE);
    if (AvFILL(av) < 0)
        return &ZN_sv_undef;
    // The array's reference passes to the caller, so no count changes; the slot is blanked so that
    // the array no longer claims it.
    retval = AvARRAY(av)[AvFILLp(av)];
    AvARRAY(av)[AvFILLp(av)--] = &ZN_sv_undef;
    if (SvSMAGICAL(av))
        Zarn_mg_set((SV *)av);
    return retval;
}

extern "C" SV **Zarn_av_create_and_unshift_one(AV **avp, SV *val)
{
    if (!*avp)
        *avp = Zarn_newAV();
    // Opens an empty slot at index 0, which the store then fills; a tied array gets an undef
    // placeholder first and a NULL return.
    Zarn_av_unshift(*avp, 1);
    return Zarn_av_store(*avp, 0, val);
}

extern "C" void Zarn_av_unshift(AV *av, I32 num)
{
    I32 i;
    MAGIC *mg;

    if (SvREADONLY(av))
        S_croak_no_modify();
    if ((mg = S_tied(av))) {
        S_tie_call(av, mg, "UNSHIFT", NULL, num, FALSE);
        return;
    }
    if (num <= 0)
        return;
    // Also blanks the gap in front, whose slots are about to become elements again.
    if (!AvREAL(av) && AvREIFY(av))
        Zarn_av_reify(av);

    i = (I32)(AvARRAY(av) - AvALLOC(av));
    // Takes slots from the gap first: with 3 free and 5 wanted, ARRAY steps back 3 and only 2 are
    // left for the move below.
    if (i) {
        if (i > num)
            i = num;
        num -= i;
        AvMAX(av) += i;
        AvFILLp(av) += i;
        AvARRAY(av) = AvARRAY(av) - i;
    }
    if (num) {
        SV **ary;
        const I32 i2 = AvFILLp(av);
        /* keep as many spare slots in front as there are elements */
        const I32 slide = i2 > 0 ? i2 : 0;
        if ((U32)num + (U32)slide > AV_MAX_SLOTS)
            S_croak_wrap();
        // Ten elements and one unshift give slide 9 and num 10. The elements move to slots 10 to
        // 19, slots 0 to 9 are blanked, and ARRAY then advances by 9, so the next nine single
        // unshifts move no elements.
        num += slide;
        Zarn_av_extend(av, i2 + num);
        AvFILLp(av) += num;
        // Read after the extend, which may have replaced the block.
        ary = AvARRAY(av);
        S_wrap_check((U32)(i2 + 1));
        Move(ary, ary + num, i2 + 1, SV *);
        do {
            ary[--num] = &ZN_sv_undef;
        } while (num);
        AvMAX(av) -= slide;
        AvFILLp(av) -= slide;
        AvARRAY(av) = AvARRAY(av) + slide;
    }
}

extern "C" SV *Zarn_av_shift(AV *av)
{
    SV *retval;
    MAGIC *mg;

    if (SvREADONLY(av))
        S_croak_no_modify();
    if ((mg = S_tied(av)))
        return S_tie_call(av, mg, "SHIFT", NULL, 0, TRUE);
    if (AvFILL(av) < 0)
        return &ZN_sv_undef;
    retval = *AvARRAY(av);
    // The caller takes over the reference, so the slot left in the gap must not keep a copy of it;
    // unshift would bring it back as an element.
    if (AvREAL(av))
        *AvARRAY(av) = &ZN_sv_undef;
    AvARRAY(av) = AvARRAY(av) + 1;
    // MAX and FILL count from ARRAY, so both drop by one when it advances.
    AvMAX(av)--;
    AvFILLp(av)--;
    if (SvSMAGICAL(av))
        Zarn_mg_set((SV *)av);
    return retval;
}

// Sets the last index, so fill 4 means five elements; anything below 0 empties the array.
extern "C" void Zarn_av_fill(AV *av, I32 fill)
{
    MAGIC *mg;
    if (fill < 0)
        fill = -1;
    if ((mg = S_tied(av))) {
        S_tie_call_count(av, mg, "STORESIZE", (IV)fill + 1);
        return;
    }
    if (fill <= AvMAX(av)) {
        I32 key = AvFILLp(av);
        SV **const ary = AvARRAY(av);
        // Shrinking releases the cut elements. Growing within MAX needs no writes here, as an
        // AvREAL array keeps its unused slots blank.
        if (AvREAL(av)) {
            while (key > fill) {
                SvREFCNT_dec(ary[key]);
                ary[key--] = &ZN_sv_undef;
            }
        } else {
            while (key < fill)
                ary[++key] = &ZN_sv_undef;
        }
        AvFILLp(av) = fill;
        if (SvSMAGICAL(av))
            Zarn_mg_set((SV *)av);
    } else
        (void)Zarn_av_store(av, fill, &ZN_sv_undef);
}

// Returns the removed element as a mortal, or NULL if there was none or G_DISCARD is set. Later
// elements keep their indexes.
extern "C" SV *Zarn_av_delete(AV *av, I32 key, I32 flags)
{
    SV *sv;

    if (SvREADONLY(av))
        S_croak_no_modify();

    if (SvRMAGICAL(av)) {
        const MAGIC *const tied = Zarn_mg_find((SV *)av, ZARN_MAGIC_tied);
        if (tied || Zarn_mg_find((SV *)av, ZARN_MAGIC_regdata)) {
            SV **svp;
            if (key < 0) {
                if (tied) {
                    if (!S_adjust_index(av, tied, &key))
                        return NULL;
                } else {
                    key += AvFILL(av) + 1;
                    if (key < 0)
                        return NULL;
                }
            }
            svp = Zarn_av_fetch(av, key, TRUE);
            if (svp) {
                sv = *svp;
                Zarn_mg_clear(sv);
                if (Zarn_mg_find(sv, ZARN_MAGIC_tiedelem)) {
                    // Without its element magic, the proxy is returned as an ordinary value no
                    // longer bound to the tied array.
                    Zarn_sv_unmagic(sv, ZARN_MAGIC_tiedelem);
                    return sv;
                }
                return NULL;
            }
            return NULL;
        }
    }

    if (key < 0) {
        key += AvFILL(av) + 1;
        if (key < 0)
            return NULL;
    }

    if (key > AvFILLp(av))
        return NULL;

    if (!AvREAL(av) && AvREIFY(av))
        Zarn_av_reify(av);
    sv = AvARRAY(av)[key];
    if (key == AvFILLp(av)) {
        AvARRAY(av)[key] = &ZN_sv_undef;
        // Deleting the last element also drops the empty slots before it: with only 0 and 3 set,
        // deleting 3 takes the fill from 3 down to 0.
        do {
            AvFILLp(av)--;
        } while (--key >= 0 && AvARRAY(av)[key] == &ZN_sv_undef);
    } else
        AvARRAY(av)[key] = &ZN_sv_undef;
    if (SvSMAGICAL(av))
        Zarn_mg_set((SV *)av);

    if (flags & G_DISCARD) {
        SvREFCNT_dec(sv);
        sv = NULL;
    } else if (AvREAL(av))
        sv = Zarn_sv_2mortal(sv);
    return sv;
}

extern "C" bool Zarn_av_exists(AV *av, I32 key)
{
    if (SvRMAGICAL(av)) {
        const MAGIC *const tied = Zarn_mg_find((SV *)av, ZARN_MAGIC_tied);
        if (tied || Zarn_mg_find((SV *)av, ZARN_MAGIC_regdata)) {
            // A scratch value that carries the element magic for the query, so the element itself
            // is not fetched here.
            SV *const sv = Zarn_sv_newmortal();
            MAGIC *mg;
            if (key < 0) {
                if (tied) {
                    if (!S_adjust_index(av, tied, &key))
                        return FALSE;
                } else {
                    key += AvFILL(av) + 1;
                    if (key < 0)
                        return FALSE;
                }
            }
            Zarn_mg_copy((SV *)av, sv, 0, key);
            mg = Zarn_mg_find(sv, ZARN_MAGIC_tiedelem);
            if (mg) {
                Zarn_magic_existspack(sv, mg);
                return SvTRUE(sv);
            }
        }
    }

    if (key < 0) {
        key += AvFILL(av) + 1;
        if (key < 0)
            return FALSE;
    }

    // An element that exists but holds an undefined value passes, because only the shared
    // ZN_sv_undef marks an empty slot.
    return key <= AvFILLp(av) && AvARRAY(av)[key] && AvARRAY(av)[key] != &ZN_sv_undef;
}

// Turns an array of borrowed elements into one that owns them. Unused slots behind and in front
// are blanked, each real element gains one count, and only then do the flags change. A second call
// returns at once, so nothing is counted twice.
extern "C" void Zarn_av_reify(AV *av)
{
    I32 key;
    if (AvREAL(av))
        return;
    key = AvMAX(av) + 1;
    while (key > AvFILLp(av) + 1)
        AvARRAY(av)[--key] = &ZN_sv_undef;
    while (key) {
        SV *const sv = AvARRAY(av)[--key];
        if (sv != &ZN_sv_undef && sv)
            SvREFCNT_inc_simple_void_NN(sv);
    }
    key = (I32)(AvARRAY(av) - AvALLOC(av));
    while (key)
        AvALLOC(av)[--key] = &ZN_sv_undef;
    AvREIFY_off(av);
    AvREAL_on(av);
}

/* the private '@' record of $#array and the each iterator */
static MAGIC *S_get_aux_mg(AV *av)
{
    MAGIC *mg = Zarn_mg_find((SV *)av, ZARN_MAGIC_arylen_p);
    if (!mg) {
        mg = Zarn_sv_magicext((SV *)av, NULL, ZARN_MAGIC_arylen_p, &ZN_vtbl_arylen_p, NULL, 0);
        // The record starts with no object, so the flag is set by hand; it makes the record own
        // whatever is later stored in mg_obj.
        mg->mg_flags |= MGf_REFCOUNTED;
    }
    return mg;
}

// Hands out the address of the record's object field, so the caller can read or fill it in place.
// Asking creates the record if there is none.
extern "C" SV **Zarn_av_arylen_p(AV *av)
{
    MAGIC *const mg = S_get_aux_mg(av);
    return &mg->mg_obj;
}

// Uses the length field of the same record as the iterator position, so one record serves both
// purposes.
extern "C" IV *Zarn_av_iter_p(AV *av)
{
    MAGIC *const mg = S_get_aux_mg(av);
    return &mg->mg_len;
}
