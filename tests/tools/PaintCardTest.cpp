/*
 * Has the paint-card tool draw its picture into a scratch folder, then compares that PNG with a
 * reference kept in the source tree. The tool's status, the loading of both images and their sizes
 * are checked first, so the pixel comparison only sees two pictures of equal size.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/drawing/PImage.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

std::string PaintCardReferencePath()
{
    std::string here(__FILE__);
    here = here.substr(0, here.rfind('/'));  // tests/tools
    here = here.substr(0, here.rfind('/'));  // tests
    return here + "/data/paint-card.png";
}

TEST(PaintCard, MatchesTheReferencePicture)
{
    const std::string tool = testsupport::PaintCardToolPath();
    ASSERT_FALSE(tool.empty()) << "paint-card tool not built";
    testsupport::ScratchFolder dir("paint-card-");
    ASSERT_FALSE(dir.Path().empty());
    const std::string output = dir / "card.png";
    const testsupport::ProgramRun run = testsupport::RunProgram({tool, output});
    ASSERT_EQ(run.status, 0) << run.output;

    PImage* drawn = PImageCreateFromPNGFile(output.c_str());
    PImage* reference = PImageCreateFromPNGFile(PaintCardReferencePath().c_str());
    // A failed ASSERT leaves the test at once, so the size calls below never get a null image.
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(PImageGetWidth(drawn), PImageGetWidth(reference));
    ASSERT_EQ(PImageGetHeight(drawn), PImageGetHeight(reference));

    // Small differences of rounding are allowed; a moved or missing shape
    // is not.
    const testsupport::PixelDifference d = testsupport::ComparePixels(drawn, reference, 8);
    // The division drops the remainder: a total of 2500 allows 2 pixels off, and one below 1000
    // allows none.
    EXPECT_LE(d.off, d.total / 1000) << "worst channel difference " << d.worst;

    PImageRelease(drawn);
    PImageRelease(reference);
}

}  // namespace
