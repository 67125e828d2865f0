/*
 * Encodes an LImageBuffer as TGA or WBMP and writes it to an open stream. For TGA, Process scans
 * the image with GetPalette, computes the size of each form it could take and picks the smallest.
 * It then builds the pixel data in memory, run-length encoded if that fits and plain if not, and
 * only afterwards writes header, colour map and data. The data makers look pixels up in the sorted
 * palette through paletteCount, so that member must be set before they run. For WBMP, each pixel
 * is reduced to black or white by a random dither and the rows are written as they are made.
 */
#include "library/images/LImageTGASave.h"

#include <cstdio>
#include <cstring>

#include "library/core/LStream.h"
#include "library/core/LSystem.h"
#include "library/images/LImageRasterSave.h"
#include "library/images/LImageStreamWrite.h"

namespace {

void LImageTGASetEncodingStatus(LProcessInterface& pi, const char* format)
{
    char status[64];
    std::snprintf(status, sizeof status, "Encoding %s image", format);
    pi.SetStatus(status, 0);
}

// The position of value in the sorted palette, or where it would go.
unsigned long LImageTGAPaletteFind(const unsigned int* palette, unsigned long count, unsigned int value)
{
    // A binary search for the first entry not below value, over the half-open range from low to
    // high. In {10, 20, 30}, 20 gives 1 and 25 gives 2. With count 0 it returns 0 without touching
    // the palette.
    unsigned long low = 0, high = count;
    while (low < high) {
        const unsigned long mid = low + (high - low) / 2;
        if (palette[mid] < value)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

} // namespace

template <class S>
LProcessResult LProcessTGASave<S>::HeaderSave(const LCODEC_TGA_Header& h)
{
    if (!stream)
        return LProcessResultFailed;
    S& s = *stream;
    // Must keep the same field order and widths as LProcessTGALoad::HeaderLoad. Writing field by
    // field keeps struct padding out of the file.
    const bool ok = LImageStreamPutU8(s, h.idLength) && LImageStreamPutU8(s, h.colourMapType) &&
                    LImageStreamPutU8(s, h.imageType) && LImageStreamPutLE16(s, h.colourMapFirst) &&
                    LImageStreamPutLE16(s, h.colourMapLength) && LImageStreamPutU8(s, h.colourMapEntrySize) &&
                    LImageStreamPutLE16(s, h.xOrigin) && LImageStreamPutLE16(s, h.yOrigin) &&
                    LImageStreamPutLE16(s, h.width) && LImageStreamPutLE16(s, h.height) &&
                    LImageStreamPutU8(s, h.pixelDepth) && LImageStreamPutU8(s, h.descriptor);
    return ok ? LProcessResultDone : LProcessResultFailed;
}

template <class S>
LProcessResult LProcessTGASave<S>::WritePalette(LArray<unsigned int>& palette, unsigned long count, bool alpha)
{
    // The limit protects the fixed buffer below and also turns away kNoPalette. Entries go out in
    // palette order, because the pixel data refers to them by position.
    if (!stream || count > 256)
        return LProcessResultFailed;
    unsigned char bytes[256 * 4];
    unsigned char* p = bytes;
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned int c = palette[i];
        *p++ = uint8_t(c);
        *p++ = uint8_t(c >> 8);
        *p++ = uint8_t(c >> 16);
        // Must agree with the entry size in the header, 32 bits with alpha and 24 without, or the
        // reader would lose its place in the map.
        if (alpha)
            *p++ = uint8_t(c >> 24);
    }
    return LImageStreamPut(*stream, bytes, uint64_t(p - bytes)) ? LProcessResultDone : LProcessResultFailed;
}

// Builds the palette by sorted insertion while testing for grey and alpha in the same walk. The
// caller must provide room for 256 entries.
template <class S>
unsigned long LProcessTGASave<S>::GetPalette(const LImageBuffer& image, LArray<unsigned int>& palette, bool& alpha,
                                             bool& grey)
{
    alpha = false;
    grey = true;
    unsigned long count = 0;
    bool tooMany = false;
    // Formats that cannot carry alpha end the walk once neither grey nor
    // a palette can come of it.
    const bool opaqueFormat = image.GetPixelFormat() == kLPFB8G8R8 || image.GetPixelFormat() == kLPFB5G6R5;
    LImageConstIterator it(image, kLImageScanTopDown);
    LPixelColour chunk[256];
    for (int n; (n = it.Get(chunk, 256)) > 0;) {
        for (int i = 0; i < n; ++i) {
            const LPixelColour c = chunk[i];
            if (grey && ((c & 0xFF) != ((c >> 8) & 0xFF) || (c & 0xFF) != ((c >> 16) & 0xFF)))
                grey = false;
            // A single pixel that is not fully opaque is enough for alpha to be stored for the
            // whole image.
            if ((c >> 24) < 255)
                alpha = true;
            // Once the palette has overflowed, the remaining pixels matter only for the grey and
            // alpha tests above.
            if (tooMany)
                continue;
            const unsigned long at = LImageTGAPaletteFind(palette.Get(), count, c);
            if (at < count && palette[at] == c)
                continue;
            // This is the 257th distinct value. An image with exactly 256 still gets a palette.
            if (count == 256) {
                tooMany = true;
                continue;
            }
            // Opens a gap at the insertion point; the ranges overlap, hence memmove. Adding 20 to
            // {10, 30} moves one entry and gives {10, 20, 30}. As count is below 256 here, the
            // last entry moved lands at index 255 at most.
            std::memmove(palette.Get() + at + 1, palette.Get() + at, (count - at) * sizeof(unsigned int));
            palette[at] = c;
            ++count;
        }
        // From here no later pixel could change the answers: the palette is lost, grey is false,
        // and alpha is either found or impossible.
        if (tooMany && !grey && (alpha || opaqueFormat))
            break;
    }
    return tooMany ? kNoPalette : count;
}

namespace {

// Appends one pixel in the chosen form and returns the advanced pointer. It checks no bounds, so
// the caller must have made room for up to 4 bytes.
template <class S>
unsigned char* LImageTGAPutPixel(unsigned char* p, LPixelColour c, typename LProcessTGASave<S>::ImageType type,
                                 const unsigned int* palette, unsigned long count, bool alpha)
{
    switch (type) {
    // GetPalette collected every pixel value of the image, so the search lands on an exact match,
    // and the position fits a byte.
    case LProcessTGASave<S>::kColourMapped:
        *p++ = uint8_t(LImageTGAPaletteFind(palette, count, c));
        break;
    case LProcessTGASave<S>::kTrueColour:
        *p++ = uint8_t(c);
        *p++ = uint8_t(c >> 8);
        *p++ = uint8_t(c >> 16);
        if (alpha)
            *p++ = uint8_t(c >> 24);
        break;
    // This form is chosen only when blue, green and red are equal in every pixel, so any one of
    // them can stand for the grey.
    case LProcessTGASave<S>::kGreyscale:
        *p++ = uint8_t(c >> 16);
        if (alpha)
            *p++ = uint8_t(c >> 24);
        break;
    }
    return p;
}

} // namespace

// Writes the pixels without packets, top row first. out must already hold width times height
// pixels of the chosen form, because nothing here checks its size.
template <class S>
LProcessResult LProcessTGASave<S>::GetImageDataUncompressed(LProcessInterface& pi, const LImageBuffer& image,
                                                            ImageType type, const LArray<unsigned int>& palette,
                                                            bool alpha, LArray<unsigned char>& out,
                                                            unsigned long& length)
{
    length = 0;
    if (type < kColourMapped || type > kGreyscale)
        return LProcessResultFailed;
    const int width = image.GetWidthPixels(), height = image.GetHeightPixels();
    LArray<LPixelColour> pixels;
    if (!pixels.SetArrayCapacityLarge(uint64_t(width)))
        return LProcessResultFailed;
    LImageConstIterator it(image, kLImageScanTopDown);
    unsigned char* p = out.Get();
    for (int y = 0; y < height; ++y) {
        // The iterator keeps its place between calls, so each call yields the next row.
        it.Get(pixels.Get(), width);
        for (int x = 0; x < width; ++x)
            p = LImageTGAPutPixel<S>(p, pixels[x], type, palette.Get(), paletteCount, alpha);
        length = static_cast<unsigned long>(p - out.Get());
        pi.SetProgress(double(y + 1) / height);
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    return LProcessResultDone;
}

template <class S>
int LProcessTGASave<S>::GetPixelsInPacket(bool& run, const LPixelColour* pixels, int n)
{
    // Looks for the first three equal pixels in a row. Two equal ones are not worth a run and stay
    // in the raw packet, as do stretches too short to hold three.
    int i = 0;
    while (i + 2 < n && !(pixels[i + 1] == pixels[i] && pixels[i + 2] == pixels[i]))
        ++i;
    if (i + 2 >= n) {
        run = false;
        return n;
    }
    // The raw packet ends just before the three equal pixels, so that the next call starts on
    // them: A B B B gives a raw packet of 1.
    if (i > 0) {
        run = false;
        return i;
    }
    // The last pixel of the equal stretch opens the next packet.
    int repeats = 1;
    while (repeats + 1 < n && pixels[repeats + 1] == pixels[0])
        ++repeats;
    // Getting here means that the first three pixels are equal, so repeats is at least 2: A A A B
    // gives a run of 2, and the next packet starts at the third A.
    run = true;
    return repeats;
}

// Success means that length ended below capacity. The caller relies on the failure result to fall
// back to plain data, so running out of room is an expected outcome here.
template <class S>
LProcessResult LProcessTGASave<S>::GetImageDataRunLengthEncoded(LProcessInterface& pi, const LImageBuffer& image,
                                                                ImageType type, const LArray<unsigned int>& palette,
                                                                bool alpha, LArray<unsigned char>& out,
                                                                unsigned long capacity, unsigned long& length)
{
    length = 0;
    if (type < kColourMapped || type > kGreyscale)
        return LProcessResultFailed;
    // Bytes for one stored pixel: 1 for an index, 1 or 2 for grey, 3 or 4 for true colour.
    const unsigned long entry = type == kColourMapped ? 1 : type == kGreyscale ? 1 + alpha : 3 + alpha;
    const int width = image.GetWidthPixels(), height = image.GetHeightPixels();
    LArray<LPixelColour> pixels;
    if (!pixels.SetArrayCapacityLarge(uint64_t(width)))
        return LProcessResultFailed;
    LImageConstIterator it(image, kLImageScanTopDown);
    unsigned char* base = out.Get();
    for (int y = 0; y < height; ++y) {
        it.Get(pixels.Get(), width);
        for (int x = 0; x < width;) {
            // A packet's length less one has seven bits, so at most 128 pixels are offered.
            // Packets also end with the row, since only one row is in memory.
            const int chunk = width - x < 128 ? width - x : 128;
            bool run = false;
            const int count = GetPixelsInPacket(run, pixels.Get() + x, chunk);
            // A run stores its pixel once, a raw packet stores all of them.
            const unsigned long units = run ? 1ul : static_cast<unsigned long>(count);
            // Tested before anything is written, with 1 for the packet's head byte. At capacity
            // 100 and length 95, a run of 3-byte pixels needs 3 + 95 + 1 = 99 and fits, while two
            // raw ones need 102 and fail.
            if (uint64_t(units) * entry + length + 1 >= capacity)
                return LProcessResultFailed;
            // The head byte has its top bit set for a run: a run of 5 is 0x84, 5 raw pixels are
            // 0x04.
            unsigned char* p = base + length;
            *p++ = uint8_t((run ? 0x80 : 0) + count - 1);
            for (unsigned long u = 0; u < units; ++u)
                p = LImageTGAPutPixel<S>(p, pixels[x + u], type, palette.Get(), paletteCount, alpha);
            length = static_cast<unsigned long>(p - base);
            x += count;
        }
        pi.SetProgress(double(y) / height);
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    return LProcessResultDone;
}

// Nothing reaches the stream until the pixel data is complete, so a stop or failure before the
// header leaves the output untouched.
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessTGASave<S>& job)
{
    using Job = LProcessTGASave<S>;
    LImageTGASetEncodingStatus(pi, "TGA");
    if (!job.image || !job.image->IsValid() || !job.stream || !job.stream->IsOpen())
        return LProcessResultFailed;
    const LImageBuffer& image = *job.image;
    const int width = image.GetWidthPixels(), height = image.GetHeightPixels();
    // The header holds the sides in 16 bits.
    if (width > 0xFFFF || height > 0xFFFF)
        return LProcessResultFailed;

    LArray<unsigned int> palette;
    if (!palette.SetArrayCapacity(256))
        return LProcessResultFailed;
    bool alpha = false, grey = false;
    const unsigned long count = Job::GetPalette(image, palette, alpha, grey);
    // The data makers read this member for their index search, so it must be set before either is
    // called.
    job.paletteCount = count == Job::kNoPalette ? 0 : count;
    // The sizes are computed in 64 bits, as width times height alone can come close to 2^32.
    const uint64_t a = alpha ? 1 : 0, n = uint64_t(width) * uint64_t(height);
    constexpr uint64_t kUnusable = 0xFFFFFFFFu;
    // For 100 x 100 opaque pixels with 50 colours, true colour takes 30000 bytes and a colour map
    // 150 + 10000 = 10150. If all are grey, greyscale takes 10000 and wins.
    const uint64_t trueSize = (3 + a) * n;
    const uint64_t mapSize = count == Job::kNoPalette ? kUnusable : (3 + a) * count + n;
    const uint64_t greySize = grey ? n * (1 + a) : kUnusable;
    // The colour map is the starting choice and keeps ties, as the other forms must be strictly
    // smaller to replace it.
    typename Job::ImageType type = Job::kColourMapped;
    uint64_t capacity = mapSize;
    if (greySize < trueSize && greySize < mapSize) {
        type = Job::kGreyscale;
        capacity = greySize;
    } else if (trueSize < mapSize) {
        type = Job::kTrueColour;
        capacity = trueSize;
    }
    // Data of 4 GiB or more, or a colour map chosen for want of anything
    // smaller without a palette, cannot be written.
    if (capacity >= kUnusable || (type == Job::kColourMapped && count == Job::kNoPalette))
        return LProcessResultFailed;

    LArray<unsigned char> data;
    // One buffer serves both attempts. It has room for the plain form, so the fallback needs no
    // new allocation.
    if (!data.SetArrayCapacityLarge(capacity))
        return LProcessResultFailed;
    unsigned long length = 0;
    bool encoded = true;
    LProcessResult result;
    {
        // The inner scope ends this progress range before the next one is opened on the same
        // interface.
        LProcessInterfaceSubProcess sub(pi, 0, 0.333);
        result = job.GetImageDataRunLengthEncoded(sub, image, type, palette, alpha, data, capacity, length);
    }
    if (result == LProcessResultStopped)
        return result;
    // The plain attempt starts again from the first row and resets length, overwriting whatever
    // packets were left in the buffer.
    if (result == LProcessResultFailed) {
        encoded = false;
        LProcessInterfaceSubProcess sub(pi, 0.333, 0.333);
        result = job.GetImageDataUncompressed(sub, image, type, palette, alpha, data, length);
        if (result != LProcessResultDone)
            return result;
    }

    // Fields not set below keep their zero defaults: no identification field, a colour map
    // starting at entry 0 and an origin of 0, 0.
    LCODEC_TGA_Header header;
    header.colourMapType = type == Job::kColourMapped ? 1 : 0;
    // Adding 8 marks run-length data: encoded true colour is 10, plain greyscale is 3. The loader
    // takes the two parts apart again with & 7 and & 8.
    header.imageType = uint8_t(type + (encoded ? 8 : 0));
    if (type == Job::kColourMapped) {
        header.colourMapLength = uint16_t(count);
        header.colourMapEntrySize = alpha ? 32 : 24;
    }
    header.width = uint16_t(width);
    header.height = uint16_t(height);
    // Pixels of a colour-mapped image are 8-bit indices whatever the entry size. The other depths
    // include 8 bits of alpha when it is stored.
    header.pixelDepth = uint8_t(type == Job::kColourMapped ? 8 : type == Job::kTrueColour ? (alpha ? 32 : 24)
                                                                                          : (alpha ? 16 : 8));
    // 0x20 marks the first row as the top one, matching the top-down iterators above. The low bits
    // give the number of alpha bits, which the loader needs to tell alpha from padding in 32-bit
    // pixels.
    header.descriptor = uint8_t(0x20 + (alpha ? 8 : 0));
    if (job.HeaderSave(header) != LProcessResultDone)
        return LProcessResultFailed;
    // The colour map must come between the header and the pixel data.
    if (type == Job::kColourMapped && job.WritePalette(palette, count, alpha) != LProcessResultDone)
        return LProcessResultFailed;
    LProcessInterfaceSubProcess sub(pi, 0.666, 0.333);
    // Writes length bytes, not the buffer's capacity, which may be larger.
    return job.stream->Write(sub, data.Get(), length);
}

// --- WBMP --------------------------------------------------------------------

template <class S>
LProcessResult LProcessWBMPSave<S>::WriteMultiByteInteger(unsigned int value)
{
    if (!stream)
        return LProcessResultFailed;
    // Keeps the four groups of seven bits that the buffer can hold.
    value &= 0x0FFFFFFF;
    int top = 3;
    // Leading zero groups are dropped, but group 0 is always written, so 0 becomes a single zero
    // byte.
    while (top > 0 && ((value >> (7 * top)) & 0x7F) == 0)
        --top;
    unsigned char bytes[4];
    int n = 0;
    // Highest group first, with the top bit set on all but the last: 300 is 2 * 128 + 44 and
    // becomes 0x82 0x2C. LProcessWBMPLoad::ReadMultiByteInteger undoes this.
    for (int group = top; group >= 0; --group)
        bytes[n++] = uint8_t(((value >> (7 * group)) & 0x7F) | (group ? 0x80 : 0));
    return LImageStreamPut(*stream, bytes, uint64_t(n)) ? LProcessResultDone : LProcessResultFailed;
}

namespace {

// The dither's choice for one pixel; one random number is drawn for every
// pixel whatever its luminance.
bool LImageWBMPIsWhite(const unsigned char* bgr, uint64_t position)
{
    const double luminance = bgr[2] / 255.0 * 0.3 + (bgr[0] / 255.0 * 0.11 + bgr[1] / 255.0 * 0.59);
    // Drawn ahead of the early returns so that nearly black and nearly white pixels use up a
    // number too.
    const int r = static_cast<int>(LRandomFloat() * 2147483647.0);
    // Dark and light extremes skip the dither. This also keeps luminance and 1 - luminance away
    // from zero in the divisions below.
    if (luminance <= 0.1)
        return false;
    if (luminance >= 0.9)
        return true;
    // Scales the remainder 0-999 to the range -0.5 to 0.5.
    const double noise = (r % 1000) / 999.0 - 0.5;
    double white, black;
    // Sets the lengths of a repeating white and black stretch whose white share equals the
    // luminance: 0.25 gives 1 white to 3 black, 0.75 gives 3 to 1.
    if (luminance < 0.5) {
        white = 1;
        black = (1 - luminance) / luminance;
    } else {
        white = luminance / (1 - luminance);
        black = 1;
    }
    // A coin toss picks, for each pixel, between the regular pattern and a noisy threshold.
    if (LRandomCoinToss()) {
        const double pos = double(position), period = white + black;
        // The remainder of position by period. At luminance 0.25 the period is 4, so position 6
        // gives 2, and as white is 1 the pixel is black.
        const double m = pos - static_cast<int32_t>(pos / period) * period;
        return white > m;
    }
    // The threshold varies between 0.25 and 0.75.
    return luminance > 0.5 + 0.5 * noise;
}

} // namespace

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessWBMPSave<S>& job)
{
    LImageTGASetEncodingStatus(pi, "WBMP");
    if (!job.image || !job.image->IsValid() || !job.stream || !job.stream->IsOpen())
        return LProcessResultFailed;
    const LImageBuffer* data = job.image;
    const int width = data->GetWidthPixels(), height = data->GetHeightPixels();
    // The header's integers carry 28 bits.
    if (width > 0x0FFFFFFF || height > 0x0FFFFFFF)
        return LProcessResultFailed;
    // Declared outside the branch because data may point to it until the last row is written.
    LImageBuffer converted;
    // The row loop steps 3 bytes per pixel and the dither reads blue, green, red, so other formats
    // are converted first.
    if (data->GetPixelFormat() != kLPFB8G8R8) {
        if (!LImageConvertWithIterators(converted, *data, kLPFB8G8R8))
            return LProcessResultFailed;
        data = &converted;
    }
    // Type 0 and a zero fixed header byte, then the two sides, in the order in which the WBMP
    // loader reads them.
    if (job.WriteMultiByteInteger(0) != LProcessResultDone || !LImageStreamPutU8(*job.stream, 0) ||
        job.WriteMultiByteInteger(unsigned(width)) != LProcessResultDone ||
        job.WriteMultiByteInteger(unsigned(height)) != LProcessResultDone)
        return LProcessResultFailed;
    const uint64_t rowBytes = (uint64_t(width) + 7) / 8;
    LArray<unsigned char> row;
    if (!row.SetArrayCapacityLarge(rowBytes))
        return LProcessResultFailed;
    for (int y = 0; y < height; ++y) {
        // The loop only ever sets bits, so the row must be cleared each time. This also leaves the
        // unused bits at the end of a row at 0.
        std::memset(row.Get(), 0, static_cast<size_t>(rowBytes));
        // Rows are located by the image's own row size in bytes, which need not be 3 times the
        // width.
        const unsigned char* pixel = data->GetData() + uint64_t(y) * data->GetWidthBytes();
        // White pixels set their bit, the leftmost in the highest place: x = 10 sets 0x20 in byte
        // 1. The position passed on counts across rows, so the dither pattern does not restart at
        // each row.
        for (int x = 0; x < width; ++x, pixel += 3)
            if (LImageWBMPIsWhite(pixel, uint64_t(y) * uint64_t(width) + uint64_t(x)))
                row[uint64_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        if (!LImageStreamPut(*job.stream, row.Get(), rowBytes))
            return LProcessResultFailed;
    }
    return LProcessResultDone;
}

// As with the loaders, the templates are compiled only for the stream types listed below, and any
// other type needs a line of its own.
#define LIMAGE_TGA_SAVE_FOR(S)                                                                                       \
    template struct LProcessTGASave<S>;                                                                              \
    template struct LProcessWBMPSave<S>;                                                                             \
    template LProcessResult Process<S>(LProcessInterface&, LProcessTGASave<S>&);                                     \
    template LProcessResult Process<S>(LProcessInterface&, LProcessWBMPSave<S>&);

LIMAGE_TGA_SAVE_FOR(LOutputStreamFile)
LIMAGE_TGA_SAVE_FOR(LOutputStreamByteArray)

#undef LIMAGE_TGA_SAVE_FOR
