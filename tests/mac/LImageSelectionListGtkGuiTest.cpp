/*
 * Drives a command link and an image selection list with real pointer and key input, so the whole
 * path from the X server through the window to its recorded commands is tested. The window is
 * filled and shown first, and input starts once it is mapped, drawn and focused. After a click or
 * a key the test waits for the effect before sending more, because the input arrives through the
 * event loop and not within the Xdotool call.
 */
#include "tests/support/LGtkWindowFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "mac/controls/LCommandLinkButton.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/controls/LImageSelectionList.h"
#include "mac/windows/LMacWindow.h"
#include "platform/drawing/PImage.h"
#include "tests/support/PrivateXServer.h"

// The painted choice controls in a window on the GTK backend: a command
// link and an image selection list, clicked and keyed through the X server
// of the process's own.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;
constexpr int kLink = 200;
constexpr int kList = 30;
constexpr int kSelChange = 7001;

class LImageSelectionListGtkGuiTest : public LGtkScaleOneFixture {};

void Grey(void* context, int, uint32_t* row, int width)
{
    for (int x = 0; x < width; ++x)
        row[x] = 0xFF808080;
}

} // namespace

TEST_F(LImageSelectionListGtkGuiTest, RealClicksAndKeysReachTheLinkAndTheList)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(500, 400, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
    window.InitCommon(kLCocoaDialogCenterNone, true);
    window.AddCommandLink(kLink, "New Score", "Create a new score");
    int w = 0, h = 0;
    window.MeasureCommandLinkButtonSizePixels(kLink, w, h);
    window.MoveControlPixels(kLink, 20, 20, w, h);
    window.AddImageSelectionList(kList, 20, 120, 430, 250);
    window.ISLInit(kList);
    window.HandleISLSelChange(kList, kSelChange);
    PImage* picture = PImageCreateWithRowWriter(8, 6, &Grey, nullptr);
    LGuiJPG image;
    image.AssignAndRetain(picture);
    // The image has retained the picture by now, so the creator's reference can be given back.
    PImageRelease(picture);
    for (int i = 0; i < 8; ++i)
        window.ISLAddWithBitmap(kList, ("Item " + std::to_string(i)).c_str(), image, i, 80, 60, -1);
    window.ISLSetIconSpacing(kList, 100, 0);
    window.ShowWindow(true);
    PWindow* platform = window.GetCocoaWindow();
    ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
    ASSERT_TRUE(GiveFocus(platform));
    // Leaves out the window's own ready command, so that the comparisons see just what the input
    // caused.
    auto sent = [&] {
        std::vector<int> out;
        for (int command : window.commands)
            if (command != kCmWindowReady)
                out.push_back(command);
        return out;
    };

    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " 60 35 click 1"), 0);
    ASSERT_TRUE(Until([&] { return !sent().empty(); }));
    EXPECT_EQ(sent(), std::vector<int>{kLink});

    // Item 1's picture, then a key a row down.
    LImageSelectionList* list = LImageSelectionList::Find(window, kList);
    ASSERT_NE(list, nullptr);
    // Item rectangles are relative to the list. The list's place at (20, 120) is added to get
    // window coordinates, and at scale 1 these are pixels as well.
    const LRectangle r = list->GetItem(1)->imageRect;
    const int x = 20 + (r.left + r.right) / 2, y = 120 + (r.top + r.bottom) / 2;
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " " + std::to_string(x) + " " +
                      std::to_string(y) + " click 1"),
              0);
    ASSERT_TRUE(Until([&] { return window.ISLGetCurSel(kList) == 1; }));
    // Four cells of 100 fit the width of 430, so one row down from item 1 is item 5.
    ASSERT_EQ(Xdotool("key Down"), 0);
    ASSERT_TRUE(Until([&] { return window.ISLGetCurSel(kList) == 5; }));
    EXPECT_EQ(sent(), (std::vector<int>{kLink, kSelChange, kSelChange}));
    window.DestroyCommon();
}
