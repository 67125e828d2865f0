/*
 * Converts images between seven RGB layouts of 16, 24 and 32 bits, copies images within one
 * format, and turns an image grey in place. LConvertPixelFormat checks the pair, looks up a
 * routine in a table indexed by source and destination, makes the destination's store when it has
 * none, and goes through a temporary B8G8R8A8 image if there is no direct routine. The routines
 * check both buffers and walk the rows, and ConvertPixels picks a kernel for the pair. LPFRule
 * defines what each layout's bits mean; the vector kernels must give the same pixels as its Load
 * and Store.
 */
#include "library/images/LImagePixelConvert.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <tmmintrin.h>
// The SSSE3 kernels are compiled through a target attribute on each function and chosen at run
// time by LPFHasSSSE3, so the build itself need not require that instruction set.
#define LPF_SSSE3_KERNELS 1
#endif

namespace {

// One pixel on its way between two types: 8-bit channels packed as blue
// in bits 0-7, green 8-15, red 16-23, alpha 24-31. Whole-word shifts and
// masks let the compiler convert several pixels per instruction.
using LPFPacked = uint32_t;

// Each channel must be at most 255; a larger value would spill into its neighbour.
constexpr LPFPacked LPFPack(unsigned b, unsigned g, unsigned r, unsigned a)
{
    return b | g << 8 | r << 16 | a << 24;
}
constexpr unsigned LPFBlue(LPFPacked c)
{
    return c & 255;
}
constexpr unsigned LPFGreen(LPFPacked c)
{
    return (c >> 8) & 255;
}
constexpr unsigned LPFRed(LPFPacked c)
{
    return (c >> 16) & 255;
}
constexpr unsigned LPFAlpha(LPFPacked c)
{
    return c >> 24;
}
// Repeats the top bits at the bottom so that the range ends meet: 31 becomes 248 + 7 = 255, 16
// becomes 128 + 4 = 132. Shifting right by 3 gives the original back, so 5-bit channels survive a
// trip through 8 bits.
constexpr unsigned LPFWiden5(unsigned c)
{
    return (c << 3) | (c >> 2);
}
// As for 5 bits: 63 becomes 252 + 3 = 255, 32 becomes 128 + 2 = 130.
constexpr unsigned LPFWiden6(unsigned c)
{
    return (c << 2) | (c >> 4);
}
// Keeps the low 8 bits, so the Store functions can pass a shifted word without masking it.
inline uint8_t LPFByte(unsigned v)
{
    return static_cast<uint8_t>(v);
}
// The four bytes of a 32-bit layout as one word (the hosts we build for
// are little-endian, as the layouts are).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
// The copy lets p have any alignment and type. It reads four bytes in every case, so on a 24-bit
// pixel the caller must know that another byte follows.
inline uint32_t LPFLoad32(const void* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
inline void LPFStore32(void* p, uint32_t w)
{
    std::memcpy(p, &w, 4);
}
// Takes the pixel as one word, so that the rules work by bit position and not field by field.
inline unsigned LPFLoad16(const LPFWord16& p)
{
    uint16_t w;
    std::memcpy(&w, &p, 2);
    return w;
}
inline void LPFStore16(LPFWord16& p, unsigned w)
{
    const uint16_t v = static_cast<uint16_t>(w);
    std::memcpy(&p, &v, 2);
}
// Exchanges the bytes 0 and 2 of a word.
constexpr uint32_t LPFSwapOuter(uint32_t w)
{
    // 0x11223344 becomes 0x11443322. Applied twice it gives the word back, which is why the
    // red-first rules use it for both Load and Store.
    return (w & 0xFF00FF00u) | (w >> 16 & 0xFFu) | (w & 0xFFu) << 16;
}

// Load gives a pixel's channels widened to 8 bits (alpha 255 without
// alpha); Store narrows them into the type.
template <class P>
struct LPFRule;

// The packed form is this layout's memory image, so both directions are plain word copies. That
// also makes it the natural middle step for other conversions.
template <>
struct LPFRule<LPFB8G8R8A8> {
    static constexpr pixelformat_t kFormat = kLPFB8G8R8A8;
    static LPFPacked Load(const LPFB8G8R8A8& p) { return LPFLoad32(&p); }
    static void Store(LPFB8G8R8A8& p, LPFPacked c) { LPFStore32(&p, c); }
};

template <>
struct LPFRule<LPFR8G8B8A8> {
    static constexpr pixelformat_t kFormat = kLPFR8G8B8A8;
    static LPFPacked Load(const LPFR8G8B8A8& p) { return LPFSwapOuter(LPFLoad32(&p)); }
    static void Store(LPFR8G8B8A8& p, LPFPacked c) { LPFStore32(&p, LPFSwapOuter(c)); }
};

// The 24-bit types also convert between their three bytes, as the low
// bytes of a word in memory order, and the packed form.
template <>
struct LPFRule<LPFB8G8R8> {
    static constexpr pixelformat_t kFormat = kLPFB8G8R8;
    // Whatever the top byte of w holds, the alpha comes out as 255. ToBytes in turn leaves the
    // alpha in the fourth byte, which the caller must overwrite or not store.
    static LPFPacked FromBytes(uint32_t w) { return w | 0xFF000000u; }
    static uint32_t ToBytes(LPFPacked c) { return c; }
    static LPFPacked Load(const LPFB8G8R8& p) { return LPFPack(p.b, p.g, p.r, 255); }
    static void Store(LPFB8G8R8& p, LPFPacked c)
    {
        p.b = LPFByte(c);
        p.g = LPFByte(c >> 8);
        p.r = LPFByte(c >> 16);
    }
};

template <>
struct LPFRule<LPFR8G8B8> {
    static constexpr pixelformat_t kFormat = kLPFR8G8B8;
    static LPFPacked FromBytes(uint32_t w) { return LPFSwapOuter(w) | 0xFF000000u; }
    static uint32_t ToBytes(LPFPacked c) { return LPFSwapOuter(c); }
    static LPFPacked Load(const LPFR8G8B8& p) { return LPFPack(p.b, p.g, p.r, 255); }
    static void Store(LPFR8G8B8& p, LPFPacked c)
    {
        p.r = LPFByte(c >> 16);
        p.g = LPFByte(c >> 8);
        p.b = LPFByte(c);
    }
};

// Store cuts each channel to its top bits without rounding: 5 for red and blue, 6 for green. Alpha
// is lost on Store and reads as 255.
template <>
struct LPFRule<LPFB5G6R5> {
    static constexpr pixelformat_t kFormat = kLPFB5G6R5;
    static LPFPacked Load(const LPFB5G6R5& p)
    {
        const unsigned w = LPFLoad16(p);
        return LPFPack(LPFWiden5(w & 31), LPFWiden6((w >> 5) & 63), LPFWiden5(w >> 11), 255);
    }
    static void Store(LPFB5G6R5& p, LPFPacked c)
    {
        LPFStore16(p, (c >> 19 & 31) << 11 | (c >> 10 & 63) << 5 | (c >> 3 & 31));
    }
};

// Red goes to bits 10-14, green to 5-9 and blue to 0-4, each cut to its top five bits. Bit 15
// comes out clear, for the caller to fill.
constexpr unsigned LPFColour555(LPFPacked c)
{
    return (c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31);
}
constexpr LPFPacked LPFLoad555(unsigned w, unsigned a)
{
    return LPFPack(LPFWiden5(w & 31), LPFWiden5((w >> 5) & 31), LPFWiden5((w >> 10) & 31), a);
}

// One bit of alpha: Store keeps the top bit, so 128 and above become opaque and 127 and below
// transparent, and Load gives back 255 or 0.
template <>
struct LPFRule<LPFB5G5R5A1> {
    static constexpr pixelformat_t kFormat = kLPFB5G5R5A1;
    static LPFPacked Load(const LPFB5G5R5A1& p)
    {
        const unsigned w = LPFLoad16(p);
        return LPFLoad555(w, (w & 0x8000) ? 255 : 0);
    }
    static void Store(LPFB5G5R5A1& p, LPFPacked c)
    {
        LPFStore16(p, (c >> 31) << 15 | LPFColour555(c));
    }
};

template <>
struct LPFRule<LPFB5G5R5X1> {
    static constexpr pixelformat_t kFormat = kLPFB5G5R5X1;
    static LPFPacked Load(const LPFB5G5R5X1& p) { return LPFLoad555(LPFLoad16(p), 255); }
    // Only the colour fields: bit 15 stays as the destination held it.
    static void Store(LPFB5G5R5X1& p, LPFPacked c)
    {
        // Reads the destination before writing it, so the pixel must already hold a defined value;
        // LPFMarkUnusedBits sees to that for new stores.
        LPFStore16(p, (LPFLoad16(p) & 0x8000) | LPFColour555(c));
    }
};

// Between the two 5-5-5 layouts the words pass unchanged, bit 15 included.
template <class Dst, class Src>
constexpr bool kLPFWordCopyPair = (std::is_same_v<Dst, LPFB5G5R5A1> && std::is_same_v<Src, LPFB5G5R5X1>) ||
                                  (std::is_same_v<Dst, LPFB5G5R5X1> && std::is_same_v<Src, LPFB5G5R5A1>);

// The plain conversion of one pixel, used for the tails of the block loops and as the measure for
// the faster kernels.
template <class Dst, class Src>
inline void LPFConvertOne(Dst& out, const Src& in)
{
    LPFRule<Dst>::Store(out, LPFRule<Src>::Load(in));
}

// A row's pixels fit inside the stride.
bool LPFRowFits(const LImageBuffer& image)
{
    // Counted in 64 bits and rounded up to whole bytes. Three pixels of 24 bits need 9 bytes, so a
    // stride of 8 is refused.
    const uint64_t rowBits = uint64_t(image.GetWidthPixels()) * LImageGetBitsPerPixel(image.GetPixelFormat());
    return (rowBits + 7) / 8 <= image.GetWidthBytes();
}

// The gate before rows are reinterpreted as pixel types: valid buffers, equal sizes, the exact
// formats, and strides that hold a full row on both sides.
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
    // The width of src serves both images, since callers have compared the sizes first. Stepping
    // by each image's own stride leaves the padding bytes alone.
    const unsigned long width = static_cast<unsigned long>(src.GetWidthPixels());
    for (int y = 0; y < src.GetHeightPixels(); ++y)
        row(reinterpret_cast<Dst*>(dst.GetData() + uint64_t(y) * dst.GetWidthBytes()),
            reinterpret_cast<const Src*>(src.GetData() + uint64_t(y) * src.GetWidthBytes()), width);
}

template <class Dst, class Src>
inline void LPFConvertRun(Dst* __restrict out, const Src* __restrict in, unsigned long count)
{
    // Eight at a time gives the compiler a fixed block to vectorise. A
    // 24-bit pixel inside the block moves as a whole word: its fourth
    // byte is the next pixel's first (read, and written over after).
    for (; count >= 8; count -= 8, out += 8, in += 8) {
        LPFPacked c[8];
        // Pixels 0 to 6 may read a fourth byte because the next pixel of the block supplies it.
        // The last one is read byte by byte, as a word there could pass the end of the row.
        if constexpr (sizeof(Src) == 3) {
            for (int i = 0; i < 7; ++i)
                c[i] = LPFRule<Src>::FromBytes(LPFLoad32(in + i) & 0xFFFFFFu);
            c[7] = LPFRule<Src>::Load(in[7]);
        } else {
            for (int i = 0; i < 8; ++i)
                c[i] = LPFRule<Src>::Load(in[i]);
        }
        // The stores must go upwards: each one spills its fourth byte into the next pixel, whose
        // own store then covers it. The eighth writes just three bytes, so nothing lands beyond
        // the block.
        if constexpr (sizeof(Dst) == 3) {
            for (int i = 0; i < 7; ++i)
                LPFStore32(out + i, LPFRule<Dst>::ToBytes(c[i]));
            LPFRule<Dst>::Store(out[7], c[7]);
        } else {
            for (int i = 0; i < 8; ++i)
                LPFRule<Dst>::Store(out[i], c[i]);
        }
    }
    // The up to seven pixels that are left go one at a time, without touching a byte outside them.
    for (; count; --count, ++out, ++in)
        LPFConvertOne(*out, *in);
}

template <class P>
constexpr bool kLPFBlueFirst = std::is_same_v<P, LPFB8G8R8A8> || std::is_same_v<P, LPFB8G8R8>;

template <class Dst, class Src>
void LPFConvertRunThrough32(Dst* __restrict out, const Src* __restrict in, unsigned long count)
{
    // Through 32 bits in short runs: both halves vectorise, the one step
    // does not; the pixels come out the same.
    LPFB8G8R8A8 between[256];
    while (count) {
        // 600 pixels pass as runs of 256, 256 and 88, so the buffer stays at 1 KiB on the stack
        // whatever the row's width.
        const unsigned long n = count < 256 ? count : 256;
        LPFConvertRun(between, in, n);
        LPFConvertRun(out, between, n);
        count -= n, in += n, out += n;
    }
}

#if defined(__SSE2__)
// Eight 16-bit pixels widened as the rules do, as two registers of four
// 32-bit pixels in the byte order of Dst (first the blue or the red).
template <class Dst, class Src>
inline void LPFWiden16x8(__m128i w, __m128i& first, __m128i& second)
{
    const __m128i five = _mm_set1_epi16(31);
    const __m128i b = _mm_and_si128(w, five);
    __m128i g, r, g8;
    // Green has 6 bits in one layout and 5 in the other, which also moves red. In the 5-6-5 case
    // red needs no mask, since the shift clears everything above it; in the 5-5-5 cases the mask
    // removes bit 15.
    if constexpr (std::is_same_v<Src, LPFB5G6R5>) {
        g = _mm_and_si128(_mm_srli_epi16(w, 5), _mm_set1_epi16(63));
        r = _mm_srli_epi16(w, 11);
        g8 = _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4));
    } else {
        g = _mm_and_si128(_mm_srli_epi16(w, 5), five);
        r = _mm_and_si128(_mm_srli_epi16(w, 10), five);
        g8 = _mm_or_si128(_mm_slli_epi16(g, 3), _mm_srli_epi16(g, 2));
    }
    const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
    const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
    // The arithmetic shift spreads bit 15 over the whole lane, and the mask keeps the upper byte:
    // 0xFF00 when it was set, 0 when clear. The other sources get 0xFF00 throughout.
    const __m128i alpha = std::is_same_v<Src, LPFB5G5R5A1>
                              ? _mm_and_si128(_mm_srai_epi16(w, 15), _mm_set1_epi16(int16_t(0xFF00)))
                              : _mm_set1_epi16(int16_t(0xFF00));
    // low holds bytes 0 and 1 of each pixel, high bytes 2 and 3, and interleaving them gives whole
    // pixels. The 5-6-5 word 0xF800, pure red, gives low 0 and high 0xFFFF, so 0xFFFF0000 for a
    // blue-first destination.
    const __m128i low = _mm_or_si128(kLPFBlueFirst<Dst> ? b8 : r8, _mm_slli_epi16(g8, 8));
    const __m128i high = _mm_or_si128(kLPFBlueFirst<Dst> ? r8 : b8, alpha);
    first = _mm_unpacklo_epi16(low, high);
    second = _mm_unpackhi_epi16(low, high);
}

// Works on eight pixels per round with unaligned loads and stores, so rows may start anywhere. The
// fewer than eight left over go to LPFConvertRun.
template <class Dst, class Src>
void LPFWidenRun16To32(Dst* __restrict out, const Src* __restrict in, unsigned long count)
{
    for (; count >= 8; count -= 8, in += 8, out += 8) {
        __m128i first, second;
        LPFWiden16x8<Dst, Src>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), first, second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), second);
    }
    LPFConvertRun(out, in, count);
}
#endif

#if defined(LPF_SSSE3_KERNELS)
// The processor is asked once, on the first call; later calls read the stored answer.
bool LPFHasSSSE3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Each store writes four bytes past its twelve, which the next store
// covers: the loop stops while the last one still lands inside the run.
template <class Dst, class Src>
__attribute__((target("ssse3"))) void LPFWidenRun16To24(Dst* __restrict out, const Src* __restrict in,
                                                        unsigned long count)
{
    // Drops every fourth byte, the alpha, and closes up the rest; the -1 entries write zeros to
    // the top four bytes.
    const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    unsigned char* to = reinterpret_cast<unsigned char*>(out);
    // A round writes 28 bytes, 24 of them kept. Ten pixels hold 30 bytes, nine only 27, so the
    // limit is 10 although a round converts 8. Up to nine pixels remain for the call below.
    for (; count >= 10; count -= 8, in += 8, to += 24) {
        __m128i first, second;
        LPFWiden16x8<std::conditional_t<kLPFBlueFirst<Dst>, LPFB8G8R8A8, LPFR8G8B8A8>, Src>(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), first, second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(first, drop));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 12), _mm_shuffle_epi8(second, drop));
    }
    LPFConvertRunThrough32(reinterpret_cast<Dst*>(to), in, count);
}

// Four 24-bit pixels per load of sixteen bytes: the loop stops while the
// last load still reads inside the run.
template <bool swap>
__attribute__((target("ssse3"))) unsigned long LPFWidenRun24To32(unsigned char* __restrict to,
                                                                 const unsigned char* __restrict from,
                                                                 unsigned long count)
{
    // Puts three source bytes into each four-byte pixel, with a zero (-1) in the alpha place for
    // the OR to fill. With swap set, the outer two bytes change places.
    const __m128i spread = swap ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                                : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    unsigned long done = 0;
    // The second load ends 28 bytes into the run, so ten pixels must remain, as nine give only 27.
    // The result is a multiple of 8, and the caller converts the rest from there.
    for (; count - done >= 10; done += 8, from += 24, to += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(_mm_shuffle_epi8(a, spread), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_or_si128(_mm_shuffle_epi8(b, spread), alpha));
    }
    return done;
}
#endif

} // namespace

// Picks the kernel by the two pixel sizes at compile time and, where SSSE3 matters, by the
// processor at run time. The runs must not overlap, and neither needs any alignment beyond its
// pixel type's. A count of 0 does nothing.
template <class Dst, class Src>
void ConvertPixels(Dst* __restrict out, const Src* __restrict in, unsigned long count)
{
    static_assert(!std::is_same_v<Dst, Src>);
    if constexpr (kLPFWordCopyPair<Dst, Src>) {
        if (count)
            std::memcpy(out, in, count * sizeof(Src));
#if defined(__SSE2__)
    } else if constexpr (sizeof(Src) == 2 && sizeof(Dst) == 4) {
        LPFWidenRun16To32(out, in, count);
#endif
    } else if constexpr (sizeof(Src) == 2 && sizeof(Dst) == 3) {
#if defined(LPF_SSSE3_KERNELS)
        if (LPFHasSSSE3())
            return LPFWidenRun16To24(out, in, count);
#endif
        LPFConvertRunThrough32(out, in, count);
    } else {
#if defined(LPF_SSSE3_KERNELS)
        if constexpr (sizeof(Src) == 3 && sizeof(Dst) == 4) {
            if (LPFHasSSSE3()) {
                // The bytes change places only when one side is blue-first and the other
                // red-first. Up to nine pixels are left, and LPFConvertRun below finishes them
                // from the advanced pointers.
                const unsigned long done = LPFWidenRun24To32<kLPFBlueFirst<Dst> != kLPFBlueFirst<Src>>(
                    reinterpret_cast<unsigned char*>(out), reinterpret_cast<const unsigned char*>(in), count);
                out += done, in += done, count -= done;
            }
        }
#endif
        LPFConvertRun(out, in, count);
    }
}

#define LPF_INSTANCE(D, S) template void ConvertPixels<D, S>(D*, const S*, unsigned long);

// A direct caller of ConvertPixels in another source can link only against the pairs listed here.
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
    // Works on bytes and keeps the first three of each pixel in place, so it serves the red-first
    // pair as well as the blue-first one its types name.
    const unsigned char* from = reinterpret_cast<const unsigned char*>(in);
    unsigned char* to = reinterpret_cast<unsigned char*>(out);
#if defined(LPF_SSSE3_KERNELS)
    if (LPFHasSSSE3()) {
        const unsigned long done = LPFWidenRun24To32<false>(to, from, count);
        from += 3 * done, to += 4 * done, count -= done;
    }
#endif
    // Whole words while more than eight pixels remain: the fourth byte read
    // is the next pixel's first, so no read passes the row's end.
    for (; count > 8; count -= 8, from += 24, to += 32) {
        for (int i = 0; i < 8; ++i) {
            uint32_t word;
            std::memcpy(&word, from + 3 * i, 4);
            std::memcpy(to + 4 * i, &word, 4);
            // The word copy brought along the first byte of the next source pixel; this replaces
            // it with full alpha.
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

// Converts between existing buffers only: it allocates nothing and returns false, with dst
// untouched, when the formats, sizes or strides do not match.
template <class Dst, class Src>
bool LConvertPixelFormatRGB(LImageBuffer& dst, const LImageBuffer& src)
{
    if (!LPFBuffersMatch(dst, src, LPFRule<Dst>::kFormat, LPFRule<Src>::kFormat))
        return false;
    // The four pairs without an instance of their own run a sibling's code:
    // the same bytes move the same way.
    if constexpr (std::is_same_v<Dst, LPFB8G8R8> && std::is_same_v<Src, LPFR8G8B8>) {
        // Exchanging bytes 0 and 2 is the same work in both directions, so the opposite pair's
        // kernel does it.
        LPFEachRow<LPFR8G8B8, LPFB8G8R8>(dst, src, ConvertPixels<LPFR8G8B8, LPFB8G8R8>);
    } else if constexpr (std::is_same_v<Dst, LPFR8G8B8> && std::is_same_v<Src, LPFR8G8B8A8>) {
        // Both formats have the same channel order, so the job is to drop each fourth byte,
        // whichever colour comes first.
        LPFEachRow<LPFB8G8R8, LPFB8G8R8A8>(dst, src, ConvertPixels<LPFB8G8R8, LPFB8G8R8A8>);
    } else if constexpr (std::is_same_v<Dst, LPFB5G5R5X1> && std::is_same_v<Src, LPFR8G8B8>) {
        // Converts pixel by pixel through the rules, so bit 15 of each destination word is kept
        // here too.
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
// D is the destination and the six others are its sources; seven such lines give all 42 ordered
// pairs of different types, which the table below points to.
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
    // Blue-first to blue-first or red-first to red-first; a pair of mixed order is refused,
    // because the kernel never swaps bytes.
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
    // Copies the pixels' bytes and not the stride, since the shorter buffer may end right after
    // its last row's pixels.
    const uint64_t rowBytes =
        (uint64_t(src.GetWidthPixels()) * LImageGetBitsPerPixel(src.GetPixelFormat()) + 7) / 8;
    for (int y = 0; y < src.GetHeightPixels(); ++y)
        std::memcpy(dst.GetData() + uint64_t(y) * dst.GetWidthBytes(),
                    src.GetData() + uint64_t(y) * src.GetWidthBytes(), static_cast<size_t>(rowBytes));
    return true;
}

// A type paired with itself has no routine, as ConvertPixels rejects it at compile time. The null
// left here is replaced when the table is built.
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
    // The order must follow the format values 0 to 6, because Fill copies position d straight into
    // column d.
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
        // The numbers must equal the pixelformat_t values of the types, as lookups index the table
        // with those values.
        Fill<LPFB8G8R8A8>(0);
        Fill<LPFB8G8R8>(1);
        Fill<LPFB5G6R5>(2);
        Fill<LPFB5G5R5A1>(3);
        Fill<LPFB5G5R5X1>(4);
        Fill<LPFR8G8B8A8>(5);
        Fill<LPFR8G8B8>(6);
        // These entries come after the fills, which would otherwise overwrite them. The
        // same-format copy covers all ten formats, and the two 24 to 32 bit pairs of equal order
        // get their own routine.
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

// Built on the first call and constant from then on; the language makes that first construction
// safe between threads.
const LPFConvertTable& LPFGetConvertTable()
{
    static const LPFConvertTable table;
    return table;
}

// The kernels keep bit 15 of a B5G5R5X1 destination: in a store made here
// it is set, as opaque as the format reads, instead of undefined.
void LPFMarkUnusedBits(LImageBuffer& image)
{
    // Writes the word 0x8000, low byte first, to each pixel: black with bit 15 set. The conversion
    // then replaces the colour bits.
    for (int y = 0; y < image.GetHeightPixels(); ++y) {
        unsigned char* row = image.GetData() + uint64_t(y) * image.GetWidthBytes();
        for (int x = 0; x < image.GetWidthPixels(); ++x) {
            row[2 * x] = 0;
            row[2 * x + 1] = 0x80;
        }
    }
}

} // namespace

// The format of dst says what is wanted, and its size must already equal that of src. A dst
// without data gets a store; one with data is written in place. A refused pair returns before
// anything in dst has changed.
bool LConvertPixelFormat(LImageBuffer& dst, const LImageBuffer& src)
{
    if (!src.IsValid())
        return false;
    const LImageFormat& wanted = dst.GetFormat();
    const pixelformat_t from = src.GetPixelFormat();
    const pixelformat_t to = wanted.GetPixelFormat();
    // The range tests guard the table lookups below, whose sides are ten entries long.
    if (!wanted.IsValid() || !wanted.IsSameSize(src.GetFormat()) || from < 0 || from > 9 || to < 0 || to > 9)
        return false;
    const LPFConvertTable& table = LPFGetConvertTable();
    LPFConvertFunc direct = table.entry[from][to];
    LPFConvertFunc first = table.entry[from][kLPFB8G8R8A8];
    LPFConvertFunc second = table.entry[kLPFB8G8R8A8][to];
    if (!direct && (!first || !second))
        return false;
    // The same object has the wanted format already, and copying its rows onto themselves would
    // hand memcpy overlapping ranges.
    if (&dst == &src)
        return true;
    if (!dst.GetData()) {
        // Made aside so that a failed allocation leaves dst's format.
        LImageBuffer store;
        if (!store.AllocateNewBufferInternal(wanted, wanted.GetWidthBytes()))
            return false;
        // Has to come before the conversion, which reads bit 15 of each destination word and keeps
        // it.
        if (to == kLPFB5G5R5X1)
            LPFMarkUnusedBits(store);
        dst.Assign(store);
    }
    if (direct)
        return direct(dst, src);
    // Freed on return. If its allocation or the first half fails, the pixels of dst are not
    // written.
    LImageBuffer between(LImageFormat(kLPFB8G8R8A8, src.GetWidthPixels(), src.GetHeightPixels()), true);
    return between.IsValid() && first(between, src) && second(dst, between);
}

// Changes the pixels in place and keeps the format and the alpha. An invalid image, a format
// outside the seven RGB ones or a stride too short for its row is left as it is.
template <>
void LApplyImageProcess<LImageProcessBlackAndWhite>(LImageBuffer& image, LImageProcessBlackAndWhite&)
{
    if (!image.IsValid())
        return;
    // The argument is used only for its type, so that one body serves every layout through its
    // LPFRule.
    auto grey = [&image](auto pixelType) {
        using P = decltype(pixelType);
        const uint64_t rowBytes = uint64_t(image.GetWidthPixels()) * sizeof(P);
        if (rowBytes > image.GetWidthBytes())
            return;
        for (int y = 0; y < image.GetHeightPixels(); ++y) {
            P* p = reinterpret_cast<P*>(image.GetData() + uint64_t(y) * image.GetWidthBytes());
            for (int x = 0; x < image.GetWidthPixels(); ++x, ++p) {
                const LPFPacked c = LPFRule<P>::Load(*p);
                // The weights add up to 256, so white stays 255 and greys keep their value. The
                // shift rounds down: pure red gives 255 * 76 >> 8 = 75.
                const unsigned v = (LPFRed(c) * 76 + LPFGreen(c) * 155 + LPFBlue(c) * 25) >> 8;
                // Store cuts the grey to the layout's bits: in B5G6R5 a value of 75 is held as 9,
                // 18 and 9. For B5G5R5X1 it leaves bit 15 alone.
                LPFRule<P>::Store(*p, LPFPack(v, v, v, LPFAlpha(c)));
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
