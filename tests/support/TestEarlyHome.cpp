// Part of the shared library of the product that the tests link: before
// any start-up object of the library runs (the log folder, the hang
// detector's file), HOME and the XDG folders point into a fresh folder of
// the process's own, so that loading the library touches nothing of the
// user who runs the tests. TestSettingsFolder.cpp then gives every test a
// fresh folder of its own.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/ScratchHome.h"
#include "tests/support/TestSettingsFolder.h"

namespace {

struct EarlyHome {
    EarlyHome() : folder("duveziz-test-"), creator(getpid())
    {
        if (const char* home = std::getenv("HOME")) {
            startingHome = home;
            hasHome = true;
        }
        if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
            startingConfig = config;
            hasConfig = true;
        }
        if (!folder.Path().empty())
            testsupport::UseTestFolder(folder.Path());
    }
    ~EarlyHome()
    {
        // A forked child that exits leaves the folder to its parent.
        if (getpid() != creator)
            folder.Keep();
    }

    testsupport::ScratchFolder folder;
    pid_t creator;
    std::string startingHome, startingConfig;
    bool hasHome = false, hasConfig = false;
};

__attribute__((init_priority(101))) EarlyHome gEarlyHome;

} // namespace

namespace testsupport {

const char* StartingHome() { return gEarlyHome.hasHome ? gEarlyHome.startingHome.c_str() : nullptr; }
const char* StartingConfigHome() { return gEarlyHome.hasConfig ? gEarlyHome.startingConfig.c_str() : nullptr; }

} // namespace testsupport
