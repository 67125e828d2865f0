#pragma once

#include <cstdint>
#include <pthread.h>

#include "library/core/LString.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"
#include "platform/windows/PRunLoop.h"

class LCocoaWindow;
class LPaintContext;
class LPaintControl;
class LPaintControlPrePaint;

template <class T>
class LViewContainerTemplate;
template <class T>
class LViewTemplate;

// Whether two view boxes share some area; boxes that only touch do not.
inline bool LViewBoxesShareArea(const LBoundingBox2T<float>& a, const LBoundingBox2T<float>& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether two view boxes meet; touching edges count as overlapping.
inline bool LViewBoxesOverlap(const LBoundingBox2T<float>& a, const LBoundingBox2T<float>& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// A view's slot in the handle table: only an index, so that a view that
// went away is reached as the null view, never as freed memory.
template <class V>
class LHandle {
public:
    constexpr LHandle() = default;
    constexpr explicit LHandle(uint64_t index) : m_index(index) {}
    constexpr uint64_t GetIndex() const { return m_index; }
    constexpr bool IsNull() const { return m_index == 0; }
    constexpr bool operator==(const LHandle& other) const { return m_index == other.m_index; }
    constexpr bool operator!=(const LHandle& other) const { return m_index != other.m_index; }

private:
    uint64_t m_index = 0;
};

// The typed record views query and configure each other with. The top six
// bits of the id give the payload type, bit 25 tells a query (0) from an
// order (1).
struct LViewMessage {
    uint32_t id = 0;
    uint64_t data = 0;
    uint64_t size = 0;
    int32_t status = 2;

    LViewMessage() = default;
    LViewMessage(uint32_t messageId, uint64_t messageData, uint64_t messageSize)
        : id(messageId), data(messageData), size(messageSize)
    {
    }

    static constexpr uint32_t kTypeMask = 0xfc000000u;
    static constexpr uint32_t kOrder = 0x2000000u;
    // Type given as its id bits (0x10000000 for type 4), direction as 0 or
    // kOrder.
    bool IsValidMessage(uint32_t type, uint32_t direction) const
    {
        return (id & kTypeMask) == type && (id & kOrder) == direction;
    }

    // Type 2 order: the text into a 260-byte buffer, cut to fit.
    void StringGet(char* buffer);
    // Type 2 query: at most 259 bytes of UTF-8 and the terminator.
    void StringSet(const LStringLongTemplate<char16_t>& text);
    // Type 9 order.
    void StringLongGet(LStringLongTemplate<char>& text);
    void StringLongGet(LStringLongTemplate<char16_t>& text);
    // Type 9 query.
    void StringLongSet(const LStringLongTemplate<char16_t>& text);
    // Type 5 order; white when there is none.
    void ColorGet(LGuiColor& colour);
    // Type 6 order.
    bool BoolGet();
    // Type 6 query: the answer into the caller's bool; 6 when the caller
    // gave no room for it, else 1.
    int BoolSet(bool value) const;
};

// Payload types as id bits.
constexpr uint32_t kLViewMessageNone = 0x04000000u;
constexpr uint32_t kLViewMessageText = 0x08000000u;
constexpr uint32_t kLViewMessageInt = 0x0c000000u;
constexpr uint32_t kLViewMessageRecord = 0x10000000u;
constexpr uint32_t kLViewMessageColour = 0x14000000u;
constexpr uint32_t kLViewMessageBool = 0x18000000u;
constexpr uint32_t kLViewMessageFloat = 0x1c000000u;
constexpr uint32_t kLViewMessageValue = 0x20000000u;
constexpr uint32_t kLViewMessageLongText = 0x24000000u;

// The view's answer to a bool query; false when it gives none.
template <class V>
bool LViewAskBool(V& view, uint32_t messageId)
{
    bool answer = false;
    return view.MessageHandler(LViewMessage(messageId, uint64_t(&answer), sizeof(answer))) == 1 && answer;
}

// Text payloads hold at most this many bytes with the terminator.
constexpr uint64_t kLViewMessageTextBytes = 260;

// The input record of drawn views. Bits 14 and up of the id give the
// class, bits 10 to 13 the payload kind, the low ten bits the event.
struct LViewEvent {
    uint32_t id = 0;
    uint64_t data = 0;
    uint64_t size = 0;
    int32_t status = 2;

    LViewEvent() = default;
    LViewEvent(uint32_t eventId, uint64_t eventData, uint64_t eventSize)
        : id(eventId), data(eventData), size(eventSize)
    {
    }

    uint32_t GetClass() const { return id & ~0x3fffu; }
    uint32_t GetPayloadKind() const { return id & 0x3c00u; }
    // The point of a point or record payload; (0, 0) and status 3 for any
    // other kind.
    void GetPoint(int& x, int& y);
    // Moves the point of a point or record payload by (-dx, -dy), into the
    // space of a child or of scrolled content; status 3 for any other kind.
    void MovePoint(int dx, int dy);
};

constexpr uint32_t kLViewEventClassMouse = 0x4000u;
constexpr uint32_t kLViewEventClassKeyboard = 0x8000u;
constexpr uint32_t kLViewEventClassOther = 0x10000u;
constexpr uint32_t kLViewEventPayloadPoint = 0x400u;
constexpr uint32_t kLViewEventPayloadSize = 0x1000u;
constexpr uint32_t kLViewEventPayloadNone = 0x1400u;
constexpr uint32_t kLViewEventPayloadKey = 0x1800u;
constexpr uint32_t kLViewEventPayloadRecord = 0x1c00u;

enum : uint32_t {
    kLViewEventLButtonDown = 0x4401,
    kLViewEventLButtonUp = 0x4402,
    kLViewEventDoubleClick = 0x4403,
    kLViewEventRButtonDown = 0x4404,
    kLViewEventRButtonUp = 0x4405,
    kLViewEventMouseMove = 0x4406,
    kLViewEventMouseEnter = 0x4407,
    kLViewEventWheel = 0x5c09,
    kLViewEventHWheel = 0x5c20,
    kLViewEventKeyDown = 0x980c,
    kLViewEventKeyUp = 0x980d,
    kLViewEventKeyRepeat = 0x980e,
    kLViewEventChar = 0x980f,
    kLViewEventSize = 0x1100a,
    kLViewEventMouseOut = 0x11408,
    kLViewEventFloatingCommand = 0x1140b,
    kLViewEventFocusLeft = 0x11410,
};

// The record of the wheel events.
struct LViewEventWheelRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t delta = 0;
};

enum : uint32_t {
    kLViewMsgSetCursor = 0x06000103,
    kLViewMsgFocusLost = 0x06000401,
    kLViewMsgFocusGained = 0x06000402,
    kLViewMsgGetTooltipText = 0x08000401,
    kLViewMsgGetText = 0x08000402,
    kLViewMsgSetText = 0x0a000401,
    kLViewMsgSetTooltipText = 0x0a000402,
    kLViewMsgGetPaintControlId = 0x0c000101,
    kLViewMsgGetTextWidth = 0x0c000404,
    kLViewMsgGetTipSize = 0x10000101,
    kLViewMsgGetBox = 0x10000102,
    kLViewMsgGetHandle = 0x10000104,
    kLViewMsgGetFirstChild = 0x10000107,
    kLViewMsgGetLastChild = 0x10000108,
    kLViewMsgGetClientBox = 0x10000109,
    kLViewMsgGetFocusBox = 0x1000010a,
    kLViewMsgGetCaretBox = 0x1000010b,
    kLViewMsgGetWindow = 0x1000010c,
    kLViewMsgGetAdapter = 0x1000010d,
    kLViewMsgGetFont = 0x10000402,
    kLViewMsgSetBox = 0x12000101,
    kLViewMsgSetFont = 0x12000401,
    kLViewMsgSetBackgroundColour = 0x16000101,
    kLViewMsgSetBorderColour = 0x16000104,
    kLViewMsgSetTextColour = 0x16000402,
    kLViewMsgGetVisible = 0x18000101,
    kLViewMsgCanTakeFocus = 0x18000102,
    kLViewMsgFocusTakesText = 0x18000103,
    kLViewMsgFocusIsControl = 0x18000104,
    kLViewMsgWantsReturn = 0x18000105,
    kLViewMsgWantsTab = 0x18000106,
    kLViewMsgWantsArrows = 0x18000107,
    kLViewMsgHasTooltip = 0x18000401,
    kLViewMsgGetEnabled = 0x18000403,
    kLViewMsgIsControl = 0x18000404,
    kLViewMsgShowsFocusRect = 0x18000405,
    kLViewMsgSetVisible = 0x1a000101,
    kLViewMsgSetEnabled = 0x1a000405,
};

// The process-wide table of view handles. Slot 0 and every free slot hold
// the null view.
template <class V>
class LHandleTable {
public:
    static LHandleTable& GetInstance();

    // The view in the slot, or the null view.
    V* Lookup(LHandle<V> handle) const;
    // Puts the view into a slot and gives it that handle.
    LHandle<V> Register(V& view);
    // Frees the slot; indexes above the highest one change nothing.
    void Unregister(LHandle<V> handle);
    V* GetNullView() const { return m_nullView; }

    uint64_t GetCapacity() const { return m_capacity; }
    uint64_t GetNextIndex() const { return m_nextIndex; }
    uint64_t GetHighestIndex() const { return m_highestIndex; }
    uint64_t GetSearchStart() const { return m_searchStart; }

private:
    LHandleTable();
    bool Grow();

    V** m_slots = nullptr;
    V* m_nullView = nullptr;
    uint64_t m_nextIndex = 1;
    uint64_t m_highestIndex = 1;
    uint64_t m_searchStart = 1;
    uint64_t m_capacity = 0;
};

// The base of every drawn view. Boxes are floats in device pixels of the
// paint control, in the parent's coordinates, y downwards.
template <class T>
class LViewTemplate {
public:
    using Container = LViewContainerTemplate<T>;
    using Handle = LHandle<LViewTemplate>;
    using Box = LBoundingBox2T<float>;

    LViewTemplate(Container& parent, int id);
    LViewTemplate(const LViewTemplate&) = delete;
    LViewTemplate& operator=(const LViewTemplate&) = delete;
    virtual ~LViewTemplate();

    virtual void Paint(LPaintContext& context) = 0;
    virtual void CommandSendToParent();
    virtual void CommandSendToParentWithData(long data);
    virtual int MapCharacterUnitsToPixelsX(float units) const;
    virtual int MapCharacterUnitsToPixelsY(float units) const;
    virtual float GetPixelsFromLogicalPoints(double points) const;
    virtual Box ScreenRectGet();
    virtual bool MouseCapture(Handle handle);
    virtual bool MouseRelease();
    virtual bool MouseIsCaptured(Handle handle);
    virtual void KeyboardFocusSet(Handle handle, bool set);
    virtual int MessageHandler(LViewMessage message);
    virtual int EventHandler(LViewEvent event);
    virtual void ViewInit() {}
    virtual void ViewDestroy() {}
    virtual void InvalidateView();
    virtual void InvalidateView(Box box);
    virtual void InvalidateViewNoScroll();
    virtual void InvalidateViewNoScroll(Box box);
    virtual void InvalidateRect(Box box);
    virtual void InvalidateRectNoScroll(Box box);

    // The host window and the paint adapter, answered by the surface; null
    // outside a tree under one.
    LCocoaWindow* GetWindowPtr();
    LPaintControl* GetAdapter();

    // A short form: sends the message and returns the answer.
    int Message(uint32_t id, uint64_t data = 0, uint64_t size = 0)
    {
        return MessageHandler(LViewMessage(id, data, size));
    }

    LViewTemplate* next = nullptr; // the parent's child list
    Handle handle;
    LHandleTable<LViewTemplate>* handleTable = nullptr;
    Box box;
    int id = 0;
    Container* parent = nullptr;
    bool hover = false;
    bool visible = true;
    LGuiColor backgroundColour{0xff00, 0xff00, 0xff00};
    LGuiColor borderColour{0xff00, 0xff00, 0xff00};
};

// The null leaf view: every free handle slot holds it.
template <class T>
class LViewErrorTemplate : public LViewTemplate<T> {
public:
    static LViewErrorTemplate& GetErrorInstance();
    // True for either null view.
    static bool IsViewError(const LViewTemplate<T>* view);

    void Paint(LPaintContext&) override {}
    void InvalidateView() override {}
    void InvalidateRect(typename LViewTemplate<T>::Box) override {}
    int MessageHandler(LViewMessage) override { return 0; }
    int EventHandler(LViewEvent) override { return 0; }

private:
    LViewErrorTemplate();
};

// The binding of a one-shot main-loop timer to an object's tmntfTimer().
// The recursive mutex is held only while the timer is installed, re-armed
// or removed.
template <class T>
class LTimerCallBack {
public:
    explicit LTimerCallBack(T& object) : m_object(object)
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_lock, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    LTimerCallBack(const LTimerCallBack&) = delete;
    LTimerCallBack& operator=(const LTimerCallBack&) = delete;
    ~LTimerCallBack()
    {
        Remove();
        pthread_mutex_destroy(&m_lock);
    }

    // Installs the timer, or moves its next firing, that many seconds from
    // now. False when the loop gave no timer.
    bool Install(double seconds)
    {
        pthread_mutex_lock(&m_lock);
        if (m_timer && !m_timer->IsValid()) {
            m_timer->Release();
            m_timer = nullptr;
        }
        if (!m_timer)
            m_timer = PRunLoopGetMain().CreateTimer(&LTimerCallBack::TimerAction, this);
        if (m_timer)
            m_timer->SetDelay(seconds > 0 ? int64_t(seconds * 1e6) : 0);
        const bool installed = m_timer != nullptr;
        pthread_mutex_unlock(&m_lock);
        return installed;
    }
    bool SetNextFireTime(double seconds) { return Install(seconds); }
    void Remove()
    {
        pthread_mutex_lock(&m_lock);
        if (m_timer) {
            m_timer->Invalidate();
            m_timer->Release();
            m_timer = nullptr;
        }
        pthread_mutex_unlock(&m_lock);
    }
    // Until it fires: a one-shot timer that fired waits for no firing.
    bool IsInstalled()
    {
        pthread_mutex_lock(&m_lock);
        const bool installed = m_timer && m_timer->IsValid() && m_timer->GetReadyTime() >= 0;
        pthread_mutex_unlock(&m_lock);
        return installed;
    }

    static void TimerAction(PTimer*, void* userData)
    {
        if (userData)
            static_cast<LTimerCallBack*>(userData)->m_object.tmntfTimer();
    }

private:
    T& m_object;
    PTimer* m_timer = nullptr;
    pthread_mutex_t m_lock;
};

using LView = LViewTemplate<LPaintControlPrePaint>;
using LViewHandle = LHandle<LView>;
using LViewHandleTable = LHandleTable<LView>;
using LViewError = LViewErrorTemplate<LPaintControlPrePaint>;
