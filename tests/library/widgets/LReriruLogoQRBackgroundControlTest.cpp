/*
 * Checks where a background control places its logo, product image, texts and QR code, and what it
 * paints there. The fixture builds a scratch bundle holding three images of one solid colour each,
 * so a single pixel identifies an image. Each test opens a window with the control filling it,
 * draws the content, and compares both the rectangles the control reports and the pixels. Text
 * sizes depend on the font, so expected text positions are computed from the sizes the control
 * measured.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/core/LFile.h"
#include "library/widgets/LReriruLogoQRBackgroundControl.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable;
constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kLogo = 0xFF0000FFu;    // 40 x 20
constexpr uint32_t kQR = 0xFF000000u;      // 30 x 30
constexpr uint32_t kProduct = 0xFF00FF00u; // 60 x 40

class LReriruLogoQRBackgroundControlTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_FALSE(m_folder.Path().empty());
        std::filesystem::create_directories(m_folder.Path() + "/resources/png");
        // The id lives in a global buffer, and the bundle is registered under it with the scratch
        // folder as its root. Both must be in place before a control loads its images.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.background");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, m_folder.Path().c_str()));
        // The file names are the numbers the control looks its images up by: 357 the logo, 358 the
        // code, 787 the product.
        Write("357", 40, 20, kLogo);
        Write("358", 30, 30, kQR);
        Write("787", 60, 40, kProduct);
    }
    void TearDown() override
    {
        // Unregistering needs the id, so the buffer is cleared afterwards. The folder goes once no
        // bundle points to it.
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        m_folder.Remove();
        LMacWindowFixture::TearDown();
    }
    void Write(const char* name, int w, int h, uint32_t argb)
    {
        const std::vector<uint32_t> pixels(size_t(w) * h, argb);
        // The last argument is the length of a row in bytes: four for each pixel, with no padding.
        PImage* image = PImageCreateWithPixels(w, h, pixels.data(), uint64_t(w) * 4);
        ASSERT_TRUE(PImageWritePNGFile(image, (m_folder.Path() + "/resources/png/" + name + ".png").c_str()));
        PImageRelease(image);
    }
    // A window of the size with the control filling it.
    void Open(LRecordingWindow& window, LReriruLogoQRBackgroundControl& control, int width, int height,
              bool extended, const char* caption, bool corner)
    {
        window.CreateCocoaWindow(width, height, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        PView* view = window.AddViewSurface(3000, LPaintControlFlags{});
        control.InitQRBackground(window, 3000, extended, caption, corner);
        // The view is sized after the control is attached, and the queue is drained so that work
        // posted by either step is done before a test looks.
        view->SetFrame(PRectMake(0, 0, width, height));
        Drain();
    }
    static bool Holds(PGC* gc, const LRectangle& r, uint32_t argb)
    {
        // Samples the centre pixel alone, which is enough because each test image has a single
        // colour.
        return PGCBitmapContextGetPixel(gc, (r.left + r.right) / 2, (r.top + r.bottom) / 2) == argb;
    }
    static int CountDark(PGC* gc, const LRectangle& r)
    {
        int dark = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if ((PGCBitmapContextGetPixel(gc, x, y) & 0xff) < 0x70)
                    ++dark;
        return dark;
    }

    testsupport::ScratchFolder m_folder{"LBackground"};
};

} // namespace

TEST_F(LReriruLogoQRBackgroundControlTest, PlainFormCentresTheLogoOnGrey)
{
    LRecordingWindow window;
    LReriruLogoQRBackgroundControl control;
    // The corner flag alone does not move the plain form's logo.
    for (bool corner : {false, true}) {
        Open(window, control, 400, 300, false, nullptr, corner);
        PGC* gc = DrawContent(window);
        const LExtendedBackground& art = control.GetBackground();
        // The 40 by 20 logo in a 400 by 300 window: (400 - 40) / 2 = 180 and (300 - 20) / 2 = 140.
        // Column 179 is the last one of grey beside it.
        EXPECT_EQ((std::vector<int>{art.logoX, art.logoY, art.logoRight, art.logoBottom}),
                  (std::vector<int>{180, 140, 220, 160}));
        EXPECT_EQ(PGCBitmapContextGetPixel(gc, 200, 150), kLogo);
        EXPECT_EQ(PGCBitmapContextGetPixel(gc, 179, 150), kGrey);
        EXPECT_EQ(PGCBitmapContextGetPixel(gc, 5, 5), kGrey);
        EXPECT_EQ(PGCBitmapContextGetPixel(gc, 395, 295), kGrey);
        // No extended images are loaded for the plain form.
        EXPECT_FALSE(art.qrCode.IsValid());
        EXPECT_FALSE(art.productImage.IsValid());
        PGCRelease(gc);
        // Both passes use the same window object, so it has to be destroyed before Open creates it
        // again.
        window.DestroyCommon();
    }
}

TEST_F(LReriruLogoQRBackgroundControlTest, CentredArrangementHidesTheCodeWhenItReachesTheTexts)
{
    LRecordingWindow window;
    LReriruLogoQRBackgroundControl control;
    Open(window, control, 900, 600, true, "Get it on your phone.", false);
    LExtendedBackground& art = control.GetBackground();
    EXPECT_STREQ(art.titleText, "Take Duveziz Anywhere");
    EXPECT_STREQ(art.captionText, "Get it on your phone.");
    ASSERT_GT(art.titleWidth, 0);
    ASSERT_GT(art.captionHeight, 0);

    PGC* gc = DrawContent(window);
    // The product image's 40 pixels and one line of each text form the block that is centred
    // vertically. With a title 30 high and a caption 20 high, stack is 90, the image starts at
    // (600 - 90) / 2 = 255 and ends at 295, and the title starts at 305.
    const int stack = 40 + art.titleHeight + art.captionHeight;
    EXPECT_EQ((std::vector<int>{art.productRect.left, art.productRect.top, art.productRect.right}),
              (std::vector<int>{420, (600 - stack) / 2, 480}));
    EXPECT_EQ(art.titleRect.top, art.productRect.bottom + art.titleHeight / 3);
    EXPECT_EQ(art.captionRect.top, art.titleRect.bottom + int(0.3 * art.captionHeight));
    // The caption gets room for three and a half lines, although one line is counted in the stack.
    EXPECT_EQ(art.captionRect.bottom - art.captionRect.top, int(3.5 * art.captionHeight));
    // The 30 by 30 code keeps 6 pixels from the right and bottom edges: 900 - 6 = 894 and 894 - 30
    // = 864.
    EXPECT_EQ((std::vector<int>{art.qrRect.left, art.qrRect.top, art.qrRect.right, art.qrRect.bottom}),
              (std::vector<int>{864, 564, 894, 594}));
    EXPECT_TRUE(Holds(gc, art.productRect, kProduct));
    EXPECT_TRUE(Holds(gc, art.qrRect, kQR));
    EXPECT_GT(CountDark(gc, art.titleRect), 0);
    EXPECT_GT(CountDark(gc, art.captionRect), 0);
    PGCRelease(gc);
    window.DestroyCommon();

    // So narrow that the code's corner reaches the caption: only the code goes.
    LRecordingWindow small;
    LReriruLogoQRBackgroundControl shrunk;
    Open(small, shrunk, 300, 260, true, nullptr, false);
    PGC* tight = DrawContent(small);
    LExtendedBackground& cut = shrunk.GetBackground();
    const auto overlaps = [](const LRectangle& a, const LRectangle& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    // The code's rectangle is still reported when the code is left out, so the overlap is read
    // from rectangles and the omission from pixels.
    EXPECT_TRUE(overlaps(cut.qrRect, cut.captionRect) || overlaps(cut.qrRect, cut.titleRect));
    // The sample is one pixel in from the corner, not the centre, where dark text could be
    // mistaken for the black code.
    EXPECT_FALSE(Holds(tight, LRectangle{cut.qrRect.right - 2, cut.qrRect.bottom - 2, cut.qrRect.right,
                                         cut.qrRect.bottom},
                       kQR));
    EXPECT_TRUE(Holds(tight, cut.productRect, kProduct));
    EXPECT_GT(CountDark(tight, cut.titleRect), 0);
    PGCRelease(tight);
    small.DestroyCommon();
}

TEST_F(LReriruLogoQRBackgroundControlTest, CornerArrangementScalesTheProductImageToTheCode)
{
    LRecordingWindow window;
    LReriruLogoQRBackgroundControl control;
    Open(window, control, 900, 600, true, nullptr, true);
    LExtendedBackground& art = control.GetBackground();
    // A null caption selects this built-in text.
    EXPECT_STREQ(art.captionText,
                 "Get Duveziz on your Phone by scanning this QR code with the camera on your device.");
    // 60 x 40 at the code's 30 pixels: 45 x 30.
    EXPECT_EQ(art.productImage.GetWidthPixels(), 45);
    EXPECT_EQ(art.productImage.GetHeightPixels(), 30);

    PGC* gc = DrawContent(window);
    // The image ends at 9 + 45 = 54 and shares the code's top and bottom, 564 and 594.
    EXPECT_EQ((std::vector<int>{art.productRect.left, art.productRect.top, art.productRect.right,
                                art.productRect.bottom}),
              (std::vector<int>{9, 564, 54, 594}));
    // The caption wraps to 60 percent of its one-line width, rounded to the nearest pixel.
    const int c6 = int(0.6 * art.captionWidth + 0.5);
    // The two texts share a column as wide as the wider one, starting 6 pixels after the image at
    // 60, and each is centred in it. With a caption 400 wide and a title 180 wide, c6 and m are
    // 240, the title starts at 90 and the caption at 60.
    const int m = std::max(c6, art.titleWidth);
    EXPECT_EQ(art.titleRect.left, 54 + 6 + (m - art.titleWidth) / 2);
    // 594 - 15 = 579 is the middle of the code's height, and the title ends a fifth of its own
    // height above that. A title 30 high ends at 573.
    EXPECT_EQ(art.titleRect.bottom, 594 - art.titleHeight / 5 - 15);
    EXPECT_EQ(art.captionRect.left, 60 + (m - c6) / 2);
    EXPECT_EQ(art.captionRect.top, art.titleRect.bottom + art.captionHeight / 5);
    EXPECT_EQ((std::vector<int>{art.qrRect.right, art.qrRect.bottom}), (std::vector<int>{894, 594}));
    EXPECT_TRUE(Holds(gc, art.productRect, kProduct));
    EXPECT_TRUE(Holds(gc, art.qrRect, kQR));
    PGCRelease(gc);
    window.DestroyCommon();
}

TEST_F(LReriruLogoQRBackgroundControlTest, MissingImagesDrawJustTheGrey)
{
    // Removed after SetUp wrote them but before the control loads anything. The bundle stays
    // registered, so the missing files are the one difference.
    std::filesystem::remove_all(m_folder.Path() + "/resources/png");
    LRecordingWindow window;
    LReriruLogoQRBackgroundControl control;
    Open(window, control, 400, 300, false, nullptr, false);
    PGC* gc = DrawContent(window);
    EXPECT_FALSE(control.GetBackground().logo.IsValid());
    // This is the window's centre, where the plain form would otherwise show the logo.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 200, 150), kGrey);
    PGCRelease(gc);
    window.DestroyCommon();
}
