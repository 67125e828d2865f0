// MIDI files written by LilyPond from a small score written here: a melody
// with chords, ties and triplets imports to the note list of its source.
// Skipped where LilyPond is not installed (tools/install-deps.sh).

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "app/interchange/MVMidiImport.h"
#include "library/core/LCharsets.h"
#include "library/midi/LMidiFile.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

// Counts LilyPond as present when "lilypond --version" ends with status 0, so an installed program
// that exits with an error skips the test as well.
bool HaveLilyPond()
{
    return testsupport::RunProgram({"lilypond", "--version"}).status == 0;
}

// The score as LilyPond's \midi writes it, imported with the default
// options.
struct LilyPondImport {
    // Held by pointer so that the address given to job.score stays the same when this struct is
    // returned.
    std::unique_ptr<MVScore> score = std::make_unique<MVScore>();
    LProcessResult result = LProcessResultFailed;
};

// Checks with EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and this
// function has one to return. After a failed step it therefore runs on, and the caller has to
// assert on result before reading the score.
LilyPondImport Import(const std::string& music)
{
    LilyPondImport out;
    testsupport::ScratchFolder folder("mvmidi-ly-");
    const std::string ly = folder / "piece.ly";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so
    // LilyPond finds a complete file. The \midi block is what makes it write MIDI.
    std::ofstream(ly) << "\\version \"2.24.0\"\n\\score {\n  \\new Staff {\n" << music << "\n  }\n  \\midi { }\n}\n";
    const testsupport::ProgramRun run =
        testsupport::RunProgram({"lilypond", "-s", "-o", folder / "piece", ly});
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string midi = folder / "piece.midi";
    // Loaded here just to fill the track entries of the config; Process is given the path and not
    // this object.
    LMidiFile file;
    EXPECT_TRUE(file.Load(midi.c_str())) << midi;
    mvtest::LoadGlyphs();
    MVMidiToScore job;
    utf8strlcpy(job.path, midi.c_str(), sizeof(job.path));
    job.score = out.score.get();
    job.config.SetDefaultTracks(file);
    LProcessInterfaceVoid process;
    out.result = MVMidiImport::Process(process, job);
    return out;
}

// Ties join into one row: d'' is a quarter at 3 tied to a half at 4, so it is listed once with
// length 3. The triplet squeezes three quarters into two, which gives 0.6667 each from onset 6.
// The rest at 11 has no row.
TEST(MVMidiImportLilyPond, MelodyWithChordsTiesAndTriplets)
{
    if (!HaveLilyPond())
        GTEST_SKIP() << "lilypond is not installed";
    const LilyPondImport imported = Import(R"(
    \time 4/4 \key g \major \tempo 4 = 120
    g'4 a'8 b'8 <c'' e''>4 d''4 ~ |
    d''2 \tuplet 3/2 { e''4 fis''4 g''4 } |
    <g' b' d''>2. r4 |
    c''1 ~ |
    c''4 b'8 a'8 g'2 |)");
    ASSERT_EQ(imported.result, LProcessResultDone);
    const MVScore& score = *imported.score;
    // part, stave, onset and length in quarter notes, key.
    EXPECT_EQ(mvtest::NoteListText(score), "0 0 0.0000 67 1.0000\n"
                                           "0 0 1.0000 69 0.5000\n"
                                           "0 0 1.5000 71 0.5000\n"
                                           "0 0 2.0000 72 1.0000\n"
                                           "0 0 2.0000 76 1.0000\n"
                                           "0 0 3.0000 74 3.0000\n"
                                           "0 0 6.0000 76 0.6667\n"
                                           "0 0 6.6667 78 0.6667\n"
                                           "0 0 7.3333 79 0.6667\n"
                                           "0 0 8.0000 67 3.0000\n"
                                           "0 0 8.0000 71 3.0000\n"
                                           "0 0 8.0000 74 3.0000\n"
                                           "0 0 12.0000 72 5.0000\n"
                                           "0 0 17.0000 71 0.5000\n"
                                           "0 0 17.5000 69 0.5000\n"
                                           "0 0 18.0000 67 2.0000\n");
    ASSERT_EQ(score.barCount, 5u);
    EXPECT_EQ(score.bars[4]->endBarLine, MVBarLineEnd);
    EXPECT_EQ(score.GetCell(0, 0)->key, 1) << "G major";
    EXPECT_EQ(score.bars[0]->tempo, 120u);
    // Bar index 1, the second bar, where the triplet follows the half note in the same voice.
    const MVVoice& triplet = score.GetCell(1, 0)->voices[0];
    ASSERT_EQ(triplet.tuplets.GetCount(), 1u);
    EXPECT_EQ(triplet.tuplets.GetHead()->actual, 3u);
    EXPECT_EQ(triplet.tuplets.GetHead()->normal, 2u);
    // F sharp in G major is written without an accidental of its own.
    const MVNote* fis = static_cast<const MVNote*>(triplet.tuplets.GetHead()->first->next);
    EXPECT_EQ(fis->pitches[0]->accidental, MVAccidentalNone);
}

} // namespace
