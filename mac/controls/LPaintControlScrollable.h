#pragma once

#include "mac/controls/LPaintControl.h"
#include "mac/controls/LScrollView.h"

// A paint control inside a scroll view: it measures its content, sizes the
// document view to it and paints the visible part.
template <class T>
class LPaintControlScrollableTemplate : public LScrollView, public T {
public:
    using LScrollView::Init;
    using T::Update;
    using T::UpdateNow;

    void MoveScrollViewPixels(int x, int y, int width, int height) override;
    void UpdateScroll() override;
    void Init(LWindow& window, int id) override;
    int GetScrollOffsetX() const override;
    int GetScrollOffsetY() const override;
    // The height and width: measured in full (measureOnly) or, when
    // painting, the visible part's; painting is in visible-area pixels.
    virtual void PaintScrolled(LPaintContext& context, int& height, int& width, bool measureOnly) = 0;
    void Paint(LPaintContext& context) override;

    // Measures, sets the content size and asks for a redraw.
    void Update();
    void UpdateNow();
    // The control's size less the scrollers that show.
    int GetWidthPixels() const;
    int GetHeightPixels() const;
    void SetFocus();

private:
    bool Measure(int& width, int& height);
    // Measures and sets the content size; false when there is nothing to
    // show.
    bool MeasureContent();
};

class LPaintControlScrollable : public LPaintControlScrollableTemplate<LPaintControl> {
};

extern template class LPaintControlScrollableTemplate<LPaintControl>;
