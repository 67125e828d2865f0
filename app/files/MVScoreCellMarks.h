#pragma once

// The cell marks of the score file: cell texts (0x2800), dynamics
// (0x2900), chord symbols with their chord description (0x2D10), tempo
// changes (0x3200) and handbell marks (0x3520). Texts, dynamics and chords
// store their anchor flat, tempo changes and handbell marks as one binding
// position. Readers create the marks and leave them to the caller in their
// records; the loaders of the score file attach them and delete what does
// not resolve.

#include <cstdint>

#include "app/files/MVScoreBindings.h"
#include "library/core/LSDF.h"
#include "library/core/LVector.h"

class MVScore;
class MVCellText;
class MVDynamics;
class MVChord;
class MVDynamicTempo;
class MVHandbellMark;
struct MVChordInfo;

// --- Writing ---------------------------------------------------------------
// One record each; nothing for a null mark. stave and bar name the cell
// the record goes to; firstBar is subtracted from the bar of a position.

void MVWriteCellText(const MVCellText* text, LSDFWriter<LOutputStreamByteArray>& writer, int32_t stave,
                     int32_t bar);
void MVWriteDynamics(const MVDynamics* mark, LSDFWriter<LOutputStreamByteArray>& writer, int32_t stave,
                     int32_t bar);
void MVWriteChord(const MVChord* chord, LSDFWriter<LOutputStreamByteArray>& writer, int32_t stave, int32_t bar);
void MVWriteChordInfo(const MVChordInfo& info, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteDynamicTempoMark(const MVDynamicTempo* mark, LSDFWriter<LOutputStreamByteArray>& writer,
                             uint32_t firstBar);
// A handbell mark's stave is written less staveOffset.
void MVWriteHandbellMark(const MVHandbellMark* mark, LSDFWriter<LOutputStreamByteArray>& writer, uint32_t firstBar,
                         uint32_t staveOffset = 0);

// The whole top-level chunks: every bar, every stave (tempo changes: every
// bar), each list in its order.
void MVWriteCellTexts(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteDynamicsChunk(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteChords(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteDynamicTempos(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteHandbellMarks(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);

// --- Reading ---------------------------------------------------------------
// Every record that makes a mark appends one entry to loaded, in file
// order; the marks are in no cell and belong to the entries.

template <class S>
void MVReadCellText(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                    LVector<MVLoadedCellText>& loaded);
template <class S>
void MVReadDynamics(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                    LVector<MVLoadedDynamics>& loaded);
template <class S>
void MVReadChord(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVLoadedChord>& loaded);
// A chord description record 0x2D20 into info; absent fields keep info's.
template <class S>
void MVReadChordInfo(MVChordInfo& info, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);
template <class S>
void MVReadDynamicTempos(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                         LVector<MVLoadedDynamicTempo>& loaded);
template <class S>
void MVReadHandbellMarks(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                         LVector<MVLoadedHandbellMark>& loaded);

// --- Loading a score file ----------------------------------------------------
// Read, then attach: each cell's list comes back in the order it was
// written. A mark whose cell does not resolve is deleted; a note that does
// not resolve leaves the mark unbound.

void MVLoadCellText(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                    const LVector<MVLoadedNote>& notes);
void MVLoadDynamics(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                    const LVector<MVLoadedNote>& notes);
void MVLoadChord(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                 const LVector<MVLoadedNote>& notes);
void MVLoadDynamicTempos(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                         LSDFReaderChunk<LInputStreamFile>& chunk, const LVector<MVLoadedNote>& notes);
void MVLoadHandbellMarks(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                         LSDFReaderChunk<LInputStreamFile>& chunk, const LVector<MVLoadedNote>& notes);
