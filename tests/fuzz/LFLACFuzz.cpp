// Opens arbitrary bytes as a FLAC file and reads it through. Nothing may
// crash, overrun or hang; an opened stream delivers samples within full
// scale, also after seeks before, inside and past its end.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "library/sound/LSoundFLAC.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("input.flac");
    FuzzFilesWrite(path, data, size);
    LSoundSource source = LFLACFile::OpenSource(path.c_str());
    if (source->GetError() != 0)
        return 0;
    const unsigned channels = source->GetChannels();
    if (channels == 0 || channels > 8 || source->GetSampleRate() < 1)
        __builtin_trap();
    static float buffer[8 * 4096];
    const long long end = source->GetEndSample();
    const long long starts[4] = {0, -7, end / 2, end + 3};
    for (long long start : starts) {
        source->Seek(start);
        source->Read(buffer, 4096);
        if (source->GetPositionSample() != start + 4096)
            __builtin_trap();
        for (unsigned long i = 0; i < 4096ul * channels; ++i)
            if (!(std::fabs(buffer[i]) <= 1.01f))
                __builtin_trap();
    }
    return 0;
}
