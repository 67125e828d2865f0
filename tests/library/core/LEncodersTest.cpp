/*
 * Checks the Base64, URI and HTML encoders against literal vectors and, for Base64, against a
 * second encoder written here. Small helpers turn an encoder call into a std::string, so tests
 * compare whole values: Encode and Decode go through the library's string and byte array, while
 * WriteFixed and WriteLong hand a writer to a lambda and return the text it collected.
 * WriteFixed's writer cuts at a limit and WriteLong's does not, which keeps truncation and
 * encoding apart. Base64 flags are two bits: 1 drops the '=' padding, 2 drops the line breaks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <cstdio>
#include <vector>

#include "library/core/LEncoders.h"

using LString = LStringLongTemplate<char>;

namespace {

const unsigned char* Bytes(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text);
}

// Built from GetLength rather than from the terminator, so a wrong length in the result shows up
// as a mismatch.
std::string Encode(const std::string& bytes, uint32_t flags)
{
    LString out;
    LBase64Encode<char>(Bytes(bytes.data()), bytes.size(), out, flags);
    return std::string(out.GetString(), out.GetLength());
}

// The count goes to the decoder unchanged, so a test can pass one shorter or longer than the text.
std::string Decode(const char* text, uint64_t count)
{
    LSizedArray<unsigned char> bytes;
    LBase64Decode<char>(text, count, bytes);
    return std::string(reinterpret_cast<const char*>(bytes.Get()), bytes.GetSize());
}

// Base64 built independently: plain groups, then CR LF after every 76.
std::string ReferenceBase64(const std::vector<unsigned char>& bytes, uint32_t flags)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string plain;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Real bytes in this group: 3, or 1 or 2 at the tail. Missing ones enter v as zero bits.
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? bytes[i + k] : 0);
        for (size_t k = 0; k < 4; ++k) {
            // n bytes yield n + 1 characters and the rest is padding. For "f", v is 0x660000: the
            // top six bits are 25 ('Z'), the next six 32 ('g'), then "==" follows.
            if (k <= n)
                plain += kAlphabet[(v >> (18 - 6 * k)) & 63];
            else if (!(flags & 1))
                plain += '=';
        }
    }
    if (flags & 2)
        return plain;
    std::string out;
    for (size_t i = 0; i < plain.size(); ++i) {
        out += plain[i];
        // Also true when the text ends exactly at a multiple of 76, so a full last line still gets
        // its CR LF. Padding counts as part of the 76.
        if ((i + 1) % 76 == 0)
            out += "\r\n";
    }
    return out;
}

template <class F>
std::string WriteFixed(uint64_t limit, F&& f)
{
    // One byte more than the limit leaves room for the zero. The 'x' filling keeps an unwritten
    // position from passing for a terminator.
    std::vector<char> buffer(limit + 1, 'x');
    LFixedLengthStringWriterTemplate<char> writer(buffer.data(), limit);
    f(writer);
    // Must run before the buffer is read, because the return takes the text up to the terminating
    // zero.
    writer.Finish();
    return buffer.data();
}

// A writer without limit of its own, so long outputs test the encoders alone.
struct StdStringWriter {
    // The lambdas take auto&, so one encoder call compiles both for this type and for the
    // library's fixed-length writer.
    std::string text;
    void AddChar(char c) { text += c; }
    uint64_t GetLength() const { return text.size(); }
    void Finish() {}
};

template <class F>
std::string WriteLong(F&& f)
{
    StdStringWriter writer;
    f(writer);
    writer.Finish();
    return writer.text;
}

} // namespace

TEST(LBase64, RfcVectorsBothWays)
{
    struct Case {
        const char* plain;
        const char* padded;
        const char* bare;
    };
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(Encode(c.plain, 0), c.padded);
        // These texts stay far below 76 characters, so suppressing line breaks makes no difference
        // here.
        EXPECT_EQ(Encode(c.plain, 2), c.padded);
        EXPECT_EQ(Encode(c.plain, 1), c.bare);
        EXPECT_EQ(Encode(c.plain, 3), c.bare);
        EXPECT_EQ(Decode(c.padded, std::strlen(c.padded)), c.plain);
        EXPECT_EQ(Decode(c.bare, std::strlen(c.bare)), c.plain);

        char buffer[260];
        // Without this, leftover zeros on the stack could hide a missing terminator.
        std::memset(buffer, 'x', sizeof(buffer));
        LBase64Encode<char>(Bytes(c.plain), std::strlen(c.plain), buffer, 0);
        EXPECT_STREQ(buffer, c.padded);
    }
}

TEST(LBase64, LineBreaksAfterEvery76Characters)
{
    const std::string line(76, 'A');
    // 57 bytes fill exactly one line of 76 characters.
    EXPECT_EQ(Encode(std::string(57, '\0'), 0), line + "\r\n");
    // The 58th byte starts a second line: one zero byte gives "AA" plus two padding characters,
    // with no break after them.
    EXPECT_EQ(Encode(std::string(58, '\0'), 0), line + "\r\nAA==");
    EXPECT_EQ(Encode(std::string(114, '\0'), 0), line + "\r\n" + line + "\r\n");
    EXPECT_EQ(Encode(std::string(114, '\0'), 2), line + line);
}

// Every size up to a few lines, every flag combination: the text matches an
// independent encoder, fits the estimate and decodes back to the bytes.
TEST(LBase64, RoundTripAndEstimateOverSizes)
{
    std::vector<unsigned char> bytes;
    for (size_t n = 0; n <= 400; ++n) {
        for (uint32_t flags = 0; flags < 4; ++flags) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " flags=" << flags);
            LString out;
            // An empty vector may return a null data pointer, and null input is a case of its own,
            // tested below. Size 0 therefore passes a pointer to an empty string.
            LBase64Encode<char>(bytes.data() ? bytes.data() : Bytes(""), bytes.size(), out, flags);
            const std::string text(out.GetString(), out.GetLength());
            ASSERT_EQ(text, ReferenceBase64(bytes, flags));
            // The estimate is an upper bound, not the exact length: one byte with flags 0 is
            // estimated at 6 but encodes to 4 characters.
            ASSERT_LE(text.size(), Base64EncodeGetRequiredLength(n, flags));

            LSizedArray<unsigned char> back;
            LBase64Decode<char>(out.GetString(), out.GetLength(), back);
            ASSERT_EQ(back.GetSize(), n);
            ASSERT_TRUE(n == 0 || std::memcmp(back.Get(), bytes.data(), n) == 0);
        }
        // Appended after the checks, so the vector holds exactly n bytes at the top of each round.
        // As 37 is odd, 256 successive values of n produce each byte value once.
        bytes.push_back(static_cast<unsigned char>(n * 37 + 11));
    }
}

TEST(LBase64, EstimateValues)
{
    // One group of 4 plus 2 for a line break, although so short a text gets none. With flag 2
    // those 2 disappear.
    EXPECT_EQ(Base64EncodeGetRequiredLength(1, 0), 6u);
    EXPECT_EQ(Base64EncodeGetRequiredLength(3, 0), 6u);
    EXPECT_EQ(Base64EncodeGetRequiredLength(0, 2), 0u);
    EXPECT_EQ(Base64EncodeGetRequiredLength(3, 2), 4u);
    // Counts near the top of the range do not wrap around.
    EXPECT_GT(Base64EncodeGetRequiredLength(UINT64_MAX / 2, 2), UINT64_MAX / 2);
}

TEST(LBase64, NullBytesAndLimitedTargets)
{
    // The old content shows that null bytes clear the target instead of leaving it as it was.
    LString out("old");
    LBase64Encode<char>(nullptr, 10, out, 0);
    EXPECT_STREQ(out.GetString(), "");

    char buffer[260];
    std::memset(buffer, 'x', sizeof(buffer));
    LBase64Encode<char>(nullptr, 10, buffer, 0);
    EXPECT_STREQ(buffer, "");
    std::memset(buffer, 'x', sizeof(buffer));
    LBase64Encode<char>(Bytes(""), 0, buffer, 2);
    EXPECT_STREQ(buffer, "");

    // 300 bytes make 400 characters and line breaks; the buffer keeps 259.
    std::vector<unsigned char> many(300);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<unsigned char>(i);
    std::memset(buffer, 'x', sizeof(buffer));
    LBase64Encode<char>(many.data(), many.size(), buffer, 0);
    // The full text has 400 characters plus 5 breaks of 2, so 410. The array keeps 259 and the
    // terminator, and those must be a prefix of the full text.
    EXPECT_EQ(std::strlen(buffer), 259u);
    LString full;
    LBase64Encode<char>(many.data(), many.size(), full, 0);
    EXPECT_EQ(std::string(full.GetString(), 259), buffer);

    // The writer form honours any writer's own limit.
    EXPECT_EQ(WriteFixed(5, [](auto& w) { LBase64Encode<char>(Bytes("foobar"), 6, w, 0); }), "Zm9vY");
}

TEST(LBase64, DecodeCases)
{
    struct Case {
        const char* text;
        uint64_t count;
        const char* bytes;
    };
    // Characters outside the alphabet, '=' included, are skipped wherever they stand. Leftover
    // bits that fill no byte are dropped: "TW" carries 12 bits, giving 'M' and 4 unused ones.
    const Case cases[] = {
        {"TWFu", 4, "Man"},
        {"TWE=", 4, "Ma"},
        {"TW", 2, "M"},
        {"TW\r\nFu", 6, "Man"},
        {" T W F u ", 9, "Man"},
        {"TWFu", 2, "M"},            // the count ends the text
        {"TWFu", UINT64_MAX, "Man"}, // so does the zero byte
        {"T", 1, ""},                // one character carries no whole byte
        {"!!*@==\r\n", 8, ""},
        {"\xC3\xA9TWFu\xFF", 7, "Man"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decode(c.text, c.count), c.bytes);
    }
    // A zero byte inside a group ends the text too, keeping the whole bytes.
    EXPECT_EQ(Decode("TW\0Fu", 5), "M");
    EXPECT_EQ(Decode("\0TWFu", 5), "");

    LSizedArray<unsigned char> bytes;
    LBase64Decode<char>("TWFu", 4, bytes);
    ASSERT_EQ(bytes.GetSize(), 3u);
    LBase64Decode<char>(nullptr, 4, bytes);
    EXPECT_EQ(bytes.GetSize(), 0u);
    // Refilled first, so that the next check cannot pass merely because the array was already
    // empty.
    LBase64Decode<char>("TWFu", 4, bytes);
    LBase64Decode<char>("TWFu", 0, bytes);
    EXPECT_EQ(bytes.GetSize(), 0u);
}

// Unterminated text of exactly count bytes: the sanitizer catches any read
// past it.
TEST(LBase64, DecodeReadsOnlyCountCharacters)
{
    const std::pair<const char*, uint64_t> cases[] = {
        {"TWFu", 3}, {"TWE", 2}, {"TW", 1}, {"T", 0}, {"====", 0}, {"TWFu\r\n", 3}};
    for (const auto& [text, size] : cases) {
        // The copy leaves out the terminator, so the count alone can stop the decoder.
        std::vector<char> exact(text, text + std::strlen(text));
        LSizedArray<unsigned char> bytes;
        LBase64Decode<char>(exact.data(), exact.size(), bytes);
        EXPECT_EQ(bytes.GetSize(), size) << text;
    }
}

TEST(LBase64, DecodeCharTable)
{
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int c = -128; c < 256; ++c) {
        // The guard on c matters for 0: strchr would find the alphabet's terminator and report
        // index 64. The range from -128 to 255 covers a byte passed as signed or as unsigned char.
        const char* at = c > 0 ? std::strchr(alphabet, c) : nullptr;
        EXPECT_EQ(DecodeBase64Char(c), at ? static_cast<int>(at - alphabet) : -1) << c;
    }
}

TEST(LURIEncode, UnreservedStayOthersEscaped)
{
    EXPECT_EQ(WriteLong([](auto& w) { LURIEncodeToWriterDirect(w, "a b/\xC3\xA9"); }), "a%20b%2F%C3%A9");

    const std::string kept = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!-._~";
    // Starts at 1 because the text is zero-terminated; a zero byte would just be an empty string.
    for (int c = 1; c < 256; ++c) {
        const char text[2] = {static_cast<char>(c), 0};
        const std::string out = WriteLong([&](auto& w) { LURIEncodeToWriterDirect(w, text); });
        if (kept.find(static_cast<char>(c)) != std::string::npos) {
            EXPECT_EQ(out, text);
        } else {
            char expected[4];
            std::snprintf(expected, sizeof(expected), "%%%02X", c);
            EXPECT_EQ(out, expected);
        }
    }
    // Every byte survives encoding and decoding.
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    const std::string encoded = WriteLong([&](auto& w) { LURIEncodeToWriterDirect(w, all.c_str()); });
    // '+' survives as well: the encoder writes it as %2B, whereas a bare '+' would decode to a
    // space.
    EXPECT_EQ(WriteLong([&](auto& w) { LURIDecodeToWriterDirect(w, encoded.c_str()); }), all);

    EXPECT_EQ(WriteFixed(4, [](auto& w) { LURIEncodeToWriterDirect(w, "a b"); }), "a%20");
    EXPECT_EQ(WriteLong([](auto& w) { LURIEncodeToWriterDirect(w, nullptr); }), "");
}

TEST(LURIDecode, Cases)
{
    struct Case {
        const char* text;
        const char* decoded;
        uint64_t consumed;
    };
    // The consumed count is in source characters. "a+b%2f%00c" consumes 10 but yields 5, since the
    // escape for zero writes nothing. In "%G1x" the digits count as 0 and 1, giving byte 1.
    const Case cases[] = {
        {"a+b%2f%00c", "a b/c", 10},
        {"%41%4a%4A", "AJJ", 9},
        {"%G1x", "\x01x", 4}, // a non-digit counts as 0
        {"%zz", "", 3},
        {"ab%", "ab", 3}, // an escape cut short is consumed and ends the decoding
        {"ab%4", "ab", 4},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint64_t consumed = 0;
        EXPECT_EQ(WriteLong([&](auto& w) { consumed = LURIDecodeToWriterDirect(w, c.text); }), c.decoded);
        EXPECT_EQ(consumed, c.consumed);
    }
    // Exact-size heap copies: no read past the terminator.
    for (const char* text : {"%", "%4", "x%", "%41"}) {
        std::vector<char> exact(text, text + std::strlen(text) + 1);
        WriteLong([&](auto& w) { LURIDecodeToWriterDirect(w, exact.data()); });
    }
    EXPECT_EQ(WriteLong([](auto& w) { EXPECT_EQ(LURIDecodeToWriterDirect(w, nullptr), 0u); }), "");
}

TEST(LHTMLEncode, EscapesMarkupCharacters)
{
    EXPECT_EQ(WriteLong([](auto& w) { LHTMLEncodeToWriterSimple(w, "a<\"b\">&"); }), "a&lt;&quot;b&quot;&gt;&amp;");
    EXPECT_EQ(WriteLong([](auto& w) { LHTMLEncodeToWriterSimple(w, "it's \xC3\xA9"); }), "it's \xC3\xA9");
    // Existing entities are not recognised, so encoding twice escapes twice.
    EXPECT_EQ(WriteLong([](auto& w) { LHTMLEncodeToWriterSimple(w, "&amp;"); }), "&amp;amp;");
    EXPECT_EQ(WriteLong([](auto& w) { LHTMLEncodeToWriterSimple(w, nullptr); }), "");
}
