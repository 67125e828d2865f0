// Help pages (local first, else online), the maker's pages, the Help
// menu's links and the experimental-feature offer. Pages are recorded at
// the desktop opener; one test puts a stub opener first on PATH.
#include "mac/services/LHelpLinks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/services/LHelpPage.h"
#include "mac/windows/LMainWindow.h"
#include "platform/files/PDesktop.h"
#include "platform/menus/PMenu.h"

namespace fs = std::filesystem;

namespace {

// Opener calls land here in order. The log is global because Record ignores its context pointer,
// and SetUp clears it so that size checks count one test's openings.
std::vector<std::string> gOpened;

// Stands in for starting the opener. A missing address is logged as an empty string, so the call
// still counts, and returning true reports a successful launch.
bool Record(const char* const* argv, void*)
{
    EXPECT_STREQ(argv[0], "xdg-open");
    gOpened.push_back(argv[1] ? argv[1] : "");
    return true;
}

class LHelpLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gOpened.clear();
        PDesktopSetLauncher(&Record, nullptr);
        // Three different hosts let an expected address show which setting it was built from.
        LUserSettingSetString("WebSites", "MakerSite", "https://maker.test");
        LUserSettingSetString("WebSites", "MakerSecondSite", "https://second.test");
        LUserSettingSetString("WebSites", "OnlineHelp", "https://help.test");
    }
    void TearDown() override
    {
        // The help folder, the launcher and the remembered feature answer outlive the fixture
        // object, so each is reset here or it would leak into the next test.
        LHelpSetHelpFolder(nullptr);
        PDesktopSetLauncher(nullptr, nullptr);
        LUnderConstructionFeatureForget();
    }
    // A help folder of the test's own in place of the bundle's.
    static std::string HelpFolder()
    {
        // HOME has to be set, since a std::string can't be built from a null pointer.
        const std::string folder = std::string(std::getenv("HOME")) + "/help";
        fs::create_directories(folder);
        LHelpSetHelpFolder(folder.c_str());
        return folder;
    }
};

} // namespace

TEST_F(LHelpLinksTest, PageAddressesNameTheirSiteAndRefuseOddNames)
{
    char out[260];
    ASSERT_TRUE(LGetReriruWebPageURL(out, "notation/tutorial"));
    EXPECT_STREQ(out, "https://maker.test/notation/tutorial.html");
    // A leading plus selects the second site and is dropped from the path: "+software/x" becomes
    // /software/x.html there.
    ASSERT_TRUE(LGetReriruWebPageURL(out, "+software/x"));
    EXPECT_STREQ(out, "https://second.test/software/x.html");
    // Each name breaks the path form differently: nothing after the plus, dot segments, a leading
    // or doubled slash, a space, a query, a percent escape. The buffer still holds the last good
    // address on entry, so the empty-string check proves that a refusal clears it.
    for (const char* bad : {"", "+", "../x", "a/../b", "/abs", "a//b", "a b", "a?b=1", "x/.", "+%2e%2e"}) {
        EXPECT_FALSE(LGetReriruWebPageURL(out, bad)) << bad;
        EXPECT_STREQ(out, "") << bad;
    }
    EXPECT_FALSE(LGetReriruWebPageURL(out, nullptr));

    char help[8193];
    LHelpGetOnlineHelpPageURL(help, "lyrics", false);
    EXPECT_STREQ(help, "https://help.test/help/en/duveziz/maclanguagebundlepaid/lyrics.html");
    // The last argument only inserts a beta folder before the page name.
    LHelpGetOnlineHelpPageURL(help, "lyrics", true);
    EXPECT_STREQ(help, "https://help.test/help/en/duveziz/maclanguagebundlepaid/beta/lyrics.html");
    LHelpGetOnlineHelpPageURL(help, "../etc/passwd", false);
    EXPECT_STREQ(help, "");
}

TEST_F(LHelpLinksTest, HelpOpensTheLocalPageWhenThereIsOneElseTheOnlinePageAndCountsEachOpening)
{
    // No local page: online.
    LHelpSetHelpFolder((std::string(std::getenv("HOME")) + "/no-help").c_str());
    LOpenHelpPage(nullptr, "lyrics");
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0], "https://help.test/help/en/duveziz/maclanguagebundlepaid/lyrics.html");
    EXPECT_EQ(LUserSettingGet<int>("Software", "HelpOpens", 0), 1);

    const std::string folder = HelpFolder();
    std::ofstream(folder + "/lyrics.html") << "<html></html>";
    // A folder of the page's name is no page.
    fs::create_directories(folder + "/tablature.html");
    char out[8194];
    LHelpGetHelpPageFilePath(out, "lyrics");
    EXPECT_EQ(std::string(out), "file://" + folder + "/lyrics.html");
    LHelpGetHelpPageFilePath(out, "tablature");
    EXPECT_EQ(std::string(out), "https://help.test/help/en/duveziz/maclanguagebundlepaid/tablature.html");

    gOpened.clear();
    LOpenHelpPage(nullptr, "lyrics");
    LOpenHelpPage(nullptr, "drumkits");
    ASSERT_EQ(gOpened.size(), 2u);
    EXPECT_EQ(gOpened[0], folder + "/lyrics.html");
    EXPECT_EQ(gOpened[1], "https://help.test/help/en/duveziz/maclanguagebundlepaid/drumkits.html");
    // One online opening before the folder was set, then one local and one online: 1 + 2 = 3.
    // Merely asking for a page's path adds nothing.
    EXPECT_EQ(LUserSettingGet<int>("Software", "HelpOpens", 0), 3);
}

TEST_F(LHelpLinksTest, TheMenuGetsOneItemPerCaptionAndOnlyThoseIdsAreHandled)
{
    PMenu* menu = LCocoaMenuImpl::CreateMenu("Help", nullptr);
    // Init takes no menu argument and finds its menu through this static pointer. The old value is
    // put back right after Init, before the first ASSERT, because a failing ASSERT leaves the
    // function at once.
    PMenu* saved = LCocoaMenu::pHelpMenu;
    LCocoaMenu::pHelpMenu = menu;
    // An item's id is 9021 plus its table index. The empty caption at index 1 adds no item but
    // still uses up 9022, so "Forum" gets 9023. A null caption ends the table, and the entry after
    // it is not read as a link.
    static const LHelpLinksData table[] = {
        {"Video Tutorials", "notation/tutorial"},
        {"", "skipped"},
        {"Forum", "+software/forum"},
        {nullptr, "after the end"},
    };
    LDialog window;
    LHelpLinks links;
    EXPECT_FALSE(links._HandleCommand(9021)) << "before Init nothing is handled";
    links.Init(window, table);
    LCocoaMenu::pHelpMenu = saved;

    // The empty menu got its help item first, then the separator.
    ASSERT_EQ(menu->GetItemCount(), 4u);
    EXPECT_EQ(menu->GetItemTag(0), 9020);
    EXPECT_STREQ(menu->GetItemTitle(0), "Duveziz Music Notation Editor Help");
    EXPECT_TRUE(menu->IsSeparatorItem(1));
    EXPECT_EQ(menu->GetItemTag(2), 9021);
    EXPECT_STREQ(menu->GetItemTitle(2), "Video Tutorials");
    EXPECT_EQ(menu->GetItemTag(3), 9023);
    EXPECT_EQ(links.GetCount(), 2);
    menu->Release();

    // 9020 is the help item, 9022 the empty caption's place and 9024 the end mark's; the others
    // lie outside the table. None may be claimed, or a command meant for another handler would be
    // swallowed.
    for (int id : {9020, 9022, 9024, 9039, -1, 0})
        EXPECT_FALSE(links._HandleCommand(id)) << id;
    EXPECT_TRUE(gOpened.empty());
    EXPECT_TRUE(links._HandleCommand(9021));
    EXPECT_TRUE(links._HandleCommand(9023));
    EXPECT_EQ(gOpened, (std::vector<std::string>{"https://maker.test/notation/tutorial.html",
                                                  "https://second.test/software/forum.html"}));
}

TEST_F(LHelpLinksTest, AnAttemptedExperimentalFeatureEndsTheOfferForLaterRuns)
{
    // A stored "1" fixes the answer, so this part does not depend on a draw.
    LUserSettingSetString("Software", "UCF", "1");
    EXPECT_TRUE(LUnderConstructionFeatureIsAvailable());
    EXPECT_TRUE(gOpened.empty()) << "asking opens nothing";
    // One call withdraws the offer at once, stores the feature's key in UCFAttempted and opens the
    // page.
    LUnderConstructionFeatureAttempted("addimage");
    EXPECT_FALSE(LUnderConstructionFeatureIsAvailable());
    // A later run decides from the setting.
    LUnderConstructionFeatureForget();
    EXPECT_FALSE(LUnderConstructionFeatureIsAvailable());
    char text[260];
    LUserSettingGetString("Software", "UCFAttempted", "", text);
    EXPECT_STREQ(text, "addimage");
    // The page opened once, without the feature's key.
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0], "https://second.test/software/under-construction-feature.html?buildkey=Duveziz");

    // Without a setting the draw is stored and kept.
    LUserSettingDeleteItem("Software", "UCF");
    LUnderConstructionFeatureForget();
    // The outcome isn't fixed by the test. It only requires that the stored text agrees with the
    // answer and that asking again after a Forget repeats it.
    const bool first = LUnderConstructionFeatureIsAvailable();
    LUserSettingGetString("Software", "UCF", "", text);
    EXPECT_STREQ(text, first ? "1" : "0");
    LUnderConstructionFeatureForget();
    EXPECT_EQ(LUnderConstructionFeatureIsAvailable(), first);
}

TEST_F(LHelpLinksTest, TheNewsletterPageCarriesNoAddressOfTheUser)
{
    EXPECT_TRUE(LReriruOpenNewsletterPage());
    ASSERT_EQ(gOpened.size(), 1u);
    // The whole address is compared, so any added parameter fails the test.
    EXPECT_EQ(gOpened[0], "https://second.test/software/newsletter.html?software=Duveziz&appname=Duveziz&version=12.06MAC");
}

// The real opener: a stub "xdg-open" first on PATH logs each address.
TEST_F(LHelpLinksTest, AStubBrowserOnPathLogsOneAddressPerCommandAndNothingPrivate)
{
    // Drops the recorder that SetUp installed; from here on a process is really started and
    // gOpened stays empty.
    PDesktopSetLauncher(nullptr, nullptr);
    const fs::path bin = fs::path(std::getenv("HOME")) / "bin";
    fs::create_directories(bin);
    const fs::path log = bin / "opened.log";
    {
        // The inner block closes the stream, so the script is completely written before it is made
        // executable and run.
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms(0755));
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    LUserSettingSetString("Software", "IID", "install-id-1234");
    LUserSettingSetString("Software", "RefData", "ref-data-5678");

    // Rereads the whole log on every call. Before the first launch the file doesn't exist, and the
    // result is then an empty list.
    auto lines = [&log] {
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    // Sleeps at most 500 x 10 ms, about 5 seconds, then returns whatever is there, so a launch
    // that never comes fails a size check instead of hanging.
    auto waitFor = [&](size_t n) {
        // The opener runs detached: wait for its line, within a bound.
        for (int i = 0; i < 500 && lines().size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return lines();
    };
    LHelpSetHelpFolder((std::string(std::getenv("HOME")) + "/no-help").c_str());
    LOpenHelpPage(nullptr, "lyrics");
    // Waiting after each command also fixes the order of the log. Detached openers could otherwise
    // append in any order, and opened[2] must be the rating page.
    EXPECT_EQ(waitFor(1).size(), 1u);
    LReriruOpenNewsletterPage();
    EXPECT_EQ(waitFor(2).size(), 2u);
    // The chooser answers in place of the dialog, and its 5000 leads to the rating=1 checked at
    // the end. It is static, so it is removed straight after use.
    LMainWindowUtilBase::SetRateItChooser([](void*) { return 5000; }, nullptr);
    LMainWindowUtilBase::RateItDialogOpen(nullptr);
    LMainWindowUtilBase::SetRateItChooser(nullptr, nullptr);
    const std::vector<std::string> opened = waitFor(3);
    // PATH is restored before the ASSERT, which may leave the function early.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(opened.size(), 3u);
    for (const std::string& address : opened) {
        EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
        for (const char* secret : {"install-id", "ref-data", "email", "iid=", "osver", "usage", "help="})
            EXPECT_EQ(address.find(secret), std::string::npos) << address;
    }
    EXPECT_NE(opened[2].find("rating=1"), std::string::npos);
}
