#include "library/widgets/LTabbedToolBar.h"

#include <cstdlib>
#include <cstring>

#include "library/core/LSettings.h"
#include "mac/LMacWindow.h"

namespace {

LGuiColor LTabbedToolBarColour(int r, int g, int b)
{
    return LGuiColor{uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8)};
}

// At most 259 bytes and the terminator.
void LTabbedToolBarCopyText(char* out, const char* text)
{
    out[0] = 0;
    if (!text)
        return;
    std::strncpy(out, text, 259);
    out[259] = 0;
}

} // namespace

// --- Items ---

int LToolBarItemInternal::TypeMaskGetFromItem(const LToolBar::ToolBarItem& item)
{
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
    if (split)
        mask = group ? kLToolBarItemCheckable | kLToolBarItemGroup | kLToolBarItemSplitDropDown
                     : kLToolBarItemSplitDropDown | (check ? kLToolBarItemCheckable : 0);
    else
        mask = group ? kLToolBarItemCheckable | kLToolBarItemGroup : (check ? kLToolBarItemCheckable : 0);
    if (whole)
        mask += kLToolBarItemWholeDropDown;
    else if (mask == 0)
        mask = kLToolBarItemPlain;
    return mask;
}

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

bool LToolBarItemInternal::LoadBitmap()
{
    if (!bitmap.GetNormal().IsEmpty())
        return true;
    if (imageId == 0)
        return false;
    // Icons and images share the resource folders here: one lookup by
    // number covers both kinds.
    return bitmap.LoadFromResource(std::abs(int(imageId)));
}

// --- The implementation ---

LTabbedToolBarPrivate::LTabbedToolBarPrivate(LTabbedToolBar& owner) : m_owner(owner)
{
    m_background = LTabbedToolBarColour(211, 213, 215);
    m_linePen.colour = LTabbedToolBarColour(114, 122, 125);
    m_linePen.width = 1;
    m_currentTabColours = {LTabbedToolBarColour(114, 122, 125), LTabbedToolBarColour(255, 255, 255)};
    m_hotTabColours = {LTabbedToolBarColour(0, 137, 255), LTabbedToolBarColour(85, 170, 255)};
}

LTabbedToolBarPrivate::~LTabbedToolBarPrivate()
{
    m_shareLinkBar.Release();
    ReleaseTabs();
    DestroyPaintControl();
}

void LTabbedToolBarPrivate::ReleaseTabs()
{
    delete[] m_tabs;
    m_tabs = nullptr;
    m_tabCount = 0;
    m_capturedItem = nullptr;
}

void LTabbedToolBarPrivate::AddTabs(const LTabbedToolBarTab* tabs)
{
    ReleaseTabs();
    int count = 0;
    while (tabs && tabs[count].caption)
        ++count;
    m_tabs = new LTabbedToolBarTabInternal[count + 2];
    m_tabCount = count + 1;
    LTabbedToolBarTabInternal& file = m_tabs[0];
    file.caption = new char[5];
    std::memcpy(file.caption, "File", 5);
    file.hidden = true;
    for (int t = 0; t < count; ++t) {
        const LTabbedToolBarTab& source = tabs[t];
        LTabbedToolBarTabInternal& tab = m_tabs[t + 1];
        tab.command = source.command;
        const size_t length = std::strlen(source.caption);
        const size_t kept = length > 259 ? 259 : length;
        tab.caption = new char[kept + 1];
        std::memcpy(tab.caption, source.caption, kept);
        tab.caption[kept] = 0;
        const int itemCount = source.items && source.itemCount > 0 ? source.itemCount : 0;
        tab.itemCount = itemCount + 2;
        tab.items = new LToolBarItemInternal[tab.itemCount];
        for (int i = 0; i < itemCount; ++i)
            tab.items[i].SetValues(source.items[i]);
        LToolBarItemInternal& end = tab.items[itemCount];
        end.typeMask = kLToolBarItemFlexibleSpace;
        LToolBarItemInternal& overflow = tab.items[itemCount + 1];
        LTabbedToolBarCopyText(overflow.tooltip, "Show the hidden options");
        overflow.typeMask = kLToolBarItemPlain;
        overflow.hidden = true;
        overflow.overflowItem = true;
    }
}

void LTabbedToolBarPrivate::CreateFonts()
{
    PView* view = GetView();
    m_toolbarFont.CreateFromDialog(view, 1.0f, nullptr, kFontStyleFromSource, kFontStyleFromSource,
                                   kFontStyleFromSource, kFontStyleFromSource);
    m_smallFont.CreateFromDialog(view, 0.9f, nullptr, kFontStyleFromSource, kFontStyleFromSource,
                                 kFontStyleFromSource, kFontStyleFromSource);
}

void LTabbedToolBarPrivate::TabbedToolBarInit(LWindow& window, const LTabbedToolBarTab* tabs,
                                              const LKeyToCommandMap* keys, unsigned long keyCount,
                                              int controlId)
{
    m_controlId = controlId;
    m_window = &window;
    m_helpIcon.LoadFromResource(315);
    UpdateToolBarSizes();
    AddTabs(tabs);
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
    if (LUserSettingGet<int>("Settings", "Runs", 0) == 0 && m_tabCount > 1)
        m_firstRunDimIndex = 0;
}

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

int LTabbedToolBarPrivate::GetToolBarHeight() const
{
    return m_compact && m_collapsed ? m_tabStripHeight : m_tabStripHeight + m_itemRowHeight;
}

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

LToolBarItemInternal* LTabbedToolBarPrivate::FindFirst(int command) const
{
    int t = 0, i = 0;
    return GetCommandIndex(0, command, t, i) ? &m_tabs[t].items[i] : nullptr;
}

void LTabbedToolBarPrivate::UpdateItem(int tab, const LToolBarItemInternal& item)
{
    if (tab == m_currentTab)
        Update(item.x, item.y, item.width, item.height);
}

void LTabbedToolBarPrivate::HideToolBarItem(int command, bool hide)
{
    for (int t = 0, i = 0; GetCommandIndex(t, command, t, i); ++t) {
        LToolBarItemInternal& item = m_tabs[t].items[i];
        if (hide)
            item.shown = false;
        if (item.hidden != hide) {
            item.hidden = hide;
            UpdateItem(t, item);
        }
    }
    Update();
}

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

bool LTabbedToolBarPrivate::IsToolbarItemShown(int command) const
{
    const LToolBarItemInternal* item = FindFirst(command);
    return item && item->shown;
}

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
            for (int j = 0; j < tab.itemCount; ++j) {
                if (tab.items[j].IsGroup() && tab.items[j].checked) {
                    tab.items[j].checked = false;
                    break;
                }
            }
            item.checked = true;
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
        if (item.imageId != int16_t(imageId)) {
            item.imageId = int16_t(imageId);
            item.bitmap.Invalidate();
        }
    }
    Update();
}

void LTabbedToolBarPrivate::HandleToolBarItemDropdown(int command, int dropdownCommand)
{
    for (int t = 0; t < m_tabCount; ++t) {
        LTabbedToolBarTabInternal& tab = m_tabs[t];
        for (int i = 0; i < tab.itemCount; ++i)
            if (!tab.items[i].overflowItem && tab.items[i].command == command)
                tab.items[i].dropdownCommand = dropdownCommand;
    }
}

void LTabbedToolBarPrivate::TabToolBarUpdate(int index)
{
    if (index < 1 || index >= m_tabCount || m_tabs[index].hidden || !m_window || index == m_currentTab)
        return;
    m_currentTab = index;
    m_window->SendCommand(m_tabs[index].command);
    Update();
}

void LTabbedToolBarPrivate::SetTabToolBarCurSel(int index)
{
    if (index != 0)
        TabToolBarUpdate(index);
    UpdateNow();
}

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
    const int limit = corner.x + GetWidth() - int(1.25f * m_window->GetCharWidthPixels() + 0.5f);
    int x = corner.x + item.x + item.width / 2;
    if (x > limit)
        x = limit;
    m_window->BubbleTipShowAbsolute(text, x, corner.y + GetToolBarHeight(), 0, nullptr, false);
}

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
        x = int(m_window->GetBackingScaleFactor()) + item.x;
        y = cy + m_tabStripHeight;
        width = item.width;
        height = m_compact && m_collapsed ? 0 : m_itemRowHeight;
        return true;
    }
    return false;
}

void LTabbedToolBarPrivate::TabbedToolBarLayout(int& top, int& width, int& height)
{
    if (!m_window)
        return;
    const int smaller = width < height ? width : height;
    m_compact = smaller < int(50 * m_window->GetCharHeightPixels() + 0.5f);
    UpdateToolBarSizes();
    const int toolbarHeight = GetToolBarHeight();
    m_window->MoveControlPixels(m_controlId, 0, top, width, toolbarHeight);
    top += toolbarHeight;
    Update();
    UpdateShareLinkBar();
}

void LTabbedToolBarPrivate::EvCollapseExpand()
{
    if (m_compact)
        m_collapsed = !m_collapsed;
}

void LTabbedToolBarPrivate::EvSize()
{
    Update();
}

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

void LTabbedToolBarPrivate::ShareLinkBarHide()
{
    m_shareLinkBarWanted = false;
    m_shareLinkBar.m_shown = false;
    m_shareLinkBar.m_menu.EnableMenuItem(kLShareLinkHide, false);
    m_shareLinkBar.m_menu.EnableMenuItem(kLShareLinkShow, true);
    UpdateShareLinkBar();
}

void LTabbedToolBarPrivate::ShareLinkBarShow()
{
    m_shareLinkBarWanted = true;
    m_shareLinkBar.m_shown = true;
    m_shareLinkBar.m_menu.EnableMenuItem(kLShareLinkHide, true);
    m_shareLinkBar.m_menu.EnableMenuItem(kLShareLinkShow, false);
    UpdateShareLinkBar();
}

void LTabbedToolBarPrivate::Prepaint(LPaintContext& context)
{
    FillRect(context, LGuiSolidBrush(m_background), 0.0f, 0.0f, float(GetWidth()), float(GetHeight()));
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

int LTabbedToolBar::GetCurrentTab() const
{
    return m_private && m_private->IsSetUp() ? m_private->m_currentTab : 0;
}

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

void LTabbedToolBar::EvCollapseExpand()
{
    if (m_private)
        m_private->EvCollapseExpand();
}
