#pragma once

#include <cstdint>

#include "library/views/LView.h"
#include "mac/drawing/LGuiBitmapEnabledDisabled.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LPaintControl.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/menus/LToolBar.h"
#include "library/widgets/LToolBarShareLinkBar.h"

class LMacWindow;
using LWindow = LMacWindow;

// One tab of a window's ribbon table; the table ends with a null caption.
struct LTabbedToolBarTab {
    int command;
    const char* caption;
    const LToolBar::ToolBarItem* items;
    int itemCount;
};

// Type mask bits of a ribbon item.
enum : int {
    kLToolBarItemPlain = 1,
    kLToolBarItemCheckable = 2,
    kLToolBarItemGroup = 4,
    kLToolBarItemSplitDropDown = 8,
    kLToolBarItemWholeDropDown = 16,
    kLToolBarItemSeparator = 32,
    kLToolBarItemFlexibleSpace = 64,
};

// The command that collapses or expands the ribbon of a compact window.
constexpr int kLTabbedToolBarCollapseCommand = 9999;

// The ribbon's own copy of one item, with its place and state.
class LToolBarItemInternal : public LPaintSurface {
public:
    static int TypeMaskGetFromItem(const LToolBar::ToolBarItem& item);
    void SetValues(const LToolBar::ToolBarItem& item);
    // Loads the bitmap unless loaded for that backing scale; false when
    // there is no image. Scale 2 takes the image drawn at twice the pixels
    // ("<number>@2x") when there is one.
    bool LoadBitmap(double scale = 1.0);

    bool IsCheckable() const { return typeMask & kLToolBarItemCheckable; }
    bool IsGroup() const { return typeMask & kLToolBarItemGroup; }

    int command = 0;
    int dropdownCommand = 0;
    int16_t imageId = 0;
    char caption[260] = {};
    char tooltip[260] = {};
    int x = 0, width = 0, y = 0, height = 0;
    LGuiBitmapEnabledDisabled bitmap;
    double bitmapScale = 1.0; // the backing scale the bitmap was loaded for
    int typeMask = kLToolBarItemPlain;
    bool hot = false;
    bool pressed = false;
    bool arrowPressed = false;
    bool tooltipSet = false;
    bool shown = false;
    bool hidden = false;
    bool overflowItem = false;
    bool clicked = false;
    bool checked = false;
    bool greyed = false;
    LKey shortcut;
    char shortcutText[260] = {};
    LGuiPen outlinePen{LGuiPen::kStyleSolid, 0, LGuiColor{114 << 8, 122 << 8, 125 << 8}, 1};
};

// The ribbon's copy of one tab.
struct LTabbedToolBarTabInternal {
    LTabbedToolBarTabInternal() = default;
    LTabbedToolBarTabInternal(const LTabbedToolBarTabInternal&) = delete;
    LTabbedToolBarTabInternal& operator=(const LTabbedToolBarTabInternal&) = delete;
    ~LTabbedToolBarTabInternal()
    {
        delete[] caption;
        delete[] items;
    }

    int command = 0;
    char* caption = nullptr; // null ends the tabs
    char tooltip[260] = {};
    LToolBarItemInternal* items = nullptr;
    int itemCount = 0;
    int x = 0, width = 0, shrink = 0;
    bool hidden = false;
};

class LTabbedToolBar;

// The ribbon's paint control and all its state.
class LTabbedToolBarPrivate : public LPaintControlPrePaint {
public:
    struct TabColours {
        LGuiColor outline;
        LGuiColor fill;
    };

    explicit LTabbedToolBarPrivate(LTabbedToolBar& owner);
    ~LTabbedToolBarPrivate() override;

    void TabbedToolBarInit(LWindow& window, const LTabbedToolBarTab* tabs, const LKeyToCommandMap* keys,
              unsigned long keyCount, int controlId);
    void InitShortCutKeys(const LKeyToCommandMap* keys, unsigned long count);
    void UpdateToolBarSizes();

    // The first tab from start on that has an item with the command, and
    // that item's index; false when none has.
    bool GetCommandIndex(int startTab, int command, int& tab, int& item) const;
    LToolBarItemInternal* FindFirst(int command) const;
    void UpdateItem(int tab, const LToolBarItemInternal& item);

    void HideToolBarItem(int command, bool hide);
    void EnableToolBarItem(int command, bool enable);
    bool IsToolbarItemShown(int command) const;
    void SetToolBarItemCheck(int command, bool check);
    bool GetToolBarItemCheck(int command) const;
    void SetToolBarItemImage(int command, int imageId);
    void HandleToolBarItemDropdown(int command, int dropdownCommand);
    void SetTabToolBarCurSel(int index);
    void TabToolBarUpdate(int index);
    void TabbedToolBarBubbleTipRun(int command, const char* text);
    void DisplayBubbleTipOnTabItem(const LToolBarItemInternal& item, const char* text);
    bool GetTabbedToolBarControlBounds(int command, int& x, int& y, int& width, int& height) const;
    void TabbedToolBarLayout(int& top, int& width, int& height);
    void EvCollapseExpand();
    // The height of the strip and the row, or of the strip alone while
    // collapsed.
    int GetToolBarHeight() const;
    int GetTabCount() const { return m_tabCount; }
    LTabbedToolBarTabInternal& GetTab(int index) { return m_tabs[index]; }

    void Prepaint(LPaintContext& context) override;
    void EvSize() override;

    // Layout and drawing of the strip and the row, for the paint.
    int GetItemRowHeight() const { return m_compact && m_collapsed ? 0 : m_itemRowHeight; }
    int GetSmallIconSize() const { return MapCharacterUnitsToPixelsY(16.0f / 17.0f); }
    int TabWidth(LPaintContext& context, int index);
    int TabsWidth(LPaintContext& context);
    void ShrinkTabs(LPaintContext& context, int limit);
    void DrawTab(LPaintContext& context, int index, const TabColours* colours);
    void DrawCollapseButton(LPaintContext& context);
    void DrawToolbarBackground(LPaintContext& context);
    void DrawToolbar(LPaintContext& context);
    void LayoutSeparators(LTabbedToolBarTabInternal& tab);
    void MeasureToolbarButton(LPaintContext& context, LToolBarItemInternal& item, bool fromRight, int& x, int y,
                              int height);
    void DrawButton(LPaintContext& context, LToolBarItemInternal& item);
    void DrawDownButton(LPaintContext& context, int x, int y, int w, int h);
    void DrawHotButton(LPaintContext& context, const LToolBarItemInternal& item, int x, int y, int w, int h);
    void DrawMenuDownButton(LPaintContext& context, const LToolBarItemInternal& item, int x, int y, int w, int h);
    void DrawButtonDropdown(LPaintContext& context, const LToolBarItemInternal& item);
    void DrawButtonWholeDropdown(LPaintContext& context, const LToolBarItemInternal& item);
    void DrawChevron(LPaintContext& context, const LToolBarItemInternal& item);
    static void PaintArrow(LPaintContext& context, int x, int y, int size);

    // Mouse input on the control's pixels.
    void EvMouseIn() override;
    void EvMouseOut() override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvDoubleClick(int x, int y) override;
    // The one-shot timer after a drop-down command ends the pressed look.
    void tmntfTimer();

    // The visible tab under the point (none at or beyond the tabs' right
    // limit), or -1.
    int GetTabUnderPoint(int x, int y, int tolerance) const;
    bool IsTabUnderPoint(int index, int x, int y, int tolerance) const;
    // 1 the help button, 9 the collapse button, else 0.
    int WhichButtonHit(int x, int y) const;
    bool IsInItemRow(int y) const { return y >= m_tabStripHeight && y <= m_tabStripHeight + GetItemRowHeight(); }
    void OpenPopupMenu(int x, int y);
    void DepressToolbarButton(int x, int y);
    void ShowChevronMenu();
    void EndFirstRunDimming();
    void UpdateTabArea(int index);
    void UpdateItemRect(const LToolBarItemInternal& item) { Update(item.x, item.y, item.width, item.height); }
    void RemoveToolTip();
    void SetToolTip(const char* text, const LRectangle& rect, const LKeyToCommandMap* key);
    void SetItemToolTip(const LToolBarItemInternal& item);
    bool IsSplitArrowPart(const LToolBarItemInternal& item, int x) const;
    LTabbedToolBarTabInternal* GetCurrentTabRecord() const;
    void EvDisplayScaleFactorChanged(double scale) override;
    void PaintControlCommand(int, int) override {}

    bool IsSetUp() const { return m_window != nullptr; }

    // The share-link row: no longer wanted (and hidden), or wanted and
    // shown again; each repaints the row.
    void ShareLinkBarHide();
    void ShareLinkBarShow();
    void UpdateShareLinkBar();

    LTabbedToolBar& m_owner;
    LWindow* m_window = nullptr;
    int m_controlId = 0;
    // Entry 0 is the hidden "File" tab; one more entry without a caption
    // ends the walks.
    LTabbedToolBarTabInternal* m_tabs = nullptr;
    int m_tabCount = 0; // with the hidden tab, without the end entry
    int m_currentTab = 1;
    int m_hotTab = -1;
    int m_pressedTab = -1;

    int m_tabStripHeight = 0;
    int m_itemRowHeight = 0;
    int m_tabTopInset = 0;
    int m_tabBodyHeight = 0;
    int m_minTabWidth = 0;
    int m_tabGap = 0;

    bool m_compact = false;
    bool m_collapsed = false;
    int m_firstRunDimIndex = -1;

    int m_helpButtonX = 0, m_helpButtonY = 0;
    int m_collapseButtonX = 0, m_collapseButtonY = 0, m_collapseButtonWidth = 0, m_collapseButtonHeight = 0;
    int m_tabsRight = 0; // the right limit of the tabs and the share-link row
    bool m_collapseButtonHasText = false;
    int m_hotButton = 0;
    int m_pressedButton = 0;
    bool m_pressedLook = false;
    int m_tooltipButton = 0;
    LToolBarItemInternal* m_capturedItem = nullptr;

    LGuiFont m_toolbarFont;
    LGuiFont m_smallFont;
    LGuiColor m_background;
    LGuiPen m_linePen;
    TabColours m_currentTabColours;
    TabColours m_hotTabColours;
    LGuiBitmapEnabledDisabled m_helpIcon;
    LGuiBitmapEnabledDisabled m_expandedIcon;
    LGuiBitmapEnabledDisabled m_collapsedIcon;
    LPoint m_overflowAnchor{};
    LTimerCallBack<LTabbedToolBarPrivate> m_timer{*this};
    LMacWindow::LToolTip m_toolTip;
    // When any toolbar last opened its overflow menu, in microseconds.
    static inline int64_t s_lastChevronMenuTime = -1;
    LToolBarShareLinkBar m_shareLinkBar;
    bool m_shareLinkBarWanted = true;

private:
    void AddTabs(const LTabbedToolBarTab* tabs);
    void ReleaseTabs();
    void CreateFonts();
};

// The ribbon a window holds; every operation is a no-op until
// TabbedToolBarInit.
class LTabbedToolBar {
public:
    LTabbedToolBar();
    ~LTabbedToolBar();
    LTabbedToolBar(const LTabbedToolBar&) = delete;
    LTabbedToolBar& operator=(const LTabbedToolBar&) = delete;

    void TabbedToolBarInit(LWindow& window, const LTabbedToolBarTab* tabs, const LKeyToCommandMap* keys,
                           unsigned long keyCount, int controlId);
    void TabbedToolBarInitShortCutKeys(const LKeyToCommandMap* keys, unsigned long count);
    void HideToolBarItem(int command, bool hide);
    void EnableToolBarItem(int command, bool enable);
    bool IsToolbarItemShown(int command) const;
    // False when no item has the command; else enabled tells its state.
    bool GetToolBarItemEnabled(int command, bool& enabled) const;
    void SetToolBarItemCheck(int command, bool check);
    bool GetToolBarItemCheck(int command) const;
    void SetToolBarItemImage(int command, int imageId);
    void HandleToolBarItemDropdown(LWindow& window, int command, int dropdownCommand);
    int GetCurrentTab() const;
    void SetTabToolBarCurSel(int index);
    void TabbedToolBarBubbleTipRun(int command, const char* text, const char* extra);
    bool GetTabbedToolBarControlBounds(int command, int& x, int& y, int& width, int& height) const;
    void TabbedToolBarLayout(int& top, int& width, int& height);
    void EvCollapseExpand();

    LTabbedToolBarPrivate* GetPrivate() const { return m_private; }

private:
    LTabbedToolBarPrivate* m_private;
};
