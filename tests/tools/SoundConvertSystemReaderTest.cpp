// sound-convert on files that only the system's media libraries read: an
// Ogg Vorbis file comes out as ffmpeg decodes it, and a WAV file that the
// own reader refuses still opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/library/sound/SoxScratchTest.h"
#include "tests/support/ToolPath.h"

namespace {

class SoundConvertSystemReader : public soundtest::SoxScratchTest {
protected:
    SoundConvertSystemReader() : SoxScratchTest("soundconvertsys") {}
    void SetUp() override
    {
        SoxScratchTest::SetUp();
        if (IsSkipped())
            return;
        if (Run("command -v ffmpeg >/dev/null") != 0)
            GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh test)";
        m_tool = testsupport::BuiltToolPath("DUVEZIZ_SOUND_CONVERT", "sound-convert");
        ASSERT_FALSE(m_tool.empty());
    }

    // The largest difference between the 16-bit samples of two WAV files
    // (ours with its 46-byte header); -1 when their lengths differ.
    int WorstStep(const std::string& ours, const std::string& theirs)
    {
        const std::string a = ReadBytes(ours), b = ReadBytes(theirs);
        const size_t data = b.find("data") + 8;
        if (a.size() < 46 || a.size() - 46 != b.size() - data)
            return -1;
        int worst = 0;
        for (size_t i = 0; i + 1 < a.size() - 46; i += 2) {
            const int x = int16_t(uint8_t(a[46 + i]) | uint8_t(a[46 + i + 1]) << 8);
            const int y = int16_t(uint8_t(b[data + i]) | uint8_t(b[data + i + 1]) << 8);
            worst = std::max(worst, std::abs(x - y));
        }
        return worst;
    }

    std::string m_tool;
};

TEST_F(SoundConvertSystemReader, OggAndAFloatWaveComeOutAsFfmpegDecodesThem)
{
    const std::string signal = Path("signal.wav");
    ASSERT_EQ(Run("sox -D -n -r 44100 -c 2 -b 16 " + signal + " synth 0.9 sine 330 sine 990 gain -3"), 0);
    // Vorbis is read by no own reader; a 64-bit float WAV the own WAV reader
    // refuses goes to the system reader too.
    for (const char* name : {"in.ogg", "in-f64.wav"}) {
        SCOPED_TRACE(name);
        const std::string in = Path(name), out = Path("out.wav"), reference = Path("reference.wav");
        const std::string codec = std::string(name) == "in.ogg" ? "-c:a libvorbis" : "-c:a pcm_f64le";
        ASSERT_EQ(Run("ffmpeg -nostdin -loglevel error -y -i " + signal + " " + codec + " " + in), 0);
        ASSERT_EQ(Run("ffmpeg -nostdin -loglevel error -y -i " + in + " -c:a pcm_s16le " + reference), 0);
        const testsupport::ProgramRun run =
            testsupport::RunProgram({m_tool, in, out, "--rate", "44100", "--channels", "2"});
        ASSERT_EQ(run.status, 0) << run.output;
        // ffmpeg rounds to 16 bits by 32,768, the sink by 32,767.
        EXPECT_LE(WorstStep(out, reference), 1);
    }
}

TEST_F(SoundConvertSystemReader, AFileNoReaderKnowsFailsWithTheSystemReadersCode)
{
    const std::string in = Path("noise.ogg");
    std::ofstream(in) << "nothing a decoder could read";
    const testsupport::ProgramRun run = testsupport::RunProgram({m_tool, in, Path("out.wav"), "--rate", "8000",
                                                                 "--channels", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot read"), std::string::npos) << run.output;
}

} // namespace
