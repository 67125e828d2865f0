/*
 * Draws a window's toolbar as a band of custom views and turns clicks on them into commands for
 * that window. The toolbar object reads the rows given to SetItems; CreateItems then attaches the
 * platform toolbar and fills m_native, the ordered list that layout, lookup, hiding and selection
 * all work on. A null entry in that list is a flexible space. Each item tracks the mouse itself
 * and reports a finished click to HandleItemClick, which picks the command. SetItems has to come
 * before CreateItems, and ResetItems before building again from changed rows.
 */
#include "mac/menus/LCocoaToolbar.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "platform/drawing/PFont.h"
#include "platform/controls/PButton.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PWindow.h"

namespace {

// 2 * 3 + 42 + 14 = 62 points. LayoutItems puts the items at the top padding, so a change to an
// item height has to reach this sum too.
constexpr double kLToolbarBandHeight = 2 * kLToolbarBandPadding + kLToolbarButtonHeight + kLToolbarLabelHeight;

PFont* LCocoaToolbarLabelFont()
{
    // Created on the first call and shared by all items; measuring and drawing must use the same
    // font or labels would no longer be centred.
    static PFont* font = PFontCreateSystemFont(11);
    return font;
}

// The band under the title bar: its background, and the items laid out
// whenever its size changes.
class LCocoaToolbarBandView : public PView {
public:
    explicit LCocoaToolbarBandView(LCocoaToolbarImpl& owner) : m_owner(&owner) {}
    // The band is reference counted and may outlive its owner, so the owner's destructor cuts this
    // pointer and later frame changes skip the layout.
    void Detach() { m_owner = nullptr; }
    void FrameDidChange() override
    {
        PView::FrameDidChange();
        if (m_owner)
            m_owner->LayoutItems();
    }
    void DrawRect(PGC* gc, PRect) override
    {
        const PRect b = GetBounds();
        PGCSetFillColor(gc, 0.925, 0.925, 0.925, 1);
        PGCFillRect(gc, b);
        PGCSetFillColor(gc, 0.75, 0.75, 0.75, 1);
        PGCFillRect(gc, PRectMake(b.origin.x, b.origin.y + b.size.height - 1, b.size.width, 1));
    }

private:
    LCocoaToolbarImpl* m_owner;
};

// Fills a triangle 8 wide and 4 high with its tip at (x + 4, y + 4), in the fill colour the caller
// has set.
void LCocoaToolbarArrow(PGC* gc, double x, double y)
{
    PGCBeginPath(gc);
    PGCMoveToPoint(gc, x, y);
    PGCAddLineToPoint(gc, x + 8, y);
    PGCAddLineToPoint(gc, x + 4, y + 4);
    PGCClosePath(gc);
    PGCFillPath(gc);
}

} // namespace

// ---- Items

LCocoaToolbarItemImpl::LCocoaToolbarItemImpl(LCocoaToolbarImpl& owner, int row) : m_owner(owner), m_row(row)
{
    // Without a row the item keeps its defaults: plain, and with no size set here. The kind flags
    // must be set before the frame, because GetNominalWidth reads them.
    const LToolBar::Row* r = owner.GetRowOf(row);
    if (!r)
        return;
    const LToolBar::ToolBarItem& item = r->item;
    // A whole drop-down sets both flags, so code that tells the kinds apart has to test
    // m_dropDownWhole first.
    m_dropDown = item.IsDropDownItem() || item.IsDropDownWholeItem();
    m_dropDownWhole = item.IsDropDownWholeItem();
    m_check = item.IsCheckItem();
    SetFrameSize(PSizeMake(GetNominalWidth(), kLToolbarButtonHeight + kLToolbarLabelHeight));
}

double LCocoaToolbarItemImpl::GetNominalWidth() const
{
    if (m_dropDownWhole)
        return kLToolbarWholeWidth;
    return m_dropDown ? kLToolbarSplitWidth : kLToolbarPlainWidth;
}

void LCocoaToolbarItemImpl::SetIconID(int icon)
{
    m_icon = icon;
    m_image.Release();
    if (icon != 0) {
        char name[16];
        // The sign is dropped to form the resource name: -120 and 120 both load "120", while
        // m_icon keeps the signed value. An icon of 0 leaves the item without an image.
        std::snprintf(name, sizeof name, "%d", icon < 0 ? -icon : icon);
        m_image.LoadFromResource(name);
    }
    SetNeedsDisplay();
}

void LCocoaToolbarItemImpl::SetItemString(const char* label)
{
    LMacCopyLimited(m_label, sizeof m_label, label);
    const double text = std::ceil(PTextMeasureLine(LCocoaToolbarLabelFont(), m_label, std::strlen(m_label)).width);
    // A plain item whose text measures 51.3 gets max(48, 52 + 8) = 60 points. Only this item is
    // resized; its neighbours move at the next LayoutItems.
    const double width = std::max(GetNominalWidth(), text + 8);
    SetFrameSize(PSizeMake(width, kLToolbarButtonHeight + kLToolbarLabelHeight));
    SetNeedsDisplay();
}

void LCocoaToolbarItemImpl::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Disabling in the middle of a press drops it, so the mouse release that follows is not taken
    // as a click.
    if (!enabled)
        m_pressed = m_arrowPressed = false;
    SetNeedsDisplay();
}

void LCocoaToolbarItemImpl::SetOn(bool on)
{
    if (on != m_on) {
        m_on = on;
        SetNeedsDisplay();
    }
}

bool LCocoaToolbarItemImpl::IsArrowPoint(double x) const
{
    if (m_dropDownWhole)
        return true;
    if (!m_dropDown)
        return false;
    // For a split item 65 wide this is int(8) + 36 = 44, the x at which DrawRect paints the
    // divider. Both formulas must change together, or the clickable part no longer matches the
    // drawn one.
    return x >= int((GetFrame().size.width - 49) / 2) + 36;
}

bool LCocoaToolbarItemImpl::Inside(PEvent* event) const
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse)
        return false;
    // The null view stands for window coordinates. The height test uses the button height and not
    // the bounds, so a point on the label strip counts as outside.
    const PPoint p = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    const PRect b = GetBounds();
    return p.x >= b.origin.x && p.x < b.origin.x + b.size.width && p.y >= b.origin.y &&
           p.y < b.origin.y + kLToolbarButtonHeight;
}

void LCocoaToolbarItemImpl::MouseDown(PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!m_enabled || !mouse || !Inside(event))
        return;
    const PPoint p = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    m_pressed = true;
    // Which part was hit is decided here, once. Dragging does not update it, so a press begun on
    // the arrow and released on the main part still counts as an arrow press.
    m_arrowPressed = IsArrowPoint(p.x);
    SetNeedsDisplay();
}

void LCocoaToolbarItemImpl::MouseDragged(PEvent* event)
{
    if (!m_enabled)
        return;
    const bool inside = Inside(event);
    if (inside != m_pressed) {
        m_pressed = inside;
        SetNeedsDisplay();
    }
}

void LCocoaToolbarItemImpl::MouseUp(PEvent* event)
{
    // Read before m_pressed is cleared below; the other way round no release would ever be a
    // click.
    const bool click = m_enabled && m_pressed && Inside(event);
    m_pressed = false;
    SetNeedsDisplay();
    if (!click)
        return;
    // The command may lead to ResetItems or ShowItem, which release this item. The extra reference
    // keeps it alive for the write to m_arrowPressed after the call.
    PRef<PView> hold;
    hold.Set(this);
    // Toggled before the command goes out, so its handler already sees the new state. This does
    // not touch the toolbar's m_selected.
    if (m_check)
        SetOn(!m_on);
    m_owner.HandleItemClick(this);
    // Cleared only after HandleItemClick, which reads it to choose between the item's two
    // commands.
    m_arrowPressed = false;
}

void LCocoaToolbarItemImpl::DrawRect(PGC* gc, PRect)
{
    const PRect b = GetBounds();
    const double w = b.size.width;
    if (m_on) {
        // The check look, and the selected item of a group.
        PGCSetFillColor(gc, 0.78, 0.84, 0.94, 1);
        PGCFillRect(gc, PRectMake(b.origin.x, b.origin.y, w, kLToolbarButtonHeight));
    }
    const double alpha = m_enabled ? 1 : 0.45;
    const double border = 130 / 255.0, arrow = 25 / 255.0;
    double iconX = std::floor((w - 32) / 2), iconY = 5;
    if (m_dropDownWhole) {
        // At the nominal width of 58 the area starts at 4, the icon at 7 and the arrow at 42. A
        // longer label widens the item and the button stays centred in it.
        const double area = (w - 50) / 2;
        if (m_enabled && m_pressed) {
            PGCSetFillColor(gc, 185 / 255.0, 185 / 255.0, 185 / 255.0, 1);
            PGCFillRect(gc, PRectMake(area, 0, 50, kLToolbarButtonHeight - 3));
            PGCSetStrokeColor(gc, border, border, border, 1);
            PGCSetLineWidth(gc, 1);
            // The half-point offset centres the one-point line within whole points, which keeps
            // the border sharp.
            PGCStrokeRect(gc, PRectMake(area + 0.5, 0.5, 49, kLToolbarButtonHeight - 4));
        }
        iconX = int(area + 3);
        iconY = 3;
    } else if (m_dropDown) {
        // At the nominal width of 65, f is 8: the divider lies at 44, the pressed arrow box covers
        // 46 to 58 and the arrow starts at 48.
        const double f = (w - 49) / 2;
        if (m_enabled && m_pressed && m_arrowPressed) {
            PGCSetFillColor(gc, 185 / 255.0, 185 / 255.0, 185 / 255.0, 1);
            PGCFillRect(gc, PRectMake(int(f) + 38, 4, 12, 30));
            PGCSetStrokeColor(gc, border, border, border, 1);
            PGCSetLineWidth(gc, 1);
            PGCStrokeRect(gc, PRectMake(int(f) + 38.5, 4.5, 11, 29));
        } else {
            PGCSetFillColor(gc, border, border, border, m_enabled ? 1 : 0.55);
            PGCFillRect(gc, PRectMake(int(f) + 36, 4, 1, 29));
        }
        iconX = f;
        iconY = 3;
    }
    if (PImage* image = m_image.GetImage()) {
        // A press on the button's main part darkens it.
        const bool mainPressed = m_pressed && (!m_dropDown || !m_arrowPressed);
        // A disabled item is never in the pressed state, so the two dimming factors do not
        // combine. A whole drop-down pressed with the mouse counts as an arrow press and keeps its
        // image undimmed; its grey box shows the press instead.
        PGCDrawImageFlipped(gc, PRectMake(iconX, iconY, 32, 32), image, mainPressed ? alpha * 0.7 : alpha);
    }
    if (m_dropDown) {
        PGCSetFillColor(gc, arrow, arrow, arrow, m_enabled ? 1 : 0.55);
        if (m_dropDownWhole)
            LCocoaToolbarArrow(gc, iconX + 35, 11);
        else
            LCocoaToolbarArrow(gc, iconX + 40, 27);
    }
    if (m_label[0]) {
        PTextLayout* layout = PTextLayoutCreate();
        PTextLayoutSetText(layout, m_label, std::strlen(m_label));
        PTextLayoutSetFont(layout, LCocoaToolbarLabelFont());
        const double g = m_enabled ? 0.1 : 0.55;
        PTextLayoutSetForegroundColor(layout, PColor{g, g, g, 1});
        // SetItemString made the item at least 8 points wider than the text, so centring leaves
        // about 4 points on each side.
        const double tw = PTextMeasureLine(LCocoaToolbarLabelFont(), m_label, std::strlen(m_label)).width;
        const double lh = PFontGetLineHeight(LCocoaToolbarLabelFont());
        PTextLayoutDraw(layout, gc,
                        PPointMake(std::floor((w - tw) / 2),
                                   kLToolbarButtonHeight + std::floor((kLToolbarLabelHeight - lh) / 2)));
        PTextLayoutRelease(layout);
    }
}

// ---- The toolbar

LCocoaToolbarImpl::LCocoaToolbarImpl(LMacWindow& window, const char* identifier) : m_window(window)
{
    LMacCopyLimited(m_identifier, sizeof m_identifier, identifier);
    // The toolbar is only prepared here; the window gets it in CreateItems. The window is held by
    // reference and must outlive this object, since the destructor still asks it for its platform
    // window.
    m_toolbar = new PToolbar(kLToolbarBandHeight);
    m_band = new LCocoaToolbarBandView(*this);
    m_toolbar->SetView(m_band);
}

LCocoaToolbarImpl::~LCocoaToolbarImpl()
{
    ResetItems();
    // Detached before the toolbar is taken off the window, so that a frame change caused by the
    // removal cannot call back into a half-destroyed owner.
    static_cast<LCocoaToolbarBandView*>(m_band)->Detach();
    PWindow* platform = m_window.GetCocoaWindow();
    // Another toolbar may have taken this one's place on the window; that one is left alone.
    if (platform && platform->GetToolbar() == m_toolbar)
        platform->SetToolbar(nullptr);
    m_toolbar->SetView(nullptr);
    m_band->Release();
    m_toolbar->Release();
}

const LToolBar::Row* LCocoaToolbarImpl::GetRowOf(int index) const
{
    // Null until SetItems has been called, so callers check the result before using a row.
    return m_items ? m_items->GetRow(index) : nullptr;
}

bool LCocoaToolbarImpl::CanAct() const
{
    return m_window.IsWindowValid();
}

void LCocoaToolbarImpl::GetItemIdentifier(int index, char* out) const
{
    const LToolBar::Row* row = GetRowOf(index);
    if (!row) {
        out[0] = 0;
        return;
    }
    if (row->item.kind == 5)
        std::snprintf(out, 520, "%s", "NSToolbarFlexibleSpaceItem");
    else if (row->item.kind == 6)
        std::snprintf(out, 520, "%s", "NSToolbarSeparatorItem");
    else
        std::snprintf(out, 520, "%s_%s_%d", m_identifier, row->item.caption ? row->item.caption : "",
                      row->item.command);
}

LCocoaToolbarItemImpl* LCocoaToolbarImpl::CreateItem(int index)
{
    const LToolBar::Row* row = GetRowOf(index);
    if (!row || row->item.kind == 6 || row->item.kind == 5)
        return nullptr;
    // The caller takes over the reference from new. The label is set after construction because
    // its width calculation starts from the item's kind.
    auto* item = new LCocoaToolbarItemImpl(*this, index);
    item->SetIconID(row->item.image);
    item->SetItemString(row->item.caption);
    item->SetToolTip(row->Tooltip());
    item->SetCommandID(row->item.command);
    item->SetTag(row->item.command);
    return item;
}

void LCocoaToolbarImpl::CreateItems()
{
    if (!m_items || !CanAct())
        return;
    PWindow* platform = m_window.GetCocoaWindow();
    if (!platform)
        return;
    if (platform->GetToolbar() != m_toolbar)
        platform->SetToolbar(m_toolbar);
    // Items are built only while the list is empty, so a repeated call just lays them out again.
    if (m_native.GetCount() == 0) {
        for (int i = 0; i < m_items->GetItemCount(); ++i) {
            const LToolBar::Row* row = GetRowOf(i);
            if (!row || row->item.kind == 6)
                continue;
            LCocoaToolbarItemImpl* item = CreateItem(i);
            // A kind 5 row yields null here and is stored as a flexible space. Rows of kind 6 get
            // no entry at all, so an index into m_native is not a row index.
            m_native.Add(item);
            if (item)
                m_band->AddSubview(item);
        }
    }
    LayoutItems();
    m_band->SetNeedsDisplay();
}

void LCocoaToolbarImpl::LayoutItems()
{
    const PRect b = m_band->GetBounds();
    double fixed = 0;
    int flexible = 0;
    for (LCocoaToolbarItemImpl* item : m_native) {
        if (item)
            fixed += item->GetFrame().size.width + kLToolbarItemGap;
        else
            ++flexible;
    }
    // In a band 400 wide with two plain items around one flexible space, fixed is 2 * 52 = 104 and
    // spare 400 - 4 - 104 = 292. The items land at 4 and 348, and the last ends 4 points before
    // the edge. Without spare room the spaces shrink to nothing and items run past the right edge.
    const double spare = b.size.width - kLToolbarItemGap - fixed;
    const double share = flexible > 0 && spare > 0 ? spare / flexible : 0;
    double x = kLToolbarItemGap;
    for (LCocoaToolbarItemImpl* item : m_native) {
        if (!item) {
            x += share;
            continue;
        }
        // Only the placed origin is rounded down; x keeps its fraction, so rounding errors do not
        // add up across several flexible spaces.
        item->SetFrameOrigin(PPointMake(std::floor(x), kLToolbarBandPadding));
        x += item->GetFrame().size.width + kLToolbarItemGap;
    }
}

void LCocoaToolbarImpl::ShowToolbar(bool show)
{
    m_toolbar->SetVisible(show);
    if (LMacWindowManager* manager = m_window.GetWindowManager())
        manager->RelayoutControls();
}

bool LCocoaToolbarImpl::IsToolbarVisible() const
{
    return m_toolbar->IsVisible();
}

void LCocoaToolbarImpl::ResetItems()
{
    for (LCocoaToolbarItemImpl* item : m_native)
        if (item) {
            item->RemoveFromSuperview();
            item->Release();
        }
    m_native.SetCount(0);
    // m_selected holds no reference of its own and would point to a released item.
    m_selected = nullptr;
}

LCocoaToolbarItemImpl* LCocoaToolbarImpl::GetNativeItem(unsigned long index) const
{
    // Null means either an index past the end or a flexible space; GetNativeItemCount tells them
    // apart.
    return index < m_native.GetCount() ? m_native[index] : nullptr;
}

LCocoaToolbarItemImpl* LCocoaToolbarImpl::FindItem(int command) const
{
    // Hidden items are not in the list. The setters built on this lookup therefore do nothing for
    // them, and nothing is kept for when they are shown again.
    for (LCocoaToolbarItemImpl* item : m_native)
        if (item && item->GetCommandID() == command)
            return item;
    return nullptr;
}

void LCocoaToolbarImpl::EnableItem(int command, bool enabled)
{
    if (LCocoaToolbarItemImpl* item = FindItem(command))
        item->SetEnabled(enabled);
}

bool LCocoaToolbarImpl::IsItemEnabled(int command) const
{
    const LCocoaToolbarItemImpl* item = FindItem(command);
    return item && item->IsEnabled();
}

void LCocoaToolbarImpl::ShowItem(int command, bool visible)
{
    // Hiding destroys the item instead of keeping it aside. Showing it again builds a new one from
    // its row, so a changed label, icon, tooltip, drop-down command, enabled or on state is lost.
    if (!visible) {
        for (uint64_t i = 0; i < m_native.GetCount(); ++i)
            if (m_native[i] && m_native[i]->GetCommandID() == command) {
                LCocoaToolbarItemImpl* item = m_native[i];
                if (item == m_selected)
                    m_selected = nullptr;
                for (uint64_t j = i + 1; j < m_native.GetCount(); ++j)
                    m_native[j - 1] = m_native[j];
                m_native.SetCount(m_native.GetCount() - 1);
                item->RemoveFromSuperview();
                item->Release();
                break;
            }
        LayoutItems();
        return;
    }
    if (FindItem(command) || !m_items)
        return;
    // Its place among the rows before it that are shown, at most the end.
    uint64_t position = 0;
    for (int i = 0; i < m_items->GetItemCount(); ++i) {
        const LToolBar::Row* row = GetRowOf(i);
        if (!row || row->item.kind == 6)
            continue;
        if (row->item.command == command && row->item.kind != 5) {
            LCocoaToolbarItemImpl* item = CreateItem(i);
            if (!item)
                return;
            // Flexible rows are counted even when the list has not been built yet, so the position
            // can lie beyond its end.
            if (position > m_native.GetCount())
                position = m_native.GetCount();
            // The list grows by one and the tail moves up from the back. With A, a space and C
            // shown, and B's row before C, position is 2 and the result is A, space, B, C.
            m_native.Add(nullptr);
            for (uint64_t j = m_native.GetCount() - 1; j > position; --j)
                m_native[j] = m_native[j - 1];
            m_native[position] = item;
            m_band->AddSubview(item);
            LayoutItems();
            return;
        }
        if (row->item.kind == 5 || FindItem(row->item.command))
            ++position;
    }
}

bool LCocoaToolbarImpl::IsItemVisible(int command) const
{
    return FindItem(command) != nullptr;
}

void LCocoaToolbarImpl::SetItemLabel(int command, const char* label)
{
    if (LCocoaToolbarItemImpl* item = FindItem(command)) {
        item->SetItemString(label);
        // A new label can change the item's width, which shifts everything to its right.
        LayoutItems();
    }
}

void LCocoaToolbarImpl::SetItemIcon(int command, int icon)
{
    if (LCocoaToolbarItemImpl* item = FindItem(command))
        item->SetIconID(icon);
}

void LCocoaToolbarImpl::SetItemTooltip(int command, const char* tooltip)
{
    if (LCocoaToolbarItemImpl* item = FindItem(command))
        item->SetToolTip(tooltip);
}

void LCocoaToolbarImpl::SelectItem(int command, bool selected)
{
    LCocoaToolbarItemImpl* item = FindItem(command);
    if (!item)
        return;
    if (selected) {
        // At most one item is selected: choosing another switches the former one off first.
        if (m_selected && m_selected != item)
            m_selected->SetOn(false);
        m_selected = item;
    } else if (m_selected == item) {
        m_selected = nullptr;
    }
    item->SetOn(selected);
}

bool LCocoaToolbarImpl::IsItemSelected(int command) const
{
    // Without the first test, an unknown command would compare null with null and count as
    // selected.
    return m_selected && m_selected == FindItem(command);
}

void LCocoaToolbarImpl::SetDropDownCommand(int command, int dropDownCommand)
{
    if (LCocoaToolbarItemImpl* item = FindItem(command))
        item->SetDropDownCommand(dropDownCommand);
}

PRect LCocoaToolbarImpl::GetDropDownItemBounds(int command) const
{
    const LCocoaToolbarItemImpl* item = FindItem(command);
    PWindow* platform = m_window.GetCocoaWindow();
    PView* content = platform ? platform->GetContentView() : nullptr;
    if (!item || !content || !m_toolbar->IsVisible())
        return PRect{};
    const double top = content->GetFrame().size.height;
    // The band is what the window's content rect has beyond the content view: 662 against 600
    // gives a rectangle 62 high starting at y = 600. The item's x is used unchanged, which relies
    // on the band and the content view sharing their left edge.
    const double band = platform->GetContentRect().size.height - top;
    return PRectMake(item->GetFrame().origin.x, top, item->GetFrame().size.width, band);
}

void LCocoaToolbarImpl::HandleItemClick(LCocoaToolbarItemImpl* item)
{
    if (!item || !CanAct() || !item->IsEnabled())
        return;
    PWindow* platform = m_window.GetCocoaWindow();
    // Focus moves to the root view before the command is sent, and does so even when there turns
    // out to be no command.
    if (platform)
        platform->MakeFirstResponder(m_window.GetRootView());
    int command = item->GetCommandID();
    // A whole drop-down treats every point as the arrow, so a mouse click on it sends the
    // drop-down command. That starts as -1, and until SetDropDownCommand is called such a click
    // sends nothing.
    if (item->IsDropDown() && item->IsArrowPressed())
        command = item->GetDropDownCommand();
    if (command == -1)
        return;
    m_window.SendCommand(command);
}
