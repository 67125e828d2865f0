/*
 * Drives a tree view, its manager, its header cells and its click handler inside a live window.
 * Open builds the window, the scroll view, the view, the manager and one column; a test then adds
 * rows through the manager, reloads, sends events or calls, and compares the rows shown, the
 * selection and the commands the window recorded. The manager holds the nodes and the view shows
 * them, so a node added later stays unseen until a reload. Close must end a test, because the
 * manager belongs to the fixture and outlives the window, which is a local of the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/controls/LControls.h"
#include "mac/windows/LDragDrop.h"
#include "platform/windows/PDragging.h"
#include "mac/controls/LOutlineView.h"
#include "mac/controls/LScrollView.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PMouseEvent.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

constexpr unsigned kTitled = PWindowStyleTitled | PWindowStyleClosable;
// The scroll view and the tree inside it both get this id.
constexpr int kTree = 40;
// These ids end up in window.commands, so differing values tell which event was reported. The
// click handler test also uses kRightClick + 1, which equals kFocus (503); the two uses never meet
// in one test.
constexpr int kSelChange = 501;
constexpr int kRightClick = 502;
constexpr int kFocus = 503;

// A row of one text column, its own delegate.
class TreeRow : public LCocoaOutlineViewRowModel, public LCocoaOutlineViewRowDelegate, public PKeyValueSource {
public:
    // The row holds the creation reference of its item until the destructor releases it.
    explicit TreeRow(const char* text)
    {
        SetDelegate(this);
        m_item = new LCocoaOutlineViewItemModel;
        m_item->SetText(text);
    }
    // The column id is ignored here and in the two methods below, so a row gives the same item and
    // text whichever column asks.
    LCocoaOutlineViewItemModel* ItemForColumn(const char*) override { return m_item; }
    const char* TextForColumn(const char*) override { return m_item->GetText(); }
    PObject* ValueForKey(const char*) override { return m_item; }
    LCocoaOutlineViewItemModel* Item() const { return m_item; }

protected:
    // Being protected, the destructor keeps rows off the stack and out of reach of a plain delete;
    // callers have to give them up with Release.
    ~TreeRow() override { m_item->Release(); }

private:
    LCocoaOutlineViewItemModel* m_item;
};

// The least manager a tree needs: the base with its first column.
class TreeManager : public LCocoaOutlineViewManager {
public:
    // The same id must be given to the table column in Open and to the sort descriptors, as it is
    // what ties a column to the manager's data.
    TreeManager(LCocoaOutlineViewImpl* view, LWindow* window) : LCocoaOutlineViewManager(view, window)
    {
        SetColumn0Id("Name_0");
        AddColumnId("Name_0");
    }
    // The parent is found by its text, not by a node, and an empty text means the top level. Pass
    // children as true for a row that should get a disclosure triangle. The returned node is
    // borrowed from the tree.
    PTreeNode* Add(const char* text, const char* parent = "", bool children = false)
    {
        auto* row = new TreeRow(text);
        row->SetCanHaveChildRows(children);
        // Index -1 appends after the existing siblings. A test that needs another place calls
        // AssignRow itself, as the reload test does with index 0.
        PTreeNode* node = AssignRow(row, parent, -1);
        // Drops the creation reference. The tests go on reading the row through its node, so from
        // here the tree's own hold keeps it alive.
        row->Release();
        return node;
    }
    void SetDescriptors(PSortDescriptor* d)
    {
        LVector<PSortDescriptor*> all;
        all.Add(d);
        SetSortDescriptorArray(all);
    }
};

class LOutlineViewTest : public LMacWindowFixture {
protected:
    void Open(LRecordingWindow& window, bool hierarchical = true)
    {
        window.CreateCocoaWindow(400, 300, kTitled, false, nullptr);
        window.InitCommon(kLCocoaDialogCenterNone, true);
        window.GetCocoaWindow()->MakeKeyAndOrderFront();
        Drain();
        // Whatever was recorded while the window was being built and shown is dropped, so tests
        // count from an empty list.
        window.commands.clear();
        scroll = new LCustomCocoaScrollView(PRectMake(10, 10, 300, 200), kTree);
        view = new LCocoaOutlineViewImpl(PRectMake(0, 0, 300, 200), &window);
        view->SetID(kTree);
        view->SetHierarchical(hierarchical);
        view->SetAllowsMultipleSelection(true);
        scroll->SetSubView(view);
        view->SetScrollView(scroll);
        window.GetRootView()->AddSubview(scroll);
        // The window's view tree now keeps both views alive. The raw pointers in the fixture stay
        // usable without owning anything, but not past the end of the window.
        scroll->Release();
        view->Release();
        manager = PRef<TreeManager>::Adopt(new TreeManager(view, &window));
        view->SetDataSource(manager.Get());
        column = new PTableColumn("Name_0");
        column->SetWidth(200);
        auto* cell = new LCocoaOutlineViewHeaderCell("Name", column, view);
        column->SetHeaderCell(cell);
        cell->Release();
        view->AddTableColumn(column);
        column->Release();
        view->SetHeaderView(PRef<PTableHeaderView>::Adopt(new PTableHeaderView).Get());
        // Set as the last step of the setup; from here on a change of selection puts kSelChange
        // into window.commands.
        manager->SetSelectionChangeCommand(kSelChange);
    }
    // The order matters: the handler goes and the view lets go of its data source while window,
    // view and manager all still exist, and the window is taken down last. A test may already have
    // destroyed the click handler, so that call has to bear being repeated.
    void Close(LRecordingWindow& window)
    {
        manager->DestroyClickHandler();
        view->SetDataSource(nullptr);
        window.DestroyCommon();
    }
    // Aims 150 to the right of the row's left edge, inside the 200 wide column, and 5 below its
    // top. Press and release carry the same modifiers and click count.
    void Click(LMacWindow& window, long row, uint64_t flags = 0, int clicks = 1)
    {
        const PRect r = view->RectOfRow(row);
        Send(window, PEventType::LeftMouseDown, PPointMake(r.origin.x + 150, r.origin.y + 5), flags, clicks);
        Send(window, PEventType::LeftMouseUp, PPointMake(r.origin.x + 150, r.origin.y + 5), flags, clicks);
    }
    // Takes a point in the view's coordinates and converts it to the window's, which is what a
    // null target view means. The event goes straight to the window without passing through the
    // loop's queue.
    void Send(LMacWindow& window, PEventType type, PPoint inView, uint64_t flags = 0, int clicks = 1)
    {
        PWindow* w = window.GetCocoaWindow();
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(
            new PMouseEvent(type, w, view->ConvertPointToView(inView, nullptr), flags, clicks));
        w->SendMouseEvent(event.Get());
    }
    // The result tells whether the key was handled. Arrow and End keys are recognised by their
    // code, so chars can stay empty for them; letter keys need it.
    bool Key(LMacWindow& window, unsigned code, uint64_t flags = 0, const char* chars = "")
    {
        PRef<PKeyEvent> event = PRef<PKeyEvent>::Adopt(
            new PKeyEvent(PEventType::KeyDown, window.GetCocoaWindow(), code, flags, chars, chars, false));
        return window.GetCocoaWindow()->KeyDown(event.Get());
    }
    // Reads the rows from the view, not from the manager, so a comparison shows what a user would
    // see. An item that is no TreeRow gives "?" and fails the comparison instead of crashing.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> texts;
        for (long r = 0; r < view->GetNumberOfRows(); ++r) {
            auto* row = dynamic_cast<TreeRow*>(LCocoaOutlineViewManager::RowModelOf(dynamic_cast<PTreeNode*>(view->ItemAtRowShown(r))));
            texts.push_back(row ? row->Item()->GetText() : "?");
        }
        return texts;
    }

    LCustomCocoaScrollView* scroll = nullptr;
    LCocoaOutlineViewImpl* view = nullptr;
    PTableColumn* column = nullptr;
    PRef<TreeManager> manager;
};

} // namespace

TEST_F(LOutlineViewTest, RowsFollowExpansionInTheManagerAndTheView)
{
    LRecordingWindow window;
    Open(window);
    manager->Add("A");
    PTreeNode* b = manager->Add("B", "", true);
    manager->Add("B1", "B");
    manager->Add("B2", "B");
    PTreeNode* c = manager->Add("C");
    // A parent text that no row has puts the row at the top.
    PTreeNode* d = manager->Add("D", "nobody");
    view->ReloadData();

    // Collapsed: the row after B is its next sibling.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B", "C", "D"}));
    // The second argument is the node to count from: null counts the shown rows from the top,
    // while a node, as with b further down, counts from its first child.
    EXPECT_EQ(manager->TreeNodeOfRow(2, nullptr), c);
    EXPECT_EQ(manager->IndexOfNode(d), 3);
    EXPECT_EQ(manager->TreeNodeOfRow(4, nullptr), nullptr);
    EXPECT_FALSE(manager->IsRowValid(-1));
    // A hierarchical view counts every node, shown or not.
    EXPECT_EQ(manager->RowCount(), 6);

    // The triangle of B expands it; its first child takes B's next row.
    const PRect t = view->DisclosureRectOfRow(1);
    // An empty rectangle would mean that B has no triangle, and the click below, aimed at its
    // middle, would hit something else.
    ASSERT_GT(t.size.width, 0);
    Send(window, PEventType::LeftMouseDown, PPointMake(t.origin.x + t.size.width / 2, t.origin.y + 5));
    Send(window, PEventType::LeftMouseUp, PPointMake(t.origin.x + t.size.width / 2, t.origin.y + 5));
    EXPECT_TRUE(LCocoaOutlineViewManager::RowModelOf(b)->IsExpanded());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"A", "B", "B1", "B2", "C", "D"}));
    // The manager works out rows from its own nodes, apart from the view. Checking both directions
    // on all rows catches the two drifting apart after an expansion.
    for (long r = 0; r < view->GetNumberOfRows(); ++r) {
        EXPECT_EQ(manager->TreeNodeOfRow(r, nullptr), view->ItemAtRowShown(r)) << r;
        EXPECT_EQ(manager->IndexOfNode(dynamic_cast<PTreeNode*>(view->ItemAtRowShown(r))), r);
    }
    EXPECT_EQ(manager->TreeNodeOfRow(0, b), b->GetChildAt(0));
    LVector<uint64_t> path;
    // Row 3 is B2, since the rows run A, B, B1, B2. Its path is {1, 1}: the second node at the
    // top, then the second child of that node.
    manager->IndexPathOfRow(3, path);
    ASSERT_EQ(path.GetCount(), 2u);
    EXPECT_EQ(path[0], 1u);
    EXPECT_EQ(path[1], 1u);
    EXPECT_EQ(manager->TreeNodeOfRowColumnID("B2", "Name_0", nullptr), b->GetChildAt(1));
    // The last argument is the answer when no row has the text.
    EXPECT_EQ(manager->TreeNodeOfRowColumnID("none", "Name_0", b), b);

    // Left collapses the focused row again.
    view->SelectRowIndexes({1}, false);
    EXPECT_TRUE(Key(window, 123));
    EXPECT_FALSE(LCocoaOutlineViewManager::RowModelOf(b)->IsExpanded());
    // C was row 4 while B1 and B2 were shown and is back at row 2.
    EXPECT_EQ(manager->IndexOfNode(c), 2);
    Close(window);
}

TEST_F(LOutlineViewTest, NestedUpdatesReachThePlatformOnce)
{
    LRecordingWindow window;
    Open(window);
    view->BeginUpdates();
    view->BeginUpdates();
    EXPECT_TRUE(view->IsRedrawSuspended());
    view->EndUpdates();
    view->EndUpdates();
    EXPECT_FALSE(view->IsRedrawSuspended());
    // Two nested pairs count as one batch: the outermost begin and the end that matches it are
    // what the platform sees.
    EXPECT_EQ(view->GetPlatformBeginCount(), 1u);
    EXPECT_EQ(view->GetPlatformEndCount(), 1u);
    // Below zero every end reaches the platform.
    view->EndUpdates();
    EXPECT_EQ(view->GetPlatformEndCount(), 2u);

    // Work while suspended runs outside the platform's batch.
    view->BeginUpdates();
    uint64_t endsInside = 0;
    // The open batch is ended before the block and begun again after it. Ends go from 2 to 3
    // before the block reads them, and begins from 2 to 3 once it has returned.
    view->RunBlockEvenIfSuspended([&] { endsInside = view->GetPlatformEndCount(); });
    EXPECT_EQ(endsInside, 3u);
    EXPECT_EQ(view->GetPlatformBeginCount(), 3u);
    // The nesting is 1 again after the block, and the surplus end further up has left no debt that
    // would swallow this begin.
    EXPECT_EQ(view->GetBeginUpdatesCount(), 1u);
    view->EndUpdates();
    Close(window);
}

TEST_F(LOutlineViewTest, ReloadKeepsTheSelectionWithoutReportingIt)
{
    LRecordingWindow window;
    Open(window);
    for (const char* t : {"A", "B", "C", "D"})
        manager->Add(t);
    view->ReloadData();
    // Selecting two rows in one call reports one change, not one per row.
    view->SelectRowIndexes(std::vector<long>{1, 3}, false);
    ASSERT_EQ(window.commands, (std::vector<int>{kSelChange}));
    window.commands.clear();

    // A row inserted before both: the same nodes stay selected.
    auto* row = new TreeRow("first");
    manager->AssignRow(row, "", 0);
    row->Release();
    manager->ReloadAndRestoreSelections();
    // B and D sat at rows 1 and 3; the new first row moves them to 2 and 4. The selection is
    // restored by node, so new indexes alone are not reported as a change.
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{2, 4}));
    EXPECT_TRUE(window.commands.empty());

    // A click that changes the selection reports it once.
    Click(window, 0);
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{0}));
    EXPECT_EQ(window.commands, (std::vector<int>{kSelChange}));
    // Clicking the same row again changes nothing.
    Click(window, 0);
    EXPECT_EQ(window.commands.size(), 1u);
    Close(window);
}

TEST_F(LOutlineViewTest, QueuedReloadsRunOnceWithTheLastNodes)
{
    LRecordingWindow window;
    Open(window);
    PTreeNode* a = manager->Add("A");
    PTreeNode* b = manager->Add("B");
    view->ReloadData();
    // A command of -1 stands for none, so the selections made below add nothing to
    // window.commands.
    manager->SetSelectionChangeCommand(-1);
    window.enableCount = 0;

    // Nothing queued: the guarded form does nothing.
    view->SelectRowIndexes({0}, false);
    manager->ReloadAndRestoreSelectionsNow(true);
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{0}));

    LVector<PTreeNode*> first, second;
    first.Add(a);
    second.Add(b);
    view->DeselectAll();
    manager->QueueReloadAndRestoreSelections(&first);
    // A second request before the loop runs joins the first and replaces its nodes. That is why b
    // at row 1 ends up selected and not a at row 0.
    manager->QueueReloadAndRestoreSelections(&second);
    manager->Add("C");
    EXPECT_TRUE(manager->IsReloadQueued());
    // C is in the manager already, but the view keeps its two rows until the queued task runs in
    // Drain.
    EXPECT_EQ(view->GetNumberOfRows(), 2);
    Drain();
    EXPECT_FALSE(manager->IsReloadQueued());
    EXPECT_EQ(view->GetNumberOfRows(), 3);
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{1}));
    // Two requests led to one run of the task. The count does not rise for the direct call further
    // down, so it tells queued reloads from immediate ones.
    EXPECT_EQ(window.enableCount, 1);

    // A reload carried out early leaves the queued task nothing to do;
    // one queued for a manager that is no longer valid does nothing.
    manager->QueueReloadAndRestoreSelections(nullptr);
    manager->ReloadAndRestoreSelectionsNow(true);
    manager->Add("D");
    manager->QueueReloadAndRestoreSelections(nullptr);
    // Validity is looked at when the task runs, not when it is queued. Had either task reloaded, D
    // would show as a fourth row.
    manager->SetAsyncValid(false);
    Drain();
    EXPECT_EQ(view->GetNumberOfRows(), 3);
    EXPECT_EQ(window.enableCount, 1);
    Close(window);
}

TEST_F(LOutlineViewTest, CellsShowImagesOnlyWithAnImageList)
{
    LRecordingWindow window;
    Open(window);
    PTreeNode* node = manager->Add("A");
    auto* row = static_cast<TreeRow*>(LCocoaOutlineViewManager::RowModelOf(node));
    PImage* image = PImageCreate(16, 16);
    PImage* selected = PImageCreate(16, 16);
    row->Item()->SetCanShowImage(true);
    row->Item()->SetImage(image);
    row->Item()->SetSelectedImage(selected);
    const PColor red{1, 0, 0, 1};
    row->SetTextColor(&red);
    view->ReloadData();

    POutlineCell cell;
    manager->OutlineCellForColumn(view, column, node, 0, cell);
    EXPECT_STREQ(cell.GetText(), "A");
    // The item has an image and may show it, yet the cell stays without one until the manager has
    // an image list. Text and colour do not depend on the list.
    EXPECT_EQ(cell.image, nullptr);
    EXPECT_TRUE(cell.hasTextColor);

    PImage* list[] = {image};
    manager->SetImageList(list, 1);
    POutlineCell withImage;
    manager->OutlineCellForColumn(view, column, node, 0, withImage);
    EXPECT_EQ(withImage.image, image);
    view->SelectRowIndexes({0}, false);
    POutlineCell whenSelected;
    manager->OutlineCellForColumn(view, column, node, 0, whenSelected);
    // The selected image is not in the list given above and is still used: having a list is what
    // switches images on, and the item then supplies the picture.
    EXPECT_EQ(whenSelected.image, selected);
    // A null icon is refused.
    EXPECT_EQ(manager->SetIcon(nullptr), -1);
    Close(window);
    PImageRelease(image);
    PImageRelease(selected);
}

namespace {

// Dark pixels in a rectangle of a bitmap drawn at scale 1.
int DarkPixels(PGC* gc, PRect r)
{
    int n = 0;
    for (int y = int(r.origin.y); y < int(r.origin.y + r.size.height); ++y)
        for (int x = int(r.origin.x); x < int(r.origin.x + r.size.width); ++x) {
            const uint32_t p = PGCBitmapContextGetPixel(gc, x, y);
            // The second condition leaves out pixels that nothing was drawn on. A value of 0 has a
            // low colour byte, but its top byte is 0 as well, so it is not counted.
            if (((p >> 16) & 0xFF) < 0x80 && ((p >> 24) & 0xFF) > 0x80)
                ++n;
        }
    return n;
}

} // namespace

TEST_F(LOutlineViewTest, HeaderCellsPlaceTitlesAndShowTheSortOfTheirColumnOnly)
{
    LRecordingWindow window;
    Open(window);
    auto* other = new PTableColumn("Size_1");
    auto* cell = new LCocoaOutlineViewHeaderCell("Size", other, view);
    other->SetHeaderCell(cell);
    cell->Release();
    view->AddTableColumn(other);
    other->Release();

    const PRect bounds = PRectMake(0, 0, 100, 22);
    PRef<PTableHeaderCell> standard = PRef<PTableHeaderCell>::Adopt(new PTableHeaderCell(""));
    // Offsets are measured against a plain header cell with the same bounds, so the test does not
    // depend on the platform's own margins: 20 to the left for right alignment, 10 to the right
    // for left, none for centre.
    const PRect plain = standard->TitleRectForBounds(bounds);
    cell->SetAlignment(PTextAlignment::Right);
    EXPECT_EQ(cell->TitleRectForBounds(bounds).origin.x, plain.origin.x - 20);
    cell->SetAlignment(PTextAlignment::Left);
    EXPECT_EQ(cell->TitleRectForBounds(bounds).origin.x, plain.origin.x + 10);
    cell->SetAlignment(PTextAlignment::Center);
    EXPECT_EQ(cell->TitleRectForBounds(bounds).origin.x, plain.origin.x);

    PRef<PSortDescriptor> bySize = PRef<PSortDescriptor>::Adopt(new PSortDescriptor("Size_1", true, nullptr));
    view->SetSortDescriptors({bySize.Get()});
    auto indicators = [&](long columnIndex) {
        PGC* gc = PGCCreateBitmapContext(nullptr, 400, 22, 400 * 4);
        // Turns the bitmap upside down, y becoming 22 - y, so that the cell draws from the top
        // down and the indicator's rectangle matches the pixel rows that are counted.
        PGCConcatCTM(gc, PAffineTransformMake(1, 0, 0, -1, 0, 22));
        PTableColumn* c = view->GetColumnAt(columnIndex);
        const PRect frame = PRectMake(0, 0, c->GetWidth(), 22);
        c->GetHeaderCell()->DrawWithFrame(gc, frame, view, c);
        const int dark = DarkPixels(gc, PTableHeaderCell::SortIndicatorRect(frame));
        PGCRelease(gc);
        return dark;
    };
    // Not sortable: no indicator anywhere.
    EXPECT_EQ(indicators(1), 0);
    view->SetSortableHeader(true);
    EXPECT_GT(indicators(1), 0);
    // The descriptor is keyed to Size_1, which is column 1, so column 0 stays bare although the
    // header is sortable.
    EXPECT_EQ(indicators(0), 0);
    Close(window);
}

TEST_F(LOutlineViewTest, HeaderClicksSortTheTreeAndKeepTheSelectedNodes)
{
    LRecordingWindow window;
    Open(window);
    PRef<PSortDescriptor> prototype = PRef<PSortDescriptor>::Adopt(new PSortDescriptor("Name_0", true, nullptr));
    // The prototype says what a click on this column's header sorts by.
    column->SetSortDescriptorPrototype(prototype.Get());
    manager->SetDescriptors(prototype.Get());
    view->SetSortableHeader(true);
    for (const char* t : {"track10", "Track2", "alpha", "track1"})
        manager->Add(t);
    view->ReloadData();
    view->SelectRowIndexes({1}, false);
    window.commands.clear();

    view->HeaderClicked(0);
    // The order ignores case and compares digits as numbers: Track2 falls between track1 and
    // track10. The selected Track2 thus moves from row 1 to row 2, and as the node is the same, no
    // change is reported.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"alpha", "track1", "Track2", "track10"}));
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{2}));
    EXPECT_TRUE(window.commands.empty());
    // The second click turns the order.
    view->HeaderClicked(0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"track10", "Track2", "track1", "alpha"}));
    EXPECT_FALSE(view->GetSortDescriptors().front()->IsAscending());

    // Without a sortable header the descriptors change but rows stay.
    view->SetSortableHeader(false);
    view->HeaderClicked(0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"track10", "Track2", "track1", "alpha"}));
    Close(window);
}

TEST_F(LOutlineViewTest, KeysMoveAndExtendTheSelectionOfTheFocusedView)
{
    LRecordingWindow window;
    Open(window, false);
    for (const char* t : {"apple", "banana", "cherry", "date"})
        manager->Add(t);
    view->ReloadData();
    LViewSetCommandIdForKey(view, kFocus, keyCmdTVFocusSet);
    Click(window, 0);
    EXPECT_EQ(window.GetCocoaWindow()->GetFirstResponder(), view);
    // Taking the focus is reported before the selection that the same click makes.
    EXPECT_EQ(window.commands.front(), kFocus);

    EXPECT_TRUE(Key(window, 125)); // down
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{1}));
    EXPECT_TRUE(Key(window, 125, PEventModifierFlagShift));
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{1, 2}));
    EXPECT_TRUE(Key(window, 126, PEventModifierFlagShift));
    EXPECT_TRUE(Key(window, 126, PEventModifierFlagShift));
    // The anchor is row 1, set by the plain Down key. The first Shift-Up shrinks {1, 2} back to
    // {1}, the second extends to the other side of the anchor.
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{0, 1}));
    EXPECT_TRUE(Key(window, 119)); // end
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{3}));
    EXPECT_TRUE(Key(window, 0, PEventModifierFlagCommand, "a"));
    EXPECT_EQ(view->GetNumberOfSelectedRows(), 4);
    // Typing selects by the first letters; with a modifier it does not.
    EXPECT_TRUE(Key(window, 8, 0, "c"));
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{2}));
    Key(window, 2, PEventModifierFlagOption, "d");
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{2}));

    // Shift-click extends from the anchor, Command-click toggles.
    Click(window, 0, PEventModifierFlagShift);
    // Typing "c" made row 2 the anchor, so the range runs from there up to row 0.
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{0, 1, 2}));
    Click(window, 1, PEventModifierFlagCommand);
    EXPECT_EQ(view->GetSelectedRowIndexes(), (std::vector<long>{0, 2}));
    // A press below the rows empties the selection.
    Send(window, PEventType::LeftMouseDown, PPointMake(50, 190));
    Send(window, PEventType::LeftMouseUp, PPointMake(50, 190));
    EXPECT_EQ(view->GetNumberOfSelectedRows(), 0);
    Close(window);
}

TEST_F(LOutlineViewTest, ClickHandlerReportsPressesOnTheRowsButNotOnTheHeader)
{
    LRecordingWindow window;
    Open(window, false);
    manager->Add("A");
    view->ReloadData();
    EXPECT_EQ(manager->GetRightClickCommand(), -1);
    manager->SetRightClickCommand(kRightClick);
    manager->SetDoubleClickCommand(kRightClick + 1);
    // No handler is created by hand: setting a click command is what brings it into being.
    ASSERT_NE(manager->GetClickHandler(), nullptr);
    EXPECT_TRUE(manager->GetClickHandler()->HasMonitor());
    window.commands.clear();

    auto press = [&](PEventType type, PPoint inView, int clicks) {
        PWindow* w = window.GetCocoaWindow();
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(
            new PMouseEvent(type, w, view->ConvertPointToView(inView, nullptr), 0, clicks));
        // Unlike Send, this takes the way through the loop's queue and dispatch.
        Loop()->QueueEvent(event.Get());
        Loop()->DispatchPendingEvents();
        Drain();
    };
    const PRect row = view->RectOfRow(0);
    press(PEventType::RightMouseDown, PPointMake(20, row.origin.y + 4), 1);
    EXPECT_EQ(window.commands, (std::vector<int>{kRightClick}));
    // The header is left alone.
    press(PEventType::RightMouseDown, PPointMake(20, 5), 1);
    EXPECT_EQ(window.commands.size(), 1u);
    // Outline views report double clicks themselves through the handler.
    press(PEventType::LeftMouseDown, PPointMake(20, row.origin.y + 4), 2);
    EXPECT_EQ(window.commands.back(), kRightClick + 1);

    manager->DestroyClickHandler();
    EXPECT_EQ(manager->GetRightClickCommand(), -1);
    Close(window);
}

namespace {

// Accepts any format and notes down the calls it gets, so a test can check which drags reached it
// and in what order.
class MovesDropTarget : public LDropTarget {
public:
    MovesDropTarget(unsigned own, LWindow* window) : LDropTarget(own, window) {}
    bool IsDropFormatAccepted(unsigned) override { return true; }
    void EvDragMove(PPoint) override { log.push_back("move"); }
    void EvDragLeave() override { log.push_back("leave"); }
    void EvDrop(unsigned, LDropData*&, PPoint) override { log.push_back("drop"); }
    std::vector<std::string> log;
};

} // namespace

TEST_F(LOutlineViewTest, DropsNeedADropTargetAndFilesFromOutside)
{
    LRecordingWindow window;
    Open(window);
    // The last argument tells whether the drag began in this application; the two drags are
    // otherwise alike.
    PRef<PDraggingInfo> local =
        PRef<PDraggingInfo>::Adopt(new PDraggingInfo(nullptr, window.GetCocoaWindow(), PPointMake(30, 40), true));
    PRef<PDraggingInfo> foreign =
        PRef<PDraggingInfo>::Adopt(new PDraggingInfo(nullptr, window.GetCocoaWindow(), PPointMake(30, 40), false));
    EXPECT_EQ(view->DraggingUpdated(local.Get()), unsigned(PDragOperationNone));
    EXPECT_FALSE(view->PrepareForDragOperation(local.Get()));
    EXPECT_FALSE(view->PerformDragOperation(local.Get()));

    MovesDropTarget target(LFourCharCode('t', 'e', 's', 't'), &window);
    manager->SetDropTarget(&target);
    EXPECT_EQ(view->DraggingUpdated(foreign.Get()), unsigned(PDragOperationNone));
    view->DraggingExited(foreign.Get());
    // A refused drag stays unknown to the target: it hears neither of the move nor of the exit.
    EXPECT_TRUE(target.log.empty());
    EXPECT_EQ(view->DraggingUpdated(local.Get()), unsigned(PDragOperationCopy));
    EXPECT_TRUE(view->PrepareForDragOperation(local.Get()));
    view->DraggingExited(local.Get());
    EXPECT_EQ(target.log, (std::vector<std::string>{"move", "leave"}));

    // A target of files takes drags from other applications too.
    MovesDropTarget files(kLDragFormatFiles, &window);
    manager->SetDropTarget(&files);
    EXPECT_EQ(view->DraggingUpdated(foreign.Get()), unsigned(PDragOperationCopy));
    // Both targets are locals that are gone before the manager is, so the manager must not keep a
    // pointer to one.
    manager->SetDropTarget(nullptr);
    Close(window);
}
