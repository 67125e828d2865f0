/*
 * Scrolls a container's children with two bars and a corner box that it owns beside the child
 * list. The offsets run from 0 down to a negative limit and are added to a content position to get
 * where it shows. On a bar's command, CmScrollbar reads the bar, works out an offset and sends it
 * as a scroll message; ScrollTo then clamps and stores it, tells the bar and passes the change to
 * the parent. Clamping relies on the extent and bar flags that ScrollbarUpdate sets. Events and
 * painting move to the content plane, except for the bars.
 */
#include "library/views/LViewContainerScrollable.h"

#include <cmath>
#include <cstring>

#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LPaintControl.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

// The position message carries the signed offset in the data word itself, while content length and
// status pass an address and a size.
constexpr uint32_t kLViewScrollableMsgBarReset = 0x06000102;
constexpr uint32_t kLViewScrollableMsgBarPosition = 0x0e000101;
constexpr uint32_t kLViewScrollableMsgBarStatus = 0x10000103;
constexpr uint32_t kLViewScrollableMsgBarContentLength = 0x1e000101;

using LViewScrollableBox = LBoundingBox2T<float>;

// What a bar reports of itself.
struct LViewScrollableBarStatus {
    int32_t state = 0;
    float contentLength = 0;
    float barLength = 0;
    // Zero or negative, like offsetX and offsetY; Paint shifts the content by it.
    float offset = 0;
    // A fraction of the range: CmScrollbar multiplies it by the lowest offset, so 0 is the start
    // and 1 the end.
    float position = 0;
};

// Asks the bar for its five 4-byte values and unpacks them from offsets 0, 4, 8, 12 and 16. Unless
// the bar answers 1, status stays as the caller left it, so a caller that ignores the result works
// with its own defaults.
template <class V>
bool LViewScrollableReadBar(V& bar, LViewScrollableBarStatus& status)
{
    unsigned char bytes[20] = {0};
    if (bar.MessageHandler(LViewMessage(kLViewScrollableMsgBarStatus, uint64_t(bytes), sizeof bytes)) != 1)
        return false;
    std::memcpy(&status.state, bytes, 4);
    std::memcpy(&status.contentLength, bytes + 4, 4);
    std::memcpy(&status.barLength, bytes + 8, 4);
    std::memcpy(&status.offset, bytes + 12, 4);
    std::memcpy(&status.position, bytes + 16, 4);
    return true;
}

// The overlap of two boxes; the empty box when they do not meet.
LViewScrollableBox LViewScrollableIntersection(const LViewScrollableBox& a, const LViewScrollableBox& b)
{
    // The tests are strict, so boxes that share just an edge count as meeting and give a box of no
    // width or height at that edge.
    if (b.left > a.right || a.left > b.right || b.top > a.bottom || a.top > b.bottom)
        return LViewScrollableBox{};
    return LViewScrollableBox{std::fmax(a.left, b.left), std::fmax(a.top, b.top), std::fmin(a.right, b.right),
                              std::fmin(a.bottom, b.bottom)};
}

bool LViewScrollableInside(const LViewScrollableBox& inner, const LViewScrollableBox& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

LViewScrollableBox LViewScrollableMoved(LViewScrollableBox b, float dx, float dy)
{
    b.left += dx;
    b.right += dx;
    b.top += dy;
    b.bottom += dy;
    return b;
}

// A new offset after a change, kept between the start and the end of a
// bar's range.
int LViewScrollableLimited(int current, int change, float contentLength, float barLength)
{
    // With content 500 and bar 180 the lowest offset is -320. From -300 a change of -40 wants -340
    // and gets -320; from -10 a change of 20 wants 10 and gets 0. Content that fits its bar makes
    // the lowest 0, so the result is always 0.
    const float lowest = contentLength > barLength ? -(contentLength - barLength) : 0.0f;
    const int wanted = current + change;
    if (wanted > 0)
        return 0;
    if (lowest > float(wanted))
        return int(std::trunc(lowest));
    return wanted;
}

} // namespace

template <class T>
LViewContainerScrollableTemplate<T>::LViewContainerScrollableTemplate(Container& owner, int viewId) : Base(owner, viewId)
{
}

template <class T>
LViewContainerScrollableTemplate<T>::~LViewContainerScrollableTemplate()
{
    // Sub-views that ViewDestroy never removed would otherwise outlive us.
    FreeSubViews();
}

template <class T>
typename LViewContainerScrollableTemplate<T>::View* LViewContainerScrollableTemplate<T>::Lookup(Handle h) const
{
    return this->handleTable->Lookup(h);
}

// Sets the three pointers in any case, but they may be the error view; use them only when the
// result is true.
template <class T>
bool LViewContainerScrollableTemplate<T>::LookupBars(View*& vertical, View*& horizontal, View*& corner) const
{
    vertical = Lookup(verticalBarHandle);
    horizontal = Lookup(horizontalBarHandle);
    corner = Lookup(cornerHandle);
    return !LViewErrorTemplate<T>::IsViewError(vertical) && !LViewErrorTemplate<T>::IsViewError(horizontal) &&
           !LViewErrorTemplate<T>::IsViewError(corner);
}

template <class T>
typename LViewContainerScrollableTemplate<T>::Box LViewContainerScrollableTemplate<T>::ClientBox()
{
    // Starts zeroed, so a refused message yields an empty box. The answer is in the frame of
    // this->box, not one that starts at 0, 0.
    Box client{};
    this->MessageHandler(LViewMessage(kLViewMsgGetClientBox, uint64_t(&client), sizeof client));
    return client;
}

// --- Sub-views ---

template <class T>
void LViewContainerScrollableTemplate<T>::ViewInit()
{
    // The bars and the corner are registered but not appended as children, so measuring, child
    // painting and content shifts pass them by, and FreeSubViews has to delete them. Command
    // recognises the bars by the ids given here, id + 1 and id + 2.
    verticalBar = new LViewScrollbarV<T>(*this, this->id + 1);
    verticalBarHandle = this->handleTable->Register(*verticalBar);
    horizontalBar = new LViewScrollbarH<T>(*this, this->id + 2);
    horizontalBarHandle = this->handleTable->Register(*horizontalBar);
    // Covers the square where the bars meet, which neither bar's box takes in when both show.
    cornerBox = new LViewPanelTemplate<T>(*this, this->id + 3);
    cornerHandle = this->handleTable->Register(*cornerBox);
    const LGuiColor grey = LViewColour8(225, 225, 225);
    cornerBox->MessageHandler(LViewMessage(kLViewMsgSetBackgroundColour, uint64_t(&grey), sizeof grey));
}

// Copes with views that were not made or are already gone, so the destructor can call it again
// after ViewDestroy.
template <class T>
void LViewContainerScrollableTemplate<T>::FreeSubViews()
{
    View* views[3] = {verticalBar, horizontalBar, cornerBox};
    Handle* handles[3] = {&verticalBarHandle, &horizontalBarHandle, &cornerHandle};
    for (int i = 0; i < 3; ++i) {
        if (!views[i])
            continue;
        // The table must let go of the view before the delete, or a Lookup could return freed
        // memory. It also needs the handle's value, so the handles are cleared after this.
        this->handleTable->Unregister(*handles[i]);
        views[i]->handle = Handle();
        *handles[i] = Handle();
        delete views[i];
    }
    verticalBar = nullptr;
    horizontalBar = nullptr;
    cornerBox = nullptr;
}

template <class T>
void LViewContainerScrollableTemplate<T>::DestroyScrollbars()
{
    if (!verticalBar || !horizontalBar || !cornerBox)
        return;
    FreeSubViews();
}

template <class T>
void LViewContainerScrollableTemplate<T>::ViewDestroy()
{
    // After a first run the pointers are null, so a repeated call ends here and Base::ViewDestroy
    // does not run twice.
    if (!verticalBar || !horizontalBar || !cornerBox)
        return;
    DestroyScrollbars();
    Base::ViewDestroy();
}

// Takes the point in the container's own frame, before any shift to the content plane, because
// ScrollbarUpdate places the bars from 0, 0. Points on the edge count as inside; a null or unknown
// handle gives false.
template <class T>
bool LViewContainerScrollableTemplate<T>::ScrollbarIntersects(Handle h, int x, int y)
{
    View* view = Lookup(h);
    if (h.IsNull() || LViewErrorTemplate<T>::IsViewError(view))
        return false;
    const float fx = float(x), fy = float(y);
    return view->box.left <= fx && fx <= view->box.right && view->box.top <= fy && fy <= view->box.bottom;
}

// --- Measuring and bars ---

template <class T>
void LViewContainerScrollableTemplate<T>::ContentMeasureSize()
{
    contentExtent = Box{};
    for (View* child = this->GetFirstChild(); child; child = child->next) {
        // Hidden children and those without area add nothing to the scroll range. Written as a
        // negated test, this also leaves out a width or height that is not a number.
        if (!child->visible || !(child->box.GetWidth() > 0) || !(child->box.GetHeight() > 0))
            continue;
        if (contentExtent.IsEmpty()) {
            contentExtent = child->box;
        } else {
            contentExtent.left = std::fmin(contentExtent.left, child->box.left);
            contentExtent.top = std::fmin(contentExtent.top, child->box.top);
            contentExtent.right = std::fmax(contentExtent.right, child->box.right);
            contentExtent.bottom = std::fmax(contentExtent.bottom, child->box.bottom);
        }
    }
    // The range starts at the origin wherever the children start: a single child from 30 to 130
    // gives a width of 130, and a child at -40 cannot be scrolled to.
    contentExtent.left = 0;
    contentExtent.top = 0;
}

template <class T>
void LViewContainerScrollableTemplate<T>::ScrollbarVisibilityCalculate(bool& vertical, bool& horizontal)
{
    const float t = float(BarThickness());
    const float w = this->box.GetWidth(), h = this->box.GetHeight();
    const float cw = contentExtent.GetWidth(), ch = contentExtent.GetHeight();
    vertical = false;
    horizontal = false;
    // Each bar takes room from the other direction, so one can bring in the other. Take a 200 by
    // 200 box and a thickness of 20: content of 300 by 190 needs the horizontal bar, which leaves
    // 180 of height, and 190 no longer fits.
    float available = h;
    if (cw > w) {
        horizontal = true;
        available = h - t;
    }
    if (ch > available) {
        vertical = true;
        // The same in the other direction: content of 190 by 300 first needs just the vertical
        // bar, but that leaves 180 of width. No third check is needed, as both bars are then on.
        if (!horizontal && cw > w - t)
            horizontal = true;
    }
}

// Brings an offset into the range that the current extent, box and bar flags allow, so those must
// be up to date before the call. With content from 0 to 500, a height of 200 and a horizontal bar
// 20 thick, 180 is visible and the range is -320 to 0.
template <class T>
int LViewContainerScrollableTemplate<T>::ClampOffset(int target, bool horizontal) const
{
    const float t = float(BarThickness());
    float visible;
    float lo, hi;
    if (horizontal) {
        visible = this->box.GetWidth() - (verticalBarShown ? t : 0.0f);
        lo = contentExtent.left;
        hi = contentExtent.right;
    } else {
        visible = this->box.GetHeight() - (horizontalBarShown ? t : 0.0f);
        lo = contentExtent.top;
        hi = contentExtent.bottom;
    }
    const int start = int(std::trunc(lo));
    const int end = int(std::trunc(hi - visible));
    const int largest = -start;
    // When the content is shorter than the visible part, end falls below start; taking the larger
    // one leaves a single allowed offset, the start.
    const int smallest = -(end > start ? end : start);
    int result = target > largest ? largest : target;
    if (result <= smallest)
        result = smallest;
    return result;
}

template <class T>
void LViewContainerScrollableTemplate<T>::ScrollbarUpdate()
{
    // Measured before the bars are looked up, so the extent is fresh even when the bars are
    // missing and the rest is skipped.
    ContentMeasureSize();
    View *vertical = nullptr, *horizontal = nullptr, *corner = nullptr;
    if (!LookupBars(vertical, horizontal, corner))
        return;
    // Kept because the next call writes straight into the member flags; the end of this method
    // needs both states to see which bar went away.
    const bool verticalWas = verticalBarShown, horizontalWas = horizontalBarShown;
    ScrollbarVisibilityCalculate(verticalBarShown, horizontalBarShown);
    horizontal->Message(kLViewMsgSetVisible, horizontalBarShown ? 1 : 0);
    vertical->Message(kLViewMsgSetVisible, verticalBarShown ? 1 : 0);
    corner->Message(kLViewMsgSetVisible, verticalBarShown && horizontalBarShown ? 1 : 0);

    const float t = float(BarThickness());
    const float w = this->box.GetWidth(), h = this->box.GetHeight();

    // Each bar: its box, the content's length along it, its offset brought
    // into range, and its position while it shows.
    auto placeBar = [this](View* bar, Box barBox, float length, bool alongX, bool shown) {
        // The bar learns its box and content length before it gets a position, since the position
        // belongs to that range.
        bar->Message(kLViewMsgSetBox, uint64_t(&barBox), sizeof barBox);
        bar->Message(kLViewScrollableMsgBarContentLength, uint64_t(&length), sizeof length);
        const int offset = alongX ? offsetX : offsetY;
        const int clamped = ClampOffset(offset, alongX);
        // Growing the box can leave the offset too low: content of 500 in a height of 200 allows
        // -300, but in a height of 300 just -200. The correction goes out as a scroll message, so
        // the content and the parent follow as in any other scroll.
        if (clamped != offset)
            this->Message(alongX ? kMsgScrollX : kMsgScrollY, uint64_t(int64_t(clamped)));
        bar->Message(kLViewMsgSetVisible, shown ? 1 : 0);
        if (shown)
            bar->Message(kLViewScrollableMsgBarPosition, uint64_t(int64_t(clamped)));
    };
    // When both bars show, each stops one thickness short, which leaves the corner free.
    placeBar(vertical, Box{w - t, 0, w, horizontalBarShown ? h - t : h}, contentExtent.GetHeight(), false,
             verticalBarShown);
    placeBar(horizontal, Box{0, h - t, verticalBarShown ? w - t : w, h}, contentExtent.GetWidth(), true,
             horizontalBarShown);

    // This local box hides the member pointer of the same name.
    Box cornerBox{w - t, h - t, w, h};
    corner->Message(kLViewMsgSetBox, uint64_t(&cornerBox), sizeof cornerBox);

    // A bar that went away takes its offset back to the start.
    if (horizontalWas && !horizontalBarShown) {
        // The reset has to come first, because CmScrollbarH works out the new offset from what the
        // bar then reports.
        horizontal->Message(kLViewScrollableMsgBarReset);
        CmScrollbarH();
    }
    if (verticalWas && !verticalBarShown) {
        vertical->Message(kLViewScrollableMsgBarReset);
        CmScrollbarV();
    }
}

// --- Scrolling ---

template <class T>
void LViewContainerScrollableTemplate<T>::ScrollTo(int target, bool horizontal)
{
    // A reference to the member, so the assignment below changes the container itself. The change
    // has to be taken before that, while the old offset is still there.
    int& offset = horizontal ? offsetX : offsetY;
    const int now = ClampOffset(target, horizontal);
    const int change = now - offset;
    offset = now;
    View* bar = Lookup(horizontal ? horizontalBarHandle : verticalBarHandle);
    if (LViewErrorTemplate<T>::IsViewError(bar))
        return;
    // Widened through int64_t to keep the sign; a receiver that casts back through int64_t gets
    // the negative offset again.
    bar->Message(kLViewScrollableMsgBarPosition, uint64_t(int64_t(now)));
    // Passing the client box itself lets ViewScroll see that the request is our own and needs no
    // shift or cut.
    ViewScroll(horizontal ? kLViewScrollHorizontal : kLViewScrollVertical, change, ClientBox());
}

template <class T>
void LViewContainerScrollableTemplate<T>::ScrollVTo(int target)
{
    ScrollTo(target, false);
}

template <class T>
void LViewContainerScrollableTemplate<T>::ScrollHTo(int target)
{
    ScrollTo(target, true);
}

// Turns the bar's reported state into a change of offset and sends the limited result. Moving back
// is positive and moving forward negative, because offsets fall as the content scrolls on.
template <class T>
void LViewContainerScrollableTemplate<T>::CmScrollbar(bool horizontal)
{
    View* bar = Lookup(horizontal ? horizontalBarHandle : verticalBarHandle);
    if (LViewErrorTemplate<T>::IsViewError(bar))
        return;
    LViewScrollableBarStatus status;
    if (!LViewScrollableReadBar(*bar, status))
        return;
    const int current = horizontal ? offsetX : offsetY;
    const float lowest = status.contentLength > status.barLength ? -(status.contentLength - status.barLength) : 0.0f;
    int change = 0;
    switch (status.state) {
    case LViewScrollbarBase<T>::kStateBackHeld:
        change = this->arrowStep;
        break;
    case LViewScrollbarBase<T>::kStateForwardHeld:
        change = -this->arrowStep;
        break;
    case LViewScrollbarBase<T>::kStateIdle:
    case LViewScrollbarBase<T>::kStateThumbDragged:
        // The fraction gives a target, and the change is what is missing to it. With content 500
        // and bar 180 the lowest is -320; a position of 0.5 means -160, so from -100 the change is
        // -60.
        change = int(std::trunc(status.position * lowest)) - current;
        break;
    case LViewScrollbarBase<T>::kStatePageBefore:
        // A page is the full length of the bar, with no overlap between one page and the next.
        change = int(std::trunc(status.barLength));
        break;
    case LViewScrollbarBase<T>::kStatePageAfter:
        change = -int(std::trunc(status.barLength));
        break;
    default:
        break;
    }
    const int now = LViewScrollableLimited(current, change, status.contentLength, status.barLength);
    // Sent as a message rather than by calling ScrollTo, so that verticalScrollEnabled can still
    // hold back a vertical scroll.
    this->Message(horizontal ? kMsgScrollX : kMsgScrollY, uint64_t(int64_t(now)));
}

template <class T>
void LViewContainerScrollableTemplate<T>::CmScrollbarV()
{
    CmScrollbar(false);
}

template <class T>
void LViewContainerScrollableTemplate<T>::CmScrollbarH()
{
    CmScrollbar(true);
}

template <class T>
int LViewContainerScrollableTemplate<T>::ScrollOffsetGetX()
{
    // Adds up the offsets of the nested containers: -50 here inside a parent at -30 gives -80.
    return this->parent->ScrollOffsetGetX() + offsetX;
}

template <class T>
int LViewContainerScrollableTemplate<T>::ScrollOffsetGetY()
{
    return this->parent->ScrollOffsetGetY() + offsetY;
}

template <class T>
void LViewContainerScrollableTemplate<T>::ViewScroll(LViewScrollDirection direction, int amount, Box area)
{
    // The content is about to move, and an open bubble tip would stay behind at the old place.
    this->BubbleTipCloseSystem();
    const Box client = ClientBox();
    const Box& outer = this->parent->box;
    // ScrollTo passes our own client box, which is already in the right frame; shifting it by the
    // offset would move it off the visible part.
    if (!(area == client)) {
        // A box from further down arrives on our content plane; it is cut
        // to what we show before it goes on.
        area = LViewScrollableMoved(area, float(offsetX), float(offsetY));
        if (!LViewScrollableInside(area, client))
            area = LViewScrollableIntersection(area, client);
    }
    // Our box lies on the parent's plane, so the parent's origin is added here. The parent's
    // scroll offset is not: a scrollable parent adds it in its own ViewScroll.
    area = LViewScrollableMoved(area, outer.left, outer.top);
    this->parent->ViewScroll(direction, amount, area);
}

template <class T>
void LViewContainerScrollableTemplate<T>::InvalidateRect(Box area)
{
    // From the content plane to the parent's plane: an area with top 300, an offset of -250 and a
    // box top of 40 gives 90.
    area = LViewScrollableMoved(area, this->box.left + float(offsetX), this->box.top + float(offsetY));
    // Without clipping, children may draw outside our box, so the area then goes up uncut.
    if (this->clipChildren) {
        if (!LViewBoxesOverlap(area, this->box))
            return;
        area = LViewScrollableIntersection(area, this->box);
    }
    this->parent->InvalidateRect(area);
}

template <class T>
void LViewContainerScrollableTemplate<T>::Command(int commandId, long extra)
{
    lastCommand = commandId;
    // Cleared first, so that a command from another control does not leave the source of an
    // earlier scroll behind.
    lastScrollSource = kSourceNone;
    if (commandId == this->id + 1) {
        CmScrollbarV();
        // Set before the parent is told, since the parent may ask for the source with
        // kMsgGetScrollSource while it handles the command.
        lastScrollSource = kSourceVertical;
        // The parent gets this container's id instead of the bar's, with the bar named by the
        // extra value.
        this->parent->Command(this->id, kSourceVertical);
    } else if (commandId == this->id + 2) {
        CmScrollbarH();
        lastScrollSource = kSourceHorizontal;
        this->parent->Command(this->id, kSourceHorizontal);
    } else {
        this->parent->Command(commandId, extra);
    }
}

// --- Tips ---

template <class T>
void LViewContainerScrollableTemplate<T>::TooltipRunSystem(const char* text, int x, int y)
{
    // With x at 50, box.left at 10 and offsetX at -30, the parent is given 30.
    this->parent->TooltipRunSystem(text, x + int(this->box.left) + offsetX, y + int(this->box.top) + offsetY);
}

template <class T>
void LViewContainerScrollableTemplate<T>::BubbleTipRunSystem(const char* text, int x, int y)
{
    this->parent->BubbleTipRunSystem(text, x + int(this->box.left) + offsetX, y + int(this->box.top) + offsetY);
}

template <class T>
void LViewContainerScrollableTemplate<T>::BubbleTipRun(int childId, const char* text)
{
    View* child = this->FindChild(childId);
    if (!child)
        return;
    Box childBox{};
    child->MessageHandler(LViewMessage(kLViewMsgGetBox, uint64_t(&childBox), sizeof childBox));
    const Box client = ClientBox();
    // Brings the child into the frame of the client box, so that the two can be compared.
    childBox = LViewScrollableMoved(childBox, this->box.left + float(offsetX), this->box.top + float(offsetY));
    if (!LViewScrollableInside(childBox, client)) {
        // Only a child wholly out of sight is brought in.
        struct Axis {
            bool horizontal;
            bool shown;
            Handle bar;
            float childLo, childHi, clientLo, clientHi;
        };
        const Axis axes[2] = {
            {true, horizontalBarShown, horizontalBarHandle, childBox.left, childBox.right, client.left, client.right},
            {false, verticalBarShown, verticalBarHandle, childBox.top, childBox.bottom, client.top, client.bottom},
        };
        for (const Axis& axis : axes) {
            if (!axis.shown)
                continue;
            View* bar = Lookup(axis.bar);
            if (LViewErrorTemplate<T>::IsViewError(bar))
                return;
            // The change lines up the nearer edges. A child from 450 to 480 against a client from
            // 0 to 200 gives -280, which puts its far edge at 200; one from -100 to -60 gives 100,
            // which puts its near edge at 0. A child partly in view keeps a change of 0.
            int change = 0;
            if (axis.childLo > axis.clientHi)
                change = -int(axis.childHi - axis.clientHi);
            else if (axis.clientLo > axis.childHi)
                change = -int(axis.childLo - axis.clientLo);
            LViewScrollableBarStatus status;
            LViewScrollableReadBar(*bar, status);
            const int current = axis.horizontal ? offsetX : offsetY;
            const int now = LViewScrollableLimited(current, change, status.contentLength, status.barLength);
            if (change != 0)
                this->Message(axis.horizontal ? kMsgScrollX : kMsgScrollY, uint64_t(int64_t(now)));
        }
    }
    // Read again because childBox was shifted above, while BubbleTipRunSystem expects content
    // coordinates and adds the origin and the new offsets itself.
    child->MessageHandler(LViewMessage(kLViewMsgGetBox, uint64_t(&childBox), sizeof childBox));
    BubbleTipRunSystem(text, int((childBox.left + childBox.right) / 2), int((childBox.top + childBox.bottom) / 2));
}

// --- Messages ---

template <class T>
int LViewContainerScrollableTemplate<T>::MessageHandler(LViewMessage message)
{
    // Queries check the address and exact size of the caller's buffer before writing to it, and
    // answer 5 or 6 when these do not fit. Messages not handled here go on to the base class.
    switch (message.id) {
    case kMsgGetOffsetY:
    case kMsgGetOffsetX:
        if (!message.data || message.size != sizeof(int))
            return 6;
        *reinterpret_cast<int*>(message.data) = message.id == kMsgGetOffsetY ? offsetY : offsetX;
        return 1;
    case kMsgScrollY:
        // While vertical scrolling is off the request is dropped, yet still answered with 1.
        // Horizontal requests have no such switch.
        if (verticalScrollEnabled)
            ScrollVTo(int(int64_t(message.data)));
        return 1;
    case kMsgScrollX:
        ScrollHTo(int(int64_t(message.data)));
        return 1;
    case kLViewMsgGetClientBox: {
        if (!message.data || message.size != sizeof(Box))
            return 5;
        const float t = float(BarThickness());
        // Our box less the strips that the visible bars take on the right and at the bottom; its
        // origin stays that of our box.
        Box client = this->box;
        if (verticalBarShown)
            client.right -= t;
        if (horizontalBarShown)
            client.bottom -= t;
        *reinterpret_cast<Box*>(message.data) = client;
        return 1;
    }
    case kMsgGetScrollSource: {
        if (!message.data || message.size != 2 * sizeof(int32_t))
            return 5;
        auto* out = reinterpret_cast<int32_t*>(message.data);
        out[0] = lastScrollSource;
        out[1] = lastCommand;
        return 1;
    }
    case kMsgSetWheelToChildrenFirst:
        wheelToChildrenFirst = message.BoolGet();
        return 1;
    default:
        return Base::MessageHandler(message);
    }
}

// --- Events ---

template <class T>
void LViewContainerScrollableTemplate<T>::MoveEventToContent(LViewEvent& event) const
{
    // The offsets are where the content's origin lies in our frame. EventPropagateToScrollbar does
    // the same for a bar with the corner of the bar's box.
    event.MovePoint(offsetX, offsetY);
}

template <class T>
int LViewContainerScrollableTemplate<T>::EventHandler(LViewEvent event)
{
    // A captured mouse goes straight to its holder, wherever the pointer is. A bar gets the event
    // in our frame, any other holder gets it on the content plane. When we hold the capture
    // ourselves, the switch below takes over.
    if (event.GetClass() == kLViewEventClassMouse && this->captureFlag && this->capturedChild != this->handle) {
        if (!this->capturedChild.IsNull() &&
            (this->capturedChild == verticalBarHandle || this->capturedChild == horizontalBarHandle))
            return EventPropagateToScrollbar(this->capturedChild, event);
        MoveEventToContent(event);
        return this->PropagateEventWithPositionToCapturedChild(event);
    }
    switch (event.id) {
    case kLViewEventLButtonDown:
    case kLViewEventLButtonUp:
    case kLViewEventDoubleClick:
    case kLViewEventRButtonDown:
    case kLViewEventRButtonUp:
        return EventHandleMouse(event);
    case kLViewEventMouseMove:
    case kLViewEventMouseEnter:
        return EventHandleMouseMove(event);
    case kLViewEventWheel:
        return EventMouseWheel(event);
    case kLViewEventHWheel:
        return EventMouseHWheel(event);
    case kLViewEventMouseOut:
        EventMouseOut();
        return 1;
    default:
        return Base::EventHandler(event);
    }
}

template <class T>
int LViewContainerScrollableTemplate<T>::EventPropagateToScrollbar(Handle h, LViewEvent event)
{
    // Raised while the bar's handler runs, so that nested dispatches do not delete pending
    // children under it. The outermost dispatch does that below.
    ++this->dispatchDepth;
    View* bar = Lookup(h);
    // A mouse-out is sent with zeros in place of a point, so there is nothing to convert.
    if (event.id != kLViewEventMouseOut)
        event.MovePoint(int(bar->box.left), int(bar->box.top));
    bar->EventHandler(event);
    --this->dispatchDepth;
    if (this->GetFirstPending() && this->dispatchDepth <= 0)
        this->DeletePendingChildren();
    // The bar's own result is dropped: an event handed to a bar counts as handled.
    return 1;
}

template <class T>
int LViewContainerScrollableTemplate<T>::EventHandleMouse(LViewEvent event)
{
    int x = 0, y = 0;
    event.GetPoint(x, y);
    // Bars are tested with the unshifted point and before the children, because they lie on top of
    // the content and do not scroll with it.
    if (verticalBarShown && ScrollbarIntersects(verticalBarHandle, x, y))
        return EventPropagateToScrollbar(verticalBarHandle, event);
    if (horizontalBarShown && ScrollbarIntersects(horizontalBarHandle, x, y))
        return EventPropagateToScrollbar(horizontalBarHandle, event);
    MoveEventToContent(event);
    return Base::EventHandler(event);
}

template <class T>
void LViewContainerScrollableTemplate<T>::UpdateMouseInScrollbar(Handle h, int x, int y)
{
    View* bar = Lookup(h);
    if (!LViewAskBool(*bar, kLViewMsgGetVisible))
        return;
    const bool inside = ScrollbarIntersects(h, x, y);
    // Nothing is sent while the pointer stays inside or outside, so the bar gets one enter and one
    // mouse-out for each visit.
    if (inside == bar->hover)
        return;
    bar->hover = inside;
    if (inside) {
        bar->Message(kLViewMsgSetCursor);
        EventPropagateToScrollbar(h, LViewEvent(kLViewEventMouseEnter, uint64_t(int64_t(x)), uint64_t(int64_t(y))));
    } else {
        EventPropagateToScrollbar(h, LViewEvent(kLViewEventMouseOut, 0, 0));
    }
}

template <class T>
int LViewContainerScrollableTemplate<T>::EventHandleMouseMove(LViewEvent event)
{
    int x = 0, y = 0;
    event.GetPoint(x, y);
    const bool inVertical = verticalBarShown && ScrollbarIntersects(verticalBarHandle, x, y);
    const bool inHorizontal = horizontalBarShown && ScrollbarIntersects(horizontalBarHandle, x, y);
    const View* vertical = Lookup(verticalBarHandle);
    const View* horizontal = Lookup(horizontalBarHandle);
    // Has to come before UpdateMouseInScrollbar, which sets the bar's hover flag and would hide
    // that the pointer has just arrived.
    if ((inVertical && !vertical->hover) || (inHorizontal && !horizontal->hover)) {
        // The pointer left the content for a bar. A handler may change the
        // children, so the search starts again after each one.
        ++this->dispatchDepth;
        for (;;) {
            View* child = this->GetFirstChild();
            while (child && !child->hover)
                child = child->next;
            if (!child)
                break;
            // Cleared before the handler runs, or the fresh search would find the same child again
            // and might never end.
            child->hover = false;
            child->EventHandler(LViewEvent(kLViewEventMouseOut, 0, 0));
        }
        --this->dispatchDepth;
        if (this->GetFirstPending() && this->dispatchDepth <= 0)
            this->DeletePendingChildren();
    }
    if (this->captureFlag && this->capturedChild == this->handle) {
        MoveEventToContent(event);
        return Base::EventHandler(event);
    }
    // Both bars are updated before the move is delivered, so the bar just left hears of it even
    // when the pointer is now on the other one.
    if (verticalBarShown)
        UpdateMouseInScrollbar(verticalBarHandle, x, y);
    if (horizontalBarShown)
        UpdateMouseInScrollbar(horizontalBarHandle, x, y);
    if (inVertical)
        return EventPropagateToScrollbar(verticalBarHandle, event);
    if (inHorizontal)
        return EventPropagateToScrollbar(horizontalBarHandle, event);
    MoveEventToContent(event);
    return Base::EventHandler(event);
}

template <class T>
int LViewContainerScrollableTemplate<T>::EventWheel(LViewEvent event, bool horizontal)
{
    if (wheelToChildrenFirst) {
        // The child under the pointer is looked for on the content plane,
        // with a copy, so that the caller's record stays as it was.
        LViewEvent offered = event;
        LViewEventWheelRecord copy;
        if (offered.GetPayloadKind() == kLViewEventPayloadRecord && offered.data &&
            offered.size == sizeof(LViewEventWheelRecord)) {
            std::memcpy(&copy, reinterpret_cast<const void*>(offered.data), sizeof copy);
            offered.data = uint64_t(&copy);
        }
        // Goes on with a payload of another kind or a record that was copied. A record with no
        // address or the wrong size is not offered to the children.
        if (offered.GetPayloadKind() != kLViewEventPayloadRecord || offered.data == uint64_t(&copy)) {
            MoveEventToContent(offered);
            if (this->PropagateEventWithPosition(offered) == 1)
                return 1;
        }
    }
    if (event.size != sizeof(LViewEventWheelRecord) || event.GetPayloadKind() != kLViewEventPayloadRecord ||
        !event.data)
        return 6;
    const auto* record = reinterpret_cast<const LViewEventWheelRecord*>(event.data);
    // The delta is added to the offset: -30 takes an offset of -40 to -70. Going past either end
    // is left to ScrollTo, which clamps it.
    if (horizontal)
        this->Message(kMsgScrollX, uint64_t(int64_t(offsetX + record->delta)));
    else
        this->Message(kMsgScrollY, uint64_t(int64_t(offsetY + record->delta)));
    // Also 1 when the offset was already at its end, so the event still counts as used.
    return 1;
}

template <class T>
int LViewContainerScrollableTemplate<T>::EventMouseWheel(LViewEvent event)
{
    return EventWheel(event, false);
}

template <class T>
int LViewContainerScrollableTemplate<T>::EventMouseHWheel(LViewEvent event)
{
    return EventWheel(event, true);
}

template <class T>
void LViewContainerScrollableTemplate<T>::EventMouseOut()
{
    const bool shown[2] = {verticalBarShown, horizontalBarShown};
    const Handle bars[2] = {verticalBarHandle, horizontalBarHandle};
    for (int i = 0; i < 2; ++i) {
        if (!shown[i])
            continue;
        // Cleared, so that coming back onto the bar counts as entering it.
        Lookup(bars[i])->hover = false;
        EventPropagateToScrollbar(bars[i], LViewEvent(kLViewEventMouseOut, 0, 0));
    }
    // Calls the base class by name, because our own EventHandler would send a mouse-out straight
    // back here.
    Base::EventHandler(LViewEvent(kLViewEventMouseOut, 0, 0));
}

// --- Painting ---

template <class T>
void LViewContainerScrollableTemplate<T>::ScrollPaintRegion(LPaintContext& context, int offsetXNow, int offsetYNow,
                                                            Box& area)
{
    // Rewrites the context's paint area in content coordinates and returns the same area as a box.
    // With an update left of 100, a box left of 40 and an offset of -200, the shift is -160 and
    // the content's left is 260. The caller must save the old paint values first and put them
    // back.
    LRectangle update;
    context.GetPaintRegion(update);
    const int dx = int(std::trunc(this->box.left + float(offsetXNow)));
    const int dy = int(std::trunc(this->box.top + float(offsetYNow)));
    const int left = update.left - dx, top = update.top - dy;
    const int right = update.right - dx, bottom = update.bottom - dy;
    context.paintX = left;
    context.paintY = top;
    context.paintWidth = right - left;
    context.paintHeight = bottom - top;
    area = Box{float(left), float(top), float(right), float(bottom)};
}

template <class T>
void LViewContainerScrollableTemplate<T>::Paint(LPaintContext& context)
{
    View *vertical = nullptr, *horizontal = nullptr, *corner = nullptr;
    if (!LookupBars(vertical, horizontal, corner))
        return;
    // The bars hold the offsets the screen shows.
    LViewScrollableBarStatus status;
    LViewScrollableReadBar(*vertical, status);
    const int oy = int(status.offset);
    // Emptied between the reads, so that a horizontal bar that does not answer gives 0 and not the
    // vertical bar's offset.
    status = LViewScrollableBarStatus{};
    LViewScrollableReadBar(*horizontal, status);
    const int ox = int(status.offset);

    const double paintX = context.paintX, paintY = context.paintY;
    const double paintWidth = context.paintWidth, paintHeight = context.paintHeight;
    const float w = this->box.GetWidth(), h = this->box.GetHeight();
    LPaintSurface::TransformTranslate(context, this->box.left + float(ox), this->box.top + float(oy));
    Box area;
    ScrollPaintRegion(context, ox, oy, area);
    // The part of the content plane inside our box: an offset of -200 and a height of 180 give 200
    // to 380. The strips under the bars are included, as the bars are painted over them later.
    const Box shown{-float(ox), -float(oy), w - float(ox), h - float(oy)};
    View* tip = this->tipView.IsNull() ? nullptr : Lookup(this->tipView);
    for (View* child = this->GetFirstChild(); child; child = child->next) {
        if (!child->visible || child == tip)
            continue;
        if (!this->clipChildren) {
            child->Paint(context);
            continue;
        }
        // Children outside the area to repaint are skipped before a path or clip is set up for
        // them.
        if (!LViewBoxesOverlap(child->box, area))
            continue;
        const Box inArea = LViewScrollableIntersection(child->box, area);
        if (!LViewBoxesOverlap(shown, inArea))
            continue;
        const Box clip = LViewScrollableIntersection(inArea, shown);
        LGraphicsPath path;
        path.AddRectangle(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        // Push and pop enclose a single child, so its clip does not narrow that of the next.
        LPaintSurface::ClipStackPush(context);
        LPaintSurface::ClipIntersect(context, path);
        child->Paint(context);
        LPaintSurface::ClipStackPop(context);
    }
    // Painted with the content shift still on but without a clip of its own, so it can reach past
    // our box.
    if (tip && !LViewErrorTemplate<T>::IsViewError(tip) && tip->visible)
        tip->Paint(context);
    // Takes back just the scroll offset and keeps the box origin, which is the frame the bars'
    // boxes are in.
    LPaintSurface::TransformTranslate(context, -float(ox), -float(oy));
    if (vertical->visible)
        vertical->Paint(context);
    if (horizontal->visible)
        horizontal->Paint(context);
    if (vertical->visible && horizontal->visible)
        corner->Paint(context);
    context.paintX = paintX;
    context.paintY = paintY;
    context.paintWidth = paintWidth;
    context.paintHeight = paintHeight;
    // Takes back the box origin as well. Together with the step above this cancels the first
    // translation, so the caller's context is back where it was.
    LPaintSurface::TransformTranslate(context, -this->box.left, -this->box.top);
}

// The method bodies are in this source file, so the template has to be instantiated here for other
// source files to link against it.
template class LViewContainerScrollableTemplate<LPaintControlPrePaint>;
