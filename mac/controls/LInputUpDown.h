#pragma once

#include <cstdint>

#include "library/core/LString.h"
#include "mac/controls/LTextControls.h"
#include "platform/controls/PStepper.h"

class LMacWindow;

// The arrows of an up-down field.
class LCocoaStepperImpl : public PStepper {
public:
    using PStepper::PStepper;
};

// A one-line number input with a stepper at its right. The field view
// carries the id, its text field the id + 1. The value lives in the text
// field; minimum, maximum and step live in the stepper, which does not
// wrap. The text field always has a number formatter.
class LCocoaInputUpDownImpl : public LEnabledView {
public:
    explicit LCocoaInputUpDownImpl(PRect frame = PRect{}, LMacWindow* window = nullptr);

    LCocoaTextInputImpl* GetTextField() const { return m_textField; }
    LCocoaStepperImpl* GetStepper() const { return m_stepper; }
    LMacWindow* GetLlibWindow() const { return m_window; }

    // Its own tag, and the text field's the id + 1.
    void SetID(int id);
    double GetMin() const { return m_stepper->GetMinValue(); }
    void SetMin(double value) { m_stepper->SetMinValue(value); }
    double GetMax() const { return m_stepper->GetMaxValue(); }
    void SetMax(double value) { m_stepper->SetMaxValue(value); }
    double GetStep() const { return m_stepper->GetIncrement(); }
    void SetStep(double value) { m_stepper->SetIncrement(value); }
    // The text field's number; 0 for a text that is none.
    double GetValue() const;
    // Text and stepper; the window gets the text field's id as a command.
    void SetValue(double value);
    // The same, the stepper left alone.
    void SetTextFieldValue(double value);
    void SetStepperValue(double value) { m_stepper->SetDoubleValue(value); }
    void SetFormatDouble(int maximumFractionDigits);
    void SetFormatInteger();
    // Decimal style for a count other than 0, whole numbers for 0.
    void SetDecimalPlaces(int places);
    LNumberValueFormatter* GetNumberFormatter() const;
    void SetReadOnly(bool readOnly);
    void SetFont(PFont* font) { m_textField->SetControlFont(font); }
    PFont* GetFont() const { return m_textField->GetControlFont(); }

    bool IsEnabled() const override { return m_textField->IsEnabled(); }
    void SetEnabled(bool enabled) override;
    // Up and Down step the value while the text field is edited.
    bool PerformKeyEquivalent(PEvent* event) override;
    // Lays the text field and the stepper out.
    void FrameDidChange() override;

    void StepperAction();
    void HandleTextFieldChanged();
    void HandleEndEditing();

protected:
    ~LCocoaInputUpDownImpl() override;

private:
    static void StepperActed(PStepper* stepper, void* context);
    static void TextFieldNotified(void* context, const char* name, PObject* object);
    void Layout();

    LCocoaTextInputImpl* m_textField; // owned (and a subview)
    LCocoaStepperImpl* m_stepper;     // owned (and a subview)
    LMacWindow* m_window;             // not owned
    uint64_t m_observers[2] = {};
};

// The decimal side of an up-down field that a dialog keeps, bound to the
// field's id by Init. Unbound (id 0), setters do nothing and the value
// getters answer the minimum.
class LDecimalInputControl {
public:
    LDecimalInputControl() = default;

    void Init(LMacWindow& window, int id);
    bool IsValueValid() const { return true; }
    void SetDecimalFormat(LMacWindow& window, int places);
    void SetNoDecimalPlaces(LMacWindow& window);
    int GetDecimalFormat() const { return m_decimalPlaces; }
    void SetMinValue(double value);
    void SetMaxValue(double value);
    void SetStep(double value);
    double GetMinValue() const { return m_min; }
    double GetMaxValue() const { return m_max; }
    double GetStep() const { return m_step; }
    // Clamped into the stored range.
    double GetValue(const LMacWindow& window) const;
    double GetUnclampedValue(const LMacWindow& window) const;
    void SetValue(LMacWindow& window, double value);

private:
    bool IsBound() const { return m_id != 0; }
    // The field looked up again, so that a field gone meanwhile is never
    // touched.
    LCocoaInputUpDownImpl* Field(const LMacWindow* window) const;

    uint8_t m_decimalPlaces = 3;
    double m_min = 0.002;
    double m_max = 3600;
    double m_step = 0.1;
    LMacWindow* m_window = nullptr;
    int m_id = 0;
    LCocoaInputUpDownImpl* m_upDown = nullptr;
};
