// The exit sequence's rating question: asked once, at the end of the
// ninth run, and its page opened only for a rating chosen.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "mac/windows/LMainWindow.h"
#include "platform/files/PDesktop.h"

namespace {

std::vector<std::string> gOpened;

// The launch is answered as done without starting anything. An absent first argument is kept as an
// empty string, so even such a call leaves an entry.
bool Record(const char* const* argv, void*)
{
    gOpened.push_back(argv[1] ? argv[1] : "");
    return true;
}

struct Chooser {
    int answer = -1;
    int asked = 0;
};

int Choose(void* context)
{
    auto* c = static_cast<Chooser*>(context);
    ++c->asked;
    return c->answer;
}

class LMainWindowExitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gOpened.clear();
        PDesktopSetLauncher(&Record, nullptr);
        LMainWindowUtilBase::SetRateItChooser(&Choose, &chooser);
        LUserSettingSetString("WebSites", "MakerSite", "https://maker.test");
    }
    void TearDown() override
    {
        // The registered context is the address of this fixture's chooser, so the hook has to be
        // gone before the fixture is.
        LMainWindowUtilBase::SetRateItChooser(nullptr, nullptr);
        PDesktopSetLauncher(nullptr, nullptr);
    }
    void Exit(bool systemQuit)
    {
        LMainWindowUtilBase base;
        // Forty seconds round to one whole minute, which is the count each case expects.
        base.tmSessionStart = time(nullptr) - 40;
        base.bSuppressExitSequence = systemQuit;
        base.EvMainWindowUtilBaseDestroy(nullptr);
    }
    Chooser chooser;
};

} // namespace

TEST_F(LMainWindowExitTest, TheNinthRunAsksOnceAndAnExitOpensNothingUnasked)
{
    // The question belongs to the step from 8 to 9 runs only: 7 becomes 8 and 9 becomes 10 without
    // it. An answer of 5000 opens the page with rating 1 and 5003 with rating 4, while -1 means
    // asked but nothing chosen.
    struct Case {
        int runsBefore;
        bool systemQuit;
        int answer;
        bool asked;
        int runsAfter;
        const char* opened; // null: nothing
    } cases[] = {
        {0, false, 5000, false, 1, nullptr},
        {7, false, 5000, false, 8, nullptr},
        {8, false, -1, true, 9, nullptr},
        {8, false, 5003, true, 9,
         "https://maker.test/software/rateit.html?software=Duveziz&appname=Duveziz%20Music%20Notation%20Editor"
         "&version=12.06&rating=4"},
        {8, false, 5000, true, 9,
         "https://maker.test/software/rateit.html?software=Duveziz&appname=Duveziz%20Music%20Notation%20Editor"
         "&version=12.06&rating=1"},
        // A system quit counts no run and asks nothing.
        {8, true, 5000, false, 8, nullptr},
        {9, false, 5000, false, 10, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runsBefore);
        SCOPED_TRACE(c.answer);
        LSettingSetInt("Settings", "Runs", c.runsBefore);
        // Minutes add up from one exit to the next, so they are cleared to make each case end at
        // 1.
        LUserSettingDeleteItem("Settings", "MinutesRunSinceLastInstall");
        // Assigned in place, because SetUp registered the address of this very object.
        chooser = Chooser{c.answer, 0};
        gOpened.clear();
        Exit(c.systemQuit);
        EXPECT_EQ(chooser.asked, c.asked ? 1 : 0);
        EXPECT_EQ(LUserSettingGet<int>("Settings", "Runs", 0), c.runsAfter);
        // The minutes count also when the system asked for the quit.
        EXPECT_EQ(LUserSettingGet<int>("Settings", "MinutesRunSinceLastInstall", 0), 1);
        if (c.opened)
            EXPECT_EQ(gOpened, std::vector<std::string>{c.opened});
        else
            EXPECT_TRUE(gOpened.empty());
    }
}
