/*
 * Joins a native paint control to a tree of drawn views. Control callbacks enter the adapter,
 * which packs input, size and focus changes into LViewEvent objects for the surface's EventHandler
 * and passes painting to the surface's Paint. In the other direction the surface serves the views'
 * requests for commands, unit conversion, capture, focus, repainting and tips by calling the host
 * window or the adapter. The host window pointer starts out null, so code that calls through it
 * tests it first.
 */
#include "library/views/LViewSurface.h"

#include "library/core/LCharsets.h"
#include "library/views/LViewControl.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"

char32_t LViewTakeTypedChar(const char*& text)
{
    // Null and empty text both give 0 and leave the pointer where it was, which ends the loop in
    // EvChar.
    if (!text || !*text)
        return 0;
    const unsigned char lead = static_cast<unsigned char>(*text);
    // The lead byte alone decides the length: 0xe2 is not below 0xe0 but is below 0xf0, so three
    // bytes are taken. A continuation byte in lead position counts as one byte and is left for the
    // converter to judge.
    const int length = lead < 0xc0 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char one[5] = {0};
    int n = 0;
    // Stopping at the terminator keeps a sequence cut short from being read past the end of the
    // text. The fifth byte of the buffer stays zero, so even a four-byte sequence is terminated.
    while (n < length && text[n]) {
        one[n] = text[n];
        ++n;
    }
    char32_t decoded[2] = {0, 0};
    // The text pointer moves only after a successful conversion, so on failure the caller still
    // points at the sequence that could not be decoded.
    if (LCopyUTF32FromUTF8Native(decoded, one, 2) != kLCharsetsAllConverted || !decoded[0])
        return 0;
    text += n;
    return decoded[0];
}

// --- Paint adapter ---

template <class T>
int LViewPaintAdapter<T>::SendPoint(uint32_t eventId, int x, int y)
{
    // Going through int64_t extends the sign, so a coordinate of -1 survives the trip through the
    // unsigned field and reads back as -1.
    return m_surface.EventHandler(LViewEvent(eventId, uint64_t(int64_t(x)), uint64_t(int64_t(y))));
}

template <class T>
bool LViewPaintAdapter<T>::SendKey(uint32_t eventId, LKey key)
{
    // Only the answer 1 counts as handled; other answers, such as the 6 used for bad messages,
    // become false.
    return m_surface.EventHandler(LViewEvent(eventId, key.GetValue(), key.IsCapsLock() ? 1 : 0)) == 1;
}

template <class T>
void LViewPaintAdapter<T>::Init(LWindow& window, int id)
{
    T::Init(window, id);
    m_initId = id;
    // Focus is requested after the base has initialised, and only if that left a native view
    // behind.
    if (this->GetView())
        window.SetFocus(id);
}

template <class T>
void LViewPaintAdapter<T>::EvMouseOut()
{
    m_surface.EventHandler(LViewEvent(kLViewEventMouseOut, 0, 0));
}

template <class T>
void LViewPaintAdapter<T>::EvMouseMove(int x, int y)
{
    SendPoint(kLViewEventMouseMove, x, y);
}

template <class T>
void LViewPaintAdapter<T>::EvLButtonDown(int x, int y)
{
    SendPoint(kLViewEventLButtonDown, x, y);
}

template <class T>
void LViewPaintAdapter<T>::EvLButtonUp(int x, int y)
{
    SendPoint(kLViewEventLButtonUp, x, y);
}

template <class T>
void LViewPaintAdapter<T>::EvRButtonUp(int x, int y)
{
    SendPoint(kLViewEventRButtonUp, x, y);
}

template <class T>
void LViewPaintAdapter<T>::EvRButtonDown(int x, int y)
{
    SendPoint(kLViewEventRButtonDown, x, y);
}

template <class T>
void LViewPaintAdapter<T>::EvMouseWheel(int x, int y, int delta)
{
    // The event carries the address of this local record, so a handler must copy what it needs
    // before returning.
    LViewEventWheelRecord record{x, y, delta};
    m_surface.EventHandler(LViewEvent(kLViewEventWheel, uint64_t(&record), sizeof(record)));
}

template <class T>
void LViewPaintAdapter<T>::EvMouseHWheel(int x, int y, int delta)
{
    // The horizontal delta changes sign on its way to the views: 3 arrives as -3. The vertical
    // wheel above passes its delta unchanged.
    LViewEventWheelRecord record{x, y, -delta};
    m_surface.EventHandler(LViewEvent(kLViewEventHWheel, uint64_t(&record), sizeof(record)));
}

template <class T>
void LViewPaintAdapter<T>::EvDoubleClick(int x, int y)
{
    SendPoint(kLViewEventDoubleClick, x, y);
}

template <class T>
bool LViewPaintAdapter<T>::EvKeyDown(LKey key)
{
    return SendKey(kLViewEventKeyDown, key);
}

template <class T>
bool LViewPaintAdapter<T>::EvKeyRepeat(LKey key)
{
    return SendKey(kLViewEventKeyRepeat, key);
}

template <class T>
bool LViewPaintAdapter<T>::EvKeyUp(LKey key)
{
    return SendKey(kLViewEventKeyUp, key);
}

template <class T>
bool LViewPaintAdapter<T>::EvChar(const char* text)
{
    bool handled = false;
    // SendKey stands to the left of the || so that it runs for every decoded character, even after
    // an earlier one was handled. The result is true if at least one was.
    while (const char32_t c = LViewTakeTypedChar(text))
        handled = SendKey(kLViewEventChar, LKey(unsigned(c), false)) || handled;
    return handled;
}

template <class T>
bool LViewPaintAdapter<T>::EvFocusLost()
{
    // The surface's answer is dropped: the control is told true whatever the views did.
    m_surface.EventHandler(LViewEvent(kLViewEventFocusLeft, 0, 0));
    return true;
}

template <class T>
void LViewPaintAdapter<T>::EvSize()
{
    // Width travels in the event's data and height in its size field; the surface's
    // kLViewEventSize case unpacks them in the same way.
    m_surface.EventHandler(LViewEvent(kLViewEventSize, uint64_t(int64_t(this->GetWidth())),
                                      uint64_t(int64_t(this->GetHeight()))));
}

template <class T>
void LViewPaintAdapter<T>::Prepaint(LPaintContext& context)
{
    m_surface.Paint(context);
}

// --- Window level ---

template <class T>
LViewButtonWithTextTemplate<T>& LViewWindowTemplate<T>::AddOkButton(const char* caption)
{
    auto& button = this->template AddNewChildView<LViewButtonWithTextTemplate<T>>(kCmOk, typename LViewTemplate<T>::Box{});
    LMacCopyLimited(button.text, sizeof button.text, caption);
    // The border matches the fill, so no separate outline shows at rest; hovering lightens the
    // fill and pressing darkens it.
    button.backgroundColour = LViewColour8(67, 112, 203);
    button.borderColour = LViewColour8(67, 112, 203);
    button.hoverBackgroundColour = LViewColour8(86, 138, 238);
    button.pressedBackgroundColour = LViewColour8(52, 99, 194);
    button.textColour = LViewColour8(255, 255, 255);
    return button;
}

template <class T>
LViewButtonWithTextTemplate<T>& LViewWindowTemplate<T>::AddOkCancelHelp(const char* caption)
{
    // The caption and the blue colours go to OK alone; Cancel and Help have fixed texts and keep
    // their default look.
    AddOkButton(caption);
    using Button = LViewButtonWithTextTemplate<T>;
    using Box = typename LViewTemplate<T>::Box;
    LMacCopyLimited(this->template AddNewChildView<Button>(kCmCancel, Box{}).text, kLViewMessageTextBytes, "Cancel");
    Button& help = this->template AddNewChildView<Button>(kCmHelp, Box{});
    LMacCopyLimited(help.text, sizeof help.text, "Help");
    return help;
}

// --- Surface ---

template <class T>
LViewSurfaceTemplate<T>::LViewSurfaceTemplate()
    : Base(LViewWindowError<T>::GetErrorInstance(), 0), paintAdapter(*this)
{
    // A root has no parent view, so the base was given the error instance in its place. This
    // registration is undone in the destructor.
    this->handleTable->Register(*this);
}

template <class T>
LViewSurfaceTemplate<T>::~LViewSurfaceTemplate()
{
    // The tip is hidden while its handle is still held; Release comes after.
    if (hostWindow)
        hostWindow->TrackableTipHide(tooltip);
    tooltip.Release();
    paintAdapter.DestroyPaintControl();
    // An owner that never detached leaves no slot behind pointing at us.
    if (!this->handle.IsNull() && this->handleTable->Lookup(this->handle) == this)
        this->handleTable->Unregister(this->handle);
}

template <class T>
void LViewSurfaceTemplate<T>::Paint(LPaintContext& context)
{
    // Smoothing is switched off in both the native context and the wrapper's own flag, so the
    // background fills whole pixels with hard edges.
    if (context.graphicsContext)
        PGCSetShouldAntialias(context.graphicsContext, false);
    context.antiAliasing = false;
    LPaintSurface::FillRect(context, LGuiSolidBrush(this->backgroundColour), float(context.paintX),
                            float(context.paintY), float(context.paintWidth), float(context.paintHeight));
    // Smoothing is set to on, not put back to an earlier value, and this must happen before the
    // base paints so that the children are drawn smoothed.
    if (context.graphicsContext)
        PGCSetShouldAntialias(context.graphicsContext, true);
    context.antiAliasing = true;
    Base::Paint(context);
}

template <class T>
void LViewSurfaceTemplate<T>::CommandSendToParent()
{
    if (hostWindow)
        hostWindow->Command(controlId, 0);
}

template <class T>
void LViewSurfaceTemplate<T>::CommandSendToParentWithData(long data)
{
    // The host takes an int, so the data must fit in one.
    if (hostWindow)
        hostWindow->Command(controlId, int(data));
}

template <class T>
void LViewSurfaceTemplate<T>::Command(int commandId, long extra)
{
    // Passes on the id it was given, unlike the two methods above, which report under the
    // surface's own control id.
    if (hostWindow)
        hostWindow->Command(commandId, int(extra));
}

template <class T>
int LViewSurfaceTemplate<T>::MapCharacterUnitsToPixelsX(float units) const
{
    // Adding 0.5 before the cut rounds positive values to the nearest pixel: 0.25 units of an
    // 18-pixel character give 4.5 and become 5. Without a host there is no character size and the
    // answer is 0.
    return hostWindow ? int(units * hostWindow->GetCharWidthPixels() + 0.5f) : 0;
}

template <class T>
int LViewSurfaceTemplate<T>::MapCharacterUnitsToPixelsY(float units) const
{
    return hostWindow ? int(units * hostWindow->GetCharHeightPixels() + 0.5f) : 0;
}

template <class T>
float LViewSurfaceTemplate<T>::GetPixelsFromLogicalPoints(double points) const
{
    // Rounded like the character units: 0.75 points at a scale of 2 give 1.5 and become 2.
    return hostWindow ? float(int(points * hostWindow->GetBackingScaleFactor() + 0.5)) : 0.0f;
}

template <class T>
typename LViewSurfaceTemplate<T>::Box LViewSurfaceTemplate<T>::ScreenRectGet()
{
    if (!hostWindow)
        return Box{};
    // One corner is converted and its shift applied to all four edges, so the size is kept. A box
    // of 10, 20, 110, 70 whose corner lands at 300, 400 becomes 300, 400, 400, 450.
    LPoint point{int32_t(this->box.left), int32_t(this->box.top)};
    hostWindow->ClientToScreen(hostWindow->GetControlHandle(controlId), &point);
    const float dx = float(point.x) - this->box.left, dy = float(point.y) - this->box.top;
    return Box{this->box.left + dx, this->box.top + dy, this->box.right + dx, this->box.bottom + dy};
}

template <class T>
bool LViewSurfaceTemplate<T>::MouseCapture(Handle h)
{
    // The first capture wins: a second request is refused, even from the same view, until
    // MouseRelease.
    if (this->captureFlag)
        return false;
    this->capturedChild = h;
    this->captureFlag = true;
    paintAdapter.SetCapture();
    return true;
}

template <class T>
bool LViewSurfaceTemplate<T>::MouseRelease()
{
    const bool was = this->captureFlag;
    // The native capture is released only if a view held one here, and the result tells the caller
    // whether it did.
    if (was) {
        this->capturedChild = Handle();
        this->captureFlag = false;
        LPaintControl::ReleaseCapture();
    }
    return was;
}

template <class T>
void LViewSurfaceTemplate<T>::KeyboardFocusSet(Handle h, bool set)
{
    // A handle that no longer names a view is recognised by IsViewError, not by a null test.
    View* old = this->handleTable->Lookup(this->keyboardFocus);
    if (!LViewErrorTemplate<T>::IsViewError(old))
        old->Message(kLViewMsgFocusLost);
    if (hostWindow && IsAttached())
        hostWindow->SetFocus(controlId);
    // With set false, whichever view holds the focus loses it; the handle passed in is not
    // compared with it.
    if (!set)
        h = Handle();
    // Stored before the view is told, so a handler that looks at the focus already finds itself
    // there.
    this->keyboardFocus = h;
    View* now = this->handleTable->Lookup(h);
    if (!LViewErrorTemplate<T>::IsViewError(now))
        now->Message(kLViewMsgFocusGained);
}

template <class T>
int LViewSurfaceTemplate<T>::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kLViewMsgGetPaintControlId:
        // A missing or wrongly sized destination is answered with 6 and nothing is written; the
        // two cases below keep the same rule.
        if (!message.data || message.size != sizeof(int))
            return 6;
        *reinterpret_cast<int*>(message.data) = paintAdapter.GetInitId();
        return 1;
    case kLViewMsgGetWindow:
        if (!message.data || message.size != sizeof(LCocoaWindow*))
            return 6;
        *reinterpret_cast<LCocoaWindow**>(message.data) = hostWindow;
        return 1;
    case kLViewMsgGetAdapter:
        if (!message.data || message.size != sizeof(LPaintControl*))
            return 6;
        *reinterpret_cast<LPaintControl**>(message.data) = &paintAdapter;
        return 1;
    case kLViewMsgSetBox: {
        // The base goes first because the native control is then moved to the box it has stored.
        // If it answers anything but 1, the control stays put.
        const int answer = Base::MessageHandler(message);
        if (answer == 1 && hostWindow)
            hostWindow->MoveControlPixels(controlId, int(this->box.left), int(this->box.top),
                                          int(this->box.right - this->box.left),
                                          int(this->box.bottom - this->box.top));
        return answer;
    }
    default:
        return Base::MessageHandler(message);
    }
}

template <class T>
int LViewSurfaceTemplate<T>::EventHandler(LViewEvent event)
{
    switch (event.id) {
    case kLViewEventFocusLeft: {
        // The view is told, but its handle is kept as the keyboard focus, unlike in
        // KeyboardFocusSet.
        View* focus = this->handleTable->Lookup(this->keyboardFocus);
        if (!LViewErrorTemplate<T>::IsViewError(focus))
            focus->Message(kLViewMsgFocusLost);
        return 1;
    }
    case kLViewEventSize:
        // The surface fills its control, so its box starts at 0, 0: a size of 800 by 600 gives
        // right 800 and bottom 600. Layout runs before the repaint request so that the children
        // already have their new places.
        this->box.left = 0;
        this->box.top = 0;
        this->box.right = float(int64_t(event.data));
        this->box.bottom = float(int64_t(event.size));
        this->Layout();
        InvalidateView();
        return 1;
    default:
        return Base::EventHandler(event);
    }
}

template <class T>
void LViewSurfaceTemplate<T>::ViewDestroy()
{
    this->ChildrenDestroyAll();
}

template <class T>
void LViewSurfaceTemplate<T>::InvalidateView()
{
    const Box& b = this->box;
    // One extra pixel each way takes in the right and bottom edges: a box from 0 to 100 asks for
    // 101.
    paintAdapter.Update(int(b.left), int(b.top), int(b.right - b.left + 1), int(b.bottom - b.top + 1));
}

template <class T>
void LViewSurfaceTemplate<T>::InvalidateRect(Box area)
{
    // The edge moves out by one and the size below adds one more, so an area from 10 to 20 asks
    // for 12 pixels.
    area.right += 1;
    area.bottom += 1;
    paintAdapter.Update(int(area.left), int(area.top), int(area.right - area.left + 1),
                        int(area.bottom - area.top + 1));
}

template <class T>
void LViewSurfaceTemplate<T>::InvalidateRectNoScroll(Box area)
{
    // The area is relative to the surface's corner: with the box's left at 100, an area from 5 to
    // 15 becomes 105 to 115.
    area.left += this->box.left;
    area.right += this->box.left;
    area.top += this->box.top;
    area.bottom += this->box.top;
    InvalidateRect(area);
}

template <class T>
void LViewSurfaceTemplate<T>::ViewScroll(LViewScrollDirection, int, Box area)
{
    // No pixels are shifted; direction and amount are ignored and the whole area is repainted.
    InvalidateRect(area);
}

template <class T>
void LViewSurfaceTemplate<T>::TooltipRunSystem(const char* text, int x, int y)
{
    if (!hostWindow)
        return;
    // Without a native view the offsets stay 0, and x and y are used as screen positions as they
    // are.
    int screenX = 0, screenY = 0;
    PView* control = paintAdapter.GetView();
    if (control)
        hostWindow->_GetControlAbsoluteScreenPositionPixels(control, screenX, screenY);
    hostWindow->TrackableTipShow(tooltip, control, text, x + screenX, y + screenY, nullptr);
}

template <class T>
void LViewSurfaceTemplate<T>::TooltipCloseSystem()
{
    // Hides the tip but keeps its handle for the next TooltipRunSystem; the destructor releases
    // it.
    if (hostWindow)
        hostWindow->TrackableTipHide(tooltip);
}

template <class T>
void LViewSurfaceTemplate<T>::BubbleTipRunSystem(const char* text, int x, int y)
{
    if (!hostWindow)
        return;
    int screenX = 0, screenY = 0;
    if (PView* control = paintAdapter.GetView())
        hostWindow->_GetControlAbsoluteScreenPositionPixels(control, screenX, screenY);
    // This call wants screen positions: with the control at 200, 300, a point of 10, 5 becomes
    // 210, 305.
    hostWindow->BubbleTipShowAbsolute(text, x + screenX, y + screenY, 0, nullptr, false);
}

template <class T>
void LViewSurfaceTemplate<T>::BubbleTipCloseSystem()
{
    if (hostWindow)
        hostWindow->BubbleTipHide();
}

// The template bodies are in this .cpp, so another control type needs its own instantiations here
// to link.
template class LViewPaintAdapter<LPaintControlPrePaint>;
template class LViewWindowTemplate<LPaintControlPrePaint>;
template class LViewSurfaceTemplate<LPaintControlPrePaint>;
