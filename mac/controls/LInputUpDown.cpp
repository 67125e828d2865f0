/*
 * Builds a number input from a text field and a stepper and gives windows and dialogs access to it
 * by control id. The number is kept as text: reading parses the field, writing formats into it,
 * and the stepper holds the range, the step and its own copy of the value. Typing updates that
 * copy through a notification, a stepper click writes the text through an action callback, and
 * out-of-range text is dealt with when editing ends. Writing the text also sends a command to the
 * window, so methods that go on afterwards hold a reference to the view.
 */
#include "mac/controls/LInputUpDown.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "mac/controls/LControls.h"
#include "mac/windows/LMacWindow.h"
#include "platform/windows/PKeyboard.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PWindow.h"

namespace {

constexpr double kLStepperGap = 3;
constexpr unsigned kLUpDownKeyDown = 125;
constexpr unsigned kLUpDownKeyUp = 126;

// The number a field's text holds: a sign, digits and a fraction, white
// space around; 0 for anything else (a lone sign, an empty text).
double LUpDownParse(const char* text)
{
    const char* p = text ? text : "";
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The digits as one whole number over a power of ten, so that a short
    // decimal reads as the nearest double.
    double mantissa = 0;
    // "-12.50" collects 1250 with two fraction digits, and one division by 100 gives 12.5 before
    // the sign is applied. Adding tenths and hundredths one by one would round at each step.
    int fraction = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p, digits = true)
        mantissa = mantissa * 10 + (*p - '0');
    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9'; ++p, digits = true)
            if (fraction < 22) {
                // Fraction digits after the 22nd are read past but not used: 10 to the 22nd is the
                // largest power of ten a double holds exactly.
                mantissa = mantissa * 10 + (*p - '0');
                ++fraction;
            }
    const double value = fraction ? mantissa / std::pow(10.0, fraction) : mantissa;
    while (*p == ' ' || *p == '\t')
        ++p;
    // Text left over, as in "12abc" or "1,234", makes the whole input 0 instead of 12 or 1. At
    // least one digit is needed, so "." gives 0 while ".5" and "5." are numbers.
    if (!digits || *p)
        return 0;
    return negative ? -value : value;
}

// The value's text with at most the fraction digits, rounded to them,
// trailing zeros dropped and no grouping.
void LUpDownFormat(double value, int fractionDigits, char* buffer, unsigned long size)
{
    if (!std::isfinite(value))
        value = 0;
    // Beyond this every double is whole and the text stays short.
    if (std::fabs(value) >= 1e18)
        fractionDigits = 0;
    std::snprintf(buffer, size, "%.*f", fractionDigits, value);
    // Without the test for a point, the loop would also strip zeros that count, turning 100 into
    // 1. With three digits 2.5 goes from "2.500" to "2.5", and 3 goes from "3.000" over "3." to
    // "3".
    if (fractionDigits > 0 && std::strchr(buffer, '.')) {
        char* end = buffer + std::strlen(buffer);
        while (end > buffer && end[-1] == '0')
            *--end = 0;
        if (end > buffer && end[-1] == '.')
            *--end = 0;
    }
    // This has to follow the stripping: -0.001 at two digits is printed as "-0.00" and only then
    // becomes "-0".
    if (std::strcmp(buffer, "-0") == 0)
        std::snprintf(buffer, size, "0");
}

// Truncation toward zero, saturated at the ends of int.
int LUpDownTruncate(double value)
{
    // Only NaN differs from itself. It and values outside the range of int are sorted out before
    // the cast, which is undefined for them.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

double LUpDownClamp(double value, double minimum, double maximum)
{
    // Negated so that NaN, for which the comparison is false, ends at the minimum.
    if (!(value > minimum))
        return minimum;
    return value < maximum ? value : maximum;
}

} // namespace

// ---- LCocoaInputUpDownImpl

LCocoaInputUpDownImpl::LCocoaInputUpDownImpl(PRect frame, LMacWindow* window)
    : LEnabledView(frame),
      m_textField(LCocoaTextInputImpl::InputWithRect(frame, window)),
      m_stepper(new LCocoaStepperImpl(frame)),
      m_window(window)
{
    Layout();
    PNotificationCenter& centre = PNotificationCenter::GetDefault();
    m_observers[0] = centre.AddObserver(kLCocoaTextInputChanged, m_textField, &TextFieldNotified, this);
    m_observers[1] = centre.AddObserver(kLTextDidEndEditingNotification, m_textField, &TextFieldNotified, this);
    m_stepper->SetAction(&StepperActed, this);
    m_stepper->SetValueWraps(false);
    // Set before the first value, because SetTextFieldValue asks the formatter how many fraction
    // digits to write.
    SetFormatInteger();
    SetValue(0);
    AddSubview(m_textField);
    AddSubview(m_stepper);
}

LCocoaInputUpDownImpl::~LCocoaInputUpDownImpl()
{
    // The notification centre and the stepper hold this view only as a raw context pointer. Both
    // links are cut before the children are released, as a child retained elsewhere could still
    // call back.
    for (uint64_t token : m_observers)
        if (token)
            PNotificationCenter::GetDefault().RemoveObserver(token);
    m_stepper->SetAction(nullptr, nullptr);
    m_textField->Release();
    m_stepper->Release();
}

void LCocoaInputUpDownImpl::SetID(int id)
{
    SetTag(id);
    m_textField->SetID(id + 1);
}

void LCocoaInputUpDownImpl::Layout()
{
    const PSize size = GetFrame().size;
    m_textField->SetFrame(PRectMake(0, 0, size.width, size.height));
    m_stepper->SetFrame(PRectMake(0, 0, 13, size.height));
    // The stepper first gets the full height and then shrinks to its natural size, and the text
    // field takes what is left. In a view 100 wide with a stepper 19 wide, the text gets 100 - (19
    // + 3) = 78 and the stepper starts at 81.
    m_stepper->SizeToFit();
    const PSize stepper = m_stepper->GetFrame().size;
    const double width = size.width - (stepper.width + kLStepperGap);
    m_textField->SetFrameSize(PSizeMake(width > 0 ? width : 0, size.height));
    m_stepper->SetFrameOrigin(
        PPointMake(m_textField->GetFrame().size.width + kLStepperGap, (size.height - stepper.height) * 0.5));
    SetNeedsDisplay();
}

void LCocoaInputUpDownImpl::FrameDidChange()
{
    LEnabledView::FrameDidChange();
    Layout();
}

LNumberValueFormatter* LCocoaInputUpDownImpl::GetNumberFormatter() const
{
    return dynamic_cast<LNumberValueFormatter*>(m_textField->GetFormatter());
}

double LCocoaInputUpDownImpl::GetValue() const
{
    return LUpDownParse(m_textField->GetText());
}

void LCocoaInputUpDownImpl::SetTextFieldValue(double value)
{
    if (LNumberValueFormatter* formatter = GetNumberFormatter())
        formatter->ClearPartialString();
    char text[400];
    LUpDownFormat(value, GetNumberFormatter() ? GetNumberFormatter()->GetMaximumFractionDigits() : 0, text,
                  sizeof text);
    // The field's own value: a value set is no typed change.
    m_textField->LCocoaTextField::SetText(text);
    if (LCocoaTextInputFieldEditor* editor = m_textField->GetFieldEditor())
        editor->SetSelectedRange(PTextUTF16Length(text), 0);
    m_textField->SetNeedsDisplay();
    PRef<PView> keep;
    keep.Set(this);
    LViewSendCommandToWindow(m_textField, m_textField->GetTag(), m_window);
}

void LCocoaInputUpDownImpl::SetValue(double value)
{
    // SetTextFieldValue sends a command and drops its own reference before it returns, so the
    // stepper access after it needs this one.
    PRef<PView> keep;
    keep.Set(this);
    SetTextFieldValue(value);
    m_stepper->SetDoubleValue(value);
}

void LCocoaInputUpDownImpl::SetFormatDouble(int maximumFractionDigits)
{
    auto* formatter = new LNumberValueFormatter;
    formatter->SetDecimalFormat(true);
    formatter->SetMaximumFractionDigits(maximumFractionDigits);
    m_textField->SetFormatter(formatter);
    formatter->Release();
}

void LCocoaInputUpDownImpl::SetFormatInteger()
{
    auto* formatter = new LNumberValueFormatter;
    formatter->SetDecimalFormat(false);
    m_textField->SetFormatter(formatter);
    formatter->Release();
}

void LCocoaInputUpDownImpl::SetDecimalPlaces(int places)
{
    // Changes the installed formatter in place. The text on show is not rewritten; the new digit
    // count takes effect when a value is next written.
    LNumberValueFormatter* formatter = GetNumberFormatter();
    if (!formatter)
        return;
    formatter->SetDecimalFormat(places != 0);
    formatter->SetMaximumFractionDigits(places);
}

void LCocoaInputUpDownImpl::SetReadOnly(bool readOnly)
{
    m_textField->SetReadOnlyFlag(readOnly);
    m_textField->SetEditable(!readOnly);
}

void LCocoaInputUpDownImpl::SetEnabled(bool enabled)
{
    // IsEnabled asks only the text field, so the stepper must be switched together with it.
    m_textField->SetEnabled(enabled);
    m_stepper->SetEnabled(enabled);
    Changed(PViewChangeEnabled);
}

bool LCocoaInputUpDownImpl::PerformKeyEquivalent(PEvent* event)
{
    // Only these modifiers rule a key out. Arrow keys on the Mac carry further flags of their own,
    // so testing the whole flag word for 0 would reject them.
    constexpr uint64_t kModifiers =
        PEventModifierFlagShift | PEventModifierFlagControl | PEventModifierFlagOption | PEventModifierFlagCommand;
    if (event && event->GetType() == PEventType::KeyDown && m_textField->IsBeingEdited() &&
        !(event->GetModifierFlags() & kModifiers)) {
        const unsigned key = event->GetKeyCode();
        if (key == kLUpDownKeyUp || key == kLUpDownKeyDown) {
            // Not clamped here: the end of editing checks the range.
            SetValue(GetValue() + (key == kLUpDownKeyUp ? GetStep() : -GetStep()));
            return true;
        }
    }
    return LEnabledView::PerformKeyEquivalent(event);
}

void LCocoaInputUpDownImpl::StepperActed(PStepper*, void* context)
{
    static_cast<LCocoaInputUpDownImpl*>(context)->StepperAction();
}

void LCocoaInputUpDownImpl::StepperAction()
{
    PRef<PView> keep;
    keep.Set(this);
    // An edit is opened first, so that the stepped value goes through HandleEndEditing later like
    // a typed one and the field editor is there when the caret is placed.
    if (!m_textField->IsBeingEdited())
        m_textField->BeginEditing();
    // The stepper already holds the new value, so only the text is written. Writing it this way
    // does not count as typing, hence the changed flag and the command that follow.
    SetTextFieldValue(m_stepper->GetDoubleValue());
    m_textField->SetTextChanged(true);
    LViewSendCommandWithKey(m_textField, keyCmdTextChanged, m_window);
}

void LCocoaInputUpDownImpl::TextFieldNotified(void* context, const char* name, PObject*)
{
    auto* field = static_cast<LCocoaInputUpDownImpl*>(context);
    if (std::strcmp(name, kLCocoaTextInputChanged) == 0)
        field->HandleTextFieldChanged();
    else
        field->HandleEndEditing();
}

void LCocoaInputUpDownImpl::HandleTextFieldChanged()
{
    m_stepper->SetDoubleValue(GetValue());
}

void LCocoaInputUpDownImpl::HandleEndEditing()
{
    PRef<PView> keep;
    keep.Set(this);
    LNumberValueFormatter* formatter = GetNumberFormatter();
    if (formatter)
        formatter->ClearPartialString();
    const double value = GetValue();
    const double minimum = GetMin();
    const double maximum = GetMax();
    if (!(minimum <= value && value <= maximum)) {
        // A value that equals a bound in single precision counts as in
        // range.
        constexpr float kEpsilon = 1.1920929e-7f;
        // With a maximum of 3600, 3600.0001 rounds to the same float and passes, while 3600.001
        // does not. What passes is still clamped to the exact bound below.
        const float v = static_cast<float>(value);
        const bool nearBound = std::fabs(v - static_cast<float>(minimum)) <= kEpsilon ||
                               std::fabs(v - static_cast<float>(maximum)) <= kEpsilon;
        if (!nearBound) {
            const int digits = formatter ? formatter->GetMaximumFractionDigits() : 0;
            char message[260];
            std::snprintf(message, sizeof message, "Please input a number between %0.*f and %0.*f", digits, minimum,
                          digits, maximum);
            if (m_window)
                m_window->BubbleTipShow(m_window->GetBubbleTip(), m_textField->GetTag(), message, 0, nullptr);
            return;
        }
    }
    const double result = LUpDownClamp(value, minimum, maximum);
    SetValue(result);
    // The formatter rounds to its fraction digits.
    if (GetValue() != result)
        LViewSendCommandWithKey(m_textField, keyCmdTextChanged, m_window);
}

// ---- LDecimalInputControl

LCocoaInputUpDownImpl* LDecimalInputControl::Field(const LMacWindow* window) const
{
    if (!IsBound())
        return nullptr;
    if (!window)
        window = m_window;
    return window ? dynamic_cast<LCocoaInputUpDownImpl*>(window->GetControlHandle(m_id)) : nullptr;
}

void LDecimalInputControl::Init(LMacWindow& window, int id)
{
    // Window and id are stored before the lookup, because Field answers null while the id is 0.
    m_window = &window;
    m_id = id;
    m_upDown = Field(&window);
    if (!m_upDown)
        return;
    // Hands over the stored settings, at first three digits, 0.002 to 3600 and a step of 0.1. The
    // value itself is left alone.
    m_upDown->SetFormatDouble(m_decimalPlaces);
    m_upDown->SetMin(m_min);
    m_upDown->SetMax(m_max);
    m_upDown->SetStep(m_step);
}

void LDecimalInputControl::SetDecimalFormat(LMacWindow& window, int places)
{
    if (!IsBound())
        return;
    // 0 asks for the default of three digits; SetNoDecimalPlaces is the way to whole numbers.
    // Otherwise 20 becomes 15 and -2 becomes 0.
    const int count = places != 0 ? places : 3;
    m_decimalPlaces = static_cast<uint8_t>(count < 0 ? 0 : count > 15 ? 15 : count);
    if ((m_upDown = Field(&window)))
        m_upDown->SetDecimalPlaces(m_decimalPlaces);
}

void LDecimalInputControl::SetNoDecimalPlaces(LMacWindow& window)
{
    if (!IsBound())
        return;
    m_decimalPlaces = 0;
    if ((m_upDown = Field(&window)))
        m_upDown->SetDecimalPlaces(0);
}

void LDecimalInputControl::SetMinValue(double value)
{
    if (!IsBound())
        return;
    // Kept even when no field is found, so that GetValue clamps with it and a later Init applies
    // it.
    m_min = value;
    if ((m_upDown = Field(nullptr)))
        m_upDown->SetMin(value);
}

void LDecimalInputControl::SetMaxValue(double value)
{
    if (!IsBound())
        return;
    m_max = value;
    if ((m_upDown = Field(nullptr)))
        m_upDown->SetMax(value);
}

void LDecimalInputControl::SetStep(double value)
{
    if (!IsBound())
        return;
    m_step = value;
    if ((m_upDown = Field(nullptr)))
        m_upDown->SetStep(value);
}

double LDecimalInputControl::GetValue(const LMacWindow& window) const
{
    if (!IsBound())
        return m_min;
    return LUpDownClamp(window.UDGetDoubleUnclamped(m_id), m_min, m_max);
}

double LDecimalInputControl::GetUnclampedValue(const LMacWindow& window) const
{
    if (!IsBound())
        return m_min;
    return window.UDGetDoubleUnclamped(m_id);
}

void LDecimalInputControl::SetValue(LMacWindow& window, double value)
{
    if (!IsBound())
        return;
    if ((m_upDown = Field(&window)))
        m_upDown->SetValue(value);
}

// ---- window operations

namespace {

// The height of the window's character cell times 1.29, in whole pixels,
// as points.
double LUpDownStandardHeight(const LMacWindow* window)
{
    const double scale = window->GetBackingScaleFactor();
    // Rounded in pixels, then divided: a cell of 32 pixels at scale 2 gives 41.28, so 41 pixels or
    // 20.5 points.
    return static_cast<int>(window->GetCharHeightPixels() * 1.29 + 0.5) / scale;
}

} // namespace

LCocoaInputUpDownImpl* LMacWindow::AddInputUpDown(int id, const LInputFlags& flags)
{
    return AddInputUpDownInRect(id, flags, PRectMake(0, -300, 13, LUpDownStandardHeight(this)));
}

LCocoaInputUpDownImpl* LMacWindow::AddInputUpDown(int id, const LInputFlags& flags, int x, int y, int width)
{
    const PRect rect =
        LAlignRectToPixels(PRectMake(x, y, width, LUpDownStandardHeight(this)), GetBackingScaleFactor());
    return AddInputUpDownInRect(id, flags, rect);
}

LCocoaInputUpDownImpl* LMacWindow::AddInputUpDownInRect(int id, const LInputFlags& flags, PRect rect)
{
    if (!m_rootView)
        return nullptr;
    auto* field = new LCocoaInputUpDownImpl(rect, this);
    if (flags.bReadOnly == 1)
        field->SetReadOnly(true);
    m_rootView->AddSubview(field);
    field->SetID(id);
    // The text field's tag is id + 1, but its text-changed command is to carry the id of the whole
    // control. HandleUDChange can replace it later.
    LViewSetCommandIdForKey(field->GetTextField(), id, keyCmdTextChanged);
    // From here the root view's reference keeps the field alive; the returned pointer is borrowed.
    field->Release();
    return field;
}

LCocoaInputUpDownImpl* LMacWindow::GetInputUpDownImpl(int id) const
{
    return dynamic_cast<LCocoaInputUpDownImpl*>(GetControlHandle(id));
}

void LMacWindow::UDInit(int id, int min, int max, int step)
{
    if (LCocoaInputUpDownImpl* field = GetInputUpDownImpl(id)) {
        // The text is not checked against the new range. With a range of 1 to 10 a fresh field
        // still holds "0": UDGetInt answers 1, UDGetIntUnclamped 0.
        field->SetMin(min);
        field->SetMax(max);
        field->SetStep(step);
    }
}

void LMacWindow::UDSetInt(int id, int value)
{
    if (LCocoaInputUpDownImpl* field = GetInputUpDownImpl(id))
        field->SetValue(value);
}

int LMacWindow::UDGetInt(int id) const
{
    LCocoaInputUpDownImpl* field = GetInputUpDownImpl(id);
    // Clamped before the fraction is cut: with a range of 1 to 10, "12.7" gives 10. A missing
    // field gives 0, which looks the same as a real 0.
    return field ? LUpDownTruncate(LUpDownClamp(field->GetValue(), field->GetMin(), field->GetMax())) : 0;
}

int LMacWindow::UDGetIntUnclamped(int id) const
{
    LCocoaInputUpDownImpl* field = GetInputUpDownImpl(id);
    return field ? LUpDownTruncate(field->GetValue()) : 0;
}

double LMacWindow::UDGetDoubleUnclamped(int id) const
{
    LCocoaInputUpDownImpl* field = GetInputUpDownImpl(id);
    return field ? field->GetValue() : 0;
}

void LMacWindow::UDGetRange(int id, int& min, int& max) const
{
    LCocoaInputUpDownImpl* field = GetInputUpDownImpl(id);
    min = field ? LUpDownTruncate(field->GetMin()) : 0;
    max = field ? LUpDownTruncate(field->GetMax()) : 0;
}

void LMacWindow::UDEnable(int id, bool enable)
{
    if (LCocoaInputUpDownImpl* field = GetInputUpDownImpl(id))
        field->SetEnabled(enable);
}

void LMacWindow::HandleUDChange(int id, int command)
{
    if (LCocoaInputUpDownImpl* field = GetInputUpDownImpl(id))
        LViewSetCommandIdForKey(field->GetTextField(), command, keyCmdTextChanged);
}
