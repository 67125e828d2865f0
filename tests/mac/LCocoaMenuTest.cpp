/*
 * Builds a menu from a table of entries and a shortcut table, then reads the resulting platform
 * menu back and changes items by their command id.
 */
#include <gtest/gtest.h>

#include "mac/menus/LCocoaMenu.h"
#include "mac/windows/LKey.h"
#include "platform/windows/PKeyboard.h"
#include "platform/menus/PMenu.h"

TEST(LCocoaMenu, TablesBuildItemsSeparatorsSubmenusAndShortcuts)
{
    // An id of 0 gives a separator. An id of -1 opens a submenu if it has a text and closes it if
    // it has none.
    const LMenuItem table[] = {
        {-1, "Skipped header", 0},
        {10, "First", 0},
        {0, nullptr, 0},
        {-1, "More", 0},
        {11, "Inner", 0},
        {-1, nullptr, 0},
        {12, "Last", 0},
    };
    const LKeyToCommandMap keys[] = {{LKey('L' | kLKeyCommand | kLKeyShift), 12}};
    LCocoaMenu menu;
    LMenuAddItems(menu, table, 1, 6, keys, 1); // not created: nothing
    menu.Create(nullptr, "");
    // Entries 1 to 6 are used, which leaves out the header at 0. The root gets First, the
    // separator, More and Last, while Inner goes into the submenu.
    LMenuAddItems(menu, table, 1, 6, keys, 1);
    PMenu* root = menu.GetPopupMenu()->GetMenu();
    ASSERT_EQ(root->GetItemCount(), 4u);
    EXPECT_EQ(root->GetItemTag(0), 10);
    EXPECT_TRUE(root->IsSeparatorItem(1));
    PMenu* more = root->GetItemSubmenu(2);
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(more->GetItemCount(), 1u);
    EXPECT_EQ(more->GetItemTag(0), 11);
    EXPECT_EQ(root->GetItemTag(3), 12);
    // The letter is stored in lower case, and Shift appears only in the modifier mask.
    EXPECT_STREQ(root->GetItemKeyEquivalent(3), "l");
    EXPECT_EQ(root->GetItemKeyEquivalentModifierMask(3), unsigned(PEventModifierFlagCommand | PEventModifierFlagShift));

    // Enabling and checking find items inside submenus too.
    menu.EnableMenuItem(11, false);
    EXPECT_FALSE(more->IsItemEnabled(0));
    menu.CheckMenuItem(10, true);
    EXPECT_EQ(root->GetItemState(0), 1);
    menu.EnableMenuItem(99, false); // unknown: nothing
    menu.Release();
    menu.AppendMenuItem(1, "after release"); // tolerated
    EXPECT_FALSE(menu.IsCreated());
}
