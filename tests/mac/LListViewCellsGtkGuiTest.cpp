/*
 * Checks a list's check boxes and row drags end to end in a GTK window, with xdotool moving and
 * pressing the pointer. The test clicks row 1's box, then drags row 0 onto row 2. Results come
 * from the list manager, the window's recorded commands and a drag handler that keeps the drop
 * row. Input passes through the X server first, so outcomes are awaited with Until before the
 * remaining values are checked.
 */
#include "tests/support/LGtkWindowFixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "mac/controls/LListView.h"
#include "mac/controls/LListViewCells.h"
#include "mac/windows/LMacWindow.h"
#include "tests/support/PrivateXServer.h"

// A list's check boxes and row drags under a real pointer on the GTK
// backend.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;
constexpr int kList = 40;
constexpr int kCheck = 41;

class DropRecorder : public LListViewDragHandler {
public:
    void EvLVDragStart(int) override { ++starts; }
    void EvLVDragFinish(int, int row) override { dropRow = row; }
    int starts = 0;
    // Stays -1 until a drop arrives; the test waits for 0 or more, because 0 is itself a valid
    // row.
    int dropRow = -1;
};

class LListViewCellsGtkGuiTest : public LGtkScaleOneFixture {};

} // namespace

TEST_F(LListViewCellsGtkGuiTest, RealClicksToggleCheckBoxesAndDragRows)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 250, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
    window.InitCommon(kLCocoaDialogCenterNone, true);
    window.AddList(kList, LListFlags{}, 20, 20, 300, 150);
    const LVColDynamicGlobal columns[] = {{"Name", 20, 0, 1}, {nullptr, 0, 0, 0}};
    window.LVInit(kList, columns);
    auto* list = window.ScrollableControlGetImplById<LCocoaListViewImpl>(kList);
    ASSERT_NE(list, nullptr);
    list->GetManager()->SetHasCheckboxColumn(true);
    list->GetManager()->SetCheckStateChangeCommand(kCheck);
    DropRecorder drag;
    drag.LVDragInit(window, kList);
    for (const char* t : {"one", "two", "three"})
        window.LVAddRow(kList, t, nullptr);
    window.ShowWindow(true);
    PWindow* platform = window.GetCocoaWindow();
    ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
    ASSERT_TRUE(Until([&] { return list->GetNumberOfRows() == 3; }));
    const std::string id = std::to_string(PGtkTestGetXWindow(platform));
    // The added 20s are the list's origin in the window. Column 0 holds the check boxes, so the
    // drag below presses in column 1.
    auto at = [&](long row, long column, double dx) {
        const PRect cell = list->FrameOfCellAtColumn(column, row);
        return std::to_string(int(20 + cell.origin.x + dx)) + " " +
               std::to_string(int(20 + cell.origin.y + cell.size.height / 2));
    };

    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " " + at(1, 0, 10) + " click 1"), 0);
    ASSERT_TRUE(Until([&] { return list->GetManager()->IsRowChecked(1); }));
    EXPECT_FALSE(list->GetManager()->IsRowChecked(0));
    EXPECT_NE(std::find(window.commands.begin(), window.commands.end(), kCheck), window.commands.end());

    // Row 0 dragged onto row 2.
    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " " + at(0, 1, 30) + " mousedown 1"), 0);
    // A stop on row 1 gives the list motion with the button held before the release on row 2.
    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " " + at(1, 1, 30)), 0);
    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " " + at(2, 1, 30) + " mouseup 1"), 0);
    ASSERT_TRUE(Until([&] { return drag.dropRow >= 0; }));
    EXPECT_EQ(drag.starts, 1);
    EXPECT_EQ(drag.dropRow, 2);
    EXPECT_EQ(LListViewDragHandler::pCurrentHandler, nullptr);
    window.DestroyCommon();
}
