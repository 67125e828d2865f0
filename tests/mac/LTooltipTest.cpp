/*
 * Tests three kinds of help: bubble tips that point at a control, trackable tips placed at a
 * screen pixel, and plain tooltip strings on a control. The fixture opens a window at a known
 * screen position with one tagged control, and tests find that control by its id. Expected frames
 * are worked out from the control's frame on the screen and the size of the tip's text. Screen
 * points count upwards, so a tip below its control has the smaller y. Hiding is driven by events,
 * key window changes and the manual clock, with loop turns to deliver them.
 */
#include <gtest/gtest.h>

#include <string>

#include "mac/windows/LKey.h"
#include "mac/controls/LTextControls.h"
#include "mac/controls/LTooltip.h"
#include "platform/windows/PApplication.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kId = 40;

class LTooltipTest : public LMacWindowFixture {
protected:
    // A shown window whose content top-left is at (x, top) in screen points
    // (y up), with a control 100 wide at (10, 10) of its root view.
    PView* Open(LRecordingWindow& window, double x, double top, double height = 300, double controlHeight = 20)
    {
        window.CreateCocoaWindow(400, int(height), kTitled, false, nullptr);
        // The frame origin is the lower left corner, so the height is taken off: top 600 and
        // height 300 give y 300.
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(x, top - height));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        PView* control = new PView(PRectMake(10, 10, 100, controlHeight));
        control->SetTag(kId);
        window.GetRootView()->AddSubview(control);
        // The root view keeps the control alive from here on. The returned pointer is therefore
        // borrowed and must not be used after the window is destroyed.
        control->Release();
        return control;
    }
    static PRect TipFrame(LMacWindow::BubbleTip& tip) { return tip.tip->GetFrame(); }
    // The control's frame on the screen (points, y up).
    static PRect OnScreen(PView* control)
    {
        // Goes in two steps, from the control to its window (the null view) and from there to the
        // screen, because tip frames are in screen points.
        return control->GetWindow()->ConvertRectToScreen(control->ConvertRectToView(control->GetBounds(), nullptr));
    }
};

} // namespace

TEST_F(LTooltipTest, ABubbleTipSitsBelowItsControlAndFollowsTheRoomThereIs)
{
    struct Case {
        const char* name;
        double x, top, height, controlHeight;
        int place;
    };
    // The screen is 1440 x 900 points; a one-line tip is about 30 high.
    const Case cases[] = {
        {"room below", 300, 600, 300, 20, 1},
        {"at the screen's bottom", 300, 45, 40, 20, 4},
        {"no room above or below", 1040, 900, 900, 880, 7},
        {"nor on the left", 0, 900, 900, 880, 6},
    };
    for (const Case& c : cases) {
        LRecordingWindow window;
        PView* control = Open(window, c.x, c.top, c.height, c.controlHeight);
        LMacWindow::BubbleTip& tip = window.GetBubbleTip();
        window.BubbleTipShow(tip, kId, "Hello", 0, nullptr);
        ASSERT_NE(tip.tip, nullptr) << c.name;
        EXPECT_EQ(tip.control, control) << c.name;
        EXPECT_TRUE(tip.tip->IsShown()) << c.name;
        EXPECT_EQ(tip.tip->GetTooltipPlace(), c.place) << c.name;
        EXPECT_EQ(tip.tip->GetParentWindow(), window.GetCocoaWindow()) << c.name;
        const PRect r = OnScreen(control);
        const PRect f = TipFrame(tip);
        LCocoaTooltipView* view = tip.tip->GetTooltipView();
        // The text size depends on the font, so it is asked from the view and only the additions
        // around it are stated as numbers.
        const PSize text = view->SizeText();
        switch (c.place) {
        case 1: // below: the arrow's tip at the middle of the bottom edge
            EXPECT_DOUBLE_EQ(f.origin.y + f.size.height, r.origin.y) << c.name;
            EXPECT_NEAR(f.origin.x + f.size.width / 2, r.origin.x + r.size.width / 2, 0.01) << c.name;
            // The text has 10 points of padding in width and height. The arrow adds 7 more on the
            // side facing the control: to the height when the tip is below, to the width when it
            // is beside it.
            EXPECT_DOUBLE_EQ(f.size.width, text.width + 10) << c.name;
            EXPECT_DOUBLE_EQ(f.size.height, text.height + 10 + 7) << c.name;
            break;
        case 4:
            // Above the control: the tip's bottom edge meets the control's top edge.
            EXPECT_DOUBLE_EQ(f.origin.y, r.origin.y + r.size.height) << c.name;
            break;
        case 7: // left of it: the arrow adds to the width
            EXPECT_DOUBLE_EQ(f.origin.x + f.size.width, r.origin.x) << c.name;
            EXPECT_DOUBLE_EQ(f.size.width, text.width + 10 + 7) << c.name;
            EXPECT_DOUBLE_EQ(f.size.height, text.height + 10) << c.name;
            break;
        case 6:
            // Right of the control: the tip's left edge meets the control's right edge.
            EXPECT_DOUBLE_EQ(f.origin.x, r.origin.x + r.size.width) << c.name;
            break;
        }
        window.DestroyCommon();
    }
}

// Showing a tip can fail quietly: for an id without a control, the tip object is still created but
// its control is null and it stays invisible. The same tip is then used with a valid id while its
// window is hidden.
TEST_F(LTooltipTest, ATipWithoutItsControlOrItsWindowOnScreenStaysHidden)
{
    LRecordingWindow window;
    Open(window, 300, 600);
    LMacWindow::BubbleTip& tip = window.GetBubbleTip();
    window.BubbleTipShow(tip, kId + 1, "Nobody", 0, nullptr);
    EXPECT_EQ(tip.control, nullptr);
    ASSERT_NE(tip.tip, nullptr);
    EXPECT_FALSE(tip.tip->IsVisible());

    window.ShowWindow(false);
    window.BubbleTipShow(tip, kId, "Hidden window", 0, nullptr);
    EXPECT_FALSE(tip.tip->IsShown());
    EXPECT_FALSE(tip.tip->IsVisible());
    window.DestroyCommon();
}

TEST_F(LTooltipTest, LongTextsWrapAndTheSameTextDoesNotMoveTheTip)
{
    LRecordingWindow window;
    Open(window, 300, 600);
    LMacWindow::BubbleTip& tip = window.GetBubbleTip();
    std::string longText;
    // 150 characters are far wider than the largest text width, so the text has to wrap; a height
    // above 20 shows more than one line.
    for (int i = 0; i < 30; ++i)
        longText += "word ";
    window.BubbleTipShow(tip, kId, longText.c_str(), 0, nullptr);
    LCocoaTooltipView* view = tip.tip->GetTooltipView();
    EXPECT_LE(view->SizeText().width, kLTooltipMaxTextWidth);
    EXPECT_GT(view->SizeText().height, 20);
    EXPECT_LE(TipFrame(tip).size.width, kLTooltipMaxTextWidth + 10);

    // Moved by hand, then the same text again: it stays where it is.
    tip.tip->SetFrame(PRectMake(5, 5, 50, 20), false);
    // The odd frame set before makes a new layout visible: had the tip been sized again for its
    // text, the width of 50 would be gone.
    tip.tip->SetText(longText.c_str());
    EXPECT_EQ(TipFrame(tip).origin.x, 5);
    EXPECT_EQ(TipFrame(tip).size.width, 50);
    window.DestroyCommon();
}

// Goes through the ways a shown tip disappears, showing it again before each. The window is made
// key first, since losing that state is one of them.
TEST_F(LTooltipTest, AShownTipHidesAtAPressWhenItsWindowResignsKeyAndAfterTenSeconds)
{
    LRecordingWindow window;
    Open(window, 300, 600);
    window.GetCocoaWindow()->MakeKeyWindow();
    LMacWindow::BubbleTip& tip = window.GetBubbleTip();
    // An ASSERT that fails in here leaves only the lambda, not the test.
    auto show = [&] {
        window.BubbleTipShow(tip, kId, "Tip", 0, nullptr);
        ASSERT_TRUE(tip.tip->IsShown());
        EXPECT_EQ(tip.tip->GetLevel(), PWindowLevelPopUpMenu);
        EXPECT_TRUE(tip.tip->IsVisible());
    };

    show();
    PRef<PMouseEvent> press = PRef<PMouseEvent>::Adopt(
        new PMouseEvent(PEventType::LeftMouseDown, window.GetCocoaWindow(), PPointMake(5, 5)));
    // The press goes through the loop's queue and not straight to the window, so what hides the
    // tip can see it on its way. It lands at (5, 5), outside the control.
    Loop()->QueueEvent(press.Get());
    Loop()->DispatchPendingEvents();
    EXPECT_FALSE(tip.tip->IsShown());
    EXPECT_FALSE(tip.tip->IsVisible());

    show();
    // The same event object serves again, this time reported as a press in another application,
    // which does not pass through this loop.
    PApplication::Get().UserEventInOtherApplication(press.Get());
    EXPECT_FALSE(tip.tip->IsShown());

    show();
    PApplication::Get().SetKeyWindow(nullptr);
    EXPECT_FALSE(tip.tip->IsShown());

    // The step before left no key window, so this one has to be key again before the tip is shown
    // for the timeout.
    window.GetCocoaWindow()->MakeKeyWindow();
    show();
    // Ten seconds, stated here rather than through the code's constant.
    constexpr int64_t kTenSeconds = 10 * 1000 * 1000;
    // Stops 1 ms short of the limit, then goes 2 ms on, so the hiding is pinned to between 9.999
    // and 10.001 seconds. The clock counts microseconds, and the timer only runs in a loop turn.
    m_clock.Advance(kTenSeconds - 1000);
    Loop()->RunOnce(0);
    EXPECT_TRUE(tip.tip->IsShown());
    m_clock.Advance(2000);
    Loop()->RunOnce(0);
    EXPECT_FALSE(tip.tip->IsShown());
    window.DestroyCommon();
}

TEST_F(LTooltipTest, ATrackableTipIsAPlainBoxAtAScreenPixel)
{
    LRecordingWindow window;
    Open(window, 300, 600);
    LMacWindow::TrackableTip tip;
    window.TrackableTipShow(tip, nullptr, "42 %", 500, 400, nullptr);
    ASSERT_NE(tip.tip, nullptr);
    LCocoaTooltipView* view = tip.tip->GetTooltipView();
    EXPECT_FALSE(view->IsBubble());
    EXPECT_EQ(view->GetArrowSize(), 0);
    EXPECT_EQ(view->GetTextMargin(), 2);
    EXPECT_EQ(view->GetCornerRadius(), 0);
    const PSize text = view->SizeText();
    // A margin of 2 on both sides makes 4. There is no arrow, so nothing more is added in either
    // direction.
    EXPECT_DOUBLE_EQ(tip.tip->GetFrame().size.width, text.width + 4);
    EXPECT_DOUBLE_EQ(tip.tip->GetFrame().size.height, text.height + 4);
    // Below the pixel (900 - 400 points up on the primary screen of scale 1).
    EXPECT_DOUBLE_EQ(tip.tip->GetFrame().origin.y + tip.tip->GetFrame().size.height, 900 - 400 - 1);
    EXPECT_DOUBLE_EQ(tip.tip->GetFrame().origin.x, 500);

    // Drawn: the grey box with its text.
    PGC* gc = PGCCreateBitmapContext(nullptr, int(view->GetFrame().size.width), int(view->GetFrame().size.height), 0);
    ASSERT_NE(gc, nullptr);
    PGCConcatCTM(gc, view->GetDrawingTransform(1));
    view->DisplayRectInContext(view->GetBounds(), gc);
    // Column 1 is inside the margin of 2, where no text is drawn, so the pixel shows the plain
    // background. The mask drops the top byte and compares the three colour bytes.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 1, int(view->GetFrame().size.height) - 2) & 0xFFFFFF, 0xEBEBEBu);
    PGCRelease(gc);
    // This tip is a local of the test, unlike the bubble tip the window hands out, so it is
    // released here, before the window is destroyed.
    tip.Release();
    window.DestroyCommon();
}

TEST_F(LTooltipTest, ToolTipsNameTheKeyOfTheirCommand)
{
    LRecordingWindow window;
    PView* control = Open(window, 300, 600);
    // Both entries have the same key but different commands. With a count of 2 the second entry
    // matches the control's command and its key is added to the text; with a count of 1 only the
    // entry for another command is seen, and the tooltip stays "Save".
    const LKeyToCommandMap map[] = {{LKey(kLKeyCommand | 1), kId + 5}, {LKey(kLKeyCommand | 1), kId}};
    LMacWindow::LToolTip holder;
    window.UpdateTool(holder, kId, "Save", nullptr, map, 2);
    char key[260] = {};
    map[1].key.GetDescription(key);
    EXPECT_EQ(control->GetToolTip(), std::string("Save (") + key + ")");
    window.UpdateTool(holder, kId, "Save", nullptr, map, 1);
    EXPECT_STREQ(control->GetToolTip(), "Save");

    const LMacWindow::ToolListItem items[] = {{kId, "First"}, {kId + 9, "Nobody"}};
    // The second entry has no control in the window and is passed over. The first replaces the
    // tooltip set before, and with no key map nothing is added in brackets.
    window.AddTools(holder, items, 2, nullptr, 0);
    EXPECT_STREQ(control->GetToolTip(), "First");
    window.DestroyCommon();
}

// A tip at an input may comment on what is being typed there, so changing that input's text must
// not take the tip away. A change in a different input, kId + 2, hides it.
TEST_F(LTooltipTest, ATipAtAnInputStaysWhileThatInputChangesAndGoesWhenAnotherDoes)
{
    LRecordingWindow window;
    Open(window, 300, 600);
    window.AddInput(kId + 1, LInputFlags{}, 10, 50, 120);
    window.AddInput(kId + 2, LInputFlags{}, 10, 80, 120);
    LMacWindow::BubbleTip& tip = window.GetBubbleTip();
    window.BubbleTipShow(tip, kId + 1, "Only numbers", 0, nullptr);
    ASSERT_TRUE(tip.tip->IsShown());
    window.SetText(kId + 1, "12");
    EXPECT_TRUE(tip.tip->IsShown());
    window.SetText(kId + 2, "34");
    EXPECT_FALSE(tip.tip->IsShown());
    window.DestroyCommon();
}
