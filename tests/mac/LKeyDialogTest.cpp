#include "tests/support/LMacWindowFixture.h"

#include <algorithm>

#include "mac/dialogs/LKeyDialog.h"
#include "mac/dialogs/LResizableDialog.h"
#include "platform/windows/PKeyboard.h"

namespace {

struct KeyStroke {
    unsigned code;
    uint64_t flags;
    const char* characters;
};
const KeyStroke kCommandW{13, PEventModifierFlagCommand, "w"};
const KeyStroke kEscape{53, 0, "\x1b"};
const KeyStroke kReturn{36, 0, "\r"};

// A key pressed on the window, as the toolkit delivers it; true when taken.
bool Press(LMacWindow& window, const KeyStroke& key)
{
    PRef<PKeyEvent> event = PRef<PKeyEvent>::Adopt(new PKeyEvent(
        PEventType::KeyDown, window.GetCocoaWindow(), key.code, key.flags, key.characters, key.characters, false));
    return window.GetCocoaWindow()->KeyDown(event.Get());
}

bool HandlerOf(PView* root, LKeyHandler* handler)
{
    auto* view = dynamic_cast<LCocoaViewBase*>(root);
    return view && view->GetKeyHandler() == handler;
}

// Writes down the commands that reach the dialog, 'wrdy' left out.
template <class Base>
class Recording : public Base {
public:
    void Command(int id, int extra) override
    {
        if (id != kCmWindowReady)
            commands.push_back(id);
        Base::Command(id, extra);
    }
    bool CmCancel() override { return allowCancel; }
    std::vector<int> commands;
    bool allowCancel = true;
};

// Presses its keys once its modal run is under way, then confirms when
// none of them closed it.
class KeyedModal : public Recording<LMacKeyDialog<LDialog>> {
public:
    void EvWindowReady() override
    {
        attached = HandlerOf(GetRootView(), this);
        for (const KeyStroke& key : keys)
            taken.push_back(Press(*this, key));
        if (IsWindowValid())
            SendCommand(kCmOk);
    }
    std::vector<KeyStroke> keys;
    std::vector<bool> taken;
    bool attached = false;
};

class Modeless : public Recording<LModelessKeyDialog> {
public:
    void InitDialog() override { ++inits; }
    int inits = 0;
};

class PressTask : public PRunLoopTask {
public:
    PressTask(LMacWindow& window, KeyStroke key) : window(window), key(key) {}
    void Run() override { taken = Press(window, key); }
    LMacWindow& window;
    KeyStroke key;
    bool taken = false;
};

class LKeyDialogTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        PRef<PKeyboardLayout> layout =
            PRef<PKeyboardLayout>::Adopt(PKeyboardLayout::CreateFromNames("evdev", "pc105", "us", "", ""));
        ASSERT_TRUE(layout);
        PKeyboardSetCurrentLayout(layout.Get());
        PKeyboardSetCurrentModifierFlags(0);
    }
};

} // namespace

TEST_F(LKeyDialogTest, AModalKeyDialogTakesTheBuiltInShortcutsAsItsCommands)
{
    const struct {
        const char* name;
        std::vector<KeyStroke> keys;
        bool allowCancel;
        std::vector<bool> taken;
        std::vector<int> commands;
        bool result;
    } cases[] = {
        {"Command-W cancels", {kCommandW}, true, {true}, {kCmCancel}, false},
        // A modal dialog is at the modal-panel level, where Escape cancels.
        {"Escape cancels", {kEscape}, true, {true}, {kCmCancel}, false},
        // Return is no shortcut: it goes on to the window, which confirms
        // only through its default button.
        {"Return is passed on", {kReturn}, true, {false}, {kCmOk}, true},
        {"a refused cancel keeps it open", {kCommandW, kEscape}, false, {true, true},
         {kCmCancel, kCmCancel, kCmOk}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedModal dialog;
        dialog.keys = c.keys;
        dialog.allowCancel = c.allowCancel;
        EXPECT_EQ(dialog.OpenBlankNonResizable(nullptr, 150, 100), c.result);
        EXPECT_TRUE(dialog.attached);
        EXPECT_EQ(dialog.taken, c.taken);
        EXPECT_EQ(dialog.commands, c.commands);
        EXPECT_EQ(dialog.GetRootView(), nullptr);
        // The window is gone, and the handler holds no view of it.
        EXPECT_EQ(dialog.GetKeyHandlerView(), nullptr);
    }
}

TEST_F(LKeyDialogTest, AResizableDialogIsAKeyDialog)
{
    class Dialog : public Recording<LResizableDialog> {
    public:
        void EvWindowReady() override
        {
            attached = HandlerOf(GetRootView(), this);
            Press(*this, kCommandW);
        }
        bool attached = false;
    } dialog;
    EXPECT_FALSE(dialog.Open(nullptr, "Keys", 40, 20, 30, 10, 0, 0));
    EXPECT_TRUE(dialog.attached);
    EXPECT_EQ(dialog.commands, (std::vector<int>{kCmCancel}));
    EXPECT_EQ(dialog.GetKeyHandlerView(), nullptr);
}

TEST_F(LKeyDialogTest, TheOpenersOfAModelessKeyDialogOpenOneWindow)
{
    const struct {
        const char* name;
        void (*open)(Modeless&);
        int w, h;
    } cases[] = {
        {"Open", [](Modeless& d) { d.Open(nullptr, "Palette"); }, 200, 200},
        {"OpenBlank", [](Modeless& d) { d.OpenBlank(nullptr, 320, 180); }, 320, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Modeless dialog;
        c.open(dialog);
        PWindow* window = dialog.GetCocoaWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_NE(dynamic_cast<LCocoaPanelImpl*>(window), nullptr);
        EXPECT_EQ(window->GetStyleMask(), unsigned(PWindowStyleTitled | PWindowStyleClosable | PWindowStyleResizable));
        int w = 0, h = 0;
        dialog.GetClientSize(w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_TRUE(HandlerOf(dialog.GetRootView(), &dialog));
        EXPECT_TRUE(dialog.IsWindowValid()); // no modal run: open after the opener

        // Either opener on the open dialog leaves it as it is.
        dialog.Open(nullptr, "Palette");
        dialog.OpenBlank(nullptr, 50, 50);
        EXPECT_EQ(dialog.GetCocoaWindow(), window);
        EXPECT_EQ(dialog.inits, 1);
        dialog.GetClientSize(w, h);
        EXPECT_EQ(w, c.w);

        // Command-W is a shortcut of the panel.
        Drain();
        EXPECT_TRUE(Press(dialog, kCommandW));
        EXPECT_FALSE(dialog.IsWindowValid());
        EXPECT_EQ(dialog.commands, (std::vector<int>{kCmCancel}));

        // Escape is no shortcut of a floating panel, but the panel's
        // cancel action closes it, as for every floating run.
        c.open(dialog);
        dialog.commands.clear();
        Drain();
        Press(dialog, kEscape);
        EXPECT_FALSE(dialog.IsWindowValid());
        EXPECT_EQ(dialog.commands, (std::vector<int>{kCmCancel}));

        // Closed, it opens again, with the handler on the new window.
        c.open(dialog);
        EXPECT_EQ(dialog.inits, 3);
        EXPECT_TRUE(HandlerOf(dialog.GetRootView(), &dialog));
        EXPECT_EQ(dialog.GetKeyHandlerView(), dialog.GetRootView());
    }
}

TEST_F(LKeyDialogTest, DeletingAnOpenKeyDialogDetachesTheHandlerBeforeTheWindowGoes)
{
    struct Seen {
        PView* root = nullptr;
        int destroyed = 0;
        bool handlerAtDestroy = true;
        static void Destroyed(void* context, const char*, PObject*)
        {
            auto* seen = static_cast<Seen*>(context);
            ++seen->destroyed;
            seen->handlerAtDestroy = static_cast<LCocoaViewBase*>(seen->root)->GetKeyHandler() != nullptr;
        }
    } seen;
    auto* dialog = new Modeless;
    dialog->Open(nullptr, "Palette");
    seen.root = dialog->GetRootView();
    ASSERT_TRUE(HandlerOf(seen.root, dialog));
    seen.root->Retain();
    const uint64_t token = PNotificationCenter::GetDefault().AddObserver(kLMacWindowDestroyNotification, seen.root,
                                                                         &Seen::Destroyed, &seen);
    delete dialog;
    PNotificationCenter::GetDefault().RemoveObserver(token);
    EXPECT_EQ(seen.destroyed, 1); // the open window was closed by the deletion
    EXPECT_FALSE(seen.handlerAtDestroy);
    EXPECT_EQ(static_cast<LCocoaViewBase*>(seen.root)->GetKeyHandler(), nullptr);
    seen.root->Release();
}

TEST_F(LKeyDialogTest, ProcessKeysLoopWaitsUntilAKeyClosesTheWindow)
{
    Modeless dialog;
    dialog.ProcessKeysLoop(); // never opened: nothing to wait for
    dialog.Open(nullptr, "Palette");
    Drain();
    PRef<PressTask> press = PRef<PressTask>::Adopt(new PressTask(dialog, kCommandW));
    ASSERT_TRUE(Loop()->Post(press.Get(), PRunLoopPostDelayed));
    dialog.ProcessKeysLoop();
    EXPECT_TRUE(press->taken);
    EXPECT_FALSE(dialog.IsWindowValid());
    EXPECT_EQ(dialog.commands, (std::vector<int>{kCmCancel}));
    Drain(); // a press left over by a wait that ended early goes with the dialog
}
