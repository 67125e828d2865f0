/*
 * Tests note entry with the mouse, from choosing a tool through hovering to the click that keeps
 * the result. Positions are worked out from the laid-out cells, turned into device points and sent
 * to the view as mouse events. Hovering already changes the score, with a preview note or spare
 * bars, but adds no undo step; a click turns the preview into one. The pointer is therefore moved
 * to a place before it is clicked there. Two tests need no view and ask the operation directly
 * which pitch a height on the stave means.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "app/tools/MVInsertPitchOperation.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// The score has two unlinked staves and two bars in one system. Only bar 0 of stave 0 holds a
// note, a quarter at 0.5, so bar 1 is free for entry.
class MVInsertPitch : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVInsertPitch() : EditorFixture("MVInsertPitchOperationTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before the view is used.
        if (HasFatalFailure())
            return;
        m_main.bPlayNoteAtPlacement = false;
        UseScore(mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                     .Bars(2)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Build());
    }
    MVScore& Score() { return *view->pScore; }
    MVCell& Cell(unsigned bar, unsigned stave) { return *Score().GetBar(bar)->GetCell(stave); }
    // Device point over a cell: x stave heights into the body, v as the
    // operation reads it (0 top line, 1 bottom line).
    LPointTemplate<float> Over(unsigned bar, unsigned stave, float x, float v)
    {
        MVCell& cell = Cell(bar, stave);
        const MVBar& b = *cell.bar;
        const float h = Score().staveHeight;
        // The clef, key, time and repeat widths are in stave heights, as x is, so they are added
        // up before h scales them. Without them x would count from the cell's left edge instead of
        // from where the notes begin.
        const float sx = cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + x) * h;
        const float sy = cell.pageY + v * h;
        return view->mTransform.TransformPoint(sx, sy);
    }
    // The cast cuts the point to whole pixels, so the place the operation reads can lie slightly
    // off the one asked for.
    void Move(LPointTemplate<float> p) { view->EvMouseMove(static_cast<int>(p.x), static_cast<int>(p.y)); }
    void Click(LPointTemplate<float> p)
    {
        view->EvLButtonDown(static_cast<int>(p.x), static_cast<int>(p.y));
        view->EvLButtonUp(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    MVInsertPitchOperation* Operation()
    {
        // The type is checked before the cast, so the result is null while no operation or another
        // kind is running.
        return view->pOperation && view->pOperation->GetOperationType() == kMVOperationInsertPitch
                   ? static_cast<MVInsertPitchOperation*>(view->pOperation)
                   : nullptr;
    }
    // Counts the whole list of voice 0, with rests and with a previewed note.
    uint32_t Notes(unsigned bar, unsigned stave) { return Cell(bar, stave).voices[0].notes.GetCount(); }

};

TEST(MVInsertPitchValue, StavePositionsGiveStepsByClefAndTheyAreClamped)
{
    MVStave stave;
    MVCell cell;
    cell.stave = &stave;
    MVInsertPitchOperation op(MVNoteTypeQuarter, false);
    struct Case {
        MVClefType clef;
        float v;
        int step;
    } cases[] = {
        {MVClefTreble, 1.0f, 37}, {MVClefBass, 1.0f, 25}, {MVClefTreble, 0.0f, 45},
        {MVClefTreble, 9.0f, 25}, {MVClefTreble, -9.0f, 61},
    };
    for (const Case& c : cases) {
        cell.clef = c.clef;
        int value = 0;
        // Starts as a sharp so that the check below proves GetNoteValue sets it to none.
        MVAccidentalType accidental = MVAccidentalSharp;
        op.GetNoteValue(cell, c.v, value, accidental);
        EXPECT_EQ(value, c.step) << c.clef << " " << c.v;
        EXPECT_EQ(accidental, MVAccidentalNone);
    }
    // A cell without a stave has no pitch to give, and the value comes back as -1.
    cell.stave = nullptr;
    int value = 0;
    MVAccidentalType accidental = MVAccidentalNone;
    op.GetNoteValue(cell, 1.0f, value, accidental);
    EXPECT_EQ(value, -1);
}

TEST(MVInsertPitchValue, TablatureTopLineIsTheTopStringsOpenNote)
{
    MVStave stave;
    stave.Set(MVStaffTypeTablature, 6);
    MVStringTuningProps tuning;
    // The strings run from the lowest to the highest, so the top line belongs to the last entry,
    // 64.
    const uint8_t pitches[6] = {40, 45, 50, 55, 59, 64};
    tuning.SetTuning(6, pitches);
    stave.tuning.Assign(new MVStringTuningProps(tuning));
    MVCell cell;
    cell.stave = &stave;
    // Positions count lines and spaces up from the bottom line: six lines have five gaps, two
    // positions each, which makes 10.
    EXPECT_EQ(MVInsertPitchStaffPosition(cell, 0.0f), 10);
    MVInsertPitchOperation op(MVNoteTypeQuarter, false);
    int value = 0;
    MVAccidentalType accidental = MVAccidentalNone;
    op.GetNoteValue(cell, 0.0f, value, accidental);
    // 64 / 12 is 5 octaves of 7 steps, 35, and E is 2 steps above C, so the step is 37.
    EXPECT_EQ(value, (64 / 12) * 7 + 2); // E
}

TEST_F(MVInsertPitch, HoverPreviewsClickKeepsOneStepAndTheToolStays)
{
    // Each note type has two tool numbers, 10 + 2 * type for the note and 11 + 2 * type for the
    // rest. Quarter is type 2, so its note tool is 14 and its rest tool 15.
    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    ASSERT_NE(Operation(), nullptr);
    const uint32_t before = view->commandStack.count;

    Move(Over(1, 0, 2.0f, 1.0f));
    ASSERT_NE(Operation()->pPreviewPitch, nullptr);
    EXPECT_EQ(Operation()->pPreviewPitch->step, 37u);
    // The preview is a real note in the voice, so it counts here although the undo stack has not
    // moved.
    EXPECT_EQ(Notes(1, 0), 1u);
    EXPECT_EQ(view->commandStack.count, before);

    // The next move takes the first preview back.
    Move(Over(1, 0, 2.0f, 0.5f));
    EXPECT_EQ(Notes(1, 0), 1u);
    // Half a stave height down is four steps below the top line, 45 - 4 = 41.
    EXPECT_EQ(Operation()->pPreviewPitch->step, 41u);

    Click(Over(1, 0, 2.0f, 0.5f));
    EXPECT_EQ(view->commandStack.count, before + 1);
    ASSERT_NE(Operation(), nullptr);
    // The click has made the note permanent, so the operation no longer holds it as a preview, and
    // the count shows it was not entered twice.
    EXPECT_EQ(Operation()->pPreviewPitch, nullptr);
    EXPECT_EQ(Notes(1, 0), 1u);

    // A chord pitch on the entered note, then undo.
    Move(Over(1, 0, 2.0f, 1.0f));
    Click(Over(1, 0, 2.0f, 1.0f));
    EXPECT_EQ(Cell(1, 0).voices[0].notes.GetHead()->pitches.GetCount(), 2u);
    // The first undo takes the chord pitch and the second the note itself. The tool stays active
    // and previews again afterwards.
    view->Undo();
    view->Undo();
    EXPECT_EQ(Notes(1, 0), 0u);
    ASSERT_NE(Operation(), nullptr);
    Move(Over(1, 0, 3.0f, 1.0f));
    EXPECT_NE(Operation()->pPreviewPitch, nullptr);

    // The last move left a preview in the bar; the right button has to take it out again.
    view->EvRButtonUp(10, 10);
    EXPECT_EQ(Notes(1, 0), 0u);
}

TEST_F(MVInsertPitch, NothingShowsOverPaperOrOverANoteOfAnotherKind)
{
    m_main.SetTool(11 + 2 * MVNoteTypeQuarter, 0); // quarter rest
    ASSERT_NE(Operation(), nullptr);
    const uint32_t before = view->commandStack.count;
    // This is where the fixture's quarter note stands. A rest cannot join it, and neither can the
    // eighth note tried below, so there is no preview and the click adds no step.
    Move(Over(0, 0, 0.5f, 0.5f));
    EXPECT_EQ(Operation()->pPreviewPitch, nullptr);
    Click(Over(0, 0, 0.5f, 0.5f));
    EXPECT_EQ(view->commandStack.count, before);

    m_main.SetTool(10 + 2 * MVNoteTypeEighth, 0);
    Move(Over(0, 0, 0.5f, 0.5f));
    EXPECT_EQ(Operation()->pPreviewPitch, nullptr);

    // A negative page position is outside the music, where a move and a click must both do
    // nothing.
    const LPointTemplate<float> paper = view->mTransform.TransformPoint(-50.f, -50.f);
    Move(paper);
    EXPECT_EQ(Operation()->pPreviewPitch, nullptr);
    Click(paper);
    EXPECT_EQ(view->commandStack.count, before);
    EXPECT_EQ(Notes(0, 0), 1u);
}

TEST_F(MVInsertPitch, RestToolEntersARest)
{
    m_main.SetTool(11 + 2 * MVNoteTypeHalf, 0);
    Move(Over(1, 0, 1.0f, 0.5f));
    Click(Over(1, 0, 1.0f, 0.5f));
    ASSERT_EQ(Notes(1, 0), 1u);
    const MVNote* rest = Cell(1, 0).voices[0].notes.GetHead();
    EXPECT_TRUE(rest->IsRest());
    EXPECT_EQ(rest->noteType, MVNoteTypeHalf);
}

// A note entered where a hidden rest keeps the time takes that rest's place
// as it would a printed one's: what is left of the rest stays hidden, and
// the undo brings the hidden rest back.
TEST_F(MVInsertPitch, ANoteTakesTheTimeOfAHiddenRest)
{
    MVVoice& voice = Cell(1, 0).voices[0];
    auto add = [&](MVNote* note, float x, MVNoteType type) {
        note->noteType = type;
        Score().SetNotePosition(note, x);
        Score().AttachNote(note, &voice);
        return note;
    };
    // The argument is evaluated first, so the note is already in the voice when its pitch is
    // attached.
    Score().AttachPitch(MVScore::CreatePitch(35, MVAccidentalNone, 78),
                        add(MVScore::CreateNote(), 0.5f, MVNoteTypeQuarter));
    MVNote* hidden = add(MVScore::CreateRest(), 1.5f, MVNoteTypeHalf);
    hidden->bInvisible = true;
    Score().AttachPitch(MVScore::CreatePitch(35, MVAccidentalNone, 78),
                        add(MVScore::CreateNote(), 3.5f, MVNoteTypeQuarter));
    Score().CommitChange();
    view->UpdateScene();
    // Writes the voice as text: n for a note, i for a hidden rest, r for a visible one, each
    // followed by its type number, where 1 is a half and 2 a quarter.
    auto shape = [&]() {
        std::string out;
        for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
            out += std::string(out.empty() ? "" : " ") + (!n->IsRest() ? "n" : n->IsInvisibleRest() ? "i" : "r") +
                   std::to_string(n->noteType);
        return out;
    };
    ASSERT_EQ(shape(), "n2 i1 n2");

    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    // The hidden half starts at 1.5 and lasts two quarters, so 2.5 is its second quarter. The
    // first quarter stays as a hidden rest and the new note takes the other.
    Move(Over(1, 0, 2.5f, 0.5f));
    Click(Over(1, 0, 2.5f, 0.5f));
    EXPECT_EQ(shape(), "n2 i2 n2 n2") << "a quarter of the hidden half is left, hidden";
    // Four quarters of 64 make 256, so the entry has neither lengthened nor shortened the voice.
    EXPECT_EQ(Score().GetTotalNoteTime(&voice), 256.0f);

    view->Undo();
    EXPECT_EQ(shape(), "n2 i1 n2");
    // Undo puts back the very same rest object, not an equal new one.
    EXPECT_EQ(static_cast<MVNote*>(voice.notes.GetHead()->next), hidden);
}

// A pitch clicked into a chord places the chord's accidentals at once, as
// a redo of the step places them.
TEST_F(MVInsertPitch, APitchAddedToAChordPlacesItsAccidentalsAtOnce)
{
    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    const LPointTemplate<float> bottom = Over(1, 0, 2.0f, 1.0f);
    Move(bottom);
    Click(bottom);
    ASSERT_EQ(Notes(1, 0), 1u);
    MVNote* chord = Cell(1, 0).voices[0].notes.GetHead();
    // Two sharps a second apart, not placed yet.
    chord->pitches[0]->accidental = MVAccidentalSharp;
    Score().AttachPitch(MVScore::CreatePitch(chord->pitches[0]->step + 1, MVAccidentalSharp, 78), chord);
    Score().CommitChange();
    view->UpdateScene();
    ASSERT_EQ(chord->pitches.GetCount(), 2u);
    // Clears any offsets the commit may have set, so a difference found after the click comes from
    // the click.
    for (MVPitch* p : chord->pitches)
        p->accidentalOffset = 0;

    // The top line is step 45, well away from the sharps at 37 and 38, so the click adds a third
    // pitch to the chord.
    const LPointTemplate<float> top = Over(1, 0, 2.0f, 0.0f);
    Move(top);
    Click(top);
    ASSERT_EQ(Notes(1, 0), 1u);
    ASSERT_EQ(chord->pitches.GetCount(), 3u);
    std::vector<float> placed;
    for (MVPitch* p : chord->pitches)
        placed.push_back(p->accidentalOffset);
    EXPECT_NE(placed[0], placed[1]) << "the two sharps side by side";
    view->Undo();
    view->Redo();
    std::vector<float> redone;
    for (MVPitch* p : chord->pitches)
        redone.push_back(p->accidentalOffset);
    // The offsets are compared exactly: the click and the redo must lay out the chord alike.
    EXPECT_EQ(placed, redone);
}

// Step input from a keyboard goes on where the mouse entered a note.
TEST_F(MVInsertPitch, TheStepInputPositionFollowsTheNoteEntered)
{
    // Starts at bar 0 and stave 0, so finding 1 and 1 afterwards shows that both have moved.
    view->nInputBar = 0;
    view->nInputStave = 0;
    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    const LPointTemplate<float> p = Over(1, 1, 2.0f, 1.0f);
    Move(p);
    Click(p);
    ASSERT_EQ(Notes(1, 1), 1u);
    EXPECT_EQ(view->nInputBar, 1u);
    EXPECT_EQ(view->nInputStave, 1u);
}

TEST_F(MVInsertPitch, BarsAreAppendedBelowTheEndAndTakenBackOverTheMusic)
{
    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    const uint32_t bars = Score().barCount;
    // Sixty stave heights under the top line of bar 1, far below the score's only system.
    const LPointTemplate<float> below = Over(1, 0, 2.0f, 60.0f);
    Move(below);
    EXPECT_GT(Score().barCount, bars);
    EXPECT_LE(Score().barCount, bars + MVInsertPitchOperation::kMaxAppendedBars);
    EXPECT_EQ(Operation()->nAppendedBars, Score().barCount - bars);
    // Back over the music the pending bars go, and the operation's own count of them returns to 0
    // with them.
    Move(Over(0, 0, 2.0f, 1.0f));
    EXPECT_EQ(Score().barCount, bars);
    EXPECT_EQ(Operation()->nAppendedBars, 0u);

    // Cancelling drops pending bars; a tool change cancels.
    Move(below);
    EXPECT_GT(Score().barCount, bars);
    m_main.SetTool(kMVToolSelection, 0);
    EXPECT_EQ(Score().barCount, bars);
}

// The numbers of note entry, stated here: a pitch joins a note within 0.325
// stave heights of the pointer, an entered pitch has velocity 78, and at
// most 8 bars are added past the end.
TEST_F(MVInsertPitch, EntryJoinsNotesWithinAThirdOfAStaveAtVelocity78AndAddsAtMost8Bars)
{
    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    // Same x but another height: a click at the top gives step 45 against the 37 already entered,
    // so it can join as a chord pitch.
    const LPointTemplate<float> top = Over(1, 0, 2.0f, 0.0f);
    const LPointTemplate<float> bottom = Over(1, 0, 2.0f, 1.0f);
    Move(bottom);
    Click(bottom);
    ASSERT_EQ(Notes(1, 0), 1u);
    MVNote* entered = Cell(1, 0).voices[0].notes.GetHead();
    ASSERT_EQ(entered->pitches.GetCount(), 1u);
    EXPECT_EQ(entered->pitches[0]->velocity, 78u);
    // Read back from the note instead of taken as 2.0, because whole-pixel mouse points can shift
    // the entry slightly, and the cases below leave only 0.005 on either side of the limit.
    const float t = entered->GetBarPosition();

    // The note moved away from where the pointer reads: within the
    // tolerance a click adds a chord pitch, beyond it a new note.
    struct Case {
        float offset;
        uint32_t notes;
    };
    for (const Case& c : {Case{0.32f, 1u}, Case{-0.32f, 1u}, Case{0.33f, 2u}, Case{-0.33f, 2u}}) {
        SCOPED_TRACE(c.offset);
        // Set from t each time, so the offsets do not add up. The move is made on the model
        // directly, and the undo below takes back just the click.
        Score().SetNotePosition(entered, t + c.offset);
        Score().CommitChange();
        view->UpdateScene();
        Move(top);
        Click(top);
        EXPECT_EQ(Notes(1, 0), c.notes);
        view->Undo();
        ASSERT_EQ(Notes(1, 0), 1u);
        ASSERT_EQ(entered->pitches.GetCount(), 1u);
    }

    // Far below the last bar: eight bars, no more.
    const uint32_t bars = Score().barCount;
    Move(Over(1, 0, 2.0f, 400.0f));
    EXPECT_EQ(Score().barCount, bars + 8);
    // Going further down adds nothing: the limit counts from the score's own bars, with those
    // already pending included.
    Move(Over(1, 0, 2.0f, 800.0f));
    EXPECT_EQ(Score().barCount, bars + 8);
}

TEST_F(MVInsertPitch, AFullLastBarGetsASpareBarThatOnlyAClickBehindItKeeps)
{
    // Four quarters fill bar 1, the last one, which is what makes the hover below add a third bar.
    for (float x : {0.5f, 1.5f, 2.5f, 3.5f}) {
        MVNote* note = MVScore::CreateNote();
        note->noteType = MVNoteTypeQuarter;
        Score().SetNotePosition(note, x);
        Score().AttachNote(note, &Cell(1, 0).voices[0]);
        Score().AttachPitch(MVScore::CreatePitch(35, MVAccidentalNone, 78), note);
    }
    Score().CommitChange();
    view->UpdateScene();
    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    Move(Over(1, 0, 0.5f, 1.0f));
    EXPECT_EQ(Score().barCount, 3u);
    Click(Over(1, 0, 0.5f, 1.0f));
    // The click landed in bar 1, so its pitch is kept, 37 beside 35, while the spare bar behind is
    // dropped.
    EXPECT_EQ(Score().barCount, 2u);
    EXPECT_EQ(Cell(1, 0).voices[0].notes.GetHead()->pitches.GetCount(), 2u);

    Move(Over(1, 0, 1.5f, 1.0f));
    ASSERT_EQ(Score().barCount, 3u);
    // Bar 2 exists only because of the hover just before. Over reads its cell, so that move has to
    // come first.
    Move(Over(2, 0, 1.0f, 1.0f));
    Click(Over(2, 0, 1.0f, 1.0f));
    EXPECT_EQ(Score().barCount, 3u);
    EXPECT_EQ(Notes(2, 0), 1u);
    view->Undo();
    // The bar kept by the click belongs to the same step as its note, and one undo removes both.
    EXPECT_EQ(Score().barCount, 2u);
}

TEST_F(MVInsertPitch, ANewNoteGoesOnTheLinkedStaveInTheSameStep)
{
    MVStave* a = Score().GetStave(0);
    MVStave* b = Score().GetStave(1);
    // The link is made in both directions, one call for each stave.
    ASSERT_TRUE(a->AddLinkedStave(*b));
    ASSERT_TRUE(b->AddLinkedStave(*a));
    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    const uint32_t before = view->commandStack.count;
    Move(Over(1, 0, 2.0f, 1.0f));
    Click(Over(1, 0, 2.0f, 1.0f));
    ASSERT_EQ(Notes(1, 1), 1u);
    EXPECT_EQ(Cell(1, 1).voices[0].notes.GetHead()->pitches[0]->step, 37u);
    EXPECT_EQ(view->commandStack.count, before + 1);
    view->Undo();
    EXPECT_EQ(Notes(1, 0), 0u);
    EXPECT_EQ(Notes(1, 1), 0u);
}


// Strict auto format: a whole note clicked into an empty 3/4 bar becomes a
// dotted half tied to a quarter at the start of the next bar, in one step.
TEST_F(MVInsertPitch, StrictWholeNoteInThreeFourIsADottedHalfTiedToAQuarter)
{
    UseScore(mvtest::ScoreBuilder()
                 .Part("Piano", {mvtest::Standard()})
                 .Bars(2)
                 .Systems(1)
                 .Time(0, MVTimeNumbers, 3, 4)
                 .Build());
    Score().bStrictMode = true;
    m_main.SetTool(10 + 2 * MVNoteTypeWhole, 0);
    const int32_t steps = view->commandStack.currentIndex;
    Move(Over(0, 0, 1.0f, 0.5f));
    Click(Over(0, 0, 1.0f, 0.5f));
    EXPECT_EQ(view->commandStack.currentIndex, steps + 1);
    // The fourth beat goes into bar 1, which is already there, so no bar is added.
    ASSERT_EQ(Score().barCount, 2u);
    const MVNote* a = Cell(0, 0).voices[0].notes.GetHead();
    const MVNote* b = Cell(1, 0).voices[0].notes.GetHead();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->noteType, MVNoteTypeHalf);
    EXPECT_EQ(a->dots, 1u);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(b->noteType, MVNoteTypeQuarter);
    EXPECT_EQ(b->dots, 0u);
    ASSERT_EQ(a->pitches.GetCount(), 1u);
    ASSERT_EQ(b->pitches.GetCount(), 1u);
    EXPECT_EQ(a->pitches[0]->step, b->pitches[0]->step);
    EXPECT_NE(a->pitches[0]->Marks().tie, nullptr);
    view->Undo();
    EXPECT_EQ(Cell(0, 0).voices[0].notes.GetCount(), 0u);
    EXPECT_EQ(Cell(1, 0).voices[0].notes.GetCount(), 0u);
    view->Redo();
    EXPECT_EQ(Cell(0, 0).voices[0].notes.GetCount(), 1u);
    EXPECT_EQ(Cell(1, 0).voices[0].notes.GetCount(), 1u);
    // Free mode, the default: the bar takes the whole note as it is.
    view->Undo();
    // The undo before this has emptied both bars, so the same click now shows only what the mode
    // changes.
    Score().bStrictMode = false;
    Move(Over(0, 0, 1.0f, 0.5f));
    Click(Over(0, 0, 1.0f, 0.5f));
    ASSERT_NE(Cell(0, 0).voices[0].notes.GetHead(), nullptr);
    EXPECT_EQ(Cell(0, 0).voices[0].notes.GetHead()->noteType, MVNoteTypeWhole);
    EXPECT_EQ(Cell(1, 0).voices[0].notes.GetCount(), 0u);
}

} // namespace
