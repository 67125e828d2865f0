/*
 * Tests the conversions between UTF-8, UTF-16 and UTF-32, the functions that measure and cut
 * UTF-8, and the UTF-8 writer. Most tests walk a table: the input is copied into a heap block
 * without spare room, the output goes into a Guarded buffer, and the text, the status and the
 * guard units are compared. That way reading too far, writing too far and wrong results all show.
 * The last part runs random texts through the same functions, compares them with iconv and sends
 * them round through all three encodings. Capacities count units including the terminator.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "library/core/LCharsets.h"
#include "library/core/LFormat.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Points = std::vector<char32_t>;
using Units = std::vector<char16_t>;

// Not zero, so a terminator written too far is noticed as well.
constexpr unsigned char kSentinel = 0xA5;

// A zero-terminated copy in a heap block of exactly its size, so that
// AddressSanitizer reports any read beyond the terminator.
template <class T>
std::unique_ptr<T[]> Exact(const std::vector<T>& units)
{
    // A plain array rather than a vector or string, which may own spare room where a read too far
    // would go unnoticed.
    std::unique_ptr<T[]> copy(new T[units.size() + 1]);
    for (size_t i = 0; i < units.size(); ++i)
        copy[i] = units[i];
    copy[units.size()] = 0;
    return copy;
}
// The same for bytes: the tables hold unsigned char, while the functions take char.
std::unique_ptr<char[]> ExactText(const Bytes& bytes)
{
    std::unique_ptr<char[]> copy(new char[bytes.size() + 1]);
    for (size_t i = 0; i < bytes.size(); ++i)
        copy[i] = static_cast<char>(bytes[i]);
    copy[bytes.size()] = 0;
    return copy;
}

template <class T>
std::vector<T> Terminated(const T* text)
{
    // Relies on the terminator that the tested call must have written; the terminator itself is
    // not part of the result.
    std::vector<T> out;
    while (*text)
        out.push_back(*text++);
    return out;
}
Bytes TerminatedBytes(const char* text)
{
    Bytes out;
    // The cast keeps 0xC3 equal to the 0xC3 of the tables where char is signed.
    for (; *text; ++text)
        out.push_back(static_cast<unsigned char>(*text));
    return out;
}

// Output buffers with guard units after the capacity: the call must write
// nothing at or beyond the capacity.
template <class T>
struct Guarded {
    // Eight units more than the tested call is told about, all filled with the sentinel.
    explicit Guarded(uint64_t capacity) : capacity(capacity), units(capacity + 8)
    {
        std::memset(units.data(), kSentinel, units.size() * sizeof(T));
    }
    T* Get() { return units.data(); }
    bool GuardIntact() const
    {
        // Starts right behind the capacity and covers eight units: 8 bytes for char, 32 for
        // char32_t.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(units.data() + capacity);
        for (size_t i = 0; i < 8 * sizeof(T); ++i)
            if (p[i] != kSentinel)
                return false;
        return true;
    }
    // Looks at the usable part too. Used with capacity 0, where not even a terminator may be
    // written.
    bool Untouched() const
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(units.data());
        for (size_t i = 0; i < units.size() * sizeof(T); ++i)
            if (p[i] != kSentinel)
                return false;
        return true;
    }
    uint64_t capacity;
    std::vector<T> units;
};

// --- UTF-8 decoding -----------------------------------------------------

struct DecodeCase {
    const char* name;
    Bytes input;
    // The code points before the first ill-formed sequence, without the terminator.
    Points expected;
    uint32_t status;
};

TEST(LCharsetsUTF8Decode, WellFormedAndIllFormedSequences)
{
    // The cases sit on both sides of each limit. C3 A9 gives (3 << 6) | 0x29 = 0xE9. E0 80 80 is
    // longer than its value needs, ED A0 80 would be the surrogate 0xD800, and F4 90 80 80 would
    // be 0x110000, so these three give nothing.
    const DecodeCase cases[] = {
        {"two-byte e-acute", {0xC3, 0xA9}, {0xE9}, kLCharsetsAllConverted},
        {"smallest two-byte", {0xC2, 0x80}, {0x80}, kLCharsetsAllConverted},
        {"smallest three-byte", {0xE0, 0xA0, 0x80}, {0x800}, kLCharsetsAllConverted},
        {"last before surrogates", {0xED, 0x9F, 0xBF}, {0xD7FF}, kLCharsetsAllConverted},
        {"first after surrogates", {0xEE, 0x80, 0x80}, {0xE000}, kLCharsetsAllConverted},
        {"U+FFFF", {0xEF, 0xBF, 0xBF}, {0xFFFF}, kLCharsetsAllConverted},
        {"smallest four-byte", {0xF0, 0x90, 0x80, 0x80}, {0x10000}, kLCharsetsAllConverted},
        {"emoji", {0xF0, 0x9F, 0x98, 0x80}, {0x1F600}, kLCharsetsAllConverted},
        {"U+10FFFF", {0xF4, 0x8F, 0xBF, 0xBF}, {0x10FFFF}, kLCharsetsAllConverted},
        {"overlong three-byte", {0xE0, 0x80, 0x80}, {}, kLCharsetsIllFormed},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, {}, kLCharsetsIllFormed},
        {"beyond U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, {}, kLCharsetsIllFormed},
        {"overlong NUL", {0xC0, 0x80}, {}, kLCharsetsIllFormed},
        {"overlong C1", {0xC1, 0xBF}, {}, kLCharsetsIllFormed},
        {"overlong four-byte", {0xF0, 0x80, 0x80, 0x80}, {}, kLCharsetsIllFormed},
        {"lone continuation", {0x80}, {}, kLCharsetsIllFormed},
        {"cut at the end", {0x61, 0xE2, 0x82}, {0x61}, kLCharsetsIllFormed},
        {"cut four-byte", {0x61, 0xF0, 0x9F, 0x98}, {0x61}, kLCharsetsIllFormed},
        {"missing continuation", {0x61, 0xC3, 0x62}, {0x61}, kLCharsetsIllFormed},
        {"bad third byte", {0x61, 0xE2, 0x82, 0x28}, {0x61}, kLCharsetsIllFormed},
        {"five-byte form", {0x61, 0xF8, 0x88, 0x80, 0x80, 0x80}, {0x61}, kLCharsetsIllFormed},
        {"six-byte form", {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, {}, kLCharsetsIllFormed},
        {"F5 lead", {0xF5, 0x80, 0x80, 0x80}, {}, kLCharsetsIllFormed},
        {"FF byte", {0x61, 0xFF}, {0x61}, kLCharsetsIllFormed},
        {"stops at the first error", {0x61, 0x80, 0x62}, {0x61}, kLCharsetsIllFormed},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = ExactText(c.input);
        // A byte yields at most one code point, so this capacity is enough and the status can only
        // speak of the input.
        Guarded<char32_t> out(c.input.size() + 1);
        EXPECT_EQ(LCopyUTF32FromUTF8Native(out.Get(), text.get(), out.capacity), c.status);
        EXPECT_EQ(Terminated(out.Get()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(LCharsetsUTF8Decode, StaysWithinTheCapacity)
{
    const char* text = "abc";
    {
        Guarded<char32_t> out(0);
        EXPECT_EQ(LCopyUTF32FromUTF8Native(out.Get(), text, 0), kLCharsetsOutputFull);
        EXPECT_TRUE(out.Untouched());
    }
    {
        Guarded<char32_t> out(0);
        // With an empty text nothing is left to convert, so the status is success although no
        // terminator could be written.
        EXPECT_EQ(LCopyUTF32FromUTF8Native(out.Get(), "", 0), kLCharsetsAllConverted);
        EXPECT_TRUE(out.Untouched());
    }
    {
        // Room for the terminator alone, which must still be written.
        Guarded<char32_t> out(1);
        EXPECT_EQ(LCopyUTF32FromUTF8Native(out.Get(), text, 1), kLCharsetsOutputFull);
        EXPECT_EQ(out.units[0], 0u);
        EXPECT_TRUE(out.GuardIntact());
    }
    {
        Guarded<char32_t> out(3);
        // One unit is kept for the terminator, so two of the three letters fit.
        EXPECT_EQ(LCopyUTF32FromUTF8Native(out.Get(), text, 3), kLCharsetsOutputFull);
        EXPECT_EQ(Terminated(out.Get()), (Points{'a', 'b'}));
        EXPECT_TRUE(out.GuardIntact());
    }
    {
        // Full before an ill-formed sequence: the room is checked first.
        Guarded<char32_t> out(2);
        // 'a' and the terminator fill both units, so decoding stops before it looks at 0x80 and
        // reports the lack of room.
        EXPECT_EQ(LCopyUTF32FromUTF8Native(out.Get(), "a\x80", 2), kLCharsetsOutputFull);
        EXPECT_EQ(Terminated(out.Get()), (Points{'a'}));
    }
    {
        Guarded<char32_t> out(4);
        EXPECT_EQ(LCopyUTF32FromUTF8Native(out.Get(), text, 4), kLCharsetsAllConverted);
        EXPECT_EQ(Terminated(out.Get()), (Points{'a', 'b', 'c'}));
    }
}

TEST(LCharsetsUTF8Decode, NullTextIsEmpty)
{
    // Filled with ones, so that the zero checked below must come from the call.
    char32_t out[2] = {1, 1};
    EXPECT_EQ(LCopyUTF32FromUTF8Native(out, nullptr, 2), kLCharsetsAllConverted);
    EXPECT_EQ(out[0], 0u);
}

// --- UTF-8 encoding -----------------------------------------------------

struct EncodeCase {
    const char* name;
    Points input;
    // A surrogate or a value beyond 0x10FFFF becomes EF BF BD (U+FFFD) and encoding goes on, while
    // decoding stops at the first error.
    Bytes expected;
    uint32_t status;
};

TEST(LCharsetsUTF8Encode, LengthsAndReplacements)
{
    // The bounds show where the length changes: 0x7FF still fits two bytes as DF BF, 0x800 needs
    // three as E0 A0 80.
    const EncodeCase cases[] = {
        {"ASCII", {0x61, 0x7F}, {0x61, 0x7F}, kLCharsetsAllConverted},
        {"two-byte bounds", {0x80, 0x7FF}, {0xC2, 0x80, 0xDF, 0xBF}, kLCharsetsAllConverted},
        {"three-byte bounds", {0x800, 0xFFFF}, {0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}, kLCharsetsAllConverted},
        {"emoji", {0x1F600}, {0xF0, 0x9F, 0x98, 0x80}, kLCharsetsAllConverted},
        {"U+10FFFF", {0x10FFFF}, {0xF4, 0x8F, 0xBF, 0xBF}, kLCharsetsAllConverted},
        {"high surrogate", {0xD800, 0x61}, {0xEF, 0xBF, 0xBD, 0x61}, kLCharsetsIllFormed},
        {"low surrogate", {0x61, 0xDFFF, 0x62}, {0x61, 0xEF, 0xBF, 0xBD, 0x62}, kLCharsetsIllFormed},
        {"beyond Unicode", {0x110000, 0x62}, {0xEF, 0xBF, 0xBD, 0x62}, kLCharsetsIllFormed},
        {"all bits", {0xFFFFFFFF}, {0xEF, 0xBF, 0xBD}, kLCharsetsIllFormed},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = Exact(c.input);
        // Four bytes are the most a code point takes, so with the terminator there is room for the
        // longest output.
        Guarded<char> out(4 * c.input.size() + 1);
        EXPECT_EQ(LCopyUTF8FromUTF32Native(out.Get(), text.get(), out.capacity), c.status);
        EXPECT_EQ(TerminatedBytes(out.Get()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(LCharsetsUTF8Encode, WholeCharactersWithinTheCapacity)
{
    const char32_t text[] = {0x61, 0xE9, 0x1F600, 0};
    struct {
        // The characters take 1, 2 and 4 bytes and the terminator 1, so 8 is the first capacity
        // that holds all. From 4 to 7 the result stays at "a" and e-acute.
        uint64_t capacity;
        Bytes expected;
        uint32_t status;
    } const cases[] = {
        {1, {}, kLCharsetsOutputFull},
        {2, {0x61}, kLCharsetsOutputFull},
        {3, {0x61}, kLCharsetsOutputFull},
        {4, {0x61, 0xC3, 0xA9}, kLCharsetsOutputFull},
        {7, {0x61, 0xC3, 0xA9}, kLCharsetsOutputFull},
        {8, {0x61, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}, kLCharsetsAllConverted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        Guarded<char> out(c.capacity);
        EXPECT_EQ(LCopyUTF8FromUTF32Native(out.Get(), text, c.capacity), c.status);
        EXPECT_EQ(TerminatedBytes(out.Get()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
    Guarded<char> none(0);
    EXPECT_EQ(LCopyUTF8FromUTF32Native(none.Get(), text, 0), kLCharsetsOutputFull);
    EXPECT_TRUE(none.Untouched());
    // A replacement met before the output filled: the stop decides.
    const char32_t bad[] = {0xD800, 0x1F600, 0};
    // The replacement takes 3 bytes and the terminator 1; the one left cannot hold the emoji. The
    // status is then "output full", although a bad code point came before.
    char out[5];
    EXPECT_EQ(LCopyUTF8FromUTF32Native(out, bad, sizeof(out)), kLCharsetsOutputFull);
    EXPECT_STREQ(out, "\xEF\xBF\xBD");
}

TEST(LCharsetsUTF8Encode, WideCharactersAreUTF32)
{
    char out[16];
    EXPECT_EQ(LCopyUTF8FromUTF32(out, L"a\U0001F600", sizeof(out)), kLCharsetsAllConverted);
    EXPECT_STREQ(out, "a\xF0\x9F\x98\x80");
    // As a 32-bit value, -1 has all bits set and lies far beyond Unicode, so it is replaced.
    const wchar_t negative[] = {static_cast<wchar_t>(-1), L'b', 0};
    EXPECT_EQ(LCopyUTF8FromUTF32(out, negative, sizeof(out)), kLCharsetsIllFormed);
    EXPECT_STREQ(out, "\xEF\xBF\xBD" "b");
    // A key character into a buffer of 7 bytes.
    EXPECT_EQ(LCopyUTF8FromUTF32(out, L"\u00E9", 7), kLCharsetsAllConverted);
    EXPECT_STREQ(out, "\xC3\xA9");
}

// --- UTF-16 <-> UTF-32 --------------------------------------------------

TEST(LCharsetsUTF16, PairsFromCodePoints)
{
    struct {
        Points input;
        // Counted in UTF-16 units with the terminator. 0x1F600 less 0x10000 is 0xF600; its upper
        // ten bits 0x3D give D83D, its lower ten 0x200 give DE00. The pair needs 3 units, and with
        // 2 it is left out rather than split.
        uint64_t capacity;
        Units expected;
    } const cases[] = {
        {{0x1F600}, 3, {0xD83D, 0xDE00}},
        {{0x1F600}, 2, {}},
        {{0x61, 0x1F600}, 3, {0x61}},
        {{0x61, 0x1F600, 0x62}, 5, {0x61, 0xD83D, 0xDE00, 0x62}},
        {{0x10000, 0x10FFFF}, 5, {0xD800, 0xDC00, 0xDBFF, 0xDFFF}},
        {{0xFFFF, 0xE9}, 3, {0xFFFF, 0xE9}},
        {{0xD800, 0x61}, 3, {0xFFFD, 0x61}},
        {{0x110000, 0x61}, 3, {0xFFFD, 0x61}},
        {{0x61, 0x62}, 1, {}},
    };
    for (const auto& c : cases) {
        auto text = Exact(c.input);
        Guarded<char16_t> out(c.capacity);
        LCopyUnicodeFromUTF32(out.Get(), text.get(), c.capacity);
        EXPECT_EQ(Terminated(out.Get()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
    Guarded<char16_t> none(0);
    LCopyUnicodeFromUTF32(none.Get(), U"abc", 0);
    EXPECT_TRUE(none.Untouched());
}

TEST(LCharsetsUTF16, CodePointsFromUnitsKeepTheUnitAfterALoneSurrogate)
{
    struct {
        const char* name;
        Units input;
        // The unit after a lone high surrogate is looked at afresh: D83D D83D DE00 gives U+FFFD
        // and then the emoji. Taking the second unit along with the first would lose a character.
        Points expected;
    } const cases[] = {
        {"pair", {0xD83D, 0xDE00}, {0x1F600}},
        {"lone high at the end", {0x61, 0xD83D}, {0x61, 0xFFFD}},
        {"high before a letter", {0xD83D, 0x41, 0x42}, {0xFFFD, 0x41, 0x42}},
        {"lone low", {0xDE00, 0x41}, {0xFFFD, 0x41}},
        {"low before a pair", {0xDE00, 0xD83D, 0xDE00}, {0xFFFD, 0x1F600}},
        {"high before a pair", {0xD83D, 0xD83D, 0xDE00}, {0xFFFD, 0x1F600}},
        {"reversed pair", {0xDE00, 0xD83D}, {0xFFFD, 0xFFFD}},
        {"plain", {0x41, 0xE9, 0xFFFF}, {0x41, 0xE9, 0xFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = Exact(c.input);
        // Each unit gives at most one code point, so nothing is cut here.
        Guarded<char32_t> out(c.input.size() + 1);
        LCopyUTF32FromUnicode(out.Get(), text.get(), out.capacity);
        EXPECT_EQ(Terminated(out.Get()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(LCharsetsUTF16, CodePointsFromUnitsWithinTheCapacity)
{
    Guarded<char32_t> three(3);
    LCopyUTF32FromUnicode(three.Get(), u"abc", 3);
    EXPECT_EQ(Terminated(three.Get()), (Points{'a', 'b'}));
    EXPECT_TRUE(three.GuardIntact());
    // The only unit is needed for the terminator.
    Guarded<char32_t> one(1);
    LCopyUTF32FromUnicode(one.Get(), u"abc", 1);
    EXPECT_EQ(one.units[0], 0u);
    EXPECT_TRUE(one.GuardIntact());
    Guarded<char32_t> none(0);
    LCopyUTF32FromUnicode(none.Get(), u"abc", 0);
    EXPECT_TRUE(none.Untouched());
}

// --- UTF-16 <-> UTF-8 ---------------------------------------------------

TEST(LCharsetsUTF16ToUTF8, CutsAtWholeCharacters)
{
    struct {
        const char* name;
        Units input;
        // Capacity in bytes. The pair becomes four bytes, so it fits into 5 with the terminator
        // but not into 4, where the result is empty.
        uint64_t capacity;
        Bytes expected;
    } const cases[] = {
        {"abcd into 4", {'a', 'b', 'c', 'd'}, 4, {'a', 'b', 'c'}},
        {"a e-acute into 4", {'a', 0xE9}, 4, {'a', 0xC3, 0xA9}},
        {"a e-acute into 3", {'a', 0xE9}, 3, {'a'}},
        {"pair into 5", {0xD83D, 0xDE00}, 5, {0xF0, 0x9F, 0x98, 0x80}},
        {"pair into 4", {0xD83D, 0xDE00}, 4, {}},
        {"lone high then letter", {0xD83D, 'A'}, 8, {0xEF, 0xBF, 0xBD, 'A'}},
        {"lone low", {0xDC00}, 8, {0xEF, 0xBF, 0xBD}},
        {"only the terminator", {'a'}, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = Exact(c.input);
        Guarded<char> out(c.capacity);
        LCopyUTF8FromUnicode(out.Get(), text.get(), c.capacity);
        EXPECT_EQ(TerminatedBytes(out.Get()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
    Guarded<char> none(0);
    LCopyUTF8FromUnicode(none.Get(), u"abc", 0);
    EXPECT_TRUE(none.Untouched());
}

TEST(LCharsetsUTF8ToUTF16, BufferCutsAtWholeCharactersAndStopsAtIllFormedInput)
{
    struct {
        const char* name;
        Bytes input;
        // Capacity in UTF-16 units: 'a', the pair and the terminator need 4, so with 3 only 'a'
        // remains. Ill-formed UTF-8 ends the text here, whereas a lone surrogate in the other
        // direction is replaced.
        uint64_t capacity;
        Units expected;
    } const cases[] = {
        {"pair does not fit", {'a', 0xF0, 0x9F, 0x98, 0x80}, 3, {'a'}},
        {"pair fits", {'a', 0xF0, 0x9F, 0x98, 0x80}, 4, {'a', 0xD83D, 0xDE00}},
        {"ill-formed", {'a', 'b', 0xFF, 'c'}, 8, {'a', 'b'}},
        {"cut sequence", {'a', 0xE2, 0x82}, 8, {'a'}},
        {"only the terminator", {'a'}, 1, {}},
        {"abc into 3", {'a', 'b', 'c'}, 3, {'a', 'b'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = ExactText(c.input);
        Guarded<char16_t> out(c.capacity);
        LCopyUnicodeFromUTF8(out.Get(), text.get(), c.capacity);
        EXPECT_EQ(Terminated(out.Get()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
    Guarded<char16_t> none(0);
    LCopyUnicodeFromUTF8(none.Get(), "abc", 0);
    EXPECT_TRUE(none.Untouched());
}

TEST(LCharsetsUTF8ToUTF16, StringsGetTheWholeText)
{
    const char* text = "a\xF0\x9F\x98\x80" "b\xC3\xA9";
    LStringLongTemplate<char16_t> units;
    LCopyToUnicode(units, text);
    // The 8 bytes make 5 units: 'a', two for the emoji, 'b' and the e-acute.
    ASSERT_EQ(units.GetLength(), 5u);
    EXPECT_EQ(Terminated(units.GetString()), (Units{'a', 0xD83D, 0xDE00, 'b', 0xE9}));
    // Characters take no more units than bytes, so the byte length plus the terminator is enough
    // room for the result.
    EXPECT_GE(units.GetCapacity(), std::strlen(text) + 1);

    LStringLongTemplate<char> utf8(text);
    // The old text is longer than the new one, so a length that was not reset would show.
    LStringLongTemplate<char16_t> fromString(u"old text that goes");
    LCopyUnicodeFromUTF8(fromString, utf8);
    EXPECT_EQ(fromString.GetLength(), 5u);
    EXPECT_TRUE(fromString == units);

    // Ill-formed input ends the text.
    LCopyToUnicode(units, "ab\xC0\x80" "cd");
    EXPECT_EQ(units.GetLength(), 2u);
    EXPECT_EQ(Terminated(units.GetString()), (Units{'a', 'b'}));

    // Null counts as the empty text; the string is cleared and still terminated.
    LCopyToUnicode(units, nullptr);
    EXPECT_EQ(units.GetLength(), 0u);
    EXPECT_EQ(units.GetString()[0], 0);
}

TEST(LCharsetsUTF16ToUTF8, StringGrowsToSixBytesAUnit)
{
    LStringLongTemplate<char> out("previous");
    LCopyFromUnicode(out, u"a\u00E9\U0001F600");
    EXPECT_STREQ(out.GetString(), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(out.GetLength(), 7u);
    // Four units, as the emoji is a pair, times 6 bytes plus the terminator give 25.
    EXPECT_EQ(out.GetCapacity(), 6u * 4 + 1);

    const char16_t lone[] = {'x', 0xDBFF, 'y', 0};
    LCopyFromUnicode(out, lone);
    EXPECT_STREQ(out.GetString(), "x\xEF\xBF\xBDy");
    // The lone surrogate becomes three bytes between 'x' and 'y'.
    EXPECT_EQ(out.GetLength(), 5u);

    LCopyFromUnicode(out, nullptr);
    EXPECT_EQ(out.GetLength(), 0u);
    EXPECT_STREQ(out.GetString(), "");
}

// --- Measuring and cutting ------------------------------------------------

TEST(LCharsetsUTF8Measure, CountsByLeadBytes)
{
    struct {
        const char* name;
        Bytes input;
        // Each lead byte claims the length it announces without a look at what follows: C3 takes
        // the 'a' with it, so C3 'a' 'b' counts 2, and FC takes five more bytes. A stray
        // continuation counts as one character.
        uint64_t count;
    } const cases[] = {
        {"four-byte and two letters", {0xF0, 0x9F, 0x98, 0x80, 'a', 'b'}, 3},
        {"empty", {}, 0},
        {"stray continuations", {0x80, 0xBF, 'a'}, 3},
        {"cut at the terminator", {'a', 0xE2, 0x82}, 2},
        {"lead without continuations", {0xC3, 'a', 'b'}, 2},
        {"six-byte lead", {0xFC, 1, 2, 3, 4, 5, 'z'}, 2},
        {"lone FF at the end", {'a', 0xFF}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In a block without spare room, a count that stepped over the terminator would be caught.
        auto text = ExactText(c.input);
        EXPECT_EQ(utf8strlen(text.get()), c.count);
    }
    EXPECT_EQ(utf8strlen(nullptr), 0u);
}

TEST(LCharsetsUTF8Measure, CharacterAndByteIndices)
{
    const char* text = "a\xC3\xA9\xF0\x9F\x98\x80" "b"; // a, e-acute, emoji, b
    // The characters start at bytes 0, 1, 3 and 7 and the text ends at 8, where larger indices
    // stay.
    const uint64_t byteOf[] = {0, 1, 3, 7, 8, 8, 8};
    for (uint64_t n = 0; n < 7; ++n)
        EXPECT_EQ(LCharsetsUTF8CharIndexToByteIndex(text, n), byteOf[n]) << n;
    EXPECT_EQ(LCharsetsUTF8CharIndexToByteIndex("", 3), 0u);
    EXPECT_EQ(LCharsetsUTF8CharIndexToByteIndex(nullptr, 3), 0u);

    // Counts the characters that start before the given byte. Byte 2 lies inside the e-acute,
    // which has already begun, so it gives 2; from byte 8 on all four count.
    const uint64_t charOf[] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4};
    for (uint64_t b = 0; b < 11; ++b)
        EXPECT_EQ(LCharsetsUTF8ByteIndexToCharIndex(text, b), charOf[b]) << b;
    EXPECT_EQ(LCharsetsUTF8ByteIndexToCharIndex("a\xC3\xA9", 2), 2u);
    EXPECT_EQ(LCharsetsUTF8ByteIndexToCharIndex("", 2), 0u);

    // A sequence cut by the terminator counts up to the terminator only.
    auto cut = ExactText({'a', 0xF0, 0x9F});
    // The lead F0 announces four bytes, but only two are there: the index ends at 3, the position
    // of the terminator.
    EXPECT_EQ(LCharsetsUTF8CharIndexToByteIndex(cut.get(), 5), 3u);
    EXPECT_EQ(LCharsetsUTF8ByteIndexToCharIndex(cut.get(), 100), 2u);
}

TEST(LCharsetsUTF8Cut, CopiesCutAtCharacterBoundaries)
{
    struct {
        const char* name;
        Bytes input;
        uint64_t size;
        Bytes expected;
        // The byte length if the whole text fits. After a cut it is the bytes copied plus one, or
        // 0 if nothing was copied: "abc" into 3 copies two bytes and gives 3, "a" with e-acute
        // into 3 copies one and gives 2.
        uint64_t result;
    } const cases[] = {
        {"abc into 3", {'a', 'b', 'c'}, 3, {'a', 'b'}, 3},
        {"a e-acute into 3", {'a', 0xC3, 0xA9}, 3, {'a'}, 2},
        {"a e-acute into 4", {'a', 0xC3, 0xA9}, 4, {'a', 0xC3, 0xA9}, 3},
        {"a e-acute into 2", {'a', 0xC3, 0xA9}, 2, {'a'}, 2},
        {"ab emoji into 6", {'a', 'b', 0xF0, 0x9F, 0x98, 0x80}, 6, {'a', 'b'}, 3},
        {"ab emoji into 7", {'a', 'b', 0xF0, 0x9F, 0x98, 0x80}, 7, {'a', 'b', 0xF0, 0x9F, 0x98, 0x80}, 6},
        {"emoji ends at the last byte", {0xF0, 0x9F, 0x98, 0x80, 'x', 'y'}, 5, {0xF0, 0x9F, 0x98, 0x80}, 5},
        {"only continuations", {0x80, 0x80, 0x80}, 3, {}, 0},
        {"into 1", {'a', 'b'}, 1, {}, 0},
        {"short text", {'a', 'b'}, 260, {'a', 'b'}, 2},
        {"empty text", {}, 1, {}, 0},
        {"cut character at the end", {'a', 'b', 0xC3}, 3, {'a', 'b'}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = ExactText(c.input);
        Guarded<char> out(c.size);
        EXPECT_EQ(utf8strlcpy(out.Get(), text.get(), c.size), c.result);
        EXPECT_EQ(TerminatedBytes(out.Get()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
    Guarded<char> none(0);
    EXPECT_EQ(utf8strlcpy(none.Get(), "abc", 0), 0u);
    // With size 0 the result is 0 and not even a terminator is written.
    EXPECT_TRUE(none.Untouched());
}

TEST(LCharsetsUTF8Cut, MeasuresNoFurtherThanTheBuffer)
{
    // A text without terminator inside a block of exactly size bytes.
    std::unique_ptr<char[]> block(new char[4]{'a', 'b', 'c', 'd'});
    char out[4];
    // All four bytes are letters, so the text counts as too long: three are copied and the result
    // is 3 + 1. Looking for a terminator behind the given size would leave the block.
    EXPECT_EQ(utf8strlcpy(out, block.get(), 4), 4u);
    EXPECT_STREQ(out, "abc");
}

TEST(LCharsetsUTF16Length, CountsUnits)
{
    // Counts units, not characters: the emoji is two of the three.
    EXPECT_EQ(lstrlen(u"a\U0001F600"), 3u);
    EXPECT_EQ(lstrlen(u""), 0u);
    EXPECT_EQ(lstrlen(nullptr), 0u);
}

// --- The UTF-8 writer -----------------------------------------------------

TEST(LUTF8EncodeWriter, AppendsBytesAndEncodesCodePoints)
{
    LStringLongTemplate<char> target;
    LUTF8EncodeWriter writer(target);
    writer.AddCharDirect('a');
    // Direct bytes go in unchecked, so the two halves of the e-acute can come in separate calls.
    writer.AddCharDirect(0xC3);
    writer.AddCharDirect(0xA9);
    writer.AddCodePoint(0x1F600);
    // A lone surrogate, which must come out as the three bytes of U+FFFD.
    writer.AddCodePoint(0xDC00);
    // The tests here call Finish before they read the target; after it, the lengths of the writer
    // and of the string agree.
    writer.Finish();
    EXPECT_STREQ(target.GetString(), "a\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
    // 1 + 2 + 4 + 3 bytes.
    EXPECT_EQ(writer.GetLength(), 10u);
    EXPECT_EQ(target.GetLength(), 10u);
}

TEST(LUTF8EncodeWriter, GrowsLikeTheStringAppender)
{
    LStringLongTemplate<char> target;
    LUTF8EncodeWriter writer(target);
    for (int i = 0; i < 5000; ++i)
        writer.AddCharDirect(static_cast<unsigned char>('a' + i % 26));
    writer.Finish();
    ASSERT_EQ(target.GetLength(), 5000u);
    EXPECT_EQ(target.GetString()[4999], static_cast<char>('a' + 4999 % 26));
    // The room starts at 260 and is multiplied by 4: 260, 1040 and 4160 are too small for 5000
    // bytes and the terminator, 16640 is enough.
    EXPECT_EQ(target.GetCapacity(), 260u * 4 * 4 * 4);
}

TEST(LUTF8EncodeWriter, TakesFormatterAndJSONOutput)
{
    // The writer must append behind the text already there, not replace it.
    LStringLongTemplate<char> target("{");
    LUTF8EncodeWriter writer(target);
    // The outer quotes come from the format. %J escapes the quote inside the text and passes the
    // e-acute on as it is.
    tplprintf(writer, "\"%J\":%d", "a\"\xC3\xA9", 5);
    writer.Finish();
    EXPECT_STREQ(target.GetString(), "{\"a\\\"\xC3\xA9\":5");
}

// --- Against glibc iconv --------------------------------------------------

class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    // iconv_open reports failure as -1, not as null. Check this before Convert, which hands the
    // descriptor to iconv untested.
    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // Converts all input; returns the output bytes and whether the input
    // was ill-formed (EILSEQ) or cut (EINVAL).
    std::string Convert(const std::string& input, bool& illFormed)
    {
        // Resets the conversion state, so that a text which ended badly cannot affect the next
        // one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // An input byte gives at most one code point of 4 bytes, so the output does not run full
        // in these tests.
        std::string output(input.size() * 4 + 16, '\0');
        // iconv wants a pointer to non-const text but does not change the input.
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char* out = output.data();
        size_t outLeft = output.size();
        // Stops at the first bad sequence and keeps the output made so far, the same rule the
        // tested decoder follows, so the two can be compared directly.
        const size_t result = iconv(m_cd, &in, &inLeft, &out, &outLeft);
        // errno is looked at only after a failure. Other errors, such as a full output, do not
        // count as ill-formed input.
        illFormed = result == static_cast<size_t>(-1) && (errno == EILSEQ || errno == EINVAL);
        output.resize(output.size() - outLeft);
        return output;
    }

private:
    iconv_t m_cd;
};

Points FromUTF32LE(const std::string& bytes)
{
    Points points(bytes.size() / 4);
    for (size_t i = 0; i < points.size(); ++i) {
        // Put together byte by byte, so the result does not depend on the byte order of the
        // machine: 00 F6 01 00 gives 0x1F600.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
        points[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (char32_t(p[3]) << 24);
    }
    return points;
}

// Random non-zero bytes biased toward lead and continuation bytes, with
// now and then a well-formed character or a boundary case.
std::string RandomUTF8ish(std::mt19937& random)
{
    // First, last and forbidden lead bytes, and the continuation bytes at the limits of the second
    // position. None is zero, since a zero would end the text.
    static const unsigned char kInteresting[] = {0x7F, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF,
                                                 0xF0, 0xF4, 0xF5, 0xF8, 0xFC, 0xFE, 0xFF, 0x80,
                                                 0x8F, 0x90, 0x9F, 0xA0, 0xBF};
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 24)(random);
    for (int i = 0; i < length; ++i) {
        // Of ten values, two give ASCII, three a continuation byte, three a byte from C0 upward
        // and two an entry of the table.
        const int kind = std::uniform_int_distribution<int>(0, 9)(random);
        unsigned char b;
        if (kind < 2)
            b = static_cast<unsigned char>(std::uniform_int_distribution<int>(1, 0x7F)(random));
        else if (kind < 5)
            b = static_cast<unsigned char>(std::uniform_int_distribution<int>(0x80, 0xBF)(random));
        else if (kind < 8)
            b = static_cast<unsigned char>(std::uniform_int_distribution<int>(0xC0, 0xFF)(random));
        else
            b = kInteresting[std::uniform_int_distribution<size_t>(0, sizeof(kInteresting) - 1)(random)];
        text.push_back(static_cast<char>(b));
    }
    return text;
}

TEST(LCharsetsDifferential, UTF8DecoderAgreesWithIconv)
{
    // The byte order is named so that no byte order mark is put in front of the output.
    Iconv toUTF32("UTF-32LE", "UTF-8");
    ASSERT_TRUE(toUTF32.IsOpen());
    // A fixed seed repeats the same texts in each run, so a failing round can be found again.
    std::mt19937 random(20240611);
    int illFormedSeen = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomUTF8ish(random);
        bool illFormed = false;
        const Points expected = FromUTF32LE(toUTF32.Convert(text, illFormed));
        // Room for one code point a byte and the terminator, so the status checked below cannot be
        // "output full".
        Points decoded(text.size() + 1);
        const uint32_t status = LCopyUTF32FromUTF8Native(decoded.data(), text.c_str(), decoded.size());
        // Shortens the buffer to the decoded text; the terminator and the unused rest would spoil
        // the comparison.
        decoded.resize(Terminated(decoded.data()).size());
        ASSERT_EQ(decoded, expected) << "round " << round;
        ASSERT_EQ(status == kLCharsetsIllFormed, illFormed) << "round " << round;
        ASSERT_NE(status, kLCharsetsOutputFull);
        illFormedSeen += illFormed;
    }
    // The bias produces both outcomes in quantity.
    EXPECT_GT(illFormedSeen, 2000);
    // The two bounds guard the generator: were nearly all texts good or nearly all bad, the
    // comparison would prove little.
    EXPECT_LT(illFormedSeen, 19000);
}

char32_t RandomScalar(std::mt19937& random)
{
    for (;;) {
        // The range is drawn first, so that short encodings come up often. Drawn evenly from all
        // of Unicode, nearly every value would need four bytes.
        const int range = std::uniform_int_distribution<int>(0, 3)(random);
        const char32_t limits[] = {0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
        const char32_t v = std::uniform_int_distribution<char32_t>(1, limits[range])(random);
        // Surrogates are no characters and are drawn again. Zero lies outside the ranges, since it
        // would end the text.
        if (v < 0xD800 || v > 0xDFFF)
            return v;
    }
}

TEST(LCharsetsDifferential, RoundTripsOfValidCodePoints)
{
    Iconv fromUTF32("UTF-8", "UTF-32LE");
    ASSERT_TRUE(fromUTF32.IsOpen());
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        Points points(std::uniform_int_distribution<size_t>(0, 16)(random));
        for (char32_t& v : points)
            v = RandomScalar(random);
        // The terminator is part of points from here on, so comparisons with whole buffers include
        // it.
        points.push_back(0);

        // Four bytes for each code point; the share of the terminator leaves more than the one
        // byte it needs.
        std::string bytes(points.size() * 4, '\0');
        ASSERT_EQ(LCopyUTF8FromUTF32Native(bytes.data(), points.data(), bytes.size()), kLCharsetsAllConverted);
        bytes.resize(std::strlen(bytes.c_str()));

        std::string le;
        // iconv gets the text without the terminator, as its output is compared with the shortened
        // bytes.
        for (size_t i = 0; i + 1 < points.size(); ++i)
            for (int k = 0; k < 4; ++k)
                le.push_back(static_cast<char>((points[i] >> (8 * k)) & 0xFF));
        // Starts as true, so the check below holds only if Convert has set it.
        bool illFormed = true;
        ASSERT_EQ(fromUTF32.Convert(le, illFormed), bytes) << "round " << round;
        ASSERT_FALSE(illFormed);

        // Exactly one unit for each code point and one for the terminator, so success also shows
        // that the last unit is used.
        Points back(points.size());
        ASSERT_EQ(LCopyUTF32FromUTF8Native(back.data(), bytes.c_str(), back.size()), kLCharsetsAllConverted);
        ASSERT_EQ(back, points);

        // Two units a code point are enough for pairs. The units behind the text stay zero.
        Units units(points.size() * 2);
        LCopyUnicodeFromUTF32(units.data(), points.data(), units.size());
        Points fromUnits(points.size());
        LCopyUTF32FromUnicode(fromUnits.data(), units.data(), fromUnits.size());
        ASSERT_EQ(fromUnits, points);

        // Exactly the length of the direct encoding, so a longer result on the way through UTF-16
        // would be cut and differ.
        std::string viaUnits(bytes.size() + 1, '\0');
        LCopyUTF8FromUnicode(viaUnits.data(), units.data(), viaUnits.size());
        ASSERT_STREQ(viaUnits.c_str(), bytes.c_str());
        Units unitsBack(units.size());
        LCopyUnicodeFromUTF8(unitsBack.data(), bytes.c_str(), unitsBack.size());
        // Compares whole buffers: both were zeroed and have the same size, so the unused ends are
        // equal too unless a call wrote there.
        ASSERT_EQ(unitsBack, units);
    }
}

} // namespace
