#include "mac/windows/LAppDelegate.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include "library/core/LDiagnostics.h"
#include "library/core/LFile.h"
#include "library/core/LInstaller.h"
#include "library/core/LProgram.h"
#include "library/core/LSandboxBookmarks.h"
#include "library/core/LSystem.h"
#include "mac/windows/LAppleEvent.h"
#include "mac/windows/LMainWindow.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PBundle.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/files/PReadFile.h"
#include "platform/windows/PSessionBus.h"
#include "platform/core/PMainQueue.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

char szBundleIDPaid[260];
char szAppstoreIDPaid[260];

LAppDelegate::MainWindowFactory LAppDelegate::pCreateMainWindow = nullptr;
LApplicationDelegate* LApplication::pDelegate = nullptr;
bool LApplication::bHidden = false;
bool LApplication::bTerminating = false;

void LAppDelegateCopyIdentifier(char* out, const char* text)
{
    // Cut at a character boundary: a caption never ends in half a character.
    LMacCopyLimited(out, 260, text ? text : "");
}

namespace {
char gszBundleTextMark[16];
} // namespace

void LBundleTextsSetMark(const char* mark)
{
    LMacCopyLimited(gszBundleTextMark, sizeof gszBundleTextMark, mark ? mark : "");
}

const char* LBundleTextsGetMark()
{
    return gszBundleTextMark;
}

bool LUnixAppInitCommon(int argc, char** argv)
{
    LDebugThreadDataStartThread("MAIN");
    // No umask(0) here: the user's mask narrows what the program creates.
    LUnixAppCopyCommandLineArguments(argc, argv);
    LGetLocale(LC_ALL);
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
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
    bTerminating = true;
}

void LApplication::GetRefFromBundleRefTxt(char* out)
{
    out[0] = 0;
    char folder[260];
    if (!LGetBundleResourcesFolder(folder))
        return;
    char path[300];
    if (std::snprintf(path, sizeof path, "%s/resources/ref.txt", folder) >= int(sizeof path))
        return;
    ReadFirstLine(path, out);
}

void LApplication::ReadFirstLine(const char* path, char* out)
{
    out[0] = 0;
    // A regular file only, never blocking (a FIFO in its place would hold
    // the start-up for ever); the cap keeps a huge file from mattering.
    const int fd = POpenRegularFile(path, 1 << 20);
    if (fd < 0)
        return;
    flock(fd, LOCK_SH | LOCK_NB);
    // More than fits, so that the cut can see where the next character
    // starts.
    char line[512];
    ssize_t n = 0;
    while (n < ssize_t(sizeof line) - 1) {
        const ssize_t got = read(fd, line + n, sizeof line - 1 - size_t(n));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        n += got;
    }
    close(fd);
    line[n] = 0;
    if (char* end = std::strpbrk(line, "\r\n"))
        *end = 0;
    LMacCopyLimited(out, 260, line);
}

// --- LAppDelegate ---

namespace {

// The signals' write end; -1 outside a run. A handler only writes a byte.
volatile sig_atomic_t gLAppDelegateSignalWriteEnd = -1;

void LAppDelegateSignalToPipe(int signal)
{
    const int saved = errno;
    const int fd = gLAppDelegateSignalWriteEnd;
    if (fd >= 0) {
        // 't': the system asks (log out, shut down); 'i': the user at a terminal.
        const char byte = signal == SIGTERM ? 't' : 'i';
        // A full pipe already holds a request.
        (void)!write(fd, &byte, 1);
    }
    errno = saved;
}

void LAppDelegateSignalPipeReadable(PDescriptorSource*, int descriptor, void* context)
{
    char bytes[64];
    bool any = false, system = false;
    ssize_t n = 0;
    while ((n = read(descriptor, bytes, sizeof bytes)) > 0) {
        any = true;
        for (ssize_t i = 0; i < n; ++i)
            system = system || bytes[i] == 't';
    }
    if (any)
        static_cast<LAppDelegate*>(context)->SignalQuitArrived(system);
}

// SIGTERM and SIGINT as quit requests on the loop, for the life of the
// object; the former handlers come back afterwards.
class LSignalQuitSource {
public:
    LSignalQuitSource(PRunLoop& loop, LAppDelegate& delegate)
    {
        if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_pipe[0] = m_pipe[1] = -1;
            return;
        }
        m_source = loop.AddDescriptorSource(m_pipe[0], LAppDelegateSignalPipeReadable, &delegate);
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
    bool m_installed = false;
};

void LAppDelegateMainQueueReadable(PDescriptorSource*, int, void*)
{
    PMainQueue::GetMain().Drain();
}

// What other threads post to the main thread is delivered by the loop
// itself, modal sessions included, not only while a wait drains it.
class LMainQueueSource {
public:
    explicit LMainQueueSource(PRunLoop& loop)
    {
        const int descriptor = PMainQueue::GetMain().GetWakeDescriptor();
        if (descriptor >= 0)
            m_source = loop.AddDescriptorSource(descriptor, LAppDelegateMainQueueReadable, nullptr);
    }
    LMainQueueSource(const LMainQueueSource&) = delete;
    LMainQueueSource& operator=(const LMainQueueSource&) = delete;
    ~LMainQueueSource()
    {
        if (m_source) {
            m_source->Invalidate();
            m_source->Release();
        }
    }

private:
    PDescriptorSource* m_source = nullptr;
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

void LAppDelegateSendEvent(LApplicationDelegate& delegate, int eventClass, int eventId, int quitReason = 0)
{
    LAppDelegateAppleEvent event;
    event.eventClass = eventClass;
    event.eventId = eventId;
    event.quitReason = quitReason;
    delegate.handleAppleEventWithReplyEvent(event);
}

// A later launch's arguments: the program's own URLs as 'GURL' each, every
// other argument a document of one 'odoc' (relative paths against the
// later launch's folder), and a launch with neither as 'rapp'.
// What a later launch handed over, delivered on the next turn of the loop:
// the later launch is answered at once, whatever opening the files asks of
// the user meanwhile.
class LAppDelegateHandOverTask : public PRunLoopTask {
public:
    LAppDelegateHandOverTask(LAppDelegate* delegate, const char* const* argv, int argc, const char* cwd)
        : m_delegate(delegate), m_cwd(cwd ? cwd : "")
    {
        for (int i = 0; argv && i < argc; ++i)
            m_arguments.Add(argv[i] ? argv[i] : "");
    }
    void Run() override
    {
        LApplicationDelegate* delegate = LApplication::GetDelegate();
        if (!delegate)
            delegate = m_delegate;
        LAppDelegateDeliverArguments(*delegate, m_arguments.GetItems(), int(m_arguments.GetCount()),
                                     m_cwd.GetString());
    }

private:
    LAppDelegate* m_delegate;
    LStringListTemplate<char> m_arguments;
    LStringLongTemplate<char> m_cwd;
};

int LAppDelegateArgumentsHandedOver(void* context, const char* const* argv, int argc, const char* cwd)
{
    PRef<PRunLoopTask> task = PRef<PRunLoopTask>::Adopt(
        new (std::nothrow) LAppDelegateHandOverTask(static_cast<LAppDelegate*>(context), argv, argc, cwd));
    if (!task)
        return 1;
    PRunLoopGetMain().Post(task.Get(), PRunLoopPostDelayed);
    return 0;
}

constexpr const char* kLAppDelegateBusId = "org.duveziz.Duveziz";

} // namespace

void LAppDelegateDeliverArguments(LApplicationDelegate& delegate, const char* const* argv, int argc, const char* cwd)
{
    LStringListTemplate<char> documents;
    bool any = false;
    for (int i = 1; argv && i < argc; ++i) {
        const char* argument = argv[i];
        if (!argument || !*argument)
            continue;
        any = true;
        if (LMainWindowIsOwnSchemeURL(argument)) {
            LAppDelegateAppleEvent event;
            event.eventClass = kLAppleEventClassURL;
            event.eventId = kLAppleEventGetURL;
            event.items = &argument;
            event.itemCount = 1;
            delegate.handleAppleEventWithReplyEvent(event);
            continue;
        }
        if (argument[0] == '/' || !cwd || !*cwd) {
            documents.Add(argument);
        } else {
            LStringLongTemplate<char> path(cwd);
            path.Append("/");
            path.Append(argument);
            documents.Add(path.GetString());
        }
    }
    if (documents.GetCount() > 0) {
        LAppDelegateAppleEvent event;
        event.eventClass = kLAppleEventClassCore;
        event.eventId = kLAppleEventOpenDocuments;
        event.items = documents.GetItems();
        event.itemCount = int(documents.GetCount());
        delegate.handleAppleEventWithReplyEvent(event);
    } else if (!any) {
        LAppDelegateSendEvent(delegate, kLAppleEventClassCore, kLAppleEventReopen);
    }
}

namespace {

} // namespace

LAppDelegate::~LAppDelegate()
{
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
    if (szBundleIdCurrent[0] && LGetBundleResourcesFolder(resources))
        PBundleRegister(szBundleIdCurrent, resources);
    LSandboxBookmarkManager::Create();
}

int LAppDelegate::RunApplication(LApplicationDelegate* delegate)
{
    if (!delegate)
        delegate = this;
    // A launch while the program runs hands its arguments over and ends:
    // it needs no display of its own.
    PSessionBus bus(kLAppDelegateBusId);
    int handedOverStatus = 0;
    if (bus.Register(gargc, gargv, &handedOverStatus, LAppDelegateArgumentsHandedOver, this) ==
        PSessionBusHandedOver)
        return handedOverStatus;
    PRef<PBackend> backend = PRef<PBackend>::Adopt(PBackendCreateForDisplay());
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
        PBackendInstallation installation(backend.Get());
        PRunLoop& loop = PRunLoopGetMain();
        LSignalQuitSource signals(loop, *this);
        LMainQueueSource posted(loop);
        PNotificationCenter& notifications = PNotificationCenter::GetDefault();
        const uint64_t destroyObserver =
            notifications.AddObserver(kLMacWindowDestroyNotification, nullptr, LAppDelegateWindowDestroyed, this);
        LApplication::pDelegate = delegate;
        LApplication::bTerminating = false;

        delegate->applicationWillFinishLaunching();
        LAppDelegateSendEvent(*delegate, kLAppleEventClassCore, kLAppleEventOpenApplication);
        delegate->applicationDidFinishLaunching();
        if (!pMainDialog && !LApplication::IsTerminating()) {
            std::fprintf(stderr, "Duveziz: the application made no main window.\n");
            m_initFailed = true;
            LApplication::Terminate();
        }
        while (!LApplication::IsTerminating()) {
            loop.RunOnce(-1);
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

void LAppDelegate::SignalQuitArrived(bool system)
{
    if (m_quitInProgress)
        return;
    m_quitPending = true;
    m_quitSystem = m_quitSystem || system;
    // Inside a modal run the outer loop does not turn: the request is
    // answered now (a modal window of ours refuses it).
    if (PApplication::Get().GetModalWindow())
        DeliverPendingQuit();
}

void LAppDelegate::DeliverPendingQuit()
{
    if (!m_quitPending || m_quitInProgress)
        return;
    m_quitPending = false;
    m_quitInProgress = true;
    const int reason = m_quitSystem ? kLAppleEventQuitAll : 0;
    m_quitSystem = false;
    LApplicationDelegate* delegate = LApplication::GetDelegate();
    LAppDelegateSendEvent(delegate ? *delegate : *this, kLAppleEventClassCore, kLAppleEventQuit, reason);
    // Requests that came while the question was showing were answered by it.
    m_quitPending = false;
    m_quitInProgress = false;
}

void LAppDelegate::applicationWillFinishLaunching()
{
    PApplicationUseLightTheme();
    // Before the main window exists: it reads what the installation put in
    // place.
    Install();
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
    for (int i = 0; event.items && i < event.itemCount; ++i)
        if (event.items[i])
            record.items.Add(event.items[i]);
    record.launchData = event.launchData;
    record.quitReason = event.quitReason;
    pMainDialog->EvAppleEvent(record);
}
