#pragma once

// An opened sound source read from a few starts, a block each: the
// position moves on by the frames asked for and the samples stay within a
// bound.

#include <cmath>

#include "library/sound/LSoundMP3.h"
#include "library/sound/LSoundSource.h"

namespace {

// exactSeek: the position after a seek is the frame asked for; bound 0
// checks no level.
inline void FuzzSoundReadThrough(LSoundSource& source, const long long* starts, int count, bool exactSeek,
                                 float bound)
{
    const unsigned channels = source->GetChannels();
    if (channels == 0 || source->GetSampleRate() < 1)
        __builtin_trap();
    static float buffer[255 * 4096];
    for (int k = 0; k < count; ++k) {
        source->Seek(starts[k]);
        const long long from = source->GetPositionSample();
        if (exactSeek && from != starts[k])
            __builtin_trap();
        source->Read(buffer, 4096);
        if (source->GetPositionSample() != from + 4096)
            __builtin_trap();
        for (unsigned long i = 0; bound > 0 && i < 4096ul * channels; ++i)
            if (!(std::fabs(buffer[i]) <= bound))
                __builtin_trap();
    }
}

// An MP3 stream read from before, inside and past its frames, a frame's
// worth each: seeks land where they were asked (a stream without frames
// ignores them) and reads move on by what they deliver and the frames they
// drop. Damaged frames may ask for any gain: no level is checked.
inline void FuzzMP3ReadThrough(LMP3Source& source)
{
    const unsigned channels = source.GetChannels();
    if (channels < 1 || channels > 2 || source.GetSampleRate() < 8000)
        __builtin_trap();
    constexpr long long kRead = 1152;
    static float buffer[2 * kRead];
    const long long end = source.GetEndSample();
    const long long starts[3] = {-7, end / 2, end + 3};
    for (long long start : starts) {
        const bool seekable = source.GetTotalFrames() > 0;
        const long long before = source.GetPositionSample();
        source.Seek(start);
        source.Read(buffer, kRead);
        const long long moved = source.GetPositionSample() - (seekable ? start : before) - kRead;
        if (moved < 0 || moved % (source.GetSampleRate() >= 32000 ? 1152 : 576) != 0)
            __builtin_trap();
    }
}

} // namespace
