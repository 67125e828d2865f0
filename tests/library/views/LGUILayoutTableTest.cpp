/*
 * Checks a layout table against exact pixel positions: the tests fill a table with cells of known
 * size, have it measure and lay out, and compare the edges it worked out and the rectangles its
 * cells received. Box is the probe cell, keeping its latest rectangle and the visibility calls it
 * got. The fixture holds one root and one table, which is built first, then measured for width,
 * then for height at a given width, and only then laid out. The last test drives tables through a
 * native dialog and a drawn one instead of calling them directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/views/LGUILayoutTable.h"
#include "library/views/LViewDialog.h"
#include "mac/dialogs/LDialog.h"
#include "mac/controls/LPaintControl.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LViewTreeFixture.h"

namespace {

using Window = LViewContainer;
using Table = LGUILayoutTableTemplate<Window>;
using Cell = LGUILayoutCellTemplate<Window>;

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
// Lets a failed comparison print the four numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

// A leaf of a given minimum size that remembers where it went and what it
// was told about its visibility.
class Box : public Cell {
public:
    Box(int w, int h, int weightX = 100, int weightY = 100)
    {
        attributes.minWidth = w;
        attributes.minHeight = h;
        attributes.weightX = weightX;
        attributes.weightY = weightY;
    }
    void Layout(Window&, int x, int y, int w, int h) override
    {
        placed = Rect{x, y, w, h};
        ++layouts;
    }
    // The calls are kept in order and not just the last one, so a test can tell a cell that was
    // told nothing from one that was told to hide.
    void SetVisible(Window&, bool show) override { shown.push_back(show); }
    bool IsVisible(Window&) const override { return !shown.empty() && shown.back(); }
    Cell* Duplicate() const override { return FinishCopy(new Box(0, 0)); }

    // The -1 values mark a box that has not been laid out; a hidden cell may well be placed with a
    // width of 0, so 0 could not serve as the mark.
    Rect placed{-1, -1, -1, -1};
    int layouts = 0;
    std::vector<bool> shown;
};

// Copies the edges into a standard vector, which compares with a literal list and prints its
// elements on failure.
std::vector<int> Edges(const LVector<int>& edges)
{
    return std::vector<int>(edges.begin(), edges.end());
}

class LGUILayoutTableTest : public LMacWindowFixture {
protected:
    // One row of cells, the table not top-level so that the test measures.
    Table& Row(std::vector<Cell*> cells)
    {
        table.StartTable(root);
        // Opening the first row explicitly adds no empty row before it: one call of Row gives a
        // rowCount of 1. AddCell straight after StartTable works too, as the spanning test shows.
        table.StartRow();
        for (Cell* cell : cells)
            table.AddCell(cell);
        table.EndTable(root);
        return table;
    }
    void MeasureAndLayout(int x, int y, int w, int h, double scale = 2.0)
    {
        // A top-level table picks its own scale during Layout and measures again, which would
        // override the scale given here. The order matters: the width pass fixes the columns, the
        // height pass needs the final width, and Layout uses both results.
        table.bTopLevel = false;
        table.MeasureMinWidthResponsive(scale);
        table.MeasureMinHeightForWidth(w);
        table.Layout(root, x, y, w, h);
    }
    void TearDown() override
    {
        root.ViewDestroy();
        LMacWindowFixture::TearDown();
    }
    LTestViewRoot root; // 8 pixels a character width
    // Declared after root so that it is destroyed before it; the table keeps a pointer to the
    // window it was started with.
    Table table;
};

} // namespace

TEST_F(LGUILayoutTableTest, SpareWidthGoesToWeightedColumnsAndCellsAlignInTheirSlots)
{
    // Weight 0 keeps the first column at its minimum. The minimums add up to 150, so all 100 spare
    // pixels of the 250 go to the second column, which ends up 150 wide.
    Box* fixed = new Box(100, 20, 0);
    Box* elastic = new Box(50, 20, 100);
    Row({fixed, elastic});
    MeasureAndLayout(10, 5, 250, 20);
    EXPECT_EQ(table.attributes.minWidth, 150);
    EXPECT_EQ(Edges(table.colEdges), (std::vector<int>{0, 100, 150}));
    EXPECT_EQ(Edges(table.colEdgesForWidth), (std::vector<int>{0, 100, 250}));
    EXPECT_EQ(fixed->placed, (Rect{10, 5, 100, 20}));
    EXPECT_EQ(elastic->placed, (Rect{110, 5, 150, 20}));
    // The current size is the measured minimum, not the 250 pixels the table was laid out in.
    EXPECT_EQ(table.GetCurrentWidthPixels(), 150);
    EXPECT_EQ(table.GetCurrentHeightPixels(), 20);

    // Held to 80 and centred: (150 - 80) / 2 = 35 into its slot; at the
    // end, the whole difference.
    elastic->attributes.SetMaxWidth(80);
    MeasureAndLayout(10, 5, 250, 20);
    EXPECT_EQ(elastic->placed, (Rect{145, 5, 80, 20}));
    // The weightless column counts with its 100 and the other with its limit of 80.
    EXPECT_EQ(table.attributes.maxWidth, 180);
    elastic->attributes.alignX = 2;
    MeasureAndLayout(10, 5, 250, 20);
    // End alignment: the slot runs from 110 to 260, and 260 - 80 = 180.
    EXPECT_EQ(elastic->placed.x, 180);
    // A cell held below a taller row sits at the row's end when asked.
    fixed->attributes.SetMaxHeight(20);
    fixed->attributes.alignY = 2;
    // The row minimum is 20, but the row takes the full 60 given to it, so the cell held to 20
    // starts at 60 - 20 = 40.
    MeasureAndLayout(0, 0, 250, 60);
    EXPECT_EQ(fixed->placed, (Rect{0, 40, 100, 20}));
}

// Rounding each column's share by itself would give 3 + 3 of the 7 spare pixels and leave one
// over. Adding up the weights first makes the last edge land on 27, with the odd pixel in the
// second column.
TEST_F(LGUILayoutTableTest, SharedWidthIsSplitByRunningWeightSums)
{
    Box* a = new Box(10, 10);
    Box* b = new Box(10, 10);
    Row({a, b});
    MeasureAndLayout(0, 0, 27, 10);
    // 7 x 100 / 200 = 3 for the middle edge; the last is exactly the width.
    EXPECT_EQ(Edges(table.colEdgesForWidth), (std::vector<int>{0, 13, 27}));
    EXPECT_EQ(a->placed.w, 13);
    EXPECT_EQ(b->placed, (Rect{13, 0, 14, 10}));
    // Outwards the table reports the sum of its column weights, 100 + 100.
    EXPECT_EQ(table.attributes.weightX, 200);
}

TEST_F(LGUILayoutTableTest, SpanningCellsWidenTheirLastColumnAndEmptyRowsCount)
{
    table.StartTable(root);
    table.AddCell(new Box(50, 20));
    table.AddCell(new Box(40, 20));
    table.StartRow();
    Box* wide = new Box(150, 30);
    // The two columns need 50 + 40 = 90 by themselves. The missing 60 pixels of this 150 wide cell
    // all go to the last column it covers, which grows from 40 to 100.
    wide->attributes.colSpan = 2;
    table.AddCell(wide);
    table.StartRow(); // a row without cells
    table.StartRow();
    Box* tall = new Box(10, 70);
    // This cell starts in the fourth row and reaches one row further than any StartRow call, which
    // is why rowCount is 5.
    tall->attributes.rowSpan = 2;
    table.AddCell(tall);
    table.EndTable(root);
    MeasureAndLayout(0, 0, 150, 100);
    EXPECT_EQ(table.columnCount, 2);
    EXPECT_EQ(table.rowCount, 5);
    EXPECT_EQ(Edges(table.colEdges), (std::vector<int>{0, 50, 150}));
    // The empty row is 0 high; the two-row cell pushes only its last row.
    EXPECT_EQ(Edges(table.rowEdges), (std::vector<int>{0, 20, 50, 50, 50, 120}));
    // The 100 pixels of height given are less than the minimum of 120, so the rows keep their
    // minimum edges and this one still runs from 20 to 50.
    EXPECT_EQ(wide->placed, (Rect{0, 20, 150, 30}));
    EXPECT_EQ(table.attributes.minHeight, 120);
}

// A column with a breakpoint is shown at that scale and above, and hidden below it. Here the
// minimum width is 100 + 60 + 40 = 200 with the middle column and 140 without it.
TEST_F(LGUILayoutTableTest, ABreakpointColumnHidesBelowItsScaleAndStaysHidden)
{
    Box* a = new Box(100, 20);
    Box* b = new Box(60, 20);
    Box* c = new Box(40, 20);
    Row({a, b, c});
    table.SetColumnVisibleBreakpoint(1, 1.0);
    // Setting a breakpoint creates the column entries only up to that index; the third one appears
    // when the table is measured.
    ASSERT_EQ(table.columns.GetCount(), 2u);
    for (double scale : {1.5, 1.25}) {
        table.MeasureMinWidthResponsive(scale);
        EXPECT_TRUE(table.columns[1].bVisible);
        EXPECT_EQ(table.attributes.minWidth, 200);
    }
    table.MeasureMinWidthResponsive(1.5);
    // Measuring also reports the next lower scale at which the form changes, just under the
    // breakpoint of 1.0. A table that steps its scale down can go straight there.
    EXPECT_DOUBLE_EQ(table.nextScale, 0.9999);
    EXPECT_EQ(table.columns.GetCount(), 3u);

    for (double scale : {0.9999, 0.3}) {
        // Cleared in each round, so the single false shows that every layout tells the cell anew,
        // even when the column was hidden already.
        b->shown.clear();
        MeasureAndLayout(0, 0, 300, 20, scale);
        EXPECT_FALSE(table.columns[1].bVisible);
        EXPECT_EQ(table.attributes.minWidth, 140);
        EXPECT_EQ(b->shown, std::vector<bool>{false});
        // Its slot is empty; the cells of plain columns hear nothing.
        EXPECT_EQ(b->placed.w, 0);
        EXPECT_TRUE(a->shown.empty());
    }
    // Showing the whole table does not override a breakpoint: the plain cell is shown, while the
    // one in the hidden column ends up with false.
    table.SetVisible(root, true);
    EXPECT_EQ(a->shown, std::vector<bool>{true});
    EXPECT_EQ(b->shown.back(), false);
    EXPECT_TRUE(table.IsVisible(root));
    // Shown again at its scale, by the next layout.
    MeasureAndLayout(0, 0, 300, 20, 1.0);
    EXPECT_EQ(b->shown.back(), true);
    // Edges 133 and 226 of 300: 100 and 60 plus their thirds of the rest.
    EXPECT_EQ(b->placed, (Rect{133, 0, 93, 20}));
}

TEST_F(LGUILayoutTableTest, ATopLevelTableStepsTheScaleDownUntilItFits)
{
    Box* a = new Box(1000, 20);
    Box* b = new Box(300, 20);
    Row({a, b});
    table.SetColumnVisibleBreakpoint(1, 1.25);
    // 1200 / 8 = 150 character widths: measuring starts at 1.5, where both
    // columns need 1300; the next step hides the second.
    ASSERT_TRUE(table.bTopLevel);
    table.Layout(root, 0, 0, 1200, 40);
    EXPECT_FALSE(table.columns[1].bVisible);
    EXPECT_EQ(table.attributes.minWidth, 1000);
    EXPECT_EQ(a->placed, (Rect{0, 0, 1200, 40}));
    EXPECT_EQ(b->shown, std::vector<bool>{false});

    // Narrower than the smallest form: the minimum edges, past the width.
    table.SetColumnVisibleBreakpoint(1, 0.0);
    table.Layout(root, 0, 0, 400, 40);
    EXPECT_EQ(table.attributes.minWidth, 1300);
    EXPECT_EQ(a->placed, (Rect{0, 0, 1000, 40}));
    EXPECT_EQ(b->placed, (Rect{1000, 0, 300, 40}));
}

// Stacked, the cells lie one below the other: the widest minimum counts for the width, max(100,
// 60) = 100, and the heights add up, 20 + 30 = 50.
TEST_F(LGUILayoutTableTest, AStackingTableStacksItsCellsBelowItsScale)
{
    Box* a = new Box(100, 20, 0);
    Box* b = new Box(60, 30);
    b->attributes.SetMaxWidth(80);
    b->attributes.alignX = 2;
    Row({a, b});
    table.SetStackScale(0.6);
    table.MeasureMinWidthResponsive(1.0);
    EXPECT_FALSE(table.bStacked);
    // The next scale must not jump past 0.6, or a table stepping down would miss its stacked form.
    EXPECT_GE(table.nextScale, 0.6);
    EXPECT_EQ(table.attributes.minWidth, 160);

    // The stack scale itself already stacks, whereas a column's breakpoint is the lowest scale
    // that still shows the column.
    table.MeasureMinWidthResponsive(0.6);
    EXPECT_TRUE(table.bStacked);
    EXPECT_EQ(table.attributes.minWidth, 100);
    EXPECT_EQ(table.attributes.minHeight, 50);
    EXPECT_EQ(table.attributes.maxWidth, 100);
    // Without a vertical weight the stack takes no spare height, so in the 400 pixels below both
    // cells keep their minimum heights.
    EXPECT_EQ(table.attributes.weightY, 0);
    table.MeasureMinHeightForWidth(500);
    EXPECT_EQ(table.attributes.minHeight, 50);
    table.bTopLevel = false;
    table.Layout(root, 10, 5, 200, 400);
    // The first cell has no weight, stays 100 wide and is centred: 10 + (200 - 100) / 2 = 60. The
    // second grows to its limit of 80 and is aligned to the end: 10 + 200 - 80 = 130, starting at
    // 5 + 20 = 25.
    EXPECT_EQ(a->placed, (Rect{60, 5, 100, 20}));
    EXPECT_EQ(b->placed, (Rect{130, 25, 80, 30}));
}

TEST_F(LGUILayoutTableTest, BuildingQueriesAndCopies)
{
    LGUILayoutAttributes a;
    a.minWidth = 5;
    table.StartTable(root);
    auto* ok = new LGUILayoutControlTemplate<Window>(1, a);
    table.AddCell(ok);
    // A null cell makes the table put in a spacer of its own and return it; the spacer has no
    // weight and answers to the id -1.
    Cell* spacer = table.AddCell(nullptr);
    auto* inner = new Table;
    inner->StartTable(root);
    inner->AddCell(new LGUILayoutControlTemplate<Window>(2, a));
    inner->AddCell(new LGUILayoutControlTemplate<Window>(1, a));
    inner->EndTable(root);
    // Not completed yet: an open row is no row.
    EXPECT_FALSE(table.HasRows());
    // Starting the next row completes the open one, and only then does the table have rows.
    table.StartRow();
    EXPECT_TRUE(table.HasRows());
    table.AddCell(inner);
    table.EndTable(root);
    // An index past the last column is accepted; the table has two columns, yet four entries are
    // kept, and the copy below has them too.
    table.SetColumnVisibleBreakpoint(3, 0.5);
    table.SetStackScale(0.3);

    EXPECT_FALSE(ok->bTopLevel);
    EXPECT_FALSE(inner->bTopLevel);
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->attributes.weightX, 0);
    EXPECT_EQ(spacer->attributes.alignY, 0);
    EXPECT_EQ(table.IdGet(), -1);
    // The table's own id is -1 as well, but the search looks at its cells and finds the spacer.
    EXPECT_EQ(table.ChildCellGetById(-1), spacer);
    EXPECT_EQ(table.ChildCellGetById(2), inner->ChildCellGetById(2));
    // Two failed searches would also compare equal above, so the result has to be checked against
    // null.
    EXPECT_NE(table.ChildCellGetById(2), nullptr);
    EXPECT_EQ(table.ChildCellGetById(9), nullptr);
    LVector<Cell*> found;
    table.ChildCellsGetById(1, found);
    ASSERT_EQ(found.GetCount(), 2u);
    EXPECT_EQ(found[0], ok);
    LVector<int> ids;
    table.GetAllControlIDs(ids);
    // The ids come in building order with nested tables expanded in place. Repeated ids stay, and
    // the spacer's -1 is left out.
    EXPECT_EQ(Edges(ids), (std::vector<int>{1, 2, 1}));

    Cell* copy = table.Duplicate();
    auto* tableCopy = dynamic_cast<Table*>(copy);
    ASSERT_NE(tableCopy, nullptr);
    EXPECT_EQ(tableCopy->window, &root);
    EXPECT_EQ(tableCopy->columns.GetCount(), 4u);
    EXPECT_TRUE(tableCopy->columns[3].bHasBreakpoint);
    EXPECT_TRUE(tableCopy->bStackEnabled);
    EXPECT_EQ(tableCopy->stackScale, 0.3);
    // A copy takes over the settings but no measured state and no open row, so it has to be
    // measured before its sizes mean anything.
    EXPECT_FALSE(tableCopy->bMeasured);
    EXPECT_EQ(tableCopy->openRow, nullptr);
    LVector<int> copiedIds;
    tableCopy->GetAllControlIDs(copiedIds);
    EXPECT_EQ(Edges(copiedIds), (std::vector<int>{1, 2, 1}));
    // The copy has cells of its own, so deleting it leaves those of the table, which is measured
    // again right after.
    EXPECT_NE(tableCopy->ChildCellGetById(1), ok);
    delete copy;

    // A new start drops the rows; the counts go with them.
    table.Measure();
    EXPECT_TRUE(table.bMeasured);
    table.StartTable(root);
    EXPECT_FALSE(table.HasRows());
    EXPECT_FALSE(table.bMeasured);
    EXPECT_EQ(table.columnCount, 0);
    // An empty table must get through measuring and layout without rows or columns and report a
    // minimum of 0 by 0.
    table.MeasureMinHeightForWidth(100);
    table.Layout(root, 0, 0, 100, 100);
    EXPECT_EQ(table.attributes.minWidth, 0);
    EXPECT_EQ(table.attributes.minHeight, 0);
}

TEST_F(LGUILayoutTableTest, SpansBelowOneCountAsOne)
{
    Box* a = new Box(30, 10);
    a->attributes.colSpan = -4;
    a->attributes.rowSpan = 0;
    Box* b = new Box(20, 10);
    Row({a, b});
    // The width is exactly 30 + 20, so there is no spare width to shift an edge and the second
    // cell must start at 30.
    MeasureAndLayout(0, 0, 50, 10);
    EXPECT_EQ(table.columnCount, 2);
    EXPECT_EQ(table.rowCount, 1);
    EXPECT_EQ(a->placed, (Rect{0, 0, 30, 10}));
    EXPECT_EQ(b->placed, (Rect{30, 0, 20, 10}));
}

TEST_F(LGUILayoutTableTest, TheRootStartsAtTheWidestScaleUnlessResponsive)
{
    LGUILayoutRootTableTemplate<Window> plain(&root);
    LGUILayoutRootTableTemplate<Window> responsive(&root, 1);
    // 320 pixels are 40 character widths. The plain root starts at 2.0 in spite of that, and only
    // the responsive one takes its scale from the width.
    EXPECT_EQ(plain.GetDefaultResponsiveWidthScale(root, 8 * 40), 2.0);
    EXPECT_EQ(responsive.GetDefaultResponsiveWidthScale(root, 8 * 40), 0.6);
    Cell* copy = responsive.Duplicate();
    // Duplicating a root gives a cell that is not a root, since a copy is meant to be placed like
    // any other cell.
    EXPECT_EQ(dynamic_cast<LGUILayoutRootTableTemplate<Window>*>(copy), nullptr);
    delete copy;
}

namespace {

class TableDialog : public LDialog {
public:
    void InitDialog() override
    {
        AddViewSurface(1, LPaintControlFlags{});
        AddViewSurface(2, LPaintControlFlags{});
        LGUILayoutAttributes a;
        a.minWidth = 100;
        a.minHeight = 20;
        a.weightX = 0;
        GetRootTable().StartTable(*this);
        GetRootTable().AddCell(new LGUILayoutControlTemplate<LWindow>(1, a));
        // The attributes are reused for the second cell. The first keeps its weight of 0, which
        // the test confirms by finding the second control at 100 and not further right.
        a.weightX = 100;
        GetRootTable().AddCell(new LGUILayoutControlTemplate<LWindow>(2, a));
        GetRootTable().EndTable(*this);
    }
};

class PanelDialog : public LViewDialog {
public:
    void InitDialog() override
    {
        // The empty box is only a start; the table gives the view its real one. Both views are
        // created before the cells that refer to them by id.
        AddNewChildView<LTestLeafView>(7, LTestBox(0, 0, 0, 0));
        AddOkButton("OK");
        LGUILayoutAttributes a;
        a.minWidth = 40;
        a.minHeight = 10;
        a.weightX = 0;
        layout.StartTable(*this);
        layout.AddCell(new LGUILayoutControlTemplate<LViewDialog>(7, a));
        layout.AddCell(new LGUILayoutControlTemplate<LViewDialog>(kCmOk, a));
        layout.EndTable(*this);
    }
    // The table stays top-level here, so Layout does the measuring and no separate measure call is
    // needed.
    void LayoutControls() override { layout.Layout(*this, 0, 0, int(box.GetWidth()), int(box.GetHeight())); }
    void CmHelp() override {}
    LGUILayoutTableTemplate<LViewDialog> layout;
};

} // namespace

TEST_F(LGUILayoutTableTest, NativeAndDrawnWindowsPlaceTheirControlsThroughTheirTables)
{
    TableDialog dialog;
    dialog.CreateCocoaWindow(500, 300, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
    // InitCommon leads to InitDialog, which fills the root table; the window has to exist before
    // that.
    dialog.InitCommon(kLCocoaDialogCenterScreen, true);
    Drain();
    ASSERT_TRUE(dialog.GetRootTable().HasRows());
    EXPECT_EQ(dialog.GetRootTable().responsiveMode, 1);
    dialog.LayoutControls(0, 0, 500, 300);
    // Layout works in device pixels while frames are in points, so the frame is multiplied by the
    // backing scale to hold on any display.
    const double s = dialog.GetBackingScaleFactor();
    const PRect second = dialog.GetControlHandle(2)->GetFrame();
    EXPECT_DOUBLE_EQ(second.origin.x * s, 100);
    EXPECT_DOUBLE_EQ(second.size.width * s, 400);
    EXPECT_DOUBLE_EQ(second.size.height * s, 300);
    dialog.DestroyCommon();

    PanelDialog panel;
    panel.box = LTestBox(0, 0, 200, 30);
    // ViewInit both builds the dialog and lays it out, so the box has to be set before it. Both
    // columns have weight 0: they stay 40 wide, and the remaining 120 pixels of the 200 are left
    // empty.
    panel.ViewInit();
    EXPECT_EQ(panel.FindChild(7)->box, LTestBox(0, 0, 40, 30));
    EXPECT_EQ(panel.FindChild(kCmOk)->box, LTestBox(40, 0, 80, 30));
    panel.ViewDestroy();
}
