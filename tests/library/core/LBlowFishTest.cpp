/*
 * Checks the LBlowFish cipher against known results and against itself. One table of hex vectors
 * drives two tests: the first passes blocks as two 32-bit halves, the second passes the same
 * blocks as bytes through Encode and Decode. The remaining tests compare phrase keys with byte
 * keys, run whole buffers there and back, and look at lengths that are no multiple of 8. Each
 * object needs SetKey before its first use, and the cipher calls work in place, so a decipher step
 * takes what the encipher step left behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/LBlowFish.h"

namespace {

// Turns two digits at a time into one byte, so "F0E1" gives F0 E1. An odd last digit is dropped.
std::vector<unsigned char> Hex(const char* hex)
{
    std::vector<unsigned char> bytes;
    // hex[i] is tested first, so hex[i + 1] is at most the terminator and nothing behind it is
    // read.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

uint32_t BigEndian(const unsigned char* p)
{
    // The bytes are widened before the shift: as a plain int, a first byte of 0x80 or more shifted
    // by 24 would run into the sign bit. FE DC BA 98 gives 0xFEDCBA98.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void PutLittleEndian(unsigned char* p, uint32_t v)
{
    // The lowest byte goes first: 0xFEDCBA98 is stored as 98 BA DC FE.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

struct Vector {
    // Hex digits, 1 to 24 bytes long in the table; plain and cipher are one block of 8 bytes each.
    const char* key;
    const char* plain;
    const char* cipher;
};

// The published ECB vectors: variable key and text, then variable key
// length with the plain text FEDCBA9876543210.
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00", "FEDCBA9876543210", "03429E838CE2D14B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

} // namespace

TEST(LBlowFish, PublishedVectorsOnHalves)
{
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.key);
        const std::vector<unsigned char> key = Hex(v.key);
        const std::vector<unsigned char> plain = Hex(v.plain);
        const std::vector<unsigned char> cipher = Hex(v.cipher);
        LBlowFish fish;
        // The length is passed along because keys may hold zero bytes, as the first row does.
        fish.SetKey(key.data(), key.size());
        uint32_t left = BigEndian(plain.data());
        uint32_t right = BigEndian(plain.data() + 4);
        fish.Blowfish_encipher(left, right);
        EXPECT_EQ(left, BigEndian(cipher.data()));
        EXPECT_EQ(right, BigEndian(cipher.data() + 4));
        // The halves now hold the cipher text, so this must lead back to the plain text.
        fish.Blowfish_decipher(left, right);
        EXPECT_EQ(left, BigEndian(plain.data()));
        EXPECT_EQ(right, BigEndian(plain.data() + 4));
    }
}

// Encode reads each half little-endian: a vector's block, stored that way,
// enciphers to its cipher halves stored the same way.
TEST(LBlowFish, EncodeUsesLittleEndianHalves)
{
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.key);
        const std::vector<unsigned char> key = Hex(v.key);
        const std::vector<unsigned char> plain = Hex(v.plain);
        const std::vector<unsigned char> cipher = Hex(v.cipher);
        unsigned char block[8];
        // The plain text 0123456789ABCDEF becomes the block 67 45 23 01 EF CD AB 89.
        PutLittleEndian(block, BigEndian(plain.data()));
        PutLittleEndian(block + 4, BigEndian(plain.data() + 4));
        unsigned char expected[8];
        PutLittleEndian(expected, BigEndian(cipher.data()));
        PutLittleEndian(expected + 4, BigEndian(cipher.data() + 4));

        LBlowFish fish;
        fish.SetKey(key.data(), key.size());
        fish.Encode(block, 8);
        EXPECT_EQ(std::memcmp(block, expected, 8), 0);
        fish.Decode(block, 8);
        unsigned char original[8];
        PutLittleEndian(original, BigEndian(plain.data()));
        PutLittleEndian(original + 4, BigEndian(plain.data() + 4));
        EXPECT_EQ(std::memcmp(block, original, 8), 0);
    }
}

// Phrases without zero bytes give the same schedule as their bytes.
TEST(LBlowFish, PhraseKeys)
{
    const std::vector<unsigned char> key = Hex("F0E1D2C3B4A5968778695A4B3C2D1E0F");
    // None of the 16 bytes is zero, so c_str() carries the whole key; a zero byte would end the
    // phrase early.
    const std::string phrase(key.begin(), key.end());
    LBlowFish fish;
    fish.SetKey(phrase.c_str());
    // The row of the table with this 16-byte key, its plain and cipher text split into halves.
    uint32_t left = 0xFEDCBA98, right = 0x76543210;
    fish.Blowfish_encipher(left, right);
    EXPECT_EQ(left, 0x93142887u);
    EXPECT_EQ(right, 0xEE3BE15Cu);

    // One character is repeated over all 72 key bytes.
    LBlowFish one, repeated;
    one.SetKey("k");
    // Blowfish mixes the key cyclically into 18 subkeys of 4 bytes, 72 bytes in all, so "k" and 72
    // times 'k' must give the same schedule.
    const std::string ks(72, 'k');
    repeated.SetKey(reinterpret_cast<const unsigned char*>(ks.data()), ks.size());
    uint32_t l1 = 1, r1 = 2, l2 = 1, r2 = 2;
    one.Blowfish_encipher(l1, r1);
    repeated.Blowfish_encipher(l2, r2);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);

    // An empty phrase keeps the key in force; a new key replaces it wholly.
    LBlowFish kept;
    kept.SetKey("k");
    kept.SetKey("");
    kept.SetKey(static_cast<const char*>(nullptr));
    uint32_t l3 = 1, r3 = 2;
    kept.Blowfish_encipher(l3, r3);
    EXPECT_EQ(l3, l1);
    EXPECT_EQ(r3, r1);
    // Setting another key in between would show a schedule built on top of the old one instead of
    // from the start values.
    kept.SetKey("other");
    kept.SetKey("k");
    // The halves were overwritten by the last call and must be set again.
    l3 = 1, r3 = 2;
    kept.Blowfish_encipher(l3, r3);
    EXPECT_EQ(l3, l1);
    EXPECT_EQ(r3, r1);
}

TEST(LBlowFish, RoundTripOfWholeBlocks)
{
    LBlowFish fish;
    fish.SetKey("a secret phrase");
    for (size_t n : {8u, 16u, 64u, 1024u}) {
        std::vector<unsigned char> data(n);
        // The pattern starts 7, 138, 13 and repeats after 256 bytes, so neighbouring blocks
        // differ.
        for (size_t i = 0; i < n; ++i)
            data[i] = static_cast<unsigned char>(i * 131 + 7);
        const std::vector<unsigned char> original = data;
        fish.Encode(data.data(), n);
        EXPECT_NE(data, original);
        fish.Decode(data.data(), n);
        EXPECT_EQ(data, original);
    }
    // Equal blocks encipher alike (ECB).
    std::vector<unsigned char> twice(16, 0x5A);
    fish.Encode(twice.data(), twice.size());
    EXPECT_EQ(std::memcmp(twice.data(), twice.data() + 8, 8), 0);
}

TEST(LBlowFish, PartialBlockAndNullDataUntouched)
{
    LBlowFish fish;
    fish.SetKey("k");
    // Exact-size buffer: the tail of 5 bytes is neither read past nor changed.
    std::vector<unsigned char> data(13, 0x33);
    // 13 bytes are one whole block, which is enciphered, and a tail of 5.
    fish.Encode(data.data(), data.size());
    EXPECT_EQ(std::vector<unsigned char>(data.begin() + 8, data.end()), std::vector<unsigned char>(5, 0x33));
    EXPECT_NE(data[0], 0x33);
    fish.Decode(data.data(), data.size());
    EXPECT_EQ(data, std::vector<unsigned char>(13, 0x33));
    // Shorter than one block, so there is nothing to encipher.
    std::vector<unsigned char> shortData(7, 0x44);
    fish.Encode(shortData.data(), shortData.size());
    EXPECT_EQ(shortData, std::vector<unsigned char>(7, 0x44));
    // No result to compare: the test passes if both calls return without touching the null
    // pointer.
    fish.Encode(nullptr, 16);
    fish.Decode(nullptr, 16);
}
