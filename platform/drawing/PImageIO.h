#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/drawing/PImage.h"
#include "platform/core/PObject.h"

// Image input and output in memory: growable data, direct-access data
// providers, image sources that decode the first image of any file the
// platform's decoders read (PImageCodecs.h), and destinations that encode
// one image as PNG, JPEG, TIFF or HEIF.
//
// Besides the premultiplied raster it draws with, an image may keep its
// pixels as they were stored (a decoded file's, or a caller's): their
// layout is named by the bitmap numbers of the usual graphics interfaces.

// Bits of PImageLayout::bitmapInfo: the alpha kind in the low five bits,
// and the byte order of 32-bit pixels (else big-endian, byte by byte).
constexpr uint32_t kPImageAlphaInfoMask = 0x1F;
constexpr uint32_t kPImageByteOrder32Little = 0x2000;
enum PImageAlphaInfo : uint32_t {
    kPImageAlphaNone = 0,
    kPImageAlphaPremultipliedLast = 1,
    kPImageAlphaPremultipliedFirst = 2,
    kPImageAlphaLast = 3,
    kPImageAlphaFirst = 4,
    kPImageAlphaNoneSkipLast = 5,
    kPImageAlphaNoneSkipFirst = 6,
};

enum PImageColorModel : int {
    kPImageColorModelMonochrome = 0,
    kPImageColorModelRGB = 1,
    kPImageColorModelCMYK = 2,
};

struct PImageLayout {
    int bitsPerComponent = 8;
    int bitsPerPixel = 32;
    uint64_t bytesPerRow = 0;
    uint32_t bitmapInfo = kPImageByteOrder32Little | kPImageAlphaPremultipliedFirst;
    int colorModel = kPImageColorModelRGB;
};

// An image over stored pixels of a layout: 8-bit RGB of 32 bits (every
// alpha kind but none, either byte order) or 24 bits (alpha none), 5-bit
// RGB of 16 bits (a big-endian word, kinds 5 and 6), 8-bit grey, or 8-bit
// CMYK of 32 bits. The bytes stay the caller's until release(info), which
// is called once when the image goes (also when the call fails and answers
// null). Null for another layout, rows shorter than the layout needs, or a
// size PImageCreate refuses.
PImage* PImageCreateWithLayout(int width, int height, const PImageLayout& layout, const void* bytes,
                               PImagePixelsRelease release, void* info);
// The layout of the stored pixels; an image without them stores its
// raster: 8 bits, 32 bits, little-endian, alpha premultiplied first.
// False without an image.
bool PImageGetLayout(const PImage* image, PImageLayout* layout);

// Bytes that grow as they are appended; null data until the first.
class PMutableData : public PObject {
public:
    PMutableData() = default;
    const unsigned char* GetBytePtr() const { return m_bytes; }
    uint64_t GetLength() const { return m_length; }
    // False, the data as it was, when memory runs out.
    bool Append(const void* bytes, uint64_t count);

protected:
    ~PMutableData() override;

private:
    unsigned char* m_bytes = nullptr;
    uint64_t m_length = 0;
    uint64_t m_capacity = 0;
};

PMutableData* PDataCreateMutable();
// A copy of the image's stored pixels (bytes per row x height); null
// without an image or memory.
PMutableData* PImageCopyData(const PImage* image);
void PMutableDataRelease(const PMutableData* data);

// Reads up to count bytes at offset into buffer; the bytes read.
using PDataProviderGetBytesAtOffset = uint64_t (*)(void* info, void* buffer, int64_t offset, uint64_t count);
class PDataProvider;
// A provider of size bytes read through the callback; null without one.
PDataProvider* PDataProviderCreateDirect(void* info, uint64_t size, PDataProviderGetBytesAtOffset get);
void PDataProviderRelease(const PDataProvider* provider);

// The source reads the provider's bytes when it is made (at most
// PImageMaxFileBytes; a provider that delivers fewer than its size holds
// what it delivered). Null without a provider.
class PImageSource;
PImageSource* PImageSourceCreateWithDataProvider(PDataProvider* provider);
void PImageSourceRelease(const PImageSource* source);
// A new image of index 0 (the only one); null for another index or bytes
// that the decoders refuse.
PImage* PImageSourceCreateImageAtIndex(PImageSource* source, size_t index);

struct PImageProperties {
    int width = 0, height = 0;
    int bitsPerPixel = 0;
    // What the file says; none when it says nothing.
    bool hasDPI = false;
    double dpiWidth = 0, dpiHeight = 0;
};
// False when there is no decodable image at the index.
bool PImageSourceCopyPropertiesAtIndex(PImageSource* source, size_t index, PImageProperties* properties);

// The type identifiers of the destinations.
extern const char* const kPImageTypeBMP;
extern const char* const kPImageTypeHEIC;
extern const char* const kPImageTypeJPEG;
extern const char* const kPImageTypeJPEG2000;
extern const char* const kPImageTypePNG;
extern const char* const kPImageTypeTIFF;

struct PImageDestinationProperties {
    bool hasDPI = false;
    float dpiWidth = 0, dpiHeight = 0;
    // 0 to 1; JPEG and HEIF only.
    bool hasQuality = false;
    double quality = 1;
};

// Writes one image of the type into the data at Finalize. Null for a type
// without an encoder here (BMP and JPEG 2000 have none; HEIF needs the
// HEVC encoder of libheif), a count other than 1 or no data.
class PImageDestination;
PImageDestination* PImageDestinationCreateWithData(PMutableData* data, const char* type, size_t count);
void PImageDestinationRelease(const PImageDestination* destination);
// The image is retained; properties may be null. A second image is
// ignored.
void PImageDestinationAddImage(PImageDestination* destination, PImage* image,
                               const PImageDestinationProperties* properties);
// Encodes and appends the file to the data; false without an image, when
// the encoder fails or memory runs out (the data then holds nothing new).
bool PImageDestinationFinalize(PImageDestination* destination);
