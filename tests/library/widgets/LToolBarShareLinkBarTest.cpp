/*
 * Checks the row of share buttons in the tabbed toolbar: their places, hit testing, the rules for
 * press and release, the popup menu and the web addresses its commands open. The bar is reached
 * through the toolbar of a real main window, because it depends on the window's character size,
 * scale and command handling. Positions count leftwards from the bar's right edge, which Open sets
 * by hand. A recording launcher replaces the desktop's, so opened addresses land in a list.
 */
#include "library/widgets/LToolBarShareLinkBar.h"

#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "library/widgets/LTabbedToolBar.h"
#include "mac/windows/LMainWindow.h"
#include "platform/files/PDesktop.h"
#include "platform/menus/PMenu.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr int kToolBarId = 700;

const LTabbedToolBarTab kTabs[] = {
    {501, "Edit", nullptr, 0},
    {0, nullptr, nullptr, 0},
};

// Logs the arguments after argv[0] up to the null pointer that ends them; context is the list
// given to PDesktopSetLauncher. True reports the launch as done.
bool RecordLaunch(const char* const* argv, void* context)
{
    auto* log = static_cast<std::vector<std::string>*>(context);
    for (int i = 1; argv[i]; ++i)
        log->push_back(argv[i]);
    return true;
}

class TestMainWindow : public LMainWindow {
public:
    void InitDialog() override
    {
        // Fixed before the toolbar is initialised, so that the sizes expected below do not depend
        // on the font in use.
        SetCharacterCell(8, 17, 8, 17);
        m_tabbedToolBar->TabbedToolBarInit(*this, kTabs, nullptr, 0, kToolBarId);
    }
};

class LToolBarShareLinkBarTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        home.UseOwnXdgFolders();
        // The launcher holds a pointer to opened, so TearDown takes it back before the list is
        // destroyed.
        PDesktopSetLauncher(&RecordLaunch, &opened);
    }
    void TearDown() override
    {
        if (window)
            window->DestroyCommon();
        // Deleting null does nothing, so only DestroyCommon needs the check for a test that never
        // got to Open.
        delete window;
        PDesktopSetLauncher(nullptr, nullptr);
        LMacWindowFixture::TearDown();
    }
    // A main window whose ribbon holds the bar; the bar's right edge at
    // 500 and its top at 5.
    LToolBarShareLinkBar& Open()
    {
        window = new TestMainWindow;
        window->CreateCocoaWindow(1200, 800, PWindowStyleTitled | PWindowStyleResizable, false, nullptr);
        window->InitCommon(kLCocoaDialogCenterScreen, true);
        Drain();
        LToolBarShareLinkBar& bar = Bar();
        bar.m_right = 500;
        bar.m_top = 5;
        return bar;
    }
    LToolBarShareLinkBar& Bar() { return window->GetTabbedToolBar()->GetPrivate()->m_shareLinkBar; }
    PMenu* Menu() { return Bar().m_menu.GetPopupMenu()->GetMenu(); }
    // Finds the entry by its tag, not its position. A command missing from the menu fails the
    // test, so it cannot pass for a disabled one.
    bool MenuEnabled(int command)
    {
        for (unsigned long i = 0; i < Menu()->GetItemCount(); ++i)
            if (!Menu()->IsSeparatorItem(i) && Menu()->GetItemTag(i) == command)
                return Menu()->IsItemEnabled(i);
        ADD_FAILURE() << "no item " << command;
        return false;
    }

    testsupport::ScratchHome home{"sharelinkbar"};
    std::vector<std::string> opened;
    TestMainWindow* window = nullptr;
};

} // namespace

TEST_F(LToolBarShareLinkBarTest, FourButtonsFromTheRightAndTheMenuFromItsSecondEntry)
{
    LToolBarShareLinkBar& bar = Open();
    // S = 16 and P = 20 with the standard character unit.
    EXPECT_EQ(bar.GetButtonSize(), 16);
    EXPECT_EQ(bar.GetButtonPitch(), 20);
    EXPECT_EQ(bar.m_buttonCount, 4);
    EXPECT_EQ(bar.m_totalWidth, 80);
    // Index 0 is the rightmost button, with offset -20, and index 3 the leftmost, with -80.
    const int commands[] = {9316, 9311, 9310, 9320};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bar.GetButton(i)->command, commands[i]);
        EXPECT_EQ(bar.GetButton(i)->xOffset, -20 * (i + 1));
    }
    ASSERT_EQ(Menu()->GetItemCount(), 8u);
    EXPECT_STREQ(Menu()->GetItemTitle(0), "Like Razidu Zerodivi on Facebook");
    EXPECT_TRUE(Menu()->IsSeparatorItem(1));
    EXPECT_EQ(Menu()->GetItemTag(4), 9316);
    EXPECT_STREQ(Menu()->GetItemTitle(7), "Show share icons");
    // One of the two is enabled at a time: 9301 while the row is shown, 9302 while it is hidden.
    EXPECT_TRUE(MenuEnabled(9301));
    EXPECT_FALSE(MenuEnabled(9302));
}

TEST_F(LToolBarShareLinkBarTest, HitTestingCountsFromTheRightEdge)
{
    LToolBarShareLinkBar& bar = Open();
    const struct {
        int x, y, index;
    } cases[] = {
        {499, 5, 0}, {480, 5, 1}, {421, 20, 3}, {420, 10, -1}, {500, 10, -1}, {490, 4, -1}, {490, 21, -1},
    };
    // The index is the distance from the right edge divided by the pitch: (500 - 421) / 20 gives
    // 3, while 420 gives 4 and is outside. The edge itself, 500, is outside too. Downwards the
    // buttons take y 5 to 20.
    for (const auto& c : cases)
        EXPECT_EQ(bar.HitTest(c.x, c.y), c.index) << c.x << "," << c.y;
}

TEST_F(LToolBarShareLinkBarTest, AClickCountsOnlyWhenReleasedOverThePressedButton)
{
    LToolBarShareLinkBar& bar = Open();
    // The result tells whether the button under the mouse has changed. 470 is 30 from the edge, so
    // this is button 1.
    EXPECT_TRUE(bar.EvMouseMove(470, 10));
    EXPECT_FALSE(bar.EvMouseMove(465, 10)); // the same button
    char tip[260] = {};
    bar.GetToolTip(tip);
    EXPECT_STREQ(tip, "Share Duveziz on Twitter");
    LRectangle r{};
    bar.GetCurrentButtonPosition(r);
    // 500 - 40 is the left side and 16 more the right. Hits count over the whole pitch of 20, so
    // the gap beside a button belongs to it.
    EXPECT_EQ(r.left, 460);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 476);
    EXPECT_EQ(r.bottom, 21);

    // Pressed, left, released elsewhere: nothing.
    EXPECT_TRUE(bar.EvLButtonDown(490, 10));
    EXPECT_TRUE(bar.GetButton(0)->pressedAndOver);
    EXPECT_TRUE(bar.EvMouseMove(300, 10));
    EXPECT_FALSE(bar.GetButton(0)->pressedAndOver);
    EXPECT_EQ(bar.EvLButtonUp(300, 10), -1);

    // Pressed, left, back again: released over it sends its command.
    EXPECT_TRUE(bar.EvLButtonDown(490, 10));
    // Leaving clears only pressedAndOver. The press itself is remembered, so coming back sets it
    // again and the release counts.
    bar.EvMouseMove(300, 10);
    bar.EvMouseMove(485, 10);
    EXPECT_TRUE(bar.GetButton(0)->pressedAndOver);
    EXPECT_EQ(bar.EvLButtonUp(485, 10), 9316);
    EXPECT_FALSE(bar.GetButton(0)->pressed);

    // Released over another button: nothing.
    EXPECT_TRUE(bar.EvLButtonDown(490, 10));
    EXPECT_EQ(bar.EvLButtonUp(470, 10), -1);
    EXPECT_FALSE(bar.EvLButtonDown(100, 10));
    EXPECT_EQ(bar.m_pressedIndex, -1);
}

TEST_F(LToolBarShareLinkBarTest, HiddenRowStillOffersItsMenuInItsPlace)
{
    LToolBarShareLinkBar& bar = Open();
    window->Command(kLShareLinkHide, 0);
    EXPECT_FALSE(bar.m_shown);
    // A window that is too narrow clears m_shown alone, and the row returns when there is room.
    // Hiding by command has to clear the wish as well.
    EXPECT_FALSE(window->GetTabbedToolBar()->GetPrivate()->m_shareLinkBarWanted);
    EXPECT_FALSE(MenuEnabled(9301));
    EXPECT_TRUE(MenuEnabled(9302));
    EXPECT_FALSE(bar.EvMouseMove(490, 10));
    EXPECT_FALSE(bar.EvLButtonDown(490, 10));
    EXPECT_EQ(bar.EvLButtonUp(490, 10), -1);
    // The right click still works where the row was, so the entry that shows it again stays in
    // reach.
    EXPECT_TRUE(bar.EvRButtonDown(490, 10));
    EXPECT_FALSE(bar.EvRButtonDown(300, 10));
    window->Command(kLShareLinkShow, 0);
    EXPECT_TRUE(bar.m_shown);
    EXPECT_TRUE(MenuEnabled(9301));
    EXPECT_FALSE(MenuEnabled(9302));
}

TEST_F(LToolBarShareLinkBarTest, OffsetsFollowTheBackingScale)
{
    // Done before Open, so that the window is made at scale 2.
    Uninstall();
    Install(2);
    LToolBarShareLinkBar& bar = Open();
    window->SetCharacterCell(16, 34, 8, 17);
    // Offsets made for scale 1, now on a window at scale 2.
    bar.m_scale = 1.0;
    // Notices that m_scale differs from the window's scale and works the offsets out again: a
    // pitch of 20 becomes 40, and four buttons take 160.
    bar.UpdateButtonsLayout();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar.GetButton(i)->xOffset, -40 * (i + 1));
    EXPECT_EQ(bar.GetButtonPitch(), 40);
    EXPECT_EQ(bar.m_totalWidth, 160);
    EXPECT_EQ(bar.m_scale, 2.0);
}

TEST_F(LToolBarShareLinkBarTest, ShareCommandsOpenTheirPagesWithTheProductAddress)
{
    LUserSettingSetString("WebSites", "ProductPage", "https://product.test/page/");
    LUserSettingSetString("WebSites", "LinkedIn", "https://li.test/");
    LUserSettingSetString("WebSites", "MakerSocialPage", "file:///etc/passwd");
    Open();
    // The address goes into the query of another one, so its colon and slashes are
    // percent-encoded; the slash at its end is dropped.
    EXPECT_STREQ(window->GetProductPageAddress(), "https%3A%2F%2Fproduct.test%2Fpage");
    const struct {
        int command;
        const char* address;
    } cases[] = {
        {9310, "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fproduct.test%2Fpage"},
        {9311, "https://twitter.com/?status=I%20just%20downloaded%20Duveziz%20Music%20Notation%20Editor."
               "%20Try%20it%20here%3A%20https%3A%2F%2Fproduct.test%2Fpage"},
        {9316, "https://li.test/shareArticle?url=https%3A%2F%2Fproduct.test%2Fpage&title=Reriru+Software&mini=true"},
        // Not a web address: nothing opens, but the command is handled.
        {9320, nullptr},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that a size of 1 means this command opened exactly one page.
        opened.clear();
        EXPECT_TRUE(LToolBarShareLinkBarOrButton::HandleCommand(*window, c.command));
        if (c.address) {
            ASSERT_EQ(opened.size(), 1u) << c.command;
            EXPECT_EQ(opened[0], c.address);
        } else {
            EXPECT_TRUE(opened.empty());
        }
    }
    // Unlike 9320, which is taken although nothing opens, 9312 is refused.
    EXPECT_FALSE(LToolBarShareLinkBarOrButton::HandleCommand(*window, 9312));
}
