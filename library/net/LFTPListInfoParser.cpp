/*
 * Turns one line of an FTP directory listing into an entry with its name, size, permissions,
 * owner, group, date and link target. GetFileInfo tries a strict Unix column order first, then a
 * tolerant Unix reading, then the DOS layout, and takes the first that succeeds. The readers walk
 * the line from left to right, token by token, and a column that fits no accepted form ends that
 * reading with false. Small helpers decide whether a token is a number, a size, a month, a date or
 * a time, and month names of several languages come from one table. Nothing is kept between calls:
 * results go into the structure the caller passes in.
 */
#include "library/net/LFTPListInfoParser.h"

#include <cstring>
#include <ctime>

namespace {

// The text buffers here hold 260 bytes, so this leaves one for the terminating zero. It must stay
// one less than the size of those buffers.
constexpr uint64_t kFTPMaxToken = 259;

// The cast matters where char is signed: bytes from 0x80 up, such as accented letters, would be
// negative there and pass the upper test. Zero is not a blank, so loops that skip blanks stop at
// the end of the text.
bool IsFTPBlank(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x01 && u <= 0x20;
}

bool IsFTPDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An empty token counts as not numeric. The strict reading relies on this: at the end of the line
// it gets tokens of length zero, and this test then refuses the line.
bool FtpAllDigits(const char* text, uint64_t length)
{
    if (length == 0)
        return false;
    for (uint64_t i = 0; i < length; ++i)
        if (!IsFTPDigit(text[i]))
            return false;
    return true;
}

bool FtpIsUnixPermissionStart(char c)
{
    // The test for zero is needed because strchr also finds the terminator of its string and would
    // accept an empty token.
    return c && std::strchr("bcdlps-", c) != nullptr;
}

// A token into a 260-byte buffer, cut at 259 bytes.
void FtpCopyToken(char* out, const char* token, uint64_t length)
{
    const uint64_t n = length < kFTPMaxToken ? length : kFTPMaxToken;
    std::memcpy(out, token, n);
    out[n] = 0;
}

// Lowers ASCII letters and leaves other bytes alone, because the month table holds names as raw
// bytes of several code pages. The output needs 260 bytes, as for FtpCopyToken.
void FtpLowerToken(char* out, const char* token, uint64_t length)
{
    FtpCopyToken(out, token, length);
    for (char* p = out; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
}

// The whole token has to match a table entry after lowering: "Mar" gives 3, while "March" gives 0,
// since that spelling is not in the table.
int FtpMonthOfToken(const char* token, uint64_t length)
{
    char lower[260];
    FtpLowerToken(lower, token, length);
    return LFTPListInfoParser::GetMonth(lower);
}

// Words joined by one blank in a 260-byte text; what does not fit is
// dropped.
void FtpAppendWord(char* text, const char* word, uint64_t length)
{
    // An empty word must not leave a dangling blank behind the text.
    if (length == 0)
        return;
    uint64_t used = std::strlen(text);
    if (used && used < kFTPMaxToken)
        text[used++] = ' ';
    // The blank may have taken the last free place. With 258 bytes used it goes to index 258, the
    // room is then 0, and the terminator lands on index 259, the last byte of the buffer.
    const uint64_t room = kFTPMaxToken - (used < kFTPMaxToken ? used : kFTPMaxToken);
    const uint64_t n = length < room ? length : room;
    std::memcpy(text + used, word, n);
    text[used + n] = 0;
}

// Saturating read of leading digits; false when there are none.
bool FtpReadDigits(const char* text, uint64_t length, int64_t& value)
{
    value = 0;
    uint64_t i = 0;
    while (i < length && IsFTPDigit(text[i])) {
        const int digit = text[i] - '0';
        // The limit is tested before multiplying, since signed overflow is undefined. With
        // 922337203685477580 read so far, a 7 still fits and gives exactly INT64_MAX, while an 8
        // saturates. Once there, further digits keep it there.
        value = value > (INT64_MAX - digit) / 10 ? INT64_MAX : value * 10 + digit;
        ++i;
    }
    // Text behind the digits is no failure: "12abc" gives 12 and true. Callers that need a pure
    // number test with FtpAllDigits as well.
    return i > 0;
}

// Current year, or the previous one for a month and day still to come
// this year: listings give the time instead of the year for recent files.
int FtpRecentYear(int month, int day)
{
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    const int thisMonth = local.tm_mon + 1;
    // With a local date of 10 March, "Mar 10" gets this year and "Mar 11" the previous one.
    if (month > thisMonth || (month == thisMonth && day > local.tm_mday))
        return year - 1;
    return year;
}

// Tokens of the strict reading: separated by any bytes 0x01 to 0x20.
const char* FtpStrictToken(const char*& p, uint64_t& length)
{
    // Moves the caller's pointer past the token, so successive calls walk the columns. At the end
    // of the line the length is 0 and the result points at the terminator, which can still be
    // read. The line must end in a zero byte, as no length is passed.
    while (IsFTPBlank(*p))
        ++p;
    const char* start = p;
    while (*p && !IsFTPBlank(*p))
        ++p;
    length = static_cast<uint64_t>(p - start);
    return start;
}

// Shortens the length only; the text itself is not changed. The length may reach 0, so callers
// test for an empty name afterwards.
void FtpTrimNameEnd(const char* start, uint64_t& length, const char* strip)
{
    while (length > 0 && std::strchr(strip, start[length - 1]))
        --length;
}

} // namespace

// clang-format off
const LFTPListInfoParser::MonthKey LFTPListInfoParser::mMonths[] = {
    {"jan", 1}, {"feb", 2}, {"mar", 3}, {"apr", 4}, {"may", 5}, {"jun", 6}, {"june", 6}, {"jul", 7},
    {"july", 7}, {"aug", 8}, {"sep", 9}, {"sept", 9}, {"oct", 10}, {"nov", 11}, {"dec", 12},
    {"01", 1}, {"1", 1}, {"02", 2}, {"2", 2}, {"03", 3}, {"3", 3}, {"04", 4}, {"4", 4}, {"05", 5}, {"5", 5},
    {"06", 6}, {"6", 6}, {"07", 7}, {"7", 7}, {"08", 8}, {"8", 8}, {"09", 9}, {"9", 9},
    {"10", 10}, {"11", 11}, {"12", 12},
    // German (ISO 8859-1)
    {"mrz", 3}, {"m\xe4r", 3}, {"m\xe4rz", 3}, {"mai", 5}, {"juni", 6}, {"juli", 7}, {"okt", 10}, {"dez", 12},
    {"j\xe4n", 1},
    // French (ISO 8859-1)
    {"janv", 1}, {"f\xe9" "b", 2}, {"f\xe9v", 2}, {"fev", 2}, {"f\xe9vr", 2}, {"fevr", 2}, {"mars", 3},
    {"mrs", 3}, {"avr", 4}, {"juin", 6}, {"juil", 7}, {"jui", 7}, {"ao\xfb", 8}, {"ao\xfbt", 8}, {"aout", 8},
    {"d\xe9" "c", 12}, {"dec", 12},
    // Italian
    {"gen", 1}, {"mag", 5}, {"giu", 6}, {"lug", 7}, {"ago", 8}, {"set", 9}, {"ott", 10}, {"dic", 12},
    // Spanish
    {"ene", 1}, {"fbro", 2}, {"mzo", 3}, {"ab", 4}, {"abr", 4}, {"agto", 8}, {"sbre", 9}, {"obre", 10},
    {"nbre", 11}, {"dbre", 12},
    // Polish
    {"sty", 1}, {"lut", 2}, {"kwi", 4}, {"maj", 5}, {"cze", 6}, {"lip", 7}, {"sie", 8}, {"wrz", 9}, {"pa", 10},
    {"lis", 11}, {"gru", 12},
    // Russian (Windows-1251)
    {"\xff\xed\xe2", 1}, {"\xf4\xe5\xe2", 2}, {"\xec\xe0\xf0", 3}, {"\xe0\xef\xf0", 4}, {"\xec\xe0\xe9", 5},
    {"\xe8\xfe\xed", 6}, {"\xe8\xfe\xeb", 7}, {"\xe0\xe2\xe3", 8}, {"\xf1\xe5\xed", 9}, {"\xee\xea\xf2", 10},
    {"\xed\xee\xff", 11}, {"\xe4\xe5\xea", 12},
    // Dutch and Portuguese
    {"mrt", 3}, {"mei", 5}, {"out", 10},
    // the month number and the month sign: Shift-JIS, EUC-TW, EUC-KR
    {"1\x8c\x8e", 1}, {"2\x8c\x8e", 2}, {"3\x8c\x8e", 3}, {"4\x8c\x8e", 4}, {"5\x8c\x8e", 5}, {"6\x8c\x8e", 6},
    {"7\x8c\x8e", 7}, {"8\x8c\x8e", 8}, {"9\x8c\x8e", 9}, {"10\x8c\x8e", 10}, {"11\x8c\x8e", 11},
    {"12\x8c\x8e", 12},
    {"1\xc5\xcc", 1}, {"2\xc5\xcc", 2}, {"3\xc5\xcc", 3}, {"4\xc5\xcc", 4}, {"5\xc5\xcc", 5}, {"6\xc5\xcc", 6},
    {"7\xc5\xcc", 7}, {"8\xc5\xcc", 8}, {"9\xc5\xcc", 9}, {"10\xc5\xcc", 10}, {"11\xc5\xcc", 11},
    {"12\xc5\xcc", 12},
    {"1\xbf\xf9", 1}, {"2\xbf\xf9", 2}, {"3\xbf\xf9", 3}, {"4\xbf\xf9", 4}, {"5\xbf\xf9", 5}, {"6\xbf\xf9", 6},
    {"7\xbf\xf9", 7}, {"8\xbf\xf9", 8}, {"9\xbf\xf9", 9}, {"10\xbf\xf9", 10}, {"11\xbf\xf9", 11},
    {"12\xbf\xf9", 12},
    // Finnish (ISO 8859-1)
    {"tammi", 1}, {"helmi", 2}, {"maalis", 3}, {"huhti", 4}, {"touko", 5}, {"kes\xe4", 6}, {"hein\xe4", 7},
    {"elo", 8}, {"syys", 9}, {"loka", 10}, {"marras", 11}, {"joulu", 12},
    // English names with the last digit of the month number
    {"jan1", 1}, {"feb2", 2}, {"mar3", 3}, {"apr4", 4}, {"may5", 5}, {"jun6", 6}, {"jul7", 7}, {"aug8", 8},
    {"sep9", 9}, {"sept9", 9}, {"oct0", 10}, {"nov1", 11}, {"dec2", 12},
    {"avg", 8},
    {nullptr, 0},
};
// clang-format on

int LFTPListInfoParser::GetMonth(const char* text)
{
    // Compares exactly, so the text must already be lower case. The entry with the null key ends
    // the search and must stay last. The result 0 means no month, which callers use as the failure
    // value.
    if (!text)
        return 0;
    for (const MonthKey* m = mMonths; m->key; ++m)
        if (std::strcmp(m->key, text) == 0)
            return m->month;
    return 0;
}

// Clamps to the 32-bit range instead of cutting off high bits, so a huge number stays huge and
// fails later range tests rather than wrapping into a plausible day or hour.
int LFTPListInfoParser::strntoi(const char* text, uint64_t length)
{
    const int64_t value = strntoi64(text, length);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(value);
}

// Takes leading white space, one sign and then digits, and stops at the first other character, so
// "30:15" gives 30. Text without digits gives 0, which cannot be told from a real zero; callers
// that care check the token first.
int64_t LFTPListInfoParser::strntoi64(const char* text, uint64_t length)
{
    if (!text)
        return 0;
    if (length > kFTPMaxToken)
        length = kFTPMaxToken;
    uint64_t i = 0;
    while (i < length && text[i] && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    uint64_t end = i;
    while (end < length && text[end])
        ++end;
    int64_t value = 0;
    FtpReadDigits(text + i, end - i, value);
    // Negating cannot overflow, because the value read lies between 0 and INT64_MAX.
    return negative ? -value : value;
}

// The position is both input and output and ends just behind the token, so a caller can look ahead
// by passing a copy. Null comes back only for a null line or a position already at the end.
// Trailing blanks give a non-null result of length 0, so callers test both. With toEnd the token
// runs through blanks to the end of the line.
const char* LFTPListInfoParser::GetNextToken(const char* line, uint64_t length, uint64_t& tokenLength,
                                             uint64_t& position, bool toEnd)
{
    tokenLength = 0;
    if (!line || position >= length)
        return nullptr;
    while (position < length && IsFTPBlank(line[position]))
        ++position;
    const uint64_t start = position;
    while (position < length && line[position]) {
        const char c = line[position];
        // Fewer characters end a token than are skipped before it: a control byte other than tab,
        // carriage return or line feed stays inside the token.
        if (!toEnd && (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
            break;
        ++position;
    }
    tokenLength = position - start;
    return line + start;
}

// Accepts plain digits, or a number with an optional decimal point and one of the suffixes K, M, G
// or T, taken as powers of 1024. Words such as "staff" fail, which is how the tolerant Unix
// reading tells a group name from the size column.
bool LFTPListInfoParser::ParseSize(const char* token, uint64_t length, unsigned long long& size)
{
    size = 0;
    if (!token)
        return false;
    uint64_t n = 0;
    while (n < length && token[n])
        ++n;
    if (n == 0)
        return false;
    if (FtpAllDigits(token, n)) {
        int64_t value = 0;
        FtpReadDigits(token, n, value);
        size = static_cast<unsigned long long>(value);
        return true;
    }
    unsigned shift;
    switch (token[n - 1]) {
    case 'K': case 'k': shift = 10; break;
    case 'M': case 'm': shift = 20; break;
    case 'G': case 'g': shift = 30; break;
    case 'T': case 't': shift = 40; break;
    default: return false;
    }
    // A suffix needs a number in front of it, and a leading point is refused: "K" and ".5K" are
    // not sizes.
    if (n < 2 || token[0] == '.')
        return false;
    unsigned __int128 value = 0;
    unsigned fraction = 0;
    bool afterPoint = false;
    bool anyDigit = false;
    constexpr unsigned __int128 kCap = static_cast<unsigned __int128>(UINT64_MAX) << 40;
    for (uint64_t i = 0; i + 1 < n; ++i) {
        const char c = token[i];
        if (c == '.') {
            afterPoint = true;
            fraction = 0; // the last point is the decimal point
            continue;
        }
        if (!IsFTPDigit(c))
            return false;
        anyDigit = true;
        if (value < kCap)
            value = value * 10 + static_cast<unsigned>(c - '0');
        if (afterPoint)
            ++fraction;
    }
    if (!anyDigit)
        return false;
    // Points are skipped while reading, so the value is still too large by a power of ten. Scaling
    // up before dividing keeps the fraction: "1.5K" is read as 15 with one decimal, becomes 15360
    // and then 1536. What is left below one byte is dropped.
    value <<= shift;
    for (unsigned i = 0; i < fraction && value; ++i)
        value /= 10;
    size = value > UINT64_MAX ? UINT64_MAX : static_cast<unsigned long long>(value);
    return true;
}

// Reads a date in one token, as the DOS layout has it. The date is written only after all checks
// have passed, so a false result leaves it unchanged.
bool LFTPListInfoParser::ParseShortDate(const char* token, uint64_t length, FTPNativeFileInfo::LastModified& date)
{
    if (!token)
        return false;
    uint64_t n = 0;
    while (n < length && token[n])
        ++n;
    // Three parts and the two separators between them.
    uint64_t cut[2];
    int cuts = 0;
    for (uint64_t i = 0; i < n && cuts < 2; ++i)
        if (token[i] == '-' || token[i] == '.' || token[i] == '/')
            cut[cuts++] = i;
    // Each of the three parts must hold at least one character. The count is tested first, because
    // the cut positions are not set until a separator is found. A third separator falls into the
    // last part and fails its digit test.
    if (cuts < 2 || cut[0] == 0 || cut[1] == cut[0] + 1 || cut[1] + 1 >= n)
        return false;
    const char* p[3] = {token, token + cut[0] + 1, token + cut[1] + 1};
    const uint64_t l[3] = {cut[0], cut[1] - cut[0] - 1, n - cut[1] - 1};
    const char separator = token[cut[0]];
    int64_t v[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        FtpReadDigits(p[i], l[i], v[i]);
    int64_t year, month, day;
    // A first part that is not a number must be a month name, followed by day and year, as in
    // "Mar-25-2004". An unknown name gives month 0, which the range test further down refuses.
    if (!FtpAllDigits(p[0], l[0])) {
        month = FtpMonthOfToken(p[0], l[0]);
        if (!FtpAllDigits(p[1], l[1]) || !FtpAllDigits(p[2], l[2]))
            return false;
        day = v[1];
        year = v[2];
    } else {
        if (!FtpAllDigits(p[1], l[1]) || !FtpAllDigits(p[2], l[2]))
            return false;
        // The order of numeric parts is chosen by form. Four digits first mean year, month, day.
        // Points mean day, month, year, so "04.05.03" is 4 May. Otherwise the month comes first,
        // so "04-05-03" is 5 April, unless the first number exceeds 12: "25-12-03" is 25 December.
        if (l[0] == 4) {
            year = v[0];
            month = v[1];
            day = v[2];
            if (year < 1900)
                return false;
        } else if (l[0] > 2) {
            return false;
        } else if (separator == '.') {
            day = v[0];
            month = v[1];
            year = v[2];
        } else if (v[0] == 0) {
            return false;
        } else if (v[0] <= 12) {
            month = v[0];
            day = v[1];
            year = v[2];
        } else {
            day = v[0];
            month = v[1];
            year = v[2];
        }
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || year > 99999)
        return false;
    // Short years are completed here: "03" becomes 2003 and "99" becomes 1999. A three-digit year
    // counts from 1900, so "103" is also 2003. Four-digit years from 1000 up stay as they are.
    if (l[2] <= 2 && year < 50)
        year += 2000;
    else if (year <= 999)
        year += 1900;
    date.year = static_cast<int32_t>(year);
    date.month = static_cast<int32_t>(month);
    date.day = static_cast<int32_t>(day);
    date.hasDate = true;
    return true;
}

// Reads hours, a colon and minutes, with an optional letter for the half of the day directly
// behind. What follows the minutes otherwise, such as seconds, is ignored. The date is not touched
// on failure.
bool LFTPListInfoParser::ParseTime(const char* token, uint64_t length, FTPNativeFileInfo::LastModified& date)
{
    if (!token)
        return false;
    uint64_t n = 0;
    while (n < length && token[n])
        ++n;
    uint64_t i = 0;
    int hours = 0;
    while (i < n && IsFTPDigit(token[i])) {
        hours = hours * 10 + (token[i] - '0');
        // Testing inside the loop keeps the number small however many digits follow. Hour 24
        // passes here, but GetFileInfo then drops the time, as its own limit is 23.
        if (hours > 24)
            return false;
        ++i;
    }
    if (i == 0 || i >= n || token[i] != ':' || i + 1 >= n)
        return false;
    ++i;
    int minutes = 0;
    const uint64_t minuteStart = i;
    while (i < n && IsFTPDigit(token[i])) {
        minutes = minutes * 10 + (token[i] - '0');
        if (minutes > 59)
            return false;
        ++i;
    }
    if (i == minuteStart)
        return false;
    if (i < n && ((token[i] >= 'A' && token[i] <= 'Z') || (token[i] >= 'a' && token[i] <= 'z'))) {
        // On the 12-hour clock 12 is the first hour of its half: "12:30PM" stays 12:30, "12:30AM"
        // becomes 0:30 and "1:15P" becomes 13:15. An hour already above 12 is not raised again. A
        // letter other than P counts as the morning.
        if (token[i] == 'P' || token[i] == 'p') {
            if (hours <= 11)
                hours += 12;
        } else if (hours == 12) {
            hours = 0;
        }
    }
    date.hour = hours;
    date.minute = minutes;
    date.hasTime = true;
    return true;
}

namespace {

// A listing's date or time out of its fields' ranges ("08:96") is no date
// or time: the file's other fields stand, its time is not taken.
bool FtpKeepValidDate(LFTPListInfoParser::FTPNativeFileInfo& info)
{
    // A bad date also takes the time with it, while a bad time leaves the date standing. The
    // result is true in both cases, so that GetFileInfo still delivers the entry.
    auto& d = info.lastModified;
    if (d.hasDate && (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31)) {
        d.hasDate = d.hasTime = false;
        d.year = d.month = d.day = d.hour = d.minute = 0;
    }
    if (d.hasTime && (d.hour < 0 || d.hour > 23 || d.minute < 0 || d.minute > 59)) {
        d.hasTime = false;
        d.hour = d.minute = 0;
    }
    return true;
}

} // namespace

// The structure is cleared before each attempt because a reader fills fields as it goes: one that
// fails at the size has already stored permissions and owner, and these must not leak into the
// next reading. After a complete failure the caller gets a zeroed structure.
bool LFTPListInfoParser::GetFileInfo(const char* line, FTPNativeFileInfo& info)
{
    std::memset(&info, 0, sizeof info);
    if (!line)
        return false;
    if (ParseAsUnixStrict(line, info))
        return FtpKeepValidDate(info);
    std::memset(&info, 0, sizeof info);
    if (ParseAsUnix(line, std::strlen(line), info))
        return FtpKeepValidDate(info);
    std::memset(&info, 0, sizeof info);
    if (ParseAsDos(line, std::strlen(line), info))
        return FtpKeepValidDate(info);
    std::memset(&info, 0, sizeof info);
    return false;
}

// Expects permissions, link count, owner, group, size, month name, day, year or time, and name, in
// this order. "drwxr-xr-x 2 ftp staff 512 Mar 5 2004 docs" gives a directory of size 512 dated 5
// March 2004. On false the structure may be partly filled.
bool LFTPListInfoParser::ParseAsUnixStrict(const char* line, FTPNativeFileInfo& info)
{
    if (!line)
        return false;
    const char* p = line;
    uint64_t n = 0;
    const char* token = FtpStrictToken(p, n);
    if (n == 0 || !FtpIsUnixPermissionStart(token[0]))
        return false;
    FtpCopyToken(info.permissions, token, n);
    info.isDirectory = token[0] == 'd';
    info.isLink = token[0] == 'l';
    token = FtpStrictToken(p, n);
    if (!FtpAllDigits(token, n))
        return false;
    token = FtpStrictToken(p, n);
    if (n == 0)
        return false;
    FtpCopyToken(info.owner, token, n);
    token = FtpStrictToken(p, n);
    if (n == 0)
        return false;
    FtpCopyToken(info.group, token, n);
    token = FtpStrictToken(p, n);
    if (!FtpAllDigits(token, n))
        return false;
    info.size = strntoi64(token, n);
    token = FtpStrictToken(p, n);
    // The month table also knows plain numbers, but here a number would mean that the columns are
    // arranged differently. Such lines are left to the tolerant reading.
    if (n == 0 || FtpAllDigits(token, n))
        return false;
    const int month = FtpMonthOfToken(token, n);
    if (month == 0)
        return false;
    token = FtpStrictToken(p, n);
    if (!FtpAllDigits(token, n))
        return false;
    const int day = strntoi(token, n);
    if (day < 1 || day > 31)
        return false;
    FTPNativeFileInfo::LastModified& date = info.lastModified;
    date.month = month;
    date.day = day;
    date.hasDate = true;
    token = FtpStrictToken(p, n);
    // Four characters must be a year, so a time like "8:30" is refused here and left to
    // ParseAsUnix. Other lengths must have the colon at the third place, as in "08:30"; the year
    // is then worked out from the month and day.
    if (n == 4) {
        if (!FtpAllDigits(token, n))
            return false;
        date.year = strntoi(token, n);
    } else {
        if (n < 3 || token[2] != ':')
            return false;
        date.hour = strntoi(token, 2);
        date.minute = strntoi(token + 3, n - 3);
        date.hasTime = true;
        date.year = FtpRecentYear(month, day);
    }
    // Blanks before the name are padding, but those within it belong to it, so the rest of the
    // line is taken whole instead of as a token.
    while (IsFTPBlank(*p))
        ++p;
    uint64_t length = std::strlen(p);
    FtpTrimNameEnd(p, length, "\r\n");
    if (length == 0)
        return false;
    FtpCopyToken(info.name, p, length);
    return true;
}

namespace {

// The month-and-day pair of the tolerant reading; returns false when the
// pair is no date.
bool FtpPairDate(const char* first, uint64_t firstLength, const char* second, uint64_t secondLength,
              LFTPListInfoParser::FTPNativeFileInfo::LastModified& date, bool& yearFromMonth)
{
    const bool firstNumeric = firstLength > 0 && IsFTPDigit(first[0]);
    const bool secondNumeric = secondLength > 0 && IsFTPDigit(second[0]);
    const char* monthText = first;
    uint64_t monthLength = firstLength;
    const char* dayText = second;
    uint64_t dayLength = secondLength;
    // The order is swapped only for a number followed by a word: "5 Mar" and "Mar 5" both give 5
    // March. Two numbers are taken as month and day, so "03 05" is 5 March too.
    if (firstNumeric && !secondNumeric) {
        monthText = second;
        monthLength = secondLength;
        dayText = first;
        dayLength = firstLength;
    }
    int64_t dayValue = 0;
    if (!FtpReadDigits(dayText, dayLength, dayValue))
        return false;
    int month = FtpMonthOfToken(monthText, monthLength);
    yearFromMonth = false;
    if (month == 0) {
        int64_t value = 0;
        if (!FtpReadDigits(monthText, monthLength, value))
            return false;
        if (value >= 1 && value <= 12) {
            month = static_cast<int>(value);
        } else if (value >= 1001 && value <= 99999) {
            // A large number in the month's place is a year, as in "2004 03 05". The second value
            // is then the month, the day is not yet set, and yearFromMonth tells the caller to
            // read it from the next token.
            if (dayValue < 1 || dayValue > 12)
                return false;
            date.year = static_cast<int32_t>(value);
            date.month = static_cast<int32_t>(dayValue);
            yearFromMonth = true;
            return true;
        } else {
            return false;
        }
    }
    if (dayValue < 1 || dayValue > 31)
        return false;
    date.month = month;
    date.day = static_cast<int32_t>(dayValue);
    return true;
}

// A date of two "-" or "/" (or one) in a single token.
bool FtpNumericDate(const char* token, uint64_t length, char separator,
                 LFTPListInfoParser::FTPNativeFileInfo::LastModified& date, bool& yearKnown)
{
    // The token must contain the separator at least once, since the positions are used without a
    // further test; ParseAsUnix counts the separators before it calls. More than two are refused.
    uint64_t cut[2];
    int cuts = 0;
    for (uint64_t i = 0; i < length; ++i)
        if (token[i] == separator) {
            if (cuts == 2)
                return false;
            cut[cuts++] = i;
        }
    // One separator gives a month and day without a year, such as "Mar-05", and the caller finds
    // the year in the next token. A pair of year and month is refused, as it names no day.
    if (cuts == 1) {
        bool yearFromMonth = false;
        if (!FtpPairDate(token, cut[0], token + cut[0] + 1, length - cut[0] - 1, date, yearFromMonth) ||
            yearFromMonth)
            return false;
        yearKnown = false;
        return true;
    }
    const char* p[3] = {token, token + cut[0] + 1, token + cut[1] + 1};
    const uint64_t l[3] = {cut[0], cut[1] - cut[0] - 1, length - cut[1] - 1};
    int64_t v[3];
    for (int i = 0; i < 3; ++i)
        if (!FtpReadDigits(p[i], l[i], v[i]))
            return false;
    int64_t year, month, day;
    if (l[0] == 4) {
        year = v[0];
        // With slashes, a middle number above 12 cannot be a month, so "2004/25/12" is read as 25
        // December.
        if (separator == '/' && v[1] > 12) {
            day = v[1];
            month = v[2];
        } else {
            month = v[1];
            day = v[2];
        }
    } else {
        if (separator == '/' && l[0] != 2)
            return false;
        year = v[2];
        // Here the day comes first when both orders are possible: "05-03-2004" is 5 March, while
        // "03-25-2004" is 25 March because 25 is no month. ParseShortDate prefers the month first,
        // so the two must not be exchanged.
        if (v[1] < 13) {
            day = v[0];
            month = v[1];
        } else {
            month = v[0];
            day = v[1];
        }
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || year > 99999)
        return false;
    date.year = static_cast<int32_t>(year);
    date.month = static_cast<int32_t>(month);
    date.day = static_cast<int32_t>(day);
    yearKnown = true;
    return true;
}

bool FtpEndsInDigit(const char* token, uint64_t length)
{
    return length > 0 && IsFTPDigit(token[length - 1]);
}

// Finds a size run together with the word before it: "staff1024" gives 4, the length of "1024".
uint64_t FtpTrailingDigits(const char* token, uint64_t length)
{
    uint64_t n = 0;
    while (n < length && IsFTPDigit(token[length - 1 - n]))
        ++n;
    return n;
}

bool FtpHasPermissionSuffix(const char* permissions)
{
    const uint64_t n = std::strlen(permissions);
    // Shorter texts cannot hold a suffix with something in front of it; the test also keeps the
    // pointer below from starting before the text.
    if (n < 4)
        return false;
    const char* end = permissions + n - 3;
    return std::strcmp(end, "FTP") == 0 || std::strcmp(end, "FTS") == 0 || std::strcmp(end, "TCP") == 0 ||
           std::strcmp(end, "SSH") == 0;
}

} // namespace

// Copes with missing, extra or joined columns by deciding from the look of each token what it is.
// Names of owner and group are gathered in info.group, while info.owner is set only from a number
// behind the link count or its substitute. The date may come in one, two or three tokens. As with
// the strict reading, a false result can leave fields filled.
bool LFTPListInfoParser::ParseAsUnix(const char* line, uint64_t length, FTPNativeFileInfo& info)
{
    if (!line)
        return false;
    uint64_t position = 0;
    uint64_t n = 0;
    const char* token = GetNextToken(line, length, n, position, false);
    if (!token || n == 0 || !FtpIsUnixPermissionStart(token[0]))
        return false;
    FtpCopyToken(info.permissions, token, n);
    info.isDirectory = token[0] == 'd';
    info.isLink = token[0] == 'l';
    bool twoParts = false;
    // A type letter standing alone means that the rights follow as a token of their own. Both are
    // joined in info.permissions, and the link count is then not looked for.
    if (n == 1) {
        token = GetNextToken(line, length, n, position, false);
        if (!token)
            return false;
        FtpAppendWord(info.permissions, token, n);
        twoParts = true;
    }

    // Link count, owner, group in their many arrangements.
    bool folderEntry = false;
    if (!twoParts) {
        token = GetNextToken(line, length, n, position, false);
        if (!token)
            return false;
        bool numberMayFollow = false;
        if (info.isDirectory && n == 6 && std::memcmp(token, "folder", 6) == 0) {
            folderEntry = true;
        } else if (n == 0 || FtpAllDigits(token, n)) {
            numberMayFollow = true;
        } else {
            FtpAppendWord(info.group, token, n);
            numberMayFollow = FtpHasPermissionSuffix(info.permissions);
        }
        if (numberMayFollow) {
            // Looks ahead with a copy of the position, so a token that is not a number stays in
            // place for the next step. In "1 500 staff 1024" the 500 becomes the owner; in "1 ftp
            // staff 1024" nothing is consumed.
            uint64_t peek = position;
            uint64_t m = 0;
            const char* next = GetNextToken(line, length, m, peek, false);
            if (next && FtpAllDigits(next, m)) {
                FtpCopyToken(info.owner, next, m);
                position = peek;
            }
        }
    }
    const char* ownerToken = GetNextToken(line, length, n, position, false);
    if (!ownerToken || n == 0)
        return false;
    const uint64_t ownerLength = n;
    FtpAppendWord(info.group, ownerToken, ownerLength);

    // The size, and the first token of the date behind it.
    uint64_t afterLength = 0;
    const char* after = GetNextToken(line, length, afterLength, position, false);
    if (!after || afterLength == 0)
        return false;
    const char* dateToken = nullptr;
    uint64_t dateLength = 0;
    unsigned long long size = 0;
    // If a month name already follows, there was one column fewer and the token just read was the
    // size. In "1 500 1024 Mar 5" the owner is 500, the owner token is "1024" and the month sits
    // where the size was expected.
    if (afterLength == 3 && !FtpAllDigits(after, 3) && IsFTPDigit(ownerToken[0]) && FtpMonthOfToken(after, 3) != 0) {
        info.size = strntoi64(ownerToken, ownerLength);
        dateToken = after;
        dateLength = afterLength;
    } else {
        const char* earlier = after;
        uint64_t earlierLength = afterLength;
        // A token ending in a digit may be the size or have the size stuck to it. The next token
        // is then taken as the start of the date, and the earlier one is examined for the size.
        bool stopEarly = FtpAllDigits(after, afterLength) || FtpEndsInDigit(after, afterLength);
        char passed[260] = "";
        for (;;) {
            const char* candidate = GetNextToken(line, length, n, position, false);
            if (!candidate || n == 0)
                return false;
            if (stopEarly) {
                dateToken = candidate;
                dateLength = n;
                uint64_t digits = 0;
                if (ParseSize(earlier, earlierLength, size)) {
                    if (folderEntry && earlier == after) {
                        char text[260] = "folder";
                        FtpAppendWord(text, info.group, std::strlen(info.group));
                        std::memcpy(info.group, text, sizeof text);
                    }
                } else if ((digits = FtpTrailingDigits(candidate, n)) > 0) {
                    ParseSize(candidate + n - digits, digits, size);
                    FtpAppendWord(info.group, earlier, earlierLength);
                    FtpAppendWord(info.group, candidate, n - digits);
                } else if ((digits = FtpTrailingDigits(earlier, earlierLength)) > 0) {
                    ParseSize(earlier + earlierLength - digits, digits, size);
                    FtpAppendWord(info.group, earlier, earlierLength - digits);
                } else {
                    return false;
                }
                FtpAppendWord(info.group, passed, std::strlen(passed));
                break;
            }
            // The words passed on the way to the size belong to the group and are added in their
            // order: "ftp domain users 1024" gives the group "ftp domain users". The date begins
            // with the token behind the size.
            if (ParseSize(candidate, n, size)) {
                FtpAppendWord(info.group, after, afterLength);
                FtpAppendWord(info.group, passed, std::strlen(passed));
                dateToken = GetNextToken(line, length, dateLength, position, false);
                if (!dateToken || dateLength == 0)
                    return false;
                break;
            }
            if (candidate != after)
                FtpAppendWord(passed, candidate, n);
            stopEarly = FtpEndsInDigit(candidate, n);
            earlier = candidate;
            earlierLength = n;
        }
        info.size = size > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(size);
    }

    // The date.
    FTPNativeFileInfo::LastModified& date = info.lastModified;
    date.year = 0;
    bool yearKnown = false;
    bool yearFromMonth = false;
    bool numericDate = false;
    bool commaAfterDay = false;
    uint64_t dashes = 0, slashes = 0;
    for (uint64_t i = 0; i < dateLength; ++i) {
        dashes += dateToken[i] == '-';
        slashes += dateToken[i] == '/';
    }
    // A token with one or two separators holds the date by itself. Otherwise month and day, or
    // year and month, are spread over two tokens, and the second has yet to be read.
    if (dashes == 2 || dashes == 1 || slashes == 2 || slashes == 1) {
        if (!FtpNumericDate(dateToken, dateLength, dashes ? '-' : '/', date, yearKnown))
            return false;
        numericDate = yearKnown;
    } else {
        uint64_t otherLength = 0;
        const char* other = GetNextToken(line, length, otherLength, position, false);
        if (!other || otherLength == 0)
            return false;
        // The comma must be noted before it is stripped: it marks the form "Mar 5, 2004 10:30",
        // where a time may still follow the year.
        commaAfterDay = other[otherLength - 1] == ',';
        while (otherLength > 0 && (other[otherLength - 1] == ',' || other[otherLength - 1] == '.'))
            --otherLength;
        if (otherLength == 0)
            return false;
        if (!FtpPairDate(dateToken, dateLength, other, otherLength, date, yearFromMonth))
            return false;
        yearKnown = yearFromMonth;
    }
    {
        // The token behind the date is looked at through a copy, because it may be a time, a year,
        // a day or already the name. The real position moves only once the token has been used.
        uint64_t peek = position;
        uint64_t m = 0;
        const char* next = GetNextToken(line, length, m, peek, false);
        const char* mark = nullptr;
        for (uint64_t i = 0; next && i < m && !mark; ++i)
            if (next[i] == ':' || next[i] == '.' || next[i] == '-')
                mark = next + i;
        if (next && m > 0 && mark && IsFTPDigit(next[0]) && !yearFromMonth) {
            date.hour = strntoi(next, static_cast<uint64_t>(mark - next));
            date.minute = strntoi(mark + 1, m - static_cast<uint64_t>(mark - next) - 1);
            date.hasTime = true;
            // A time in place of the year means a recent file, so the year is derived; a year read
            // from the date token is kept.
            if (!yearKnown)
                date.year = FtpRecentYear(date.month, date.day);
            position = peek;
        } else if (yearFromMonth) {
            int64_t day = 0;
            if (!next || !FtpAllDigits(next, m) || !FtpReadDigits(next, m, day) || day < 1 || day > 31)
                return false;
            date.day = static_cast<int32_t>(day);
            position = peek;
        } else if (!numericDate) {
            // Month and day are known but there was no time, so this token has to be the year. A
            // numeric date that is already complete skips this branch, and the token is left as
            // part of the name.
            int64_t year = 0;
            if (!next || !FtpReadDigits(next, m, year) || year > 99999)
                return false;
            date.year = static_cast<int32_t>(year);
            position = peek;
            if (commaAfterDay) {
                uint64_t timePeek = position;
                const char* time = GetNextToken(line, length, m, timePeek, false);
                // The form is checked strictly, two digits on each side of the colon and both in
                // range, because a token that does not fit is the beginning of the file name and
                // must not be swallowed.
                if (time && m == 5 && time[2] == ':' && FtpAllDigits(time, 2) && FtpAllDigits(time + 3, 2)) {
                    const int hour = strntoi(time, 2);
                    const int minute = strntoi(time + 3, 2);
                    if (hour <= 23 && minute <= 59) {
                        date.hour = hour;
                        date.minute = minute;
                        date.hasTime = true;
                        position = timePeek;
                    }
                }
            }
        }
    }

    // The name, and for a link its target.
    while (position < length && line[position] && static_cast<unsigned char>(line[position]) <= 0x20)
        ++position;
    const char* name = line + position;
    uint64_t nameLength = 0;
    while (position + nameLength < length && name[nameLength])
        ++nameLength;
    if (info.isLink) {
        // The first arrow divides the text, so "a -> b -> c" gives the name "a" and the target "b
        // -> c". Adding 4 to the index, instead of subtracting it from the length, avoids unsigned
        // wraparound for short names.
        for (uint64_t i = 0; i + 4 <= nameLength; ++i)
            if (std::memcmp(name + i, " -> ", 4) == 0) {
                uint64_t targetLength = nameLength - i - 4;
                FtpTrimNameEnd(name + i + 4, targetLength, "\r\n*/|");
                FtpCopyToken(info.linkTarget, name + i + 4, targetLength);
                nameLength = i;
                break;
            }
    }
    // Besides the line end, trailing type marks such as the slash in "docs/" are removed. A name
    // made of such marks alone becomes empty, and the line is refused.
    FtpTrimNameEnd(name, nameLength, "\r\n*/|");
    if (nameLength == 0)
        return false;
    FtpCopyToken(info.name, name, nameLength);
    date.hasDate = true;
    return true;
}

// Expects date, time, an optional AM or PM column, then "<DIR>" or a size, and the name. "03-25-04
// 10:15AM <DIR> docs" gives a directory dated 25 March 2004, 10:15. First tokens that look like
// Unix permissions or are plain numbers are turned away at once.
bool LFTPListInfoParser::ParseAsDos(const char* line, uint64_t length, FTPNativeFileInfo& info)
{
    if (!line)
        return false;
    uint64_t position = 0;
    uint64_t n = 0;
    const char* token = GetNextToken(line, length, n, position, false);
    if (!token || n == 0 || FtpIsUnixPermissionStart(token[0]) || FtpAllDigits(token, n))
        return false;
    FTPNativeFileInfo::LastModified& date = info.lastModified;
    if (!ParseShortDate(token, n, date))
        return false;
    const char* timeToken = GetNextToken(line, length, n, position, false);
    if (!timeToken || !ParseTime(timeToken, n, date))
        return false;
    const uint64_t timeLength = n;
    token = GetNextToken(line, length, n, position, false);
    if (!token || n == 0)
        return false;
    // Some servers put the half of the day in a column of its own.
    const char last = timeToken[timeLength - 1];
    const bool halfGiven = (last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z');
    // The separate column is read only if the time had no letter itself, so the hour is not
    // shifted twice. "10:15 PM" becomes 22:15 and "12:15 AM" becomes 0:15, after which the next
    // token is the size or "<DIR>".
    if (!halfGiven && n == 2 && (token[1] == 'M' || token[1] == 'm') && std::strchr("AaPp", token[0])) {
        if (token[0] == 'P' || token[0] == 'p') {
            if (date.hour <= 11)
                date.hour += 12;
        } else if (date.hour == 12) {
            date.hour = 0;
        }
        token = GetNextToken(line, length, n, position, false);
        if (!token || n == 0)
            return false;
    }
    if (n == 5 && std::memcmp(token, "<DIR>", 5) == 0) {
        info.isDirectory = true;
        info.size = 0;
    } else {
        int64_t value = 0;
        for (uint64_t i = 0; i < n; ++i) {
            // Commas are thousands separators: "1,024" gives 1024. Reading stops at the first
            // other non-digit, and the sum saturates as in FtpReadDigits.
            if (token[i] == ',')
                continue;
            if (!IsFTPDigit(token[i]))
                break;
            const int digit = token[i] - '0';
            value = value > (INT64_MAX - digit) / 10 ? INT64_MAX : value * 10 + digit;
        }
        info.size = value;
    }
    while (position < length && line[position] && IsFTPBlank(line[position]))
        ++position;
    const char* name = line + position;
    uint64_t nameLength = 0;
    while (position + nameLength < length && name[nameLength])
        ++nameLength;
    // Only the line end is cut here; the type marks that ParseAsUnix removes are left in the name.
    FtpTrimNameEnd(name, nameLength, "\r\n");
    if (nameLength == 0)
        return false;
    FtpCopyToken(info.name, name, nameLength);
    return true;
}
