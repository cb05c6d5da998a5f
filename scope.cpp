/* scope.cpp: the five stacks and their growth, stack-info records, scope
 * entry and exit, temporaries, and the save stack with its unwinding.
 *
 * The save stack is an untyped word array: an entry is its data words
 * followed by a kind word, so one growth check covers a whole entry.  Raw
 * space reserved on it is addressed by offset because it moves as it grows.
 */
#include "zarn.h"
#include "av_isa.h"

// Carries out dynamic scoping over growable arrays. Zarn_push_scope notes the height of the save
// stack, the savers push an old value together with where it belongs, and Zarn_pop_scope has
// Zarn_leave_scope pop entries back to that height, newest first. An entry's kind word is pushed
// last, so unwinding reads it first and then pops the data in reverse push order; each saver and
// its restore case must agree on that order. Restores may run arbitrary code that saves, grows or
// unwinds the same stacks, so entries are popped before they act and their references are handed
// on explicitly.
static_assert(sizeof(ANY) == 4, "a save stack word is 32 bits");

/* largest element counts whose byte size fits in 32 bits; context frames
 * are counted as 48-byte records */
#define ZN_MAX_WORDS 1073741823
// Both limits round down from 2^32 bytes: 1073741823 words of 4 bytes take 4294967292, and
// 89478485 records of 48 bytes take 4294967280. One more of either would no longer fit in 32 bits.
#define ZN_MAX_CONTEXTS 89478485

// Refuses a size before the caller reallocates. The growers call it before they store a new
// maximum, so a croak here leaves the old stack and its bounds in agreement. A negative I32 count
// arrives as at least 2147483648 and is refused by the first test.
static void
S_check_count(U32 count, size_t elem)
{
    // The product is formed in 64 bits; in 32 it could wrap to a small number and pass.
    if (count > ZN_MAX_WORDS || (U64)count * elem > 0xFFFFFFFFull)
        Zarn_croak("%s", ZN_memory_wrap);
}

/* ------------------------------------------------------------------ */
/* growth                                                              */

extern "C" SV **
Zarn_stack_grow(SV **sp, SV **p, int n)
{
    // sp is where the stack really ends now, while p is the position the n new items are counted
    // from. The global is brought up to date first, since the caller may have been working with a
    // local copy.
    ZN_stack_sp = sp;
    const I32 sp_off = (I32)(ZN_stack_sp - ZN_stack_base);
    // The 128 extra slots keep a run of small pushes from growing the stack each time: p at slot
    // 10 with n 5 asks for 143.
    const I32 want = (I32)(p - ZN_stack_base) + n + 128;
    Zarn_av_extend(ZN_curstack, want);
    /* the array may have moved: rebase the globals on it */
    ZN_stack_base = AvARRAY(ZN_curstack);
    // Only the offset survives the move. Pointers into the old array are stale after this call, so
    // the caller must go on with the returned pointer.
    ZN_stack_sp = ZN_stack_base + sp_off;
    ZN_stack_max = ZN_stack_base + AvMAX(ZN_curstack);
    return ZN_stack_sp;
}

// Grows by half, so 32 marks become 48. The caller must already have advanced ZN_markstack_ptr to
// the old end: the pointer is set to slot oldmax, the first new one, whatever it was before.
extern "C" void
Zarn_markstack_grow(void)
{
    const I32 oldmax = (I32)(ZN_markstack_max - ZN_markstack);
    const I32 newmax = oldmax * 3 / 2;
    S_check_count((U32)newmax, sizeof(I32));
    Renew(ZN_markstack, newmax, I32);
    ZN_markstack_ptr = ZN_markstack + oldmax;
    ZN_markstack_max = ZN_markstack + newmax;
}

extern "C" void
Zarn_savestack_grow(void)
{
    // Half as much again plus 4, so 128 words become 196. The constant makes the stack grow even
    // from a size of 0 or 1, where the multiplication alone would add nothing.
    const I32 newmax = ZN_savestack_max * 3 / 2 + 4;
    S_check_count((U32)newmax, sizeof(ANY));
    ZN_savestack_max = newmax;
    Renew(ZN_savestack, ZN_savestack_max, ANY);
}

// Sizes the stack to exactly the words in use plus need, with no slack: 120 in use and 20 needed
// give 140. Call it only when the room left is too small, as Zarn_save_alloc does, because
// otherwise it would shrink the stack.
extern "C" void
Zarn_savestack_grow_cnt(I32 need)
{
    const I32 newmax = ZN_savestack_ix + need;
    S_check_count((U32)newmax, sizeof(ANY));
    ZN_savestack_max = newmax;
    Renew(ZN_savestack, ZN_savestack_max, ANY);
}

// Makes room for at least n temporaries above the current top, rounding small requests up to 128,
// or to 512 once the stack holds 512 or more.
extern "C" void
Zarn_tmps_grow(I32 n)
{
    if (n < 128)
        n = (ZN_tmps_max < 512) ? 128 : 512;
    // ZN_tmps_ix is the index of the top entry, -1 when empty, so the 1 turns it into a count.
    // With the top at 127 and n raised to 128, the new size is 256.
    const I32 newmax = ZN_tmps_ix + n + 1;
    S_check_count((U32)newmax, sizeof(SV *));
    ZN_tmps_max = newmax;
    Renew(ZN_tmps_stack, ZN_tmps_max, SV *);
}

/* ------------------------------------------------------------------ */
/* stack-info records                                                  */

extern "C" STACKINFO *
Zarn_new_stackinfo(I32 stitems, I32 cxitems)
{
    STACKINFO *si;
    Newxz(si, 1, STACKINFO);
    si->si_stack = Zarn_newAV();
    // The argument stack borrows its values: with the real flag off, the array holds no reference
    // counts for what is pushed on it.
    AvREAL_off(si->si_stack);
    Zarn_av_extend(si->si_stack, stitems > 0 ? stitems - 1 : 0);
    // Slot 0 is a filler that is not an argument. A stack pointer equal to the base therefore
    // means an empty stack, and that slot can still be read.
    AvARRAY(si->si_stack)[0] = &ZN_sv_undef;
    AvFILLp(si->si_stack) = 0;
    si->si_prev = NULL;
    si->si_next = NULL;
    // si_cxmax is the highest usable index, not a count, and si_cxix is the index of the current
    // frame, with -1 for none. Asking for 41 frames stores 40.
    si->si_cxmax = cxitems - 1;
    si->si_cxix = -1;
    si->si_type = ZARNSI_UNDEF;
    if (cxitems > ZN_MAX_CONTEXTS)
        Zarn_croak("%s", ZN_memory_wrap);
    S_check_count((U32)cxitems, sizeof(CONTEXT));
    Newx(si->si_cxstack, cxitems, CONTEXT);
    /* fresh frames are poisoned, so reading one before it is set shows */
    Poison(si->si_cxstack, cxitems, CONTEXT);
    return si;
}

// Adds half again to the context frames and returns the index for the next frame; storing it as
// the current index is left to the caller.
extern "C" I32
Zarn_cxinc(void)
{
    const I32 old_max = cxstack_max;
    const I32 new_max = old_max * 3 / 2;
    if (new_max + 1 > ZN_MAX_CONTEXTS || (U64)(new_max + 1) * sizeof(CONTEXT) > 0xFFFFFFFFull)
        Zarn_croak("%s", ZN_memory_wrap);
    cxstack_max = new_max;
    // Since the maximum is an index, one more frame than new_max is allocated. From 40 the maximum
    // becomes 60: 61 frames are allocated, and the 20 new ones, 41 to 60, are poisoned.
    Renew(cxstack, new_max + 1, CONTEXT);
    Poison(cxstack + old_max + 1, new_max - old_max, CONTEXT);
    return cxstack_ix + 1;
}

// Parks the current depth in the fill of the array being left and takes the new depth from the
// fill of the one entered, so switching back later resumes where it stopped. from must be the
// current stack, because its depth is computed from the global pointers.
extern "C" void
Zarn_switch_stack(AV *from, AV *to)
{
    AvFILLp(from) = (I32)(ZN_stack_sp - ZN_stack_base);
    ZN_stack_base = AvARRAY(to);
    ZN_stack_max = ZN_stack_base + AvMAX(to);
    ZN_stack_sp = ZN_stack_base + AvFILLp(to);
    ZN_curstack = to;
}

extern "C" void
Zarn_push_stackinfo(I32 type)
{
    // A record left behind by an earlier Zarn_pop_stackinfo is reused; allocation happens only the
    // first time this nesting depth is reached.
    STACKINFO *next = ZN_curstackinfo->si_next;
    if (!next) {
        next = Zarn_new_stackinfo(32, 41);
        next->si_prev = ZN_curstackinfo;
        ZN_curstackinfo->si_next = next;
    }
    next->si_type = type;
    next->si_cxix = -1;
    // A reused record still has its old fill. It must be reset before the switch, which reads the
    // fill to place the stack pointer.
    AvFILLp(next->si_stack) = 0;
    Zarn_switch_stack(ZN_curstack, next->si_stack);
    ZN_curstackinfo = next;
}

/* The error log: STDERR's output stream when it has one, else the
 * process's standard error. */
static ZarnIO *
S_error_log(void)
{
    if (ZN_stderrgv && SvTYPE(ZN_stderrgv) == SVt_PVGV && GvGP(ZN_stderrgv)
        && GvIOp(ZN_stderrgv) && IoOFP(GvIOp(ZN_stderrgv)))
        return IoOFP(GvIOp(ZN_stderrgv));
    return Zarn_ZarnIO_stderr();
}

// Returns to the previous record but leaves the popped one linked as its si_next, ready for the
// next push. The outermost record has no predecessor, so popping it is a fatal imbalance.
extern "C" void
Zarn_pop_stackinfo(void)
{
    STACKINFO *const prev = ZN_curstackinfo->si_prev;
    if (!prev) {
        static const char msg[] = "panic: POPSTACK\n";
        Zarn_ZarnIO_write(S_error_log(), msg, sizeof(msg) - 1);
        Zarn_my_exit(1);
    }
    Zarn_switch_stack(ZN_curstack, prev->si_stack);
    ZN_curstackinfo = prev;
}

// Must run before anything is pushed or saved. The empty states differ: ZN_tmps_ix indexes the top
// entry and starts at -1, while the scope and save indexes name the next free slot and start at 0.
extern "C" void
Zarn_init_stacks(void)
{
    ZN_curstackinfo = Zarn_new_stackinfo(128, 169);
    ZN_curstackinfo->si_type = ZARNSI_MAIN;
    ZN_curstack = ZN_curstackinfo->si_stack;
    ZN_mainstack = ZN_curstack;
    ZN_stack_base = AvARRAY(ZN_curstack);
    ZN_stack_sp = ZN_stack_base;
    ZN_stack_max = ZN_stack_base + AvMAX(ZN_curstack);

    Newx(ZN_tmps_stack, 128, SV *);
    ZN_tmps_floor = -1;
    ZN_tmps_ix = -1;
    ZN_tmps_max = 128;

    Newx(ZN_markstack, 32, I32);
    ZN_markstack_ptr = ZN_markstack;
    ZN_markstack_max = ZN_markstack + 32;
    *ZN_markstack_ptr = 0;

    Newx(ZN_scopestack, 32, I32);
    ZN_scopestack_ix = 0;
    ZN_scopestack_max = 32;

    Newx(ZN_savestack, 128, ANY);
    ZN_savestack_ix = 0;
    ZN_savestack_max = 128;
}

extern "C" void
Zarn_nuke_stacks(void)
{
    // Records kept for reuse lie beyond the current one, so the walk first goes to the far end and
    // then frees backwards through si_prev.
    while (ZN_curstackinfo && ZN_curstackinfo->si_next)
        ZN_curstackinfo = ZN_curstackinfo->si_next;
    while (ZN_curstackinfo) {
        // The link is read before the record holding it is freed.
        STACKINFO *const p = ZN_curstackinfo->si_prev;
        Safefree(ZN_curstackinfo->si_cxstack);
        Safefree(ZN_curstackinfo);
        ZN_curstackinfo = p;
    }
    Safefree(ZN_tmps_stack);
    Safefree(ZN_markstack);
    Safefree(ZN_scopestack);
    Safefree(ZN_savestack);
    ZN_tmps_stack = NULL;
    ZN_markstack = ZN_markstack_ptr = ZN_markstack_max = NULL;
    ZN_scopestack = NULL;
    ZN_savestack = NULL;
}

// Leaves through the innermost jump record and does not return. The record without a je_prev is
// the outermost and is not jumped to: there code 2 ends the process with the recorded status, and
// other codes end it with a message and status 1.
extern "C" void
Zarn_jmpenv_jump(int code)
{
    /* a jump past a frameless call leaves its escape behind */
    ZN_leaf_escape = NULL;
    if (ZN_top_env && ZN_top_env->je_prev)
        siglongjmp(ZN_top_env->je_buf, code);
    if (code == 2)
        exit(ZN_statusvalue);
    static const char msg[] = "panic: top_env\n";
    Zarn_ZarnIO_write(S_error_log(), msg, sizeof(msg) - 1);
    exit(1);
}

/* ------------------------------------------------------------------ */
/* scopes and temporaries                                              */

extern "C" void
Zarn_push_scope(void)
{
    if (ZN_scopestack_ix == ZN_scopestack_max) {
        const I32 newmax = ZN_scopestack_max * 3 / 2;
        S_check_count((U32)newmax, sizeof(I32));
        ZN_scopestack_max = newmax;
        Renew(ZN_scopestack, ZN_scopestack_max, I32);
    }
    // Only the save stack's height is stored. Everything saved from here on belongs to this scope
    // and is undone when Zarn_pop_scope takes the number back.
    ZN_scopestack[ZN_scopestack_ix++] = ZN_savestack_ix;
}

extern "C" void
Zarn_pop_scope(void)
{
    // The index drops before the unwinding starts, because a restore may run code that opens and
    // closes scopes of its own. Those may overwrite the freed slot, which is why the height is
    // already in a local.
    const I32 oldsave = ZN_scopestack[--ZN_scopestack_ix];
    LEAVE_SCOPE(oldsave);
}

// Takes the value off the stack before releasing it, since the release may run a destructor that
// pushes or frees temporaries. The temporary mark goes first, so a value that others still hold
// does not keep it. Empty slots and the shared undef are only popped.
static inline __attribute__((always_inline)) void S_free_top_tmp(void)
{
    SV *const sv = ZN_tmps_stack[ZN_tmps_ix];
    ZN_tmps_stack[ZN_tmps_ix--] = NULL;
    if (sv && sv != &ZN_sv_undef) {
        SvTEMP_off(sv);
        SvREFCNT_dec(sv);
    }
}

extern "C" void
Zarn_free_tmps(void)
{
    /* the floor is read once: destructors may push and free more */
    const I32 myfloor = ZN_tmps_floor;
    // With the floor at -1 and the top at 99, this loop runs until the top is 7. Its last turn
    // looks at slot 0, so it never peeks below the floor, and the plain loop after it frees the
    // remaining eight.
    if (ZN_tmps_ix - myfloor > 64) {
        /* a long run of temporaries (a list of keys, a split) was mostly
         * made in one go, their heads side by side: the string or shared
         * key each points to lies anywhere, so it is fetched a few ahead */
        while (ZN_tmps_ix > myfloor + 8) {
            // The index is read afresh on each turn, as a destructor may have moved the top. The
            // entry ahead is only peeked at and stays on the stack.
            const SV *const ahead = ZN_tmps_stack[ZN_tmps_ix - 8];
            if (ahead && SvPOKp(ahead) && ahead->sv_u.svu_pv)
                __builtin_prefetch(ahead->sv_u.svu_pv - 8);
            S_free_top_tmp();
        }
    }
    while (ZN_tmps_ix > myfloor)
        S_free_top_tmp();
}

extern "C" void
Zarn_cx_dump(CONTEXT *cx)
{
}

/* ------------------------------------------------------------------ */
/* raw pushes                                                          */

extern "C" void
Zarn_save_pushptr(void *ptr, int type)
{
    SSCHECK(2);
    SSPUSHPTR(ptr);
    SSPUSHINT(type);
}

extern "C" void
Zarn_save_pushptrptr(void *ptr1, void *ptr2, int type)
{
    // ptr2 ends up above ptr1, so the restore case for the type must pop ptr2 first. The values go
    // in as given; any reference the entry is to own has to be taken by the caller.
    SSCHECK(3);
    SSPUSHPTR(ptr1);
    SSPUSHPTR(ptr2);
    SSPUSHINT(type);
}

extern "C" void
Zarn_save_pushi32ptr(I32 i, void *ptr, int type)
{
    // The saved number lies below the address it belongs to. The fast path of Zarn_leave_scope
    // relies on this, reading the address at top - 1 and the number at top - 2.
    SSCHECK(3);
    SSPUSHINT(i);
    SSPUSHPTR(ptr);
    SSPUSHINT(type);
}

static void
S_save_pushptri32ptr(void *ptr1, I32 i, void *ptr2, int type)
{
    SSCHECK(4);
    SSPUSHPTR(ptr1);
    SSPUSHINT(i);
    SSPUSHPTR(ptr2);
    SSPUSHINT(type);
}

/* ------------------------------------------------------------------ */
/* savers                                                              */

static SV *
S_save_scalar_at(SV **sptr, U32 flags)
{
    // Puts a fresh empty value into the slot and returns it, or returns the old one when
    // SAVEf_KEEPOLDELEM is set. The caller must have pushed the old value already, because the
    // slot is overwritten here.
    SV *const osv = *sptr;
    SV *const sv = (flags & SAVEf_KEEPOLDELEM) ? osv : (*sptr = Zarn_newSV(0));

    if (osv && SvTYPE(osv) >= SVt_PVMG && SvMAGIC(osv) && SvTYPE(osv) != SVt_PVGV) {
        // Copies the private OK bits down onto the public ones, PRIVSHIFT places lower, so what
        // get magic has just fetched also counts as an ordinary value while it is saved.
        if (SvGMAGICAL(osv))
            SvFLAGS(osv) |= (SvFLAGS(osv) & (SVp_IOK | SVp_NOK | SVp_POK)) >> PRIVSHIFT;
        if (!(flags & SAVEf_KEEPOLDELEM))
            Zarn_mg_localize(osv, sv, (flags & SAVEf_SETMAGIC) != 0);
    }
    return sv;
}

extern "C" void
Zarn_save_item(SV *item)
{
    // The item stays where it is and keeps its value; what the entry holds is a copy, which later
    // replaces the item's contents. The item itself is not counted, so it has to outlive the
    // scope.
    SV *const copy = Zarn_newSVsv(item);
    Zarn_save_pushptrptr(item, copy, SAVEt_ITEM);
}

extern "C" SV *
Zarn_save_scalar(GV *gv)
{
    SV **const sptr = &GvSVn(gv);
    ZN_localizing = 1;
    SvGETMAGIC(*sptr);
    ZN_localizing = 0;
    // The old value now has two counts, the one the slot held and the entry's. On restore the
    // first goes back with the slot and S_restore_sv drops the second. The count on gv keeps the
    // slot itself alive until then.
    Zarn_save_pushptrptr(SvREFCNT_inc_simple(gv), SvREFCNT_inc(*sptr), SAVEt_SV);
    return S_save_scalar_at(sptr, SAVEf_SETMAGIC);
}

extern "C" SV *
Zarn_save_svref(SV **sptr)
{
    SvGETMAGIC(*sptr);
    Zarn_save_pushptrptr(sptr, SvREFCNT_inc(*sptr), SAVEt_SVREF);
    return S_save_scalar_at(sptr, SAVEf_SETMAGIC);
}

extern "C" AV *
Zarn_save_ary(GV *gv)
{
    // A non-real array that may be reified is made to own its elements before it is put aside. Its
    // count then moves from gv to the entry: GvAV is emptied without a release, GvAVn makes a new
    // array, and the restore gives the old one back without touching the count.
    AV *const oav = GvAVn(gv);
    if (!AvREAL(oav) && AvREIFY(oav))
        Zarn_av_reify(oav);
    Zarn_save_pushptrptr(gv, oav, SAVEt_AV);
    GvAV(gv) = NULL;
    AV *const av = GvAVn(gv);
    if (SvMAGIC(oav))
        Zarn_mg_localize((SV *)oav, (SV *)av, TRUE);
    return av;
}

extern "C" HV *
Zarn_save_hash(GV *gv)
{
    HV *const ohv = GvHVn(gv);
    Zarn_save_pushptrptr(gv, ohv, SAVEt_HV);
    GvHV(gv) = NULL;
    HV *const hv = GvHVn(gv);
    if (SvMAGIC(ohv))
        Zarn_mg_localize((SV *)ohv, (SV *)hv, TRUE);
    return hv;
}

extern "C" void
Zarn_save_gp(GV *gv, I32 empty)
{
    // The entry takes over the present body. With empty set, gv receives a new body; without it gv
    // keeps the same one, which needs a further reference because the restore frees whatever body
    // gv has by then.
    Zarn_save_pushptrptr(SvREFCNT_inc(gv), GvGP(gv), SAVEt_GP);
    if (empty) {
        GP *gp = Zarn_newGP(gv);
        /* taking a method out of circulation */
        if (GvCVu(gv) && GvSTASH(gv) && HvNAME_get(GvSTASH(gv)))
            Zarn_mro_method_changed_in(GvSTASH(gv));
        // The new body starts without an IO record, so the ARGV marks are carried over to a new
        // one, set to start afresh.
        if (GvIOp(gv) && (IoFLAGS(GvIOp(gv)) & IOf_ARGV)) {
            gp->gp_io = (IO *)Zarn_newSV_type(SVt_PVIO);
            IoFLAGS(gp->gp_io) |= IOf_ARGV | IOf_START;
        }
        if (gv == ZN_errgv)
            gp->gp_sv = Zarn_newSV(0);
        GvGP_set(gv, gp);
    } else {
        Zarn_gp_ref(GvGP(gv));
        GvINTRO_on(gv);
    }
}

extern "C" void
Zarn_save_generic_svref(SV **sptr)
{
    Zarn_save_pushptrptr(sptr, SvREFCNT_inc(*sptr), SAVEt_GENERIC_SVREF);
}

extern "C" void
Zarn_save_generic_pvref(char **str)
{
    // Here the string lies below its slot, while Zarn_save_shared_pvref pushes them the other way
    // round. The two restore cases pop in matching orders, so neither saver can change alone.
    Zarn_save_pushptrptr(*str, str, SAVEt_GENERIC_PVREF);
}

extern "C" void
Zarn_save_shared_pvref(char **str)
{
    Zarn_save_pushptrptr(str, *str, SAVEt_SHARED_PVREF);
}

extern "C" void
Zarn_save_set_svflags(SV *sv, U32 mask, U32 val)
{
    // Records a mask and the bits to put back under it, not the whole flag word, so changes to
    // other flags survive the scope. sv is not counted and must outlive the entry.
    SSCHECK(4);
    SSPUSHPTR(sv);
    SSPUSHINT(mask);
    SSPUSHINT(val);
    SSPUSHINT(SAVEt_SET_SVFLAGS);
}

extern "C" void Zarn_save_int(int *intp) { Zarn_save_pushi32ptr(*intp, intp, SAVEt_INT); }
extern "C" void Zarn_save_I32(I32 *intp) { Zarn_save_pushi32ptr(*intp, intp, SAVEt_I32); }
// Narrow integers are widened to a full word with their sign and cast back on restore, so -1 in an
// I16 or I8 comes back as -1.
extern "C" void Zarn_save_I16(I16 *intp) { Zarn_save_pushi32ptr(*intp, intp, SAVEt_I16); }
extern "C" void Zarn_save_I8(I8 *bytep) { Zarn_save_pushi32ptr(*bytep, bytep, SAVEt_I8); }

extern "C" void
Zarn_save_long(long *longp)
{
    SSCHECK(3);
    SSPUSHLONG(*longp);
    SSPUSHPTR(longp);
    SSPUSHINT(SAVEt_LONG);
}

extern "C" void
Zarn_save_iv(IV *ivp)
{
    SSCHECK(3);
    SSPUSHIV(*ivp);
    SSPUSHPTR(ivp);
    SSPUSHINT(SAVEt_IV);
}

extern "C" void
Zarn_save_bool(bool *boolp)
{
    SSCHECK(3);
    SSPUSHBOOL(*boolp);
    SSPUSHPTR(boolp);
    SSPUSHINT(SAVEt_BOOL);
}

// These pointer savers copy the bare pointer and take no reference. All five push the value first
// and its address second, which lets one shared case restore them.
extern "C" void Zarn_save_pptr(char **pptr) { Zarn_save_pushptrptr(*pptr, pptr, SAVEt_PPTR); }
extern "C" void Zarn_save_vptr(void *ptr) { Zarn_save_pushptrptr(*(char **)ptr, ptr, SAVEt_VPTR); }
extern "C" void Zarn_save_sptr(SV **sptr) { Zarn_save_pushptrptr(*sptr, sptr, SAVEt_SPTR); }
extern "C" void Zarn_save_hptr(HV **hptr) { Zarn_save_pushptrptr(*hptr, hptr, SAVEt_HPTR); }
extern "C" void Zarn_save_aptr(AV **aptr) { Zarn_save_pushptrptr(*aptr, aptr, SAVEt_APTR); }
extern "C" void Zarn_save_nogv(GV *gv) { Zarn_save_pushptr(gv, SAVEt_NSTAB); }
// The caller's reference passes to the entry: this kind drops it on unwinding, while the next one
// turns the value into a temporary, so that it lasts until temporaries are freed.
extern "C" void Zarn_save_freesv(SV *sv) { Zarn_save_pushptr(sv, SAVEt_FREESV); }
extern "C" void Zarn_save_mortalizesv(SV *sv) { Zarn_save_pushptr(sv, SAVEt_MORTALIZESV); }
extern "C" void Zarn_save_op(void) { Zarn_save_pushptr(ZN_op, SAVEt_OP); }

extern "C" void
Zarn_save_padsv_and_mortalize(I32 off)
{
    SSCHECK(4);
    SSPUSHPTR(SvREFCNT_inc(ZN_curpad[off]));
    // The pad is stored with the offset because another pad may be current when the scope is left.
    SSPUSHPTR(ZN_comppad);
    SSPUSHLONG(off);
    SSPUSHINT(SAVEt_PADSV_AND_MORTALIZE);
}

extern "C" void
Zarn_save_clearsv(SV **svp)
{
    SSCHECK(2);
    // The slot is stored as an offset into the current pad, so it stays right if the pad's array
    // moves. The same pad must be current again when the entry is undone.
    SSPUSHLONG((long)(svp - ZN_curpad));
    SSPUSHINT(SAVEt_CLEARSV);
    SvPADSTALE_off(*svp);   /* the lexical is live */
}

extern "C" void
Zarn_save_delete(HV *hv, char *key, I32 klen)
{
    // The entry owns a reference to hv and the key string itself; both are released after the
    // delete, so key must be separately allocated.
    SvREFCNT_inc_simple_void_NN(hv);
    S_save_pushptri32ptr(key, klen, hv, SAVEt_DELETE);
}

extern "C" void
Zarn_save_hdelete(HV *hv, SV *keysv)
{
    STRLEN len;
    const char *key = SvPV_const(keysv, len);
    // A UTF-8 key is marked by a negative length: a key of two bytes is stored as 2 when plain and
    // as -2 when flagged UTF-8. The bytes are copied, since keysv may change before the scope
    // ends.
    Zarn_save_delete(hv, Zarn_savepvn(key, (I32)len), SvUTF8(keysv) ? -(I32)len : (I32)len);
}

extern "C" void
Zarn_save_adelete(AV *av, I32 key)
{
    SvREFCNT_inc_void(av);
    Zarn_save_pushi32ptr(key, av, SAVEt_ADELETE);
}

extern "C" void
Zarn_save_destructor(DESTRUCTORFUNC_NOCONTEXT_t f, void *p)
{
    SSCHECK(3);
    SSPUSHDPTR(f);
    SSPUSHPTR(p);
    SSPUSHINT(SAVEt_DESTRUCTOR);
}

extern "C" void
Zarn_save_destructor_x(DESTRUCTORFUNC_t f, void *p)
{
    SSCHECK(3);
    SSPUSHDXPTR(f);
    SSPUSHPTR(p);
    SSPUSHINT(SAVEt_DESTRUCTOR_X);
}

extern "C" void
Zarn_save_hints(void)
{
    // The entry takes its own count on the hint chain, so the chain survives when compilation of
    // the inner scope replaces it.
    struct refcounted_he *chain = ZN_compiling.cop_hints_hash;
    if (chain)
        chain->refcounted_he_refcnt++;
    SSCHECK(4);
    // The table goes in lowest, and only when HINT_LOCALIZE_HH is set. S_restore_hints can thus
    // pop the hint bits first and learn from them whether a table lies beneath. The scope then
    // works on a copy, leaving the saved table unchanged.
    if ((ZN_hints & HINT_LOCALIZE_HH) && ZN_hintgv) {
        SSPUSHPTR(GvHV(ZN_hintgv));
        GvHV(ZN_hintgv) = Zarn_hv_copy_hints_hv(GvHV(ZN_hintgv));
    }
    SSPUSHINT(ZN_hints);
    SSPUSHPTR(chain);
    SSPUSHINT(SAVEt_HINTS);
}

extern "C" SV *
Zarn_save_aelem_flags(AV *av, I32 idx, SV **sptr, U32 flags)
{
    SvGETMAGIC(*sptr);
    // The element is recorded by array and index, not by address, because the array's storage may
    // move before the restore.
    S_save_pushptri32ptr(SvREFCNT_inc_simple(av), idx, SvREFCNT_inc(*sptr), SAVEt_AELEM);
    /* a later reify would leave the restore one count short */
    if (!AvREAL(av) && AvREIFY(av))
        SvREFCNT_inc_void(*sptr);
    S_save_scalar_at(sptr, flags);
    if (flags & SAVEf_KEEPOLDELEM)
        return *sptr;
    SV *const sv = *sptr;
    /* a tied element's proxy is never stored in the array: reap it */
    if (SvTYPE(sv) >= SVt_PVMG && SvMAGIC(sv) && Zarn_mg_find(sv, ZARN_MAGIC_tiedelem))
        Zarn_sv_2mortal(sv);
    return sv;
}

extern "C" SV *
Zarn_save_helem_flags(HV *hv, SV *key, SV **sptr, U32 flags)
{
    SvGETMAGIC(*sptr);
    SSCHECK(4);
    SSPUSHPTR(SvREFCNT_inc_simple(hv));
    // The key is copied, so the restore finds the same element even if the caller's key value
    // changes meanwhile.
    SSPUSHPTR(Zarn_newSVsv(key));
    SSPUSHPTR(SvREFCNT_inc(*sptr));
    SSPUSHINT(SAVEt_HELEM);
    S_save_scalar_at(sptr, flags);
    if (flags & SAVEf_KEEPOLDELEM)
        return *sptr;
    SV *const sv = *sptr;
    if (SvTYPE(sv) >= SVt_PVMG && SvMAGIC(sv) && Zarn_mg_find(sv, ZARN_MAGIC_tiedelem))
        Zarn_sv_2mortal(sv);
    return sv;
}

// Reserves size bytes on the save stack and returns their byte offset from its start; add it to
// ZN_savestack at each use. Unwinding drops the space without looking at its contents.
extern "C" I32
Zarn_save_alloc(I32 size, I32 pad)
{
    const I32 start = pad + (I32)sizeof(ANY) * ZN_savestack_ix;
    const I32 total = size + pad;
    // Rounds up to whole words, with at least one. With the index at 10, size 10 and pad 2, the
    // offset is 42 and the 12 bytes take words 10 to 12; the count 3 and the kind follow in words
    // 13 and 14.
    const I32 elems = 1 + ((total > 0 ? total : 1) - 1) / (I32)sizeof(ANY);
    // The two extra words are for the count and the kind.
    if (ZN_savestack_max - ZN_savestack_ix < elems + 2)
        Zarn_savestack_grow_cnt(elems + 2);
    ZN_savestack_ix += elems;
    SSPUSHINT(elems);
    SSPUSHINT(SAVEt_ALLOC);
    return start;
}

/* ------------------------------------------------------------------ */
/* unwinding                                                           */

/* Data words below each kind word; -1: a count word says how many. */
static const signed char S_entry_words[SAVEt_LAST + 1] = {
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2,   /*  0 -  9 */
    2, 2, 1, 2, 2, 1, 1, 1, 1, 3,   /* 10 - 19 */
    2, -1, 1, 2, 3, 3, 1, 2, -1, 2, /* 20 - 29 */
    2, 2, 2, 1, 2, 3, 1, 2, 2, 3,   /* 30 - 39 */
    2, 2, 0, 1, 2, 1, 2             /* 40 - 46 (42 sized by its record) */
};

static void
S_end_localizing(void *)
{
    ZN_localizing = 0;
}

/* Magic run by a restore (a tied STORE or DELETE) may die.  What the popped
 * entry still owns goes back on the save stack before the call, so the
 * unwinding releases it and ends the restore state; after a normal return
 * the loop pops these next, releasing in the plain path's order: value,
 * then owner, then key. */
static void
S_guard_restore(SV *value, SV *owner, char *key)
{
    // These pushes overwrite the words of the entry just popped, so the caller must have read all
    // of it into locals. Passing NULL leaves out a part it does not own.
    if (key)
        SAVEFREEPV(key);
    if (owner)
        SAVEFREESV(owner);
    if (value)
        SAVEFREESV(value);
    SAVEDESTRUCTOR(S_end_localizing, NULL);
}

/* sv's set magic run as a restore, value and owner released after it */
static void
S_restore_magic(SV *sv, SV *value, SV *owner)
{
    S_guard_restore(value, owner, NULL);
    // The value 2 tells magic that a restore is running, as opposed to the 1 that Zarn_save_scalar
    // sets while saving.
    ZN_localizing = 2;
    Zarn_mg_set(sv);
    ZN_localizing = 0;
}

/* Put a saved scalar back into its slot (kinds 1, 13, 24, 25). */
static void
S_restore_sv(SV **slot, SV *value, SV *owner)
{
    // The slot gets its old value before the scope's value is released, so a destructor run by
    // that release already sees the restored state.
    SV *const sv = *slot;
    *slot = value;
    SvREFCNT_dec(sv);
    if (SvSMAGICAL(value)) {
        S_restore_magic(value, value, owner);
        // value and owner were handed to the guard entries, which release them; dropping them here
        // as well would count them down twice.
        return;
    }
    SvREFCNT_dec(value);
    SvREFCNT_dec(owner);
}

/* a lexical only its pad holds, with no reference, magic or sharing: its
 * clearing drops its OK flags and nothing else */
static inline bool
S_plain_pad_scalar(U32 refcnt, U32 flags)
{
    // The flags come as an argument so that a caller can mask out SVf_ROK and test a reference by
    // the same rule. The subtraction is unsigned: a type below SVt_IV wraps to a huge number, so
    // one comparison checks both ends of the range.
    return refcnt <= 1
        && !(flags & (SVs_OBJECT | SVf_READONLY | SVf_FAKE | SVs_MAGICAL | SVf_OOK | SVf_ROK))
        && (flags & SVTYPEMASK) - SVt_IV <= (U32)(SVt_PVMG - SVt_IV);
}

// Empties one lexical as its scope ends, so the next entry starts with a clean one. It takes the
// slot's address because a value still held elsewhere must be replaced, not cleared.
static void
S_clear_pad_entry(SV **ptr)
{
    SV *const sv = *ptr;
    const U32 flags = SvFLAGS(sv);
    /* most lexicals are plain scalars or strong references: undefined
     * without the general steps, in the same order */
    if (S_plain_pad_scalar(SvREFCNT(sv), flags & ~SVf_ROK)) {
        if (!(flags & SVf_ROK)) {
            SvFLAGS(sv) = (flags & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVs_PADSTALE;
            return;
        }
        if (!(flags & SVprv_WEAKREF)) {
            SV *const target = SvRV(sv);
            // The lexical lets go of its target before the count drops, since the target's
            // destructor may run and reach this lexical. For the same reason the flags are read
            // again afterwards.
            SvRV_set(sv, NULL);
            SvFLAGS(sv) = flags & ~SVf_ROK;
            SvREFCNT_dec(target);
            SvFLAGS(sv) = (SvFLAGS(sv) & ~(SVf_OK | SVf_IVisUV | SVf_UTF8)) | SVs_PADSTALE;
            return;
        }
    }
    // Values that need more care come here: arrays, hashes, magical or copy-on-write values, and
    // weak references, which own no count on their target.
    if (SvREFCNT(sv) <= 1 && !SvOBJECT(sv)) {
        /* ours alone: clear it in place and keep its allocation */
        if (SvPADMY(sv) && !SvFAKE(sv))
            SvREADONLY_off(sv);
        if (SvTHINKFIRST(sv))
            Zarn_sv_force_normal_flags(sv, SV_UNREF_NOW);
        if (SvMAGICAL(sv))
            Zarn_mg_free(sv);
        switch (SvTYPE(sv)) {
        case SVt_NULL:
            break;
        case SVt_PVAV:
            Zarn_av_clear((AV *)sv);
            break;
        case SVt_PVHV:
            Zarn_hv_clear((HV *)sv);
            break;
        case SVt_PVCV:
            Zarn_croak("panic: leave_scope pad code");
        default:
            SvOK_off(sv);
            break;
        }
        SvPADSTALE_on(sv);
    } else {
        /* someone else holds it: the pad gets a fresh value of its kind */
        const U32 padflags = SvFLAGS(sv) & (SVs_PADMY | SVs_PADTMP);
        switch (SvTYPE(sv)) {
        case SVt_PVAV:
            *ptr = (SV *)Zarn_newSV_type(SVt_PVAV);
            break;
        case SVt_PVHV:
            *ptr = (SV *)Zarn_newSV_type(SVt_PVHV);
            break;
        default:
            *ptr = Zarn_newSV(0);
            break;
        }
        SvREFCNT_dec(sv);
        SvFLAGS(*ptr) |= padflags | SVs_PADSTALE;
    }
}

static void
S_restore_arybase(COP *cop, I32 base)
{
    // A base of 0 needs no record while none was ever set. Once the flag is on, 0 has to be stored
    // too, or the earlier base would still be found.
    if (!base && !(CopHINTS_get(cop) & HINT_ARYBASE_USED))
        return;
    CopHINTS_set(cop, CopHINTS_get(cop) | HINT_ARYBASE_USED);
    // The statement being compiled also keeps its hints in the live table, so the base is written
    // there; another statement gets a new link on its own hint chain.
    if (cop == &ZN_compiling) {
        if (ZN_hintgv) {
            SV *val = Zarn_newSViv(base);
            Zarn_hv_common(GvHVn(ZN_hintgv), NULL, "$[", 2, 0,
                           HV_ACT_STORE | HV_ACT_WANT_SVP, val, 0);
            SvSETMAGIC(val);
        }
        ZN_hints |= HINT_ARYBASE_USED;
    } else {
        cop->cop_hints_hash = Zarn_refcounted_he_new(cop->cop_hints_hash,
                                                     Zarn_sv_2mortal(Zarn_newSVpvn("$[", 2)),
                                                     Zarn_sv_2mortal(Zarn_newSViv(base)));
    }
}

static void
S_restore_hints(void)
{
    // This tests the hints of the scope being left, whose table is its private copy. It has to
    // come before ZN_hints is overwritten below.
    if ((ZN_hints & HINT_LOCALIZE_HH) && ZN_hintgv && GvHV(ZN_hintgv)) {
        SvREFCNT_dec(GvHV(ZN_hintgv));
        GvHV(ZN_hintgv) = NULL;
    }
    Zarn_refcounted_he_free(ZN_compiling.cop_hints_hash);
    ZN_compiling.cop_hints_hash = (struct refcounted_he *)SSPOPPTR;
    // Popping runs against Zarn_save_hints: chain, bits, then the table if the restored bits say
    // there is one.
    ZN_hints = (U32)SSPOPINT;
    if (ZN_hints & HINT_LOCALIZE_HH) {
        HV *const saved = (HV *)SSPOPPTR;
        if (ZN_hintgv) {
            SvREFCNT_dec(GvHV(ZN_hintgv));
            GvHV(ZN_hintgv) = saved;
        }
    } else if (ZN_hintgv && !GvHV(ZN_hintgv)) {
        // Leaves an empty table with its hint magic in place, so later code finds one to store
        // into.
        HV *const hv = (HV *)Zarn_newSV_type(SVt_PVHV);
        Zarn_sv_magic((SV *)hv, NULL, 'H', NULL, 0);
        GvHV(ZN_hintgv) = hv;
    }
}

// Pops and undoes entries until the save stack is back at base, newest first, so a variable saved
// twice ends with its oldest value. Common kinds are finished in the first switch; the others, and
// entries too short for their kind, fall through to the checked path below it.
extern "C" void
Zarn_leave_scope(I32 base)
{
    if (base < -1)
        Zarn_croak("panic: corrupt saved stack index");
    if (base < 0)
        base = 0;   /* -1: the whole save stack */

    /* restoring values never taints the statement that left the scope */
    const bool was_tainted = ZN_tainted;

    while (ZN_savestack_ix > base) {
        // Cleared for each entry, because the action of the one before may have set it.
        ZN_tainted = FALSE;
        /* The kinds every call and block leaves are undone here, each
         * popped whole before it acts: an action may run code (DESTROY)
         * that saves and leaves scopes of its own. */
        {
            // This pointer holds only until an action runs, as pushes made by that action may move
            // the stack. Each case therefore reads its words before calling out.
            ANY *const ss = ZN_savestack;
            const I32 top = ZN_savestack_ix - 1;
            switch (ss[top].any_i32) {
            case SAVEt_INT:
                // Too few words for the kind: the general path pops the kind word and reports the
                // inconsistency.
                if (top < 2)
                    break;
                ZN_savestack_ix = top - 2;
                *(int *)ss[top - 1].any_ptr = (int)ss[top - 2].any_i32;
                continue;
            case SAVEt_COMPPAD: {
                if (top < 1)
                    break;
                ZN_savestack_ix = top - 1;
                PAD *const pad = (PAD *)ss[top - 1].any_ptr;
                ZN_comppad = pad;
                ZN_curpad = pad ? AvARRAY(pad) : NULL;
                continue;
            }
            case SAVEt_CLEARSV: {
                /* the run of lexicals a loop body or block introduced:
                 * the plain ones are cleared here in turn, anything else
                 * (which may run code) by the general step */
                SV **const pad = ZN_curpad;
                // ix stands just past an entry: its kind is at ix - 1 and its offset at ix - 2.
                // With base 10 and three plain lexicals up to index 16, ix steps 16, 14, 12, 10
                // and stops, since the next entry would reach below base.
                I32 ix = top + 1;
                while (ix - 2 >= base && ss[ix - 1].any_i32 == SAVEt_CLEARSV) {
                    SV *const sv = pad[ss[ix - 2].any_long];
                    const U32 flags = SvFLAGS(sv);
                    if (!S_plain_pad_scalar(SvREFCNT(sv), flags & ~SVf_ROK))
                        break;
                    if (flags & SVf_ROK) {
                        /* a strong reference to what others hold too:
                         * dropping it frees nothing */
                        SV *const target = SvRV(sv);
                        // Dropping the last count would free the target and could run its
                        // destructor while the stack index still covers entries already undone, so
                        // such a reference is left to the general step.
                        if ((flags & SVprv_WEAKREF) || SvREFCNT(target) <= 1)
                            break;
                        SvRV_set(sv, NULL);
                        SvREFCNT(target)--;
                    }
                    SvFLAGS(sv) = (flags & ~(SVf_OK | SVf_IVisUV | SVf_UTF8 | SVf_ROK)) | SVs_PADSTALE;
                    ix -= 2;
                }
                // ix has moved only if at least one lexical was cleared; the index is then set
                // once for the whole run. Otherwise the top entry itself needs S_clear_pad_entry.
                if (ix <= top) {
                    ZN_savestack_ix = ix;
                    continue;
                }
                if (top < 1)
                    break;
                ZN_savestack_ix = top - 1;
                S_clear_pad_entry(&pad[ss[top - 1].any_long]);
                continue;
            }
            case SAVEt_FREESV:
                if (top < 1)
                    break;
                ZN_savestack_ix = top - 1;
                SvREFCNT_dec((SV *)ss[top - 1].any_ptr);
                continue;
            case SAVEt_SPTR:
            case SAVEt_VPTR:
            case SAVEt_APTR:
            case SAVEt_HPTR:
            case SAVEt_PPTR:
                if (top < 2)
                    break;
                ZN_savestack_ix = top - 2;
                *(void **)ss[top - 1].any_ptr = ss[top - 2].any_ptr;
                continue;
            default:
                break;
            }
        }
        const I32 type = SSPOPINT;
        if ((U32)type > SAVEt_LAST)
            Zarn_croak("panic: leave_scope inconsistency");
        {
            // Checks that the entry's words are there before any is popped. For a kind sized by a
            // count only the count word can be checked here; the count is tested once it is known.
            const int need = S_entry_words[type] < 0 ? 1 : S_entry_words[type];
            if (ZN_savestack_ix < need)
                Zarn_croak("panic: leave_scope inconsistency");
        }

        switch (type) {
        case SAVEt_ITEM: {
            SV *const value = (SV *)SSPOPPTR;
            SV *const sv = (SV *)SSPOPPTR;
            Zarn_sv_replace(sv, value);
            if (SvSMAGICAL(sv))
                S_restore_magic(sv, NULL, NULL);
            break;
        }
        case SAVEt_SV: {
            SV *const value = (SV *)SSPOPPTR;
            GV *const gv = (GV *)SSPOPPTR;
            S_restore_sv(&GvSV(gv), value, (SV *)gv);
            break;
        }
        case SAVEt_SVREF: {
            SV *const value = (SV *)SSPOPPTR;
            SV **const slot = (SV **)SSPOPPTR;
            S_restore_sv(slot, value, NULL);
            break;
        }
        case SAVEt_GENERIC_SVREF: {
            SV *const value = (SV *)SSPOPPTR;
            SV **const slot = (SV **)SSPOPPTR;
            SV *const sv = *slot;
            *slot = value;
            SvREFCNT_dec(sv);
            SvREFCNT_dec(value);
            break;
        }
        case SAVEt_GENERIC_PVREF: {
            char **const slot = (char **)SSPOPPTR;
            char *const str = (char *)SSPOPPTR;
            // If the string was not replaced within the scope, slot and entry hold the same
            // pointer, and freeing it would destroy the very string being restored.
            if (*slot != str) {
                Safefree(*slot);
                *slot = str;
            }
            break;
        }
        case SAVEt_SHARED_PVREF: {
            char *const str = (char *)SSPOPPTR;
            char **const slot = (char **)SSPOPPTR;
            if (*slot != str) {
                free(*slot);
                *slot = str;
            }
            break;
        }
        case SAVEt_AV: {
            AV *const av = (AV *)SSPOPPTR;
            GV *const gv = (GV *)SSPOPPTR;
            Zarn_av_release_isa(GvAV(gv));
            // The entry's count on the saved array passes back to gv, so nothing is released for
            // it, and the magic call below has nothing to hand over.
            GvAV(gv) = av;
            if (SvSMAGICAL(av))
                S_restore_magic((SV *)av, NULL, NULL);
            break;
        }
        case SAVEt_HV: {
            HV *const hv = (HV *)SSPOPPTR;
            GV *const gv = (GV *)SSPOPPTR;
            SvREFCNT_dec(GvHV(gv));
            GvHV(gv) = hv;
            if (SvSMAGICAL(hv))
                S_restore_magic((SV *)hv, NULL, NULL);
            break;
        }
        case SAVEt_INT: {
            int *const p = (int *)SSPOPPTR;
            *p = (int)SSPOPINT;
            break;
        }
        case SAVEt_LONG: {
            long *const p = (long *)SSPOPPTR;
            *p = SSPOPLONG;
            break;
        }
        case SAVEt_I32: {
            I32 *const p = (I32 *)SSPOPPTR;
            *p = SSPOPINT;
            break;
        }
        case SAVEt_IV: {
            IV *const p = (IV *)SSPOPPTR;
            *p = SSPOPIV;
            break;
        }
        case SAVEt_I16: {
            I16 *const p = (I16 *)SSPOPPTR;
            *p = (I16)SSPOPINT;
            break;
        }
        case SAVEt_I8: {
            I8 *const p = (I8 *)SSPOPPTR;
            *p = (I8)SSPOPINT;
            break;
        }
        case SAVEt_BOOL: {
            bool *const p = (bool *)SSPOPPTR;
            *p = SSPOPBOOL;
            break;
        }
        case SAVEt_SPTR:
        case SAVEt_VPTR:
        case SAVEt_APTR:
        case SAVEt_HPTR:
        case SAVEt_PPTR: {
            void **const p = (void **)SSPOPPTR;
            *p = SSPOPPTR;
            break;
        }
        case SAVEt_NSTAB: {
            GV *const gv = (GV *)SSPOPPTR;
            Zarn_sv_clear((SV *)gv);
            break;
        }
        case SAVEt_GP: {
            GP *const gp = (GP *)SSPOPPTR;
            GV *const gv = (GV *)SSPOPPTR;
            // Works on the body gv has at this moment, so it must come before the saved one is put
            // back. The method check afterwards looks at the restored body.
            Zarn_gp_free(gv);
            GvGP_set(gv, gp);
            /* putting a method back into circulation */
            HV *stash;
            if (GvCVu(gv) && (stash = GvSTASH(gv)) && HvNAME_get(stash))
                Zarn_mro_method_changed_in(stash);
            SvREFCNT_dec(gv);
            break;
        }
        case SAVEt_FREESV:
            SvREFCNT_dec((SV *)SSPOPPTR);
            break;
        case SAVEt_MORTALIZESV:
            Zarn_sv_2mortal((SV *)SSPOPPTR);
            break;
        case SAVEt_FREEOP:
            Zarn_op_free((OP *)SSPOPPTR);
            break;
        case SAVEt_FREEPV:
            Safefree(SSPOPPTR);
            break;
        case SAVEt_CLEARSV:
            S_clear_pad_entry(&ZN_curpad[SSPOPLONG]);
            break;
        case SAVEt_DELETE: {
            HV *const hv = (HV *)SSPOPPTR;
            const I32 klen = SSPOPINT;
            char *const key = (char *)SSPOPPTR;
            /* this undoes a local of a missing element: a tie sees it
             * as a restore, as it sees the store of one that existed */
            if (SvRMAGICAL(hv)) {
                S_guard_restore(NULL, (SV *)hv, key);
                ZN_localizing = 2;
                Zarn_hv_common_key_len(hv, key, klen, HV_ACT_DELETE | G_DISCARD, NULL, 0);
                ZN_localizing = 0;
                // The guard entries now own hv and key, and the loop releases them next; the plain
                // path below does it directly.
                break;
            }
            Zarn_hv_common_key_len(hv, key, klen, HV_ACT_DELETE | G_DISCARD, NULL, 0);
            SvREFCNT_dec(hv);
            Safefree(key);
            break;
        }
        case SAVEt_ADELETE: {
            AV *const av = (AV *)SSPOPPTR;
            const I32 idx = SSPOPINT;
            if (SvRMAGICAL(av)) {
                /* a tied DELETE may die */
                SAVEFREESV(av);
                Zarn_av_delete(av, idx, G_DISCARD);
                break;
            }
            Zarn_av_delete(av, idx, G_DISCARD);
            SvREFCNT_dec(av);
            break;
        }
        case SAVEt_DESTRUCTOR: {
            void *const arg = SSPOPPTR;
            // Function and argument are both off the stack before the call, so the function may
            // save values and leave scopes itself.
            DESTRUCTORFUNC_NOCONTEXT_t f = SSPOPDPTR;
            f(arg);
            break;
        }
        case SAVEt_DESTRUCTOR_X: {
            void *const arg = SSPOPPTR;
            DESTRUCTORFUNC_t f = SSPOPDXPTR;
            f(arg);
            break;
        }
        case SAVEt_REGCONTEXT:
        case SAVEt_ALLOC: {
            const I32 n = SSPOPINT;
            // The count is checked against what is left before it is subtracted; a bad one would
            // carry the index below zero or up into unused words.
            if (n < 0 || n > ZN_savestack_ix)
                Zarn_croak("panic: leave_scope inconsistency");
            ZN_savestack_ix -= n;
            break;
        }
        case SAVEt_STACK_POS:
            // Saved as an offset, because the argument stack may have moved since.
            ZN_stack_sp = ZN_stack_base + SSPOPINT;
            break;
        case SAVEt_STACK_CXPOS: {
            const I32 ix = SSPOPINT;
            const I32 pos = SSPOPINT;
            cxstack[ix].blk_oldsp = pos;
            break;
        }
        case SAVEt_AELEM: {
            SV *const value = (SV *)SSPOPPTR;
            const I32 idx = SSPOPINT;
            AV *const av = (AV *)SSPOPPTR;
            // Looks the element up again, creating it if the array has shrunk, so there is a slot
            // to restore into.
            SV **const slot = Zarn_av_fetch(av, idx, 1);
            if (!AvREAL(av) && AvREIFY(av))
                SvREFCNT_dec(value);   /* the reify guard taken when saving */
            if (slot && *slot && *slot != &ZN_sv_undef) {
                // A tied element's slot holds a proxy the array does not own. S_restore_sv will
                // drop a count on it, so one is added first.
                if (SvMAGIC(av) && Zarn_mg_find((SV *)av, ZARN_MAGIC_tied))
                    SvREFCNT_inc_void_NN(*slot);
                S_restore_sv(slot, value, (SV *)av);
                break;
            }
            // No usable slot came back, so both references held by the entry are simply released.
            SvREFCNT_dec(av);
            SvREFCNT_dec(value);
            break;
        }
        case SAVEt_HELEM: {
            SV *const value = (SV *)SSPOPPTR;
            SV *const key = (SV *)SSPOPPTR;
            HV *const hv = (HV *)SSPOPPTR;
            HE *const he = (HE *)Zarn_hv_common(hv, key, NULL, 0, 0, HV_ACT_LVALUE, NULL, 0);
            // The key copy has served its purpose once the lookup is done; the table and the value
            // are still needed.
            SvREFCNT_dec(key);
            if (he && HeVAL(he) && HeVAL(he) != &ZN_sv_undef) {
                if (SvMAGIC(hv) && Zarn_mg_find((SV *)hv, ZARN_MAGIC_tied))
                    SvREFCNT_inc_void(HeVAL(he));
                S_restore_sv(&HeVAL(he), value, (SV *)hv);
                break;
            }
            SvREFCNT_dec(hv);
            SvREFCNT_dec(value);
            break;
        }
        case SAVEt_OP:
            ZN_op = (OP *)SSPOPPTR;
            break;
        case SAVEt_HINTS:
            S_restore_hints();
            break;
        case SAVEt_COMPPAD:
            ZN_comppad = (PAD *)SSPOPPTR;
            ZN_curpad = ZN_comppad ? AvARRAY(ZN_comppad) : NULL;
            break;
        case SAVEt_PADSV_AND_MORTALIZE: {
            const long off = SSPOPLONG;
            AV *const pad = (AV *)SSPOPPTR;
            SV *const value = (SV *)SSPOPPTR;
            SV **const svp = AvARRAY(pad) + off;
            // The scope's value becomes a temporary instead of being freed at once, so code still
            // using it can go on until temporaries are freed.
            Zarn_sv_2mortal(*svp);
            *svp = value;
            break;
        }
        case SAVEt_SET_SVFLAGS: {
            const U32 val = (U32)SSPOPINT;
            const U32 mask = (U32)SSPOPINT;
            SV *const sv = (SV *)SSPOPPTR;
            // Bits outside the mask stay as they are: flags 0xF with mask 0x3 and value 0x2 give
            // 0xE.
            SvFLAGS(sv) &= ~mask;
            SvFLAGS(sv) |= val;
            break;
        }
        case SAVEt_SWITCHSTACK: {
            AV *const t = (AV *)SSPOPPTR;
            AV *const f = (AV *)SSPOPPTR;
            Zarn_switch_stack(t, f);
            // The stack record must name the array now in use, since Zarn_pop_stackinfo and later
            // switches go through si_stack.
            ZN_curstackinfo->si_stack = f;
            break;
        }
        case SAVEt_COP_ARYBASE: {
            COP *const cop = (COP *)SSPOPPTR;
            const I32 base_val = SSPOPINT;
            S_restore_arybase(cop, base_val);
            break;
        }
        case SAVEt_RE_STATE:
            Zarn_restore_re_state();
            break;
        case SAVEt_COMPILE_WARNINGS: {
            STRLEN *const old = (STRLEN *)SSPOPPTR;
            // Special settings are markers, not allocated blocks, and must not be passed to free.
            if (!specialWARN(ZN_compiling.cop_warnings))
                free(ZN_compiling.cop_warnings);
            ZN_compiling.cop_warnings = old;
            break;
        }
        case SAVEt_PARSER:
            Zarn_parser_free((const struct yy_parser *)SSPOPPTR);
            break;
        }
    }

    // Puts back the state noted on entry, whatever the restores did to it.
    ZN_tainted = was_tainted;
}
