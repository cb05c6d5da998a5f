// Memory wrappers, string copies and pointer tables.
#include "test_foundation_support.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace {

class Util : public ::testing::Test {
protected:
    void SetUp() override { zn_boot(); }
};

bool exited_nonzero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

TEST_F(Util, SafeWrappersEdgeSizes)
{
    char *p = (char *)Zarn_safesysmalloc(0);
    ASSERT_NE(p, nullptr);
    p[0] = 'x';                        // one usable byte
    EXPECT_EQ(Zarn_safesysrealloc(p, 0), nullptr);   // freed

    char *q = (char *)Zarn_safesysrealloc(nullptr, 32);
    ASSERT_NE(q, nullptr);
    memset(q, 'y', 32);
    q = (char *)Zarn_safesysrealloc(q, 64);
    EXPECT_EQ(q[31], 'y');
    Zarn_safesysfree(q);
    Zarn_safesysfree(nullptr);

    // count 0 allocates one element, size 0 one byte; both zeroed
    unsigned char *c0 = (unsigned char *)Zarn_safesyscalloc(0, 8);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(c0[i], 0);
    unsigned char *c1 = (unsigned char *)Zarn_safesyscalloc(8, 0);
    EXPECT_EQ(c1[0], 0);
    Zarn_safesysfree(c0);
    Zarn_safesysfree(c1);
}

// Buffers from the small pools, at every size around their classes: each
// holds its whole size apart from its neighbours, keeps its bytes when
// it grows (within its class, into a larger one, out of the pools) and
// when it shrinks, and is taken again once freed.
TEST_F(Util, SmallPoolBuffersAtEverySize)
{
    std::vector<char *> live;
    for (MEM_SIZE n = 1; n <= ZN_POOL_MAX + 40; n++) {
        char *const p = (char *)Zarn_small_malloc(n);
        ASSERT_NE(p, nullptr);
        memset(p, (int)(n & 0x7F), n);
        live.push_back(p);
    }
    for (MEM_SIZE n = 1; n <= ZN_POOL_MAX + 40; n++) {
        char *const p = live[n - 1];
        for (MEM_SIZE i = 0; i < n; i++)
            ASSERT_EQ(p[i], (char)(n & 0x7F)) << n << " at " << i;
    }
    for (MEM_SIZE n : {8u, 60u, 64u, 65u, 80u, 81u, 200u, 255u, 256u}) {
        char *p = (char *)Zarn_small_malloc(n);
        for (MEM_SIZE i = 0; i < n; i++)
            p[i] = (char)i;
        for (MEM_SIZE m : {n + 1, n + 16, 2 * n + 7, (MEM_SIZE)ZN_POOL_MAX + 100}) {
            p = (char *)Zarn_safesysrealloc(p, m);
            ASSERT_NE(p, nullptr);
            for (MEM_SIZE i = 0; i < n; i++)
                ASSERT_EQ(p[i], (char)i) << n << " grown to " << m;
        }
        p = (char *)Zarn_safesysrealloc(p, n / 2 + 1);
        for (MEM_SIZE i = 0; i < n / 2 + 1; i++)
            ASSERT_EQ(p[i], (char)i) << n << " shrunk";
        Zarn_safesysfree(p);
    }
    for (char *p : live)
        Zarn_safesysfree(p);
#if ZN_SMALL_POOL
    // a freed pool buffer is the next one of its class
    char *const a = (char *)Zarn_small_malloc(100);
    Zarn_safesysfree(a);
    EXPECT_EQ(Zarn_small_malloc(97), a);
    Zarn_safesysfree(a);
#endif
}

TEST_F(Util, CallocOverflowCroaksMemoryWrap)
{
    EXPECT_EXIT({
        Zarn_safesyscalloc(65536, 65536);
        exit(0);
    }, exited_nonzero, "panic: memory wrap");
    EXPECT_EXIT({
        I32 *v;
        Newx(v, 0x40000000, I32);      // 4 GB in bytes: refused before allocating
        (void)v;
        exit(0);
    }, exited_nonzero, "panic: memory wrap");
}

TEST_F(Util, Copies)
{
    char *a = Zarn_savepv("abc");
    EXPECT_STREQ(a, "abc");
    EXPECT_EQ(Zarn_savepv(nullptr), nullptr);
    char *z = Zarn_savepvn(nullptr, 3);
    EXPECT_EQ(memcmp(z, "\0\0\0\0", 4), 0);
    char *n = Zarn_savepvn("a\0bcdef", 3);
    EXPECT_EQ(memcmp(n, "a\0b\0", 4), 0);
    char *s = Zarn_savesharedpvn("xyz", 2);
    EXPECT_STREQ(s, "xy");
    char *t = Zarn_savesharedpv("shared");
    EXPECT_STREQ(t, "shared");
    EXPECT_EQ(Zarn_savesharedpv(nullptr), nullptr);
    SV *sv = Zarn_newSVpvn("sv\0text", 7);
    char *v = Zarn_savesvpv(sv);
    EXPECT_EQ(memcmp(v, "sv\0text\0", 8), 0);
    Safefree(a);
    Safefree(z);
    Safefree(n);
    Safefree(v);
    free(s);
    free(t);
    SvREFCNT_dec(sv);
}

// A failed allocation writes exactly the 15 bytes and exits 1.  Run in a
// child with a small address space; the sanitizer cannot run that way.
std::string run_out_of_memory(bool nomemok, int *status)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        Zarn_ZarnIO_stderr();          // the handle exists before memory runs out
        struct rlimit rl = {256u << 20, 256u << 20};
        setrlimit(RLIMIT_AS, &rl);
        ZN_nomemok = nomemok;
        void *p = Zarn_safesysmalloc(1024u << 20);
        _exit(p == nullptr ? 42 : 43);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, (size_t)got);
    close(fds[0]);
    waitpid(pid, status, 0);
    return out;
}

TEST_F(Util, OutOfMemoryWritesTheMessageAndExits1)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs an address-space limit";
#else
    int status = 0;
    EXPECT_EQ(run_out_of_memory(false, &status), std::string("Out of memory!\n", 15));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);

    // with ZN_nomemok the caller gets null instead
    EXPECT_EQ(run_out_of_memory(true, &status), "");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
#endif
}

// ---- pointer tables ----

void *fake(UV n) { return INT2PTR(void *, n); }

TEST_F(Util, PointerTableStoreFetchAndClear)
{
    PTR_TBL_t *t = Zarn_ptr_table_new();
    EXPECT_EQ(t->tbl_max, 511u);
    EXPECT_EQ(t->tbl_items, 0u);
    EXPECT_EQ(Zarn_ptr_table_fetch(t, fake(0x1000)), nullptr);

    Zarn_ptr_table_store(t, fake(0x1000), fake(1));
    Zarn_ptr_table_store(t, fake(0x1000), fake(2));
    EXPECT_EQ(t->tbl_items, 1u);
    EXPECT_EQ(Zarn_ptr_table_fetch(t, fake(0x1000)), fake(2));

    // the low three bits are ignored: these share a bucket
    Zarn_ptr_table_store(t, fake(0x1001), fake(3));
    const UV b = ((0x1000 >> 3) ^ (0x1000 >> 10) ^ (0x1000 >> 20)) & t->tbl_max;
    ASSERT_NE(t->tbl_ary[b], nullptr);
    EXPECT_NE(t->tbl_ary[b]->next, nullptr);
    EXPECT_EQ(Zarn_ptr_table_fetch(t, fake(0x1001)), fake(3));

    Zarn_ptr_table_clear(t);
    EXPECT_EQ(t->tbl_items, 0u);
    EXPECT_EQ(t->tbl_max, 511u);
    EXPECT_EQ(Zarn_ptr_table_fetch(t, fake(0x1000)), nullptr);
    EXPECT_NE(ZN_body_roots[SVt_IV], nullptr);   // entries went back to their arena
    Zarn_ptr_table_free(t);
    Zarn_ptr_table_clear(nullptr);
    Zarn_ptr_table_free(nullptr);
}

TEST_F(Util, PointerTableSplitsOnlyOnACollisionAboveTheLoad)
{
    PTR_TBL_t *t = Zarn_ptr_table_new();
    // keys i << 3 for i < 512 land in 512 distinct buckets
    for (UV i = 0; i < 512; i++)
        Zarn_ptr_table_store(t, fake(i << 3), fake(i + 1));
    EXPECT_EQ(t->tbl_items, 512u);
    EXPECT_EQ(t->tbl_max, 511u);

    Zarn_ptr_table_store(t, fake((UV)1 << 3 | 1), fake(9999));   // collides
    EXPECT_EQ(t->tbl_max, 1023u);
    for (UV i = 0; i < 512; i++)
        ASSERT_EQ(Zarn_ptr_table_fetch(t, fake(i << 3)), fake(i + 1));
    EXPECT_EQ(Zarn_ptr_table_fetch(t, fake((UV)1 << 3 | 1)), fake(9999));
    // every entry sits in the bucket its hash names under the new mask
    for (UV i = 0; i <= t->tbl_max; i++)
        for (PTR_TBL_ENT_t *e = t->tbl_ary[i]; e; e = e->next) {
            const UV p = PTR2UV(e->oldval);
            ASSERT_EQ(((p >> 3) ^ (p >> 10) ^ (p >> 20)) & t->tbl_max, i);
        }
    Zarn_ptr_table_free(t);
}

} // namespace
