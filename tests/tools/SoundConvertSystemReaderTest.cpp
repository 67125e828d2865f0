// sound-convert on files that only the system's media libraries read: an
// Ogg Vorbis file comes out as ffmpeg decodes it, and a WAV file that the
// own reader refuses still opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tools/SoundConvertFixture.h"

namespace {

class SoundConvertSystemReader : public soundconverttest::SoundConvertFixture {
protected:
    SoundConvertSystemReader() : SoundConvertFixture("soundconvertsys") {}
    void SetUp() override
    {
        SoundConvertFixture::SetUp();
        if (!IsSkipped() && Run("command -v ffmpeg >/dev/null") != 0)
            GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh test)";
    }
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
        // The signal's length, as the container gives it: ffmpeg's own
        // decode of Vorbis keeps the last packet's padding past it.
        const std::vector<int> ours = soundconverttest::WavSamples(Bytes(out));
        const std::vector<int> theirs = soundconverttest::WavSamples(Bytes(reference));
        ASSERT_EQ(ours.size(), size_t(39690) * 2);
        ASSERT_GE(theirs.size(), ours.size());
        // ffmpeg rounds to 16 bits by 32,768, the sink by 32,767.
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(ours[i] - theirs[i]));
        EXPECT_LE(worst, 1);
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
