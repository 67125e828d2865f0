#pragma once

// One sound reader over arbitrary bytes written to a file of its
// extension: the source opens or fails with an error code, and an opened
// one is read from a few starts (FuzzSound.h). The end may not lie beyond
// what the bytes can hold at most, samples times bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "library/sound/LSoundSource.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzSound.h"

namespace {

// samplesPerByte: the most frames one byte of the file can give (0: no
// check, for a reader whose frames come from other files).
inline void FuzzSoundReaderCheck(LSoundSource& source, size_t size, long long samplesPerByte)
{
    if (source->GetError() != 0)
        return;
    const long long end = source->GetEndSample();
    if (end < 0 || (samplesPerByte > 0 && end > static_cast<long long>(size) * samplesPerByte))
        __builtin_trap();
    const long long starts[4] = {0, end / 2, end > 0 ? end - 1 : 0, end + 5};
    FuzzSoundReadThrough(source, starts, 4, false, 0);
}

} // namespace
