#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "launcher/LAppDelegateLoader.h"
#include "launcher/LLauncherStartUp.h"
#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "tests/support/ProcessGroup.h"
#include "tests/support/ScratchHome.h"

namespace {

using ChildProcess = testsupport::ProcessGroup;
using testsupport::ScratchFolder;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Touch(const std::string& path, const char* text = "")
{
    std::ofstream(path) << text;
}

// The first candidate that is there, as the loader takes them.
std::string Chosen(const std::string& folder, const std::vector<std::string>& languages)
{
    for (const std::string& path : LLauncherBundleCandidates(folder, languages))
        if (LLauncherBundleExists(path))
            return std::filesystem::path(path).filename().string();
    return "";
}

} // namespace

TEST(LLauncherLanguages, PreferredLanguagesComeFromTheVariablesInOrder)
{
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"de_DE:fr_FR", nullptr, nullptr, "en_US.UTF-8", {"de", "fr", "en"}},
        {nullptr, nullptr, nullptr, "fr_CA.UTF-8", {"fr"}},
        {"", "", "ja_JP.UTF-8", nullptr, {"ja"}},
        {nullptr, "pt_BR", "es_ES", "it_IT", {"pt", "es", "it"}},
        {nullptr, nullptr, nullptr, nullptr, {}},
        // Short entries stay as they are, empty ones too.
        {"x:", nullptr, nullptr, "C", {"x", "", "C"}},
        // A '/' never reaches the bundle's name.
        {"./evil:de", nullptr, nullptr, "/x", {"de"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LLauncherPreferredLanguages(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.language ? c.language : "(null)") << " / " << (c.lang ? c.lang : "(null)");
}

TEST(LLauncherLanguages, TheFirstLanguageWithABundleWinsElseEnglish)
{
    ScratchFolder folder("launcher-bundles");
    ASSERT_FALSE(folder.Path().empty());
    Touch(folder / "Duveziz-paid-fr.so");
    Touch(folder / "Duveziz-paid-en.so");
    // A folder of a bundle's name is no bundle.
    std::filesystem::create_directory(folder / "Duveziz-paid-it.so");

    struct Case {
        std::vector<std::string> languages;
        const char* expected;
    };
    const Case cases[] = {
        {{"de", "fr"}, "Duveziz-paid-fr.so"},
        {{"ja", "ko"}, "Duveziz-paid-en.so"},
        {{"it"}, "Duveziz-paid-en.so"},
        {{}, "Duveziz-paid-en.so"},
        {{"", "f"}, "Duveziz-paid-en.so"},
        {{"en", "fr"}, "Duveziz-paid-en.so"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chosen(folder.Path(), c.languages), c.expected) << c.languages.size();

    std::filesystem::remove(folder / "Duveziz-paid-en.so");
    EXPECT_EQ(Chosen(folder.Path(), {"ja"}), "");
    EXPECT_EQ(LLauncherBundleCandidates(folder.Path(), {"de"}).back(), folder / "Duveziz-paid-en.so");
}

// The launcher's copy and the library's copy of the command line follow
// the same rule.
TEST(LLauncherArguments, APsnArgumentRightAfterTheProgramNameIsLeftOut)
{
    struct Case {
        std::vector<std::string> argv;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"Duveziz", "-psn_0_12345", "a.mvd"}, {"Duveziz", "a.mvd"}},
        {{"Duveziz", "-psn"}, {"Duveziz"}},
        {{"Duveziz", "a.mvd", "-psn_0_1"}, {"Duveziz", "a.mvd", "-psn_0_1"}},
        {{"Duveziz", "-ps", "b.mid"}, {"Duveziz", "-ps", "b.mid"}},
        {{"Duveziz"}, {"Duveziz"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> storage = c.argv;
        std::vector<char*> argv;
        for (std::string& a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int argc = int(storage.size());

        std::vector<char*> copy(argc + 1, reinterpret_cast<char*>(1));
        const int n = LLauncherCopyArguments(argc, argv.data(), copy.data());
        ASSERT_EQ(n, int(c.expected.size()));
        EXPECT_EQ(copy[n], nullptr);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(copy[i], c.expected[i]);

        LUnixAppCopyCommandLineArguments(argc, argv.data());
        ASSERT_EQ(gargc, int(c.expected.size()));
        EXPECT_EQ(gargv[gargc], nullptr);
        for (int i = 0; i < gargc; ++i) {
            EXPECT_EQ(gargv[i], c.expected[i]);
            // Pointers into the process's own strings: nothing is copied.
            EXPECT_NE(std::find(argv.begin(), argv.end(), gargv[i]), argv.end());
        }
    }
    LUnixAppCopyCommandLineArguments(0, nullptr);
}

TEST(LLauncherProgram, WithNoBundleItSaysSoAndExitsWithStatusOne)
{
    ScratchFolder folder("launcher-alone");
    ASSERT_FALSE(folder.Path().empty());
    const std::string launcher = folder / "Duveziz";
    std::filesystem::copy_file(DUVEZIZ_LAUNCHER_PATH, launcher);
    chmod(launcher.c_str(), 0755);

    // Alone, then beside a file of the bundle's name that is no library.
    for (bool brokenBundle : {false, true}) {
        if (brokenBundle)
            Touch(folder / "Duveziz-paid-en.so", "not a library");
        ChildProcess child;
        const std::string errors = folder / "stderr.txt";
        ASSERT_TRUE(child.Start({launcher}, {}, errors));
        int status = 0;
        ASSERT_TRUE(child.WaitExit(20000, &status));
        ASSERT_LT(status, 128);
        EXPECT_EQ(status, 1);
        const std::string text = ReadText(errors);
        EXPECT_NE(text.find("no application bundle found"), std::string::npos) << text;
        EXPECT_NE(text.find(folder.Path()), std::string::npos) << text;
        if (brokenBundle) {
            EXPECT_NE(text.find("cannot load " + (folder / "Duveziz-paid-en.so")), std::string::npos) << text;
        }
    }
}

// The real bundle in a process that has its own copies of the library:
// the bundle's start-up fills its globals, never the process's.
TEST(LLauncherProgram, TheBundleKeepsItsOwnGlobals)
{
    const std::string bundle =
        (std::filesystem::path(DUVEZIZ_LAUNCHER_PATH).parent_path() / "Duveziz-paid-en.so").string();
    ASSERT_TRUE(LLauncherBundleExists(bundle));
    char program[] = "LLauncherTest";
    char* own[] = {program, nullptr};
    LUnixAppCopyCommandLineArguments(1, own);
    szBundleIdCurrent[0] = 0;

    char name[] = "Duveziz";
    char psn[] = "-psn_0_1";
    char file[] = "score.mvd";
    char* argv[] = {name, psn, file, nullptr};
    // Kept for the life of the process, as the launcher keeps it.
    static LAppDelegateLoader loader;
    ASSERT_TRUE(loader.LoadBundle({bundle}, argv, 3));
    EXPECT_EQ(loader.GetLoadedPath(), bundle);
    EXPECT_EQ(gargc, 1);
    EXPECT_STREQ(gargv[0], "LLauncherTest");
    EXPECT_STREQ(szBundleIdCurrent, "");
    LUnixAppCopyCommandLineArguments(0, nullptr);
}

// The launcher with its bundle but no display to open.
TEST(LLauncherProgram, WithoutADisplayItSaysSoAndExitsWithStatusOne)
{
    ScratchFolder folder("launcher-nodisplay");
    ASSERT_FALSE(folder.Path().empty());
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    struct Case {
        const char* display; // null: unset
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "no X display to open"},
        {":65000", "cannot open the X display \":65000\""},
    };
    for (const Case& c : cases) {
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        ChildProcess child;
        const std::string errors = folder / "stderr.txt";
        const bool started = child.Start({DUVEZIZ_LAUNCHER_PATH}, {}, errors);
        int status = 0;
        const bool ended = started && child.WaitExit(20000, &status);
        if (display)
            setenv("DISPLAY", saved.c_str(), 1);
        else
            unsetenv("DISPLAY");
        ASSERT_TRUE(ended);
        ASSERT_LT(status, 128);
        EXPECT_EQ(status, 1);
        const std::string text = ReadText(errors);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}
