/*
 * Drives track bars, scroll bars, the volume slider and the progress bar through a recording
 * window, and checks positions, layout, drawn pixels and reported commands. A test opens a window,
 * adds a control by id, fetches the object behind it with GetControlHandle, and then acts through
 * the window's id-based calls or through mouse events sent to the platform window. The recording
 * window collects command ids in commands, so tests clear that list before the step they measure.
 * Open sets the character cell before a control is added, because a track bar's height is worked
 * out from it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/core/LFile.h"

#include "mac/controls/LControls.h"
#include "mac/controls/LValueControls.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kBar = 10;
constexpr int kOther = 11;

// Opens windows with a known cell size and turns view coordinates into window events, so tests can
// aim at a knob without knowing where its control lies. The windows are locals of the tests, not
// members, so each is destroyed at the end of its own scope, before the fixture is torn down.
class LValueControlsTest : public LMacWindowFixture {
protected:
    // The platform window has to exist before it can be moved, so CreateCocoaWindow comes first.
    // Controls are added by the caller afterwards, when the cell is already in place.
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(600, 400, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        // A 17-pixel cell: track bars 22 high.
        window.SetCharacterCell(8, 17, 8, 17);
    }
    // A mouse event at a point of the view (its own coordinates).
    void Send(LMacWindow& window, PView* view, PEventType type, double x, double y)
    {
        PWindow* w = window.GetCocoaWindow();
        // A null target view means the window's own coordinates, which is what the event carries.
        // The view serves only this conversion: the event goes to the window, so a drag may name a
        // point far outside the view and still reach the control that took the press.
        const PPoint at = view->ConvertPointToView(PPointMake(x, y), nullptr);
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, w, at));
        w->SendMouseEvent(event.Get());
    }
    // The caller owns the returned context and must give it back with PGCRelease once its pixels
    // have been read.
    static PGC* Draw(LMacWindow& window) { return DrawContent(window); }
    // The centre of the track bar's knob, in its coordinates.
    static PPoint KnobCentre(LCocoaTrackBarImpl* bar)
    {
        // The knob moves with the value, so the result holds only for the value at the time of the
        // call. Tests take it once at the minimum and add offsets to it.
        const PRect k = bar->GetKnobRect();
        return PPointMake(k.origin.x + k.size.width / 2, k.origin.y + k.size.height / 2);
    }
};

// Counts the zoom slider's changes as the status bar would take them.
class StatusTarget : public PObject, public LTrackBarStatusTarget {
public:
    // Reads the value during the call, so seen holds what the bar showed at each report, not what
    // it shows at the end of the test.
    void OnTrackBarValueChanged(LCocoaTrackBarImpl* bar) override { seen.push_back(bar->GetIntValue()); }
    std::vector<int> seen;
};

} // namespace

// While the bar is taller than wide, a position is stored mirrored, as minimum + maximum -
// position, and mirrored again when read. With 0 to 100, position 30 is stored as 70 and reads
// back as 30. The choice follows the frame's present shape, so a resize alone changes what an
// unchanged value reads as.
TEST_F(LValueControlsTest, TrackBarPositionsCountFromTheMaximumWhileTallerThanWide)
{
    LRecordingWindow window;
    Open(window);
    window.AddHTrackBar(kBar);
    auto* bar = dynamic_cast<LCocoaTrackBarImpl*>(window.GetControlHandle(kBar));
    ASSERT_NE(bar, nullptr);
    // Added without a rectangle, the bar waits above the window until it is given a frame.
    EXPECT_EQ(bar->GetFrame().origin.y, -300);
    EXPECT_EQ(bar->GetNumberOfTickMarks(), 10);
    EXPECT_FALSE(bar->GetShowToolTip());

    // The platform's range 0 .. 1 until one is set.
    window.TBSetPosition(kBar, 30);
    EXPECT_EQ(window.TBGetPosition(kBar), 1);

    window.TBInit(kBar, 0, 100);
    window.TBSetPosition(kBar, 30);
    EXPECT_EQ(window.TBGetPosition(kBar), 30);
    // 22 wide and 200 high turns the bar upright without touching the stored 30, which now reads
    // as 0 + 100 - 30 = 70.
    window.MoveControlPixels(kBar, 10, 10, 22, 200);
    EXPECT_EQ(window.TBGetPosition(kBar), 70);
    window.TBSetPosition(kBar, 30);
    EXPECT_EQ(bar->GetDoubleValue(), 70);
    EXPECT_EQ(window.TBGetPosition(kBar), 30);
    // Its minimum lies at the bottom: 70 is 30 % of the travel down.
    EXPECT_NEAR(bar->GetKnobRect().origin.y, (200 - 18) * 0.3, 1e-9);

    // Values outside the range stay at its ends; the position is cut.
    window.MoveControlPixels(kBar, 10, 10, 200, 22);
    // The bar is wide again, so positions are stored as they are: 400 is held at 50. The fraction
    // of -7.9 is dropped towards zero and gives -7, where rounding down would give -8.
    window.TBSetRange(kBar, -50, 50);
    window.TBSetPosition(kBar, 400);
    EXPECT_EQ(window.TBGetPosition(kBar), 50);
    bar->SetDoubleValue(-7.9);
    EXPECT_EQ(window.TBGetPosition(kBar), -7);

    // A range at int's ends mirrors without overflow.
    window.MoveControlPixels(kBar, 10, 10, 22, 200);
    window.TBSetRange(kBar, INT_MIN, INT_MAX);
    // Mirrored, INT_MAX is stored as INT_MIN. Reading it back by way of maximum - value passes
    // through 4294967295, which does not fit an int, so the sum needs a wider type.
    window.TBSetPosition(kBar, INT_MAX);
    EXPECT_EQ(window.TBGetPosition(kBar), INT_MAX);
}

TEST_F(LValueControlsTest, TrackBarAtARectangleIsAsHighAsTheCellAndTakesItsRange)
{
    LRecordingWindow window;
    Open(window);
    // The numbers after the flags are x, y, width, minimum and maximum. No height is passed,
    // because it comes from the cell.
    window.AddHTrackBar(kBar, LTrackBarFlags{1}, 20, 30, 150, 5, 25);
    auto* bar = dynamic_cast<LCocoaTrackBarImpl*>(window.GetControlHandle(kBar));
    ASSERT_NE(bar, nullptr);
    // A 17-pixel cell: 17 x 1.29 + 0.5 = 22.43.
    EXPECT_EQ(bar->GetFrame().origin.x, 20);
    EXPECT_EQ(bar->GetFrame().origin.y, 30);
    EXPECT_EQ(bar->GetFrame().size.width, 150);
    EXPECT_EQ(bar->GetFrame().size.height, 22);
    EXPECT_EQ(bar->GetMinValue(), 5);
    EXPECT_EQ(bar->GetMaxValue(), 25);
    EXPECT_TRUE(bar->GetShowToolTip());
    // Only the value 1 turns the tip on.
    window.AddHTrackBar(kOther, LTrackBarFlags{2});
    EXPECT_FALSE(dynamic_cast<LCocoaTrackBarImpl*>(window.GetControlHandle(kOther))->GetShowToolTip());
}

TEST_F(LValueControlsTest, TrackBarAtARectangleTakesPixelsAlignedToThem)
{
    // At scale 2 the pixels are halved, to whole pixels.
    Uninstall();
    // The fixture starts with a platform already installed, so that one has to go before another
    // scale can be put in, and both steps must precede the first window.
    Install(2);
    LRecordingWindow doubled;
    Open(doubled);
    // The first pair is the cell in pixels, the second the same cell in points: 8 x 34 pixels at
    // scale 2 are 4 x 17 points.
    doubled.SetCharacterCell(8, 34, 4, 17);
    doubled.AddHTrackBar(kBar, LTrackBarFlags{}, 21, 30, 151, 0, 10);
    const PRect frame = doubled.GetControlHandle(kBar)->GetFrame();
    // 21 pixels are 10.5 points. Half a point is a whole pixel at scale 2, so the frame must not
    // be rounded to whole points.
    EXPECT_EQ(frame.origin.x, 10.5);
    EXPECT_EQ(frame.origin.y, 15);
    EXPECT_EQ(frame.size.width, 75.5);
    EXPECT_EQ(frame.size.height, 22); // 34 x 1.29 + 0.5 = 44.36 pixels
}

// Each call looks its control up by id and must also check the kind. Both bars get a position of
// 40 first, so a call that got through to the wrong kind would show in the readings at the end.
TEST_F(LValueControlsTest, OperationsOnAnIdOfAnotherKindDoNothing)
{
    LRecordingWindow window;
    Open(window);
    window.AddHScrollBar(kBar);
    window.AddHTrackBar(kOther);
    window.SBInit(kBar, 0, 100);
    window.SBSetThumb(kBar, 20);
    window.SBSetPosition(kBar, 40);
    window.TBInit(kOther, 0, 100);
    window.TBSetPosition(kOther, 40);
    // Only the progress calls use the loop's id, as no progress bar exists at all; the others
    // always name the bar of the wrong kind.
    for (int id : {kBar, kOther, 99}) {
        SCOPED_TRACE(id);
        window.TBSetRange(kBar, 0, 10);
        window.TBSetPosition(kBar, 3);
        window.HandleHTBChange(kBar, 1);
        window.SBSetRange(kOther, 0, 10);
        window.SBSetThumb(kOther, 5);
        window.SBSetPosition(kOther, 3);
        window.HandleHSBChange(kOther, 1);
        window.PBSetProgress(id, 0.5);
        window.PBSetProgressIndeterminateOn(id);
    }
    // A reading from the wrong kind or from an unknown id is 0, while both bars still hold their
    // 40.
    EXPECT_EQ(window.TBGetPosition(kBar), 0);
    EXPECT_EQ(window.SBGetPosition(kOther), 0);
    EXPECT_EQ(window.TBGetPosition(99), 0);
    EXPECT_EQ(window.SBGetPosition(99), 0);
    EXPECT_EQ(window.SBGetPosition(kBar), 40);
    EXPECT_EQ(window.TBGetPosition(kOther), 40);
}

// The stored fraction is (position - minimum) / (maximum - minimum - thumb), and reading turns it
// round. For 10 to 110 with a thumb of 20, position 50 gives 40 / 80 = 0.5. Position 100 of 0 to
// 100 gives 100 / 80 = 1.25, which is kept above 1 so that it still reads back as 100.
TEST_F(LValueControlsTest, ScrollBarPositionsMapOntoTheFractionLessTheThumb)
{
    struct Case {
        int minimum, maximum, thumb, set;
        double fraction;
        int get;
    };
    // The last two rows span all of int: the distance 4294967295 needs more than 32 bits, and
    // position 0 lies 2147483648 above the minimum.
    const Case cases[] = {
        {0, 100, 20, 40, 0.5, 40},
        {0, 100, 20, 150, 1.25, 100},  // clamped to the maximum, past the end
        {0, 100, 20, -10, 0, 0},       // clamped to the minimum
        {10, 110, 20, 50, 0.5, 50},
        {0, 20, 20, 5, 0, 0},          // no span: nothing moves
        {INT_MIN, INT_MAX, 0, INT_MAX, 1, INT_MAX},
        {INT_MIN, INT_MAX, 0, 0, 2147483648.0 / 4294967295.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum) + " set " + std::to_string(c.set));
        LRecordingWindow window;
        Open(window);
        window.AddVScrollBar(kBar);
        auto* bar = dynamic_cast<LCocoaScrollBarImpl*>(window.GetControlHandle(kBar));
        ASSERT_NE(bar, nullptr);
        // Range, thumb, position, in this order: the thumb is measured against the range, and the
        // position's fraction needs both.
        window.SBInit(kBar, c.minimum, c.maximum);
        window.SBSetThumb(kBar, c.thumb);
        window.SBSetPosition(kBar, c.set);
        EXPECT_DOUBLE_EQ(bar->GetDoubleValue(), c.fraction);
        EXPECT_EQ(window.SBGetPosition(kBar), c.get);
    }
    LRecordingWindow window;
    Open(window);
    window.AddHScrollBar(kBar);
    auto* bar = dynamic_cast<LCocoaScrollBarImpl*>(window.GetControlHandle(kBar));
    EXPECT_EQ(bar->GetFrame().size.height, 15);
    EXPECT_EQ(bar->GetScrollerStyle(), kLScrollerStyleLegacy);
    EXPECT_EQ(bar->GetKnobProportion(), 0);
    // The thumb waits for a range before it sizes the knob.
    window.SBSetThumb(kBar, 20);
    EXPECT_EQ(bar->GetKnobProportion(), 0);
    window.SBInit(kBar, 0, 100);
    // The earlier thumb was not remembered, so it is set again now that there is a range: 20 of
    // 100 is 0.2.
    window.SBSetThumb(kBar, 20);
    EXPECT_DOUBLE_EQ(bar->GetKnobProportion(), 0.2);
}

TEST_F(LValueControlsTest, ScrollBarThicknessIsTheSameBothWaysInPixels)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // Each pass replaces the installed platform. The window below is local to the pass, so it
        // is gone before the next Uninstall.
        Uninstall();
        Install(scale);
        LRecordingWindow window;
        Open(window);
        EXPECT_EQ(window.GetScrollBarWidthPixels(), int(15 * scale));
        EXPECT_EQ(window.GetScrollBarHeightPixels(), window.GetScrollBarWidthPixels());
    }
}

// Walks one drag through its whole course. A press reports a change even when the value stays the
// same, a drag reports only when the value differs from the last one, and the release sends the
// end command last.
TEST_F(LValueControlsTest, DraggingATrackBarReportsPressChangesAndRelease)
{
    std::vector<std::string> log;
    LRecordingWindow window(&log);
    Open(window);
    window.AddHTrackBar(kBar, LTrackBarFlags{}, 20, 30, 218, 0, 100);
    window.HandleHTBChange(kBar, 500);
    window.HandleHTBEnd(kBar, 501);
    auto* bar = dynamic_cast<LCocoaTrackBarImpl*>(window.GetControlHandle(kBar));
    const PPoint knob = KnobCentre(bar);
    // Opening the window may leave work queued. It is run and its traces cleared here, so the log
    // below starts with the press.
    Drain();
    log.clear();
    window.commands.clear();

    Send(window, bar, PEventType::LeftMouseDown, knob.x, knob.y);
    // The start has no command registered: only EnableControls runs, then
    // once more after the change's command.
    EXPECT_EQ(window.commands, std::vector<int>{500});
    EXPECT_EQ(log, (std::vector<std::string>{"EnableControls", "EnableControls"}));
    EXPECT_EQ(window.TBGetPosition(kBar), 0);
    // 200 points of travel for 100 steps: 50 points is 25.
    Send(window, bar, PEventType::LeftMouseDragged, knob.x + 50, knob.y + 40);
    EXPECT_EQ(window.TBGetPosition(kBar), 25);
    // The same x as before gives the same 25, so this drag sends no command. The press, 25 and 100
    // make the three 500s below.
    Send(window, bar, PEventType::LeftMouseDragged, knob.x + 50, knob.y);
    Send(window, bar, PEventType::LeftMouseDragged, knob.x + 1000, knob.y);
    EXPECT_EQ(window.TBGetPosition(kBar), 100);
    Send(window, bar, PEventType::LeftMouseUp, knob.x + 1000, knob.y);
    // No change without a move; the release comes last.
    EXPECT_EQ(window.commands, (std::vector<int>{500, 500, 500, 501}));

    // A press on the track brings the knob's centre under the pointer.
    window.commands.clear();
    // The offset counts from the knob's place at 0, although the knob now stands at 100: 100 of
    // 200 points is 50.
    Send(window, bar, PEventType::LeftMouseDown, knob.x + 100, knob.y);
    Send(window, bar, PEventType::LeftMouseUp, knob.x + 100, knob.y);
    EXPECT_EQ(window.TBGetPosition(kBar), 50);
    EXPECT_EQ(window.commands, (std::vector<int>{500, 501}));

    // Disabled: nothing at all.
    window.EnableControl(kBar, false);
    window.commands.clear();
    // Counted apart from the commands, because a drag's start brings the controls up to date
    // without sending any command. The press below would also move the value from 50 to 0 if it
    // were taken.
    const int enables = window.enableCount;
    Send(window, bar, PEventType::LeftMouseDown, knob.x, knob.y);
    Send(window, bar, PEventType::LeftMouseDragged, knob.x + 20, knob.y);
    Send(window, bar, PEventType::LeftMouseUp, knob.x + 20, knob.y);
    EXPECT_TRUE(window.commands.empty());
    EXPECT_EQ(window.enableCount, enables);
    EXPECT_EQ(window.TBGetPosition(kBar), 50);
    Drain();
}

// The tip object exists with or without the flag, but it has no window until it is first shown.
// Tracking goes on either way, so the flag decides about the tip alone.
TEST_F(LValueControlsTest, TheValueTipFollowsTheKnobWhileDraggedAndOnlyWithTheFlag)
{
    for (uint8_t flag : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(flag));
        LRecordingWindow window;
        Open(window);
        window.AddHTrackBar(kBar, LTrackBarFlags{flag}, 20, 30, 218, 0, 100);
        auto* bar = dynamic_cast<LCocoaTrackBarImpl*>(window.GetControlHandle(kBar));
        LSliderValueTip* tip = bar->GetCell().GetValueTip();
        const PPoint knob = KnobCentre(bar);
        Send(window, bar, PEventType::LeftMouseDown, knob.x, knob.y);
        // 84 of the 200 points of travel give 42, the text expected in the tip.
        Send(window, bar, PEventType::LeftMouseDragged, knob.x + 84, knob.y);
        if (flag == 1) {
            ASSERT_TRUE(tip->IsShown());
            EXPECT_STREQ(tip->GetText(), "42");
            EXPECT_EQ(tip->GetWindow()->GetParentWindow(), window.GetCocoaWindow());
            // Centred under the knob, on the screen.
            const PRect k = bar->GetKnobRect();
            const PRect onScreen =
                window.GetCocoaWindow()->ConvertRectToScreen(bar->ConvertRectToView(k, nullptr));
            const PRect frame = tip->GetWindow()->GetFrame();
            EXPECT_NEAR(frame.origin.x + frame.size.width / 2, onScreen.origin.x + onScreen.size.width / 2, 0.001);
            // The tip's top edge, its origin plus its height, meets the knob's origin.y, so the
            // tip hangs directly below without covering the knob.
            EXPECT_NEAR(frame.origin.y + frame.size.height, onScreen.origin.y, 0.001);
            EXPECT_EQ(bar->GetCell().GetKnobBounds().origin.x, k.origin.x);
        } else {
            EXPECT_FALSE(tip->IsShown());
            EXPECT_EQ(tip->GetWindow(), nullptr);
        }
        EXPECT_TRUE(bar->GetCell().IsTracking());
        Send(window, bar, PEventType::LeftMouseUp, knob.x + 84, knob.y);
        EXPECT_FALSE(tip->IsShown());
        EXPECT_FALSE(bar->GetCell().IsTracking());
        // With the flag, the window outlives the release for the next drag but no longer has a
        // parent; without it there is none to ask.
        if (tip->GetWindow()) {
            EXPECT_EQ(tip->GetWindow()->GetParentWindow(), nullptr);
        }
        Drain();
    }
}

TEST_F(LValueControlsTest, TheZoomSliderOfAStatusBarReportsToTheStatusBar)
{
    LRecordingWindow window;
    Open(window);
    PRef<StatusTarget> status = PRef<StatusTarget>::Adopt(new StatusTarget);
    window.AddHTrackBar(kLStatusBarZoomSliderId, LTrackBarFlags{}, 20, 30, 218, 0, 100);
    window.AddHTrackBar(kBar, LTrackBarFlags{}, 20, 80, 218, 0, 100);
    window.HandleHTBChange(kLStatusBarZoomSliderId, 500);
    window.HandleHTBChange(kBar, 600);
    auto* zoom = dynamic_cast<LCocoaTrackBarImpl*>(window.GetControlHandle(kLStatusBarZoomSliderId));
    auto* other = dynamic_cast<LCocoaTrackBarImpl*>(window.GetControlHandle(kBar));
    // Without a status bar the zoom slider is a plain track bar.
    zoom->TrackBarChanged();
    EXPECT_EQ(window.commands, std::vector<int>{500});
    // The status bar is found through this association on the root view at the time of each
    // change, so setting it after the slider was added is enough.
    window.GetRootView()->SetAssociatedObject(kAssociatedStatusBarKey, status.Get());
    window.commands.clear();
    window.TBSetPosition(kLStatusBarZoomSliderId, 60);
    zoom->TrackBarChanged();
    other->TrackBarChanged();
    // The status bar takes the zoom slider's change in place of command 500, while the other bar
    // still sends its 600. Setting the position did not report by itself, or 60 would be here
    // twice.
    EXPECT_EQ(status->seen, std::vector<int>{60});
    EXPECT_EQ(window.commands, std::vector<int>{600});
    // status is declared after window and so is released first; the association is taken off while
    // both still exist.
    window.GetRootView()->RemoveAssociatedValue(kAssociatedStatusBarKey);
}

// Knob drags and page presses both end in the same change command, sent once for each real move.
// By hand the bar goes no further than maximum - thumb, here 80, whereas SBSetPosition accepts
// positions up to the maximum.
TEST_F(LValueControlsTest, ScrollBarMovesByItsKnobAndByPagesAndReportsEachMove)
{
    LRecordingWindow window;
    Open(window);
    window.AddHScrollBar(kBar);
    window.HandleHSBChange(kBar, 700);
    auto* bar = dynamic_cast<LCocoaScrollBarImpl*>(window.GetControlHandle(kBar));
    bar->SetFrame(PRectMake(0, 100, 300, 15));
    window.SBInit(kBar, 0, 100);
    window.SBSetThumb(kBar, 20);
    window.SBSetPosition(kBar, 0);
    // The knob is 60 points of 300; 240 points of travel for 80 steps.
    EXPECT_EQ(bar->GetKnobRect().size.width, 60);
    Send(window, bar, PEventType::LeftMouseDown, 10, 7);
    EXPECT_EQ(bar->GetHitPart(), PScrollerKnob);
    // 240 points for 80 steps are 3 points a step, so 60 points move it by 20. The y outside the
    // bar does not matter.
    Send(window, bar, PEventType::LeftMouseDragged, 10 + 60, 30);
    EXPECT_EQ(window.SBGetPosition(kBar), 20);
    Send(window, bar, PEventType::LeftMouseDragged, 10 + 60, 0);
    Send(window, bar, PEventType::LeftMouseUp, 10 + 60, 0);
    EXPECT_EQ(window.commands, std::vector<int>{700});
    // A press past the knob: a page of what the knob shows.
    Send(window, bar, PEventType::LeftMouseDown, 290, 7);
    Send(window, bar, PEventType::LeftMouseUp, 290, 7);
    EXPECT_EQ(bar->GetHitPart(), PScrollerIncrementPage);
    EXPECT_EQ(window.SBGetPosition(kBar), 40);
    // From 40 the presses go to 60 and 80. By the third the knob covers x 240 to 300, so the press
    // at 290 lands on the knob and moves nothing.
    for (int i = 0; i < 3; ++i) {
        Send(window, bar, PEventType::LeftMouseDown, 290, 7);
        Send(window, bar, PEventType::LeftMouseUp, 290, 7);
    }
    // Stopped at the end: no more moves, no more commands.
    EXPECT_EQ(window.SBGetPosition(kBar), 80);
    EXPECT_EQ(window.commands, (std::vector<int>{700, 700, 700, 700}));
    Send(window, bar, PEventType::LeftMouseDown, 5, 7);
    EXPECT_EQ(bar->GetHitPart(), PScrollerDecrementPage);
    EXPECT_EQ(window.SBGetPosition(kBar), 60);
    Send(window, bar, PEventType::LeftMouseUp, 5, 7);
    Drain();
}

// The control is created empty, and binding a record to it builds the icons and the slider. Until
// then setting a level has no effect and the level reads 0.
TEST_F(LValueControlsTest, VolumeSliderLaysOutItsIconsAndReportsWithItsOwnId)
{
    LRecordingWindow window;
    Open(window);
    window.AddVolumeSlider(kBar);
    auto* volume = dynamic_cast<LCocoaVolumeSliderImpl*>(window.GetControlHandle(kBar));
    ASSERT_NE(volume, nullptr);
    // Empty until bound.
    EXPECT_FALSE(volume->IsInitialised());
    EXPECT_EQ(volume->MinimumWidthPoints(), 0);
    volume->SetLevel(40);
    EXPECT_EQ(volume->GetLevel(), 0);
    EXPECT_TRUE(volume->GetSubviews().empty());

    // From a view inside the window: the record finds the window itself.
    LVolumeSlider record;
    record.InitOnTaskBar(volume, kBar);
    ASSERT_EQ(record.window, &window);
    EXPECT_EQ(record.view, volume);
    ASSERT_TRUE(volume->IsInitialised());
    // Two icons of 23 points, with no room counted for the slider.
    EXPECT_EQ(volume->MinimumWidthPoints(), 46);
    // No resources here: the icons stay empty, the layout does not change.
    EXPECT_EQ(volume->GetMinimumIconView()->GetImage(), nullptr);

    struct Case {
        double width, slider, maxIcon;
    };
    // The slider starts at 28 and gets what is left after the right icon: 300 - 28 - 23 = 249. It
    // never goes below 0, and the right icon follows its end at 28 + 249 = 277. At width 40 the
    // slider is 0 wide and the icon stays at 28, reaching past the frame.
    const Case cases[] = {{300, 249, 277}, {500, 449, 477}, {40, 0, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        volume->SetFrame(PRectMake(10, 50, c.width, 30));
        const PRect slider = volume->GetSlider()->GetFrame();
        EXPECT_EQ(volume->GetMinimumIconView()->GetFrame().origin.x, 0);
        EXPECT_EQ(slider.origin.x, 28);
        EXPECT_EQ(slider.size.width, c.slider);
        EXPECT_EQ(slider.size.height, 23);
        EXPECT_EQ(volume->GetMaximumIconView()->GetFrame().origin.x, c.maxIcon);
        EXPECT_EQ(volume->GetMaximumIconView()->GetFrame().size.width, 23);
    }
    volume->SetFrame(PRectMake(10, 50, 300, 30));
    EXPECT_EQ(volume->GetMinLevel(), 0);
    EXPECT_EQ(volume->GetMaxLevel(), 100);
    EXPECT_EQ(volume->GetSlider()->GetNumberOfTickMarks(), 0);
    volume->SetLevel(40);
    EXPECT_EQ(volume->GetLevel(), 40);
    // Lowering the maximum below the level of 40 pulls the level down with it.
    volume->SetMaxLevel(30);
    EXPECT_EQ(volume->GetLevel(), 30);

    // A click on the slider reports the volume slider's id.
    LCocoaTrackBarImpl* slider = volume->GetSlider();
    Send(window, slider, PEventType::LeftMouseDown, 5, 11);
    Send(window, slider, PEventType::LeftMouseUp, 5, 11);
    // No change command was registered, so the control's own id serves as the command. The release
    // adds nothing.
    EXPECT_EQ(window.commands, std::vector<int>{kBar});
    EXPECT_EQ(volume->GetLevel(), 0);

    volume->SetEnabled(false);
    EXPECT_FALSE(slider->IsEnabled());
    EXPECT_FALSE(volume->GetMaximumIconView()->IsEnabled());
    // A record of a window without such a control keeps only the window.
    LVolumeSlider none;
    none.Init(window, 99, false);
    EXPECT_EQ(none.window, &window);
    EXPECT_EQ(none.view, nullptr);
    LVolumeSlider outside;
    PRef<PView> loose = PRef<PView>::Adopt(new PView);
    // A view that is in no window leads to none, so the record's window stays null.
    outside.InitOnTaskBar(loose.Get(), kBar);
    EXPECT_EQ(outside.window, nullptr);
    Drain();
}

TEST_F(LValueControlsTest, ProgressBarFillsItsFractionAndAnimatesWhileIndeterminate)
{
    LRecordingWindow window;
    Open(window);
    window.AddProgressBar(kBar);
    auto* bar = dynamic_cast<LCocoaProgressBarImpl*>(window.GetControlHandle(kBar));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetDoubleValue(), 0);
    EXPECT_FALSE(bar->IsIndeterminate());
    bar->SetFrame(PRectMake(0, 0, 200, 30));
    // Progress is passed as a fraction but kept as a percentage: 0.25 becomes 25, and 7 further
    // down is held at 100. On a bar 200 wide, 25 % ends at x 50, between the pixels read at 48 and
    // 52.
    window.PBSetProgress(kBar, 0.25);
    EXPECT_EQ(bar->GetDoubleValue(), 25);
    PGC* gc = Draw(window);
    // The bar's middle row: filled to x 50, the track after it.
    const uint32_t filled = PGCBitmapContextGetPixel(gc, 25, 15);
    const uint32_t track = PGCBitmapContextGetPixel(gc, 100, 15);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 48, 15), filled);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 52, 15), track);
    EXPECT_NE(filled, track);
    PGCRelease(gc);
    window.PBSetProgress(kBar, 7);
    EXPECT_EQ(bar->GetDoubleValue(), 100);

    window.PBSetProgressIndeterminateOn(kBar);
    EXPECT_TRUE(bar->IsIndeterminate());
    EXPECT_TRUE(bar->IsAnimating());
    // The animation runs on the loop's clock, which stands still unless advanced: one step and one
    // turn make one phase.
    for (int i = 0; i < 3; ++i) {
        m_clock.Advance(PProgressAnimationStep);
        Loop()->RunOnce(0);
    }
    EXPECT_EQ(bar->GetAnimationPhase(), 3u);
    window.PBSetProgressIndeterminateOff(kBar);
    EXPECT_FALSE(bar->IsAnimating());
    // Time for four more steps passes, yet the phase stays at 3, so switching off stops the
    // animation and keeps its phase.
    m_clock.Advance(PProgressAnimationStep * 4);
    Loop()->RunOnce(0);
    EXPECT_EQ(bar->GetAnimationPhase(), 3u);
}

TEST_F(LValueControlsTest, TrackBarDrawsItsKnobAtItsValueAndNothingOffScreen)
{
    LRecordingWindow window;
    Open(window);
    window.AddHTrackBar(kBar);
    auto* bar = dynamic_cast<LCocoaTrackBarImpl*>(window.GetControlHandle(kBar));
    window.TBInit(kBar, 0, 100);
    window.TBSetPosition(kBar, 50);
    // Drawn only for its effect on the recorded knob bounds; the picture itself is dropped at
    // once.
    PGCRelease(Draw(window));
    // Above the window: nothing drawn, no knob recorded.
    EXPECT_EQ(bar->GetCell().GetKnobBounds().size.width, 0);
    bar->SetFrame(PRectMake(20, 30, 218, 22));
    PGC* gc = Draw(window);
    const PRect knob = bar->GetCell().GetKnobBounds();
    // Half of the 218 - 18 = 200 points of travel.
    EXPECT_EQ(knob.origin.x, 100);
    // The knob's middle is drawn; the track right of it is not the left
    // part's colour.
    const uint32_t background = PGCBitmapContextGetPixel(gc, 5, 5);
    const int y = int(30 + knob.origin.y + knob.size.height / 2);
    EXPECT_NE(PGCBitmapContextGetPixel(gc, int(20 + knob.origin.x + knob.size.width / 2), y), background);
    EXPECT_NE(PGCBitmapContextGetPixel(gc, 20 + 50, y), PGCBitmapContextGetPixel(gc, 20 + 170, y));
    PGCRelease(gc);
}

TEST_F(LValueControlsTest, AWindowGoneWhileTheTipShowsTakesTheTipWithIt)
{
    // Declared outside the inner scope, this reference keeps the tip's window object alive after
    // its owner is gone, so its state can still be read. The drag is never released, so the tip is
    // still showing when the window is destroyed.
    PRef<PWindow> tipWindow;
    {
        LRecordingWindow window;
        Open(window);
        window.AddHTrackBar(kBar, LTrackBarFlags{1}, 20, 30, 218, 0, 100);
        auto* bar = dynamic_cast<LCocoaTrackBarImpl*>(window.GetControlHandle(kBar));
        const PPoint knob = KnobCentre(bar);
        Send(window, bar, PEventType::LeftMouseDown, knob.x, knob.y);
        Send(window, bar, PEventType::LeftMouseDragged, knob.x + 30, knob.y);
        ASSERT_TRUE(bar->GetCell().GetValueTip()->IsShown());
        tipWindow.Set(bar->GetCell().GetValueTip()->GetWindow());
        Drain();
    }
    Drain();
    EXPECT_TRUE(tipWindow->IsClosed());
    EXPECT_FALSE(tipWindow->IsVisible());
    EXPECT_EQ(tipWindow->GetParentWindow(), nullptr);
}

TEST_F(LValueControlsTest, VolumeIconsComeFromTheirNumberedResourcesUpright)
{
    // Only the minimum icon exists: red above blue.
    testsupport::ScratchFolder folder{"LValueControls"};
    ASSERT_FALSE(folder.Path().empty());
    std::filesystem::create_directories(folder.Path() + "/resources/png");
    std::vector<uint32_t> pixels(23 * 23, 0xFF0000FFu);
    // The first 11 of 23 rows become red and the other 12 stay blue, so an icon drawn upside down
    // would swap the two colours read at the end.
    for (int i = 0; i < 23 * 11; ++i)
        pixels[i] = 0xFFFF0000u;
    PImage* image = PImageCreateWithPixels(23, 23, pixels.data(), 23 * 4);
    ASSERT_TRUE(PImageWritePNGFile(image, (folder.Path() + "/resources/png/321.png").c_str()));
    PImageRelease(image);
    // This global names the bundle in which the icons are looked up. It must be set and registered
    // before Init, which loads them.
    std::strcpy(szBundleIdCurrent, "org.duveziz.test.volume");
    ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, folder.Path().c_str()));

    LRecordingWindow window;
    Open(window);
    window.AddVolumeSlider(kBar);
    LVolumeSlider record;
    record.Init(window, kBar, false);
    ASSERT_NE(record.view, nullptr);
    EXPECT_NE(record.view->GetMinimumIconView()->GetImage(), nullptr);
    EXPECT_EQ(record.view->GetMaximumIconView()->GetImage(), nullptr);
    record.view->SetFrame(PRectMake(10, 50, 300, 30));
    EXPECT_EQ(record.view->GetMaximumIconView()->GetFrame().origin.x, 277);
    PGC* gc = Draw(window);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 10 + 11, 50 + 3), 0xFFFF0000u);
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 10 + 11, 50 + 20), 0xFF0000FFu);
    PGCRelease(gc);

    // Unregistering reads the id, so it comes before the id is cleared. Clearing it matters to
    // other tests, which expect to find no icons.
    PBundleUnregister(szBundleIdCurrent);
    szBundleIdCurrent[0] = 0;
    folder.Remove();
    Drain();
}
