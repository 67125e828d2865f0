// Opens arbitrary bytes as a WAV file and reads it through. Nothing may
// crash, overrun or hang; an opened file delivers samples within full
// scale, also after seeks before, inside and past its data. (GSM decodes
// without saturation: its bound is what its de-emphasis can reach. An MP3
// stream in the data chunk is read as the MP3 target reads its files.)

#include <cstddef>
#include <cstdint>

#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundGSM.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzSound.h"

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
    if (LMP3Source* mp3 = dynamic_cast<LMP3Source*>(source.Get())) {
        FuzzMP3ReadThrough(*mp3);
        return 0;
    }
    const float bound = dynamic_cast<LGSMWaveSource*>(source.Get()) ? 14.3f : 1.01f;
    const long long end = source->GetEndSample();
    const long long starts[3] = {-7, end / 2, end + 3};
    FuzzSoundReadThrough(source, starts, 3, true, bound);
    return 0;
}
