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
    // The command line at the gain the render measured for this song, in
    // floats so that nothing clips there.
    LProcessInterfaceVoid quiet;
    const double gain = LMIDIFileMeasureGain(quiet, mid.c_str(), kSoundFont);
    ASSERT_GT(gain, 0.0);
    const std::string refRaw = folder / "ref.f32";
    run = testsupport::RunProgram({"fluidsynth", "-ni", "-g", std::to_string(gain), "-O", "float",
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
    EXPECT_GT(r.referencePeak, PSynthRender::kCeiling) << "the fixture's attacks reach the limiter";
}

// The share of 16-bit samples above -3 dBFS in a WAV file (sox turns it
// into raw samples).
double ShareAboveMinus3dB(const std::string& wav, const std::string& raw)
{
    if (testsupport::RunProgram({"sox", wav, "-t", "s16", raw}).status != 0)
        return 1.0;
    const std::vector<int16_t> samples = ReadRaw(raw);
    const double threshold = 32768.0 * std::pow(10.0, -3.0 / 20.0);
    size_t above = 0;
    for (int16_t s : samples)
        if (std::abs(static_cast<int>(s)) > threshold)
            ++above;
    return samples.empty() ? 1.0 : static_cast<double>(above) / samples.size();
}

// Solo, chamber and orchestral scores (the suite's and the reference
// program's own demo scores, which it exports to MusicXML first) at the
// reference program's level: RMS within 3 dB of its WAV export of the
// same MusicXML file, and fewer than 0.1% of the samples above -3 dBFS,
// whatever the number of voices.
TEST(RenderScoreWav, AsLoudAsTheReferenceProgramAndNeverClipped)
{
    if (!Have("mscore3") || !Have("sox"))
        GTEST_SKIP() << "mscore3 and sox are needed (tools/install-deps.sh test)";
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    testsupport::ScratchFolder folder("render-level-");
    const std::string demos = "/usr/share/mscore3-3.2/demos/";
    struct Case {
        const char* what;
        std::string file;  // a suite file, or a demo score exported first
        bool demo;
    };
    const std::vector<Case> cases = {
        {"solo piano", "Reunion.mscz", true},
        {"solo voice and piano", "61c-Lyrics-Pianostaff.xml", false},
        {"solo chords", "71f-AllChordTypes.xml", false},
        {"choir", "01d-Chords-SchubertStabatMater.xml", false},
        {"string quartet", "Dynamic_Strings.mscx", true},
        {"brass quartet", "Brassed_Up.mscx", true},
        {"orchestra of eleven parts", "72b-TransposingInstruments-Full.xml", false},
    };
    const std::string env[] = {"env", "QT_QPA_PLATFORM=offscreen", "HOME=" + folder.Path(),
                               "XDG_RUNTIME_DIR=" + folder.Path()};
    auto reference = [&](const std::vector<std::string>& args) {
        std::vector<std::string> all(std::begin(env), std::end(env));
        all.push_back("mscore3");
        all.insert(all.end(), args.begin(), args.end());
        return testsupport::RunProgram(all);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file;
        if (c.demo) {
            if (!std::ifstream(demos + c.file).good())
                GTEST_SKIP() << "the reference program's demo scores are not there";
            file = folder / "demo.musicxml";
            ASSERT_EQ(reference({"-o", file, demos + c.file}).status, 0);
        } else {
            file = SuiteFile(c.file.c_str());
            if (file.empty())
                GTEST_SKIP() << "the MusicXML test suite (shared/testdata/musicxml-suite) is not there";
        }
        const std::string ours = folder / "ours.wav", ref = folder / "ref.wav";
        testsupport::ProgramRun run = testsupport::RunProgram({tool, file, "--wav", ours});
        ASSERT_EQ(run.status, 0) << run.output;
        run = reference({"-o", ref, file});
        ASSERT_EQ(run.status, 0) << run.output;
        const Levels a = SoxLevels(ours), b = SoxLevels(ref);
        EXPECT_NEAR(a.rms, b.rms, 3.0) << c.file;
        EXPECT_LT(ShareAboveMinus3dB(ours, folder / "ours.raw"), 0.001) << c.file;
        EXPECT_LE(a.peak, -0.1) << c.file;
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
