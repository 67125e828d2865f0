#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "tests/support/ToolPath.h"

// Every developer tool answers --help with its usage and success.
TEST(ToolHelp, EveryToolPrintsItsUsage)
{
    const char* const tools[] = {"render-score", "layout-dump", "paint-card", "glyph-sheet", "glyph-gen", "chord-sheet",
                                 "image-resources", "sound-convert", "example-scores", "template-scores"};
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

// The tools that open no window load none of the window system's toolkit
// at their start: the dynamic loader's list of what it would load (as ldd
// prints it) names no GTK, GDK, ATK or Wayland library.
TEST(ToolHelp, ConsoleToolsLoadNoToolkit)
{
    const char* const tools[] = {"render-score", "layout-dump", "paint-card", "glyph-sheet", "chord-sheet",
                                 "sound-convert"};
    const char* const toolkit[] = {"libgtk-3", "libgdk-3", "libatk", "libwayland", "libgdk_pixbuf", "libepoxy"};
    for (const char* name : tools) {
        std::string variable = std::string("DUVEZIZ_") + name;
        for (char& c : variable)
            c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string tool = testsupport::BuiltToolPath(variable.c_str(), name);
        ASSERT_FALSE(tool.empty()) << name << " is not built";
        setenv("LD_TRACE_LOADED_OBJECTS", "1", 1);
        const testsupport::ProgramRun run = testsupport::RunProgram({tool});
        unsetenv("LD_TRACE_LOADED_OBJECTS");
        ASSERT_EQ(run.status, 0) << name << ": " << run.output;
        EXPECT_NE(run.output.find("libcairo"), std::string::npos) << name << ": " << run.output;
        for (const char* library : toolkit)
            EXPECT_EQ(run.output.find(library), std::string::npos) << name << " loads " << library << ":\n" << run.output;
    }
}
