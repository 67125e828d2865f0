#pragma once

class PView;

// The scroll-view part of an embedded window: its scroll view hosts the
// window's content when the window scrolls.
class LEmbeddedWindowScrollPart {
public:
    PView* GetScrollView() const { return m_scrollView; }
    void SetScrollView(PView* view) { m_scrollView = view; }

private:
    PView* m_scrollView = nullptr; // a subview of the host, not retained
};
