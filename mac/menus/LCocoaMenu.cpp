/*
 * Builds and edits native menus and turns a click on an item into a command. The LCocoaMenuImpl
 * methods work on bare PMenu trees and find items by command, stored as the item's tag, with -1
 * for items that only open a submenu. LCocoaMenu wraps one such tree and adds a stack of open
 * submenus, so that append calls go to the innermost one until it is closed. The table functions
 * at the end drive that stack from rows of LMenuItem, calling each other once per nesting level.
 * The popup targets and iChild are plain globals shared by every menu, with no locking.
 */
#include "mac/menus/LCocoaMenu.h"

#include <cstdio>
#include <cstring>

#include "library/core/LString.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/windows/LMacWindow.h"
#include "mac/windows/LMacWindowManager.h"
#include "mac/menus/LMainMenu.h"
#include "mac/controls/LPaintControl.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuBar.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

PMenu* LCocoaMenu::pHelpMenu = nullptr;
// How deep the table functions are in submenu rows. At 0, LMenuAdd first removes a submenu of the
// same title; above 0 it adds without looking. Code that changes it must put the old value back.
int iChild = 0;

namespace {

// Where the commands of the current popup go. HandleItemClick asks the paint control first, then
// this window, and only then the window stored in the menu. Neither pointer is owned, and null
// means no such target.
LMacWindow* gPopupWindow = nullptr;
LPaintControl* gPopupPaintControl = nullptr;

// A lead byte whose sequence the cut left unfinished goes with it.
void TrimPartialCharacter(char* text)
{
    // Steps back over the trailing continuation bytes to the last lead byte, then compares the
    // bytes present with the number that lead asks for. A text cut after C3 of the pair C3 A9 has
    // 1 byte where 2 are needed, so the C3 becomes the terminator.
    size_t n = std::strlen(text);
    size_t start = n;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    // The text is empty or holds continuation bytes alone, so there is no lead byte to judge and
    // it stays as it is.
    if (start == 0)
        return;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (n - (start - 1) < need)
        text[start - 1] = 0;
}

// Calls f(menu, index) for every item with the command, depth first.
template <class F>
void ForEachItem(PMenu* menu, int command, F&& f, int depth = 0)
{
    // The tag -1 is shared by all items that only open a submenu, so it never counts as a command
    // to look for. The depth limit ends the walk in very deep trees.
    if (!menu || command == -1 || depth > 16)
        return;
    for (unsigned long i = 0; i < menu->GetItemCount(); ++i) {
        if (menu->GetItemTag(i) == command)
            f(menu, i);
        // f may have changed the menu, so the index is checked again before the submenu is read.
        if (i < menu->GetItemCount())
            ForEachItem(menu->GetItemSubmenu(i), command, f, depth + 1);
    }
}

// Climbs from the menu through its supermenus, at most 32 levels, until it meets the main menu
// bar. A popup that hangs nowhere gives false.
bool InMenuBar(PMenu* menu)
{
    PMenu* bar = LMainMenu::GetMenuBar();
    for (int depth = 0; menu && depth < 32; ++depth, menu = menu->GetSupermenu())
        if (menu == bar)
            return bar != nullptr;
    return false;
}

} // namespace

// The callers here pass buffers of 260 bytes. The preparation can cut a long caption in the middle
// of a UTF-8 character, so the end is trimmed afterwards.
void LMenuPrepareCaption(char* out, const char* caption)
{
    if (!out)
        return;
    LPrepareForMenuItem(out, caption);
    TrimPartialCharacter(out);
}

// Turns a key into the text and modifier mask of a menu shortcut. The character is looked up in
// the keyboard layout first, then brought to the form menus expect, and the mask is built last
// because it depends on whether Shift is already part of the character. The buffer needs at least
// 7 bytes.
void LMenuKeyEquivalentForLKey(const LKey& key, char* character, uint64_t& modifierMask)
{
    character[0] = 0;
    modifierMask = 0;
    const unsigned v = key.GetValue();
    const bool caps = key.IsCapsLock(), shifted = key.IsShiftedChar();
    unsigned layoutModifiers = 0;
    if (shifted || (v & kLKeyShift))
        layoutModifiers |= kLKeyClassicShift;
    if (caps)
        layoutModifiers |= kLKeyClassicCapsLock;
    unsigned short ch = 0;
    const bool special = v > 0xFFFFFF;
    // Values above 0xFFFFFF carry a key code in their top byte; smaller ones carry a 16-bit
    // character in the low half.
    if (special) {
        ch = LKey::KeyCodeToChar(v >> 24, layoutModifiers);
    } else {
        const unsigned short c = static_cast<unsigned short>(v & 0xFFFF);
        const unsigned short code = LKey::CharToKeyCode(c);
        // Key code 0 is the A key on a Mac, so 0 is taken as a real key only for a or A and as no
        // match for other characters.
        if (LKey::GetUCKeyboardLayout() && (code != 0 || c == 'A' || c == 'a'))
            ch = LKey::KeyCodeToChar(code, layoutModifiers);
        // Without a layout, or when the layout gives nothing, the key's own character is used. A
        // plain 'S' becomes 's', while Caps Lock or a shifted character keeps the capital.
        if (!ch) {
            ch = c;
            if (!caps && !shifted && ch >= 'A' && ch <= 'Z')
                ch = static_cast<unsigned short>(ch - 'A' + 'a');
        }
    }
    bool dropShift = false;
    const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    // A capital as a menu shortcut implies Shift by itself. Letters are therefore lower-cased and
    // Shift travels in the mask alone: Command+Shift+S gives "s" with both flags.
    if (letter) {
        if (ch <= 'Z')
            ch = static_cast<unsigned short>(ch - 'A' + 'a');
    } else if ((v & kLKeyShift) && !special && LKey(v & 0xFFFF).IsShiftableNonAlphaChar()) {
        // Shift already went into the layout lookup, so the character is the one Shift types.
        // Setting the flag as well would ask for Shift twice.
        dropShift = true;
    }
    // UTF-8 of the 16-bit character.
    if (ch < 0x80) {
        character[0] = char(ch);
        character[1] = 0;
    } else if (ch < 0x800) {
        character[0] = char(0xC0 | (ch >> 6));
        character[1] = char(0x80 | (ch & 0x3F));
        character[2] = 0;
    } else {
        // Three bytes cover the rest of the 16-bit range: 0x20AC becomes E2 82 AC.
        character[0] = char(0xE0 | (ch >> 12));
        character[1] = char(0x80 | ((ch >> 6) & 0x3F));
        character[2] = char(0x80 | (ch & 0x3F));
        character[3] = 0;
    }
    // Keys with a fixed menu text replace whatever the layout gave. At most 6 bytes and the
    // terminator are written, which fits the 8-byte buffers of the callers.
    if (special)
        if (const char* fixed = PMenuKeyEquivalentForKeyCode(v >> 24))
            std::snprintf(character, 7, "%s", fixed);
    if (v & kLKeyCommand)
        modifierMask |= PEventModifierFlagCommand;
    if (v & kLKeyControl)
        modifierMask |= PEventModifierFlagControl;
    if ((v & kLKeyShift) && !dropShift)
        modifierMask |= PEventModifierFlagShift;
    if (v & kLKeyOption)
        modifierMask |= PEventModifierFlagOption;
}

// ---- LCocoaMenuImpl

PMenu* LCocoaMenuImpl::CreateMenu(const char* title, LMacWindow* window)
{
    // The caller owns the new menu; OpenSubmenu, for one, adopts it into a PRef.
    PMenu* menu = new PMenu;
    SetTitle(menu, title);
    menu->SetOwnerData(window);
    return menu;
}

// Returns the window of the nearest menu up the chain that has one, so submenus without a window
// of their own use that of their parent. The climb stops after 32 levels.
LMacWindow* LCocoaMenuImpl::GetWindow(PMenu* menu)
{
    for (int depth = 0; menu && depth < 32; ++depth, menu = menu->GetSupermenu())
        if (menu->GetOwnerData())
            return static_cast<LMacWindow*>(menu->GetOwnerData());
    return nullptr;
}

void LCocoaMenuImpl::SetWindow(PMenu* menu, LMacWindow* window)
{
    if (menu)
        menu->SetOwnerData(window);
}

// Sets the window in the menu and in each submenu below it. Items without a submenu pass null,
// which ends the recursion.
void LCocoaMenuImpl::SetWindowDeep(PMenu* menu, LMacWindow* window)
{
    if (!menu)
        return;
    menu->SetOwnerData(window);
    for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
        SetWindowDeep(menu->GetItemSubmenu(i), window);
}

// Finds the first match in depth-first order, where an item comes before those in its own submenu.
// The owner may thus be a nested menu. Without a match, owner and index keep the caller's values.
bool LCocoaMenuImpl::FindFirstItem(PMenu* menu, int command, PMenu*& owner, unsigned long& index)
{
    bool found = false;
    ForEachItem(menu, command, [&](PMenu* m, unsigned long i) {
        // The walk can't be stopped early, so the flag keeps later matches from replacing the
        // first.
        if (!found) {
            owner = m;
            index = i;
            found = true;
        }
    });
    return found;
}

void LCocoaMenuImpl::InsertItemAtIndex(PMenu* menu, int command, unsigned long index, const char* title)
{
    if (!menu)
        return;
    char prepared[260];
    LMenuPrepareCaption(prepared, title);
    // All negative commands are stored as -1, so such items can't be found by command and send
    // nothing when clicked.
    menu->InsertItem(index, prepared, command < 0 ? -1 : command);
}

void LCocoaMenuImpl::AddItem(PMenu* menu, int command, const char* title)
{
    if (menu)
        InsertItemAtIndex(menu, command, menu->GetItemCount(), title);
}

void LCocoaMenuImpl::AddItemWithShortcut(PMenu* menu, int command, const char* title, const LKey& key)
{
    if (!menu)
        return;
    AddItem(menu, command, title);
    char character[8];
    uint64_t mask = 0;
    LMenuKeyEquivalentForLKey(key, character, mask);
    // AddItem appended the item, so it is the last one and the shortcut goes there.
    menu->SetItemKeyEquivalent(menu->GetItemCount() - 1, character, mask);
}

bool LCocoaMenuImpl::InsertItemBeforeCommand(PMenu* menu, int command, int before, const char* title)
{
    PMenu* owner = nullptr;
    unsigned long index = 0;
    if (!FindFirstItem(menu, before, owner, index))
        return false;
    // The new item goes into the menu that holds the match, which may be a submenu of the one
    // passed in.
    InsertItemAtIndex(owner, command, index, title);
    return true;
}

bool LCocoaMenuImpl::InsertItemAfterCommand(PMenu* menu, int command, int after, const char* title)
{
    PMenu* owner = nullptr;
    unsigned long index = 0;
    if (!FindFirstItem(menu, after, owner, index))
        return false;
    InsertItemAtIndex(owner, command, index + 1, title);
    return true;
}

bool LCocoaMenuImpl::RemoveItem(PMenu* menu, int command)
{
    bool any = false;
    // One at a time: a removal shifts the indices after it.
    PMenu* owner = nullptr;
    unsigned long index = 0;
    // Each round searches again from the top, since the last removal made the old index stale. The
    // loop ends once no item has the command; -1 is never found and removes nothing.
    while (FindFirstItem(menu, command, owner, index)) {
        owner->RemoveItem(index);
        any = true;
    }
    return any;
}

void LCocoaMenuImpl::AddSeparator(PMenu* menu)
{
    if (menu)
        menu->AddSeparatorItem();
}

void LCocoaMenuImpl::InsertSeparatorAtIndex(PMenu* menu, unsigned long index, int command)
{
    if (menu)
        menu->InsertSeparatorItem(index, command);
}

bool LCocoaMenuImpl::InsertSeparatorBeforeCommand(PMenu* menu, int before, int separatorCommand)
{
    PMenu* owner = nullptr;
    unsigned long index = 0;
    if (!FindFirstItem(menu, before, owner, index))
        return false;
    owner->InsertSeparatorItem(index, separatorCommand);
    return true;
}

void LCocoaMenuImpl::AddSubmenu(PMenu* menu, const char* title, PMenu* submenu)
{
    if (!menu || !submenu)
        return;
    AddItem(menu, -1, title);
    // A menu can hang under one supermenu only, so a submenu already in use is attached as a copy.
    // Later changes to the original then don't show in this menu. A free one is attached itself.
    PRef<PMenu> use;
    if (submenu->GetSupermenu())
        use = PRef<PMenu>::Adopt(submenu->Copy());
    else
        use.Set(submenu);
    menu->SetItemSubmenu(menu->GetItemCount() - 1, use.Get());
}

bool LCocoaMenuImpl::AddSubmenuForCommand(PMenu* menu, int command, PMenu* submenu)
{
    PMenu* owner = nullptr;
    unsigned long index = 0;
    if (!submenu || !FindFirstItem(menu, command, owner, index))
        return false;
    PRef<PMenu> use;
    if (submenu->GetSupermenu())
        use = PRef<PMenu>::Adopt(submenu->Copy());
    else
        use.Set(submenu);
    // The submenu takes over the title of the item it hangs from.
    use->SetTitle(owner->GetItemTitle(index));
    // A bar that a modal run disabled keeps the new submenu disabled too:
    // the count is lowered to 0 and raised again around the attaching.
    unsigned long steps = 0;
    // With a count of 2, two enabling calls come before the attaching and two disabling calls
    // after it, which leaves the count at 2. Menus outside the bar skip this.
    if (InMenuBar(owner)) {
        while (LMainMenu::uRefCount > 0) {
            LMainMenu::EnableMenus();
            ++steps;
        }
    }
    owner->SetItemSubmenu(index, use.Get());
    for (unsigned long i = 0; i < steps; ++i)
        LMainMenu::DisableMenus();
    return true;
}

// Compares pointers among the direct items only, so a submenu that was attached as a copy is not
// found through its original.
void LCocoaMenuImpl::RemoveSubmenu(PMenu* menu, PMenu* submenu)
{
    if (!menu || !submenu)
        return;
    for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
        if (menu->GetItemSubmenu(i) == submenu) {
            menu->RemoveItem(i);
            return;
        }
}

void LCocoaMenuImpl::RemoveSubmenuByTitle(PMenu* menu, const char* title)
{
    RemoveSubmenu(menu, GetSubmenuByTitle(menu, title));
}

PMenu* LCocoaMenuImpl::GetSubmenuAtIndex(PMenu* menu, unsigned long index)
{
    return menu ? menu->GetItemSubmenu(index) : nullptr;
}

// Gives the position of the item with this command, whether or not it has a submenu. Only direct
// items are searched, and unlike the searches by FindFirstItem, -1 here matches the first item
// stored without a command.
long LCocoaMenuImpl::GetSubmenuIndex(PMenu* menu, int command)
{
    if (!menu)
        return -1;
    for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
        if (menu->GetItemTag(i) == command)
            return (long)i;
    return -1;
}

PMenu* LCocoaMenuImpl::GetSubmenuByTitle(PMenu* menu, const char* title)
{
    if (!menu)
        return nullptr;
    char prepared[260];
    // Item titles were stored in prepared form, so the title looked for must go through the same
    // preparation before the two can be equal.
    LMenuPrepareCaption(prepared, title);
    for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
        if (menu->GetItemSubmenu(i) && std::strcmp(menu->GetItemTitle(i), prepared) == 0)
            return menu->GetItemSubmenu(i);
    return nullptr;
}

void LCocoaMenuImpl::SetTitle(PMenu* menu, const char* title)
{
    if (!menu)
        return;
    char prepared[260];
    LMenuPrepareCaption(prepared, title);
    menu->SetTitle(prepared);
}

void LCocoaMenuImpl::GetTitle(PMenu* menu, char* out)
{
    // The caller's buffer must hold 260 bytes. A null menu gives an empty text.
    LMacCopyLimited(out, 260, menu ? menu->GetTitle() : "");
}

unsigned long LCocoaMenuImpl::GetItemCount(PMenu* menu)
{
    return menu ? menu->GetItemCount() : 0;
}

void LCocoaMenuImpl::ClearMenu(PMenu* menu)
{
    if (menu)
        menu->RemoveAllItems();
}

// Changes every item with the command, in submenus too. The title is prepared once, ahead of the
// walk.
void LCocoaMenuImpl::SetItemTitle(PMenu* menu, int command, const char* title)
{
    char prepared[260];
    LMenuPrepareCaption(prepared, title);
    ForEachItem(menu, command, [&](PMenu* m, unsigned long i) { m->SetItemTitle(i, prepared); });
}

void LCocoaMenuImpl::SetItemTitleAtIndex(PMenu* menu, unsigned long index, const char* title)
{
    char prepared[260];
    LMenuPrepareCaption(prepared, title);
    if (menu)
        menu->SetItemTitle(index, prepared);
}

bool LCocoaMenuImpl::GetItemTitle(PMenu* menu, int command, char* out)
{
    PMenu* owner = nullptr;
    unsigned long index = 0;
    // Emptied first, so that a command that isn't found leaves an empty text.
    if (out)
        out[0] = 0;
    if (!FindFirstItem(menu, command, owner, index))
        return false;
    LMacCopyLimited(out, 260, owner->GetItemTitle(index));
    return true;
}

void LCocoaMenuImpl::SetItemImage(PMenu* menu, int command, PImage* image)
{
    ForEachItem(menu, command, [&](PMenu* m, unsigned long i) { m->SetItemImage(i, image); });
}

void LCocoaMenuImpl::SetItemToolTip(PMenu* menu, int command, const char* text)
{
    ForEachItem(menu, command, [&](PMenu* m, unsigned long i) { m->SetItemToolTip(i, text); });
}

void LCocoaMenuImpl::SetItemShortcut(PMenu* menu, int command, const LKey& key)
{
    char character[8];
    uint64_t mask = 0;
    LMenuKeyEquivalentForLKey(key, character, mask);
    ForEachItem(menu, command, [&](PMenu* m, unsigned long i) { m->SetItemKeyEquivalent(i, character, mask); });
}

void LCocoaMenuImpl::EnableItem(PMenu* menu, int command, bool enabled)
{
    ForEachItem(menu, command, [&](PMenu* m, unsigned long i) { m->SetItemEnabled(i, enabled); });
}

bool LCocoaMenuImpl::IsItemEnabled(PMenu* menu, int command)
{
    PMenu* owner = nullptr;
    unsigned long index = 0;
    return FindFirstItem(menu, command, owner, index) && owner->IsItemEnabled(index);
}

// Reaches the direct items only; those inside submenus keep their state.
void LCocoaMenuImpl::EnableItems(PMenu* menu, bool enabled)
{
    if (!menu)
        return;
    for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
        menu->SetItemEnabled(i, enabled);
}

void LCocoaMenuImpl::ShowItem(PMenu* menu, int command, bool visible)
{
    ForEachItem(menu, command, [&](PMenu* m, unsigned long i) { m->SetItemHidden(i, !visible); });
}

void LCocoaMenuImpl::CheckItem(PMenu* menu, int command, bool checked)
{
    // Only the first item with the command is marked, whereas EnableItem and ShowItem change all
    // of them.
    PMenu* owner = nullptr;
    unsigned long index = 0;
    if (FindFirstItem(menu, command, owner, index))
        owner->SetItemState(index, checked ? 1 : 0);
}

void LCocoaMenuImpl::SetCurrentPopupMenuWindow(LMacWindow* window)
{
    gPopupWindow = window;
}

LMacWindow* LCocoaMenuImpl::CurrentPopupMenuWindow()
{
    return gPopupWindow;
}

void LCocoaMenuImpl::SetCurrentPopupMenuPaintControl(LPaintControl* control)
{
    gPopupPaintControl = control;
}

LPaintControl* LCocoaMenuImpl::CurrentPopupMenuPaintControl()
{
    return gPopupPaintControl;
}

// Sends the command of a clicked item to one receiver. A popup's paint control has precedence and
// the windows then see nothing; otherwise the popup's window is used, or the one found up the menu
// chain. An index past the end is ignored.
void LCocoaMenuImpl::HandleItemClick(PMenu* menu, unsigned long index, bool byKey)
{
    if (!menu || index >= menu->GetItemCount())
        return;
    const int tag = menu->GetItemTag(index);
    // Items that only open a submenu carry -1 and send nothing.
    if (tag == -1 || menu->IsSeparatorItem(index))
        return;
    if (LPaintControl* control = gPopupPaintControl) {
        control->PaintControlCommand(tag, 0);
        return;
    }
    LMacWindow* window = gPopupWindow ? gPopupWindow : GetWindow(menu);
    // The window may be gone or closing while its menu still exists; the command is then dropped.
    if (!window || !window->IsWindowValid())
        return;
    PView* root = window->GetRootView();
    PWindow* platform = root ? root->GetWindow() : nullptr;
    // Pending text editing ends before the command.
    if (platform && platform->GetFirstResponder() && platform->GetFirstResponder()->IsTextEditingView())
        platform->MakeFirstResponder(root);
    // For a shortcut, the key-down event is first offered to the window's key handler. If that
    // takes it, returning here keeps the command from running twice.
    if (byKey) {
        PEvent* event = PApplication::Get().GetCurrentEvent();
        auto* base = dynamic_cast<LCocoaViewBase*>(root);
        // The key map dispatched the command already.
        if (event && event->GetType() == PEventType::KeyDown && base && base->GetKeyHandler() &&
            base->GetKeyHandler()->EvKeyDown(event))
            return;
    }
    window->SendCommand(tag);
}

// ---- LCocoaMenu

void LCocoaMenu::Create(LMacWindow* window, const char* title)
{
    // Clears the window and the open submenus as well, so it has to come before the new values are
    // set.
    Release();
    m_menu = new LPopupMenu;
    m_window = window;
    LCocoaMenuImpl::SetTitle(m_menu->GetMenu(), title);
    LCocoaMenuImpl::SetWindow(m_menu->GetMenu(), window);
}

void LCocoaMenu::Assign(PMenu* menu)
{
    Release();
    if (!menu)
        return;
    m_menu = new LPopupMenu(menu);
    // The window comes from the menu itself or from the nearest supermenu that has one.
    m_window = LCocoaMenuImpl::GetWindow(menu);
}

void LCocoaMenu::Release()
{
    delete m_menu;
    m_menu = nullptr;
    m_window = nullptr;
    // The entries of m_open point into the menu just let go. At depth 0 GetTargetMenu no longer
    // reads them.
    m_depth = 0;
}

PMenu* LCocoaMenu::GetNativeMenu() const
{
    return m_menu ? m_menu->GetMenu() : nullptr;
}

void LCocoaMenu::SetWindow(LMacWindow* window)
{
    m_window = window;
    LCocoaMenuImpl::SetWindow(GetNativeMenu(), window);
}

// The append calls for items and separators use this menu, the innermost open submenu or else the
// top one. Lookups and the AppendSubMenu calls start at the top menu instead.
PMenu* LCocoaMenu::GetTargetMenu() const
{
    if (!m_menu)
        return nullptr;
    return m_depth > 0 ? m_open[m_depth - 1] : m_menu->GetMenu();
}

void LCocoaMenu::AppendMenuItem(int command, const char* text)
{
    LCocoaMenuImpl::AddItem(GetTargetMenu(), command, text);
}

void LCocoaMenu::AppendMenuItemWithShortcut(int command, const char* text, const LKey& key)
{
    // A key value of 0 stands for no shortcut.
    if (key.GetValue() == 0)
        AppendMenuItem(command, text);
    else
        LCocoaMenuImpl::AddItemWithShortcut(GetTargetMenu(), command, text, key);
}

void LCocoaMenu::AppendMenuSeparator()
{
    LCocoaMenuImpl::AddSeparator(GetTargetMenu());
}

// With merge, an existing submenu of the same title is folded into the new one and then removed,
// so the title appears once. The merged submenu goes to the end of the menu, not to the old place.
void LCocoaMenu::AppendSubMenu(const LCocoaMenu& submenu, const char* title, bool merge)
{
    PMenu* menu = GetNativeMenu();
    PMenu* sub = submenu.GetNativeMenu();
    if (!menu || !sub)
        return;
    if (merge) {
        // When the old submenu is the very one being added, merging would double its items, so it
        // is left out.
        if (PMenu* old = LCocoaMenuImpl::GetSubmenuByTitle(menu, title); old && old != sub) {
            // Copies of the old items follow the new submenu's own.
            PRef<PMenu> copy = PRef<PMenu>::Adopt(old->Copy());
            // Takes the first item of the copy until none is left, which keeps the order. Old
            // items A, B and new items C, D end as C, D, A, B.
            while (copy->GetItemCount() > 0) {
                const unsigned long at = sub->GetItemCount();
                if (copy->IsSeparatorItem(0)) {
                    sub->InsertSeparatorItem(at, copy->GetItemTag(0));
                } else {
                    sub->InsertItem(at, copy->GetItemTitle(0), copy->GetItemTag(0));
                    sub->SetItemEnabled(at, copy->IsItemEnabled(0));
                    sub->SetItemState(at, copy->GetItemState(0));
                    sub->SetItemHidden(at, copy->IsItemHidden(0));
                    sub->SetItemKeyEquivalent(at, copy->GetItemKeyEquivalent(0),
                                              copy->GetItemKeyEquivalentModifierMask(0));
                    sub->SetItemImage(at, copy->GetItemImage(0));
                    sub->SetItemToolTip(at, copy->GetItemToolTip(0));
                    if (PMenu* nested = copy->GetItemSubmenu(0)) {
                        // A nested menu must leave the copy before it can hang under its new item.
                        // The extra reference keeps it alive between the two steps.
                        PRef<PMenu> keep;
                        keep.Set(nested);
                        copy->SetItemSubmenu(0, nullptr);
                        sub->SetItemSubmenu(at, keep.Get());
                    }
                }
                copy->RemoveItem(0);
            }
            LCocoaMenuImpl::RemoveSubmenu(menu, old);
        }
    }
    LCocoaMenuImpl::AddSubmenu(menu, title, sub);
}

void LCocoaMenu::AppendSubMenu(const LPopupMenu& submenu, const char* title)
{
    LCocoaMenuImpl::AddSubmenu(GetNativeMenu(), title, submenu.GetMenu());
}

void LCocoaMenu::AppendSubMenuItem(int command, LPopupMenu& submenu, const char* title)
{
    PMenu* menu = GetNativeMenu();
    if (!menu || !submenu.GetMenu())
        return;
    // The item keeps its command, so it can be found, enabled or renamed by it later. Items made
    // by AddSubmenu carry -1 instead.
    LCocoaMenuImpl::AddItem(menu, command, title);
    PRef<PMenu> use;
    // As in AddSubmenu, a menu already hanging elsewhere is attached as a copy.
    if (submenu.GetMenu()->GetSupermenu())
        use = PRef<PMenu>::Adopt(submenu.GetMenu()->Copy());
    else
        use.Set(submenu.GetMenu());
    menu->SetItemSubmenu(menu->GetItemCount() - 1, use.Get());
}

unsigned long LCocoaMenu::GetNumberOfItems() const
{
    return LCocoaMenuImpl::GetItemCount(GetNativeMenu());
}

PMenu* LCocoaMenu::GetMenuByIndex(unsigned long index) const
{
    return LCocoaMenuImpl::GetSubmenuAtIndex(GetNativeMenu(), index);
}

long LCocoaMenu::GetMenuIndexById(int command) const
{
    return LCocoaMenuImpl::GetSubmenuIndex(GetNativeMenu(), command);
}

PMenu* LCocoaMenu::GetMenuByCaption(const char* caption) const
{
    PMenu* menu = GetNativeMenu();
    if (!menu)
        return nullptr;
    char prepared[260];
    LMenuPrepareCaption(prepared, caption);
    // The bar's help menu is kept in pHelpMenu and returned without a search by title.
    if (std::strcmp(prepared, "Help") == 0 && menu == LMainMenu::GetMenuBar() && pHelpMenu)
        return pHelpMenu;
    // The caption may name this menu itself, not just one of its submenus.
    if (std::strcmp(menu->GetTitle(), prepared) == 0)
        return menu;
    return LCocoaMenuImpl::GetSubmenuByTitle(menu, prepared);
}

void LCocoaMenu::EnableMenuItem(int command, bool enable)
{
    LCocoaMenuImpl::EnableItem(GetNativeMenu(), command, enable);
}

void LCocoaMenu::EnableMenuItems(const int* commands, bool enable)
{
    // The list ends at the first 0, and a null list does nothing. The limit of 10000 bounds the
    // loop.
    for (int i = 0; commands && commands[i] && i < 10000; ++i)
        EnableMenuItem(commands[i], enable);
}

void LCocoaMenu::CheckMenuItem(int command, bool check)
{
    LCocoaMenuImpl::CheckItem(GetNativeMenu(), command, check);
}

void LCocoaMenu::InsertMenuItemSeparator(int before)
{
    LCocoaMenuImpl::InsertSeparatorBeforeCommand(GetNativeMenu(), before);
}

void LCocoaMenu::SetMenuItemImage(int command, const LGuiJPG& first, const LGuiJPG& second)
{
    (void)first;
    // Only the second picture is shown; the first is ignored.
    LCocoaMenuImpl::SetItemImage(GetNativeMenu(), command, second.GetImage());
}

void LCocoaMenu::SetItemText(PMenu* menu, int command, const char* title)
{
    LCocoaMenuImpl::SetItemTitle(menu, command, title);
}

void LCocoaMenu::OpenSubmenu(const char* text)
{
    PMenu* menu = GetTargetMenu();
    if (!menu || m_depth == kMaxDepth)
        return;
    PRef<PMenu> submenu = PRef<PMenu>::Adopt(LCocoaMenuImpl::CreateMenu(text, m_window));
    // A new menu has no supermenu, so AddSubmenu attaches this very object and not a copy. The
    // pointer kept in m_open therefore is the menu the user sees, and later items land in it.
    LCocoaMenuImpl::AddSubmenu(menu, text, submenu.Get());
    m_open[m_depth++] = submenu.Get(); // the item keeps it
}

void LCocoaMenu::CloseSubmenu()
{
    if (m_depth > 0)
        --m_depth;
}

// ---- Tables

void LMenuAddItem(LCocoaMenu& menu, int command, const char* caption, const LKeyToCommandMap* keys,
                  unsigned long keyCount, int image)
{
    PMenu* target = menu.GetTargetMenu();
    if (!target)
        return;
    unsigned long keyIndex = 0;
    // An item with a shortcut in the key map is added with it and returns at once, so its image is
    // not loaded.
    if (keys && FindKey(keys, keyCount, command, keyIndex)) {
        menu.AppendMenuItemWithShortcut(command, caption, keys[keyIndex].key);
        return;
    }
    menu.AppendMenuItem(command, caption);
    if (image >= 1) {
        char name[16];
        // Pictures are resources named by their number, so image 12 loads "12". A failed load
        // leaves the item without a picture.
        std::snprintf(name, sizeof name, "%d", image);
        LGuiJPG picture;
        if (picture.LoadFromResource(name))
            target->SetItemImage(target->GetItemCount() - 1, picture.GetImage());
    }
}

// Adds the entry that starts at index and returns the index of the row after it. For the rows
// "File" with -1, "New" with 1 and an end row, index 0 opens File, the nested call adds New and
// uses up the end row, and the result is 3.
int LMenuAdd(LCocoaMenu& parent, const LMenuItem* rows, int index, int count, const LKeyToCommandMap* keys,
             unsigned long keyCount)
{
    // Returning count makes a caller that loops over the rows stop.
    if (!rows || index < 0 || index >= count)
        return count;
    const LMenuItem& row = rows[index];
    PMenu* target = parent.GetTargetMenu();
    if (row.text && iChild == 0 && target) {
        // A top-level menu of the same name is replaced, not doubled.
        if (PMenu* existing = LCocoaMenuImpl::GetSubmenuByTitle(target, row.text))
            LCocoaMenuImpl::RemoveSubmenu(target, existing);
    }
    if (row.command == -1 && row.text) {
        parent.OpenSubmenu(row.text);
        int next = index + 1;
        // Fills the submenu just opened, moves next past its end row and closes the submenu again.
        LMenuAddItems(parent, rows, next, count, keys, keyCount);
        return next;
    }
    // A command below -1 is added with its sign removed and no picture, so -5 adds command 5. A
    // row with neither text nor command is a separator; one with text and command 0 adds nothing.
    if (row.text && row.command > 0)
        LMenuAddItem(parent, row.command, row.text, keys, keyCount, row.image);
    else if (row.text && row.command < -1)
        LMenuAddItem(parent, -row.command, row.text, keys, keyCount, -1);
    else if (!row.text && row.command == 0)
        parent.AppendMenuSeparator();
    return index + 1;
}

// Adds rows to the innermost open submenu up to that submenu's end row, which has command -1 and
// no text. The index is moved for the caller, who goes on from there.
void LMenuAddItems(LCocoaMenu& menu, const LMenuItem* rows, int& index, int count, const LKeyToCommandMap* keys,
                   unsigned long keyCount)
{
    if (!rows || !menu.IsCreated()) {
        // Moves the index to the end, or callers that loop on it would never finish.
        index = count;
        return;
    }
    while (index >= 0 && index < count) {
        const LMenuItem& row = rows[index];
        // Has to come before the test for a submenu row, as both carry -1 and only the missing
        // text tells them apart.
        if (row.command == -1 && !row.text) {
            ++index;
            menu.CloseSubmenu();
            return;
        }
        if (row.command == -1) {
            // Raised only around the nested call, so that a submenu within the table never removes
            // one of the same title.
            ++iChild;
            index = LMenuAdd(menu, rows, index, count, keys, keyCount);
            --iChild;
            continue;
        }
        if (row.text && row.command > 0)
            LMenuAddItem(menu, row.command, row.text, keys, keyCount, row.image);
        else if (row.text && row.command < -1)
            LMenuAddItem(menu, -row.command, row.text, keys, keyCount, -1);
        else if (!row.text && row.command == 0)
            menu.AppendMenuSeparator();
        ++index;
    }
    // A table without its end rows leaves no submenu open.
    menu.CloseSubmenu();
}

void LMenuAddItems(LCocoaMenu& menu, const LMenuItem* table, unsigned long start, unsigned long count,
                   const LKeyToCommandMap* keys, unsigned long keyCount)
{
    if (!table || !menu.IsCreated() || count == 0)
        return;
    // count is the number of rows, not the last index: start 2 and count 3 cover rows 2 to 4.
    const int end = int(start + count);
    int index = int(start);
    const int outer = iChild;
    iChild = 1; // never replaces the bar's menus
    // An end row at the outer level makes the inner call return early, with the index already past
    // it. The loop then goes on with the rows that remain.
    while (index < end) {
        LMenuAddItems(menu, table, index, end, keys, keyCount);
    }
    // Puts back the caller's level, since this can run while another table is being added.
    iChild = outer;
}
