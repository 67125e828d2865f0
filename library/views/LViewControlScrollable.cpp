/*
 * Gives a scrollable control its geometry, painting and mouse routing, while the derived class
 * measures and paints the content. A changed box goes through UpdateContentRect, which refits the
 * bars and then reports the content extent. A derived handler offers mouse events to
 * EventHandleScrollbars first, and those answered with 0 are left for it to handle. Three planes
 * meet here: the box lies on the parent's plane, mouse points count from the control's corner, and
 * content is shifted further by offsetX and offsetY.
 */
#include "library/views/LViewControlScrollable.h"

#include <cmath>

#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LPaintControl.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"

namespace {

// A bar may be null or hidden, and either way takes no room. Layout, hit testing and painting all
// ask here, so they agree on which bars are there.
bool LViewControlScrollableBarShown(const LViewTemplate<LPaintControlPrePaint>* bar)
{
    return bar && bar->visible;
}

} // namespace

template <class P>
void LViewControlScrollableTemplate<P>::ViewInit()
{
    Control::ViewInit();
    Scrollable::ViewInit();
}

// A bar that shows replaces the pixel inset on its side instead of adding to it. A box of 0, 0,
// 100, 50 with a vertical bar 15 thick gives 1, 1, 85, 49.
template <class P>
typename LViewControlScrollableTemplate<P>::Box LViewControlScrollableTemplate<P>::GetClientRect()
{
    const float t = float(this->BarThickness());
    const Box& b = this->box;
    Box client{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
    if (LViewControlScrollableBarShown(this->verticalBar))
        client.right = b.right - t;
    if (LViewControlScrollableBarShown(this->horizontalBar))
        client.bottom = b.bottom - t;
    return client;
}

template <class P>
void LViewControlScrollableTemplate<P>::InvalidateView()
{
    // The box is already on the parent's plane, so it goes to the parent without the shift that
    // the overload with an area applies.
    this->parent->InvalidateRect(this->box);
}

// Takes an area on the content plane and moves it to the parent's. With box.left 10 and offsetX
// -30, a content x of 50 becomes 30.
template <class P>
void LViewControlScrollableTemplate<P>::InvalidateView(Box area)
{
    const float dx = this->box.left + float(this->offsetX), dy = this->box.top + float(this->offsetY);
    area.left += dx;
    area.right += dx;
    area.top += dy;
    area.bottom += dy;
    LViewTemplate<P>::InvalidateView(area);
}

template <class P>
void LViewControlScrollableTemplate<P>::InvalidateRect(Box area)
{
    InvalidateView(area);
}

// --- Content size ---

template <class P>
void LViewControlScrollableTemplate<P>::ContentMeasureSize()
{
    float minimumWidth = 0, minimumHeight = 0, requestedWidth = 0, requestedHeight = 0;
    GetContentSizeMinimum(minimumWidth, minimumHeight);
    GetContentSizeRequested(requestedWidth, requestedHeight);
    const float t = float(this->BarThickness());
    float width;
    if (std::fmax(minimumHeight, requestedHeight) > this->box.GetHeight())
        // A vertical bar will show: the content is laid out beside it.
        width = std::fmax(minimumWidth, std::fmin(requestedWidth, this->box.GetWidth() - t));
    else
        width = std::fmax(minimumWidth, requestedWidth);
    // The width has to be settled first, because the content's height may depend on it. In a box
    // 200 wide with a bar of 15, a requested width of 300 becomes 185 when the content is too
    // tall, and stays 300 when it is not.
    const float height = std::fmax(GetContentHeightForWidth(width), minimumHeight);
    this->contentExtent = Box{0, 0, width, height};
}

template <class P>
void LViewControlScrollableTemplate<P>::UpdateContentRect()
{
    // Written as negations so that a size that is not a number is turned away as well. Until the
    // box has an area, the bars and the extent stay as they are.
    if (!(this->box.GetWidth() > 0) || !(this->box.GetHeight() > 0))
        return;
    this->ScrollbarUpdate();
    EvContentSizeSet(this->contentExtent.GetWidth(), this->contentExtent.GetHeight());
}

// --- Messages ---

template <class P>
int LViewControlScrollableTemplate<P>::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kLViewMsgGetClientBox:
        if (!message.data || message.size != sizeof(Box))
            return 6;
        *reinterpret_cast<Box*>(message.data) = GetClientRect();
        return 1;
    case kLViewMsgSetBox: {
        if (!message.data || message.size != sizeof(Box))
            return 6;
        const Box incoming = *reinterpret_cast<const Box*>(message.data);
        // An equal box is answered with 1 and costs no refit. A new one must be stored before
        // UpdateContentRect, which reads it.
        if (!(incoming == this->box)) {
            this->box = incoming;
            UpdateContentRect();
        }
        return 1;
    }
    default:
        return Control::MessageHandler(message);
    }
}

// --- Events ---

template <class P>
int LViewControlScrollableTemplate<P>::EventHandler(LViewEvent event)
{
    switch (event.id) {
    case kLViewEventLButtonDown:
        this->pressed = true;
        return 1;
    case kLViewEventLButtonUp:
        // A release is a click only if the press began here and the mouse has not left since, as
        // MouseOut clears the flag. The flag falls last, so code run by the focus change or the
        // command still sees the press.
        if (this->pressed) {
            this->KeyboardFocusSet(this->handle, true);
            this->CommandSendToParent();
            this->pressed = false;
        }
        return 1;
    case kLViewEventDoubleClick:
        this->CommandSendToParent();
        return 1;
    case kLViewEventWheel:
        return this->EventMouseWheel(event);
    case kLViewEventHWheel:
        return this->EventMouseHWheel(event);
    case kLViewEventMouseOut:
        this->pressed = false;
        return 1;
    default:
        return 0;
    }
}

template <class P>
int LViewControlScrollableTemplate<P>::EventHandleScrollbars(LViewEvent& event)
{
    // Capture is looked at before position. A drag held by the control itself is not taken by a
    // bar it crosses, and a drag held by a bar goes on when the pointer leaves that bar.
    if (this->captureFlag && this->capturedChild == this->handle)
        return 0;
    if (this->captureFlag && !this->capturedChild.IsNull()) {
        if (this->capturedChild == this->verticalBarHandle)
            return this->EventPropagateToScrollbar(this->verticalBarHandle, event);
        if (this->capturedChild == this->horizontalBarHandle)
            return this->EventPropagateToScrollbar(this->horizontalBarHandle, event);
    }
    switch (event.id) {
    case kLViewEventLButtonDown:
    case kLViewEventLButtonUp:
    case kLViewEventDoubleClick:
    case kLViewEventRButtonDown:
    case kLViewEventRButtonUp:
        return EventHandleMouse(event);
    case kLViewEventMouseMove:
    case kLViewEventMouseEnter: {
        int x = 0, y = 0;
        LViewEvent copy = event;
        copy.GetPoint(x, y);
        UpdateMouseInState(x, y);
        return EventHandleMouse(event);
    }
    case kLViewEventMouseOut:
        // The control hears it too.
        Scrollable::EventMouseOut();
        return 0;
    default:
        return 0;
    }
}

template <class P>
int LViewControlScrollableTemplate<P>::EventHandleMouse(LViewEvent& event)
{
    // The point is read from a copy, so the event reaches a bar as it came. Only a status of 3 is
    // carried back to the caller's event.
    int x = 0, y = 0;
    LViewEvent copy = event;
    copy.GetPoint(x, y);
    if (copy.status == 3)
        event.status = 3;
    if (LViewControlScrollableBarShown(this->verticalBar) && this->ScrollbarIntersects(this->verticalBarHandle, x, y))
        return this->EventPropagateToScrollbar(this->verticalBarHandle, event);
    if (LViewControlScrollableBarShown(this->horizontalBar) &&
        this->ScrollbarIntersects(this->horizontalBarHandle, x, y))
        return this->EventPropagateToScrollbar(this->horizontalBarHandle, event);
    return 0;
}

template <class P>
void LViewControlScrollableTemplate<P>::UpdateMouseInState(int x, int y)
{
    this->UpdateMouseInScrollbar(this->verticalBarHandle, x, y);
    this->UpdateMouseInScrollbar(this->horizontalBarHandle, x, y);
    Box client{};
    // Asked by message and not by calling GetClientRect, so a derived class that answers this
    // message itself also decides the hover area.
    this->MessageHandler(LViewMessage(kLViewMsgGetClientBox, uint64_t(&client), sizeof client));
    // The point counts from the control's corner while the client box is on the parent's plane, so
    // the box's origin is added before they are compared.
    const float fx = float(x) + this->box.left, fy = float(y) + this->box.top;
    const bool inside = client.left <= fx && fx <= client.right && client.top <= fy && fy <= client.bottom;
    if (inside == contentHovered)
        return;
    contentHovered = inside;
    this->Message(kLViewMsgSetCursor);
}

// --- Painting ---

template <class P>
void LViewControlScrollableTemplate<P>::Paint(LPaintContext& context)
{
    PGC* gc = context.graphicsContext;
    const Box b = this->box;
    PGCSaveGState(gc);
    LPaintSurface::TransformTranslate(context, b.left, b.top);

    // The background is filled without smoothing to keep its edges sharp. The graphics context and
    // the paint context each hold a switch, and both are changed together.
    if (gc)
        PGCSetShouldAntialias(gc, false);
    context.antiAliasing = false;
    LPaintSurface::FillRect(context, LGuiSolidBrush(this->enabled ? this->backgroundColour : this->disabledBackgroundColour),
                            0.0f, 0.0f, b.GetWidth(), b.GetHeight());
    if (gc)
        PGCSetShouldAntialias(gc, true);
    context.antiAliasing = true;

    const int ox = this->offsetX, oy = this->offsetY;
    LPaintSurface::TransformTranslate(context, float(ox), float(oy));
    // ScrollPaintRegion is given the context to work on, so its paint rectangle is kept here and
    // put back after the content. The bars are then painted with the caller's rectangle.
    const double paintX = context.paintX, paintY = context.paintY;
    const double paintWidth = context.paintWidth, paintHeight = context.paintHeight;
    Box area;
    this->ScrollPaintRegion(context, ox, oy, area);
    PaintContent(context, area);
    context.paintX = paintX;
    context.paintY = paintY;
    context.paintWidth = paintWidth;
    context.paintHeight = paintHeight;
    // The scroll offset is taken off before the bars are painted, or they would move along with
    // the content.
    LPaintSurface::TransformTranslate(context, -float(ox), -float(oy));

    const bool vertical = LViewControlScrollableBarShown(this->verticalBar);
    const bool horizontal = LViewControlScrollableBarShown(this->horizontalBar);
    if (vertical)
        this->verticalBar->Paint(context);
    if (horizontal)
        this->horizontalBar->Paint(context);
    if (vertical && horizontal && this->cornerBox)
        this->cornerBox->Paint(context);

    LPaintSurface::TransformTranslate(context, -b.left, -b.top);
    PGCRestoreGState(gc);
    // The border is drawn last and on the parent's plane again. The half pixel centres a line of
    // width 1 on a pixel: a left edge of 10 gives 10.5, which covers 10 to 11.
    const float x = std::trunc(b.left) + 0.5f, y = std::trunc(b.top) + 0.5f;
    const float w = std::trunc(b.GetWidth() - 1) - 1, h = std::trunc(b.GetHeight() - 1) - 1;
    LPaintSurface::DrawRectangle(context, Box{x, y, x + w, y + h}, LGuiSolidBrush(this->borderColour), 1.0f, nullptr);
}

// The member bodies are in this source file, so other sources link against this instantiation.
// Another P would need a line of its own.
template class LViewControlScrollableTemplate<LPaintControlPrePaint>;
