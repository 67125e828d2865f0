#include "tests/support/LGtkWindowFixture.h"

#include "mac/windows/LScreenCoordinates.h"
#include "tests/support/PrivateXServer.h"

// Two screens side by side under Xinerama, on an X server of the
// process's own: 1440 x 900, then 1920 x 1080 right of it, both at scale 1.

namespace {

std::string gServerFailure;

class LMacWindowGtkScreensGuiTest : public LGtkWindowFixture {
protected:
    static void SetUpTestSuite()
    {
        static PrivateXServer server;
        static bool started = server.Start(
            {"-screen", "0", "1440x900x24", "-screen", "1", "1920x1080x24", "+xinerama"}, &gServerFailure);
        (void)started;
    }
    void SetUp() override
    {
        if (!gServerFailure.empty())
            GTEST_SKIP() << gServerFailure;
        LGtkWindowFixture::SetUp();
    }
};

void ExpectRect(PRect actual, PRect expected)
{
    EXPECT_DOUBLE_EQ(actual.origin.x, expected.origin.x);
    EXPECT_DOUBLE_EQ(actual.origin.y, expected.origin.y);
    EXPECT_DOUBLE_EQ(actual.size.width, expected.size.width);
    EXPECT_DOUBLE_EQ(actual.size.height, expected.size.height);
}

} // namespace

TEST_F(LMacWindowGtkScreensGuiTest, TheBackendReportsBothScreensAndRectanglesConvertOnTheSecond)
{
    // Xvfb lays its Xinerama screens over one another at the origin, and
    // GDK then reads one monitor of the server's RandR output: without two
    // monitors side by side there is nothing to check.
    if (m_backend->GetScreenCount() < 2 ||
        m_backend->GetScreen(1)->GetFrame().origin.x < m_backend->GetScreen(0)->GetFrame().size.width)
        GTEST_SKIP() << "the X server gives " << m_backend->GetScreenCount()
                     << " monitor(s), not two side by side";
    ASSERT_EQ(m_backend->GetScreenCount(), 2u);
    PScreen* primary = m_backend->GetScreen(0);
    PScreen* second = m_backend->GetScreen(1);
    // Points with y up from the primary's bottom-left corner.
    ExpectRect(primary->GetFrame(), PRectMake(0, 0, 1440, 900));
    ExpectRect(second->GetFrame(), PRectMake(1440, -180, 1920, 1080));
    EXPECT_EQ(primary->GetBackingScaleFactor(), 1);
    EXPECT_EQ(second->GetBackingScaleFactor(), 1);
    EXPECT_EQ(LScreenGetArrangement(second), LScreenArrangement::RightOfPrimary);

    struct Case {
        PRect pixels; // y down from the primary's top-left corner
        PRect points;
    };
    const Case cases[] = {
        {PRectMake(1500, 100, 200, 100), PRectMake(1500, 700, 200, 100)},
        // The second screen's bottom right corner, below the primary.
        {PRectMake(3260, 1030, 100, 50), PRectMake(3260, -180, 100, 50)},
        {PRectMake(1440, 0, 1920, 1080), PRectMake(1440, -180, 1920, 1080)},
    };
    for (const Case& c : cases) {
        PScreen* used = nullptr;
        ExpectRect(LMacWindow::ConvertScreenRectPixelsToPoints(c.pixels, &used), c.points);
        EXPECT_EQ(used, second);
        ExpectRect(LMacWindow::ConvertScreenRectPointsToPixels(c.points, second), c.pixels);
        // Without a screen, the one that holds the origin.
        ExpectRect(LMacWindow::ConvertScreenRectPointsToPixels(c.points, nullptr), c.pixels);
    }

    // A window placed there lies on the second screen.
    LRecordingWindow window;
    window.CreateCocoaWindow(300, 200, PWindowStyleTitled, false, nullptr);
    window.MoveWindowPixels(2000, 300);
    EXPECT_EQ(window.GetCocoaWindow()->GetScreen(), second);
    window.ShowWindow(true);
    ASSERT_TRUE(Until([&] { return Mapped(window.GetCocoaWindow()); }));
    int x, y;
    window.GetWindowPosition(x, y);
    EXPECT_EQ(x, 2000);
    EXPECT_EQ(y, 300);
    window.DestroyCommon();
}
