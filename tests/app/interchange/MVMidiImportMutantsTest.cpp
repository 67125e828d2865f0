// Byte-mutated copies of a small MIDI file: a mutated event may leave a
// note without its end or put an event far into the song. Every import
// ends done within the bars a song may last, or refused, a too long song
// with an error that says so. (bench/midi times the same mutants.)

#include <gtest/gtest.h>

#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVMidiMutants.h"

namespace {

TEST(MVMidiImportMutants, EveryImportEndsWithinTheBoundOrIsRefused)
{
    mvtest::LoadGlyphs();
    const std::string source = mvtest::MidiMutantSource();
    ASSERT_GT(source.size(), 1800u);
    ASSERT_LT(source.size(), 2600u);
    const mvtest::MidiMutantImport clean = mvtest::ImportMidiBytes(source);
    ASSERT_EQ(clean.result, LProcessResultDone);
    EXPECT_EQ(clean.bars, 15u);

    int done = 0;
    int tooLong = 0;
    const std::vector<std::string> mutants = mvtest::MidiMutants(source, 300);
    for (size_t m = 0; m < mutants.size(); ++m) {
        const mvtest::MidiMutantImport imported = mvtest::ImportMidiBytes(mutants[m]);
        if (!imported.loaded)
            continue;
        SCOPED_TRACE("mutant " + std::to_string(m));
        if (imported.result == LProcessResultDone) {
            ++done;
            EXPECT_GE(imported.bars, 1u);
            EXPECT_LE(imported.bars, kMVMidiImportMaxBars);
            continue;
        }
        EXPECT_EQ(imported.result, LProcessResultFailed);
        if (imported.errorCode == 3) {
            ++tooLong;
            EXPECT_NE(imported.error.find("songs longer than 20000 bars are not imported"), std::string::npos)
                << imported.error;
            // Refused before any bar was made.
            EXPECT_EQ(imported.bars, 0u);
        } else {
            EXPECT_EQ(imported.errorCode, 1);
        }
    }
    // The mutants reach both ends: most import, some are far too long.
    EXPECT_GT(done, 150);
    EXPECT_GT(tooLong, 0);
}

} // namespace
