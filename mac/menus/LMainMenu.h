#pragma once

#include <cstdint>

#include "library/core/LRecentFileList.h"
#include "mac/menus/LCocoaMenu.h"

class LKeyToCommandMap;
class LMacWindow;
class LPopupMenu;
class PMenu;
class PMenuBar;

// The application's menu bar: one menu whose top-level items open the
// menus, shown by a drawn bar inside the main window. Modal runs disable
// it, counted, so that nested runs enable it again only when the
// outermost ends.
class LMainMenu {
public:
    explicit LMainMenu(PMenu* menu); // retained
    ~LMainMenu();
    LMainMenu(const LMainMenu&) = delete;
    LMainMenu& operator=(const LMainMenu&) = delete;
    PMenu* GetMenu() const { return m_bar.GetNativeMenu(); }
    LCocoaMenu& GetCocoaMenu() { return m_bar; }

    // A modal run begins: the first disables every top-level item.
    static void DisableMenus();
    // A modal run ended: the last enables them again.
    static void EnableMenus();

    static LMainMenu* theMainMenu; // not owned; null without a menu bar
    static unsigned uRefCount;

    // The bar's menu; null without one.
    static PMenu* GetMenuBar();
    // Makes the menu the menu bar (retained) for the main window, whose
    // Command its items reach; null takes it away.
    static void SetMainMenu(PMenu* menu, LMacWindow* mainWindow);

    // The application menu: "MainMenu" becomes the bar, then a menu titled
    // "Duveziz Ostrel" with About, Settings (Ctrl+,), Hide (Ctrl+H) and
    // Quit (Ctrl+Q).
    static void AddApplicationMenuItems(LMacWindow& mainWindow);
    // The menus of the table, then the standard Window and Help menus and
    // the File menu's "Recent Files" entry (filled by the list, if given).
    static void SetMenu(LMacWindow& mainWindow, const LMenuItem* rows, int count, const LKeyToCommandMap* keys,
                        unsigned long keyCount, LRecentFileList* recentFiles = nullptr);
    static void AddStandardMenuItems(LMacWindow& mainWindow);

    static PMenu* GetMenuByCaption(const char* caption);
    static void SetMenuTitle(int command, const char* title);
    // The first key row of the command gives the shortcut; none: nothing.
    static void SetMenuShortcut(int command, const LKeyToCommandMap* keys, unsigned long count);
    static void EnableMenuItemList(const int* commands, bool enable);
    // Inclusive; nothing when last < first.
    static void EnableMenuItemRange(int first, int last, bool enable);
    static void CheckMenuRadioItem(int first, int last, int chosen);
    static void SetMenuItemToolTipText(int command, const char* text);
    static void InsertMenuItem(int command, int before, const char* title);
    static void InsertMenuSeparator(int before, int separatorCommand);
    // The popup menu becomes the submenu of the bar's item with the
    // command; it and every menu in it send to the main window.
    static void SetSubMenuFromMainWindow(LMacWindow& mainWindow, int command, LPopupMenu& menu);

    // The drawn bar inside a window (made on first use, one for the
    // process): its view, placed along the top of the window's client
    // area by MenuBarLayout, which takes its height from there.
    static PMenuBar* AttachMenuBar(LMacWindow& window);
    static PMenuBar* GetMenuBarView();
    static void DetachMenuBar();
    // Pixels: the bar goes to y = top, width wide; top and height move on.
    static void MenuBarLayout(LMacWindow& window, int& top, int width, int& height);

private:
    LCocoaMenu m_bar;
};
