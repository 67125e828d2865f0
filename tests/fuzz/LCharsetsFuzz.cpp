// Runs every conversion on the input read as UTF-8, as UTF-16 units and as
// UTF-32 units, with small and large capacities, and checks: nothing is
// written at or beyond the capacity (nothing at all for capacity 0), the
// output is terminated, a smaller capacity gives a prefix of the full
// result cut at a character, and what was decoded converts back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "library/core/LCharsets.h"

// One fuzz input is cut at its first zero in three unit widths, and each text goes to its own
// routine. Each routine first converts with room to spare, proves that result by converting it
// back, then uses it as the reference for other entry points and small capacities. Buffers come
// from Output, whose Check must pass before the length it returns is used. A failed CHECK aborts,
// which the fuzzer records as a crash. Conditions contain conversion calls, so CHECK must evaluate
// them in every build, unlike assert; the do/while form lets it stand unbraced before an else.
#define CHECK(condition)                                                                   \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "LCharsetsFuzz: check failed at line %d: %s\n", __LINE__, \
                         #condition);                                                      \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// The harness itself gives the fuzzer no coverage feedback (and costs most
// of the time when it is instrumented); only the library does.
#if defined(__clang__)
#define HARNESS __attribute__((no_sanitize("coverage")))
#else
#define HARNESS
#endif

namespace {

// Must not be zero: Check looks for the first zero unit, and an untouched unit must not pass for a
// terminator.
constexpr unsigned char kGuard = 0xA5;
// 0 allows no write and 1 only the terminator. A four-byte UTF-8 character fits with its
// terminator at 5 but not at 4, so neighbouring values catch cuts inside a character.
constexpr uint64_t kSmallCapacities[] = {0, 1, 2, 3, 4, 5, 7, 8};

HARNESS bool IsScalar(char32_t v) { return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF); }
HARNESS bool IsSurrogate(char32_t v) { return v >= 0xD800 && v <= 0xDFFF; }

// An output buffer of a capacity with guard units behind it. Plain arrays:
// the standard containers' accessors would be instrumented at -O0.
template <class T>
class Output {
public:
    HARNESS explicit Output(uint64_t capacity)
        : m_capacity(capacity), m_size(capacity + 4), m_units(new T[capacity + 4])
    {
        // Fills the usable units as well as the four behind them, so a conversion that writes
        // nothing leaves no stray zero.
        std::memset(m_units.get(), kGuard, m_size * sizeof(T));
    }
    T* Get() { return m_units.get(); }
    // Checks the guard and the terminator; returns the units before it.
    HARNESS uint64_t Check() const
    {
        const T* units = m_units.get();
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(units);
        // Compares bytes rather than units, so a partly overwritten guard unit is caught too. With
        // capacity 0 the range is the whole block, which proves that nothing was written.
        for (uint64_t i = m_capacity * sizeof(T); i < m_size * sizeof(T); ++i)
            CHECK(bytes[i] == kGuard);
        if (m_capacity == 0)
            return 0;
        for (uint64_t i = 0; i < m_capacity; ++i)
            if (units[i] == 0)
                return i;
        CHECK(!"no terminator within the capacity");
        return 0;
    }
    const T* Data() const { return m_units.get(); }

private:
    uint64_t m_capacity;
    uint64_t m_size;
    std::unique_ptr<T[]> m_units;
};

// A zero-terminated copy in a block of exactly its size.
template <class T>
HARNESS std::unique_ptr<T[]> Exact(const T* units, uint64_t count)
{
    // With no spare room behind the terminator, a read past it leaves the allocation, where a
    // memory checker can report it.
    std::unique_ptr<T[]> copy(new T[count + 1]);
    for (uint64_t i = 0; i < count; ++i)
        copy[i] = units[i];
    copy[count] = 0;
    return copy;
}

// Both sides must hold count units, so callers test the lengths first and rely on && to skip the
// comparison when they differ.
template <class T>
HARNESS bool SamePrefix(const T* a, const T* b, uint64_t count)
{
    return std::memcmp(a, b, count * sizeof(T)) == 0;
}

// UTF-8 of code points, checked to convert completely.
HARNESS std::vector<char> EncodeAll(const char32_t* points, uint64_t count)
{
    // A code point takes at most four bytes, so this capacity cannot run out and any other status
    // is a failure.
    Output<char> out(4 * count + 1);
    CHECK(LCopyUTF8FromUTF32Native(out.Get(), points, 4 * count + 1) ==
          kLCharsetsAllConverted);
    const uint64_t n = out.Check();
    // The terminator is kept in the vector: data() is a terminated string and the byte count is
    // size() - 1.
    return std::vector<char>(out.Data(), out.Data() + n + 1);
}

// Expects n nonzero bytes followed by a zero. The bytes may be ill-formed; decoding then has to
// stop at the first bad sequence.
HARNESS void FuzzUTF8(const char* text, uint64_t n)
{
    // The full decode.
    Output<char32_t> full(n + 1);
    // Each code point uses at least one byte, so n + 1 units suffice and the output-full status is
    // not accepted below.
    const uint32_t status = LCopyUTF32FromUTF8Native(full.Get(), text, n + 1);
    CHECK(status == kLCharsetsAllConverted || status == kLCharsetsIllFormed);
    const uint64_t count = full.Check();
    for (uint64_t i = 0; i < count; ++i)
        CHECK(IsScalar(full.Data()[i]));
    // What was decoded encodes back to the text's prefix.
    const std::vector<char> back = EncodeAll(full.Data(), count);
    // The number of input bytes decoded. For the bytes 41 FF 42, one code point comes out, prefix
    // is 1 and n is 3, so the status must be ill-formed.
    const uint64_t prefix = back.size() - 1;
    CHECK(prefix <= n && SamePrefix(back.data(), text, prefix));
    CHECK((status == kLCharsetsAllConverted) == (prefix == n));
    if (status == kLCharsetsIllFormed) {
        char32_t rest[2];
        // Decoding again from the stopping point must fail at once with an empty result. Room for
        // one code point rules out a stop for lack of space.
        CHECK(LCopyUTF32FromUTF8Native(rest, text + prefix, 2) == kLCharsetsIllFormed);
        CHECK(rest[0] == 0);
    }

    // The UTF-16 form of what was decoded.
    Output<char16_t> units(2 * count + 1);
    LCopyUnicodeFromUTF32(units.Get(), full.Data(), 2 * count + 1);
    const uint64_t unitCount = units.Check();
    // n + 1 is enough here: a four-byte sequence gives two units and shorter ones give one.
    Output<char16_t> direct(n + 1);
    LCopyUnicodeFromUTF8(direct.Get(), text, n + 1);
    CHECK(direct.Check() == unitCount && SamePrefix(direct.Data(), units.Data(), unitCount));
    LStringLongTemplate<char16_t> string;
    LCopyToUnicode(string, text);
    CHECK(string.GetLength() == unitCount && SamePrefix(string.GetString(), units.Data(), unitCount));
    LStringLongTemplate<char> utf8;
    LCopyFromUnicode(utf8, string.GetString());
    CHECK(utf8.GetLength() == prefix && SamePrefix(utf8.GetString(), text, prefix));

    for (const uint64_t capacity : kSmallCapacities) {
        Output<char32_t> points(capacity);
        const uint32_t s = LCopyUTF32FromUTF8Native(points.Get(), text, capacity);
        const uint64_t m = points.Check();
        CHECK(m <= count && SamePrefix(points.Data(), full.Data(), m));
        // A code point is one unit, so a cut result must fill all but the terminator's place.
        // UTF-16 and UTF-8 may stop earlier.
        if (s == kLCharsetsOutputFull)
            CHECK(capacity == 0 || m == capacity - 1);
        else
            CHECK(s == status && m == count);

        Output<char16_t> small(capacity);
        LCopyUnicodeFromUTF8(small.Get(), text, capacity);
        const uint64_t k = small.Check();
        CHECK(k <= unitCount && SamePrefix(small.Data(), units.Data(), k));
        // A high surrogate at the end would mean that a pair was split.
        CHECK(k == 0 || !(small.Data()[k - 1] >= 0xD800 && small.Data()[k - 1] <= 0xDBFF));
        // Stopping early is allowed only if the next character does not fit. With capacity 3 and k
        // = 1, a pair passes (1 + 2 > 2) but a single unit fails (1 + 1 is not above 2).
        if (capacity > 0 && k < unitCount)
            CHECK(k + (units.Data()[k] >= 0xD800 && units.Data()[k] <= 0xDBFF ? 2 : 1) > capacity - 1);

        Output<char> cut(capacity);
        const uint64_t r = utf8strlcpy(cut.Get(), text, capacity);
        const uint64_t c = cut.Check();
        CHECK(SamePrefix(cut.Data(), text, c));
        // The return value differs by case: a complete copy returns the length without the
        // terminator, a cut one counts it. Two bytes kept of a longer text must return 3, and
        // nothing kept must return 0.
        if (capacity > n)
            CHECK(c == n && r == n);
        else if (capacity > 0)
            CHECK(c < capacity && (c == 0 ? r == 0 : r == c + 1));
    }

    // Measuring agrees with itself.
    const uint64_t characters = utf8strlen(text);
    CHECK(characters <= n);
    CHECK(LCharsetsUTF8CharIndexToByteIndex(text, characters) == n);
    // An index past the last character must be held at the end of the text.
    CHECK(LCharsetsUTF8CharIndexToByteIndex(text, characters + 5) == n);
    CHECK(LCharsetsUTF8ByteIndexToCharIndex(text, n) == characters);
    uint64_t previous = 0;
    // Includes the end position when the text is short enough; the limit of 64 bounds the work on
    // long inputs.
    for (uint64_t i = 0; i <= characters && i < 64; ++i) {
        const uint64_t b = LCharsetsUTF8CharIndexToByteIndex(text, i);
        CHECK(b >= previous && b <= n);
        CHECK(LCharsetsUTF8ByteIndexToCharIndex(text, b) == i);
        previous = b;
    }
}

// Expects n nonzero units followed by a zero. Unlike ill-formed UTF-8, an unpaired surrogate does
// not end the conversion but becomes U+FFFD.
HARNESS void FuzzUTF16(const char16_t* text, uint64_t n)
{
    Output<char32_t> points(n + 1);
    LCopyUTF32FromUnicode(points.Get(), text, n + 1);
    const uint64_t count = points.Check();
    for (uint64_t i = 0; i < count; ++i)
        CHECK(IsScalar(points.Data()[i]));

    // Back to UTF-16: the text with every unpaired surrogate as U+FFFD.
    Output<char16_t> back(2 * count + 1);
    LCopyUnicodeFromUTF32(back.Get(), points.Data(), 2 * count + 1);
    // The length survives replacement, since an unpaired surrogate and U+FFFD are both one unit
    // and a pair comes back as two.
    CHECK(back.Check() == n);
    for (uint64_t i = 0; i < n; ++i)
        CHECK(back.Data()[i] == text[i] || (IsSurrogate(text[i]) && back.Data()[i] == 0xFFFD));

    const std::vector<char> expected = EncodeAll(points.Data(), count);
    // One unit gives at most three bytes; a pair gives four bytes for two units.
    Output<char> utf8(3 * n + 1);
    LCopyUTF8FromUnicode(utf8.Get(), text, 3 * n + 1);
    CHECK(utf8.Check() == expected.size() - 1 && SamePrefix(utf8.Data(), expected.data(), expected.size()));
    LStringLongTemplate<char> string;
    LCopyFromUnicode(string, text);
    CHECK(string.GetLength() == expected.size() - 1 && SamePrefix(string.GetString(), expected.data(), expected.size()));

    for (const uint64_t capacity : kSmallCapacities) {
        Output<char32_t> small(capacity);
        LCopyUTF32FromUnicode(small.Get(), text, capacity);
        const uint64_t m = small.Check();
        CHECK(m <= count && SamePrefix(small.Data(), points.Data(), m));
        CHECK(capacity == 0 || m == count || m == capacity - 1);

        Output<char> bytes(capacity);
        LCopyUTF8FromUnicode(bytes.Get(), text, capacity);
        const uint64_t b = bytes.Check();
        // expected includes its terminator, so b may equal the full byte count but not exceed it.
        CHECK(b < expected.size() && SamePrefix(bytes.Data(), expected.data(), b));
        // Whole characters: the prefix decodes completely.
        Output<char32_t> decoded(b + 1);
        // With capacity 0 the buffer holds only guard bytes and no terminator, so it cannot be
        // read as text.
        if (capacity > 0)
            CHECK(LCopyUTF32FromUTF8Native(decoded.Get(), bytes.Data(), b + 1) == kLCharsetsAllConverted);
    }
}

HARNESS void FuzzUTF32(const char32_t* text, uint64_t n)
{
    // The expected reading after a round trip: each value that is not a scalar becomes U+FFFD, and
    // the length stays n.
    std::unique_ptr<char32_t[]> replaced(new char32_t[n + 1]);
    bool allScalar = true;
    for (uint64_t i = 0; i < n; ++i) {
        replaced[i] = IsScalar(text[i]) ? text[i] : 0xFFFD;
        allScalar = allScalar && IsScalar(text[i]);
    }
    replaced[n] = 0;

    Output<char> utf8(4 * n + 1);
    const uint32_t status = LCopyUTF8FromUTF32Native(utf8.Get(), text, 4 * n + 1);
    // Ill-formed here means that something was replaced, not that the conversion stopped; the
    // output still covers all n values.
    CHECK(status == (allScalar ? kLCharsetsAllConverted : kLCharsetsIllFormed));
    const uint64_t bytes = utf8.Check();
    Output<char32_t> decoded(n + 1);
    CHECK(LCopyUTF32FromUTF8Native(decoded.Get(), utf8.Data(), n + 1) == kLCharsetsAllConverted);
    CHECK(decoded.Check() == n && SamePrefix(decoded.Data(), replaced.get(), n));

    std::unique_ptr<wchar_t[]> wide(new wchar_t[n + 1]);
    // Runs to n inclusive so that the terminator is copied too.
    for (uint64_t i = 0; i <= n; ++i)
        wide[i] = static_cast<wchar_t>(text[i]);
    Output<char> fromWide(4 * n + 1);
    CHECK(LCopyUTF8FromUTF32(fromWide.Get(), wide.get(), 4 * n + 1) == status);
    CHECK(fromWide.Check() == bytes && SamePrefix(fromWide.Data(), utf8.Data(), bytes));

    LStringLongTemplate<char> written;
    LUTF8EncodeWriter writer(written);
    for (uint64_t i = 0; i < n; ++i)
        writer.AddCodePoint(text[i]);
    writer.Finish();
    CHECK(written.GetLength() == bytes && SamePrefix(written.GetString(), utf8.Data(), bytes));

    Output<char16_t> units(2 * n + 1);
    LCopyUnicodeFromUTF32(units.Get(), text, 2 * n + 1);
    const uint64_t unitCount = units.Check();
    Output<char32_t> back(n + 1);
    LCopyUTF32FromUnicode(back.Get(), units.Data(), n + 1);
    CHECK(back.Check() == n && SamePrefix(back.Data(), replaced.get(), n));

    for (const uint64_t capacity : kSmallCapacities) {
        Output<char> small(capacity);
        const uint32_t s = LCopyUTF8FromUTF32Native(small.Get(), text, capacity);
        const uint64_t b = small.Check();
        CHECK(b <= bytes && SamePrefix(small.Data(), utf8.Data(), b));
        // A cut result must report output full, even if the text also holds bad values. Any other
        // status must match the full run with all bytes present. Capacity 0 may report full even
        // for an empty text.
        CHECK(s == kLCharsetsOutputFull ? b < bytes || capacity == 0 : s == status && b == bytes);
        Output<char32_t> whole(b + 1);
        if (capacity > 0)
            CHECK(LCopyUTF32FromUTF8Native(whole.Get(), small.Data(), b + 1) == kLCharsetsAllConverted);

        Output<char16_t> small16(capacity);
        LCopyUnicodeFromUTF32(small16.Get(), text, capacity);
        const uint64_t k = small16.Check();
        CHECK(k <= unitCount && SamePrefix(small16.Data(), units.Data(), k));
        CHECK(k == 0 || !(small16.Data()[k - 1] >= 0xD800 && small16.Data()[k - 1] <= 0xDBFF));
    }
}

} // namespace

extern "C" HARNESS int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As UTF-8: up to the first zero byte.
    uint64_t n = 0;
    // The input has no terminator, so the size is tested before the byte is read.
    while (n < size && data[n])
        ++n;
    std::unique_ptr<char[]> text = Exact(reinterpret_cast<const char*>(data), n);
    FuzzUTF8(text.get(), n);

    // As UTF-16 units in the processor's byte order, up to the first zero.
    const uint64_t unitCount = size / 2;
    std::unique_ptr<char16_t[]> units(new char16_t[unitCount + 1]);
    // Copied because data need not be aligned for wider units. Leftover bytes are dropped: 7 bytes
    // give three UTF-16 units and one UTF-32 unit.
    std::memcpy(units.get(), data, unitCount * 2);
    uint64_t m = 0;
    while (m < unitCount && units[m])
        ++m;
    // The temporary copy lives until the end of the full expression, so the pointer stays valid
    // throughout the call.
    FuzzUTF16(Exact(units.get(), m).get(), m);

    // As UTF-32 units.
    const uint64_t pointCount = size / 4;
    std::unique_ptr<char32_t[]> points(new char32_t[pointCount + 1]);
    std::memcpy(points.get(), data, pointCount * 4);
    uint64_t k = 0;
    while (k < pointCount && points[k])
        ++k;
    FuzzUTF32(Exact(points.get(), k).get(), k);
    return 0;
}
