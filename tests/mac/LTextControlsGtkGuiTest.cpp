#include "tests/support/LGtkWindowFixture.h"

#include <cstdlib>
#include <string>

#include "mac/LControls.h"
#include "mac/LTextControls.h"
#include "tests/support/LKeyRecordingWindow.h"
#include "tests/support/PrivateXServer.h"

// Keys typed by the X server into a text input of a window on the GTK
// backend: the editor types them, the window's own key handling does not
// see them.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;

std::string gServerFailure;

class LTextControlsGtkGuiTest : public LGtkWindowFixture {
protected:
    static void SetUpTestSuite()
    {
        setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
        static PrivateXServer server;
        static bool started = server.Start({"-screen", "0", "1440x900x24"}, &gServerFailure);
        (void)started;
    }
    void SetUp() override
    {
        if (!gServerFailure.empty())
            GTEST_SKIP() << gServerFailure;
        LGtkWindowFixture::SetUp();
    }
    bool Focus(LKeyRecordingWindow& window)
    {
        window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
        window.InitKeyHandler(window);
        window.ShowWindow(true);
        PWindow* platform = window.GetCocoaWindow();
        if (!Until([&] { return Mapped(platform); }))
            return false;
        PGtkTestSync();
        const std::string id = std::to_string(PGtkTestGetXWindow(platform));
        if (std::system(("xdotool windowfocus --sync " + id + " >/dev/null 2>&1").c_str()) != 0)
            return false;
        return Until([&] { return platform->IsKeyWindow(); });
    }
    static int Type(const std::string& arguments)
    {
        PGtkTestSync();
        return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
    }
    static std::string Text(LMacWindow& window, int id)
    {
        char buffer[260];
        return window.GetText(id, buffer, sizeof buffer) ? buffer : "(none)";
    }
};

} // namespace

TEST_F(LTextControlsGtkGuiTest, TypedTextBackspaceAndTabReachTheFocusedInput)
{
    if (!HasProgram("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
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
