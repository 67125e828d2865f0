// The bar-level operations: a bar line dragged between two bars, bar lines
// inserted (with bars appended past the end), multi-measure rests, voltas,
// and bar markers and tempo marks dragged.

#include <gtest/gtest.h>

#include <cmath>

#include "app/model/MVNote.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVSystem.h"
#include "app/tools/MVBarLevelOperations.h"
#include "app/tools/MVCellPropertyOperations.h"
#include "mac/drawing/LGuiCursor.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PCursor.h"
#include "tests/support/MVEditorFixture.h"

namespace {

// Tests reach an operation in two ways. Some build it directly, set view->ptCursor and call its
// handlers; others pick a tool with SetTool and send mouse events through the view, which then
// runs its own pOperation. The helpers turn a bar index and a body position into a score point for
// both ways.
class MVBarLevelOperations : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVBarLevelOperations() : EditorFixture("MVBarLevelOperationsTest.") {}

    MVScore& Score() { return *view->pScore; }
    // Width in stave units of what stands before the bar's body. At adds it, so that x counts from
    // the start of the body and not from the bar's left edge.
    float Headers(const MVBar& b) { return b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin; }
    LPointTemplate<float> Origin(const MVBar& b) { return Score().ComputePagePosition(b.system->page->index); }
    // Below the last system: past the end of the score.
    LPointTemplate<float> Below(unsigned bar, float x)
    {
        // Only y is shifted, by 30 stave heights, so x still refers to the given bar.
        LPointTemplate<float> p = At(bar, x);
        p.y += 30 * Score().staveHeight;
        return p;
    }
    // A score point at body position x (stave units) in the bar, on stave 0.
    LPointTemplate<float> At(unsigned bar, float x)
    {
        const MVBar& b = *Score().GetBar(bar);
        const float u = Score().staveHeight;
        // pageX and pageY are already in score units, while the headers and x are in stave units
        // and need the factor u. With headers of 2 and x of 1.5 the point lies 3.5 stave heights
        // right of the bar's left edge. The extra half stave height on y puts it below the top of
        // stave 0.
        return {Origin(b).x + b.pageX + (Headers(b) + x) * u, Origin(b).y + b.cells[0]->pageY + 0.5f * u};
    }
    // Moves the mouse of the view to the score point.
    void MoveTo(LPointTemplate<float> at)
    {
        // Mouse events carry whole pixels, so the point the view gets may be off by up to half a
        // pixel. Tests that need exact positions set ptCursor instead.
        const LPointTemplate<float> p = view->mTransform.TransformPoint(at);
        view->EvMouseMove(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    void ClickAt(LPointTemplate<float> at)
    {
        // The move comes before the press so that the tool has its preview at this place when the
        // button goes down.
        MoveTo(at);
        const LPointTemplate<float> p = view->mTransform.TransformPoint(at);
        view->EvLButtonDown(int(std::lround(p.x)), int(std::lround(p.y)));
        view->EvLButtonUp(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    const char* TopName()
    {
        MVCommand* c = view->commandStack.GetCurrent();
        // With no current command the name is empty, so a name check fails in the normal way
        // instead of dereferencing null.
        return c ? c->GetName() : "";
    }
};

std::unique_ptr<MVScore> Bars(unsigned count, unsigned systems, bool notes)
{
    mvtest::ScoreBuilder b;
    b.Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(count).Systems(systems);
    if (notes)
        for (unsigned bar = 0; bar < count; ++bar) {
            // The positions 0.5 and 2.5 matter: LineKeepsAwayFromNotesAndBarEnds derives its
            // expected places from them.
            b.Note(bar, 0, 0, 0.5f, MVNoteTypeHalf, {35});
            b.Note(bar, 0, 0, 2.5f, MVNoteTypeHalf, {37});
        }
    return b.Build();
}

// Drives a bar-line drag as the view does: start, moves, release, finish.
struct Drag {
    MVMoveBarLineOperation op;
    // Init hands over the view before Start runs. The result of Start is kept rather than checked
    // here, because one test expects a refusal. Nothing here ends the drag, so the test calls
    // Finish or Cancel itself.
    Drag(MVEditorView* view, MVBar* bar) : op(bar)
    {
        op.Init(view);
        started = op.Start();
    }
    MVOperationState started;
};

TEST_F(MVBarLevelOperations, BarLineClickOpensTheMenuAndAddsNothing)
{
    UseScore(Bars(4, 4, true), 1600, 700);
    MVBar* bar = Score().GetBar(1);
    Drag drag(view.get(), bar);
    ASSERT_EQ(drag.started, MVOperationContinue);
    // The line sits at bodyWidth, so this is a move of only 0.02 stave units, small enough for the
    // release to count as a click.
    view->ptCursor = At(1, bar->bodyWidth + 0.02f);
    drag.op.EvMouseMove();
    EXPECT_EQ(drag.op.EvLButtonUp(), MVOperationFinished);
    EXPECT_NE(view->pRadialMenu, nullptr);
    view->CloseRadialMenu();
    const float moved = std::fabs(bar->bodyWidth - drag.op.startWidth);
    drag.op.Finish();
    // A command is expected only if the tiny move really changed the width, by 0.0001 or more. The
    // difference is taken before Finish.
    EXPECT_EQ(view->commandStack.CanUndo(), moved >= 0.0001f);
    // The last bar has no next bar to share with.
    Drag last(view.get(), Score().GetBar(3));
    EXPECT_EQ(last.started, MVOperationCancelled);
}

TEST_F(MVBarLevelOperations, DragIsOneResizeForBothBarsAndTakesNoMoreThanTheNextGives)
{
    UseScore(Bars(4, 4, true), 1600, 700);
    MVBar* bar = Score().GetBar(1);
    MVBar* next = Score().GetBar(2);
    const float width = bar->bodyWidth, nextWidth = next->bodyWidth;
    // The drag only shifts room between the two bars, so this sum, extra widths included, is the
    // invariant for the checks below.
    const float total = width + bar->extraWidth + nextWidth + next->extraWidth;
    {
        Drag drag(view.get(), bar);
        // The line is dragged sideways under the left-right cursor.
        PNullBackend* backend = new PNullBackend;
        LGuiCursor::SetBackend(backend);
        EXPECT_TRUE(drag.op.ChangeCursor());
        ASSERT_NE(PCursorGetCurrent(backend), nullptr);
        EXPECT_EQ(PCursorGetCurrent(backend)->GetKind(), PCursorKind::ResizeLeftRight);
        // The backend is detached from LGuiCursor and forgotten by the cursor cache before its
        // reference is released, so neither keeps a pointer to it.
        LGuiCursor::SetBackend(nullptr);
        PCursorForgetBackend(backend);
        backend->Release();
        view->ptCursor = At(1, width + 1.0f);
        drag.op.EvMouseMove();
        EXPECT_NEAR(bar->bodyWidth, width + 1.0f, 0.01f);
        EXPECT_NEAR(bar->bodyWidth + bar->extraWidth + next->bodyWidth + next->extraWidth, total, 0.01f);
        // Far past the next bar's end: it keeps what its notes need.
        view->ptCursor = At(1, width + nextWidth + 20.0f);
        drag.op.EvMouseMove();
        // Only an upper bound here, unlike the equality above: at the limit the pair may not fill
        // the whole total, but it must never exceed it.
        EXPECT_LE(bar->bodyWidth + bar->extraWidth + next->bodyWidth + next->extraWidth, total + 0.01f);
        EXPECT_GE(next->bodyWidth, Score().ComputeBarBodyWidth(next) - 0.001f);
        drag.op.EvLButtonUp();
        drag.op.Finish();
    }
    EXPECT_STREQ(TopName(), "Resize Measure");
    // Index 0 is the first command on the stack, so two moves and two changed bars made a single
    // command, and one Undo must restore both widths.
    EXPECT_EQ(view->commandStack.currentIndex, 0);
    view->Undo();
    EXPECT_FLOAT_EQ(bar->bodyWidth, width);
    EXPECT_FLOAT_EQ(next->bodyWidth, nextWidth);
    // Narrowing gives the room to the next bar.
    {
        Drag drag(view.get(), bar);
        view->ptCursor = At(1, width - 1.0f);
        drag.op.EvMouseMove();
        drag.op.Finish();
    }
    EXPECT_LT(bar->bodyWidth, width);
    // The undo above brought back the starting widths, so they serve again as the baseline: what
    // the first bar loses, the next one gains.
    EXPECT_NEAR(next->bodyWidth - nextWidth, width - bar->bodyWidth, 0.01f);
}

TEST_F(MVBarLevelOperations, CancelledDragRestoresBothBars)
{
    UseScore(Bars(4, 4, true), 1600, 700);
    MVBar* bar = Score().GetBar(0);
    MVBar* next = Score().GetBar(1);
    const float width = bar->bodyWidth, nextWidth = next->bodyWidth;
    // Resizing can shift the notes inside a bar, so restoring the widths alone would not be
    // enough; the first note's place is checked too.
    const float notePlace = next->cells[0]->voices[0].notes.GetHead()->position;
    Drag drag(view.get(), bar);
    view->ptCursor = At(0, width + 3.0f);
    drag.op.EvMouseMove();
    drag.op.Cancel();
    EXPECT_FLOAT_EQ(bar->bodyWidth, width);
    EXPECT_FLOAT_EQ(next->bodyWidth, nextWidth);
    EXPECT_FLOAT_EQ(next->cells[0]->voices[0].notes.GetHead()->position, notePlace);
    EXPECT_FALSE(view->commandStack.CanUndo());
}

TEST_F(MVBarLevelOperations, LineKeepsAwayFromNotesAndBarEnds)
{
    UseScore(Bars(2, 1, true), 1600, 700);
    const MVBar& bar = *Score().GetBar(0); // notes at 0.5 and 2.5
    const float end = bar.bodyWidth + bar.extraWidth;
    struct Case {
        float x;
        bool placed;
        float expected;
    };
    // Each note keeps a gap of 0.4001 on both sides. 2.3 is too close to the note at 2.5 and goes
    // left to 2.0999; 2.7 goes right to 2.9001. 0.1 ends up right of the note at 0.5, at 0.9001.
    // For the last case expected is not read.
    const Case cases[] = {
        {1.5f, true, 1.5f},           // clear of both notes
        {2.3f, true, 2.5f - 0.4001f}, // note to the right
        {2.7f, true, 2.5f + 0.4001f}, // note to the left
        {0.1f, true, 0.9001f},        // the end gap, then off the note
        {end, false, 0},              // held at the end gap: no line
    };
    for (const Case& c : cases) {
        // FindLinePlace changes x in place, so it gets a copy and the failure messages can still
        // show the original value.
        float x = c.x;
        const bool placed = MVInsertBarLineOperation::FindLinePlace(bar, x);
        EXPECT_EQ(placed, c.placed) << c.x << " -> " << x << " end " << end;
        if (c.placed) {
            EXPECT_NEAR(x, c.expected, 1e-4f) << c.x;
        }
    }
}

TEST_F(MVBarLevelOperations, InsertToolAppendsBarsPastTheEndAndAClickKeepsThemInOneStep)
{
    UseScore(Bars(2, 1, false), 1600, 700);
    view->SetTool(4, 0);
    ASSERT_NE(view->pOperation, nullptr);
    EXPECT_EQ(view->pOperation->GetOperationType(), kMVOperationInsertBarLine);
    // Far right of the last bar: bars are appended, at most eight.
    MoveTo(Below(1, 2.0f));
    EXPECT_GT(Score().barCount, 2u);
    // Two original bars, at most eight appended, and one more because the previewed line splits a
    // bar: 11 at most.
    EXPECT_LE(Score().barCount, 2u + 8u + 1u);
    // Back over the first bar: they are gone, the line is previewed there.
    MoveTo(At(0, 1.6f));
    EXPECT_EQ(Score().barCount, 3u); // the preview split bar 0
    MoveTo(Below(1, 2.0f));
    const unsigned appended = Score().barCount;
    ASSERT_GT(appended, 2u);
    // The point is worked out before the click, from the layout with the appended bars in place;
    // the index is that of the last one.
    const LPointTemplate<float> last = At(Score().barCount - 1, 1.6f);
    ClickAt(last);
    // Appended bars and the new line share one command, so the single Undo below must bring the
    // count back to 2.
    EXPECT_EQ(view->commandStack.currentIndex, 0);
    EXPECT_STREQ(TopName(), "Insert Bar Line");
    EXPECT_NE(view->pOperation, nullptr); // the tool stays
    // The tool is changed before Undo, since a preview still in the score would add to the bar
    // count.
    view->SetTool(0xFFFF, 0);
    view->Undo();
    EXPECT_EQ(Score().barCount, 2u);
}

TEST_F(MVBarLevelOperations, InsertToolCancelledLeavesTheScoreAsItWas)
{
    UseScore(Bars(2, 1, false), 1600, 700);
    MVInsertBarLineOperation op(MVBarLineDouble);
    op.Init(view.get());
    view->ptCursor = Below(1, 2.0f);
    op.EvMouseMove();
    EXPECT_GT(Score().barCount, 2u);
    op.Cancel();
    // Cancel must take out the appended bars as well as the line, and leave no command behind.
    EXPECT_EQ(Score().barCount, 2u);
    EXPECT_FALSE(view->commandStack.CanUndo());
}

TEST_F(MVBarLevelOperations, VoltaPreviewsOneBarThenTheRangeWithContinuingNumbers)
{
    UseScore(Bars(6, 2, false), 1600, 900);
    MVInsertVoltaOperation op(0, true);
    op.Init(view.get());
    view->ptCursor = At(1, 1.0f);
    op.EvMouseMove();
    MVVoltaBracket* first = Score().GetBar(1)->GetVoltaBracket();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->endBar, Score().GetBar(1));
    // The first release only fixes the starting bar, so the operation continues. The second one
    // commits the range and sets firstBar back to -1, ready for another bracket.
    EXPECT_EQ(op.EvLButtonUp(), MVOperationContinue);
    EXPECT_EQ(op.firstBar, 1);
    view->ptCursor = At(2, 1.0f);
    op.EvMouseMove();
    // Read from the bar again rather than through first, so the test does not depend on the
    // preview keeping the same object.
    MVVoltaBracket* range = Score().GetBar(1)->GetVoltaBracket();
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->endBar, Score().GetBar(2));
    op.EvLButtonUp();
    EXPECT_EQ(op.firstBar, -1);
    EXPECT_EQ(view->commandStack.currentIndex, 0);
    // The next automatic bracket after it is number 2, open.
    view->ptCursor = At(3, 1.0f);
    op.EvMouseMove();
    const MVVoltaBracket* second = Score().GetBar(3)->GetVoltaBracket();
    ASSERT_NE(second, nullptr);
    // passes is a bit mask in which pass n has bit n - 1, so number 2 is tested with 1 << 1 = 2.
    EXPECT_NE(second->passes & 2u, 0u);
    EXPECT_TRUE(second->bOpen);
    op.Cancel();
    EXPECT_EQ(Score().GetBar(3)->GetVoltaBracket(), nullptr);
}

TEST_F(MVBarLevelOperations, MarkerAndTempoDragsStayInTheBarAndCancelExactly)
{
    UseScore(Bars(3, 1, false), 1600, 700);
    MVBar* bar = Score().GetBar(1);
    bar->repeatMark = MVBarRepeatCoda;
    bar->repeatMarkX = 2.0f;
    bar->bTempoMark = true;
    bar->bShowTempoMark = true;
    bar->tempoMarkX = 1.25f;
    bar->tempoMarkY = -2.5f;
    // The fields were set directly, without a command, so the change is marked and committed and
    // the scene updated before any drag starts.
    bar->MarkChanged();
    Score().CommitChange();
    view->UpdateScene();
    const float u = Score().staveHeight;
    MVMoveRepeatOperation marker(bar);
    marker.Init(view.get());
    view->ptCursor = At(1, 2.0f);
    marker.Start();
    view->ptCursor.x -= 50 * u;
    marker.EvMouseMove();
    // The mark follows the cursor's movement since Start: 2 - 50 would be far left of the bar, so
    // it is held at 0. The opposite move is held at the bar's full width, headers and extra width
    // included.
    EXPECT_FLOAT_EQ(bar->repeatMarkX, 0);
    view->ptCursor.x += 500 * u;
    marker.EvMouseMove();
    EXPECT_FLOAT_EQ(bar->repeatMarkX, Headers(*bar) + bar->bodyWidth + bar->extraWidth);
    marker.Cancel();
    // Compared exactly, without tolerance: Cancel must put back the saved value and not subtract
    // the movement.
    EXPECT_EQ(bar->repeatMarkX, 2.0f);

    MVMoveMetronomeOperation tempo(bar);
    tempo.Init(view.get());
    tempo.Start();
    view->ptCursor.x += 3 * u;
    view->ptCursor.y += 1 * u;
    tempo.EvMouseMove();
    // The cursor is still far right from the marker drag, which does not matter because only
    // movement after Start counts: 1.25 + 3 = 4.25.
    EXPECT_NEAR(bar->tempoMarkX, 4.25f, 1e-4f);
    tempo.Cancel();
    EXPECT_EQ(bar->tempoMarkX, 1.25f);
    EXPECT_EQ(bar->tempoMarkY, -2.5f);
    // A finished drag is one step that undoes to the start.
    tempo.Start();
    view->ptCursor.x += 2 * u;
    tempo.EvMouseMove();
    tempo.Finish();
    EXPECT_STREQ(TopName(), "Move tempo mark");
    view->Undo();
    EXPECT_EQ(bar->tempoMarkX, 1.25f);
}

TEST_F(MVBarLevelOperations, BarLineClickInsideASystemDragsAtItsEndOpensTheMenu)
{
    UseScore(Bars(4, 2, false), 1600, 900);
    MVBar* inner = Score().GetBar(0);
    // Last bar of the same system: with firstBar 0 and barCount 2 this is bar 1.
    MVBar* end = Score().GetBar(inner->system->firstBar + inner->system->barCount - 1);
    MVOperation* drag = MVCreateBarLineClickOperation(inner);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->GetOperationType(), kMVOperationMoveBarLine);
    // The caller owns the operation it gets back; it is never handed to the view here, so the test
    // deletes it.
    delete drag;
    MVOperation* menu = MVCreateBarLineClickOperation(end);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetOperationType(), kMVOperationChangeCellProperty);
    delete menu;
    EXPECT_EQ(MVCreateBarLineClickOperation(nullptr), nullptr);
}

TEST_F(MVBarLevelOperations, MultiMeasureRestToolPreviewsAndCommitsOnThePress)
{
    UseScore(Bars(3, 1, false), 1600, 700);
    view->SetTool(0, 0);
    ASSERT_NE(view->pOperation, nullptr);
    // The rest bar stands in for the hovered one.
    MoveTo(At(1, 1.0f));
    // The preview takes the hovered bar's place instead of adding one, so the count stays at 3.
    EXPECT_EQ(Score().barCount, 3u);
    EXPECT_EQ(Score().GetBar(1)->multiRestCount, 2u);
    // A point near the window's corner, off the bars, which must remove the preview.
    view->EvMouseMove(1, 1);
    EXPECT_EQ(Score().GetBar(1)->multiRestCount, 0u);
    ClickAt(At(2, 1.0f));
    EXPECT_EQ(Score().GetBar(2)->multiRestCount, 2u);
    EXPECT_STREQ(TopName(), "Insert MultiMeasure Rest");
    // Unlike the bar line tool, which stays after a click, this one is done after a single press.
    EXPECT_EQ(view->pOperation, nullptr);
}

} // namespace
