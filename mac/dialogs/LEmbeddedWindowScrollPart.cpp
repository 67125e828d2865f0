/*
 * Keeps the two-way link between an embedded window's scroll part and its scroll view, and reports
 * that view's size without its origin.
 */
#include "mac/dialogs/LEmbeddedWindowScrollPart.h"

void LEmbeddedWindowScrollPart::GetViewSize(int& w, int& h) const
{
    int x = 0, y = 0;
    w = h = 0;
    GetViewSize(x, y, w, h);
}

void LEmbeddedWindowScrollPart::Forget()
{
    // Unlinked only while the view still points here: another part may have taken it over.
    if (m_scrollView && m_scrollView->GetLlibScrollView() == this)
        m_scrollView->SetLlibScrollView(nullptr);
    m_scrollView = nullptr;
    m_documentView = nullptr;
    m_window = nullptr;
    m_contentWidth = 0;
    m_contentHeight = 0;
}

void LEmbeddedWindowScrollPart::SetScrollView(LCustomCocoaScrollView* view)
{
    if (m_scrollView && m_scrollView->GetLlibScrollView() == this)
        m_scrollView->SetLlibScrollView(nullptr);
    m_scrollView = view;
    // Linked, so that whichever goes first unlinks the other.
    if (view)
        view->SetLlibScrollView(this);
}
