/*
 * Checks the pull-down list as windows use it, through the PDL calls that take a control id, and
 * as the user sees it, through its menu. Position 0 of a filled menu is a title item that shows
 * the choice, so entry n sits at position n + 1, and further on where separators come before it.
 * Program calls and menu picks go through the same list, but only picks send commands. A test
 * replaces the menu's tracking loop by a function that returns a position, clicks the list, then
 * compares the menu text and the commands the window recorded. Separate cases cover the sound
 * device table, drawing and fonts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/sound/LSoundPlayDeviceList.h"
#include "mac/controls/LControls.h"
#include "mac/windows/LKey.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"
#include "platform/controls/PPopUpButtonPrivate.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kList = 20;
// An id with no list behind it: in some tests nothing has it, in another a button does.
constexpr int kOther = 21;

class LPullDownListTest : public LMacWindowFixture {
protected:
    void TearDown() override
    {
        // The tracker is static and may hold references to a test's locals, so it must not outlive
        // the test.
        PPopUpButton::SetMenuTracker(nullptr);
        LMacWindowFixture::TearDown();
    }
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(600, 400, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
    }
    // A list of A, B, C at a place of its own.
    LCocoaPullDownListImpl* MakeABC(LRecordingWindow& window)
    {
        // Nothing is chosen in the new list, as adding an entry leaves the choice alone.
        LCocoaPullDownListImpl* list = window.AddPullDownList(kList, 20, 20, 200, 24);
        for (const char* t : {"A", "B", "C"})
            window.PDLAddString(kList, t);
        return list;
    }
    // Entries as "title:index" in menu order, separators as "-", the
    // checked one marked with "*".
    static std::string Menu(LCocoaPullDownListImpl* list)
    {
        std::string out;
        // Starts at 1 to pass over the title item. A, a separator and a checked B come out as "A:0
        // - B:1*".
        for (long i = 1; i < list->GetNumberOfItems(); ++i) {
            PMenuItem* item = list->ItemAtIndex(i);
            if (!out.empty())
                out += " ";
            if (item->IsSeparatorItem()) {
                out += "-";
                continue;
            }
            out += std::string(item->GetTitle()) + ":" + std::to_string(item->GetTag());
            if (item->GetState() == PButtonStateOn)
                out += "*";
        }
        return out;
    }
    void Click(LMacWindow& window, PView* view)
    {
        PWindow* w = window.GetCocoaWindow();
        // Events carry window coordinates, so a point just inside the view is converted first;
        // nullptr stands for the window.
        const PPoint at = view->ConvertPointToView(PPointMake(10, 10), nullptr);
        for (PEventType type : {PEventType::LeftMouseDown, PEventType::LeftMouseUp}) {
            PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, w, at));
            w->SendMouseEvent(event.Get());
        }
    }
    // The user picks the menu item at the position when the menu opens.
    static void PickOnOpen(long position)
    {
        // The position counts the title item and separators, so in a list of A, B and C position 3
        // is "C". A position of -1 dismisses the menu without a pick.
        PPopUpButtonSetMenuTracker([position](PPopUpButton*) { return position; });
    }
};

// Derives from PObject so it can be hung on a view as an associated object, and notes the tag of
// the list that reported a pick.
class StatusTarget : public PObject, public LPullDownListStatusTarget {
public:
    void EvPullDownListMenuItemSelected(PView* view) override { seen.push_back(view->GetTag()); }
    std::vector<int> seen;
};

} // namespace

TEST_F(LPullDownListTest, EntriesAreNumberedFromZeroPastTheTitleItemAndSeparators)
{
    LRecordingWindow window;
    Open(window);
    window.AddPullDownList(kList);
    LCocoaPullDownListImpl* list = window.GetPullDownListImpl(kList);
    ASSERT_NE(list, nullptr);
    // Without a given place the list lands at y -300, outside the window, until something moves
    // it.
    EXPECT_EQ(list->GetFrame().origin.y, -300);
    EXPECT_EQ(list->GetFrame().size.width, 500);
    EXPECT_EQ(list->GetFrame().size.height, 30);
    // Unless told otherwise a list sends its own id as its selection command.
    EXPECT_EQ(list->GetSelectionChangeCommand(), kList);
    EXPECT_EQ(list->GetNumberOfItems(), 0);
    EXPECT_EQ(window.PDLGetCount(kList), 0);
    EXPECT_EQ(window.PDLGetCurSel(kList), -1);

    // The first entry also creates the title item, so an empty list holds no items and a list of
    // one holds two.
    EXPECT_EQ(window.PDLAddString(kList, "A"), 0);
    window.PDLAddSeparator(kList);
    EXPECT_EQ(window.PDLAddString(kList, "B"), 1);
    EXPECT_EQ(window.PDLAddString(kList, "C", 77), 2);
    // A title that is empty or null is refused with -1 and uses up no number.
    EXPECT_EQ(window.PDLAddString(kList, ""), -1);
    EXPECT_EQ(window.PDLAddString(kList, nullptr), -1);
    EXPECT_EQ(window.PDLGetCount(kList), 3);
    // Five items: the title item, three entries and one separator.
    ASSERT_EQ(list->GetNumberOfItems(), 5);
    // The tag holds the entry number, and -1 keeps the title item out of any search by entry.
    EXPECT_EQ(list->ItemAtIndex(0)->GetTag(), -1);
    EXPECT_STREQ(list->ItemAtIndex(0)->GetTitle(), "");
    EXPECT_EQ(list->ItemAtIndex(2)->GetTag(), 0); // the separator keeps the default tag
    EXPECT_EQ(Menu(list), "A:0 - B:1 C:2");
    // Adding chooses nothing.
    EXPECT_EQ(window.PDLGetCurSel(kList), -1);
    EXPECT_EQ(window.PDLGetItemData(kList, 2), 77u);
    // An entry added without data has 0, the same value that an unknown entry gives, so 0 alone
    // does not prove that an entry exists.
    EXPECT_EQ(window.PDLGetItemData(kList, 0), 0u);
    EXPECT_EQ(window.PDLFindItemData(kList, 77), 2);
    EXPECT_EQ(window.PDLFindItemData(kList, 78), -1);

    // Clearing removes the title item too; the next entry is 0 again.
    window.PDLClear(kList);
    EXPECT_EQ(list->GetNumberOfItems(), 0);
    EXPECT_EQ(window.PDLAddString(kList, "Z"), 0);
    EXPECT_EQ(list->GetNumberOfItems(), 2);

    // The array ends at the null pointer. The empty text is skipped and takes no number, so
    // "three" becomes entry 2.
    const char* texts[] = {"one", "two", "", "three", nullptr};
    window.PDLFill(kOther, texts); // no such list: nothing
    window.PDLClear(kList);
    window.PDLFill(kList, texts);
    EXPECT_EQ(Menu(list), "one:0 two:1 three:2");
}

TEST_F(LPullDownListTest, ChoosingMovesTheCheckMarkAndTheTitle)
{
    LRecordingWindow window;
    Open(window);
    LCocoaPullDownListImpl* list = window.AddPullDownList(kList, 20, 20, 200, 24);
    // Asked for a height of 24, the list makes itself 27 high.
    EXPECT_EQ(list->GetFrame().size.height, 27);
    window.PDLSetCurSel(kList, 0); // empty: nothing
    EXPECT_EQ(window.PDLGetCurSel(kList), -1);
    for (const char* t : {"A", "B", "C"})
        window.PDLAddString(kList, t);
    window.commands.clear();

    window.PDLSetCurSel(kList, 1);
    EXPECT_EQ(window.PDLGetCurSel(kList), 1);
    EXPECT_STREQ(list->GetButtonTitle(), "B");
    EXPECT_EQ(Menu(list), "A:0 B:1* C:2");
    char text[kLPullDownTextBytes];
    window.PDLGetText(kList, text);
    EXPECT_STREQ(text, "B");
    window.PDLGetText(kList, 2, text);
    EXPECT_STREQ(text, "C");
    // An entry that does not exist empties the buffer, so the text of the call before does not
    // linger.
    window.PDLGetText(kList, 9, text);
    EXPECT_STREQ(text, "");

    // Adding keeps the choice.
    window.PDLAddString(kList, "D");
    EXPECT_EQ(window.PDLGetCurSel(kList), 1);

    window.PDLSetCurSel(kList, 7); // no such entry: none chosen
    EXPECT_EQ(window.PDLGetCurSel(kList), -1);
    window.PDLSetCurSel(kList, "C");
    EXPECT_EQ(Menu(list), "A:0 B:1 C:2* D:3");
    // A title that is not found chooses entry 0, while an index that is not found, as above,
    // chooses nothing.
    window.PDLSetCurSel(kList, "nothing like it");
    EXPECT_EQ(window.PDLGetCurSel(kList), 0);
    window.PDLSetCurSel(kList, -1);
    EXPECT_EQ(window.PDLGetCurSel(kList), -1);
    EXPECT_STREQ(list->GetButtonTitle(), "");
    EXPECT_EQ(Menu(list), "A:0 B:1 C:2 D:3");
    window.PDLGetText(kList, text);
    EXPECT_STREQ(text, "");
    // The program's choices send nothing.
    EXPECT_TRUE(window.commands.empty());
}

TEST_F(LPullDownListTest, DeletingRenumbersAndKeepsOrMovesTheChoice)
{
    // Starting from A, B and C, chosen is the choice before the deletion and menu the expected
    // text after it.
    struct Case {
        int chosen, deleted;
        const char* menu;
    };
    const Case cases[] = {
        {1, 1, "A:0* C:1"},  // the chosen one goes: the one before it
        {0, 0, "B:0* C:1"},  // the first goes: the new first
        {2, 0, "B:0 C:1*"},  // the choice stays, renumbered
        {-1, 2, "A:0 B:1*"}, // none chosen: the one before becomes chosen
        {1, 5, "A:0 B:1* C:2"},
        {1, -1, "A:0 B:1* C:2"}, // never the title item
    };
    for (const Case& c : cases) {
        LRecordingWindow window;
        Open(window);
        LCocoaPullDownListImpl* list = MakeABC(window);
        // With -1 nothing is chosen, which lets a case start without a check mark.
        window.PDLSetCurSel(kList, c.chosen);
        window.PDLDeleteItem(kList, c.deleted);
        EXPECT_EQ(Menu(list), c.menu) << c.chosen << " " << c.deleted;
        // Each case builds its own window, and its views are taken out before the next one is
        // opened.
        window.GetRootView()->RemoveFromSuperview();
    }

    // Separators stay and are not renumbered.
    LRecordingWindow window;
    Open(window);
    LCocoaPullDownListImpl* list = window.AddPullDownList(kList, 0, 0, 100, 20);
    window.PDLAddString(kList, "A");
    window.PDLAddSeparator(kList);
    window.PDLAddString(kList, "B");
    window.PDLAddString(kList, "C");
    window.PDLSetCurSel(kList, 2);
    // The choice was C as entry 2. With A gone the two left are numbered afresh, and the check
    // mark moves with C to entry 1.
    window.PDLDeleteItem(kList, 0);
    EXPECT_EQ(Menu(list), "- B:0 C:1*");
    // The separator has tag 0, as does entry B now, so a tag identifies an entry only after
    // separators are ruled out.
    EXPECT_EQ(list->ItemAtIndex(1)->GetTag(), 0);
    window.PDLDeleteItem(kList, 0);
    window.PDLDeleteItem(kList, 0);
    EXPECT_EQ(Menu(list), "-");
    EXPECT_EQ(window.PDLGetCount(kList), 0);
    EXPECT_STREQ(list->GetButtonTitle(), "");
    // One item remains, the title item; unlike PDLClear this call does not remove it.
    list->ClearSeparators();
    EXPECT_EQ(list->GetNumberOfItems(), 1);
}

TEST_F(LPullDownListTest, InsertingShiftsTheFollowingEntriesAndKeepsSameTitles)
{
    LRecordingWindow window;
    Open(window);
    LCocoaPullDownListImpl* list = MakeABC(window);
    window.PDLSetCurSel(kList, 1);
    // The new entry takes number 1 and moves B to 2. The choice follows the entry and not the
    // number, so the current selection becomes 2.
    EXPECT_EQ(window.PDLInsertString(kList, 1, "X"), 1);
    EXPECT_EQ(Menu(list), "A:0 X:1 B:2* C:3");
    EXPECT_EQ(window.PDLGetCurSel(kList), 2);
    // Past the end appends.
    EXPECT_EQ(window.PDLInsertString(kList, 9, "E"), 4);
    // A title that is already there is a second entry; finds give the first.
    EXPECT_EQ(window.PDLInsertString(kList, 0, "C"), 0);
    EXPECT_EQ(window.PDLAddString(kList, "A"), 6);
    EXPECT_EQ(Menu(list), "C:0 A:1 X:2 B:3* C:4 E:5 A:6");
    EXPECT_EQ(window.PDLFindString(kList, "A"), 1);
    EXPECT_EQ(window.PDLFindString(kList, "C"), 0);
    EXPECT_EQ(window.PDLFindString(kList, "Q"), -1);
    EXPECT_EQ(window.PDLFindString(kList, ""), -1);

    // A separator after an entry; the choice stays.
    list->InsertItemSeparatorAtIndex(0);
    // The index is an entry number and not a menu position: 6 means the last A, although a
    // separator already stands before it. Entry 40 does not exist, so that call adds nothing.
    list->InsertItemSeparatorAtIndex(6);
    list->InsertItemSeparatorAtIndex(40);
    EXPECT_EQ(Menu(list), "C:0 - A:1 X:2 B:3* C:4 E:5 A:6 -");
    EXPECT_EQ(window.PDLGetCount(kList), 7);
}

TEST_F(LPullDownListTest, UnknownIdsAndIndexesAreRefusedQuietly)
{
    LRecordingWindow window;
    Open(window);
    MakeABC(window);
    window.AddButton(kOther, "Not a list");
    // One id belongs to a button and the other to no control. Both are treated the same, so a
    // caller need not check the kind of a control first.
    for (int id : {kOther, 999}) {
        EXPECT_EQ(window.GetPullDownListImpl(id), nullptr);
        EXPECT_EQ(window.PDLAddString(id, "A"), -1);
        EXPECT_EQ(window.PDLInsertString(id, 0, "A"), -1);
        EXPECT_EQ(window.PDLGetCount(id), -1);
        EXPECT_EQ(window.PDLGetCurSel(id), -1);
        EXPECT_EQ(window.PDLFindString(id, "A"), -1);
        EXPECT_EQ(window.PDLFindItemData(id, 0), -1);
        EXPECT_EQ(window.PDLGetItemData(id, 0), 0u);
        // Filled beforehand, so an untouched buffer would be noticed: the call has to empty it
        // even when it finds no list.
        char text[kLPullDownTextBytes] = "junk";
        window.PDLGetText(id, text);
        EXPECT_STREQ(text, "");
        // These calls have no result to check; the point is that they return without harm.
        window.PDLSetCurSel(id, 1);
        window.PDLSetItemData(id, 0, 5);
        window.PDLDeleteItem(id, 0);
        window.PDLClear(id);
    }
    // Entry 8 does not exist, so the data must not land on another entry. The search for 5
    // confirms it.
    window.PDLSetItemData(kList, 8, 5);
    EXPECT_EQ(window.PDLGetItemData(kList, 8), 0u);
    EXPECT_EQ(window.PDLFindItemData(kList, 5), -1);
    EXPECT_EQ(window.PDLGetCount(kList), 3);

    // A long title comes back cut at a character boundary, terminated.
    std::string longTitle(300, 'x');
    longTitle[258] = '\xC3'; // a two-byte character across the cut
    longTitle[259] = '\xA9';
    window.PDLAddString(kList, longTitle.c_str());
    char text[kLPullDownTextBytes + 8];
    // The filler makes a missing terminator visible, as strlen would run on into it and give more
    // than 258.
    memset(text, '#', sizeof text);
    window.PDLGetText(kList, 3, text);
    EXPECT_EQ(strlen(text), 258u);
}

TEST_F(LPullDownListTest, APickSendsTheSelectionCommandAfterTheMenuCommands)
{
    LRecordingWindow window;
    Open(window);
    LCocoaPullDownListImpl* list = MakeABC(window);
    // 500 is sent when the menu opens and 501 when it has closed, set by separate calls; the
    // list's own selection command stays as it was.
    window.HandlePDLDropDown(kList, 500);
    LViewSetCommandIdForKey(list, 501, keyCmdPDLDropDownClosed);
    window.PDLSetCurSel(kList, 0);
    window.commands.clear();
    bool openWhileTracking = false;
    // Runs in place of the tracking loop, between opening and closing, so the delegate has to say
    // that the menu is open.
    PPopUpButtonSetMenuTracker([&](PPopUpButton*) {
        openWhileTracking = list->GetPullDownMenuDelegate()->IsMenuOpen();
        return 3L; // "C"
    });
    Click(window, list);
    EXPECT_TRUE(openWhileTracking);
    EXPECT_FALSE(list->GetPullDownMenuDelegate()->IsMenuOpen());
    // The selection command comes last, so a handler for it finds the menu closed and the new
    // choice in place.
    EXPECT_EQ(window.commands, (std::vector<int>{500, 501, kList}));
    EXPECT_EQ(window.PDLGetCurSel(kList), 2);
    EXPECT_STREQ(list->GetButtonTitle(), "C");
    EXPECT_EQ(Menu(list), "A:0 B:1 C:2*");

    // Dismissed: the menu commands alone, the choice unchanged.
    window.commands.clear();
    PickOnOpen(-1);
    Click(window, list);
    EXPECT_EQ(window.commands, (std::vector<int>{500, 501}));
    EXPECT_EQ(Menu(list), "A:0 B:1 C:2*");

    // A disabled entry or the title item cannot be picked.
    window.commands.clear();
    // EnableItemAtIndex takes an entry number, the tracker a position: entry 0, "A", is position 1
    // in the loop below. An entry that does not exist counts as disabled.
    list->EnableItemAtIndex(0, false);
    EXPECT_FALSE(list->IsItemAtIndexEnabled(0));
    EXPECT_FALSE(list->IsItemAtIndexEnabled(9));
    for (long position : {0L, 1L}) {
        PickOnOpen(position);
        Click(window, list);
    }
    // Two clicks, two pairs of menu commands: a refused pick still opens and closes the menu.
    EXPECT_EQ(window.commands, (std::vector<int>{500, 501, 500, 501}));
    EXPECT_EQ(window.PDLGetCurSel(kList), 2);

    // Another command; 0 and negative ones send nothing.
    struct Case {
        int command;
        std::vector<int> sent;
    };
    const Case cases[] = {{333, {500, 501, 333}}, {0, {500, 501}}, {-4, {500, 501}}};
    for (const Case& c : cases) {
        // Replaces the list's id as the command to send.
        window.HandlePDLSelChange(kList, c.command);
        window.commands.clear();
        PickOnOpen(2);
        Click(window, list);
        EXPECT_EQ(window.commands, c.sent) << c.command;
        // Position 2 is entry 1. The choice changes even for the commands that are not sent.
        EXPECT_EQ(window.PDLGetCurSel(kList), 1);
    }
}

TEST_F(LPullDownListTest, AStatusBarHearsOfPicksAndADisabledListDoesNotOpen)
{
    LRecordingWindow window;
    Open(window);
    LCocoaPullDownListImpl* list = MakeABC(window);
    PRef<StatusTarget> status = PRef<StatusTarget>::Adopt(new StatusTarget);
    // The list finds its listener through the root view under this key, so the window needs no
    // knowledge of it.
    window.GetRootView()->SetAssociatedObject(kAssociatedStatusBarKey, status.Get());
    PickOnOpen(1);
    Click(window, list);
    EXPECT_EQ(status->seen, (std::vector<int>{kList}));
    // The notice to the status bar comes on top of the command and does not replace it.
    EXPECT_EQ(window.commands, (std::vector<int>{kList}));
    window.GetRootView()->RemoveAssociatedValue(kAssociatedStatusBarKey);

    // The tracker that picks position 1 is still installed, so the silence comes from the disabled
    // state.
    list->SetEnabled(false);
    window.commands.clear();
    Click(window, list);
    EXPECT_TRUE(window.commands.empty());
}

TEST_F(LPullDownListTest, AnEntryDeletedWhileTheMenuIsOpenIsNotTouchedAfterwards)
{
    LRecordingWindow window;
    Open(window);
    LCocoaPullDownListImpl* list = MakeABC(window);
    window.PDLSetCurSel(kList, 1);
    // The open command empties the list; nothing can be picked any more.
    PPopUpButtonSetMenuTracker([&](PPopUpButton*) {
        window.PDLClear(kList);
        return 2L;
    });
    Click(window, list);
    EXPECT_EQ(window.PDLGetCount(kList), 0);
    EXPECT_EQ(window.PDLGetCurSel(kList), -1);
}

TEST_F(LPullDownListTest, KeyEquivalentsTakeTheLowerCaseCharacterAndModifiers)
{
    LRecordingWindow window;
    Open(window);
    LCocoaPullDownListImpl* list = MakeABC(window);
    // Entry 1 is menu item 2. The letter is stored in lower case and Shift appears in the modifier
    // mask, so "K" with Command and Shift becomes "k" with both flags.
    window.PDLSetItemKey(kList, 1, LKey('K' | kLKeyCommand | kLKeyShift));
    PMenuItem* item = list->ItemAtIndex(2);
    EXPECT_STREQ(item->GetKeyEquivalent(), "k");
    EXPECT_EQ(item->GetKeyEquivalentModifierMask(), unsigned(PEventModifierFlagCommand | PEventModifierFlagShift));
    window.PDLSetItemKey(kList, 0, LKey('1' | kLKeyOption | kLKeyControl));
    EXPECT_EQ(list->ItemAtIndex(1)->GetKeyEquivalentModifierMask(),
              unsigned(PEventModifierFlagOption | PEventModifierFlagControl));
}

TEST_F(LPullDownListTest, ALongChosenTitleIsShortenedToTheWidth)
{
    LRecordingWindow window;
    Open(window);
    LCocoaPullDownListImpl* list = window.AddPullDownList(kList, 0, 0, 100, 20);
    window.PDLAddString(kList, "Short");
    window.PDLAddString(kList, "A title far too long for the narrow list");
    // Sixteen characters of two bytes each, 32 bytes in all.
    window.PDLAddString(kList, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                               "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_STREQ(list->GetSelectedItemTitle().GetString(), "");
    window.PDLSetCurSel(kList, 0);
    EXPECT_STREQ(list->GetSelectedItemTitle().GetString(), "Short");
    window.PDLSetCurSel(kList, 1);
    std::string cut = list->GetSelectedItemTitle().GetString();
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    // Without the three dots, what is left has to be the beginning of the full title.
    EXPECT_EQ(std::string("A title far too long").compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0);
    EXPECT_LT(cut.size(), 30u);
    // Cut between characters, never inside one.
    window.PDLSetCurSel(kList, 2);
    cut = list->GetSelectedItemTitle().GetString();
    // Each character takes two bytes, so an odd count before the dots would mean one was split.
    EXPECT_EQ((cut.size() - 3) % 2, 0u);
    // Too narrow to show anything: unchanged.
    list->SetFrameSize(PSizeMake(25, 20));
    EXPECT_EQ(std::string(list->GetSelectedItemTitle().GetString()).size(), 32u);
}

TEST_F(LPullDownListTest, ThePlaybackListStartsWithTheDefaultDevice)
{
    LRecordingWindow window;
    Open(window);
    LCocoaPullDownListImpl* list = MakeABC(window);
    // Filling replaces what the list held, so A, B and C are gone afterwards.
    window.PDLFillSoundPlayDevice(kList, true, false, false);
    char text[kLPullDownTextBytes];
    window.PDLGetText(kList, 0, text);
    EXPECT_STREQ(text, "Default Playback Device");
    EXPECT_EQ(window.PDLFindString(kList, "A"), -1);
    // The count is compared with the devices found on the running machine, so the test also holds
    // where there are none: the list then has just the default entry.
    EXPECT_EQ(window.PDLGetCount(kList), 1 + int(LSoundPlayDeviceList().GetDevices().GetCount()));
    window.PDLSetCurSel(kList, 0);
    LSoundPlayDevice device = window.PDLGetSoundPlayDevice(kList, false);
    EXPECT_EQ(device.index, 0);
    EXPECT_EQ(device.map[0], 0);
    // An index of -1 matches no entry and clears the choice.
    device.index = -1;
    window.PDLSetSoundPlayDevice(kList, device);
    EXPECT_EQ(window.PDLGetCurSel(kList), -1);
    (void)list;
}

TEST(LSoundPlayDeviceListTest, ReadsTheOutputDevicesOfTheDriverTable)
{
    const std::string path = (std::filesystem::temp_directory_path() / "pdl-pcm-table").string();
    struct Case {
        const char* table;
        std::vector<std::string> devices; // "uid=name"
    };
    // The two numbers at the start of a line give the uid, so "01-03" becomes "hw:1,3", and the
    // name is the field before the playback mark. A line with capture alone is passed over and
    // reading goes on, while a line without a usable name or without separators ends the list
    // there.
    const Case cases[] = {
        {"00-00: ALC Analog : Built-in Analog : playback 1 : capture 1\n"
         "00-02: ALC Alt : Microphone : capture 1\n"
         "01-03: HDMI 0 : Monitor Speakers : playback 1\n",
         {"hw:0,0=Built-in Analog", "hw:1,3=Monitor Speakers"}},
        {"", {}},
        // A line that cannot be read ends the list.
        {"00-00: A : One : playback 1\ngarbage\n00-01: B : Two : playback 1\n", {"hw:0,0=One"}},
        {"00-00: A :  : playback 1\n00-01: B : Two : playback 1\n", {}},
        {"00-00: no separators at all\n", {}},
    };
    for (const Case& c : cases) {
        // The stream is a temporary that closes at the end of the statement, so the table is on
        // disk before the list reads it. Opening it anew also drops the table of the case before.
        std::ofstream(path) << c.table;
        LSoundPlayDeviceList list(path.c_str());
        std::vector<std::string> seen;
        for (LListIterator<LSoundPlayDeviceEntry> it(list.GetDevices().GetHead()); it.IsValid(); it.Next())
            seen.push_back(std::string(it.Get()->uid) + "=" + it.Get()->name);
        EXPECT_EQ(seen, c.devices) << c.table;
    }
    // A long name is cut to its buffer.
    std::ofstream(path) << "00-00: A : " << std::string(600, 'n') << " : playback 1\n";
    LSoundPlayDeviceList longName(path.c_str());
    ASSERT_NE(longName.GetDevices().GetHead(), nullptr);
    // Of the 600 characters 259 are kept, with a terminator after them.
    EXPECT_EQ(strlen(longName.GetDevices().GetHead()->name), 259u);
    std::filesystem::remove(path);
    // A table that cannot be opened gives an empty list, the same as an empty table.
    EXPECT_TRUE(LSoundPlayDeviceList("/nonexistent/pcm").GetDevices().IsEmpty());
}

TEST_F(LPullDownListTest, DrawsTheChosenTitleOnItsBezelAndNothingWhenHidden)
{
    LRecordingWindow window;
    Open(window);
    LCocoaPullDownListImpl* list = window.AddPullDownList(kList, 20, 20, 200, 24);
    window.PDLAddString(kList, "WWWWWW");
    // Counts the dark pixels in a rectangle whose right and lower bounds are left out.
    auto dark = [](PGC* gc, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = PGCBitmapContextGetPixel(gc, x, y);
                // Dark means red, green and blue each below 100 with alpha above 200, so the clear
                // background, whose colour bytes may be zero too, is not counted.
                if (((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100 && (p >> 24) > 200)
                    ++n;
            }
        return n;
    };
    // Renders the whole window into a fresh bitmap of four bytes a pixel. The caller has to
    // release the context it gets.
    auto draw = [&]() {
        PView* root = window.GetRootView();
        const PSize size = root->GetFrame().size;
        PGC* gc = PGCCreateBitmapContext(nullptr, int(size.width), int(size.height), uint64_t(int(size.width)) * 4);
        PGCConcatCTM(gc, root->GetDrawingTransform(1));
        root->DisplayRectInContext(root->GetBounds(), gc);
        return gc;
    };
    PGC* gc = draw();
    // The list covers x 20 to 220, so the first rectangle lies on its title and the second on the
    // arrow at the right end.
    const int titleBefore = dark(gc, 28, 22, 120, 44);
    const int arrow = dark(gc, 196, 22, 218, 44);
    PGCRelease(gc);
    // An entry exists but none is chosen, so the title area stays empty while the arrow is drawn
    // already.
    EXPECT_EQ(titleBefore, 0);
    EXPECT_GT(arrow, 5);
    window.PDLSetCurSel(kList, 0);
    gc = draw();
    EXPECT_GT(dark(gc, 28, 22, 120, 44), 30);
    PGCRelease(gc);
    // Off-screen at y -300: nothing is drawn, nothing fails.
    list->SetFrameOrigin(PPointMake(20, -300));
    gc = draw();
    EXPECT_EQ(dark(gc, 0, 0, 600, 100), 0);
    PGCRelease(gc);
}

TEST_F(LPullDownListTest, FontEntriesShowInTheirFamilyWhenItIsInstalled)
{
    LRecordingWindow window;
    Open(window);
    LCocoaPullDownListImpl* list = window.AddPullDownList(kList, 0, 0, 100, 20);
    EXPECT_EQ(list->AddItemWithFont("DejaVu Serif", "DejaVu Serif"), 0);
    // An unknown family does not stop the entry from being added; it keeps its title and has no
    // font of its own. An empty title is still refused, even with a good family.
    EXPECT_EQ(list->AddItemWithFont("No Such Family", "No Such Family"), 1);
    EXPECT_EQ(list->AddItemWithFont("", "DejaVu Serif"), -1);
    // Items are addressed by position here, so the two entries are items 1 and 2.
    ASSERT_NE(list->ItemAtIndex(1)->GetTitleFont(), nullptr);
    EXPECT_STREQ(PFontGetFamilyName(list->ItemAtIndex(1)->GetTitleFont()), "DejaVu Serif");
    EXPECT_EQ(list->ItemAtIndex(2)->GetTitleFont(), nullptr);
    EXPECT_STREQ(list->ItemAtIndex(2)->GetTitle(), "No Such Family");
    EXPECT_EQ(window.PDLGetCount(kList), 2);
}
