/*
 * Checks a layered I/O library from the outside: tests open real files, pipes, terminals and
 * devices, then compare returned values, errno, layer names and raw buffer fields with what the
 * descriptors and the file system show. The library keeps global state (handle table, default
 * layer list, descriptor counts, taint flag), so the fixture resets it around its tests and
 * deletes their files. Tests that would disturb descriptors 0 to 2, the debug log or the whole
 * process work in a forked child and report through its exit status. Warnings are captured from
 * standard error, and fatal messages are matched with death tests.
 */
#include <errno.h>
// The layered I/O system: handle table, layer lists, layer strings, stack
// operations, the unix and buffering layers, and the convenience functions.
#include "zarn.h"
#include "zarnio_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// Gives a test a known start: no ZARNIO variable, warnings on and library state reset. Tests that
// change the environment or ZN_tainting put them back themselves, because TearDown restores
// neither.
class ZarnIOTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("ZARNIO");
        zio_warnings_on(true);
        zio_reset();
    }
    // Library state is reset before the paths are unlinked, and this also runs after a failed
    // ASSERT has left a test early.
    void TearDown() override
    {
        zio_reset();
        for (auto &p : files)
            unlink(p.c_str());
    }
    // Returns a fresh path and records it for removal in TearDown, even when make is false and no
    // file is written. Binary mode keeps the content byte for byte; the default content creates an
    // empty file.
    std::string file(const char *tag, const std::string &content = std::string(), bool make = true)
    {
        std::string p = zio_tmpname(tag);
        if (make) {
            std::ofstream o(p, std::ios::binary);
            o << content;
        }
        files.push_back(p);
        return p;
    }
    std::vector<std::string> files;
};

// Reads until end of file or an error. On a pipe, end of file comes only when every write end is
// closed, so a caller must close its own copy first or this blocks forever.
std::string slurp_fd(int fd)
{
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    return out;
}

std::string slurp(const std::string &path)
{
    std::ifstream i(path, std::ios::binary);
    std::stringstream ss;
    ss << i.rdbuf();
    return ss.str();
}

// F_GETFD fails for a descriptor that is not open and changes nothing on one that is, so the probe
// does not disturb offset or flags.
bool fd_open(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

// A layer that counts its Pushed calls and hands back its argument.
int probe_pushed = 0;
// Counts before it delegates, so a push that ZarnIOBase_pushed then rejects is counted too. A null
// handle returns 0 without reaching the base function.
IV probe_pushed_fn(ZarnIO *f, const char *mode, SV *arg, ZarnIOLayerFuncs *tab)
{
    probe_pushed++;
    return f ? ZarnIOBase_pushed(f, mode, arg, tab) : 0;
}
// The initialiser is positional, so its order must follow the struct: record size, name,
// per-handle size, kind, Pushed, then null callbacks. The first value is the one ZarnIO_push
// compares to detect a foreign record.
ZarnIOLayerFuncs probe_layer = {
    sizeof(ZarnIOLayerFuncs), "probe", sizeof(ZarnIOLayer), 0, probe_pushed_fn,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
// Same callback as probe_layer, but with a per-handle size of 0 and the pseudo kind, so a push on
// a null handle can be tried for both kinds.
ZarnIOLayerFuncs probe_pseudo = {
    sizeof(ZarnIOLayerFuncs), "probepseudo", 0, ZARNIO_KIND_PSEUDO, probe_pushed_fn,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

} // namespace

// ---------------------------------------------------------------- table

TEST_F(ZarnIOTest, StandardStreamsOccupySlotsOneToThree)
{
    ZarnIO *in = Zarn_ZarnIO_stdin();
    // Numbering starts at 1 because cell 0 of a block is no handle: it holds the link to the next
    // block, as the table growth test reads it.
    ASSERT_EQ(in, &ZN_zarnio[1]);
    EXPECT_EQ(Zarn_ZarnIO_stdout(), &ZN_zarnio[2]);
    EXPECT_EQ(Zarn_ZarnIO_stderr(), &ZN_zarnio[3]);
    EXPECT_EQ(Zarn_ZarnIO_fileno(Zarn_ZarnIO_stdin()), 0);
    EXPECT_EQ(Zarn_ZarnIO_fileno(Zarn_ZarnIO_stdout()), 1);
    EXPECT_EQ(Zarn_ZarnIO_fileno(Zarn_ZarnIO_stderr()), 2);
    // zio_layer_names lists the top layer first, so the buffer comes before the descriptor layer
    // beneath it.
    EXPECT_EQ(zio_layer_names(Zarn_ZarnIO_stdout()), (std::vector<std::string>{"zarnio", "unix"}));
    EXPECT_TRUE((*Zarn_ZarnIO_stderr())->flags & ZARNIO_FLAG_UNBUF);
    EXPECT_FALSE((*Zarn_ZarnIO_stdout())->flags & ZARNIO_FLAG_UNBUF);
    EXPECT_TRUE((*Zarn_ZarnIO_stdin())->flags & ZARNIO_FLAG_CANREAD);
}

TEST_F(ZarnIOTest, TableGrowsByBlocksAndReusesClosedSlots)
{
    std::string p = file("table", "x");
    std::vector<ZarnIO *> hs;
    // slots 4..63 of the first block, then slot 1 of a second block
    for (int i = 4; i < 64; i++) {
        ZarnIO *f = ZarnIO_open(p.c_str(), "r");
        ASSERT_NE(f, nullptr);
        // Slots are handed out lowest first, and 1 to 3 belong to the standard streams, so the
        // first open lands in slot 4 and the sixtieth in slot 63.
        ASSERT_EQ(f, &ZN_zarnio[i]);
        hs.push_back(f);
    }
    ZarnIO *second = ZarnIO_allocate();
    // Cell 0 of the first block, read as a block pointer, leads to the second block. It is
    // followed after the allocation, which is what creates that block.
    ZarnIOl *block2 = *(ZarnIOl **)ZN_zarnio;
    ASSERT_NE(block2, nullptr);
    EXPECT_EQ(second, &block2[1]);
    // A slot counts as free while its cell is null. ZarnIO_allocate leaves the cell null, so a
    // second call finds the same one again.
    EXPECT_EQ(ZarnIO_allocate(), second) << "a slot stays free until something is pushed";
    // hs[10] is slot 14. Once closed it is found before the free slot in the second block, since
    // the search starts from the first.
    ASSERT_EQ(Zarn_ZarnIO_close(hs[10]), 0);
    EXPECT_EQ(ZarnIO_allocate(), hs[10]);
}

// ---------------------------------------------------------------- lists

TEST_F(ZarnIOTest, LayerListCountsGrowthAndFetch)
{
    ZarnIOLayerList *l = ZarnIO_list_alloc();
    for (int i = 0; i < 9; i++)
        ZarnIO_list_push(l, &ZarnIO_unix, NULL);
    // cur is the number of entries in use and len the room allocated: nine pushes leave space for
    // 16.
    EXPECT_EQ(l->cur, 9);
    EXPECT_EQ(l->len, 16);
    EXPECT_EQ(ZarnIO_layer_fetch(l, 8, NULL), &ZarnIO_unix);
    // Index 9 is one past the last entry. A non-null default is returned for it, while a null
    // default makes the same fetch fatal.
    EXPECT_EQ(ZarnIO_layer_fetch(l, 9, &ZarnIO_zarnio), &ZarnIO_zarnio);
    EXPECT_DEATH({ ZarnIO_layer_fetch(l, 9, NULL); }, zio_re("panic: ZarnIO layer array corrupt"));

    ZarnIOLayerList *c = ZarnIO_clone_list(l, NULL);
    EXPECT_EQ(c->cur, 9);
    ZarnIO_list_free(c);

    // With the count raised to 2, the first free merely lowers it to 1, so reading l->refcnt
    // afterwards is still valid. The second free releases the list, after which l must not be
    // touched. A null list is accepted.
    l->refcnt++;
    ZarnIO_list_free(l);
    EXPECT_EQ(l->refcnt, 1) << "freed on the second call only";
    ZarnIO_list_free(l);
    ZarnIO_list_free(NULL);
}

TEST_F(ZarnIOTest, PushRejectsForeignRecordsAndNullHandles)
{
    // Works on a copy so that the shared probe_layer record stays intact for other tests.
    ZarnIOLayerFuncs bad = probe_layer;
    bad.fsize = 100;
    // A ZarnIO is a pointer to the top layer and a handle is the address of such a pointer, so a
    // null local cell serves as an empty stack outside the table.
    ZarnIO cell = NULL;
    EXPECT_DEATH({ ZarnIO_push(&cell, &bad, "r", NULL); }, zio_re("Layer does not match this zarn"));
    bad = probe_layer;
    // One byte less than the common layer header: a real layer's per-handle data must be at least
    // that large, since it begins with the header.
    bad.size = sizeof(ZarnIOLayer) - 1;
    EXPECT_DEATH({ ZarnIO_push(&cell, &bad, "r", NULL); }, zio_re("Layer does not match this zarn"));

    probe_pushed = 0;
    EXPECT_EQ(ZarnIO_push(NULL, &probe_layer, "r", NULL), nullptr);
    EXPECT_EQ(ZarnIO_push(NULL, &probe_pseudo, "r", NULL), nullptr);
    // A null handle is refused before Pushed is called, for the real and the pseudo layer alike.
    EXPECT_EQ(probe_pushed, 0);

    // a bad mode letter fails Pushed, which leaves the stack as it was
    EXPECT_EQ(ZarnIO_push(&cell, &probe_layer, "rx", NULL), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(cell, nullptr);
}

// -------------------------------------------------------- layer strings

TEST_F(ZarnIOTest, LayerStrings)
{
    // Layer names are looked up in the set of known layers, which this call fills after the
    // fixture's reset.
    ZarnIO_default_layers();
    struct Case {
        const char *str;
        int rc;
        std::vector<std::string> layers;
        // "=" stands for an argument that is present but empty, as in "raw()", which must differ
        // from no argument at all (&ZN_sv_undef).
        std::vector<std::string> args;  // "" for none
        const char *warning;
    };
    // Parsing stops at the first error but keeps what it has already added: "raw,utf8" returns -1
    // with raw in the list. Blanks, tabs, newlines, form feeds, carriage returns and colons
    // separate layers; a vertical tab does not. Parentheses nest, so "raw(a(b)c)" yields "a(b)c".
    // A backslash stops the next parenthesis from counting and itself stays in the argument.
    const Case cases[] = {
        {":raw :utf8", 0, {"raw", "utf8"}, {"", ""}, nullptr},
        {"\t:unix\n:\f\rbytes", 0, {"unix", "bytes"}, {"", ""}, nullptr},
        {"raw(a(b)c)", 0, {"raw"}, {"a(b)c"}, nullptr},
        {"raw()pop", 0, {"raw", "pop"}, {"=", ""}, nullptr},
        {"raw(x\\)y)", 0, {"raw"}, {"x\\)y"}, nullptr},
        {"", 0, {}, {}, nullptr},
        {"raw,utf8", -1, {"raw"}, {""},
         "Invalid separator character ',' in ZarnIO layer specification ,utf8"},
        {"'raw'", -1, {}, {},
         "Invalid separator character \"'\" in ZarnIO layer specification 'raw'"},
        {":raw\v", -1, {"raw"}, {""},
         "Invalid separator character '\v' in ZarnIO layer specification \v"},
        {"raw(a\\)", -1, {}, {}, "Argument list not closed for ZarnIO layer \"raw(a\\)\""},
        {"raw(a", -1, {}, {}, "Argument list not closed for ZarnIO layer \"raw(a\""},
        {"uni", -1, {}, {}, "Unknown ZarnIO layer \"uni\""},
        {":utf8:encoding(UTF-8)", -1, {"utf8"}, {""}, "Unknown ZarnIO layer \"encoding\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.str);
        ZarnIOLayerList *l = ZarnIO_list_alloc();
        int rc = 0;
        std::string err = zio_stderr_of([&] { rc = ZarnIO_parse_layers(l, c.str); });
        EXPECT_EQ(rc, c.rc);
        // Must be an ASSERT: the loop below indexes c.layers and c.args by the list's own count
        // and would run past them on a mismatch.
        ASSERT_EQ((size_t)l->cur, c.layers.size());
        for (IV i = 0; i < l->cur; i++) {
            EXPECT_EQ(l->array[i].funcs->name, c.layers[i]);
            SV *arg = l->array[i].arg;
            if (c.args[i].empty())
                EXPECT_EQ(arg, &ZN_sv_undef);
            else
                EXPECT_EQ(std::string(SvPVX(arg), SvCUR(arg)), c.args[i] == "=" ? "" : c.args[i]);
        }
        if (c.warning) {
            // rfind with position 0 is a prefix test, so text after the expected words, such as a
            // location, is allowed. The newline count then ensures that one warning was printed,
            // not several.
            EXPECT_EQ(err.rfind(c.warning, 0), 0u) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        else
            EXPECT_EQ(err, "");
        ZarnIO_list_free(l);
    }
    // only the invalid separator sets errno
    ZarnIOLayerList *l = ZarnIO_list_alloc();
    // errno is cleared first so that an untouched value can be told from a set one. The unknown
    // name leaves it at 0; the ';' after raw sets EINVAL.
    errno = 0;
    ZarnIO_parse_layers(l, "uni");
    EXPECT_EQ(errno, 0);
    ZarnIO_parse_layers(l, ":raw;b");
    EXPECT_EQ(errno, EINVAL);
    ZarnIO_list_free(l);
    // the warnings are those of the layer category: silent when it is off
    zio_warnings_on(false);
    l = ZarnIO_list_alloc();
    int rc = 0;
    EXPECT_EQ(zio_stderr_of([&] { rc = ZarnIO_parse_layers(l, "raw,utf8"); }), "");
    EXPECT_EQ(rc, -1);
    ZarnIO_list_free(l);
}

TEST_F(ZarnIOTest, FindLayerNeedsTheWholeName)
{
    ZarnIO_default_layers();
    EXPECT_EQ(ZarnIO_find_layer("unix", 0, 0), &ZarnIO_unix);
    // A length of 4 limits the lookup to "unix" within "unixx". A length of 0 means the whole
    // string, which is why "unixx" with 0 finds nothing.
    EXPECT_EQ(ZarnIO_find_layer("unixx", 4, 0), &ZarnIO_unix);
    EXPECT_EQ(ZarnIO_find_layer("uni", 0, 0), nullptr);
    EXPECT_EQ(ZarnIO_find_layer("unixx", 0, 0), nullptr);
    EXPECT_EQ(ZarnIO_find_layer("pending", 0, 0), nullptr) << "never registered by name";
}

TEST_F(ZarnIOTest, DefaultLayersFromTheEnvironment)
{
    struct Case {
        const char *env;
        std::vector<std::string> layers;
    };
    // Layers are listed bottom first here, the reverse of zio_layer_names. A unix layer is put at
    // the bottom when the string does not start with one, so ":raw:zarnio" gives three layers. A
    // result of unix alone gets zarnio on top, which also covers the empty string and the unknown
    // name.
    const Case cases[] = {
        {nullptr, {"unix", "zarnio"}},
        {"", {"unix", "zarnio"}},
        {":unix", {"unix", "zarnio"}},
        {":unix:raw", {"unix", "raw"}},
        {":nosuch", {"unix", "zarnio"}},
        {":raw:zarnio", {"unix", "raw", "zarnio"}},
        {":zarnio :utf8", {"unix", "zarnio", "utf8"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        // The default list is kept and shared between calls, so it has to be dropped before the
        // variable changes or the next call would return the earlier result.
        zio_reset();
        if (c.env)
            setenv("ZARNIO", c.env, 1);
        else
            unsetenv("ZARNIO");
        ZarnIOLayerList *l = ZarnIO_default_layers();
        std::vector<std::string> got;
        for (IV i = 0; i < l->cur; i++)
            got.push_back(l->array[i].funcs->name);
        EXPECT_EQ(got, c.layers);
    }
    // under taint checks the variable is ignored
    zio_reset();
    setenv("ZARNIO", ":raw:zarnio", 1);
    ZN_tainting = true;
    ZarnIOLayerList *l = ZarnIO_default_layers();
    ZN_tainting = false;
    // Had the variable been read, the list would hold unix, raw and zarnio. A count of 2 therefore
    // shows that it was ignored.
    EXPECT_EQ(l->cur, 2);
    unsetenv("ZARNIO");
}

TEST(ZarnIODebug, LogNamedByTheEnvironment)
{
    std::string log = zio_tmpname("debug.log");
    unlink(log.c_str());
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // a fresh decision in a child, so other tests never write the log
        setenv("ZARNIO_DEBUG", log.c_str(), 1);
        // 0 marks the log descriptor as not yet decided, so the next debug message reads
        // ZARNIO_DEBUG again. After a refusal it holds -1, which the second child checks.
        ZN_zarnio_debug_fd = 0;
        zio_reset();
        ZarnIO_default_layers();
        ZarnIO cell = NULL;
        errno = 0;
        int rc = Zarn_ZarnIO_flush(&cell);
        // _exit skips exit handlers and stdio flushing, which would otherwise run a second time in
        // the copied process. The flush check travels back as the status.
        _exit(rc == -1 && errno == EBADF ? 0 : 1);
    }
    int status;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string text = slurp(log);
    unlink(log.c_str());
    // The lines follow the child's steps: the reset logs the clean-up, building the defaults logs
    // the definitions and pushes, and the flush of an empty cell logs its refusal.
    EXPECT_NE(text.find("(none):0 Cleanup layers\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(none):0 define unix 0x"), std::string::npos) << text;
    EXPECT_NE(text.find("(none):0 Pushing zarnio\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(none):0 Cannot flush f=0x"), std::string::npos) << text;

    // under taint checks nothing is written
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("ZARNIO_DEBUG", log.c_str(), 1);
        ZN_zarnio_debug_fd = 0;
        ZN_tainting = true;
        zio_reset();
        _exit(ZN_zarnio_debug_fd == -1 ? 0 : 1);
    }
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The log was unlinked after the first child, so its absence now shows that the tainted run
    // did not create it.
    EXPECT_NE(access(log.c_str(), F_OK), 0);
}

// ----------------------------------------------------- standard streams

// "a" to standard output, "b" to standard error, "c\n" to standard output,
// both on one pipe: the error stream is unbuffered, the output is not.
TEST(ZarnIOStd, StderrUnbufferedStdoutBufferedThroughOnePipe)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(p[0]);
        dup2(p[1], 1);
        dup2(p[1], 2);
        close(p[1]);
        // The streams are set up again after dup2, so they pick up the pipe and not the
        // descriptors inherited from the parent.
        zio_reset();
        ZarnIO_puts(Zarn_ZarnIO_stdout(), "a");
        ZarnIO_puts(Zarn_ZarnIO_stderr(), "b");
        ZarnIO_puts(Zarn_ZarnIO_stdout(), "c\n");
        // "a" and "c\n" are still in the output buffer because a pipe is not line buffered, so not
        // even the newline sends them. The clean-up writes them after "b", giving "bac\n".
        ZarnIO_cleanup();
        // descriptors 0-2 survive the clean-up
        _exit(fd_open(1) && fd_open(2) ? 0 : 3);
    }
    // The parent's copy of the write end must go before slurp_fd, which would otherwise never see
    // end of file. Reading before waitpid also keeps the child from blocking on a full pipe.
    close(p[1]);
    std::string out = slurp_fd(p[0]);
    close(p[0]);
    int status;
    waitpid(pid, &status, 0);
    EXPECT_EQ(out, "bac\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ZarnIOStd, TerminalsAreLineBufferedAndReadsFlushThem)
{
    int master, slave;
    if (openpty(&master, &slave, NULL, NULL, NULL) != 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    zio_reset();
    // The handle takes ownership of a duplicate, so closing it leaves slave open for the second
    // handle and for the close at the end.
    ZarnIO *out = ZarnIO_fdopen(dup(slave), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE((*out)->flags & ZARNIO_FLAG_LINEBUF);
    EXPECT_TRUE((*out)->flags & ZARNIO_FLAG_TTY);
    ASSERT_EQ(Zarn_ZarnIO_write(out, "ab\ncd", 5), 5);
    char buf[16];
    ssize_t n = read(master, buf, sizeof buf);
    ASSERT_GT(n, 0);
    // Two characters are compared because the terminal may turn the newline into a carriage return
    // and newline.
    EXPECT_EQ(std::string(buf, n).substr(0, 2), "ab");
    // For a write buffer, ptr minus buf is the number of bytes waiting. The write reported all 5
    // as accepted although "ab\n" alone has gone out.
    EXPECT_EQ(ZarnIOSelf(out, ZarnIOBuf)->ptr - ZarnIOSelf(out, ZarnIOBuf)->buf, 2)
        << "cd stays in the buffer";
    // a read from any terminal first writes out line-buffered output
    ZarnIO *in = ZarnIO_fdopen(dup(slave), "r");
    ASSERT_NE(in, nullptr);
    // The newline matters: a terminal in its usual line mode delivers nothing to a reader until
    // the line is complete.
    ASSERT_EQ(write(master, "z\n", 2), 2);
    EXPECT_EQ(ZarnIO_getc(in), 'z');
    // ptr back at buf means that "cd" was written out as a side effect of the read on the other
    // handle.
    EXPECT_EQ(ZarnIOSelf(out, ZarnIOBuf)->ptr, ZarnIOSelf(out, ZarnIOBuf)->buf);
    Zarn_ZarnIO_close(in);
    Zarn_ZarnIO_close(out);
    zio_reset();
    close(master);
    close(slave);
}

// ------------------------------------------------------ reading, writing

TEST_F(ZarnIOTest, OddSizedReadsThroughTheBufferGiveTheSameBytes)
{
    // 100003 is no multiple of any buffer size, so the last fill is a short one. The fixed seed
    // makes a failure repeatable, and the random bytes include 0xff and 0, which must not be taken
    // for end of file or a terminator.
    std::string data(100003, '\0');
    std::mt19937 rng(7);
    for (char &c : data)
        c = (char)(rng() & 0xff);
    std::string p = file("odd", data);
    ZarnIO *f = ZarnIO_open(p.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // The sizes lie just below, at and above 4096 and 8192 or are tiny, so reads begin and end at
    // shifting places relative to the buffer edges.
    const size_t sizes[] = {1, 3, 4095, 7, 4097, 8191, 2, 13, 4096, 1023};
    std::string got;
    std::vector<char> buf(9000);
    for (size_t i = 0;; i++) {
        SSize_t n = Zarn_ZarnIO_read(f, buf.data(), sizes[i % 10]);
        ASSERT_GE(n, 0);
        if (n == 0)
            break;
        got.append(buf.data(), n);
        if (i % 4 == 0) {
            // interleave getc/ungetc and a tell check
            int c = ZarnIO_getc(f);
            // The preceding read may have ended exactly at the last byte. In that case there is
            // nothing to push back, and the totals below still decide the result.
            if (c == -1)
                break;
            ASSERT_EQ(ZarnIO_ungetc(f, c), c);
            // After the ungetc the position must equal the bytes collected, as the peeked byte is
            // not part of got yet.
            ASSERT_EQ(Zarn_ZarnIO_tell(f), (Off_t)got.size());
        }
    }
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
    EXPECT_EQ(ZarnIOSelf(f, ZarnIOBuf)->bufsiz, 65536u) << "a streaming handle grows its buffer";
    EXPECT_TRUE(Zarn_ZarnIO_eof(f));
    EXPECT_FALSE(Zarn_ZarnIO_error(f));
    Zarn_ZarnIO_close(f);
}

TEST_F(ZarnIOTest, TellCountsConsumedBytesAndFlushGivesReadAheadBack)
{
    std::string p = file("tell", std::string(100, 'q'));
    ZarnIO *f = ZarnIO_open(p.c_str(), "r");
    char buf[10];
    ASSERT_EQ(Zarn_ZarnIO_read(f, buf, 10), 10);
    int fd = Zarn_ZarnIO_fileno(f);
    // The descriptor is at 100 because the whole file was read ahead, while the handle reports 100
    // minus the 90 unread bytes, which is 10.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 100);
    EXPECT_EQ(Zarn_ZarnIO_tell(f), 10);
    // a count alone moves the position within the buffer
    Zarn_ZarnIO_set_cnt(f, 85);
    EXPECT_EQ(Zarn_ZarnIO_get_cnt(f), 85);
    EXPECT_EQ(Zarn_ZarnIO_tell(f), 15);
    // Restoring the count to 90 puts the position back at 10. The flush then moves the descriptor
    // from 100 back by the 90 unread bytes, so another user of the descriptor continues where this
    // handle stopped.
    Zarn_ZarnIO_set_cnt(f, 90);
    EXPECT_EQ(Zarn_ZarnIO_flush(f), 0);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 10);
    EXPECT_EQ(Zarn_ZarnIO_tell(f), 10);
    Zarn_ZarnIO_close(f);
}

TEST_F(ZarnIOTest, FlushOnAPipeKeepsTheReadAhead)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], "hello", 5), 5);
    // With the write end closed, the later request for 8 bytes can return the 4 that remain
    // instead of waiting for more.
    close(p[1]);
    ZarnIO *f = ZarnIO_fdopen(p[0], "r");
    EXPECT_EQ(ZarnIO_getc(f), 'h');
    // A pipe cannot be moved backwards, so dropping the four buffered bytes would lose them. The
    // flush succeeds and leaves them for the next read.
    EXPECT_EQ(Zarn_ZarnIO_flush(f), 0);
    char buf[8];
    EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "ello");
    Zarn_ZarnIO_close(f);
}

TEST_F(ZarnIOTest, EndOfFileSticksUntilClearedOrSought)
{
    std::string p = file("eof", "ab");
    ZarnIO *f = ZarnIO_open(p.c_str(), "r");
    ZarnIO_pop(f);      // the unix layer alone
    ASSERT_EQ(zio_layer_names(f), std::vector<std::string>{"unix"});
    char buf[8];
    EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 8), 2);
    EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 8), 0);
    EXPECT_TRUE(Zarn_ZarnIO_eof(f));
    {
        // The file grows behind the handle's back from 2 to 4 bytes. The remembered end-of-file
        // flag still yields 0, until clearerr removes it.
        std::ofstream o(p, std::ios::app);
        o << "cd";
    }
    EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 8), 0) << "no read call after end of file";
    Zarn_ZarnIO_clearerr(f);
    EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 8), 2);
    EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 8), 0);
    // A seek clears the flag as well: from offset 1 of "abcd" the read returns 3 bytes.
    EXPECT_EQ(Zarn_ZarnIO_seek(f, 1, SEEK_SET), 0);
    EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 8), 3);
    Zarn_ZarnIO_close(f);
}

TEST_F(ZarnIOTest, UnreadUsesTheBufferTailThenAPendingLayer)
{
    std::string p = file("unread", "XYZ");
    ZarnIO *f = ZarnIO_open(p.c_str(), "r");
    // Nothing has been read yet, so the five bytes lie before the start of the file and the
    // position becomes -5. The next read takes them first and goes on into the file, 5 + 3 bytes
    // in all.
    ASSERT_EQ(Zarn_ZarnIO_unread(f, "12345", 5), 5);
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"zarnio", "unix"}));
    EXPECT_EQ(Zarn_ZarnIO_tell(f), -5);
    char buf[16];
    ASSERT_EQ(Zarn_ZarnIO_read(f, buf, 8), 8);
    EXPECT_EQ(std::string(buf, 8), "12345XYZ");

    // 4100 bytes are 4 more than the 4096-byte buffer takes. The tail of the data fills the buffer
    // and the leading 4 bytes go into a pending layer on top, so that they are read first.
    std::string big(4100, '\0');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (char)('a' + i % 26);
    ASSERT_EQ(Zarn_ZarnIO_seek(f, 0, SEEK_SET), 0);
    ASSERT_EQ(Zarn_ZarnIO_unread(f, big.data(), big.size()), (SSize_t)big.size());
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"pending", "zarnio", "unix"}));
    EXPECT_EQ(Zarn_ZarnIO_tell(f), -4100) << "the pending layer holds the first 4 bytes";
    std::string got;
    std::vector<char> rb(5000);
    SSize_t n;
    // Reads of 3 bytes cross from the 4 pending bytes into the buffer below, which checks that no
    // byte is lost or doubled at the join. The pending layer is gone once drained.
    while ((n = Zarn_ZarnIO_read(f, rb.data(), 3)) > 0)
        got.append(rb.data(), n);
    EXPECT_TRUE(got == big + "XYZ");
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"zarnio", "unix"}));
    // the unix layer alone takes bytes back through a pending layer too
    ZarnIO_pop(f);
    // Starting at offset 1 skips 'X', so the pushed-back '!' takes its place and the read returns
    // "!YZ".
    ASSERT_EQ(Zarn_ZarnIO_seek(f, 1, SEEK_SET), 0);
    ASSERT_EQ(ZarnIO_ungetc(f, '!'), '!');
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"pending", "unix"}));
    ASSERT_EQ(Zarn_ZarnIO_read(f, buf, 16), 3);
    EXPECT_EQ(std::string(buf, 3), "!YZ");
    Zarn_ZarnIO_close(f);
}

TEST_F(ZarnIOTest, DirectionChecks)
{
    std::string p = file("dir", "abc");
    ZarnIO *r = ZarnIO_open(p.c_str(), "r");
    // A wrong direction gives 0, unlike an invalid handle, which gives -1.
    EXPECT_EQ(Zarn_ZarnIO_write(r, "x", 1), 0) << "a write on a read handle";
    ZarnIO *w = ZarnIO_open(p.c_str(), "a");
    char buf[4];
    errno = 0;
    // The base function is called directly, not through the handle's own read. It returns 0, so
    // errno and the error flag are what tell this refusal from end of file.
    EXPECT_EQ(ZarnIOBase_read(w, buf, 4), 0);
    EXPECT_EQ(errno, EBADF);
    EXPECT_TRUE(Zarn_ZarnIO_error(w));
    EXPECT_EQ(Zarn_ZarnIO_tell(w), 3) << "append mode starts at the end";
    Zarn_ZarnIO_close(r);
    Zarn_ZarnIO_close(w);
}

TEST_F(ZarnIOTest, LineBufferedWriteStopsAtTheLastNewline)
{
    std::string p = file("lb", "", true);
    ZarnIO *f = ZarnIO_open(p.c_str(), "w");
    Zarn_ZarnIO_setlinebuf(f);
    ASSERT_EQ(Zarn_ZarnIO_write(f, "ab\ncd", 5), 5);
    EXPECT_EQ(slurp(p), "ab\n");
    // The string has 10005 bytes with newlines at 5000 and 10000, so the write has to go on past
    // the first newline and hold back just "tail".
    std::string many(10000, 'x');
    many[5000] = '\n';
    many += "\ntail";
    ASSERT_EQ(Zarn_ZarnIO_write(f, many.data(), many.size()), (SSize_t)many.size());
    // 3 bytes of "ab\n" are already there, the held "cd" adds 2, and 10005 - 4 bytes of the new
    // data follow: 10006 in total.
    EXPECT_EQ(slurp(p).size(), 3 + 2 + many.size() - 4) << "all up to the last newline";
    Zarn_ZarnIO_close(f);
    EXPECT_EQ(slurp(p), "ab\ncd" + many);
}

TEST_F(ZarnIOTest, SeekAndTellBeyondFourGigabytes)
{
    std::string p = file("sparse", "", true);
    ZarnIO *f = ZarnIO_open(p.c_str(), "w+");
    ASSERT_NE(f, nullptr);
    // The cast comes before the shift because 5 << 30 does not fit in an int. The value is
    // 5368709120, above the 32-bit range; the file is sparse, so the gap takes no real space.
    const Off_t far = (Off_t)5 << 30;
    ASSERT_EQ(Zarn_ZarnIO_seek(f, far, SEEK_SET), 0);
    ASSERT_EQ(ZarnIO_puts(f, "xyz"), 3);
    EXPECT_EQ(Zarn_ZarnIO_tell(f), far + 3);
    ASSERT_EQ(Zarn_ZarnIO_seek(f, -3, SEEK_END), 0);
    EXPECT_EQ(Zarn_ZarnIO_tell(f), far);
    char buf[4] = {0};
    ASSERT_EQ(Zarn_ZarnIO_read(f, buf, 3), 3);
    EXPECT_STREQ(buf, "xyz");
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ((Off_t)st.st_size, far + 3);

    // positions saved as strings survive the trip
    SV *pos = Zarn_newSVpvn("", 0);
    ASSERT_EQ(Zarn_ZarnIO_seek(f, far + 1, SEEK_SET), 0);
    ASSERT_EQ(ZarnIO_getpos(f, pos), 0);
    // The saved position is the raw offset, 8 bytes long. setpos insists on that length, so the
    // 7-byte string below fails with EINVAL instead of being read as an offset.
    EXPECT_EQ(SvCUR(pos), 8u);
    // Moves away first, so that reading 'y', the byte at far + 1, proves that setpos did the seek.
    ZarnIO_rewind(f);
    ASSERT_EQ(ZarnIO_setpos(f, pos), 0);
    EXPECT_EQ(ZarnIO_getc(f), 'y');
    SV *short_pos = Zarn_newSVpvn("1234567", 7);
    errno = 0;
    EXPECT_EQ(ZarnIO_setpos(f, short_pos), -1);
    EXPECT_EQ(errno, EINVAL);
    SvREFCNT_dec(pos);
    SvREFCNT_dec(short_pos);
    Zarn_ZarnIO_close(f);
}

// ------------------------------------------------------------- failures

namespace {
// A signal handler writes this while normal code reads it, which is what volatile sig_atomic_t is
// meant for.
volatile sig_atomic_t alarms = 0;
void on_alarm(int) { alarms++; }
} // namespace

TEST_F(ZarnIOTest, InterruptedReadIsRetriedAfterDeliveringSignals)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // The child keeps the pipe empty long enough for the parent's read to block and be interrupted
    // by the timer, then sends the data that the retry must return.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(p[0]);
        usleep(600000);      // well after the 50 ms timer
        ssize_t w = write(p[1], "hi", 2);
        _exit(w == 2 ? 0 : 1);
    }
    // Without this the parent would itself hold a write end, and the read would hang if the child
    // died before writing.
    close(p[1]);
    struct sigaction sa, old;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_alarm;     // no SA_RESTART: read fails with EINTR
    sigaction(SIGALRM, &sa, &old);
    // A zero interval makes the timer fire once, after 50000 microseconds, hence the later check
    // that alarms is exactly 1.
    struct itimerval it = {{0, 0}, {0, 50000}};
    setitimer(ITIMER_REAL, &it, NULL);
    alarms = 0;
    zio_despatch_calls = 0;
    ZarnIO *f = ZarnIO_fdopen(p[0], "r");
    char buf[8];
    SSize_t n = Zarn_ZarnIO_read(f, buf, 8);
    sigaction(SIGALRM, &old, NULL);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(alarms, 1);
    // The interrupted read has to run the pending-signal hook before it retries, and the
    // interruption must not leave the error flag set.
    EXPECT_GE(zio_despatch_calls, 1);
    EXPECT_FALSE(Zarn_ZarnIO_error(f));
    Zarn_ZarnIO_close(f);
    int status;
    waitpid(pid, &status, 0);
}

TEST_F(ZarnIOTest, FailedFlushKeepsTheBytesAndShowsTheError)
{
    // a full disk
    ZarnIO *f = ZarnIO_open("/dev/full", "w");
    ASSERT_NE(f, nullptr);
    // Three bytes fit in the buffer, so the write succeeds. The device's refusal shows up at the
    // flush.
    ASSERT_EQ(Zarn_ZarnIO_write(f, "abc", 3), 3);
    errno = 0;
    EXPECT_EQ(Zarn_ZarnIO_flush(f), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(Zarn_ZarnIO_error(f));
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    EXPECT_EQ(b->ptr - b->buf, 3) << "unwritten bytes are not dropped";
    EXPECT_TRUE((*f)->flags & ZARNIO_FLAG_WRBUF);
    // a full buffer that cannot go out refuses further bytes
    std::string more(5000, 'm');
    EXPECT_LT(Zarn_ZarnIO_write(f, more.data(), more.size()), (SSize_t)more.size());
    errno = 0;
    // Close tries the kept bytes once more and must report that failure, the last chance for a
    // caller to learn that data was lost.
    EXPECT_EQ(Zarn_ZarnIO_close(f), -1);
    EXPECT_EQ(errno, ENOSPC);

    // the same under a line-end layer: once its buffer is full and cannot
    // go out, a write takes nothing and says so at once
    f = ZarnIO_open("/dev/full", "w");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(ZarnIO_binmode(f, '>', 0, ":crlf"));
    // Under the :crlf layer a newline takes two bytes, so 3000 of them need 6000. The first writes
    // may take some, and the loop gives the buffer up to four rounds to fill before -1 is
    // required.
    std::string lines(3000, '\n');
    SSize_t took = 0;
    for (int i = 0; i < 4 && took >= 0; i++)
        took = Zarn_ZarnIO_write(f, lines.data(), lines.size());
    EXPECT_EQ(took, -1);
    EXPECT_TRUE(Zarn_ZarnIO_error(f));
    EXPECT_EQ(Zarn_ZarnIO_close(f), -1);

    // a closed pipe with SIGPIPE ignored
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[0]);
    struct sigaction sa, old;
    memset(&sa, 0, sizeof sa);
    // Writing to a pipe without a reader would otherwise kill the test process before EPIPE could
    // be seen. The old action is restored at the end.
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, &old);
    f = ZarnIO_fdopen(p[1], "w");
    ASSERT_EQ(Zarn_ZarnIO_write(f, "x\n", 2), 2);
    errno = 0;
    EXPECT_EQ(Zarn_ZarnIO_flush(f), -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_TRUE(Zarn_ZarnIO_error(f));
    Zarn_ZarnIO_clearerr(f);
    EXPECT_FALSE(Zarn_ZarnIO_error(f));
    // clearerr removed the flag, not the two unwritten bytes, so the close attempts them again and
    // fails.
    EXPECT_EQ(Zarn_ZarnIO_close(f), -1);
    sigaction(SIGPIPE, &old, NULL);
}

TEST_F(ZarnIOTest, InvalidHandles)
{
    ZarnIO cell = NULL;
    // The two forms of an unusable handle: no cell at all, and a cell with no layer in it, which
    // is the state after a close. errno is cleared before the checks that read it, so a leftover
    // value cannot pass for a new one.
    ZarnIO *handles[] = {NULL, &cell};
    char buf[4];
    for (ZarnIO *f : handles) {
        SCOPED_TRACE(f ? "closed" : "null");
        errno = 0; EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 4), -1); EXPECT_EQ(errno, EBADF);
        errno = 0; EXPECT_EQ(Zarn_ZarnIO_write(f, "x", 1), -1); EXPECT_EQ(errno, EBADF);
        errno = 0; EXPECT_EQ(Zarn_ZarnIO_seek(f, 0, 0), -1); EXPECT_EQ(errno, EBADF);
        errno = 0; EXPECT_EQ(Zarn_ZarnIO_tell(f), -1); EXPECT_EQ(errno, EBADF);
        errno = 0; EXPECT_EQ(Zarn_ZarnIO_close(f), -1); EXPECT_EQ(errno, EBADF);
        errno = 0; EXPECT_EQ(Zarn_ZarnIO_fileno(f), -1); EXPECT_EQ(errno, EBADF);
        errno = 0; EXPECT_EQ(Zarn_ZarnIO_eof(f), -1); EXPECT_EQ(errno, EBADF);
        errno = 0; EXPECT_EQ(Zarn_ZarnIO_get_ptr(f), nullptr); EXPECT_EQ(errno, EBADF);
        errno = 0; EXPECT_EQ(ZarnIO_isutf8(f), -1); EXPECT_EQ(errno, EBADF);
        EXPECT_EQ(ZarnIO_getc(f), -1);
        EXPECT_FALSE(ZarnIO_fast_gets(f));
        EXPECT_EQ(ZarnIO_fdupopen(f, NULL, 0), nullptr);
    }
    errno = 0;
    EXPECT_EQ(Zarn_ZarnIO_flush(&cell), -1);
    EXPECT_EQ(errno, EBADF);
    // the unix layer has no buffer: the operation is missing, not the handle
    std::string p = file("inval", "a");
    ZarnIO *f = ZarnIO_open(p.c_str(), "r");
    ZarnIO_pop(f);
    errno = 0;
    // EINVAL says that the layer lacks the operation, in contrast to the EBADF of a handle without
    // layers.
    EXPECT_EQ(Zarn_ZarnIO_get_cnt(f), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(ZarnIO_fast_gets(f));
    Zarn_ZarnIO_close(f);
}

// ------------------------------------------------------ stack operations

TEST_F(ZarnIOTest, SharedDescriptorIsClosedOnce)
{
    std::string p = file("shared", "data");
    ZarnIO *a = ZarnIO_open(p.c_str(), "r");
    int fd = Zarn_ZarnIO_fileno(a);
    ZarnIO *b = ZarnIO_fdupopen(a, NULL, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(zio_layer_names(b), (std::vector<std::string>{"zarnio", "unix"}));
    EXPECT_EQ(Zarn_ZarnIO_fileno(b), fd);
    // Flags of 0 share the descriptor, and the count per descriptor records both users. The first
    // close lowers it from 2 to 1 and leaves the descriptor open; the second reaches 0 and closes
    // it.
    EXPECT_EQ(ZN_zarnio_fd_refcnt[fd], 2);
    EXPECT_EQ(Zarn_ZarnIO_close(a), 0);
    EXPECT_TRUE(fd_open(fd));
    char buf[4];
    EXPECT_EQ(Zarn_ZarnIO_read(b, buf, 4), 4);
    EXPECT_EQ(Zarn_ZarnIO_close(b), 0);
    EXPECT_FALSE(fd_open(fd));
    EXPECT_EQ(ZN_zarnio_fd_refcnt[fd], 0);

    // with a new descriptor each handle closes its own
    a = ZarnIO_open(p.c_str(), "r");
    fd = Zarn_ZarnIO_fileno(a);
    // ZARNIO_DUP_FD makes a separate descriptor, so neither close affects the other handle.
    b = ZarnIO_fdupopen(a, NULL, ZARNIO_DUP_FD);
    int fd2 = Zarn_ZarnIO_fileno(b);
    EXPECT_NE(fd2, fd);
    EXPECT_EQ(Zarn_ZarnIO_close(a), 0);
    EXPECT_FALSE(fd_open(fd));
    EXPECT_TRUE(fd_open(fd2));
    EXPECT_EQ(Zarn_ZarnIO_close(b), 0);
    EXPECT_FALSE(fd_open(fd2));
}

TEST(ZarnIOFdCounts, ArrayGrowsInSixteens)
{
    // Runs in a child process, because the teardown and the invented descriptor counts would upset
    // the handles of later tests. Sizes round up to a multiple of 16: descriptor 40 needs 41
    // entries and gets 48, 47 is the last that fits, and 48 extends the array to 64 with old
    // counts kept.
    EXPECT_EXIT(
        {
            ZarnIO_teardown();
            ZarnIOUnix_refcnt_inc(40);
            bool ok = ZN_zarnio_fd_refcnt_size == 48;
            ZarnIOUnix_refcnt_inc(47);
            ok = ok && ZN_zarnio_fd_refcnt_size == 48;
            ZarnIOUnix_refcnt_inc(48);
            ok = ok && ZN_zarnio_fd_refcnt_size == 64 && ZN_zarnio_fd_refcnt[40] == 1
                 && ZN_zarnio_fd_refcnt[41] == 0;
            ok = ok && ZarnIOUnix_refcnt_dec(40) == 0;
            exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // A count for an impossible descriptor means corrupt bookkeeping, so both functions end the
    // process instead of returning an error.
    EXPECT_DEATH({ ZarnIOUnix_refcnt_inc(-1); }, zio_re("refcnt_inc: fd -1 < 0\n"));
    EXPECT_DEATH({ ZarnIOUnix_refcnt_dec(100000); }, zio_re("refcnt_dec: fd 100000 >= refc"));
}

TEST_F(ZarnIOTest, OpenModesAndLayerStrings)
{
    std::string p = file("modes", "hello");
    struct Case {
        const char *mode;
        bool ok;
    };
    // One of r, w or a comes first, then an optional '+' and 'b'. Anything left over is an error,
    // as in "rw" or the final x of "r+bx".
    const Case cases[] = {{"r", true}, {"r+", true}, {"rb", true}, {"a+", true},
                          {"rw", false}, {"x", false}, {"r+bx", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        errno = 0;
        ZarnIO *f = ZarnIO_open(p.c_str(), c.mode);
        EXPECT_EQ(f != nullptr, c.ok);
        if (f)
            Zarn_ZarnIO_close(f);
        else
            EXPECT_EQ(errno, EINVAL);
    }
    SV *name = Zarn_newSVpvn(p.c_str(), p.size());
    ZarnIO *f = ZarnIO_openn(":raw", "r", -1, 0, 0, NULL, 1, &name);
    ASSERT_NE(f, nullptr);
    // Opening with ":raw" leaves out the buffer. In the next case :zarnio puts it back, and :utf8
    // sets a flag on the top layer without adding one of its own.
    EXPECT_EQ(zio_layer_names(f), std::vector<std::string>{"unix"});
    Zarn_ZarnIO_close(f);
    f = ZarnIO_openn(":raw:zarnio:utf8", "r", -1, 0, 0, NULL, 1, &name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"zarnio", "unix"}));
    EXPECT_EQ(ZarnIO_isutf8(f), 1);
    Zarn_ZarnIO_close(f);
    std::string err = zio_stderr_of([&] {
        EXPECT_EQ(ZarnIO_openn(":bogus", "r", -1, 0, 0, NULL, 1, &name), nullptr);
    });
    EXPECT_EQ(err.rfind("Unknown ZarnIO layer \"bogus\"", 0), 0u) << err;
    SV *two[2] = {name, name};
    EXPECT_DEATH({ ZarnIO_openn(NULL, "r", -1, 0, 0, NULL, 2, two); }, zio_re("More than one argument to open(,':zarnio')"));
    SvREFCNT_dec(name);
}

TEST_F(ZarnIOTest, BinmodeAppliesPseudoLayers)
{
    std::string p = file("binmode", "x");
    ZarnIO *f = ZarnIO_open(p.c_str(), "r");
    EXPECT_TRUE(ZarnIO_binmode(f, '<', 0, ":utf8"));
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"zarnio", "unix"}));
    EXPECT_EQ(ZarnIO_isutf8(f), 1);
    EXPECT_TRUE(ZarnIO_binmode(f, '<', 0, ":bytes"));
    EXPECT_EQ(ZarnIO_isutf8(f), 0);
    EXPECT_TRUE(ZarnIO_binmode(f, '<', 0, ":utf8"));
    // A null layer string acts like raw: it removes the UTF-8 flag but not the buffering layer,
    // which can carry raw bytes itself.
    EXPECT_TRUE(ZarnIO_binmode(f, '<', 0, NULL));
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"zarnio", "unix"}));
    EXPECT_EQ(ZarnIO_isutf8(f), 0) << "raw layers stay and lose the UTF-8 flag";
    EXPECT_TRUE(ZarnIO_binmode(f, '<', 0, ":pop"));
    EXPECT_EQ(zio_layer_names(f), std::vector<std::string>{"unix"});
    EXPECT_FALSE(ZarnIO_binmode(f, '<', 0, ":nosuch"));
    EXPECT_TRUE(ZarnIO_binmode(f, '<', 0, ":zarnio"));
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"zarnio", "unix"}));
    // The file can still be read from its start, since nothing was consumed before the buffer was
    // popped and pushed again.
    EXPECT_EQ(ZarnIO_getc(f), 'x');
    Zarn_ZarnIO_close(f);
}

TEST_F(ZarnIOTest, ReopenRebuildsTheStackInPlace)
{
    std::string p1 = file("reopen1", "first");
    std::string p2 = file("reopen2", "", true);
    ZarnIO *f = ZarnIO_open(p1.c_str(), "r");
    EXPECT_EQ(ZarnIO_getc(f), 'f');
    ZarnIO *g = ZarnIO_reopen(p2.c_str(), "w", f);
    ASSERT_EQ(g, f);
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"zarnio", "unix"}));
    ASSERT_EQ(ZarnIO_puts(f, "second"), 6);
    // "second" is still buffered when the handle is reopened for reading. Getting all 6 bytes back
    // shows that the old stack wrote its data out before the new one opened the file.
    g = ZarnIO_reopen(p2.c_str(), "r", f);
    ASSERT_EQ(g, f);
    char buf[16];
    ASSERT_EQ(Zarn_ZarnIO_read(f, buf, 16), 6) << "the old buffer is not read as new data";
    EXPECT_EQ(std::string(buf, 6), "second");
    Zarn_ZarnIO_close(f);
}

TEST_F(ZarnIOTest, ModeStrings)
{
    std::string p = file("modestr", "x");
    struct Case {
        const char *open_mode;
        const char *modestr;
    };
    // The string is rebuilt from the handle's flags, which record reading, writing and appending
    // but not truncation. So "w+" comes back as "r+".
    const Case cases[] = {{"r", "r"}, {"r+", "r+"}, {"w", "w"}, {"w+", "r+"}, {"a", "a"}, {"a+", "a+"}};
    for (const Case &c : cases) {
        ZarnIO *f = ZarnIO_open(p.c_str(), c.open_mode);
        char buf[4];
        EXPECT_STREQ(ZarnIO_modestr(f, buf), c.modestr) << c.open_mode;
        Zarn_ZarnIO_close(f);
    }
    char buf[4];
    EXPECT_STREQ(ZarnIO_modestr(NULL, buf), "");
    struct IntCase {
        int flags;
        const char *mode;
        int letter;
        int writing;
    };
    const IntCase ic[] = {{O_RDONLY, "r", '<', 0}, {O_WRONLY, "w", '>', 1},
                          {O_WRONLY | O_APPEND, "a", '>', 1}, {O_RDWR, "r+", '+', 1},
                          {O_RDWR | O_APPEND, "a+", '+', 1}};
    for (const IntCase &c : ic) {
        char m[4];
        // -1 is neither expected value, so a call that failed to set the output would be noticed.
        // Read-write modes count as writing.
        int writing = -1;
        EXPECT_EQ(ZarnIO_intmode2str(c.flags, m, &writing), c.letter);
        EXPECT_STREQ(m, c.mode);
        EXPECT_EQ(writing, c.writing);
    }
}

// --------------------------------------------------- convenience functions

TEST_F(ZarnIOTest, AnonymousTemporaryFile)
{
    // A directory that does not exist makes creation there fail, so the file has to fall back to
    // /tmp.
    setenv("TMPDIR", "/nonexistent-zarnio-dir", 1);
    ZarnIO *f = ZarnIO_tmpfile();
    unsetenv("TMPDIR");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE((*f)->flags & ZARNIO_FLAG_TEMP);
    int fd = Zarn_ZarnIO_fileno(f);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_nlink, 0u) << "no name left in the file system";
    char link[64], target[256];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    ASSERT_GT(n, 0);
    // The file is already unlinked, and the kernel appends a note to such a link's target, so a
    // prefix is compared. readlink adds no terminator, hence the explicit length.
    EXPECT_EQ(std::string(target, n).rfind("/tmp/ZarnIO_", 0), 0u);
    // 0xff must come back as 255, distinct from the -1 at the end, and the zero byte must not end
    // the data.
    unsigned char bytes[] = {0xff, 0x00, 'z'};
    ASSERT_EQ(Zarn_ZarnIO_write(f, bytes, 3), 3);
    ZarnIO_rewind(f);
    EXPECT_EQ(ZarnIO_getc(f), 255);
    EXPECT_EQ(ZarnIO_getc(f), 0);
    EXPECT_EQ(ZarnIO_getc(f), 'z');
    EXPECT_EQ(ZarnIO_getc(f), -1);
    Zarn_ZarnIO_close(f);

    // TMPDIR is honoured, except under taint checks
    std::string dir = zio_tmpname("tmpdir");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    setenv("TMPDIR", dir.c_str(), 1);
    for (bool taint : {false, true}) {
        ZN_tainting = taint;
        f = ZarnIO_tmpfile();
        // The flag is global and is put back before any check can leave the test.
        ZN_tainting = false;
        ASSERT_NE(f, nullptr);
        snprintf(link, sizeof link, "/proc/self/fd/%d", Zarn_ZarnIO_fileno(f));
        n = readlink(link, target, sizeof target - 1);
        ASSERT_GT(n, 0);
        std::string where = taint ? std::string("/tmp/ZarnIO_") : dir + "/ZarnIO_";
        EXPECT_EQ(std::string(target, n).rfind(where, 0), 0u) << std::string(target, n);
        Zarn_ZarnIO_close(f);
    }
    unsetenv("TMPDIR");
    // rmdir works on an empty directory, which it is because the temporary file has no name left
    // in it.
    rmdir(dir.c_str());
}

TEST_F(ZarnIOTest, FormattedOutput)
{
    std::string p = file("printf", "", true);
    ZarnIO *f = ZarnIO_open(p.c_str(), "w");
    EXPECT_EQ(ZarnIO_printf(f, "%s=%d;", "n", 42), 5);
    // putc returns the number of bytes written, 1, and not the character as the C library's putc
    // does.
    EXPECT_EQ(ZarnIO_putc(f, '!'), 1);
    Zarn_ZarnIO_close(f);
    EXPECT_EQ(slurp(p), "n=42;!");

    char buf[16];
    // Nine characters and the terminator fill the 10 bytes exactly. A tenth character would need
    // 11, and that ends the process instead of cutting the text short.
    EXPECT_EQ(ZarnIO_sprintf(buf, 10, "%s", "123456789"), 9);
    EXPECT_DEATH({ ZarnIO_sprintf(buf, 10, "%s", "1234567890"); }, zio_re("panic: my_vsnprintf overflow in ZarnIO_vsprintf\n"));
    EXPECT_DEATH({ ZarnIO_getname(f, buf); }, zio_re("Don't know how to get file name"));
}

// ------------------------------------------------------ values and lists

TEST_F(ZarnIOTest, LayerListingTopFirst)
{
    std::string p = file("listing", "x");
    ZarnIO *f = ZarnIO_open(p.c_str(), "r");
    ZarnIO_binmode(f, '<', 0, ":utf8");
    AV *av = ZarnIO_get_layers(f);
    // Zarn_av_len gives the last index, not the count. Two layers with three values each (name,
    // argument, flags) make 6 entries, so 5; an empty stack gives -1.
    ASSERT_EQ(Zarn_av_len(av), 5);
    const char *names[] = {"zarnio", "unix"};
    ZarnIO *cell = f;
    // The cell walks down the stack in step with the listing, so the flags can be compared with
    // those of the live layer.
    for (int i = 0; i < 2; i++, cell = ZarnIONext(cell)) {
        SV **name = Zarn_av_fetch(av, 3 * i, 0);
        SV **arg = Zarn_av_fetch(av, 3 * i + 1, 0);
        SV **flags = Zarn_av_fetch(av, 3 * i + 2, 0);
        ASSERT_TRUE(name && arg && flags);
        EXPECT_STREQ(SvPV_nolen(*name), names[i]);
        EXPECT_FALSE(SvOK(*arg));
        EXPECT_EQ((U32)SvIV(*flags), (*cell)->flags);
    }
    EXPECT_TRUE((U32)SvIV(*Zarn_av_fetch(av, 2, 0)) & ZARNIO_FLAG_UTF8);
    SvREFCNT_dec(av);
    ZarnIO cell0 = NULL;
    av = ZarnIO_get_layers(&cell0);
    EXPECT_EQ(Zarn_av_len(av), -1);
    SvREFCNT_dec(av);
    Zarn_ZarnIO_close(f);
}

TEST_F(ZarnIOTest, ReferencesWithoutALayerRefuseTheOpen)
{
    // an open on a reference needs the layer for it: without one it fails,
    // so that the reference's text never becomes a file name
    ZarnIOLayerList *def = ZarnIO_default_layers();
    // Remembered to show that the refused open does not keep a reference to the shared default
    // list.
    const IV refs = def->refcnt;
    SV *aref = Zarn_newRV_noinc((SV *)Zarn_newAV());
    // Starts out non-null, so the null seen afterwards must come from the call.
    ZarnIOLayerList *l = def;
    errno = 0;
    EXPECT_EQ(zio_stderr_of([&] { l = ZarnIO_resolve_layers(NULL, "r", 1, &aref); }), "");
    EXPECT_EQ(l, nullptr) << "no Array layer registered";
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(def->refcnt, refs);

    SV *sref = Zarn_newRV_noinc(Zarn_newSVpvn("buf", 3));
    // The two kinds of reference fail differently: the array is refused silently with EINVAL, the
    // scalar with an unknown-layer warning.
    std::string err = zio_stderr_of([&] { l = ZarnIO_resolve_layers(NULL, "r", 1, &sref); });
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(err.rfind("Unknown ZarnIO layer \"scalar\"", 0), 0u) << err;

    // a layer string goes onto a copy, never onto the shared defaults
    l = ZarnIO_resolve_layers(":utf8", "r", 0, NULL);
    ASSERT_NE(l, def);
    // The two defaults plus utf8 make 3, while the default list itself stays at 2.
    EXPECT_EQ(l->cur, 3);
    EXPECT_EQ(def->cur, 2);
    ZarnIO_list_free(l);
    zio_stderr_of([&] { EXPECT_EQ(ZarnIO_resolve_layers(":utf8,", "r", 0, NULL), nullptr); });
    SvREFCNT_dec(aref);
    SvREFCNT_dec(sref);
}

TEST_F(ZarnIOTest, DestructPopsOnlyTheLayersThatAskForIt)
{
    // Static because a pushed layer is expected to refer to its function record for as long as it
    // is on a stack. It is a copy, so probe_layer keeps its own name and kind.
    static ZarnIOLayerFuncs holder = probe_layer;
    holder.name = "holder";
    holder.kind = ZARNIO_KIND_DESTRUCT;
    std::string p = file("destruct", "x");
    ZarnIO *f = ZarnIO_open(p.c_str(), "r");
    ASSERT_NE(ZarnIO_push(f, &holder, "r", NULL), nullptr);
    ASSERT_NE(ZarnIO_push(f, &probe_layer, "r", NULL), nullptr);
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"probe", "holder", "zarnio", "unix"}));
    // The holder lies in the middle of the stack, so it has to be unlinked with the layer above
    // and the two below left in place and the handle still usable.
    ZarnIO_destruct();
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"probe", "zarnio", "unix"}));
    Zarn_ZarnIO_close(f);
}
