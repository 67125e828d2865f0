/*
 * Builds pop-up menus item by item or from a table, and later enables or checks items by their
 * command. Appending goes to the innermost open submenu, which a small stack of borrowed pointers
 * tracks, while lookups start at the top menu and go down. Create has to come first: without a
 * menu the other operations do nothing.
 */
#include "mac/LCocoaMenu.h"

#include <cstdio>

#include "mac/LGuiImage.h"
#include "mac/LKey.h"
#include "platform/PKeyboard.h"
#include "platform/PMenu.h"

void LCocoaMenu::Create(LMacWindow* window, const char* title)
{
    Release();
    m_menu = new LPopupMenu;
    m_window = window;
    (void)title; // a pop-up menu shows no title
}

void LCocoaMenu::Release()
{
    delete m_menu;
    m_menu = nullptr;
    m_window = nullptr;
    // Resetting the depth is enough to retire the stack, since entries of m_open at or above it
    // are not read.
    m_depth = 0;
}

PMenu* LCocoaMenu::GetTargetMenu() const
{
    if (!m_menu)
        return nullptr;
    // With two submenus open the target is m_open[1]; with none it is the top menu.
    return m_depth > 0 ? m_open[m_depth - 1] : m_menu->GetMenu();
}

void LCocoaMenu::AppendMenuItem(int command, const char* text)
{
    if (PMenu* menu = GetTargetMenu())
        menu->AddItem(text ? text : "", command);
}

void LCocoaMenu::AppendMenuItemWithShortcut(int command, const char* text, const LKey& key)
{
    PMenu* menu = GetTargetMenu();
    if (!menu)
        return;
    menu->AddItem(text ? text : "", command);
    char character[8] = {};
    key.GetCharUTF8Lower(character);
    // A key that yields no character leaves the item in the menu, just without a shortcut.
    if (!character[0])
        return;
    const unsigned bits = key.GetValue();
    unsigned mask = 0;
    if (bits & kLKeyCommand)
        mask |= PEventModifierFlagCommand;
    if (bits & kLKeyShift)
        mask |= PEventModifierFlagShift;
    if (bits & kLKeyOption)
        mask |= PEventModifierFlagOption;
    if (bits & kLKeyControl)
        mask |= PEventModifierFlagControl;
    // The item was appended last, so its index is the count less one.
    menu->SetItemKeyEquivalent(menu->GetItemCount() - 1, character, mask);
}

void LCocoaMenu::AppendMenuSeparator()
{
    if (PMenu* menu = GetTargetMenu())
        menu->AddSeparatorItem();
}

namespace {

// The first item with the command in the menu or its submenus.
bool LCocoaMenuFind(PMenu* menu, int command, PMenu*& owner, unsigned long& index, int depth = 0)
{
    // The top menu is depth 0, so the search reaches eight levels of submenus, as many as
    // OpenSubmenu can nest.
    if (!menu || depth > 8)
        return false;
    for (unsigned long i = 0; i < menu->GetItemCount(); ++i) {
        // An item is tested before its own submenu, which makes the first match the topmost in
        // reading order. Separators are passed over, so their tag cannot match.
        if (!menu->IsSeparatorItem(i) && menu->GetItemTag(i) == command) {
            owner = menu;
            index = i;
            return true;
        }
        if (LCocoaMenuFind(menu->GetItemSubmenu(i), command, owner, index, depth + 1))
            return true;
    }
    return false;
}

} // namespace

void LCocoaMenu::EnableMenuItem(int command, bool enable)
{
    PMenu* owner = nullptr;
    unsigned long index = 0;
    if (m_menu && LCocoaMenuFind(m_menu->GetMenu(), command, owner, index))
        owner->SetItemEnabled(index, enable);
}

void LCocoaMenu::CheckMenuItem(int command, bool check)
{
    PMenu* owner = nullptr;
    unsigned long index = 0;
    if (m_menu && LCocoaMenuFind(m_menu->GetMenu(), command, owner, index))
        owner->SetItemState(index, check ? 1 : 0);
}

void LCocoaMenu::OpenSubmenu(const char* text)
{
    PMenu* menu = GetTargetMenu();
    if (!menu || m_depth == kMaxDepth)
        return;
    // Items that only open a submenu send nothing.
    menu->AddItem(text ? text : "", -1);
    PMenu* submenu = new PMenu;
    menu->SetItemSubmenu(menu->GetItemCount() - 1, submenu);
    // The stack's plain pointer stays usable because the parent item holds the submenu for as long
    // as the menu exists.
    submenu->Release(); // the item keeps it
    m_open[m_depth++] = submenu;
}

void LCocoaMenu::CloseSubmenu()
{
    if (m_depth > 0)
        --m_depth;
}

void LMenuAddItems(LCocoaMenu& menu, const LMenuItem* table, unsigned long start, unsigned long count,
                   const LKeyToCommandMap* keys, unsigned long keyCount)
{
    if (!table || !menu.IsCreated())
        return;
    // Table order alone gives the nesting: {-1, "File"}, {5, "Open"}, {0, null}, {-1, null} opens
    // a submenu, puts an item and a separator in it and closes it again.
    for (unsigned long i = start; i < start + count; ++i) {
        const LMenuItem& item = table[i];
        const bool hasText = item.text && *item.text;
        if (item.command == -1) {
            if (hasText)
                menu.OpenSubmenu(item.text);
            else
                menu.CloseSubmenu();
            continue;
        }
        // Command 0 with a text is not a separator and goes on as an ordinary item.
        if (item.command == 0 && !hasText) {
            menu.AppendMenuSeparator();
            continue;
        }
        unsigned long keyIndex = 0;
        if (keys && FindKey(keys, keyCount, item.command, keyIndex))
            menu.AppendMenuItemWithShortcut(item.command, item.text, keys[keyIndex].key);
        else
            menu.AppendMenuItem(item.command, item.text);
        if (item.image > 0) {
            PMenu* target = menu.GetTargetMenu();
            char name[16];
            // The resource is looked up by the number written as text, 12 becoming "12". If it
            // does not load, the item simply has no picture.
            std::snprintf(name, sizeof name, "%d", item.image);
            LGuiJPG image;
            if (image.LoadFromResource(name))
                target->SetItemImage(target->GetItemCount() - 1, image.GetImage());
        }
    }
}
