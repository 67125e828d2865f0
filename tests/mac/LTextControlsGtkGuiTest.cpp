#include "tests/support/LGtkWindowFixture.h"

#include <cstdlib>
#include <string>

#include "mac/controls/LControls.h"
#include "mac/controls/LTextControls.h"
#include "tests/support/LKeyRecordingWindow.h"
#include "tests/support/PrivateXServer.h"

// Keys typed by the X server into a text input of a window on the GTK
// backend: the editor types them, the window's own key handling does not
// see them.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

class LTextControlsGtkGuiTest : public LGtkPrivateServerFixture {
protected:
    bool Focus(LKeyRecordingWindow& window)
    {
        window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
        window.InitKeyHandler(window);
        window.ShowWindow(true);
        return GiveFocus(window.GetCocoaWindow());
    }
    static int Type(const std::string& arguments) { return Xdotool(arguments); }
    static std::string Text(LMacWindow& window, int id)
    {
        char buffer[260];
        return window.GetText(id, buffer, sizeof buffer) ? buffer : "(none)";
    }
};

} // namespace

TEST_F(LTextControlsGtkGuiTest, TypedTextBackspaceAndTabReachTheFocusedInput)
{
    LKeyRecordingWindow window;
    ASSERT_TRUE(Focus(window));
    window.AddInput(10, LInputFlags{}, 10, 10, 200);
    window.AddInput(11, LInputFlags{}, 10, 40, 200);
    window.HandleCBEditTextFocusLost(10, 4242);
    window.SetFocus(10);

    ASSERT_EQ(Type("type --delay 20 'Lento x'"), 0);
    EXPECT_TRUE(Until([&] { return Text(window, 10) == "Lento x"; })) << Text(window, 10);
    ASSERT_EQ(Type("key BackSpace BackSpace"), 0);
    EXPECT_TRUE(Until([&] { return Text(window, 10) == "Lento"; })) << Text(window, 10);
    // The window's own key handling saw none of the text.
    EXPECT_EQ(window.Count("char L"), 0u);
    EXPECT_EQ(window.Count("char  "), 0u);

    window.commands.clear();
    ASSERT_EQ(Type("key Tab"), 0);
    EXPECT_TRUE(Until([&] { return window.GetInputTextView(11) != nullptr; }));
    EXPECT_EQ(window.commands, std::vector<int>{4242});
    ASSERT_EQ(Type("type 42"), 0);
    EXPECT_TRUE(Until([&] { return Text(window, 11) == "42"; })) << Text(window, 11);
    EXPECT_EQ(Text(window, 10), "Lento");
    window.DestroyCommon();
}
