#include "tests/support/LKeyRecordingWindow.h"

#include <cstdio>

#include "mac/windows/LKeyHandler.h"
#include "mac/controls/LPaintControl.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PTextInputContext.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable | PWindowStyleMiniaturizable;

// Records repeats, input-method changes and help as well.
class KeyWindow : public LKeyRecordingWindow {
public:
    bool EvKeyRepeat(LKey key) override
    {
        keys.push_back("repeat " + Hex(key.GetValue()));
        return false;
    }
    void EvIMEChanged(const LKeyIMEEventData& data) override
    {
        std::string entry = "ime " + std::to_string(data.kind) + " '" + data.text + "'";
        if (data.kind == LKeyIMEEventData::kCompositionString)
            entry += " " + std::to_string(data.selectionStart) + "-" + std::to_string(data.selectionEnd);
        if (data.kind == LKeyIMEEventData::kClauses)
            entry += " " + std::to_string(data.clauses[0]) + "," + std::to_string(data.clauses[1]);
        keys.push_back(entry);
    }
    void CmHelp() override { keys.push_back("help"); }
};

// An input method for the tests: the dead acute composes with e, "k"
// starts a composition of "かな" that Return commits, "x" commits "ξ"
// directly and "q" commits bytes that are not UTF-8.
class TestInputMethod : public PTextInputContextPeer {
public:
    bool FilterKeyEvent(PTextInputContext* context, PEvent* event) override
    {
        switch (event->GetKeyCode()) {
        case 24: // the dead acute of "de"
            context->UserSetMarkedText("´", 1, 0);
            return true;
        case 14: // e
            if (!context->GetClient()->HasMarkedText())
                return false;
            context->UserInsertText("é");
            return true;
        case 40: // k
            context->UserSetMarkedText("かな", 0, 2);
            return true;
        case 36: // Return
            if (!context->GetClient()->HasMarkedText())
                return false;
            context->UserInsertText("仮名");
            return true;
        case 7: // x
            context->UserInsertText("ξ");
            return true;
        case 12: // q
            context->UserInsertText("\xC3(");
            return true;
        default:
            return false;
        }
    }
    void Reset(PTextInputContext* context) override { ++resets; }
    int resets = 0;
};

// An input method like the toolkit's own: a dead key waits without marked
// text and composes with the next key; letters commit themselves; losing
// the focus forgets a waiting dead key, as input-method daemons do.
class WaitingDeadKeyMethod : public PTextInputContextPeer {
public:
    bool FilterKeyEvent(PTextInputContext* context, PEvent* event) override
    {
        switch (event->GetKeyCode()) {
        case 24: // the dead acute of "de"
            waiting = true;
            return true;
        case 14: // e
            context->UserInsertText(waiting ? "é" : "e");
            waiting = false;
            return true;
        case 0: // a
            context->UserInsertText("a");
            return true;
        default:
            return false;
        }
    }
    void FocusChanged(PTextInputContext*, bool focused) override
    {
        if (!focused) {
            waiting = false;
            ++focusOuts;
        }
    }
    bool waiting = false;
    int focusOuts = 0;
};

// A paint control that takes every key it is given.
class KeyControl : public LPaintControl {
public:
    void Paint(LPaintContext&) override {}
    bool EvKeyDown(LKey key) override
    {
        keys.push_back("control down");
        return false;
    }
    bool EvChar(const char* text) override
    {
        keys.push_back(std::string("control char ") + text);
        return true;
    }
    std::vector<std::string> keys;
};

class LKeyHandlerTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        UseLayout("us");
        PKeyboardSetCurrentModifierFlags(0);
        LKeyHandler::KeyDown = LKey();
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterScreen, true);
        window.InitKeyHandler(window);
        Drain();
        window.commands.clear();
    }
    void TearDown() override
    {
        window.DestroyKeyHandler();
        window.DestroyCommon();
        PKeyboardSetCurrentModifierFlags(0);
        UseLayout("us");
        LMacWindowFixture::TearDown();
    }
    static void UseLayout(const char* name)
    {
        PRef<PKeyboardLayout> layout =
            PRef<PKeyboardLayout>::Adopt(PKeyboardLayout::CreateFromNames("evdev", "pc105", name, "", ""));
        ASSERT_TRUE(layout);
        PKeyboardSetCurrentLayout(layout.Get());
    }
    LCocoaViewBase* Root() const { return static_cast<LCocoaViewBase*>(window.GetRootView()); }
    // A key event through the platform window, as the toolkit delivers it.
    bool Press(unsigned keyCode, uint64_t flags, const char* characters = "", bool repeat = false)
    {
        PRef<PKeyEvent> event = PRef<PKeyEvent>::Adopt(new PKeyEvent(
            PEventType::KeyDown, window.GetCocoaWindow(), keyCode, flags, characters, characters, repeat));
        return window.GetCocoaWindow()->KeyDown(event.Get());
    }
    bool Release(unsigned keyCode, uint64_t flags)
    {
        PRef<PKeyEvent> event = PRef<PKeyEvent>::Adopt(
            new PKeyEvent(PEventType::KeyUp, window.GetCocoaWindow(), keyCode, flags, "", "", false));
        return window.GetCocoaWindow()->KeyUp(event.Get());
    }
    // A modifier change, through the platform window's key entry.
    bool Flags(uint64_t flags)
    {
        PRef<PKeyEvent> event = PRef<PKeyEvent>::Adopt(
            new PKeyEvent(PEventType::FlagsChanged, window.GetCocoaWindow(), 0, flags, "", "", false));
        return window.GetCocoaWindow()->KeyDown(event.Get());
    }
    bool Map(unsigned value, const LKeyToCommandMap* table = nullptr, unsigned long count = 0)
    {
        return LKeyHandler::MapKeyToCommand(window, LKey(value), table, count);
    }

    KeyWindow window;
};

using Log = std::vector<std::string>;

TEST_F(LKeyHandlerTest, KeysReachTheHandlerThenTheirCharacters)
{
    EXPECT_EQ(Root()->GetKeyHandler(), &window);
    EXPECT_EQ(window.GetKeyHandlerWindow(), &window);

    // Plain keys: key-down first, then the character.
    EXPECT_TRUE(Press(0, 0, "a"));
    EXPECT_TRUE(Press(18, PEventModifierFlagShift, "!"));
    // Command keys never become characters.
    EXPECT_FALSE(Press(1, PEventModifierFlagCommand | PEventModifierFlagShift, "s"));
    // A key with no character, and an auto-repeat.
    EXPECT_FALSE(Press(123, 0));
    EXPECT_TRUE(Press(0, 0, "a", true));
    EXPECT_EQ(window.keys, (Log{"down 41", "char a", "down 20031", "char !", "down 30053", "down 7B000000",
                                "repeat 41", "char a"}));
    EXPECT_EQ(LKeyHandler::KeyDown.GetValue(), 0x41u);

    // A handled key-down is the end of it.
    window.keys.clear();
    window.downResult = true;
    EXPECT_TRUE(Press(0, PEventModifierFlagCapsLock, "A"));
    EXPECT_EQ(window.keys, (Log{"down 41"}));
    EXPECT_TRUE(LKeyHandler::KeyDown.IsCapsLock());
}

TEST_F(LKeyHandlerTest, KeyUpLeavesTheModifiersOfTheLastKey)
{
    Press(1, PEventModifierFlagCommand, "s");
    EXPECT_EQ(LKeyHandler::KeyDown.GetValue(), 0x10053u);
    window.keys.clear();
    EXPECT_TRUE(Release(1, PEventModifierFlagCommand));
    // The handler gets the key without its modifier byte.
    EXPECT_EQ(window.keys, (Log{"up 53"}));
    EXPECT_EQ(LKeyHandler::KeyDown.GetValue(), 0x10000u);
}

TEST_F(LKeyHandlerTest, ModifiersAloneAreReportedAsKeyDownAndUp)
{
    EXPECT_FALSE(Flags(PEventModifierFlagCommand)); // the handler declines key-downs
    EXPECT_FALSE(Flags(PEventModifierFlagCommand | PEventModifierFlagShift));
    EXPECT_TRUE(Flags(PEventModifierFlagShift));
    EXPECT_TRUE(Flags(0));
    EXPECT_FALSE(Flags(PEventModifierFlagOption));
    EXPECT_FALSE(Flags(PEventModifierFlagOption | PEventModifierFlagControl));
    EXPECT_TRUE(Flags(PEventModifierFlagControl | PEventModifierFlagCapsLock));
    // Caps Lock alone changes no modifier.
    EXPECT_FALSE(Flags(PEventModifierFlagControl | PEventModifierFlagCapsLock));
    EXPECT_EQ(window.keys,
              (Log{"down 10000", "down 20000", "up 10000", "up 20000", "down 80000", "down 100000", "up 80000"}));
    EXPECT_EQ(LKeyHandler::KeyDown.GetValue(), 0x100000u);
    EXPECT_TRUE(LKeyHandler::KeyDown.IsCapsLock());
}

TEST_F(LKeyHandlerTest, IsKeyPressedReadsTheModifiersHeldNow)
{
    Press(0, 0, "a");
    EXPECT_TRUE(LKeyHandler::IsKeyPressed(LKey('A')));
    PKeyboardSetCurrentModifierFlags(PEventModifierFlagShift);
    EXPECT_TRUE(LKeyHandler::IsKeyPressed(LKey(kLKeyShift)));
    EXPECT_FALSE(LKeyHandler::IsKeyPressed(LKey(kLKeyCommand)));
    // The last key now carries Shift.
    EXPECT_FALSE(LKeyHandler::IsKeyPressed(LKey('A')));
    EXPECT_TRUE(LKeyHandler::IsKeyPressed(LKey(0x20041)));
    EXPECT_FALSE(LKeyHandler::IsKeyPressed(LKey(kLKeyShift | kLKeyCommand)));
    PKeyboardSetCurrentModifierFlags(PEventModifierFlagCapsLock);
    EXPECT_FALSE(LKeyHandler::IsKeyPressed(LKey(kLKeyShift)));
    EXPECT_TRUE(LKeyHandler::KeyDown.IsCapsLock());
}

TEST_F(LKeyHandlerTest, BuiltInShortcutsAndTheTableBeforeThem)
{
    const int kSave = 1001;
    const int kClose = 1002;
    const int kErase = 1003;
    const int kEraseToo = 1004;
    window.cancelResult = false; // 'not!' leaves the window open
    const LKeyToCommandMap table[] = {
        {LKey(0x10053), kSave},
        {LKey(0x10057), kClose}, // the table's Command-W wins
        {LKey(0x33010000), kErase},
    };
    EXPECT_TRUE(Map(0x10057, table, 3));
    EXPECT_TRUE(Map(0x10053, table, 3));
    EXPECT_TRUE(Map(0x10057));
    EXPECT_TRUE(Map(0x1002C));
    EXPECT_FALSE(Map(0x10048)); // no Hide on this desktop
    EXPECT_TRUE(Map(0x90048));
    EXPECT_TRUE(Map(0x1004D));
    EXPECT_TRUE(Map(0x9004D));
    EXPECT_TRUE(Map(0x10051));
    // Delete takes the table's Command+Delete, and so does the forward
    // delete (a PC keyboard's Delete key) unless the table has its own.
    EXPECT_TRUE(Map(0x33000000, table, 3));
    EXPECT_FALSE(Map(0x33000000));
    EXPECT_TRUE(Map(0x75000000, table, 3));
    EXPECT_FALSE(Map(0x75000000));
    const LKeyToCommandMap forward[] = {{LKey(0x33010000), kErase}, {LKey(0x75000000), kEraseToo}};
    EXPECT_TRUE(Map(0x75000000, forward, 2));
    EXPECT_FALSE(Map(0x75010000, table, 3)); // Command+forward delete is no Delete
    EXPECT_EQ(window.commands, (std::vector<int>{kClose, kSave, kCmCancel, LFourCharCode('p', 'r', 'e', 'f'),
                                                 LFourCharCode('h', 'i', 'd', 'o'),
                                                 LFourCharCode('m', 'i', 'n', 'i'), LFourCharCode('m', 'i', 'n', 'a'),
                                                 LFourCharCode('q', 'u', 'i', 't'), kErase, kErase, kEraseToo}));

    // Command+Delete takes the last Delete entry.
    window.commands.clear();
    const LKeyToCommandMap deletes[] = {{LKey(0x33000000), kErase}, {LKey(0x10053), kSave}, {LKey(0x33000000), kEraseToo}};
    EXPECT_TRUE(Map(0x33010000, deletes, 3));
    EXPECT_FALSE(Map(0x33010000));
    EXPECT_EQ(window.commands, (std::vector<int>{kEraseToo}));

    // Help; nothing for other keys.
    window.commands.clear();
    EXPECT_TRUE(Map(0x3002F));
    EXPECT_EQ(window.keys, (Log{"help"}));
    EXPECT_FALSE(Map(0x10041));
    EXPECT_FALSE(Map(0x41, nullptr, 5)); // a missing table has no entries
    EXPECT_TRUE(window.commands.empty());
}

TEST_F(LKeyHandlerTest, EscapeClosesOnlyAtTheModalPanelLevel)
{
    EXPECT_FALSE(Map(0x35000000));
    window.GetCocoaWindow()->SetLevel(PWindowLevelFloating);
    EXPECT_FALSE(Map(0x35000000));
    EXPECT_TRUE(window.commands.empty());
    window.GetCocoaWindow()->SetLevel(PWindowLevelModalPanel);
    EXPECT_TRUE(Map(0x35000000));
    EXPECT_EQ(window.commands, (std::vector<int>{kCmCancel}));
}

TEST_F(LKeyHandlerTest, ADetachedHandlerGetsNoKeys)
{
    window.DestroyKeyHandler();
    EXPECT_EQ(Root()->GetKeyHandler(), nullptr);
    EXPECT_EQ(window.GetKeyHandlerView(), nullptr);
    EXPECT_FALSE(Root()->HandleKeyDown(nullptr));
    window.DestroyKeyHandler(); // twice is harmless
    window.InitKeyHandler(window);
    // A disabled root view takes no keys.
    Root()->SetEnabled(false);
    EXPECT_FALSE(Press(0, 0, "a"));
    Root()->SetEnabled(true);
    EXPECT_TRUE(Press(0, 0, "a"));
    EXPECT_EQ(window.keys, (Log{"down 41", "char a"}));
}

TEST_F(LKeyHandlerTest, InputMethodCompositionsGoToTheHandler)
{
    window.imeFocus = true;
    PTextInputContext* context = Root()->GetInputContext();
    ASSERT_NE(context, nullptr);
    auto* method = new TestInputMethod;
    context->SetPeer(method);
    EXPECT_EQ(PTextInputContext::GetCurrent(), nullptr);

    // A dead key composes; the next key commits the result.
    EXPECT_TRUE(Press(24, 0, "´"));
    EXPECT_TRUE(Root()->HasMarkedText());
    EXPECT_EQ(PTextInputContext::GetCurrent(), context);
    EXPECT_TRUE(Press(14, 0, "e"));
    EXPECT_FALSE(Root()->HasMarkedText());
    // The context current when the key came stays current.
    EXPECT_EQ(PTextInputContext::GetCurrent(), context);
    EXPECT_EQ(window.keys, (Log{"ime 0 ''", "ime 1 '´' 0-0", "ime 3 '' 0,2", "ime 2 'é'", "ime 2 ''"}));

    // A composition with a selection, committed by Return, which is consumed.
    window.keys.clear();
    EXPECT_TRUE(Press(40, 0, "k"));
    EXPECT_TRUE(Press(36, 0, "\r"));
    EXPECT_EQ(window.keys, (Log{"ime 0 ''", "ime 1 'かな' 0-6", "ime 3 '' 0,6", "ime 2 '仮名'", "ime 2 ''"}));

    // Keys the input method passes on take the ordinary road.
    window.keys.clear();
    EXPECT_TRUE(Press(0, 0, "a"));
    EXPECT_EQ(window.keys, (Log{"down 41", "char a"}));
    EXPECT_EQ(method->resets, 0);
}

TEST_F(LKeyHandlerTest, ADeadKeyWaitingWithoutMarkedTextComposesWithTheNextKey)
{
    window.imeFocus = true;
    auto* method = new WaitingDeadKeyMethod;
    Root()->GetInputContext()->SetPeer(method);
    EXPECT_TRUE(Press(24, 0, "´"));
    EXPECT_TRUE(Press(14, 0, "e"));
    EXPECT_EQ(window.keys, (Log{"char é"}));
    // The context stays current between keys: the waiting key survives.
    EXPECT_EQ(method->focusOuts, 0);
    EXPECT_EQ(PTextInputContext::GetCurrent(), Root()->GetInputContext());
}

TEST_F(LKeyHandlerTest, AFocusedPaintControlsKeysReachTheInputMethodWhileTheWindowTypesText)
{
    PView* view = window.AddViewSurface(10, LPaintControlFlags{});
    ASSERT_NE(view, nullptr);
    KeyControl control;
    control.Init(window, 10);
    ASSERT_TRUE(window.GetCocoaWindow()->MakeFirstResponder(view));
    auto* method = new WaitingDeadKeyMethod;
    Root()->GetInputContext()->SetPeer(method);

    // Typing text: the input method first, its text to the window's handler.
    window.imeFocus = true;
    EXPECT_TRUE(Press(0, 0, "a"));
    EXPECT_TRUE(Press(24, 0, "´"));
    EXPECT_TRUE(Press(14, 0, "e"));
    EXPECT_EQ(window.keys, (Log{"char a", "char é"}));
    // A key the input method leaves goes to the control as before.
    EXPECT_FALSE(Press(123, 0, ""));
    EXPECT_EQ(control.keys, (Log{"control down"}));
    // Not typing text: the control alone, the input method never asked.
    window.imeFocus = false;
    window.keys.clear();
    control.keys.clear();
    EXPECT_TRUE(Press(24, 0, "="));
    EXPECT_TRUE(Press(14, 0, "e"));
    EXPECT_FALSE(method->waiting);
    EXPECT_TRUE(window.keys.empty());
    EXPECT_EQ(control.keys, (Log{"control down", "control char =", "control down", "control char e"}));
    window.DestroyCommon();
}

TEST_F(LKeyHandlerTest, CommittedTextReachesEvCharOnceAndIllFormedTextNever)
{
    window.imeFocus = true;
    Root()->GetInputContext()->SetPeer(new TestInputMethod);
    // Committed outside a composition: the text, not the key's own character.
    EXPECT_TRUE(Press(7, 0, "x"));
    EXPECT_EQ(window.keys, (Log{"char ξ"}));
    window.keys.clear();
    EXPECT_TRUE(Press(12, 0, "q"));
    EXPECT_TRUE(window.keys.empty());
    // Text committed between keys goes straight to EvChar; bad text does not.
    Root()->GetInputContext()->UserInsertText("ok");
    Root()->GetInputContext()->UserInsertText("\xF0\x9F\x98");
    Root()->GetInputContext()->UserInsertText("\xC0\xAF");
    Root()->InsertText("\xED\xA0\x80"); // an encoded surrogate
    Root()->SetMarkedText("\xFF", 0, 0);
    EXPECT_EQ(window.keys, (Log{"char ok"}));
    EXPECT_FALSE(Root()->HasMarkedText());
}

TEST_F(LKeyHandlerTest, WithoutInputMethodFocusTheContextIsNotAsked)
{
    auto* method = new TestInputMethod;
    Root()->GetInputContext()->SetPeer(method);
    EXPECT_TRUE(Press(7, 0, "x"));
    EXPECT_EQ(window.keys, (Log{"down 58", "char x"}));
    EXPECT_EQ(PTextInputContext::GetCurrent(), nullptr);
}

TEST_F(LKeyHandlerTest, CandidatePositionIsInScreenPoints)
{
    window.EvIMECompositionWindowMoved(LPointTemplate<int>{10, 20}, Root());
    const PRect screen = window.GetCocoaWindow()->ConvertRectToScreen(PRectMake(10, 20, 1, 1));
    EXPECT_EQ(window.GetIMEPosition().x, int(screen.origin.x));
    EXPECT_EQ(window.GetIMEPosition().y, int(screen.origin.y));
    EXPECT_NE(window.GetIMEPosition().x, 10);
    // The input method reads it through the view's context.
    const PRect candidates = Root()->GetInputContext()->GetClient()->FirstRectForCharacterRange();
    EXPECT_EQ(candidates.origin.x, window.GetIMEPosition().x);
    EXPECT_EQ(candidates.origin.y, window.GetIMEPosition().y);
    EXPECT_EQ(candidates.size.width, 200);
    EXPECT_EQ(candidates.size.height, 200);
    PRef<PView> loose = PRef<PView>::Adopt(new PView);
    window.EvIMECompositionWindowMoved(LPointTemplate<int>{10, 20}, loose.Get());
    EXPECT_EQ(window.GetIMEPosition().x, 0);
    EXPECT_EQ(window.GetIMEPosition().y, 0);
}

} // namespace
