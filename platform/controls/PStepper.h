#pragma once

#include "platform/windows/PView.h"

// Up and down arrows that step a value between a minimum and a maximum by
// an increment, drawn by themselves. A press on the upper half steps up,
// on the lower half down; past an end the value wraps to the other end
// when wrapping is on, else it stays at the end. Each step calls the
// action.
class PStepper : public PView {
public:
    using Action = void (*)(PStepper* stepper, void* context);

    explicit PStepper(PRect frame = PRect{});

    double GetMinValue() const { return m_min; }
    void SetMinValue(double value);
    double GetMaxValue() const { return m_max; }
    void SetMaxValue(double value);
    double GetIncrement() const { return m_increment; }
    void SetIncrement(double increment) { m_increment = increment; }
    bool GetValueWraps() const { return m_wraps; }
    void SetValueWraps(bool wraps) { m_wraps = wraps; }
    // Kept inside the range.
    double GetDoubleValue() const { return m_value; }
    void SetDoubleValue(double value);
    void SetAction(Action action, void* context)
    {
        m_action = action;
        m_context = context;
    }

    // The regular size: 13 x 22 points.
    void SizeToFit();

    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;

    // What a press on an arrow does (the toolkit's click, or a test).
    void UserClickedUp() { Step(1); }
    void UserClickedDown() { Step(-1); }
    // The arrow pressed now: 1 up, -1 down, 0 none.
    int GetPressedArrow() const { return m_pressed; }

    void MouseDown(PEvent* event) override;
    void MouseUp(PEvent* event) override;
    void DrawRect(PGC* gc, PRect dirty) override;

private:
    void Step(int direction);
    double Clamped(double value) const;

    double m_min = 0;
    double m_max = 100;
    double m_increment = 1;
    double m_value = 0;
    bool m_wraps = true;
    bool m_enabled = true;
    int m_pressed = 0;
    Action m_action = nullptr;
    void* m_context = nullptr;
};
