// sound-convert --effect URI --set SYM=VAL: an LV2 effect on the way,
// beside lv2apply on the same 16-bit file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/support/ToolPath.h"

namespace {

// Runs the converter with an LV2 effect on short sox-made tones, each test in a temporary folder
// of its own that is removed afterwards. One test puts the same file through the tool and through
// lv2apply and compares the two results sample by sample; the other checks exit status and message
// when the effect or its settings are wrong.
class SoundConvertEffect : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tool = testsupport::BuiltToolPath("DUVEZIZ_SOUND_CONVERT", "sound-convert");
        ASSERT_FALSE(m_tool.empty());
        char pattern[] = "/tmp/soundeffectXXXXXX";
        // mkdtemp fills in the X's in place, so the pattern has to be a writable array and is
        // copied to m_dir only once the folder exists.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // googletest calls this even when SetUp stopped at a failed assertion; m_dir is then still
        // empty.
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

TEST_F(SoundConvertEffect, MatchesLv2apply)
{
    const std::string in = Path("in.wav"), ours = Path("ours.wav"), theirs = Path("theirs.wav");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 1 -b 16 " + in + " synth 0.5 sine 440 gain -3").c_str()), 0);
    testsupport::ProgramRun run =
        testsupport::RunProgram({m_tool, in, ours, "--rate", "44100", "--channels", "1", "--effect",
                                 "http://lv2plug.in/plugins/eg-amp", "--set", "gain=-6"});
    ASSERT_EQ(run.status, 0) << run.output;
    run = testsupport::RunProgram({"lv2apply", "-i", in, "-o", theirs, "-c", "gain", "-6",
                                   "http://lv2plug.in/plugins/eg-amp"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string a = Bytes(ours), b = Bytes(theirs);
    // Half a second at 44,100 Hz mono is 22,050 samples, or 44,100 bytes. The samples are counted
    // back from each file's end, so headers of different lengths still line up, and these checks
    // keep the subtraction from wrapping below zero.
    ASSERT_GE(a.size(), 44u + 2 * 22050);
    ASSERT_GE(b.size(), 44u + 2 * 22050);
    // Both 16-bit: the conversions from float may round a step apart.
    const size_t dataA = a.size() - 2 * 22050, dataB = b.size() - 2 * 22050;
    int worst = 0, peak = 0;
    for (size_t i = 0; i < 2 * 22050; i += 2) {
        // Low byte first; without the uint8_t casts a negative low byte would set all the high
        // bits.
        const int x = int16_t(uint8_t(a[dataA + i]) | uint8_t(a[dataA + i + 1]) << 8);
        const int y = int16_t(uint8_t(b[dataB + i]) | uint8_t(b[dataB + i + 1]) << 8);
        worst = std::max(worst, std::abs(x - y));
        peak = std::max(peak, std::abs(x));
    }
    EXPECT_LE(worst, 1);
    // About 11,623. Two silent files would agree with each other, but not with this.
    EXPECT_NEAR(peak, 0.708 * 0.501 * 32768, 40); // -3 dB, then -6 dB
}

TEST_F(SoundConvertEffect, Errors)
{
    const std::string in = Path("in.wav"), out = Path("out.wav");
    ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -b 16 " + in + " synth 0.1 sine 440").c_str()), 0);
    // Status 1 is for an effect or control that is not found, 2 for arguments that are malformed
    // or incomplete.
    struct Case {
        std::vector<std::string> extra;
        int status;
        const char* message;
    } cases[] = {
        {{"--effect", "urn:not:installed"}, 1, "no LV2 effect"},
        {{"--effect", "http://lv2plug.in/plugins/eg-amp", "--set", "nothing=1"}, 1, "has no control input"},
        {{"--set", "gain=1"}, 2, "--set needs --effect"},
        {{"--effect", "http://lv2plug.in/plugins/eg-amp", "--set", "gain"}, 2, "usage"},
        {{"--effect", "http://lv2plug.in/plugins/eg-amp", "--set", "gain=loud"}, 2, "usage"},
        {{"--effect"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {m_tool, in, out, "--rate", "8000", "--channels", "1"};
        // The extras go last so that a lone --effect has no value after it.
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const testsupport::ProgramRun run = testsupport::RunProgram(args);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}
