/*
 * Exercises the list view's cell controls and row drags, through events sent to a window and by
 * direct calls, and compares what the handlers report. The fixture opens a window with one list; a
 * test then sets columns, binds handlers, adds rows and acts on a cell. The recording handlers
 * turn callbacks into short strings, so order and arguments are checked together. Handlers bind to
 * the list's manager, which asks them for items and tells them of edits, steps and clicks; the
 * stored text changes when a handler or test writes it. The drag state is static and shared by the
 * drag handlers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/controls/LComboBox.h"
#include "mac/controls/LComboBoxList.h"
#include "mac/controls/LControls.h"
#include "mac/controls/LListView.h"
#include "mac/controls/LListViewCells.h"
#include "mac/controls/LScrollView.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PPasteboard.h"
#include "tests/support/LMacWindowFixture.h"
#include "platform/controls/PPopUpButtonPrivate.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
constexpr int kList = 70;
constexpr int kCheck = 701;
constexpr int kDragStart = 702;

// Data columns are numbered from 0 in this order, whatever their place on screen; the entry with
// the null name ends the table.
const LVColDynamicGlobal kColumns[] = {
    {"Track", 10, 0, 1},
    {"Channel", 8, 0, 0},
    {"Sound", 8, 0, 0},
    {"Action", 8, 0, 0},
    {nullptr, 0, 0, 0},
};

// Builds the text that stands for one call: Join("Selection", {70, 1, 2, 2}, "Slap") gives
// Selection 70 1 2 2 'Slap'. A null text adds nothing, while an empty one adds a pair of quotes,
// so the two can be told apart.
std::string Join(const char* name, std::initializer_list<int> values, const char* text = nullptr)
{
    std::string s = name;
    for (int v : values)
        s += " " + std::to_string(v);
    if (text)
        s += std::string(" '") + text + "'";
    return s;
}

// Records every call the list makes and fills pull-downs with its items.
class RecordingHandler : public LListViewExtColumnHandler {
public:
    void EvLVDropDownInitData(int list, int column, int row) override
    {
        // The column comes before the row here, as in the callback, but after it in the selection,
        // focus and text callbacks. Row 1, column 2 is thus logged as InitData 70 2 1 but as
        // Selection 70 1 2 followed by the item.
        calls.push_back(Join("InitData", {list, column, row}));
        for (const std::string& item : items)
            LVDropDownAddString(item.c_str());
    }
    void EvLVDropDownSelectionChanged(int list, int row, int column, int item, const char* title) override
    {
        calls.push_back(Join("Selection", {list, row, column, item}, title));
    }
    bool EvLVEditLostFocus(int list, int row, int column, const char* text, PView* root) override
    {
        calls.push_back(Join("LostFocus", {list, row, column}, text));
        lostFocusRoot = root;
        if (writeBack)
            writeBack->LVSetColumnString(list, row, column, text);
        return true;
    }
    void EvLVClick(int row, int column) override { calls.push_back(Join("Click", {row, column})); }
    void EvLVEditInitData(int list, int column, int row) override
    {
        calls.push_back(Join("EditInit", {list, column, row}));
    }
    void EvLVEditTextChanging(int list, int row, int column, const char* text) override
    {
        calls.push_back(Join("Changing", {list, row, column}, text));
    }
    bool EvLVEditTextChanged(int list, int row, int column, const char* text) override
    {
        calls.push_back(Join("Changed", {list, row, column}, text));
        if (writeBack)
            writeBack->LVSetColumnString(list, row, column, text);
        return true;
    }

    std::vector<std::string> calls;
    // Edits and steps are written into their cells, as a dialog would.
    LMacWindow* writeBack = nullptr;
    std::vector<std::string> items;
    PView* lostFocusRoot = nullptr;
};

class RecordingDragHandler : public LListViewDragHandler {
public:
    void EvLVDragFinish(int list, int row) override { calls.push_back(Join("FinishRow", {list, row})); }
    void EvLVDragStart(int list) override
    {
        calls.push_back(Join("Start", {list}));
        // Read inside the callback, since the shared drag state must already be in place when the
        // start is reported and is cleared again once the drag ends.
        startedWithState = pCurrentHandler == this && dragSession && draggedListview;
    }
    void EvLVDragFinish(int list, int x, int y) override { calls.push_back(Join("FinishAt", {list, x, y})); }
    void EvLVDragMove(int list, int x, int y) override
    {
        // Moves are counted instead of logged, so the call list holds just the start and the two
        // finishes however many moves a drag makes.
        ++moves;
        lastMove = {x, y};
        (void)list;
    }

    std::vector<std::string> calls;
    int moves = 0;
    std::pair<int, int> lastMove{-1, -1};
    bool startedWithState = false;
};

// The usual order is Open, then LVInit and the handler set-up, then Fill, because controls are
// looked up by row and column and need both. A test that adds its own rows must do Fill's drain
// and reload itself.
class LListViewCellsTest : public LMacWindowFixture {
protected:
    void TearDown() override
    {
        // The tracker is static and the tests' trackers hold references to their locals, so one
        // left in place would reach into a finished test.
        PPopUpButton::SetMenuTracker(nullptr);
        LMacWindowFixture::TearDown();
    }
    void Open(LRecordingWindow& window)
    {
        window.CreateCocoaWindow(700, 400, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.GetCocoaWindow()->MakeKeyAndOrderFront();
        window.SetCharacterCell(10, 17, 10, 17);
        Drain();
        window.commands.clear();
        LListFlags flags;
        flags.bSingleSelection = 1;
        window.AddList(kList, flags, 10, 10, 600, 200);
        list = window.ScrollableControlGetImplById<LCocoaListViewImpl>(kList);
    }
    void Fill(LRecordingWindow& window)
    {
        window.LVAddRow(kList, "Piano", "1", "Grand", "Solo", nullptr);
        window.LVAddRow(kList, "Bass", "2", "Finger", "Mute", nullptr);
        window.LVAddRow(kList, "Drums", "10", "Kit", "", nullptr);
        Drain();
        list = window.ScrollableControlGetImplById<LCocoaListViewImpl>(kList);
        ASSERT_NE(list, nullptr);
        // Reloading at once puts the rows and their cell controls in place, so that a test can ask
        // for a control on its next line.
        list->GetManager()->ReloadAndRestoreSelectionsNow();
    }
    LCocoaListViewManager* Manager() const { return list->GetManager(); }
    // The point is given in the view's own coordinates and converted to the window's, since the
    // event is handed to the window and not to the view.
    void Send(LMacWindow& window, PEventType type, PView* view, PPoint at, uint64_t flags = 0)
    {
        PWindow* w = window.GetCocoaWindow();
        PRef<PMouseEvent> event =
            PRef<PMouseEvent>::Adopt(new PMouseEvent(type, w, view->ConvertPointToView(at, nullptr), flags, 1));
        w->SendMouseEvent(event.Get());
    }
    void Click(LMacWindow& window, PView* view, PPoint at)
    {
        Send(window, PEventType::LeftMouseDown, view, at);
        Send(window, PEventType::LeftMouseUp, view, at);
    }
    // Sends one key-down for each character. The window may take it as a key equivalent first; it
    // goes on as ordinary input only when that is declined, so no key is handled twice.
    void Type(LMacWindow& window, const char* text)
    {
        PWindow* w = window.GetCocoaWindow();
        for (const char* p = text; *p; ++p) {
            const char one[2] = {*p, 0};
            PRef<PEvent> event = PRef<PEvent>::Adopt(new PKeyEvent(PEventType::KeyDown, w, 0, 0, one, one, false));
            if (!w->PerformKeyEquivalent(event.Get()))
                w->KeyDown(event.Get());
        }
    }
    PPoint CellCentre(long row, long position) const
    {
        const PRect r = list->FrameOfCellAtColumn(position, row);
        return PPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    }
    // Turns a data column number into its place in the list. The two differ once a check box
    // column is present: the boxes are at place 0, so data column 2 is found at 3.
    long Position(int dataColumn) const
    {
        return list->ColumnWithIdentifier(Manager()->GetColumnId(unsigned(dataColumn)));
    }

    LCocoaListViewImpl* list = nullptr;
};

} // namespace

TEST_F(LListViewCellsTest, ExtendedColumnTablesSetKindsAndEditability)
{
    LRecordingWindow window;
    Open(window);
    RecordingHandler handler;
    const LVExtCol table[] = {{1, kLLVColumnComboBox}, {2, kLLVColumnEditable}, {3, kLLVColumnClickable}, {-1, 0}};
    window.LVInit(kList, kColumns, handler, table, false);
    Fill(window);
    // The three-part set-up turns the combo-box column into a pull-down one.
    EXPECT_EQ(Manager()->ColumnKind(list->GetColumnAt(1)), uint32_t(kLLVColumnPullDown));
    EXPECT_EQ(Manager()->ColumnKind(list->GetColumnAt(2)), uint32_t(kLLVColumnEditable));
    EXPECT_EQ(Manager()->ColumnKind(list->GetColumnAt(3)), uint32_t(kLLVColumnClickable));
    EXPECT_TRUE(list->GetColumnAt(2)->IsEditable());
    EXPECT_FALSE(list->GetColumnAt(1)->IsEditable());
    EXPECT_TRUE(list->IsEditable());
    EXPECT_EQ(Manager()->GetExtendedColumnsHandler(), &handler);
    EXPECT_EQ(Manager()->GetDropDownColumnsHandler(), &handler);
    EXPECT_TRUE(dynamic_cast<LCocoaListViewCellPullDown*>(Manager()->CellViewAt(0, 1, false)));
    EXPECT_TRUE(dynamic_cast<LCocoaListViewClickableButton*>(Manager()->CellViewAt(0, 3, false)));
    // An editable column holds no control of its own while idle; the manager's field is shown for
    // the cell being edited.
    EXPECT_EQ(Manager()->CellViewAt(0, 2, false), nullptr);

    // A table that starts beyond the columns applies nothing and leaves
    // the list not editable; one that stops at a bad index keeps what came
    // before.
    const LVExtCol beyond[] = {{9, kLLVColumnEditable}, {0, kLLVColumnEditable}, {-1, 0}};
    RecordingHandler other;
    other.LVExtColumnHandlerInitFromWindow(window, kList, beyond, false);
    EXPECT_FALSE(list->IsEditable());
    EXPECT_EQ(Manager()->ColumnKind(list->GetColumnAt(0)), 0u);
    // No pull-down or combo-box entry: no pull-down handler is bound.
    other.LVExtColumnHandlerInitDropDownHandlerFromWindow(window, kList, beyond);
    EXPECT_EQ(Manager()->GetDropDownColumnsHandler(), &handler);
    other.LVExtColumnHandlerInitDropDownHandlerFromWindow(window, kList, nullptr);
    // An id that names no list binds nothing.
    RecordingHandler stray;
    stray.LVExtColumnHandlerInitFromWindow(window, kList + 1, table, false);
    EXPECT_EQ(stray.m_manager, nullptr);

    // Applied alone, a combo-box column shows combo boxes.
    RecordingHandler combo;
    const LVExtCol comboTable[] = {{1, kLLVColumnComboBox}, {-1, 0}};
    combo.LVExtColumnHandlerInitFromWindow(window, kList, comboTable, false);
    list->LayoutCellViews();
    EXPECT_TRUE(dynamic_cast<LCocoaComboBoxImpl*>(Manager()->CellViewAt(0, 1, false)));
    window.DestroyCommon();
}

TEST_F(LListViewCellsTest, PullDownCellsAreFilledWhenOpenedAndReportTheChoice)
{
    LRecordingWindow window;
    Open(window);
    RecordingHandler handler;
    window.LVInit(kList, kColumns);
    // The table is bound after LVInit, which creates the columns it names, and before Fill, whose
    // reload puts the controls in place.
    const LVDropDownCol table[] = {{2, false}, {-1, false}};
    handler.LVDropDownHandlerInitFromWindow(window, kList, table);
    Fill(window);
    auto* pdl = dynamic_cast<LCocoaListViewCellPullDown*>(Manager()->CellViewAt(1, 2, false));
    ASSERT_NE(pdl, nullptr);
    EXPECT_STREQ(pdl->GetTitle(), "Finger");
    // Before it opens it holds the cell's text alone.
    EXPECT_EQ(pdl->GetItemCount(), 1);

    handler.items = {"Pick", "Finger", "Slap"};
    // Starting values that show whether the tracker ran: -1 is a real answer for the selected
    // item, meaning none, so this one starts at -2.
    int shownSelected = -2;
    int shownCount = -1;
    // The tracker runs in place of the menu while the pull-down is open. It returns the chosen
    // item counted from 1, so 3 picks Slap, which the handler is told as item 2, counted from 0.
    PPopUpButtonSetMenuTracker([&](PPopUpButton*) {
        shownSelected = pdl->GetSelectedItem();
        shownCount = pdl->GetItemCount();
        EXPECT_EQ(Manager()->GetOpenedPDL(), pdl);
        return 3L;
    });
    Click(window, pdl, PPointMake(10, 5));
    // The items added while opening replace the old ones; the shown title
    // stays selected.
    EXPECT_EQ(shownCount, 3);
    EXPECT_EQ(shownSelected, 1);
    EXPECT_EQ(Manager()->GetOpenedPDL(), nullptr);
    ASSERT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(handler.calls[0], Join("InitData", {kList, 2, 1}));
    EXPECT_EQ(handler.calls[1], Join("Selection", {kList, 1, 2, 2}, "Slap"));
    EXPECT_STREQ(pdl->GetTitle(), "Slap");
    // The stored text is the dialog's to change.
    char buffer[kLListTextBytes];
    EXPECT_STREQ(window.LVGetColumnString(kList, 1, 2, buffer), "Finger");
    // Written back, the cell's text shows in its pull-down at once.
    window.LVSetColumnString(kList, 1, 2, "Pick");
    EXPECT_STREQ(pdl->GetTitle(), "Pick");

    // A title that the new items lack stays shown with nothing selected.
    handler.calls.clear();
    handler.items = {"Bow"};
    // Returning -1 closes the menu without a choice, so InitData is the one call that follows and
    // the title stays.
    PPopUpButtonSetMenuTracker([&](PPopUpButton*) {
        shownSelected = pdl->GetSelectedItem();
        return -1L;
    });
    Click(window, pdl, PPointMake(10, 5));
    EXPECT_EQ(shownSelected, -1);
    EXPECT_STREQ(pdl->GetTitle(), "Pick");
    EXPECT_EQ(handler.calls.size(), 1u);

    // Adding outside an opening does nothing.
    const int count = pdl->GetItemCount();
    handler.LVDropDownAddString("Late");
    EXPECT_EQ(pdl->GetItemCount(), count);
    window.DestroyCommon();
}

TEST_F(LListViewCellsTest, ComboBoxCellsAreFilledWhenTheirListOpens)
{
    LRecordingWindow window;
    Open(window);
    window.LVInit(kList, kColumns);
    RecordingHandler handler;
    const LVExtCol table[] = {{1, kLLVColumnComboBox}, {-1, 0}};
    handler.LVExtColumnHandlerInitFromWindow(window, kList, table, false);
    Fill(window);
    auto* box = dynamic_cast<LCocoaComboBoxImpl*>(Manager()->CellViewAt(2, 1, false));
    ASSERT_NE(box, nullptr);
    handler.items = {"9", "10", "11"};
    // Opening the list is what asks the handler for items, as with a pull-down. Row 2, column 1 is
    // logged as InitData 70 1 2, and the three items are then in the box.
    box->PopUpList();
    EXPECT_EQ(Manager()->GetOpenedComboBox(), box);
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0], Join("InitData", {kList, 1, 2}));
    EXPECT_EQ(box->GetManager()->GetItemCount(), 3);
    box->DismissList();
    EXPECT_EQ(Manager()->GetOpenedComboBox(), nullptr);
    window.DestroyCommon();
}

TEST_F(LListViewCellsTest, EditableCellsReportBeginChangesAndTheEnd)
{
    LRecordingWindow window;
    Open(window);
    RecordingHandler handler;
    const LVExtCol table[] = {{2, kLLVColumnEditable}, {-1, 0}};
    window.LVInit(kList, kColumns, handler, table, false);
    Fill(window);
    // Opens the edit field on row 1, column 2 without a mouse. Showing it already brings a
    // Changing call with the old text and then an EditInit, before a key is typed.
    Manager()->ShowExtControl(1, 2, true);
    LCocoaListViewCellField* field = Manager()->GetCellField(false);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->IsBeingEdited());
    EXPECT_STREQ(field->GetText(), "Finger");
    ASSERT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(handler.calls[0], Join("Changing", {kList, 1, 2}, "Finger"));
    EXPECT_EQ(handler.calls[1], Join("EditInit", {kList, 2, 1}));
    // The first change begins the edit; the text, all selected, is
    // replaced. The live text reads back while editing.
    handler.calls.clear();
    Type(window, "P");
    ASSERT_EQ(handler.calls.size(), 3u);
    EXPECT_EQ(handler.calls[0], Join("EditInit", {kList, 2, 1}));
    EXPECT_EQ(handler.calls[1], Join("Changing", {kList, 1, 2}, "P"));
    EXPECT_EQ(handler.calls[2], Join("Changing", {kList, 1, 2}, "P"));
    char buffer[kLListTextBytes];
    EXPECT_STREQ(window.LVGetColumnString(kList, 1, 2, buffer), "P");
    Type(window, "ick");
    // The first key brought three calls; the next three keys bring one each, so 3 + 3 = 6.
    EXPECT_EQ(handler.calls.size(), 6u);
    EXPECT_EQ(handler.calls.back(), Join("Changing", {kList, 1, 2}, "Pick"));
    handler.calls.clear();
    // Taking the focus away ends the edit. The handler gets the typed text, but with no write-back
    // the list goes back to showing Finger.
    window.GetCocoaWindow()->MakeFirstResponder(nullptr);
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0], Join("LostFocus", {kList, 1, 2}, "Pick"));
    // The stored text is the dialog's to change.
    EXPECT_STREQ(window.LVGetColumnString(kList, 1, 2, buffer), "Finger");
    EXPECT_EQ(handler.lostFocusRoot, window.GetRootView());
    EXPECT_TRUE(field->IsHidden());

    // A click on the editable cell of the selected row edits it; on a
    // plain cell it does not.
    handler.calls.clear();
    window.LVSetCurSel(kList, 0);
    Click(window, list, CellCentre(0, 0));
    EXPECT_TRUE(field->IsHidden());
    Click(window, list, CellCentre(0, 2));
    EXPECT_FALSE(field->IsHidden());
    EXPECT_TRUE(field->IsBeingEdited());
    EXPECT_STREQ(field->GetText(), "Grand");
    window.GetCocoaWindow()->MakeFirstResponder(nullptr);
    // Leaving the field untouched still reports the end of the edit, with the old text.
    EXPECT_EQ(handler.calls.back(), Join("LostFocus", {kList, 0, 2}, "Grand"));

    // Columns out of range do nothing.
    handler.calls.clear();
    Manager()->ShowExtControl(1, 9, true);
    Manager()->ShowExtControl(1, -1, true);
    EXPECT_TRUE(handler.calls.empty());
    window.DestroyCommon();
}

TEST_F(LListViewCellsTest, SpinCellsStepWithinTheirRangeAndStayTyped)
{
    LRecordingWindow window;
    Open(window);
    RecordingHandler handler;
    handler.writeBack = &window;
    const LVExtCol table[] = {{1, kLLVColumnSpin}, {-1, 0}};
    window.LVInit(kList, kColumns, handler, table, false);
    // The range for column 1 is 1 to 10 in steps of 1. It is set after LVInit has given the column
    // its spin kind and before Fill puts the arrows in place.
    handler.LVExtColumnHandlerSetSpinRange(window, kList, 1, 1, 10, 1);
    Fill(window);
    EXPECT_TRUE(list->GetColumnAt(Position(1))->IsEditable());
    EXPECT_TRUE(list->IsEditable());
    // Looked up afresh on every use, so no pointer is held across a write to the cell; the result
    // is null where there is no stepper.
    auto stepper = [&](long row) {
        return dynamic_cast<LCocoaListViewCellStepper*>(Manager()->CellViewAt(row, Position(1), false));
    };
    ASSERT_NE(stepper(0), nullptr);
    // The arrows sit at the cell's right; the list still draws the text.
    const PRect cell = list->FrameOfCellAtColumn(Position(1), 0);
    const PRect arrows = stepper(0)->GetFrame();
    EXPECT_DOUBLE_EQ(arrows.origin.x + arrows.size.width, cell.origin.x + cell.size.width);
    EXPECT_LT(arrows.size.width, cell.size.width / 2);
    EXPECT_EQ(stepper(0)->GetDoubleValue(), 1);
    POutlineCell shown;
    Manager()->OutlineCellForColumn(list, list->GetColumnAt(Position(1)), list->ItemAtRowShown(0), 0, shown);
    EXPECT_STREQ(shown.GetText(), "1");

    // A press at a quarter of the height hits the upper arrow and one at three quarters the lower,
    // since y grows downwards here.
    auto press = [&](long row, bool up) {
        LCocoaListViewCellStepper* s = stepper(row);
        ASSERT_NE(s, nullptr);
        const PRect b = s->GetBounds();
        Click(window, s, PPointMake(b.size.width / 2, up ? b.size.height / 4 : b.size.height * 3 / 4));
    };
    char buffer[kLListTextBytes];
    // Up from 1, and back down; below the bottom and past the top the
    // value holds (no wrap).
    press(0, true);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{Join("Changed", {kList, 0, 1}, "2")}));
    EXPECT_STREQ(window.LVGetColumnString(kList, 0, 1, buffer), "2");
    EXPECT_EQ(window.LVGetCurSel(kList), 0);
    // The first press goes from 2 to 1; the second finds the bottom and must leave 1, not wrap to
    // 10.
    press(0, false);
    press(0, false);
    EXPECT_STREQ(window.LVGetColumnString(kList, 0, 1, buffer), "1");
    EXPECT_EQ(handler.calls.back(), Join("Changed", {kList, 0, 1}, "1"));
    // Row 2 holds 10, the top. The press leaves the value there but is still reported, so a
    // handler can receive a Changed call with the text the cell already has.
    press(2, true);
    EXPECT_STREQ(window.LVGetColumnString(kList, 2, 1, buffer), "10");
    EXPECT_EQ(handler.calls.back(), Join("Changed", {kList, 2, 1}, "10"));
    // Pressing the arrows of another row selects it.
    EXPECT_EQ(window.LVGetCurSel(kList), 2);

    // A click on the text of the selected row edits it, beside the arrows;
    // a typed text counts before the next step.
    handler.calls.clear();
    // The x comes from row 0's cell, which is in the same column; 4 pixels in from the left is
    // clear of the arrows at the right. The press above has already selected row 2, so this click
    // edits.
    Click(window, list, PPointMake(cell.origin.x + 4, list->FrameOfCellAtColumn(Position(1), 2).origin.y + 4));
    LCocoaListViewCellField* field = Manager()->GetCellField(false);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->IsBeingEdited());
    EXPECT_LE(field->GetFrame().origin.x + field->GetFrame().size.width, stepper(2)->GetFrame().origin.x);
    Type(window, "4");
    handler.calls.clear();
    // The press ends the edit before it steps: LostFocus hands over 4, write-back stores it, and
    // the step then gives 4 + 1 = 5. In the other order the step would start from the old 10.
    press(2, true);
    EXPECT_FALSE(field->IsBeingEdited());
    ASSERT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(handler.calls[0], Join("LostFocus", {kList, 2, 1}, "4"));
    EXPECT_EQ(handler.calls[1], Join("Changed", {kList, 2, 1}, "5"));

    // A text that is no number steps from the bottom; a refused step leaves
    // the arrows on the cell's value.
    window.LVSetColumnString(kList, 1, 1, "n/a");
    handler.calls.clear();
    // The text n/a counts as the bottom value 1, so a step up offers 2.
    press(1, true);
    EXPECT_EQ(handler.calls.back(), Join("Changed", {kList, 1, 1}, "2"));
    handler.writeBack = nullptr;
    window.LVSetColumnString(kList, 1, 1, "5");
    EXPECT_EQ(stepper(1)->GetDoubleValue(), 5);
    // The step offers 6, but with write-back off nothing stores it, so the arrows must fall back
    // to 5 to match the cell.
    press(1, true);
    EXPECT_EQ(handler.calls.back(), Join("Changed", {kList, 1, 1}, "6"));
    EXPECT_EQ(stepper(1)->GetDoubleValue(), 5);

    // A disabled list's arrows do nothing.
    list->SetEnabled(false);
    EXPECT_FALSE(stepper(1)->IsEnabled());
    handler.calls.clear();
    press(1, true);
    EXPECT_TRUE(handler.calls.empty());
    window.DestroyCommon();
}

TEST_F(LListViewCellsTest, ClickableCellsReportClicks)
{
    LRecordingWindow window;
    Open(window);
    RecordingHandler handler;
    const LVExtCol table[] = {{3, kLLVColumnClickable}, {-1, 0}};
    window.LVInit(kList, kColumns, handler, table, false);
    Fill(window);
    auto* button = dynamic_cast<LCocoaListViewClickableButton*>(Manager()->CellViewAt(1, 3, false));
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->GetButtonTitle(), "Mute");
    Click(window, button, PPointMake(5, 5));
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0], Join("Click", {1, 3}));
    // Driving the control by call reports one click for the pair of show and hide, which takes the
    // count from 1 to 2.
    Manager()->ShowExtControl(2, 3, true);
    Manager()->ShowExtControl(2, 3, false);
    EXPECT_EQ(handler.calls.back(), Join("Click", {2, 3}));
    EXPECT_EQ(handler.calls.size(), 2u);
    // With Shift the press is the list's.
    Send(window, PEventType::LeftMouseDown, button, PPointMake(5, 5), PEventModifierFlagShift);
    Send(window, PEventType::LeftMouseUp, button, PPointMake(5, 5), PEventModifierFlagShift);
    EXPECT_EQ(handler.calls.size(), 2u);
    EXPECT_EQ(window.LVGetCurSel(kList), 1);
    // The controls follow the list's enabled state.
    list->SetEnabled(false);
    EXPECT_FALSE(button->IsEnabled());
    window.DestroyCommon();
}

TEST_F(LListViewCellsTest, CheckBoxColumnKeepsItsStateAcrossReloads)
{
    LRecordingWindow window;
    Open(window);
    window.LVInit(kList, kColumns);
    // The command may be set before the check box column exists. Asking for a row's state is also
    // answered, with false, while there are no rows.
    Manager()->SetCheckStateChangeCommand(kCheck);
    EXPECT_FALSE(Manager()->IsRowChecked(0));
    Manager()->SetHasCheckboxColumn(true);
    Fill(window);
    ASSERT_STREQ(list->GetColumnAt(0)->GetIdentifier(), kLListViewCheckboxColumnId);
    EXPECT_EQ(list->GetColumnAt(0)->GetWidth(), 20);
    EXPECT_EQ(list->GetColumnAt(0)->GetResizingMask(), 0u);
    EXPECT_STREQ(list->GetColumnAt(0)->GetHeaderCell()->GetTitle(), "");
    // Data columns keep their numbers.
    char buffer[kLListTextBytes];
    // The box column sits at place 0, yet data column 0 is still the track name, so callers'
    // column numbers need no shift.
    EXPECT_STREQ(window.LVGetColumnString(kList, 0, 0, buffer), "Piano");

    auto* box = dynamic_cast<LCocoaListViewCheckButton*>(Manager()->CellViewAt(1, 0, false));
    ASSERT_NE(box, nullptr);
    window.commands.clear();
    Click(window, box, PPointMake(7, 5));
    EXPECT_EQ(box->GetState(), PButtonStateOn);
    EXPECT_TRUE(Manager()->IsRowChecked(1));
    ASSERT_FALSE(window.commands.empty());
    EXPECT_EQ(window.commands.front(), kCheck);
    Manager()->ReloadAndRestoreSelections();
    EXPECT_TRUE(Manager()->IsRowChecked(1));
    // The box is looked up again because a reload may have replaced it; the check must carry over
    // to whichever control now stands there.
    EXPECT_EQ(dynamic_cast<LCocoaListViewCheckButton*>(Manager()->CellViewAt(1, 0, false))->GetState(),
              PButtonStateOn);

    Manager()->ChangeCheckState(2, true);
    Manager()->ReloadAndRestoreSelections();
    EXPECT_TRUE(Manager()->IsRowChecked(2));
    EXPECT_FALSE(Manager()->IsRowChecked(0));
    EXPECT_FALSE(Manager()->IsRowChecked(7));
    // Row 2 has to be unchecked here: once row 1 is deleted below, row 2 moves up to index 1, and
    // a check on it would make the last expectation fail.
    Manager()->ChangeCheckState(2, false);
    EXPECT_FALSE(Manager()->IsRowChecked(2));

    Manager()->ShowCheck(0, false);
    EXPECT_TRUE(Manager()->CellViewAt(0, 0, false)->IsHidden());
    Manager()->ReloadAndRestoreSelections();
    EXPECT_TRUE(Manager()->CellViewAt(0, 0, false)->IsHidden());
    Manager()->ShowCheck(0, true);
    EXPECT_FALSE(Manager()->CellViewAt(0, 0, false)->IsHidden());

    // A deleted row's box goes with it.
    window.LVDeleteItem(kList, 1);
    Manager()->ReloadAndRestoreSelectionsNow();
    EXPECT_FALSE(Manager()->IsRowChecked(1));
    window.DestroyCommon();
}

TEST_F(LListViewCellsTest, CheckStateNeedsTheColumn)
{
    LRecordingWindow window;
    Open(window);
    window.LVInit(kList, kColumns);
    Fill(window);
    // Without the column the change is dropped altogether. The row's own flag is read as well, so
    // a state stored for later use would show up.
    Manager()->ChangeCheckState(0, true);
    EXPECT_FALSE(Manager()->IsRowChecked(0));
    EXPECT_FALSE(Manager()->RowAtIndex(0)->GetCheckboxState());
    window.DestroyCommon();
}

TEST_F(LListViewCellsTest, DraggedRowsReportTheirDropRow)
{
    struct Case {
        const char* name;
        double dropY; // in the list; the row count's far side when large
        int dropRow;
    };
    LRecordingWindow window;
    Open(window);
    window.LVInit(kList, kColumns);
    Manager()->SetDragStartCommand(kDragStart);
    RecordingDragHandler drag;
    drag.LVDragInit(window, kList);
    EXPECT_EQ(drag.m_listId, kList);
    Fill(window);
    const double rowHeight = list->RectOfRow(1).origin.y - list->RectOfRow(0).origin.y;
    const PRect first = list->RectOfRow(0);
    // Drop heights are in the list's coordinates. A point 3 pixels into row 2 gives row 2; one
    // well below the rows gives 3, the row count; one 30 pixels above row 0 is held at 0.
    const Case cases[] = {
        {"onto row 2", list->RectOfRow(2).origin.y + 3, 2},
        {"below the last row", list->RectOfRow(2).origin.y + 5 * rowHeight, 3},
        {"above the first row", first.origin.y - 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drag.calls.clear();
        drag.moves = 0;
        window.commands.clear();
        // The press is 4 pixels into row 0 and the drag goes on to 12. These 8 pixels are enough
        // to start a drag, while the single pixel tried further down is not.
        Send(window, PEventType::LeftMouseDown, list, PPointMake(40, first.origin.y + 4));
        Send(window, PEventType::LeftMouseDragged, list, PPointMake(40, first.origin.y + 12));
        EXPECT_TRUE(drag.startedWithState);
        EXPECT_EQ(LListViewDragHandler::draggedListview, list);
        ASSERT_NE(Manager()->GetDraggingSession(), nullptr);
        // The drag's pasteboard carries the rows' private type.
        PPasteboard* board = Manager()->GetDraggingSession()->GetPasteboard();
        ASSERT_EQ(board->GetItemCount(), 1u);
        EXPECT_STREQ(board->GetItemFlavorType(board->GetItemIdentifier(1), 0), kLListViewRowPasteboardType);
        ASSERT_EQ(Manager()->GetDraggedNodes().GetCount(), 1u);
        EXPECT_EQ(list->GetSelectedRowIndexes(), std::vector<long>{0});
        Send(window, PEventType::LeftMouseDragged, list, PPointMake(40, c.dropY));
        Send(window, PEventType::LeftMouseUp, list, PPointMake(40, c.dropY));
        ASSERT_EQ(drag.calls.size(), 3u);
        // After the start, the finish is reported twice, first as a row and then as a point, so a
        // handler can override whichever form it needs.
        EXPECT_EQ(drag.calls[0], Join("Start", {kList}));
        EXPECT_EQ(drag.calls[1], Join("FinishRow", {kList, c.dropRow}));
        // The end point in window pixels: the list's point in the content.
        const PPoint end = list->ConvertPointToView(PPointMake(40, c.dropY), window.GetCocoaWindow()->GetContentView());
        // Adding 0.5 and cutting to int has to match how the reported point is rounded, or a
        // fractional position could differ by one pixel.
        EXPECT_EQ(drag.calls[2], Join("FinishAt", {kList, int(end.x + 0.5), int(end.y + 0.5)}));
        EXPECT_GE(drag.moves, 2);
        EXPECT_EQ(drag.lastMove, std::make_pair(int(end.x + 0.5), int(end.y + 0.5)));
        // The state is static, so it must be empty again before the next case starts its own drag.
        EXPECT_EQ(LListViewDragHandler::pCurrentHandler, nullptr);
        EXPECT_EQ(LListViewDragHandler::dragSession, nullptr);
        EXPECT_EQ(LListViewDragHandler::draggedListview, nullptr);
        EXPECT_EQ(Manager()->GetDraggingSession(), nullptr);
        EXPECT_NE(std::find(window.commands.begin(), window.commands.end(), kDragStart), window.commands.end());
    }

    // A press that hardly moves drags nothing.
    drag.calls.clear();
    Send(window, PEventType::LeftMouseDown, list, PPointMake(40, first.origin.y + 4));
    Send(window, PEventType::LeftMouseDragged, list, PPointMake(41, first.origin.y + 5));
    Send(window, PEventType::LeftMouseUp, list, PPointMake(41, first.origin.y + 5));
    EXPECT_TRUE(drag.calls.empty());

    // Unbound, the list drags no rows.
    drag.LVDragDestroy(window, kList);
    EXPECT_EQ(drag.m_listId, -1);
    EXPECT_EQ(Manager()->GetLvDragHandler(), nullptr);
    Send(window, PEventType::LeftMouseDown, list, PPointMake(40, first.origin.y + 4));
    Send(window, PEventType::LeftMouseDragged, list, PPointMake(40, first.origin.y + 40));
    Send(window, PEventType::LeftMouseUp, list, PPointMake(40, first.origin.y + 40));
    EXPECT_TRUE(drag.calls.empty());
    EXPECT_EQ(Manager()->GetDraggingSession(), nullptr);

    // No such list: the id stays -1.
    RecordingDragHandler stray;
    stray.LVDragInit(window, kList + 5);
    EXPECT_EQ(stray.m_listId, -1);
    window.DestroyCommon();
}

TEST_F(LListViewCellsTest, HandlersAndManagersMayGoInEitherOrder)
{
    LRecordingWindow window;
    Open(window);
    window.LVInit(kList, kColumns);
    Fill(window);
    {
        // These handlers leave scope while the list lives on, so their destruction has to take
        // them out of the manager.
        RecordingHandler handler;
        RecordingDragHandler drag;
        const LVExtCol table[] = {{1, kLLVColumnPullDown}, {-1, 0}};
        handler.LVExtColumnHandlerInitFromWindow(window, kList, table, false);
        handler.LVExtColumnHandlerInitDropDownHandlerFromWindow(window, kList, table);
        drag.LVDragInit(window, kList);
        // A handler that goes mid-drag ends the drag state with it.
        const PRect first = list->RectOfRow(0);
        Send(window, PEventType::LeftMouseDown, list, PPointMake(40, first.origin.y + 4));
        Send(window, PEventType::LeftMouseDragged, list, PPointMake(40, first.origin.y + 30));
        EXPECT_EQ(LListViewDragHandler::pCurrentHandler, &drag);
    }
    EXPECT_EQ(LListViewDragHandler::pCurrentHandler, nullptr);
    EXPECT_EQ(Manager()->GetExtendedColumnsHandler(), nullptr);
    EXPECT_EQ(Manager()->GetDropDownColumnsHandler(), nullptr);
    EXPECT_EQ(Manager()->GetLvDragHandler(), nullptr);
    // The release arrives after its handler has gone and must find no drag left to finish.
    Send(window, PEventType::LeftMouseUp, list, PPointMake(40, 60));

    RecordingHandler handler;
    RecordingDragHandler drag;
    const LVExtCol table[] = {{1, kLLVColumnPullDown}, {-1, 0}};
    handler.LVExtColumnHandlerInitFromWindow(window, kList, table, false);
    drag.LVDragInit(window, kList);
    // This time the list goes first. The handlers outlive it, so their manager pointers must
    // become null, or later calls through them would reach a manager that is gone.
    window.LVDestroy(kList);
    EXPECT_EQ(handler.m_manager, nullptr);
    EXPECT_EQ(drag.m_manager, nullptr);
    handler.LVDropDownAddString("nothing open");
    window.DestroyCommon();
}

TEST_F(LListViewCellsTest, CellControlsDrawOverTheirCells)
{
    LRecordingWindow window;
    Open(window);
    window.LVInit(kList, kColumns);
    Manager()->SetHasCheckboxColumn(true);
    RecordingHandler handler;
    const LVDropDownCol table[] = {{2, false}, {-1, false}};
    handler.LVDropDownHandlerInitFromWindow(window, kList, table);
    Fill(window);
    Manager()->ChangeCheckState(0, true);
    Manager()->ShowCheck(1, false);
    PGC* gc = DrawContent(window);
    // Ink in a cell, in root-view pixels.
    auto ink = [&](long row, long position) {
        const PRect cell = list->FrameOfCellAtColumn(position, row);
        int dark = 0;
        // The top and bottom pixel lines of the cell are left out, so anything drawn right at a
        // row's edge is not counted.
        for (int y = int(cell.origin.y) + 1; y < int(cell.origin.y + cell.size.height) - 1; ++y)
            for (int x = int(cell.origin.x); x < int(cell.origin.x + cell.size.width); ++x) {
                const PPoint p = list->ConvertPointToView(PPointMake(x, y), window.GetRootView());
                const uint32_t pixel = PGCBitmapContextGetPixel(gc, int(p.x), int(p.y));
                // A pixel counts as dark when its second-lowest byte is below 0x80: 0x404040
                // counts, 0xFFFFFF does not.
                dark += ((pixel >> 8) & 0xFF) < 0x80;
            }
        return dark;
    };
    EXPECT_GT(ink(0, 0), 10);
    EXPECT_EQ(ink(1, 0), 0);
    // The pull-down shows the cell's text where the plain text would be.
    const int pullDown = ink(0, Position(2));
    EXPECT_GT(pullDown, 10);
    PGCRelease(gc);
    // Without its control the cell draws the text alone, and no less of it.
    Manager()->SetColumnKind(list->GetColumnAt(Position(2)), kLLVColumnText);
    list->LayoutCellViews();
    gc = DrawContent(window);
    EXPECT_GT(ink(0, Position(2)), 10);
    PGCRelease(gc);
    window.DestroyCommon();
}

TEST_F(LListViewCellsTest, OnlyRowsInSightHoldControls)
{
    LRecordingWindow window;
    Open(window);
    window.LVInit(kList, kColumns);
    Manager()->SetHasCheckboxColumn(true);
    for (int i = 0; i < 300; ++i)
        window.LVAddRow(kList, std::to_string(i).c_str(), nullptr);
    Drain();
    Manager()->ReloadAndRestoreSelectionsNow();
    ASSERT_EQ(list->GetNumberOfRows(), 300);
    // Row 250 lies far below what a list 200 pixels high can show, so its state changes while it
    // is out of sight.
    Manager()->ChangeCheckState(250, true);
    // The box made for the change goes once the rows are laid out again.
    list->LayoutCellViews();
    EXPECT_NE(Manager()->CellViewAt(0, 0, false), nullptr);
    EXPECT_EQ(Manager()->CellViewAt(250, 0, false), nullptr);
    EXPECT_TRUE(Manager()->IsRowChecked(250));
    // Scrolling is enough to move the controls: row 250 gets a box that takes its state from the
    // row, and row 0, now out of sight, loses its own.
    list->ScrollRowToVisible(250);
    auto* box = dynamic_cast<LCocoaListViewCheckButton*>(Manager()->CellViewAt(250, 0, false));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetState(), PButtonStateOn);
    EXPECT_EQ(Manager()->CellViewAt(0, 0, false), nullptr);
    window.DestroyCommon();
}

TEST(LListViewHandlerDefaults, AcceptEditsSetNoWidthLimitAndTreatLabelEditsAsCellEdits)
{
    LListViewExtColumnHandler plain;
    EXPECT_TRUE(plain.EvLVEditLostFocus(7, 1, 2, "x", nullptr));
    EXPECT_TRUE(plain.EvLVEditTextChanged(7, 1, 2, "x"));
    EXPECT_TRUE(plain.EvLVLabelEditChanged(7, 1, 2, "x"));
    EXPECT_EQ(plain.EvLVDropDownMaxColWidth(7, 1, 2), 0);

    RecordingHandler recording;
    // The base class passes the label-edit calls on to the cell-edit ones, so an override of those
    // sees both. Arguments keep their order: column before row for init, row before column for
    // changing.
    recording.EvLVLabelEditInit(7, 2, 1);
    recording.EvLVLabelEditChanging(7, 1, 2, "ab");
    EXPECT_EQ(recording.calls, (std::vector<std::string>{Join("EditInit", {7, 2, 1}), Join("Changing", {7, 1, 2}, "ab")}));
}
