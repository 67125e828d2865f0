#pragma once

#include "platform/controls/PButton.h"
#include "platform/windows/PView.h"

class PTimer;

// A slider: a knob on a track over a range of doubles, with optional tick
// marks. It is vertical while taller than wide, its minimum then at the
// bottom. A press on the track moves the knob under the pointer, a press
// on the knob keeps the grip; the knob follows the drag until release.
class PSlider : public PView {
public:
    explicit PSlider(PRect frame = PRect{}) : PView(frame) {}

    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;

    // The range is 0 .. 1 until set; the value stays inside it.
    double GetMinValue() const { return m_min; }
    double GetMaxValue() const { return m_max; }
    void SetMinValue(double value);
    void SetMaxValue(double value);
    double GetDoubleValue() const { return m_value; }
    void SetDoubleValue(double value);
    // The value cut to an integer.
    int GetIntValue() const;

    int GetNumberOfTickMarks() const { return m_ticks; }
    void SetNumberOfTickMarks(int count);
    // A continuous slider acts at every change while dragged; otherwise
    // once on release.
    bool IsContinuous() const { return m_continuous; }
    void SetContinuous(bool continuous) { m_continuous = continuous; }

    bool IsVertical() const { return GetFrame().size.height > GetFrame().size.width; }
    // The knob at the current value, in the slider's coordinates.
    PRect GetKnobRect() const;
    // True between the press and the release of a drag.
    bool IsTracking() const { return m_tracking; }

    void DrawRect(PGC* gc, PRect dirty) override;
    virtual void DrawKnob(PGC* gc, PRect knob);
    virtual void DrawTickMarks(PGC* gc);
    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent* event) override;
    void MouseUp(PEvent* event) override;

protected:
    // Around the tracking of a drag (the point in the slider's
    // coordinates), and the action when the value changed by the mouse.
    virtual void StartTracking(PPoint point) {}
    virtual void StopTracking(PPoint point, bool mouseIsUp) {}
    virtual void SendAction() {}

private:
    double KnobLength() const;
    // The value at a point, the grip taken off.
    double ValueAt(PPoint point) const;
    PPoint PointOf(PEvent* event) const;
    void TrackTo(PPoint point);

    bool m_enabled = true;
    double m_min = 0;
    double m_max = 1;
    double m_value = 0;
    int m_ticks = 0;
    bool m_continuous = true;
    bool m_tracking = false;
    // Where in the knob the press was, along the track.
    double m_grab = 0;
};

// The parts of a stand-alone scroller the pointer can hit.
enum PScrollerPart : int {
    PScrollerNoPart = 0,
    PScrollerDecrementPage = 1,
    PScrollerKnob = 2,
    PScrollerIncrementPage = 3,
    PScrollerKnobSlot = 6,
};

// A stand-alone scroller: a knob whose place is a fraction (0 at the start,
// 1 at the end) and whose length is a proportion of the track. It is
// vertical while taller than wide. Dragging the knob moves it; a press in
// the track beside it moves it by a page (the knob's proportion of the
// whole). Every move acts.
class PScrollBar : public PView {
public:
    explicit PScrollBar(PRect frame = PRect{}) : PView(frame) {}

    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;

    // Kept as set, also outside 0 .. 1; the knob is drawn within the track.
    double GetDoubleValue() const { return m_value; }
    void SetDoubleValue(double value);
    // Kept within 0 .. 1.
    double GetKnobProportion() const { return m_proportion; }
    void SetKnobProportion(double proportion);

    bool IsVertical() const { return GetFrame().size.height > GetFrame().size.width; }
    // Empty when the track has no room for a knob.
    PRect GetKnobRect() const;
    // The part the last press hit.
    int GetHitPart() const { return m_hitPart; }

    void DrawRect(PGC* gc, PRect dirty) override;
    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent* event) override;
    void MouseUp(PEvent* event) override;

protected:
    virtual void SendAction() {}

private:
    double Along(PEvent* event) const;
    void MoveTo(double value);

    bool m_enabled = true;
    double m_value = 0;
    double m_proportion = 0;
    int m_hitPart = PScrollerNoPart;
    double m_grab = -1;
};

// The period of the indeterminate animation, in microseconds per step.
constexpr int64_t PProgressAnimationStep = 50000;

// A bar showing progress: a value within 0 .. 100 filling that part of the
// bar, or, indeterminate, a band that moves along it while animated.
class PProgressIndicator : public PView {
public:
    explicit PProgressIndicator(PRect frame = PRect{}) : PView(frame) {}

    double GetMinValue() const { return m_min; }
    double GetMaxValue() const { return m_max; }
    double GetDoubleValue() const { return m_value; }
    void SetDoubleValue(double value);
    bool IsIndeterminate() const { return m_indeterminate; }
    void SetIndeterminate(bool indeterminate);
    // The animation turns on the main run loop while started.
    void StartAnimation();
    void StopAnimation();
    bool IsAnimating() const { return m_timer != nullptr; }
    // Steps of the animation so far.
    uint64_t GetAnimationPhase() const { return m_phase; }
    // The filled part of a determinate bar, in the view's coordinates.
    PRect GetFilledRect() const;

    void DrawRect(PGC* gc, PRect dirty) override;

protected:
    ~PProgressIndicator() override;

private:
    static void Step(PTimer* timer, void* context);

    double m_min = 0;
    double m_max = 100;
    double m_value = 0;
    bool m_indeterminate = false;
    PTimer* m_timer = nullptr; // owned while animating
    uint64_t m_phase = 0;
};

class PImage;
