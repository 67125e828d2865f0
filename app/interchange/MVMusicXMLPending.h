#pragma once

// What the MusicXML import keeps between reading an element and making its
// score object: the open starts of slurs, tuplets and glissandi, the
// directions waiting for their note, and the marks bound to notes that the
// passes place once the score is laid out. Included by
// MVMusicXMLToScore.h after the note record.

#include <cstdint>

#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "library/core/LFontAttributes.h"
#include "library/core/LList.h"
#include "library/core/LString.h"

struct MVMusicXMLSlur {
    MVMusicXMLSlur* next = nullptr;
    unsigned type = 0;
    int number = 0;
    unsigned placement = 2;
    MVNote* note = nullptr;
};

struct MVMusicXMLTuplet {
    MVMusicXMLTuplet* next = nullptr;
    unsigned type = 0;
    int number = 0;
    uint8_t bracket = 0;
    int actual = 0;
    MVNote* note = nullptr;
};

struct MVMusicXMLGlissando {
    MVMusicXMLGlissando* next = nullptr;
    unsigned type = 0;
    int number = 0;
    unsigned straight = 0;
    MVPitch* pitch = nullptr;
};

// A dynamics mark read and not yet placed.
struct MVMusicXMLDynamics {
    MVMusicXMLDynamics* next = nullptr;
    int type = 19;
    // 0 above, otherwise below.
    int placement = 1;
    unsigned staff = 0;
};

// The dynamics bound to one note, most recently read first.
struct MVMusicXMLLoadedDynamics {
    MVMusicXMLLoadedDynamics* next = nullptr;
    MVNote* note = nullptr;
    LList<MVMusicXMLDynamics> dynamics;
};

// The kinds of a range mark record.
constexpr int kMVMusicXMLRangePedal = 1;
constexpr int kMVMusicXMLRangeStopped = 3;
constexpr int kMVMusicXMLRangeOctaveDown = 7;
constexpr int kMVMusicXMLRangeOctaveUp = 8;
constexpr int kMVMusicXMLRangeOpening = 9;
constexpr int kMVMusicXMLRangeClosing = 10;

// A hairpin, octave shift or pedal from its start cell to its stop cell.
template <class T>
struct MVMusicXMLRangeMark {
    MVMusicXMLRangeMark* next = nullptr;
    int kind = 0;
    int number = 1;
    // 1 below, 0 above.
    int placement = 0;
    unsigned staff = 0;
    T type{};
    MVCell* startCell = nullptr;
    MVCell* endCell = nullptr;
    MVBaseNote* startNote = nullptr;
    MVBaseNote* endNote = nullptr;
    // An octave shift: the octaves it adds to the pitches read under it.
    int octaves = 0;
    // The part it was read in; nothing of it reaches another part.
    const MVPart* part = nullptr;
};

// Direction words read, bound to a note, placed as a cell text.
struct MVMusicXMLCellText {
    MVMusicXMLCellText* next = nullptr;
    LStringLongTemplate<char> text;
    // 0 above, 1 below.
    int placement = 0;
    unsigned staff = 0;
    LFontAttributes font;
    MVNote* note = nullptr;
};

// A harmony: a chord symbol with its chart, bound to the next note.
struct MVMusicXMLFretBoard {
    MVMusicXMLFretBoard* next = nullptr;
    MVChordInfo chord;
    MVNote* note = nullptr;
};

// A note with the syllables of its record, newest first.
struct MVMusicXMLLoadedLyric {
    MVMusicXMLLoadedLyric* next = nullptr;
    MVNote* note = nullptr;
    LList<MVMusicXMLLyric> lyrics;
};
