/*
 * Draws text through LPaintSurface into small in-memory pictures and judges the result by its
 * pixels. Canvas supplies the painter, context and font, Measure reduces a picture to its ink
 * bounds and colour counts, and SameAs compares two pictures exactly. Where the right output is
 * hard to state in numbers, a test draws the same text by two routes on separate canvases and
 * expects equal pictures. The settings a call leaves in the context are checked as well, since
 * later drawing through it depends on them.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <thread>
#include <vector>

#include "library/core/LFontAttributes.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/drawing/LTextLayout.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"

namespace {

// Moves 8-bit channels into the high byte of the 16-bit ones, so 255 becomes 0xFF00. Alpha stays
// at 8 bits.
LGuiColorAlpha Colour(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return LGuiColorAlpha{static_cast<uint16_t>(r << 8), static_cast<uint16_t>(g << 8),
                          static_cast<uint16_t>(b << 8), a};
}

// The bounds start inverted, so the first inked pixel sets all four. For an empty picture count is
// 0 and the bounds mean nothing.
struct Ink {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    int reddish = 0, bluish = 0;
};

// A 160 x 60 picture with a 14-point DejaVu Sans.
class Canvas {
public:
    Canvas()
    {
        // Has to come first, because the context that the tests draw to is set up by this call.
        painter.CreateContext(kWidth, kHeight);
        ctx().font.CocoaFontCreate("DejaVu Sans", 14, false, false, 0);
    }
    LPaintContext& ctx() { return painter.GetPaintContext(); }
    PGC* gc() { return ctx().graphicsContext; }
    uint32_t At(int x, int y) { return PGCBitmapContextGetPixel(gc(), x, y); }
    // Takes every pixel that is not entirely zero as ink, so faint antialiased edges widen the
    // bounds too.
    Ink Measure()
    {
        Ink ink;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t p = At(x, y);
                if (!p)
                    continue;
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                const int r = (p >> 16) & 0xFF, b = p & 0xFF;
                // Both conditions together leave out greys, whose red and blue are equal. Each
                // comparison adds 0 or 1 to the count.
                ink.reddish += r > 128 && b < 64;
                ink.bluish += b > 128 && r < 64;
            }
        return ink;
    }
    // Allows no tolerance, so two drawings only match if their glyphs fall on the same subpixel
    // positions.
    bool SameAs(Canvas& other)
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (At(x, y) != other.At(x, y))
                    return false;
        return true;
    }

    static constexpr int kWidth = 160, kHeight = 60;
    LImagePainter painter{nullptr};
};

// Height of one line in the context's current font. Tests compare ink heights with it to tell one
// line from several.
double Line(LPaintContext& context)
{
    return PFontGetLineHeight(context.font.font);
}

// All the calls draw to one canvas that is measured once at the end, so ink from any of them fails
// the test.
TEST(LPaintSurfaceTextTest, NothingIsDrawnForEmptyTextOrEmptyBoxes)
{
    Canvas c;
    const char16_t empty16[] = {0};
    // The cast picks the char overload, since a bare nullptr could also mean the UTF-16 one.
    LPaintSurface::_DrawText(c.ctx(), static_cast<const char *>(nullptr), 0.0f, 0.0f, 100.0f, 40.0f,
                             kAlignmentXLeft, kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone,
                             false);
    LPaintSurface::_DrawText(c.ctx(), "", 0.0f, 0.0f, 100.0f, 40.0f, kAlignmentXLeft,
                             kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone, false);
    LPaintSurface::_DrawText(c.ctx(), empty16, 0, 0, 100, 40, kAlignmentXLeft, kAlignmentYTop,
                             kTextWrappingWrap, kTextTrimmingNone, false);
    // The NaN sizes need care in the code under test: every ordered comparison with NaN is false,
    // so a check for "<= 0" alone would let them through.
    const float boxes[][2] = {{0, 40}, {100, 0}, {-5, 40}, {100, -1}, {NAN, 40}, {100, NAN}};
    for (const auto& b : boxes)
        LPaintSurface::_DrawText(c.ctx(), "Text", 0.0f, 0.0f, b[0], b[1], kAlignmentXLeft,
                                 kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone, false);
    // A line taller than the box does not fit it.
    LPaintSurface::DrawText(c.ctx(), "Text", 0, 0, 100, 5, kAlignmentXLeft, kAlignmentYTop,
                            kTextWrappingWrap, kTextTrimmingNone);
    EXPECT_EQ(c.Measure().count, 0);
}

TEST(LPaintSurfaceTextTest, TextGoesIntoItsBoxInTheBrushColour)
{
    Canvas c;
    // Left, top, right and bottom. The int form further down takes x, y, width and height, so the
    // same box is 20, 10, 80, 40 there.
    const LBoundingBox2T<float> box{20, 10, 100, 50};
    LPaintSurface::DrawText(c.ctx(), "Dies irae, dies illa", box,
                            LDrawTextFormat::GenericTypographic(),
                            LGuiSolidBrush(Colour(255, 0, 0)));
    // The brush's colour is written to the context and stays there after the call.
    EXPECT_EQ(c.ctx().textColour.red, 0xFF00);
    const Ink ink = c.Measure();
    EXPECT_GT(ink.reddish, 20);
    // One pixel of overhang is allowed on the left, for the soft edge of the first glyph.
    EXPECT_GE(ink.left, 19);
    EXPECT_LE(ink.right, 100);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 50);
    // Wrapped: more than one line.
    EXPECT_GT(ink.bottom - ink.top, Line(c.ctx()));

    // The same through the UTF-16 form and through the int form (which
    // draws the background: there is none).
    Canvas d, e;
    LPaintSurface::DrawText(d.ctx(), u"Dies irae, dies illa", box,
                            LDrawTextFormat::GenericTypographic(),
                            LGuiSolidBrush(Colour(255, 0, 0)));
    EXPECT_TRUE(c.SameAs(d));
    // The int form takes no brush and uses the context's text colour, so that is set by hand.
    e.ctx().textColour = Colour(255, 0, 0);
    LPaintSurface::DrawText(e.ctx(), "Dies irae, dies illa", 20, 10, 80, 40, kAlignmentXLeft,
                            kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone);
    EXPECT_TRUE(c.SameAs(e));
}

// DrawTextAA is given a position but no box, so the text has to run on in one line past the edge
// of the picture.
TEST(LPaintSurfaceTextTest, UnboundedTextNeverWraps)
{
    Canvas c, d;
    LPaintSurface::DrawTextAA(c.ctx(), LGuiColorRef(0, 0, 0xFF00),
                              "la la la la la la la la la la la", 2, 20);
    EXPECT_EQ(c.ctx().textColour.alpha, 255);
    const Ink ink = c.Measure();
    EXPECT_GT(ink.bluish, 20);
    EXPECT_LT(ink.bottom - ink.top, Line(c.ctx()));
    // Ink in the last column shows that the picture's edge cut the line off, not a wrap.
    EXPECT_EQ(ink.right, Canvas::kWidth - 1);

    // The first characters only, drawn as the prefix is drawn.
    LPaintSurface::DrawTextAA(d.ctx(), LGuiColorRef(0, 0, 0xFF00), "la la", 2, 20);
    Canvas e;
    // The count of 5 takes "la la" from the longer string. The match also shows that the two calls
    // place and colour text alike.
    e.ctx().DrawTextGenericTypographic("la la la", 5, LPointTemplate<float>{2, 20},
                                       LGuiSolidBrush(Colour(0, 0, 255)));
    EXPECT_TRUE(d.SameAs(e));
}

TEST(LPaintSurfaceTextTest, AlignmentInTheBox)
{
    // A line 16 high, centred in a box 40 high, sits 12 below its top.
    Canvas centred, top;
    const float points = static_cast<float>(14 * 16 / Line(centred.ctx()));
    centred.ctx().font.CocoaFontCreate("DejaVu Sans", points, false, false, 0);
    top.ctx().font.CocoaFontCreate("DejaVu Sans", points, false, false, 0);
    LPaintSurface::DrawText(centred.ctx(), "Hg", LBoundingBox2T<float>{10, 0, 150, 40},
                            LDrawTextFormat(kAlignmentXLeft, kAlignmentYCenter, kTextWrappingWrap,
                                            kTextTrimmingNone, true),
                            LGuiSolidBrush(Colour(0, 0, 0)));
    // The same box moved down by 12 and aligned to the top, where the centred line should be.
    LPaintSurface::DrawText(top.ctx(), "Hg", LBoundingBox2T<float>{10, 12, 150, 52},
                            LDrawTextFormat::GenericTypographic(), LGuiSolidBrush(Colour(0, 0, 0)));
    EXPECT_GT(centred.Measure().count, 0);
    EXPECT_TRUE(centred.SameAs(top));

    // Horizontal alignment 7 is natural: left for this text.
    Canvas natural, left;
    LPaintSurface::DrawText(natural.ctx(), "Hg", LBoundingBox2T<float>{10, 0, 150, 40},
                            LDrawTextFormat(static_cast<LAlignmentX>(7), kAlignmentYTop,
                                            kTextWrappingWrap, kTextTrimmingNone, true),
                            LGuiSolidBrush(Colour(0, 0, 0)));
    LPaintSurface::DrawText(left.ctx(), "Hg", LBoundingBox2T<float>{10, 0, 150, 40},
                            LDrawTextFormat::GenericTypographic(), LGuiSolidBrush(Colour(0, 0, 0)));
    EXPECT_TRUE(natural.SameAs(left));

    // Centred both ways.
    Canvas middle;
    LPaintSurface::DrawTextVertHorzCenter(middle.ctx(), "Hm", 0, 0, Canvas::kWidth,
                                          Canvas::kHeight);
    const Ink ink = middle.Measure();
    // The right bound is inclusive, hence the + 1. The tolerance leaves room for the blank space
    // beside the glyphs, which need not be equal on both sides.
    EXPECT_NEAR((ink.left + ink.right + 1) / 2.0, Canvas::kWidth / 2.0, 1.5);
    // Cap height above the baseline, centred as part of the whole line.
    const double lineTop = (Canvas::kHeight - Line(middle.ctx())) / 2;
    // Neither letter goes below the baseline, so the row after the last ink is the baseline
    // itself: the top of the line plus the ascent.
    EXPECT_NEAR(ink.bottom + 1, lineTop + PFontGetAscent(middle.ctx().font.font), 1.0);
}

// The outline settings are lent to a single call and then put back, while the shadow settings
// stay. Red is the outline and blue the fill throughout.
TEST(LPaintSurfaceTextTest, OutlinesAreDrawnForOneCallOnly)
{
    Canvas c;
    const LBoundingBox2T<float> box{4, 4, 156, 40};
    const LGuiSolidBrush red(Colour(255, 0, 0)), blue(Colour(0, 0, 255)), grey(Colour(90, 90, 90));
    c.ctx().font.CocoaFontCreate("DejaVu Sans", 24, true, false, 0);
    // The width is in percent of the point size.
    LPaintSurface::DrawTextGenericTypographicOutlineShadow(
        c.ctx(), "OMW", box, LDrawTextFormat::GenericTypographic(), red, blue, grey, 12, 2, 0);
    const Ink outlined = c.Measure();
    EXPECT_GT(outlined.reddish, 30);
    EXPECT_GT(outlined.bluish, 30);
    EXPECT_FALSE(c.ctx().outlineOn);
    EXPECT_EQ(c.ctx().outlineWidth, 1.5f);
    EXPECT_EQ(c.ctx().outlineColour.red, 0);
    // The shadow settings are kept in the context.
    EXPECT_EQ(c.ctx().shadowOffsetX, 2);
    EXPECT_EQ(c.ctx().shadowColour.red, 90 << 8);
    // Each graphics state saved while drawing has been restored.
    EXPECT_EQ(PGCGetGStateDepth(c.gc()), 0);

    // Later text through the same context has no outline.
    Canvas fresh;
    fresh.ctx().font.CocoaFontCreate("DejaVu Sans", 24, true, false, 0);
    // Wipes the outlined text so that the comparison sees only what is drawn next. The shadow
    // settings are still in the context, and plain text must ignore them.
    LPaintSurface::Clear(c.ctx(), LGuiColorAlpha{0, 0, 0, 0});
    LPaintSurface::DrawText(c.ctx(), "OMW", box, LDrawTextFormat::GenericTypographic(), blue);
    LPaintSurface::DrawText(fresh.ctx(), "OMW", box, LDrawTextFormat::GenericTypographic(), blue);
    EXPECT_GT(fresh.Measure().bluish, 30);
    EXPECT_TRUE(c.SameAs(fresh));

    // Width 0: no outline.
    Canvas plain;
    plain.ctx().font.CocoaFontCreate("DejaVu Sans", 24, true, false, 0);
    LPaintSurface::DrawTextGenericTypographicOutline(
        plain.ctx(), "OMW", box, LDrawTextFormat::GenericTypographic(), red, blue, 0);
    // The outline is the only red thing in this call, so no red pixel means no outline.
    EXPECT_EQ(plain.Measure().reddish, 0);
    EXPECT_TRUE(plain.SameAs(fresh));

    // An outline the caller switched on stays on.
    Canvas own;
    own.ctx().font.CocoaFontCreate("DejaVu Sans", 24, true, false, 0);
    own.ctx().outlineOn = true;
    own.ctx().outlineColour = Colour(255, 0, 0);
    own.ctx().outlineWidth = 12;
    // Width 0 adds no outline of its own, but it must not switch off the caller's either. The red
    // pixels come from the context's own colour and width.
    LPaintSurface::DrawTextGenericTypographicOutline(
        own.ctx(), "OMW", box, LDrawTextFormat::GenericTypographic(), red, blue, 0);
    EXPECT_TRUE(own.ctx().outlineOn);
    EXPECT_GT(own.Measure().reddish, 30);
}

// Draws strings stored in a path, first filled and then stroked. DrawTextPaths takes no brush, so
// the colours are set directly on the graphics context.
TEST(LPaintSurfaceTextTest, TextSegmentsOfPaths)
{
    Canvas c;
    LGraphicsPath path;
    path.SetFillMode(LGraphicsPath::kFillWinding);
    // A kind-20 segment without text is skipped.
    LGraphicsPathSegment* bare = new LGraphicsPathSegment(LGraphicsPathSegment::kText);
    const LPointTemplate<float> origin{0, 0};
    bare->SetPoints(&origin, 1);
    // The raw pointer is handed over to the path, and the test does not free it afterwards.
    path.AppendSegment(bare);
    path.AddString("Fine",
                   LFontAttributes("DejaVu Sans", 20, LFontAttributes::kUnitContext,
                                   LFontAttributes::kUnderline),
                   LDrawTextFormat(), LPointTemplate<float>{10, 10});
    // An empty string must add no ink and must not disturb the text next to it.
    path.AddString("", LFontAttributes("DejaVu Sans", 20, 4), LDrawTextFormat(),
                   LPointTemplate<float>{0, 0});
    PGCSetFillColor(c.gc(), 1, 0, 0, 1);
    // Text has an antialiasing switch of its own, used while the texts are drawn. Both the
    // context's flag and the graphics state must be back to this value afterwards.
    const bool aaBefore = c.ctx().antiAliasing;
    c.ctx().textAntiAliasing = true;
    LPaintSurface::DrawTextPaths(c.ctx(), path, false);
    EXPECT_EQ(c.ctx().antiAliasing, aaBefore);
    EXPECT_EQ(PGCGetShouldAntialias(c.gc()), aaBefore);
    const Ink ink = c.Measure();
    EXPECT_GT(ink.reddish, 30);
    EXPECT_GE(ink.left, 10);
    EXPECT_GT(ink.top, 10);
    // The same face and size as in the path, used to work out where the baseline and the end of
    // the line lie.
    PFont* font = PFontCreateWithFamily("DejaVu Sans", 20, 0, false, 0);
    // The underline reaches below the baseline.
    EXPECT_GT(ink.bottom, 10 + PFontGetAscent(font));
    EXPECT_LT(ink.bottom, 10 + PFontGetLineHeight(font));
    PFontRelease(font);

    // The path's text transform moves its texts.
    Canvas moved;
    path.Translate(30, 5);
    PGCSetStrokeColor(moved.gc(), 0, 0, 1, 1);
    // Passing true strokes the outlines instead of filling them, hence the stroke colour above.
    LPaintSurface::DrawTextPaths(moved.ctx(), path, true);
    const Ink stroked = moved.Measure();
    EXPECT_GT(stroked.bluish, 20);
    // A stroke straddles the outline, so its edges may differ by a pixel from the filled text.
    EXPECT_NEAR(stroked.left, ink.left + 30, 1);
    EXPECT_NEAR(stroked.top, ink.top + 5, 1);
}

// Runs the same drawing on four threads at once and compares each picture with the one the main
// thread made. Each thread has a canvas of its own, so what they can share is state behind the
// drawing calls.
TEST(LPaintSurfaceTextTest, WorkerThreadsDrawAsTheMainThreadDoes)
{
    auto paint = [](Canvas &c) {
        // Italic, strike-out, wrapping, both alignments and the ellipsis are combined to take the
        // threads through much of the text code.
        LPaintSurface::SetFont(
            c.ctx(), LFontAttributes("Liberation Serif", 13, LFontAttributes::kUnitPoints,
                                     LFontAttributes::kItalic | LFontAttributes::kStrikeOut));
        LPaintSurface::DrawText(c.ctx(), "Et incarnatus est de Spiritu Sancto",
                                LBoundingBox2T<float>{3, 3, 150, 55},
                                LDrawTextFormat(kAlignmentXCenter, kAlignmentYBottom,
                                                kTextWrappingWrap, kTextTrimmingEllipsis, true),
                                LGuiSolidBrush(Colour(20, 120, 40)));
    };
    Canvas main;
    paint(main);
    ASSERT_GT(main.Measure().count, 0);
    // Ints rather than bools: std::vector<bool> packs its elements into shared words, so writes
    // from several threads would race.
    std::vector<int> same(4, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            Canvas c;
            paint(c);
            // Workers only read the main canvas, which nobody changes any more, and leave their
            // result here for the main thread to check.
            same[static_cast<size_t>(t)] = c.SameAs(main);
        });
    for (std::thread& w : workers)
        w.join();
    for (int s : same)
        EXPECT_EQ(s, 1);
}

// A negative size of -14 still draws text, while zero, huge, tiny and NaN sizes draw none. NaN
// also ends up in the branch for no ink, because it compares unequal to -14.
TEST(LPaintSurfaceTextTest, AbsurdSizesDrawNothingAndLeaveTheContextUsable)
{
    for (float size : {0.0f, -14.0f, 1e9f, NAN, 1e-6f}) {
        Canvas c;
        LPaintSurface::SetFont(c.ctx(),
                               LFontAttributes("DejaVu Sans", size, LFontAttributes::kUnitPoints));
        LPaintSurface::DrawText(c.ctx(), "Hm", 0, 0, 160, 60, kAlignmentXCenter, kAlignmentYCenter,
                                kTextWrappingWrap, kTextTrimmingEllipsis);
        const Ink ink = c.Measure();
        if (size == -14.0f)
            EXPECT_GT(ink.count, 0);
        else
            EXPECT_EQ(ink.count, 0) << size;
        // Painting a corner afterwards proves that the failed text left no clip, transform or
        // saved state in the way.
        LPaintSurface::FillRect(c.ctx(), LGuiSolidBrush(Colour(0, 0, 255)), 0, 0, 2, 2);
        EXPECT_EQ(c.At(0, 0), 0xFF0000FFu) << size;
    }
}

} // namespace
