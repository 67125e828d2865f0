/*
 * Builds menu bars from tables and checks the resulting titles, tags, shortcuts and states, then
 * follows choices and key presses to the commands a window receives. LMainMenu keeps the bar and
 * its dimming count in static state shared between tests, so TearDown resets them. The usual order
 * is to open a window, add the application menu, and then call SetMenu with a table and its key
 * map. Commands are read from the window's record through Sent, while a replaceable pop-up tracker
 * decides which item counts as clicked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mac/menus/LCocoaMenu.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/menus/LMainMenu.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"
#include "platform/menus/PMenuPrivate.h"
#include "platform/menus/PMenuBar.h"
#include "tests/support/LMacWindowFixture.h"

// The menu bar built from tables, its standard menus, shortcuts and the
// way a chosen item or a pressed key equivalent reaches the window.

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr unsigned C = kLKeyCommand;

// A window whose key handling can be switched on and off: with a table set, the key map gets the
// first chance at a key; with a null table EvKeyDown returns false and the event goes on to the
// menu.
class KeyWindow : public LRecordingWindow, public LKeyHandler {
public:
    bool EvKeyDown(LKey key) override { return keys && LKeyHandler::MapKeyToCommand(*this, key, keys, keyCount); }
    // Sets the flag directly, so a test can look at the closing state without starting a real
    // close.
    void SetClosing(bool closing) { m_closing = closing; }
    // Borrowed, not copied: the array must outlive its use here, and keyCount must match its
    // length.
    const LKeyToCommandMap* keys = nullptr;
    unsigned long keyCount = 0;
};

class LMainMenuTest : public LMacWindowFixture {
protected:
    // The tracker, the attached bar, the main menu and the dimming count are static, so anything
    // left here would leak into the next test. They are reset before the base class takes down its
    // own setup.
    void TearDown() override
    {
        PMenu::SetPopUpTracker(nullptr);
        LMainMenu::DetachMenuBar();
        LMainMenu::SetMainMenu(nullptr, nullptr);
        LMainMenu::uRefCount = 0;
        LMacWindowFixture::TearDown();
    }
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(800, 600, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
    }
    // Leaves out the ready command that InitCommon posts, so expectations do not depend on whether
    // the loop has delivered it yet.
    static std::vector<int> Sent(const LRecordingWindow& window)
    {
        std::vector<int> out;
        for (int c : window.commands)
            if (c != kCmWindowReady)
                out.push_back(c);
        return out;
    }
    // A null menu gives an empty list, so a failed lookup shows up as a mismatch and not as a
    // crash.
    static std::vector<std::string> Titles(PMenu* menu)
    {
        std::vector<std::string> out;
        for (unsigned long i = 0; menu && i < menu->GetItemCount(); ++i)
            out.push_back(menu->IsSeparatorItem(i) ? "-" : menu->GetItemTitle(i));
        return out;
    }
    static PMenu* Top(const char* title) { return LCocoaMenuImpl::GetSubmenuByTitle(LMainMenu::GetMenuBar(), title); }
    // Sends the event through the application's event target, the route on which both the window's
    // key handler and the menu's key equivalents get their turn.
    static void Press(LMacWindow& window, unsigned keyCode, uint64_t flags, const char* characters)
    {
        PRef<PKeyEvent> event = PRef<PKeyEvent>::Adopt(new PKeyEvent(
            PEventType::KeyDown, window.GetCocoaWindow(), keyCode, flags, characters, characters, false));
        PApplicationEventTarget()->DispatchEvent(event.Get());
    }
};

} // namespace

TEST_F(LMainMenuTest, CaptionsLoseMnemonicsEndAtATabAndAreCutAtACharacter)
{
    // In "&&&Edit" the first two characters collapse into one literal ampersand and the third is a
    // mnemonic mark that disappears, which leaves "&Edit".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"&File", "File"}, {"Save && Quit", "Save & Quit"}, {"Open\tCtrl+O", "Open"}, {"&&&Edit", "&Edit"}, {"", ""},
    };
    char out[260];
    for (const auto& c : cases) {
        LMenuPrepareCaption(out, c.in);
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // 258 bytes of 'a' and a two-byte character: the character does not fit
    // whole and goes.
    std::string longText(258, 'a');
    longText += "\xc3\xa9tail";
    LMenuPrepareCaption(out, longText.c_str());
    EXPECT_EQ(std::strlen(out), 258u);
    // The buffer is still full from the call before, so the empty string proves that null input
    // writes a terminator.
    LMenuPrepareCaption(out, nullptr);
    EXPECT_STREQ(out, "");
}

TEST_F(LMainMenuTest, ShortcutsShowAsTheMenuExpectsThem)
{
    // Shift is handled in two ways. Shift with '/' becomes the character "?" and leaves the mask,
    // since the character already implies it; Shift with a letter keeps the flag, and the letter
    // is given in lower case.
    const struct {
        unsigned key;
        const char* character;
        uint64_t mask;
    } cases[] = {
        {'/' | kLKeyShift | C, "?", PEventModifierFlagCommand},
        {'S' | kLKeyShift, "s", PEventModifierFlagShift},
        {LKeyValueOfCode(kLKeyCodeDelete, C), "\x08", PEventModifierFlagCommand},
        {'O' | C, "o", PEventModifierFlagCommand},
        {'M' | C | kLKeyOption, "m", PEventModifierFlagCommand | PEventModifierFlagOption},
        {LKeyValueOfCode(kLKeyCodeUp, kLKeyControl), "\xef\x9c\x80", PEventModifierFlagControl},
    };
    for (const auto& c : cases) {
        char character[8];
        uint64_t mask = 0;
        LMenuKeyEquivalentForLKey(LKey(c.key), character, mask);
        EXPECT_STREQ(character, c.character) << std::hex << c.key;
        EXPECT_EQ(mask, c.mask) << std::hex << c.key;
    }
}

TEST_F(LMainMenuTest, TablesBuildEveryRowKindAndTheStandardMenus)
{
    LRecordingWindow window;
    Open(window);
    LMainMenu::AddApplicationMenuItems(window);
    // A row with id -1 and a caption opens a menu, and one with id -1 and no caption closes it;
    // the closing row is part of the count passed to SetMenu.
    const LMenuItem first[] = {{-1, "&File", 0}, {1, "Old", 0}, {-1, nullptr, 0}};
    LMainMenu::SetMenu(window, first, 3, nullptr, 0);
    // Further row kinds: id 0 without a caption is a separator, a nested -1 pair makes a submenu,
    // an id below -1 is a check item, and the row with 5 and no caption expands to a separator
    // followed by "Recent Files". The last column is the image id.
    const LMenuItem table[] = {
        {-1, "&File", 0},        {1001, "&New", 500},      {1002, "Open...\tCtrl+O", 500}, {0, nullptr, 0},
        {-1, "Export", 0},       {1100, "PDF", 0},         {-1, nullptr, 0},           {-3000, "Show Grid", 700},
        {5, nullptr, 0},         {-1, nullptr, 0},         {-1, "Window", 0},          {4000, "Tool Palette", 0},
        {-1, nullptr, 0},        {-1, "Help", 0},          {4100, "Old Help", 0},      {-1, nullptr, 0},
    };
    const LKeyToCommandMap keys[] = {{LKey('O' | C), 1002}};
    LMainMenu::SetMenu(window, table, int(sizeof table / sizeof table[0]), keys, 1);

    PMenu* bar = LMainMenu::GetMenuBar();
    // The File menu of the second table replaced the first one's; the
    // table's Help gave way to the standard one, which follows Window.
    EXPECT_EQ(Titles(bar), (std::vector<std::string>{"Duveziz Ostrel", "File", "Window", "Help"}));
    PMenu* file = Top("File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Titles(file),
              (std::vector<std::string>{"New", "Open...", "-", "Export", "Show Grid", "-", "Recent Files"}));
    EXPECT_EQ(file->GetItemTag(1), 1002);
    // The shortcut comes from the key map entry for 1002. The "Ctrl+O" after the tab in the
    // caption is cut off and has no part in it.
    EXPECT_STREQ(file->GetItemKeyEquivalent(1), "o");
    EXPECT_EQ(file->GetItemImage(1), nullptr) << "a shortcut, never an image too";
    EXPECT_STREQ(file->GetItemKeyEquivalent(0), "");
    ASSERT_NE(file->GetItemSubmenu(3), nullptr);
    // The item that owns a submenu keeps the -1 of its opening row, so it has no command id to be
    // found by.
    EXPECT_EQ(file->GetItemTag(3), -1);
    EXPECT_EQ(Titles(file->GetItemSubmenu(3)), std::vector<std::string>{"PDF"});
    // A check row sends the positive id and never shows an image.
    EXPECT_EQ(file->GetItemTag(4), 3000);
    EXPECT_EQ(file->GetItemImage(4), nullptr);
    EXPECT_EQ(file->GetItemTag(6), int(kLRecentFileListMenuId));

    // The standard rows come first and the table's own item for this menu is added after them.
    EXPECT_EQ(Titles(Top("Window")), (std::vector<std::string>{"-", "Maximize", "Minimize", "Minimize All", "-",
                                                                "Bring All to Front", "Arrange in Front",
                                                                "Tool Palette"}));
    PMenu* help = Top("Help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(LMainMenu::GetMenuByCaption("Help"), help);
    EXPECT_EQ(help->GetItemTag(0), 9020);
    EXPECT_STREQ(help->GetItemKeyEquivalent(0), "?");
    // Item 4100 belonged to the table's Help menu and vanished with it.
    EXPECT_EQ(LCocoaMenuImpl::GetSubmenuIndex(help, 4100), -1);
    PMenu* app = bar->GetItemSubmenu(0);
    EXPECT_EQ(Titles(app), (std::vector<std::string>{"About Duveziz Ostrel", "-", "Settings...", "-",
                                                      "Quit Duveziz Ostrel"}));
    EXPECT_STREQ(app->GetItemKeyEquivalent(2), ",");

    // Operations by id reach into every submenu.
    LMainMenu::EnableMenuItemRange(1099, 1100, false);
    EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(bar, 1100));
    LMainMenu::EnableMenuItemRange(1100, 1099, true); // empty range
    EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(bar, 1100));
    // Within the range 1001 to 1002 the last argument gets the check mark and the other item loses
    // it.
    LMainMenu::CheckMenuRadioItem(1001, 1002, 1002);
    EXPECT_EQ(file->GetItemState(1), 1);
    EXPECT_EQ(file->GetItemState(0), 0);
    // The new item goes in front of 1002, which moves that one from index 1 to 2; the caption is
    // cleaned in the same way as a table row's.
    LMainMenu::InsertMenuItem(1003, 1002, "Open Recent &Score");
    EXPECT_EQ(file->GetItemTag(1), 1003);
    EXPECT_STREQ(file->GetItemTitle(1), "Open Recent Score");
    EXPECT_TRUE(LCocoaMenuImpl::RemoveItem(bar, 1003));
    // The second attempt finds nothing and says so, which also shows that the first one really
    // removed the item.
    EXPECT_FALSE(LCocoaMenuImpl::RemoveItem(bar, 1003));
    window.DestroyCommon();
}

TEST_F(LMainMenuTest, ChoicesAndKeyEquivalentsReachTheWindowOnce)
{
    KeyWindow window;
    Open(window);
    window.InitKeyHandler(window);
    LMainMenu::AddApplicationMenuItems(window);
    // Close All comes first in the menu while Close comes first in the key map. The same key
    // therefore gives 502 through the menu and 501 through the map, which tells the two routes
    // apart.
    const LMenuItem table[] = {{-1, "File", 0}, {502, "Close All", 0}, {501, "Close", 0}, {-1, nullptr, 0}};
    const LKeyToCommandMap keys[] = {{LKey('W' | C), 501}, {LKey('W' | C), 502}};
    window.keys = keys;
    window.keyCount = 2;
    LMainMenu::SetMenu(window, table, 4, keys, 2);
    PMenuBar* bar = LMainMenu::AttachMenuBar(window);
    ASSERT_NE(bar, nullptr);
    int top = 0, height = 600;
    // Both values are changed in place: the bar takes 24 from the top, so the content starts at 24
    // and 600 shrinks to 576.
    LMainMenu::MenuBarLayout(window, top, 800, height);
    EXPECT_EQ(top, 24);
    EXPECT_EQ(height, 576);
    PMenu* file = Top("File");
    // Both items show the key.
    EXPECT_STREQ(file->GetItemKeyEquivalent(0), "w");
    EXPECT_STREQ(file->GetItemKeyEquivalent(1), "w");

    // The key map takes the key: the first row's command, once.
    Press(window, 13, PEventModifierFlagCommand, "w");
    // A single entry shows that the menu stayed out of it once the window had taken the key.
    EXPECT_EQ(Sent(window), std::vector<int>{501});
    // Without a key handler taking it, the menu item sends its own.
    window.keys = nullptr;
    window.commands.clear();
    Press(window, 13, PEventModifierFlagCommand, "w");
    EXPECT_EQ(Sent(window), std::vector<int>{502});

    // A click on the bar: the item's command; a dismissed menu nothing.
    window.commands.clear();
    // Answers at once in place of a real pop-up, naming the item at index 1 of whichever menu is
    // opened, here Close.
    PMenuSetPopUpTracker([](PMenu* menu) { return PMenuChoice{menu, 1, 0}; });
    // Index 1 of the bar is File, because the application menu occupies index 0.
    EXPECT_TRUE(bar->OpenMenu(1));
    EXPECT_EQ(Sent(window), std::vector<int>{501});
    PMenuSetPopUpTracker([](PMenu*) { return PMenuChoice{}; });
    // An empty choice makes OpenMenu return false, and the record still holds just the command
    // from the click before.
    EXPECT_FALSE(bar->OpenMenu(1));
    EXPECT_EQ(Sent(window), std::vector<int>{501});

    // A popup of another window dismissed: nothing sent, and the bar's
    // next choice reaches its own window again.
    {
        LRecordingWindow other;
        Open(other);
        LPopupMenu popup;
        LCocoaMenuImpl::AddItem(popup.GetMenu(), 77, "Other");
        PMenuSetPopUpTracker([](PMenu*) { return PMenuChoice{}; });
        popup.ShowPopupMenu(other, nullptr, PPointMake(20, 20), false);
        EXPECT_TRUE(Sent(other).empty());
        PMenuSetPopUpTracker([](PMenu* menu) { return PMenuChoice{menu, 1, 0}; });
        EXPECT_TRUE(bar->OpenMenu(1));
        // The second 501 went to the bar's window although a popup for another window was opened
        // in between, so the dismissed popup left no wrong target behind.
        EXPECT_EQ(Sent(window), (std::vector<int>{501, 501}));
        EXPECT_TRUE(Sent(other).empty());
        other.DestroyCommon();
        // Puts the record back to a single 501, the state the closing check below compares with.
        window.commands.clear();
        window.commands.push_back(501);
    }

    // While the window closes, a choice does nothing.
    PMenuSetPopUpTracker([](PMenu* menu) { return PMenuChoice{menu, 0, 0}; });
    window.SetClosing(true);
    bar->OpenMenu(1);
    window.SetClosing(false);
    EXPECT_EQ(Sent(window), std::vector<int>{501});
    // Undoes InitKeyHandler while the window still exists.
    window.DestroyKeyHandler();
    window.DestroyCommon();
}

TEST_F(LMainMenuTest, ASubmenuAttachedWhileTheBarIsDimmedStaysDimmed)
{
    LRecordingWindow window;
    Open(window);
    LMainMenu::AddApplicationMenuItems(window);
    const LMenuItem table[] = {{-1, "File", 0}, {1001, "New", 0}, {1400, "Open Recent", 0}, {-1, nullptr, 0}};
    LMainMenu::SetMenu(window, table, 4, nullptr, 0);
    // Dimming is counted: two calls need two calls of EnableMenus before the bar responds again.
    LMainMenu::DisableMenus();
    LMainMenu::DisableMenus();
    LPopupMenu recent;
    LCocoaMenuImpl::AddItem(recent.GetMenu(), 1401, "a.mvd");
    LMainMenu::SetSubMenuFromMainWindow(window, 1400, recent);
    // Attaching the submenu has to leave the count alone, or the two calls below would no longer
    // balance it.
    EXPECT_EQ(LMainMenu::uRefCount, 2u);
    PMenu* bar = LMainMenu::GetMenuBar();
    for (unsigned long i = 0; i < bar->GetItemCount(); ++i)
        EXPECT_FALSE(bar->IsItemEnabled(i)) << i;
    PMenu* owner = nullptr;
    unsigned long index = 0;
    // The search by id descends into submenus and hands back the menu that holds the item, here
    // the attached one.
    ASSERT_TRUE(LCocoaMenuImpl::FindFirstItem(bar, 1401, owner, index));
    // The attached menu now belongs to this window, which is where its choices have to go.
    EXPECT_EQ(LCocoaMenuImpl::GetWindow(owner), &window);
    LMainMenu::EnableMenus();
    // The count has gone from 2 to 1, so the bar is still dimmed; the next call brings it to 0.
    EXPECT_FALSE(bar->IsItemEnabled(1));
    LMainMenu::EnableMenus();
    EXPECT_TRUE(bar->IsItemEnabled(1));
    window.DestroyCommon();
}
