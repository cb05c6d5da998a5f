// Scalar heads, bodies and arenas; reference counts and destruction;
// constructors and temporaries.
#include "test_foundation_support.h"

#include <gtest/gtest.h>
#include <functional>
#include <sys/wait.h>

namespace {

// Exercises scalar allocation, type upgrades, string buffers, reference counting and the final
// sweeps through direct calls, then inspects heads and bodies with the access macros. The tests
// share one process-wide state: the free list, the arenas, the temporaries stack and the live
// count. They therefore compare counts with a value read beforehand, and release what they take.
// Cases that are expected to end the process, or that sweep away the value layer, run in a child
// through EXPECT_EXIT, so the parent's state stays usable for later tests.
class Sv : public ::testing::Test {
protected:
    void SetUp() override { zn_boot(); }
};

// A child killed by a signal does not pass, so a crash is not mistaken for an orderly croak.
bool exited_nonzero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

// ---- heads and arenas ----

TEST_F(Sv, NewHeadIsCountedAndFreedHeadGoesBackOnTheFreeList)
{
    const I32 before = ZN_sv_count;
    SV *sv = Zarn_newSV(0);
    EXPECT_EQ(SvREFCNT(sv), 1u);
    EXPECT_EQ(SvFLAGS(sv), 0u);
    EXPECT_EQ(SvANY(sv), nullptr);
    EXPECT_EQ(ZN_sv_count, before + 1);

    SvREFCNT_dec(sv);
    // Type bits of 0xFF mark a freed head. Other tests here read a head after its release and rely
    // on this mark to tell that it was really freed.
    EXPECT_EQ(SvFLAGS(sv) & SVTYPEMASK, 0xFFu);
    EXPECT_EQ(ZN_sv_root, sv);          // last freed, first reused
    EXPECT_EQ(ZN_sv_count, before);
    EXPECT_EQ(Zarn_newSV(0), sv);
    SvREFCNT_dec(sv);
}

TEST_F(Sv, HeadArenasAre4080BytesOf16ByteHeadsLinkedInAddressOrder)
{
    // drain the free list so that the next head opens a new arena
    std::vector<SV *> held;
    // The heads are held rather than released, since a release would put them straight back on the
    // list and it would never run empty.
    while (ZN_sv_root)
        held.push_back(Zarn_newSV(0));
    SV *const old_arena = ZN_sv_arenaroot;
    SV *first = Zarn_newSV(0);
    SV *const arena = ZN_sv_arenaroot;

    ASSERT_NE(arena, old_arena);
    EXPECT_EQ(SvANY(arena), (void *)old_arena);      // header links the chain
    EXPECT_EQ(SvREFCNT(arena), 4080u / 16u);         // slots, header included
    EXPECT_EQ(SvFLAGS(arena), 0u);
    EXPECT_EQ(first, arena + 1);

    // the remaining 253 heads follow in address order; the last ends the list
    SV *expect = arena + 2;
    // 4080 / 16 gives 255 slots; the header takes one and the head already handed out another,
    // which leaves 253.
    int n = 0;
    // While a head is free, its body pointer serves as the link to the next free head.
    for (SV *p = ZN_sv_root; p; p = (SV *)SvANY(p), ++expect, ++n) {
        ASSERT_EQ(p, expect);
        EXPECT_EQ(SvFLAGS(p), 0xFFu);
    }
    EXPECT_EQ(n, 253);

    SvREFCNT_dec(first);
    for (SV *sv : held)
        SvREFCNT_dec(sv);
}

TEST_F(Sv, NiceChunkKeepsTheLargestBlockAndBecomesTheNextArena)
{
    void *big = Zarn_safesysmalloc(8160);
    // The offer hands the block over: the test frees neither of the two blocks itself.
    Zarn_offer_nice_chunk(big, 8160);
    void *small = Zarn_safesysmalloc(64);
    Zarn_offer_nice_chunk(small, 64);            // freed, the big one stays
    EXPECT_EQ(ZN_nice_chunk, big);
    EXPECT_EQ(ZN_nice_chunk_size, 8160u);

    std::vector<SV *> held;
    while (ZN_sv_root)
        held.push_back(Zarn_newSV(0));
    // The loop stops with an empty free list, so this one extra head is what forces a new arena,
    // and the kept block supplies it with 8160 / 16 = 510 slots.
    held.push_back(Zarn_newSV(0));
    EXPECT_EQ((void *)ZN_sv_arenaroot, big);
    EXPECT_EQ(SvREFCNT(ZN_sv_arenaroot), 8160u / 16u);
    EXPECT_EQ(ZN_nice_chunk, nullptr);
    for (SV *sv : held)
        SvREFCNT_dec(sv);
}

TEST_F(Sv, TooSmallNiceChunkIsNotUsedAsAnArena)
{
    // A larger block left over from before would win over the 16-byte one and become the arena,
    // and the slot count below would then differ.
    ASSERT_EQ(ZN_nice_chunk, nullptr);
    Zarn_offer_nice_chunk(Zarn_safesysmalloc(16), 16);   // room for the header only
    std::vector<SV *> held;
    while (ZN_sv_root)
        held.push_back(Zarn_newSV(0));
    held.push_back(Zarn_newSV(0));
    // A 16-byte block has one slot, which the header would fill, leaving no head to hand out. 255
    // slots show that a regular 4080-byte arena was opened instead.
    EXPECT_EQ(SvREFCNT(ZN_sv_arenaroot), 255u);
    for (SV *sv : held)
        SvREFCNT_dec(sv);
}

// ---- upgrade ----

TEST_F(Sv, UpgradeFollowsTheBodyTableAdjustments)
{
    SV *iv = Zarn_newSV(0);
    Zarn_sv_upgrade(iv, SVt_IV);
    // A plain integer has no body of its own. Its body pointer is set back from the head by the
    // offset of xiv_u, so that the usual access through the body lands on the value field inside
    // the head.
    EXPECT_EQ((char *)SvANY(iv) + offsetof(XPVIV, xiv_u), (char *)&iv->sv_u);
    SvIV_set(iv, 5);
    SvIOK_on(iv);
    Zarn_sv_upgrade(iv, SVt_PV);
    // A plain string body has no place for the integer, so the upgrade goes past the requested
    // SVt_PV to a type that holds both.
    EXPECT_EQ(SvTYPE(iv), SVt_PVIV);
    EXPECT_EQ(SvIVX(iv), 5);
    EXPECT_EQ(SvPVX(iv), nullptr);
    EXPECT_TRUE(SvIOK(iv));

    SV *nv = Zarn_newSV_type(SVt_NV);
    SvNV_set(nv, 2.5);
    Zarn_sv_upgrade(nv, SVt_PVIV);
    // The same rule applies to a float: SVt_PVIV could not keep 2.5, so the result is SVt_PVNV.
    EXPECT_EQ(SvTYPE(nv), SVt_PVNV);
    EXPECT_EQ(SvNVX(nv), 2.5);

    SV *nv2 = Zarn_newSV_type(SVt_IV);
    Zarn_sv_upgrade(nv2, SVt_NV);
    EXPECT_EQ(SvTYPE(nv2), SVt_PVNV);

    // a reference keeps its referent across the upgrade
    SV *target = Zarn_newSV(0);
    // The reference takes over the only count on target, so releasing rv at the end also frees
    // target, which is why target is missing from the final loop.
    SV *rv = Zarn_newRV_noinc(target);
    Zarn_sv_upgrade(rv, SVt_PV);
    // Unlike the integer above, a reference needs no number slot, so it becomes exactly the type
    // asked for.
    EXPECT_EQ(SvTYPE(rv), SVt_PV);
    EXPECT_EQ(SvRV(rv), target);
    EXPECT_TRUE(SvROK(rv));

    // the same type changes nothing
    SV *pv = Zarn_newSVpvn("hello", 5);
    void *body = SvANY(pv);
    char *buf = SvPVX(pv);
    Zarn_sv_upgrade(pv, SvTYPE(pv));
    EXPECT_EQ(SvANY(pv), body);
    EXPECT_EQ(SvPVX(pv), buf);

    // the string survives every step up to PVMG
    Zarn_sv_upgrade(pv, SVt_PVNV);
    Zarn_sv_upgrade(pv, SVt_PVMG);
    EXPECT_EQ(SvPVX(pv), buf);
    EXPECT_EQ(SvCUR(pv), 5u);
    EXPECT_STREQ(SvPVX(pv), "hello");
    EXPECT_EQ(SvMAGIC(pv), nullptr);
    EXPECT_EQ(SvSTASH(pv), nullptr);

    // a string given room for a number keeps its buffer, length and flags;
    // the number starts at zero
    for (svtype t : {SVt_PVIV, SVt_PVNV}) {
        SV *s = Zarn_newSVpvn("w\xC3\xA9", 3);
        SvUTF8_on(s);
        char *const b = SvPVX(s);
        const STRLEN len = SvLEN(s);
        // The type bits are masked out because they are the one part of the flags that the upgrade
        // has to change.
        const U32 flags = SvFLAGS(s) & ~(U32)SVTYPEMASK;
        Zarn_sv_upgrade(s, t);
        EXPECT_EQ(SvTYPE(s), t);
        EXPECT_EQ(SvPVX(s), b);
        EXPECT_EQ(SvCUR(s), 3u);
        EXPECT_EQ(SvLEN(s), len);
        EXPECT_EQ(SvFLAGS(s) & ~(U32)SVTYPEMASK, flags);
        EXPECT_EQ(SvIVX(s), 0);
        if (t == SVt_PVNV)
            EXPECT_EQ(SvNVX(s), 0.0);
        SvREFCNT_dec(s);
    }
    // a shared key is made a plain string first
    SV *key = Zarn_newSVpvn_share("shared", 6, 0);
    Zarn_sv_upgrade(key, SVt_PVIV);
    EXPECT_EQ(SvTYPE(key), SVt_PVIV);
    EXPECT_FALSE(SvIsCOW_shared_hash(key));
    // A shared key has a buffer length of 0, as its bytes belong to the shared table. A non-zero
    // length shows that the scalar now has a buffer of its own.
    EXPECT_NE(SvLEN(key), 0u);
    EXPECT_STREQ(SvPVX(key), "shared");
    SvREFCNT_dec(key);

    for (SV *s : {iv, nv, nv2, rv, pv})
        SvREFCNT_dec(s);
}

TEST_F(Sv, NewContainersAndHandlesHaveTheirStartingState)
{
    AV *av = (AV *)Zarn_newSV_type(SVt_PVAV);
    // This field holds the index of the last element, so -1 stands for an empty array and 0 would
    // mean one element.
    EXPECT_EQ(AvFILLp(av), -1);
    EXPECT_EQ(AvMAX(av), -1);
    EXPECT_TRUE(AvREAL(av));
    EXPECT_FALSE(AvREIFY(av));
    EXPECT_EQ(AvALLOC(av), nullptr);
    EXPECT_EQ(AvARRAY(av), nullptr);

    HV *hv = (HV *)Zarn_newSV_type(SVt_PVHV);
    // This is the highest bucket index, so 7 means eight buckets. The array for them is not
    // allocated yet, as the null check below shows.
    EXPECT_EQ(HvMAX(hv), 7u);
    EXPECT_EQ(HvFILL(hv), 0u);
    EXPECT_TRUE(HvSHAREKEYS(hv));
    EXPECT_EQ(HvARRAY(hv), nullptr);
    EXPECT_FALSE(SvOK(hv));

    IO *io = (IO *)Zarn_newSV_type(SVt_PVIO);
    EXPECT_TRUE(SvOBJECT(io));
    EXPECT_EQ(IoPAGE_LEN(io), 60);
    GV *iofile = Zarn_gv_fetchpvn_flags("IO::File::", 10, 0, SVt_PVHV);
    ASSERT_NE(iofile, nullptr);
    // A new handle is already an object, and its class is the hash held by this glob.
    EXPECT_EQ(SvSTASH(io), GvHV(iofile));

    SvREFCNT_dec(av);
    SvREFCNT_dec(hv);
    SvREFCNT_dec(io);
}

TEST_F(Sv, UpgradeToAHashKeepsMagicAndStashOfAPvmg)
{
    SV *mg = Zarn_newSV_type(SVt_PVMG);
    Zarn_sv_setpvn(mg, "a string", 8);   // released: the slot is the bucket array now
    HV *stash = (HV *)Zarn_newSV_type(SVt_PVHV);
    // The address leads nowhere and is only compared, to show that the upgrade carries the pointer
    // over unchanged.
    MAGIC *fake_magic = (MAGIC *)0x1000;
    SvMAGIC_set(mg, fake_magic);
    SvSTASH_set(mg, stash);
    Zarn_sv_upgrade(mg, SVt_PVHV);
    EXPECT_EQ(SvMAGIC(mg), fake_magic);
    EXPECT_EQ(SvSTASH(mg), stash);
    EXPECT_EQ(HvMAX((HV *)mg), 7u);
    EXPECT_EQ(HvARRAY((HV *)mg), nullptr);
    EXPECT_FALSE(SvPOK(mg));
    // Both fields are cleared before the release: destruction must not follow the made-up magic
    // pointer, and mg never took a count on the stash, which is released separately below.
    SvMAGIC_set(mg, nullptr);
    SvSTASH_set(mg, nullptr);
    SvREFCNT_dec(mg);
    SvREFCNT_dec(stash);
}

// One refused upgrade. The target is a plain int that is cast at the call, and the text is a
// regular expression, hence the escaped parentheses.
struct UpgradeCroak {
    svtype from;
    int to;
    const char *text;
};

class SvUpgradeCroaks : public ::testing::TestWithParam<UpgradeCroak> {
protected:
    void SetUp() override { zn_boot(); }
};

TEST_P(SvUpgradeCroaks, WithTheExactText)
{
    const UpgradeCroak &c = GetParam();
    // Only an upgrade that returns reaches exit(0), and exited_nonzero rejects that status, so a
    // missing croak fails the test just as a wrong message does.
    EXPECT_EXIT({
        SV *sv = c.from == SVt_PVGV ? (SV *)zn_new_glob() : Zarn_newSV_type(c.from);
        Zarn_sv_upgrade(sv, (svtype)c.to);
        exit(0);
    }, exited_nonzero, c.text);
}

// The rows cover three kinds of refusal. Arrays, globs, hashes and code values cannot be upgraded
// even to a higher number, SVt_PVMG and SVt_PVNV cannot go down, and the last row asks for a
// number that is no known type.
INSTANTIATE_TEST_SUITE_P(
    Table, SvUpgradeCroaks,
    ::testing::Values(
        UpgradeCroak{SVt_PVAV, 12, "Can't upgrade ARRAY \\(11\\) to 12"},
        UpgradeCroak{SVt_PVGV, 10, "Can't upgrade GLOB \\(9\\) to 10"},
        UpgradeCroak{SVt_PVHV, 13, "Can't upgrade HASH \\(12\\) to 13"},
        UpgradeCroak{SVt_PVCV, 15, "Can't upgrade CODE \\(13\\) to 15"},
        UpgradeCroak{SVt_PVMG, 4, "sv_upgrade from type 7 down to type 4"},
        UpgradeCroak{SVt_PVNV, 3, "sv_upgrade from type 6 down to type 3"},
        UpgradeCroak{SVt_NULL, 1, "panic: sv_upgrade to unknown type 1"}));

// ---- string buffers ----

TEST_F(Sv, GrowRoundsToFourAndKeepsABufferThatFits)
{
    SV *sv = Zarn_newSV(0);
    char *buf = Zarn_sv_grow(sv, 5);
    EXPECT_EQ(SvTYPE(sv), SVt_PV);
    // 5 is rounded up to the next multiple of four. The later request for 8 then fits exactly, so
    // the same buffer must come back.
    EXPECT_EQ(SvLEN(sv), 8u);
    EXPECT_EQ(Zarn_sv_grow(sv, 8), buf);
    EXPECT_EQ(SvLEN(sv), 8u);
    Zarn_sv_grow(sv, 12);
    EXPECT_EQ(SvLEN(sv), 12u);
    SvREFCNT_dec(sv);

    SV *sized = Zarn_newSV(10);        // room for 10 bytes and a NUL
    EXPECT_EQ(SvTYPE(sized), SVt_PV);
    // 10 bytes and the NUL make 11, which rounds up to 12. Having room does not make the scalar
    // defined.
    EXPECT_EQ(SvLEN(sized), 12u);
    EXPECT_FALSE(SvOK(sized));
    SvREFCNT_dec(sized);
}

TEST_F(Sv, GrowingABorrowedBufferCopiesItAndLeavesItAlone)
{
    static char lent[] = "borrowed";
    SV *sv = Zarn_newSV_type(SVt_PV);
    SvPV_set(sv, lent);
    SvCUR_set(sv, 8);
    // A buffer length of 0 says that the scalar does not own its string. Growing must then
    // allocate and copy, since handing this static array to realloc or free would corrupt the
    // heap.
    SvLEN_set(sv, 0);
    SvPOK_on(sv);
    char *buf = Zarn_sv_grow(sv, 20);
    EXPECT_NE(buf, lent);
    EXPECT_EQ(SvLEN(sv), 20u);
    EXPECT_EQ(memcmp(buf, "borrowed", 8), 0);
    EXPECT_STREQ(lent, "borrowed");
    SvREFCNT_dec(sv);
}

TEST_F(Sv, GrowAboveTheLimitCroaksMemoryWrap)
{
    EXPECT_EXIT({
        SV *sv = Zarn_newSV(0);
        Zarn_sv_grow(sv, 0xFFFFFFF8u);
        exit(0);
    }, exited_nonzero, "panic: memory wrap");
}

TEST_F(Sv, OffsetStringsKeepTheOffsetBeforeTheStringAndBackOff)
{
    std::string text(400, 'x');
    // Each letter depends on its index, so a string moved by the wrong distance is noticed. After
    // 300 bytes are cut, the first letter must be 'o', as 300 % 26 is 14.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = (char)('a' + i % 26);
    SV *sv = Zarn_newSVpvn(text.data(), text.size());
    const STRLEN len0 = SvLEN(sv);
    char *const start = SvPVX(sv);

    zn_chop_front(sv, 10);             // short offset: one byte
    EXPECT_EQ(((U8 *)SvPVX(sv))[-1], 10);
    // 300 does not fit in one byte, so the byte before the string becomes 0 as a marker and the
    // count itself sits in the four bytes before that.
    zn_chop_front(sv, 290);            // 300 in all: four bytes before a 0
    EXPECT_EQ(((U8 *)SvPVX(sv))[-1], 0);
    STRLEN stored;
    // The count can lie at any address, so it is copied out with memcpy instead of being read
    // through a pointer that may be misaligned.
    memcpy(&stored, SvPVX(sv) - 5, sizeof stored);
    EXPECT_EQ(stored, 300u);
    EXPECT_EQ(SvLEN(sv), len0 - 300);
    EXPECT_EQ(SvCUR(sv), 100u);

    // Backing off moves the remaining 100 characters to the start of the buffer and returns the
    // 300 hidden bytes to its length.
    EXPECT_EQ(Zarn_sv_backoff(sv), 0);
    EXPECT_FALSE(SvOOK(sv));
    EXPECT_EQ(SvPVX(sv), start);
    EXPECT_EQ(SvLEN(sv), len0);
    EXPECT_EQ(SvCUR(sv), 100u);
    // Comparing 101 bytes includes the terminating NUL, which has to move along with the text.
    EXPECT_EQ(std::string(SvPVX(sv), 101), text.substr(300) + '\0');
    SvREFCNT_dec(sv);
}

TEST_F(Sv, GrowingAnOffsetStringBacksOffAndGrowsByElevenTimes)
{
    SV *sv = Zarn_newSVpvn(std::string(400, 'q').data(), 400);
    const STRLEN len0 = SvLEN(sv);     // 404
    zn_chop_front(sv, 10);
    // The start of the allocation lies 10 bytes before the string as long as the offset is in
    // force.
    char *const start = SvPVX(sv) - 10;

    // fits once backed off: no new buffer
    EXPECT_EQ(Zarn_sv_grow(sv, len0), start);
    // With the offset in place only 394 bytes count as available, yet the 404 asked for fit once
    // the hidden 10 are given back.
    EXPECT_FALSE(SvOOK(sv));
    EXPECT_EQ(SvLEN(sv), len0);

    zn_chop_front(sv, 10);
    // The two cuts leave 380 of the 400 characters, so 500 is 120 more than the text in use. Ten
    // times that is added on top, whereas the plain string in the rounding test gets just the 12
    // it asks for.
    Zarn_sv_grow(sv, 500);             // CUR 380: 500 + 10 * 120
    EXPECT_EQ(SvLEN(sv), 1700u);
    EXPECT_EQ(SvCUR(sv), 380u);
    SvREFCNT_dec(sv);
}

// ---- reference counts and destruction ----

TEST_F(Sv, ReferenceCountsFreeAtZeroAndReleaseReferents)
{
    const I32 before = ZN_sv_count;
    SV *target = Zarn_newSVpvn("t", 1);
    // This constructor adds its own count to the target, unlike Zarn_newRV_noinc, so the test
    // still has one to release at the end.
    SV *rv = Zarn_newRV(target);
    EXPECT_EQ(SvREFCNT(target), 2u);
    EXPECT_EQ(Zarn_sv_newref(rv), rv);
    EXPECT_EQ(Zarn_sv_newref(nullptr), nullptr);
    SvREFCNT_dec(rv);
    // rv had two counts, so the first release leaves it alive with its type intact. The second one
    // frees it and takes target from 2 to 1.
    EXPECT_EQ(SvTYPE(rv), SVt_IV);
    SvREFCNT_dec(rv);
    EXPECT_EQ(SvREFCNT(target), 1u);
    SvREFCNT_dec(target);
    EXPECT_EQ(ZN_sv_count, before);
    Zarn_sv_free(nullptr);
}

TEST_F(Sv, ImmortalsAreNeverFreed)
{
    SV *const imm[] = {&ZN_sv_undef, &ZN_sv_yes, &ZN_sv_no, &ZN_sv_placeholder};
    for (SV *sv : imm) {
        const U32 flags = SvFLAGS(sv);
        SvREFCNT(sv) = 1;
        SvREFCNT_dec(sv);              // reaches 0: count reset, nothing freed
        EXPECT_EQ(SvREFCNT(sv), (U32)ZN_IMMORTAL_REFCNT);
        // Unchanged flags show that the head was not marked as freed on its way through zero.
        EXPECT_EQ(SvFLAGS(sv), flags);
        SvREFCNT(sv) = 0;
        Zarn_sv_free(sv);              // released too often: reset as well
        EXPECT_EQ(SvREFCNT(sv), (U32)ZN_IMMORTAL_REFCNT);
    }
    EXPECT_STREQ(SvPVX(&ZN_sv_yes), "1");
}

TEST_F(Sv, FreeingAnUnreferencedScalarWarns)
{
    // The warning goes to stderr, where EXPECT_EXIT looks for the pattern. The flush makes sure
    // that it is written before the child ends.
    EXPECT_EXIT({
        SV *sv = Zarn_newSV(0);
        SvREFCNT(sv) = 0;
        Zarn_sv_free(sv);
        fflush(stderr);
        exit(0);
    }, ::testing::ExitedWithCode(0), "Attempt to free unreferenced scalar: SV 0x[0-9a-f]+");

    // a value given up by a sweep (BREAK) is silent
    testing::internal::CaptureStderr();
    SV *sv = Zarn_newSV(0);
    SvREFCNT(sv) = 0;
    SvFLAGS(sv) |= SVf_BREAK;
    Zarn_sv_free(sv);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The head was left alone, so its count and flags are put right and it is released in the
    // ordinary way. Otherwise it would be lost to the free list.
    SvREFCNT(sv) = 1;
    SvFLAGS(sv) &= ~SVf_BREAK;
    SvREFCNT_dec(sv);
}

TEST_F(Sv, ReplaceKeepsTheCountAndTakesTheNewContents)
{
    SV *sv = Zarn_newSVpvn("old", 3);
    // This stands for a second holder of sv. The head keeps its address and its count of 2, so
    // every holder sees the new contents.
    SvREFCNT_inc(sv);
    SV *nsv = Zarn_newSVpvn("brand new", 9);
    const I32 before = ZN_sv_count;
    Zarn_sv_replace(sv, nsv);
    EXPECT_EQ(SvREFCNT(sv), 2u);
    EXPECT_STREQ(SvPVX(sv), "brand new");
    // The contents have moved to sv and the head of nsv is already free, so the test must not
    // release nsv again.
    EXPECT_EQ(SvFLAGS(nsv) & SVTYPEMASK, 0xFFu);
    EXPECT_EQ(ZN_sv_count, before - 1);

    // a bodyless integer gets its body pointer at its new head
    SV *niv = Zarn_newSViv(42);
    Zarn_sv_replace(sv, niv);
    EXPECT_EQ(SvTYPE(sv), SVt_IV);
    // The integer's body pointer is worked out from the address of its own head. Copied as it
    // stood, it would still point into the freed head of niv, so it has to be set again for sv.
    EXPECT_EQ(SvIVX(sv), 42);
    // Two releases are needed: one for the creation and one for the extra count taken near the
    // top.
    SvREFCNT_dec(sv);
    SvREFCNT_dec(sv);

    // Emptying a head that someone else still refers to would leave that holder with a freed
    // value, so a replacement with a count other than 1 is refused.
    EXPECT_EXIT({
        SV *a = Zarn_newSV(0);
        SV *b = Zarn_newSV(0);
        SvREFCNT_inc(b);
        Zarn_sv_replace(a, b);
        exit(0);
    }, exited_nonzero, "panic: reference miscount on nsv in sv_replace\\(\\) \\(2 != 1\\)");
}

TEST_F(Sv, BlessedValuesAreCursedOnDestruction)
{
    HV *stash = (HV *)Zarn_newSV_type(SVt_PVHV);
    SV *obj = Zarn_newSV_type(SVt_PVMG);
    // An object holds a count on its class, which is why the stash drops from 2 back to 1 when the
    // object goes.
    SvSTASH_set(obj, (HV *)SvREFCNT_inc(stash));
    SvOBJECT_on(obj);
    // The object is blessed by hand, so the live-object counter is raised by hand too. Destruction
    // lowers it again.
    ++ZN_sv_objcount;
    const I32 objs = ZN_sv_objcount;
    SvREFCNT_dec(obj);
    EXPECT_EQ(SvREFCNT(stash), 1u);
    EXPECT_EQ(ZN_sv_objcount, objs - 1);
    SvREFCNT_dec(stash);
}

// ---- conversion macros ----

// Each conversion macro evaluates its value once: given *sp-- it takes one
// value off, whether the value has the form asked for (the inline case) or
// must be converted.
TEST_F(Sv, ConversionMacrosTakeTheirValueOnce)
{
    SV *iv = Zarn_newSViv(-7), *pv = Zarn_newSVpv("12", 0), *nv = Zarn_newSVnv(2.5);
    SV *stack[4] = {nullptr, nullptr, nullptr, nullptr};
    // the value under test on top, a sentinel below it
    auto taken = [&](SV *top, const std::function<void(SV **&)> &op) {
        // A macro that evaluated its argument twice would read this valid scalar on the second
        // pass, so the mistake shows up as a wrong count instead of a null access.
        stack[1] = &ZN_sv_undef;
        stack[2] = top;
        SV **sp = &stack[2];
        op(sp);
        // The pointer starts at index 2, so one evaluation leaves it at index 1 and gives 1, while
        // two would give 2.
        return (int)(&stack[2] - sp);
    };
    EXPECT_EQ(taken(iv, [](SV **&sp) { EXPECT_EQ(SvIV(*sp--), -7); }), 1);
    EXPECT_EQ(taken(pv, [](SV **&sp) { EXPECT_EQ(SvIV(*sp--), 12); }), 1);
    // A negative integer read as unsigned wraps around, so -7 gives the same bits as (UV)-7.
    EXPECT_EQ(taken(iv, [](SV **&sp) { EXPECT_EQ(SvUV(*sp--), (UV)-7); }), 1);
    EXPECT_EQ(taken(nv, [](SV **&sp) { EXPECT_EQ(SvUV(*sp--), 2u); }), 1);
    EXPECT_EQ(taken(nv, [](SV **&sp) { EXPECT_EQ(SvNV(*sp--), 2.5); }), 1);
    EXPECT_EQ(taken(pv, [](SV **&sp) { EXPECT_EQ(SvIV_nomg(*sp--), 12); }), 1);
    EXPECT_EQ(taken(pv, [](SV **&sp) {
        STRLEN len = 0;
        EXPECT_STREQ(SvPV(*sp--, len), "12");
        EXPECT_EQ(len, 2u);
    }), 1);
    EXPECT_EQ(taken(nv, [](SV **&sp) {
        I32 len = 0;    // any integer variable takes the length
        EXPECT_STREQ(SvPV(*sp--, len), "2.5");
        EXPECT_EQ(len, 3);
    }), 1);
    EXPECT_EQ(taken(iv, [](SV **&sp) { EXPECT_STREQ(SvPV_nolen(*sp--), "-7"); }), 1);
    EXPECT_EQ(taken(pv, [](SV **&sp) { STRLEN l; EXPECT_STREQ(SvPVbyte(*sp--, l), "12"); }), 1);
    EXPECT_EQ(taken(pv, [](SV **&sp) { STRLEN l; EXPECT_STREQ(SvPVutf8(*sp--, l), "12"); }), 1);
    EXPECT_EQ(taken(pv, [](SV **&sp) { STRLEN l; EXPECT_STREQ(SvPV_force(*sp--, l), "12"); }), 1);
    EXPECT_EQ(taken(pv, [](SV **&sp) { EXPECT_STREQ(SvPVbyte_nolen(*sp--), "12"); }), 1);
    EXPECT_EQ(taken(pv, [](SV **&sp) { EXPECT_TRUE(SvTRUE(*sp--)); }), 1);
    EXPECT_EQ(taken(pv, [](SV **&sp) { EXPECT_NE(SvGROW(*sp--, 64), nullptr); }), 1);
    // This confirms that the growth reached pv itself and not the value below it on the stack.
    EXPECT_GE(SvLEN(pv), 64u);
    for (SV *v : {iv, pv, nv})
        SvREFCNT_dec(v);
}

// ---- constructors and temporaries ----

TEST_F(Sv, StringConstructors)
{
    // A length of 0 tells this constructor to measure the string. Zarn_newSVpvn takes 0 literally
    // and makes an empty string, as the loop over all lengths shows.
    SV *a = Zarn_newSVpv("abc", 0);
    EXPECT_EQ(SvCUR(a), 3u);
    EXPECT_TRUE(SvPOK(a));
    SV *u = Zarn_newSVpv(nullptr, 0);
    EXPECT_FALSE(SvOK(u));
    // A null source gives an undefined value even though a length of 5 is passed, so the length
    // must not lead to a read.
    SV *n = Zarn_newSVpvn(nullptr, 5);
    EXPECT_FALSE(SvOK(n));
    SV *b = Zarn_newSVpvn("a\0b", 3);
    EXPECT_EQ(SvCUR(b), 3u);
    // The NUL inside the data does not count as the end: a terminator is still added after all
    // three bytes.
    EXPECT_EQ(SvPVX(b)[3], '\0');
    SV *w = Zarn_newSVpvn_flags("\xc3\xa9", 2, SVf_UTF8);
    EXPECT_TRUE(SvUTF8(w));
    for (SV *s : {a, u, n, b, w})
        SvREFCNT_dec(s);
}

TEST_F(Sv, StringConstructorsCopyEveryLengthWhole)
{
    char src[301];
    // 37 is odd, so the byte values repeat only after 256 positions, and a copy that is shifted or
    // cut short does not compare equal by chance.
    for (int i = 0; i < 301; i++)
        src[i] = (char)(i * 37 + 1);
    for (STRLEN len = 0; len <= 300; len++) {
        SV *const sv = Zarn_newSVpvn(src, len);
        ASSERT_EQ(SvTYPE(sv), SVt_PV) << len;
        ASSERT_EQ(SvFLAGS(sv) & ~(U32)SVTYPEMASK, (U32)(SVf_POK | SVp_POK)) << len;
        ASSERT_EQ(SvCUR(sv), len);
        ASSERT_GE(SvLEN(sv), len + 1);
        ASSERT_EQ(memcmp(SvPVX(sv), src, len), 0) << len;
        ASSERT_EQ(SvPVX(sv)[len], '\0') << len;
        SvREFCNT_dec(sv);
    }
}

TEST_F(Sv, MortalsGoOnTheTemporariesStackOnce)
{
    FREETMPS;   /* what earlier tests left (a method lookup's temporaries) */
    const I32 ix = ZN_tmps_ix;
    SV *plain = Zarn_newSVpvn_flags("x", 1, 0);
    EXPECT_EQ(ZN_tmps_ix, ix);
    SV *tmp = Zarn_newSVpvn_flags("x", 1, SVs_TEMP);
    EXPECT_EQ(ZN_tmps_ix, ix + 1);
    EXPECT_EQ(ZN_tmps_stack[ZN_tmps_ix], tmp);
    EXPECT_TRUE(SvTEMP(tmp));

    const U32 undef_flags = SvFLAGS(&ZN_sv_undef);
    // Immortals and null pass straight through. Neither takes a slot on the stack, and the
    // immortal does not gain the temporary flag.
    EXPECT_EQ(Zarn_sv_2mortal(&ZN_sv_undef), &ZN_sv_undef);
    EXPECT_EQ(Zarn_sv_2mortal(nullptr), nullptr);
    EXPECT_EQ(ZN_tmps_ix, ix + 1);
    EXPECT_EQ(SvFLAGS(&ZN_sv_undef), undef_flags);

    SV *m = Zarn_sv_newmortal();
    EXPECT_EQ(SvFLAGS(m), (U32)SVs_TEMP);
    SV *copy = Zarn_sv_mortalcopy(plain);
    EXPECT_STREQ(SvPVX(copy), "x");
    EXPECT_EQ(ZN_tmps_ix, ix + 3);

    // a reference takes over a mortal referent
    SV *target = Zarn_sv_2mortal(Zarn_newSV(0));
    // The increment brings target to 2 counts, one owed to the temporaries stack and one owned by
    // rv. FREETMPS gives up the first, so target lives on until rv is released.
    SV *rv = Zarn_newRV_noinc(SvREFCNT_inc(target));
    EXPECT_FALSE(SvTEMP(target));

    // Read after rv and target exist, so the difference after FREETMPS covers just the temporaries
    // that really die.
    const I32 live = ZN_sv_count;
    FREETMPS;
    EXPECT_EQ(ZN_tmps_ix, ix);
    EXPECT_EQ(ZN_sv_count, live - 3);   // tmp, m, copy; target is still referenced
    EXPECT_EQ(SvREFCNT(target), 1u);
    SvREFCNT_dec(rv);
    SvREFCNT_dec(plain);
}

TEST_F(Sv, NumericConstructorsAndCopies)
{
    SV *i = Zarn_newSViv(-7);
    SV *u = Zarn_newSVuv(0xFFFFFFFFu);
    SV *n = Zarn_newSVnv(0.5);
    EXPECT_EQ(SvIVX(i), -7);
    // The value is too large for the signed form, so it is flagged as unsigned.
    EXPECT_TRUE(SvIsUV(u));
    EXPECT_EQ(SvUVX(u), 0xFFFFFFFFu);
    EXPECT_EQ(SvNVX(n), 0.5);
    SV *c = Zarn_newSVsv(i);
    EXPECT_EQ(SvIV(c), -7);
    EXPECT_EQ(Zarn_newSVsv(nullptr), nullptr);
    for (SV *s : {i, u, n, c})
        SvREFCNT_dec(s);
}

TEST_F(Sv, CopyingAFreedValueWarnsAndGivesNull)
{
    // Exit code 3 reports a non-null copy. It fails the test separately from a missing warning,
    // which is caught by the text match.
    EXPECT_EXIT({
        SV *sv = Zarn_newSV(0);
        SvREFCNT_dec(sv);
        if (Zarn_newSVsv(sv) != nullptr)
            exit(3);
        fflush(stderr);
        exit(0);
    }, ::testing::ExitedWithCode(0), "semi-panic: attempt to dup freed string");
}

TEST_F(Sv, SharedKeyStringsCountUsesOfTheirKey)
{
    SV *k = Zarn_newSVpvn_share("shared-key", 10, 0);
    EXPECT_EQ(SvTYPE(k), SVt_PV);
    // The string pointer leads into the shared key itself, so the scalar owns no buffer and
    // reports a length of 0.
    EXPECT_EQ(SvLEN(k), 0u);
    EXPECT_EQ(SvCUR(k), 10u);
    EXPECT_EQ(SvFLAGS(k) & (SVf_READONLY | SVf_FAKE | SVf_POK | SVp_POK),
              (U32)(SVf_READONLY | SVf_FAKE | SVf_POK | SVp_POK));
    // The key's header lies at a fixed distance before its characters, so it can be found from the
    // string pointer alone.
    HEK *hek = SvSHARED_HEK_FROM_PV(SvPVX(k));
    const Size_t uses = HEK_REFCOUNT(hek);

    SV *again = Zarn_newSVhek(hek);
    // The second scalar shares the characters and only adds a use to the key, which its release
    // takes away again.
    EXPECT_EQ(SvPVX(again), SvPVX(k));
    EXPECT_EQ(HEK_REFCOUNT(hek), uses + 1);
    SvREFCNT_dec(again);
    EXPECT_EQ(HEK_REFCOUNT(hek), uses);
    SvREFCNT_dec(k);

    // UTF-8 that fits in bytes is stored downgraded
    SV *e = Zarn_newSVpvn_share("\xc3\xa9t\xc3\xa9", -5, 0);
    EXPECT_FALSE(SvUTF8(e));
    EXPECT_EQ(SvCUR(e), 3u);
    EXPECT_EQ(memcmp(SvPVX(e), "\xe9t\xe9", 3), 0);
    SvREFCNT_dec(e);

    // This character has a code above 255 and cannot be stored in a single byte, so its 3 bytes
    // and the flag stay.
    SV *wide = Zarn_newSVpvn_share("\xe2\x82\xac", -3, 0);
    EXPECT_TRUE(SvUTF8(wide));
    EXPECT_EQ(SvCUR(wide), 3u);
    SvREFCNT_dec(wide);

    SV *none = Zarn_newSVhek(nullptr);
    EXPECT_FALSE(SvOK(none));
    SvREFCNT_dec(none);
}

// ---- global destruction sweeps (in a child: they end the value layer) ----

TEST_F(Sv, CleanAllSparesTheSharedStringTableAndArenasAreFreed)
{
    // The exit code names the failed check: 10 for too few values visited, 11 for a damaged string
    // table, 12 for a value not freed, 13 for arenas or free lists left over. The head of a is
    // read before the arenas are freed, because its memory goes with them.
    EXPECT_EXIT({
        SV *a = Zarn_newSVpvn("a", 1);
        SV *b = Zarn_newRV(a);
        (void)b;
        const I32 visited = Zarn_sv_clean_all();
        if (visited < 3)
            exit(10);
        if (SvTYPE(ZN_strtab) != SVt_PVHV || SvREFCNT(ZN_strtab) != 1)
            exit(11);
        if (SvFLAGS(a) != 0xFFu + SVf_BREAK && SvFLAGS(a) != 0xFFu)
            exit(12);
        Zarn_sv_free_arenas();
        if (ZN_sv_arenaroot || ZN_sv_root || ZN_body_arenas || ZN_body_roots[SVt_PV])
            _exit(13);
        _exit(0);   // the spared table's buckets are unreachable now: skip leak checks
    }, ::testing::ExitedWithCode(0), "");
}

TEST_F(Sv, CleanObjsDropsReferencesToObjects)
{
    // The sweep must tell references to objects from other references. ref has to lose its
    // referent and obj has to be freed, while plain keeps pointing at its ordinary scalar. The
    // glob gets a second count beforehand, and it must still have both after its object is gone.
    // Exit codes 10 to 13 tell which of these checks failed.
    EXPECT_EXIT({
        HV *stash = (HV *)Zarn_newSV_type(SVt_PVHV);
        SV *obj = Zarn_newSV_type(SVt_PVMG);
        SvSTASH_set(obj, (HV *)SvREFCNT_inc(stash));
        SvOBJECT_on(obj);
        SV *ref = Zarn_newRV_noinc(obj);
        SV *plain = Zarn_newRV_noinc(Zarn_newSV(0));
        // a glob whose scalar is an object loses the object, not itself:
        // its stash still counts it
        GV *gv = zn_new_glob();
        SvREFCNT_inc(gv);
        SV *gobj = Zarn_newSV_type(SVt_PVMG);
        SvSTASH_set(gobj, (HV *)SvREFCNT_inc(stash));
        SvOBJECT_on(gobj);
        GvGP(gv)->gp_sv = gobj;
        Zarn_sv_clean_objs();
        if (SvREFCNT(gv) != 2 || GvSV(gv) || (SvFLAGS(gobj) & SVTYPEMASK) != 0xFF)
            exit(13);
        if (SvROK(ref) || SvRV(ref))
            exit(10);
        if (!SvROK(plain))
            exit(11);
        if ((SvFLAGS(obj) & SVTYPEMASK) != 0xFF)
            exit(12);
        exit(0);
    }, ::testing::ExitedWithCode(0), "");
}

} // namespace
