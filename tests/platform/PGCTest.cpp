/*
 * Small bitmap contexts are drawn into and single pixels read back, so that the tests pin down
 * what the drawing calls really leave in memory. PGCTestHolder supplies the context for most of
 * the PGC tests: it turns antialiasing off, which lets a pixel be compared with one exact colour
 * word. User space has y going up while pixels are addressed with row 0 at the top, so most
 * expectations flip y by hand. The later tests leave pixels aside and check images, shadings,
 * paths, null handles and the null backend through their getters and return values. Create calls
 * hand over a reference, which each test gives back with the matching release or through a holder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/windows/PBackend.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/drawing/PPath.h"
#include "platform/drawing/PShading.h"

namespace {

// Pixels are 32-bit words with alpha in the top byte, then red, green and blue. An untouched
// context reads as 0, which is also fully transparent.
constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// Owns one context for the length of a test. The tests read and draw through gc directly, so they
// must not release it themselves.
struct PGCTestHolder {
    explicit PGCTestHolder(int w = 20, int h = 20) : gc(PGCCreateBitmapContext(nullptr, w, h, 0))
    {
        // With antialiasing on, an edge that falls between pixels could give a blended colour, and
        // the exact comparisons in the tests would no longer hold.
        PGCSetShouldAntialias(gc, false);
    }
    ~PGCTestHolder() { PGCRelease(gc); }
    // Takes bitmap coordinates, not user space: for a height of 20, the pixel at user y 5 is At(x,
    // 19 - 5).
    uint32_t At(int x, int y) const { return PGCBitmapContextGetPixel(gc, x, y); }
    PGC* gc;
};

TEST(PGC, DeviceSpaceIsYUpFromTheBottomRow)
{
    PGCTestHolder h(10, 10);
    PGCSetFillColor(h.gc, 1, 0, 0, 1);
    // The unit square at the user origin covers x 0..1 and y 0..1 counted from the bottom, which
    // in a 10-row bitmap is row 10 - 1 - 0 = 9.
    PGCFillRect(h.gc, PRectMake(0, 0, 1, 1));
    EXPECT_EQ(h.At(0, 9), kRed);  // bottom-left device pixel is the last row
    EXPECT_EQ(h.At(0, 0), kClear);
    // The caller's buffer receives the pixels, rows from the top.
    std::vector<uint32_t> pixels(4 * 3, 0x12345678);
    // Four pixels of 4 bytes make the 16 bytes per row. The vector is prefilled with a value that
    // no fill here produces, so untouched pixels stay recognisable.
    PGC* over = PGCCreateBitmapContext(pixels.data(), 4, 3, 16);
    ASSERT_NE(over, nullptr);
    PGCSetFillColor(over, 0, 0, 1, 1);
    // With a height of 3, user y 2..3 is the topmost row, so the blue lands in pixels[0..3] and
    // pixels[4], the start of the second row, keeps its old value.
    PGCFillRect(over, PRectMake(0, 2, 4, 1));
    // The buffer is read directly below and not through the context, so pending drawing has to be
    // flushed to it first.
    PGCFlush(over);
    EXPECT_EQ(pixels[0], kBlue);
    EXPECT_EQ(pixels[4], 0x12345678u);
    PGCRelease(over);
}

TEST(PGC, StateSavesAndRestoresPaintsLinesAndTransform)
{
    PGCTestHolder h;
    PGCSetFillColor(h.gc, 1, 0, 0, 1);
    PGCSetLineWidth(h.gc, 3);
    PGCTranslateCTM(h.gc, 5, 5);
    // Everything set before this point must come back after the restore: red, width 3, the
    // translation by 5, and the cap and alpha that were never touched.
    PGCSaveGState(h.gc);
    EXPECT_EQ(PGCGetGStateDepth(h.gc), 1);
    // Each of the five values changed here differs from the saved one, so a field left out of the
    // save or the restore shows up in the checks below.
    PGCSetFillColor(h.gc, 0, 0, 1, 0.5);
    PGCSetLineWidth(h.gc, 7);
    PGCSetLineCap(h.gc, PLineCap::Round);
    PGCSetAlpha(h.gc, 0.25);
    PGCScaleCTM(h.gc, 2, 2);
    PGCRestoreGState(h.gc);
    PGCRestoreGState(h.gc);  // unmatched: nothing
    // One save was made, so the first restore brings the depth back to 0 and the second finds
    // nothing to take. The saved values must survive that extra call.
    PColor c;
    ASSERT_TRUE(PGCGetFillColor(h.gc, &c));
    EXPECT_EQ(c.red, 1);
    EXPECT_EQ(c.alpha, 1);
    EXPECT_EQ(PGCGetLineWidth(h.gc), 3);
    EXPECT_EQ(PGCGetLineCap(h.gc), PLineCap::Butt);
    EXPECT_EQ(PGCGetAlpha(h.gc), 1);
    EXPECT_TRUE(PAffineTransformEqualToTransform(PGCGetCTM(h.gc),
                                                 PAffineTransformMake(1, 0, 0, 1, 5, 5)));
    // Colours are kept within 0..1.
    PGCSetStrokeColor(h.gc, 2, -1, NAN, 0.5);
    ASSERT_TRUE(PGCGetStrokeColor(h.gc, &c));
    EXPECT_EQ(c.red, 1);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 0);
}

// Fills hand Cairo neither the user space nor an unchanged colour: the
// paints, widths and clip queries that follow still see the state in force.
TEST(PGC, FillsStrokesAndRestoresSeeTheStateInForce)
{
    PGCTestHolder h(40, 40);
    // Lets the checks use the same upward y as the drawing calls. In the 40-row context, at(1, 1)
    // reads bitmap row 38.
    auto at = [&](int x, int yUp) { return h.At(x, 39 - yUp); };
    PGCSetFillColor(h.gc, 1, 0, 0, 1);
    PGCSaveGState(h.gc);
    PGCSetFillColor(h.gc, 0, 0, 1, 1);
    PGCFillRect(h.gc, PRectMake(0, 0, 4, 4));
    PGCRestoreGState(h.gc);
    // Blue was the last colour used for painting, but the restore made red current again. Were the
    // colour remembered from the last fill and not refreshed on restore, this square would come
    // out blue.
    PGCFillRect(h.gc, PRectMake(4, 0, 4, 4));
    PGCSaveGState(h.gc);
    PGCSetFillColor(h.gc, 0, 1, 0, 1);
    PGCFillRect(h.gc, PRectMake(8, 0, 4, 4));
    PGCRestoreGState(h.gc);
    // The same trap once more with green, to show that a second save and restore does not depend
    // on what the first left behind.
    PGCFillRect(h.gc, PRectMake(12, 0, 4, 4));
    EXPECT_EQ(at(1, 1), kBlue);
    EXPECT_EQ(at(5, 1), kRed);
    EXPECT_EQ(at(9, 1), 0xFF00FF00u);
    EXPECT_EQ(at(13, 1), kRed);

    // A width of 2 under a scale of 2, after a fill.
    PGCSaveGState(h.gc);
    // Translate comes before scale, so a user point (x, y) lands at (2x, 2y + 20). In the other
    // order the offset would be doubled to 40, outside the bitmap.
    PGCTranslateCTM(h.gc, 0, 20);
    PGCScaleCTM(h.gc, 2, 2);
    PGCSetStrokeColor(h.gc, 0, 0, 0, 1);
    PGCSetLineWidth(h.gc, 2);
    // This fill comes between setting the line width and stroking, so the stroke fails its checks
    // if the fill leaves a different transform or colour in force.
    PGCFillRect(h.gc, PRectMake(0, 0, 1, 1));
    PGCBeginPath(h.gc);
    PGCMoveToPoint(h.gc, 5, 2);
    PGCAddLineToPoint(h.gc, 15, 2);
    PGCStrokePath(h.gc);
    // The line at user y 2 has its centre at device y 2 * 2 + 20 = 24, and its width of 2 becomes
    // 4. It covers 22..26, so rows 22 to 25 are black and rows 21 and 26 stay clear. Column 20 is
    // the middle of its 10..30 span.
    EXPECT_EQ(at(20, 21), kClear);
    EXPECT_EQ(at(20, 22), 0xFF000000u);
    EXPECT_EQ(at(20, 25), 0xFF000000u);
    EXPECT_EQ(at(20, 26), kClear);
    // The clip's box in user units, also right after a fill.
    PGCFillRect(h.gc, PRectMake(0, 0, 1, 1));
    // The device box 0..40 is mapped back through the transform: x gives 0..20, and y gives (0 -
    // 20) / 2 = -10 up to (40 - 20) / 2 = 10, hence a height of 20.
    const PRect clip = PGCGetClipBoundingBox(h.gc);
    EXPECT_DOUBLE_EQ(clip.origin.x, 0);
    EXPECT_DOUBLE_EQ(clip.origin.y, -10);
    EXPECT_DOUBLE_EQ(clip.size.width, 20);
    EXPECT_DOUBLE_EQ(clip.size.height, 20);
    PGCRestoreGState(h.gc);

    // Back in the unscaled space a width of 1 is one row.
    PGCSetLineWidth(h.gc, 1);
    PGCSetStrokeColor(h.gc, 0, 1, 0, 1);
    PGCBeginPath(h.gc);
    // A centre at 35.5 with width 1 covers exactly 35..36. On a whole number the line would
    // straddle two rows, and which one got painted would depend on rounding.
    PGCMoveToPoint(h.gc, 0, 35.5);
    PGCAddLineToPoint(h.gc, 40, 35.5);
    PGCStrokePath(h.gc);
    EXPECT_EQ(at(20, 34), kClear);
    EXPECT_EQ(at(20, 35), 0xFF00FF00u);
    EXPECT_EQ(at(20, 36), kClear);
    // The green stroke just before must not leak into the fill: the fill colour in force is still
    // red.
    PGCFillRect(h.gc, PRectMake(30, 0, 4, 4));
    EXPECT_EQ(at(31, 1), kRed);
}

TEST(PGC, SingularTransformsDrawNothingUntilReplaced)
{
    PGCTestHolder h;
    PGCSetFillColor(h.gc, 1, 0, 0, 1);
    PGCSaveGState(h.gc);
    // An x scale of 0 flattens user space to a line, so the transform has no inverse. Drawing
    // under it must be skipped, and the context must stay usable afterwards.
    PGCScaleCTM(h.gc, 0, 1);
    PGCFillRect(h.gc, PRectMake(0, 0, 20, 20));
    // NaN comes in on top of a transform that is already singular. Neither the fill nor the stroke
    // may leave a mark.
    PGCConcatCTM(h.gc, PAffineTransformMake(NAN, 0, 0, 1, 0, 0));
    PGCFillRect(h.gc, PRectMake(0, 0, 20, 20));
    PGCStrokeRect(h.gc, PRectMake(2, 2, 10, 10));
    EXPECT_EQ(h.At(10, 10), kClear);
    PGCRestoreGState(h.gc);
    // The restore brings back the invertible transform, and a normal fill has to work again with
    // no trace of the bad state.
    PGCFillRect(h.gc, PRectMake(0, 0, 1, 1));
    EXPECT_EQ(h.At(0, 19), kRed);
    PGCScaleCTM(h.gc, 0, 0);
    // Concatenating cannot lead out of an all-zero scale, since any product with it is still
    // singular. PGCSetCTM replaces the matrix outright, which makes it the way back without a
    // restore.
    PGCSetCTM(h.gc, PAffineTransformIdentity());
    PGCFillRect(h.gc, PRectMake(1, 0, 1, 1));
    EXPECT_EQ(h.At(1, 19), kRed);
}

TEST(PGC, PathsClipsAndBounds)
{
    PGCTestHolder h;
    EXPECT_TRUE(PGCIsPathEmpty(h.gc));
    // An empty path answers the null rectangle and not a zero-sized one at the origin, which could
    // be mistaken for a real place.
    EXPECT_TRUE(PRectIsNull(PGCGetPathBoundingBox(h.gc)));
    PGCMoveToPoint(h.gc, 2, 3);
    PGCAddLineToPoint(h.gc, NAN, 4);  // dropped
    PGCAddLineToPoint(h.gc, 12, 3);
    // The curve leaves (12, 3) and ends at (2, 13) with its control point at (12, 13). The box is
    // therefore x 2..12 and y 3..13, 10 by 10. Had the NaN point been kept, it would have spoiled
    // these figures.
    PGCAddQuadCurveToPoint(h.gc, 12, 13, 2, 13);
    PGCClosePath(h.gc);
    const PRect box = PGCGetPathBoundingBox(h.gc);
    EXPECT_DOUBLE_EQ(box.origin.x, 2);
    EXPECT_DOUBLE_EQ(box.size.height, 10);
    PGCClip(h.gc);
    EXPECT_TRUE(PGCIsPathEmpty(h.gc));  // a clip consumes the path
    const PRect clip = PGCGetClipBoundingBox(h.gc);
    // The tolerance of 1 leaves room for a clip box that is widened to whole pixels.
    EXPECT_NEAR(clip.origin.x, 2, 1);
    EXPECT_NEAR(clip.size.width, 10, 1);
    PGCSetFillColor(h.gc, 1, 0, 0, 1);
    // The fill covers the full bitmap, so only the clip decides what is painted: (5, 5) lies
    // inside the curved shape, and x 15 is beyond its right edge at 12.
    PGCFillRect(h.gc, PRectMake(0, 0, 20, 20));
    EXPECT_EQ(h.At(5, 19 - 5), kRed);
    EXPECT_EQ(h.At(15, 19 - 5), kClear);

    // Even-odd with the infinite rectangle leaves the outside.
    PGCTestHolder o;
    // A point in the square is inside both rectangles, an even count, and so is clipped away. A
    // point elsewhere is inside just the infinite one and stays paintable.
    PGCAddRect(o.gc, PRectMake(5, 5, 10, 10));
    PGCAddRectInfinite(o.gc);
    PGCEOClip(o.gc);
    PGCSetFillColor(o.gc, 1, 0, 0, 1);
    PGCFillRect(o.gc, PRectMake(0, 0, 20, 20));
    EXPECT_EQ(o.At(10, 10), kClear);
    EXPECT_EQ(o.At(1, 1), kRed);

    // A cleared rectangle keeps the current path.
    PGCAddRect(o.gc, PRectMake(0, 0, 2, 2));
    PGCClearRect(o.gc, PRectMake(0, 0, 20, 20));
    EXPECT_EQ(o.At(1, 1), kClear);
    EXPECT_FALSE(PGCIsPathEmpty(o.gc));
}

TEST(PGC, HairlinesAndDashValidation)
{
    PGCTestHolder h;
    PGCScaleCTM(h.gc, 10, 10);
    PGCSetLineWidth(h.gc, 0);
    PGCSetStrokeColor(h.gc, 1, 0, 0, 1);
    // After the scale by 10 the line runs along device y 5.5, the middle of a row, from x 0 to 20.
    // Column 10, scanned below, is halfway along it.
    PGCMoveToPoint(h.gc, 0, 0.55);
    PGCAddLineToPoint(h.gc, 2, 0.55);
    PGCStrokePath(h.gc);
    // One device pixel thick, whatever the scale.
    int painted = 0;
    for (int y = 0; y < 20; ++y)
        painted += h.At(10, y) == kRed;
    EXPECT_EQ(painted, 1);

    // A negative length and a pattern that adds up to 0 are both refused, as neither can be
    // stepped along a line. The dash stays at none.
    const double bad[2][2] = {{-1, 2}, {0, 0}};
    for (const auto& lengths : bad) {
        PGCSetLineDash(h.gc, 0, lengths, 2);
        // Null outputs with a capacity of 0 ask for the count alone.
        EXPECT_EQ(PGCGetLineDash(h.gc, nullptr, nullptr, 0), 0u);
    }
    const double good[2] = {1, 2};
    // The lengths are valid here, so the NaN phase by itself is enough to have the whole dash
    // refused.
    PGCSetLineDash(h.gc, NAN, good, 2);
    EXPECT_EQ(PGCGetLineDash(h.gc, nullptr, nullptr, 0), 0u);
}

TEST(PGC, ImagesDrawUprightAndReadBack)
{
    // Rows run from the top: red above blue, with 2 * 4 = 8 bytes per row.
    const uint32_t pixels[4] = {kRed, kRed, kBlue, kBlue};
    PImage* image = PImageCreateWithPixels(2, 2, pixels, 8);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PImageGetPixel(image, 0, 1), kBlue);
    PGCTestHolder h(4, 4);
    // The rectangle covers user y 0..2, which is rows 2 and 3 of the 4-row bitmap. A flipped image
    // would swap the two colours checked next.
    PGCDrawImage(h.gc, PRectMake(0, 0, 2, 2), image);
    EXPECT_EQ(h.At(0, 2), kRed);  // the top row at the rectangle's top
    EXPECT_EQ(h.At(0, 3), kBlue);
    // A rectangle without width and one with a NaN origin have no usable mapping from image to
    // user space. What was drawn before must remain as it was, which the copy below confirms.
    PGCDrawImage(h.gc, PRectMake(0, 0, 0, 2), image);
    PGCDrawImage(h.gc, PRectMake(NAN, 0, 2, 2), image);

    PImage* copy = PGCBitmapContextCreateImage(h.gc);
    EXPECT_EQ(PImageGetWidth(copy), 4);
    EXPECT_EQ(PImageGetPixel(copy, 0, 2), kRed);
    uint32_t row[4 * 4];
    EXPECT_TRUE(PImageCopyPixels(copy, row, 16));
    // Index 12 is row 3, column 0 of a 4-wide image. A stride of 8 bytes cannot hold the 16 of one
    // row, so the next call is refused.
    EXPECT_EQ(row[12], kBlue);
    EXPECT_FALSE(PImageCopyPixels(copy, row, 8));

    // Drawing into an image through its own context.
    PGC* into = PImageCreateContext(copy);
    PGCSetFillColor(into, 0, 0, 1, 1);
    PGCFillRect(into, PRectMake(3, 3, 1, 1));
    // The image is read only once its context has been released. User y 3 in a height of 4 is row
    // 0, hence the pixel (3, 0).
    PGCRelease(into);
    EXPECT_EQ(PImageGetPixel(copy, 3, 0), kBlue);
    PImageRelease(copy);
    PImageRelease(image);
}

TEST(PImage, RefusesSizesItCannotHold)
{
    const struct {
        int w, h;
    } refused[] = {{0, 5}, {5, 0}, {-1, 5}, {40000, 1}, {30000, 30000}};
    // A single word stands behind every size tried, so the size has to be refused before any
    // pixels are read from it.
    uint32_t one = 0;
    for (const auto& r : refused) {
        EXPECT_EQ(PImageCreate(r.w, r.h), nullptr) << r.w << "x" << r.h;
        EXPECT_EQ(PGCCreateBitmapContext(nullptr, r.w, r.h, 0), nullptr);
        EXPECT_EQ(PImageCreateWithPixels(r.w, r.h, &one, 4), nullptr);
    }
    // A caller's buffer needs room for a row, in whole words.
    uint32_t buffer[8];
    // Four pixels need 16 bytes, so 12 is too short. In the next call 10 bytes are enough for the
    // 8 of a row but are no multiple of 4.
    EXPECT_EQ(PGCCreateBitmapContext(buffer, 4, 2, 12), nullptr);
    EXPECT_EQ(PGCCreateBitmapContext(buffer, 2, 2, 10), nullptr);
    EXPECT_EQ(PImageCreateFromPNGFile("/nonexistent/file.png"), nullptr);
    EXPECT_EQ(PImageCreateWithPixels(2, 2, nullptr, 8), nullptr);
}

TEST(PShading, SamplesFunctionsIntoFewStops)
{
    // Callbacks for PFunctionCreate: the input is one number, the output red, green, blue and
    // alpha. Release counts its calls through the info pointer, which must then point to an int.
    struct Ramp {
        static void Linear(void*, const double* in, double* out)
        {
            out[0] = in[0];
            out[1] = out[2] = 0;
            out[3] = 1;
        }
        // Red, then blue from 0.3 on: a step.
        static void Step(void*, const double* in, double* out)
        {
            out[0] = in[0] < 0.3 ? 1 : 0;
            out[1] = 0;
            out[2] = in[0] < 0.3 ? 0 : 1;
            out[3] = 1;
        }
        static void Release(void* info) { ++*static_cast<int*>(info); }
    };
    int released = 0;
    PFunction* linear = PFunctionCreate(&released, &Ramp::Linear, &Ramp::Release);
    PShading* a = PShadingCreateAxial(PPointMake(0, 0), PPointMake(1, 0), linear, true);
    // The test drops its own reference while the shading still needs the function. Only when the
    // shading goes as well is the release callback due, and it must run exactly once.
    PFunctionRelease(linear);
    unsigned long n = 0;
    const PShading::Stop* stops = a->GetStops(&n);
    // A straight ramp is fully described by its two ends, so samples in between must not survive
    // as stops.
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(stops[1].red, 1);
    PShadingRelease(a);
    EXPECT_EQ(released, 1);

    PFunction* step = PFunctionCreate(nullptr, &Ramp::Step, nullptr);
    PShading* s = PShadingCreateRadial(PPointMake(0, 0), 5, PPointMake(0, 0), 0, step, false);
    s->GetStops(&n);
    // A jump cannot be drawn by two distant stops, as they would blend red into blue. It takes a
    // close pair around 0.3, and still no more than 8 stops in all.
    EXPECT_LE(n, 8u);
    const PShading::Stop* st = s->GetStops(&n);
    bool found = false;
    // Writing i + 1 < n keeps the loop from running when n is 0; n - 1 would wrap round, as the
    // type is unsigned.
    for (unsigned long i = 0; i + 1 < n; ++i)
        found |= st[i].red == 1 && st[i + 1].blue == 1 && st[i + 1].t - st[i].t < 0.001;
    EXPECT_TRUE(found);
    PShadingRelease(s);
    PFunctionRelease(step);

    // A function creation without evaluation fails and still releases.
    EXPECT_EQ(PFunctionCreate(&released, nullptr, &Ramp::Release), nullptr);
    // The count was 1 after the shading went. The failed creation adds one, so the caller's info
    // is let go whether or not a function comes back.
    EXPECT_EQ(released, 2);
}

TEST(PPath, BuildsCopiesAndBounds)
{
    PPath* p = PPathCreateMutable();
    EXPECT_TRUE(PPathIsEmpty(p));
    PPathAddLineToPoint(p, nullptr, 1, 1);  // no current point: starts there
    const PAffineTransform twice = PAffineTransformMake(2, 0, 0, 2, 0, 0);
    // The transform applies to the points as they are added: (1, 5), (2, 5), (3, 0) are stored as
    // (2, 10), (4, 10), (6, 0).
    PPathAddCurveToPoint(p, &twice, 1, 5, 2, 5, 3, 0);
    PPathMoveToPoint(p, nullptr, INFINITY, 0);  // dropped
    PPathCloseSubpath(p);
    // What is left is the start at (1, 1), the curve and the close. The move to infinity added
    // nothing.
    EXPECT_EQ(PPathGetElementCount(p), 3u);
    PPathElement e;
    ASSERT_TRUE(PPathGetElement(p, 1, &e));
    EXPECT_EQ(e.type, PPathElementType::AddCurveToPoint);
    EXPECT_EQ(e.points[2].x, 6);
    EXPECT_FALSE(PPathGetElement(p, 3, &e));
    // The stored control points reach y 10 and the curve's end lies at 0, giving a height of 10,
    // although the curve itself stays below 8.
    const PRect box = PPathGetBoundingBox(p);
    EXPECT_EQ(box.size.height, 10);  // control points count
    // Closing takes the current point back to where the subpath began, x 1, not to the curve's end
    // at 6.
    EXPECT_EQ(PPathGetCurrentPoint(p).x, 1);

    // Source and target are the same list here. Only the 3 elements present at the call are
    // appended, giving 6; a loop that followed the growing list would not end.
    PPathAddPath(p, nullptr, p);  // itself: as it was
    EXPECT_EQ(PPathGetElementCount(p), 6u);
    PPath* copy = PPathCreateMutableCopy(p);
    PPathAddEllipseInRect(copy, nullptr, PRectMake(0, 0, 4, 2));
    EXPECT_EQ(PPathGetElementCount(p), 6u);
    // The ellipse adds 6 elements to the copy, while the original stays at 6, so the two share no
    // element storage that could change under the other.
    EXPECT_EQ(PPathGetElementCount(copy), 12u);
    PPathRelease(copy);
    PPathRelease(p);
}

// Every call on a missing object does nothing and answers its failure value.
TEST(PGC, MissingObjectsAreTolerated)
{
    PGC* gc = nullptr;
    PPath* path = nullptr;
    PImage* image = nullptr;
    PShading* shading = nullptr;
    PPattern* pattern = nullptr;
    PFunction* function = nullptr;
    const double c[4] = {1, 1, 1, 1};
    double out[4];
    PColor colour;

    EXPECT_EQ(PGCRetain(gc), nullptr);
    PGCRelease(gc);
    EXPECT_EQ(PGCBitmapContextGetWidth(gc), 0);
    EXPECT_EQ(PGCBitmapContextGetHeight(gc), 0);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 0, 0), 0u);
    EXPECT_EQ(PGCBitmapContextCreateImage(gc), nullptr);
    PGCFlush(gc);
    PGCSaveGState(gc);
    PGCRestoreGState(gc);
    EXPECT_EQ(PGCGetGStateDepth(gc), 0);
    PGCConcatCTM(gc, PAffineTransformMake(2, 0, 0, 2, 0, 0));
    PGCSetCTM(gc, PAffineTransformMake(2, 0, 0, 2, 0, 0));
    PGCTranslateCTM(gc, 1, 1);
    PGCScaleCTM(gc, 2, 2);
    PGCRotateCTM(gc, 1);
    // The setters before this had nothing to act on, so the answer is the identity, which a caller
    // can still use in its own calculations.
    EXPECT_TRUE(PAffineTransformIsIdentity(PGCGetCTM(gc)));
    PGCSetFillColor(gc, 1, 0, 0, 1);
    PGCSetStrokeColor(gc, 1, 0, 0, 1);
    EXPECT_FALSE(PGCGetFillColor(gc, &colour));
    EXPECT_FALSE(PGCGetStrokeColor(gc, &colour));
    PGCSetFillPattern(gc, pattern, c);
    PGCSetStrokePattern(gc, pattern, c);
    PGCSetAlpha(gc, 0.5);
    // A missing context answers 0 here, whereas a fresh one has an alpha of 1.
    EXPECT_EQ(PGCGetAlpha(gc), 0);
    PGCSetShouldAntialias(gc, true);
    EXPECT_FALSE(PGCGetShouldAntialias(gc));
    PGCSetLineWidth(gc, 2);
    EXPECT_EQ(PGCGetLineWidth(gc), 0);
    PGCSetLineCap(gc, PLineCap::Round);
    EXPECT_EQ(PGCGetLineCap(gc), PLineCap::Butt);
    PGCSetLineJoin(gc, PLineJoin::Round);
    EXPECT_EQ(PGCGetLineJoin(gc), PLineJoin::Miter);
    PGCSetMiterLimit(gc, 3);
    PGCSetLineDash(gc, 0, c, 2);
    EXPECT_EQ(PGCGetLineDash(gc, out, out, 4), 0u);
    PGCBeginPath(gc);
    PGCMoveToPoint(gc, 0, 0);
    PGCAddLineToPoint(gc, 1, 1);
    PGCAddCurveToPoint(gc, 1, 1, 2, 2, 3, 3);
    PGCAddQuadCurveToPoint(gc, 1, 1, 2, 2);
    PGCClosePath(gc);
    PGCAddRect(gc, PRectMake(0, 0, 1, 1));
    PGCAddEllipseInRect(gc, PRectMake(0, 0, 1, 1));
    PGCAddPath(gc, path);
    PGCAddRectInfinite(gc);
    EXPECT_TRUE(PGCIsPathEmpty(gc));
    EXPECT_TRUE(PRectIsNull(PGCGetPathBoundingBox(gc)));
    PGCDrawPath(gc, PPathDrawingMode::FillStroke);
    PGCFillPath(gc);
    PGCEOFillPath(gc);
    PGCStrokePath(gc);
    PGCFillRect(gc, PRectMake(0, 0, 1, 1));
    PGCStrokeRect(gc, PRectMake(0, 0, 1, 1));
    PGCFillEllipseInRect(gc, PRectMake(0, 0, 1, 1));
    PGCClearRect(gc, PRectMake(0, 0, 1, 1));
    PGCClip(gc);
    PGCEOClip(gc);
    PGCClipToRect(gc, PRectMake(0, 0, 1, 1));
    EXPECT_TRUE(PRectIsNull(PGCGetClipBoundingBox(gc)));
    PGCDrawShading(gc, shading);
    PGCStrokePathWithShading(gc, shading, nullptr);
    PGCDrawImage(gc, PRectMake(0, 0, 1, 1), image);

    EXPECT_EQ(PPathRetain(path), nullptr);
    PPathRelease(path);
    EXPECT_EQ(PPathCreateMutableCopy(path), nullptr);
    PPathMoveToPoint(path, nullptr, 0, 0);
    PPathAddLineToPoint(path, nullptr, 0, 0);
    PPathAddQuadCurveToPoint(path, nullptr, 0, 0, 1, 1);
    PPathAddCurveToPoint(path, nullptr, 0, 0, 1, 1, 2, 2);
    PPathCloseSubpath(path);
    PPathAddRect(path, nullptr, PRectMake(0, 0, 1, 1));
    PPathAddEllipseInRect(path, nullptr, PRectMake(0, 0, 1, 1));
    // Target and source are both null, so neither may be looked into before the check.
    PPathAddPath(path, nullptr, path);
    EXPECT_TRUE(PPathIsEmpty(path));
    EXPECT_EQ(PPathGetElementCount(path), 0u);
    PPathElement e;
    EXPECT_FALSE(PPathGetElement(path, 0, &e));
    EXPECT_EQ(PPathGetCurrentPoint(path).x, 0);
    EXPECT_TRUE(PRectIsNull(PPathGetBoundingBox(path)));

    EXPECT_EQ(PImageRetain(image), nullptr);
    PImageRelease(image);
    EXPECT_EQ(PImageGetWidth(image), 0);
    EXPECT_EQ(PImageGetHeight(image), 0);
    EXPECT_EQ(PImageGetPixel(image, 0, 0), 0u);
    uint32_t pixel;
    EXPECT_FALSE(PImageCopyPixels(image, &pixel, 4));
    EXPECT_FALSE(PImageWritePNGFile(image, "/tmp/never.png"));
    EXPECT_EQ(PImageCreateContext(image), nullptr);
    EXPECT_EQ(PImageCreateFromPNGFile(nullptr), nullptr);

    EXPECT_EQ(PFunctionRetain(function), nullptr);
    PFunctionRelease(function);
    // The output array is not filled in on failure as far as the test goes: only the false result
    // tells the caller not to use it.
    EXPECT_FALSE(PFunctionEvaluate(function, 0.5, out));
    EXPECT_EQ(PShadingCreateAxial(PPointMake(0, 0), PPointMake(1, 1), function, true), nullptr);
    EXPECT_EQ(PShadingCreateRadial(PPointMake(0, 0), 1, PPointMake(0, 0), 0, function, true),
              nullptr);
    EXPECT_EQ(PShadingRetain(shading), nullptr);
    PShadingRelease(shading);
    EXPECT_EQ(PPatternCreate(nullptr, PRectMake(0, 0, 1, 1), PAffineTransformIdentity(), 1, 1,
                             nullptr, nullptr),
              nullptr);
    EXPECT_EQ(PPatternRetain(pattern), nullptr);
    PPatternRelease(pattern);

    PBackend* backend = nullptr;
    EXPECT_FALSE(PBackendHasCapability(backend, PCapability::OffscreenSurfaces));
    EXPECT_EQ(PBackendCreateBitmapContext(backend, 4, 4), nullptr);
    EXPECT_EQ(PBackendCreateImage(backend, 4, 4), nullptr);
    EXPECT_EQ(PBackendGetScreenCount(backend), 0u);
    EXPECT_EQ(PBackendGetScreen(backend, 0), nullptr);
    // The fallback scale is 1 and not 0, so sizes multiplied or divided by it remain usable.
    EXPECT_EQ(PBackendGetMainScreenScale(backend), 1);
}

TEST(PNullBackend, KeepsItsOwnScreensAndSurfaces)
{
    // Adopt takes over the reference that new produced, so the backend goes away with the PRef and
    // needs no release here.
    PRef<PNullBackend> plain = PRef<PNullBackend>::Adopt(new PNullBackend);
    EXPECT_STREQ(plain->GetName(), "null");
    EXPECT_TRUE(PBackendHasCapability(plain.Get(), PCapability::OffscreenSurfaces));
    EXPECT_TRUE(PBackendHasCapability(plain.Get(), PCapability::Screens));
    // Screens without a display: the null backend can describe a screen layout but has nothing to
    // show windows on.
    EXPECT_FALSE(PBackendHasCapability(plain.Get(), PCapability::Display));
    EXPECT_EQ(PBackendGetScreenCount(plain.Get()), 1u);
    EXPECT_EQ(PBackendGetScreen(plain.Get(), 0)->GetFrame().size.width, 1440);

    // Each entry is a frame, a visible frame and a scale. The first screen's visible frame is 40
    // lower than its frame, and the second sits directly to its right, starting at x 1920.
    const PScreenDescription screens[2] = {
        {PRectMake(0, 0, 1920, 1080), PRectMake(0, 0, 1920, 1040), 2},
        {PRectMake(1920, 0, 800, 600), PRectMake(1920, 0, 800, 600), 0.5},
    };
    PRef<PNullBackend> two = PRef<PNullBackend>::Adopt(new PNullBackend(screens, 2));
    EXPECT_EQ(PBackendGetScreenCount(two.Get()), 2u);
    EXPECT_EQ(PBackendGetMainScreenScale(two.Get()), 2);
    EXPECT_EQ(PBackendGetScreen(two.Get(), 1)->GetBackingScaleFactor(), 1);  // never below 1
    EXPECT_EQ(PBackendGetScreen(two.Get(), 2), nullptr);
    // Asked again after the second backend was made: the screens belong to each instance, so its
    // scale of 2 must not show up here.
    EXPECT_EQ(PBackendGetMainScreenScale(plain.Get()), 1);

    PGC* gc = PBackendCreateBitmapContext(two.Get(), 8, 8);
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(PBackendCreateBitmapContext(two.Get(), 0, 8), nullptr);
    // Only the context that was really made counts, not the refused one of width 0, and only in
    // the backend that made it.
    EXPECT_EQ(two->GetSurfaceCount(), 1u);
    EXPECT_EQ(plain->GetSurfaceCount(), 0u);
    PGCSetFillColor(gc, 1, 0, 0, 1);
    PGCFillRect(gc, PRectMake(0, 0, 8, 8));
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 7, 7), kRed);
    PGCRelease(gc);
    PImage* image = PBackendCreateImage(two.Get(), 3, 2);
    EXPECT_EQ(PImageGetHeight(image), 2);
    // (2, 1) is the last pixel of the 3 by 2 image, so reading it also shows that the new image
    // starts out transparent up to its end.
    EXPECT_EQ(PImageGetPixel(image, 2, 1), kClear);
    PImageRelease(image);

    // A backend given no screens drops the capability too, so callers can ask for that before they
    // look for a main screen. The scale still falls back to 1.
    PRef<PNullBackend> none = PRef<PNullBackend>::Adopt(new PNullBackend(nullptr, 0));
    EXPECT_FALSE(PBackendHasCapability(none.Get(), PCapability::Screens));
    EXPECT_EQ(PBackendGetMainScreenScale(none.Get()), 1);
}

}  // namespace
