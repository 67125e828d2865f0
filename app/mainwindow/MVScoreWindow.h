#pragma once

// The window of one open score inside the main window: an embedded window
// whose view surface hosts the score's editor view, with a scroll bar on
// each side. All score windows lie stacked in one panel; only the focused
// one is visible.

#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditorView.h"
#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/drawing/LPaintBackground.h"

class MainDialog;

constexpr int kMVScoreWindowViewId = 1001;
constexpr int kMVScoreWindowScrollXId = 1002;
constexpr int kMVScoreWindowScrollYId = 1003;
constexpr int kMVScoreWindowCmScrollX = 1004;
constexpr int kMVScoreWindowCmScrollY = 1005;

class MVScoreWindow : public LEmbeddedWindow, public LInterWinMessageHandler {
public:
    // Attaches itself to the panel; the view is made for the main window
    // and the auto-save path.
    MVScoreWindow(LWindow& panel, MainDialog& mainDialog, const char* autoSavePath);
    ~MVScoreWindow() override;

    void InitDialog() override;
    void Command(int id, int extra) override;
    void LayoutControls(int x, int y, int w, int h) override;
    void EvInterWinMessage(int id, long data1, long data2) override;

    MVEditorView& GetView() { return view; }
    MVScore* GetScore() { return view.pScore; }

    MVEditorView view;
    // The editor's dialogs on screen, once the program installed them.
    MVScoreDialogsPresenter presenter;
    MVScoreWindow* pNext = nullptr; // the panel's list
    LPaintBackground background;
};

class MVScoreWindowPanel : public LEmbeddedWindow {
public:
    MVScoreWindowPanel();
    ~MVScoreWindowPanel() override; // deletes every window of its list

    void InitDialog() override {}
    void LayoutControls(int x, int y, int w, int h) override;

    MVScoreWindow* AddNewScoreWindow(MainDialog& mainDialog, const char* autoSavePath);
    // Unlinks and destroys w; the object goes to the main window's list
    // of child windows. Hides the panel when none is left.
    void CloseScoreWindow(MVScoreWindow* w);
    MVScoreWindow* FindNextScoreWindow(MVScoreWindow* w) const;
    // Exact comparison of canonical paths.
    MVScoreWindow* GetScoreWindowOfFile(const char* path) const;
    MVScoreWindow* GetScoreWindowWithAutoSaveFile(const char* path) const;

    MVScoreWindow* GetFirst() const { return pFirst; }
    unsigned GetCount() const;

    MVScoreWindow* pFirst = nullptr;
};
