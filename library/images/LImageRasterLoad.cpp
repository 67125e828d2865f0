/*
 * Decodes DIB/BMP, PCX, PNM and Sun raster streams into an LImageBuffer. For each format a job
 * structure holds the stream, the target image and any state carried between reads, and its
 * Process overload drives the work: header first, then checks of size and format, then the image
 * store, then the rows. Rows are built as 32-bit colours in a scratch array and handed to
 * LImageLoadPutRow. Streams are only read forwards, so palettes and masks must be consumed in file
 * order. A failure or stop after the store is made leaves an image with only some rows, or none,
 * written.
 */
#include "library/images/LImageRasterLoad.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "library/core/LStream.h"
#include "library/core/LVector.h"
#include "library/images/LImageStreamRead.h"

bool LImageLoadAllocate(LImageBuffer& image, pixelformat_t format, int width, int height, int resolutionX,
                        int resolutionY)
{
    // The old picture goes before the new size is checked, so a caller loses it even when the size
    // is refused.
    image.Destroy();
    if (width < 1 || height < 1)
        return false;
    LImageFormat shape(format, width, height);
    shape.SetResolution(resolutionX, resolutionY);
    return image.AllocateNewBuffer(shape);
}

// Stores one finished row, counted from the top of the picture. The array must hold at least as
// many colours as the image is wide, because the width is taken from the image and not from the
// caller. The iterator turns the 32-bit colours into the image's own pixel format.
void LImageLoadPutRow(LImageBuffer& image, int row, const LPixelColour* pixels)
{
    LImageIterator it(image, 0, row, image.GetWidthPixels(), 1, kLImageScanTopDown);
    it.Set(pixels, image.GetWidthPixels());
}

void LImageLoadSetDecodingStatus(LProcessInterface& pi, const char* name)
{
    // snprintf cuts a long name to fit the 64 bytes and still ends the text with a zero.
    char status[64];
    std::snprintf(status, sizeof status, "Decoding %s image", name);
    pi.SetStatus(status, 0);
}

namespace {

// Alpha sits in the top byte of a colour, followed by red, green and blue in the lowest byte, so
// or-ing this in makes a colour opaque.
constexpr LPixelColour kLImageRasterOpaque = 0xFF000000u;

// Copies v into blue, green and red; v must be 0 to 255 or it spills into the next channel. 0x80
// gives 0xFF808080.
inline LPixelColour LImageGrey(uint32_t v) { return kLImageRasterOpaque | v | v << 8 | v << 16; }

// One channel of a bit-field pixel widened to 8 bits; a mask of no bits
// gives def.
struct LImageMaskChannel {
    // The bits of the pixel that belong to this channel.
    uint32_t mask = 0;
    // Position of the lowest set bit of the mask.
    int shift = 0;
    // The channel's full-scale value once shifted down. 0 doubles as the sign that the channel is
    // absent, which Get relies on.
    uint32_t maximum = 0;

    // Derives shift and maximum from the mask: 0x03E0 has its lowest bit at 5, so shift is 5 and
    // maximum is 0x03E0 >> 5 = 31.
    void Init(uint32_t m)
    {
        mask = m;
        shift = 0;
        maximum = 0;
        // Without a set bit the search below would never end, so an empty mask leaves maximum at
        // 0.
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        maximum = m >> shift;
    }
    uint32_t Get(uint32_t pixel, uint32_t def) const
    {
        // Also the way out for a channel that was never initialised, and it keeps the division
        // below from dividing by zero.
        if (!maximum)
            return def;
        // Held in 64 bits because a mask may cover all 32 bits, and such a value times 255 does
        // not fit in 32. Adding half of maximum rounds to the nearest: a 5-bit 16 gives (4080 +
        // 15) / 31 = 132, and 31 gives 255.
        const uint64_t v = (pixel & mask) >> shift;
        return uint32_t((v * 255 + maximum / 2) / maximum);
    }
};

} // namespace

// --- DIB and BMP -------------------------------------------------------------

template <class S>
LProcessResult LProcessDIBLoad<S>::HeaderLoad(LCODEC_DIB_Header& header)
{
    // Reads the information header from the current position, so a BMP's file header must already
    // be consumed. On success the stream stands at the palette, or at the pixel data if there is
    // none.
    if (!stream)
        return LProcessResultFailed;
    S& s = *stream;
    // Starts from the defaults, since the shorter header forms do not set the masks, the
    // resolution or the compression.
    header = LCODEC_DIB_Header();
    if (!LImageStreamGetLE32(s, header.headerSize))
        return LProcessResultFailed;
    // The 12-byte core form has 16-bit unsigned sizes and no compression or colour count. Its
    // height can't be negative, so its rows always run bottom up.
    if (header.headerSize == 12) {
        uint16_t w, h;
        if (!LImageStreamGetLE16(s, w) || !LImageStreamGetLE16(s, h) || !LImageStreamGetLE16(s, header.planes) ||
            !LImageStreamGetLE16(s, header.bitCount))
            return LProcessResultFailed;
        header.width = w;
        header.height = h;
        // The core form always has a full palette: 4 bits a pixel mean 16 entries.
        header.coloursUsed = header.bitCount <= 8 ? 1u << header.bitCount : 0;
        return LProcessResultDone;
    }
    // Shorter forms would make the rest to skip negative.
    if (header.headerSize < 40)
        return LProcessResultFailed;
    uint32_t w, h, x, y;
    if (!LImageStreamGetLE32(s, w) || !LImageStreamGetLE32(s, h) || !LImageStreamGetLE16(s, header.planes) ||
        !LImageStreamGetLE16(s, header.bitCount) || !LImageStreamGetLE32(s, header.compression) ||
        !LImageStreamGetLE32(s, header.imageSize) || !LImageStreamGetLE32(s, x) || !LImageStreamGetLE32(s, y) ||
        !LImageStreamGetLE32(s, header.coloursUsed) || !LImageStreamGetLE32(s, header.coloursImportant))
        return LProcessResultFailed;
    // The sizes are signed in the file. A negative height is meaningful: it marks rows stored top
    // down.
    header.width = int32_t(w);
    header.height = int32_t(h);
    header.resolutionX = int32_t(x);
    header.resolutionY = int32_t(y);
    // A count of 0 stands for a full palette, so 8 bits a pixel give 256 entries. Without this the
    // palette bytes would be taken for pixels.
    if (header.coloursUsed == 0 && header.bitCount <= 8)
        header.coloursUsed = 1u << header.bitCount;
    // From 56 bytes on the four masks are part of the header itself, directly after the first 40
    // bytes. What follows them is skipped: a 124-byte header leaves 68 bytes.
    if (header.headerSize >= 56) {
        if (!LImageStreamGetLE32(s, header.redMask) || !LImageStreamGetLE32(s, header.greenMask) ||
            !LImageStreamGetLE32(s, header.blueMask) || !LImageStreamGetLE32(s, header.alphaMask) ||
            !LImageStreamSkip(s, header.headerSize - 56))
            return LProcessResultFailed;
    } else if (header.headerSize == 40 && header.compression == 3) {
        // With the 40-byte header the masks come after it and are not counted in headerSize. There
        // are three, so alphaMask keeps its default.
        if (!LImageStreamGetLE32(s, header.redMask) || !LImageStreamGetLE32(s, header.greenMask) ||
            !LImageStreamGetLE32(s, header.blueMask))
            return LProcessResultFailed;
    } else if (!LImageStreamSkip(s, header.headerSize - 40)) {
        return LProcessResultFailed;
    }
    return LProcessResultDone;
}

namespace {

// Run-length data (8 or 4 bits a pixel) into an index image of width x
// height bytes, file row 0 first. Pixels of a run past the end of its row
// are dropped (common writers pad rows so); 2 for pixels below the last
// row, a jump out of the image or data that ends before the end mark.
template <class S>
LProcessResult LImageDIBDecodeRLE(LProcessInterface& pi, S& s, bool four, int width, int height,
                                  unsigned char* indices)
{
    // The write position. Clipped runs and checked jumps keep x between 0 and width, so width - x
    // is never negative. y may go past the last row through end-of-line marks, so both branches
    // that write pixels test it first.
    int x = 0, y = 0;
    for (;;) {
        unsigned char pair[2];
        if (!LImageStreamGet(s, pair, 2))
            return LProcessResultFailed;
        if (pair[0]) {
            if (y >= height)
                return LProcessResultFailed;
            // Clips the run to its row: at x = 8 in a row of 10, a run of 5 writes 2 pixels and
            // leaves x at 10.
            const int n = pair[0] < width - x ? pair[0] : width - x;
            unsigned char* out = indices + uint64_t(y) * uint64_t(width) + x;
            // In 4-bit data the one byte holds two pixels that alternate, high half first: 0xAB
            // gives A, B, A, B.
            for (int i = 0; i < n; ++i)
                out[i] = four ? (i & 1 ? pair[1] & 0x0F : pair[1] >> 4) : pair[1];
            x += n;
            continue;
        }
        if (pair[1] == 0) { // end of line
            x = 0;
            ++y;
            pi.SetProgress(y < height ? double(y) / height : 1);
            // A stop is noticed only at an end-of-line mark.
            if (pi.IsToStop())
                return LProcessResultStopped;
        } else if (pair[1] == 1) { // end of bitmap
            return LProcessResultDone;
        } else if (pair[1] == 2) { // jump
            unsigned char d[2];
            // A jump may land exactly on the right edge or just below the last row, because
            // nothing is written here. A later run at the right edge is then clipped to nothing,
            // and one below the last row fails.
            if (!LImageStreamGet(s, d, 2) || d[0] > width - x || d[1] > height - y)
                return LProcessResultFailed;
            x += d[0];
            y += d[1];
        } else { // literal pixels, padded to a word
            // Two 4-bit pixels share a byte, rounded up: 5 pixels take 3 bytes, and the padding
            // below makes that 4.
            const int bytes = four ? (pair[1] + 1) / 2 : pair[1];
            // The longest literal is 255 bytes, which padding raises to 256.
            unsigned char literal[256];
            if (y >= height || !LImageStreamGet(s, literal, uint64_t((bytes + 1) & ~1)))
                return LProcessResultFailed;
            // Clipping affects only what is stored. The whole padded literal has been read
            // already, so the next pair is found where it should be.
            const int n = pair[1] < width - x ? pair[1] : width - x;
            unsigned char* out = indices + uint64_t(y) * uint64_t(width) + x;
            for (int i = 0; i < n; ++i)
                out[i] = four ? (i & 1 ? literal[i / 2] & 0x0F : literal[i / 2] >> 4) : literal[i];
            x += n;
        }
    }
}

} // namespace

// Loads a DIB, or a BMP when fileHeader is set. The order follows the file: file header,
// information header with its masks, palette, gap up to the pixel data, pixels. 32-bit pixels give
// an image with alpha and the other depths one without.
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessDIBLoad<S>& job)
{
    LImageLoadSetDecodingStatus(pi, job.fileHeader ? "BMP" : "DIB");
    if (!job.stream || !job.image || !job.stream->IsOpen())
        return LProcessResultFailed;
    S& s = *job.stream;
    // The data offset in the file header counts from the start of the BMP, which need not be the
    // start of the stream.
    const uint64_t start = s.Tell64();
    uint32_t dataOffset = 0;
    if (job.fileHeader) {
        unsigned char head[14];
        if (!LImageStreamGet(s, head, 14) || head[0] != 'B' || head[1] != 'M')
            return LProcessResultFailed;
        dataOffset = uint32_t(head[10]) | uint32_t(head[11]) << 8 | uint32_t(head[12]) << 16 | uint32_t(head[13]) << 24;
    }
    LCODEC_DIB_Header header;
    if (job.HeaderLoad(header) != LProcessResultDone)
        return LProcessResultFailed;
    const int bits = header.bitCount;
    const uint32_t compression = header.compression;
    // INT32_MIN has no positive counterpart in 32 bits, so negating it for a top-down image would
    // overflow.
    if (header.width < 1 || header.height == 0 || header.height == INT32_MIN)
        return LProcessResultFailed;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return LProcessResultFailed;
    const bool rle = compression == 1 || compression == 2;
    // Each run-length form fits one depth: 1 goes with 8 bits and 2 with 4 bits. Bit fields (3)
    // need 16 or 32 bits.
    if (!(compression == 0 || (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
          (compression == 3 && (bits == 16 || bits == 32))))
        return LProcessResultFailed;
    const int width = header.width;
    const bool topDown = header.height < 0;
    const int height = topDown ? -header.height : header.height;

    // The palette: 4 bytes an entry, 3 in the core form.
    LPixelColour palette[256];
    // Entries the file does not supply stay opaque black, so a pixel whose index lies beyond a
    // short palette still reads a defined colour.
    for (LPixelColour& entry : palette)
        entry = kLImageRasterOpaque;
    if (bits <= 8) {
        // Also keeps the reading below within the 256 entries of the array, as bits is at most 8
        // here.
        if (header.coloursUsed > (1u << bits))
            return LProcessResultFailed;
        const int entryBytes = header.headerSize == 12 ? 3 : 4;
        for (uint32_t i = 0; i < header.coloursUsed; ++i) {
            unsigned char e[4];
            if (!LImageStreamGet(s, e, uint64_t(entryBytes)))
                return LProcessResultFailed;
            // The file stores blue, green, red, which is the order of a colour's low bytes. The
            // fourth byte of the longer entry is not used.
            palette[i] = kLImageRasterOpaque | e[0] | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16;
        }
    }
    // With an offset of 0 the pixels are taken to follow directly.
    if (job.fileHeader && dataOffset) {
        // An offset that points back into the headers or the palette is refused, because the
        // stream is only moved forwards.
        const uint64_t here = s.Tell64(), at = start + dataOffset;
        if (at < here || !LImageStreamSkip(s, at - here))
            return LProcessResultFailed;
    }

    // A channel left without Init yields the default passed to Get. That is how 16-bit pixels get
    // alpha 255.
    LImageMaskChannel red, green, blue, alpha;
    if (bits == 16 || bits == 32) {
        uint32_t r = header.redMask, g = header.greenMask, b = header.blueMask;
        // Standard layouts for pixels without bit fields, or with masks that are all empty: five
        // bits a channel at 16 bits, eight at 32.
        if (compression != 3 || (!r && !g && !b)) {
            r = bits == 16 ? 0x7C00 : 0x00FF0000;
            g = bits == 16 ? 0x03E0 : 0x0000FF00;
            b = bits == 16 ? 0x001F : 0x000000FF;
        }
        red.Init(r);
        green.Init(g);
        blue.Init(b);
        // Uncompressed 32-bit pixels carry alpha in their fourth byte.
        if (bits == 32)
            alpha.Init(compression == 3 ? header.alphaMask : 0xFF000000u);
    }
    job.bitsPerPixel = bits;

    // Rows are padded to whole 32-bit words. Five pixels of 24 bits are 120 bits, and (120 + 31) /
    // 32 = 4 words, so 16 bytes are read for 15 of data.
    const uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    // The size claimed by the header is compared with what the stream still holds before any
    // memory is taken for it, so a short file with huge dimensions is turned away early.
    const uint64_t left = s.GetBytesLeft64();
    // A run of two bytes gives at most 255 pixels and a jump skips more,
    // so the bound on run-length data is a generous one.
    if (rle ? pixels / 65536 > left : rowBytes * uint64_t(height) > left)
        return LProcessResultFailed;
    LImageBuffer& image = *job.image;
    // A resolution that is negative in the file is stored as 0.
    if (!LImageLoadAllocate(image, bits == 32 ? kLPFB8G8R8A8 : kLPFB8G8R8, width, height,
                            header.resolutionX > 0 ? header.resolutionX : 0,
                            header.resolutionY > 0 ? header.resolutionY : 0))
        return LProcessResultFailed;
    LArray<LPixelColour> out;
    if (!out.SetArrayCapacityLarge(uint64_t(width)))
        return LProcessResultFailed;

    if (rle) {
        // Run-length data may jump about, so the whole index image is decoded first and coloured
        // afterwards.
        LArray<unsigned char> indices;
        if (!indices.SetArrayCapacityLarge(pixels))
            return LProcessResultFailed;
        // Pixels that a jump or an early end of line leaves out are never written by the decoder;
        // being zeroed, they show palette entry 0.
        std::memset(indices.Get(), 0, static_cast<size_t>(pixels));
        const LProcessResult result = LImageDIBDecodeRLE(pi, s, compression == 2, width, height, indices.Get());
        // A failed or stopped decode returns before a single row has reached the image.
        if (result != LProcessResultDone)
            return result;
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = indices.Get() + uint64_t(y) * uint64_t(width);
            for (int x = 0; x < width; ++x)
                out[x] = palette[row[x]];
            // File row 0 is the bottom of the picture unless the height was negative: with 10 rows
            // it goes to row 9.
            LImageLoadPutRow(image, topDown ? y : height - 1 - y, out.Get());
        }
        pi.SetProgress(1);
        return LProcessResultDone;
    }

    LArray<unsigned char> row;
    if (!row.SetArrayCapacityLarge(rowBytes))
        return LProcessResultFailed;
    // Gathers the alpha bits of all pixels, so after the loop 0 means that no pixel had any.
    uint32_t alphaSeen = 0;
    for (int y = 0; y < height; ++y) {
        if (!LImageStreamGet(s, row.Get(), rowBytes))
            return LProcessResultFailed;
        const unsigned char* p = row.Get();
        for (int x = 0; x < width; ++x) {
            switch (bits) {
            case 1:
                // The leftmost pixel is the highest bit: x = 0 shifts by 7, x = 7 by 0.
                out[x] = palette[(p[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                // An even x takes the high half of the byte and an odd x the low half.
                out[x] = palette[(p[x / 2] >> (x & 1 ? 0 : 4)) & 0x0F];
                break;
            case 8:
                out[x] = palette[p[x]];
                break;
            case 24:
                out[x] = kLImageRasterOpaque | p[3 * x] | uint32_t(p[3 * x + 1]) << 8 | uint32_t(p[3 * x + 2]) << 16;
                break;
            default: {
                const unsigned char* q = p + uint64_t(x) * (bits / 8);
                // Pixel words are little-endian, put together byte by byte so that neither
                // alignment nor the machine's byte order matters.
                const uint32_t v = bits == 16 ? uint32_t(q[0] | q[1] << 8)
                                              : uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 |
                                                    uint32_t(q[3]) << 24;
                // With bit fields but no alpha mask, alpha becomes 255 here. That also makes
                // alphaSeen nonzero, so the pass after the loop is not run for such files.
                out[x] = blue.Get(v, 0) | green.Get(v, 0) << 8 | red.Get(v, 0) << 16 | alpha.Get(v, 255) << 24;
                alphaSeen |= out[x] >> 24;
            }
            }
        }
        LImageLoadPutRow(image, topDown ? y : height - 1 - y, out.Get());
        pi.SetProgress(double(y + 1) / height);
        // Tested after the last row too, so a late request gives the stopped result although all
        // rows are in place.
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    // Many writers leave the fourth byte 0 without meaning it as alpha: a
    // file with no alpha at all is opaque.
    if (bits == 32 && !alphaSeen)
        for (int y = 0; y < height; ++y) {
            // Written straight into the store: a 32-bit source was allocated as B8G8R8A8, whose
            // fourth byte is alpha. The row step is the buffer's own width in bytes.
            unsigned char* p = image.GetData() + uint64_t(y) * image.GetWidthBytes();
            for (int x = 0; x < width; ++x)
                p[4 * x + 3] = 255;
        }
    return LProcessResultDone;
}

// --- PCX ---------------------------------------------------------------------

template <class S>
LProcessResult LProcessPCXLoad<S>::HeaderLoad(LCODEC_PCX_Header& header)
{
    // Reads the fields in file order through one chain of conditions that ends at the first failed
    // read. The fields take 68 bytes and the skip of 60 completes the fixed 128, leaving the
    // stream at the pixel data.
    if (!stream)
        return LProcessResultFailed;
    S& s = *stream;
    // The 16-colour palette and the reserved byte are kept in the record
    // as they go by: the multi-plane forms index that palette.
    const bool ok = LImageStreamGetU8(s, header.manufacturer) && LImageStreamGetU8(s, header.version) &&
                    LImageStreamGetU8(s, header.encoding) && LImageStreamGetU8(s, header.bitsPerPixel) &&
                    LImageStreamGetLE16(s, header.xMin) && LImageStreamGetLE16(s, header.yMin) &&
                    LImageStreamGetLE16(s, header.xMax) && LImageStreamGetLE16(s, header.yMax) &&
                    LImageStreamGetLE16(s, header.dpiX) && LImageStreamGetLE16(s, header.dpiY) &&
                    LImageStreamGet(s, header.palette16, sizeof header.palette16) &&
                    LImageStreamGetU8(s, header.reserved) && LImageStreamGetU8(s, header.planes) &&
                    LImageStreamGetLE16(s, header.bytesPerLine) && LImageStreamSkip(s, 60);
    return ok ? LProcessResultDone : LProcessResultFailed;
}

namespace {

// Plane lines of PCX data; a run may go on into the next line.
template <class S>
struct LImagePCXLineReader {
    // Must outlive the reader, which only refers to it.
    S& s;
    bool encoded;
    // Repeats of value still owed. It lives in the structure and not in Read, since a run may have
    // to be finished by the next call.
    unsigned count = 0;
    unsigned char value = 0;

    // Fills exactly length bytes or returns false when the stream ends first. Data that is not
    // encoded is read straight through.
    bool Read(unsigned char* line, uint64_t length)
    {
        if (!encoded)
            return LImageStreamGet(s, line, length);
        // The index advances only where bytes are written; a pass that merely picks up a run's
        // count and value leaves it as it is.
        for (uint64_t i = 0; i < length;) {
            if (count) {
                // Pays out what fits in this line and keeps the rest: a run of 10 with 4 bytes of
                // room writes 4 and leaves count at 6.
                const uint64_t n = count < length - i ? count : length - i;
                std::memset(line + i, value, static_cast<size_t>(n));
                i += n;
                count -= unsigned(n);
                continue;
            }
            unsigned char b;
            if (!LImageStreamGetU8(s, b))
                return false;
            // Two high bits mark a run with its length in the low six: C5 07 gives five bytes of
            // 07. Any other byte stands for itself. A length of 0 consumes its value byte and
            // writes nothing.
            if ((b & 0xC0) == 0xC0) {
                count = b & 0x3F;
                if (!LImageStreamGetU8(s, value))
                    return false;
            } else {
                line[i++] = b;
            }
        }
        return true;
    }
};

// An inch is 0.0254 metres; the half rounds to the nearest: 300 gives 11811, and 0 stays 0.
int LImagePCXPixelsPerMetre(int dpi) { return int(dpi / 0.0254 + 0.5); }

} // namespace

// Loads a PCX image. One plane of 8 bits refers to a palette at the end of the file, so its
// indices are collected first and coloured last. The other layouts become finished rows as they
// are read.
template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPCXLoad<S>& job)
{
    LImageLoadSetDecodingStatus(pi, "PCX");
    if (!job.stream || !job.image || !job.stream->IsOpen())
        return LProcessResultFailed;
    S& s = *job.stream;
    LCODEC_PCX_Header header;
    if (job.HeaderLoad(header) != LProcessResultDone)
        return LProcessResultFailed;
    const int bits = header.bitsPerPixel, planes = header.planes;
    if (header.manufacturer != 10 || header.encoding > 1 || header.xMax < header.xMin || header.yMax < header.yMin)
        return LProcessResultFailed;
    // The supported layouts: 8 bits with one plane (indexed), three (colour) or four (colour and
    // alpha), and 1 bit with one to four planes.
    if (!(bits == 8 && (planes == 1 || planes == 3 || planes == 4)) && !(bits == 1 && planes >= 1 && planes <= 4))
        return LProcessResultFailed;
    // The corners are both inclusive, so 0 to 639 is a width of 640.
    const int width = header.xMax - header.xMin + 1, height = header.yMax - header.yMin + 1;
    const uint64_t lineBytes = header.bytesPerLine;
    // A line may be longer than the pixels need, and the surplus is ignored. A shorter one would
    // make the pixel loops read beyond their plane.
    if (lineBytes < (uint64_t(width) * bits + 7) / 8)
        return LProcessResultFailed;
    // Two bytes of a run give at most 63.
    const uint64_t total = lineBytes * uint64_t(planes) * uint64_t(height);
    if ((header.encoding ? total / 63 : total) > s.GetBytesLeft64())
        return LProcessResultFailed;
    job.bitsPerPixel = bits * planes;
    LImageBuffer& image = *job.image;
    // Only four planes of 8 bits carry alpha.
    if (!LImageLoadAllocate(image, planes == 4 && bits == 8 ? kLPFB8G8R8A8 : kLPFB8G8R8, width, height,
                            LImagePCXPixelsPerMetre(header.dpiX), LImagePCXPixelsPerMetre(header.dpiY)))
        return LProcessResultFailed;

    LArray<unsigned char> lines;
    LArray<LPixelColour> out;
    const bool indexed = bits == 8 && planes == 1;
    LArray<unsigned char> indices;
    if (!lines.SetArrayCapacityLarge(lineBytes * uint64_t(planes)) || !out.SetArrayCapacityLarge(uint64_t(width)) ||
        (indexed && !indices.SetArrayCapacityLarge(uint64_t(width) * uint64_t(height))))
        return LProcessResultFailed;
    // One reader serves the whole image, so an unfinished run carries over from plane to plane and
    // from row to row.
    LImagePCXLineReader<S> reader{s, header.encoding == 1};
    for (int y = 0; y < height; ++y) {
        // The planes of a row follow one another in the file and are laid out the same way here,
        // plane p beginning at p * lineBytes.
        for (int p = 0; p < planes; ++p)
            if (!reader.Read(lines.Get() + uint64_t(p) * lineBytes, lineBytes))
                return LProcessResultFailed;
        const unsigned char* l = lines.Get();
        if (indexed) {
            // Copies only the visible pixels, so the padding of the line does not get into the
            // index image.
            std::memcpy(indices.Get() + uint64_t(y) * uint64_t(width), l, static_cast<size_t>(width));
        } else {
            for (int x = 0; x < width; ++x) {
                if (bits == 8) {
                    // The planes are red, green, blue and, if there is a fourth, alpha.
                    const uint32_t a = planes == 4 ? l[3 * lineBytes + x] : 255;
                    out[x] = a << 24 | uint32_t(l[x]) << 16 | uint32_t(l[lineBytes + x]) << 8 | l[2 * lineBytes + x];
                } else if (planes == 1) {
                    // A set bit is white, the opposite of the PNM and Sun raster bitmaps.
                    out[x] = (l[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : kLImageRasterOpaque;
                } else {
                    int index = 0;
                    // Plane p supplies bit p of the index: bits 1, 0, 1 from planes 0, 1, 2 give
                    // 5, whose colour starts at byte 15 of the palette.
                    for (int p = 0; p < planes; ++p)
                        index |= ((l[p * lineBytes + x / 8] >> (7 - x % 8)) & 1) << p;
                    const uint8_t* e = header.palette16 + 3 * index;
                    out[x] = kLImageRasterOpaque | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
                }
            }
            LImageLoadPutRow(image, y, out.Get());
        }
        pi.SetProgress(double(y + 1) / height);
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    if (indexed) {
        // The 256-colour palette closes the file: a 12 and 768 bytes.
        const uint64_t left = s.GetBytesLeft64();
        unsigned char table[769];
        // Steps over whatever lies between the pixels and the last 769 bytes. The length test
        // comes first, as the subtraction would wrap round for a shorter rest.
        if (left < 769 || !LImageStreamSkip(s, left - 769) || !LImageStreamGet(s, table, 769) || table[0] != 12)
            return LProcessResultFailed;
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = indices.Get() + uint64_t(y) * uint64_t(width);
            for (int x = 0; x < width; ++x) {
                // The 1 passes over the marker byte; three bytes of red, green and blue follow for
                // each index.
                const unsigned char* e = table + 1 + 3 * row[x];
                out[x] = kLImageRasterOpaque | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
            }
            LImageLoadPutRow(image, y, out.Get());
        }
    }
    return LProcessResultDone;
}

// --- PNM ---------------------------------------------------------------------

template <class S>
bool LProcessPNMLoad<S>::GetByte(unsigned char& byte)
{
    // Gives back a byte held by PeekByte before touching the stream. peeked is -1 when nothing is
    // held, so 0 remains a valid byte.
    if (peeked >= 0) {
        byte = static_cast<unsigned char>(peeked);
        peeked = -1;
        return true;
    }
    return stream && LImageStreamGetU8(*stream, byte);
}

template <class S>
bool LProcessPNMLoad<S>::PeekByte(unsigned char& byte)
{
    // Reads from the stream only when no byte is held. Repeated peeks therefore return the same
    // byte until GetByte or GetBytes takes it.
    if (peeked < 0) {
        if (!stream || !LImageStreamGetU8(*stream, byte))
            return false;
        peeked = byte;
    }
    byte = static_cast<unsigned char>(peeked);
    return true;
}

template <class S>
uint64_t LProcessPNMLoad<S>::GetBytes(unsigned char* data, uint64_t n)
{
    // Delivers the held byte first, so block reads continue exactly where the byte reads left off.
    // The result may be smaller than n, and callers compare it with what they asked for.
    uint64_t got = 0;
    if (n && peeked >= 0) {
        data[got++] = static_cast<unsigned char>(peeked);
        peeked = -1;
    }
    if (got < n && stream && stream->IsOpen())
        got += stream->Read(data + got, n - got);
    return got;
}

template <class S>
bool LProcessPNMLoad<S>::ReadFileType(LPNM_FileType& type)
{
    unsigned char p, digit;
    if (!GetByte(p) || p != 'P' || !GetByte(digit) || digit < '1' || digit > '6')
        return false;
    // '1' to '6' become 0 to 5. Process relies on this order: the remainder by 3 is the kind of
    // image, and 3 or more means raw data.
    type = digit - '1';
    return true;
}

template <class S>
bool LProcessPNMLoad<S>::SkipWhitespaceOrComment()
{
    for (unsigned char c; PeekByte(c);) {
        // A comment runs up to and including its line feed; a comment cut off by the end of the
        // data gives false.
        if (c == '#') {
            do
                if (!GetByte(c))
                    return false;
            while (c != '\n');
        } else if (c <= 32) {
            // Control characters count as whitespace too. The byte was only peeked at, so it has
            // to be taken here for the loop to move on.
            GetByte(c);
        } else {
            return true;
        }
    }
    return true;
}

template <class S>
bool LProcessPNMLoad<S>::ReadNumberASCII(int& value)
{
    // Held at INT_MAX rather than let run over: the sizes that follow are
    // refused by what the file really holds.
    int64_t v = 0;
    // Tells a number of 0 apart from no digits at all, which is a failure.
    bool any = false;
    // The first byte that is no digit is only peeked at and stays for the next call.
    // SkipSingleWhitespace depends on that to take the separator before raw data. Signs are not
    // accepted.
    for (unsigned char c; PeekByte(c) && c >= '0' && c <= '9';) {
        GetByte(c);
        v = v * 10 + (c - '0');
        // Clamped after each digit, so the 64-bit product never comes near its limit however many
        // digits follow.
        if (v > INT_MAX)
            v = INT_MAX;
        any = true;
    }
    value = int(v);
    return any;
}

template <class S>
bool LProcessPNMLoad<S>::SkipSingleWhitespace()
{
    unsigned char c;
    // Takes exactly one byte. Raw pixel data begins right after it and may itself start with
    // values of 32 or less, which a longer skip would swallow.
    return GetByte(c) && c <= 32;
}

namespace {

inline uint32_t LImagePNMScale(int64_t v, int maximum)
{
    // Maps 0 to maximum onto 0 to 255, rounding down: 100 of 200 gives 127. Samples above the
    // maximum are held at 255. The maximum must be at least 1, which the readers check beforehand.
    const int64_t scaled = v * 255 / maximum;
    return scaled > 255 ? 255 : uint32_t(scaled);
}

// Progress every ceil(height / 100) rows, with a stop test before each.
struct LImagePNMRowProgress {
    LProcessInterface& pi;
    // Must be at least 1, or step becomes 0 and Row divides by it. It also has to stay declared
    // before step, whose initial value is computed from it.
    int height;
    int step = (height + 99) / 100;
    double done = 0;

    // False when asked to stop.
    bool Row(int y)
    {
        // With 250 rows step is 3, so rows 2, 5, 8 and so on report, each adding 3 / 250. The last
        // report may fall short of 1, which is why the readers set 1 themselves at the end.
        if ((y + 1) % step)
            return true;
        if (pi.IsToStop())
            return false;
        done += double(step) / height;
        pi.SetProgress(done > 1 ? 1 : done);
        return true;
    }
};

} // namespace

template <class S>
LProcessResult LProcessPNMLoad<S>::ReadPixelsPBMASCII(LProcessInterface& pi, LImageBuffer& image)
{
    pi.SetProgress(0);
    if (pi.IsToStop())
        return LProcessResultStopped;
    const int width = image.GetWidthPixels(), height = image.GetHeightPixels();
    LArray<LPixelColour> row;
    if (!row.SetArrayCapacityLarge(uint64_t(width)))
        return LProcessResultFailed;
    LImagePNMRowProgress progress{pi, height};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // One character is one pixel, so digits need no space between them: 0110 is four
            // pixels. The first must already be next in the stream, as whitespace is skipped only
            // after a pixel.
            unsigned char c;
            if (!GetByte(c))
                return LProcessResultFailed;
            if (c != '0' && c != '1')
                return LProcessResultFailed;
            // In a bitmap 0 is white and 1 is black.
            row[x] = c == '0' ? 0xFFFFFFFFu : kLImageRasterOpaque;
            const bool more = SkipWhitespaceOrComment();
            if (!more && (x + 1 < width || y + 1 < height))
                return LProcessResultFailed;
        }
        LImageLoadPutRow(image, y, row.Get());
        if (!progress.Row(y))
            return LProcessResultStopped;
    }
    pi.SetProgress(1);
    return LProcessResultDone;
}

template <class S>
LProcessResult LProcessPNMLoad<S>::ReadPixelsASCII(LProcessInterface& pi, LImageBuffer& image, int maximum, int samples)
{
    pi.SetProgress(0);
    if (pi.IsToStop())
        return LProcessResultStopped;
    // Guards the division in LImagePNMScale.
    if (maximum < 1)
        return LProcessResultFailed;
    const int width = image.GetWidthPixels(), height = image.GetHeightPixels();
    LArray<LPixelColour> row;
    if (!row.SetArrayCapacityLarge(uint64_t(width)))
        return LProcessResultFailed;
    LImagePNMRowProgress progress{pi, height};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Room for red, green and blue; samples must be 1 or 3.
            uint32_t v[3];
            for (int k = 0; k < samples; ++k) {
                int n;
                // Expects the stream to stand on a digit. Process sees to that for the first
                // sample, and the skip after each sample does it for the next.
                if (!ReadNumberASCII(n))
                    return LProcessResultFailed;
                v[k] = LImagePNMScale(n, maximum);
                const bool more = SkipWhitespaceOrComment();
                if (!more && (k + 1 < samples || x + 1 < width || y + 1 < height))
                    return LProcessResultFailed;
            }
            row[x] = samples == 1 ? LImageGrey(v[0]) : kLImageRasterOpaque | v[0] << 16 | v[1] << 8 | v[2];
        }
        LImageLoadPutRow(image, y, row.Get());
        if (!progress.Row(y))
            return LProcessResultStopped;
    }
    pi.SetProgress(1);
    return LProcessResultDone;
}

template <class S>
LProcessResult LProcessPNMLoad<S>::ReadPixelsPGMASCII(LProcessInterface& pi, LImageBuffer& image, int maximum)
{
    return ReadPixelsASCII(pi, image, maximum, 1);
}

template <class S>
LProcessResult LProcessPNMLoad<S>::ReadPixelsPPMASCII(LProcessInterface& pi, LImageBuffer& image, int maximum)
{
    return ReadPixelsASCII(pi, image, maximum, 3);
}

template <class S>
LProcessResult LProcessPNMLoad<S>::ReadPixelsPBMRaw(LProcessInterface& pi, LImageBuffer& image)
{
    pi.SetProgress(0);
    if (pi.IsToStop())
        return LProcessResultStopped;
    const int width = image.GetWidthPixels(), height = image.GetHeightPixels();
    // Each row starts on a new byte: 10 pixels take 2 bytes and the last 6 bits are unused.
    const uint64_t rowBytes = (uint64_t(width) + 7) / 8;
    LArray<unsigned char> bytes;
    LArray<LPixelColour> row;
    if (!bytes.SetArrayCapacityLarge(rowBytes) || !row.SetArrayCapacityLarge(uint64_t(width)))
        return LProcessResultFailed;
    // Both are fractions of the whole image. A report and a stop test come only once a hundredth
    // has been gained since the last one.
    double progress = 0, reported = 0;
    for (int y = 0; y < height; ++y) {
        if (GetBytes(bytes.Get(), rowBytes) != rowBytes)
            return LProcessResultFailed;
        // The highest bit is the leftmost pixel, and a set bit is black.
        for (int x = 0; x < width; ++x)
            row[x] = (bytes[uint64_t(x) / 8] >> (7 - x % 8)) & 1 ? kLImageRasterOpaque : 0xFFFFFFFFu;
        LImageLoadPutRow(image, y, row.Get());
        progress += 1.0 / height;
        if (progress - reported >= 0.01) {
            if (pi.IsToStop())
                return LProcessResultStopped;
            pi.SetProgress(progress > 1 ? 1 : progress);
            reported = progress;
        }
    }
    return LProcessResultDone;
}

template <class S>
LProcessResult LProcessPNMLoad<S>::ReadPixelsRaw(LProcessInterface& pi, LImageBuffer& image, int maximum, int samples,
                                                 int bytes)
{
    pi.SetProgress(0);
    if (pi.IsToStop())
        return LProcessResultStopped;
    if (maximum < 1)
        return LProcessResultFailed;
    const int width = image.GetWidthPixels(), height = image.GetHeightPixels();
    // Rows of raw samples have no padding.
    const uint64_t rowBytes = uint64_t(width) * uint64_t(samples) * uint64_t(bytes);
    LArray<unsigned char> data;
    LArray<LPixelColour> row;
    if (!data.SetArrayCapacityLarge(rowBytes) || !row.SetArrayCapacityLarge(uint64_t(width)))
        return LProcessResultFailed;
    LImagePNMRowProgress progress{pi, height};
    for (int y = 0; y < height; ++y) {
        if (GetBytes(data.Get(), rowBytes) != rowBytes)
            return LProcessResultFailed;
        const unsigned char* p = data.Get();
        for (int x = 0; x < width; ++x) {
            uint32_t v[3];
            // Two-byte samples have their high byte first: 80 00 is 32768, which with a maximum of
            // 65535 scales to 127. p runs on through the row, a sample at a time.
            for (int k = 0; k < samples; ++k, p += bytes)
                v[k] = LImagePNMScale(bytes == 2 ? (p[0] << 8 | p[1]) : p[0], maximum);
            row[x] = samples == 1 ? LImageGrey(v[0]) : kLImageRasterOpaque | v[0] << 16 | v[1] << 8 | v[2];
        }
        LImageLoadPutRow(image, y, row.Get());
        if (!progress.Row(y))
            return LProcessResultStopped;
    }
    pi.SetProgress(1);
    return LProcessResultDone;
}

template <class S>
LProcessResult LProcessPNMLoad<S>::ReadPixelsPGMRaw8bpp(LProcessInterface& pi, LImageBuffer& image, int maximum)
{
    return ReadPixelsRaw(pi, image, maximum, 1, 1);
}

template <class S>
LProcessResult LProcessPNMLoad<S>::ReadPixelsPGMRaw16bpp(LProcessInterface& pi, LImageBuffer& image, int maximum)
{
    return ReadPixelsRaw(pi, image, maximum, 1, 2);
}

template <class S>
LProcessResult LProcessPNMLoad<S>::ReadPixelsPPMRaw24bpp(LProcessInterface& pi, LImageBuffer& image, int maximum)
{
    return ReadPixelsRaw(pi, image, maximum, 3, 1);
}

template <class S>
LProcessResult LProcessPNMLoad<S>::ReadPixelsPPMRaw48bpp(LProcessInterface& pi, LImageBuffer& image, int maximum)
{
    return ReadPixelsRaw(pi, image, maximum, 3, 2);
}

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPNMLoad<S>& job)
{
    LImageLoadSetDecodingStatus(pi, "PNM");
    if (!job.stream || !job.image || !job.stream->IsOpen())
        return LProcessResultFailed;
    // A job that is used again must not begin with a byte held from an earlier stream.
    job.peeked = -1;
    LPNM_FileType type;
    // Bitmaps have no maximum in their header. The initial 1 lets them pass the range test below
    // and makes bytes 1.
    int width = 0, height = 0, maximum = 1;
    if (!job.ReadFileType(type) || !job.SkipWhitespaceOrComment() || !job.ReadNumberASCII(width) ||
        !job.SkipWhitespaceOrComment() || !job.ReadNumberASCII(height))
        return LProcessResultFailed;
    // P5 is type 4: kind 1, a greymap, and raw.
    const int kind = type % 3; // 0 bitmap, 1 greymap, 2 pixmap
    const bool raw = type >= 3;
    if (kind != 0 && (!job.SkipWhitespaceOrComment() || !job.ReadNumberASCII(maximum)))
        return LProcessResultFailed;
    // A maximum of 0 would divide by zero; more than 16 bits is no anymap.
    if (width < 1 || height < 1 || maximum < 1 || maximum > 65535)
        return LProcessResultFailed;
    // Text data may have further whitespace or comments before the first sample; raw data has a
    // single separator.
    if (raw ? !job.SkipSingleWhitespace() : !job.SkipWhitespaceOrComment())
        return LProcessResultFailed;
    // A maximum above 255 needs two bytes a sample in the raw forms.
    const int samples = kind == 2 ? 3 : 1, bytes = maximum > 255 ? 2 : 1;
    // Every sample takes at least one byte of text, or its bytes of data.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    const uint64_t need = !raw ? pixels * samples
                               : kind == 0 ? (uint64_t(width) + 7) / 8 * uint64_t(height) : pixels * samples * bytes;
    // A held byte has already left the stream but still belongs to the data, so it is counted in.
    // In the text forms this is the first sample's first character.
    if (need > job.stream->GetBytesLeft64() + (job.peeked >= 0 ? 1 : 0))
        return LProcessResultFailed;
    job.bitsPerPixel = kind == 0 ? 1 : 8 * bytes * samples;
    LImageBuffer& image = *job.image;
    if (!LImageLoadAllocate(image, kLPFB8G8R8, width, height))
        return LProcessResultFailed;
    switch (type) {
    case 0:
        return job.ReadPixelsPBMASCII(pi, image);
    case 1:
        return job.ReadPixelsPGMASCII(pi, image, maximum);
    case 2:
        return job.ReadPixelsPPMASCII(pi, image, maximum);
    case 3:
        return job.ReadPixelsPBMRaw(pi, image);
    case 4:
        // The sample size follows from the maximum alone, so the same file type leads to either
        // reader.
        return bytes == 2 ? job.ReadPixelsPGMRaw16bpp(pi, image, maximum) : job.ReadPixelsPGMRaw8bpp(pi, image, maximum);
    default:
        return bytes == 2 ? job.ReadPixelsPPMRaw48bpp(pi, image, maximum) : job.ReadPixelsPPMRaw24bpp(pi, image, maximum);
    }
}

// --- Sun raster --------------------------------------------------------------

template <class S>
LProcessResult LProcessRASLoad<S>::HeaderLoad(LCODEC_RAS_Header& header)
{
    // Eight 32-bit words, high byte first, in file order. The stream is left at the colour map.
    if (!stream)
        return LProcessResultFailed;
    S& s = *stream;
    const bool ok = LImageStreamGetBE32(s, header.magic) && LImageStreamGetBE32(s, header.width) &&
                    LImageStreamGetBE32(s, header.height) && LImageStreamGetBE32(s, header.depth) &&
                    LImageStreamGetBE32(s, header.length) && LImageStreamGetBE32(s, header.type) &&
                    LImageStreamGetBE32(s, header.mapType) && LImageStreamGetBE32(s, header.mapLength);
    return ok ? LProcessResultDone : LProcessResultFailed;
}

template <class S>
bool LProcessRASLoad<S>::ReadScanLineData(int type, unsigned char* line, unsigned long length)
{
    if (!stream)
        return false;
    // Types 0, 1 and 3 hold plain bytes. Type 3 differs only in its colour order, which Process
    // deals with.
    if (type == 0 || type == 1 || type == 3)
        return LImageStreamGet(*stream, line, length);
    if (type == 2)
        return ReadLineRLEData(line, length);
    return false;
}

template <class S>
bool LProcessRASLoad<S>::ReadLineRLEData(unsigned char* line, unsigned long length)
{
    if (!stream)
        return false;
    // Loop rule: i bytes of the line are done, and carriedRepeats copies of carriedValue are still
    // owed. Both belong to the job, so a run that crosses the end of a line goes on in the next
    // call, and Process must clear the count before the first line.
    unsigned long i = 0;
    for (;;) {
        const unsigned long n = carriedRepeats < length - i ? carriedRepeats : length - i;
        std::memset(line + i, carriedValue, n);
        i += n;
        carriedRepeats -= n;
        // When owed repeats alone fill the line, no further byte may be read, since it belongs to
        // the next line.
        if (i == length)
            return true;
        unsigned char b;
        if (!LImageStreamGetU8(*stream, b))
            return false;
        // 0x80 introduces a run and any other byte stands for itself. 80 00 is a single 0x80, and
        // 80 04 07 is five bytes of 07.
        if (b != 0x80) {
            line[i++] = b;
        } else {
            unsigned char count;
            if (!LImageStreamGetU8(*stream, count))
                return false;
            if (count == 0) {
                line[i++] = 0x80;
            } else {
                if (!LImageStreamGetU8(*stream, carriedValue))
                    return false;
                // The stored count is one less than the length. Nothing is written here; the next
                // pass of the loop pays the run out.
                carriedRepeats = count + 1ul;
            }
        }
        if (i == length)
            return true;
    }
}

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessRASLoad<S>& job)
{
    LImageLoadSetDecodingStatus(pi, "RAS");
    if (!job.stream || !job.image || !job.stream->IsOpen())
        return LProcessResultFailed;
    S& s = *job.stream;
    LCODEC_RAS_Header header;
    if (job.HeaderLoad(header) != LProcessResultDone || header.magic != 0x59A66A95)
        return LProcessResultFailed;
    const uint32_t depth = header.depth, type = header.type;
    // Sizes are unsigned in the file, so those beyond INT_MAX are refused before the conversion to
    // int would turn them negative.
    if (header.width < 1 || header.width > INT_MAX || header.height < 1 || header.height > INT_MAX ||
        (depth != 1 && depth != 8 && depth != 24 && depth != 32) || type > 3 || header.mapType > 2)
        return LProcessResultFailed;
    const int width = int(header.width), height = int(header.height);
    // A colour map of three planes (red, green, blue) for the indexed depths.
    LPixelColour palette[256];
    bool mapped = false;
    if (header.mapType == 1 && depth <= 8 && header.mapLength) {
        const uint32_t entries = header.mapLength / 3;
        unsigned char map[768];
        // The entry count is tested before the read: at most 256 entries of 3 bytes fit the 768
        // bytes of map.
        if (header.mapLength % 3 || entries > (1u << depth) || !LImageStreamGet(s, map, header.mapLength))
            return LProcessResultFailed;
        // The map holds all reds, then all greens, then all blues. With 2 entries, colour 1 is
        // made of bytes 1, 3 and 5. Missing entries are opaque black, so all 256 indices are
        // defined.
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = i < entries ? kLImageRasterOpaque | uint32_t(map[i]) << 16 | uint32_t(map[entries + i]) << 8 |
                                           map[2 * entries + i]
                                     : kLImageRasterOpaque;
        mapped = true;
    } else if (!LImageStreamSkip(s, header.mapLength)) {
        return LProcessResultFailed;
    }
    // Lines are padded to 16 bits: 3 pixels of 24 bits are 72 bits, which makes 5 words or 10
    // bytes.
    const uint64_t lineBytes = (uint64_t(width) * depth + 15) / 16 * 2;
    // Three bytes of a run give at most 256 (the bound leaves room).
    const uint64_t total = lineBytes * uint64_t(height);
    if ((type == 2 ? total / 128 : total) > s.GetBytesLeft64())
        return LProcessResultFailed;
    job.bitsPerPixel = int(depth);
    // Repeats left from an earlier load would otherwise be written at the start of this image.
    job.carriedRepeats = 0;
    LImageBuffer& image = *job.image;
    LArray<unsigned char> line;
    LArray<LPixelColour> out;
    if (!LImageLoadAllocate(image, kLPFB8G8R8, width, height) || !line.SetArrayCapacityLarge(lineBytes) ||
        !out.SetArrayCapacityLarge(uint64_t(width)))
        return LProcessResultFailed;
    const bool rgb = type == 3;
    for (int y = 0; y < height; ++y) {
        if (!job.ReadScanLineData(int(type), line.Get(), static_cast<unsigned long>(lineBytes)))
            return LProcessResultFailed;
        const unsigned char* p = line.Get();
        for (int x = 0; x < width; ++x) {
            switch (depth) {
            case 1: {
                const int bit = (p[x / 8] >> (7 - x % 8)) & 1;
                // Without a map a set bit is black and a clear one white.
                out[x] = mapped ? palette[bit] : bit ? kLImageRasterOpaque : 0xFFFFFFFFu;
                break;
            }
            case 8:
                out[x] = mapped ? palette[p[x]] : LImageGrey(p[x]);
                break;
            default: {
                // A 32-bit pixel has its unused byte in front, so the colours start one byte in.
                const unsigned char* q = p + uint64_t(x) * (depth / 8) + (depth == 32 ? 1 : 0);
                // Type 3 stores red first, the other types blue first.
                out[x] = rgb ? kLImageRasterOpaque | uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2]
                             : kLImageRasterOpaque | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
            }
            }
        }
        LImageLoadPutRow(image, y, out.Get());
        pi.SetProgress(double(y + 1) / height);
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    return LProcessResultDone;
}

// The template bodies exist only in this source file, so other sources can link only against the
// stream types instantiated here. A further stream type needs its own line below, and a new loader
// needs its lines in the macro.
#define LIMAGE_RASTER_LOAD_FOR(S)                                                                                    \
    template struct LProcessDIBLoad<S>;                                                                              \
    template struct LProcessPCXLoad<S>;                                                                              \
    template struct LProcessPNMLoad<S>;                                                                              \
    template struct LProcessRASLoad<S>;                                                                              \
    template LProcessResult Process<S>(LProcessInterface&, LProcessDIBLoad<S>&);                                     \
    template LProcessResult Process<S>(LProcessInterface&, LProcessPCXLoad<S>&);                                     \
    template LProcessResult Process<S>(LProcessInterface&, LProcessPNMLoad<S>&);                                     \
    template LProcessResult Process<S>(LProcessInterface&, LProcessRASLoad<S>&);

LIMAGE_RASTER_LOAD_FOR(LInputStreamFile)
LIMAGE_RASTER_LOAD_FOR(LInputStreamBuffer)

#undef LIMAGE_RASTER_LOAD_FOR
