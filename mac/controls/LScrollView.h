#pragma once

#include <cstdint>

#include "platform/controls/PScrollView.h"

class LCocoaViewBase;
class LMacWindow;
class LScrollView;
using LWindow = LMacWindow;

// Fills the square between the two scrollers.
class LScrollerCornerView : public PView {
public:
    explicit LScrollerCornerView(PRect frame) : PView(frame) {}
    void DrawRect(PGC* gc, PRect dirty) override;
};

// The native scroll view of the library's scrolled controls: it carries
// the control id, shows one document view, keeps the corner between its
// scrollers filled and tells its library scroll view when it scrolls.
class LCustomCocoaScrollView : public PScrollView {
public:
    explicit LCustomCocoaScrollView(PRect rect = PRect{}, int cid = 0);

    // Installs the document view.
    void SetSubView(PView* view);
    bool HasSubView() const { return m_hasSubView; }
    LScrollView* GetLlibScrollView() const { return m_scrollView; }
    void SetLlibScrollView(LScrollView* scrollView) { m_scrollView = scrollView; }
    bool IsIgnoringScrollWheel() const { return m_ignoreScrollWheel; }
    void SetIgnoreScrollWheel(bool ignore) { m_ignoreScrollWheel = ignore; }
    LScrollerCornerView* GetCornerView() const { return m_cornerView; }

    // The document view's enabled state; the scrollers follow it.
    bool RespondsToEnabled() const override { return true; }
    bool IsEnabled() const override;
    void SetEnabled(bool enabled) override;

    // The content view's bounds moved: the library object follows and the
    // visible part is redrawn.
    void BoundsDidChange();
    // Places or hides the corner view.
    void UpdateCornerView();
    void FrameDidChange() override;
    // Passes the wheel on to the enclosing responder when told to.
    void ScrollWheel(PEvent* event) override;

protected:
    ~LCustomCocoaScrollView() override;

private:
    static void ContentBoundsChanged(void* context, const char* name, PObject* object);
    static void ContentFrameChanged(void* context, const char* name, PObject* object);

    LScrollView* m_scrollView = nullptr;        // not retained
    LScrollerCornerView* m_cornerView = nullptr; // a subview
    bool m_hasSubView = false;
    bool m_ignoreScrollWheel = false;
    uint64_t m_boundsObserver = 0;
    uint64_t m_frameObserver = 0;
};

// Ties a window to a scroll view and its document view, and keeps the
// size the content needs. Sizes are pixels.
class LScrollView {
public:
    LScrollView() = default;
    LScrollView(const LScrollView&) = delete;
    LScrollView& operator=(const LScrollView&) = delete;
    // The scroll view forgets this object.
    virtual ~LScrollView();

    virtual void MoveScrollViewPixels(int x, int y, int width, int height);
    virtual void UpdateScroll() {}

    // Adopts the scroll view registered under the id, or makes one over
    // the whole root view (with a painted document view for ids below 1).
    void Init(LWindow& window, int id, int, int);
    // Adopts an existing pair placed in the window's root view.
    void Init(LWindow& window, PView* scrollView, PView* documentView);
    // Installs a new painted document view (id below 1) or the window's
    // control of the id.
    void EmbedSubControl(int id);
    // The document view is never smaller than the visible area.
    void SetContentSize(int width, int height);
    void GetViewSize(int& x, int& y, int& width, int& height) const;
    int GetPageWidthPixels() const;
    int GetPageHeightPixels() const;
    // Keeps the horizontal position.
    void ScrollVerticallyToPixels(int y);
    bool IsVScrollVisible() const;
    bool IsHScrollVisible() const;

    LWindow* GetWindow() const { return m_window; }
    LCustomCocoaScrollView* GetScrollView() const { return m_scrollView; }
    LCocoaViewBase* GetDocumentView() const { return m_documentView; }
    int GetContentWidth() const { return m_contentWidth; }
    int GetContentHeight() const { return m_contentHeight; }
    // The window's backing scale; 1 without a window.
    double GetScale() const;
    // Called by a scroll view that goes away first.
    void ForgetViews(const LCustomCocoaScrollView* scrollView);

    // Set by owners; the scroll view's own operations do not read them.
    bool m_flag1 = true;
    bool m_flag2 = true;
    bool m_flag3 = true;

protected:
    LWindow* m_window = nullptr;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    LCustomCocoaScrollView* m_scrollView = nullptr; // not retained
    LCocoaViewBase* m_documentView = nullptr;       // not retained
};

// The thickness of a scroller in pixels at the scale.
int LScrollerThicknessPixels(double scale);
