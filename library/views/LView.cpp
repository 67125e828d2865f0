/*
 * Gives drawn views their common behaviour: decoding messages and events, handing out handles and
 * passing requests up the parent chain. A view finds the table when it is built but has a null
 * handle until Register puts it into a slot. Invalidation climbs with the area shifted into the
 * next parent's space, while the window and the adapter are found by sending a message to one
 * ancestor after another. A null view ends that search and also fills the free slots, so a stale
 * handle still leads to an object that can be called.
 */
#include "library/views/LView.h"

#include <cstring>
#include <new>

#include "library/core/LCharsets.h"
#include "library/views/LViewContainer.h"
#include "mac/controls/LPaintControl.h"

namespace {

constexpr uint64_t kLViewHandleTableInitialCapacity = 1024;

const LGuiColor kLViewWhite{0xff00, 0xff00, 0xff00};

} // namespace

// Messages

void LViewMessage::StringGet(char* buffer)
{
    if (!buffer)
        return;
    // Emptied first, so a message of the wrong kind or with null data still leaves a terminated
    // string.
    buffer[0] = 0;
    if (!IsValidMessage(kLViewMessageText, kOrder)) {
        status = 3;
        return;
    }
    const char* text = reinterpret_cast<const char*>(data);
    if (!text)
        return;
    // n reaches 259 at most, which leaves the last of the 260 bytes for the terminator.
    uint64_t n = 0;
    while (n + 1 < kLViewMessageTextBytes && text[n])
        ++n;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

void LViewMessage::StringSet(const LStringLongTemplate<char16_t>& text)
{
    if (!IsValidMessage(kLViewMessageText, 0)) {
        status = 3;
        return;
    }
    char* buffer = reinterpret_cast<char*>(data);
    if (!buffer)
        return;
    LCopyUTF8FromUnicode(buffer, text.GetString(), kLViewMessageTextBytes);
}

void LViewMessage::StringLongGet(LStringLongTemplate<char>& text)
{
    text = "";
    if (!IsValidMessage(kLViewMessageLongText, kOrder)) {
        status = 3;
        return;
    }
    if (const char* source = reinterpret_cast<const char*>(data))
        text = source;
}

void LViewMessage::StringLongGet(LStringLongTemplate<char16_t>& text)
{
    text = u"";
    if (!IsValidMessage(kLViewMessageLongText, kOrder)) {
        status = 3;
        return;
    }
    if (const char* source = reinterpret_cast<const char*>(data))
        LCopyToUnicode(text, source);
}

void LViewMessage::StringLongSet(const LStringLongTemplate<char16_t>& text)
{
    if (!IsValidMessage(kLViewMessageLongText, 0)) {
        status = 3;
        return;
    }
    // A query points at a string object to fill, while the order read by StringLongGet points at
    // the characters themselves.
    if (auto* target = reinterpret_cast<LStringLongTemplate<char>*>(data))
        LCopyFromUnicode(*target, text.GetString());
}

void LViewMessage::ColorGet(LGuiColor& colour)
{
    colour = kLViewWhite;
    if (!IsValidMessage(kLViewMessageColour, kOrder)) {
        status = 3;
        return;
    }
    if (const auto* source = reinterpret_cast<const LGuiColor*>(data))
        colour = *source;
}

bool LViewMessage::BoolGet()
{
    if (!IsValidMessage(kLViewMessageBool, kOrder)) {
        status = 3;
        return false;
    }
    // The value travels in data itself, not behind a pointer as in BoolSet.
    return data != 0;
}

int LViewMessage::BoolSet(bool value) const
{
    if (size != sizeof(bool) || !data)
        return 6;
    *reinterpret_cast<bool*>(data) = value;
    return 1;
}

void LViewEvent::GetPoint(int& x, int& y)
{
    // 0x4401 & 0x3c00 is 0x400, a point with x in data and y in size; the wheel's 0x5c09 gives
    // 0x1c00, a record that starts with x and y. A null record gives (0, 0) and leaves status as
    // it was.
    switch (GetPayloadKind()) {
    case kLViewEventPayloadPoint:
        x = int(int64_t(data));
        y = int(int64_t(size));
        return;
    case kLViewEventPayloadRecord:
        if (const auto* record = reinterpret_cast<const int32_t*>(data)) {
            x = record[0];
            y = record[1];
            return;
        }
        break;
    default:
        status = 3;
        break;
    }
    x = 0;
    y = 0;
}

void LViewEvent::MovePoint(int dx, int dy)
{
    switch (GetPayloadKind()) {
    case kLViewEventPayloadPoint:
        // With dx 30, x 100 becomes 70 and x 10 becomes -20; going through int64_t keeps the sign
        // for GetPoint.
        data = uint64_t(int64_t(data) - dx);
        size = uint64_t(int64_t(size) - dy);
        break;
    case kLViewEventPayloadRecord:
        // This writes into the record the event points at, so other holders of that pointer see
        // the moved point too. A point payload changes only this event.
        if (auto* record = reinterpret_cast<int32_t*>(data)) {
            record[0] -= dx;
            record[1] -= dy;
        }
        break;
    default:
        status = 3;
        break;
    }
}

// The handle table

template <class V>
LHandleTable<V>& LHandleTable<V>::GetInstance()
{
    static LHandleTable* table = nullptr;
    static bool nullViewMade = false;
    if (!table)
        table = new LHandleTable();
    // The null view's own construction comes back here and finds the
    // table.
    if (!nullViewMade) {
        // Set before the null view is built: set afterwards, the nested call would start building
        // it again, without end.
        nullViewMade = true;
        V* nullView = &LViewErrorTemplate<LPaintControlPrePaint>::GetErrorInstance();
        table->m_nullView = nullView;
        // The constructor could only put nullptr here. Register recognises a free slot by
        // comparing it with the null view, so the slots must hold it.
        for (uint64_t i = 0; i < table->m_capacity; ++i)
            table->m_slots[i] = nullView;
    }
    return *table;
}

template <class V>
LHandleTable<V>::LHandleTable()
{
    // If this fails the capacity stays 0: Lookup gives the null view and Register tries again
    // through Grow.
    m_slots = new (std::nothrow) V*[kLViewHandleTableInitialCapacity];
    if (m_slots) {
        m_capacity = kLViewHandleTableInitialCapacity;
        for (uint64_t i = 0; i < m_capacity; ++i)
            m_slots[i] = nullptr;
    }
}

template <class V>
V* LHandleTable<V>::Lookup(LHandle<V> handle) const
{
    const uint64_t i = handle.GetIndex();
    if (i == 0 || i > m_highestIndex || i >= m_capacity || !m_slots[i])
        return m_nullView;
    return m_slots[i];
}

template <class V>
bool LHandleTable<V>::Grow()
{
    const uint64_t capacity = m_capacity ? m_capacity * 2 : kLViewHandleTableInitialCapacity;
    V** slots = new (std::nothrow) V*[capacity];
    if (!slots)
        return false;
    // Old slots keep their indexes, so handles already given out still work; 1024 slots become
    // 2048, the new half free.
    for (uint64_t i = 0; i < capacity; ++i)
        slots[i] = i < m_capacity ? m_slots[i] : m_nullView;
    delete[] m_slots;
    m_slots = slots;
    m_capacity = capacity;
    return true;
}

template <class V>
LHandle<V> LHandleTable<V>::Register(V& view)
{
    uint64_t slot = 0;
    // Unused slots go first and freed ones wait until the table is full: with 1024 slots, indexes
    // 1 to 1023 are given out before the first search.
    if (m_nextIndex < m_capacity) {
        slot = m_nextIndex;
    } else {
        for (uint64_t i = m_searchStart; i < m_highestIndex && !slot; ++i)
            if (m_slots[i] == m_nullView)
                slot = i;
        // The search wraps round to the slots before its start. It leaves out slot 0, because 0 is
        // the null handle and here also means that nothing was found.
        if (!slot && m_searchStart >= 2)
            for (uint64_t i = 1; i < m_searchStart && !slot; ++i)
                if (m_slots[i] == m_nullView)
                    slot = i;
        if (slot) {
            m_searchStart = slot;
        } else {
            // On failure the caller gets a null handle and the table is unchanged.
            if (!Grow())
                return LHandle<V>();
            // m_nextIndex was the old capacity, such as 1024, and now lies inside the larger
            // table.
            slot = m_nextIndex;
        }
    }
    m_slots[slot] = &view;
    if (slot > m_highestIndex)
        m_highestIndex = slot;
    m_nextIndex = m_highestIndex + 1;
    view.handle = LHandle<V>(slot);
    return view.handle;
}

template <class V>
void LHandleTable<V>::Unregister(LHandle<V> handle)
{
    const uint64_t i = handle.GetIndex();
    if (i == 0 || i > m_highestIndex || i >= m_capacity)
        return;
    m_slots[i] = m_nullView;
}

// The view base

template <class T>
LViewTemplate<T>::LViewTemplate(Container& owner, int viewId)
    : handleTable(&LHandleTable<LViewTemplate>::GetInstance()), id(viewId), parent(&owner)
{
}

// The comparison with this also protects a slot that has since gone to another view.
template <class T>
LViewTemplate<T>::~LViewTemplate()
{
    // A view deleted while still registered must not leave its address in
    // the table.
    if (handleTable && !handle.IsNull() && handleTable->Lookup(handle) == this)
        handleTable->Unregister(handle);
}

template <class T>
void LViewTemplate<T>::CommandSendToParent()
{
    parent->Command(id, 0);
}

template <class T>
void LViewTemplate<T>::CommandSendToParentWithData(long data)
{
    parent->Command(id, data);
}

template <class T>
int LViewTemplate<T>::MapCharacterUnitsToPixelsX(float units) const
{
    return parent->MapCharacterUnitsToPixelsX(units);
}

template <class T>
int LViewTemplate<T>::MapCharacterUnitsToPixelsY(float units) const
{
    return parent->MapCharacterUnitsToPixelsY(units);
}

template <class T>
float LViewTemplate<T>::GetPixelsFromLogicalPoints(double points) const
{
    return parent->GetPixelsFromLogicalPoints(points);
}

// Each level adds its parent's left and top: a box (10, 5, 30, 25) under a parent at (100, 50)
// gives (110, 55, 130, 75). The result is not clipped to the parent.
template <class T>
typename LViewTemplate<T>::Box LViewTemplate<T>::ScreenRectGet()
{
    const Box outer = parent->ScreenRectGet();
    return Box{outer.left + box.left, outer.top + box.top, outer.left + box.right, outer.top + box.bottom};
}

template <class T>
bool LViewTemplate<T>::MouseCapture(Handle h)
{
    return parent->MouseCapture(h);
}

template <class T>
bool LViewTemplate<T>::MouseRelease()
{
    return parent->MouseRelease();
}

template <class T>
bool LViewTemplate<T>::MouseIsCaptured(Handle h)
{
    return parent->MouseIsCaptured(h);
}

template <class T>
void LViewTemplate<T>::KeyboardFocusSet(Handle h, bool set)
{
    parent->KeyboardFocusSet(h, set);
}

// Returns 1 for a handled message, 0 for an unknown one, and 5 or 6 when the payload does not fit
// the query. The message is a copy, so the sender sees the return value but not a changed status.
template <class T>
int LViewTemplate<T>::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kLViewMsgSetCursor:
        if (LPaintControl* adapter = GetAdapter())
            adapter->SetCursorTypeArrow();
        return 1;
    case kLViewMsgGetBox:
        if (message.size != sizeof(Box) || !message.data)
            return 6;
        *reinterpret_cast<Box*>(message.data) = box;
        return 1;
    case kLViewMsgGetHandle:
        if (message.size != sizeof(uint64_t) || !message.data)
            return 6;
        *reinterpret_cast<uint64_t*>(message.data) = handle.GetIndex();
        return 1;
    case kLViewMsgGetClientBox:
        if (message.size != sizeof(Box) || !message.data)
            return 5;
        *reinterpret_cast<Box*>(message.data) = box;
        return 1;
    case kLViewMsgSetBox: {
        if (message.size != sizeof(Box) || !message.data || !message.IsValidMessage(kLViewMessageRecord, LViewMessage::kOrder))
            return 6;
        const Box newBox = *reinterpret_cast<const Box*>(message.data);
        if (newBox == box)
            return 1;
        // InvalidateView works from the current box, so the old area must be invalidated before
        // the box is replaced and the new one after. An empty box has no pixels to repaint.
        if (!box.IsEmpty())
            InvalidateView();
        box = newBox;
        if (!box.IsEmpty())
            InvalidateView();
        return 1;
    }
    case kLViewMsgSetBackgroundColour:
        // Null data gives white, not the colour the view had.
        message.ColorGet(backgroundColour);
        InvalidateView();
        return 1;
    case kLViewMsgSetBorderColour:
        message.ColorGet(borderColour);
        return 1;
    case kLViewMsgGetVisible:
        return message.BoolSet(visible);
    case kLViewMsgHasTooltip:
        return message.BoolSet(false);
    case kLViewMsgSetVisible: {
        const bool now = message.data != 0;
        if (now != visible) {
            visible = now;
            // InvalidateView does not look at visible, so hiding a view also gets its pixels
            // repainted.
            InvalidateView();
        }
        return 1;
    }
    // The window and adapter queries end here with 0, which sends GetWindowPtr and GetAdapter on
    // to the parent.
    default:
        return 0;
    }
}

template <class T>
int LViewTemplate<T>::EventHandler(LViewEvent)
{
    return 0;
}

template <class T>
void LViewTemplate<T>::InvalidateView()
{
    parent->InvalidateRect(box);
}

// The area is in the parent's coordinates, like box, and goes up unshifted. Under a null view the
// request is dropped.
template <class T>
void LViewTemplate<T>::InvalidateView(Box area)
{
    if (!LViewErrorTemplate<T>::IsViewError(parent))
        parent->InvalidateRect(area);
}

template <class T>
void LViewTemplate<T>::InvalidateViewNoScroll()
{
    parent->InvalidateRectNoScroll(box);
}

template <class T>
void LViewTemplate<T>::InvalidateViewNoScroll(Box area)
{
    parent->InvalidateRectNoScroll(area);
}

// Takes an area in this view's own coordinates, usually from a child, and shifts it into the
// parent's: (5, 5, 15, 15) in a view at (10, 20) becomes (15, 25, 25, 35).
template <class T>
void LViewTemplate<T>::InvalidateRect(Box area)
{
    area.left += box.left;
    area.right += box.left;
    area.top += box.top;
    area.bottom += box.top;
    parent->InvalidateRect(area);
}

// This base does no scrolling of its own, so the area takes the ordinary path up.
template <class T>
void LViewTemplate<T>::InvalidateRectNoScroll(Box area)
{
    InvalidateRect(area);
}

template <class T>
LCocoaWindow* LViewTemplate<T>::GetWindowPtr()
{
    // The search starts with the view itself, and the first to return 1 has written the pointer
    // through data.
    for (LViewTemplate* view = this; view && !LViewErrorTemplate<T>::IsViewError(view); view = view->parent) {
        LCocoaWindow* window = nullptr;
        if (view->MessageHandler(LViewMessage(kLViewMsgGetWindow, uint64_t(&window), sizeof(window))) == 1)
            return window;
        // A view that is its own parent would otherwise keep the loop running forever.
        if (view->parent == view)
            break;
    }
    return nullptr;
}

template <class T>
LPaintControl* LViewTemplate<T>::GetAdapter()
{
    for (LViewTemplate* view = this; view && !LViewErrorTemplate<T>::IsViewError(view); view = view->parent) {
        LPaintControl* adapter = nullptr;
        if (view->MessageHandler(LViewMessage(kLViewMsgGetAdapter, uint64_t(&adapter), sizeof(adapter))) == 1)
            return adapter;
        if (view->parent == view)
            break;
    }
    return nullptr;
}

// The null leaf view

template <class T>
LViewErrorTemplate<T>::LViewErrorTemplate() : LViewTemplate<T>(LViewWindowError<T>::GetErrorInstance(), 0)
{
}

template <class T>
LViewErrorTemplate<T>& LViewErrorTemplate<T>::GetErrorInstance()
{
    // Lives as long as the process: handles of every age lead to it.
    static LViewErrorTemplate* instance = new LViewErrorTemplate();
    return *instance;
}

// A null pointer counts as a null view too, so callers need only this one test before going on.
template <class T>
bool LViewErrorTemplate<T>::IsViewError(const LViewTemplate<T>* view)
{
    return !view || dynamic_cast<const LViewErrorTemplate*>(view) || dynamic_cast<const LViewWindowError<T>*>(view);
}

// The member templates are defined in this source file, so other files can link only against the
// types instantiated here; another T needs its own lines.
template class LHandleTable<LViewTemplate<LPaintControlPrePaint>>;
template class LViewTemplate<LPaintControlPrePaint>;
template class LViewErrorTemplate<LPaintControlPrePaint>;
