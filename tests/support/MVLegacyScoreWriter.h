/*
 * Turns plain structs describing a score into the bytes of a file, from the inside out. Each
 * record function wraps its own fields and the records of its children into one chunk, TopLevel
 * gathers the results into a list, and FileOf puts a header, a root container and an end mark
 * around that list. Write runs both steps, while calling them separately lets a test change the
 * chunk list in between. No step checks the values, so a description that contradicts itself is
 * written as it stands.
 */
#pragma once

// Score files of versions 1 and 2 for tests, written byte by byte from a
// plain description: the older chunk layout (parts with their staves, bars
// with cells, voices, notes, texts and dynamics, slurs by bar, stave,
// voice and place, systems) with 8-byte doubles. Only tests write this
// layout; the program reads it and never writes it.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/MVScoreFileBytes.h"

namespace mvtest::legacy {

using sdf::Bytes;
using sdf::Chunk;

// The type number the older writer gave its doubles.
constexpr uint16_t kDoubleType = 5;

// The bits are copied with memcpy because reading a double through an integer pointer would break
// the aliasing rules. The value 1.0, for example, has the bits 0x3FF0000000000000.
inline Chunk Double(uint16_t id, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Bytes p;
    sdf::PutLE(p, bits, 8);
    return {id, kDoubleType, p};
}

struct Pitch {
    int32_t step = 35;
    int32_t accidental = 0;
    bool tied = false;
};

struct Note {
    int32_t type = 2;
    int32_t dots = 0;
    double spaceBefore = 1;
    // A note has one default pitch unless told otherwise. To get a note record with no pitch
    // records inside, the list must be emptied explicitly.
    std::vector<Pitch> pitches = {Pitch{}};
};

struct Voice {
    double spaceAfter = 1;
    std::vector<Note> notes;
};

struct CellText {
    std::string content = "text";
    std::string family = "DejaVu Sans";
    int32_t style = 0;
    double size = 3.5;
    double x = 0;
    double y = 0;
};

struct Dynamics {
    int32_t type = 5;
    double x = 0;
    double y = 0;
};

struct Cell {
    // While this is false, sharps and accidentals are ignored and the cell gets no key record.
    bool writeKey = false;
    bool sharps = true;
    int32_t accidentals = 0;
    // The index picks the chunk id of the voice. A voice without notes is not written at all, so
    // its spaceAfter is lost too.
    Voice voices[4];
    std::vector<CellText> texts;
    std::vector<Dynamics> dynamics;
};

struct Bar {
    int32_t beats = 4;
    int32_t beatUnit = 4;
    double width = 5.2;
    int32_t barLine = 0;
    // Cell records carry no stave number; their order here is all that tells them apart in the
    // file.
    std::vector<Cell> cells;
};

struct Stave {
    std::string name;
    int32_t clef = 1;
};

struct Part {
    std::string name;
    std::vector<Stave> staves;
};

// The four numbers are written unchecked, so a reference may name a note that the bars don't hold.
struct NoteRef {
    int32_t bar = 0;
    int32_t stave = 0;
    int32_t voice = 0;
    int32_t position = 0;
};

struct Slur {
    NoteRef start;
    NoteRef end;
};

struct System {
    double left = 1;
    double right = 1;
    double first = 3;
    std::vector<double> spacings;
};

struct Score {
    uint16_t version = 2;
    // The fields of the globals chunk as they stand (built with sdf::Text,
    // sdf::Int and Double).
    std::vector<Chunk> globals;
    std::vector<Part> parts;
    std::vector<Bar> bars;
    std::vector<Slur> slurs;
    std::vector<System> systems;
    // Clearing a flag leaves the whole chunk out, which differs from an empty list, where the
    // chunk is present with nothing in it. Slurs and systems have no such flag and are written
    // even when empty.
    bool writeGlobals = true;
    bool writeParts = true;
    bool writeBars = true;
};

inline Chunk PitchRecord(const Pitch& p)
{
    return sdf::Record(0x2900, {sdf::Int(0x0D00, p.step), sdf::Int(0x0F00, p.accidental), sdf::Bool(0x2A00, p.tied)});
}

inline Chunk NoteRecord(const Note& n)
{
    std::vector<Chunk> fields = {sdf::Int(0x0400, n.type), sdf::Int(0x0500, n.dots), Double(0x2800, n.spaceBefore)};
    for (const Pitch& p : n.pitches)
        fields.push_back(PitchRecord(p));
    return sdf::Record(0x2700, fields);
}

inline Chunk VoiceRecord(uint16_t id, const Voice& v)
{
    std::vector<Chunk> fields = {Double(0x2601, v.spaceAfter)};
    for (const Note& n : v.notes)
        fields.push_back(NoteRecord(n));
    return sdf::Record(id, fields);
}

inline Chunk CellRecord(const Cell& c)
{
    std::vector<Chunk> fields;
    if (c.writeKey)
        fields.push_back(sdf::Record(0x0900, {sdf::Bool(0x0A00, c.sharps), sdf::Int(0x0B00, c.accidentals)}));
    // The id keeps the voice's index when others are skipped: notes in voices 0 and 2 only give
    // the ids 0x2300 and 0x2500.
    for (int v = 0; v < 4; ++v)
        if (!c.voices[v].notes.empty())
            fields.push_back(VoiceRecord(static_cast<uint16_t>(0x2300 + 0x100 * v), c.voices[v]));
    for (const CellText& t : c.texts)
        fields.push_back(sdf::Record(0x2A80, {sdf::Text(0x2A90, t.content), sdf::Text(0x2AA0, t.family),
                                              sdf::Int(0x2AA7, t.style), Double(0x2AB0, t.size),
                                              Double(0x2AC0, t.x), Double(0x2AD0, t.y)}));
    for (const Dynamics& d : c.dynamics)
        fields.push_back(sdf::Record(0x4000, {sdf::Int(0x4001, d.type), Double(0x4002, d.x), Double(0x4003, d.y)}));
    return sdf::Record(0x2200, fields);
}

inline Chunk BarRecord(const Bar& b)
{
    std::vector<Chunk> fields = {sdf::Record(0x0600, {sdf::Int(0x0700, b.beats), sdf::Int(0x0800, b.beatUnit)}),
                                 Double(0x2100, b.width), sdf::Int(0x2101, b.barLine)};
    for (const Cell& c : b.cells)
        fields.push_back(CellRecord(c));
    return sdf::Record(0x2000, fields);
}

// Both ends of a slur have the same four fields, so only the id tells start (0x2D00) from end
// (0x2D01).
inline Chunk RefRecord(uint16_t id, const NoteRef& r)
{
    return sdf::Record(id, {sdf::Int(0x0F01, r.bar), sdf::Int(0x0F02, r.stave), sdf::Int(0x0F03, r.voice),
                            sdf::Int(0x0F04, r.position)});
}

// The top-level chunks in the order the older writer put them.
inline std::vector<Chunk> TopLevel(const Score& s)
{
    std::vector<Chunk> top;
    if (s.writeGlobals)
        top.push_back(sdf::Record(0x1000, s.globals));
    if (s.writeParts) {
        std::vector<Chunk> parts;
        for (const Part& p : s.parts) {
            // Part and stave names share the id 0x0001; the enclosing record tells which one is
            // meant.
            std::vector<Chunk> fields = {sdf::Text(0x0001, p.name)};
            for (const Stave& st : p.staves)
                fields.push_back(sdf::Record(0x1E00, {sdf::Text(0x0001, st.name), sdf::Int(0x0E00, st.clef)}));
            parts.push_back(sdf::Record(0x1D00, fields));
        }
        top.push_back(sdf::Record(0x1C00, parts));
    }
    if (s.writeBars) {
        std::vector<Chunk> bars;
        for (const Bar& b : s.bars)
            bars.push_back(BarRecord(b));
        top.push_back(sdf::Record(0x1F00, bars));
    }
    std::vector<Chunk> slurs;
    for (const Slur& sl : s.slurs)
        slurs.push_back(sdf::Record(0x2C00, {RefRecord(0x2D00, sl.start), RefRecord(0x2D01, sl.end)}));
    top.push_back(sdf::Record(0x2B00, slurs));
    std::vector<Chunk> systems;
    for (const System& sy : s.systems) {
        std::vector<Chunk> fields = {Double(0x3200, sy.left), Double(0x3300, sy.right), Double(0x3400, sy.first)};
        // Each spacing gets a record of its own around a single double, in list order.
        for (double v : sy.spacings)
            fields.push_back(sdf::Record(0x3500, {Double(0x3600, v)}));
        systems.push_back(sdf::Record(0x3100, fields));
    }
    top.push_back(sdf::Record(0x3000, systems));
    return top;
}

// A whole file of the given version around top-level chunks.
inline Bytes FileOf(const std::vector<Chunk>& top, uint16_t version)
{
    Bytes b = {'l', 's', 'd', 'f', 1, 0};
    sdf::PutLE(b, 5, 4);
    // The version changes only this header field; TopLevel builds the same chunks whatever the
    // number.
    sdf::PutLE(b, version, 2);
    const Bytes root = sdf::Container(0, top);
    b.insert(b.end(), root.begin(), root.end());
    b.insert(b.end(), {'l', 's', 'd', 'f'});
    return b;
}

inline Bytes Write(const Score& s) { return FileOf(TopLevel(s), s.version); }

// One part of one treble stave and one bar whose first voice holds the
// notes given.
inline Score OneVoice(const std::vector<Note>& notes, double spaceAfter = 1)
{
    // With an empty note list the bar and its cell are still written, but the cell holds no voice
    // record and spaceAfter has no effect.
    Score s;
    s.parts = {Part{"Piano", {Stave{"Right", 1}}}};
    Bar bar;
    bar.cells.resize(1);
    bar.cells[0].voices[0].notes = notes;
    bar.cells[0].voices[0].spaceAfter = spaceAfter;
    s.bars = {bar};
    return s;
}

} // namespace mvtest::legacy
