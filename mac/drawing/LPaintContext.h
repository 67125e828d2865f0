#pragma once

#include <cstdint>

#include "library/core/LList.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LDrawTextFormat.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/drawing/PGeometry.h"

class LFontAttributes;
class PGC;
class PView;

// The drawing target of one paint pass: the platform context drawn into,
// the area to paint and the state the paint surface keeps between its
// operations. Whoever constructs it fills in the graphics context, view,
// paint rectangle and base transform; it owns none of them.
class LPaintContext {
public:
    LPaintContext();
    LPaintContext(const LPaintContext&) = delete;
    LPaintContext& operator=(const LPaintContext&) = delete;
    virtual ~LPaintContext();

    // Width and height of the target: the paint rectangle's, truncated,
    // for a context without a view.
    virtual void GetClientAreaDimensions(int& width, int& height) const;
    // The paint rectangle with each edge truncated.
    void GetPaintRegion(LRectangle& region) const;
    // Readies the context to paint the dirty rectangle of the target view
    // in backing pixels. Above scale 1 the graphics state is saved and
    // scaled down first; true then, and the caller restores it when done.
    bool BeginPaintInPixels(PGC* gc, PView* target, PRect dirty, double scale);

    // The font for the request; the current font becomes the previous one.
    void SetFont(const LFontAttributes& request);
    // The first count UTF-8 characters from the point, unbounded, in the
    // generic typographic format.
    void DrawTextGenericTypographic(const char* text, uint64_t count,
                                    const LPointTemplate<float>& point, const LGuiBrush& brush);
    // In the context's text colour.
    void DrawTextGenericTypographic(const char16_t* text, const LBoundingBox2T<float>& box,
                                    const LDrawTextFormat& format);

    PGC* graphicsContext = nullptr;
    PView* view = nullptr;
    // Pixels, relative to the visible area.
    double paintX = 0, paintY = 0, paintWidth = 0, paintHeight = 0;
    LGuiFont font{kLGuiFontPaintContextDefault};
    LGuiColorAlpha textColour = {0, 0, 0, 255};
    LGuiColorAlpha outlineColour = {0, 0, 0, 255};
    LGuiColorAlpha shadowColour = {0, 0, 0, 255};
    float outlineWidth = 1.5f;
    float shadowOffsetX = 0.0f, shadowOffsetY = 0.0f;
    bool outlineOn = false;
    // The anti-aliasing last set on the graphics context through this
    // context.
    bool antiAliasing = true;
    bool textAntiAliasing = true;
    // The global opacity currently applied to the graphics context.
    float alpha = 1.0f;
    // When false, the integer-coordinate line operations add half a pixel
    // so that one-pixel lines fall on pixel centres.
    bool exactCoordinates = false;
    // Saved transforms, newest first.
    LList<LListableMatrix<float>> transformStack;
    // Graphics-state saves made by the clip stack.
    uint64_t clipDepth = 0;
    // The font before the last SetFont.
    LGuiFont previousFont{kLGuiFontPaintContextDefault};
    // The transform that counts as the identity for painters.
    PAffineTransform baseTransform;
};
