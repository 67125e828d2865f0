// Linked into every test executable: each test runs with HOME and the XDG
// config, data and cache folders in a fresh folder of its own, so that no
// test reads or writes the settings of the user who runs it and no test
// sees what another one stored. The cache holds the product's caches too,
// so it is not shared (the font cache made again costs milliseconds).

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/ScratchHome.h"
#include "tests/support/TestSettingsFolder.h"

namespace {

constexpr std::array<const char*, 4> kVariables = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};

class SettingsFolders : public ::testing::EmptyTestEventListener {
public:
    SettingsFolders() : m_creator(getpid()) {}
    // A forked child that exits (a test's helper process) leaves the
    // folder to the process that made it.
    ~SettingsFolders() override
    {
        if (m_test && getpid() != m_creator)
            m_test->Keep();
        delete m_test;
    }
    void OnTestStart(const ::testing::TestInfo&) override
    {
        for (size_t i = 0; i < kVariables.size(); ++i) {
            const char* value = std::getenv(kVariables[i]);
            m_saved[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        m_test = new testsupport::ScratchFolder("duveziz-test-");
        if (!m_test->Path().empty())
            testsupport::UseTestFolder(m_test->Path());
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // What the test left in the environment goes with its folder.
        for (size_t i = 0; i < kVariables.size(); ++i) {
            if (m_saved[i])
                setenv(kVariables[i], m_saved[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
        delete m_test;
        m_test = nullptr;
    }

private:
    pid_t m_creator;
    testsupport::ScratchFolder* m_test = nullptr;
    std::array<std::optional<std::string>, 4> m_saved;
};

// Owned by GoogleTest's list of listeners.
[[maybe_unused]] const bool gSettingsFolders = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SettingsFolders);
    return true;
}();

} // namespace
