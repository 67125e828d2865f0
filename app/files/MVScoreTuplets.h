#pragma once

// The tuplets chunk of the score file (0x2C00): one record per tuplet,
// naming its first and last note by note index, and the loading that
// attaches the tuplets read, nested as they were.

#include <cstdint>

#include "app/files/MVLoadedNote.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LSDF.h"
#include "library/core/LVector.h"

class MVScore;
class MVTuplet;

// A tuplet as read: its notes by index and the tuplet, which the record
// owns until it is attached.
struct MVLoadedTuplet {
    uint32_t firstNoteIndex = kMVIndexNone;
    uint32_t lastNoteIndex = kMVIndexNone;
    MVTuplet* tuplet = nullptr;
};

// Every tuplet of every voice, in the walk of the notes chunk, whose notes
// carry the indices that chunk gave them.
void MVWriteTuplets(MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
// One record 0x2C01; nothing for a tuplet without both notes. The stave
// and bar are the walk's: the record holds neither.
void MVWriteTuplet(const MVTuplet* tuplet, LSDFWriter<LOutputStreamByteArray>& writer, uint32_t staveIndex,
                   uint32_t barIndex);

// Every container child of the chunk is one record; a record yields a
// tuplet only with both note indices and counts of at least 1. Display
// values count only where the record's flags say the user set them.
template <class S>
void MVReadTuplets(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                   LVector<MVLoadedTuplet>& loaded);

// Attaches each record's tuplet in order, or deletes it: both notes must
// be notes placed in one stave and voice, the first before the last, the
// span and nesting within what a score holds. A voice's tuplets come back
// in the order they were written. Every record's tuplet is null afterwards.
void MVAttachLoadedTuplets(MVScore& score, LVector<MVLoadedTuplet>& loaded, const LVector<MVLoadedNote>& notes);

// MVReadTuplets, then MVAttachLoadedTuplets.
void MVLoadTuplets(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                   const LVector<MVLoadedNote>& notes);
