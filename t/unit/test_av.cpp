/* Arrays: growth, the front gap, element access and the read-only rule. */
#include <gtest/gtest.h>
#include <string>
#include "containers_test_support.h"

namespace {

// SetUp and TearDown put SAVETMPS and FREETMPS around each test, so the mortal arrays the tests
// make are released at its end and need no cleanup of their own.
class Av : public ::testing::Test {
protected:
    void SetUp() override
    {
        ct_init();
        SAVETMPS;
    }
    void TearDown() override { FREETMPS; }
};

AV *new_av()
{
    return (AV *)Zarn_sv_2mortal((SV *)Zarn_newAV());
}

// Shifting moves AvARRAY forward while AvALLOC stays at the start of the block, so the difference
// is the number of free slots in front.
I32 gap(AV *av)
{
    return (I32)(AvARRAY(av) - AvALLOC(av));
}

TEST_F(Av, FirstAllocation)
{
    // A first allocation has at least 4 slots (MAX 3) and otherwise exactly what was asked for:
    // key 10 gives MAX 10, with no rounding up.
    struct { I32 key; I32 max; } cases[] = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {10, 10}};
    for (auto &c : cases) {
        AV *av = new_av();
        Zarn_av_extend(av, c.key);
        EXPECT_EQ(AvMAX(av), c.max) << c.key;
        EXPECT_EQ(AvFILLp(av), -1);
        for (I32 i = 0; i <= c.max; i++)
            EXPECT_EQ(AvARRAY(av)[i], &ZN_sv_undef);
    }
    /* slot 0 holds undef even in an array that does not own its slots */
    AV *stack = new_av();
    AvREAL_off(stack);
    Zarn_av_extend(stack, 5);
    EXPECT_EQ(AvARRAY(stack)[0], &ZN_sv_undef);
}

TEST_F(Av, GrowthSequence)
{
    AV *av = new_av();
    Zarn_av_extend(av, 3);
    // Each key is one past the previous MAX, so every store forces one growth. The new sizes of
    // 12, 28, 60 and 124 slots are 16, 32, 64 and 128 less 4.
    struct { I32 key; I32 max; } steps[] = {{4, 11}, {12, 27}, {28, 59}, {60, 123}};
    for (auto &s : steps) {
        Zarn_av_store(av, s.key, Zarn_newSViv(s.key));
        EXPECT_EQ(AvMAX(av), s.max) << s.key;
        EXPECT_EQ(AvFILLp(av), s.key);
    }
    /* everything stored survived the moves; the slots between read as
     * absent */
    for (auto &s : steps)
        EXPECT_EQ(SvIVX(*Zarn_av_fetch(av, s.key, 0)), s.key);
    // Index 5 lies below FILL, which is 60 by now, but nothing was stored there, so it is a hole
    // and not an element.
    EXPECT_EQ(Zarn_av_fetch(av, 5, 0), nullptr);
    EXPECT_FALSE(Zarn_av_exists(av, 5));
}

TEST_F(Av, FrontGapIsReused)
{
    /* 24 slots, 23 elements, 20 shifted off: gap 20, 3 elements, MAX 3 */
    AV *av = new_av();
    Zarn_av_extend(av, 23);
    for (int i = 0; i < 23; i++)
        Zarn_av_push(av, Zarn_newSViv(i));
    // The block's address is kept to show later that closing the gap moved the elements inside the
    // same memory.
    SV **const block = AvALLOC(av);
    // A shift hands the array's reference to the caller, who has to drop it. Each one also takes a
    // slot from MAX: 23 - 20 = 3.
    for (int i = 0; i < 20; i++)
        SvREFCNT_dec(Zarn_av_shift(av));
    ASSERT_EQ(gap(av), 20);
    ASSERT_EQ(AvMAX(av), 3);
    Zarn_av_extend(av, 3);   /* already fits */
    EXPECT_EQ(gap(av), 20);
    Zarn_av_extend(av, 5);   /* closes the gap; 5 <= 23 - 10, no new block */
    EXPECT_EQ(gap(av), 0);
    EXPECT_EQ(AvMAX(av), 23);
    EXPECT_EQ(AvALLOC(av), block);
    EXPECT_EQ(SvIVX(AvARRAY(av)[0]), 20);
    EXPECT_EQ(SvIVX(AvARRAY(av)[2]), 22);
    // The slot after the moved elements must read as undef and not as a leftover pointer from
    // before the move.
    EXPECT_EQ(AvARRAY(av)[3], &ZN_sv_undef);

    /* gap 5, MAX 3: extending to 6 closes the gap (MAX 8) and, as 6 > 8 - 10,
     * grows to 6 + 8 = 14, rounded to 27 */
    AV *b = new_av();
    Zarn_av_extend(b, 8);
    for (int i = 0; i < 8; i++)
        Zarn_av_push(b, Zarn_newSViv(i));
    for (int i = 0; i < 5; i++)
        SvREFCNT_dec(Zarn_av_shift(b));
    ASSERT_EQ(gap(b), 5);
    ASSERT_EQ(AvMAX(b), 3);
    Zarn_av_extend(b, 6);
    EXPECT_EQ(gap(b), 0);
    EXPECT_EQ(AvMAX(b), 27);
    EXPECT_EQ(SvIVX(AvARRAY(b)[0]), 5);
    EXPECT_EQ(SvIVX(AvARRAY(b)[2]), 7);
}

TEST_F(Av, UnshiftUsesGapThenReservesFront)
{
    AV *av = new_av();
    for (int i = 0; i < 4; i++)
        Zarn_av_push(av, Zarn_newSViv(i));
    // Two shifts leave a gap of 2 with the values 2 and 3 in the array, which is where the counts
    // below start from.
    SvREFCNT_dec(Zarn_av_shift(av));
    SvREFCNT_dec(Zarn_av_shift(av));
    Zarn_av_unshift(av, 1);    /* from the gap */
    EXPECT_EQ(gap(av), 1);
    EXPECT_EQ(AvFILLp(av), 2);
    EXPECT_EQ(AvARRAY(av)[0], &ZN_sv_undef);
    Zarn_av_unshift(av, 3);    /* 1 from the gap, 2 more: FILL 3 spare in front */
    EXPECT_EQ(AvFILLp(av), 5);
    EXPECT_EQ(gap(av), 3);
    // One slot from the first unshift and three from the second make four undef slots, which push
    // the old values 2 and 3 to indexes 4 and 5.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(AvARRAY(av)[i], &ZN_sv_undef) << i;
    EXPECT_EQ(SvIVX(AvARRAY(av)[4]), 2);
    EXPECT_EQ(SvIVX(AvARRAY(av)[5]), 3);
    // Zero and negative counts change nothing.
    Zarn_av_unshift(av, 0);
    Zarn_av_unshift(av, -2);
    EXPECT_EQ(AvFILLp(av), 5);
}

TEST_F(Av, NegativeIndexes)
{
    AV *av = new_av();
    // A negative index has the element count added to it; in an empty array -1 stays negative, so
    // not even an lvalue fetch can create a slot.
    EXPECT_EQ(Zarn_av_fetch(av, -1, 0), nullptr);
    EXPECT_EQ(Zarn_av_fetch(av, -1, 1), nullptr);   /* no slot, no store */
    EXPECT_EQ(AvFILLp(av), -1);
    for (int i = 0; i < 3; i++)
        Zarn_av_push(av, Zarn_newSViv(i * 10));
    // With three elements -1 becomes 2 and -3 becomes 0, while -4 becomes -1 and is out of range.
    EXPECT_EQ(SvIVX(*Zarn_av_fetch(av, -1, 0)), 20);
    EXPECT_EQ(SvIVX(*Zarn_av_fetch(av, -3, 0)), 0);
    EXPECT_EQ(Zarn_av_fetch(av, -4, 0), nullptr);
    Zarn_av_store(av, -2, Zarn_newSViv(99));
    EXPECT_EQ(SvIVX(*Zarn_av_fetch(av, 1, 0)), 99);
    EXPECT_EQ(Zarn_av_store(av, -4, Zarn_newSViv(1)), nullptr);
    EXPECT_TRUE(Zarn_av_exists(av, -1));
    EXPECT_FALSE(Zarn_av_exists(av, -4));
    SV *d = Zarn_av_delete(av, -1, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(SvIVX(d), 20);
    EXPECT_EQ(Zarn_av_delete(av, -9, 0), nullptr);
}

TEST_F(Av, StoreBeyondEndAndLvalueFetch)
{
    AV *av = new_av();
    // Storing at 5 in an empty array raises FILL to 5 at once and leaves 0 to 4 as holes.
    Zarn_av_store(av, 5, Zarn_newSViv(5));
    EXPECT_EQ(AvFILLp(av), 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_FALSE(Zarn_av_exists(av, i)) << i;
        EXPECT_EQ(Zarn_av_fetch(av, i, 0), nullptr) << i;
    }
    SV **svp = Zarn_av_fetch(av, 2, 1);
    ASSERT_NE(svp, nullptr);
    // An lvalue fetch of a hole puts a new scalar in the slot; handing out the shared ZN_sv_undef
    // would let a caller write to it.
    EXPECT_NE(*svp, &ZN_sv_undef);
    EXPECT_TRUE(Zarn_av_exists(av, 2));
    svp = Zarn_av_fetch(av, 8, 1);
    ASSERT_NE(svp, nullptr);
    EXPECT_EQ(AvFILLp(av), 8);
    /* a store releases the element it replaces */
    SV *old = *Zarn_av_fetch(av, 5, 0);
    // The extra reference keeps the old element alive after the store, so that its count can be
    // seen to fall from 2 to 1.
    SvREFCNT_inc(old);
    Zarn_av_store(av, 5, NULL);
    EXPECT_EQ(SvREFCNT(old), 1u);
    SvREFCNT_dec(old);
    EXPECT_FALSE(Zarn_av_exists(av, 5));
}

TEST_F(Av, DeleteShrinksFillPastTrailingHoles)
{
    /* a, undef slot, undef slot, b */
    AV *av = new_av();
    Zarn_av_store(av, 0, Zarn_newSViv(1));
    Zarn_av_store(av, 3, Zarn_newSViv(2));
    SV *mid = Zarn_av_delete(av, 0, 0);
    EXPECT_EQ(AvFILLp(av), 3);   /* not the last one: FILL stays */
    // The deleted element comes back as a mortal, so the caller does not release it, unlike the
    // result of a pop or shift.
    EXPECT_TRUE(SvTEMP(mid));
    Zarn_av_store(av, 0, Zarn_newSViv(1));
    EXPECT_EQ(Zarn_av_delete(av, 3, G_DISCARD), nullptr);
    // Removing index 3 also drops the holes at 2 and 1, so FILL goes from 3 straight to 0, the
    // next real element.
    EXPECT_EQ(AvFILLp(av), 0);
    Zarn_av_delete(av, 0, G_DISCARD);
    EXPECT_EQ(AvFILLp(av), -1);
    EXPECT_EQ(Zarn_av_delete(av, 0, 0), nullptr);
}

TEST_F(Av, PopShiftFill)
{
    AV *av = new_av();
    // An empty array returns the shared undef from pop and shift and allocates no block for it.
    EXPECT_EQ(Zarn_av_pop(av), &ZN_sv_undef);
    EXPECT_EQ(Zarn_av_shift(av), &ZN_sv_undef);
    EXPECT_EQ(AvMAX(av), -1);   /* untouched */
    for (int i = 0; i < 5; i++)
        Zarn_av_push(av, Zarn_newSViv(i));
    SV *p = Zarn_av_pop(av);
    EXPECT_EQ(SvIVX(p), 4);
    EXPECT_EQ(SvREFCNT(p), 1u);   /* the array's reference went to us */
    SvREFCNT_dec(p);
    SV *s = Zarn_av_shift(av);
    EXPECT_EQ(SvIVX(s), 0);
    SvREFCNT_dec(s);
    EXPECT_EQ(Zarn_av_len(av), 2);
    EXPECT_EQ(gap(av), 1);

    // Raising FILL adds holes, lowering it clears the slots given up to undef, and a value below
    // -1 is taken as -1.
    Zarn_av_fill(av, 6);
    EXPECT_EQ(AvFILLp(av), 6);
    EXPECT_FALSE(Zarn_av_exists(av, 6));
    Zarn_av_fill(av, 1);
    EXPECT_EQ(AvFILLp(av), 1);
    EXPECT_EQ(AvARRAY(av)[2], &ZN_sv_undef);
    Zarn_av_fill(av, -7);
    EXPECT_EQ(AvFILLp(av), -1);
}

TEST_F(Av, ClearKeepsBlockUndefFreesIt)
{
    AV *av = new_av();
    for (int i = 0; i < 10; i++)
        Zarn_av_push(av, Zarn_newSViv(i));
    SvREFCNT_dec(Zarn_av_shift(av));
    // This second reference makes the release by the clear visible: the count drops to 1 and the
    // scalar can still be read.
    SV *keep = SvREFCNT_inc(AvARRAY(av)[0]);
    const I32 max = AvMAX(av);
    Zarn_av_clear(av);
    EXPECT_EQ(AvFILLp(av), -1);
    EXPECT_EQ(AvMAX(av), max + 1);   /* the gap is given back */
    EXPECT_EQ(gap(av), 0);
    EXPECT_EQ(SvREFCNT(keep), 1u);
    SvREFCNT_dec(keep);
    Zarn_av_undef(av);
    EXPECT_EQ(AvALLOC(av), nullptr);
    EXPECT_EQ(AvARRAY(av), nullptr);
    EXPECT_EQ(AvMAX(av), -1);
    // An array stays usable after undef: the next push allocates as for a new one, with MAX 3
    // again.
    Zarn_av_push(av, Zarn_newSViv(1));
    EXPECT_EQ(AvMAX(av), 3);
}

TEST_F(Av, ReadOnlyArrays)
{
    AV *av = new_av();
    for (int i = 0; i < 3; i++)
        Zarn_av_push(av, Zarn_newSViv(i));
    // The flag is set only after the pushes, since push is one of the operations it forbids.
    SvREADONLY_on(av);
    std::string msg;
    const struct { const char *what; std::function<void()> fn; } ops[] = {
        {"store at last index", [&] { Zarn_av_store(av, 2, Zarn_newSViv(9)); }},
        {"store beyond", [&] { Zarn_av_store(av, 7, Zarn_newSViv(9)); }},
        {"push", [&] { Zarn_av_push(av, Zarn_newSViv(9)); }},
        {"pop", [&] { Zarn_av_pop(av); }},
        {"shift", [&] { Zarn_av_shift(av); }},
        {"unshift", [&] { Zarn_av_unshift(av, 1); }},
        {"delete", [&] { Zarn_av_delete(av, 0, 0); }},
        {"clear", [&] { Zarn_av_clear(av); }},
    };
    for (auto &op : ops) {
        EXPECT_TRUE(ct_croaks(op.fn, &msg)) << op.what;
        if (!msg.empty()) {
            // Searching backwards from position 0 can match only at the start, so the message has
            // to begin with this text.
            EXPECT_EQ(msg.rfind("Modification of a read-only value attempted", 0), 0u)
                << op.what << ": " << msg;
        }
    }
    // Every refused operation must have left the three elements in place.
    EXPECT_EQ(AvFILLp(av), 2);
    /* below the last index a store is allowed */
    EXPECT_FALSE(ct_croaks([&] { Zarn_av_store(av, 1, Zarn_newSViv(7)); }));
    EXPECT_EQ(SvIVX(*Zarn_av_fetch(av, 1, 0)), 7);
    SvREADONLY_off(av);
}

TEST_F(Av, ReifyTakesOwnership)
{
    SV *a = Zarn_newSViv(1);
    SV *b = Zarn_newSViv(2);
    AV *av = new_av();
    // The slots are filled by hand without counting references, and REIFY marks that the array
    // does not own them yet.
    AvREIFY_only(av);
    Zarn_av_extend(av, 3);
    AvARRAY(av)[0] = a;
    AvARRAY(av)[1] = b;
    AvFILLp(av) = 1;
    Zarn_av_store(av, 2, Zarn_newSViv(3));   /* reifies first */
    EXPECT_TRUE(AvREAL(av));
    EXPECT_FALSE(AvREIFY(av));
    // Reifying takes a reference for the array, 1 to 2. Without it, freeing the array would use up
    // the reference that the test still holds and drops below.
    EXPECT_EQ(SvREFCNT(a), 2u);
    EXPECT_EQ(SvREFCNT(b), 2u);
    SvREFCNT_dec(a);
    SvREFCNT_dec(b);
}

TEST_F(Av, MakeCopiesAndAuxRecord)
{
    SV *src[3] = {Zarn_newSViv(1), ct_pv("two"), Zarn_newSVnv(3.5)};
    AV *av = (AV *)Zarn_sv_2mortal((SV *)Zarn_av_make(3, src));
    EXPECT_EQ(AvFILLp(av), 2);
    // A made array is sized exactly to its 3 elements; the minimum of 4 slots seen with av_extend
    // does not apply.
    EXPECT_EQ(AvMAX(av), 2);
    EXPECT_EQ(AvALLOC(av), AvARRAY(av));
    EXPECT_NE(AvARRAY(av)[1], src[1]);
    EXPECT_EQ(ct_string(AvARRAY(av)[1]), "two");
    EXPECT_TRUE(SvPOK(src[1]));   /* copied, not stolen */
    SvREFCNT_dec(src[0]);
    SvREFCNT_dec(src[2]);
    AV *empty = (AV *)Zarn_sv_2mortal((SV *)Zarn_av_make(0, NULL));
    EXPECT_EQ(AvMAX(empty), -1);

    IV *iter = Zarn_av_iter_p(av);
    EXPECT_EQ(*iter, 0);
    *iter = 2;
    // Both calls return the same cell of this array, so a value written through the first pointer
    // is read through the second.
    EXPECT_EQ(*Zarn_av_iter_p(av), 2);
    EXPECT_EQ(Zarn_av_arylen_p(av), Zarn_av_arylen_p(av));

    AV *created = NULL;
    // A null pointer makes the call create the array; the next call finds it set and puts its
    // value in front. Unlike those from new_av it is not mortal, so the test releases it.
    Zarn_av_create_and_push(&created, Zarn_newSViv(4));
    ASSERT_NE(created, nullptr);
    Zarn_av_create_and_unshift_one(&created, Zarn_newSViv(3));
    EXPECT_EQ(SvIVX(AvARRAY(created)[0]), 3);
    EXPECT_EQ(SvIVX(AvARRAY(created)[1]), 4);
    SvREFCNT_dec(created);
}

} // namespace
