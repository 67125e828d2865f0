#pragma once

#include "mac/LPopupMenu.h"

class LKey;
class LKeyToCommandMap;
class LMacWindow;

// A pop-up menu whose items send their commands to a window. Every
// operation tolerates a menu that was never created or was released.
class LCocoaMenu {
public:
    LCocoaMenu() = default;
    LCocoaMenu(const LCocoaMenu&) = delete;
    LCocoaMenu& operator=(const LCocoaMenu&) = delete;
    ~LCocoaMenu() { Release(); }

    // An empty menu for the window (either may be null); drops a former one.
    void Create(LMacWindow* window, const char* title);
    void AppendMenuItem(int command, const char* text);
    // The key shows as the item's key equivalent.
    void AppendMenuItemWithShortcut(int command, const char* text, const LKey& key);
    void AppendMenuSeparator();
    // The first item with the command.
    void EnableMenuItem(int command, bool enable);
    void CheckMenuItem(int command, bool check);
    void Release();

    bool IsCreated() const { return m_menu != nullptr; }
    LPopupMenu* GetPopupMenu() const { return m_menu; }
    LMacWindow* GetWindow() const { return m_window; }
    // Where items are appended: the menu itself or an open submenu.
    PMenu* GetTargetMenu() const;
    void OpenSubmenu(const char* text);
    void CloseSubmenu();

private:
    static constexpr int kMaxDepth = 8;
    LPopupMenu* m_menu = nullptr;
    LMacWindow* m_window = nullptr;
    PMenu* m_open[kMaxDepth] = {};
    int m_depth = 0;
};

// An entry of a menu table: command 0 without text is a separator; -1
// with text opens a submenu, -1 without text ends it. The image is a
// resource number, 0 for none.
struct LMenuItem {
    int command;
    const char* text;
    int image;
};

// Appends count entries of the table from the start index; with a key
// table, the items whose command has a key show it.
void LMenuAddItems(LCocoaMenu& menu, const LMenuItem* table, unsigned long start, unsigned long count,
                   const LKeyToCommandMap* keys, unsigned long keyCount);
