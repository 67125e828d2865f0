#pragma once

#include "mac/dialogs/LDialog.h"
#include "mac/controls/LInfoBar.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/windows/LResizable.h"
#include "mac/controls/LStatusBar.h"
#include "mac/menus/LToolBar.h"

class LKeyToCommandMap;

// Commands a frame window answers itself.
constexpr int kLFrameCmClose = 801;
constexpr int kLFrameCmHomePage = 9005;
constexpr int kLFrameCmSupportPage = 9006;
constexpr int kLFrameCmSuggestions = 9007;
constexpr int kLFrameCmBugReport = 9008;
constexpr int kLFrameCmMakerPage = 9009;
constexpr int kLFrameCmUserForum = 9014;
constexpr int kLFrameCmAbout = 9090;

// A floating, resizable tool window: an optional tool bar, a status bar
// along the bottom, an info bar above it, and a size and position kept
// under the window's name. Derived windows place their content in the
// rectangle the bars leave (LayoutBase).
class LFrameWindow : public LDialog, public LResizable, public LKeyHandler, public LToolBar, public LStatusBar {
public:
    LFrameWindow();
    ~LFrameWindow() override;

    using LDialog::Close;
    void Close(int result) override;
    void Command(int id, int data) override;
    void WindowSizeSettingsStore(const char* name) override;
    void LayoutControls(int x, int y, int width, int height) override;

    virtual void SetToolBar(LWindow& window, const LToolBar::ToolBarItem* items, int count,
                            const LKeyToCommandMap* keys, int keyCount);
    bool LayoutControls(int width, int height) override;
    virtual void _LayoutBase(int& x, int& y, int& width, int& height);

    // Sizes in character units; the height gets 10 more for the bars. An
    // open window only comes forward.
    void OpenModeless(PView* parentView, const char* name, int width, int height, int minWidth, int minHeight);
    void LayoutBase(int& x, int& y, int& width, int& height) { _LayoutBase(x, y, width, height); }
    bool IsOpen() const { return IsWindowValid(); }
    void CmHelpAbout();

    const char* GetName() const { return m_name; }
    LInfoBar<LFrameWindow>& GetInfoBar() { return m_infoBar; }


protected:
    // The last steps of a derived window's DestroyDialog: the resize
    // handler goes, the size and position are stored, the info bar's tip
    // and the key handler go.
    void FrameWindowDestroySteps();

    const char* m_name = ""; // not owned

private:
    LInfoBar<LFrameWindow> m_infoBar;
};
