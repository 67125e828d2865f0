// sound-convert reads AIFF, AIFF-C, AU and VOC input by its extension: the
// 16-bit WAV it writes holds sox's own decode of the sox-made input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "tests/tools/SoundConvertFixture.h"

namespace {

class SoundConvertAiffVoc : public soundconverttest::SoundConvertFixture {
protected:
    SoundConvertAiffVoc() : SoundConvertFixture("soundconvertav") {}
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
        ASSERT_GT(Bytes(out).size(), 46u + 40000);
        // sox scales floats by 32,768, the sink by 32,767: one step at most.
        EXPECT_LE(WorstStep(out, reference), 1);
    }
    // A broken header is reported, not converted.
    std::ofstream(Path("bad.voc"), std::ios::binary) << "Creative Voice File";
    const testsupport::ProgramRun run =
        testsupport::RunProgram({m_tool, Path("bad.voc"), Path("out.wav"), "--rate", "8000", "--channels", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("error 3"), std::string::npos) << run.output;
}
