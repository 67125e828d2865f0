/*
 * Drives a tree with check boxes and editable labels by pointer and key events that xdotool sends
 * to the X server, so the path from the server through the window to the row model and the edit
 * handler runs as one. The events arrive in their own time, so the test waits with Until for the
 * visible result of a click before it sends the next. The handler only records what it is given.
 */
#include "tests/support/LGtkWindowFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "mac/windows/LMacWindow.h"
#include "mac/controls/LTreeView.h"
#include "tests/support/PrivateXServer.h"

// A tree view in a window on the GTK backend, clicked and typed into
// through the X server of the process's own.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kTree = 70;
constexpr int kCheckChange = 701;

class Renames : public LTreeViewLabelEditHandler {
public:
    void EvTVLabelEditFinish(int, PTreeNode* item, const char* text) override
    {
        items.push_back(item);
        texts.push_back(text);
    }
    std::vector<PTreeNode*> items;
    std::vector<std::string> texts;
};

class LTreeViewGtkGuiTest : public LGtkScaleOneFixture {};

} // namespace

TEST_F(LTreeViewGtkGuiTest, RealClicksTickBoxesAndTypedTextRenamesAnItem)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 100));
    window.InitCommon(kLCocoaDialogCenterNone, true);
    LTreeFlags flags;
    flags.nFlags = kLTreeFlagCheckBoxes | kLTreeFlagEditLabels;
    window.AddTreeView(kTree, flags);
    window.TVInit(kTree);
    window.MoveControlPixels(kTree, 10, 10, 300, 200);
    Renames renames;
    renames.TVLabelEditInit(window, kTree);
    auto* view = window.ScrollableControlGetImplById<LCocoaTreeViewImpl>(kTree);
    ASSERT_NE(view, nullptr);
    view->GetManager()->SetCheckStateChangeCommand(kCheckChange);
    PTreeNode* violin = window.TVAddItemLast(kTree, "Violin", -1, 0, nullptr);
    PTreeNode* viola = window.TVAddItemLast(kTree, "Viola", -1, 0, nullptr);
    window.ShowWindow(true);
    PWindow* platform = window.GetCocoaWindow();
    // A click needs a mapped window that has drawn at least once, and typed keys need the focus,
    // so both are waited for before xdotool is given the window id.
    ASSERT_TRUE(Until([&] { return Mapped(platform) && PGtkTestGetDrawCount(platform) > 0; }));
    ASSERT_TRUE(GiveFocus(platform));
    const std::string id = std::to_string(PGtkTestGetXWindow(platform));
    // Drops what the set-up may have sent, as the list is compared whole below.
    window.commands.clear();

    // The box of the first row, in front of its label.
    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " 18 19 click 1"), 0);
    ASSERT_TRUE(Until([&] { return LCocoaTreeViewManager::TreeRowOf(violin)->GetCheckboxState(); }));
    EXPECT_EQ(window.commands, std::vector<int>{kCheckChange});
    // Ticking does not select, so the wait for viola below can only be met by the next click.
    EXPECT_EQ(window.TVGetSel(kTree), nullptr);

    // The second row's label: selected by one click, edited by the next.
    ASSERT_EQ(Xdotool("mousemove --sync --window " + id + " 150 38 click 1"), 0);
    ASSERT_TRUE(Until([&] { return window.TVGetSel(kTree) == viola; }));
    // The pause is longer than GTK's default double-click time of 400 ms, so this is a second
    // single click.
    ASSERT_EQ(Xdotool("sleep 0.6 click 1"), 0);
    ASSERT_TRUE(Until([&] {
        LCocoaTreeViewLabelField* field = view->GetManager()->GetLabelField();
        return field && field->IsBeingEdited();
    }));
    ASSERT_EQ(Xdotool("type --delay 20 Cello"), 0);
    ASSERT_EQ(Xdotool("key Return"), 0);
    ASSERT_TRUE(Until([&] { return !renames.texts.empty(); }));
    EXPECT_EQ(renames.texts, std::vector<std::string>{"Cello"});
    EXPECT_EQ(renames.items, std::vector<PTreeNode*>{viola});
    window.DestroyCommon();
}
