// render-score --wav against the synthesizer's own command line on the file
// --midi writes for the same score, and its level against the reference
// notation program's export of the same files.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/sound/LMIDIFileToWav.h"
#include "tests/support/LimitedRender.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

std::vector<int16_t> ReadRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

bool Have(const char* program)
{
    return testsupport::RunProgram({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

// A file of the public MusicXML suite beside the source tree (or beside the
// folder of worktrees it is in); "" when missing.
std::string SuiteFile(const char* name)
{
    char resolved[PATH_MAX];
    if (!realpath(__FILE__, resolved))
        return "";
    std::string tree = resolved;
    for (int i = 0; i < 3; ++i)
        tree = tree.substr(0, tree.rfind('/'));
    for (const char* up : {"/..", "/../.."}) {
        const std::string path = tree + up + "/shared/testdata/musicxml-suite/" + name;
        if (std::ifstream(path).good())
            return path;
    }
    return "";
}

// sox's overall RMS and peak levels of a file, in dBFS.
struct Levels {
    double rms = 0, peak = 0;
};
Levels SoxLevels(const std::string& path)
{
    const testsupport::ProgramRun run = testsupport::RunProgram({"sox", path, "-n", "stats"});
    Levels levels{1e9, 1e9};
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("RMS lev dB", 0) == 0)
            levels.rms = std::atof(line.c_str() + 10);
        else if (line.rfind("Pk lev dB", 0) == 0)
            levels.peak = std::atof(line.c_str() + 9);
    }
    return levels;
}

} // namespace

TEST(RenderScoreWav, MatchesTheSynthesizersCommandLine)
{
    if (!Have("fluidsynth") || !Have("sox"))
        GTEST_SKIP() << "fluidsynth and sox are needed (tools/install-deps.sh test)";
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    testsupport::ScratchFolder folder("render-wav-");
    const std::string mid = folder / "song.mid", ours = folder / "ours.wav";
    // Two staves over 18 s, with notes starting together on both.
    const std::vector<std::string> score = {tool, "--fixture", "generated", "--bars", "8", "--staves", "2"};
    std::vector<std::string> args = score;
    args.insert(args.end(), {"--midi", mid});
    testsupport::ProgramRun run = testsupport::RunProgram(args);
    ASSERT_EQ(run.status, 0) << run.output;
    args = score;
    args.insert(args.end(), {"--wav", ours});
    run = testsupport::RunProgram(args);
    ASSERT_EQ(run.status, 0) << run.output;
    // The command line at our gain, in floats so that nothing clips there.
    const std::string refRaw = folder / "ref.f32";
    run = testsupport::RunProgram({"fluidsynth", "-ni", "-g", std::to_string(kLMIDIFileRenderGain), "-O", "float",
                                   "-T", "raw", "-F", refRaw, "-r", "44100", "-o", "synth.reverb.active=0", "-o",
                                   "synth.chorus.active=0", kSoundFont, mid});
    ASSERT_EQ(run.status, 0) << run.output;

    run = testsupport::RunProgram({"sox", "--i", ours});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Channels       : 2"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Sample Rate    : 44100"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("16-bit Signed Integer PCM"), std::string::npos) << run.output;
    ASSERT_EQ(testsupport::RunProgram({"sox", ours, "-t", "s16", folder / "ours.raw"}).status, 0);
    const std::vector<int16_t> a = ReadRaw(folder / "ours.raw");
    const std::vector<float> b = testsupport::ReadFloatFile(refRaw);
    ASSERT_GT(a.size(), 2u * 44100 * 16);
    // Lengths within one render block (8,192 frames).
    EXPECT_LE(std::abs(static_cast<long long>(a.size()) - static_cast<long long>(b.size())), 2 * 8192);
    const testsupport::LimitedRender r = testsupport::CompareLimitedRender(a, b);
    ASSERT_GT(r.firstOver, 1000u) << "the first notes are below the ceiling";
    EXPECT_LE(r.worstBefore, 2);
    EXPECT_EQ(r.louder, 0u);
    EXPECT_LE(r.peak, r.ceiling + 1);
    EXPECT_GT(r.referencePeak, 1.0f) << "the fixture is loud enough to show the limiter";
}

// Three files of the public suite at the reference program's level (it
// normalises its exports): RMS within 3 dB, the peak below -0.1 dBFS.
TEST(RenderScoreWav, AsLoudAsTheReferenceProgramAndNeverClipped)
{
    if (!Have("mscore3") || !Have("sox"))
        GTEST_SKIP() << "mscore3 and sox are needed (tools/install-deps.sh test)";
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    testsupport::ScratchFolder folder("render-level-");
    for (const char* name :
         {"01d-Chords-SchubertStabatMater.xml", "61c-Lyrics-Pianostaff.xml", "71f-AllChordTypes.xml"}) {
        const std::string file = SuiteFile(name);
        if (file.empty())
            GTEST_SKIP() << "the MusicXML test suite (shared/testdata/musicxml-suite) is not there";
        const std::string ours = folder / "ours.wav", ref = folder / "ref.wav";
        testsupport::ProgramRun run = testsupport::RunProgram({tool, file, "--wav", ours});
        ASSERT_EQ(run.status, 0) << name << run.output;
        run = testsupport::RunProgram({"env", "QT_QPA_PLATFORM=offscreen", "mscore3", "-o", ref, file});
        ASSERT_EQ(run.status, 0) << name << run.output;
        const Levels a = SoxLevels(ours), b = SoxLevels(ref);
        EXPECT_NEAR(a.rms, b.rms, 3.0) << name;
        EXPECT_LE(a.peak, -0.1) << name;
        EXPECT_GT(a.rms, -30.0) << name;
    }
}

TEST(RenderScoreWav, ATargetThatIsNotWavIsABadArgument)
{
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    testsupport::ScratchFolder folder("render-wav-");
    const testsupport::ProgramRun run =
        testsupport::RunProgram({tool, "--fixture", "small", "--wav", folder / "song.mp3"});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(testsupport::RunProgram({tool, "--fixture", "small", "--wav", folder / "a.wav", "--midi",
                                       folder / "a.mid"})
                  .status,
              2);
    EXPECT_TRUE(folder.Entries().empty());
}
