/*
 * Exercises the combo box in two settings: under a bare test root, where its list cannot open, and
 * inside a shown window, where a click opens a separate list surface. That surface holds a second
 * edit and a scroller around the list view, and the list view reads the combo box's own items.
 * Typed text or a chosen row travels back into the combo box, and closing the list sends the
 * parent a command. Fixture tests have to call OpenOwner before they touch the panel, the combo
 * box or the list, since it builds the whole chain from window to combo box. The size tests work
 * out their expected pixels from the row height measured there.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "library/views/LViewCombobox.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LViewCanvas.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

// One id serves the window's control, the surface's controlId and the paint adapter; OpenOwner
// hands it to all three, so they have to stay equal.
constexpr int kSurfaceId = 3;
constexpr int kComboId = 7;

// Character units at scale 1: 8 by 17 pixels, so a row is 7 + 24 = 31
// pixels and a separator in the list 7.
constexpr float kRow = 31;
constexpr float kListSeparator = 7;

// The combo box's parent, recording the commands it gets.
class RecordingPanel : public LViewContainer {
public:
    RecordingPanel(LViewContainer& owner, int viewId) : LViewContainer(owner, viewId) {}
    // Stores the command and does not pass it on, so what the combo box sends ends here and can be
    // counted.
    void Command(int commandId, long extra) override { commands.emplace_back(commandId, extra); }
    std::vector<std::pair<int, long>> commands;
};

// Reads a view's text through the message interface: the buffer's address travels as an integer,
// its size beside it. The buffer starts zeroed, so a view that writes nothing yields an empty
// string instead of stray bytes.
std::string TextOf(LView& view)
{
    char text[kLViewMessageTextBytes] = {0};
    view.Message(kLViewMsgGetText, uint64_t(text), sizeof text);
    return text;
}

// Starts from -1, so a message that goes unanswered cannot pass for an empty list.
int CountOf(LViewCombobox& combo)
{
    int n = -1;
    combo.Message(LViewCombobox::kMsgGetItemCount, uint64_t(&n), sizeof n);
    return n;
}

// Takes the vector by value because it appends to it. The size sent is that of the pointer, 8
// bytes, and says nothing about how many texts there are.
void AddItems(LViewCombobox& combo, std::vector<const char*> texts)
{
    // The null pointer marks the end of the array. An empty string does not end it; it is an item
    // of its own, shown as a separator.
    texts.push_back(nullptr);
    const char* const* array = texts.data();
    // A failed ASSERT leaves just this helper and the calling test runs on, so tests that depend
    // on the items check counts or sizes themselves.
    ASSERT_EQ(combo.Message(LViewCombobox::kMsgSetList, uint64_t(array), sizeof array), 1);
}

// Owns the window and the surface; the panel and the combo box belong to the view tree. A test
// that destroys the surface itself must set combo to null, because TearDown goes through that
// pointer.
class LViewComboboxTest : public LMacWindowFixture {
protected:
    // A combo box at (20, 30)-(220, 50) of a panel filling a surface in a
    // shown window, its top-left corner at (x, y) on the screen.
    void OpenOwner(int x = 300, int y = 200)
    {
        window.CreateCocoaWindow(600, 400, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterScreen, true);
        Drain();
        // Comes after InitCommon, which is asked to centre the window, so that (x, y) has the last
        // word. The tests depend on this position for the room below the combo box.
        window.MoveWindowPixelsDontRestrictToMainMonitor(x, y, 600, 400);
        window.AddViewSurface(kSurfaceId, LPaintControlFlags{});
        surface.hostWindow = &window;
        surface.controlId = kSurfaceId;
        surface.GetPaintAdapter().Init(window, kSurfaceId);
        window.MoveControlPixels(kSurfaceId, 0, 0, 600, 400);
        panel = &surface.AddNewChildView<RecordingPanel>(2, LTestBox(0, 0, 600, 400));
        combo = &panel->AddNewChildView<LViewCombobox>(kComboId, LTestBox(20, 30, 220, 50));
        // The window's own character units.
        row = combo->rowHeight;
        // The parts of the separator are mapped to whole pixels one by one and then added; mapping
        // their sum of 0.8 units in one go could round to a different height.
        comboSeparator = float(combo->MapCharacterUnitsToPixelsY(0.4f) + 2 * combo->MapCharacterUnitsToPixelsY(0.2f));
    }
    void TearDown() override
    {
        // The list surface goes first, while the combo box that holds it still exists. After a
        // test has destroyed the combo box there is nothing left to do here.
        if (combo)
            combo->listSurface.ViewFloatingDestroy();
        // Runs a second time in the test that destroys the surface itself, so destroying an
        // already empty surface has to be harmless.
        surface.ViewDestroy();
        window.DeleteSafeList();
        window.DestroyCommon();
        LMacWindowFixture::TearDown();
    }
    // Clicks the combo box through its surface.
    void ClickCombo()
    {
        // The point is in surface coordinates. The combo box starts at (20, 30), so it sees the
        // press at (20, 10), in the middle of its 20 pixel height.
        surface.GetPaintAdapter().EvLButtonDown(40, 40);
        surface.GetPaintAdapter().EvLButtonUp(40, 40);
    }
    LViewComboboxListBoxSurface& List() { return combo->listSurface; }
    // Finds the scroller by id and casts without a check, so the id must stay tied to this type. A
    // missing child stays null through the cast, and the tests assert on that.
    LViewPDLScroller* Scroller()
    {
        return static_cast<LViewPDLScroller*>(List().FindChild(LViewComboboxListBoxSurface::kScrollerId));
    }
    // The list is a child of the scroller and not of the surface, hence two lookups. Without a
    // scroller the result is null, which lets a test fail on its assertion instead of crashing.
    LViewPDLListPrePaint* ListView()
    {
        LViewPDLScroller* scroller = Scroller();
        return scroller ? static_cast<LViewPDLListPrePaint*>(scroller->FindChild(LViewComboboxListBoxSurface::kListId))
                        : nullptr;
    }
    LViewEdit* SecondEdit()
    {
        return static_cast<LViewEdit*>(List().FindChild(LViewComboboxListBoxSurface::kEditId));
    }

    // Declared before the surface, which keeps a pointer to it: members are destroyed in reverse
    // order, so the surface goes before its window.
    LRecordingWindow window;
    LViewSurface surface;
    RecordingPanel* panel = nullptr;
    LViewCombobox* combo = nullptr;
    // Both heights stay 0 until OpenOwner measures them in the window, whose character units need
    // not match the constants above.
    float row = 0;
    float comboSeparator = 0;
};

} // namespace

// With no window around, the combo box can be tested as a plain item store: adding, counting,
// refusing malformed lists and clearing.
TEST(LViewComboboxItemsTest, ItemsAreAddedCountedClearedAndABadListIsRefused)
{
    LTestViewRoot root;
    LViewCombobox& combo = root.AddNewChildView<LViewCombobox>(kComboId, LTestBox(0, 0, 100, 20));
    EXPECT_EQ(combo.rowHeight, kRow);
    EXPECT_EQ(CountOf(combo), 0);
    EXPECT_EQ(combo.Message(LViewCombobox::kMsgAddItem, uint64_t("one")), 1);
    // Appends three items to the one already there. The empty text counts like the others, which
    // makes 4.
    AddItems(combo, {"two", "", "three"});
    EXPECT_EQ(CountOf(combo), 4);
    std::vector<std::string> texts;
    for (auto* item = combo.items.GetHead(); item; item = item->next)
        texts.push_back(item->GetString());
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "", "three"}));

    // A long text is cut to the node's 259 characters.
    const std::string longText(400, 'x');
    combo.Message(LViewCombobox::kMsgAddItem, uint64_t(longText.c_str()));
    EXPECT_EQ(std::string(combo.items.GetHead()->next->next->next->next->GetString()).size(), 259u);

    const char* array[] = {"a", nullptr};
    // Calling ListSet directly keeps the message at hand, so its status can be read as well as the
    // result. A size of 4 is not that of an address and gives status 4; a foreign message id with
    // the right size gives status 3.
    LViewMessage wrongSize(LViewCombobox::kMsgSetList, uint64_t(array), 4);
    EXPECT_EQ(combo.ListSet(wrongSize), 0);
    EXPECT_EQ(wrongSize.status, 4);
    LViewMessage wrongType(kLViewMsgSetText, uint64_t(array), 8);
    EXPECT_EQ(combo.ListSet(wrongType), 0);
    EXPECT_EQ(wrongType.status, 3);
    EXPECT_EQ(combo.Message(LViewCombobox::kMsgSetList, 0, 8), 0);
    // One single item, three from the array and the long one: none of the refused lists added or
    // removed anything.
    EXPECT_EQ(CountOf(combo), 5);

    // Outside a window nothing opens and no list is created.
    EXPECT_EQ(combo.Message(LViewCombobox::kMsgListOpen), 1);
    EXPECT_FALSE(combo.listSurface.IsOpen());
    // Starts as true, so that the check below also fails if the query writes nothing.
    bool created = true;
    combo.Message(LViewCombobox::kMsgHasCreatedList, uint64_t(&created), sizeof created);
    EXPECT_FALSE(created);

    EXPECT_EQ(combo.Message(LViewCombobox::kMsgListClear), 1);
    EXPECT_EQ(CountOf(combo), 0);
    // Clearing closes the list, which tells the parent.
    ASSERT_EQ(root.commands.size(), 1u);
    EXPECT_EQ(root.commands[0].first, kComboId);

    // Setting a text puts the caret at its end with nothing selected.
    combo.Message(kLViewMsgSetText, uint64_t("hello"));
    EXPECT_EQ(TextOf(combo), "hello");
    EXPECT_EQ(combo.caretIndex, 5u);
    EXPECT_FALSE(combo.HasSelection());
    EXPECT_EQ(combo.firstVisibleIndex, 0u);
    root.ViewDestroy();
}

// Checks the list view alone, first without items, then painted, then through mouse events. Two
// neighbouring empty texts keep their own indexes but take up the space of one separator.
TEST(LViewPDLListTest, RowsAndSeparatorsMapToIndexesAndPaintOneLineForTwoSeparators)
{
    LTestViewRoot root;
    LViewPDLListPrePaint& list = root.AddNewChildView<LViewPDLListPrePaint>(100, LTestBox(0, 0, 120, 100));
    // Without a list every height maps to index 0, and asking for the text answers 5 instead of
    // writing one.
    EXPECT_EQ(list.GetItemIndexUnderPoint(50), 0);
    char buffer[kLViewMessageTextBytes] = {0};
    EXPECT_EQ(list.Message(kLViewMsgGetText, uint64_t(buffer), sizeof buffer), 5);

    // The list view keeps the address of these items, not a copy. They are declared after the root
    // and so end before it, which is why ViewDestroy at the end removes the view first.
    LViewComboboxItems items;
    for (const char* text : {"alpha", "", "", "beta", "gamma"})
        items.AddTail(new LStringListableTemplate<char>(text));
    // Any size but that of an address sets no list.
    list.Message(LViewPDLListPrePaint::kMsgSetItems, uint64_t(&items), 4);
    EXPECT_EQ(list.items, nullptr);
    list.Message(LViewPDLListPrePaint::kMsgSetItems, uint64_t(&items), sizeof(LViewComboboxItems*));
    ASSERT_EQ(list.items, &items);

    LTestViewCanvas canvas(120, 100);
    // The row and separator heights are known once the list has been painted, so the lookups below
    // depend on this call coming first.
    list.Paint(canvas.context);
    EXPECT_EQ(list.rowHeight, kRow);
    EXPECT_EQ(list.separatorHeight, kListSeparator);

    // Rows: alpha 0..31, one separator 31..38, beta 38..69, gamma 69..100.
    const std::vector<std::pair<float, int>> cases{{0, 0},  {31, 0}, {31.5f, 1}, {38, 1},
                                                   {38.5f, 3}, {69, 3}, {70, 4}, {500, 4}};
    for (const auto& [y, index] : cases)
        EXPECT_EQ(list.GetItemIndexUnderPoint(y), index) << y;

    // One separator line (grey 200) across the list's middle: inset 8,
    // from y 31 + 3 to 31 + 7 - 3.
    const uint32_t grey = 0xFFC8C8C8u;
    EXPECT_EQ(canvas.At(60, 34), grey);
    int greyRows = 0;
    // Counting starts below the first row because its highlight has the same grey. The line is 1
    // pixel high; the limit of 2 allows for one more row being touched.
    for (int y = 31; y < 100; ++y)
        greyRows += canvas.At(60, y) == grey;
    EXPECT_LE(greyRows, 2);
    // The first row is highlighted.
    EXPECT_EQ(canvas.At(2, 2), grey);

    // The highlight follows the pointer; a release on a text chooses it.
    list.EventHandler(LViewEvent(kLViewEventMouseMove, 5, 50));
    EXPECT_EQ(list.highlightedIndex, 3);
    // Gamma covers 69 to 100, so a press and release at 80 pick index 4. The command carries the
    // list's own id, 100.
    list.EventHandler(LViewEvent(kLViewEventLButtonDown, 5, 80));
    list.EventHandler(LViewEvent(kLViewEventLButtonUp, 5, 80));
    EXPECT_EQ(list.selectedIndex, 4);
    ASSERT_EQ(root.commands.size(), 1u);
    EXPECT_EQ(root.commands[0], (std::pair<int, long>(100, 0)));
    EXPECT_EQ(list.Message(kLViewMsgGetText, uint64_t(buffer), sizeof buffer), 1);
    EXPECT_STREQ(buffer, "gamma");

    // A release on the separator selects it but sends nothing.
    list.EventHandler(LViewEvent(kLViewEventLButtonDown, 5, 35));
    list.EventHandler(LViewEvent(kLViewEventLButtonUp, 5, 35));
    EXPECT_EQ(list.selectedIndex, 1);
    EXPECT_EQ(root.commands.size(), 1u);

    // Sets the index by value and moves the highlight along with it, so the two do not drift apart
    // when the selection is set from outside.
    list.Message(LViewPDLListPrePaint::kMsgSetSelectedIndex, 3);
    int selected = -1;
    list.Message(LViewPDLListPrePaint::kMsgGetSelectedIndex, uint64_t(&selected), sizeof selected);
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(list.highlightedIndex, 3);
    root.ViewDestroy();
}

// Follows one full round: open, type, choose, close and open again.
TEST_F(LViewComboboxTest, AClickOpensTheListBelowAndAChosenRowReplacesTheTextAndCloses)
{
    OpenOwner();
    AddItems(*combo, {"alpha", "", "", "beta", "gamma"});
    combo->Message(kLViewMsgSetText, uint64_t("start"));
    ClickCombo();
    ASSERT_TRUE(List().IsOpen());
    // The click's own release left the list holding the mouse.
    EXPECT_TRUE(List().captureFlag);
    EXPECT_TRUE(List().GetPaintAdapter().IsCaptured());
    EXPECT_FALSE(List().opensAbove);
    EXPECT_EQ(List().editHeight, 20);
    bool created = false;
    combo->Message(LViewCombobox::kMsgHasCreatedList, uint64_t(&created), sizeof created);
    EXPECT_TRUE(created);

    // The window: from 1 pixel under the combo box's top, its width, the
    // combo height plus three rows and one (taller) separator.
    const LView::Box comboScreen = combo->ScreenRectGet();
    const LView::Box at = List().host->GetScreenBox();
    EXPECT_EQ(at.left, comboScreen.left);
    EXPECT_EQ(at.top, comboScreen.top + 1);
    EXPECT_EQ(at.GetWidth(), 200);
    EXPECT_EQ(at.GetHeight(), 20 + 3 * row + comboSeparator);

    LViewEdit* edit = SecondEdit();
    // The second edit takes over the text with all five characters selected, so the first key
    // typed replaces it.
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->box, LTestBox(0, 0, 200, 20));
    EXPECT_EQ(TextOf(*edit), "start");
    EXPECT_EQ(edit->selectionAnchor, 0u);
    EXPECT_EQ(edit->selectionEnd, 5u);
    // Focus is on the edit, so characters go there, while the surface keeps the list's handle
    // separately as its selection list.
    EXPECT_EQ(List().keyboardFocus, edit->handle);
    ASSERT_NE(Scroller(), nullptr);
    EXPECT_EQ(Scroller()->box, LTestBox(0, 20, 200, 20 + 3 * row + comboSeparator));
    LViewPDLListPrePaint* list = ListView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(List().selectionListHandle, list->handle);
    // Relative to the scroller, so it starts at 0 although the scroller itself begins below the 20
    // pixel edit.
    EXPECT_EQ(list->box, LTestBox(0, 0, 200, 3 * row + comboSeparator));
    EXPECT_FALSE(Scroller()->verticalBarShown);
    // The same object, not a copy, so the combo box's items have to live as long as the list shows
    // them.
    EXPECT_EQ(list->items, &combo->items);
    EXPECT_EQ(list->font.size, combo->font.size);

    // Typing over the selection in the second edit copies the text at once.
    for (const char* typed : {"t", "y"})
        List().GetPaintAdapter().EvChar(typed);
    EXPECT_EQ(TextOf(*edit), "ty");
    EXPECT_EQ(TextOf(*combo), "ty");
    EXPECT_TRUE(List().IsOpen());

    // Painted once, the list knows its rows; a click on "beta", below the
    // edit, "alpha" and one separator, chooses it.
    LTestViewCanvas canvas(200, 200);
    list->Paint(canvas.context);
    // In surface coordinates, so the edit's height is included. With a row of 31 and a separator
    // of 7 this is 20 + 31 + 7 + 5 = 63, 5 pixels into beta. It uses the list's measured
    // separator, not the taller one used for the window size.
    const int beta = int(20 + row + list->separatorHeight + 5);
    List().GetPaintAdapter().EvMouseMove(50, beta);
    EXPECT_EQ(list->highlightedIndex, 3);
    List().GetPaintAdapter().EvLButtonDown(50, beta);
    List().GetPaintAdapter().EvLButtonUp(50, beta);
    EXPECT_FALSE(List().IsOpen());
    EXPECT_EQ(TextOf(*combo), "beta");
    // Choosing a row and the closing that follows make one command together, not two.
    ASSERT_EQ(panel->commands.size(), 1u);
    EXPECT_EQ(panel->commands[0].first, kComboId);
    window.DeleteSafeList();

    // Opened again, it starts on the first row.
    ClickCombo();
    ASSERT_TRUE(List().IsOpen());
    ASSERT_NE(ListView(), nullptr);
    // The earlier choice of index 3 is not carried over; what survives is the text, which the new
    // second edit shows again.
    EXPECT_EQ(ListView()->selectedIndex, 0);
    EXPECT_EQ(ListView()->highlightedIndex, 0);
    EXPECT_EQ(TextOf(*SecondEdit()), "beta");
    EXPECT_EQ(combo->Message(LViewCombobox::kMsgListClose), 1);
    EXPECT_FALSE(List().IsOpen());
    // Opening sends nothing, so the second command comes from this close.
    EXPECT_EQ(panel->commands.size(), 2u);
}

// At y 800 of a visible frame 875 pixels high, an edit and three rows do not fit below, so the
// list has to flip.
TEST_F(LViewComboboxTest, WithoutRoomBelowTheListOpensAboveWithTheEditAtTheBottom)
{
    OpenOwner(300, 800);
    AddItems(*combo, {"alpha", "beta", "gamma"});
    ClickCombo();
    ASSERT_TRUE(List().IsOpen());
    EXPECT_TRUE(List().opensAbove);
    const float height = 20 + 3 * row;
    const LView::Box comboScreen = combo->ScreenRectGet();
    const LView::Box at = List().host->GetScreenBox();
    // Bottom edges meet, so the edit at the foot of the list lies over the combo box itself and
    // the rows grow upwards from it. With rows of 31 the height is 113: rows from 0 to 93, edit
    // from 93 to 113.
    EXPECT_EQ(at.bottom, comboScreen.bottom);
    EXPECT_EQ(at.top, comboScreen.bottom - height);
    ASSERT_NE(SecondEdit(), nullptr);
    EXPECT_EQ(SecondEdit()->box, LTestBox(0, height - 20, 200, height));
    ASSERT_NE(Scroller(), nullptr);
    EXPECT_EQ(Scroller()->box, LTestBox(0, 0, 200, height - 20));

    // Destroyed while open, the combo box takes its list window along.
    PRef<PWindow> listWindow;
    // Holds on to the list's window, so that its visibility can still be asked after the view that
    // hosted it is gone.
    listWindow.Set(List().host->GetCocoaWindow());
    surface.ViewDestroy();
    // The object went with the surface; TearDown would otherwise reach through a dangling pointer.
    combo = nullptr;
    EXPECT_FALSE(listWindow->IsVisible());
}

TEST_F(LViewComboboxTest, ALongListIsCutToFortyPercentOfTheScreenAndScrollsInANarrowerList)
{
    OpenOwner(300, 100);
    std::vector<std::string> texts;
    for (int i = 0; i < 30; ++i)
        texts.push_back("item " + std::to_string(i));
    for (const std::string& text : texts)
        combo->Message(LViewCombobox::kMsgAddItem, uint64_t(text.c_str()));
    ClickCombo();
    ASSERT_TRUE(List().IsOpen());
    // The primary screen's visible frame is 875 pixels high.
    const float cut = 350;
    EXPECT_EQ(List().host->GetScreenBox().GetHeight(), cut);
    ASSERT_NE(Scroller(), nullptr);
    EXPECT_TRUE(Scroller()->verticalBarShown);
    LViewPDLListPrePaint* list = ListView();
    ASSERT_NE(list, nullptr);
    // The list keeps its full height on the scroller's content plane; what gives way is its width,
    // by the bar's thickness.
    EXPECT_EQ(list->box.GetHeight(), 30 * row);
    EXPECT_EQ(list->box.GetWidth(), 200 - Scroller()->BarThickness());
}

// Calls the size calculation with made-up screens, so each limit can be tested exactly at its edge
// and one pixel beyond.
TEST_F(LViewComboboxTest, OnASmallScreenTheListMayTakeNinetyPercent)
{
    OpenOwner(300, 100);
    for (int i = 0; i < 40; ++i)
        combo->Message(LViewCombobox::kMsgAddItem, uint64_t("row"));
    // Small: not wider than 60 character units or not higher than 30.
    const int units60 = combo->MapCharacterUnitsToPixelsX(60), units30 = combo->MapCharacterUnitsToPixelsY(30);
    // Keeps the 1000 pixel screens from counting as small by height, so that in the first two
    // cases the width alone decides.
    ASSERT_LT(units30, 1000);
    const LView::Box all = combo->GetListBoxSize();
    // The list must want more than the larger limit, otherwise neither 900 nor 400 would come from
    // the cut.
    ASSERT_GT(all.GetHeight(), 900);
    const LRectangle narrow{0, 0, units60, 1000};
    EXPECT_EQ(combo->GetScrollerRectSize(all, narrow).GetHeight(), 900);
    const LRectangle wide{0, 0, units60 + 1, 1000};
    EXPECT_EQ(combo->GetScrollerRectSize(all, wide).GetHeight(), 400);
    const LRectangle flat{0, 0, 2000, units30};
    EXPECT_EQ(combo->GetScrollerRectSize(all, flat).GetHeight(), float(int(units30 * 0.9f)));
    const LRectangle tall{0, 0, 2000, units30 + 1};
    // The limit is cut to whole pixels: if 30 units were 510 pixels, 511 * 0.4 = 204.4 would give
    // 204.
    EXPECT_EQ(combo->GetScrollerRectSize(all, tall).GetHeight(), float(int((units30 + 1) * 0.4f)));
}
