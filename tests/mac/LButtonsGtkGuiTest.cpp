/*
 * Checks the path from a real pointer click in the X server to a button's command and back to the
 * pixels on screen. Xdotool moves the pointer and clicks in a shown window, the window's command
 * list tells what arrived, and a capture of the window tells what was painted. Events and drawing
 * arrive some time later, so the test waits with Until before it relies on a result.
 */
#include "tests/support/LGtkWindowFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "mac/windows/LMacWindow.h"
#include "platform/drawing/PImage.h"
#include "tests/support/PrivateXServer.h"

// Buttons in a window on the GTK backend, clicked through the X server of
// the process's own.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;

class LButtonsGtkGuiTest : public LGtkScaleOneFixture {};

} // namespace

TEST_F(LButtonsGtkGuiTest, RealClicksPressButtonsAndTickCheckBoxes)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
    window.InitCommon(kLCocoaDialogCenterNone, true);
    window.AddPushButton(7, "Press", 20, 20, 100, 21);
    window.AddCheckBox(8, "Tick", 20, 70, 100, 20);
    window.ShowWindow(true);
    PWindow* platform = window.GetCocoaWindow();
    // The clicks name the X window by its id, so it must be mapped and drawn once before the first
    // of them.
    ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
    const std::string id = std::to_string(PGtkTestGetXWindow(platform));
    // What the buttons sent, without the window's own ready command.
    auto sent = [&] {
        std::vector<int> out;
        for (int command : window.commands)
            if (command != kCmWindowReady)
                out.push_back(command);
        return out;
    };

    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " 60 30 click 1"), 0);
    ASSERT_TRUE(Until([&] { return !sent().empty(); }));
    EXPECT_EQ(sent(), std::vector<int>{7});

    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " 26 80 click 1"), 0);
    ASSERT_TRUE(Until([&] { return window.GetCheck(8); }));
    EXPECT_EQ(sent(), (std::vector<int>{7, 8}));

    // The window shows the ticked box: its mark is blue.
    ASSERT_TRUE(Until([&] {
        PGtkTestSync();
        PImage* shown = PGtkTestCaptureWindow(platform);
        // No capture yet counts as not ready, and Until asks again.
        if (!shown)
            return false;
        const uint32_t pixel = PImageGetPixel(shown, 28, 75);
        PImageRelease(shown);
        return (pixel & 0xFF) > 0xC0 && ((pixel >> 16) & 0xFF) < 0x40;
    }));
}
