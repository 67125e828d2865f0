/*
 * Tests a list control through the window's LV calls, the list view and its manager, with
 * synthetic mouse events and drawing into a bitmap. Open builds a window with one list and stores
 * the view in list, which Click and Manager rely on. Added rows wait for a turn of the run loop or
 * for a selection call, and click commands are queued too, so tests call Drain before they depend
 * on either. Reports collect in window.commands, which is cleared before steps whose reports are
 * checked alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "library/core/LString.h"
#include "mac/controls/LControls.h"
#include "mac/controls/LListView.h"
#include "mac/controls/LScrollView.h"
#include "mac/controls/LTextControls.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/controls/PTextField.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kList = 60;
constexpr int kSel = 601;
constexpr int kDouble = 602;
constexpr int kClick = 603;
constexpr int kRight = 604;

// The entry with a null title ends the table. A 1 in the last field lets a column share the list's
// free width; a 0 keeps it at its own width.
const LVColDynamicGlobal kThree[] = {
    {"Name", 10, 0, 1},
    {"Size", 8, 1, 0},
    {"Date", 8, 0, 0},
    {nullptr, 0, 0, 0},
};

// A field that takes the focus, as a cell's editor does.
class LEditingTextField : public PTextField {
public:
    using PTextField::PTextField;
    // The editing test asserts that MakeFirstResponder takes this field, so it has to accept the
    // focus.
    bool AcceptsFirstResponder() const override { return true; }
    bool IsTextEditingView() const override { return true; }
};

class LListViewTest : public LMacWindowFixture {
protected:
    // Builds the window, gives it the list and registers kSel as the command for selection
    // changes. Tests can use the list pointer only after this has set it.
    void Open(LRecordingWindow& window, const LListFlags& flags = LListFlags{}, const LVColDynamicGlobal* columns = kThree,
              int width = 400)
    {
        window.CreateCocoaWindow(600, 400, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.GetCocoaWindow()->MakeKeyAndOrderFront();
        // Columns take their width from the character cell, so it is set before the list is made.
        window.SetCharacterCell(10, 17, 10, 17);
        // Runs what opening the window queued, so that the clear below leaves no early command
        // behind.
        Drain();
        window.commands.clear();
        window.AddList(kList, flags, 10, 10, width, 200);
        window.LVInit(kList, columns);
        window.HandleLVSelChange(kList, kSel);
        list = window.ScrollableControlGetImplById<LCocoaListViewImpl>(kList);
        ASSERT_NE(list, nullptr);
    }
    LCocoaListViewManager* Manager() const { return list->GetManager(); }
    std::string Text(LMacWindow& window, int row, int column)
    {
        char buffer[kLListTextBytes];
        window.LVGetColumnString(kList, row, column, buffer);
        return buffer;
    }
    // Delivers one mouse event straight to the window. The point is in the view's own coordinates
    // and is converted to the window's, which the null target stands for. The click count is 2 for
    // the second press and release of a double click.
    void Send(LMacWindow& window, PEventType type, PView* view, PPoint at, uint64_t flags = 0, int clicks = 1)
    {
        PWindow* w = window.GetCocoaWindow();
        PRef<PMouseEvent> event =
            PRef<PMouseEvent>::Adopt(new PMouseEvent(type, w, view->ConvertPointToView(at, nullptr), flags, clicks));
        w->SendMouseEvent(event.Get());
    }
    // Presses and releases 5 points below the row's top edge. The row has to be loaded already, so
    // callers drain after adding rows, and they drain again to receive the commands that the
    // release queues.
    void Click(LMacWindow& window, long row, uint64_t flags = 0, int clicks = 1)
    {
        const PRect r = list->RectOfRow(row);
        Send(window, PEventType::LeftMouseDown, list, PPointMake(40, r.origin.y + 5), flags, clicks);
        Send(window, PEventType::LeftMouseUp, list, PPointMake(40, r.origin.y + 5), flags, clicks);
    }

    LCocoaListViewImpl* list = nullptr;
};

} // namespace

TEST_F(LListViewTest, RowsTakeTheirTextsUpToTheColumnsAndTheEndMarker)
{
    LRecordingWindow window;
    Open(window);
    // A call without texts adds nothing: the next row still gets index 0.
    EXPECT_EQ(window.LVAddRow(kList, nullptr), -1);
    EXPECT_EQ(window.LVAddRow(kList, "a", "b", nullptr), 0);
    EXPECT_EQ(Text(window, 0, 0), "a");
    EXPECT_EQ(Text(window, 0, 1), "b");
    EXPECT_EQ(Text(window, 0, 2), "");
    EXPECT_EQ(window.LVGetItemData(kList, 0), 0u);
    EXPECT_EQ(window.LVGetCount(kList), 1);

    // A 12-column list takes twelve texts; an 8-column one the first 8.
    static const char* const names[] = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11"};
    for (int columns : {12, 8}) {
        LRecordingWindow wide;
        std::vector<LVColDynamicGlobal> table;
        // The names are static, so the pointers in the table outlive both windows of this loop.
        for (int i = 0; i < columns; ++i)
            table.push_back({names[i], 4, 0, 0});
        table.push_back({nullptr, 0, 0, 0});
        wide.CreateCocoaWindow(600, 400, kTitled, false, nullptr);
        wide.InitCommon(kLCocoaDialogCenterNone, false);
        wide.AddList(kList);
        wide.LVInit(kList, table.data());
        EXPECT_EQ(wide.LVAddRow(kList, "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11",
                                nullptr),
                  0);
        char buffer[kLListTextBytes];
        for (int c = 0; c < 12; ++c) {
            wide.LVGetColumnString(kList, 0, c, buffer);
            // With 8 columns t7 is the last text kept; columns 8 to 11 do not exist and read as
            // empty.
            EXPECT_EQ(std::string(buffer), c < columns ? "t" + std::to_string(c) : "") << columns << " " << c;
        }
        wide.DestroyCommon();
    }
    window.DestroyCommon();
}

TEST_F(LListViewTest, InsertingKeepsSelectedRowsAndBeyondTheEndAppends)
{
    LRecordingWindow window;
    Open(window);
    for (const char* t : {"a", "b", "c"})
        window.LVAddRow(kList, t, nullptr);
    window.LVSetCurSel(kList, 1);
    EXPECT_EQ(window.LVGetCurSel(kList), 1);
    window.commands.clear();

    // The new row 0 pushes "b" from row 1 to row 2.
    EXPECT_EQ(window.LVInsertRow(kList, 0, "first", "1", nullptr), 0);
    // Four rows exist, so position 5 is past the end and the row is appended as row 4. Its item
    // data is still the 5 that was asked for, which is why the search for 5 below finds row 4.
    EXPECT_EQ(window.LVInsertRow(kList, 5, "last", nullptr), 4);
    EXPECT_EQ(window.LVGetItemData(kList, 4), 5u);
    EXPECT_EQ(window.LVGetItemData(kList, 0), 0u);
    EXPECT_EQ(Text(window, 0, 1), "1");
    EXPECT_EQ(window.LVInsertRow(kList, 2, nullptr), -1);
    // Lets the queued reload run first, since a reload that lost or reported the selection would
    // show only afterwards.
    Drain();
    // "b" stays selected where it went, and nothing was reported.
    EXPECT_EQ(window.LVGetCurSel(kList), 2);
    EXPECT_TRUE(window.commands.empty());
    EXPECT_EQ(window.LVFindItemData(kList, 5), 4);
    EXPECT_EQ(window.LVFindItemData(kList, 99), -1);
    window.DestroyCommon();
}

TEST_F(LListViewTest, SelectionOperationsApplyRowsAddedInTheSameTurn)
{
    LRecordingWindow window;
    Open(window);
    EXPECT_EQ(window.LVGetCurSel(kList), -1);
    window.LVAddRow(kList, "a", nullptr);
    window.LVAddRow(kList, "b", nullptr);
    // Not reloaded yet, but selectable.
    EXPECT_EQ(list->GetNumberOfRows(), 0);
    // Selecting has to bring the two waiting rows into the view first, otherwise there would be no
    // row 1 to select.
    window.LVSetCurSel(kList, 1);
    EXPECT_EQ(window.LVGetCurSel(kList), 1);
    // Recorded without a Drain: the report is made inside the call.
    EXPECT_EQ(window.commands, (std::vector<int>{kSel}));
    EXPECT_EQ(window.LVGetSelCount(kList), 1);

    window.LVSelectAll(kList);
    EXPECT_EQ(window.LVGetSelCount(kList), 2);
    // Clearing the selection with -1 has no row to bring into sight, so the scroll recorded by the
    // calls before must stay as it is.
    const PSize lastScroll = list->GetLastScrollDelta();
    window.LVSetCurSel(kList, -1);
    EXPECT_EQ(window.LVGetCurSel(kList), -1);
    EXPECT_EQ(list->GetLastScrollDelta().height, lastScroll.height);

    window.LVSetCurSel(kList, 0);
    // Removing the rows takes the selection along, so no index is left for a row that is gone.
    window.LVClear(kList);
    EXPECT_EQ(window.LVGetCurSel(kList), -1);
    EXPECT_EQ(window.LVGetSelCount(kList), 0);
    EXPECT_EQ(window.LVGetCount(kList), 0);
    window.DestroyCommon();
}

TEST_F(LListViewTest, OperationsWithoutAListOrManagerAnswerNeutrally)
{
    LRecordingWindow window;
    Open(window);
    char buffer[kLListTextBytes] = "junk";
    // No control has the id 99. The two calls return different things, null here and the buffer
    // for LVGetString, but both empty the buffer, so a caller does not go on with the old text.
    EXPECT_EQ(window.LVGetColumnString(99, 0, 0, buffer), nullptr);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "junk");
    EXPECT_EQ(window.LVGetString(99, 0, buffer), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(window.LVAddRow(99, "a", nullptr), -1);
    EXPECT_EQ(window.LVGetCount(99), 0);
    EXPECT_EQ(window.LVGetFirstSel(99), -1);
    LStringLongTemplate<char> text("junk");
    window.LVGetColumnString(99, 0, 0, text);
    EXPECT_EQ(text.GetLength(), 0u);

    // Out-of-range rows and columns read empty; long texts are cut
    // at 259 bytes, never inside a character.
    window.LVAddRow(kList, "a", nullptr);
    EXPECT_EQ(Text(window, 5, 0), "");
    EXPECT_EQ(Text(window, 0, 7), "");
    EXPECT_EQ(Text(window, -1, 0), "");
    // 258 single bytes and a two-byte character make 260 bytes. A cut at 259 would keep half of
    // that character, so the cut falls back to 258.
    std::string longText(258, 'x');
    longText += "\xc3\xa9tail";
    window.LVSetColumnString(kList, 0, 1, longText.c_str());
    EXPECT_EQ(Text(window, 0, 1), std::string(258, 'x'));
    // The string object has no such limit and receives all 264 bytes.
    window.LVGetColumnString(kList, 0, 1, text);
    EXPECT_STREQ(text.GetBuffer(), longText.c_str());

    // After LVDestroy the list stays, without rows or reports.
    window.LVDestroy(kList);
    // The view outlives its manager here, and the row calls answer as they do for a list that does
    // not exist.
    EXPECT_EQ(list->GetManager(), nullptr);
    EXPECT_EQ(window.LVAddRow(kList, "a", nullptr), -1);
    EXPECT_EQ(window.LVGetCount(kList), 0);
    EXPECT_EQ(list->GetNumberOfRows(), 0);
    window.DestroyCommon();
}

TEST_F(LListViewTest, SelectedRowLoopsReportOnceAtTheEnd)
{
    LRecordingWindow window;
    Open(window);
    for (const char* t : {"a", "b", "c", "d", "e"})
        window.LVAddRow(kList, t, nullptr);
    Drain();
    // The false replaces the selection instead of adding to it. The second loop below relies on
    // that, because row 1 is still selected when rows 0 and 2 are chosen.
    list->SelectRowIndexes(std::vector<long>{1, 2, 4}, false);
    window.commands.clear();
    {
        // Deletes "b" and "e", keeps "c".
        LMacWindow::LVSelectedIterator it(window, kList);
        std::vector<int> seen;
        while (it.IsValid()) {
            const int row = it.GetListViewID();
            seen.push_back(row);
            char buffer[kLListTextBytes];
            window.LVGetString(kList, row, buffer);
            // Each pass must either step or delete. LVDeleteItem moves the iterator to the next
            // selected row itself, so a Next after it would skip one.
            if (std::strcmp(buffer, "c") == 0)
                it.Next();
            else
                window.LVDeleteItem(kList, it);
        }
        // Deleting "b" at row 1 moves "c" up to row 1; Next then goes to "e", which is at row 3 by
        // now.
        EXPECT_EQ(seen, (std::vector<int>{1, 1, 3}));
        EXPECT_TRUE(window.commands.empty());
    }
    // The end of the iterator's scope sends the one report that was held back during the loop.
    EXPECT_EQ(window.commands, (std::vector<int>{kSel}));
    EXPECT_EQ(window.LVGetCount(kList), 3);
    EXPECT_EQ(window.LVGetCurSel(kList), 1);
    EXPECT_EQ(Text(window, 1, 0), "c");

    // Deleting every selected row ends with no selection, unreported.
    list->SelectRowIndexes(std::vector<long>{0, 2}, false);
    // Drops the report of the selection just made, so that only the loop's own could show up.
    window.commands.clear();
    {
        LMacWindow::LVSelectedIterator it(window, kList);
        // No Next is needed: each deletion leads on to the next selected row until none is left.
        while (it.IsValid())
            window.LVDeleteItem(kList, it);
    }
    EXPECT_TRUE(window.commands.empty());
    EXPECT_EQ(window.LVGetSelCount(kList), 0);
    EXPECT_EQ(window.LVGetCount(kList), 1);
    window.DestroyCommon();
}

TEST_F(LListViewTest, FlagsLimitWhatTheMouseCanSelect)
{
    LListFlags single;
    single.bSingleSelection = 1;
    single.bSelectionRequired = 1;
    LRecordingWindow window;
    Open(window, single);
    for (const char* t : {"a", "b", "c"})
        window.LVAddRow(kList, t, nullptr);
    Drain();
    Click(window, 0);
    // Shift would normally extend the selection from row 0 to row 2; with a single selection row 2
    // replaces row 0.
    Click(window, 2, PEventModifierFlagShift);
    EXPECT_EQ(list->GetSelectedRowIndexes(), (std::vector<long>{2}));
    // Command would normally add row 1; here it replaces the selection as well.
    Click(window, 1, PEventModifierFlagCommand);
    EXPECT_EQ(list->GetSelectedRowIndexes(), (std::vector<long>{1}));
    // A press below the rows keeps the selection.
    Send(window, PEventType::LeftMouseDown, list, PPointMake(40, 180));
    Send(window, PEventType::LeftMouseUp, list, PPointMake(40, 180));
    EXPECT_EQ(list->GetSelectedRowIndexes(), (std::vector<long>{1}));
    // Selecting all keeps to the limit too, so the one selected row stays the only one.
    window.LVSelectAll(kList);
    EXPECT_EQ(window.LVGetSelCount(kList), 1);
    window.DestroyCommon();
}

TEST_F(LListViewTest, ClicksPostTheirCommandsAfterTheRelease)
{
    LRecordingWindow window;
    Open(window);
    window.LVAddRow(kList, "a", nullptr);
    window.LVAddRow(kList, "b", nullptr);
    window.HandleLVDoubleClick(kList, kDouble);
    Drain();
    window.commands.clear();

    const PRect r = list->RectOfRow(1);
    // The events go out one by one, with click counts 1, 1, 2 and 2, so that the commands can be
    // checked between the last press and its release.
    Send(window, PEventType::LeftMouseDown, list, PPointMake(40, r.origin.y + 5));
    Send(window, PEventType::LeftMouseUp, list, PPointMake(40, r.origin.y + 5));
    Send(window, PEventType::LeftMouseDown, list, PPointMake(40, r.origin.y + 5), 0, 2);
    Drain();
    // The selection change only: the double click waits for the release.
    EXPECT_EQ(window.commands, (std::vector<int>{kSel}));
    Send(window, PEventType::LeftMouseUp, list, PPointMake(40, r.origin.y + 5), 0, 2);
    // The release only queues the double click; it arrives with the next Drain.
    EXPECT_EQ(window.commands, (std::vector<int>{kSel}));
    Drain();
    EXPECT_EQ(window.commands, (std::vector<int>{kSel, kDouble}));

    Manager()->SetClickCommand(kClick);
    // Row 0 was not selected, so this click yields the selection change first and then the click
    // command.
    Click(window, 0);
    Drain();
    EXPECT_EQ(window.commands, (std::vector<int>{kSel, kDouble, kSel, kClick}));

    // The right button on the header sends the registered command.
    LViewSetCommandIdForKey(list, kRight, keyCmdCtrlRightClick);
    window.commands.clear();
    // The press alone sends the command, with no release and no Drain.
    Send(window, PEventType::RightMouseDown, list->GetHeaderView(), PPointMake(30, 5));
    EXPECT_EQ(window.commands, (std::vector<int>{kRight}));
    window.DestroyCommon();
}

TEST_F(LListViewTest, ColumnsAreNamedByTitleAndIndexAndShareTheFreeWidth)
{
    const LVColDynamicGlobal table[] = {
        {"Name", 8, 0, 1},
        {"Size", 10, 1, 0},
        {"Date", 8, 0, 1},
        {nullptr, 0, 0, 0},
    };
    LRecordingWindow window;
    Open(window, LListFlags{}, table, 400);
    LCocoaListViewManager* m = Manager();
    ASSERT_EQ(m->GetColumnCount(), 3u);
    // The id is the title, an underscore and the column's index, so two columns with the same
    // title would still differ.
    EXPECT_STREQ(m->GetColumnId(0), "Name_0");
    EXPECT_STREQ(m->GetColumnId(1), "Size_1");
    EXPECT_STREQ(m->GetColumnId(2), "Date_2");
    // Made at the window's character width; fitted at 8 points a unit.
    const double cw = window.GetWindowManager()->GetCharWidthPoints();
    // If a character is 10 points wide, Size is 100. The fixed part is then 20 + 100 + 12 = 132,
    // and Name and Date each get (400 - 132) / 2 - 12 = 122.
    EXPECT_EQ(m->GetColumnWidth(1), int(10 * cw));
    // Eight units at 8 points, less 12, give a smallest width of 52.
    EXPECT_EQ(m->ColumnOfData(0)->GetMinWidth(), 8 * 8 - 12);
    // Fixed 20 + Size + 12; the two others share the rest, less 12 each.
    const int share = int((400 - (20 + 10 * cw + 12)) / 2 - 12);
    EXPECT_EQ(m->GetColumnWidth(0), share);
    EXPECT_EQ(m->GetColumnWidth(2), share);
    // A table entry without a column is skipped.
    const LVColDynamicGlobal other[] = {{"Missing", 20, 0, 1}, {"Size", 5, 0, 0}, {nullptr, 0, 0, 0}};
    window.LVAdjustColumns(kList, other);
    // The new table's 5 units give 5 * 8 - 12 = 28.
    EXPECT_EQ(m->ColumnOfData(1)->GetMinWidth(), 28);
    // A column that does not exist has width 0.
    EXPECT_EQ(m->GetColumnWidth(9), 0);

    window.LVShowColumn(kList, 2, false);
    EXPECT_TRUE(m->IsColumnHidden(2));
    window.LVSetColumnName(kList, 1, "Bytes");
    EXPECT_STREQ(m->ColumnOfData(1)->GetHeaderCell()->GetTitle(), "Bytes");
    window.DestroyCommon();
}

TEST_F(LListViewTest, ColumnWidthsGoThroughTheSettingsSection)
{
    testsupport::ScratchHome scratch("LListViewWidths");
    scratch.UseOwnXdgFolders();
    // The key numbers start at 1, so ColumnWidth2 belongs to column 1. It is stored before LVInit,
    // which loads the widths from the section it is given.
    _LSettingSetString(kPPreferencesCurrentUser, "Lists/Tracks", "ColumnWidth2", "77.5");
    LRecordingWindow window;
    window.CreateCocoaWindow(600, 400, kTitled, false, nullptr);
    window.InitCommon(kLCocoaDialogCenterNone, false);
    window.AddList(kList);
    const LVColDynamicGlobal table[] = {{"Name", 10, 0, 0}, {"Size", 4, 0, 0}, {nullptr, 0, 0, 0}};
    window.LVInit(kList, table, "Lists/Tracks");
    list = window.ScrollableControlGetImplById<LCocoaListViewImpl>(kList);
    LCocoaListViewManager* m = Manager();
    // GetColumnWidth gives whole points, so 77.5 reads as 77.
    EXPECT_EQ(m->GetColumnWidth(1), 77);

    m->SetColumnWidth(123.25, 0);
    m->SaveColumnWidths("Lists/Other");
    char stored[kLListTextBytes];
    ASSERT_TRUE(_LSettingGetString(kPPreferencesCurrentUser, "Lists/Other", "ColumnWidth1", "", stored));
    // Widths are stored with 16 decimals. 123.25 has an exact binary form, so no rounding shows in
    // the digits.
    EXPECT_STREQ(stored, "123.2500000000000000");
    // A missing key gives the minimum width; a stored one its number.
    _LSettingSetString(kPPreferencesCurrentUser, "Lists/Other", "ColumnWidth2", "");
    // Both widths change after the save, so the values checked below can come only from
    // LoadColumnWidths.
    m->SetColumnWidth(200, 1);
    m->SetColumnWidth(10, 0);
    m->LoadColumnWidths("Lists/Other");
    EXPECT_EQ(m->GetColumnWidth(0), 123);
    EXPECT_EQ(m->GetColumnWidth(1), int(m->ColumnOfData(1)->GetMinWidth()));
    window.DestroyCommon();
}

TEST_F(LListViewTest, LogicalTextOrder)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Digits compare as numbers, so file9 comes before file10, and letter case is ignored. Leading
    // zeros decide only when both texts end with that number: x01 sorts after x1, but x01y equals
    // x1y, and 7a sorts after 07 because of the "a" left over.
    const Case cases[] = {
        {"abc", "abd", -1}, {"ABC", "abc", 0}, {"file9", "file10", -1}, {"", "a", -1},   {"a", "", 1},
        {"x01", "x1", 1},   {"x01y", "x1y", 0}, {"track2", "track10", -1}, {"007", "7", 1}, {"7a", "07", 1},
    };
    for (const Case& c : cases) {
        // Only the sign matters, so the result is reduced to -1, 0 or 1 below.
        const int r = LStringCompareLogical(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

namespace {

// Orders by item data, whatever the header shows.
class DataSorter : public LListViewSorter {
public:
    // Expects m_data1 and m_data2 to hold the two rows' item data when it is called; the texts
    // passed in are ignored.
    int LVCompareFunc(LListViewSorter*, const char*, const char*) override
    {
        ++calls;
        return m_data1 < m_data2 ? -1 : (m_data1 > m_data2 ? 1 : 0);
    }
    // Counts whole sorts, one for each LVSorterSort.
    void SortStarting() override { ++starts; }
    int calls = 0;
    int starts = 0;
};

} // namespace

TEST_F(LListViewTest, SortersDecideTheOrderAndTheHeaderSortsWithoutThem)
{
    LRecordingWindow window;
    Open(window);
    const char* names[] = {"b10", "a", "B2", "c"};
    // The data falls while the rows are appended: b10 has 10, a has 9, B2 has 8 and c has 7.
    for (int i = 0; i < 4; ++i)
        window.LVAddString(kList, names[i], -1, unsigned(10 - i), 0);
    Drain();
    // Without a sorter the header is not sortable until asked to be.
    list->HeaderClicked(0);
    EXPECT_EQ(Text(window, 0, 0), "b10");
    list->SetSortableHeader(true);
    list->HeaderClicked(0);
    std::vector<std::string> order;
    for (int r = 0; r < 4; ++r)
        order.push_back(Text(window, r, 0));
    // The first click set the column's order, the second one turned it.
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b10", "B2", "a"}));
    // Ascending logical order would be a, B2, b10, c; the list holds the exact reverse.
    EXPECT_FALSE(Manager()->IsSortAscending());
    EXPECT_EQ(Manager()->GetSortColumn(), 0);

    DataSorter sorter;
    sorter.LVSorterInit(window, kList);
    EXPECT_EQ(sorter.m_manager, Manager());
    for (bool ascending : {true, false}) {
        sorter.LVSorterSort(0, ascending);
        order.clear();
        for (int r = 0; r < 4; ++r)
            order.push_back(Text(window, r, 0));
        // Both passes give the data order 7, 8, 9, 10. The manager records the direction but does
        // not turn a sorter's result round, so a sorter that is to descend has to do it in its own
        // compare.
        EXPECT_EQ(order, (std::vector<std::string>{"c", "B2", "a", "b10"})) << ascending;
        EXPECT_EQ(Manager()->IsSortAscending(), ascending);
    }
    EXPECT_EQ(sorter.starts, 2);
    EXPECT_GT(sorter.calls, 0);
    window.DestroyCommon();
}

TEST_F(LListViewTest, CellsCarryTheRowDataAndSearchesMatchAsAsked)
{
    LRecordingWindow window;
    Open(window);
    window.LVAddString(kList, "ABC", -1, 7, 0);
    window.LVAddRow(kList, "xab", "q", nullptr);
    window.LVAddRow(kList, "a", "Q", nullptr);
    // This cell had no text when the row was made, yet it reports the row's data 7 like the first
    // one.
    window.LVSetColumnString(kList, 0, 2, "late");
    LCocoaListViewManager* m = Manager();
    EXPECT_EQ(m->GetItemData(0, 2), 7u);
    // A partial match is one at the start of the text. "ab" fits "ABC" when case is ignored but
    // does not fit "xab", so the search from row 1 finds nothing.
    EXPECT_EQ(m->FindRowWithTextPartialMatch("ab", 0, 0, true), 0);
    EXPECT_EQ(m->FindRowWithTextPartialMatch("ab", 0, 1, true), -1);
    EXPECT_EQ(m->FindRowWithTextPartialMatch("ab", 0, 0, false), -1);
    // Here the whole text has to match, case included, so "ABC" and "xab" are passed over.
    EXPECT_EQ(m->FindRowWithText("a", 0, -1), 2);
    EXPECT_EQ(m->FindRowWithText("A", 0, -1), -1);
    // The -1 ends the list of columns to search.
    const int columns[] = {0, 1, -1};
    EXPECT_EQ(m->FindRowWithText("Q", columns, 0, false, false), 2);
    // The last argument ignores case: with it the "q" of row 1 is found before the "Q" of row 2.
    EXPECT_EQ(m->FindRowWithText("Q", columns, 0, false, true), 1);
    EXPECT_EQ(m->FindRowWithData(7, 0, 0), 0);
    // A search from row 1 leaves out row 0, the one with data 7.
    EXPECT_EQ(m->FindRowWithData(7, 0, 1), -1);
    m->DeleteRowWithText("xab");
    EXPECT_EQ(window.LVGetCount(kList), 2);
    EXPECT_EQ(Text(window, 1, 0), "a");
    window.DestroyCommon();
}

TEST_F(LListViewTest, TheTextBeingEditedIsTheCellsText)
{
    LRecordingWindow window;
    Open(window);
    window.LVAddRow(kList, "stored", nullptr);
    Drain();
    // An editor over the cell, as the editable cells place one.
    const PRect cell = list->FrameOfCellAtColumn(0, 0);
    auto* field = new LEditingTextField(cell);
    list->AddSubview(field);
    // The list keeps its new subview alive, so the reference from new can go. The pointer stays
    // usable as long as the field is in the list.
    field->Release();
    ASSERT_TRUE(window.GetCocoaWindow()->MakeFirstResponder(field));
    field->SetStringValue("typed");
    // While the editor has the focus its text is read in place of the stored one.
    EXPECT_EQ(Text(window, 0, 0), "typed");
    window.LVSetColumnString(kList, 0, 0, "new");
    EXPECT_STREQ(field->GetStringValue(), "new");
    window.GetCocoaWindow()->MakeFirstResponder(nullptr);
    // With the focus gone the stored text is read, which shows that LVSetColumnString wrote to the
    // editor and to the row.
    EXPECT_EQ(Text(window, 0, 0), "new");
    window.DestroyCommon();
}

TEST_F(LListViewTest, DrawsTheDefaultTextWhileEmptyAndTheSelectedRow)
{
    LRecordingWindow window;
    Open(window);
    list->SetDefaultText("No entries");
    // Counts the pixels whose green byte is under 0xA0, dark enough to be text on a light
    // background.
    auto darkIn = [&](PGC* gc, PRect r) {
        int n = 0;
        for (int y = int(r.origin.y); y < int(r.origin.y + r.size.height); ++y)
            for (int x = int(r.origin.x); x < int(r.origin.x + r.size.width); ++x)
                if (((PGCBitmapContextGetPixel(gc, x, y) >> 8) & 0xFF) < 0xA0)
                    ++n;
        return n;
    };
    // The list sits at (10, 10) in the window; the text is centred 20
    // points below the top.
    PGC* gc = DrawContent(window);
    // The list spans x 10 to 410, so its middle is 210, and the band from 150 to 270 lies evenly
    // around it.
    EXPECT_GT(darkIn(gc, PRectMake(150, 32, 120, 16)), 20);
    PGCRelease(gc);

    window.LVAddRow(kList, "a", nullptr);
    window.LVSetCurSel(kList, 0);
    window.GetCocoaWindow()->MakeFirstResponder(list);
    gc = DrawContent(window);
    const PRect row = list->RectOfRow(0);
    // Under the header: the selected row is blue; the default text is gone.
    const uint32_t p = PGCBitmapContextGetPixel(gc, 300, int(10 + row.origin.y + row.size.height / 2));
    // Compares the blue byte at the bottom with the red one at bit 16, so the exact shade of the
    // selection may vary.
    EXPECT_GT(int(p & 0xFF), int((p >> 16) & 0xFF)) << std::hex << p;
    EXPECT_EQ(darkIn(gc, PRectMake(150, 52, 120, 16)), 0);
    PGCRelease(gc);
    window.DestroyCommon();
}

