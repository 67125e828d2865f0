// Tests never read the settings of the user who runs them: a value stored
// in the settings file of the environment a test executable starts with is
// not seen by its tests, and each test starts with an empty store.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/files/PPreferences.h"
#include "tests/support/RawPreferences.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/TestSettingsFolder.h"
#include "tests/support/ToolPath.h"

namespace {

constexpr const char* kProbeKey = "TestSettingsFolderProbe";
constexpr const char* kChildVariable = "DUVEZIZ_SETTINGS_PROBE_CHILD";

std::string SelfPath()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    return self;
}

std::string StorePath()
{
    char path[4096];
    return PPreferencesGetFilePath(nullptr, kPPreferencesCurrentUser, path, sizeof path) ? path : "";
}

// Run by the test below in a child process started with the "real" HOME
// and settings folder pointing at a store that holds the probe value.
TEST(TestSettingsFolder, ChildSeesAnEmptyStoreOfItsOwn)
{
    const char* outer = std::getenv(kChildVariable);
    if (!outer)
        GTEST_SKIP() << "run by StoredValuesOfTheStartingEnvironmentAreNotRead";
    ASSERT_NE(testsupport::StartingConfigHome(), nullptr);
    EXPECT_EQ(std::string(testsupport::StartingConfigHome()), std::string(outer) + "/config");
    EXPECT_EQ(StorePath().rfind(outer, 0), std::string::npos) << StorePath();
    EXPECT_EQ(testsupport::RawPreference(kProbeKey), std::nullopt);
    ASSERT_NE(std::getenv("HOME"), nullptr);
    EXPECT_EQ(std::string(std::getenv("HOME")).rfind(outer, 0), std::string::npos);
    std::printf("probe child ran\n");
}

TEST(TestSettingsFolder, StoredValuesOfTheStartingEnvironmentAreNotRead)
{
    testsupport::ScratchHome outer("settings-probe-");
    ASSERT_TRUE(outer.Made());
    outer.UseOwnXdgFolders();
    testsupport::SetRawPreference(kProbeKey, "from the user's own settings");
    ASSERT_EQ(testsupport::RawPreference(kProbeKey), "from the user's own settings");
    outer.SetEnv(kChildVariable, outer.Root().c_str());

    const testsupport::ProgramRun run =
        testsupport::RunProgram({SelfPath(), "--gtest_filter=TestSettingsFolder.ChildSeesAnEmptyStoreOfItsOwn"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("probe child ran"), std::string::npos) << run.output;
    // The child left the user's store as it was.
    EXPECT_EQ(testsupport::RawPreference(kProbeKey), "from the user's own settings");
}

// Two tests of one process: what the first stores, the second does not see.
TEST(TestSettingsFolder, AValueStoredByOneTest)
{
    testsupport::SetRawPreference(kProbeKey, "stored by a test");
}

TEST(TestSettingsFolder, IsNotSeenByTheNext)
{
    EXPECT_EQ(testsupport::RawPreference(kProbeKey), std::nullopt);
    EXPECT_EQ(StorePath().rfind("/tmp/duveziz-test-", 0), 0u) << StorePath();
}

} // namespace
