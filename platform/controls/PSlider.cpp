/*
 * Draws three mouse and display controls and turns presses and drags into values: a slider, a
 * stand-alone scroller and a progress bar. In the first two, GetKnobRect maps the value to a place
 * on the track, and the mouse methods map a pointer place back to a value, so both directions must
 * use the same free length, track minus knob. A press stores the grip in m_grab, which the drag
 * then subtracts. Setting a value from code only redraws; the mouse paths also call SendAction.
 * The progress bar takes no mouse input and is moved by a timer that it owns while animating.
 */
#include "platform/controls/PSlider.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PRunLoop.h"
#include "platform/controls/PScrollView.h"

namespace {

constexpr double kTrackThickness = 4;
constexpr double kTickLength = 4;

// A value kept inside a range whose ends may come in either order.
double Clamp(double value, double a, double b)
{
    // NaN and both infinities go to the lower end, so +infinity does not become the upper one.
    if (!std::isfinite(value))
        return std::min(a, b);
    // std::clamp is undefined when its low bound exceeds its high one, so the ends are sorted
    // first: Clamp(7, 5, 0) gives 5.
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

void FillRoundedRect(PGC* gc, PRect r, double radius)
{
    PGCBeginPath(gc);
    PGCAddRoundedRect(gc, r, radius);
    PGCFillPath(gc);
}

// A null event or one that is not a mouse event fails the cast and yields a default point instead
// of a crash.
PPoint LocalPoint(const PView* view, PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    return mouse ? view->ConvertPointFromView(mouse->GetLocationInWindow(), nullptr) : PPoint{};
}

} // namespace

// Slider.

void PSlider::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Changed(PViewChangeEnabled);
}

// The value is pulled into the new range at once, so the order of the two setters matters. From 0
// .. 1 with value 0.5, a minimum of 10 makes the range 1 .. 10 for the moment and the value 1; a
// maximum of 20 after it moves the value to 10.
void PSlider::SetMinValue(double value)
{
    if (!std::isfinite(value))
        return;
    m_min = value;
    m_value = Clamp(m_value, m_min, m_max);
    SetNeedsDisplay(true);
}

void PSlider::SetMaxValue(double value)
{
    if (!std::isfinite(value))
        return;
    m_max = value;
    m_value = Clamp(m_value, m_min, m_max);
    SetNeedsDisplay(true);
}

// Sends no action, so setting the value from code cannot loop back through a handler; the mouse
// methods compare the value before and after and act themselves.
void PSlider::SetDoubleValue(double value)
{
    const double v = Clamp(value, m_min, m_max);
    if (v != m_value) {
        m_value = v;
        SetNeedsDisplay(true);
    }
}

int PSlider::GetIntValue() const
{
    // Within int's range by the clamp below; the range itself may be wider.
    return static_cast<int>(std::clamp(m_value, -2147483648.0, 2147483647.0));
}

void PSlider::SetNumberOfTickMarks(int count)
{
    m_ticks = std::max(0, count);
    SetNeedsDisplay(true);
}

// The knob leaves 2 points of the view's thickness free and grows no larger than 18: a thickness
// of 12 gives 10, and one of 2 or less gives no knob.
double PSlider::KnobLength() const
{
    const PSize size = GetFrame().size;
    const double across = IsVertical() ? size.width : size.height;
    return std::max(0.0, std::min(18.0, across - 2));
}

PRect PSlider::GetKnobRect() const
{
    const PSize size = GetFrame().size;
    const bool vertical = IsVertical();
    const double length = vertical ? size.height : size.width;
    const double knob = KnobLength();
    const double room = std::max(0.0, length - knob);
    const double span = m_max - m_min;
    // With the ends reversed both differences change sign, so the fraction still holds: value 7.5
    // in 10 .. 0 gives -2.5 / -10 = 0.25. The finite test on the next line catches a range so wide
    // that the subtraction overflows.
    double f = span != 0 ? (m_value - m_min) / span : 0;
    f = std::clamp(std::isfinite(f) ? f : 0.0, 0.0, 1.0);
    if (vertical)
        return PRectMake((size.width - knob) / 2, room * (1 - f), knob, knob);
    // With tick marks below, the knob sits above them.
    const double y = m_ticks > 0 ? std::max(0.0, size.height - knob - kTickLength - 1) : (size.height - knob) / 2;
    // In a 118 x 20 slider without ticks the knob is 18 and the room 100, so a fraction of 0.25
    // puts the knob's left edge at 25. The vertical case uses 1 - f because y grows downwards
    // while the minimum is at the bottom.
    return PRectMake(room * f, y, knob, knob);
}

void PSlider::DrawTickMarks(PGC* gc)
{
    if (m_ticks <= 0)
        return;
    const PSize size = GetFrame().size;
    const bool vertical = IsVertical();
    const double knob = KnobLength();
    const double room = std::max(0.0, (vertical ? size.height : size.width) - knob);
    PGCSetFillColor(gc, 0.45, 0.45, 0.45, m_enabled ? 1 : 0.4);
    for (int i = 0; i < m_ticks; ++i) {
        // Ticks are spread over the places the knob's centre can reach, not the whole view: 5
        // ticks with knob 18 and room 100 stand at 9, 34, 59, 84 and 109. A single tick goes in
        // the middle, which also avoids dividing by zero.
        const double f = m_ticks == 1 ? 0.5 : double(i) / (m_ticks - 1);
        const double at = knob / 2 + room * f;
        if (vertical)
            PGCFillRect(gc, PRectMake(size.width - kTickLength, at - 0.5, kTickLength, 1));
        else
            PGCFillRect(gc, PRectMake(at - 0.5, size.height - kTickLength, 1, kTickLength));
    }
}

void PSlider::DrawKnob(PGC* gc, PRect knob)
{
    if (!(knob.size.width > 0))
        return;
    PGCSetFillColor(gc, 0.5, 0.5, 0.5, m_enabled ? 1 : 0.4);
    PGCFillEllipseInRect(gc, knob);
    PGCSetFillColor(gc, 1, 1, 1, 1);
    // The white disc is inset by 1 point, leaving the grey one beneath as a rim.
    PGCFillEllipseInRect(gc, PRectMake(knob.origin.x + 1, knob.origin.y + 1, knob.size.width - 2, knob.size.height - 2));
}

void PSlider::DrawRect(PGC* gc, PRect)
{
    const PSize size = GetFrame().size;
    const bool vertical = IsVertical();
    const PRect knob = GetKnobRect();
    const double knobLength = KnobLength();
    const double length = vertical ? size.height : size.width;
    // The track starts and ends where the knob's centre does at the two extremes, so the filled
    // part is empty at the minimum and complete at the maximum.
    const double start = knobLength / 2;
    const double end = std::max(start, length - knobLength / 2);
    PRect track, filled;
    if (vertical) {
        const double x = knob.origin.x + knob.size.width / 2 - kTrackThickness / 2;
        track = PRectMake(x, start, kTrackThickness, end - start);
        const double at = knob.origin.y + knob.size.height / 2;
        filled = PRectMake(x, at, kTrackThickness, std::max(0.0, end - at));
    } else {
        const double y = knob.origin.y + knob.size.height / 2 - kTrackThickness / 2;
        track = PRectMake(start, y, end - start, kTrackThickness);
        filled = PRectMake(start, y, std::max(0.0, knob.origin.x + knob.size.width / 2 - start), kTrackThickness);
    }
    PGCSetFillColor(gc, 0.78, 0.78, 0.78, 1);
    FillRoundedRect(gc, track, kTrackThickness / 2);
    // The part from the minimum to the knob in the accent colour.
    PGCSetFillColor(gc, 0.2, 0.45, 0.85, m_enabled ? 1 : 0.4);
    FillRoundedRect(gc, filled, kTrackThickness / 2);
    // Ticks and knob are virtual, so a subclass can replace either; the knob comes last to lie
    // over the track and the ticks.
    DrawTickMarks(gc);
    DrawKnob(gc, knob);
}

// The inverse of GetKnobRect. With the grip taken off, the point becomes the knob's leading edge:
// at width 118, pointer 59 and grip 9, 50 / 100 gives the middle of the range. Without room to
// move, the current value is returned, so a press changes nothing.
double PSlider::ValueAt(PPoint point) const
{
    const PSize size = GetFrame().size;
    const bool vertical = IsVertical();
    const double knob = KnobLength();
    const double room = (vertical ? size.height : size.width) - knob;
    if (!(room > 0))
        return m_value;
    const double at = (vertical ? point.y : point.x) - m_grab;
    double f = std::clamp(at / room, 0.0, 1.0);
    if (vertical)
        f = 1 - f;
    return m_min + (m_max - m_min) * f;
}

PPoint PSlider::PointOf(PEvent* event) const
{
    return LocalPoint(this, event);
}

// Acts only when the value really changed, so moving across the track or past its end stays
// silent.
void PSlider::TrackTo(PPoint point)
{
    const double before = m_value;
    SetDoubleValue(ValueAt(point));
    if (m_continuous && m_value != before)
        SendAction();
}

void PSlider::MouseDown(PEvent* event)
{
    if (!m_enabled)
        return;
    const PPoint p = PointOf(event);
    const PRect knob = GetKnobRect();
    const bool vertical = IsVertical();
    // Only the position along the track counts; a press above or below the knob but level with it
    // still takes hold of it.
    const double at = vertical ? p.y : p.x;
    const double start = vertical ? knob.origin.y : knob.origin.x;
    const double length = vertical ? knob.size.height : knob.size.width;
    // On the knob the grip stays where it was taken; on the track the
    // knob's centre comes under the pointer.
    m_grab = at >= start && at < start + length ? at - start : length / 2;
    // The grip must be set before ValueAt reads it. StartTracking runs before m_tracking is set
    // and StopTracking after it is cleared, so IsTracking is false in both hooks but true during
    // the actions between them.
    StartTracking(p);
    m_tracking = true;
    SetDoubleValue(ValueAt(p));
    // A click acts at once; a slider that is not continuous acts on release.
    if (m_continuous)
        SendAction();
}

void PSlider::MouseDragged(PEvent* event)
{
    if (!m_tracking)
        return;
    TrackTo(PointOf(event));
}

void PSlider::MouseUp(PEvent* event)
{
    if (!m_tracking)
        return;
    const PPoint p = PointOf(event);
    const double before = m_value;
    SetDoubleValue(ValueAt(p));
    // A non-continuous slider acts here even if the value is unchanged. A continuous one has
    // already reported its drags and acts only if the release point moved the value again.
    if (!m_continuous || m_value != before)
        SendAction();
    m_tracking = false;
    StopTracking(p, true);
}

// Stand-alone scroller.

void PScrollBar::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Changed(PViewChangeEnabled);
}

void PScrollBar::SetDoubleValue(double value)
{
    if (!std::isfinite(value) || value == m_value)
        return;
    m_value = value;
    SetNeedsDisplay(true);
}

void PScrollBar::SetKnobProportion(double proportion)
{
    proportion = std::isfinite(proportion) ? std::clamp(proportion, 0.0, 1.0) : 0.0;
    if (proportion == m_proportion)
        return;
    m_proportion = proportion;
    SetNeedsDisplay(true);
}

PRect PScrollBar::GetKnobRect() const
{
    const PSize size = GetFrame().size;
    const bool vertical = IsVertical();
    const double track = vertical ? size.height : size.width;
    // A track too short for the minimum knob gives an empty rectangle, which the mouse methods
    // test before they use it.
    if (!(track >= PScrollerMinKnobLength))
        return PRect{};
    return PScrollerKnobRect(size, vertical, m_proportion, m_value);
}

void PScrollBar::DrawRect(PGC* gc, PRect)
{
    PScrollerDrawTrack(gc, GetBounds(), GetKnobRect(), m_enabled);
}

double PScrollBar::Along(PEvent* event) const
{
    const PPoint p = LocalPoint(this, event);
    return IsVertical() ? p.y : p.x;
}

// Limits pointer moves to 0 .. 1, though SetDoubleValue accepts values outside. The value is
// stored before the action, so a handler reads the new one.
void PScrollBar::MoveTo(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_value)
        return;
    SetDoubleValue(value);
    SendAction();
}

void PScrollBar::MouseDown(PEvent* event)
{
    // A grip of -1 means that no knob is held. It stays so after a press beside the knob, and a
    // drag that follows does nothing.
    m_grab = -1;
    m_hitPart = PScrollerNoPart;
    const PRect knob = GetKnobRect();
    if (!m_enabled || !(knob.size.width > 0) || !(knob.size.height > 0))
        return;
    const bool vertical = IsVertical();
    const double at = Along(event);
    const double start = vertical ? knob.origin.y : knob.origin.x;
    const double length = vertical ? knob.size.height : knob.size.width;
    if (at >= start && at < start + length) {
        m_hitPart = PScrollerKnob;
        m_grab = at - start;
        return;
    }
    // A page is what the knob shows of the whole; a knob filling the
    // track leaves nothing to page through.
    const double page = m_proportion < 1 ? m_proportion / (1 - m_proportion) : 0;
    // The value runs over the hidden part of the whole, so a page is measured against that: a
    // proportion of 0.2 gives 0.2 / 0.8 = 0.25. A proportion of 0 has no page and steps by a
    // tenth.
    const double step = page > 0 ? page : 0.1;
    m_hitPart = at < start ? PScrollerDecrementPage : PScrollerIncrementPage;
    // The hit part is already set, so the action can ask for it. A value beyond an end counts from
    // that end: from 1.5 with step 0.25, paging back gives 0.75.
    MoveTo(at < start ? std::min(m_value, 1.0) - step : std::max(m_value, 0.0) + step);
}

void PScrollBar::MouseDragged(PEvent* event)
{
    const PRect knob = GetKnobRect();
    if (m_grab < 0 || !(knob.size.width > 0))
        return;
    const bool vertical = IsVertical();
    const double track = vertical ? GetFrame().size.height : GetFrame().size.width;
    const double room = track - (vertical ? knob.size.height : knob.size.width);
    if (!(room > 0))
        return;
    // The pointer less the grip is the knob's leading edge: track 100, knob 20, grip 5 and pointer
    // 45 give 40 / 80 = 0.5.
    MoveTo((Along(event) - m_grab) / room);
}

void PScrollBar::MouseUp(PEvent*)
{
    // The hit part is kept, so it can still be read after the release.
    m_grab = -1;
}

// Progress indicator.

PProgressIndicator::~PProgressIndicator()
{
    // The timer holds a bare pointer to this object as its context, so it must be stopped before
    // the object goes.
    StopAnimation();
}

void PProgressIndicator::SetDoubleValue(double value)
{
    const double v = Clamp(value, m_min, m_max);
    if (v == m_value)
        return;
    m_value = v;
    SetNeedsDisplay(true);
}

void PProgressIndicator::SetIndeterminate(bool indeterminate)
{
    if (indeterminate == m_indeterminate)
        return;
    m_indeterminate = indeterminate;
    SetNeedsDisplay(true);
}

void PProgressIndicator::StartAnimation()
{
    // Starting twice keeps the one timer. The phase is not reset, so a restarted band goes on from
    // where it stood.
    if (m_timer)
        return;
    m_timer = PRunLoopGetMain().CreateTimer(&PProgressIndicator::Step, this);
    if (m_timer)
        m_timer->SetDelay(PProgressAnimationStep);
}

void PProgressIndicator::StopAnimation()
{
    if (!m_timer)
        return;
    m_timer->Invalidate();
    m_timer->Release();
    m_timer = nullptr;
    SetNeedsDisplay(true);
}

void PProgressIndicator::Step(PTimer* timer, void* context)
{
    auto* self = static_cast<PProgressIndicator*>(context);
    // Ignores a call from a timer that is no longer the current one.
    if (self->m_timer != timer)
        return;
    ++self->m_phase;
    self->SetNeedsDisplay(true);
    // Each step sets the delay for the next one.
    timer->SetDelay(PProgressAnimationStep);
}

PRect PProgressIndicator::GetFilledRect() const
{
    const PSize size = GetFrame().size;
    const double span = m_max - m_min;
    // An empty range fills nothing and avoids a division by zero.
    const double f = span > 0 ? std::clamp((m_value - m_min) / span, 0.0, 1.0) : 0;
    return PRectMake(0, 0, size.width * f, size.height);
}

void PProgressIndicator::DrawRect(PGC* gc, PRect)
{
    const PSize size = GetFrame().size;
    // A bar of at most 6 points, centred across the view.
    const double thickness = std::min(6.0, size.height);
    const double y = (size.height - thickness) / 2;
    PGCSetFillColor(gc, 0.85, 0.85, 0.85, 1);
    FillRoundedRect(gc, PRectMake(0, y, size.width, thickness), thickness / 2);
    PGCSetFillColor(gc, 0.2, 0.45, 0.85, 1);
    if (m_indeterminate) {
        // A band of a quarter of the bar, sweeping from left to right.
        const double band = size.width / 4;
        const double travel = size.width + band;
        // The band starts just outside the left edge and moves 8 points a step. At width 200 the
        // band is 50 and the travel 250: phase 10 puts it at 30 .. 80, and phase 32 wraps to 256 -
        // 250 - 50 = -44, showing only 0 .. 6.
        const double at = travel > 0 ? std::fmod(double(m_phase) * 8, travel) - band : 0;
        const double x0 = std::max(0.0, at), x1 = std::min(size.width, at + band);
        if (x1 > x0)
            FillRoundedRect(gc, PRectMake(x0, y, x1 - x0, thickness), thickness / 2);
        return;
    }
    const PRect filled = GetFilledRect();
    if (filled.size.width > 0)
        FillRoundedRect(gc, PRectMake(0, y, filled.size.width, thickness), thickness / 2);
}

// Image view.
