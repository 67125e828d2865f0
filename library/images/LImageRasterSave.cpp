/*
 * Writes an image to an output stream as a BMP, a bare DIB, a PCX, a portable anymap or a Sun
 * raster file. Each Process overload checks the job's image and stream, writes a header, then puts
 * the pixels out one row at a time through a row buffer. The BMP job writes its own short header
 * and hands the rest to the DIB job, which reports its palette count back. Those two go back to
 * fill in sizes once the data is written, so they need a stream that can seek; the others know
 * their header values beforehand. A failed or stopped job leaves what it had already written in
 * the stream.
 */
#include "library/images/LImageRasterSave.h"

#include <cstdio>
#include <cstring>

#include "library/core/LStream.h"
#include "library/images/LImageStreamWrite.h"

namespace {

void LImageRasterSetEncodingStatus(LProcessInterface& pi, const char* format)
{
    // A format name too long for the buffer is cut at its end, as snprintf writes at most 63
    // characters and the closing zero.
    char status[64];
    std::snprintf(status, sizeof status, "Encoding %s image", format);
    pi.SetStatus(status, 0);
}

// Formats flattened over a background: c = (c x a + (255 - a) x k) / 256.
LPixelColour LImageBMPFlatten(LPixelColour c, uint32_t background)
{
    const uint32_t a = c >> 24;
    // An opaque pixel must leave here unchanged: the division by 256 below would darken it, since
    // 255 x 255 / 256 gives 254.
    if (a == 255)
        return c;
    // The result is always opaque, and each colour byte is worked out alone. A value of 200 with
    // alpha 128 over a background of 100 gives (25600 + 12700) / 256 = 149.
    LPixelColour out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t v = (c >> shift) & 0xFF, k = (background >> shift) & 0xFF;
        out |= ((v * a + (255 - a) * k) >> 8) << shift;
    }
    return out;
}

// Grey of a pixel as the black-and-white process gives it.
inline uint32_t LImagePNMGrey(LPixelColour c)
{
    const uint32_t b = c & 0xFF, g = (c >> 8) & 0xFF, r = (c >> 16) & 0xFF;
    // The weights add up to 256, so white gives exactly 255 and black 0, and the result always
    // fits a byte. Alpha plays no part.
    return (76 * r + 155 * g + 25 * b) >> 8;
}

} // namespace

// Copies the source into a new buffer of the given format, keeping its size and resolution. The
// target is emptied first, even if the call then fails, so target and source must be different
// objects.
bool LImageConvertWithIterators(LImageBuffer& target, const LImageBuffer& source, pixelformat_t format)
{
    target.Destroy();
    LImageFormat shape(format, source.GetWidthPixels(), source.GetHeightPixels());
    shape.SetResolution(source.GetFormat().GetResolutionX(), source.GetFormat().GetResolutionY());
    if (!source.IsValid() || !target.AllocateNewBuffer(shape))
        return false;
    // Both iterators scan in the same order, so a chunk read from one lands on the same pixels in
    // the other. The chunk size is only a buffer size and need not match the row width.
    LImageConstIterator from(source, kLImageScanTopDown);
    LImageIterator to(target, kLImageScanTopDown);
    LPixelColour chunk[256];
    for (int n; (n = from.Get(chunk, 256)) > 0;)
        to.Set(chunk, n);
    return true;
}

// --- BMP and DIB -------------------------------------------------------------

template <class S>
LProcessResult LProcessBMPSave<S>::HeaderSave(LCODEC_BMP_Header& header)
{
    header.signature = 0x4D42;
    // The file size and data offset are not known yet. They go out as zeros to hold their place,
    // and Process for the BMP job overwrites them after the pixels are written.
    header.fileSize = header.reserved = header.dataOffset = 0;
    if (!stream || !LImageStreamPutLE16(*stream, header.signature) || !LImageStreamPutLE32(*stream, header.fileSize) ||
        !LImageStreamPutLE32(*stream, header.reserved) || !LImageStreamPutLE32(*stream, header.dataOffset))
        return LProcessResultFailed;
    return LProcessResultDone;
}

template <class S>
LProcessResult LProcessDIBSave<S>::HeaderSave(LCODEC_DIB_Header& header)
{
    // The caller must have set the bit count before this call, because it alone picks the form: 32
    // bits gets the 124-byte header with colour masks, any other depth the plain 40-byte one.
    const bool full = header.bitCount == 32;
    header.headerSize = full ? 124 : 40;
    header.planes = 1;
    header.coloursUsed = header.coloursImportant = 0;
    if (full) {
        // The masks describe a little-endian 32-bit pixel, so they match the blue, green, red,
        // alpha byte order in which Process for the DIB job stores its rows. Change one and the
        // other must follow.
        header.redMask = 0x00FF0000;
        header.greenMask = 0x0000FF00;
        header.blueMask = 0x000000FF;
        header.alphaMask = 0xFF000000;
        header.colourSpace = 0x73524742;
    }
    if (!stream)
        return LProcessResultFailed;
    S& s = *stream;
    // The fields go out one by one in file order, so neither the padding of the struct nor the
    // byte order of the machine reaches the file.
    bool ok = LImageStreamPutLE32(s, header.headerSize) && LImageStreamPutLE32(s, uint32_t(header.width)) &&
              LImageStreamPutLE32(s, uint32_t(header.height)) && LImageStreamPutLE16(s, header.planes) &&
              LImageStreamPutLE16(s, header.bitCount) && LImageStreamPutLE32(s, header.compression) &&
              LImageStreamPutLE32(s, header.imageSize) && LImageStreamPutLE32(s, uint32_t(header.resolutionX)) &&
              LImageStreamPutLE32(s, uint32_t(header.resolutionY)) && LImageStreamPutLE32(s, header.coloursUsed) &&
              LImageStreamPutLE32(s, header.coloursImportant);
    if (ok && full) {
        ok = LImageStreamPutLE32(s, header.redMask) && LImageStreamPutLE32(s, header.greenMask) &&
             LImageStreamPutLE32(s, header.blueMask) && LImageStreamPutLE32(s, header.alphaMask) &&
             LImageStreamPutLE32(s, header.colourSpace);
        // The 40 common bytes, the 20 bytes of masks and colour space and these 64 zeros make up
        // the 124 bytes announced in the header size.
        const unsigned char zeros[64] = {};
        ok = ok && LImageStreamPut(s, zeros, sizeof zeros);
    }
    return ok ? LProcessResultDone : LProcessResultFailed;
}

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessBMPSave<S>& job)
{
    LImageRasterSetEncodingStatus(pi, "BMP");
    if (!job.image || !job.image->IsValid() || !job.stream || !job.stream->IsOpen())
        return LProcessResultFailed;
    // A job without settings uses the default-built ones. The reference may point at this local,
    // so both have to live until the function ends.
    const LCODEC_BMP_EncodeSettings defaults;
    const LCODEC_BMP_EncodeSettings& settings = job.settings ? *job.settings : defaults;
    // A mode other than 0, 1 or 2 keeps this format, which skips the conversion below and is
    // passed on to the DIB job as it is.
    pixelformat_t format = kLPFI8;
    if (settings.mode == 0)
        format = kLPFB5G6R5;
    else if (settings.mode == 1)
        format = kLPFB8G8R8;
    else if (settings.mode == 2)
        format = kLPFB8G8R8A8;

    // An image already in the chosen format is written directly, without a copy. In that case
    // neither the background nor the forced opacity below is applied to it.
    const LImageBuffer* data = job.image;
    LImageBuffer converted;
    if (format != kLPFI8 && job.image->GetPixelFormat() != format) {
        LImageFormat shape(format, job.image->GetWidthPixels(), job.image->GetHeightPixels());
        shape.SetResolution(job.image->GetFormat().GetResolutionX(), job.image->GetFormat().GetResolutionY());
        if (!converted.AllocateNewBuffer(shape))
            return LProcessResultFailed;
        const uint32_t background = uint32_t(settings.backgroundColour);
        LImageConstIterator from(*job.image, kLImageScanTopDown);
        LImageIterator to(converted, kLImageScanTopDown);
        LPixelColour chunk[256];
        for (int n; (n = from.Get(chunk, 256)) > 0;) {
            // For the 32-bit format the colour is kept and alpha is set to 255; for the other
            // formats the pixel is blended over the background, as their pixels have no alpha to
            // carry it.
            for (int i = 0; i < n; ++i)
                chunk[i] = format == kLPFB8G8R8A8 ? chunk[i] | 0xFF000000u : LImageBMPFlatten(chunk[i], background);
            to.Set(chunk, n);
        }
        data = &converted;
    }

    // The stream may already hold other data, so the later seeks are counted from this position
    // and not from 0.
    const uint64_t start = job.stream->Tell64();
    LCODEC_BMP_Header header;
    if (job.HeaderSave(header) != LProcessResultDone)
        return LProcessResultFailed;
    LProcessDIBSave<S> dib;
    dib.image = data;
    dib.pixelFormat = format;
    dib.stream = job.stream;
    const LProcessResult result = Process(pi, dib);
    // A stop or failure in the DIB job is passed on unchanged, and the size and offset fields then
    // keep their zeros.
    if (result != LProcessResultDone)
        return result;

    const uint64_t end = job.stream->Tell64();
    // The pixels start after the 14-byte file header, the DIB header and any palette: 14 + 40 =
    // 54, or 14 + 124 = 138 for the 32-bit form.
    const uint32_t offset = 4 * uint32_t(dib.paletteEntries) + (format == kLPFB8G8R8A8 ? 138 : 54);
    // The file size lies 2 bytes into the file header and the data offset 10 bytes in. For a
    // 24-bit image of 5 by 2 pixels they become 86 (54 + 2 rows of 16) and 54. The last seek
    // returns to the end, so that whatever the caller writes next follows the file.
    if (end < start || end - start > 0xFFFFFFFFu || !LImageStreamSeek(*job.stream, start + 2) ||
        !LImageStreamPutLE32(*job.stream, uint32_t(end - start)) || !LImageStreamSeek(*job.stream, start + 10) ||
        !LImageStreamPutLE32(*job.stream, offset) || !LImageStreamSeek(*job.stream, end))
        return LProcessResultFailed;
    return LProcessResultDone;
}

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessDIBSave<S>& job)
{
    LImageRasterSetEncodingStatus(pi, "DIB");
    if (!job.image || !job.image->IsValid() || !job.stream || !job.stream->IsOpen())
        return LProcessResultFailed;
    if (job.pixelFormat < kLPFB8G8R8A8 || job.pixelFormat > kLPFB5G6R5)
        return LProcessResultFailed;
    const LImageBuffer& image = *job.image;
    const int width = image.GetWidthPixels(), height = image.GetHeightPixels();
    // Only the 32-bit format keeps four bytes a pixel. The other accepted formats, 5-6-5 among
    // them, are all written as 24-bit data.
    const bool full = job.pixelFormat == kLPFB8G8R8A8;
    // Rows are padded to a multiple of 4 bytes. A 24-bit row of 5 pixels takes 15 bytes and
    // becomes 16. The 64-bit arithmetic keeps a very wide image from wrapping round.
    const uint64_t rowSize = ((uint64_t(full ? 32 : 24) * width + 7) / 8 + 3) & ~uint64_t(3);
    // The sizes of the headers are 32-bit fields: a larger body (24-bit
    // data of a big 16-bit image) could not be described.
    if (rowSize * uint64_t(height) > 0xFFFFFFFFu - 138)
        return LProcessResultFailed;

    // The image size field is filled in relative to this point, which is not the start of the
    // stream when a BMP file header comes first.
    const uint64_t h = job.stream->Tell64();
    LCODEC_DIB_Header header;
    header.width = width;
    header.height = height;
    header.resolutionX = image.GetFormat().GetResolutionX();
    header.resolutionY = image.GetFormat().GetResolutionY();
    header.bitCount = full ? 32 : 24;
    // The value 3 tells readers to take the channel layout from the masks, which HeaderSave writes
    // only for 32 bits; 0 is plain uncompressed data.
    header.compression = full ? 3 : 0;
    if (job.HeaderSave(header) != LProcessResultDone)
        return LProcessResultFailed;

    LArray<unsigned char> row;
    LArray<LPixelColour> pixels;
    if (!row.SetArrayCapacityLarge(rowSize) || !pixels.SetArrayCapacityLarge(uint64_t(width)))
        return LProcessResultFailed;
    const uint64_t d = job.stream->Tell64();
    // A positive height in the header means that the bottom row is stored first, so the scan
    // direction here and the sign of the height belong together.
    LImageConstIterator it(image, kLImageScanBottomUp);
    const int bytes = full ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        it.Get(pixels.Get(), width);
        unsigned char* out = row.Get();
        for (int x = 0; x < width; ++x, out += bytes) {
            const LPixelColour c = pixels[x];
            out[0] = uint8_t(c);
            out[1] = uint8_t(c >> 8);
            out[2] = uint8_t(c >> 16);
            if (full)
                out[3] = uint8_t(c >> 24);
        }
        // After the pixel loop, out points just past the last pixel. The 0 to 3 bytes up to the
        // row size are cleared so that no stale memory gets into the file.
        std::memset(out, 0, static_cast<size_t>(row.Get() + rowSize - out));
        if (!LImageStreamPut(*job.stream, row.Get(), rowSize))
            return LProcessResultFailed;
        // The rows cover the progress from 0.2 to 1: with 10 rows, the first reports 0.28 and the
        // last 1.
        pi.SetProgress(double(y + 1) / height * 0.8 + 0.2);
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    // This is an output of the job: the BMP job adds four bytes for each entry to its data offset,
    // so it has to be set before returning done.
    job.paletteEntries = 0;
    const uint64_t e = job.stream->Tell64();
    // The image size field follows 20 bytes of header (three 4-byte fields, two 2-byte ones and
    // the compression). The stream is then put back at the end, where the BMP job measures the
    // file length.
    if (!LImageStreamSeek(*job.stream, h + 20) || !LImageStreamPutLE32(*job.stream, uint32_t(e - d)) ||
        !LImageStreamSeek(*job.stream, e))
        return LProcessResultFailed;
    return LProcessResultDone;
}

// --- PCX ---------------------------------------------------------------------

bool LPCXRLEEncoder::Init(unsigned long size)
{
    m_used = m_values = 0;
    m_runLength = 0;
    m_overflow = false;
    // The capacity is recorded as 0 if the buffer cannot be had, so that Put refuses every byte.
    m_size = m_buffer.SetArrayCapacity(size) ? size : 0;
    return m_size == size;
}

void LPCXRLEEncoder::Put(unsigned char byte)
{
    // A buffer too short for its line fails the line, never overruns.
    if (m_used >= m_size) {
        // The flag is only raised here; WriteRow reports the failure when the line is finished, so
        // AppendValue needs no result.
        m_overflow = true;
        return;
    }
    m_buffer[m_used++] = byte;
}

// Takes the next byte of a plane line and extends the current run or starts a new one. Nothing
// reaches the buffer until a run ends, so WriteRow has to be called to flush the last one.
void LPCXRLEEncoder::AppendValue(unsigned char value)
{
    ++m_values;
    if (m_runLength > 0 && value == m_runValue) {
        // The count has six bits in the encoded byte, so 63 is the longest run. A line of 100
        // equal values becomes a run of 63 and one of 37.
        if (++m_runLength == 63) {
            EncodeRun();
        }
        return;
    }
    if (m_runLength > 0)
        EncodeRun();
    m_runValue = value;
    m_runLength = 1;
}

void LPCXRLEEncoder::EncodeRun()
{
    if (m_runLength <= 0)
        return;
    // A byte with both top bits set would be read as a count, so a value of 0xC0 or more needs a
    // count even when it stands alone. A single 0x05 is stored as 05, a single 0xC8 as C1 C8, and
    // three 0x07 as C3 07.
    if (m_runLength == 1 && m_runValue < 0xC0) {
        Put(m_runValue);
    } else {
        Put(static_cast<unsigned char>(0xC0 + m_runLength));
        Put(m_runValue);
    }
    m_runLength = 0;
}

template <class S>
LProcessResult LPCXRLEEncoder::WriteRow(S& stream)
{
    // The open run is closed at the end of each line, so no run crosses into the next plane or
    // row. It must come before the padding byte, which would otherwise land ahead of the last
    // pixels.
    EncodeRun();
    // Every plane line has the even bytes-per-line length.
    if (m_values & 1)
        Put(0);
    const bool ok = !m_overflow && LImageStreamPut(stream, m_buffer.Get(), m_used);
    // The counters are cleared after a failure too, and the run length is already 0, so the
    // encoder is ready for the next line without another Init.
    m_used = m_values = 0;
    m_overflow = false;
    return ok ? LProcessResultDone : LProcessResultFailed;
}

template <class S>
LProcessResult LProcessPCXSave<S>::HeaderSave(const LCODEC_PCX_Header& header)
{
    if (!stream)
        return LProcessResultFailed;
    S& s = *stream;
    const bool ok = LImageStreamPutU8(s, header.manufacturer) && LImageStreamPutU8(s, header.version) &&
                    LImageStreamPutU8(s, header.encoding) && LImageStreamPutU8(s, header.bitsPerPixel) &&
                    LImageStreamPutLE16(s, header.xMin) && LImageStreamPutLE16(s, header.yMin) &&
                    LImageStreamPutLE16(s, header.xMax) && LImageStreamPutLE16(s, header.yMax) &&
                    LImageStreamPutLE16(s, header.dpiX) && LImageStreamPutLE16(s, header.dpiY) &&
                    LImageStreamPut(s, header.palette16, sizeof header.palette16) &&
                    LImageStreamPutU8(s, header.reserved) && LImageStreamPutU8(s, header.planes) &&
                    LImageStreamPutLE16(s, header.bytesPerLine) && LImageStreamPutLE16(s, header.paletteInfo) &&
                    LImageStreamPut(s, header.filler, sizeof header.filler);
    return ok ? LProcessResultDone : LProcessResultFailed;
}

namespace {

// Converts pixels per metre to whole dots per inch, dropping the fraction: 2835 gives 72.009 and
// so 72. Zero or negative input gives 0, and large values stop at 65535, because converting a
// double beyond the range of the integer type is undefined.
uint16_t LImagePCXDPI(int pixelsPerMetre)
{
    const double dpi = pixelsPerMetre * 0.0254;
    return dpi <= 0 ? 0 : dpi >= 65535 ? 65535 : static_cast<uint16_t>(dpi);
}

} // namespace

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPCXSave<S>& job)
{
    LImageRasterSetEncodingStatus(pi, "PCX");
    if (!job.image || !job.image->IsValid() || !job.stream || !job.stream->IsOpen())
        return LProcessResultFailed;
    const LImageBuffer& image = *job.image;
    const int width = image.GetWidthPixels(), height = image.GetHeightPixels();
    // The line length is rounded up to an even number, so a width of 5 gives 6. WriteRow adds the
    // matching zero byte for odd widths.
    const uint32_t bytesPerLine = (uint32_t(width) + 1) & ~1u;
    // The header holds the corners and the line length in 16 bits.
    if (bytesPerLine > 0xFFFF || height > 0x10000)
        return LProcessResultFailed;
    LCODEC_PCX_Header header;
    // The corners are inclusive, hence the minus one. That is why a height of 65536 still passes
    // the check above: its last row is 65535.
    header.xMax = uint16_t(width - 1);
    header.yMax = uint16_t(height - 1);
    header.dpiX = LImagePCXDPI(image.GetFormat().GetResolutionX());
    header.dpiY = LImagePCXDPI(image.GetFormat().GetResolutionY());
    header.bytesPerLine = uint16_t(bytesPerLine);
    if (job.HeaderSave(header) != LProcessResultDone)
        return LProcessResultFailed;

    // Each colour has its own encoder because a row is stored as three separate lines, while the
    // pixels arrive with their colours side by side.
    LPCXRLEEncoder planes[3];
    LArray<LPixelColour> pixels;
    // In the worst case each value takes two bytes, a count and the value; one more byte leaves
    // room for the padding.
    for (LPCXRLEEncoder& plane : planes)
        if (!plane.Init(2 * bytesPerLine + 1))
            return LProcessResultFailed;
    if (!pixels.SetArrayCapacityLarge(uint64_t(width)))
        return LProcessResultFailed;
    LImageConstIterator it(image, kLImageScanTopDown);
    for (int y = 0; y < height; ++y) {
        it.Get(pixels.Get(), width);
        for (int x = 0; x < width; ++x) {
            const LPixelColour c = pixels[x];
            planes[0].AppendValue(uint8_t(c >> 16));
            planes[1].AppendValue(uint8_t(c >> 8));
            planes[2].AppendValue(uint8_t(c));
        }
        // The plane order red, green, blue is part of the format, so the encoders must be written
        // in array order.
        for (LPCXRLEEncoder& plane : planes)
            if (plane.WriteRow(*job.stream) != LProcessResultDone)
                return LProcessResultFailed;
        pi.SetProgress(double(y + 1) / height);
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    return LProcessResultDone;
}

// --- PNM ---------------------------------------------------------------------

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessPNMSave<S>& job)
{
    LImageRasterSetEncodingStatus(pi, "PNM");
    if (!job.image || !job.image->IsValid() || !job.stream || !job.stream->IsOpen())
        return LProcessResultFailed;
    const LCODEC_PNM_EncodeSettings defaults;
    const LCODEC_PNM_EncodeSettings& settings = job.settings ? *job.settings : defaults;
    const int variant = settings.variant;
    // Only P1 to P6 exist; another number would name no format at all.
    if (variant < 0 || variant > 5)
        return LProcessResultFailed;
    // The text and raw variants come in the same order, three apart, so the remainder gives the
    // kind for both: P1 and P4 give 1, P2 and P5 give 2, P3 and P6 give 0.
    const int kind = (variant + 1) % 3; // 1 bitmap, 2 greymap, 0 pixmap
    const bool text = variant < 3;
    const LImageBuffer& image = *job.image;
    const int width = image.GetWidthPixels(), height = image.GetHeightPixels();

    char head[64];
    // A bitmap has no maximum value in its header, while the other kinds state 255. The buffer
    // holds even the longest sizes, as two ints take at most 20 digits.
    const int headLength = kind == 1 ? std::snprintf(head, sizeof head, "P%d\n%d %d\n", variant + 1, width, height)
                                     : std::snprintf(head, sizeof head, "P%d\n%d %d\n255\n", variant + 1, width, height);
    if (!LImageStreamPut(*job.stream, head, uint64_t(headLength)))
        return LProcessResultFailed;

    const uint64_t values = uint64_t(width) * (kind == 0 ? 3 : 1);
    LArray<unsigned char> row;
    LArray<char> line;
    LArray<LPixelColour> pixels;
    // A text value takes at most four characters, a space and three digits. The spare two bytes
    // cover the newline and the zero that snprintf appends.
    if (!row.SetArrayCapacityLarge(values) || !pixels.SetArrayCapacityLarge(uint64_t(width)) ||
        (text && !line.SetArrayCapacityLarge(values * 4 + 2)))
        return LProcessResultFailed;
    LImageConstIterator it(image, kLImageScanTopDown);
    for (int y = 0; y < height; ++y) {
        it.Get(pixels.Get(), width);
        for (int x = 0; x < width; ++x) {
            const LPixelColour c = pixels[x];
            if (kind == 0) {
                row[3 * uint64_t(x)] = uint8_t(c >> 16);
                row[3 * uint64_t(x) + 1] = uint8_t(c >> 8);
                row[3 * uint64_t(x) + 2] = uint8_t(c);
            } else {
                const uint32_t grey = LImagePNMGrey(c);
                // In a bitmap 1 means black, so greys below the threshold become 1. With a
                // threshold of 128, grey 127 gives 1 and grey 128 gives 0.
                row[x] = kind == 2 ? uint8_t(grey) : uint8_t(int(grey) < settings.threshold ? 1 : 0);
            }
        }
        const unsigned char* out = row.Get();
        uint64_t n = values;
        if (text) {
            char* p = line.Get();
            // The limit of 5 holds a space, three digits and the closing zero, so no value is cut
            // short. Each call overwrites the zero of the one before, and the newline replaces the
            // last.
            for (uint64_t i = 0; i < values; ++i)
                p += std::snprintf(p, 5, i ? " %d" : "%d", row[i]);
            *p++ = '\n';
            out = reinterpret_cast<const unsigned char*>(line.Get());
            n = uint64_t(p - line.Get());
        } else if (kind == 1) {
            // Eight pixels a byte, the first in the top bit.
            n = (uint64_t(width) + 7) / 8;
            // Packing in place works because byte i is stored only after pixels 8i to 8i + 7 are
            // read, and later bytes read further on. A width of 10 gives 2 bytes, the second with
            // its low six bits 0.
            for (uint64_t i = 0; i < n; ++i) {
                unsigned char byte = 0;
                for (int bit = 0; bit < 8 && i * 8 + bit < uint64_t(width); ++bit)
                    byte |= uint8_t(row[i * 8 + bit] << (7 - bit));
                row[i] = byte;
            }
        }
        if (!LImageStreamPut(*job.stream, out, n))
            return LProcessResultFailed;
        pi.SetProgress(double(y + 1) / height);
        if (pi.IsToStop())
            return LProcessResultStopped;
    }
    return LProcessResultDone;
}

// --- Sun raster --------------------------------------------------------------

template <class S>
LProcessResult LProcessRASSave<S>::HeaderSave(const LCODEC_RAS_Header& header)
{
    if (!stream)
        return LProcessResultFailed;
    S& s = *stream;
    // The fields of this format are big-endian, unlike those of the bitmap and PCX headers above.
    const bool ok = LImageStreamPutBE32(s, header.magic) && LImageStreamPutBE32(s, header.width) &&
                    LImageStreamPutBE32(s, header.height) && LImageStreamPutBE32(s, header.depth) &&
                    LImageStreamPutBE32(s, header.length) && LImageStreamPutBE32(s, header.type) &&
                    LImageStreamPutBE32(s, header.mapType) && LImageStreamPutBE32(s, header.mapLength);
    return ok ? LProcessResultDone : LProcessResultFailed;
}

template <class S>
LProcessResult Process(LProcessInterface& pi, LProcessRASSave<S>& job)
{
    LImageRasterSetEncodingStatus(pi, "RAS");
    if (!job.image || !job.image->IsValid() || !job.stream || !job.stream->IsOpen())
        return LProcessResultFailed;
    const LImageBuffer* data = job.image;
    LImageBuffer converted;
    // The rows are copied as raw bytes further down, so the image has to be in this format first.
    // The converted copy lives as long as the function, since data may point at it.
    if (data->GetPixelFormat() != kLPFB8G8R8) {
        if (!LImageConvertWithIterators(converted, *data, kLPFB8G8R8))
            return LProcessResultFailed;
        data = &converted;
    }
    const int width = data->GetWidthPixels(), height = data->GetHeightPixels();
    // Each line is padded to an even number of bytes: 5 pixels take 15 bytes and become 16.
    const uint64_t pixelBytes = 3 * uint64_t(width), rowSize = (pixelBytes + 1) & ~uint64_t(1);
    // Readers refuse a standard file whose data length is left 0 (the mark
    // of the oldest form), so the length is given; it is a 32-bit field.
    if (rowSize * uint64_t(height) > 0xFFFFFFFFu)
        return LProcessResultFailed;
    LCODEC_RAS_Header header;
    header.width = uint32_t(width);
    header.height = uint32_t(height);
    header.length = uint32_t(rowSize * uint64_t(height));
    if (job.HeaderSave(header) != LProcessResultDone)
        return LProcessResultFailed;
    LArray<unsigned char> row;
    if (!row.SetArrayCapacityLarge(rowSize))
        return LProcessResultFailed;
    // Clearing the last byte once is enough. With an odd pixel length the copy below stops short
    // of it, and with an even one there is no padding and the copy overwrites it.
    row[rowSize - 1] = 0;
    for (int y = 0; y < height; ++y) {
        // The row start is found with the buffer's own stride, which may be longer than the pixel
        // bytes, and only the pixels are copied.
        std::memcpy(row.Get(), data->GetData() + uint64_t(y) * data->GetWidthBytes(), static_cast<size_t>(pixelBytes));
        if (!LImageStreamPut(*job.stream, row.Get(), rowSize))
            return LProcessResultFailed;
    }
    return LProcessResultDone;
}

// The templates are defined in this source file, so code elsewhere can link only to the stream
// types instantiated here. A new stream type needs its own line below, and a new job template its
// own entry in the macro.
#define LIMAGE_RASTER_SAVE_FOR(S)                                                                                    \
    template struct LProcessBMPSave<S>;                                                                              \
    template struct LProcessDIBSave<S>;                                                                              \
    template struct LProcessPCXSave<S>;                                                                              \
    template struct LProcessRASSave<S>;                                                                              \
    template LProcessResult Process<S>(LProcessInterface&, LProcessBMPSave<S>&);                                     \
    template LProcessResult Process<S>(LProcessInterface&, LProcessDIBSave<S>&);                                     \
    template LProcessResult Process<S>(LProcessInterface&, LProcessPCXSave<S>&);                                     \
    template LProcessResult Process<S>(LProcessInterface&, LProcessPNMSave<S>&);                                     \
    template LProcessResult Process<S>(LProcessInterface&, LProcessRASSave<S>&);                                     \
    template LProcessResult LPCXRLEEncoder::WriteRow<S>(S&);

LIMAGE_RASTER_SAVE_FOR(LOutputStreamFile)
LIMAGE_RASTER_SAVE_FOR(LOutputStreamByteArray)

#undef LIMAGE_RASTER_SAVE_FOR
