#pragma once

// Standard MIDI file bytes spelled out for the reader's tests: headers,
// chunks and variable-length quantities, and a canonical dump of what a
// loaded song holds.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "library/midi/LMidiFile.h"

namespace midifixture {

inline std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

inline std::string BE32(uint32_t v)
{
    return Bytes({int(v >> 24) & 0xFF, int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF});
}

inline std::string BE16(uint32_t v) { return Bytes({int(v >> 8) & 0xFF, int(v) & 0xFF}); }

inline std::string Vlq(uint32_t v)
{
    std::string s(1, static_cast<char>(v & 0x7F));
    while (v >>= 7)
        s.insert(s.begin(), static_cast<char>((v & 0x7F) | 0x80));
    return s;
}

inline std::string Header(int format, int chunks, int division)
{
    return "MThd" + BE32(6) + BE16(format) + BE16(chunks) + BE16(division);
}

inline std::string Chunk(const std::string& body, const char* id = "MTrk")
{
    return std::string(id, 4) + BE32(static_cast<uint32_t>(body.size())) + body;
}

inline std::string Meta(uint32_t delta, int type, const std::string& data)
{
    return Vlq(delta) + Bytes({0xFF, type}) + Vlq(static_cast<uint32_t>(data.size())) + data;
}

inline std::string EndOfTrack() { return Bytes({0x00, 0xFF, 0x2F, 0x00}); }

// Loads from a heap block of exactly the file's size, so that the
// sanitizer sees any read past its end.
inline bool LoadExact(LMidiFile& file, const std::string& bytes)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    for (size_t i = 0; i < bytes.size(); ++i)
        copy[i] = static_cast<uint8_t>(bytes[i]);
    return file.LoadFromMemory(copy.get(), bytes.size());
}

// "track: tick status data1 data2; ..." for every track, track 0 first.
inline std::string DumpEvents(const LMidiSong& song)
{
    std::string out;
    char line[64];
    for (uint64_t t = 0; t < song.GetNumTracks(); ++t) {
        const LMidiTrack* track = song.GetTrack(static_cast<int>(t));
        std::snprintf(line, sizeof line, "%d:", int(t));
        out += line;
        for (uint64_t i = 0; track && i < track->count; ++i) {
            const LMidiEvent& e = track->events[i];
            std::snprintf(line, sizeof line, " %d %02X %d %d;", e.tick, e.status, e.data1, e.data2);
            out += line;
        }
        out += "\n";
    }
    return out;
}

inline std::string DumpMeta(const LMidiSong& song)
{
    std::string out;
    char line[96];
    for (const LMidiTempoEvent* e = song.tempos.GetHead(); e; e = e->next) {
        std::snprintf(line, sizeof line, "tempo %d %u\n", e->tick, e->tempo);
        out += line;
    }
    for (const LMidiTimeSignatureEvent* e = song.timeSignatures.GetHead(); e; e = e->next) {
        std::snprintf(line, sizeof line, "meter %d %d %d %d %d\n", e->tick, e->numerator, e->denominator,
                      e->clocksPerClick, e->thirtySecondsPerQuarter);
        out += line;
    }
    for (const LMidiKeySignatureEvent* e = song.keySignatures.GetHead(); e; e = e->next) {
        std::snprintf(line, sizeof line, "key %d %d %d\n", e->tick, e->sharpsOrFlats, e->mode);
        out += line;
    }
    return out;
}

// What any song the reader makes must hold, and that saving it and loading
// the bytes again gives its events back: the non-empty tracks come back in
// reverse order, the tempo and meter lists in tick order. Empty when all
// holds, else what did not.
inline std::string CheckLoadedSong(LMidiFile& song)
{
    if (song.GetTimeDivision() == 0 || song.GetTimeDivision() > 0x7FFF)
        return "time division out of range";
    std::string saidTracks;
    for (uint64_t t = 0; t < song.GetNumTracks(); ++t) {
        const LMidiTrack* track = song.GetTrack(static_cast<int>(t));
        if (!track)
            return "missing track";
        for (uint64_t i = 0; i < track->count; ++i) {
            const LMidiEvent& e = track->events[i];
            if (e.status < 0x80 || e.status >= 0xF0 || e.data1 > 0x7F || e.data2 > 0x7F || e.marker)
                return "event out of range";
            if (i > 0 && e.tick < track->events[i - 1].tick)
                return "events out of order";
        }
    }
    LMidiFileOutput out;
    if (!song.SaveToMemory(out))
        return "save failed";
    LMidiFile again;
    if (!again.LoadFromMemory(out.GetBytes(), out.GetSize()))
        return "saved file does not load";
    std::string expected, got;
    char line[64];
    uint64_t k = 0;
    for (int t = static_cast<int>(song.GetNumTracks()) - 1; t >= 0; --t) {
        const LMidiTrack* track = song.GetTrack(t);
        if (!track->count)
            continue;
        std::snprintf(line, sizeof line, "%d:", int(k++));
        expected += line;
        for (uint64_t i = 0; i < track->count; ++i) {
            const LMidiEvent& e = track->events[i];
            std::snprintf(line, sizeof line, " %d %02X %d %d;", e.tick, e.status, e.data1, e.data2);
            expected += line;
        }
        expected += "\n";
    }
    if (DumpEvents(again) != expected)
        return "events differ after saving:\n" + expected + "---\n" + DumpEvents(again);
    song.Sort();
    song.keySignatures.Clear();
    again.keySignatures.Clear();
    if (DumpMeta(again) != DumpMeta(song))
        return "meta events differ after saving:\n" + DumpMeta(song) + "---\n" + DumpMeta(again);
    return "";
}

} // namespace midifixture
