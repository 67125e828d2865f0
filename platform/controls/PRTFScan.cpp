/*
 * Splits RTF control words into letters and a number, and turns bytes of Windows and Macintosh
 * code pages into UTF-8. The steps are independent and keep no state between calls: a reader scans
 * a word, maps a character set number to a code page, then hands that page to the decoder. Code
 * page 1252 goes through a built-in table, the others through iconv by way of UTF-32. Both routes
 * write through one UTF-8 helper that stops before the output overflows, so a short buffer holds
 * whole characters and a terminating zero.
 */
#include "platform/controls/PRTFScan.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

bool PRTFIsLetter(char c)
{
    // Plain range tests do not depend on the locale and, unlike isalpha, are defined for negative
    // char values.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Windows-1252's characters 0x80 to 0x9F; the rest of the code page is
// Latin-1.
const char16_t kPRTF1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// The system converter's name of a code page; null for one it lacks.
const char* PRTFConverterName(int codePage)
{
    switch (codePage) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    default: return nullptr;
    }
}

// Appends a code point as UTF-8 when it fits whole.
bool PRTFPutUTF8(char32_t c, char* out, uint64_t capacity, uint64_t& n)
{
    // Callers replace surrogates and values beyond 0x10FFFF beforehand, as nothing here rejects
    // them. For example 0x20AC takes the three-byte branch and gives E2 82 AC.
    char b[4];
    int k = 0;
    if (c < 0x80) {
        b[k++] = static_cast<char>(c);
    } else if (c < 0x800) {
        b[k++] = static_cast<char>(0xC0 | (c >> 6));
        b[k++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        b[k++] = static_cast<char>(0xE0 | (c >> 12));
        b[k++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        b[k++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        b[k++] = static_cast<char>(0xF0 | (c >> 18));
        b[k++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        b[k++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        b[k++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    // The extra 1 keeps room for the caller's terminating zero: three bytes at n = 0 need a
    // capacity of 4. On failure neither out nor n has changed.
    if (n + static_cast<uint64_t>(k) + 1 > capacity)
        return false;
    std::memcpy(out + n, b, static_cast<size_t>(k));
    n += static_cast<uint64_t>(k);
    return true;
}

} // namespace

void PRTFScanControlWord(const char* data, uint64_t length, uint64_t& pos, PRTFControlWord& out)
{
    out = PRTFControlWord();
    uint64_t kept = 0;
    while (pos < length && PRTFIsLetter(data[pos])) {
        // Letters past the 31st are still consumed and counted, so letters above 31 tells a caller
        // that word was cut.
        if (kept < sizeof out.word - 1)
            out.word[kept++] = data[pos];
        ++out.letters;
        ++pos;
    }
    out.word[kept] = 0;
    bool negative = false;
    if (pos < length && data[pos] == '-') {
        negative = true;
        ++out.parameterChars;
        ++pos;
    }
    int64_t value = 0;
    while (pos < length && data[pos] >= '0' && data[pos] <= '9') {
        const int digit = data[pos] - '0';
        // The test comes before the multiplication, so the value cannot overflow. Once it reaches
        // PRTFMaxParameter it stays there, while the remaining digits are still consumed and
        // counted.
        value = value > (PRTFMaxParameter - digit) / 10 ? PRTFMaxParameter : value * 10 + digit;
        out.hasParameter = true;
        ++out.parameterChars;
        ++pos;
    }
    out.parameter = negative ? -value : value;
    // Just one space belongs to the control word; a second one is left at pos as text. "fs24 x"
    // gives the word fs and the parameter 24, with pos at the x.
    if (pos < length && data[pos] == ' ')
        ++pos;
}

int PRTFCodePageForCharset(int64_t charset)
{
    static const int kTable[][2] = {
        {0, 1252},   {2, 42},     {77, 10000}, {78, 10001}, {79, 10003}, {80, 10008}, {81, 10002},
        {83, 10005}, {84, 10004}, {85, 10006}, {86, 10081}, {87, 10021}, {88, 10029}, {89, 10007},
        {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
        {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
        {254, 437},  {255, 850},
    };
    // A page found here need not be decodable: 42 and 10001 have no name in PRTFConverterName, so
    // PRTFDecodeCodePage takes their bytes and writes nothing.
    for (const auto& row : kTable)
        if (row[0] == charset)
            return row[1];
    return 0;
}

char16_t PRTFWindows1252ToUnicode(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kPRTF1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

uint64_t PRTFDecodeCodePage(int codePage, const unsigned char* bytes, uint64_t count, char* out,
                            uint64_t capacity, uint64_t* used)
{
    if (used)
        *used = 0;
    if (!out || capacity == 0)
        return 0;
    out[0] = 0;
    if (!bytes || count == 0)
        return 0;
    uint64_t n = 0;
    if (codePage == 1252) {
        uint64_t i = 0;
        // Each byte is a character of its own here, so i is the exact number of bytes taken even
        // when the output fills up.
        while (i < count && PRTFPutUTF8(PRTFWindows1252ToUnicode(bytes[i]), out, capacity, n))
            ++i;
        out[n] = 0;
        if (used)
            *used = i;
        return n;
    }
    const char* name = PRTFConverterName(codePage);
    // Naming the byte order keeps iconv from writing a byte order mark first. A page without a
    // name gets the same value as a failed iconv_open, so one test covers both.
    iconv_t cd = name ? iconv_open("UTF-32LE", name) : reinterpret_cast<iconv_t>(-1);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Nothing can come of these bytes: taken, so that no caller waits.
        if (used)
            *used = count;
        return 0;
    }
    bool full = false;
    // Appends the code points iconv left in the unit buffer.
    auto put = [&](const unsigned char* unit, size_t made) {
        // Once a character does not fit, full stops everything after it, even a shorter one that
        // would fit, so the output is an unbroken start of the text.
        for (size_t k = 0; k < made && !full; ++k) {
            const unsigned char* u = unit + 4 * k;
            char32_t c = static_cast<char32_t>(u[0] | (u[1] << 8) | (u[2] << 16) |
                                               (static_cast<uint32_t>(u[3]) << 24));
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                c = 0xFFFD;
            full = !PRTFPutUTF8(c, out, capacity, n);
        }
    };
    // Some converters hold a character back to combine it with the next:
    // it is given up before a reset and at the end, never dropped.
    auto drain = [&] {
        unsigned char unit[64];
        char* to = reinterpret_cast<char*>(unit);
        size_t toLeft = sizeof unit;
        // Null input with an output buffer makes iconv write what it holds back; the call with all
        // nulls then returns it to its initial state.
        iconv(cd, nullptr, nullptr, &to, &toLeft);
        put(unit, (sizeof unit - toLeft) / 4);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    };
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    size_t inLeft = static_cast<size_t>(count);
    while (inLeft > 0 && !full) {
        // Room for 16 code points a round. E2BIG only means this buffer is full, and the loop goes
        // on with an empty one from where iconv left in and inLeft.
        unsigned char unit[64];
        char* to = reinterpret_cast<char*>(unit);
        size_t toLeft = sizeof unit;
        const size_t r = iconv(cd, &in, &inLeft, &to, &toLeft);
        const int error = r == static_cast<size_t>(-1) ? errno : 0;
        put(unit, (sizeof unit - toLeft) / 4);
        if (full || error == E2BIG)
            continue;
        if (error == EINVAL && used)
            break; // the rest of the character comes with a later call
        if (error == EILSEQ || error == EINVAL) {
            // A byte the code page lacks, or a sequence cut short.
            drain();
            if (!full)
                full = !PRTFPutUTF8(0xFFFD, out, capacity, n);
            // Only one byte is skipped, so the byte after it is tried again as the start of a
            // character and is not lost with the bad one.
            ++in;
            --inLeft;
        } else if (error != 0) {
            break;
        }
    }
    if (!full)
        drain();
    iconv_close(cd);
    out[n] = 0;
    // Bytes of a character cut short are still in inLeft and so are not counted; the caller passes
    // them again in front of the next ones.
    if (used)
        *used = count - inLeft;
    return n;
}
