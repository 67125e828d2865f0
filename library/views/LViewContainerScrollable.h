#pragma once

#include "library/views/LViewContainer.h"
#include "library/views/LViewScrollbar.h"
#include "library/views/LViewText.h"

struct LRectangle;

// A container whose children live on a content plane that may be larger
// than its box. Offsets are added to content coordinates to reach the
// container's frame: 0 at the start, negative once scrolled. The two bars
// and the corner box are registered views with this container as parent,
// but they are not children: they are neither measured, painted nor
// hit-tested with the content.
template <class T>
class LViewContainerScrollableTemplate : public LViewContainerTemplate<T> {
public:
    using Base = LViewContainerTemplate<T>;
    using View = typename Base::View;
    using Handle = typename Base::Handle;
    using Box = typename Base::Box;
    using Container = typename Base::Container;

    enum : uint32_t {
        kMsgGetOffsetY = 0x0c000102,
        kMsgGetOffsetX = 0x0c000103,
        kMsgScrollY = 0x0e000102,
        kMsgScrollX = 0x0e000103,
        kMsgGetScrollSource = 0x10000401,
        kMsgSetWheelToChildrenFirst = 0x1a000102,
    };
    enum : int {
        kSourceNone = 0,
        kSourceVertical = 1,
        kSourceHorizontal = 2,
    };

    LViewContainerScrollableTemplate(Container& parent, int id);
    ~LViewContainerScrollableTemplate() override;

    void Paint(LPaintContext& context) override;
    int MessageHandler(LViewMessage message) override;
    int EventHandler(LViewEvent event) override;
    void ViewInit() override;
    void ViewDestroy() override;
    void InvalidateRect(Box area) override;
    void Command(int commandId, long extra) override;
    void ViewScroll(LViewScrollDirection direction, int amount, Box area) override;
    int ScrollOffsetGetX() override;
    int ScrollOffsetGetY() override;
    void ScrollVEnabledSet(bool enabled) override { verticalScrollEnabled = enabled; }
    void BubbleTipRun(int childId, const char* text) override;
    void TooltipRunSystem(const char* text, int x, int y) override;
    void BubbleTipRunSystem(const char* text, int x, int y) override;

    virtual void ScrollbarVisibilityCalculate(bool& vertical, bool& horizontal);
    virtual void ContentMeasureSize();

    void ScrollVTo(int target);
    void ScrollHTo(int target);
    void ScrollbarUpdate();
    void CmScrollbarV();
    void CmScrollbarH();
    bool ScrollbarIntersects(Handle h, int x, int y);
    void DestroyScrollbars();
    void UpdateMouseInScrollbar(Handle h, int x, int y);
    int EventPropagateToScrollbar(Handle h, LViewEvent event);
    int EventHandleMouse(LViewEvent event);
    int EventHandleMouseMove(LViewEvent event);
    int EventMouseWheel(LViewEvent event);
    int EventMouseHWheel(LViewEvent event);
    void EventMouseOut();
    // Moves the context's paint region onto the content plane; area gets
    // it as floats.
    void ScrollPaintRegion(LPaintContext& context, int offsetXNow, int offsetYNow, Box& area);

    // The thickness of both bars.
    int BarThickness() const { return this->MapCharacterUnitsToPixelsX(3.0f); }

    Box contentExtent{};
    bool verticalBarShown = false;
    bool horizontalBarShown = false;
    LViewScrollbarV<T>* verticalBar = nullptr;
    LViewScrollbarH<T>* horizontalBar = nullptr;
    LViewPanelTemplate<T>* cornerBox = nullptr;
    int offsetX = 0;
    int offsetY = 0;
    Handle verticalBarHandle;
    Handle horizontalBarHandle;
    Handle cornerHandle;
    int lastScrollSource = kSourceNone;
    int lastCommand = 0;
    bool wheelToChildrenFirst = false;
    bool verticalScrollEnabled = true;

protected:
    // The offset clamped to the content along one axis.
    int ClampOffset(int target, bool horizontal) const;
    void ScrollTo(int target, bool horizontal);
    void CmScrollbar(bool horizontal);
    int EventWheel(LViewEvent event, bool horizontal);
    // A point of the container's frame moved onto the content plane.
    void MoveEventToContent(LViewEvent& event) const;
    Box ClientBox();
    View* Lookup(Handle h) const;
    // The two bars and the corner; false when any of them is gone.
    bool LookupBars(View*& vertical, View*& horizontal, View*& corner) const;
    // Frees each sub-view there is.
    void FreeSubViews();
};

using LViewContainerScrollable = LViewContainerScrollableTemplate<LPaintControlPrePaint>;
