#pragma once

#include <cstdint>

// The score file: a tagged-chunk container of file type 5, written as
// version 3. The ids of its top-level chunks, in the order they are written.
constexpr uint32_t kMVScoreFileType = 5;
constexpr uint16_t kMVScoreFileVersion = 3;

enum : uint16_t {
    kMVChunkGlobals = 0x1000,
    kMVChunkDrumKitMaps = 0x3000,
    kMVChunkParts = 0x2000,
    kMVChunkStaves = 0x2100,
    kMVChunkBars = 0x2200,
    kMVChunkSystems = 0x2A00,
    kMVChunkNotes = 0x2400,
    kMVChunkSlurs = 0x2700,
    kMVChunkCellTexts = 0x2800,
    kMVChunkDynamics = 0x2900,
    kMVChunkHairpins = 0x2B00,
    kMVChunkOctaveMarks = 0x2F00,
    kMVChunkPedalLines = 0x2F20,
    kMVChunkTuplets = 0x2C00,
    kMVChunkChords = 0x2D10,
    kMVChunkSimiles = 0x2E00,
    kMVChunkGlissandi = 0x3100,
    kMVChunkTempoChanges = 0x3200,
    kMVChunkShiftSlides = 0x3500,
    kMVChunkStringArticulations = 0x3507,
    kMVChunkGuitarLines = 0x3510,
    kMVChunkVibratos = 0x3513,
    kMVChunkLinkedStaves = 0x1800,
    kMVChunkHandbellMarks = 0x3520,
    kMVChunkVoltaBrackets = 0x3600,
};
