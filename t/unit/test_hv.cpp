/* Hashes, the shared key table, iteration, emptying, copying and the
 * hints chain. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <map>
#include "containers_test_support.h"

namespace {

class Hv : public ::testing::Test {
protected:
    void SetUp() override
    {
        ct_init();
        SAVETMPS;
    }
    void TearDown() override { FREETMPS; }
};

HV *new_hv()
{
    return (HV *)Zarn_sv_2mortal((SV *)Zarn_newHV());
}

void store(HV *hv, const std::string &k, SV *v = nullptr)
{
    Zarn_hv_store(hv, k.data(), (I32)k.size(), v ? v : Zarn_newSViv(1), 0);
}

SV *fetch(HV *hv, const std::string &k, bool utf8 = false)
{
    SV **svp = Zarn_hv_fetch(hv, k.data(), utf8 ? -(I32)k.size() : (I32)k.size(), 0);
    return svp ? *svp : nullptr;
}

std::vector<std::string> order(HV *hv)
{
    std::vector<std::string> keys;
    HE *he;
    Zarn_hv_iterinit(hv);
    while ((he = Zarn_hv_iternext(hv)))
        keys.emplace_back(HeKEY(he), HeKLEN(he));
    return keys;
}

std::string scalar(HV *hv)
{
    return ct_string(Zarn_hv_scalar(hv));
}

typedef std::vector<std::string> Keys;

TEST_F(Hv, OneAtATimeHashWithSeedZero)
{
    U32 h;
    ZARN_HASH(h, "a", 1);
    EXPECT_EQ(h, 0xca2e9442u);
    ZARN_HASH(h, "abc", 3);
    EXPECT_EQ(h, 0xed131f5bu);
    ZARN_HASH(h, "", 0);
    EXPECT_EQ(h, 0u);
}

/* Bucket (hash & 7) of the keys below: e 0, c 1, a 2, b 3, g 3, I 4,
 * d 5, f 6, i 7; with 16 buckets: e 0, a 2, d 5, c 9, h 10, b 11, g 11,
 * I 12, f 14, i 15. */
TEST_F(Hv, IterationFollowsBucketsAndHeadInsertion)
{
    HV *hv = new_hv();
    for (const char *k : {"a", "b", "c", "d"})
        store(hv, k);
    EXPECT_EQ(order(hv), (Keys{"c", "a", "b", "d"}));
    EXPECT_EQ(scalar(hv), "4/8");

    /* g shares bucket 3 with b and goes in front of it */
    for (const char *k : {"e", "f", "g"})
        store(hv, k);
    EXPECT_EQ(order(hv), (Keys{"e", "c", "a", "g", "b", "d", "f"}));
    EXPECT_EQ(HvMAX(hv), 7u);
    EXPECT_EQ(scalar(hv), "6/8");

    /* the 8th key collides (bucket 2): KEYS 8 > MAX 7 splits.  Moved
     * entries go to the head of their new bucket in chain order, so g b
     * of bucket 3 arrive in bucket 11 as b g. */
    store(hv, "h");
    EXPECT_EQ(HvMAX(hv), 15u);
    EXPECT_EQ(order(hv), (Keys{"e", "a", "d", "c", "h", "b", "g", "f"}));
    EXPECT_EQ(scalar(hv), "7/16");
    EXPECT_EQ(HvTOTALKEYS(hv), 8);
}

TEST_F(Hv, KeyInEmptyBucketNeverSplits)
{
    HV *hv = new_hv();
    for (const char *k : {"e", "c", "a", "b", "I", "d", "f", "i"})
        store(hv, k);
    EXPECT_EQ(HvMAX(hv), 7u);   /* 8 keys, every one in its own bucket */
    EXPECT_EQ(scalar(hv), "8/8");
    store(hv, "g");             /* the 9th collides */
    EXPECT_EQ(HvMAX(hv), 15u);
    EXPECT_EQ(order(hv), (Keys{"e", "a", "d", "c", "b", "g", "I", "f", "i"}));
}

TEST_F(Hv, ScalarValue)
{
    HV *hv = new_hv();
    EXPECT_EQ(scalar(hv), "0");
    for (const char *k : {"a", "b", "c"})
        store(hv, k);
    EXPECT_EQ(scalar(hv), "3/8");
}

TEST_F(Hv, Ksplit)
{
    struct { IV want; STRLEN max; } cases[] = {{100, 127}, {64, 63}, {5, 7}, {8, 7}, {9, 15}};
    for (auto &c : cases) {
        HV *hv = new_hv();
        store(hv, "a");
        store(hv, "c");
        Zarn_hv_ksplit(hv, c.want);
        EXPECT_EQ(HvMAX(hv), c.max) << c.want;
        /* entries moved to their buckets in the new size */
        EXPECT_TRUE(fetch(hv, "a") && fetch(hv, "c"));
        U32 h;
        ZARN_HASH(h, "a", 1);
        ASSERT_NE(HvARRAY(hv)[h & HvMAX(hv)], nullptr);
        EXPECT_EQ(HvFILL(hv), 2u);
    }
}

TEST_F(Hv, StoreFetchExistsDelete)
{
    HV *hv = new_hv();
    SV *v = Zarn_newSViv(42);
    store(hv, "key", v);
    EXPECT_EQ(fetch(hv, "key"), v);
    EXPECT_TRUE(Zarn_hv_exists(hv, "key", 3));
    EXPECT_FALSE(Zarn_hv_exists(hv, "kez", 3));
    EXPECT_EQ(fetch(hv, "ke"), nullptr);

    /* a store over an existing key releases the old value */
    SvREFCNT_inc(v);
    store(hv, "key", Zarn_newSViv(7));
    EXPECT_EQ(SvREFCNT(v), 1u);
    SvREFCNT_dec(v);
    EXPECT_EQ(SvIVX(fetch(hv, "key")), 7);

    /* lvalue fetch creates the entry */
    SV **svp = Zarn_hv_fetch(hv, "new", 3, 1);
    ASSERT_NE(svp, nullptr);
    EXPECT_FALSE(SvOK(*svp));
    EXPECT_EQ(HvTOTALKEYS(hv), 2);

    SV *d = Zarn_hv_delete(hv, "key", 3, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(SvIVX(d), 7);
    EXPECT_TRUE(SvTEMP(d));
    EXPECT_EQ(Zarn_hv_delete(hv, "key", 3, 0), nullptr);
    EXPECT_EQ(Zarn_hv_delete(hv, "new", 3, G_DISCARD), nullptr);
    EXPECT_EQ(HvTOTALKEYS(hv), 0);
    EXPECT_EQ(HvFILL(hv), 0u);
}

TEST_F(Hv, KeysOfAnyBytes)
{
    HV *hv = new_hv();
    const std::string k1("a\0b", 3), k2("a\0c", 3), k3("a", 1), k4("\xff\xfe", 2);
    store(hv, k1, Zarn_newSViv(1));
    store(hv, k2, Zarn_newSViv(2));
    store(hv, k3, Zarn_newSViv(3));
    store(hv, k4, Zarn_newSViv(4));
    EXPECT_EQ(SvIVX(fetch(hv, k1)), 1);
    EXPECT_EQ(SvIVX(fetch(hv, k2)), 2);
    EXPECT_EQ(SvIVX(fetch(hv, k3)), 3);
    EXPECT_EQ(SvIVX(fetch(hv, k4)), 4);
    EXPECT_EQ(fetch(hv, std::string("a\0", 2)), nullptr);
    /* malformed UTF-8 given as a UTF-8 key stays as it is, never
     * matching the same bytes without the flag */
    const std::string bad("\xc3", 1);
    Zarn_hv_store(hv, bad.data(), -1, Zarn_newSViv(5), 0);
    EXPECT_NE(fetch(hv, bad, true), nullptr);
    EXPECT_EQ(fetch(hv, bad), nullptr);
}

TEST_F(Hv, Utf8KeysAreStoredDowngraded)
{
    HV *hv = new_hv();
    const std::string e_utf8("\xc3\xa9", 2), e_byte("\xe9", 1);
    Zarn_hv_store(hv, e_utf8.data(), -2, Zarn_newSViv(1), 0);
    HE *he = (HE *)Zarn_hv_common(hv, NULL, e_byte.data(), 1, 0, 0, NULL, 0);
    ASSERT_NE(he, nullptr);
    EXPECT_EQ(HeKLEN(he), 1);
    EXPECT_EQ(HeKFLAGS(he) & (HVhek_UTF8 | HVhek_WASUTF8), HVhek_WASUTF8);
    EXPECT_TRUE(HvHASKFLAGS(hv));
    EXPECT_NE(fetch(hv, e_utf8, true), nullptr);
    EXPECT_NE(fetch(hv, e_byte), nullptr);
    /* the key comes back as characters */
    SV *k = Zarn_hv_iterkeysv(he);
    EXPECT_TRUE(SvUTF8(k));
    EXPECT_EQ(ct_string(k), e_utf8);

    /* U+0100 cannot be downgraded: it stays UTF-8 and the same bytes
     * without the flag are another key */
    const std::string a_macron("\xc4\x80", 2);
    Zarn_hv_store(hv, a_macron.data(), -2, Zarn_newSViv(2), 0);
    EXPECT_NE(fetch(hv, a_macron, true), nullptr);
    EXPECT_EQ(fetch(hv, a_macron), nullptr);

    /* a key scalar in UTF-8 finds the downgraded key too */
    SV *ks = ct_pvn(e_utf8.data(), 2, true);
    EXPECT_TRUE(Zarn_hv_exists_ent(hv, ks, 0));
    EXPECT_NE(Zarn_hv_delete_ent(hv, ks, 0, 0), nullptr);
    EXPECT_EQ(fetch(hv, e_byte), nullptr);
}

TEST_F(Hv, SharedKeyTableCountsUses)
{
    const I32 before = HvTOTALKEYS(ZN_strtab);
    HV *h1 = new_hv();
    HV *h2 = new_hv();
    store(h1, "shared-key-1");
    store(h2, "shared-key-1");
    HE *e1 = (HE *)Zarn_hv_common(h1, NULL, "shared-key-1", 12, 0, 0, NULL, 0);
    HE *e2 = (HE *)Zarn_hv_common(h2, NULL, "shared-key-1", 12, 0, 0, NULL, 0);
    ASSERT_TRUE(e1 && e2);
    EXPECT_EQ(HeKEY_hek(e1), HeKEY_hek(e2));
    EXPECT_EQ(ct_hek_refcount(HeKEY_hek(e1)), 2u);
    EXPECT_EQ(HvTOTALKEYS(ZN_strtab), before + 1);

    /* a scalar made from the key counts one more use */
    SV *ks = Zarn_newSVhek(HeKEY_hek(e1));
    EXPECT_EQ(ct_hek_refcount(HeKEY_hek(e1)), 3u);
    EXPECT_TRUE(SvIsCOW_shared_hash(ks));
    /* and a lookup by it takes the stored hash and compares the address */
    EXPECT_EQ(Zarn_hv_fetch_ent(h2, ks, 0, 0), e2);
    SvREFCNT_dec(ks);

    Zarn_hv_delete(h1, "shared-key-1", 12, G_DISCARD);
    EXPECT_EQ(ct_hek_refcount(HeKEY_hek(e2)), 1u);
    Zarn_hv_delete(h2, "shared-key-1", 12, G_DISCARD);
    EXPECT_EQ(HvTOTALKEYS(ZN_strtab), before);

    /* the table refuses ordinary changes */
    std::string msg;
    EXPECT_TRUE(ct_croaks([&] { store(ZN_strtab, "x"); }, &msg));
    if (!msg.empty()) {
        EXPECT_EQ(msg.rfind("Cannot modify shared string table in hv_store", 0), 0u) << msg;
    }
}

TEST_F(Hv, ShareHekAndUnsharepvn)
{
    U32 h;
    const I32 before = HvTOTALKEYS(ZN_strtab);
    ZARN_HASH(h, "pvnkey", 6);
    HEK *a = Zarn_share_hek("pvnkey", 6, h);
    HEK *b = Zarn_share_hek("pvnkey", 6, h);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ct_hek_refcount(a), 2u);
    Zarn_unsharepvn("pvnkey", 6, h);
    EXPECT_EQ(ct_hek_refcount(a), 1u);
    Zarn_unshare_hek(a);
    EXPECT_EQ(HvTOTALKEYS(ZN_strtab), before);

    /* a negative length is a UTF-8 key, downgraded when it can be */
    ZARN_HASH(h, "\xe9", 1);
    HEK *c = Zarn_share_hek("\xc3\xa9", -2, h);
    EXPECT_EQ(HEK_LEN(c), 1);
    EXPECT_EQ(HEK_FLAGS(c), HVhek_WASUTF8);
    Zarn_unshare_hek(c);
    EXPECT_EQ(HvTOTALKEYS(ZN_strtab), before);
}

/* 16 keys whose hashes agree in their low 5 bits */
const char *const colliding[] = {"k33",  "k46",  "k51",  "k91",  "k218", "k271",
                                 "k286", "k335", "k338", "k361", "k460", "k465",
                                 "k514", "k606", "k607", "k677"};

TEST_F(Hv, LongChainSwitchesToRehashSeed)
{
    HV *hv = new_hv();
    for (int i = 0; i < 15; i++)
        store(hv, colliding[i]);
    /* grown by KEYS only: 8 then 16 buckets, one chain of 15 */
    EXPECT_EQ(HvMAX(hv), 15u);
    EXPECT_FALSE(HvREHASH(hv));
    EXPECT_EQ(HvFILL(hv), 1u);

    /* the 16th splits to 32 buckets, which still leaves a chain of 16 */
    store(hv, colliding[15]);
    EXPECT_TRUE(HvREHASH(hv));
    EXPECT_FALSE(HvSHAREKEYS(hv));
    EXPECT_EQ(HvMAX(hv), 31u);
    EXPECT_GT(HvFILL(hv), 1u);
    for (const char *k : colliding)
        EXPECT_NE(fetch(hv, k), nullptr) << k;
    HE *he = (HE *)Zarn_hv_common(hv, NULL, "k33", 3, 0, 0, NULL, 0);
    ASSERT_NE(he, nullptr);
    EXPECT_EQ(HeKFLAGS(he) & (HVhek_REHASH | HVhek_UNSHARED), HVhek_REHASH | HVhek_UNSHARED);
    U32 h;
    ZARN_HASH_INTERNAL(h, "k33", 3);
    EXPECT_EQ(HeHASH(he), h);
    /* keys added later are private and rehashed too */
    store(hv, "later");
    he = (HE *)Zarn_hv_common(hv, NULL, "later", 5, 0, 0, NULL, 0);
    ASSERT_NE(he, nullptr);
    EXPECT_TRUE(HeKFLAGS(he) & HVhek_UNSHARED);
    Zarn_hv_delete(hv, "k46", 3, G_DISCARD);
    EXPECT_EQ(fetch(hv, "k46"), nullptr);
    EXPECT_EQ(HvTOTALKEYS(hv), 16);
    /* emptying keeps the size but forgets the private seed */
    Zarn_hv_clear(hv);
    EXPECT_FALSE(HvREHASH(hv));
    EXPECT_EQ(HvMAX(hv), 31u);
}

TEST_F(Hv, ChainOfFifteenOthersSplitsBelowMax)
{
    /* 16 keys agreeing in their low 6 bits; 7 of them in the low 7 */
    static const char *const keys[] = {"k33",  "k51",  "k91",  "k271", "k335",  "k338",
                                       "k361", "k460", "k677", "k714", "k769",  "k865",
                                       "k1028", "k1037", "k1182", "k1227"};
    HV *hv = new_hv();
    Zarn_hv_ksplit(hv, 64);
    for (int i = 0; i < 15; i++)
        store(hv, keys[i]);
    EXPECT_EQ(HvMAX(hv), 63u);
    /* KEYS 16 <= MAX 63, but the chain already holds 15 others */
    store(hv, keys[15]);
    EXPECT_EQ(HvMAX(hv), 127u);
    EXPECT_EQ(HvFILL(hv), 2u);
    EXPECT_FALSE(HvREHASH(hv));   /* chains of 7 and 9 are short enough */
    for (const char *k : keys)
        EXPECT_NE(fetch(hv, k), nullptr) << k;
}

TEST_F(Hv, RestrictedHashPlaceholders)
{
    HV *hv = new_hv();
    store(hv, "a");
    store(hv, "k", Zarn_newSViv(9));
    SvREADONLY_on(fetch(hv, "k"));
    SvREADONLY_on(hv);
    std::string msg;
    const bool full = ct_full_messages();

    EXPECT_TRUE(ct_croaks([&] { fetch(hv, "x"); }, &msg));
    if (full) {
        EXPECT_EQ(msg.substr(0, msg.find(" at ")),
                  "Attempt to access disallowed key 'x' in a restricted hash");
    }
    EXPECT_TRUE(ct_croaks([&] { store(hv, "x"); }));
    EXPECT_FALSE(Zarn_hv_exists(hv, "x", 1));
    EXPECT_TRUE(ct_croaks([&] { Zarn_hv_delete(hv, "x", 1, 0); }, &msg));
    if (full) {
        EXPECT_EQ(msg.substr(0, msg.find(" at ")),
                  "Attempt to delete disallowed key 'x' from a restricted hash");
    }
    EXPECT_TRUE(ct_croaks([&] { Zarn_hv_delete(hv, "k", 1, 0); }, &msg));
    if (full) {
        EXPECT_EQ(msg.substr(0, msg.find(" at ")),
                  "Attempt to delete readonly key 'k' from a restricted hash");
    }

    /* delete leaves a placeholder: keys seen drop, KEYS does not */
    EXPECT_NE(Zarn_hv_delete(hv, "a", 1, 0), nullptr);
    EXPECT_EQ(HvTOTALKEYS(hv), 2);
    EXPECT_EQ(HvUSEDKEYS(hv), 1);
    EXPECT_EQ(Zarn_hv_placeholders_get(hv), 1);
    EXPECT_FALSE(Zarn_hv_exists(hv, "a", 1));
    EXPECT_EQ(fetch(hv, "a"), nullptr);   /* absent, and no croak */
    EXPECT_EQ(order(hv), (Keys{"k"}));
    EXPECT_EQ(Zarn_hv_iterinit(hv), 2);   /* KEYS with the placeholder */
    /* a known key may be stored again */
    store(hv, "a", Zarn_newSViv(3));
    EXPECT_EQ(Zarn_hv_placeholders_get(hv), 0);
    EXPECT_EQ(SvIVX(fetch(hv, "a")), 3);

    /* clearing keeps the keys as placeholders; the read-only value stops it */
    EXPECT_TRUE(ct_croaks([&] { Zarn_hv_clear(hv); }));
    SvREADONLY_off(fetch(hv, "k"));
    Zarn_hv_clear(hv);
    EXPECT_EQ(HvTOTALKEYS(hv), 2);
    EXPECT_EQ(HvUSEDKEYS(hv), 0);
    EXPECT_FALSE(Zarn_hv_exists(hv, "k", 1));
    store(hv, "k");
    EXPECT_TRUE(ct_croaks([&] { store(hv, "new"); }));

    /* an unrestricted hash drops its placeholders */
    SvREADONLY_off(hv);
    Zarn_hv_clear_placeholders(hv);
    EXPECT_EQ(HvTOTALKEYS(hv), 1);
    EXPECT_EQ(order(hv), (Keys{"k"}));
}

TEST_F(Hv, DeleteCurrentEntryDuringIteration)
{
    HV *hv = new_hv();
    for (const char *k : {"e", "c", "a", "g", "b", "d", "f"})
        store(hv, k);
    const Keys all = order(hv);
    ASSERT_EQ(all, (Keys{"e", "c", "a", "b", "g", "d", "f"}));
    Keys seen;
    HE *he;
    Zarn_hv_iterinit(hv);
    while ((he = Zarn_hv_iternext(hv))) {
        std::string k(HeKEY(he), HeKLEN(he));
        seen.push_back(k);
        Zarn_hv_delete(hv, k.data(), (I32)k.size(), G_DISCARD);
        if (k == all[2]) {
            /* the deleted entry waits for the iterator to move on */
            EXPECT_TRUE(HvLAZYDEL(hv));
        }
    }
    EXPECT_EQ(seen, all);
    EXPECT_EQ(HvTOTALKEYS(hv), 0);
    EXPECT_FALSE(HvLAZYDEL(hv));

    /* a restart frees a lazily deleted entry too */
    store(hv, "x");
    store(hv, "y");
    Zarn_hv_iterinit(hv);
    he = Zarn_hv_iternext(hv);
    std::string k(HeKEY(he), HeKLEN(he));
    SV *v = Zarn_hv_delete(hv, k.data(), (I32)k.size(), 0);
    EXPECT_NE(v, nullptr);
    EXPECT_TRUE(HvLAZYDEL(hv));
    Zarn_hv_iterinit(hv);
    EXPECT_FALSE(HvLAZYDEL(hv));
    EXPECT_EQ(order(hv).size(), 1u);
}

TEST_F(Hv, IteratorApi)
{
    HV *hv = new_hv();
    EXPECT_FALSE(SvOOK(hv));
    EXPECT_EQ(Zarn_hv_iternext(hv), nullptr);   /* sets the iterator up */
    EXPECT_TRUE(SvOOK(hv));
    EXPECT_EQ(*Zarn_hv_riter_p(hv), -1);
    store(hv, "a", Zarn_newSViv(5));
    char *key;
    I32 len;
    Zarn_hv_iterinit(hv);
    SV *v = Zarn_hv_iternextsv(hv, &key, &len);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(key, len), "a");
    EXPECT_EQ(SvIVX(v), 5);
    EXPECT_EQ(Zarn_hv_iternextsv(hv, &key, &len), nullptr);
    EXPECT_EQ(*Zarn_hv_riter_p(hv), -1);

    /* setters make the auxiliary record only for non-default values */
    HV *h2 = new_hv();
    Zarn_hv_riter_set(h2, -1);
    Zarn_hv_eiter_set(h2, NULL);
    EXPECT_FALSE(SvOOK(h2));
    Zarn_hv_riter_set(h2, 3);
    EXPECT_TRUE(SvOOK(h2));
    EXPECT_EQ(*Zarn_hv_riter_p(h2), 3);
    EXPECT_TRUE(ct_croaks([] { Zarn_hv_iterinit(NULL); }));
}

TEST_F(Hv, ClearKeepsSizeUndefResets)
{
    HV *hv = new_hv();
    Zarn_hv_ksplit(hv, 64);
    for (int i = 0; i < 20; i++)
        store(hv, "key" + std::to_string(i));
    Zarn_hv_iterinit(hv);
    Zarn_hv_clear(hv);
    EXPECT_EQ(HvMAX(hv), 63u);
    EXPECT_EQ(HvTOTALKEYS(hv), 0);
    EXPECT_EQ(HvFILL(hv), 0u);
    EXPECT_NE(HvARRAY(hv), nullptr);
    EXPECT_EQ(order(hv).size(), 0u);
    store(hv, "again");
    EXPECT_EQ(order(hv), (Keys{"again"}));

    Zarn_hv_undef(hv);
    EXPECT_EQ(HvMAX(hv), 7u);
    EXPECT_EQ(HvARRAY(hv), nullptr);
    EXPECT_FALSE(SvOOK(hv));
    store(hv, "b");
    EXPECT_NE(fetch(hv, "b"), nullptr);
    Zarn_hv_clear(NULL);
    Zarn_hv_undef(NULL);
    EXPECT_EQ(Zarn_hv_common(NULL, NULL, "a", 1, 0, 0, NULL, 0), nullptr);
}

TEST_F(Hv, CopyKeepsChainOrderAndSharesImmortals)
{
    HV *hv = new_hv();
    for (const char *k : {"a", "b", "c", "d", "e", "f", "g", "h"})
        store(hv, k, Zarn_newSViv(k[0]));
    store(hv, "u", &ZN_sv_undef);
    HV *copy = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHVhv(hv));
    EXPECT_EQ(order(copy), order(hv));
    EXPECT_EQ(HvMAX(copy), HvMAX(hv));
    EXPECT_EQ(HvFILL(copy), HvFILL(hv));
    EXPECT_EQ(fetch(copy, "u"), &ZN_sv_undef);
    SV *a = fetch(copy, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, fetch(hv, "a"));
    EXPECT_EQ(SvIVX(a), 'a');
    HE *e1 = (HE *)Zarn_hv_common(hv, NULL, "a", 1, 0, 0, NULL, 0);
    HE *e2 = (HE *)Zarn_hv_common(copy, NULL, "a", 1, 0, 0, NULL, 0);
    EXPECT_EQ(HeKEY_hek(e1), HeKEY_hek(e2));

    /* an empty or absent source gives an empty hash */
    HV *empty = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHVhv(NULL));
    EXPECT_EQ(HvTOTALKEYS(empty), 0);
}

TEST_F(Hv, CopyOfRehashedHashStillFindsItsKeys)
{
    HV *hv = new_hv();
    for (const char *k : colliding)
        store(hv, k);
    ASSERT_TRUE(HvREHASH(hv));
    HV *copy = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHVhv(hv));
    for (const char *k : colliding)
        EXPECT_NE(fetch(copy, k), nullptr) << k;
    EXPECT_TRUE(HvREHASH(copy));
    EXPECT_FALSE(HvSHAREKEYS(copy));
}

TEST_F(Hv, StoreTakesTheNewKeyFlags)
{
    HV *hv = new_hv();
    Zarn_hv_store(hv, "\xe9", 1, Zarn_newSViv(1), 0);
    HE *he = (HE *)Zarn_hv_common(hv, NULL, "\xe9", 1, 0, 0, NULL, 0);
    ASSERT_NE(he, nullptr);
    EXPECT_EQ(HeKFLAGS(he), 0);
    /* the same key given as UTF-8: an assignment records WASUTF8 */
    Zarn_hv_store(hv, "\xc3\xa9", -2, Zarn_newSViv(2), 0);
    EXPECT_EQ(HvTOTALKEYS(hv), 1);
    EXPECT_EQ(HeKFLAGS(he), HVhek_WASUTF8);
    EXPECT_TRUE(SvUTF8(Zarn_hv_iterkeysv(he)));
    Zarn_hv_store(hv, "\xe9", 1, Zarn_newSViv(3), 0);
    EXPECT_EQ(HeKFLAGS(he), 0);
    EXPECT_EQ(SvIVX(HeVAL(he)), 3);
}

TEST_F(Hv, MagicalSourceIsCopiedByIteration)
{
    HV *hv = new_hv();
    Zarn_hv_ksplit(hv, 64);
    for (const char *k : {"a", "b", "c"})
        store(hv, k, Zarn_newSViv(k[0]));
    Zarn_sv_magic((SV *)hv, NULL, ZARN_MAGIC_ext, NULL, 0);
    ASSERT_TRUE(SvMAGICAL(hv));
    Zarn_hv_iterinit(hv);
    HE *cur = Zarn_hv_iternext(hv);
    HV *copy = (HV *)Zarn_sv_2mortal((SV *)Zarn_newHVhv(hv));
    /* 64 buckets for 3 keys halve while MAX+1 >= 2 * FILL: down to 4 */
    EXPECT_EQ(HvMAX(copy), 3u);
    EXPECT_EQ(HvTOTALKEYS(copy), 3);
    EXPECT_EQ(SvIVX(fetch(copy, "b")), 'b');
    /* the source's iterator is where it was */
    EXPECT_EQ(HvEITER_get(hv), cur);
}

TEST_F(Hv, CopyOfHintsHash)
{
    HV *empty = (HV *)Zarn_sv_2mortal((SV *)Zarn_hv_copy_hints_hv(NULL));
    EXPECT_NE(Zarn_mg_find((SV *)empty, ZARN_MAGIC_hints), nullptr);
    HV *hv = new_hv();
    store(hv, "strict", Zarn_newSViv(2));
    HV *copy = (HV *)Zarn_sv_2mortal((SV *)Zarn_hv_copy_hints_hv(hv));
    EXPECT_NE(Zarn_mg_find((SV *)copy, ZARN_MAGIC_hints), nullptr);
    SV *v = fetch(copy, "strict");
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v, fetch(hv, "strict"));
    EXPECT_EQ(SvIV(v), 2);
    EXPECT_NE(Zarn_mg_find(v, ZARN_MAGIC_hintselem), nullptr);
}

TEST_F(Hv, StashNameLivesInTheAuxiliaryRecord)
{
    const I32 before = HvTOTALKEYS(ZN_strtab);
    HV *hv = new_hv();
    Zarn_hv_name_set(hv, NULL, 0, 0);
    EXPECT_FALSE(SvOOK(hv));   /* no record for no name */
    Zarn_hv_name_set(hv, "Some::Pkg", 9, 0);
    ASSERT_TRUE(SvOOK(hv));
    EXPECT_STREQ(HvNAME_get(hv), "Some::Pkg");
    store(hv, "x", Zarn_newSViv(1));
    /* clearing keeps the name, undef drops it */
    Zarn_hv_clear(hv);
    EXPECT_STREQ(HvNAME_get(hv), "Some::Pkg");
    store(hv, "y", Zarn_newSViv(1));
    Zarn_hv_undef(hv);
    EXPECT_EQ(HvNAME_get(hv), nullptr);
    /* the linearisation made on the way is a temporary until then */
    FREETMPS;
    EXPECT_EQ(HvTOTALKEYS(ZN_strtab), before);
}

/* Random stores, fetches and deletes of keys of any bytes, as bytes or
 * as UTF-8 (malformed included), against a model keyed by the form the
 * hash stores: downgraded when possible. */
TEST_F(Hv, RandomOperationsMatchAModel)
{
    HV *hv = Zarn_newHV();   /* not mortal: temporaries are freed below */
    std::map<std::pair<std::string, bool>, IV> model;
    unsigned seed = 12345;
    auto rnd = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    static const unsigned char alphabet[] = {'a', 'b', 0, 0xc3, 0xa9, 0xc4, 0x80, 0xff, 0x80};
    for (int op = 0; op < 20000; op++) {
        std::string key;
        const unsigned len = rnd(5);
        for (unsigned i = 0; i < len; i++)
            key += (char)alphabet[rnd(sizeof alphabet)];
        const bool utf8 = rnd(2);
        STRLEN clen = key.size();
        bool cutf8 = utf8;
        U8 *down = Zarn_bytes_from_utf8((const U8 *)key.data(), &clen, &cutf8);
        std::pair<std::string, bool> canon(std::string((char *)down, clen), cutf8);
        if ((char *)down != key.data())
            Safefree(down);
        const I32 klen = utf8 ? -(I32)key.size() : (I32)key.size();
        switch (rnd(3)) {
        case 0: {
            const IV v = op;
            Zarn_hv_store(hv, key.data(), klen, Zarn_newSViv(v), 0);
            model[canon] = v;
            break;
        }
        case 1: {
            SV **svp = Zarn_hv_fetch(hv, key.data(), klen, 0);
            auto it = model.find(canon);
            ASSERT_EQ(svp != nullptr, it != model.end()) << op;
            if (svp) {
                ASSERT_EQ(SvIVX(*svp), it->second) << op;
            }
            break;
        }
        default: {
            SV *d = Zarn_hv_delete(hv, key.data(), klen, 0);
            ASSERT_EQ(d != nullptr, model.erase(canon) == 1) << op;
            break;
        }
        }
        ASSERT_EQ((size_t)HvTOTALKEYS(hv), model.size());
        if (op % 1000 == 999)
            FREETMPS;
    }
    EXPECT_EQ(order(hv).size(), model.size());
    SvREFCNT_dec(hv);
}

TEST_F(Hv, TiedFetchGivesProxiesFromASparePool)
{
    HV *hv = Zarn_newHV();
    SV *obj = Zarn_sv_2mortal(Zarn_newRV_noinc((SV *)Zarn_newHV()));
    Zarn_sv_magic((SV *)hv, obj, ZARN_MAGIC_tied, NULL, 0);
    ASSERT_TRUE(SvRMAGICAL(hv));
    HE *first;
    {
        ENTER;
        SAVETMPS;
        first = (HE *)Zarn_hv_common(hv, NULL, "k", 1, 0, 0, NULL, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(HeKLEN(first), HEf_SVKEY);
        EXPECT_EQ(ct_string(HeKEY_sv(first)), "k");
        SV *proxy = HeVAL(first);
        EXPECT_EQ(SvTYPE(proxy), SVt_PVLV);
        EXPECT_EQ(LvTYPE(proxy), 'T');
        EXPECT_NE(Zarn_mg_find(proxy, ZARN_MAGIC_tiedelem), nullptr);
        EXPECT_EQ(HvARRAY(hv), nullptr);   /* the buckets are not used */
        FREETMPS;
        LEAVE;
    }
    /* the proxy is gone: its entry waits in the pool for the next fetch */
    EXPECT_EQ(ZN_hv_fetch_ent_mh, first);
    HE *second = (HE *)Zarn_hv_common(hv, NULL, "j", 1, 0, 0, NULL, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(ct_string(HeKEY_sv(second)), "j");
    SvREFCNT_dec(hv);
}

/* ---- hints chain ---- */

struct refcounted_he *he_store(struct refcounted_he *chain, const char *k, SV *v)
{
    return Zarn_refcounted_he_new(chain, ct_pv(k), v);
}

SV *he_fetch(struct refcounted_he *chain, const char *k)
{
    return Zarn_refcounted_he_fetch(chain, NULL, k, strlen(k), 0, 0);
}

TEST_F(Hv, HintsChainNewestFirst)
{
    struct refcounted_he *c = he_store(NULL, "a", ct_pv("one"));
    c = he_store(c, "b", Zarn_sv_2mortal(Zarn_newSViv(-2)));
    c = he_store(c, "a", ct_pv("three"));
    c = he_store(c, "u", Zarn_sv_2mortal(Zarn_newSVuv(0x80000000u)));
    c = he_store(c, "n", &ZN_sv_undef);
    EXPECT_EQ(ct_string(he_fetch(c, "a")), "three");
    EXPECT_EQ(SvIVX(he_fetch(c, "b")), -2);
    SV *u = he_fetch(c, "u");
    EXPECT_TRUE(SvIsUV(u));
    EXPECT_EQ(SvUVX(u), 0x80000000u);
    EXPECT_FALSE(SvOK(he_fetch(c, "n")));
    EXPECT_EQ(he_fetch(c, "zz"), &ZN_sv_placeholder);
    EXPECT_EQ(he_fetch(NULL, "a"), &ZN_sv_placeholder);

    /* a string value borrows the node's bytes and is read-only */
    SV *s = he_fetch(c, "a");
    EXPECT_EQ(SvLEN(s), 0u);
    EXPECT_TRUE(SvREADONLY(s));
    EXPECT_TRUE(ct_croaks([&] { Zarn_sv_setpvn(s, "x", 1); }));

    HV *hv = (HV *)Zarn_sv_2mortal((SV *)Zarn_refcounted_he_chain_2hv(c));
    EXPECT_EQ(HvTOTALKEYS(hv), 4);
    EXPECT_EQ(ct_string(fetch(hv, "a")), "three");
    EXPECT_TRUE(HvHASKFLAGS(hv));
    Zarn_refcounted_he_free(c);
}

TEST_F(Hv, HintsChainDeletionHidesOlderValues)
{
    struct refcounted_he *c = he_store(NULL, "x", ct_pv("old"));
    c = he_store(c, "y", ct_pv("kept"));
    c = he_store(c, "x", &ZN_sv_placeholder);
    EXPECT_EQ(he_fetch(c, "x"), &ZN_sv_placeholder);
    HV *hv = (HV *)Zarn_sv_2mortal((SV *)Zarn_refcounted_he_chain_2hv(c));
    EXPECT_EQ(HvTOTALKEYS(hv), 1);
    EXPECT_EQ(fetch(hv, "x"), nullptr);
    EXPECT_EQ(order(hv), (Keys{"y"}));
    Zarn_refcounted_he_free(c);
}

TEST_F(Hv, HintsChainUtf8Keys)
{
    /* a UTF-8 key that downgrades is stored as bytes with WASUTF8; a
     * fetch must give the same UTF-8 state */
    SV *k = ct_pvn("\xc3\xa9", 2, true);
    struct refcounted_he *c = Zarn_refcounted_he_new(NULL, k, ct_pv("v"));
    EXPECT_EQ(HEK_FLAGS(c->refcounted_he_hek) & (HVhek_UTF8 | HVhek_WASUTF8), HVhek_WASUTF8);
    EXPECT_EQ(Zarn_refcounted_he_fetch(c, NULL, "\xc3\xa9", 2, HVhek_UTF8, 0),
              &ZN_sv_placeholder);
    EXPECT_EQ(ct_string(Zarn_refcounted_he_fetch(c, NULL, "\xe9", 1, 0, 0)), "v");
    /* a UTF-8 value keeps its flag */
    struct refcounted_he *c2 = Zarn_refcounted_he_new(c, ct_pv("w"), ct_pvn("\xc4\x80", 2, true));
    EXPECT_TRUE(SvUTF8(he_fetch(c2, "w")));
    Zarn_refcounted_he_free(c2);
}

TEST_F(Hv, HintsChainSharedAndFreed)
{
    const I32 before = HvTOTALKEYS(ZN_strtab);
    struct refcounted_he *c = he_store(NULL, "only-here", ct_pv("1"));
    c = Zarn_store_cop_label(c, "LOOP");
    /* two statements share the chain */
    c->refcounted_he_refcnt++;
    Zarn_refcounted_he_free(c);
    EXPECT_EQ(ct_string(he_fetch(c, "only-here")), "1");
    Zarn_refcounted_he_free(c);
    EXPECT_EQ(HvTOTALKEYS(ZN_strtab), before);
}

TEST_F(Hv, CopLabels)
{
    struct refcounted_he *c = Zarn_store_cop_label(NULL, "OUTER");
    STRLEN len;
    U32 flags = 99;
    const char *l = Zarn_fetch_cop_label(c, &len, &flags);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::string(l, len), "OUTER");
    EXPECT_EQ(flags, 0u);
    EXPECT_NE(Zarn_fetch_cop_label(c, NULL, NULL), nullptr);
    /* only the head node counts */
    struct refcounted_he *c2 = he_store(c, "h", ct_pv("v"));
    EXPECT_EQ(Zarn_fetch_cop_label(c2, &len, &flags), nullptr);
    /* a ":" key in %^H with a number is no label */
    struct refcounted_he *c3 = he_store(c2, ":", Zarn_sv_2mortal(Zarn_newSViv(1)));
    EXPECT_EQ(Zarn_fetch_cop_label(c3, &len, &flags), nullptr);
    EXPECT_EQ(Zarn_fetch_cop_label(NULL, &len, &flags), nullptr);
    Zarn_refcounted_he_free(c3);
}

} // namespace
