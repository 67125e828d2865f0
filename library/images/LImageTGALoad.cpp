/*
 * Decodes TGA and WBMP images from an open stream into an LImageBuffer, one row at a time. For
 * TGA, Process reads the header through HeaderLoad, turns type and depth into one pixel kind,
 * loads or skips the colour map, and then calls ReadPixel for raw pixels, run pixels and map
 * entries alike. For WBMP, the header numbers come through ReadMultiByteInteger and the rows are
 * plain packed bits. Reads must follow file order, as each step starts where the last one left the
 * stream. Both decoders compare the claimed size with the bytes left before they allocate the
 * image.
 */
#include "library/images/LImageTGALoad.h"

#include <cstring>

#include "library/core/LStream.h"
#include "library/core/LVector.h"
#include "library/images/LImageRasterLoad.h"
#include "library/images/LImageStreamRead.h"

namespace {

// Pixels are held as 0xAARRGGBB, so this sets full alpha and leaves the colour bytes at 0.
constexpr LPixelColour kLImageTGAOpaque = 0xFF000000u;

// Repeats the top three bits in the low ones so that the full range is reached: 31 gives 248 | 7 =
// 255, where a bare shift would stop at 248.
inline uint32_t LImageTGAWiden5(uint32_t c) { return (c << 3) | (c >> 2); }

// Blue is in bits 0-4, green in 5-9 and red in 10-14. Bit 15 is ignored and the result is opaque:
// 0x7C00 gives 0xFFFF0000.
inline LPixelColour LImageTGA15(uint32_t v)
{
    return kLImageTGAOpaque | LImageTGAWiden5(v & 0x1F) | LImageTGAWiden5((v >> 5) & 0x1F) << 8 |
           LImageTGAWiden5((v >> 10) & 0x1F) << 16;
}

} // namespace

// --- TGA ---------------------------------------------------------------------

template <class S>
LProcessResult LProcessTGALoad<S>::HeaderLoad(LCODEC_TGA_Header& header)
{
    if (!stream)
        return LProcessResultFailed;
    S& s = *stream;
    // Reads the 18 header bytes field by field, because the struct may have padding and the file's
    // 16-bit values are little-endian. The && chain stops at the first short read, and its order
    // is the file layout.
    const bool ok = LImageStreamGetU8(s, header.idLength) && LImageStreamGetU8(s, header.colourMapType) &&
                    LImageStreamGetU8(s, header.imageType) && LImageStreamGetLE16(s, header.colourMapFirst) &&
                    LImageStreamGetLE16(s, header.colourMapLength) &&
                    LImageStreamGetU8(s, header.colourMapEntrySize) && LImageStreamGetLE16(s, header.xOrigin) &&
                    LImageStreamGetLE16(s, header.yOrigin) && LImageStreamGetLE16(s, header.width) &&
                    LImageStreamGetLE16(s, header.height) && LImageStreamGetU8(s, header.pixelDepth) &&
                    LImageStreamGetU8(s, header.descriptor);
    // Process looks only at the low four bits of the image type, so larger values must be refused
    // here; 33, for one, would pass as type 1.
    if (!ok || header.imageType > 15 || header.width == 0 || header.height == 0)
        return LProcessResultFailed;
    return LProcessResultDone;
}

template <class S>
LProcessResult LProcessTGALoad<S>::ReadPixel(int kind, const uint32_t* palette, int count, uint32_t& pixel)
{
    // Each kind takes a fixed number of bytes, 1 to 4, and yields one 0xAARRGGBB value. On failure
    // pixel is left unset, so callers must not use it.
    if (!stream)
        return LProcessResultFailed;
    unsigned char b[4];
    switch (kind) {
    case kIndex:
        // The index is checked against count and not against 256, so a byte past the end of the
        // file's colour map fails the load.
        if (!palette || !LImageStreamGet(*stream, b, 1) || b[0] >= count)
            return LProcessResultFailed;
        pixel = palette[b[0]];
        return LProcessResultDone;
    case kGrey:
        if (!LImageStreamGet(*stream, b, 1))
            return LProcessResultFailed;
        pixel = kLImageTGAOpaque | b[0] | uint32_t(b[0]) << 8 | uint32_t(b[0]) << 16;
        return LProcessResultDone;
    case kGreyAlpha:
        if (!LImageStreamGet(*stream, b, 2))
            return LProcessResultFailed;
        // The grey byte comes first and its alpha second.
        pixel = uint32_t(b[1]) << 24 | b[0] | uint32_t(b[0]) << 8 | uint32_t(b[0]) << 16;
        return LProcessResultDone;
    case kRGB15:
        if (!LImageStreamGet(*stream, b, 2))
            return LProcessResultFailed;
        // The two bytes are little-endian: 0x00 0x7C makes 0x7C00.
        pixel = LImageTGA15(uint32_t(b[0] | b[1] << 8));
        return LProcessResultDone;
    case kBGR:
        if (!LImageStreamGet(*stream, b, 3))
            return LProcessResultFailed;
        pixel = kLImageTGAOpaque | b[0] | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16;
        return LProcessResultDone;
    case kBGRA:
        if (!LImageStreamGet(*stream, b, 4))
            return LProcessResultFailed;
        pixel = b[0] | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return LProcessResultDone;
    default:
        return LProcessResultFailed;
    }
}

// Everything that can be refused from the header is refused before the image is allocated. After
// that, a failure or a stop returns at once, with only the rows decoded so far put into the image.
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessTGALoad<S>& job)
{
    using Job = LProcessTGALoad<S>;
    LImageLoadSetDecodingStatus(pi, "TGA");
    if (!job.stream || !job.image || !job.stream->IsOpen())
        return LProcessResultFailed;
    S& s = *job.stream;
    LCODEC_TGA_Header header;
    // The identification field lies between the header and the colour map, so it must be skipped
    // even though its content is not used.
    if (job.HeaderLoad(header) != LProcessResultDone || !LImageStreamSkip(s, header.idLength))
        return LProcessResultFailed;
    // The low three bits give the form and bit 3 the run-length encoding: image type 10 is form 2,
    // encoded.
    const int type = header.imageType & 7, depth = header.pixelDepth;
    const bool encoded = header.imageType & 8;
    // A colour map is required for form 1 but may also accompany the other forms, where it is
    // skipped further down.
    if (type < 1 || type > 3 || header.colourMapType > 1 || (type == 1 && header.colourMapType != 1))
        return LProcessResultFailed;
    // PixelKind starts at 1, so 0 is left to mean a combination of type and depth that cannot be
    // decoded.
    int kind = 0;
    if (type == 1 && depth == 8)
        kind = Job::kIndex;
    else if (type == 3 && depth == 8)
        kind = Job::kGrey;
    else if (type == 3 && depth == 16)
        kind = Job::kGreyAlpha;
    else if (type == 2 && (depth == 15 || depth == 16))
        kind = Job::kRGB15;
    else if (type == 2 && depth == 24)
        kind = Job::kBGR;
    else if (type == 2 && depth == 32)
        kind = Job::kBGRA;
    // The descriptor's alpha bits tell whether a 32-bit pixel's fourth byte
    // is alpha at all: with none it is padding, often 0.
    const int alphaBits = header.descriptor & 0x0F;
    if (!kind || (type == 2 && depth == 32 && alphaBits != 0 && alphaBits != 8))
        return LProcessResultFailed;

    // The colour map, indexed as the file indexes it: entries before its
    // first are black, those past 255 cannot be reached by a byte.
    uint32_t palette[256];
    // The number of indices ReadPixel accepts. It stays 0 for images that are not colour-mapped,
    // whose kinds use neither it nor the palette.
    int count = 0;
    bool alpha = kind == Job::kGreyAlpha || (kind == Job::kBGRA && alphaBits == 8);
    if (header.colourMapType == 1) {
        const int size = header.colourMapEntrySize;
        // Map entries are stored like true-colour pixels, so ReadPixel can read them too. The
        // entry size is independent of the pixel depth, which is 8 for indices.
        const int entryKind = size == 15 || size == 16 ? Job::kRGB15 : size == 24 ? Job::kBGR : size == 32 ? Job::kBGRA : 0;
        if (!entryKind)
            return LProcessResultFailed;
        const uint64_t first = header.colourMapFirst, length = header.colourMapLength;
        if (type == 1) {
            // With first 16 and length 32, entries 0-15 stay black, 16-47 come from the file and
            // count becomes 48, so index 48 fails.
            for (uint32_t& entry : palette)
                entry = kLImageTGAOpaque;
            // Entries past 255 are read as well, since the pixel data begins only after the last
            // of them.
            for (uint64_t i = 0; i < length; ++i) {
                uint32_t entry;
                if (job.ReadPixel(entryKind, nullptr, 0, entry) != LProcessResultDone)
                    return LProcessResultFailed;
                if (first + i < 256)
                    palette[first + i] = entry;
            }
            count = int(first + length < 256 ? first + length : 256);
            // For indexed images the map's entry size, not the descriptor, decides whether the
            // image gets alpha.
            alpha = entryKind == Job::kBGRA;
        } else if (!LImageStreamSkip(s, length * uint64_t((size + 7) / 8))) {
            return LProcessResultFailed;
        }
    }

    const int width = header.width, height = header.height;
    // Rounds up to whole bytes, so that depth 15 takes 2.
    const int pixelBytes = (depth + 7) / 8;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    // A run packet of 1 + pixelBytes bytes gives at most 128 pixels.
    if ((encoded ? pixels / 128 : pixels * pixelBytes) > s.GetBytesLeft64())
        return LProcessResultFailed;
    job.bitsPerPixel = depth == 15 ? 16 : depth;
    LImageBuffer& image = *job.image;
    LArray<LPixelColour> row;
    if (!LImageLoadAllocate(image, alpha ? kLPFB8G8R8A8 : kLPFB8G8R8, width, height) ||
        !row.SetArrayCapacityLarge(uint64_t(width)))
        return LProcessResultFailed;
    // Bit 5 set means that the first row in the file is the top one, bit 4 that rows run from
    // right to left.
    const bool topDown = header.descriptor & 0x20, rightToLeft = header.descriptor & 0x10;
    // A packet may go on into the next row, as many writers let it.
    int packetLeft = 0;
    bool packetRun = false;
    // Holds the value of the current run, which is stored once and used for each of its pixels.
    uint32_t runPixel = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            if (encoded) {
                if (!packetLeft) {
                    uint8_t h;
                    if (!LImageStreamGetU8(s, h))
                        return LProcessResultFailed;
                    // The top bit marks a run and the other seven hold the length less one: 0x83
                    // is a run of 4 pixels, 0x03 is 4 raw pixels.
                    packetRun = h & 0x80;
                    packetLeft = (h & 0x7F) + 1;
                    if (packetRun && job.ReadPixel(kind, palette, count, runPixel) != LProcessResultDone)
                        return LProcessResultFailed;
                }
                --packetLeft;
                if (packetRun)
                    pixel = runPixel;
                else if (job.ReadPixel(kind, palette, count, pixel) != LProcessResultDone)
                    return LProcessResultFailed;
            } else if (job.ReadPixel(kind, palette, count, pixel) != LProcessResultDone) {
                return LProcessResultFailed;
            }
            row[rightToLeft ? width - 1 - x : x] = pixel;
        }
        // In a bottom-up file of 10 rows, the first row read goes to row 9.
        LImageLoadPutRow(image, topDown ? y : height - 1 - y, row.Get());
        pi.SetProgress(double(y + 1) / height);
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    return LProcessResultDone;
}

// --- WBMP --------------------------------------------------------------------

template <class S>
LProcessResult LProcessWBMPLoad<S>::ReadMultiByteInteger(unsigned int& value)
{
    if (!stream)
        return LProcessResultFailed;
    // Each byte carries seven bits, the highest group first, and a set top bit announces another
    // byte: 0x81 0x00 gives 1, shifted to 128, then | 0 = 128.
    value = 0;
    for (;;) {
        uint8_t b;
        if (!LImageStreamGetU8(*stream, b))
            return LProcessResultFailed;
        value |= b & 0x7F;
        if (!(b & 0x80))
            return LProcessResultDone;
        // A value that would lose its top bits is no size of this file.
        if (value > (0xFFFFFFFFu >> 7))
            return LProcessResultFailed;
        value <<= 7;
    }
}

// Accepts only type 0 with a fixed header byte whose top bit is clear. The header is then just
// those two fields, width and height, and the packed rows follow directly.
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessWBMPLoad<S>& job)
{
    LImageLoadSetDecodingStatus(pi, "WBMP");
    if (!job.stream || !job.image || !job.stream->IsOpen())
        return LProcessResultFailed;
    S& s = *job.stream;
    unsigned int type, width, height;
    uint8_t fixed;
    // Type 0 only; its fixed header has no extension headers.
    if (job.ReadMultiByteInteger(type) != LProcessResultDone || type != 0 || !LImageStreamGetU8(s, fixed) ||
        (fixed & 0x80) || job.ReadMultiByteInteger(width) != LProcessResultDone ||
        job.ReadMultiByteInteger(height) != LProcessResultDone)
        return LProcessResultFailed;
    // The image takes its sides as int, so larger values must be refused before the casts.
    if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return LProcessResultFailed;
    // Every row starts on a new byte: width 10 takes 2 bytes and leaves 6 bits unused.
    const uint64_t rowBytes = (uint64_t(width) + 7) / 8;
    // The rows are not compressed, so all their bytes must be present. With both sides below 2^31
    // the 64-bit product cannot overflow.
    if (rowBytes * height > s.GetBytesLeft64())
        return LProcessResultFailed;
    job.bitsPerPixel = 1;
    LImageBuffer& image = *job.image;
    LArray<unsigned char> bytes;
    LArray<LPixelColour> row;
    if (!LImageLoadAllocate(image, kLPFB8G8R8, int(width), int(height)) || !bytes.SetArrayCapacityLarge(rowBytes) ||
        !row.SetArrayCapacityLarge(width))
        return LProcessResultFailed;
    for (unsigned y = 0; y < height; ++y) {
        if (!LImageStreamGet(s, bytes.Get(), rowBytes))
            return LProcessResultFailed;
        // The leftmost pixel is the highest bit, and a set bit is white: x = 10 is bit 5 of byte
        // 1.
        for (unsigned x = 0; x < width; ++x)
            row[x] = (bytes[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : kLImageTGAOpaque;
        LImageLoadPutRow(image, int(y), row.Get());
        pi.SetProgress(double(y + 1) / height);
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    return LProcessResultDone;
}

// The template bodies are in this source file, so a stream type is usable elsewhere only if it is
// instantiated here. A new one needs its own line below.
#define LIMAGE_TGA_LOAD_FOR(S)                                                                                       \
    template struct LProcessTGALoad<S>;                                                                              \
    template struct LProcessWBMPLoad<S>;                                                                             \
    template LProcessResult Process<S>(LProcessInterface&, LProcessTGALoad<S>&);                                     \
    template LProcessResult Process<S>(LProcessInterface&, LProcessWBMPLoad<S>&);

LIMAGE_TGA_LOAD_FOR(LInputStreamFile)
LIMAGE_TGA_LOAD_FOR(LInputStreamBuffer)

#undef LIMAGE_TGA_LOAD_FOR
