// Opens arbitrary bytes as an MP3 file and reads it through, with or
// without the scan of variable-rate streams: the input's length chooses, so
// each input is decoded once and the fuzzer still reaches both. Nothing may
// crash, overrun or
// hang; seeks before, inside and past the stream land where they were asked
// and reads move on by what they deliver and the frames they drop.

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzSound.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("input.mp3");
    FuzzFilesWrite(path, data, size);
    const bool scan = (size & 1) != 0;
    LMP3Source source(path.c_str(), scan, true);
    if (source.GetError() != 0)
        return 0;
    FuzzMP3ReadThrough(source);
    return 0;
}
