#pragma once

// The application bundle's principal object: the launcher creates one,
// hands it the command line and forwards every application-delegate call
// to it. It repeats the process initialisation for the bundle's own
// globals, creates and owns the single main window, and runs the event
// loop on the window system the bundle owns.

#include "launcher/LAppDelegateBundle.h"

class LMainWindow;
class PDescriptorSource;

// The identifier buffers handed over at start-up: 259 characters at most
// and a NUL. szBundleIdCurrent is the core library's (LFile.h).
extern char szBundleIDPaid[260];
extern char szAppstoreIDPaid[260];

// Copies text into a 260-byte buffer, cut to 259 bytes at a character
// boundary.
void LAppDelegateCopyIdentifier(char* out, const char* text);

// The mark a bundle of a test language puts before the captions it shows
// ("[fr] "); empty in the product's bundles.
void LBundleTextsSetMark(const char* mark);
const char* LBundleTextsGetMark();

// The arguments of a later launch (argv[0] its program name) as the
// events they stand for, sent to the delegate: the program's own URLs as
// 'GURL' each, the other arguments as the documents of one 'odoc' (a
// relative path taken from cwd), and a launch without arguments as 'rapp'.
void LAppDelegateDeliverArguments(LApplicationDelegate& delegate, const char* const* argv, int argc,
                                  const char* cwd);

// The process initialisation shared with the launcher: the main thread in
// the debug-thread table as "MAIN", the argument copy gargc/gargv, the C
// library's locale from the user's, the open-file soft limit at 1024
// (failures ignored). The user's umask is kept. Always true.
bool LUnixAppInitCommon(int argc, char** argv);

// The application as a whole.
class LApplication {
public:
    // Unhides a hidden application, then makes it active.
    static void ShowApplication();
    // Hiding miniaturises the application's windows; the delegate hears
    // of it first.
    static void Hide();
    static void Unhide();
    static bool IsHidden() { return bHidden; }
    // Ends the event loop after the current turn; the delegate then
    // hears applicationWillTerminate.
    static void Terminate();
    static bool IsTerminating() { return bTerminating; }
    // The first line of the bundle's "resources/ref.txt" (a regular file
    // only) into 260 bytes; empty without one.
    static void GetRefFromBundleRefTxt(char* out);
    // The first line of the regular file at the path, at most 259 bytes
    // cut between characters, into 260 bytes; empty for anything else.
    static void ReadFirstLine(const char* path, char* out);
    // The delegate the event loop calls (the launcher's loader, or the
    // principal object itself); null outside a run.
    static LApplicationDelegate* GetDelegate() { return pDelegate; }

    static LApplicationDelegate* pDelegate;
    static bool bHidden;
    static bool bTerminating;
};

class LAppDelegate : public LAppDelegateBundlePrincipal {
public:
    LAppDelegate() = default;
    LAppDelegate(const LAppDelegate&) = delete;
    LAppDelegate& operator=(const LAppDelegate&) = delete;
    ~LAppDelegate() override;

    void initApplicationArguementCountBundleIDPaidBundleIDFreeAppstoreIDPaidAppstoreIDFreeBundleIdCurrent(
        char** argv, int argc, const char* bundleIDPaid, const char* bundleIDFree, const char* appstoreIDPaid,
        const char* appstoreIDFree, const char* bundleIdCurrent) override;
    // The GTK backend on X11 (exit status 1 with a message when no display
    // opens), then the delegate's calls around the main loop. The loop
    // turns until the main window has been destroyed or the application
    // terminates. SIGTERM and SIGINT arrive as a 'quit' event on the loop;
    // a signal that comes while a quit is being answered (the question
    // about unsaved scores) is dropped, so a second SIGTERM neither kills
    // the process nor asks twice.
    int RunApplication(LApplicationDelegate* delegate) override;

    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override;
    void applicationWillTerminate() override;
    void applicationWillHide() override;
    void applicationWillUnhide() override;
    void handleAppleEventWithReplyEvent(const LAppDelegateAppleEvent& event) override;

    LMainWindow* GetMainDialog() const { return pMainDialog; }

    // Makes the application's main window; set by the bundle's entry point
    // (the window layer knows no application class).
    using MainWindowFactory = LMainWindow* (*)();
    static MainWindowFactory pCreateMainWindow;

    // The quit requests that the signals left on the loop: delivered when
    // no quit is being answered, dropped otherwise; SIGTERM (system) asks
    // as the system does at log out. Inside a modal run it is answered at
    // once. Public for the loop's callback and the tests.
    void SignalQuitArrived(bool system = false);
    void DeliverPendingQuit();
    bool IsQuitPending() const { return m_quitPending; }

private:
    LMainWindow* pMainDialog = nullptr;
    bool m_quitPending = false;
    bool m_quitSystem = false;
    bool m_quitInProgress = false;
    bool m_initFailed = false;
};
