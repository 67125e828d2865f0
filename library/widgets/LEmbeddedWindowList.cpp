#include "library/widgets/LEmbeddedWindowList.h"

#include <cfloat>
#include <cmath>

#include "mac/drawing/LDrawTextFormat.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LScrollView.h"
#include "platform/controls/PButton.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PView.h"

namespace {

// The messages after which the list's panels may have changed height.
bool LPanelListRelayoutMessage(int msg)
{
    return msg == 100 || msg == 101 || msg == 102 || (msg >= 110 && msg <= 113);
}

} // namespace

// ---- LEmbeddedWindowList

LEmbeddedWindowList::LEmbeddedWindowList(bool scrollX, bool scrollY, bool flag, bool singleOpen)
    : LEmbeddedWindow(scrollX, scrollY, flag), m_singleOpen(singleOpen ? 1 : 0)
{
}

LEmbeddedWindowList::~LEmbeddedWindowList()
{
    while (LEmbeddedWindowTitled* panel = m_first) {
        m_first = panel->GetNextPanel();
        delete panel;
    }
}

bool LEmbeddedWindowList::AddPanel(LEmbeddedWindowTitled* panel, bool atEnd)
{
    if (!panel)
        return true;
    panel->SetNextPanel(nullptr);
    if (!atEnd || !m_first) {
        panel->SetNextPanel(m_first);
        m_first = panel;
    } else {
        LEmbeddedWindowTitled* last = m_first;
        while (last->GetNextPanel())
            last = last->GetNextPanel();
        last->SetNextPanel(panel);
    }
    panel->Init(*this, GetClientAreaWidth(), panel->GetHeightInList());
    ResetContentSize();
    RelayoutWindow();
    return true;
}

LEmbeddedWindowTitled* LEmbeddedWindowList::GetPanelAtIndex(int index) const
{
    if (index < 0)
        return nullptr;
    LEmbeddedWindowTitled* panel = m_first;
    for (int i = 0; panel && i < index; ++i)
        panel = panel->GetNextPanel();
    return panel;
}

int LEmbeddedWindowList::GetPanelIndexFromTitleBarId(int id) const
{
    int index = 0;
    for (LEmbeddedWindowTitled* panel = m_first; panel; panel = panel->GetNextPanel(), ++index)
        if (panel->GetTitleBarId() == id)
            return index;
    return -1;
}

int LEmbeddedWindowList::GetPanelCount() const
{
    int count = 0;
    for (LEmbeddedWindowTitled* panel = m_first; panel; panel = panel->GetNextPanel())
        ++count;
    return count;
}

void LEmbeddedWindowList::SetActivePanelByTitleBarId(int id, bool collapse)
{
    if (m_singleOpen) {
        LEmbeddedWindowTitled* open = m_first;
        while (open && open->IsCollapsed())
            open = open->GetNextPanel();
        if (open && open->GetTitleBarId() == id)
            return;
    }
    for (LEmbeddedWindowTitled* panel = m_first; panel; panel = panel->GetNextPanel()) {
        if (panel->GetTitleBarId() == id) {
            panel->SetCollapsed(collapse);
            panel->ShowControls(!collapse);
            if (m_singleOpen) {
                panel->GetTitleBar().SetActive(true);
                panel->GetTitleBar().Update();
                panel->EnableCollapse(false);
            }
        } else if (m_singleOpen) {
            panel->SetCollapsed(true);
            panel->ShowControls(false);
            panel->GetTitleBar().SetActive(false);
            panel->GetTitleBar().Update();
            panel->EnableCollapse(true);
        }
    }
    ResetContentSize();
    RelayoutWindow();
}

void LEmbeddedWindowList::ShowPanels(bool show)
{
    for (LEmbeddedWindowTitled* panel = m_first; panel; panel = panel->GetNextPanel())
        panel->ShowControls(show);
}

void LEmbeddedWindowList::SwapWithNext(LEmbeddedWindowTitled* previous, LEmbeddedWindowTitled* panel)
{
    LEmbeddedWindowTitled* next = panel->GetNextPanel();
    if (!next)
        return;
    panel->SetNextPanel(next->GetNextPanel());
    next->SetNextPanel(panel);
    if (previous)
        previous->SetNextPanel(next);
    else
        m_first = next;
}

void LEmbeddedWindowList::MovePanelUp(unsigned long index)
{
    if (index == 0)
        return;
    LEmbeddedWindowTitled* previous = nullptr;
    LEmbeddedWindowTitled* panel = m_first;
    for (unsigned long i = 0; panel && i + 1 < index; ++i) {
        previous = panel;
        panel = panel->GetNextPanel();
    }
    if (panel && panel->GetNextPanel())
        SwapWithNext(previous, panel);
}

void LEmbeddedWindowList::MovePanelDown(unsigned long index)
{
    LEmbeddedWindowTitled* previous = nullptr;
    LEmbeddedWindowTitled* panel = m_first;
    for (unsigned long i = 0; panel && i < index; ++i) {
        previous = panel;
        panel = panel->GetNextPanel();
    }
    if (panel)
        SwapWithNext(previous, panel);
}

bool LEmbeddedWindowList::SetPanelVisible(int index, bool visible)
{
    LEmbeddedWindowTitled* panel = GetPanelAtIndex(index);
    if (!panel)
        return false;
    panel->SetVisibleInList(visible);
    panel->ShowWindow(visible);
    ResetContentSize();
    RelayoutWindow();
    return true;
}

int LEmbeddedWindowList::VisibleHeightBefore(int index) const
{
    int height = 0, i = 0;
    for (LEmbeddedWindowTitled* panel = m_first; panel && (index < 0 || i < index);
         panel = panel->GetNextPanel(), ++i)
        if (panel->IsVisibleInList())
            height += panel->GetHeightInList();
    return height;
}

void LEmbeddedWindowList::ScrollToShowPanel(int index)
{
    LEmbeddedWindowTitled* panel = GetPanelAtIndex(index);
    if (!panel)
        return;
    const int top = VisibleHeightBefore(index);
    const int height = panel->GetHeightInList();
    int current = 0;
    if (auto* scroll = dynamic_cast<LCustomCocoaScrollView*>(m_scrollPart.GetScrollView()))
        if (PView* clip = scroll->GetContentView())
            current = int(clip->GetBounds().origin.y * GetBackingScaleFactor());
    if (top < current || top + height > current + GetClientAreaHeight())
        SetScrollPositionY(top);
}

void LEmbeddedWindowList::ResetContentSize()
{
    SetContentSize(GetClientAreaWidth(), VisibleHeightBefore(-1));
}

void LEmbeddedWindowList::InitDialog()
{
    HandleInterWinMessage(*this, 100);
    HandleInterWinMessage(*this, 102);
}

void LEmbeddedWindowList::DestroyDialog()
{
    for (LEmbeddedWindowTitled* panel = m_first; panel; panel = panel->GetNextPanel())
        panel->Destroy();
    InterWinMessageHandlerDestroy();
}

void LEmbeddedWindowList::LayoutControls(int x, int y, int w, int)
{
    for (LEmbeddedWindowTitled* panel = m_first; panel; panel = panel->GetNextPanel()) {
        if (!panel->IsVisibleInList())
            continue;
        const int height = panel->GetHeightInList();
        panel->MovePixels(x, y, w, height);
        y += height;
    }
}

void LEmbeddedWindowList::EvInterWinMessage(int msg, long a, long b)
{
    SendInterWinMessage(GetParentHandle(m_rootView), msg, a, b);
    if (!LPanelListRelayoutMessage(msg))
        return;
    ResetContentSize();
    RelayoutWindow();
    RedrawWindow();
}

// ---- LEmbeddedWindowTitledContainerTitleBar

LEmbeddedWindowTitledContainerTitleBar::LEmbeddedWindowTitledContainerTitleBar(const char* caption, bool bold)
    : m_bold(bold)
{
    LMacCopyLimited(m_caption, sizeof m_caption, caption);
}

LEmbeddedWindowTitledContainerTitleBar::~LEmbeddedWindowTitledContainerTitleBar()
{
    DestroyPaintControl();
}

void LEmbeddedWindowTitledContainerTitleBar::Init(LWindow& window, int id)
{
    LPaintControl::Init(window, id);
    m_captionFont.CreateFromDialog(window.GetRootView(), 1, m_bold, false);
}

void LEmbeddedWindowTitledContainerTitleBar::Paint(LPaintContext& context)
{
    const int w = GetWidth(), h = GetHeight();
    const PColor c = PColorControlBackground();
    const auto lighter = [](double v) {
        const double scaled = 1.3 * v * 255;
        return uint16_t(int(scaled > 255 ? 255 : scaled) << 8);
    };
    const auto darker = [](double v) { return uint16_t(int(0.8 * v * 255) << 8); };
    _FillRectGradient(context, LGuiColorAlpha{lighter(c.red), lighter(c.green), lighter(c.blue), 255},
                      LGuiColorAlpha{darker(c.red), darker(c.green), darker(c.blue), 255}, true, 0, 0, w, h);
    if (m_caption[0]) {
        LFontRestoreScope restore(context);
        context.font = m_captionFont;
        _DrawText(context, m_caption, 8.0f, float((h - 15) / 2), FLT_MAX, FLT_MAX, kAlignmentXLeft, kAlignmentYTop,
                  kTextWrappingNone, kTextTrimmingNone, true);
    }
    if (PGC* gc = context.graphicsContext) {
        const PColor frame = PColorWindowFrame();
        PGCSetStrokeColor(gc, (LGuiColorChannelOrZero(frame.red) >> 8) / 255.0,
                          (LGuiColorChannelOrZero(frame.green) >> 8) / 255.0,
                          (LGuiColorChannelOrZero(frame.blue) >> 8) / 255.0, 1);
        PGCSetLineWidth(gc, 1);
        PGCStrokeRect(gc, PRectMake(0.5, 0.5, w - 1, h - 1));
    }
}

// ---- LEmbeddedWindowTitledContainer

LEmbeddedWindowTitledContainer::LEmbeddedWindowTitledContainer(const char* title, bool singleOpen, bool boldTitle,
                                                               bool scrollY, bool flag)
    : LEmbeddedWindow(false, false, flag), m_list(false, scrollY, false, singleOpen), m_captionBar(title, boldTitle)
{
    LMacCopyLimited(m_title, sizeof m_title, title);
}

LEmbeddedWindowTitledContainer::~LEmbeddedWindowTitledContainer() = default;

void LEmbeddedWindowTitledContainer::InitDialog()
{
    HandleInterWinMessage(*this, 100);
    HandleInterWinMessage(*this, 102);
    int w = 0, h = 0;
    GetClientSize(w, h);
    m_list.Init(*this, w, h);
    if (HasCaption()) {
        AddViewSurface(kCaptionBarId, LPaintControlFlags{});
        m_captionBar.Init(*this, kCaptionBarId);
    }
}

void LEmbeddedWindowTitledContainer::LayoutControls(int x, int y, int w, int h)
{
    if (HasCaption()) {
        if (m_captionBarHeight < 0)
            m_captionBarHeight = int(std::floor(1.23 * GetCharHeightPixels() + 0.5)) + 8;
        MoveControlPixels(kCaptionBarId, x, y, w, m_captionBarHeight);
        y += m_captionBarHeight;
        h -= m_captionBarHeight;
    }
    m_list.MovePixels(x, y, w, h);
    m_list.ResetContentSize();
    m_list.RelayoutWindow();
}

void LEmbeddedWindowTitledContainer::EvInterWinMessage(int msg, long a, long b)
{
    SendInterWinMessage(GetParentHandle(m_rootView), msg, a, b);
}

void LEmbeddedWindowTitledContainer::DestroyDialog()
{
    m_list.Destroy();
    InterWinMessageHandlerDestroy();
}
