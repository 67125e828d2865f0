#pragma once

#include "mac/controls/LScrollView.h"

// The scroll-view part of an embedded window: the library scroll view
// that ties the host to the scroll view wrapping the panel's root view,
// which is its document view. Sizes are pixels.
class LEmbeddedWindowScrollPart : public LScrollView {
public:
    bool HasViews() const { return m_scrollView && m_documentView; }
    using LScrollView::GetViewSize;
    // The visible area: the scroll view's size, scrollers included.
    void GetViewSize(int& w, int& h) const;
    // The views are gone: nothing is kept of them or of the host, so the
    // panel can be initialised anew.
    void Forget();
    // The outer view alone, for what reads no more of the part than that
    // (visibility, size and enabled state of a panel).
    void SetScrollView(LCustomCocoaScrollView* view);
};
