/*
 * Runs the colour picker over the shared colour panel and checks the colour handed back, the
 * panel's parent window and its drawing. Opening a picker blocks in a modal run, so each test
 * first posts its user actions with During, and the last of these closes the panel to let the call
 * return. Colours go in as 16-bit channels, are shown by their high byte, and come back scaled to
 * the full 16-bit range. The drawing test needs no modal run and paints the panel into a bitmap.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "library/graphics/LGuiBrush.h"
#include "mac/controls/LColorPicker.h"
#include "platform/controls/PColorPanel.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

// Work done inside the modal run.
class Step : public PRunLoopTask {
public:
    explicit Step(std::function<void()> work) : m_work(std::move(work)) {}
    void Run() override { m_work(); }

private:
    std::function<void()> m_work;
};

class LColorPickerTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        Loop()->SetEventTarget(PApplicationEventTarget());
    }
    void TearDown() override
    {
        Loop()->SetEventTarget(nullptr);
        // The panel is shared by the whole process. Releasing it keeps one test's colour and
        // edited field out of the next, and it is done while the backend is still set up.
        PColorPanel::ReleaseShared();
        LMacWindowFixture::TearDown();
    }
    void Open(LRecordingWindow& window, bool show = true)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, show);
        Drain();
    }
    // Runs the work once the modal run has begun.
    void During(std::function<void()> work)
    {
        PRef<Step> step = PRef<Step>::Adopt(new Step(std::move(work)));
        // Posted and not called, because the panel is not open yet. The work may capture the
        // test's locals by reference, since the picker call that runs it returns before they go.
        PRunLoopGetMain().Post(step.Get(), PRunLoopPostDelayed);
    }
    static void Type(PColorPanel* panel, unsigned keyCode, const char* characters)
    {
        PRef<PKeyEvent> key = PRef<PKeyEvent>::Adopt(
            new PKeyEvent(PEventType::KeyDown, panel, keyCode, 0, characters, characters, false));
        // The key goes straight to the panel, past the event queue, so its effect can be checked
        // on the next line.
        panel->KeyDown(key.Get());
    }
    static void Press(PWindow* window, PPoint inContent)
    {
        PView* content = window->GetContentView();
        // Mouse events carry window coordinates, while the panel's rectangles are given in those
        // of its content view.
        const PPoint at = content->ConvertPointToView(inContent, nullptr);
        PRef<PMouseEvent> down = PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDown, window, at));
        window->SendMouseEvent(down.Get());
        PRef<PMouseEvent> up = PRef<PMouseEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseUp, window, at));
        window->SendMouseEvent(up.Get());
    }
};

} // namespace

TEST_F(LColorPickerTest, ClosingThePanelUnchangedKeepsTheColour)
{
    LRecordingWindow window;
    Open(window);
    LGuiColorRef colour(0xFF00, 0, 0);
    // Expectations inside the work would pass unnoticed if it never ran, so this flag is checked
    // afterwards.
    bool ran = false;
    During([&] {
        ran = true;
        PColorPanel* panel = PColorPanel::GetShared();
        EXPECT_TRUE(panel->IsVisible());
        EXPECT_EQ(PApplication::Get().GetModalWindow(), panel);
        EXPECT_EQ(panel->GetParentWindow(), window.GetCocoaWindow());
        const PColor shown = panel->GetColor();
        EXPECT_DOUBLE_EQ(shown.red, 1.0);
        EXPECT_DOUBLE_EQ(shown.green, 0.0);
        panel->UserClickedCloseBox();
    });
    EXPECT_TRUE(colour.OpenColorPickerDialog(window));
    EXPECT_TRUE(ran);
    // The high byte 0xFF is 255 of 255, which comes back as 65535 and not as the 0xFF00 passed in.
    EXPECT_EQ(colour.red, 65535);
    EXPECT_EQ(colour.green, 0);
    EXPECT_EQ(colour.blue, 0);
    // Detached again, and the window has no modal run left.
    EXPECT_TRUE(window.GetCocoaWindow()->GetChildWindows().empty());
    EXPECT_EQ(PApplication::Get().GetModalWindow(), nullptr);
}

TEST_F(LColorPickerTest, WhatTheUserPicksOrTypesIsTheChoice)
{
    LRecordingWindow window;
    Open(window);
    LGuiColorRef colour(0x8000, 0x8000, 0x8000);
    During([&] {
        PColorPanel* panel = PColorPanel::GetShared();
        // Red 255 typed, green 128 typed, blue left at 128.
        Press(panel, PPointMake(PColorPanel::GetFieldRect(0).origin.x + 5, PColorPanel::GetFieldRect(0).origin.y + 5));
        EXPECT_EQ(panel->GetEditedField(), 0);
        // The first digit replaces the 128 shown there. The field then reads 2, 25, 259, 25 after
        // the Backspace, and 255, and the 7 changes nothing.
        Type(panel, 0, "2");
        Type(panel, 0, "5");
        Type(panel, 0, "9");
        Type(panel, 51, "\x7f"); // Backspace
        Type(panel, 0, "5");
        Type(panel, 0, "7"); // a fourth digit is not taken
        EXPECT_STREQ(panel->GetFieldText(0), "255");
        // Tab keeps the value and moves on to the next field. Return, below, ends editing, and the
        // field index becomes -1.
        Type(panel, 48, "\t");
        EXPECT_EQ(panel->GetEditedField(), 1);
        EXPECT_STREQ(panel->GetFieldText(0), "255");
        Type(panel, 0, "0");
        Type(panel, 36, "\r");
        EXPECT_EQ(panel->GetEditedField(), -1);
        panel->PerformClose();
    });
    colour.OpenColorPickerDialog(window, 0, 0);
    EXPECT_EQ(colour.red, 65535);
    EXPECT_EQ(colour.green, 0);
    // Blue was not touched: 0x8000 is shown as 128, and 128 / 255 of 65535 is 32896.
    EXPECT_NEAR(colour.blue, 128 / 255.0 * 65535, 2);

    // A press in the hue and saturation area at its left end and top:
    // hue 0, saturation 1, at the colour's brightness.
    LGuiColorRef picked(0, 0, 0xFF00);
    During([&] {
        PColorPanel* panel = PColorPanel::GetShared();
        const PRect area = PColorPanel::GetHueSaturationRect();
        Press(panel, PPointMake(area.origin.x, area.origin.y));
        EXPECT_NEAR(panel->GetHue(), 0, 1e-9);
        EXPECT_NEAR(panel->GetSaturation(), 1, 1e-9);
        const PRect bar = PColorPanel::GetBrightnessRect();
        // The bar's range spans its width less one, so half of that is a brightness of exactly
        // 0.5.
        Press(panel, PPointMake(bar.origin.x + (bar.size.width - 1) / 2, bar.origin.y + 3));
        EXPECT_NEAR(panel->GetBrightness(), 0.5, 1e-9);
        panel->UserClickedCloseBox();
    });
    picked.OpenColorPickerDialog(window.GetRootView());
    // Half of 65535 is 32767.5, and the fraction is cut off, not rounded.
    EXPECT_EQ(picked.red, 32767);
    EXPECT_EQ(picked.green, 0);
    EXPECT_EQ(picked.blue, 0);
}

TEST_F(LColorPickerTest, AHiddenWindowIsShownFirstAndNoWindowRunsThePanelAlone)
{
    LRecordingWindow window;
    Open(window, false);
    ASSERT_FALSE(window.IsWindowVisible());
    LGuiColor colour{0x1200, 0x3400, 0x5600};
    During([&] {
        // Checked inside the modal run, because the window has to be on screen before the panel is
        // attached to it.
        EXPECT_TRUE(window.IsWindowVisible());
        PColorPanel::GetShared()->UserClickedCloseBox();
    });
    LCocoaColorPicker picker;
    EXPECT_TRUE(picker.Open(window.GetRootView(), colour));
    // The picker lets go of the view once it is closed, so the same object can be opened again
    // below without one.
    EXPECT_EQ(picker.GetView(), nullptr);
    // 0x12 is 18, and 18 / 255 of 65535 is about 4626, not the 4608 that went in.
    EXPECT_EQ(colour.red, uint16_t(0x12 / 255.0 * 65535));
    EXPECT_EQ(colour.green, uint16_t(0x34 / 255.0 * 65535));

    During([&] {
        PColorPanel* panel = PColorPanel::GetShared();
        EXPECT_EQ(panel->GetParentWindow(), nullptr);
        panel->UserSetComponent(2, 400); // cut to 255
        panel->UserClickedCloseBox();
    });
    EXPECT_TRUE(picker.Open(nullptr, colour));
    EXPECT_EQ(colour.blue, 65535);
}

TEST_F(LColorPickerTest, ThePanelDrawsItsPartsInTheirColours)
{
    PColorPanel* panel = PColorPanel::GetShared();
    // Set before drawing, as the swatch and the brightness bar depend on the colour.
    panel->SetColor(PColor{0, 0, 1, 1});
    PView* content = panel->GetContentView();
    const PSize size = content->GetFrame().size;
    PGC* gc = PGCCreateBitmapContext(nullptr, int(size.width), int(size.height), uint64_t(size.width) * 4);
    // With this transform in place, a point of the content lands on the pixel with the same
    // numbers, which the lookups below rely on.
    PGCConcatCTM(gc, content->GetDrawingTransform(1));
    content->DisplayRectInContext(content->GetBounds(), gc);
    // The mask removes the top byte, leaving eight bits each for red, green and blue.
    auto at = [&](double x, double y) { return PGCBitmapContextGetPixel(gc, int(x), int(y)) & 0xFFFFFF; };
    // Each channel within a few steps of the one expected.
    auto near = [](uint32_t pixel, uint32_t expected) {
        // The three channels are compared one by one: 0xF5 passes for 0xFF with a difference of
        // 10, while 0xF2 fails with 13.
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 12)
                return false;
        return true;
    };
    const PRect area = PColorPanel::GetHueSaturationRect();
    // Top left: pure red; bottom: white; a third across at the top: green.
    EXPECT_TRUE(near(at(area.origin.x + 1, area.origin.y + 1), 0xFF0000u));
    // With no saturation left in the bottom row, the hue no longer matters, so any column would do
    // and the match can be exact.
    EXPECT_EQ(at(area.origin.x + 20, area.origin.y + area.size.height - 1), 0xFFFFFFu);
    const uint32_t third = at(area.origin.x + (area.size.width - 1) / 3, area.origin.y + 1);
    // The column may fall just beside pure green, so green has to be high and red low, with no
    // exact value asked for.
    EXPECT_GT((third >> 8) & 0xFF, 240u);
    EXPECT_LT(third >> 16, 16u);
    const PRect swatch = PColorPanel::GetSwatchRect();
    EXPECT_EQ(at(swatch.origin.x + 10, swatch.origin.y + 10), 0x0000FFu);
    const PRect bar = PColorPanel::GetBrightnessRect();
    // The bar runs from black at its left end to the full colour at its right. Both samples lie
    // slightly inside the ends, so they are compared with the tolerance.
    EXPECT_TRUE(near(at(bar.origin.x + 1, bar.origin.y + bar.size.height / 2), 0x000000u));
    EXPECT_TRUE(near(at(bar.origin.x + bar.size.width - 8, bar.origin.y + bar.size.height / 2), 0x0000FFu));
    PGCRelease(gc);
}
