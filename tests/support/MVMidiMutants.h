#pragma once

// Damaged MIDI files for the import's tests and benchmarks: a clean file
// of about 2 KB (a tempo track and two tracks of notes, written by our own
// writer) and copies of it with a few bytes replaced, seeded so that every
// run sees the same ones.

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/interchange/MVMidiImport.h"
#include "app/model/MVScore.h"
#include "library/midi/LMidiFile.h"

namespace mvtest {

// With lastBar, one more note starts in that bar (4/4 at 480 ticks a
// quarter): the clean song as long as a damaged one that reads a far delta.
inline std::string MidiMutantSource(uint32_t lastBar = 0)
{
    LMidiFile song;
    song.SetTimeDivision(480);
    std::strcpy(song.name, "mutants");
    song.AppendTempo(LMidiTempoEvent(0, 500000));
    song.timeSignatures.AddTail(new LMidiTimeSignatureEvent(0, 4, 2));
    song.SetNumTracks(2);
    for (int t = 0; t < 2; ++t) {
        LMidiTrack& track = *song.GetTrack(t);
        track.AppendEvent(LMidiEvent(0, static_cast<uint8_t>(0xC0 | t), static_cast<uint8_t>(t * 30), 0));
        for (int i = 0; i < 120; ++i) {
            const int on = i * 240;
            const uint8_t key = static_cast<uint8_t>(48 + t * 12 + (i * 7) % 24);
            track.AppendEvent(LMidiEvent(on, static_cast<uint8_t>(0x90 | t), key, 80));
            track.AppendEvent(LMidiEvent(on + 220, static_cast<uint8_t>(0x80 | t), key, 0));
        }
        if (lastBar > 0) {
            const int on = static_cast<int>(lastBar) * 1920;
            track.AppendEvent(LMidiEvent(on, static_cast<uint8_t>(0x90 | t), 60, 80));
            track.AppendEvent(LMidiEvent(on + 220, static_cast<uint8_t>(0x80 | t), 60, 0));
        }
    }
    LMidiFileOutput out;
    if (!song.SaveToMemory(out))
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.GetBytes()), out.GetSize());
}

// count copies of the source, each with one to four bytes replaced; in
// one of ten, four bytes in a row also become the largest number a delta
// can hold, wherever they land.
inline std::vector<std::string> MidiMutants(const std::string& source, int count, uint32_t seed = 20260501)
{
    std::mt19937 random(seed);
    std::vector<std::string> mutants;
    if (source.size() < 4)
        return mutants;
    for (int m = 0; m < count; ++m) {
        std::string bytes = source;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e)
            bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
        if (random() % 10 == 0) {
            const size_t at = random() % (bytes.size() - 3);
            const char far[4] = {'\xFF', '\xFF', '\xFF', '\x7F'};
            bytes.replace(at, 4, far, 4);
        }
        mutants.push_back(bytes);
    }
    return mutants;
}

struct MidiMutantImport {
    bool loaded = false;
    LProcessResult result = LProcessResultFailed;
    int32_t errorCode = 0;
    std::string error;
    uint32_t bars = 0;
};

// The file as the main window imports it: read, every track with notes
// as a stave, then converted.
inline MidiMutantImport ImportMidiBytes(const std::string& bytes)
{
    MidiMutantImport out;
    LMidiFile song;
    out.loaded = song.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!out.loaded)
        return out;
    MVScore score;
    MVMidiToScore job;
    job.score = &score;
    job.config.SetDefaultTracks(song);
    LProcessInterfaceVoid process;
    out.result = MVMidiImport::ProcessSong(process, job, song, "mutant");
    out.errorCode = job.errorCode;
    out.error = job.error;
    out.bars = score.barCount;
    return out;
}

} // namespace mvtest
