// sound-convert reads AIFF, AIFF-C, AU and VOC input by its extension: the
// 16-bit WAV it writes holds sox's own decode of the sox-made input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/support/ToolPath.h"

namespace {

class SoundConvertAiffVoc : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v sox >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sox is not installed (tools/install-deps.sh test)";
        m_tool = testsupport::BuiltToolPath("DUVEZIZ_SOUND_CONVERT", "sound-convert");
        ASSERT_FALSE(m_tool.empty());
        char pattern[] = "/tmp/soundconvertavXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            std::system(("rm -rf " + m_dir).c_str());
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string m_tool;
    std::string m_dir;
};

} // namespace

TEST_F(SoundConvertAiffVoc, InputsGiveSoxsDecode)
{
    struct Case {
        const char* name;
        const char* options;
    } cases[] = {
        {"in.aiff", "-e signed -b 16"},
        {"in.AIF", "-t aiff -e signed -b 16"},
        {"in.aifc", "-t aifc -e floating-point -b 32"},
        {"in.au", "-e signed -b 16"},
        {"in.voc", "-e signed -b 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = Path(c.name), out = Path("out.wav"), reference = Path("reference.wav");
        ASSERT_EQ(std::system(("sox -D -n -r 16000 -c 2 " + std::string(c.options) + " " + in +
                               " synth 0.7 sine 440 sine 3000 gain -2 2>/dev/null")
                                  .c_str()),
                  0);
        ASSERT_EQ(std::system(("sox -D " + in + " -e signed-integer -b 16 " + reference).c_str()), 0);
        const testsupport::ProgramRun run =
            testsupport::RunProgram({m_tool, in, out, "--rate", "16000", "--channels", "2"});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string ours = Bytes(out), theirs = Bytes(reference);
        const size_t data = theirs.find("data") + 8;
        ASSERT_EQ(ours.size() - 46, theirs.size() - data);
        ASSERT_GT(ours.size(), 46u + 40000);
        // sox scales floats by 32,768, the sink by 32,767: one step at most.
        int worst = 0;
        for (size_t i = 0; i + 1 < ours.size() - 46; i += 2) {
            const int a = int16_t(uint8_t(ours[46 + i]) | uint8_t(ours[46 + i + 1]) << 8);
            const int b = int16_t(uint8_t(theirs[data + i]) | uint8_t(theirs[data + i + 1]) << 8);
            worst = std::max(worst, std::abs(a - b));
        }
        EXPECT_LE(worst, 1);
    }
    // A broken header is reported, not converted.
    std::ofstream(Path("bad.voc"), std::ios::binary) << "Creative Voice File";
    const testsupport::ProgramRun run =
        testsupport::RunProgram({m_tool, Path("bad.voc"), Path("out.wav"), "--rate", "8000", "--channels", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("error 3"), std::string::npos) << run.output;
}
