#pragma once

// The named fixture scores of the developer tools (layout-dump,
// render-score) and their benchmarks, and how the tools find the glyphs.

#include <memory>
#include <string>

#include "app/scene/MVPathManager.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/MVScoreFixture.h"

namespace mvtest {

// Two parts (flute; piano in treble and bass), 12 bars, a few notes with
// accidentals and a title: enough for two systems.
inline std::unique_ptr<MVScore> MakeSmallFixture()
{
    auto score = ScoreBuilder()
                     .Part("Flute", {Standard()})
                     .Part("Piano", {Standard(), Standard()})
                     .Bars(12)
                     .Time(0, MVTimeNumbers, 4, 4)
                     .Time(8, MVTimeNumbers, 3, 4)
                     .Key(4, 2)
                     .Clef(0, 2, MVClefBass)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(37, MVAccidentalSharp)})
                     .Note(0, 0, 0, 1.5f, MVNoteTypeEighth, {PitchSpec(39)})
                     .Note(0, 0, 0, 2.2f, MVNoteTypeEighth, {PitchSpec(40, MVAccidentalFlat)})
                     .Note(0, 0, 0, 3.0f, MVNoteTypeHalf, {PitchSpec(42)})
                     .Note(0, 1, 0, 0.5f, MVNoteTypeHalf, {PitchSpec(35), PitchSpec(37), PitchSpec(39)})
                     .Note(0, 2, 0, 0.5f, MVNoteTypeWhole, {PitchSpec(24, MVAccidentalNatural)})
                     .Rest(1, 0, 0, 0.5f, MVNoteTypeWhole)
                     .Note(2, 1, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(41, MVAccidentalSharp)}, 1)
                     .Note(2, 1, 0, 1.8f, MVNoteTypeEighth, {PitchSpec(40)})
                     .Note(5, 0, 0, 0.5f, MVNoteTypeSixteenth, {PitchSpec(44)})
                     .Note(5, 0, 0, 1.1f, MVNoteTypeSixteenth, {PitchSpec(43)})
                     .Note(5, 0, 0, 1.7f, MVNoteTypeSixteenth, {PitchSpec(42, MVAccidentalSharp)})
                     .Note(5, 0, 0, 2.4f, MVNoteTypeSixteenth, {PitchSpec(41)})
                     .Note(9, 2, 0, 0.5f, MVNoteTypeHalf, {PitchSpec(22), PitchSpec(29, MVAccidentalFlat)}, 1)
                     .Build();
    score->title.SetText("Layout Study");
    // The labels are measured only when asked for.
    score->bPartsDirty = true;
    score->CommitChange();
    return score;
}

inline std::unique_ptr<MVScore> MakeEveryStaffTypeFixture()
{
    auto score = MakeEveryStaffTypeScore(8);
    AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {{38, MVAccidentalSharp}});
    AddNote(*score, 0, 0, 0, 1.5f, MVNoteTypeEighth, {{40}});
    AddNote(*score, 0, 0, 0, 2.1f, MVNoteTypeEighth, {{41}});
    AddNote(*score, 0, 1, 0, 0.5f, MVNoteTypeHalf, {{24}, {28}});
    AddNote(*score, 1, 2, 0, 0.5f, MVNoteTypeQuarter, {{36}});
    AddRest(*score, 3, 0, 0, 0.5f, MVNoteTypeHalf);
    score->bPartsDirty = true;
    score->CommitChange();
    return score;
}

// Three pages: a title block, a violin and a piano (three staves), 24 bars
// three to a system, so that the first page holds two systems and each
// further page three.
inline std::unique_ptr<MVScore> MakeThreePageFixture()
{
    ScoreBuilder builder;
    builder.Part("Violin", {Standard()})
        .Part("Piano", {Standard(), Standard()})
        .Bars(24)
        .Time(0, MVTimeNumbers, 3, 4)
        .Clef(0, 2, MVClefBass)
        .Systems(3);
    for (unsigned bar = 0; bar < 24; ++bar) {
        builder.Note(bar, 0, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(39 + bar % 5)});
        builder.Note(bar, 0, 0, 1.5f, MVNoteTypeHalf, {PitchSpec(37 + bar % 3)});
        builder.Note(bar, 1, 0, 0.5f, MVNoteTypeHalf, {PitchSpec(35), PitchSpec(37), PitchSpec(39)}, 1);
        builder.Rest(bar, 2, 0, 0.5f, MVNoteTypeWhole);
    }
    auto score = builder.Build();
    score->title.SetText("Three Pages");
    score->composerText.SetText("Composer");
    score->lyricistText.SetText("Lyricist");
    score->copyrightText.SetText("Copyright notice");
    score->GetPart(0)->shortName = "Vln.";
    score->GetPart(1)->shortName = "Pno.";
    score->bPartsDirty = true;
    score->CommitChange();
    return score;
}

// Null for an unknown name. bars, staves and seed shape "generated".
inline std::unique_ptr<MVScore> MakeNamedFixture(const std::string& name, unsigned bars = 200, unsigned staves = 4,
                                                 unsigned seed = 1)
{
    if (name == "small")
        return MakeSmallFixture();
    if (name == "every-staff-type")
        return MakeEveryStaffTypeFixture();
    if (name == "three-page")
        return MakeThreePageFixture();
    if (name == "generated")
        return MakeGeneratedScore(bars, staves, seed);
    return nullptr;
}

inline bool IsFixtureName(const std::string& name)
{
    return name == "small" || name == "every-staff-type" || name == "three-page" || name == "generated";
}

// The glyphs from paths when given, else from the shipped folder, else
// from the source tree.
inline bool LoadToolGlyphs(const char* paths, const char* sourceDir)
{
    MVPathManager& store = MVPathManager::GetInstance();
    LStringLongTemplate<char> report;
    if (paths)
        return store.LoadFromFolder(paths, report);
    char shipped[260];
    if (MVPathManager::GetShippedFolder(shipped) && store.LoadFromFolder(shipped, report))
        return true;
    LStringLongTemplate<char> again;
    return store.LoadFromFolder((std::string(sourceDir) + "/data/paths").c_str(), again);
}

} // namespace mvtest
