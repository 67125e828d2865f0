/*
 * Creates, copies, reads and saves images whose pixels live in a Cairo ARGB32 image surface. The
 * creating functions get their surface from PImageNewSurface, which enforces the size limits, fill
 * it, and pass it to PImage::Wrap, whose image then owns it. Direct access to the pixels is
 * bracketed by Cairo's rules: flush before touching the data, mark dirty after writing it. Failure
 * gives null, false or 0.
 */
#include "platform/PImage.h"

#include <cstring>

#include "platform/PCairoPrivate.h"

namespace {

// The product is taken in 64 bits because that of two ints can overflow: 65536 x 65536 is already
// 2^32.
bool PImageSizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= PImageMaxSide && height <= PImageMaxSide &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= PImageMaxPixels;
}

cairo_surface_t* PImageNewSurface(int width, int height)
{
    if (!PImageSizeAllowed(width, height))
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through the status of an error surface, not a null pointer, so the
    // result has to be checked.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

} // namespace

// Takes over the caller's reference to the surface; the destructor drops it. Null passes through,
// so a failed surface becomes a null image.
PImage* PImage::Wrap(void* backing)
{
    return backing ? new PImage(backing) : nullptr;
}

PImage::~PImage()
{
    cairo_surface_destroy(static_cast<cairo_surface_t*>(m_backing));
}

PImage* PImageCreate(int width, int height)
{
    // New image surfaces start cleared.
    return PImage::Wrap(PImageNewSurface(width, height));
}

PImage* PImageCreateWithPixels(int width, int height, const uint32_t* pixels,
                               uint64_t bytesPerRow)
{
    // bytesPerRow may exceed the row's pixels but not fall short: a width of 10 needs at least 40
    // bytes.
    if (!pixels || !PImageSizeAllowed(width, height) ||
        bytesPerRow < static_cast<uint64_t>(width) * 4)
        return nullptr;
    cairo_surface_t* s = PImageNewSurface(width, height);
    if (!s)
        return nullptr;
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* src = reinterpret_cast<const unsigned char*>(pixels);
    // Copied row by row, since the source's row length and Cairo's stride may differ. The offset
    // is computed in 64 bits.
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + static_cast<uint64_t>(y) * stride, src + y * bytesPerRow,
                    static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(s);
    return PImage::Wrap(s);
}

PImage* PImageCreateWithRowWriter(int width, int height, PImageRowWriter writer, void* context)
{
    if (!writer)
        return nullptr;
    cairo_surface_t* s = PImageNewSurface(width, height);
    if (!s)
        return nullptr;
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // The writer gets the surface's own memory, top row first, and must stay within width pixels.
    // What it leaves unwritten remains cleared.
    for (int y = 0; y < height; ++y)
        writer(context, y, reinterpret_cast<uint32_t*>(data + static_cast<uint64_t>(y) * stride),
               width);
    cairo_surface_mark_dirty(s);
    return PImage::Wrap(s);
}

PImage* PImageCreateWithImageInRect(const PImage* image, int x, int y, int width, int height)
{
    cairo_surface_t* src = PImageGetCairoSurface(image);
    // Subtracting on the image's side keeps x + width from overflowing. For an image 100 wide, x
    // 90 with width 20 fails, as 90 > 80; x 80 just fits. The rectangle is refused, not clipped.
    if (!src || x < 0 || y < 0 || width < 1 || height < 1 ||
        x > cairo_image_surface_get_width(src) - width ||
        y > cairo_image_surface_get_height(src) - height)
        return nullptr;
    cairo_surface_t* s = PImageNewSurface(width, height);
    if (!s)
        return nullptr;
    cairo_surface_flush(src);
    cairo_surface_flush(s);
    const unsigned char* from = cairo_image_surface_get_data(src);
    const int fromStride = cairo_image_surface_get_stride(src);
    unsigned char* to = cairo_image_surface_get_data(s);
    const int toStride = cairo_image_surface_get_stride(s);
    for (int row = 0; row < height; ++row)
        std::memcpy(to + static_cast<uint64_t>(row) * toStride,
                    from + static_cast<uint64_t>(y + row) * fromStride + static_cast<uint64_t>(x) * 4,
                    static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(s);
    return PImage::Wrap(s);
}

PImage* PImageCreateFromPNGFile(const char* path)
{
    if (!path)
        return nullptr;
    cairo_surface_t* png = cairo_image_surface_create_from_png(path);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    // Whatever the file's format, the image keeps the platform's one.
    const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    cairo_surface_t* s = PImageNewSurface(w, h);
    if (s) {
        cairo_t* cr = cairo_create(s);
        cairo_set_source_surface(cr, png, 0, 0);
        // SOURCE replaces the pixels, alpha included, instead of blending them over the new
        // surface.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
    }
    // Released whether or not the copy could be made; s is null if the file's size is over the
    // limits.
    cairo_surface_destroy(png);
    return PImage::Wrap(s);
}

bool PImageWritePNGFile(const PImage* image, const char* path)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    if (!s || !path)
        return false;
    cairo_surface_flush(s);
    return cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
}

PImage* PImageRetain(PImage* image)
{
    if (image)
        image->Retain();
    return image;
}

void PImageRelease(const PImage* image)
{
    // Releasing changes the reference count, hence the cast; callers may hold a const pointer.
    if (image)
        const_cast<PImage*>(image)->Release();
}

int PImageGetWidth(const PImage* image)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    return s ? cairo_image_surface_get_width(s) : 0;
}

int PImageGetHeight(const PImage* image)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    return s ? cairo_image_surface_get_height(s) : 0;
}

uint32_t PImageGetPixel(const PImage* image, int x, int y)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    // Outside the image the answer is 0, the same value as a fully transparent pixel.
    if (!s || x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) ||
        y >= cairo_image_surface_get_height(s))
        return 0;
    cairo_surface_flush(s);
    const unsigned char* row =
        cairo_image_surface_get_data(s) + static_cast<uint64_t>(y) * cairo_image_surface_get_stride(s);
    uint32_t v;
    // The pixel comes back as a native-endian 32-bit word, the way Cairo stores ARGB32, with
    // colours premultiplied by alpha.
    std::memcpy(&v, row + static_cast<uint64_t>(x) * 4, 4);
    return v;
}

bool PImageCopyPixels(const PImage* image, uint32_t* pixels, uint64_t bytesPerRow)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    if (!s || !pixels)
        return false;
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (bytesPerRow < static_cast<uint64_t>(w) * 4)
        return false;
    cairo_surface_flush(s);
    const unsigned char* src = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* dst = reinterpret_cast<unsigned char*>(pixels);
    // Only w * 4 bytes of each destination row are written; padding up to bytesPerRow keeps its
    // contents.
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + y * bytesPerRow, src + static_cast<uint64_t>(y) * stride,
                    static_cast<size_t>(w) * 4);
    return true;
}

PGC* PImageCreateContext(PImage* image)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    // The context draws straight into the image's surface, so the image is passed as the owner to
    // keep those pixels alive.
    return s ? PGCCreateForCairoSurface(s, image) : nullptr;
}
