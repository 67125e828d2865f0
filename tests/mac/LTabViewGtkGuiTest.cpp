/*
 * Clicks a tab and a link with xdotool and checks what follows from each: one command and a new
 * selection for the tab, one launch for the link. The fixture replaces the desktop launcher with
 * RecordLaunch, so following the link starts no program and its arguments land in a list instead.
 * That list is a member of the fixture, so the launcher is taken back in TearDown before the
 * fixture goes away.
 */
#include "tests/support/LGtkWindowFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "mac/controls/LHyperLink.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LTabView.h"
#include "platform/files/PDesktop.h"
#include "tests/support/PrivateXServer.h"

// A tab view and a link in a window on the GTK backend, clicked through
// the X server of the process's own.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kTabs = 30;
constexpr int kSelected = 32;
constexpr int kLink = 20;

// The arguments end with a null pointer. The context is the list given to PDesktopSetLauncher, and
// true reports the launch as done.
bool RecordLaunch(const char* const* argv, void* context)
{
    auto* log = static_cast<std::vector<std::string>*>(context);
    for (int i = 0; argv[i]; ++i)
        log->push_back(argv[i]);
    return true;
}

class LTabViewGtkGuiTest : public LGtkScaleOneFixture {
protected:
    void SetUp() override
    {
        LGtkScaleOneFixture::SetUp();
        // A skip or failure in the base SetUp does not end this function by itself, hence the
        // check.
        if (IsSkipped() || HasFatalFailure())
            return;
        PDesktopSetLauncher(&RecordLaunch, &launched);
    }
    void TearDown() override
    {
        PDesktopSetLauncher(nullptr, nullptr);
        LGtkScaleOneFixture::TearDown();
    }
    std::vector<std::string> launched;
};

} // namespace

TEST_F(LTabViewGtkGuiTest, RealClicksSwitchTabsAndFollowLinks)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
    window.InitCommon(kLCocoaDialogCenterNone, true);
    window.AddTabControl(kTabs, 10, 10, 300, 200, LTabControlFlags{});
    // The null ends the list of labels, as no count is passed.
    const char* labels[] = {"First", "Second", nullptr};
    window.TABInit(kTabs, labels);
    // Ties a change of tab to the command kSelected, which the first click below has to produce.
    window.HandleTABSelChange(kTabs, kSelected);
    window.AddHyperLink(kLink, "Home page", "https://example.com/", 20, 240, 120, 20);
    window.ShowWindow(true);
    PWindow* platform = window.GetCocoaWindow();
    ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
    const std::string id = std::to_string(PGtkTestGetXWindow(platform));
    auto sent = [&] {
        std::vector<int> out;
        for (int command : window.commands)
            if (command != kCmWindowReady)
                out.push_back(command);
        return out;
    };

    auto* tabs = dynamic_cast<LCocoaTabViewImpl*>(window.GetControlHandle(kTabs));
    ASSERT_NE(tabs, nullptr);
    const PRect second = tabs->GetTabRect(1);
    // The tab's rectangle is relative to the tab view, so the view's origin is added to get its
    // middle in the window. The y needs no flip here, as it is handed to xdotool directly.
    const int x = int(tabs->GetFrame().origin.x + second.origin.x + second.size.width / 2);
    const int y = int(tabs->GetFrame().origin.y + second.origin.y + second.size.height / 2);
    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
                      " click 1"),
              0);
    ASSERT_TRUE(Until([&] { return !sent().empty(); }));
    EXPECT_EQ(sent(), std::vector<int>{kSelected});
    EXPECT_EQ(window.TABGetCurSel(kTabs), 1);

    // The link covers x 20 to 140 and y 240 to 260, so this point lies inside it.
    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " 40 250 click 1"), 0);
    ASSERT_TRUE(Until([&] { return !launched.empty(); }));
    EXPECT_EQ(launched, (std::vector<std::string>{"xdg-open", "https://example.com/"}));
    // Still the one command from the tab: the link launches but sends none.
    EXPECT_EQ(sent(), std::vector<int>{kSelected});
}
