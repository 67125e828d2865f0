#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/PImage.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

std::string RenderScoreToolPath() { return testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score"); }

int RenderScoreGrey(uint32_t pixel) { return ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3; }

// Pages compared by the mean grey of 8 x 8 blocks: a line missing or out
// of place shows, a lighter or darker edge does not. -1 when the sizes
// differ.
long RenderScoreDifferingBlocks(const PImage* a, const PImage* b)
{
    const int width = PImageGetWidth(a);
    const int height = PImageGetHeight(a);
    if (width != PImageGetWidth(b) || height != PImageGetHeight(b))
        return -1;
    long differing = 0;
    for (int by = 0; by + 8 <= height; by += 8)
        for (int bx = 0; bx + 8 <= width; bx += 8) {
            int sa = 0, sb = 0;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    sa += RenderScoreGrey(PImageGetPixel(a, x, y));
                    sb += RenderScoreGrey(PImageGetPixel(b, x, y));
                }
            if (std::abs(sa - sb) > 64 * 24)
                ++differing;
        }
    return differing;
}

std::string RenderScoreReference(const char* name)
{
    std::string here(__FILE__);
    for (int i = 0; i < 2; ++i)
        here = here.substr(0, here.rfind('/')); // tools, tests
    return here + "/data/" + name;
}

// Rows in which most of the music's width is inked: staff lines.
int RenderScoreInkedRows(const PImage* image, int dpi)
{
    const int left = static_cast<int>(40 / 25.4 * dpi);
    const int right = static_cast<int>(190 / 25.4 * dpi);
    int rows = 0;
    for (int y = 0; y < PImageGetHeight(image); ++y) {
        int inked = 0;
        for (int x = left; x < right; ++x)
            if (testsupport::ChannelDifference(PImageGetPixel(image, x, y), 0xFFFFFFFFu) > 60)
                ++inked;
        if (inked * 2 > right - left)
            ++rows;
    }
    return rows;
}

} // namespace

TEST(RenderScore, ThreePagesAsPNGAndPDFAgree)
{
    const std::string tool = RenderScoreToolPath();
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    testsupport::ScratchFolder folder("render-score-");
    ASSERT_FALSE(folder.Path().empty());
    const std::string pdf = folder / "score.pdf";
    const testsupport::ProgramRun run =
        testsupport::RunProgram({tool, "--fixture", "three-page", "--png", folder.Path(), "--pdf", pdf, "--dpi", "100"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"page-1.png", "page-2.png", "page-3.png", "score.pdf"}));

    const testsupport::ProgramRun info = testsupport::RunProgram({"pdfinfo", pdf});
    ASSERT_EQ(info.status, 0) << info.output;
    const size_t pages = info.output.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info.output;
    EXPECT_EQ(std::stoi(info.output.substr(pages + 6)), 3) << info.output;

    // A4 at 100 dpi.
    PImage* png = PImageCreateFromPNGFile((folder / "page-1.png").c_str());
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(PImageGetWidth(png), 827);
    ASSERT_EQ(PImageGetHeight(png), 1170);
    PImage* raster = testsupport::RasterPdfPage(pdf, 1, 100, 827, 1170);
    ASSERT_NE(raster, nullptr);
    // The two rasterisers smooth thin lines differently; a staff line
    // missing from one page spans about 65 blocks.
    const long differing = RenderScoreDifferingBlocks(png, raster);
    EXPECT_GE(differing, 0);
    EXPECT_LT(differing, 40) << differing << " blocks differ";

    // Page 1 holds two systems of three five-line staves, page 2 three.
    const int first = RenderScoreInkedRows(png, 100);
    PImage* second = PImageCreateFromPNGFile((folder / "page-2.png").c_str());
    ASSERT_NE(second, nullptr);
    const int next = RenderScoreInkedRows(second, 100);
    EXPECT_GE(first, 30);
    EXPECT_GE(next, 45);
    EXPECT_GT(next, first);
    PImageRelease(png);
    PImageRelease(raster);
    PImageRelease(second);
}

TEST(RenderScore, BadArgumentsExitWithTwo)
{
    const std::string tool = RenderScoreToolPath();
    ASSERT_FALSE(tool.empty());
    const std::vector<std::vector<std::string>> cases = {
        {"--fixture", "nonesuch", "--png", "/tmp"},
        {"--png"},
        {"--dpi", "5", "--png", "/tmp"},
        {"--dpi", "72x", "--png", "/tmp"},
        {"--frobnicate", "1"},
        {"--fixture", "small"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {tool};
        argv.insert(argv.end(), args.begin(), args.end());
        const testsupport::ProgramRun run = testsupport::RunProgram(argv);
        EXPECT_EQ(run.status, 2) << args[0] << ": " << run.output;
        EXPECT_NE(run.output.find("usage"), std::string::npos);
    }
}

// The engraving page against its committed picture: clefs, keys, times,
// notes, rests, accidentals, beams and bar lines all in place. Written
// again with: render-score --fixture engraving --png DIR --dpi 100, then
// DIR/page-1.png copied to tests/data/engraving-page-1.png.
TEST(RenderScore, EngravingPageMatchesItsReference)
{
    const std::string tool = RenderScoreToolPath();
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    testsupport::ScratchFolder folder("render-engraving-");
    ASSERT_FALSE(folder.Path().empty());
    const testsupport::ProgramRun run =
        testsupport::RunProgram({tool, "--fixture", "engraving", "--png", folder.Path(), "--dpi", "100"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"page-1.png"})) << "the engraving fits one page";
    PImage* actual = PImageCreateFromPNGFile((folder / "page-1.png").c_str());
    PImage* reference = PImageCreateFromPNGFile(RenderScoreReference("engraving-page-1.png").c_str());
    ASSERT_NE(actual, nullptr);
    ASSERT_NE(reference, nullptr);
    const long differing = RenderScoreDifferingBlocks(actual, reference);
    // A notehead or an accidental out of place changes two or more blocks.
    EXPECT_GE(differing, 0) << "the page size changed";
    EXPECT_LT(differing, 2) << differing << " blocks differ from " << RenderScoreReference("engraving-page-1.png");
    PImageRelease(actual);
    PImageRelease(reference);
}
