/*
 * Turns UTF-8, UTF-16 or Mac OS Roman input into immutable strings of UTF-16 units and writes them
 * back as UTF-8. Each creation function checks or maps its input first and only then hands the
 * finished units to the factory, so the export side never tests for lone surrogates. Measuring and
 * writing both step through the units with the same helper, which is why the size measured first
 * is the size written.
 */
#include "platform/core/PString.h"
#include "platform/core/PStringPrivate.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <new>

// PString's constructor is private and befriends this struct, so creation in this file passes
// through here. The nothrow new gives null rather than an exception when the object itself cannot
// be allocated.
struct PStringFactory {
    static PRef<PString> Make(std::u16string units)
    {
        return PRef<PString>::Adopt(new (std::nothrow) PString(std::move(units)));
    }
};

namespace {

// Mac OS Roman 0x80-0xFF (Apple's mapping; 0xF0 is the Apple logo in the
// private use area).
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

PRef<PString> Make(std::u16string units)
{
    return PStringFactory::Make(std::move(units));
}

bool IsSurrogate(uint32_t v) { return v >= 0xD800 && v <= 0xDFFF; }

// Bytes of the UTF-8 form of the units from i on; advances i.
size_t UTF8Bytes(std::u16string_view units, size_t& i, uint32_t& codePoint)
{
    const uint32_t u = units[i++];
    // The string is well-formed, so a high surrogate is followed by its low half. The bounds test
    // still keeps the read inside the view.
    if (u >= 0xD800 && u <= 0xDBFF && i < units.size()) {
        // Each half carries ten bits above 0x10000: D83D DE00 gives 0xF400 + 0x200 + 0x10000 =
        // 0x1F600.
        codePoint = ((u - 0xD800) << 10) + (units[i++] - 0xDC00) + 0x10000;
        return 4;
    }
    // A single unit is at most 0xFFFF, so three bytes are enough.
    codePoint = u;
    return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}

} // namespace

PRef<PString> PStringCreateEmpty()
{
    return Make(std::u16string());
}

PRef<PString> PStringCreateWithUTF8(const char* bytes, size_t count)
{
    // Null with a zero count is accepted and gives an empty string.
    if (!bytes && count)
        return PRef<PString>();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    std::u16string units;
    // Enough for the worst case, since no sequence yields more units than it has bytes: one to
    // three bytes give one unit, four give two.
    units.reserve(count);
    size_t i = 0;
    while (i < count) {
        const uint32_t lead = p[i];
        if (lead < 0x80) {
            units.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        size_t length;
        uint32_t v;
        // Range allowed for the second byte. Four lead bytes narrow it: E0 and F0 raise the lower
        // bound to refuse overlong forms, ED lowers the upper one to keep out surrogates, and F4
        // does so to stop at U+10FFFF.
        uint32_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            v = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            v = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            v = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // Reached by stray continuation bytes (80 to BF), by C0 and C1, which could only begin
            // overlong forms, and by F5 and above.
            return PRef<PString>();
        }
        // Comparing what is left, not i + length, cannot overflow, because i is below count here.
        if (count - i < length)
            return PRef<PString>();
        for (size_t k = 1; k < length; ++k) {
            const uint32_t b = p[i + k];
            if (k == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80)
                return PRef<PString>();
            v = (v << 6) | (b & 0x3F);
        }
        i += length;
        if (v < 0x10000) {
            units.push_back(static_cast<char16_t>(v));
        } else {
            // Reverses the surrogate arithmetic: 0x1F600 gives D800 + 0x3D = D83D, then DC00 +
            // 0x200 = DE00. The low half needs no subtraction because 0x10000 has its low ten bits
            // clear.
            units.push_back(static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return Make(std::move(units));
}

PRef<PString> PStringCreateWithUTF16(const char16_t* units, size_t count)
{
    if (!units && count)
        return PRef<PString>();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        if (!IsSurrogate(u))
            continue;
        // Refuses a low surrogate that comes first, and a high one at the end or without a low one
        // after it.
        if (u > 0xDBFF || i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
            return PRef<PString>();
        // Steps over the low half, which would otherwise be refused as a lone surrogate on the
        // next turn.
        ++i;
    }
    // A standard string must not be built from a null pointer, even with a zero count.
    return Make(std::u16string(units ? units : u"", count));
}

PRef<PString> PStringCreateWithMacRoman(const char* bytes, size_t count)
{
    if (!bytes && count)
        return PRef<PString>();
    std::u16string units(count, u'\0');
    for (size_t i = 0; i < count; ++i) {
        // Made unsigned first, since a plain char may be negative and would then pass the test
        // below. Byte 0x8A reads table entry 10.
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        units[i] = b < 0x80 ? static_cast<char16_t>(b) : kMacRomanHigh[b - 0x80];
    }
    return Make(std::move(units));
}

size_t PStringGetLength(const PString* string)
{
    return string ? string->GetLength() : 0;
}

const char16_t* PStringGetCharacters(const PString* string)
{
    return string ? string->GetUnits() : u"";
}

size_t PStringGetUTF8Length(const PString* string)
{
    if (!string)
        return 0;
    const std::u16string_view units(string->GetUnits(), string->GetLength());
    size_t bytes = 0;
    uint32_t codePoint;
    // No increment here: UTF8Bytes advances i by one unit, or by two for a pair.
    for (size_t i = 0; i < units.size();)
        bytes += UTF8Bytes(units, i, codePoint);
    return bytes;
}

bool PStringGetUTF8(const PString* string, char* buffer, size_t size, size_t* length)
{
    if (length)
        *length = 0;
    if (!buffer || size == 0)
        return false;
    // Emptied before the size check, so a refused call leaves a valid empty text.
    buffer[0] = 0;
    const size_t needed = PStringGetUTF8Length(string);
    // Equality is refused too, because the terminator needs a byte: five bytes of text take a
    // buffer of six.
    if (needed >= size)
        return false;
    if (!string)
        return true;
    const std::u16string_view units(string->GetUnits(), string->GetLength());
    unsigned char* out = reinterpret_cast<unsigned char*>(buffer);
    size_t n = 0;
    for (size_t i = 0; i < units.size();) {
        uint32_t v;
        const size_t bytes = UTF8Bytes(units, i, v);
        if (bytes == 1) {
            out[n++] = static_cast<unsigned char>(v);
        } else if (bytes == 2) {
            // Six bits go into each trailing byte and the rest into the lead: U+00E9 becomes C3
            // A9, and U+20AC in the next branch becomes E2 82 AC.
            out[n++] = static_cast<unsigned char>(0xC0 | (v >> 6));
            out[n++] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        } else if (bytes == 3) {
            out[n++] = static_cast<unsigned char>(0xE0 | (v >> 12));
            out[n++] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
            out[n++] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        } else {
            out[n++] = static_cast<unsigned char>(0xF0 | (v >> 18));
            out[n++] = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
            out[n++] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
            out[n++] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        }
    }
    out[n] = 0;
    if (length)
        *length = n;
    return true;
}

bool PStringEqual(const PString* a, const PString* b)
{
    // Null equals only null, so a null string and an empty one differ here although both read as
    // empty elsewhere.
    if (!a || !b)
        return a == b;
    // Lengths are compared first so that memcmp stays inside both strings. Units are compared as
    // they are, without normalization.
    return a->GetLength() == b->GetLength() &&
           std::memcmp(a->GetUnits(), b->GetUnits(), a->GetLength() * sizeof(char16_t)) == 0;
}

std::string PStringCopyUTF8(const PString* string)
{
    std::string text(PStringGetUTF8Length(string), '\0');
    size_t length = 0;
    // The extra byte is the standard string's own terminator position, where writing a zero is
    // allowed.
    PStringGetUTF8(string, text.data(), text.size() + 1, &length);
    text.resize(length);
    return text;
}
