#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/core/LFile.h"
#include "library/widgets/LCaptionToolbar.h"
#include "mac/controls/LTooltip.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr unsigned kAllButtons =
    PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable | PWindowStyleResizable;

// The resource folder holds red 16 x 16 images 330 and 329; 999 is missing.
class LCaptionToolbarTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_FALSE(m_folder.Path().empty());
        std::filesystem::create_directories(m_folder.Path() + "/resources/png");
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.captiontoolbar");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, m_folder.Path().c_str()));
        const std::vector<uint32_t> red(16 * 16, 0xFFFF0000u);
        PImage* image = PImageCreateWithPixels(16, 16, red.data(), 64);
        for (const char* name : {"330", "329"})
            ASSERT_TRUE(PImageWritePNGFile(image, (m_folder.Path() + "/resources/png/" + name + ".png").c_str()));
        PImageRelease(image);
    }
    void TearDown() override
    {
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        m_folder.Remove();
        LMacWindowFixture::TearDown();
    }
    void Open(LRecordingWindow& window, int width = 400, unsigned style = kAllButtons)
    {
        window.CreateCocoaWindow(width, 300, style, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        Drain();
        window.commands.clear();
    }
    // The strip drawn into a bitmap of its pixel size (the caller releases it).
    static PGC* DrawStrip(LCaptionToolbarCocoaView* view, double scale = 1)
    {
        const PSize size = view->GetFrame().size;
        const int w = int(size.width * scale), h = int(size.height * scale);
        PGC* gc = PGCCreateBitmapContext(nullptr, w, h, uint64_t(w) * 4);
        PGCConcatCTM(gc, view->GetDrawingTransform(scale));
        view->DisplayRectInContext(view->GetBounds(), gc);
        return gc;
    }
    static bool IsDark(uint32_t argb)
    {
        return (argb >> 24) > 0x40 && ((argb >> 16) & 0xff) < 0x80 && ((argb >> 8) & 0xff) < 0x80 && (argb & 0xff) < 0x80;
    }
    // Columns [from, to) of the strip hold dark text pixels.
    static bool HasTextBetween(PGC* gc, int from, int to, int height)
    {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < height; ++y)
                if (IsDark(PGCBitmapContextGetPixel(gc, x, y)))
                    return true;
        return false;
    }

    testsupport::ScratchFolder m_folder{"LCaptionToolbar"};
};

const LKeyToCommandMap kKeys[] = {{LKey(0x4e | 0x10000), 1000}};

} // namespace

TEST_F(LCaptionToolbarTest, StripSitsInTheTitleBarRightOfTheWindowButtons)
{
    struct Case {
        unsigned style;
        double left;
    } cases[] = {{kAllButtons, 80},
                 {PWindowStyleTitled | PWindowStyleMiniaturizable, 80},
                 {PWindowStyleTitled | PWindowStyleClosable, 80},
                 {PWindowStyleTitled, 10}};
    for (const Case& c : cases) {
        LRecordingWindow window;
        Open(window, 400, c.style);
        LCaptionToolbar strip;
        strip.Init(window, nullptr, 0);
        LCaptionToolbarCocoaView* view = strip.GetStripView();
        ASSERT_NE(view, nullptr);
        const PRect frame = view->GetFrame();
        EXPECT_EQ(frame.origin.x, c.left);
        EXPECT_EQ(frame.origin.y, 300); // just above the content
        EXPECT_EQ(frame.size.width, 400 - c.left);
        EXPECT_EQ(frame.size.height, 28);
        EXPECT_EQ(LCaptionToolbarCocoaView::CaptionToolbarIdForWindow(window), 900);
        EXPECT_EQ(LCaptionToolbarCocoaView::CaptionToolbarViewForWindow(window), view);
        EXPECT_EQ(view->GetWindow(), window.GetCocoaWindow());
        window.DestroyCommon();
    }
    // Without a strip the window answers nothing.
    LRecordingWindow plain;
    Open(plain);
    EXPECT_EQ(LCaptionToolbarCocoaView::CaptionToolbarIdForWindow(plain), 0);
    EXPECT_EQ(LCaptionToolbarCocoaView::CaptionToolbarViewForWindow(plain), nullptr);
    plain.DestroyCommon();
}

TEST_F(LCaptionToolbarTest, TheStripTakesTheTitleOverAndHidesInFullScreen)
{
    LRecordingWindow window;
    Open(window);
    window.SetCaption("Before");
    PWindow* platform = window.GetCocoaWindow();
    LCaptionToolbar strip;
    strip.Init(window, nullptr, 0);
    // The strip draws the title; the window keeps it for window lists.
    window.SetCaption("Score 1");
    EXPECT_STREQ(platform->GetTitle(), "Score 1");
    char caption[260];
    LMacWindow::GetCaption(window.GetRootView(), caption, sizeof(caption));
    EXPECT_STREQ(caption, "Score 1");
    EXPECT_TRUE(strip.GetStripView()->GetNeedsDisplay());

    // The strip follows the top edge when the window grows.
    const PRect frame = platform->GetFrame();
    platform->SetFrame(PRectMake(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height + 50), false);
    EXPECT_EQ(strip.GetStripView()->GetFrame().origin.y, 350);

    platform->ToggleFullScreen();
    Drain();
    EXPECT_TRUE(strip.GetStripView()->IsHidden());
    platform->ToggleFullScreen();
    Drain();
    EXPECT_FALSE(strip.GetStripView()->IsHidden());
    window.DestroyCommon();
}

TEST_F(LCaptionToolbarTest, ButtonsTrackTheMouseSendCommandsAndShowTips)
{
    LRecordingWindow window;
    Open(window);
    LCaptionToolbar strip;
    strip.AddButton(330, 1000, "New"); // before Init: nothing
    EXPECT_EQ(strip.GetFirstButton(), nullptr);
    strip.Init(window, kKeys, 1);
    strip.AddButton(330, 1000, "New");
    strip.AddButton(329, 1002, "Open");
    strip.AddButton(999, 1004, "Save"); // no image, still a button
    strip.EnableButton(1002, false);
    strip.EnableButton(4711, false); // unknown: nothing
    PGCRelease(DrawStrip(strip.GetStripView())); // places the buttons

    LCaptionToolbarButton* fresh = strip.GetFirstButton();
    LCaptionToolbarButton* open = fresh->next;
    LCaptionToolbarButton* save = open->next;
    // 20-pixel buttons every 22 pixels, centred on the 16-pixel image.
    EXPECT_EQ((std::vector<int>{fresh->GetX(), fresh->GetY(), fresh->GetButtonWidth(), open->GetX(), save->GetX()}),
              (std::vector<int>{0, 6, 20, 22, 44}));

    // Bounds are inclusive; the gap between buttons belongs to none.
    EXPECT_TRUE(strip.EvMouseMove(20, 26));
    EXPECT_TRUE(fresh->IsHot());
    LCocoaTooltipImpl* tip = strip.GetTooltipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip->GetText(), "New (Ctrl+N)");
    EXPECT_TRUE(tip->IsShown());
    EXPECT_EQ(tip->GetParentWindow(), window.GetCocoaWindow());
    EXPECT_EQ(strip.GetTooltipButton(), fresh);
    EXPECT_FALSE(strip.EvMouseMove(21, 10));
    EXPECT_FALSE(fresh->IsHot());

    // A disabled button: no hover, no tip, no command, yet the press is taken.
    EXPECT_TRUE(strip.EvMouseMove(30, 10));
    EXPECT_FALSE(open->IsHot());
    EXPECT_FALSE(tip->IsShown());
    EXPECT_TRUE(strip.EvLButtonDown(30, 10));
    EXPECT_FALSE(open->IsPressed());
    EXPECT_TRUE(strip.EvLButtonUp(30, 10));
    EXPECT_TRUE(window.commands.empty());

    // Coming back to the first button shows its tip again.
    EXPECT_TRUE(strip.EvMouseMove(5, 10));
    EXPECT_TRUE(tip->IsShown());
    EXPECT_TRUE(strip.EvLButtonDown(5, 10));
    EXPECT_TRUE(fresh->IsPressed());
    EXPECT_TRUE(strip.EvLButtonUp(5, 10));
    EXPECT_FALSE(fresh->IsPressed());
    // A release over a button sends its command even when pressed elsewhere;
    // the button without an image reacts too.
    EXPECT_FALSE(strip.EvLButtonDown(100, 10));
    EXPECT_TRUE(strip.EvLButtonUp(50, 10));
    EXPECT_EQ(window.commands, (std::vector<int>{1000, 1004}));
    EXPECT_FALSE(strip.EvDoubleClick(5, 10));

    // Leaving the strip drops every look and the tip.
    strip.EvMouseMove(50, 10);
    EXPECT_TRUE(save->IsHot());
    EXPECT_TRUE(strip.EvMouseOut());
    EXPECT_FALSE(save->IsHot());
    EXPECT_FALSE(tip->IsShown());
    EXPECT_EQ(strip.GetTooltipButton(), nullptr);
    window.DestroyCommon();
}

TEST_F(LCaptionToolbarTest, AClickInTheTitleBarReachesTheStrip)
{
    LRecordingWindow window;
    Open(window);
    LCaptionToolbar strip;
    strip.Init(window, nullptr, 0);
    strip.AddButton(330, 1000, "New");
    PGCRelease(DrawStrip(strip.GetStripView()));
    PWindow* platform = window.GetCocoaWindow();
    auto* editing = new LEditingView();
    window.GetRootView()->AddSubview(editing);
    editing->Release();
    ASSERT_TRUE(platform->MakeFirstResponder(editing));
    // Strip pixel (10, 10) is window point (90, 300 + 28 - 11): y is read
    // one point up.
    for (PEventType type : {PEventType::LeftMouseDown, PEventType::LeftMouseUp}) {
        PRef<PMouseEvent> event =
            PRef<PMouseEvent>::Adopt(new PMouseEvent(type, platform, PPointMake(90, 317), 0, 1));
        platform->SendMouseEvent(event.Get());
    }
    EXPECT_EQ(window.commands, (std::vector<int>{1000}));
    EXPECT_EQ(platform->GetFirstResponder(), editing); // the click took no focus
    // Moves over the title bar reach it too.
    PRef<PMouseEvent> move =
        PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::MouseMoved, platform, PPointMake(90, 317), 0, 0));
    platform->SendMouseEvent(move.Get());
    Drain();
    EXPECT_TRUE(strip.GetFirstButton()->IsHot());
    window.DestroyCommon();
}

TEST_F(LCaptionToolbarTest, PaintsLooksAndCentresTheTitleUnlessItWouldCoverTheButtons)
{
    LRecordingWindow window;
    Open(window, 800);
    LCaptionToolbar strip;
    strip.Init(window, nullptr, 0);
    strip.AddButton(330, 1000, "New");
    strip.AddButton(329, 1002, "Open");
    strip.AddButton(330, 1004, "Save");
    strip.EnableButton(1002, false);
    window.SetCaption("Ab");
    PGCRelease(DrawStrip(strip.GetStripView()));
    strip.EvMouseMove(5, 10); // the first hot
    strip.EvLButtonDown(50, 10); // the third pressed

    PGC* gc = DrawStrip(strip.GetStripView());
    // Hot: the light fill inside a blue edge, the image at (2, 6).
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 1, 10), 0xFFE1EFFBu);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 0, 10), 0xFF97CFFDu);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 5, 10), 0xFFFF0000u);
    // Disabled: a grey image, no fill.
    const uint32_t grey = PGCBitmapContextGetPixel(gc, 30, 10);
    EXPECT_NE(grey, 0xFFFF0000u);
    EXPECT_EQ((grey >> 16) & 0xff, grey & 0xff);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 23, 10), 0u);
    // Pressed: the darker fill; its image moves down by two pixels.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 45, 7), 0xFFBED2FCu);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 47, 7), 0xFFBED2FCu);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 47, 8), 0xFFFF0000u);
    // A short title is centred in the 720-pixel strip.
    EXPECT_FALSE(HasTextBetween(gc, 66, 340, 28));
    EXPECT_TRUE(HasTextBetween(gc, 340, 380, 28));
    PGCRelease(gc);

    // In a narrow strip a long title starts right of the last button.
    LRecordingWindow narrow;
    Open(narrow, 200);
    LCaptionToolbar small;
    small.Init(narrow, nullptr, 0);
    small.AddButton(330, 1000, "New");
    small.AddButton(329, 1002, "Open");
    narrow.SetCaption("A rather long caption for a narrow window");
    PGC* cut = DrawStrip(small.GetStripView());
    EXPECT_FALSE(HasTextBetween(cut, 42, 44, 28));
    EXPECT_TRUE(HasTextBetween(cut, 44, 60, 28));
    PGCRelease(cut);
    narrow.DestroyCommon();
    window.DestroyCommon();
}

TEST_F(LCaptionToolbarTest, AStripThatGoesFirstLeavesTheWindowsViewInert)
{
    LRecordingWindow window;
    Open(window);
    LCaptionToolbarCocoaView* view = nullptr;
    {
        LCaptionToolbar strip;
        strip.Init(window, nullptr, 0);
        strip.AddButton(330, 1000, "New");
        view = strip.GetStripView();
        view->Retain();
    }
    EXPECT_EQ(view->GetCaptionToolbar(), nullptr);
    PGCRelease(DrawStrip(view));
    view->Release();
    window.DestroyCommon();
}
