// A MIDI file that LilyPond writes from a small score written here, opened
// in the import options, the options set there as a user would, and the
// import run with what the dialog hands on. Skipped where LilyPond is not
// installed (tools/install-deps.sh).

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/dialogs/MVMidiImportDialog.h"
#include "app/interchange/MVMidiImport.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

using D = MVMidiImportDialog;

class MVMidiImportDialogLilyPond : public LMacWindowFixture {};

TEST_F(MVMidiImportDialogLilyPond, OptionsChosenInTheDialogReachTheImport)
{
    if (testsupport::RunProgram({"lilypond", "--version"}).status != 0)
        GTEST_SKIP() << "lilypond is not installed";
    ASSERT_TRUE(mvtest::LoadGlyphs());
    testsupport::ScratchFolder folder("mvmidi-dlg-ly-");
    const std::string ly = folder / "piece.ly";
    std::ofstream(ly) << "\\version \"2.24.0\"\n\\score {\n  \\new Staff {\n"
                      << "    \\time 3/4 \\key d \\major \\tempo 4 = 90\n"
                      << "    d'4 fis'8 a'8 d''4 | cis''2 b'4 | a'2. |\n"
                      << "  }\n  \\midi { }\n}\n";
    const testsupport::ProgramRun run = testsupport::RunProgram({"lilypond", "-s", "-o", folder / "piece", ly});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string midi = folder / "piece.midi";

    // Sixteenths, no key signatures, the tempo left out.
    D dialog(midi.c_str());
    bool acted = false;
    mvtest::ActOnNextModal<D>(
        [](D& d) {
            EXPECT_EQ(d.PDLGetCurSel(D::kQuantId), 0);
            d.PDLSetCurSel(D::kQuantId, 3);
            d.SetCheck(D::kKeySigId, false);
            d.SetCheck(D::kTempoId, false);
            d.Command(kCmOk, 0);
        },
        &acted);
    ASSERT_TRUE(dialog.Open(nullptr));
    ASSERT_TRUE(acted);
    const MVMidiImportConfig& config = dialog.GetConfig();
    EXPECT_EQ(config.quantization, 3);
    EXPECT_FALSE(config.keySignatures);
    EXPECT_FALSE(config.tempoChanges);

    MVScore score;
    MVMidiToScore job;
    utf8strlcpy(job.path, midi.c_str(), sizeof job.path);
    job.score = &score;
    job.config = config;
    LProcessInterfaceVoid process;
    ASSERT_EQ(MVMidiImport::Process(process, job), LProcessResultDone);
    EXPECT_EQ(mvtest::NoteListText(score), "0 0 0.0000 62 1.0000\n"
                                           "0 0 1.0000 66 0.5000\n"
                                           "0 0 1.5000 69 0.5000\n"
                                           "0 0 2.0000 74 1.0000\n"
                                           "0 0 3.0000 73 2.0000\n"
                                           "0 0 5.0000 71 1.0000\n"
                                           "0 0 6.0000 69 3.0000\n");
    ASSERT_EQ(score.barCount, 3u);
    // Without key signatures the stave stays in C; the 3/4 came through.
    EXPECT_EQ(score.GetCell(0, 0)->key, 0);
    EXPECT_EQ(score.bars[0]->timeSignature.beats, 3u);

    // The defaults keep the key: D major.
    D defaults(midi.c_str());
    ASSERT_TRUE(defaults.LoadWithDefaults());
    MVScore keyed;
    MVMidiToScore second;
    utf8strlcpy(second.path, midi.c_str(), sizeof second.path);
    second.score = &keyed;
    second.config = defaults.GetConfig();
    ASSERT_EQ(MVMidiImport::Process(process, second), LProcessResultDone);
    EXPECT_EQ(keyed.GetCell(0, 0)->key, 2);
}

} // namespace
