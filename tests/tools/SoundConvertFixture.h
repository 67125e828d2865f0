#pragma once

// sound-convert's tests: the built tool, a scratch folder of the test's own
// (sox needed, as the fixtures are made with it), and the samples of the
// 16-bit WAV files the tool and the outside programs write.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/library/sound/SoxScratchTest.h"
#include "tests/support/ToolPath.h"

namespace soundconverttest {

// The 16-bit samples of a WAV file's data chunk.
inline std::vector<int> WavSamples(const std::string& bytes)
{
    std::vector<int> samples;
    const size_t found = bytes.find("data");
    if (found == std::string::npos || found + 8 > bytes.size())
        return samples;
    for (size_t i = found + 8; i + 1 < bytes.size(); i += 2)
        samples.push_back(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return samples;
}

class SoundConvertFixture : public soundtest::SoxScratchTest {
protected:
    explicit SoundConvertFixture(const char* prefix) : SoxScratchTest(prefix) {}
    void SetUp() override
    {
        SoxScratchTest::SetUp();
        if (IsSkipped())
            return;
        m_tool = testsupport::BuiltToolPath("DUVEZIZ_SOUND_CONVERT", "sound-convert");
        ASSERT_FALSE(m_tool.empty());
    }
    static std::string Bytes(const std::string& path) { return ReadBytes(path); }
    // The largest difference between the samples of two WAV files; INT_MAX
    // when they hold different counts.
    static int WorstStep(const std::string& ours, const std::string& theirs)
    {
        const std::vector<int> a = WavSamples(ReadBytes(ours)), b = WavSamples(ReadBytes(theirs));
        if (a.size() != b.size() || a.empty())
            return INT_MAX;
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(a[i] - b[i]));
        return worst;
    }

    std::string m_tool;
};

} // namespace soundconverttest
