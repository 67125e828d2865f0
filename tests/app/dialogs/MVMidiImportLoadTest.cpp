// Opening a MIDI file in the main window with the dialogs of the program:
// the options chosen in the dialog reach the import, Cancel and a file
// that does not load leave no tab behind.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/MVMidiImportDialog.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/ProcessGroup.h"

using testsupport::LimitedRun;
using testsupport::RunWithin;

namespace {

// Acts on the options once they are up; the import's progress window
// that follows is left to run.
mvtest::NextModal<MVMidiImportDialog> gModal;

// Answers the question for the split note without showing a prompt. The piano notes of
// kThreeTracks lie on both sides of 60: 48 and 50 below, 72 and 74 above.
int AnswerC4(PView*, int)
{
    return 60;
}

// The conductor track holds only a name and a tempo and gets no row in the options, so the list
// starts as Piano 0, Drums 1, Bass 2. The row numbers used in the test below depend on that order.
const char kThreeTracks[] = R"(
import mido, sys
f = mido.MidiFile(type=1, ticks_per_beat=480)
c = mido.MidiTrack(); f.tracks.append(c)
c.append(mido.MetaMessage('track_name', name='Conductor'))
c.append(mido.MetaMessage('set_tempo', tempo=500000))
def part(name, channel, notes):
    t = mido.MidiTrack(); f.tracks.append(t)
    t.append(mido.MetaMessage('track_name', name=name))
    for n in notes:
        t.append(mido.Message('note_on', channel=channel, note=n, velocity=90, time=0))
        t.append(mido.Message('note_off', channel=channel, note=n, velocity=0, time=480))
part('Piano', 0, [48, 72, 50, 74])
part('Drums', 9, [36, 38, 36, 38])
part('Bass', 1, [36, 43, 36, 43])
f.save(sys.argv[1])
)";

class MVMidiImportLoad : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        mvtest::MVMainDialogFixture::SetUp();
        // As the program does before its first window.
        MVInstallScoreDialogs();
        // The asker is static and outlives the fixture, so TearDown has to take it out again.
        MVMidiImportDialog::SetSplitAsker(&AnswerC4);
    }
    void TearDown() override
    {
        // gModal is shared by the tests of this file. Clearing the action keeps one test's lambda
        // from acting in the next.
        gModal.act = nullptr;
        MVMidiImportDialog::SetSplitAsker(nullptr);
        mvtest::MVMainDialogFixture::TearDown();
    }
    std::string Write(const char* name, const char* script)
    {
        const std::string path = Doc(name);
        const LimitedRun run = RunWithin({"/usr/bin/python3", "-c", script, path}, 60000);
        // EXPECT is used because ASSERT cannot return from a function with a result. The path is
        // returned even when the script failed.
        EXPECT_EQ(run.status, 0) << run.err;
        return path;
    }
    static std::vector<std::string> PartNames(const MVScore& score)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < score.GetPartCount(); ++i)
            names.push_back(score.GetPart(i)->name.GetString());
        return names;
    }
};

TEST_F(MVMidiImportLoad, TheOptionsChosenInTheDialogShapeTheScore)
{
    const std::string path = Write("three.mid", kThreeTracks);
    constexpr int L = MVMidiImportDialog::kListId;
    gModal.act = [](MVMidiImportDialog& d) {
        // Bass to the top, drums left out, the piano split at C4.
        d.LVSetCurSel(L, 2);
        // After the drag the rows are Bass, Piano, Drums. The two calls below count in this new
        // order: row 2 is Drums and row 1 is Piano.
        d.EvLVDragFinish(L, 0);
        d.EvLVDropDownSelectionChanged(L, 2, MVMidiImportDialog::kColumnImport, 0, "No");
        d.EvLVDropDownSelectionChanged(L, 1, MVMidiImportDialog::kColumnSplit, 2, "Fixed");
        d.GetButton(kCmOk)->PerformClick();
    };
    // Posted before LoadMidi because the dialog runs inside that call, which returns only after
    // the options have been answered.
    gModal.Post();
    EXPECT_TRUE(main->LoadMidi(path.c_str(), false));
    EXPECT_TRUE(gModal.acted);
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(Tabs(), std::vector<std::string>{"three"});
    // One stave for the bass and two for the split piano; the drums would have made a fourth.
    EXPECT_EQ(Focused()->staveCount, 3u) << "bass, then the piano on two staves";
    const std::vector<std::string> names = PartNames(*Focused());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "Bass");
    for (const std::string& name : names)
        EXPECT_EQ(name.find("Drums"), std::string::npos) << name;
}

TEST_F(MVMidiImportLoad, CancelAndAFileThatDoesNotLoadOpenNoTab)
{
    const std::string path = Write("three.mid", kThreeTracks);
    // With no action set the options are still counted as acted on, but the load ends as cancelled
    // and returns false.
    gModal.act = nullptr;
    gModal.Post();
    EXPECT_FALSE(main->LoadMidi(path.c_str(), false));
    EXPECT_TRUE(gModal.acted);
    EXPECT_TRUE(Tabs().empty());
    EXPECT_TRUE(Shown().empty());

    // The text starts with the four letters of a MIDI header chunk but has no valid header after
    // them, so matching those letters alone is not enough to accept the file.
    ASSERT_TRUE(mvtest::WriteText(Doc("bad.mid"), "MThd but nothing more"));
    gModal.Post();
    EXPECT_FALSE(main->LoadMidi(Doc("bad.mid").c_str(), false));
    // Lets the posted action have its chance to run before the check that it did not. The flag was
    // true after the first half, so the check also relies on Post resetting it.
    Drain();
    EXPECT_FALSE(gModal.acted) << "the options showed for a file that does not load";
    // Shown() was empty after Cancel, so this one message comes from the bad file.
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "MIDI Import Error");
    EXPECT_EQ(Shown()[0].text, "MIDI file failed to load: the file does not start with a standard MIDI file header.");
    EXPECT_TRUE(Tabs().empty());
    EXPECT_EQ(main->scoreWindowPanel.GetFirst(), nullptr);
}

} // namespace
