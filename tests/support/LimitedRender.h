#pragma once

// A 16-bit stereo render of the synthesizer held against the synthesizer's
// own unclipped floats at the same gain: the same samples until the first
// frame with a peak past the render's ceiling, after it never louder.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound/PSynthRender.h"

namespace testsupport {

inline std::vector<float> ReadFloatFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

struct LimitedRender {
    size_t firstOver = 0;  // the first sample of the first frame past the ceiling in the reference (n when none)
    int worstBefore = 0;   // the largest difference before it, in 16-bit steps
    size_t louder = 0;     // samples after it louder than the reference by more than 2 steps
    int peak = 0;          // ours
    int ceiling = 0;       // the ceiling in 16-bit steps
    float referencePeak = 0;
};

inline LimitedRender CompareLimitedRender(const std::vector<int16_t>& ours, const std::vector<float>& reference)
{
    LimitedRender r;
    const size_t n = std::min(ours.size(), reference.size());
    r.firstOver = n;
    r.ceiling = static_cast<int>(std::lround(PSynthRender::kCeiling * 32768.0));
    for (size_t i = 0; i < n; ++i)
        if (std::fabs(reference[i]) > PSynthRender::kCeiling) {
            // The limiter turns both channels of a frame down.
            r.firstOver = i & ~size_t(1);
            break;
        }
    for (size_t i = 0; i < n; ++i) {
        const double ref = reference[i] * 32768.0;
        if (i < r.firstOver)
            r.worstBefore = std::max(r.worstBefore, static_cast<int>(std::fabs(ours[i] - ref) + 0.5));
        else if (std::abs(ours[i]) > std::fabs(ref) + 2)
            ++r.louder;
        r.peak = std::max(r.peak, std::abs(static_cast<int>(ours[i])));
        r.referencePeak = std::max(r.referencePeak, std::fabs(reference[i]));
    }
    return r;
}

} // namespace testsupport
