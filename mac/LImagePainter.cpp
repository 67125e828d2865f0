#include "mac/LImagePainter.h"

#include <atomic>
#include <cstring>
#include <new>

#include "library/core/LMemory.h"
#include "platform/PGC.h"
#include "platform/PImage.h"

struct LImagePainterPixels {
    int* words = nullptr;
    uint64_t capacity = 0;
};

namespace {

// Export draws page after page of one size: the last page's buffer serves
// the next instead of fresh memory, whose page faults cost as much as the
// copy did. Buffers larger than this are not kept.
constexpr uint64_t kLImagePainterKeptPixels = 32u * 1024u * 1024u;
std::atomic<LImagePainterPixels*> gLImagePainterSpare{nullptr};

void LImagePainterFreePixels(LImagePainterPixels* pixels)
{
    if (!pixels)
        return;
    delete[] pixels->words;
    delete pixels;
}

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
        PGCFlush(gc);
        PGCRelease(gc);
        // Without a picture the target keeps the one it has.
        if (m_target) {
            m_target->ReleaseImage();
            // The picture takes the buffer and gives it back when it goes.
            LImagePainterPixels* pixels = m_pixels;
            m_pixels = nullptr;
            PImage* image = PImageCreateWithPixelsNoCopy(
                m_width, m_height, reinterpret_cast<uint32_t*>(pixels->words),
                static_cast<uint64_t>(m_width) * 4, &LImagePainterReturnPixels, pixels);
            m_target->CreateFromCGImage(image);
            PImageRelease(image);
        }
    }
    LImagePainterKeepPixels(m_pixels);
}

void LImagePainter::CreateContext(int width, int height)
{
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
    image = PImageRetain(picture);
}
