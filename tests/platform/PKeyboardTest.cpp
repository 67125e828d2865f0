/*
 * Checks the keyboard layer in both directions: key codes against toolkit keycodes, key codes with
 * modifier flags against characters, and raw toolkit key events against the fields of a key event.
 * The layouts are built from XKB names or from keymap text, so the expected characters rest on the
 * XKB data installed on the machine. The current layout and its observers belong to the process
 * and not to a test, which is why the tests share a fixture that clears the layout afterwards. The
 * event tests pass their layout directly and do not depend on the current one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/PKeyboard.h"
#include "platform/windows/PRunLoop.h"

namespace {

PRef<PKeyboardLayout> Layout(const char* name, const char* variant = "")
{
    // Adopt takes over the reference that the Create call hands out, so the caller releases
    // nothing. Names that cannot be compiled give null and so an empty reference, which the tests
    // check before they use the layout.
    return PRef<PKeyboardLayout>::Adopt(PKeyboardLayout::CreateFromNames("evdev", "pc105", name, variant, ""));
}

// Restores the process's layout after each test.
class PKeyboardTest : public testing::Test {
protected:
    void TearDown() override { PKeyboardSetCurrentLayout(nullptr); }
};

TEST_F(PKeyboardTest, TableMapsPositionsBothWaysAndRefusesCodesOutsideIt)
{
    struct Case {
        unsigned keyCode;
        unsigned evdev;
    };
    // Letters by position, Return, the arrows, F-keys, and the modifier keys
    // with Ctrl as Command, Alt as Option and Super as Control.
    const Case cases[] = {{0, 30},   {1, 31},   {6, 44},   {16, 21},  {36, 28},  {48, 15},  {49, 57},
                          {51, 14},  {53, 1},   {117, 111}, {123, 105}, {124, 106}, {125, 108}, {126, 103},
                          {122, 59}, {120, 60}, {99, 61},  {111, 88}, {105, 183}, {90, 190}, {55, 29},
                          {54, 97},  {58, 56},  {61, 100}, {59, 125}, {62, 126}, {56, 42},  {57, 58}};
    // Toolkit keycodes are evdev codes plus 8, as in X. Key code 0 has evdev code 30, so it must
    // give 38, and 38 must give 0 again.
    for (const auto& c : cases) {
        EXPECT_EQ(PKeyCodeToToolkitKeycode(c.keyCode), c.evdev + 8) << c.keyCode;
        EXPECT_EQ(PKeyCodeFromToolkitKeycode(c.evdev + 8), c.keyCode) << c.keyCode;
    }
    // Every key of the table comes back to its own code.
    for (unsigned vk = 0; vk < PKeyCodeCount; ++vk) {
        // A keycode of 0 means that the table has no key for this code, so those are passed over.
        // For the rest the round trip also shows that no two key codes share one keycode, since
        // the way back could give just one of them.
        if (unsigned keycode = PKeyCodeToToolkitKeycode(vk)) {
            EXPECT_EQ(PKeyCodeFromToolkitKeycode(keycode), vk);
        }
    }
    // 52 is a small number without a key, while 128 and 0xFFFFFFFF lie beyond the table. The three
    // get the same answer, so a caller need not check the range first.
    EXPECT_EQ(PKeyCodeToToolkitKeycode(52), 0u);
    EXPECT_EQ(PKeyCodeToToolkitKeycode(128), 0u);
    EXPECT_EQ(PKeyCodeToToolkitKeycode(0xFFFFFFFF), 0u);
    // The way back cannot use 0 for "no key", because 0 is the key code of the letter A on a US
    // layout. PKeyCodeNone is the separate answer for it.
    EXPECT_EQ(PKeyCodeFromToolkitKeycode(0), PKeyCodeNone);
    EXPECT_EQ(PKeyCodeFromToolkitKeycode(256), PKeyCodeNone);
    EXPECT_EQ(PKeyCodeFromToolkitKeycode(100000), PKeyCodeNone);
    EXPECT_EQ(PKeyCodeModifierFlag(55), PEventModifierFlagCommand);
    EXPECT_EQ(PKeyCodeModifierFlag(62), PEventModifierFlagControl);
    EXPECT_EQ(PKeyCodeModifierFlag(0), 0u);
}

TEST_F(PKeyboardTest, CharactersOfKeysOnUsAndGermanLayouts)
{
    PRef<PKeyboardLayout> us = Layout("us");
    PRef<PKeyboardLayout> de = Layout("de");
    // Stops the test here if a layout is missing, as the table below takes bare pointers out of
    // these references and calls through them.
    ASSERT_TRUE(us && de);
    EXPECT_STREQ(us->GetLayoutName(), "us");
    struct Case {
        PKeyboardLayout* layout;
        unsigned keyCode;
        uint64_t flags;
        char32_t expected;
    };
    // Caps Lock and Shift part ways on the digits: key 18 gives '!' with Shift but stays '1' with
    // Caps Lock, while key 0 gives 'A' with either. A character of 0 stands for none, whether the
    // key has no character, the code has no key or the code is outside the table.
    const Case cases[] = {
        {us.Get(), 0, 0, U'a'},
        {us.Get(), 0, PEventModifierFlagShift, U'A'},
        {us.Get(), 0, PEventModifierFlagCapsLock, U'A'},
        {us.Get(), 0, PEventModifierFlagCommand, U'a'}, // Ctrl changes no character
        {us.Get(), 18, 0, U'1'},
        {us.Get(), 18, PEventModifierFlagShift, U'!'},
        {us.Get(), 18, PEventModifierFlagCapsLock, U'1'},
        {us.Get(), 44, PEventModifierFlagShift, U'?'},
        {us.Get(), 49, 0, U' '},
        {us.Get(), 36, 0, U'\r'},
        {us.Get(), 83, 0, U'1'}, // the keypad's digits
        {us.Get(), 65, 0, U'.'},
        {us.Get(), 123, 0, 0}, // no character
        {us.Get(), 52, 0, 0},  // no key
        {us.Get(), 500, 0, 0}, // outside the table
        {de.Get(), 6, 0, U'y'},  // the key at Z's place
        {de.Get(), 16, 0, U'z'}, // the key at Y's place
        {de.Get(), 26, PEventModifierFlagShift, U'/'},
        {de.Get(), 50, 0, U'^'},      // a dead key gives its spacing accent
        {de.Get(), 24, 0, U'\u00B4'}, // dead acute
        {de.Get(), 41, 0, U'\u00F6'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.layout->CharacterForKeyCode(c.keyCode, c.flags), c.expected)
            << c.layout->GetLayoutName() << " " << c.keyCode << " " << c.flags;
}

TEST_F(PKeyboardTest, KeyCodeOfCharacterTakesTheFirstKeyOfTheLowestLevel)
{
    PRef<PKeyboardLayout> us = Layout("us");
    PRef<PKeyboardLayout> de = Layout("de");
    ASSERT_TRUE(us && de);
    struct Case {
        PKeyboardLayout* layout;
        char32_t character;
        unsigned expected;
    };
    // The search goes level by level and then key by key. '*' is also Shift+8 on the main keys,
    // but that is a higher level, so the keypad's key 67 wins. '!' has no key at level 0 and is
    // found on key 18 with Shift.
    const Case cases[] = {
        {us.Get(), U'a', 0},  {us.Get(), U'A', 0},  {us.Get(), U's', 1},  {us.Get(), U'!', 18},
        {us.Get(), U' ', 49}, {us.Get(), U'\r', 36}, {us.Get(), U'*', 67}, // the keypad's is at level 0
        {de.Get(), U'z', 16}, {de.Get(), U'^', 50}, {de.Get(), U'@', 12}, // AltGr+Q
        {de.Get(), U'\u00B4', 24},
    };
    for (const auto& c : cases) {
        // 999 is a value the table does not expect, so a call that returned true without writing
        // the key code would show up.
        unsigned keyCode = 999;
        EXPECT_TRUE(c.layout->KeyCodeForCharacter(c.character, keyCode)) << uint32_t(c.character);
        EXPECT_EQ(keyCode, c.expected) << uint32_t(c.character);
    }
    unsigned keyCode = 999;
    EXPECT_FALSE(us->KeyCodeForCharacter(U'\u00F6', keyCode));
    EXPECT_FALSE(us->KeyCodeForCharacter(0, keyCode));
    // A failed search leaves the caller's variable as it was; two failures in a row have not
    // touched the 999.
    EXPECT_EQ(keyCode, 999u);
}

TEST_F(PKeyboardTest, KeymapTextAsAnXServerHandsItOut)
{
    PRef<PKeyboardLayout> de = PRef<PKeyboardLayout>::Adopt(PKeyboardLayout::CreateFromKeymapText(
        "xkb_keymap {\n"
        "  xkb_keycodes { include \"evdev+aliases(qwertz)\" };\n"
        "  xkb_types { include \"complete\" };\n"
        "  xkb_compat { include \"complete\" };\n"
        "  xkb_symbols { include \"pc+de+inet(evdev)\" };\n"
        "};\n"));
    // The text names its parts by include, so they are looked up in the installed XKB data. The
    // two checks below repeat German keys from the layout made by names, to show that both ways of
    // building agree.
    ASSERT_TRUE(de);
    EXPECT_EQ(de->CharacterForKeyCode(6, 0), U'y');
    EXPECT_EQ(de->CharacterForKeyCode(26, PEventModifierFlagShift), U'/');
}

TEST_F(PKeyboardTest, BadNamesMakeNoLayout)
{
    EXPECT_EQ(PKeyboardLayout::CreateFromNames("evdev", "pc105", "no-such-layout", "", ""), nullptr);
    EXPECT_EQ(PKeyboardLayout::CreateFromKeymapText("xkb_keymap { garbage"), nullptr);
    EXPECT_EQ(PKeyboardLayout::CreateFromKeymapText(nullptr), nullptr);
}

TEST_F(PKeyboardTest, SwitchingTheCurrentLayoutTellsTheObservers)
{
    PRef<PKeyboardLayout> us = Layout("us");
    PRef<PKeyboardLayout> de = Layout("de");
    // Set before the observer is added, so this switch must not appear among the names seen.
    PKeyboardSetCurrentLayout(us.Get());
    struct Seen {
        std::vector<std::string> names;
    } seen;
    // The observer asks for the current layout instead of being handed one, so the new layout has
    // to be in place before observers are called. Otherwise the name recorded would be "us".
    auto observer = [](void* context) {
        static_cast<Seen*>(context)->names.push_back(PKeyboardGetCurrentLayout()->GetLayoutName());
    };
    uint64_t id = PKeyboardAddLayoutObserver(observer, &seen);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(PKeyboardGetCurrentLayout(), us.Get());
    PKeyboardSetCurrentLayout(de.Get());
    EXPECT_EQ(PKeyboardGetCurrentLayout(), de.Get());
    EXPECT_EQ(PKeyboardGetCurrentLayout()->CharacterForKeyCode(6, 0), U'y');
    PKeyboardRemoveLayoutObserver(id);
    PKeyboardSetCurrentLayout(us.Get());
    // Exactly one name: the switch to "de" was reported once, and the switch back came after the
    // observer was removed.
    EXPECT_EQ(seen.names, std::vector<std::string>{"de"});
    // A null observer is refused with id 0, which is why the id of a real one is checked against 0
    // above.
    EXPECT_EQ(PKeyboardAddLayoutObserver(nullptr, nullptr), 0u);
}

TEST_F(PKeyboardTest, ToolkitKeyEventsBecomeKeyEventFields)
{
    PRef<PKeyboardLayout> us = Layout("us");
    // Ctrl+S: Command with the character s.
    PKeyEventFields f = PKeyboardTranslateToolkitKey(us.Get(), true, 's', 31 + 8, PToolkitStateControl, false);
    EXPECT_EQ(f.type, PEventType::KeyDown);
    EXPECT_EQ(f.keyCode, 1u);
    // The toolkit's Control arrives as Command, so a menu shortcut asked for with Command answers
    // to Ctrl on the keyboard.
    EXPECT_EQ(f.modifierFlags, PEventModifierFlagCommand);
    EXPECT_EQ(f.characters, "s");
    EXPECT_EQ(f.charactersIgnoringModifiers, "s");
    // Shift+Alt+1 held down: Option and Shift, repeated.
    f = PKeyboardTranslateToolkitKey(us.Get(), true, '!', 2 + 8, PToolkitStateShift | PToolkitStateAlt, true);
    EXPECT_EQ(f.keyCode, 18u);
    EXPECT_EQ(f.modifierFlags, PEventModifierFlagShift | PEventModifierFlagOption);
    EXPECT_EQ(f.characters, "!");
    // Shift still counts in the characters "ignoring modifiers": the answer is "!" and not "1".
    EXPECT_EQ(f.charactersIgnoringModifiers, "!");
    EXPECT_TRUE(f.repeat);
    // Super and Caps Lock; a release is never a repeat.
    f = PKeyboardTranslateToolkitKey(us.Get(), false, 'a', 30 + 8, PToolkitStateSuper | PToolkitStateLock, true);
    EXPECT_EQ(f.type, PEventType::KeyUp);
    EXPECT_EQ(f.modifierFlags, PEventModifierFlagControl | PEventModifierFlagCapsLock);
    EXPECT_FALSE(f.repeat);
    // The left arrow has no character.
    f = PKeyboardTranslateToolkitKey(us.Get(), true, 0xff51, 105 + 8, 0, false);
    EXPECT_EQ(f.keyCode, 123u);
    EXPECT_EQ(f.characters, "");
    // A key outside the table.
    f = PKeyboardTranslateToolkitKey(us.Get(), true, 'x', 250, 0, false);
    EXPECT_EQ(f.keyCode, PKeyCodeNone);
    // Without a key code the layout cannot be asked, yet the character survives because it comes
    // from the key value 'x' that the event brought.
    EXPECT_EQ(f.characters, "x");
    EXPECT_EQ(f.charactersIgnoringModifiers, "x");
}

TEST_F(PKeyboardTest, ModifierKeysBecomeFlagsChangedWithTheFlagsAfterThem)
{
    // Control_L pressed, then released while Shift is held.
    PKeyEventFields f = PKeyboardTranslateToolkitKey(nullptr, true, 0xffe3, 29 + 8, 0, false);
    // The toolkit's state describes the moment before the event, so 0 is passed for the press and
    // the key's own flag has to be added. On the release below the state still holds Control,
    // which must be taken out, leaving Shift. No layout is needed for modifier keys, hence the
    // null.
    EXPECT_EQ(f.type, PEventType::FlagsChanged);
    EXPECT_EQ(f.keyCode, 55u);
    EXPECT_EQ(f.modifierFlags, PEventModifierFlagCommand);
    f = PKeyboardTranslateToolkitKey(nullptr, false, 0xffe3, 29 + 8, PToolkitStateControl | PToolkitStateShift,
                                     false);
    EXPECT_EQ(f.modifierFlags, PEventModifierFlagShift);
    // Super_R is the right Control; Caps Lock toggles on its press.
    f = PKeyboardTranslateToolkitKey(nullptr, true, 0xffec, 126 + 8, 0, false);
    EXPECT_EQ(f.keyCode, 62u);
    EXPECT_EQ(f.modifierFlags, PEventModifierFlagControl);
    // The lock is on before this press, so the press turns it off and the flags after it are 0.
    // The release that follows must not toggle again, or Caps Lock would come back on.
    f = PKeyboardTranslateToolkitKey(nullptr, true, 0xffe5, 58 + 8, PToolkitStateLock, false);
    EXPECT_EQ(f.modifierFlags, 0u);
    f = PKeyboardTranslateToolkitKey(nullptr, false, 0xffe5, 58 + 8, 0, false);
    EXPECT_EQ(f.modifierFlags, 0u);
}

} // namespace
