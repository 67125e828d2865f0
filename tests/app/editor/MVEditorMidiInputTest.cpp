// MIDI step input on the editor view: note events at 960 ticks a quarter,
// as the main window hands them over, become notes, chords, ties and rests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/devices/LMidiRecorder.h"
#include "platform/core/PMainQueue.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

// Sends timed key presses and releases to the main window's MIDI entry point and compares the
// resulting score, as text, with the notes expected. The fixture builds a window, a focused view
// on a small score and a clock moved by hand; On and Off feed the events and Notes reads the score
// back. A line of that text ends in the onset in quarters from the start of the score, the key and
// the length, with tied notes joined. The last two tests run music rendered by LilyPond through
// the recorder and a listener into the same entry point, and compare with a list worked out from
// the MIDI file itself.
constexpr int kQ = 960;

// Keeps what the window was asked to sound.
class PlayRecordingMainDialog : public MainDialog {
public:
    // Overrides without calling the base, so nothing sounds and the order of requests can be
    // compared as strings.
    void PlayPitch(const MVPitch& pitch) override { played.push_back("pitch " + std::to_string(pitch.step)); }
    void PlayNote(const MVBaseNote& note) override
    {
        // The number of pitches tells one call for a whole chord from separate calls for its
        // notes.
        played.push_back("note of " + std::to_string(note.pitches.GetCount()));
    }
    std::vector<std::string> played;
};

class MVEditorMidiInput : public ::testing::Test {
protected:
    // The run loop and the clock are installed before Fresh makes the first view, so the view
    // finds the manual clock from the start.
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        // The arguments are seconds and microseconds. Tests that move time count from this base of
        // 1000 seconds.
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
        // Cleared before the old view is destroyed, so the window does not keep a pointer to a
        // dead view; the new view is set as soon as it exists.
        m_main.pFocusedView = nullptr;
        m_view.reset();
        m_view = std::make_unique<MVEditorView>(m_main, "");
        m_main.pFocusedView = m_view.get();
        // These flags belong to the window and outlive the view, so a test that loops over cases
        // would carry them into the next one. Other window settings, such as bPlayNoteAtPlacement,
        // are not reset here.
        m_main.bMidiInputMetronome = false;
        m_main.bMidiTempoMode = false;
        Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2));
    }
    // Takes things down in the reverse order of SetUp: the view goes while the clock and the run
    // loop are still installed.
    void TearDown() override
    {
        m_view.reset();
        m_clockInstallation.reset();
        m_installation.reset();
        m_scratch.Restore();
    }
    // The view holds its score as a raw pointer, so the old one is deleted here and the new one
    // released into it. Bars, cells and notes fetched before this call are gone afterwards.
    void Use(const mvtest::ScoreBuilder& builder)
    {
        delete m_view->pScore;
        m_view->pScore = builder.Build().release();
        m_view->UpdateScene();
    }
    // 0x90 is a note-on on the first channel; 0x80 below is the matching note-off. Ticks are
    // absolute, not distances from the previous event.
    void On(int tick, int key) { m_main.AddMidiInputEvent(LMidiEvent(tick, 0x90, key, 100)); }
    void Off(int tick, int key) { m_main.AddMidiInputEvent(LMidiEvent(tick, 0x80, key, 0)); }
    std::string Notes() const { return mvtest::NoteListText(*m_view->pScore); }
    // Counts rests in the first voice of one stave over all bars. The note list shows no rests, so
    // tests ask for them here.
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
    PlayRecordingMainDialog m_main;
    std::unique_ptr<MVEditorView> m_view;
};

TEST_F(MVEditorMidiInput, ASixteenthLongPressEntersAQuarterAtTheDefaultGrid)
{
    // Nothing is entered on a press. The length is known only at the release, which is why the
    // list is still empty two lines on.
    On(0, 60);
    EXPECT_TRUE(m_view->caretMidiInput.Get()) << "the first press shows the caret";
    EXPECT_EQ(Notes(), "") << "the first press only sets the reference";
    // 240 ticks are a quarter of a beat and would round to nothing on a grid of quarters; the
    // entry still gets one full grid step.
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
    // The presses at 0, 100 and 200 lie well within one grid step of 960 ticks, so they count as
    // struck together, and the slightly uneven releases do not split them.
    On(0, 60);
    On(100, 64);
    On(200, 67);
    Off(960, 60);
    Off(970, 64);
    Off(980, 67);
    EXPECT_EQ(Notes(), "0 0 0.0000 60 1.0000\n0 0 0.0000 64 1.0000\n0 0 0.0000 67 1.0000\n");
    // The list has one line per pitch, so three lines could also be three notes. The count proves
    // a single note with three pitches.
    EXPECT_EQ(m_view->pScore->GetCell(0, 0)->voices[0].notes.GetCount(), 1u);
}

// The chord entered sounds whole, when notes play at placement.
TEST_F(MVEditorMidiInput, AnEnteredChordSoundsAllItsPitches)
{
    m_main.bPlayNoteAtPlacement = true;
    On(0, 60);
    On(100, 64);
    Off(960, 60);
    Off(970, 64);
    // One entry in all: a single PlayNote with both pitches, and no PlayPitch for the separate
    // keys.
    EXPECT_EQ(m_main.played, std::vector<std::string>{"note of 2"});
}

// In a score that already holds notes, the first key shows the caret in
// the last bar, where the entry goes, not at the start.
TEST_F(MVEditorMidiInput, TheFirstKeyShowsTheCaretWhereTheEntryGoes)
{
    // Bar 1 is left empty between two bars with notes, so the caret has to find the last bar and
    // not just the first free one.
    Use(mvtest::ScoreBuilder()
            .Part("Piano", {mvtest::Standard()})
            .Bars(3)
            .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
            .Note(2, 0, 0, 0.5f, MVNoteTypeQuarter, {35}));
    On(0, 60);
    ASSERT_TRUE(m_view->caretMidiInput.Get());
    const MVCell* last = m_view->pScore->GetCell(2, 0);
    LBoundingBox2T<float> rect{0, 0, 0, 0};
    m_view->ComputeCellRect(last, rect);
    EXPECT_GE(m_view->caretMidiInput->fX, rect.left);
    EXPECT_LE(m_view->caretMidiInput->fX, rect.right);
    Off(960, 60);
    // The note that was there and the one entered.
    EXPECT_EQ(m_view->pScore->GetCell(2, 0)->voices[0].notes.GetCount(), 2u);
}

// The caret stands where the next note goes: after a begin repeat's dots
// in an empty bar, and after the last note.
TEST_F(MVEditorMidiInput, TheCaretStandsAfterABeginRepeat)
{
    // Caret positions without the repeat, before and after one note. The loop runs the plain case
    // first because the second pass measures against these.
    float plain[2] = {0, 0};
    for (bool repeat : {false, true}) {
        Fresh();
        // Fetched after Fresh, which replaces the score and its bars.
        MVBar* bar = m_view->pScore->GetBar(0);
        if (repeat) {
            bar->startBarLine = MVBarLineBeginRepeat;
            bar->MarkChanged();
            // The margin for the repeat's dots comes out of the layout, so a whole new layout is
            // forced before it is read.
            m_view->pScore->bLayoutDirty = true;
            m_view->pScore->bLayoutWhole = true;
            m_view->pScore->CommitChange();
            m_view->UpdateScene();
            ASSERT_GT(bar->repeatMargin, 0.0f);
        }
        const float u = m_view->pScore->staveHeight;
        On(0, 60);
        ASSERT_TRUE(m_view->caretMidiInput.Get());
        const float empty = m_view->caretMidiInput->fX;
        Off(960, 60);
        const float after = m_view->caretMidiInput->fX;
        if (!repeat) {
            plain[0] = empty;
            plain[1] = after;
            continue;
        }
        // repeatMargin is in stave heights and the caret in scene units, hence the factor. The
        // caret must move by exactly the margin, both in the empty bar and after a note.
        EXPECT_NEAR(empty - plain[0], bar->repeatMargin * u, 0.01f);
        EXPECT_NEAR(after - plain[1], bar->repeatMargin * u, 0.01f);
    }
}

TEST_F(MVEditorMidiInput, APressWhileOthersSoundEndsTheChordAndHeldKeysGoOnTied)
{
    On(0, 60);
    On(kQ, 64);      // ends the C's first quarter
    Off(2 * kQ, 60); // C and E for a quarter, the C tied
    Off(3 * kQ, 64); // the E goes on tied
    EXPECT_EQ(Notes(), "0 0 0.0000 60 2.0000\n0 0 1.0000 64 2.0000\n");
    // The three notes are C, then C with E, then E, a quarter each. Ties join them in the list to
    // C from 0 to 2 and E from 1 to 3.
    EXPECT_EQ(m_view->pScore->GetCell(0, 0)->voices[0].notes.GetCount(), 3u);
    // With the last key up the input is back at its start and takes the next press as a new
    // reference.
    EXPECT_TRUE(m_view->bWaitFirstNote);
}

TEST_F(MVEditorMidiInput, ALongNoteIsTiedIntoTheNextBarsAndABarComesBeforeAFullOne)
{
    Use(mvtest::ScoreBuilder()
            .Part("Piano", {mvtest::Standard()})
            .Bars(2)
            .Note(1, 0, 0, 0.65f, MVNoteTypeWhole, {30}));
    // One bar selected from bar 0 puts the input there; otherwise the entry would go to the last
    // bar.
    m_view->SetBarSelection(0, 1, 0);
    On(0, 62);
    // Six quarters in 4/4 make a whole note in bar 0 and a tied half in the next. Bar 1 is full,
    // so a new bar comes before it and the old one moves to index 2.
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
    // The first note ends at quarter 1. Untimed, the gap is dropped and the second note follows
    // directly. Timed, a press at quarter 3 leaves one rest of two quarters. A press at quarter 9
    // leaves a gap of eight quarters, two whole bars, and that is again dropped.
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
        // Set after Fresh, which switches it off.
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
    // Two 4/4 bars are eight quarters; in 4000 ms that is two a second, or 120 a minute.
    EXPECT_EQ(m_view->MidiInputEstimateTempo(2, 4000), 120.0f);
    EXPECT_EQ(m_view->MidiInputEstimateTempo(2, 0), 0.0f) << "no time measures no tempo";
    m_view->pScore->bars[0]->tempoBeatUnit = 0;
    EXPECT_EQ(m_view->MidiInputEstimateTempo(2, 4000), 0.0f) << "a tempo unit of 0";
    // A usable unit again, as the played part below needs an estimate.
    m_view->pScore->bars[0]->tempoBeatUnit = 64;

    // Eight quarters, the first entered at 0 ms and the last at 4000 ms.
    for (int i = 0; i < 8; ++i) {
        On(i * kQ, 60 + i);
        // Time is moved before the release because that is when the note is entered. For i = 1 the
        // offset is 571 ms, giving 1000 s and 571000 µs; for i = 7 it is 4000 ms, giving 1004 s.
        m_clock.SetMonotonicTime(1000 + (i * 4000 / 7) / 1000, ((i * 4000 / 7) % 1000) * 1000);
        Off(i * kQ + 900, 60 + i);
    }
    EXPECT_EQ(m_main.fEstimatedMidiInputTempo, 120.0f);
}

TEST_F(MVEditorMidiInput, LinkedStavesGetCopiesAndTies)
{
    // The same playing as in the test of held keys, now on two linked staves; the second number in
    // a line is the stave.
    Use(mvtest::ScoreBuilder().Part("Guitar", {mvtest::Standard(), mvtest::Standard()}).Link(0, 1).Bars(2));
    On(0, 61);
    On(kQ, 65);
    Off(2 * kQ, 61);
    Off(3 * kQ, 65);
    EXPECT_EQ(Notes(), "0 0 0.0000 61 2.0000\n0 0 1.0000 65 2.0000\n"
                       "0 1 0.0000 61 2.0000\n0 1 1.0000 65 2.0000\n");
    // Undo of the entries takes the copies with them.
    m_view->Undo(3);
    // The playing made three entries, so three steps back must empty both staves; a copy with a
    // step of its own would leave notes behind.
    EXPECT_EQ(Notes(), "");
}

TEST_F(MVEditorMidiInput, AQuantizationOutsideTheOptionsReadsAsTheDefault)
{
    // The same press of 240 ticks each time, so the length shows the grid in use: a sixteenth for
    // 4, a whole note for 0, and the default quarter for values out of range.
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
        // The view already exists at this point, so the setting has to be read when notes come in,
        // not when the view is made.
        LSettingSetInt("Settings", "MidiInputQuantization", c.setting);
        On(0, 60);
        Off(240, 60);
        EXPECT_EQ(Notes(), c.notes);
    }
}

TEST_F(MVEditorMidiInput, AKeyStruckAgainWhileHeldEndsWithItsOneRelease)
{
    On(0, 60);
    // A second press without a release, as a lost note-off would give. The key must be held once,
    // not twice, or its one release would leave it sounding.
    On(100, 60);
    Off(kQ, 60);
    EXPECT_TRUE(m_view->bWaitFirstNote) << "no key is left held";
    EXPECT_TRUE(m_view->vecHeldNotes.IsEmpty());
    // If the first key still counted as held, this press would continue it as a tied note instead
    // of starting alone.
    On(2 * kQ, 62);
    Off(3 * kQ, 62);
    EXPECT_EQ(Notes(), "0 0 0.0000 60 1.0000\n0 0 1.0000 62 1.0000\n");
}

TEST_F(MVEditorMidiInput, EventsOtherThanNotesAndReleasesWithoutPressChangeNothing)
{
    // A controller message, not a note.
    m_main.AddMidiInputEvent(LMidiEvent(0, 0xB0, 64, 127));
    Off(10, 60);
    On(20, 60);
    // Releases a key that is not down, and so must not end the held one.
    Off(30, 61);
    Off(35, 60); // under 30 ticks after the reference
    EXPECT_EQ(Notes(), "");
    // While input is disabled, even a press and release of nearly a quarter enter nothing.
    m_main.bMidiInputEnabled = false;
    On(100, 60);
    Off(1000, 60);
    EXPECT_EQ(Notes(), "");
}

// What the main window does with the recorder's events: note events
// only, on to step input.
struct StepInputListener : LMidiRecorderNotify {
    explicit StepInputListener(MainDialog& main) : window(main) {}
    void mrntfEvent(long, LMidiEvent event, LSoundTime) override
    {
        // The mask keeps the top three bits, so note-off and note-on pass on any channel: 0x93
        // gives 0x80, while a controller's 0xB0 gives 0xA0 and is dropped.
        if ((event.status & 0xE0) == 0x80) {
            window.AddMidiInputEvent(event);
            ++notes;
        }
    }
    MainDialog& window;
    // Counts the events passed on, which lets a test tell whether, or when, the whole file has
    // arrived.
    int notes = 0;
};

// The system interpreter comes first because that is where a distribution's mido package is
// installed; another python3 on the path may lack it.
std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// The fields stand in the order in which the script in Render prints them.
struct ReferenceEvent {
    int tick;
    uint8_t status, key, velocity;
};

// A chord, a dotted note, a tie over the bar line and a note longer than
// a bar, without rests: untimed step input enters them one after another.
const char* const kReferenceMusic =
    "\\time 4/4 \\tempo 4 = 120 <c' e' g'>4 d'4. e'8 f'4 ~ | f'2 g'2 | a'1 ~ | a'2 b'2 |";

class MVEditorMidiInputReference : public MVEditorMidiInput {
protected:
    // LilyPond's MIDI file of the music, read back by mido at 960 ticks a
    // quarter; false (with the reason) when either is missing.
    bool Render(std::string& why)
    {
        if (testsupport::RunProgram({"lilypond", "--version"}).status != 0) {
            why = "lilypond is not installed";
            return false;
        }
        const std::string folder = m_scratch.Root() + "/ly";
        mkdir(folder.c_str(), 0700);
        std::string music = kReferenceMusic;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // LilyPond reads it. With a midi block and no layout block it writes only the MIDI file.
        std::ofstream(folder + "/piece.ly") << "\\version \"2.24.0\"\n\\score { \\new Staff { " << music
                                            << " } \\midi { } }\n";
        const testsupport::ProgramRun ly =
            testsupport::RunProgram({"lilypond", "-s", "-o", folder + "/piece", folder + "/piece.ly"});
        if (ly.status != 0) {
            why = "lilypond failed: " + ly.output;
            return false;
        }
        midiPath = folder + "/piece.midi";
        // Adds up delta times per track and scales them to 960 a quarter: at 384 ticks a beat, 576
        // becomes 1440. A note-on with velocity 0 is printed as a release, as the MIDI standard
        // reads it.
        const char* script = "import sys, mido\n"
                             "f = mido.MidiFile(sys.argv[1])\n"
                             "for t in f.tracks:\n"
                             "    a = 0\n"
                             "    for m in t:\n"
                             "        a += m.time\n"
                             "        if m.type in ('note_on', 'note_off'):\n"
                             "            on = m.type == 'note_on' and m.velocity > 0\n"
                             "            print(a * 960 // f.ticks_per_beat, 144 if on else 128, m.note, m.velocity if on else 0)\n";
        const testsupport::ProgramRun mido = testsupport::RunProgram({Python(), "-c", script, midiPath});
        if (mido.status != 0) {
            why = "python3-mido is not installed (tools/install-deps.sh installs it): " + mido.output;
            return false;
        }
        std::istringstream lines(mido.output);
        // Read as int first: a stream would take a uint8_t as a single character, not as a number.
        int tick, status, key, velocity;
        while (lines >> tick >> status >> key >> velocity)
            events.push_back({tick, static_cast<uint8_t>(status), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)});
        // At one tick releases come before presses, as a player's hands do.
        std::stable_sort(events.begin(), events.end(), [](const ReferenceEvent& a, const ReferenceEvent& b) {
            // Release status 128 sorts below press status 144. In the other order, a note ending
            // where the next begins would look held and be tied on. The stable sort keeps chord
            // keys as they came.
            return a.tick != b.tick ? a.tick < b.tick : a.status < b.status;
        });
        return !events.empty();
    }
    // mido's notes on the sixteenth grid, in the note list's form.
    std::string QuantizedNoteList() const
    {
        // Tuples compare by onset, then key, which gives the order of lines that Notes is compared
        // with.
        std::vector<std::tuple<double, int, double>> notes;
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].status != 0x90)
                continue;
            // The first later release of the same key ends the note.
            for (size_t j = i + 1; j < events.size(); ++j)
                if (events[j].status == 0x80 && events[j].key == events[i].key) {
                    // Rounds to the nearest multiple of 240: tick 1430 becomes 1550 / 240 = 6
                    // steps, or 1440.
                    const int start = (events[i].tick + 120) / 240 * 240;
                    const int end = (events[j].tick + 120) / 240 * 240;
                    notes.emplace_back(start / 960.0, events[i].key, (end - start) / 960.0);
                    break;
                }
        }
        std::sort(notes.begin(), notes.end());
        std::string out;
        char line[80];
        for (const auto& [onset, key, length] : notes) {
            std::snprintf(line, sizeof line, "0 0 %.4f %d %.4f\n", onset, key, length);
            out += line;
        }
        return out;
    }

    std::string midiPath;
    std::vector<ReferenceEvent> events;
};

TEST_F(MVEditorMidiInputReference, LilyPondsMidiThroughTheMemoryInputEntersMidosNotes)
{
    std::string why;
    if (!Render(why))
        GTEST_SKIP() << why;
    LSettingSetInt("Settings", "MidiInputQuantization", 4);
    // Declared before the recorder, so it is destroyed after it and the recorder's pointer to it
    // stays valid.
    StepInputListener listener(m_main);
    LMidiRecorder recorder(true);
    recorder.SetNotify(&listener);
    // Must agree with the factor 1.92 used below to turn ticks into milliseconds; otherwise the
    // ticks coming out would differ from those in the file.
    recorder.SetBPM(120);
    // Offers one in-memory source for Open to find, and takes it away again once the recorder has
    // it, since the count is shared by the whole program.
    PMidiInput::SetMemorySourceCount(1);
    ASSERT_TRUE(recorder.Open(0));
    ASSERT_TRUE(recorder.Start());
    PMidiInput::SetMemorySourceCount(0);
    // Event times are given on the input's own clock, so the file's tick 0 is placed at this
    // moment. Tick 1440, for instance, lands 750 ms later.
    const double start = recorder.GetInput()->GetTimeMs();
    for (const ReferenceEvent& e : events) {
        const uint8_t bytes[3] = {e.status, e.key, e.velocity};
        // 960 ticks a quarter at 120 beats per minute: 1.92 ticks a
        // millisecond.
        ASSERT_TRUE(recorder.GetInput()->Inject(bytes, 3, start + e.tick / 1.92));
        // Drained after each event, so that it reaches the listener before the next one is
        // injected.
        PMainQueue::GetMain().Drain();
    }
    EXPECT_EQ(listener.notes, static_cast<int>(events.size()));
    const std::string expected = QuantizedNoteList();
    // Checks the rendered file first, so a difference in LilyPond's output is not mistaken for an
    // error of the input.
    EXPECT_EQ(expected, "0 0 0.0000 60 1.0000\n0 0 0.0000 64 1.0000\n0 0 0.0000 67 1.0000\n"
                        "0 0 1.0000 62 1.5000\n0 0 2.5000 64 0.5000\n0 0 3.0000 65 3.0000\n"
                        "0 0 6.0000 67 2.0000\n0 0 8.0000 69 6.0000\n0 0 14.0000 71 2.0000\n")
        << "LilyPond's file as written";
    EXPECT_EQ(Notes(), expected);
    // The last bar filled, the caret waits in a new one after it.
    EXPECT_EQ(m_view->pScore->barCount, 5u);
    // The music fills 16 quarters, four bars; the caret's bar is the fifth, index 4.
    EXPECT_EQ(m_view->nInputBar, 4u);
}

TEST_F(MVEditorMidiInputReference, AplaymidiIntoTheSequencerPortEntersTheSameNotes)
{
    StepInputListener listener(m_main);
    LMidiRecorder recorder;
    recorder.SetNotify(&listener);
    ASSERT_TRUE(recorder.OpenPort());
    if (!recorder.GetInput()->IsSystem())
        GTEST_SKIP() << "no ALSA sequencer here (snd_seq_open fails without /dev/snd/seq): the memory input stands in";
    std::string why;
    if (!Render(why))
        GTEST_SKIP() << why;
    LSettingSetInt("Settings", "MidiInputQuantization", 4);
    // Client and port joined by a colon, the form in which aplaymidi takes its destination.
    const std::string address =
        std::to_string(recorder.GetInput()->GetClient()) + ":" + std::to_string(recorder.GetInput()->GetPort());
    const testsupport::ProgramRun list = testsupport::RunProgram({"aconnect", "-l"});
    EXPECT_NE(list.output.find("midi recorder input port"), std::string::npos) << list.output;
    ASSERT_TRUE(recorder.Start());
    const testsupport::ProgramRun play = testsupport::RunProgram({"aplaymidi", "-p", address, midiPath});
    ASSERT_EQ(play.status, 0) << play.output;
    // The last events may still be on their way when aplaymidi returns. The loop waits up to 200
    // times 10 ms, about two seconds, and stops early once the count is reached.
    for (int i = 0; i < 200 && listener.notes < static_cast<int>(events.size()); ++i) {
        PMainQueue::GetMain().Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    recorder.Close();
    // Delivers what was queued before the port closed, so the comparison sees the last releases
    // too.
    PMainQueue::GetMain().Drain();
    EXPECT_EQ(Notes(), QuantizedNoteList());
}

} // namespace
