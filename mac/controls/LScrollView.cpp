/*
 * Couples a native scroll view and its document view with the library object that sizes and
 * scrolls them, and builds a scrollable paint control on top. Scrolling changes the clip view's
 * bounds; the native view hears of it, calls the library object's UpdateScroll and redraws what
 * shows. The two objects hold plain pointers to each other, and the one destroyed first clears the
 * other's. Init has to succeed before sizing or scrolling has an effect. Library sizes are device
 * pixels and view sizes are points, with GetScale converting between them.
 */
#include "mac/controls/LScrollView.h"

#include <algorithm>

#include "library/core/LVector.h"
#include "mac/windows/LAssociatedKeys.h"
#include "mac/controls/LPaintControlScrollable.h"
#include "mac/controls/LCocoaPaintControlImpl.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "platform/drawing/PGC.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PWindow.h"

// The corner between the scrollers.

void LScrollerCornerView::DrawRect(PGC* gc, PRect dirty)
{
    PView::DrawRect(gc, dirty);
    PGCSetFillColor(gc, PWindowDefaultBackground[0], PWindowDefaultBackground[1], PWindowDefaultBackground[2],
                    PWindowDefaultBackground[3]);
    PGCFillRect(gc, GetBounds());
}

// The native scroll view.

LCustomCocoaScrollView::LCustomCocoaScrollView(PRect rect, int cid) : PScrollView(rect)
{
    SetTag(cid);
    SetHasVerticalScroller(true);
    SetHasHorizontalScroller(true);
    SetAutohidesScrollers(true);
    m_cornerView = new LScrollerCornerView(PRect{});
    AddSubview(m_cornerView);
    // The view hierarchy keeps the corner view from here on, and m_cornerView is a plain pointer
    // to it.
    m_cornerView->Release();
    SetScrollerStyle(PScrollerStyleLegacy);
    SetHorizontalScrollElasticity(1);
    SetVerticalScrollElasticity(1);
    PClipView* clip = GetContentView();
    // Scrolling moves the origin of the clip view's bounds, so this notification is what leads to
    // BoundsDidChange.
    clip->SetPostsBoundsChangedNotifications(true);
    PNotificationCenter& centre = PNotificationCenter::GetDefault();
    m_boundsObserver = centre.AddObserver(PViewBoundsDidChangeNotification, clip,
                                          &LCustomCocoaScrollView::ContentBoundsChanged, this);
    m_frameObserver = centre.AddObserver(PViewFrameDidChangeNotification, clip,
                                         &LCustomCocoaScrollView::ContentFrameChanged, this);
    // Sets the corner's first position, before any frame notification has arrived.
    UpdateCornerView();
}

LCustomCocoaScrollView::~LCustomCocoaScrollView()
{
    // Neither side keeps a pointer to the other once one is gone.
    if (m_scrollView)
        m_scrollView->ForgetViews(this);
    PNotificationCenter& centre = PNotificationCenter::GetDefault();
    // Both observers were registered with this object as their context, so they must be removed
    // before it is gone, or a later notification would reach freed memory.
    centre.RemoveObserver(m_boundsObserver);
    centre.RemoveObserver(m_frameObserver);
}

void LCustomCocoaScrollView::ContentBoundsChanged(void* context, const char*, PObject*)
{
    // The context is the pointer handed to AddObserver in the constructor, which makes this cast
    // valid.
    static_cast<LCustomCocoaScrollView*>(context)->BoundsDidChange();
}

void LCustomCocoaScrollView::ContentFrameChanged(void* context, const char*, PObject*)
{
    static_cast<LCustomCocoaScrollView*>(context)->UpdateCornerView();
}

void LCustomCocoaScrollView::SetSubView(PView* view)
{
    SetDocumentView(view);
    // Both forms of LScrollView::Init ask HasSubView before they take over an existing scroll
    // view.
    m_hasSubView = true;
}

bool LCustomCocoaScrollView::IsEnabled() const
{
    const PView* document = GetDocumentView();
    if (document && document->RespondsToEnabled())
        return document->IsEnabled();
    // Without a document, or with one that has no enabled state, the scroll view counts as
    // enabled.
    return true;
}

void LCustomCocoaScrollView::SetEnabled(bool enabled)
{
    PView* document = GetDocumentView();
    if (document && document->RespondsToEnabled()) {
        document->SetEnabled(enabled);
        // A paint control is marked for redraw here so that its picture can follow the new state.
        // The scrollers below are switched even when the document has no enabled state.
        if (dynamic_cast<LCocoaPaintControlImpl*>(document))
            document->SetNeedsDisplay(true);
    }
    if (PScroller* scroller = GetVerticalScroller())
        scroller->SetEnabled(enabled);
    if (PScroller* scroller = GetHorizontalScroller())
        scroller->SetEnabled(enabled);
}

void LCustomCocoaScrollView::BoundsDidChange()
{
    // Despite its name, m_scrollView here is the library object that owns this native view, and it
    // may be null.
    LScrollView* owner = m_scrollView;
    const PScroller* v = GetVerticalScroller();
    const PScroller* h = GetHorizontalScroller();
    // With both scrollers hidden the owner is not told, but the redraw further down still takes
    // place.
    const bool scrollerShown = (v && !v->IsHidden()) || (h && !h->IsHidden());
    if (owner && owner->GetScrollView() && owner->GetDocumentView() && scrollerShown) {
        // The owner takes over the new offsets first, so that the redraw requested below paints
        // with them.
        owner->UpdateScroll();
        if (auto* document = dynamic_cast<LCocoaViewBase*>(GetDocumentView()))
            if (LMacWindow* window = document->GetLlibWindow())
                if (window->IsEmbedded())
                    window->UpdateScrollEmbeddedWindow();
        if (auto* content = dynamic_cast<LCocoaWindowContentView*>(owner->GetDocumentView()))
            if (LMacWindow* window = LCocoaWindow::GetThisProperty(content))
                window->BubbleTipHide();
    }
    // What shows now is redrawn, subviews with everything below them.
    PView* document = GetDocumentView();
    if (!document)
        return;
    const PRect visible = GetDocumentVisibleRect();
    document->SetNeedsDisplayInRect(visible);
    // The children are copied first, so the second loop does not walk the live subview list while
    // views are being invalidated.
    LVector<PView*> children;
    for (PView* child : document->GetSubviews())
        children.Add(child);
    for (PView* child : children) {
        const PRect f = child->GetFrame();
        // The comparisons are strict, so a child that merely touches the edge is left out. If 0 to
        // 100 is visible, a child starting at 100 does not meet it and one starting at 99 does.
        const bool meets = f.origin.x < visible.origin.x + visible.size.width &&
                           visible.origin.x < f.origin.x + f.size.width &&
                           f.origin.y < visible.origin.y + visible.size.height &&
                           visible.origin.y < f.origin.y + f.size.height;
        if (meets)
            LMacWindow::LMacInvalidateHierarchy(child);
    }
}

void LCustomCocoaScrollView::UpdateCornerView()
{
    if (!m_cornerView)
        return;
    const PScroller* v = GetVerticalScroller();
    const PScroller* h = GetHorizontalScroller();
    // The corner exists only where two visible scrollers meet; with one or none it is hidden.
    const bool both = v && h && !v->IsHidden() && !h->IsHidden();
    m_cornerView->SetHidden(!both);
    // Serves as the least size of the corner, and as its size where a scroller is missing.
    const double standard = PScrollerWidth(0, PScrollerStyleOverlay);
    const double width = std::max(v ? v->GetFrame().size.width : 0.0, standard);
    const double height = std::max(h ? h->GetFrame().size.height : 0.0, standard);
    const PSize frame = GetFrame().size;
    // In a 300 by 200 frame with scrollers 16 points thick, and a standard no larger than that,
    // the corner lies at 284, 184 and measures 16 by 16.
    m_cornerView->SetFrame(PRectMake(frame.width - width, frame.height - height, width, height));
}

void LCustomCocoaScrollView::FrameDidChange()
{
    PScrollView::FrameDidChange();
    // Repeated after the base class has handled the new size, since the corner is placed from the
    // frame and the scrollers.
    UpdateCornerView();
}

void LCustomCocoaScrollView::ScrollWheel(PEvent* event)
{
    // When set, the wheel event goes to the superview, so an outer scroll view can move instead.
    // Without a superview the event is dropped.
    if (m_ignoreScrollWheel) {
        if (PView* next = GetSuperview())
            next->ScrollWheel(event);
        return;
    }
    PScrollView::ScrollWheel(event);
}

// The library scroll view.

LScrollView::~LScrollView()
{
    // Another library object may have taken over the same native view through Init. Its link must
    // survive, so the pointer is cleared only if it still leads here.
    if (m_scrollView && m_scrollView->GetLlibScrollView() == this)
        m_scrollView->SetLlibScrollView(nullptr);
}

void LScrollView::ForgetViews(const LCustomCocoaScrollView* scrollView)
{
    // A call from a native view this object is not attached to must not detach the current one.
    if (scrollView != m_scrollView)
        return;
    m_scrollView = nullptr;
    // The document view belongs to the vanishing scroll view, so both pointers go together.
    // m_window stays, and GetScale keeps working.
    m_documentView = nullptr;
}

double LScrollView::GetScale() const
{
    // Before Init there is no window, and pixels and points are treated as equal.
    return m_window ? LPaintControlSaneScale(m_window->GetBackingScaleFactor()) : 1.0;
}

int LScrollerThicknessPixels(double scale)
{
    // Scrollers are measured in points: a 15-point scroller takes 30 pixels at scale 2.
    return LPaintTruncate(LPaintControlSaneScale(scale) * PScrollerWidth(0, PScrollerStyleOverlay));
}

void LScrollView::Init(LWindow& window, int id, int, int)
{
    // An object attached once ignores further calls.
    if (m_scrollView || m_documentView || !window.GetRootView())
        return;
    m_window = &window;
    PView* root = window.GetRootView();
    auto* existing = dynamic_cast<LCustomCocoaScrollView*>(LMacWindow::GetControlHandle(root, id));
    // A scroll view that already has a usable document is adopted and nothing is created. If its
    // document is not an LCocoaViewBase, control falls through and a new scroll view is made.
    if (existing && existing->HasSubView()) {
        if (auto* document = dynamic_cast<LCocoaViewBase*>(existing->GetDocumentView())) {
            m_scrollView = existing;
            m_documentView = document;
            existing->SetLlibScrollView(this);
            return;
        }
    }
    auto* scroll = new LCustomCocoaScrollView(root->GetFrame(), id);
    m_scrollView = scroll;
    scroll->SetLlibScrollView(this);
    // Ids below 1 get a fresh paint control at once. For other ids the document stays null until
    // EmbedSubControl is called. This must follow the assignment of m_scrollView, without which
    // EmbedSubControl returns early.
    if (id < 1)
        EmbedSubControl(0);
    root->AddSubview(scroll);
    scroll->Release();
}

void LScrollView::Init(LWindow& window, PView* scrollView, PView* documentView)
{
    if (m_scrollView || m_documentView || !window.GetRootView() || !scrollView)
        return;
    // The scroll view must be a direct child of the window's root view and already hold exactly
    // this document. Members are assigned after the last check, so a refused call leaves the
    // object as it was.
    if (scrollView->GetSuperview() != window.GetRootView())
        return;
    auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(scrollView);
    if (!scroll || !scroll->HasSubView() || scroll->GetDocumentView() != documentView)
        return;
    auto* document = dynamic_cast<LCocoaViewBase*>(documentView);
    if (!document)
        return;
    m_window = &window;
    m_scrollView = scroll;
    m_documentView = document;
    scroll->SetLlibScrollView(this);
}

void LScrollView::EmbedSubControl(int id)
{
    if (!m_window || !m_scrollView)
        return;
    if (id < 1) {
        // The 500 by 30 frame is just a start; SetContentSize and MoveScrollViewPixels resize the
        // document later.
        auto* view = new LCocoaPaintControlImpl(PRectMake(0, 0, 500, 30), id, m_window);
        m_documentView = view;
        m_scrollView->SetSubView(view);
        view->Release();
        return;
    }
    // For other ids an existing control becomes the document. No reference was taken here, so none
    // is released, and a control of an unsuitable type changes nothing.
    auto* view = dynamic_cast<LCocoaViewBase*>(LMacWindow::GetControlHandle(m_window->GetRootView(), id));
    if (!view)
        return;
    m_documentView = view;
    m_scrollView->SetSubView(view);
}

void LScrollView::MoveScrollViewPixels(int x, int y, int width, int height)
{
    if (!m_window || !m_scrollView)
        return;
    m_window->MoveControlPixels(m_scrollView, x, y, width, height);
    if (m_documentView) {
        const double s = GetScale();
        // The document is never smaller than the scroll view. With width 400, content width 1000
        // and scale 2 it becomes 500 points wide.
        m_documentView->SetFrameSize(PSizeMake(std::max(width, m_contentWidth) / s,
                                               std::max(height, m_contentHeight) / s));
        m_documentView->SetNeedsDisplay(true);
    }
    m_scrollView->SetNeedsDisplay(true);
}

void LScrollView::SetContentSize(int width, int height)
{
    if (!m_window)
        return;
    // Kept even when there are no views yet, because MoveScrollViewPixels and MeasureContent read
    // these values later.
    m_contentWidth = width;
    m_contentHeight = height;
    if (!m_scrollView || !m_documentView)
        return;
    const double s = GetScale();
    // The visible size is in points already, so only the content size is divided by the scale.
    const PSize visible = m_scrollView->GetContentSize();
    m_documentView->SetFrameSize(
        PSizeMake(std::max(width / s, visible.width), std::max(height / s, visible.height)));
    // The scrollers may have come or gone; the document still fills what
    // shows.
    const PSize after = m_scrollView->GetContentSize();
    // Say 200 by 100 points show at scale 1 and the content is 150 by 300. The first pass makes
    // the document 200 by 300; if a vertical scroller then takes 15 points, 185 remain visible.
    // The second pass narrows the document to 185, so it does not overflow sideways.
    if (after.width != visible.width || after.height != visible.height)
        m_documentView->SetFrameSize(
            PSizeMake(std::max(width / s, after.width), std::max(height / s, after.height)));
    m_documentView->SetNeedsDisplay(true);
    m_scrollView->SetNeedsDisplay(true);
}

void LScrollView::GetViewSize(int& x, int& y, int& width, int& height) const
{
    // The four outputs keep the caller's values if Init has not set a window.
    if (!m_window)
        return;
    const double s = GetScale();
    const PRect f = m_scrollView ? m_scrollView->GetFrame() : PRect{};
    // Adding a half before truncating rounds to the nearest pixel for coordinates from zero up:
    // 10.3 points at scale 2 give 20.6, which becomes 21.
    x = LPaintTruncate(f.origin.x * s + 0.5);
    y = LPaintTruncate(f.origin.y * s + 0.5);
    width = LPaintTruncate(f.size.width * s + 0.5);
    height = LPaintTruncate(f.size.height * s + 0.5);
    // In a real window y is reported with the toolbar's height added to the position inside the
    // root view.
    if (m_window->IsRealWindow())
        y += LMacWindow::GetToolbarHeightPixels(m_window->GetRootView());
}

int LScrollView::GetPageWidthPixels() const
{
    if (!m_window || !m_scrollView)
        return 0;
    // Measures the visible area, not the document; the document's size was given to
    // SetContentSize.
    return LPaintTruncate(m_scrollView->GetContentSize().width * GetScale());
}

int LScrollView::GetPageHeightPixels() const
{
    if (!m_window || !m_scrollView)
        return 0;
    return LPaintTruncate(m_scrollView->GetContentSize().height * GetScale());
}

void LScrollView::ScrollVerticallyToPixels(int y)
{
    if (!m_window || !m_scrollView || !m_documentView)
        return;
    // The current horizontal position is passed back in, so only the vertical one changes. At
    // scale 2, y 300 scrolls to 150 points.
    const double x = m_scrollView->GetContentView()->GetBounds().origin.x;
    PViewScrollPoint(m_documentView, PPointMake(x, y / GetScale()));
}

bool LScrollView::IsVScrollVisible() const
{
    if (!m_scrollView)
        return false;
    const PScroller* scroller = m_scrollView->GetVerticalScroller();
    if (!scroller || scroller->IsHidden())
        return false;
    const double document = m_documentView ? m_documentView->GetFrame().size.height : 0;
    const PClipView* clip = m_scrollView->GetContentView();
    // A scroller that is not hidden counts only if the document is taller than the clip view: with
    // a clip height of 100, a document of 100 gives false and one of 101 gives true. Without a
    // clip view any document with a height counts.
    return clip ? clip->GetFrame().size.height < document : document > 0;
}

bool LScrollView::IsHScrollVisible() const
{
    if (!m_scrollView)
        return false;
    const PScroller* scroller = m_scrollView->GetHorizontalScroller();
    if (!scroller || scroller->IsHidden())
        return false;
    const double document = m_documentView ? m_documentView->GetFrame().size.width : 0;
    const PClipView* clip = m_scrollView->GetContentView();
    // The same test as for the vertical scroller, made on widths.
    return clip ? clip->GetFrame().size.width < document : document > 0;
}

// The scrollable paint control.

template <class T>
bool LPaintControlScrollableTemplate<T>::Measure(int& width, int& height)
{
    // Runs the paint routine as a measuring pass: the context carries just the view, and the final
    // true tells PaintScrolled to report sizes. PaintScrolled takes height before width, the
    // reverse of this method. The result is true in every case, so callers judge by the sizes.
    LPaintContext context;
    context.view = T::GetView();
    PaintScrolled(context, height, width, true);
    return true;
}

template <class T>
void LPaintControlScrollableTemplate<T>::Init(LWindow& window, int id)
{
    if (!window.GetRootView())
        return;
    // Works only on a scroll view already in the window whose document is a paint control;
    // otherwise nothing is initialised.
    auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(LMacWindow::GetControlHandle(window.GetRootView(), id));
    if (!scroll || !scroll->HasSubView() || !dynamic_cast<LCocoaPaintControlImpl*>(scroll->GetDocumentView()))
        return;
    // Comes first because SetContentSize, further down, needs the window and views that this call
    // stores.
    LScrollView::Init(window, id, 0, 0);
    T::SetInScrollView(true);
    T::UpdateSize();
    T::Init(window, id);
    int width = 0, height = 0;
    Measure(width, height);
    // A measurement of zero in either direction leaves the content size alone.
    if (width > 0 && height > 0)
        SetContentSize(width, height);
}

template <class T>
bool LPaintControlScrollableTemplate<T>::MeasureContent()
{
    // Starts from the last content size, so a paint routine that leaves these values alone keeps
    // it.
    int width = m_contentWidth, height = m_contentHeight;
    Measure(width, height);
    if (width == 0 || height == 0)
        return false;
    SetContentSize(width, height);
    // The new size is applied even without a view; the result only tells the caller whether there
    // is something to update.
    return T::GetView() != nullptr;
}

template <class T>
void LPaintControlScrollableTemplate<T>::Update()
{
    // Measuring precedes the update, so the document already has its new size when it is painted.
    // A content size of zero suppresses the update.
    if (MeasureContent())
        T::Update();
}

template <class T>
void LPaintControlScrollableTemplate<T>::UpdateNow()
{
    if (MeasureContent())
        T::UpdateNow();
}

template <class T>
void LPaintControlScrollableTemplate<T>::MoveScrollViewPixels(int x, int y, int width, int height)
{
    LScrollView::MoveScrollViewPixels(x, y, width, height);
    // The new size is stored before measuring, so a paint routine that lays itself out by the
    // control's size can use it.
    T::SetPixelSize(width, height);
    int measuredWidth = 0, measuredHeight = 0;
    Measure(measuredWidth, measuredHeight);
    if (measuredWidth > 0 && measuredHeight > 0)
        SetContentSize(std::max(measuredWidth, width), std::max(measuredHeight, height));
}

template <class T>
void LPaintControlScrollableTemplate<T>::UpdateScroll()
{
    // Reached from BoundsDidChange on scrolling. The offsets passed on are device pixels.
    T::SetScrollOffsets(GetScrollOffsetX(), GetScrollOffsetY());
    if (PView* view = T::GetPaintView())
        view->SetNeedsDisplay(true);
}

template <class T>
int LPaintControlScrollableTemplate<T>::GetScrollOffsetX() const
{
    if (!m_window || !m_scrollView)
        return 0;
    // The clip view's bounds origin is the scroll position in points: 120 points at scale 2 are an
    // offset of 240.
    return LPaintTruncate(m_scrollView->GetContentView()->GetBounds().origin.x * GetScale());
}

template <class T>
int LPaintControlScrollableTemplate<T>::GetScrollOffsetY() const
{
    if (!m_window || !m_scrollView)
        return 0;
    return LPaintTruncate(m_scrollView->GetContentView()->GetBounds().origin.y * GetScale());
}

template <class T>
int LPaintControlScrollableTemplate<T>::GetWidthPixels() const
{
    // The width left for content once a visible vertical scroller is taken off. The height below
    // depends on the horizontal scroller in the same way.
    return T::GetWidth() - (IsVScrollVisible() ? LScrollerThicknessPixels(GetScale()) : 0);
}

template <class T>
int LPaintControlScrollableTemplate<T>::GetHeightPixels() const
{
    return T::GetHeight() - (IsHScrollVisible() ? LScrollerThicknessPixels(GetScale()) : 0);
}

template <class T>
void LPaintControlScrollableTemplate<T>::SetFocus()
{
    if (!m_window || !m_documentView)
        return;
    // A view that is not in a window cannot take the focus, and the call then does nothing.
    if (PWindow* window = m_documentView->GetWindow()) {
        window->MakeKeyWindow();
        window->MakeFirstResponder(m_documentView);
    }
}

template <class T>
void LPaintControlScrollableTemplate<T>::Paint(LPaintContext& context)
{
    const int thickness = LScrollerThicknessPixels(GetScale());
    int width = LPaintTruncate(context.paintWidth) - (IsVScrollVisible() ? thickness : 0);
    int height = LPaintTruncate(context.paintHeight) - (IsHScrollVisible() ? thickness : 0);
    // Restores the transformation when Paint returns, so the shift below does not carry over to
    // later drawing in the same context.
    LPaintSurfaceCTMRestoreScope scope(context);
    int tx = 0, ty = 0;
    if (m_window && m_scrollView) {
        const PPoint origin = m_scrollView->GetContentView()->GetBounds().origin;
        tx = LPaintTruncate(origin.x * GetScale());
        ty = LPaintTruncate(origin.y * GetScale());
    }
    // Moves the drawing origin to the top left of what shows. PaintScrolled therefore draws in
    // coordinates of the visible area and has to apply the scroll offsets to its content itself.
    PGCTranslateCTM(context.graphicsContext, tx, ty);
    PaintScrolled(context, height, width, false);
}

// The template's bodies are in this source file, so each control type used with it needs an
// instantiation here.
template class LPaintControlScrollableTemplate<LPaintControl>;

// Embedded windows follow their scroll view.

void LMacWindow::UpdateScrollEmbeddedWindow()
{
    // BoundsDidChange has made this test already; it is repeated here for other callers.
    if (!IsEmbedded())
        return;
    // Each direction is handled only if the window scrolls that way.
    if (m_scrollHorizontal)
        EvScrollX(0);
    if (m_scrollVertical)
        EvScrollY(0);
}
