/*
 * Exercises a frame window from opening to closing: its size in character cells, its stored
 * placement, the strips that shrink its content area, its tool bar, and the commands that open web
 * pages or close it. The fixture installs recorders in place of the desktop launcher and the alert
 * presenter, so a command that would open a browser leaves the address in a list instead. The
 * window tests open a small frame subclass, drain the run loop, act on the frame, and then read
 * pixels, settings or that list. A close command is posted, so the loop has to be drained before
 * its effects can be checked.
 */
#include "library/widgets/LFrameWindow.h"

#include <cstdio>
#include <string>
#include <vector>

#include "library/core/LBugReport.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LControls.h"
#include "mac/services/LWebSites.h"
#include "platform/files/PDesktop.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

bool RecordLaunch(const char* const* argv, void* context)
{
    // The context is the vector passed to PDesktopSetLauncher, so that vector must outlive the
    // installed launcher.
    auto* log = static_cast<std::vector<std::string>*>(context);
    // argv[0], the program, is skipped and a null pointer ends the list, so opening one address
    // adds exactly one entry.
    for (int i = 1; argv[i]; ++i)
        log->push_back(argv[i]);
    return true;
}

// Global because the presenter receives no context pointer. It outlives each fixture object, so
// SetUp has to empty it.
std::vector<std::string> gAlerts;

int RecordAlert(const LAlert& alert)
{
    gAlerts.push_back(alert.GetText());
    return 1;
}

// A frame with its status bar and info bar, as the tool windows make them.
class TestFrame : public LFrameWindow {
public:
    void InitDialog() override
    {
        // A fixed cell of 8 by 17 pixels is what the expected sizes in the tests are computed
        // from.
        SetCharacterCell(8, 17, 8, 17);
        StatusBarInit(m_rootView, kLStatusBarId);
        GetInfoBar().Init(*this);
    }
    void DestroyDialog() override { FrameWindowDestroySteps(); }
    bool LayoutControls(int width, int height) override
    {
        ++layouts;
        int x = 0, y = 0;
        // LayoutBase takes its arguments by reference and cuts the bars off them, so what they
        // hold afterwards is the content rectangle.
        LayoutBase(x, y, width, height);
        content = {x, y, width, height};
        return true;
    }
    using LFrameWindow::LayoutControls;

    struct Rect {
        int x, y, w, h;
    } content{};
    // Counts layout passes, so a test can tell that a call laid the window out by itself.
    int layouts = 0;
};

class LFrameWindowTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        home.UseOwnXdgFolders();
        PDesktopSetLauncher(&RecordLaunch, &opened);
        LAlert::SetPresenter(&RecordAlert);
        gAlerts.clear();
    }
    void TearDown() override
    {
        // Windows go first, while the scratch home and both recorders are still in place. A test
        // may already have closed its frame, so DestroyCommon is limited to open ones, but the C++
        // object survives closing and has to be deleted either way.
        for (TestFrame* frame : frames) {
            if (frame->IsOpen())
                frame->DestroyCommon();
            delete frame;
        }
        LAlert::SetPresenter(nullptr);
        // The launcher holds the address of opened, which is destroyed with the fixture object
        // after TearDown.
        PDesktopSetLauncher(nullptr, nullptr);
        LMacWindowFixture::TearDown();
    }
    // The name is also the settings section for the window's placement, so tests that read
    // settings back usually pass their own. The frame is listed before it opens, so TearDown
    // deletes it even when a test stops early.
    TestFrame* Open(int w, int h, int minW = 20, int minH = 4, const char* name = "TestFrame")
    {
        auto* frame = new TestFrame;
        frames.push_back(frame);
        frame->OpenModeless(nullptr, name, w, h, minW, minH);
        Drain();
        return frame;
    }
    static void Size(LMacWindow& window, int& w, int& h) { window.GetWindowSize(w, h); }
    // A missing key comes back as an empty string, so a stored "0" can be told from nothing
    // stored.
    std::string Setting(const char* section, const char* key)
    {
        char text[260];
        LUserSettingGetString(section, key, "", text);
        return text;
    }

    testsupport::ScratchHome home{"framewindow"};
    std::vector<std::string> opened;
    std::vector<TestFrame*> frames;
};

} // namespace

TEST_F(LFrameWindowTest, OpensAtTheCharacterSizeHeldToTheMonitor)
{
    // 8 x 17 pixels a character: 150 by 14 units ask for 1200 by 408.
    TestFrame* frame = Open(150, 14);
    ASSERT_TRUE(frame->IsOpen());
    EXPECT_STREQ(frame->GetName(), "TestFrame");
    EXPECT_STREQ(frame->GetToolBarName(), "TestFrame");
    int w = 0, h = 0;
    Size(*frame, w, h);
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 408);
    int minW = 0, minH = 0;
    frame->GetMinSizePixels(minW, minH);
    EXPECT_EQ(minW, 160);
    // Heights come to ten rows more than the units asked for: (4 + 10) x 17 = 238 here, and (14 +
    // 10) x 17 = 408 above. Widths get no such addition: 20 x 8 = 160.
    EXPECT_EQ(minH, 238);

    // Wider and taller than the primary monitor's 1440 x 875 work area.
    TestFrame* wide = Open(400, 100, 20, 4, "Wide");
    // The request comes to 3200 by 1870 pixels, so both dimensions are cut to the work area.
    Size(*wide, w, h);
    EXPECT_EQ(w, 1440);
    EXPECT_EQ(h, 875);
}

TEST_F(LFrameWindowTest, OpeningAnOpenWindowOnlyBringsItForward)
{
    TestFrame* frame = Open(60, 10);
    int w0 = 0, h0 = 0;
    Size(*frame, w0, h0);
    // Hidden first, so that the visibility check below can pass only if the second OpenModeless
    // shows the window again.
    frame->ShowWindow(false);
    // On a closed frame this would ask for 800 by 680 pixels and a new name. On an open one both
    // are ignored.
    frame->OpenModeless(nullptr, "Other", 100, 30, 20, 4);
    int w = 0, h = 0;
    Size(*frame, w, h);
    EXPECT_EQ(w, w0);
    EXPECT_EQ(h, h0);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_STREQ(frame->GetName(), "TestFrame");
}

TEST_F(LFrameWindowTest, TheStoredSizeAndPlaceComeBackAndAreStoredOnClosing)
{
    LUserSettingSetString("Kept", "Width", "700");
    LUserSettingSetString("Kept", "Height", "500");
    LUserSettingSetString("Kept", "X", "100");
    LUserSettingSetString("Kept", "Y", "120");
    // 60 by 10 units would ask for 480 by 340 pixels. The stored values under the window's name
    // take precedence.
    TestFrame* frame = Open(60, 10, 20, 4, "Kept");
    int w = 0, h = 0, x = 0, y = 0;
    Size(*frame, w, h);
    frame->GetWindowPosition(x, y);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 500);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);

    // All four numbers differ from the stored ones, so settings left over from the start cannot
    // satisfy the checks after closing.
    frame->MoveWindowPixels(150, 160, 640, 480, false);
    frame->Close(kCmCancel);
    Drain();
    EXPECT_FALSE(frame->IsOpen());
    EXPECT_EQ(Setting("Kept", "Maximized"), "0");
    EXPECT_EQ(Setting("Kept", "X"), "150");
    EXPECT_EQ(Setting("Kept", "Y"), "160");
    EXPECT_EQ(Setting("Kept", "Width"), "640");
    EXPECT_EQ(Setting("Kept", "Height"), "480");

    // Opened again: the same place, not grown by the bars.
    frame->OpenModeless(nullptr, "Kept", 60, 10, 20, 4);
    Drain();
    Size(*frame, w, h);
    frame->GetWindowPosition(x, y);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(x, 150);
}

TEST_F(LFrameWindowTest, AZoomedResizableWindowStoresMaximized)
{
    TestFrame* frame = Open(60, 10, 20, 4, "Zoomed");
    frame->GetCocoaWindow()->Zoom();
    // Called directly, so the stored state can be checked while the window is still open. The
    // section is the argument, not the frame's own name.
    frame->WindowSizeSettingsStore("Zoomed");
    EXPECT_EQ(Setting("Zoomed", "Maximized"), "1");

    // Without the resizable style the answer is always "0".
    auto* fixed = new TestFrame;
    // This frame does not come from Open, so it is listed by hand for TearDown to destroy and
    // delete.
    frames.push_back(fixed);
    // Created directly because the style has to lack PWindowStyleResizable.
    fixed->CreateCocoaWindow(400, 300, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
    fixed->InitCommon(kLCocoaDialogCenterScreen, true);
    fixed->GetCocoaWindow()->Zoom();
    fixed->WindowSizeSettingsStore("Fixed");
    EXPECT_EQ(Setting("Fixed", "Maximized"), "0");
}

TEST_F(LFrameWindowTest, TheBarsLeaveTheContentRectangle)
{
    TestFrame* frame = Open(100, 20);
    int cw = 0, ch = 0;
    frame->GetClientSize(cw, ch);
    ASSERT_TRUE(frame->RelayoutControls(*frame));
    // The status bar is 30 pixels; with the info bar hidden the content
    // reaches down to it.
    EXPECT_EQ(frame->content.x, 0);
    EXPECT_EQ(frame->content.y, 0);
    EXPECT_EQ(frame->content.w, cw);
    EXPECT_EQ(frame->content.h, ch - 30);
    int x = 0, y = 0, w = 0, h = 0;
    frame->GetControlPixels(kLStatusBarId, x, y, w, h);
    EXPECT_EQ(y, ch - 30);
    EXPECT_EQ(w, cw);
    EXPECT_EQ(h, 30);

    // Shown, the info bar takes 2.375 x 17 = 40 pixels above it and the
    // window is laid out again at once.
    const int before = frame->layouts;
    frame->GetInfoBar().Show("Connect a MIDI keyboard to play along.");
    EXPECT_TRUE(frame->GetInfoBar().IsShown());
    // No RelayoutControls call stands between Show and this check, so the extra pass must come
    // from the info bar itself.
    EXPECT_GT(frame->layouts, before);
    // 30 for the status bar and 40 for the info bar, whose 40.375 pixels lose their fraction.
    EXPECT_EQ(frame->content.h, ch - 70);
    frame->GetControlPixels(kLInfoBarId, x, y, w, h);
    EXPECT_EQ(y, ch - 70);
    EXPECT_EQ(w, cw);
    EXPECT_EQ(h, 40);

    // Both strips paint.
    frame->StatusBarSetText("Duveziz 12.06", 0);
    frame->StatusBarSetText("C4", 2);
    // Part 9 does not exist: setting it has no effect and reading it gives an empty string rather
    // than a failure.
    frame->StatusBarSetText("ignored", 9);
    EXPECT_STREQ(frame->StatusBarGetText(2), "C4");
    EXPECT_STREQ(frame->StatusBarGetText(9), "");
    PGC* gc = DrawContent(*frame);
    // The mask drops the alpha byte, leaving 0xRRGGBB to compare.
    auto rgb = [&](int px, int py) { return PGCBitmapContextGetPixel(gc, px, py) & 0xFFFFFF; };
    EXPECT_EQ(rgb(cw - 2, ch - 2), 0xC8C8C8u);
    // The info bar covers ch - 70 to ch - 30, so ch - 50 is its middle row. The check above
    // samples the status bar below it.
    EXPECT_EQ(rgb(cw - 2, ch - 50), 0xFFF583u);
    PGCRelease(gc);

    frame->GetInfoBar().Hide();
    EXPECT_EQ(frame->content.h, ch - 30);
}

TEST_F(LFrameWindowTest, AddingTheToolBarKeepsTheWindowSize)
{
    TestFrame* frame = Open(80, 12);
    const PRect before = frame->GetCocoaWindow()->GetFrame();
    static const LToolBar::ToolBarItem items[] = {{1, 1001, 5, "Play", "Play the notes"}};
    frame->SetToolBar(*frame, items, 1, nullptr, 0);
    const PRect after = frame->GetCocoaWindow()->GetFrame();
    EXPECT_EQ(after.size.width, before.size.width);
    EXPECT_EQ(after.size.height, before.size.height);
    EXPECT_NE(frame->GetCocoaWindow()->GetToolbar(), nullptr);
    EXPECT_EQ(frame->GetItemCount(), 3); // the row, a flexible space and Help
    EXPECT_TRUE(frame->HasHelpButton());
    frame->RelayoutControls(*frame);
    // The window kept its outer size, so the tool bar's height comes out of the content, whose top
    // moves down by that amount.
    EXPECT_EQ(frame->content.y, LToolBar::GetToolBarHeight(frame->GetRootView()));
    EXPECT_GT(frame->content.y, 0);
}

TEST_F(LFrameWindowTest, HelpCommandsOpenTheMakersPages)
{
    TestFrame* frame = Open(60, 10);
    // Page paths are appended to this setting as it stands, so its closing slash matters. The
    // forum address is used whole.
    LUserSettingSetString("WebSites", "MakerSite", "https://maker.test/");
    LUserSettingSetString("WebSites", "UserForum", "https://forum.test/board");
    const struct {
        int command;
        const char* address;
    } cases[] = {
        {9005, "https://maker.test/notation/index.html"},
        {9006, "https://maker.test/notation/support.html"},
        {9007, "https://maker.test/suggestions/index.html?software=Duveziz&version=12.06MAC"},
        {9009, "https://maker.test/index.html"},
        {9014, "https://forum.test/board"},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so that the size check proves one launch per command. That check
        // is an ASSERT because opened[0] is read next.
        opened.clear();
        frame->Command(c.command, 0);
        ASSERT_EQ(opened.size(), 1u) << c.command;
        EXPECT_EQ(opened[0], c.address) << c.command;
    }

    // The bug report: the program and its version, never the installation
    // id, the machine's data or the last fault.
    LUserSettingSetString("Software", "IID", "a b&c");
    opened.clear();
    frame->Command(9008, 0);
    ASSERT_EQ(opened.size(), 1u);
    // The whole address is compared, so any added parameter, such as the installation id set
    // above, would fail the test.
    EXPECT_EQ(opened[0], "https://maker.test/software/bug.html?software=Duveziz&version=12.06");

    // A setting that names no web address opens nothing.
    LUserSettingSetString("WebSites", "MakerSite", "file:///etc");
    opened.clear();
    frame->Command(9005, 0);
    EXPECT_TRUE(opened.empty());
}

// Closes the modal window once one runs, and keeps its title.
class CloseModalWindow : public PRunLoopTask {
public:
    void Run() override
    {
        PWindow* window = PApplication::Get().GetModalWindow();
        if (!window) {
            // The modal window may not be up yet, so the task posts itself again. It gives up on
            // its hundredth run, leaving title empty.
            if (++m_tries < 100)
                PRunLoopGetMain().Post(this, PRunLoopPostDelayed);
            return;
        }
        // The title is read before the modal loop is told to end, while the window is certain to
        // exist.
        title = window->GetTitle();
        PApplication::Get().StopModalWithCode(0);
    }
    std::string title;

private:
    int m_tries = 0;
};

TEST_F(LFrameWindowTest, CloseAndAboutCommands)
{
    TestFrame* frame = Open(60, 10);
    // The reference held here keeps the task alive after the run loop is done with it, so its
    // title can still be read.
    PRef<CloseModalWindow> closer = PRef<CloseModalWindow>::Adopt(new CloseModalWindow);
    PRunLoopGetMain().Post(closer.Get(), PRunLoopPostDelayed);
    // This call does not return until the modal window ends, so the closer has to be posted
    // beforehand.
    frame->Command(9090, 0);
    EXPECT_EQ(closer->title, "About Duveziz Ostrel");
    EXPECT_EQ(PApplication::Get().GetModalWindow(), nullptr);

    frame->Command(801, 0);
    EXPECT_TRUE(frame->IsOpen()); // posted, not at once
    Drain();
    EXPECT_FALSE(frame->IsOpen());
    // Closing by command stores the placement too. An unwritten key would read as an empty string.
    EXPECT_EQ(Setting("TestFrame", "Maximized"), "0");
}

TEST(LFrameWindowBugReport, TheNewestCrashReportsFirstLine)
{
    testsupport::ScratchFolder folder("framecrash");
    LStringLongTemplate<char> out;
    // A folder without reports gives an empty string.
    LRDFaultGetLatestInFolder(folder.Path().c_str(), out);
    EXPECT_STREQ(out.GetString(), "");

    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"Duveziz-2026-01-02-101010-5.crash", "Old fault\nmore"},
        {"Duveziz-2026-03-04-090000-7.crash", "Signal 11 (SIGSEGV) at 0x0\nThread 0"},
        {"Other-2027-01-01-000000-1.crash", "not ours"},
    };
    for (const auto& f : files) {
        FILE* file = std::fopen((folder / f.name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(f.text, file);
        std::fclose(file);
    }
    LRDFaultGetLatestInFolder(folder.Path().c_str(), out);
    // The March report wins over the January one, and the 2027 file is passed over because its
    // name starts with another program. Only the first line is taken, percent-encoded for use in
    // an address: a space becomes %20 and the parentheses %28 and %29.
    EXPECT_STREQ(out.GetString(), "Signal%2011%20%28SIGSEGV%29%20at%200x0");
}

TEST(LFrameWindowBugReport, MakerPagesByNameOnly)
{
    std::vector<std::string> opened;
    // There is no fixture here, so the test installs the launcher and removes it itself before the
    // local vector goes away. The checks are EXPECTs, so a failed one still reaches that last
    // line.
    PDesktopSetLauncher(&RecordLaunch, &opened);
    // A page name containing a path, an empty name and a null pointer are each refused with false,
    // before anything is launched.
    EXPECT_FALSE(LOpenReriruWebPage("../etc/passwd"));
    EXPECT_FALSE(LOpenReriruWebPage(""));
    EXPECT_FALSE(LOpenReriruWebPage(nullptr));
    EXPECT_TRUE(opened.empty());
    PDesktopSetLauncher(nullptr, nullptr);
}
