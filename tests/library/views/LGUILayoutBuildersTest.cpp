/*
 * Checks the calls that build ready-made table pieces, from the standard OK, Cancel and Help row
 * to margin frames and row and cell helpers, by examining the cells they leave behind. Entries and
 * At walk a table's linked rows, and ButtonSwap uses At to reach the swap cell inside a button
 * row. Tests on bare tables put in probes that record where they are placed, in a window with
 * characters of 8 by 16 pixels. The two dialog tests go further: bringing the dialog up runs
 * InitDialog, which builds the table, and the layout then moves real controls or child views. A
 * table is filled and ended first, then measured, then placed.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "library/views/LGUILayoutTable.h"
#include "library/views/LViewDialog.h"
#include "library/views/LViewLayoutTable.h"
#include "mac/dialogs/LDialog.h"
#include "mac/dialogs/LEmbeddedWindow.h"
#include "tests/support/LGUILayoutTestCells.h"
#include "tests/support/LViewTreeFixture.h"

// The tests look cells and controls up by the dialog command ids, so the layout's own ids must be
// the same numbers; a mismatch stops the build.
static_assert(kLGUILayoutOkId == kCmOk && kLGUILayoutCancelId == kCmCancel && kLGUILayoutHelpId == kCmHelp);

namespace {

using Probe = LLayoutProbe<LWindow>;
using Cell = LGUILayoutCellTemplate<LWindow>;
using Table = LGUILayoutTableTemplate<LWindow>;
using Swap = LGUILayoutResponsiveSwapCellTemplate<LWindow>;

// id (-1 for a spacer), minimum width, horizontal weight, horizontal
// alignment of every cell of a box's row.
using Entry = std::tuple<int, int, int, int>;

// Reads the first row alone. A null box or a table without rows gives an empty list, so a missing
// box shows up as a failed comparison and not as a crash.
std::vector<Entry> Entries(const Table* box)
{
    std::vector<Entry> entries;
    if (box && box->rows)
        for (const Cell* cell = box->rows->firstCell; cell; cell = cell->next)
            entries.emplace_back(cell->IdGet(), cell->attributes.minWidth, cell->attributes.weightX,
                                 cell->attributes.alignX);
    return entries;
}

// The cell at a row and a position of a table.
Cell* At(const Table& table, int row, int index)
{
    // Both walks stop at the end of their list, so a row or position past the end gives null.
    auto* r = table.rows;
    for (int i = 0; r && i < row; ++i)
        r = r->next;
    Cell* cell = r ? r->firstCell : nullptr;
    for (int i = 0; cell && i < index; ++i)
        cell = cell->next;
    return cell;
}

class LGUILayoutBuildersTest : public LMacWindowFixture {
protected:
    // The swap cell of the button row that the last row of the table holds.
    Swap* ButtonSwap(Table& table)
    {
        // The button row is appended after the other rows, so it is found by walking to the end.
        // An empty table leaves this null, and so the result.
        auto* last = table.rows;
        while (last && last->next)
            last = last->next;
        // The last row's first cell is a margin frame, whose middle is row 1, position 1. The
        // table found there starts with the swap cell. A cast that does not match gives null,
        // which the callers assert against.
        auto* outer = last ? dynamic_cast<Table*>(last->firstCell) : nullptr;
        auto* inner = outer ? dynamic_cast<Table*>(At(*outer, 1, 1)) : nullptr;
        return inner ? dynamic_cast<Swap*>(At(*inner, 0, 0)) : nullptr;
    }

    LLayoutCharWindow window; // 8 by 16 pixels a character
};

constexpr int kHelp = kCmHelp, kCancel = kCmCancel, kOk = kCmOk;
// 1.23 x 16 = 19.68, a margin of 16, a gap of 10, a default width of 96;
// the wide row holds 480 - 2 x 16 = 448 pixels.
constexpr int kH = 20, kGap = 10, kRow = 448;

} // namespace

TEST_F(LGUILayoutBuildersTest, TheStandardButtonRowHasAWideAndANarrowForm)
{
    // A width of -1 asks for the default of 96, while 0 is taken as given, as for OK in the last
    // case. The wide spacer's minimum is what the buttons leave of 448: 448 - 96 - 10 - 96 = 246
    // for OK and Cancel, and 448 - 20 - 96 - 10 - 80 - 10 = 232 for the full row. The narrow
    // spacer needs just one gap of 10. Either way its weight of 100 takes up the spare width. A
    // special id of 0 adds no such button.
    const struct {
        const char* name;
        bool ok, cancel, help;
        int special, okWidth, cancelWidth, specialWidth;
        std::vector<Entry> wide, narrow;
    } cases[] = {
        {"nothing", false, false, false, 0, -1, -1, -1, {{-1, kRow, 100, 0}}, {{-1, kGap, 100, 0}}},
        {"ok and cancel",
         true,
         true,
         false,
         0,
         -1,
         -1,
         -1,
         {{-1, kRow - 96 - kGap - 96, 100, 0}, {kCancel, 96, 0, 1}, {-1, kGap, 0, 0}, {kOk, 96, 0, 1}},
         {{-1, kGap, 100, 0}, {kCancel, 96, 0, 1}, {-1, kGap, 0, 0}, {kOk, 96, 0, 1}}},
        {"special alone", false, false, false, 77, -1, -1, 120, {{-1, kRow - 120, 100, 0}, {77, 120, 0, 1}},
         {{-1, kGap, 100, 0}, {77, 120, 0, 1}}},
        {"everything",
         true,
         true,
         true,
         77,
         0,
         80,
         -1,
         {{kHelp, kH, 0, 1},
          {-1, kRow - kH - 96 - kGap - 80 - kGap, 100, 0},
          {77, 96, 0, 1},
          {-1, kGap, 0, 0},
          {kCancel, 80, 0, 1},
          {-1, kGap, 0, 0},
          {kOk, 0, 0, 1}},
         {{kHelp, kH, 0, 0},
          {-1, kGap, 100, 0},
          {77, 96, 0, 1},
          {-1, kGap, 0, 0},
          {kCancel, 80, 0, 1},
          {-1, kGap, 0, 0},
          {kOk, 0, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Table table(&window);
        table.AddOkCancelHelpSpecial(c.ok, c.cancel, c.help, c.special, c.okWidth, c.cancelWidth, c.specialWidth);
        // Whatever buttons are asked for, the call appends one row with a single cell, the frame
        // around the swap cell.
        ASSERT_EQ(LLayoutRowSizes(table), std::vector<int>{1});
        Swap* swap = ButtonSwap(table);
        ASSERT_NE(swap, nullptr);
        EXPECT_EQ(swap->switchScale, 0.3);
        auto* wide = dynamic_cast<LGUILayoutHBoxTemplate<LWindow>*>(swap->wideCell);
        auto* narrow = dynamic_cast<LGUILayoutHBoxTemplate<LWindow>*>(swap->narrowCell);
        ASSERT_NE(wide, nullptr);
        ASSERT_NE(narrow, nullptr);
        EXPECT_EQ(Entries(wide), c.wide);
        EXPECT_EQ(Entries(narrow), c.narrow);
        // Spacers are skipped. The controls have the row height of 20 and no vertical weight, so
        // spare height does not stretch them.
        for (const Cell* cell = wide->rows->firstCell; cell; cell = cell->next)
            if (cell->IdGet() != -1) {
                EXPECT_EQ(cell->attributes.minHeight, kH);
                EXPECT_EQ(cell->attributes.weightY, 0);
                EXPECT_EQ(cell->attributes.alignY, 1);
            }
    }
}

TEST_F(LGUILayoutBuildersTest, TheButtonRowSpansTheTableAboveAndNeedsAWindow)
{
    // The row's sizes come from the window's characters. With no window the call adds nothing,
    // neither a finished row nor an open one.
    Table lost;
    lost.AddOkCancelHelpSpecial(true, true, true, 0, -1, -1, -1);
    EXPECT_FALSE(lost.HasRows());
    EXPECT_EQ(lost.openRow, nullptr);

    // The span is the largest cell count among the earlier rows, 3 for rows of 2, 3 and 1, and it
    // is 1 for an empty table.
    const struct {
        std::vector<int> rows;
        int span;
    } cases[] = {{{}, 1}, {{1, 1}, 1}, {{2, 3, 1}, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        Table table(&window);
        for (int n : c.rows) {
            table.StartRow();
            for (int i = 0; i < n; ++i)
                table.AddCell(new Probe(10, 10));
            table.EndRow();
        }
        table.AddOkCancelHelpSpecial(true, false, false, 0, -1, -1, -1);
        ASSERT_EQ(LLayoutRowSizes(table).size(), c.rows.size() + 1);
        // Rows count from 0, so the number of earlier rows is the index of the button row.
        EXPECT_EQ(At(table, int(c.rows.size()), 0)->attributes.colSpan, c.span);
    }
}

TEST_F(LGUILayoutBuildersTest, TheButtonRowIsSixtyCharacterWidthsWideAndNarrowsAtTheSmallestScale)
{
    // The root table measures itself inside Layout: it picks a starting scale from the width in
    // characters and steps down when the content does not fit. That is why no measuring call
    // appears here.
    LGUILayoutRootTableTemplate<LWindow> root(&window, 1);
    root.StartTable(window);
    Probe* content = static_cast<Probe*>(root.AddCell(new Probe(100, 50)));
    root.AddOkCancelHelpSpecial(true, true, true, 0, -1, -1, -1);
    root.EndTable(window);
    Swap* swap = ButtonSwap(root);
    ASSERT_NE(swap, nullptr);

    // 100 character widths: the wide form, Help at the left margin, OK
    // at the right one.
    root.Layout(window, 0, 0, 800, 400);
    // 800 / 8 = 100 characters start at scale 1.0, above the switch scale of 0.3.
    EXPECT_FALSE(swap->bNarrow);
    EXPECT_EQ(content->placed.w, 800);
    auto* wide = static_cast<Table*>(swap->wideCell);
    Cell* help = wide->ChildCellGetById(kHelp);
    Cell* ok = wide->ChildCellGetById(kOk);
    ASSERT_NE(help, nullptr);
    ASSERT_NE(ok, nullptr);
    // 60 x 8 = 480, made up of the 448 of the wide form and a margin of 16 on either side. The
    // probe's 100 is smaller and does not count.
    EXPECT_EQ(root.attributes.minWidth, 480);
    // 0.94 x 16 = 15.04 rounds to the 15 above and below the buttons, so the sum is 100.
    EXPECT_EQ(root.attributes.minHeight, 50 + 15 + kH + 15);

    // 25 character widths start at the smallest scale: the narrow form.
    root.Layout(window, 0, 0, 200, 400);
    EXPECT_TRUE(swap->bNarrow);
    // The sum is 264, more than the 200 pixels given. The smallest scale is already in use, so the
    // minimum simply stays larger than the window.
    EXPECT_EQ(root.attributes.minWidth, 16 + kH + kGap + 96 + kGap + 96 + 16);
}

TEST_F(LGUILayoutBuildersTest, MarginsFrameAnInnerTableThatTakesAllSpareSize)
{
    Table table(&window);
    table.AddRowControlElastic(1, 10, 10, 100, 100);
    // The margins go left, top, right, bottom. The returned table is the middle of the frame, and
    // the caller has to fill it and end it.
    Table* inner = table.ApplyMargins(window, 16, 8, 24, 4);
    ASSERT_NE(inner, nullptr);
    // The earlier row is gone: a three-by-three frame.
    EXPECT_EQ(LLayoutRowSizes(table), (std::vector<int>{1, 3, 1}));
    EXPECT_EQ(At(table, 1, 1), inner);
    EXPECT_EQ(inner->window, &window);
    auto* content = new Probe(100, 50);
    inner->AddCell(content);
    inner->EndTable(window);

    // With this cleared the table counts as nested, and the test plays the parent's part: minimum
    // width at a scale, then minimum height for a width, then placement.
    table.bTopLevel = false;
    table.MeasureMinWidthResponsive(2.0);
    table.MeasureMinHeightForWidth(400);
    EXPECT_EQ(table.attributes.minWidth, 16 + 100 + 24);
    EXPECT_EQ(table.attributes.minHeight, 8 + 50 + 4);
    table.Layout(window, 0, 0, 400, 300);
    // The margins keep their size and the inner table gets the rest, 360 by 288.
    EXPECT_EQ(content->placed, (LLayoutRect{16, 8, 400 - 40, 300 - 12}));

    // The drawn dialogs' table appends its frame after the rows it has.
    LTestViewRoot root;
    LViewLayoutTable<LViewContainer> drawn(&root);
    drawn.StartTable(root);
    drawn.AddCell(new LLayoutProbe<LViewContainer>(10, 10));
    drawn.EndRow();
    LViewLayoutSubTable<LViewContainer>* sub = drawn.ApplyMargins(16, 8, 24, 4);
    ASSERT_NE(sub, nullptr);
    // The frame's rows are closed, so a cell added now begins a new row.
    EXPECT_EQ(drawn.openRow, nullptr);
    // The first 1 is the row from before. The frame follows: the top margin, then left margin,
    // content and right margin, then the bottom margin.
    EXPECT_EQ(LLayoutRowSizes(drawn), (std::vector<int>{1, 1, 3, 1}));
    EXPECT_NE(dynamic_cast<LViewLayoutHorizontal<LViewContainer>*>(drawn.rows->next->next), nullptr);
    EXPECT_EQ(drawn.rows->next->next->firstCell->next, sub);
    auto* drawnContent = new LLayoutProbe<LViewContainer>(100, 50);
    sub->AddCell(drawnContent);
    sub->EndTable(root);
    drawn.bTopLevel = false;
    drawn.MeasureMinWidthResponsive(2.0);
    drawn.MeasureMinHeightForWidth(400);
    drawn.Layout(root, 0, 0, 400, 300);
    // Only the horizontal placement is compared, because the row above the frame also takes part
    // of the height.
    EXPECT_EQ(drawnContent->placed.x, 16);
    EXPECT_EQ(drawnContent->placed.w, 400 - 40);
    // The new table goes into a row that stays open, and the row sizes leave that row out until it
    // is ended.
    LViewLayoutSubTable<LViewContainer>* added = drawn.AddSubTable();
    EXPECT_EQ(LLayoutRowSizes(drawn), (std::vector<int>{1, 1, 3, 1}));
    EXPECT_EQ(drawn.openRow->firstCell, added);
    root.ViewDestroy();
}

TEST_F(LGUILayoutBuildersTest, RowBuildersMakeOneRowPerCallExceptOnAHorizontalBox)
{
    Table table(&window);
    // Both boxes join the same open row, which makes one row of two cells once EndRow closes it.
    LGUILayoutVBoxTemplate<LWindow>* vbox = table.AddVBox(window);
    LGUILayoutHBoxTemplate<LWindow>* hbox = table.AddHBox(window);
    table.EndRow();
    EXPECT_EQ(LLayoutRowSizes(table), std::vector<int>{2});
    // The same call goes to all three: the horizontal box lengthens its single row, while the
    // vertical box and the table gain a row each time.
    for (int i = 0; i < 3; ++i) {
        vbox->AddRowControlElastic(i, 10, 10, 0, 100);
        hbox->AddRowControlElastic(i, 10, 10, 0, 100);
        table.AddRowControlElastic(i, 10, 10, 0, 100);
    }
    EXPECT_EQ(LLayoutRowSizes(*vbox), std::vector<int>(3, 1));
    EXPECT_EQ(LLayoutRowSizes(*hbox), std::vector<int>{3});
    EXPECT_EQ(LLayoutRowSizes(table), (std::vector<int>{2, 1, 1, 1}));
    // Row 0 holds the two boxes, so the first elastic control is in row 1. Its id of 0 is an
    // ordinary id; a cell without a control answers -1.
    Cell* elastic = At(table, 1, 0);
    EXPECT_EQ(elastic->IdGet(), 0);
    EXPECT_EQ(elastic->attributes.weightX, 0);
    EXPECT_EQ(elastic->attributes.weightY, 100);
    EXPECT_EQ(elastic->attributes.alignX, 1);
    EXPECT_FALSE(elastic->bTopLevel);

    LGUILayoutAttributes a;
    a.minWidth = 33;
    a.alignX = 2;
    // This builder takes whole attributes, so an alignment other than the default of 1 reaches the
    // cell.
    EXPECT_EQ(table.AddRowControl(5, a)->attributes.alignX, 2);
    EXPECT_EQ(table.AddRowWrappingBox(4, 6)->horizontalGap, 4);
    LGUILayoutAttributes label, list;
    auto* pdl = table.AddRowAutoHVBoxPDL(window, 0.6, 8, label, 9, list, true, false);
    ASSERT_NE(pdl, nullptr);
    EXPECT_EQ(pdl->stackScale, 0.6);
    EXPECT_EQ(LLayoutIds(*pdl), (std::vector<int>{8, 9}));
    class Panel : public LEmbeddedWindow {
    public:
        Panel() : LEmbeddedWindow(false, false, false) {}
        void InitDialog() override {}
    } panel;
    Cell* embedded = table.AddRowEmbeddedWindowElastic(&panel, 30, 40, 0, 0);
    // The cast holds only if the builder made its cell for the type Panel itself and not for the
    // base class.
    auto* embeddedCell = dynamic_cast<LGUILayoutEmbeddedWindowTemplate<LWindow, Panel>*>(embedded);
    ASSERT_NE(embeddedCell, nullptr);
    EXPECT_EQ(embeddedCell->window, &panel);
    EXPECT_EQ(embedded->attributes.minHeight, 40);
    // After the row of two boxes come three elastic controls, then one row each for the control,
    // the wrapping box, the label and list pair and the embedded window.
    EXPECT_EQ(LLayoutRowSizes(table), (std::vector<int>{2, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(LGUILayoutBuildersTest, CellBuildersAddResponsiveCellsToTheCurrentRow)
{
    Table table(&window);
    LGUILayoutAttributes wide, narrow;
    wide.minWidth = 200;
    narrow.minWidth = 100;
    narrow.alignX = 0;
    Swap* swap = table.AddSwappedControl(3, 0.6, wide, narrow);
    ASSERT_NE(swap, nullptr);
    ASSERT_NE(swap->wideCell, nullptr);
    ASSERT_NE(swap->narrowCell, nullptr);
    // Both forms carry the same id, so switching changes the attributes used and not the control
    // that is placed.
    EXPECT_EQ(swap->wideCell->IdGet(), 3);
    EXPECT_EQ(swap->narrowCell->IdGet(), 3);
    // The switch scale itself belongs to the narrow form: 1.0 gives 200, while 0.6 and 0.3 give
    // 100.
    for (double scale : {1.0, 0.6, 0.3}) {
        swap->MeasureMinWidthResponsive(scale);
        EXPECT_EQ(swap->attributes.minWidth, scale > 0.6 ? 200 : 100);
    }

    auto* cell = table.AddAutoShowHideCell(2.0, 1.0, true);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->child, nullptr);
    EXPECT_FALSE(cell->bShown);
    EXPECT_EQ(cell->hiddenWeightX, 0);
    EXPECT_TRUE(cell->bManageChild);
    // The call returns the spacer and not the cell that shows and hides it. That holder is the
    // third cell of the row and is fetched from the table below.
    Cell* spacer = table.AddAutoShowHideSpacer(12, 14, 50, 0, 1.0, 0.3, false);
    ASSERT_NE(spacer, nullptr);
    EXPECT_EQ(spacer->attributes.minWidth, 12);
    EXPECT_EQ(spacer->attributes.minHeight, 14);
    EXPECT_EQ(spacer->attributes.weightX, 50);
    EXPECT_EQ(spacer->attributes.alignX, 0);
    EXPECT_EQ(table.AddAutoHVBox(window, 0.6)->stackScale, 0.6);
    Cell* gap = table.AddHSpaceVElastic(9, 100);
    EXPECT_EQ(gap->attributes.minWidth, 9);
    EXPECT_EQ(gap->attributes.minHeight, 0);
    EXPECT_EQ(gap->attributes.weightX, 0);
    EXPECT_EQ(gap->attributes.weightY, 100);
    table.EndRow();
    EXPECT_EQ(LLayoutRowSizes(table), std::vector<int>{5});
    auto* holder = dynamic_cast<LGUILayoutAutoShowHideCellTemplate<LWindow>*>(At(table, 0, 2));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->child, spacer);
    EXPECT_EQ(holder->lowerScale, 0.3);
}

namespace {

// A dialog that builds its layout with the builders, the standard row
// last.
class BuiltDialog : public LDialog {
public:
    void InitDialog() override
    {
        // These are the native buttons that the cells of the button row refer to by id.
        AddOkCancelHelp();
        AddViewSurface(1, LPaintControlFlags{});
        LGUILayoutRootTableTemplate<LWindow>& root = GetRootTable();
        // The margins come before the button row because ApplyMargins on a native table discards
        // the rows already there. The bottom margin is 0, as the button row brings its own space
        // above the buttons.
        Table* inner = root.ApplyMargins(*this, RoundCharWidth(2), RoundCharHeight(1), RoundCharWidth(2), 0);
        inner->AddRowControlElastic(1, 200, 100, 100, 100);
        inner->EndTable(*this);
        root.AddOkCancelHelpSpecial(true, true, true, 0, -1, -1, -1);
    }
};

} // namespace

TEST_F(LGUILayoutBuildersTest, ANativeDialogPlacesItsStandardButtonsThroughItsRootTable)
{
    BuiltDialog dialog;
    dialog.CreateCocoaWindow(800, 400, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
    dialog.InitCommon(kLCocoaDialogCenterScreen, true);
    Drain();
    ASSERT_TRUE(dialog.GetRootTable().HasRows());
    // The character size is the dialog's own, so the expected places are worked out from it, each
    // length rounded by itself.
    const float cw = dialog.GetCharWidthPixels(), ch = dialog.GetCharHeightPixels();
    const int margin = LGUILayoutRoundHalfUp(2 * cw), h = LGUILayoutRoundHalfUp(1.23f * ch);
    const int bottom = LGUILayoutRoundHalfUp(0.94f * ch), width = LGUILayoutRoundHalfUp(12 * cw);
    dialog.LayoutControls(0, 0, 800, 400);
    const double s = dialog.GetBackingScaleFactor();
    // Turns the frame from points into the pixels the layout uses. Adding 0.5 before the cast
    // rounds to the nearest pixel.
    auto frame = [&](int id) {
        const PRect f = dialog.GetControlHandle(id)->GetFrame();
        return LLayoutRect{int(f.origin.x * s + 0.5), int(f.origin.y * s + 0.5), int(f.size.width * s + 0.5),
                           int(f.size.height * s + 0.5)};
    };
    // Push buttons widen their frames by their bezel, 12 by 3 at scale 1.
    auto button = [&](int id) {
        const LLayoutRect f = frame(id);
        return LLayoutRect{f.x + 6, f.y + 1, f.w - 12, f.h - 3};
    };
    // The bezel sizes taken off above hold at scale 1, so the test stops here at another scale.
    ASSERT_EQ(s, 1.0);
    // With characters of 8 by 16, for example, the margin is 16, the width 96, the height 20 and
    // the bottom space 15, which puts OK at x = 688 and y = 365.
    EXPECT_EQ(button(kCmOk), (LLayoutRect{800 - margin - width, 400 - bottom - h, width, h}));
    EXPECT_EQ(button(kCmHelp), (LLayoutRect{margin, 400 - bottom - h, h, h}));
    EXPECT_EQ(button(kCmCancel).x, 800 - margin - width - LGUILayoutRoundHalfUp(1.25f * cw) - width);
    // The content takes the height the button row leaves.
    EXPECT_EQ(frame(1).h, 400 - LGUILayoutRoundHalfUp(ch) - (bottom + h + bottom));
    dialog.DestroyCommon();
}

namespace {

// A drawn dialog whose content sits in a margin frame.
class FramedDialog : public LViewDialog {
public:
    void InitDialog() override
    {
        // The view starts with an empty box and gets its real one from the layout.
        AddNewChildView<LTestLeafView>(7, LTestBox(0, 0, 0, 0));
        layout.StartTable(*this);
        LViewLayoutSubTable<LViewDialog>* sub = layout.ApplyMargins(16, 8, 24, 4);
        LGUILayoutAttributes a;
        a.minWidth = 40;
        a.minHeight = 10;
        sub->AddCell(new LGUILayoutControlTemplate<LViewDialog>(7, a));
        sub->EndTable(*this);
    }
    // The layout works in whole pixels, so a fractional size is cut down.
    void LayoutControls() override { layout.Layout(*this, 0, 0, int(box.GetWidth()), int(box.GetHeight())); }
    void CmHelp() override {}
    LViewLayoutTable<LViewDialog> layout{this};
};

} // namespace

TEST_F(LGUILayoutBuildersTest, ADrawnDialogLaysItsViewsOutInsideItsMargins)
{
    FramedDialog dialog;
    // The box is set before ViewInit, which builds the table and lays it out, so that the layout
    // has a size to work with.
    dialog.box = LTestBox(0, 0, 300, 100);
    dialog.ViewInit();
    // LTestBox takes edges and not sizes: the right edge is 276 and the bottom edge 96. The cell's
    // default weights fill this space, so its minimum of 40 by 10 does not show.
    EXPECT_EQ(dialog.FindChild(7)->box, LTestBox(16, 8, 300 - 24, 100 - 4));
    dialog.ViewDestroy();
}
