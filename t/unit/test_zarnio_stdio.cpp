// The stdio layer's exchange of C library streams with native code.
#include "zarn.h"
#include "zarnio_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

extern "C" {
// C linkage keeps these names unmangled, so they match the library's C symbols at link time.
ZarnIO *ZarnIO_importFILE(FILE *stdio, const char *mode);
FILE *ZarnIO_exportFILE(ZarnIO *f, const char *mode);
FILE *ZarnIO_findFILE(ZarnIO *f);
void ZarnIO_releaseFILE(ZarnIO *p, FILE *f);
}

namespace {

class StdioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared first, so a setting in the caller's environment cannot change the layer stacks
        // compared below.
        unsetenv("ZARNIO");
        zio_reset();
    }
    void TearDown() override
    {
        zio_reset();
        for (auto &p : files)
            unlink(p.c_str());
    }
    // Binary mode writes content byte for byte. The stream is closed when the function returns, so
    // the data is on disk before the caller opens the path, and TearDown unlinks it.
    std::string file(const char *tag, const std::string &content)
    {
        std::string p = zio_tmpname(tag);
        std::ofstream o(p, std::ios::binary);
        o << content;
        files.push_back(p);
        return p;
    }
    std::vector<std::string> files;
};

// Returning a std::string copies the text, so the result outlives buf.
std::string mode_of(ZarnIO *f)
{
    char buf[8];
    return ZarnIO_modestr(f, buf);
}

TEST_F(StdioTest, ImportFindsTheModeByTrial)
{
    std::string p = file("imp", "abc");
    // The "w" row truncates the file, so the later rows open an empty one; only the mode is
    // compared, not the content.
    struct { const char *fopen_mode; const char *want; } cases[] = {
        { "w", "w" }, { "r", "r" }, { "r+", "r+" },
    };
    for (const auto &c : cases) {
        FILE *s = fopen(p.c_str(), c.fopen_mode);
        ASSERT_NE(s, nullptr);
        // With a NULL mode the import has to work out the mode from the stream itself.
        ZarnIO *f = ZarnIO_importFILE(s, NULL);
        ASSERT_NE(f, nullptr) << c.fopen_mode;
        EXPECT_EQ(mode_of(f), c.want) << c.fopen_mode;
        // An imported stream stands alone, with no "unix" layer beneath it.
        EXPECT_EQ(zio_layer_names(f), std::vector<std::string>{"stdio"});
        EXPECT_EQ(Zarn_ZarnIO_close(f), 0);
    }
    EXPECT_EQ(ZarnIO_importFILE(NULL, "r"), nullptr);
}

TEST_F(StdioTest, ImportedStreamReadsAndWrites)
{
    std::string p = file("rw", "");
    ZarnIO *f = ZarnIO_importFILE(fopen(p.c_str(), "w"), NULL);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Zarn_ZarnIO_write(f, "hello\n", 6), 6);
    EXPECT_EQ(Zarn_ZarnIO_close(f), 0);

    f = ZarnIO_importFILE(fopen(p.c_str(), "r"), "r");
    ASSERT_NE(f, nullptr);
    char buf[16] = {0};
    EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 3), 3);
    EXPECT_STREQ(buf, "hel");
    // Of the six bytes "hello\n" three are consumed. Putting "l" back moves the position to 2, so
    // the request for 10 returns the remaining 4, "llo\n".
    EXPECT_EQ(Zarn_ZarnIO_tell(f), 3);
    EXPECT_EQ(Zarn_ZarnIO_unread(f, "l", 1), 1);
    EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 10), 4);
    EXPECT_EQ(std::string(buf, 4), "llo\n");
    EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 1), 0);      // one byte at end of file
    EXPECT_TRUE(Zarn_ZarnIO_eof(f));
    EXPECT_EQ(Zarn_ZarnIO_close(f), 0);

    // a read-only request on a write-only stream sets its error indicator
    f = ZarnIO_importFILE(fopen(p.c_str(), "a"), "r");
    // The import succeeds although the given mode does not suit the stream; the mismatch shows
    // only at the read, as -1 rather than the 0 of end of file.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 1), -1);
    EXPECT_TRUE(Zarn_ZarnIO_error(f));
    Zarn_ZarnIO_close(f);
}

TEST_F(StdioTest, ExportStacksAndReleasePopsOnlyItsLayer)
{
    std::string p = file("exp", "one\ntwo\n");
    ZarnIO *f = ZarnIO_open(p.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // Taken from the handle rather than spelled out, so the comparisons hold whatever the default
    // layers are.
    const std::vector<std::string> plain = zio_layer_names(f);

    FILE *first = ZarnIO_exportFILE(f, NULL);
    ASSERT_NE(first, nullptr);
    FILE *second = ZarnIO_exportFILE(f, "r");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    std::vector<std::string> two = plain;
    // Inserted at the front because names are listed from the top layer down.
    two.insert(two.begin(), {"stdio", "stdio"});
    EXPECT_EQ(zio_layer_names(f), two);
    EXPECT_EQ(ZarnIO_findFILE(f), second);          // the topmost

    // The first stream's layer lies under the second's, so this release has to take a layer out
    // from below the top.
    ZarnIO_releaseFILE(f, first);
    std::vector<std::string> one = plain;
    one.insert(one.begin(), "stdio");
    EXPECT_EQ(zio_layer_names(f), one);
    EXPECT_EQ(ZarnIO_findFILE(f), second);

    char buf[8] = {0};
    // Reading starts at "one\n", so neither the exports nor the release consumed input.
    EXPECT_EQ(Zarn_ZarnIO_read(f, buf, 4), 4);
    EXPECT_STREQ(buf, "one\n");
    ZarnIO_releaseFILE(f, second);
    EXPECT_EQ(zio_layer_names(f), plain);
    EXPECT_EQ(Zarn_ZarnIO_close(f), 0);
    // released streams are the caller's; their descriptor went with the handle
    fclose(first);
    fclose(second);
}

TEST_F(StdioTest, FindExportsWhenThereIsNoStream)
{
    std::string p = file("find", "data");
    ZarnIO *f = ZarnIO_open(p.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // The handle has no stdio layer yet, so the lookup pushes one, as an export would.
    FILE *s = ZarnIO_findFILE(f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(zio_layer_names(f).front(), "stdio");
    // Saved now because s must not be used once the close has ended the stream.
    const int fd = fileno(s);
    EXPECT_EQ(fd, Zarn_ZarnIO_fileno(f));
    EXPECT_EQ(Zarn_ZarnIO_close(f), 0);             // closes the found stream too
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST_F(StdioTest, ClosingOneOwnerKeepsTheSharedDescriptor)
{
    std::string p = file("share", "shared");
    ZarnIO *a = ZarnIO_open(p.c_str(), "r");
    ASSERT_NE(a, nullptr);
    const int fd = Zarn_ZarnIO_fileno(a);
    // fdopen does not duplicate the descriptor, so a and b now both rest on the same fd.
    ZarnIO *b = ZarnIO_importFILE(fdopen(fd, "r"), "r");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Zarn_ZarnIO_close(b), 0);
    // F_GETFD fails on a closed descriptor, so any other result means that fd survived b's close.
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    char buf[8] = {0};
    // b read nothing, so the shared file offset is still 0 and a gets all six bytes.
    EXPECT_EQ(Zarn_ZarnIO_read(a, buf, 6), 6);
    EXPECT_STREQ(buf, "shared");
    EXPECT_EQ(Zarn_ZarnIO_close(a), 0);
}

} // namespace
