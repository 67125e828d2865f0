#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/core/LFile.h"
#include "library/images/LImage.h"
#include "library/views/LViewControl.h"
#include "mac/LGuiBitmapEnabledDisabled.h"
#include "mac/LGuiImage.h"
#include "platform/PBundle.h"
#include "platform/PImage.h"
#include "tests/support/LViewTreeFixture.h"
#include "tests/support/ToolPath.h"

// The image resources the build draws, loaded from the build's resources
// folder by the loaders the widgets use.

namespace {

struct Expected {
    int number;
    int width;
    int height;
};

// The share of pixels that are not fully transparent; a drawing that missed
// its bitmap leaves none.
double CoveredShare(PImage* image)
{
    const int w = PImageGetWidth(image), h = PImageGetHeight(image);
    int covered = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            covered += (PImageGetPixel(image, x, y) >> 24) != 0;
    return w > 0 && h > 0 ? double(covered) / (double(w) * h) : 0;
}

class LGuiImageResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.image-resources");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
    }
    void TearDown() override
    {
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
    }
};

// Icons: the toolbar's help and collapse icons and the titled panel's arrows.
TEST_F(LGuiImageResources, IconsLoadAtTheirSizes)
{
    const Expected icons[] = {{315, 16, 16}, {379, 16, 16}, {380, 16, 16}, {332, 10, 10}, {333, 10, 10},
                              {334, 10, 10}, {335, 10, 10}, {336, 10, 10}, {337, 10, 10}, {338, 10, 10},
                              {339, 10, 10}, {340, 10, 10}, {341, 10, 10}, {342, 10, 10}, {343, 10, 10}};
    for (const Expected& e : icons) {
        SCOPED_TRACE(e.number);
        LGuiIcon icon;
        ASSERT_TRUE(icon.LoadFromResource(e.number));
        EXPECT_EQ(icon.GetWidth(), e.width);
        EXPECT_EQ(icon.GetSize().height, e.height);
        EXPECT_GT(CoveredShare(icon.GetImage()), 0.1);
    }
}

// Button bitmaps of the caption toolbar, with their derived looks.
TEST_F(LGuiImageResources, CaptionToolbarBitmapsLoadWithTheirVariations)
{
    for (int number : {326, 327, 328, 329, 330}) {
        SCOPED_TRACE(number);
        LGuiBitmapEnabledDisabled bitmap;
        ASSERT_TRUE(bitmap.LoadFromResource(number));
        int w = 0, h = 0;
        ASSERT_TRUE(bitmap.GetNormal().GetSize(w, h));
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 16);
        EXPECT_GT(CoveredShare(bitmap.GetNormal().GetImage()), 0.2);
        EXPECT_FALSE(bitmap.GetDisabled().IsEmpty());
        EXPECT_FALSE(bitmap.GetDown().IsEmpty());
    }
}

// Images: title bar backgrounds, the logo and the product image.
TEST_F(LGuiImageResources, ImagesLoadAtTheirSizes)
{
    const Expected images[] = {{331, 8, 32}, {344, 8, 32}, {357, 300, 80}, {787, 128, 128}};
    for (const Expected& e : images) {
        SCOPED_TRACE(e.number);
        LGuiJPG image;
        ASSERT_TRUE(image.LoadFromResource(std::to_string(e.number).c_str()));
        int w = 0, h = 0;
        ASSERT_TRUE(image.GetSize(w, h));
        EXPECT_EQ(w, e.width);
        EXPECT_EQ(h, e.height);
    }
    // The title bar backgrounds are opaque, the normal one darker than the
    // active one is blue, so the white title reads on both.
    LGuiJPG normal, active;
    ASSERT_TRUE(normal.LoadFromResource("331"));
    ASSERT_TRUE(active.LoadFromResource("344"));
    for (int y = 0; y < 32; ++y) {
        EXPECT_EQ(PImageGetPixel(normal.GetImage(), 4, y) >> 24, 0xFFu) << y;
        EXPECT_EQ(PImageGetPixel(active.GetImage(), 4, y) >> 24, 0xFFu) << y;
    }
    const uint32_t blue = PImageGetPixel(active.GetImage(), 4, 16);
    EXPECT_GT(blue & 0xFF, (blue >> 16) & 0xFF);
}

// The keyboard panel's buttons and the docked keyboard's close and undock
// buttons take their images by number.
TEST_F(LGuiImageResources, ImageButtonsLoadTheirImages)
{
    LTestViewRoot root;
    root.box = LTestBox(0, 0, 200, 100);
    for (int number : {366, 367, 368, 369, 370, 371, 375, 373, 374}) {
        SCOPED_TRACE(number);
        auto& button = root.AddNewChildView<LViewButtonWithImage>(number, LTestBox(0, 0, 40, 40));
        EXPECT_EQ(button.Message(0x0e000401, uint64_t(number)), 1);
        ASSERT_TRUE(button.images.normal.IsValid());
        EXPECT_EQ(button.images.normal.GetWidthPixels(), 32);
        EXPECT_EQ(button.images.normal.GetHeightPixels(), 32);
        // Drawn on a transparent ground: the corner shows through.
        EXPECT_EQ(button.images.normal.GetData()[3], 0);
    }
    for (int number : {373, 374}) {
        SCOPED_TRACE(number);
        LGuiJPG image;
        ASSERT_TRUE(image.LoadFromResource(number, 24, 24));
        int w = 0, h = 0;
        ASSERT_TRUE(image.GetSize(w, h));
        EXPECT_EQ(w, 24);
    }
    root.ViewDestroy();
}

// The empty-window background's QR code: opaque, whole 5-pixel modules in
// a white quiet zone, and read back by a second reader.
TEST_F(LGuiImageResources, BackgroundQRCodeLoadsAndReads)
{
    LImageBuffer qr;
    ASSERT_TRUE(LImage::LoadResource(qr, 358, LImage::kEncodingPNG));
    EXPECT_EQ(qr.GetWidthPixels(), 165);
    EXPECT_EQ(qr.GetHeightPixels(), 165);
    LGuiJPG image;
    ASSERT_TRUE(image.LoadFromResource("358"));
    EXPECT_EQ(PImageGetPixel(image.GetImage(), 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PImageGetPixel(image.GetImage(), 164, 164), 0xFFFFFFFFu);
    // The top-left finder's outer ring starts after the quiet zone.
    EXPECT_EQ(PImageGetPixel(image.GetImage(), 19, 19), 0xFFFFFFFFu);
    EXPECT_NE(PImageGetPixel(image.GetImage(), 20, 20), 0xFFFFFFFFu);
    EXPECT_EQ(PImageGetPixel(image.GetImage(), 20, 20) >> 24, 0xFFu);

    const std::string file = std::string(DUVEZIZ_BUNDLE_DATA_DIR) + "/resources/png/358.png";
    const testsupport::ProgramRun decoded = testsupport::RunProgram({"zbarimg", "-q", "--raw", file});
    EXPECT_EQ(decoded.status, 0) << decoded.output;
    // stdout and stderr come together, and zbarimg may complain of the
    // missing system bus on stderr.
    EXPECT_NE(decoded.output.find("duveziz:mobile\n"), std::string::npos) << decoded.output;
}

TEST(ImageResourcesTool, RefusesAFolderItCannotMakeAndAMissingFolder)
{
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_IMAGE_RESOURCES", "image-resources");
    ASSERT_FALSE(tool.empty()) << "image-resources is not built";
    const testsupport::ProgramRun run = testsupport::RunProgram({tool, "/proc/no-such-folder"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(testsupport::RunProgram({tool}).status, 2);
}

} // namespace
