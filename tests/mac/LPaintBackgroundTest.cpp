/*
 * Exercises the background painter by binding it to a window's root view, drawing that view into
 * an offscreen bitmap and reading pixels back. Each test creates a window, binds a painter with
 * PaintBackgroundInit and sets a gradient, colour or image on it before or after binding. A
 * counting subclass shows when the cached bitmap is rebuilt and when it is reused. The tests also
 * cover both teardown orders: the painter unbound first, or the window destroyed while the painter
 * is still bound.
 */
#include <gtest/gtest.h>

#include "mac/windows/LAssociatedKeys.h"
#include "mac/drawing/LPaintBackground.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

// Counts the rebuilds of the cached bitmap.
class CountingBackground : public LPaintBackground {
public:
    // Counts every call, then forwards to the base so that the real bitmap is still built and the
    // pixel checks stay meaningful.
    void PaintBackgroundBitmap(int width, int height) override
    {
        ++builds;
        LPaintBackground::PaintBackgroundBitmap(width, height);
    }
    int builds = 0;
};

class LPaintBackgroundTest : public LMacWindowFixture {
protected:
    // The root view drawn into a bitmap of its pixel size at the scale.
    PGC* Draw(LMacWindow& window)
    {
        PView* root = window.GetRootView();
        const double s = window.GetBackingScaleFactor();
        const int w = int(root->GetFrame().size.width * s), h = int(root->GetFrame().size.height * s);
        // Four bytes per pixel, so a 400 pixel wide view gets rows of 1600 bytes. The caller owns
        // the returned context and has to release it.
        PGC* gc = PGCCreateBitmapContext(nullptr, w, h, uint64_t(w) * 4);
        PGCConcatCTM(gc, root->GetDrawingTransform(s));
        // Marks the whole view dirty first; otherwise DisplayIfNeeded could skip the paint and
        // leave the new bitmap blank.
        root->SetNeedsDisplay(true);
        root->DisplayIfNeeded(gc);
        return gc;
    }
    // Pixels are 32-bit with alpha in the top byte, then red, green and blue: 0xFFFF0000 gives Red
    // 255 and Blue 0.
    static int Red(uint32_t pixel) { return int((pixel >> 16) & 0xFF); }
    static int Blue(uint32_t pixel) { return int(pixel & 0xFF); }
};

TEST_F(LPaintBackgroundTest, AGradientIsBuiltOncePerPixelSize)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(200, 100, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(1600, 100)); // scale 2
    window.InitCommon(kLCocoaDialogCenterNone, true);
    CountingBackground background;
    background.SetBackgroundGradient(LGuiColorRef(0xFF00, 0, 0), LGuiColorRef(0, 0, 0xFF00), false);
    background.PaintBackgroundInit(window);
    EXPECT_EQ(LPaintBackground::GetBackground(window.GetRootView()), &background);

    PGC* gc = Draw(window);
    EXPECT_EQ(background.builds, 1);
    // The cache is sized in pixels, not points: 200 x 100 points at scale 2 make 400 x 200.
    EXPECT_EQ(background.GetWidth(), 400);
    EXPECT_EQ(background.GetHeight(), 200);
    // Red at the left, blue at the right, over the whole width in pixels.
    EXPECT_GT(Red(PGCBitmapContextGetPixel(gc, 1, 100)), 240);
    EXPECT_GT(Blue(PGCBitmapContextGetPixel(gc, 398, 100)), 240);
    // Column 200 of 400 is the midpoint, where red has fallen to about half of 255.
    EXPECT_NEAR(Red(PGCBitmapContextGetPixel(gc, 200, 100)), 128, 4);
    PGCRelease(gc);

    gc = Draw(window); // the same size again: reused
    PGCRelease(gc);
    EXPECT_EQ(background.builds, 1);

    PWindow* platform = window.GetCocoaWindow();
    PRect frame = platform->GetFrame();
    // 30 points wider is 60 pixels at scale 2, hence the 460 below. Two draws follow, but only the
    // first may rebuild.
    frame.size.width += 30;
    platform->SetFrame(frame, true);
    gc = Draw(window);
    PGCRelease(gc);
    gc = Draw(window);
    PGCRelease(gc);
    EXPECT_EQ(background.builds, 2);
    EXPECT_EQ(background.GetWidth(), 460);

    // Unbound, the root view paints its default background again.
    background.PaintBackgroundDestroy(window);
    EXPECT_FALSE(window.GetRootView()->HasAssociatedValue(kPaintBackgroundKey));
    gc = Draw(window);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 1, 100), 0u);
    PGCRelease(gc);
    // An unbound painter is no longer asked to draw, so the count stays where the resize left it.
    EXPECT_EQ(background.builds, 2);
    window.DestroyCommon();
}

TEST_F(LPaintBackgroundTest, ColoursFillTheAreaAndTheWindowColourIsReadAtEachPaint)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(60, 40, kTitled, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    LPaintBackground background;
    background.PaintBackgroundInit(window);
    background.SetBackgroundSolidColor(LGuiColorRef(0, 0xFF00, 0));
    PGC* gc = Draw(window);
    // Colour components are 16-bit, so 0xFF00 comes out as 0xFF in the pixel's green byte.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 30, 20), 0xFF00FF00u);
    PGCRelease(gc);

    background.SetBackgroundParentWindowColour();
    EXPECT_TRUE(background.IsRepaintNeeded());
    window.GetCocoaWindow()->SetBackgroundColor(1, 0, 0, 1);
    gc = Draw(window);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 30, 20), 0xFFFF0000u);
    PGCRelease(gc);
    // No painter setter is called between the two draws, so blue can only appear if the paint
    // itself reads the window's colour.
    window.GetCocoaWindow()->SetBackgroundColor(0, 0, 1, 1);
    gc = Draw(window);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 30, 20), 0xFF0000FFu);
    PGCRelease(gc);
    window.DestroyCommon();
    // The window went first: the painter let go of it.
    EXPECT_EQ(background.GetWindow(), nullptr);
}

TEST_F(LPaintBackgroundTest, APainterOutlivesAWindowObjectThatIsDeleted)
{
    // Declared outside the window's lifetime on purpose: the calls after the delete run with no
    // window bound and must not touch the old one.
    LPaintBackground background;
    auto* window = new LRecordingWindow;
    window->CreateCocoaWindow(60, 40, kTitled, false, nullptr);
    background.PaintBackgroundInit(*window);
    window->DestroyCommon();
    delete window;
    EXPECT_EQ(background.GetWindow(), nullptr);
    background.SetBackgroundParentWindowColour();
    background.UpdateSizeAndPaint();
}

TEST_F(LPaintBackgroundTest, CachedKindsDrawNothingWithoutAnArea)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(60, 40, kTitled, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    CountingBackground background;
    background.SetBackgroundGradient(LGuiColorRef(0xFF00, 0, 0), LGuiColorRef(0, 0, 0xFF00), true);
    background.PaintBackgroundInit(window);
    background.PaintBackgroundBitmap(0, 0);
    // One zero dimension is enough to leave the cache empty.
    background.PaintBackgroundBitmap(10, 0);
    EXPECT_TRUE(background.GetCachedBitmap().IsEmpty());
    window.GetRootView()->SetFrameSize(PSizeMake(0, 0));
    background.UpdateSizeAndPaint();
    EXPECT_TRUE(background.GetCachedBitmap().IsEmpty());

    // A vertical gradient runs from the top down.
    window.GetRootView()->SetFrameSize(PSizeMake(60, 40));
    PGC* gc = Draw(window);
    EXPECT_GT(Red(PGCBitmapContextGetPixel(gc, 30, 0)), 240);
    EXPECT_GT(Blue(PGCBitmapContextGetPixel(gc, 30, 39)), 240);
    PGCRelease(gc);

    // A bitmap is stretched over the window.
    PImage* picture = PImageCreate(2, 2);
    ASSERT_NE(picture, nullptr);
    PGC* source = PGCCreateBitmapContext(nullptr, 2, 2, 8);
    PGCSetFillColor(source, 0, 1, 0, 1);
    PGCFillRect(source, PRectMake(0, 0, 2, 2));
    PImage* green = PGCBitmapContextCreateImage(source);
    PGCRelease(source);
    PImageRelease(picture);
    LGuiCocoaImage image;
    image.CreateFromCGImage(green, nullptr);
    // Released before the drawing below, which therefore depends on the image object keeping the
    // picture alive.
    PImageRelease(green);
    background.SetBackgroundBitmap(&image);
    gc = Draw(window);
    // The far corner lies well outside the 2 x 2 source, so green here shows stretching rather
    // than a copy at the origin.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 59, 39), 0xFF00FF00u);
    PGCRelease(gc);
    background.PaintBackgroundDestroy(window);
    window.DestroyCommon();
}

} // namespace
