/*
 * Shows the choice dialog on a real X display, where the other tests of the menu send it events
 * directly. Each test sets a ready hook and calls Run, which blocks; the hook waits until the
 * window is mapped and drawn, acts on it or captures it, and has to bring about its end so that
 * Run can return.
 */
#include "tests/support/LGtkWindowFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "library/widgets/LDialogMenu.h"
#include "platform/drawing/PImage.h"
#include "tests/support/PrivateXServer.h"

// The choice dialog run modally on the GTK backend and answered with a
// real click on one of its links, through the X server of the process's
// own.

namespace {

// Turns the ready command into a hook, which gives the test code that runs inside the modal Run.
class ClickedMenu : public LDialogMenu {
public:
    using LDialogMenu::LDialogMenu;
    void EvWindowReady() override
    {
        if (onReady)
            onReady(*this);
    }
    std::function<void(ClickedMenu&)> onReady;
};

class LDialogMenuGtkGuiTest : public LGtkScaleOneFixture {};

} // namespace

TEST_F(LDialogMenuGtkGuiTest, AClickOnALinkEndsTheModalRunWithItsId)
{
    // The entry with id 0 ends the list. The links get control ids from 200 upwards in list order,
    // while Run answers with the item's own id.
    const LDialogMenuItem items[] = {
        {5, "Free Space", "Open the folder of old recordings"},
        {7, "Continue", "Go on with little space left"},
        {0, nullptr, nullptr},
    };
    ClickedMenu menu(nullptr, "Low Disk Space", "The disk is almost full.", "Recording needs room.", items, 5,
                     false);
    bool clicked = false;
    menu.onReady = [&](ClickedMenu& d) {
        PWindow* platform = d.GetCocoaWindow();
        ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
        ASSERT_TRUE(GiveFocus(platform));
        int x = 0, y = 0, w = 0, h = 0;
        // Control 201 is the second link, the one whose item id is 7. The click goes to the other
        // link than the default, 5, so the answer shows which link was hit.
        d.GetControlPixels(201, x, y, w, h);
        ASSERT_GT(w, 0);
        // The point is relative to the window, as the window option of the mouse command requires:
        // 30 pixels into the link and halfway down it.
        const std::string at = std::to_string(x + 30) + " " + std::to_string(y + h / 2);
        ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " " + at + " click 1"), 0);
        clicked = Until([&] { return !d.IsWindowValid() || d.IsClosing(); });
        // If the click did not end the dialog, cancelling lets Run return, and the test fails on
        // its answer instead of hanging.
        if (!clicked && d.IsWindowValid())
            d.Close(kCmCancel);
    };
    EXPECT_EQ(menu.Run(), 7);
    EXPECT_TRUE(clicked);
}

// The menu sets nothing of its root view: where no control lies, the
// window's own background shows, not black.
TEST_F(LDialogMenuGtkGuiTest, TheWindowBackgroundShowsWhereNoControlLies)
{
    const LDialogMenuItem items[] = {
        {5, "New Score", "Create a new score"},
        {0, nullptr, nullptr},
    };
    ClickedMenu menu(nullptr, "Image Disabled", "Open a score first.", nullptr, items, 5, false);
    std::vector<uint32_t> corners;
    menu.onReady = [&](ClickedMenu& d) {
        PWindow* platform = d.GetCocoaWindow();
        ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
        PGtkTestSync();
        // Without a capture the list stays empty, and the size check after Run reports that.
        if (PImage* shown = PGtkTestCaptureWindow(platform)) {
            const int w = PImageGetWidth(shown), h = PImageGetHeight(shown);
            // The samples lie two pixels in from each edge, for example at w - 3 where the last
            // column is w - 1.
            corners = {PImageGetPixel(shown, 2, 2), PImageGetPixel(shown, w - 3, 2), PImageGetPixel(shown, 2, h - 3),
                       PImageGetPixel(shown, w - 3, h - 3)};
            PImageRelease(shown);
        }
        d.Close(kCmCancel);
    };
    menu.Run();
    ASSERT_EQ(corners.size(), 4u);
    for (uint32_t pixel : corners) {
        SCOPED_TRACE(testing::Message() << std::hex << pixel);
        // Each channel must be at least 240 of 255, so the check accepts any near-white theme
        // background and rejects black.
        EXPECT_GE((pixel >> 16) & 0xFF, 0xF0u);
        EXPECT_GE((pixel >> 8) & 0xFF, 0xF0u);
        EXPECT_GE(pixel & 0xFF, 0xF0u);
    }
}
