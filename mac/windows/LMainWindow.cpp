/*
 * Runs the main window from launch to exit: it builds the platform window and restores its stored
 * geometry, routes commands, answers system events and saves settings at the end. Initialisation
 * posts its last step as a command, so MainWindowPostInit handles documents and launch arguments
 * after the setup has returned. Documents that arrive before then wait in pending members. On the
 * way out CmExit asks whether closing is allowed, Close dismisses modal windows one by one, and
 * MainWindowDestroy stores the geometry and takes everything down.
 */
#include "mac/windows/LMainWindow.h"

#include "mac/menus/LMainMenu.h"

#include <cstdio>
#include <cstring>

#include "library/core/LEncoders.h"
#include "library/core/LFile.h"
#include "library/core/LFileDialogs.h"
#include "library/core/LProgram.h"
#include "library/core/LSettings.h"
#include "library/core/LSystem.h"
#include "library/core/LBugReport.h"
#include "library/net/LURISchemeHandler.h"
#include "library/widgets/LFrameWindow.h"
#include "library/widgets/LToolBarShareLinkBar.h"
#include "mac/windows/LAppDelegate.h"
#include "mac/dialogs/LAboutBox.h"
#include "mac/dialogs/LAlert.h"
#include "mac/dialogs/LAlertChoice.h"
#include "mac/services/LHelpLinks.h"
#include "mac/services/LLicenseTerms.h"
#include "mac/services/LHelpPage.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/windows/LMonitorInfo.h"
#include "mac/services/LProblemReport.h"
#include "mac/services/LUsageStats.h"
#include "library/core/LDiagnostics.h"
#include "mac/services/LWebSites.h"
#include "mac/windows/LKey.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PKeyboard.h"
#include "platform/controls/PTextField.h"
#include "platform/controls/PTextView.h"
#include "platform/windows/PWindow.h"

// Set by the constructor and null again once that window is destroyed, so users must expect null,
// as CmHelpSendBugReport does.
LMainWindow* LMainWindow::pInstance = nullptr;

namespace {

constexpr const char* kProductName = "Duveziz";
constexpr const char* kCaptionAttribution = "Music Notation Editor";

// k character units of the window's cell, truncated after rounding up
// the half.
int CharUnits(float units, float cell)
{
    // With a cell of 17 pixels, 1.5 units are 25.5 and become 26, while 43 units are 731 and stay
    // so.
    return int(units * cell + 0.5f);
}

// Every miniaturised window comes back, the main window goes to the
// front and the application is shown.
void BringApplicationForward(LMacWindow& main)
{
    for (PWindow* window : PApplication::Get().GetWindows())
        if (window && window->IsMiniaturized())
            window->Deminiaturize();
    if (PWindow* window = main.GetCocoaWindow())
        window->OrderFront();
}

// A page of the maker's site by path.
void OpenMakerPath(const char* path)
{
    char site[260];
    LWebSiteGetAddress(kLWebSiteMaker, site);
    char address[260];
    const char* const parts[] = {site, path};
    LWebSiteJoin(address, parts, 2);
    LWebSiteOpen(address);
}

void OpenSite(LWebSite which)
{
    char address[260];
    LWebSiteGetAddress(which, address);
    LWebSiteOpen(address);
}

void OpenSuggestionsPage()
{
    char site[260];
    LWebSiteGetAddress(kLWebSiteMaker, site);
    LStringLongTemplate<char> version;
    LStringLongTemplateAppender<char> writer(version);
    // The version goes into a query value, so it is encoded before it is put in the address.
    LURIEncodeToWriterDirect(writer, LProgramGetVersionText());
    writer.Finish();
    char address[1024];
    // An address of more than 1023 bytes is cut, not written past the buffer.
    std::snprintf(address, sizeof address, "%s/suggestions/index.html?software=%s&version=%sMAC", site, kProductName,
                  version.GetString());
    LWebSiteOpen(address);
}

} // namespace

bool LMainWindowIsOwnSchemeURL(const char* text)
{
    return LURIIsOwnSchemeAddress(text);
}

void LMainWindow::EvURLSchemeRedirect(const char* url)
{
    LURISchemeHandler::instance->Invoke(url);
}

// The session clock starts with construction. The product page address is kept in encoded form,
// ready to stand inside another address.
LMainWindowUtilBase::LMainWindowUtilBase() : tmSessionStart(time(nullptr))
{
    LOptionsCountLoad();
    LInstallComponentLicenseTerms();
    char page[260];
    LWebSiteGetAddress(kLWebSiteProductPage, page);
    LStringLongTemplateAppender<char> writer(m_productPage);
    LURIEncodeToWriterDirect(writer, page);
    writer.Finish();
}

void LMainWindowUtilBase::EvMainWindowUtilBaseDestroy(PView*)
{
    if (tmSessionStart > 0) {
        // An end time of 0 means that no end was recorded, so the present moment counts as the
        // end.
        const double seconds = difftime(tmSessionEnd ? tmSessionEnd : time(nullptr), tmSessionStart);
        // Written just while the stored value is 0, so the length of the first run is not replaced
        // by later ones.
        if (LUserSettingGet<int>("Settings", "FirstRunDurationSeconds", 0) == 0)
            LSettingSetInt("Settings", "FirstRunDurationSeconds", static_cast<int>(seconds));
        // Half a minute is added before the cut, which rounds to the nearest minute: 89 seconds
        // add 1 and 90 seconds add 2. A run shorter than 30 seconds adds nothing.
        LSettingSetInt("Settings", "MinutesRunSinceLastInstall",
                       LUserSettingGet<int>("Settings", "MinutesRunSinceLastInstall", 0) +
                           static_cast<int>((seconds + 30) / 60));
    }
    // MainWindowDestroy sets this flag when the system is quitting, so such an exit does not move
    // the run counts on and cannot be held up by the rating dialog.
    if (!bSuppressExitSequence)
        MainWindowCloseProgramSequence(nullptr);
    LOptionsCountSave();
}

void LMainWindowUtilBase::MainWindowCloseProgramSequence(PView* parent)
{
    // The first runs open the sample score and dim the ribbon: they end when
    // this count moves on.
    const int runs = LUserSettingGet<int>("Settings", "Runs", 0);
    // Stored before the rating dialog can open. On the run that finds 8 the setting is already 9
    // while the dialog is up, so a program ended at that point does not offer it again next time.
    LSettingSetInt("Settings", "Runs", runs + 1);
    LSettingSetInt("Settings", "RunsSinceLastInstall", LUserSettingGet<int>("Settings", "RunsSinceLastInstall", 0) + 1);
    // The ninth completed run.
    if (runs == 8)
        RateItDialogOpen(parent);
}

void LMainWindowUtilBase::CmHelpSendBugReport()
{
    LDebugHangDetectorBugReport(false, LMainWindow::pInstance ? LMainWindow::pInstance->GetRootView() : nullptr);
}

void LMainWindowUtilBase::CmShareTwitter()
{
    LStringLongTemplate<char> status;
    LStringLongTemplateAppender<char> writer(status);
    // The message contains spaces and a colon, so it has to be encoded before it can be part of
    // the query.
    LURIEncodeToWriterDirect(writer, "I just downloaded Duveziz Music Notation Editor. Try it here: ");
    writer.Finish();
    char host[260];
    LWebSiteGetAddress(kLWebSiteTwitter, host);
    char address[260];
    const char* const parts[] = {host, "/?status=", status.GetString(), GetProductPageAddress()};
    LWebSiteJoin(address, parts, 4);
    LWebSiteOpen(address);
}

LMainWindow::LMainWindow() : m_tabbedToolBar(this)
{
    pInstance = this;
}

LMainWindow::~LMainWindow()
{
    // The shared pointer and the file dialog hook are cleared just by the window they belong to;
    // destroying an older window leaves a newer one's registration alone.
    if (pInstance == this) {
        pInstance = nullptr;
        LFileSetDialogAlertFunction(nullptr);
    }
    // The monitor was registered with the address of m_keyMonitorHandler, so it must leave the
    // loop before this object's members are gone.
    if (m_keyMonitor) {
        // The chain's reference goes with the removal, ours here.
        m_keyMonitorLoop->RemoveEventMonitor(m_keyMonitor);
        m_keyMonitor->Release();
        m_keyMonitor = nullptr;
    }
}

// Brings shortcuts to the main window's key handler while a text control has the focus. Returning
// null consumes the event; returning the event lets it travel on.
PEvent* LMainWindowKeyMonitor::HandleEvent(PEvent* event)
{
    // While a modal window is open the keyboard is its own, so main window shortcuts must not
    // fire.
    if (!event || PApplication::Get().GetModalWindow())
        return event;
    const PEventType type = event->GetType();
    if (type != PEventType::KeyDown && type != PEventType::KeyUp)
        return event;
    // Only the main window's own keys, and only where its key view would
    // not see them: a text field or text view has the focus and the key
    // carries Ctrl, Alt or Super. Everything else takes the usual road, so
    // that no key reaches the handler twice.
    PWindow* keyWindow = PApplication::Get().GetKeyWindow();
    if (!keyWindow || keyWindow != m_owner.GetCocoaWindow())
        return event;
    PView* responder = keyWindow->GetFirstResponder();
    if (!dynamic_cast<PTextField*>(responder) && !dynamic_cast<PTextView*>(responder))
        return event;
    if (!(event->GetModifierFlags() &
          (PEventModifierFlagCommand | PEventModifierFlagOption | PEventModifierFlagControl)))
        return event;
    bool handled = false;
    if (type == PEventType::KeyDown) {
        // The qualified name runs LKeyHandler's own version, even where a derived class overrides
        // it.
        handled = m_owner.LKeyHandler::EvKeyDown(event);
    } else {
        const LKey key = LKeyFromRawKeyEvent(event);
        // When the released key is more than a modifier, the shared KeyDown record loses its key
        // part and keeps its modifiers and caps lock state. Releasing a modifier alone leaves the
        // record as it is.
        if (key.GetValue() & ~kLKeyModifierMask) {
            const LKey& last = LKeyHandler::KeyDown;
            LKeyHandler::KeyDown = LKey(last.GetValue() & kLKeyModifierMask, last.IsCapsLock());
        }
        // Clears bits 16 to 23 of the value before the handler sees it: 0x12345678 would become
        // 0x12005678.
        const LKey plain(key.GetValue() & 0xFF00FFFF, key.IsCapsLock());
        const auto* keyEvent = dynamic_cast<const PKeyEvent*>(event);
        handled = keyEvent && keyEvent->IsARepeat() ? m_owner.EvKeyRepeat(plain) : m_owner.EvKeyUp(plain);
    }
    return handled ? nullptr : event;
}

// On an unsupported system no hook is installed and no window is built; false tells the caller not
// to go on.
bool LMainWindow::MainWindowInit()
{
    const bool supported = InitApplication();
    if (supported) {
        LFileSetDialogAlertFunction(LAlertAskFileDialogQuestion);
        LAlertSetChooser(LAlertChooseWithPanel, nullptr);
        MainWindowInitCommon();
        RecentFileListLoad();
    }
    return supported;
}

bool LMainWindow::InitApplication()
{
    unsigned char major = 0, minor = 0;
    LGetOSVersion(major, minor);
    // The major number decides first: 10.9 and 11.0 pass, 10.8 does not.
    if (major > 10 || (major == 10 && minor >= 9))
        return true;
    char text[260];
    std::snprintf(text, sizeof text, "%s requires OS X version %d.%d or later.", kProductName, 10, 9);
    LAlert alert(nullptr, text, "Unsupported macOS version");
    alert.SetKind(kLAlertError);
    alert.SetButtonText(0, "Quit");
    alert.Run();
    return false;
}

// The order of steps matters here: the platform window has to exist before its level, scale and
// root view are used, and the character cell has to be set before sizes are computed from it.
void LMainWindow::MainWindowInitCommon()
{
    LRectangle area;
    LMonitorInfo::GetMonitorRect(1, area);
    // The monitor's size is just a starting value; the stored geometry replaces it further down.
    CreateCocoaWindow(area.right - area.left, area.bottom - area.top,
                      PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable | PWindowStyleResizable,
                      false, nullptr);
    if (PWindow* window = GetCocoaWindow()) {
        window->SetLevel(PWindowLevelNormal);
        window->SetCollectionBehavior(window->GetCollectionBehavior() | PWindowCollectionMoveToActiveSpace |
                                      PWindowCollectionManaged);
    }
    // The main window's geometry is in fixed character units of 8 by 17
    // points, whatever the system font measures.
    const float scale = float(GetBackingScaleFactor());
    // Replaces the cell that was measured from the font. At a scale of 2 it is 16 by 34 pixels,
    // and the unit counts below are multiplied by it.
    SetCharacterCell(8 * scale, 17 * scale, 8, 17);
    SetCaptionDefaultDocument("", false);
    StatusBarInit(GetRootView(), kLMainWindowStatusBarId);
    infoBar.Init(*this);
    LDebugHangDetectorInit(GetRootView());
    // Posted and not called, so that it runs after this method has finished and the controls
    // exist.
    PostCommand(kCmMainWindowPostInit);

    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    // At a scale of 1 the smallest size is 126 * 8 = 1008 by 40 * 17 = 680 pixels.
    const int minWidth = CharUnits(126, cw), minHeight = CharUnits(40, ch);
    if (GetWindowManager()) {
        ResizableHandlerSet(this);
        m_owner = this;
        m_minWidth = minWidth;
        m_minHeight = minHeight;
        MinimumSizeSet(minWidth, minHeight);
    }
    // The default of 130 by 43 units is 1040 by 731 pixels at a scale of 1. The call after this
    // one corrects the height that this one leaves.
    WindowSizeSettingsRestore("MainWindow", CharUnits(130, cw), CharUnits(43, ch), minWidth, minHeight, false);
    RestoreStoredClientSize(CharUnits(130, cw), CharUnits(43, ch), minWidth, minHeight);

    InitDialog();
    LUserSettingSetString("Settings", "FirstRun", "1");
    EnableControls();
    InitKeyHandler(*this);
    // The test keeps a second initialisation from adding a second monitor. The loop is remembered
    // because the destructor has to remove the monitor from the same one.
    if (!m_keyMonitor) {
        m_keyMonitorLoop = &PRunLoopGetMain();
        m_keyMonitor = m_keyMonitorLoop->AddEventMonitor(
            PEventMaskOf(PEventType::KeyDown) | PEventMaskOf(PEventType::KeyUp), &m_keyMonitorHandler);
    }
    // Set once the controls and key handler are ready. Documents opened by the system before this
    // point wait for MainWindowPostInit.
    m_initialised = true;
    RelayoutControls(*this);
    char shown[260];
    LUserSettingGetString("Settings", "MainWindowShownAtStartup", "", shown);
    // A stored value that begins with 0 keeps the window hidden at startup; anything else shows
    // it.
    if (shown[0] != '0')
        ShowWindow(true);
}

// Enlarges the frame by what the client area lacks and does not make it smaller. With a stored
// height of 731, a frame of 731 and a client area of 703, the frame becomes 731 + 28 = 759.
void LMainWindow::RestoreStoredClientSize(int defaultWidth, int defaultHeight, int minWidth, int minHeight)
{
    // The restore sets the window's frame to the stored size, which is the
    // client's: the title bar would come off the client at every start.
    PWindow* window = GetCocoaWindow();
    // The frame of a zoomed window is not the stored one, so it is left alone.
    if (!window || window->IsZoomed())
        return;
    LRectangle monitor;
    LMonitorInfo::GetMonitorRect(GetRootView(), monitor);
    const int available = monitor.bottom - monitor.top;
    (void)defaultWidth;
    (void)minWidth;
    int wantedH = LUserSettingGet<int>("MainWindow", "Height", defaultHeight);
    wantedH = wantedH < minHeight ? minHeight : wantedH;
    int w = 0, h = 0, frameW = 0, frameH = 0, x = 0, y = 0;
    GetClientSizeMinusToolbarMinusStatusBar(w, h);
    GetWindowSize(frameW, frameH);
    GetWindowPosition(x, y);
    if (h >= wantedH)
        return;
    int height = frameH + (wantedH - h);
    // Capping the height to the monitor comes first; it guarantees that the upward move below
    // cannot carry the top edge past the monitor's top.
    if (height > available)
        height = available;
    // On a monitor from 0 to 900, a frame at 200 with a height of 759 would end at 959, so it
    // moves up to 141.
    if (y + height > monitor.bottom)
        y = monitor.bottom - height;
    if (y < monitor.top)
        y = monitor.top;
    MoveWindowPixels(x, y, frameW, height, false);
}

// Documents from system events are loaded first, then launch arguments are run, and kCmWindowReady
// is sent when both are done.
void LMainWindow::MainWindowPostInit()
{
    if (m_documentsPending)
        CmFileLoadAEList();
    // Text that came with a launch event takes the place of the process's own arguments. It is
    // copied and cleared before it runs, so it is not taken up a second time.
    if (m_launchArgumentsPending && m_pendingLaunchArguments.GetString()[0]) {
        LStringLongTemplate<char> text(m_pendingLaunchArguments);
        m_pendingLaunchArguments = "";
        EvRunArguments(text.GetString());
    } else {
        EvRunArguments(gargv, gargc);
    }
    SendCommand(kCmWindowReady);
}

void LMainWindow::CmFileLoadAEList()
{
    // Taken over first: a document that opens a dialog may let the next
    // event arrive meanwhile.
    LStringListTemplate<char> documents;
    for (uint64_t i = 0; i < m_pendingDocuments.GetCount(); ++i)
        documents.Add(m_pendingDocuments[i]);
    m_pendingDocuments.Clear();
    // EvAppleEvent turns documents away while this is set, so it has to be cleared before the
    // loading starts for a new batch to be accepted during a dialog.
    m_documentsPending = false;
    for (uint64_t i = 0; i < documents.GetCount(); ++i) {
        const char* item = documents[i];
        if (!item || !*item)
            continue;
        // File URLs become paths; anything else is taken as a path.
        char path[260];
        if (std::strncmp(item, "file://", 7) == 0) {
            LStringLongTemplate<char> decoded;
            LStringLongTemplateAppender<char> writer(decoded);
            LURIDecodeToWriterDirect(writer, item + 7);
            writer.Finish();
            LMacCopyLimited(path, sizeof path, decoded.GetString());
        } else {
            LMacCopyLimited(path, sizeof path, item);
        }
        EvLoadFile(path);
    }
}

// Splits the line into arguments and passes them to the overload that takes an array. An empty
// line ends the pending state and does nothing more.
void LMainWindow::EvRunArguments(const char* commandLine)
{
    LStringListTemplate<char> arguments;
    LCommandLineArgumentStringExpander expander(commandLine);
    while (expander.NextArgument())
        arguments.Add(expander.GetArgument());
    m_launchArgumentsPending = false;
    const int count = int(arguments.GetCount());
    if (count == 0)
        return;
    // A sign-in redirect of the URL scheme opens no file.
    if (count == 2 && LMainWindowIsOwnSchemeURL(arguments[1])) {
        // The address is recognised just as the second of exactly two arguments; with more of them
        // the line is handled as ordinary arguments.
        EvURLSchemeRedirect(arguments[1]);
        return;
    }
    EvRunArguments(arguments.GetItems(), count);
}

// The result is 0 for events that were handled or ignored. A quit that the program refuses gives
// kLAppleEventUserCancelled, which tells the sender that the program stays.
int LMainWindow::EvAppleEvent(const LAppleEvent& event)
{
    switch (event.eventId) {
    case kLAppleEventGetURL:
        // Only the program's own scheme is taken: a web page must never
        // make the program open a local file.
        if (event.items.GetCount() == 0)
            return 0;
        if (LMainWindowIsOwnSchemeURL(event.items[0]))
            EvURLSchemeRedirect(event.items[0]);
        else
            std::fprintf(stderr, "Duveziz: ignored an address that is not of the program's scheme.\n");
        return 0;
    case kLAppleEventOpenApplication:
    case kLAppleEventReopen: {
        if (!EvApplicationReopen()) {
            char shown[260];
            LUserSettingGetString("Settings", "MainWindowShownAtStartup", "", shown);
            PWindow* window = GetCocoaWindow();
            // A window that the setting keeps hidden is not forced to the front, unless it is
            // miniaturised.
            if (shown[0] != '0' || (window && window->IsMiniaturized()))
                BringApplicationForward(*this);
        }
        if (event.launchData && *event.launchData) {
            m_pendingLaunchArguments = event.launchData;
            m_launchArgumentsPending = true;
        }
        return 0;
    }
    case kLAppleEventOpenDocuments:
        if (m_documentsPending)
            return 0;
        m_pendingDocuments.Clear();
        for (uint64_t i = 0; i < event.items.GetCount(); ++i)
            m_pendingDocuments.Add(event.items[i]);
        m_documentsPending = true;
        // Before initialisation has finished there is nothing to load into, so the list stays
        // pending and MainWindowPostInit picks it up.
        if (IsInitialised())
            CmFileLoadAEList();
        return 0;
    case kLAppleEventQuit:
        // Set before CmExit, because the teardown that it starts reads the flag to leave out the
        // exit sequence.
        m_systemQuit = event.quitReason == kLAppleEventQuitAll || event.quitReason == kLAppleEventQuitRestart ||
                       event.quitReason == kLAppleEventQuitShutDown || event.quitReason == kLAppleEventQuitLogOut;
        BringApplicationForward(*this);
        if (CmExit())
            return 0;
        // The quit was refused, so a later ordinary exit must run the full exit sequence again.
        m_systemQuit = false;
        return kLAppleEventUserCancelled;
    default:
        return 0;
    }
}

// Shows the file name without its folders: /music/waltz.abc with unsaved changes ends the title in
// " - *waltz.abc". A null or empty document leaves out the dash and the name.
void LMainWindow::SetCaptionDefaultDocument(const char* document, bool modified)
{
    const char* name = nullptr;
    if (document && *document) {
        name = std::strrchr(document, '/');
        name = name ? name + 1 : document;
    }
    LStringLongTemplate<char> full(LBundleTextsGetMark());
    full.Append(kProductName);
    full.Append(" ");
    full.Append(kCaptionAttribution);
    if (name) {
        full.Append(" - ");
        // Unsaved changes: the mark GTK desktops put before the name.
        if (modified)
            full.Append("*");
        full.Append(name);
    }
    // 259 bytes at most, never half a character.
    char caption[260];
    LMacCopyLimited(caption, sizeof caption, full.GetString());
    // Every control refresh asks; the window title changes only when the
    // text does.
    if (const PWindow* window = GetCocoaWindow(); window && std::strcmp(window->GetTitle(), caption) == 0)
        return;
    SetCaption(caption);
}

// Commands known here are handled in the switch. The rest are offered to the recent files, the
// share links and the installer's file types in turn, and what nobody takes goes to the base
// class.
void LMainWindow::Command(int id, int extra)
{
    switch (id) {
    case kCmMainWindowPostInit:
        MainWindowPostInit();
        return;
    case kCmHelp:
    case 9020:
        CmHelp();
        return;
    // Collapsing changes the height of the toolbar, so the other controls are laid out again for
    // the same client size.
    case kLTabbedToolBarCollapseCommand: {
        EvCollapseExpand();
        int w = 0, h = 0;
        GetClientSize(w, h);
        LayoutControls(w, h);
        return;
    }
    // Posted by Close after it has asked one modal window to go; each pass deals with one more
    // until none is left.
    case kCmMainWindowCloseRetry:
        Close();
        return;
    case kCmAbout: {
        LAboutBox box;
        box.Open(GetRootView());
        return;
    }
    // This just hides the window. The teardown goes through Close, so the document and the program
    // stay as they are.
    case kCmCloseWindow:
        ShowWindow(false);
        return;
    case kCmMiniaturize:
        if (PWindow* window = GetCocoaWindow())
            if (!window->IsMiniaturized())
                window->Miniaturize();
        return;
    // Zooming applies to a window that is on the screen. A miniaturised one is restored and a
    // hidden one is shown instead, and a second command is needed to zoom it.
    case kCmZoomWindow:
        if (PWindow* window = GetCocoaWindow()) {
            if (window->IsMiniaturized())
                window->Deminiaturize();
            else if (!window->IsVisible())
                window->OrderFront();
            else
                window->Zoom();
        }
        return;
    case kCmCancel:
        // When closing is allowed, the cancel command of the main window ends the whole program.
        if (CmCancel())
            CmExit();
        return;
    case kCmQuit:
        CmExit();
        return;
    case kCmSettings:
        CmSettings();
        return;
    case kCmHideApplication:
        LApplication::Hide();
        return;
    case kCmHideOthers:
    case kCmShowAll:
        // Other programs' windows are the desktop's to hide, not ours.
        return;
    case kCmMiniaturizeAll:
        for (PWindow* window : PApplication::Get().GetWindows())
            if (window && window->IsVisible() && !window->IsMiniaturized())
                window->Miniaturize();
        return;
    case 9005:
        OpenMakerPath("/notation/index.html");
        return;
    case 9006:
        OpenMakerPath("/notation/support.html");
        return;
    case 9007:
        OpenSuggestionsPage();
        return;
    case 2214:
    case 9008:
        CmHelpSendBugReport();
        return;
    case 9009:
        LOpenReriruWebPage("index");
        return;
    case 9010:
        LReriruOpenNewsletterPage();
        return;
    case 9012:
        OpenMakerPath("/audio/index.html");
        return;
    case 9014:
        OpenSite(kLWebSiteUserForum);
        return;
    case 9016:
        OpenMakerPath("/notation/faq.html");
        return;
    case 9030:
        OpenSite(kLWebSiteMakerSocial);
        return;
    case 9031:
        OpenSite(kLWebSiteLinkedIn);
        return;
    case 9033:
    case 9034:
    case 9035:
        OpenMakerPath(id == 9033 ? "/notation/store-a.html" : id == 9034 ? "/notation/store-b.html"
                                                                          : "/notation/store-c.html");
        return;
    default:
        break;
    }
    // Ten ids in a row stand for list positions 0 to 9: the first id plus 3 opens the entry at
    // index 3.
    if (id >= int(kLRecentFileListFirstId) && id < int(kLRecentFileListFirstId) + 10) {
        LRecentFileList::EvRecentFileOpen(id - int(kLRecentFileListFirstId));
        return;
    }
    if (LToolBarShareLinkBarOrButton::HandleCommand(*this, id))
        return;
    if (LInstallerFileTypeCommand(id, GetRootView()))
        return;
    LMacKeyDialog<LDialog>::Command(id, extra);
}

// Each bar takes its strip and leaves the rest to the next: the menu bar and the tabbed toolbar
// work on the top edge, the status bar on the bottom edge, and the info bar gets what lies
// between. Changing the order changes which bar lies outside which.
bool LMainWindow::LayoutControls(int w, int h)
{
    int top = 0;
    int width = w, height = h;
    LMainMenu::MenuBarLayout(*this, top, width, height);
    TabbedToolBarLayout(top, width, height);
    int bottom = h;
    StatusBarLayout(GetRootView(), w, bottom);
    int x = 0;
    infoBar.Layout(x, top, width, bottom);
    // In a window too low for its bars the bottom edge can lie above the top one; the controls
    // then get a height of 0, not a negative one.
    LayoutControls(0, top, w, bottom > top ? bottom - top : 0);
    return true;
}

void LMainWindow::LayoutControls(int x, int y, int w, int h)
{
    LMacKeyDialog<LDialog>::LayoutControls(x, y, w, h);
}

void LMainWindow::EnableMenuItem(int id, bool enable)
{
    LCocoaMenuImpl::EnableItem(LMainMenu::GetMenuBar(), id, enable);
}

void LMainWindow::EnableMenuItemList(const int* ids, bool enable)
{
    LMainMenu::EnableMenuItemList(ids, enable);
}

void LMainWindow::EnableMenuItemRange(int first, int last, bool enable)
{
    LMainMenu::EnableMenuItemRange(first, last, enable);
}

void LMainWindow::EnableMenuItems(const int* ids, bool enable)
{
    LMainMenu::EnableMenuItemList(ids, enable);
}

void LMainWindow::CheckMenuItem(int id, bool check)
{
    LCocoaMenuImpl::CheckItem(LMainMenu::GetMenuBar(), id, check);
}

void LMainWindow::CheckMenuRadioItem(int first, int last, int checked)
{
    LMainMenu::CheckMenuRadioItem(first, last, checked);
}

void LMainWindow::SetMenuItemText(int id, const char* text)
{
    LMainMenu::SetMenuTitle(id, text);
}

void LMainWindow::SetMenuItemText(int id, const char* text, unsigned key)
{
    LMainMenu::SetMenuTitle(id, text);
    // Reached for a nonzero key; 0 leaves the item's present shortcut untouched.
    if (key)
        LCocoaMenuImpl::SetItemShortcut(LMainMenu::GetMenuBar(), id, LKey(key));
}

void LMainWindow::SetMenuItemText(int id, const char* text, const LKeyToCommandMap* keys, unsigned long count)
{
    LMainMenu::SetMenuTitle(id, text);
    LMainMenu::SetMenuShortcut(id, keys, count);
}

void LMainWindow::RemoveMenuItem(int id)
{
    // Each pass takes the items of one submenu; bounded in case the
    // menu answers strangely.
    PMenu* bar = LMainMenu::GetMenuBar();
    for (int pass = 0; pass < 1000; ++pass) {
        PMenu* owner = nullptr;
        unsigned long index = 0;
        // The usual way out is a search that finds nothing more. The bar is searched from the
        // start each time, since a removal changes the menus.
        if (!LCocoaMenuImpl::FindFirstItem(bar, id, owner, index) || !owner)
            return;
        // If nothing could be removed, the next search would find the same item again, so the loop
        // ends here.
        if (!LCocoaMenuImpl::RemoveItem(owner, id))
            return;
    }
}

void LMainWindow::InsertMenuItem(int before, int id, const char* text, unsigned key)
{
    // The item has to exist before its shortcut can be set, because the shortcut call looks it up
    // by id. The menu call takes the id first and the position second, the reverse of this method.
    LMainMenu::InsertMenuItem(id, before, text);
    if (key)
        LCocoaMenuImpl::SetItemShortcut(LMainMenu::GetMenuBar(), id, LKey(key));
}

void LMainWindow::InsertMenuItemSeparator(int before)
{
    LMainMenu::InsertMenuSeparator(before, 0);
}

void LMainWindow::InsertMenuItemSeparator(int menu, int before)
{
    (void)menu;
    LMainMenu::InsertMenuSeparator(before, 0);
}

void LMainWindow::WindowSizeSettingsStore(const char* section)
{
    PWindow* window = GetCocoaWindow();
    if (!window)
        return;
    // A window without the resizable style is stored as not maximised, whatever IsZoomed answers.
    const bool maximized = (window->GetStyleMask() & PWindowStyleResizable) && window->IsZoomed();
    LUserSettingSetString(section, "Maximized", maximized ? "1" : "0");
    int x = 0, y = 0, w = 0, h = 0;
    GetWindowPosition(x, y);
    // Stores the same measure that RestoreStoredClientSize compares with. With the frame's height
    // stored instead, the window would grow by its bars and title at each start.
    GetClientSizeMinusToolbarMinusStatusBar(w, h);
    LSettingSetInt(section, "X", x);
    LSettingSetInt(section, "Y", y);
    LSettingSetInt(section, "Width", w);
    LSettingSetInt(section, "Height", h);
}

// False means that the program stays, because another modal window is open or because CmCancel
// refused. True means that Close has been called.
bool LMainWindow::CmExit()
{
    PWindow* modal = PApplication::Get().GetModalWindow();
    if (modal && modal != GetCocoaWindow())
        return false;
    if (!CmCancel())
        return false;
    if (PWindow* window = GetCocoaWindow()) {
        if (window->IsMiniaturized())
            window->Deminiaturize();
        if (!window->IsVisible())
            ShowWindow(true);
    }
    Close();
    return true;
}

// Asks the current modal window to go, leaving the main window out of it. True means that there
// was one, so the caller has to try again later.
bool LMainWindow::CloseTopModalWindow()
{
    PWindow* modal = PApplication::Get().GetModalWindow();
    if (!modal || modal == GetCocoaWindow() || !modal->GetContentView())
        return false;
    // A window with an object behind it gets a posted cancel and ends its own modal state. One
    // without such an object has its modal loop stopped and is closed directly.
    if (LMacWindow* owner = GetThisProperty(modal->GetContentView())) {
        owner->PostCommand(kCmCancel);
    } else {
        PApplication::Get().StopModalWithCode(0);
        modal->Close();
    }
    return true;
}

void LMainWindow::Close()
{
    if (CloseTopModalWindow()) {
        // The retry is posted so that the modal loop can unwind first. With two nested modal
        // windows that go at the first request, Close runs three times and the third run destroys
        // the main window.
        PostCommand(kCmMainWindowCloseRetry);
        return;
    }
    MainWindowDestroy();
}

// The early return makes a repeated call harmless once the teardown has reached m_destroyed.
void LMainWindow::MainWindowDestroy()
{
    if (m_destroyed)
        return;
    m_closing = true;
    infoBar.DestroyToolTip();
    ShowWindow(false);
    // Taken off before the members are torn down, so that later size callbacks do not reach a
    // window in the middle of its destruction.
    if (GetWindowManager())
        ResizableHandlerSet(nullptr);
    m_owner = nullptr;
    // Needs the platform window and its client size, and stores nothing without one, so it comes
    // before DestroyCommon.
    WindowSizeSettingsStore("MainWindow");
    DestroyKeyHandler();
    DestroyCommon();
    LDebugHangDetectorDestroy();
    // Has to precede the last call below, which reads the flag to decide whether the exit sequence
    // runs.
    if (m_systemQuit)
        bSuppressExitSequence = true;
    // Set before the exit sequence, because the rating dialog may open there, and a Close arriving
    // meanwhile must not start the teardown again.
    m_destroyed = true;
    EvMainWindowUtilBaseDestroy(GetRootView());
}
