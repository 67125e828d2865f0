// Opens arbitrary bytes as a ".gsm" file and reads it through: the frames
// up to the first one without the 0xD signature decode, and a file that
// starts with none is refused with its reason. Nothing may crash, overrun
// or hang, and the samples stay within what the unsaturated de-emphasis
// can reach (about 14.3), also after seeks before, inside and past the end.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "library/sound/LSoundGSM.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilesPath("input.gsm");
    FuzzFilesWrite(path, data, size);
    LSoundSource source = LGSMFile::OpenSource(path.c_str());
    if (source->GetError() != 0) {
        if (!source->GetErrorReason() || (size >= 33 && (data[0] >> 4) == 0xD))
            __builtin_trap();
        return 0;
    }
    if (source->GetEndSample() > static_cast<long long>(size / 33 * 160) || source->GetEndSample() < 160)
        __builtin_trap();
    static float buffer[2000];
    const long long end = source->GetEndSample();
    const long long starts[4] = {-7, end / 2 + 1, end - 1, end + 3};
    for (long long start : starts) {
        source->Seek(start);
        source->Read(buffer, 777);
        source->Read(buffer + 777, 2000 - 777);
        if (source->GetPositionSample() != start + 2000)
            __builtin_trap();
        for (float sample : buffer)
            if (!(std::fabs(sample) <= 14.3f))
                __builtin_trap();
    }
    return 0;
}
