#include "mac/dialogs/LEmbeddedWindow.h"

#include <cstring>
#include <new>

#include "mac/windows/LAssociatedKeys.h"
#include "mac/windows/LMacWindowManager.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

PView* LMacWindow::CreateEmbeddedWindow(LWindow& host, bool scrollX, bool scrollY)
{
    PView* hostRoot = host.GetRootView();
    if (m_rootView || !hostRoot)
        return m_rootView;
    LCocoaWindowContentView* content = nullptr;
    if (scrollX || scrollY) {
        auto* scroll = new LCustomCocoaScrollView(PRect{}, -1);
        scroll->SetHasHorizontalScroller(scrollX);
        scroll->SetHasVerticalScroller(scrollY);
        const PSize size = scroll->GetContentSize();
        content = new LCocoaWindowContentView(PRectMake(0, 0, size.width, size.height), this);
        content->SetParentEmbeddedWindow(true);
        scroll->SetSubView(content);
        scroll->GetContentView()->SetCopiesOnScroll(false);
        hostRoot->AddSubview(scroll);
        scroll->Release(); // the host's root view holds it
    } else {
        content = new LCocoaWindowContentView(PRect{}, this);
        content->SetParentEmbeddedWindow(true);
        hostRoot->AddSubview(content);
    }
    m_rootView = content; // our reference
    return content;
}

LEmbeddedWindow::LEmbeddedWindow(bool scrollX, bool scrollY, bool flag)
    : m_scrollX(scrollX), m_scrollY(scrollY), m_flag(flag)
{
    m_scrollHorizontal = scrollX;
    m_scrollVertical = scrollY;
    m_embeddedScrollPart = &m_scrollPart;
}

LEmbeddedWindow::~LEmbeddedWindow() = default;

int LEmbeddedWindow::ScrollerWidthPixels() const
{
    return LScrollerThicknessPixels(GetBackingScaleFactor());
}

void LEmbeddedWindow::EmbeddedWindowInitCommon(LWindow& host)
{
    PView* root = CreateEmbeddedWindow(host, m_scrollX, m_scrollY);
    if (!root)
        return;
    if (Scrolls()) {
        auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(PViewGetEnclosingScrollView(root));
        if (!scroll)
            return;
        m_scrollPart.Init(host, scroll, root);
    }
    PView* hostRoot = host.GetRootView();
    if (auto* embeddedHost = dynamic_cast<LEmbeddedWindow*>(&host))
        if (host.IsEmbedded() && !embeddedHost->IsOpaque())
            m_opaque = false;
    if (hostRoot && hostRoot->HasAssociatedValue(kPaintBackgroundKey))
        m_opaque = false;
    PWindow* window = hostRoot ? hostRoot->GetWindow() : nullptr;
    m_platformWindow = window;
    if (!window)
        return;
    auto* manager = dynamic_cast<LMacWindowManager*>(window->GetDelegate());
    if (!manager)
        return;
    m_manager = manager;
    manager->AddEmbeddedWindow(this);
    root->SetAssociatedPointer(kAssociatedLWindowKey, this);
    SetParent(&host);
    m_host = &host;
    if (*window->GetTitle()) {
        const char* title = window->GetTitle();
        const size_t size = std::strlen(title) + 1;
        char* copy = new (std::nothrow) char[size];
        if (copy) {
            std::memcpy(copy, title, size);
            delete[] m_caption;
            m_caption = copy;
        }
    }
    SetCharacterCell(manager->GetCharWidthPixels(), manager->GetCharHeightPixels(), manager->GetCharWidthPoints(),
                     manager->GetCharHeightPoints());
    PostCommand(kCmWindowReady);
}

void LEmbeddedWindow::Init(LWindow& host, int w, int h)
{
    EmbeddedWindowInitCommon(host);
    MovePixels(0, 0, w, h);
    InitDialog();
    m_initialised = true;
    MovePixels(0, 0, w, h);
    EnableControls();
}

void LEmbeddedWindow::Init(LWindow& host, const LDialogGenData& gen)
{
    m_lxaGenerated = true;
    EmbeddedWindowInitCommon(host);
    gen.CreateControlsEmbeddedWindow(*this);
    int mw = 0, mh = 0;
    if (m_rootTable.HasRows()) {
        // The widest form decides the window's size.
        m_rootTable.Measure();
        m_rootTable.MeasureMinHeightForWidth(m_rootTable.attributes.minWidth);
        mw = m_rootTable.attributes.minWidth;
        mh = m_rootTable.attributes.minHeight;
    }
    const float s = float(GetBackingScaleFactor());
    const int gw = int(gen.GetWidth() * s), gh = int(gen.GetHeight() * s);
    const int width = mw > gw ? mw : gw;
    const int needed = mh + GetBottomLayoutInset();
    const int height = needed > gh ? needed : gh;
    if (Scrolls())
        SetContentSize(width, height);
    MovePixels(0, 0, width, height);
    InitDialog();
    m_initialised = true;
    MovePixels(0, 0, width, height);
    EnableControls();
}

void LEmbeddedWindow::MovePixels(int x, int y, int w, int h)
{
    if (!m_host || !m_rootView)
        return;
    const int sw = ScrollerWidthPixels();
    bool lessV = false, lessH = false;
    if (Scrolls()) {
        m_scrollPart.MoveScrollViewPixels(x, y, w, h);
        if (m_scrollY && m_scrollPart.IsVScrollVisible()) {
            w -= sw;
            lessV = true;
        }
        if (m_scrollX && m_scrollPart.IsHScrollVisible()) {
            h -= sw;
            lessH = true;
        }
    } else {
        // The raw placement of a view: a panel is no real window, so no
        // toolbar correction.
        const double s = GetBackingScaleFactor();
        m_rootView->SetFrame(PRectMake(x / s, y / s, w / s, h / s));
    }
    if (!m_initialised)
        return;
    LayoutControls(0, 0, w, h);
    if (Scrolls()) {
        bool changed = false;
        const bool v = m_scrollY && m_scrollPart.IsVScrollVisible();
        const bool hz = m_scrollX && m_scrollPart.IsHScrollVisible();
        if (v != lessV) {
            w += v ? -sw : sw;
            changed = true;
        }
        if (hz != lessH) {
            h += hz ? -sw : sw;
            changed = true;
        }
        if (changed)
            LayoutControls(0, 0, w, h);
    }
    // Subviews placed wholly outside the panel are redrawn when they come
    // back into it.
    if (!m_rootView)
        return;
    const PRect bounds = m_rootView->GetBounds();
    for (PView* child : m_rootView->GetSubviews()) {
        const PRect f = child->GetFrame();
        const bool outside = f.origin.x >= bounds.size.width || f.origin.y >= bounds.size.height ||
                             f.origin.x + f.size.width <= 0 || f.origin.y + f.size.height <= 0;
        if (outside)
            LMacInvalidateHierarchy(child);
    }
}

void LEmbeddedWindow::SetContentSize(int w, int h)
{
    if (w == 0 || h == 0) {
        if (LWindow* parent = m_rootView ? static_cast<LWindow*>(m_rootView->GetAssociatedPointer(
                                                kAssociatedParentLWindowKey))
                                          : nullptr) {
            int pw = 0, ph = 0;
            parent->GetClientSize(pw, ph);
            if (w == 0)
                w = pw;
            if (h == 0)
                h = ph;
        }
    }
    if (Scrolls()) {
        m_scrollPart.SetContentSize(w, h);
        return;
    }
    if (!m_rootView)
        return;
    const double s = GetBackingScaleFactor();
    m_rootView->SetFrameSize(PSizeMake(w / s, h / s));
    m_rootView->SetNeedsDisplay(true);
}

void LEmbeddedWindow::GetContentSize(int& w, int& h) const
{
    if (Scrolls()) {
        w = m_scrollPart.GetContentWidth();
        h = m_scrollPart.GetContentHeight();
        return;
    }
    GetClientSize(w, h);
}

int LEmbeddedWindow::GetClientAreaWidth() const
{
    int w, h;
    if (Scrolls())
        m_scrollPart.GetViewSize(w, h);
    else
        GetClientSize(w, h);
    return w;
}

int LEmbeddedWindow::GetClientAreaHeight() const
{
    int w, h;
    if (Scrolls())
        m_scrollPart.GetViewSize(w, h);
    else
        GetClientSize(w, h);
    return h;
}

void LEmbeddedWindow::RelayoutWindow()
{
    if (!m_host || !m_initialised || !m_rootView)
        return;
    int w, h;
    if (Scrolls()) {
        w = m_scrollPart.GetPageWidthPixels();
        h = m_scrollPart.GetPageHeightPixels();
    } else {
        const double hostScale = GetBackingScaleFactor(m_host->GetRootView());
        const PRect bounds = m_rootView->GetBounds();
        w = int(double(int(bounds.size.width)) * hostScale);
        h = int(double(int(bounds.size.height)) * hostScale);
    }
    if (w > 0 || h > 0)
        LayoutControls(0, 0, w, h);
}

void LEmbeddedWindow::SetScrollPositionY(int y)
{
    if (m_scrollPart.HasViews())
        m_scrollPart.ScrollVerticallyToPixels(y);
}

void LEmbeddedWindow::LayoutControls(int x, int y, int w, int h)
{
    if (!m_rootTable.HasRows())
        return;
    int vw = 0, vh = 0;
    if (m_scrollPart.HasViews())
        m_scrollPart.GetViewSize(vw, vh);
    else
        GetClientSize(vw, vh);
    m_rootTable.Layout(*this, x, y, w, h);
    // What the layout took: the area, or the root's minimum where larger.
    const int minW = m_rootTable.attributes.minWidth, minH = m_rootTable.attributes.minHeight;
    const int tw = w > minW ? w : minW, th = h > minH ? h : minH;
    const int needW = tw + vw - w, needH = th + vh - h;
    const int sw = ScrollerWidthPixels();
    int lw = vw, lh = vh;
    const bool taller = needH > vh, wider = needW > vw;
    if (taller && wider) {
        lw = vw - sw;
        lh = vh - sw;
    } else if (taller) {
        lw = vw - sw;
    } else if (wider) {
        lh = vh - sw;
    }
    if (taller || wider)
        m_rootTable.Layout(*this, x, y, lw, lh);
    const int cw = lw > needW ? lw : needW, chh = lh > needH ? lh : needH;
    int currentW, currentH;
    if (Scrolls()) {
        currentW = m_scrollPart.GetContentWidth();
        currentH = m_scrollPart.GetContentHeight();
    } else {
        GetClientSize(currentW, currentH);
    }
    if (cw != currentW || chh != currentH)
        SetContentSize(cw, chh);
}

void LEmbeddedWindow::EnableWindow(bool enable)
{
    PView* view = Scrolls() ? m_scrollPart.GetScrollView() : m_rootView;
    if (view && view->RespondsToEnabled())
        view->SetEnabled(enable);
}

void LEmbeddedWindow::CmHelp()
{
    PostParentCommand(kCmHelp);
}

void LEmbeddedWindow::Destroy()
{
    m_closing = true;
    DestroyDialog();
    if (m_rootView)
        PNotificationCenter::GetDefault().Post(kLMacWindowDestroyNotification, m_rootView);
    // No paint control may outlive the views it paints in.
    DestroyPaintControls(m_rootView);
    PRef<PView> hold;
    hold.Set(m_rootView);
    if (m_rootView)
        m_rootView->RemoveFromSuperview();
    DeleteSafeList();
    if (m_manager)
        m_manager->RemoveEmbeddedWindow(this);
    SetParent(nullptr);
    m_host = nullptr;
    if (Scrolls()) {
        if (PView* scroll = m_scrollPart.GetScrollView())
            scroll->RemoveFromSuperview();
        m_scrollPart.Forget();
    }
    if (m_rootView) {
        if (GetThisProperty(m_rootView) == this)
            m_rootView->RemoveAssociatedValue(kAssociatedLWindowKey);
        if (auto* base = dynamic_cast<LCocoaViewBase*>(m_rootView))
            if (base->GetLlibWindow() == this)
                base->SetLlibWindow(nullptr);
        m_rootView->Release();
    }
    m_rootView = nullptr;
    m_platformWindow = nullptr;
    m_manager = nullptr;
    m_initialised = false;
    m_closing = false;
}
