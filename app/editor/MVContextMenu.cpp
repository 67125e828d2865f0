/*
 * Builds context menus item by item and later changes their items by id. Appending works on the
 * one menu passed in, while enabling, checking and finding walk its submenus recursively from
 * depth 0. Both walks compare tags only and pass over separators.
 */
#include "app/editor/MVContextMenu.h"

#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"

namespace {

// Deeper than any context menu goes; a guard against a menu tree that
// would loop.
constexpr int kMVMenuMaxDepth = 8;

// Tests an item before its submenu, so a parent wins over a child with the same id. The outputs
// are written only on a match.
bool MVMenuFindAt(PMenu& menu, int id, PMenu*& owner, unsigned long& index, int depth)
{
    // The root is depth 0, so nine levels are searched, 0 to 8.
    if (depth > kMVMenuMaxDepth)
        return false;
    for (unsigned long i = 0; i < menu.GetItemCount(); ++i) {
        if (!menu.IsSeparatorItem(i) && menu.GetItemTag(i) == id) {
            owner = &menu;
            index = i;
            return true;
        }
        if (PMenu* sub = menu.GetItemSubmenu(i))
            if (MVMenuFindAt(*sub, id, owner, index, depth + 1))
                return true;
    }
    return false;
}

// Unlike the find, this goes on after a match and also enters the matched item's own submenu.
void MVMenuEnableAt(PMenu& menu, int id, bool enable, int depth)
{
    if (depth > kMVMenuMaxDepth)
        return;
    for (unsigned long i = 0; i < menu.GetItemCount(); ++i) {
        if (!menu.IsSeparatorItem(i) && menu.GetItemTag(i) == id)
            menu.SetItemEnabled(i, enable);
        if (PMenu* sub = menu.GetItemSubmenu(i))
            MVMenuEnableAt(*sub, id, enable, depth + 1);
    }
}

} // namespace

void MVMenuAppend(PMenu& menu, int id, const char* text, MVMenuShortcut shortcut)
{
    menu.AddItem(text ? text : "", id);
    // The new item is the last one, so its index is the count less one.
    const unsigned long at = menu.GetItemCount() - 1;
    switch (shortcut) {
    case kMVMenuShortcutCommandX:
        menu.SetItemKeyEquivalent(at, "x", PEventModifierFlagCommand);
        break;
    case kMVMenuShortcutCommandC:
        menu.SetItemKeyEquivalent(at, "c", PEventModifierFlagCommand);
        break;
    case kMVMenuShortcutCommandV:
        menu.SetItemKeyEquivalent(at, "v", PEventModifierFlagCommand);
        break;
    case kMVMenuShortcutForwardDelete:
        menu.SetItemKeyEquivalent(at, "\x7f", 0);
        break;
    case kMVMenuShortcutCommandDelete:
        menu.SetItemKeyEquivalent(at, "\x08", PEventModifierFlagCommand);
        break;
    case kMVMenuShortcutNone:
        break;
    }
}

void MVMenuAppendSeparator(PMenu& menu) { menu.AddSeparatorItem(); }

PMenu* MVMenuAppendSubmenu(PMenu& menu, const char* title, int id)
{
    menu.AddItem(title ? title : "", id);
    PMenu* sub = new PMenu;
    // On failure the item holds no reference, so this release drops the only one.
    if (!menu.SetItemSubmenu(menu.GetItemCount() - 1, sub)) {
        sub->Release();
        return nullptr;
    }
    // The caller gets a borrowed pointer and must not release it.
    sub->Release(); // the item keeps it
    return sub;
}

// Passing kMVMenuNoId would change every item appended with that id.
void MVMenuEnable(PMenu& menu, int id, bool enable) { MVMenuEnableAt(menu, id, enable, 0); }

void MVMenuCheck(PMenu& menu, int id, bool check)
{
    PMenu* owner = nullptr;
    unsigned long index = 0;
    // owner stays null unless the search succeeds, so it is used only then.
    if (MVMenuFindAt(menu, id, owner, index, 0))
        owner->SetItemState(index, check ? 1 : 0);
}

bool MVMenuFind(PMenu& menu, int id, PMenu*& owner, unsigned long& index)
{
    return MVMenuFindAt(menu, id, owner, index, 0);
}
