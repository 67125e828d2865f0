// The staff finder of the end-to-end tests, on render-score's page of the
// end-to-end fixture and on a screen-like picture around it: it must find
// the treble and the bass stave, the bar lines of the four bars, and
// nothing in the window chrome.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ProcessGroup.h"
#include "tests/support/EndToEndScores.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ScreenStaves.h"
#include "tests/support/ToolPath.h"

namespace {

using namespace testsupport;

class ScreenStavesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_renderScore = BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
        if (m_renderScore.empty())
            GTEST_SKIP() << "render-score is not built";
        ASSERT_FALSE(m_folder.Path().empty());
        ASSERT_TRUE(mvtest::SaveEmptyGrandStaffScore(m_folder / "empty.mvd"));
        const LimitedRun png = RunWithin({m_renderScore, m_folder / "empty.mvd", "--png", m_folder.Path()}, 60000);
        ASSERT_EQ(png.status, 0) << png.err;
        const LimitedRun ppm = RunWithin({"convert", m_folder / "page-1.png", m_folder / "page-1.ppm"}, 60000);
        ASSERT_EQ(ppm.status, 0) << ppm.err;
        ASSERT_TRUE(LoadPPM(m_folder / "page-1.ppm", &m_page));
    }

    ScratchFolder m_folder{"screenstaves"};
    std::string m_renderScore;
    ScreenImage m_page;
};

TEST_F(ScreenStavesTest, FixturePageHasTrebleAndBassWithFourBars)
{
    const std::vector<ScreenStave> staves = FindStaves(m_page);
    ASSERT_EQ(staves.size(), 2u);
    const std::vector<ScreenStave> system = FirstSystem(staves);
    ASSERT_EQ(system.size(), 2u);
    EXPECT_NEAR(staves[0].Space(), staves[1].Space(), 1.0);
    EXPECT_GT(staves[0].Space(), 5.0);
    // The bar lines of the grand staff run through both staves: the
    // system's opening line and the ends of the four bars, the last one
    // the final double line.
    const std::vector<ScreenBarLine> bars = FindBarLines(m_page, staves[0], {staves[1]});
    EXPECT_EQ(BarEnds(staves[0], bars).size(), 4u);
    ASSERT_EQ(bars.size(), 5u);
    for (size_t i = 1; i < bars.size(); ++i)
        EXPECT_GT(bars[i].X() - bars[i - 1].X(), 4 * staves[0].Space());
    EXPECT_NEAR(bars.front().X(), staves[0].left, 3);
    EXPECT_NEAR(bars.back().right, staves[0].right, 3);
}

TEST_F(ScreenStavesTest, ChromeAroundThePageIsNoStave)
{
    // The page inside a grey window with a ribbon of evenly spaced rules
    // above it (five of them, but of differing lengths) and a thick frame.
    ScreenImage screen;
    screen.width = m_page.width + 200;
    screen.height = m_page.height + 300;
    screen.rgb.assign(static_cast<size_t>(screen.width) * screen.height * 3, 200);
    auto fill = [&](int x0, int y0, int x1, int y1, uint8_t v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c)
                    screen.rgb[(static_cast<size_t>(y) * screen.width + x) * 3 + c] = v;
    };
    for (int i = 0; i < 5; ++i)
        fill(20, 40 + 12 * i, 400 + 50 * i, 41 + 12 * i, 30);
    fill(10, 150, screen.width - 10, 160, 20);
    for (int y = 0; y < m_page.height; ++y)
        std::copy_n(&m_page.rgb[static_cast<size_t>(y) * m_page.width * 3], static_cast<size_t>(m_page.width) * 3,
                    &screen.rgb[(static_cast<size_t>(y + 250) * screen.width + 100) * 3]);
    const std::vector<ScreenStave> onScreen = FindStaves(screen);
    const std::vector<ScreenStave> onPage = FindStaves(m_page);
    ASSERT_EQ(onScreen.size(), 2u);
    ASSERT_EQ(onPage.size(), 2u);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(onScreen[0].lines[i], onPage[0].lines[i] + 250);
    EXPECT_EQ(onScreen[0].left, onPage[0].left + 100);
}

} // namespace
