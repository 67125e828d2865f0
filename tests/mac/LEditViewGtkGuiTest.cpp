#include "tests/support/LGtkWindowFixture.h"

#include <string>

#include "mac/controls/LControls.h"
#include "mac/controls/LTextControls.h"
#include "tests/support/LKeyRecordingWindow.h"
#include "tests/support/PrivateXServer.h"

// Keys typed by the X server into a rich edit view of a window on the GTK
// backend: the view types them, line breaks included, and reports the
// change to the window.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

class LEditViewGtkGuiTest : public LGtkPrivateServerFixture {};

} // namespace

TEST_F(LEditViewGtkGuiTest, TypedTextAndReturnReachTheFocusedEditView)
{
    LKeyRecordingWindow window;
    window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
    window.InitKeyHandler(window);
    window.ShowWindow(true);
    ASSERT_TRUE(GiveFocus(window.GetCocoaWindow()));
    LEditFlags flags;
    flags.bVScroll = 1;
    window.AddEdit(30, flags, 10, 10, 250, 120);
    LCocoaEditViewImpl* edit = window.ScrollableControlGetImplById<LCocoaEditViewImpl>(30);
    ASSERT_NE(edit, nullptr);
    window.GetCocoaWindow()->MakeFirstResponder(edit);
    window.commands.clear();

    auto text = [&] {
        LStringLongTemplate<char> t;
        window.GetText(30, t);
        return std::string(t.GetString() ? t.GetString() : "");
    };
    ASSERT_EQ(Xdotool("type --delay 20 'Lento'"), 0);
    ASSERT_EQ(Xdotool("key Return"), 0);
    ASSERT_EQ(Xdotool("type --delay 20 'x y'"), 0);
    EXPECT_TRUE(Until([&] { return text() == "Lento\nx y"; })) << text();
    ASSERT_EQ(Xdotool("key BackSpace"), 0);
    EXPECT_TRUE(Until([&] { return text() == "Lento\nx "; })) << text();
    // Every change reached the window as the control's id; the window's
    // own key handling saw none of the text.
    EXPECT_FALSE(window.commands.empty());
    for (int command : window.commands)
        EXPECT_EQ(command, 30);
    EXPECT_EQ(window.Count("char L"), 0u);
    window.DestroyCommon();
}
