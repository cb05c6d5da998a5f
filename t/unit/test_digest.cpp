// The SHA, MD5, Base64 and quoted-printable engines against published
// vectors and the system's coreutils.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "xmods/Digest-SHA/sha.h"
#include "xmods/Digest-MD5/md5.h"
#include "xmods/MIME-Base64/mimecode.h"

namespace {

// shawrite counts bits, not bytes. The 32-bit product limits this helper to messages below 512
// MiB. The digest text is copied into r before the state is closed.
std::string sha_hex(int alg, const std::string &m)
{
    ShaState *s = shaopen(alg);
    shawrite((const unsigned char *)m.data(), (uint32_t)m.size() * 8, s);
    shafinish(s);
    std::string r = shahex(s);
    shaclose(s);
    return r;
}

std::string md5_hex(const std::string &m)
{
    MD5Context c;
    unsigned char d[16];
    // 32 hex digits and the terminating NUL.
    char hex[33];
    MD5Init(&c);
    MD5Update(&c, (const unsigned char *)m.data(), m.size());
    MD5Final(d, &c);
    md5_hex_16(d, hex);
    return hex;
}

// A linear congruential generator whose unsigned arithmetic wraps modulo 2^32, so a seed gives the
// same bytes on each run. Bits 16 to 23 become the output: seed 7 steps to 3429651764, and the
// first byte is 108.
std::vector<unsigned char> pattern(size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        v[i] = (unsigned char)(seed >> 16);
    }
    return v;
}

// runs both compressions: the CPU's SHA instructions where present, and
// the portable code
class ShaBothPaths : public ::testing::TestWithParam<int> {
protected:
    // Parameter 1 forces the portable code and 0 leaves the choice to the library. The switch
    // outlives the test, so TearDown must set it back for those that follow.
    void SetUp() override { sha_force_portable(GetParam()); }
    void TearDown() override { sha_force_portable(0); }
};

// msg is a C string, so messages holding a NUL byte can't be listed here.
struct Vec { int alg; const char *msg; const char *hex; };

// These are 448 and 896 bits long. Padding needs at least one bit plus the length field, 64 bits
// for SHA-1 and SHA-256 and 128 for SHA-512. That no longer fits a block of 512 or 1024 bits, so a
// second block is needed.
const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string k896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                         "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

TEST_P(ShaBothPaths, FipsVectors)
{
    const Vec vecs[] = {
        { 1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        { 1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
        { 1, k448.c_str(), "84983e441c3bd26ebaae4aa1f95129e5e54670f1" },
        { 224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7" },
        { 224, k448.c_str(), "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525" },
        { 256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { 256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { 256, k448.c_str(), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { 384, "abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
                      "8086072ba1e7cc2358baeca134c825a7" },
        { 384, k896.c_str(), "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712"
                             "fcc7c71a557e2db966c3e9fa91746039" },
        { 512, "", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                   "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e" },
        { 512, "abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                      "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f" },
        { 512, k896.c_str(), "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
                             "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909" },
    };
    for (const Vec &v : vecs)
        EXPECT_EQ(sha_hex(v.alg, v.msg), v.hex) << v.alg << " " << v.msg;
    // a million a's: many whole blocks compressed in place
    EXPECT_EQ(sha_hex(1, std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(sha_hex(256, std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST_P(ShaBothPaths, BitStrings)
{
    // "abc" then the three bits 101; then the five bits 10011
    ShaState *s = shaopen(1);
    shawrite((const unsigned char *)"abc", 24, s);
    // Bits are taken from the top of the byte: 0xa0 is 10100000, and its first three bits are 101.
    // The 24 bits before it leave the state on a byte boundary.
    shawrite((const unsigned char *)"\xa0", 3, s);
    shafinish(s);
    EXPECT_STREQ(shahex(s), "fd19d4737935687bd027ce47e08b179ff2c0fc0a");
    // Resets the finished state for a new message with the same algorithm, so no second shaopen is
    // needed.
    sharewind(s);
    // 0x98 is 10011000, so the top five bits are 10011. The return value is the number of bits
    // accepted.
    EXPECT_EQ(shawrite((const unsigned char *)"\x98", 5, s), 5u);
    shafinish(s);
    EXPECT_STREQ(shahex(s), "29826b003b906e660eff4027ce98af3531ac75ba");
    shaclose(s);
}

// the same bits in different pieces: whole, bit by bit, 3/13/1000 pieces,
// and with a 5-bit head so that a long write goes through the staging
// buffer at an odd offset
TEST_P(ShaBothPaths, PiecesGiveTheSameDigest)
{
    const std::vector<unsigned char> data = pattern(900, 7);
    // 7197 bits: the last byte gives only its top five bits, so the message doesn't end on a byte
    // boundary.
    const uint32_t nbits = 900 * 8 - 3;
    // Bit 0 is the top bit of byte 0. Bit 10, for example, is in byte 1 and is shifted down by 5.
    auto bit = [&](uint32_t i) { return (data[i / 8] >> (7 - i % 8)) & 1; };
    // writes bits [from, from+n) of data as a fresh, byte-aligned string
    auto write_range = [&](ShaState *s, uint32_t from, uint32_t n) {
        // The bits are moved to the front of a zeroed buffer, because shawrite reads from the top
        // bit of its first byte. The added byte keeps the buffer nonempty even for n = 0.
        std::vector<unsigned char> b((n + 7) / 8 + 1, 0);
        for (uint32_t i = 0; i < n; i++)
            b[i / 8] |= (unsigned char)(bit(from + i) << (7 - i % 8));
        shawrite(b.data(), n, s);
    };
    for (int alg : { 1, 224, 256, 384, 512 }) {
        ShaState *whole = shaopen(alg);
        shawrite(data.data(), nbits, whole);
        shafinish(whole);
        const std::string want = shahex(whole);
        shaclose(whole);

        ShaState *s = shaopen(alg);
        for (uint32_t i = 0; i < nbits; i++)
            write_range(s, i, 1);
        shafinish(s);
        EXPECT_EQ(want, shahex(s)) << "bit by bit, alg " << alg;

        sharewind(s);
        const uint32_t steps[] = { 3, 13, 1000 };
        for (uint32_t pos = 0, k = 0; pos < nbits; k++) {
            uint32_t n = steps[k % 3];
            // The sizes repeat in rounds of 1016 bits. Seven rounds cover 7112 of the 7197 bits,
            // then come 3 and 13, and the last piece is cut from 1000 to 69.
            if (n > nbits - pos)
                n = nbits - pos;
            write_range(s, pos, n);
            pos += n;
        }
        shafinish(s);
        EXPECT_EQ(want, shahex(s)) << "3/13/1000, alg " << alg;

        sharewind(s);
        write_range(s, 0, 5);
        write_range(s, 5, nbits - 5);   // > 4096 bits, blockcnt not a byte multiple
        shafinish(s);
        EXPECT_EQ(want, shahex(s)) << "odd offset, alg " << alg;

        // a copy in mid-message continues like the original
        sharewind(s);
        // After 1001 bits the 512-bit algorithms have compressed one block and hold 489 bits; the
        // 1024-bit ones have compressed nothing and hold them all. The copy must therefore carry
        // both the hash words and the partly filled buffer.
        write_range(s, 0, 1001);
        ShaState *d = shadup(s);
        write_range(s, 1001, nbits - 1001);
        // The original has already gone on at this point, so a copy that shared its buffer would
        // give a different digest.
        write_range(d, 1001, nbits - 1001);
        shafinish(s);
        shafinish(d);
        EXPECT_EQ(want, shahex(s));
        EXPECT_STREQ(shahex(s), shahex(d));
        shaclose(d);
        shaclose(s);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ShaBothPaths, ::testing::Values(0, 1));

TEST(Sha, ZeroBitsAndOutputForms)
{
    ShaState *s = shaopen(256);
    ShaState *before = shadup(s);
    EXPECT_EQ(shawrite((const unsigned char *)"x", 0, s), 0u);
    // Compares the whole structure byte for byte, so a write of zero bits may not touch even a
    // counter, and shadup must copy the state exactly.
    EXPECT_EQ(memcmp(s, before, sizeof(*s)), 0);
    shaclose(before);
    shaclose(s);
    // Only the listed digest sizes are accepted, with 1 standing for SHA-1. The bit length of its
    // digest, 160, is refused with a null pointer.
    EXPECT_EQ(shaopen(160), nullptr);
    EXPECT_EQ(shaopen(0), nullptr);

    const int algs[] = { 1, 224, 256, 384, 512 };
    // Lengths without "=" padding, one character per six bits rounded up. A 20-byte digest has 160
    // bits and needs 27 characters; a 48-byte one has 384 bits and fills 64 exactly.
    const size_t b64len[] = { 27, 38, 43, 64, 86 };
    for (int i = 0; i < 5; i++) {
        s = shaopen(algs[i]);
        shafinish(s);
        const std::string b = shabase64(s), h = shahex(s);
        EXPECT_EQ(b.size(), b64len[i]);
        EXPECT_NE(b.back(), '=');
        EXPECT_EQ(h.size(), (size_t)shadsize(s) * 2);
        EXPECT_EQ(h.find_first_of("ABCDEF"), std::string::npos);
        if (algs[i] == 1) {   // H words 6 to 8 of SHA-1 stay zero
            EXPECT_EQ(s->H.w32[5] | s->H.w32[6] | s->H.w32[7], 0u);
        }
        shaclose(s);
    }
}

TEST(Sha, LengthCarriesAcrossWords)
{
    // The message length is kept in four 32-bit words, with lenll the lowest. The three lower
    // words are set to 2^96 - 8, so eight more bits carry through each of them and leave a 1 in
    // lenhh. Setting the counter directly avoids hashing a message of that size.
    ShaState *s = shaopen(1);
    s->lenll = 0xfffffff8u;
    s->lenlh = 0xffffffffu;
    s->lenhl = 0xffffffffu;
    shawrite((const unsigned char *)"a", 8, s);
    EXPECT_EQ(s->lenll, 0u);
    EXPECT_EQ(s->lenlh, 0u);
    EXPECT_EQ(s->lenhl, 0u);
    EXPECT_EQ(s->lenhh, 1u);
    shaclose(s);
}

std::string hmac_hex(int alg, const std::string &key, const std::string &msg)
{
    // The units differ: the key length is in bytes, while the message length below is in bits.
    HmacState *h = hmacopen(alg, (const unsigned char *)key.data(), (uint32_t)key.size());
    hmacwrite((const unsigned char *)msg.data(), (uint32_t)msg.size() * 8, h);
    hmacfinish(h);
    std::string r = hmachex(h);
    hmacclose(h);
    return r;
}

TEST(Hmac, RfcVectors)
{
    // RFC 2202 and RFC 4231 test case 2, and case 6 (a key longer than a block)
    EXPECT_EQ(hmac_hex(1, "Jefe", "what do ya want for nothing?"),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    EXPECT_EQ(hmac_hex(256, "Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(hmac_hex(512, "Jefe", "what do ya want for nothing?"),
              "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
              "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737");
    // At 131 bytes the key exceeds both the 64-byte block of SHA-256 and the 128-byte block of
    // SHA-384, so in both cases it is hashed before use.
    const std::string key131(131, '\xaa');
    EXPECT_EQ(hmac_hex(256, key131, "Test Using Larger Than Block-Size Key - Hash Key First"),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    EXPECT_EQ(hmac_hex(384, key131, "Test Using Larger Than Block-Size Key - Hash Key First"),
              "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c6"
              "0c2ef6ab4030fe8296248df163f44952");
    // One byte more than a SHA-256 block, the shortest key that has to be hashed first.
    EXPECT_EQ(hmac_hex(256, std::string(65, 'k'), "msg"),
              "c65585780e821bd312cfaa440c33cb28d6af6b323d4977ae83934834ce589e38");
    EXPECT_EQ(hmac_hex(256, "", ""),
              "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(Md5, RfcSuite)
{
    const char *const v[][2] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
          "d174ab98d277d9f5a5611c2c9f419d9f" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "57edf4a22be3c955ac49da2e2107b67a" },
    };
    for (auto &t : v)
        EXPECT_EQ(md5_hex(t[0]), t[1]) << t[0];
}

TEST(Md5, PiecesAndPaddingBoundaries)
{
    const std::vector<unsigned char> data = pattern(300, 3);
    // Padding adds at least one byte and an 8-byte length. 55 bytes make 55 + 1 + 8 = 64 and fit
    // one block, while 56 need a second. 119 and 120 repeat this one block later, and 63 to 65
    // surround a full block.
    for (size_t n : { 55, 56, 63, 64, 65, 119, 120, 300 }) {
        MD5Context a, b;
        unsigned char da[16], db[16];
        MD5Init(&a);
        MD5Update(&a, data.data(), n);
        MD5Final(da, &a);
        MD5Init(&b);
        // 7 doesn't divide 64, so pieces straddle the block boundaries. The last one holds
        // whatever remains: 300 bytes end with a piece of 6.
        for (size_t i = 0; i < n; i += 7)
            MD5Update(&b, data.data() + i, n - i < 7 ? n - i : 7);
        MD5Final(db, &b);
        EXPECT_EQ(memcmp(da, db, 16), 0) << n;
    }
    unsigned char d[16];
    // 16 bytes are 128 bits, which take 22 characters without padding, plus the NUL.
    char b64[23];
    MD5Context c;
    MD5Init(&c);
    MD5Final(d, &c);
    md5_base64_16(d, b64);
    EXPECT_STREQ(b64, "1B2M2Y8AsgTpgAmY7PhCfg");
}

// the coreutils digests and base64 of the same bytes
std::string run(const std::string &cmd)
{
    // If the command can't be started the result is empty, so the comparison in the caller fails
    // and nothing passes unnoticed.
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

TEST(Engines, AgreeWithCoreutils)
{
    // mkstemp replaces the six X characters in place, so this has to be a writable array.
    char path[] = "/tmp/zarn-digest-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // 200003 leaves a remainder of 2 modulo 3, 3 modulo 64 and 47 modulo 57. The data therefore
    // ends inside a Base64 group, inside a hash block and inside an output line.
    const std::vector<unsigned char> data = pattern(200003, 11);
    ASSERT_EQ(write(fd, data.data(), data.size()), (ssize_t)data.size());
    close(fd);
    const std::string m(data.begin(), data.end());
    const std::string f = std::string(" ") + path;
    // The tools print the digest followed by the file name, so only the digits are compared: 40
    // for the 20 bytes of SHA-1, and likewise below.
    EXPECT_EQ(run("sha1sum" + f).substr(0, 40), sha_hex(1, m));
    EXPECT_EQ(run("sha224sum" + f).substr(0, 56), sha_hex(224, m));
    EXPECT_EQ(run("sha256sum" + f).substr(0, 64), sha_hex(256, m));
    EXPECT_EQ(run("sha384sum" + f).substr(0, 96), sha_hex(384, m));
    EXPECT_EQ(run("sha512sum" + f).substr(0, 128), sha_hex(512, m));
    EXPECT_EQ(run("md5sum" + f).substr(0, 32), md5_hex(m));

    // The buffer must be sized before encoding, because b64_encode writes into it without a
    // capacity argument. It is then cut to the length returned.
    std::string enc(b64_encoded_len(m.size(), 1), '\0');
    enc.resize(b64_encode(data.data(), data.size(), "\n", 1, &enc[0]));
    EXPECT_EQ(enc, run("base64 -w 76" + f));
    // The bound is computed from the encoded length, newlines included, so it can exceed the real
    // size; the return value of the decoder gives that.
    std::vector<unsigned char> dec(b64_decoded_bound(enc.size()));
    int warn = 0;
    dec.resize(b64_decode((const unsigned char *)enc.data(), enc.size(), dec.data(), &warn));
    EXPECT_EQ(warn, 0);
    // A plain boolean check keeps a mismatch from printing two vectors of 200003 bytes.
    EXPECT_TRUE(dec == data);
    unlink(path);
}

// Encodes and also checks that b64_encoded_len predicts the exact size and not merely an upper
// limit, since callers allocate from it.
std::string b64(const std::string &in, const std::string &eol = "\n")
{
    std::string out(b64_encoded_len(in.size(), eol.size()), '\0');
    out.resize(b64_encode((const unsigned char *)in.data(), in.size(), eol.data(), eol.size(), &out[0]));
    EXPECT_EQ(out.size(), b64_encoded_len(in.size(), eol.size()));
    return out;
}

std::string unb64(const std::string &in, int *warn)
{
    std::string out(b64_decoded_bound(in.size()), '\0');
    *warn = 0;
    // warn is cleared first, so a zero afterwards means that this call raised nothing. The bound
    // is then cut to the number of bytes decoded.
    out.resize(b64_decode((const unsigned char *)in.data(), in.size(), (unsigned char *)&out[0], warn));
    return out;
}

TEST(Base64, EncodeLines)
{
    EXPECT_EQ(b64(""), "");
    EXPECT_EQ(b64("A"), "QQ==\n");
    EXPECT_EQ(b64("\xff\xfe", ""), "//4=");
    // 57 bytes make 19 groups of four characters, a full line of 76, and one newline brings it to
    // 77.
    EXPECT_EQ(b64(std::string(57, 'x')).size(), 77u);
    const std::string l58 = b64(std::string(58, 'x'), "\r\n");
    // The 58th byte opens a second line: 76 + 2 characters for the first and 4 + 2 for "eA==" with
    // its line end make 84.
    EXPECT_EQ(l58.size(), 84u);
    EXPECT_EQ(l58.substr(76, 2), "\r\n");
    EXPECT_EQ(l58.substr(78), "eA==\r\n");
    // Two times 77: an input that ends exactly at a line limit gets no empty third line.
    EXPECT_EQ(b64(std::string(114, 'x')).size(), 154u);   // two full lines
    EXPECT_EQ(b64(std::string(200, 'x'), "").find('\n'), std::string::npos);
}

TEST(Base64, DecodeStopsAndWarns)
{
    // Decoding ends at the first padding, so the "QUJD" after "QQ==" is ignored, while characters
    // outside the alphabet are skipped. Input that ends inside a group warns but keeps the
    // complete bytes: "QQ" carries 12 bits and gives one byte, "Q" only 6 and gives none. Padding
    // before any data has its own warning.
    struct { const char *in; const char *out; int warn; } t[] = {
        { "QQ==QUJD", "A", 0 },
        { "QU\nJD\r\n  ", "ABC", 0 },
        { "Q!U*J D", "ABC", 0 },
        { "QQ", "A", B64_WARN_END },
        { "QUI", "AB", B64_WARN_END },
        { "Q", "", B64_WARN_END },
        { "=QUJ", "", B64_WARN_PADDING },
        { "QQ=x", "A", 0 },
        { "", "", 0 },
    };
    for (auto &c : t) {
        int warn;
        EXPECT_EQ(unb64(c.in, &warn), c.out) << c.in;
        EXPECT_EQ(warn, c.warn) << c.in;
    }
}

// Callback for QPOut. Resizing may move the characters, so the new start is returned and the
// encoder must continue with that pointer.
char *grow_string(void *ud, size_t cap)
{
    std::string *s = (std::string *)ud;
    s->resize(cap);
    return &(*s)[0];
}

std::string qp(const std::string &in, const std::string &eol = "\n", int bin = 0)
{
    // Deliberately tight: one byte such as 0xe9 grows to "=E9=" and a newline, so short inputs
    // already exercise the growth callback. The extra byte gives empty input a buffer too.
    std::string buf(in.size() + 1, '\0');
    QPOut q = { &buf[0], 0, buf.size(), &buf, grow_string };
    qp_encode((const unsigned char *)in.data(), in.size(), eol.data(), eol.size(), bin, &q);
    // q.len is the length written, whereas buf has the size of the capacity and may have been
    // enlarged meanwhile.
    return buf.substr(0, q.len);
}

std::string unqp(const std::string &in)
{
    // The output gets no more room than the input, because decoding never lengthens the text: an
    // escape shrinks from three characters to one.
    std::string out(in.size(), '\0');
    out.resize(qp_decode((const unsigned char *)in.data(), in.size(), (unsigned char *)&out[0]));
    return out;
}

TEST(QuotedPrint, Encode)
{
    // Text not ending in a newline is closed with a soft break, "=" and the line end. Blanks
    // before a line end are escaped, since they could get lost there. In binary mode, or with an
    // empty line end, a newline is data and becomes "=0A"; the empty line end also turns soft
    // breaks off.
    struct { const char *in; const char *eol; int bin; const char *out; } t[] = {
        { "abc", "\n", 0, "abc=\n" },
        { "abc\n", "\n", 0, "abc\n" },
        { "abc \n", "\n", 0, "abc=20\n" },
        { "abc \t\n", "\n", 0, "abc=20=09\n" },
        { "a=b", "\n", 0, "a=3Db=\n" },
        { "abc\r\n", "\n", 0, "abc=0D\n" },
        { "\xe9", "\n", 0, "=E9=\n" },
        { "a\nb", "\n", 1, "a=0Ab=\n" },
        { "a\nb", "", 0, "a=0Ab" },
        { "a\n", "\r\n", 0, "a\r\n" },
        { "", "\n", 0, "" },
        { "x ", "\n", 0, "x=20=\n" },
    };
    for (auto &c : t)
        EXPECT_EQ(qp(c.in, c.eol, c.bin), c.out) << c.in;
    // no line over 76, also at the end of the input and before a newline
    // that binary mode escapes
    EXPECT_EQ(qp(std::string(76, 'y')), std::string(75, 'y') + "=\ny=\n");
    // 73 letters, a blank and "a" make 75, and "=" fills the line to 76. The three characters of
    // "=0A" must then go on the next line.
    EXPECT_EQ(qp(std::string(73, 'y') + " a\n", "\n", 1),
              std::string(73, 'y') + " a=\n=0A=\n");
    const std::string q = qp(std::string(77, 'x') + "\n");
    // 75 letters and a soft break take 77 characters; the two letters left and the real newline
    // bring the total to 80.
    EXPECT_EQ(q.size(), 80u);
    EXPECT_EQ(q.find("=\n"), 75u);
}

TEST(QuotedPrint, EncodedLinesStayShort)
{
    const std::vector<unsigned char> data = pattern(20000, 5);
    // Random bytes include newlines, carriage returns and blanks in any position. Both modes must
    // bring back the exact input.
    for (int bin = 0; bin < 2; bin++) {
        const std::string in(data.begin(), data.end());
        const std::string out = qp(in, "\n", bin);
        size_t start = 0, nl;
        while ((nl = out.find('\n', start)) != std::string::npos) {
            // The limit of 76 counts the "=" of a soft break but not the newline, which nl - start
            // leaves out.
            EXPECT_LE(nl - start, 76u);
            start = nl + 1;
        }
        EXPECT_EQ(unqp(out), in);
    }
}

TEST(QuotedPrint, Decode)
{
    // Blanks are dropped before a line end, also between "=" and the end of a soft break, but kept
    // at the end of the input. Malformed escapes such as "=4" or "=G1" pass through unchanged. Hex
    // digits may be of either case. CR LF becomes a bare newline, while a lone CR stays.
    struct { const char *in; const char *out; } t[] = {
        { "a=\nb", "ab" }, { "a= \r\nb", "ab" }, { "a  \nb", "a\nb" }, { "a  ", "a  " },
        { "=4", "=4" }, { "=41", "A" }, { "=4a=4A", "JJ" }, { "a\r\n", "a\n" },
        { "=\n", "" }, { "= x", "= x" }, { "=G1", "=G1" }, { "a\rb", "a\rb" },
    };
    for (auto &c : t)
        EXPECT_EQ(unqp(c.in), c.out) << c.in;
}

}  // namespace
