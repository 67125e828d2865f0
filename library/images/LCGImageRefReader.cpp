#include "library/images/LCGImageRefReader.h"

#include "library/images/LImageBuffer.h"
#include "platform/PImage.h"

namespace {

struct LCGImageRefReaderSource {
    const unsigned char* data;
    uint64_t stride;
    pixelformat_t format;
    bool noAlpha;
};

uint32_t LCGImageRefReaderExpand5(uint32_t v)
{
    return (v << 3) | (v >> 2);
}

void LCGImageRefReaderWriteRow(void* context, int y, uint32_t* row, int width)
{
    const auto* s = static_cast<const LCGImageRefReaderSource*>(context);
    const unsigned char* p = s->data + static_cast<uint64_t>(y) * s->stride;
    switch (s->format) {
    case kLPFB8G8R8A8:
        for (int x = 0; x < width; ++x, p += 4) {
            const uint32_t a = s->noAlpha ? 255 : p[3];
            uint32_t r = p[2], g = p[1], b = p[0];
            // Platform images are premultiplied.
            if (a != 255) {
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
        break;
    case kLPFB8G8R8:
        for (int x = 0; x < width; ++x, p += 3)
            row[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        break;
    default:  // kLPFB5G5R5X1
        for (int x = 0; x < width; ++x, p += 2) {
            const uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
            row[x] = 0xFF000000u | (LCGImageRefReaderExpand5((v >> 10) & 31) << 16) |
                     (LCGImageRefReaderExpand5((v >> 5) & 31) << 8) | LCGImageRefReaderExpand5(v & 31);
        }
        break;
    }
}

} // namespace

PImage* LCGImageRefReader::CreateImageRefFromImageBuffer(const LImageBuffer& buffer,
                                                         bool noAlpha) const
{
    const pixelformat_t format = buffer.GetPixelFormat();
    if (!buffer.IsValid() ||
        (format != kLPFB8G8R8A8 && format != kLPFB8G8R8 && format != kLPFB5G5R5X1))
        return nullptr;
    // A stride shorter than the pixels would read past each row.
    const uint64_t rowBytes = static_cast<uint64_t>(buffer.GetWidthPixels()) *
                              (LImageGetBitsPerPixel(format) / 8);
    if (buffer.GetWidthBytes() < rowBytes)
        return nullptr;
    LCGImageRefReaderSource source = {buffer.GetData(), buffer.GetWidthBytes(), format, noAlpha};
    return PImageCreateWithRowWriter(buffer.GetWidthPixels(), buffer.GetHeightPixels(),
                                     LCGImageRefReaderWriteRow, &source);
}
