/*
 * Keeps a value in a range and steps it by an increment when one of two drawn arrows is pressed. A
 * press is turned into a direction by the half it hits and goes to Step, as do the click methods
 * in the class; Step alone calls the action, while the setters change the value silently.
 * m_pressed holds the direction until release and darkens that half.
 */
#include "platform/controls/PStepper.h"

#include <cmath>

#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"

PStepper::PStepper(PRect frame) : PView(frame) {}

double PStepper::Clamped(double value) const
{
    // Written as a negated comparison so that NaN, which fails it, also becomes the minimum.
    if (!(value >= m_min))
        return m_min;
    return value > m_max ? m_max : value;
}

void PStepper::SetMinValue(double value)
{
    m_min = value;
    m_value = Clamped(m_value);
}

void PStepper::SetMaxValue(double value)
{
    m_max = value;
    m_value = Clamped(m_value);
}

void PStepper::SetDoubleValue(double value)
{
    m_value = Clamped(value);
    SetNeedsDisplay();
}

void PStepper::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Changed(PViewChangeEnabled);
    SetNeedsDisplay();
}

void PStepper::SizeToFit()
{
    SetFrameSize(PSizeMake(13, 22));
}

void PStepper::Step(int direction)
{
    if (!m_enabled)
        return;
    // Wrapping lands exactly on the other end and drops the excess: in 0 .. 100, 98 plus 5 becomes
    // 0, not 3. Without wrapping the value stays at the end, and the action is still called.
    double next = m_value + direction * m_increment;
    if (next > m_max)
        next = m_wraps ? m_min : m_max;
    else if (next < m_min)
        next = m_wraps ? m_max : m_min;
    m_value = Clamped(next);
    SetNeedsDisplay();
    if (m_action)
        m_action(this, m_context);
}

void PStepper::MouseDown(PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse || !m_enabled)
        return;
    const PPoint p = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    const PRect b = GetBounds();
    // Flipped: the upper half has the smaller y.
    const bool upper = IsFlipped() ? p.y < b.origin.y + b.size.height * 0.5 : p.y >= b.origin.y + b.size.height * 0.5;
    m_pressed = upper ? 1 : -1;
    // The action may release the last outside reference to the stepper, so one is held until Step
    // has returned. m_pressed is set earlier so the action can see which arrow was pressed.
    PRef<PView> keep;
    keep.Set(this);
    Step(m_pressed);
}

void PStepper::MouseUp(PEvent*)
{
    if (m_pressed) {
        m_pressed = 0;
        SetNeedsDisplay();
    }
}

void PStepper::DrawRect(PGC* gc, PRect)
{
    const PRect b = GetBounds();
    // Rounded down to a whole point; with an odd height of 23 the halves are 11 and 12.
    const double mid = b.origin.y + std::floor(b.size.height * 0.5);
    // The two halves, the pressed one darker.
    for (int half = 0; half < 2; ++half) {
        const bool up = half == 0;
        const PRect r = up ? PRectMake(b.origin.x, b.origin.y, b.size.width, mid - b.origin.y)
                           : PRectMake(b.origin.x, mid, b.size.width, b.origin.y + b.size.height - mid);
        const double grey = m_pressed == (up ? 1 : -1) ? 0.78 : 0.93;
        PGCSetFillColor(gc, grey, grey, grey, 1);
        PGCFillRect(gc, r);
        const double cx = r.origin.x + r.size.width * 0.5;
        const double cy = r.origin.y + r.size.height * 0.5;
        const double ink = m_enabled ? 0.25 : 0.65;
        PGCSetFillColor(gc, ink, ink, ink, 1);
        PGCBeginPath(gc);
        if (up) {
            PGCMoveToPoint(gc, cx - 3, cy + 1.5);
            PGCAddLineToPoint(gc, cx + 3, cy + 1.5);
            PGCAddLineToPoint(gc, cx, cy - 1.5);
        } else {
            PGCMoveToPoint(gc, cx - 3, cy - 1.5);
            PGCAddLineToPoint(gc, cx + 3, cy - 1.5);
            PGCAddLineToPoint(gc, cx, cy + 1.5);
        }
        PGCClosePath(gc);
        PGCFillPath(gc);
    }
    PGCSetStrokeColor(gc, 0.6, 0.6, 0.6, 1);
    PGCSetLineWidth(gc, 1);
    PGCBeginPath(gc);
    // The half-point offsets centre a 1-point line within a row of points, so it does not straddle
    // two.
    PGCMoveToPoint(gc, b.origin.x, mid + 0.5);
    PGCAddLineToPoint(gc, b.origin.x + b.size.width, mid + 0.5);
    PGCStrokePath(gc);
    PGCStrokeRect(gc, PRectMake(b.origin.x + 0.5, b.origin.y + 0.5, b.size.width - 1, b.size.height - 1));
}
