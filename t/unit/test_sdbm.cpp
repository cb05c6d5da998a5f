// The sdbm library: the hash, the page primitives, and the database
// operations on real files (splits, the directory, errors, iteration).
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "../../ext/SDBM_File/sdbm/sdbm.h"

namespace {

// Nothing is copied: the datum points into the string and is valid only as long as that lives. A
// temporary passed straight into a call lasts until the end of the full expression, which is
// enough here.
sdbm_datum D(const std::string &s)
{
    sdbm_datum d;
    d.dptr = const_cast<char *>(s.data());
    d.dsize = (int)s.size();
    return d;
}

// Keeps a missing result apart from an empty one: a null pointer becomes "<null>", while a
// non-null pointer with size 0 becomes an empty string.
std::string S(sdbm_datum d)
{
    return d.dptr ? std::string(d.dptr, (size_t)d.dsize) : std::string("<null>");
}

// Index entries are 16-bit numbers at byte 2 * i. They are copied out because a char buffer need
// not be aligned for a direct int16_t read.
int16_t entry(const char *pag, int i)
{
    int16_t v;
    memcpy(&v, pag + 2 * i, 2);
    return v;
}

void set_entry(char *pag, int i, int v)
{
    const int16_t s = (int16_t)v;
    memcpy(pag + 2 * i, &s, 2);
}

// Gives a test its own new directory, so file sizes and contents don't depend on earlier tests.
// The base has no extension; the library's two files are base + ".pag" and base + ".dir".
struct TempDb : ::testing::Test {
    char dir[64];
    std::string base;
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so the template has to sit in a writable buffer.
        strcpy(dir, "/tmp/sdbm-test-XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
        base = std::string(dir) + "/db";
    }
    void TearDown() override
    {
        // The files go first, since rmdir removes only an empty directory. A test that created no
        // files makes these calls fail without harm.
        unlink((base + ".pag").c_str());
        unlink((base + ".dir").c_str());
        rmdir(dir);
    }
    // Returns -1 for a file that can't be examined, which differs from the 0 of an empty one.
    off_t size_of(const char *ext)
    {
        struct stat st;
        return stat((base + ext).c_str(), &st) == 0 ? st.st_size : -1;
    }
    // Creates the files if needed but does not truncate them.
    sdbm_handle *open_rw() { return sdbm_open(base.c_str(), O_RDWR | O_CREAT, 0644); }
};

TEST(SdbmHash, SignedBytesDecide)
{
    EXPECT_EQ(sdbm_hash("a", 1), 97u);
    EXPECT_EQ(sdbm_hash("abc", 3), 807794786u);
    // Bytes count as signed: 0xff is -1 and becomes 0xFFFFFFFF, and 0x80 is -128 and becomes
    // 0xFFFFFF80. With unsigned bytes such keys would be looked up on other pages.
    EXPECT_EQ(sdbm_hash("\xff", 1), 0xFFFFFFFFu);
    EXPECT_EQ(sdbm_hash("\x80", 1), 0xFFFFFF80u);
    EXPECT_EQ(sdbm_hash("", 0), 0u);
    // A negative length hashes like an empty key, without reading the bytes.
    EXPECT_EQ(sdbm_hash("abc", -1), 0u);
    // a leading NUL adds nothing: the same page as the key without it
    EXPECT_EQ(sdbm_hash("\0abc", 4), sdbm_hash("abc", 3));
    // the unrolled loop agrees with the plain recurrence past 8 bytes
    const std::string long_key = "0123456789abcdefghij\x90\xa0";
    // The step is h = c + 65599 * h, modulo 2^32. The key has 22 bytes, so a remainder is left
    // after blocks of 8, and its last two bytes are negative. The cast through signed char gives
    // the same result on platforms where char is unsigned.
    uint32_t h = 0;
    for (char c : long_key)
        h = (uint32_t)(int32_t)(signed char)c + 65599u * h;
    EXPECT_EQ(sdbm_hash(long_key.data(), (int)long_key.size()), h);
}

TEST(SdbmPage, EmptyPageAndFitLimits)
{
    // A page of zeros is a valid empty page, because entry 0, the number of index entries, is 0.
    char pag[SDBM_PAGE_SIZE] = {0};
    EXPECT_EQ(S(sdbm__getpair(pag, D("a"))), "<null>");
    EXPECT_EQ(sdbm__exipair(pag, D("a")), 0);
    EXPECT_EQ(sdbm__duppair(pag, D("a")), 0);
    EXPECT_EQ(S(sdbm__getnkey(pag, 1)), "<null>");
    EXPECT_EQ(sdbm__delpair(pag, D("a")), 0);
    // The limit follows from the layout: 1024 bytes, less 2 for the count and 4 for the two
    // entries of the new pair, leave 1018 for key and value.
    EXPECT_TRUE(sdbm__fitpair(pag, 1018));
    EXPECT_FALSE(sdbm__fitpair(pag, 1019));
    EXPECT_TRUE(sdbm__chkpage(pag));

    // a 1008-byte pair leaves 10 bytes: room for 6 more bytes of data
    sdbm__putpair(pag, D(std::string(8, 'k')), D(std::string(1000, 'v')));
    // The data now starts at 1024 - 1008 = 16 and the index ends at 6. Of the 10 bytes between
    // them, 4 go to the next pair's entries.
    EXPECT_TRUE(sdbm__fitpair(pag, 6));
    EXPECT_FALSE(sdbm__fitpair(pag, 7));
}

TEST(SdbmPage, LayoutOfOnePair)
{
    char pag[SDBM_PAGE_SIZE] = {0};
    sdbm__putpair(pag, D("ab"), D("xyz"));
    // A pair takes two index entries, one for its key and one for its value. Data is filled from
    // the page end downwards: the key starts at 1024 - 2 = 1022 and the value at 1022 - 3 = 1019.
    EXPECT_EQ(entry(pag, 0), 2);
    EXPECT_EQ(entry(pag, 1), 1022);
    EXPECT_EQ(entry(pag, 2), 1019);
    EXPECT_EQ(std::string(pag + 1019, 5), "xyzab");
    EXPECT_EQ(S(sdbm__getpair(pag, D("ab"))), "xyz");
}

TEST(SdbmPage, PrefixKeysAndEmptyPairs)
{
    char pag[SDBM_PAGE_SIZE] = {0};
    sdbm__putpair(pag, D("abc"), D("3"));
    sdbm__putpair(pag, D("ab"), D("2"));
    // An empty key with an empty value uses no data bytes but still has its two entries, so it can
    // be found like other pairs.
    sdbm__putpair(pag, D(""), D(""));
    EXPECT_EQ(S(sdbm__getpair(pag, D("ab"))), "2");
    EXPECT_EQ(S(sdbm__getpair(pag, D("abc"))), "3");
    // The length must match as well as the bytes, so "a" is not found although two stored keys
    // begin with it.
    EXPECT_EQ(S(sdbm__getpair(pag, D("a"))), "<null>");
    const sdbm_datum e = sdbm__getpair(pag, D(""));
    // The pointer alone tells a stored empty value from a missing key; the size is 0 here.
    ASSERT_NE(e.dptr, nullptr);
    EXPECT_EQ(e.dsize, 0);
    EXPECT_EQ(sdbm__duppair(pag, D("")), 1);
}

TEST(SdbmPage, DeletesKeepTheOrderOfTheRest)
{
    struct Case { int del; std::vector<std::string> left; };
    // Deletes the first, a middle and the last pair, which differ in what has to be moved
    // afterwards.
    const Case cases[] = {
        {0, {"k1", "k2", "k3", "k4"}},
        {2, {"k0", "k1", "k3", "k4"}},
        {4, {"k0", "k1", "k2", "k3"}},
    };
    for (const Case &c : cases) {
        char pag[SDBM_PAGE_SIZE] = {0};
        // The values have different lengths, 1 to 5 bytes, and different letters. A wrong shift of
        // data or offsets would therefore give visibly wrong values.
        for (int i = 0; i < 5; i++)
            sdbm__putpair(pag, D("k" + std::to_string(i)), D(std::string((size_t)i + 1, (char)('a' + i))));
        ASSERT_EQ(sdbm__delpair(pag, D("k" + std::to_string(c.del))), 1);
        // Four pairs are left, with two entries each.
        EXPECT_EQ(entry(pag, 0), 8);
        EXPECT_TRUE(sdbm__chkpage(pag));
        for (size_t j = 0; j < c.left.size(); j++) {
            EXPECT_EQ(S(sdbm__getnkey(pag, (int)j + 1)), c.left[j]) << "deleted k" << c.del;
            // The digit in the key gives back the number from which its value was made.
            const int i = c.left[j][1] - '0';
            EXPECT_EQ(S(sdbm__getpair(pag, D(c.left[j]))), std::string((size_t)i + 1, (char)('a' + i)));
        }
        // Keys are numbered from 1, so 5 is the first number past the four that remain.
        EXPECT_EQ(S(sdbm__getnkey(pag, 5)), "<null>");
        EXPECT_EQ(sdbm__delpair(pag, D("k" + std::to_string(c.del))), 0);
    }
}

TEST(SdbmPage, SplitsByOneHashBit)
{
    // "a" (97) has bit 0 set, "b" (98) not: they part on split bit 1
    char pag[SDBM_PAGE_SIZE] = {0}, other[SDBM_PAGE_SIZE];
    sdbm__putpair(pag, D("a"), D("1"));
    sdbm__putpair(pag, D("b"), D("2"));
    sdbm__putpair(pag, D("c"), D("3"));
    // A one-byte key hashes to its own byte value. Keys with the bit set move to the second page
    // and the others stay: 97 and 99 go, 98 stays. The second buffer needs no preparation.
    sdbm__splpage(pag, other, 1);
    EXPECT_EQ(S(sdbm__getnkey(pag, 1)), "b");
    EXPECT_EQ(S(sdbm__getnkey(other, 1)), "a");
    EXPECT_EQ(S(sdbm__getnkey(other, 2)), "c");
    EXPECT_EQ(S(sdbm__getpair(other, D("c"))), "3");

    // every key on one side: the other half is empty
    char one[SDBM_PAGE_SIZE] = {0}, empty[SDBM_PAGE_SIZE];
    sdbm__putpair(one, D("b"), D("2"));
    sdbm__putpair(one, D("f"), D("6"));
    // 98 and 102 are both even, so nothing moves, and the untouched side must still become a valid
    // page with a count of 0.
    sdbm__splpage(one, empty, 1);
    EXPECT_EQ(entry(empty, 0), 0);
    EXPECT_EQ(entry(one, 0), 4);
    sdbm__splpage(one, empty, 2);   // 98 and 102 both have bit 1 set
    EXPECT_EQ(entry(one, 0), 0);
    EXPECT_EQ(entry(empty, 0), 4);
}

TEST(SdbmPage, CheckRefusesBadIndexes)
{
    char pag[SDBM_PAGE_SIZE] = {0};
    // The good page has the entries 4, 1021, 1016, 1014 and 1012. The table below damages one of
    // them at a time.
    sdbm__putpair(pag, D("key"), D("value"));
    sdbm__putpair(pag, D("k2"), D("v2"));
    ASSERT_TRUE(sdbm__chkpage(pag));
    struct Bad { int index; int value; };
    // Against those entries, 1022 lies above the key at 1021, and 1020 lies above the value at
    // 1016. Offset 4 falls into the index, which takes 5 * 2 = 10 bytes. A count of 513 would need
    // an index longer than the page.
    const Bad bads[] = {
        {0, 513},       // more entries than a page holds
        {0, -2},
        {0, 3},         // odd: the walk would read past the index
        {1, 1025},      // past the page end
        {2, 1022},      // value above its key
        {3, 1020},      // rising offsets
        {4, 4},         // into the index
    };
    for (const Bad &b : bads) {
        // A new copy for each case, so that only one entry is wrong at a time.
        char copy[SDBM_PAGE_SIZE];
        memcpy(copy, pag, sizeof copy);
        set_entry(copy, b.index, b.value);
        EXPECT_FALSE(sdbm__chkpage(copy)) << "entry " << b.index << " = " << b.value;
    }
}

TEST_F(TempDb, OpenRefusals)
{
    errno = 0;
    EXPECT_EQ(sdbm_open("", O_RDWR | O_CREAT, 0644), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(sdbm_open(nullptr, O_RDWR, 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
    // Neither file exists yet and O_CREAT is absent, so the error comes from opening them.
    EXPECT_EQ(sdbm_open(base.c_str(), O_RDONLY, 0), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    // sdbm_close returns nothing, so errno is the only sign that a null handle was refused.
    sdbm_close(nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(TempDb, OutOfMemoryAtOpen)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not fail under an address-space limit";
#endif
    // a name whose two file names cannot be allocated under a tight limit
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The name takes 64 MiB. Another string of that length would bring the total to 128 MiB,
        // above the 100 MiB limit set below, so building the file names must fail.
        const size_t n = 64u << 20;
        char *name = (char *)malloc(n + 1);
        if (!name)
            _exit(3);
        memset(name, 'x', n);
        name[n] = 0;
        struct rlimit rl;
        getrlimit(RLIMIT_AS, &rl);
        rl.rlim_cur = (rlim_t)100 << 20;
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            _exit(4);
        errno = 0;
        sdbm_handle *db = sdbm_open(name, O_RDWR | O_CREAT, 0644);
        // The exit code carries the result: 0 for the expected refusal, 1 for another outcome, 3
        // and 4 for a failed setup. _exit leaves without running the exit handlers inherited from
        // the parent.
        _exit(db == nullptr && errno == ENOMEM ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TempDb, NewDatabaseFirstStoreAndFirstSplit)
{
    sdbm_handle *db = open_rw();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(S(sdbm_fetch(db, D("x"))), "<null>");
    EXPECT_EQ(sdbm_exists(db, D("x")), 0);
    // iterating an empty database ends at once, with the error flag set
    EXPECT_EQ(S(sdbm_firstkey(db)), "<null>");
    EXPECT_TRUE(db->state_flags & SDBM_IOERR);
    db->state_flags &= ~SDBM_IOERR;

    EXPECT_EQ(sdbm_store(db, D("ab"), D("xyz"), DBM_REPLACE), 0);
    // The first store writes page 0 only. The directory stays empty because it records splits, and
    // there has been none.
    EXPECT_EQ(size_of(".pag"), 1024);
    EXPECT_EQ(size_of(".dir"), 0);
    // DBM_INSERT does not overwrite: an existing key gives 1, neither success nor error, and the
    // old value stays.
    EXPECT_EQ(sdbm_store(db, D("ab"), D("new"), DBM_INSERT), 1);
    EXPECT_EQ(S(sdbm_fetch(db, D("ab"))), "xyz");
    EXPECT_EQ(sdbm_store(db, D("ab"), D("new"), DBM_REPLACE), 0);
    EXPECT_EQ(S(sdbm_fetch(db, D("ab"))), "new");

    // fill page 0 until it splits: directory block 0 with bit 0, page 1
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(sdbm_store(db, D("k" + std::to_string(i)), D(std::string(100, 'x')), DBM_REPLACE), 0);
    // Each of these pairs needs 102 bytes and 4 for its entries. With "ab" and nine of them, 9 + 9
    // * 106 = 963 of the 1022 bytes are used, so the tenth forces the split.
    EXPECT_EQ(size_of(".dir"), 4096);
    EXPECT_EQ(size_of(".pag"), 2048);
    EXPECT_EQ(db->dir_buf[0] & 1, 1);
    // "k" and an even digit hash odd: those keys went to page 1
    for (int i = 0; i < 10; i++) {
        const std::string k = "k" + std::to_string(i);
        // The multiplier 65599 is odd, so the lowest hash bit is the parity of the byte sum. "k"
        // is 107 and "0" is 48, which gives an odd hash for "k0".
        EXPECT_EQ(sdbm_hash(k.data(), (int)k.size()) & 1, (uint32_t)((i & 1) ^ 1)) << k;
        EXPECT_EQ(S(sdbm_fetch(db, D(k))), std::string(100, 'x'));
        // The fetch just above has loaded the key's page, so cur_page tells where the key was
        // found.
        EXPECT_EQ(db->cur_page, (int32_t)((i & 1) ^ 1)) << k;
    }
    sdbm_close(db);
}

TEST_F(TempDb, StoreRefusals)
{
    sdbm_handle *db = open_rw();
    ASSERT_NE(db, nullptr);
    errno = 0;
    // Key and value together may have 1008 bytes: 1 + 1008 is refused, and 1 + 1007 in the next
    // store is accepted.
    EXPECT_EQ(sdbm_store(db, D("k"), D(std::string(1008, 'v')), DBM_REPLACE), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(sdbm_store(db, D("k"), D(std::string(1007, 'v')), DBM_REPLACE), 0);
    sdbm_datum bad = {nullptr, 1};
    EXPECT_EQ(sdbm_store(db, bad, D("v"), DBM_REPLACE), -1);
    EXPECT_EQ(errno, EINVAL);
    sdbm_datum neg = {const_cast<char *>("x"), -1};
    // The sum 600 - 1 = 599 is below the limit, so a check of the total alone would let this
    // through. The negative size has to be refused for itself.
    EXPECT_EQ(sdbm_store(db, D(std::string(600, 'k')), neg, DBM_REPLACE), -1);
    EXPECT_EQ(S(sdbm_fetch(db, bad)), "<null>");
    // -1 marks a refused key and is distinct from 0, the answer for a key that is absent.
    EXPECT_EQ(sdbm_exists(db, bad), -1);
    EXPECT_EQ(sdbm_delete(db, bad), -1);
    EXPECT_EQ(sdbm_store(nullptr, D("k"), D("v"), 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(S(sdbm_nextkey(nullptr)), "<null>");
    // Refused arguments are the caller's mistake and must not mark the database as having an I/O
    // error.
    EXPECT_EQ(db->state_flags & SDBM_IOERR, 0);
    // an absent key is no error
    errno = 0;
    // Deleting an absent key returns -1 like a failure; only the unchanged errno and the clear
    // flag tell the two apart.
    EXPECT_EQ(sdbm_delete(db, D("nosuch")), -1);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(db->state_flags & SDBM_IOERR, 0);
    sdbm_close(db);

    sdbm_handle *ro = sdbm_open(base.c_str(), O_RDONLY, 0);
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(ro->state_flags, SDBM_RDONLY);
    EXPECT_EQ(sdbm_store(ro, D("a"), D("b"), DBM_REPLACE), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(sdbm_delete(ro, D("k")), -1);
    EXPECT_EQ(errno, EPERM);
    // Reading works through a read-only handle and gives the value stored before the close.
    EXPECT_EQ(S(sdbm_fetch(ro, D("k"))).size(), 1007u);
    sdbm_close(ro);
}

TEST_F(TempDb, NoRoomAfterTenSplits)
{
    sdbm_handle *db = open_rw();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(sdbm_store(db, D("abc"), D(std::string(600, 'x')), DBM_REPLACE), 0);
    // the message goes straight to descriptor 2: catch it in a pipe
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const int saved = dup(2);
    dup2(p[1], 2);
    // The leading NUL gives this key the same hash as "abc", so no split can part them, and two
    // values of 600 bytes don't fit on one page. The store gives up after ten splits.
    const int r = sdbm_store(db, D(std::string("\0abc", 4)), D(std::string(600, 'y')), DBM_REPLACE);
    // Putting descriptor 2 back and closing p[1] removes the write ends of the pipe here. If no
    // message was written, the read then returns 0 and does not wait for ever.
    dup2(saved, 2);
    close(saved);
    close(p[1]);
    char msg[100] = {0};
    const ssize_t n = read(p[0], msg, sizeof msg - 1);
    close(p[0]);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(db->state_flags & SDBM_IOERR);
    EXPECT_EQ(std::string(msg, n > 0 ? (size_t)n : 0), "sdbm: cannot insert after SPLTMAX attempts.\n");
    // The failed store must not cost the pair that was there before.
    EXPECT_EQ(S(sdbm_fetch(db, D("abc"))), std::string(600, 'x'));
    // The low ten hash bits of both keys are 98. The tenth split puts its other half on page 98 +
    // 512 = 610, so the file ends after 611 pages of 1024 bytes.
    EXPECT_EQ(size_of(".pag"), 625664);
    EXPECT_EQ(size_of(".dir"), 4096);
    sdbm_close(db);
}

TEST_F(TempDb, DamagedPageIsNeverWritten)
{
    {
        const int fd = open((base + ".pag").c_str(), O_WRONLY | O_CREAT, 0644);
        char page[SDBM_PAGE_SIZE] = {0};
        // A count of 513 makes the page fail the page check, as in the table of bad indexes above.
        set_entry(page, 0, 513);
        ASSERT_EQ(write(fd, page, sizeof page), (ssize_t)sizeof page);
        close(fd);
        close(open((base + ".dir").c_str(), O_WRONLY | O_CREAT, 0644));
    }
    sdbm_handle *db = sdbm_open(base.c_str(), O_RDWR, 0);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(S(sdbm_fetch(db, D("a"))), "<null>");
    EXPECT_TRUE(db->state_flags & SDBM_IOERR);
    // The flag stays set once raised, so it is cleared to let the next calls meet the damaged page
    // themselves.
    db->state_flags = 0;
    EXPECT_EQ(sdbm_exists(db, D("a")), -1);
    EXPECT_EQ(sdbm_store(db, D("a"), D("b"), DBM_REPLACE), -1);
    EXPECT_EQ(sdbm_delete(db, D("a")), -1);
    EXPECT_EQ(S(sdbm_firstkey(db)), "<null>");
    sdbm_close(db);
    const int fd = open((base + ".pag").c_str(), O_RDONLY);
    // One byte larger than a page, so that a file that had grown would make the read return more
    // than 1024.
    char back[SDBM_PAGE_SIZE + 1];
    EXPECT_EQ(read(fd, back, sizeof back), SDBM_PAGE_SIZE);
    close(fd);
    EXPECT_EQ(entry(back, 0), 513);
}

TEST_F(TempDb, OnePageReadPerKeyedOperation)
{
    sdbm_handle *db = open_rw();
    ASSERT_NE(db, nullptr);
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; i++) {
        keys.push_back("key" + std::to_string(i * 7919));
        ASSERT_EQ(sdbm_store(db, D(keys.back()), D("value" + std::to_string(i)), DBM_REPLACE), 0);
    }
    // Makes sure the keys are spread over many pages; with only a few, the limits on reads would
    // prove little.
    ASSERT_GT(size_of(".pag"), 50 * 1024);
    for (size_t i = 0; i < keys.size(); i += 37) {
        unsigned long before = db->page_reads;
        EXPECT_EQ(S(sdbm_fetch(db, D(keys[i]))), "value" + std::to_string(i));
        // At most one and not just one, since the needed page may still be loaded from the call
        // before.
        EXPECT_LE(db->page_reads - before, 1u);
        before = db->page_reads;
        EXPECT_EQ(S(sdbm_fetch(db, D(keys[i]))), "value" + std::to_string(i));
        EXPECT_EQ(db->page_reads - before, 0u);   // the cached page
        before = db->page_reads;
        // The multiplied index usually picks a key far from the one just fetched, so the lookup
        // often has to change pages.
        EXPECT_EQ(sdbm_exists(db, D(keys[(i * 13) % keys.size()])), 1);
        EXPECT_LE(db->page_reads - before, 1u);
    }
    for (size_t i = 0; i < keys.size(); i += 41) {
        unsigned long before = db->page_reads;
        EXPECT_EQ(sdbm_store(db, D(keys[i]), D("changed"), DBM_REPLACE), 0);
        EXPECT_LE(db->page_reads - before, 1u);
        before = db->page_reads;
        // The last i is 2993, so i + 1 stays within the 3000 keys. No deleted index is a multiple
        // of 41, so the stores in later rounds still find their keys.
        EXPECT_EQ(sdbm_delete(db, D(keys[i + 1])), 0);
        EXPECT_LE(db->page_reads - before, 1u);
    }
    sdbm_close(db);
}

TEST_F(TempDb, IterationAgainstAMap)
{
    sdbm_handle *db = open_rw();
    ASSERT_NE(db, nullptr);
    std::map<std::string, std::string> want;
    // A fixed seed makes the sequence the same in each run; the unsigned arithmetic wraps by
    // definition.
    unsigned seed = 12345;
    for (int i = 0; i < 4000; i++) {
        seed = seed * 1103515245u + 12345u;
        std::string k;
        // Keys get 1 to 12 bytes of any value, NUL and negative ones included, and the values
        // below have 0 to 59 bytes.
        for (unsigned j = 0; j < 1 + (seed >> 24) % 12; j++)
            k += (char)((seed >> (j % 3 * 8)) + j * 41);
        std::string v((seed >> 16) % 60, (char)('a' + i % 26));
        if (seed % 5 == 0 && !want.empty()) {
            // Copied before the erase, which destroys the map's own key string.
            const std::string victim = want.begin()->first;
            EXPECT_EQ(sdbm_delete(db, D(victim)), 0);
            want.erase(victim);
        }
        ASSERT_EQ(sdbm_store(db, D(k), D(v), DBM_REPLACE), 0);
        want[k] = v;
    }
    std::map<std::string, std::string> got;
    int steps = 0;
    for (sdbm_datum k = sdbm_firstkey(db); k.dptr; k = sdbm_nextkey(db)) {
        const std::string key = S(k);
        // A key met twice would vanish in the map, so duplicates are caught here and not by the
        // final comparison.
        EXPECT_EQ(got.count(key), 0u) << "twice";
        got[key] = S(sdbm_fetch(db, k));   // fetching the key leaves the walk alone
        // Ends the test if the walk should run in circles.
        ASSERT_LT(++steps, 100000);
    }
    // As with an empty database, the end of the walk leaves the error flag set, so the flag alone
    // doesn't mean that the walk failed.
    EXPECT_TRUE(db->state_flags & SDBM_IOERR);
    EXPECT_EQ(got, want);
    sdbm_close(db);
}

// Two big pairs whose hashes agree in the low 13 bits split their page 14
// times (over two stores, ten splits each at most): the last page lies
// 16 MB out in a sparse file, and a walk must not read every empty page of
// the hole in front of it.
TEST_F(TempDb, IterationSkipsTheHoleOfADeepSplit)
{
    std::map<uint32_t, std::string> low;
    std::string a, b;
    // Looks for two keys with equal low 13 hash bits that differ in the next one, 0x2000. Thirteen
    // splits leave them together and the fourteenth parts them.
    for (unsigned i = 0; b.empty(); i++) {
        const std::string k = "k" + std::to_string(i);
        const uint32_t h = sdbm_hash(k.data(), (int)k.size());
        auto it = low.find(h & 0x1fff);
        if (it != low.end() && ((sdbm_hash(it->second.data(), (int)it->second.size()) ^ h) & 0x2000)) {
            a = it->second;
            b = k;
        }
        // emplace keeps the first key seen for a bit pattern, so later keys are compared with that
        // one.
        low.emplace(h & 0x1fff, k);
    }
    sdbm_handle *db = open_rw();
    ASSERT_NE(db, nullptr);
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    // Hides the message that the first, failing store of b writes to descriptor 2.
    dup2(null, 2);
    EXPECT_EQ(sdbm_store(db, D(a), D(std::string(600, 'a')), DBM_REPLACE), 0);
    EXPECT_EQ(sdbm_store(db, D(b), D(std::string(600, 'b')), DBM_REPLACE), -1);   // ten splits
    db->state_flags &= ~SDBM_IOERR;
    // The ten splits of the failed store are kept in the file, so this attempt starts from them
    // and needs only four more.
    EXPECT_EQ(sdbm_store(db, D(b), D(std::string(600, 'b')), DBM_REPLACE), 0);
    dup2(saved, 2);
    close(saved);
    close(null);
    // The parting bit puts one of the keys on a page numbered 8192 or higher, and 8192 * 1024
    // bytes are 8 MiB.
    EXPECT_GT(size_of(".pag"), 8 << 20);
    const unsigned long before = db->page_reads;
    std::map<std::string, std::string> got;
    for (sdbm_datum k = sdbm_firstkey(db); k.dptr; k = sdbm_nextkey(db))
        got[S(k)] = "";
    // The file spans more than 8192 pages, so a walk that read them one after another would go far
    // beyond 200.
    EXPECT_LT(db->page_reads - before, 200u);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(got.count(a) + got.count(b), 2u);
    sdbm_close(db);
}

}  // namespace
