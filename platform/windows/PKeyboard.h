#pragma once

#include <cstdint>
#include <string>

#include "platform/core/PObject.h"
#include "platform/windows/PRunLoop.h"

// The keyboard as the layers above see it: positional virtual key codes
// (the letter key left of S is 0 whatever it prints), the modifier flags of
// key events, and the current keyboard layout on xkbcommon that turns key
// codes into characters and back.

// The device-independent modifier flags of key events. The toolkit's
// modifiers map onto them: Ctrl is Command, Alt is Option, Super is
// Control.
constexpr uint64_t PEventModifierFlagCapsLock = uint64_t(1) << 16;
constexpr uint64_t PEventModifierFlagShift = uint64_t(1) << 17;
constexpr uint64_t PEventModifierFlagControl = uint64_t(1) << 18;
constexpr uint64_t PEventModifierFlagOption = uint64_t(1) << 19;
constexpr uint64_t PEventModifierFlagCommand = uint64_t(1) << 20;
constexpr uint64_t PEventModifierFlagNumericPad = uint64_t(1) << 21;
constexpr uint64_t PEventModifierFlagFunction = uint64_t(1) << 23;
constexpr uint64_t PEventModifierFlagsDeviceIndependent = 0xFFFF0000;

// Virtual key codes run from 0 to PKeyCodeCount - 1; PKeyCodeNone is a key
// that has none.
constexpr unsigned PKeyCodeCount = 128;
constexpr unsigned PKeyCodeNone = 0xFFFF;

// The one table between virtual key codes and the toolkit's hardware
// keycodes (X keycodes: evdev codes + 8). Codes outside the table, or
// without a key, give 0 and PKeyCodeNone.
unsigned PKeyCodeToToolkitKeycode(unsigned keyCode);
unsigned PKeyCodeFromToolkitKeycode(unsigned keycode);
// The modifier keys (Command, Shift, Caps Lock, Option, Control, their
// right-hand twins, Function): 54 to 63.
bool PKeyCodeIsModifierKey(unsigned keyCode);
// The modifier flag a modifier key stands for; 0 for other keys.
uint64_t PKeyCodeModifierFlag(unsigned keyCode);
// A key event's characters are text to type: not empty, no control
// character, not a function key's character of the private-use range.
bool PKeyCharactersAreText(const char* characters);

// A keyboard layout: one compiled keymap, immutable once made.
class PKeyboardLayout : public PObject {
public:
    // The keymap of rules, model, layout, variant and options (empty or
    // null fields take the library's defaults, never the environment's).
    // Null when it does not compile; the caller owns one reference.
    static PKeyboardLayout* CreateFromNames(const char* rules, const char* model, const char* layout,
                                            const char* variant, const char* options);
    // The same with the XKB_DEFAULT_* variables of the environment filling
    // what the names leave out.
    static PKeyboardLayout* CreateFromEnvironment();
    // A keymap in the text format (what an X server hands out).
    static PKeyboardLayout* CreateFromKeymapText(const char* text);

    // The layout names it was made from ("us", "de"; empty for a keymap
    // text).
    const char* GetLayoutName() const { return m_layoutName.c_str(); }

    // The character the key produces with the modifier flags (Shift, Caps
    // Lock, Option, Control, Command) and Num Lock on; dead keys give their
    // spacing accent. 0 for no character or a code outside the table.
    char32_t CharacterForKeyCode(unsigned keyCode, uint64_t modifierFlags) const;
    // The first key code that produces the character: shift level by
    // shift level, key code by key code in ascending order, a dead key
    // standing for its spacing accent. False when no key does.
    bool KeyCodeForCharacter(char32_t character, unsigned& keyCode) const;

    struct Keymap;

protected:
    explicit PKeyboardLayout(Keymap* keymap, const char* layoutName);
    ~PKeyboardLayout() override;

private:
    Keymap* m_keymap;
    std::string m_layoutName;
};

// The current layout: the one set, else the environment's made on first
// use. Not retained for the caller; good until the layout changes. Null
// when no keymap can be made.
PKeyboardLayout* PKeyboardGetCurrentLayout();
// Makes the layout (retained) current and tells the observers, at once
// and in the order they registered. Null forgets the current layout, so
// that the environment's is made again on the next use.
void PKeyboardSetCurrentLayout(PKeyboardLayout* layout);

// Observers of layout changes; main thread only. The id is never 0.
using PKeyboardLayoutObserver = void (*)(void* context);
uint64_t PKeyboardAddLayoutObserver(PKeyboardLayoutObserver observer, void* context);
void PKeyboardRemoveLayoutObserver(uint64_t id);

// The modifier flags held now, kept current by the backend from its key
// and pointer events.
uint64_t PKeyboardGetCurrentModifierFlags();
void PKeyboardSetCurrentModifierFlags(uint64_t flags);

// A toolkit key event in the terms of key events.
struct PKeyEventFields {
    // KeyDown, KeyUp, or FlagsChanged for a modifier key.
    PEventType type = PEventType::KeyDown;
    unsigned keyCode = PKeyCodeNone;
    uint64_t modifierFlags = 0; // after the event for a modifier key
    std::string characters;
    std::string charactersIgnoringModifiers;
    bool repeat = false;
};

// The toolkit's modifier state bits.
constexpr unsigned PToolkitStateShift = 1;
constexpr unsigned PToolkitStateLock = 2;
constexpr unsigned PToolkitStateControl = 4;
constexpr unsigned PToolkitStateAlt = 8;
constexpr unsigned PToolkitStateMod4 = 64;
constexpr unsigned PToolkitStateSuper = 1u << 26;

// Translates a key press or release (keyval as a keysym, hardware keycode,
// the state before the event). The characters come from the keysym; the
// characters ignoring modifiers from the layout with Shift only (null
// layout: the keysym's).
PKeyEventFields PKeyboardTranslateToolkitKey(const PKeyboardLayout* layout, bool press, unsigned keyval,
                                             unsigned hardwareKeycode, unsigned state, bool repeat);

// A key event: the key fields of PEvent, and what only key events have.
class PKeyEvent : public PEvent {
public:
    PKeyEvent(PEventType type, PWindow* window, unsigned keyCode, uint64_t modifierFlags, const char* characters,
              const char* charactersIgnoringModifiers, bool repeat)
        : PEvent(type, window), m_charactersIgnoringModifiers(charactersIgnoringModifiers ? charactersIgnoringModifiers : ""),
          m_repeat(repeat)
    {
        SetKeyInfo(characters, modifierFlags, static_cast<uint16_t>(keyCode));
    }
    PKeyEvent(PWindow* window, const PKeyEventFields& fields)
        : PKeyEvent(fields.type, window, fields.keyCode, fields.modifierFlags,
                    fields.characters.c_str(), fields.charactersIgnoringModifiers.c_str(), fields.repeat)
    {
    }
    const char* GetCharactersIgnoringModifiers() const { return m_charactersIgnoringModifiers.c_str(); }
    bool IsARepeat() const { return m_repeat; }

private:
    std::string m_charactersIgnoringModifiers;
    bool m_repeat;
};
