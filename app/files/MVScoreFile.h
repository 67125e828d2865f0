#pragma once

// The native score file (".mvd"): how a whole score maps onto the
// tagged-chunk container of file type 5, version 3: the top-level chunks
// in their order, the saving into a writer, the loading from a reader, and
// the file entry points around them.

#include "library/core/LSDF.h"

class MVScore;

// The top-level chunks of the score into a writer the caller opened (file
// type 5, version 3) and will close; failures stay in the writer's own
// state. Nothing for a null score.
void MVSaveScore(MVScore* score, LSDFWriter<LOutputStreamByteArray>& writer);

// The root's children of an opened reader into an empty score; chunks of
// unknown ids are passed over. The trailer is the caller's to read.
void MVLoadScore(MVScore* score, LSDFReader<LInputStreamFile>& reader);

// 1 when the file was opened and read whole: header, every chunk within
// the root, the trailer right after it. 0 otherwise, the damage included.
// Files of versions 1 and 2 are read in their older layout
// (MVScoreLegacy.h). The score's path becomes the path it was loaded from.
int MVLoadScore(MVScore* score, const char* path);

// The whole file in memory: header, chunks, trailer. False when the writer
// failed; the bytes are then not a file.
bool MVSaveScoreToBytes(MVScore* score, LSizedArray<unsigned char>& bytes);

// Made in memory, then put in place in one step: a temporary in the same
// folder, flushed and renamed over the path. False, with whatever was at
// the path left as it was and no temporary behind, when any step fails.
bool MVSaveScoreFile(MVScore* score, const char* path);
