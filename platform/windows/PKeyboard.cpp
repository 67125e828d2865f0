/*
 * Turns toolkit key events into positional key codes, modifier flags and characters, and holds the
 * current layout with its observers. A hardware keycode goes through the reverse of the key table
 * to a virtual code; a layout goes back through the same table to ask its xkbcommon keymap for
 * that key's character. Each layout owns its compiled keymap. The current layout, the observers
 * and the held modifier flags share one state object without a lock, so they belong to the main
 * thread.
 */
#include "platform/windows/PKeyboard.h"

#include <cstring>
#include <vector>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/windows/PRunLoop.h"

namespace {

// Virtual key code to evdev code; 0 where the virtual code has no key.
// Ctrl sits on the Command codes (55, 54), Alt on Option (58, 61), Super on
// Control (59, 62); Insert is Help and Num Lock the keypad Clear, as on
// PC keyboards.
constexpr unsigned short kVirtualToEvdev[PKeyCodeCount] = {
    30,  31,  32,  33,  35,  34,  44,  45,  46,  47,  // 0-9: A S D F H G Z X C V
    86,  48,  16,  17,  18,  19,  21,  20,  2,   3,   // 10-19: ISO key, B Q W E R Y T 1 2
    4,   5,   7,   6,   13,  10,  8,   12,  9,   11,  // 20-29: 3 4 6 5 = 9 7 - 8 0
    27,  24,  22,  26,  23,  25,  28,  38,  36,  40,  // 30-39: ] O U [ I P Return L J '
    37,  39,  43,  51,  53,  49,  50,  52,  15,  57,  // 40-49: K ; \ , / N M . Tab Space
    41,  14,  0,   1,   97,  29,  42,  58,  56,  125, // 50-59: ` Delete - Escape RCommand Command Shift Caps Option Control
    54,  100, 126, 0,   187, 83,  0,   55,  0,   78,  // 60-69: RShift ROption RControl Function F17 KP. - KP* - KP+
    0,   69,  115, 114, 113, 98,  96,  0,   74,  188, // 70-79: - Clear VolUp VolDown Mute KP/ Enter - KP- F18
    189, 117, 82,  79,  80,  81,  75,  76,  77,  71,  // 80-89: F19 KP= KP0 KP1 KP2 KP3 KP4 KP5 KP6 KP7
    190, 72,  73,  124, 89,  121, 63,  64,  65,  61,  // 90-99: F20 KP8 KP9 Yen Ro KP, F5 F6 F7 F3
    66,  67,  123, 87,  122, 183, 186, 184, 0,   68,  // 100-109: F8 F9 Eisu F11 Kana F13 F16 F14 - F10
    127, 88,  0,   185, 110, 102, 104, 111, 62,  107, // 110-119: Menu F12 - F15 Help Home PgUp FwdDelete F4 End
    60,  109, 59,  105, 106, 108, 103, 0,             // 120-127: F2 PgDn F1 Left Right Down Up -
};

// PC keys that have no virtual code of their own: Print is F13, Scroll
// Lock F14, Pause F15, the Help key Help.
struct EvdevAlias {
    unsigned short evdev;
    unsigned short keyCode;
};
constexpr EvdevAlias kEvdevAliases[] = {{99, 105}, {70, 107}, {119, 113}, {138, 114}};

constexpr unsigned kEvdevOffset = 8; // X keycodes start at 8

// The key table turned round, indexed by toolkit keycode. Virtual code 0 is evdev 30, so entry 38
// holds 0; entries without a key hold PKeyCodeNone, since 0 is a real code.
struct ReverseTable {
    unsigned short keyCode[256];
    ReverseTable()
    {
        for (auto& code : keyCode)
            code = PKeyCodeNone;
        // Zero in the table means no key and must be skipped, or entry 8 would claim one.
        for (unsigned vk = 0; vk < PKeyCodeCount; ++vk)
            if (kVirtualToEvdev[vk] && kVirtualToEvdev[vk] + kEvdevOffset < 256)
                keyCode[kVirtualToEvdev[vk] + kEvdevOffset] = static_cast<unsigned short>(vk);
        // Print is evdev 99, so entry 107 gives virtual code 105, as does the F13 key on evdev
        // 183. The aliases work only in this direction: code 105 maps back to 183.
        for (const auto& alias : kEvdevAliases)
            keyCode[alias.evdev + kEvdevOffset] = alias.keyCode;
    }
};

const ReverseTable& Reverse()
{
    static const ReverseTable table;
    return table;
}

// Dead keys stand for their spacing accents.
struct DeadKey {
    xkb_keysym_t sym;
    char32_t spacing;
};
constexpr DeadKey kDeadKeys[] = {
    {XKB_KEY_dead_grave, U'`'},         {XKB_KEY_dead_acute, U'\u00B4'},   {XKB_KEY_dead_circumflex, U'^'},
    {XKB_KEY_dead_tilde, U'~'},         {XKB_KEY_dead_macron, U'\u00AF'},  {XKB_KEY_dead_breve, U'\u02D8'},
    {XKB_KEY_dead_abovedot, U'\u02D9'}, {XKB_KEY_dead_diaeresis, U'\u00A8'}, {XKB_KEY_dead_abovering, U'\u02DA'},
    {XKB_KEY_dead_doubleacute, U'\u02DD'}, {XKB_KEY_dead_caron, U'\u02C7'}, {XKB_KEY_dead_cedilla, U'\u00B8'},
    {XKB_KEY_dead_ogonek, U'\u02DB'},
};

// Tries the keysym's own character first, then the dead-key table, because xkbcommon gives dead
// keys no character. 0 means the keysym types nothing, as for an arrow key.
char32_t SymToCharacter(xkb_keysym_t sym)
{
    if (sym == XKB_KEY_NoSymbol)
        return 0;
    char32_t c = xkb_keysym_to_utf32(sym);
    if (c)
        return c;
    for (const auto& dead : kDeadKeys)
        if (dead.sym == sym)
            return dead.spacing;
    return 0;
}

std::string SymToUTF8(xkb_keysym_t sym)
{
    char buffer[16] = {};
    int n = xkb_keysym_to_utf8(sym, buffer, sizeof buffer);
    // The count includes the terminating zero: "a" returns 2, a keysym without characters 0, and a
    // failure is negative.
    return n > 1 ? std::string(buffer) : std::string();
}

// Encodes one code point; U+00B4 becomes C2 B4. Zero, surrogates and values past 0x10FFFF give an
// empty string rather than malformed bytes.
std::string CharacterToUTF8(char32_t c)
{
    std::string out;
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// The current layout and the observers; main thread only.
struct KeyboardState {
    PKeyboardLayout* current = nullptr; // one reference
    // Set once the environment's layout has been tried, so that a failed compile is not repeated
    // on each call.
    bool environmentTried = false;
    struct Observer {
        uint64_t id;
        PKeyboardLayoutObserver observer;
        void* context;
    };
    std::vector<Observer> observers;
    uint64_t nextId = 1;
    uint64_t modifierFlags = 0;
};

KeyboardState& State()
{
    static KeyboardState state;
    return state;
}

} // namespace

// The compiled keymap and its context, one reference on each, with the modifier indices looked up
// once. An index the keymap lacks stays XKB_MOD_INVALID, which MaskOf turns into no bits.
struct PKeyboardLayout::Keymap {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_mod_index_t shift = XKB_MOD_INVALID;
    xkb_mod_index_t lock = XKB_MOD_INVALID;
    xkb_mod_index_t control = XKB_MOD_INVALID;
    xkb_mod_index_t alt = XKB_MOD_INVALID;
    xkb_mod_index_t super = XKB_MOD_INVALID;
    xkb_mod_index_t numLock = XKB_MOD_INVALID;

    ~Keymap()
    {
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
    }
};

namespace {

// Takes over the caller's references to both arguments. Without a keymap it gives the context back
// and returns null, so callers have nothing to clean up.
PKeyboardLayout::Keymap* FinishKeymap(xkb_context* context, xkb_keymap* keymap)
{
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    auto* k = new PKeyboardLayout::Keymap;
    k->context = context;
    k->keymap = keymap;
    k->shift = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    k->lock = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CAPS);
    k->control = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    k->alt = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT);
    k->super = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_LOGO);
    k->numLock = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_NUM);
    return k;
}

// Index 2 gives mask 4. An invalid index, or one past the 32-bit mask, gives 0, so a missing
// modifier is left out instead of shifting out of range.
xkb_mod_mask_t MaskOf(xkb_mod_index_t index)
{
    return index == XKB_MOD_INVALID || index >= 32 ? 0 : xkb_mod_mask_t(1) << index;
}

PKeyboardLayout::Keymap* CompileNames(const xkb_rule_names* names, bool environment)
{
    xkb_context* context =
        xkb_context_new(environment ? XKB_CONTEXT_NO_FLAGS : XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context)
        return nullptr;
    xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
    return FinishKeymap(context, xkb_keymap_new_from_names(context, names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

} // namespace

PKeyboardLayout::PKeyboardLayout(Keymap* keymap, const char* layoutName)
    : m_keymap(keymap), m_layoutName(layoutName ? layoutName : "")
{
}

PKeyboardLayout::~PKeyboardLayout()
{
    delete m_keymap;
}

PKeyboardLayout* PKeyboardLayout::CreateFromNames(const char* rules, const char* model, const char* layout,
                                                  const char* variant, const char* options)
{
    // Empty strings become null, the form in which xkbcommon fills in its default.
    auto field = [](const char* s) { return s && *s ? s : nullptr; };
    xkb_rule_names names{field(rules), field(model), field(layout), field(variant), field(options)};
    Keymap* keymap = CompileNames(&names, false);
    if (!keymap)
        return nullptr;
    return new PKeyboardLayout(keymap, field(layout) ? layout : "us");
}

PKeyboardLayout* PKeyboardLayout::CreateFromEnvironment()
{
    Keymap* keymap = CompileNames(nullptr, true);
    if (!keymap)
        return nullptr;
    const char* name = getenv("XKB_DEFAULT_LAYOUT");
    return new PKeyboardLayout(keymap, name && *name ? name : "us");
}

PKeyboardLayout* PKeyboardLayout::CreateFromKeymapText(const char* text)
{
    if (!text)
        return nullptr;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context)
        return nullptr;
    xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
    Keymap* keymap = FinishKeymap(
        context, xkb_keymap_new_from_string(context, text, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    return keymap ? new PKeyboardLayout(keymap, "") : nullptr;
}

// Asks a fresh xkbcommon state each time, so no modifier carries over between calls. The event
// flags are turned back into the toolkit's modifiers: Command holds Ctrl, Option Alt, and Control
// Super.
char32_t PKeyboardLayout::CharacterForKeyCode(unsigned keyCode, uint64_t modifierFlags) const
{
    unsigned keycode = PKeyCodeToToolkitKeycode(keyCode);
    if (!keycode)
        return 0;
    xkb_state* state = xkb_state_new(m_keymap->keymap);
    if (!state)
        return 0;
    xkb_mod_mask_t depressed = 0;
    if (modifierFlags & PEventModifierFlagShift)
        depressed |= MaskOf(m_keymap->shift);
    if (modifierFlags & PEventModifierFlagCommand)
        depressed |= MaskOf(m_keymap->control);
    if (modifierFlags & PEventModifierFlagOption)
        depressed |= MaskOf(m_keymap->alt);
    if (modifierFlags & PEventModifierFlagControl)
        depressed |= MaskOf(m_keymap->super);
    // The keypad gives its digits, as keypads without a Num Lock do.
    xkb_mod_mask_t locked = MaskOf(m_keymap->numLock);
    if (modifierFlags & PEventModifierFlagCapsLock)
        locked |= MaskOf(m_keymap->lock);
    // Num Lock and Caps Lock go in as locked, the rest as held; the last three zeros choose the
    // keymap's first layout group.
    xkb_state_update_mask(state, depressed, 0, locked, 0, 0, 0);
    char32_t c = SymToCharacter(xkb_state_key_get_one_sym(state, keycode));
    xkb_state_unref(state);
    return c;
}

// Searches level by level, so a key that gives the character unmodified wins over a lower key code
// that needs Shift. On a US layout "+" gives 69, the keypad key, and not 24, where it is the
// shifted "=". keyCode is left alone when nothing matches.
bool PKeyboardLayout::KeyCodeForCharacter(char32_t character, unsigned& keyCode) const
{
    // Keysyms without a character also come out as 0, so a search for 0 would match the first such
    // key.
    if (character == 0)
        return false;
    xkb_level_index_t levels = 0;
    for (unsigned vk = 0; vk < PKeyCodeCount; ++vk)
        if (unsigned keycode = PKeyCodeToToolkitKeycode(vk)) {
            xkb_level_index_t n = xkb_keymap_num_levels_for_key(m_keymap->keymap, keycode, 0);
            if (n > levels)
                levels = n;
        }
    for (xkb_level_index_t level = 0; level < levels; ++level)
        for (unsigned vk = 0; vk < PKeyCodeCount; ++vk) {
            unsigned keycode = PKeyCodeToToolkitKeycode(vk);
            if (!keycode || level >= xkb_keymap_num_levels_for_key(m_keymap->keymap, keycode, 0))
                continue;
            const xkb_keysym_t* syms = nullptr;
            int count = xkb_keymap_key_get_syms_by_level(m_keymap->keymap, keycode, 0, level, &syms);
            for (int i = 0; i < count; ++i)
                if (SymToCharacter(syms[i]) == character) {
                    keyCode = vk;
                    return true;
                }
        }
    return false;
}

// 0 can stand for no key because real results start at 9, Escape's evdev 1 plus 8.
unsigned PKeyCodeToToolkitKeycode(unsigned keyCode)
{
    if (keyCode >= PKeyCodeCount || kVirtualToEvdev[keyCode] == 0)
        return 0;
    return kVirtualToEvdev[keyCode] + kEvdevOffset;
}

unsigned PKeyCodeFromToolkitKeycode(unsigned keycode)
{
    if (keycode >= 256)
        return PKeyCodeNone;
    return Reverse().keyCode[keycode];
}

// The first character alone decides. Reading the second byte stays within the string, as the first
// is known not to be the terminator.
bool PKeyCharactersAreText(const char* chars)
{
    if (!chars || !*chars || static_cast<unsigned char>(chars[0]) < 0x20 || chars[0] == 0x7F)
        return false;
    // U+F700 to U+F7FF, the function keys, encode as EF 9C..9F xx.
    return !(static_cast<unsigned char>(chars[0]) == 0xEF && static_cast<unsigned char>(chars[1]) >= 0x9C &&
             static_cast<unsigned char>(chars[1]) <= 0x9F);
}

// These are the codes for which PKeyCodeModifierFlag gives a flag; the range and that switch must
// change together.
bool PKeyCodeIsModifierKey(unsigned keyCode)
{
    return keyCode >= 54 && keyCode <= 63;
}

uint64_t PKeyCodeModifierFlag(unsigned keyCode)
{
    switch (keyCode) {
    case 54:
    case 55:
        return PEventModifierFlagCommand;
    case 56:
    case 60:
        return PEventModifierFlagShift;
    case 57:
        return PEventModifierFlagCapsLock;
    case 58:
    case 61:
        return PEventModifierFlagOption;
    case 59:
    case 62:
        return PEventModifierFlagControl;
    case 63:
        return PEventModifierFlagFunction;
    default:
        return 0;
    }
}

PKeyboardLayout* PKeyboardGetCurrentLayout()
{
    KeyboardState& s = State();
    if (!s.current && !s.environmentTried) {
        // Marked before the attempt: if the compile fails, later calls return null at once until
        // PKeyboardSetCurrentLayout resets the mark.
        s.environmentTried = true;
        s.current = PKeyboardLayout::CreateFromEnvironment();
    }
    return s.current;
}

void PKeyboardSetCurrentLayout(PKeyboardLayout* layout)
{
    KeyboardState& s = State();
    // Retained before the old one is released, so that setting the layout that is already current
    // cannot destroy it.
    if (layout)
        layout->Retain();
    if (s.current)
        s.current->Release();
    s.current = layout;
    s.environmentTried = false;
    // A copy: an observer may add or remove observers.
    std::vector<KeyboardState::Observer> observers = s.observers;
    for (const auto& o : observers) {
        bool still = false;
        // An observer removed by an earlier one in this round is skipped, as its context may be
        // gone; one added during the round waits for the next change.
        for (const auto& live : s.observers)
            still = still || live.id == o.id;
        if (still)
            o.observer(o.context);
    }
}

// Ids count up from 1, and 0 reports a null observer. Registering the same pair twice gives two
// ids and two calls per change.
uint64_t PKeyboardAddLayoutObserver(PKeyboardLayoutObserver observer, void* context)
{
    if (!observer)
        return 0;
    KeyboardState& s = State();
    uint64_t id = s.nextId++;
    s.observers.push_back({id, observer, context});
    return id;
}

void PKeyboardRemoveLayoutObserver(uint64_t id)
{
    auto& observers = State().observers;
    for (size_t i = 0; i < observers.size(); ++i)
        if (observers[i].id == id) {
            observers.erase(observers.begin() + long(i));
            return;
        }
}

uint64_t PKeyboardGetCurrentModifierFlags()
{
    return State().modifierFlags;
}

void PKeyboardSetCurrentModifierFlags(uint64_t flags)
{
    State().modifierFlags = flags & PEventModifierFlagsDeviceIndependent;
}

// A modifier key returns early as FlagsChanged without characters; other keys become KeyDown or
// KeyUp with their text. Ctrl+C on a US layout gives the Command flag, and "c" as the characters
// ignoring modifiers.
PKeyEventFields PKeyboardTranslateToolkitKey(const PKeyboardLayout* layout, bool press, unsigned keyval,
                                             unsigned hardwareKeycode, unsigned state, bool repeat)
{
    PKeyEventFields fields;
    fields.keyCode = PKeyCodeFromToolkitKeycode(hardwareKeycode);
    uint64_t flags = 0;
    if (state & PToolkitStateShift)
        flags |= PEventModifierFlagShift;
    if (state & PToolkitStateLock)
        flags |= PEventModifierFlagCapsLock;
    if (state & PToolkitStateControl)
        flags |= PEventModifierFlagCommand;
    if (state & PToolkitStateAlt)
        flags |= PEventModifierFlagOption;
    if (state & (PToolkitStateMod4 | PToolkitStateSuper))
        flags |= PEventModifierFlagControl;

    // Pressing Shift with state 0 gives the Shift flag, and releasing it with the Shift bit in the
    // state gives 0. A Caps Lock press with the Lock bit set clears the flag; a release keeps what
    // the state says.
    if (uint64_t flag = PKeyCodeModifierFlag(fields.keyCode)) {
        // The state is the one before the event: the flags after it are
        // what a flags-changed event carries. Caps Lock toggles on press.
        fields.type = PEventType::FlagsChanged;
        if (flag == PEventModifierFlagCapsLock) {
            if (press)
                flags ^= flag;
        } else if (press) {
            flags |= flag;
        } else {
            flags &= ~flag;
        }
        fields.modifierFlags = flags;
        return fields;
    }

    fields.type = press ? PEventType::KeyDown : PEventType::KeyUp;
    fields.modifierFlags = flags;
    fields.repeat = press && repeat;
    fields.characters = SymToUTF8(keyval);
    // Only Shift is passed on, so Caps Lock does not count. A dead acute, which has no characters
    // of its own, gets its spacing accent here. With no layout or no character, the keysym's text
    // is used.
    char32_t plain = layout ? layout->CharacterForKeyCode(fields.keyCode, flags & PEventModifierFlagShift) : 0;
    fields.charactersIgnoringModifiers = plain ? CharacterToUTF8(plain) : fields.characters;
    return fields;
}
