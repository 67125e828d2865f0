#pragma once

// The modeless, resizable "Score Settings" window of the focused score:
// a tab bar over the layout, notation and watermark tabs, OK and Help.
// Every change reaches the score at once; OK only checks the watermark.

#include "app/dialogs/MVScoreDialogs.h"
#include "app/dialogs/MVScoreSettings.h"
#include "app/dialogs/MVScoreSettingsNotation.h"
#include "app/dialogs/MVScoreSettingsWatermark.h"
#include "library/widgets/LTabBar.h"
#include "mac/dialogs/LModelessDialog.h"
#include "mac/windows/LResizable.h"

class MVDialogHost;
class MVEditorView;
class PView;

class MVScoreSettingsDialog : public LModelessDialog, public LResizable, public MVScoreDialog {
public:
    enum : int { kTabBarId = 10500, kCmSelectTab = 12000 };

    MVScoreSettingsDialog(MVDialogHost* main, MVEditorView* view);
    ~MVScoreSettingsDialog() override;

    // Makes the window over the parent's and shows it unless hidden (the
    // caller places it, then shows it); false when it could not be made.
    bool Open(PView* parentView, bool hidden = false);
    void SetEditor(MVEditorView* view);
    // Refreshes the shown tab; first follows the main window to another
    // focused score when it changed.
    void UpdateFromScore() override;
    void ActivateTabWindow();
    void CmSelectTab();

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override;
    void Command(int id, int extra) override;
    void CmHelp() override;
    void LayoutControls(int x, int y, int w, int h) override;
    bool LayoutControls(int w, int h) override;
    void EnableControls() override;

    LTabBar& GetTabBar() { return m_tabBar; }
    MVEditorView* GetEditor() const { return m_view; }
    MVScoreLayoutPanel& GetLayoutPanel() { return m_layout; }
    MVScoreNotationPanel& GetNotationPanel() { return m_notation; }
    MVScoreWatermarkPanel& GetWatermarkPanel() { return m_watermark; }
    // The panel of the selected tab; null when none is selected.
    LEmbeddedWindow* GetSelectedPanel();

private:
    int TabBarHeight() const;

    MVDialogHost* m_main;
    MVEditorView* m_view;
    LTabBar m_tabBar;
    LTab* m_lastTab = nullptr;
    MVScoreLayoutPanel m_layout;
    MVScoreNotationPanel m_notation;
    MVScoreWatermarkPanel m_watermark;
};
