#pragma once

#include "library/core/LProcess.h"
#include "library/sound/LSoundSource.h"

// Audio-editor projects: an XML list of tracks, clips and block files;
// every track's blocks are loaded into a cut list at their positions and
// the tracks are mixed into one mono source.
class LAudacityProjectFile {
public:
    static constexpr int kDefaultRate = 44100;

    static LSoundSource OpenSource(LProcessInterface& process, const char* path);

    // data folder/"e%02x/d%02x"/file name, the numbers from the name's
    // characters 2-3 and 4-5 (0 when they are not hexadecimal); false when
    // the path does not fit.
    static bool BlockFilePath(char* out, const char* dataFolder, const char* fileName);
};
