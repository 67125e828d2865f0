#pragma once

// Score files of versions 1 and 2: the same container and file type as the
// current file, another chunk layout (notes nested in bars and cells,
// 8-byte doubles, spacings instead of positions, slurs that name their
// notes by bar, stave, voice and place). Read in two stages: the whole
// root into the records below, then, when nothing the conversion needs is
// missing, into the score, which is laid out once to turn the stored
// fractions of the bar into positions. Nothing is written in this layout.

#include "app/model/MVScoreTypes.h"
#include "app/model/MVScoreElements.h"
#include "library/core/LFontAttributes.h"
#include "library/core/LPaperSize.h"
#include "library/core/LSDF.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"

class MVScore;
class MVNote;

// Files of these versions and below are in the older layout.
constexpr uint16_t kMVLegacyScoreFileVersion = 2;

struct MVIO2Stave {
    LStringLongTemplate<char> name;
    MVClefType clef = MVClefTreble;
};

struct MVIO2Part {
    MVIO2Part() = default;
    MVIO2Part(const MVIO2Part&) = delete;
    MVIO2Part& operator=(const MVIO2Part&) = delete;
    ~MVIO2Part();

    LStringLongTemplate<char> name;
    LVector<MVIO2Stave*> staves;
};

struct MVIO2Pitch {
    uint32_t step = 32;
    MVAccidentalType accidental = MVAccidentalNone;
    bool tied = false;
};

struct MVIO2Note {
    MVNoteType type = MVNoteTypeQuarter;
    uint32_t dots = 0;
    float spaceBefore = 0;
    LVector<MVIO2Pitch> pitches;
    // Filled by the conversion: the place as a fraction of the bar, and
    // the note made of the record (the score's once attached).
    float fraction = 0;
    MVNote* note = nullptr;
};

struct MVIO2Voice {
    MVIO2Voice() = default;
    MVIO2Voice(const MVIO2Voice&) = delete;
    MVIO2Voice& operator=(const MVIO2Voice&) = delete;
    ~MVIO2Voice();

    float spaceAfter = 0;
    LVector<MVIO2Note*> notes;
};

// A cell text; a dynamics mark uses the type and the two offsets only.
struct MVIO2Text {
    MVIO2Text();

    LStringLongTemplate<char> content;
    LFontAttributes font;
    MVDynamicsType dynamicsType = MVDynamicsMF;
    // A fraction of the bar width, and stave heights.
    float x = 0;
    float y = 0;
};

struct MVIO2Cell {
    MVIO2Cell() = default;
    MVIO2Cell(const MVIO2Cell&) = delete;
    MVIO2Cell& operator=(const MVIO2Cell&) = delete;
    ~MVIO2Cell();

    MVKeyType key = MVKeyC;
    MVIO2Voice voices[4];
    LVector<MVIO2Text*> texts;
    LVector<MVIO2Text*> dynamics;
};

struct MVIO2Bar {
    MVIO2Bar() = default;
    MVIO2Bar(const MVIO2Bar&) = delete;
    MVIO2Bar& operator=(const MVIO2Bar&) = delete;
    ~MVIO2Bar();

    uint32_t beats = 4;
    uint32_t beatUnit = 4;
    float bodyWidth = 5.2f;
    MVBarLineType barLine = MVBarLineStandard;
    LVector<MVIO2Cell*> cells;
};

// Indices as stored: every negative one reads as past the end.
struct MVIO2NoteRef {
    uint32_t bar = UINT32_MAX;
    uint32_t stave = UINT32_MAX;
    uint32_t voice = UINT32_MAX;
    uint32_t position = UINT32_MAX;
};

struct MVIO2Slur {
    MVIO2NoteRef start;
    MVIO2NoteRef end;
};

struct MVIO2System {
    float leftMargin = 1.0f;
    float rightMargin = 1.0f;
    float firstSpacing = 3.0f;
    LVector<float> spacings;
};

// The globals, kept until the conversion so that a damaged file leaves the
// score as it was.
struct MVIO2Globals {
    MVIO2Globals();

    bool hasTitle = false;
    LStringLongTemplate<char> title;
    LFontAttributes titleFont;
    LFontAttributes partFont;
    bool hasTitleSpacing = false;
    float titleSpacing = 0;
    double pageWidth = 210.0;
    double pageHeight = 297.0;
    bool hasStaveHeight = false;
    float staveHeight = 0;
    // -1 where the file has none.
    int32_t partLabelRepetition = -1;
    int32_t clefRepetition = -1;
    int32_t keyRepetition = -1;
    int32_t timeRepetition = -1;
};

// Everything stage 1 read. damaged is set by a record that breaks a bound
// of the reader (more than a score can hold), and by memory running out.
struct MVIO2Score {
    MVIO2Score() = default;
    MVIO2Score(const MVIO2Score&) = delete;
    MVIO2Score& operator=(const MVIO2Score&) = delete;
    ~MVIO2Score();

    MVIO2Globals globals;
    LVector<MVIO2Part*> parts;
    LVector<MVIO2Bar*> bars;
    LVector<MVIO2Slur> slurs;
    LVector<MVIO2System*> systems;
    uint64_t noteCount = 0;
    bool damaged = false;
};

// True when the file was read whole and converted. False for a null score
// and for a damaged file: one cut short, without a stave or without a bar,
// or beyond the reader's bounds; the score is then left as it was.
template <class S>
bool MVIO2LoadScore(MVScore* score, LSDFReader<S>& reader);

// The first stage, one reader per record kind; each adds to what the
// records hold already.
template <class S>
void MVIO2LoadGlobals(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Globals& globals);
template <class S>
void MVIO2LoadParts(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Score& records);
template <class S>
void MVIO2LoadBars(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Score& records);
template <class S>
void MVIO2LoadVoice(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Voice& voice, MVIO2Score& records);
template <class S>
void MVIO2LoadSlurs(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Score& records);
template <class S>
void MVIO2LoadNoteRef(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2NoteRef& ref);
template <class S>
void MVIO2LoadSystems(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVIO2Score& records);

// The paper size of the A series or the North American sizes that has the
// page's millimetres, either way round; 28 when none has.
LPaperSizeID MVIO2FindPaperSize(double width, double height);
