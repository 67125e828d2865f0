/*
 * Checks how LKey values are described, turned into characters and built from events, mostly by
 * running tables of packed values against expected results. The current keyboard layout is state
 * shared by the whole process, and LKey keeps a cached view of it, so the fixture selects "us"
 * before and after each of its tests. Tests that need another layout switch midway and rely on the
 * cache following. The last test depends on the C locale instead of a layout, so it does without
 * the fixture and restores the locale itself.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mac/windows/LKey.h"
#include "platform/windows/PKeyboard.h"

namespace {

// Every test runs on a keymap compiled here, never the machine's.
class LKeyTest : public testing::Test {
protected:
    void SetUp() override { UseLayout("us"); }
    void TearDown() override { UseLayout("us"); }
    static void UseLayout(const char* name)
    {
        PRef<PKeyboardLayout> layout =
            PRef<PKeyboardLayout>::Adopt(PKeyboardLayout::CreateFromNames("evdev", "pc105", name, "", ""));
        // A fatal assertion leaves only this helper, not the test that called it; its use here is
        // to keep a null layout from reaching the setter, where null has a meaning of its own.
        ASSERT_TRUE(layout);
        PKeyboardSetCurrentLayout(layout.Get());
    }
    // Every event is a KeyDown without a window, even where the table names a modifier key. The
    // one string serves as both character arguments.
    static PRef<PKeyEvent> Key(unsigned keyCode, uint64_t flags, const char* characters = "")
    {
        return PRef<PKeyEvent>::Adopt(
            new PKeyEvent(PEventType::KeyDown, nullptr, keyCode, flags, characters, characters, false));
    }
};

std::string Glyphs(unsigned value, bool capsLock = false)
{
    LStringLongTemplate<char> text;
    LKey(value, capsLock).GetGlyphDescription(text);
    return text.GetString();
}

std::string Text(unsigned value)
{
    LStringLongTemplate<char> text;
    LKey(value).GetDescription(text);
    return text.GetString();
}

TEST_F(LKeyTest, DescriptionsInGlyphsAndInTheWordsShownToUsers)
{
    struct Case {
        unsigned value;
        const char* glyphs;
        const char* text;
    };
    // The top byte of a value is a key code, the next one holds the modifiers and the low 16 bits
    // a character. 0x7B030000 is key 0x7B (123) with Shift (0x02) and Command (0x01); 0x1B adds
    // Option (0x08) and Control (0x10). In words Command reads "Ctrl", Option "Alt" and Control
    // "Super", so 0x1B0053 becomes "Super+Alt+Shift+Ctrl+S".
    const Case cases[] = {
        {0x7B000000, "←", "←"},
        {0x7B030000, "⇧⌘←", "Shift+Ctrl+←"},
        {0x20031, "!", "!"}, // Shift changes the character: no Shift glyph
        {0x21, "!", "!"},
        {0x30053, "⇧⌘S", "Shift+Ctrl+S"},
        {0x10053, "⌘S", "Ctrl+S"},
        {0x1B0053, "⌃⌥⇧⌘S", "Super+Alt+Shift+Ctrl+S"},
        {0x30000, "⇧⌘", "Shift+Ctrl"}, // the modifiers alone
        {0x10000, "⌘", "Ctrl"},
        {0x1002C, "⌘,", "Ctrl+,"},
        {0x24000000, "↩", "↩"},
        {0x35000000, "⎋", "⎋"},
        {0x33010000, "⌘⌫", "Ctrl+⌫"},
        {0x7A000000, "F1", "F1"},
        {0x6F000000, "F12", "F12"},
        {0x72000000, "Help", "Help"},
        {0x34000000, "Unknown", "Unknown"}, // a code without a key
        {0x10009, "⌘⇥", "Ctrl+⇥"},         // Tab as a character
        {0, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Glyphs(c.value), c.glyphs) << std::hex << c.value;
        EXPECT_EQ(Text(c.value), c.text) << std::hex << c.value;
    }
}

TEST_F(LKeyTest, SpaceIsDescribedByName)
{
    // The buffer is reused on purpose: each call has to replace the earlier description, not
    // append to it. The optional second argument chooses glyphs over words.
    LStringLongTemplate<char> text;
    LKey(0x10020).GetDescription(text);
    EXPECT_STREQ(text.GetString(), "Ctrl+Space");
    LKey(0x10020).GetDescription(text, true);
    EXPECT_STREQ(text.GetString(), "⌘Space");
    // Shift shows with Space whether or not it changes the character.
    LKey(0x20020).GetDescription(text, true);
    EXPECT_STREQ(text.GetString(), "⇧Space");
    LKey(0x20).GetDescription(text);
    EXPECT_STREQ(text.GetString(), "Space");
    char buffer[260];
    LKey(0x90020).GetDescription(buffer);
    EXPECT_STREQ(buffer, "Alt+Ctrl+Space");
}

TEST_F(LKeyTest, ShiftedCharacterFlagFollowsTheLayout)
{
    struct Case {
        unsigned value;
        bool capsLock;
        bool shifted;
    };
    // Letters are judged by case alone: "É" counts as shifted though "us" has no key for it. Other
    // characters are looked up in the layout, and one without a key is not shifted.
    const Case cases[] = {
        {0x21, false, true},    // "!" is Shift+1 on "us"
        {0x3F, false, true},    // "?"
        {0x40, false, true},    // "@"
        {0x31, false, false},   // "1"
        {0x2F, false, false},   // "/"
        {'A', false, true},     // upper-case letters
        {'A', true, false},     // ... unless caps lock is on
        {'a', false, false},
        {0xC9, false, true},    // "É"
        {0xD7, false, false},   // "×" is no letter
        {0x20031, false, false}, // modifier bits: never
        {0x7B000000, false, false},
        {0xF6, false, false}, // "ö" has no key on "us"
    };
    for (const auto& c : cases)
        EXPECT_EQ(LKey(c.value, c.capsLock).IsShiftedChar(), c.shifted) << std::hex << c.value;

    UseLayout("de");
    EXPECT_TRUE(LKey(0x21).IsShiftedChar());
    // "/" is Shift+7 on "de", but the keypad's comes first, unshifted.
    EXPECT_FALSE(LKey(0x2F).IsShiftedChar());
    // Shift leaves the keypad's "/" unchanged, so its glyph must be shown. Shift+7 does change the
    // character, to "/", so there the glyph is dropped.
    EXPECT_EQ(Glyphs(0x2002F), "⇧/");
    EXPECT_EQ(Glyphs(0x20037), "/");
}

TEST_F(LKeyTest, CharactersOfKeys)
{
    struct Case {
        unsigned value;
        bool capsLock;
        unsigned short expected;
    };
    // Without modifier bits the case of the value itself counts, so 'S' gives "S"; once any
    // modifier is set, 0x53 only names the key, and Command+S gives "s".
    const Case cases[] = {
        {'S', false, 'S'},       // an upper-case letter value is a shifted character
        {0x10053, false, 's'},   // with modifier bits only Shift shifts it
        {0x20053, false, 'S'},
        {'A', false, 'A'},       // A's key code is 0 and is looked up all the same
        {'A', true, 'A'},        // caps lock
        {'a', false, 'a'},
        {0x21, false, '!'},
        {0x20031, false, '!'},
        {0x31, false, '1'},
        {0x24000000, false, '\r'},
        {0x7B000000, false, 0},
        {0xF6, false, 0xF6}, // no key on "us": the character itself
        {0xD6, false, 0xD6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LKey(c.value, c.capsLock).GetCharUCS2(), c.expected) << std::hex << c.value;

    char text[7];
    LKey(0x20031).GetCharUTF8(text);
    EXPECT_STREQ(text, "!");
    LKey('S').GetCharUTF8Upper(text);
    EXPECT_STREQ(text, "S");
    // Shift makes this key produce "S"; the lower-casing is applied to that result.
    LKey(0x20053).GetCharUTF8Lower(text);
    EXPECT_STREQ(text, "s");
    // A key without a character must still write the terminator, or the "s" of the previous call
    // would remain in the buffer.
    LKey(0x7B000000).GetCharUTF8(text);
    EXPECT_STREQ(text, "");
    // True needs a character that is no letter and that Shift alters, as "1" to "!". S fails as a
    // letter, and the arrow key has no character at all.
    EXPECT_TRUE(LKey(0x20031).IsShiftableNonAlphaChar());
    EXPECT_FALSE(LKey(0x20053).IsShiftableNonAlphaChar());
    EXPECT_FALSE(LKey(0x7B020000).IsShiftableNonAlphaChar());
}

TEST_F(LKeyTest, KeyCodeLookupsStayInsideTheTable)
{
    EXPECT_EQ(LKey::KeyCodeToChar(0, 0), 'a');
    EXPECT_EQ(LKey::KeyCodeToChar(0, kLKeyClassicShift), 'A');
    EXPECT_EQ(LKey::KeyCodeToChar(0, kLKeyClassicCapsLock), 'A');
    EXPECT_EQ(LKey::KeyCodeToChar(18, kLKeyClassicShift, 1234), '!');
    EXPECT_EQ(LKey::KeyCodeToChar(18, kLKeyClassicShift << 8), '1'); // only bits 8-15 count
    // Code 52 has no key and the next three lie far outside the usual codes; 0 is the answer to
    // them all, so callers need not check the range first.
    EXPECT_EQ(LKey::KeyCodeToChar(52, 0), 0);
    EXPECT_EQ(LKey::KeyCodeToChar(128, 0), 0);
    EXPECT_EQ(LKey::KeyCodeToChar(0xFFFF, 0), 0);
    EXPECT_EQ(LKey::KeyCodeToChar(0xFFFFFFFF, kLKeyClassicShift), 0);
    EXPECT_EQ(LKey::CharToKeyCode('!'), 18);
    EXPECT_EQ(LKey::CharToKeyCode('s'), 1);
    // 0 stands for "no key" but is also the code of the A key, so a caller cannot tell the two
    // apart from this result alone.
    EXPECT_EQ(LKey::CharToKeyCode(0xF6), 0);
    EXPECT_EQ(LKey::CharToKeyCode('s', nullptr), 0);
    EXPECT_FALSE(LKey::bKeysChangeWithCommand);
}

TEST_F(LKeyTest, KeysFromEvents)
{
    struct Case {
        unsigned keyCode;
        uint64_t flags;
        const char* characters;
        unsigned value;
        bool capsLock;
    };
    // Printing keys are stored by their unshifted character: Shift+1 arrives as "!" and becomes
    // 0x20031, not 0x20021. Arrows, Escape and Return are stored by key code, 53 with Option
    // giving 0x35080000, although the last two do have characters. Caps Lock never enters the
    // value and is checked separately.
    const Case cases[] = {
        {1, PEventModifierFlagCommand | PEventModifierFlagShift, "S", 0x30053, false},
        {1, PEventModifierFlagCommand | PEventModifierFlagShift | PEventModifierFlagCapsLock, "S", 0x30053, true},
        {0, 0, "a", 'A', false}, // letters in upper case
        {18, PEventModifierFlagShift, "!", 0x20031, false},
        {123, 0, "", 0x7B000000, false},
        {123, PEventModifierFlagCommand | PEventModifierFlagShift, "", 0x7B030000, false},
        {53, PEventModifierFlagOption, "\x1b", 0x35080000, false},
        {36, PEventModifierFlagControl, "\r", 0x24100000, false},
        {49, PEventModifierFlagCommand, " ", 0x10020, false},
        {56, PEventModifierFlagShift, "", 0x20000, false}, // a modifier key alone
        {55, PEventModifierFlagCommand | PEventModifierFlagControl, "", 0x110000, false},
        {PKeyCodeNone, 0, "x", 'x', false}, // no key code: the event's character
        {PKeyCodeNone, PEventModifierFlagShift, "", 0, false},
    };
    for (const auto& c : cases) {
        LKey key = LKeyFromRawKeyEvent(Key(c.keyCode, c.flags, c.characters).Get());
        EXPECT_EQ(key.GetValue(), c.value) << c.keyCode;
        EXPECT_EQ(key.IsCapsLock(), c.capsLock) << c.keyCode;
    }
    EXPECT_EQ(LKeyFromRawKeyEvent(nullptr).GetValue(), 0u);
    // From the toolkit: Ctrl+Shift+S is Command+Shift+S.
    PKeyEventFields fields = PKeyboardTranslateToolkitKey(PKeyboardGetCurrentLayout(), true, 'S', 31 + 8,
                                                          PToolkitStateControl | PToolkitStateShift, false);
    LKey fromToolkit = LKeyFromRawKeyEvent(PRef<PKeyEvent>::Adopt(new PKeyEvent(nullptr, fields)).Get());
    EXPECT_EQ(fromToolkit.GetValue(), 0x30053u);
    EXPECT_FALSE(fromToolkit.IsCapsLock());
    // A letter from an event is upper case but produces its own character.
    LKey a = LKeyFromRawKeyEvent(Key(0, 0, "a").Get());
    // LKey('A') has the same value but does count as shifted, so a key made from an event carries
    // more than GetValue() shows. Rebuilding it from the value alone would turn "a" into "A".
    EXPECT_FALSE(a.IsShiftedChar());
    EXPECT_EQ(a.GetCharUCS2(), 'a');
    EXPECT_EQ(LKeyFromRawKeyEvent(Key(0, PEventModifierFlagCapsLock, "A").Get()).GetCharUCS2(), 'A');
    EXPECT_EQ(LKeyFromRawKeyEvent(Key(0, PEventModifierFlagShift, "A").Get()).GetCharUCS2(), 'A');

    UseLayout("de");
    // Y and Z trade places on "de": key 6 is Z on "us" and Y here. The value follows the layout,
    // not the position of the key.
    EXPECT_EQ(LKeyFromRawKeyEvent(Key(6, 0, "y").Get()).GetValue(), unsigned('Y'));
    EXPECT_EQ(LKeyFromRawKeyEvent(Key(16, PEventModifierFlagCommand, "z").Get()).GetValue(), 0x1005Au);
}

TEST_F(LKeyTest, TheLayoutCacheFollowsALayoutSwitch)
{
    ASSERT_NE(LKey::GetUCKeyboardLayout(), nullptr);
    EXPECT_TRUE(LKey::bNotificationRegistered);
    EXPECT_STREQ(LKey::GetUCKeyboardLayout()->GetLayoutName(), "us");
    EXPECT_EQ(LKey::CharToKeyCode('z'), 6);
    EXPECT_EQ(Glyphs(0x20037), "&"); // Shift+7

    // The platform tells the cache; the next lookups use "de".
    UseLayout("de");
    // Reads the cached pointer directly, since going through the getter could refresh the cache
    // and hide a missed notification.
    ASSERT_NE(LKey::pUCKeyLayout, nullptr);
    EXPECT_STREQ(LKey::pUCKeyLayout->GetLayoutName(), "de");
    EXPECT_EQ(LKey::CharToKeyCode('z'), 16);
    EXPECT_EQ(LKey::KeyCodeToChar(6, 0), 'y');
    EXPECT_EQ(Glyphs(0x20037), "/");

    UseLayout("us");
    EXPECT_EQ(LKey::CharToKeyCode('z'), 6);
}

TEST_F(LKeyTest, WithoutALayoutKeysFallBackOnTheEventsCharacters)
{
    // No layout data anywhere: the environment's layout cannot be made.
    const char* root = std::getenv("XKB_CONFIG_ROOT");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = root ? root : "";
    setenv("XKB_CONFIG_ROOT", "/nonexistent-xkb-root", 1);
    PKeyboardSetCurrentLayout(nullptr);
    const bool none = LKey::GetUCKeyboardLayout() == nullptr;
    if (none) {
        EXPECT_TRUE(LKey::bGettingKeyLayoutFailed);
        // With no layout the event's own character is kept as it came, hence 0x61 and not the
        // upper-case 0x41. An event without characters, like key 5 below, falls back on its key
        // code in the top byte.
        EXPECT_EQ(LKeyFromRawKeyEvent(Key(0, PEventModifierFlagCommand, "a").Get()).GetValue(), 0x10061u);
        EXPECT_EQ(LKeyFromRawKeyEvent(Key(123, 0).Get()).GetValue(), 0x7B000000u);
        EXPECT_EQ(LKeyFromRawKeyEvent(Key(5, 0).Get()).GetValue(), 0x05000000u);
        EXPECT_EQ(LKey::KeyCodeToChar(0, 0), 0);
        EXPECT_EQ(LKey::CharToKeyCode('a'), 0);
        EXPECT_FALSE(LKey(0x21).IsShiftedChar());
        EXPECT_EQ(LKey('S').GetCharUCS2(), 'S');
        EXPECT_EQ(LKey(0x10053).GetCharUCS2(), 's');
        EXPECT_EQ(Glyphs(0x10053), "⌘S");
        EXPECT_EQ(Glyphs(0x7B000000), "←");
        EXPECT_EQ(Glyphs(0x10009), "⌘Unknown");
    }
    // Must be undone before the test ends, because TearDown compiles "us" again and needs the real
    // configuration root.
    if (root)
        setenv("XKB_CONFIG_ROOT", saved.c_str(), 1);
    else
        unsetenv("XKB_CONFIG_ROOT");
    // Skipping returns from the test at once, so it has to follow the restoration above.
    if (!none)
        GTEST_SKIP() << "layout data found outside the configuration root";
}

// Command 20 is listed at 1 and 2, and the lower index wins. The index is written only on success:
// 99 survives all three failed searches, including the null table with a count of 3.
TEST_F(LKeyTest, FindKeyReturnsTheFirstEntryOfACommand)
{
    const LKeyToCommandMap table[] = {
        {LKey(0x10053), 10},
        {LKey(0x30053), 20},
        {LKey(0x1004F), 20},
    };
    unsigned long index = 99;
    EXPECT_TRUE(FindKey(table, 3, 20, index));
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(FindKey(table, 3, 10, index));
    EXPECT_EQ(index, 0u);
    index = 99;
    EXPECT_FALSE(FindKey(table, 3, 30, index));
    EXPECT_FALSE(FindKey(table, 0, 10, index));
    EXPECT_FALSE(FindKey(nullptr, 3, 10, index));
    EXPECT_EQ(index, 99u);
}

TEST(LCharsetsCaseTest, ConvertsByTheCurrentLocale)
{
    // A null locale only queries. The name is copied because later setlocale calls may overwrite
    // the returned string.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    char text[260] = "Straße é ÿ ω 1!";
    LCharsetsUpperCase(text);
    EXPECT_STREQ(text, "STRAßE É Ÿ Ω 1!");
    LCharsetsLowerCase(text);
    EXPECT_STREQ(text, "straße é ÿ ω 1!");
    std::strcpy(text, "istanbul");
    LCharsetsUpperCase(text);
    EXPECT_STREQ(text, "ISTANBUL");

    // Turkish: the dotted capital I, two bytes for one.
    if (std::setlocale(LC_CTYPE, "tr_TR.UTF-8")) {
        // Runs only where the Turkish locale is installed. The result is one byte longer than the
        // input, so the conversion in place has to cope with growth.
        std::strcpy(text, "istanbul");
        LCharsetsUpperCase(text);
        EXPECT_STREQ(text, "İSTANBUL");
    }
    // Ill-formed text is left as it is.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // "(" cannot follow the lead byte C3, and one such error leaves the whole string alone, even
    // the valid "ab" before it.
    std::strcpy(text, "ab\xC3(cd");
    LCharsetsUpperCase(text);
    EXPECT_STREQ(text, "ab\xC3(cd");
    // Growth stops at a whole character within the buffer.
    std::string longText(257, 'a');
    // 257 + 2 bytes and the terminator fill the 260 exactly. The three-byte capital would need
    // 261, so that character is dropped whole and 257 capitals remain.
    longText += "\xC9\x90"; // U+0250, whose capital takes three bytes
    ASSERT_LT(longText.size(), 260u);
    std::strcpy(text, longText.c_str());
    LCharsetsUpperCase(text);
    EXPECT_EQ(std::string(text), std::string(257, 'A'));
    LCharsetsUpperCase(nullptr);
    std::setlocale(LC_CTYPE, saved.c_str());
}

} // namespace
