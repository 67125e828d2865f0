/*
 * Moves pixels between caller-described layouts, cairo surfaces and encoded files. An image made
 * from a layout keeps the original bytes as user data on its surface, beside a premultiplied
 * raster computed from them; code that asks for layout, bytes or straight colours prefers those
 * bytes and falls back to the raster. Reading runs from provider to source, which loads the file
 * at creation and decodes it once on first use. Writing runs from destination through one added
 * image to Finalize, which expands the pixels to straight RGBA, lets one encoder fill a private
 * buffer, and appends that buffer to the caller's data only on success.
 */
#include "platform/drawing/PImageIO.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "platform/drawing/PCairoPrivate.h"
#include "platform/drawing/PImageCodecs.h"
#include "platform/drawing/PHeifPrivate.h"
#include "platform/drawing/PImageCodecsPrivate.h"
#include "platform/drawing/PPNGWriterPrivate.h"

// --- Stored pixels ---

namespace {

// Kept with the image's surface: the layout and where its bytes are.
struct PImageIOStored {
    PImageLayout layout;
    std::vector<unsigned char> owned;
    // Points into owned or at the caller's memory, so owned must not be resized once this is set.
    const unsigned char* bytes = nullptr;
    // Null when the bytes are in owned; otherwise called once with info, when this record is
    // freed.
    PImagePixelsRelease release = nullptr;
    void* info = nullptr;
};

// cairo tells keys apart by address, so the contents do not matter, but there must be just this
// one object.
const cairo_user_data_key_t kPImageIOStoredKey = {};

// cairo calls this when the surface dies or the key gets another value. Code that fails before
// attaching calls it directly, so the caller's release runs on those paths too.
void PImageIOStoredFree(void* p)
{
    PImageIOStored* stored = static_cast<PImageIOStored*>(p);
    if (stored->release)
        stored->release(stored->info);
    delete stored;
}

// Null means the image has no surface or no stored bytes; in the second case callers read the
// raster instead.
PImageIOStored* PImageIOGetStored(const PImage* image)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    return s ? static_cast<PImageIOStored*>(cairo_surface_get_user_data(s, &kPImageIOStoredKey)) : nullptr;
}

// Repeats the top three bits at the bottom so that the 5-bit range fills the 8-bit one: 0 gives 0,
// 16 gives 132 and 31 gives 255. A plain shift would stop at 248.
uint32_t PImageIOExpand5(uint32_t v)
{
    return (v << 3) | (v >> 2);
}

// The bytes one row of the layout needs; 0 for a layout not read here.
uint64_t PImageIOMinimumRow(const PImageLayout& l, int width)
{
    const uint32_t alpha = l.bitmapInfo & kPImageAlphaInfoMask;
    const uint32_t order = l.bitmapInfo & ~kPImageAlphaInfoMask;
    // Widened before multiplying, since a width of 600,000,000 times 4 no longer fits an int.
    const uint64_t w = static_cast<uint64_t>(width);
    // Little-endian order is accepted here but only the 32-bit RGB case below lets it through; the
    // others insist on order 0.
    if (order != 0 && order != kPImageByteOrder32Little)
        return 0;
    switch (l.colorModel) {
    case kPImageColorModelRGB:
        if (l.bitsPerComponent == 8 && l.bitsPerPixel == 32 && alpha >= 1 && alpha <= 6)
            return w * 4;
        if (l.bitsPerComponent == 8 && l.bitsPerPixel == 24 && alpha == kPImageAlphaNone && order == 0)
            return w * 3;
        if (l.bitsPerComponent == 5 && l.bitsPerPixel == 16 && order == 0 &&
            (alpha == kPImageAlphaNoneSkipFirst || alpha == kPImageAlphaNoneSkipLast))
            return w * 2;
        return 0;
    case kPImageColorModelMonochrome:
        return l.bitsPerComponent == 8 && l.bitsPerPixel == 8 && alpha == kPImageAlphaNone && order == 0 ? w : 0;
    case kPImageColorModelCMYK:
        return l.bitsPerComponent == 8 && l.bitsPerPixel == 32 && alpha == kPImageAlphaNone && order == 0 ? w * 4
                                                                                                         : 0;
    default:
        return 0;
    }
}

// One pixel of a row of the layout as straight or premultiplied channels.
struct PImageIOPixel {
    uint32_t r, g, b, a;
    bool premultiplied;
};

// Checks neither the layout nor x: the layout must have passed PImageIOMinimumRow or be the
// raster's own, because anything not matched by the earlier branches is read as four bytes per
// pixel.
PImageIOPixel PImageIOReadPixel(const PImageLayout& l, const unsigned char* row, int x)
{
    const uint32_t alpha = l.bitmapInfo & kPImageAlphaInfoMask;
    // Starts opaque and straight, so the branches for formats without alpha need not set either.
    PImageIOPixel px = {0, 0, 0, 255, false};
    if (l.colorModel == kPImageColorModelMonochrome) {
        px.r = px.g = px.b = row[x];
        return px;
    }
    if (l.colorModel == kPImageColorModelCMYK) {
        const unsigned char* p = row + static_cast<size_t>(x) * 4;
        // Each ink is inverted and scaled by the light that black lets through; adding 127 rounds
        // to nearest. Cyan 100 with black 55 gives (155 * 200 + 127) / 255 = 122 for red.
        const uint32_t k = 255 - p[3];
        px.r = ((255 - p[0]) * k + 127) / 255;
        px.g = ((255 - p[1]) * k + 127) / 255;
        px.b = ((255 - p[2]) * k + 127) / 255;
        return px;
    }
    if (l.bitsPerPixel == 24) {
        const unsigned char* p = row + static_cast<size_t>(x) * 3;
        px.r = p[0];
        px.g = p[1];
        px.b = p[2];
        return px;
    }
    if (l.bitsPerPixel == 16) {
        const unsigned char* p = row + static_cast<size_t>(x) * 2;
        // The two bytes are big-endian with five bits per channel. When the spare bit is the
        // lowest, the shift brings the word to the spare-bit-first form, so 0xF800 becomes 0x7C00
        // and both read as red 31.
        uint32_t v = (uint32_t(p[0]) << 8) | p[1];
        if (alpha == kPImageAlphaNoneSkipLast)
            v >>= 1;
        px.r = PImageIOExpand5((v >> 10) & 31);
        px.g = PImageIOExpand5((v >> 5) & 31);
        px.b = PImageIOExpand5(v & 31);
        return px;
    }
    const unsigned char* p = row + static_cast<size_t>(x) * 4;
    // The word as the layout means it, the first channel in the top byte.
    const uint32_t word = (l.bitmapInfo & kPImageByteOrder32Little)
                              ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)
                              : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    const bool first = alpha == kPImageAlphaPremultipliedFirst || alpha == kPImageAlphaFirst ||
                       alpha == kPImageAlphaNoneSkipFirst;
    // Drops the alpha byte from whichever end holds it. For the word 0x80402010, alpha first gives
    // colour 0x402010 and alpha 0x80; alpha last gives colour 0x804020 and alpha 0x10.
    const uint32_t colour = first ? word & 0xFFFFFFu : word >> 8;
    px.r = (colour >> 16) & 0xFF;
    px.g = (colour >> 8) & 0xFF;
    px.b = colour & 0xFF;
    // A skipped byte may hold any value, so alpha then stays at 255.
    if (alpha != kPImageAlphaNoneSkipFirst && alpha != kPImageAlphaNoneSkipLast)
        px.a = first ? word >> 24 : word & 0xFF;
    px.premultiplied = alpha == kPImageAlphaPremultipliedFirst || alpha == kPImageAlphaPremultipliedLast;
    return px;
}

// Packs a pixel with alpha in the top byte, the form of cairo's ARGB32 words. A straight channel
// of 200 at alpha 128 becomes (200 * 128 + 127) / 255 = 100.
uint32_t PImageIOPremultiplied(const PImageIOPixel& px)
{
    uint32_t r = px.r, g = px.g, b = px.b;
    // Opaque pixels skip the arithmetic, which would return the same values.
    if (!px.premultiplied && px.a != 255) {
        r = (r * px.a + 127) / 255;
        g = (g * px.a + 127) / 255;
        b = (b * px.a + 127) / 255;
    }
    // A premultiplied channel above its alpha is held to it.
    r = r > px.a ? px.a : r;
    g = g > px.a ? px.a : g;
    b = b > px.a ? px.a : b;
    return (px.a << 24) | (r << 16) | (g << 8) | b;
}

// Undoes premultiplication with rounding, but cannot restore what was lost: 200 at alpha 128 was
// stored as 100 and comes back as (25500 + 64) / 128 = 199. Alpha 0 has no colour left and gives
// 0, which also avoids dividing by zero.
unsigned char PImageIOUnpremultiply(uint32_t channel, uint32_t alpha)
{
    if (alpha == 0)
        return 0;
    const uint32_t v = (channel * 255 + alpha / 2) / alpha;
    // A channel above its alpha would overflow the byte: 200 at alpha 100 works out as 510 and is
    // held to 255.
    return static_cast<unsigned char>(v > 255 ? 255 : v);
}

// The image's pixels as straight red, green, blue, alpha bytes; whether
// any is not opaque.
bool PImageIOStraightRGBA(const PImage* image, std::vector<unsigned char>& rgba, bool& anyAlpha)
{
    const int w = PImageGetWidth(image), h = PImageGetHeight(image);
    if (w < 1 || h < 1)
        return false;
    rgba.resize(static_cast<size_t>(w) * h * 4);
    anyAlpha = false;
    const PImageIOStored* stored = PImageIOGetStored(image);
    PImageLayout layout;
    const unsigned char* bytes;
    // Stored bytes come first because straight ones still have their exact colours, even under
    // full transparency, where the premultiplied raster has only zeros.
    if (stored) {
        layout = stored->layout;
        bytes = stored->bytes;
    } else {
        cairo_surface_t* s = PImageGetCairoSurface(image);
        // cairo requires a flush before its pixel memory is read directly, or pending drawing
        // could be missed.
        cairo_surface_flush(s);
        // A default PImageLayout describes the raster's pixel format, so just the stride has to be
        // filled in.
        layout.bytesPerRow = static_cast<uint64_t>(cairo_image_surface_get_stride(s));
        bytes = cairo_image_surface_get_data(s);
    }
    unsigned char* out = rgba.data();
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = bytes + static_cast<uint64_t>(y) * layout.bytesPerRow;
        for (int x = 0; x < w; ++x, out += 4) {
            const PImageIOPixel px = PImageIOReadPixel(layout, row, x);
            if (px.premultiplied) {
                out[0] = PImageIOUnpremultiply(px.r, px.a);
                out[1] = PImageIOUnpremultiply(px.g, px.a);
                out[2] = PImageIOUnpremultiply(px.b, px.a);
            } else {
                out[0] = static_cast<unsigned char>(px.r);
                out[1] = static_cast<unsigned char>(px.g);
                out[2] = static_cast<unsigned char>(px.b);
            }
            out[3] = static_cast<unsigned char>(px.a);
            // The encoders use this flag to leave out the alpha channel of a fully opaque image.
            anyAlpha = anyAlpha || px.a != 255;
        }
    }
    return true;
}

// Takes ownership of stored whatever happens: on failure it is already freed, so the caller must
// not touch it again and has only the image to clean up.
bool PImageIOAttach(PImage* image, PImageIOStored* stored)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    if (!s || cairo_surface_set_user_data(s, &kPImageIOStoredKey, stored, &PImageIOStoredFree) != CAIRO_STATUS_SUCCESS) {
        PImageIOStoredFree(stored);
        return false;
    }
    return true;
}

// Borrowed pointers for PImageIOWriteRow; the struct sits on the stack of PImageCreateWithLayout
// while the raster is being built.
struct PImageIORowSource {
    const PImageLayout* layout;
    const unsigned char* bytes;
};

// Row callback that turns one row of layout bytes into premultiplied raster words. The row offset
// is computed in 64 bits so that a large image does not wrap.
void PImageIOWriteRow(void* context, int y, uint32_t* row, int width)
{
    const PImageIORowSource* source = static_cast<const PImageIORowSource*>(context);
    const unsigned char* in = source->bytes + static_cast<uint64_t>(y) * source->layout->bytesPerRow;
    for (int x = 0; x < width; ++x)
        row[x] = PImageIOPremultiplied(PImageIOReadPixel(*source->layout, in, x));
}

} // namespace

// The call takes over the bytes: release runs on every failure path here, and on success when the
// surface drops the record. A caller that gets null must therefore not release them again. On
// success they have to stay valid until release is called, since later reads go back to them.
PImage* PImageCreateWithLayout(int width, int height, const PImageLayout& layout, const void* bytes,
                               PImagePixelsRelease release, void* info)
{
    PImageIOStored* stored = new (std::nothrow) PImageIOStored;
    if (!stored) {
        if (release)
            release(info);
        return nullptr;
    }
    stored->layout = layout;
    stored->bytes = static_cast<const unsigned char*>(bytes);
    stored->release = release;
    stored->info = info;
    // A width of zero or less must not reach the unsigned conversion, where a negative one would
    // turn huge. The minimum of 0 also stands for an unknown layout. Ten 24-bit pixels need 30
    // bytes: a row of 32 passes, one of 28 is refused.
    const uint64_t minimum = width > 0 ? PImageIOMinimumRow(layout, width) : 0;
    if (!bytes || minimum == 0 || layout.bytesPerRow < minimum) {
        PImageIOStoredFree(stored);
        return nullptr;
    }
    PImageIORowSource source = {&stored->layout, stored->bytes};
    PImage* image = PImageCreateWithRowWriter(width, height, &PImageIOWriteRow, &source);
    if (!image) {
        PImageIOStoredFree(stored);
        return nullptr;
    }
    // The record has been freed by the failed attach, so only the image is released.
    if (!PImageIOAttach(image, stored)) {
        PImageRelease(image);
        return nullptr;
    }
    return image;
}

void PImageForgetStoredPixels(PImage* image)
{
    // Setting null makes cairo free the old record, which in turn runs the caller's release. From
    // then on layout, copies and encoders all use the raster.
    if (cairo_surface_t* s = PImageGetCairoSurface(image))
        cairo_surface_set_user_data(s, &kPImageIOStoredKey, nullptr, nullptr);
}

// Chooses between stored bytes and raster just as PImageCopyData does, so the layout describes the
// bytes that call copies. False leaves the output untouched.
bool PImageGetLayout(const PImage* image, PImageLayout* layout)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    if (!s || !layout)
        return false;
    if (const PImageIOStored* stored = PImageIOGetStored(image)) {
        *layout = stored->layout;
        return true;
    }
    *layout = PImageLayout();
    layout->bytesPerRow = static_cast<uint64_t>(cairo_image_surface_get_stride(s));
    return true;
}

// --- Data ---

PMutableData::~PMutableData()
{
    std::free(m_bytes);
}

// On failure the contents and length stay as they were. A count of zero succeeds even with a null
// pointer.
bool PMutableData::Append(const void* bytes, uint64_t count)
{
    if (count == 0)
        return true;
    // Keeping the total at or below half the 64-bit range means the doubling below cannot wrap to
    // zero and loop forever.
    if (!bytes || count > UINT64_MAX / 2 - m_length)
        return false;
    if (m_length + count > m_capacity) {
        uint64_t capacity = m_capacity ? m_capacity : 4096;
        // Doubling keeps repeated appends cheap: 10000 bytes into an empty buffer take the
        // capacity from 4096 through 8192 to 16384.
        while (capacity < m_length + count)
            capacity *= 2;
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // alive, and m_bytes must still own it.
        unsigned char* grown = static_cast<unsigned char*>(std::realloc(m_bytes, capacity));
        if (!grown)
            return false;
        m_bytes = grown;
        m_capacity = capacity;
    }
    std::memcpy(m_bytes + m_length, bytes, count);
    m_length += count;
    return true;
}

PMutableData* PDataCreateMutable()
{
    return new (std::nothrow) PMutableData;
}

void PMutableDataRelease(const PMutableData* data)
{
    if (data)
        const_cast<PMutableData*>(data)->Release();
}

// Copies whole rows with their padding, the last one included, so bytes handed to
// PImageCreateWithLayout must span bytesPerRow times height. The caller owns the returned data and
// gets null when memory runs out.
PMutableData* PImageCopyData(const PImage* image)
{
    cairo_surface_t* s = PImageGetCairoSurface(image);
    if (!s)
        return nullptr;
    const uint64_t h = static_cast<uint64_t>(PImageGetHeight(image));
    const unsigned char* bytes;
    uint64_t rowBytes;
    if (const PImageIOStored* stored = PImageIOGetStored(image)) {
        bytes = stored->bytes;
        rowBytes = stored->layout.bytesPerRow;
    } else {
        cairo_surface_flush(s);
        bytes = cairo_image_surface_get_data(s);
        rowBytes = static_cast<uint64_t>(cairo_image_surface_get_stride(s));
    }
    PMutableData* data = PDataCreateMutable();
    if (data && !data->Append(bytes, rowBytes * h)) {
        PMutableDataRelease(data);
        return nullptr;
    }
    return data;
}

// --- Providers and sources ---

class PDataProvider : public PObject {
public:
    // info is borrowed: nothing here frees it, so it must stay valid for as long as the provider
    // may be read.
    PDataProvider(void* info, uint64_t size, PDataProviderGetBytesAtOffset get) : m_info(info), m_size(size), m_get(get)
    {
    }

    // At most max bytes, in reads of a bounded size.
    bool ReadAll(std::vector<unsigned char>& out, uint64_t max) const
    {
        if (m_size > max)
            return false;
        out.clear();
        constexpr uint64_t kPiece = 1u << 20;
        unsigned char piece[4096];
        uint64_t at = 0;
        while (at < m_size) {
            uint64_t want = m_size - at < kPiece ? m_size - at : kPiece;
            // The stack buffer is the tighter limit, so 10000 bytes arrive as reads of 4096, 4096
            // and 1808.
            if (want > sizeof piece)
                want = sizeof piece;
            const uint64_t got = m_get(m_info, piece, static_cast<int64_t>(at), want);
            // An empty answer, or one claiming more than was asked for, ends the loop. The result
            // is still true with the bytes gathered so far, and the decoder then judges whether
            // they hold an image.
            if (got == 0 || got > want)
                break;
            out.insert(out.end(), piece, piece + got);
            at += got;
        }
        return true;
    }

private:
    void* m_info;
    uint64_t m_size;
    PDataProviderGetBytesAtOffset m_get;
};

PDataProvider* PDataProviderCreateDirect(void* info, uint64_t size, PDataProviderGetBytesAtOffset get)
{
    return get ? new (std::nothrow) PDataProvider(info, size, get) : nullptr;
}

void PDataProviderRelease(const PDataProvider* provider)
{
    if (provider)
        const_cast<PDataProvider*>(provider)->Release();
}

class PImageSource : public PObject {
public:
    // The encoded file, held from creation until Decode has used it.
    std::vector<unsigned char> bytes;
    bool decoded = false;
    // The source's own reference; callers receive further ones.
    PImage* image = nullptr;
    // After decoding it serves for the resolution, its pixel bytes having moved to the image.
    PImageCodecsStored* stored = nullptr;

    // Decodes once; false when the bytes hold no image.
    bool Decode()
    {
        if (!decoded) {
            // Set before the attempt, so a file that fails is not decoded again and later calls
            // get the same false.
            decoded = true;
            stored = new (std::nothrow) PImageCodecsStored;
            // Runs only when stored exists, so a non-null image implies a non-null stored;
            // PImageSourceCopyPropertiesAtIndex relies on that.
            if (stored)
                image = PImageCodecsDecode(bytes.data(), bytes.size(), stored);
            if (image && !stored->bytes.empty()) {
                PImageIOStored* keep = new (std::nothrow) PImageIOStored;
                if (!keep) {
                    PImageRelease(image);
                    image = nullptr;
                } else {
                    keep->layout = stored->layout;
                    // Swapping moves the pixels without copying them. The pointer on the next line
                    // must be taken after it, as owned is empty before.
                    keep->owned.swap(stored->bytes);
                    keep->bytes = keep->owned.data();
                    if (!PImageIOAttach(image, keep)) {
                        // The attach has freed keep already. The image is given up too, rather
                        // than returned without its stored pixels.
                        PImageRelease(image);
                        image = nullptr;
                    }
                }
            }
            // The file is no longer needed.
            std::vector<unsigned char>().swap(bytes);
        }
        return image != nullptr;
    }

protected:
    // Protected, so outside code cannot delete a source directly and has to go through its
    // reference count.
    ~PImageSource() override
    {
        PImageRelease(image);
        delete stored;
    }
};

// Reads everything at once and keeps no link to the provider, which may be released afterwards. A
// file above the size limit still yields a source, but an empty one whose decoding then fails.
PImageSource* PImageSourceCreateWithDataProvider(PDataProvider* provider)
{
    if (!provider)
        return nullptr;
    PImageSource* source = new (std::nothrow) PImageSource;
    if (source && !provider->ReadAll(source->bytes, PImageMaxFileBytes))
        source->bytes.clear();
    return source;
}

void PImageSourceRelease(const PImageSource* source)
{
    if (source)
        const_cast<PImageSource*>(source)->Release();
}

// Only index 0 exists. The first call may do the whole decoding; each success returns a new
// reference to the same image, which the caller releases and which may outlive the source.
PImage* PImageSourceCreateImageAtIndex(PImageSource* source, size_t index)
{
    if (!source || index != 0 || !source->Decode())
        return nullptr;
    return PImageRetain(source->image);
}

bool PImageSourceCopyPropertiesAtIndex(PImageSource* source, size_t index, PImageProperties* properties)
{
    if (!source || index != 0 || !properties || !source->Decode())
        return false;
    PImageLayout layout;
    // Describes the stored pixels where there are any, so a file decoded to 24-bit RGB reports 24
    // bits per pixel.
    PImageGetLayout(source->image, &layout);
    properties->width = PImageGetWidth(source->image);
    properties->height = PImageGetHeight(source->image);
    properties->bitsPerPixel = layout.bitsPerPixel;
    // The two DPI values are meaningful only when this flag is true; otherwise they keep their
    // default of 0.
    properties->hasDPI = source->stored->hasDPI;
    properties->dpiWidth = source->stored->dpiWidth;
    properties->dpiHeight = source->stored->dpiHeight;
    return true;
}

// --- Destinations ---

const char* const kPImageTypeBMP = "com.microsoft.bmp";
const char* const kPImageTypeHEIC = "public.heic";
const char* const kPImageTypeJPEG = "public.jpeg";
// Neither this type nor BMP has an encoder here: PImageDestinationCreateWithData returns null for
// both.
const char* const kPImageTypeJPEG2000 = "public.jpeg-2000";
const char* const kPImageTypePNG = "public.png";
const char* const kPImageTypeTIFF = "public.tiff";

namespace {

enum class PImageIOType { PNG, JPEG, TIFF, HEIF };

// Working state of one Finalize. rgba holds straight pixels, four bytes each, in tightly packed
// rows from the top; out collects the file, so a failed encoding leaves the caller's data
// unchanged.
struct PImageIOEncoding {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    bool anyAlpha = false;
    PImageDestinationProperties properties;
    std::vector<unsigned char> out;
};

// --- PNG ---

void PImageIOPNGWrite(png_structp png, png_bytep data, png_size_t count)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

struct PImageIOPNGContext {
    PImageIOEncoding* e;
    png_bytep* rows;
};

void PImageIOPNGHeader(png_structp png, png_infop info, void* context)
{
    const PImageIOEncoding* e = static_cast<const PImageIOPNGContext*>(context)->e;
    // Zero or negative resolutions are left out of the file. 72 dots per inch become 72 / 0.0254,
    // rounded to 2835 per metre.
    if (e->properties.hasDPI && e->properties.dpiWidth > 0 && e->properties.dpiHeight > 0) {
        // The file counts pixels per metre.
        png_set_pHYs(png, info, static_cast<png_uint_32>(std::lround(e->properties.dpiWidth / 0.0254)),
                     static_cast<png_uint_32>(std::lround(e->properties.dpiHeight / 0.0254)), PNG_RESOLUTION_METER);
    }
}

bool PImageIOPNGBody(png_structp png, png_infop info, void* context)
{
    const PImageIOPNGContext* c = static_cast<const PImageIOPNGContext*>(context);
    // Tells libpng to discard every fourth byte, so the same RGBA rows serve for an opaque file
    // without repacking.
    if (!c->e->anyAlpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, c->rows);
    png_write_end(png, info);
    return true;
}

bool PImageIOEncodePNG(PImageIOEncoding* e, png_bytep* rows)
{
    PImageIOPNGContext context{e, rows};
    PPNGWriteSteps steps;
    steps.io = &e->out;
    steps.write = PImageIOPNGWrite;
    steps.width = e->width;
    steps.height = e->height;
    // Must agree with the filler choice in PImageIOPNGBody; both come from anyAlpha.
    steps.alpha = e->anyAlpha;
    steps.context = &context;
    steps.header = PImageIOPNGHeader;
    steps.body = PImageIOPNGBody;
    return PPNGWrite(steps);
}

// --- JPEG ---

struct PImageIOJPEGState {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    jmp_buf jump;
    // Allocated by libjpeg through jpeg_mem_dest; Finalize frees it with std::free on success and
    // failure alike.
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // Sized by Finalize before encoding starts: a vector local to the encoder could be skipped by
    // longjmp and never destroyed.
    std::vector<unsigned char> row;
};

// libjpeg does not expect error_exit to return, so control jumps back to the setjmp in
// PImageIOEncodeJPEG.
void PImageIOJPEGFail(j_common_ptr info)
{
    longjmp(static_cast<PImageIOJPEGState*>(info->client_data)->jump, 1);
}

void PImageIOJPEGQuiet(j_common_ptr, int) {}

bool PImageIOEncodeJPEG(PImageIOEncoding* e, PImageIOJPEGState* s)
{
    jpeg_compress_struct& info = s->info;
    // Zeroed so that jpeg_destroy_compress is harmless even if creation fails before the memory
    // manager exists.
    std::memset(&info, 0, sizeof info);
    // The error handler and the jump target must be in place before jpeg_create_compress, which
    // can itself report an error.
    info.err = jpeg_std_error(&s->error);
    s->error.error_exit = PImageIOJPEGFail;
    s->error.emit_message = PImageIOJPEGQuiet;
    info.client_data = s;
    if (setjmp(s->jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &s->memory, &s->size);
    info.image_width = static_cast<JDIMENSION>(e->width);
    info.image_height = static_cast<JDIMENSION>(e->height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Derives its settings from in_color_space, so that has to be set first. It also resets
    // quality and density, so both are applied after it.
    jpeg_set_defaults(&info);
    int quality = 75;
    if (e->properties.hasQuality)
        quality = static_cast<int>(std::lround(e->properties.quality * 100));
    // Quality arrives as a fraction: 0.8 gives 80, while 0 is raised to 1 and 1.5 is held to 100.
    quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    jpeg_set_quality(&info, quality, TRUE);
    if (e->properties.hasDPI) {
        // JFIF keeps whole dots per inch.
        const long x = std::lround(e->properties.dpiWidth), y = std::lround(e->properties.dpiHeight);
        info.write_JFIF_header = TRUE;
        info.density_unit = 1;
        // The field has 16 bits, so the rounded value is held between 1 and 65535; 72.4 is written
        // as 72.
        info.X_density = static_cast<UINT16>(x < 1 ? 1 : x > 65535 ? 65535 : x);
        info.Y_density = static_cast<UINT16>(y < 1 ? 1 : y > 65535 ? 65535 : y);
    }
    jpeg_start_compress(&info, TRUE);
    // JPEG keeps no alpha: the colours are written as they are.
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines advances next_scanline, which is why the loop has no counter of its
        // own.
        const unsigned char* in = e->rgba.data() + static_cast<size_t>(info.next_scanline) * e->width * 4;
        for (int x = 0; x < e->width; ++x) {
            s->row[x * 3] = in[x * 4];
            s->row[x * 3 + 1] = in[x * 4 + 1];
            s->row[x * 3 + 2] = in[x * 4 + 2];
        }
        JSAMPROW rows[1] = {s->row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Flushes the last data and sets the final memory pointer and size, so these may be read only
    // after a successful return.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// --- TIFF ---

struct PImageIOTIFFStream {
    std::vector<unsigned char>* out;
    // May lie beyond the end of out after a seek; the next write fills the gap.
    uint64_t position;
};

tmsize_t PImageIOTIFFRead(thandle_t, void*, tmsize_t)
{
    return 0;
}

// Writes like a file in memory, growing it or overwriting in place when libtiff goes back to patch
// an offset. With 8 bytes present, 4 bytes written at position 20 extend it to 24, and bytes 8 to
// 19 are zero.
tmsize_t PImageIOTIFFWrite(thandle_t handle, void* data, tmsize_t count)
{
    auto* s = static_cast<PImageIOTIFFStream*>(handle);
    if (count < 0)
        return 0;
    const uint64_t n = static_cast<uint64_t>(count);
    if (s->position + n > s->out->size())
        s->out->resize(s->position + n);
    std::memcpy(s->out->data() + s->position, data, n);
    s->position += n;
    return count;
}

toff_t PImageIOTIFFSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* s = static_cast<PImageIOTIFFStream*>(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = s->position;
    else if (whence == SEEK_END)
        base = s->out->size();
    // The offset is unsigned, so a backward move arrives wrapped and the addition wraps it back:
    // base 100 with -20 gives 80.
    s->position = base + offset;
    return s->position;
}

int PImageIOTIFFClose(thandle_t)
{
    return 0;
}

toff_t PImageIOTIFFSize(thandle_t handle)
{
    return static_cast<PImageIOTIFFStream*>(handle)->out->size();
}

// A nonzero result tells libtiff that the message is dealt with, so it does not go on to the
// global handler.
int PImageIOTIFFQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

bool PImageIOEncodeTIFF(PImageIOEncoding* e)
{
    PImageIOTIFFStream stream = {&e->out, 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    // Set on this handle alone, leaving the process-wide libtiff handlers as other code expects
    // them.
    TIFFOpenOptionsSetErrorHandlerExtR(options, PImageIOTIFFQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, PImageIOTIFFQuiet, nullptr);
    // The "m" turns off memory mapping, which matches the two null mapping callbacks.
    TIFF* tif = TIFFClientOpenExt("image", "wm", &stream, PImageIOTIFFRead, PImageIOTIFFWrite, PImageIOTIFFSeek,
                                  PImageIOTIFFClose, PImageIOTIFFSize, nullptr, nullptr, options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return false;
    const int channels = e->anyAlpha ? 4 : 3;
    // Rows per strip come last because TIFFDefaultStripSize works from the width and sample fields
    // set before it. The first refused field stops the chain.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(e->width)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(e->height)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (ok && e->anyAlpha) {
        // Marks the alpha as unassociated since rgba is straight; the associated kind would make
        // readers take the colours as premultiplied.
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (ok && e->properties.hasDPI)
        ok = TIFFSetField(tif, TIFFTAG_XRESOLUTION, e->properties.dpiWidth) &&
             TIFFSetField(tif, TIFFTAG_YRESOLUTION, e->properties.dpiHeight) &&
             TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // One packed row: for an opaque image, pixel bytes 0-2 and 4-6 of the input land at 0-5 here.
    std::vector<unsigned char> row(static_cast<size_t>(e->width) * channels);
    for (int y = 0; ok && y < e->height; ++y) {
        const unsigned char* in = e->rgba.data() + static_cast<size_t>(y) * e->width * 4;
        for (int x = 0; x < e->width; ++x)
            std::memcpy(row.data() + static_cast<size_t>(x) * channels, in + x * 4, channels);
        ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    // Writes the buffered pixels and the directory now, because TIFFClose returns no result to
    // check.
    ok = ok && TIFFWriteDirectory(tif);
    // Closed on failure as well, and before stream goes out of scope, since closing may still call
    // back into it.
    TIFFClose(tif);
    return ok;
}

// --- HEIF ---

heif_error PImageIOHEIFWrite(heif_context*, const void* data, size_t size, void* userdata)
{
    auto* out = static_cast<std::vector<unsigned char>*>(userdata);
    out->insert(out->end(), static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// One HEVC-coded picture; quality 0-100 (lossy).
bool PImageIOEncodeHEIF(PImageIOEncoding* e)
{
    // Null when the HEIF library cannot be used, in which case the encoding simply fails.
    const PHeifLibrary* heif = PHeif();
    if (!heif)
        return false;
    heif_context* context = heif->context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    // Each step needs the one before it, so the chain stops at the first failure and falls through
    // to the shared cleanup at the end.
    bool ok = context &&
              heif->context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
              heif->image_create(e->width, e->height, heif_colorspace_RGB,
                                e->anyAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                &image).code == heif_error_Ok &&
              heif->image_add_plane(image, heif_channel_interleaved, e->width, e->height, 8).code == heif_error_Ok;
    int stride = 0;
    unsigned char* plane = ok ? heif->image_get_plane(image, heif_channel_interleaved, &stride) : nullptr;
    const int channels = e->anyAlpha ? 4 : 3;
    // A null plane carries any earlier failure forward. The library picks the stride, which may
    // exceed the pixel bytes, so rows are copied one at a time.
    ok = plane && stride >= e->width * channels;
    for (int y = 0; ok && y < e->height; ++y) {
        const unsigned char* in = e->rgba.data() + static_cast<size_t>(y) * e->width * 4;
        unsigned char* out = plane + static_cast<size_t>(y) * stride;
        for (int x = 0; x < e->width; ++x)
            std::memcpy(out + static_cast<size_t>(x) * channels, in + x * 4, channels);
    }
    int quality = 90;
    if (e->properties.hasQuality)
        quality = static_cast<int>(std::lround(e->properties.quality * 100));
    quality = quality < 0 ? 0 : quality > 100 ? 100 : quality;
    // One thread: the encoder's pool would outlive the call for nothing.
    if (ok) {
        // The results are ignored on purpose: these settings affect threading, and an encoder that
        // does not know them can still encode.
        heif->encoder_set_parameter_string(encoder, "x265:pools", "none");
        heif->encoder_set_parameter_string(encoder, "x265:frame-threads", "1");
    }
    ok = ok && heif->encoder_set_lossy_quality(encoder, quality).code == heif_error_Ok &&
         heif->context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok;
    heif_writer writer = {1, &PImageIOHEIFWrite};
    // Comes after encoding, which has added the picture to the context; the bytes reach out
    // through PImageIOHEIFWrite.
    ok = ok && heif->context_write(context, &writer, &e->out).code == heif_error_Ok;
    heif->image_release(image);
    if (encoder)
        heif->encoder_release(encoder);
    if (context)
        heif->context_free(context);
    return ok;
}

} // namespace

class PImageDestination : public PObject {
public:
    // Holds its own reference to the data, so the caller may release its handle before the
    // destination is done.
    PImageDestination(PMutableData* data, PImageIOType type) : m_data(data), m_type(type) { m_data->Retain(); }

    // Only the first image counts; later ones are ignored without an error. The properties are
    // copied, but the pixels are not read until Finalize.
    void AddImage(PImage* image, const PImageDestinationProperties* properties)
    {
        if (m_image || !image)
            return;
        m_image = PImageRetain(image);
        if (properties)
            m_properties = *properties;
    }

    bool Finalize()
    {
        if (!m_image || m_finalized)
            return false;
        // Set before the work, so a failed attempt cannot be repeated and a successful one cannot
        // append the file twice.
        m_finalized = true;
        PImageIOEncoding e;
        e.width = PImageGetWidth(m_image);
        e.height = PImageGetHeight(m_image);
        e.properties = m_properties;
        if (!PImageIOStraightRGBA(m_image, e.rgba, e.anyAlpha))
            return false;
        bool ok = false;
        switch (m_type) {
        case PImageIOType::PNG: {
            std::vector<png_bytep> rows(static_cast<size_t>(e.height));
            // The row pointers lead into e.rgba, which must keep its size until the encoder
            // returns.
            for (int y = 0; y < e.height; ++y)
                rows[y] = e.rgba.data() + static_cast<size_t>(y) * e.width * 4;
            ok = PImageIOEncodePNG(&e, rows.data());
            break;
        }
        case PImageIOType::JPEG: {
            // Kept on the heap, outside the function that calls setjmp, so its members still hold
            // their values after a longjmp.
            PImageIOJPEGState* s = new (std::nothrow) PImageIOJPEGState;
            if (!s)
                return false;
            s->row.resize(static_cast<size_t>(e.width) * 3);
            ok = PImageIOEncodeJPEG(&e, s);
            if (ok)
                e.out.assign(s->memory, s->memory + s->size);
            std::free(s->memory);
            delete s;
            break;
        }
        case PImageIOType::TIFF:
            ok = PImageIOEncodeTIFF(&e);
            break;
        case PImageIOType::HEIF:
            ok = PImageIOEncodeHEIF(&e);
            break;
        }
        // Appends after whatever the data already holds. An encoder that reports success but
        // produced nothing counts as a failure.
        return ok && !e.out.empty() && m_data->Append(e.out.data(), e.out.size());
    }

protected:
    ~PImageDestination() override
    {
        PImageRelease(m_image);
        m_data->Release();
    }

private:
    PMutableData* m_data;
    PImageIOType m_type;
    PImage* m_image = nullptr;
    PImageDestinationProperties m_properties;
    bool m_finalized = false;
};

// Matches the type by its exact string and accepts a count of 1 only. HEIC further depends on the
// HEVC encoder being present at run time, so callers should expect null for it on some systems.
PImageDestination* PImageDestinationCreateWithData(PMutableData* data, const char* type, size_t count)
{
    if (!data || !type || count != 1)
        return nullptr;
    PImageIOType kind;
    if (!std::strcmp(type, kPImageTypePNG))
        kind = PImageIOType::PNG;
    else if (!std::strcmp(type, kPImageTypeJPEG))
        kind = PImageIOType::JPEG;
    else if (!std::strcmp(type, kPImageTypeTIFF))
        kind = PImageIOType::TIFF;
    else if (!std::strcmp(type, kPImageTypeHEIC) && PHeif() && PHeif()->have_encoder_for_format(heif_compression_HEVC))
        kind = PImageIOType::HEIF;
    else
        return nullptr;
    return new (std::nothrow) PImageDestination(data, kind);
}

void PImageDestinationRelease(const PImageDestination* destination)
{
    if (destination)
        const_cast<PImageDestination*>(destination)->Release();
}

void PImageDestinationAddImage(PImageDestination* destination, PImage* image,
                               const PImageDestinationProperties* properties)
{
    if (destination)
        destination->AddImage(image, properties);
}

// True means the complete file has been appended; a null destination, a missing image or a second
// call gives false.
bool PImageDestinationFinalize(PImageDestination* destination)
{
    return destination && destination->Finalize();
}
