/*
 * Shows one page at a time from a list of items, with a row of centred tabs to choose from. The
 * view holds a reference to each item, and each item points back without one. m_selected is a
 * plain pointer to a listed item, and the items' tab states must agree with it. Insertion,
 * selection, type changes and resizing all end in PlacePage, which attaches, sizes and shows or
 * hides a page. Tab rectangles are computed afresh from the labels for both drawing and hit
 * testing, so the two agree.
 */
#include "platform/controls/PTabView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/drawing/PTextLayout.h"

// ---- PTabViewItem

PTabViewItem::~PTabViewItem()
{
    if (m_view)
        m_view->Release();
}

void PTabViewItem::SetLabel(const char* label)
{
    m_label = label ? label : "";
    if (m_tabView)
        m_tabView->SetNeedsDisplay();
}

void PTabViewItem::SetView(PView* view)
{
    if (view == m_view)
        return;
    // The new page is retained before the old one is released, in case the old one holds the last
    // reference to it.
    if (view)
        view->Retain();
    if (m_view) {
        // The old page is detached only while it is still a child of this tab view; it may have
        // been moved elsewhere.
        if (m_tabView && m_view->GetSuperview() == m_tabView)
            m_view->RemoveFromSuperview();
        m_view->Release();
    }
    m_view = view;
    // Without a tab view the page is only stored; insertion places it later.
    if (m_tabView)
        m_tabView->PlacePage(this);
}

PSize PTabViewItem::SizeOfLabel(PFont* font) const
{
    return PTextMeasureLine(font, m_label.data(), m_label.size());
}

void PTabViewItem::DrawLabel(PGC* gc, PRect rect, PFont* font, bool enabled)
{
    if (m_label.empty())
        return;
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, m_label.data(), m_label.size());
    PTextLayoutSetFont(layout, font);
    const double grey = enabled ? 0 : 0.55;
    PTextLayoutSetForegroundColor(layout, PColor{grey, grey, grey, 1});
    PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::Clipping);
    const PSize size = PTextMeasureLine(font, m_label.data(), m_label.size());
    // The clip is undone by the restore below, so it cannot cut the next tab's label. A label
    // wider than the rectangle gets a negative offset and is cut on both sides.
    PGCSaveGState(gc);
    PGCClipToRect(gc, rect);
    PTextLayoutDraw(layout, gc,
                    PPointMake(rect.origin.x + std::floor((rect.size.width - size.width) * 0.5),
                               rect.origin.y + std::floor((rect.size.height - size.height) * 0.5)));
    PGCRestoreGState(gc);
    PTextLayoutRelease(layout);
}

// ---- PTabView

PTabView::PTabView(PRect frame) : PView(frame) {}

PTabView::~PTabView()
{
    for (PTabViewItem* item : m_items) {
        // An item may outlive the view through another owner, so its back pointer is cleared
        // before the release; SetLabel and SetView would otherwise reach a destroyed view.
        item->m_tabView = nullptr;
        item->Release();
    }
    if (m_font)
        PFontRelease(m_font);
}

PTabViewItem* PTabView::GetTabViewItemAtIndex(long index) const
{
    if (index < 0 || index >= GetNumberOfTabViewItems())
        return nullptr;
    return m_items[static_cast<size_t>(index)];
}

long PTabView::IndexOfTabViewItem(const PTabViewItem* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == item)
            return static_cast<long>(i);
    return -1;
}

void PTabView::InsertTabViewItem(PTabViewItem* item, long index)
{
    // An item belongs to one tab view at a time; it must be removed from its present one before it
    // is inserted again.
    if (!item || item->m_tabView)
        return;
    if (index < 0)
        index = 0;
    if (index > GetNumberOfTabViewItems())
        index = GetNumberOfTabViewItems();
    item->Retain();
    m_items.insert(m_items.begin() + index, item);
    item->m_tabView = this;
    item->SetTabState(PTabStateBackground);
    PlacePage(item);
    // The first item is selected directly, without asking the delegate. PlacePage has just hidden
    // its page, as nothing was selected then, so it runs again to show it.
    if (!m_selected) {
        m_selected = item;
        item->SetTabState(PTabStateSelected);
        PlacePage(item);
    }
    SetNeedsDisplay();
    if (m_delegate)
        m_delegate->TabViewDidChangeNumberOfItems(this);
}

void PTabView::RemoveTabViewItem(PTabViewItem* item)
{
    const long index = IndexOfTabViewItem(item);
    if (index < 0)
        return;
    // Keeps the item alive through the delegate's calls and past the list's own release of it.
    PRef<PTabViewItem> keep;
    keep.Set(item);
    if (item == m_selected) {
        // The following tab takes over, or the one before when the last is removed: of three tabs,
        // removing index 2 selects index 1. The choice is made while the item is still listed, and
        // goes through the delegate as usual.
        PTabViewItem* next = GetTabViewItemAtIndex(index + 1);
        if (!next)
            next = GetTabViewItemAtIndex(index - 1);
        if (next)
            SelectTabViewItem(next);
        // A delegate that refused leaves nothing selected.
        if (m_selected == item)
            m_selected = nullptr;
    }
    m_items.erase(m_items.begin() + index);
    if (PView* page = item->GetView())
        if (page->GetSuperview() == this)
            page->RemoveFromSuperview();
    item->m_tabView = nullptr;
    item->SetTabState(PTabStateBackground);
    item->Release();
    SetNeedsDisplay();
    if (m_delegate)
        m_delegate->TabViewDidChangeNumberOfItems(this);
}

void PTabView::SelectTabViewItem(PTabViewItem* item)
{
    if (!item || item == m_selected || IndexOfTabViewItem(item) < 0)
        return;
    // The delegate may change the view: the item stays alive meanwhile.
    PRef<PTabViewItem> keep;
    keep.Set(item);
    if (m_delegate && !m_delegate->TabViewShouldSelectItem(this, item))
        return;
    if (m_delegate)
        m_delegate->TabViewWillSelectItem(this, item);
    // Checked again because the delegate may have removed the item in the calls above.
    if (IndexOfTabViewItem(item) < 0)
        return;
    PTabViewItem* former = m_selected;
    // Set before either page is placed, as PlacePage decides which to hide by comparing with
    // m_selected. The former item is read after the delegate's calls, so a selection made inside
    // them is accounted for.
    m_selected = item;
    if (former) {
        former->SetTabState(PTabStateBackground);
        PlacePage(former);
    }
    item->SetTabState(PTabStateSelected);
    PlacePage(item);
    SetNeedsDisplay();
    if (m_delegate)
        m_delegate->TabViewDidSelectItem(this, item);
}

void PTabView::SetTabViewType(PTabViewType type)
{
    if (type == m_type)
        return;
    m_type = type;
    for (PTabViewItem* item : m_items)
        PlacePage(item);
    SetNeedsDisplay();
}

PRect PTabView::GetContentRect() const
{
    const PRect b = GetBounds();
    if (m_type == PTabViewTypeNoTabsNoBorder)
        return b;
    // Margins of 8 at the sides, 33 above and 11 below: a 200 x 150 view leaves 184 x 106 for the
    // page.
    return PRectMake(b.origin.x + 8, b.origin.y + 33, std::max(0.0, b.size.width - 16),
                     std::max(0.0, b.size.height - 44));
}

// Either way the caller receives a reference of its own and must release it, as TabWidths and
// DrawRect do.
PFont* PTabView::CreateLabelFont() const
{
    if (m_font)
        return PFontRetain(m_font);
    return PFontCreateSystemFont(m_controlSize == 0 ? PFontGetSystemFontSize() : 11);
}

void PTabView::SetFont(PFont* font)
{
    // Retaining first makes it harmless to set the font already in use. Null returns to the system
    // font.
    if (font)
        PFontRetain(font);
    if (m_font)
        PFontRelease(m_font);
    m_font = font;
    SetNeedsDisplay();
}

std::vector<double> PTabView::TabWidths() const
{
    std::vector<double> widths;
    PFont* font = CreateLabelFont();
    for (PTabViewItem* item : m_items)
        widths.push_back(std::ceil(item->SizeOfLabel(font).width) + 2 * kTabPadding);
    PFontRelease(font);
    return widths;
}

PRect PTabView::GetTabRect(long index) const
{
    if (index < 0 || index >= GetNumberOfTabViewItems())
        return PRect{};
    const std::vector<double> widths = TabWidths();
    double total = 0;
    for (double w : widths)
        total += w;
    const PRect b = GetBounds();
    // The row is centred as a whole, so changing one label shifts the other tabs too; if the tabs
    // are wider than the view, the row starts left of it.
    double x = b.origin.x + std::floor((b.size.width - total) * 0.5);
    for (long i = 0; i < index; ++i)
        x += widths[static_cast<size_t>(i)];
    return PRectMake(x, b.origin.y + kTabTop, widths[static_cast<size_t>(index)], kTabHeight);
}

long PTabView::IndexOfTabAtPoint(PPoint point) const
{
    for (long i = 0; i < GetNumberOfTabViewItems(); ++i) {
        const PRect r = GetTabRect(i);
        // The right and bottom edges are excluded, so a point on the border between two tabs
        // belongs only to the right one.
        if (point.x >= r.origin.x && point.x < r.origin.x + r.size.width && point.y >= r.origin.y &&
            point.y < r.origin.y + r.size.height)
            return i;
    }
    return -1;
}

void PTabView::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Changed(PViewChangeEnabled);
    SetNeedsDisplay();
}

void PTabView::PlacePage(PTabViewItem* item)
{
    PView* page = item ? item->GetView() : nullptr;
    if (!page)
        return;
    // Attaches the page on its first placing; later calls only update its frame and visibility.
    if (page->GetSuperview() != this)
        AddSubview(page);
    page->SetFrame(GetContentRect());
    page->SetHidden(item != m_selected);
}

void PTabView::FrameDidChange()
{
    // The pages are placed after the base class has handled the change, since their frame comes
    // from the new bounds.
    PView::FrameDidChange();
    for (PTabViewItem* item : m_items)
        PlacePage(item);
}

void PTabView::DrawRect(PGC* gc, PRect)
{
    if (m_type == PTabViewTypeNoTabsNoBorder)
        return;
    const PRect b = GetBounds();
    // The box the pages sit in, its top edge through the middle of the
    // tabs.
    const double top = kTabTop + kTabHeight * 0.5;
    const PRect box = PRectMake(b.origin.x + 7.5, b.origin.y + top + 0.5, std::max(0.0, b.size.width - 15),
                                std::max(0.0, b.size.height - top - 11));
    PGCBeginPath(gc);
    PGCAddRoundedRect(gc, box, 4);
    PGCSetFillColor(gc, 0.91, 0.91, 0.91, 1);
    PGCFillPath(gc);
    PGCBeginPath(gc);
    PGCAddRoundedRect(gc, box, 4);
    PGCSetStrokeColor(gc, 0.66, 0.66, 0.66, 1);
    PGCSetLineWidth(gc, 1);
    PGCStrokePath(gc);
    if (m_items.empty())
        return;
    PFont* font = CreateLabelFont();
    for (long i = 0; i < GetNumberOfTabViewItems(); ++i) {
        PTabViewItem* item = m_items[static_cast<size_t>(i)];
        const PRect r = GetTabRect(i);
        const PRect cell = PRectMake(r.origin.x + 0.5, r.origin.y + 0.5, r.size.width - 1, r.size.height - 1);
        // The look follows the item's own state, not m_selected, so whoever changes one must
        // change the other.
        const bool selected = item->GetTabState() == PTabStateSelected;
        const double fill = selected ? (m_enabled ? 0.78 : 0.85) : 0.99;
        PGCSetFillColor(gc, fill, fill, fill, 1);
        PGCFillRect(gc, cell);
        PGCSetStrokeColor(gc, 0.6, 0.6, 0.6, 1);
        PGCStrokeRect(gc, cell);
        item->DrawLabel(gc, r, font, m_enabled);
    }
    PFontRelease(font);
}

void PTabView::MouseDown(PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    // GetTabRect does not look at the type, so a view without tabs must be turned away here or its
    // undrawn tabs would still react.
    if (!mouse || !m_enabled || m_type == PTabViewTypeNoTabsNoBorder)
        return;
    const long index = IndexOfTabAtPoint(ConvertPointFromView(mouse->GetLocationInWindow(), nullptr));
    if (index >= 0)
        SelectTabViewItemAtIndex(index);
}
