// sound-convert opens its input through the general opener: a format that
// only a decoder component reads converts through a stand-in component, and
// a failed open prints the opener's texts.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/library/sound/DecoderStandIns.h"
#include "tests/tools/SoundConvertFixture.h"

namespace {

class SoundConvertOpener : public soundconverttest::SoundConvertFixture {
protected:
    SoundConvertOpener() : SoundConvertFixture("soundconvertopener") {}
};

TEST_F(SoundConvertOpener, AComponentDecodesWhatNoReaderKnows)
{
    const std::string tone = Path("tone.wav"), in = Path("in.mpc"), out = Path("out.wav");
    ASSERT_EQ(Run("sox -n -r 16000 -c 1 -b 16 " + tone + " synth 0.3 sine 440 gain -3"), 0);
    std::ofstream(in) << "not audio the media libraries know";
    soundtest::StandInPath bin(Path("bin"));

    const testsupport::ProgramRun missing =
        testsupport::RunProgram({m_tool, in, out, "--rate", "16000", "--channels", "1"});
    EXPECT_EQ(missing.status, 1);
    for (const char* text : {"sound-convert: Duveziz could not locate a plug-in for files with the extension \".mpc\".",
                             "sound-convert: The decoder process failed when decompressing the file",
                             "sound-convert: Unable to open file of type '.mpc'.", "cannot read"})
        EXPECT_NE(missing.output.find(text), std::string::npos) << text << "\n" << missing.output;

    bin.Add("mpcdec", "/bin/cp " + soundtest::Quoted(tone) + " \"$2\"");
    const testsupport::ProgramRun run = testsupport::RunProgram({m_tool, in, out, "--rate", "16000", "--channels", "1"});
    ASSERT_EQ(run.status, 0) << run.output;
    // Zero also proves equal, non-zero sample counts, since WorstStep gives INT_MAX otherwise.
    EXPECT_EQ(WorstStep(out, tone), 0);
}

} // namespace
