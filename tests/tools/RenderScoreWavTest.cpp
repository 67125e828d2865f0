// render-score --wav against the synthesizer's own command line on the file
// --midi writes for the same score.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

} // namespace

TEST(RenderScoreWav, MatchesTheSynthesizersCommandLine)
{
    if (!Have("fluidsynth") || !Have("sox"))
        GTEST_SKIP() << "fluidsynth and sox are needed (tools/install-deps.sh test)";
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    testsupport::ScratchFolder folder("render-wav-");
    const std::string mid = folder / "song.mid", ours = folder / "ours.wav", ref = folder / "ref.wav";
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
    run = testsupport::RunProgram({"fluidsynth", "-ni", "-F", ref, "-r", "44100", "-o", "synth.reverb.active=0", "-o",
                                   "synth.chorus.active=0", kSoundFont, mid});
    ASSERT_EQ(run.status, 0) << run.output;

    run = testsupport::RunProgram({"sox", "--i", ours});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Channels       : 2"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Sample Rate    : 44100"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("16-bit Signed Integer PCM"), std::string::npos) << run.output;
    ASSERT_EQ(testsupport::RunProgram({"sox", ours, "-t", "s16", folder / "ours.raw"}).status, 0);
    ASSERT_EQ(testsupport::RunProgram({"sox", ref, "-t", "s16", folder / "ref.raw"}).status, 0);
    const std::vector<int16_t> a = ReadRaw(folder / "ours.raw"), b = ReadRaw(folder / "ref.raw");
    ASSERT_GT(a.size(), 2u * 44100 * 16);
    // Lengths within one render block (8,192 frames).
    EXPECT_LE(std::abs(static_cast<long long>(a.size()) - static_cast<long long>(b.size())), 2 * 8192);
    const size_t n = std::min(a.size(), b.size());
    int worst = 0;
    double sa = 0, sb = 0;
    for (size_t i = 0; i < n; ++i) {
        worst = std::max(worst, std::abs(a[i] - b[i]));
        sa += a[i];
        sb += b[i];
    }
    const double ma = sa / n, mb = sb / n;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    EXPECT_LE(worst, 2);
    EXPECT_GT(ab / std::sqrt(aa * bb), 0.9999);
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
