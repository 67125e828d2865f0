#pragma once

// The score's user drum-kit maps in the score file (0x3000).

#include "library/core/LSDF.h"
#include "library/core/LVector.h"

class MVScore;
class MVDrumKitMap;
class MVUnpitchedInstrument;

void MVWriteDrumKitMaps(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteDrumKitMap(const MVDrumKitMap* map, LSDFWriter<LOutputStreamByteArray>& writer);
void MVWriteDrumInstrumentProps(LSDFWriter<LOutputStreamByteArray>& writer, unsigned key,
                                const MVUnpitchedInstrument& instrument);

// Every map of the chunk offered to the score; a map it refuses is freed.
template <class S>
void MVLoadDrumKitMaps(MVScore* score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);
// The maps of the chunk, new, appended to maps (the caller owns them).
template <class S>
void MVReadDrumKitMaps(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVDrumKitMap*>& maps);
// A new map, never null unless memory ran out.
template <class S>
MVDrumKitMap* MVReadDrumKitMap(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);
template <class S>
void MVReadDrumInstrumentProps(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVDrumKitMap& map);
