#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/support/ToolPath.h"

// Every developer tool answers --help with its usage and success.
TEST(ToolHelp, EveryToolPrintsItsUsage)
{
    const char* const tools[] = {"render-score", "layout-dump", "paint-card", "glyph-sheet", "glyph-gen", "chord-sheet",
                                 "image-resources", "sound-convert"};
    for (const char* name : tools) {
        std::string variable = std::string("DUVEZIZ_") + name;
        for (char& c : variable)
            c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string tool = testsupport::BuiltToolPath(variable.c_str(), name);
        ASSERT_FALSE(tool.empty()) << name << " is not built";
        const testsupport::ProgramRun run = testsupport::RunProgram({tool, "--help"});
        EXPECT_EQ(run.status, 0) << name << ": " << run.output;
        EXPECT_EQ(run.output.rfind(std::string("usage: ") + name, 0), 0u) << name << ": " << run.output;
    }
}
