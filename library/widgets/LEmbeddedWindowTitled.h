#pragma once

#include <cstdint>

#include "library/core/LString.h"
#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LPaintControl.h"

class LEmbeddedWindowTitled;

// The messages of a panel's title bar, as they travel up to the panel's
// list and its owner.
enum : int {
    kLTitledMsgCollapse = 100,
    kLTitledMsgTitle = 101,
    kLTitledMsgMove = 102,
};

// The grey line between panels.
class LEmbeddedWindowTitleSeparator : public LPaintControl {
public:
    ~LEmbeddedWindowTitleSeparator() override;
    void Paint(LPaintContext& context) override;
};

// The painted bar across the top of a titled panel: the collapse arrow,
// the title and the move buttons. Clicks go to the panel as inter-window
// messages.
class LEmbeddedWindowTitleBar : public LPaintControl {
public:
    // The icons by role, in the order they are loaded.
    enum Icon : int {
        kIconCollapsed,
        kIconExpanded,
        kIconCollapsedHover,
        kIconExpandedHover,
        kIconSpare1,
        kIconSpare2,
        kIconUp,
        kIconDown,
        kIconUpHover,
        kIconDownHover,
        kIconUpNotAllowed,
        kIconDownNotAllowed,
        kIconCount
    };

    explicit LEmbeddedWindowTitleBar(bool boldTitle);
    ~LEmbeddedWindowTitleBar() override;

    void EvMouseIn() override;
    void EvMouseOut() override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void PaintControlCommand(int, int) override {}
    void Paint(LPaintContext& context) override;

    void SetOwner(LEmbeddedWindowTitled* owner, int id)
    {
        m_owner = owner;
        m_id = id;
    }
    LEmbeddedWindowTitled* GetOwner() const { return m_owner; }
    int GetId() const { return m_id; }
    bool IsBoldTitle() const { return m_boldTitle; }
    LGuiFont& GetTitleFont() { return m_titleFont; }
    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    bool IsCollapseHover() const { return m_hoverCollapse != 0; }
    bool IsMoveUpHover() const { return m_hoverUp != 0; }
    bool IsMoveDownHover() const { return m_hoverDown != 0; }

    // Geometry in pixels of the bar.
    int Margin() const { return MapCharacterUnitsToPixelsX(0.5f); }
    int IconWidth() const { return MapCharacterUnitsToPixelsX(1.25f); }
    int IconHeight() const { return MapCharacterUnitsToPixelsY(0.59f); }
    int MoveUpX() const;
    int MoveDownX() const;
    int TitleX() const;
    bool InCollapseArea(int x) const { return Margin() < x && x < MoveDownX(); }
    bool OnMoveUp(int x) const { return MoveUpX() < x && x < MoveUpX() + IconWidth(); }
    bool OnMoveDown(int x) const { return MoveDownX() < x && x < MoveDownX() + IconWidth(); }

private:
    void ShowTip(const char* text);
    void RemoveTip();
    void DrawIcon(LPaintContext& context, Icon icon, int x);

    LEmbeddedWindowTitled* m_owner = nullptr; // not owned
    LGuiJPG m_background;
    LGuiJPG m_backgroundActive;
    LGuiIcon m_icons[kIconCount];
    uint8_t m_hoverCollapse = 0;
    uint8_t m_hoverDown = 0;
    uint8_t m_hoverUp = 0;
    uint8_t m_active = 0;
    LGuiColor m_titleColour{0xFF00, 0xFF00, 0xFF00};
    LGuiFont m_titleFont;
    LMacWindow::LToolTip m_toolTip;
    int m_id = 0;
    bool m_boldTitle;
};

// A panel with a title bar across its top; subclasses fill the area
// below it. Clicks on the title bar travel up to the panel's parent
// window as messages 100 (collapse, with the requested state), 101 and
// 102 (move, 1 up and 0 down), the title bar id first.
class LEmbeddedWindowTitled : public LEmbeddedWindow, public LInterWinMessageHandler {
public:
    enum : int { kSeparatorId1 = 200, kSeparatorId2 = 201 };

    // The title bar's id, the title, horizontal and vertical scrolling,
    // the embedded window's third option and a bold title.
    LEmbeddedWindowTitled(int titleBarId, const char* title, bool scrollX, bool scrollY, bool flag,
                          bool boldTitle);
    ~LEmbeddedWindowTitled() override;

    virtual void EvTitleClicked() {}
    virtual void EnableCollapse(bool enable);
    virtual void SetCollapsed(bool collapsed);
    void EvInterWinMessage(int msg, long a, long b) override;
    virtual void InitPanel() = 0;
    virtual void LayoutPanelControls(int x, int y, int w, int h) = 0;
    virtual void DestroyPanel() {}

    void InitDialog() override;
    void DestroyDialog() override;
    void LayoutControls(int x, int y, int w, int h) override;

    // Every control of the panel but the title bar.
    void ShowControls(bool show);

    // State the list and its owner set.
    LEmbeddedWindowTitled* GetNextPanel() const { return m_nextPanel; }
    void SetNextPanel(LEmbeddedWindowTitled* next) { m_nextPanel = next; }
    bool IsVisibleInList() const { return m_visibleInList != 0; }
    void SetVisibleInList(bool visible) { m_visibleInList = visible ? 1 : 0; }
    bool IsCollapsed() const { return m_collapsed != 0; }
    bool IsCollapseEnabled() const { return m_collapseEnabled != 0; }
    bool IsRearrangeShown() const { return m_rearrangeShown != 0; }
    bool MayMoveUp() const { return m_mayMoveUp != 0; }
    bool MayMoveDown() const { return m_mayMoveDown != 0; }
    void SetRearrange(bool shown, bool mayMoveUp, bool mayMoveDown);

    const char* GetTitle() const { return m_title.GetString(); }
    const char* GetCollapseToolTip() const { return m_collapseToolTip; }
    const char* GetMoveUpToolTip() const { return m_moveUpToolTip; }
    const char* GetMoveDownToolTip() const { return m_moveDownToolTip; }
    void SetToolTips(const char* collapse, const char* moveUp, const char* moveDown);

    LEmbeddedWindowTitleBar& GetTitleBar() { return m_titleBar; }
    LEmbeddedWindowTitleSeparator& GetSeparator(int index) { return index == 0 ? m_separator1 : m_separator2; }
    int GetTitleBarId() const { return m_titleBarId; }
    int GetTitleBarHeight() const { return m_titleBarHeight; }
    void SetTitleBarHeight(int height) { m_titleBarHeight = height; }
    int GetContentHeight() const { return m_contentHeight; }
    void SetContentHeight(int height) { m_contentHeight = height; }
    // Its height in a list: the title bar, and the content when expanded.
    int GetHeightInList() const { return m_titleBarHeight + (IsCollapsed() ? 0 : m_contentHeight); }

protected:
    LEmbeddedWindowTitled* m_nextPanel = nullptr; // the list's link
    uint8_t m_visibleInList = 1;
    uint8_t m_collapsed = 1;
    uint8_t m_collapseEnabled = 1;
    char m_collapseToolTip[260];
    uint8_t m_rearrangeShown = 0;
    uint8_t m_mayMoveUp = 0;
    uint8_t m_mayMoveDown = 0;
    char m_moveUpToolTip[260];
    char m_moveDownToolTip[260];
    LStringLongTemplate<char> m_title;
    LEmbeddedWindowTitleSeparator m_separator1;
    LEmbeddedWindowTitleSeparator m_separator2;
    LEmbeddedWindowTitleBar m_titleBar;
    int m_titleBarHeight = 0;
    int m_titleBarId;
    int m_contentHeight = 0;
};
