// Opens arbitrary bytes as an MOH file. Nothing may crash, overrun or hang.

#include <cstddef>
#include <cstdint>

#include "library/sound/LSoundMOH.h"
#include "tests/fuzz/LSoundReadersFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("input.moh");
    FuzzFilesWrite(path, data, size);
    LSoundSource source = LMOHSource::OpenSource(path.c_str());
    FuzzSoundReaderCheck(source, size, 0);
    return 0;
}
