/*
 * Draws through LPaintSurface into a small bitmap and reads the result back pixel by pixel. The
 * fixture gives each test a fresh 40 x 30 picture owned by an image painter; a test sets pens,
 * brushes or context flags, calls the drawing functions and compares single pixels or counts of
 * painted ones. The bitmap starts clear and without anti-aliasing, so most checks can ask for
 * exact colours, and tests about soft edges switch anti-aliasing on themselves. The context keeps
 * its pen, transform and flags between calls, so the order of steps within a test matters. The
 * last test also compares the context's stroke state before and after drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/windows/PBackend.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// Pixels read as alpha, red, green and blue from the top byte down, with the colours
// premultiplied. A fully transparent pixel is therefore 0 whatever colour it was cleared with.
constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

LGuiColorAlpha Colour(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    // Colour channels are 16 bits wide with the value in the high byte, so 255 becomes 0xFF00.
    // Alpha stays at 8 bits.
    return LGuiColorAlpha{static_cast<uint16_t>(r << 8), static_cast<uint16_t>(g << 8),
                          static_cast<uint16_t>(b << 8), a};
}

uint8_t Alpha(uint32_t p)
{
    return p >> 24;
}
uint8_t Red(uint32_t p)
{
    return (p >> 16) & 0xFF;
}
uint8_t Blue(uint32_t p)
{
    return p & 0xFF;
}

// A 40 x 30 picture, anti-aliasing off as an image painter starts.
class LPaintSurfacePixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        painter.CreateContext(40, 30);
        // A fatal failure in SetUp keeps the test body from running with a null context.
        ASSERT_NE(ctx().graphicsContext, nullptr);
    }
    LPaintContext& ctx() { return painter.GetPaintContext(); }
    PGC* gc() { return ctx().graphicsContext; }
    uint32_t At(int x, int y) { return PGCBitmapContextGetPixel(gc(), x, y); }
    // Counts over half-open ranges: x1 and y1 are not included. A pixel that is only partly
    // covered counts as well.
    int CountPainted(int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += At(x, y) != kClear;
        return n;
    }

    LImagePainter painter{nullptr};
};

TEST_F(LPaintSurfacePixels, OnePixelLinesFallOnPixelCentresUnlessExact)
{
    // Anti-aliased, a line on a pixel edge spreads over two rows; the half
    // pixel puts it on one.
    PGCSetShouldAntialias(gc(), true);
    LGuiPen pen;
    pen.width = 1;
    LPaintSurface::SetPen(ctx(), pen);
    // Taken as it stands, a line of width 1 at y = 5 would cover 4.5 to 5.5 and give rows 4 and 5
    // half each. Moved by half a pixel it covers 5 to 6, which is row 5 alone.
    LPaintSurface::DrawLine(ctx(), 0, 5, 10, 5);
    EXPECT_EQ(At(4, 5), kBlack);
    EXPECT_EQ(At(4, 4), kClear);
    EXPECT_EQ(At(4, 6), kClear);

    const LGuiSolidBrush black(Colour(0, 0, 0));
    LPaintSurface::DrawLine(ctx(), 0.0f, 15.0f, 10.0f, 15.0f, black, 1.0f, nullptr);
    EXPECT_EQ(At(4, 15), kBlack);
    EXPECT_EQ(At(4, 14), kClear);

    // Switches the half-pixel move off. The line at 25 then covers 24.5 to 25.5, and each of the
    // two rows gets half of 255.
    ctx().exactCoordinates = true;
    LPaintSurface::DrawLine(ctx(), 0, 25, 10, 25);
    EXPECT_NEAR(Alpha(At(4, 24)), 128, 2);
    EXPECT_NEAR(Alpha(At(4, 25)), 128, 2);
}

TEST_F(LPaintSurfacePixels, WithoutAntiAliasingEveryPixelIsWhollyInOrOut)
{
    const LGuiSolidBrush red(Colour(255, 0, 0));
    // Fractional edges on purpose: with anti-aliasing they would have to give partly covered
    // pixels.
    LPaintSurface::FillEllipse(ctx(), 3.3f, 2.7f, 30.0f, 21.0f, red);
    LGuiPen pen;
    pen.width = 3;
    LPaintSurface::SetPen(ctx(), pen);
    LPaintSurface::DrawLine(ctx(), 0, 29, 39, 0);
    int partial = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            partial += Alpha(At(x, y)) != 0 && Alpha(At(x, y)) != 255;
    EXPECT_EQ(partial, 0);
    // The ellipse spans 3.3 to 33.3 and 2.7 to 23.7, so its centre (18.3, 13.2) falls in this
    // pixel.
    EXPECT_EQ(At(18, 13), kRed);

    // The same ellipse anti-aliased has soft edges.
    PGCSetShouldAntialias(gc(), true);
    // Takes the hard-edged shapes away, so the count below sees the second ellipse alone.
    LPaintSurface::Clear(ctx(), Colour(0, 0, 0, 0));
    LPaintSurface::FillEllipse(ctx(), 3.3f, 2.7f, 30.0f, 21.0f, red);
    partial = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            partial += Alpha(At(x, y)) != 0 && Alpha(At(x, y)) != 255;
    EXPECT_GT(partial, 20);
}

TEST_F(LPaintSurfacePixels, LinearGradientStopsPlaceTheColours)
{
    LGuiBrushGradientLinear brush(0, 0, 40, 0, Colour(255, 0, 0), Colour(0, 0, 255));
    const LGuiColorAlpha colours[2] = {Colour(255, 0, 0), Colour(0, 0, 255)};
    const float positions[2] = {0.0f, 0.5f};
    // Replaces the stops given to the constructor while the axis stays 0 to 40. The last stop at
    // 0.5 therefore falls on x = 20.
    brush.ChangeColor(colours, positions, 2);
    LPaintSurface::FillRect(ctx(), brush, 0, 0, 40, 30);
    // Past the last stop: the last colour.
    for (int x : {21, 30, 39})
        EXPECT_EQ(At(x, 15), kBlue) << x;
    // Half way to it: half of each.
    const uint32_t mid = At(10, 15);
    // The pixel's centre is at 10.5, and 10.5/20 = 0.525 of the way to blue. That gives red about
    // 121 and blue about 134, hence the tolerance of 8.
    EXPECT_NEAR(Red(mid), 128, 8);
    EXPECT_NEAR(Blue(mid), 128, 8);
    EXPECT_GT(Red(At(0, 15)), 240);

    // Three stops, the middle one green at 0.25, going back to red.
    const LGuiColorAlpha three[3] = {Colour(255, 0, 0), Colour(0, 255, 0), Colour(255, 0, 0)};
    const float at[3] = {0.0f, 0.25f, 1.0f};
    brush.ChangeColor(three, at, 3);
    LPaintSurface::FillRect(ctx(), brush, 0, 0, 40, 30);
    // The green stop is at 0.25 x 40 = 10, on the edge between these two pixels. The centre of
    // pixel 9 is at 9.5, 0.95 of the way, so green is about 242 and red about 13.
    for (int x : {9, 10}) {
        EXPECT_GT((At(x, 5) >> 8) & 0xFF, 240) << x;
        EXPECT_LT(Red(At(x, 5)), 16) << x;
    }
    EXPECT_GT(Red(At(39, 5)), 240);
}

TEST_F(LPaintSurfacePixels, GradientsWithoutStopsOrRadiusDrawNothing)
{
    LGuiBrushGradientLinear noStops;
    // Has a real axis, so the missing stops are the one reason for it to draw nothing.
    noStops.endX = 40;
    LGuiBrushGradientRadial radialNoStops;
    radialNoStops.centreX = 20;
    radialNoStops.radiusX = radialNoStops.radiusY = 10;
    // The opposite case: its stops are good, but a horizontal radius of 0 leaves no ellipse to map
    // them to.
    LGuiBrushGradientRadial flat(20, 15, 0, 10, Colour(255, 0, 0), Colour(0, 0, 255));
    LGraphicsPath box;
    box.AddRectangle(0, 0, 40, 30);
    for (const LGuiBrush* brush : {static_cast<const LGuiBrush*>(&noStops),
                                   static_cast<const LGuiBrush*>(&radialNoStops),
                                   static_cast<const LGuiBrush*>(&flat)}) {
        // Each brush goes through four entry points, since filling a shape and stroking a path
        // must both refuse it.
        LPaintSurface::FillRect(ctx(), *brush, 0, 0, 40, 30);
        LPaintSurface::FillEllipse(ctx(), 0, 0, 40, 30, *brush);
        LPaintSurface::FillPath(ctx(), *brush, box);
        LPaintSurface::DrawPath(ctx(), *brush, box, 3, nullptr);
    }
    EXPECT_EQ(CountPainted(0, 0, 40, 30), 0);
}

TEST_F(LPaintSurfacePixels, RadialGradientRunsFromTheEllipseToTheCentre)
{
    // Radii 20 and 10: position 0 (red) on the ellipse, 1 (blue) at the centre.
    LGuiBrushGradientRadial brush(20, 15, 20, 10, Colour(255, 0, 0), Colour(0, 0, 255));
    LPaintSurface::FillRect(ctx(), brush, 0, 0, 40, 30);
    // The pixel's centre (20.5, 15.5) is 0.5/20 across and 0.5/10 down from the middle, about
    // 0.056 of the way out. Blue is therefore near 241 and not 255.
    EXPECT_GT(Blue(At(20, 15)), 240);
    EXPECT_EQ(At(0, 0), kRed);   // beyond the ellipse: extended
    // Half way out along each axis, half of each colour.
    EXPECT_NEAR(Blue(At(30, 15)), 128, 16);
    // The vertical radius is half the horizontal one, so 5 pixels down is as far along the
    // gradient as 10 pixels across.
    EXPECT_NEAR(Blue(At(20, 20)), 128, 16);
}

TEST_F(LPaintSurfacePixels, RoundDashCapsTurnUnitDashesIntoDots)
{
    LLineStyle style;
    style.dashStyle = LLineStyle::kDashCustom;
    style.cap = LLineStyle::kCapRound;
    // Lengths are in line widths: at width 4, one on and one off repeat every 8 pixels. The round
    // caps take up the whole dash, leaving a dot. Added to its ends instead, they would close the
    // gaps.
    const float lengths[2] = {1, 1};
    style.SetCustomDash(lengths, 2);
    // Keeps the line's centre at y = 10, so a width of 4 covers rows 8 to 11. Rows 7 and 12 are
    // checked below.
    ctx().exactCoordinates = true;
    const LGuiSolidBrush black(Colour(0, 0, 0));
    LPaintSurface::DrawLine(ctx(), 4.0f, 10.0f, 37.0f, 10.0f, black, 4.0f, &style);
    // Dots of width 4 every 8 pixels, from the line's start.
    for (int x : {4, 12, 20, 28, 36}) {
        EXPECT_EQ(At(x, 10), kBlack) << x;
        EXPECT_EQ(At(x - 1, 9), kBlack) << x;
        EXPECT_EQ(At(x + 4, 10), kClear) << x;
    }
    EXPECT_EQ(At(20, 7), kClear);
    EXPECT_EQ(At(20, 12), kClear);
}

TEST_F(LPaintSurfacePixels, RoundedBoxesRoundOnlyTheCornersAsked)
{
    const LGuiColorRef red(0xFF00, 0, 0);
    LPaintSurface::FillRoundedBox(ctx(), red, 2, 2, 16, 12, 5, false, false, false, false);
    // Bit 0 of p picks the right side and bit 1 the bottom. The box starts at (2, 2) and is 16 x
    // 12, so its last column is 17 and its last row 13.
    for (int p : {0, 1, 2, 3}) {
        const int x = p & 1 ? 17 : 2, y = p & 2 ? 13 : 2;
        EXPECT_EQ(At(x, y), kRed) << p;
    }
    // With no corner asked for, the radius of 5 has no effect and the full 192 pixels are painted.
    EXPECT_EQ(CountPainted(0, 0, 20, 16), 16 * 12);

    // The first flag is the top-left corner. Its arc is centred on (27, 7): pixel (22, 3) has its
    // centre about 5.7 away and is cut, while (25, 5) is about 2.1 away and stays.
    LPaintSurface::FillRoundedBox(ctx(), red, 22, 2, 16, 12, 5, true, false, false, false);
    EXPECT_EQ(At(22, 2), kClear);
    EXPECT_EQ(At(22, 3), kClear);
    EXPECT_EQ(At(23, 2), kClear);
    EXPECT_EQ(At(25, 5), kRed);
    EXPECT_EQ(At(37, 2), kRed);
    EXPECT_EQ(At(22, 13), kRed);
    EXPECT_EQ(At(37, 13), kRed);

    // All four: every corner cut, the middle of every edge kept.
    LPaintSurface::FillRoundedBox(ctx(), red, 2, 16, 16, 12, 5, true, true, true, true);
    for (int p : {0, 1, 2, 3}) {
        const int x = p & 1 ? 17 : 2, y = p & 2 ? 27 : 16;
        EXPECT_EQ(At(x, y), kClear) << p;
    }
    EXPECT_EQ(At(10, 16), kRed);
    EXPECT_EQ(At(2, 22), kRed);
    EXPECT_EQ(At(17, 22), kRed);
    EXPECT_EQ(At(10, 27), kRed);
}

TEST_F(LPaintSurfacePixels, ClearLeavesExactlyTheColourIncludingAlpha)
{
    const LGuiSolidBrush blue(Colour(0, 0, 255));
    // Something opaque lies underneath, so a Clear that blended would leave blue behind, most
    // plainly with alpha 0.
    LPaintSurface::FillRect(ctx(), blue, 0, 0, 40, 30);
    const LGuiColorAlpha cases[] = {
        Colour(255, 0, 0, 255),
        Colour(255, 0, 0, 0),
        Colour(255, 255, 255, 128),
        Colour(0x40, 0x80, 0xFF, 51),
    };
    for (const LGuiColorAlpha& c : cases) {
        LPaintSurface::Clear(ctx(), c);
        // Premultiplied: each channel scaled by the alpha.
        const uint32_t first = At(0, 0);
        EXPECT_EQ(Alpha(first), c.alpha);
        // For the last case alpha 51 is 0.2 of 255, so red 0x40 = 64 becomes 12.8, green 25.6 and
        // blue 51. The tolerance of 1 allows for rounding either way.
        EXPECT_NEAR(Red(first), (c.red >> 8) * c.alpha / 255.0, 1.0);
        EXPECT_NEAR((first >> 8) & 0xFF, (c.green >> 8) * c.alpha / 255.0, 1.0);
        EXPECT_NEAR(Blue(first), (c.blue >> 8) * c.alpha / 255.0, 1.0);
        int different = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                different += At(x, y) != first;
        // The channels were checked on one pixel; this extends the result to the whole picture,
        // edges included.
        EXPECT_EQ(different, 0);
    }
}

TEST_F(LPaintSurfacePixels, ImagesAreDrawnUpright)
{
    // Top row red, bottom row blue.
    const uint32_t pixels[4] = {kRed, kRed, kBlue, kBlue};
    // The last argument is the row length in bytes: two pixels of four bytes.
    PImage* image = PImageCreateWithPixels(2, 2, pixels, 8);
    ASSERT_NE(image, nullptr);
    LPaintSurface::DrawImage(ctx(), image, 4, 4, 2, 2, 1.0f);
    EXPECT_EQ(At(4, 4), kRed);
    EXPECT_EQ(At(5, 5), kBlue);
    EXPECT_EQ(At(4, 6), kClear);
    // Scaled, and at half opacity.
    LPaintSurface::DrawImage(ctx(), image, 10, 10, 8, 8, 1.0f);
    // The 8 x 8 copy covers rows 10 to 17. Just the outermost rows are compared, away from the
    // middle where the two colours meet.
    EXPECT_EQ(At(13, 10), kRed);
    EXPECT_EQ(At(13, 17), kBlue);
    LPaintSurface::DrawImage(ctx(), image, 20, 4, 2, 2, 0.5f);
    EXPECT_NEAR(Alpha(At(20, 4)), 128, 1);
    // The opacity passed to DrawImage holds for that call. Left behind in the context, it would
    // fade the drawings that follow.
    EXPECT_EQ(ctx().alpha, 1.0f);
    EXPECT_EQ(PGCGetAlpha(gc()), 1.0);
    // The transform is as it was.
    LMatrix<float> m;
    LPaintSurface::TransformGet(ctx(), m);
    EXPECT_TRUE(m.IsIdentity());
    // Under a transform the image follows it.
    LPaintSurface::TransformTranslate(ctx(), 30, 20);
    LPaintSurface::DrawImage(ctx(), image, 0, 0, 2, 2, 1.0f);
    EXPECT_EQ(At(30, 20), kRed);
    EXPECT_EQ(At(30, 21), kBlue);
    // A null image is accepted, and nothing is drawn for it.
    LPaintSurface::DrawImage(ctx(), nullptr, 0, 0, 2, 2, 1.0f);
    PImageRelease(image);
}

TEST_F(LPaintSurfacePixels, TextureBrushesTileTheirImage)
{
    const uint32_t checker[4] = {kRed, kBlue, kBlue, kRed};
    PImage* image = PImageCreateWithPixels(2, 2, checker, 8);
    LGuiTextureBrush brush(image);
    // The brush has to hold the image by itself from here on, and so does the copy made next.
    PImageRelease(image);
    LGuiTextureBrush copy = brush;
    LPaintSurface::FillRect(ctx(), copy, 0, 0, 8, 8);
    // The 2 x 2 tile starts at (0, 0), so its colour depends on whether x + y is even or odd.
    // ASSERT stops at the first wrong pixel instead of reporting up to 64.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(At(x, y), (x + y) % 2 == 0 ? kRed : kBlue) << x << "," << y;
    EXPECT_EQ(At(8, 0), kClear);
    // Without an image nothing is painted.
    LGuiTextureBrush empty;
    LPaintSurface::FillRect(ctx(), empty, 20, 0, 8, 8);
    EXPECT_EQ(CountPainted(20, 0, 28, 8), 0);
}

TEST_F(LPaintSurfacePixels, FillRulesAndGradientStrokes)
{
    LGraphicsPath rings;
    rings.AddRectangle(2, 2, 16, 16);
    // The inner rectangle lies wholly inside the outer one, so its points are enclosed twice: a
    // hole under even-odd, filled under winding since both run the same way.
    rings.AddRectangle(6, 6, 8, 8);
    LPaintSurface::FillPath(ctx(), LGuiColorRef(0xFF00, 0, 0), rings);
    EXPECT_EQ(At(3, 3), kRed);
    EXPECT_EQ(At(10, 10), kClear);  // even-odd by default
    rings.SetFillMode(LGraphicsPath::kFillWinding);
    LPaintSurface::FillPath(ctx(), LGuiColorRef(0xFF00, 0, 0), rings);
    EXPECT_EQ(At(10, 10), kRed);

    // A gradient paints only the stroke, and along its own axis.
    LGraphicsPath line;
    line.AddLine(20, 25, 39, 25);
    // The gradient's axis covers the same stretch of x as the line, so the colour along the stroke
    // shows how far it has run.
    LGuiBrushGradientLinear brush(20, 0, 40, 0, Colour(255, 0, 0), Colour(0, 0, 255));
    LPaintSurface::DrawPath(ctx(), brush, line, 4, nullptr);
    EXPECT_GT(Red(At(21, 25)), 200);
    EXPECT_GT(Blue(At(38, 25)), 200);
    EXPECT_EQ(At(30, 20), kClear);
    // The line runs from x = 20 to 39, which is 19 columns, and width 4 gives four rows. A brush
    // that filled more than the stroke would raise the count.
    EXPECT_EQ(CountPainted(20, 20, 40, 30), 19 * 4);
}

TEST_F(LPaintSurfacePixels, IntegerShapesAndTheFocusRectangle)
{
    // The size is negative, so the corners are put in order first: (10, 10) less 5 gives a 5 x 5
    // area starting at (5, 5).
    LPaintSurface::DrawFocusRect(ctx(), 10, 10, -5, -5);
    // The rectangle (5.5, 5.5, 4, 4): its outline only.
    EXPECT_EQ(At(5, 5), kBlack);
    EXPECT_EQ(At(9, 9), kBlack);
    EXPECT_EQ(At(9, 5), kBlack);
    EXPECT_EQ(At(7, 7), kClear);
    EXPECT_EQ(At(10, 10), kClear);
    // The edge of a 5 x 5 square: 25 pixels less the 3 x 3 inside.
    EXPECT_EQ(CountPainted(0, 0, 12, 12), 16);

    const LGuiSolidBrush red(Colour(255, 0, 0));
    // The long side runs from (30, 2) to (20, 12). Pixel (21, 3) lies near the right angle, and
    // (29, 11) lies beyond that side.
    LPaintSurface::FillTriangle(ctx(), red, 20, 2, 30, 2, 20, 12);
    EXPECT_EQ(At(21, 3), kRed);
    EXPECT_EQ(At(29, 11), kClear);

    const LPoint corner[3] = {{20, 20}, {30, 20}, {30, 28}};
    LPaintSurface::DrawLines(ctx(), corner, 3);
    EXPECT_EQ(At(25, 20), kBlack);
    EXPECT_EQ(At(30, 24), kBlack);
    // This pixel is on the straight way back from the last point to the first, so it would be
    // black if DrawLines closed the figure.
    EXPECT_EQ(At(25, 24), kClear);
    // One point strokes nothing visible; none does nothing at all.
    LPaintSurface::DrawLines(ctx(), corner, 1);
    // The null pointer decides, whatever the count says.
    LPaintSurface::DrawLines(ctx(), nullptr, 5);
    EXPECT_EQ(CountPainted(0, 20, 19, 30), 0);

    // A dashed pen: 3 on, 2 off.
    LGuiPen pen;
    pen.style = LGuiPen::kStyleDashed;
    LPaintSurface::SetPen(ctx(), pen);
    LPaintSurface::DrawLine(ctx(), 0, 29, 10, 29);
    const uint32_t expected[10] = {kBlack, kBlack, kBlack, kClear, kClear,
                                   kBlack, kBlack, kBlack, kClear, kClear};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(At(x, 29), expected[x]) << x;
}

TEST_F(LPaintSurfacePixels, PensAreAsThickAsTheWindowsBackingScale)
{
    // Two screens side by side, the second starting at x = 1440 with scale 2. The windows below
    // get their scale from where they are placed.
    const PScreenDescription screens[] = {
        {PRectMake(0, 0, 1440, 900), PRectMake(0, 0, 1440, 875), 1},
        {PRectMake(1440, 0, 1920, 1080), PRectMake(1440, 0, 1920, 1080), 2},
    };
    PRef<PNullBackend> backend = PRef<PNullBackend>::Adopt(new PNullBackend(screens, 2));
    PRef<PWindow> plain = PRef<PWindow>::Adopt(new PWindow(PRectMake(100, 100, 200, 100), 0, false, backend.Get()));
    PRef<PWindow> retina = PRef<PWindow>::Adopt(new PWindow(PRectMake(1600, 100, 200, 100), 0, false, backend.Get()));
    // Fatal on failure: unless the window is really on the second screen, the last case would
    // prove nothing.
    ASSERT_EQ(retina->GetBackingScaleFactor(), 2);
    PRef<PView> onPlain = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 200, 100)));
    PRef<PView> onRetina = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 200, 100)));
    // Put into no window, so it has no scale to offer and the pen falls back to 1.
    PRef<PView> loose = PRef<PView>::Adopt(new PView(PRectMake(0, 0, 200, 100)));
    plain->SetContentView(onPlain.Get());
    retina->SetContentView(onRetina.Get());
    struct Case {
        const char* target;
        PView* view;
        double width; // of a one-pixel pen
        int rows;     // painted by a horizontal line
    };
    const Case cases[] = {
        {"no view", nullptr, 1, 1},
        {"a view in no window", loose.Get(), 1, 1},
        {"a window at scale 1", onPlain.Get(), 1, 1},
        {"a window at scale 2", onRetina.Get(), 2, 2},
    };
    int y = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Has to be set before SetPen, which works out the line width from the view's window at
        // that moment.
        ctx().view = c.view;
        LGuiPen pen;
        pen.width = 1;
        LPaintSurface::SetPen(ctx(), pen);
        EXPECT_DOUBLE_EQ(PGCGetLineWidth(gc()), c.width);
        LPaintSurface::DrawLine(ctx(), 0, y, 10, y);
        // One column, five rows around the line: enough to see a line that is too thick as well as
        // one that is missing.
        EXPECT_EQ(CountPainted(4, y - 2, 5, y + 3), c.rows);
        // The next line is far enough away that the rows counted for it do not touch these.
        y += 6;
    }
    // The painter belongs to the fixture and outlives the views, which are released when this test
    // returns.
    ctx().view = nullptr;
}

TEST_F(LPaintSurfacePixels, BadInputDrawsNothingAndNeverBreaksTheContext)
{
    const LGuiSolidBrush red(Colour(255, 0, 0));
    const float nan = std::nanf("");
    LPaintSurface::FillRect(ctx(), red, nan, 0, 10, 10);
    LPaintSurface::FillEllipse(ctx(), 0, nan, 10, 10, red);
    LPaintSurface::DrawLine(ctx(), 0.0f, 0.0f, nan, 5.0f, red, 2.0f, nullptr);
    // The far corner is at -1e30 + 1e30 = 0, so the rectangle ends where the picture begins and
    // even an exact drawing leaves it clear.
    LPaintSurface::FillRect(ctx(), red, -1e30f, -1e30f, 1e30f, 1e30f);
    LPaintSurface::DrawImage(ctx(), nullptr, 0, 0, 10, 10, 1);
    LPaintSurface::TransformScale(ctx(), nan, 1);
    // A plain rectangle, but under the transform just given a NaN it must not paint either.
    LPaintSurface::FillRect(ctx(), red, 0, 0, 10, 10);
    // Brings back a usable transform, which the last fill of this test depends on.
    LPaintSurface::TransformReset(ctx());
    EXPECT_EQ(CountPainted(0, 0, 40, 30), 0);

    // A brush whose kind is not backed by its class draws nothing.
    const LGuiBrush pretender(LGuiBrushKindGradientLinear, Colour(255, 0, 0));
    const LGuiBrush unknown(42, Colour(255, 0, 0));
    // The brush calls itself a gradient but is a plain LGuiBrush, so a fill that went by the kind
    // alone would read stops and end points the object does not have.
    LPaintSurface::FillRect(ctx(), pretender, 0, 0, 10, 10);
    LPaintSurface::FillRect(ctx(), unknown, 0, 0, 10, 10);
    EXPECT_EQ(CountPainted(0, 0, 40, 30), 0);

    // Many points are drawn, and the context still works afterwards.
    std::vector<LPoint> many(60000);
    // The points stay within x 0 to 39 and y 0 to 6, so the fill at (30, 20) below lands on
    // untouched pixels.
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = LPoint{static_cast<int32_t>(i % 40), static_cast<int32_t>(i % 7)};
    LPaintSurface::DrawLines(ctx(), many.data(), many.size());
    LPaintSurface::FillRect(ctx(), red, 30, 20, 5, 5);
    EXPECT_EQ(At(32, 22), kRed);
}

}  // namespace

namespace {

// A snapshot of the stroke settings, taken before and after drawing so the two can be compared
// field by field.
struct LPaintSurfaceStrokeState {
    // What PGCGetStrokeColor answered. It is compared as well, so going from a pattern to a plain
    // colour would show.
    bool colour;
    PColor stroke;
    double width;
    bool antialias;
    // The number of saved graphics states. It differs afterwards if a save was left without its
    // restore.
    int depth;
};

LPaintSurfaceStrokeState LPaintSurfaceStrokeStateOf(PGC* gc)
{
    // Zeroed first, so the colour has a defined value to compare even when the context has none to
    // give.
    LPaintSurfaceStrokeState s{};
    s.colour = PGCGetStrokeColor(gc, &s.stroke);
    s.width = PGCGetLineWidth(gc);
    s.antialias = PGCGetShouldAntialias(gc);
    s.depth = PGCGetGStateDepth(gc);
    return s;
}

} // namespace

// Lines and paths without a line style draw in their own colour and width
// and leave the context's stroke, width and anti-aliasing as they were,
// with a colour or a pattern stroking.
TEST_F(LPaintSurfacePixels, StrokesWithoutAStyleLeaveTheStrokeStateAlone)
{
    LGraphicsPath path;
    path.AddLine(2, 20, 30, 20);
    const LGuiSolidBrush red(Colour(255, 0, 0));
    for (bool patterned : {false, true}) {
        // Blue at half opacity and width 7 are unlike what the calls below draw with, so a setting
        // that leaked out would be noticed. They are set again on each pass, because the pattern
        // replaces the stroke colour on the second.
        PGCSetStrokeColor(gc(), 0, 0, 1, 0.5);
        PGCSetLineWidth(gc(), 7);
        PGCSetShouldAntialias(gc(), true);
        PImage* tile = PImageCreate(2, 2);
        if (patterned)
            LPaintSurface::ApplyTexturePattern(ctx(), LGuiTextureBrush(tile));
        // Released on both passes, as the image is made on both. On the second, the pattern has to
        // keep what it needs by itself.
        PImageRelease(tile);
        const LPaintSurfaceStrokeState before = LPaintSurfaceStrokeStateOf(gc());
        LPaintSurface::DrawLine(ctx(), 2.0f, 5.0f, 30.0f, 5.0f, red, 1, nullptr);
        LPaintSurface::DrawPath(ctx(), red, path, 2, nullptr);
        const LPaintSurfaceStrokeState after = LPaintSurfaceStrokeStateOf(gc());
        EXPECT_EQ(after.colour, before.colour) << patterned;
        EXPECT_EQ(after.stroke.blue, before.stroke.blue);
        EXPECT_EQ(after.stroke.alpha, before.stroke.alpha);
        EXPECT_EQ(after.width, 7);
        EXPECT_EQ(after.antialias, before.antialias);
        EXPECT_EQ(after.depth, before.depth);
        EXPECT_EQ(Red(At(10, 5)), 255) << patterned;
        EXPECT_EQ(Red(At(10, 20)), 255);
        EXPECT_EQ(At(10, 24), kClear);
    }
}
