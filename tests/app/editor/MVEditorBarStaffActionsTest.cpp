// The bar and staff edit actions: multi-measure rests in and out, repeat
// bar lines, volta brackets, simile marks, empty staves, staff playback and
// selecting similar objects, each one undo step or none.

#include <gtest/gtest.h>

#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/model/MVSystem.h"
#include "tests/support/MVContextMenuRecorder.h"
#include "tests/support/MVEditorFixture.h"

namespace {

// Answers the editor's dialogs without showing them. The rest and volta dialogs take their answers
// from the two fields below, which a test can set before it runs a command; the other requests are
// declined.
class CountPresenter : public MVEditorPresenter {
public:
    bool RequestName(MVRequestName&) override { return false; }
    int Alert(const MVEditorAlert&) override { return -1; }
    bool EditBend(MVBendInfo&) override { return false; }
    bool Present(MVMultiMeasureRestDialog& d) override
    {
        // A negative count plays the cancelled dialog. It returns before the cast, so d.count is
        // left untouched, while 0 and 10001 go through as confirmed answers that the editor has to
        // refuse itself.
        if (restCount < 0)
            return false;
        d.count = static_cast<uint32_t>(restCount);
        return true;
    }
    bool Present(MVVoltaBracketDialog& d) override
    {
        d.number = voltaNumber;
        return true;
    }
    int restCount = 4;
    uint32_t voltaNumber = 2;
};

class MVEditorBarStaffActions : public mvtest::EditorFixture<mvtest::MenuRecordingView> {
protected:
    MVEditorBarStaffActions() : EditorFixture("MVEditorBarStaffActionsTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines below would run on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        UseScore(NotesInBarsZeroAndTwoScore());
        view->pPresenter = &presenter;
    }
    // Sets what the command handlers act on, without opening a menu. The item is a void pointer,
    // so the kind has to match its real type: here 2 goes with a cell, 7 a pitch, 9 a bar and 16 a
    // volta bracket.
    void Context(void* item, int kind)
    {
        view->pContextItem = item;
        view->nContextItemKind = kind;
    }
    MVCell* Cell(unsigned bar, unsigned stave = 0) { return view->pScore->GetCell(bar, stave); }
    MVBar* Bar(unsigned bar) { return view->pScore->GetBar(bar); }
    // Read before and after an action; an equal value means that no undo step was added.
    int Steps() const { return view->commandStack.currentIndex + 1; }
    CountPresenter presenter;
};

TEST_F(MVEditorBarStaffActions, AMultiMeasureRestReplacesTheBarAndUndoBringsItBack)
{
    // Kept to compare addresses: Undo has to put this very bar object back, not an equal copy.
    MVBar* old = Bar(2);
    Context(Cell(2), 2);
    view->PaintControlCommand(114, 0);
    ASSERT_NE(Bar(2), old);
    EXPECT_EQ(Bar(2)->multiRestCount, 4u);
    // The rest of 4 measures takes the place of one bar, so the score still has four.
    EXPECT_EQ(view->pScore->barCount, 4u);
    view->Undo();
    EXPECT_EQ(Bar(2), old);
    EXPECT_EQ(Bar(2)->multiRestCount, 0u);

    // Cancelled, or a count of 0 or past the cap: nothing.
    for (int count : {-1, 0, 10001}) {
        presenter.restCount = count;
        // The undone rest must stay redoable through these refusals, because the Redo after the
        // loop brings it back.
        const int steps = Steps();
        Context(Cell(2), 2);
        view->PaintControlCommand(114, 0);
        EXPECT_EQ(Steps(), steps) << count;
    }

    // Removed from its own menu and from the cell menu.
    view->Redo();
    ASSERT_EQ(Bar(2)->multiRestCount, 4u);
    Context(Bar(2), 9);
    view->PaintControlCommand(154, 0);
    EXPECT_EQ(Bar(2)->multiRestCount, 0u);
}

// A begin repeat asked for on bar 2 is stored as the end line of bar 1. Bar 0 has no bar before
// it, so its own start line holds the repeat.
TEST_F(MVEditorBarStaffActions, BeginRepeatsSitOnThePreviousBarExceptTheFirst)
{
    Context(Cell(2), 2);
    view->CmBeginRepeat();
    EXPECT_EQ(Bar(1)->endBarLine, MVBarLineBeginRepeat);
    Context(Cell(0), 2);
    view->CmBeginRepeat();
    EXPECT_EQ(Bar(0)->startBarLine, MVBarLineBeginRepeat);
    Context(Cell(3), 2);
    view->CmEndRepeat();
    EXPECT_EQ(Bar(3)->endBarLine, MVBarLineEndRepeat);
    // Context is not set again: this acts on the cell of bar 3 chosen above and replaces the end
    // repeat just made.
    view->CmDoubleRepeat();
    EXPECT_EQ(Bar(3)->endBarLine, MVBarLineDoubleRepeat);
}

TEST_F(MVEditorBarStaffActions, AVoltaIsNumberedAfterThePreviousAndNotMadeTwice)
{
    Context(Cell(1), 2);
    view->PaintControlCommand(116, 0);
    const MVVoltaBracket* first = view->pScore->GetVoltaBracket(Bar(1));
    ASSERT_NE(first, nullptr);
    Context(Cell(2), 2);
    view->PaintControlCommand(116, 0);
    const MVVoltaBracket* second = view->pScore->GetVoltaBracket(Bar(2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->passes, first->passes + 1);
    // The same one-bar bracket again: no step.
    const int steps = Steps();
    EXPECT_EQ(view->CreateVoltaBracketCommand(second->passes, second->bOpen, 2, 2), nullptr);
    EXPECT_EQ(Steps(), steps);
    // The cell menu now offers its edit and removal.
    view->ShowDefaultMenu(Cell(2));
    EXPECT_TRUE(view->Get(118).enabled);
    EXPECT_FALSE(view->Get(116).enabled);
    // Edited through the bracket's own menu, then removed.
    Context(const_cast<MVVoltaBracket*>(second), 16);
    presenter.voltaNumber = 5;
    view->PaintControlCommand(118, 0);
    // Looked up again through the bar, so the check doesn't depend on the edit keeping the same
    // bracket object. The 5 arrives through the presenter's volta dialog.
    EXPECT_EQ(view->pScore->GetVoltaBracket(Bar(2))->passes, 5u);
    Context(Cell(2), 2);
    view->PaintControlCommand(117, 0);
    EXPECT_EQ(view->pScore->GetVoltaBracket(Bar(2)), nullptr);
}

TEST_F(MVEditorBarStaffActions, EmptyStavesHideAndShowOnlyWhenSomethingChanges)
{
    // Stave 1 holds nothing in either system.
    EXPECT_EQ(view->CreateEmptyStaffCommand(0, 1, false), nullptr);
    Context(Cell(0), 2);
    view->PaintControlCommand(299, 0);
    const MVSystem* system = Bar(0)->system;
    ASSERT_NE(system, nullptr);
    // Hiding is kept per system and indexed by stave, so this reads stave 1 in the system of bar
    // 0.
    EXPECT_TRUE(system->hidden[1]);
    const int steps = Steps();
    Context(Cell(0), 2);
    view->PaintControlCommand(299, 0);
    EXPECT_EQ(Steps(), steps);
    Context(Cell(0), 2);
    view->PaintControlCommand(300, 0);
    EXPECT_FALSE(Bar(0)->system->hidden[1]);
    // Index 7 lies past the end of this score, and in the next line stave 0 holds notes, so
    // neither call has an empty stave to hide.
    EXPECT_EQ(view->CreateEmptyStaffCommand(7, 1, true), nullptr);
    EXPECT_EQ(view->CreateEmptyStaffCommand(0, 0, true), nullptr);
}

TEST_F(MVEditorBarStaffActions, PlaybackSimileAndMeasureNumbers)
{
    Context(Cell(0, 1), 2);
    view->PaintControlCommand(207, 0);
    EXPECT_FALSE(view->pScore->staves[1]->bPlayback);
    Context(Cell(1), 2);
    view->PaintControlCommand(169, 0);
    EXPECT_NE(Cell(1)->simile, nullptr);
    const int steps = Steps();
    // The command ids count up from 305 by mode, so this picks the mode already set and adds no
    // step; 305 itself gives mode 0.
    view->CmMeasureNumber(305 + view->pScore->measureNumberMode);
    EXPECT_EQ(Steps(), steps);
    view->CmMeasureNumber(305);
    EXPECT_EQ(view->pScore->measureNumberMode, 0);
}

TEST_F(MVEditorBarStaffActions, SelectSimilarFindsTheNotesOfTheVoice)
{
    MVNote* note = NoteAt(0, 0);
    Context(note->pitches[0], 7);
    view->PaintControlCommand(303, 0);
    // Bar 0 holds three notes (one a chord of two) and bar 2 one, all voice 1.
    EXPECT_EQ(view->nSelectionCount, 5u);
}

} // namespace
