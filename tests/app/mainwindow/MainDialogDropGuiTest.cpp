// Files dragged from another program onto the real main window on GTK:
// a drag source of the test's own offers two score files as file URLs,
// xdotool drags them over the window and drops them, and each opens in a
// tab of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

class MainDialogDropGuiTest : public mvtest::MainWindowGui {
protected:
    MainDialogDropGuiTest() : MainWindowGui("MainDialogDropGui") {}
    std::vector<std::string> Tabs() const
    {
        std::vector<std::string> out;
        for (const LTab* tab = main->tabBar.GetTabs().GetHead(); tab; tab = tab->next)
            out.push_back(tab->caption);
        return out;
    }
    static bool Pump(int turns)
    {
        for (int i = 0; i < turns; ++i)
            PRunLoopGetMain().RunOnce(10000);
        return true;
    }
    static std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
};

TEST_F(MainDialogDropGuiTest, TwoDroppedFilesOpenTwoTabs)
{
    const std::string docs = m_scratch.Root() + "/docs";
    std::filesystem::create_directories(docs);
    std::vector<std::string> paths = {docs + "/First Song.mvd", docs + "/second.mvd"};
    for (const std::string& path : paths) {
        auto score = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Build();
        ASSERT_TRUE(MVSaveScoreFile(score.get(), path.c_str()));
    }

    PGtkTestWindowState state;
    ASSERT_TRUE(PGtkTestGetWindowState(main->GetCocoaWindow(), &state));
    ASSERT_GT(state.width, 150);
    ASSERT_GT(state.height, 100);
    // The source lies over the window's left edge; the drop lands in its
    // middle, on the start background.
    const int sourceX = state.x + 4, sourceY = state.y + state.height / 2, size = 30;
    const char* const list[] = {paths[0].c_str(), paths[1].c_str()};
    PGtkTestFileDragSource source(list, 2, sourceX, sourceY, size);
    ASSERT_TRUE(Until([&] { return source.IsMapped(); }));
    Pump(20);

    const int fromX = sourceX + size / 2, fromY = sourceY + size / 2;
    const int toX = state.x + state.width / 2, toY = state.y + state.height / 2;
    ASSERT_EQ(Xdotool("mousemove --sync " + At(fromX, fromY)), 0);
    Pump(10);
    ASSERT_EQ(Xdotool("mousedown 1"), 0);
    Pump(10);
    // Past the drag threshold in small steps, each handled before the next.
    for (int step = 1; step <= 20; ++step) {
        ASSERT_EQ(Xdotool("mousemove --sync " + At(fromX + (toX - fromX) * step / 20, fromY + (toY - fromY) * step / 20)),
                  0);
        Pump(5);
    }
    Pump(20);
    ASSERT_EQ(Xdotool("mouseup 1"), 0);
    ASSERT_TRUE(Until([&] { return Tabs().size() == 2; })) << Tabs().size();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"First Song", "second"}));
    EXPECT_TRUE(Until([&] { return source.GetFinishedDrags() == 1; }));
    ASSERT_NE(main->GetFocusedScoreWindow(), nullptr);
    EXPECT_EQ(std::string(main->GetFocusedScoreWindow()->GetScore()->szFilePath), paths[1]);
}

} // namespace
