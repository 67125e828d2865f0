/*
 * Moves images between encoded bytes, files, numbered PNG resources and LImageBuffer pixels, and
 * scales and draws such buffers. Loading branches on the codec: JPEG, PNG and TIFF are decoded by
 * the platform and converted by LImageFromPlatform, SVG files go to the vector renderer, and the
 * library's own decoders run as a Process job. Saving hands each known encoding to a Process job
 * that writes into a byte array. The platform conversion, LoadResource and Resize fill a local
 * buffer and assign it at the end, so their failures leave the caller's buffer alone.
 */
#include "library/images/LImage.h"

#include <cstdio>
#include <cstring>

#include "library/core/LStream.h"
#include "library/images/LImageCodec.h"
#include "library/images/LVectorImageRender.h"
#include "library/images/LImageLoad.h"
#include "library/images/LImageSave.h"
#include "platform/drawing/PImageCodecs.h"

#include "mac/drawing/LGuiImage.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PImage.h"

namespace {

// Maps an encoding to its codec by position: kEncodingPNG is 4 and picks the fifth entry, 8.
// Entries 2 and 11 are gaps in the enum and give kLImageCodecNone, as does a value outside 0-14.
// The table must stay aligned with LImage::Encoding.
LImageCodecID LImageCodecOfEncoding(LImage::Encoding encoding)
{
    static const LImageCodecID codecs[15] = {4, 0, kLImageCodecNone, 6, 8, 9, 10, 11, 12, 13, 14,
                                             kLImageCodecNone, 32, 33, 34};
    return encoding >= 0 && encoding < 15 ? codecs[encoding] : kLImageCodecNone;
}

// A platform image as straight B8G8R8A8 pixels; the platform hands them
// over premultiplied.
bool LImageFromPlatform(PImage* image, LImageBuffer& buffer)
{
    // Takes over the caller's reference: a non-null image is released here on success and on
    // failure, so callers can pass a create call directly.
    if (!image)
        return false;
    const int w = PImageGetWidth(image), h = PImageGetHeight(image);
    LImageBuffer pixels;
    // The order of the conditions matters: the size is checked before allocating, and the pixels
    // are copied only into an allocated buffer.
    bool ok = w > 0 && h > 0 && pixels.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, w, h)) &&
              PImageCopyPixels(image, reinterpret_cast<uint32_t*>(pixels.GetData()), pixels.GetWidthBytes());
    PImageRelease(image);
    if (!ok)
        return false;
    for (int y = 0; y < h; ++y) {
        // The offset is computed in 64 bits because no side limit applies here: 30000 rows of
        // 120000 bytes come to 3.6 billion, beyond a signed 32-bit int.
        unsigned char* p = pixels.GetData() + uint64_t(y) * pixels.GetWidthBytes();
        for (int x = 0; x < w; ++x, p += 4) {
            uint32_t word;
            std::memcpy(&word, p, 4);
            const uint32_t a = word >> 24;
            uint32_t c[3] = {word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF};
            for (uint32_t& v : c) {
                // Undoes the premultiplication, rounding to nearest: a stored 64 at alpha 128
                // becomes (64 * 255 + 64) / 128 = 128. Alpha 0 would divide by zero and holds no
                // colour, so it gives 0; alpha 255 needs no change.
                v = a == 0 ? 0 : a == 255 ? v : (v * 255 + a / 2) / a;
                // A colour larger than its alpha would come out above 255 and wrap when narrowed
                // to a byte, so it is capped.
                v = v > 255 ? 255 : v;
            }
            p[0] = uint8_t(c[0]);
            p[1] = uint8_t(c[1]);
            p[2] = uint8_t(c[2]);
            p[3] = uint8_t(a);
        }
    }
    buffer.Assign(pixels);
    return true;
}

bool LImageCodecIsPlatform(LImageCodecID codec)
{
    return codec == kLImageCodecJPEG || codec == kLImageCodecPNG || codec == kLImageCodecTIFF;
}

} // namespace

// Null data or a zero size gives 0 before any decoder is tried. The platform route reports 32, the
// depth of the converted pixels; the other route reports the depth that the decoder stored in the
// job.
int LImage::Load(LImageBuffer& buffer, const void* data, unsigned long size, Encoding encoding)
{
    const LImageCodecID codec = LImageCodecOfEncoding(encoding);
    if (!data || !size)
        return 0;
    if (LImageCodecIsPlatform(codec))
        return LImageFromPlatform(PImageCreateFromData(data, size), buffer) ? 32 : 0;
    if (!LImageLoadHasDecoder(codec))
        return 0;
    LInputStreamBuffer stream(data, size);
    LProcessImageLoad<LInputStreamBuffer> job;
    job.stream = &stream;
    job.codec = LImageCodec(codec);
    job.image = &buffer;
    // This overload has no caller's interface, so the decoder runs with a void one, and any result
    // other than done becomes 0.
    LProcessInterfaceVoid quiet;
    return Process(quiet, job) == LProcessResultDone ? job.bitsPerPixel : 0;
}

// Tries the routes in order: SVG, platform, the library's decoders. The wait in ms is handed to
// the SVG loader and to the stream's Open; the platform route does not use it.
int LImage::Load(LProcessInterface& pi, LImageBuffer& buffer, const char* path, unsigned int ms)
{
    LImageCodec codec;
    if (!path || !codec.InitFromFilePath(path))
        return 0;
    // Drawn at 96 DPI (".svgz" inflated first).
    if (codec.id == kLImageCodecSVG)
        return LVectorImageLoadSVGFile(pi, buffer, path, ms);
    if (LImageCodecIsPlatform(codec.id))
        return LImageFromPlatform(PImageCreateFromFile(path), buffer) ? 32 : 0;
    if (!LImageLoadHasDecoder(codec.id))
        return 0;
    LInputStreamFile stream;
    if (!stream.Open(path, ms))
        return 0;
    LProcessImageLoad<LInputStreamFile> job;
    job.stream = &stream;
    job.codec = codec;
    job.image = &buffer;
    const LProcessResult result = Process(pi, job);
    // The message is set only for a failed decode. A stopped load also returns 0 but sets no
    // error, so a caller can tell the two apart through the interface.
    if (result == LProcessResultFailed)
        pi.SetError("The image could not be loaded");
    return result == LProcessResultDone ? job.bitsPerPixel : 0;
}

// An encoding without a codec is refused before the output stream is made. A job that ends in any
// way other than done is reported as failed.
int LImage::Save(const LImageBuffer& buffer, LSizedArray<unsigned char>& out, Encoding encoding,
                 const LImageEncodeSettings& settings)
{
    const LImageCodecID codec = LImageCodecOfEncoding(encoding);
    if (codec == kLImageCodecNone)
        return LProcessResultFailed;
    LOutputStreamByteArray stream(out);
    LProcessImageSave<LOutputStreamByteArray> job;
    job.image = &buffer;
    job.codec = LImageCodec(codec);
    job.settings = &settings;
    job.stream = &stream;
    LProcessInterfaceVoid quiet;
    return Process(quiet, job) == LProcessResultDone ? 0 : LProcessResultFailed;
}

// Accepts only PNG and numbers that fit a non-negative int. The number in decimal is the resource
// name: 12 asks for "12" of type "png".
bool LImage::LoadResource(LImageBuffer& buffer, int64_t number, int encoding)
{
    if (encoding != kEncodingPNG || number < 0 || number > 0x7fffffff)
        return false;
    // The largest accepted number has ten digits, so the name and its terminator fit.
    char name[16];
    std::snprintf(name, sizeof(name), "%d", int(number));
    char path[260];
    if (!LGuiMakeResourcePath(path, "png", name))
        return false;
    PImage* image = PImageCreateFromPNGFile(path);
    if (!image)
        return false;
    const int width = PImageGetWidth(image), height = PImageGetHeight(image);
    bool loaded = false;
    // The side limit is checked before the pixel buffer is allocated; an image of 8192 by 8192
    // still passes.
    if (width > 0 && height > 0 && width <= kMaxResourceSide && height <= kMaxResourceSide) {
        LImageBuffer pixels(LImageFormat(kLPFB8G8R8A8, width, height), true);
        if (pixels.IsValid()) {
            for (int y = 0; y < height; ++y) {
                unsigned char* row = pixels.GetData() + uint64_t(y) * pixels.GetWidthBytes();
                for (int x = 0; x < width; ++x) {
                    const uint32_t argb = PImageGetPixel(image, x, y);
                    // The lowest byte of the word is blue and the highest is alpha, so 0x80402010
                    // is stored as 10 20 40 80 in hexadecimal.
                    row[4 * x + 0] = uint8_t(argb);
                    row[4 * x + 1] = uint8_t(argb >> 8);
                    row[4 * x + 2] = uint8_t(argb >> 16);
                    row[4 * x + 3] = uint8_t(argb >> 24);
                }
            }
            buffer.Assign(pixels);
            loaded = true;
        }
    }
    // Reached with and without a loaded result, so the platform image is released on both paths.
    PImageRelease(image);
    return loaded;
}

// Each target pixel averages the source rectangle it maps to. The side limit applies to the target
// size only. The source is read completely before the destination is assigned, so the two may be
// the same buffer.
bool LImage::Resize(const LImageBuffer& source, LImageBuffer& destination, int width, int height)
{
    if (!source.IsValid() || source.GetPixelFormat() != kLPFB8G8R8A8 || width <= 0 || height <= 0 ||
        width > kMaxResourceSide || height > kMaxResourceSide)
        return false;
    LImageBuffer scaled(LImageFormat(kLPFB8G8R8A8, width, height), true);
    if (!scaled.IsValid())
        return false;
    const int sw = source.GetWidthPixels(), sh = source.GetHeightPixels();
    // Source pixels per target pixel: 3 pixels scaled to 2 give 1.5, so target 0 covers 0 to 1.5
    // and target 1 covers 1.5 to 3. Below 1 the image is enlarged.
    const double fx = double(sw) / width, fy = double(sh) / height;
    for (int ty = 0; ty < height; ++ty) {
        const double y0 = ty * fy, y1 = (ty + 1) * fy;
        unsigned char* out = scaled.GetData() + uint64_t(ty) * scaled.GetWidthBytes();
        for (int tx = 0; tx < width; ++tx) {
            const double x0 = tx * fx, x1 = (tx + 1) * fx;
            // Box filter over the covered source area; colour weighted by
            // alpha so that transparent pixels lend no colour.
            double sum[3] = {0, 0, 0}, alpha = 0, area = 0;
            // Starts at the row holding y0 and ends before y1; the test against sh keeps a
            // rounding error in y1 from reaching past the last row.
            for (int sy = int(y0); sy < sh && sy < y1; ++sy) {
                // The overlap of this source row with the covered span. For a span of 0 to 1.5,
                // row 0 weighs 1 and row 1 weighs 0.5.
                const double wy = (sy + 1 < y1 ? sy + 1 : y1) - (sy > y0 ? sy : y0);
                const unsigned char* row = source.GetData() + uint64_t(sy) * source.GetWidthBytes();
                for (int sx = int(x0); sx < sw && sx < x1; ++sx) {
                    const double wx = (sx + 1 < x1 ? sx + 1 : x1) - (sx > x0 ? sx : x0);
                    // The area weight w alone serves the alpha average, while a, the alpha times
                    // that weight, serves the colours.
                    const double w = wx * wy, a = row[4 * sx + 3] * w;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += row[4 * sx + c] * a;
                    alpha += a;
                    area += w;
                }
            }
            // Colour is divided by the summed alpha and alpha by the area, with 0.5 added to
            // round. An opaque pixel of value 255 averaged with a fully transparent one keeps 255
            // and gets alpha 127.5 + 0.5 = 128. If all covered pixels are transparent, the colour
            // is 0.
            for (int c = 0; c < 3; ++c)
                out[4 * tx + c] = alpha > 0 ? uint8_t(sum[c] / alpha + 0.5) : 0;
            out[4 * tx + 3] = area > 0 ? uint8_t(alpha / area + 0.5) : 0;
        }
    }
    destination.Assign(scaled);
    return true;
}

// Draws without scaling, since the target size is the image's own, and with a value-initialized
// interpolation mode. An invalid image draws nothing.
void LImage::AlphaDraw(LPaintContext& context, const LImageBuffer& image, int x, int y, float opacity)
{
    if (!image.IsValid())
        return;
    LPaintSurface::DrawImage(context, image, float(x), float(y), float(image.GetWidthPixels()),
                             float(image.GetHeightPixels()), opacity, LImageInterpolationMode{});
}
