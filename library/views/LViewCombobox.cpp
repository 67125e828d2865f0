/*
 * Implements a combo box whose items drop down in a floating window holding a scroller, a list and
 * a second edit. ListOpen measures the items, picks a side of the combo box and fills the window.
 * The list reads the combo box's items through a pointer, so they must outlive it. A choice
 * travels as a command from the list through the scroller to the window, which copies the text to
 * both edits.
 */
#include "library/views/LViewCombobox.h"

#include <cmath>
#include <cstring>

#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

using LViewComboboxItem = LStringListableTemplate<char>;

constexpr uint32_t kLViewComboboxMsgEditSelectAll = 0x06000bd2;
// Two bar-width comparisons closer than this count as equal.
constexpr float kLViewComboboxWidthEpsilon = 1.0f / 8388608.0f;

// The empty string is the one mark of a separator. Drawing, hit testing, measuring and choosing
// all rely on this test, so an empty text cannot be offered as a choice.
bool LViewComboboxIsSeparator(const LViewComboboxItem* item)
{
    return item->GetString()[0] == 0;
}

// A text or an empty text for a separator, cut to the node's buffer.
LViewComboboxItem* LViewComboboxNewItem(const char* text)
{
    return new LViewComboboxItem(text ? text : "");
}

} // namespace

// --- List surface ---

template <class P>
void LViewComboboxListBoxSurfaceTemplate<P>::Command(int commandId, long extra)
{
    View* edit = this->FindChild(kEditId);
    char text[kLViewMessageTextBytes] = {0};
    switch (commandId) {
    case kListId: {
        View* list = this->handleTable->Lookup(selectionListHandle);
        list->Message(kLViewMsgGetText, uint64_t(text), sizeof text);
        text[sizeof text - 1] = 0;
        if (edit)
            edit->Message(kLViewMsgSetText, uint64_t(text));
        if (ownerCombobox)
            ownerCombobox->Message(kLViewMsgSetText, uint64_t(text));
        // Runs last, once both texts are set, and nothing of this object is touched after it.
        Base::Command(commandId, extra);
        return;
    }
    case kEditId:
        // Typing goes straight to the combo box; the list stays open.
        if (edit)
            edit->Message(kLViewMsgGetText, uint64_t(text), sizeof text);
        text[sizeof text - 1] = 0;
        if (ownerCombobox)
            ownerCombobox->Message(kLViewMsgSetText, uint64_t(text));
        return;
    default:
        Base::Command(commandId, extra);
    }
}

// --- Scroller ---

template <class P>
void LViewPDLScrollerTemplate<P>::Command(int commandId, long)
{
    // The two ids after the scroller's own stand for its scroll bars: with kScrollerId 101 they
    // are 102 and 103. Other ids, such as 100 from the list, go up to the window.
    if (commandId == this->id + 1)
        this->CmScrollbarV();
    else if (commandId == this->id + 2)
        this->CmScrollbarH();
    else
        this->parent->Command(commandId, 0);
}

// Sizes the list, lets the scroll bars follow, and repeats both if that changed the client width.
// A client 200 wide gives a list 200 wide; if a vertical bar then takes 15, the client is 185 and
// the list is narrowed to match.
template <class P>
void LViewPDLScrollerTemplate<P>::Layout()
{
    using List = LViewComboboxListBoxSurfaceTemplate<P>;
    auto* list = this->FindChild(List::kListId);
    Box listBox = list ? list->box : Box{};
    Box client = this->ClientBox();
    listBox.right = listBox.left + client.GetWidth();
    // A short list is stretched so that its background fills the client. A taller one keeps its
    // height, since the surplus is what scrolls.
    if (client.GetHeight() > listBox.GetHeight())
        listBox.bottom = listBox.top + client.GetHeight();
    if (list)
        list->Message(kLViewMsgSetBox, uint64_t(&listBox), sizeof listBox);
    this->ScrollbarUpdate();
    // A vertical bar that came or went changed the client width.
    client = this->ClientBox();
    if (std::fabs(client.GetWidth() - listBox.GetWidth()) > kLViewComboboxWidthEpsilon) {
        listBox.right = listBox.left + client.GetWidth();
        if (list)
            list->Message(kLViewMsgSetBox, uint64_t(&listBox), sizeof listBox);
        this->ScrollbarUpdate();
    }
}

// --- List ---

template <class P>
void LViewPDLList<P>::Paint(LPaintContext& context)
{
    const Box& b = this->box;
    LPaintSurface::FillRect(context, LGuiSolidBrush(this->backgroundColour), b.left, b.top, b.GetWidth(),
                            b.GetHeight());
    const float p = float(this->MapCharacterUnitsToPixelsX(2.0f));
    // The two parts are converted separately and then added, as in the combo box's constructor.
    // Converting the sum at once could round differently from the height GetListBoxSize counted
    // on.
    rowHeight = float(this->MapCharacterUnitsToPixelsY(0.4f) + this->MapCharacterUnitsToPixelsY(1.4f));
    context.SetFont(this->font);
    Box row{b.left + p, b.top, b.right - p, b.top + rowHeight};
    PaintListItems(context, row);
}

// Moves row down past whatever it draws. index counts separators too, even those not drawn,
// because GetItemIndexUnderPoint, MouseUpHandle and the text message count the same way.
template <class P>
void LViewPDLList<P>::PaintListItems(LPaintContext& context, Box& row)
{
    separatorHeight = float(this->MapCharacterUnitsToPixelsY(0.4f));
    const float inset = float(this->MapCharacterUnitsToPixelsX(1.0f));
    const float gap = float(this->MapCharacterUnitsToPixelsY(0.2f));
    if (!items)
        return;
    const Box& b = this->box;
    const LGuiColor text{this->textColour.red, this->textColour.green, this->textColour.blue};
    bool afterSeparator = false;
    int index = 0;
    for (LViewComboboxItem* item = items->GetHead(); item; item = item->next, ++index) {
        const bool separator = LViewComboboxIsSeparator(item);
        if (!separator) {
            if (index == highlightedIndex)
                LPaintSurface::FillRect(context, LGuiSolidBrush(highlightColour), b.left, row.top, b.GetWidth(),
                                        rowHeight);
            const LDrawTextFormat format(kAlignmentXLeft, kAlignmentYCenter, kTextWrappingNone,
                                         kTextTrimmingEllipsis, true);
            LPaintSurface::DrawText(context, item->GetString(), row, format, LGuiSolidBrush(text));
            row.top += rowHeight;
            row.bottom += rowHeight;
        } else if (!afterSeparator) {
            // With separatorHeight 6, gap 3 and row.top 20, top and bottom both come to 23, so the
            // rectangle collapses into a line in the middle of the strip.
            const Box line{b.left + inset, row.top + gap, b.right - inset, row.top + separatorHeight - gap};
            LPaintSurface::DrawRectangle(context, line, LGuiSolidBrush(separatorColour), 1.0f, nullptr);
            row.top += separatorHeight;
            row.bottom += separatorHeight;
        }
        afterSeparator = separator;
    }
}

// Adds up the heights that PaintListItems used, with y measured from the top of the first row.
// With rows of 20, separators of 6 and the items A, empty, empty, B, the sums are 20, 26 and 46,
// so y = 30 gives index 3. A y on a border belongs to the upper row, and one below the last row
// gives the last index.
template <class P>
int LViewPDLList<P>::GetItemIndexUnderPoint(float y) const
{
    if (!items)
        return 0;
    float sum = 0;
    bool afterSeparator = false;
    int index = 0, last = 0;
    for (LViewComboboxItem* item = items->GetHead(); item; item = item->next, ++index) {
        const bool separator = LViewComboboxIsSeparator(item);
        last = index;
        if (!(separator && afterSeparator)) {
            sum += separator ? separatorHeight : rowHeight;
            if (y <= sum)
                return index;
        }
        afterSeparator = separator;
    }
    return last;
}

// Serves presses and plain moves alike, so the highlight follows the pointer. A repaint is asked
// for when the index changes, not for moves within a row.
template <class P>
int LViewPDLList<P>::MouseDownHandle(int, int y)
{
    if (!items || items->IsEmpty() || !(rowHeight > 0))
        return 1;
    const int now = GetItemIndexUnderPoint(float(y));
    if (now != highlightedIndex) {
        highlightedIndex = now;
        this->InvalidateView();
    }
    return 1;
}

// Makes the highlighted row the selected one and reports it by a command with this list's id. The
// index is stored first, since the window answers by asking for the selected text.
template <class P>
int LViewPDLList<P>::MouseUpHandle(int, int)
{
    if (!items)
        return 1;
    selectedIndex = highlightedIndex;
    int index = 0;
    for (LViewComboboxItem* item = items->GetHead(); item; item = item->next, ++index)
        if (index == selectedIndex) {
            // A separator is no choice: the list stays open.
            if (LViewComboboxIsSeparator(item))
                return 1;
            break;
        }
    this->parent->Command(this->id, 0);
    return 1;
}

template <class P>
int LViewPDLList<P>::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kLViewMsgGetText: {
        if (!items)
            return 5;
        // The buffer has to hold kLViewMessageTextBytes, because that constant bounds the copy,
        // not message.size. If no item has the selected index, the buffer is left as it came.
        char* buffer = reinterpret_cast<char*>(message.data);
        if (!buffer)
            return 1;
        int index = 0;
        for (LViewComboboxItem* item = items->GetHead(); item; item = item->next, ++index)
            if (index == selectedIndex) {
                std::strncpy(buffer, item->GetString(), kLViewMessageTextBytes - 1);
                buffer[kLViewMessageTextBytes - 1] = 0;
                break;
            }
        return 1;
    }
    case kMsgGetSelectedIndex:
        if (message.data && message.size == sizeof(int))
            *reinterpret_cast<int*>(message.data) = selectedIndex;
        return 1;
    case kMsgSetSelectedIndex:
        selectedIndex = highlightedIndex = int(int64_t(message.data));
        return 1;
    case kMsgSetItems:
        // data is the address of the item list itself. The rows are read from it in place, so the
        // sender stays the owner.
        if (message.size == sizeof(LViewComboboxItems*))
            items = reinterpret_cast<LViewComboboxItems*>(message.data);
        return 1;
    default:
        return Base::MessageHandler(message);
    }
}

template <class P>
int LViewPDLList<P>::EventHandler(LViewEvent event)
{
    int x = 0, y = 0;
    switch (event.id) {
    case kLViewEventLButtonDown:
    case kLViewEventDoubleClick:
        this->pressed = true;
        event.GetPoint(x, y);
        MouseDownHandle(x, y);
        return 1;
    case kLViewEventMouseMove:
        event.GetPoint(x, y);
        MouseDownHandle(x, y);
        return 1;
    case kLViewEventLButtonUp:
        // A release counts after a press in this list. The flag is cleared first, so one press
        // gives at most one choice.
        if (this->pressed) {
            this->pressed = false;
            event.GetPoint(x, y);
            MouseUpHandle(x, y);
        }
        return 1;
    default:
        return Base::EventHandler(event);
    }
}

// --- Combo box ---

template <class P>
LViewComboboxTemplate<P>::LViewComboboxTemplate(Container& parent, int id) : Base(parent, id)
{
    rowHeight = float(this->MapCharacterUnitsToPixelsY(0.4f) + this->MapCharacterUnitsToPixelsY(1.4f));
}

template <class P>
LViewComboboxTemplate<P>::~LViewComboboxTemplate()
{
    // The window goes first because its list points to items, which must still exist while it is
    // there.
    listSurface.ViewFloatingDestroy();
    items.Clear();
}

template <class P>
void LViewComboboxTemplate<P>::AddItem(const char* text)
{
    items.AddTail(LViewComboboxNewItem(text));
}

// Also reached when no list is open, as by the clear message. The parent is told whether or not a
// choice was made.
template <class P>
void LViewComboboxTemplate<P>::ListClose()
{
    listSurface.ViewFloatingDestroy();
    this->InvalidateView();
    this->CommandSendToParent();
}

// Appends the texts of an array that ends with a null pointer; items already there stay. An empty
// string is a separator, not the end: "Red", "", "Blue", null adds two texts with a line between
// them.
template <class P>
int LViewComboboxTemplate<P>::ListSet(LViewMessage& message)
{
    if (!message.IsValidMessage(kLViewMessageRecord, LViewMessage::kOrder)) {
        message.status = 3;
        return 0;
    }
    if (message.size != sizeof(const char* const*)) {
        message.status = 4;
        return 0;
    }
    const char* const* texts = reinterpret_cast<const char* const*>(message.data);
    if (!texts)
        return 0;
    for (; *texts; ++texts)
        AddItem(*texts);
    return 1;
}

template <class P>
int LViewComboboxTemplate<P>::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kMsgListOpen:
        ListOpen();
        return 1;
    case kMsgListClose:
        ListClose();
        return 1;
    case kMsgListClear:
        items.Clear();
        ListClose();
        return 1;
    // The base stores the text first, since the length below is read from the new one. Scroll
    // position and selection were indices into the old text, so they are reset and the caret goes
    // to the end.
    case kLViewMsgSetText: {
        const int answer = Base::MessageHandler(message);
        this->firstVisibleIndex = 0;
        this->selectionAnchor = this->selectionEnd = 0;
        this->UpdateSelectionRect();
        const uint32_t length = this->GetLength();
        this->caretIndex = length;
        this->CursorMove(length, false, false);
        return answer;
    }
    case kMsgAddItem: {
        char text[kLViewMessageTextBytes] = {0};
        message.StringGet(text);
        AddItem(text);
        return 1;
    }
    case kMsgGetItemCount:
        if (message.data && message.size == sizeof(int))
            *reinterpret_cast<int*>(message.data) = int(items.GetCount());
        return 1;
    case kMsgSetList:
        return ListSet(message);
    case kMsgHasCreatedList:
        if (message.data && message.size == sizeof(bool))
            *reinterpret_cast<bool*>(message.data) = !listSurface.createdListHandle.IsNull();
        return 1;
    default:
        return Base::MessageHandler(message);
    }
}

template <class P>
int LViewComboboxTemplate<P>::EventHandler(LViewEvent event)
{
    switch (event.id) {
    case kLViewEventFloatingCommand:
        ListClose();
        return 1;
    case kLViewEventLButtonUp: {
        // The edit finishes its click first: it releases the shared mouse
        // capture and focuses its own window, which would close a list
        // opened before.
        const bool opens = this->pressed && this->enabled;
        // opens was read before this call because handling the release may clear pressed.
        const int answer = Base::EventHandler(event);
        if (opens)
            ListOpen();
        return answer;
    }
    default:
        return Base::EventHandler(event);
    }
}

// Measures the full box: the rows plus the combo box's own height, which makes room for the
// window's edit. With rows of 20, a separator of 12 and a combo box 24 high, three texts and one
// separator give 60 + 12 + 24 = 96.
template <class P>
typename LViewComboboxTemplate<P>::Box LViewComboboxTemplate<P>::GetListBoxSize()
{
    const float separator =
        float(this->MapCharacterUnitsToPixelsY(0.4f) + 2 * this->MapCharacterUnitsToPixelsY(0.2f));
    float height = 0;
    bool afterSeparator = false;
    for (LViewComboboxItem* item = items.GetHead(); item; item = item->next) {
        const bool isSeparator = LViewComboboxIsSeparator(item);
        if (!isSeparator)
            height += rowHeight;
        else if (!afterSeparator)
            height += separator;
        afterSeparator = isSeparator;
    }
    return Box{0, 0, this->box.GetWidth(), this->box.GetHeight() + height};
}

// Caps the height at nine tenths of a small monitor or four tenths of a larger one. A larger one
// 1117 high gives 446.8, floored to 446, so a box of 600 is cut to 446 and one of 96 is kept.
template <class P>
typename LViewComboboxTemplate<P>::Box LViewComboboxTemplate<P>::GetScrollerRectSize(const Box& listBox,
                                                                                       const LRectangle& monitor)
{
    const int monitorWidth = monitor.right - monitor.left;
    const int monitorHeight = monitor.bottom - monitor.top;
    const bool small = this->MapCharacterUnitsToPixelsX(60.0f) >= monitorWidth ||
                       this->MapCharacterUnitsToPixelsY(30.0f) >= monitorHeight;
    // Whole pixels: the floating window cannot be a fraction taller.
    const float limit = std::floor(float(monitorHeight) * (small ? 0.9f : 0.4f));
    Box size = listBox;
    if (size.GetHeight() > limit)
        size.bottom = size.top + limit;
    return size;
}

// Places the window below the combo box, or above it when its bottom would reach the monitor's
// edge. With the monitor ending at 1000, the combo box at 900 and no scroll offset, a height of 99
// opens below and 100 opens above.
template <class P>
typename LViewComboboxTemplate<P>::Box
LViewComboboxTemplate<P>::GetFloatingScrollerRect(const Box& surfaceSize, const LRectangle& monitor, bool& above)
{
    const float ox = float(this->parent->ScrollOffsetGetX());
    const float oy = float(this->parent->ScrollOffsetGetY());
    const Box screen = this->ScreenRectGet();
    const float h = this->box.GetHeight();
    const float height = surfaceSize.GetHeight();
    Box at = surfaceSize;
    if (float(monitor.bottom) > screen.bottom + oy + height) {
        above = false;
        at.top = surfaceSize.top + oy + h + 1;
        at.bottom = surfaceSize.bottom + oy + h + 1;
    } else {
        above = true;
        at.top = surfaceSize.top + oy - height;
        at.bottom = surfaceSize.bottom + oy - height;
    }
    at.left = surfaceSize.left + ox;
    at.right = surfaceSize.right + ox;
    return at;
}

template <class P>
void LViewComboboxTemplate<P>::ListOpen()
{
    if (items.IsEmpty())
        return;
    // Outside a host window there is no screen to place the list on.
    LMacWindow* window = dynamic_cast<LMacWindow*>(this->GetWindowPtr());
    if (!window)
        return;
    LRectangle monitor;
    LMonitorInfo::GetMonitorRect(window->GetRootView(), monitor);
    const float h = this->box.GetHeight();
    listSurface.editHeight = h;
    Box listBox = GetListBoxSize();
    const Box surfaceSize = GetScrollerRectSize(listBox, monitor);
    bool above = false;
    Box at = GetFloatingScrollerRect(surfaceSize, monitor, above);
    listSurface.opensAbove = above;
    // Slides the window over the combo box, as it carries its own edit. With h 24, height 96 and
    // no scroll offset, 25 to 121 becomes 1 to 97 below, and -96 to 0 becomes -72 to 24 above.
    const float shift = above ? h : -h;
    at.top += shift;
    at.bottom += shift;
    listSurface.ViewFloatingInit(this->handle, at);
    if (!listSurface.IsOpen())
        return;
    // The measured height included the edit; the list gets just the rows' part, such as 96 - 24 =
    // 72.
    listBox.bottom -= h;
    PopulateContentList(listBox, surfaceSize, above);
}

template <class P>
void LViewComboboxTemplate<P>::PopulateContentList(const Box& listBox, const Box& surfaceSize, bool above)
{
    using Surface = LViewComboboxListBoxSurfaceTemplate<P>;
    const float w = surfaceSize.GetWidth(), height = surfaceSize.GetHeight(), h = this->box.GetHeight();

    auto& scroller = listSurface.template AddNewChildView<LViewPDLScrollerTemplate<P>>(Surface::kScrollerId, Box{});
    auto& list = scroller.template AddNewChildView<LViewPDLList<P>>(Surface::kListId, Box{});
    listSurface.createdListHandle = list.handle;

    list.Message(kLViewMsgSetBackgroundColour, uint64_t(&this->backgroundColour), sizeof(LGuiColor));
    list.Message(kLViewMsgSetTextColour, uint64_t(&this->textColour), sizeof(LGuiColor));
    list.Message(kLViewMsgSetFont, uint64_t(&this->font), sizeof(LFontAttributes));
    list.Message(kLViewMsgSetBox, uint64_t(&listBox), sizeof listBox);
    list.Message(LViewPDLList<P>::kMsgSetItems, uint64_t(&items), sizeof(LViewComboboxItems*));
    listSurface.selectionListHandle = listSurface.createdListHandle;

    auto& edit = listSurface.template AddNewChildView<LViewEditTemplate<P>>(Surface::kEditId, Box{});
    // The edit takes the strip that lies over the combo box. With height 96 and h 24, the scroller
    // gets 24 to 96 when the window opens below and 0 to 72 when it opens above.
    const Box editBox = above ? Box{0, height - h, w, height} : Box{0, 0, w, h};
    const Box scrollerBox = above ? Box{0, 0, w, height - h} : Box{0, h, w, height};

    char text[kLViewMessageTextBytes] = {0};
    this->Message(kLViewMsgGetText, uint64_t(text), sizeof text);
    text[sizeof text - 1] = 0;
    // The text goes in before the select-all message, which is meant to cover it.
    edit.Message(kLViewMsgSetText, uint64_t(text));
    edit.Message(kLViewMsgSetBox, uint64_t(&editBox), sizeof editBox);
    edit.Message(kLViewComboboxMsgEditSelectAll);
    listSurface.KeyboardFocusSet(edit.handle, true);

    // Set last: the new size leads to the scroller's Layout, which by now finds the list with its
    // full height.
    scroller.Message(kLViewMsgSetBox, uint64_t(&scrollerBox), sizeof scrollerBox);
}

// The member bodies live in this .cpp, so the templates are instantiated here for the painting
// type in use. Another type would need lines of its own.
template class LViewComboboxListBoxSurfaceTemplate<LPaintControlPrePaint>;
template class LViewPDLScrollerTemplate<LPaintControlPrePaint>;
template class LViewPDLList<LPaintControlPrePaint>;
template class LViewComboboxTemplate<LPaintControlPrePaint>;
