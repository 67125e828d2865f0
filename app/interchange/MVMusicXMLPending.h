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

// A slur's start or stop on a placed note, kept until the part ends: a
// stop may stand in the file before its start (a voice written first,
// its start after a backup), so the ends are paired by time, not by
// reading order.
struct MVMusicXMLSlurEnd {
    unsigned type = 0;
    int number = 0;
    unsigned placement = 2;
    MVNote* note = nullptr;
    // The note's time: bar index and onset in the bar (256ths), and its
    // voice: stave of the part and MusicXML voice number.
    uint32_t bar = 0;
    double onset = 0;
    int staff = 0;
    int voice = 0;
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
    // The part it was read in: it binds to a note of that part's stave.
    const MVPart* part = nullptr;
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
constexpr int kMVMusicXMLRangeDashes = 11;

struct MVMusicXMLCellText;

// A hairpin, octave shift, pedal or dash line from its start cell to its
// stop cell.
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
    // The stave of its notes when they stand on another than the file's
    // (a shift of a voice crossing staves), -1 on its own; and whether the
    // first note after it was read.
    int noteStaff = -1;
    bool followed = false;
    // The part it was read in; nothing of it reaches another part.
    const MVPart* part = nullptr;
    // Dashes: the words they continue, read in the same direction, and
    // the text those words became.
    const MVMusicXMLCellText* leadRecord = nullptr;
    MVCellText* lead = nullptr;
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
    const MVPart* part = nullptr;
    // A dynamic the marks cannot draw ("sfp", "pf", the file's own): set
    // as its letters, where a dynamic goes.
    bool dynamic = false;
    // Tempo words and rehearsal marks stand over the system's top stave.
    bool systemTop = false;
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

// A tuplet open in a voice: from its first note until its stop, or, for
// one that only "time-modification" shows, until its notes fill it.
struct MVMusicXMLOpenTuplet {
    // The "number" of its "tuplet" start; 0 for one the time modification
    // opened.
    int number = 0;
    // This level's own ratio (the note's ratio over the levels around it).
    int actual = 0;
    int normal = 0;
    // The written value its count counts.
    uint32_t unit = 0;
    // How its start shows it (see MVTupletData).
    uint8_t bracket = 0;
    int showNumber = -1;
    MVNote* first = nullptr;
    MVNote* last = nullptr;
    // Sounding time of its notes so far, and the time it fills, in 256ths
    // of a whole note.
    double length = 0;
    double span = 0;
};

constexpr int kMVMusicXMLMaxTupletDepth = 4;

// One of the four voices of one stave of the part being read: where its
// notes end in the current bar (256ths from the bar's start), which
// MusicXML voice holds it in this bar, and its open tuplets.
struct MVMusicXMLVoiceTime {
    double end = 0;
    // The MusicXML voice number + 1; 0 while no voice holds it.
    int owner = 0;
    // The onset and the note last placed in it in this bar.
    double lastOnset = -1;
    MVNote* last = nullptr;
    int depth = 0;
    MVMusicXMLOpenTuplet tuplets[kMVMusicXMLMaxTupletDepth];
};

// Which voice of a stave a MusicXML voice went to: kept from bar to bar
// so that a voice stays where it was.
struct MVMusicXMLVoiceSlot {
    int staff = 0;
    int number = 0;
    int slot = 0;
};
