#pragma once

// An opened sound source read from a few starts, a block each: the
// position moves on by the frames asked for and the samples stay within a
// bound.

#include <cmath>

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

} // namespace
