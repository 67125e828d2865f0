#pragma once

// How the score file and the clipboard data name the notes and cells that
// marks are anchored to: the cell binding (0x1601) and binding position
// (0x1621) sub-chunks with the list of positions (0x1620), the reader's
// records that keep references until the marks are attached, and the
// attach step that resolves them against the score.
//
// A note is referred to by its index among the loaded notes, a cell by a
// bar index and a stave index; every one is compared unsigned against the
// count it indexes, so -1 and every other negative value name nothing.

#include <cstdint>

#include "app/files/MVLoadedNote.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LSDF.h"
#include "library/core/LVector.h"

class MVCell;
class MVScore;

enum : uint16_t {
    kMVChunkCellBinding = 0x1601,
    kMVCellBindingX = 0x1602,
    kMVCellBindingY = 0x1603,
    kMVCellBindingDx = 0x1604,
    kMVCellBindingNote = 0x1605,
    kMVChunkBindingPositions = 0x1620,
    kMVChunkBindingPosition = 0x1621,
    kMVBindingPositionBar = 0x1622,
    kMVBindingPositionStave = 0x1623,
};

// A cell binding as read: the note is never set by the reader, only its
// index.
struct MVLoadedCellBinding {
    float x = 0;
    float y = 0;
    float dx = 0;
    MVBaseNote* note = nullptr;
    int32_t noteIndex = -1;
};

// One end of a range mark, or the place of a tempo change or handbell
// mark; bar and stave -1 when the position was written without a cell.
struct MVLoadedBindingPosition {
    MVLoadedCellBinding binding;
    int32_t barIndex = -1;
    int32_t staveIndex = -1;
};

// A cell-bound mark as read: where it goes and the mark itself, which the
// record owns until it is attached.
template <class Mark>
struct MVLoadedCellMark {
    uint32_t staveIndex = kMVIndexNone;
    uint32_t barIndex = kMVIndexNone;
    uint32_t noteIndex = kMVIndexNone;
    Mark* mark = nullptr;
};

struct MVLoadedCellText : MVLoadedCellMark<MVCellText> {};
struct MVLoadedDynamics : MVLoadedCellMark<MVDynamics> {};
struct MVLoadedChord : MVLoadedCellMark<MVChord> {};
struct MVLoadedDynamicTempo : MVLoadedCellMark<MVDynamicTempo> {};
struct MVLoadedHandbellMark : MVLoadedCellMark<MVHandbellMark> {};

// A range mark as read, already in the score's vector of its kind but in
// no cell yet.
template <class T>
struct MVLoadedRangeMark {
    uint32_t startStaveIndex = kMVIndexNone;
    uint32_t startBarIndex = kMVIndexNone;
    uint32_t startNoteIndex = kMVIndexNone;
    uint32_t endStaveIndex = kMVIndexNone;
    uint32_t endBarIndex = kMVIndexNone;
    uint32_t endNoteIndex = kMVIndexNone;
    T* mark = nullptr;
};

// --- Writing ---------------------------------------------------------------

// x and y always; dx only when it is not negligible; the note's index only
// when a note is bound.
void MVWriteCellBinding(LSDFWriter<LOutputStreamByteArray>& writer, const MVCellBinding& binding, uint16_t id);
// The cell binding, then the cell's bar (less firstBar, 0 below it) and
// stave (less staveOffset). Without a cell the bound note's cell is
// written; with neither, the binding alone.
void MVWriteBindingPosition(LSDFWriter<LOutputStreamByteArray>& writer, const MVCell* cell,
                            const MVCellBinding& binding, uint16_t id, uint32_t firstBar, uint32_t staveOffset);

// --- Reading ---------------------------------------------------------------
// A field is taken only when it has its type and its whole width; other
// fields keep the record's values. Floats that are no number or beyond
// any page keep theirs too.

template <class S>
void MVReadCellBinding(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVLoadedCellBinding& binding);
template <class S>
void MVReadBindingPosition(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVLoadedBindingPosition& position);
// One entry per 0x1621 container of a 0x1620 chunk, appended; the vector is
// not emptied first.
template <class S>
void MVReadBindingPositions(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                            LVector<MVLoadedBindingPosition>& positions);

// --- Attaching -------------------------------------------------------------

// Puts a read cell text, chord symbol, tempo change or handbell mark into
// the cell its record names, bound to its note when that note stands in
// the same cell. False, with nothing changed in the score, when there is
// no mark or the cell does not resolve or refuses it: the caller then
// deletes the mark. True means the score holds the mark.
template <class Loaded, class Mark>
bool MVAttachLoadedCellBindingMark(MVScore& score, Loaded& loaded, Mark* mark, const LVector<MVLoadedNote>& notes);

// Binds the last point of the record's mark to its end note; the note, or
// null (and nothing changed) when the index names no note in the score.
template <class T>
MVBaseNote* MVRangeMarkApplyLastNote(MVScore& score, const MVLoadedRangeMark<T>& loaded,
                                     const LVector<MVLoadedNote>& notes);

// Each record's mark into its start and end cells with its notes bound;
// unless withoutOverlap, the marks of the kind it overlaps on its stave are
// cut (hairpins never are). A mark whose cells do not resolve, or whose
// ends lie on two staves, leaves the score and is deleted, since nothing
// could show it or write it again.
// Afterwards every record's mark is null or a mark of the score.
template <class T>
void MVAttachRangeMarks(MVScore& score, LVector<MVLoadedRangeMark<T>>& loaded, const LVector<MVLoadedNote>& notes,
                        bool withoutOverlap);
