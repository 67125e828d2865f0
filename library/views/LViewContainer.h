/*
 * Keeps a container view's children and the state needed to pass events, painting, scroll requests
 * and tips between them and the container's parent. Children hang in a list through their next
 * pointers, and AddNewChildView links and registers a new one before its ViewInit runs. Handlers
 * may change the children while an event is on its way, so dispatchDepth and the pending list let
 * deletion wait until the outermost dispatch has returned. The null container ends the climb from
 * parent to parent with neutral answers, and the focus iterator steps through the tree by handle.
 */
#pragma once

#include <new>

#include "library/views/LView.h"
#include "mac/windows/LTimerHandler.h"

struct LRectangle;

// The axis of a scroll request passed up a view tree.
enum LViewScrollDirection : int {
    kLViewScrollVertical = 0,
    kLViewScrollHorizontal = 1,
};

// A drawn view that owns children: list order is paint order (later ones on
// top) and Tab order.
template <class T>
class LViewContainerTemplate : public LViewTemplate<T>, public LTimerHandlerBase {
public:
    using View = LViewTemplate<T>;
    using Handle = typename View::Handle;
    using Box = typename View::Box;

    enum : int {
        kTimerTooltipDelay = 1000,
        kTimerTooltipClose = 1001,
    };

    LViewContainerTemplate(LViewContainerTemplate& parent, int id);
    ~LViewContainerTemplate() override;

    // Creates, appends, registers and initialises a child; the container
    // owns it.
    template <class V>
    V& AddNewChildView(int childId, const Box& childBox)
    {
        V* child = new V(*this, childId);
        // The box and the empty link are set before the view joins the list, where walks follow
        // next until they meet null.
        child->box = childBox;
        child->next = nullptr;
        AppendChild(*child);
        this->handleTable->Register(*child);
        // ViewInit comes last because it may need the finished view: the scrollable container's
        // ViewInit, for one, derives its bars' ids from its own and registers them in the handle
        // table.
        child->ViewInit();
        return *child;
    }

    virtual void Command(int commandId, long extra);
    // The amount is the change of the offset, not the new offset. The area comes with the
    // receiver's box origin already added but without the receiver's scroll offset, which the
    // scrollable container adds itself.
    virtual void ViewScroll(LViewScrollDirection direction, int amount, Box area);
    virtual int ScrollOffsetGetX();
    virtual int ScrollOffsetGetY();
    virtual void ScrollVEnabledSet(bool) {}
    virtual void BubbleTipRun(int childId, const char* text);
    void EvTimer(int timerId) override;
    // Here x and y are on the receiver's content plane; the scrollable container adds its box
    // origin and offset before it forwards them.
    virtual void TooltipRunSystem(const char* text, int x, int y);
    virtual void TooltipCloseSystem();
    virtual void BubbleTipRunSystem(const char* text, int x, int y);
    virtual void BubbleTipCloseSystem();
    virtual void Layout() {}
    virtual int EventHandleKeyboard(LViewEvent event);
    virtual void ChildrenClipSet(bool clip);

    void Paint(LPaintContext& context) override;
    bool MouseCapture(Handle h) override;
    bool MouseRelease() override;
    bool MouseIsCaptured(Handle h) override;
    int MessageHandler(LViewMessage message) override;
    int EventHandler(LViewEvent event) override;
    void ViewDestroy() override;
    void InvalidateRect(Box area) override;
    void InvalidateRectNoScroll(Box area) override;

    int MessageChild(int childId, LViewMessage message);
    int MessageChildSetBool(int childId, uint32_t messageId, bool value);
    int MessageChildSetStringLong(int childId, uint32_t messageId, const LStringLongTemplate<char>& text);
    void ChildrenDestroyAll();
    void DeletePendingChildren();
    Handle FindIntersectingChild(int x, int y);
    void AdjustEventPositionRelativeToChild(LViewEvent& event, Handle child);
    int CallChildEventHandler(Handle child, LViewEvent event);
    int PropagateEventWithPosition(LViewEvent event);
    int PropagateEventWithPositionToCapturedChild(LViewEvent event);
    int EventMouseMove(LViewEvent event);
    void EventMouseOut();
    void TooltipShowForControl(int childId, int x, int y);
    int EvFocusMove(bool forward, bool arrows);
    void PaintTranslateUpdateRegion(LPaintContext& context, LRectangle& region, Box& area);

    View* GetFirstChild() const { return m_firstChild; }
    View* GetLastChild() const { return m_lastChild; }
    View* GetFirstPending() const { return m_firstPending; }
    // The first child with the id, or null.
    View* FindChild(int childId) const;

    // Counts the dispatches now running. Code that calls a handler raises it first and lowers it
    // after, and deletes the pending children once it is back at zero, so that a view is not freed
    // beneath its own handler.
    int dispatchDepth = 0;
    // Has meaning while captureFlag is set. It can also hold the container's own handle, or that
    // of a scroll bar, which is not in the child list.
    Handle capturedChild;
    bool captureFlag = false;
    Handle keyboardFocus;
    bool focusCuesShown = false;
    int arrowStep = 20;
    // When set, the scrollable container cuts children and their invalid areas to its box; when
    // clear, children may draw past it.
    bool clipChildren = true;
    int tooltipOwner = -1;
    // The scrollable container leaves this view out of its child walk and paints it afterwards, so
    // that it lies above its siblings.
    Handle tipView;
    int mouseX = 0;
    int mouseY = 0;
    char tooltipText[kLViewMessageTextBytes] = {0};

protected:
    void AppendChild(View& child);
    // Frees the slot, tells the view and deletes it.
    void DestroyChild(View& child);

private:
    View* m_firstChild = nullptr;
    View* m_lastChild = nullptr;
    View* m_firstPending = nullptr;
    // Counts the emptyings of the child list, for walks that call handlers.
    uint64_t m_childrenGeneration = 0;
};

// The null container: its own parent; every operation that would go up the
// tree stops here.
template <class T>
class LViewWindowError : public LViewContainerTemplate<T> {
public:
    using Box = typename LViewContainerTemplate<T>::Box;
    using Handle = typename LViewContainerTemplate<T>::Handle;

    static LViewWindowError& GetErrorInstance();

    void Paint(LPaintContext&) override {}
    Box ScreenRectGet() override { return Box{}; }
    void InvalidateView() override {}
    void InvalidateView(Box) override {}
    void InvalidateViewNoScroll() override {}
    void InvalidateViewNoScroll(Box) override {}
    void InvalidateRect(Box) override {}
    void InvalidateRectNoScroll(Box) override {}
    void Command(int, long) override {}
    int MapCharacterUnitsToPixelsX(float) const override { return 0; }
    int MapCharacterUnitsToPixelsY(float) const override { return 0; }
    float GetPixelsFromLogicalPoints(double) const override { return 0.0f; }
    bool MouseCapture(Handle) override { return false; }
    bool MouseRelease() override { return false; }
    bool MouseIsCaptured(Handle) override { return false; }
    void KeyboardFocusSet(Handle, bool) override {}
    int MessageHandler(LViewMessage) override { return 0; }
    int EventHandler(LViewEvent) override { return 0; }
    void ViewScroll(LViewScrollDirection, int, Box) override {}
    // Zero closes the sum that a scrollable container builds by asking its parent; asking the
    // parent again here would never end, as this view is its own parent.
    int ScrollOffsetGetX() override { return 0; }
    int ScrollOffsetGetY() override { return 0; }
    void TooltipRunSystem(const char*, int, int) override {}
    void TooltipCloseSystem() override {}
    void BubbleTipRunSystem(const char*, int, int) override {}
    void BubbleTipCloseSystem() override {}
    void ChildrenClipSet(bool clip) override { this->clipChildren = clip; }
    void EvTimer(int) override {}

private:
    LViewWindowError();
};

// Walks the keyboard-focus order: depth first, in child-list order.
template <class T>
class LViewKeyboardFocusIteratorTemplate {
public:
    using View = LViewTemplate<T>;
    using Handle = typename View::Handle;

    explicit LViewKeyboardFocusIteratorTemplate(Handle start) : current(start) {}

    Handle GetParentHandle(Handle h) const;
    Handle GetNextSiblingHandle(Handle h) const;
    Handle GetPrevSiblingHandle(Handle h) const;
    Handle GetFirstFocusableHandle(Handle h) const;
    Handle GetLastFocusableHandle(Handle h) const;
    Handle HandleNext(bool arrows);
    Handle HandlePrev(bool arrows);

    Handle current;

private:
    View* Lookup(Handle h) const;
    Handle Walk(bool forward, bool arrows);
    // Down the chain of first (or last) children to one that takes the
    // focus.
    Handle GetEndFocusableHandle(Handle h, bool first) const;
};

using LViewContainer = LViewContainerTemplate<LPaintControlPrePaint>;
using LViewWindowNull = LViewWindowError<LPaintControlPrePaint>;
using LViewKeyboardFocusIterator = LViewKeyboardFocusIteratorTemplate<LPaintControlPrePaint>;
