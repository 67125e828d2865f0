#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/mainwindow/MVMainDialogTables.h"
#include "app/mainwindow/MVMainDialogTools.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/images/LImage.h"
#include "library/views/LViewControl.h"
#include "library/widgets/LTabbedToolBar.h"
#include "mac/drawing/LGuiBitmapEnabledDisabled.h"
#include "mac/drawing/LGuiImage.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PImage.h"
#include "mac/drawing/LPaintContext.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LViewTreeFixture.h"
#include "tests/support/ScratchHome.h"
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

// Every image number of the main window's ribbon tables, once each.
std::vector<int> RibbonImageNumbers()
{
    std::set<int> numbers;
    for (const LTabbedToolBarTab* tab = MVMainDialogRibbonTabs(); tab->caption; ++tab)
        for (int i = 0; i < tab->itemCount; ++i)
            if (tab->items[i].image != 0)
                numbers.insert(tab->items[i].image);
    return {numbers.begin(), numbers.end()};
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

// Images: title bar backgrounds, the logo, the product image, the About
// page's icon and the status bar's zoom buttons.
TEST_F(LGuiImageResources, ImagesLoadAtTheirSizes)
{
    const Expected images[] = {{331, 8, 32}, {344, 8, 32}, {357, 300, 80}, {787, 128, 128}, {300, 64, 64}, {309, 18, 18},
                               {310, 18, 18}, {311, 18, 18}, {312, 18, 18}, {313, 18, 18}, {314, 18, 18}, {302, 32, 32}};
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

// The ribbon draws each item's bitmap in a square of 32 pixels at scale 1,
// loaded by the item itself; its disabled look is grey at half opacity.
TEST_F(LGuiImageResources, EveryRibbonIconLoadsAtTheRibbonsSize)
{
    const std::vector<int> numbers = RibbonImageNumbers();
    ASSERT_GE(numbers.size(), 60u);
    std::vector<std::vector<uint32_t>> drawn;
    for (int number : numbers) {
        SCOPED_TRACE(number);
        LToolBarItemInternal item;
        item.imageId = int16_t(number);
        ASSERT_TRUE(item.LoadBitmap());
        PImage* image = item.bitmap.GetNormal().GetImage();
        ASSERT_EQ(PImageGetWidth(image), 32);
        ASSERT_EQ(PImageGetHeight(image), 32);
        // Drawn on a transparent ground, and more than a speck.
        EXPECT_EQ(PImageGetPixel(image, 0, 0) >> 24, 0u);
        EXPECT_GT(CoveredShare(image), 0.15);
        EXPECT_LT(CoveredShare(image), 0.95);
        PImage* disabled = item.bitmap.GetDisabled().GetImage();
        ASSERT_NE(disabled, nullptr);
        uint32_t mostOpaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint32_t v = PImageGetPixel(disabled, x, y);
                mostOpaque = std::max(mostOpaque, v >> 24);
                EXPECT_EQ((v >> 16) & 0xFF, v & 0xFF) << x << "," << y;
            }
        EXPECT_GT(mostOpaque, 100u);
        EXPECT_LE(mostOpaque, 128u);
        EXPECT_FALSE(item.bitmap.GetDown().IsEmpty());
        std::vector<uint32_t> pixels(32 * 32);
        for (int i = 0; i < 32 * 32; ++i)
            pixels[i] = PImageGetPixel(image, i % 32, i / 32);
        drawn.push_back(pixels);
    }
    // No two numbers share a drawing: each stands for its own command.
    for (size_t a = 0; a < drawn.size(); ++a)
        for (size_t b = a + 1; b < drawn.size(); ++b)
            EXPECT_NE(drawn[a], drawn[b]) << numbers[a] << " and " << numbers[b];
}

// The images a tool gives its family's ribbon item, from every tool id, and
// the playback strip's icons with the tempo button's beat units: each
// loads at 32 pixels, drawn at twice the
// pixels for scale 2 (not enlarged: the larger one has detail of its own),
// and no two tools of a family share a picture.
TEST_F(LGuiImageResources, EveryToolAndPlaybackImageLoadsAtScaleOneAndTwo)
{
    std::set<int> numbers = {669, 670, 650, 652, 654, 762, 763, 504, 505};
    for (int beat = 655; beat <= 668; ++beat)
        numbers.insert(beat);
    for (unsigned t = 0; t <= 164; ++t) {
        numbers.insert(GetResourceFromToolId(MVToolID(t)));
        numbers.insert(GetGuitarNoteResourceFromToolId(MVToolID(t)));
        numbers.insert(GetDrumNoteResourceFromToolId(MVToolID(t)));
    }
    ASSERT_EQ(numbers.size(), 9u + 14u + 60u);
    std::vector<std::vector<uint32_t>> drawn;
    for (int number : numbers) {
        SCOPED_TRACE(number);
        for (int scale : {1, 2}) {
            const std::string name = std::to_string(number) + (scale == 2 ? "@2x" : "");
            LGuiBitmapEnabledDisabled bitmap;
            ASSERT_TRUE(bitmap.LoadFromResource(name.c_str())) << name;
            PImage* image = bitmap.GetNormal().GetImage();
            ASSERT_EQ(PImageGetWidth(image), 32 * scale);
            ASSERT_EQ(PImageGetHeight(image), 32 * scale);
            EXPECT_EQ(PImageGetPixel(image, 0, 0) >> 24, 0u);
            EXPECT_GT(CoveredShare(image), 0.05);
            EXPECT_LT(CoveredShare(image), 0.9);
            if (scale == 1) {
                std::vector<uint32_t> pixels(32 * 32);
                for (int i = 0; i < 32 * 32; ++i)
                    pixels[i] = PImageGetPixel(image, i % 32, i / 32);
                drawn.push_back(pixels);
            }
        }
    }
    for (size_t a = 0; a < drawn.size(); ++a)
        for (size_t b = a + 1; b < drawn.size(); ++b)
            EXPECT_NE(drawn[a], drawn[b]) << *std::next(numbers.begin(), long(a)) << " and "
                                          << *std::next(numbers.begin(), long(b));
}

// The menu's images of the cloud submenu, 16 pixels and 32 at scale 2.
TEST_F(LGuiImageResources, MenuImagesLoadAtScaleOneAndTwo)
{
    for (int number : {500, 501})
        for (int scale : {1, 2}) {
            const std::string name = std::to_string(number) + (scale == 2 ? "@2x" : "");
            SCOPED_TRACE(name);
            LGuiJPG image;
            ASSERT_TRUE(image.LoadFromResource(name.c_str()));
            int w = 0, h = 0;
            ASSERT_TRUE(image.GetSize(w, h));
            EXPECT_EQ(w, 16 * scale);
            EXPECT_EQ(h, 16 * scale);
        }
}

// The ribbon item takes the twice-drawn picture at scale 2 and goes back
// to the plain one at scale 1; a number without one falls back to it.
TEST_F(LGuiImageResources, TheRibbonItemLoadsTheImageOfItsScale)
{
    LToolBarItemInternal item;
    item.imageId = 414;
    ASSERT_TRUE(item.LoadBitmap(2.0));
    EXPECT_EQ(PImageGetWidth(item.bitmap.GetNormal().GetImage()), 64);
    EXPECT_FALSE(item.bitmap.GetDisabled().IsEmpty());
    ASSERT_TRUE(item.LoadBitmap(1.0));
    EXPECT_EQ(PImageGetWidth(item.bitmap.GetNormal().GetImage()), 32);
    LToolBarItemInternal help;
    help.imageId = 302;
    ASSERT_TRUE(help.LoadBitmap(2.0));
    EXPECT_EQ(PImageGetWidth(help.bitmap.GetNormal().GetImage()), 32);
}

// The main window's ribbon painted offscreen: every item shows its icon.
// With DUVEZIZ_RIBBON_PNG set, each tab's paint is written to that path
// with the tab's number before ".png", for a look.
class LGuiImageResourcesRibbon : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        if (Scale() != 1) {
            Uninstall();
            Install(Scale());
        }
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.image-resources");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        home.UseOwnXdgFolders();
        LUserSettingSetString("Settings", "Runs", "3");
        window.CreateCocoaWindow(1400, 860, PWindowStyleTitled | PWindowStyleResizable, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterScreen, true);
        window.SetCharacterCell(8, 17, 8, 17);
        Drain();
        toolbar.TabbedToolBarInit(window, MVMainDialogRibbonTabs(), nullptr, 0, 700);
    }
    virtual double Scale() const { return 1; }
    void TearDown() override
    {
        if (gc)
            PGCRelease(gc);
        window.DestroyCommon();
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        LMacWindowFixture::TearDown();
    }
    void Paint(int tab, int width)
    {
        LTabbedToolBarPrivate& p = *toolbar.GetPrivate();
        p.m_currentTab = tab;
        int top = 0, height = 900;
        toolbar.TabbedToolBarLayout(top, width, height);
        Drain();
        p.SetPixelSize(width, top);
        if (gc)
            PGCRelease(gc);
        gc = PGCCreateBitmapContext(nullptr, width, top, uint64_t(width) * 4);
        PGCTranslateCTM(gc, 0, top);
        PGCScaleCTM(gc, 1, -1);
        LPaintContext context;
        context.graphicsContext = gc;
        context.paintWidth = width;
        context.paintHeight = top;
        p.Prepaint(context);
        PGCFlush(gc);
    }

    testsupport::ScratchHome home{"imageresourcesribbon"};
    LRecordingWindow window;
    LTabbedToolBar toolbar;
    PGC* gc = nullptr;
};

TEST_F(LGuiImageResourcesRibbon, EveryShownItemDrawsItsIcon)
{
    LTabbedToolBarPrivate& p = *toolbar.GetPrivate();
    const char* out = std::getenv("DUVEZIZ_RIBBON_PNG");
    for (int t = 1; t < p.GetTabCount(); ++t) {
        SCOPED_TRACE(p.GetTab(t).caption);
        Paint(t, 1400);
        const LTabbedToolBarTabInternal& tab = p.GetTab(t);
        int icons = 0;
        for (int i = 0; i < tab.itemCount; ++i) {
            const LToolBarItemInternal& item = tab.items[i];
            if (!item.shown || item.overflowItem || item.imageId == 0)
                continue;
            SCOPED_TRACE(item.caption);
            EXPECT_FALSE(item.bitmap.GetNormal().IsEmpty());
            // The icon's square holds outline or accent colour somewhere:
            // the row's ground alone is white to light grey.
            const int split = (item.typeMask & (kLToolBarItemSplitDropDown | kLToolBarItemWholeDropDown)) ? 15 : 0;
            const int x0 = item.x - 16 + (item.width - split) / 2, y0 = item.y + 8;
            int dark = 0;
            for (int y = y0; y < y0 + 32; ++y)
                for (int x = x0; x < x0 + 32; ++x) {
                    const uint32_t v = PGCBitmapContextGetPixel(gc, x, y);
                    dark += ((v >> 16) & 0xFF) < 0x90;
                }
            EXPECT_GT(dark, 12);
            ++icons;
        }
        EXPECT_GT(icons, 3);
        if (out) {
            PImage* image = PGCBitmapContextCreateImage(gc);
            std::string path = out;
            const size_t dot = path.rfind(".png");
            path.insert(dot == std::string::npos ? path.size() : dot, "-" + std::to_string(t));
            EXPECT_TRUE(PImageWritePNGFile(image, path.c_str())) << path;
            PImageRelease(image);
        }
    }
}

// At scale 2 every shown item draws the picture made at twice the pixels.
class LGuiImageResourcesRibbonScaleTwo : public LGuiImageResourcesRibbon {
protected:
    double Scale() const override { return 2; }
};

TEST_F(LGuiImageResourcesRibbonScaleTwo, EveryShownItemDrawsItsDoubleSizedIcon)
{
    LTabbedToolBarPrivate& p = *toolbar.GetPrivate();
    ASSERT_EQ(window.GetBackingScaleFactor(), 2.0);
    const char* out = std::getenv("DUVEZIZ_RIBBON_PNG");
    for (int t = 1; t < p.GetTabCount(); ++t) {
        SCOPED_TRACE(p.GetTab(t).caption);
        Paint(t, 2800);
        const LTabbedToolBarTabInternal& tab = p.GetTab(t);
        int icons = 0;
        for (int i = 0; i < tab.itemCount; ++i) {
            const LToolBarItemInternal& item = tab.items[i];
            if (!item.shown || item.overflowItem || item.imageId == 0)
                continue;
            SCOPED_TRACE(item.caption);
            EXPECT_EQ(PImageGetWidth(item.bitmap.GetNormal().GetImage()), 64);
            ++icons;
        }
        EXPECT_GT(icons, 3);
        if (out) {
            PImage* image = PGCBitmapContextCreateImage(gc);
            std::string path = out;
            const size_t dot = path.rfind(".png");
            path.insert(dot == std::string::npos ? path.size() : dot, "-x2-" + std::to_string(t));
            EXPECT_TRUE(PImageWritePNGFile(image, path.c_str())) << path;
            PImageRelease(image);
        }
    }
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
