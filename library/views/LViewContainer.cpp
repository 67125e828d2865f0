/*
 * Implements a view that owns child views and stands between them and its parent. Children sit in
 * a linked list whose order is also the painting order; their boxes are relative to the container,
 * so areas going up gain its origin and events going down are adjusted to the child. While a
 * handler runs, dispatchDepth is raised and removed children wait on a second list, and
 * m_childrenGeneration tells running loops that the list was emptied. A null container, its own
 * parent, ends the chain upwards. The focus iterator walks the same tree by handle.
 */
#include "library/views/LViewContainer.h"

#include <new>

#include "mac/controls/LPaintControl.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LPaintSurface.h"

template <class T>
LViewContainerTemplate<T>::LViewContainerTemplate(LViewContainerTemplate& owner, int viewId) : View(owner, viewId)
{
}

template <class T>
LViewContainerTemplate<T>::~LViewContainerTemplate()
{
    TimerDestroy();
    // Children, then the pending deletions, then whatever a destructor
    // added meanwhile.
    while (m_firstChild || m_firstPending) {
        while (View* child = m_firstChild) {
            // Unlinked before it is destroyed, so that code run by its destructor cannot find it
            // in the list. m_lastChild has to follow when the list runs empty, or AppendChild
            // would write through a dangling pointer.
            m_firstChild = child->next;
            if (!m_firstChild)
                m_lastChild = nullptr;
            DestroyChild(*child);
        }
        while (View* pending = m_firstPending) {
            m_firstPending = pending->next;
            DestroyChild(*pending);
        }
    }
}

// Adds at the tail, so a later child is painted over an earlier one. The container owns it from
// here: it must come from new and be in no other list, since next is overwritten.
template <class T>
void LViewContainerTemplate<T>::AppendChild(View& child)
{
    child.next = nullptr;
    if (m_lastChild)
        m_lastChild->next = &child;
    else
        m_firstChild = &child;
    m_lastChild = &child;
}

// The caller has unlinked the child. The handle goes first, so lookups stop finding a view that is
// being torn down. ViewDestroy comes before delete because a virtual call from a base destructor
// no longer reaches the derived class.
template <class T>
void LViewContainerTemplate<T>::DestroyChild(View& child)
{
    this->handleTable->Unregister(child.handle);
    child.handle = Handle();
    child.next = nullptr;
    child.ViewDestroy();
    delete &child;
}

// Looks at direct children only, not deeper and not at those waiting for deletion. If two share an
// id, the earlier one is found.
template <class T>
typename LViewContainerTemplate<T>::View* LViewContainerTemplate<T>::FindChild(int childId) const
{
    for (View* child = m_firstChild; child; child = child->next)
        if (child->id == childId)
            return child;
    return nullptr;
}

template <class T>
void LViewContainerTemplate<T>::Command(int commandId, long extra)
{
    this->parent->Command(commandId, extra);
}

template <class T>
void LViewContainerTemplate<T>::ViewScroll(LViewScrollDirection direction, int amount, Box area)
{
    const Box& outer = this->parent->box;
    area.left += outer.left;
    area.right += outer.left;
    area.top += outer.top;
    area.bottom += outer.top;
    this->parent->ViewScroll(direction, amount, area);
}

template <class T>
int LViewContainerTemplate<T>::ScrollOffsetGetX()
{
    return this->parent->ScrollOffsetGetX();
}

template <class T>
int LViewContainerTemplate<T>::ScrollOffsetGetY()
{
    return this->parent->ScrollOffsetGetY();
}

template <class T>
void LViewContainerTemplate<T>::BubbleTipRun(int childId, const char* text)
{
    View* child = FindChild(childId);
    if (!child)
        return;
    // The tip points at the middle of the child: a box from 10 to 50 across and 20 to 40 down
    // gives 30, 30. A child that does not answer 1 gets no tip.
    Box childBox;
    if (child->MessageHandler(LViewMessage(kLViewMsgGetBox, uint64_t(&childBox), sizeof(childBox))) != 1)
        return;
    BubbleTipRunSystem(text, int((childBox.left + childBox.right) / 2), int((childBox.top + childBox.bottom) / 2));
}

// Adds this container's origin on the way up. From a container at 10, 20 inside one at 100, 50,
// the point 5, 5 becomes 15, 25 and then 115, 75.
template <class T>
void LViewContainerTemplate<T>::TooltipRunSystem(const char* text, int x, int y)
{
    this->parent->TooltipRunSystem(text, x + int(this->box.left), y + int(this->box.top));
}

template <class T>
void LViewContainerTemplate<T>::TooltipCloseSystem()
{
    TimerReset(kTimerTooltipDelay);
    // The null container is its own parent, so without this test the call would recurse without
    // end.
    if (this->parent != this)
        this->parent->TooltipCloseSystem();
}

template <class T>
void LViewContainerTemplate<T>::BubbleTipRunSystem(const char* text, int x, int y)
{
    this->parent->BubbleTipRunSystem(text, x + int(this->box.left), y + int(this->box.top));
}

template <class T>
void LViewContainerTemplate<T>::BubbleTipCloseSystem()
{
    TimerReset(kTimerTooltipDelay);
    if (this->parent != this)
        this->parent->BubbleTipCloseSystem();
}

// A container clips its own children in Paint, so the flag also goes up; a parent that still
// clipped would cut off what this one lets through.
template <class T>
void LViewContainerTemplate<T>::ChildrenClipSet(bool clip)
{
    clipChildren = clip;
    this->parent->ChildrenClipSet(clip);
}

// The parent stores this container's handle in turn, which leaves a trail of handles from the top
// down to the capturing view. Mouse events later follow that trail.
template <class T>
bool LViewContainerTemplate<T>::MouseCapture(Handle h)
{
    capturedChild = h;
    captureFlag = true;
    this->parent->MouseCapture(this->handle);
    return true;
}

template <class T>
bool LViewContainerTemplate<T>::MouseRelease()
{
    if (!captureFlag)
        return false;
    capturedChild = Handle();
    captureFlag = false;
    return this->parent->MouseRelease();
}

template <class T>
bool LViewContainerTemplate<T>::MouseIsCaptured(Handle h)
{
    return captureFlag && capturedChild == h;
}

template <class T>
void LViewContainerTemplate<T>::InvalidateRectNoScroll(Box area)
{
    area.left += this->box.left;
    area.right += this->box.left;
    area.top += this->box.top;
    area.bottom += this->box.top;
    this->parent->InvalidateRect(area);
}

// The null container

template <class T>
LViewWindowError<T>& LViewWindowError<T>::GetErrorInstance()
{
    // The address is known before the object is built: making it makes the
    // null leaf view, whose parent this is.
    alignas(LViewWindowError) static unsigned char storage[sizeof(LViewWindowError)];
    static LViewWindowError* instance = nullptr;
    if (!instance) {
        // Must be set before the construction below: building the object asks for this instance
        // again, and the nested call has to get the address instead of building a second one. The
        // storage is raw bytes, so no destructor runs at exit.
        instance = reinterpret_cast<LViewWindowError*>(storage);
        new (storage) LViewWindowError();
    }
    return *instance;
}

template <class T>
LViewWindowError<T>::LViewWindowError() : LViewContainerTemplate<T>(*this, 0)
{
}

namespace {

// Expects boxes that overlap; both users test that first. 0 to 10 and 5 to 20 meet in 5 to 10,
// while 0 to 10 and 20 to 30 would give 20 to 10, a negative width.
LBoundingBox2T<float> LViewBoxIntersection(const LBoundingBox2T<float>& a, const LBoundingBox2T<float>& b)
{
    return LBoundingBox2T<float>{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                                 a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

} // namespace

// Painting

template <class T>
void LViewContainerTemplate<T>::PaintTranslateUpdateRegion(LPaintContext& context, LRectangle& region, Box& area)
{
    // Converts the region to paint into this container's coordinates and writes it to the context
    // for the children. The origin is rounded to whole pixels: with left at 10.6, dx is 11, and an
    // update starting at 30 starts at 19 here.
    LRectangle update;
    context.GetPaintRegion(update);
    const int dx = int(this->box.left + 0.5f), dy = int(this->box.top + 0.5f);
    region.left = update.left - dx;
    region.top = update.top - dy;
    region.right = update.right - dx;
    region.bottom = update.bottom - dy;
    context.paintX = region.left;
    context.paintY = region.top;
    context.paintWidth = region.right - region.left;
    context.paintHeight = region.bottom - region.top;
    area = Box{float(region.left), float(region.top), float(region.right), float(region.bottom)};
}

template <class T>
void LViewContainerTemplate<T>::Paint(LPaintContext& context)
{
    // Saved because the region in the context is about to be overwritten, and the next sibling of
    // this container needs the parent's values back.
    const double paintX = context.paintX, paintY = context.paintY;
    const double paintWidth = context.paintWidth, paintHeight = context.paintHeight;
    LPaintSurface::TransformTranslate(context, this->box.left, this->box.top);
    LRectangle region;
    Box update;
    PaintTranslateUpdateRegion(context, region, update);
    View* tip = tipView.IsNull() ? nullptr : this->handleTable->Lookup(tipView);
    // List order, so later children come out on top. The tip is left out here and painted after
    // the loop, above them all.
    for (View* child = m_firstChild; child; child = child->next) {
        if (!child->visible || child == tip)
            continue;
        if (!clipChildren) {
            child->Paint(context);
            continue;
        }
        if (!LViewBoxesOverlap(child->box, update))
            continue;
        const Box clip = LViewBoxIntersection(child->box, update);
        LGraphicsPath path;
        path.AddRectangle(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        LPaintSurface::ClipStackPush(context);
        LPaintSurface::ClipIntersect(context, path);
        child->Paint(context);
        LPaintSurface::ClipStackPop(context);
    }
    if (tip && !LViewErrorTemplate<T>::IsViewError(tip) && tip->visible)
        tip->Paint(context);
    context.paintX = paintX;
    context.paintY = paintY;
    context.paintWidth = paintWidth;
    context.paintHeight = paintHeight;
    LPaintSurface::TransformTranslate(context, -this->box.left, -this->box.top);
}

template <class T>
void LViewContainerTemplate<T>::InvalidateRect(Box area)
{
    // Written as a negated test so that a NaN size is dropped too, not just an empty or negative
    // one.
    if (!(area.GetWidth() > 0 && area.GetHeight() > 0))
        return;
    area.left += this->box.left;
    area.right += this->box.left;
    area.top += this->box.top;
    area.bottom += this->box.top;
    // With a box from 100 to 200, an area from 80 to 150 has moved to 180 to 250 and is cut to 180
    // to 200. What falls outside is dropped, since clipped children cannot show there.
    if (clipChildren) {
        if (!LViewBoxesOverlap(area, this->box))
            return;
        area = LViewBoxIntersection(area, this->box);
    }
    this->parent->InvalidateRect(area);
}

// Messages

template <class T>
int LViewContainerTemplate<T>::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kLViewMsgGetFirstChild:
    case kLViewMsgGetLastChild: {
        if (!message.IsValidMessage(kLViewMessageRecord, 0) || message.size != sizeof(uint64_t) || !message.data)
            return 4;
        // An empty list gives index 0 with answer 1; the focus iterator takes that as the end of
        // the branch.
        View* child = message.id == kLViewMsgGetFirstChild ? m_firstChild : m_lastChild;
        *reinterpret_cast<uint64_t*>(message.data) = child ? child->handle.GetIndex() : 0;
        return 1;
    }
    case kLViewMsgGetFocusBox: {
        View* focus = this->handleTable->Lookup(keyboardFocus);
        if (!keyboardFocus.IsNull() && !LViewErrorTemplate<T>::IsViewError(focus) &&
            message.IsValidMessage(kLViewMessageRecord, 0) && message.size == sizeof(Box) && message.data)
            *reinterpret_cast<Box*>(message.data) = focus->box;
        return 1;
    }
    case kLViewMsgGetCaretBox:
    case kLViewMsgFocusTakesText:
    case kLViewMsgFocusIsControl: {
        View* focus = this->handleTable->Lookup(keyboardFocus);
        if (LViewErrorTemplate<T>::IsViewError(focus))
            return 0;
        return focus->MessageHandler(message);
    }
    case kLViewMsgSetBox: {
        // Children are placed relative to this container, so a plain move needs no Layout; a
        // change of width or height does.
        const Box old = this->box;
        const int answer = View::MessageHandler(message);
        if (answer == 1 && (old.GetWidth() != this->box.GetWidth() || old.GetHeight() != this->box.GetHeight()))
            Layout();
        return answer;
    }
    case kLViewMsgSetEnabled:
        // Goes to the children and not to the base, whose own handling of the message is skipped.
        for (View* child = m_firstChild; child; child = child->next)
            child->MessageHandler(LViewMessage(kLViewMsgSetEnabled, message.data, message.size));
        return 1;
    default:
        return View::MessageHandler(message);
    }
}

template <class T>
int LViewContainerTemplate<T>::MessageChild(int childId, LViewMessage message)
{
    View* child = FindChild(childId);
    return child ? child->MessageHandler(message) : 0;
}

template <class T>
int LViewContainerTemplate<T>::MessageChildSetBool(int childId, uint32_t messageId, bool value)
{
    return MessageChild(childId, LViewMessage(messageId, value ? 1 : 0, 0));
}

template <class T>
int LViewContainerTemplate<T>::MessageChildSetStringLong(int childId, uint32_t messageId,
                                                         const LStringLongTemplate<char>& text)
{
    return MessageChild(childId, LViewMessage(messageId, uint64_t(text.GetString()), 0));
}

// Children

template <class T>
void LViewContainerTemplate<T>::ChildrenDestroyAll()
{
    TimerReset(kTimerTooltipDelay);
    TooltipCloseSystem();
    tipView = Handle();
    // Tells running loops to stop. A child that is put off gets its next pointer reused for the
    // pending list, so a loop that went on would wander into views awaiting deletion.
    ++m_childrenGeneration;
    while (View* child = m_firstChild) {
        m_firstChild = child->next;
        if (!m_firstChild)
            m_lastChild = nullptr;
        // Depth 0 means that no child's handler is running under this container, so the child can
        // go at once. Otherwise it goes on the front of the pending list until the depth is back
        // at 0.
        if (dispatchDepth < 1) {
            DestroyChild(*child);
        } else {
            // A handler of this container is still running, maybe the
            // child's own.
            child->next = m_firstPending;
            m_firstPending = child;
        }
    }
}

// Called at depth 0. A box is read before its view is destroyed, and one repaint covers them all:
// 10 to 50 and 40 to 90 merge into 10 to 90. The head is read anew on each turn, so views added
// meanwhile are freed as well.
template <class T>
void LViewContainerTemplate<T>::DeletePendingChildren()
{
    bool any = false;
    Box area;
    while (View* view = m_firstPending) {
        m_firstPending = view->next;
        if (view->visible && view->box.GetWidth() > 0 && view->box.GetHeight() > 0) {
            if (!any) {
                area = view->box;
                any = true;
            } else {
                area.left = view->box.left < area.left ? view->box.left : area.left;
                area.top = view->box.top < area.top ? view->box.top : area.top;
                area.right = view->box.right > area.right ? view->box.right : area.right;
                area.bottom = view->box.bottom > area.bottom ? view->box.bottom : area.bottom;
            }
        }
        DestroyChild(*view);
    }
    if (any)
        InvalidateRect(area);
}

// DestroyChild calls this ahead of delete. Children put off here because an event is still running
// are picked up by the destructor.
template <class T>
void LViewContainerTemplate<T>::ViewDestroy()
{
    ChildrenDestroyAll();
    tipView = Handle();
    this->InvalidateView();
}

// Events

template <class T>
int LViewContainerTemplate<T>::EventHandler(LViewEvent event)
{
    switch (event.GetClass()) {
    case kLViewEventClassOther:
        if (event.id == kLViewEventMouseOut) {
            EventMouseOut();
            return 1;
        }
        return 0;
    case kLViewEventClassKeyboard:
        return EventHandleKeyboard(event);
    case kLViewEventClassMouse:
        // A capture beats the position of the mouse and also skips the hover handling of
        // EventMouseMove. If the container itself is the capturing view, events are spread by
        // position as usual.
        if (captureFlag && capturedChild != this->handle)
            return PropagateEventWithPositionToCapturedChild(event);
        if (event.id == kLViewEventMouseMove)
            return EventMouseMove(event);
        return PropagateEventWithPosition(event);
    default:
        return 0;
    }
}

template <class T>
int LViewContainerTemplate<T>::EventHandleKeyboard(LViewEvent event)
{
    View* focus = this->handleTable->Lookup(keyboardFocus);
    if (LViewErrorTemplate<T>::IsViewError(focus))
        return 0;
    return focus->EventHandler(event);
}

template <class T>
int LViewContainerTemplate<T>::CallChildEventHandler(Handle child, LViewEvent event)
{
    if (child.IsNull())
        return 0;
    // depth is the count before this call. Just the outermost call finds 0 and frees the pending
    // children; a nested one would free a view whose handler is still on the stack.
    const int depth = dispatchDepth++;
    View* view = this->handleTable->Lookup(child);
    const int answer = LViewErrorTemplate<T>::IsViewError(view) ? 6 : view->EventHandler(event);
    --dispatchDepth;
    if (depth < 1 && m_firstPending)
        DeletePendingChildren();
    return answer;
}

template <class T>
typename LViewContainerTemplate<T>::Handle LViewContainerTemplate<T>::FindIntersectingChild(int x, int y)
{
    const float fx = float(x), fy = float(y);
    View* answer = nullptr;
    // No break on a hit: the last match wins, as it is painted on top. Edges are inclusive, so a
    // shared edge belongs to the later child.
    for (View* child = m_firstChild; child; child = child->next)
        if (child->visible && child->box.left <= fx && fx <= child->box.right && child->box.top <= fy &&
            fy <= child->box.bottom)
            answer = child;
    if (!answer) {
        // A point in a gap reaches the nearest child within half a
        // character.
        const float r = float(this->MapCharacterUnitsToPixelsX(0.5f));
        // Distances are compared squared, which saves a root. With half a character at 4 pixels
        // the limit is 16: a point 3 to the side gives 9 and hits, while 3 across and 3 down gives
        // 18 and misses.
        float best = r * r;
        for (View* child = m_firstChild; child; child = child->next) {
            if (!child->visible)
                continue;
            // The larger difference is positive when the point is outside the child's span, and is
            // then the distance to it. Inside the span it is 0 or less and is raised to 0 below.
            float dx = child->box.left - fx > fx - child->box.right ? child->box.left - fx : fx - child->box.right;
            float dy = child->box.top - fy > fy - child->box.bottom ? child->box.top - fy : fy - child->box.bottom;
            dx = dx > 0 ? dx : 0;
            dy = dy > 0 ? dy : 0;
            const float d = dx * dx + dy * dy;
            if (d <= best) {
                best = d;
                answer = child;
            }
        }
    }
    return answer ? answer->handle : Handle();
}

template <class T>
void LViewContainerTemplate<T>::AdjustEventPositionRelativeToChild(LViewEvent& event, Handle child)
{
    View* view = this->handleTable->Lookup(child);
    if (child.IsNull() || LViewErrorTemplate<T>::IsViewError(view))
        return;
    const int dx = int(view->box.left), dy = int(view->box.top);
    event.MovePoint(dx, dy);
}

template <class T>
int LViewContainerTemplate<T>::PropagateEventWithPosition(LViewEvent event)
{
    int x = 0, y = 0;
    event.GetPoint(x, y);
    const Handle child = FindIntersectingChild(x, y);
    if (child.IsNull())
        return 0;
    AdjustEventPositionRelativeToChild(event, child);
    return CallChildEventHandler(child, event);
}

// No hit test here, so a drag goes on reaching the captured child after the pointer has left its
// box.
template <class T>
int LViewContainerTemplate<T>::PropagateEventWithPositionToCapturedChild(LViewEvent event)
{
    if (capturedChild.IsNull())
        return 6;
    const Handle child = capturedChild;
    AdjustEventPositionRelativeToChild(event, child);
    return CallChildEventHandler(child, event);
}

// Order matters: children the mouse has left are told first, then the child under it gets its
// cursor, tooltip and mouse-enter, and the move itself comes last. Unlike FindIntersectingChild,
// this search takes no nearby child for a point in a gap.
template <class T>
int LViewContainerTemplate<T>::EventMouseMove(LViewEvent event)
{
    int x = 0, y = 0;
    event.GetPoint(x, y);
    const float fx = float(x), fy = float(y);
    View* hit = nullptr;
    for (View* child = m_firstChild; child; child = child->next)
        if (child->visible && child->box.left <= fx && fx <= child->box.right && child->box.top <= fy &&
            fy <= child->box.bottom)
            hit = child;
    bool cleared = false;
    // Handlers may remove children: walk by handle, under the dispatch
    // depth, so that removed ones stay alive until the walk ends.
    ++dispatchDepth;
    for (View* child = m_firstChild; child; child = child->next) {
        if (child == hit || !child->hover)
            continue;
        child->hover = false;
        cleared = true;
        // Noted before the handler runs; a different value afterwards means the list was emptied,
        // and neither child->next nor hit may be used.
        const uint64_t generation = m_childrenGeneration;
        const int childId = child->id;
        child->EventHandler(LViewEvent(kLViewEventMouseOut, 0, 0));
        if (childId == tooltipOwner) {
            TimerReset(kTimerTooltipDelay);
            TooltipCloseSystem();
        }
        if (generation != m_childrenGeneration) {
            // The children went away under the walk.
            hit = nullptr;
            break;
        }
    }
    --dispatchDepth;
    mouseX = x;
    mouseY = y;
    int answer = 0;
    if (hit) {
        const Handle h = hit->handle;
        AdjustEventPositionRelativeToChild(event, h);
        if (!hit->hover) {
            hit->hover = true;
            hit->MessageHandler(LViewMessage(kLViewMsgSetCursor, 0, 0));
            // Just fetches the text and starts the delay; EvTimer shows it. tooltipOwner lets the
            // loop above close it once the mouse leaves this child.
            if (LViewAskBool(*hit, kLViewMsgHasTooltip)) {
                tooltipText[0] = 0;
                hit->MessageHandler(LViewMessage(kLViewMsgGetTooltipText, uint64_t(tooltipText), sizeof tooltipText));
                tooltipText[sizeof tooltipText - 1] = 0;
                TimerSet(kTimerTooltipDelay, 500);
                tooltipOwner = hit->id;
            }
            CallChildEventHandler(h, LViewEvent(kLViewEventMouseEnter, event.data, event.size));
        }
        // Goes by handle because the mouse-enter handler may have removed the child, in which case
        // hit dangles and this call answers 6.
        answer = CallChildEventHandler(h, event);
    } else if (cleared) {
        MessageHandler(LViewMessage(kLViewMsgSetCursor, 0, 0));
    }
    if (!dispatchDepth && m_firstPending)
        DeletePendingChildren();
    return answer;
}

template <class T>
void LViewContainerTemplate<T>::EventMouseOut()
{
    ++dispatchDepth;
    for (View* child = m_firstChild; child; child = child->next) {
        if (!child->hover)
            continue;
        child->hover = false;
        const uint64_t generation = m_childrenGeneration;
        child->EventHandler(LViewEvent(kLViewEventMouseOut, 0, 0));
        if (generation != m_childrenGeneration)
            break;
    }
    --dispatchDepth;
    TimerReset(kTimerTooltipDelay);
    TooltipCloseSystem();
    if (!dispatchDepth && m_firstPending)
        DeletePendingChildren();
}

// Tooltips

template <class T>
void LViewContainerTemplate<T>::EvTimer(int timerId)
{
    if (!this->visible)
        return;
    if (timerId == kTimerTooltipClose) {
        TooltipCloseSystem();
    } else if (timerId == kTimerTooltipDelay) {
        // Shown again at the latest mouse position until stopped.
        TimerSet(kTimerTooltipDelay, 500);
        TooltipRunSystem(tooltipText, mouseX + this->MapCharacterUnitsToPixelsX(1.5f),
                         mouseY + this->MapCharacterUnitsToPixelsY(1.5f));
    }
}

// x and y are relative to the child. The tip appears at once, without the delay, and the close
// timer ends it through EvTimer.
template <class T>
void LViewContainerTemplate<T>::TooltipShowForControl(int childId, int x, int y)
{
    View* child = FindChild(childId);
    if (!child || !LViewAskBool(*child, kLViewMsgHasTooltip))
        return;
    mouseX = int(child->box.left) + x;
    mouseY = int(child->box.top) + y;
    tooltipText[0] = 0;
    child->MessageHandler(LViewMessage(kLViewMsgGetTooltipText, uint64_t(tooltipText), sizeof tooltipText));
    tooltipText[sizeof tooltipText - 1] = 0;
    TooltipRunSystem(tooltipText, mouseX + this->MapCharacterUnitsToPixelsX(1.5f),
                     mouseY + this->MapCharacterUnitsToPixelsY(1.5f));
    TimerSet(kTimerTooltipClose, 5000);
}

// Keyboard focus

template <class T>
int LViewContainerTemplate<T>::EvFocusMove(bool forward, bool arrows)
{
    // Tab takes the first candidate; arrow keys go on asking until a control turns up. This ends
    // because the iterator does not wrap for arrows and runs out.
    LViewKeyboardFocusIteratorTemplate<T> iterator(keyboardFocus);
    for (;;) {
        const Handle candidate = forward ? iterator.HandleNext(arrows) : iterator.HandlePrev(arrows);
        if (candidate.IsNull()) {
            // The focus cannot move, but the key press still makes the focus rectangle visible on
            // the view that has it.
            if (focusCuesShown || keyboardFocus.IsNull())
                return 0;
            View* focus = this->handleTable->Lookup(keyboardFocus);
            if (!LViewErrorTemplate<T>::IsViewError(focus) && LViewAskBool(*focus, kLViewMsgShowsFocusRect)) {
                focusCuesShown = true;
                Box focusBox;
                if (focus->MessageHandler(LViewMessage(kLViewMsgGetBox, uint64_t(&focusBox), sizeof focusBox)) == 1)
                    InvalidateRect(focusBox);
            }
            return 0;
        }
        View* view = this->handleTable->Lookup(candidate);
        if (arrows && !LViewAskBool(*view, kLViewMsgIsControl))
            continue;
        if (LViewAskBool(*view, kLViewMsgShowsFocusRect))
            focusCuesShown = true;
        this->KeyboardFocusSet(candidate, true);
        return 1;
    }
}

// The focus iterator

template <class T>
typename LViewKeyboardFocusIteratorTemplate<T>::View* LViewKeyboardFocusIteratorTemplate<T>::Lookup(Handle h) const
{
    return LHandleTable<View>::GetInstance().Lookup(h);
}

// Null marks the top of the tree, where the parent is the null view. The tests run left to right,
// so view->parent is read after view is known to be real.
template <class T>
typename LViewKeyboardFocusIteratorTemplate<T>::Handle LViewKeyboardFocusIteratorTemplate<T>::GetParentHandle(Handle h) const
{
    View* view = Lookup(h);
    if (h.IsNull() || LViewErrorTemplate<T>::IsViewError(view) || LViewErrorTemplate<T>::IsViewError(view->parent))
        return Handle();
    return view->parent->handle;
}

template <class T>
typename LViewKeyboardFocusIteratorTemplate<T>::Handle LViewKeyboardFocusIteratorTemplate<T>::GetNextSiblingHandle(Handle h) const
{
    View* view = Lookup(h);
    if (h.IsNull() || LViewErrorTemplate<T>::IsViewError(view) || LViewErrorTemplate<T>::IsViewError(view->parent) ||
        !view->next)
        return Handle();
    return view->next->handle;
}

// The list links forwards, so the walk starts at the parent's first child and remembers the one
// before. The first child gives null.
template <class T>
typename LViewKeyboardFocusIteratorTemplate<T>::Handle LViewKeyboardFocusIteratorTemplate<T>::GetPrevSiblingHandle(Handle h) const
{
    View* view = Lookup(h);
    if (h.IsNull() || LViewErrorTemplate<T>::IsViewError(view) || LViewErrorTemplate<T>::IsViewError(view->parent))
        return Handle();
    View* previous = nullptr;
    for (View* child = view->parent->GetFirstChild(); child && child != view; child = child->next)
        previous = child;
    return previous ? previous->handle : Handle();
}

template <class T>
typename LViewKeyboardFocusIteratorTemplate<T>::Handle LViewKeyboardFocusIteratorTemplate<T>::GetFirstFocusableHandle(Handle h) const
{
    return GetEndFocusableHandle(h, true);
}

template <class T>
typename LViewKeyboardFocusIteratorTemplate<T>::Handle LViewKeyboardFocusIteratorTemplate<T>::GetLastFocusableHandle(Handle h) const
{
    return GetEndFocusableHandle(h, false);
}

// The view is asked before its children, so a container that takes the focus itself wins. A hidden
// view is not entered. The guard bounds the loop should handles ever lead in a circle.
template <class T>
typename LViewKeyboardFocusIteratorTemplate<T>::Handle LViewKeyboardFocusIteratorTemplate<T>::GetEndFocusableHandle(Handle h,
                                                                                                                   bool first) const
{
    // Only the chain of first (or last) children is looked at.
    for (int guard = 0; !h.IsNull() && guard < 4096; ++guard) {
        View* view = Lookup(h);
        if (LViewErrorTemplate<T>::IsViewError(view))
            return Handle();
        bool can = false;
        if (view->MessageHandler(LViewMessage(kLViewMsgCanTakeFocus, uint64_t(&can), sizeof can)) == 1 && can)
            return h;
        uint64_t child = 0;
        if (!view->visible ||
            view->MessageHandler(LViewMessage(first ? kLViewMsgGetFirstChild : kLViewMsgGetLastChild, uint64_t(&child),
                                              sizeof child)) != 1)
            return Handle();
        h = Handle(child);
    }
    return Handle();
}

// Tries the siblings beyond the current view, then climbs and tries the parent's. With A, a group
// of x and y, and B side by side, going forward from y finds no sibling, climbs to the group and
// tries B. current moves when something is found, so the next call goes on from there.
template <class T>
typename LViewKeyboardFocusIteratorTemplate<T>::Handle LViewKeyboardFocusIteratorTemplate<T>::Walk(bool forward, bool arrows)
{
    Handle c = current;
    for (int guard = 0; guard < 4096; ++guard) {
        const Handle up = GetParentHandle(c);
        if (up.IsNull())
            break;
        for (Handle s = forward ? GetNextSiblingHandle(c) : GetPrevSiblingHandle(c); !s.IsNull();
             s = forward ? GetNextSiblingHandle(s) : GetPrevSiblingHandle(s)) {
            const Handle found = forward ? GetFirstFocusableHandle(s) : GetLastFocusableHandle(s);
            if (!found.IsNull()) {
                current = found;
                return found;
            }
        }
        c = up;
    }
    if (arrows)
        return Handle();
    // Tab wraps round to the start (or the end).
    const Handle found = forward ? GetFirstFocusableHandle(c) : GetLastFocusableHandle(c);
    if (!found.IsNull())
        current = found;
    return found;
}

template <class T>
typename LViewKeyboardFocusIteratorTemplate<T>::Handle LViewKeyboardFocusIteratorTemplate<T>::HandleNext(bool arrows)
{
    return Walk(true, arrows);
}

template <class T>
typename LViewKeyboardFocusIteratorTemplate<T>::Handle LViewKeyboardFocusIteratorTemplate<T>::HandlePrev(bool arrows)
{
    return Walk(false, arrows);
}

template class LViewContainerTemplate<LPaintControlPrePaint>;
template class LViewWindowError<LPaintControlPrePaint>;
template class LViewKeyboardFocusIteratorTemplate<LPaintControlPrePaint>;
