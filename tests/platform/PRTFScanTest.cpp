/*
 * Tests the two low-level steps of reading RTF: splitting a control word from its parameter, and
 * turning bytes of a code page into UTF-8. The scanner moves a position forward, so the tests
 * check where it stops as well as what it found. The decoder is tried in both its forms: without a
 * count of used bytes, where a character cut short becomes U+FFFD, and with one, where it is left
 * for the next call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/controls/PRTFScan.h"

namespace {

std::string Decode(int codePage, const std::string& bytes, uint64_t capacity = 64)
{
    // Filled with a byte other than zero, so that the check below sees the terminator the decoder
    // wrote.
    std::string out(capacity, '\x7f');
    const uint64_t n = PRTFDecodeCodePage(codePage, reinterpret_cast<const unsigned char*>(bytes.data()),
                                          bytes.size(), out.data(), capacity);
    EXPECT_EQ(out[n], 0);
    return out.substr(0, n);
}

} // namespace

TEST(PRTFScanTest, ControlWordsWithTheirParameters)
{
    // The field chars counts the characters of the parameter with its sign, and end is the
    // position after the word. "fs24 x" gives 2 and 5, as the one space after the number is
    // swallowed; the "?" in "u-3913?" is left. In "i-x" the minus is consumed though no digit
    // follows, and there is no parameter. Too many digits stop at PRTFMaxParameter but are all
    // counted.
    struct Case {
        const char* data;
        const char* word;
        bool hasParameter;
        int64_t parameter;
        uint64_t chars, end;
    } cases[] = {
        {"b x", "b", false, 0, 0, 2},
        {"fs24 x", "fs", true, 24, 2, 5},
        {"u-3913?", "u", true, -3913, 5, 6},
        {"i-x", "i", false, 0, 1, 2},
        {"f99999999999999999999999", "f", true, PRTFMaxParameter, 23, 24},
    };
    for (const Case& c : cases) {
        uint64_t pos = 0;
        PRTFControlWord w;
        PRTFScanControlWord(c.data, std::strlen(c.data), pos, w);
        EXPECT_STREQ(w.word, c.word) << c.data;
        EXPECT_EQ(w.hasParameter, c.hasParameter) << c.data;
        EXPECT_EQ(w.parameter, c.parameter) << c.data;
        EXPECT_EQ(w.parameterChars, c.chars) << c.data;
        EXPECT_EQ(pos, c.end) << c.data;
    }
    // A long word keeps its first 31 letters and counts them all; nothing
    // past the length is read.
    const std::string longWord(40, 'q');
    uint64_t pos = 0;
    PRTFControlWord w;
    // The buffer holds 40 letters but only 35 are offered, so a count of 40 would mean reading
    // past the length.
    PRTFScanControlWord(longWord.c_str(), 35, pos, w);
    EXPECT_EQ(std::string(w.word), std::string(31, 'q'));
    EXPECT_EQ(w.letters, 35u);
    EXPECT_EQ(pos, 35u);
}

TEST(PRTFScanTest, CodePagesDecodeToWholeCharacters)
{
    EXPECT_EQ(PRTFCodePageForCharset(0), 1252);
    EXPECT_EQ(PRTFCodePageForCharset(128), 932);
    EXPECT_EQ(PRTFCodePageForCharset(255), 850);
    // An unmapped charset gives 0, a code page from which Decode gets no text.
    EXPECT_EQ(PRTFCodePageForCharset(1), 0);
    EXPECT_EQ(PRTFCodePageForCharset(-1), 0);

    // The last byte, 0x81, stands for nothing in code page 1252 and becomes U+FFFD.
    EXPECT_EQ(Decode(1252, "\x80\xE9\x81"), "\xE2\x82\xAC\xC3\xA9\xEF\xBF\xBD");
    EXPECT_EQ(Decode(1250, "\x8A"), "\xC5\xA0");
    EXPECT_EQ(Decode(10000, "\x8E"), "\xC3\xA9");
    EXPECT_EQ(Decode(932, "\x82\xA0\x82"), "\xE3\x81\x82\xEF\xBF\xBD"); // a lead byte cut short
    EXPECT_EQ(Decode(0, "abc"), "");
    EXPECT_EQ(Decode(42, "abc"), "");
    // The output holds whole characters only.
    EXPECT_EQ(Decode(1252, "\xE9\xE9", 4), "\xC3\xA9");
    // One character takes 3 bytes and the terminator 1; the second would need 7 in all, so it is
    // left out whole.
    EXPECT_EQ(Decode(932, "\x82\xA0\x82\xA0", 6), "\xE3\x81\x82");
    EXPECT_EQ(PRTFDecodeCodePage(1252, nullptr, 3, nullptr, 0), 0u);
    // A converter that holds a character back to combine it gives it up.
    EXPECT_EQ(Decode(1255, "\xE0\xE1"), "\xD7\x90\xD7\x91");
}

TEST(PRTFScanTest, ACharacterCutShortWaitsWhenTheCallerBringsTheRest)
{
    struct Case {
        int codePage;
        std::string bytes, text;
        uint64_t used;
    } cases[] = {
        {932, "\x82\xA0\x82", "\xE3\x81\x82", 2},
        {936, "A\xD6", "A", 1},
        {932, "\x82\xA0\xFF", "\xE3\x81\x82\xEF\xBF\xBD", 3}, // a bad byte is no wait
        {1252, "\xE9\xE9", "\xC3\xA9\xC3\xA9", 2},
        {42, "abc", "", 3}, // nothing can come of them
    };
    for (const Case& c : cases) {
        char out[PRTFDecodedCapacity(8)];
        // A value none of the cases expects, so a count that was never set is noticed.
        uint64_t used = 99;
        const uint64_t n = PRTFDecodeCodePage(c.codePage, reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                              c.bytes.size(), out, sizeof out, &used);
        // Built from the returned count, so extra or missing bytes show.
        EXPECT_EQ(std::string(out, n), c.text) << c.codePage;
        EXPECT_EQ(used, c.used) << c.codePage;
    }
}
