#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "mac/LAppDelegate.h"
#include "mac/LMainWindow.h"
#include "platform/PApplication.h"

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
    int questions = 0;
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
    const Case cases[] = {
        {"org.duveziz.paid", "org.duveziz.paid"},
        {exact.c_str(), exact},
        {longer.c_str(), std::string(259, 'b')},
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
