#pragma once

#include "library/views/LViewContainerScrollable.h"
#include "library/views/LViewControl.h"

// A control over a scrollable container whose content is no set of
// children but what the derived class paints and sizes itself. It paints
// the background, the border and the bars, and routes mouse events to the
// bars for the derived class.
template <class P>
class LViewControlScrollableTemplate : public LViewControlTemplate<P, LViewContainerScrollableTemplate<P>> {
public:
    using Scrollable = LViewContainerScrollableTemplate<P>;
    using Control = LViewControlTemplate<P, Scrollable>;
    using Container = typename Control::Container;
    using Box = typename Control::Box;
    using Handle = typename Control::Handle;

    LViewControlScrollableTemplate(Container& parent, int id) : Control(parent, id) {}
    ~LViewControlScrollableTemplate() override = default;

    void Paint(LPaintContext& context) override;
    int MessageHandler(LViewMessage message) override;
    int EventHandler(LViewEvent event) override;
    void ViewInit() override;
    void InvalidateView() override;
    void InvalidateView(Box area) override;
    void InvalidateRect(Box area) override;
    void ContentMeasureSize() override;

    virtual void ViewDestory() { Scrollable::ViewDestroy(); }
    // Area is the part to repaint, on the content plane.
    virtual void PaintContent(LPaintContext& context, const Box& area) = 0;
    virtual void UpdateContentRect();
    virtual void GetContentSizeRequested(float& width, float& height) = 0;
    virtual void GetContentSizeMinimum(float& width, float& height)
    {
        width = 0;
        height = 0;
    }
    virtual float GetContentHeightForWidth(float width) = 0;
    // Told the content size the bars were fitted to.
    virtual void EvContentSizeSet(float, float) {}

    // The box inset by a pixel, short of the bars that show.
    Box GetClientRect();
    // For the derived class's event handler: 0 when the event is not the
    // bars'.
    int EventHandleScrollbars(LViewEvent& event);
    int EventHandleMouse(LViewEvent& event);
    void UpdateMouseInState(int x, int y);

    bool contentHovered = false;
};

using LViewControlScrollable = LViewControlScrollableTemplate<LPaintControlPrePaint>;
