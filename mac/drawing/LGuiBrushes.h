#pragma once

#include <cstdint>

#include "library/graphics/LGuiBrush.h"
#include "platform/core/PObject.h"

class PImage;
struct PColor;

// A platform colour channel (0..1, clipped; NaN as 0) as the library's
// 16-bit channel of 8 bits, truncated.
uint16_t LGuiColorChannel(double component);
// The same, but 0 for a component outside 0..1 (or NaN): such a colour
// shows as black.
uint16_t LGuiColorChannelOrZero(double component);
// A platform colour as the library's, alpha dropped.
LGuiColor LGuiColorFromPlatform(const PColor& colour);

constexpr uint64_t LGuiBrushMaxStops = 20;

// The stops shared by both gradient brushes. A gradient without stops (or
// with a count beyond LGuiBrushMaxStops) draws nothing.
struct LGuiBrushGradientStops {
    LGuiColorAlpha stopColours[LGuiBrushMaxStops];
    float stopPositions[LGuiBrushMaxStops] = {};
    uint64_t stopCount = 0;

    // Copies count stops; nothing for a count of 0 or above 20 or a null
    // array.
    void ChangeColor(const LGuiColorAlpha* colours, const float* positions, uint64_t count);
    // count stops blending from the first stop to the last by the factors;
    // channels are clipped to 0..255. A count of 0 only empties the stops.
    void SetBlend(const float* factors, const float* positions, uint64_t count);
    // Two stops at 0.0 and 1.0.
    void SetTwoStops(const LGuiColorAlpha& from, const LGuiColorAlpha& to);
};

class LGuiBrushGradientLinear : public LGuiBrush, public LGuiBrushGradientStops {
public:
    LGuiBrushGradientLinear();
    LGuiBrushGradientLinear(float x1, float y1, float x2, float y2, const LGuiColorAlpha& from,
                            const LGuiColorAlpha& to);

    void ChangeColor(const LGuiColorAlpha* colours, const float* positions, uint64_t count)
    {
        LGuiBrushGradientStops::ChangeColor(colours, positions, count);
    }
    void SetBlend(const float* factors, const float* positions, uint64_t count)
    {
        LGuiBrushGradientStops::SetBlend(factors, positions, count);
    }

    float startX = 0, startY = 0, endX = 0, endY = 0;
};

class LGuiBrushGradientRadial : public LGuiBrush, public LGuiBrushGradientStops {
public:
    LGuiBrushGradientRadial();
    // Position 0 on the ellipse of the radii, position 1 at the centre.
    LGuiBrushGradientRadial(float cx, float cy, float rx, float ry, const LGuiColorAlpha& outer,
                            const LGuiColorAlpha& centre);

    void ChangeColor(const LGuiColorAlpha* colours, const float* positions, uint64_t count)
    {
        LGuiBrushGradientStops::ChangeColor(colours, positions, count);
    }
    void SetBlend(const float* factors, const float* positions, uint64_t count)
    {
        LGuiBrushGradientStops::SetBlend(factors, positions, count);
    }

    float centreX = 0, centreY = 0;
    float reserved1 = 0, reserved2 = 0;  // kept, not read by the surface
    float radiusX = 0, radiusY = 0;
};

// Tiles a platform image; the transform maps the tile into the device
// space of the context.
class LGuiTextureBrush : public LGuiBrush {
public:
    LGuiTextureBrush();
    // Retains the image.
    explicit LGuiTextureBrush(PImage* image);
    LGuiTextureBrush(const LGuiTextureBrush& other);
    LGuiTextureBrush& operator=(const LGuiTextureBrush& other);
    ~LGuiTextureBrush() override;

    PImage* GetImage() const { return m_image; }
    void SetImage(PImage* image);

    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

private:
    PImage* m_image = nullptr;
};
