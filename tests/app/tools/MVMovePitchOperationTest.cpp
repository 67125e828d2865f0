// Dragging one notehead: the pitch follows the pointer, the note moves
// along the bar pushing its neighbours, across bar lines where the system
// lets it; the release leaves one "Move Pitch" step for all of it.

#include <gtest/gtest.h>

#include <memory>

#include "app/commands/MVCommand.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVTranspose.h"
#include "app/tools/MVMovePitchOperation.h"
#include "platform/core/PClock.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// Drives the pitch drag operations directly, without the view's own mouse handling: the pointer is
// written into the view, then Start, EvMouseMove, EvLButtonUp and Finish are called in that order.
// Grab stores the starting point and later moves are measured from it, so a drag can return
// exactly to where it began. The tests compare steps, positions, bars and strings during the drag,
// after the release and after undo or cancel. A derived fixture does the same for a group of
// selected pitches. The operation works on pitches of the score and on the view, so it is dropped
// before either of them.
class MVMovePitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        // The folders are redirected and the run loop is installed before the view is made, so the
        // view is constructed with both in place.
        m_scratch.UseOwnXdgFolders();
        m_clock.SetMonotonicTime(1000, 0);
        m_loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&m_clock));
        m_installation = std::make_unique<PRunLoopInstallation>(m_loop.Get());
        m_view = std::make_unique<MVEditorView>(m_main, "");
        m_main.pFocusedView = m_view.get();
        // Two quarters in the first bar, two bars on one system.
        Use(mvtest::ScoreBuilder()
                .Part("Piano", {mvtest::Standard()})
                .Bars(2)
                .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35})
                .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37}));
    }
    void TearDown() override
    {
        // The modifier flags are set through a free function and not through the fixture, so a
        // test that holds Shift or Control would pass them on to the next one without this.
        PKeyboardSetCurrentModifierFlags(0);
        // Taken down against the order of setup: first the operation, which was given the view,
        // then the window's pointer to the view, the view itself, and last the loop installation.
        m_op.reset();
        m_main.pFocusedView = nullptr;
        m_view.reset();
        m_installation.reset();
        m_scratch.Restore();
    }
    void Use(const mvtest::ScoreBuilder& builder)
    {
        // The operation points at a pitch of the old score, so it goes before that score is
        // deleted.
        m_op.reset();
        delete m_view->pScore;
        // The view holds its score as a raw pointer, so release hands the ownership over and the
        // line above deletes the previous one.
        m_view->pScore = builder.Build().release();
        m_view->UpdateScene();
    }
    MVScore& Score() const { return *m_view->pScore; }
    // Counts rests as well as notes. An index past the end gives null, because the loop stops when
    // the list runs out.
    MVNote* NoteAt(unsigned bar, unsigned stave, unsigned index) const
    {
        MVNote* note = Score().GetCell(bar, stave)->voices[0].notes.GetHead();
        for (unsigned i = 0; note && i < index; ++i)
            note = static_cast<MVNote*>(note->next);
        return note;
    }
    // Grabs the head where it stands.
    void Grab(MVPitch* pitch)
    {
        ASSERT_TRUE(pitch && pitch->note);
        m_op = std::make_unique<MVMovePitchOperation>(pitch);
        m_op->Init(m_view.get());
        const MVCell& cell = *pitch->note->GetCell();
        const float unit = Score().staveHeight;
        // The operation is initialised first and then asked for the page position of the bar's
        // body and of the cell. Bar positions and pitch heights are in stave heights, so both are
        // multiplied by the unit before they are added.
        m_start.x = m_op->BodyStartX(cell) + pitch->note->GetBarPosition() * unit;
        m_start.y = m_op->CellY(cell) + MVPitchStaveHeightFromPosition(pitch) * unit;
        // The operation reads the pointer from the view, so it has to stand on the head before
        // Start is called.
        m_view->ptCursor = m_start;
        ASSERT_EQ(m_op->Start(), MVOperationContinue);
    }
    // dx in stave units, steps as staff steps up.
    void MoveTo(float dx, int steps)
    {
        const float unit = Score().staveHeight;
        // Measured from the grab point, not from the last move. Page y grows downwards, so steps
        // up are subtracted, each an eighth of a stave height: two steps lift the pointer by 0.25.
        m_view->ptCursor = {m_start.x + dx * unit, m_start.y - static_cast<float>(steps) * 0.125f * unit};
        m_op->EvMouseMove();
    }
    void Release()
    {
        // EvLButtonUp just reports that the drag is over; Finish is called here by hand because
        // the view is not running this operation.
        EXPECT_EQ(m_op->EvLButtonUp(), MVOperationFinished);
        m_op->Finish();
        m_op.reset();
    }
    // The furthest position for a note in the bar: 0.4 stave heights before its right end. The
    // result is in the same unit as a note's position and can be compared with it directly.
    float RightLimit(unsigned bar) const { return Score().bars[bar]->bodyWidth + Score().bars[bar]->extraWidth - 0.4f; }

    testsupport::ScratchHome m_scratch{"MVMovePitchOperationTest."};
    PManualClock m_clock;
    PRef<PRunLoop> m_loop;
    std::unique_ptr<PRunLoopInstallation> m_installation;
    // Declared before m_view so that it outlives the view constructed with it.
    MainDialog m_main;
    std::unique_ptr<MVEditorView> m_view;
    std::unique_ptr<MVMovePitchOperation> m_op;
    LPointTemplate<float> m_start{0, 0};
};

TEST_F(MVMovePitch, ADragPastTheNextNotePushesItIntoTheNextBarAndBack)
{
    MVNote* first = NoteAt(0, 0, 0);
    MVNote* second = NoteAt(0, 0, 1);
    const float limit = RightLimit(0);
    Grab(first->pitches[0]);
    // Taking off the start position of 0.65 puts the pointer half a stave height past the limit.
    MoveTo(limit + 0.5f - 0.65f, 0);
    EXPECT_EQ(second->GetCell()->bar->index, 1u) << "pushed into the next bar";
    // A note pushed over the bar line lands 0.4 into the next bar, while the dragged note stays in
    // its own bar just short of the limit.
    EXPECT_NEAR(second->position, 0.4f, 1e-4f);
    EXPECT_NEAR(first->position, limit - 0.0001f, 1e-4f) << "the dragged note stops at the limit";
    EXPECT_FALSE(m_op->IsResumable());

    // The push is worked out from where the notes stood at the start of the drag, so going back
    // returns the neighbour to its old bar and position.
    MoveTo(0, 0);
    EXPECT_EQ(second->GetCell()->bar->index, 0u) << "and back when the drag returns";
    EXPECT_NEAR(second->position, 1.5f, 1e-4f);
    EXPECT_NEAR(first->position, 0.65f, 1e-4f);

    // Goes out a second time, now two steps up, so 35 becomes 37. The release makes one step of
    // the pitch, the position and the pushed neighbour, which a single undo and redo carry
    // together.
    MoveTo(limit + 0.5f - 0.65f, 2);
    Release();
    EXPECT_EQ(first->pitches[0]->step, 37u);
    MVCommand* step = m_view->commandStack.GetCurrent();
    ASSERT_TRUE(step);
    EXPECT_STREQ(step->GetName(), "Move Pitch");
    m_view->Undo();
    EXPECT_EQ(first->pitches[0]->step, 35u);
    EXPECT_EQ(second->GetCell()->bar->index, 0u);
    EXPECT_NEAR(first->position, 0.65f, 1e-4f);
    EXPECT_NEAR(second->position, 1.5f, 1e-4f);
    m_view->Redo();
    EXPECT_EQ(second->GetCell()->bar->index, 1u);
}

TEST_F(MVMovePitch, ASystemsLastBarOrAMultiMeasureRestHoldsTheNotesAtTheLimit)
{
    // One bar a system, so the next bar starts a new system. In the other score the next bar is on
    // the same system but is a multi-measure rest. Either way the note is held in its own bar.
    const mvtest::ScoreBuilder lastOfSystem = mvtest::ScoreBuilder()
                                                  .Part("Piano", {mvtest::Standard()})
                                                  .Bars(2)
                                                  .Systems(1)
                                                  .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35})
                                                  .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37});
    const mvtest::ScoreBuilder beforeRest = mvtest::ScoreBuilder()
                                                .Part("Piano", {mvtest::Standard()})
                                                .Bars(2)
                                                .MultiRest(1, 3)
                                                .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35})
                                                .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37});
    for (const mvtest::ScoreBuilder* builder : {&lastOfSystem, &beforeRest}) {
        Use(*builder);
        MVNote* second = NoteAt(0, 0, 1);
        const float limit = RightLimit(0);
        Grab(second->pitches[0]);
        MoveTo(limit + 3.0f, 0);
        EXPECT_EQ(second->GetCell()->bar->index, 0u);
        EXPECT_NEAR(second->position, limit - 0.0001f, 1e-4f);
        // Cancel puts the note back but leaves the operation object alive; Use drops it before the
        // next score is built.
        m_op->Cancel();
        EXPECT_NEAR(second->position, 1.5f, 1e-4f);
    }
}

TEST_F(MVMovePitch, ShiftKeepsThePitchAndAClickAddsNothing)
{
    MVNote* first = NoteAt(0, 0, 0);
    Grab(first->pitches[0]);
    // A move of no distance followed by the release counts as a click, and the history stays
    // empty.
    MoveTo(0, 0);
    Release();
    EXPECT_EQ(m_view->commandStack.GetCurrent(), nullptr) << "a click is no edit";

    // Set before the head is grabbed and held until the release. The three steps up are then
    // ignored, while the position goes from 0.65 to 0.95.
    PKeyboardSetCurrentModifierFlags(PEventModifierFlagShift);
    Grab(first->pitches[0]);
    MoveTo(0.3f, 3);
    EXPECT_EQ(first->pitches[0]->step, 35u) << "Shift: in time only";
    EXPECT_NEAR(first->position, 0.95f, 1e-3f);
    Release();
    ASSERT_TRUE(m_view->commandStack.GetCurrent());
}

TEST_F(MVMovePitch, LinkedNotesFollowAndOneUndoTakesAllBack)
{
    Use(mvtest::ScoreBuilder()
            .Part("Guitar", {mvtest::Standard(), mvtest::Tablature()})
            .Link(0, 1)
            .Bars(2)
            .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35})
            .Note(0, 1, 0, 0.65f, MVNoteTypeQuarter, {35}));
    MVPitch* tab = NoteAt(0, 1, 0)->pitches[0];
    // A start string is set by hand so that the undo below has a definite value to return to.
    tab->tabPosition = 4;
    MVNote* note = NoteAt(0, 0, 0);
    Grab(note->pitches[0]);
    MoveTo(0.5f, 2);
    Release();
    EXPECT_EQ(note->pitches[0]->step, 37u);
    EXPECT_EQ(tab->step, 37u);
    // The linked tablature pitch takes the new step of 37, but its tabPosition must be a string
    // that can play it. Copying the position from the standard stave could break that.
    EXPECT_TRUE(MVIsPitchValidOnTabStavePosition(tab, tab->tabPosition))
        << tab->tabPosition << ": the string it plays on, never the standard stave's position";
    EXPECT_NEAR(NoteAt(0, 1, 0)->position, note->position, 1e-4f);
    m_view->Undo();
    EXPECT_EQ(note->pitches[0]->step, 35u);
    EXPECT_EQ(tab->step, 35u);
    EXPECT_EQ(tab->tabPosition, 4);
    EXPECT_NEAR(NoteAt(0, 1, 0)->position, 0.65f, 1e-4f);
}

TEST_F(MVMovePitch, CancelRestoresTheStartStringStringZeroToo)
{
    Use(mvtest::ScoreBuilder().Part("Guitar", {mvtest::Tablature()}).Bars(1).Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35}));
    // String 0 is a real string, so a restore that took 0 for "nothing saved" would fail here.
    // Cancel leaves the pitch as it was, and the same score serves both passes.
    for (int string : {0, 4}) {
        SCOPED_TRACE(string);
        MVPitch* pitch = NoteAt(0, 0, 0)->pitches[0];
        pitch->tabPosition = string;
        Grab(pitch);
        MoveTo(0, -4);
        MoveTo(0, 4);
        m_op->Cancel();
        EXPECT_EQ(pitch->tabPosition, string);
        EXPECT_EQ(pitch->step, 35u);
        // Drops the cancelled operation before the next pass sets a new string on the same pitch.
        m_op.reset();
    }
}

// A head dragged up a tablature stave stops below the string another
// pitch of its chord is on.
TEST_F(MVMovePitch, ATablatureDragNeverTakesTheStringOfAnotherPitchOfTheChord)
{
    Use(mvtest::ScoreBuilder().Part("Guitar", {mvtest::Tablature()}).Bars(1).Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {37, 41}));
    MVNote* chord = NoteAt(0, 0, 0);
    // Finds the two pitches by step, so the test does not depend on their order in the chord.
    MVPitch* e = chord->pitches[0]->step == 37 ? chord->pitches[0] : chord->pitches[1];
    MVPitch* b = e == chord->pitches[0] ? chord->pitches[1] : chord->pitches[0];
    ASSERT_EQ(e->tabPosition, 10);
    ASSERT_EQ(b->tabPosition, 8);
    Grab(b);
    // Tries each distance up from one to six steps, as the string must stay free at every stop of
    // the drag. The release leaves b on 8, because the string at 10 is taken by the other pitch.
    for (int steps = 1; steps <= 6; ++steps) {
        MoveTo(0, steps);
        EXPECT_NE(b->tabPosition, e->tabPosition) << steps;
        EXPECT_EQ(e->tabPosition, 10) << steps;
    }
    Release();
    EXPECT_EQ(e->tabPosition, 10);
    EXPECT_EQ(b->tabPosition, 8);
}

TEST_F(MVMovePitch, AGraceNoteMovesOnlyUpAndDown)
{
    MVNote* second = NoteAt(0, 0, 1);
    MVGraceNote* grace = mvtest::AddGraceNote(Score(), second, {33});
    ASSERT_TRUE(grace);
    Score().CommitChange();
    m_view->UpdateScene();
    const float before = second->position;
    Grab(grace->pitches[0]);
    // The sideways part is large enough to show on an ordinary note. Here just the two steps up
    // count, from 33 to 35, and the note that carries the grace note keeps its place.
    MoveTo(-0.8f, 2);
    EXPECT_EQ(grace->pitches[0]->step, 35u);
    EXPECT_NEAR(second->position, before, 1e-4f) << "its note stays";
    Release();
    m_view->Undo();
    EXPECT_EQ(grace->pitches[0]->step, 33u);
}

TEST_F(MVMovePitch, ARestLandsOnEvenStaffPositions)
{
    Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(1).Rest(0, 0, 0, 0.65f, MVNoteTypeQuarter));
    MVPitch* rest = NoteAt(0, 0, 0)->pitches[0];
    Grab(rest);
    // Three steps is an odd distance: added unchanged to an even position it would give an odd
    // one, so the drag has to settle on an even position.
    MoveTo(0, 3);
    EXPECT_EQ(rest->staffPosition % 2, 0);
    Release();
    m_view->Undo();
    EXPECT_EQ(rest->staffPosition, NoteAt(0, 0, 0)->pitches[0]->staffPosition);
}

// A rest goes up by where it is drawn, on a percussion stave too (where
// its step never changes); a click without a move leaves it.
TEST_F(MVMovePitch, ARestIsDraggedUpOnEveryStaveAndAClickLeavesIt)
{
    for (const mvtest::StaveSpec& stave : {mvtest::Standard(), mvtest::Percussion()}) {
        SCOPED_TRACE(static_cast<int>(stave.type));
        m_view->CloseRadialMenu(); // the click's menu, on the last score
        Use(mvtest::ScoreBuilder().Part("P", {stave}).Bars(1).Rest(0, 0, 0, 0.65f, MVNoteTypeQuarter));
        MVPitch* rest = NoteAt(0, 0, 0)->pitches[0];
        const int before = rest->staffPosition;
        // Use does not empty the history, so the second stave starts with the step of the first,
        // and the counts are compared with this value instead of with zero.
        const unsigned entries = m_view->commandStack.count;
        Grab(rest);
        MoveTo(0, 0);
        Release();
        EXPECT_EQ(m_view->commandStack.count, entries) << "a click";
        EXPECT_EQ(rest->staffPosition, before);
        Grab(rest);
        // Two steps keep the position on the even grid, so the rest moves by exactly 2. It is read
        // from staffPosition, since the step would show nothing on the percussion stave.
        MoveTo(0, 2);
        Release();
        EXPECT_EQ(rest->staffPosition, before + 2);
        EXPECT_EQ(m_view->commandStack.count, entries + 1);
    }
}

} // namespace

#include "app/tools/MVMoveMultiplePitchOperation.h"

namespace {

// A chord and a quarter on a stave linked to a second one, a note on a
// third stave of its own, and a rest.
class MVMovePitchGroup : public MVMovePitch {
protected:
    void SetUp() override
    {
        MVMovePitch::SetUp();
        // Staves 0 and 1 are linked and carry the same chord and quarter; the Bass on stave 2 has
        // no link, so it moves only when its own pitch is selected.
        Use(mvtest::ScoreBuilder()
                .Part("Guitar", {mvtest::Standard(), mvtest::Standard()})
                .Part("Bass", {mvtest::Standard()})
                .Link(0, 1)
                .Bars(2)
                .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35, 37})
                .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {39})
                .Rest(0, 0, 0, 2.5f, MVNoteTypeQuarter)
                .Note(0, 1, 0, 0.65f, MVNoteTypeQuarter, {35, 37})
                .Note(0, 1, 0, 1.5f, MVNoteTypeQuarter, {39})
                .Note(0, 2, 0, 0.65f, MVNoteTypeWhole, {28}));
    }
    // The clicked pitch has to be one of the selected ones. The heads are selected in the view as
    // well, since releasing without a move changes that selection.
    void GrabGroup(std::vector<MVPitch*> selected, MVPitch* clicked)
    {
        for (MVPitch* p : selected)
            m_view->Select(&p->links[MVPitch::kNoteHeadLink]);
        LVector<MVPitch*> pitches;
        for (MVPitch* p : selected)
            pitches.Add(p);
        // The constructor empties the vector it is given, so pitches cannot be used for anything
        // else afterwards.
        m_group = std::make_unique<MVMoveMultiplePitchOperation>(pitches, clicked);
        EXPECT_TRUE(pitches.IsEmpty()) << "taken over";
        m_group->Init(m_view.get());
        const MVCell& cell = *clicked->note->GetCell();
        const float unit = Score().staveHeight;
        m_start.x = MVMoveBodyStartX(Score(), cell) + clicked->note->GetBarPosition() * unit;
        m_start.y = MVMoveCellY(Score(), cell) + MVPitchStaveHeightFromPosition(clicked) * unit;
        m_view->ptCursor = m_start;
        ASSERT_EQ(m_group->Start(), MVOperationContinue);
    }
    void GroupTo(float dx, int steps)
    {
        const float unit = Score().staveHeight;
        m_view->ptCursor = {m_start.x + dx * unit, m_start.y - static_cast<float>(steps) * 0.125f * unit};
        m_group->EvMouseMove();
    }
    void GroupRelease()
    {
        EXPECT_EQ(m_group->EvLButtonUp(), MVOperationFinished);
        m_group->Finish();
        m_group.reset();
    }
    // The inherited teardown resets just the single drag operation, so each test lets this one go
    // through GroupRelease while the view still exists.
    std::unique_ptr<MVMoveMultiplePitchOperation> m_group;
};

TEST_F(MVMovePitchGroup, EveryPitchMovesByTheClickedStepsAndOnlyTheClickedNoteInTime)
{
    MVNote* chord = NoteAt(0, 0, 0);
    MVNote* quarter = NoteAt(0, 0, 1);
    MVNote* rest = NoteAt(0, 0, 2);
    MVNote* bass = NoteAt(0, 2, 0);
    const int restPosition = rest->pitches[0]->staffPosition;
    GrabGroup({chord->pitches[0], chord->pitches[1], bass->pitches[0], rest->pitches[0]}, chord->pitches[0]);
    // The clicked chord goes from 0.65 to 1.85, past the quarter at 1.5, which is pushed to 0.425
    // beyond it, at 2.275. The selected pitches gain two steps each: 35 to 37, 37 to 39 and 28 to
    // 30.
    GroupTo(1.2f, 2);
    EXPECT_EQ(chord->pitches[0]->step, 37u);
    EXPECT_EQ(chord->pitches[1]->step, 39u);
    EXPECT_EQ(bass->pitches[0]->step, 30u);
    EXPECT_EQ(rest->pitches[0]->staffPosition, restPosition) << "rests stay";
    EXPECT_NEAR(chord->position, 1.85f, 1e-3f);
    EXPECT_NEAR(quarter->position, 1.85f + 0.425f, 1e-3f) << "pushed";
    EXPECT_NEAR(bass->position, 0.65f, 1e-4f) << "only the clicked note moves in time";
    // Far beyond the end of the bar. A single drag would push the neighbours into the next bar
    // here; a group drag holds them before the limit.
    GroupTo(40.0f, 2);
    EXPECT_EQ(rest->GetCell()->bar->index, 0u) << "nothing leaves the bar";
    EXPECT_LT(rest->position, RightLimit(0));
    GroupRelease();
    EXPECT_EQ(NoteAt(0, 1, 0)->pitches[0]->step, 37u) << "the linked stave follows";

    // One undo takes back the steps on all three staves as well as the positions of the dragged,
    // the pushed and the linked notes.
    m_view->Undo();
    EXPECT_EQ(chord->pitches[0]->step, 35u);
    EXPECT_EQ(chord->pitches[1]->step, 37u);
    EXPECT_EQ(bass->pitches[0]->step, 28u);
    EXPECT_EQ(NoteAt(0, 1, 0)->pitches[0]->step, 35u);
    EXPECT_NEAR(chord->position, 0.65f, 1e-4f);
    EXPECT_NEAR(quarter->position, 1.5f, 1e-4f);
    EXPECT_NEAR(NoteAt(0, 1, 0)->position, 0.65f, 1e-4f);
}

TEST_F(MVMovePitchGroup, AClickNarrowsTheSelectionAndControlKeepsIt)
{
    MVNote* chord = NoteAt(0, 0, 0);
    MVNote* bass = NoteAt(0, 2, 0);
    GrabGroup({chord->pitches[0], bass->pitches[0]}, chord->pitches[0]);
    // A release without a move is a click: it reduces the selection of two heads to one and
    // records no step.
    GroupRelease();
    EXPECT_EQ(m_view->nSelectionCount, 1u);
    EXPECT_EQ(m_view->commandStack.GetCurrent(), nullptr);

    // Clears the head still selected, so the second round counts just what GrabGroup selects.
    m_view->Deselect(false);
    PKeyboardSetCurrentModifierFlags(PEventModifierFlagControl);
    GrabGroup({chord->pitches[0], bass->pitches[0]}, chord->pitches[0]);
    GroupRelease();
    EXPECT_EQ(m_view->nSelectionCount, 2u) << "Control (Super) keeps the group";
}

} // namespace
