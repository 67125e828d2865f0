/*
 * Tests the layout cells that arrange other cells: in wrapped lines, in one row or one column,
 * side by side or stacked depending on the width, and on top of each other. Each test fills a box
 * with Probe cells of known sizes and weights, measures and lays it out, and compares the
 * rectangles and scales the probes recorded. The tests leave cells they have added to the boxes,
 * and delete only copies made by Duplicate and a cell that a box did not take.
 */
#include <gtest/gtest.h>

#include "library/views/LGUILayoutTable.h"
#include "tests/support/LGUILayoutTestCells.h"

namespace {

using Probe = LLayoutProbe<LWindow>;
using Cell = LGUILayoutCellTemplate<LWindow>;

// The window's fixed character size lets the tests work out pixel widths and gaps from character
// counts by hand.
class LGUILayoutBoxesTest : public LMacWindowFixture {
protected:
    LLayoutCharWindow window; // 8 by 16 pixels a character
};

} // namespace

TEST_F(LGUILayoutBoxesTest, AWrappingBoxFlowsItsItemsIntoLines)
{
    // The gaps are 10 pixels between items and 5 between lines.
    LGUILayoutWrappingBoxTemplate<LWindow> box(10, 5);
    EXPECT_EQ(box.attributes.weightX, 100);
    EXPECT_EQ(box.attributes.weightY, 0);
    Probe* items[3] = {new Probe(100, 20, 100, 0), new Probe(100, 30, 300, 0), new Probe(100, 10, 0, 0)};
    for (Probe* item : items)
        EXPECT_EQ(box.AddCell(item), item);

    box.MeasureMinWidthResponsive(1.0);
    // Since every item may wrap, the box needs no more width than its widest item, and its first
    // height is that of the tallest.
    EXPECT_EQ(box.attributes.minWidth, 100);
    EXPECT_EQ(box.attributes.minHeight, 30);
    EXPECT_EQ(box.nextScale, 2.0); // the items' steps stay inside

    // Two items and a gap take 100 + 10 + 100 = 210 of the 250 pixels. The third would need 320,
    // so it opens a second line.
    box.MeasureMinHeightForWidth(250);
    ASSERT_EQ(box.lines.GetCount(), 2u);
    EXPECT_EQ(box.lines[0].width, 210);
    EXPECT_EQ(box.lines[0].weightSum, 400);
    EXPECT_EQ(box.lines[1].firstItem, 2u);
    EXPECT_EQ(box.lines[1].width, 100);
    // The minimum width is now that of the widest line, not the width that was offered.
    EXPECT_EQ(box.attributes.minWidth, 210);
    EXPECT_EQ(box.attributes.minHeight, 30 + 10 + 5);

    // 40 pixels to spare on the first line: shared 100 to 300. The third
    // item is centred in nothing larger than itself.
    box.Layout(window, 0, 0, 250, 100);
    // A quarter of the spare 40 pixels goes to this item, 100 of the weight sum 400, which makes
    // it 110 wide. Its y is (30 - 20) / 2 = 5 in the line of height 30.
    EXPECT_EQ(items[0]->placed, (LLayoutRect{0, 5, 110, 20})); // centred in the line
    EXPECT_EQ(items[1]->placed, (LLayoutRect{120, 0, 130, 30}));
    // The second line starts below the first and the gap, 30 + 5. An item of weight 0 keeps its
    // width of 100 although 150 pixels are free.
    EXPECT_EQ(items[2]->placed, (LLayoutRect{0, 35, 100, 10}));

    // Exactly the needed width, 3 x 100 + 2 x 10: a line that just fits does not wrap.
    box.MeasureMinHeightForWidth(320);
    ASSERT_EQ(box.lines.GetCount(), 1u);
    EXPECT_EQ(box.attributes.minWidth, 320);
    EXPECT_EQ(box.attributes.minHeight, 30);

    // Narrower than an item: every item on a line of its own.
    box.MeasureMinHeightForWidth(50);
    EXPECT_EQ(box.lines.GetCount(), 3u);
    EXPECT_EQ(box.attributes.minWidth, 100);

    // A hidden item neither measures nor moves.
    items[1]->bVisible = false;
    box.MeasureMinHeightForWidth(250);
    EXPECT_EQ(box.lines.GetCount(), 1u);
    // 100 + 10 + 100: the hidden item also takes no gap with it.
    EXPECT_EQ(box.attributes.minWidth, 210);
    Cell* copy = box.Duplicate();
    auto* boxCopy = dynamic_cast<LGUILayoutWrappingBoxTemplate<LWindow>*>(copy);
    ASSERT_NE(boxCopy, nullptr);
    // The copy keeps the hidden item as well as the lines already measured.
    EXPECT_EQ(boxCopy->items.GetCount(), 3u);
    EXPECT_EQ(boxCopy->lines.GetCount(), 1u);
    EXPECT_EQ(boxCopy->horizontalGap, 10);
    delete copy;
}

TEST_F(LGUILayoutBoxesTest, WrappedLinesShareSpareHeightAndPlaceItemsByAlignment)
{
    LGUILayoutWrappingBoxTemplate<LWindow> box(0, 0);
    box.attributes.weightY = 100;
    auto* tall = new Probe(50, 40, 0, 100);
    auto* top = new Probe(50, 10, 0, 0);
    auto* bottom = new Probe(50, 10, 0, 0);
    auto* stretched = new Probe(50, 10, 0, 100);
    // Vertical alignment 0 puts an item at the top of its line and 2 at the bottom; it matters for
    // items that do not stretch.
    top->attributes.alignY = 0;
    bottom->attributes.alignY = 2;
    box.AddCell(tall);
    box.AddCell(top);
    box.AddCell(bottom);
    box.AddCell(stretched);
    box.MeasureMinHeightForWidth(1000);
    // The line's smallest vertical weight is 0, so it keeps its height.
    box.Layout(window, 0, 0, 200, 100);
    // The line is as high as its tallest item, 40, and the other 60 pixels offered stay unused.
    EXPECT_EQ(tall->placed, (LLayoutRect{0, 0, 50, 40}));
    EXPECT_EQ(top->placed, (LLayoutRect{50, 0, 50, 10}));
    // The bottom of the line is 40, so an item 10 high starts at 30.
    EXPECT_EQ(bottom->placed, (LLayoutRect{100, 30, 50, 10}));
    // A vertical weight makes the item fill the line, whose height of 40 replaces its own 10.
    EXPECT_EQ(stretched->placed, (LLayoutRect{150, 0, 50, 40}));

    // Every item elastic: the line takes all spare height.
    top->attributes.weightY = bottom->attributes.weightY = 100;
    // The weights have changed, so the lines are measured again before they are laid out.
    box.MeasureMinHeightForWidth(1000);
    box.Layout(window, 0, 0, 200, 100);
    // With a weight the item is stretched to the full 100, and its alignment to the top no longer
    // shows.
    EXPECT_EQ(top->placed, (LLayoutRect{50, 0, 50, 100}));
}

TEST_F(LGUILayoutBoxesTest, EmptyOrNullItemsInFlowingCells)
{
    LGUILayoutWrappingBoxTemplate<LWindow> empty(10, 10);
    empty.MeasureMinWidthResponsive(1.0);
    empty.MeasureMinHeightForWidth(300);
    // No items means no gaps either: both sizes are 0 although the box was made with gaps of 10.
    EXPECT_EQ(empty.attributes.minWidth, 0);
    EXPECT_EQ(empty.attributes.minHeight, 0);
    EXPECT_EQ(empty.lines.GetCount(), 0u);
    // Laying out a box without lines has to do no harm, and such a box counts as invisible.
    empty.Layout(window, 0, 0, 300, 300);
    EXPECT_FALSE(empty.IsVisible(window));

    // A null item is an empty spacer; controls and boxes come by builder.
    Cell* spacer = empty.AddCell(nullptr);
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->attributes.weightX, 0);
    EXPECT_FALSE(spacer->bTopLevel);
    LGUILayoutAttributes a;
    a.minWidth = 30;
    Cell* control = empty.AddControl(7, a);
    EXPECT_EQ(control->IdGet(), 7);
    EXPECT_EQ(control->attributes.minWidth, 30);
    Cell* hbox = empty.AddHBox(window);
    EXPECT_NE(dynamic_cast<LGUILayoutHBoxTemplate<LWindow>*>(hbox), nullptr);
    EXPECT_EQ(empty.ChildCellGetById(7), control);
    // Only the control is listed; the spacer and the empty inner box add no ids.
    EXPECT_EQ(LLayoutIds(empty), std::vector<int>{7});
}

TEST_F(LGUILayoutBoxesTest, HorizontalBoxesKeepOneRowAndVerticalBoxesOneRowPerCell)
{
    LGUILayoutHBoxTemplate<LWindow> hbox(&window);
    LGUILayoutVBoxTemplate<LWindow> vbox(&window);
    for (int i = 0; i < 5; ++i) {
        // Starting and ending rows makes no difference to a horizontal box: all five cells still
        // land in one row.
        hbox.StartRow();
        hbox.AddCell(new Probe(10, 10 + i));
        hbox.EndRow();
        vbox.AddCell(new Probe(10, 10 + i));
    }
    // The box's row is in the rows while it is still open.
    EXPECT_EQ(LLayoutRowSizes(hbox), std::vector<int>{5});
    EXPECT_NE(hbox.openRow, nullptr);
    // A vertical box gives each added cell a row and closes it, so no row stays open between
    // calls.
    EXPECT_EQ(LLayoutRowSizes(vbox), std::vector<int>(5, 1));
    EXPECT_EQ(vbox.openRow, nullptr);

    hbox.bTopLevel = vbox.bTopLevel = false;
    hbox.MeasureMinWidthResponsive(2.0);
    vbox.MeasureMinWidthResponsive(2.0);
    // In a row the widths add up, 5 x 10, and the tallest cell, 14, sets the height. The vertical
    // box does the reverse.
    EXPECT_EQ(hbox.attributes.minWidth, 50);
    EXPECT_EQ(hbox.attributes.minHeight, 14);
    EXPECT_EQ(vbox.attributes.minWidth, 10);
    EXPECT_EQ(vbox.attributes.minHeight, 10 + 11 + 12 + 13 + 14);

    // The spacer takes a row of its own, the sixth; 7 is its height and 50 its vertical weight.
    Cell* spacer = vbox.AddVSpaceRowElastic(7, 50);
    EXPECT_EQ(LLayoutRowSizes(vbox).size(), 6u);
    EXPECT_EQ(spacer->attributes.minHeight, 7);
    EXPECT_EQ(spacer->attributes.weightX, 100);
    EXPECT_EQ(spacer->attributes.weightY, 50);
    EXPECT_EQ(spacer->attributes.alignX, 0);

    // Copies keep the class; the box's copy keeps adding to its one row.
    Cell* copy = hbox.Duplicate();
    auto* hcopy = dynamic_cast<LGUILayoutHBoxTemplate<LWindow>*>(copy);
    ASSERT_NE(hcopy, nullptr);
    // The copy's open row has to be its own. If it still pointed at the row of hbox, the next cell
    // would go there.
    EXPECT_EQ(hcopy->openRow, hcopy->rows);
    hcopy->AddCell(new Probe(1, 1));
    EXPECT_EQ(LLayoutRowSizes(*hcopy), std::vector<int>{6});
    delete copy;
    copy = vbox.Duplicate();
    EXPECT_NE(dynamic_cast<LGUILayoutVBoxTemplate<LWindow>*>(copy), nullptr);
    delete copy;

    // Rebuilding lets go of the old row.
    hbox.StartTable(window);
    // The old rows are gone, so a pointer kept to one of them would dangle. The next AddCell opens
    // a new row, and the same holds after Clear.
    EXPECT_EQ(hbox.openRow, nullptr);
    hbox.AddCell(new Probe(3, 3));
    EXPECT_EQ(LLayoutRowSizes(hbox), std::vector<int>{1});
    hbox.Clear();
    EXPECT_FALSE(hbox.HasRows());
    hbox.AddCell(new Probe(3, 3));
    EXPECT_EQ(LLayoutRowSizes(hbox), std::vector<int>{1});
}

TEST_F(LGUILayoutBoxesTest, AnAutomaticBoxFillsWithGapsUpToTheFirstNullEntry)
{
    // A gap size of -1 marks the case in which no gap cells are expected at all.
    const struct {
        bool horizontal, vertical;
        int gapWidth, gapHeight;
    } cases[] = {{false, false, -1, -1}, {true, false, 10, 0}, {false, true, 0, 9}, {true, true, 10, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.horizontal * 2 + c.vertical);
        LGUILayoutAutoHVBoxTemplate<LWindow> box(&window, 0.6);
        EXPECT_TRUE(box.bStackEnabled);
        EXPECT_EQ(box.stackScale, 0.6);
        Cell* cells[3] = {new Probe(10, 10), new Probe(20, 10), new Probe(30, 10)};
        box.Fill(cells, 3, c.horizontal, c.vertical);
        // Three cells have two gaps between them, which makes five cells in the row.
        const int n = c.gapWidth < 0 ? 3 : 5;
        ASSERT_EQ(LLayoutRowSizes(box), std::vector<int>{n});
        // With gaps the second cell in the row is a gap, without them it is the second cell handed
        // in.
        Cell* second = box.rows->firstCell->next;
        if (c.gapWidth >= 0) {
            // 1.25 x 8 and 0.59 x 16 (9.44), rounded half up.
            EXPECT_EQ(second->attributes.minWidth, c.gapWidth);
            EXPECT_EQ(second->attributes.minHeight, c.gapHeight);
            EXPECT_EQ(second->attributes.weightX, 0);
            EXPECT_EQ(second->attributes.alignY, 0);
        } else {
            EXPECT_EQ(second, cells[1]);
        }
    }

    LGUILayoutAutoHVBoxTemplate<LWindow> box(&window, 0.6);
    auto* kept = new Probe(10, 10);
    auto* left = new Probe(10, 10);
    Cell* cells[3] = {kept, nullptr, left};
    // Filling stops at the null entry: the first cell goes into the box and the one behind the
    // null is not taken, so the test deletes that one itself.
    box.Fill(cells, 3, true, true);
    EXPECT_EQ(LLayoutRowSizes(box), std::vector<int>{1});
    // A null array and a count of zero both leave the box as it was.
    box.Fill(nullptr, 3, true, true);
    box.Fill(cells, 0, true, true);
    EXPECT_EQ(LLayoutRowSizes(box), std::vector<int>{1});
    delete left;

    // Without a window nothing is added.
    LGUILayoutAutoHVBoxTemplate<LWindow> lost(nullptr, 0.6);
    // The first cell already belongs to the other box; it does not get a second owner here only
    // because nothing is added.
    lost.Fill(cells, 1, false, false);
    EXPECT_FALSE(lost.HasRows());

    // A label beside a pull-down list.
    LGUILayoutAttributes label, list;
    label.minWidth = 40;
    list.minWidth = 60;
    LGUILayoutAutoHVBoxTemplate<LWindow> pdl(&window, 0.6);
    pdl.FillPDL(3, label, 4, list, true, false);
    EXPECT_EQ(LLayoutIds(pdl), (std::vector<int>{3, 4}));
    // Label, gap and list: the horizontal gap counts as a cell of its own.
    EXPECT_EQ(LLayoutRowSizes(pdl), std::vector<int>{3});
    EXPECT_NE(dynamic_cast<LGUILayoutControlPDL*>(pdl.ChildCellGetById(4)), nullptr);
    EXPECT_EQ(pdl.ChildCellGetById(3)->attributes.minWidth, 40);
    Cell* copy = pdl.Duplicate();
    auto* pdlCopy = dynamic_cast<LGUILayoutAutoHVBoxTemplate<LWindow>*>(copy);
    ASSERT_NE(pdlCopy, nullptr);
    EXPECT_EQ(pdlCopy->stackScale, 0.6);
    EXPECT_EQ(LLayoutIds(*pdlCopy), (std::vector<int>{3, 4}));
    delete copy;
}

TEST_F(LGUILayoutBoxesTest, AnAutomaticBoxStacksAtItsSwitchScaleAndStepsDownWhenTooNarrow)
{
    // 50 character widths start at 0.6: stacked at once.
    LGUILayoutAutoHVBoxTemplate<LWindow> box(&window, 0.6);
    auto* a = new Probe(150, 20, 0, 0);
    auto* b = new Probe(100, 30, 0, 0);
    // Aligned to the left, this cell stays at x = 0 when stacked, while the other one is centred.
    a->attributes.alignX = 0;
    Cell* cells[2] = {a, b};
    box.Fill(cells, 2, false, false);
    box.Layout(window, 0, 0, 50 * 8, 200);
    EXPECT_TRUE(box.bStacked);
    EXPECT_EQ(a->placed, (LLayoutRect{0, 0, 150, 20}));
    // Stacked, the second cell lies below the first at y = 20 and centred in the 400 pixels: (400
    // - 100) / 2 = 150.
    EXPECT_EQ(b->placed, (LLayoutRect{150, 20, 100, 30}));

    // 70 character widths start at 1.0: side by side when they fit.
    box.Layout(window, 0, 0, 70 * 8, 200);
    EXPECT_FALSE(box.bStacked);
    EXPECT_EQ(a->scales.back(), 1.0);
    // In one row the second cell starts where the first ends, again at x = 150, but now at y = 0.
    EXPECT_EQ(b->placed, (LLayoutRect{150, 0, 100, 30}));

    // Too wide side by side: the box steps down to its switch scale.
    a->attributes.minWidth = 500;
    box.Layout(window, 0, 0, 70 * 8, 200);
    EXPECT_TRUE(box.bStacked);
    // The last scale the cell was measured at is the switch scale, although the width alone would
    // start at 1.0.
    EXPECT_EQ(a->scales.back(), 0.6);
}

TEST_F(LGUILayoutBoxesTest, AnOverlapCellLaysEveryChildOverTheSameRectangle)
{
    LGUILayoutOverlapCellTemplate<LWindow> overlap;
    auto* a = new Probe(100, 20);
    auto* b = new Probe(60, 50);
    // Far larger than the others, so that it would show in every size if hidden cells were
    // measured.
    auto* hidden = new Probe(500, 500);
    hidden->bVisible = false;
    overlap.AddCell(a);
    overlap.AddCell(b);
    overlap.AddCell(hidden);
    overlap.Measure();
    // The width comes from one child and the height from the other: each is the largest among the
    // visible ones.
    EXPECT_EQ(overlap.attributes.minWidth, 100);
    EXPECT_EQ(overlap.attributes.minHeight, 50);
    // A child's own step does not change the scale the overlap cell reports, which stays at 2.0.
    b->step = 0.6;
    overlap.MeasureMinWidthResponsive(1.0);
    EXPECT_EQ(overlap.nextScale, 2.0);
    EXPECT_EQ(a->scales.back(), 1.0);
    EXPECT_TRUE(hidden->scales.empty());
    overlap.MeasureMinHeightForWidth(80);
    EXPECT_EQ(overlap.attributes.minHeight, 50);
    overlap.Layout(window, 5, 6, 200, 70);
    EXPECT_EQ(a->placed, (LLayoutRect{5, 6, 200, 70}));
    EXPECT_EQ(b->placed, (LLayoutRect{5, 6, 200, 70}));
    // Not only is the hidden child left out of the sizes, it is never laid out either.
    EXPECT_EQ(hidden->layouts, 0);
    overlap.SetVisible(window, true);
    EXPECT_TRUE(overlap.IsVisible(window));
    // Showing the cell is passed on to every child, also to the one left out of measuring and
    // layout.
    EXPECT_EQ(hidden->shown, std::vector<bool>{true});
    Cell* copy = overlap.Duplicate();
    auto* overlapCopy = dynamic_cast<LGUILayoutOverlapCellTemplate<LWindow>*>(copy);
    ASSERT_NE(overlapCopy, nullptr);
    EXPECT_EQ(overlapCopy->items.GetCount(), 3u);
    // The child's own flag is still false after SetVisible, and the copy takes it over.
    EXPECT_FALSE(overlapCopy->items[2]->bVisible);
    delete copy;
}
