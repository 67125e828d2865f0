/*
 * Checks the rules that decide whether an edit may enter a text input, first on the formatters
 * alone and then through keystrokes in a window. A formatter is given the whole text as it would
 * be after the edit and accepts or refuses it, with a message for some refusals. In a window, a
 * refusal leaves the text and the selection unchanged, and its message appears as a tip on a later
 * turn of the loop. Tests about tips therefore have to drain the loop before they look for one, or
 * for its absence.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "mac/controls/LInputFormatters.h"
#include "mac/controls/LTextControls.h"
#include "mac/controls/LTooltip.h"
#include "platform/windows/PKeyboard.h"
#include "platform/core/PString.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr unsigned kBackspace = 51;
// The message expected from both the number formatter and the combo box formatter. The tables
// below keep pointers into this string, which stay valid because it is constant and outlives them.
const std::string kNumberMessage = "You can only type a number here.";

// A formatter's answer for one text: accepted, and the reason of a refusal.
template <class Formatter>
std::pair<bool, std::string> Check(Formatter& formatter, const char* text)
{
    // The error text starts out empty, so an empty reason after a refusal means that the formatter
    // gave none.
    LStringLongTemplate<char> error;
    const bool ok = formatter.IsPartialStringValid(text, &error);
    return {ok, error.GetString()};
}

TEST(LInputFormattersTest, NumberFormatterAcceptsWholeNumbersOrAnyDecimalTextWithinItsLimit)
{
    // A limit of 0 means no limit. A lone minus is accepted because a negative number starts with
    // it, while a lone plus is refused. A text over its limit is refused without a message; the
    // message is kept for characters that don't fit.
    struct Case {
        bool decimal;
        uint64_t limit;
        const char* text;
        bool accepted;
        const char* reason;
    } cases[] = {
        {false, 0, "", true, ""},
        {false, 0, "-", true, ""},
        {false, 0, "-5", true, ""},
        {false, 0, "12", true, ""},
        {false, 0, "+3", true, ""},
        {false, 0, " 7 ", true, ""},
        {false, 0, "1.5", false, kNumberMessage.c_str()},
        {false, 0, "5-", false, kNumberMessage.c_str()},
        {false, 0, "a", false, kNumberMessage.c_str()},
        {false, 0, "+", false, kNumberMessage.c_str()},
        {false, 0, "--", false, kNumberMessage.c_str()},
        {true, 0, "1.5", true, ""},
        {true, 0, "1.", true, ""},
        {true, 0, "x", true, ""},
        {false, 3, "123", true, ""},
        {false, 3, "1234", false, ""},
        {true, 3, "1.25", false, ""},
        // The limit counts UTF-16 units and is checked before the characters.
        {false, 2, "\xF0\x9D\x84\x9E", false, kNumberMessage.c_str()},
        {false, 1, "\xF0\x9D\x84\x9E", false, ""},
    };
    for (const Case& c : cases) {
        // A formatter remembers the last text it accepted, so each case gets a new one.
        PRef<LNumberValueFormatter> formatter = PRef<LNumberValueFormatter>::Adopt(new LNumberValueFormatter);
        formatter->SetDecimalFormat(c.decimal);
        formatter->SetMaximumTextLength(c.limit);
        const auto [ok, reason] = Check(*formatter.Get(), c.text);
        EXPECT_EQ(ok, c.accepted) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
    }
}

TEST(LInputFormattersTest, NumberFormatterShowsTheLastAcceptedPartialTextWhileEditing)
{
    PRef<LNumberValueFormatter> formatter = PRef<LNumberValueFormatter>::Adopt(new LNumberValueFormatter);
    // Without a value the answer is null, even when a partial text is remembered, as the last
    // check of this kind shows.
    EXPECT_EQ(formatter->EditingStringForObjectValue(nullptr), nullptr);
    EXPECT_STREQ(formatter->EditingStringForObjectValue("0"), "0");

    // A null error pointer is allowed; the answer is then the return value alone.
    EXPECT_TRUE(formatter->IsPartialStringValid("-", nullptr));
    // The value would read "0", but the user has typed only a minus. Showing the remembered text
    // keeps the minus from being replaced while editing goes on.
    EXPECT_STREQ(formatter->EditingStringForObjectValue("0"), "-");
    // Neither a refusal nor the empty text changes the partial text.
    EXPECT_FALSE(formatter->IsPartialStringValid("-x", nullptr));
    EXPECT_TRUE(formatter->IsPartialStringValid("", nullptr));
    EXPECT_STREQ(formatter->EditingStringForObjectValue("0"), "-");
    EXPECT_EQ(formatter->EditingStringForObjectValue(nullptr), nullptr);

    // After this the value itself is shown again.
    formatter->ClearPartialString();
    EXPECT_STREQ(formatter->EditingStringForObjectValue("0"), "0");
    EXPECT_EQ(formatter->GetMinimumValue(), 0);
}

TEST(LInputFormattersTest, LengthFormatterCountsUTF16UnitsAndConvertsValuesToText)
{
    // A limit of 0 lets text of any length through. In the last two cases the accented letter is
    // one unit and the next character two, so they fill the limit of 3 and an added x exceeds it.
    struct Case {
        uint64_t limit;
        const char* text;
        bool accepted;
    } cases[] = {
        {3, "abc", true},
        {3, "abcd", false},
        {3, "", true},
        {0, "a text far longer than any limit", true},
        {3, "\xC3\xA9\xF0\x9D\x84\x9E", true},   // one unit and a surrogate pair
        {3, "\xC3\xA9\xF0\x9D\x84\x9Ex", false}, // four units
    };
    for (const Case& c : cases) {
        PRef<LTextMaxLengthFormatter> formatter = PRef<LTextMaxLengthFormatter>::Adopt(new LTextMaxLengthFormatter);
        formatter->SetMaximumTextLength(c.limit);
        const auto [ok, reason] = Check(*formatter.Get(), c.text);
        EXPECT_EQ(ok, c.accepted) << c.text;
        // A refusal for length carries no message.
        EXPECT_EQ(reason, "") << c.text;
    }

    PRef<LTextMaxLengthFormatter> formatter = PRef<LTextMaxLengthFormatter>::Adopt(new LTextMaxLengthFormatter);
    // The same buffer is used for all the conversions, so a result has to replace the earlier one.
    // The plain view at the end must give an empty text and not leave "Largo" behind.
    LStringLongTemplate<char> text;
    EXPECT_TRUE(formatter->StringForObjectValue(nullptr, text));
    EXPECT_STREQ(text.GetString(), "");
    PRef<PString> string = PStringCreateWithUTF8("Adagio", 6);
    EXPECT_TRUE(formatter->StringForObjectValue(string.Get(), text));
    EXPECT_STREQ(text.GetString(), "Adagio");
    PRef<PTextField> field = PRef<PTextField>::Adopt(new PTextField(PRect{}));
    field->SetStringValue("Largo");
    EXPECT_TRUE(formatter->StringForObjectValue(field.Get(), text));
    EXPECT_STREQ(text.GetString(), "Largo");
    // A view that is no text field has no text to give, yet the conversion succeeds with an empty
    // result.
    PRef<PView> other = PRef<PView>::Adopt(new PView(PRect{}));
    EXPECT_TRUE(formatter->StringForObjectValue(other.Get(), text));
    EXPECT_STREQ(text.GetString(), "");
    LStringLongTemplate<char> value;
    EXPECT_TRUE(formatter->GetObjectValue(nullptr, value));
    EXPECT_STREQ(value.GetString(), "");
}

TEST(LInputFormattersTest, ComboBoxFormatterWantsDigitsButLetsDeletionsThrough)
{
    // Ranges are a location and a length. Typing moves the caret on, for example from 2 to 3, and
    // the text must then consist of digits; the leading space and plus that the number formatter
    // takes are refused here. Without a proposed range the text is accepted unread.
    struct Case {
        const char* text;
        bool hasProposed;
        LTextRange proposed;
        LTextRange original;
        bool accepted;
    } cases[] = {
        {"123", true, {3, 0}, {2, 0}, true},
        {"12a", true, {3, 0}, {2, 0}, false},
        {" 1", true, {2, 0}, {1, 0}, false},
        {"+1", true, {2, 0}, {1, 0}, false},
        {"", true, {0, 0}, {0, 1}, true},
        // Deleting the selected "3" of "123" leaves the caret where it was.
        {"12", true, {2, 0}, {2, 1}, true},
        // The caret stays put: accepted without looking at the text.
        {"1x", true, {1, 0}, {1, 1}, true},
        {"1x", false, {}, {1, 0}, true},
    };
    for (const Case& c : cases) {
        PRef<LCocoaComboBoxNumberFormatter> formatter =
            PRef<LCocoaComboBoxNumberFormatter>::Adopt(new LCocoaComboBoxNumberFormatter);
        LStringLongTemplate<char> error;
        const bool ok = formatter->IsPartialStringValid(c.text, c.hasProposed ? &c.proposed : nullptr, "12",
                                                        &c.original, &error);
        EXPECT_EQ(ok, c.accepted) << c.text;
        EXPECT_EQ(std::string(error.GetString()), ok ? "" : kNumberMessage) << c.text;
    }
}

// The filter is a plain function without an object of its own, so it reports through this variable
// whether it was given a window.
bool gLFilterSawWindow = false;
bool LFilterDigitsOnly(LMacWindow* window, const char* text)
{
    gLFilterSawWindow = window != nullptr;
    // An empty text passes this loop and is accepted, so the refusal of "" in the test below comes
    // from the missing filter.
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

TEST(LInputFormattersTest, FilterFormatterAndDigitsOnlyDelegateAnswerForTheCaller)
{
    PRef<LEditControlFormatter> formatter = PRef<LEditControlFormatter>::Adopt(new LEditControlFormatter);
    // Without a filter function nothing is accepted, not even the empty text.
    EXPECT_FALSE(formatter->IsPartialStringValid("", nullptr));
    EXPECT_FALSE(formatter->IsPartialStringValid("1", nullptr));
    LRecordingWindow window;
    formatter->SetFilterFunction(LFilterDigitsOnly);
    // The window is only handed through to the filter, so it needs no native window for this.
    formatter->SetLlibWindow(&window);
    EXPECT_TRUE(formatter->IsPartialStringValid("42", nullptr));
    EXPECT_TRUE(gLFilterSawWindow);
    LStringLongTemplate<char> error;
    EXPECT_FALSE(formatter->IsPartialStringValid("4x", &error));
    // The filter answers with yes or no only, so its refusal has no message.
    EXPECT_STREQ(error.GetString(), "");
    LStringLongTemplate<char> text;
    // A missing value is a failure here, whereas the length formatter turns it into an empty text
    // and succeeds.
    EXPECT_FALSE(formatter->StringForObjectValue(nullptr, text));
    PRef<PString> string = PStringCreateWithUTF8("7", 1);
    EXPECT_TRUE(formatter->StringForObjectValue(string.Get(), text));
    EXPECT_STREQ(text.GetString(), "7");

    PRef<LCocoaTextViewDelegate> delegate = PRef<LCocoaTextViewDelegate>::Adopt(new LCocoaTextViewDelegate);
    // Until the restriction is switched on, any replacement passes, even one with a space.
    EXPECT_TRUE(delegate->ShouldChangeTextInRange({0, 0}, "20 24"));
    delegate->SetAllowsPositiveIntegersOnly(true);
    struct Case {
        const char* replacement;
        bool allowed;
    } cases[] = {{"2024", true}, {"20 24", false}, {"", true}, {"-1", false}, {"\xD9\xA3", false}};
    for (const Case& c : cases)
        EXPECT_EQ(delegate->ShouldChangeTextInRange({1, 2}, c.replacement), c.allowed) << c.replacement;
}

class LInputFormattersWindowTest : public LMacWindowFixture {
protected:
    // The window is made key and the loop is drained, so that nothing left from opening runs in
    // the middle of a test.
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.GetCocoaWindow()->MakeKeyAndOrderFront();
        Drain();
    }
    // Offers the key as a key equivalent first and sends it as an ordinary key only if nothing
    // took it. Typed characters are carried by chars, and the tests pass key code 0 for them.
    static void Key(LRecordingWindow& window, unsigned keyCode, const char* chars)
    {
        PWindow* w = window.GetCocoaWindow();
        PRef<PEvent> event =
            PRef<PEvent>::Adopt(new PKeyEvent(PEventType::KeyDown, w, keyCode, 0, chars, chars, false));
        if (!w->PerformKeyEquivalent(event.Get()))
            w->KeyDown(event.Get());
    }
    static std::string Text(LRecordingWindow& window, int id)
    {
        char buffer[260];
        return window.GetText(id, buffer, sizeof buffer);
    }
};

TEST_F(LInputFormattersWindowTest, ARefusedKeystrokeKeepsTheTextAndShowsItsReasonAfterTheKeystroke)
{
    LRecordingWindow window;
    Open(window);
    LInputFlags numbers;
    numbers.bNumberOnly = 1;
    auto* input = static_cast<LCocoaTextInputImpl*>(window.AddInput(120, numbers, 10, 10, 150));
    window.SetFocus(120);
    Key(window, 0, "4");
    Key(window, 0, "2");
    auto* editor = input->GetFieldEditor();
    // The editor is there because the input has the focus; SetFocus has to come first.
    ASSERT_NE(editor, nullptr);
    // The caret is put between the digits, so that a refusal that moved it to the end would be
    // noticed.
    editor->SetSelectedRange(1, 0);

    Key(window, 0, "x");
    EXPECT_EQ(Text(window, 120), "42");
    EXPECT_EQ(editor->GetSelectionLocation(), 1u);
    EXPECT_EQ(editor->GetSelectionLength(), 0u);
    LMacWindow::BubbleTip& tip = window.GetBubbleTip();
    // Not during the keystroke: on the next turn of the loop.
    EXPECT_EQ(tip.control, nullptr);
    Drain();
    EXPECT_EQ(tip.control, input);
    ASSERT_NE(tip.tip, nullptr);
    EXPECT_EQ(std::string(tip.tip->GetText()), kNumberMessage);
    EXPECT_TRUE(tip.tip->IsShown());

    // An accepted keystroke in the same input keeps the tip that points at
    // it.
    Key(window, 0, "7");
    // The 7 goes in at position 1, where the refused key left the caret.
    EXPECT_EQ(Text(window, 120), "472");
    EXPECT_EQ(tip.control, input);

    // A refused deletion keeps the selection: the program's text is no
    // number, and taking away the digit would leave only letters.
    window.SetText(120, "a1");
    editor->SetSelectedRange(2, 0);
    Key(window, kBackspace, "\x7f");
    EXPECT_EQ(Text(window, 120), "a1");
    EXPECT_EQ(editor->GetSelectionLocation(), 2u);
    EXPECT_EQ(editor->GetSelectionLength(), 0u);
    window.DestroyCommon();
}

TEST_F(LInputFormattersWindowTest, LimitsMoveBetweenFormattersAndSilentRefusalsShowNoTip)
{
    LRecordingWindow window;
    Open(window);
    auto* input = static_cast<LCocoaTextInputImpl*>(window.AddInput(130, LInputFlags{}, 10, 10, 150));
    EXPECT_EQ(input->GetFormatter(), nullptr);
    // Setting no limit on an input that has none doesn't create a formatter.
    window.SetTextLimit(130, 0);
    EXPECT_EQ(input->GetFormatter(), nullptr);
    window.SetTextLimit(130, 3);
    EXPECT_NE(dynamic_cast<LTextMaxLengthFormatter*>(input->GetFormatter()), nullptr);
    // Number only keeps the limit; a new decimal style drops it.
    input->SetNumberOnly();
    EXPECT_TRUE(input->IsNumberOnly());
    EXPECT_EQ(input->GetMaximumTextLength(), 3u);
    window.SetFocus(130);
    for (const char* key : {"1", "2", "3", "4"})
        Key(window, 0, key);
    EXPECT_EQ(Text(window, 130), "123");
    // A tip would come only on a later turn, so looking for its absence makes sense only after
    // this.
    Drain();
    EXPECT_EQ(window.GetBubbleTip().control, nullptr);
    // With the limit gone, the text may grow from three characters to the five of "123.5".
    input->SetFormatDecimal(true);
    EXPECT_EQ(input->GetMaximumTextLength(), 0u);
    Key(window, 0, ".");
    Key(window, 0, "5");
    EXPECT_EQ(Text(window, 130), "123.5");

    // A password input keeps only a length formatter.
    LInputFlags secret;
    secret.bPassword = 1;
    auto* password = static_cast<LCocoaTextInputPasswdImpl*>(window.AddInput(131, secret, 10, 40, 150));
    password->SetNumberOnly();
    // A limit of 0 leaves the password input without any formatter, although number only was asked
    // for just before. A limit of 2 then brings a length formatter and not a number formatter.
    password->SetMaximumTextLength(0);
    EXPECT_EQ(password->GetFormatter(), nullptr);
    password->SetNumberOnly();
    password->SetMaximumTextLength(2);
    EXPECT_NE(dynamic_cast<LTextMaxLengthFormatter*>(password->GetFormatter()), nullptr);
    EXPECT_EQ(password->GetMaximumTextLength(), 2u);
    window.DestroyCommon();
}

TEST_F(LInputFormattersWindowTest, AWindowClosedBeforeTheTipIsDueShowsNothing)
{
    // The window is on the heap so that it can be deleted between the refused key and the turn of
    // the loop on which its tip would be due.
    auto* window = new LRecordingWindow;
    Open(*window);
    LInputFlags numbers;
    numbers.bNumberOnly = 1;
    window->AddInput(140, numbers, 10, 10, 150);
    window->SetFocus(140);
    Key(*window, 0, "q");
    window->DestroyCommon();
    delete window;
    // There is nothing left to compare. The test passes if the turn runs without touching the
    // deleted window.
    Drain();
}

} // namespace
