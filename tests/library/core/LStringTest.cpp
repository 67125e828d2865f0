/*
 * Pins down the behaviour of the growing and fixed-size strings, the type-aware formatter, the
 * in-place text functions, the string list and the parser. The formatting tests go through Fmt,
 * which formats into a fresh growing string and returns a std::string, so a table row is just a
 * result and its expected text. Many expectations are capacities or null buffers, so a change in
 * allocation policy fails here even when the strings still read the same. The tests share no
 * objects, and the one that changes the process locale puts it back at its end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "library/core/LString.h"
#include "library/core/LStringList.h"

using LString = LStringLongTemplate<char>;
using LShort = LStringShortTemplate<char>;

TEST(LStringLong, GrowthAndCopies)
{
    LString none;
    // Appending empty text still allocates, and the first allocation is the 260-character minimum;
    // appending an empty LString, below, leaves the buffer null.
    none.Append("");
    EXPECT_EQ(none.GetCapacity(), 260u);
    EXPECT_NE(none.GetBuffer(), nullptr);
    EXPECT_STREQ(none.GetString(), "");

    LString untouched;
    untouched.Append(LString());
    EXPECT_EQ(untouched.GetBuffer(), nullptr);

    LString big(1000);
    big.sprintf("%d", 5);
    EXPECT_EQ(big.GetCapacity(), 1000u);

    LString text("abc");
    EXPECT_EQ(text.GetCapacity(), 4u);
    LString copy(text);
    EXPECT_EQ(copy.GetCapacity(), 4u);
    // Copying and assigning treat an allocated but empty string differently: the copy has a
    // buffer, while assignment drops the old "xyz" and leaves null.
    LString emptyBuffer("");
    LString copyOfEmpty(emptyBuffer);
    EXPECT_NE(copyOfEmpty.GetBuffer(), nullptr);
    LString assigned("xyz");
    assigned = emptyBuffer;
    EXPECT_EQ(assigned.GetBuffer(), nullptr);

    // The numbers are start and count. A count past the end is cut, so 3 and 100 give "lo"; a
    // start at the length, or a count of 0, allocates nothing.
    EXPECT_STREQ(LString("hello", 1, 3).GetString(), "ell");
    EXPECT_STREQ(LString("hello", 3, 100).GetString(), "lo");
    EXPECT_EQ(LString("hello", 5, 1).GetBuffer(), nullptr);
    EXPECT_EQ(LString("hello", 0, 0).GetBuffer(), nullptr);
}

TEST(LStringLong, AppendRules)
{
    LString s("ab");
    s.Append('c');
    EXPECT_EQ(s.GetCapacity(), 260u);
    s.Append("def", 2);
    s.Append(s);
    EXPECT_STREQ(s.GetString(), "abcdeabcde");
    // Appending a part of itself across a reallocation.
    LString t("xy");
    t.Append(t.GetString() + 1);
    EXPECT_STREQ(t.GetString(), "xyy");
    std::string expected;
    LString grow;
    for (int i = 0; i < 2000; ++i) {
        grow.Append("0123456789");
        expected += "0123456789";
    }
    EXPECT_EQ(std::string(grow.GetString()), expected);
}

TEST(LStringLong, FormattingGrowsByFourAndAliasesSafely)
{
    LString s;
    std::string big(1000, 'x');
    // 1000 characters and the terminator need 1001, and 260 * 4 = 1040 is enough. After the "!"
    // the third call needs 2002, so 1040 * 4 = 4160. The return value is the total length, not the
    // part just added.
    EXPECT_EQ(s.sprintf("%s", big.c_str()), 1000u);
    EXPECT_EQ(s.GetCapacity(), 1040u); // 260 -> 1040
    EXPECT_EQ(s.tsprintfappend("%s", "!"), 1001u);
    EXPECT_EQ(s.tsprintfappend("%s", big.c_str()), 2001u);
    EXPECT_EQ(s.GetCapacity(), 4160u); // then 4160
    EXPECT_EQ(std::string(s.GetString()), big + "!" + big);

    LString self("abc");
    self.sprintf("%s-%s", self.GetString(), self.GetString());
    EXPECT_STREQ(self.GetString(), "abc-abc");
    self.tsprintfappend("+%s", self.GetString());
    EXPECT_STREQ(self.GetString(), "abc-abc+abc-abc");
}

struct FormatCase {
    const char* expected;
    std::string (*run)();
};

// Passes the arguments on with their types intact, since the formatter goes by the type and not
// just by the letter in the format.
template <class... A>
std::string Fmt(const char* format, const A&... args)
{
    LString s;
    s.sprintf(format, args...);
    return s.GetString();
}

TEST(Tplprintf, Conversions)
{
    char c105[32];
    // 1.005 has no exact binary form, so the expected rounding is taken from the C library instead
    // of being written by hand.
    std::snprintf(c105, sizeof(c105), "%.2f", 1.005);
    // A width applies to numbers but not to %s. The "-" ends its conversion without output, and
    // "5d" is then copied as plain text. %J escapes quotes, backslashes and control characters but
    // leaves "/" and UTF-8 bytes alone. A conversion without an argument writes nothing, as does a
    // lone "%" at the end.
    const struct {
        std::string got;
        std::string expected;
    } cases[] = {
        {Fmt("%d %s %.2f", 42, "ab", 2.5), "42 ab 2.50"},
        {Fmt("%5s|", "ab"), "ab|"},
        {Fmt("%.2f", 1.005), c105},
        {Fmt("%5d|%-5d", 42, 7), "   42|5d"},
        {Fmt("%05d", -42), "-0042"},
        {Fmt("%.3d", 7), "007"},
        {Fmt("%x %X %o", 255, 255, 8), "ff FF 10"},
        {Fmt("%u", 4000000000u), "4000000000"},
        {Fmt("%c%c", 'o', 'k'), "ok"},
        {Fmt("%%|%5%|"), "%|%|"},
        {Fmt("%e", 12345.0), "1.234500e+04"},
        {Fmt("%g", 0.5), "0.5"},
        {Fmt("%Lf", 1.25L), "1.250000"},
        {Fmt("%10.3f|", 3.14159), "     3.142|"},
        {Fmt("%s|%s", nullptr, "x"), "|x"},
        {Fmt("%J", "q\"b\\t\t\x01/\xc3\xa9"), "q\\\"b\\\\t\\t\\u0001/\xc3\xa9"},
        {Fmt("%J", "\x08\x0c\n\r\x1a"), "\\b\\f\\n\\r\\u001A"},
        {Fmt("end%"), "end"},
        {Fmt("a%", 5), "a"},
        {Fmt("%d"), ""},
        {Fmt("%d %d", 1), "1 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(Tplprintf, EachArgumentKeepsItsType)
{
    const int minusFive = -5;
    const int64_t big = 5000000000LL;
    // The argument decides width and signedness: -1 under %x gives 8 digits as an int, 16 as an
    // int64_t and 4 as a short.
    const struct {
        std::string got;
        std::string expected;
    } cases[] = {
        // Every length modifier takes exactly one argument.
        {Fmt("%lld,%ld,%zu,%d", 1, 2L, size_t(3), 4), "1,2,3,4"},
        // An int read under %lld is never widened with garbage.
        {Fmt("%lld", minusFive), "-5"},
        {Fmt("%ld|%d", big, big), "5000000000|5000000000"},
        {Fmt("%d", INT64_MIN), "-9223372036854775808"},
        {Fmt("%llu", UINT64_MAX), "18446744073709551615"},
        // Unsigned conversions use the argument's own width.
        {Fmt("%x", -1), "ffffffff"},
        {Fmt("%llx", int64_t(-1)), "ffffffffffffffff"},
        {Fmt("%x", static_cast<short>(-1)), "ffff"},
        {Fmt("%d", 3000000000u), "3000000000"},
        // Mismatched kinds get a defined result.
        {Fmt("%d", 2.9), "2"},
        {Fmt("%.1f", 3), "3.0"},
        {Fmt("%s", 5), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(Tplprintf, RefusesDangerousAndIllFormedConversions)
{
    int target = 7;
    // In "%*d|%d" the "*" uses up the 4, "d|" is plain text and 5 meets the last %d. A second "."
    // or a digit after "l" spoils the conversion up to its letter, but its argument is still
    // consumed, so the 8 reaches the %d meant for it.
    const struct {
        std::string got;
        std::string expected;
    } cases[] = {
        // %n never writes through a pointer; it consumes its argument.
        {Fmt("a%nb%d", &target, 3), "ab3"},
        // Flags other than '0' end the conversion's options; the flag character is
        // an unknown conversion, which writes nothing.
        {Fmt("%-5d|", 9), "5d|"},
        {Fmt("%*d|%d", 4, 5), "d|5"},
        {Fmt("%1.2.3f|%d", 1.0, 8), "|8"},
        {Fmt("%l5d|%d", 1, 8), "|8"},
        {Fmt("%hd|%d", 1, 8), "d|8"},
        {Fmt("%q%d", 1, 8), "8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
    EXPECT_EQ(target, 7);

    // Widths and precisions are bounded by the 271-character scratch area.
    EXPECT_EQ(Fmt("%999999999999d", 1).size(), 271u);
    EXPECT_EQ(Fmt("%.999999999f", 1.0).size(), 271u);
    std::string longSpec = "%" + std::string(300, '1') + "d|";
    EXPECT_EQ(Fmt(longSpec.c_str(), 1), "|");
    EXPECT_EQ(Fmt(nullptr, 1), "");
}

TEST(Tplprintf, NumbersIgnoreTheProcessLocale)
{
    const std::string old = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing";
    char native[32];
    std::snprintf(native, sizeof(native), "%.2f", 1.5);
    EXPECT_STREQ(native, "1,50"); // the locale really uses a comma
    EXPECT_EQ(Fmt("%.2f %e %g", 1.5, 2.0, 0.25), "1.50 2.000000e+00 0.25");
    EXPECT_EQ(ttoi64template("1.5"), 1);
    // A failed EXPECT does not leave the test, so the locale is restored even then.
    std::setlocale(LC_ALL, old.c_str());
}

TEST(LStringShort, CutsAt259AndKeepsConsumingTheFormat)
{
    std::string text300(300, 'a');
    LShort s;
    EXPECT_EQ(s.sprintf("%s", text300.c_str()), 259u);
    EXPECT_EQ(s.GetLength(), 259u);
    EXPECT_EQ(sprintf(s, "%s%d", text300.c_str(), 5), 259u);

    LShort p(LStringPrintFormatTemplate<char>("%d-%s"), 12, "x");
    EXPECT_STREQ(p.GetString(), "12-x");
    EXPECT_EQ(p.tsprintfappend("%s", text300.c_str()), 259u);

    // A formatted fixed buffer consumes later arguments even when full.
    char buffer[8];
    // 7 counts characters without the terminator, hence the 8 bytes. "abcdef" takes six, so one
    // digit of 123 fits and the result is 7 rather than 9.
    LFixedLengthStringWriterTemplate<char> w(buffer, 7);
    EXPECT_EQ((tplwprintf<LFixedLengthStringWriterTemplate<char>, char>(w, "%s%d", "abcdef", 123)), 7u);
    EXPECT_STREQ(buffer, "abcdef1");

    LShort self("abc");
    self.sprintf("%s%s", self.GetString(), self.GetString());
    EXPECT_STREQ(self.GetString(), "abcabc");
    self.tsprintfappend("%s", self.GetString());
    EXPECT_STREQ(self.GetString(), "abcabcabcabc");
}

TEST(LStringFunctions, InPlaceEdits)
{
    char a[32] = "  a b  ";
    EXPECT_STREQ(LStringTrim(a), "a b");
    char b[32] = "   ";
    EXPECT_STREQ(LStringTrim(b), "");
    // LStringTrim removes spaces but stops at a tab. LStringTrimFormatting does the reverse:
    // control characters go from both ends until the first space, which stays.
    char c[32] = "\t x\t";
    EXPECT_STREQ(LStringTrim(c), "\t x\t");
    char d[32] = "\r\n text \t\r\n";
    EXPECT_STREQ(LStringTrimFormatting(d), " text ");
    char e[32] = "\x01\x02";
    EXPECT_STREQ(LStringTrimFormatting(e), "");
    char f[32] = "a.b.c";
    EXPECT_STREQ(LStringReplaceChar(f, '.', '/'), "a/b/c");
    char g[32] = "AbC\xc3\x89";
    EXPECT_STREQ(strlwr(g), "abc\xc3\x89");

    char out[260];
    EXPECT_STREQ(itoa(255, out, 16), "ff");
    EXPECT_STREQ(itoa(8, out, 8), "10");
    EXPECT_STREQ(itoa(-12, out, 10), "-12");
    // The value is reduced to 32 bits: the low half of 0x1FFFFFFFF is 0xFFFFFFFF, which is -1.
    EXPECT_STREQ(itoa(0x1FFFFFFFFLL, out, 10), "-1");

    LStringRemoveAmpersand(out, "Save &As && Exit", 260);
    EXPECT_STREQ(out, "Save As & Exit");
    LStringRemoveAmpersand(out, "abcdef", 4);
    EXPECT_STREQ(out, "abc");
    LPrepareForMenuItem(out, "&Open\tCtrl+O");
    EXPECT_STREQ(out, "Open");

    std::string longText(400, 'z');
    longText += ";rest";
    // The return value is the distance to the delimiter, 400, although out holds just 259, so a
    // caller can advance by it without losing its place.
    EXPECT_EQ(LParseGetToCharacters(longText.c_str(), ";,", out), 400u);
    EXPECT_EQ(std::strlen(out), 259u);
    EXPECT_EQ(LParseGetToCharacters("ab,c", ";,", out), 2u);
    EXPECT_STREQ(out, "ab");

    LString line;
    EXPECT_EQ(LParseGetToEndOfLine("first\r\nsecond", line), 5u);
    EXPECT_STREQ(line.GetString(), "first");
}

TEST(LStringFunctions, DecimalParse)
{
    // Overflow saturates, and on the negative side it stops at -INT64_MAX, one above INT64_MIN.
    // Leading white space is skipped, and text that does not start with a number gives 0.
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"  -12abc", -12},
        {"99999999999999999999", INT64_MAX},
        {"-99999999999999999999", -INT64_MAX},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},
        {"+", 0},
        {"", 0},
        {"\t\n+42", 42},
        {"x1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ttoi64template(c.text), c.value) << c.text;
    EXPECT_EQ(ttoi64template<char>(nullptr), 0);
}

TEST(LStringList, AddFindClearAndGrowth)
{
    LStringListTemplate<char> list;
    EXPECT_EQ(list.Find("a"), -1);
    EXPECT_EQ(list.GetCapacity(), 255u);
    list.AddUnique("a");
    list.AddUnique("a");
    EXPECT_EQ(list.GetCount(), 1u);
    char* filled = list.Add(16);
    std::strcpy(filled, "filled");
    EXPECT_EQ(list.Find("filled"), 1);
    // With the two items above this makes 302, which exceeds 255. The slot after the last item
    // stays null, so the array can be walked without the count.
    for (int i = 0; i < 300; ++i)
        list.Add("x");
    EXPECT_EQ(list.GetCapacity(), 2047u);
    EXPECT_EQ(list.GetItems()[list.GetCount()], nullptr);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetItems()[0], nullptr);
}

TEST(LStringParser, LineEndsAndDelimiters)
{
    char out[260];
    auto lines = [&](const char* text) {
        std::string all;
        LStringParserTemplate<char> p(text);
        while (!p.AtEnd()) {
            p.GetToEndOfLineAndSkip(out);
            all += std::string("[") + out + "]";
        }
        return all;
    };
    // \r\n and \n\r each count as one line end, but \r\r as two, hence the empty line in the last
    // result.
    EXPECT_EQ(lines("a\r\n\r\nb"), "[a][][b]");
    EXPECT_EQ(lines("a\n\rb"), "[a][b]");
    EXPECT_EQ(lines("a\r\rb"), "[a][][b]");

    LStringParserTemplate<char> w("word\xc3\xa9  \t next");
    w.GetToWhiteSpaceAndSkip(out);
    EXPECT_STREQ(out, "word\xc3\xa9");
    w.GetToWhiteSpaceAndSkip(out);
    EXPECT_STREQ(out, "next");
    EXPECT_TRUE(w.AtEnd());

    LStringParserTemplate<char> d("key::value::tail");
    d.GetToStringAndSkip("::", out);
    EXPECT_STREQ(out, "key");
    // The first "t" after "key::" is in "tail", so "value::" is passed over. With no further "::"
    // the rest of the text is the token.
    d.SkipToCharacter("t");
    d.GetToStringAndSkip("::", out);
    EXPECT_STREQ(out, "tail");
    EXPECT_TRUE(d.AtEnd());

    std::string huge(1000, 'q');
    LStringParserTemplate<char> h(huge.c_str());
    // A token too long for out is cut to 259 characters but consumed whole, so its remainder does
    // not come back as another token.
    h.GetToWhiteSpaceAndSkip(out);
    EXPECT_EQ(std::strlen(out), 259u);
    EXPECT_TRUE(h.AtEnd());
}
