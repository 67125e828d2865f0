/*
 * Runs the built art-gen tool as a child process and judges it by its exit status, its printed
 * output and the files it leaves. One test has it draw into a scratch folder, then compares the
 * listed pictures there with the ones committed in the source tree, and has zbarimg read one of
 * them back. The other test checks the exit statuses for a bad folder and for a missing argument.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/PImage.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

std::string CommittedResource(int number)
{
    std::string here(__FILE__);
    // Each pass drops one path part: /src/tests/tools/ArtGenTest.cpp becomes /src/tests/tools,
    // then /src/tests, then /src. Moving this file to another depth needs another count.
    for (int i = 0; i < 3; ++i)
        here = here.substr(0, here.rfind('/')); // ArtGenTest.cpp, tools, tests
    return here + "/data/resources/png/" + std::to_string(number) + ".png";
}

} // namespace

// The committed pictures of data/resources/png are the tool's output.
// Written again with: art-gen data/resources (with the pinned fonts of
// tests/fonts.conf).
TEST(ArtGen, DrawsEveryResourceAsCommittedAndAReadableQRCode)
{
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_ART_GEN", "art-gen");
    ASSERT_FALSE(tool.empty()) << "art-gen is not built";
    testsupport::ScratchFolder folder("art-gen-");
    ASSERT_FALSE(folder.Path().empty());
    const testsupport::ProgramRun run = testsupport::RunProgram({tool, folder.Path()});
    ASSERT_EQ(run.status, 0) << run.output;
    const struct {
        int number, width, height;
    } pictures[] = {{326, 32, 32},   {327, 32, 32},   {328, 32, 32}, {329, 32, 32},
                    {330, 32, 32},   {357, 260, 100}, {358, 165, 165}, {787, 120, 200}};
    for (const auto& p : pictures) {
        const std::string made = folder.Path() + "/png/" + std::to_string(p.number) + ".png";
        PImage* actual = PImageCreateFromPNGFile(made.c_str());
        PImage* committed = PImageCreateFromPNGFile(CommittedResource(p.number).c_str());
        ASSERT_NE(actual, nullptr) << made;
        ASSERT_NE(committed, nullptr) << CommittedResource(p.number);
        EXPECT_EQ(PImageGetWidth(actual), p.width) << p.number;
        EXPECT_EQ(PImageGetHeight(actual), p.height) << p.number;
        // Only a few anti-aliased edge pixels may come out otherwise.
        const long differing = testsupport::DifferingPixels(actual, committed, 64);
        // A negative count stands for pictures of different sizes, and would slip through the
        // upper bound below if it were not checked first.
        EXPECT_GE(differing, 0) << p.number << " changed its size";
        EXPECT_LE(differing, 8) << differing << " pixels of " << p.number << " differ";
        PImageRelease(actual);
        PImageRelease(committed);
    }
    // A second reader decodes the code.
    const testsupport::ProgramRun decoded =
        testsupport::RunProgram({"zbarimg", "-q", "--raw", folder.Path() + "/png/358.png"});
    // The status is -1 when zbarimg is not on PATH, so this test needs it installed.
    EXPECT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_NE(decoded.output.find("duveziz:mobile"), std::string::npos) << decoded.output;
}

TEST(ArtGen, RefusesAFolderItCannotMake)
{
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_ART_GEN", "art-gen");
    ASSERT_FALSE(tool.empty()) << "art-gen is not built";
    // Nobody can create a folder in /proc, not even root, so the refusal does not depend on who
    // runs the test.
    const testsupport::ProgramRun run = testsupport::RunProgram({tool, "/proc/no-such-folder"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(testsupport::RunProgram({tool}).status, 2);
}
