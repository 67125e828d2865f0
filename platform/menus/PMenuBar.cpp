/*
 * Draws a menu's top-level items as a strip of titles and turns clicks and key presses into calls
 * on a target. Layout works out the title rectangles afresh from the current menu, and both
 * drawing and hit testing use it, so a click lands on the title that was drawn. A click is mapped
 * to a title, whose submenu is popped up and tracked before the choice goes to the target. A key
 * press skips the popup: the items are searched for a matching key equivalent and the target is
 * told at once.
 */
#include "platform/menus/PMenuBar.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PRunLoop.h"
#include "platform/drawing/PTextLayout.h"

namespace {

// Created on first use and then shared by Layout and DrawRect, so titles are measured in the font
// they are drawn in.
PFont* BarFont()
{
    static PFont* font = PFontCreateSystemFont(PFontGetSystemFontSize());
    return font;
}

struct KeyCodeCharacter {
    unsigned code;
    const char* utf8;
};

// Keys without a character of their own, by virtual key code.
const KeyCodeCharacter kKeyCodeCharacters[] = {
    {36, "\r"},           {51, "\x08"},         {53, "\x1b"},         {117, "\x7f"},
    {126, "\xef\x9c\x80"}, {125, "\xef\x9c\x81"}, {123, "\xef\x9c\x82"}, {124, "\xef\x9c\x83"},
    {122, "\xef\x9c\x84"}, {120, "\xef\x9c\x85"}, {99, "\xef\x9c\x86"},  {118, "\xef\x9c\x87"},
    {96, "\xef\x9c\x88"},  {97, "\xef\x9c\x89"},  {98, "\xef\x9c\x8a"},  {100, "\xef\x9c\x8b"},
    {101, "\xef\x9c\x8c"}, {109, "\xef\x9c\x8d"}, {103, "\xef\x9c\x8e"}, {111, "\xef\x9c\x8f"},
    {105, "\xef\x9c\x90"}, {107, "\xef\x9c\x91"}, {113, "\xef\x9c\x92"}, {106, "\xef\x9c\x93"},
    {64, "\xef\x9c\x94"},  {79, "\xef\x9c\x95"},  {80, "\xef\x9c\x96"},  {90, "\xef\x9c\x97"},
    {115, "\xef\x9c\xa9"}, {119, "\xef\x9c\xab"}, {116, "\xef\x9c\xac"}, {121, "\xef\x9c\xad"},
    {110, "\xef\x9c\xb5"}, {114, "\xef\x9d\x86"},
};

bool IsAsciiLetter(char c)
{
    // The bytes of a multi-byte UTF-8 character fall outside both ranges, so such text is never
    // taken for a letter.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Other flag bits are masked off on both sides of a comparison, so they cannot keep a shortcut
// from matching.
constexpr uint64_t kModifiers =
    PEventModifierFlagCommand | PEventModifierFlagShift | PEventModifierFlagOption | PEventModifierFlagControl;

} // namespace

// A null result tells PMenuKeyEquivalentMatches to fall back on the characters of the event.
const char* PMenuKeyEquivalentForKeyCode(unsigned keyCode)
{
    for (const KeyCodeCharacter& k : kKeyCodeCharacters)
        if (k.code == keyCode)
            return k.utf8;
    return nullptr;
}

// Compares the character first and the modifiers second. For punctuation, "?" with a Command mask
// matches a press of Command and Shift that yields "?", but with Command and Shift in the mask a
// press without Shift fails.
bool PMenuKeyEquivalentMatches(const char* key, uint64_t mask, const char* characters, uint16_t keyCode,
                               uint64_t modifiers)
{
    if (!key || !*key)
        return false;
    mask &= kModifiers;
    modifiers &= kModifiers;
    // Only shortcuts with a modifier besides Shift take keys from the
    // window, except the keys without a character.
    const char* special = PMenuKeyEquivalentForKeyCode(keyCode);
    // The key code wins over the characters: key code 36 counts as "\r" whatever text the event
    // carries.
    std::string pressed = special ? special : (characters ? characters : "");
    if (pressed.empty())
        return false;
    // Only a single ASCII letter is folded to lower case, on both sides, so "S" and "s" name the
    // same key and Shift is left to the mask.
    const bool letter = pressed.size() == 1 && IsAsciiLetter(pressed[0]);
    if (letter)
        pressed[0] = Lower(pressed[0]);
    std::string wanted = key;
    if (wanted.size() == 1 && IsAsciiLetter(wanted[0]))
        wanted[0] = Lower(wanted[0]);
    if (pressed != wanted)
        return false;
    // Here all four modifier bits must agree. Key "S" with a Command mask matches Command with S,
    // but not Command and Shift with S, although the letters are equal after folding.
    if (letter || special)
        return mask == modifiers;
    // A shifted punctuation character: Shift made the character.
    return (mask & ~PEventModifierFlagShift) == (modifiers & ~PEventModifierFlagShift) &&
           (!(mask & PEventModifierFlagShift) || (modifiers & PEventModifierFlagShift));
}

namespace {

// Walks the items in order and goes into each submenu where it stands, so the first match in that
// order wins. The menu passed in has depth 0, and menus deeper than 16 are not searched. The owner
// and index are written only on a match.
bool FindIn(PMenu* menu, const char* characters, uint16_t keyCode, uint64_t modifiers, PMenu*& owner,
            unsigned long& index, int depth)
{
    if (!menu || depth > 16)
        return false;
    for (unsigned long i = 0; i < menu->GetItemCount(); ++i) {
        // Skipping an item here also skips its whole submenu, so a disabled or hidden parent
        // silences the shortcuts below it.
        if (menu->IsSeparatorItem(i) || menu->IsItemHidden(i) || !menu->IsItemEnabled(i))
            continue;
        if (PMenu* sub = menu->GetItemSubmenu(i)) {
            if (FindIn(sub, characters, keyCode, modifiers, owner, index, depth + 1))
                return true;
            // An item with a submenu is not compared itself, so a key equivalent set on it has no
            // effect.
            continue;
        }
        if (PMenuKeyEquivalentMatches(menu->GetItemKeyEquivalent(i), menu->GetItemKeyEquivalentModifierMask(i),
                                      characters, keyCode, modifiers)) {
            owner = menu;
            index = i;
            return true;
        }
    }
    return false;
}

} // namespace

bool PMenuFindKeyEquivalent(PMenu* menu, const char* characters, uint16_t keyCode, uint64_t modifiers,
                            PMenu*& owner, unsigned long& index)
{
    return FindIn(menu, characters, keyCode, modifiers, owner, index, 0);
}

PMenuBar::PMenuBar()
{
    // The width starts at 0 and is for the owner to set. Titles are laid out even so, because
    // Layout takes only the height from the bounds.
    SetFrameSize(PSizeMake(0, kHeight));
}

PMenuBar::~PMenuBar()
{
    if (m_menu)
        m_menu->Release();
}

void PMenuBar::SetMenu(PMenu* menu)
{
    if (menu == m_menu)
        return;
    // Retained before the old menu is released, because the new one may be a submenu that only the
    // old menu keeps alive.
    if (menu)
        menu->Retain();
    if (m_menu)
        m_menu->Release();
    m_menu = menu;
    SetNeedsDisplay();
}

// Returns one rectangle per item, so a position in the result is also the item's index in the
// menu. A title measuring 30.2 points gets 31 + 2 * 9 = 49, so the first one spans x from 4 to 53
// and the next starts at 53.
std::vector<PRect> PMenuBar::Layout() const
{
    std::vector<PRect> rects;
    const unsigned long count = m_menu ? m_menu->GetItemCount() : 0;
    double x = 4;
    const double h = GetBounds().size.height;
    for (unsigned long i = 0; i < count; ++i) {
        if (m_menu->IsItemHidden(i) || m_menu->IsSeparatorItem(i)) {
            // The empty rectangle keeps the later indices in step and takes no room in the bar.
            rects.push_back(PRect{});
            continue;
        }
        const char* title = m_menu->GetItemTitle(i);
        const double w = std::ceil(PTextMeasureLine(BarFont(), title, std::strlen(title)).width) + 2 * kTitlePadding;
        rects.push_back(PRectMake(x, 0, w, h));
        x += w;
    }
    return rects;
}

PRect PMenuBar::GetTitleRect(long index) const
{
    const std::vector<PRect> rects = Layout();
    return index >= 0 && index < (long)rects.size() ? rects[(size_t)index] : PRect{};
}

long PMenuBar::TitleAtPoint(PPoint point) const
{
    const std::vector<PRect> rects = Layout();
    for (size_t i = 0; i < rects.size(); ++i) {
        const PRect& r = rects[i];
        // The right edge is excluded, so a point on the border of two titles belongs to the
        // right-hand one. Empty rectangles never match.
        if (r.size.width > 0 && point.x >= r.origin.x && point.x < r.origin.x + r.size.width && point.y >= 0 &&
            point.y < GetBounds().size.height)
            return (long)i;
    }
    return -1;
}

// Returns what the target answers, so false may also mean that the target declined the choice.
bool PMenuBar::OpenMenu(long index)
{
    if (!m_menu || index < 0 || (unsigned long)index >= m_menu->GetItemCount() ||
        !m_menu->IsItemEnabled((unsigned long)index))
        return false;
    PMenu* submenu = m_menu->GetItemSubmenu((unsigned long)index);
    if (!submenu)
        return false;
    // Tracking can run code that releases the bar or replaces its menu. Both references are held
    // to the end, since the bar's members are used after the popup and the choice does not retain
    // its menu.
    PRef<PMenuBar> hold;
    hold.Set(this);
    PRef<PMenu> holdMenu;
    holdMenu.Set(submenu);
    const PRect title = GetTitleRect(index);
    // Set only while the popup is tracked; DrawRect highlights the title with this index.
    m_open = index;
    SetNeedsDisplay();
    const PMenuChoice choice =
        submenu->PopUp(this, PPointMake(title.origin.x, title.origin.y + title.size.height), false);
    m_open = -1;
    SetNeedsDisplay();
    // The target is read after tracking, so one removed while the menu was open is not called.
    if (!choice.IsChosen() || !m_target)
        return false;
    return m_target->MenuBarChose(choice.menu, (unsigned long)choice.index, false);
}

bool PMenuBar::PerformKeyEquivalent(PEvent* event)
{
    if (!event || event->GetType() != PEventType::KeyDown || !m_menu || !m_target || IsHidden())
        return false;
    const auto* key = dynamic_cast<const PKeyEvent*>(event);
    // Key events supply their characters without the effect of the modifiers, which is the form
    // the matcher expects; other event types have only their plain characters.
    const char* characters = key ? key->GetCharactersIgnoringModifiers() : event->GetCharacters();
    PMenu* owner = nullptr;
    unsigned long index = 0;
    // Top-level titles that are disabled take no keys.
    for (unsigned long i = 0; i < m_menu->GetItemCount(); ++i) {
        if (!m_menu->IsItemEnabled(i) || m_menu->IsItemHidden(i))
            continue;
        if (PMenu* sub = m_menu->GetItemSubmenu(i)) {
            // The first match ends the search. The target's answer is returned even when it is
            // false, and later items are not tried.
            if (PMenuFindKeyEquivalent(sub, characters, event->GetKeyCode(), event->GetModifierFlags(), owner, index))
                return m_target->MenuBarChose(owner, index, true);
        } else if (!m_menu->IsSeparatorItem(i) &&
                   PMenuKeyEquivalentMatches(m_menu->GetItemKeyEquivalent(i),
                                             m_menu->GetItemKeyEquivalentModifierMask(i), characters,
                                             event->GetKeyCode(), event->GetModifierFlags())) {
            return m_target->MenuBarChose(m_menu, i, true);
        }
    }
    return false;
}

void PMenuBar::MouseDown(PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse)
        return;
    const PPoint at = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    // A point outside the titles gives -1, which OpenMenu refuses, so a click on the empty part of
    // the bar does nothing.
    OpenMenu(TitleAtPoint(at));
}

void PMenuBar::DrawRect(PGC* gc, PRect dirty)
{
    (void)dirty;
    const PRect b = GetBounds();
    PGCSetFillColor(gc, 0.94, 0.94, 0.94, 1);
    PGCFillRect(gc, b);
    PGCSetFillColor(gc, 0.78, 0.78, 0.78, 1);
    // The line covers the last point of the bar's height, from 23 to 24 at the default height.
    PGCFillRect(gc, PRectMake(b.origin.x, b.origin.y + b.size.height - 1, b.size.width, 1));
    if (!m_menu)
        return;
    const std::vector<PRect> rects = Layout();
    const double lineHeight = PFontGetLineHeight(BarFont());
    for (size_t i = 0; i < rects.size(); ++i) {
        const PRect r = rects[i];
        // Skips hidden items and separators, which Layout gave empty rectangles.
        if (!(r.size.width > 0))
            continue;
        const bool enabled = m_menu->IsItemEnabled(i);
        PColor colour = enabled ? PColor{0.1, 0.1, 0.1, 1} : PColor{0.6, 0.6, 0.6, 1};
        if ((long)i == m_open) {
            PGCSetFillColor(gc, 0.20, 0.45, 0.85, 1);
            // One point is left free above and below, so the highlight does not cover the line
            // along the bottom.
            PGCFillRect(gc, PRectMake(r.origin.x, r.origin.y + 1, r.size.width, r.size.height - 2));
            colour = PColor{1, 1, 1, 1};
        }
        const char* title = m_menu->GetItemTitle(i);
        PTextLayout* layout = PTextLayoutCreate();
        PTextLayoutSetText(layout, title, std::strlen(title));
        PTextLayoutSetFont(layout, BarFont());
        PTextLayoutSetForegroundColor(layout, colour);
        // Centred and rounded down to a whole point: a line height of 17 in a bar of 24 gives 3,
        // not 3.5.
        PTextLayoutDraw(layout, gc, PPointMake(r.origin.x + kTitlePadding, std::floor((r.size.height - lineHeight) / 2)));
        PTextLayoutRelease(layout);
    }
}
