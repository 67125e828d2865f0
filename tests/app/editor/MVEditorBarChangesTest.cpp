// The builders of layout and bar-level changes: key shifts by direction,
// the room a begin repeat takes at the start of the next system, filling
// with rests, and the note value of a selection.

#include <gtest/gtest.h>

#include "app/commands/MVSignatureCommands.h"
#include "library/core/LSettings.h"
#include "tests/support/MVEditorFixture.h"

namespace {

class MVEditorBarChanges : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVEditorBarChanges() : EditorFixture("MVEditorBarChangesTest.") {}
};

// The key change transposes by the tonic difference in the asked
// direction: C to F up a fourth, down a fifth; C sharp to D flat not at
// all, the notes only spelled again for the new key.
TEST_F(MVEditorBarChanges, KeyChangeShiftsByDirection)
{
    struct Case {
        MVKeyType from;
        MVKeyType to;
        int direction;
        int shift;
        // The staff steps that shift makes.
        int steps;
    };
    const Case cases[] = {
        {MVKeyC, MVKeyType(8), 1, 5, 3},        {MVKeyC, MVKeyType(8), -1, -7, -4},
        {MVKeyC, MVKeyType(8), 0, 0, 0},        {MVKeyType(7), MVKeyType(12), 1, 0, 1},
        {MVKeyType(7), MVKeyType(12), -1, 0, 1},
    };
    for (const Case& c : cases) {
        // Middle C (step 35) on one stave.
        UseScore(mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard()})
                     .Bars(1)
                     .Key(0, c.from)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                     .Build());
        MVBar* bar = view->pScore->GetBar(0);
        MVPitch* pitch = NoteAt(0, 0)->pitches[0];
        const int before = MVComputePitchSemitone(pitch, 0);
        const int step = int(pitch->step);
        MVCommand* command = MVSetKeyExecution(*view->pScore, *bar, c.to, true, c.direction);
        ASSERT_NE(command, nullptr);
        view->DoCommand(command);
        EXPECT_EQ(view->pScore->GetCell(0, 0)->key, c.to);
        EXPECT_EQ(int(pitch->step) - step, c.steps) << c.from << " to " << c.to << " direction " << c.direction;
        EXPECT_EQ(int(MVComputePitchSemitone(pitch, 0)) - before, c.shift);
    }
}

TEST_F(MVEditorBarChanges, KeyChangeOfOneCellOrEveryStave)
{
    UseScore(mvtest::MakeEveryStaffTypeScore(2));
    MVCell& cell = *view->pScore->GetCell(0, 0);
    EXPECT_EQ(view->CreateChangeKeySignatureCommand(cell, cell.key), nullptr);

    view->bKeySingleStaffOnly = true;
    view->DoCommand(view->CreateChangeKeySignatureCommand(cell, MVKeyType(1)));
    EXPECT_EQ(cell.key, MVKeyType(1));
    EXPECT_EQ(view->pScore->GetCell(0, 1)->key, MVKeyC);
    view->Undo();

    view->bKeySingleStaffOnly = false;
    MVCommand* all = view->CreateChangeKeySignatureCommand(cell, MVKeyType(1));
    auto* group = dynamic_cast<MVGroupCommand*>(all);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetName(), "Change key signature of multiple staves");
    view->DoCommand(all);
    for (unsigned s = 0; s < view->pScore->staveCount; ++s)
        EXPECT_EQ(view->pScore->GetCell(0, s)->key,
                  view->pScore->GetStave(s)->staffType == MVStaffTypePercussion ? MVKeyC : MVKeyType(1))
            << "stave " << s;
    // Every stave already has it: nothing to build.
    EXPECT_EQ(MVSetKeyExecution(*view->pScore, *cell.bar, MVKeyType(1), true, 0), nullptr);
}

TEST_F(MVEditorBarChanges, TimeSignatureOnlyWhenItDiffers)
{
    UseScore(mvtest::MakeEveryStaffTypeScore(3));
    MVBar* bar = view->pScore->GetBar(0);
    EXPECT_EQ(view->CreateChangeTimeSignatureCommand(bar, bar->timeSignature), nullptr);
    EXPECT_EQ(view->CreateChangeTimeSignatureCommand(nullptr, MVTimeSignature{}), nullptr);
    MVTimeSignature waltz;
    waltz.beats = 3;
    view->DoCommand(view->CreateChangeTimeSignatureCommand(bar, waltz));
    EXPECT_EQ(bar->timeSignature, waltz);
}

// Six bars, three a system: a begin repeat at the end of the first system
// moves to the start of the second, whose first roomy bar gives up 0.4.
TEST_F(MVEditorBarChanges, BeginRepeatAtSystemEndShrinksTheNextSystemsFirstRoomyBar)
{
    UseScore(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(6).Systems(3).Build());
    MVScore& score = *view->pScore;
    ASSERT_EQ(score.systemCount, 2u);
    MVBar* last = score.GetBar(2);
    MVBar* next = score.GetBar(3);
    const float width = next->bodyWidth;
    ASSERT_GT(width + next->extraWidth, 1.2f);

    MVCommand* command = view->CreateBarLineChangeCommand(last, MVBarLineBeginRepeat, false);
    auto* group = dynamic_cast<MVGroupCommand*>(command);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetName(), "Set Bar Line Type");
    EXPECT_EQ(group->GetCount(), 2u);
    view->DoCommand(command);
    EXPECT_EQ(last->endBarLine, MVBarLineBeginRepeat);
    EXPECT_NEAR(next->bodyWidth, width + next->extraWidth - 0.4f, 1e-5f);
    view->Undo();
    EXPECT_FLOAT_EQ(next->bodyWidth, width);

    // The same type again: nothing.
    view->Redo();
    EXPECT_EQ(view->CreateBarLineChangeCommand(last, MVBarLineBeginRepeat, false), nullptr);

    // In the middle of a system, or on the last system: the line alone.
    for (unsigned index : {1u, 5u}) {
        MVCommand* plain = view->CreateBarLineChangeCommand(score.GetBar(index), MVBarLineBeginRepeat, false);
        EXPECT_NE(plain, nullptr);
        EXPECT_EQ(dynamic_cast<MVGroupCommand*>(plain), nullptr) << "bar " << index;
        delete plain;
    }
    // A bar line other than a begin repeat at a system's end: plain too.
    MVCommand* end = view->CreateBarLineChangeCommand(score.GetBar(2), MVBarLineEnd, false);
    EXPECT_EQ(dynamic_cast<MVGroupCommand*>(end), nullptr);
    delete end;
}

TEST_F(MVEditorBarChanges, FillWithRestsOnlyForPartlyFilledVoices)
{
    UseScore(mvtest::ScoreBuilder()
                 .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                 .Bars(3)
                 .Note(0, 0, 0, 0.5f, MVNoteTypeWhole, {35})
                 .Note(1, 1, 2, 0.5f, MVNoteTypeHalf, {35})
                 .Build());
    // Bar 0 full, bar 2 empty: nothing to fill.
    EXPECT_EQ(view->CreateFillWithRestsCommand(0, 1), nullptr);
    EXPECT_EQ(view->CreateFillWithRestsCommand(2, 1), nullptr);
    EXPECT_EQ(view->CreateFillWithRestsCommand(5, 3), nullptr);
    MVCommand* fill = view->CreateFillWithRestsCommand(0, 3);
    ASSERT_NE(fill, nullptr);
    EXPECT_STREQ(fill->GetName(), "Fill measure with rests");
    delete fill;
}

TEST_F(MVEditorBarChanges, AutoLayoutOfABar)
{
    UseScore(mvtest::ScoreBuilder()
                 .Part("Piano", {mvtest::Standard()})
                 .Bars(1)
                 .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                 .Note(0, 0, 0, 0.9f, MVNoteTypeQuarter, {36})
                 .Build());
    EXPECT_EQ(view->CreateAutoLayoutCommand(nullptr), nullptr);
    MVCommand* layout = view->CreateAutoLayoutCommand(view->pScore->GetBar(0));
    ASSERT_NE(layout, nullptr);
    EXPECT_STREQ(layout->GetName(), "Layout Notes");
    const float before = NoteAt(0, 1)->position;
    view->DoCommand(layout);
    EXPECT_NE(NoteAt(0, 1)->position, before);
    view->Undo();
    EXPECT_EQ(NoteAt(0, 1)->position, before);
}

TEST_F(MVEditorBarChanges, NoteValueOfTheSelection)
{
    UseScore(NotesInBarsZeroAndTwoScore());
    // The whole bar 0 of stave 0 as a bar range.
    view->SetBarSelection(0, 1, 0);
    const unsigned entries = view->commandStack.count;
    view->SetNoteDurationSelected(MVNoteTypeQuarter);
    EXPECT_EQ(view->commandStack.count, entries) << "every note is a quarter already";

    view->SetNoteDurationSelected(MVNoteTypeEighth);
    ASSERT_NE(view->commandStack.GetCurrent(), nullptr);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Change Duration of Selection");
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(NoteAt(0, i)->noteType, MVNoteTypeEighth);
    EXPECT_EQ(NoteAt(2, 0)->noteType, MVNoteTypeQuarter);
    view->Undo();
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(NoteAt(0, i)->noteType, MVNoteTypeQuarter);
}

} // namespace

namespace {

// Note input with "Auto Format New Notes" on re-spaces the bar in the same
// undo step; the first note on a standard stave shows the move hint.
class MVEditorAutoFormat : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVEditorAutoFormat() : EditorFixture("MVEditorBarChangesTest.") {}
    LPointTemplate<float> Over(unsigned bar, float x, float v)
    {
        MVCell& cell = *view->pScore->GetCell(bar, 0);
        const MVBar& b = *cell.bar;
        const float h = view->pScore->staveHeight;
        return view->mTransform.TransformPoint(
            cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + x) * h, cell.pageY + v * h);
    }
    void Click(LPointTemplate<float> p)
    {
        view->EvMouseMove(int(p.x), int(p.y));
        view->EvLButtonDown(int(p.x), int(p.y));
        view->EvLButtonUp(int(p.x), int(p.y));
    }
};

TEST_F(MVEditorAutoFormat, NewNoteIsSpacedInTheSameUndoStep)
{
    for (bool format : {false, true}) {
        m_main.bPlayNoteAtPlacement = false;
        m_main.bAutoFormatNewNotes = format;
        view->SetTool(kMVToolSelection, 0);
        view->commandStack.Reset();
        UseScore(mvtest::ScoreBuilder()
                     .Part("Piano", {mvtest::Standard()})
                     .Bars(2)
                     .Systems(1)
                     .Note(0, 0, 0, 3.0f, MVNoteTypeQuarter, {35})
                     .Build());
        m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
        const float before = NoteAt(0, 0)->position;
        const unsigned entries = view->commandStack.count;
        Click(Over(0, 0.8f, 1.0f));
        ASSERT_EQ(view->pScore->GetCell(0, 0)->voices[0].notes.GetCount(), 2u);
        EXPECT_EQ(view->commandStack.count, entries + 1);
        EXPECT_EQ(NoteAt(0, 1)->position != before, format) << "format " << format;
        view->Undo();
        EXPECT_EQ(view->pScore->GetCell(0, 0)->voices[0].notes.GetCount(), 1u);
        EXPECT_EQ(NoteAt(0, 0)->position, before);
    }
}

// The first note entered tells how to go on with it: on a standard stave
// how to move it with the keys, elsewhere how the wheel changes it.
TEST_F(MVEditorAutoFormat, TheFirstNoteShowsTheHintOfItsStave)
{
    const struct {
        mvtest::StaveSpec stave;
        float v; // stave heights below the top line
        const char* hint;
    } cases[] = {
        {mvtest::Standard(), 1.0f, "Use SHIFT + arrow keys to move the selected note(s)."},
        {mvtest::Tablature(), 1.0f, "Change the fret number by typing the number or using Shift + mouse wheel"},
        {mvtest::Percussion(), 0.5f, "Multiple instruments can be mapped on the same note position. Change the instrument "
                               "using Shift + mouse wheel or select the note from the radial menu."},
        {mvtest::Numbered(), 1.0f, "Press SHIFT + Up/Down or Mousewheel Up/Down to change the pitch of the numbered note"},
    };
    m_main.bPlayNoteAtPlacement = false;
    // The pitch menu that opens on the new note has a hint of its own.
    LUserSettingSetString("Settings", "ShowRadialInfobar", "0");
    for (const auto& c : cases) {
        m_main.szInfoBarText[0] = 0;
        m_main.bArrowKeyHint = false;
        // The last case's menu and selection go with its score.
        view->CloseRadialMenu();
        view->SetTool(kMVToolSelection, 0);
        view->Deselect(false);
        view->commandStack.Reset();
        UseScore(mvtest::ScoreBuilder().Part("P", {c.stave}).Bars(2).Systems(1).Build());
        m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
        Click(Over(0, 1.0f, c.v));
        ASSERT_EQ(view->pScore->GetCell(0, 0)->voices[0].notes.GetCount(), 1u) << c.hint;
        EXPECT_STREQ(m_main.szInfoBarText, c.hint);
        EXPECT_EQ(m_main.bArrowKeyHint, c.stave.type == MVStaffTypeStandard) << c.hint;
    }
}

// Moving the note with Shift and an arrow key ends the hint that said so.
TEST_F(MVEditorAutoFormat, ShiftArrowEndsTheMoveHint)
{
    m_main.bPlayNoteAtPlacement = false;
    UseScore(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Systems(1).Build());
    m_main.SetTool(10 + 2 * MVNoteTypeQuarter, 0);
    Click(Over(0, 1.0f, 1.0f));
    ASSERT_TRUE(m_main.bArrowKeyHint);
    ASSERT_TRUE(m_main.bInfoBarShown);
    MVNote* note = view->pScore->GetCell(0, 0)->voices[0].notes.GetHead();
    ASSERT_NE(note, nullptr);
    view->Deselect(false);
    view->Select(&note->pitches[0]->links[MVPitch::kNoteHeadLink]);
    EXPECT_TRUE(view->EvKeyDown(LKey((0x7Cu << 24) | kLKeyShift)));
    EXPECT_FALSE(m_main.bArrowKeyHint);
    EXPECT_FALSE(m_main.bInfoBarShown);
}

} // namespace
