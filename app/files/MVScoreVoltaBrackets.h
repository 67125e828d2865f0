#pragma once

// The similes chunk (0x2E00) and the volta-brackets chunk (0x3600) of the
// score file: one record per simile mark, naming its cell by bar and
// stave, and one per volta bracket, naming its first and last bar; and
// the loading that attaches what was read.

#include <cstdint>

#include "app/model/MVScoreTypes.h"
#include "library/core/LSDF.h"
#include "library/core/LVector.h"

class MVScore;
class MVSimile;
class MVVoltaBracket;

// A simile as read, owned by the record until it is attached.
struct MVLoadedSimile {
    uint32_t staveIndex = kMVIndexNone;
    uint32_t barIndex = kMVIndexNone;
    MVSimile* simile = nullptr;
};

// A bracket as read: already in the score's list, on no bar yet.
struct MVLoadedVoltaBracket {
    MVVoltaBracket* bracket = nullptr;
    uint32_t firstBar = kMVIndexNone;
    uint32_t lastBar = kMVIndexNone;
    uint32_t passes = 0;
    bool bOpen = false;
};

// --- Similes -------------------------------------------------------------------

// The score's similes whose cell lies in a bar and a stave of the score, in
// list order.
void MVWriteSimiles(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
// One record 0x2E01, its cell's stave and bar less firstStave and firstBar;
// nothing for a simile without a cell in the score.
void MVWriteSimileMark(const MVSimile* simile, LSDFWriter<LOutputStreamByteArray>& writer, uint32_t firstStave,
                       uint32_t firstBar);
// Every container child is one record; a record yields a simile only with
// its bar, its stave and a type of one or two bars.
template <class S>
void MVReadSimileMarks(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                       LVector<MVLoadedSimile>& loaded);
// Each record's simile onto its cell and the cells it covers, in order, or
// deleted: when the cell is missing, when the covered bars run past the
// last bar, or when one of them already shows a simile on that stave. An
// adjacent simile is kept. Every record's simile is null afterwards.
void MVAttachLoadedSimiles(MVScore& score, LVector<MVLoadedSimile>& loaded);
void MVLoadSimiles(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk);

// --- Volta brackets ------------------------------------------------------------

// Every bracket of the score's list that has both bars, in list order.
void MVWriteVoltaBrackets(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
// One record 0x3601; nothing for a bracket without both bars.
void MVWriteVoltaBracket(const MVVoltaBracket* bracket, LSDFWriter<LOutputStreamByteArray>& writer);
// loaded is emptied, then gets one record per 0x3601 child with ending
// numbers and both bars, the last not before the first; each bracket is
// created in the score's list.
template <class S>
void MVReadVoltaBrackets(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                         LVector<MVLoadedVoltaBracket>& loaded);
// Each record's bracket onto its bars, or destroyed: when a bar is not in
// the score, or when it would share a bar with a bracket already there.
// The list keeps the order the records came in, ahead of what it held.
void MVAttachLoadedVoltaBrackets(MVScore& score, LVector<MVLoadedVoltaBracket>& loaded);
void MVLoadVoltaBrackets(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                         LSDFReaderChunk<LInputStreamFile>& chunk);
