#pragma once

// The instrument structure of the score file: parts (0x2000), staves with
// their string tunings (0x2100) and the links between staves (0x1800).

#include "library/core/LSDF.h"
#include "library/core/LVector.h"

class MVScore;
class MVPart;
class MVStave;
class MVStringTuningProps;

void MVWritePart(const MVPart& part, LSDFWriter<LOutputStreamByteArray>& writer);
// Every child of the chunk becomes a part at the end of the list; loaded
// receives the score's parts in list order.
template <class S>
void MVLoadParts(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVPart*>& loaded);

void MVWriteStave(const MVScore& score, const MVStave& stave, LSDFWriter<LOutputStreamByteArray>& writer);
// A stave whose part position names no loaded part is dropped.
template <class S>
void MVLoadStaves(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                  const LVector<MVPart*>& loaded);

// The tuning record 0x3400; false, with the tuning not to be used, for a
// value out of range, a field that cannot be read or no strings.
void MVWriteStringTuning(const MVStringTuningProps& tuning, LSDFWriter<LOutputStreamByteArray>& writer);
template <class S>
bool MVLoadStringTuning(MVStringTuningProps& tuning, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);

// One 0x1800 chunk per stave that has linked staves.
void MVWriteLinkedStaves(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
template <class S>
void MVLoadLinkedStaves(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);
