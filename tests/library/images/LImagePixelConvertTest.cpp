#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "library/images/LImagePixelConvert.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

// Channels of one pixel, 8 bits each, for the test's own model of the rules.
struct Rgba {
    int b, g, r, a;
};

int BytesPer(pixelformat_t f)
{
    return LImageGetBitsPerPixel(f) / 8;
}
int Word(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}
void SetWord(uint8_t* p, int w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
}
int Widen(int c, int bits)
{
    return bits == 5 ? (c << 3) | (c >> 2) : (c << 2) | (c >> 4);
}

Rgba Decode(pixelformat_t f, const uint8_t* p)
{
    switch (f) {
    case kLPFB8G8R8A8: return {p[0], p[1], p[2], p[3]};
    case kLPFB8G8R8: return {p[0], p[1], p[2], 255};
    case kLPFR8G8B8A8: return {p[2], p[1], p[0], p[3]};
    case kLPFR8G8B8: return {p[2], p[1], p[0], 255};
    case kLPFB5G6R5: {
        const int w = Word(p);
        return {Widen(w & 31, 5), Widen((w >> 5) & 63, 6), Widen(w >> 11, 5), 255};
    }
    default: {
        const int w = Word(p);
        const int a = f == kLPFB5G5R5A1 ? ((w >> 15) ? 255 : 0) : 255;
        return {Widen(w & 31, 5), Widen((w >> 5) & 31, 5), Widen((w >> 10) & 31, 5), a};
    }
    }
}

// p holds the destination's old bytes (bit 15 of B5G5R5X1 is kept).
void Encode(pixelformat_t f, uint8_t* p, Rgba c)
{
    switch (f) {
    case kLPFB8G8R8A8: p[3] = uint8_t(c.a); [[fallthrough]];
    case kLPFB8G8R8:
        p[0] = uint8_t(c.b), p[1] = uint8_t(c.g), p[2] = uint8_t(c.r);
        break;
    case kLPFR8G8B8A8: p[3] = uint8_t(c.a); [[fallthrough]];
    case kLPFR8G8B8:
        p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b);
        break;
    case kLPFB5G6R5: SetWord(p, (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); break;
    case kLPFB5G5R5A1: SetWord(p, (c.a >= 128) << 15 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3); break;
    case kLPFB5G5R5X1: SetWord(p, (Word(p) & 0x8000) | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3); break;
    }
}

void ExpectedPixel(pixelformat_t to, uint8_t* out, pixelformat_t from, const uint8_t* in)
{
    const bool wordCopy = (from == kLPFB5G5R5A1 && to == kLPFB5G5R5X1) || (from == kLPFB5G5R5X1 && to == kLPFB5G5R5A1);
    if (wordCopy)
        std::memcpy(out, in, 2);
    else
        Encode(to, out, Decode(from, in));
}

// Bytes and words that sit on the edges of the channel rules: 0, 1, the
// last value of one 5- or 6-bit level and the first of the next, alpha
// 127/128, full scale; and 16-bit words with single fields and bit 15.
const uint8_t kEdgeBytes[] = {0, 255, 1, 7, 8, 3, 4, 127, 128, 251, 252, 132, 130, 64, 200, 16, 17};
const int kEdgeWords[] = {0x0000, 0xFFFF, 0x07E0, 0xF800, 0x001F, 0x8000, 0x7FFF, 0x8421,
                          0x4210, 0x03E0, 0x7C00, 0x0821, 0x8001, 0xFC1F, 0x1234};

void FillSource(LImageBuffer& image)
{
    const pixelformat_t f = image.GetPixelFormat();
    int k = 0;
    for (int y = 0; y < image.GetHeightPixels(); ++y) {
        uint8_t* row = image.GetData() + y * image.GetWidthBytes();
        for (int x = 0; x < image.GetWidthPixels(); ++x, ++k) {
            uint8_t* p = row + x * BytesPer(f);
            if (BytesPer(f) == 2)
                SetWord(p, kEdgeWords[k % std::size(kEdgeWords)]);
            else
                for (int i = 0; i < BytesPer(f); ++i)
                    p[i] = kEdgeBytes[(k * 3 + i * 5) % std::size(kEdgeBytes)];
        }
    }
}

// A buffer whose stride is the row and an odd number of bytes more, every
// byte (padding too) set to a mark with bit 7 clear.
constexpr uint8_t kMark = 0x5A;

void MakeBuffer(LImageBuffer& image, pixelformat_t f, int width, int height)
{
    ASSERT_TRUE(image.AllocateNewBufferInternal(LImageFormat(f, width, height), width * BytesPer(f) + 5));
    std::memset(image.GetData(), kMark, image.GetWidthBytes() * height);
}

const char* Name(pixelformat_t f)
{
    static const char* names[] = {"B8G8R8A8", "B8G8R8", "B5G6R5", "B5G5R5A1", "B5G5R5X1", "R8G8B8A8", "R8G8B8"};
    return names[f];
}

// Every ordered pair of the seven formats through the driver, 21 pixels a
// row (two steps of eight and a tail of five), strides beyond the row and
// odd.
TEST(LConvertPixelFormat, EveryPairFollowsTheChannelRules)
{
    const int width = 21, height = 3;
    for (pixelformat_t from = 0; from <= 6; ++from) {
        LImageBuffer src;
        MakeBuffer(src, from, width, height);
        FillSource(src);
        for (pixelformat_t to = 0; to <= 6; ++to) {
            SCOPED_TRACE(std::string(Name(to)) + " from " + Name(from));
            LImageBuffer dst;
            MakeBuffer(dst, to, width, height);
            std::vector<uint8_t> expected(dst.GetData(), dst.GetData() + dst.GetWidthBytes() * height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* in = src.GetData() + y * src.GetWidthBytes() + x * BytesPer(from);
                    uint8_t* out = expected.data() + y * dst.GetWidthBytes() + x * BytesPer(to);
                    if (from == to)
                        std::memcpy(out, in, BytesPer(to));
                    else
                        ExpectedPixel(to, out, from, in);
                }
            ASSERT_TRUE(LConvertPixelFormat(dst, src));
            // Padding after each row is untouched too.
            EXPECT_EQ(std::vector<uint8_t>(dst.GetData(), dst.GetData() + expected.size()), expected);
        }
    }
}

// The rules stated by value, so that the model above is held to them.
TEST(ConvertPixels, WideningAndNarrowingAtTheEdges)
{
    const struct {
        int word;
        Rgba bgra;
    } from565[] = {
        {0x001F, {255, 0, 0, 255}}, {0x07E0, {0, 255, 0, 255}}, {0xF800, {0, 0, 255, 255}},
        {0x0010, {132, 0, 0, 255}}, {0x0001, {8, 0, 0, 255}},   {0x0400, {0, 130, 0, 255}},
        {0x0020, {0, 4, 0, 255}},   {0x0000, {0, 0, 0, 255}},
    };
    for (const auto& c : from565) {
        LPFB5G6R5 in;
        in.SetWord(uint16_t(c.word));
        LPFB8G8R8A8 bgra;
        LPFR8G8B8 rgb;
        LPFB8G8R8 bgr;
        ConvertPixels(&bgra, &in, 1);
        ConvertPixels(&rgb, &in, 1);
        ConvertPixels(&bgr, &in, 1);
        EXPECT_EQ((std::array<int, 4>{bgra.b, bgra.g, bgra.r, bgra.a}),
                  (std::array<int, 4>{c.bgra.b, c.bgra.g, c.bgra.r, c.bgra.a}))
            << std::hex << c.word;
        EXPECT_EQ((std::array<int, 3>{rgb.b, rgb.g, rgb.r}), (std::array<int, 3>{c.bgra.b, c.bgra.g, c.bgra.r}));
        EXPECT_EQ((std::array<int, 3>{bgr.b, bgr.g, bgr.r}), (std::array<int, 3>{c.bgra.b, c.bgra.g, c.bgra.r}));
    }
    // 5-bit 31, 16 and 1 through the 5-5-5 layouts.
    for (int c : {31, 16, 1}) {
        LPFB5G5R5X1 in;
        in.SetWord(uint16_t(c << 10 | c << 5 | c));
        LPFR8G8B8A8 out;
        ConvertPixels(&out, &in, 1);
        const int wide = c == 31 ? 255 : c == 16 ? 132 : 8;
        EXPECT_EQ((std::array<int, 4>{out.r, out.g, out.b, out.a}), (std::array<int, 4>{wide, wide, wide, 255}));
    }
    // Narrowing keeps the top bits: 7 and 8 straddle a 5-bit level, 3 and
    // 4 a 6-bit one.
    const struct {
        uint8_t b, g, r;
        int word565;
    } to565[] = {{7, 3, 7, 0x0000}, {8, 4, 8, 0x0821}, {255, 255, 255, 0xFFFF}, {0, 255, 0, 0x07E0}, {252, 251, 4, 0x07DF}};
    for (const auto& c : to565) {
        const LPFB8G8R8 in{c.b, c.g, c.r};
        LPFB5G6R5 out;
        ConvertPixels(&out, &in, 1);
        EXPECT_EQ(out.Word(), c.word565) << int(c.b) << "," << int(c.g) << "," << int(c.r);
    }
    // Green between the 16-bit layouts: 6 to 5 bits drops the low bit, 5 to
    // 6 bits replicates the top one.
    LPFB5G6R5 g6;
    g6.SetWord(0x07E0 & (0x21 << 5));
    LPFB5G5R5A1 g5;
    ConvertPixels(&g5, &g6, 1);
    EXPECT_EQ(g5.Word(), 0x8000 | 0x10 << 5);
    g5.SetWord(0x10 << 5);
    ConvertPixels(&g6, &g5, 1);
    EXPECT_EQ(g6.Word(), 0x21 << 5);
}

TEST(ConvertPixels, AlphaIsKeptSetOrDropped)
{
    // 127 clears the alpha bit, 128 sets it; the bit widens to 0 or 255.
    const LPFB8G8R8A8 bgra[2] = {{255, 255, 255, 127}, {0, 0, 0, 128}};
    LPFB5G5R5A1 a1[2];
    ConvertPixels(a1, bgra, 2);
    EXPECT_EQ(a1[0].Word(), 0x7FFF);
    EXPECT_EQ(a1[1].Word(), 0x8000);
    const LPFR8G8B8A8 rgba = {0, 0, 0, 200};
    ConvertPixels(a1, &rgba, 1);
    EXPECT_EQ(a1[0].Word(), 0x8000);
    LPFR8G8B8A8 back[2];
    ConvertPixels(back, a1, 2);
    EXPECT_EQ(back[0].a, 255);
    EXPECT_EQ(back[1].a, 255);
    a1[0].SetWord(0x7FFF);
    ConvertPixels(back, a1, 1);
    EXPECT_EQ(back[0].a, 0);
    EXPECT_EQ(back[0].r, 255);
    // No alpha in the source: alpha 255, the alpha bit set.
    const LPFB8G8R8 bgr = {1, 2, 3};
    LPFR8G8B8A8 opaque;
    ConvertPixels(&opaque, &bgr, 1);
    EXPECT_EQ((std::array<int, 4>{opaque.r, opaque.g, opaque.b, opaque.a}), (std::array<int, 4>{3, 2, 1, 255}));
    ConvertPixels(a1, &bgr, 1);
    EXPECT_EQ(a1[0].Word() >> 15, 1);
    LPFB5G6R5 w565;
    w565.SetWord(0);
    ConvertPixels(a1, &w565, 1);
    EXPECT_EQ(a1[0].Word(), 0x8000);
    // Dropped: a transparent pixel keeps its colour only.
    const LPFB8G8R8A8 clear = {10, 20, 30, 0};
    LPFR8G8B8 rgb;
    ConvertPixels(&rgb, &clear, 1);
    EXPECT_EQ((std::array<int, 3>{rgb.r, rgb.g, rgb.b}), (std::array<int, 3>{30, 20, 10}));
}

TEST(ConvertPixels, UnusedBitOfB5G5R5X1StaysAsTheDestinationHeldIt)
{
    const LPFB8G8R8A8 bgra = {255, 255, 255, 0};
    const LPFR8G8B8A8 rgba = {0, 0, 0, 255};
    const LPFB8G8R8 bgr = {255, 0, 0};
    LPFB5G6R5 w565;
    w565.SetWord(0xFFFF);
    for (int held : {0x0000, 0x8000}) {
        LPFB5G5R5X1 out[4];
        for (auto& o : out)
            o.SetWord(uint16_t(held));
        ConvertPixels(&out[0], &bgra, 1);
        ConvertPixels(&out[1], &rgba, 1);
        ConvertPixels(&out[2], &bgr, 1);
        ConvertPixels(&out[3], &w565, 1);
        EXPECT_EQ(out[0].Word(), held | 0x7FFF);
        EXPECT_EQ(out[1].Word(), held);
        EXPECT_EQ(out[2].Word(), held | 0x001F);
        EXPECT_EQ(out[3].Word(), held | 0x7FFF);
    }
    // From B5G5R5A1 and back the word passes whole.
    LPFB5G5R5A1 a1;
    a1.SetWord(0x8123);
    LPFB5G5R5X1 x1;
    x1.SetWord(0);
    ConvertPixels(&x1, &a1, 1);
    EXPECT_EQ(x1.Word(), 0x8123);
    x1.SetWord(0x0123);
    ConvertPixels(&a1, &x1, 1);
    EXPECT_EQ(a1.Word(), 0x0123);
}

// Whole runs and one pixel at a time give the same pixels, for every
// kernel: random bytes (the destination's too, for the bit it keeps), every
// length up to 40 (each step of the vector loops and every tail) and around
// one run of the 16 to 24-bit path. The buffers are of the exact size, so a
// kernel reading or writing past the run is caught.
template <size_t DstBytes, size_t SrcBytes, class Convert>
void ExpectGroupingFree(const char* name, Convert convert)
{
    std::mt19937 random(20270101);
    std::vector<int> lengths;
    for (int n = 0; n <= 40; ++n)
        lengths.push_back(n);
    lengths.insert(lengths.end(), {255, 256, 257, 300});
    for (int n : lengths) {
        std::vector<uint8_t> in(n * SrcBytes), whole(std::max(n, 1) * DstBytes);
        for (uint8_t& byte : in)
            byte = uint8_t(random());
        for (uint8_t& byte : whole)
            byte = uint8_t(random());
        std::vector<uint8_t> single = whole, before = whole;
        convert(whole.data(), in.data(), n);
        for (int i = 0; i < n; ++i)
            convert(single.data() + i * DstBytes, in.data() + i * SrcBytes, 1);
        EXPECT_EQ(whole, single) << name << ", " << n << " pixels";
        if (n == 0)
            EXPECT_EQ(whole, before) << name;
    }
}

template <class Dst, class Src>
void ExpectGroupingFree(const char* name)
{
    ExpectGroupingFree<sizeof(Dst), sizeof(Src)>(name, [](uint8_t* out, const uint8_t* in, int n) {
        ConvertPixels(reinterpret_cast<Dst*>(out), reinterpret_cast<const Src*>(in), n);
    });
}

TEST(ConvertPixels, GroupsOfEightMatchSinglePixels)
{
#define PAIR(D, S) ExpectGroupingFree<D, S>(#D " from " #S)
    PAIR(LPFB8G8R8, LPFB8G8R8A8), PAIR(LPFB5G6R5, LPFB8G8R8A8), PAIR(LPFB5G5R5A1, LPFB8G8R8A8);
    PAIR(LPFB5G5R5X1, LPFB8G8R8A8), PAIR(LPFR8G8B8A8, LPFB8G8R8A8), PAIR(LPFR8G8B8, LPFB8G8R8A8);
    PAIR(LPFB5G6R5, LPFB8G8R8), PAIR(LPFB5G5R5A1, LPFB8G8R8), PAIR(LPFB5G5R5X1, LPFB8G8R8);
    PAIR(LPFR8G8B8A8, LPFB8G8R8), PAIR(LPFR8G8B8, LPFB8G8R8);
    PAIR(LPFB8G8R8A8, LPFB5G6R5), PAIR(LPFB8G8R8, LPFB5G6R5), PAIR(LPFB5G5R5A1, LPFB5G6R5);
    PAIR(LPFB5G5R5X1, LPFB5G6R5), PAIR(LPFR8G8B8A8, LPFB5G6R5), PAIR(LPFR8G8B8, LPFB5G6R5);
    PAIR(LPFB8G8R8A8, LPFB5G5R5A1), PAIR(LPFB8G8R8, LPFB5G5R5A1), PAIR(LPFB5G6R5, LPFB5G5R5A1);
    PAIR(LPFB5G5R5X1, LPFB5G5R5A1), PAIR(LPFR8G8B8A8, LPFB5G5R5A1), PAIR(LPFR8G8B8, LPFB5G5R5A1);
    PAIR(LPFB8G8R8A8, LPFB5G5R5X1), PAIR(LPFB8G8R8, LPFB5G5R5X1), PAIR(LPFB5G6R5, LPFB5G5R5X1);
    PAIR(LPFB5G5R5A1, LPFB5G5R5X1), PAIR(LPFR8G8B8A8, LPFB5G5R5X1), PAIR(LPFR8G8B8, LPFB5G5R5X1);
    PAIR(LPFB8G8R8A8, LPFR8G8B8A8), PAIR(LPFB8G8R8, LPFR8G8B8A8), PAIR(LPFB5G6R5, LPFR8G8B8A8);
    PAIR(LPFB5G5R5A1, LPFR8G8B8A8), PAIR(LPFB5G5R5X1, LPFR8G8B8A8);
    PAIR(LPFB8G8R8A8, LPFR8G8B8), PAIR(LPFR8G8B8A8, LPFR8G8B8), PAIR(LPFB5G6R5, LPFR8G8B8);
    PAIR(LPFB5G5R5A1, LPFR8G8B8);
#undef PAIR
    ExpectGroupingFree<4, 3>("ConvertPixelsRGB_To_RGBA", [](uint8_t* out, const uint8_t* in, int n) {
        ConvertPixelsRGB_To_RGBA(reinterpret_cast<LPFB8G8R8A8*>(out), reinterpret_cast<const LPFB8G8R8*>(in), n);
    });
}

// The pairs without a kernel of their own, by value.
TEST(LConvertPixelFormat, PairsServedThroughOtherRoutines)
{
    LImageBuffer bgra, out;
    MakeBuffer(bgra, kLPFB8G8R8A8, 1, 1);
    const uint8_t px[] = {10, 20, 30, 40};
    std::memcpy(bgra.GetData(), px, 4);
    MakeBuffer(out, kLPFR8G8B8A8, 1, 1);
    ASSERT_TRUE(LConvertPixelFormat(out, bgra));
    EXPECT_EQ(std::vector<uint8_t>(out.GetData(), out.GetData() + 4), (std::vector<uint8_t>{30, 20, 10, 40}));
    LImageBuffer bgr, rgba, rgb, x1;
    MakeBuffer(bgr, kLPFB8G8R8, 1, 1);
    ASSERT_TRUE(LConvertPixelFormat(bgr, bgra));
    EXPECT_EQ(std::vector<uint8_t>(bgr.GetData(), bgr.GetData() + 3), (std::vector<uint8_t>{10, 20, 30}));
    ASSERT_TRUE(LConvertPixelFormat(bgra, bgr));
    EXPECT_EQ(std::vector<uint8_t>(bgra.GetData(), bgra.GetData() + 4), (std::vector<uint8_t>{10, 20, 30, 255}));
    // R8G8B8A8 to R8G8B8 drops the fourth byte; R8G8B8 to B8G8R8 swaps the
    // outer bytes; to R8G8B8A8 the order stays and alpha is 255.
    MakeBuffer(rgb, kLPFR8G8B8, 1, 1);
    ASSERT_TRUE(LConvertPixelFormat(rgb, out));
    EXPECT_EQ(std::vector<uint8_t>(rgb.GetData(), rgb.GetData() + 3), (std::vector<uint8_t>{30, 20, 10}));
    ASSERT_TRUE(LConvertPixelFormat(bgr, rgb));
    EXPECT_EQ(std::vector<uint8_t>(bgr.GetData(), bgr.GetData() + 3), (std::vector<uint8_t>{10, 20, 30}));
    MakeBuffer(rgba, kLPFR8G8B8A8, 1, 1);
    ASSERT_TRUE(LConvertPixelFormat(rgba, rgb));
    EXPECT_EQ(std::vector<uint8_t>(rgba.GetData(), rgba.GetData() + 4), (std::vector<uint8_t>{30, 20, 10, 255}));
    // R8G8B8 to B5G5R5X1: the first byte's top five bits into bits 10-14,
    // bit 15 as it was.
    const uint8_t red[] = {0xF8, 0, 0};
    std::memcpy(rgb.GetData(), red, 3);
    MakeBuffer(x1, kLPFB5G5R5X1, 1, 1);
    SetWord(x1.GetData(), 0x8000);
    ASSERT_TRUE(LConvertPixelFormat(x1, rgb));
    EXPECT_EQ(Word(x1.GetData()), 0xFC00);
}

TEST(LConvertPixelFormat, MismatchedBuffersAreRefusedAndLeftAlone)
{
    LImageBuffer src;
    MakeBuffer(src, kLPFB8G8R8A8, 4, 3);
    FillSource(src);
    const struct {
        pixelformat_t format;
        int width, height;
    } refused[] = {
        {kLPFB8G8R8, 5, 3}, {kLPFB8G8R8, 4, 2}, {kLPFI8, 4, 3}, {kLPFCode7, 4, 3}, {kLPFCode4, 4, 3},
    };
    for (const auto& c : refused) {
        LImageBuffer dst;
        MakeBuffer(dst, c.format, c.width, c.height);
        const std::vector<uint8_t> before(dst.GetData(), dst.GetData() + dst.GetWidthBytes() * c.height);
        EXPECT_FALSE(LConvertPixelFormat(dst, src)) << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(std::vector<uint8_t>(dst.GetData(), dst.GetData() + before.size()), before);
        // Neither way round.
        EXPECT_FALSE(LConvertPixelFormat(src, dst));
    }
    // No format, an empty source, an unknown code.
    LImageBuffer none, empty;
    EXPECT_FALSE(LConvertPixelFormat(none, src));
    EXPECT_FALSE(none.IsValid());
    LImageBuffer bgr(LImageFormat(kLPFB8G8R8, 4, 3), false);
    EXPECT_FALSE(LConvertPixelFormat(bgr, empty));
    EXPECT_EQ(bgr.GetData(), nullptr);
    LImageBuffer unknown(LImageFormat(10, 4, 3), false);
    EXPECT_FALSE(LConvertPixelFormat(unknown, src));
}

TEST(LConvertPixelFormat, SameFormatIsCopiedAcrossStrides)
{
    for (pixelformat_t f : {kLPFB5G6R5, kLPFI8, kLPFB8G8R8}) {
        // The source's stride is its bare row, not a multiple of 4.
        LImageBuffer src, dst;
        ASSERT_TRUE(src.AllocateNewBufferInternal(LImageFormat(f, 7, 2), 7 * BytesPer(f)));
        FillSource(src);
        ASSERT_TRUE(dst.AllocateNewBufferInternal(LImageFormat(f, 7, 2), 64));
        ASSERT_TRUE(LConvertPixelFormat(dst, src));
        const size_t row = 7 * BytesPer(f);
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(0, std::memcmp(dst.GetData() + y * 64, src.GetData() + y * src.GetWidthBytes(), row)) << f;
    }
}

TEST(LConvertPixelFormat, DestinationWithoutPixelsGetsAStore)
{
    LImageBuffer src;
    MakeBuffer(src, kLPFB8G8R8A8, 3, 2);
    const uint8_t px[] = {0, 0, 255, 0};
    for (int i = 0; i < 6; ++i)
        std::memcpy(src.GetData() + (i / 3) * src.GetWidthBytes() + (i % 3) * 4, px, 4);
    LImageFormat format(kLPFB5G6R5, 3, 2);
    format.SetResolution(2835, 2835);
    LImageBuffer dst(format, false);
    ASSERT_TRUE(LConvertPixelFormat(dst, src));
    ASSERT_TRUE(dst.IsValid());
    EXPECT_EQ(dst.GetWidthBytes(), 8u);
    EXPECT_EQ(dst.GetFormat().GetResolutionX(), 2835);
    EXPECT_EQ(Word(dst.GetData() + 8 + 4), 0xF800);
    // A new B5G5R5X1 store reads opaque: its unused bit is set, so the word
    // copy into B5G5R5A1 keeps the pixels visible. (Tall enough that the
    // allocator's own fill of a new block does not reach every row.)
    const int tall = 3000;
    LImageBuffer red;
    MakeBuffer(red, kLPFB8G8R8A8, 3, tall);
    for (int i = 0; i < 3 * tall; ++i)
        std::memcpy(red.GetData() + (i / 3) * red.GetWidthBytes() + (i % 3) * 4, px, 4);
    LImageBuffer x1(LImageFormat(kLPFB5G5R5X1, 3, tall), false), a1(LImageFormat(kLPFB5G5R5A1, 3, tall), false);
    ASSERT_TRUE(LConvertPixelFormat(x1, red));
    ASSERT_TRUE(LConvertPixelFormat(a1, x1));
    int wrong = 0;
    for (int i = 0; i < 3 * tall; ++i) {
        wrong += Word(x1.GetData() + (i / 3) * x1.GetWidthBytes() + (i % 3) * 2) != 0xFC00;
        wrong += Word(a1.GetData() + (i / 3) * a1.GetWidthBytes() + (i % 3) * 2) != 0xFC00;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(LApplyImageProcess, BlackAndWhiteKeepsAlphaInEveryFormat)
{
    LImageProcessBlackAndWhite process;
    // Grey of (r 200, g 100, b 50) = (15200 + 15500 + 1250) >> 8 = 124.
    LImageBuffer bgra, rgb, a1, x1, w565, i8;
    MakeBuffer(bgra, kLPFB8G8R8A8, 2, 1);
    const uint8_t px[] = {50, 100, 200, 7, 255, 255, 255, 0};
    std::memcpy(bgra.GetData(), px, 8);
    LApplyImageProcess(bgra, process);
    EXPECT_EQ(std::vector<uint8_t>(bgra.GetData(), bgra.GetData() + 8),
              (std::vector<uint8_t>{124, 124, 124, 7, 255, 255, 255, 0}));
    MakeBuffer(rgb, kLPFR8G8B8, 1, 1);
    const uint8_t rgbPx[] = {200, 100, 50};
    std::memcpy(rgb.GetData(), rgbPx, 3);
    LApplyImageProcess(rgb, process);
    EXPECT_EQ(std::vector<uint8_t>(rgb.GetData(), rgb.GetData() + 3), (std::vector<uint8_t>{124, 124, 124}));
    // 16-bit: red 31 -> 255, grey (255 * 76) >> 8 = 75: 5-bit 9, 6-bit 18.
    MakeBuffer(a1, kLPFB5G5R5A1, 2, 1);
    SetWord(a1.GetData(), 0x7C00);
    SetWord(a1.GetData() + 2, 0xFC00);
    LApplyImageProcess(a1, process);
    EXPECT_EQ(Word(a1.GetData()), 9 << 10 | 9 << 5 | 9);
    EXPECT_EQ(Word(a1.GetData() + 2), 0x8000 | 9 << 10 | 9 << 5 | 9);
    MakeBuffer(x1, kLPFB5G5R5X1, 1, 1);
    SetWord(x1.GetData(), 0xFC00);
    LApplyImageProcess(x1, process);
    EXPECT_EQ(Word(x1.GetData()), 0x8000 | 9 << 10 | 9 << 5 | 9);
    MakeBuffer(w565, kLPFB5G6R5, 1, 1);
    SetWord(w565.GetData(), 0xF800);
    LApplyImageProcess(w565, process);
    EXPECT_EQ(Word(w565.GetData()), 9 << 11 | 18 << 5 | 9);
    // Formats without colour channels stay.
    MakeBuffer(i8, kLPFI8, 3, 1);
    i8.GetData()[0] = 200;
    LApplyImageProcess(i8, process);
    EXPECT_EQ(i8.GetData()[0], 200);
    LImageBuffer empty;
    LApplyImageProcess(empty, process);
}

// ImageMagick writes the 16-bit BMP layouts (RGB565, RGB555, ARGB1555)
// from raw 8-bit samples and reads them back as 8-bit samples: its
// scaling rounds where the rules here keep the top bits and replicate
// them, so channels may differ by one 5- or 6-bit level when narrowing
// and by one 8-bit step when widening; it sets the alpha bit only for 255
// and reads a set bit as alpha 128.
class LPixelConvertMagickTest : public soundtest::SoxScratchTest {
protected:
    LPixelConvertMagickTest() : SoxScratchTest("pixconv") {}
    void SetUp() override
    {
        if (std::system("command -v convert >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ImageMagick is not installed (tools/install-deps.sh test)";
        std::string pattern = "/tmp/pixconvXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    // The pixel words of a one-row 16-bit BMP.
    static std::vector<int> BmpWords(const std::string& bytes, int width)
    {
        std::vector<int> words;
        if (bytes.size() < 54)
            return words;
        const auto u8 = [&](size_t i) { return int(uint8_t(bytes[i])); };
        const size_t offset = size_t(u8(10) | u8(11) << 8 | u8(12) << 16 | u8(13) << 24);
        if (u8(28) != 16 || offset + 2 * width > bytes.size())
            return words;
        for (int x = 0; x < width; ++x)
            words.push_back(u8(offset + 2 * x) | u8(offset + 2 * x + 1) << 8);
        return words;
    }
};

TEST_F(LPixelConvertMagickTest, SixteenBitLayoutsAgreeWithinOneLevel)
{
    constexpr int n = 256;
    std::string raw;
    for (int v = 0; v < n; ++v)
        raw += {char(v), char((v * 7) & 255), char(255 - v), char(v)};
    {
        std::ofstream(Path("in.bgra"), std::ios::binary) << raw;
    }
    const struct {
        const char* subtype;
        pixelformat_t format;
        const char* input;
    } layouts[] = {
        {"RGB565", kLPFB5G6R5, "-alpha off -type TrueColor"},
        {"RGB555", kLPFB5G5R5X1, "-alpha off -type TrueColor"},
        {"ARGB1555", kLPFB5G5R5A1, ""},
    };
    LImageBuffer src;
    MakeBuffer(src, kLPFB8G8R8A8, n, 1);
    std::memcpy(src.GetData(), raw.data(), raw.size());
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.subtype);
        const std::string bmp = Path(std::string(layout.subtype) + ".bmp");
        ASSERT_EQ(Run("convert -size 256x1 -depth 8 bgra:" + Path("in.bgra") + " " + layout.input +
                      " -define bmp:subtype=" + layout.subtype + " " + bmp),
                  0);
        const std::vector<int> theirs = BmpWords(ReadBytes(bmp), n);
        ASSERT_EQ(theirs.size(), size_t(n));
        LImageBuffer ours;
        MakeBuffer(ours, layout.format, n, 1);
        ASSERT_TRUE(LConvertPixelFormat(ours, src));
        const bool six = layout.format == kLPFB5G6R5;
        int alphaDiffers = 0;
        for (int x = 0; x < n; ++x) {
            const int a = Word(ours.GetData() + 2 * x), b = theirs[x];
            const int shifts[3] = {0, 5, six ? 11 : 10};
            for (int c = 0; c < 3; ++c) {
                const int mask = (c == 1 && six) ? 63 : 31;
                EXPECT_LE(std::abs((a >> shifts[c] & mask) - (b >> shifts[c] & mask)), 1) << x << " channel " << c;
            }
            if (layout.format == kLPFB5G5R5A1)
                alphaDiffers += (a >> 15) != (b >> 15);
        }
        // Ours sets the bit from 128 up, ImageMagick only at 255.
        if (layout.format == kLPFB5G5R5A1) {
            EXPECT_EQ(alphaDiffers, 127);
        }

        // Widening: ImageMagick's reading of its own words against ours.
        const std::string back = Output("convert " + bmp + " -depth 8 bgra:-");
        ASSERT_EQ(back.size(), size_t(4 * n));
        LImageBuffer words, wide;
        MakeBuffer(words, layout.format, n, 1);
        for (int x = 0; x < n; ++x)
            SetWord(words.GetData() + 2 * x, theirs[x]);
        MakeBuffer(wide, kLPFB8G8R8A8, n, 1);
        ASSERT_TRUE(LConvertPixelFormat(wide, words));
        for (int i = 0; i < 4 * n; ++i) {
            const int mine = wide.GetData()[i], theirsByte = uint8_t(back[i]);
            if (i % 4 == 3 && layout.format == kLPFB5G5R5A1) {
                // It reads a set alpha bit as 128, ours as 255.
                EXPECT_EQ(mine == 255, theirsByte != 0) << "pixel " << i / 4;
                EXPECT_TRUE(mine == 0 || mine == 255);
            } else {
                EXPECT_LE(std::abs(mine - theirsByte), 1) << "byte " << i;
            }
        }
    }
}

} // namespace
