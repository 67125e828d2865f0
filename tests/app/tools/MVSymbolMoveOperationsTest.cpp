// Dragging a note's symbols: an accidental between its notehead and the
// bar start, an ornament (a trill never shorter than 0.65), note marks
// 0.4 inside the bar, a pause mark both ways. One step each; a click
// without a move none; a cancel puts the symbol back exactly.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/commands/MVCommand.h"
#include "app/commands/MVNoteMarkCommands.h"
#include "app/editor/MVNodeEvents.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/scene/MVArticulationNodes.h"
#include "app/scene/MVNoteMarkNodes.h"
#include "app/scene/MVPitchMarkNodes.h"
#include "app/tools/MVSymbolMoveOperations.h"
#include "mac/drawing/LGuiCursor.h"
#include "platform/windows/PBackend.h"
#include "platform/windows/PCursor.h"
#include "tests/support/MVEditorFixture.h"

namespace {

using mvtest::ScoreBuilder;
using mvtest::Standard;

// Drags accidentals, ornaments and note marks by calling the move operations directly, without
// passing mouse events through the view. Begin takes an operation from a node's click, starts it
// at a known cursor position and keeps it in op; MoveBy then places the cursor relative to that
// point, and Release or CancelNow ends and deletes the operation. The tests compare the symbol's
// offset and the command stack before and after. Distances are given in stave heights, which unit
// converts to score units.
class MVSymbolMoves : public mvtest::EditorFixture<mvtest::RecordingView> {
protected:
    MVSymbolMoves() : EditorFixture("symbol-moves") {}

    // One bar: a C#5 quarter at 1.5 and a D5 at 2.5.
    void SetUp() override
    {
        EditorFixture::SetUp();
        ScoreBuilder b;
        b.Part("Piano", {Standard()}).Bars(2).Systems(2);
        b.Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {{35, MVAccidentalSharp}});
        b.Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {36});
        UseScore(b.Build(), 1400, 700);
        unit = view->pScore->staveHeight;
    }
    void TearDown() override
    {
        // An operation left over from a failed test was initialised with the view, so it is
        // deleted before the base class tears down; deleting null does nothing.
        delete op;
        op = nullptr;
        EditorFixture::TearDown();
    }

    // Starts the operation with the mouse at x, y (score units).
    void Begin(MVOperation* o, LPointTemplate<float> at = {100, 100})
    {
        delete op;
        op = o;
        ASSERT_NE(op, nullptr);
        // The cursor is set before Init and Start because the drag is measured from where it
        // stands at that moment.
        view->ptCursor = at;
        op->Init(view.get());
        ASSERT_EQ(op->Start(), MVOperationContinue);
        start = at;
    }
    // Moves by dx, dy stave heights from where the drag began.
    void MoveBy(float dx, float dy = 0)
    {
        // The displacement counts from the start of the drag and not from the last move, so
        // MoveBy(0) after MoveBy(-0.3f) brings the symbol back to its first place.
        view->ptCursor = {start.x + dx * unit, start.y + dy * unit};
        EXPECT_EQ(op->EvMouseMove(), MVOperationContinue);
    }
    // Release as the view does it: Finish after a finished state.
    void Release()
    {
        // Finish is called only when the release reports a finished state.
        if (op->EvLButtonUp() == MVOperationFinished)
            op->Finish();
        delete op;
        op = nullptr;
    }
    void CancelNow()
    {
        op->Cancel();
        delete op;
        op = nullptr;
    }
    std::string Top() const
    {
        const MVCommand* c = view->commandStack.GetCurrent();
        return c ? c->GetName() : "";
    }

    MVOperation* op = nullptr;
    LPointTemplate<float> start{0, 0};
    float unit = 8;
};

TEST_F(MVSymbolMoves, AnAccidentalStaysBetweenItsNoteheadAndTheBarStart)
{
    MVPitch* pitch = NoteAt(0, 0)->pitches[0];
    const float before = pitch->accidentalOffset;
    // The node is built straight from the pitch and serves only to supply the click operation; the
    // drag changes the pitch itself.
    MVAccidentalNode node(pitch);
    const uint32_t count = view->commandStack.count;

    Begin(MVNodeClickOperation(node));
    EXPECT_EQ(op->GetOperationType(), kMVOperationMoveAccidental);
    MoveBy(-0.5f);
    // The offset grows to the left, so moving by -0.5 adds 0.5.
    EXPECT_NEAR(pitch->accidentalOffset, before + 0.5f, 1e-4f);
    MoveBy(-40);
    // The note stands at 1.5 in the bar, so 1.5 is the room between it and the start of the bar
    // body. Far moves stop there on the left and at 0 on the right.
    EXPECT_NEAR(pitch->accidentalOffset, 1.5f, 1e-4f); // the bar body start
    MoveBy(+40);
    EXPECT_NEAR(pitch->accidentalOffset, 0, 1e-4f); // touching the head
    // The last move alone decides the result: the earlier stops at both limits leave no trace, and
    // the drag ends at a quarter of a stave height left of its start.
    MoveBy(-0.25f);
    Release();
    EXPECT_EQ(view->commandStack.count, count + 1);
    EXPECT_EQ(Top(), "Move Accidental");
    const float moved = pitch->accidentalOffset;
    view->Undo();
    EXPECT_FLOAT_EQ(pitch->accidentalOffset, before);
    view->Redo();
    EXPECT_FLOAT_EQ(pitch->accidentalOffset, moved);

    // A click, or a move back to where it was, adds nothing.
    Begin(MVNodeClickOperation(node));
    MoveBy(-0.3f);
    MoveBy(0);
    Release();
    EXPECT_EQ(view->commandStack.count, count + 1);
    // A cancel restores the offset exactly.
    Begin(MVNodeClickOperation(node));
    MoveBy(-0.7f);
    CancelNow();
    // This is compared exactly, since a cancel has to put back the stored value and not work it
    // out again from the movement.
    EXPECT_EQ(pitch->accidentalOffset, moved);
}

TEST_F(MVSymbolMoves, ATrillNeverGetsShorterThanItsMinimumAndOtherOrnamentsStayInTheBar)
{
    MVNote* note = NoteAt(0, 0);
    view->DoCommand(MVSetOrnamentExecution(view->pScore, note, MVOrnamentTrill));
    const float length = note->ornamentOffset;
    MVOrnamentNode node(note);
    // The count is read after the trill was set, so that command is not taken for one made by the
    // drag.
    const uint32_t count = view->commandStack.count;
    // The trill under the mouse stretches with the left-right cursor.
    PNullBackend* backend = new PNullBackend;
    LGuiCursor::SetBackend(backend);
    // The focus link stands for the symbol under the mouse, and it must have a live node in the
    // view for the cursor check that follows.
    view->pFocusLink = &note->links[MVBaseNote::kOrnamentLink];
    ASSERT_NE(view->GetLiveNode(view->pFocusLink), nullptr);

    Begin(MVNodeClickOperation(node));
    EXPECT_EQ(op->GetOperationType(), kMVOperationMoveOrnament);
    ASSERT_NE(PCursorGetCurrent(backend), nullptr);
    EXPECT_EQ(PCursorGetCurrent(backend)->GetKind(), PCursorKind::ResizeLeftRight);
    EXPECT_FALSE(op->IsResumable());
    MoveBy(-30);
    EXPECT_FLOAT_EQ(note->ornamentOffset, 0.65f);
    MoveBy(+30);
    const MVBar& bar = *view->pScore->bars[0];
    // A trill's offset is its length from the note at 1.5, so the greatest value ends it exactly
    // at the end of the bar body.
    EXPECT_FLOAT_EQ(note->ornamentOffset, bar.bodyWidth - 1.5f);
    CancelNow();
    EXPECT_EQ(note->ornamentOffset, length);
    EXPECT_EQ(view->commandStack.count, count);
    EXPECT_EQ(PCursorGetCurrent(backend)->GetKind(), PCursorKind::Arrow);
    view->pFocusLink = nullptr;
    // The backend is taken out of use and forgotten by the cursor code before its release, so that
    // nothing there still points to it.
    LGuiCursor::SetBackend(nullptr);
    PCursorForgetBackend(backend);
    backend->Release();

    // A click without a move leaves no step.
    Begin(MVNodeClickOperation(node));
    Release();
    EXPECT_EQ(view->commandStack.count, count);

    view->DoCommand(MVSetOrnamentExecution(view->pScore, note, MVOrnamentTurn));
    const uint32_t turned = view->commandStack.count;
    // The same node is used again: the click goes by the note's present ornament, so the turn gets
    // its own limits and may go negative, down to -1.5 at the bar start, where the trill stopped
    // at 0.65.
    Begin(MVNodeClickOperation(node));
    MoveBy(-30);
    EXPECT_FLOAT_EQ(note->ornamentOffset, -1.5f);
    Release();
    EXPECT_EQ(view->commandStack.count, turned + 1);
    EXPECT_EQ(Top(), "Set Ornament Position");
}

TEST_F(MVSymbolMoves, APauseMarkMovesBothWaysOtherMarksOnlySideways)
{
    MVNote* note = NoteAt(0, 1);
    MVScore* score = view->pScore;
    view->DoCommand(new MVSetPauseMarkCommand(score, note, MVPauseMarkBreath));
    view->DoCommand(new MVSetArpeggioMarkCommand(score, note, MVArpeggioNoArrow));
    view->DoCommand(MVSetAccentExecution(score, note, MVAccentTenuto));
    MVPauseMark* pause = note->Marks().pauseMark;
    MVArpeggioMark* arpeggio = note->Marks().arpeggio;
    MVArticulationMark* accent = note->articulations.GetHead();
    ASSERT_TRUE(pause && arpeggio && accent);
    const MVBar& bar = *score->bars[0];

    MVPauseMarkNode pauseNode(pause);
    MVArpeggioNode arpeggioNode(arpeggio);
    MVArticulationMarkNode accentNode(accent);
    // The pointers lead to the offsets inside the marks themselves, so the loop reads the live
    // values after each move.
    struct Case {
        MVPickable* node;
        float* x;
        float* y;
        int type;
        bool vertical;
    } cases[] = {
        {&pauseNode, &pause->xOffset, &pause->yOffset, kMVOperationMovePauseMark, true},
        {&arpeggioNode, &arpeggio->xOffset, &arpeggio->yOffset, kMVOperationMoveArpeggio, false},
        {&accentNode, &accent->xOffset, &accent->yOffset, kMVOperationMoveArticulation, false},
    };
    // The limits the node's click gave the drag.
    auto limits = [](MVOperation* move) -> std::pair<float, float> {
        // Each kind of mark has its own instance of the operation template, so the casts are tried
        // in turn to reach minX and maxX.
        if (auto* m = dynamic_cast<MVMoveNoteMarkOperation<MVPauseMark>*>(move))
            return {m->minX, m->maxX};
        if (auto* m = dynamic_cast<MVMoveNoteMarkOperation<MVArpeggioMark>*>(move))
            return {m->minX, m->maxX};
        if (auto* m = dynamic_cast<MVMoveNoteMarkOperation<MVArticulationMark>*>(move))
            return {m->minX, m->maxX};
        ADD_FAILURE() << "not a note mark's drag";
        return {0, 0};
    };
    for (const Case& c : cases) {
        // The index is read anew for each case, because the case before it ended with an undo.
        const int32_t count = view->commandStack.currentIndex;
        const float x0 = *c.x, y0 = *c.y;
        Begin(MVNodeClickOperation(*c.node));
        EXPECT_EQ(op->GetOperationType(), c.type);
        const std::pair<float, float> range = limits(op);
        if (c.node == &accentNode) {
            // An articulation stays 0.4 inside the bar's ends.
            EXPECT_NEAR(range.first, 0.4f - 2.5f, 1e-4f);
            // The note is at 2.5. The left limit is 0.4 - 2.5 = -2.1, and the right one takes off
            // the same 2.5 and 0.4, hence 2.9, from the full bar width including its extra part.
            EXPECT_NEAR(range.second, bar.bodyWidth + bar.extraWidth - 2.9f, 1e-4f);
        }
        // Both directions are moved at once, so a mark that only goes sideways shows that it
        // ignores the vertical part.
        MoveBy(-0.5f, 1.0f);
        EXPECT_NEAR(*c.x, x0 - 0.5f, 1e-4f) << c.type;
        EXPECT_NEAR(*c.y, c.vertical ? y0 + 1.0f : y0, 1e-4f) << c.type;
        MoveBy(-40);
        EXPECT_NEAR(*c.x, range.first, 1e-4f) << c.type;
        MoveBy(+40);
        EXPECT_NEAR(*c.x, range.second, 1e-4f) << c.type;
        CancelNow();
        EXPECT_EQ(*c.x, x0) << c.type;
        EXPECT_EQ(*c.y, y0) << c.type;

        Begin(MVNodeClickOperation(*c.node));
        Release();
        EXPECT_EQ(view->commandStack.currentIndex, count) << "a click adds no step " << c.type;

        Begin(MVNodeClickOperation(*c.node));
        MoveBy(-0.25f, 0.25f);
        Release();
        EXPECT_EQ(view->commandStack.currentIndex, count + 1) << c.type;
        EXPECT_EQ(Top(), "Move Note Mark");
        view->Undo();
        // The undo has to give back the exact starting offsets, as the cancel did above.
        EXPECT_EQ(*c.x, x0) << c.type;
        EXPECT_EQ(*c.y, y0) << c.type;
    }
}

} // namespace
