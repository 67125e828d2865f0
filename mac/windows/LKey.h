#pragma once

#include <cstdint>

#include "library/core/LString.h"

class PEvent;
class PKeyboardLayout;

// Modifier bits of a key value: the classic modifier flags shifted left by
// 8. Caps lock (0x40000) is never part of a value.
constexpr unsigned kLKeyCommand = 0x10000;
constexpr unsigned kLKeyShift = 0x20000;
constexpr unsigned kLKeyOption = 0x80000;
constexpr unsigned kLKeyControl = 0x100000;

// The names this desktop gives the modifier keys, in the order a
// shortcut names them: every text that names a key takes them from here.
// The bits are the classic ones: Command is the Ctrl key, Option the Alt
// key, Control the Super key.
struct LKeyModifierName {
    unsigned bit;
    const char* name;  // "Ctrl"
    const char* glyph; // the compact form of narrow places
};
extern const LKeyModifierName kLKeyModifierNames[4];
// The name of one modifier bit ("Alt" for kLKeyOption); "" for another.
const char* LKeyModifierDisplayName(unsigned bit);
constexpr unsigned kLKeyModifierMask = kLKeyCommand | kLKeyShift | kLKeyOption | kLKeyControl;

// The classic modifier flags that KeyCodeToChar takes.
constexpr unsigned kLKeyClassicCommand = 0x100;
constexpr unsigned kLKeyClassicShift = 0x200;
constexpr unsigned kLKeyClassicCapsLock = 0x400;
constexpr unsigned kLKeyClassicOption = 0x800;
constexpr unsigned kLKeyClassicControl = 0x1000;

// Virtual key codes of keys without a character; a key value keeps them
// in bits 24-31.
enum LKeyCode : unsigned {
    kLKeyCodeReturn = 36,
    kLKeyCodeTab = 48,
    kLKeyCodeSpace = 49,
    kLKeyCodeDelete = 51,
    kLKeyCodeEscape = 53,
    kLKeyCodeHelp = 114,
    kLKeyCodeHome = 115,
    kLKeyCodePageUp = 116,
    kLKeyCodeForwardDelete = 117,
    kLKeyCodeEnd = 119,
    kLKeyCodePageDown = 121,
    kLKeyCodeLeft = 123,
    kLKeyCodeRight = 124,
    kLKeyCodeDown = 125,
    kLKeyCodeUp = 126,
};

// The key value of a key code kept in bits 24-31, with the modifier bits.
constexpr unsigned LKeyValueOfCode(unsigned keyCode, unsigned modifiers = 0)
{
    return ((keyCode & 0xFF) << 24) | modifiers;
}

// A key: one 32-bit value holding a character (bits 0-15; letters from key
// events in upper case) or a virtual key code (bits 24-31), plus modifier
// bits; the caps-lock state when it was pressed; and whether its character
// is one that Shift produces.
class LKey {
public:
    LKey() = default;
    LKey(unsigned int value, bool capsLock = false);

    unsigned int GetValue() const { return m_key; }
    bool IsCapsLock() const { return m_capsLock; }
    // Looked up on the current layout at the first call: the key tables a
    // program builds at its start compile no keyboard layout.
    bool IsShiftedChar() const;
    // Only the value takes part in comparisons.
    bool operator==(const LKey& other) const { return m_key == other.m_key; }
    bool operator!=(const LKey& other) const { return m_key != other.m_key; }

    // The character the key produces on the current layout.
    unsigned short GetCharUCS2() const;
    // As UTF-8 into 7 bytes (terminator included); the latter two case
    // converted by the current locale.
    void GetCharUTF8(char* out) const;
    void GetCharUTF8Upper(char* out) const;
    void GetCharUTF8Lower(char* out) const;
    // The character is printable and Shift changes it on the current
    // layout (compared in upper case): digits and punctuation, not letters.
    bool IsShiftableNonAlphaChar() const;

    // The description shown to a user: modifier names ("Super+", "Alt+",
    // "Shift+", "Ctrl+" for Command) then the key; a space key ends in
    // "Space". With glyphs the modifiers are "⌃", "⌥", "⇧", "⌘". The char*
    // form writes at most 260 bytes, terminator included.
    void GetDescription(LStringLongTemplate<char>& out, bool glyphs = false) const;
    void GetDescription(char* out) const;
    void GetDescriptionSpace(LStringLongTemplate<char>& out, bool glyphs = false) const;
    // The glyph form: "⌃", "⌥", "⇧", "⌘" then the key's character or glyph.
    void GetGlyphDescription(LStringLongTemplate<char>& out) const;

    // The first UTF-16 unit that the key code produces on the current
    // layout with the classic modifier flags (bits 8-15); 0 without a
    // layout. The third value has no effect.
    static unsigned short KeyCodeToChar(unsigned int keyCode, unsigned int modifiers, unsigned short unused = 0);
    // The key code that produces the character; 0 without a layout or when
    // none does (0 is also the code of A).
    static unsigned short CharToKeyCode(unsigned short character);
    static unsigned short CharToKeyCode(unsigned short character, const PKeyboardLayout* layout);

    // The layout cache: the current layout, kept until it changes; null
    // after a failure until then.
    static const PKeyboardLayout* GetUCKeyboardLayout();
    static void EvKeyboardLayoutChanged(void* context);

    static PKeyboardLayout* pUCKeyLayout; // one reference
    static bool bGettingKeyLayoutFailed;
    static bool bNotificationRegistered;
    static bool bKeysChangeWithCommand;

private:
    friend LKey LKeyFromRawKeyEvent(PEvent* event);
    // The key code of the key: bits 24-31, else looked up from the
    // character. False when there is none.
    bool FindKeyCode(unsigned& keyCode) const;
    void Describe(LStringLongTemplate<char>& out, bool glyphs) const;
    void DescribeSpace(LStringLongTemplate<char>& out, bool glyphs) const;

    enum : uint8_t { kShiftedNo, kShiftedYes, kShiftedUnknown };

    unsigned int m_key = 0;
    bool m_capsLock = false;
    mutable uint8_t m_shiftedChar = kShiftedNo;
};

// An entry of a key table: only the key's value is compared.
class LKeyToCommandMap {
public:
    LKey key;
    int command;
};

// The key of a platform key event.
LKey LKeyFromRawKeyEvent(PEvent* event);
// The modifier bits of a key value for the modifier flags of an event.
unsigned LKeyModifiersFromEventFlags(uint64_t flags);

// True and the index of the first entry with the command.
bool FindKey(const LKeyToCommandMap* table, unsigned long count, int command, unsigned long& index);

// In-place case conversion of UTF-8 text by the current locale (the C
// library's wide-character mapping), into a buffer of 260 bytes: the text
// may grow where a character's other case needs more bytes, and ends at a
// whole character. Ill-formed text, or text of 260 bytes or more, is left
// alone.
void LCharsetsUpperCase(char* text);
void LCharsetsLowerCase(char* text);
