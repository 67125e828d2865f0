/*
 * Runs a main window through its life and checks what it does with Apple events, commands, mouse
 * and key input, and stored settings. A recording subclass logs the hooks that the base calls, and
 * the tests compare that log or read the window's state. The fixture makes the window, initialises
 * it and drains the event loop; at the end the window is destroyed, the loop drained again and the
 * object deleted, in that order. Settings outlive a window within one test, which some tests rely
 * on and others must clear first.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "library/core/LProgram.h"
#include "library/core/LSettings.h"
#include "mac/windows/LAppDelegate.h"
#include "mac/windows/LKey.h"
#include "library/core/LBugReport.h"
#include "mac/dialogs/LAlert.h"
#include "mac/windows/LMainWindow.h"
#include "library/net/LURISchemeHandler.h"
#include "platform/files/PDesktop.h"
#include "platform/windows/PKeyboard.h"
#include "platform/controls/PTextField.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// A main window that records the hooks the base calls, in order.
class RecordingMainWindow : public LMainWindow {
public:
    // The program name in argv[0] is left out, so a start with "Duveziz /d/x.mvd" logs "args
    // /d/x.mvd" and a start without arguments logs plain "args". The using declaration below keeps
    // the base's overloads visible, which this override would otherwise hide.
    void EvRunArguments(const char* const* argv, int argc) override
    {
        std::string line = "args";
        for (int i = 1; i < argc; ++i)
            line += std::string(" ") + argv[i];
        log.push_back(line);
    }
    using LMainWindow::EvRunArguments;
    void EvLoadFile(const char* path) override { log.push_back(std::string("load ") + path); }
    void EvWindowReady() override { log.push_back("ready"); }
    // Logged and then passed on to the base, since the sign-in test needs the redirect to reach
    // the scope waiting for it.
    void EvURLSchemeRedirect(const char* url) override
    {
        log.push_back(std::string("redirect ") + url);
        LMainWindow::EvURLSchemeRedirect(url);
    }
    // Takes the place of the question asked before a quit. With allowQuit false the quit event is
    // answered with kLAppleEventUserCancelled and the window stays.
    bool CmCancel() override
    {
        log.push_back("question");
        return allowQuit;
    }
    void CmSettings() override { log.push_back("settings"); }
    // Counts the passes and leaves the real layout to the base, so a test can tell whether an
    // action caused another one.
    bool LayoutControls(int w, int h) override
    {
        ++layouts;
        return LMainWindow::LayoutControls(w, h);
    }
    using LMainWindow::LayoutControls;
    // Only ids from 1 to 999 are logged, which covers the info bar's 101 to 103; a web-page id
    // such as 9005 leaves no entry. Logged or not, the command still goes to the base.
    void Command(int id, int extra) override
    {
        if (id > 0 && id < 1000)
            log.push_back("command " + std::to_string(id));
        LMainWindow::Command(id, extra);
    }

    // The low 16 bits of the value are logged as the key and the command flag is shown as " ctrl".
    // Returning true without calling the base reports the key as handled, so no shortcut goes on
    // to run its command here.
    bool EvKeyDown(LKey key) override
    {
        log.push_back("key " + std::to_string(key.GetValue() & 0xFFFF) +
                      ((key.GetValue() & kLKeyCommand) ? " ctrl" : ""));
        return true;
    }

    std::vector<std::string> log;
    bool allowQuit = true;
    int layouts = 0;
};

// An event as the test states it; sent as the record the base reads.
struct Ev {
    int id = 0;
    std::vector<std::string> items;
    int reason = 0;
    const char* launchData = nullptr;
};

// Leaves launchData null; a case that needs launch data writes out the Ev itself.
Ev Event(int id, std::vector<std::string> items = {}, int reason = 0)
{
    return Ev{id, std::move(items), reason, nullptr};
}

// The event class follows from the id: a URL event gets the URL class and every other id the core
// class. The result is the window's own answer, 0 or, for a refused quit,
// kLAppleEventUserCancelled.
int Send(LMainWindow& window, const Ev& e)
{
    LAppleEvent event;
    event.eventClass = e.id == kLAppleEventGetURL ? kLAppleEventClassURL : kLAppleEventClassCore;
    event.eventId = e.id;
    for (const std::string& item : e.items)
        event.items.Add(item.c_str());
    event.quitReason = e.reason;
    event.launchData = e.launchData;
    return window.EvAppleEvent(event);
}

// Owns the window through the plain pointer main. A test that runs several windows deletes each
// one and sets main back to null, so that Start makes a new one and TearDown does not delete it
// twice.
class LMainWindowTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // A fatal failure here ends SetUp and keeps the test body from running, so no test goes on
        // without its scratch home.
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        // A command line with nothing but the program name, ended by a null like a real argv, so
        // that an ordinary start has no document to open.
        char name[] = "Duveziz";
        char* argv[] = {name, nullptr};
        LUnixAppCopyCommandLineArguments(1, argv);
    }
    void TearDown() override
    {
        // Reached with a live window when a test leaves it open or stops early at a failed
        // assertion. A window that is already destroyed must not be destroyed again, and deleting
        // null does nothing when the test has cleaned up itself.
        if (main && !main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        Drain();
        delete main;
        main = nullptr;
        LUnixAppCopyCommandLineArguments(0, nullptr);
        LMacWindowFixture::TearDown();
        // Comes last, after the window and the base fixture are finished with the scratch folders.
        m_scratch.Restore();
    }
    RecordingMainWindow* Make()
    {
        main = new RecordingMainWindow();
        return main;
    }
    // Uses a window already made, which lets a test send it events between Make and the
    // initialisation; otherwise it makes one. The check is an EXPECT because a fatal assertion
    // cannot be used in a function that returns a value.
    RecordingMainWindow* Start()
    {
        if (!main)
            Make();
        EXPECT_TRUE(main->MainWindowInit());
        Drain();
        return main;
    }
    // Paints the window so that the bar's hit rectangles are filled.
    static void Paint(LMainWindow& window) { PGCRelease(DrawContent(window)); }
    // Takes the fixture's set-up down and installs it again at the new scale. The tests call it
    // before Start, while no main window exists.
    void Rescale(double scale)
    {
        Uninstall();
        Install(scale);
    }

    testsupport::ScratchHome m_scratch{"LMainWindowTest."};
    RecordingMainWindow* main = nullptr;
};

using Log = std::vector<std::string>;

} // namespace

// --- Events -----------------------------------------------------------------

TEST_F(LMainWindowTest, DocumentsHandedOverBeforeTheStartOpenAfterItAndBeforeWindowReady)
{
    // The expected log covers the whole life of one window, so it fixes the order of the entries
    // as well as their presence.
    struct Case {
        const char* name;
        std::vector<Ev> early; // before the initialisation
        std::vector<Ev> late;  // once the window is up
        Log expected;
    };
    const Case cases[] = {
        {"one list waits for the start",
         {Event(kLAppleEventOpenDocuments, {"/d/a.mvd", "file:///d/b%20c.mvd"})},
         {},
         {"load /d/a.mvd", "load /d/b c.mvd", "args", "ready"}},
        {"a second list while one waits is dropped",
         {Event(kLAppleEventOpenDocuments, {"/d/a.mvd"}), Event(kLAppleEventOpenDocuments, {"/d/x.mvd"})},
         {},
         {"load /d/a.mvd", "args", "ready"}},
        {"once up, a list opens at once",
         {},
         {Event(kLAppleEventOpenDocuments, {"/d/late.mvd"})},
         {"args", "ready", "load /d/late.mvd"}},
        {"launch data replaces the arguments",
         {Ev{kLAppleEventOpenApplication, {}, 0, "Duveziz /d/x.mvd"}},
         {},
         {"args /d/x.mvd", "ready"}},
        {"the program's own URL goes to the scheme handler",
         {},
         {Event(kLAppleEventGetURL, {"reriru.duveziz:/signin?code=1"})},
         {"args", "ready", "redirect reriru.duveziz:/signin?code=1"}},
        {"any other URL opens nothing",
         {},
         {Event(kLAppleEventGetURL, {"file:///etc/passwd"}), Event(kLAppleEventGetURL, {"/home/u/a.mvd"}),
          Event(kLAppleEventGetURL, {"https://example.org/a.mvd"})},
         {"args", "ready"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        // The answer is 0 also for the list that is dropped, and below for the URLs that open
        // nothing, so only the log tells these cases from the others.
        for (const Ev& e : c.early)
            EXPECT_EQ(Send(*main, e), 0);
        Start();
        for (const Ev& e : c.late)
            EXPECT_EQ(Send(*main, e), 0);
        EXPECT_EQ(main->log, c.expected);
        // Each case needs a new window, because the log belongs to the object and would otherwise
        // carry over.
        main->MainWindowDestroy();
        Drain();
        delete main;
        main = nullptr;
    }
}

TEST_F(LMainWindowTest, ARedirectReachesTheSignInWaitingForIt)
{
    Make();
    Start();
    // The scope is set up before the redirect is sent, and the wait starts only afterwards, so the
    // wait has to notice an invocation that has already happened.
    LURISchemeHandlerScope scope("signin");
    EXPECT_EQ(Send(*main, Event(kLAppleEventGetURL, {"reriru.duveziz:signin?code=1%2F2"})), 0);
    LProcessInterfaceVoid process;
    EXPECT_EQ(scope.WaitForInvocation(process, nullptr), LProcessResultDone);
    // The text arrives without the scheme and with its escapes decoded, "%2F" becoming "/".
    EXPECT_STREQ(scope.GetText().GetString(), "signin?code=1/2");
    main->MainWindowDestroy();
    Drain();
    delete main;
    main = nullptr;
}

TEST_F(LMainWindowTest, AQuitFromTheSystemSetsSystemQuitAndARefusedOneAnswersUserCancelled)
{
    // The flag is set only by a quit that has a system reason and is also accepted. Reason 0
    // closes the window as an ordinary quit. A refused shutdown leaves the flag false, and so does
    // a quit during a modal session even though allow is true.
    struct Case {
        int reason;
        bool allow;
        bool foreignModal;
        int result;
        bool systemQuit;
        bool destroyed;
    };
    const Case cases[] = {
        {kLAppleEventQuitRestart, true, false, 0, true, true},
        {kLAppleEventQuitLogOut, true, false, 0, true, true},
        {0, true, false, 0, false, true},
        {kLAppleEventQuitShutDown, false, false, kLAppleEventUserCancelled, false, false},
        {kLAppleEventQuitAll, true, true, kLAppleEventUserCancelled, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Start();
        main->allowQuit = c.allow;
        PRef<PWindow> alert;
        PModalSession* session = nullptr;
        if (c.foreignModal) {
            alert = PRef<PWindow>::Adopt(new PWindow(PRectMake(100, 100, 300, 100), PWindowStyleTitled));
            session = PApplication::Get().BeginModalSession(alert.Get());
        }
        EXPECT_EQ(Send(*main, Event(kLAppleEventQuit, {}, c.reason)), c.result);
        EXPECT_EQ(main->IsSystemQuit(), c.systemQuit);
        // The answer is checked before the loop is drained and the destruction after it, so the
        // close itself may wait in the queue.
        Drain();
        EXPECT_EQ(main->IsMainWindowDestroyed(), c.destroyed);
        // For a window that did close, the system quit must have been handed on to the exit
        // sequence, where it keeps the run from being counted.
        if (c.destroyed) {
            EXPECT_EQ(main->bSuppressExitSequence, c.systemQuit);
        }
        // The session is ended before a window that refused the quit is destroyed by hand.
        if (session)
            PApplication::Get().EndModalSession(session);
        if (!main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        Drain();
        delete main;
        main = nullptr;
    }
}

TEST_F(LMainWindowTest, AQuitWhileAModalWindowOfOursRunsIsRefusedAndTheNextOneCloses)
{
    Start();
    PRef<PWindow> alert = PRef<PWindow>::Adopt(new PWindow(PRectMake(100, 100, 300, 100), PWindowStyleTitled));
    PModalSession* session = PApplication::Get().BeginModalSession(alert.Get());
    EXPECT_EQ(Send(*main, Event(kLAppleEventQuit)), kLAppleEventUserCancelled);
    EXPECT_FALSE(main->IsMainWindowDestroyed());
    PApplication::Get().EndModalSession(session);
    // The same window gets the same event again, which shows that the refusal leaves nothing
    // behind that would block a later quit.
    EXPECT_EQ(Send(*main, Event(kLAppleEventQuit)), 0);
    Drain();
    EXPECT_TRUE(main->IsMainWindowDestroyed());
}

// --- Commands -------------------------------------------------------------

TEST_F(LMainWindowTest, WindowCommandsActOnTheProgramsWindows)
{
    Start();
    PWindow* window = main->GetCocoaWindow();
    ASSERT_NE(window, nullptr);
    // A second window shows that hiding and miniaturizing all reach beyond the main window.
    PRef<PWindow> other = PRef<PWindow>::Adopt(new PWindow(PRectMake(50, 50, 200, 200), PWindowStyleTitled));
    other->OrderFront();

    main->Command(kCmMiniaturize, 0);
    EXPECT_TRUE(window->IsMiniaturized());
    // Zooming also brings the window back: here from its miniaturized state, and further down
    // after it was closed.
    main->Command(kCmZoomWindow, 0);
    EXPECT_FALSE(window->IsMiniaturized());

    // Hide iconifies every window of the program; showing brings them back.
    main->Command(kCmHideApplication, 0);
    EXPECT_TRUE(LApplication::IsHidden());
    EXPECT_TRUE(window->IsMiniaturized());
    EXPECT_TRUE(other->IsMiniaturized());
    LApplication::ShowApplication();
    EXPECT_FALSE(LApplication::IsHidden());
    EXPECT_FALSE(window->IsMiniaturized());
    EXPECT_FALSE(other->IsMiniaturized());

    main->Command(kCmMiniaturizeAll, 0);
    EXPECT_TRUE(window->IsMiniaturized());
    EXPECT_TRUE(other->IsMiniaturized());
    main->Command(kCmZoomWindow, 0);
    EXPECT_FALSE(window->IsMiniaturized());

    // Closing by command only takes the window off the screen. The same PWindow is still there to
    // be asked, and the next command shows it again.
    main->Command(kCmCloseWindow, 0);
    EXPECT_FALSE(window->IsVisible());
    main->Command(kCmZoomWindow, 0);
    EXPECT_TRUE(window->IsVisible());

    main->Command(kCmSettings, 0);
    EXPECT_EQ(main->log.back(), "settings");
    other->Close();
}

// --- Sizes ----------------------------------------------------------------

TEST_F(LMainWindowTest, MinimumAndDefaultSizesFollowTheCharacterUnitAtEachScale)
{
    // Both sizes are in pixels and double with the scale: 1008 by 680 becomes 2016 by 1360, and
    // 1040 by 731 becomes 2080 by 1462.
    struct Case {
        double scale;
        int minW, minH, defW, defH;
    };
    for (const Case& c : {Case{1, 1008, 680, 1040, 731}, Case{2, 2016, 1360, 2080, 1462}}) {
        SCOPED_TRACE(c.scale);
        // Each close stores the window's size, so without this the second scale would start from
        // the first one's size and not from the default.
        LUserSettingDeleteSection("MainWindow");
        Rescale(c.scale);
        Start();
        int w = 0, h = 0;
        main->GetMinSizePixels(w, h);
        EXPECT_EQ(w, c.minW);
        EXPECT_EQ(h, c.minH);
        main->GetClientSizeMinusToolbarMinusStatusBar(w, h);
        EXPECT_EQ(w, c.defW);
        EXPECT_EQ(h, c.defH);
        main->MainWindowDestroy();
        Drain();
        delete main;
        main = nullptr;
    }
}

// Each close counts a run and its minutes, rounded; a quit the system
// asked for counts the minutes only; the first run's length is kept once.
TEST_F(LMainWindowTest, ACloseCountsTheRunAndItsMinutes)
{
    struct Case {
        int secondsAgo;
        bool systemQuit;
        int runs, minutes, firstRun;
    };
    // The settings are kept from case to case, so the columns are running totals. 29 seconds round
    // to 0 minutes and 30 to 1; 95 seconds round to 2, which makes 3, while the system quit leaves
    // the runs at 2. The last case adds a run and no minute, and the first run's length stays 29
    // throughout.
    const Case cases[] = {
        {29, false, 1, 0, 29},
        {30, false, 2, 1, 29},
        {95, true, 2, 3, 29},
        {0, false, 3, 3, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        Start();
        // The close's time fixed: a second passing under load would move a
        // case across its rounding.
        const time_t now = time(nullptr);
        main->tmSessionStart = now - c.secondsAgo;
        main->tmSessionEnd = now;
        main->bSuppressExitSequence = c.systemQuit;
        main->MainWindowDestroy();
        Drain();
        delete main;
        main = nullptr;
        EXPECT_EQ(LUserSettingGet<int>("Settings", "Runs", 0), c.runs);
        EXPECT_EQ(LUserSettingGet<int>("Settings", "RunsSinceLastInstall", 0), c.runs);
        EXPECT_EQ(LUserSettingGet<int>("Settings", "MinutesRunSinceLastInstall", 0), c.minutes);
        EXPECT_EQ(LUserSettingGet<int>("Settings", "FirstRunDurationSeconds", 0), c.firstRun);
    }
}

TEST_F(LMainWindowTest, TheSizeStoredAtCloseComesBackAtTheNextStartAndAPlaceOffScreenIsClamped)
{
    Start();
    main->MoveWindowPixels(120, 90, 1100, 800, false);
    int x0 = 0, y0 = 0, w0 = 0, h0 = 0;
    // The position and size are read back after the move and used as the reference, so the test
    // does not depend on getting exactly the numbers it asked for.
    main->GetWindowPosition(x0, y0);
    main->GetClientSizeMinusToolbarMinusStatusBar(w0, h0);
    main->MainWindowDestroy();
    Drain();
    delete main;
    main = nullptr;
    // Width and Height hold the client area without the toolbar and status bar, whereas X is the
    // window's own position.
    EXPECT_EQ(LUserSettingGet<int>("MainWindow", "Width", 0), w0);
    EXPECT_EQ(LUserSettingGet<int>("MainWindow", "Height", 0), h0);
    EXPECT_EQ(LUserSettingGet<int>("MainWindow", "X", -1), x0);
    char maximized[260];
    LUserSettingGetString("MainWindow", "Maximized", "", maximized);
    EXPECT_STREQ(maximized, "0");

    Start();
    int x = 0, y = 0, w = 0, h = 0;
    main->GetWindowPosition(x, y);
    main->GetClientSizeMinusToolbarMinusStatusBar(w, h);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    EXPECT_EQ(w, w0);
    EXPECT_EQ(h, h0);
    main->MainWindowDestroy();
    Drain();
    delete main;
    main = nullptr;

    // Far off every screen: back inside the work area.
    LSettingSetInt("MainWindow", "X", 50000);
    LSettingSetInt("MainWindow", "Y", -40000);
    Start();
    main->GetWindowPosition(x, y);
    int ww = 0, wh = 0;
    main->GetWindowSize(ww, wh);
    EXPECT_GE(x, 0);
    EXPECT_LE(x + ww, 1440);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + wh, 875);
}

// --- Info bar ---------------------------------------------------------------

namespace {

// Gives the horizontal middle when x is true and the vertical one otherwise, as a point well
// inside the rectangle to click on.
int Centre(const LRectangle& r, bool x)
{
    return x ? (r.left + r.right) / 2 : (r.top + r.bottom) / 2;
}

} // namespace

TEST_F(LMainWindowTest, TheInfoBarSitsAboveTheStatusBarAtItsHeightForTheScale)
{
    // The bar is 40 pixels high at scale 1 but 81 at scale 2, so its height is not simply doubled.
    // The third number is the least width of a button and does double.
    for (const auto& [scale, height, least] : {std::tuple{1.0, 40, 120}, std::tuple{2.0, 81, 240}}) {
        SCOPED_TRACE(scale);
        Rescale(scale);
        Start();
        int cw = 0, chh = 0;
        main->GetClientSize(cw, chh);
        int sx = 0, sy = 0, sw = 0, sh = 0;
        main->GetControlPixels(kLMainWindowStatusBarId, sx, sy, sw, sh);
        main->infoBar.Show("Try Ctrl+Z to undo.", "OK", 700, nullptr, 0, nullptr, 0, 0);
        int x = 0, y = 0, w = 0, h = 0;
        main->GetControlPixels(kLInfoBarId, x, y, w, h);
        EXPECT_EQ(h, height);
        // The bar's lower edge meets the status bar's upper edge with no gap or overlap.
        EXPECT_EQ(y + h, sy);
        EXPECT_EQ(w, cw);
        Paint(*main);
        const LRectangle& b = main->infoBar.GetButton(0).rect;
        EXPECT_GE(b.right - b.left, least);
        main->MainWindowDestroy();
        Drain();
        delete main;
        main = nullptr;
    }
}

TEST_F(LMainWindowTest, TheInfoBarSendsTheCommandOfTheButtonReleasedOnIt)
{
    Start();
    LInfoBar<LMainWindow>& bar = main->infoBar;
    // The arguments after the message are three pairs of label and command, then the command of
    // the close button.
    bar.Show("Open a score to start.", "Open", 101, "New", 102, nullptr, 0, -1);
    EXPECT_STREQ(main->GetControlHandle(kLInfoBarId)->GetToolTip(), "Open a score to start.");
    // A button without a label ends up with command -1 although 0 was passed, and a close command
    // of -1 is kept as 0.
    EXPECT_EQ(bar.GetButton(2).command, -1);
    EXPECT_EQ(bar.GetCloseButton().command, 0);
    Paint(*main);
    // Copied by value, so the same places can be clicked after the bar has changed its state.
    const LRectangle one = bar.GetButton(0).rect, two = bar.GetButton(1).rect;
    const LRectangle cross = bar.GetCloseButton().rect;
    // An empty rectangle would pass the order checks below, so the first button must have some
    // width.
    ASSERT_GT(one.right, one.left);
    EXPECT_LE(one.right, two.left);
    EXPECT_LE(two.right, cross.left);

    // Pressed, moved off and released elsewhere: nothing is sent.
    bar.EvLButtonDown(Centre(one, true), Centre(one, false));
    EXPECT_EQ(bar.GetPressedCommand(), 101);
    bar.EvMouseMove(Centre(two, true), Centre(two, false));
    // The hover follows the mouse to the second button while the press still belongs to the first,
    // so the two commands differ until the release.
    EXPECT_EQ(bar.GetHoveredCommand(), 102);
    bar.EvLButtonUp(Centre(two, true), Centre(two, false));
    EXPECT_TRUE(bar.IsShown());
    EXPECT_EQ(bar.GetPressedCommand(), -1);

    // The second button: hidden, its command sent.
    main->log.clear();
    bar.EvLButtonDown(Centre(two, true), Centre(two, false));
    bar.EvLButtonUp(Centre(two, true), Centre(two, false));
    EXPECT_FALSE(bar.IsShown());
    EXPECT_EQ(main->log, (Log{"command 102"}));

    // The cross with close command 0 hides and sends nothing; with a
    // positive one it sends it.
    for (const auto& [close, expected] : {std::pair{0, Log{}}, std::pair{103, Log{"command 103"}}}) {
        main->log.clear();
        bar.Show("Saved.", nullptr, 0, nullptr, 0, nullptr, 0, close);
        // The rectangles are read again after each Show and paint, since this bar has no buttons
        // besides the cross.
        Paint(*main);
        const LRectangle c = bar.GetCloseButton().rect;
        bar.EvLButtonDown(Centre(c, true), Centre(c, false));
        bar.EvLButtonUp(Centre(c, true), Centre(c, false));
        EXPECT_FALSE(bar.IsShown());
        EXPECT_EQ(main->log, expected);
    }

    // A button given no command (-1) hides the bar like the cross.
    main->log.clear();
    bar.Show("Use the keys.", "Got It", -1, nullptr, 0, nullptr, 0, 0);
    Paint(*main);
    const LRectangle got = bar.GetButton(0).rect;
    bar.EvLButtonDown(Centre(got, true), Centre(got, false));
    bar.EvLButtonUp(Centre(got, true), Centre(got, false));
    EXPECT_FALSE(bar.IsShown());
    EXPECT_EQ(main->log, Log{});
}

TEST_F(LMainWindowTest, ALongInfoBarMessageWrapsAndASecondShowDoesNotRelayout)
{
    Start();
    LInfoBar<LMainWindow>& bar = main->infoBar;
    bar.Show("Short.", "Open", 101, nullptr, 0, nullptr, 0, 0);
    Paint(*main);
    EXPECT_EQ(bar.GetMessageLines(), 1);
    // Taken while the bar is already shown, so the comparison below covers only the change of its
    // contents.
    const int layouts = main->layouts;
    std::string longText;
    // The phrase has 26 bytes, so eight rounds give 208: long enough to wrap and still below the
    // 259 at which the text would be cut.
    while (longText.size() < 200)
        longText += "This hint runs on and on. ";
    bar.Show(longText.c_str(), "Open", 101, "Later", 102, "Never", 103, 0);
    EXPECT_EQ(main->layouts, layouts);
    Paint(*main);
    EXPECT_EQ(bar.GetMessageLines(), 2);
    EXPECT_LE(bar.GetMessageHeight(), bar.GetBarHeight() - 1);

    // Cut to 259 bytes, never inside a character.
    std::string accented;
    // Each character takes two bytes. A cut at 259 would split the 130th one, so 129 characters
    // remain, which is 258 bytes.
    while (accented.size() < 300)
        accented += "\xC3\xA9";
    bar.Show(accented.c_str());
    EXPECT_EQ(std::string(bar.GetText()).size(), 258u);
}

// --- Key monitor -----------------------------------------------------------

// With a text field of the main window focused, a shortcut still reaches
// the window's key handler; a plain letter stays the field's; and nothing
// passes the handler while a modal window runs.
TEST_F(LMainWindowTest, AShortcutTypedInATextFieldReachesTheKeyHandlerAndAPlainKeyDoesNot)
{
    Start();
    PWindow* window = main->GetCocoaWindow();
    ASSERT_NE(window, nullptr);
    window->MakeKeyAndOrderFront();
    PRef<PTextField> field = PRef<PTextField>::Adopt(new PTextField(PRectMake(10, 10, 120, 22)));
    main->GetRootView()->AddSubview(field.Get());
    ASSERT_TRUE(window->MakeFirstResponder(field.Get()));
    // Queues a real key event and lets the loop dispatch it. Calling EvKeyDown directly would skip
    // the route past the focused field that is being tested. The log is cleared first, so the
    // result holds this key press alone.
    auto press = [&](uint64_t flags, const char* chars) {
        main->log.clear();
        PRef<PEvent> event =
            PRef<PEvent>::Adopt(new PKeyEvent(PEventType::KeyDown, window, 1, flags, chars, chars, false));
        Loop()->QueueEvent(event.Get());
        Loop()->DispatchPendingEvents();
        return main->log;
    };
    const Log shortcut = press(PEventModifierFlagCommand, "s");
    // Exactly one entry: the shortcut must not be handled a second time on its way through the
    // field.
    ASSERT_EQ(shortcut.size(), 1u);
    EXPECT_NE(shortcut[0].find(" ctrl"), std::string::npos);
    EXPECT_EQ(press(0, "s"), Log{});

    PRef<PWindow> alert = PRef<PWindow>::Adopt(new PWindow(PRectMake(100, 100, 300, 100), PWindowStyleTitled));
    PModalSession* session = PApplication::Get().BeginModalSession(alert.Get());
    // The same shortcut that was logged above now leaves no entry, so the difference comes from
    // the modal session alone.
    EXPECT_EQ(press(PEventModifierFlagCommand, "s"), Log{});
    PApplication::Get().EndModalSession(session);
    field->RemoveFromSuperview();
}

// The caption names the document; a long name is cut to 259 bytes between
// characters.
TEST_F(LMainWindowTest, TheCaptionNamesTheDocumentAndIsCutBetweenCharacters)
{
    Start();
    main->SetCaptionDefaultDocument("/home/u/scores/Song.mvd", false);
    // Only the file name is shown; the folders before it are dropped.
    EXPECT_STREQ(main->GetCocoaWindow()->GetTitle(), "Duveziz Music Notation Editor - Song.mvd");
    std::string name = "/x/";
    // Ends at 402 bytes: three for "/x/" and 133 characters of three bytes.
    while (name.size() < 400)
        name += "\xE2\x99\xAA"; // three bytes each
    main->SetCaptionDefaultDocument(name.c_str(), false);
    const std::string title = main->GetCocoaWindow()->GetTitle();
    // The prefix takes 32 of the 259 bytes and leaves 227, which holds 75 whole characters or 225
    // bytes. That makes a title of 257, inside both limits.
    EXPECT_LE(title.size(), 259u);
    EXPECT_GT(title.size(), 250u);
    const std::string prefix = "Duveziz Music Notation Editor - ";
    ASSERT_EQ(title.compare(0, prefix.size(), prefix), 0);
    // What follows the prefix must be a whole number of three-byte characters; a remainder would
    // mean that one was split.
    EXPECT_EQ((title.size() - prefix.size()) % 3, 0u);
}

// --- Web pages --------------------------------------------------------------

namespace {

// Logs each argument after the program name up to the closing null. A page opened with one address
// adds one entry, so the size of the log also shows a second launch or an extra argument.
bool RecordLaunch(const char* const* argv, void* context)
{
    auto* log = static_cast<std::vector<std::string>*>(context);
    for (int i = 1; argv[i]; ++i)
        log->push_back(argv[i]);
    return true;
}

} // namespace

// Each web-page command opens one page through the web-address settings;
// an address a setting turns into a local file is refused.
TEST_F(LMainWindowTest, TheWebPageCommandsOpenTheirPagesThroughTheSettings)
{
    Start();
    std::vector<std::string> opened;
    PDesktopSetLauncher(&RecordLaunch, &opened);
    LUserSettingSetString("WebSites", "MakerSite", "https://maker.example");
    // The bug report's details to copy, closed.
    static int details = 0;
    details = 0;
    LAlert::SetPresenter([](const LAlert& alert) {
        details += std::string(alert.GetHeading()) == "Bug Report Details";
        return 2;
    });
    for (int id : {9005, 9006, 9007, 9008, 2214, 9009, 9010, 9012, 9014, 9016, 9030, 9031, 9033, 9034, 9035}) {
        opened.clear();
        main->Command(id, 0);
        ASSERT_EQ(opened.size(), 1u) << id;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the address begins with "http", which also covers "https".
        EXPECT_EQ(opened[0].rfind("http", 0), 0u) << id << " " << opened[0];
    }
    opened.clear();
    main->Command(9005, 0);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://maker.example/notation/index.html"}));
    opened.clear();
    main->Command(9007, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/suggestions/index.html?software=Duveziz&version=12.06MAC"), std::string::npos)
        << opened[0];
    opened.clear();
    main->Command(9008, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::string("https://maker.example/software/bug.html?software=Duveziz&version=") +
                             LProgramGetVersionText());
    // Counts the alerts of the whole test so far, the loop included, so changing the list of ids
    // or the commands after it can change this number.
    EXPECT_EQ(details, 3);
    LAlert::SetPresenter(nullptr);

    // The loop above showed that 9006 opens a page. Only the setting differs now, so the empty log
    // means that the local address was refused.
    LUserSettingSetString("WebSites", "MakerSite", "file:///etc");
    opened.clear();
    main->Command(9006, 0);
    EXPECT_TRUE(opened.empty());
    PDesktopSetLauncher(nullptr, nullptr);
}
