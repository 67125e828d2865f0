/*
 * Takes the program from start-up to exit. Initialisation stores the identifiers, registers the
 * bundle's resources and creates the bookmark manager; RunApplication then installs the display
 * backend, lets a delegate launch the main window and turns the run loop until termination is
 * flagged or that window is gone. A quit signal passes as a byte through a pipe into the loop,
 * becomes a pending flag and reaches the main window as an event between two turns. The delegate
 * pointer and the hidden and terminating flags are static, so code elsewhere can reach the current
 * run through LApplication.
 */
#include "mac/LAppDelegate.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "library/core/LDiagnostics.h"
#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "library/core/LSandboxBookmarks.h"
#include "library/core/LSystem.h"
#include "mac/LAppleEvent.h"
#include "mac/LMainWindow.h"
#include "platform/PApplication.h"
#include "platform/PBackend.h"
#include "platform/PBundle.h"
#include "platform/PGtkBackend.h"
#include "platform/PNotificationCenter.h"
#include "platform/PRunLoop.h"
#include "platform/PView.h"
#include "platform/PWindow.h"

char szBundleIDPaid[260];
char szAppstoreIDPaid[260];

LAppDelegate::MainWindowFactory LAppDelegate::pCreateMainWindow = nullptr;
LApplicationDelegate* LApplication::pDelegate = nullptr;
bool LApplication::bHidden = false;
bool LApplication::bTerminating = false;

// The output must hold 260 bytes. Null is stored as an empty string, and longer text is cut to
// leave room for the terminator: of 300 bytes, 259 are kept and out[259] is 0.
void LAppDelegateCopyIdentifier(char* out, const char* text)
{
    if (!text)
        text = "";
    size_t n = std::strlen(text);
    if (n > 259)
        n = 259;
    std::memcpy(out, text, n);
    out[n] = 0;
}

bool LUnixAppInitCommon(int argc, char** argv)
{
    LDebugThreadDataStartThread("MAIN");
    // No umask(0) here: the user's mask narrows what the program creates.
    LUnixAppCopyCommandLineArguments(argc, argv);
    LGetLocale(LC_ALL);
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        // Only the soft limit is changed, in either direction: 256 rises to 1024 and 4096 falls to
        // it. The hard limit goes back as it was read, and a refusal does not stop the start.
        limit.rlim_cur = 1024;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return true;
}

// --- LApplication ---

void LApplication::ShowApplication()
{
    if (bHidden)
        Unhide();
    PApplication::Get().SetActive(true);
}

void LApplication::Hide()
{
    if (bHidden)
        return;
    // The delegate hears of it while the windows are still up and bHidden is still false. The
    // early return above keeps a second call from notifying it again.
    if (pDelegate)
        pDelegate->applicationWillHide();
    bHidden = true;
    for (PWindow* window : PApplication::Get().GetWindows())
        if (window && window->IsVisible() && !window->IsMiniaturized())
            window->Miniaturize();
}

void LApplication::Unhide()
{
    if (!bHidden)
        return;
    if (pDelegate)
        pDelegate->applicationWillUnhide();
    bHidden = false;
    for (PWindow* window : PApplication::Get().GetWindows())
        if (window && window->IsMiniaturized())
            window->Deminiaturize();
}

void LApplication::Terminate()
{
    // Nothing stops here: the flag is read by the loop in RunApplication, so the current turn and
    // the caller's remaining code still run to their end.
    bTerminating = true;
}

// --- LAppDelegate ---

namespace {

// The signals' write end; -1 outside a run. A handler only writes a byte.
volatile sig_atomic_t gLAppDelegateSignalWriteEnd = -1;

void LAppDelegateSignalToPipe(int)
{
    // The handler can interrupt code between a failed call and its look at errno, so the value is
    // put back before returning.
    const int saved = errno;
    const int fd = gLAppDelegateSignalWriteEnd;
    if (fd >= 0) {
        const char byte = 'q';
        // A full pipe already holds a request.
        (void)!write(fd, &byte, 1);
    }
    errno = saved;
}

void LAppDelegateSignalPipeReadable(PDescriptorSource*, int descriptor, void* context)
{
    char bytes[64];
    bool any = false;
    // The read end does not block, so this loop empties the pipe and ends when read returns -1.
    // Three signals that arrived together leave three bytes but make one quit request.
    while (read(descriptor, bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        static_cast<LAppDelegate*>(context)->SignalQuitArrived();
}

// SIGTERM and SIGINT as quit requests on the loop, for the life of the
// object; the former handlers come back afterwards.
class LSignalQuitSource {
public:
    LSignalQuitSource(PRunLoop& loop, LAppDelegate& delegate)
    {
        // Close-on-exec keeps both ends out of programs started later. Non-blocking mode matters
        // at both ends: the handler must not stall on a full pipe, nor the reader on an empty one.
        if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            // Without a pipe the object stays inert: no handler is replaced, and the destructor
            // finds nothing to restore or close.
            m_pipe[0] = m_pipe[1] = -1;
            return;
        }
        m_source = loop.AddDescriptorSource(m_pipe[0], LAppDelegateSignalPipeReadable, &delegate);
        // The write end is published before the handlers are installed, so the first signal caught
        // already has somewhere to go.
        gLAppDelegateSignalWriteEnd = m_pipe[1];
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = LAppDelegateSignalToPipe;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &m_previousTerm);
        sigaction(SIGINT, &action, &m_previousInt);
        m_installed = true;
    }
    LSignalQuitSource(const LSignalQuitSource&) = delete;
    LSignalQuitSource& operator=(const LSignalQuitSource&) = delete;
    // Takes things down in the order that keeps signals harmless: the former handlers return
    // first, then the write end is withdrawn, and the source leaves the loop before its descriptor
    // is closed. Closing earlier could send a byte to an unrelated file that had been given the
    // same number.
    ~LSignalQuitSource()
    {
        if (m_installed) {
            sigaction(SIGTERM, &m_previousTerm, nullptr);
            sigaction(SIGINT, &m_previousInt, nullptr);
        }
        gLAppDelegateSignalWriteEnd = -1;
        if (m_source) {
            m_source->Invalidate();
            m_source->Release();
        }
        for (int fd : m_pipe)
            if (fd >= 0)
                close(fd);
    }

private:
    int m_pipe[2] = {-1, -1};
    PDescriptorSource* m_source = nullptr;
    struct sigaction m_previousTerm;
    struct sigaction m_previousInt;
    // Tells whether the two saved actions were filled in; they have no initial value and must not
    // be restored otherwise.
    bool m_installed = false;
};

// Work that only ends a wait of the loop.
class LAppDelegateWakeTask : public PRunLoopTask {
public:
    void Run() override {}
};

// A window was destroyed, possibly from inside the toolkit's own dispatch
// (the close button), where no work of the loop's own ran: a task posted
// for the next turn lets the loop's turn end, so the run can see that the
// main window is gone.
void LAppDelegateWindowDestroyed(void*, const char*, PObject*)
{
    PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(new (std::nothrow) LAppDelegateWakeTask());
    if (task)
        PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
}

void LAppDelegateSendEvent(LApplicationDelegate& delegate, int eventClass, int eventId)
{
    LAppDelegateAppleEvent event;
    event.eventClass = eventClass;
    event.eventId = eventId;
    delegate.handleAppleEventWithReplyEvent(event);
}

} // namespace

LAppDelegate::~LAppDelegate()
{
    // After a completed run with this object as delegate the pointer is already null and this does
    // nothing; it matters when a window exists but applicationWillTerminate was not reached.
    delete pMainDialog;
}

void LAppDelegate::initApplicationArguementCountBundleIDPaidBundleIDFreeAppstoreIDPaidAppstoreIDFreeBundleIdCurrent(
    char** argv, int argc, const char* bundleIDPaid, const char* bundleIDFree, const char* appstoreIDPaid,
    const char* appstoreIDFree, const char* bundleIdCurrent)
{
    (void)bundleIDFree;
    (void)appstoreIDFree;
    LAppDelegateCopyIdentifier(szBundleIDPaid, bundleIDPaid);
    LAppDelegateCopyIdentifier(szAppstoreIDPaid, appstoreIDPaid);
    LAppDelegateCopyIdentifier(szBundleIdCurrent, bundleIdCurrent);
    LUnixAppInitCommon(argc, argv);
    // Every language bundle shares the data folder beside the launcher;
    // the loaded one's resources are found under its identifier.
    char resources[260];
    // Registration needs both a current identifier and a resources folder; if either is absent,
    // start-up goes on without it.
    if (szBundleIdCurrent[0] && LGetBundleResourcesFolder(resources))
        PBundleRegister(szBundleIdCurrent, resources);
    LSandboxBookmarkManager::Create();
}

// Returns 0 after a normal run and 1 when there is no backend, no main window or the window's
// initialisation failed. A null delegate means this object; with another delegate, the loop still
// watches this object's pMainDialog.
int LAppDelegate::RunApplication(LApplicationDelegate* delegate)
{
    if (!delegate)
        delegate = this;
    PRef<PGtkBackend> backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
    if (!backend) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "Duveziz: cannot open the X display \"%s\".\n", display);
        else
            std::fprintf(stderr, "Duveziz: no X display to open (DISPLAY is not set).\n");
        return 1;
    }
    int status = 0;
    {
        // The inner scope ends the signal source first and the installation next, both while the
        // backend reference is still held.
        PBackendInstallation installation(backend.Get());
        PRunLoop& loop = PRunLoopGetMain();
        LSignalQuitSource signals(loop, *this);
        PNotificationCenter& notifications = PNotificationCenter::GetDefault();
        const uint64_t destroyObserver =
            notifications.AddObserver(kLMacWindowDestroyNotification, nullptr, LAppDelegateWindowDestroyed, this);
        LApplication::pDelegate = delegate;
        // Cleared so that a termination left from an earlier run does not end this one before its
        // first turn.
        LApplication::bTerminating = false;

        delegate->applicationWillFinishLaunching();
        LAppDelegateSendEvent(*delegate, kLAppleEventClassCore, kLAppleEventOpenApplication);
        delegate->applicationDidFinishLaunching();
        // A delegate that asked to terminate while launching is not reported as a failure, and the
        // status stays 0.
        if (!pMainDialog && !LApplication::IsTerminating()) {
            std::fprintf(stderr, "Duveziz: the application made no main window.\n");
            m_initFailed = true;
            LApplication::Terminate();
        }
        while (!LApplication::IsTerminating()) {
            loop.RunOnce(-1);
            // Quits are delivered here, between turns, and not from the pipe's callback, so the
            // handler is not run inside the descriptor source's own dispatch.
            DeliverPendingQuit();
            if (pMainDialog && pMainDialog->IsMainWindowDestroyed() &&
                delegate->applicationShouldTerminateAfterLastWindowClosed())
                break;
        }
        delegate->applicationWillTerminate();
        // Work still posted runs while the backend is there.
        for (int i = 0; i < 20 && loop.RunOnce(0) > 0; ++i) {
        }
        notifications.RemoveObserver(destroyObserver);
        LApplication::pDelegate = nullptr;
        status = m_initFailed ? 1 : 0;
    }
    return status;
}

void LAppDelegate::SignalQuitArrived()
{
    if (!m_quitInProgress)
        m_quitPending = true;
}

void LAppDelegate::DeliverPendingQuit()
{
    if (!m_quitPending || m_quitInProgress)
        return;
    m_quitPending = false;
    // Marks the delivery as running, because handling the event may turn the loop again: a signal
    // in that time is dropped by SignalQuitArrived, and a nested call returns at once.
    m_quitInProgress = true;
    if (LApplicationDelegate* delegate = LApplication::GetDelegate())
        LAppDelegateSendEvent(*delegate, kLAppleEventClassCore, kLAppleEventQuit);
    else
        handleAppleEventWithReplyEvent(LAppDelegateAppleEvent{kLAppleEventClassCore, kLAppleEventQuit});
    // Requests that came while the question was showing were answered by it.
    m_quitPending = false;
    m_quitInProgress = false;
}

void LAppDelegate::applicationWillFinishLaunching()
{
    if (!pMainDialog && pCreateMainWindow)
        pMainDialog = pCreateMainWindow();
}

void LAppDelegate::applicationDidFinishLaunching()
{
    if (!pMainDialog)
        return;
    if (pMainDialog->MainWindowInit()) {
        pMainDialog->ShowWindow(true);
    } else {
        // The two calls work together: the flag turns the exit status into 1, and the termination
        // keeps the loop from taking even one turn.
        m_initFailed = true;
        LApplication::Terminate();
    }
}

bool LAppDelegate::applicationShouldTerminateAfterLastWindowClosed()
{
    // A destroyed main window never comes back: without this a process
    // with no window would be left running.
    if (!pMainDialog || pMainDialog->IsMainWindowDestroyed())
        return true;
    PView* root = pMainDialog->GetRootView();
    if (!root || !root->IsInHierarchy())
        return true;
    return pMainDialog->IsClosing();
}

void LAppDelegate::applicationWillTerminate()
{
    if (pMainDialog) {
        LMainWindow* dialog = pMainDialog;
        // Cleared before the deletion, so that delegate calls made while the window is being
        // destroyed find no window and return early.
        pMainDialog = nullptr;
        delete dialog;
    }
    LSandboxBookmarkManager::Destroy();
}

void LAppDelegate::applicationWillHide()
{
    if (!pMainDialog)
        return;
    pMainDialog->BubbleTipHide();
    pMainDialog->EvHide();
}

void LAppDelegate::applicationWillUnhide()
{
    if (pMainDialog)
        pMainDialog->EvShow();
}

void LAppDelegate::handleAppleEventWithReplyEvent(const LAppDelegateAppleEvent& event)
{
    if (!pMainDialog)
        return;
    LAppleEvent record;
    record.eventClass = event.eventClass;
    record.eventId = event.eventId;
    // Null entries are left out, so {a, null, b} arrives as two items; a null array counts as
    // empty whatever itemCount says.
    for (int i = 0; event.items && i < event.itemCount; ++i)
        if (event.items[i])
            record.items.Add(event.items[i]);
    record.launchData = event.launchData;
    record.quitReason = event.quitReason;
    pMainDialog->EvAppleEvent(record);
}
