/*
 * Runs a combo box through real X input: xdotool moves the pointer and clicks, and the test polls
 * until the windows have reacted. The window hosts a surface, the surface a panel and the panel
 * the combo box, so a choice made in the separate list window comes back as a command recorded by
 * the panel. Since input and window changes arrive asynchronously, each click is followed by a
 * wait for its effect before the next step.
 */
#include "tests/support/LGtkWindowFixture.h"

#include <string>
#include <utility>
#include <vector>

#include "library/views/LViewCombobox.h"
#include "tests/support/LViewTreeFixture.h"

// A drawn combo box in a window on the GTK backend: a real click opens its
// drop-down list in a window of its own, and a real click on a row there
// takes the row's text and closes the list.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kSurfaceId = 3;
constexpr int kComboId = 7;

class RecordingPanel : public LViewContainer {
public:
    RecordingPanel(LViewContainer& owner, int viewId) : LViewContainer(owner, viewId) {}
    // Commands from child views end up here; the test counts them to see that one click reports
    // one choice.
    void Command(int commandId, long extra) override { commands.emplace_back(commandId, extra); }
    std::vector<std::pair<int, long>> commands;
};

class LViewComboboxGuiTest : public LGtkScaleOneFixture {
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves the test at once, possibly with the list still open. Releasing
        // the capture here happens whichever way the test ends.
        LPaintControl::ReleaseCapture();
        LGtkScaleOneFixture::TearDown();
    }
};

std::string TextOf(LView& view)
{
    char text[kLViewMessageTextBytes] = {0};
    // The message interface takes integers, so the buffer travels as an address together with its
    // size.
    view.Message(kLViewMsgGetText, uint64_t(text), sizeof text);
    return text;
}

} // namespace

TEST_F(LViewComboboxGuiTest, ARealClickOpensTheListAndAClickedRowIsTaken)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 400));
    window.InitCommon(kLCocoaDialogCenterNone, true);
    LViewSurface surface;
    window.AddViewSurface(kSurfaceId, LPaintControlFlags{});
    // The surface is tied by hand to its window and control before any child view is added.
    surface.hostWindow = &window;
    surface.controlId = kSurfaceId;
    surface.GetPaintAdapter().Init(window, kSurfaceId);
    window.MoveControlPixels(kSurfaceId, 0, 0, 300, 200);
    RecordingPanel& panel = surface.AddNewChildView<RecordingPanel>(2, LTestBox(0, 0, 300, 200));
    LViewCombobox& combo = panel.AddNewChildView<LViewCombobox>(kComboId, LTestBox(20, 20, 220, 44));
    const char* texts[] = {"Allegro", "Andante", "", "Largo", nullptr};
    const char* const* array = texts;
    // The null entry ends the list. As array is a pointer, sizeof gives the size of that pointer
    // and not of the list.
    ASSERT_EQ(combo.Message(LViewCombobox::kMsgSetList, uint64_t(array), sizeof array), 1);
    // This text is not in the list, so a later "Andante" can only come from the clicked row.
    combo.Message(kLViewMsgSetText, uint64_t("Presto"));
    window.ShowWindow(true);
    PWindow* platform = window.GetCocoaWindow();
    ASSERT_TRUE(GiveFocus(platform));

    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " 60 30 click 1"), 0);
    LViewComboboxListBoxSurface& list = combo.listSurface;
    // The list can count as open before the X server shows its window, and a click sent too early
    // would miss it; hence the wait for both.
    ASSERT_TRUE(Until([&] { return list.IsOpen() && Mapped(list.host->GetCocoaWindow()); }));
    PWindow* listWindow = list.host->GetCocoaWindow();
    auto* scroller = static_cast<LViewPDLScroller*>(list.FindChild(LViewComboboxListBoxSurface::kScrollerId));
    ASSERT_NE(scroller, nullptr);
    auto* rows = static_cast<LViewPDLListPrePaint*>(scroller->FindChild(LViewComboboxListBoxSurface::kListId));
    ASSERT_NE(rows, nullptr);
    // Painted, the list knows its row height.
    ASSERT_TRUE(Until([&] { return rows->rowHeight == combo.rowHeight; }));
    EXPECT_FALSE(list.opensAbove);
    auto* edit = static_cast<LViewEdit*>(list.FindChild(LViewComboboxListBoxSurface::kEditId));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(TextOf(*edit), "Presto");

    // The second row, "Andante", under the edit at the window's top.
    const int rowY = int(24 + 1.5f * rows->rowHeight);
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(listWindow) + " 40 " + std::to_string(rowY) + " click 1"),
              0);
    ASSERT_TRUE(Until([&] { return !list.IsOpen(); }));
    EXPECT_EQ(TextOf(combo), "Andante");
    ASSERT_EQ(panel.commands.size(), 1u);
    EXPECT_EQ(panel.commands[0].first, kComboId);

    // Opened again, a click outside closes it and leaves the text.
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " 60 30 click 1"), 0);
    ASSERT_TRUE(Until([&] { return list.IsOpen(); }));
    // This point is inside the window but well below the combo box, which ends at 44.
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " 150 180 click 1"), 0);
    ASSERT_TRUE(Until([&] { return !list.IsOpen(); }));
    EXPECT_EQ(TextOf(combo), "Andante");

    // The list has a window of its own and goes first. It belongs to the combo box, so the
    // reference must not be used once the surface has destroyed its views.
    list.ViewFloatingDestroy();
    surface.ViewDestroy();
    window.DeleteSafeList();
    window.DestroyCommon();
}
