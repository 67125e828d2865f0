#pragma once

// The note list of a score: one line per sounding note, ties joined,
// rests and grace notes left out, as
//
//   <part> <stave> <onset> <midi> <duration>
//
// part and stave 0-based (stave within its part), onset and duration in
// quarter notes ("%.4f"), midi the sounding key as playback gives it (the
// octave mark over the note and the stave's instrument transposition
// applied, so that a list compares with a MIDI rendering); sorted by those
// fields.
// Onsets follow the voice order of each bar (tuplets scaled); a bar lasts
// as long as its longest voice, or its time signature when it is empty,
// so that a pickup bar is as short as it is written.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/model/MVScore.h"
#include "app/model/MVTranspose.h"

namespace mvtest {

struct NoteListEntry {
    int part = 0;
    int stave = 0;
    double onset = 0;
    int midi = 0;
    double duration = 0;

    auto Key() const { return std::make_tuple(part, stave, onset, midi, duration); }
};

inline int NoteListKey(const MVPitch& pitch)
{
    const MVCell* cell = pitch.note ? pitch.note->GetCell() : nullptr;
    if (cell && cell->stave && cell->stave->staffType == MVStaffTypePercussion)
        return static_cast<int>(MVNoteSemitone(
            pitch.step, pitch.accidental == MVAccidentalNone ? MVAccidentalNatural : pitch.accidental, 0));
    int key = static_cast<int>(MVComputePitchSemitone(&pitch, MVGetTransposingOctaves(pitch.note)));
    if (const MVStave* stave = cell ? cell->stave : nullptr) {
        key += (stave->bTransposeUp ? 12 : -12) * stave->transposeOctaves;
        if (stave->transposeKey > 0 && stave->transposeKey < 15)
            key += arKeyMajorTonicSemitone[stave->transposeKey];
    }
    return std::clamp(key, 0, 127);
}

inline std::vector<NoteListEntry> MakeNoteList(const MVScore& score)
{
    std::vector<NoteListEntry> entries;
    std::map<const MVPitch*, size_t> byPitch;
    double barStart = 0;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        const MVBar* bar = score.bars[b];
        double longest = 0;
        for (uint32_t c = 0; c < bar->cellCount; ++c) {
            const MVCell* cell = bar->cells[c];
            if (!cell || !cell->stave || !cell->stave->part)
                continue;
            const int part = static_cast<int>(score.GetPartIndex(cell->stave->part));
            const int stave = static_cast<int>(cell->stave->part->FindStave(cell->stave));
            for (const MVVoice& voice : cell->voices) {
                double t = 0;
                for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
                    // A whole-bar rest lasts its bar, whatever the meter.
                    const double length =
                        (n->IsRest() ? MVComputeActualNoteTimeFloat(n) : score.ComputeNoteDuration(n)) / 64.0;
                    if (!n->IsRest())
                        for (const MVPitch* p : n->pitches) {
                            const MVTie* in = p->Marks().tieIn;
                            auto host = in && in->from ? byPitch.find(in->from) : byPitch.end();
                            if (host != byPitch.end()) {
                                entries[host->second].duration += length;
                                byPitch[p] = host->second;
                                continue;
                            }
                            byPitch[p] = entries.size();
                            entries.push_back({part, stave, barStart + t, NoteListKey(*p), length});
                        }
                    t += length;
                }
                longest = std::max(longest, t);
            }
        }
        if (longest <= 0 && bar->timeSignature.beatUnit > 0)
            longest = 4.0 * bar->timeSignature.beats / bar->timeSignature.beatUnit;
        barStart += longest;
    }
    // Equal onsets and durations in print are equal here.
    for (NoteListEntry& e : entries) {
        e.onset = std::round(e.onset * 10000.0) / 10000.0;
        e.duration = std::round(e.duration * 10000.0) / 10000.0;
    }
    std::sort(entries.begin(), entries.end(),
              [](const NoteListEntry& a, const NoteListEntry& b) { return a.Key() < b.Key(); });
    return entries;
}

inline std::string NoteListText(const MVScore& score)
{
    std::string out;
    char line[128];
    for (const NoteListEntry& e : MakeNoteList(score)) {
        std::snprintf(line, sizeof(line), "%d %d %.4f %d %.4f\n", e.part, e.stave, e.onset, e.midi, e.duration);
        out += line;
    }
    return out;
}

} // namespace mvtest
