#pragma once

// A large, varied score for the layout benchmark and the layout dump:
//
//   auto score = mvtest::MakeGeneratedScore(200, 4, 1);
//
// `staves` standard staves in parts of one or two staves (the second stave
// of a pair in the bass clef), 4/4 with an occasional 3/4 or 6/8 bar, and
// every voice 0 filled with whole to sixteenth notes, dotted notes, rests,
// chords with accidentals and runs of eighths and sixteenths that beam.
// The same seed gives the same score on every machine: the numbers come
// from a small generator of its own. Built through the model's operations
// like ScoreBuilder, ending with CommitChange (left out with laidOut
// false: the score then stands as an import leaves it before its first
// layout).

#include <cstdint>
#include <memory>
#include <vector>

#include "app/model/MVScore.h"

namespace mvtest {

// A linear congruential generator; the high bits are the better ones.
class GeneratedScoreRandom {
public:
    explicit GeneratedScoreRandom(uint32_t seed) : m_state(seed * 2654435761u + 12345u) {}
    uint32_t Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // 0 to n - 1; 0 when n is 0.
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }

private:
    uint32_t m_state;
};

// One note or rest of a generated bar, its length in sixteenths.
struct GeneratedScoreEvent {
    MVNoteType type;
    unsigned dots;
    unsigned sixteenths;
    bool rest;
};

// The note value of a length in sixteenths (1, 2, 3, 4, 6, 8, 12, 16).
inline GeneratedScoreEvent GeneratedScoreValue(unsigned sixteenths, bool rest)
{
    switch (sixteenths) {
    case 16: return {MVNoteTypeWhole, 0, 16, rest};
    case 12: return {MVNoteTypeHalf, 1, 12, rest};
    case 8: return {MVNoteTypeHalf, 0, 8, rest};
    case 6: return {MVNoteTypeQuarter, 1, 6, rest};
    case 4: return {MVNoteTypeQuarter, 0, 4, rest};
    case 3: return {MVNoteTypeEighth, 1, 3, rest};
    case 2: return {MVNoteTypeEighth, 0, 2, rest};
    default: return {MVNoteTypeSixteenth, 0, 1, rest};
    }
}

// Room after a note of the length, stave heights: longer notes take more.
inline float GeneratedScoreSpacing(unsigned sixteenths)
{
    switch (sixteenths) {
    case 16: return 2.0f;
    case 12: return 1.7f;
    case 8: return 1.4f;
    case 6: return 1.15f;
    case 4: return 0.95f;
    case 3: return 0.8f;
    case 2: return 0.7f;
    default: return 0.55f;
    }
}

// The notes and rests of one voice filling a bar of `capacity` sixteenths.
inline std::vector<GeneratedScoreEvent> GeneratedScoreRhythm(GeneratedScoreRandom& random, unsigned capacity)
{
    std::vector<GeneratedScoreEvent> events;
    unsigned used = 0;
    auto add = [&](unsigned sixteenths) {
        // Runs stay notes so that they beam; a single value is now and
        // then a rest.
        events.push_back(GeneratedScoreValue(sixteenths, false));
        used += sixteenths;
    };
    while (used < capacity) {
        const unsigned left = capacity - used;
        const unsigned choice = random.Below(12);
        if (left < 4) {
            // Whatever is left, in eighths and sixteenths.
            add(left >= 2 ? 2 : 1);
        } else if (choice == 0 && used == 0 && left == 16) {
            add(16);
        } else if (choice == 1 && left >= 8) {
            add(8);
        } else if (choice == 2 && left >= 12) {
            add(12);
        } else if (choice == 3 && left >= 8) {
            add(6);
            add(2);
        } else if (choice <= 5) {
            add(2);
            add(2);
        } else if (choice == 6) {
            for (int i = 0; i < 4; ++i)
                add(1);
        } else if (choice == 7) {
            add(2);
            add(1);
            add(1);
        } else if (choice == 8) {
            add(3);
            add(1);
        } else if (choice == 9) {
            events.push_back(GeneratedScoreValue(4, true));
            used += 4;
        } else if (choice == 10 && left >= 6) {
            events.push_back(GeneratedScoreValue(2, true));
            used += 2;
            add(2);
            add(2);
        } else {
            add(4);
        }
    }
    return events;
}

inline std::unique_ptr<MVScore> MakeGeneratedScore(unsigned barCount, unsigned staveCount, unsigned seed,
                                                   bool laidOut = true)
{
    static const char* const kSingle[] = {"Flute", "Oboe", "Clarinet", "Horn", "Trumpet", "Violin", "Viola", "Cello"};
    static const char* const kSingleShort[] = {"Fl.", "Ob.", "Cl.", "Hn.", "Tpt.", "Vln.", "Vla.", "Vc."};
    static const char* const kDouble[] = {"Piano", "Harp", "Organ", "Celesta"};
    static const char* const kDoubleShort[] = {"Pno.", "Hp.", "Org.", "Cel."};

    GeneratedScoreRandom random(seed);
    auto score = std::make_unique<MVScore>();

    // Parts of one or two staves; bass clef on the second of a pair.
    std::vector<bool> bass;
    unsigned partIndex = 0;
    while (bass.size() < staveCount) {
        const bool pair = staveCount - bass.size() >= 2 && random.Below(3) == 0;
        MVPart* part = MVScore::CreatePart();
        if (pair) {
            part->name = kDouble[partIndex % 4];
            part->shortName = kDoubleShort[partIndex % 4];
        } else {
            part->name = kSingle[partIndex % 8];
            part->shortName = kSingleShort[partIndex % 8];
        }
        score->AttachPart(part, score->GetPartCount());
        for (unsigned s = 0; s < (pair ? 2u : 1u); ++s) {
            MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 0);
            stave->Set(MVStaffTypeStandard, 5);
            score->AttachStave(stave, part, part->staveCount, nullptr, nullptr);
            bass.push_back(s == 1);
        }
        ++partIndex;
    }

    std::vector<MVBar*> bars;
    for (unsigned i = 0; i < barCount; ++i)
        bars.push_back(score->CreateBar(4.0f));
    if (!bars.empty())
        score->AttachBars(bars.data(), static_cast<unsigned>(bars.size()), 0);

    std::vector<unsigned> capacities;
    for (uint32_t b = 0; b < score->barCount; ++b) {
        MVTimeSignature signature;
        const uint32_t pick = b == 0 ? 99 : random.Below(16);
        if (pick == 0) {
            signature.beats = 3;
            signature.beatUnit = 4;
        } else if (pick == 1) {
            signature.beats = 6;
            signature.beatUnit = 8;
        }
        score->SetTimeSignature(score->bars[b], signature);
        capacities.push_back(signature.beats * 16 / signature.beatUnit);
        for (uint32_t s = 0; s < score->staveCount; ++s)
            if (bass[s])
                score->GetCell(b, s)->clef = MVClefBass;
    }
    for (uint32_t b = 0; b < score->barCount; ++b)
        score->UpdateBarTiming(score->bars[b]);

    for (uint32_t b = 0; b < score->barCount; ++b) {
        float end = 0;
        for (uint32_t s = 0; s < score->staveCount; ++s) {
            MVCell* cell = score->GetCell(b, s);
            if (!cell)
                continue;
            // Treble: C4 to A5; bass: E2 to C4 (steps, middle C is 35).
            const unsigned low = bass[s] ? 23 : 35;
            float position = 0.4f;
            for (const GeneratedScoreEvent& event : GeneratedScoreRhythm(random, capacities[b])) {
                MVNote* note = nullptr;
                if (event.rest) {
                    note = MVScore::CreateRest();
                } else {
                    note = MVScore::CreateNote();
                    const unsigned root = low + random.Below(13);
                    // One note in five a chord of two or three pitches.
                    const unsigned pitchCount = random.Below(5) == 0 ? 2 + random.Below(2) : 1;
                    bool accidental = false;
                    for (unsigned p = 0; p < pitchCount; ++p) {
                        MVAccidentalType written = MVAccidentalNone;
                        switch (random.Below(10)) {
                        case 0: written = MVAccidentalSharp; break;
                        case 1: written = MVAccidentalFlat; break;
                        case 2: written = MVAccidentalNatural; break;
                        default: break;
                        }
                        accidental = accidental || written != MVAccidentalNone;
                        score->AttachPitch(MVScore::CreatePitch(root + 2 * p, written, kMVDefaultVelocity), note);
                    }
                    // Room for the accidentals left of the heads.
                    if (accidental)
                        position += 0.3f;
                }
                note->noteType = event.type;
                note->dots = event.dots;
                note->position = position;
                score->AttachNote(note, &cell->voices[0]);
                position += GeneratedScoreSpacing(event.sixteenths);
            }
            end = end > position ? end : position;
        }
        score->SetBarBodyWidth(score->bars[b], end);
    }
    // Measures the part labels as well.
    score->bPartsDirty = true;
    if (laidOut)
        score->CommitChange();
    return score;
}

} // namespace mvtest
