/*
 * Drives an edit slider, a number field coupled to a track bar, and reads back the field text, the
 * bar position and the commands its host window recorded. Open lets Init put the slider in the
 * place of a placeholder control, whose id then becomes the command that reports changes. Input
 * arrives through setter calls, key events or a bar change triggered by hand. Each test destroys
 * the slider before the host.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/widgets/LEditSlider.h"
#include "mac/controls/LInputUpDown.h"
#include "mac/controls/LTooltip.h"
#include "mac/controls/LValueControls.h"
#include "platform/windows/PKeyboard.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kPlaceholder = 50;
constexpr unsigned kTab = 48;

class LEditSliderTest : public LMacWindowFixture {
protected:
    // Clears the command record last, after Init and the pending events, because the tests compare
    // it with exact lists.
    void Open(LRecordingWindow& host, LEditSlider& slider)
    {
        host.CreateCocoaWindow(640, 480, kTitled, false, nullptr);
        host.InitCommon(kLCocoaDialogCenterNone, true);
        host.GetCocoaWindow()->MakeKeyAndOrderFront();
        host.AddEditSlider(kPlaceholder, 10, 20, 300);
        host.AddInput(60, LInputFlags{}, 10, 100, 100);
        slider.Init(host, kPlaceholder);
        Drain();
        host.commands.clear();
    }
    // Offers the press as a key equivalent first and hands it to KeyDown only if it was not taken,
    // so a shortcut key isn't typed as well.
    static void Key(LMacWindow& window, unsigned keyCode, const char* chars)
    {
        PWindow* w = window.GetCocoaWindow();
        PRef<PEvent> event =
            PRef<PEvent>::Adopt(new PKeyEvent(PEventType::KeyDown, w, keyCode, 0, chars, chars, false));
        if (!w->PerformKeyEquivalent(event.Get()))
            w->KeyDown(event.Get());
    }
    // Replaces the number by typing it.
    static void Type(LEditSlider& slider, const char* text)
    {
        // Editing begins before the keys arrive. Each character is a press of its own, so typing
        // 250 takes the slider through 2, 25 and 250, and the first of these is below a minimum of
        // 10.
        Field(slider)->GetTextField()->BeginEditing();
        Field(slider)->GetTextField()->SetText("");
        for (const char* p = text; *p; ++p) {
            const char one[2] = {*p, 0};
            Key(slider, 0, one);
        }
    }
    static LCocoaInputUpDownImpl* Field(LEditSlider& slider)
    {
        return slider.GetInputUpDownImpl(LEditSlider::kNumberId);
    }
    static std::string Text(LEditSlider& slider) { return Field(slider)->GetTextField()->GetText(); }
    // The compared text contains the limits, so this fits a slider from 10 to 400. Before a tip
    // exists it yields false.
    static bool TipShows(LEditSlider& slider)
    {
        LMacWindow::BubbleTip& tip = slider.GetBubbleTip();
        return tip.tip && tip.tip->IsShown() && std::string(tip.tip->GetText()) == "Please enter values from 10 to 400.";
    }
};

} // namespace

TEST_F(LEditSliderTest, TakesThePlaceholdersPlaceAndLaysOutFieldAndBar)
{
    LRecordingWindow host;
    LEditSlider slider(10, 400);
    Open(host, slider);
    EXPECT_EQ(host.GetControlHandle(kPlaceholder), nullptr);
    EXPECT_EQ(slider.GetChangeCommand(), kPlaceholder);
    EXPECT_EQ(slider.GetParent(), &host);
    const PRect frame = slider.GetRootView()->GetFrame();
    EXPECT_DOUBLE_EQ(frame.origin.x, 10);
    EXPECT_DOUBLE_EQ(frame.origin.y, 20);
    EXPECT_DOUBLE_EQ(frame.size.width, 300);
    EXPECT_DOUBLE_EQ(frame.size.height, 25);

    // The field is twelve character widths wide, rounded to the nearest pixel. With margins and a
    // gap of 5 each, the bar starts at 5 + c + 5 and gets 300 - (c + 10) - 5.
    const int c = int(slider.GetCharWidthPixels() * 12 + 0.5f);
    int x, y, w, h;
    slider.GetControlPixels(LEditSlider::kNumberId, x, y, w, h);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(w, c);
    slider.GetControlPixels(LEditSlider::kTrackBarId, x, y, w, h);
    EXPECT_EQ(x, c + 10);
    EXPECT_EQ(w, 300 - c - 15);
    int minimum = 0, maximum = 0;
    slider.UDGetRange(LEditSlider::kNumberId, minimum, maximum);
    EXPECT_EQ(minimum, 10);
    EXPECT_EQ(maximum, 400);
    EXPECT_DOUBLE_EQ(Field(slider)->GetStep(), 12);

    // Help goes to the dialog.
    slider.Command(kCmHelp, 0);
    EXPECT_EQ(host.commands, std::vector<int>{kCmHelp});
    slider.Destroy();
    host.DestroyCommon();
}

TEST_F(LEditSliderTest, SettingAValueMovesTheBarAndReportsOnce)
{
    LRecordingWindow host;
    LEditSlider slider(10, 400);
    Open(host, slider);
    // The bar runs from 0 to 100: (72 - 10) * 100 / 390 is 15.9, and 16 shows that the position is
    // rounded, not cut.
    slider.SetValue(72);
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kTrackBarId), 16);
    EXPECT_EQ(Text(slider), "72");
    EXPECT_EQ(slider.GetValue(), 72);
    // One entry, although field and bar both changed: the bar moved by code must not report again.
    EXPECT_EQ(host.commands, std::vector<int>{kPlaceholder});

    host.commands.clear();
    slider.SetValueNoNotify(400);
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kTrackBarId), 100);
    EXPECT_TRUE(host.commands.empty());

    // The bar moved by the user: the number follows, truncated.
    auto* bar = dynamic_cast<LCocoaTrackBarImpl*>(slider.GetControlHandle(LEditSlider::kTrackBarId));
    ASSERT_NE(bar, nullptr);
    // TrackBarChanged is called by hand in place of a drag. Position 50 stands for 10 + 390 * 50 /
    // 100 = 205.
    bar->SetDoubleValue(50);
    bar->TrackBarChanged();
    EXPECT_EQ(Text(slider), "205");
    EXPECT_EQ(host.commands, std::vector<int>{kPlaceholder});
    slider.Destroy();
    host.DestroyCommon();
}

TEST_F(LEditSliderTest, TypedValuesOutsideTheRangeAreExplainedAndSnapWhenLeft)
{
    LRecordingWindow host;
    LEditSlider slider(10, 400);
    Open(host, slider);
    slider.SetValueNoNotify(100);

    Type(slider, "-5");
    EXPECT_FALSE(slider.IsValueValid());
    EXPECT_TRUE(TipShows(slider));
    EXPECT_EQ(slider.GetBubbleTip().control, Field(slider)->GetTextField());
    // The bar follows the clamped value, and every change is reported.
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kTrackBarId), 0);
    EXPECT_FALSE(host.commands.empty());

    Type(slider, "250");
    EXPECT_TRUE(slider.IsValueValid());
    EXPECT_FALSE(slider.GetBubbleTip().tip->IsShown());
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kTrackBarId), 62);

    // An empty field is invalid; the bar goes to the clamped value.
    Field(slider)->GetTextField()->SetText("");
    // The text was set by code, so the test sends the change command itself to make the slider
    // look at the field again.
    slider.Command(LEditSlider::kCmNumberChanged, 0);
    EXPECT_FALSE(slider.IsValueValid());
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kTrackBarId), 0);

    Type(slider, "999");
    EXPECT_TRUE(TipShows(slider));
    // GetValue already gives the clamped number; the field takes it over when Tab leaves it.
    EXPECT_EQ(slider.GetValue(), 400);
    Key(slider, kTab, "\t");
    EXPECT_EQ(Text(slider), "400");
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kTrackBarId), 100);
    slider.Destroy();
    host.DestroyCommon();
}

TEST_F(LEditSliderTest, AMinusSignIsValidOnlyWithANegativeMinimum)
{
    // A lone or doubled minus is no number, and -11 is below the minimum. With a minimum of 0 the
    // sign itself is refused, so -0 fails although its value would be in range.
    struct Case {
        int minimum;
        const char* text;
        bool valid;
    } cases[] = {
        {-10, "-5", true}, {-10, "-11", false}, {-10, "-", false}, {-10, "--5", false},
        {0, "-0", false},  {0, "0", true},      {0, "5a", false},  {0, "+5", false},
    };
    for (const Case& c : cases) {
        LRecordingWindow host;
        LEditSlider slider(c.minimum, 10);
        Open(host, slider);
        Field(slider)->GetTextField()->SetText(c.text);
        EXPECT_EQ(slider.IsValueValid(), c.valid) << c.minimum << " " << c.text;
        slider.Destroy();
        host.DestroyCommon();
    }
}

TEST_F(LEditSliderTest, AnEmptyRangeKeepsTheBarAtItsStart)
{
    LRecordingWindow host;
    // The range has no width, so a position can't be found by dividing by maximum minus minimum;
    // the bar must still stand at 0.
    LEditSlider slider(5, 5);
    Open(host, slider);
    slider.SetValue(5);
    EXPECT_EQ(slider.TBGetPosition(LEditSlider::kTrackBarId), 0);
    EXPECT_DOUBLE_EQ(Field(slider)->GetStep(), 1);
    slider.Destroy();
    host.DestroyCommon();
}
