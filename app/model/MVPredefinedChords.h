#pragma once

#include <cstdint>

#include "app/model/MVScoreElements.h"

// The chord charts that come with the program: guitar (strings E A D G B E,
// lowest first) and ukulele (G C E A). Read-only; the chord palettes and
// the chord presets list them through MVPredefinedChordIterator.

struct MVPredefinedChordData {
    const char* name;
    uint8_t frets[6];
    uint8_t baseFret;
    uint8_t barres;
    uint8_t display;
    int32_t id;
};

struct MVPredefinedUkuleleChordData {
    const char* name;
    uint8_t frets[4];
    uint8_t baseFret;
    uint8_t barres;
    uint8_t display;
    int32_t id;
};

constexpr uint32_t kMVPredefinedGuitarChordCount = 197;
constexpr uint32_t kMVPredefinedUkuleleChordCount = 35;
constexpr uint32_t kMVPredefinedChordCount = kMVPredefinedGuitarChordCount + kMVPredefinedUkuleleChordCount;
constexpr int32_t kMVFirstUkuleleChordId = 10001;

// Alphabetical by name; ids 1-198 without 6.
extern const MVPredefinedChordData arPredefinedChords[kMVPredefinedGuitarChordCount];
// Ids 10001-10035.
extern const MVPredefinedUkuleleChordData arPredefinedUkuleleChords[kMVPredefinedUkuleleChordCount];

// Copies the chart with that id into out (name, frets, string count, base
// fret, barres, display, id; value stays; a ukulele chart leaves frets 4
// and 5 as they were). False, out untouched, when no chart has the id.
bool MVFindPredefinedChordData(unsigned id, MVChordInfo& out);
// The id names a predefined chart and info equals it.
bool MVIsSamePredefinition(const MVChordInfo& info);
// True for -1 (no predefinition) and for the id of a predefined chart.
bool MVIsValidChordId(int32_t id);

// Positions 0-196 the guitar charts, 197-231 the ukulele charts.
class MVPredefinedChordIterator {
public:
    explicit MVPredefinedChordIterator(unsigned position = 0) : m_position(position) {}

    bool IsValid() const { return m_position < kMVPredefinedChordCount; }
    void Next() { ++m_position; }
    unsigned GetPosition() const { return m_position; }
    // Copies the chart at the position as MVFindPredefinedChordData does;
    // past the last position out is left unchanged.
    void Get(MVChordInfo& out) const;

private:
    unsigned m_position;
};
