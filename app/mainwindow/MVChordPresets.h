#pragma once

// The fretboard panel's chord preset files in the user data folder:
// "cust_pre.chord" holds the built-in chords the user changed,
// "customized.chord" the user's own chords. Both are tagged-chunk
// containers of file type 5, one record per chord.

#include <cstdint>

#include "app/model/MVScoreElements.h"
#include "library/core/LVector.h"

constexpr uint32_t kMVChordPresetFileType = 5;
constexpr uint16_t kMVChordPresetFileVersion = 3;
// A preset file larger than this is not read.
constexpr uint64_t kMVChordPresetMaxBytes = 4u << 20;

enum : uint16_t {
    kMVChordChunkRecord = 11552,
    kMVChordChunkName = 11553,
    kMVChordChunkFrets = 11554,
    kMVChordChunkBarre = 11555,
    kMVChordChunkDisplay = 11556,
    kMVChordChunkStrings = 11557,
    kMVChordChunkBaseFret = 11558,
    kMVChordChunkId = 11559,
};

enum MVChordPresetFile { kMVChordPresetsEdited, kMVChordPresetsUser };

// What a record starts from before its chunks are read.
MVChordInfo MVChordPresetBlank();

// The records of a file's bytes, appended to out; false when the bytes are
// no type-5 container.
bool MVParseChordPresets(const void* data, uint64_t size, LVector<MVChordInfo>& out);
bool MVEncodeChordPresets(const MVChordInfo* chords, uint64_t count, LSizedArray<unsigned char>& bytes);

// The file's path in the user data folder; false without one.
bool MVChordPresetPath(MVChordPresetFile which, char (&path)[260]);
// A missing, locked, oversized or damaged file reads as no records.
bool MVLoadChordPresets(MVChordPresetFile which, LVector<MVChordInfo>& out);
// Written to a new private file beside the old one and renamed over it.
bool MVSaveChordPresets(MVChordPresetFile which, const MVChordInfo* chords, uint64_t count);

// name-1, name-2 ... within 31 bytes: the first free one as unique tells;
// a long name is shortened (at a character boundary) to make room.
template <class Unique>
void MVAddChordNameSuffix(char (&name)[32], Unique unique);
void MVChordNameWithSuffix(const char* base, int n, char (&out)[32]);

template <class Unique>
void MVAddChordNameSuffix(char (&name)[32], Unique unique)
{
    char base[32];
    for (int i = 0; i < 32; ++i)
        base[i] = name[i];
    base[31] = 0;
    // Distinct numbers give distinct names, so this ends.
    for (int n = 1; n > 0; ++n) {
        MVChordNameWithSuffix(base, n, name);
        if (unique(name))
            return;
    }
}
