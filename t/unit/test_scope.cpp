// The stacks and their growth, stack-infos, scopes, temporaries and the
// save stack.
#include "test_foundation_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// Records the save-stack and scope-stack depths before a test and compares them in TearDown. An
// ENTER without its LEAVE, or a save entry left behind, is thus reported by the test that caused
// it.
class Scope : public ::testing::Test {
protected:
    void SetUp() override
    {
        zn_boot();
        // Read after zn_boot, so anything the boot itself leaves on the stacks belongs to the
        // baseline.
        base_ix = ZN_savestack_ix;
        scope_ix = ZN_scopestack_ix;
    }
    void TearDown() override
    {
        EXPECT_EQ(ZN_savestack_ix, base_ix);
        EXPECT_EQ(ZN_scopestack_ix, scope_ix);
        FREETMPS;
    }
    I32 base_ix = 0, scope_ix = 0;
};

// A child killed by a signal gives false here, so a crash can't pass for an orderly panic exit.
bool exited_nonzero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

// ---- growth ----

TEST_F(Scope, StacksStartAtTheirConstructionSizes)
{
    EXPECT_EQ(ZN_curstackinfo->si_type, ZARNSI_MAIN);
    EXPECT_EQ(ZN_curstackinfo->si_cxmax, 168);
    EXPECT_GE(ZN_stack_max - ZN_stack_base, 127);
    // Slot 0 is a filler: with sp at the base the stack counts as empty, and the first push lands
    // in slot 1.
    EXPECT_EQ(ZN_stack_base[0], &ZN_sv_undef);
    EXPECT_FALSE(AvREAL(ZN_curstack));
    // Freeing stops when the top index meets the floor, so -1 lets it empty the whole stack.
    EXPECT_EQ(ZN_tmps_floor, -1);
}

TEST_F(Scope, TemporariesGrowByAtLeast128Then512)
{
    const I32 max0 = ZN_tmps_max;
    // The smaller growth step holds only below a capacity of 512, so this is a precondition of the
    // next check. A request for 1 is raised to 128 and gives ix + 128 + 1.
    ASSERT_LT(max0, 512);
    Zarn_tmps_grow(1);
    EXPECT_EQ(ZN_tmps_max, ZN_tmps_ix + 129);
    Zarn_tmps_grow(1000);
    // A request above the minimum step is taken as it is: 1000 gives ix + 1001.
    EXPECT_EQ(ZN_tmps_max, ZN_tmps_ix + 1001);
    ASSERT_GE(ZN_tmps_max, 512);
    Zarn_tmps_grow(1);
    // At 512 or more the minimum step is 512. The new size is counted from the top index and not
    // from the old capacity, so here it falls from ix + 1001 to ix + 513.
    EXPECT_EQ(ZN_tmps_max, ZN_tmps_ix + 513);
}

TEST_F(Scope, SaveMarkScopeAndContextStacksGrowByHalf)
{
    // the save stack: 128 -> 196 -> 298, or exactly to a needed count
    const I32 old_max = ZN_savestack_max;
    // A known starting count makes the results predictable. Growth is by half plus 4: 128 + 64 + 4
    // = 196, then 196 + 98 + 4 = 298.
    ZN_savestack_max = 128;
    Zarn_savestack_grow();
    EXPECT_EQ(ZN_savestack_max, 196);
    Zarn_savestack_grow();
    EXPECT_EQ(ZN_savestack_max, 298);
    Zarn_savestack_grow_cnt(500);
    // The count form measures from the current index, whatever the old capacity was.
    EXPECT_EQ(ZN_savestack_max, ZN_savestack_ix + 500);
    (void)old_max;

    // marks: the top lands on the old count
    I32 *const oldptr = ZN_markstack_ptr;
    const I32 depth = (I32)(oldptr - ZN_markstack);
    const I32 cap = (I32)(ZN_markstack_max - ZN_markstack);
    // Leaves the pointer at index cap - 1, so that the single push after the loop is the one that
    // meets the end.
    for (I32 i = depth; i < cap - 1; i++)
        PUSHMARK(ZN_stack_sp);
    PUSHMARK(ZN_stack_sp);             // reaches the end: grows
    EXPECT_EQ(ZN_markstack_max - ZN_markstack, cap * 3 / 2);
    EXPECT_EQ(ZN_markstack_ptr - ZN_markstack, cap);
    // Rebuilt from the new base and the saved depth. The growth may have moved the array, so
    // oldptr can't be used any more.
    ZN_markstack_ptr = ZN_markstack + depth;

    // scopes
    const I32 smax = ZN_scopestack_max;
    const I32 six = ZN_scopestack_ix;
    // Filling to the old maximum does not grow the stack yet; the one ENTER after the loop does.
    while (ZN_scopestack_ix < smax)
        ENTER;
    ENTER;
    EXPECT_EQ(ZN_scopestack_max, smax * 3 / 2);
    while (ZN_scopestack_ix > six)
        LEAVE;

    // context frames of a callback stack-info: 41 -> highest index 60
    PUSHSTACKi(ZARNSI_SORT);
    EXPECT_EQ(cxstack_max, 40);
    // Index 40 is the last frame available, so the next increment must grow: 40 * 3 / 2 = 60, and
    // 41 is handed out.
    cxstack_ix = 40;
    EXPECT_EQ(Zarn_cxinc(), 41);
    EXPECT_EQ(cxstack_max, 60);
    // The added frames are 41 to 60, hence the 20 in the loop. They must arrive filled with the
    // byte 0xAB and not with leftover memory.
    const U8 *fresh = (const U8 *)&cxstack[41];
    for (size_t i = 0; i < 20 * sizeof(CONTEXT); i++)
        ASSERT_EQ(fresh[i], 0xAB);
    // No real frames were pushed, so the index goes back to its empty value by hand before the
    // stack is left.
    cxstack_ix = -1;
    POPSTACK;
}

TEST_F(Scope, ArgumentStackGrowsWith128SpareSlots)
{
    // The stack macros work on a local variable called sp. EXTEND may move the stack, and then it
    // has to set this variable to the new address; the depth check below proves that it does.
    SV **sp = ZN_stack_sp;
    const I32 depth = (I32)(sp - ZN_stack_base);
    EXTEND(sp, 1000);
    // The 128 slots come on top of the request, so a few pushes beyond the announced count still
    // have room.
    EXPECT_GE(ZN_stack_max - sp, 1000 + 128);
    EXPECT_EQ(sp - ZN_stack_base, depth);
    for (int i = 0; i < 1000; i++)
        PUSHs(&ZN_sv_yes);
    XPUSHs(&ZN_sv_no);
    EXPECT_EQ(*sp, &ZN_sv_no);
    // The pushes are dropped by going back to the saved depth from the current base, since an
    // address taken before the growth could be stale.
    ZN_stack_sp = ZN_stack_base + depth;
}

// ---- stack-infos ----

TEST_F(Scope, NewStackinfoAndSwitchingStacks)
{
    STACKINFO *si = Zarn_new_stackinfo(32, 41);
    EXPECT_FALSE(AvREAL(si->si_stack));
    // Both sizes are passed as counts and show up as highest indexes: 32 slots give at least 31,
    // and 41 frames give 40.
    EXPECT_GE(AvMAX(si->si_stack), 31);
    EXPECT_EQ(AvFILLp(si->si_stack), 0);
    EXPECT_EQ(AvARRAY(si->si_stack)[0], &ZN_sv_undef);
    EXPECT_EQ(si->si_cxix, -1);
    EXPECT_EQ(si->si_cxmax, 40);
    EXPECT_EQ(si->si_type, ZARNSI_UNDEF);
    EXPECT_EQ(((U8 *)si->si_cxstack)[0], 0xAB);
    // This record was not linked into the chain of stack-infos, so its three pieces are released
    // by hand: the stack by its reference count, the frames and the record as plain memory.
    SvREFCNT_dec(si->si_stack);
    Safefree(si->si_cxstack);
    Safefree(si);

    // the main stack's depth survives a callback's stack and back
    STACKINFO *const main_si = ZN_curstackinfo;
    SV **sp = ZN_stack_sp;
    XPUSHs(&ZN_sv_yes);
    XPUSHs(&ZN_sv_no);
    // Publishes the local sp in ZN_stack_sp. Without it the depth taken on the next line would
    // miss the two pushes.
    PUTBACK;
    const I32 depth = (I32)(ZN_stack_sp - ZN_stack_base);
    PUSHSTACKi(ZARNSI_DESTROY);
    STACKINFO *const cb = ZN_curstackinfo;
    EXPECT_NE(cb, main_si);
    EXPECT_EQ(cb->si_type, ZARNSI_DESTROY);
    // The callback's stack begins empty, at its filler slot, and does not continue the values of
    // the main stack.
    EXPECT_EQ(ZN_stack_sp, ZN_stack_base);
    EXPECT_EQ(ZN_curstack, cb->si_stack);
    POPSTACK;
    EXPECT_EQ(ZN_curstackinfo, main_si);
    EXPECT_EQ(ZN_stack_sp - ZN_stack_base, depth);
    EXPECT_EQ(*ZN_stack_sp, &ZN_sv_no);
    PUSHSTACKi(ZARNSI_MAGIC);          // the record is kept for reuse
    EXPECT_EQ(ZN_curstackinfo, cb);
    POPSTACK;
    // Removes the two values pushed through XPUSHs, so the main stack is as deep as before the
    // test.
    ZN_stack_sp -= 2;
}

TEST_F(Scope, PopstackWithoutAPreviousRecordExits1)
{
    // The block runs in a child process. Its exit(0) is reached only if the pop returns, and then
    // the exit code 1 is missed and the test fails.
    EXPECT_EXIT({
        Zarn_ZarnIO_stderr();
        Zarn_pop_stackinfo();
        exit(0);
    }, ::testing::ExitedWithCode(1), "panic: POPSTACK");
}

// ---- jump environments ----

TEST_F(Scope, JumpsGoToTheInnermostRecordOrEndTheProcess)
{
    int inner_code = -1;
    // zn_catch returns the code of the jump that ended its body. The jump with 3 ends only the
    // inner body, control goes on behind the inner call, and the jump with 2 then ends the outer
    // one.
    const int outer_code = zn_catch([&] {
        inner_code = zn_catch([] { JMPENV_JUMP(3); });
        EXPECT_EQ(ZN_top_env->je_prev, &ZN_start_env);   // the inner record was popped
        JMPENV_JUMP(2);
    });
    EXPECT_EQ(inner_code, 3);
    EXPECT_EQ(outer_code, 2);
    EXPECT_EQ(ZN_top_env, &ZN_start_env);

    // with no record left: the exit status for code 2, else a panic
    EXPECT_EXIT({ ZN_statusvalue = 7; JMPENV_JUMP(2); }, ::testing::ExitedWithCode(7), "");
    // Both exits happen in child processes, so the status value 7 set for the first one does not
    // stay behind in this process.
    EXPECT_EXIT({ Zarn_ZarnIO_stderr(); JMPENV_JUMP(3); }, ::testing::ExitedWithCode(1),
                "panic: top_env");
}

// ---- temporaries ----

TEST_F(Scope, FreeTmpsStopsAtTheFloor)
{
    SV *below = Zarn_sv_2mortal(Zarn_newSVpvn("below", 5));
    // The second reference keeps the scalar alive once FREETMPS has dropped the temporary's own,
    // so its count and flags can still be read. The count goes from 2 to 1.
    SvREFCNT_inc(below);
    ENTER;
    // Raises the floor to the present top, which protects the older temporary from the FREETMPS
    // inside the scope. LEAVE brings the old floor back.
    SAVETMPS;
    EXPECT_EQ(ZN_tmps_floor, ZN_tmps_ix);
    SV *above = Zarn_sv_2mortal(Zarn_newSVpvn("above", 5));
    SvREFCNT_inc(above);
    FREETMPS;
    EXPECT_EQ(SvREFCNT(above), 1u);
    EXPECT_FALSE(SvTEMP(above));
    EXPECT_EQ(SvREFCNT(below), 2u);
    EXPECT_TRUE(SvTEMP(below));
    LEAVE;
    // With the floor lowered again the older temporary is within reach, and its count drops to 1
    // too.
    FREETMPS;
    EXPECT_EQ(SvREFCNT(below), 1u);
    SvREFCNT_dec(below);
    SvREFCNT_dec(above);

    // undef and empty entries are skipped
    Zarn_tmps_grow(2);
    // These slots are written directly, without the usual check for room, which is why space for
    // two was requested first.
    ZN_tmps_stack[++ZN_tmps_ix] = &ZN_sv_undef;
    ZN_tmps_stack[++ZN_tmps_ix] = nullptr;
    FREETMPS;
    // The count of the immortal undef must not move, or repeated frees would wear it down.
    EXPECT_EQ(SvREFCNT(&ZN_sv_undef), (U32)ZN_IMMORTAL_REFCNT);
}

// ---- the save stack ----

int destructor_calls;
void *destructor_arg;
// Serves both destructor forms. The counter is global, so a test that checks it has to reset it
// first.
void count_destructor(void *p) { destructor_calls++; destructor_arg = p; }
// Stands for a restore action that raises the taint flag as a side effect.
void set_tainted(void *) { ZN_tainted = TRUE; }

// Targets of the plain save kinds. The starting values include negative ones, and 70000 does not
// fit in 16 bits, so a restore at the wrong width or sign would show.
int v_int = 1;
I8 v_i8 = -3;
I16 v_i16 = 1000;
I32 v_i32 = 70000;
long v_long = 5;
IV v_iv = -9;
bool v_bool = true;
char orig_text[] = "orig";
char *v_pptr = orig_text;
void *v_vptr = orig_text;
SV *v_sptr;
HV *v_hptr;
AV *v_aptr;

// Inside one scope the body pushes save entries and changes what they cover, then croaks. The
// checks afterwards compare with the world built before the scope. Entries are undone last in,
// first out, and several pairs below depend on that order.
TEST_F(Scope, EveryKindRestoresWhenACroakUnwindsTheScope)
{
    // the world before the scope
    GV *gv = zn_new_glob();
    SV *outer = Zarn_newSVpvn("outer", 5);
    GvGP(gv)->gp_sv = outer;
    AV *gav = (AV *)Zarn_newSV_type(SVt_PVAV);
    Zarn_av_push(gav, Zarn_newSViv(1));
    GvGP(gv)->gp_av = gav;
    HV *ghv = (HV *)Zarn_newSV_type(SVt_PVHV);
    GvGP(gv)->gp_hv = ghv;
    GV *gv2 = zn_new_glob();
    GP *const gp2 = GvGP(gv2);

    SV *item = Zarn_newSVpvn("before", 6);
    SV *slot = Zarn_newSVpvn("slot", 4);
    // The variables get overwritten in the scope, so these copies remember which pointer has to
    // come back.
    SV *const slot_old = slot;
    SV *gsv = Zarn_newSVpvn("generic", 7);
    SV *const gsv_old = gsv;
    char *gpv = Zarn_savepv("old pv");
    char *const gpv_old = gpv;
    // This string comes from strdup and is released with free, while gpv uses the library's own
    // allocation and Safefree. The two must not be mixed.
    char *spv = strdup("old shared");
    char *const spv_old = spv;
    SV *flagged = Zarn_newSV(0);
    SV *freeme = Zarn_newSV(0);
    // The scope releases one reference at its end; this extra one keeps the scalar readable for
    // the count check.
    SvREFCNT_inc(freeme);
    SV *mortalize = Zarn_newSV(0);

    AV *av = (AV *)Zarn_newSV_type(SVt_PVAV);
    SV *e0 = Zarn_newSVpvn("e0", 2);
    Zarn_av_store(av, 0, e0);
    Zarn_av_store(av, 5, Zarn_newSViv(5));
    HV *hv = (HV *)Zarn_newSV_type(SVt_PVHV);
    SV *hval = Zarn_newSVpvn("v", 1);
    Zarn_hv_common(hv, NULL, "k", 1, 0, HV_ACT_STORE, hval, 0);
    SV *key = Zarn_newSVpvn("k", 1);
    SV *tkey = Zarn_newSVpvn("tmp2", 4);

    PAD *pad = (PAD *)Zarn_newSV_type(SVt_PVAV);
    Zarn_av_extend(pad, 4);
    SV *lex = Zarn_newSViv(3);
    SvPADMY_on(lex);
    Zarn_av_store(pad, 1, lex);
    AV *lexav = (AV *)Zarn_newSV_type(SVt_PVAV);
    SvPADMY_on(lexav);
    Zarn_av_store(pad, 2, (SV *)lexav);
    SvREFCNT_inc(lexav);               // held elsewhere too
    SV *padold = Zarn_newSVpvn("pad3", 4);
    Zarn_av_store(pad, 3, padold);
    PAD *const old_comppad = ZN_comppad;
    SV **const old_curpad = ZN_curpad;
    ZN_comppad = pad;
    // ZN_curpad is the element array of ZN_comppad, so the two are switched together, after the
    // stores have put the entries in place.
    ZN_curpad = AvARRAY(pad);
    PAD *otherpad = (PAD *)Zarn_newSV_type(SVt_PVAV);

    OP *const op0 = ZN_op;
    const U32 hints0 = ZN_hints = 0x100;
    STRLEN *const warn0 = ZN_compiling.cop_warnings;
    AV *const stack0 = ZN_curstack;
    AV *splitto = (AV *)Zarn_newSV_type(SVt_PVAV);
    Zarn_av_extend(splitto, 8);
    // Marks slot 0 as filled, as in the stack of a new stack-info.
    AvFILLp(splitto) = 0;
    SV **const sp0 = ZN_stack_sp;
    COP cop;
    memset(&cop, 0, sizeof cop);

    v_sptr = item;
    v_hptr = hv;
    v_aptr = av;
    destructor_calls = 0;
    // Set inside the lambda but kept outside it, because the unwinding after the catch needs it.
    I32 oldscope = 0;
    SV *padnew = nullptr;
    SV *inner = nullptr;

    const int code = zn_catch([&] {
        ENTER;
        oldscope = ZN_savestack_ix;
        SAVEINT(v_int);       v_int = 2;
        SAVEI8(v_i8);         v_i8 = 4;
        SAVEI16(v_i16);       v_i16 = -1;
        SAVEI32(v_i32);       v_i32 = -70000;
        SAVELONG(v_long);     v_long = 6;
        SAVEIV(v_iv);         v_iv = 10;
        SAVEBOOL(v_bool);     v_bool = false;
        SAVEPPTR(v_pptr);     v_pptr = nullptr;
        SAVEVPTR(v_vptr);     v_vptr = nullptr;
        SAVESPTR(v_sptr);     v_sptr = nullptr;
        SAVEHPTR(v_hptr);     v_hptr = nullptr;
        SAVEAPTR(v_aptr);     v_aptr = nullptr;
        // Here the contents are saved, not the pointer: the scalar stays the same object and gets
        // its old text back.
        Zarn_save_item(item); Zarn_sv_setpvn(item, "after", 5);
        // The glob receives a new scalar, which is returned. The old one is set aside untouched,
        // so writing "inner" must not change "outer".
        inner = Zarn_save_scalar(gv);
        Zarn_sv_setpvn(inner, "inner", 5);
        Zarn_save_ary(gv);
        Zarn_save_hash(gv);
        Zarn_save_gp(gv2, 1);
        Zarn_save_svref(&slot);
        SAVEGENERICSV(gsv);   gsv = Zarn_newSVpvn("replacement", 11);
        SAVEGENERICPV(gpv);   gpv = Zarn_savepv("new pv");
        SAVESHAREDPV(spv);    spv = strdup("new shared");
        // The flag is not set now but when the scope ends.
        SAVESETSVFLAGS(flagged, SVs_PADSTALE, SVs_PADSTALE);
        SAVEDESTRUCTOR(count_destructor, &v_int);
        SAVEDESTRUCTOR_X(count_destructor, &v_i8);
        SAVEFREESV(freeme);
        SAVEFREEPV(Zarn_savepv("freed on exit"));
        SAVEMORTALIZESV(mortalize);
        save_aelem(av, 0, Zarn_av_fetch(av, 0, 1));
        Zarn_save_helem_flags(hv, key, (SV **)Zarn_hv_common(hv, key, NULL, 0, 0, HV_ACT_LVALUE | HV_ACT_WANT_SVP, NULL, 0), SAVEf_SETMAGIC);
        Zarn_hv_common(hv, NULL, "tmp", 3, 0, HV_ACT_STORE, Zarn_newSViv(1), 0);
        // The allocated key copy is handed over and the test does not free it. The SV form below
        // keeps tkey in the test's hands, and the clean-up releases it.
        SAVEDELETE(hv, Zarn_savepvn("tmp", 3), 3);
        Zarn_hv_common(hv, tkey, NULL, 0, 0, HV_ACT_STORE, Zarn_newSViv(2), 0);
        SAVEHDELETE(hv, tkey);
        SAVEADELETE(av, 5);
        // An offset is returned instead of an address, because growth may move the save stack;
        // SSPTR works out the address anew. Ten bytes hold the nine characters and the closing
        // NUL.
        const I32 off = SSNEW(10);
        memcpy(SSPTR(off, char *), "raw bytes", 10);
        Zarn_savestack_grow_cnt(1000);   // the raw space moves with the stack
        EXPECT_STREQ(SSPTR(off, char *), "raw bytes");
        SSCHECK(5);
        // An entry built by hand: three data words, then their count 3, then the kind on top.
        // Unwinding reads the kind first, and the count tells it how many words to skip.
        SSPUSHINT(11); SSPUSHINT(12); SSPUSHINT(13); SSPUSHINT(3);
        SSPUSHINT(SAVEt_REGCONTEXT);
        // Records the stack depth, so the two values pushed next are dropped on unwinding.
        SAVESTACK_POS();
        { dSP; XPUSHs(&ZN_sv_yes); XPUSHs(&ZN_sv_yes); PUTBACK; }
        SAVECLEARSV(ZN_curpad[1]);
        SAVECLEARSV(ZN_curpad[2]);
        Zarn_save_padsv_and_mortalize(3);
        SvREFCNT_dec(ZN_curpad[3]);       // the entry holds the old one now
        padnew = ZN_curpad[3] = Zarn_newSVpvn("new3", 4);
        // Pushed after the pad entries above and therefore undone before them. They find the right
        // pad again although ZN_curpad is null when the croak comes.
        SAVECOMPPAD();
        ZN_comppad = otherpad; ZN_curpad = nullptr;
        SAVEOP();             ZN_op = (OP *)&cop;
        SAVEHINTS();          ZN_hints = 0x4;
        SAVECOMPILEWARNINGS();
        ZN_compiling.cop_warnings = (STRLEN *)malloc(16);
        SAVESWITCHSTACK(ZN_curstack, splitto);
        // Nothing in the body changes the cop. Unwinding this entry is what gives it the hint flag
        // and the hints hash checked below.
        Zarn_save_pushi32ptr(7, &cop, SAVEt_COP_ARYBASE);
        Zarn_croak("unwinding %s", "now");
    });
    EXPECT_NE(code, 0);
    // Undoes what is left above the index taken after ENTER; LEAVE then drops the scope itself, so
    // both depths match again in TearDown.
    LEAVE_SCOPE(oldscope);
    LEAVE;

    EXPECT_EQ(v_int, 1);
    EXPECT_EQ(v_i8, -3);
    EXPECT_EQ(v_i16, 1000);
    EXPECT_EQ(v_i32, 70000);
    EXPECT_EQ(v_long, 5);
    EXPECT_EQ(v_iv, -9);
    EXPECT_TRUE(v_bool);
    EXPECT_EQ(v_pptr, orig_text);
    EXPECT_EQ(v_vptr, (void *)orig_text);
    EXPECT_EQ(v_sptr, item);
    EXPECT_EQ(v_hptr, hv);
    EXPECT_EQ(v_aptr, av);
    EXPECT_STREQ(SvPVX(item), "before");
    EXPECT_EQ(GvGP(gv)->gp_sv, outer);
    EXPECT_STREQ(SvPVX(outer), "outer");
    // A count of 1 shows that saving and restoring neither leaked a reference nor dropped one too
    // many.
    EXPECT_EQ(SvREFCNT(outer), 1u);
    EXPECT_EQ(GvGP(gv)->gp_av, gav);
    EXPECT_EQ(AvFILLp(gav), 0);
    EXPECT_EQ(GvGP(gv)->gp_hv, ghv);
    EXPECT_EQ(GvGP(gv2), gp2);
    EXPECT_EQ(slot, slot_old);
    EXPECT_EQ(SvREFCNT(slot), 1u);
    EXPECT_EQ(gsv, gsv_old);
    EXPECT_EQ(SvREFCNT(gsv), 1u);
    EXPECT_EQ(gpv, gpv_old);
    EXPECT_EQ(spv, spv_old);
    EXPECT_TRUE(SvPADSTALE(flagged));
    EXPECT_EQ(destructor_calls, 2);
    EXPECT_EQ(SvREFCNT(freeme), 1u);
    EXPECT_TRUE(SvTEMP(mortalize));
    EXPECT_EQ(*Zarn_av_fetch(av, 0, 0), e0);
    EXPECT_EQ(SvREFCNT(e0), 1u);
    EXPECT_FALSE(Zarn_av_exists(av, 5));
    SV **hsvp = (SV **)Zarn_hv_common(hv, key, NULL, 0, 0, HV_ACT_WANT_SVP, NULL, 0);
    ASSERT_NE(hsvp, nullptr);
    EXPECT_EQ(*hsvp, hval);
    EXPECT_EQ(Zarn_hv_common(hv, NULL, "tmp", 3, 0, 0, NULL, 0), nullptr);
    EXPECT_EQ(Zarn_hv_common(hv, tkey, NULL, 0, 0, 0, NULL, 0), nullptr);
    EXPECT_EQ(ZN_stack_sp, sp0);
    EXPECT_EQ(ZN_curstack, stack0);
    EXPECT_EQ(ZN_curstackinfo->si_stack, stack0);
    EXPECT_EQ(ZN_comppad, pad);
    EXPECT_EQ(ZN_curpad, AvARRAY(pad));
    EXPECT_EQ(ZN_curpad[1], lex);      // ours alone: cleared in place
    EXPECT_FALSE(SvOK(lex));
    EXPECT_TRUE(SvPADSTALE(lex));
    EXPECT_NE(ZN_curpad[2], (SV *)lexav);   // held elsewhere: replaced
    EXPECT_EQ(SvTYPE(ZN_curpad[2]), SVt_PVAV);
    EXPECT_TRUE(SvPADSTALE(ZN_curpad[2]));
    EXPECT_TRUE(SvPADMY(ZN_curpad[2]));
    // The pad has given up its reference and the extra one from the setup remains, which the
    // clean-up releases.
    EXPECT_EQ(SvREFCNT(lexav), 1u);
    EXPECT_EQ(ZN_curpad[3], padold);
    EXPECT_TRUE(SvTEMP(padnew));
    EXPECT_EQ(ZN_op, op0);
    EXPECT_EQ(ZN_hints, hints0);
    EXPECT_EQ(ZN_compiling.cop_warnings, warn0);
    EXPECT_TRUE(CopHINTS_get(&cop) & HINT_ARYBASE_USED);
    EXPECT_NE(cop.cop_hints_hash, nullptr);

    // Runs only after the checks, since mortalize and padnew are temporaries by now and this call
    // drops their references.
    FREETMPS;
    Zarn_refcounted_he_free(cop.cop_hints_hash);
    ZN_comppad = old_comppad;
    ZN_curpad = old_curpad;
    SvREFCNT_dec(lexav);
    for (SV *s : {(SV *)gv, (SV *)gv2, item, slot, gsv, flagged, freeme, (SV *)av, (SV *)hv,
                  key, tkey, (SV *)pad, (SV *)otherpad, (SV *)splitto})
        SvREFCNT_dec(s);
    Safefree(gpv);
    free(spv);
}

TEST_F(Scope, ArrayLocalizedInAScopeAndKeptEmptiedInPlace)
{
    // an unreferenced lexical array keeps its allocation when cleared
    PAD *pad = (PAD *)Zarn_newSV_type(SVt_PVAV);
    AV *lexav = (AV *)Zarn_newSV_type(SVt_PVAV);
    SvPADMY_on(lexav);
    for (int i = 0; i < 10; i++)
        Zarn_av_push(lexav, Zarn_newSViv(i));
    // The address is remembered so that the check after LEAVE can tell an emptied array from a
    // replaced one.
    SV **const alloc = AvALLOC(lexav);
    Zarn_av_store(pad, 1, (SV *)lexav);
    PAD *const old_comppad = ZN_comppad;
    SV **const old_curpad = ZN_curpad;
    ZN_comppad = pad;
    ZN_curpad = AvARRAY(pad);
    ENTER;
    SAVECLEARSV(ZN_curpad[1]);
    EXPECT_FALSE(SvPADSTALE(lexav));
    LEAVE;
    EXPECT_EQ(ZN_curpad[1], (SV *)lexav);
    EXPECT_EQ(AvFILLp(lexav), -1);
    EXPECT_EQ(AvALLOC(lexav), alloc);
    EXPECT_TRUE(SvPADSTALE(lexav));
    ZN_comppad = old_comppad;
    ZN_curpad = old_curpad;
    // The pad owns the array by now, so releasing the pad is enough.
    SvREFCNT_dec(pad);
}

TEST_F(Scope, LeaveScopeOfMinusOneUnwindsEverythingAndKeepsTaint)
{
    // run with an empty save stack so that -1 unwinds only our entries
    const I32 ix = ZN_savestack_ix;
    ASSERT_EQ(ix, 0);
    v_int = 1;
    SAVEINT(v_int);
    v_int = 2;
    // Leaving with -1 empties the save stack but does not touch the scope stack, so this ENTER is
    // taken back by hand further down.
    ENTER;
    SAVEDESTRUCTOR(set_tainted, nullptr);
    ZN_tainted = FALSE;
    Zarn_leave_scope(-1);
    EXPECT_FALSE(ZN_tainted);          // the restore's taint does not leak out
    EXPECT_EQ(v_int, 1);
    EXPECT_EQ(ZN_savestack_ix, 0);
    ZN_scopestack_ix--;

    // The second half starts with the flag set. Together the halves show that the earlier value is
    // put back and the flag is not merely cleared.
    ZN_tainted = TRUE;
    SAVEDESTRUCTOR(count_destructor, nullptr);
    Zarn_leave_scope(0);
    EXPECT_TRUE(ZN_tainted);
    ZN_tainted = FALSE;
}

struct Corrupt {
    const char *what;
    I32 kind;            // -1: no entry, call leave_scope(-2)
    const char *text;
};

class ScopeCorrupt : public ::testing::TestWithParam<Corrupt> {
protected:
    void SetUp() override { zn_boot(); }
};

TEST_P(ScopeCorrupt, Panics)
{
    const Corrupt &c = GetParam();
    EXPECT_EXIT({
        if (c.kind < 0) {
            Zarn_leave_scope(-2);
        } else {
            const I32 base = ZN_savestack_ix;
            SSCHECK(1);
            // Only the kind word is pushed. An unknown kind is refused by its number, while
            // SAVEt_DELETE is a real kind whose data words are absent above the base.
            SSPUSHINT(c.kind);
            Zarn_leave_scope(base);
        }
        exit(0);
    }, exited_nonzero, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScopeCorrupt,
    ::testing::Values(
        Corrupt{"base below -1", -1, "panic: corrupt saved stack index"},
        Corrupt{"kind 47", 47, "panic: leave_scope inconsistency"},
        Corrupt{"huge kind", 0x7fffffff, "panic: leave_scope inconsistency"},
        Corrupt{"entry without its data words", SAVEt_DELETE, "panic: leave_scope inconsistency"}));

TEST_F(Scope, SaveAllocReservesWordsAddressedByOffset)
{
    ENTER;
    const I32 ix = ZN_savestack_ix;
    const I32 off = Zarn_save_alloc(10, 2);
    // The result is a byte offset into four-byte words, with the 2 bytes of padding in front: with
    // ix = 3 it would be 14.
    EXPECT_EQ(off, 2 + 4 * ix);
    // The request is 10 + 2 = 12 bytes, so 1 + 11 / 4 = 3 words, and the count and the kind make
    // it 5.
    EXPECT_EQ(ZN_savestack_ix, ix + 3 + 2);     // 1 + 11 / 4 words, count, kind
    EXPECT_EQ(ZN_savestack[ZN_savestack_ix - 2].any_i32, 3);
    const I32 off0 = Zarn_save_alloc(0, 0);
    // A request for nothing still takes one data word, so the count is 1.
    EXPECT_EQ(ZN_savestack[ZN_savestack_ix - 2].any_i32, 1);
    (void)off0;
    LEAVE;
}

} // namespace
