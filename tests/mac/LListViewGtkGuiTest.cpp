/*
 * Drives a three-row list with xdotool and polls for the selection and command numbers that reach
 * the window. The input arrives asynchronously, so the clicks and the key are each followed by an
 * Until on the state they change, and the plain checks come after it. The steps build on each
 * other: row 1 is clicked, row 2 is double-clicked, and the Up key starts from row 2.
 */
#include "tests/support/LGtkWindowFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "mac/controls/LListView.h"
#include "mac/windows/LMacWindow.h"
#include "tests/support/PrivateXServer.h"

// A list view in a window on the GTK backend, clicked and typed at
// through the X server of the process's own.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;
constexpr int kList = 30;
constexpr int kSel = 31;
constexpr int kDouble = 32;

class LListViewGtkGuiTest : public LGtkScaleOneFixture {};

} // namespace

TEST_F(LListViewGtkGuiTest, RealClicksAndKeysSelectRowsAndReportThem)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 250, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
    window.InitCommon(kLCocoaDialogCenterNone, true);
    window.AddList(kList, LListFlags{}, 20, 20, 300, 150);
    const LVColDynamicGlobal columns[] = {{"Name", 20, 0, 1}, {nullptr, 0, 0, 0}};
    window.LVInit(kList, columns);
    window.HandleLVSelChange(kList, kSel);
    window.HandleLVDoubleClick(kList, kDouble);
    for (const char* t : {"one", "two", "three"})
        window.LVAddRow(kList, t, nullptr);
    window.ShowWindow(true);
    PWindow* platform = window.GetCocoaWindow();
    ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
    auto* list = window.ScrollableControlGetImplById<LCocoaListViewImpl>(kList);
    ASSERT_NE(list, nullptr);
    // Added rows reach the view on a later turn of the run loop; until then RectOfRow has no row
    // to measure.
    ASSERT_TRUE(Until([&] { return list->GetNumberOfRows() == 3; }));
    const std::string id = std::to_string(PGtkTestGetXWindow(platform));
    auto count = [&](int command) {
        int n = 0;
        for (int c : window.commands)
            n += c == command;
        return n;
    };
    // The middle of row r in the window's content.
    auto rowY = [&](long r) {
        const PRect rect = list->RectOfRow(r);
        // The 20 is the list's top in the window: a row at 17 with height 20 gives 20 + 17 + 10 =
        // 47.
        return std::to_string(int(20 + rect.origin.y + rect.size.height / 2));
    };

    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " 80 " + rowY(1) + " click 1"), 0);
    ASSERT_TRUE(Until([&] { return window.LVGetCurSel(kList) == 1; }));
    EXPECT_EQ(count(kSel), 1);
    EXPECT_EQ(count(kDouble), 0);

    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " 80 " + rowY(2) + " click --repeat 2 --delay 50 1"), 0);
    ASSERT_TRUE(Until([&] { return count(kDouble) == 1; }));
    EXPECT_EQ(window.LVGetCurSel(kList), 2);

    // The focused list moves its selection with the arrow keys.
    ASSERT_EQ(Xdotool("windowfocus --sync " + id), 0);
    ASSERT_EQ(Xdotool("key --window " + id + " Up"), 0);
    // Row 2 was selected before the key, so this poll cannot pass early.
    ASSERT_TRUE(Until([&] { return window.LVGetCurSel(kList) == 1; }));
}
