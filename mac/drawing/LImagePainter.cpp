/*
 * Paints into zeroed pixel buffers and hands the result on without copying it. CreateContext takes
 * a buffer, the spare one or a new one, and wraps it in a flipped bitmap context; the painter's
 * destructor turns that buffer into the target's picture, whose release callback brings it back as
 * the spare. A buffer has one owner at a time: the painter, the picture or the spare slot.
 * LImageBufferPainter uses a painter without a target and converts copies of its picture to
 * straight alpha.
 */
#include "mac/drawing/LImagePainter.h"

#include <atomic>
#include <cstring>
#include <new>

#include "library/core/LMemory.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"

// A pixel buffer and its size in pixels. A reused buffer may be larger than the picture in it, so
// the picture's size comes from the painter, not from capacity.
struct LImagePainterPixels {
    int* words = nullptr;
    uint64_t capacity = 0;
};

namespace {

// Export draws page after page of one size: the last page's buffer serves
// the next instead of fresh memory, whose page faults cost as much as the
// copy did. Buffers larger than this are not kept.
constexpr uint64_t kLImagePainterKeptPixels = 32u * 1024u * 1024u;
// Holds at most one buffer. It is reached only by atomic exchange, so whoever takes the pointer
// out is its sole owner, whichever thread releases a picture.
std::atomic<LImagePainterPixels*> gLImagePainterSpare{nullptr};

void LImagePainterFreePixels(LImagePainterPixels* pixels)
{
    if (!pixels)
        return;
    delete[] pixels->words;
    delete pixels;
}

// Takes ownership. The buffer kept before is pushed out and freed; one over the limit (128 MiB at
// four bytes a pixel) is freed itself and leaves the slot as it was. Null does nothing, so callers
// need not test.
void LImagePainterKeepPixels(LImagePainterPixels* pixels)
{
    if (pixels && pixels->capacity > kLImagePainterKeptPixels) {
        LImagePainterFreePixels(pixels);
        return;
    }
    if (pixels)
        LImagePainterFreePixels(gLImagePainterSpare.exchange(pixels));
}

void LImagePainterReturnPixels(void* info)
{
    LImagePainterKeepPixels(static_cast<LImagePainterPixels*>(info));
}

// The kept buffer when it fits without wasting much (a small painter that
// lives long should not hold a page's memory), else a new one.
LImagePainterPixels* LImagePainterTakePixels(uint64_t count)
{
    LImagePainterPixels* pixels = gLImagePainterSpare.exchange(nullptr);
    // At most a quarter of the need may be wasted: for a count of 1000 a capacity of 1250 is used
    // and 1251 goes back. The smaller-than test must come first, since the unsigned difference
    // would wrap.
    if (pixels && (pixels->capacity < count || pixels->capacity - count > count / 4)) {
        LImagePainterKeepPixels(pixels);
        pixels = nullptr;
    }
    if (pixels)
        return pixels;
    pixels = new (std::nothrow) LImagePainterPixels;
    if (!pixels)
        return nullptr;
    pixels->words = LMemoryLargeArrayNew<int>(count);
    if (!pixels->words) {
        delete pixels;
        return nullptr;
    }
    pixels->capacity = count;
    return pixels;
}

} // namespace

LImagePainter::LImagePainter(LImagePainterTarget* target) : m_target(target) {}

LImagePainter::~LImagePainter()
{
    PGC* gc = m_context.graphicsContext;
    if (gc) {
        m_context.graphicsContext = nullptr;
        // The context has to be finished with the memory before a picture takes it over.
        PGCFlush(gc);
        PGCRelease(gc);
        // Without a picture the target keeps the one it has.
        if (m_target) {
            m_target->ReleaseImage();
            // The picture takes the buffer and gives it back when it goes.
            LImagePainterPixels* pixels = m_pixels;
            // Ownership passes to the picture. Left set, the pointer would reach the keep call at
            // the end while the picture still reads the buffer.
            m_pixels = nullptr;
            PImage* image = PImageCreateWithPixelsNoCopy(
                m_width, m_height, reinterpret_cast<uint32_t*>(pixels->words),
                static_cast<uint64_t>(m_width) * 4, &LImagePainterReturnPixels, pixels);
            m_target->CreateFromCGImage(image);
            // From here the target's own reference keeps the picture, and with it the buffer,
            // alive.
            PImageRelease(image);
        }
    }
    // A buffer is still here only when there was no target.
    LImagePainterKeepPixels(m_pixels);
}

void LImagePainter::CreateContext(int width, int height)
{
    // A second call while a context exists changes nothing. The sides are checked first, then the
    // pixel count, which has a limit of its own.
    if (m_context.graphicsContext || width <= 0 || height <= 0 || width > PImageMaxSide ||
        height > PImageMaxSide)
        return;
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (count > PImageMaxPixels)
        return;
    LImagePainterKeepPixels(m_pixels);
    m_pixels = LImagePainterTakePixels(count);
    if (!m_pixels)
        return;
    // Parts left unpainted are transparent, not whatever the memory held.
    std::memset(m_pixels->words, 0, count * sizeof(int));
    PGC* gc = PGCCreateBitmapContext(m_pixels->words, width, height,
                                     static_cast<uint64_t>(width) * 4);
    if (!gc) {
        LImagePainterKeepPixels(m_pixels);
        m_pixels = nullptr;
        return;
    }
    m_width = width;
    m_height = height;
    m_context.graphicsContext = gc;
    m_context.paintX = 0;
    m_context.paintY = 0;
    m_context.paintWidth = width;
    m_context.paintHeight = height;
    PGCSetShouldAntialias(gc, false);
    m_context.antiAliasing = false;
    // The two steps send y to height - y: in a picture 100 high, y 0 lies at the platform's 100,
    // the top edge.
    PGCTranslateCTM(gc, 0, height);
    PGCScaleCTM(gc, 1, -1);
    // The flip is the base, so that a reset keeps the picture upright.
    m_context.baseTransform = PGCGetCTM(gc);
}

PImage* LImagePainter::CreateImage() const
{
    return PGCBitmapContextCreateImage(m_context.graphicsContext);
}

LImagePainterImageTarget::~LImagePainterImageTarget()
{
    PImageRelease(image);
}

void LImagePainterImageTarget::ReleaseImage()
{
    PImageRelease(image);
    image = nullptr;
}

void LImagePainterImageTarget::CreateFromCGImage(PImage* picture)
{
    // Overwrites image without releasing it, so ReleaseImage has to come first, as in the
    // painter's destructor.
    image = PImageRetain(picture);
}

LImageBufferPainter::LImageBufferPainter(const LImageBuffer& buffer) : m_painter(nullptr)
{
    m_painter.CreateContext(buffer.GetWidthPixels(), buffer.GetHeightPixels());
    // This surface has size fields of its own beside the painter's; they are set even when no
    // context came about.
    m_width = buffer.GetWidthPixels();
    m_height = buffer.GetHeightPixels();
}

LImageBufferPainter::~LImageBufferPainter() = default;

bool LImageBufferPainter::ConvertContextImagePixelFormat(pixelformat_t format)
{
    if (format != kLPFB8G8R8A8 && format != kLPFR8G8B8A8)
        return false;
    PImage* picture = m_painter.CreateImage();
    if (!picture)
        return false;
    const int width = PImageGetWidth(picture), height = PImageGetHeight(picture);
    LImageFormat shape(format, width, height);
    const uint64_t count = uint64_t(width) * uint64_t(height);
    LVector<uint32_t> words;
    words.SetSizeLarge(count);
    // The count shows whether the vector got its memory, and the order of the tests keeps pixels
    // from being copied into one that is too short.
    const bool ok = words.GetCount() == count && m_image.AllocateNewBuffer(shape) &&
                    PImageCopyPixels(picture, words.GetItems(), uint64_t(width) * 4);
    PImageRelease(picture);
    if (!ok) {
        // Keeps GetImage from showing a buffer that was allocated but not filled.
        m_image.Destroy();
        return false;
    }
    const bool redFirst = format == kLPFR8G8B8A8;
    for (int y = 0; y < height; ++y) {
        // The words are packed, width to a row, while the image's rows are stepped by its own byte
        // width.
        unsigned char* row = m_image.GetData() + uint64_t(y) * m_image.GetWidthBytes();
        for (int x = 0; x < width; ++x) {
            const uint32_t p = words[uint64_t(y) * uint64_t(width) + uint64_t(x)];
            const uint32_t a = p >> 24;
            // Back from premultiplied to straight alpha.
            auto straight = [a](uint32_t c) {
                // Adding a / 2 rounds to nearest: c 64 at alpha 128 gives (16320 + 64) / 128 =
                // 128. Alpha 0 gives 0 instead of a division by zero, and a colour above its alpha
                // is cut to 255.
                const uint32_t v = a ? (c * 255 + a / 2) / a : 0;
                return uint8_t(v > 255 ? 255 : v);
            };
            const uint8_t r = straight((p >> 16) & 0xFF), g = straight((p >> 8) & 0xFF), b = straight(p & 0xFF);
            unsigned char* out = row + uint64_t(x) * 4;
            out[0] = redFirst ? r : b;
            out[1] = g;
            out[2] = redFirst ? b : r;
            out[3] = uint8_t(a);
        }
    }
    return true;
}
