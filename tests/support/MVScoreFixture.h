#pragma once

// Score fixtures for the tests of the score model and of everything built
// on it (layout, scene, commands, files, playback).
//
// ScoreBuilder builds a score through the model's own operations, the way
// a loader does, and ends with CommitChange:
//
//   auto score = mvtest::ScoreBuilder()
//       .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
//       .Part("Guitar", {mvtest::Standard(), mvtest::Tablature(6)})
//       .Link(2, 3)                      // staves 2 and 3 show the same music
//       .Bars(8)
//       .Time(0, MVTimeNumbers, 3, 4)    // from bar 0 on
//       .Key(2, 3)                       // A major (three sharps) from bar 2, every stave
//       .Clef(0, 1, MVClefBass)          // stave 1 from bar 0
//       .Tempo(4, 90, 64, "Andante")
//       .MultiRest(5, 4)                 // bar 5 stands for four measures
//       .Systems(4)                      // lay the bars out four to a system
//       .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35, {38, MVAccidentalSharp}})
//       .Rest(0, 0, 1, 0.5f, MVNoteTypeHalf)   // bar, stave, voice, position
//       .Build();
//
// AddNote, AddRest and AddGraceNote do the same on a score at hand and
// return the new element.
//
// MakeEveryStaffTypeScore gives the standard fixture: a piano (two
// standard staves), a guitar (a standard stave linked with a six-string
// tablature), drums (a percussion stave) and a numbered stave.
//
// Build() ends with CommitChange, which runs the real layout: every built
// score with bars is laid out. LayOutSystems fixes how many bars a system
// holds with system breaks; ClearLayout gives back a score whose bars were
// never laid out, for the operations that behave differently then.

#include <memory>
#include <string>
#include <vector>

#include "app/model/MVScore.h"

namespace mvtest {

struct StaveSpec {
    MVStaffType type = MVStaffTypeStandard;
    unsigned lines = 0;
    uint8_t instrument = 0;
};

inline StaveSpec Standard(uint8_t instrument = 0) { return {MVStaffTypeStandard, 5, instrument}; }
inline StaveSpec Tablature(unsigned strings = 6, uint8_t instrument = 24) { return {MVStaffTypeTablature, strings, instrument}; }
inline StaveSpec Percussion(unsigned lines = 5) { return {MVStaffTypePercussion, lines, 0}; }
inline StaveSpec Numbered(unsigned lines = 1) { return {MVStaffTypeNumbered, lines, 0}; }

// One pitch of a fixture note: a step (middle C is 35) and a written
// accidental.
struct PitchSpec {
    PitchSpec(unsigned s, MVAccidentalType a = MVAccidentalNone) : step(s), accidental(a) {}
    unsigned step;
    MVAccidentalType accidental;
};

// A note of the given pitches attached to voice of the cell (bar, stave);
// null when there is no such cell.
inline MVNote* AddNote(MVScore& score, unsigned bar, unsigned stave, unsigned voice, float position,
                       MVNoteType type, std::vector<PitchSpec> pitches, unsigned dots = 0)
{
    MVCell* cell = score.GetCell(bar, stave);
    if (!cell || voice >= MVCell::kVoiceCount)
        return nullptr;
    MVNote* note = MVScore::CreateNote();
    note->noteType = type;
    note->dots = dots;
    note->position = position;
    for (const PitchSpec& p : pitches)
        score.AttachPitch(MVScore::CreatePitch(p.step, p.accidental, kMVDefaultVelocity), note);
    score.AttachNote(note, &cell->voices[voice]);
    return note;
}

inline MVNote* AddRest(MVScore& score, unsigned bar, unsigned stave, unsigned voice, float position, MVNoteType type)
{
    MVCell* cell = score.GetCell(bar, stave);
    if (!cell || voice >= MVCell::kVoiceCount)
        return nullptr;
    MVNote* rest = MVScore::CreateRest();
    rest->noteType = type;
    rest->position = position;
    score.AttachNote(rest, &cell->voices[voice]);
    return rest;
}

// At the left end of the note's grace chain.
inline MVGraceNote* AddGraceNote(MVScore& score, MVNote* note, std::vector<PitchSpec> pitches,
                                 MVNoteType type = MVNoteTypeEighth, MVGraceNoteType kind = MVGraceAcciaccatura)
{
    MVGraceNote* grace = MVScore::CreateGraceNote(kind);
    grace->noteType = type;
    for (const PitchSpec& p : pitches)
        score.AttachPitch(MVScore::CreatePitch(p.step, p.accidental, kMVDefaultVelocity), grace);
    score.AttachGraceNote(grace, note);
    return grace;
}

// Lays the score out with a system break before every barsPerSystem-th
// bar (the other bars lose their breaks) and commits, so that the real
// layout builds the systems and pages. A system holds fewer bars only when
// they do not fit the page width.
inline void LayOutSystems(MVScore& score, unsigned barsPerSystem)
{
    if (barsPerSystem == 0)
        barsPerSystem = 1;
    for (uint32_t b = 0; b < score.barCount; ++b)
        score.bars[b]->layoutBreak = b > 0 && b % barsPerSystem == 0 ? 1 : 0;
    score.bLayoutDirty = true;
    score.CommitChange();
}

// Takes the layout away, as if the score had never been laid out: no bar
// has a system and no system or page is in use (the pools stay).
inline void ClearLayout(MVScore& score)
{
    for (uint32_t b = 0; b < score.barCount; ++b)
        score.bars[b]->system = nullptr;
    score.systemCount = 0;
    score.pageCount = 0;
}

class ScoreBuilder {
public:
    ScoreBuilder& Part(const char* name, std::vector<StaveSpec> staves)
    {
        m_parts.push_back({name ? name : "", std::move(staves)});
        return *this;
    }
    ScoreBuilder& Link(unsigned stave, unsigned other)
    {
        m_links.push_back({stave, other});
        return *this;
    }
    ScoreBuilder& Bars(unsigned count)
    {
        m_bars = count;
        return *this;
    }
    ScoreBuilder& Time(unsigned bar, MVTimeSignatureForm form, unsigned beats, unsigned unit)
    {
        m_times.push_back({bar, MVTimeSignature{form, beats, unit}});
        return *this;
    }
    // stave kMVIndexNone: every stave.
    ScoreBuilder& Key(unsigned bar, int key, unsigned stave = kMVIndexNone)
    {
        m_keys.push_back({bar, stave, key});
        return *this;
    }
    ScoreBuilder& Clef(unsigned bar, unsigned stave, MVClefType clef)
    {
        m_clefs.push_back({bar, stave, clef});
        return *this;
    }
    ScoreBuilder& Tempo(unsigned bar, unsigned tempo, unsigned beatUnit, const char* text = nullptr)
    {
        m_tempos.push_back({bar, tempo, beatUnit, text ? text : ""});
        return *this;
    }
    ScoreBuilder& MultiRest(unsigned bar, unsigned measures)
    {
        m_rests.push_back({bar, measures});
        return *this;
    }
    ScoreBuilder& Systems(unsigned barsPerSystem)
    {
        m_barsPerSystem = barsPerSystem;
        return *this;
    }
    // Notes and rests are attached in the order given, after the bars are
    // laid out.
    ScoreBuilder& Note(unsigned bar, unsigned stave, unsigned voice, float position, MVNoteType type,
                       std::vector<PitchSpec> pitches, unsigned dots = 0)
    {
        m_notes.push_back({bar, stave, voice, position, type, std::move(pitches), dots, false});
        return *this;
    }
    ScoreBuilder& Rest(unsigned bar, unsigned stave, unsigned voice, float position, MVNoteType type)
    {
        m_notes.push_back({bar, stave, voice, position, type, {}, 0, true});
        return *this;
    }

    std::unique_ptr<MVScore> Build() const
    {
        auto score = std::make_unique<MVScore>();
        for (const PartSpec& spec : m_parts) {
            MVPart* part = MVScore::CreatePart();
            part->name = spec.name.c_str();
            score->AttachPart(part, score->GetPartCount());
            for (const StaveSpec& staveSpec : spec.staves) {
                MVStave* stave = MVScore::CreateStave(staveSpec.type, 0);
                stave->instrument = staveSpec.instrument;
                stave->Set(staveSpec.type, staveSpec.lines);
                score->AttachStave(stave, part, part->staveCount, nullptr, nullptr);
            }
        }
        for (const auto& link : m_links) {
            MVStave* a = score->GetStave(link.first);
            MVStave* b = score->GetStave(link.second);
            if (a && b) {
                a->linkedStaves.Add(b);
                b->linkedStaves.Add(a);
            }
        }
        std::vector<MVBar*> bars;
        for (unsigned i = 0; i < m_bars; ++i)
            bars.push_back(score->CreateBar(4.0f));
        for (const auto& rest : m_rests)
            if (rest.first < bars.size())
                bars[rest.first]->multiRestCount = rest.second;
        if (!bars.empty())
            score->AttachBars(bars.data(), static_cast<unsigned>(bars.size()), 0);
        for (const auto& time : m_times)
            for (uint32_t b = time.bar; b < score->barCount; ++b)
                score->SetTimeSignature(score->bars[b], time.signature);
        for (const auto& key : m_keys)
            for (uint32_t b = key.bar; b < score->barCount; ++b)
                for (uint32_t s = 0; s < score->staveCount; ++s)
                    if (key.stave == kMVIndexNone || key.stave == s)
                        score->GetCell(b, s)->key = static_cast<MVKeyType>(key.key);
        for (const auto& clef : m_clefs)
            for (uint32_t b = clef.bar; b < score->barCount; ++b)
                if (MVCell* cell = score->GetCell(b, clef.stave))
                    cell->clef = clef.clef;
        for (const auto& tempo : m_tempos)
            if (MVBar* bar = score->GetBar(tempo.bar))
                score->SetBarTempo(bar, tempo.tempo, tempo.beatUnit, true, true, !tempo.text.empty(),
                                   tempo.text.c_str());
        for (uint32_t b = 0; b < score->barCount; ++b)
            score->UpdateBarTiming(score->bars[b]);
        if (m_barsPerSystem)
            LayOutSystems(*score, m_barsPerSystem);
        for (const NoteSpec& n : m_notes) {
            if (n.rest)
                AddRest(*score, n.bar, n.stave, n.voice, n.position, n.type);
            else
                AddNote(*score, n.bar, n.stave, n.voice, n.position, n.type, n.pitches, n.dots);
        }
        score->CommitChange();
        return score;
    }

private:
    struct PartSpec {
        std::string name;
        std::vector<StaveSpec> staves;
    };
    struct TimeSpec {
        unsigned bar;
        MVTimeSignature signature;
    };
    struct KeySpec {
        unsigned bar;
        unsigned stave;
        int key;
    };
    struct ClefSpec {
        unsigned bar;
        unsigned stave;
        MVClefType clef;
    };
    struct TempoSpec {
        unsigned bar;
        unsigned tempo;
        unsigned beatUnit;
        std::string text;
    };
    struct NoteSpec {
        unsigned bar;
        unsigned stave;
        unsigned voice;
        float position;
        MVNoteType type;
        std::vector<PitchSpec> pitches;
        unsigned dots;
        bool rest;
    };
    std::vector<PartSpec> m_parts;
    std::vector<NoteSpec> m_notes;
    std::vector<std::pair<unsigned, unsigned>> m_links;
    std::vector<TimeSpec> m_times;
    std::vector<KeySpec> m_keys;
    std::vector<ClefSpec> m_clefs;
    std::vector<TempoSpec> m_tempos;
    std::vector<std::pair<unsigned, unsigned>> m_rests;
    unsigned m_bars = 0;
    unsigned m_barsPerSystem = 0;
};

// Piano (staves 0, 1; bass clef on 1), guitar (stave 2 standard, treble
// 8vb, linked with the six-string tablature 3), drums (percussion 4) and a
// numbered stave 5; 4/4, 3/4 from bar 2, D major from bar 1, a tempo mark
// of 90 in bar 2. With barsPerSystem the bars are laid out.
inline std::unique_ptr<MVScore> MakeEveryStaffTypeScore(unsigned barCount = 4, unsigned barsPerSystem = 0)
{
    return ScoreBuilder()
        .Part("Piano", {Standard(0), Standard(0)})
        .Part("Guitar", {Standard(24), Tablature(6, 24)})
        .Part("Drums", {Percussion()})
        .Part("Melody", {Numbered()})
        .Link(2, 3)
        .Bars(barCount)
        .Time(0, MVTimeNumbers, 4, 4)
        .Time(2, MVTimeNumbers, 3, 4)
        .Key(1, 2)
        .Clef(0, 1, MVClefBass)
        .Clef(0, 2, MVClefTreble8vb)
        .Clef(0, 3, MVClefTablature)
        .Clef(0, 4, MVClefPercussion)
        .Clef(0, 5, MVClefNumbered)
        .Tempo(2, 90, 64, "Andante")
        .Systems(barsPerSystem)
        .Build();
}

} // namespace mvtest
