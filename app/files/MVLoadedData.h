#pragma once

// What a paste reads from clipboard data before anything enters the score:
// every loaded note and attachment with the indices that tie it to notes,
// staves and bars. The paste commands take a collection over and place its
// objects when they first run.
//
// Ownership: the collection owns its loaded objects until a command takes
// the vectors over (Assign). Its destructor frees the vectors' storage
// only, never the objects: whoever holds objects that will not be used
// destroys them with DestroyMarks first. Range marks and shift slides the
// readers made are already listed in the score's vectors of their kind;
// every other object is known only to the collection.
//
// Every index a record holds is the clipboard's, not checked here: the
// attach step compares each with what was loaded and with the score's
// counts before it is used.

#include <cstdint>

#include "app/files/MVLoadedNote.h"
#include "app/files/MVScoreBindings.h"
#include "app/files/MVScoreConnections.h"
#include "app/files/MVScoreLyrics.h"
#include "app/files/MVScoreTuplets.h"
#include "app/files/MVScoreVoltaBrackets.h"
#include "app/model/MVRangeMark.h"
#include "library/core/LSDF.h"
#include "library/core/LVector.h"

class MVScore;

class MVLoadedDataBaseCollection {
public:
    MVLoadedDataBaseCollection() = default;
    // Two collections never share objects: moving is Assign.
    MVLoadedDataBaseCollection(const MVLoadedDataBaseCollection&) = delete;
    MVLoadedDataBaseCollection& operator=(const MVLoadedDataBaseCollection&) = delete;
    // The storage only (see above).
    ~MVLoadedDataBaseCollection() = default;

    // One top-level chunk into the vector of its kind, appended; false,
    // with nothing read, for an id the collection does not hold (the bars,
    // similes and volta brackets among them): the caller skips the chunk.
    template <class S>
    bool LoadBaseItem(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);

    // Destroys every object still held and empties every vector. A mark
    // that already sits in a cell is the score's and is left there; an
    // attached slur, connection or range mark is detached first, so that
    // nothing in the score keeps a freed pointer.
    void DestroyMarks(MVScore& score);
    template <class T>
    static void DestroyRangeMarks(MVScore& score, LVector<MVLoadedRangeMark<T>>& marks);

    // Takes other's vectors over; other is left empty. What this collection
    // held before is not destroyed: assign only into an empty collection.
    void Assign(MVLoadedDataBaseCollection& other);

    // True when no vector holds a record.
    bool IsEmpty() const;

    LVector<MVLoadedNote> notes;
    LVector<MVLoadedSlur> slurs;
    LVector<MVLoadedCellText> cellTexts;
    LVector<MVLoadedDynamics> dynamics;
    LVector<MVLoadedRangeMark<MVHairpin>> hairpins;
    LVector<MVLoadedRangeMark<MVOctaveMark>> octaveMarks;
    LVector<MVLoadedRangeMark<MVPedalLine>> pedalLines;
    LVector<MVLoadedTuplet> tuplets;
    LVector<MVLoadedChord> chords;
    // No clipboard chunk fills it.
    LVector<MVLoadedSimile> similes;
    LVector<MVLoadedGlissando> glissandi;
    LVector<MVLoadedDynamicTempo> dynamicTempos;
    // The notes' own lyrics, read with the notes.
    LVector<MVLoadedLyric> lyrics;
    LVector<MVLoadedFreeLyric> freeLyrics;
    LVector<MVLoadedShiftSlide> shiftSlides;
    LVector<MVLoadedStringArticulation> stringArticulations;
    LVector<MVLoadedRangeMark<MVGuitarLine>> guitarLines;
    LVector<MVLoadedRangeMark<MVVibrato>> vibratos;
    LVector<MVLoadedHandbellMark> handbellMarks;
};

// Selection data: the collection and the bar marker copied with it.
class MVLoadedSelectionData : public MVLoadedDataBaseCollection {
public:
    // Every chunk of the reader's root: bars chunks are passed over, the
    // marker chunk gives the marker, every other chunk goes through
    // LoadBaseItem or is skipped.
    template <class S>
    void Load(MVScore& score, LSDFReader<S>& reader);

    // 0 when the data carries no marker.
    int32_t markerKind = 0;
    float markerPosition = 0;
};
