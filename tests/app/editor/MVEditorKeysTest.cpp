// Keys the editor view handles itself, compared as whole LKey values:
// digits on tablature and percussion pitches, Shift with the arrows, Up
// and Down scrolling, Backspace during MIDI step input, and the wheel's
// fret and instrument edits with Option held.

#include <gtest/gtest.h>

#include <memory>

#include "app/commands/MVCommand.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVStringTuning.h"
#include "app/model/MVTranspose.h"
#include "mac/windows/LKey.h"
#include "platform/core/PClock.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// These tests call an editor view's key and wheel handlers directly and read the outcome back from
// the score, the selection and the command stack. The fixture owns the dialog, the view and a run
// loop on a manual clock, and a test swaps in its own score when the default two-note piano bar
// does not fit. Edits act on the selected pitch, so a test selects one before sending a key. The
// returned bool tells whether the view took the key or left it, and the top of the command stack
// shows whether an undo step was made.
constexpr unsigned kLeft = 0x7Bu << 24, kRight = 0x7Cu << 24, kDown = 0x7Du << 24, kUp = 0x7Eu << 24;
// The key code sits in the top byte and modifier flags are or-ed in, while digits are passed as
// their plain character.
constexpr unsigned kBackspace = 0x33u << 24;

class MVEditorKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        m_clock.SetMonotonicTime(1000, 0);
        // The loop keeps a pointer to m_clock, which is declared before m_loop and so is destroyed
        // after it.
        m_loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&m_clock));
        m_installation = std::make_unique<PRunLoopInstallation>(m_loop.Get());
        m_view = std::make_unique<MVEditorView>(m_main, "");
        m_main.pFocusedView = m_view.get();
        Use(mvtest::ScoreBuilder()
                .Part("Piano", {mvtest::Standard()})
                .Bars(2)
                .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35})
                .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37}));
    }
    void TearDown() override
    {
        // The modifier flags live outside the fixture, and the wheel tests leave Option set.
        // Without this reset it would carry over into the next test.
        PKeyboardSetCurrentModifierFlags(0);
        // The dialog's pointer to the view is cleared before the view is deleted, and the view
        // goes before the run loop installation it was created under.
        m_main.pFocusedView = nullptr;
        m_view.reset();
        m_installation.reset();
        m_scratch.Restore();
    }
    // Replaces the view's score, which the view holds as a raw pointer, so the old one is deleted
    // here. The selection is made of links inside the old score's pitches and has to be dropped
    // first. Note and pitch pointers fetched before this call dangle afterwards.
    void Use(const mvtest::ScoreBuilder& builder)
    {
        m_view->Deselect(false);
        delete m_view->pScore;
        m_view->pScore = builder.Build().release();
        m_view->UpdateScene();
    }
    MVScore& Score() const { return *m_view->pScore; }
    // Follows the list of the first voice only. An empty voice or an index past the end gives
    // null, which the callers here do not expect: they use the result directly.
    MVNote* NoteAt(unsigned bar, unsigned stave, unsigned index) const
    {
        MVNote* note = Score().GetCell(bar, stave)->voices[0].notes.GetHead();
        for (unsigned i = 0; note && i < index; ++i)
            note = static_cast<MVNote*>(note->next);
        return note;
    }
    // Dropping the selection first also ends a fret number being typed, even when the same pitch
    // is selected again. A failed ASSERT leaves only this helper, not the test that called it.
    void SelectOnly(MVPitch* pitch)
    {
        m_view->Deselect(false);
        m_view->Select(&pitch->links[MVPitch::kNoteHeadLink]);
        ASSERT_EQ(m_view->nSelectionCount, 1u);
    }
    bool Key(unsigned value) { return m_view->EvKeyDown(LKey(value)); }
    // Works the fret out from the pitch as it sounds, including the stave's octave transposition.
    // tabPosition counts two per string: 10 is string 5, the top one on the guitar, and 2 is
    // string 1.
    int Fret(const MVPitch& pitch) const
    {
        const MVStave& stave = *pitch.note->GetCell()->stave;
        int32_t string = pitch.tabPosition / 2;
        return stave.GetStringFretFromSemitone(MVComputePitchSemitone(&pitch, MVGetTransposingOctaves(pitch.note)),
                                               string);
    }

    testsupport::ScratchHome m_scratch{"MVEditorKeysTest."};
    PManualClock m_clock;
    PRef<PRunLoop> m_loop;
    std::unique_ptr<PRunLoopInstallation> m_installation;
    MainDialog m_main;
    // Held by pointer so that SetUp can create it after the run loop is installed and TearDown can
    // delete it while that is still in place.
    std::unique_ptr<MVEditorView> m_view;
};

// Typing 1 and then 2 gives fret 12 if the tuning reaches that far. With 10 as the highest fret,
// 12 is out of range and the second digit counts alone, giving 2.
TEST_F(MVEditorKeys, FretDigitsCombineWithinTheTuningsFrets)
{
    struct Case {
        int frets; // 0: no change of the tuning
        int expected;
    } cases[] = {{0, 12}, {10, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frets);
        Use(mvtest::ScoreBuilder()
                .Part("Guitar", {mvtest::Tablature()})
                .Bars(1)
                .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35}));
        MVStave& stave = *Score().GetStave(0);
        if (c.frets)
            stave.tuning.Get()->highestFret = static_cast<uint8_t>(c.frets);
        MVPitch* pitch = NoteAt(0, 0, 0)->pitches[0];
        pitch->tabPosition = 2; // the second string
        SelectOnly(pitch);
        EXPECT_TRUE(Key('1'));
        EXPECT_EQ(Fret(*pitch), 1);
        SelectOnly(pitch); // a new selection: no digit pending
        MVCommand* before = m_view->commandStack.GetCurrent();
        // This key changes nothing, yet it still counts as the first digit of a number: the 2 that
        // follows makes 12.
        EXPECT_TRUE(Key('1')) << "the present fret";
        EXPECT_EQ(m_view->commandStack.GetCurrent(), before) << "no step for no change";
        EXPECT_TRUE(Key('2'));
        EXPECT_EQ(Fret(*pitch), c.expected);
        EXPECT_FALSE(Key('2' | kLKeyCommand)) << "a digit with a modifier is no digit";
    }
}

TEST_F(MVEditorKeys, PercussionDigitsStayWithinThePositionsInstruments)
{
    Use(mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35}));
    const MVDrumKitMap& map = Score().GetStave(0)->GetDrumKitMap(Score());
    // 100 lies outside the scanned positions and means none found. The test needs a position with
    // three or more instruments; one with a single instrument is optional.
    int single = 100, several = 100;
    for (int p = -12; p <= 24; ++p) {
        const uint64_t n = map.GetSharedInstruments(p).GetCount();
        if (n == 1 && single == 100)
            single = p;
        if (n >= 3 && several == 100)
            several = p;
    }
    ASSERT_NE(several, 100) << "the default kit shares a position";
    MVPitch* pitch = NoteAt(0, 0, 0)->pitches[0];
    // Puts the pitch on the given entry of a position's row. The instrument number is turned into
    // a step and an accidental, both are stored, and the change is committed and laid out before
    // the pitch is selected.
    auto place = [&](int position, int index) {
        const LVector<signed char>& row = map.GetSharedInstruments(position);
        MVAccidentalType accidental = MVAccidentalNone;
        const uint32_t step = MVComputePitchNoteValue(pitch, static_cast<uint32_t>(row[index]), accidental);
        pitch->accidental = accidental;
        Score().SetPitchValue(pitch, step);
        Score().CommitChange();
        m_view->UpdateScene();
        SelectOnly(pitch);
        return row;
    };
    // The lambda returns its row by value, so this reference binds to a copy and keeps it alive to
    // the end of the test.
    const LVector<signed char>& row = place(several, 0);
    ASSERT_EQ(pitch->staffPosition, several);
    const unsigned count = static_cast<unsigned>(row.GetCount());
    // Digits count from 1. With three instruments this sends '4', one past the last choice, and
    // '2' below picks row[1].
    EXPECT_FALSE(Key('0' + count + 1)) << "past the position's instruments";
    EXPECT_FALSE(Key('0'));
    EXPECT_TRUE(Key('2'));
    // Step and accidental are turned back into a semitone number, the form in which the row lists
    // its instruments.
    EXPECT_EQ(MVNoteSemitone(pitch->step, pitch->accidental == MVAccidentalNone ? MVAccidentalNatural : pitch->accidental, 0),
              static_cast<uint32_t>(row[1]));
    if (single != 100) {
        place(single, 0);
        EXPECT_FALSE(Key('1')) << "one instrument: nothing to choose";
    }

    // The wheel with Option walks the same row; a notch is one entry.
    place(several, 0);
    PKeyboardSetCurrentModifierFlags(PEventModifierFlagOption);
    m_view->EvMouseWheel(0, 0, 8);
    EXPECT_EQ(MVNoteSemitone(pitch->step, pitch->accidental == MVAccidentalNone ? MVAccidentalNatural : pitch->accidental, 0),
              static_cast<uint32_t>(row[1]));
    // A delta of 8 is one notch, so this is two notches back from row[1]. The walk has to end on
    // the first entry, not come round to the end of the row.
    m_view->EvMouseWheel(0, 0, -16);
    EXPECT_EQ(MVNoteSemitone(pitch->step, pitch->accidental == MVAccidentalNone ? MVAccidentalNatural : pitch->accidental, 0),
              static_cast<uint32_t>(row[0]));
}

// The wheel moves the fret the note shows, on a stave that plays an
// octave away as on any other.
TEST_F(MVEditorKeys, AWheelNotchMovesTheFretByOne)
{
    for (int octaves : {0, 1}) {
        SCOPED_TRACE(octaves);
        // The first pass ends with Option held, and the digit key of the second needs it released.
        PKeyboardSetCurrentModifierFlags(0);
        Use(mvtest::ScoreBuilder().Part("Guitar", {mvtest::Tablature()}).Bars(1).Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35}));
        m_view->pScore->staves[0]->transposeOctaves = octaves;
        MVPitch* pitch = NoteAt(0, 0, 0)->pitches[0];
        pitch->tabPosition = 2;
        SelectOnly(pitch);
        ASSERT_TRUE(Key('3'));
        ASSERT_EQ(Fret(*pitch), 3);
        PKeyboardSetCurrentModifierFlags(PEventModifierFlagOption);
        m_view->EvMouseWheel(0, 0, 8);
        EXPECT_EQ(Fret(*pitch), 4);
        m_view->EvMouseWheel(0, 0, -8);
        EXPECT_EQ(Fret(*pitch), 3);
    }
}

TEST_F(MVEditorKeys, ShiftArrowsNudgeAndMoveOneStep)
{
    MVNote* first = NoteAt(0, 0, 0);
    MVNote* second = NoteAt(0, 0, 1);
    SelectOnly(first->pitches[0]);
    EXPECT_TRUE(Key(kRight | kLKeyShift));
    // The move ends at 1.075, exactly 0.425 before the second note, so that note is not pushed.
    EXPECT_NEAR(first->position, 0.65f + 0.425f, 1e-4f);
    EXPECT_NEAR(second->position, 1.5f, 1e-4f) << "still 0.425 apart";
    EXPECT_FALSE(Key(kRight | kLKeyShift | kLKeyCommand)) << "whole values: an extra modifier does not match";
    m_view->Undo();
    EXPECT_NEAR(first->position, 0.65f, 1e-4f);

    // Shift+Left at 0.4 stays at 0.4001; the last note stops at the limit.
    Score().SetNotePosition(first, 0.4f);
    SelectOnly(first->pitches[0]);
    // A full nudge of 0.425 would end at -0.025, so the lower bound decides.
    EXPECT_TRUE(Key(kLeft | kLKeyShift));
    EXPECT_NEAR(first->position, 0.4001f, 1e-4f);
    SelectOnly(second->pitches[0]);
    const float limit = Score().bars[0]->bodyWidth + Score().bars[0]->extraWidth - 0.4f;
    // Only 0.1 is left before the limit, less than one nudge, so the note is stopped just short of
    // it.
    Score().SetNotePosition(second, limit - 0.1f);
    EXPECT_TRUE(Key(kRight | kLKeyShift));
    EXPECT_NEAR(second->position, limit - 0.0001f, 1e-3f);

    EXPECT_TRUE(Key(kUp | kLKeyShift));
    EXPECT_EQ(second->pitches[0]->step, 38u);
    EXPECT_TRUE(Key(kDown | kLKeyShift));
    EXPECT_TRUE(Key(kDown | kLKeyShift));
    EXPECT_EQ(second->pitches[0]->step, 36u);
    // Each key is its own step, so one Undo goes from 36 back to 37, not to 38.
    m_view->Undo();
    EXPECT_EQ(second->pitches[0]->step, 37u);
}

// On tablature Shift+Up and Down move a pitch to the next string, but
// never onto the string another pitch of its chord is on.
TEST_F(MVEditorKeys, ShiftArrowsNeverPutTwoPitchesOfAChordOnOneString)
{
    // E4 and B4 on a guitar: both would take the top string (frets 0 and
    // 7); the chord gives B4 the B string (fret 12).
    Use(mvtest::ScoreBuilder().Part("Guitar", {mvtest::Tablature()}).Bars(1).Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {37, 41}));
    MVNote* chord = NoteAt(0, 0, 0);
    // The order of pitches within the chord is not assumed; E4 is found by its step, 37.
    MVPitch* e = chord->pitches[0]->step == 37 ? chord->pitches[0] : chord->pitches[1];
    MVPitch* b = e == chord->pitches[0] ? chord->pitches[1] : chord->pitches[0];
    ASSERT_EQ(e->tabPosition, 10);
    ASSERT_EQ(b->tabPosition, 8);
    SelectOnly(b);
    // A refused move must leave no command behind, so the top of the stack is compared as well as
    // the strings.
    MVCommand* before = m_view->commandStack.GetCurrent();
    EXPECT_FALSE(Key(kUp | kLKeyShift)) << "the top string holds E4";
    EXPECT_EQ(m_view->commandStack.GetCurrent(), before);
    EXPECT_EQ(b->tabPosition, 8);
    EXPECT_EQ(e->tabPosition, 10);
    SelectOnly(b);
    EXPECT_TRUE(Key(kDown | kLKeyShift));
    EXPECT_EQ(b->tabPosition, 6) << "the G string is free";
    EXPECT_EQ(e->tabPosition, 10);
    SelectOnly(e);
    EXPECT_TRUE(Key(kDown | kLKeyShift));
    EXPECT_EQ(e->tabPosition, 8) << "E4 on the B string now that B4 left it";
    SelectOnly(e);
    EXPECT_FALSE(Key(kDown | kLKeyShift)) << "the G string holds B4";
    EXPECT_EQ(e->tabPosition, 8);
    EXPECT_EQ(b->tabPosition, 6);
}

// A rest is drawn at its staff position, which the layout leaves alone:
// Shift+Up/Down moves that, and Undo puts it back.
TEST_F(MVEditorKeys, ShiftUpAndDownMoveARest)
{
    Use(mvtest::ScoreBuilder()
            .Part("Piano", {mvtest::Standard()})
            .Bars(1)
            .Rest(0, 0, 0, 0.65f, MVNoteTypeQuarter));
    MVPitch* rest = NoteAt(0, 0, 0)->pitches[0];
    const int32_t start = rest->staffPosition;
    SelectOnly(rest);
    EXPECT_TRUE(Key(kUp | kLKeyShift));
    m_view->UpdateScene();
    EXPECT_EQ(rest->staffPosition, start + 1);
    EXPECT_TRUE(Key(kDown | kLKeyShift));
    EXPECT_TRUE(Key(kDown | kLKeyShift));
    m_view->UpdateScene();
    EXPECT_EQ(rest->staffPosition, start - 1);
    // The moves went to start + 1, start and start - 1. The first Undo therefore gives start, the
    // second start + 1 and the third start again, with the stack empty.
    m_view->Undo();
    EXPECT_EQ(rest->staffPosition, start);
    m_view->Undo();
    m_view->Undo();
    EXPECT_EQ(rest->staffPosition, start);
    EXPECT_EQ(m_view->commandStack.GetCurrent(), nullptr) << "three moves, three steps";
}

TEST_F(MVEditorKeys, UpWithNothingSelectedPans50Pixels)
{
    m_view->SetPixelSize(200, 100);
    m_view->SetScale(1);
    m_view->SetTranslation(-100, -150);
    m_view->ComputeTransformCentered();
    // Read after the transform is computed, so that the differences below come from the keys
    // alone. Up adds 50 to the translation and Down takes it off again.
    const float y = m_view->GetTranslationY();
    EXPECT_TRUE(Key(kUp));
    EXPECT_NEAR(m_view->GetTranslationY() - y, 50, 1e-3f);
    EXPECT_TRUE(Key(kDown));
    EXPECT_NEAR(m_view->GetTranslationY(), y, 1e-3f);
    EXPECT_FALSE(Key(kLeft)) << "plain Left is the window's";
    SelectOnly(NoteAt(0, 0, 0)->pitches[0]);
    EXPECT_FALSE(Key(kUp)) << "with a selection Up is the window's";
}

TEST_F(MVEditorKeys, BackspaceTakesTheLastMidiNoteBack)
{
    Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2));
    EXPECT_FALSE(Key(kBackspace)) << "no caret, no step input";
    // 0x90 is a note-on and 0x80 a note-off. The caret appears with the note-on, but the note
    // enters the score only once the key is released.
    m_main.AddMidiInputEvent(LMidiEvent(0, 0x90, 60, 100));
    ASSERT_TRUE(m_view->caretMidiInput.Get());
    EXPECT_TRUE(Key(kBackspace)) << "an empty first bar: consumed, nothing deleted";
    // Note 60 was still held during the Backspace above and is written all the same. The 960 ticks
    // from press to release become a length of 1.0000, and the next note starts at 1.0000.
    m_main.AddMidiInputEvent(LMidiEvent(960, 0x80, 60, 0));
    m_main.AddMidiInputEvent(LMidiEvent(960, 0x90, 62, 100));
    m_main.AddMidiInputEvent(LMidiEvent(1920, 0x80, 62, 0));
    ASSERT_EQ(mvtest::NoteListText(Score()), "0 0 0.0000 60 1.0000\n0 0 1.0000 62 1.0000\n");
    EXPECT_TRUE(Key(kBackspace));
    EXPECT_EQ(mvtest::NoteListText(Score()), "0 0 0.0000 60 1.0000\n");
    EXPECT_TRUE(Key(kBackspace));
    EXPECT_EQ(mvtest::NoteListText(Score()), "");
}

} // namespace
