#pragma once

#include <ctime>

#include "library/core/LRecentFileList.h"
#include "library/core/LString.h"
#include "library/core/LStringList.h"
#include "library/widgets/LTabbedToolBar.h"
#include "mac/windows/LAppleEvent.h"
#include "mac/dialogs/LDialog.h"
#include "mac/controls/LInfoBar.h"
#include "mac/dialogs/LKeyDialog.h"
#include "mac/windows/LResizable.h"
#include "mac/controls/LStatusBar.h"
#include "platform/windows/PRunLoop.h"

// What the main window shares with its helpers: the product page's
// address, percent-encoded for use as a query value, and the share command
// that opens the status page.
class LMainWindowUtilBase {
public:
    LMainWindowUtilBase();
    const char* GetProductPageAddress() const { return m_productPage.GetString(); }
    void CmShareTwitter();
    // The bug-report page and the details to copy (commands 2214, 9008).
    void CmHelpSendBugReport();
    // Once, when the main window is destroyed: the run's minutes and, unless
    // the system asked for the quit, the run counted.
    void EvMainWindowUtilBaseDestroy(PView* view);
    void MainWindowCloseProgramSequence(PView* parent);
    // Asks for a rating once (LMainWindowExit.cpp); the rating page opens
    // only for a rating chosen.
    static void RateItDialogOpen(PView* parent);
    // Tests answer the rating question instead of a user: the chosen id or
    // -1; null brings back the dialog.
    using RateItChooser = int (*)(void* context);
    static void SetRateItChooser(RateItChooser chooser, void* context);

    bool bSuppressExitSequence = false;
    time_t tmSessionStart = 0;
    // The time of the close; 0 reads the clock then (tests fix it).
    time_t tmSessionEnd = 0;

private:
    LStringLongTemplate<char> m_productPage;
};

// Posted during the initialisation: the post-initialisation runs once the
// event loop turns.
constexpr int kCmMainWindowPostInit = 3332;
constexpr int kCmMainWindowCloseRetry = LFourCharCode('Q', 't', 'N', 'c');
constexpr int kCmQuit = LFourCharCode('q', 'u', 'i', 't');
constexpr int kCmAbout = LFourCharCode('a', 'b', 'o', 'u');
constexpr int kCmSettings = LFourCharCode('p', 'r', 'e', 'f');
constexpr int kCmCloseWindow = LFourCharCode('c', 'l', 'o', 's');
constexpr int kCmMiniaturize = LFourCharCode('m', 'i', 'n', 'i');
constexpr int kCmZoomWindow = LFourCharCode('m', 'a', 'x', 'i');
constexpr int kCmMiniaturizeAll = LFourCharCode('m', 'i', 'n', 'a');
constexpr int kCmHideApplication = LFourCharCode('h', 'i', 'd', 'e');
constexpr int kCmHideOthers = LFourCharCode('h', 'i', 'd', 'o');
constexpr int kCmShowAll = LFourCharCode('s', 'h', 'a', 'l');

// The control id of the main window's status bar.
constexpr int kLMainWindowStatusBarId = 800;

// The program's own URL scheme: sign-in redirects.
bool LMainWindowIsOwnSchemeURL(const char* text);

// The base of the application's single main window: it creates the
// window at the size of the work area, owns the ribbon, the status bar and
// the info bar around the content, keeps its size under "MainWindow",
// answers the application's events (open documents, URLs, reopen, quit),
// runs the start-up arguments once the event loop turns and closes the
// program in order.
class LMainWindow;

// The main window's local key monitor: a shortcut typed while a text field
// or text view of the main window has the keyboard focus reaches the
// window's key handler; a plain key stays the field's.
class LMainWindowKeyMonitor : public PEventMonitorHandler {
public:
    explicit LMainWindowKeyMonitor(LMainWindow& owner) : m_owner(owner) {}
    PEvent* HandleEvent(PEvent* event) override;

private:
    LMainWindow& m_owner;
};

class LMainWindow : public LMacKeyDialog<LDialog>,
                    public LTabbedToolBar,
                    public LStatusBar,
                    public LResizable,
                    public LRecentFileList,
                    public LMainWindowUtilBase {
public:
    LMainWindow();
    ~LMainWindow() override;

    // --- Start-up -------------------------------------------------------
    // InitApplication, then the common initialisation and the recent files;
    // false when the application cannot run.
    bool MainWindowInit();
    bool InitApplication();
    void MainWindowInitCommon();
    // After the window-size restore: the client below the title bar gets
    // the stored (or default) height, as far as the work area allows.
    void RestoreStoredClientSize(int defaultWidth, int defaultHeight, int minWidth, int minHeight);
    // Command 3332: pending documents, the arguments, then 'wrdy'.
    void MainWindowPostInit();

    // --- Application events ----------------------------------------------
    // 0 for success, else an error code (-128 when the user refused to quit).
    int EvAppleEvent(const LAppleEvent& event);
    void CmFileLoadAEList();
    // Splits the text into arguments and hands them on.
    void EvRunArguments(const char* commandLine);
    // argv[0] is the program's name.
    virtual void EvRunArguments(const char* const* argv, int argc) {}
    virtual void EvLoadFile(const char* path) {}
    virtual void CmSettings() {}
    virtual void EvClipboardChanged() {}
    virtual bool EvApplicationReopen() { return false; }
    // A URL of the program's own scheme (a sign-in redirect); it opens no
    // file, and goes to the sign-in waiting for it.
    virtual void EvURLSchemeRedirect(const char* url);
    void EvRecentFileOpen(const char* path) override {}
    using LRecentFileList::EvRecentFileOpen;

    // --- Caption, commands, layout --------------------------------------
    // The application's name, and " - " with the document's file name, marked
    // "*" while it has unsaved changes.
    void SetCaptionDefaultDocument(const char* document, bool modified);
    void Command(int id, int extra) override;
    // Ribbon at the top, status bar at the bottom, info bar above it; the
    // rest goes to the four-argument form.
    bool LayoutControls(int w, int h) override;
    void LayoutControls(int x, int y, int w, int h) override;
    void WindowSizeSettingsStore(const char* section) override;

    // --- Menu items: on the menu bar (LMainMenu) ----------------------
    void EnableMenuItem(int id, bool enable) override;
    void EnableMenuItemList(const int* ids, bool enable) override;
    void EnableMenuItemRange(int first, int last, bool enable) override;
    void EnableMenuItems(const int* ids, bool enable) override;
    void CheckMenuItem(int id, bool check) override;
    void CheckMenuRadioItem(int first, int last, int checked) override;
    void SetMenuItemText(int id, const char* text) override;
    void SetMenuItemText(int id, const char* text, unsigned key) override;
    void SetMenuItemText(int id, const char* text, const LKeyToCommandMap* keys, unsigned long count) override;
    // Every item with the command, in whichever submenu.
    void RemoveMenuItem(int id) override;
    void InsertMenuItem(int before, int id, const char* text, unsigned key) override;
    void InsertMenuItemSeparator(int before) override;
    void InsertMenuItemSeparator(int menu, int before) override;

    // --- Closing -----------------------------------------------------------
    // False when a foreign modal window runs or the user keeps the program.
    bool CmExit();
    bool CloseTopModalWindow();
    void Close() override;
    using LMacKeyDialog<LDialog>::Close;
    void MainWindowDestroy();

    LTabbedToolBar* GetTabbedToolBar() const { return m_tabbedToolBar; }
    bool IsSystemQuit() const { return m_systemQuit; }
    bool IsMainWindowDestroyed() const { return m_destroyed; }

    LInfoBar<LMainWindow> infoBar;
    static LMainWindow* pInstance;

protected:
    LTabbedToolBar* m_tabbedToolBar; // this window's own ribbon base

private:
    bool m_documentsPending = false;
    LStringListTemplate<char> m_pendingDocuments;
    bool m_launchArgumentsPending = false;
    LStringLongTemplate<char> m_pendingLaunchArguments;
    bool m_systemQuit = false;
    bool m_destroyed = false;
    LMainWindowKeyMonitor m_keyMonitorHandler{*this};
    PObject* m_keyMonitor = nullptr; // one reference of ours
    PRunLoop* m_keyMonitorLoop = nullptr;
};
