// SHA-1 against the FIPS 180 test vectors and against sha1sum for every
// message length around the padding's block boundaries.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "library/core/LProcess.h"
#include "library/net/LSha1.h"

namespace {

// Two digits for each byte with a leading zero, so 10 becomes "0a" and 20 bytes always give 40
// characters. The buffer has room for both digits and the final zero.
std::string Hex(const uint8_t* bytes, int n)
{
    std::string out;
    char two[3];
    for (int i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// A piece of 0 hashes the message in one call. Any other value splits it into that many bytes at a
// time, with a shorter last piece where needed, and has to give the same digest.
std::string Sha1(const std::string& message, size_t piece = 0)
{
    LSha1 sha;
    if (piece == 0) {
        sha.Update(message.data(), message.size());
    } else {
        for (size_t at = 0; at < message.size(); at += piece)
            sha.Update(message.data() + at, message.size() - at < piece ? message.size() - at : piece);
    }
    uint8_t digest[20];
    EXPECT_TRUE(sha.Result(digest));
    return Hex(digest, 20);
}

TEST(LSha1Test, GivesTheStandardsDigests)
{
    EXPECT_EQ(Sha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // These 56 bytes no longer fit into one block of 64 with the padding byte and the 8 length
    // bytes, so the padding needs a second block.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(Sha1(two), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // Pieces of 7 bytes do not line up with the 64 byte blocks, so a block has to be gathered over
    // several calls.
    EXPECT_EQ(Sha1(two, 7), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Sha1(std::string(1000000, 'a'), 4096), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(LSha1Test, AgreesWithSha1sumAcrossTheBlockBoundaries)
{
    if (std::system("command -v sha1sum >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sha1sum is not installed";
    // A writable array, because mkstemp puts the real name in place of the X characters.
    char path[] = "/tmp/duveziz-sha1-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The padding takes at least 9 bytes: 55 + 9 = 64 fills one block and 56 needs two, just as
    // 119 fills two and 120 needs three.
    for (size_t n : {1, 54, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129}) {
        std::string message;
        for (size_t i = 0; i < n; ++i)
            message += static_cast<char>((i * 37 + 11) & 0xFF);
        FILE* out = std::fopen(path, "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(message.data(), 1, message.size(), out);
        std::fclose(out);
        FILE* pipe = popen((std::string("sha1sum ") + path).c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[128] = {0};
        ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
        pclose(pipe);
        // The line begins with the 40 hex digits of the digest; the file name after them is left
        // out.
        EXPECT_EQ(Sha1(message), std::string(line, 40)) << n;
    }
    std::remove(path);
}

TEST(LSha1Test, BytesAfterTheResultCorruptTheDigest)
{
    LSha1 sha;
    sha.Update("abc", 3);
    uint8_t digest[20];
    ASSERT_TRUE(sha.Result(digest));
    // A second result gives the same digest; nothing is added for 0 bytes.
    sha.Update("x", 0);
    uint8_t again[20];
    ASSERT_TRUE(sha.Result(again));
    EXPECT_EQ(Hex(digest, 20), Hex(again, 20));
    // One real byte after the result marks the object as corrupted, and from then on Result
    // returns false.
    sha.Update("d", 1);
    EXPECT_TRUE(sha.m_corrupted);
    EXPECT_FALSE(sha.Result(again));
}

} // namespace
