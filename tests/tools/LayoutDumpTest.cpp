/*
 * Runs the layout-dump tool and judges it by its exit status and output alone. One test compares
 * the dump of the small fixture byte for byte with a reference in the source tree; on a mismatch
 * it saves the actual output and reports the first differing line. The other gives the tool bad
 * command lines and expects status 2 with a message under the tool's name.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ToolPath.h"

namespace {

std::string LayoutDumpToolPath() { return testsupport::BuiltToolPath("DUVEZIZ_LAYOUT_DUMP", "layout-dump"); }

std::string LayoutDumpReferencePath()
{
    // The path is the one the compiler was given, so the sources must still be there when the test
    // runs.
    std::string here(__FILE__);
    here = here.substr(0, here.rfind('/')); // tests/tools
    here = here.substr(0, here.rfind('/')); // tests
    return here + "/data/layout-dump-small.txt";
}

std::string LayoutDumpReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, which the caller's check for an empty
    // reference relies on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LayoutDump, SmallFixtureMatchesTheCommittedDump)
{
    const std::string tool = LayoutDumpToolPath();
    ASSERT_FALSE(tool.empty()) << "layout-dump tool not built";
    const testsupport::ProgramRun run = testsupport::RunProgram({tool, "--fixture", "small"});
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string reference = LayoutDumpReadFile(LayoutDumpReferencePath());
    ASSERT_FALSE(reference.empty()) << "missing " << LayoutDumpReferencePath();
    if (run.output == reference)
        return;
    // Keep the actual output where a diff can reach it.
    const std::string actual = ::testing::TempDir() + "layout-dump-small.actual.txt";
    std::ofstream(actual, std::ios::binary) << run.output;
    std::istringstream want(reference), got(run.output);
    std::string wantLine, gotLine;
    int line = 0;
    while (true) {
        ++line;
        const bool moreWant = static_cast<bool>(std::getline(want, wantLine));
        const bool moreGot = static_cast<bool>(std::getline(got, gotLine));
        if (!moreWant && !moreGot)
            break;
        if (!moreWant || !moreGot || wantLine != gotLine) {
            ADD_FAILURE() << "first difference at line " << line << ":\n-" << (moreWant ? wantLine : "(end)")
                          << "\n+" << (moreGot ? gotLine : "(end)");
            break;
        }
    }
    // Stands outside the loop because texts that differ only in a final newline split into equal
    // lines, and the test must still fail.
    ADD_FAILURE() << "the layout of the small fixture changed; compare with\n  diff -u "
                  << LayoutDumpReferencePath() << " " << actual
                  << "\nand copy the actual output over the reference when the change is intended";
}

TEST(LayoutDump, BadArgumentsExitWithTwo)
{
    const std::string tool = LayoutDumpToolPath();
    ASSERT_FALSE(tool.empty()) << "layout-dump tool not built";
    const std::vector<std::vector<std::string>> cases = {
        {tool, "--fixture", "nonesuch"},
        {tool, "--bars", "12x"},
        {tool, "--bars", "-1"},
        {tool, "--staves", "0"},
        {tool, "--seed"},
        {tool, "--colour", "red"},
    };
    for (const auto& args : cases) {
        const testsupport::ProgramRun run = testsupport::RunProgram(args);
        // The "--seed" case has no third element, hence the size check.
        EXPECT_EQ(run.status, 2) << args[1] << " " << (args.size() > 2 ? args[2] : "") << "\n" << run.output;
        EXPECT_NE(run.output.find("layout-dump:"), std::string::npos) << run.output;
    }
}

} // namespace
