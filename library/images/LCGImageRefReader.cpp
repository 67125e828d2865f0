/*
 * Converts between LImageBuffer and the platform's PImage in both directions. Towards the
 * platform, the pixels are copied or widened into a malloc block that the image frees through a
 * release callback, so the source buffer may go away afterwards. Towards the buffer, the result is
 * B8G8R8A8, and GetImageBufferFromImageRef tries the routes in order: CMYK through the platform's
 * converter, 8-bit RGB by moving bytes, other 32-bit pixels row by row, and several other depths
 * by painting. The byte routes keep the alpha as stored, while the converter and the painting give
 * premultiplied colour. A stop request is looked at on entry and between rows of the row-by-row
 * route.
 */
#include "library/images/LCGImageRefReader.h"

#include <cstdlib>
#include <cstring>

#include "library/images/LImageBuffer.h"
#include "library/images/LImagePixelConvert.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageIO.h"

namespace {

// Adapts the release function to the callback the image calls with its info pointer. That pointer
// is the malloc block itself; the size is passed as 0 because the release function ignores it.
void LCGImageRefReaderFreeCopy(void* info)
{
    LCGImageRefReader::_ReleaseImageRefData(info, info, 0);
}

// A B8G8R8A8 buffer of the size, kept when it already is one with rows of
// at least minStride bytes.
bool LCGImageRefReaderPrepare(LImageBuffer& buffer, int width, int height, uint64_t minStride)
{
    // A kept buffer still holds its old pixels, so the caller has to overwrite or clear them. A
    // minStride of 0 accepts rows of whatever length the buffer has.
    if (buffer.IsValid() && buffer.GetPixelFormat() == kLPFB8G8R8A8 && buffer.GetWidthPixels() == width &&
        buffer.GetHeightPixels() == height && buffer.GetWidthBytes() >= minStride)
        return true;
    LImageFormat format(kLPFB8G8R8A8, width, height);
    format.SetDefaultAlignment();
    if (format.GetWidthBytes() < minStride)
        return buffer.AllocateNewBufferInternal(format, minStride);
    return buffer.AllocateNewBuffer(format);
}

// Width and height are written even when the answer is false; the layout may be used only when it
// is true.
bool LCGImageRefReaderLayout(PImage* image, PImageLayout& layout, int& width, int& height)
{
    width = PImageGetWidth(image);
    height = PImageGetHeight(image);
    return image && width > 0 && height > 0 && PImageGetLayout(image, &layout);
}

// The rows are copied whole when both strides are the same.
void LCGImageRefReaderCopyRows(LImageBuffer& buffer, const unsigned char* from, uint64_t fromStride, int height,
                               uint64_t rowBytes)
{
    // With equal strides the padding is copied along in one go. Otherwise only rowBytes of each
    // row are taken: for 3 pixels that is 12 bytes, even if the stored rows are 16 bytes apart.
    // The caller must have checked that the source holds fromStride * height bytes.
    if (fromStride == buffer.GetWidthBytes()) {
        std::memcpy(buffer.GetData(), from, fromStride * uint64_t(height));
        return;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(buffer.GetData() + uint64_t(y) * buffer.GetWidthBytes(), from + uint64_t(y) * fromStride,
                    rowBytes);
}

// Where blue, green, red and alpha of a B8G8R8A8 pixel sit in a stored
// 32-bit pixel of the bitmap layout; null when they already sit there. A
// little-endian pixel stores its word's bytes the other way round, so the
// alpha's place depends on both the alpha kind and the byte order.
const unsigned char* LCGImageRefReaderOrder(uint32_t bitmapInfo)
{
    // Each table is indexed by the target channel and gives the stored byte. Big-endian with alpha
    // last is stored red, green, blue, alpha, so blue comes from byte 2; little-endian with alpha
    // last is stored alpha, blue, green, red, so blue comes from byte 1.
    static const unsigned char kBigLast[4] = {2, 1, 0, 3}, kBigFirst[4] = {3, 2, 1, 0}, kLittleLast[4] = {1, 2, 3, 0};
    const uint32_t alpha = bitmapInfo & kPImageAlphaInfoMask;
    // An alpha kind not listed here is treated as alpha first.
    const bool last = alpha == kPImageAlphaLast || alpha == kPImageAlphaPremultipliedLast ||
                      alpha == kPImageAlphaNoneSkipLast;
    if (bitmapInfo & kPImageByteOrder32Little)
        return last ? kLittleLast : nullptr;
    return last ? kBigLast : kBigFirst;
}

// A skipped byte is no alpha: opaque.
bool LCGImageRefReaderSkipsAlpha(uint32_t bitmapInfo)
{
    const uint32_t alpha = bitmapInfo & kPImageAlphaInfoMask;
    return alpha == kPImageAlphaNoneSkipLast || alpha == kPImageAlphaNoneSkipFirst;
}

// One row of stored 32-bit pixels into B8G8R8A8.
void LCGImageRefReaderReorderRow(unsigned char* out, const unsigned char* in, int width, uint32_t bitmapInfo)
{
    const unsigned char* order = LCGImageRefReaderOrder(bitmapInfo);
    const bool opaque = LCGImageRefReaderSkipsAlpha(bitmapInfo);
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
        // The pixel is read whole before any byte is written, so the row could also be reordered
        // in place. Stored bytes 10, 20, 30, 40 in big-endian order with alpha last come out as
        // 30, 20, 10, 40.
        const unsigned char p[4] = {in[0], in[1], in[2], in[3]};
        for (int c = 0; c < 4; ++c)
            out[c] = order ? p[order[c]] : p[c];
        // This has to follow the reordering, which would otherwise put the skipped byte back into
        // the alpha.
        if (opaque)
            out[3] = 255;
    }
}

} // namespace

// Frees the first argument only, which must come from malloc.
void LCGImageRefReader::_ReleaseImageRefData(void* info, const void*, unsigned long)
{
    std::free(info);
}

// Handles the two formats with 8-bit blue, green, red order and returns null for the others, for
// rows too short for the width and when memory runs out. The caller owns the returned image.
PImage* CreateImageRefFromImageBufferUsingvImage(const LImageBuffer& buffer, bool noAlpha)
{
    const pixelformat_t format = buffer.GetPixelFormat();
    const int w = buffer.GetWidthPixels(), h = buffer.GetHeightPixels();
    if (!buffer.IsValid() || (format != kLPFB8G8R8A8 && format != kLPFB8G8R8))
        return nullptr;
    PImageLayout layout;
    layout.bitsPerComponent = 8;
    layout.bitsPerPixel = 32;
    if (format == kLPFB8G8R8A8) {
        if (buffer.GetWidthBytes() < uint64_t(w) * 4)
            return nullptr;
        layout.bytesPerRow = buffer.GetWidthBytes();
        // noAlpha changes only how the fourth byte is described. The alpha bytes are copied either
        // way, and the skip kind makes the image opaque.
        layout.bitmapInfo = kPImageByteOrder32Little | (noAlpha ? kPImageAlphaNoneSkipFirst : kPImageAlphaFirst);
        // The platform image takes its own copy.
        unsigned char* copy = static_cast<unsigned char*>(std::malloc(layout.bytesPerRow * uint64_t(h)));
        if (!copy)
            return nullptr;
        std::memcpy(copy, buffer.GetData(), layout.bytesPerRow * uint64_t(h));
        // The block is passed twice, as the pixels and as the callback's info, so that the
        // callback has the pointer to free.
        return PImageCreateWithLayout(w, h, layout, copy, &LCGImageRefReaderFreeCopy, copy);
    }
    if (buffer.GetWidthBytes() < uint64_t(w) * 3)
        return nullptr;
    // Each pixel widened to four bytes, 255 first, the colour bytes kept in
    // their order.
    layout.bytesPerRow = uint64_t(w) * 4;
    // Read as a little-endian word, the leading 255 is the lowest byte, which is where a skipped
    // last component sits. Blue 10, green 20, red 30 is stored as 255, 10, 20, 30. There is no
    // alpha here, so noAlpha plays no part.
    layout.bitmapInfo = kPImageByteOrder32Little | kPImageAlphaNoneSkipLast;
    unsigned char* wide = static_cast<unsigned char*>(std::malloc(layout.bytesPerRow * uint64_t(h)));
    if (!wide)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        // Source rows are stepped by the buffer's own stride, which may include padding, while the
        // widened rows are packed.
        const unsigned char* in = buffer.GetData() + uint64_t(y) * buffer.GetWidthBytes();
        unsigned char* out = wide + uint64_t(y) * layout.bytesPerRow;
        for (int x = 0; x < w; ++x, in += 3, out += 4) {
            out[0] = 255;
            out[1] = in[0];
            out[2] = in[1];
            out[3] = in[2];
        }
    }
    return PImageCreateWithLayout(w, h, layout, wide, &LCGImageRefReaderFreeCopy, wide);
}

// Picks the route by pixel format; a format outside the ones tested below gives null. The caller
// owns the returned image.
PImage* LCGImageRefReader::CreateImageRefFromImageBuffer(const LImageBuffer& buffer, bool noAlpha) const
{
    const pixelformat_t format = buffer.GetPixelFormat();
    const int w = buffer.GetWidthPixels(), h = buffer.GetHeightPixels();
    if (!buffer.IsValid() || w <= 0 || h <= 0)
        return nullptr;
    if (format == kLPFB8G8R8A8 || format == kLPFB8G8R8)
        return CreateImageRefFromImageBufferUsingvImage(buffer, noAlpha);
    if (format == kLPFB5G6R5 || format == kLPFB5G5R5A1 || format == kLPFR8G8B8A8 || format == kLPFR8G8B8) {
        LImageBuffer wide;
        // The temporary buffer can go at the end of this block because the image is built on a
        // copy of its pixels.
        if (!wide.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, w, h)) || !LConvertPixelFormat(wide, buffer))
            return nullptr;
        return CreateImageRefFromImageBufferUsingvImage(wide, noAlpha);
    }
    // This format keeps its 16 bits per pixel instead of being widened. A row must hold at least
    // two bytes for each pixel.
    if (format != kLPFB5G5R5X1 || buffer.GetWidthBytes() < uint64_t(w) * 2)
        return nullptr;
    // A tightly packed copy, each word big-endian.
    PImageLayout layout;
    layout.bitsPerComponent = 5;
    layout.bitsPerPixel = 16;
    layout.bytesPerRow = uint64_t(w) * 2;
    // No byte-order flag is set, so the words count as big-endian, and the unused top bit is the
    // skipped first component.
    layout.bitmapInfo = kPImageAlphaNoneSkipFirst;
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(layout.bytesPerRow * uint64_t(h)));
    if (!copy)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        const unsigned char* in = buffer.GetData() + uint64_t(y) * buffer.GetWidthBytes();
        unsigned char* out = copy + uint64_t(y) * layout.bytesPerRow;
        for (int x = 0; x < w; ++x) {
            // Swaps the two bytes of each word: 0x7C1F, stored as 1F 7C, becomes 7C 1F.
            out[2 * x] = in[2 * x + 1];
            out[2 * x + 1] = in[2 * x];
        }
    }
    return PImageCreateWithLayout(w, h, layout, copy, &LCGImageRefReaderFreeCopy, copy);
}

// The quick route for images whose bytes already lie as blue, green, red, alpha. It returns false
// for other layouts, and the caller then reorders the channels itself.
bool LImageBufferCopyFromImageRef(LImageBuffer& buffer, PImage* image)
{
    PImageLayout layout;
    int w, h;
    if (!LCGImageRefReaderLayout(image, layout, w, h) || layout.bitsPerPixel != 32 || layout.bitsPerComponent != 8 ||
        layout.colorModel != kPImageColorModelRGB || !(layout.bitmapInfo & kPImageByteOrder32Little))
        return false;
    const uint32_t alpha = layout.bitmapInfo & kPImageAlphaInfoMask;
    // The skip kinds are refused although their colours are in place: a plain copy would take the
    // unused byte for alpha, while the reordering route writes 255 there. Premultiplied colours
    // are copied as they are.
    if (alpha != kPImageAlphaFirst && alpha != kPImageAlphaPremultipliedFirst)
        return false;
    PMutableData* data = PImageCopyData(image);
    // The length is tested before the target is prepared, so data that is too short leaves the
    // buffer as it was.
    const bool ok = data && data->GetLength() >= layout.bytesPerRow * uint64_t(h) &&
                    LCGImageRefReaderPrepare(buffer, w, h, 0);
    if (ok)
        LCGImageRefReaderCopyRows(buffer, data->GetBytePtr(), layout.bytesPerRow, h, uint64_t(w) * 4);
    PMutableDataRelease(data);
    return ok;
}

// Takes RGB images of 8 bits per component with 24 or 32 bits per pixel. False means that another
// route may still be tried.
bool GetImageBufferFromRGBImageRefUsingvImage(LImageBuffer& buffer, PImage* image)
{
    PImageLayout layout;
    int w, h;
    if (!LCGImageRefReaderLayout(image, layout, w, h) || layout.bitsPerComponent != 8 ||
        layout.colorModel != kPImageColorModelRGB || (layout.bitsPerPixel != 24 && layout.bitsPerPixel != 32))
        return false;
    if (layout.bitsPerPixel == 32 && LImageBufferCopyFromImageRef(buffer, image))
        return true;
    PMutableData* data = PImageCopyData(image);
    // For 32-bit pixels the target's rows are asked to be at least as long as the stored ones;
    // 24-bit pixels get by with any valid stride, since each row is written pixel by pixel.
    if (!data || data->GetLength() < layout.bytesPerRow * uint64_t(h) ||
        !LCGImageRefReaderPrepare(buffer, w, h, layout.bitsPerPixel == 32 ? layout.bytesPerRow : 0)) {
        PMutableDataRelease(data);
        return false;
    }
    const unsigned char* bytes = data->GetBytePtr();
    // The bitmap info is not consulted for this depth: stored bytes 10, 20, 30 become 30, 20, 10,
    // 255.
    if (layout.bitsPerPixel == 24) {
        // Red, green, blue to blue, green, red, 255.
        for (int y = 0; y < h; ++y) {
            const unsigned char* in = bytes + uint64_t(y) * layout.bytesPerRow;
            unsigned char* out = buffer.GetData() + uint64_t(y) * buffer.GetWidthBytes();
            for (int x = 0; x < w; ++x, in += 3, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = 255;
            }
        }
        PMutableDataRelease(data);
        return true;
    }
    // The bytes as stored, then the channels reordered to blue, green, red,
    // alpha.
    for (int y = 0; y < h; ++y)
        LCGImageRefReaderReorderRow(buffer.GetData() + uint64_t(y) * buffer.GetWidthBytes(),
                                    bytes + uint64_t(y) * layout.bytesPerRow, w, layout.bitmapInfo);
    PMutableDataRelease(data);
    return true;
}

// Lets the platform do the colour conversion, which the byte-moving routes cannot do. The CMYK
// case uses it.
bool GetImageBufferFromImageRefUsingvImageConverter(LImageBuffer& buffer, PImage* image)
{
    const int w = PImageGetWidth(image), h = PImageGetHeight(image);
    if (!image || w <= 0 || h <= 0 || !LCGImageRefReaderPrepare(buffer, w, h, 0))
        return false;
    // The platform's raster is the image converted to premultiplied
    // 32-bit little-endian device RGB, alpha first.
    return PImageCopyPixels(image, reinterpret_cast<uint32_t*>(buffer.GetData()), buffer.GetWidthBytes());
}

// Unlike the routes above, this one does not allocate: the buffer must already be B8G8R8A8 of the
// image's size. The channels are placed by the bitmap info alone.
LProcessResult CopyRGBAImageToBGRAImageBuffer(LProcessInterface& pi, LImageBuffer& buffer, PImage* image)
{
    PImageLayout layout;
    int w, h;
    if (!LCGImageRefReaderLayout(image, layout, w, h) || buffer.GetPixelFormat() != kLPFB8G8R8A8 ||
        buffer.GetWidthPixels() != w || buffer.GetHeightPixels() != h || !buffer.IsValid() ||
        layout.bitsPerPixel != 32)
        return LProcessResultFailed;
    PMutableData* data = PImageCopyData(image);
    if (!data || data->GetLength() < layout.bytesPerRow * uint64_t(h)) {
        PMutableDataRelease(data);
        return LProcessResultFailed;
    }
    // A row can be copied unchanged only if the channels are in place and the fourth byte is a
    // real alpha; a skipped byte still has to become 255.
    const bool asIs = !LCGImageRefReaderOrder(layout.bitmapInfo) && !LCGImageRefReaderSkipsAlpha(layout.bitmapInfo);
    LProcessResult result = LProcessResultDone;
    for (int y = 0; y < h; ++y) {
        // Stopping between rows leaves the rows above already written, so after a stop the buffer
        // holds part of the image.
        if (pi.IsToStop()) {
            result = LProcessResultStopped;
            break;
        }
        const unsigned char* in = data->GetBytePtr() + uint64_t(y) * layout.bytesPerRow;
        unsigned char* out = buffer.GetData() + uint64_t(y) * buffer.GetWidthBytes();
        if (asIs)
            std::memcpy(out, in, uint64_t(w) * 4);
        else
            LCGImageRefReaderReorderRow(out, in, w, layout.bitmapInfo);
    }
    PMutableDataRelease(data);
    return result;
}

bool LCGImageRefReader::PaintImageToBGRAImageBuffer(LImageBuffer& buffer, PImage* image) const
{
    // Drawn at full opacity over transparent black, the platform's raster
    // is the result.
    const int w = PImageGetWidth(image), h = PImageGetHeight(image);
    // The size must match exactly, since the raster is written straight into the buffer's memory.
    // The caller also clears the buffer beforehand.
    if (!buffer.IsValid() || buffer.GetPixelFormat() != kLPFB8G8R8A8 || buffer.GetWidthPixels() != w ||
        buffer.GetHeightPixels() != h)
        return false;
    return PImageCopyPixels(image, reinterpret_cast<uint32_t*>(buffer.GetData()), buffer.GetWidthBytes());
}

// Tries the routes from the most specific to the most general. The target may be reallocated on
// the way, so pointers into its old pixels must not be kept across the call.
LProcessResult LCGImageRefReader::GetImageBufferFromImageRef(LProcessInterface& pi, LImageBuffer& buffer,
                                                             PImage* image) const
{
    if (pi.IsToStop())
        return LProcessResultStopped;
    PImageLayout layout;
    int w, h;
    if (!LCGImageRefReaderLayout(image, layout, w, h))
        return LProcessResultFailed;
    // CMYK has to be dealt with first: with four 8-bit inks it also has 32 bits per pixel, and the
    // 32-bit branch below would copy the inks as if they were colours.
    if (layout.colorModel == kPImageColorModelCMYK) {
        if (GetImageBufferFromImageRefUsingvImageConverter(buffer, image))
            return LProcessResultDone;
        // The image as a bitmap of its own in device RGB, converted instead.
        LImageBuffer scratch;
        if (scratch.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, w, h)) &&
            PImageCopyPixels(image, reinterpret_cast<uint32_t*>(scratch.GetData()), scratch.GetWidthBytes())) {
            PImage* rgb = PImageCreateWithPixels(w, h, reinterpret_cast<const uint32_t*>(scratch.GetData()),
                                                 scratch.GetWidthBytes());
            if (rgb) {
                // The new image is in device RGB, so the nested call goes on to the RGB route. Its
                // result is passed on as it is, which may also be a stop.
                const LProcessResult result = GetImageBufferFromImageRef(pi, buffer, rgb);
                PImageRelease(rgb);
                return result;
            }
        }
    }
    if (GetImageBufferFromRGBImageRefUsingvImage(buffer, image))
        return LProcessResultDone;
    // Reached by 32-bit images that the RGB route turned down, for instance for a component size
    // other than 8. The target is prepared here because the copy only checks it.
    if (layout.bitsPerPixel == 32) {
        if (!LCGImageRefReaderPrepare(buffer, w, h, 0))
            return LProcessResultFailed;
        return CopyRGBAImageToBGRAImageBuffer(pi, buffer, image);
    }
    const int depth = layout.bitsPerPixel;
    // Depths without a byte route of their own are drawn by the platform, such as 8-bit images or
    // 48 and 64 bits with 16 per component. A depth not listed, such as 1 or 4, fails.
    if (depth == 8 || depth == 16 || depth == 24 || depth == 48 || depth == 64) {
        if (!LCGImageRefReaderPrepare(buffer, w, h, 0))
            return LProcessResultFailed;
        // A kept buffer may still show an earlier picture, which would remain behind transparent
        // parts, so the painting starts from transparent black.
        buffer.ClearBlackTransparent();
        return PaintImageToBGRAImageBuffer(buffer, image) ? LProcessResultDone : LProcessResultFailed;
    }
    return LProcessResultFailed;
}

// For callers without a process to report to. The result is true only for a complete image.
bool LCGImageRefReader::GetImageBufferFromImageRef(LImageBuffer& buffer, PImage* image) const
{
    LProcessInterfaceVoid never;
    return GetImageBufferFromImageRef(never, buffer, image) == LProcessResultDone;
}
