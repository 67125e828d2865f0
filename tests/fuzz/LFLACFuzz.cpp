// Opens arbitrary bytes as a FLAC file and reads it through. Nothing may
// crash, overrun or hang; an opened stream delivers samples within full
// scale, also after seeks before, inside and past its end.

#include <cstddef>
#include <cstdint>

#include "library/sound/LSoundFLAC.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzSound.h"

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
    if (source->GetChannels() > 8)
        __builtin_trap();
    const long long end = source->GetEndSample();
    const long long starts[4] = {0, -7, end / 2, end + 3};
    FuzzSoundReadThrough(source, starts, 4, true, 1.01f);
    return 0;
}
