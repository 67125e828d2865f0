/*
 * Checks that an edit made on one stave is carried to the matching notes or pitches of the staves
 * linked with it. Each test calls a SetLinked or DeleteLinked method on the view, compares the
 * staves, and looks at the command stack, where the edits of one action form one MVGroupCommand
 * and so one undo step. Counterparts that do not exist are passed over, which shows in the number
 * of commands in the group. The last two tests cover which pitches a notehead change would affect.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/commands/MVCommand.h"
#include "app/commands/MVNoteMarkCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// Three staves linked with each other. Staves 0 and 1 hold a chord (C, E)
// and a G; stave 2 holds only a C, so it has no second note and no E.
class MVLinkedStaveEdits : public ::testing::Test {
protected:
    // The folders are redirected and the run loop is installed before the view is created. The
    // view's own score is then deleted and replaced, after which UpdateScene builds the nodes for
    // the new one.
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        m_clock.SetMonotonicTime(1000, 0);
        m_clock.SetWallTime(1000, 0);
        m_loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&m_clock));
        m_installation = std::make_unique<PRunLoopInstallation>(m_loop.Get());
        m_view = std::make_unique<MVEditorView>(m_main, "");
        m_main.pFocusedView = m_view.get();
        delete m_view->pScore;
        m_view->pScore = mvtest::ScoreBuilder()
                             .Part("Strings", {mvtest::Standard(), mvtest::Standard(), mvtest::Standard()})
                             .Link(0, 1)
                             .Link(0, 2)
                             .Link(1, 2)
                             .Bars(2)
                             .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35, 37})
                             .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {39})
                             .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {35, 37})
                             .Note(0, 1, 0, 1.5f, MVNoteTypeQuarter, {39})
                             .Note(0, 2, 0, 0.5f, MVNoteTypeQuarter, {35})
                             .Build()
                             .release();
        m_view->UpdateScene();
    }
    void TearDown() override
    {
        m_view.reset();
        m_installation.reset();
        m_scratch.Restore();
    }
    // Walks the list anew at each call, so a check made after an undo or redo sees the score as it
    // is now. It gives null past the end, as for NoteAt(2, 1).
    MVNote* NoteAt(unsigned stave, unsigned index) const
    {
        MVNote* note = m_view->pScore->GetCell(0, stave)->voices[0].notes.GetHead();
        for (unsigned i = 0; note && i < index; ++i)
            note = static_cast<MVNote*>(note->next);
        return note;
    }
    // Pitches of the chord are indexed as they were built, 0 for the C and 1 for the E. Null
    // stands for a missing note or pitch, as for PitchAt(2, 0, 1).
    MVPitch* PitchAt(unsigned stave, unsigned index, unsigned pitch) const
    {
        MVNote* note = NoteAt(stave, index);
        return note && pitch < note->pitches.GetCount() ? note->pitches[pitch] : nullptr;
    }
    // Null when the current command is not a group, so tests check it with ASSERT_NE where that
    // matters.
    MVGroupCommand* LastGroup() const
    {
        return dynamic_cast<MVGroupCommand*>(m_view->commandStack.GetCurrent());
    }

    testsupport::ScratchHome m_scratch{"MVLinkedStaveEditsTest."};
    PManualClock m_clock;
    PRef<PRunLoop> m_loop;
    std::unique_ptr<PRunLoopInstallation> m_installation;
    MainDialog m_main;
    std::unique_ptr<MVEditorView> m_view;
};

TEST_F(MVLinkedStaveEdits, ANoteEditReachesEveryLinkedStaveInOneUndoStep)
{
    m_view->SetLinkedDuration(*NoteAt(0, 0), MVNoteTypeHalf);
    for (unsigned stave = 0; stave < 3; ++stave)
        EXPECT_EQ(NoteAt(stave, 0)->noteType, MVNoteTypeHalf) << stave;
    EXPECT_EQ(m_view->commandStack.count, 1u);
    ASSERT_NE(LastGroup(), nullptr);
    EXPECT_STREQ(LastGroup()->GetName(), "Set Duration");
    // One command for each of the three staves, although the stack above counts a single entry.
    EXPECT_EQ(LastGroup()->GetCount(), 3u);
    m_view->Undo();
    for (unsigned stave = 0; stave < 3; ++stave)
        EXPECT_EQ(NoteAt(stave, 0)->noteType, MVNoteTypeQuarter) << stave;
    m_view->Redo();
    EXPECT_EQ(NoteAt(2, 0)->noteType, MVNoteTypeHalf);
}

TEST_F(MVLinkedStaveEdits, CounterpartsAreMatchedByIndexAndAShorterVoiceIsSkipped)
{
    m_view->SetLinkedDot(*NoteAt(0, 1), 1);
    EXPECT_EQ(NoteAt(0, 1)->dots, 1u);
    EXPECT_EQ(NoteAt(1, 1)->dots, 1u);
    // Stave 2 has no note with index 1. Its one note must stay undotted and not stand in for the
    // missing counterpart, which leaves two commands in the group.
    EXPECT_EQ(NoteAt(2, 0)->dots, 0u);
    ASSERT_NE(LastGroup(), nullptr);
    EXPECT_EQ(LastGroup()->GetCount(), 2u);
}

TEST_F(MVLinkedStaveEdits, PitchEditsSkipACounterpartWithoutThatStep)
{
    m_view->SetLinkedAccidental(*PitchAt(0, 0, 1), MVAccidentalSharp);
    EXPECT_EQ(PitchAt(0, 0, 1)->accidental, MVAccidentalSharp);
    EXPECT_EQ(PitchAt(1, 0, 1)->accidental, MVAccidentalSharp);
    // The C of stave 2 must not take the sharp in place of the E that the stave lacks.
    EXPECT_EQ(PitchAt(2, 0, 0)->accidental, MVAccidentalNone);
    EXPECT_EQ(m_view->commandStack.count, 1u);
    m_view->Undo();
    EXPECT_EQ(PitchAt(0, 0, 1)->accidental, MVAccidentalNone);
    EXPECT_EQ(PitchAt(1, 0, 1)->accidental, MVAccidentalNone);
}

TEST_F(MVLinkedStaveEdits, ArticulationsAlreadyThereAddNothingAndRemovingAllReachesEveryNote)
{
    // Gives stave 2 its staccato first, as a command of its own. The linked edit then needs
    // commands for staves 0 and 1 only: two stack entries, the second a group of two.
    m_view->DoCommand(MVSetAccentExecution(m_view->pScore, NoteAt(2, 0), MVAccentStaccato));
    ASSERT_NE(NoteAt(2, 0)->GetArticulationMark(MVAccentStaccato), nullptr);
    m_view->SetLinkedArticulation(*NoteAt(0, 0), MVAccentStaccato);
    ASSERT_EQ(m_view->commandStack.count, 2u);
    ASSERT_NE(LastGroup(), nullptr);
    EXPECT_EQ(LastGroup()->GetCount(), 2u);
    EXPECT_NE(NoteAt(1, 0)->GetArticulationMark(MVAccentStaccato), nullptr);
    // Every note has it now: the action leaves no empty undo step.
    m_view->SetLinkedArticulation(*NoteAt(2, 0), MVAccentStaccato);
    EXPECT_EQ(m_view->commandStack.count, 2u);
    m_view->SetLinkedArticulation(*NoteAt(0, 1), MVAccentNone);
    ASSERT_NE(LastGroup(), nullptr);
    EXPECT_STREQ(LastGroup()->GetName(), "Set Accent");
    // Removal does not pass over notes that have nothing to remove: the two G notes carry no
    // articulation and still get a command each.
    EXPECT_EQ(LastGroup()->GetCount(), 2u);
    m_view->SetLinkedArticulation(*NoteAt(0, 0), MVAccentNone);
    EXPECT_EQ(LastGroup()->GetCount(), 3u);
    for (unsigned stave = 0; stave < 3; ++stave)
        EXPECT_EQ(NoteAt(stave, 0)->GetArticulationMark(MVAccentStaccato), nullptr) << stave;
}

TEST_F(MVLinkedStaveEdits, TheSameSlideAgainTakesItOffEveryLinkedNote)
{
    m_view->SetLinkedSlide(*NoteAt(0, 0), MVSlideOutDown, MVLineStraight);
    EXPECT_STREQ(LastGroup()->GetName(), "Set Indeterminate Slide");
    for (unsigned stave = 0; stave < 3; ++stave)
        ASSERT_NE(NoteAt(stave, 0)->Marks().slideOut, nullptr) << stave;
    // The second call comes from stave 1, so it does not matter from which linked note the slide
    // is taken off.
    m_view->SetLinkedSlide(*NoteAt(1, 0), MVSlideOutDown, MVLineStraight);
    EXPECT_STREQ(LastGroup()->GetName(), "Delete Note Mark");
    for (unsigned stave = 0; stave < 3; ++stave)
        EXPECT_EQ(NoteAt(stave, 0)->Marks().slideOut, nullptr) << stave;
    // Takes back the deletion alone, so the slides of the first call are there again.
    m_view->Undo();
    for (unsigned stave = 0; stave < 3; ++stave)
        EXPECT_NE(NoteAt(stave, 0)->Marks().slideOut, nullptr) << stave;
}

TEST_F(MVLinkedStaveEdits, PitchesThatChangeStepAreCollectedBeforeTheEdit)
{
    // Making the C a rest changes the step by which counterparts are found. If the first note were
    // edited before the others were looked up, their C would no longer match.
    m_view->SetLinkedRest(*PitchAt(0, 0, 0), true);
    EXPECT_TRUE(NoteAt(0, 0)->IsRest());
    EXPECT_TRUE(NoteAt(1, 0)->IsRest());
    EXPECT_TRUE(NoteAt(2, 0)->IsRest());
    m_view->Undo();
    EXPECT_FALSE(NoteAt(2, 0)->IsRest());

    m_view->DeleteLinkedPitch(*PitchAt(0, 0, 1));
    EXPECT_EQ(NoteAt(0, 0)->pitches.GetCount(), 1u);
    EXPECT_EQ(NoteAt(1, 0)->pitches.GetCount(), 1u);
    // Stave 2 never had the E, so its count was 1 before the deletion as well.
    EXPECT_EQ(NoteAt(2, 0)->pitches.GetCount(), 1u);
    m_view->Undo();
    EXPECT_EQ(NoteAt(0, 0)->pitches.GetCount(), 2u);
    EXPECT_EQ(NoteAt(1, 0)->pitches.GetCount(), 2u);
}

TEST_F(MVLinkedStaveEdits, DeletingAShiftSlideThatIsNotThereRunsNothing)
{
    m_view->DeleteLinkedShiftSlide(*PitchAt(0, 0, 0));
    EXPECT_EQ(m_view->commandStack.count, 0u);
    // A group opened for the action must be closed even when it stays empty; otherwise later
    // commands would fall into it.
    EXPECT_EQ(m_view->commandStack.groupDepth, 0u);
}

TEST_F(MVLinkedStaveEdits, AGraceNoteDurationReachesTheLinkedGraceNotes)
{
    MVScore& score = *m_view->pScore;
    // Staves 0 and 1 get a grace note, stave 2 does not. They start as eighths, which is the value
    // the undo at the end has to bring back.
    MVGraceNote* grace = mvtest::AddGraceNote(score, NoteAt(0, 0), {36});
    MVGraceNote* linked = mvtest::AddGraceNote(score, NoteAt(1, 0), {36});
    score.CommitChange();
    m_view->SetLinkedDuration(*grace, MVNoteTypeSixteenth);
    EXPECT_EQ(grace->noteType, MVNoteTypeSixteenth);
    EXPECT_EQ(linked->noteType, MVNoteTypeSixteenth);
    EXPECT_EQ(NoteAt(1, 0)->noteType, MVNoteTypeQuarter);
    m_view->Undo();
    EXPECT_EQ(linked->noteType, MVNoteTypeEighth);
}

TEST_F(MVLinkedStaveEdits, ASlurIsCopiedToEachLinkedPairAndUndoneAsOne)
{
    MVScore& score = *m_view->pScore;
    auto* slur = new MVSlur;
    // Set so that the copy can be seen to carry over the slur's properties and not just its end
    // points.
    slur->bPhraseMark = true;
    ASSERT_TRUE(score.slurs.Add(slur));
    // The slur is attached directly, without a command. SetLinkedSlur takes it into its group
    // along with the copy, so the group holds two commands and one undo also detaches this slur.
    score.AttachSlur(slur, NoteAt(0, 0), NoteAt(0, 1));
    m_view->SetLinkedSlur(*slur);
    // Stave 2 has no second note, so only stave 1 gets a copy.
    ASSERT_EQ(score.slurs.GetCount(), 2u);
    // The order of the two slurs in the score is not assumed.
    MVSlur* copy = score.slurs[0] == slur ? score.slurs[1] : score.slurs[0];
    EXPECT_EQ(copy->start, NoteAt(1, 0));
    EXPECT_EQ(copy->end, NoteAt(1, 1));
    EXPECT_TRUE(copy->bPhraseMark);
    ASSERT_NE(LastGroup(), nullptr);
    EXPECT_STREQ(LastGroup()->GetName(), "Create Slur");
    EXPECT_EQ(LastGroup()->GetCount(), 2u);
    m_view->Undo();
    EXPECT_TRUE(NoteAt(0, 0)->Marks().slurs.IsEmpty());
    EXPECT_TRUE(NoteAt(1, 0)->Marks().slurs.IsEmpty());
    m_view->Redo();
    EXPECT_EQ(NoteAt(1, 1)->Marks().slurs.GetCount(), 1u);
}

TEST_F(MVLinkedStaveEdits, NoteheadChangeSelectionKeepsThePitchesThatWouldChange)
{
    PitchAt(1, 0, 0)->noteHead = static_cast<MVNoteHeadGroup>(1);
    LVector<MVPitch*> pitches;
    m_view->SetBarSelection(0, 1, 1);
    m_view->GetNoteheadChangeSelection(pitches, static_cast<MVNoteHeadGroup>(1));
    // Stave 1 holds C, E and G in bar 0. The C already has the requested notehead, which leaves
    // the E and the G.
    ASSERT_EQ(pitches.GetCount(), 2u);
    EXPECT_EQ(pitches[0], PitchAt(1, 0, 1));
    EXPECT_EQ(pitches[1], PitchAt(1, 1, 0));
    m_view->SetBarSelection(0, 1, static_cast<unsigned>(-1));
    m_view->GetNoteheadChangeSelection(pitches, static_cast<MVNoteHeadGroup>(1));
    // The three staves hold 3 + 3 + 1 = 7 pitches, less the one that already matches. The list is
    // refilled at each call: added to the earlier two, the count would be 8.
    EXPECT_EQ(pitches.GetCount(), 6u);

    m_view->Deselect(false);
    m_view->Select(&PitchAt(0, 0, 0)->links[MVPitch::kNoteHeadLink]);
    m_view->Select(&PitchAt(1, 0, 0)->links[MVPitch::kNoteHeadLink]);
    // With single noteheads selected, they are used in place of the bars. The C of stave 1 drops
    // out again because it would not change.
    m_view->GetNoteheadChangeSelection(pitches, static_cast<MVNoteHeadGroup>(1));
    ASSERT_EQ(pitches.GetCount(), 1u);
    EXPECT_EQ(pitches[0], PitchAt(0, 0, 0));
}

TEST_F(MVLinkedStaveEdits, OnAPercussionStaveTheDrumKitGivesTheShownNotehead)
{
    delete m_view->pScore;
    // F sharp 2 is the closed hi-hat of the built-in kit, drawn with a cross.
    m_view->pScore = mvtest::ScoreBuilder()
                         .Part("Drums", {mvtest::Percussion()})
                         .Bars(1)
                         .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {{24, MVAccidentalSharp}})
                         .Build()
                         .release();
    m_view->UpdateScene();
    LVector<MVPitch*> pitches;
    m_view->SetBarSelection(0, 1, 0);
    // The pitch has no notehead set here, so the comparison uses the one the drum kit shows. The
    // cross is already there and nothing would change, while the normal notehead below would be a
    // change.
    m_view->GetNoteheadChangeSelection(pitches, static_cast<MVNoteHeadGroup>(1));
    EXPECT_EQ(pitches.GetCount(), 0u);
    m_view->GetNoteheadChangeSelection(pitches, MVNoteHeadNormal);
    EXPECT_EQ(pitches.GetCount(), 1u);
}

} // namespace
