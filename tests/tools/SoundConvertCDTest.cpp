// sound-convert cd: the drives of this machine (none here), and a disc read
// from a folder standing for its volume: the tracks of its ".TOC.plist" and
// one track's file copied into a WAV that holds sox's own decode of it.
#include <gtest/gtest.h>

#include <string>

#include "tests/library/sound/CDTestSupport.h"
#include "tests/tools/SoundConvertFixture.h"

namespace {

class SoundConvertCD : public soundconverttest::SoundConvertFixture {
protected:
    SoundConvertCD() : SoundConvertFixture("soundconvertcd") {}
};

} // namespace

TEST_F(SoundConvertCD, ListsTheDrivesAndLoadsATrackFromAVolume)
{
    // Whatever drives there are, the list is answered.
    const testsupport::ProgramRun list = testsupport::RunProgram({m_tool, "cd", "list"});
    EXPECT_EQ(list.status, 0) << list.output;

    cdtest::WriteText(Path(".TOC.plist"), cdtest::TOCPlist({150, 150 + 13875, 150 + 18375}, {false, false, true},
                                                           150 + 30000));
    ASSERT_EQ(Run("sox -D -n -r 44100 -c 2 -e signed -b 16 '" + Path("2 Audio Track.wav") +
                  "' synth 0.5 sine 440 sine 660 gain -3"),
              0);
    const testsupport::ProgramRun tracks = testsupport::RunProgram({m_tool, "cd", "tracks", "--volume", m_dir});
    ASSERT_EQ(tracks.status, 0) << tracks.output;
    EXPECT_NE(tracks.output.find(" 1  3:05  audio  Track 01"), std::string::npos) << tracks.output;
    EXPECT_NE(tracks.output.find(" 3  2:35  data   Track 03"), std::string::npos) << tracks.output;

    const std::string out = Path("out.wav");
    const testsupport::ProgramRun load = testsupport::RunProgram({m_tool, "cd", "load", "2", out, "--volume", m_dir});
    ASSERT_EQ(load.status, 0) << load.output;
    // The reader scales by 32,768, the sink by 32,767: one step at most.
    EXPECT_LE(WorstStep(out, Path("2 Audio Track.wav")), 1);

    // A track without a file, and a bad track number.
    const testsupport::ProgramRun missing =
        testsupport::RunProgram({m_tool, "cd", "load", "1", out, "--volume", m_dir});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("track 1 cannot be loaded"), std::string::npos) << missing.output;
    EXPECT_EQ(testsupport::RunProgram({m_tool, "cd", "load", "0", out}).status, 2);
}
