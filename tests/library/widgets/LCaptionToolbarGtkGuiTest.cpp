#include "tests/support/LGtkWindowFixture.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/core/LFile.h"
#include "library/widgets/LCaptionToolbar.h"
#include "mac/controls/LTooltip.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PImage.h"
#include "tests/support/ScratchHome.h"

// The caption strip on the GTK backend, on the X server of the process's
// own: the window gets a title bar of its own that shows the strip's
// buttons and the title, and a real click on a button sends its command.

namespace {

constexpr unsigned kAllButtons =
    PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable | PWindowStyleResizable;
constexpr int kUndo = 1012;

struct Image {
    const char* name;
    uint32_t argb;
};
// New, Open and Save red, Undo green, Redo blue.
constexpr Image kImages[] = {{"330", 0xFFFF0000u}, {"329", 0xFFFF0000u}, {"328", 0xFFFF0000u},
                             {"326", 0xFF00FF00u}, {"327", 0xFF0000FFu}};

class LCaptionToolbarGtkGuiTest : public LGtkScaleOneFixture {
protected:
    void SetUp() override
    {
        LGtkScaleOneFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(m_folder.Path().empty());
        std::filesystem::create_directories(m_folder.Path() + "/resources/png");
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.captiontoolbargtk");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, m_folder.Path().c_str()));
        for (const Image& image : kImages) {
            const std::vector<uint32_t> pixels(16 * 16, image.argb);
            PImage* png = PImageCreateWithPixels(16, 16, pixels.data(), 64);
            ASSERT_TRUE(PImageWritePNGFile(png, (m_folder.Path() + "/resources/png/" + image.name + ".png").c_str()));
            PImageRelease(png);
        }
    }
    void TearDown() override
    {
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        m_folder.Remove();
        LGtkScaleOneFixture::TearDown();
    }
    static bool IsColour(uint32_t pixel, uint32_t want)
    {
        for (int shift : {0, 8, 16}) {
            const int a = int((pixel >> shift) & 0xFF), b = int((want >> shift) & 0xFF);
            if (a - b > 40 || b - a > 40)
                return false;
        }
        return true;
    }
    static bool IsDark(uint32_t pixel)
    {
        return ((pixel >> 16) & 0xFF) < 0x70 && ((pixel >> 8) & 0xFF) < 0x70 && (pixel & 0xFF) < 0x70;
    }
    static std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

    testsupport::ScratchFolder m_folder{"LCaptionToolbarGtk"};
};

} // namespace

TEST_F(LCaptionToolbarGtkGuiTest, TheTitleBarShowsTheButtonsAndTitleAndAClickSendsTheCommand)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 200, kAllButtons, false, nullptr);
    PWindow* platform = window.GetCocoaWindow();
    platform->SetFrameOrigin(PPointMake(100, 400));
    window.InitCommon(kLCocoaDialogCenterNone, true);
    // Before the strip the window system draws the title bar.
    EXPECT_FALSE(PGtkTestHasOwnTitleBar(platform));
    window.SetCaption("Score One");
    LCaptionToolbar strip;
    strip.Init(window, nullptr, 0);
    strip.AddButton(330, 1000, "New");
    strip.AddButton(329, 1002, "Open");
    strip.AddButton(328, 1004, "Save");
    strip.AddButton(326, kUndo, "Undo");
    strip.AddButton(327, 1013, "Redo");
    ASSERT_TRUE(PGtkTestHasOwnTitleBar(platform));
    const PRect content = platform->GetContentRect();
    window.ShowWindow(true);
    ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetTitleBarDrawCount(platform) > 0; }));

    // The band lies right above the content, which stays where it was.
    int barX = 0, barY = 0, contentX = 0, contentY = 0;
    ASSERT_TRUE(PGtkTestGetTitleBarOrigin(platform, &barX, &barY));
    ASSERT_TRUE(PGtkTestGetContentOrigin(platform, &contentX, &contentY));
    EXPECT_EQ(contentX, barX);
    EXPECT_EQ(contentY, barY + 28);
    int gdkX = 0, gdkY = 0, gdkW = 0, gdkH = 0;
    m_backend->PointsToGdk(content, &gdkX, &gdkY, &gdkW, &gdkH);
    EXPECT_EQ(contentX, gdkX);
    EXPECT_EQ(contentY, gdkY);
    const PRect after = platform->GetContentRect();
    EXPECT_EQ(after.origin.x, content.origin.x);
    EXPECT_EQ(after.origin.y, content.origin.y);
    EXPECT_EQ(after.size.width, content.size.width);
    EXPECT_EQ(after.size.height, content.size.height);

    // The strip starts 80 pixels in; buttons every 22 pixels, the image
    // 2 pixels into each, 6 from the top.
    const auto imageCentre = [](int index) { return 80 + 22 * index + 2 + 8; };
    PImage* bar = nullptr;
    ASSERT_TRUE(Until([&] {
        PImageRelease(bar);
        bar = PGtkTestCaptureTitleBar(platform);
        return bar && IsColour(PImageGetPixel(bar, imageCentre(3), 14), 0xFF00FF00u);
    }));
    EXPECT_EQ(PImageGetWidth(bar), 400);
    EXPECT_EQ(PImageGetHeight(bar), 28);
    EXPECT_TRUE(IsColour(PImageGetPixel(bar, imageCentre(0), 14), 0xFFFF0000u));
    EXPECT_TRUE(IsColour(PImageGetPixel(bar, imageCentre(4), 14), 0xFF0000FFu));
    // The title: dark text right of the buttons.
    bool title = false;
    for (int x = 80 + 5 * 22; x < 400 && !title; ++x)
        for (int y = 0; y < 28 && !title; ++y)
            title = IsDark(PImageGetPixel(bar, x, y));
    EXPECT_TRUE(title);
    PImageRelease(bar);

    // Hovering lights Undo and shows its tip; the click sends its command.
    LCaptionToolbarButton* undo = strip.GetFirstButton()->next->next->next;
    ASSERT_EQ(undo->GetCommand(), kUndo);
    window.commands.clear();
    ASSERT_EQ(Xdotool("mousemove --sync " + At(barX + imageCentre(3), barY + 14)), 0);
    ASSERT_TRUE(Until([&] { return undo->IsHot() && strip.GetTooltipButton() == undo; }));
    EXPECT_TRUE(strip.GetTooltipWindow()->IsShown());
    EXPECT_STREQ(strip.GetTooltipWindow()->GetText(), "Undo");
    ASSERT_EQ(Xdotool("click 1"), 0);
    ASSERT_TRUE(Until([&] { return !window.commands.empty(); }));
    EXPECT_EQ(window.commands, (std::vector<int>{kUndo}));
    EXPECT_FALSE(undo->IsPressed());

    // A disabled button takes the click and sends nothing; leaving the band
    // puts the looks and the tip away.
    strip.EnableButton(kUndo, false);
    window.commands.clear();
    ASSERT_EQ(Xdotool("click 1"), 0);
    ASSERT_EQ(Xdotool("mousemove --sync " + At(barX + 200, barY + 120)), 0);
    ASSERT_TRUE(Until([&] { return !strip.GetTooltipWindow()->IsShown(); }));
    EXPECT_TRUE(window.commands.empty());

    // The window's own buttons are GTK's: the zoom button (the third, left
    // of the strip) zooms, and the band follows the new frame.
    ASSERT_EQ(Xdotool("mousemove --sync " + At(barX + 60, barY + 14) + " click 1"), 0);
    ASSERT_TRUE(Until([&] { return platform->IsZoomed(); }));
    ASSERT_TRUE(Until([&] {
        const PRect zoomed = platform->GetContentRect();
        int x = 0, y = 0, w = 0, h = 0;
        m_backend->PointsToGdk(zoomed, &x, &y, &w, &h);
        return PGtkTestGetTitleBarOrigin(platform, &barX, &barY) &&
               PGtkTestGetContentOrigin(platform, &contentX, &contentY) && contentX == x && contentY == y &&
               contentY == barY + 28 && StateOf(platform).width == w;
    }));
    window.DestroyCommon();
}

TEST_F(LCaptionToolbarGtkGuiTest, AWindowWithoutTitleBarViewsKeepsTheWindowSystemsTitleBar)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(300, 150, kAllButtons, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, true);
    window.SetCaption("Plain");
    window.ShowWindow(true);
    PWindow* platform = window.GetCocoaWindow();
    ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
    EXPECT_FALSE(PGtkTestHasOwnTitleBar(platform));
    EXPECT_EQ(PGtkTestCaptureTitleBar(platform), nullptr);
    EXPECT_EQ(StateOf(platform).title, "Plain");
    EXPECT_TRUE(StateOf(platform).decorated);
    window.DestroyCommon();
}
