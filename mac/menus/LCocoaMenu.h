#pragma once

#include <cstdint>

#include "mac/menus/LPopupMenu.h"

class LGuiJPG;
class LKey;
class LKeyToCommandMap;
class LMacWindow;
class PImage;
class PMenu;

// A caption made ready for a menu: single '&' markers go ("&&" gives one
// '&'), the text ends at its first tab and is cut to 259 bytes at a
// character boundary. The buffer holds 260 bytes.
void LMenuPrepareCaption(char* out, const char* caption);

// The key equivalent of a key as a menu shows it: the character (UTF-8,
// at most 7 bytes with the terminator) and the modifier flags of events.
void LMenuKeyEquivalentForLKey(const LKey& key, char* character, uint64_t& modifierMask);

// The native side of menus: every operation takes the menu it works on
// first and tolerates a null one. "The items with a command" are found
// depth first through every submenu; a command of -1 never matches.
class LCocoaMenuImpl {
public:
    // A new menu titled with the prepared caption, bound to the window;
    // the caller owns the one reference.
    static PMenu* CreateMenu(const char* title, LMacWindow* window);
    // The window bound to a menu, else to the nearest menu above it.
    static LMacWindow* GetWindow(PMenu* menu);
    static void SetWindow(PMenu* menu, LMacWindow* window);
    // Binds the window to the menu and every submenu below it.
    static void SetWindowDeep(PMenu* menu, LMacWindow* window);

    static bool FindFirstItem(PMenu* menu, int command, PMenu*& owner, unsigned long& index);
    // Items: a negative command sends nothing and carries -1.
    static void AddItem(PMenu* menu, int command, const char* title);
    static void AddItemWithShortcut(PMenu* menu, int command, const char* title, const LKey& key);
    static void InsertItemAtIndex(PMenu* menu, int command, unsigned long index, const char* title);
    static bool InsertItemBeforeCommand(PMenu* menu, int command, int before, const char* title);
    static bool InsertItemAfterCommand(PMenu* menu, int command, int after, const char* title);
    // From its own menu, every item with the command; whether any was.
    static bool RemoveItem(PMenu* menu, int command);
    static void AddSeparator(PMenu* menu);
    static void InsertSeparatorAtIndex(PMenu* menu, unsigned long index, int command = 0);
    static bool InsertSeparatorBeforeCommand(PMenu* menu, int before, int separatorCommand = 0);
    // Submenus: one that belongs to another menu already is copied.
    static void AddSubmenu(PMenu* menu, const char* title, PMenu* submenu);
    static bool AddSubmenuForCommand(PMenu* menu, int command, PMenu* submenu);
    static void RemoveSubmenu(PMenu* menu, PMenu* submenu);
    static void RemoveSubmenuByTitle(PMenu* menu, const char* title);
    static PMenu* GetSubmenuAtIndex(PMenu* menu, unsigned long index);
    static long GetSubmenuIndex(PMenu* menu, int command);
    // The submenu of the first direct item titled exactly so (prepared).
    static PMenu* GetSubmenuByTitle(PMenu* menu, const char* title);

    static void SetTitle(PMenu* menu, const char* title);
    // Into 260 bytes; empty when none.
    static void GetTitle(PMenu* menu, char* out);
    static unsigned long GetItemCount(PMenu* menu);
    static void ClearMenu(PMenu* menu);
    static void SetItemTitle(PMenu* menu, int command, const char* title);
    static void SetItemTitleAtIndex(PMenu* menu, unsigned long index, const char* title);
    static bool GetItemTitle(PMenu* menu, int command, char* out);
    static void SetItemImage(PMenu* menu, int command, PImage* image);
    static void SetItemToolTip(PMenu* menu, int command, const char* text);
    static void SetItemShortcut(PMenu* menu, int command, const LKey& key);
    static void EnableItem(PMenu* menu, int command, bool enabled);
    static bool IsItemEnabled(PMenu* menu, int command);
    // Every direct item (for a menu bar: every top-level menu).
    static void EnableItems(PMenu* menu, bool enabled);
    static void ShowItem(PMenu* menu, int command, bool visible);
    static void CheckItem(PMenu* menu, int command, bool checked);

    // A chosen item: to the popup's paint control, else the popup's
    // window, else the menu's window; byKey when its key equivalent chose
    // it, in which case a key handler that takes the key sends it alone.
    static void HandleItemClick(PMenu* menu, unsigned long index, bool byKey);

    // The routing of the popup menu being shown.
    static void SetCurrentPopupMenuWindow(LMacWindow* window);
    static LMacWindow* CurrentPopupMenuWindow();
    static void SetCurrentPopupMenuPaintControl(LPaintControl* control);
    static LPaintControl* CurrentPopupMenuPaintControl();
};

// An entry of a menu table. Rows by id and caption: > 0 with a caption an
// item; < -1 with a caption an item sending the negated id (shown with a
// check mark, never an image); -1 with a caption opens a submenu, -1
// without one ends it; 0 without a caption a separator; anything else is
// ignored. The image is a resource number, below 1 for none.
struct LMenuItem {
    int command;
    const char* text;
    int image;
};

// A native menu whose items send their commands to a window. Every
// operation tolerates a menu that was never created or was released.
class LCocoaMenu {
public:
    LCocoaMenu() = default;
    LCocoaMenu(const LCocoaMenu&) = delete;
    LCocoaMenu& operator=(const LCocoaMenu&) = delete;
    ~LCocoaMenu() { Release(); }

    // An empty menu for the window (either may be null); drops a former one.
    void Create(LMacWindow* window, const char* title);
    // Wraps an existing menu (retained).
    void Assign(PMenu* menu);
    void AppendMenuItem(int command, const char* text);
    // A key whose value is 0 appends a plain item.
    void AppendMenuItemWithShortcut(int command, const char* text, const LKey& key);
    void AppendMenuSeparator();
    // Appends the submenu under the title; with merge, a submenu of this
    // menu titled the same is folded in first: its items follow the new
    // submenu's, and it goes.
    void AppendSubMenu(const LCocoaMenu& submenu, const char* title, bool merge);
    void AppendSubMenu(const LPopupMenu& submenu, const char* title);
    void AppendSubMenuItem(int command, LPopupMenu& submenu, const char* title);
    unsigned long GetNumberOfItems() const;
    PMenu* GetMenuByIndex(unsigned long index) const;
    long GetMenuIndexById(int command) const;
    // "Help" asked of the menu bar gives its help menu; else this menu when
    // its title is the caption, else the direct submenu with the title.
    PMenu* GetMenuByCaption(const char* caption) const;
    void EnableMenuItem(int command, bool enable);
    // Zero-terminated.
    void EnableMenuItems(const int* commands, bool enable);
    void CheckMenuItem(int command, bool check);
    void InsertMenuItemSeparator(int before);
    // The items with the command show the second image.
    void SetMenuItemImage(int command, const LGuiJPG& first, const LGuiJPG& second);
    static void SetItemText(PMenu* menu, int command, const char* title);
    void Release();

    bool IsCreated() const { return m_menu != nullptr; }
    LPopupMenu* GetPopupMenu() const { return m_menu; }
    PMenu* GetNativeMenu() const;
    LMacWindow* GetWindow() const { return m_window; }
    void SetWindow(LMacWindow* window);
    // Where items are appended: the menu itself or an open submenu.
    PMenu* GetTargetMenu() const;
    void OpenSubmenu(const char* text);
    void CloseSubmenu();

    // The help menu of the menu bar (not retained); null without one.
    static PMenu* pHelpMenu;

private:
    static constexpr int kMaxDepth = 8;
    LPopupMenu* m_menu = nullptr;
    LMacWindow* m_window = nullptr;
    PMenu* m_open[kMaxDepth] = {};
    int m_depth = 0;
};

// Nesting depth while a menu table is added; 0 is the menu bar's top level.
extern int iChild;

// Adds the row at the index to the parent (a submenu row with everything
// up to its end row) and returns the index of the next row.
int LMenuAdd(LCocoaMenu& parent, const LMenuItem* rows, int index, int count, const LKeyToCommandMap* keys,
             unsigned long keyCount);
// Adds rows from the index until the end row of the current submenu (the
// index is left past it) or the end of the table.
void LMenuAddItems(LCocoaMenu& menu, const LMenuItem* rows, int& index, int count, const LKeyToCommandMap* keys,
                   unsigned long keyCount);
// The older form: count rows from the start index.
void LMenuAddItems(LCocoaMenu& menu, const LMenuItem* table, unsigned long start, unsigned long count,
                   const LKeyToCommandMap* keys, unsigned long keyCount);
// One item: the key table's shortcut for the command (the first row), else
// the image resource, else plain; never both.
void LMenuAddItem(LCocoaMenu& menu, int command, const char* caption, const LKeyToCommandMap* keys,
                  unsigned long keyCount, int image);
