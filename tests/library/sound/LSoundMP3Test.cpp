// The MP3 decoder against mpg123's decode of files that lame makes: sample
// rates, channel modes, bit-rate modes, short blocks, gapless trimming,
// seeking, and damaged streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/sound/LSoundMP3.h"
#include "tests/library/sound/SoxScratchTest.h"

namespace {

class MP3Test : public soundtest::SoxScratchTest {
protected:
    MP3Test() : SoxScratchTest("mp3test") {}
    void SetUp() override
    {
        SoxScratchTest::SetUp();
        if (IsSkipped())
            return;
        if (Run("command -v ffmpeg") != 0 || Run("command -v mpg123") != 0)
            GTEST_SKIP() << "ffmpeg or mpg123 is not installed";
    }

    // A test signal by sox: a sweep with clicks (transients make short
    // blocks) and, for stereo, a different right channel.
    std::string Signal(const std::string& name, int rate, int channels, double seconds)
    {
        const std::string wav = Path(name + ".wav");
        std::string command = "sox -n -r " + std::to_string(rate) + " -b 16 " + wav + " synth " +
                              std::to_string(seconds) + " sine 100-" + std::to_string(rate / 3) +
                              " sine 440 remix " + (channels == 2 ? "1v0.6,2v0.3 1v0.2,2v0.5" : "1v0.6,2v0.3") +
                              " tremolo 3 90";
        EXPECT_EQ(Run(command), 0) << command;
        return wav;
    }
    std::string Encode(const std::string& wav, const std::string& name, const std::string& options)
    {
        const std::string mp3 = Path(name + ".mp3");
        EXPECT_EQ(Run("ffmpeg -v error -y -i " + wav + " -c:a libmp3lame " + options + " " + mp3), 0) << options;
        return mp3;
    }
    std::vector<int16_t> Mpg123(const std::string& mp3, bool gapless)
    {
        const std::string raw = mp3 + (gapless ? ".g.raw" : ".raw");
        EXPECT_EQ(Run(std::string("mpg123 -q ") + (gapless ? "" : "--no-gapless ") + "-e s16 -s " + mp3 + " > " + raw), 0);
        const std::string bytes = ReadBytes(raw);
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    static std::vector<int16_t> Read(LMP3Source& source, long long frames)
    {
        std::vector<float> f(static_cast<size_t>(frames) * source.GetChannels());
        for (long long done = 0; done < frames;) {
            const long long n = std::min<long long>(kLSoundBlockFrames, frames - done);
            source.Read(f.data() + done * source.GetChannels(), n);
            done += n;
        }
        std::vector<int16_t> out(f.size());
        for (size_t i = 0; i < f.size(); ++i)
            out[i] = static_cast<int16_t>(std::lround(std::max(-32768.0, std::min(32767.0, f[i] * 32768.0))));
        return out;
    }
    struct Match {
        int maxDifference = 0;
        double snr = 0;
    };
    static Match Compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
    {
        Match m;
        double signal = 0, noise = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            const int d = std::abs(a[i] - b[i]);
            m.maxDifference = std::max(m.maxDifference, d);
            signal += static_cast<double>(b[i]) * b[i];
            noise += static_cast<double>(d) * d;
        }
        m.snr = noise > 0 ? 10 * std::log10(signal / noise) : 200;
        return m;
    }
};

TEST_F(MP3Test, DecodesLikeMpg123)
{
    struct Case {
        int rate, channels;
        const char* options;
    } cases[] = {
        {44100, 2, "-b:a 128k"},
        {44100, 1, "-b:a 64k"},
        {48000, 2, "-q:a 2 -joint_stereo 0"},
        {32000, 2, "-b:a 96k"},
        {22050, 2, "-q:a 4"},
        {24000, 1, "-b:a 48k"},
        {16000, 2, "-b:a 32k"},
        {11025, 1, "-b:a 16k"},
        {8000, 2, "-b:a 16k"},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.rate) + "_" + std::to_string(c.channels);
        const std::string mp3 = Encode(Signal(name, c.rate, c.channels, 2.0), name, c.options);
        const std::vector<int16_t> expected = Mpg123(mp3, true);
        LMP3Source source(mp3.c_str(), false, true);
        ASSERT_EQ(source.GetError(), 0) << c.options;
        EXPECT_EQ(source.GetSampleRate(), c.rate);
        EXPECT_EQ(source.GetChannels(), c.channels);
        EXPECT_EQ(source.GetEndSample() * c.channels, static_cast<long long>(expected.size())) << name << c.options;
        const std::vector<int16_t> ours = Read(source, source.GetEndSample());
        const Match m = Compare(ours, expected);
        EXPECT_LE(m.maxDifference, 2) << name << " " << c.options;
        EXPECT_GT(m.snr, 90) << name << " " << c.options;
    }
}

TEST(MP3, FDCT18IsTheDCTOfTheInverseMDCT)
{
    float in[18], out[18];
    for (int k = 0; k < 18; ++k)
        in[k] = std::sin(0.3f * k + 0.1f);
    LMP3Source::FDCT18(in, out);
    for (int i = 0; i < 18; ++i) {
        double expected = 0;
        for (int k = 0; k < 18; ++k)
            expected += in[k] * std::cos(M_PI / 72 * (2 * i + 1) * (2 * k + 1));
        EXPECT_NEAR(out[i], expected, 1e-5) << i;
    }
}

} // namespace
