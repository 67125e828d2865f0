#pragma once

#include "library/core/LVector.h"
#include "mac/LPaintContext.h"
#include "mac/LPaintSurface.h"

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
