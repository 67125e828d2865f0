/*
 * Builds the application's menu bar, keeps it as one process-wide menu and shows it through one
 * drawn PMenuBar view. SetMenu makes the bar if there is none, adds the table's menus, then the
 * standard ones, then connects the recent-file list. The static item methods look commands up in
 * whatever theMainMenu holds at the time. Choices in the drawn bar go through gMenuBarTarget to
 * LCocoaMenuImpl::HandleItemClick. The view has its own lifetime: AttachMenuBar makes or moves it,
 * MenuBarLayout places it, and DetachMenuBar gives it up.
 */
#include "mac/menus/LMainMenu.h"

#include <cstring>

#include "mac/windows/LKey.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintTypes.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuBar.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

LMainMenu* LMainMenu::theMainMenu = nullptr;
unsigned LMainMenu::uRefCount = 0;

namespace {

// Packs four characters into one command number, the first in the top byte: 'quit' becomes
// 0x71756974.
constexpr int Code(char a, char b, char c, char d)
{
    return (int(a) << 24) | (int(b) << 16) | (int(c) << 8) | int(d);
}

LMainMenu* gOwnMainMenu = nullptr; // the one SetMainMenu made
PMenuBar* gMenuBarView = nullptr;  // one reference
// The window of the last AttachMenuBar, not retained; MenuBarLayout ignores every other window.
LMacWindow* gMenuBarWindow = nullptr;

class LMainMenuBarTarget : public PMenuBarTarget {
public:
    bool MenuBarChose(PMenu* menu, unsigned long index, bool byKey) override
    {
        LCocoaMenuImpl::HandleItemClick(menu, index, byKey);
        return true;
    }
};

LMainMenuBarTarget gMenuBarTarget;

// The recent-file list's view of the menu bar.
class LMainMenuRecentMenu : public LRecentFileListMenu {
public:
    PMenu* menu = nullptr;
    int GetMenuIndexById(unsigned id) override { return int(LCocoaMenuImpl::GetSubmenuIndex(menu, int(id))); }
    void AppendMenuItem(unsigned id, const char* text) override { LCocoaMenuImpl::AddItem(menu, int(id), text); }
    void EnableMenuItem(unsigned id, bool enable) override { LCocoaMenuImpl::EnableItem(menu, int(id), enable); }
};

// Both lookups fill the same m_menu, so a later lookup also redirects the pointer an earlier one
// returned.
class LMainMenuRecentWindow : public LRecentFileListWindow {
public:
    LRecentFileListMenu* GetMenuByCaption(const char* caption) override
    {
        m_menu.menu = LMainMenu::GetMenuByCaption(caption);
        return m_menu.menu ? &m_menu : nullptr;
    }
    LRecentFileListMenu* GetMenuByIndex(int index) override
    {
        m_menu.menu = index >= 0 ? LCocoaMenuImpl::GetSubmenuAtIndex(LMainMenu::GetMenuBar(), index) : nullptr;
        return m_menu.menu ? &m_menu : nullptr;
    }
    void RemoveMenuItem(unsigned id) override { LCocoaMenuImpl::RemoveItem(LMainMenu::GetMenuBar(), int(id)); }
    void InsertMenuItemAfter(unsigned afterId, unsigned id, const char* text, unsigned) override
    {
        LCocoaMenuImpl::InsertItemAfterCommand(LMainMenu::GetMenuBar(), int(id), int(afterId), text);
    }
    void SetMenuItemToolTipText(unsigned id, const char* text) override
    {
        LCocoaMenuImpl::SetItemToolTip(LMainMenu::GetMenuBar(), int(id), text);
    }

private:
    LMainMenuRecentMenu m_menu;
};

LMainMenuRecentWindow gRecentWindow;

} // namespace

LMainMenu::LMainMenu(PMenu* menu)
{
    m_bar.Assign(menu);
}

// Clears only the globals that point at this object, so deleting a replaced bar leaves its
// successor in place.
LMainMenu::~LMainMenu()
{
    if (theMainMenu == this)
        theMainMenu = nullptr;
    if (gOwnMainMenu == this)
        gOwnMainMenu = nullptr;
}

void LMainMenu::DisableMenus()
{
    if (!theMainMenu)
        return;
    // Only the step from 0 to 1 acts. Two nested runs count 1, 2, 1, 0: the items go off at the
    // first 1 and on again at 0.
    if (++uRefCount == 1) {
        LCocoaMenuImpl::EnableItems(theMainMenu->GetMenu(), false);
        if (gMenuBarView)
            gMenuBarView->SetNeedsDisplay();
    }
}

void LMainMenu::EnableMenus()
{
    // The zero test keeps an extra call from wrapping the unsigned count round to its largest
    // value.
    if (!theMainMenu || uRefCount == 0)
        return;
    if (--uRefCount == 0) {
        LCocoaMenuImpl::EnableItems(theMainMenu->GetMenu(), true);
        if (gMenuBarView)
            gMenuBarView->SetNeedsDisplay();
    }
}

PMenu* LMainMenu::GetMenuBar()
{
    return theMainMenu ? theMainMenu->GetMenu() : nullptr;
}

void LMainMenu::SetMainMenu(PMenu* menu, LMacWindow* mainWindow)
{
    // The new bar is published before the old one is deleted, so the old destructor no longer
    // finds itself in the globals. With a null menu, theMainMenu is cleared only if it was the bar
    // made here; one set by other code stays.
    LMainMenu* const old = gOwnMainMenu;
    gOwnMainMenu = menu ? new LMainMenu(menu) : nullptr;
    if (gOwnMainMenu) {
        gOwnMainMenu->m_bar.SetWindow(mainWindow);
        theMainMenu = gOwnMainMenu;
    } else if (theMainMenu == old) {
        theMainMenu = nullptr;
    }
    delete old;
    if (gMenuBarView)
        gMenuBarView->SetMenu(menu);
}

void LMainMenu::AddApplicationMenuItems(LMacWindow& mainWindow)
{
    // SetMainMenu keeps its own reference, so the one adopted here can end with this function.
    PRef<PMenu> bar = PRef<PMenu>::Adopt(LCocoaMenuImpl::CreateMenu("MainMenu", &mainWindow));
    SetMainMenu(bar.Get(), &mainWindow);
    LCocoaMenu app;
    app.Create(&mainWindow, "Duveziz Ostrel");
    app.AppendMenuItem(Code('a', 'b', 'o', 'u'), "About Duveziz Ostrel");
    app.AppendMenuSeparator();
    app.AppendMenuItemWithShortcut(Code('p', 'r', 'e', 'f'), "Settings...", LKey(',' | kLKeyCommand));
    // No Hide: a GTK desktop has none (it minimised every window), and
    // Ctrl+H stays free.
    app.AppendMenuSeparator();
    app.AppendMenuItemWithShortcut(Code('q', 'u', 'i', 't'), "Quit Duveziz Ostrel", LKey('Q' | kLKeyCommand));
    theMainMenu->m_bar.AppendSubMenu(app, "Duveziz Ostrel", false);
}

void LMainMenu::SetMenu(LMacWindow& mainWindow, const LMenuItem* rows, int count, const LKeyToCommandMap* keys,
                        unsigned long keyCount, LRecentFileList* recentFiles)
{
    if (!theMainMenu)
        AddApplicationMenuItems(mainWindow);
    LCocoaMenu& bar = theMainMenu->m_bar;
    if (rows && count > 0) {
        iChild = 0;
        int index = 0;
        // LMenuAdd returns the row to go on from, so one call may use up several rows; it has to
        // move forward for the loop to end.
        while (index < count)
            index = LMenuAdd(bar, rows, index, count, keys, keyCount);
    }
    // The table's own Help menu gives way to the standard one.
    LCocoaMenuImpl::RemoveSubmenuByTitle(bar.GetNativeMenu(), "Help");
    // The old pointer may refer to the menu just removed; AddStandardMenuItems sets it again.
    LCocoaMenu::pHelpMenu = nullptr;
    AddStandardMenuItems(mainWindow);
    // Comes last because AddStandardMenuItems adds the "Recent Files" item that the list fills.
    if (recentFiles)
        recentFiles->RecentFileListInit(&gRecentWindow);
}

void LMainMenu::AddStandardMenuItems(LMacWindow& mainWindow)
{
    if (!theMainMenu)
        return;
    LCocoaMenu& bar = theMainMenu->m_bar;
    LCocoaMenu window;
    window.Create(&mainWindow, "Window");
    window.AppendMenuSeparator();
    window.AppendMenuItem(Code('m', 'a', 'x', 'i'), "Maximize");
    // Ctrl+M is the main window's new numbered score, which the File menu
    // shows: Minimize claims no key.
    window.AppendMenuItem(Code('m', 'i', 'n', 'i'), "Minimize");
    window.AppendMenuItemWithShortcut(Code('m', 'i', 'n', 'a'), "Minimize All",
                                      LKey('M' | kLKeyCommand | kLKeyOption));
    window.AppendMenuSeparator();
    window.AppendMenuItem(Code('b', 'f', 'r', 't'), "Bring All to Front");
    window.AppendMenuItem(Code('f', 'r', 'n', 't'), "Arrange in Front");
    bar.AppendSubMenu(window, "Window", true);

    LCocoaMenu help;
    help.Create(&mainWindow, "Help");
    const LKey helpKey('/' | kLKeyCommand | kLKeyShift);
    help.AppendMenuItemWithShortcut(9020, "Duveziz Music Notation Editor Help", helpKey);
    help.AppendMenuSeparator();
    help.AppendMenuItem(9005, "Duveziz Home Page");
    help.AppendMenuItem(9006, "Technical Support Page");
    help.AppendMenuItem(9007, "Send Improvement Suggestion or Feedback");
    help.AppendMenuItem(9008, "Send Bug Report");
    help.AppendMenuItem(9010, "Sign up to Newsletter");
    help.AppendMenuSeparator();
    help.AppendMenuItem(9030, "Like Razidu Zerodivi on Facebook");
    help.AppendMenuItem(9031, "Follow Razidu Zerodivi on Twitter");
    help.OpenSubmenu("Get Duveziz on Phone/Tablet");
    help.AppendMenuItem(9033, "Get on Android device");
    help.AppendMenuItem(9034, "Get on Kindle device");
    help.AppendMenuItem(9035, "Get on iOS device");
    help.CloseSubmenu();
    help.AppendMenuSeparator();
    help.AppendMenuItem(9009, "Razidu Zerodivi Home Page");
    bar.AppendSubMenu(help, "Help", false);
    LCocoaMenu::pHelpMenu = LCocoaMenuImpl::GetSubmenuByTitle(bar.GetNativeMenu(), "Help");

    // The File menu (else the one after the application menu) ends with
    // the recent files.
    PMenu* file = LCocoaMenuImpl::GetSubmenuByTitle(bar.GetNativeMenu(), "File");
    if (!file)
        file = LCocoaMenuImpl::GetSubmenuAtIndex(bar.GetNativeMenu(), 1);
    // Index 1 is the menu after the application menu. On a bar that began empty, Window is 0 and
    // Help is 1, and this test keeps the recent files out of Help.
    if (file && file != LCocoaMenu::pHelpMenu) {
        LCocoaMenuImpl::AddSeparator(file);
        LCocoaMenuImpl::AddItem(file, int(kLRecentFileListMenuId), "Recent Files");
    }
    if (gMenuBarView)
        gMenuBarView->SetNeedsDisplay();
}

PMenu* LMainMenu::GetMenuByCaption(const char* caption)
{
    return theMainMenu ? theMainMenu->m_bar.GetMenuByCaption(caption) : nullptr;
}

void LMainMenu::SetMenuTitle(int command, const char* title)
{
    LCocoaMenuImpl::SetItemTitle(GetMenuBar(), command, title);
}

void LMainMenu::SetMenuShortcut(int command, const LKeyToCommandMap* keys, unsigned long count)
{
    unsigned long index = 0;
    // The index is meaningful only when FindKey succeeds; otherwise the item keeps the shortcut it
    // has.
    if (keys && FindKey(keys, count, command, index))
        LCocoaMenuImpl::SetItemShortcut(GetMenuBar(), command, keys[index].key);
}

void LMainMenu::EnableMenuItemList(const int* commands, bool enable)
{
    // A 0 ends the list, so {12, 15, 0} switches two commands; the limit of 100000 bounds the
    // walk. A null list does nothing.
    for (int i = 0; commands && commands[i] && i < 100000; ++i)
        LCocoaMenuImpl::EnableItem(GetMenuBar(), commands[i], enable);
}

void LMainMenu::EnableMenuItemRange(int first, int last, bool enable)
{
    // A long counter, where it is wider than int, can step past last even when last is INT_MAX.
    for (long id = first; id <= last; ++id)
        LCocoaMenuImpl::EnableItem(GetMenuBar(), int(id), enable);
}

void LMainMenu::CheckMenuRadioItem(int first, int last, int chosen)
{
    // The whole group is cleared first: for 10 to 12 with 11 chosen, only 11 ends up checked. The
    // chosen command is checked even when it lies outside the range.
    for (long id = first; id <= last; ++id)
        LCocoaMenuImpl::CheckItem(GetMenuBar(), int(id), false);
    LCocoaMenuImpl::CheckItem(GetMenuBar(), chosen, true);
}

void LMainMenu::SetMenuItemToolTipText(int command, const char* text)
{
    LCocoaMenuImpl::SetItemToolTip(GetMenuBar(), command, text);
}

void LMainMenu::InsertMenuItem(int command, int before, const char* title)
{
    LCocoaMenuImpl::InsertItemBeforeCommand(GetMenuBar(), command, before, title);
}

void LMainMenu::InsertMenuSeparator(int before, int separatorCommand)
{
    LCocoaMenuImpl::InsertSeparatorBeforeCommand(GetMenuBar(), before, separatorCommand);
}

void LMainMenu::SetSubMenuFromMainWindow(LMacWindow& mainWindow, int command, LPopupMenu& menu)
{
    PMenu* bar = GetMenuBar();
    if (!LCocoaMenuImpl::AddSubmenuForCommand(bar, command, menu.GetMenu()))
        return;
    PMenu* owner = nullptr;
    unsigned long index = 0;
    // The window goes on the submenu the item now holds, so the item is looked up again through
    // its owner.
    if (LCocoaMenuImpl::FindFirstItem(bar, command, owner, index))
        LCocoaMenuImpl::SetWindowDeep(owner->GetItemSubmenu(index), &mainWindow);
}

PMenuBar* LMainMenu::AttachMenuBar(LMacWindow& window)
{
    PView* root = window.GetRootView();
    if (!root)
        return nullptr;
    if (!gMenuBarView) {
        gMenuBarView = new PMenuBar;
        gMenuBarView->SetTarget(&gMenuBarTarget);
    }
    gMenuBarView->SetMenu(GetMenuBar());
    // One view serves the whole process. The reference in gMenuBarView keeps it alive between
    // leaving the old parent and joining the new one.
    if (gMenuBarView->GetSuperview() != root) {
        gMenuBarView->RemoveFromSuperview();
        root->AddSubview(gMenuBarView);
    }
    gMenuBarWindow = &window;
    return gMenuBarView;
}

PMenuBar* LMainMenu::GetMenuBarView()
{
    return gMenuBarView;
}

void LMainMenu::DetachMenuBar()
{
    if (!gMenuBarView)
        return;
    gMenuBarView->RemoveFromSuperview();
    gMenuBarView->SetMenu(nullptr);
    // Gives up the reference from AttachMenuBar; clearing both pointers lets the next attach start
    // with a new view.
    gMenuBarView->Release();
    gMenuBarView = nullptr;
    gMenuBarWindow = nullptr;
}

void LMainMenu::MenuBarLayout(LMacWindow& window, int& top, int width, int& height)
{
    // A bar that is absent, hidden or in another window takes no room: top and height stay as they
    // are.
    if (!gMenuBarView || gMenuBarWindow != &window || gMenuBarView->IsHidden())
        return;
    const double scale = window.GetBackingScaleFactor();
    const int h = LPaintTruncate(PMenuBar::kHeight * scale);
    // theMainMenu is public and can change without SetMainMenu, so the view gets the current menu
    // at every layout.
    gMenuBarView->SetMenu(GetMenuBar());
    window.MoveControlPixels(gMenuBarView, 0, top, width, h);
    top += h;
    // With h 28, top 0 and height 600 become 28 and 572; a height of 20 becomes 0, not negative.
    height = height > h ? height - h : 0;
}
