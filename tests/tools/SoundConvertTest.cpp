// sound-convert: a WAV or raw file through the copy job into a 16-bit WAV
// file, and with --play into ALSA's file PCM (no sound card needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/support/ToolPath.h"

namespace {

class SoundConvert : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v sox >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sox is not installed (tools/install-deps.sh test)";
        m_tool = testsupport::BuiltToolPath("DUVEZIZ_SOUND_CONVERT", "sound-convert");
        ASSERT_FALSE(m_tool.empty());
        char pattern[] = "/tmp/soundconvertXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            std::system(("rm -rf " + m_dir).c_str());
    }
    std::string Path(const char* name) const { return m_dir + "/" + name; }
    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string m_tool;
    std::string m_dir;
};

} // namespace

TEST_F(SoundConvert, PlaysTheSinksFramesIntoTheFilePCM)
{
    const std::string in = Path("in.wav"), out = Path("out.wav"), played = Path("played.raw");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 " + in + " synth 1 sine 440 sine 660 gain -12").c_str()), 0);
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {m_tool, in, out, "--rate", "48000", "--channels", "1", "--play", "file:FILE=" + played + ",FORMAT=raw"});
    ASSERT_EQ(run.status, 0) << run.output;
    const testsupport::ProgramRun frames = testsupport::RunProgram({"soxi", "-s", out});
    EXPECT_EQ(frames.output, "48000\n");
    const std::string wav = Bytes(out);
    ASSERT_EQ(wav.size(), 46u + 2 * 48000);
    EXPECT_EQ(Bytes(played), wav.substr(46));
}

TEST_F(SoundConvert, RawInputGainAndErrors)
{
    const std::string raw = Path("in.raw"), out = Path("out.wav"), loud = Path("loud.wav");
    ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -t raw -e signed-integer -b 16 -B " + raw +
                           " synth 0.5 sine 300 gain -6").c_str()),
              0);
    testsupport::ProgramRun run = testsupport::RunProgram(
        {m_tool, raw, out, "--rate", "8000", "--channels", "2", "--raw", "s16be", "--in-rate", "8000",
         "--in-channels", "1", "--gain", "50"});
    ASSERT_EQ(run.status, 0) << run.output;
    run = testsupport::RunProgram({m_tool, raw, loud, "--rate", "8000", "--channels", "2", "--raw", "s16be",
                                   "--in-rate", "8000", "--in-channels", "1"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string half = Bytes(out), full = Bytes(loud);
    ASSERT_EQ(half.size(), 46u + 4 * 4000);
    ASSERT_EQ(full.size(), half.size());
    for (size_t i = 46 + 400; i < 46 + 440; i += 2) {
        const int a = int16_t(uint8_t(half[i]) | uint8_t(half[i + 1]) << 8);
        const int b = int16_t(uint8_t(full[i]) | uint8_t(full[i + 1]) << 8);
        EXPECT_NEAR(a * 2, b, 2) << i;
    }

    run = testsupport::RunProgram({m_tool, Path("missing.wav"), out, "--rate", "8000", "--channels", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot read"), std::string::npos) << run.output;
    run = testsupport::RunProgram({m_tool, raw, out, "--rate", "0", "--channels", "1"});
    EXPECT_EQ(run.status, 2);
    run = testsupport::RunProgram({m_tool, raw, out, "--rate", "8000", "--channels", "1", "--raw", "s12"});
    EXPECT_EQ(run.status, 2);
    run = testsupport::RunProgram(
        {m_tool, loud, out, "--rate", "8000", "--channels", "1", "--play", "no-such-device-here"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot play"), std::string::npos) << run.output;
}

TEST_F(SoundConvert, IMAADPCMInputGivesSoxsDecode)
{
    const std::string in = Path("ima.wav"), out = Path("out.wav"), reference = Path("reference.wav");
    ASSERT_EQ(std::system(("sox -D -n -r 22050 -c 1 -e ima-adpcm " + in + " synth 0.8 sine 440 sine 2000 gain -2")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("sox -D " + in + " -e signed-integer -b 16 " + reference).c_str()), 0);
    const testsupport::ProgramRun run = testsupport::RunProgram({m_tool, in, out, "--rate", "22050", "--channels", "1"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string ours = Bytes(out), theirs = Bytes(reference);
    const size_t data = theirs.find("data") + 8;
    ASSERT_EQ(ours.size() - 46, theirs.size() - data);
    // The 16-bit sink scales by 32,767: full-scale samples may land one step lower.
    int worst = 0;
    for (size_t i = 0; i + 1 < ours.size() - 46; i += 2) {
        const int a = int16_t(uint8_t(ours[46 + i]) | uint8_t(ours[46 + i + 1]) << 8);
        const int b = int16_t(uint8_t(theirs[data + i]) | uint8_t(theirs[data + i + 1]) << 8);
        worst = std::max(worst, std::abs(a - b));
    }
    EXPECT_LE(worst, 1);
}

TEST_F(SoundConvert, MP3InputGivesMpg123sDecode)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v mpg123 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg or mpg123 is not installed";
    const std::string wav = Path("in.wav"), in = Path("in.MP3"), out = Path("out.wav"), reference = Path("reference.wav");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 1.5 sine 300 sine 1200 gain -3").c_str()), 0);
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i " + wav + " -c:a libmp3lame -b:a 160k " + in).c_str()), 0);
    ASSERT_EQ(std::system(("mpg123 -q -e s16 -w " + reference + " " + in).c_str()), 0);
    const testsupport::ProgramRun run = testsupport::RunProgram({m_tool, in, out, "--rate", "44100", "--channels", "2"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string ours = Bytes(out), theirs = Bytes(reference);
    const size_t data = theirs.find("data") + 8;
    // Gapless: exactly the encoded input's 1.5 s.
    ASSERT_EQ(ours.size() - 46, 4u * 66150);
    ASSERT_EQ(ours.size() - 46, theirs.size() - data);
    // Decoders round differently, and the 16-bit sink scales by 32,767.
    int worst = 0;
    for (size_t i = 0; i + 1 < ours.size() - 46; i += 2) {
        const int a = int16_t(uint8_t(ours[46 + i]) | uint8_t(ours[46 + i + 1]) << 8);
        const int b = int16_t(uint8_t(theirs[data + i]) | uint8_t(theirs[data + i + 1]) << 8);
        worst = std::max(worst, std::abs(a - b));
    }
    EXPECT_LE(worst, 2);
}
