/*
 * Follows a painter from CreateContext through drawing to its destructor, which hands the finished
 * picture to the target. Painters therefore live in inner blocks or loop bodies, and targets are
 * checked after those end. The tests also cover pictures that must keep their pixels while other
 * painters run, and sizes for which no context is made.
 */
#include <gtest/gtest.h>

#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000;

// Owns one reference to its picture: CreateFromCGImage retains, ReleaseImage gives it back, and
// the destructor releases what is left. The pointer may be null at either release, so
// PImageRelease has to accept null.
struct LImagePainterTestTarget : LImagePainterTarget {
    ~LImagePainterTestTarget() override { PImageRelease(image); }
    void ReleaseImage() override
    {
        ++releases;
        PImageRelease(image);
        image = nullptr;
    }
    // Overwrites the pointer without releasing the old picture, so ReleaseImage must come first or
    // a reference is lost.
    void CreateFromCGImage(PImage* picture) override { image = PImageRetain(picture); }
    PImage* image = nullptr;
    int releases = 0;
};

TEST(LImagePainter, HandsTheFinishedPictureToItsTarget)
{
    LImagePainterTestTarget target;
    {
        LImagePainter painter(&target);
        painter.CreateContext(30, 20);
        LPaintContext& ctx = painter.GetPaintContext();
        EXPECT_EQ(ctx.paintWidth, 30);
        EXPECT_EQ(ctx.paintHeight, 20);
        EXPECT_FALSE(ctx.antiAliasing);
        EXPECT_EQ(painter.GetWidth(), 30);
        // Origin top-left, y down; a reset keeps it so.
        LPaintSurface::TransformTranslate(ctx, 3, 3);
        LPaintSurface::TransformReset(ctx);
        // Covers columns 1 to 3 of row 2. Had the translation survived the reset, the bar would
        // start at (4, 5) and the pixel checks below would fail.
        LPaintSurface::FillRect(ctx, LGuiSolidBrush(LGuiColorAlpha{0xFF00, 0, 0, 255}), 1, 2, 3,
                                1);
        EXPECT_EQ(target.image, nullptr);
    }
    ASSERT_NE(target.image, nullptr);
    EXPECT_EQ(target.releases, 1);
    EXPECT_EQ(PImageGetWidth(target.image), 30);
    EXPECT_EQ(PImageGetPixel(target.image, 1, 2), kRed);
    EXPECT_EQ(PImageGetPixel(target.image, 3, 2), kRed);
    EXPECT_EQ(PImageGetPixel(target.image, 1, 3), 0u);  // unpainted: transparent
    EXPECT_EQ(PImageGetPixel(target.image, 29, 19), 0u);
}

// A finished picture holds the painter's pixels; the next painter of the
// size starts transparent and never draws into a picture still held.
TEST(LImagePainter, PicturesKeepTheirPixelsAndNextPaintersStartClear)
{
    const LGuiColorAlpha red{0xFF00, 0, 0, 255}, blue{0, 0, 0xFF00, 255};
    LImagePainterTestTarget first, second;
    for (LImagePainterTestTarget* target : {&first, &second}) {
        LImagePainter painter(target);
        painter.CreateContext(40, 30);
        LPaintContext& ctx = painter.GetPaintContext();
        // Unpainted pixels are transparent, whatever memory the painter got.
        PImage* blank = painter.CreateImage();
        EXPECT_EQ(PImageGetPixel(blank, 0, 0), 0u);
        EXPECT_EQ(PImageGetPixel(blank, 39, 29), 0u);
        PImageRelease(blank);
        LPaintSurface::FillRect(ctx, LGuiSolidBrush(target == &first ? red : blue), 0, 0, 40, 30);
    }
    EXPECT_EQ(PImageGetPixel(first.image, 5, 5), kRed);
    EXPECT_EQ(PImageGetPixel(second.image, 5, 5), 0xFF0000FFu);

    // Pictures given back serve later painters, which start clear again.
    first.ReleaseImage();
    second.ReleaseImage();
    // One width equal to the returned pictures', one smaller and one larger. Each pass ends by
    // replacing the target's picture, so the blank 400-wide one remains.
    for (int size : {40, 30, 400}) {
        LImagePainter painter(&first);
        painter.CreateContext(size, 30);
        PImage* blank = painter.CreateImage();
        EXPECT_EQ(PImageGetPixel(blank, 5, 5), 0u) << size;
        PImageRelease(blank);
    }
    EXPECT_EQ(PImageGetPixel(first.image, 5, 5), 0u);
    EXPECT_EQ(PImageGetWidth(first.image), 400);
}

TEST(LImagePainter, SizesItCannotHoldLeaveItWithoutAContext)
{
    LImagePainterTestTarget target;
    const uint32_t pixel = kRed;
    target.image = PImageCreateWithPixels(1, 1, &pixel, 4);
    // An empty side, a negative side, a huge area, and a single side that is too long although the
    // area is small.
    const struct {
        int w, h;
    } refused[] = {{0, 10}, {10, -1}, {100000, 100000}, {40000, 1}};
    for (const auto& r : refused) {
        LImagePainter painter(&target);
        painter.CreateContext(r.w, r.h);
        LPaintContext& ctx = painter.GetPaintContext();
        EXPECT_EQ(ctx.graphicsContext, nullptr);
        EXPECT_EQ(painter.CreateImage(), nullptr);
        // Drawing does nothing.
        LPaintSurface::FillRect(ctx, LGuiSolidBrush(), 0, 0, 5, 5);
        LPaintSurface::Clear(ctx, LGuiColorAlpha{});
    }
    // The target keeps the picture it had.
    EXPECT_EQ(target.releases, 0);
    EXPECT_EQ(PImageGetPixel(target.image, 0, 0), kRed);

    // Without a target the picture is simply dropped.
    LImagePainter alone(nullptr);
    alone.CreateContext(4, 4);
    // The second call is ignored, so the width stays 4.
    alone.CreateContext(8, 8);  // once only
    EXPECT_EQ(PGCBitmapContextGetWidth(alone.GetPaintContext().graphicsContext), 4);
}

}  // namespace
