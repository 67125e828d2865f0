#pragma once

// The named fixture scores of the developer tools (layout-dump,
// render-score) and their benchmarks, and how the tools find the glyphs.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/layout/MVCellMarkPositions.h"
#include "app/layout/MVPathManager.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVPredefinedChords.h"
#include "app/model/MVRangeMark.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/MVScoreFixture.h"

namespace mvtest {

// Spaces the score as the editor spaces music a user enters: accidentals
// placed, bar widths evened so that barsPerLine bars fill a line (as the
// templates do), every bar's notes spaced automatically in its new width
// with the free marks kept at their places among them.
inline void SpaceLikeEnteredMusic(MVScore& score, unsigned barsPerLine)
{
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.bars[b]->cellCount; ++s)
            for (MVVoice& voice : score.bars[b]->cells[s]->voices)
                for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                    if (!n->IsRest())
                        score.AutoPlaceAccidentals(n, nullptr);
    score.bLayoutDirty = true;
    score.CommitChange();
    LArray<float> widths;
    score.ComputeEvenLayoutBarWidth(widths, barsPerLine);
    if (!widths.Get())
        return;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        MVBar* bar = score.bars[b];
        std::vector<MVCellMarkRelativeLayout> marks(score.staveCount);
        for (uint32_t s = 0; s < score.staveCount; ++s)
            if (MVCell* cell = bar->GetCell(s))
                cell->CaptureCellMarkRelativeLayout(marks[s]);
        LArray<MVNote*> notes;
        LArray<float> positions;
        unsigned count = 0, capacity = 0;
        score.ComputeAutoLayout(bar, widths[b], notes, positions, count, capacity, false);
        score.SetNotePosition(notes, positions, count);
        // A mark keeps the bar margin before the bar line, so that it does
        // not widen the bar past its share.
        for (uint32_t s = 0; s < score.staveCount; ++s)
            score.LayoutAllCellMarksByRelativePosition(marks[s], widths[b] - 0.4f);
        score.SetBarBodyWidth(bar, widths[b]);
        bar->extraWidth = 0;
        bar->MarkChanged();
    }
    score.bLayoutDirty = true;
    score.CommitChange();
}

// Two parts (flute; piano in treble and bass), 12 bars, a few notes with
// accidentals and a title: four systems of three bars.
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
                     .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {PitchSpec(39)})
                     .Note(0, 0, 0, 2.2f, MVNoteTypeQuarter, {PitchSpec(40, MVAccidentalFlat)})
                     .Note(0, 0, 0, 3.0f, MVNoteTypeQuarter, {PitchSpec(42)})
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
    SpaceLikeEnteredMusic(*score, 3);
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
    SpaceLikeEnteredMusic(*score, 4);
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
    SpaceLikeEnteredMusic(*score, 3);
    return score;
}

// One page of engraving: treble, bass, alto and six-string tablature
// staves; chords with seconds and every accidental (double sharps and
// naturals on several staves), every rest value,
// dotted notes, flags both ways, beams with hooks and secondary beams,
// grace notes, ledger lines above and below, the six bar-line kinds, key
// signatures from seven flats to seven sharps and time signatures
// including 12/8, common and cut time.
inline std::unique_ptr<MVScore> MakeEngravingFixture()
{
    const MVAccidentalType sharp = MVAccidentalSharp, flat = MVAccidentalFlat, natural = MVAccidentalNatural;
    ScoreBuilder builder;
    builder.Part("Treble", {Standard()})
        .Part("Bass", {Standard()})
        .Part("Alto", {Standard()})
        .Part("Guitar", {Tablature(6)})
        .Bars(16)
        .Clef(0, 1, MVClefBass)
        .Clef(0, 2, MVClefAlto)
        .Time(0, MVTimeNumbers, 4, 4)
        .Time(3, MVTimeNumbers, 12, 8)
        .Time(6, MVTimeCommon, 4, 4)
        .Time(9, MVTimeCut, 2, 2)
        .Time(12, MVTimeNumbers, 3, 4)
        .Systems(4);
    // Seven flats down to none, then up to seven sharps, a key per bar.
    for (unsigned bar = 0; bar < 15; ++bar)
        builder.Key(bar, bar < 7 ? 14 - static_cast<int>(bar) : static_cast<int>(bar) - 7, kMVIndexNone);
    // Treble: chords with seconds and accidentals, rests, dots, flags,
    // beams, ledger lines.
    builder.Note(0, 0, 0, 0.9f, MVNoteTypeHalf, {PitchSpec(37, sharp), PitchSpec(38, flat), PitchSpec(39, natural)})
        .Note(0, 0, 0, 2.2f, MVNoteTypeQuarter, {PitchSpec(41, MVAccidentalDoubleSharp), PitchSpec(42), PitchSpec(44)})
        .Note(0, 0, 0, 3.4f, MVNoteTypeQuarter, {PitchSpec(36, MVAccidentalDoubleFlat), PitchSpec(38, sharp)})
        .Rest(1, 0, 0, 0.5f, MVNoteTypeEighth)
        .Rest(1, 0, 0, 1.0f, MVNoteTypeSixteenth)
        .Rest(1, 0, 0, 1.5f, MVNoteTypeThirtySecond)
        .Rest(1, 0, 0, 2.0f, MVNoteTypeSixtyFourth)
        .Note(2, 0, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(39)}, 1)
        .Note(2, 0, 0, 1.8f, MVNoteTypeEighth, {PitchSpec(40)})
        .Note(2, 0, 0, 2.5f, MVNoteTypeQuarter, {PitchSpec(45)}, 2)
        .Note(2, 0, 0, 3.5f, MVNoteTypeSixteenth, {PitchSpec(44)})
        .Note(3, 0, 0, 0.5f, MVNoteTypeEighth, {PitchSpec(36)})
        .Note(3, 0, 0, 1.4f, MVNoteTypeSixteenth, {PitchSpec(46)})
        .Note(3, 0, 0, 2.3f, MVNoteTypeThirtySecond, {PitchSpec(37)})
        .Note(3, 0, 0, 3.2f, MVNoteTypeSixtyFourth, {PitchSpec(47)})
        .Note(4, 0, 0, 0.5f, MVNoteTypeEighth, {PitchSpec(39)}, 1)
        .Note(4, 0, 0, 1.2f, MVNoteTypeSixteenth, {PitchSpec(41)})
        .Note(4, 0, 0, 1.7f, MVNoteTypeSixteenth, {PitchSpec(42)})
        .Note(4, 0, 0, 2.2f, MVNoteTypeSixteenth, {PitchSpec(43)})
        .Note(4, 0, 0, 2.7f, MVNoteTypeEighth, {PitchSpec(44)})
        .Note(4, 0, 0, 3.3f, MVNoteTypeSixteenth, {PitchSpec(43)})
        .Note(5, 0, 0, 1.6f, MVNoteTypeHalf, {PitchSpec(41)})
        .Note(6, 0, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(50)})
        .Note(6, 0, 0, 1.5f, MVNoteTypeQuarter, {PitchSpec(48), PitchSpec(52)})
        .Note(6, 0, 0, 2.5f, MVNoteTypeQuarter, {PitchSpec(31)})
        .Note(6, 0, 0, 3.5f, MVNoteTypeQuarter, {PitchSpec(30), PitchSpec(33)});
    // The whole, half and quarter rests where they fill their bars.
    builder.Rest(12, 0, 0, 0.5f, MVNoteTypeHalf).Rest(12, 0, 0, 2.0f, MVNoteTypeQuarter);
    builder.Rest(13, 2, 0, 0.5f, MVNoteTypeWhole);
    for (unsigned bar = 7; bar < 16; ++bar) {
        if (bar == 12)
            continue;
        builder.Note(bar, 0, 0, 0.5f, MVNoteTypeEighth, {PitchSpec(38 + bar % 4)})
            .Note(bar, 0, 0, 1.2f, MVNoteTypeEighth, {PitchSpec(40 + bar % 3)})
            .Note(bar, 0, 0, 2.0f, MVNoteTypeHalf, {PitchSpec(37), PitchSpec(39)});
    }
    // Bass: chords with seconds, beams with stems up.
    // Bars 1 and 3 show the shortest values: every stave holds one beat
    // there, so that the spacing leaves them room.
    const auto shortBar = [](unsigned bar) { return bar == 1 || bar == 3; };
    for (unsigned bar = 0; bar < 16; ++bar) {
        if (shortBar(bar)) {
            builder.Note(bar, 1, 0, 0.5f, MVNoteTypeEighth, {PitchSpec(23), PitchSpec(24)})
                .Note(bar, 1, 0, 1.5f, MVNoteTypeEighth, {PitchSpec(21)})
                .Note(bar, 2, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(34 + bar % 5)})
                .Note(bar, 3, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(30 + bar % 6)});
            continue;
        }
        builder.Note(bar, 1, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(23), PitchSpec(24), PitchSpec(26, bar % 2 ? sharp : flat)})
            .Note(bar, 1, 0, 1.6f, MVNoteTypeEighth, {PitchSpec(21)})
            .Note(bar, 1, 0, 2.2f, MVNoteTypeEighth, {PitchSpec(22)})
            .Note(bar, 1, 0, 2.9f, MVNoteTypeQuarter, {PitchSpec(28)});
    }
    // Alto: quarters, every third with a double sharp and the next with a
    // natural; tablature: plain quarters.
    const MVAccidentalType altoSigns[3] = {MVAccidentalDoubleSharp, natural, MVAccidentalNone};
    for (unsigned bar = 0; bar < 16; ++bar) {
        if (shortBar(bar))
            continue;
        if (bar != 13)
            builder.Note(bar, 2, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(34 + bar % 5, altoSigns[bar % 3])})
                .Note(bar, 2, 0, 2.0f, MVNoteTypeHalf, {PitchSpec(33), PitchSpec(35)});
        builder.Note(bar, 3, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(30 + bar % 6)})
            .Note(bar, 3, 0, 2.0f, MVNoteTypeQuarter, {PitchSpec(32), PitchSpec(35)});
    }
    auto score = builder.Build();
    score->title.SetText("Engraving");
    // Small enough for four systems of four bars on the page.
    score->staveHeight = 5.0f;
    score->staveSpacing = 1.3f;
    score->systemSpacing = 2.0f;
    // Grace notes before the half note of bar 5, beamed.
    if (MVCell* cell = score->GetCell(5, 0))
        if (MVNote* host = cell->voices[0].notes.GetHead()) {
            AddGraceNote(*score, host, {PitchSpec(43)}, MVNoteTypeSixteenth);
            AddGraceNote(*score, host, {PitchSpec(44)}, MVNoteTypeSixteenth);
            AddGraceNote(*score, host, {PitchSpec(45, sharp)}, MVNoteTypeEighth);
        }
    // The six bar-line kinds.
    const MVBarLineType kinds[6] = {MVBarLineStandard, MVBarLineDouble, MVBarLineBeginRepeat,
                                    MVBarLineEndRepeat, MVBarLineDoubleRepeat, MVBarLineEnd};
    const unsigned at[6] = {0, 2, 5, 7, 11, 15};
    for (unsigned i = 0; i < 6; ++i)
        score->bars[at[i]]->endBarLine = kinds[i];
    score->bPartsDirty = true;
    score->bLayoutDirty = true;
    SpaceLikeEnteredMusic(*score, 5);
    return score;
}

// One page of connections on a treble and a bass stave, three bars to a
// system: ties within a bar, in a chord across a bar line and across a
// system break; a slur lifted over a high note, and one over three
// systems; a beamed triplet, a bracketed quarter triplet, a quarter triplet
// nested in a sextuplet and a triplet across a bar line.
inline std::unique_ptr<MVScore> MakeConnectionsFixture()
{
    ScoreBuilder builder;
    builder.Part("Treble", {Standard()}).Part("Bass", {Standard()}).Bars(9).Clef(0, 1, MVClefBass).Systems(3);
    // Treble.
    builder.Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {39})
        .Note(0, 0, 0, 1.3f, MVNoteTypeQuarter, {39})
        .Note(0, 0, 0, 2.1f, MVNoteTypeHalf, {35, 37, 39})
        .Note(1, 0, 0, 0.5f, MVNoteTypeHalf, {35, 37, 39})
        .Note(1, 0, 0, 2.1f, MVNoteTypeEighth, {41})
        .Note(1, 0, 0, 2.6f, MVNoteTypeEighth, {42})
        .Note(1, 0, 0, 3.1f, MVNoteTypeEighth, {43})
        .Note(2, 0, 0, 0.5f, MVNoteTypeQuarter, {37})
        .Note(2, 0, 0, 1.3f, MVNoteTypeQuarter, {39})
        .Note(2, 0, 0, 2.1f, MVNoteTypeQuarter, {41})
        .Note(2, 0, 0, 2.9f, MVNoteTypeQuarter, {42})
        .Note(3, 0, 0, 0.5f, MVNoteTypeQuarter, {42})
        .Note(3, 0, 0, 1.3f, MVNoteTypeEighth, {39})
        .Note(3, 0, 0, 1.8f, MVNoteTypeEighth, {46})
        .Note(3, 0, 0, 2.3f, MVNoteTypeEighth, {40})
        .Note(3, 0, 0, 2.8f, MVNoteTypeEighth, {39});
    for (unsigned i = 0; i < 6; ++i)
        builder.Note(4, 0, 0, 0.5f + 0.5f * static_cast<float>(i), MVNoteTypeQuarter, {38 + i % 3});
    builder.Note(5, 0, 0, 0.5f, MVNoteTypeHalf, {40})
        .Note(5, 0, 0, 2.1f, MVNoteTypeQuarter, {41})
        .Note(5, 0, 0, 2.9f, MVNoteTypeQuarter, {42})
        .Note(6, 0, 0, 0.5f, MVNoteTypeQuarter, {43})
        .Note(6, 0, 0, 1.3f, MVNoteTypeQuarter, {41})
        .Note(6, 0, 0, 2.1f, MVNoteTypeHalf, {39});
    for (unsigned bar = 7; bar < 9; ++bar)
        builder.Note(bar, 0, 0, 0.5f, MVNoteTypeHalf, {37 + bar % 2}).Note(bar, 0, 0, 2.1f, MVNoteTypeHalf, {39});
    // Bass: two half notes a bar, the last chord of bar 6 tied into bar 7.
    for (unsigned bar = 0; bar < 9; ++bar)
        builder.Note(bar, 1, 0, 0.5f, MVNoteTypeHalf, {bar == 7 ? 24u : 23u + bar % 3, 26, 28})
            .Note(bar, 1, 0, 2.1f, MVNoteTypeHalf, {bar == 6 ? 24u : 22u, 26, 28});
    std::unique_ptr<MVScore> score = builder.Build();
    score->title.SetText("Connections");
    const auto note = [&](unsigned bar, unsigned stave, unsigned index) {
        return NoteAt(*score, bar, stave, 0, index);
    };
    const auto tie = [&](MVNote* from) {
        for (MVPitch* pitch : from->pitches)
            GiveTestTie(*score, pitch);
    };
    tie(note(0, 0, 0));
    tie(note(0, 0, 2));
    tie(note(2, 0, 3));
    tie(note(6, 1, 1));
    AttachTestSlur(*score, note(3, 0, 1), note(3, 0, 4));
    AttachTestSlur(*score, note(1, 1, 0), note(7, 1, 0));
    AttachTestTuplet(*score, note(1, 0, 1), note(1, 0, 3), nullptr, 3, 2);
    AttachTestTuplet(*score, note(2, 0, 0), note(2, 0, 2), nullptr, 3, 2);
    MVTuplet* outer = AttachTestTuplet(*score, note(4, 0, 0), note(4, 0, 5), nullptr, 6, 4);
    AttachTestTuplet(*score, note(4, 0, 0), note(4, 0, 2), outer, 3, 2);
    AttachTestTuplet(*score, note(5, 0, 1), note(6, 0, 0), nullptr, 3, 2);
    score->bLayoutDirty = true;
    SpaceLikeEnteredMusic(*score, 3);
    return score;
}

// One page of note and cell marks on a treble and a bass stave, three
// bars to a system: stacked articulations and those mirrored below the
// notes, ornaments, tremolos through the stem and between two notes,
// arpeggios and pause marks, a text, chord names with fret charts,
// dynamics, tempo changes, a metronome mark and handbell marks.
inline std::unique_ptr<MVScore> MakeMarksFixture()
{
    ScoreBuilder builder;
    builder.Part("Treble", {Standard()}).Part("Bass", {Standard()}).Bars(9).Clef(0, 1, MVClefBass).Systems(3);
    const float quarters[4] = {0.5f, 1.3f, 2.1f, 2.9f};
    // Bar 0: articulations above and below; bar 1: ornaments; bar 2:
    // tremolos through the stem; bars 5 to 8: plain quarters.
    const unsigned steps[9][4] = {{44, 35, 37, 33}, {39, 41, 38, 40}, {37, 39, 41, 35}, {},
                                  {},               {38, 40, 42, 39}, {37, 38, 39, 40}, {41, 40, 39, 38},
                                  {36, 38, 40, 42}};
    for (unsigned bar : {0u, 1u, 2u, 5u, 6u, 7u, 8u})
        for (unsigned i = 0; i < 4; ++i)
            builder.Note(bar, 0, 0, quarters[i], MVNoteTypeQuarter, {PitchSpec(steps[bar][i])});
    // Bar 3: two pairs joined by tremolo strokes.
    builder.Note(3, 0, 0, 0.5f, MVNoteTypeQuarter, {PitchSpec(37)})
        .Note(3, 0, 0, 1.3f, MVNoteTypeQuarter, {PitchSpec(41)})
        .Note(3, 0, 0, 2.1f, MVNoteTypeQuarter, {PitchSpec(35)})
        .Note(3, 0, 0, 2.9f, MVNoteTypeQuarter, {PitchSpec(39)});
    // Bar 4: arpeggiated chords and pause marks.
    builder.Note(4, 0, 0, 0.6f, MVNoteTypeQuarter, {PitchSpec(35), PitchSpec(37), PitchSpec(39)})
        .Note(4, 0, 0, 1.4f, MVNoteTypeQuarter, {PitchSpec(36), PitchSpec(38), PitchSpec(40), PitchSpec(42)})
        .Note(4, 0, 0, 2.2f, MVNoteTypeQuarter, {PitchSpec(37), PitchSpec(39), PitchSpec(41)})
        .Note(4, 0, 0, 3.0f, MVNoteTypeQuarter, {PitchSpec(38)});
    for (unsigned bar = 0; bar < 9; ++bar)
        builder.Note(bar, 1, 0, 0.5f, MVNoteTypeHalf, {PitchSpec(22 + bar % 3), PitchSpec(26)})
            .Note(bar, 1, 0, 2.1f, MVNoteTypeHalf, {PitchSpec(24), PitchSpec(28)});
    std::unique_ptr<MVScore> score = builder.Build();
    MVScore& s = *score;
    s.title.SetText("Marks");
    // Room above each system for the fret charts.
    s.systemSpacing = 4.0f;
    const auto note = [&](unsigned bar, unsigned index) { return NoteAt(s, bar, 0, 0, index); };

    // Staccato with accent, a fermata above a stem, an up-bow over a
    // fermata, and a tenuto with a staccato below a note with its stem up.
    s.SetNoteAccent(note(0, 0), MVAccentStaccato);
    s.SetNoteAccent(note(0, 0), MVAccentAccent);
    s.SetNoteAccent(note(0, 1), MVAccentFermata);
    s.SetNoteAccent(note(0, 2), MVAccentFermata);
    s.SetNoteAccent(note(0, 2), MVAccentUpBow);
    s.SetNoteAccent(note(0, 3), MVAccentStaccato);
    s.SetNoteAccent(note(0, 3), MVAccentTenuto);
    const MVOrnamentType ornaments[4] = {MVOrnamentTrill, MVOrnamentUpperMordent, MVOrnamentTurn,
                                         MVOrnamentInvertedTurn};
    for (unsigned i = 0; i < 4; ++i) {
        note(1, i)->ornament = ornaments[i];
        note(1, i)->voice->MarkChanged();
    }
    const MVTremoloType strokes[4] = {MVTremoloEighth, MVTremolo16th, MVTremolo32nd, MVTremoloBuzzRoll};
    for (unsigned i = 0; i < 4; ++i)
        s.SetTremolo(note(2, i), strokes[i]);
    s.SetTremolo(note(3, 0), MVTremoloTwoNote16th);
    s.SetTremolo(note(3, 2), MVTremoloTwoNote32nd);
    s.SetNoteMark<MVArpeggioType>(note(4, 0), MVArpeggioNoArrow);
    s.SetNoteMark<MVArpeggioType>(note(4, 1), MVArpeggioUp);
    s.SetNoteMark<MVArpeggioType>(note(4, 2), MVArpeggioDown);
    s.SetNoteMark<MVPauseMarkType>(note(4, 2), MVPauseMarkBreath);
    s.SetNoteMark<MVPauseMarkType>(note(4, 3), MVPauseMarkCaesura);

    // A text over bar 3; chords with their charts over bars 4 and 5, one
    // to every other note: a chart is wider than a quarter's space.
    if (MVCellText* text = MVScore::CreateCellText()) {
        text->text = "dolce";
        text->binding.x = 0.5f;
        text->binding.y = -1.2f;
        s.AttachCellText(text, s.GetCell(3, 0));
    }
    const unsigned chords[4] = {1, 83, 144, 10001};
    for (unsigned i = 0; i < 4; ++i) {
        MVChordInfo info;
        if (!MVFindPredefinedChordData(chords[i], info))
            continue;
        if (MVChord* chord = s.CreateChord(info)) {
            chord->binding.note = note(4 + i / 2, 2 * (i % 2));
            chord->binding.y = -1.0f;
            s.MoveChord(chord, s.GetCell(4 + i / 2, 0), 0);
        }
    }
    // Dynamics under both staves.
    const MVDynamicsType levels[4] = {MVDynamicsP, MVDynamicsMF, MVDynamicsFF, MVDynamicsSFZ};
    for (unsigned i = 0; i < 4; ++i)
        if (MVDynamics* d = MVScore::CreateDynamics(levels[i])) {
            d->binding.note = note(6 + i / 2, 2 * (i % 2));
            d->binding.y = 1.6f;
            s.MoveDynamics(d, s.GetCell(6 + i / 2, 0), 0);
        }
    // Below the ledger lines of the bass's low notes.
    if (MVDynamics* d = MVScore::CreateDynamics(MVDynamicsPP)) {
        d->binding.x = 0.5f;
        d->binding.y = 2.0f;
        s.MoveDynamics(d, s.GetCell(0, 1), 0);
    }
    // The tempo: a metronome mark at the start, a ritardando and its return.
    s.SetBarTempo(s.bars[0], 96, 64, true, true, true, "Andante");
    if (MVDynamicTempo* rit = MVScore::CreateDynamicTempo(MVDynamicTempoRit, nullptr)) {
        rit->binding.x = 1.3f;
        rit->binding.y = -1.0f;
        s.AttachDynamicTempo(rit, s.GetCell(7, 0));
    }
    if (MVDynamicTempo* back = MVScore::CreateDynamicTempo(MVDynamicTempoATempo, nullptr)) {
        back->binding.x = 0.5f;
        back->binding.y = -1.0f;
        s.AttachDynamicTempo(back, s.GetCell(8, 0));
    }
    // Handbell marks over bar 6.
    const MVHandbellMarkType bells[4] = {MVHandbellRing, MVHandbellDamp, MVHandbellMartellato, MVHandbellShake};
    for (unsigned i = 0; i < 4; ++i)
        if (MVHandbellMark* bell = MVScore::CreateHandbellMark(bells[i])) {
            bell->binding.note = note(6, i);
            bell->binding.y = -0.6f;
            s.AttachHandbellMark(bell, s.GetCell(6, 0));
        }
    s.bLayoutDirty = true;
    SpaceLikeEnteredMusic(s, 3);
    return score;
}

// One syllable of a verse under a note.
inline MVLyric* AddTestLyric(MVScore& score, MVNote* note, unsigned char verse, const char* text, bool hyphen,
                            bool extender)
{
    MVLyric* lyric = note ? score.CreateLyric(verse) : nullptr;
    if (!lyric)
        return nullptr;
    MVCellBinding binding;
    binding.note = note;
    binding.y = score.GetDefaultLyricYPos(*note, verse);
    score.SetLyricBinding(*lyric, binding);
    score.SetLyricString(*lyric, text);
    lyric->bHyphen = hyphen;
    lyric->bExtender = extender;
    score.AttachLyric(lyric, nullptr);
    return lyric;
}

// A range mark from x0 in bar0 to x1 in bar1 on a stave, y stave heights
// below the stave's top line.
template <class Type>
inline void AddTestRangeMark(MVScore& score, Type type, unsigned stave, unsigned bar0, float x0, unsigned bar1,
                             float x1, float y)
{
    auto* mark = score.CreateRangeMark(type);
    if (!mark)
        return;
    mark->GetStart()->binding.x = x0;
    mark->GetStart()->binding.y = y;
    mark->GetEnd()->binding.x = x1;
    mark->GetEnd()->binding.y = y;
    score.AttachRangeMark(mark, score.GetCell(bar0, stave), score.GetCell(bar1, stave));
}

// One page of spanners on a voice with lyrics and a guitar's tablature,
// three bars to a system: glissandi (one over a system break), bends,
// slides, lyrics in three verses with hyphens and extenders, first and
// second endings over a system break, similes, hairpins (one over a system
// break), an octave mark over a system break with its continuation text,
// a pedal line, guitar lines and a vibrato.
inline std::unique_ptr<MVScore> MakeSpannersFixture()
{
    ScoreBuilder builder;
    builder.Part("Voice", {Standard()}).Part("Guitar", {Tablature(6)}).Bars(9).Systems(3);
    // Wide enough for a syllable under every quarter.
    const float quarters[4] = {0.5f, 1.7f, 2.9f, 4.1f};
    const unsigned melody[9][4] = {{35, 37, 39, 40}, {42, 40, 39, 37}, {35, 36, 37, 38}, {39, 41, 42, 44},
                                   {42, 40, 39, 37}, {35, 35, 37, 39}, {40, 39, 37, 36}, {35, 37, 39, 40},
                                   {42, 40, 38, 35}};
    for (unsigned bar = 0; bar < 9; ++bar)
        for (unsigned i = 0; i < 4; ++i)
            builder.Note(bar, 0, 0, quarters[i], MVNoteTypeQuarter, {PitchSpec(melody[bar][i])});
    // The guitar: bars 6 and 7 are left to the similes.
    for (unsigned bar = 0; bar < 9; ++bar) {
        if (bar == 6 || bar == 7)
            continue;
        for (unsigned i = 0; i < 4; ++i)
            builder.Note(bar, 1, 0, quarters[i], MVNoteTypeQuarter, {PitchSpec(28 + (bar + i) % 5)});
    }
    std::unique_ptr<MVScore> score = builder.Build();
    MVScore& s = *score;
    s.title.SetText("Spanners");
    // Room between the staves for three verses and the guitar's lines.
    s.staveSpacing = 3.4f;
    const auto voice = [&](unsigned bar, unsigned i) { return NoteAt(s, bar, 0, 0, i); };
    const auto guitar = [&](unsigned bar, unsigned i) { return NoteAt(s, bar, 1, 0, i); };
    const auto low = [](MVNote* n) { return n && !n->pitches.IsEmpty() ? n->pitches[0] : nullptr; };

    // Glissandi: wavy and straight in bar 3, one from the end of bar 2
    // over the system break; a portamento on the guitar.
    if (MVGlissando* g = s.CreateGlissando(MVGlissandoWavy))
        s.AttachGlissando(g, low(voice(3, 0)), low(voice(3, 1)));
    if (MVGlissando* g = s.CreateGlissando(MVGlissandoStraight))
        s.AttachGlissando(g, low(voice(3, 2)), low(voice(3, 3)));
    if (MVGlissando* g = s.CreateGlissando(MVGlissandoStraight))
        s.AttachGlissando(g, low(voice(2, 3)), low(voice(3, 0)));
    if (MVGlissando* g = s.CreateGlissando(MVPortamento))
        s.AttachGlissando(g, low(guitar(1, 0)), low(guitar(1, 1)));
    // Bends on the guitar: a full step up and back, a half step held.
    const int8_t bends[2][4] = {{0, 4, 0, -1}, {0, 2, 2, -1}};
    for (unsigned k = 0; k < 2; ++k) {
        MVBendInfo info;
        for (unsigned i = 0; i < 4; ++i)
            info.values[i] = bends[k][i];
        // The pitch had none: nothing comes back.
        if (MVBend* bend = MVScore::CreateBend(info))
            delete s.SetPitchBend(low(guitar(2, 2 * k)), bend);
    }
    // A hammer-on and a shift slide on the guitar; slides into and out of
    // notes of the voice.
    if (MVStringArticulation* a = s.CreateStringArticulation(MVStringArticulationHammerOn, true))
        s.AttachStringArticulation(a, low(guitar(4, 0)), low(guitar(4, 1)));
    if (MVShiftSlide* slide = s.CreateShiftSlide(true))
        s.AttachShiftSlide(slide, low(guitar(4, 2)), low(guitar(4, 3)));
    s.SetSlideMark(voice(5, 1), MVSlideInBelow, MVLineStraight);
    s.SetSlideMark(voice(5, 3), MVSlideOutDown, MVLineCurved);

    // Lyrics in three verses over bars 0 and 1, with hyphens and an
    // extender over a melisma; verse 1 runs on over the system break
    // with a hyphen.
    const char* verses[3][4] = {{"Hap", "py", "birth", "day"}, {"Sing", "a", "long", ""}, {"O", "ver", "the", "hills"}};
    for (unsigned char v = 0; v < 3; ++v)
        for (unsigned i = 0; i < 4; ++i)
            if (*verses[v][i])
                AddTestLyric(s, voice(0, i), static_cast<unsigned char>(v + 1), verses[v][i],
                             (i == 0 || i == 2) && v != 1, v == 1 && i == 2);
    AddTestLyric(s, voice(1, 1), 1, "to", false, false);
    AddTestLyric(s, voice(1, 1), 2, "song", false, false);
    AddTestLyric(s, voice(1, 1), 3, "and", false, false);
    AddTestLyric(s, voice(2, 2), 1, "to", false, false);
    AddTestLyric(s, voice(2, 3), 1, "geth", true, false);
    AddTestLyric(s, voice(3, 0), 1, "er", false, false);

    // First and second endings over bars 4 to 5 and 6.
    if (MVVoltaBracket* first = s.CreateVoltaBracket(MVVoltaBracket::kPassSet | 1u, false)) {
        first->startBar = s.GetBar(5);
        first->endBar = s.GetBar(6);
        first->startBar->voltaBracket = first;
        first->endBar->voltaBracket = first;
    }
    if (MVVoltaBracket* second = s.CreateVoltaBracket(MVVoltaBracket::kPassSet | 2u, true)) {
        second->startBar = s.GetBar(7);
        second->endBar = s.GetBar(7);
        second->startBar->voltaBracket = second;
    }
    // Range marks: an octave line from bar 2 over the break into bar 4, a
    // crescendo from bar 5 over the break into bar 6 and a diminuendo in
    // bar 8 under the voice, a pedal line in bar 4; palm mute and let ring
    // over the guitar, a vibrato in its last bar.
    AddTestRangeMark(s, MVOctaveMark8va, 0, 2, 0.4f, 4, 4.4f, -1.6f);
    AddTestRangeMark(s, MVHairpinOpening, 0, 5, 1.5f, 6, 3.5f, 1.9f);
    AddTestRangeMark(s, MVHairpinClosing, 0, 8, 0.5f, 8, 4.4f, 1.9f);
    AddTestRangeMark(s, MVPedalLineWithLine, 0, 4, 0.4f, 4, 4.4f, 1.9f);
    AddTestRangeMark(s, MVGuitarLinePalmMute, 1, 0, 0.4f, 1, 4.4f, -0.8f);
    AddTestRangeMark(s, MVGuitarLineLetRing, 1, 3, 0.4f, 3, 4.4f, -0.8f);
    AddTestRangeMark(s, MVVibratoWave, 1, 8, 0.4f, 8, 4.4f, -0.8f);
    // Similes on the guitar: one bar repeated in bar 6, then bar 7.
    if (MVSimile* one = MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0))
        s.AttachSimileMark(one, s.GetCell(6, 1));
    if (MVSimile* again = MVScore::CreateSimileMark(MVSimileRepeatOneBar, 0))
        s.AttachSimileMark(again, s.GetCell(7, 1));
    s.bLayoutDirty = true;
    SpaceLikeEnteredMusic(s, 3);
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
    if (name == "engraving")
        return MakeEngravingFixture();
    if (name == "connections")
        return MakeConnectionsFixture();
    if (name == "marks")
        return MakeMarksFixture();
    if (name == "spanners")
        return MakeSpannersFixture();
    if (name == "generated") {
        // The benchmarks take the generated score as it is built; the tools
        // show it spaced like the others.
        auto score = MakeGeneratedScore(bars, staves, seed);
        SpaceLikeEnteredMusic(*score, 4);
        return score;
    }
    return nullptr;
}

inline bool IsFixtureName(const std::string& name)
{
    return name == "small" || name == "every-staff-type" || name == "three-page" || name == "engraving" || name == "connections" || name == "marks" || name == "spanners" ||
           name == "generated";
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

// A whole decimal number from low to high; false for anything else.
inline bool ParseToolNumber(const char* text, unsigned long low, unsigned long high, unsigned long& out)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != 0 || value < low || value > high)
        return false;
    out = value;
    return true;
}

// The options that shape the generated fixture, shared by the tools: true
// when option is one of them; error then says what is wrong with value,
// null when it was taken.
inline bool ParseGeneratedOption(const char* option, const char* value, unsigned long& bars, unsigned long& staves,
                                 unsigned long& seed, const char*& error)
{
    error = nullptr;
    if (!std::strcmp(option, "--bars")) {
        if (!ParseToolNumber(value, 0, 100000, bars))
            error = "--bars wants a number from 0 to 100000";
    } else if (!std::strcmp(option, "--staves")) {
        if (!ParseToolNumber(value, 1, 64, staves))
            error = "--staves wants a number from 1 to 64";
    } else if (!std::strcmp(option, "--seed")) {
        if (!ParseToolNumber(value, 0, 0xFFFFFFFFul, seed))
            error = "--seed wants a number from 0 to 4294967295";
    } else {
        return false;
    }
    return true;
}

} // namespace mvtest
