/*
 * Checks the cells that change form with the responsive scale: swap cells, drawers, wrappers and
 * cells that show or hide their child within a band of scales. Measuring at a scale decides the
 * form and copies the active child's sizes and weights; Layout then acts on that decision, so
 * measuring has to come first. Each cell also reports in nextScale the next scale at which it
 * could get narrower, and a table uses this to step down until its content fits. Probes serve as
 * children and record the scales, rectangles and visibility calls that reach them.
 */
#include <gtest/gtest.h>

#include "library/views/LGUILayoutTable.h"
#include "tests/support/LGUILayoutTestCells.h"

namespace {

using Probe = LLayoutProbe<LWindow>;
using Cell = LGUILayoutCellTemplate<LWindow>;
using Swap = LGUILayoutResponsiveSwapCellTemplate<LWindow>;
using ShowHide = LGUILayoutAutoShowHideCellTemplate<LWindow>;

class LGUILayoutResponsiveTest : public LMacWindowFixture {
protected:
    LLayoutCharWindow window; // 8 by 16 pixels a character
};

} // namespace

TEST_F(LGUILayoutResponsiveTest, ASwapCellUsesItsNarrowFormOnceTheTableStepsToItsScale)
{
    LGUILayoutRootTableTemplate<LWindow> root(&window, 1);
    root.StartTable(window);
    auto* swap = new Swap(0.6);
    // The swap cell joins the table while still empty; its two forms are set before the first
    // layout.
    root.AddCell(swap);
    auto* wide = new Probe(500, 20, 100, 0);
    auto* narrow = new Probe(200, 40, 0, 0);
    EXPECT_EQ(swap->SetWideCell(wide), wide);
    EXPECT_EQ(swap->SetNarrowCell(narrow), narrow);
    // Becoming a form clears the flag, as the swap cell now does the measuring for it.
    EXPECT_FALSE(wide->bTopLevel);
    root.EndTable(window);

    // 80 character widths start at 1.0, where the wide form fits.
    root.Layout(window, 0, 0, 640, 100);
    EXPECT_FALSE(swap->bNarrow);
    EXPECT_TRUE(swap->bMeasured);
    EXPECT_EQ(wide->scales, std::vector<double>{1.0});
    // Weight 100 stretches the width from 500 to 640, while weight 0 keeps the height at 20.
    EXPECT_EQ(wide->placed, (LLayoutRect{0, 0, 640, 20}));
    EXPECT_EQ(narrow->layouts, 0);

    // Too wide: the table steps to the switch scale.
    wide->attributes.minWidth = 700;
    root.Layout(window, 0, 0, 640, 100);
    EXPECT_TRUE(swap->bNarrow);
    // The narrow form was not measured during the first layout, so 0.6 is the first scale it sees.
    EXPECT_EQ(narrow->scales, std::vector<double>{0.6});
    // The swap cell passes on the active form's attributes, so the table now sees 200 and no
    // weight.
    EXPECT_EQ(swap->attributes.minWidth, 200);
    EXPECT_EQ(swap->attributes.weightX, 0);
    EXPECT_EQ(narrow->placed, (LLayoutRect{0, 0, 200, 40})); // no weight: its minimum
}

TEST_F(LGUILayoutResponsiveTest, ASwapCellReportsTheWideStepsBeforeItsSwitchScale)
{
    Swap swap(0.6);
    auto* wide = new Probe(10, 10);
    auto* narrow = new Probe(5, 5);
    swap.SetWideCell(wide);
    swap.SetNarrowCell(narrow);
    // A step counts only if it is below the scale being measured, so 2.0 means none. In the third
    // case a direct step from 1.0 to 0.3 would jump over the switch at 0.6, so 0.6 is reported
    // first. A cell with nothing further to offer reports the scale it was measured at.
    const struct {
        double scale, wideStep, narrowStep, expected;
    } cases[] = {
        {1.5, 1.25, 2.0, 1.25}, // the wide form's own step
        {1.25, 2.0, 2.0, 0.6},  // none of its own: the switch scale
        {1.0, 0.3, 2.0, 0.6},   // a step below the switch scale is not taken
        {0.6, 2.0, 0.3, 0.3},   // narrow: its own step
        {0.6, 2.0, 2.0, 0.6},   // narrow without a step: none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        wide->step = c.wideStep;
        narrow->step = c.narrowStep;
        swap.MeasureMinWidthResponsive(c.scale);
        EXPECT_EQ(swap.nextScale, c.expected);
    }

    // A hidden active form measures to nothing.
    narrow->bVisible = false;
    // 0.3 is below the switch scale, so the hidden narrow form is the active one. The wide form
    // does not step in for it.
    swap.MeasureMinWidthResponsive(0.3);
    EXPECT_EQ(swap.attributes.minWidth, 0);
    EXPECT_EQ(swap.attributes.weightY, 0);
    swap.Layout(window, 0, 0, 100, 100);
    EXPECT_EQ(narrow->layouts, 0);
}

TEST_F(LGUILayoutResponsiveTest, ASwapCellWithOneFormDoesNothingAndKeepsItsFirstChildren)
{
    Swap swap(0.6);
    swap.bTopLevel = false;
    // The last argument is the probe's id, used by the lookups below.
    auto* wide = new Probe(100, 10, 100, 100, 1);
    EXPECT_EQ(swap.SetWideCell(wide), wide);
    // A second wide form is destroyed; the first stays.
    EXPECT_EQ(swap.SetWideCell(new Probe(1, 1)), wide);
    // With one form missing, measuring changes nothing. Layout, visibility and lookups then do not
    // reach the form that is there.
    swap.MeasureMinWidthResponsive(1.0);
    swap.MeasureMinHeightForWidth(100);
    EXPECT_EQ(swap.attributes.minWidth, 0);
    EXPECT_FALSE(swap.bMeasured);
    swap.Layout(window, 0, 0, 100, 100);
    swap.SetVisible(window, true);
    EXPECT_EQ(wide->layouts, 0);
    EXPECT_TRUE(wide->shown.empty());
    EXPECT_FALSE(swap.IsVisible(window));
    EXPECT_EQ(swap.ChildCellGetById(1), nullptr);

    auto* narrow = new Probe(50, 10, 100, 100, 2);
    swap.SetNarrowCell(narrow);
    swap.MeasureMinWidthResponsive(0.3);
    // A lookup by id goes through the active form alone, so the wide form's id 1 is not found
    // while narrow.
    EXPECT_EQ(swap.ChildCellGetById(2), narrow);
    EXPECT_EQ(swap.ChildCellGetById(1), nullptr);
    // Listing the ids covers both forms, the narrow one first. The unmeasured copy below gives the
    // same order, so it does not depend on the active form.
    EXPECT_EQ(LLayoutIds(swap), (std::vector<int>{2, 1}));
    Cell* copy = swap.Duplicate();
    auto* swapCopy = dynamic_cast<Swap*>(copy);
    ASSERT_NE(swapCopy, nullptr);
    // The copy takes the forms and the switch scale but not the measured state, so it must be
    // measured before it is laid out.
    EXPECT_FALSE(swapCopy->bNarrow);
    EXPECT_FALSE(swapCopy->bMeasured);
    EXPECT_EQ(swapCopy->switchScale, 0.6);
    EXPECT_EQ(LLayoutIds(*swapCopy), (std::vector<int>{2, 1}));
    delete copy;

    // Tables and boxes made for a slot.
    Swap boxes(0.6);
    EXPECT_NE(boxes.AddWideTable(&window), nullptr);
    EXPECT_NE(dynamic_cast<LGUILayoutHBoxTemplate<LWindow>*>(boxes.AddNarrowHBox(window)), nullptr);
    // A filled slot keeps its cell: asking for a box returns the table already there, and the cast
    // below confirms that it is no box.
    EXPECT_EQ(boxes.AddWideHBox(window), boxes.wideCell); // the table already there
    EXPECT_EQ(dynamic_cast<LGUILayoutHBoxTemplate<LWindow>*>(boxes.wideCell), nullptr);
}

TEST_F(LGUILayoutResponsiveTest, AClosedDrawerCollapsesAndHidesItsControlsOnEveryLayout)
{
    LGUILayoutDrawerTemplate<LWindow> drawer(window);
    drawer.bTopLevel = false;
    // An unusual number, to show that a collapsed drawer takes its weight from this field and not
    // from its content.
    drawer.collapsedWeightX = 7;
    auto* a = new Probe(100, 20);
    auto* b = new Probe(50, 30);
    drawer.AddCell(a);
    drawer.AddCell(b);
    drawer.EndTable(window);

    // A closed drawer with its first collapse scale is collapsed at both ends of the range. It
    // reports the measured scale as nextScale, which offers no step.
    for (double scale : {2.0, 0.3}) {
        drawer.MeasureMinWidthResponsive(scale);
        drawer.MeasureMinHeightForWidth(300);
        EXPECT_TRUE(drawer.bCollapsed);
        EXPECT_EQ(drawer.attributes.minWidth, 0);
        EXPECT_EQ(drawer.attributes.minHeight, 0);
        EXPECT_EQ(drawer.attributes.weightX, 7);
        EXPECT_EQ(drawer.nextScale, scale);
        drawer.Layout(window, 0, 0, 300, 100);
    }
    // While collapsed, the content is neither measured nor placed. It is told to hide once in each
    // Layout, hence two entries after two passes.
    EXPECT_TRUE(a->scales.empty());
    EXPECT_EQ(a->layouts, 0);
    EXPECT_EQ(a->shown, (std::vector<bool>{false, false}));
    drawer.SetVisible(window, true); // stays hidden
    // The request to show is not passed on, so no third entry appears.
    EXPECT_EQ(a->shown.size(), 2u);

    drawer.bOpen = true;
    drawer.MeasureMinWidthResponsive(1.0);
    drawer.MeasureMinHeightForWidth(300);
    // Widths in a row add up, 100 + 50, and the height is that of the taller cell.
    EXPECT_EQ(drawer.attributes.minWidth, 150);
    EXPECT_EQ(drawer.attributes.minHeight, 30);
    drawer.Layout(window, 0, 0, 300, 30);
    EXPECT_EQ(a->shown.back(), true);
    // The spare 300 - 150 = 150 pixels are shared equally, 75 each, giving 175 and 125.
    EXPECT_EQ(a->placed, (LLayoutRect{0, 0, 175, 30}));
    EXPECT_EQ(b->placed, (LLayoutRect{175, 0, 125, 30}));

    // Above a lower collapse scale, where its content steps further down,
    // the drawer reports the collapse scale first.
    drawer.bOpen = false;
    drawer.collapseScale = 1.0;
    a->step = 0.6;
    // 1.5 is above the collapse scale, so even the closed drawer shows its content. The content's
    // own step to 0.6 would pass over 1.0, where the drawer collapses, so 1.0 is reported.
    drawer.MeasureMinWidthResponsive(1.5);
    EXPECT_FALSE(drawer.bCollapsed);
    EXPECT_EQ(drawer.nextScale, 1.0);
    EXPECT_EQ(drawer.attributes.minWidth, 150);

    Cell* copy = drawer.Duplicate();
    auto* drawerCopy = dynamic_cast<LGUILayoutDrawerTemplate<LWindow>*>(copy);
    ASSERT_NE(drawerCopy, nullptr);
    EXPECT_EQ(drawerCopy->collapseScale, 1.0);
    EXPECT_EQ(drawerCopy->collapsedWeightX, 7);
    EXPECT_EQ(LLayoutRowSizes(*drawerCopy), std::vector<int>{2});
    delete copy;
}

TEST_F(LGUILayoutResponsiveTest, AWrapperPlacesItsChildByTheChildsWeightsAndAlignment)
{
    // Without weight the child keeps its width of 60 and the alignment shares out the rest: 100 -
    // 60 = 40 to its left for 2, 20 for 1 and none for 0. With weight it fills the wrapper and the
    // alignment does not matter. At a width of 55 the offset is -5 / 2 = -2.5, which becomes -3;
    // plain integer division would give -2.
    const struct {
        int weightX, alignX, width;
        LLayoutRect expected;
    } cases[] = {
        {0, 2, 100, {40, 0, 60, 30}},   {0, 1, 100, {20, 0, 60, 30}}, {0, 0, 100, {0, 0, 60, 30}},
        {100, 2, 100, {0, 0, 100, 30}}, {0, 1, 55, {-3, 0, 60, 30}}, // sticks out, rounded down
        {0, 2, 60, {0, 0, 60, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width * 10 + c.alignX);
        LGUILayoutWrapperCellTemplate<LWindow> wrapper;
        auto* child = new Probe(60, 30, c.weightX, 0);
        child->attributes.alignX = c.alignX;
        child->step = 0.6;
        wrapper.SetChild(child);
        wrapper.MeasureMinWidthResponsive(1.0);
        EXPECT_EQ(wrapper.attributes.minWidth, 60);
        EXPECT_EQ(wrapper.nextScale, 0.6);
        wrapper.Layout(window, 0, 0, c.width, 30);
        EXPECT_EQ(child->placed, c.expected);
    }

    LGUILayoutWrapperCellTemplate<LWindow> wrapper;
    // Without a child, Layout does nothing and the wrapper counts as not visible.
    wrapper.Layout(window, 0, 0, 10, 10);
    EXPECT_FALSE(wrapper.IsVisible(window));
    LGUILayoutAttributes a;
    a.minWidth = 44;
    Cell* control = wrapper.AddControl(9, a);
    EXPECT_EQ(control->IdGet(), 9);
    // The first child stays. Later calls return it in place of what they were given, so callers
    // must use the returned cell.
    EXPECT_EQ(wrapper.AddControl(10, a), control);
    EXPECT_EQ(wrapper.SetChild(new Probe(1, 1)), control);
    EXPECT_EQ(wrapper.ChildCellGetById(9), control);
    // The wrapper has no id of its own; a lookup through it still finds the child.
    EXPECT_EQ(wrapper.IdGet(), -1);
    control->bVisible = false;
    wrapper.MeasureMinWidthResponsive(1.0);
    EXPECT_EQ(wrapper.attributes.minWidth, 0);
    // With this flag Measure leaves the wrapper's minimum width alone: it stays 12 although the
    // visible child needs 44.
    wrapper.bKeepMinWidth = true;
    wrapper.attributes.minWidth = 12;
    control->bVisible = true;
    wrapper.Measure();
    EXPECT_EQ(wrapper.attributes.minWidth, 12);
    Cell* copy = wrapper.Duplicate();
    auto* wrapperCopy = dynamic_cast<LGUILayoutWrapperCellTemplate<LWindow>*>(copy);
    ASSERT_NE(wrapperCopy, nullptr);
    EXPECT_TRUE(wrapperCopy->bKeepMinWidth);
    // The child is copied along with the wrapper, so the copy finds its own control 9 with the
    // same attributes.
    EXPECT_EQ(wrapperCopy->ChildCellGetById(9)->attributes.minWidth, 44);
    delete copy;
}

TEST_F(LGUILayoutResponsiveTest, AnAutomaticShowHideCellShowsItsChildWithinItsBand)
{
    // The band takes in its upper scale but not its lower one: from 2.0 down to 1.0, scale 1.25
    // shows the child and 1.0 itself hides it. Below the band the cell reports the measured scale,
    // as no smaller one would bring the child back.
    const struct {
        double scale;
        bool shown;
        double next;
    } cases[] = {{2.0, true, 2.0}, {1.5, true, 2.0}, {1.25, true, 2.0},
                 {1.0, false, 1.0}, {0.6, false, 0.6}, {0.3, false, 0.3}};
    ShowHide cell(2.0, 1.0, true);
    cell.hiddenWeightX = 5;
    auto* child = new Probe(40, 20, 30, 0);
    cell.SetChild(child);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        cell.MeasureMinWidthResponsive(c.scale);
        cell.MeasureMinHeightForWidth(100);
        EXPECT_EQ(cell.bShown, c.shown);
        EXPECT_EQ(cell.nextScale, c.next);
        EXPECT_EQ(cell.attributes.minWidth, c.shown ? 40 : 0);
        EXPECT_EQ(cell.attributes.minHeight, c.shown ? 20 : 0);
        EXPECT_EQ(cell.attributes.weightX, c.shown ? 30 : 5);
        // The probe's count runs on across the cases, so the number before the call is kept for
        // comparison.
        const int layouts = child->layouts;
        cell.Layout(window, 0, 0, 100, 20);
        // The cell shows and hides its child itself.
        EXPECT_EQ(child->shown.back(), c.shown);
        EXPECT_EQ(child->layouts, layouts + (c.shown ? 1 : 0));
    }
    // Hidden, it keeps the child hidden.
    const size_t told = child->shown.size();
    cell.SetVisible(window, true);
    EXPECT_EQ(child->shown.size(), told);

    // A band at the bottom: hidden above it, with its top as the next step.
    ShowHide bottom(0.3, 0.0, false);
    // With a lower end of 0.0 the band takes in 0.3, the smallest starting scale.
    auto* small = new Probe(10, 10);
    bottom.SetChild(small);
    bottom.MeasureMinWidthResponsive(0.6);
    EXPECT_FALSE(bottom.bShown);
    // Reporting the top of the band lets a table step down to where the child appears.
    EXPECT_EQ(bottom.nextScale, 0.3);
    bottom.Layout(window, 0, 0, 10, 10);
    EXPECT_TRUE(small->shown.empty()); // not managed
    bottom.MeasureMinWidthResponsive(0.3);
    EXPECT_TRUE(bottom.bShown);

    // An empty band keeps what it had: a new cell stays hidden.
    ShowHide empty(1.0, 1.0, true);
    empty.SetChild(new Probe(10, 10));
    empty.attributes.minWidth = 3;
    // No scale can be above 1.0 and at most 1.0. Measuring then leaves the cell untouched, and the
    // 3 set by hand remains.
    empty.MeasureMinWidthResponsive(1.0);
    EXPECT_FALSE(empty.bShown);
    EXPECT_EQ(empty.attributes.minWidth, 3);

    Cell* copy = cell.Duplicate();
    auto* cellCopy = dynamic_cast<ShowHide*>(copy);
    ASSERT_NE(cellCopy, nullptr);
    EXPECT_EQ(cellCopy->upperScale, 2.0);
    EXPECT_EQ(cellCopy->lowerScale, 1.0);
    EXPECT_TRUE(cellCopy->bManageChild);
    // A new cell has a hidden weight of 0, so the 5 can only have come from the original.
    EXPECT_EQ(cellCopy->hiddenWeightX, 5);
    EXPECT_NE(cellCopy->child, nullptr);
    delete copy;
}
