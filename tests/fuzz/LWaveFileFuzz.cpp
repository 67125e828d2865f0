// Opens arbitrary bytes as a WAV file and reads it through. Nothing may
// crash, overrun or hang; an opened file delivers samples within full
// scale, also after seeks before, inside and past its data. (GSM decodes
// without saturation: its bound is what its de-emphasis can reach.)

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundGSM.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("input.wav");
    FuzzFilesWrite(path, data, size);
    LSoundSource source = LWaveFile::OpenSource(path.c_str());
    if (source->GetError() != 0)
        return 0;
    const unsigned channels = source->GetChannels();
    if (channels == 0 || source->GetSampleRate() < 1)
        __builtin_trap();
    const float bound = dynamic_cast<LGSMWaveSource*>(source.Get()) ? 14.3f : 1.01f;
    static float buffer[255 * 4096];
    const long long end = source->GetEndSample();
    const long long starts[3] = {-7, end / 2, end + 3};
    for (long long start : starts) {
        source->Seek(start);
        source->Read(buffer, 4096);
        if (source->GetPositionSample() != start + 4096)
            __builtin_trap();
        for (unsigned long i = 0; i < 4096ul * channels; ++i)
            if (!(std::fabs(buffer[i]) <= bound))
                __builtin_trap();
    }
    return 0;
}
