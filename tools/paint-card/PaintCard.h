/*
 * Draws the card in layers onto one paint context: PaintCardDraw clears the background, then runs
 * the gradient, line, shape and image sections in turn. Places and sizes are fixed numbers, and
 * what lands on the page follows the transform the caller has set. The sections share the
 * context's state, so the line and shape sections undo their exact coordinates, dashed pen,
 * transform and clip before the next drawing. The image section turns anti-aliasing on and leaves
 * it on, which is why it comes last.
 */
#pragma once

// The paint surface's test card: every non-text drawing operation once, in
// 320 x 240 units, so that a change in any of them shows against a
// reference picture. Header-only: the tool, the tests and the benchmarks
// each build it with their own copy of the surface.

#include <cmath>

#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"

// The drawing code writes its coordinates out as numbers, so changing these resizes the picture a
// caller makes but does not scale the card.
constexpr int kPaintCardWidth = 320;
constexpr int kPaintCardHeight = 240;

// Takes components of 0 to 255 and moves the colours into the high byte of 16 bits: 250 becomes
// 0xFA00, and 255 becomes 0xFF00, not 0xFFFF. Alpha stays at 8 bits. A component of 256 would wrap
// to 0.
inline LGuiColorAlpha PaintCardColour(int r, int g, int b, int a = 255)
{
    return LGuiColorAlpha{static_cast<uint16_t>(r << 8), static_cast<uint16_t>(g << 8),
                          static_cast<uint16_t>(b << 8), static_cast<uint8_t>(a)};
}

inline void PaintCardGradients(LPaintContext& ctx)
{
    LPaintSurface::_FillRectGradient(ctx, PaintCardColour(20, 20, 90), PaintCardColour(120, 180, 255),
                                     true, 0, 0, 320, 40);
    // The axis runs from x 10 to 150, the same span as the rectangle filled below, so the middle
    // stop at 0.5 falls at x 80.
    LGuiBrushGradientLinear linear(10, 0, 150, 0, PaintCardColour(255, 0, 0),
                                   PaintCardColour(0, 0, 255));
    const LGuiColorAlpha three[3] = {PaintCardColour(255, 0, 0), PaintCardColour(255, 220, 0),
                                     PaintCardColour(0, 160, 0)};
    const float at[3] = {0.0f, 0.5f, 1.0f};
    linear.ChangeColor(three, at, 3);
    LPaintSurface::FillRect(ctx, linear, 10, 50, 140, 30);

    // Centre and radii match the ellipse's box: 165 + 80 / 2 = 205 and 45 + 40 / 2 = 65. One
    // colour has alpha 0, so blending with the background is drawn too.
    LGuiBrushGradientRadial radial(205, 65, 40, 20, PaintCardColour(0, 60, 0, 0),
                                   PaintCardColour(80, 255, 80));
    LPaintSurface::FillEllipse(ctx, 165, 45, 80, 40, radial);
    // The rectangle's corners lie 25 across and 20 down from the centre, about 32 away and so
    // beyond the radius of 25; they show how the brush paints outside its circle.
    LGuiBrushGradientRadial blend(285, 65, 25, 25, PaintCardColour(255, 255, 255),
                                  PaintCardColour(160, 0, 160));
    const float factors[4] = {0.0f, 0.2f, 0.8f, 1.0f};
    const float positions[4] = {0.0f, 0.4f, 0.6f, 1.0f};
    blend.SetBlend(factors, positions, 4);
    LPaintSurface::FillRect(ctx, blend, 260, 45, 50, 40);
}

inline void PaintCardLines(LPaintContext& ctx)
{
    const LGuiSolidBrush ink(PaintCardColour(30, 30, 30));
    for (int style = 0; style <= 5; ++style) {
        LLineStyle s;
        s.dashStyle = style;
        s.cap = style % 2 ? LLineStyle::kCapRound : LLineStyle::kCapFlat;
        const float custom[4] = {3, 1, 1, 1};
        // Set on each pass, so that the loop needs no special case for the custom dash style.
        s.SetCustomDash(custom, 4);
        const float y = 95.0f + style * 8.0f;
        LPaintSurface::DrawLine(ctx, 10.0f, y, 150.0f, y, ink, 3.0f, &s);
    }
    LLineStyle dots;
    dots.dashStyle = LLineStyle::kDashCustom;
    dots.cap = LLineStyle::kCapRound;
    const float unit[2] = {1, 1};
    dots.SetCustomDash(unit, 2);
    // Holds for this one line only; left on, it would also apply to the pen lines and shapes that
    // follow.
    ctx.exactCoordinates = true;
    LPaintSurface::DrawLine(ctx, 12.0f, 148.0f, 150.0f, 148.0f, LGuiSolidBrush(PaintCardColour(200, 0, 0)),
                            4.0f, &dots);
    ctx.exactCoordinates = false;

    LGuiPen pen;
    pen.colour = LGuiColor{0, 0x6000, 0xC000};
    pen.width = 1;
    LPaintSurface::SetPen(ctx, pen);
    const LPoint zigzag[5] = {{165, 150}, {180, 95}, {195, 150}, {210, 95}, {225, 150}};
    LPaintSurface::DrawLines(ctx, zigzag, 5);
    pen.style = LGuiPen::kStyleDashed;
    LPaintSurface::SetPen(ctx, pen);
    LPaintSurface::DrawLine(ctx, 165, 155, 225, 155);
    // The dash stays with the context until a pen replaces it.
    pen.style = LGuiPen::kStyleSolid;
    LPaintSurface::SetPen(ctx, pen);
    LPaintSurface::FillTriangle(ctx, LGuiSolidBrush(PaintCardColour(250, 140, 0)), 235, 150, 260, 95,
                                285, 150);
    LPaintSurface::DrawFocusRect(ctx, 290, 95, 25, 55);
    // Starting at 232.5, a stroke 1 unit wide centred on the edge covers 232 to 233, a whole unit.
    // The frame ends at x 288.5, just short of the focus rectangle at 290.
    LPaintSurface::DrawFrameAA(ctx, LGuiColorRef(0x8000, 0, 0x8000), 232.5f, 92.5f, 56, 62, 1.0f);
}

inline void PaintCardShapes(LPaintContext& ctx)
{
    const LGuiColorRef teal(0, 0x8000, 0x8000);
    LPaintSurface::FillRoundedBox(ctx, teal, 10, 165, 40, 30, 8, true, true, true, true);
    LPaintSurface::FillRoundedBox(ctx, teal, 55, 165, 40, 30, 8, true, false, false, true);
    LPaintSurface::FillRoundedBox(ctx, teal, 100, 165, 40, 30, 8, false, false, false, false);

    // A star through the transform stack, filled and stroked.
    LGraphicsPath star;
    for (int i = 0; i < 5; ++i) {
        // Starts at the top point (0, -15) and turns 144 degrees a step, visiting every second
        // corner of a pentagon. The outline therefore crosses itself and goes round the middle
        // twice.
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        const LPointTemplate<float> p{static_cast<float>(15 * std::cos(a)),
                                      static_cast<float>(15 * std::sin(a))};
        if (i == 0)
            star.BeginFigure(p);
        else
            star.LineTo(p);
    }
    star.CloseFigure();
    // The pop below brings back the caller's transform, which may already hold a scale; a reset to
    // identity would lose it.
    LPaintSurface::TransformStackPush(ctx);
    LPaintSurface::TransformTranslate(ctx, 170, 182);
    LPaintSurface::FillPath(ctx, LGuiColorRef(0xFF00, 0xC000, 0), star);
    // Adds to the first translation, so the second star is centred at x 170 + 38 = 208.
    LPaintSurface::TransformTranslate(ctx, 38, 0);
    LPaintSurface::TransformRotate(ctx, 18);
    // The winding rule fills the middle that the outline circles twice, where an even-odd rule
    // would leave a hole.
    star.SetFillMode(LGraphicsPath::kFillWinding);
    LPaintSurface::FillPath(ctx, LGuiColorRef(0xC000, 0x4000, 0), star);
    LLineStyle round;
    round.lineJoin = LLineStyle::kJoinRound;
    LPaintSurface::DrawPath(ctx, LGuiSolidBrush(PaintCardColour(60, 20, 0)), star, 2.0f, &round);
    LPaintSurface::TransformStackPop(ctx);

    // A clip: stripes inside a circle and outside a square.
    LGraphicsPath circle;
    circle.AddCircle(275, 182, 18);
    LGraphicsPath hole;
    hole.AddRectangle(268, 175, 14, 14);
    // The two clips combine: the circle of radius 18 less a 14 x 14 square about the same centre,
    // (275, 182), leaves a ring. The stripes run past it on all sides, so the clip alone shapes
    // their edges.
    LPaintSurface::ClipIntersect(ctx, circle);
    LPaintSurface::ClipExclude(ctx, hole);
    for (int x = 255; x < 300; x += 6)
        LPaintSurface::FillRect(ctx, LGuiSolidBrush(PaintCardColour(0, 0, 0)), x, 160, 3, 45);
    // Without this the arc and all the images would be cut to the ring.
    LPaintSurface::ClipReset(ctx);

    // A gradient stroke.
    LGraphicsPath arc;
    arc.AddArc(150, 200, 60, 60, 180, 180);
    LGuiBrushGradientLinear warm(150, 0, 210, 0, PaintCardColour(255, 0, 0), PaintCardColour(0, 0, 255));
    LPaintSurface::DrawPath(ctx, warm, arc, 5.0f, nullptr);
}

inline void PaintCardImages(LPaintContext& ctx)
{
    // A 4 x 4 picture: red top row, blue bottom row, a checker between.
    uint32_t pixels[16];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[y * 4 + x] = y == 0 ? 0xFFFF0000u : y == 3 ? 0xFF0000FFu
                                : (x + y) % 2          ? 0xFF000000u
                                                       : 0xFFFFFFFFu;
    // The last 16 is the bytes in a row: 4 pixels of 4 bytes.
    PImage* image = PImageCreateWithPixels(4, 4, pixels, 16);
    LPaintSurface::DrawImage(ctx, image, 10, 205, 28, 28, 1.0f);
    LPaintSurface::DrawImage(ctx, image, 45, 205, 28, 28, 0.4f);
    LGuiTextureBrush texture(image);
    // Doubled, the picture measures 8 x 8, so the area of 56 x 28 is 7 pictures wide and 3.5 high.
    texture.a = texture.d = 2;
    LPaintSurface::FillRect(ctx, texture, 80, 205, 56, 28);
    // Comes after the last fill with the texture brush, which was made from this image.
    PImageRelease(image);

    // Anti-aliased shapes beside the sharp ones above.
    PGCSetShouldAntialias(ctx.graphicsContext, true);
    // Set together with the graphics context's own switch so that the two agree. Shapes meant to
    // stay sharp must be drawn before this point.
    ctx.antiAliasing = true;
    LPaintSurface::FillEllipse(ctx, 225, 208, 30, 26, LGuiSolidBrush(PaintCardColour(0, 120, 200)));
    LPaintSurface::DrawLine(ctx, 262.0f, 232.0f, 312.0f, 210.0f, LGuiSolidBrush(PaintCardColour(0, 0, 0)),
                            2.0f, nullptr);
}

inline void PaintCardDraw(LPaintContext& ctx)
{
    LPaintSurface::Clear(ctx, PaintCardColour(250, 250, 245));
    PaintCardGradients(ctx);
    PaintCardLines(ctx);
    PaintCardShapes(ctx);
    PaintCardImages(ctx);
}
