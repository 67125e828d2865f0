/*
 * Drives a number field with a stepper through key and mouse events in an open window, then
 * compares its text, its clamped and unclamped values, the stepper and the commands the window
 * recorded. Each test starts with Open, which builds the window with the field and a plain second
 * input, so that the focus has somewhere to go when Tab ends the editing. Input goes through Key,
 * Type, ClickAt and Enter. The window's command list is shared by all steps of a test, so it is
 * cleared before a step whose exact commands matter. Each test closes its window with
 * DestroyCommon at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/controls/LControls.h"
#include "mac/controls/LInputUpDown.h"
#include "mac/controls/LTooltip.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
// Control ids double as the command numbers the window records. The text field inside the up-down
// control answers to the id after its owner's, so 51 has to stay 50 + 1, and no other control may
// take it.
constexpr int kField = 50;
constexpr int kText = 51;
constexpr int kOther = 60;

// Virtual key codes, not characters. They are separate from the control ids above, although the
// numbers can coincide: 51 is also the code of Backspace.
constexpr unsigned kTab = 48;
constexpr unsigned kDown = 125;
constexpr unsigned kUp = 126;

class LInputUpDownTest : public LMacWindowFixture {
protected:
    // Returns the up-down field of a window that is key and has no commands recorded. The window
    // has to exist before the controls are added to it.
    LCocoaInputUpDownImpl* Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 300));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.GetCocoaWindow()->MakeKeyAndOrderFront();
        LCocoaInputUpDownImpl* field = window.AddInputUpDown(kField, LInputFlags{}, 10, 10, 100);
        window.AddInput(kOther, LInputFlags{}, 10, 60, 120);
        // Pending work runs first and the records are cleared after it. The other way round,
        // commands queued by the opening could turn up in a test's expected list.
        Drain();
        window.commands.clear();
        window.enableCount = 0;
        return field;
    }
    // Offers the key as an equivalent first and as an ordinary key only when nobody took it,
    // because || stops at the first true. The result tells whether either way used the key.
    static bool Key(LRecordingWindow& window, unsigned keyCode, const char* chars, uint64_t flags = 0)
    {
        PWindow* w = window.GetCocoaWindow();
        PRef<PEvent> event =
            PRef<PEvent>::Adopt(new PKeyEvent(PEventType::KeyDown, w, keyCode, flags, chars, chars, false));
        return w->PerformKeyEquivalent(event.Get()) || w->KeyDown(event.Get());
    }
    // Sends one key press per character, so each character is a separate edit with its own
    // command. The key code is 0 throughout; the character string alone says what is typed.
    static void Type(LRecordingWindow& window, const char* text)
    {
        for (const char* p = text; *p; ++p) {
            const char one[2] = {*p, 0};
            Key(window, 0, one);
        }
    }
    // Takes the point in the view's own coordinates and converts it to the window's, which mouse
    // events carry. Press and release go to the same place, making one complete click.
    static void ClickAt(LRecordingWindow& window, PView* view, PPoint point)
    {
        PWindow* w = window.GetCocoaWindow();
        const PPoint p = view->ConvertPointToView(point, nullptr);
        PRef<PEvent> down = PRef<PEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseDown, w, p));
        w->SendMouseEvent(down.Get());
        PRef<PEvent> up = PRef<PEvent>::Adopt(new PMouseEvent(PEventType::LeftMouseUp, w, p));
        w->SendMouseEvent(up.Get());
    }
    // Replaces the field's text by typing it, then leaves with Tab.
    static void Enter(LRecordingWindow& window, LCocoaInputUpDownImpl* field, const char* text)
    {
        // Starting to edit is what makes the typing replace the old text: 7 typed over 11 gives 7,
        // not 117.
        field->GetTextField()->BeginEditing();
        Type(window, text);
        Key(window, kTab, "\t");
    }
    static void ExpectRect(PRect r, double x, double y, double w, double h)
    {
        EXPECT_DOUBLE_EQ(r.origin.x, x);
        EXPECT_DOUBLE_EQ(r.origin.y, y);
        EXPECT_DOUBLE_EQ(r.size.width, w);
        EXPECT_DOUBLE_EQ(r.size.height, h);
    }
    static std::string Text(LCocoaInputUpDownImpl* field) { return field->GetTextField()->GetText(); }
    // True only for a bubble that exists, is on screen and has exactly this text. The tests run in
    // that order, so a window that never showed a bubble gives false and no null pointer is
    // followed.
    static bool TipShows(LRecordingWindow& window, const char* text)
    {
        LMacWindow::BubbleTip& tip = window.GetBubbleTip();
        return tip.tip && tip.tip->IsShown() && std::string(tip.tip->GetText()) == text;
    }
};

TEST_F(LInputUpDownTest, TheFieldIsLaidOutBesideItsStepperAtTheStandardHeight)
{
    LRecordingWindow window;
    LCocoaInputUpDownImpl* field = Open(window);
    // The height is rounded to whole pixels and then turned into points. A character height of 17
    // pixels gives 21.93, rounded to 22 pixels, which is 11 points at a scale of 2.
    const double height = int(window.GetCharHeightPixels() * 1.29 + 0.5) / window.GetBackingScaleFactor();
    ExpectRect(field->GetFrame(), 10, 10, 100, height);
    EXPECT_EQ(window.GetControlHandle(kField), field);
    EXPECT_EQ(window.GetControlHandle(kText), field->GetTextField());
    // The widths add up to the control's: 84 for the text, a gap of 3 and 13 for the stepper make
    // 100. The stepper keeps its 22 points and is centred, so its y is negative when the field is
    // lower than that.
    ExpectRect(field->GetTextField()->GetFrame(), 0, 0, 84, height);
    ExpectRect(field->GetStepper()->GetFrame(), 87, (height - 22) * 0.5, 13, 22);
    EXPECT_EQ(Text(field), "0");

    // Without a rectangle: off-screen, 13 points wide; read-only when asked.
    LInputFlags flags;
    flags.bReadOnly = 1;
    LCocoaInputUpDownImpl* hidden = window.AddInputUpDown(70, flags);
    ExpectRect(hidden->GetFrame(), 0, -300, 13, height);
    EXPECT_FALSE(hidden->GetTextField()->IsEditable());
    // A width of 13 leaves room for the stepper alone; 13 - 16 would be negative, and the text
    // field gets 0 instead.
    EXPECT_DOUBLE_EQ(hidden->GetTextField()->GetFrame().size.width, 0);

    // The stepper's arrows are drawn.
    PGC* gc = DrawContent(window);
    // The picture covers the whole content, so the stepper's bounds are needed in root view
    // coordinates. The loops stay 2 pixels inside the edges, to count the arrows and not the
    // border.
    const PRect s = field->GetStepper()->ConvertRectToView(field->GetStepper()->GetBounds(), window.GetRootView());
    int dark = 0;
    for (int y = int(s.origin.y) + 2; y < int(s.origin.y + s.size.height) - 2; ++y)
        for (int x = int(s.origin.x) + 2; x < int(s.origin.x + s.size.width) - 2; ++x)
            dark += ((PGCBitmapContextGetPixel(gc, x, y) >> 8) & 0xFF) < 0x80;
    PGCRelease(gc);
    EXPECT_GT(dark, 6);
    window.DestroyCommon();
}

TEST_F(LInputUpDownTest, AValueTypedOutOfRangeIsRefusedWithTheRangeAndKeptUnclamped)
{
    LRecordingWindow window;
    LCocoaInputUpDownImpl* field = Open(window);
    window.UDInit(kField, 1, 10, 1);
    // Two characters give the two 50s in the list below, and Tab gives the 51. The refused text
    // stays in the field: the plain getter clamps 11 to 10, while the unclamped one returns what
    // was entered.
    Enter(window, field, "11");
    EXPECT_TRUE(TipShows(window, "Please input a number between 1 and 10"));
    EXPECT_EQ(window.GetBubbleTip().control, field->GetTextField());
    EXPECT_EQ(Text(field), "11");
    EXPECT_EQ(window.UDGetInt(kField), 10);
    EXPECT_EQ(window.UDGetIntUnclamped(kField), 11);
    // Typed: the id; the end of editing: the text field's id, nothing more.
    EXPECT_EQ(window.commands, (std::vector<int>{kField, kField, kText}));

    // In range: the value is set again, which the text field's id reports
    // (Tab had moved the focus on to the other input, which ends first).
    window.commands.clear();
    Enter(window, field, "7");
    EXPECT_EQ(Text(field), "7");
    // 60 is the other input ending its editing, 50 the single digit typed, and the two 51s are the
    // end of editing and the value set again.
    EXPECT_EQ(window.commands, (std::vector<int>{kOther, kField, kText, kText}));
    EXPECT_DOUBLE_EQ(field->GetStepper()->GetDoubleValue(), 7);

    // Other texts are refused while typing.
    field->GetTextField()->BeginEditing();
    Type(window, "x");
    Drain();
    EXPECT_TRUE(TipShows(window, kLFormatterNumberOnlyMessage));
    window.DestroyCommon();
}

TEST_F(LInputUpDownTest, DecimalFieldsCompareTheBoundsInSinglePrecisionAndRoundToTheirPlaces)
{
    LRecordingWindow window;
    LCocoaInputUpDownImpl* field = Open(window);
    LDecimalInputControl decimal;
    decimal.Init(window, kField);
    decimal.SetMinValue(0.5);
    decimal.SetMaxValue(2);
    EXPECT_EQ(field->GetNumberFormatter()->GetMaximumFractionDigits(), 3);

    // As a double this is above the maximum of 2. Single precision has steps of about 0.00000024
    // just above 2, so the excess of 0.00000001 vanishes, the value counts as in range and three
    // places show it as 2.
    Enter(window, field, "2.00000001");
    EXPECT_FALSE(window.GetBubbleTip().tip && window.GetBubbleTip().tip->IsShown());
    EXPECT_EQ(Text(field), "2");
    EXPECT_EQ(window.UDGetDoubleUnclamped(kField), 2.0);

    // The number of places also shapes the range message, which now writes the bounds as 0.50 and
    // 2.00.
    decimal.SetDecimalFormat(window, 2);
    Enter(window, field, "3");
    EXPECT_TRUE(TipShows(window, "Please input a number between 0.50 and 2.00"));
    EXPECT_EQ(Text(field), "3");
    EXPECT_DOUBLE_EQ(decimal.GetValue(window), 2);
    EXPECT_DOUBLE_EQ(decimal.GetUnclampedValue(window), 3);

    // Rounded by the formatter: the change is reported once more.
    window.commands.clear();
    Enter(window, field, "1.23456");
    EXPECT_EQ(Text(field), "1.23");
    // The last two commands are 51 for the end of editing and then 50, because rounding 1.23456 to
    // 1.23 changed the text after the typing.
    EXPECT_EQ(window.commands.back(), kField);
    EXPECT_EQ(window.commands[window.commands.size() - 2], kText);

    // Zero places is not taken as whole numbers but gives the default of 3. Only
    // SetNoDecimalPlaces switches the decimals off.
    decimal.SetDecimalFormat(window, 0);
    EXPECT_EQ(decimal.GetDecimalFormat(), 3);
    decimal.SetNoDecimalPlaces(window);
    EXPECT_EQ(decimal.GetDecimalFormat(), 0);
    EXPECT_FALSE(field->GetNumberFormatter()->IsDecimalFormat());
    decimal.SetValue(window, 1.6);
    // The text is rounded, 1.6 to 2, unlike the integer getters, which cut the fraction off.
    EXPECT_EQ(Text(field), "2");
    window.DestroyCommon();
}

TEST_F(LInputUpDownTest, ProgramValuesAreNotClampedAndWholeNumbersTruncateTowardZero)
{
    LRecordingWindow window;
    LCocoaInputUpDownImpl* field = Open(window);
    window.UDInit(kField, 0, 10, 1);
    // A value set by the program shows no clamping in the text and is reported once, with the text
    // field's id. The range applies only when UDGetInt reads it: 42 reads as 10, and -3 as 0.
    window.UDSetInt(kField, 42);
    EXPECT_EQ(Text(field), "42");
    EXPECT_EQ(window.commands, std::vector<int>{kText});
    EXPECT_EQ(window.UDGetInt(kField), 10);
    EXPECT_EQ(window.UDGetIntUnclamped(kField), 42);
    window.UDSetInt(kField, -3);
    EXPECT_EQ(window.UDGetInt(kField), 0);

    LDecimalInputControl decimal;
    decimal.Init(window, kField);
    decimal.SetMinValue(-5);
    decimal.SetMaxValue(5.9);
    decimal.SetValue(window, -2.7);
    // Truncation goes toward zero, so -2.7 becomes -2 and not -3. The upper bound of 5.9 is cut to
    // 5 in the same way.
    EXPECT_EQ(window.UDGetIntUnclamped(kField), -2);
    EXPECT_EQ(window.UDGetInt(kField), -2);
    int minimum = 1, maximum = 1;
    window.UDGetRange(kField, minimum, maximum);
    EXPECT_EQ(minimum, -5);
    EXPECT_EQ(maximum, 5);
    // Huge values saturate instead of overflowing.
    decimal.SetMaxValue(1e300);
    decimal.SetValue(window, 1e200);
    // Converting a double that does not fit into an int is undefined in C++, so the value has to
    // be limited before the conversion.
    EXPECT_EQ(window.UDGetIntUnclamped(kField), 2147483647);

    // Another id: nothing and zeros.
    window.UDSetInt(kOther, 5);
    EXPECT_EQ(window.UDGetInt(kOther), 0);
    EXPECT_EQ(window.UDGetDoubleUnclamped(kOther), 0);
    window.UDGetRange(kOther, minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 0);
    window.DestroyCommon();
}

TEST_F(LInputUpDownTest, AnUnboundDecimalControlKeepsItsValuesAndAnswersItsMinimum)
{
    LRecordingWindow window;
    Open(window);
    LDecimalInputControl decimal;
    // Before Init the setters have no effect: the minimum, maximum, step and places below are
    // still the defaults, not 7, 8, 9 and 5.
    decimal.SetMinValue(7);
    decimal.SetMaxValue(8);
    decimal.SetStep(9);
    decimal.SetDecimalFormat(window, 5);
    EXPECT_DOUBLE_EQ(decimal.GetMinValue(), 0.002);
    EXPECT_DOUBLE_EQ(decimal.GetMaxValue(), 3600);
    EXPECT_DOUBLE_EQ(decimal.GetStep(), 0.1);
    EXPECT_EQ(decimal.GetDecimalFormat(), 3);
    EXPECT_DOUBLE_EQ(decimal.GetValue(window), 0.002);
    EXPECT_DOUBLE_EQ(decimal.GetUnclampedValue(window), 0.002);
    EXPECT_TRUE(decimal.IsValueValid());
    // Bound to an id that names no up-down field: the value reads 0,
    // clamped into the range.
    decimal.Init(window, kOther);
    EXPECT_DOUBLE_EQ(decimal.GetValue(window), 0.002);
    EXPECT_DOUBLE_EQ(decimal.GetUnclampedValue(window), 0);
    window.DestroyCommon();
}

TEST_F(LInputUpDownTest, TheStepperAndTheArrowKeysStepTheValueAndReportIt)
{
    LRecordingWindow window;
    LCocoaInputUpDownImpl* field = Open(window);
    window.UDInit(kField, 0, 3, 2);
    // From here on an edit by typing or a click on the stepper reports 600 in place of the field's
    // own id.
    window.HandleUDChange(kField, 600);
    // The focus is elsewhere first.
    auto* other = dynamic_cast<LCocoaTextInputBase*>(window.GetControlHandle(kOther));
    other->BeginEditing();
    window.commands.clear();
    LCocoaStepperImpl* stepper = field->GetStepper();
    // The stepper is 22 points high with y growing downward, so y = 3 hits the upper arrow and y =
    // 19 the lower one. The click also moves the editing from the other input to this field, hence
    // the leading 60.
    ClickAt(window, stepper, PPointMake(6, 3)); // the upper arrow
    EXPECT_TRUE(field->GetTextField()->IsBeingEdited());
    EXPECT_EQ(Text(field), "2");
    EXPECT_TRUE(field->GetTextField()->GetTextChanged());
    EXPECT_EQ(window.commands, (std::vector<int>{kOther, kText, 600}));
    // 2 + 2 would be 4, so the stepper stops at 3. The step down then starts from 3 and gives 1,
    // not 2.
    ClickAt(window, stepper, PPointMake(6, 3));
    EXPECT_EQ(Text(field), "3"); // stopped at the maximum
    ClickAt(window, stepper, PPointMake(6, 3));
    EXPECT_EQ(Text(field), "3"); // no wrap
    ClickAt(window, stepper, PPointMake(6, 19)); // the lower arrow
    EXPECT_EQ(Text(field), "1");

    // Arrow keys while editing: not clamped here.
    window.commands.clear();
    EXPECT_TRUE(Key(window, kUp, ""));
    EXPECT_TRUE(Key(window, kUp, ""));
    // The keys go 1, 3, 5, past the maximum of 3, while the stepper's own value stays at 3. They
    // report the text field's id and not 600.
    EXPECT_EQ(Text(field), "5");
    EXPECT_EQ(window.commands, (std::vector<int>{kText, kText}));
    EXPECT_DOUBLE_EQ(stepper->GetDoubleValue(), 3);
    Key(window, kDown, "");
    EXPECT_EQ(Text(field), "3");
    // Typing reports the registered command and moves the stepper.
    window.commands.clear();
    Key(window, 51, ""); // Backspace
    Type(window, "1");
    // Removing the 3 and typing the 1 are two edits, so the command comes twice.
    EXPECT_EQ(window.commands, (std::vector<int>{600, 600}));
    EXPECT_DOUBLE_EQ(stepper->GetDoubleValue(), 1);
    // With a modifier, Up is no step.
    Key(window, kUp, "", PEventModifierFlagShift);
    EXPECT_EQ(Text(field), "1");

    // Disabled: both parts, and the stepper does nothing.
    window.UDEnable(kField, false);
    EXPECT_FALSE(field->IsEnabled());
    EXPECT_FALSE(stepper->IsEnabled());
    ClickAt(window, stepper, PPointMake(6, 3));
    EXPECT_EQ(Text(field), "1");
    window.DestroyCommon();
}

} // namespace
