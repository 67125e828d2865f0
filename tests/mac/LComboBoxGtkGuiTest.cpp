#include "tests/support/LGtkWindowFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "mac/controls/LComboBox.h"
#include "mac/controls/LComboBoxList.h"
#include "mac/windows/LMacWindow.h"
#include "tests/support/PrivateXServer.h"

// A combo box in a window on the GTK backend: its list opens as a window of
// its own, takes real clicks and goes at a click elsewhere.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

class LComboBoxGtkGuiTest : public LGtkScaleOneFixture {};

} // namespace

TEST_F(LComboBoxGtkGuiTest, TheListOpensAtARealClickAndARowClickedInItIsPicked)
{
    LRecordingWindow window;
    window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
    window.GetCocoaWindow()->SetFrameOrigin(PPointMake(100, 400));
    window.InitCommon(kLCocoaDialogCenterNone, true);
    window.AddComboBox(30, 20, 20, 200);
    const char* texts[] = {"Allegro", "Andante", "Largo", nullptr};
    window.CBFill(30, texts);
    window.HandleCBSelChange(30, 900);
    window.ShowWindow(true);
    PWindow* platform = window.GetCocoaWindow();
    ASSERT_TRUE(GiveFocus(platform));
    LCocoaComboBoxImpl* box = window.GetComboBoxImpl(30);

    // The arrow at the box's right end.
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " 212 32 click 1"), 0);
    ASSERT_TRUE(Until([&] { return box->IsListOpen() && Mapped(box->GetListWindow()); }));
    LCocoaComboBoxListWindow* list = box->GetListWindow();
    const int rowY = int(1 + 1.5 * list->GetListView()->GetRowHeight());
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(list) + " 30 " + std::to_string(rowY) + " click 1"), 0);
    ASSERT_TRUE(Until([&] { return !box->IsListOpen(); }));
    char text[260];
    window.CBGetText(30, text);
    EXPECT_STREQ(text, "Andante");
    EXPECT_EQ(window.CBGetCurSel(30), 1);
    std::vector<int> sent;
    for (int command : window.commands)
        if (command != kCmWindowReady)
            sent.push_back(command);
    EXPECT_EQ(sent, std::vector<int>{900});

    // A click elsewhere in the window closes the list without a pick.
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " 212 32 click 1"), 0);
    ASSERT_TRUE(Until([&] { return box->IsListOpen(); }));
    ASSERT_EQ(Xdotool("mousemove --sync --window " + XId(platform) + " 150 150 click 1"), 0);
    ASSERT_TRUE(Until([&] { return !box->IsListOpen(); }));
    window.CBGetText(30, text);
    EXPECT_STREQ(text, "Andante");
    window.DestroyCommon();
}
