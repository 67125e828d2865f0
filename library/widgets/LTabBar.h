#pragma once

#include <cstdint>

#include "library/core/LList.h"
#include "library/views/LView.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LPaintControl.h"

class LGraphicsPath;
class LTabBar;

// One tab of a tab bar. Rectangles are in control pixels and recomputed by
// every layout.
struct LTab {
    LTab* next = nullptr;
    char caption[260] = {};
    // Shown while the pointer rests on the tab; only the owner sets it.
    char tooltip[260] = {};
    // Drawn small after the caption when not empty.
    char superscript[260] = {};
    uint64_t dataTag = 0;
    uint8_t closable = 1;
    LRectangle tabRect;
    LRectangle captionRect;
    LRectangle superscriptRect;
    LRectangle closeRect;
    int width = 0;
};

// A one-shot main-loop timer of the bar; its firing calls EvTimer(id).
class LTabBarTimer {
public:
    LTabBarTimer(LTabBar& owner, int id) : m_owner(owner), m_callBack(*this), m_id(id) {}
    // Fires 10 ms from now, whether or not it was armed.
    void Arm() { m_callBack.Install(0.01); }
    void Stop() { m_callBack.Remove(); }
    int GetId() const { return m_id; }
    void tmntfTimer();

private:
    LTabBar& m_owner;
    LTimerCallBack<LTabBarTimer> m_callBack;
    int m_id;
};

// A painted row of tabs in one paint control. The bar tells its owner of
// clicks through the owner's Command(id, 0) and never removes a tab itself.
class LTabBar : public LPaintControlPrePaint {
public:
    LTabBar();
    ~LTabBar() override;

    void Init(LWindow& owner, int id) override;
    void EvMouseOut() override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvRButtonUp(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvMButtonUp(int x, int y) override;
    void EvMButtonDown(int x, int y) override;
    void EvDoubleClick(int x, int y) override;
    bool EvFocusLost() override;
    void EvSize() override;
    void Prepaint(LPaintContext& context) override;

    void ShowCloseButtons(bool show);
    bool AreCloseButtonsShown() const { return showCloseButtons != 0; }

    // Tabs. A new tab is closable and not selected.
    LTab* AddTab(const char* caption, unsigned long dataTag);
    void RemoveTab(LTab& tab);
    void RemoveTabWithDataTag(unsigned long tag);
    LTab* GetTabWithDataTag(unsigned long tag);
    LTab* GetTabAtIndex(unsigned index);
    int GetSelectedTabIndex() const;
    // These send no command.
    void SelectTab(LTab& tab);
    void SelectTabWithDataTag(unsigned long tag);
    void SelectTabAtIndex(unsigned index);
    void SetTabText(LTab& tab, const char* text);
    void SetTabTextWithDataTag(unsigned long tag, const char* text);
    void SetTabSuperscriptText(LTab& tab, const char* text);
    void SetTabSuperscriptTextAtIndex(unsigned index, const char* text);
    void ClearTabSuperscriptText(LTab& tab);
    void ClearTabSuperscriptTextAtIndex(unsigned index);
    const LList<LTab>& GetTabs() const { return tabs; }

    // Geometry and scrolling.
    void LayoutTabs();
    int GetTabWidth(const LTab& tab) const;
    // The one-line width of the text in the family at the pixel height,
    // rounded up; 0 without an owner window.
    int GetTextWidth(const char* text, const char* family, int pixelHeight) const;
    void ClampScrollOffset();
    bool CanScrollLeft() const;
    bool CanScrollRight() const;
    void ScrollLeft();
    void ScrollRight();
    void ScrollToShowTab(const LTab& tab);
    // Glides there in steps of 10 ms.
    void ScrollToShowTabAnimated(const LTab& tab, int milliseconds);
    LTab* GetFirstVisibleTab(int margin);
    LTab* GetLastVisibleTab(int margin);
    void ScrollLeftUpdate();
    void ScrollRightUpdate();
    LTab* MapPointToTab(int x, int y, bool overScrollButtons);
    LTab* MapPointToTabCloseButton(int x, int y);
    bool IsPointOverScrollButton(int x, int y) const;
    bool IsPointOverScrollButtonLeft(int x, int y) const;
    bool IsPointOverScrollButtonRight(int x, int y) const;

    void EvTimer(int id);

    // Recorded by Init.
    LWindow* ownerWindow = nullptr;
    int controlId = 0;
    LMacWindow::LToolTip tooltip;
    LList<LTab> tabs;
    LTab* selectedTab = nullptr;
    LTab* hoveredTab = nullptr;
    LTab* pressedTab = nullptr;
    // Read by the owner when the close command arrives.
    LTab* closeRequestTab = nullptr;
    // Read by the owner when the context command arrives.
    LTab* contextTab = nullptr;
    uint8_t selectedTabInView = 1;
    uint8_t showCloseButtons = 0;
    LTab* hoveredCloseButton = nullptr;
    // The close button held, or with middle-click closing the tab held.
    LTab* pressedCloseButton = nullptr;
    char closeButtonTooltip[260] = "Close this tab";
    uint8_t middleClickCloses = 0;
    uint8_t leftScrollHot = 0;
    uint8_t rightScrollHot = 0;
    uint8_t leftScrollPressed = 0;
    uint8_t rightScrollPressed = 0;
    uint8_t leftRepeatActive = 0;
    uint8_t rightRepeatActive = 0;
    // 0 or negative.
    int scrollOffset = 0;
    // In character heights; 0 means 1.3.
    float captionFontSize = 0;
    int animationStart = 0;
    int animationTarget = 0;
    uint64_t animationSteps = 0;
    uint64_t animationStep = 0;
    LTabBarTimer repeatTimer{*this, 1};
    LTabBarTimer glideTimer{*this, 2};
    uint8_t fixedWidth = 0;
    int fixedTabWidth = 0;
    // Command ids; 0 sends nothing.
    uint16_t beforeSelectCommand = 0;
    uint16_t afterSelectCommand = 0;
    uint16_t closeCommand = 0;
    uint16_t contextCommand = 0;
    // Named in the close-button tooltip of the selected tab.
    LKey closeShortcut;

private:
    struct Sizes;
    Sizes GetSizes() const;
    int GetCaptionTextWidth(const LTab& tab) const;
    int GetSuperscriptTextWidth(const LTab& tab) const;
    // The lowest scroll offset: below 0 only when the row overflows.
    int GetLowestScrollOffset() const;
    bool IsOverflowing() const;
    bool Contains(const LTab* tab) const;
    void SendOwnerCommand(uint16_t id);
    void ClearTabRef(LTab*& ref, const LTab* tab);
    void RemoveControlTooltip();

    void DrawTab(LPaintContext& context, LTab& tab, bool selected);
    void FillTabBackground(LPaintContext& context, const LTab& tab);
    void DrawTabText(LPaintContext& context, const LTab& tab);
    void DrawTabSuperscriptText(LPaintContext& context, const LTab& tab);
    void DrawTabCloseButton(LPaintContext& context, const LTab& tab);
    void DrawScrollButtons(LPaintContext& context);
    void GetTabOutline(LGraphicsPath& path, const LTab& tab, int inset) const;
    void GetSelectedTabOutlinePath(LGraphicsPath& path) const;
    void GetCloseButtonPath(LGraphicsPath& path, const LTab& tab) const;
    static void GetScrollArrowPath(LGraphicsPath& path, float size, float cx, float cy, bool left);
    // The caption colour of the tab's state (selected is passed in so that
    // painting and state agree).
    LGuiColor GetBackgroundColour() const;
};
