// Opens arbitrary bytes as an AIFF, an AU and a VOC file and reads each
// that opens through. Nothing may crash, overrun or hang; a VOC source and
// any source of samples that cannot pass full scale deliver samples within
// it, also after seeks before, inside and past the data.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "library/sound/LSoundAIFF.h"
#include "library/sound/LSoundVOC.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

void ReadThrough(LSoundSource& source, bool bounded)
{
    if (source->GetError() != 0)
        return;
    const unsigned channels = source->GetChannels();
    if (channels == 0 || source->GetSampleRate() < 1)
        __builtin_trap();
    static float buffer[255 * 4096];
    const long long end = source->GetEndSample();
    const long long starts[4] = {-7, 0, end / 2, end + 3};
    for (long long start : starts) {
        source->Seek(start);
        const long long from = source->GetPositionSample();
        source->Read(buffer, 4096);
        if (source->GetPositionSample() != from + 4096)
            __builtin_trap();
        for (unsigned long i = 0; bounded && i < 4096ul * channels; ++i)
            if (!(std::fabs(buffer[i]) <= 1.01f))
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("input.snd");
    FuzzFilesWrite(path, data, size);
    LSoundSource aiff = LAifFile::OpenSource(path.c_str());
    ReadThrough(aiff, aiff->GetMaxMagnitude() <= 1.0f);
    LSoundSource au = LAuFile::OpenSource(path.c_str());
    ReadThrough(au, au->GetMaxMagnitude() <= 1.0f);
    LSoundSource voc = LVocFile::OpenSource(path.c_str());
    ReadThrough(voc, true);
    return 0;
}
