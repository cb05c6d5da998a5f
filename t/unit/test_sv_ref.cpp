// References, blessing, weak references, the UTF-8 position cache and the
// glob paths of assignment.
#include "magic_support.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks scalar references end to end: naming and blessing referents, weak references and their
// back-reference lists, the cache that maps character to byte positions in UTF-8 strings, and
// assignments that involve globs. The tests drive the interpreter calls directly and then look at
// reference counts, flags and magic, so ownership is part of what they pin down. They share the
// interpreter's global state; the fixture sets the cache mode before each test and puts it back
// afterwards, then frees pending temporaries.
struct Ref : ::testing::Test {
    void SetUp() override
    {
        mgt_init();
        ZN_utf8cache = 1;
    }
    void TearDown() override
    {
        // Some tests end with the mode at 0 or -1, and the variable is global, so it is put back
        // here as well.
        ZN_utf8cache = 1;
        FREETMPS;
    }
};

// The second argument of sv_reftype picks the answer: 0 asks for the built-in type even for an
// object, while a nonzero value asks for the class of a blessed one. The blessing test below uses
// both forms.
TEST_F(Ref, TypeNames)
{
    // A bare SVt_PVGV body carries no glob data yet and counts as a plain scalar. The real glob
    // fetched further down has that data and reports GLOB, so the type byte alone does not decide.
    struct { svtype type; const char *name; } cases[] = {
        { SVt_NULL, "SCALAR" }, { SVt_IV, "SCALAR" }, { SVt_NV, "SCALAR" },
        { SVt_PV, "SCALAR" }, { SVt_PVIV, "SCALAR" }, { SVt_PVNV, "SCALAR" },
        { SVt_PVMG, "SCALAR" }, { SVt_REGEXP, "REGEXP" }, { SVt_PVGV, "SCALAR" },
        { SVt_PVLV, "LVALUE" }, { SVt_PVAV, "ARRAY" }, { SVt_PVHV, "HASH" },
        { SVt_PVCV, "CODE" }, { SVt_PVFM, "FORMAT" }, { SVt_PVIO, "IO" },
    };
    for (const auto &c : cases) {
        SV *sv = Zarn_newSV_type(c.type);
        EXPECT_STREQ(Zarn_sv_reftype(sv, 0), c.name) << c.type;
    }
    SV *ref = Zarn_newRV_noinc(mgt_str("x"));
    EXPECT_STREQ(Zarn_sv_reftype(ref, 0), "REF");
    SV *vs = mgt_str("1.2.3");
    Zarn_sv_magic(vs, NULL, ZARN_MAGIC_vstring, "v1.2.3", 6);
    EXPECT_STREQ(Zarn_sv_reftype(vs, 0), "VSTRING");
    GV *gv = Zarn_gv_fetchpvn_flags("reftype_glob", 12, GV_ADD, SVt_PV);
    EXPECT_STREQ(Zarn_sv_reftype((SV *)gv, 0), "GLOB");
    SV *lv = Zarn_newSV_type(SVt_PVLV);
    // The LvTYPE letter matters too: the fresh PVLV in the table reports LVALUE, but the same body
    // marked 't' reports SCALAR.
    LvTYPE(lv) = 't';
    EXPECT_STREQ(Zarn_sv_reftype(lv, 0), "SCALAR");
    SV *bind = Zarn_newSV(0);   // no body: only the type byte matters here
    SvFLAGS(bind) = SVt_BIND;
    EXPECT_STREQ(Zarn_sv_reftype(bind, 0), "BIND");
}

TEST_F(Ref, BlessingMovesTheObjectCount)
{
    std::string msg;
    SV *plain = mgt_str("x");
    EXPECT_TRUE(mgt_croaks([&] { Zarn_sv_bless(plain, Zarn_gv_stashpv("Cls", GV_ADD)); }, &msg));
    EXPECT_EQ(msg, "Can't bless non-reference value");

    HV *one = Zarn_gv_stashpv("One", GV_ADD);
    HV *two = Zarn_gv_stashpv("Two", GV_ADD);
    SV *ref = Zarn_newRV_noinc((SV *)Zarn_newAV());
    // Both counts are compared with values taken just before the bless, so objects and stash
    // references that already exist do not disturb the result.
    const I32 objs = ZN_sv_objcount;
    const U32 one_refs = SvREFCNT(one);
    Zarn_sv_bless(ref, one);
    EXPECT_EQ(ZN_sv_objcount, objs + 1);
    EXPECT_EQ(SvREFCNT(one), one_refs + 1);
    EXPECT_STREQ(Zarn_sv_reftype(SvRV(ref), 1), "One");
    EXPECT_STREQ(Zarn_sv_reftype(SvRV(ref), 0), "ARRAY");
    EXPECT_TRUE(Zarn_sv_isobject(ref));
    EXPECT_TRUE(Zarn_sv_isa(ref, "One"));
    // Blessing again swaps classes: the referent gives back its count on One and takes one on Two.
    // It was an object already, so the global object count stays at objs + 1.
    Zarn_sv_bless(ref, two);
    EXPECT_EQ(ZN_sv_objcount, objs + 1);
    EXPECT_EQ(SvREFCNT(one), one_refs);
    EXPECT_TRUE(Zarn_sv_isa(ref, "Two"));
    EXPECT_FALSE(Zarn_sv_isa(ref, "One"));
    EXPECT_FALSE(Zarn_sv_isobject(plain));
    EXPECT_FALSE(Zarn_sv_isobject(NULL));

    // A hash created directly has no package name, so an object blessed into it reports the
    // placeholder class.
    HV *anon = Zarn_newHV();
    SV *r2 = Zarn_newRV_noinc(mgt_str("y"));
    Zarn_sv_bless(r2, anon);
    EXPECT_STREQ(Zarn_sv_reftype(SvRV(r2), 1), "__ANON__");

    SV *ro = mgt_str("ro");
    // The flag is on the referent, not on the reference r3. Blessing marks the referent, which is
    // why a read-only one is refused.
    SvREADONLY_on(ro);
    SV *r3 = Zarn_newRV_noinc(ro);
    EXPECT_TRUE(mgt_croaks([&] { Zarn_sv_bless(r3, one); }, &msg));
    EXPECT_EQ(msg, "Modification of a read-only value attempted");
}

TEST_F(Ref, BlessedReferencesStringifyWithTheirClass)
{
    AV *av = Zarn_newAV();
    SV *ref = Zarn_newRV_noinc((SV *)av);
    char addr[32];
    // The printed address is that of the referent, not of the reference. Blessing leaves the array
    // where it is, so one addr string serves both expectations.
    snprintf(addr, sizeof addr, "(0x%lx)", (unsigned long)PTR2UV(av));
    STRLEN len;
    EXPECT_EQ(std::string(Zarn_sv_2pv_flags(ref, &len, 0)), std::string("ARRAY") + addr);
    Zarn_sv_bless(ref, Zarn_gv_stashpv("Foo", GV_ADD));
    EXPECT_EQ(std::string(Zarn_sv_2pv_flags(ref, &len, 0)), std::string("Foo=ARRAY") + addr);
}

TEST_F(Ref, NewReferencesToFreshScalars)
{
    SV *rv = mgt_str("was a string");
    // newSVrv discards the old string and turns rv itself into a reference to a new undefined
    // scalar; the class name blesses that scalar, not rv.
    SV *obj = Zarn_newSVrv(rv, "Made");
    EXPECT_TRUE(SvROK(rv));
    EXPECT_EQ(SvRV(rv), obj);
    EXPECT_FALSE(SvOK(obj));
    EXPECT_TRUE(Zarn_sv_isa(rv, "Made"));

    // a magical scalar is cleared completely, magic included
    SV *tied = mgt_str("t");
    Zarn_sv_magic(tied, NULL, ZARN_MAGIC_ext, NULL, 0);
    Zarn_sv_setref_iv(tied, NULL, 7);
    EXPECT_TRUE(SvROK(tied));
    EXPECT_EQ(SvIVX(SvRV(tied)), 7);
    EXPECT_FALSE(SvMAGICAL(tied));

    SV *p = Zarn_newSV(0);
    // A null pointer leaves p undefined instead of making it a reference to a zero. A real pointer
    // is kept as an integer in the referent, which INT2PTR turns back below.
    Zarn_sv_setref_pv(p, NULL, NULL);
    EXPECT_FALSE(SvOK(p));
    int x;
    Zarn_sv_setref_pv(p, "Ptr", &x);
    EXPECT_EQ(INT2PTR(int *, SvIVX(SvRV(p))), &x);
}

TEST_F(Ref, DroppingTheLastReferenceWaitsForTemporaries)
{
    SV *target = mgt_str("t");
    SV *ref = Zarn_newRV_noinc(target);
    // With flags 0, giving up the last count hands the referent to the temporaries instead of
    // freeing it, so a caller may still use it in the current statement.
    Zarn_sv_unref_flags(ref, 0);
    EXPECT_FALSE(SvROK(ref));
    EXPECT_EQ(SvREFCNT(target), 1u);
    EXPECT_TRUE(SvTEMP(target));   // alive until the next free of temporaries
    FREETMPS;

    SV *t2 = mgt_str("t2");
    SV *keep = SvREFCNT_inc(t2);
    // Counts for t2: created with 1, raised to 2 for keep, unchanged by the noinc reference,
    // raised to 3 by the next line. SV_UNREF_NOW drops one at once, which leaves 2.
    SV *r2 = Zarn_newRV_noinc(t2);
    SvREFCNT_inc(t2);
    Zarn_sv_unref_flags(r2, SV_UNREF_NOW);
    EXPECT_EQ(SvREFCNT(keep), 2u);
}

TEST_F(Ref, WeakReferencesBecomeUndefWhenTheReferentDies)
{
    SV *target = mgt_str("alive");
    SV *strong = Zarn_newRV_noinc(target);
    // newRV takes a count of its own, so target stands at 3 with strong, weak1 and weak2. Each
    // weakening gives one back, and the 1 that remains belongs to strong.
    SV *weak1 = Zarn_newRV(target);
    SV *weak2 = Zarn_newRV(target);
    Zarn_sv_rvweaken(weak1);
    Zarn_sv_rvweaken(weak2);
    EXPECT_TRUE(SvWEAKREF(weak1));
    EXPECT_EQ(SvREFCNT(target), 1u);
    MAGIC *mg = Zarn_mg_find(target, ZARN_MAGIC_backref);
    ASSERT_NE(mg, nullptr);
    // AvFILLp is the index of the last entry, not a length: 1 means that two weak references are
    // registered, 0 means one, as after weak2 is dropped.
    EXPECT_EQ(AvFILLp((AV *)mg->mg_obj), 1);

    // dropping one weak reference unregisters it
    Zarn_sv_unref_flags(weak2, 0);
    EXPECT_FALSE(SvROK(weak2));
    EXPECT_EQ(AvFILLp((AV *)mg->mg_obj), 0);

    // the referent dies; its list goes with it, freed exactly once
    EXPECT_EQ(mgt_stderr([&] { SvREFCNT_dec(strong); }), "");
    EXPECT_FALSE(SvOK(weak1));
    EXPECT_FALSE(SvWEAKREF(weak1));
}

TEST_F(Ref, WeakeningRules)
{
    std::string msg;
    SV *plain = mgt_str("x");
    EXPECT_TRUE(mgt_croaks([&] { Zarn_sv_rvweaken(plain); }, &msg));
    EXPECT_EQ(msg, "Can't weaken a nonreference");
    // An undefined value is accepted and left alone, unlike the defined non-reference above, which
    // croaks.
    SV *undef = Zarn_newSV(0);
    EXPECT_FALSE(mgt_croaks([&] { Zarn_sv_rvweaken(undef); }));

    SV *target = mgt_str("t");
    SV *keep = Zarn_newRV_noinc(target);
    SV *w = Zarn_newRV(target);
    Zarn_sv_rvweaken(w);
    // Weakening twice must not register twice or give back a second count that w no longer holds.
    // It warns, and the list still has the single entry at index 0.
    std::string err = mgt_stderr([&] { Zarn_sv_rvweaken(w); });
    EXPECT_NE(err.find("Reference is already weak"), std::string::npos) << err;
    EXPECT_EQ(AvFILLp((AV *)Zarn_mg_find(target, ZARN_MAGIC_backref)->mg_obj), 0);

    // constants can be weakly referenced
    SV *ro = mgt_str("const");
    SvREADONLY_on(ro);
    SV *keep_ro = Zarn_newRV_noinc(ro);
    SV *wro = Zarn_newRV(ro);
    EXPECT_FALSE(mgt_croaks([&] { Zarn_sv_rvweaken(wro); }));
    // keep_ro holds the last strong count, so this frees the constant, and wro must turn undefined
    // although its referent was read-only.
    SvREFCNT_dec(keep_ro);
    EXPECT_FALSE(SvOK(wro));
    SvREFCNT_dec(keep);
}

TEST_F(Ref, HashesKeepTheirListInTheAuxRecord)
{
    HV *hv = Zarn_newHV();
    SV *keep = Zarn_newRV_noinc((SV *)hv);
    SV *w = Zarn_newRV((SV *)hv);
    Zarn_sv_rvweaken(w);
    // The accessor returns the address of the list pointer inside the hash's own record. Both
    // levels are checked before use, and the magic lookup further down confirms that the list was
    // not stored as magic too.
    AV **avp = Zarn_hv_backreferences_p(hv);
    ASSERT_TRUE(avp && *avp);
    EXPECT_EQ(AvFILLp(*avp), 0);
    EXPECT_EQ(Zarn_mg_find((SV *)hv, ZARN_MAGIC_backref), nullptr);
    SvREFCNT_dec(keep);
    EXPECT_FALSE(SvOK(w));
}

TEST_F(Ref, KillingBackrefsClearsGlobStashes)
{
    AV *list = Zarn_newAV();
    // Entries of a back-reference list are not owned by it. With AvREAL on, releasing the array
    // would drop a count for each entry that nobody took.
    AvREAL_off(list);
    GV *gv = (GV *)Zarn_newSV(0);
    HV *st = Zarn_newHV();
    Zarn_gv_init(gv, st, "g", 1, 0);
    EXPECT_EQ(GvSTASH(gv), st);
    Zarn_av_push(list, (SV *)gv);
    // The extra count keeps list alive whatever the call releases, since its first slot is read
    // afterwards.
    SvREFCNT_inc(list);
    Zarn_sv_kill_backrefs((SV *)st, list);
    EXPECT_EQ(GvSTASH(gv), nullptr);
    EXPECT_EQ(AvARRAY(list)[0], nullptr);

    AV *bad = Zarn_newAV();
    AvREAL_off(bad);
    // A list may hold weak references or globs that point at the dying value. A plain string is
    // neither, so the call panics; the message goes on with the flags, hence the prefix
    // comparison.
    Zarn_av_push(bad, mgt_str("not a ref"));
    std::string msg;
    EXPECT_TRUE(mgt_croaks([&] { Zarn_sv_kill_backrefs((SV *)st, bad); }, &msg));
    EXPECT_EQ(msg.rfind("panic: magic_killbackrefs (flags=", 0), 0u) << msg;
}

// ---- the position cache ----

std::string random_utf8(std::mt19937 &rng, size_t chars, std::vector<size_t> *offsets)
{
    std::string s;
    for (size_t i = 0; i < chars; i++) {
        if (offsets)
            offsets->push_back(s.size());
        switch (rng() % 4) {
        case 0: s += (char)('a' + rng() % 26); break;
        case 1: s += "\xc3\xa9"; break;
        case 2: s += "\xe2\x82\xac"; break;
        default: s += "\xf0\x9f\x98\x80"; break;
        }
    }
    if (offsets)
        offsets->push_back(s.size());
    return s;
}

SV *utf8_sv(const std::string &s)
{
    SV *sv = Zarn_newSVpvn(s.data(), (STRLEN)s.size());
    // newSVpvn stores plain bytes. Without the flag the position functions would not treat them as
    // UTF-8 characters.
    SvUTF8_on(sv);
    return sv;
}

// Returns the cached pairs, laid out as characters then bytes: c[0] and c[1] for the first pair,
// c[2] and c[3] for the second. The result is null both when there is no magic and when the magic
// is there but its pairs were discarded.
const STRLEN *cache_of(SV *sv)
{
    MAGIC *mg = Zarn_mg_find(sv, ZARN_MAGIC_utf8);
    return mg ? (const STRLEN *)mg->mg_ptr : nullptr;
}

TEST_F(Ref, PositionCacheAgreesWithAScan)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(7);
    for (I8 mode : { (I8)1, (I8)-1, (I8)0 }) {
        ZN_utf8cache = mode;
        for (int round = 0; round < 40; round++) {
            std::vector<size_t> off;
            const size_t chars = 1 + rng() % 300;
            SV *sv = utf8_sv(random_utf8(rng, chars, &off));
            // Odd rounds ask for the length first, so their queries start with the length already
            // computed; even rounds start without it.
            if (round % 2) {
                EXPECT_EQ(Zarn_sv_len_utf8(sv), chars);
            }
            for (int q = 0; q < 60; q++) {
                const size_t u = rng() % (chars + 1);
                // Bounded so that u + len stays within chars, which keeps off[u + len] inside the
                // vector.
                const size_t len = rng() % (chars - u + 1);
                // blen goes in as a number of characters and comes back as a number of bytes,
                // counted from position u.
                STRLEN blen = len;
                const STRLEN b = Zarn_sv_pos_u2b_flags(sv, u, &blen, 0);
                ASSERT_EQ(b, off[u]) << "u=" << u;
                ASSERT_EQ(blen, off[u + len] - off[u]);
                I32 bo = (I32)off[rng() % (chars + 1)];
                // off is strictly increasing and bo is one of its entries, so the index found by
                // the search is the character number expected from the reverse mapping.
                const I32 want = (I32)(std::lower_bound(off.begin(), off.end(), (size_t)bo) - off.begin());
                Zarn_sv_pos_b2u(sv, &bo);
                ASSERT_EQ(bo, want);
            }
            EXPECT_EQ(Zarn_sv_len_utf8(sv), chars);
            if (mode == 0) {
                EXPECT_EQ(Zarn_mg_find(sv, ZARN_MAGIC_utf8), nullptr);
            }
            SvREFCNT_dec(sv);
        }
    }
}

TEST_F(Ref, PositionCacheAnswersFromItsPairs)
{
    SV *sv = utf8_sv("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");   // five two-byte characters
    // Three characters of two bytes each end at byte 6, and the call leaves the pair 3, 6 behind
    // as the first cache entry.
    EXPECT_EQ(Zarn_sv_pos_u2b_flags(sv, 3, NULL, 0), 6u);
    const STRLEN *c = cache_of(sv);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[0], 3u);
    EXPECT_EQ(c[1], 6u);
    // poison the string: an answer taken from the cache cannot see it
    SvPVX(sv)[0] = 'x';
    EXPECT_EQ(Zarn_sv_pos_u2b_flags(sv, 3, NULL, 0), 6u);
    I32 b = 6;
    Zarn_sv_pos_b2u(sv, &b);
    EXPECT_EQ(b, 3);
    // a change of the string throws the cache away
    SvSETMAGIC(sv);
    EXPECT_EQ(cache_of(sv), nullptr);
    EXPECT_EQ(Zarn_mg_find(sv, ZARN_MAGIC_utf8)->mg_len, -1);
}

TEST_F(Ref, PositionCacheKeepsTheMostEvenPair)
{
    SV *sv = Zarn_newSVpvn(std::string(100, 'a').data(), 100);
    SvUTF8_on(sv);
    // The string is plain ASCII, so byte and character offsets agree and each query should return
    // its input. After 10 and 90 fill the two pairs, 50 replaces 90.
    for (I32 b : { 10, 90, 50 }) {
        I32 o = b;
        Zarn_sv_pos_b2u(sv, &o);
        EXPECT_EQ(o, b);
    }
    const STRLEN *c = cache_of(sv);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[1], 50u);   // A
    EXPECT_EQ(c[3], 10u);   // B
    // Keeping 50 and 10 divides the 100 bytes into gaps of 10, 40 and 50. Storing 95 and 50 would
    // give 50, 45 and 5, which is less even, so the pairs stay. c is read again without a new
    // lookup because the buffer is updated in place.
    I32 o = 95;
    Zarn_sv_pos_b2u(sv, &o);
    EXPECT_EQ(c[1], 50u);
    EXPECT_EQ(c[3], 10u);
}

TEST_F(Ref, PositionCacheEdges)
{
    SV *empty = utf8_sv("");
    EXPECT_EQ(Zarn_sv_len_utf8(empty), 0u);
    ASSERT_NE(Zarn_mg_find(empty, ZARN_MAGIC_utf8), nullptr);
    // A known length of 0 is cached as 0 and is distinct from -1, the mark for an unknown length.
    EXPECT_EQ(Zarn_mg_find(empty, ZARN_MAGIC_utf8)->mg_len, 0);

    SV *ro = utf8_sv("\xe2\x82\xac\xe2\x82\xac");
    // Caching would attach magic to the value, so a read-only string is measured afresh and
    // nothing is stored.
    SvREADONLY_on(ro);
    EXPECT_EQ(Zarn_sv_len_utf8(ro), 2u);
    EXPECT_EQ(Zarn_sv_pos_u2b_flags(ro, 1, NULL, 0), 3u);
    EXPECT_EQ(Zarn_mg_find(ro, ZARN_MAGIC_utf8), nullptr);

    SV *sv = utf8_sv("ab\xc3\xa9");
    I32 o = 4;
    Zarn_sv_pos_b2u(sv, &o);
    EXPECT_EQ(o, 3);
    std::string msg;
    // The string has 4 bytes, so 4 is its end and maps to character 3. An offset of 5 lies beyond
    // it and must panic.
    o = 5;
    EXPECT_TRUE(mgt_croaks([&] { Zarn_sv_pos_b2u(sv, &o); }, &msg));
    EXPECT_EQ(msg, "panic: sv_pos_b2u: bad byte offset");

    ZN_utf8cache = 0;
    SV *off = utf8_sv("\xc3\xa9z");
    EXPECT_EQ(Zarn_sv_len_utf8(off), 2u);
    EXPECT_EQ(Zarn_mg_find(off, ZARN_MAGIC_utf8), nullptr);
}

TEST_F(Ref, VerificationModeCatchesAStaleCache)
{
    SV *sv = utf8_sv("\xc3\xa9\xc3\xa9\xc3\xa9");
    EXPECT_EQ(Zarn_sv_len_utf8(sv), 3u);
    Zarn_mg_find(sv, ZARN_MAGIC_utf8)->mg_len = 9;   // wrong
    // Mode -1 recomputes each cached answer and croaks on a difference. The cached 9 is compared
    // with the real 3, and both appear in the message.
    ZN_utf8cache = -1;
    std::string msg;
    EXPECT_TRUE(mgt_croaks([&] { Zarn_sv_len_utf8(sv); }, &msg));
    EXPECT_EQ(msg.rfind("panic: sv_len_utf8 cache 9 real 3 for ", 0), 0u) << msg;
    EXPECT_EQ(ZN_utf8cache, -1);   // restored when the scope unwound
}

// ---- globs in assignment ----

TEST_F(Ref, GlobToScalarMakesAFakeGlobThatUnglobs)
{
    GV *src = Zarn_gv_fetchpvn_flags("src_glob", 8, GV_ADD, SVt_PV);
    SV *d = mgt_str("plain");
    Zarn_sv_glob_assign_glob(d, (SV *)src, SvTYPE(d));
    EXPECT_EQ(SvTYPE(d), SVt_PVGV);
    EXPECT_TRUE(isGV_with_GP(d));
    EXPECT_TRUE(SvFAKE(d));
    // The fake glob shares the source's glob body rather than copying it, so the body's own
    // reference count goes to 2 and falls back to 1 when d is turned into a string again.
    EXPECT_EQ(GvGP(d), GvGP(src));
    EXPECT_EQ(GvREFCNT(src), 2u);
    EXPECT_STREQ(GvNAME(d), "src_glob");
    EXPECT_TRUE(GvMULTI(d));

    Zarn_sv_unglob(d);
    EXPECT_EQ(SvTYPE(d), SVt_PVMG);
    EXPECT_FALSE(isGV_with_GP(d));
    ASSERT_TRUE(SvPOK(d));
    EXPECT_EQ(std::string(SvPVX(d), SvCUR(d)), "*main::src_glob");
    EXPECT_EQ(GvREFCNT(src), 1u);
}

TEST_F(Ref, GlobToScalarFromEveryPlainType)
{
    GV *src = Zarn_gv_fetchpvn_flags("src_any", 7, GV_ADD, SVt_PV);
    SV *dests[] = { Zarn_newSV(0), Zarn_newSViv(5), Zarn_newSVnv(1.5), mgt_str("s") };
    for (SV *d : dests) {
        Zarn_sv_glob_assign_glob(d, (SV *)src, SvTYPE(d));
        EXPECT_TRUE(isGV_with_GP(d));
        EXPECT_EQ(GvGP(d), GvGP(src));
        EXPECT_EQ(GvSTASH(d), ZN_defstash);
    }
    // One count for src itself plus one for each of the four destinations.
    EXPECT_EQ(GvREFCNT(src), 5u);
    for (SV *d : dests)
        SvREFCNT_dec(d);   // a fake glob frees like any glob
    EXPECT_EQ(GvREFCNT(src), 1u);
}

TEST_F(Ref, GlobToGlobAliasesAndMarksImports)
{
    // code in main aliasing into another package imports
    GV *a = Zarn_gv_fetchpvn_flags("thing", 5, GV_ADD, SVt_PV);
    GV *b = Zarn_gv_fetchpvn_flags("Exp::thing", 10, GV_ADD, SVt_PV);
    Zarn_sv_glob_assign_glob((SV *)b, (SV *)a, SVt_PVGV);
    EXPECT_EQ(GvGP(b), GvGP(a));
    EXPECT_EQ(GvSV(b), GvSV(a));
    EXPECT_EQ(GvREFCNT(a), 2u);
    // Comparing with the whole mask requires the import bit of each slot kind, since a glob alias
    // brings in all slots at once.
    EXPECT_EQ(GvFLAGS(b) & GVf_IMPORTED, (U32)GVf_IMPORTED);
    // into its own package it does not
    GV *c = Zarn_gv_fetchpvn_flags("other", 5, GV_ADD, SVt_PV);
    Zarn_sv_glob_assign_glob((SV *)c, (SV *)b, SVt_PVGV);
    EXPECT_EQ(GvFLAGS(c) & GVf_IMPORTED, 0u);
    // b already shared a's body, so aliasing c to b adds a third holder of that same body.
    EXPECT_EQ(GvREFCNT(a), 3u);
}

TEST_F(Ref, ReferenceToGlobFillsTheMatchingSlot)
{
    GV *gv = Zarn_gv_fetchpvn_flags("Imp::slots", 10, GV_ADD, SVt_PV);
    AV *av = Zarn_newAV();
    SV *aref = Zarn_newRV_noinc((SV *)av);
    Zarn_sv_glob_assign_ref((SV *)gv, aref);
    EXPECT_EQ(GvAV(gv), av);
    // The glob takes a count of its own and aref keeps the other. The import flag is set because
    // the glob lives in Imp while the running code is in main.
    EXPECT_EQ(SvREFCNT(av), 2u);
    EXPECT_TRUE(GvIMPORTED_AV(gv));
    SV *s = mgt_str("scalar");
    SV *old = GvSV(gv);
    SvREFCNT_inc(old);
    SV *sref = Zarn_newRV_noinc(s);
    Zarn_sv_glob_assign_ref((SV *)gv, sref);
    EXPECT_EQ(GvSV(gv), s);
    EXPECT_EQ(SvREFCNT(old), 1u);   // the replaced scalar was released
    EXPECT_TRUE(GvIMPORTED_SV(gv));

    GV *isa = Zarn_gv_fetchpvn_flags("Imp::ISA", 8, GV_ADD, SVt_PVGV);
    AV *parents = Zarn_newAV();
    SV *pref = Zarn_newRV_noinc((SV *)parents);
    Zarn_sv_glob_assign_ref((SV *)isa, pref);
    // An array that lands in the slot of a glob named ISA gets isa magic pointing back to that
    // glob, so that later changes of the parents can be noticed.
    MAGIC *mg = Zarn_mg_find((SV *)parents, ZARN_MAGIC_isa);
    ASSERT_NE(mg, nullptr);
    EXPECT_EQ(mg->mg_obj, (SV *)isa);
}

// Is not called here; its address gives the old sub a body, which is what makes replacing it worth
// a warning.
static void xs_dummy(CV *) {}

TEST_F(Ref, ReplacingASubWithABodyWarns)
{
    GV *gv = Zarn_gv_fetchpvn_flags("redef", 5, GV_ADD, SVt_PVCV);
    CV *old = (CV *)Zarn_newSV_type(SVt_PVCV);
    CvXSUB(old) = xs_dummy;
    CvFLAGS(old) |= CVf_ISXSUB;
    // The mortal reference gives up its count when temporaries are freed, and the glob's slot
    // holds the sub by its own count.
    Zarn_sv_glob_assign_ref((SV *)gv, Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)old)));
    EXPECT_EQ(GvCV(gv), old);
    EXPECT_TRUE(GvIMPORTED_CV(gv) == 0);   // same package as the statement
    EXPECT_TRUE(GvASSUMECV(gv));

    CV *nsub = (CV *)Zarn_newSV_type(SVt_PVCV);
    SV *nref = Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)nsub));
    std::string err = mgt_stderr([&] { Zarn_sv_glob_assign_ref((SV *)gv, nref); });
    EXPECT_NE(err.find("Subroutine main::redef redefined"), std::string::npos) << err;
    EXPECT_EQ(GvCV(gv), nsub);
    // assigning the glob's own sub again changes nothing and never warns
    err = mgt_stderr([&] { Zarn_sv_glob_assign_ref((SV *)gv, nref); });
    EXPECT_EQ(err, "");
}

TEST_F(Ref, AssignmentGoesThroughTheGlobPaths)
{
    GV *g = Zarn_gv_fetchpvn_flags("assign_g", 8, GV_ADD, SVt_PV);
    // a glob into a plain scalar makes a fake glob; a number turns it back
    SV *plain = mgt_str("p");
    Zarn_sv_setsv_flags(plain, (SV *)g, SV_INTERNAL_ASSIGN);
    EXPECT_TRUE(isGV_with_GP(plain));
    EXPECT_TRUE(SvFAKE(plain));
    Zarn_sv_setsv_flags(plain, Zarn_sv_2mortal(Zarn_newSViv(3)), SV_INTERNAL_ASSIGN);
    EXPECT_FALSE(isGV_with_GP(plain));
    EXPECT_TRUE(SvIOK(plain));
    EXPECT_EQ(SvIVX(plain), 3);

    // a number into a glob aliases the glob of that name
    GV *target = Zarn_gv_fetchpvn_flags("5", 1, GV_ADD, SVt_PV);
    // Unlike plain above, g is a symbol table glob and keeps its type. The number is read as a
    // glob name, so 5 leads to the glob called "5", whose body g then shares.
    Zarn_sv_setsv_flags((SV *)g, Zarn_sv_2mortal(Zarn_newSViv(5)), SV_INTERNAL_ASSIGN);
    EXPECT_TRUE(isGV_with_GP(g));
    EXPECT_EQ(GvGP(g), GvGP(target));

    // a reference into a glob fills a slot
    GV *h = Zarn_gv_fetchpvn_flags("assign_h", 8, GV_ADD, SVt_PV);
    HV *hv = Zarn_newHV();
    Zarn_sv_setsv_flags((SV *)h, Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)hv)), SV_INTERNAL_ASSIGN);
    EXPECT_EQ(GvHV(h), hv);
}

TEST_F(Ref, HandlesOfValues)
{
    // Fetching with SVt_PVIO fills the handle slot. The same handle must then be found from the
    // handle itself, its glob, its name and a reference to the glob.
    GV *gv = Zarn_gv_fetchpvn_flags("FH2IO", 5, GV_ADD, SVt_PVIO);
    IO *io = GvIOp(gv);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(Zarn_sv_2io((SV *)io), io);
    EXPECT_EQ(Zarn_sv_2io((SV *)gv), io);
    SV *name = mgt_str("FH2IO");
    EXPECT_EQ(Zarn_sv_2io(name), io);
    SV *ref = Zarn_newRV((SV *)gv);
    EXPECT_EQ(Zarn_sv_2io(ref), io);

    std::string msg;
    // This glob exists but has no handle, and it gives the same kind of message as a name with no
    // glob behind it; an undefined value gets a message of its own.
    GV *noio = Zarn_gv_fetchpvn_flags("NOIO", 4, GV_ADD, SVt_PV);
    EXPECT_TRUE(mgt_croaks([&] { Zarn_sv_2io((SV *)noio); }, &msg));
    EXPECT_EQ(msg, "Bad filehandle: NOIO");
    SV *undef = Zarn_newSV(0);
    EXPECT_TRUE(mgt_croaks([&] { Zarn_sv_2io(undef); }, &msg));
    EXPECT_EQ(msg, "Can't use an undefined value as filehandle reference");
    SV *missing = mgt_str("NoSuchHandle");
    EXPECT_TRUE(mgt_croaks([&] { Zarn_sv_2io(missing); }, &msg));
    EXPECT_EQ(msg, "Bad filehandle: NoSuchHandle");
}

} // namespace
