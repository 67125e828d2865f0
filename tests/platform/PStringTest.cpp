/*
 * Checks how strings are made from UTF-8, UTF-16 and Mac Roman and how they are written back as
 * UTF-8. Ill-formed input must give a null reference instead of a repaired string, and the count
 * passed in, not a terminator, sets where the input ends. Mac Roman is compared byte by byte with
 * iconv, and the last test fixes what each reading function answers for a null string.
 */
#include <gtest/gtest.h>

#include <iconv.h>
#include <string>

#include "platform/core/PStringPrivate.h"

namespace {

// Copies by length and not up to a zero, so a zero unit inside the string would take part in the
// comparison.
std::u16string Units(const PString* string)
{
    return std::u16string(PStringGetCharacters(string), PStringGetLength(string));
}

TEST(PString, CreatesFromWellFormedUTF8)
{
    // One character each of one, two, three and four UTF-8 bytes, ten bytes in all. The last one
    // lies beyond U+FFFF and becomes a surrogate pair, so the string has five units.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    PRef<PString> string = PStringCreateWithUTF8(text.data(), text.size());
    ASSERT_TRUE(string);
    EXPECT_EQ(Units(string.Get()), u"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(PStringGetUTF8Length(string.Get()), text.size());
    EXPECT_EQ(PStringCopyUTF8(string.Get()), text);
    // The returned reference is the only one; a higher count here would mean a leak.
    EXPECT_EQ(string->GetRetainCount(), 1);
}

TEST(PString, RefusesIllFormedUTF8)
{
    // Overlong forms, encoded surrogates, values above U+10FFFF, stray continuation bytes,
    // sequences cut short and bytes that UTF-8 never uses.
    const char* const refused[] = {
        "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF0\x80\x80\x80",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80", "\x80", "a\xBF", "\xC3",
        "a\xE2\x82", "\xC3(", "\xFE", "\xFF",
    };
    for (const char* text : refused)
        EXPECT_FALSE(PStringCreateWithUTF8(text, std::char_traits<char>::length(text))) << text;
    // The count decides, not a terminator: a cut sequence inside the bytes.
    EXPECT_FALSE(PStringCreateWithUTF8("\xC3\xA9", 1));
    // Null is accepted only with a count of zero, and then gives a real empty string, not a null
    // reference.
    EXPECT_FALSE(PStringCreateWithUTF8(nullptr, 1));
    PRef<PString> empty = PStringCreateWithUTF8(nullptr, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(PStringGetLength(empty.Get()), 0u);
    PRef<PString> zero = PStringCreateWithUTF8("a\0b", 3);
    ASSERT_TRUE(zero);
    EXPECT_EQ(PStringGetLength(zero.Get()), 3u);
}

TEST(PString, RefusesLoneSurrogatesInUTF16)
{
    const char16_t pair[] = {u'a', 0xD83D, 0xDE00};
    EXPECT_TRUE(PStringCreateWithUTF16(pair, 3));
    const char16_t loneHigh[] = {u'a', 0xD83D};
    EXPECT_FALSE(PStringCreateWithUTF16(loneHigh, 2));
    const char16_t highThenLetter[] = {0xD83D, u'a'};
    EXPECT_FALSE(PStringCreateWithUTF16(highThenLetter, 2));
    const char16_t loneLow[] = {0xDE00, u'a'};
    EXPECT_FALSE(PStringCreateWithUTF16(loneLow, 2));
    // A pair cut by the count.
    EXPECT_FALSE(PStringCreateWithUTF16(pair, 2));
}

TEST(PString, MacRomanMatchesIconvExceptForApplesOwnCharacters)
{
    // The byte order is named so that iconv writes no byte order mark and the two bytes can be
    // joined low byte first below.
    iconv_t cd = iconv_open("UTF-16LE", "MACINTOSH");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0; b < 256; ++b) {
        char byte = static_cast<char>(b);
        PRef<PString> string = PStringCreateWithMacRoman(&byte, 1);
        ASSERT_TRUE(string);
        ASSERT_EQ(PStringGetLength(string.Get()), 1u);
        const char16_t unit = PStringGetCharacters(string.Get())[0];
        if (b == 0xC6) {
            EXPECT_EQ(unit, 0x2206); // INCREMENT in Apple's table (iconv: GREEK CAPITAL DELTA)
            continue;
        }
        if (b == 0xF0) {
            EXPECT_EQ(unit, 0xF8FF); // the Apple logo (iconv: another private-use point)
            continue;
        }
        char* in = &byte;
        size_t inLeft = 1;
        unsigned char out[4];
        char* outPointer = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof(out);
        ASSERT_NE(iconv(cd, &in, &inLeft, &outPointer, &outLeft), static_cast<size_t>(-1)) << b;
        // Two of the four bytes are used, so the byte became exactly one UTF-16 unit.
        ASSERT_EQ(outLeft, 2u);
        EXPECT_EQ(unit, static_cast<char16_t>(out[0] | (out[1] << 8))) << b;
    }
    iconv_close(cd);
}

TEST(PString, ExportsUTF8OnlyWhenItFits)
{
    PRef<PString> string = PStringCreateWithUTF16(u"a\u00E9", 2);
    char buffer[8] = "xxxxxxx";
    size_t length = 99;
    // The text needs three bytes and a terminator, so a size of 3 is one too small and 4 just
    // fits. On failure the length becomes 0 and the buffer an empty string, never a cut character.
    EXPECT_FALSE(PStringGetUTF8(string.Get(), buffer, 3, &length));
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(PStringGetUTF8(string.Get(), buffer, 4, &length));
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(buffer, "a\xC3\xA9");
    // A size of 0 has no room even for the terminator.
    EXPECT_FALSE(PStringGetUTF8(string.Get(), buffer, 0, &length));
}

TEST(PString, NullStringsReadAsEmpty)
{
    EXPECT_EQ(PStringGetLength(nullptr), 0u);
    // The pointer for a null string can be read and leads to a zero unit, so callers need no check
    // of their own.
    EXPECT_EQ(PStringGetCharacters(nullptr)[0], 0);
    EXPECT_EQ(PStringGetUTF8Length(nullptr), 0u);
    EXPECT_EQ(PStringCopyUTF8(nullptr), "");
    char buffer[4] = "abc";
    size_t length = 5;
    EXPECT_TRUE(PStringGetUTF8(nullptr, buffer, sizeof(buffer), &length));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(PStringEqual(nullptr, nullptr));
    PRef<PString> empty = PStringCreateEmpty();
    // Null and empty both read as length 0, yet they are not equal; null equals only null, while
    // two separate empty strings are equal by content.
    EXPECT_FALSE(PStringEqual(nullptr, empty.Get()));
    EXPECT_TRUE(PStringEqual(empty.Get(), PStringCreateWithUTF8("", 0).Get()));
}

} // namespace
