#pragma once

// The range marks of the score file: hairpins (0x2B00), octave marks
// (0x2F00), pedal lines (0x2F20), guitar lines (0x3510) and vibratos
// (0x3513). A record keeps the type and the mark's first and last point:
// hairpin points in records of their own (each with its opening), the
// other kinds as a binding-position list. Pieces per system are the
// layout's and are never stored.

#include <cstdint>

#include "app/files/MVScoreBindings.h"
#include "app/model/MVRangeMark.h"
#include "library/core/LSDF.h"
#include "library/core/LVector.h"

class MVCell;
class MVScore;

// --- Writing ---------------------------------------------------------------
// One record each, nothing for a null mark: the type, then the first and
// the last point. Bars are written less firstBar (0 below it), staves less
// staveOffset (the staff clipboard writes its stave as 0).

void MVWriteHairpinPoint(const MVHairpinPoint* point, LSDFWriter<LOutputStreamByteArray>& writer, uint32_t firstBar,
                         uint32_t staveOffset = 0);
void MVWriteHairpin(const MVHairpin* mark, LSDFWriter<LOutputStreamByteArray>& writer, uint32_t firstBar,
                    uint32_t staveOffset = 0);
void MVWriteOctaveMark(const MVOctaveMark* mark, LSDFWriter<LOutputStreamByteArray>& writer, uint32_t firstBar,
                       uint32_t staveOffset = 0);
void MVWritePedalLine(const MVPedalLine* mark, LSDFWriter<LOutputStreamByteArray>& writer, uint32_t firstBar,
                      uint32_t staveOffset = 0);
void MVWriteGuitarLine(const MVGuitarLine* mark, LSDFWriter<LOutputStreamByteArray>& writer, uint32_t firstBar,
                       uint32_t staveOffset = 0);
void MVWriteVibrato(const MVVibrato* mark, LSDFWriter<LOutputStreamByteArray>& writer, uint32_t firstBar,
                    uint32_t staveOffset = 0);
// The pedal lines that start in cell and end in a bar of [firstBar,
// endBar); bars are written less firstBar, staves less staveOffset.
void MVWritePedalLinesFromCell(LSDFWriter<LOutputStreamByteArray>& writer, const MVCell& cell, uint32_t firstBar,
                               uint32_t endBar, uint32_t staveOffset = 0);

// The whole top-level chunks: every bar, every stave, the marks listed in
// the cell that start there, so that each mark is written once.
void MVWriteHairpins(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteOctaveMarks(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWritePedalLines(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteGuitarLines(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteVibratos(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);

// --- Reading ---------------------------------------------------------------
// One entry per record that has a point, in file order: the mark is in the
// score's vector of its kind and in no cell. A record without points, or
// whose type the model refuses, makes nothing.

template <class S>
void MVReadHairpins(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                    LVector<MVLoadedRangeMark<MVHairpin>>& loaded);
template <class S>
void MVReadOctaveMarks(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                       LVector<MVLoadedRangeMark<MVOctaveMark>>& loaded);
template <class S>
void MVReadPedalLines(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                      LVector<MVLoadedRangeMark<MVPedalLine>>& loaded);
template <class S>
void MVReadGuitarLines(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                       LVector<MVLoadedRangeMark<MVGuitarLine>>& loaded);
template <class S>
void MVReadVibratos(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                    LVector<MVLoadedRangeMark<MVVibrato>>& loaded);

// --- Loading a score file ----------------------------------------------------
// Read, then MVAttachRangeMarks: hairpins keep their overlaps, the other
// kinds have them cut.

void MVLoadHairpins(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                    const LVector<MVLoadedNote>& notes);
void MVLoadOctaveMarks(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                       LSDFReaderChunk<LInputStreamFile>& chunk, const LVector<MVLoadedNote>& notes);
void MVLoadPedalLines(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                      const LVector<MVLoadedNote>& notes);
void MVLoadGuitarLines(MVScore& score, LSDFReader<LInputStreamFile>& reader,
                       LSDFReaderChunk<LInputStreamFile>& chunk, const LVector<MVLoadedNote>& notes);
void MVLoadVibratos(MVScore& score, LSDFReader<LInputStreamFile>& reader, LSDFReaderChunk<LInputStreamFile>& chunk,
                    const LVector<MVLoadedNote>& notes);
