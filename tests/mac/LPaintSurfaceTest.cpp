/*
 * Checks LPaintSurface and the types it works with (contexts, line styles, pens, brushes) on small
 * bitmap contexts, by reading back pixels, transforms and line settings. The fixture tests share a
 * 100 x 100 target: SetUp applies a flipping, scaling transform first and records it as the
 * context's base, and the helpers then express every expectation in painter units relative to that
 * base. The other tests build their own context or painter, and those that create a bare PGC
 * detach it from the LPaintContext before releasing it. The last ones need no surface and look at
 * defaults, colour packing and gradient stops.
 */
#include <gtest/gtest.h>

#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PPath.h"

namespace {

constexpr uint32_t kClear = 0x00000000;
// Pixels read back as alpha, red, green, blue from the high byte down, so this is opaque red and
// matches what FillUnit paints.
constexpr uint32_t kRed = 0xFFFF0000;

// Compares the six elements of the 4 x 4 matrix that hold a 2D affine transform: the x axis in 0
// and 1, the y axis in 4 and 5, the translation in 12 and 13. The other ten are not looked at.
void ExpectAffine(const LMatrix<float>& m, float a, float b, float c, float d, float tx, float ty)
{
    EXPECT_FLOAT_EQ(m.m[0], a);
    EXPECT_FLOAT_EQ(m.m[1], b);
    EXPECT_FLOAT_EQ(m.m[4], c);
    EXPECT_FLOAT_EQ(m.m[5], d);
    EXPECT_FLOAT_EQ(m.m[12], tx);
    EXPECT_FLOAT_EQ(m.m[13], ty);
}

// Reads the transform with the base factored out, so a context nobody has transformed gives the
// identity although its real matrix flips and scales.
LMatrix<float> Relative(const LPaintContext& ctx)
{
    LMatrix<float> m;
    LPaintSurface::TransformGet(ctx, m);
    return m;
}

// A 100 x 100 pixel target whose base transform flips y and scales by 2,
// as a screen with a backing scale of 2 does: painters see 50 x 50 units.
class LPaintSurfaceState : public ::testing::Test {
protected:
    void SetUp() override
    {
        gc = PGCCreateBitmapContext(nullptr, 100, 100, 0);
        ASSERT_NE(gc, nullptr);
        // Without antialiasing a pixel is either fully painted or untouched, which lets the tests
        // compare with kRed and kClear exactly.
        PGCSetShouldAntialias(gc, false);
        // Maps unit (x, y) to (2x, 100 - 2y) in the bitmap's y-up space. Unit y = 4 lands at 92
        // from the bottom, which is 8 rows from the top.
        PGCConcatCTM(gc, PAffineTransformMake(2, 0, 0, -2, 0, 100));
        ctx.graphicsContext = gc;
        // Must come after the concat above. Taken earlier, the base would lack the flip and the
        // scale, and Relative would report them as the painter's own transform.
        ctx.baseTransform = PGCGetCTM(gc);
        ctx.paintWidth = ctx.paintHeight = 100;
    }
    void TearDown() override
    {
        // The context only borrows the pointer, so it is cleared before the bitmap goes away.
        ctx.graphicsContext = nullptr;
        PGCRelease(gc);
    }
    uint32_t At(int x, int y) { return PGCBitmapContextGetPixel(gc, x, y); }
    // Paints one painter unit, a block of 2 x 2 pixels under the base transform. Unit (3, 4)
    // covers columns 6 to 7 and rows 8 to 9, and AtUnit(3, 4) reads pixel (7, 9) inside it.
    void FillUnit(float x, float y)
    {
        LPaintSurface::FillRect(ctx, LGuiSolidBrush(LGuiColorAlpha{0xFF00, 0, 0, 255}), x, y, 1, 1);
    }
    // The pixel at the middle of a painter unit.
    uint32_t AtUnit(int x, int y) { return At(2 * x + 1, 2 * y + 1); }

    PGC* gc = nullptr;
    LPaintContext ctx;
};

TEST_F(LPaintSurfaceState, TransformsAreRelativeToAFlippingScalingBase)
{
    ExpectAffine(Relative(ctx), 1, 0, 0, 1, 0, 0);
    FillUnit(3, 4);
    EXPECT_EQ(AtUnit(3, 4), kRed);  // y down, two pixels a unit

    LPaintSurface::TransformTranslate(ctx, 10, 5);
    // The scale applies inside the translation already made, so the offset stays (10, 5). Composed
    // the other way round it would become (20, 15).
    LPaintSurface::TransformScale(ctx, 2, 3);
    ExpectAffine(Relative(ctx), 2, 0, 0, 3, 10, 5);
    // Angles are in degrees. The turned x axis (0, 1) then passes through the scale (2, 3) and
    // becomes (0, 3), while the y axis (-1, 0) becomes (-2, 0).
    LPaintSurface::TransformRotate(ctx, 90);
    const LMatrix<float> rotated = Relative(ctx);
    // The cosine of a right angle need not come out as exactly 0 in floating point, hence a
    // tolerance here.
    EXPECT_NEAR(rotated.m[0], 0, 1e-6);
    EXPECT_FLOAT_EQ(rotated.m[1], 3);
    EXPECT_FLOAT_EQ(rotated.m[4], -2);

    // Elements the surface does not use stay as the caller set them.
    LMatrix<float> m;
    m.m[2] = 7;
    LPaintSurface::TransformReset(ctx);
    LPaintSurface::TransformGet(ctx, m);
    ExpectAffine(m, 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(m.m[2], 7);

    LMatrix<float> placed;
    placed.Translate(20, 30);
    // The given matrix replaces the current transform but is still taken relative to the base:
    // unit (1, 1) shows up at (21, 31), with y down and two pixels a unit.
    LPaintSurface::TransformReset(ctx, placed);
    ExpectAffine(Relative(ctx), 1, 0, 0, 1, 20, 30);
    FillUnit(1, 1);
    EXPECT_EQ(AtUnit(21, 31), kRed);
}

// Follows the stack through nested pushes, a push that is refused, a pop on an empty stack and a
// clear. The order matters, because each step relies on the entries left by the one before.
TEST_F(LPaintSurfaceState, TransformStackPushesPopsAndClears)
{
    LPaintSurface::TransformTranslate(ctx, 5, 6);
    LPaintSurface::TransformStackPush(ctx);
    LPaintSurface::TransformScale(ctx, 2, 2);
    LPaintSurface::TransformStackPush(ctx);
    LPaintSurface::TransformRotate(ctx, 30);
    EXPECT_EQ(ctx.transformStack.GetCount(), 2u);

    LPaintSurface::TransformStackPop(ctx);
    // The pop brings back the state of the second push, translation and scale without the
    // rotation, and leaves the first entry on the stack.
    ExpectAffine(Relative(ctx), 2, 0, 0, 2, 5, 6);
    // A singular transform is not pushed: the next pop finds the entry
    // below, and the reset it makes also undoes the collapse.
    LPaintSurface::TransformScale(ctx, 0, 1);
    LPaintSurface::TransformStackPush(ctx);
    // The count is still 1, the entry from the first push, which holds the translation alone.
    EXPECT_EQ(ctx.transformStack.GetCount(), 1u);
    LPaintSurface::TransformStackPop(ctx);
    ExpectAffine(Relative(ctx), 1, 0, 0, 1, 5, 6);
    // Painting shows that the real matrix works again, not just that the reported one looks right.
    FillUnit(0, 0);
    EXPECT_EQ(AtUnit(5, 6), kRed);
    // Empty: nothing happens.
    LPaintSurface::TransformStackPop(ctx);
    ExpectAffine(Relative(ctx), 1, 0, 0, 1, 5, 6);

    LPaintSurface::TransformStackPush(ctx);
    LPaintSurface::TransformStackPush(ctx);
    LPaintSurface::TransformStackClear(ctx);
    EXPECT_TRUE(ctx.transformStack.IsEmpty());
    // Clearing goes back to the base itself and not to the lowest saved entry, which here held the
    // translation (5, 6).
    ExpectAffine(Relative(ctx), 1, 0, 0, 1, 0, 0);
}

// Runs through intersecting, excluding and region clips on one bitmap. Pixels painted earlier
// stay, so each check for kClear uses a unit that nothing has painted yet.
TEST_F(LPaintSurfaceState, ClipsIntersectExcludeAndReset)
{
    LGraphicsPath square;
    // Covers units 10 up to 20 on both axes, so (15, 15) and (12, 12) lie inside and (5, 5) and
    // (30, 30) outside.
    square.AddRectangle(10, 10, 10, 10);

    LPaintSurface::ClipIntersect(ctx, square);
    // clipDepth counts the saved graphics states that ClipReset has to unwind. The first clip
    // saves one by itself when none is there.
    EXPECT_EQ(ctx.clipDepth, 1u);
    FillUnit(5, 5);
    FillUnit(15, 15);
    EXPECT_EQ(AtUnit(5, 5), kClear);
    EXPECT_EQ(AtUnit(15, 15), kRed);
    // Popping a clip keeps the transform it was made under.
    LPaintSurface::TransformTranslate(ctx, 1, 2);
    // Restoring a saved graphics state would also bring back its older matrix. The translation
    // made under the clip has to survive, so the transform is carried over.
    LPaintSurface::ClipReset(ctx);
    EXPECT_EQ(ctx.clipDepth, 0u);
    ExpectAffine(Relative(ctx), 1, 0, 0, 1, 1, 2);
    // Drops the translation so that FillUnit(5, 5) hits the pixel that the clip kept clear before.
    LPaintSurface::TransformReset(ctx);
    FillUnit(5, 5);
    EXPECT_EQ(AtUnit(5, 5), kRed);

    LPaintSurface::ClipStackPush(ctx);
    LPaintSurface::ClipExclude(ctx, square);
    EXPECT_EQ(ctx.clipDepth, 1u);  // the push already saved the state
    FillUnit(12, 12);
    FillUnit(30, 30);
    EXPECT_EQ(AtUnit(12, 12), kClear);
    EXPECT_EQ(AtUnit(30, 30), kRed);
    LPaintSurface::ClipStackPop(ctx);
    LPaintSurface::ClipStackPop(ctx);  // depth 0: harmless
    // The extra pop must not have unbalanced anything: the unit that was excluded a moment ago can
    // be painted now.
    FillUnit(12, 12);
    EXPECT_EQ(AtUnit(12, 12), kRed);

    // A region clips like a path; an empty region leaves nothing.
    PPath* p = PPathCreateMutable();
    PPathAddRect(p, nullptr, PRectMake(40, 40, 5, 5));
    LPaintRegion region(p);
    // The test gives up its own reference while the region is still to be used, so the region has
    // to keep the path alive by itself.
    PPathRelease(p);
    LPaintSurface::ClipIntersect(ctx, region);
    FillUnit(41, 41);
    FillUnit(35, 35);
    EXPECT_EQ(AtUnit(41, 41), kRed);
    EXPECT_EQ(AtUnit(35, 35), kClear);
    LPaintSurface::ClipIntersect(ctx, LPaintRegion());
    // Unit (42, 42) lies within the region clip from 40 to 45, so only the empty region added on
    // top of it can keep it clear.
    FillUnit(42, 42);
    LPaintSurface::ClipReset(ctx);
    EXPECT_EQ(AtUnit(42, 42), kClear);
}

TEST_F(LPaintSurfaceState, HairlinesAreOneBaseUnit)
{
    EXPECT_FLOAT_EQ(LPaintSurface::GetHairlineWidth(ctx), 1.0f);
    LPaintSurface::TransformScale(ctx, 4, 8);
    // Under the scale (4, 8) the width is 1 / 4, so the line measures one base unit across the x
    // axis. It is neither 1 / 8 nor a mean of the two.
    EXPECT_FLOAT_EQ(LPaintSurface::GetHairlineWidth(ctx), 0.25f);
    // A width of 0 asks for the hairline, so the context ends up with 0.25 and not with 0.
    LPaintSurface::ApplyLineStyle(ctx, 0, nullptr);
    EXPECT_DOUBLE_EQ(PGCGetLineWidth(gc), 0.25);
}

// Checks the real matrix after scaling, not the one relative to the base, so the expected values
// include the painter's flip. The factors are divisors: sx = 2 gives 0.5 and sy = 4 gives 0.25.
TEST(LPaintSurface, SetScaleModes)
{
    LImagePainter painter(nullptr);
    painter.CreateContext(200, 100);
    LPaintContext& ctx = painter.GetPaintContext();
    PGC* gc = ctx.graphicsContext;
    const struct {
        LPaintSurface::ScaleMode mode;
        float sx, sy;
        // The uniform modes put 1 / 2 on both axes. The flip modes differ from the plain ones here
        // only in the vertical offset, 99 instead of 100. A divisor of 0 leaves the matrix as it
        // was.
        PAffineTransform expected;
    } cases[] = {
        // From the image painter's flip {1, 0, 0, -1, 0, 100}.
        {LPaintSurface::kScaleModePerAxis, 2, 4, {0.5, 0, 0, -0.25, 0, 100}},
        {LPaintSurface::kScaleModeUniform, 2, 4, {0.5, 0, 0, -0.5, 0, 100}},
        {LPaintSurface::kScaleModeFlipPerAxis, 2, 4, {0.5, 0, 0, -0.25, 0, 99}},
        {LPaintSurface::kScaleModeFlipUniform, 2, 4, {0.5, 0, 0, -0.5, 0, 99}},
        {LPaintSurface::kScaleModePerAxis, 0, 4, {1, 0, 0, -1, 0, 100}},
    };
    for (const auto& c : cases) {
        // Each case starts again from the base, so that no scale carries over from the case
        // before.
        LPaintSurface::TransformReset(ctx);
        // The value -1 marks outputs that were not written, which is what the case with the zero
        // divisor expects.
        float outX = -1, outY = -1;
        painter.SetScale(ctx, c.sx, c.sy, outX, outY, c.mode);
        const PAffineTransform t = PGCGetCTM(gc);
        EXPECT_TRUE(PAffineTransformEqualToTransform(t, c.expected))
            << c.mode << ": " << t.a << " " << t.d << " " << t.ty;
        if (c.sx != 0) {
            // The point is mapped without the new scale: x stays 1 and y becomes 100 - 1 = 99, the
            // same in all the modes.
            EXPECT_EQ(outX, 1.0f);   // (1, 1) under the flip
            EXPECT_EQ(outY, 99.0f);
        } else {
            EXPECT_EQ(outX, -1.0f);  // untouched
        }
    }

    // Extents: the surface's 200 x 100 pixels over 400 x 50 units.
    const struct {
        LPaintSurface::ScaleMode mode;
        // Per axis the factors are 200 / 400 = 0.5 and 100 / 50 = 2. The uniform 0.25 equals 100 /
        // 400 and is smaller than either of them.
        double a, d;
    } extents[] = {
        {LPaintSurface::kScaleModePerAxis, 0.5, -2},
        {LPaintSurface::kScaleModeUniform, 0.25, -0.25},
    };
    for (const auto& e : extents) {
        LPaintSurface::TransformReset(ctx);
        float outX, outY;
        painter.SetScaleFromLogicalExtents(ctx, 400, 50, outX, outY, e.mode);
        EXPECT_DOUBLE_EQ(PGCGetCTM(gc).a, e.a);
        EXPECT_DOUBLE_EQ(PGCGetCTM(gc).d, e.d);
    }
    LPaintSurface::TransformReset(ctx);
    float outX = 5, outY = 5;
    // An extent of 0 cannot be divided by, so the call returns without touching the outputs or the
    // transform.
    painter.SetScaleFromLogicalExtents(ctx, 0, 50, outX, outY, LPaintSurface::kScaleModePerAxis);
    EXPECT_EQ(outX, 5.0f);

    float gx, gy;
    LPaintSurface::TransformScale(ctx, 4, 2);
    // GetScale gives the reciprocal of the whole matrix's scale, flip included: 1 / 4 = 0.25 and 1
    // / -2 = -0.5.
    painter.GetScale(ctx, gx, gy);
    EXPECT_FLOAT_EQ(gx, 0.25f);
    EXPECT_FLOAT_EQ(gy, -0.5f);
    EXPECT_EQ(painter.GetScrollOffsetX(), 0);
    EXPECT_EQ(painter.GetScrollOffsetY(), 0);
}

TEST(LPaintSurface, LineStylesSetCapsJoinsAndDashes)
{
    PGC* gc = PGCCreateBitmapContext(nullptr, 4, 4, 0);
    LPaintContext ctx;
    ctx.graphicsContext = gc;
    const float custom[3] = {1, 1, 3};
    const struct {
        int32_t dashStyle, cap, dashCap;
        uint64_t customCount;
        float offset;
        PLineCap expectedCap;
        // Square and round caps add half a width at both ends, so each dash loses one width and
        // each gap gains one: {12, 4} becomes {8, 8}, and the custom {4, 4, 12} becomes {0, 8, 8}.
        // A length of 0 draws as the bare cap.
        std::vector<double> dash;
        // With caps the built-in patterns start half a width, 2, earlier: offset 1 gives -1 and
        // offset 0 gives -2. The custom ones here stay at 0.
        double phase;
    } cases[] = {
        {LLineStyle::kDashSolid, LLineStyle::kCapFlat, 0, 0, 1, PLineCap::Butt, {}, 0},
        {LLineStyle::kDashDash, LLineStyle::kCapFlat, 0, 0, 1, PLineCap::Butt, {12, 4}, 1},
        {LLineStyle::kDashDash, LLineStyle::kCapSquare, 0, 0, 1, PLineCap::Square, {8, 8}, -1},
        {LLineStyle::kDashDot, LLineStyle::kCapFlat, 0, 0, 1, PLineCap::Butt, {4, 4}, 4},
        {LLineStyle::kDashDot, LLineStyle::kCapFlat, 1, 0, 1, PLineCap::Round, {0, 8}, -1},
        {LLineStyle::kDashDashDot, LLineStyle::kCapFlat, 0, 0, 0, PLineCap::Butt, {12, 4, 4, 4}, 0},
        {LLineStyle::kDashDashDotDot, LLineStyle::kCapRound, 0, 0, 0, PLineCap::Round,
         {8, 8, 0, 8, 0, 8}, -2},
        {LLineStyle::kDashCustom, LLineStyle::kCapFlat, 0, 3, 0, PLineCap::Butt, {4, 4, 12}, 0},
        {LLineStyle::kDashCustom, LLineStyle::kCapRound, 0, 3, 0, PLineCap::Round, {0, 8, 8}, 0},
        {LLineStyle::kDashCustom, LLineStyle::kCapRound, 0, 0, 0, PLineCap::Round, {}, 0},
        // The dash cap only rounds dashed lines.
        {LLineStyle::kDashSolid, LLineStyle::kCapFlat, 1, 0, 0, PLineCap::Butt, {}, 0},
    };
    // The cases share one graphics context, so a solid style also has to remove the dashes left by
    // the case before.
    for (const auto& c : cases) {
        LLineStyle style;
        style.dashStyle = c.dashStyle;
        style.cap = c.cap;
        style.dashCap = c.dashCap;
        style.dashOffset = c.offset;
        style.SetCustomDash(custom, c.customCount);
        LPaintSurface::ApplyLineStyle(ctx, 4, &style);
        EXPECT_EQ(PGCGetLineCap(gc), c.expectedCap) << c.dashStyle;
        double lengths[20], phase = 0;
        const unsigned long n = PGCGetLineDash(gc, &phase, lengths, 20);
        EXPECT_EQ(std::vector<double>(lengths, lengths + n), c.dash) << c.dashStyle << "/" << c.cap;
        // A solid line has no phase worth comparing.
        if (n) {
            EXPECT_DOUBLE_EQ(phase, c.phase) << c.dashStyle;
        }
    }

    LLineStyle join;
    join.lineJoin = LLineStyle::kJoinRound;
    LPaintSurface::ApplyLineStyle(ctx, 2, &join);
    EXPECT_EQ(PGCGetLineJoin(gc), PLineJoin::Round);
    join.lineJoin = LLineStyle::kJoinBevel;
    LPaintSurface::ApplyLineStyle(ctx, 2, &join);
    EXPECT_EQ(PGCGetLineJoin(gc), PLineJoin::Bevel);
    // Without a style only the width changes.
    LPaintSurface::ApplyLineStyle(ctx, 3, nullptr);
    EXPECT_EQ(PGCGetLineJoin(gc), PLineJoin::Bevel);
    EXPECT_DOUBLE_EQ(PGCGetLineWidth(gc), 3);

    // More than 20 custom lengths: the first 20.
    float many[25];
    for (float& v : many)
        v = 1;
    LLineStyle longStyle;
    longStyle.dashStyle = LLineStyle::kDashCustom;
    longStyle.SetCustomDash(many, 25);
    // The copy needs an array of its own, as the two different pointers show. Sharing one would
    // tie it to the lifetime of the original.
    LLineStyle copy = longStyle;
    EXPECT_NE(copy.GetCustomDash(), longStyle.GetCustomDash());
    LPaintSurface::ApplyLineStyle(ctx, 1, &copy);
    // Null buffers ask for the number of lengths alone.
    EXPECT_EQ(PGCGetLineDash(gc, nullptr, nullptr, 0), 20u);
    ctx.graphicsContext = nullptr;
    PGCRelease(gc);
}

// SetPen and DrawFrameAA change the context for good, while DrawLine with a style puts back what
// it found. Later checks depend on the width of 3 that the pen set.
TEST(LPaintSurface, PensAndFramesLeaveTheirStrokeState)
{
    PGC* gc = PGCCreateBitmapContext(nullptr, 4, 4, 0);
    LPaintContext ctx;
    ctx.graphicsContext = gc;
    LGuiPen pen;
    pen.style = LGuiPen::kStyleDashed;
    pen.width = 3;
    pen.colour = LGuiColor{0xFF00, 0x8000, 0};
    LPaintSurface::SetPen(ctx, pen);
    PColor stroke;
    ASSERT_TRUE(PGCGetStrokeColor(gc, &stroke));
    // The channel's high byte, 0x80 = 128, is multiplied in float and widened afterwards. The same
    // product worked out in double would differ by more than this comparison allows.
    EXPECT_DOUBLE_EQ(stroke.green, static_cast<double>(128 * 0.003921569f));
    EXPECT_EQ(stroke.alpha, 1.0);
    EXPECT_DOUBLE_EQ(PGCGetLineWidth(gc), 3);
    // Starts at -1 so that the phase of 0 has to come from the call.
    double lengths[2], phase = -1;
    ASSERT_EQ(PGCGetLineDash(gc, &phase, lengths, 2), 2u);
    EXPECT_EQ(lengths[0], 3);
    EXPECT_EQ(lengths[1], 2);
    EXPECT_EQ(phase, 0);
    pen.style = LGuiPen::kStyleSolid;
    LPaintSurface::SetPen(ctx, pen);
    EXPECT_EQ(PGCGetLineDash(gc, nullptr, nullptr, 0), 0u);

    // Styled operations restore what they change.
    LLineStyle round;
    round.cap = LLineStyle::kCapRound;
    LPaintSurface::DrawLine(ctx, 0.0f, 0.0f, 3.0f, 3.0f, LGuiSolidBrush(), 7.0f, &round);
    // The line was drawn 7 wide with round caps, and the pen's width 3 and flat cap are back
    // afterwards.
    EXPECT_DOUBLE_EQ(PGCGetLineWidth(gc), 3);
    EXPECT_EQ(PGCGetLineCap(gc), PLineCap::Butt);
    LPaintSurface::DrawFrameAA(ctx, LGuiColorRef(0, 0, 0xFF00), 0, 0, 2, 2, 1.5f);
    EXPECT_DOUBLE_EQ(PGCGetLineWidth(gc), 1.5);
    ctx.graphicsContext = nullptr;
    PGCRelease(gc);
}

// With a null graphics context the calls must return without crashing. TransformGet still answers,
// with the identity, overwriting the 3 put into the matrix beforehand.
TEST(LPaintSurface, ContextWithoutGraphicsContextIgnoresEverything)
{
    LPaintContext ctx;
    LGraphicsPath path;
    path.AddRectangle(0, 0, 5, 5);
    LMatrix<float> m;
    m.m[0] = 3;
    LPaintSurface::TransformScale(ctx, 2, 2);
    LPaintSurface::TransformStackPush(ctx);
    LPaintSurface::TransformStackPop(ctx);
    LPaintSurface::ClipIntersect(ctx, path);
    LPaintSurface::ClipReset(ctx);
    LPaintSurface::FillPath(ctx, LGuiSolidBrush(), path);
    LPaintSurface::DrawPath(ctx, LGuiSolidBrush(), path, 1, nullptr);
    LPaintSurface::Clear(ctx, LGuiColorAlpha{});
    LPaintSurface::_FillRectGradient(ctx, LGuiColorAlpha{}, LGuiColorAlpha{}, true, 0, 0, 4, 4);
    LPaintSurface::TransformGet(ctx, m);
    ExpectAffine(m, 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(ctx.clipDepth, 0u);
}

TEST(LPaintContext, DefaultsAndPaintRegion)
{
    LPaintContext ctx;
    EXPECT_EQ(ctx.graphicsContext, nullptr);
    EXPECT_EQ(ctx.textColour.alpha, 255);
    EXPECT_EQ(ctx.outlineWidth, 1.5f);
    EXPECT_TRUE(ctx.antiAliasing);
    EXPECT_TRUE(ctx.textAntiAliasing);
    EXPECT_FALSE(ctx.exactCoordinates);
    EXPECT_EQ(ctx.alpha, 1.0f);
    EXPECT_TRUE(PAffineTransformIsIdentity(ctx.baseTransform));

    ctx.paintX = 10.7;
    ctx.paintY = 20.2;
    ctx.paintWidth = 5.5;
    ctx.paintHeight = 5.5;
    LRectangle r;
    // The edges are cut to whole numbers after adding: 10.7 + 5.5 = 16.2 gives 16, and 20.2 + 5.5
    // = 25.7 gives 25. The region is thus 6 wide although the client area below reports 5.
    ctx.GetPaintRegion(r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 16);
    EXPECT_EQ(r.bottom, 25);
    int w, h;
    ctx.GetClientAreaDimensions(w, h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 5);
    ctx.paintWidth = std::nan("");
    ctx.paintHeight = 1e300;
    // Converting NaN or an out-of-range double to int is undefined in C++, so the values have to
    // be caught first: NaN becomes 0 and 1e300 the largest int.
    ctx.GetClientAreaDimensions(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, INT32_MAX);
}

TEST(LGuiColorRef, PacksBlueGreenRed)
{
    LGuiColorRef c;
    // Blue sits in the highest of the three bytes and red in the lowest. Each channel keeps its
    // byte in the upper half of 16 bits, so 0x40 becomes 0x4000.
    c.SetBlueGreenRed(0xFF8040);
    EXPECT_EQ(c.red, 0x4000);
    EXPECT_EQ(c.green, 0x8000);
    EXPECT_EQ(c.blue, 0xFF00);
    EXPECT_EQ(c.GetBlueGreenRed(), 0xFF8040u);
    c.red = 0x12FF;  // the low byte is not part of the colour
    EXPECT_EQ(c.GetBlueGreenRed() & 0xFF, 0x12u);
}

TEST(LGuiBrushGradient, ChangeColorAndSetBlend)
{
    const LGuiColorAlpha black{0, 0, 0, 0}, white{0xFF00, 0xFF00, 0xFF00, 255};
    LGuiBrushGradientLinear brush(0, 0, 10, 0, black, white);
    LGuiColorAlpha colours[21] = {};
    float positions[21] = {};
    // Counts of 21 and 0 and a null colour array are all refused, and the two stops from the
    // constructor remain.
    brush.ChangeColor(colours, positions, 21);
    brush.ChangeColor(colours, positions, 0);
    brush.ChangeColor(nullptr, positions, 2);
    EXPECT_EQ(brush.stopCount, 2u);
    EXPECT_EQ(brush.stopColours[1].red, 0xFF00);

    // Blending between the first and last stop, channel and alpha alike.
    const float factors[3] = {0.0f, 0.5f, 1.0f};
    const float at[3] = {0.0f, 0.3f, 1.0f};
    LGuiBrushGradientRadial radial(0, 0, 5, 5, black, white);
    radial.SetBlend(factors, at, 3);
    ASSERT_EQ(radial.stopCount, 3u);
    // Half of 255 is 127.5, cut to 127 and then stored in the high byte of the channel.
    EXPECT_EQ(radial.stopColours[1].red, 127 << 8);
    EXPECT_EQ(radial.stopColours[1].alpha, 127);
    EXPECT_EQ(radial.stopColours[2].blue, 0xFF00);
    EXPECT_FLOAT_EQ(radial.stopPositions[1], 0.3f);
    // Factors beyond 0..1 stay within the channel.
    const float wild[2] = {-3.0f, 9.0f};
    // Works from the first and last stop left by the previous blend, still black and white. Factor
    // -3 counts as 0 and factor 9 as 1.
    radial.SetBlend(wild, at, 2);
    EXPECT_EQ(radial.stopColours[0].red, 0);
    EXPECT_EQ(radial.stopColours[1].alpha, 255);
    // A count of 0 is accepted here and removes the stops, unlike in ChangeColor.
    radial.SetBlend(factors, at, 0);
    EXPECT_EQ(radial.stopCount, 0u);
    // Without stops there is nothing to blend.
    radial.SetBlend(factors, at, 2);
    EXPECT_EQ(radial.stopCount, 0u);
}

}  // namespace
