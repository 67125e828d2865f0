/*
 * Draws and runs a tool bar: a strip of tabs above one row of command items, in a single paint
 * control behind a thin public class that forwards to a private object. Setup copies the caller's
 * table into owned arrays, adding a hidden tab in front and two helper items at the end of each
 * copied tab. Painting is also the layout pass: Prepaint stores tab and item rectangles and the
 * shown flags, and the mouse handlers hit-test against what the last paint left there. Those
 * handlers change the hot, pressed and checked flags, ask for repaints and pass command ids to the
 * window. Setters change the item records, and the next paint turns that into new positions.
 */
#include "library/widgets/LTabbedToolBar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/core/LSettings.h"
#include "mac/windows/LMacWindow.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/drawing/LPaintTypes.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/controls/PButton.h"
#include "platform/core/PClock.h"

namespace {

// At most 259 bytes and the terminator.
void LTabbedToolBarCopyText(char* out, const char* text)
{
    // Cleared first, so a null text gives an empty string, which the painting and tooltip code
    // tests for.
    out[0] = 0;
    if (!text)
        return;
    // strncpy writes no terminator when the text has 259 or more bytes, so the last byte is set by
    // hand. The buffer must hold 260.
    std::strncpy(out, text, 259);
    out[259] = 0;
}

} // namespace

// --- Items ---

int LToolBarItemInternal::TypeMaskGetFromItem(const LToolBar::ToolBarItem& item)
{
    // The two divider kinds return early, so a divider carries no checkable, group or drop-down
    // bit and later code can test the divider bits alone.
    if (item.kind == 5)
        return kLToolBarItemFlexibleSpace;
    if (item.kind == 6)
        return kLToolBarItemSeparator;
    const int kind = item.kind;
    const bool check = kind == 10 || kind == 15 || kind == 17 || kind == 18;
    const bool group = item.IsGroupItem();
    const bool split = item.IsDropDownItem();
    const bool whole = item.IsDropDownWholeItem();
    int mask = 0;
    // A group item is given the checkable bit as well, so IsCheckable code also sees it. A split
    // item in a group ends up with three bits: checkable, group and split.
    if (split)
        mask = group ? kLToolBarItemCheckable | kLToolBarItemGroup | kLToolBarItemSplitDropDown
                     : kLToolBarItemSplitDropDown | (check ? kLToolBarItemCheckable : 0);
    else
        mask = group ? kLToolBarItemCheckable | kLToolBarItemGroup : (check ? kLToolBarItemCheckable : 0);
    // Adding works like OR here because no branch above sets the whole-drop-down bit. An item can
    // thus be split and whole at once. The plain bit is given only when nothing else applies.
    if (whole)
        mask += kLToolBarItemWholeDropDown;
    else if (mask == 0)
        mask = kLToolBarItemPlain;
    return mask;
}

// Copies the caller's record so that its strings need not outlive the call. The shortcut is
// cleared here and filled by InitShortCutKeys, which therefore has to run after the tabs are
// added. The image is not loaded until the item is first drawn.
void LToolBarItemInternal::SetValues(const LToolBar::ToolBarItem& item)
{
    command = item.command;
    imageId = item.image;
    LTabbedToolBarCopyText(caption, item.caption);
    LTabbedToolBarCopyText(tooltip, item.tooltip);
    typeMask = TypeMaskGetFromItem(item);
    shortcut = LKey();
    shortcutText[0] = 0;
}

// Loads the image on demand and keeps it until the scale class or the image id changes. Returns
// false when there is nothing to draw, and DrawButton then falls back to the caption alone.
bool LToolBarItemInternal::LoadBitmap(double scale)
{
    // Two image sizes exist: a scale of 1.25 uses the normal one, 1.5 and above the double one.
    const double wanted = scale >= 1.5 ? 2.0 : 1.0;
    if (!bitmap.GetNormal().IsEmpty()) {
        if (bitmapScale == wanted)
            return true;
        // The window moved to a display of the other scale class, so the cached image is dropped
        // and loaded again below.
        bitmap.Invalidate();
    }
    if (imageId == 0)
        return false;
    // Set before loading and left at 2.0 even when the plain image has to stand in, so the
    // fallback counts as the answer for this scale and is not looked up again at each paint.
    bitmapScale = wanted;
    // Icons and images share the resource folders here: one lookup by
    // number covers both kinds.
    const int number = std::abs(int(imageId));
    // At double scale, id 315 or -315 first tries the name "315@2x" and then the plain number 315.
    if (wanted == 2.0) {
        char name[24];
        std::snprintf(name, sizeof name, "%d@2x", number);
        if (bitmap.LoadFromResource(name))
            return true;
    }
    return bitmap.LoadFromResource(number);
}

// --- The implementation ---

LTabbedToolBarPrivate::LTabbedToolBarPrivate(LTabbedToolBar& owner) : m_owner(owner)
{
    m_background = LGuiColor8(211, 213, 215);
    m_linePen.colour = LGuiColor8(114, 122, 125);
    m_linePen.width = 1;
    m_currentTabColours = {LGuiColor8(114, 122, 125), LGuiColor8(255, 255, 255)};
    m_hotTabColours = {LGuiColor8(0, 137, 255), LGuiColor8(85, 170, 255)};
}

LTabbedToolBarPrivate::~LTabbedToolBarPrivate()
{
    // The timer goes first: its firing runs EvMouseOut, which walks the items that are freed
    // below.
    m_timer.Remove();
    m_shareLinkBar.Release();
    ReleaseTabs();
    DestroyPaintControl();
}

// The captured item points into the arrays deleted here, so it has to be cleared with them or the
// next mouse move would use freed memory.
void LTabbedToolBarPrivate::ReleaseTabs()
{
    delete[] m_tabs;
    m_tabs = nullptr;
    m_tabCount = 0;
    m_capturedItem = nullptr;
}

// Replaces all tabs with a copy of the caller's table. The table ends at the first entry whose
// caption is null; a null table leaves just the hidden first tab. Any item pointer obtained
// earlier is invalid afterwards.
void LTabbedToolBarPrivate::AddTabs(const LTabbedToolBarTab* tabs)
{
    ReleaseTabs();
    int count = 0;
    while (tabs && tabs[count].caption)
        ++count;
    // With three source tabs, five records are allocated and four are counted: the hidden tab at
    // index 0 and the source tabs at 1 to 3. The caller's tab n is therefore index n + 1 in all
    // calls that take an index.
    m_tabs = new LTabbedToolBarTabInternal[count + 2];
    m_tabCount = count + 1;
    LTabbedToolBarTabInternal& file = m_tabs[0];
    file.caption = new char[5];
    std::memcpy(file.caption, "File", 5);
    // Hidden keeps it out of painting, width sums and hit tests, and TabToolBarUpdate refuses
    // index 0 too.
    file.hidden = true;
    for (int t = 0; t < count; ++t) {
        const LTabbedToolBarTab& source = tabs[t];
        LTabbedToolBarTabInternal& tab = m_tabs[t + 1];
        tab.command = source.command;
        const size_t length = std::strlen(source.caption);
        // Captions are cut to 259 bytes, the same limit as the item texts, but allocated to size.
        const size_t kept = length > 259 ? 259 : length;
        tab.caption = new char[kept + 1];
        std::memcpy(tab.caption, source.caption, kept);
        tab.caption[kept] = 0;
        // A null item list or a count of zero or less gives a tab that holds the two helper items
        // only.
        const int itemCount = source.items && source.itemCount > 0 ? source.itemCount : 0;
        // The order of the two extra items matters: DrawToolbar takes the last one as the overflow
        // button and relies on a flexible space before it to end its search.
        tab.itemCount = itemCount + 2;
        tab.items = new LToolBarItemInternal[tab.itemCount];
        for (int i = 0; i < itemCount; ++i)
            tab.items[i].SetValues(source.items[i]);
        LToolBarItemInternal& end = tab.items[itemCount];
        end.typeMask = kLToolBarItemFlexibleSpace;
        LToolBarItemInternal& overflow = tab.items[itemCount + 1];
        LTabbedToolBarCopyText(overflow.tooltip, "Show the hidden options");
        overflow.typeMask = kLToolBarItemPlain;
        // Starts hidden; DrawToolbar decides at each paint whether it is needed.
        overflow.hidden = true;
        // Searches by command skip items with this flag, so the helper cannot be mistaken for a
        // caller's item.
        overflow.overflowItem = true;
    }
}

// Needs the view, so it runs after LPaintControl::Init, and again when the display scale changes.
// Tabs are measured and drawn in the first font, items in the second, which is a tenth smaller.
void LTabbedToolBarPrivate::CreateFonts()
{
    PView* view = GetView();
    m_toolbarFont.CreateFromDialog(view, 1.0f, nullptr, kFontStyleFromSource, kFontStyleFromSource,
                                   kFontStyleFromSource, kFontStyleFromSource);
    m_smallFont.CreateFromDialog(view, 0.9f, nullptr, kFontStyleFromSource, kFontStyleFromSource,
                                 kFontStyleFromSource, kFontStyleFromSource);
}

// The order of the steps counts: the window is stored before the sizes are computed from its
// scale, the tabs exist before shortcuts are matched to them, and the control is initialised
// before fonts are made from its view.
void LTabbedToolBarPrivate::TabbedToolBarInit(LWindow& window, const LTabbedToolBarTab* tabs,
                                              const LKeyToCommandMap* keys, unsigned long keyCount,
                                              int controlId)
{
    m_controlId = controlId;
    m_window = &window;
    m_helpIcon.LoadFromResource(315);
    UpdateToolBarSizes();
    AddTabs(tabs);
    // Index 1 is the caller's first tab, chosen here without sending its command. With an empty
    // table the index is out of range, which GetCurrentTabRecord and DrawToolbar check for.
    m_currentTab = 1;
    m_hotTab = m_pressedTab = -1;
    m_compact = m_collapsed = false;
    window.AddViewSurface(controlId, LPaintControlFlags{});
    LPaintControl::Init(window, controlId);
    CreateFonts();
    m_shareLinkBar.Init(*this);
    m_shareLinkBarWanted = true;
    if (keys)
        InitShortCutKeys(keys, keyCount);
    m_expandedIcon.LoadFromResource(380);
    m_collapsedIcon.LoadFromResource(379);
    m_firstRunDimIndex = -1;
    // Index 0 is the hidden tab, so on a first run every visible tab differs from it and is drawn
    // grey, unless hot and not current. The first press on a tab ends this.
    if (LUserSettingGet<int>("Settings", "Runs", 0) == 0 && m_tabCount > 1)
        m_firstRunDimIndex = 0;
}

// Works out the pixel sizes that depend on the scale, each cut to whole pixels. At scale 1 the
// strip is 26 high and the item row 32 + 26 + 1 = 59; at scale 2 they are 52 and 117. Without a
// window scale 1 is assumed.
void LTabbedToolBarPrivate::UpdateToolBarSizes()
{
    const double s = m_window ? m_window->GetBackingScaleFactor() : 1.0;
    m_tabStripHeight = int(26 * s);
    m_itemRowHeight = int(32 * s + int(26 * s) + 1);
    m_tabTopInset = int(2 * s);
    m_tabBodyHeight = m_tabStripHeight - int(2 * s);
    m_minTabWidth = int(74 * s);
    m_tabGap = int(4 * s);
}

// Collapsing counts only in compact mode. A bar collapsed earlier shows its item row again in a
// large window, and the flag is kept for when the window gets small. At scale 1 the result is 26
// or 85.
int LTabbedToolBarPrivate::GetToolBarHeight() const
{
    return m_compact && m_collapsed ? m_tabStripHeight : m_tabStripHeight + m_itemRowHeight;
}

// Gives each key to the first matching item of each tab, so a command found on two tabs shows its
// shortcut on both. The key is also stored as text for the tooltips.
void LTabbedToolBarPrivate::InitShortCutKeys(const LKeyToCommandMap* keys, unsigned long count)
{
    if (!keys)
        return;
    // Backwards, so that the first entry for a command is the one kept.
    for (unsigned long k = count; k-- > 0;) {
        for (int t = 0; t < m_tabCount; ++t) {
            LTabbedToolBarTabInternal& tab = m_tabs[t];
            for (int i = 0; i < tab.itemCount; ++i) {
                LToolBarItemInternal& item = tab.items[i];
                if (item.overflowItem || item.command != keys[k].command)
                    continue;
                item.shortcut = keys[k].key;
                item.shortcut.GetDescription(item.shortcutText);
                break;
            }
        }
    }
}

// Finds the first item with the command at or after startTab. The outputs are written only on
// success. Within a tab only the first match is reported, so callers that step to the next tab do
// not see a second item with the same command in the same tab.
bool LTabbedToolBarPrivate::GetCommandIndex(int startTab, int command, int& tab, int& item) const
{
    for (int t = startTab < 0 ? 0 : startTab; t < m_tabCount; ++t) {
        const LTabbedToolBarTabInternal& candidate = m_tabs[t];
        for (int i = 0; i < candidate.itemCount; ++i) {
            if (!candidate.items[i].overflowItem && candidate.items[i].command == command) {
                tab = t;
                item = i;
                return true;
            }
        }
    }
    return false;
}

// The pointer leads into a tab's item array and is good until the tabs are replaced or released.
LToolBarItemInternal* LTabbedToolBarPrivate::FindFirst(int command) const
{
    int t = 0, i = 0;
    return GetCommandIndex(0, command, t, i) ? &m_tabs[t].items[i] : nullptr;
}

// Items of other tabs are not on screen, so their change needs no repaint. The rectangle is the
// one from the last layout.
void LTabbedToolBarPrivate::UpdateItem(int tab, const LToolBarItemInternal& item)
{
    if (tab == m_currentTab)
        Update(item.x, item.y, item.width, item.height);
}

void LTabbedToolBarPrivate::HideToolBarItem(int command, bool hide)
{
    // t is both the start and the result of the search. With matches on tabs 1 and 3, the search
    // from 0 gives 1, the one from 2 gives 3 and the one from 4 ends the loop.
    for (int t = 0, i = 0; GetCommandIndex(t, command, t, i); ++t) {
        LToolBarItemInternal& item = m_tabs[t].items[i];
        // Dropped at once, so hit tests and IsToolbarItemShown agree before the next paint. When
        // unhiding, the flag stays false until DrawButton has drawn the item.
        if (hide)
            item.shown = false;
        if (item.hidden != hide) {
            item.hidden = hide;
            UpdateItem(t, item);
        }
    }
    // The neighbours move up or make room, and separators may come or go, so the item's own
    // rectangle is not enough.
    Update();
}

// Greying changes no widths, so repainting the item itself will do. The record keeps the opposite
// of the argument.
void LTabbedToolBarPrivate::EnableToolBarItem(int command, bool enable)
{
    for (int t = 0, i = 0; GetCommandIndex(t, command, t, i); ++t) {
        LToolBarItemInternal& item = m_tabs[t].items[i];
        if (item.greyed != !enable) {
            item.greyed = !enable;
            UpdateItem(t, item);
        }
    }
}

// Reports the flag left by the last drawing of the item's tab or by HideToolBarItem. An item moved
// into the overflow menu counts as not shown.
bool LTabbedToolBarPrivate::IsToolbarItemShown(int command) const
{
    const LToolBarItemInternal* item = FindFirst(command);
    return item && item->shown;
}

// Changes the check mark without sending a command. An item that cannot take the change ends the
// whole call, including the search on later tabs.
void LTabbedToolBarPrivate::SetToolBarItemCheck(int command, bool check)
{
    for (int t = 0, i = 0; GetCommandIndex(t, command, t, i); ++t) {
        LTabbedToolBarTabInternal& tab = m_tabs[t];
        LToolBarItemInternal& item = tab.items[i];
        // A group item is unchecked only by checking another one.
        if (!item.IsCheckable() || (item.IsGroup() && !check))
            return;
        if (item.checked == check)
            continue;
        if (item.IsGroup()) {
            // All group items of one tab form a single group with at most one checked, so the
            // search stops at the first. Groups on other tabs are left alone.
            for (int j = 0; j < tab.itemCount; ++j) {
                if (tab.items[j].IsGroup() && tab.items[j].checked) {
                    tab.items[j].checked = false;
                    break;
                }
            }
            item.checked = true;
            // Two items may have changed look, the old and the new choice, so everything is
            // repainted.
            Update();
        } else {
            item.checked = check;
            UpdateItem(t, item);
        }
    }
}

bool LTabbedToolBarPrivate::GetToolBarItemCheck(int command) const
{
    const LToolBarItemInternal* item = FindFirst(command);
    return item && item->checked;
}

void LTabbedToolBarPrivate::SetToolBarItemImage(int command, int imageId)
{
    for (int t = 0, i = 0; GetCommandIndex(t, command, t, i); ++t) {
        LToolBarItemInternal& item = m_tabs[t].items[i];
        // The id is stored in 16 bits, so the argument is narrowed before comparing. Otherwise an
        // id outside that range would look changed each time.
        if (item.imageId != int16_t(imageId)) {
            item.imageId = int16_t(imageId);
            // An empty bitmap makes LoadBitmap fetch the new image at the next drawing.
            item.bitmap.Invalidate();
        }
    }
    Update();
}

// Stores the command used for the arrow part of a split item and for its entry in the overflow
// menu. It loops over all items itself, so unlike the setters above it also reaches a second match
// in one tab. Nothing visible changes.
void LTabbedToolBarPrivate::HandleToolBarItemDropdown(int command, int dropdownCommand)
{
    for (int t = 0; t < m_tabCount; ++t) {
        LTabbedToolBarTabInternal& tab = m_tabs[t];
        for (int i = 0; i < tab.itemCount; ++i)
            if (!tab.items[i].overflowItem && tab.items[i].command == command)
                tab.items[i].dropdownCommand = dropdownCommand;
    }
}

// Index 0, hidden tabs and the current tab are refused, so selecting the same tab again sends no
// second command.
void LTabbedToolBarPrivate::TabToolBarUpdate(int index)
{
    if (index < 1 || index >= m_tabCount || m_tabs[index].hidden || !m_window || index == m_currentTab)
        return;
    // Set before the command goes out, so that code run by the command reads the new tab from
    // GetCurrentTab.
    m_currentTab = index;
    m_window->SendCommand(m_tabs[index].command);
    Update();
}

// The pending paint is carried out even when no tab changed. That matters to callers which then
// ask for item positions, since painting is what computes them.
void LTabbedToolBarPrivate::SetTabToolBarCurSel(int index)
{
    if (index != 0)
        TabToolBarUpdate(index);
    UpdateNow();
}

// Points a tip at an item of the current tab; a command that is only on another tab shows nothing.
// The first match decides, even if it turns out to be hidden.
void LTabbedToolBarPrivate::TabbedToolBarBubbleTipRun(int command, const char* text)
{
    if (!m_window || m_currentTab < 0 || m_currentTab >= m_tabCount)
        return;
    const LTabbedToolBarTabInternal& tab = m_tabs[m_currentTab];
    for (int i = 0; i < tab.itemCount; ++i) {
        const LToolBarItemInternal& item = tab.items[i];
        if (item.overflowItem || item.command != command)
            continue;
        if (item.shown) {
            DisplayBubbleTipOnTabItem(item, text);
        } else if (!item.hidden) {
            // Moved into the overflow menu: point at its button.
            const LToolBarItemInternal& overflow = tab.items[tab.itemCount - 1];
            if (overflow.shown)
                DisplayBubbleTipOnTabItem(overflow, text);
        }
        return;
    }
}

void LTabbedToolBarPrivate::DisplayBubbleTipOnTabItem(const LToolBarItemInternal& item, const char* text)
{
    m_window->BubbleTipHide();
    LPoint corner{0, 0};
    m_window->ClientToScreen(GetView(), &corner);
    // Keeps the tip's point a little inside the right edge. With characters 8 pixels wide the
    // margin is int(10.5) = 10. A bar at screen x 100 and 600 wide gives a limit of 690, so an
    // item whose centre lies at 700 gets its tip at 690.
    const int limit = corner.x + GetWidth() - int(1.25f * m_window->GetCharWidthPixels() + 0.5f);
    int x = corner.x + item.x + item.width / 2;
    if (x > limit)
        x = limit;
    m_window->BubbleTipShowAbsolute(text, x, corner.y + GetToolBarHeight(), 0, nullptr, false);
}

// Gives the item's place in the window's pixels. It works from the last stored rectangle whether
// or not the item is shown, and leaves the outputs alone when it returns false.
bool LTabbedToolBarPrivate::GetTabbedToolBarControlBounds(int command, int& x, int& y, int& width,
                                                          int& height) const
{
    if (!m_window || m_currentTab < 0 || m_currentTab >= m_tabCount)
        return false;
    const LTabbedToolBarTabInternal& tab = m_tabs[m_currentTab];
    for (int i = 0; i < tab.itemCount; ++i) {
        const LToolBarItemInternal& item = tab.items[i];
        if (item.overflowItem || item.command != command)
            continue;
        int cx = 0, cy = 0, cw = 0, ch = 0;
        m_window->GetControlPixels(m_controlId, cx, cy, cw, ch);
        // Item positions count from the control's left edge, which TabbedToolBarLayout puts at 0,
        // so of the control's rectangle only the top is used.
        x = int(m_window->GetBackingScaleFactor()) + item.x;
        y = cy + m_tabStripHeight;
        width = item.width;
        // A collapsed bar has no item row, so the height is 0 while the position is still given.
        height = m_compact && m_collapsed ? 0 : m_itemRowHeight;
        return true;
    }
    return false;
}

// Places the bar at top and moves top down by its height, so the caller can put the next thing
// there. Width and height are read only.
void LTabbedToolBarPrivate::TabbedToolBarLayout(int& top, int& width, int& height)
{
    if (!m_window)
        return;
    const int smaller = width < height ? width : height;
    // Compact mode depends on the smaller side. With characters 16 pixels high the limit is 800,
    // so a window of 1200 by 700 is compact.
    m_compact = smaller < int(50 * m_window->GetCharHeightPixels() + 0.5f);
    // Has to come before GetToolBarHeight, which adds up the sizes set here.
    UpdateToolBarSizes();
    const int toolbarHeight = GetToolBarHeight();
    m_window->MoveControlPixels(m_controlId, 0, top, width, toolbarHeight);
    top += toolbarHeight;
    Update();
    UpdateShareLinkBar();
}

// Flips the flag and no more; the control gets its new height when TabbedToolBarLayout runs next.
// Outside compact mode the request is ignored.
void LTabbedToolBarPrivate::EvCollapseExpand()
{
    if (m_compact)
        m_collapsed = !m_collapsed;
}

void LTabbedToolBarPrivate::EvSize()
{
    // Positions are computed while painting, so a repaint is all a new size needs.
    Update();
}

// Item images need no step here, since LoadBitmap compares the scale at each drawing. The fonts
// and sizes are stored and have to be made again.
void LTabbedToolBarPrivate::EvDisplayScaleFactorChanged(double)
{
    m_shareLinkBar.UpdateButtonsLayout();
    UpdateToolBarSizes();
    Update();
    CreateFonts();
}

void LTabbedToolBarPrivate::UpdateShareLinkBar()
{
    const LRectangle r = m_shareLinkBar.GetRect();
    Update(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Clears both flags: the wish and the current state. If only the current state were cleared,
// Prepaint would bring the row back as soon as it found room.
void LTabbedToolBarPrivate::ShareLinkBarHide()
{
    m_shareLinkBarWanted = false;
    m_shareLinkBar.m_shown = false;
    m_shareLinkBar.m_menu.EnableMenuItem(kLShareLinkHide, false);
    m_shareLinkBar.m_menu.EnableMenuItem(kLShareLinkShow, true);
    UpdateShareLinkBar();
}

// Records the wish even when there is no room. Prepaint then takes the row away again but restores
// it once the tabs leave enough space.
void LTabbedToolBarPrivate::ShareLinkBarShow()
{
    m_shareLinkBarWanted = true;
    m_shareLinkBar.m_shown = true;
    // Just one of the two menu entries is enabled at a time, matching whether the row is visible.
    m_shareLinkBar.m_menu.EnableMenuItem(kLShareLinkHide, true);
    m_shareLinkBar.m_menu.EnableMenuItem(kLShareLinkShow, false);
    UpdateShareLinkBar();
}

// --- Layout and painting ---

namespace {

// The system colour with each 8-bit channel scaled and truncated.
LGuiColorAlpha LTabbedToolBarScaled(const PColor& colour, double factor)
{
    // The channel is rounded to a byte before scaling. A value of 0.5 becomes 128, and with factor
    // 0.87 that is 111.36, cut to 111.
    const auto channel = [factor](double v) {
        const int byte = int(v * 255 + 0.5);
        return int(byte * factor);
    };
    return LGuiColorOpaque8(channel(colour.red), channel(colour.green), channel(colour.blue));
}

// Rounds up so that a box built from a measured text is not narrower than the text: 12.2 gives 13,
// while 12.0 stays 12.
int LTabbedToolBarCeil(float v)
{
    const int i = int(v);
    return float(i) < v ? i + 1 : i;
}

const LDrawTextFormat kLTabbedToolBarOneLine(kAlignmentXLeft, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone,
                                              false);

// Measures in the font that the context holds now. Callers must select the tab or item font first,
// or the layout will not match the drawing.
int LTabbedToolBarTextWidth(LPaintContext& context, const char* text)
{
    float w = 0, h = 0;
    LPaintSurface::MeasureText(context, w, h, text, LBoundingBox2T<float>{}, kLTabbedToolBarOneLine);
    return LTabbedToolBarCeil(w);
}

// Leaves its own pen selected in the context, so a caller that goes on drawing lines has to set
// its pen again.
void LTabbedToolBarStroke(LPaintContext& context, const LGuiColor& colour, const LPoint* points, uint64_t count)
{
    LGuiPen pen;
    pen.colour = colour;
    pen.width = 1;
    LPaintSurface::SetPen(context, pen);
    LPaintSurface::DrawLines(context, points, count);
}

} // namespace

// The minimum applies to caption plus margin; the inset on both sides comes on top. At scale 1 a
// caption of 40 gives 48, raised to 74, and with an inset of 3 the tab is 80 wide. The shrink is
// taken off last and can bring a tab below that minimum.
int LTabbedToolBarPrivate::TabWidth(LPaintContext& context, int index)
{
    const LTabbedToolBarTabInternal& tab = m_tabs[index];
    const double s = m_window->GetBackingScaleFactor();
    int width = LTabbedToolBarTextWidth(context, tab.caption) + int(8 * s);
    if (width < m_minTabWidth)
        width = m_minTabWidth;
    return width + 2 * MapCharacterUnitsToPixelsX(0.4f) - tab.shrink;
}

// Counts gaps between tabs but not the one in front of the first: three tabs of 80 with a gap of 4
// make 248. Callers that need the end position add m_tabGap.
int LTabbedToolBarPrivate::TabsWidth(LPaintContext& context)
{
    int total = 0;
    bool first = true;
    for (int t = 0; t < m_tabCount; ++t) {
        if (m_tabs[t].hidden)
            continue;
        total += TabWidth(context, t) + (first ? 0 : m_tabGap);
        first = false;
    }
    return total;
}

void LTabbedToolBarPrivate::ShrinkTabs(LPaintContext& context, int limit)
{
    // TabWidth subtracts the old shrink, so it is reset before the natural widths are measured.
    for (int t = 0; t < m_tabCount; ++t)
        m_tabs[t].shrink = 0;
    int excess = TabsWidth(context) - limit;
    // From the last tab leftwards; no tab goes below its caption plus 8.
    for (int t = m_tabCount - 1; t >= 0 && excess >= 1; --t) {
        LTabbedToolBarTabInternal& tab = m_tabs[t];
        if (tab.hidden || !tab.caption || !tab.caption[0])
            continue;
        // With an excess of 30 and a last tab of 80 whose caption takes 52, this tab gives 20 and
        // the one before it gives the remaining 10. If no tab has more to give, the row stays
        // wider than the limit.
        int give = TabWidth(context, t) - LTabbedToolBarTextWidth(context, tab.caption) - 8;
        if (give > excess)
            give = excess;
        if (give > 0) {
            tab.shrink = give;
            excess -= give;
        }
    }
}

// Null colours mean a tab that is neither current nor hot: just its caption is drawn on the strip.
// The tab's x and width must be set before the call.
void LTabbedToolBarPrivate::DrawTab(LPaintContext& context, int index, const TabColours* colours)
{
    LTabbedToolBarTabInternal& tab = m_tabs[index];
    const int one = int(m_window->GetBackingScaleFactor());
    const int x = tab.x, w = tab.width;
    if (colours) {
        FillRect(context, LGuiSolidBrush(colours->fill), float(x + one), float(m_tabTopInset + one), float(w - one),
                 float(m_tabBodyHeight));
        // Three sides only. The open bottom lets the tab run into the item row below it.
        const LPoint outline[] = {{x, m_tabBodyHeight}, {x, m_tabTopInset}, {x + w, m_tabTopInset},
                                  {x + w, m_tabBodyHeight + one}};
        LTabbedToolBarStroke(context, colours->outline, outline, 4);
    }
    const bool hotOther = index == m_hotTab && index != m_currentTab;
    // During the first run only a tab whose index equals the stored one keeps its black caption. A
    // hot tab other than the current one is also left black, to answer the pointer.
    const bool dimmed = !hotOther && m_firstRunDimIndex != -1 && m_firstRunDimIndex != index;
    context.textColour = dimmed ? LGuiColorOpaque8(155, 155, 155) : LGuiColorOpaque8(0, 0, 0);
    const int inset = MapCharacterUnitsToPixelsX(0.4f);
    _DrawText(context, tab.caption, x + inset, m_tabTopInset + inset, w - 2 * inset, m_tabBodyHeight - 2 * inset,
              kAlignmentXCenter, kAlignmentYCenter, kTextWrappingNone, kTextTrimmingNone, true);
}

void LTabbedToolBarPrivate::DrawCollapseButton(LPaintContext& context)
{
    const int x = m_collapseButtonX, y = m_collapseButtonY;
    const int w = m_collapseButtonWidth, h = m_collapseButtonHeight;
    const int S = GetSmallIconSize();
    LGuiColor fill = m_background;
    // The dark fill needs both the press and the pointer still over the button; dragging off
    // clears m_pressedLook and shows what a release would do.
    if (m_pressedButton == 9 && m_pressedLook)
        fill = LGuiColor8(100, 100, 100);
    else if (m_hotButton == 9)
        fill = LGuiColor8(152, 204, 252);
    FillRect(context, LGuiSolidBrush(fill), float(x), float(y), float(w), float(h));
    const LGuiBitmapEnabledDisabled& icon = m_collapsed ? m_collapsedIcon : m_expandedIcon;
    if (m_collapseButtonHasText) {
        context.font = m_toolbarFont;
        context.textColour = LGuiColorOpaque8(0, 0, 0);
        const char* text = m_collapsed ? "Show Toolbar" : "Hide Toolbar";
        // A box lower than the line would drop the text: grow it about
        // its centre instead.
        int boxY = y + 2, boxHeight = h - 4;
        float tw = 0, th = 0;
        MeasureText(context, tw, th, text, LBoundingBox2T<float>{}, kLTabbedToolBarOneLine);
        const int lineHeight = LTabbedToolBarCeil(th);
        // With a button 20 high the box is 16. A text line of 19 moves the box up by (19 - 16) / 2
        // = 1 and makes it 19 high.
        if (lineHeight > boxHeight) {
            boxY -= (lineHeight - boxHeight) / 2;
            boxHeight = lineHeight;
        }
        _DrawText(context, text, x, boxY, w - h, boxHeight, kAlignmentXCenter, kAlignmentYCenter, kTextWrappingNone,
                  kTextTrimmingNone, true);
        // The text got the width minus the height, which leaves a square at the right end for the
        // icon.
        icon.GetNormal().Draw(context.graphicsContext, x + w - h, y + (h - S) / 2, S, S);
    } else {
        icon.GetNormal().Draw(context.graphicsContext, x + (w - S) / 2, y + (h - S) / 2, S, S);
    }
}

void LTabbedToolBarPrivate::DrawToolbarBackground(LPaintContext& context)
{
    const int W = GetWidth(), T = m_tabStripHeight, R = GetItemRowHeight();
    _FillRectGradient(context, LGuiColorOpaque8(255, 255, 255),
                      LTabbedToolBarScaled(PColorControlBackground(), 0.87), true, 0, T, W, R);
    const LPoint line[] = {{0, T + R - 1}, {W, T + R - 1}};
    LTabbedToolBarStroke(context, LGuiColor{}, line, 2);
}

// Decides anew at each paint which dividers are visible, so hiding items takes their separators
// along. Walking from the right, a divider stays only if a visible item lies between it and the
// next divider. The overflow button must be hidden during the walk, or it would count as such an
// item.
void LTabbedToolBarPrivate::LayoutSeparators(LTabbedToolBarTabInternal& tab)
{
    const int divider = kLToolBarItemSeparator | kLToolBarItemFlexibleSpace;
    bool itemOnRight = false;
    int leftmostShown = -1;
    for (int i = tab.itemCount - 1; i >= 0; --i) {
        LToolBarItemInternal& item = tab.items[i];
        if (item.typeMask & divider) {
            if (itemOnRight) {
                item.hidden = false;
                leftmostShown = i;
            } else if (item.typeMask & kLToolBarItemSeparator) {
                // Only separators are hidden here. A flexible space with nothing on its right is
                // left as it was, which keeps the end marker usable as the border between the
                // groups.
                item.hidden = true;
            }
            itemOnRight = false;
        } else if (!item.hidden) {
            itemOnRight = true;
        }
    }
    if (leftmostShown < 0)
        return;
    // For separator A, separator B and one item, the walk hides A and keeps B as the leftmost.
    // Nothing visible stands before B, so B is hidden too and the item starts the row.
    for (int i = 0; i < leftmostShown; ++i)
        if (!(tab.items[i].typeMask & divider) && !tab.items[i].hidden)
            return;
    // Nothing to separate it from on its left.
    tab.items[leftmostShown].hidden = true;
}

// Computes the item's width and also places it. x is the running edge: it moves right for the left
// group and left for the right group. A hidden item keeps its old rectangle and takes no space.
void LTabbedToolBarPrivate::MeasureToolbarButton(LPaintContext& context, LToolBarItemInternal& item, bool fromRight,
                                                 int& x, int y, int height)
{
    if (item.hidden)
        return;
    const double s = m_window->GetBackingScaleFactor();
    item.y = y;
    item.height = height;
    int width = 0;
    if (item.typeMask & (kLToolBarItemSeparator | kLToolBarItemFlexibleSpace)) {
        width = int(10 * s);
    } else if (item.overflowItem) {
        width = int(22 * s);
        fromRight = true;
    } else {
        const int c = LTabbedToolBarTextWidth(context, item.caption) + MapCharacterUnitsToPixelsX(2);
        // The larger of caption and image width counts. At scale 1 with characters 8 pixels wide,
        // the image side is 32 + 32 = 64, so short captions all give items of equal width.
        const int icon = int(32 * s) + int(4 * m_window->GetCharWidthPixels() + 0.5f);
        const int base = c > icon ? c : icon;
        const int arrow = MapCharacterUnitsToPixelsX(1.875f);
        if (item.typeMask & kLToolBarItemSplitDropDown) {
            // The arrow may use free room beside a short caption. With a caption side of 50, a
            // base of 64 and an arrow of 15, the spare 14 is taken off and the item is 65 wide. A
            // caption that fills the base gets the full arrow width added.
            int spare = base - c;
            const int most = MapCharacterUnitsToPixelsX(2.5f);
            if (spare > most)
                spare = most;
            width = base + arrow - (spare > 0 ? spare : 0);
        } else if (item.typeMask & kLToolBarItemWholeDropDown) {
            width = base + arrow;
        } else {
            width = base;
        }
    }
    item.width = width;
    if (fromRight) {
        // From the right, x is the item's right edge, so it moves before it is stored: 599 with a
        // width of 64 puts the item at 535.
        x -= width;
        item.x = x;
    } else {
        item.x = x;
        x += width;
    }
}

// Draws a triangle pointing down, each row one pixel shorter at both ends. Size 7 gives four rows,
// the last from x + 3 to x + 4. It uses the pen the caller has set, which is how greyed items get
// a paler arrow.
void LTabbedToolBarPrivate::PaintArrow(LPaintContext& context, int x, int y, int size)
{
    for (int k = 0; x + k <= x + size - k; ++k)
        DrawLine(context, x + k, y + k, x + size - k, y + k);
}

void LTabbedToolBarPrivate::DrawButtonDropdown(LPaintContext& context, const LToolBarItemInternal& item)
{
    const double s = m_window->GetBackingScaleFactor();
    const int n = int(7 * s);
    // With characters 8 pixels wide the terms are +4, -10, -4 and -1, so the arrow starts 11
    // pixels before the item's right edge and ends 4 before it. This centres it roughly in the
    // strip that DrawMenuDownButton paints.
    const int x = item.x + item.width + LPaintRoundHalfAway((MapCharacterUnitsToPixelsX(1.875f) - n) / 2.0) -
                  (MapCharacterUnitsToPixelsX(1.375f) & ~1) - MapCharacterUnitsToPixelsX(0.5f) - 1;
    // (n + int(s)) / 2 is the number of rows PaintArrow draws: 4 for size 7 at scale 1, 8 for size
    // 14 at scale 2.
    const int y = item.y + (item.height - (n + int(s)) / 2) / 2;
    PaintArrow(context, x, y, n);
}

void LTabbedToolBarPrivate::DrawButtonWholeDropdown(LPaintContext& context, const LToolBarItemInternal& item)
{
    const double s = m_window->GetBackingScaleFactor();
    const int n = int(7 * s);
    // The arrow moves with the image, which DrawButton also shifts by this amount while pressed.
    const int d = item.pressed ? int(s) : 0;
    const int x = item.x + item.width / 2 + d + int(19 * s);
    const int y = item.y + (item.height - (n + int(s)) / 2) / 2 + d;
    PaintArrow(context, x, y, n);
}

void LTabbedToolBarPrivate::DrawDownButton(LPaintContext& context, int x, int y, int w, int h)
{
    const LGuiColorAlpha shade = LGuiColorOpaque8(136, 155, 171), white = LGuiColorOpaque8(255, 255, 255);
    _FillRectGradient(context, white, shade, true, x + 2, y + 4, w - 3, h - 8);
    // A short gradient the other way round over the first three rows looks like a shadow at the
    // inner top edge, which makes the button seem sunken.
    _FillRectGradient(context, shade, white, true, x + 2, y + 4, w - 3, 3);
    FillRect(context, LGuiSolidBrush(LGuiColor8(136, 155, 171)), float(x + 2), float(y + 4), 1.0f,
             float(h - 8));
    // Nine points for eight corners: the last repeats the first to close the outline with its cut
    // corners.
    const LPoint outline[] = {{x + 3, y + 3},         {x + w - 3, y + 3}, {x + w - 1, y + 5},
                              {x + w - 1, y + h - 6}, {x + w - 3, y + h - 4}, {x + 3, y + h - 4},
                              {x + 1, y + h - 6},     {x + 1, y + 5},     {x + 3, y + 3}};
    LTabbedToolBarStroke(context, LGuiColor{}, outline, 9);
}

void LTabbedToolBarPrivate::DrawHotButton(LPaintContext& context, const LToolBarItemInternal& item, int x, int y,
                                          int w, int h)
{
    _FillRectGradient(context, LGuiColorOpaque8(255, 255, 255), LGuiColorOpaque8(154, 176, 194), true, x + 2,
                      y + 4, w - 3, h - 8);
    const LPoint outline[] = {{x + 3, y + 3},         {x + w - 3, y + 3}, {x + w - 1, y + 5},
                              {x + w - 1, y + h - 6}, {x + w - 3, y + h - 4}, {x + 3, y + h - 4},
                              {x + 1, y + h - 6},     {x + 1, y + 5},     {x + 3, y + 3}};
    LTabbedToolBarStroke(context, item.outlinePen.colour, outline, 9);
}

void LTabbedToolBarPrivate::DrawMenuDownButton(LPaintContext& context, const LToolBarItemInternal& item, int x, int y,
                                               int w, int h)
{
    DrawHotButton(context, item, x, y, w, h);
    const float cw = m_window->GetCharWidthPixels();
    const int a = int(0.5f * cw + 0.5f), b = int(1.375f * cw + 0.5f);
    // The arrow strip uses the same character fractions, 0.5 and 1.375, as DrawButtonDropdown.
    // Change both together, or the arrow leaves its strip. With characters 8 pixels wide the line
    // stands 16 pixels before the right edge.
    const int lineX = x + w - 1 - a - b;
    const LPoint line[] = {{lineX, y + 3}, {lineX, y + h - 5}};
    LTabbedToolBarStroke(context, item.outlinePen.colour, line, 2);
    const int ax = x + w - b - a, aw = b + a - 1, ah = h - 8;
    const LGuiColorAlpha white = LGuiColorOpaque8(255, 255, 255);
    const LGuiColorAlpha dark = LTabbedToolBarScaled(PColorControlBackground(), 0.68);
    _FillRectGradient(context, white, dark, true, ax, y + 4, aw, ah);
    _FillRectGradient(context, dark, white, true, ax, y + 4, aw, 3);
    FillRect(context, LGuiSolidBrush(LGuiColor{dark.red, dark.green, dark.blue}), float(ax), float(y + 4), 1.0f,
             float(ah));
}

void LTabbedToolBarPrivate::DrawChevron(LPaintContext& context, const LToolBarItemInternal& item)
{
    const int cx = item.x + item.width / 2, cy = item.y + item.height / 2;
    const float cw = m_window->GetCharWidthPixels();
    const int arm = int(0.4f * cw + 0.5f), step = int(0.5f * cw + 0.5f);
    const LGuiColor colours[] = {LGuiColor8(255, 255, 255), LGuiColor{}, LGuiColor8(96, 96, 128)};
    // Two marks side by side, each built from three strokes moved by one pixel. Later strokes lie
    // over earlier ones, so the order of the colours matters.
    for (int mark = 0; mark < 2; ++mark) {
        const int mx = cx + mark * step;
        for (int k = 0; k < 3; ++k) {
            const LPoint upper[] = {{mx + k, cy}, {mx - arm, cy - arm - k}};
            const LPoint lower[] = {{mx + k, cy}, {mx - arm, cy + arm + k}};
            LTabbedToolBarStroke(context, colours[k], upper, 2);
            LTabbedToolBarStroke(context, colours[k], lower, 2);
        }
    }
}

// Draws one item at the place measured before and records whether it can be seen. The shown flag
// set here is what hit tests, tips and the overflow menu rely on, so each way out for a drawable
// item has to set it.
void LTabbedToolBarPrivate::DrawButton(LPaintContext& context, LToolBarItemInternal& item)
{
    if (item.hidden || (item.typeMask & kLToolBarItemFlexibleSpace)) {
        item.shown = false;
        return;
    }
    const double s = m_window->GetBackingScaleFactor();
    if (item.typeMask & kLToolBarItemSeparator) {
        SetPen(context, m_linePen);
        const int x = item.x + item.width / 2;
        DrawLine(context, x, item.y + int(4 * s), x, item.y + item.height - int(4 * s));
        return;
    }
    if (item.overflowItem) {
        if (item.pressed)
            DrawDownButton(context, item.x, item.y, item.width, item.height);
        else if (item.hot)
            DrawHotButton(context, item, item.x, item.y, item.width, item.height);
        DrawChevron(context, item);
        item.shown = true;
        return;
    }
    const bool split = item.typeMask & kLToolBarItemSplitDropDown;
    const bool whole = item.typeMask & kLToolBarItemWholeDropDown;
    float tw = 0, th = 0;
    const LDrawTextFormat wrapped(kAlignmentXCenter, kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone, false);
    // The caption may wrap within the item's width, so its height is measured and the text is
    // placed upwards from the bottom edge.
    MeasureText(context, tw, th, item.caption, LBoundingBox2T<float>{0, 0, float(item.width), 0}, wrapped);
    const int textHeight = LTabbedToolBarCeil(th);
    const int N = int(32 * s);
    const int arrowWidth = MapCharacterUnitsToPixelsX(1.875f);
    // The image is centred in the part left of the arrow. For an item at 100 that is 79 wide, with
    // an arrow of 15 and an image of 32, it starts at 100 - 16 + 32 = 116.
    const int iconX = item.x - N / 2 + ((split || whole) ? item.width - arrowWidth : item.width) / 2;
    const int iconY = item.y + int(8 * s);
    const int captionTop =
        item.y + item.height - textHeight - int(0.25f * m_window->GetCharHeightPixels() + 0.5f);
    const bool hasImage = item.LoadBitmap(s);
    // Without image and caption there is nothing to click, so the item is marked as not shown and
    // the mouse code passes over it.
    if (!hasImage && !item.caption[0]) {
        item.shown = false;
        return;
    }
    const bool down = item.pressed || item.checked;
    // A greyed item gets neither hot nor pressed face. The pen chosen here is the one its
    // drop-down arrow is drawn with further down.
    if (item.greyed) {
        item.bitmap.GetDisabled().Draw(context.graphicsContext, iconX, iconY, N, N);
        SetPen(context, m_linePen);
        context.textColour = LGuiColorOpaque8(128, 128, 128);
    } else {
        if (whole && item.pressed) {
            const int bx = iconX - int(4 * s), by = iconY - int(4 * s);
            const int bw = N + int(16 * s), bh = N + int(6 * s);
            _FillRectGradient(context, LGuiColorOpaque8(160, 160, 160), LGuiColorOpaque8(210, 210, 210), true,
                              bx, by, bw, bh);
            DrawFrameAA(context, LGuiColorRef(LGuiColor8(130, 130, 130)), float(bx), float(by), float(bw),
                        float(bh), 1.0f);
        }
        if (down) {
            DrawDownButton(context, item.x, item.y, item.width, item.height);
            // Image and caption move a little while the item is down, for pressed and checked
            // items alike.
            item.bitmap.GetNormal().Draw(context.graphicsContext, iconX + int(s), iconY + int(s), N, N);
        } else {
            // The pressed arrow comes before the hot look, since the pointer is over the item in
            // both cases.
            if (item.arrowPressed)
                DrawMenuDownButton(context, item, item.x, item.y, item.width, item.height);
            else if (item.hot)
                DrawHotButton(context, item, item.x, item.y, item.width, item.height);
            item.bitmap.GetNormal().Draw(context.graphicsContext, iconX, iconY, N, N);
        }
        LGuiPen black;
        black.width = 1;
        SetPen(context, black);
        const PColor text = PColorControlText();
        context.textColour = LTabbedToolBarScaled(text, 1.0);
    }
    if (split)
        DrawButtonDropdown(context, item);
    else if (whole)
        DrawButtonWholeDropdown(context, item);
    const int d = down ? 1 : 0;
    int captionX = item.x + d, captionWidth = item.width;
    // The caption of a split item stays clear of the arrow strip. With characters 8 pixels wide an
    // item of 65 leaves 65 - 4 - 4 - 11 = 46 for the text, starting 4 further right.
    if (split) {
        captionX += 4;
        captionWidth = item.width - MapCharacterUnitsToPixelsX(0.5f) - 4 - (MapCharacterUnitsToPixelsX(1.375f) | 1);
    }
    _DrawText(context, item.caption, captionX, captionTop, captionWidth, textHeight, kAlignmentXCenter,
              kAlignmentYTop, kTextWrappingWrap, kTextTrimmingNone, true);
    item.shown = true;
}

// Lays out and draws the current tab's items. Items before the first flexible space run from the
// left, those after it from the right edge. When the two groups meet, the overflow button appears
// and left items that no longer fit go into its menu.
void LTabbedToolBarPrivate::DrawToolbar(LPaintContext& context)
{
    DrawToolbarBackground(context);
    if (m_currentTab < 0 || m_currentTab >= m_tabCount || m_tabs[m_currentTab].hidden)
        return;
    LTabbedToolBarTabInternal& tab = m_tabs[m_currentTab];
    if (tab.itemCount < 2)
        return;
    context.font = m_smallFont;
    SetPen(context, m_linePen);
    const int count = tab.itemCount;
    LToolBarItemInternal& overflow = tab.items[count - 1];
    // Hidden for the first pass, so that neither the separators nor the right group reckon with it
    // before it is known to be needed.
    overflow.hidden = true;
    LayoutSeparators(tab);

    const int W = GetWidth(), T = m_tabStripHeight, R = GetItemRowHeight();
    // The left group ends with the first flexible space; the end marker
    // guarantees one.
    int flex = 0;
    while (flex < count - 1 && !(tab.items[flex].typeMask & kLToolBarItemFlexibleSpace))
        ++flex;
    int x = 0;
    for (int i = 0; i <= flex; ++i)
        MeasureToolbarButton(context, tab.items[i], false, x, T, R - 2);
    const int leftEnd = x;
    const auto placeRightGroup = [&](bool withOverflow) {
        int rx = W - 1;
        if (withOverflow)
            MeasureToolbarButton(context, overflow, true, rx, T, R);
        for (int i = count - 2; i > flex; --i)
            MeasureToolbarButton(context, tab.items[i], true, rx, T, R);
        return rx;
    };
    const int rightEnd = placeRightGroup(false);
    // Shown for one call because a hidden item is not measured. This gives the button a current x,
    // which the fit test uses when the right group is empty.
    overflow.hidden = false;
    int rx = rightEnd;
    MeasureToolbarButton(context, overflow, true, rx, T, R);
    overflow.hidden = true;

    int firstRight = count - 1;
    for (int i = flex + 1; i < count - 1; ++i)
        if (!tab.items[i].hidden) {
            firstRight = i;
            break;
        }
    // A hidden flexible space keeps an old place: the left group's end
    // stands in for it.
    const LToolBarItemInternal& space = tab.items[flex];
    const int spaceX = space.hidden ? leftEnd : space.x;
    // At scale 1 in a bar 600 wide with no right group, the overflow button would start at 599 -
    // 22 = 577. Left items ending at 570 fit; ending at 580 they do not, and the button is turned
    // on.
    if (spaceX >= tab.items[firstRight].x) {
        overflow.hidden = false;
        // The right group is placed again, now starting left of the overflow button.
        placeRightGroup(true);
    }
    // The cut is the left edge of the first visible thing on the right, at its final place. The
    // overflow item is accepted even when hidden, so a value is found in any case.
    int cut = overflow.x;
    for (int i = flex + 1; i < count; ++i)
        if (tab.items[i].overflowItem || !tab.items[i].hidden) {
            cut = tab.items[i].x;
            break;
        }
    // DrawButton is not called for a hidden overflow button, so its old flag has to be cleared
    // here or it would still take clicks and tips.
    if (overflow.hidden)
        overflow.shown = false;
    for (int i = count - 1; i >= 0; --i) {
        LToolBarItemInternal& item = tab.items[i];
        // Not shown but also not hidden is the mark by which ShowChevronMenu finds these items.
        // Their mouse state is cleared because the pointer can no longer reach them.
        if (i < flex && !item.hidden && item.x + item.width >= cut) {
            // Listed in the overflow menu instead.
            item.shown = item.hot = item.pressed = item.tooltipSet = false;
            continue;
        }
        if (item.overflowItem && item.hidden)
            continue;
        DrawButton(context, item);
    }
}

// Lays out and paints the whole bar from left to right. The stored positions and m_tabsRight are
// what the mouse handlers test against, so they must be written even where a part looks unchanged.
void LTabbedToolBarPrivate::Prepaint(LPaintContext& context)
{
    if (!m_window || !m_tabs)
        return;
    // The fonts are swapped several times below; this puts the context's own font back at the end.
    LFontRestoreScope restoreFont(context);
    const int W = GetWidth(), T = m_tabStripHeight, R = GetItemRowHeight();
    const int S = GetSmallIconSize(), half = MapCharacterUnitsToPixelsX(0.5f);
    FillRect(context, LGuiSolidBrush(m_background), 0.0f, 0.0f, float(W), float(T));
    context.font = m_toolbarFont;

    // The right limit for the tabs leaves room for the help icon with half a character on each
    // side. Compact mode takes off the collapse button as well.
    int limit = W - S - 2 * half;
    if (m_compact) {
        const int wide = MapCharacterUnitsToPixelsX(17);
        // The button carries its text only if that leaves the tabs alone. With a width of 600,
        // tabs and gap of 404 and a text button of 136, the free 196 is enough; otherwise a square
        // icon button is used.
        m_collapseButtonHasText = wide < W - (TabsWidth(context) + m_tabGap);
        m_collapseButtonWidth = m_collapseButtonHasText ? wide : T - 2 * half;
        m_collapseButtonHeight = T - 2 * half;
        limit -= 2 * half + m_collapseButtonWidth;
    }
    m_tabsRight = limit;
    SetPen(context, m_linePen);
    DrawLine(context, 0, T - 1, W, T - 1);

    // A hidden current tab is replaced by the next visible one to the right, else by one to the
    // left. No command is sent for this, unlike a choice through TabToolBarUpdate. If no tab is
    // visible the index stays and DrawToolbar paints only the background.
    if (m_currentTab >= 0 && m_currentTab < m_tabCount && m_tabs[m_currentTab].hidden) {
        int next = -1;
        for (int t = m_currentTab + 1; t < m_tabCount && next < 0; ++t)
            if (!m_tabs[t].hidden)
                next = t;
        for (int t = m_currentTab - 1; t >= 0 && next < 0; --t)
            if (!m_tabs[t].hidden)
                next = t;
        if (next >= 0)
            m_currentTab = next;
    }

    // Must come before the loop, since TabWidth includes the shrink set here.
    ShrinkTabs(context, limit);
    int x = m_tabGap;
    for (int t = 0; t < m_tabCount; ++t) {
        LTabbedToolBarTabInternal& tab = m_tabs[t];
        if (tab.hidden)
            continue;
        tab.x = x;
        tab.width = TabWidth(context, t);
        x += tab.width + m_tabGap;
        // The current tab's colours win when it is also the hot one.
        const TabColours* colours = t == m_currentTab ? &m_currentTabColours
                                    : t == m_hotTab   ? &m_hotTabColours
                                                      : nullptr;
        DrawTab(context, t, colours);
    }

    // The share-link row gives way to the tabs and comes back when there is
    // room, unless the user hid it.
    m_shareLinkBar.m_right = limit - half;
    m_shareLinkBar.m_top = (T - S) / 2;
    // Measured after shrinking, so the share-link row competes with the tabs' final width.
    const int tabsEnd = TabsWidth(context) + m_tabGap;
    const int shareLeft = m_shareLinkBar.m_right - m_shareLinkBar.m_totalWidth;
    // With the tabs ending at 404, a row 100 wide that ends at 560 starts at 460 and stays. Only
    // the current state changes here, not the wish, so the row can return.
    if (m_shareLinkBar.m_shown && shareLeft < tabsEnd) {
        m_shareLinkBar.m_shown = false;
        m_shareLinkBar.m_menu.EnableMenuItem(kLShareLinkHide, false);
        m_shareLinkBar.m_menu.EnableMenuItem(kLShareLinkShow, true);
    } else if (!m_shareLinkBar.m_shown && m_shareLinkBarWanted && shareLeft >= tabsEnd) {
        m_shareLinkBar.m_shown = true;
        m_shareLinkBar.m_menu.EnableMenuItem(kLShareLinkHide, true);
        m_shareLinkBar.m_menu.EnableMenuItem(kLShareLinkShow, false);
    }

    // The point where the overflow menu hangs, relative to the control: the bottom right, moved
    // left of the collapse button in compact mode.
    m_overflowAnchor = LPoint{m_compact ? W - m_collapseButtonWidth : W, T + R};

    m_helpButtonX = limit + half;
    m_helpButtonY = (T - S) / 2;
    const bool helpDown = m_pressedButton == 1 && m_pressedLook;
    if (helpDown)
        m_helpIcon.GetDown().Draw(context.graphicsContext, m_helpButtonX, m_helpButtonY, S, S);
    else
        m_helpIcon.GetNormal().Draw(context.graphicsContext, m_helpButtonX, m_helpButtonY, S, S);

    if (m_compact) {
        m_collapseButtonX = m_helpButtonX + S + half;
        m_collapseButtonY = half;
        DrawCollapseButton(context);
    }
    if (!(m_compact && m_collapsed))
        DrawToolbar(context);
    m_shareLinkBar.Draw(context);
}

// --- Mouse input ---

LTabbedToolBarTabInternal* LTabbedToolBarPrivate::GetCurrentTabRecord() const
{
    if (!m_tabs || m_currentTab < 0 || m_currentTab >= m_tabCount)
        return nullptr;
    return &m_tabs[m_currentTab];
}

// Tests the rectangle of the last paint. Left and top edges belong to the tab, right and bottom do
// not. The tolerance widens all four sides, for releases slightly off the tab.
bool LTabbedToolBarPrivate::IsTabUnderPoint(int index, int x, int y, int tolerance) const
{
    if (!m_tabs || index < 0 || index >= m_tabCount || m_tabs[index].hidden)
        return false;
    const LTabbedToolBarTabInternal& tab = m_tabs[index];
    return x >= tab.x - tolerance && x < tab.x + tab.width + tolerance && y >= m_tabTopInset - tolerance &&
           y < m_tabStripHeight + tolerance;
}

int LTabbedToolBarPrivate::GetTabUnderPoint(int x, int y, int tolerance) const
{
    // Tabs that could not shrink enough may reach past this limit, where the buttons on the right
    // take the clicks.
    if (x >= m_tabsRight)
        return -1;
    for (int t = 0; t < m_tabCount; ++t)
        if (IsTabUnderPoint(t, x, y, tolerance))
            return t;
    return -1;
}

// Returns 1 for the help button, 9 for the collapse button and 0 for neither. The hot, pressed and
// tooltip button fields hold these same numbers.
int LTabbedToolBarPrivate::WhichButtonHit(int x, int y) const
{
    const int S = GetSmallIconSize();
    if (x >= m_helpButtonX && x <= m_helpButtonX + S && y >= m_helpButtonY && y <= m_helpButtonY + S)
        return 1;
    if (m_compact && x >= m_collapseButtonX && x <= m_collapseButtonX + MapCharacterUnitsToPixelsX(17) &&
        y >= m_collapseButtonY && y <= m_collapseButtonY + S)
        return 9;
    return 0;
}

// The arrow part begins 19 pixels right of the centre. An item at 100 that is 79 wide has it from
// 100 + 39 + 19 = 158 on. OpenPopupMenu handles this part and DepressToolbarButton the rest, so
// both must ask here.
bool LTabbedToolBarPrivate::IsSplitArrowPart(const LToolBarItemInternal& item, int x) const
{
    return (item.typeMask & kLToolBarItemSplitDropDown) && x >= item.x + item.width / 2 + 19;
}

// Accepts -1, so callers can pass the hot tab without checking it. The extra width covers the
// outline's right edge, which is drawn at x plus width.
void LTabbedToolBarPrivate::UpdateTabArea(int index)
{
    if (index < 0 || index >= m_tabCount || !m_window)
        return;
    const LTabbedToolBarTabInternal& tab = m_tabs[index];
    Update(tab.x, m_tabTopInset, tab.width + int(m_window->GetBackingScaleFactor()), m_tabBodyHeight);
}

void LTabbedToolBarPrivate::RemoveToolTip()
{
    if (PView* view = GetView())
        view->SetToolTip(nullptr);
}

// An empty text takes the old tooltip away instead of leaving it over an item that has none.
void LTabbedToolBarPrivate::SetToolTip(const char* text, const LRectangle& rect, const LKeyToCommandMap* key)
{
    if (!m_window || !text || !text[0]) {
        RemoveToolTip();
        return;
    }
    m_window->UpdateTool(m_toolTip, m_controlId, text, &rect, key, key ? 1 : 0);
}

void LTabbedToolBarPrivate::SetItemToolTip(const LToolBarItemInternal& item)
{
    const LRectangle rect{item.x, item.y, item.x + item.width, item.y + item.height};
    // An item with tooltip "Print" and shortcut text "P" shows "Print (P)". Without a tooltip text
    // the shortcut alone is not shown.
    if (item.shortcut.GetValue() != 0 && item.tooltip[0]) {
        LStringLongTemplate<char> text(item.tooltip);
        text.Append(" (");
        text.Append(item.shortcutText);
        text.Append(")");
        SetToolTip(text.GetString(), rect, nullptr);
    } else {
        SetToolTip(item.tooltip, rect, nullptr);
    }
}

// Returns the tabs to normal colours for this session. The run count itself is not written here.
void LTabbedToolBarPrivate::EndFirstRunDimming()
{
    if (m_firstRunDimIndex != -1 && LUserSettingGet<int>("Settings", "Runs", 0) == 0) {
        m_firstRunDimIndex = -1;
        Update();
    }
}

// Handles the parts that act on the press itself: whole drop-downs, the arrow of split items and
// the overflow button. Other items are left to DepressToolbarButton and act on release.
void LTabbedToolBarPrivate::OpenPopupMenu(int x, int y)
{
    LTabbedToolBarTabInternal* tab = GetCurrentTabRecord();
    if (!tab || !IsInItemRow(y))
        return;
    for (int i = 0; i < tab->itemCount; ++i) {
        LToolBarItemInternal& item = tab->items[i];
        const bool eligible = item.shown && !item.hidden &&
                              !(item.typeMask & (kLToolBarItemSeparator | kLToolBarItemFlexibleSpace)) &&
                              x >= item.x && x < item.x + item.width;
        int command = 0;
        bool reacts = false;
        if (eligible && (item.typeMask & kLToolBarItemWholeDropDown)) {
            // An item with both drop-down bits shows the pressed arrow, but still sends its own
            // command instead of the drop-down command.
            if (item.typeMask & kLToolBarItemSplitDropDown)
                item.arrowPressed = true;
            else
                item.pressed = true;
            command = item.command;
            reacts = true;
        } else if (eligible && (item.typeMask & kLToolBarItemSplitDropDown)) {
            if (IsSplitArrowPart(item, x)) {
                item.arrowPressed = true;
                command = item.dropdownCommand;
                reacts = true;
            }
        } else if (eligible && item.overflowItem) {
            item.pressed = true;
            reacts = true;
        }
        if (!reacts) {
            item.hot = false;
            continue;
        }
        // While this is set, EvMouseMove and EvMouseOut leave the pressed look alone, so mouse
        // events that arrive while the menu is open do not raise the button.
        item.clicked = true;
        UpdateItemRect(item);
        if (item.overflowItem) {
            ShowChevronMenu();
            // The menu has taken the press: its button comes up with it.
            item.pressed = false;
            UpdateItemRect(item);
        } else {
            // Ids below 1 send nothing, for instance when no drop-down command was stored.
            if (command >= 1)
                m_window->PostCommand(command);
            // The press has no release step of its own. After 0.3 seconds the timer runs
            // EvMouseOut, which raises the button because clicked is false again by then.
            m_timer.Install(0.3);
        }
        item.clicked = false;
    }
}

// Starts a press that takes effect on release. It excludes the parts OpenPopupMenu has handled, so
// one press does not act twice.
void LTabbedToolBarPrivate::DepressToolbarButton(int x, int y)
{
    LTabbedToolBarTabInternal* tab = GetCurrentTabRecord();
    if (!tab || !IsInItemRow(y))
        return;
    for (int i = 0; i < tab->itemCount; ++i) {
        LToolBarItemInternal& item = tab->items[i];
        const bool eligible = item.shown && !item.hidden && !(item.typeMask & kLToolBarItemSeparator) &&
                              x >= item.x && x < item.x + item.width &&
                              !(item.typeMask & kLToolBarItemWholeDropDown) && !IsSplitArrowPart(item, x) &&
                              !item.overflowItem;
        if (!eligible) {
            item.hot = false;
            continue;
        }
        // With the capture, moves and the release arrive even outside the bar, so the press can be
        // followed and ended properly.
        SetCapture();
        m_capturedItem = &item;
        item.pressed = true;
        item.hot = false;
        UpdateItemRect(item);
    }
}

// A press on a tab ends the handler at once, since tabs lie outside the item row. The tab is only
// remembered; the change comes on release.
void LTabbedToolBarPrivate::EvLButtonDown(int x, int y)
{
    if (!m_window || !m_tabs)
        return;
    m_hotTab = -1;
    m_hotButton = 0;
    const int tab = GetTabUnderPoint(x, y, 0);
    if (tab >= 0) {
        m_pressedTab = tab;
        EndFirstRunDimming();
        return;
    }
    m_pressedButton = WhichButtonHit(x, y);
    m_pressedLook = m_pressedButton != 0;
    if (m_pressedButton != 0)
        Update();
    OpenPopupMenu(x, y);
    if (!(m_compact && m_collapsed))
        DepressToolbarButton(x, y);
    if (m_shareLinkBar.EvLButtonDown(x, y)) {
        SetCapture();
        UpdateShareLinkBar();
    }
}

void LTabbedToolBarPrivate::EvDoubleClick(int x, int y)
{
    // The second press of a double click counts as a normal press, so quick repeated clicks are
    // not lost.
    EvLButtonDown(x, y);
}

void LTabbedToolBarPrivate::EvLButtonUp(int x, int y)
{
    if (!m_window || !m_tabs)
        return;
    ReleaseCapture();
    // On a collapsed bar a click on a tab also opens the item row, besides selecting the tab
    // below.
    if (m_compact && m_collapsed && GetTabUnderPoint(x, y, 0) >= 0)
        m_window->PostCommand(kLTabbedToolBarCollapseCommand);
    if (m_pressedTab >= 0) {
        const int pressed = m_pressedTab;
        // A release away from the pressed tab only ends the press.
        m_pressedTab = -1;
        // A release up to one character outside the tab still counts. The index was copied before
        // being reset, because it has to be cleared in either case.
        if (IsTabUnderPoint(pressed, x, y, MapCharacterUnitsToPixelsX(1))) {
            TabToolBarUpdate(pressed);
            return;
        }
    }
    // -1 means the share-link row has nothing to do; other values are command ids.
    const int shareCommand = m_shareLinkBar.EvLButtonUp(x, y);
    if (shareCommand != -1) {
        m_window->SendCommand(shareCommand);
        UpdateShareLinkBar();
    }
    // The release must be over the button that was pressed. Dragging off and letting go cancels.
    if (m_pressedButton != 0 && WhichButtonHit(x, y) == m_pressedButton) {
        if (m_pressedButton == 9)
            m_window->PostCommand(kLTabbedToolBarCollapseCommand);
        else if (m_pressedButton == 1)
            m_window->CmHelp();
    }
    if (m_pressedButton != 0) {
        m_pressedButton = 0;
        m_pressedLook = false;
        Update();
    }
    LTabbedToolBarTabInternal* tab = GetCurrentTabRecord();
    if (tab && IsInItemRow(y)) {
        for (int i = 0; i < tab->itemCount; ++i) {
            LToolBarItemInternal& item = tab->items[i];
            // Drop-down parts acted on the press and are skipped, so their command is not posted a
            // second time.
            if (!item.shown || !item.pressed ||
                (item.typeMask & (kLToolBarItemSeparator | kLToolBarItemWholeDropDown)) || IsSplitArrowPart(item, x))
                continue;
            if (x >= item.x && x < item.x + item.width) {
                // The group spans the tab: the others are unchecked and this one is checked.
                // Clicking the checked item again leaves it checked.
                if (item.IsGroup()) {
                    for (int j = 0; j < tab->itemCount; ++j) {
                        if (j != i && tab->items[j].IsGroup()) {
                            tab->items[j].checked = false;
                            tab->items[j].clicked = false;
                        }
                    }
                    item.checked = true;
                    item.pressed = false;
                } else if (item.IsCheckable()) {
                    item.checked = !item.checked;
                    item.pressed = false;
                }
                item.clicked = true;
                // Posted after the check state has changed, so a handler that calls
                // GetToolBarItemCheck reads the new state.
                if (item.command >= 1)
                    m_window->PostCommand(item.command);
                break;
            }
            if (!(item.IsCheckable() && item.checked)) {
                item.pressed = false;
                item.arrowPressed = false;
                UpdateItemRect(item);
            }
        }
    }
    // Ends the press in all cases, on the item or away from it. A plain item comes up again here,
    // as the loop leaves its pressed flag set.
    if (m_capturedItem) {
        m_capturedItem->pressed = false;
        UpdateItemRect(*m_capturedItem);
        m_capturedItem = nullptr;
    }
    Update();
}

// Works in order of priority: a captured item, then an item still under the pointer, then the
// tabs, the two buttons and finally new items and the share-link row. Each stage that claims the
// pointer returns, so later ones can assume it is free.
void LTabbedToolBarPrivate::EvMouseMove(int x, int y)
{
    if (!m_window || !m_tabs)
        return;
    if (m_capturedItem) {
        LToolBarItemInternal& item = *m_capturedItem;
        // The pressed look follows the pointer while the button is held. If the capture was lost
        // without a release, the press is dropped.
        if (IsCaptured()) {
            item.pressed = IsInItemRow(y) && x >= item.x && x < item.x + item.width;
            UpdateItemRect(item);
        } else {
            item.pressed = false;
            UpdateItemRect(item);
            m_capturedItem = nullptr;
        }
        return;
    }
    LTabbedToolBarTabInternal* tab = GetCurrentTabRecord();
    if (tab) {
        for (int i = 0; i < tab->itemCount; ++i) {
            LToolBarItemInternal& item = tab->items[i];
            if (!item.hot && !item.pressed)
                continue;
            // The pointer is still on the same item, so nothing has to change and its tooltip
            // stays.
            if (IsInItemRow(y) && x >= item.x && x < item.x + item.width)
                return;
            item.hot = false;
            if (!item.clicked)
                item.pressed = false;
            UpdateItemRect(item);
        }
    }

    if (y >= m_tabTopInset && y < m_tabStripHeight) {
        const int over = GetTabUnderPoint(x, y, 0);
        if (over >= 0) {
            // The current tab has its own colours and is not treated as hot.
            const int hot = over == m_currentTab ? -1 : over;
            if (hot != m_hotTab) {
                UpdateTabArea(m_hotTab);
                m_hotTab = hot;
                UpdateTabArea(m_hotTab);
                RemoveToolTip(); // tabs have none
            }
            if (m_hotButton != 0) {
                m_hotButton = 0;
                Update();
            }
            return;
        }
    }

    if (m_pressedButton != 0) {
        const bool over = WhichButtonHit(x, y) == m_pressedButton;
        if (over != m_pressedLook) {
            // Shows whether a release now would count.
            m_pressedLook = over;
            Update();
        }
        return;
    }
    const int hotButton = WhichButtonHit(x, y);
    if (hotButton != m_hotButton) {
        m_hotButton = hotButton;
        Update();
    }
    if (m_hotTab >= 0) {
        UpdateTabArea(m_hotTab);
        m_hotTab = -1;
    }

    // The tooltip field remembers which button has its tip installed, so the tip is not set again
    // at each move.
    if (m_tooltipButton != 0 && m_hotButton == m_tooltipButton)
        return;
    if (m_tooltipButton != 0 && m_hotButton == 0) {
        RemoveToolTip();
        m_tooltipButton = 0;
    } else if (m_tooltipButton == 0 && m_hotButton != 0) {
        m_tooltipButton = m_hotButton;
        const int S = GetSmallIconSize();
        if (m_hotButton == 1) {
            const LKeyToCommandMap key{LKey('/' | kLKeyCommand | kLKeyShift), m_controlId};
            SetToolTip("Show the program help pages",
                       LRectangle{m_helpButtonX, m_helpButtonY, m_helpButtonX + 16, m_helpButtonY + 16}, &key);
        } else {
            SetToolTip(m_collapsed ? "Expand the toolbar" : "Collapse the toolbar",
                       LRectangle{m_collapseButtonX, m_collapseButtonY, m_collapseButtonX + m_collapseButtonWidth,
                                  m_collapseButtonY + S},
                       nullptr);
        }
        return;
    }

    bool overSomething = false;
    if (tab) {
        const bool mouseDown = IsMouseButtonPressed(1);
        for (int i = 0; i < tab->itemCount; ++i) {
            LToolBarItemInternal& item = tab->items[i];
            const bool inside = IsInItemRow(y) && item.shown && !item.hidden &&
                                !(item.typeMask & kLToolBarItemSeparator) && x >= item.x &&
                                x < item.x + item.width;
            if (!inside) {
                item.tooltipSet = false;
                continue;
            }
            overSomething = true;
            // No hot look while the mouse button is down, since a drag begun elsewhere would not
            // click this item.
            if (!mouseDown && !item.pressed && !item.hot) {
                item.hot = true;
                UpdateItemRect(item);
            }
            // Set once on entering. The flag is cleared above when the pointer is elsewhere, so
            // coming back installs the tip again.
            if (!item.tooltipSet) {
                item.tooltipSet = true;
                SetItemToolTip(item);
            }
        }
    }
    if (m_shareLinkBar.EvMouseMove(x, y))
        UpdateShareLinkBar();
    // The share-link row supplies a tip only if no item has claimed the pointer. Without either,
    // the last tip is removed below.
    if (!overSomething && m_shareLinkBar.m_shown && m_shareLinkBar.m_hotIndex >= 0) {
        char text[260] = {};
        LRectangle rect{};
        m_shareLinkBar.GetToolTip(text);
        m_shareLinkBar.GetCurrentButtonPosition(rect);
        SetToolTip(text, rect, nullptr);
        overSomething = true;
    }
    if (!overSomething)
        RemoveToolTip();
}

// Clears all pointer state. It also serves the timer, which uses it to raise drop-down buttons.
void LTabbedToolBarPrivate::EvMouseOut()
{
    if (!m_window || !m_tabs)
        return;
    if (m_hotTab >= 0) {
        UpdateTabArea(m_hotTab);
        m_hotTab = -1;
    }
    // Leaving cancels the press on a tab, so a later release does not select it.
    m_pressedTab = -1;
    if (LTabbedToolBarTabInternal* tab = GetCurrentTabRecord()) {
        for (int i = 0; i < tab->itemCount; ++i) {
            LToolBarItemInternal& item = tab->items[i];
            // Worked out before the flags are cleared, so that only items whose look changes are
            // repainted.
            const bool changed = item.hot || (!item.clicked && (item.pressed || item.arrowPressed));
            item.hot = false;
            if (!item.clicked)
                item.pressed = item.arrowPressed = false;
            if (item.tooltipSet) {
                RemoveToolTip();
                item.tooltipSet = false;
            }
            if (changed)
                UpdateItemRect(item);
        }
    }
    const bool buttonsChanged = m_hotButton != 0 || m_pressedButton != 0;
    m_hotButton = m_pressedButton = 0;
    m_pressedLook = false;
    if (m_tooltipButton != 0) {
        RemoveToolTip();
        m_tooltipButton = 0;
    }
    // The help button and the collapse button to its right both lie from this x on.
    if (buttonsChanged)
        Update(m_helpButtonX, 0, GetWidth() - m_helpButtonX, m_tabStripHeight);
    bool shareHot = false;
    for (LToolBarShareLinkBar::sLinkButton* b = m_shareLinkBar.m_buttons.GetHead(); b; b = b->next) {
        shareHot = shareHot || b->hot;
        b->hot = false;
    }
    m_shareLinkBar.m_hotIndex = m_shareLinkBar.m_previousHotIndex = -1;
    if (shareHot)
        UpdateShareLinkBar();
}

void LTabbedToolBarPrivate::EvMouseIn()
{
    // The mouse button may have been let go outside, so an old press on a tab must not count any
    // more.
    m_pressedTab = -1;
}

// Only a click on the share-link row opens a menu. The tooltip is removed first so it does not
// stay over the menu.
void LTabbedToolBarPrivate::EvRButtonDown(int x, int y)
{
    if (!m_window || !m_shareLinkBar.EvRButtonDown(x, y))
        return;
    RemoveToolTip();
    if (LPopupMenu* menu = m_shareLinkBar.m_menu.GetPopupMenu())
        m_window->DisplayPopupMenu(*menu, false);
}

// Runs 0.3 seconds after a drop-down command was posted by OpenPopupMenu.
void LTabbedToolBarPrivate::tmntfTimer()
{
    EvMouseOut();
    Update();
}

// Builds a menu of the items that had no room at the last paint. Items hidden on purpose are left
// out.
void LTabbedToolBarPrivate::ShowChevronMenu()
{
    const LTabbedToolBarTabInternal* tab = GetCurrentTabRecord();
    if (!tab || !m_window)
        return;
    LCocoaMenu menu;
    menu.Create(m_window, nullptr);
    int entries = 0;
    bool separatorDue = false;
    for (int i = 0; i < tab->itemCount; ++i) {
        const LToolBarItemInternal& item = tab->items[i];
        if (item.overflowItem || (item.typeMask & kLToolBarItemFlexibleSpace))
            continue;
        if (item.typeMask & kLToolBarItemSeparator) {
            // Only between entries: never leading or trailing.
            separatorDue = separatorDue || entries > 0;
            continue;
        }
        if (item.shown || item.hidden)
            continue;
        const bool split = item.typeMask & kLToolBarItemSplitDropDown;
        const bool whole = item.typeMask & kLToolBarItemWholeDropDown;
        LStringLongTemplate<char> text(item.caption);
        if (split)
            text.Append("...");
        // A split item is listed with its drop-down command and dots after its caption; an item
        // with both drop-down bits keeps its own command.
        const int command = split && !whole ? item.dropdownCommand : item.command;
        if (separatorDue) {
            menu.AppendMenuSeparator();
            separatorDue = false;
        }
        if (item.shortcut.GetValue() != 0)
            menu.AppendMenuItemWithShortcut(command, text.GetString(), item.shortcut);
        else
            menu.AppendMenuItem(command, text.GetString());
        menu.EnableMenuItem(command, true);
        menu.CheckMenuItem(command, item.checked);
        ++entries;
    }
    const PClockTime time = PClockGetMonotonicTime();
    // Microseconds, so the 2000 below is 2 milliseconds: a second request that soon after the last
    // menu is dropped. A negative stored time, or one later than now, does not block.
    const int64_t now = time.seconds * 1000000 + time.microseconds;
    if (entries == 0 || (s_lastChevronMenuTime >= 0 && now >= s_lastChevronMenuTime && now - s_lastChevronMenuTime < 2000))
        return;
    s_lastChevronMenuTime = now;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    m_window->GetControlPixels(m_controlId, cx, cy, cw, ch);
    // The anchor is relative to the control, so the control's position is added. The menu is
    // aligned by its right side and thus opens inwards from the bar's right end.
    const LPoint anchor{cx + m_overflowAnchor.x, cy + m_overflowAnchor.y};
    if (LPopupMenu* popup = menu.GetPopupMenu())
        m_window->DisplayPopupMenuAtPointRightAlign(*popup, anchor);
}

// --- The interface ---

LTabbedToolBar::LTabbedToolBar() : m_private(new LTabbedToolBarPrivate(*this)) {}

LTabbedToolBar::~LTabbedToolBar()
{
    delete m_private;
}

void LTabbedToolBar::TabbedToolBarInit(LWindow& window, const LTabbedToolBarTab* tabs, const LKeyToCommandMap* keys,
                                       unsigned long keyCount, int controlId)
{
    if (m_private)
        m_private->TabbedToolBarInit(window, tabs, keys, keyCount, controlId);
}

void LTabbedToolBar::TabbedToolBarInitShortCutKeys(const LKeyToCommandMap* keys, unsigned long count)
{
    if (m_private)
        m_private->InitShortCutKeys(keys, count);
}

// Does nothing before setup, because the private method asks for a repaint even if no item
// matches.
void LTabbedToolBar::HideToolBarItem(int command, bool hide)
{
    if (m_private && m_private->IsSetUp())
        m_private->HideToolBarItem(command, hide);
}

void LTabbedToolBar::EnableToolBarItem(int command, bool enable)
{
    if (m_private)
        m_private->EnableToolBarItem(command, enable);
}

bool LTabbedToolBar::IsToolbarItemShown(int command) const
{
    return m_private && m_private->IsToolbarItemShown(command);
}

// When no item has the command, the result is false and enabled keeps the caller's value.
bool LTabbedToolBar::GetToolBarItemEnabled(int command, bool& enabled) const
{
    const LToolBarItemInternal* item = m_private ? m_private->FindFirst(command) : nullptr;
    if (item)
        enabled = !item->greyed;
    return item != nullptr;
}

void LTabbedToolBar::SetToolBarItemCheck(int command, bool check)
{
    if (m_private)
        m_private->SetToolBarItemCheck(command, check);
}

bool LTabbedToolBar::GetToolBarItemCheck(int command) const
{
    return m_private && m_private->GetToolBarItemCheck(command);
}

void LTabbedToolBar::SetToolBarItemImage(int command, int imageId)
{
    if (m_private && m_private->IsSetUp())
        m_private->SetToolBarItemImage(command, imageId);
}

void LTabbedToolBar::HandleToolBarItemDropdown(LWindow&, int command, int dropdownCommand)
{
    if (m_private)
        m_private->HandleToolBarItemDropdown(command, dropdownCommand);
}

// Returns 0 before setup. The caller's tabs start at 1, so 0 cannot be taken for one of them.
int LTabbedToolBar::GetCurrentTab() const
{
    return m_private && m_private->IsSetUp() ? m_private->m_currentTab : 0;
}

// Takes the same indices as GetCurrentTab. A new tab sends its command just as a click would.
void LTabbedToolBar::SetTabToolBarCurSel(int index)
{
    if (m_private && m_private->IsSetUp())
        m_private->SetTabToolBarCurSel(index);
}

void LTabbedToolBar::TabbedToolBarBubbleTipRun(int command, const char* text, const char*)
{
    if (m_private)
        m_private->TabbedToolBarBubbleTipRun(command, text);
}

bool LTabbedToolBar::GetTabbedToolBarControlBounds(int command, int& x, int& y, int& width, int& height) const
{
    return m_private && m_private->GetTabbedToolBarControlBounds(command, x, y, width, height);
}

void LTabbedToolBar::TabbedToolBarLayout(int& top, int& width, int& height)
{
    if (m_private)
        m_private->TabbedToolBarLayout(top, width, height);
}

// Call TabbedToolBarLayout afterwards, since only that gives the control its new height.
void LTabbedToolBar::EvCollapseExpand()
{
    if (m_private)
        m_private->EvCollapseExpand();
}
