#include "tests/support/LGtkWindowFixture.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "mac/dialogs/LDialog.h"
#include "mac/menus/LMainMenu.h"
#include "mac/dialogs/LModelessDialog.h"
#include "platform/menus/PMenu.h"
#include "tests/support/LKeyRecordingWindow.h"
#include "tests/support/PrivateXServer.h"

// Dialogs on the GTK backend driven through the X server: keys typed and
// the focus moved with xdotool, on a server of the process's own, so that
// no other test's windows take the keys or the focus.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;

class RecordingDialog : public LDialog {
public:
    void Command(int id, int extra) override
    {
        commands.push_back(id);
        LDialog::Command(id, extra);
    }
    void EvWindowReady() override { ready = true; }
    std::vector<int> commands;
    bool ready = false;
};

class RecordingModeless : public LModelessDialog {
public:
    void Command(int id, int extra) override
    {
        commands.push_back(id);
        LModelessDialog::Command(id, extra);
    }
    bool Has(int id) const { return std::find(commands.begin(), commands.end(), id) != commands.end(); }
    std::vector<int> commands;
};

class LDialogGtkGuiTest : public LGtkPrivateServerFixture {
protected:
    // The window system gives the window the keyboard focus (there is no
    // window manager to ask).
    static bool XFocus(const PWindow* window) { return Xdotool("windowfocus --sync " + XId(window)) == 0; }
    static bool XKey(const char* key) { return Xdotool(std::string("key ") + key) == 0; }
};

} // namespace

TEST_F(LDialogGtkGuiTest, EscapeTypedIntoAModalDialogCancelsItAndGivesTheParentBack)
{
    PRef<PMenu> menu = PRef<PMenu>::Adopt(new PMenu);
    menu->AddItem("File", 1);
    menu->AddItem("Edit", 2);
    LMainMenu mainMenu(menu.Get());
    LMainMenu::theMainMenu = &mainMenu;

    LKeyRecordingWindow parent;
    parent.CreateCocoaWindow(500, 400, kTitled, false, nullptr);
    parent.InitKeyHandler(parent);
    parent.InitCommon(kLCocoaDialogCenterScreen, true);
    PWindow* const parentWindow = parent.GetCocoaWindow();
    ASSERT_TRUE(Until([&] { return Mapped(parentWindow); }));

    RecordingDialog dialog;
    PRef<PWindow> dialogWindow;
    int level = 0;
    bool childOfParent = false, menuDisabled = false, focused = false, typedToParent = false;
    // While the run goes on: a key typed into the parent is dropped; the
    // dialog takes the focus and Escape.
    WhenReady steps([&] { return dialog.ready && Mapped(dialog.GetCocoaWindow()); },
                    [&] {
                        PWindow* window = dialog.GetCocoaWindow();
                        dialogWindow.Set(window);
                        level = window->GetLevel();
                        childOfParent = window->GetParentWindow() == parentWindow &&
                                        StateOf(window).transientFor == parentWindow;
                        menuDisabled = !menu->IsItemEnabled(0) && !menu->IsItemEnabled(1);
                        typedToParent = XFocus(parentWindow) && XKey("x");
                        focused = XFocus(window) && XKey("Escape");
                    });
    // A run that Escape did not end ends with OK after a while: the test
    // fails instead of hanging.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    WhenReady watchdog([&] { return std::chrono::steady_clock::now() > limit; },
                       [&] {
                           if (dialog.IsWindowValid())
                               dialog.Close(kCmOk);
                       });
    EXPECT_FALSE(dialog.OpenBlankNonResizable(parent.GetRootView(), 30.0f, 8.0f));
    ASSERT_TRUE(steps.Done());
    EXPECT_FALSE(watchdog.Done());
    EXPECT_TRUE(typedToParent);
    EXPECT_TRUE(focused);
    EXPECT_EQ(level, PWindowLevelModalPanel);
    EXPECT_TRUE(childOfParent);
    EXPECT_TRUE(menuDisabled);
    // Ended by the cancel command, its window gone with the run.
    EXPECT_NE(std::find(dialog.commands.begin(), dialog.commands.end(), kCmCancel), dialog.commands.end());
    EXPECT_EQ(dialog.GetRootView(), nullptr);
    EXPECT_TRUE(dialogWindow->IsClosed());
    EXPECT_TRUE(Until([&] { return !Mapped(dialogWindow.Get()); }));
    EXPECT_EQ(PApplication::Get().GetModalWindow(), nullptr);
    EXPECT_TRUE(menu->IsItemEnabled(0));
    EXPECT_TRUE(menu->IsItemEnabled(1));
    EXPECT_EQ(LMainMenu::uRefCount, 0u);
    EXPECT_TRUE(parentWindow->GetChildWindows().empty());
    EXPECT_TRUE(parent.keys.empty()); // "x" never reached it

    // The parent takes the focus and keys again (without a window manager
    // nothing hands it the focus by itself).
    ASSERT_TRUE(XFocus(parentWindow));
    ASSERT_TRUE(Until([&] { return parentWindow->IsKeyWindow(); }));
    EXPECT_TRUE(parent.IsWindowEnabled());
    ASSERT_TRUE(XKey("y"));
    EXPECT_TRUE(Until([&] { return parent.Count("up 59") > 0; }));
    EXPECT_EQ(parent.Count("down 59"), 1u);
    EXPECT_EQ(parent.Count("char y"), 1u);
    parent.DestroyCommon();
}

TEST_F(LDialogGtkGuiTest, AnAutoClosingDialogClosesWhenTheFocusLeavesButNotForItsChildPanel)
{
    LRecordingWindow owner;
    owner.CreateCocoaWindow(600, 400, kTitled, false, nullptr);
    owner.InitCommon(kLCocoaDialogCenterScreen, true);
    PWindow* const ownerWindow = owner.GetCocoaWindow();
    ASSERT_TRUE(Until([&] { return Mapped(ownerWindow); }));

    RecordingModeless dialog;
    ASSERT_TRUE(dialog.OpenBlank(owner.GetRootView()));
    dialog.SizeDialogPixels(240, 120);
    dialog.SetAutoCloseOnFocusLost(true);
    PRef<PWindow> dialogWindow;
    dialogWindow.Set(dialog.GetCocoaWindow());
    ASSERT_TRUE(Until([&] { return Mapped(dialogWindow.Get()); }));
    ASSERT_TRUE(XFocus(dialogWindow.Get()));
    ASSERT_TRUE(Until([&] { return dialogWindow->IsKeyWindow(); }));

    // Its own child panel takes the focus, and gives it back: it stays.
    RecordingModeless panel;
    ASSERT_TRUE(panel.OpenBlank(dialog.GetRootView()));
    panel.SizeDialogPixels(120, 60);
    PRef<PWindow> panelWindow;
    panelWindow.Set(panel.GetCocoaWindow());
    ASSERT_TRUE(Until([&] { return Mapped(panelWindow.Get()); }));
    // What a wrong decision would send has its time after each change.
    const auto settle = [] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end)
            PRunLoopGetMain().RunOnce(10000);
    };
    ASSERT_TRUE(XFocus(panelWindow.Get()));
    ASSERT_TRUE(Until([&] { return panelWindow->IsKeyWindow(); }));
    settle();
    ASSERT_TRUE(dialog.IsWindowValid());
    ASSERT_TRUE(XFocus(dialogWindow.Get()));
    ASSERT_TRUE(Until([&] { return dialogWindow->IsKeyWindow(); }));
    settle();
    EXPECT_TRUE(dialog.IsWindowValid());
    EXPECT_FALSE(dialog.Has(kCmCancel));
    EXPECT_TRUE(Mapped(dialogWindow.Get()));
    EXPECT_TRUE(panel.IsWindowValid());

    // Another window of ours takes it: the dialog closes with 'not!', and
    // its panel with it.
    ASSERT_TRUE(XFocus(ownerWindow));
    EXPECT_TRUE(Until([&] { return !dialog.IsWindowValid(); }));
    EXPECT_TRUE(dialog.Has(kCmCancel));
    EXPECT_TRUE(dialogWindow->IsClosed());
    EXPECT_TRUE(Until([&] { return !Mapped(dialogWindow.Get()); }));
    EXPECT_FALSE(panel.IsWindowValid());
    EXPECT_TRUE(Until([&] { return !Mapped(panelWindow.Get()); }));
    EXPECT_TRUE(owner.IsWindowValid());
    owner.DestroyCommon();
}
