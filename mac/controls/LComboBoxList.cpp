#include "mac/controls/LComboBoxList.h"

#include <cmath>
#include <cstring>

#include "mac/controls/LComboBox.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/drawing/PTextLayout.h"

namespace {

// The border around the rows.
constexpr double kLListInset = 1;

} // namespace

// ---- LCocoaComboBoxListView

LCocoaComboBoxListView::LCocoaComboBoxListView(PRect frame, LCocoaComboBoxImpl* box)
    : PView(frame), m_box(box), m_font(PFontCreateLabelFont(PFontGetSystemFontSize()))
{
    m_rowHeight = std::ceil(PFontGetLineHeight(m_font)) + 4;
    if (!(m_rowHeight > 4))
        m_rowHeight = 18;
    // The list is never key: it follows the pointer all the same.
    auto* area = new PTrackingArea(PRect{}, PTrackingMouseMoved | PTrackingActiveAlways | PTrackingInVisibleRect, this);
    AddTrackingArea(area);
    area->Release();
}

LCocoaComboBoxListView::~LCocoaComboBoxListView()
{
    PFontRelease(m_font);
}

int LCocoaComboBoxListView::GetRowCount() const
{
    LCocoaComboBoxManager* manager = m_box ? m_box->GetManager() : nullptr;
    return manager ? manager->NumberOfItemsInComboBox() : 0;
}

namespace {

int LListVisibleRows(const LCocoaComboBoxListView* view)
{
    const int rows = int((view->GetBounds().size.height - 2 * kLListInset) / view->GetRowHeight());
    return rows > 0 ? rows : 1;
}

bool LListIsSeparator(LCocoaComboBoxImpl* box, int row)
{
    LCocoaComboBoxManager* manager = box ? box->GetManager() : nullptr;
    return manager && manager->IsSeparatorRow(row);
}

} // namespace

void LCocoaComboBoxListView::SetTopRow(int row)
{
    const int last = GetRowCount() - LListVisibleRows(this);
    if (row > last)
        row = last;
    if (row < 0)
        row = 0;
    if (row != m_topRow) {
        m_topRow = row;
        SetNeedsDisplay();
    }
}

void LCocoaComboBoxListView::SetHighlightedRow(int row)
{
    if (row < -1 || row >= GetRowCount() || (row >= 0 && LListIsSeparator(m_box, row)))
        row = -1;
    if (row != m_highlighted) {
        m_highlighted = row;
        SetNeedsDisplay();
    }
    if (row < 0)
        return;
    // The highlighted row stays in sight.
    const int visible = LListVisibleRows(this);
    if (row < m_topRow)
        SetTopRow(row);
    else if (row >= m_topRow + visible)
        SetTopRow(row - visible + 1);
}

void LCocoaComboBoxListView::MoveHighlight(int direction)
{
    const int count = GetRowCount();
    if (count == 0 || direction == 0)
        return;
    int row = m_highlighted >= 0 ? m_highlighted : (direction > 0 ? -1 : count);
    for (row += direction; row >= 0 && row < count; row += direction)
        if (!LListIsSeparator(m_box, row)) {
            SetHighlightedRow(row);
            return;
        }
}

int LCocoaComboBoxListView::RowAtPoint(PPoint point) const
{
    const PRect b = GetBounds();
    if (point.x < b.origin.x || point.x >= b.origin.x + b.size.width)
        return -1;
    const double y = point.y - b.origin.y - kLListInset;
    if (y < 0 || y >= LListVisibleRows(this) * m_rowHeight)
        return -1;
    const int row = m_topRow + int(y / m_rowHeight);
    return row < GetRowCount() ? row : -1;
}

void LCocoaComboBoxListView::Reload()
{
    SetTopRow(m_topRow);
    if (m_highlighted >= GetRowCount() || (m_highlighted >= 0 && LListIsSeparator(m_box, m_highlighted)))
        m_highlighted = -1;
    SetNeedsDisplay();
}

int LCocoaComboBoxListView::RowOfEvent(PEvent* event) const
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse)
        return -1;
    return RowAtPoint(ConvertPointFromView(mouse->GetLocationInWindow(), nullptr));
}

void LCocoaComboBoxListView::MouseDown(PEvent* event)
{
    m_tracking = true;
    SetHighlightedRow(RowOfEvent(event));
}

void LCocoaComboBoxListView::MouseDragged(PEvent* event)
{
    if (m_tracking)
        SetHighlightedRow(RowOfEvent(event));
}

void LCocoaComboBoxListView::MouseUp(PEvent* event)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    const int row = RowOfEvent(event);
    if (row < 0 || LListIsSeparator(m_box, row) || !m_box)
        return;
    // The pick's command may close the box's window: both stay until the
    // list is gone.
    PRef<PView> holdBox;
    holdBox.Set(m_box);
    PRef<PView> holdSelf;
    holdSelf.Set(this);
    PRef<PWindow> holdWindow;
    holdWindow.Set(GetWindow());
    LCocoaComboBoxImpl* box = m_box;
    box->GetCell()->TableViewSelectionDidChange(box, row);
    box->DismissList();
}

void LCocoaComboBoxListView::MouseMoved(PEvent* event)
{
    const int row = RowOfEvent(event);
    if (row >= 0 && !LListIsSeparator(m_box, row))
        SetHighlightedRow(row);
}

void LCocoaComboBoxListView::ScrollWheel(PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse)
        return;
    double dy = mouse->GetScrollingDeltaY();
    if (mouse->HasPreciseScrollingDeltas())
        dy /= m_rowHeight;
    const int lines = dy > 0 ? int(std::ceil(dy)) : int(std::floor(dy));
    SetTopRow(m_topRow - lines);
}

void LCocoaComboBoxListView::DrawRect(PGC* gc, PRect)
{
    const PRect b = GetBounds();
    PGCSetFillColor(gc, 1, 1, 1, 1);
    PGCFillRect(gc, b);
    LCocoaComboBoxManager* manager = m_box ? m_box->GetManager() : nullptr;
    const int count = GetRowCount();
    const int visible = LListVisibleRows(this);
    const double width = b.size.width - 2 * kLListInset;
    for (int row = m_topRow; manager && row < count && row < m_topRow + visible; ++row) {
        const PRect r = PRectMake(b.origin.x + kLListInset, b.origin.y + kLListInset + (row - m_topRow) * m_rowHeight,
                                  width, m_rowHeight);
        if (manager->IsSeparatorRow(row)) {
            PGCSetStrokeColor(gc, 0.8, 0.8, 0.8, 1);
            PGCSetLineWidth(gc, 1);
            PGCBeginPath(gc);
            const double y = std::floor(r.origin.y + r.size.height * 0.5) + 0.5;
            PGCMoveToPoint(gc, r.origin.x + 4, y);
            PGCAddLineToPoint(gc, r.origin.x + r.size.width - 4, y);
            PGCStrokePath(gc);
            continue;
        }
        const bool highlighted = row == m_highlighted;
        if (highlighted) {
            PGCSetFillColor(gc, 0.22, 0.46, 0.84, 1);
            PGCFillRect(gc, r);
        }
        const char* text = manager->ComboBoxObjectValueForItemAtIndex(row);
        const uint64_t length = std::strlen(text);
        if (!length)
            continue;
        const PSize size = PTextMeasureLine(m_font, text, length);
        PTextLayout* layout = PTextLayoutCreate();
        PTextLayoutSetText(layout, text, length);
        PTextLayoutSetFont(layout, m_font);
        PTextLayoutSetForegroundColor(layout, highlighted ? PColor{1, 1, 1, 1} : PColor{0, 0, 0, 1});
        PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::Clipping);
        PGCSaveGState(gc);
        PGCClipToRect(gc, r);
        PTextLayoutDraw(layout, gc, PPointMake(r.origin.x + 5, r.origin.y + (r.size.height - size.height) * 0.5));
        PGCRestoreGState(gc);
        PTextLayoutRelease(layout);
    }
    PGCSetStrokeColor(gc, 0.6, 0.6, 0.6, 1);
    PGCSetLineWidth(gc, 1);
    PGCStrokeRect(gc, PRectMake(b.origin.x + 0.5, b.origin.y + 0.5, b.size.width - 1, b.size.height - 1));
}

// ---- LCocoaComboBoxListWindow

LCocoaComboBoxListWindow::LCocoaComboBoxListWindow(LCocoaComboBoxImpl* box)
    : PWindow(PRectMake(0, 0, 10, 10), PWindowStyleBorderless, true), m_box(box)
{
    SetHasShadow(true);
    m_view = new LCocoaComboBoxListView(PRectMake(0, 0, 10, 10), box);
    SetContentView(m_view);
}

LCocoaComboBoxListWindow::~LCocoaComboBoxListWindow()
{
    Stop();
    if (m_view) {
        m_view->Detach();
        m_view->Release();
    }
}

bool LCocoaComboBoxListWindow::ShowAtBox()
{
    PWindow* parent = m_box ? m_box->GetWindow() : nullptr;
    if (!parent || m_stopped)
        return false;
    const PRect boxScreen = parent->ConvertRectToScreen(m_box->ConvertRectToView(m_box->GetBounds(), nullptr));
    int rows = m_view->GetRowCount();
    if (rows > kLComboBoxListVisibleRows)
        rows = kLComboBoxListVisibleRows;
    if (rows < 1)
        rows = 1;
    const double height = rows * m_view->GetRowHeight() + 2;
    PRect frame = PRectMake(boxScreen.origin.x, boxScreen.origin.y - height, boxScreen.size.width, height);
    // Above the box when the screen has no room below it.
    if (PScreen* screen = parent->GetScreen()) {
        const PRect visible = screen->GetVisibleFrame();
        if (frame.origin.y < visible.origin.y && boxScreen.origin.y + boxScreen.size.height + height <=
                                                     visible.origin.y + visible.size.height)
            frame.origin.y = boxScreen.origin.y + boxScreen.size.height;
    }
    SetFrame(frame, false);
    m_view->SetFrame(PRectMake(0, 0, frame.size.width, frame.size.height));

    // The row of the box's entry, else of its text, shows highlighted.
    LCocoaComboBoxManager* manager = m_box->GetManager();
    int row = m_box->GetIndexOfSelectedItem();
    if (row < 0 && manager)
        row = manager->GetItemWithText(m_box->GetText());
    m_view->SetHighlightedRow(row);

    parent->AddChildWindow(this);
    SetLevel(PWindowLevelPopUpMenu);
    OrderFront();

    const uint64_t presses = PEventMaskOf(PEventType::LeftMouseDown) | PEventMaskOf(PEventType::RightMouseDown) |
                             PEventMaskOf(PEventType::OtherMouseDown);
    PRunLoop& loop = PRunLoopGetMain();
    m_localMonitor = loop.AddEventMonitor(presses, &m_pressMonitor);
    if (m_localMonitor) {
        loop.Retain();
        m_monitorLoop = &loop;
        // The list takes clicks while its box's window is modal.
        if (auto* base = dynamic_cast<PRunLoopBase*>(&loop))
            base->AddModalExemptWindow(this);
    }
    m_globalMonitor = PApplication::Get().AddGlobalEventMonitor(presses, &m_pressMonitor);
    m_observedParent = parent;
    PNotificationCenter& centre = PNotificationCenter::GetDefault();
    m_observers[0] = centre.AddObserver(PWindowDidResignKeyNotification, parent, &ParentNotified, this);
    m_observers[1] = centre.AddObserver(PWindowWillCloseNotification, parent, &ParentNotified, this);
    return true;
}

void LCocoaComboBoxListWindow::Stop()
{
    m_stopped = true;
    for (uint64_t& token : m_observers) {
        if (token)
            PNotificationCenter::GetDefault().RemoveObserver(token);
        token = 0;
    }
    m_observedParent = nullptr;
    if (m_globalMonitor) {
        PApplication::Get().RemoveGlobalEventMonitor(m_globalMonitor);
        m_globalMonitor->Release();
        m_globalMonitor = nullptr;
    }
    if (m_localMonitor) {
        if (auto* base = dynamic_cast<PRunLoopBase*>(m_monitorLoop))
            base->RemoveModalExemptWindow(this);
        m_monitorLoop->RemoveEventMonitor(m_localMonitor);
        m_localMonitor->Release();
        m_localMonitor = nullptr;
        m_monitorLoop->Release();
        m_monitorLoop = nullptr;
    }
}

void LCocoaComboBoxListWindow::Dismiss()
{
    PRef<PWindow> hold;
    hold.Set(this);
    Stop();
    m_box = nullptr;
    if (m_view)
        m_view->Detach();
    Close();
}

void LCocoaComboBoxListWindow::ParentNotified(void* context, const char*, PObject*)
{
    auto* list = static_cast<LCocoaComboBoxListWindow*>(context);
    PRef<PWindow> hold;
    hold.Set(list);
    if (LCocoaComboBoxImpl* box = list->m_box)
        box->DismissList();
    else
        list->Dismiss();
}

PEvent* LCocoaComboBoxListWindow::PressMonitor::HandleEvent(PEvent* event)
{
    LCocoaComboBoxListWindow* list = m_owner;
    if (!event || event->GetWindow() == list)
        return event;
    PRef<PWindow> hold;
    hold.Set(list);
    LCocoaComboBoxImpl* box = list->m_box;
    // A press on the box's own arrow only closes the list: it must not
    // open it again.
    bool onArrow = false;
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (box && mouse && event->GetWindow() && event->GetWindow() == box->GetWindow()) {
        const PPoint p = box->ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
        const PRect b = box->GetBounds();
        onArrow = p.x > b.origin.x + b.size.width - kLComboBoxArrowWidth && p.x <= b.origin.x + b.size.width &&
                  p.y >= b.origin.y && p.y <= b.origin.y + b.size.height;
    }
    if (box)
        box->DismissList();
    else
        list->Dismiss();
    return onArrow ? nullptr : event;
}
