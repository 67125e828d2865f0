/*
 * Checks transposing from the view's command down to the notes, keys and chord symbols, and back
 * again through undo. The dialog is never drawn: a presenter function takes its place, notes the
 * range it was offered and writes the answer that the test put in a global record beforehand. A
 * test therefore builds a score, fills in the answer, runs the command and then reads pitches,
 * keys and the command history. The last tests take the dialog record and the chord name function
 * on their own, without a score.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/commands/MVCommand.h"
#include "app/editor/MVTransposeDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVTranspose.h"
#include "app/model/MVPredefinedChords.h"
#include "mac/dialogs/LAlert.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// What the presenter answers, and what it was shown.
struct DialogAnswer {
    bool ok = true;
    int interval = 0;
    // Minus one means no target key: the command then moves by the interval. A key from 0 upwards
    // makes it move into that key instead.
    int key = -1;
    // When false, a move into a key still shifts the notes but leaves the key signatures alone.
    bool changeKeys = true;
    // Used with a target key: 0 takes the nearer way, 1 goes up, 2 goes down.
    int direction = 0;
    int shown = 0;
    // The range the command offered, copied from the dialog so that a test can look at it after
    // the dialog is gone.
    int lowest = 0;
    int highest = 0;
    int initialInterval = 0;
};
// Shared by the presenter and the tests. SetUp puts the defaults back, so a test names only the
// values it cares about, and has to do so before it runs the command.
DialogAnswer g_answer;
int g_alerts = 0;
std::string g_alertText;

// Stands in for the user. The starting interval is read before it is overwritten, because the
// dialog uses the same field for its first value and for the answer.
bool Answer(MVTransposeDialog& dialog)
{
    ++g_answer.shown;
    g_answer.lowest = dialog.nLowest;
    g_answer.highest = dialog.nHighest;
    g_answer.initialInterval = dialog.nInterval;
    dialog.nInterval = g_answer.interval;
    dialog.nTargetKey = g_answer.key;
    dialog.bChangeKeySignatures = g_answer.changeKeys;
    dialog.nDirection = g_answer.direction;
    return g_answer.ok;
}

int CountAlert(const LAlert& alert)
{
    ++g_alerts;
    // Caption, text and first button are joined with bars, so that one comparison covers all
    // three.
    g_alertText = std::string(alert.GetCaption()) + "|" + alert.GetText() + "|" + alert.GetButtonText(0);
    return 1;
}

// Stave 0 and a tablature stave 1 linked with it, and a stave 2 of its own;
// a C4 on each in bar 0 and an E4 in bar 2.
class MVEditorTranspose : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scratch home and its folders come first, so that the settings the view uses are not
        // the user's own.
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        m_clock.SetMonotonicTime(1000, 0);
        m_clock.SetWallTime(1000, 0);
        m_loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&m_clock));
        m_installation = std::make_unique<PRunLoopInstallation>(m_loop.Get());
        g_answer = DialogAnswer{};
        g_alerts = 0;
        MVTransposeDialog::SetPresenter(Answer);
        LAlert::SetPresenter(CountAlert);
    }
    // Builds a fresh view around the score and may be called several times in one test; each call
    // replaces the view before it. The view comes with a score of its own, which is deleted before
    // the new one takes its place, or it would leak. The view owns the new score from then on.
    void Make(mvtest::ScoreBuilder builder)
    {
        m_view = std::make_unique<MVEditorView>(m_main, "");
        m_main.pFocusedView = m_view.get();
        delete m_view->pScore;
        m_view->pScore = builder.Build().release();
        m_view->UpdateScene();
    }
    // With the default of -1 no key change is put in. A value from 0 on starts a second key region
    // at bar 2.
    void MakeDefault(int keyFromBar2 = -1)
    {
        mvtest::ScoreBuilder b;
        b.Part("Guitar", {mvtest::Standard(), mvtest::Tablature(6)})
            .Part("Piano", {mvtest::Standard()})
            .Link(0, 1)
            .Bars(3);
        if (keyFromBar2 >= 0)
            b.Key(2, keyFromBar2);
        for (unsigned s = 0; s < 3; ++s) {
            b.Note(0, s, 0, 0.5f, MVNoteTypeQuarter, {35});
            b.Note(2, s, 0, 0.5f, MVNoteTypeQuarter, {37});
        }
        Make(b);
    }
    void TearDown() override
    {
        // The presenters are global and would otherwise stay in force for later tests.
        MVTransposeDialog::SetPresenter(nullptr);
        LAlert::SetPresenter(nullptr);
        // The view goes while the run loop is still installed, and the scratch home is given back
        // last.
        m_view.reset();
        m_installation.reset();
        m_scratch.Restore();
    }
    MVCell* Cell(unsigned bar, unsigned stave) const { return m_view->pScore->GetCell(bar, stave); }
    // Reads the first pitch of the first note in the cell's first voice. The result is 0 when
    // there is no note or the note has no pitch, so a lost note shows up as a wrong number and not
    // as a crash.
    uint32_t Semitone(unsigned bar, unsigned stave) const
    {
        MVNote* note = Cell(bar, stave)->voices[0].notes.GetHead();
        return note && !note->pitches.IsEmpty() ? MVComputePitchSemitone(note->pitches[0], 0) : 0;
    }
    // The command that the next undo would take back; null when there is none, so tests check it
    // before using it.
    MVCommand* Last() const { return m_view->commandStack.GetCurrent(); }

    testsupport::ScratchHome m_scratch{"MVEditorTransposeTest."};
    PManualClock m_clock;
    PRef<PRunLoop> m_loop;
    std::unique_ptr<PRunLoopInstallation> m_installation;
    MainDialog m_main;
    std::unique_ptr<MVEditorView> m_view;
};

TEST_F(MVEditorTranspose, TheWholeScoreByAnIntervalIsOneStepThatUndoes)
{
    MakeDefault();
    g_answer.interval = 2;
    m_view->CmTranspose();
    EXPECT_EQ(g_answer.shown, 1);
    // The offered range has to include both 0 and 2, or the answer of 2 would be pulled back into
    // the range.
    EXPECT_LE(g_answer.lowest, 0);
    EXPECT_GE(g_answer.highest, 2);
    EXPECT_EQ(g_answer.initialInterval, 0);
    const uint32_t c4 = MVNoteSemitone(35, MVAccidentalNone, 0);
    // Steps over stave 1, the tablature, which the test with a linked stave looks at.
    for (unsigned s = 0; s < 3; s += 2)
        EXPECT_EQ(Semitone(0, s), c4 + 2) << s;
    ASSERT_EQ(m_view->commandStack.count, 1u);
    EXPECT_STREQ(Last()->GetName(), "Transpose");
    m_view->Undo();
    EXPECT_EQ(Semitone(0, 0), c4);
    EXPECT_EQ(Semitone(0, 2), c4);
}

TEST_F(MVEditorTranspose, ZeroIntervalCancelAndNoPresenterChangeNothing)
{
    MakeDefault();
    m_view->CmTranspose(); // interval 0
    g_answer.interval = 3;
    g_answer.ok = false;
    m_view->CmTranspose();
    MVTransposeDialog::SetPresenter(nullptr);
    m_view->CmTranspose();
    // Three commands but two answers: without a presenter the third one is not answered and counts
    // as cancelled.
    EXPECT_EQ(g_answer.shown, 2);
    EXPECT_EQ(m_view->commandStack.count, 0u);
    EXPECT_EQ(Semitone(0, 0), MVNoteSemitone(35, MVAccidentalNone, 0));
}

TEST_F(MVEditorTranspose, OneStaffWithALinkedTablatureMovesBothInOneStep)
{
    MakeDefault();
    // Read from the score before the move instead of being computed, since only the difference
    // matters for the tablature.
    const uint32_t tab = Semitone(0, 1);
    // First bar, number of bars, stave: bar 0 of stave 0 alone. The linked stave 1 is not selected
    // and has to follow by itself.
    m_view->SetBarSelection(0, 1, 0);
    g_answer.interval = -3;
    m_view->CmTranspose();
    const uint32_t c4 = MVNoteSemitone(35, MVAccidentalNone, 0);
    EXPECT_EQ(Semitone(0, 0), c4 - 3);
    EXPECT_EQ(Semitone(0, 1), tab - 3);
    EXPECT_EQ(Semitone(0, 2), c4) << "a stave outside the selection";
    EXPECT_EQ(Semitone(2, 0), MVNoteSemitone(37, MVAccidentalNone, 0)) << "a bar outside the selection";
    ASSERT_EQ(m_view->commandStack.count, 1u);
    auto* group = dynamic_cast<MVGroupCommand*>(Last());
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetName(), "Transpose");
    // One command for each of the two staves, held in a group so that a single undo takes both
    // back.
    EXPECT_EQ(group->GetCount(), 2u);
    m_view->Undo();
    EXPECT_EQ(Semitone(0, 0), c4);
    EXPECT_EQ(Semitone(0, 1), tab);
}

TEST_F(MVEditorTranspose, IntoAKeyByDirection)
{
    // The way from G to E flat is 8 semitones up or 4 down, so directions 0 and 2 give -4 and
    // direction 1 gives 8. From C to G it is 7 up or 5 down, which makes -5 the nearer way.
    struct Case {
        int from;
        int to;
        int direction;
        int semitones;
        int key;
    } cases[] = {
        {0, 6, 0, -6, 6},    // C to F sharp: a tritone goes down
        {0, 6, 1, 6, 6},     // and up when asked
        {1, 10, 0, -4, 10},  // G to E flat: 4 fifths down, three flats
        {1, 10, 1, 8, 10},
        {1, 10, 2, -4, 10},
        {0, 1, 0, 7 - 12, 1}, // C to G: the nearer way is down a fourth
    };
    for (const Case& c : cases) {
        mvtest::ScoreBuilder b;
        b.Part("Piano", {mvtest::Standard()}).Bars(2).Key(0, c.from).Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
        Make(b);
        const uint32_t before = Semitone(0, 0);
        g_answer.key = c.to;
        g_answer.direction = c.direction;
        m_view->CmTranspose();
        // The semitones are unsigned, so they are cast before the subtraction; a downward move
        // such as -6 would otherwise wrap round.
        EXPECT_EQ(static_cast<int>(Semitone(0, 0)) - static_cast<int>(before), c.semitones) << c.from << c.to;
        EXPECT_EQ(Cell(0, 0)->key, c.key) << c.from << c.to;
        // Bar 1 holds no note, but the key runs on through it and has to change there as well.
        EXPECT_EQ(Cell(1, 0)->key, c.key) << c.from << c.to;
        ASSERT_NE(Last(), nullptr);
        EXPECT_STREQ(Last()->GetName(), "Transpose by Key");
        m_view->Undo();
        EXPECT_EQ(Semitone(0, 0), before);
        EXPECT_EQ(Cell(0, 0)->key, c.from);
    }
}

TEST_F(MVEditorTranspose, EachKeyRegionGetsItsOwnKeyInOneStep)
{
    MakeDefault(1); // C, then G from bar 2
    const uint32_t c4 = MVNoteSemitone(35, MVAccidentalNone, 0);
    // The note in the second key region, read before the move so that a region moved twice would
    // show as a difference of 4 instead of 2.
    const uint32_t e4 = Semitone(2, 2);
    g_answer.key = 2; // D: up 2, two more sharps
    g_answer.direction = 1;
    m_view->CmTranspose();
    EXPECT_EQ(Cell(0, 2)->key, 2);
    // From C to D the key goes from 0 to 2, two fifths up. The same shift takes the G region from
    // 1 to 3; it does not become D too.
    EXPECT_EQ(Cell(2, 2)->key, 3) << "G moved two fifths";
    EXPECT_EQ(Semitone(0, 2), c4 + 2);
    EXPECT_EQ(Semitone(2, 2), e4 + 2) << "the later region moved once";
    EXPECT_EQ(Semitone(0, 0), c4 + 2);
    // Two key regions and three staves still make one entry in the history.
    ASSERT_EQ(m_view->commandStack.count, 1u);
    auto* group = dynamic_cast<MVGroupCommand*>(Last());
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetName(), "Transpose by Key");
    m_view->Undo();
    EXPECT_EQ(Cell(2, 2)->key, 1);
    EXPECT_EQ(Semitone(2, 2), e4);
}

TEST_F(MVEditorTranspose, WithKeysKeptOnlyTheNotesMove)
{
    MakeDefault();
    // Bars 0 to 2 of stave 2, the whole stave.
    m_view->SetBarSelection(0, 3, 2);
    g_answer.key = 2;
    g_answer.direction = 1;
    g_answer.changeKeys = false;
    m_view->CmTranspose();
    // The target key only sets the distance here: C to D upwards is two semitones, and the
    // signature stays at C.
    EXPECT_EQ(Cell(0, 2)->key, MVKeyC);
    EXPECT_EQ(Semitone(0, 2), MVNoteSemitone(35, MVAccidentalNone, 0) + 2);
    EXPECT_EQ(Semitone(0, 0), MVNoteSemitone(35, MVAccidentalNone, 0)) << "another stave";
}

TEST_F(MVEditorTranspose, OneStaffIntoAKeyTakesItsLinkedStaveAlongOnce)
{
    MakeDefault();
    const uint32_t tab = Semitone(0, 1);
    m_view->SetBarSelection(0, 1, 0);
    g_answer.key = 2;
    g_answer.direction = 1;
    m_view->CmTranspose();
    EXPECT_EQ(Cell(0, 0)->key, 2);
    EXPECT_EQ(Cell(0, 1)->key, 2);
    // The linked stave is reached through stave 0. A rise of 2 shows that it moved once; a second
    // pass would make it 4.
    EXPECT_EQ(Semitone(0, 1), tab + 2);
    m_view->Undo();
    EXPECT_EQ(Semitone(0, 1), tab);
    EXPECT_EQ(Cell(0, 1)->key, MVKeyC);
}

TEST_F(MVEditorTranspose, AScoreThatCannotMoveShowsTheAlertAndNoDialog)
{
    mvtest::ScoreBuilder b;
    // Notes past both ends of what the clef shows.
    b.Part("Piano", {mvtest::Standard()}).Bars(1).Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {10, 70});
    Make(b);
    // The answer of 1 would be carried out if the dialog were shown, so the empty history below
    // also shows that the command stopped before it.
    g_answer.interval = 1;
    m_view->CmTranspose();
    EXPECT_EQ(g_alerts, 1);
    EXPECT_EQ(g_alertText, "Transpose|The current score cannot be transposed|OK");
    EXPECT_EQ(g_answer.shown, 0);
    EXPECT_EQ(m_view->commandStack.count, 0u);
}

// A new dialog starts at 0 pulled into its range: 2 for the range 2 to 10, and -3 for the range
// -10 to -3. After the presenter returns, Run pulls the answer in the same way, so 50 becomes 5.
TEST(MVTransposeDialogRecord, StartsInsideTheRangeAndRefusesABadKey)
{
    MVTransposeDialog above(nullptr, 2, 10);
    EXPECT_EQ(above.nInterval, 2);
    MVTransposeDialog below(nullptr, -10, -3);
    EXPECT_EQ(below.nInterval, -3);
    EXPECT_EQ(below.nTargetKey, -1);
    EXPECT_TRUE(below.bChangeKeySignatures);
    EXPECT_STREQ(below.GetCaption(), "Transpose");
    MVTransposeDialog::SetPresenter([](MVTransposeDialog& d) {
        d.nInterval = 50;
        return true;
    });
    MVTransposeDialog wide(nullptr, -5, 5);
    EXPECT_TRUE(wide.Run());
    EXPECT_EQ(wide.nInterval, 5);
    MVTransposeDialog::SetPresenter([](MVTransposeDialog& d) {
        // One above the highest key index these tests use, 14. Run answers false for it although
        // the presenter said OK.
        d.nTargetKey = 15;
        return true;
    });
    MVTransposeDialog badKey(nullptr, -5, 5);
    EXPECT_FALSE(badKey.Run());
    // This test has no fixture to drop the presenter for it.
    MVTransposeDialog::SetPresenter(nullptr);
}


// Chord symbols move with the notes, root and bass, spelled for the key
// they land in; the undo gives the names and charts back as they were.
TEST_F(MVEditorTranspose, ChordSymbolsMoveWithTheNotes)
{
    mvtest::ScoreBuilder b;
    b.Part("Guitar", {mvtest::Standard()}).Bars(2).Key(0, 1).Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {39});
    Make(b);
    MVScore& s = *m_view->pScore;
    // Makes a chord from a bare name, with no chart behind it, and puts it at the start of the
    // bar. The returned pointer is used to read the chord again after the transposition and after
    // the undo.
    auto chord = [&](unsigned bar, const char* name) {
        MVChordInfo info;
        std::snprintf(info.name, sizeof info.name, "%s", name);
        info.display = MVChordInfo::kDisplayName;
        MVChord* c = s.CreateChord(info);
        s.MoveChord(c, Cell(bar, 0), 0);
        return c;
    };
    MVChord* g = chord(0, "G");
    MVChord* d7 = chord(1, "D7");
    MVChord* slash = chord(1, "Em7/B");
    s.CommitChange();
    m_view->UpdateScene();
    // G major into C major, the nearer way (down a fifth).
    g_answer.key = 0;
    m_view->CmTranspose();
    EXPECT_STREQ(g->chordInfo.name, "C");
    EXPECT_STREQ(d7->chordInfo.name, "G7");
    EXPECT_STREQ(slash->chordInfo.name, "Am7/E");
    // The program's own chart of the new name comes along.
    MVChordInfo c7;
    // The loop stops as soon as a chart fits; going on would overwrite the record with the next
    // entry.
    bool found = false;
    for (MVPredefinedChordIterator it; it.IsValid() && !found; it.Next()) {
        it.Get(c7);
        found = std::string(c7.name) == "G7" && c7.stringCount == 6;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(d7->chordInfo.id, c7.id);
    // Compared as six raw bytes. The explicit length matters, as a zero byte among the frets would
    // end an ordinary string early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d7->chordInfo.frets), 6),
              std::string(reinterpret_cast<const char*>(c7.frets), 6));
    // The chart is replaced, but the chord goes on showing just its name, as it did before.
    EXPECT_EQ(d7->chordInfo.display, MVChordInfo::kDisplayName);
    m_view->Undo();
    EXPECT_STREQ(g->chordInfo.name, "G");
    EXPECT_STREQ(d7->chordInfo.name, "D7");
    // The chord was made from a name alone, and the undo has to restore the id that says so.
    EXPECT_EQ(d7->chordInfo.id, -1);
    EXPECT_STREQ(slash->chordInfo.name, "Em7/B");

    // By an interval: up a minor third keeps G major's key, so sharps.
    g_answer.key = -1;
    g_answer.interval = 3;
    m_view->CmTranspose();
    EXPECT_STREQ(g->chordInfo.name, "A#");
    EXPECT_STREQ(slash->chordInfo.name, "Gm7/D");
    m_view->Undo();
    EXPECT_STREQ(g->chordInfo.name, "G");
}

TEST(MVTransposeChordNames, RootAndBassMoveTheRestStays)
{
    // The key decides the spelling and not the pitch: A up one is Bb in key 10 and A# in key 3.
    // Twelve semitones give the same name back. After a slash only the note moves, so Am/Gx up two
    // becomes Bm/Ax with the x kept.
    struct Case {
        const char* name;
        int semitones;
        int key;
        const char* out; // nullptr: not a chord name
    } cases[] = {
        {"G", -7, 0, "C"},           {"D7", 5, 0, "G7"},         {"F#m7b5", 1, 0, "Gm7b5"},
        {"Bb/D", 2, 8, "C/E"},       {"C", 1, 8, "Db"},          {"C", 1, 2, "C#"},
        {"C", 10, 0, "Bb"},          {"Cmaj7", 12, 0, "Cmaj7"},  {"E\xE2\x99\xAD", 2, 0, "F"},
        {"A", 1, 0, "Bb"},           {"A", 1, 10, "Bb"},         {"A", 1, 3, "A#"},
        {"N.C.", 3, 0, nullptr},     {"", 3, 0, nullptr},        {"Am/Gx", 2, 0, "Bm/Ax"},
    };
    for (const Case& c : cases) {
        // Filled beforehand, because a refused name must leave the caller's buffer as it was.
        char out[32] = "untouched";
        const bool ok = MVTransposeChordName(c.name, c.semitones, MVKeyType(c.key), out, sizeof out);
        EXPECT_EQ(ok, c.out != nullptr) << c.name;
        EXPECT_STREQ(out, c.out ? c.out : "untouched") << c.name << " " << c.semitones;
    }
    // A name that would not fit is left as it was.
    char small[3] = "x";
    // C7 up one takes three characters and the terminator, four bytes in all, while the buffer has
    // three.
    EXPECT_FALSE(MVTransposeChordName("C7", 1, MVKeyC, small, sizeof small));
    EXPECT_STREQ(small, "x");
}

} // namespace
