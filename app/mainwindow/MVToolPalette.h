#pragma once

// The tool palette beside the score: the note toolbox at the left and the
// toolbox group of collapsible symbol panels at the right. A button never
// latches itself: it asks the main window for the tool, and the window's
// SetTool calls back into both parts, which latch the matching button.

#include "app/editor/MVToolID.h"
#include "library/widgets/LEmbeddedWindowList.h"
#include "library/widgets/LEmbeddedWindowTitled.h"
#include "mac/controls/LCoolButtonContainer.h"
#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/drawing/LPaintBackground.h"

class LMacWindow;

// Commands 4000 + tool are the tool buttons.
constexpr int kMVToolCommandFirst = 4000;
constexpr int kMVToolCommandLast = 4164;
// The toolbox group's pull-down "Go to a toolbox" and its commands.
constexpr int kMVToolboxPullDownId = 9000;
constexpr int kMVToolboxCollapseAll = 9001;
constexpr int kMVToolboxExpandAll = 9002;
constexpr int kMVToolboxPullDownPicked = 10000;
constexpr int kMVToolboxPullDownOpening = 10001;
constexpr int kMVTextPanelId = 4033;
constexpr int kMVFretBoardPanelId = 4113;
constexpr int kMVHandbellPanelId = 4149;

// The tooltip of a tool button: the text, with the main window's key for
// the command in brackets when its key table binds one ("%s (%s)").
void MVToolButtonTooltip(char (&out)[260], const char* text, int command);

// Base of the note toolbox: flat tool buttons whose commands go to the
// host window as messages.
class MVToolbox : public LEmbeddedWindow, public LCoolButtonContainer {
public:
    explicit MVToolbox(bool scrollY) : LEmbeddedWindow(false, scrollY, false) {}
    ~MVToolbox() override = default;

    void Command(int id, int extra) override;
    void DestroyDialog() override;

protected:
    // The window's colour behind the buttons, for the toolbox's InitDialog.
    void InitBackground();
    void MakeTransparentImageButton(MVToolID tool, const char* tooltip, int image);
    void MakeTextOnlyButton(int id, const char* caption, const char* tooltip);
    void SendToHost(int message, long data1, long data2);

    LPaintBackground background;
};

class MVNoteToolbox : public MVToolbox {
public:
    MVNoteToolbox() : MVToolbox(true) {}

    void InitDialog() override;
    void LayoutControls(int x, int y, int w, int h) override;
    void Command(int id, int extra) override;

    // Latches the button of tools 3 to 6 and 10 to 25; none for any other.
    void SetTool(MVToolID tool);
    // The current voice's button in bold.
    void UpdateVoice(int voice, int oldVoice);

    int GetLatchedButton() const { return nLatchedButton; }
    int GetButtonSide() const { return nButtonSide; }

private:
    int nLatchedButton = -1;
    int nButtonSide = 0;
    LGuiFont fontVoice;
    LGuiFont fontVoiceBold;
};

// Base of the toolbox group's panels: a titled collapsible panel of flat
// buttons whose presses go to the main window as message 1.
class MVToolboxPanelBase : public LEmbeddedWindowTitled, public LCoolButtonContainer {
public:
    // target: the main window; collapsedKey: its key in "GroupedToolbox",
    // a constant text.
    MVToolboxPanelBase(int titleId, const char* title, LMacWindow* target, const char* collapsedKey);
    ~MVToolboxPanelBase() override = default;

    void InitPanel() override;
    void DestroyPanel() override;
    void Command(int id, int extra) override;
    // True when the tool is this panel's; the panel latches its button.
    virtual bool SetTool(MVToolID tool) = 0;

    int GetPreferredBodyHeight() const { return nPreferredHeight; }
    int GetLatchedButton() const { return nLatchedButton; }
    const char* GetCollapsedKey() const { return pCollapsedKey; }

    // The palette's units u and v (8 and 17 points) in pixels, and the
    // panel grid's sizes made from them.
    float UnitU() const;
    float UnitV() const;
    int Margin() const;
    int Gap() const;
    int ButtonHeight() const;

protected:
    void MakeTransparentImageButton(MVToolID tool, const char* tooltip, int image, int width, int height);
    void MakeBitmapButton(int id, const char* tooltip, int image, bool hover);
    // Rows of equal buttons first..last; the height used from top.
    int LayoutToolButtonRange(int first, int last, int width, int columns, int top, int buttonHeight);
    void LayoutTwoButtonsRow(int first, int second, int width, int y, int height);
    // Releases the latched button and latches 4000 + tool when it belongs.
    bool LatchRange(MVToolID tool, unsigned first, unsigned last);
    void SendToTarget(int message, long data1, long data2);

    LMacWindow* pTarget; // not owned
    int nLatchedButton = -1;
    int nPreferredHeight = 0;
    LPaintBackground background;

private:
    const char* pCollapsedKey;
};

// The column at the right: the "Go to a toolbox" pull-down over the list
// of panels.
class MVToolboxGroup : public LEmbeddedWindow, public LCoolButtonContainer, public LInterWinMessageHandler {
public:
    MVToolboxGroup();
    ~MVToolboxGroup() override = default;

    // The main window the panels send their tools to; before Init.
    void SetTarget(LMacWindow* target) { pTarget = target; }

    void InitDialog() override;
    void DestroyDialog() override;
    void LayoutControls(int x, int y, int w, int h) override;
    void Command(int id, int extra) override;
    void EvInterWinMessage(int msg, long a, long b) override;

    // Follows the current tool: the owning panel latches, is chosen in the
    // pull-down, expanded and scrolled into view.
    void SetTool(MVToolID tool);
    // The panel's position in the main window's pixels; 0, 0 without it.
    void GetPanelPositionPixels(int titleId, int& x, int& y) const;
    void CollapseAllPanels(bool collapse);

    LEmbeddedWindowList& GetList() { return container.GetList(); }
    const LEmbeddedWindowList& GetList() const { return const_cast<MVToolboxGroup*>(this)->container.GetList(); }
    MVToolboxPanelBase* GetPanel(int titleId) const;
    int GetCurrentPanel() const { return nCurrentPanel; }
    // The title id of the pull-down's chosen item; 0 for none.
    int GetPullDownPanel() const;
    // The list's vertical scroll position in pixels.
    int GetScrollY() const;

private:
    void AddToolboxPanel(MVToolboxPanelBase* panel);
    void ResetPanelRearrangeButtons();
    void ShowPanel(int titleId);
    void SelectInPullDown(int titleId);
    void Relayout();

    LEmbeddedWindowTitledContainer container;
    LPaintBackground background;
    LMacWindow* pTarget = nullptr; // not owned
    int nCurrentPanel = kMVTextPanelId;
};
