#pragma once

// What the loaders of examples, samples, score images and auto-save files
// share with their tests.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LVector.h"

// The file names of the examples in the shared "examples" folder.
extern const char* const kMVExampleStandard;
extern const char* const kMVExampleTablature;
extern const char* const kMVExamplePercussion;
extern const char* const kMVExampleRailroad;

// A score image handed to the recognition service, and its MusicXML answer.
struct MVLoadImageFileData {
    const char* path = nullptr;
    LVector<uint8_t>* answer = nullptr; // not owned
};

// The job of the progress dialog "Converting image to score...".
LProcessResult Process(LProcessInterface& process, MVLoadImageFileData& job);

// The bytes in a new file only the user may read (0600) in the user's own
// temporary folder; its path in path (260 bytes). False, with path empty
// and nothing left behind, when it could not be written whole.
bool MVWritePrivateTempFile(const uint8_t* bytes, uint64_t size, char* path);
