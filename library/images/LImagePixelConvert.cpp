#include "library/images/LImagePixelConvert.h"

#include <cstring>
#include <type_traits>

namespace {

// One pixel with 8-bit channels on its way between two types.
struct LPFChannels {
    unsigned b, g, r, a;
};

inline unsigned LPFWiden5(unsigned c)
{
    return (c << 3) | (c >> 2);
}
inline unsigned LPFWiden6(unsigned c)
{
    return (c << 2) | (c >> 4);
}
inline uint8_t LPFByte(unsigned v)
{
    return static_cast<uint8_t>(v);
}

// Load gives a pixel's channels widened to 8 bits (alpha 255 without
// alpha); Store narrows them into the type.
template <class P>
struct LPFRule;

template <>
struct LPFRule<LPFB8G8R8A8> {
    static constexpr pixelformat_t kFormat = kLPFB8G8R8A8;
    static LPFChannels Load(const LPFB8G8R8A8& p) { return {p.b, p.g, p.r, p.a}; }
    static void Store(LPFB8G8R8A8& p, const LPFChannels& c)
    {
        p.b = LPFByte(c.b);
        p.g = LPFByte(c.g);
        p.r = LPFByte(c.r);
        p.a = LPFByte(c.a);
    }
};

template <>
struct LPFRule<LPFB8G8R8> {
    static constexpr pixelformat_t kFormat = kLPFB8G8R8;
    static LPFChannels Load(const LPFB8G8R8& p) { return {p.b, p.g, p.r, 255}; }
    static void Store(LPFB8G8R8& p, const LPFChannels& c)
    {
        p.b = LPFByte(c.b);
        p.g = LPFByte(c.g);
        p.r = LPFByte(c.r);
    }
};

template <>
struct LPFRule<LPFR8G8B8A8> {
    static constexpr pixelformat_t kFormat = kLPFR8G8B8A8;
    static LPFChannels Load(const LPFR8G8B8A8& p) { return {p.b, p.g, p.r, p.a}; }
    static void Store(LPFR8G8B8A8& p, const LPFChannels& c)
    {
        p.r = LPFByte(c.r);
        p.g = LPFByte(c.g);
        p.b = LPFByte(c.b);
        p.a = LPFByte(c.a);
    }
};

template <>
struct LPFRule<LPFR8G8B8> {
    static constexpr pixelformat_t kFormat = kLPFR8G8B8;
    static LPFChannels Load(const LPFR8G8B8& p) { return {p.b, p.g, p.r, 255}; }
    static void Store(LPFR8G8B8& p, const LPFChannels& c)
    {
        p.r = LPFByte(c.r);
        p.g = LPFByte(c.g);
        p.b = LPFByte(c.b);
    }
};

template <>
struct LPFRule<LPFB5G6R5> {
    static constexpr pixelformat_t kFormat = kLPFB5G6R5;
    static LPFChannels Load(const LPFB5G6R5& p)
    {
        const unsigned w = p.Word();
        return {LPFWiden5(w & 31), LPFWiden6((w >> 5) & 63), LPFWiden5(w >> 11), 255};
    }
    static void Store(LPFB5G6R5& p, const LPFChannels& c)
    {
        p.SetWord(static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3));
    }
};

inline unsigned LPFColour555(const LPFChannels& c)
{
    return (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
}
inline LPFChannels LPFLoad555(unsigned w, unsigned a)
{
    return {LPFWiden5(w & 31), LPFWiden5((w >> 5) & 31), LPFWiden5((w >> 10) & 31), a};
}

template <>
struct LPFRule<LPFB5G5R5A1> {
    static constexpr pixelformat_t kFormat = kLPFB5G5R5A1;
    static LPFChannels Load(const LPFB5G5R5A1& p)
    {
        const unsigned w = p.Word();
        return LPFLoad555(w, (w & 0x8000) ? 255 : 0);
    }
    static void Store(LPFB5G5R5A1& p, const LPFChannels& c)
    {
        p.SetWord(static_cast<uint16_t>((c.a >> 7) << 15 | LPFColour555(c)));
    }
};

template <>
struct LPFRule<LPFB5G5R5X1> {
    static constexpr pixelformat_t kFormat = kLPFB5G5R5X1;
    static LPFChannels Load(const LPFB5G5R5X1& p) { return LPFLoad555(p.Word(), 255); }
    // Only the colour fields: bit 15 stays as the destination held it.
    static void Store(LPFB5G5R5X1& p, const LPFChannels& c)
    {
        p.SetWord(static_cast<uint16_t>((p.Word() & 0x8000) | LPFColour555(c)));
    }
};

// Between the two 5-5-5 layouts the words pass unchanged, bit 15 included.
template <class Dst, class Src>
constexpr bool kLPFWordCopyPair = (std::is_same_v<Dst, LPFB5G5R5A1> && std::is_same_v<Src, LPFB5G5R5X1>) ||
                                  (std::is_same_v<Dst, LPFB5G5R5X1> && std::is_same_v<Src, LPFB5G5R5A1>);

template <class Dst, class Src>
inline void LPFConvertOne(Dst& out, const Src& in)
{
    LPFRule<Dst>::Store(out, LPFRule<Src>::Load(in));
}

// A row's pixels fit inside the stride.
bool LPFRowFits(const LImageBuffer& image)
{
    const uint64_t rowBits = uint64_t(image.GetWidthPixels()) * LImageGetBitsPerPixel(image.GetPixelFormat());
    return (rowBits + 7) / 8 <= image.GetWidthBytes();
}

bool LPFBuffersMatch(const LImageBuffer& dst, const LImageBuffer& src, pixelformat_t dstFormat,
                     pixelformat_t srcFormat)
{
    return dst.IsValid() && src.IsValid() && dst.GetFormat().IsSameSize(src.GetFormat()) &&
           dst.GetPixelFormat() == dstFormat && src.GetPixelFormat() == srcFormat && LPFRowFits(dst) &&
           LPFRowFits(src);
}

// Calls row(out, in, width) for every row pair, both walked from the top.
template <class Dst, class Src, class Row>
void LPFEachRow(LImageBuffer& dst, const LImageBuffer& src, Row row)
{
    const unsigned long width = static_cast<unsigned long>(src.GetWidthPixels());
    for (int y = 0; y < src.GetHeightPixels(); ++y)
        row(reinterpret_cast<Dst*>(dst.GetData() + uint64_t(y) * dst.GetWidthBytes()),
            reinterpret_cast<const Src*>(src.GetData() + uint64_t(y) * src.GetWidthBytes()), width);
}

} // namespace

template <class Dst, class Src>
void ConvertPixels(Dst* out, const Src* in, unsigned long count)
{
    static_assert(!std::is_same_v<Dst, Src>);
    if constexpr (kLPFWordCopyPair<Dst, Src>) {
        if (count)
            std::memcpy(out, in, count * sizeof(Src));
    } else {
        // Eight at a time gives the compiler a fixed block to vectorise.
        for (; count >= 8; count -= 8, out += 8, in += 8)
            for (int i = 0; i < 8; ++i)
                LPFConvertOne(out[i], in[i]);
        for (; count; --count, ++out, ++in)
            LPFConvertOne(*out, *in);
    }
}

#define LPF_INSTANCE(D, S) template void ConvertPixels<D, S>(D*, const S*, unsigned long);

LPF_INSTANCE(LPFB8G8R8, LPFB8G8R8A8)
LPF_INSTANCE(LPFB5G6R5, LPFB8G8R8A8)
LPF_INSTANCE(LPFB5G5R5A1, LPFB8G8R8A8)
LPF_INSTANCE(LPFB5G5R5X1, LPFB8G8R8A8)
LPF_INSTANCE(LPFR8G8B8A8, LPFB8G8R8A8)
LPF_INSTANCE(LPFR8G8B8, LPFB8G8R8A8)

LPF_INSTANCE(LPFB5G6R5, LPFB8G8R8)
LPF_INSTANCE(LPFB5G5R5A1, LPFB8G8R8)
LPF_INSTANCE(LPFB5G5R5X1, LPFB8G8R8)
LPF_INSTANCE(LPFR8G8B8A8, LPFB8G8R8)
LPF_INSTANCE(LPFR8G8B8, LPFB8G8R8)

LPF_INSTANCE(LPFB8G8R8A8, LPFB5G6R5)
LPF_INSTANCE(LPFB8G8R8, LPFB5G6R5)
LPF_INSTANCE(LPFB5G5R5A1, LPFB5G6R5)
LPF_INSTANCE(LPFB5G5R5X1, LPFB5G6R5)
LPF_INSTANCE(LPFR8G8B8A8, LPFB5G6R5)
LPF_INSTANCE(LPFR8G8B8, LPFB5G6R5)

LPF_INSTANCE(LPFB8G8R8A8, LPFB5G5R5A1)
LPF_INSTANCE(LPFB8G8R8, LPFB5G5R5A1)
LPF_INSTANCE(LPFB5G6R5, LPFB5G5R5A1)
LPF_INSTANCE(LPFB5G5R5X1, LPFB5G5R5A1)
LPF_INSTANCE(LPFR8G8B8A8, LPFB5G5R5A1)
LPF_INSTANCE(LPFR8G8B8, LPFB5G5R5A1)

LPF_INSTANCE(LPFB8G8R8A8, LPFB5G5R5X1)
LPF_INSTANCE(LPFB8G8R8, LPFB5G5R5X1)
LPF_INSTANCE(LPFB5G6R5, LPFB5G5R5X1)
LPF_INSTANCE(LPFB5G5R5A1, LPFB5G5R5X1)
LPF_INSTANCE(LPFR8G8B8A8, LPFB5G5R5X1)
LPF_INSTANCE(LPFR8G8B8, LPFB5G5R5X1)

LPF_INSTANCE(LPFB8G8R8A8, LPFR8G8B8A8)
LPF_INSTANCE(LPFB8G8R8, LPFR8G8B8A8)
LPF_INSTANCE(LPFB5G6R5, LPFR8G8B8A8)
LPF_INSTANCE(LPFB5G5R5A1, LPFR8G8B8A8)
LPF_INSTANCE(LPFB5G5R5X1, LPFR8G8B8A8)

LPF_INSTANCE(LPFB8G8R8A8, LPFR8G8B8)
LPF_INSTANCE(LPFR8G8B8A8, LPFR8G8B8)
LPF_INSTANCE(LPFB5G6R5, LPFR8G8B8)
LPF_INSTANCE(LPFB5G5R5A1, LPFR8G8B8)

#undef LPF_INSTANCE

void ConvertPixelsRGB_To_RGBA(LPFB8G8R8A8* out, const LPFB8G8R8* in, unsigned long count)
{
    const unsigned char* from = reinterpret_cast<const unsigned char*>(in);
    unsigned char* to = reinterpret_cast<unsigned char*>(out);
    // Whole words while more than eight pixels remain: the fourth byte read
    // is the next pixel's first, so no read passes the row's end.
    for (; count > 8; count -= 8, from += 24, to += 32) {
        for (int i = 0; i < 8; ++i) {
            uint32_t word;
            std::memcpy(&word, from + 3 * i, 4);
            std::memcpy(to + 4 * i, &word, 4);
            to[4 * i + 3] = 255;
        }
    }
    for (; count; --count, from += 3, to += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = 255;
    }
}

template <class Dst, class Src>
bool LConvertPixelFormatRGB(LImageBuffer& dst, const LImageBuffer& src)
{
    if (!LPFBuffersMatch(dst, src, LPFRule<Dst>::kFormat, LPFRule<Src>::kFormat))
        return false;
    // The four pairs without an instance of their own run a sibling's code:
    // the same bytes move the same way.
    if constexpr (std::is_same_v<Dst, LPFB8G8R8> && std::is_same_v<Src, LPFR8G8B8>) {
        LPFEachRow<LPFR8G8B8, LPFB8G8R8>(dst, src, ConvertPixels<LPFR8G8B8, LPFB8G8R8>);
    } else if constexpr (std::is_same_v<Dst, LPFR8G8B8> && std::is_same_v<Src, LPFR8G8B8A8>) {
        LPFEachRow<LPFB8G8R8, LPFB8G8R8A8>(dst, src, ConvertPixels<LPFB8G8R8, LPFB8G8R8A8>);
    } else if constexpr (std::is_same_v<Dst, LPFB5G5R5X1> && std::is_same_v<Src, LPFR8G8B8>) {
        LPFEachRow<Dst, Src>(dst, src, [](Dst* out, const Src* in, unsigned long count) {
            for (; count; --count, ++out, ++in)
                LPFConvertOne(*out, *in);
        });
    } else {
        LPFEachRow<Dst, Src>(dst, src, ConvertPixels<Dst, Src>);
    }
    return true;
}

#define LPF_ROUTINE(D, S) template bool LConvertPixelFormatRGB<D, S>(LImageBuffer&, const LImageBuffer&);
#define LPF_ROUTINES_TO(D, A, B, C, E, F, G)                                                                 \
    LPF_ROUTINE(D, A) LPF_ROUTINE(D, B) LPF_ROUTINE(D, C) LPF_ROUTINE(D, E) LPF_ROUTINE(D, F) LPF_ROUTINE(D, G)
LPF_ROUTINES_TO(LPFB8G8R8A8, LPFB8G8R8, LPFB5G6R5, LPFB5G5R5A1, LPFB5G5R5X1, LPFR8G8B8A8, LPFR8G8B8)
LPF_ROUTINES_TO(LPFB8G8R8, LPFB8G8R8A8, LPFB5G6R5, LPFB5G5R5A1, LPFB5G5R5X1, LPFR8G8B8A8, LPFR8G8B8)
LPF_ROUTINES_TO(LPFB5G6R5, LPFB8G8R8A8, LPFB8G8R8, LPFB5G5R5A1, LPFB5G5R5X1, LPFR8G8B8A8, LPFR8G8B8)
LPF_ROUTINES_TO(LPFB5G5R5A1, LPFB8G8R8A8, LPFB8G8R8, LPFB5G6R5, LPFB5G5R5X1, LPFR8G8B8A8, LPFR8G8B8)
LPF_ROUTINES_TO(LPFB5G5R5X1, LPFB8G8R8A8, LPFB8G8R8, LPFB5G6R5, LPFB5G5R5A1, LPFR8G8B8A8, LPFR8G8B8)
LPF_ROUTINES_TO(LPFR8G8B8A8, LPFB8G8R8A8, LPFB8G8R8, LPFB5G6R5, LPFB5G5R5A1, LPFB5G5R5X1, LPFR8G8B8)
LPF_ROUTINES_TO(LPFR8G8B8, LPFB8G8R8A8, LPFB8G8R8, LPFB5G6R5, LPFB5G5R5A1, LPFB5G5R5X1, LPFR8G8B8A8)
#undef LPF_ROUTINES_TO
#undef LPF_ROUTINE

bool LConvertPixelFormatRGBtoRGBA(LImageBuffer& dst, const LImageBuffer& src)
{
    const bool bgr = LPFBuffersMatch(dst, src, kLPFB8G8R8A8, kLPFB8G8R8);
    if (!bgr && !LPFBuffersMatch(dst, src, kLPFR8G8B8A8, kLPFR8G8B8))
        return false;
    LPFEachRow<LPFB8G8R8A8, LPFB8G8R8>(dst, src, ConvertPixelsRGB_To_RGBA);
    return true;
}

namespace {

// Row by row, each row's own bytes only: strides may differ, and either may
// be the bare row.
bool LPFCopySameFormat(LImageBuffer& dst, const LImageBuffer& src)
{
    if (!dst.IsValid() || !src.IsValid() || !dst.GetFormat().IsSameSize(src.GetFormat()) ||
        dst.GetPixelFormat() != src.GetPixelFormat() || !LPFRowFits(dst) || !LPFRowFits(src))
        return false;
    const uint64_t rowBytes =
        (uint64_t(src.GetWidthPixels()) * LImageGetBitsPerPixel(src.GetPixelFormat()) + 7) / 8;
    for (int y = 0; y < src.GetHeightPixels(); ++y)
        std::memcpy(dst.GetData() + uint64_t(y) * dst.GetWidthBytes(),
                    src.GetData() + uint64_t(y) * src.GetWidthBytes(), static_cast<size_t>(rowBytes));
    return true;
}

template <class Dst, class Src>
constexpr LPFConvertFunc LPFRoutine()
{
    if constexpr (std::is_same_v<Dst, Src>)
        return nullptr;
    else
        return LConvertPixelFormatRGB<Dst, Src>;
}

template <class Src>
struct LPFTableRow {
    static constexpr LPFConvertFunc kTo[7] = {
        LPFRoutine<LPFB8G8R8A8, Src>(), LPFRoutine<LPFB8G8R8, Src>(),   LPFRoutine<LPFB5G6R5, Src>(),
        LPFRoutine<LPFB5G5R5A1, Src>(), LPFRoutine<LPFB5G5R5X1, Src>(), LPFRoutine<LPFR8G8B8A8, Src>(),
        LPFRoutine<LPFR8G8B8, Src>(),
    };
};

// [source][destination]; null where no routine converts the pair.
struct LPFConvertTable {
    LPFConvertFunc entry[10][10] = {};

    LPFConvertTable()
    {
        Fill<LPFB8G8R8A8>(0);
        Fill<LPFB8G8R8>(1);
        Fill<LPFB5G6R5>(2);
        Fill<LPFB5G5R5A1>(3);
        Fill<LPFB5G5R5X1>(4);
        Fill<LPFR8G8B8A8>(5);
        Fill<LPFR8G8B8>(6);
        for (int i = 0; i < 10; ++i)
            entry[i][i] = LPFCopySameFormat;
        entry[kLPFB8G8R8][kLPFB8G8R8A8] = LConvertPixelFormatRGBtoRGBA;
        entry[kLPFR8G8B8][kLPFR8G8B8A8] = LConvertPixelFormatRGBtoRGBA;
    }
    template <class Src>
    void Fill(int source)
    {
        for (int d = 0; d < 7; ++d)
            entry[source][d] = LPFTableRow<Src>::kTo[d];
    }
};

const LPFConvertTable& LPFGetConvertTable()
{
    static const LPFConvertTable table;
    return table;
}

// The kernels keep bit 15 of a B5G5R5X1 destination: in a store made here
// it is set, as opaque as the format reads, instead of undefined.
void LPFMarkUnusedBits(LImageBuffer& image)
{
    for (int y = 0; y < image.GetHeightPixels(); ++y) {
        unsigned char* row = image.GetData() + uint64_t(y) * image.GetWidthBytes();
        for (int x = 0; x < image.GetWidthPixels(); ++x) {
            row[2 * x] = 0;
            row[2 * x + 1] = 0x80;
        }
    }
}

} // namespace

bool LConvertPixelFormat(LImageBuffer& dst, const LImageBuffer& src)
{
    if (!src.IsValid())
        return false;
    const LImageFormat& wanted = dst.GetFormat();
    const pixelformat_t from = src.GetPixelFormat();
    const pixelformat_t to = wanted.GetPixelFormat();
    if (!wanted.IsValid() || !wanted.IsSameSize(src.GetFormat()) || from < 0 || from > 9 || to < 0 || to > 9)
        return false;
    const LPFConvertTable& table = LPFGetConvertTable();
    LPFConvertFunc direct = table.entry[from][to];
    LPFConvertFunc first = table.entry[from][kLPFB8G8R8A8];
    LPFConvertFunc second = table.entry[kLPFB8G8R8A8][to];
    if (!direct && (!first || !second))
        return false;
    if (&dst == &src)
        return true;
    if (!dst.GetData()) {
        // Made aside so that a failed allocation leaves dst's format.
        LImageBuffer store;
        if (!store.AllocateNewBufferInternal(wanted, wanted.GetWidthBytes()))
            return false;
        if (to == kLPFB5G5R5X1)
            LPFMarkUnusedBits(store);
        dst.Assign(store);
    }
    if (direct)
        return direct(dst, src);
    LImageBuffer between(LImageFormat(kLPFB8G8R8A8, src.GetWidthPixels(), src.GetHeightPixels()), true);
    return between.IsValid() && first(between, src) && second(dst, between);
}

template <>
void LApplyImageProcess<LImageProcessBlackAndWhite>(LImageBuffer& image, LImageProcessBlackAndWhite&)
{
    if (!image.IsValid())
        return;
    auto grey = [&image](auto pixelType) {
        using P = decltype(pixelType);
        const uint64_t rowBytes = uint64_t(image.GetWidthPixels()) * sizeof(P);
        if (rowBytes > image.GetWidthBytes())
            return;
        for (int y = 0; y < image.GetHeightPixels(); ++y) {
            P* p = reinterpret_cast<P*>(image.GetData() + uint64_t(y) * image.GetWidthBytes());
            for (int x = 0; x < image.GetWidthPixels(); ++x, ++p) {
                const LPFChannels c = LPFRule<P>::Load(*p);
                const unsigned v = (c.r * 76 + c.g * 155 + c.b * 25) >> 8;
                LPFRule<P>::Store(*p, {v, v, v, c.a});
            }
        }
    };
    switch (image.GetPixelFormat()) {
    case kLPFB8G8R8A8: grey(LPFB8G8R8A8{}); break;
    case kLPFB8G8R8: grey(LPFB8G8R8{}); break;
    case kLPFB5G6R5: grey(LPFB5G6R5{}); break;
    case kLPFB5G5R5A1: grey(LPFB5G5R5A1{}); break;
    case kLPFB5G5R5X1: grey(LPFB5G5R5X1{}); break;
    case kLPFR8G8B8A8: grey(LPFR8G8B8A8{}); break;
    case kLPFR8G8B8: grey(LPFR8G8B8{}); break;
    default: break;
    }
}
