#pragma once

// The scores the end-to-end tests and the start-up benchmarks open, made
// with the model's builders and saved with the score file's writer.

#include <memory>
#include <string>

#include "app/files/MVScoreFile.h"
#include "app/model/MVScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/MVScoreFixture.h"

namespace mvtest {

// Four empty 4/4 bars of a piano: a treble and a bass stave.
inline std::unique_ptr<MVScore> MakeEmptyGrandStaffScore()
{
    return ScoreBuilder()
        .Part("Piano", {Standard(), Standard()})
        .Bars(4)
        .Time(0, MVTimeNumbers, 4, 4)
        .Clef(0, 1, MVClefBass)
        .Build();
}

// The score laid out and saved at path; false when the glyphs do not load
// or the file cannot be written.
inline bool SaveEmptyGrandStaffScore(const std::string& path)
{
    if (!LoadGlyphs())
        return false;
    std::unique_ptr<MVScore> score = MakeEmptyGrandStaffScore();
    return score && MVSaveScoreFile(score.get(), path.c_str());
}

// The generated score of the open benchmark (1,000 bars on 10 staves).
inline bool SaveGeneratedScore(const std::string& path, unsigned bars = 1000, unsigned staves = 10)
{
    if (!LoadGlyphs())
        return false;
    std::unique_ptr<MVScore> score = MakeGeneratedScore(bars, staves, 1);
    return score && MVSaveScoreFile(score.get(), path.c_str());
}

} // namespace mvtest
