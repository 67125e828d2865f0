#pragma once

#include "library/core/LVector.h"
#include "library/images/LImageBuffer.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"

class PImage;

// What receives the finished picture of an image painter.
class LImagePainterTarget {
public:
    virtual ~LImagePainterTarget() = default;
    // Drops the picture held so far.
    virtual void ReleaseImage() = 0;
    // Takes a reference of its own to the new picture.
    virtual void CreateFromCGImage(PImage* image) = 0;
};

// A target that keeps the finished picture in image, with a reference of
// its own.
struct LImagePainterImageTarget : LImagePainterTarget {
    ~LImagePainterImageTarget() override;
    void ReleaseImage() override;
    void CreateFromCGImage(PImage* picture) override;
    PImage* image = nullptr;
};

struct LImagePainterPixels;

// Paints into a pixel buffer; on destruction the picture goes to the
// target. Used for one picture: construct, CreateContext, paint, destroy.
// The buffer itself becomes the target's picture, and a buffer that comes
// back (no target, or the picture released) serves the next painter of
// about that size.
class LImagePainter : public LPaintSurface {
public:
    explicit LImagePainter(LImagePainterTarget* target);
    ~LImagePainter() override;

    // A bitmap context of width x height pixels, origin top-left, y down,
    // anti-aliasing off. Without memory or for a size the platform refuses,
    // the context has no graphics context and drawing does nothing.
    void CreateContext(int width, int height);

    LPaintContext& GetPaintContext() { return m_context; }
    // A copy of the picture so far; null without a graphics context.
    PImage* CreateImage() const;

private:
    LPaintContext m_context;
    LImagePainterTarget* m_target;
    LImagePainterPixels* m_pixels = nullptr;
};

// Paints a picture the size of an image buffer: the working image starts
// transparent, and ConvertContextImagePixelFormat turns what was painted
// into a buffer of a pixel format, which LImageBufferCopy then copies.
class LImageBufferPainter : public LPaintSurface {
public:
    // A buffer without pixels gives a context that draws nothing.
    explicit LImageBufferPainter(const LImageBuffer& buffer);
    ~LImageBufferPainter() override;

    LPaintContext& GetPaintContext() { return m_painter.GetPaintContext(); }
    // The picture so far in the format (straight alpha); false for a format
    // other than B8G8R8A8 and R8G8B8A8, or without a picture.
    bool ConvertContextImagePixelFormat(pixelformat_t format);
    // The converted picture; empty until converted.
    const LImageBuffer& GetImage() const { return m_image; }

private:
    LImagePainter m_painter;
    LImageBuffer m_image;
};
