// Opens arbitrary bytes as an MP3 file and reads it through, with or
// without the scan of variable-rate streams: the input's length chooses, so
// each input is decoded once and the fuzzer still reaches both. Nothing may
// crash, overrun or
// hang; seeks before, inside and past the stream land where they were asked
// and reads move on by what they deliver and the frames they drop.

#include <cstddef>
#include <cstdint>

#include "library/sound/LSoundMP3.h"
#include "tests/fuzz/FuzzFiles.h"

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
    const unsigned channels = source.GetChannels();
    if (channels < 1 || channels > 2 || source.GetSampleRate() < 8000)
        __builtin_trap();
    // A frame's worth of samples a seek.
    constexpr long long kRead = 1152;
    static float buffer[2 * kRead];
    const long long end = source.GetEndSample();
    const long long starts[3] = {-7, end / 2, end + 3};
    for (long long start : starts) {
        // A stream without frames ignores seeks.
        const bool seekable = source.GetTotalFrames() > 0;
        const long long before = source.GetPositionSample();
        source.Seek(start);
        source.Read(buffer, kRead);
        // Frames dropped on the way move the position on by whole frames.
        const long long moved = source.GetPositionSample() - (seekable ? start : before) - kRead;
        if (moved < 0 || moved % (source.GetSampleRate() >= 32000 ? 1152 : 576) != 0)
            __builtin_trap();
    }
    return 0;
}
