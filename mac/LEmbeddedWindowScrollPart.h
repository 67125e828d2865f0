#pragma once

#include "platform/PView.h"

class LMacWindow;

// The scroll view that wraps an embedded window's root view when it
// scrolls: the root view is its document; overlay scrollers stand over the
// content while the document is larger than the view.
class LEmbeddedWindowScrollView : public PView {
public:
    LEmbeddedWindowScrollView(PRect frame, bool horizontal, bool vertical)
        : PView(frame), m_horizontal(horizontal), m_vertical(vertical)
    {
    }
    bool HasHorizontalScroller() const { return m_horizontal; }
    bool HasVerticalScroller() const { return m_vertical; }
    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }

private:
    bool m_horizontal;
    bool m_vertical;
    bool m_enabled = true;
};

// The width of a regular overlay scroller, in points.
constexpr double kLEmbeddedScrollerWidthPoints = 15;

// The scroll-view part of an embedded window: the scroll view, the
// document view (the window's root view) and the content size in pixels.
class LEmbeddedWindowScrollPart {
public:
    PView* GetScrollView() const { return m_scrollView; }
    void SetScrollView(PView* view) { m_scrollView = view; }
    PView* GetDocumentView() const { return m_documentView; }
    bool HasViews() const { return m_scrollView && m_documentView; }

    void Init(LMacWindow& host, PView* scrollView, PView* documentView);
    // The views are gone: nothing is kept of them.
    void Forget();

    // The document size in pixels.
    void SetContentSize(int w, int h);
    int GetContentWidth() const { return m_contentWidth; }
    int GetContentHeight() const { return m_contentHeight; }
    // The visible area in pixels: the scroll view's size (the overlay
    // scrollers take none of it).
    void GetViewSize(int& w, int& h) const;
    int GetPageWidthPixels() const;
    int GetPageHeightPixels() const;
    bool IsVerticalScrollerVisible() const;
    bool IsHorizontalScrollerVisible() const;
    void MoveScrollViewPixels(int x, int y, int w, int h);
    void ScrollVerticallyToPixels(int y);
    int GetScrollYPixels() const { return m_scrollY; }

private:
    double Scale() const;

    PView* m_scrollView = nullptr;   // a subview of the host, not retained
    PView* m_documentView = nullptr; // the scroll view's subview, not retained
    LMacWindow* m_host = nullptr;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    int m_scrollY = 0;
};
