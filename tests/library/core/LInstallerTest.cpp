/*
 * Exercises the installer from the decision to install, through the settings it records, to the
 * copying of shipped files and the making of an install identifier. The decision compares the
 * stored version and install date with the running build, and LUnixInstallCommon writes the
 * settings that the next decision reads. File copying asks which existing files may be replaced,
 * then write permission is taken from group and others. Tests that check the state before any
 * installation need a settings store without those entries, although other tests here write them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "library/core/LFile.h"
#include "library/core/LInstaller.h"
#include "library/core/LSettings.h"
#include "tests/support/ScratchHome.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchFolder;

// An empty default makes an absent setting and one stored as empty look the same to the callers.
std::string Setting(const char* section, const char* name)
{
    char text[260];
    LUserSettingGetString(section, name, "", text);
    return text;
}

// A file that cannot be opened yields an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller goes on to examine it.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(LInstaller, ShouldInstallByDateVersionAndBirthTime)
{
    const std::string current = LInstallGetVersion();
    struct Case {
        const char* what;
        int64_t installDate;
        std::string version;
        bool exeKnown;
        int64_t exeTime;
        bool expected;
    };
    // The time comparison is strict: with an install date of 200, an executable time of 200 does
    // not install but 201 does. A differing stored version is enough by itself, as "0.9" installs
    // even with the older time 100.
    const Case cases[] = {
        {"no settings", -1, "", true, 100, true},
        {"same build again", 200, current, true, 100, false},
        {"same build, same second", 200, current, true, 200, false},
        {"a newer build of the same version", 200, current, true, 201, true},
        {"an older stored version", 200, "0.9", true, 100, true},
        {"executable that cannot be examined", 200, current, false, 0, false},
    };
    for (const Case& c : cases) {
        LInstallState state;
        state.installDate = c.installDate;
        state.storedVersion = c.version.c_str();
        state.exeTimeKnown = c.exeKnown;
        state.exeTime = c.exeTime;
        EXPECT_EQ(LUnixInstallShouldInstallFor(state), c.expected) << c.what;
    }
}

// The settings an installation leaves, read back by the decision for the
// running executable (this test program).
TEST(LInstaller, InstallationBookkeepingAndTheNextLaunch)
{
    EXPECT_TRUE(LUnixInstallShouldInstall()) << "no settings";
    LUnixInstallCommon();
    // The version is spelled out here, so a version change has to update this literal, while the
    // later check against LInstallGetVersion follows by itself.
    EXPECT_EQ(Setting("Settings", "CurrentVersion"), "12.06") << "the version the About box shows";
    EXPECT_EQ(Setting("Settings", "OSCheckRequired"), "1");
    EXPECT_EQ(Setting("Settings", "RunsSinceLastInstall"), "0");
    EXPECT_EQ(Setting("Settings", "PreviousVersion"), "");
    const std::string first = Setting("Settings", "InstallDateFirst");
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(LUnixInstallShouldInstall()) << "a second launch of the same build";

    // The executable rebuilt after the installation.
    char exe[260];
    ASSERT_TRUE(LGetBundleExeFile(exe));
    int64_t born = 0;
    ASSERT_TRUE(LInstallGetFileBirthTime(exe, born));
    // Dating the installation ten seconds before the executable's birth makes the same version
    // look rebuilt: a birth at 1000 is later than a stored 990.
    LUserSettingSetString("Settings", "InstallDate", std::to_string(born - 10).c_str());
    EXPECT_TRUE(LUnixInstallShouldInstall()) << "a later birth time";
    LUnixInstallCommon();
    EXPECT_EQ(Setting("Settings", "PreviousVersion"), "") << "re-installing the same version";
    EXPECT_EQ(Setting("Settings", "InstallDateFirst"), first);

    // An update from an older version.
    LUserSettingSetString("Settings", "CurrentVersion", "0.9");
    // The differing version now calls for an installation, and the one that follows must move
    // "0.9" to PreviousVersion before storing its own version as current.
    EXPECT_TRUE(LUnixInstallShouldInstall());
    LUnixInstallCommon();
    EXPECT_EQ(Setting("Settings", "PreviousVersion"), "0.9");
    EXPECT_EQ(Setting("Settings", "CurrentVersion"), LInstallGetVersion());
    // By now the stored version equals the running one. Copying it to PreviousVersion again would
    // lose the "0.9" that tells which version was updated.
    LUnixInstallCommon();
    EXPECT_EQ(Setting("Settings", "PreviousVersion"), "0.9") << "the same version again leaves it alone";
}

TEST(LInstaller, BirthTimeOfANewFileIsNow)
{
    ScratchFolder folder("duveziz-birth-");
    ASSERT_FALSE(folder.Path().empty());
    // Taken in whole seconds before the file is made, so the birth time must lie between this and
    // a second reading afterwards.
    const int64_t before = time(nullptr);
    const std::string path = folder / "exe";
    WriteText(path, "x");
    int64_t born = 0;
    ASSERT_TRUE(LInstallGetFileBirthTime(path.c_str(), born));
    EXPECT_GE(born, before);
    EXPECT_LE(born, int64_t(time(nullptr)));
    EXPECT_FALSE(LInstallGetFileBirthTime((folder / "missing").c_str(), born));
}

TEST(LInstaller, OverwriteTableRows)
{
    struct Case {
        const char* path;
        bool overwrite;
    };
    // The whole relative path has to match: a listed name without its folder, in a similarly named
    // folder or with an added suffix is refused. Sharing a folder with listed files is not enough
    // either, as templates/general/my_own.mvd shows.
    const Case cases[] = {
        {"paths/sharp.txt", true},
        {"paths/clef-g.txt", true},
        {"paths/hb_towerswing.txt", true},
        {"paths/LICENSE", false},
        {"templates/index.xml", true},
        {"templates/general/treble_staff.mvd", true},
        {"templates/my_own.mvd", false},
        {"templates/general/my_own.mvd", false},
        {"examples/Greensleeves (What Child is This).mvd", true},
        {"sounds/beat.wav", true},
        {"sharp.txt", false},
        {"pathsx/sharp.txt", false},
        {"paths/sharp.txt.bak", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LInstallIsNormalOverwrite(c.path), c.overwrite) << c.path;
}

// Copying: listed files replace their copies, the user's own files stay,
// missing ones always come, and nothing is writable by group or others.
TEST(LInstaller, CopyReplacesListedFilesKeepsTheUsersAndLocksOutOthers)
{
    ScratchFolder folder("duveziz-install-");
    ASSERT_FALSE(folder.Path().empty());
    const fs::path shipped = folder / "shipped", target = folder / "Shared";
    WriteText(shipped / "paths/sharp.txt", "shipped sharp");
    WriteText(shipped / "paths/flat.txt", "shipped flat");
    WriteText(shipped / "templates/mine.mvd", "shipped mine");
    WriteText(shipped / "templates/general/piano.mvd", "shipped piano");
    WriteText(shipped / "sounds/beat.wav", "RIFF");
    // Shipped with loose modes: the copies must not keep them.
    chmod((shipped / "paths/flat.txt").c_str(), 0666);
    chmod((shipped / "templates").c_str(), 0777);
    fs::create_symlink("/etc/passwd", shipped / "paths/escape.txt");

    WriteText(target / "paths/sharp.txt", "old sharp");
    // This name exists on both sides but is not a listed file, so the copy must leave the user's
    // text in place.
    WriteText(target / "templates/mine.mvd", "the user's own");
    // The folder exists with loose permissions before the copy, so tightening newly made entries
    // alone would not pass the search below.
    chmod((target / "paths").c_str(), 0777);

    for (const char* sub : {"paths", "templates", "sounds"})
        ASSERT_TRUE(LInstallCopyFolderFiles(shipped.c_str(), (shipped / sub).c_str(), (target / sub).c_str()));
    LInstallRemoveGroupOtherWrite(target.c_str());

    EXPECT_EQ(ReadText(target / "paths/sharp.txt"), "shipped sharp");
    EXPECT_EQ(ReadText(target / "paths/flat.txt"), "shipped flat");
    EXPECT_EQ(ReadText(target / "templates/mine.mvd"), "the user's own");
    EXPECT_EQ(ReadText(target / "templates/general/piano.mvd"), "shipped piano");
    EXPECT_EQ(ReadText(target / "sounds/beat.wav"), "RIFF");
    // symlink_status looks at the link itself, so a copied link would be found whether or not its
    // target exists.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / "paths/escape.txt")));

    // The /022 form matches an entry when either write bit is set: 0666 would be listed, 0644
    // would not. The quotes keep a path with spaces in one piece.
    const std::string command = "find '" + target.string() + "' -perm /022";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string found;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        found += buffer;
    // A zero exit status shows that find really ran, otherwise its empty output would prove
    // nothing.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(found, "");

    EXPECT_FALSE(LInstallCopyFolderFiles(shipped.c_str(), (shipped / "missing").c_str(), (target / "x").c_str()));
}

TEST(LInstaller, IdentifierIsElevenCharactersOfRandomBytes)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        char iid[260];
        LInstallIIDMake(iid);
        const std::string text = iid;
        ASSERT_EQ(text.size(), 11u) << text;
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos) << text;
        // The cast matters because isalnum is undefined for negative char values other than EOF.
        for (char c : text)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << text;
        seen.insert(text);
    }
    // The set drops duplicates, so 200 entries mean that no identifier came up twice.
    EXPECT_EQ(seen.size(), 200u);

    char stored[260], again[260];
    LInstallIIDGet(stored);
    EXPECT_EQ(std::string(stored).size(), 11u);
    LInstallIIDGet(again);
    EXPECT_STREQ(stored, again) << "made once, then read";
}

TEST(LInstaller, DaysSinceFirstInstalledAndReferralFields)
{
    // Starting from -1 shows that the call writes 0 even when it reports failure for a missing
    // first install date.
    int days = -1;
    EXPECT_FALSE(LAppGetDaysSinceFirstInstalled(days));
    EXPECT_EQ(days, 0);
    const int64_t now = time(nullptr);
    // Three days and 50000 seconds are 309200 seconds, or about 3.58 days. The expected answer is
    // 4, so the part day must not simply be dropped.
    LUserSettingSetString("Settings", "InstallDateFirst", std::to_string(now - 86400 * 3 - 50000).c_str());
    EXPECT_TRUE(LAppGetDaysSinceFirstInstalled(days));
    EXPECT_EQ(days, 4);

    char out[260];
    LReriruRefDataFieldGetFrom("theme=dark%20blue&x=1", "theme", out);
    EXPECT_STREQ(out, "dark blue");
    LReriruRefDataFieldGetFrom("theme=dark%20blue&x=1", "x", out);
    EXPECT_STREQ(out, "1");
    // A longer name that begins with the wanted one must not match, and a name without a value
    // gives an empty result. The buffer still holds "1" from the call before, so it has to be
    // cleared.
    LReriruRefDataFieldGetFrom("themes=a&theme", "theme", out);
    EXPECT_STREQ(out, "");
    LReriruRefDataFieldGetFrom("", "theme", out);
    EXPECT_STREQ(out, "");
}

} // namespace
