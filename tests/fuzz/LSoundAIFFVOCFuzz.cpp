// Opens arbitrary bytes as an AIFF, an AU and a VOC file and reads each
// that opens through. Nothing may crash, overrun or hang; a VOC source and
// any source of samples that cannot pass full scale deliver samples within
// it, also after seeks before, inside and past the data.

#include <cstddef>
#include <cstdint>

#include "library/sound/LSoundAIFF.h"
#include "library/sound/LSoundVOC.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzSound.h"

namespace {

void ReadThrough(LSoundSource& source, bool bounded)
{
    if (source->GetError() != 0)
        return;
    const long long end = source->GetEndSample();
    const long long starts[4] = {-7, 0, end / 2, end + 3};
    FuzzSoundReadThrough(source, starts, 4, false, bounded ? 1.01f : 0.0f);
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
