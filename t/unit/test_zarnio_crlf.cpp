// The crlf layer's paths that scripts cannot reach: line-buffered and
// unbuffered writes, unread into a nearly full buffer, and the 'b' mode
// letter.
#include "zarn.h"
#include "zarnio_int.h"
#include "zarnio_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

class CrlfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("ZARNIO");
        zio_reset();
        // names the layer so that the archive member defining it is linked
        ZarnIO_default_layers();
        ASSERT_EQ(ZarnIO_find_layer("crlf", 0, 0), &ZarnIO_crlf);
    }
    void TearDown() override
    {
        zio_reset();
        for (auto &p : files)
            unlink(p.c_str());
    }
    std::string file(const char *tag, const std::string &content)
    {
        std::string p = zio_tmpname(tag);
        std::ofstream o(p, std::ios::binary);
        o << content;
        files.push_back(p);
        return p;
    }
    ZarnIO *open(const std::string &p, const char *layers, const char *mode)
    {
        SV *name = Zarn_newSVpvn(p.c_str(), p.size());
        ZarnIO *f = ZarnIO_openn(layers, mode, -1, 0, 0, NULL, 1, &name);
        SvREFCNT_dec(name);
        return f;
    }
    std::vector<std::string> files;
};

std::string slurp(const std::string &p)
{
    std::ifstream i(p, std::ios::binary);
    std::stringstream s;
    s << i.rdbuf();
    return s.str();
}

std::string read_all(ZarnIO *f)
{
    std::string out;
    char buf[64];
    SSize_t n;
    while ((n = Zarn_ZarnIO_read(f, buf, sizeof buf)) > 0)
        out.append(buf, n);
    return out;
}

TEST_F(CrlfTest, LineBufferedWriteFlushesAfterEachPair)
{
    std::string p = file("lb", "");
    ZarnIO *f = open(p, ":crlf", "w");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(zio_layer_names(f), (std::vector<std::string>{"crlf", "zarnio", "unix"}));
    Zarn_ZarnIO_setlinebuf(f);
    EXPECT_EQ(Zarn_ZarnIO_write(f, "a\nb", 3), 3);
    // the pair went down before the write returned; b waits in the buffer
    EXPECT_EQ(slurp(p), "a\r\n");
    EXPECT_EQ(Zarn_ZarnIO_write(f, "\nc\nd", 4), 4);
    EXPECT_EQ(slurp(p), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(Zarn_ZarnIO_close(f), 0);
    EXPECT_EQ(slurp(p), "a\r\nb\r\nc\r\nd");
}

TEST_F(CrlfTest, UnbufferedWriteFlushesAtTheEnd)
{
    std::string p = file("ub", "");
    ZarnIO *f = open(p, ":crlf", "w");
    ASSERT_NE(f, nullptr);
    (*f)->flags |= ZARNIO_FLAG_UNBUF;
    EXPECT_EQ(Zarn_ZarnIO_write(f, "x\ny", 3), 3);
    EXPECT_EQ(slurp(p), "x\r\ny");
    EXPECT_EQ(Zarn_ZarnIO_close(f), 0);
    EXPECT_EQ(slurp(p), "x\r\ny");
}

TEST_F(CrlfTest, PairThatDoesNotFitWaitsForTheNextBuffer)
{
    std::string p = file("edge", "");
    ZarnIO *f = open(p, ":crlf", "w");
    ASSERT_NE(f, nullptr);
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    ASSERT_EQ(Zarn_ZarnIO_write(f, "", 0), 0);
    ASSERT_NE(b->buf, nullptr);
    // fill all but one byte, then a newline: the CR LF must not be split
    // nor overrun the buffer
    std::string lead(b->bufsiz - 1, 'z');
    std::string data = lead + "\n" + "q\n";
    EXPECT_EQ(Zarn_ZarnIO_write(f, data.data(), data.size()), (SSize_t)data.size());
    EXPECT_EQ(slurp(p), lead);
    EXPECT_EQ(Zarn_ZarnIO_close(f), 0);
    EXPECT_EQ(slurp(p), lead + "\r\nq\r\n");
}

TEST_F(CrlfTest, UnreadLineEndsByRoomLeft)
{
    std::string p = file("unread", "abcdef");
    ZarnIO *f = open(p, ":crlf", "r");
    ASSERT_NE(f, nullptr);
    char c;
    ASSERT_EQ(Zarn_ZarnIO_read(f, &c, 1), 1);
    // one byte of room: a lone LF goes back
    EXPECT_EQ(Zarn_ZarnIO_unread(f, "\n", 1), 1);
    ZarnIOBuf *b = ZarnIOSelf(f, ZarnIOBuf);
    EXPECT_EQ(b->ptr, b->buf);
    EXPECT_EQ(*b->ptr, '\n');
    // no room at all: nothing taken, and no pending layer pushed
    EXPECT_EQ(Zarn_ZarnIO_unread(f, "x", 1), 0);
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"crlf", "zarnio", "unix"}));
    EXPECT_EQ(read_all(f), "\nbcdef");
    Zarn_ZarnIO_close(f);

    f = open(p, ":crlf", "r");
    ASSERT_NE(f, nullptr);
    char two[2];
    ASSERT_EQ(Zarn_ZarnIO_read(f, two, 2), 2);
    // two bytes of room: the LF goes back as CR LF and reads as one LF
    EXPECT_EQ(Zarn_ZarnIO_unread(f, "\n", 1), 1);
    b = ZarnIOSelf(f, ZarnIOBuf);
    EXPECT_EQ(std::string((char *)b->ptr, 2), "\r\n");
    EXPECT_EQ(read_all(f), "\ncdef");
    Zarn_ZarnIO_close(f);

    f = open(p, ":crlf", "r");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(Zarn_ZarnIO_read(f, &c, 1), 1);
    // more bytes than room: only the last fits
    EXPECT_EQ(Zarn_ZarnIO_unread(f, "xy", 2), 1);
    EXPECT_EQ(read_all(f), "ybcdef");
    Zarn_ZarnIO_close(f);
}

TEST_F(CrlfTest, ModeLetterSelectsTranslation)
{
    std::string p = file("mode", "a\r\nb\r\n");
    struct { const char *mode; const char *want; bool crlf; } cases[] = {
        { "r", "a\nb\n", true },
        { "rb", "a\r\nb\r\n", false },
        { "rt", "a\nb\n", true },
        { "r+b", "a\r\nb\r\n", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        ZarnIO *f = open(p, ":crlf", c.mode);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(((*f)->flags & ZARNIO_FLAG_CRLF) != 0, c.crlf);
        EXPECT_EQ(read_all(f), c.want);
        EXPECT_EQ(Zarn_ZarnIO_tell(f), 6);
        Zarn_ZarnIO_close(f);
    }
    // writing through a 'b' crlf layer leaves line ends alone
    std::string q = file("wb", "");
    ZarnIO *f = open(q, ":crlf", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Zarn_ZarnIO_write(f, "1\n2\n", 4), 4);
    Zarn_ZarnIO_close(f);
    EXPECT_EQ(slurp(q), "1\n2\n");
}

TEST_F(CrlfTest, BinmodeOnAClearedLayerKeepsIt)
{
    std::string p = file("bin", "a\r\n");
    ZarnIO *f = open(p, ":crlf", "rb");
    ASSERT_NE(f, nullptr);
    // without CRLF the layer stays through a raw binmode...
    EXPECT_TRUE(ZarnIO_binmode(f, '<', 0, NULL));
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"crlf", "zarnio", "unix"}));
    // ...and pushing :crlf re-enables it instead of stacking another
    EXPECT_EQ(ZarnIO_apply_layers(f, NULL, ":crlf"), 0);
    EXPECT_EQ(zio_layer_names(f), (std::vector<std::string>{"crlf", "zarnio", "unix"}));
    EXPECT_NE((*f)->flags & ZARNIO_FLAG_CRLF, 0u);
    EXPECT_EQ(read_all(f), "a\n");
    Zarn_ZarnIO_close(f);
}

} // namespace
