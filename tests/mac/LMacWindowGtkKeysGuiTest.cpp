#include "tests/support/LGtkWindowFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mac/windows/LKeyHandler.h"
#include "platform/windows/PKeyboard.h"
#include "tests/support/LKeyRecordingWindow.h"
#include "tests/support/PrivateXServer.h"

// Keys typed into window objects on the GTK backend, on an X server of
// the process's own: typing and changing the layout touch no other test.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;

// Keeps what input methods commit.
class KeyWindow : public LKeyRecordingWindow {
public:
    void EvIMEChanged(const LKeyIMEEventData& data) override
    {
        keys.push_back("ime " + std::to_string(data.kind));
        if (data.kind == LKeyIMEEventData::kResultOrEnd && data.committed)
            committed.push_back(data.text);
    }

    std::vector<std::string> committed;
};

class LMacWindowGtkKeysGuiTest : public LGtkPrivateServerFixture {
protected:
    // A shown window that has the keyboard focus and takes keys.
    bool Focus(KeyWindow& window)
    {
        window.CreateCocoaWindow(300, 200, kTitled, false, nullptr);
        window.InitKeyHandler(window);
        window.ShowWindow(true);
        return GiveFocus(window.GetCocoaWindow());
    }
    static int Type(const std::string& arguments) { return Xdotool(arguments); }
};

struct LayoutCount {
    int changes = 0;
    static void Changed(void* context) { ++static_cast<LayoutCount*>(context)->changes; }
};

} // namespace

TEST_F(LMacWindowGtkKeysGuiTest, ControlShiftSArrivesAsCommandShiftS)
{
    KeyWindow window;
    ASSERT_TRUE(Focus(window));
    ASSERT_EQ(Type("key ctrl+shift+s"), 0);
    EXPECT_TRUE(Until([&] { return window.Count("up 53") > 0; }));
    // Ctrl is Command; letters come in upper case.
    EXPECT_EQ(window.Count("down 30053"), 1u);
    EXPECT_EQ(window.Count("char S"), 0u); // a Command key types nothing
    // The modifiers reached the handler on their own first.
    ASSERT_GE(window.keys.size(), 3u);
    EXPECT_EQ(window.keys[0], "down 10000");
    EXPECT_EQ(window.keys[1], "down 20000");
    EXPECT_TRUE(Until([&] { return PKeyboardGetCurrentModifierFlags() == 0; }));
    window.DestroyCommon();
}

TEST_F(LMacWindowGtkKeysGuiTest, ALayoutChangeOfTheServerIsTold)
{
    if (!HasProgram("setxkbmap"))
        GTEST_SKIP() << "setxkbmap is not installed";
    ASSERT_EQ(std::system("setxkbmap us >/dev/null 2>&1"), 0);
    ASSERT_TRUE(Until([] {
        PKeyboardLayout* layout = PKeyboardGetCurrentLayout();
        return layout && std::strcmp(layout->GetLayoutName(), "us") == 0;
    }));
    LayoutCount count;
    const uint64_t id = PKeyboardAddLayoutObserver(LayoutCount::Changed, &count);
    ASSERT_EQ(std::system("setxkbmap de >/dev/null 2>&1"), 0);
    EXPECT_TRUE(Until([] {
        PKeyboardLayout* layout = PKeyboardGetCurrentLayout();
        return layout && std::strcmp(layout->GetLayoutName(), "de") == 0;
    }));
    EXPECT_GE(count.changes, 1);
    // The German layout's own keys: Z and Y trade places.
    unsigned keyCode = PKeyCodeNone;
    ASSERT_TRUE(PKeyboardGetCurrentLayout()->KeyCodeForCharacter(U'z', keyCode));
    EXPECT_EQ(keyCode, 16u); // the key of Y on a US keyboard
    PKeyboardRemoveLayoutObserver(id);
    std::system("setxkbmap us >/dev/null 2>&1");
}

TEST_F(LMacWindowGtkKeysGuiTest, TextTypedThroughTheInputMethodReachesEvCharOnce)
{
    KeyWindow window;
    window.imeFocus = true;
    ASSERT_TRUE(Focus(window));
    ASSERT_EQ(Type("key a"), 0);
    EXPECT_TRUE(Until([&] { return window.Count("up 41") > 0; }));
    EXPECT_EQ(window.Count("char a"), 1u);
    EXPECT_EQ(window.Count("down 41"), 0u); // the input method took the key

    // Without the input method the key itself gives the character, once.
    window.imeFocus = false;
    window.keys.clear();
    ASSERT_EQ(Type("key b"), 0);
    EXPECT_TRUE(Until([&] { return window.Count("up 42") > 0; }));
    EXPECT_EQ(window.Count("down 42"), 1u);
    EXPECT_EQ(window.Count("char b"), 1u);
    window.DestroyCommon();
}

TEST_F(LMacWindowGtkKeysGuiTest, AnInputMethodCompositionIsMarkedTextUntilItCommits)
{
    KeyWindow window;
    window.imeFocus = true;
    ASSERT_TRUE(Focus(window));
    // GTK's own input method composes a character from its code point.
    ASSERT_EQ(Type("key ctrl+shift+u"), 0);
    ASSERT_TRUE(Until([&] { return window.Count("ime 0") > 0; }));
    ASSERT_EQ(Type("key e 9 space"), 0);
    EXPECT_TRUE(Until([&] { return !window.committed.empty() && window.Count("up 20") > 0; }));
    // Started once, the composition shown, its result committed once in
    // its place; nothing typed as characters of its own.
    EXPECT_EQ(window.Count("ime 0"), 1u);
    EXPECT_GE(window.Count("ime 1"), 1u);
    EXPECT_EQ(window.Count("char e"), 0u);
    EXPECT_EQ(window.Count("char 9"), 0u);
    EXPECT_EQ(window.Count("char \xc3\xa9"), 0u);
    EXPECT_EQ(window.committed, std::vector<std::string>{"\xc3\xa9"});
    window.DestroyCommon();
}

// A key the window declines goes nowhere else and never comes back: one
// key-down for each press, whatever the key and its modifiers.
TEST_F(LMacWindowGtkKeysGuiTest, ADeclinedKeyIsDeliveredOnce)
{
    KeyWindow window;
    ASSERT_TRUE(Focus(window));
    window.downResult = false;
    window.charResult = false;
    const struct {
        const char* keys;
        const char* down;
    } cases[] = {
        {"x", "down 58"},         {"F5", "down 60000000"},        {"ctrl+F5", "down 60010000"},
        {"alt+x", "down 80058"},  {"shift+Tab", "down 30020000"}, {"Escape", "down 35000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        window.keys.clear();
        ASSERT_EQ(Type(std::string("key ") + c.keys), 0);
        EXPECT_TRUE(Until([&] { return PKeyboardGetCurrentModifierFlags() == 0 && !window.keys.empty(); }));
        for (int i = 0; i < 20; ++i)
            PRunLoopGetMain().RunOnce(10000);
        std::string all;
        for (const std::string& k : window.keys)
            all += k + "; ";
        EXPECT_EQ(window.Count(c.down), 1u) << all;
    }
    window.DestroyCommon();
}
