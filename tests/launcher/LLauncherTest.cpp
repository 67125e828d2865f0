/*
 * Checks how the launcher picks, loads and reports an application bundle, and what its static
 * objects do at start-up and exit. The small helpers turn the launcher's fixed-size text lists
 * into standard vectors, so language variables can be followed step by step: to preferred
 * languages, to candidate paths, to the bundle that loads. Some tests call the launcher's
 * functions in this process; others run the built program as a child and read its exit status and
 * redirected stderr. Environment variables, the library's argument globals and signal handlers are
 * shared by the whole process, so tests that change them put them back or clear them before
 * ending.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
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

// Gives an empty string when the file cannot be opened, so a missing log shows up as a failed text
// search in the caller and not as an error here.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the file or empties an existing one. The stream is a temporary that closes at the end of
// the statement, so the text is on disk before the caller starts a child or loads the file.
void Touch(const std::string& path, const char* text = "")
{
    std::ofstream(path) << text;
}

// The launcher's lists as standard ones and back; the lists are large for
// a stack, so they live on the heap here.
std::vector<std::string> Strings(const LLauncherTexts& texts)
{
    std::vector<std::string> strings;
    for (int i = 0; i < texts.GetCount(); ++i)
        strings.push_back(texts.Get(i));
    return strings;
}

// The inverse of Strings. A text that does not fit is reported as a test failure but the rest are
// still added, so a caller's list must stay within the fixed room.
std::unique_ptr<LLauncherTexts> Texts(const std::vector<std::string>& strings)
{
    auto texts = std::make_unique<LLauncherTexts>();
    for (const std::string& s : strings)
        EXPECT_TRUE(texts->Add(s.data(), s.size())) << s;
    return texts;
}

// The four arguments stand for LANGUAGE, LC_ALL, LC_MESSAGES and LANG, with null for an unset
// variable. Passing them in keeps the real environment out of the result.
std::vector<std::string> LanguageNames(const char* language, const char* lcAll, const char* lcMessages,
                                       const char* lang)
{
    auto names = std::make_unique<LLauncherTexts>();
    LLauncherLanguageNames(language, lcAll, lcMessages, lang, *names);
    return Strings(*names);
}

std::vector<std::string> PreferredLanguages(const char* language, const char* lcAll, const char* lcMessages,
                                            const char* lang)
{
    auto languages = std::make_unique<LLauncherTexts>();
    LLauncherPreferredLanguages(language, lcAll, lcMessages, lang, *languages);
    return Strings(*languages);
}

// Joins the folder and the language list into full paths in the order they are to be tried. The
// list made by Texts lasts only until the call returns, while the returned paths belong to the
// caller.
std::unique_ptr<LLauncherTexts> Candidates(const std::string& folder, const std::vector<std::string>& languages)
{
    auto paths = std::make_unique<LLauncherTexts>();
    LLauncherBundleCandidates(folder.c_str(), *Texts(languages), *paths);
    return paths;
}

// Gives an empty string when no path can be made. It also checks in passing that the function's
// result agrees with the buffer: true with a text in it, false with an empty one.
std::string HangDetectorPath(const char* runtime, const char* cacheHome, const char* home, const char* userName)
{
    char path[kLLauncherRunFilePathSize];
    const bool made = LLauncherHangDetectorPath(runtime, cacheHome, home, userName, path);
    EXPECT_EQ(made, path[0] != 0);
    return path;
}

// The first candidate that is there, as the loader takes them.
std::string Chosen(const std::string& folder, const std::vector<std::string>& languages)
{
    // Strings returns copies, so the loop does not depend on the candidate list, a temporary that
    // may be gone before the body runs.
    for (const std::string& path : Strings(*Candidates(folder, languages)))
        if (LLauncherBundleExists(path.c_str()))
            return std::filesystem::path(path).filename().string();
    return "";
}

} // namespace

// An empty variable counts as unset: with LANGUAGE and LC_ALL both "", LC_MESSAGES "ja_JP.UTF-8"
// decides and gives "ja". Full locale names shrink to their language, so "de_DE:fr_FR" becomes
// "de", "fr", and LANG's "en_US.UTF-8" adds nothing once LANGUAGE is set.
TEST(LLauncherLanguages, PreferredLanguagesComeFromTheFirstVariableThatIsSet)
{
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // The first variable set decides alone; "C" closes the list.
        {"de_DE:fr_FR", nullptr, nullptr, "en_US.UTF-8", {"de", "fr", "C"}},
        {nullptr, nullptr, nullptr, "fr_CA.UTF-8", {"fr", "C"}},
        {"", "", "ja_JP.UTF-8", nullptr, {"ja", "C"}},
        {nullptr, "pt_BR", "es_ES", "it_IT", {"pt", "C"}},
        {nullptr, nullptr, nullptr, nullptr, {"C"}},
        // Short entries stay as they are, empty ones too.
        {"x:", nullptr, nullptr, nullptr, {"x", "", "C"}},
        // A '/' never reaches the bundle's name.
        {"./evil:de", nullptr, nullptr, "/x", {"", "de", "C"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreferredLanguages(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.language ? c.language : "(null)") << " / " << (c.lang ? c.lang : "(null)");
}

// The toolkit's own list (the tests link it) is the reference: the same
// names, variants and order.
extern "C" const char* const* g_get_language_names(void);

// The toolkit reads the real environment while the launcher's function takes its values as
// arguments, so each case is set in both places and the two lists are compared whole. A difference
// in the order of the variants fails as much as a missing name.
TEST(LLauncherLanguages, TheLanguageNamesAreTheToolkitsOwn)
{
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
    };
    const Case cases[] = {
        {"de:fr", nullptr, nullptr, nullptr},
        {"ja:ko", nullptr, nullptr, "en_US.UTF-8"},
        {nullptr, "fr_CA.UTF-8@euro", nullptr, "de_DE"},
        {nullptr, nullptr, "pt_BR.ISO-8859-1", nullptr},
        {nullptr, nullptr, nullptr, "sr_RS@latin"},
        {"", "", "", ""},
    };
    // The order must match that of the values array below, since both are walked with the same
    // index.
    const char* const names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::string> saved(4);
    // Kept beside the saved text because an unset variable and an empty one both save as "", yet
    // must be restored differently.
    std::vector<bool> had(4);
    for (int i = 0; i < 4; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        // Copied into a string because the pointer from getenv may no longer hold the old value
        // once setenv has changed the variable.
        saved[i] = v ? v : "";
    }
    for (const Case& c : cases) {
        const char* values[] = {c.language, c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 4; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        std::vector<std::string> reference;
        for (const char* const* n = g_get_language_names(); n && *n; ++n)
            reference.push_back(*n);
        EXPECT_EQ(LanguageNames(c.language, c.lcAll, c.lcMessages, c.lang), reference)
            << (c.language ? c.language : "") << "|" << (c.lcAll ? c.lcAll : "") << "|"
            << (c.lcMessages ? c.lcMessages : "") << "|" << (c.lang ? c.lang : "");
    }
    for (int i = 0; i < 4; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

// The two built bundles beside a launcher of the test's own: the French
// one is the English build with its texts marked.
TEST(LLauncherLanguages, TheBundleOfTheFirstLanguageThatHasOneIsLoaded)
{
    const std::filesystem::path built = std::filesystem::path(DUVEZIZ_LAUNCHER_PATH).parent_path();
    // The cases below keep pointers to these folders' paths, so both folders must outlive the
    // loop.
    ScratchFolder both("launcher-two-bundles"), english("launcher-english-only");
    ASSERT_FALSE(both.Path().empty());
    ASSERT_FALSE(english.Path().empty());
    std::filesystem::create_symlink(built / "Duveziz-paid-en.so", both / "Duveziz-paid-en.so");
    std::filesystem::create_symlink(DUVEZIZ_BUNDLE_FR_PATH, both / "Duveziz-paid-fr.so");
    std::filesystem::create_symlink(built / "Duveziz-paid-en.so", english / "Duveziz-paid-en.so");
    // A one-letter entry is tried as it is.
    Touch(english / "Duveziz-paid-q.so", "not a library");

    struct Case {
        const char* languageVariable;
        const std::string* folder;
        const char* bundle;
        const char* identifier;
    };
    const Case cases[] = {
        {"de:fr", &both.Path(), "Duveziz-paid-fr.so", "org.duveziz.paid.fr"},
        {"ja:ko", &english.Path(), "Duveziz-paid-en.so", "org.duveziz.paid.en"},
        {"ja:ko", &both.Path(), "Duveziz-paid-en.so", "org.duveziz.paid.en"},
        {"fr_CA.UTF-8", &both.Path(), "Duveziz-paid-fr.so", "org.duveziz.paid.fr"},
    };
    // Loaders are kept for the life of the process, as the launcher keeps
    // its one.
    static LAppDelegateLoader loaders[4];
    char name[] = "Duveziz";
    char* argv[] = {name, nullptr};
    int i = 0;
    for (const Case& c : cases) {
        LAppDelegateLoader& loader = loaders[i++];
        const std::vector<std::string> languages = PreferredLanguages(c.languageVariable, "", "", "");
        ASSERT_TRUE(loader.LoadBundle(*Candidates(*c.folder, languages), argv, 1));
        EXPECT_EQ(std::filesystem::path(loader.GetLoadedPath()).filename(), c.bundle) << c.languageVariable;
        // RTLD_NOLOAD opens nothing new: it gives a handle only if the library is already in the
        // process. A non-null handle therefore proves that LoadBundle left the bundle loaded, and
        // the identifier read through it comes from that very copy. The dlclose below gives back
        // only this extra reference.
        void* handle = dlopen(loader.GetLoadedPath(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr);
        auto identifier = reinterpret_cast<LAppDelegateBundleIdentifierFunction>(
            dlsym(handle, kLAppDelegateBundleIdentifierSymbol));
        ASSERT_NE(identifier, nullptr);
        EXPECT_STREQ(identifier(), c.identifier);
        dlclose(handle);
    }
    // "q" names the broken file: it is reported and English is taken.
    static LAppDelegateLoader shortEntry;
    // Being there is not enough to be chosen: the file passes for a candidate, fails to load, and
    // LoadBundle goes on to the next path in the list.
    ASSERT_TRUE(shortEntry.LoadBundle(*Candidates(english.Path(), PreferredLanguages("q", "", "", "")), argv, 1));
    EXPECT_EQ(std::filesystem::path(shortEntry.GetLoadedPath()).filename(), "Duveziz-paid-en.so");
    LUnixAppCopyCommandLineArguments(0, nullptr);
}

// Only the two entry points leave a bundle: its gargc and gargv (and every
// other global of the library) stay its own.
TEST(LLauncherProgram, ABundleExportsOnlyItsTwoEntryPoints)
{
    const std::filesystem::path built = std::filesystem::path(DUVEZIZ_LAUNCHER_PATH).parent_path();
    for (const std::string& bundle : {(built / "Duveziz-paid-en.so").string(), std::string(DUVEZIZ_BUNDLE_FR_PATH)}) {
        ScratchFolder folder("launcher-symbols");
        const std::string out = folder / "nm.txt";
        // Lists only the dynamic symbols the library itself defines, one per line as address, type
        // letter and name, which is the order the fields are read in below. The quotes keep a path
        // with spaces in one piece.
        const std::string command = "nm -D --defined-only '" + bundle + "' > '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::set<std::string> exported;
        std::istringstream lines(ReadText(out));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string address, type, name;
            fields >> address >> type >> name;
            // Text, data and read-only data symbols; the sanitizer runtime's
            // interceptors are not the bundle's own.
            if (type == "T" || type == "D" || type == "B" || type == "R")
                if (name.rfind("__", 0) != 0 && name.find("@") == std::string::npos)
                    exported.insert(name);
        }
        // The linker's own start and end routines may be exported from a shared library, so they
        // are taken out before the exact comparison.
        exported.erase("_init");
        exported.erase("_fini");
        EXPECT_EQ(exported, (std::set<std::string>{kLAppDelegateBundleCreateSymbol,
                                                    kLAppDelegateBundleIdentifierSymbol}))
            << bundle;
        void* handle = dlopen(bundle.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        // A lookup through a library's handle searches that library and those it depends on, not
        // the test program. So the test's own gargv cannot be found by mistake, and null means the
        // bundle really hides its copy.
        EXPECT_EQ(dlsym(handle, "gargv"), nullptr);
        EXPECT_EQ(dlsym(handle, "gargc"), nullptr);
        // Kept loaded, as the launcher keeps its bundle: unloading would
        // drop what its start-up objects made.
    }
}

// The lists have fixed room: what does not fit is left out whole, and the
// language list still ends with "C".
TEST(LLauncherLanguages, WhatDoesNotFitTheListsIsLeftOutWhole)
{
    auto texts = std::make_unique<LLauncherTexts>();
    for (int i = 0; i < LLauncherTexts::kMaxCount; ++i)
        ASSERT_TRUE(texts->Add(std::to_string(i).c_str()));
    EXPECT_FALSE(texts->Add("one more"));
    // Texts "0" to "63" went in, so the list holds 64 and the refused one did not overwrite the
    // last.
    EXPECT_STREQ(texts->Get(LLauncherTexts::kMaxCount - 1), "63");
    texts->Clear();
    // The buffer holds each text with its terminator.
    const std::string big(LLauncherTexts::kBufferSize, 'x');
    // With its terminator this text needs one byte more than the buffer has. One character less
    // fills the buffer exactly, and then even an empty text is refused, since its terminator has
    // no room left.
    EXPECT_FALSE(texts->Add(big.data(), big.size()));
    EXPECT_EQ(texts->GetCount(), 0);
    ASSERT_TRUE(texts->Add(big.data(), big.size() - 1));
    EXPECT_FALSE(texts->Add(""));
    EXPECT_EQ(std::strlen(texts->Get(0)), big.size() - 1);
    texts->Clear();
    // A zero byte ends a text.
    ASSERT_TRUE(texts->Add("ab\0cd", 5));
    EXPECT_STREQ(texts->Get(0), "ab");

    std::string many;
    // Makes 40 distinct entries: "aa_BB.UTF-8", "ba_BB.UTF-8" and so on, the second letter moving
    // to 'b' after 26. Each gives four names, as the next entry starting at index 4 shows, so 160
    // names compete for 64 places. The closing "C" must still get one, which leaves 63 for the
    // rest.
    for (int i = 0; i < 40; ++i)
        many += std::string(many.empty() ? "" : ":") + char('a' + i % 26) + char('a' + i / 26) + "_BB.UTF-8";
    const std::vector<std::string> names = LanguageNames(many.c_str(), nullptr, nullptr, nullptr);
    ASSERT_EQ(names.size(), size_t(LLauncherTexts::kMaxCount));
    EXPECT_EQ(names.back(), "C");
    EXPECT_EQ(names[0], "aa_BB.UTF-8");
    EXPECT_EQ(names[4], "ba_BB.UTF-8");
    // An entry no locale name could be is skipped.
    const std::string huge = std::string(5000, 'z') + ":de";
    EXPECT_EQ(PreferredLanguages(huge.c_str(), nullptr, nullptr, nullptr), (std::vector<std::string>{"de", "C"}));

    // A folder too long for a path gives no candidates, so nothing loads.
    const std::string deep = "/" + std::string(PATH_MAX, 'd');
    EXPECT_EQ(Candidates(deep, {"de"})->GetCount(), 0);
    LAppDelegateLoader loader;
    char name[] = "Duveziz";
    char* argv[] = {name, nullptr};
    EXPECT_FALSE(loader.LoadBundle(*Candidates(deep, {"de"}), argv, 1));
    EXPECT_STREQ(loader.GetLoadedPath(), "");
}

// Works on empty files because only the choice is tested: Chosen asks whether a candidate exists
// and loads nothing. An explicit "en" placed before "fr" wins over French, so English is not
// merely a last resort.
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
    // With the English file gone nothing is chosen, yet its path is still the last candidate. The
    // list is made without looking at the disk, and whether a file is there is decided later.
    EXPECT_EQ(Chosen(folder.Path(), {"ja"}), "");
    EXPECT_EQ(Strings(*Candidates(folder.Path(), {"de"})).back(), folder / "Duveziz-paid-en.so");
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

        // Filled with a non-null dummy pointer, so that the null the function must write after the
        // last argument cannot be there by chance. The extra place is for that null when nothing
        // is left out.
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
    // gargv still points into the strings of the last case, which are gone by now. Clearing it
    // keeps later tests from reading them.
    LUnixAppCopyCommandLineArguments(0, nullptr);
}

TEST(LLauncherProgram, WithNoBundleItSaysSoAndExitsWithStatusOne)
{
    ScratchFolder folder("launcher-alone");
    ASSERT_FALSE(folder.Path().empty());
    const std::string launcher = folder / "Duveziz";
    // Copied because the build folder has a real bundle beside the launcher, which would be found
    // and loaded.
    std::filesystem::copy_file(DUVEZIZ_LAUNCHER_PATH, launcher);
    chmod(launcher.c_str(), 0755);

    // Alone, then beside a file of the bundle's name that is no library.
    for (bool brokenBundle : {false, true}) {
        if (brokenBundle)
            Touch(folder / "Duveziz-paid-en.so", "not a library");
        ChildProcess child;
        const std::string errors = folder / "stderr.txt";
        // No bus transport has the name "disabled", so the child cannot reach the session bus of
        // the desktop the tests run on.
        ASSERT_TRUE(child.Start({launcher}, {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}, errors));
        int status = 0;
        ASSERT_TRUE(child.WaitExit(20000, &status));
        ASSERT_LT(status, 128);
        EXPECT_EQ(status, 1);
        const std::string text = ReadText(errors);
        EXPECT_NE(text.find("no application bundle found"), std::string::npos) << text;
        // The message has to name the folder that was searched, since that is what tells a user
        // where a bundle was expected.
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
    ASSERT_TRUE(LLauncherBundleExists(bundle.c_str()));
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
    ASSERT_TRUE(loader.LoadBundle(*Texts({bundle}), argv, 3));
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
    // Copied before the loop changes DISPLAY, as the pointer from getenv need not keep its old
    // text after that.
    const std::string saved = display ? display : "";
    struct Case {
        const char* display; // null: unset
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "no X display to open"},
        {":65000", "cannot open the X display \":65000\""},
    };
    // DISPLAY is changed in the test's own environment for the child to inherit, because a
    // variable can be removed this way and not just set.
    for (const Case& c : cases) {
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        ChildProcess child;
        const std::string errors = folder / "stderr.txt";
        const bool started =
            child.Start({DUVEZIZ_LAUNCHER_PATH}, {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}, errors);
        int status = 0;
        // No assertion stands between changing DISPLAY and restoring it: a failed ASSERT returns
        // at once and would leave the wrong display to the tests that follow. The outcome is kept
        // here and checked afterwards.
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

// --- The launcher's static objects ---

TEST(LLauncherStatics, TheRunFileIsTheRealUsersInAPrivateRuntimeFolder)
{
    ScratchFolder folder("launcher-runfile");
    ASSERT_FALSE(folder.Path().empty());
    const std::string runtime = folder / "runtime";
    std::filesystem::create_directory(runtime);
    // Set explicitly, because the mode of a newly made folder depends on the umask and the
    // function looks at it.
    chmod(runtime.c_str(), 0700);
    const std::string uid = std::to_string(getuid());
    struct Case {
        const char* runtime;
        const char* cache;
        const char* home;
        const char* user;
        std::string expected;
    };
    const Case cases[] = {
        {runtime.c_str(), "/c", "/h", "alice", runtime + "/_duveziz_rl_alice"},
        {runtime.c_str(), nullptr, nullptr, "../../etc/x", runtime + "/_duveziz_rl_....etcx"},
        {runtime.c_str(), nullptr, nullptr, "..", runtime + "/_duveziz_rl_" + uid},
        {"relative", "/c", "/h", "bob", "/c/Duveziz/_duveziz_rl_bob"},
        {nullptr, nullptr, "/h", "bob", "/h/.cache/Duveziz/_duveziz_rl_bob"},
        {nullptr, "rel", "rel", "bob", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HangDetectorPath(c.runtime, c.cache, c.home, c.user), c.expected) << c.expected;
    // A runtime folder that others may enter is not taken.
    chmod(runtime.c_str(), 0755);
    EXPECT_EQ(HangDetectorPath(runtime.c_str(), "/c", "/h", "bob"), "/c/Duveziz/_duveziz_rl_bob");

    // A long user name is cut to 259 bytes; a cache folder too long for
    // the prefix gives no path.
    const std::string longName(400, 'a');
    const std::string cut = HangDetectorPath(nullptr, "/c", nullptr, longName.c_str());
    EXPECT_EQ(cut.size(), 259u);
    // The prefix "/c/Duveziz/_duveziz_rl_" is 23 characters long, so 236 of the 400 letters remain
    // in a path of 259.
    EXPECT_EQ(cut, "/c/Duveziz/_duveziz_rl_" + std::string(259 - 23, 'a'));
    const std::string longFolder = "/" + std::string(300, 'f');
    EXPECT_EQ(HangDetectorPath(nullptr, longFolder.c_str(), nullptr, "bob"), "");
}

// At exit the launcher deletes a run file left unlocked; one that a running
// program holds locked stays.
TEST(LLauncherStatics, AtExitTheRunFileGoesUnlessARunningProgramHoldsIt)
{
    ScratchFolder folder("launcher-exit");
    ASSERT_FALSE(folder.Path().empty());
    const std::string launcher = folder / "Duveziz";
    std::filesystem::copy_file(DUVEZIZ_LAUNCHER_PATH, launcher);
    chmod(launcher.c_str(), 0755);
    const std::string runtime = folder / "runtime";
    std::filesystem::create_directory(runtime);
    chmod(runtime.c_str(), 0700);
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // The name comes from the user database, as the launcher's must: the child is given a false
    // LOGNAME, and a launcher that believed it would leave this file alone.
    const std::string runFile = HangDetectorPath(runtime.c_str(), nullptr, nullptr, entry->pw_name);
    for (bool held : {false, true}) {
        Touch(runFile, "0123456789abcdef");
        int fd = -1;
        if (held) {
            // A lock made with flock belongs to the open file, and an inherited descriptor would
            // share it. O_CLOEXEC closes the child's copy when the launcher starts, so the
            // launcher meets the lock as a stranger would.
            fd = open(runFile.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(flock(fd, LOCK_EX), 0);
        }
        ChildProcess child;
        ASSERT_TRUE(child.Start({launcher},
                                {{"XDG_RUNTIME_DIR", runtime}, {"LOGNAME", "mallory"},
                                 {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}},
                                folder / "stderr.txt"));
        int status = 0;
        ASSERT_TRUE(child.WaitExit(20000, &status));
        EXPECT_EQ(status, 1); // no bundle beside it
        EXPECT_EQ(std::filesystem::exists(runFile), held) << (held ? "held" : "left unlocked");
        if (fd >= 0)
            close(fd);
    }
    // Nothing of LOGNAME's was made.
    EXPECT_FALSE(std::filesystem::exists(runtime + "/_duveziz_rl_mallory"));
}

// First checks, without any crash, that the installer's lifetime bounds the handlers: in place
// inside the block and the earlier SIGSEGV handler back after it. Then a forked child crashes for
// real, so that the test program itself survives.
TEST(LLauncherStatics, TheCrashHandlerTakesTheFatalSignalsAndGivesThemBack)
{
    struct sigaction before;
    ASSERT_EQ(sigaction(SIGSEGV, nullptr, &before), 0);
    {
        LLauncherExceptionHandlerInstaller installer;
        EXPECT_TRUE(installer.IsInstalled());
        for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
            EXPECT_TRUE(LLauncherExceptionHandlerInstaller::IsHandlerInPlace(signal)) << signal;
    }
    EXPECT_FALSE(LLauncherExceptionHandlerInstaller::IsHandlerInPlace(SIGSEGV));
    struct sigaction after;
    ASSERT_EQ(sigaction(SIGSEGV, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);

    // A bad access in a child says so, and what was there before (the
    // default, or a sanitizer's report) still ends the child.
    ScratchFolder folder("launcher-crash");
    ASSERT_FALSE(folder.Path().empty());
    const std::string errors = folder / "stderr.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Sends the child's stderr to the file, where the handler's message can be read after the
        // child is dead.
        dup2(fd, 2);
        LLauncherExceptionHandlerInstaller installer;
        // A page that may not be touched.
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED)
            _exit(3);
        *static_cast<volatile int*>(page) = 1;
        // Reached only if the write did not fault, and the parent takes status 0 as a failure.
        // _exit is used so that the child does not run the exit handlers and buffered output it
        // shares with the test program.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Needed beside the status check: a child that ended early with status 3, having got no page,
    // would pass that one but leaves no message.
    EXPECT_NE(ReadText(errors).find("Duveziz: fatal signal"), std::string::npos) << ReadText(errors);
}
