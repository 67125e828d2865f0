// Opens arbitrary bytes as a DCT dictation. Nothing may crash, overrun or
// hang.

#include <cstddef>
#include <cstdint>

#include "library/core/LProcess.h"
#include "library/sound/LSoundDCT.h"
#include "tests/fuzz/LSoundReadersFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("input.dct");
    FuzzFilesWrite(path, data, size);
    LProcessInterfaceVoid process;
    LSoundSource source = LDCTSoundSource::Open(process, path.c_str());
    FuzzSoundReaderCheck(source, size, 0);
    return 0;
}
