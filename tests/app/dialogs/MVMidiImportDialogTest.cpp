/*
 * Drives the MIDI import options and the pitch selection windows through scripts that run while
 * the window is modal, then compares what the window showed with the configuration it hands back.
 * The fixture replaces the alert and the split question with recording functions and gives each
 * test a scratch folder, where python3-mido writes the input file. A test stores its script in the
 * shared gModal, posts it and then calls Open, which returns after the script has acted. Hooks and
 * recorded values are globals, so SetUp resets them and TearDown removes the hooks.
 */
#include "app/dialogs/MVMidiImportDialog.h"

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mac/dialogs/LAlert.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ProcessGroup.h"

using testsupport::LimitedRun;
using testsupport::RunWithin;

namespace {

mvtest::NextModal<LDialog> gModal;

using mvtest::Static;
using mvtest::PressOk;

// One entry for each alert, as heading, message and first button joined by bars, so that a single
// comparison covers the text and the number of alerts.
std::vector<std::string> gAlerts;

// Answers 1 straight away, so a failing load does not leave the test waiting for a click.
int RecordAlert(const LAlert& alert)
{
    gAlerts.push_back(std::string(alert.GetHeading()) + "|" + alert.GetMessage() + "|" + alert.GetButtonText(0));
    return 1;
}

std::vector<int> gAsked;
// The key that the split question answers with; -1 stands for Cancel.
int gSplitAnswer = -1;

// Replaces the window that asks for a split key. The note passed in is the key the question would
// open at, and it is recorded so a test can check both how often the question came and where it
// started.
int AnswerSplit(PView*, int note)
{
    gAsked.push_back(note);
    return gSplitAnswer;
}

using Row = std::vector<std::string>;

// Reads the list back as displayed text, row by row. Comparing whole rows catches a change that
// lands in the wrong column or row, which a look at single cells would miss.
std::vector<Row> Rows(LDialog& d)
{
    std::vector<Row> rows;
    for (int r = 0; r < d.LVGetCount(MVMidiImportDialog::kListId); ++r) {
        Row row;
        for (int c = 0; c < MVMidiImportDialog::kColumnCount; ++c) {
            char text[kLListTextBytes];
            // The buffer is reused for the next cell, but the row keeps a std::string copy of the
            // text.
            row.push_back(d.LVGetColumnString(MVMidiImportDialog::kListId, r, c, text));
        }
        rows.push_back(row);
    }
    return rows;
}

// A format-1 file written by python3-mido: a conductor track of a name and
// a tempo only, then piano, drums on channel byte 9, bass, and a track of
// controllers without notes.
const char kFourTracks[] = R"(
import mido, sys
f = mido.MidiFile(type=1, ticks_per_beat=480)
c = mido.MidiTrack(); f.tracks.append(c)
c.append(mido.MetaMessage('track_name', name='Conductor'))
c.append(mido.MetaMessage('set_tempo', tempo=500000))
def part(name, channel, program, notes):
    t = mido.MidiTrack(); f.tracks.append(t)
    t.append(mido.MetaMessage('track_name', name=name))
    if program is not None:
        t.append(mido.Message('program_change', channel=channel, program=program))
    for n in notes:
        t.append(mido.Message('note_on', channel=channel, note=n, velocity=90, time=0))
        t.append(mido.Message('note_off', channel=channel, note=n, velocity=0, time=480))
    if not notes:
        t.append(mido.Message('control_change', channel=channel, control=7, value=100))
part('Piano', 0, 0, [60, 62, 64, 65])
part('Drums', 9, None, [36, 38, 36, 38])
part('Bass', 1, 33, [36, 43, 36, 43])
part('Volume', 3, None, [])
f.save(sys.argv[1])
)";

class MVMidiImportDialogTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // The hooks go in before a dialog is made, since a load error raises its alert from within
        // Open.
        LAlert::SetPresenter(&RecordAlert);
        gAlerts.clear();
        gAsked.clear();
        gSplitAnswer = -1;
        MVMidiImportDialog::SetSplitAsker(&AnswerSplit);
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/midi-import-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override
    {
        LAlert::SetPresenter(nullptr);
        MVMidiImportDialog::SetSplitAsker(nullptr);
        // The script refers to locals of the finished test, so it must not stay set for a window
        // of the next one.
        gModal.act = nullptr;
        LMacWindowFixture::TearDown();
        RunWithin({"rm", "-rf", m_folder}, 10000);
    }
    // Runs the script with the target path as its argument; after python's -c the path is
    // sys.argv[1]. A failure is only an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::string Write(const char* name, const char* script)
    {
        const std::string path = m_folder + "/" + name;
        const LimitedRun run = RunWithin({"/usr/bin/python3", "-c", script, path}, 60000);
        EXPECT_EQ(run.status, 0) << run.err;
        return path;
    }
    std::string m_folder;
};

TEST_F(MVMidiImportDialogTest, TheListStartsAtTheFirstTrackWithChannelEventsAndTheDefaultsHold)
{
    const std::string path = Write("four.mid", kFourTracks);
    MVMidiImportDialog dialog(path.c_str());
    gModal.act = [&](LDialog& d) {
        EXPECT_EQ(std::string(d.GetCocoaWindow()->GetTitle()), "MIDI Import Options");
        // Only the file name appears in the label, without the scratch folder.
        EXPECT_EQ(Static(d, MVMidiImportDialog::kFileId), "Importing \"four.mid\"...");
        EXPECT_EQ(Static(d, MVMidiImportDialog::kEventsLabelId), "MIDI events to include:");
        EXPECT_TRUE(d.GetRadioCheck(MVMidiImportDialog::kTracksId));
        EXPECT_FALSE(d.GetRadioCheck(MVMidiImportDialog::kChannelsId));
        EXPECT_EQ(d.PDLGetCurSel(MVMidiImportDialog::kQuantId), 0);
        char quant[kLPullDownTextBytes];
        d.PDLGetText(MVMidiImportDialog::kQuantId, quant);
        EXPECT_STREQ(quant, "None");
        EXPECT_EQ(d.PDLGetCount(MVMidiImportDialog::kQuantId), 6);
        for (int id : {MVMidiImportDialog::kTripletsId, MVMidiImportDialog::kKeySigId, MVMidiImportDialog::kTimeSigId,
                       MVMidiImportDialog::kTempoId})
            EXPECT_TRUE(d.GetCheck(id)) << id;
        EXPECT_FALSE(d.GetCheck(MVMidiImportDialog::kPedalsId));
        EXPECT_STREQ(d.GetControlHandle(MVMidiImportDialog::kPedalsId)->GetToolTip(),
                     "Imports MIDI controller #64 for pedal marks.");
        // The conductor track has no channel events and gets no row, so Piano is number 1.
        // Channels are shown from 1: byte 9 reads as 10, and that track starts with the percussion
        // clef. Drums and Volume have no program change, so their instrument is empty, and Volume
        // starts at No because it has no notes.
        EXPECT_EQ(Rows(d), (std::vector<Row>{
                               {"Yes", "1", "1", "Piano", "Acoustic Grand Piano", "Auto", "None"},
                               {"Yes", "10", "2", "Drums", "", "Percussion", "None"},
                               {"Yes", "2", "3", "Bass", "Electric Bass (finger)", "Auto", "None"},
                               {"No", "4", "4", "Volume", "", "Auto", "None"},
                           }));
        PressOk(d);
    };
    gModal.Post();
    ASSERT_TRUE(dialog.Open(nullptr));
    EXPECT_TRUE(gModal.acted);
    const MVMidiImportConfig& config = dialog.GetConfig();
    EXPECT_FALSE(config.channelsAsStaves);
    EXPECT_EQ(config.quantization, 0);
    EXPECT_TRUE(config.triplets && config.keySignatures && config.timeSignatures && config.tempoChanges);
    EXPECT_FALSE(config.sustainPedals);
    ASSERT_EQ(config.tracks.GetCount(), 4u);
    // Entries are in row order from 0, so 1 is Drums and 3 is Volume.
    EXPECT_EQ(config.tracks[1].clef, MVMidiImportClefPercussion);
    EXPECT_FALSE(config.tracks[3].import);
}

TEST_F(MVMidiImportDialogTest, OkTakesTheBoxesAndCancelLeavesTheDefaults)
{
    const std::string path = Write("four.mid", kFourTracks);
    // Both runs make the same changes in the window and differ only in the OK press, so any value
    // that leaks through on Cancel stands out.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        MVMidiImportDialog dialog(path.c_str());
        gModal.act = [&](LDialog& d) {
            // Both radio buttons are set, the old one off and the new one on, so that exactly one
            // is chosen when OK reads them.
            d.SetRadioCheck(MVMidiImportDialog::kTracksId, false);
            d.SetRadioCheck(MVMidiImportDialog::kChannelsId, true);
            d.PDLSetCurSel(MVMidiImportDialog::kQuantId, 3);
            d.SetCheck(MVMidiImportDialog::kTripletsId, false);
            d.SetCheck(MVMidiImportDialog::kTempoId, false);
            d.SetCheck(MVMidiImportDialog::kPedalsId, true);
            if (ok)
                PressOk(d);
        };
        gModal.Post();
        EXPECT_EQ(dialog.Open(nullptr), ok);
        const MVMidiImportConfig& config = dialog.GetConfig();
        EXPECT_EQ(config.channelsAsStaves, ok);
        EXPECT_EQ(config.quantization, ok ? 3 : 0);
        // Triplets and tempo changes start on and are switched off, so their expected value is the
        // opposite of ok; pedals start off and go the other way.
        EXPECT_EQ(config.triplets, !ok);
        EXPECT_EQ(config.tempoChanges, !ok);
        EXPECT_EQ(config.sustainPedals, ok);
        // These two boxes are not touched, so they keep their default in both runs.
        EXPECT_TRUE(config.keySignatures && config.timeSignatures);
    }
}

TEST_F(MVMidiImportDialogTest, DropDownCellsChangeTheirTrackAndAFixedSplitAsksForItsKey)
{
    const std::string path = Write("four.mid", kFourTracks);
    MVMidiImportDialog dialog(path.c_str());
    constexpr int L = MVMidiImportDialog::kListId;
    gModal.act = [&](LDialog& d) {
        // The cast holds because the only modal window this script meets is the import dialog
        // opened below. It gives access to the list handlers, which are called directly with row,
        // column, item and text.
        auto& m = static_cast<MVMidiImportDialog&>(d);
        m.EvLVDropDownSelectionChanged(L, 0, MVMidiImportDialog::kColumnImport, 0, "No");
        m.EvLVDropDownSelectionChanged(L, 3, MVMidiImportDialog::kColumnImport, 1, "Yes");
        m.EvLVDropDownSelectionChanged(L, 2, MVMidiImportDialog::kColumnClef, 2, "Bass");
        // Fixed, confirmed at C4; Fixed again opens at C4 and Cancel keeps it.
        gSplitAnswer = 60;
        m.EvLVDropDownSelectionChanged(L, 0, MVMidiImportDialog::kColumnSplit, 2, "Fixed");
        gSplitAnswer = -1;
        m.EvLVDropDownSelectionChanged(L, 0, MVMidiImportDialog::kColumnSplit, 2, "Fixed");
        // Auto needs no key, so this must not add to the recorded questions.
        m.EvLVDropDownSelectionChanged(L, 1, MVMidiImportDialog::kColumnSplit, 1, "Auto");
        gSplitAnswer = 61;
        m.EvLVDropDownSelectionChanged(L, 2, MVMidiImportDialog::kColumnSplit, 2, "Fixed");
        // None after a confirmed 61 has to drop that key, and it asks nothing.
        m.EvLVDropDownSelectionChanged(L, 2, MVMidiImportDialog::kColumnSplit, 0, "None");
        // Rows and items that are not there change nothing.
        m.EvLVDropDownSelectionChanged(L, 9, MVMidiImportDialog::kColumnClef, 1, "Treble");
        m.EvLVDropDownSelectionChanged(L, -1, MVMidiImportDialog::kColumnClef, 1, "Treble");
        m.EvLVDropDownSelectionChanged(L, 1, MVMidiImportDialog::kColumnClef, 9, "?");
        EXPECT_EQ(Rows(d), (std::vector<Row>{
                               {"No", "1", "1", "Piano", "Acoustic Grand Piano", "Auto", "C4"},
                               {"Yes", "10", "2", "Drums", "", "Percussion", "Auto"},
                               {"Yes", "2", "3", "Bass", "Electric Bass (finger)", "Bass", "None"},
                               {"Yes", "4", "4", "Volume", "", "Auto", "None"},
                           }));
        PressOk(d);
    };
    gModal.Post();
    ASSERT_TRUE(dialog.Open(nullptr));
    // Only the three picks of Fixed asked. Row 0 asked twice, the second time opening at its
    // stored 60, and row 2 opened at 60 because it had no key yet. The 61 confirmed for row 2 is
    // an answer and so does not appear here.
    EXPECT_EQ(gAsked, (std::vector<int>{60, 60, 60}));
    const MVMidiImportConfig& config = dialog.GetConfig();
    ASSERT_EQ(config.tracks.GetCount(), 4u);
    EXPECT_FALSE(config.tracks[0].import);
    EXPECT_EQ(config.tracks[0].split, 60);
    EXPECT_EQ(config.tracks[1].split, kMVMidiSplitAuto);
    EXPECT_EQ(config.tracks[2].clef, MVMidiImportClefBass);
    EXPECT_EQ(config.tracks[2].split, kMVMidiSplitNone);
    EXPECT_TRUE(config.tracks[3].import);
}

// Gives one row choices that set it apart, drags it and checks that list and configuration agree
// on the new order. The target is the row's final place: from 0 to 2 turns 0, 1, 2, 3 into 1, 2,
// 0, 3. Targets outside the list are pulled to its ends, so 40 means last and -5 means first.
TEST_F(MVMidiImportDialogTest, ADraggedRowTakesItsChoicesToItsNewPlace)
{
    const std::string path = Write("four.mid", kFourTracks);
    constexpr int L = MVMidiImportDialog::kListId;
    struct Case {
        const char* name;
        int from, to;
        std::vector<int> order; // file tracks, top down
    } cases[] = {
        {"row 3 to the top", 2, 0, {2, 0, 1, 3}},
        {"the top row down two", 0, 2, {1, 2, 0, 3}},
        {"past the end stays last", 1, 40, {0, 2, 3, 1}},
        {"above the top goes first", 3, -5, {3, 0, 1, 2}},
        {"onto itself", 1, 1, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MVMidiImportDialog dialog(path.c_str());
        std::vector<Row> before, after;
        gModal.act = [&](LDialog& d) {
            auto& m = static_cast<MVMidiImportDialog&>(d);
            m.EvLVDropDownSelectionChanged(L, c.from, MVMidiImportDialog::kColumnImport, 0, "No");
            m.EvLVDropDownSelectionChanged(L, c.from, MVMidiImportDialog::kColumnClef, 3, "Alto");
            gSplitAnswer = 72;
            m.EvLVDropDownSelectionChanged(L, c.from, MVMidiImportDialog::kColumnSplit, 2, "Fixed");
            // Taken after the choices and before the drag, so it differs from the later copy in
            // nothing but the order.
            before = Rows(d);
            // The finish handler is given only the target row; the row being dragged is the
            // selected one, so the selection has to be set first.
            d.LVSetCurSel(L, c.from);
            m.EvLVDragFinish(L, c.to);
            after = Rows(d);
            PressOk(d);
        };
        gModal.Post();
        ASSERT_TRUE(dialog.Open(nullptr));
        const MVMidiImportConfig& config = dialog.GetConfig();
        // The counts are asserted before the loop, which indexes both by the expected order and
        // would read past the end of a shorter list.
        ASSERT_EQ(config.tracks.GetCount(), c.order.size());
        ASSERT_EQ(after.size(), c.order.size());
        for (size_t i = 0; i < c.order.size(); ++i) {
            const MVMidiImportTrack& entry = config.tracks[i];
            // The track number stays with the entry when it moves. It counts from 0 at the first
            // listed track, so Piano is 0 here although its row shows 1.
            EXPECT_EQ(entry.track, c.order[i]) << i;
            // The row shows the entry it now stands for.
            EXPECT_EQ(after[i], before[size_t(c.order[i])]) << i;
            const bool moved = c.order[i] == c.from;
            // The moved entry was set to No. The others keep their starting value, which is Yes
            // except for Volume, track 3.
            EXPECT_EQ(entry.import, moved ? false : c.order[i] != 3) << i;
            EXPECT_EQ(entry.clef, moved ? int(MVMidiImportClefAlto)
                                         : int(c.order[i] == 1 ? MVMidiImportClefPercussion : MVMidiImportClefAuto))
                << i;
            EXPECT_EQ(entry.split, moved ? 72 : kMVMidiSplitNone) << i;
        }
    }
}

TEST_F(MVMidiImportDialogTest, AFileThatDoesNotLoadShowsTheErrorAndCountsAsCancel)
{
    const std::string bad = m_folder + "/bad.mid";
    // The shell takes the path as $0, so it needs no quoting inside the command. The file has the
    // first four letters of a header and then ordinary text.
    RunWithin({"/bin/sh", "-c", "printf 'MThd but nothing more' > \"$0\"", bad}, 10000);
    const std::string missing = m_folder + "/missing.mid";
    struct Case {
        const char* name;
        const char* path;
        bool alert;
        const char* reason; // the reader's, in the alert
    } cases[] = {
        {"invalid", bad.c_str(), true, "the file does not start with a standard MIDI file header"},
        {"missing", missing.c_str(), true, "the file cannot be opened"},
        {"a folder", m_folder.c_str(), true, "the file cannot be opened"},
        {"empty path", "", false, ""},
        {"no path", nullptr, false, ""},
    };
    // A path that names something unreadable gives one alert with the reader's reason, while an
    // empty or null path is turned down silently. Either way Open returns false and the options
    // must not appear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gAlerts.clear();
        gModal.act = nullptr;
        MVMidiImportDialog dialog(c.path);
        gModal.Post();
        EXPECT_FALSE(dialog.Open(nullptr));
        // Lets work that is still queued run before the flag is checked, so a script that comes
        // late is not missed.
        Drain();
        EXPECT_FALSE(gModal.acted) << "the options showed";
        if (c.alert)
            EXPECT_EQ(gAlerts, (std::vector<std::string>{std::string("MIDI Import Error|MIDI file failed to load: ") +
                                                         c.reason + ".|OK"}));
        else
            EXPECT_TRUE(gAlerts.empty());
        // Loading without a window must fail for the same paths, so a caller that skips the
        // options still learns that there is nothing to import.
        MVMidiImportDialog quiet(c.path);
        EXPECT_FALSE(quiet.LoadWithDefaults());
    }
}

TEST_F(MVMidiImportDialogTest, PitchDialogsShowTheirNoteClampedAndGiveTheChosenOne)
{
    // Eight octaves of twelve keys starting at 24 end at 24 + 96 - 1 = 119, and notes outside that
    // range move to the nearer end.
    EXPECT_EQ(MVSplitPitchSelectDialog(10).GetNote(), 24);
    EXPECT_EQ(MVSplitPitchSelectDialog(500).GetNote(), 119);
    EXPECT_EQ(MVSplitPitchSelectDialog(-7).GetNote(), 24);
    char text[16];
    // The octave is note / 12 - 1 and the remainder picks the key: 61 gives 5 - 1 = 4 with
    // remainder 1, shown as C#/Db4. Zero and -1 are the choices without a key, and 200 is shown as
    // the highest note, B8.
    for (auto [split, shown] : std::vector<std::pair<int, std::string>>{
             {0, "None"}, {-1, "Auto"}, {60, "C4"}, {61, "C#/Db4"}, {24, "C1"}, {119, "B8"}, {200, "B8"}}) {
        MVMidiSplitText(split, text);
        EXPECT_EQ(text, shown) << split;
    }

    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "plain");
        std::unique_ptr<MVPitchSelectDialog> dialog(split ? new MVSplitPitchSelectDialog(60)
                                                          : new MVPitchSelectDialog(60));
        gModal.act = [&](LDialog& d) {
            EXPECT_EQ(std::string(d.GetCocoaWindow()->GetTitle()), split ? "Select Split Point" : "Pitch Select");
            EXPECT_EQ(Static(d, MVPitchSelectDialog::kTextId),
                      split ? "Select a fixed Split Point." : "Select a pitch.");
            EXPECT_EQ(d.PDLGetCount(MVPitchSelectDialog::kKeyId), 12);
            EXPECT_EQ(d.PDLGetCount(MVPitchSelectDialog::kOctaveId), 8);
            EXPECT_EQ(d.PDLGetCurSel(MVPitchSelectDialog::kKeyId), 0);
            // Note 60 is (60 - 24) / 12 = 3 octaves above the lowest with nothing left over, hence
            // key row 0 and octave row 3.
            EXPECT_EQ(d.PDLGetCurSel(MVPitchSelectDialog::kOctaveId), 3);
            d.PDLSetCurSel(MVPitchSelectDialog::kKeyId, 10);
            d.PDLSetCurSel(MVPitchSelectDialog::kOctaveId, 1);
            PressOk(d);
        };
        gModal.Post();
        ASSERT_TRUE(dialog->Open(nullptr));
        // Key row 10 in octave row 1 gives 24 + 12 + 10 = 46, the reverse of the split made when
        // the window opened.
        EXPECT_EQ(dialog->GetNote(), 10 + 12 + 24);
    }
}

} // namespace
