#pragma once

class PMenu;

// The top-level items of a menu, enabled or disabled together (submenu
// items keep their state); nothing for a null menu.
class LCocoaMenuImpl {
public:
    static void EnableItems(PMenu* menu, bool enabled);
};

// The application's main menu, as far as the window system uses it: modal
// runs disable it, counted, so that nested runs enable it again only when
// the outermost ends.
class LMainMenu {
public:
    explicit LMainMenu(PMenu* menu); // retained
    ~LMainMenu();
    LMainMenu(const LMainMenu&) = delete;
    LMainMenu& operator=(const LMainMenu&) = delete;
    PMenu* GetMenu() const { return m_menu; }

    // A modal run begins: the first disables the items.
    static void DisableMenus();
    // A modal run ended: the last enables the items again.
    static void EnableMenus();

    static LMainMenu* theMainMenu; // not owned; null without an application menu
    static unsigned uRefCount;

private:
    PMenu* m_menu;
};
