// The sort engine: stability, run detection costs, work-area sizes and
// the quicksort modes, on integer values tagged with their input position.
#include "test_foundation_support.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <vector>

// Runs the sort routines over generated integer keys and checks the outcome against the standard
// library. The stability tests turn a key list from pattern() into scalars with make(), sort the
// pointer array in place and read it back with seen(), which pairs each key with its input
// position, so two equal keys that changed places no longer match expect(). This counter is shared
// by all sorts that go through cmp_key, nested ones included, so a test that measures cost resets
// it right before the sort.
static long g_compares;

static I32 cmp_key(SV *a, SV *b)
{
    ++g_compares;
    const IV x = SvIVX(a), y = SvIVX(b);
    // Two comparisons instead of x - y, because the difference of two far-apart keys could
    // overflow IV and come out with the wrong sign.
    return x < y ? -1 : x > y ? 1 : 0;
}

class Sort : public ::testing::Test {
protected:
    void SetUp() override { zn_boot(); g_compares = 0; }
    void TearDown() override
    {
        // The sort only reorders the caller's pointer array, so this separate list still holds the
        // one reference per scalar that make() created.
        for (SV *sv : owned)
            SvREFCNT_dec(sv);
    }
    // values with keys k[i], remembering their input positions
    std::vector<SV *> make(const std::vector<IV> &keys)
    {
        std::vector<SV *> v;
        for (size_t i = 0; i < keys.size(); i++) {
            SV *sv = Zarn_newSViv(keys[i]);
            // An address can serve as the map key because make() keeps its scalars alive until
            // TearDown, so no two inputs of a test share one.
            pos[sv] = (int)i;
            owned.push_back(sv);
            v.push_back(sv);
        }
        return v;
    }
    std::vector<std::pair<IV, int>> seen(const std::vector<SV *> &v)
    {
        std::vector<std::pair<IV, int>> r;
        for (SV *sv : v)
            r.push_back({SvIVX(sv), pos[sv]});
        return r;
    }
    // what a stable sort must give
    static std::vector<std::pair<IV, int>> expect(const std::vector<IV> &keys, bool desc)
    {
        std::vector<std::pair<IV, int>> r;
        for (size_t i = 0; i < keys.size(); i++)
            r.push_back({keys[i], (int)i});
        // Descending order uses > on the keys rather than reversing an ascending result, which
        // would also reverse ties: keys 2, 1, 2 must give (2,0), (2,2), (1,1).
        std::stable_sort(r.begin(), r.end(), [desc](auto &a, auto &b) {
            return desc ? a.first > b.first : a.first < b.first;
        });
        return r;
    }
    std::vector<SV *> owned;
    std::map<SV *, int> pos;
};

static std::vector<IV> pattern(int kind, int n)
{
    std::vector<IV> k;
    // The fixed seed gives the same keys on each call, so a failure reported by kind and n can be
    // repeated. The unsigned arithmetic wraps without undefined behaviour.
    unsigned seed = 12345;
    for (int i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        switch (kind) {
        case 0: k.push_back(i); break;                       // sorted
        case 1: k.push_back(n - i); break;                   // reversed
        case 2: k.push_back((seed >> 16) % 7); break;        // many equal keys
        case 3: k.push_back((seed >> 8) % 100000); break;    // random
        // Blocks of 20 alternate: i from 0 to 19 climbs 0 to 19, then i from 20 to 39 falls from
        // 100 to 81.
        case 4: k.push_back((i / 20) % 2 ? 100 - i % 20 : i % 20); break; // saw teeth
        }
    }
    return k;
}

TEST_F(Sort, MergeSortIsStableAscendingAndDescending)
{
    for (int kind = 0; kind < 5; kind++) {
        for (int n : {0, 1, 2, 3, 15, 16, 17, 33, 200, 201, 1000, 5000}) {
            for (U32 flags : {0u, (U32)SORT_FLAG_DESCENDING}) {
                std::vector<IV> keys = pattern(kind, n);
                std::vector<SV *> v = make(keys);
                // For n = 0 the vector's data() may be null, so the count alone must keep the sort
                // away from it.
                Zarn_sortsv_flags(v.data(), v.size(), cmp_key, flags);
                EXPECT_EQ(seen(v), expect(keys, flags != 0))
                    << "kind " << kind << " n " << n << " flags " << flags;
            }
        }
    }
}

TEST_F(Sort, StableQuicksortKeepsEqualKeysInOrder)
{
    for (int kind = 0; kind < 5; kind++) {
        for (int n : {0, 1, 2, 7, 200, 201, 300, 3000}) {
            for (U32 desc : {0u, (U32)SORT_FLAG_DESCENDING}) {
                std::vector<IV> keys = pattern(kind, n);
                std::vector<SV *> v = make(keys);
                Zarn_sortsv_flags(v.data(), v.size(), cmp_key,
                                  SORT_FLAG_QUICKSORT | SORT_FLAG_STABLE | desc);
                EXPECT_EQ(seen(v), expect(keys, desc != 0)) << kind << " " << n;
            }
        }
    }
}

TEST_F(Sort, PlainQuicksortOrdersKeys)
{
    for (int kind = 0; kind < 5; kind++) {
        for (int n : {2, 6, 7, 255, 256, 4000}) {
            std::vector<IV> keys = pattern(kind, n);
            std::vector<SV *> v = make(keys);
            Zarn_sortsv_flags(v.data(), v.size(), cmp_key, SORT_FLAG_QUICKSORT);
            // Only keys are compared here: without SORT_FLAG_STABLE, equal keys may end up in any
            // order, so positions would prove nothing.
            std::vector<IV> got, want = keys;
            for (SV *sv : v)
                got.push_back(SvIVX(sv));
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want) << kind << " " << n;
        }
    }
}

TEST_F(Sort, RunsCostOneComparisonPerElement)
{
    for (int kind : {0, 1}) {
        std::vector<SV *> v = make(pattern(kind, 1000));
        g_compares = 0;
        Zarn_sortsv(v.data(), v.size(), cmp_key);
        // Proving 1000 elements to be one run takes 999 comparisons of neighbours, so the limit
        // leaves room for just one more.
        EXPECT_LE(g_compares, 1000) << kind;
        EXPECT_EQ(SvIVX(v[0]) <= SvIVX(v[999]), true);
    }
    // no comparison at all for 0 or 1 element
    std::vector<SV *> one = make({5});
    g_compares = 0;
    Zarn_sortsv(one.data(), 1, cmp_key);
    Zarn_sortsv(one.data(), 0, cmp_key);
    EXPECT_EQ(g_compares, 0);
}

// a comparison that sorts again inside itself sees its own comparator
static I32 cmp_nested(SV *a, SV *b)
{
    // Each outer comparison runs this whole inner sort and frees its three scalars again, so the
    // nesting happens many times within one outer sort.
    SV *inner[3] = {Zarn_newSViv(3), Zarn_newSViv(1), Zarn_newSViv(2)};
    Zarn_sortsv_flags(inner, 3, cmp_key, SORT_FLAG_DESCENDING);
    EXPECT_EQ(SvIVX(inner[0]), 3);
    EXPECT_EQ(SvIVX(inner[2]), 1);
    for (SV *sv : inner)
        SvREFCNT_dec(sv);
    return cmp_key(a, b);
}

TEST_F(Sort, NestedDescendingSortsRestoreTheRealComparison)
{
    std::vector<IV> keys = pattern(3, 50);
    std::vector<SV *> v = make(keys);
    Zarn_sortsv_flags(v.data(), v.size(), cmp_nested, SORT_FLAG_DESCENDING);
    EXPECT_EQ(seen(v), expect(keys, true));
    // Both levels have returned by now, so neither the inner nor the outer descending sort may
    // leave its comparator behind.
    EXPECT_EQ(ZN_sort_RealCmp, nullptr);
}
