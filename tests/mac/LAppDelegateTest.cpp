#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "mac/windows/LAppDelegate.h"
#include "mac/windows/LMainWindow.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PWindow.h"

namespace {

// A main window whose quit question is scripted: it counts the questions
// and, while one shows, can let another quit request arrive.
class QuestionWindow : public LMainWindow {
public:
    bool CmCancel() override
    {
        ++questions;
        if (delegate && signalDuringQuestion)
            delegate->SignalQuitArrived();
        return keepRunning ? false : true;
    }
    void EvHide() override { ++hides; }
    void EvShow() override { ++shows; }
    int questions = 0;
    int hides = 0, shows = 0;
    bool keepRunning = true;
    bool signalDuringQuestion = false;
    LAppDelegate* delegate = nullptr;
};

QuestionWindow* gMade = nullptr;
LMainWindow* MakeQuestionWindow()
{
    gMade = new QuestionWindow();
    return gMade;
}

class LAppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override { PApplication::Get().Reset(); }
    void TearDown() override
    {
        LAppDelegate::pCreateMainWindow = nullptr;
        gMade = nullptr;
        LUnixAppCopyCommandLineArguments(0, nullptr);
        szBundleIdCurrent[0] = 0;
        PApplication::Get().Reset();
    }
    void Init(LAppDelegate& delegate, const char* paid, const char* store, const char* current)
    {
        char name[] = "Duveziz";
        char* argv[] = {name, nullptr};
        delegate.initApplicationArguementCountBundleIDPaidBundleIDFreeAppstoreIDPaidAppstoreIDFreeBundleIdCurrent(
            argv, 1, paid, "free", store, "free-store", current);
    }
};

} // namespace

TEST_F(LAppDelegateTest, IdentifiersAreCutTo259Bytes)
{
    const std::string exact(259, 'a');
    const std::string longer(300, 'b');
    struct Case {
        const char* given;
        std::string expected;
    };
    const std::string accented = std::string(258, 'c') + "\xC3\xA9x";
    const Case cases[] = {
        {"org.duveziz.paid", "org.duveziz.paid"},
        {exact.c_str(), exact},
        {longer.c_str(), std::string(259, 'b')},
        // Never half a character: a two-byte one across the cut goes whole.
        {accented.c_str(), std::string(258, 'c')},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        LAppDelegate delegate;
        Init(delegate, c.given, c.given, c.given);
        EXPECT_EQ(std::string(szBundleIDPaid), c.expected);
        EXPECT_EQ(std::string(szAppstoreIDPaid), c.expected);
        EXPECT_EQ(std::string(szBundleIdCurrent), c.expected);
    }
}

TEST_F(LAppDelegateTest, StartUpKeepsTheUsersUmaskAndCopiesTheArguments)
{
    const mode_t before = umask(027);
    char name[] = "Duveziz";
    char psn[] = "-psn_0_7";
    char file[] = "a.mvd";
    char* argv[] = {name, psn, file, nullptr};
    EXPECT_TRUE(LUnixAppInitCommon(3, argv));
    const mode_t after = umask(before);
    EXPECT_EQ(after, mode_t(027));
    ASSERT_EQ(gargc, 2);
    EXPECT_EQ(gargv[1], file);
}

TEST_F(LAppDelegateTest, WithoutAMainWindowEveryCallDoesNothing)
{
    LAppDelegate delegate;
    Init(delegate, "p", "s", "org.duveziz.test.delegate");
    delegate.applicationWillFinishLaunching(); // no factory
    EXPECT_EQ(delegate.GetMainDialog(), nullptr);
    delegate.applicationDidFinishLaunching();
    delegate.applicationWillHide();
    delegate.applicationWillUnhide();
    delegate.handleAppleEventWithReplyEvent(LAppDelegateAppleEvent{kLAppleEventClassCore, kLAppleEventQuit});
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
    delegate.applicationWillTerminate();
}

TEST_F(LAppDelegateTest, TheMainWindowIsMadeOnceAndDeletedAtTermination)
{
    LAppDelegate::pCreateMainWindow = MakeQuestionWindow;
    LAppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    ASSERT_NE(gMade, nullptr);
    EXPECT_EQ(delegate.GetMainDialog(), gMade);
    QuestionWindow* first = gMade;
    delegate.applicationWillFinishLaunching();
    EXPECT_EQ(gMade, first);
    // Not shown yet: no content view in a window.
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
    EXPECT_EQ(LMainWindow::pInstance, first);
    delegate.applicationWillTerminate();
    EXPECT_EQ(delegate.GetMainDialog(), nullptr);
    EXPECT_EQ(LMainWindow::pInstance, nullptr);
}

// A quit request from a signal asks the main window; one that comes while
// that question shows is answered by it and dropped, and a later one asks
// again.
TEST_F(LAppDelegateTest, ASignalDuringTheQuitQuestionIsDropped)
{
    LAppDelegate::pCreateMainWindow = MakeQuestionWindow;
    LAppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    ASSERT_NE(gMade, nullptr);
    gMade->delegate = &delegate;
    gMade->signalDuringQuestion = true;

    delegate.DeliverPendingQuit();
    EXPECT_EQ(gMade->questions, 0);

    delegate.SignalQuitArrived();
    EXPECT_TRUE(delegate.IsQuitPending());
    delegate.DeliverPendingQuit();
    EXPECT_EQ(gMade->questions, 1);
    EXPECT_FALSE(delegate.IsQuitPending());
    delegate.DeliverPendingQuit();
    EXPECT_EQ(gMade->questions, 1);

    delegate.SignalQuitArrived();
    delegate.SignalQuitArrived();
    delegate.DeliverPendingQuit();
    EXPECT_EQ(gMade->questions, 2);
    EXPECT_FALSE(gMade->IsMainWindowDestroyed());
    delegate.applicationWillTerminate();
}

namespace {

// The delegate calls that reach the application, as text.
class RecordingDelegate : public LApplicationDelegate {
public:
    void applicationWillFinishLaunching() override {}
    void applicationDidFinishLaunching() override {}
    bool applicationShouldTerminateAfterLastWindowClosed() override { return false; }
    void applicationWillTerminate() override {}
    void applicationWillHide() override {}
    void applicationWillUnhide() override {}
    void handleAppleEventWithReplyEvent(const LAppDelegateAppleEvent& event) override
    {
        std::string line;
        for (int shift = 24; shift >= 0; shift -= 8)
            line += char((event.eventId >> shift) & 0xFF);
        for (int i = 0; i < event.itemCount; ++i)
            line += std::string(" ") + event.items[i];
        if (event.quitReason)
            for (int shift = 24; shift >= 0; shift -= 8)
                line += (shift == 24 ? " " : "") + std::string(1, char((event.quitReason >> shift) & 0xFF));
        events.push_back(line);
    }
    std::vector<std::string> events;
};

} // namespace

// What a later launch hands over becomes the events of a desktop's
// hand-over: documents (relative to its folder), the program's own URLs,
// or a reopen when it names nothing.
TEST_F(LAppDelegateTest, ALaterLaunchsArgumentsBecomeEvents)
{
    struct Case {
        std::vector<const char*> argv;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"Duveziz", "b.mvd"}, {"odoc /work/b.mvd"}},
        {{"Duveziz", "/abs/a.mvd", "sub/c.mid"}, {"odoc /abs/a.mvd /work/sub/c.mid"}},
        {{"Duveziz"}, {"rapp"}},
        {{"Duveziz", ""}, {"rapp"}},
        {{"Duveziz", "reriru.duveziz:/signin?code=2"}, {"GURL reriru.duveziz:/signin?code=2"}},
        // Another scheme is a file name here, never a URL to follow.
        {{"Duveziz", "https://example.org/x.mvd"}, {"odoc /work/https://example.org/x.mvd"}},
    };
    for (const Case& c : cases) {
        RecordingDelegate recorder;
        LAppDelegateDeliverArguments(recorder, c.argv.data(), int(c.argv.size()), "/work");
        EXPECT_EQ(recorder.events, c.expected) << c.argv.size();
    }
}

// SIGTERM is the system asking (log out, shut down): its quit carries a
// system reason; SIGINT is a plain quit.
TEST_F(LAppDelegateTest, ATerminationSignalQuitsAsTheSystemAndAnInterruptPlainly)
{
    LAppDelegate delegate;
    RecordingDelegate recorder;
    LApplication::pDelegate = &recorder;
    delegate.SignalQuitArrived(true);
    delegate.DeliverPendingQuit();
    delegate.SignalQuitArrived(false);
    delegate.DeliverPendingQuit();
    LApplication::pDelegate = nullptr;
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"quit quia", "quit"}));
}

// Inside a modal run the outer loop does not turn: the quit is answered at
// once, and the main window refuses it.
TEST_F(LAppDelegateTest, AQuitDuringAModalRunIsAnsweredAtOnceAndRefused)
{
    LAppDelegate::pCreateMainWindow = MakeQuestionWindow;
    LAppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    ASSERT_NE(gMade, nullptr);
    gMade->keepRunning = false;
    PRef<PWindow> alert = PRef<PWindow>::Adopt(new PWindow(PRectMake(0, 0, 200, 80), PWindowStyleTitled));
    PModalSession* session = PApplication::Get().BeginModalSession(alert.Get());
    delegate.SignalQuitArrived(true);
    EXPECT_FALSE(delegate.IsQuitPending());
    EXPECT_EQ(gMade->questions, 0); // refused before any question
    EXPECT_FALSE(gMade->IsSystemQuit());
    PApplication::Get().EndModalSession(session);
    delegate.applicationWillTerminate();
}

// The referral text: the first line of a regular file, cut between
// characters; anything else reads as empty, and a FIFO never blocks.
TEST_F(LAppDelegateTest, TheReferralTextIsTheFirstLineOfARegularFile)
{
    char pattern[] = "/tmp/LAppDelegateRef.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    auto write = [&](const std::string& name, const std::string& text) {
        FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return folder + "/" + name;
    };
    std::string accented;
    while (accented.size() < 300)
        accented += "\xC3\xA9";
    struct Case {
        std::string path;
        std::string expected;
    };
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {write("plain", "campaign=spring\nsecond line\n"), "campaign=spring"},
        {write("crlf", "ref-7\r\nmore"), "ref-7"},
        {write("long", accented), accented.substr(0, 258)},
        {write("empty", ""), ""},
        {folder + "/missing", ""},
        {folder, ""},
        {fifo, ""},
    };
    for (const Case& c : cases) {
        char out[260] = "junk";
        LApplication::ReadFirstLine(c.path.c_str(), out);
        EXPECT_EQ(std::string(out), c.expected) << c.path;
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

// Hiding the application tells the main window before its windows go, and
// showing it again tells it too; without a main window nothing is told.
TEST_F(LAppDelegateTest, HidingAndShowingTheApplicationReachTheMainWindow)
{
    LAppDelegate::pCreateMainWindow = MakeQuestionWindow;
    LAppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    ASSERT_NE(gMade, nullptr);
    LApplication::pDelegate = &delegate;
    LApplication::Hide();
    LApplication::Hide(); // once hidden, again is nothing
    EXPECT_TRUE(LApplication::IsHidden());
    EXPECT_EQ(gMade->hides, 1);
    LApplication::ShowApplication();
    EXPECT_FALSE(LApplication::IsHidden());
    EXPECT_EQ(gMade->shows, 1);
    LApplication::pDelegate = nullptr;
    delegate.applicationWillTerminate();
}
