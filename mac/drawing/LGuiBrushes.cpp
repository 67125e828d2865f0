/*
 * Converts platform colours into library channels and gives the gradient and texture brushes their
 * state. A channel holds an 8-bit value in the high byte of 16 bits, and the blend code relies on
 * that when it shifts channels down and up again. Gradient constructors fill the shared stop
 * arrays, which later calls replace or blend in place. A texture brush holds its own reference to
 * its image, and each change of image goes through SetImage.
 */
#include "mac/drawing/LGuiBrushes.h"

#include <cmath>

#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"

uint16_t LGuiColorChannel(double component)
{
    // The negated test also catches NaN, which fails the comparison and has no defined conversion
    // to int.
    if (!(component >= 0))
        component = 0;
    if (component > 1)
        component = 1;
    // 0.5 gives 127.5, cut to 127 and stored as 127 x 256 = 32512.
    return uint16_t(int(component * 255) << 8);
}

uint16_t LGuiColorChannelOrZero(double component)
{
    // 1.2 comes out as 0 here, where LGuiColorChannel clips it to 65280.
    if (!(component >= 0) || component > 1)
        return 0;
    return uint16_t(int(component * 255) << 8);
}

LGuiColor LGuiColorFromPlatform(const PColor& colour)
{
    return LGuiColor{LGuiColorChannel(colour.red), LGuiColorChannel(colour.green), LGuiColorChannel(colour.blue)};
}

namespace {

const LGuiColorAlpha kLGuiBrushesBlack = {0, 0, 0, 255};

// first + (last - first) x factor, truncated toward zero, kept in 0..255.
int LGuiBrushesBlendChannel(int first, int last, float factor)
{
    // From 200 to 100 at factor 0.25 gives 175; a factor outside 0..1 can overshoot the ends and
    // is clipped below.
    const float v = static_cast<float>(first) + static_cast<float>(last - first) * factor;
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    return static_cast<int>(v);
}

} // namespace

void LGuiBrushGradientStops::ChangeColor(const LGuiColorAlpha* colours, const float* positions,
                                         uint64_t count)
{
    // A rejected call leaves the earlier stops in place.
    if (count == 0 || count > LGuiBrushMaxStops || !colours || !positions)
        return;
    for (uint64_t i = 0; i < count; ++i) {
        stopColours[i] = colours[i];
        stopPositions[i] = positions[i];
    }
    stopCount = count;
}

void LGuiBrushGradientStops::SetBlend(const float* factors, const float* positions, uint64_t count)
{
    // Tested before the arrays, so emptying works with null pointers.
    if (count == 0) {
        stopCount = 0;
        return;
    }
    if (count > LGuiBrushMaxStops || !factors || !positions || stopCount == 0 ||
        stopCount > LGuiBrushMaxStops)
        return;
    // Copies, since the loop overwrites slot 0 at once and may overwrite the old last slot. The
    // blended ends are stored, so a second SetBlend starts from them and not from the original
    // colours.
    const LGuiColorAlpha first = stopColours[0];
    const LGuiColorAlpha last = stopColours[stopCount - 1];
    for (uint64_t i = 0; i < count; ++i) {
        const float f = factors[i];
        LGuiColorAlpha& s = stopColours[i];
        s.red = static_cast<uint16_t>(LGuiBrushesBlendChannel(first.red >> 8, last.red >> 8, f) << 8);
        s.green = static_cast<uint16_t>(LGuiBrushesBlendChannel(first.green >> 8, last.green >> 8, f)
                                        << 8);
        s.blue = static_cast<uint16_t>(LGuiBrushesBlendChannel(first.blue >> 8, last.blue >> 8, f) << 8);
        s.alpha = static_cast<uint8_t>(LGuiBrushesBlendChannel(first.alpha, last.alpha, f));
        stopPositions[i] = positions[i];
    }
    stopCount = count;
}

void LGuiBrushGradientStops::SetTwoStops(const LGuiColorAlpha& from, const LGuiColorAlpha& to)
{
    stopColours[0] = from;
    stopColours[1] = to;
    stopPositions[0] = 0.0f;
    stopPositions[1] = 1.0f;
    stopCount = 2;
}

LGuiBrushGradientLinear::LGuiBrushGradientLinear()
    : LGuiBrush(LGuiBrushKindGradientLinear, kLGuiBrushesBlack)
{
}

LGuiBrushGradientLinear::LGuiBrushGradientLinear(float x1, float y1, float x2, float y2,
                                                 const LGuiColorAlpha& from,
                                                 const LGuiColorAlpha& to)
    : LGuiBrush(LGuiBrushKindGradientLinear, kLGuiBrushesBlack), startX(x1), startY(y1), endX(x2),
      endY(y2)
{
    SetTwoStops(from, to);
}

LGuiBrushGradientRadial::LGuiBrushGradientRadial()
    : LGuiBrush(LGuiBrushKindGradientRadial, kLGuiBrushesBlack)
{
}

LGuiBrushGradientRadial::LGuiBrushGradientRadial(float cx, float cy, float rx, float ry,
                                                 const LGuiColorAlpha& outer,
                                                 const LGuiColorAlpha& centre)
    : LGuiBrush(LGuiBrushKindGradientRadial, kLGuiBrushesBlack), centreX(cx), centreY(cy),
      radiusX(rx), radiusY(ry)
{
    SetTwoStops(outer, centre);
}

LGuiTextureBrush::LGuiTextureBrush() : LGuiBrush(LGuiBrushKindTexture, kLGuiBrushesBlack) {}

LGuiTextureBrush::LGuiTextureBrush(PImage* image)
    : LGuiBrush(LGuiBrushKindTexture, kLGuiBrushesBlack)
{
    SetImage(image);
}

LGuiTextureBrush::LGuiTextureBrush(const LGuiTextureBrush& other)
    : LGuiBrush(other), a(other.a), b(other.b), c(other.c), d(other.d), tx(other.tx), ty(other.ty)
{
    // m_image is still null here; SetImage takes this copy's own reference.
    SetImage(other.m_image);
}

LGuiTextureBrush& LGuiTextureBrush::operator=(const LGuiTextureBrush& other)
{
    LGuiBrush::operator=(other);
    a = other.a;
    b = other.b;
    c = other.c;
    d = other.d;
    tx = other.tx;
    ty = other.ty;
    SetImage(other.m_image);
    return *this;
}

LGuiTextureBrush::~LGuiTextureBrush()
{
    PImageRelease(m_image);
}

void LGuiTextureBrush::SetImage(PImage* image)
{
    // Retained before the old image is released: when both are the same, as in self-assignment,
    // the reverse order could free it in between.
    PImageRetain(image);
    PImageRelease(m_image);
    m_image = image;
}
