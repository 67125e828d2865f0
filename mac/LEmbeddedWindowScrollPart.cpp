/*
 * Sizes and scrolls a document view inside a scroll view. Callers speak in pixels and the views in
 * points, so values are multiplied by the backing scale when read and divided by it when set.
 * Content size and scroll position are kept in pixels, and a change of either view's size goes
 * through ScrollVerticallyToPixels again to keep the position in range.
 */
#include "mac/LEmbeddedWindowScrollPart.h"

#include "mac/LMacWindow.h"

void LEmbeddedWindowScrollPart::Init(LMacWindow& host, PView* scrollView, PView* documentView)
{
    m_host = &host;
    m_scrollView = scrollView;
    m_documentView = documentView;
    if (m_documentView) {
        const double s = Scale();
        const PRect frame = m_documentView->GetFrame();
        // Adding 0.5 rounds to the nearest pixel: 100.3 points at scale 2 are 200.6 and become
        // 201.
        m_contentWidth = int(frame.size.width * s + 0.5);
        m_contentHeight = int(frame.size.height * s + 0.5);
    }
}

// Drops the pointers without deleting the views; the calls that need a view then do nothing or
// report a size of zero.
void LEmbeddedWindowScrollPart::Forget()
{
    m_scrollView = nullptr;
    m_documentView = nullptr;
    m_host = nullptr;
    m_scrollY = 0;
}

double LEmbeddedWindowScrollPart::Scale() const
{
    return LMacWindow::GetBackingScaleFactor(m_scrollView ? m_scrollView : m_documentView);
}

void LEmbeddedWindowScrollPart::SetContentSize(int w, int h)
{
    m_contentWidth = w < 0 ? 0 : w;
    m_contentHeight = h < 0 ? 0 : h;
    if (!m_documentView)
        return;
    const double s = Scale();
    m_documentView->SetFrameSize(PSizeMake(m_contentWidth / s, m_contentHeight / s));
    m_documentView->SetNeedsDisplay(true);
    // The position stays inside the new document.
    ScrollVerticallyToPixels(m_scrollY);
}

void LEmbeddedWindowScrollPart::GetViewSize(int& w, int& h) const
{
    w = h = 0;
    if (!m_scrollView)
        return;
    const double s = Scale();
    const PRect frame = m_scrollView->GetFrame();
    w = int(frame.size.width * s + 0.5);
    h = int(frame.size.height * s + 0.5);
}

int LEmbeddedWindowScrollPart::GetPageWidthPixels() const
{
    int w, h;
    GetViewSize(w, h);
    return w;
}

int LEmbeddedWindowScrollPart::GetPageHeightPixels() const
{
    int w, h;
    GetViewSize(w, h);
    return h;
}

bool LEmbeddedWindowScrollPart::IsVerticalScrollerVisible() const
{
    auto* scroll = dynamic_cast<const LEmbeddedWindowScrollView*>(m_scrollView);
    if (!scroll || !scroll->HasVerticalScroller())
        return false;
    int w, h;
    GetViewSize(w, h);
    // Content exactly as high as the view needs no scroller: 600 in 600 gives false, 601 gives
    // true.
    return m_contentHeight > h;
}

bool LEmbeddedWindowScrollPart::IsHorizontalScrollerVisible() const
{
    auto* scroll = dynamic_cast<const LEmbeddedWindowScrollView*>(m_scrollView);
    if (!scroll || !scroll->HasHorizontalScroller())
        return false;
    int w, h;
    GetViewSize(w, h);
    return m_contentWidth > w;
}

void LEmbeddedWindowScrollPart::MoveScrollViewPixels(int x, int y, int w, int h)
{
    if (!m_scrollView)
        return;
    const double s = Scale();
    m_scrollView->SetFrame(PRectMake(x / s, y / s, w / s, h / s));
    // A taller view lowers the furthest position, so the old one is checked again.
    ScrollVerticallyToPixels(m_scrollY);
}

void LEmbeddedWindowScrollPart::ScrollVerticallyToPixels(int y)
{
    if (!m_scrollView || !m_documentView)
        return;
    int w, h;
    GetViewSize(w, h);
    // Content of 1000 pixels in a view of 300 gives a limit of 700. A request for 900 becomes 700,
    // and at scale 2 the document's origin moves to -350 points.
    const int limit = m_contentHeight > h ? m_contentHeight - h : 0;
    m_scrollY = y < 0 ? 0 : (y > limit ? limit : y);
    const double s = Scale();
    const PRect frame = m_documentView->GetFrame();
    m_documentView->SetFrameOrigin(PPointMake(frame.origin.x, -m_scrollY / s));
}
