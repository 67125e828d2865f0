// The FTP listing parser over real-world listing lines: Unix long forms
// (strict and tolerant), DOS/Windows forms, odd date orders, month names in
// many languages and encodings, names with blanks, links, and hostile lines
// (absurd sizes, endless tokens, control bytes) that must never crash.

#include "library/net/LFTPListInfoParser.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

using Info = LFTPListInfoParser::FTPNativeFileInfo;

// The year in local time; tm_year counts from 1900. The tests on lines without a year compare with
// it.
int CurrentYear()
{
    const time_t now = time(nullptr);
    struct tm t = {};
    localtime_r(&now, &t);
    return t.tm_year + 1900;
}

// One listing line and what the parser should make of it. An hour of -1 leaves the minute
// unchecked too, while month and day are compared for each row. An empty linkTarget means that the
// parser must report no target.
struct Case {
    const char* line;
    const char* name;
    long long size;
    bool directory;
    int year, month, day, hour, minute; // -1: not checked
    const char* linkTarget;
};

TEST(LFTPListInfoParser, ReadsListingLinesOfManyServers)
{
    // Units are powers of 1024: 1.5K is 1536 and 12M is 12 * 1048576 = 12582912. Numeric dates are
    // settled by their form and values: in the long form 07-05-2021 is 7 May, but 05-13-2021 is 13
    // May, since no month is 13. In the DOS form 01-05-21 is 5 January, 13-05-21 is 13 May, and
    // with dots the day comes first. A two-digit 21 gives 2021 and 99 gives 1999. 12:15PM stays 12
    // and 12:15AM becomes 0.
    const Case cases[] = {
        // The usual long form, read strictly: the name is the rest of the line.
        {"-rw-r--r--   1 owner    group        1234 Jan 05  2021 report.pdf", "report.pdf", 1234, false, 2021,
         1, 5, 0, 0, ""},
        {"-rw-r--r--   1 ftp ftp 99 Mar 10 2019 name with  blanks.txt", "name with  blanks.txt", 99, false, 2019,
         3, 10, 0, 0, ""},
        {"drwxr-xr-x   2 user staff 4096 Dec 31 1999 folder", "folder", 4096, true, 1999, 12, 31, -1, -1, ""},
        // A link read strictly keeps the arrow and target in its name.
        {"lrwxrwxrwx 1 root root 7 Feb 02 2020 bin -> usr/bin", "bin -> usr/bin", 7, false, 2020, 2, 2, -1, -1,
         ""},
        // No group column: the tolerant reading finds the size.
        {"-rw-r--r-- 1 owner 5120 Jan 05 2021 nogroup.txt", "nogroup.txt", 5120, false, 2021, 1, 5, -1, -1, ""},
        // A link that only the tolerant reading takes: name and target apart.
        {"lrwxrwxrwx 1 owner 7 Feb 02 2020 lib -> usr/lib/", "lib", 7, false, 2020, 2, 2, -1, -1, "usr/lib"},
        // Sizes with units.
        {"-rw-r--r-- 1 owner group 1.5K Jan 05 2021 a.bin", "a.bin", 1536, false, 2021, 1, 5, -1, -1, ""},
        {"-rw-r--r-- 1 owner group 12M Jan 05 2021 b.bin", "b.bin", 12582912, false, 2021, 1, 5, -1, -1, ""},
        // 1.5X is no size: the search goes on to the next column.
        {"-rw-r--r-- 1 owner group 1.5X 2048 Jan 05 2021 c.bin", "c.bin", 2048, false, 2021, 1, 5, -1, -1, ""},
        // A group run together with its size.
        {"-rw-r--r-- 1 owner group4096 Jan 05 2021 d.bin", "d.bin", 4096, false, 2021, 1, 5, -1, -1, ""},
        // Numeric dates of the tolerant reading.
        {"-rw-r--r-- 1 owner group 10 2021-05-07 e.txt", "e.txt", 10, false, 2021, 5, 7, -1, -1, ""},
        {"-rw-r--r-- 1 owner group 10 07-05-2021 f.txt", "f.txt", 10, false, 2021, 5, 7, -1, -1, ""},
        {"-rw-r--r-- 1 owner group 10 05-13-2021 g.txt", "g.txt", 10, false, 2021, 5, 13, -1, -1, ""},
        {"-rw-r--r-- 1 owner group 10 2021/05/07 14:05 h.txt", "h.txt", 10, false, 2021, 5, 7, 14, 5, ""},
        // Month, day, comma, year and a time.
        {"-rw-r--r-- 1 owner group 10 Jan 5, 2021 09:41 i.txt", "i.txt", 10, false, 2021, 1, 5, 9, 41, ""},
        // Day before month, and month words of other languages.
        {"-rw-r--r-- 1 owner group 10 5 okt 2021 j.txt", "j.txt", 10, false, 2021, 10, 5, -1, -1, ""},
        {"-rw-r--r-- 1 owner group 10 M\xe4r 3 2021 k.txt", "k.txt", 10, false, 2021, 3, 3, -1, -1, ""},
        {"-rw-r--r-- 1 owner group 10 10\xbf\xf9 3 2021 l.txt", "l.txt", 10, false, 2021, 10, 3, -1, -1, ""},
        {"-rw-r--r-- 1 owner group 10 obre 3 2021 m.txt", "m.txt", 10, false, 2021, 10, 3, -1, -1, ""},
        // Trailing type marks of "ls -F" are not part of the name.
        {"drwxr-xr-x 1 owner group 0 2021-05-07 10:00 n/", "n", 0, true, 2021, 5, 7, 10, 0, ""},
        // DOS and Windows servers.
        {"01-05-21  10:30AM       <DIR>          Program Files", "Program Files", 0, true, 2021, 1, 5, 10, 30, ""},
        {"01-05-21  12:15PM            1,234,567 setup.exe", "setup.exe", 1234567, false, 2021, 1, 5, 12, 15, ""},
        {"01-05-21  01:00PM                  10 late.txt", "late.txt", 10, false, 2021, 1, 5, 13, 0, ""},
        {"01-05-21  12:15AM                  10 night.txt", "night.txt", 10, false, 2021, 1, 5, 0, 15, ""},
        {"01-05-21  10:30 PM                 10 apart.txt", "apart.txt", 10, false, 2021, 1, 5, 22, 30, ""},
        {"05.01.2021  10:30               2048 dotted.doc", "dotted.doc", 2048, false, 2021, 1, 5, 10, 30, ""},
        {"13-05-21  10:30                 2048 day.doc", "day.doc", 2048, false, 2021, 5, 13, 10, 30, ""},
        {"2021-05-07  23:59                  1 iso.txt", "iso.txt", 1, false, 2021, 5, 7, 23, 59, ""},
        {"01-05-99  08:00                  1 old.txt", "old.txt", 1, false, 1999, 1, 5, 8, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new object for each row, so that no field can pass on a value left by the row before.
        Info info;
        // Ends the test at the first line refused, as the fields compared below would mean
        // nothing.
        ASSERT_TRUE(LFTPListInfoParser::GetFileInfo(c.line, info));
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(info.size, c.size);
        EXPECT_EQ(info.isDirectory, c.directory);
        EXPECT_STREQ(info.linkTarget, c.linkTarget);
        EXPECT_TRUE(info.lastModified.hasDate);
        // The nested checks stand in braces because the EXPECT macros expand to an if and else of
        // their own.
        if (c.year >= 0) {
            EXPECT_EQ(info.lastModified.year, c.year);
        }
        EXPECT_EQ(info.lastModified.month, c.month);
        EXPECT_EQ(info.lastModified.day, c.day);
        if (c.hour >= 0) {
            EXPECT_EQ(info.lastModified.hour, c.hour);
            EXPECT_EQ(info.lastModified.minute, c.minute);
        }
    }
}

// Listings give recent files a time where older ones have the year, so the parser has to supply
// the year from today's date. It must choose the one that does not put the file in a month still
// to come.
TEST(LFTPListInfoParser, ATimeInPlaceOfTheYearDatesRecentFiles)
{
    const time_t now = time(nullptr);
    struct tm t = {};
    localtime_r(&now, &t);
    static const char* kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A month still to come this year lies in the last one; this month's
    // first day in this one.
    const int later = t.tm_mon + 1 < 12 ? t.tm_mon + 1 : -1;
    Info info;
    // In December no month is left in the year, so this half is passed over. In March tm_mon is 2
    // and later is 3, which names "Apr", and that must be dated to last year.
    if (later >= 0) {
        const std::string line = std::string("-rw-r--r-- 1 a b 5 ") + kNames[later] + " 01 12:30 x";
        ASSERT_TRUE(LFTPListInfoParser::GetFileInfo(line.c_str(), info));
        EXPECT_EQ(info.lastModified.year, CurrentYear() - 1);
        EXPECT_EQ(info.lastModified.hour, 12);
        EXPECT_EQ(info.lastModified.minute, 30);
        EXPECT_TRUE(info.lastModified.hasTime);
    }
    const std::string line = std::string("-rw-r--r-- 1 a b 5 ") + kNames[t.tm_mon] + " 01 12:30 x";
    ASSERT_TRUE(LFTPListInfoParser::GetFileInfo(line.c_str(), info));
    // The first day of the current month is never in the future, whatever day the test runs on, so
    // this year is the only right answer.
    EXPECT_EQ(info.lastModified.year, CurrentYear());
}

TEST(LFTPListInfoParser, RefusesLinesThatAreNoEntries)
{
    // The lines fail for different reasons: blank or summary lines, columns missing before the
    // name, a first date number of one digit being 0 or of three digits, an empty year or hour,
    // hour 25, minute 60, an unknown month word, day 32, and a day made of commas alone.
    const char* lines[] = {
        "", "     ", "total 48", "\t\r\n", "-rw-r--r-- 1 owner group 10 Jan 05 2021", // no name
        "drwxr-xr-x", "01-05-21", "01-05-21  10:30", "0-05-21  10:30  1 x", "123-05-21  10:30  1 x",
        "01-05-  10:30  1 x", "01-05-21  :30  1 x", "01-05-21  25:00  1 x", "01-05-21  10:60  1 x",
        "-rw-r--r-- 1 owner group 10 Foo 05 2021 x", "-rw-r--r-- 1 owner group 10 Jan 32 2021 x",
        "-rw-r--r-- 1 owner group 10 Jan ,,, 2021 x",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Info info;
        // A leftover value from an earlier call. A refused line must still reset the result, so
        // that a caller who reuses the object never sees the previous entry's size or name.
        info.size = 77;
        EXPECT_FALSE(LFTPListInfoParser::GetFileInfo(line, info));
        EXPECT_EQ(info.size, 0);
        EXPECT_EQ(info.name[0], 0);
    }
}

TEST(LFTPListInfoParser, SurvivesHostileLines)
{
    // Endless columns, absurd numbers, control bytes: bounded texts and
    // saturated sizes, never an overrun.
    std::string longName(5000, 'n');
    // One object serves all the calls below, so each call must overwrite what the one before left
    // in it.
    Info info;
    ASSERT_TRUE(LFTPListInfoParser::GetFileInfo(("-rw-r--r-- 1 a b 5 Jan 05 2021 " + longName).c_str(), info));
    // The name buffer holds 260 bytes, so 259 of the 5000 characters stay and the rest is dropped
    // without refusing the line.
    EXPECT_EQ(std::string(info.name), longName.substr(0, 259));
    ASSERT_TRUE(LFTPListInfoParser::GetFileInfo(
        "-rw-r--r-- 1 a b 99999999999999999999999999 Jan 05 2021 huge", info));
    // Too many digits stop at the largest signed value; wrapping could give a small or negative
    // size.
    EXPECT_EQ(info.size, INT64_MAX);
    ASSERT_TRUE(LFTPListInfoParser::GetFileInfo("-rw-r--r-- 1 a b 999999999999999999999999.9T Jan 05 2021 t", info));
    // A size with a fraction and a unit is only required to stay positive, since its exact limit
    // is not fixed here.
    EXPECT_GT(info.size, 0);
    ASSERT_TRUE(LFTPListInfoParser::GetFileInfo("01-05-21  10:30  99999999999999999999999 big", info));
    EXPECT_EQ(info.size, INT64_MAX);
    // Owner and group of 4000 characters each lie before the size. The columns must still be
    // counted by their real length in the line, not by the part that fits the buffers, or the 12
    // would be missed.
    const std::string longOwner = "-rw-r--r-- 1 " + std::string(4000, 'o') + " " + std::string(4000, 'g') +
                                  " 12 Jan 05 2021 x";
    ASSERT_TRUE(LFTPListInfoParser::GetFileInfo(longOwner.c_str(), info));
    EXPECT_EQ(info.size, 12);
    EXPECT_LE(strlen(info.owner), 259u);
    // Each byte value from 1 to 255 is put at every third position of the 32-character line, and
    // the line is then also cut just before that position. That makes 255 * 11 * 2 = 5610 calls,
    // whose results are ignored because only their return matters. Value 0 is left out: it would
    // merely end the C string early, which the cut already does.
    for (int c = 1; c < 256; ++c) {
        std::string line = "-rw-r--r-- 1 a b 5 Jan 05 2021 x";
        for (size_t i = 0; i < line.size(); i += 3) {
            std::string mutated = line;
            mutated[i] = static_cast<char>(c);
            LFTPListInfoParser::GetFileInfo(mutated.c_str(), info);
            mutated.resize(i);
            LFTPListInfoParser::GetFileInfo(mutated.c_str(), info);
        }
    }
    // A long line with no token at all must run to its end and be refused.
    const std::string blanks(100000, ' ');
    EXPECT_FALSE(LFTPListInfoParser::GetFileInfo(blanks.c_str(), info));
}

TEST(LFTPListInfoParser, ATimeOutOfRangeIsNoTime)
{
    // Found by the fuzz target: "08:096" read as 8 hours 96 minutes.
    LFTPListInfoParser::FTPNativeFileInfo info;
    ASSERT_TRUE(LFTPListInfoParser::GetFileInfo("-rw-r--r--   1 owner group 9 Jan  5 08:096 name", info));
    // The line itself is still accepted: only the time is dropped, its minute stays 0 and the size
    // is still found.
    EXPECT_FALSE(info.lastModified.hasTime);
    EXPECT_EQ(info.lastModified.minute, 0);
    EXPECT_EQ(info.size, 9);
    ASSERT_TRUE(LFTPListInfoParser::GetFileInfo("-rw-r--r--   1 owner group 9 Jan  5 08:09 name", info));
    EXPECT_TRUE(info.lastModified.hasTime);
    // Minutes are read as decimal, so the leading zero of "09" does no harm.
    EXPECT_EQ(info.lastModified.minute, 9);
}

TEST(LFTPListInfoParser, SizesDatesAndTimesOfTheirOwn)
{
    // A size needs a digit first, may have a fraction, and may end in one unit letter of either
    // case. ".5K" and "K" lack the leading digit, "1.5X" has no known unit, and "1a5K" is broken
    // inside the number.
    struct SizeCase {
        const char* token;
        bool ok;
        unsigned long long size;
    } sizes[] = {{"0", true, 0},          {"1234", true, 1234},      {"1.5K", true, 1536},
                 {"1.5k", true, 1536},    {"12M", true, 12582912},   {"2G", true, 2147483648ull},
                 {"1T", true, 1ull << 40}, {"1.5X", false, 0},       {"", false, 0},
                 {".5K", false, 0},       {"K", false, 0},           {"1a5K", false, 0}};
    for (const SizeCase& s : sizes) {
        SCOPED_TRACE(s.token);
        unsigned long long size = 99;
        EXPECT_EQ(LFTPListInfoParser::ParseSize(s.token, strlen(s.token), size), s.ok);
        // The size is compared only on success; nothing is required of it after a failure.
        if (s.ok) {
            EXPECT_EQ(size, s.size);
        }
    }
    EXPECT_EQ(LFTPListInfoParser::GetMonth("okt"), 10);
    EXPECT_EQ(LFTPListInfoParser::GetMonth("m\xe4r"), 3);
    EXPECT_EQ(LFTPListInfoParser::GetMonth("10\xbf\xf9"), 10);
    EXPECT_EQ(LFTPListInfoParser::GetMonth("12\x8c\x8e"), 12);
    EXPECT_EQ(LFTPListInfoParser::GetMonth("\xe4\xe5\xea"), 12);
    EXPECT_EQ(LFTPListInfoParser::GetMonth("oct0"), 10);
    EXPECT_EQ(LFTPListInfoParser::GetMonth("Jan"), 0); // callers lower-case
    EXPECT_EQ(LFTPListInfoParser::GetMonth("xyz"), 0);
    int keys = 0;
    // The table has no stored length: an entry with a null key ends it, so a new month word must
    // go before that entry.
    for (const LFTPListInfoParser::MonthKey* m = LFTPListInfoParser::mMonths; m->key; ++m, ++keys)
        EXPECT_TRUE(m->month >= 1 && m->month <= 12) << m->key;
    // Must be changed together with the table.
    EXPECT_EQ(keys, 168);
    // The count limits the digits read: 3 of "123456" give 123. In the next call the limit of 10
    // exceeds the text, and the 'x' ends the number after the leading blanks and the sign.
    EXPECT_EQ(LFTPListInfoParser::strntoi("123456", 3), 123);
    EXPECT_EQ(LFTPListInfoParser::strntoi64("  -42x", 10), -42);

    // GetNextToken keeps its place in position, so the calls below continue one another and their
    // order matters. It returns a pointer into the text, not a terminated string, which is why
    // each token is built from pointer and length.
    uint64_t position = 0, length = 0;
    const char text[] = "  ab\tcd  rest of it ";
    const char* token = LFTPListInfoParser::GetNextToken(text, sizeof text - 1, length, position, false);
    EXPECT_EQ(std::string(token, length), "ab");
    token = LFTPListInfoParser::GetNextToken(text, sizeof text - 1, length, position, false);
    EXPECT_EQ(std::string(token, length), "cd");
    // With true the rest of the line is one token: leading blanks are skipped, while those inside
    // and at the end stay, as a file name may contain them. After that nothing is left and the
    // next call returns null.
    token = LFTPListInfoParser::GetNextToken(text, sizeof text - 1, length, position, true);
    EXPECT_EQ(std::string(token, length), "rest of it ");
    EXPECT_EQ(LFTPListInfoParser::GetNextToken(text, sizeof text - 1, length, position, false), nullptr);
}

} // namespace
