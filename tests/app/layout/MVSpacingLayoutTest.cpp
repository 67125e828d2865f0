// The short layout before a spacing pass (ComputeSpacingLayout): the
// spacing pass, and the whole layout after it, come out bit for bit as
// they do after a full layout. Scores with chords, accidentals and beams
// (generated) and imported MIDI files with long tied notes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/model/MVScoreIterator.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/MVLayoutStateDump.h"
#include "tests/support/MVMidiMutants.h"
#include "tests/support/MVScoreDump.h"

namespace {

// Null when the bytes do not import.
std::unique_ptr<MVScore> ImportedScore(const std::string& bytes)
{
    LMidiFile song;
    if (!song.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        return nullptr;
    auto score = std::make_unique<MVScore>();
    MVMidiToScore job;
    job.score = score.get();
    job.config.SetDefaultTracks(song);
    LProcessInterfaceVoid process;
    if (MVMidiImport::ProcessSong(process, job, song, "spacing") != LProcessResultDone)
        return nullptr;
    return score;
}

// Every voice to lay out again and the lines to break anew, as a score
// just built stands (an imported one was laid out before: what its notes
// were given then stays, so only the generated scores show what the short
// layout must place itself).
void MarkEverythingChanged(MVScore& score)
{
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t c = 0; c < score.bars[b]->cellCount; ++c)
            if (MVCell* cell = score.bars[b]->cells[c])
                for (MVVoice& voice : cell->voices)
                    voice.MarkChanged();
    score.bLayoutWhole = true;
    score.bLayoutDirty = true;
}

// The spacing as the imports run it, after the short layout or a full one.
std::string SpaceAndLayOut(MVScore& score, bool shortLayout)
{
    MarkEverythingChanged(score);
    if (shortLayout)
        score.ComputeSpacingLayout();
    else
        score.CommitChange();
    for (MVScoreNoteIterator it(score); it.IsValid(); it.Next())
        score.AutoPlaceAccidentals(it.Get(), nullptr);
    score.ComputeAutoLayout(true);
    score.CommitChange();
    return mvtest::DumpScore(score) + mvtest::DumpLayoutState(score);
}

TEST(MVSpacingLayout, GeneratedScoresSpaceAsAfterAFullLayout)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto full = mvtest::MakeGeneratedScore(40, 3, seed, false);
        auto quick = mvtest::MakeGeneratedScore(40, 3, seed, false);
        ASSERT_TRUE(full && quick);
        const std::string expected = SpaceAndLayOut(*full, false);
        EXPECT_EQ(expected, SpaceAndLayOut(*quick, true));
        // Beams, and accidentals moved out of each other's way in chords.
        EXPECT_NE(expected.find("beam 1"), std::string::npos);
        EXPECT_NE(expected.find("offset 0x1"), std::string::npos);
    }
}

TEST(MVSpacingLayout, ImportedMidiFilesSpaceAsAfterAFullLayout)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    const std::string source = mvtest::MidiMutantSource();
    std::vector<std::string> files = mvtest::MidiMutants(source, 40);
    files.insert(files.begin(), source);
    int compared = 0;
    for (size_t m = 0; m < files.size(); ++m) {
        auto full = ImportedScore(files[m]);
        auto quick = ImportedScore(files[m]);
        if (!full || !quick)
            continue;
        SCOPED_TRACE("file " + std::to_string(m));
        EXPECT_EQ(SpaceAndLayOut(*full, false), SpaceAndLayOut(*quick, true));
        ++compared;
    }
    EXPECT_GT(compared, 20);
}

} // namespace
