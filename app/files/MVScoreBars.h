#pragma once

// The bars chunk 0x2200 of the score file (every bar with its time
// signature, bar lines, repeat mark, layout control, multi-measure rest,
// tempo mark and measure-number offsets, and one cell record per stave with
// the cell's clef and key) and the systems chunk 0x2A00 (the margins and
// the per-stave spacing and hidden flags the user set). Readers exist for
// the file and the memory-buffer stream; the clipboard reads its bars with
// the buffer instance of MVReadBars.

#include "library/core/LSDF.h"
#include "library/core/LVector.h"

class MVScore;
class MVBar;
class MVCell;
class MVSystem;

// The score gives the stave height: the tempo-mark and measure-number
// offsets are written in millimetres.
void MVWriteBar(const MVScore& score, const MVBar& bar, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteCell(const MVCell& cell, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteSystem(const MVSystem& system, LSDFWriter<LOutputStreamByteArray>& writer);

// Every bar of the array, in order: a bar's position in the chunk is the
// index the notes name it by.
void MVWriteBars(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
// Every system in use, in order: record i describes system i.
void MVWriteSystems(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);

// One new unattached bar per child of the chunk, appended to bars in file
// order. With everyStave set, or without buffer, each bar has a cell per
// stave of the score; otherwise (bars of single staves in clipboard data,
// where buffer is the reader's stream) as many as its record holds cell
// records, at least one per stave. Returns the largest number of cell
// records applied to one bar. The caller owns the bars. A chunk that
// would make far more bars and cells than its bytes describe is refused
// whole: no bar, 0.
template <class S>
uint32_t MVReadBars(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVBar*>& bars,
                    bool everyStave, LInputStreamBuffer* buffer);

// The bars appended to the score, and volta brackets made from the
// per-bar volta fields of older files.
template <class S>
void MVLoadBars(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);

// Record i gives system i its margins, hidden staves and extra spacing.
template <class S>
void MVLoadSystems(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);
