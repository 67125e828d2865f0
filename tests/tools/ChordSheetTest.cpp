#include <gtest/gtest.h>

#include <string>

#include "platform/drawing/PImage.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

std::string ChordSheetReference()
{
    std::string here(__FILE__);
    for (int i = 0; i < 2; ++i)
        here = here.substr(0, here.rfind('/')); // tools, tests
    return here + "/data/chord-sheet.png";
}

} // namespace

// Every predefined chart drawn by the chord-symbol node: names, base fret
// numbers, open and muted strings, dots and barres. Written again with:
// chord-sheet tests/data/chord-sheet.png (with the pinned fonts of
// tests/fonts.conf).
TEST(ChordSheet, EveryChartMatchesItsReference)
{
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_CHORD_SHEET", "chord-sheet");
    ASSERT_FALSE(tool.empty()) << "chord-sheet is not built";
    testsupport::ScratchFolder folder("chord-sheet-");
    ASSERT_FALSE(folder.Path().empty());
    const std::string png = folder / "sheet.png";
    const testsupport::ProgramRun run = testsupport::RunProgram({tool, png});
    ASSERT_EQ(run.status, 0) << run.output;
    PImage* actual = PImageCreateFromPNGFile(png.c_str());
    PImage* reference = PImageCreateFromPNGFile(ChordSheetReference().c_str());
    ASSERT_NE(actual, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(PImageGetWidth(reference), 1536) << "twelve charts a row";
    // A moved dot, a lost barre or a changed name shows as dozens of
    // pixels; only a few edge pixels may come out otherwise.
    const long differing = testsupport::DifferingPixels(actual, reference, 64);
    EXPECT_GE(differing, 0) << "the sheet's size changed";
    EXPECT_LE(differing, 12) << differing << " pixels differ from " << ChordSheetReference();
    PImageRelease(actual);
    PImageRelease(reference);
}

TEST(ChordSheet, RefusesAnUnwritablePath)
{
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_CHORD_SHEET", "chord-sheet");
    ASSERT_FALSE(tool.empty()) << "chord-sheet is not built";
    const testsupport::ProgramRun run = testsupport::RunProgram({tool, "/nonexistent-folder/sheet.png"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("cannot write"), std::string::npos) << run.output;
    EXPECT_EQ(testsupport::RunProgram({tool}).status, 2);
}
