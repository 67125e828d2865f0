#include "tests/support/LGtkWindowFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "mac/controls/LValueControls.h"
#include "tests/support/PrivateXServer.h"

// A track bar dragged by the X server's pointer on the GTK backend: the
// press, the changes and the release reach the window as commands, and
// the value tip is a window of its own on the display while dragging.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kBar = 10;

class LValueControlsGtkGuiTest : public LGtkPrivateServerFixture {
};

} // namespace

TEST_F(LValueControlsGtkGuiTest, DraggingTheKnobShowsTheTipAndReportsTheDrag)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 200, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
    window.InitCommon(kLCocoaDialogCenterNone, true);
    window.SetCharacterCell(8, 17, 8, 17);
    window.AddHTrackBar(kBar, LTrackBarFlags{1}, 40, 50, 218, 0, 100);
    window.HandleHTBChange(kBar, 500);
    window.HandleHTBEnd(kBar, 501);
    window.ShowWindow(true);
    PWindow* platform = window.GetCocoaWindow();
    ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
    const double s = platform->GetBackingScaleFactor();
    auto* bar = dynamic_cast<LCocoaTrackBarImpl*>(window.GetControlHandle(kBar));
    ASSERT_NE(bar, nullptr);
    const PRect knob = bar->GetKnobRect();
    const std::string id = std::to_string(PGtkTestGetXWindow(platform));
    const int x = int((40 + knob.origin.x + knob.size.width / 2) * s);
    const int y = int((50 + knob.origin.y + knob.size.height / 2) * s);
    window.commands.clear();

    // 100 points of 200 of travel: half way.
    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
                      " mousedown 1 mousemove_relative --sync " + std::to_string(int(100 * s)) + " 0"),
              0);
    ASSERT_TRUE(Until([&] { return window.TBGetPosition(kBar) == 50; })) << window.TBGetPosition(kBar);
    LSliderValueTip* tip = bar->GetCell().GetValueTip();
    ASSERT_NE(tip->GetWindow(), nullptr);
    EXPECT_TRUE(Until([&] { return Mapped(tip->GetWindow()); }));
    EXPECT_STREQ(tip->GetText(), "50");

    ASSERT_EQ(Xdotool("mouseup 1"), 0);
    ASSERT_TRUE(Until([&] { return !window.commands.empty() && window.commands.back() == 501; }));
    EXPECT_TRUE(Until([&] { return !Mapped(tip->GetWindow()); }));
    for (size_t i = 0; i + 1 < window.commands.size(); ++i)
        EXPECT_EQ(window.commands[i], 500);
    EXPECT_GE(window.commands.size(), 2u);
}
