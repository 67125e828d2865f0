#include "app/scene/MVWatermark.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/model/MVScoreElements.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVPainter.h"
#include "library/images/LImage.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImageCodec.h"
#include "library/images/LImageLoad.h"
#include "library/images/LImageRasterSave.h"
#include "library/images/LVectorImageRender.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PImageCodecs.h"

namespace {

// Both text fields hold at most this many bytes before their terminator.
constexpr size_t kMVWatermarkMaxChars = 259;

int32_t MVWatermarkClampPercent(int32_t value)
{
    return value < 0 ? 0 : (value > 100 ? 100 : value);
}

// The field up to its terminator, or its first 259 bytes when a reader
// left it unterminated.
void MVWatermarkCopyField(char (&out)[kMVWatermarkMaxChars + 1], const char* field)
{
    const size_t n = strnlen(field, kMVWatermarkMaxChars);
    std::memcpy(out, field, n);
    out[n] = 0;
}

// The file as straight-alpha B8G8R8A8 pixels. The platform reads regular
// files only and refuses sizes it could not hold, before decoding them.
bool MVWatermarkLoadImage(const char* path, LImageBuffer& out, int boxWidth, int boxHeight)
{
    // The formats of the library's own decoders (and SVG documents) by
    // their extension; the rest as the platform reads them, by their
    // content.
    LImageCodec codec;
    if (codec.InitFromFilePath(path) && (LImageLoadHasDecoder(codec.id) || codec.id == kLImageCodecSVG)) {
        LImageBuffer decoded;
        LProcessInterfaceVoid quiet;
        // A document is drawn into the watermark's box, whatever size it
        // declares.
        const bool loaded = codec.id == kLImageCodecSVG
                                ? LVectorImageLoadSVGFile(quiet, decoded, path, 0, boxWidth, boxHeight) != 0
                                : LImage::Load(quiet, decoded, path, 0) != 0;
        if (!loaded)
            return false;
        if (decoded.GetPixelFormat() == kLPFB8G8R8A8) {
            out.Assign(decoded);
            return true;
        }
        return LImageConvertWithIterators(out, decoded, kLPFB8G8R8A8);
    }
    PImage* image = PImageCreateFromFile(path);
    if (!image)
        return false;
    const int w = PImageGetWidth(image);
    const int h = PImageGetHeight(image);
    bool ok = w > 0 && h > 0 && out.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, w, h));
    // Rows of premultiplied words 0xAARRGGBB straight into the buffer.
    ok = ok && PImageCopyPixels(image, reinterpret_cast<uint32_t*>(out.GetData()), out.GetWidthBytes());
    PImageRelease(image);
    if (!ok) {
        out.Destroy();
        return false;
    }
    const uint64_t stride = out.GetWidthBytes();
    for (int y = 0; y < h; ++y) {
        unsigned char* p = out.GetData() + static_cast<uint64_t>(y) * stride;
        for (int x = 0; x < w; ++x, p += 4) {
            uint32_t word;
            std::memcpy(&word, p, 4);
            const uint32_t a = word >> 24;
            uint32_t r = (word >> 16) & 0xFF, g = (word >> 8) & 0xFF, b = word & 0xFF;
            if (a == 0) {
                r = g = b = 0;
            } else if (a != 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
                r = r > 255 ? 255 : r;
                g = g > 255 ? 255 : g;
                b = b > 255 ? 255 : b;
            }
            p[0] = static_cast<unsigned char>(b);
            p[1] = static_cast<unsigned char>(g);
            p[2] = static_cast<unsigned char>(r);
            p[3] = static_cast<unsigned char>(a);
        }
    }
    return true;
}

// Opaque: every alpha byte 255, the colour bytes kept. Done in place on
// the freshly loaded image, which is not kept otherwise.
void MVWatermarkDeleteAlpha(LImageBuffer& image)
{
    const uint64_t stride = image.GetWidthBytes();
    for (int y = 0; y < image.GetHeightPixels(); ++y) {
        unsigned char* p = image.GetData() + static_cast<uint64_t>(y) * stride;
        for (int x = 0; x < image.GetWidthPixels(); ++x, p += 4)
            p[3] = 255;
    }
}

// Every alpha scaled by opacity (0-255), in place.
void MVWatermarkMakeTransparent(int opacity, LImageBuffer& image)
{
    const uint32_t k = opacity <= 0 ? 0 : (opacity > 255 ? 255u * 257u : static_cast<uint32_t>(opacity) * 257u);
    const uint64_t stride = image.GetWidthBytes();
    for (int y = 0; y < image.GetHeightPixels(); ++y) {
        unsigned char* p = image.GetData() + static_cast<uint64_t>(y) * stride;
        for (int x = 0; x < image.GetWidthPixels(); ++x, p += 4)
            p[3] = static_cast<unsigned char>((p[3] * k + 257) >> 16);
    }
}

// 2 gives the whole free room, 1 half of it, anything else none.
float MVWatermarkPlace(int32_t mode, float page, float drawn)
{
    if (mode == 2)
        return page - drawn;
    if (mode == 1)
        return (page - drawn) / 2;
    return 0;
}

} // namespace

void MVWatermarkOption::SetWatermarkImagePath(const char* path)
{
    const size_t n = path ? strnlen(path, kMVWatermarkMaxChars) : 0;
    // memmove: the caller may hand back this option's own path.
    std::memmove(szImagePath, path ? path : "", n);
    szImagePath[n] = 0;
    cachedImage.Destroy();
}

bool MVWatermarkOption::DrawWatermarkImage(MVPainter& painter, float width, float height) const
{
    char path[kMVWatermarkMaxChars + 1];
    MVWatermarkCopyField(path, szImagePath);
    // Values from a file may lie outside the settings' ranges.
    const int32_t opacity = MVWatermarkClampPercent(imageOpacity);
    const int32_t size = MVWatermarkClampPercent(imageSize);
    if (!path[0] || opacity == 0 || size == 0 || !std::isfinite(width) || !std::isfinite(height))
        return false;
    const float s = static_cast<float>(size) / 100.0f;
    if (!cachedImage.IsValid()) {
        // Twice the box in page units, for a sharp picture when zoomed in.
        auto pixels = [](float extent) {
            const float p = std::ceil(2.0f * extent);
            return p < 1.0f ? 1 : p > 4096.0f ? 4096 : static_cast<int>(p);
        };
        LImageBuffer loaded;
        if (!MVWatermarkLoadImage(path, loaded, pixels(s * width), pixels(s * height)))
            return false;
        if (opacity >= 100)
            MVWatermarkDeleteAlpha(loaded);
        else
            MVWatermarkMakeTransparent(opacity * 255 / 100, loaded);
        cachedImage.Assign(loaded);
        if (!cachedImage.IsValid())
            return false;
    }
    const float w = static_cast<float>(cachedImage.GetWidthPixels());
    const float h = static_cast<float>(cachedImage.GetHeightPixels());
    float drawnWidth;
    float drawnHeight;
    if (height / h > width / w) {
        drawnWidth = s * width;
        drawnHeight = drawnWidth / (w / h);
    } else {
        drawnHeight = s * height;
        drawnWidth = drawnHeight * (w / h);
    }
    if (!(drawnWidth > 0 && drawnHeight > 0))
        return false;
    const float x = MVWatermarkPlace(imageHorizontalAlignment, width, drawnWidth);
    const float y = MVWatermarkPlace(imageVerticalAlignment, height, drawnHeight);
    painter.DrawImage(cachedImage, x, y, drawnWidth, drawnHeight);
    return true;
}

bool DrawWatermarkText(MVPainter& painter, LBoundingBox2T<float> box, const MVWatermarkOption& option)
{
    char text[kMVWatermarkMaxChars + 1];
    MVWatermarkCopyField(text, option.szText);
    if (!text[0])
        return false;
    painter.SetFont(option.font);
    const float opacity = static_cast<float>(MVWatermarkClampPercent(option.textOpacity));
    const LGuiColorAlpha colour{option.color.red, option.color.green, option.color.blue,
                                static_cast<uint8_t>(static_cast<int>(opacity / 100.0f * 255.0f))};
    const LAlignmentX x = option.bDiagonal ? kAlignmentXCenter
                                           : static_cast<LAlignmentX>(option.textHorizontalAlignment);
    const LDrawTextFormat format(x, static_cast<LAlignmentY>(option.textVerticalAlignment), kTextWrappingWrap,
                                 kTextTrimmingNone, false);
    painter.DrawText(colour, text, format, box);
    return true;
}

void MVDrawCustomWaterMark(MVPainter& painter, const LMatrix<float>& matrix, float width, float height,
                           const MVWatermarkOption& option)
{
    if (!std::isfinite(width) || !std::isfinite(height))
        return;
    if (option.bShowImage) {
        painter.TransformReset(matrix);
        option.DrawWatermarkImage(painter, width, height);
    }
    if (!option.bShowText)
        return;
    painter.TransformReset(matrix);
    LBoundingBox2T<float> box{0, 0, width, height};
    if (option.bDiagonal) {
        char text[kMVWatermarkMaxChars + 1];
        MVWatermarkCopyField(text, option.szText);
        const MVStringSize size = MVMeasureStringFloat(text, option.font, true, true);
        // From the bottom-left corner up to the top-right one: negative on
        // the y-down page.
        const float a = std::atan2(-height, width);
        const float c = std::cos(a);
        const float s = std::sin(a);
        LMatrix<float> moved = matrix;
        for (int i = 0; i < 4; ++i)
            moved.m[12 + i] = height * matrix.m[4 + i] + matrix.m[12 + i];
        LMatrix<float> transform;
        transform.m[0] = c;
        transform.m[1] = s;
        transform.m[4] = -s;
        transform.m[5] = c;
        transform.Multiply(moved);
        painter.TransformReset(transform);
        box = {0, -size.height / 2, std::sqrt(width * width + height * height), size.height / 2};
    }
    DrawWatermarkText(painter, box, option);
}
