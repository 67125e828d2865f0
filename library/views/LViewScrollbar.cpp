/*
 * Computes, moves and paints the two arrows and the thumb of a scroll bar, with one set of
 * functions for both axes that takes the direction as a flag. A new content length rebuilds the
 * boxes, and a new offset moves the thumb. Mouse presses and drags change only state and position
 * and then send a command to the parent; the thumb itself moves when an offset comes back through
 * PositionUpdate. The boxes are kept in the bar's own frame and shifted by Moved for painting and
 * invalidating. A usable length has to arrive before there is a thumb to drag.
 */
#include "library/views/LViewScrollbar.h"

#include <cmath>
#include <cstring>

#include "library/views/LViewControl.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"

namespace {

constexpr uint32_t kLViewScrollbarMsgReset = 0x06000102;
constexpr uint32_t kLViewScrollbarMsgPosition = 0x0e000101;
constexpr uint32_t kLViewScrollbarMsgStatus = 0x10000103;
constexpr uint32_t kLViewScrollbarMsgContentLength = 0x1e000101;
// The size of the status reply: a 32-bit state and four floats, 4 + 16 = 20 bytes. It must change
// together with the copying in MessageHandler.
constexpr uint64_t kLViewScrollbarStatusBytes = 20;
// A held arrow waits for the first delay once and for the shorter one from then on, so a brief
// click makes a single step.
constexpr double kLViewScrollbarFirstRepeat = 0.5;
constexpr double kLViewScrollbarRepeat = 0.04;

using LViewScrollbarBox = LBoundingBox2T<float>;

float LViewScrollbarLo(const LViewScrollbarBox& b, bool horizontal) { return horizontal ? b.left : b.top; }
float LViewScrollbarHi(const LViewScrollbarBox& b, bool horizontal) { return horizontal ? b.right : b.bottom; }

void LViewScrollbarSetSpan(LViewScrollbarBox& b, bool horizontal, float lo, float hi)
{
    if (horizontal) {
        b.left = lo;
        b.right = hi;
    } else {
        b.top = lo;
        b.bottom = hi;
    }
}

// Both edges count as inside, so a point on the border of two touching boxes lies in both, and the
// order in which a caller tests them decides.
bool LViewScrollbarContains(const LViewScrollbarBox& b, int x, int y)
{
    return float(x) >= b.left && float(x) <= b.right && float(y) >= b.top && float(y) <= b.bottom;
}

// Joins boxes with a positive width and height; false while none.
bool LViewScrollbarJoin(LViewScrollbarBox& into, bool joined, const LViewScrollbarBox& b)
{
    if (b.IsEmpty())
        return joined;
    // The first box replaces the target instead of being united with it; otherwise the zeros in a
    // fresh area would stretch the union to the origin.
    if (!joined) {
        into = b;
        return true;
    }
    into.left = std::fmin(into.left, b.left);
    into.top = std::fmin(into.top, b.top);
    into.right = std::fmax(into.right, b.right);
    into.bottom = std::fmax(into.bottom, b.bottom);
    return true;
}

LGuiSolidBrush LViewScrollbarGrey(int level) { return LGuiSolidBrush(LViewColour8(level, level, level)); }

// Anti-aliasing stays off for the whole paint and comes back however the
// paint ends.
class LViewScrollbarAntiAliasOff {
public:
    explicit LViewScrollbarAntiAliasOff(LPaintContext& context) : m_context(context), m_was(context.antiAliasing)
    {
        // The setting is kept in two places, the graphics context and the paint context's own
        // flag. Both are switched here and both are put back by the destructor, and without a
        // graphics context only the flag changes.
        if (context.graphicsContext)
            PGCSetShouldAntialias(context.graphicsContext, false);
        context.antiAliasing = false;
    }
    ~LViewScrollbarAntiAliasOff()
    {
        if (m_context.graphicsContext)
            PGCSetShouldAntialias(m_context.graphicsContext, m_was);
        m_context.antiAliasing = m_was;
    }

private:
    LPaintContext& m_context;
    bool m_was;
};

} // namespace

template <class T>
LViewScrollbarBase<T>::LViewScrollbarBase(Container& parent, int id) : LViewTemplate<T>(parent, id)
{
    ConstructDefault();
}

template <class T>
LViewScrollbarBase<T>::~LViewScrollbarBase()
{
    // The timer holds a reference to this bar, so it must not fire once the bar is gone.
    repeatTimer.Remove();
}

template <class T>
void LViewScrollbarBase<T>::ConstructDefault()
{
    contentLength = 0;
    thumbFraction = 1;
    // The arrow length is measured in horizontal character units for both axes, so vertical and
    // horizontal bars get arrows of equal length.
    arrowSize = float(this->MapCharacterUnitsToPixelsX(3.0f));
    offset = 0;
    barLength = 0;
    position = 0;
    ratio = 1;
    canScrollBack = false;
    canScrollForward = true;
    hoveredPart = kPartNone;
    backArrowBox = forwardArrowBox = thumbBox = thumbBoxAtPress = Box{};
    pressX = pressY = 0;
    state = kStateIdle;
    this->backgroundColour = LViewColour8(225, 225, 225);
    this->borderColour = LViewColour8(173, 173, 173);
}

template <class T>
typename LViewScrollbarBase<T>::Box LViewScrollbarBase<T>::Moved(const Box& b) const
{
    return Box{b.left + this->box.left, b.top + this->box.top, b.right + this->box.left, b.bottom + this->box.top};
}

template <class T>
void LViewScrollbarBase<T>::RepaintOwnBox(const Box& b)
{
    this->InvalidateViewNoScroll(Moved(b));
}

template <class T>
const typename LViewScrollbarBase<T>::Box* LViewScrollbarBase<T>::PartBox(int part) const
{
    switch (part) {
    case kPartThumb:
        return &thumbBox;
    case kPartBack:
        return &backArrowBox;
    case kPartForward:
        return &forwardArrowBox;
    default:
        return nullptr;
    }
}

template <class T>
int LViewScrollbarBase<T>::PartAt(int x, int y) const
{
    // The arrows are tested before the thumb, so on an edge they share the arrow is the part that
    // hovers.
    if (LViewScrollbarContains(backArrowBox, x, y))
        return kPartBack;
    if (LViewScrollbarContains(forwardArrowBox, x, y))
        return kPartForward;
    if (LViewScrollbarContains(thumbBox, x, y))
        return kPartThumb;
    return kPartNone;
}

// --- Messages and events ---

template <class T>
int LViewScrollbarBase<T>::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kLViewScrollbarMsgReset:
        // Only the numbers are reset. The thumb's box and the arrows' flags follow with the next
        // length or position message.
        state = kStateIdle;
        position = 0;
        offset = 0;
        return 1;
    case kLViewScrollbarMsgPosition:
        // Offsets are zero or negative while scrolling, so the unsigned data is read back as a
        // signed number before it is narrowed.
        PositionUpdate(int(int64_t(message.data)));
        return 1;
    case kLViewScrollbarMsgStatus: {
        if (!message.data || message.size != kLViewScrollbarStatusBytes)
            return 6;
        unsigned char* out = reinterpret_cast<unsigned char*>(message.data);
        const int32_t s = state;
        const float values[4] = {contentLength, barLength, offset, position};
        // The reply is packed without gaps: state at byte 0, then contentLength at 4, barLength at
        // 8, offset at 12 and position at 16. Copying bytes means that the receiver's buffer needs
        // no particular alignment.
        std::memcpy(out, &s, sizeof(s));
        std::memcpy(out + sizeof(s), values, sizeof(values));
        return 1;
    }
    case kLViewScrollbarMsgContentLength:
        // The length comes by address; without one there is nothing to take.
        if (!message.data)
            return 6;
        std::memcpy(&contentLength, reinterpret_cast<const void*>(message.data), sizeof(float));
        EvContentSizeUpdated();
        return 1;
    default:
        return LViewTemplate<T>::MessageHandler(message);
    }
}

template <class T>
int LViewScrollbarBase<T>::EventHandler(LViewEvent event)
{
    int x = 0, y = 0;
    switch (event.id) {
    case kLViewEventLButtonDown:
    // A double click counts as another press; without this, every second click of a quick series
    // on an arrow would be lost.
    case kLViewEventDoubleClick:
        event.GetPoint(x, y);
        EvMouseLButtonDown(x, y);
        return 1;
    case kLViewEventLButtonUp:
        event.GetPoint(x, y);
        EvMouseLButtonUp(x, y);
        return 1;
    case kLViewEventMouseMove:
        event.GetPoint(x, y);
        EvMouseMove(x, y);
        return 1;
    case kLViewEventMouseEnter:
        return 1;
    case kLViewEventMouseOut:
        EvMouseOut();
        return 1;
    default:
        return 0;
    }
}

// --- Geometry ---

template <class T>
void LViewScrollbarBase<T>::ContentSizeUpdatedAlong(bool horizontal)
{
    const float w = this->box.GetWidth(), h = this->box.GetHeight(), a = arrowSize;
    if (horizontal) {
        backArrowBox = Box{0, 0, a, h};
        forwardArrowBox = Box{w - a, 0, w, h};
        barLength = w;
    } else {
        backArrowBox = Box{0, 0, w, a};
        forwardArrowBox = Box{0, h - a, w, h};
        barLength = h;
    }
    // Written as a negated comparison so that a NaN length leaves here too. On this return and the
    // next one the thumb, the flags and the picture stay as they were.
    if (!(barLength > 0))
        return;
    ratio = contentLength / barLength;
    if (!(ratio > 0))
        return;
    // The share of the content in view, at most 1. For a bar of 250 and a content of 1000 the
    // ratio is 4 and the share 0.25; with arrows of 25 the track is 200 and the thumb 50.
    const float visible = std::fmin(1.0f, 1.0f / ratio);
    // A bar shorter than its two arrows has no track at all.
    const float track = std::fmax(0.0f, barLength - 2 * a);
    float thumbLength;
    if (horizontal) {
        thumbFraction = visible;
        thumbLength = visible * track;
    } else {
        // A vertical thumb is never shorter than an arrow unless the track itself is. With arrows
        // of 25, a track of 200 and a share of 0.025 it would be 5 long and becomes 25, so
        // thumbFraction is recomputed as 0.125 to match. The horizontal thumb has no such minimum.
        thumbLength = std::fmax(std::fmin(track, a), track * visible);
        thumbFraction = track > 0 ? thumbLength / track : visible;
    }
    // The thumb can travel only the track less its own length. With a track of 200, a thumb of 50
    // and arrows of 25, position 0.5 puts it at 100 to 150.
    const float lo = (track - thumbLength) * position + a;
    thumbBox = horizontal ? Box{lo, 0, lo + thumbLength, h} : Box{0, lo, w, lo + thumbLength};
    canScrollBack = horizontal ? offset < 0 : position > 0;
    // The lowest offset is minus the overflow: a content of 1000 in a bar of 250 ends at -750. For
    // a content shorter than the bar the limit is positive, so offset 0 cannot go forward.
    canScrollForward = offset > -std::trunc(contentLength - barLength);
    this->InvalidateViewNoScroll();
}

template <class T>
void LViewScrollbarBase<T>::PositionUpdateAlong(int newOffset, bool horizontal)
{
    offset = float(newOffset);
    const float range = -std::trunc(contentLength - barLength);
    // Offset and range are both negative when the content overflows, so -375 of -750 gives 0.5. A
    // content that just fits has a range of 0 and must not be divided by.
    position = range != 0 ? offset / range : 0;
    const bool wasBack = canScrollBack, wasForward = canScrollForward;
    canScrollBack = offset < 0;
    canScrollForward = offset > range;

    const float a = arrowSize;
    const float track = std::fmax(0.0f, barLength - 2 * a);
    const float thumbLength = thumbFraction * track;
    float lo = (track - thumbLength) * position + a;
    // The upper limit is applied first and the lower one last, so when there is no room between
    // the arrows the thumb rests against the back arrow.
    lo = std::fmin(lo, LViewScrollbarLo(forwardArrowBox, horizontal) - thumbLength);
    lo = std::fmax(lo, LViewScrollbarHi(backArrowBox, horizontal));

    const Box old = thumbBox;
    // The length is taken from the existing box, so moving the thumb does not resize it; only a
    // content length update does.
    const float length = LViewScrollbarHi(thumbBox, horizontal) - LViewScrollbarLo(thumbBox, horizontal);
    LViewScrollbarSetSpan(thumbBox, horizontal, lo, lo + length);

    Box area{};
    bool joined = LViewScrollbarJoin(area, false, old);
    joined = LViewScrollbarJoin(area, joined, thumbBox);
    // The repaint covers the thumb's old place, its new place and the place where it was last
    // pressed. An arrow joins only when its ability to scroll has changed, since its colour
    // changes with it.
    joined = LViewScrollbarJoin(area, joined, thumbBoxAtPress);
    if (wasBack != canScrollBack)
        joined = LViewScrollbarJoin(area, joined, backArrowBox);
    if (wasForward != canScrollForward)
        joined = LViewScrollbarJoin(area, joined, forwardArrowBox);
    if (!joined)
        return;
    area = Moved(area);
    area.bottom += 1;
    this->InvalidateViewNoScroll(area);
}

// --- Mouse ---

template <class T>
void LViewScrollbarBase<T>::EvMouseLButtonDown(int x, int y)
{
    // The base treats a press as vertical; the horizontal bar overrides this handler.
    PressAt(x, y, false);
}

template <class T>
void LViewScrollbarBase<T>::PressAt(int x, int y, bool horizontal)
{
    if (LViewScrollbarContains(thumbBox, x, y)) {
        // A press on the thumb sends no command yet, since nothing has moved. It records the start
        // of the drag and captures the mouse, so that the drag goes on when the pointer leaves the
        // bar.
        state = kStateThumbDragged;
        pressX = float(x);
        pressY = float(y);
        thumbBoxAtPress = thumbBox;
        this->MouseCapture(this->handle);
        RepaintOwnBox(thumbBox);
        return;
    }
    const bool back = LViewScrollbarContains(backArrowBox, x, y);
    if (back || LViewScrollbarContains(forwardArrowBox, x, y)) {
        // The state is set before the command goes out, because that is where the parent can learn
        // what was pressed. The first step happens at once and the timer only supplies the
        // repeats.
        state = back ? kStateBackHeld : kStateForwardHeld;
        this->CommandSendToParent();
        repeatTimer.Install(kLViewScrollbarFirstRepeat);
        RepaintOwnBox(back ? backArrowBox : forwardArrowBox);
        return;
    }
    const float fx = float(x), fy = float(y);
    bool before;
    if (horizontal)
        before = fy >= 0 && fx <= thumbBox.left && fx >= backArrowBox.right && fy <= this->box.GetHeight();
    else
        before = fx >= 0 && fx <= this->box.GetWidth() && fy >= backArrowBox.bottom && fy <= thumbBox.top;
    // A press that is not between the back arrow and the thumb counts as after the thumb. No timer
    // is started, so holding the button here pages once.
    state = before ? kStatePageBefore : kStatePageAfter;
    this->CommandSendToParent();
}

template <class T>
void LViewScrollbarBase<T>::tmntfTimer()
{
    // A tick that arrives after the button was released finds another state and ends the repeat.
    // While an arrow is held, each tick installs the next one.
    if (state != kStateBackHeld && state != kStateForwardHeld)
        return;
    this->CommandSendToParent();
    repeatTimer.Install(kLViewScrollbarRepeat);
}

template <class T>
void LViewScrollbarBase<T>::MouseMoveAlong(int x, int y, bool horizontal)
{
    if (state == kStateThumbDragged) {
        const float pressLo = LViewScrollbarLo(thumbBoxAtPress, horizontal);
        const float pressHi = LViewScrollbarHi(thumbBoxAtPress, horizontal);
        const float backEnd = LViewScrollbarHi(backArrowBox, horizontal);
        // The distance is measured from the press and not from the last move, so a pointer that
        // overshoots the end has to come back the same way before the thumb leaves it. For a thumb
        // pressed at 100 to 150 and a forward arrow starting at 225, a move of 180 is cut to 75.
        float d = float(horizontal ? x : y) - (horizontal ? pressX : pressY);
        d = std::fmin(d, LViewScrollbarLo(forwardArrowBox, horizontal) - pressHi);
        d = std::fmax(d, backEnd - pressLo);
        const float lo = pressLo + d, hi = pressHi + d;
        const float track = std::fmax(0.0f, barLength - 2 * arrowSize);
        // The room for travel. With a track of 200, a thumb of 50 and a back arrow ending at 25, a
        // thumb dragged to 175 gives (175 - 25) / 150 = 1, the end of the content.
        const float free = track - (hi - lo);
        // A thumb filling the whole track has nowhere to go.
        position = free > 0 ? (lo - backEnd) / free : 0;
        this->CommandSendToParent();
    }
    const int part = PartAt(x, y);
    if (part == hoveredPart)
        return;
    // The old box is looked up before hoveredPart changes, so one repaint clears the old highlight
    // and draws the new one.
    const Box* oldBox = PartBox(hoveredPart);
    const Box* newBox = PartBox(part);
    hoveredPart = part;
    Box area{};
    bool joined = oldBox ? LViewScrollbarJoin(area, false, *oldBox) : false;
    if (newBox)
        joined = LViewScrollbarJoin(area, joined, *newBox);
    if (joined)
        RepaintOwnBox(area);
}

template <class T>
void LViewScrollbarBase<T>::EvMouseLButtonUp(int, int)
{
    // The state still tells which part was held, so it is read here before it turns idle. Page
    // presses hold neither timer nor capture and need only the reset.
    if (state == kStateBackHeld || state == kStateForwardHeld) {
        repeatTimer.Remove();
        RepaintOwnBox(state == kStateBackHeld ? backArrowBox : forwardArrowBox);
    } else if (state == kStateThumbDragged) {
        this->MouseRelease();
        RepaintOwnBox(thumbBox);
    }
    state = kStateIdle;
}

template <class T>
void LViewScrollbarBase<T>::EvMouseOut()
{
    // Leaving the bar stops the repeat but keeps the state until the button is released; coming
    // back does not restart the timer. A thumb drag goes on unaffected.
    repeatTimer.Remove();
    if (hoveredPart == kPartNone)
        return;
    const Box* partBox = PartBox(hoveredPart);
    hoveredPart = kPartNone;
    if (partBox && !partBox->IsEmpty())
        this->InvalidateViewNoScroll();
}

// --- Painting ---

template <class T>
void LViewScrollbarBase<T>::PaintThumb(LPaintContext& context, LViewScrollDirection direction)
{
    // With nothing to scroll in either direction the thumb is left out and the track stays empty.
    if (!canScrollBack && !canScrollForward)
        return;
    Box b = Moved(thumbBox);
    if (direction == kLViewScrollHorizontal) {
        b.top += 2;
        b.bottom -= 2;
    } else {
        b.left += 2;
        b.right -= 2;
    }
    // Dragging takes precedence over hovering, and a lower level is darker.
    const int level = state == kStateThumbDragged ? 120 : hoveredPart == kPartThumb ? 150 : 170;
    LPaintSurface::FillRect(context, LViewScrollbarGrey(level), b.left, b.top, b.GetWidth(), b.GetHeight());
}

template <class T>
void LViewScrollbarBase<T>::PaintAlong(LPaintContext& context, bool horizontal)
{
    // Created before anything is drawn and alive to the end of the function, so it covers the
    // thumb as well.
    LViewScrollbarAntiAliasOff antiAliasOff(context);
    const Box& b = this->box;
    LPaintSurface::FillRect(context, LGuiSolidBrush(this->backgroundColour), b.left, b.top, b.GetWidth(),
                            b.GetHeight());

    struct Arrow {
        const Box* box;
        bool canScroll;
        bool held;
        bool hovered;
        bool back;
    };
    const Arrow arrows[2] = {
        {&backArrowBox, canScrollBack, state == kStateBackHeld, hoveredPart == kPartBack, true},
        {&forwardArrowBox, canScrollForward, state == kStateForwardHeld, hoveredPart == kPartForward, false},
    };
    for (const Arrow& arrow : arrows) {
        const Box box = Moved(*arrow.box);
        if (arrow.canScroll) {
            if (arrow.held || arrow.hovered)
                LPaintSurface::FillRect(context, LViewScrollbarGrey(arrow.held ? 120 : 150), box.left, box.top,
                                        box.GetWidth(), box.GetHeight());
            else
                LPaintSurface::FillRect(context, LGuiSolidBrush(this->backgroundColour), box.left, box.top,
                                        box.GetWidth(), box.GetHeight());
        }
        // A quarter of the bar's thickness sets the arrow's size. In a bar 16 thick q is 4: the
        // base is 8 wide and the tip lies 4 from it, 2 to either side of the centre. For the back
        // arrow the tip's sign is negative, which points it left or up.
        const float q = (horizontal ? box.GetHeight() : box.GetWidth()) / 4;
        const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        // The tip and the two corners of the base.
        float px[3], py[3];
        if (horizontal) {
            const float tip = arrow.back ? -q / 2 : q / 2;
            px[0] = cx + tip;
            py[0] = cy;
            px[1] = px[2] = cx - tip;
            py[1] = cy - q;
            py[2] = cy + q;
        } else {
            const float tip = arrow.back ? -q / 2 : q / 2;
            px[0] = cx;
            py[0] = cy + tip;
            px[1] = cx + q;
            px[2] = cx - q;
            py[1] = py[2] = cy - tip;
        }
        const int level = !arrow.canScroll ? 164 : arrow.held ? 48 : 80;
        LPaintSurface::FillTriangle(context, LViewScrollbarGrey(level), int(px[0]), int(py[0]), int(px[1]),
                                    int(py[1]), int(px[2]), int(py[2]));
    }
    PaintThumb(context, horizontal ? kLViewScrollHorizontal : kLViewScrollVertical);
}

// The member functions are defined in this source file, so other files can link only against the
// types instantiated here. Another T needs its own three lines.
template class LViewScrollbarBase<LPaintControlPrePaint>;
template class LViewScrollbarV<LPaintControlPrePaint>;
template class LViewScrollbarH<LPaintControlPrePaint>;
