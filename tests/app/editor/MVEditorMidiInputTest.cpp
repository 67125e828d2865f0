// MIDI step input on the editor view: note events at 960 ticks a quarter,
// as the main window hands them over, become notes, chords, ties and rests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "platform/PClock.h"
#include "platform/PRunLoop.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

constexpr int kQ = 960;

class MVEditorMidiInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        m_clock.SetMonotonicTime(1000, 0);
        m_clock.SetWallTime(1000, 0);
        m_loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&m_clock));
        m_installation = std::make_unique<PRunLoopInstallation>(m_loop.Get());
        m_clockInstallation = std::make_unique<PClockInstallation>(m_clock);
        Fresh();
    }
    // A new view on an empty two-bar score, the window's MIDI flags reset.
    void Fresh()
    {
        m_main.pFocusedView = nullptr;
        m_view.reset();
        m_view = std::make_unique<MVEditorView>(m_main, "");
        m_main.pFocusedView = m_view.get();
        m_main.bMidiInputMetronome = false;
        m_main.bMidiTempoMode = false;
        Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2));
    }
    void TearDown() override
    {
        m_view.reset();
        m_clockInstallation.reset();
        m_installation.reset();
        m_scratch.Restore();
    }
    void Use(const mvtest::ScoreBuilder& builder)
    {
        delete m_view->pScore;
        m_view->pScore = builder.Build().release();
        m_view->UpdateScene();
    }
    void On(int tick, int key) { m_main.AddMidiInputEvent(LMidiEvent(tick, 0x90, key, 100)); }
    void Off(int tick, int key) { m_main.AddMidiInputEvent(LMidiEvent(tick, 0x80, key, 0)); }
    std::string Notes() const { return mvtest::NoteListText(*m_view->pScore); }
    unsigned RestCount(unsigned stave = 0) const
    {
        unsigned n = 0;
        for (uint32_t b = 0; b < m_view->pScore->barCount; ++b)
            for (LListIterator<MVNote> it(m_view->pScore->GetCell(b, stave)->voices[0].notes.GetHead()); it.IsValid();
                 it.Next())
                n += it.Get()->IsRest() ? 1 : 0;
        return n;
    }

    testsupport::ScratchHome m_scratch{"MVEditorMidiInputTest."};
    PManualClock m_clock;
    PRef<PRunLoop> m_loop;
    std::unique_ptr<PRunLoopInstallation> m_installation;
    std::unique_ptr<PClockInstallation> m_clockInstallation;
    MainDialog m_main;
    std::unique_ptr<MVEditorView> m_view;
};

TEST_F(MVEditorMidiInput, ASixteenthLongPressEntersAQuarterAtTheDefaultGrid)
{
    On(0, 60);
    EXPECT_TRUE(m_view->caretMidiInput.Get()) << "the first press shows the caret";
    EXPECT_EQ(Notes(), "") << "the first press only sets the reference";
    Off(240, 60);
    EXPECT_EQ(Notes(), "0 0 0.0000 60 1.0000\n");
    const MVNote* note = m_view->pScore->GetCell(0, 0)->voices[0].notes.GetHead();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->noteType, MVNoteTypeQuarter);
    EXPECT_EQ(note->dots, 0u);
    // One undo step takes the entry back.
    m_view->Undo();
    EXPECT_EQ(Notes(), "");
}

TEST_F(MVEditorMidiInput, KeysWithinTheGridMakeOneChord)
{
    On(0, 60);
    On(100, 64);
    On(200, 67);
    Off(960, 60);
    Off(970, 64);
    Off(980, 67);
    EXPECT_EQ(Notes(), "0 0 0.0000 60 1.0000\n0 0 0.0000 64 1.0000\n0 0 0.0000 67 1.0000\n");
    EXPECT_EQ(m_view->pScore->GetCell(0, 0)->voices[0].notes.GetCount(), 1u);
}

TEST_F(MVEditorMidiInput, APressWhileOthersSoundEndsTheChordAndHeldKeysGoOnTied)
{
    On(0, 60);
    On(kQ, 64);      // ends the C's first quarter
    Off(2 * kQ, 60); // C and E for a quarter, the C tied
    Off(3 * kQ, 64); // the E goes on tied
    EXPECT_EQ(Notes(), "0 0 0.0000 60 2.0000\n0 0 1.0000 64 2.0000\n");
    EXPECT_EQ(m_view->pScore->GetCell(0, 0)->voices[0].notes.GetCount(), 3u);
    EXPECT_TRUE(m_view->bWaitFirstNote);
}

TEST_F(MVEditorMidiInput, ALongNoteIsTiedIntoTheNextBarsAndABarComesBeforeAFullOne)
{
    Use(mvtest::ScoreBuilder()
            .Part("Piano", {mvtest::Standard()})
            .Bars(2)
            .Note(1, 0, 0, 0.65f, MVNoteTypeWhole, {30}));
    m_view->SetBarSelection(0, 1, 0);
    On(0, 62);
    Off(6 * kQ, 62);
    MVScore& score = *m_view->pScore;
    ASSERT_EQ(score.barCount, 3u) << "a bar was inserted before the full one";
    EXPECT_FALSE(m_view->HasBarSelection()) << "the one-bar selection moved the input and went";
    const MVNote* first = score.GetCell(0, 0)->voices[0].notes.GetHead();
    const MVNote* second = score.GetCell(1, 0)->voices[0].notes.GetHead();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->noteType, MVNoteTypeWhole);
    EXPECT_EQ(second->noteType, MVNoteTypeHalf);
    EXPECT_TRUE(first->pitches[0]->Marks().tie);
    EXPECT_EQ(score.GetCell(2, 0)->voices[0].notes.GetHead()->noteType, MVNoteTypeWhole) << "the full bar kept";
    const std::string list = Notes();
    EXPECT_NE(list.find("0 0 0.0000 62 6.0000\n"), std::string::npos) << list;
    // Undo takes the whole entry, the inserted bar with it.
    m_view->Undo();
    EXPECT_EQ(score.barCount, 2u);
}

TEST_F(MVEditorMidiInput, RestsOnlyInTimedModeAndNoneForTwoBars)
{
    struct Case {
        bool timed;
        int secondPress; // ticks
        const char* notes;
        unsigned rests;
    } cases[] = {
        {false, 3 * kQ, "0 0 0.0000 60 1.0000\n0 0 1.0000 62 1.0000\n", 0},
        {true, 3 * kQ, "0 0 0.0000 60 1.0000\n0 0 3.0000 62 1.0000\n", 1},
        {true, 9 * kQ, "0 0 0.0000 60 1.0000\n0 0 1.0000 62 1.0000\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondPress);
        Fresh();
        m_main.bMidiInputMetronome = c.timed;
        On(0, 60);
        Off(kQ, 60);
        On(c.secondPress, 62);
        Off(c.secondPress + kQ, 62);
        EXPECT_EQ(Notes(), c.notes);
        EXPECT_EQ(RestCount(), c.rests);
    }
}

TEST_F(MVEditorMidiInput, TheTempoOfTwoBarsPlayedInFourSecondsIs120)
{
    EXPECT_EQ(m_view->MidiInputEstimateTempo(2, 4000), 120.0f);
    EXPECT_EQ(m_view->MidiInputEstimateTempo(2, 0), 0.0f) << "no time measures no tempo";
    m_view->pScore->bars[0]->tempoBeatUnit = 0;
    EXPECT_EQ(m_view->MidiInputEstimateTempo(2, 4000), 0.0f) << "a tempo unit of 0";
    m_view->pScore->bars[0]->tempoBeatUnit = 64;

    // Eight quarters, the first entered at 0 ms and the last at 4000 ms.
    for (int i = 0; i < 8; ++i) {
        On(i * kQ, 60 + i);
        m_clock.SetMonotonicTime(1000 + (i * 4000 / 7) / 1000, ((i * 4000 / 7) % 1000) * 1000);
        Off(i * kQ + 900, 60 + i);
    }
    EXPECT_EQ(m_main.fEstimatedMidiInputTempo, 120.0f);
}

TEST_F(MVEditorMidiInput, LinkedStavesGetCopiesAndTies)
{
    Use(mvtest::ScoreBuilder().Part("Guitar", {mvtest::Standard(), mvtest::Standard()}).Link(0, 1).Bars(2));
    On(0, 61);
    On(kQ, 65);
    Off(2 * kQ, 61);
    Off(3 * kQ, 65);
    EXPECT_EQ(Notes(), "0 0 0.0000 61 2.0000\n0 0 1.0000 65 2.0000\n"
                       "0 1 0.0000 61 2.0000\n0 1 1.0000 65 2.0000\n");
    // Undo of the entries takes the copies with them.
    m_view->Undo(3);
    EXPECT_EQ(Notes(), "");
}

TEST_F(MVEditorMidiInput, AQuantizationOutsideTheOptionsReadsAsTheDefault)
{
    struct Case {
        int setting;
        const char* notes;
    } cases[] = {
        {9, "0 0 0.0000 60 1.0000\n"},
        {-1, "0 0 0.0000 60 1.0000\n"},
        {4, "0 0 0.0000 60 0.2500\n"},
        {0, "0 0 0.0000 60 4.0000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Fresh();
        LSettingSetInt("Settings", "MidiInputQuantization", c.setting);
        On(0, 60);
        Off(240, 60);
        EXPECT_EQ(Notes(), c.notes);
    }
}

TEST_F(MVEditorMidiInput, AKeyStruckAgainWhileHeldEndsWithItsOneRelease)
{
    On(0, 60);
    On(100, 60);
    Off(kQ, 60);
    EXPECT_TRUE(m_view->bWaitFirstNote) << "no key is left held";
    EXPECT_TRUE(m_view->vecHeldNotes.IsEmpty());
    On(2 * kQ, 62);
    Off(3 * kQ, 62);
    EXPECT_EQ(Notes(), "0 0 0.0000 60 1.0000\n0 0 1.0000 62 1.0000\n");
}

TEST_F(MVEditorMidiInput, EventsOtherThanNotesAndReleasesWithoutPressChangeNothing)
{
    m_main.AddMidiInputEvent(LMidiEvent(0, 0xB0, 64, 127));
    Off(10, 60);
    On(20, 60);
    Off(30, 61);
    Off(35, 60); // under 30 ticks after the reference
    EXPECT_EQ(Notes(), "");
    m_main.bMidiInputEnabled = false;
    On(100, 60);
    Off(1000, 60);
    EXPECT_EQ(Notes(), "");
}

} // namespace
