#include "mac/LImagePainter.h"

#include <cstring>

#include "platform/PGC.h"
#include "platform/PImage.h"

LImagePainter::LImagePainter(LImagePainterTarget* target) : m_target(target) {}

LImagePainter::~LImagePainter()
{
    PGC* gc = m_context.graphicsContext;
    if (gc) {
        // Without a picture the target keeps the one it has.
        if (m_target) {
            m_target->ReleaseImage();
            PGCFlush(gc);
            PImage* image = PGCBitmapContextCreateImage(gc);
            m_target->CreateFromCGImage(image);
            PImageRelease(image);
        }
        m_context.graphicsContext = nullptr;
        PGCRelease(gc);
    }
    m_pixels.Free();
}

void LImagePainter::CreateContext(int width, int height)
{
    if (m_context.graphicsContext || width <= 0 || height <= 0 || width > PImageMaxSide ||
        height > PImageMaxSide)
        return;
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (count > PImageMaxPixels || !m_pixels.SetArrayCapacityLarge(count))
        return;
    // Parts left unpainted are transparent, not whatever the memory held.
    std::memset(m_pixels.Get(), 0, count * sizeof(int));
    PGC* gc = PGCCreateBitmapContext(m_pixels.Get(), width, height,
                                     static_cast<uint64_t>(width) * 4);
    if (!gc) {
        m_pixels.Free();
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
