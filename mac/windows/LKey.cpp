#include "mac/windows/LKey.h"

#include <cctype>
#include <cstring>
#include <cwctype>

#include "library/core/LCharsets.h"
#include "platform/windows/PKeyboard.h"

PKeyboardLayout* LKey::pUCKeyLayout = nullptr;
bool LKey::bGettingKeyLayoutFailed = false;
bool LKey::bNotificationRegistered = false;
bool LKey::bKeysChangeWithCommand = false;

namespace {

constexpr unsigned kLCharsetsCaseLimit = 260;

uint64_t LKeyEventFlagsOfClassic(unsigned modifiers)
{
    uint64_t flags = 0;
    if (modifiers & kLKeyClassicCommand)
        flags |= PEventModifierFlagCommand;
    if (modifiers & kLKeyClassicShift)
        flags |= PEventModifierFlagShift;
    if (modifiers & kLKeyClassicCapsLock)
        flags |= PEventModifierFlagCapsLock;
    if (modifiers & kLKeyClassicOption)
        flags |= PEventModifierFlagOption;
    if (modifiers & kLKeyClassicControl)
        flags |= PEventModifierFlagControl;
    return flags;
}

// The keys that keep their code in bits 24-31.
bool LKeyIsSpecialKeyCode(unsigned code)
{
    static constexpr unsigned char kCodes[] = {36, 48, 51, 53, 64, 71, 72, 73, 74, 76, 79, 80, 90, 96,
                                               97, 98, 99, 100, 101, 103, 105, 106, 107, 109, 110, 111, 113, 114,
                                               115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126};
    for (unsigned char c : kCodes)
        if (c == code)
            return true;
    return false;
}

const char* LKeyCodeName(unsigned code)
{
    struct Name {
        unsigned char code;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {36, "↩"},          {48, "⇥"},          {49, "␣"},       {51, "⌫"},   {53, "⎋"},    {57, "Caps Lock"},
        {64, "F17"},        {71, "Num Lock"},   {72, "Volume Up"}, {73, "Volume Down"}, {74, "Mute"}, {76, "⌤"},
        {79, "F18"},        {80, "F19"},        {90, "F20"},     {96, "F5"},  {97, "F6"},   {98, "F7"},
        {99, "F3"},         {100, "F8"},        {101, "F9"},     {103, "F11"}, {105, "F13"}, {106, "F16"},
        {107, "F14"},       {109, "F10"},       {110, "Menu"},   {111, "F12"}, {113, "F15"}, {114, "Help"},
        {115, "↖"},         {116, "⇞"},         {117, "⌦"},      {118, "F4"}, {119, "↘"},   {120, "F2"},
        {121, "⇟"},         {122, "F1"},        {123, "←"},      {124, "→"},  {125, "↓"},   {126, "↑"},
    };
    for (const auto& n : kNames)
        if (n.code == code)
            return n.name;
    return "Unknown";
}

// Printable: not a control character, not a surrogate, not the private
// use area that function keys produce.
bool LKeyIsPrintable(unsigned short c)
{
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return false;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    if (c >= 0xE000 && c <= 0xF8FF)
        return false;
    return true;
}

unsigned short LKeyUpperUnit(unsigned short c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    wint_t u = std::towupper(c);
    return u <= 0xFFFF ? static_cast<unsigned short>(u) : c;
}

void LKeyUnitToUTF8(unsigned short unit, char* out)
{
    const char16_t text[2] = {static_cast<char16_t>(unit), 0};
    LCopyUTF8FromUnicode(out, text, 7);
}

void LKeyConvertCase(char* text, bool upper)
{
    if (!text || strnlen(text, kLCharsetsCaseLimit) >= kLCharsetsCaseLimit)
        return; // longer than the buffer may be: left alone
    char32_t decoded[kLCharsetsCaseLimit + 1];
    if (LCopyUTF32FromUTF8Native(decoded, text, kLCharsetsCaseLimit + 1) != kLCharsetsAllConverted)
        return; // ill-formed
    char out[kLCharsetsCaseLimit];
    uint64_t length = 0;
    for (const char32_t* p = decoded; *p; ++p) {
        char32_t converted[2] = {static_cast<char32_t>(upper ? std::towupper(*p) : std::towlower(*p)), 0};
        char bytes[8];
        LCopyUTF8FromUTF32Native(bytes, converted, sizeof bytes);
        uint64_t n = std::strlen(bytes);
        if (length + n + 1 > sizeof out)
            break; // whole characters only
        std::memcpy(out + length, bytes, n);
        length += n;
    }
    out[length] = 0;
    std::memcpy(text, out, length + 1);
}

} // namespace

LKey::LKey(unsigned int value, bool capsLock) : m_key(value), m_capsLock(capsLock)
{
    if (!capsLock && ((value >= 65 && value <= 90) || (value >= 192 && value <= 222 && value != 215)))
        m_shiftedChar = kShiftedYes;
    else if (value != 0 && value <= 0xFFFF)
        m_shiftedChar = kShiftedUnknown;
}

bool LKey::IsShiftedChar() const
{
    if (m_shiftedChar == kShiftedUnknown) {
        m_shiftedChar = kShiftedNo;
        const PKeyboardLayout* layout = GetUCKeyboardLayout();
        unsigned code = 0;
        if (layout && layout->KeyCodeForCharacter(m_key, code)) {
            unsigned short without = KeyCodeToChar(code, 0);
            unsigned short with = KeyCodeToChar(code, kLKeyClassicShift);
            if (LKeyUpperUnit(without) != LKeyUpperUnit(with) && with == m_key)
                m_shiftedChar = kShiftedYes;
        }
    }
    return m_shiftedChar == kShiftedYes;
}

bool LKey::FindKeyCode(unsigned& keyCode) const
{
    if (m_key > 0xFFFFFF) {
        keyCode = m_key >> 24;
        return true;
    }
    const PKeyboardLayout* layout = GetUCKeyboardLayout();
    unsigned short c = m_key & 0xFFFF;
    return layout && c && layout->KeyCodeForCharacter(c, keyCode);
}

unsigned short LKey::GetCharUCS2() const
{
    unsigned code = 0;
    if (!FindKeyCode(code)) {
        unsigned short c = m_key & 0xFFFF;
        if (IsShiftedChar() || m_capsLock || c >= 0x80)
            return c;
        return static_cast<unsigned short>(std::tolower(c));
    }
    unsigned modifiers = 0;
    if (m_capsLock)
        modifiers |= kLKeyClassicCapsLock;
    if (IsShiftedChar() || (m_key & kLKeyShift))
        modifiers |= kLKeyClassicShift;
    return KeyCodeToChar(code, modifiers);
}

void LKey::GetCharUTF8(char* out) const
{
    if (!out)
        return;
    unsigned short c = GetCharUCS2();
    out[0] = 0;
    if (c)
        LKeyUnitToUTF8(c, out);
}

void LKey::GetCharUTF8Upper(char* out) const
{
    GetCharUTF8(out);
    LCharsetsUpperCase(out);
}

void LKey::GetCharUTF8Lower(char* out) const
{
    GetCharUTF8(out);
    LCharsetsLowerCase(out);
}

bool LKey::IsShiftableNonAlphaChar() const
{
    if (!LKeyIsPrintable(GetCharUCS2()))
        return false;
    unsigned code = 0;
    if (!FindKeyCode(code))
        return false;
    return LKeyUpperUnit(KeyCodeToChar(code, 0)) != LKeyUpperUnit(KeyCodeToChar(code, kLKeyClassicShift));
}

const LKeyModifierName kLKeyModifierNames[4] = {
    {kLKeyControl, "Super", "⌃"},
    {kLKeyOption, "Alt", "⌥"},
    {kLKeyShift, "Shift", "⇧"},
    {kLKeyCommand, "Ctrl", "⌘"},
};

const char* LKeyModifierDisplayName(unsigned bit)
{
    for (const LKeyModifierName& m : kLKeyModifierNames)
        if (m.bit == bit)
            return m.name;
    return "";
}

namespace {

void LKeyAppendModifiers(LStringLongTemplate<char>& out, unsigned key, bool glyphs, bool shift)
{
    for (const LKeyModifierName& m : kLKeyModifierNames) {
        if (!(key & m.bit) || (m.bit == kLKeyShift && !shift))
            continue;
        if (glyphs) {
            out.Append(m.glyph);
        } else {
            out.Append(m.name);
            out.Append("+");
        }
    }
}

} // namespace

void LKey::Describe(LStringLongTemplate<char>& out, bool glyphs) const
{
    out.Empty();
    if (m_key == 0)
        return;
    LKeyAppendModifiers(out, m_key, glyphs, !IsShiftableNonAlphaChar());
    if ((m_key & ~kLKeyModifierMask) == 0) {
        // The modifier keys alone: no key after the last name.
        if (!glyphs && out.GetLength() > 0)
            out.SetLength(out.GetLength() - 1);
        return;
    }
    unsigned short c = GetCharUCS2();
    if (LKeyIsPrintable(c)) {
        char text[8];
        LKeyUnitToUTF8(c, text);
        LCharsetsUpperCase(text);
        out.Append(text);
        return;
    }
    unsigned code = 0;
    if (m_key > 0xFFFFFF)
        code = m_key >> 24;
    else if (GetUCKeyboardLayout())
        code = CharToKeyCode(m_key & 0xFFFF);
    else {
        out.Append("Unknown");
        return;
    }
    out.Append(LKeyCodeName(code));
}

void LKey::DescribeSpace(LStringLongTemplate<char>& out, bool glyphs) const
{
    out.Empty();
    LKeyAppendModifiers(out, m_key, glyphs, true);
    out.Append("Space");
}

void LKey::GetGlyphDescription(LStringLongTemplate<char>& out) const
{
    Describe(out, true);
}

void LKey::GetDescriptionSpace(LStringLongTemplate<char>& out, bool glyphs) const
{
    DescribeSpace(out, glyphs);
}

void LKey::GetDescription(LStringLongTemplate<char>& out, bool glyphs) const
{
    char upper[8];
    GetCharUTF8Upper(upper);
    if (std::strcmp(upper, " ") == 0)
        DescribeSpace(out, glyphs);
    else
        Describe(out, glyphs);
}

void LKey::GetDescription(char* out) const
{
    if (!out)
        return;
    LStringLongTemplate<char> text;
    GetDescription(text);
    utf8strlcpy(out, text.GetString(), 260);
}

unsigned short LKey::KeyCodeToChar(unsigned int keyCode, unsigned int modifiers, unsigned short)
{
    const PKeyboardLayout* layout = GetUCKeyboardLayout();
    if (!layout)
        return 0;
    char32_t c = layout->CharacterForKeyCode(keyCode, LKeyEventFlagsOfClassic(modifiers & 0xFF00));
    if (c >= 0x10000)
        return static_cast<unsigned short>(0xD800 + ((c - 0x10000) >> 10));
    return static_cast<unsigned short>(c);
}

unsigned short LKey::CharToKeyCode(unsigned short character)
{
    return CharToKeyCode(character, GetUCKeyboardLayout());
}

unsigned short LKey::CharToKeyCode(unsigned short character, const PKeyboardLayout* layout)
{
    unsigned code = 0;
    if (!layout || !layout->KeyCodeForCharacter(character, code))
        return 0;
    return static_cast<unsigned short>(code);
}

const PKeyboardLayout* LKey::GetUCKeyboardLayout()
{
    if (pUCKeyLayout)
        return pUCKeyLayout;
    if (bGettingKeyLayoutFailed)
        return nullptr;
    if (!bNotificationRegistered) {
        bNotificationRegistered = true;
        PKeyboardAddLayoutObserver(&LKey::EvKeyboardLayoutChanged, nullptr);
    }
    PKeyboardLayout* layout = PKeyboardGetCurrentLayout();
    if (!layout) {
        bGettingKeyLayoutFailed = true;
        return nullptr;
    }
    layout->Retain();
    pUCKeyLayout = layout;
    // Layouts that switch to another one while Command is held give key 0
    // another character with Command.
    bKeysChangeWithCommand = layout->CharacterForKeyCode(0, 0) != layout->CharacterForKeyCode(0, PEventModifierFlagCommand);
    return layout;
}

void LKey::EvKeyboardLayoutChanged(void*)
{
    if (pUCKeyLayout)
        pUCKeyLayout->Release();
    pUCKeyLayout = nullptr;
    bGettingKeyLayoutFailed = false;
    bKeysChangeWithCommand = false;
    GetUCKeyboardLayout();
}

LKey LKeyFromRawKeyEvent(PEvent* event)
{
    if (!event)
        return LKey();
    const uint64_t flags = event->GetModifierFlags();
    const unsigned modifiers = LKeyModifiersFromEventFlags(flags);
    const bool capsLock = (flags & PEventModifierFlagCapsLock) != 0;
    const unsigned code = event->GetKeyCode();
    if (PKeyCodeIsModifierKey(code))
        return LKey(modifiers, capsLock);
    if (LKeyIsSpecialKeyCode(code))
        return LKey(modifiers | LKeyValueOfCode(code), capsLock);
    unsigned short c = 0;
    if (LKey::GetUCKeyboardLayout() && code < PKeyCodeCount)
        c = LKey::KeyCodeToChar(code, LKey::bKeysChangeWithCommand ? kLKeyClassicCommand : 0);
    if (c) {
        if (c < 0x80)
            c = static_cast<unsigned short>(std::toupper(c));
        // The letter is upper case by convention only: Shift is in the
        // value when it was held, so the key produces its own character.
        LKey key(modifiers | c, capsLock);
        key.m_shiftedChar = LKey::kShiftedNo;
        return key;
    }
    // No layout, or no character there: the event's own characters.
    auto* keyEvent = dynamic_cast<PKeyEvent*>(event);
    const char* text = keyEvent ? keyEvent->GetCharactersIgnoringModifiers() : event->GetCharacters();
    char16_t units[3] = {};
    LCopyUnicodeFromUTF8(units, text, 3);
    if (units[0] && !(units[0] >= 0xD800 && units[0] <= 0xDFFF))
        return LKey(modifiers | units[0], capsLock);
    if (code < 256)
        return LKey(modifiers | LKeyValueOfCode(code), capsLock);
    return LKey(0, capsLock);
}

unsigned LKeyModifiersFromEventFlags(uint64_t flags)
{
    unsigned bits = 0;
    if (flags & PEventModifierFlagCommand)
        bits |= kLKeyCommand;
    if (flags & PEventModifierFlagShift)
        bits |= kLKeyShift;
    if (flags & PEventModifierFlagOption)
        bits |= kLKeyOption;
    if (flags & PEventModifierFlagControl)
        bits |= kLKeyControl;
    return bits;
}

bool FindKey(const LKeyToCommandMap* table, unsigned long count, int command, unsigned long& index)
{
    if (!table)
        return false;
    for (unsigned long i = 0; i < count; ++i)
        if (table[i].command == command) {
            index = i;
            return true;
        }
    return false;
}

void LCharsetsUpperCase(char* text)
{
    LKeyConvertCase(text, true);
}

void LCharsetsLowerCase(char* text)
{
    LKeyConvertCase(text, false);
}
